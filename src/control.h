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

// --- Players, as far as the thing world reads them (appended by the thing
// world; the full record belongs to player control).
#pragma pack(push, 1)
struct Player {
    u8 UserInputs[136];
    u32 ControlledThing[4]; // thing index (low 16 bits) each local user steers
    u8 Unkn152[274];
};
#pragma pack(pop)
KV_RECORD_SIZE(Player, 426);
#define PLAYERS_LIMIT 8
extern Player players[PLAYERS_LIMIT];
// Bit 0x10: weapons are dropped at random in network games.
extern u8 net_game_play_flags;
void player_update_thermal(u8 plyr);

// --- Appended by the display glue.
// Control mode of a player's current local user (1 mouse; 17 blocks the view
// keys in network games).
u16 get_player_control_mode(u8 plyr);
