// Stand-in for player control, action packets and network until their modules
// are written: each function does the least its callers rely on.
#include "control.h"

#include "campaign.h"
#include "display.h"
#include "fepause.h"
#include "keyboard.h"
#include "level.h"
#include "game.h"
#include "mission.h"
#include "view_input.h"

#include "lqkeyboard.h"

u8 local_player_no;

// The turn's local input: for now the replay, the view input, the mission
// step and the recording. A replay reads the local player's orders of the
// turn and tests the mission. Otherwise, while a mission is shown, the view
// keys and the pointer move the camera and the mission is tested; once it
// has ended and its end-delay word asks for it, the countdown runs, fading
// its last 29 turns, and at 0 the mission is closed. When recording, the
// turn's orders are written last.
// The keys of a replay: for now the view moves; no abort key and no jump
// to an agent yet.
static void input_packet_playback()
{
    do_scroll_map();
    do_rotate_map();
}

void load_packet()
{
    const u8 plyr = local_player_no % PLAYERS_LIMIT;
    if (PacketRecord_IsPlayback()) {
        PacketRecord_Read(&packets[plyr], players[plyr].DoubleMode);
        input_packet_playback();
        ingame.CurrentMissionState = (u16)test_missions(0);
        return;
    }
    if (ingame.DisplayMode == DpM_ENGINEPLY || ingame.DisplayMode == DpM_UNKN_3B) {
        // The pause key opens the pause screen; leaving through it ends the
        // mission.
        if (!in_network_game && is_gamekey_pressed(GAMEKEY_PAUSE) && pause_screen_handle() != 0) {
            if (is_single_game) {
                exit_game = 1;
            } else {
                init_level_3d(1);
                if ((s16)ingame.CurrentMissionState != 1)
                    ingame.CurrentMissionState = (u16)-1;
                mission_over();
            }
            return;
        }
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

// --- Later parts of player control and the network.
u8 net_players_num;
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
TqBool net_local_player_hosts_the_game(void) { return true; }
void net_immediate_random_seed_sync(void) {}
// --- Needed by the mission flow: no lobby chat yet.
void net_player_chat_init(void) {}
// --- Needed by the menu loop: no network system yet.
void net_system_init0(void) {}
void net_system_init2(void) {}
void net_system_reset(void) {}
void net_unkn_func_33(void) {}
u8 LqNetworkSessionNumberPlayers(void) { return 1; }
void net_players_copy_equip_and_cryo_now(void) {}
TqBool net_service_serves_many_clients(void) { return true; }
// --- Needed by the mission view's frame: of the engine option keys only
// Ctrl+F10 is read yet; it shows and hides the HUD.
void get_engine_inputs()
{
    if (is_key_pressed(KC_F10, KMod_CONTROL)) {
        clear_key_pressed(KC_F10);
        ingame.Flags ^= GamF_PanelsShown;
    }
}
// --- Needed by the system menu's log-off: the lobby does not schedule a
// logout yet.
void net_schedule_local_player_logout(void) {}
