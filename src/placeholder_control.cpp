// Stand-in for player control, action packets and network until their modules
// are written: each function does the least its callers rely on.
#include "control.h"

#include "campaign.h"
#include "display.h"
#include "game.h"
#include "mission.h"
#include "view_input.h"

u8 local_player_no;

// The turn's local input: for now the view input and the mission step. While
// a mission is shown, the view keys and the pointer move the camera (as the
// user interface and the replay input do), and the mission is tested; once
// it has ended and its end-delay word asks for it, the countdown runs, fading
// its last 29 turns, and at 0 the mission is closed.
void load_packet()
{
    if (ingame.DisplayMode != DpM_ENGINEPLY && ingame.DisplayMode != DpM_UNKN_3B)
        return;
    do_scroll_map();
    do_rotate_map();
    ingame.CurrentMissionState = (u16)test_missions(0);
    const s16 state = (s16)ingame.CurrentMissionState;
    if (state != 0 && !in_network_game && ingame.MissionEndCountdown == 0) {
        const u16 missi = ingame.CurrentMission;
        const u16 wait = (missi < next_mission && missi < MISSIONS_MAX_COUNT) ? mission_list[missi].WaitToFade : 0;
        if ((state > 0 && (wait & MisWtF_ON_SUCCESS)) || (state < 0 && (wait & MisWtF_ON_FAIL)))
            ingame.MissionEndCountdown = wait & MisWtF_TURNS;
    }
    if (ingame.MissionEndCountdown != 0) {
        if (ingame.MissionEndCountdown <= 29)
            change_brightness(-2);
        ingame.MissionEndCountdown--;
        if (ingame.MissionEndCountdown == 0) {
            init_level_3d(1);
            if (is_single_game)
                exit_game = 1;
            mission_over();
        }
    }
}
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

// --- Later parts of player control and the network.
u8 net_players_num;
void player_chat_message_add_key(u8 plyr, u16 key) { (void)plyr, (void)key; }
void LqNetworkSessionStop(u8 plyr) { (void)plyr; }
void LqNetworkHangUp(void) {}
TqBool net_service_is_ipx(void) { return true; }
TqBool net_service_uses_modem(void) { return false; }
void net_unkn_check_1(void) {}

// --- Needed by the thing debug panel.
void func_6fd1c(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, u8 colour)
{
    (void)x1, (void)y1, (void)z1, (void)x2, (void)y2, (void)z2, (void)colour;
}

// --- Needed by level start. Recording and playback are not written yet:
// `pktrec_mode` tells which one the command line asked for, and no file is
// opened.
#include "options.h"
s16 packet_rec_use_levelno;
TqBool PacketRecord_IsPlayback(void) { return pktrec_mode == 2; }
TqBool PacketRecord_IsRecord(void) { return pktrec_mode == 1; }
void PacketRecord_OpenRead(void) {}
void PacketRecord_OpenWrite(void) {}
void packet_read_whole_player_init(void) {}
void packet_write_whole_player_init(void) {}
TqBool net_local_player_hosts_the_game(void) { return true; }
void net_immediate_random_seed_sync(void) {}
// --- Needed by the mission flow: no lobby chat yet.
void net_player_chat_init(void) {}
// --- Needed by the mission view's frame: the engine option keys are not
// read yet.
void get_engine_inputs() {}
