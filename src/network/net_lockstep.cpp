// The lock-step exchange and the sync check of a network mission: see
// net_lockstep.h.
#include "net_lockstep.h"

#include <cstdio>

#include "control.h"
#include "display.h"
#include "dos.h"
#include "game.h"
#include "keyboard.h"
#include "level.h"
#include "lqbase.h"
#include "lqdraw.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "mission.h"
#include "network.h"
#include "renderer.h"
#include "sound.h"
#include "mission_end.h"

Shpacket shpackets[PLAYERS_LIMIT];

enum LockstepConsts {
    MESSAGE_WAIT_TICKS = 200,
    LATE_TIMEOUT_TURN = 5,
    LATE_TIMEOUT_SEC = 15,
    MESSAGE_TEXT_LEN = 80,
};

static void message_draw_and_wait(const char *text)
{
    const TqBool low_res = lqDisplay.GraphicsScreenWidth < 640;
    if (low_res) {
        LqDrawBox(30, 50, 250, 15, colour_lookup[4]);
        // The box of the low resolution lies above the high one's text line.
        draw_text(52, 51, text, colour_lookup[1]);
    } else {
        LqDrawBox(60, 100, 500, 30, colour_lookup[4]);
        draw_text(105, 102, text, colour_lookup[1]);
    }
    swap_wscreen();
    show_message_wait_ticks(MESSAGE_WAIT_TICKS);
}

static void restart_current_mission(void)
{
    test_missions(1);
    init_level_3d(1);
    mission_calls.restart_back_into_mission(ingame.CurrentMission);
}

static void stop_cd_audio(void) { StopCD(); }
static void stop_all_samples(void) { StopAllSamples(); }

s32 net_unkn_func_12(u8 *buffer) { return ASM_net_unkn_func_12(buffer); }

// The initialisers are positional and must follow the field order of LockstepCalls. The last three
// have the same signature, so swapping them would still compile.
const LockstepCalls lockstep_calls_default = {
    LqNetworkExchange,
    LqNetworkSetTimeoutSec,
    net_unkn_func_12,
    net_service_is_ipx,
    message_draw_and_wait,
    restart_current_mission,
    stop_cd_audio,
    stop_all_samples,
};
LockstepCalls lockstep_calls = lockstep_calls_default;

void show_message_wait_ticks(u32 ticks)
{
    const u32 start = dos_clock();
    // Bounded also in rounds, should the clock stand still.
    for (u32 round = 0; round < 100000; round++) {
        // Ticks count from the start of the call: 200 from a clock of 1000 end at 1200. A wait of
        // 0 returns before any events are pumped.
        if (dos_clock() - start >= ticks)
            break;
        LqWindowsControl();
        if (lqKeyOn[KC_ESCAPE])
            break;
    }
}

void show_message(const char *text)
{
    LqWarnLog("KRVN: %s: %s\n", "show_message", text);
    // The box and the line are drawn plain, whatever the last drawing left.
    lqDisplay.DrawFlags = 0;
    lockstep_calls.message_wait(text);
}

static void show_player_message(const char *fmt, u8 plyr)
{
    char name[NET_PLAYER_NAME_LEN + 1];
    net_player_name_copy(name, sizeof(name), plyr);
    char text[MESSAGE_TEXT_LEN];
    // The format must take exactly one string. A longer text is cut to 79 characters and its
    // terminator.
    snprintf(text, sizeof(text), fmt, name);
    show_message(text);
}

static void leave_to_menus(TqBool samples)
{
    ingame.DisplayMode = DpM_MENUS;
    lockstep_calls.stop_cd();
    if (samples)
        lockstep_calls.stop_samples();
}

static void host_connection_lost(void)
{
    show_message(" Host Connection Lost");
    // With no player left in the mask, the sync check that still follows on the IPX path compares
    // nobody and cannot start a restart.
    ingame.PlayersMask = 0;
    leave_to_menus(true);
}

// Returns false when the window was closed during the exchange: the turn
// has no packets to check, and the main loop ends the game.
static TqBool exchange_ipx(void)
{
    Packet *p_local = &packets[local_player_no % PLAYERS_LIMIT];
    p_local->Seed = lqSeed;
    p_local->Checksum = ingame.TurnChecksum;
    u8 before[PLAYERS_LIMIT];
    // Taken before the exchange, because a timed-out player is recognised only by its presence
    // flag differing afterwards.
    lockstep_calls.present_players(before);
    s32 ret = lockstep_calls.exchange(packets, sizeof(Packet));
    // Set after this turn's exchange has returned, so the new limit first governs the exchange of
    // turn 6.
    if (gameturn == LATE_TIMEOUT_TURN)
        lockstep_calls.set_timeout_sec(LATE_TIMEOUT_SEC);
    if (ret == NetR_FAIL) {
        u8 after[PLAYERS_LIMIT];
        lockstep_calls.present_players(after);
        for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
            // With mask 0x07 and flags 1, 1, 1 before and 1, 1, 0 after, only player 2 is
            // reported, the mask becomes 0x03 and a count of 3 drops to 2.
            if (!(ingame.PlayersMask & (1u << plyr)) || before[plyr] == after[plyr])
                continue;
            show_player_message(" Player >%s< Has Timed Out", plyr);
            ingame.PlayersMask &= (u8)~(1u << plyr);
            if (plyr == local_player_no) {
                show_message("You have Timed out from the system");
                leave_to_menus(true);
            }
            if (net_players_num > 0)
                net_players_num--;
        }
    } else if (ret == NetR_HOST_LOST) {
        host_connection_lost();
    } else if (ret == NetR_ABORTED) {
        return false;
    }
    return true;
}

// Returns false when the exchange failed and the game left the mission.
static TqBool exchange_compact(void)
{
    const u8 local = local_player_no % PLAYERS_LIMIT;
    const PacketAction *p_slot = &packets[local].Actions[0];
    Shpacket *p_sh = &shpackets[local];
    p_sh->Code = p_slot->Code;
    p_sh->Data = p_slot->Data;
    p_sh->X = p_slot->X;
    p_sh->Y = p_slot->Y;
    p_sh->Z = p_slot->Z;
    p_sh->Checksum = (u8)ingame.TurnChecksum;
    s32 ret = lockstep_calls.exchange(shpackets, sizeof(Shpacket));
    if (ret != NetR_OK) {
        // The only peer is gone: stale compact packets must not run.
        host_connection_lost();
        return false;
    }
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        Packet *p_pckt = &packets[plyr];
        const Shpacket *p_in = &shpackets[plyr];
        p_pckt->Actions[0].Code = p_in->Code;
        p_pckt->Actions[0].Data = p_in->Data;
        p_pckt->Actions[0].X = p_in->X;
        p_pckt->Actions[0].Y = p_in->Y;
        p_pckt->Actions[0].Z = p_in->Z;
        // Only slot 0 travels. Codes left in the local player's other slots would run on this
        // machine alone and make the worlds drift.
        for (s32 slot = 1; slot < LOCAL_USERS_MAX_COUNT; slot++)
            p_pckt->Actions[slot].Code = 0;
        // The seed is not carried either, so every packet gets this machine's own, and comparing
        // seeds would show nothing here.
        p_pckt->Seed = lqSeed;
        p_pckt->Checksum = p_in->Checksum;
    }
    return true;
}

static void check_error(void)
{
    show_message(" CHECK ERROR ");
    clear_gamekey_pressed(GAMEKEY_RESTART);
    // The value 2 holds only while the restart runs, so code called from it can tell it from
    // normal network play, which is 1.
    in_network_game = 2;
    lockstep_calls.stop_cd();
    lockstep_calls.restart_mission();
    in_network_game = 1;
}

static void sync_check(TqBool ipx)
{
    // For a turn checksum of 0x12AB, IPX expects 0x12AB, while the compact links expect 0xAB
    // because their packets hold only the low byte.
    const u32 expected = ipx ? ingame.TurnChecksum : (ingame.TurnChecksum & 0xFF);
    const u8 mask = ingame.PlayersMask;
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(mask & (1u << plyr)))
            continue;
        if (ipx && net_players_num > 2) {
            s32 same = 0;
            for (u8 other = 0; other < PLAYERS_LIMIT; other++)
                if ((mask & (1u << other)) && packets[other].Checksum == packets[plyr].Checksum)
                    same++;
            // The count includes the player itself, so 1 means nobody agrees with it: with
            // checksums 7, 7, 9 player 2 is named. Two players who differ would both count 1,
            // which cannot tell who drifted, hence the need for more than two.
            if (same == 1)
                show_player_message(" Player >%s< is out of sync", plyr);
        }
        // The naming above only informs; this test against the own checksum decides the restart. A
        // machine that drifted itself, holding 9 against 7 and 7, already restarts at player 0,
        // before its own number is reached.
        if (packets[plyr].Checksum != expected) {
            check_error();
            return;
        }
    }
}

void net_unkn_check_1(void)
{
    const TqBool ipx = lockstep_calls.service_is_ipx();
    if (ipx ? !exchange_ipx() : !exchange_compact())
        return;
    sync_check(ipx);
}
