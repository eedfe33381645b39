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
void joy_input() {}
void game_process_orbital_station_explode() {}
void init_buffered_keys() {}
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

// --- Needed by the thing world.
u8 net_game_play_flags;

// --- Needed by the display glue.
u16 get_player_control_mode(u8 plyr)
{
    (void)plyr;
    return 1;
}

// --- Later parts of player control and the network.
u8 net_players_num;
void user_input_control_mode_set(u8 plyr, u8 user, u16 mode)
{
    if (plyr < PLAYERS_LIMIT && user < LOCAL_USERS_MAX_COUNT)
        players[plyr].UserInputs[user].ControlMode = mode;
}
void player_chat_message_add_key(u8 plyr, u16 key) { (void)plyr, (void)key; }
void LqNetworkSessionStop(u8 plyr) { (void)plyr; }
void LqNetworkHangUp(void) {}
TqBool net_service_is_ipx(void) { return true; }
TqBool net_service_uses_modem(void) { return false; }
void net_unkn_check_1(void) {}

// --- Needed by the objectives: key state as the game code asks for it.
TqBool is_key_pressed(u8 key, u8 kmodif)
{
    (void)key;
    (void)kmodif;
    return false;
}
void clear_key_pressed(u8 key) { (void)key; }

// --- Needed by the thing debug panel.
s32 mouse_map_x, mouse_map_z;
void func_6fd1c(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, u8 colour)
{
    (void)x1, (void)y1, (void)z1, (void)x2, (void)y2, (void)z2, (void)colour;
}
