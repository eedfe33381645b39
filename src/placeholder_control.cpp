// Stand-in for player control, action packets and network until their modules
// are written: each function does the least its callers rely on.
#include "control.h"

u8 local_player_no;

void load_packet() {}
void game_process_orbital_station_explode() {}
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

// --- Needed by the thing debug panel.
s32 mouse_map_x, mouse_map_z;
void func_6fd1c(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, u8 colour)
{
    (void)x1, (void)y1, (void)z1, (void)x2, (void)y2, (void)z2, (void)colour;
}
// --- Needed by the mission view's frame. The view input and the scanner
// zoom do nothing yet; the engine step draws the frame and animates the
// textures.
#include "engindrw.h"
#include "engintxtr.h"
void process_view_inputs(s32 thing) { (void)thing; }
void compute_scanner_zoom() {}
void prepare_mouse_on_map() {}
void process_engine_unk3()
{
    engine_draw_whole_screen_top_down();
    animate_textures();
}
