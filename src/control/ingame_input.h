// The mission's user interface: each turn the keys and the mouse of the local
// player's users become orders in the player's packet (nothing here changes
// the world), plus the display, option, music and cheat keys, the critical
// action prompt and the chat line that travels key by key.
#pragma once
#include "lqtypes.h"
#include "control.h"

enum IngameInputLimits {
    // Turns within which a second click or key press is a double one.
    INPUT_DOUBLE_CLICK_TURNS = 7,
    INPUT_DOUBLE_AGENT_KEY_TURNS = 6,
    // Stamps keep the turn counter's low 15 bits.
    INPUT_TURN_MASK = 0x7FFF,
    // Height above the ground of a clicked ground point (map units).
    INPUT_GROUND_POINT_RAISE = 20,
    // The map coordinates a clicked ground point must lie within.
    INPUT_MAP_COORD_MIN = 1,
    // The panel state of a mouse user typing a chat line.
    PANEL_STATE_CHAT = 17,
    // Pointer shape shown when a user is switched between mouse and keys.
    POINTER_CONTROL_SWITCH = 8,
    // Brightness steps of the scanner and HUD drawing.
    SCANNER_BRIGHTNESS_STEP = 4,
    SCANNER_BRIGHTNESS_MAX = 64,
    // Chat: the longest line and the turns a finished line is shown.
    CHAT_LINE_MAX = 127,
    CHAT_SHOW_TURNS = 150,
    CHATK_SHIFT = 0x100,
    CHATK_TABLE_SIZE = 128,
    // Seconds the critical action prompt waits for Y or N.
    CRITICAL_ACTION_WAIT_SECONDS = 20,
};

// Kinds of the pointed target (`Player.TargetKind`) that the mouse orders test.
enum PointedTargetKinds : u16 {
    PTK_PERSON = 1,
    PTK_FACE = 3,
    PTK_VEHICLE = 4,
    PTK_ITEM = 5,
    PTK_PERSON_OTHER = 7,
};

// The agent keys' and weapon keys' last presses, per local user (turn
// counter's low 15 bits; 0xFFFF none).
extern u16 last_sel_agent_turn[4][4];
extern u16 last_sel_weapon_turn[4][6];
void ingame_input_reset_stamps();

// Input results: bit 0 set when the input was taken; -1 (255) when the user
// left the mission from the pause screen.
s32 do_user_interface();
s32 process_mouse_inputs();
s32 weapon_select_input();
// Asks "Confirm Critical Action Y/N?"; 1 for yes.
s32 critical_action_input();
s32 input_agents_cheats();
s32 input_mission_cheats();
s32 do_music_user_input();
void player_chat_message_add_key(u8 plyr, u16 key);

// The engine option keys of the mission view (ingame_input).
void get_engine_inputs();
