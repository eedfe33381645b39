// Stand-in for player control, action packets and network until their modules
// are written: each function does the least its callers rely on.
#include "control.h"

#include "campaign.h"
#include "display.h"
#include "game.h"
#include "mission.h"

u8 local_player_no;

// The turn's local input: for now the replay, the mission step and the
// recording. A replay reads the local player's orders of the turn and tests
// the mission. Otherwise, while a mission is shown, the mission is tested;
// once it has ended and its end-delay word asks for it, the countdown runs,
// fading its last 29 turns, and at 0 the mission is closed. When recording,
// the turn's orders are written last.
void load_packet()
{
    const u8 plyr = local_player_no % PLAYERS_LIMIT;
    if (PacketRecord_IsPlayback()) {
        PacketRecord_Read(&packets[plyr], players[plyr].DoubleMode);
        ingame.CurrentMissionState = (u16)test_missions(0);
        return;
    }
    if (ingame.DisplayMode == DpM_ENGINEPLY || ingame.DisplayMode == DpM_UNKN_3B) {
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
    if (PacketRecord_IsRecord() && !in_network_game)
        PacketRecord_Write(&packets[plyr], players[plyr].DoubleMode);
}
void game_process_orbital_station_explode() {}
void LqNetworkReset() {}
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
// No network service yet: never a session, so no own player number.
u8 LqNetworkSessionActive(void) { return 0; }
s32 LqNetworkPlayerNumber(void) { return -1; }
void LqNetworkHangUp(void) {}
TqBool net_service_is_ipx(void) { return true; }
TqBool net_service_uses_modem(void) { return false; }
void net_unkn_check_1(void) {}

// --- Needed by the thing debug panel.
s32 mouse_map_x, mouse_map_z;

// --- Needed by level start.
void reset_user_input(void)
{
    for (s32 p = 0; p < PLAYERS_LIMIT; p++)
        for (s32 u = 0; u < LOCAL_USERS_MAX_COUNT; u++) {
            players[p].UserInputs[u].Bits = 0;
            players[p].UserInputs[u].Turn = 0;
        }
}
void init_user_input_local_controls(void) {}
TqBool net_local_player_hosts_the_game(void) { return true; }
void net_immediate_random_seed_sync(void) {}
// --- Needed by the mission flow: no lobby chat yet.
void net_player_chat_init(void) {}
// --- Needed by the user settings.
void set_default_player_control()
{
    Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    p_player->DoubleMode = 0;
    for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++)
        user_input_control_mode_set(local_player_no % PLAYERS_LIMIT, user, 1);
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
// --- Needed by the menu loop: every player starts with the default control
// mode; no network system yet.
void players_init_default_control_mode(void)
{
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
        for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++)
            user_input_control_mode_set(plyr, user, 1);
}
void net_system_init0(void) {}
void net_system_init2(void) {}
void net_system_reset(void) {}
void net_unkn_func_33(void) {}
u8 LqNetworkSessionNumberPlayers(void) { return 1; }
void net_players_copy_equip_and_cryo_now(void) {}
TqBool net_service_serves_many_clients(void) { return true; }
