// Stand-in for player control, action packets and network until their modules
// are written: each function does the least its callers rely on.
#include "control.h"

#include "lqkeyboard.h"

u8 local_player_no;

// Default keyboard bindings of the game keys the host uses.
static u16 gamekey_binding(int gkey)
{
    switch (gkey) {
    case GKey_SCREENSHOT: return KC_F;
    case GKey_SPEED_UP: return KC_ADD;
    case GKey_SPEED_DOWN: return KC_SUBTRACT;
    default: return 0;
    }
}

TqBool is_gamekey_pressed(int gkey)
{
    u16 key = gamekey_binding(gkey);
    return key != 0 && lqKeyOn[key] != 0;
}

void clear_gamekey_pressed(int gkey)
{
    u16 key = gamekey_binding(gkey);
    if (key != 0)
        lqKeyOn[key] = 0;
}

void input() {}
void load_packet() {}
void process_packets() {}
void joy_input() {}
void game_process_orbital_station_explode() {}
void init_buffered_keys() {}
void player_mission_agents_toggle_reset(u8 plyr) { (void)plyr; }
void LqNetworkReset() {}
void PacketRecord_Close() {}
void show_unkn3A_screen(int a) { (void)a; }

#include "lqlog.h"

// The IPX socket offset given on the command line; 0 keeps the default.
static s32 ipx_socket_offset;

void LqNetworkSetupIPXAddress(s32 offset)
{
    if (offset != 0)
        ipx_socket_offset = offset;
}

// External joystick drivers spoke through a DOS interrupt, which this system
// does not have: the set-up always fails and says so.
void joy_ext_driver_irq_init(s32 irq)
{
    LqErrorLog("KRVN: %s: External joystick driver on IRQ %d not available\n", __func__, (int)irq);
}

// --- Appended by the thing world.
Player players[PLAYERS_LIMIT];
u8 net_game_play_flags;
void player_update_thermal(u8 plyr) { (void)plyr; }

// --- Appended by the display glue.
u16 get_player_control_mode(u8 plyr)
{
    (void)plyr;
    return 1;
}

// --- Appended by the people: agent slots and their aim vectors.
u8 playable_agents = 4;

s16 player_agent_clear_user_vect_y(u8 plyr, s16 plagent)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= 4)
        return 0;
    s16 old = players[plyr].AimY[plagent];
    players[plyr].AimY[plagent] = 0;
    return old;
}

void player_agent_get_user_vect(u8 plyr, s16 plagent, s32 *p_vect)
{
    if (plyr >= PLAYERS_LIMIT || plagent < 0 || plagent >= 4) {
        p_vect[0] = p_vect[1] = p_vect[2] = 0;
        return;
    }
    p_vect[0] = players[plyr].AimX[plagent];
    p_vect[1] = players[plyr].AimY[plagent];
    p_vect[2] = players[plyr].AimZ[plagent];
}

// --- Appended by the objectives: key state as the game code asks for it.
TqBool is_key_pressed(u8 key, u8 kmodif)
{
    (void)key;
    (void)kmodif;
    return false;
}
void clear_key_pressed(u8 key) { (void)key; }
