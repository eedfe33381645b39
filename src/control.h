// Player control, action packets and network: what the rest of the game calls.
#pragma once
#include "lqtypes.h"

// Game keys the host tests.
enum GameKeys {
    GKey_SCREENSHOT = 24,
    GKey_SPEED_UP = 40,
    GKey_SPEED_DOWN = 41,
    GKey_KEYS_COUNT = 52,
};

extern u8 local_player_no;

TqBool is_gamekey_pressed(int gkey);
void clear_gamekey_pressed(int gkey);
void input();
void load_packet();
void process_packets();
void joy_input();
void game_process_orbital_station_explode();
void init_buffered_keys();
void player_mission_agents_toggle_reset(u8 plyr);
void LqNetworkReset();
void PacketRecord_Close();
void show_unkn3A_screen(int a);
// Network and joystick set-up that the command line asks for.
void LqNetworkSetupIPXAddress(s32 offset);
void joy_ext_driver_irq_init(s32 irq);

// --- Players, as far as the thing world and the people read them; the
// layout is the stored one of the whole record.
#pragma pack(push, 1)
struct Player {
    u8 UserInputs[136];
    u32 ControlledThing[4]; // 136 thing index (low 16 bits) each local user steers
    u8 Unkn152[4];
    u32 Agents[4];          // 156 thing index (low 16 bits) of each agent slot, 0 none
    u8 Unkn172[34];
    u8 DoubleMode;          // 206 additional local users, 0..3
    u8 Unkn207[25];
    s16 AimY[4];            // 232 per agent slot, Y of the aim vector
    u8 Unkn240[170];
    s16 AimX[4];            // 410
    s16 AimZ[4];            // 418
};
#pragma pack(pop)
KV_RECORD_SIZE(Player, 426);
KV_RECORD_OFFSET(Player, ControlledThing, 136);
KV_RECORD_OFFSET(Player, Agents, 156);
KV_RECORD_OFFSET(Player, DoubleMode, 206);
KV_RECORD_OFFSET(Player, AimY, 232);
KV_RECORD_OFFSET(Player, AimX, 410);
KV_RECORD_OFFSET(Player, AimZ, 418);
#define PLAYERS_LIMIT 8
extern Player players[PLAYERS_LIMIT];
// Bit 0x10: weapons are dropped at random in network games.
extern u8 net_game_play_flags;
// Agent slots of each player in use in the mission.
extern u8 playable_agents;
void player_update_thermal(u8 plyr);
// An agent slot's aim vector.
s16 player_agent_clear_user_vect_y(u8 plyr, s16 plagent);
void player_agent_get_user_vect(u8 plyr, s16 plagent, s32 *p_vect);

// --- Appended by the display glue.
// Control mode of a player's current local user (1 mouse; 17 blocks the view
// keys in network games).
u16 get_player_control_mode(u8 plyr);

TqBool is_key_pressed(u8 key, u8 kmodif);
void clear_key_pressed(u8 key);
