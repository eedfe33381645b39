// The state slots of the open missions, the reset of the current mission at
// a level start, the per-turn mission test, the proximity beep and the two
// steps of missions that lead straight into the next one.
#include "mission.h"

#include <climits>

#include "campaign.h"
#include "control.h"
#include "game.h"
#include "hud.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lvfiles.h"
#include "lvobjctv.h"
#include "lvobjdisp.h"
#include "memory_table.h"
#include "menus.h"
#include "options.h"
#include "people.h"
#include "sound.h"
#include "thing.h"
#include "mission_end.h"

// Keeps the open missions in two parallel arrays and decides once per turn whether the current one
// is won, lost or still running. The used slots form a gapless list from slot 1 that ends at the
// first 0, while slot 0 means "none found"; the lookup, insert and remove functions all rely on
// that. init_mission_states puts the clocks and banks of a mission back to their start, and
// test_missions then runs the objective chains and stores the verdict in the slot. While the
// verdict is open it goes on to the proximity beep. The compound steps at the end hand slot and
// brief row to a direct successor.
u16 mission_open[MISSION_STATE_SLOTS];
// Entry i is the state of the mission in mission_open[i], so the two arrays have to be shifted and
// cleared together.
s16 mission_state[MISSION_STATE_SLOTS];

namespace {

// Turns since the last proximity beep; every level start sets it back to 0.
u16 beep_counter;

// A mission objective of the pool, or null (with a log line naming the chain)
// when the index lies beyond it.
Objective *chain_objective(u16 objectv, u32 missi, const char *chain, const char *func)
{
    Objective *p_objectv = used_objective_at(objectv);
    if (p_objectv == nullptr)
        LqErrorLog("KRVN: %s: Objective %u of the %s chain of mission %u lies beyond the pool; chain cut\n", func,
            (unsigned)objectv, chain, (unsigned)missi);
    return p_objectv;
}

// Resets the statuses along a chain, at most MISSION_INIT_OBJECTIVES_LIMIT,
// and the turns a timer has counted, so that every start of the mission runs
// its clocks from the beginning; whether more objectives follow them.
TqBool reset_chain_statuses(u16 head, u32 missi, const char *chain)
{
    u16 objectv = head;
    for (u32 n = 0; objectv != 0 && n < MISSION_INIT_OBJECTIVES_LIMIT; n++) {
        Objective *p_objectv = chain_objective(objectv, missi, chain, "init_mission_states");
        if (p_objectv == nullptr)
            return false;
        p_objectv->Status = ObvStatu_UNDECIDED;
        if (p_objectv->Type == GAME_OBJ_TIME)
            p_objectv->Radius = 0;
        objectv = p_objectv->Next;
    }
    // Non-zero only when the limit stopped the walk, which also ends a chain that loops. A cut
    // chain has already returned false above, so it is logged once and not reported as too long as
    // well.
    return objectv != 0;
}

// Whether one of the local player's agents in play is a living person.
TqBool local_agent_alive()
{
    const Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    for (s32 i = 0; i < playable_agents && i < AGENTS_PER_PLAYER; i++) {
        const u32 tng = p_player->Agents[i];
        const Thing *p_agent = thing_in_pool(tng);
        if (p_agent == nullptr)
            continue;
        if (p_agent->Type == TT_PERSON && p_agent->State != DEAD)
            return true;
    }
    return false;
}

} // namespace

// --- Slots.

void clear_mission_state_slots()
{
    for (u32 i = 0; i < MISSION_STATE_SLOTS; i++) {
        mission_open[i] = 0;
        mission_state[i] = MSt_UNDECIDED;
    }
}

u16 find_mission_state_slot(u16 missi)
{
    if (missi == 0)
        return 0;
    for (u16 slot = 1; slot < MISSION_STATE_SLOTS; slot++) {
        if (mission_open[slot] == missi)
            return slot;
        // The first 0 ends the list. Entries behind it may be stale and must not be found.
        if (mission_open[slot] == 0)
            break;
    }
    return 0;
}

u16 find_empty_mission_state_slot()
{
    for (u16 slot = 1; slot < MISSION_STATE_SLOTS; slot++) {
        if (mission_open[slot] != 0)
            continue;
        // The caller is about to fill this slot, which overwrites the 0 that ended the list.
        // Without a new 0 behind it, old entries further up would count as open again.
        if (slot + 1 < MISSION_STATE_SLOTS)
            mission_open[slot + 1] = 0;
        return slot;
    }
    return 0;
}

void remove_mission_state_slot(u16 missi)
{
    const u16 slot = find_mission_state_slot(missi);
    if (slot == 0)
        return;
    // Closes the gap, because a 0 in the middle would hide every later mission from the lookup.
    // With missions 3, 7 and 9 in slots 1 to 3, removing 7 moves 9 and its state to slot 2.
    for (u16 i = slot; i + 1 < MISSION_STATE_SLOTS; i++) {
        mission_open[i] = mission_open[i + 1];
        mission_state[i] = mission_state[i + 1];
    }
    mission_open[MISSION_STATE_SLOTS - 1] = 0;
    mission_state[MISSION_STATE_SLOTS - 1] = MSt_UNDECIDED;
}

u16 replace_mission_state_slot(u16 missi, u16 new_missi)
{
    u16 slot = find_mission_state_slot(missi);
    if (slot == 0) {
        // Slot 0 belongs to no mission: the new one gets a slot of its own.
        slot = find_empty_mission_state_slot();
        if (slot == 0) {
            LqErrorLog("KRVN: %s: No free slot found for mission %d state %d\n", __func__, (int)new_missi, 0);
            return 0;
        }
    }
    mission_open[slot] = new_missi;
    mission_state[slot] = MSt_UNDECIDED;
    return slot;
}

s16 get_mission_state_using_state_slot(u16 missi)
{
    const u16 slot = find_mission_state_slot(missi);
    if (slot == 0) {
        LqWarnLog("KRVN: %s: Tried to get state for mission %d with no slot assigned\n", __func__, (int)missi);
        return MSt_UNDECIDED;
    }
    return mission_state[slot];
}

void set_mission_state_using_state_slot(u16 missi, s16 state)
{
    u16 slot = find_mission_state_slot(missi);
    if (slot == 0) {
        slot = find_empty_mission_state_slot();
        if (slot == 0) {
            LqErrorLog("KRVN: %s: No free slot found for mission %d state %d\n", __func__, (int)missi, (int)state);
            return;
        }
        // find_empty_mission_state_slot only picks a slot and does not claim it; the claim is this
        // write.
        mission_open[slot] = missi;
    }
    mission_state[slot] = state;
}

// --- Level start.

void init_mission_states()
{
    u16 missi = ingame.CurrentMission;
    const u16 slot = find_mission_state_slot(missi);
    if (slot != 0) {
        missi = mission_open[slot];
        mission_state[slot] = MSt_UNDECIDED;
    } else {
        LqWarnLog("KRVN: %s: Mission %d has no slot; initing anyway\n", __func__, (int)missi);
    }
    Mission *p_missi = mission_in_list(missi);
    if (p_missi == nullptr) {
        LqErrorLog("KRVN: %s: Ignored request for unallocated mission %d\n", __func__, (int)missi);
        return;
    }
    // Banks are tested in rising order from 0, so a restarted mission has to earn its early banks
    // again.
    p_missi->BankTest = 0;
    if (reset_chain_statuses(p_missi->SuccessHead, missi, "success"))
        LqWarnLog("KRVN: %s: Over %d success objectives attached to mission %d\n", __func__,
            (int)MISSION_INIT_OBJECTIVES_LIMIT, (int)missi);
    if (reset_chain_statuses(p_missi->FailHead, missi, "fail"))
        LqWarnLog("KRVN: %s: Over %d fail objectives attached to mission %d\n", __func__,
            (int)MISSION_INIT_OBJECTIVES_LIMIT, (int)missi);
}

// --- The per-turn test.

s16 test_missions(u8 reset)
{
    if (reset == 0 && ingame.TrackThing != 0)
        return 0;
    if (mission_open[1] == 0)
        mission_open[1] = ingame.CurrentMission;
    if (reset == 0) {
        draw_objective(0, 1);
        add_signal_to_scanner(nullptr, 1);
    } else {
        set_mission_state_using_state_slot(ingame.CurrentMission, MSt_UNDECIDED);
        return 0;
    }
    u16 slot;
    if (in_network_game) {
        slot = 1;
        mission_open[slot] = ingame.CurrentMission;
    } else {
        slot = find_mission_state_slot(ingame.CurrentMission);
        if (slot == 0) {
            // Without a free slot the test works on slot 0, which no list holds.
            slot = find_empty_mission_state_slot();
            mission_open[slot] = ingame.CurrentMission;
        }
    }
    // Missions run 0..next_mission - 1: any number from next_mission up is invalid.
    if (mission_open[slot] >= next_mission)
        mission_open[slot] = 1;
    // A failure sticks: once stored, the objectives are not tested again until something sets the
    // state back, so a later success cannot undo it.
    if (mission_state[slot] == MSt_FAILED) {
        screen_objective_text_set_failed();
        return MSt_FAILED;
    }
    mission_state[slot] = MSt_UNDECIDED;
    s16 result = test_single_mission((s16)mission_open[slot]);
    // mission_result can force the verdict, 1 for won and 255 for lost, but only for the current
    // mission. The slot may hold another number after the correction to mission 1 above.
    if (mission_open[slot] == ingame.CurrentMission) {
        if (mission_result == 1)
            result = MSt_SUCCEEDED;
        else if (mission_result == 255)
            result = MSt_FAILED;
    }
    // Checked only while the result is still open, so a mission won in the same turn in which the
    // last agent dies stays won.
    if (result == 0 && !local_agent_alive())
        result = MSt_FAILED;
    if (result > 0) {
        mission_state[slot] = MSt_SUCCEEDED;
        return MSt_SUCCEEDED;
    }
    if (result < 0) {
        mission_state[slot] = MSt_FAILED;
        screen_objective_text_set_failed();
        return MSt_FAILED;
    }
    post_process_blips();
    return 0;
}

s16 test_single_mission(s16 missi) { return ASM_test_single_mission(missi); }

// Walks the success chain, then the fail chain, and counts just the objectives of the current map
// and level. Success is decided first, so it wins when both would come true in one turn.
s16 ASM_test_single_mission(s16 missi)
{
    Mission *p_missi = (missi >= 0) ? mission_in_list((u32)missi) : nullptr;
    if (p_missi == nullptr)
        return 0;
    // Folds the level number into 1 to 15: level 15 stays 15, level 16 becomes 1, and level 0
    // stays 0 because -1 % 15 is -1.
    const u16 level = (u16)(((s32)current_level - 1) % 15 + 1);
    // Success pass: the bank under test is tested, earlier banks count as done.
    u32 bank_count = 0, bank_done = 0, total = 0, done = 0, failed = 0;
    u16 objectv = p_missi->SuccessHead;
    for (u32 n = 0; objectv != 0 && n < MISSION_SUCCESS_TEST_LIMIT; n++) {
        Objective *p_objectv = chain_objective(objectv, (u32)missi, "success", __func__);
        if (p_objectv == nullptr)
            break;
        // Read before the test, so that the walk does not depend on what test_objective does to
        // the entry.
        const u16 next = p_objectv->Next;
        if (p_objectv->Map == current_map && p_objectv->Level == level) {
            if (p_objectv->Bank == p_missi->BankTest) {
                const s16 r = test_objective(objectv, 1);
                bank_count++;
                total++;
                if (r > 0) {
                    done++;
                    bank_done++;
                } else if (r < 0) {
                    // A success objective that can no longer be met is remembered here and fails
                    // the mission after the fail pass below.
                    failed++;
                }
            } else if (p_objectv->Bank < p_missi->BankTest) {
                total++;
                done++;
            } else {
                total++;
            }
        }
        objectv = next;
    }
    // The next bank opens only when every objective of this one was met in the same turn. With
    // banks 0, 0 and 1, meeting both of bank 0 gives done 2 of total 3 and moves BankTest to 1;
    // from the next turn on, those two count as done without a test.
    if (bank_count > 0 && bank_done == bank_count)
        p_missi->BankTest++;
    // The total > 0 test keeps a mission without success objectives on this map and level from
    // being won at once.
    if (total > 0 && done == total)
        return MSt_SUCCEEDED;
    // Fail pass: conditions tested afresh every turn.
    const s16 show = (byte_1C844F != 0 && (lqShift & KMod_SHIFT) != 0) ? 1 : 0;
    u32 together_met = 0, together_unmet = 0;
    objectv = p_missi->FailHead;
    for (u32 n = 0; objectv != 0 && n < MISSION_FAIL_TEST_LIMIT; n++) {
        Objective *p_objectv = chain_objective(objectv, (u32)missi, "fail", __func__);
        if (p_objectv == nullptr)
            break;
        const u16 next = p_objectv->Next;
        if (p_objectv->Map == current_map && p_objectv->Level == level) {
            const s16 r = test_objective(objectv, show);
            // Wipes what the test may have stored, so that a fail condition counts only in a turn
            // in which it really holds.
            p_objectv->Status = ObvStatu_UNDECIDED;
            if (p_objectv->Bank == MISSION_FAIL_BANK_TOGETHER) {
                if (r > 0)
                    together_met++;
                else
                    together_unmet++;
            } else if (r > 0) {
                if (p_objectv->TextId != 0)
                    ingame.FailedObjectiveText = p_objectv->TextId;
                failed++;
                break;
            }
        }
        objectv = next;
    }
    // The together bank needs all its conditions met in one turn: two met and one unmet fail
    // nothing. A single condition from another bank is enough.
    if ((together_met > 0 && together_unmet == 0) || failed > 0)
        return MSt_FAILED;
    return 0;
}

// --- Proximity beep.

void post_process_blips() { ASM_post_process_blips(); }

// Turns the distance to the nearest active blip into a beep period, so the beep quickens as the
// player gets closer.
void ASM_post_process_blips()
{
    const s16 tng = direct_control_thing_for_player(local_player_no % PLAYERS_LIMIT);
    s32 px = 0, pz = 0;
    // A positive number indexes things, a negative one sthings. With neither, the distance is
    // measured from the map origin.
    if (tng > 0 && tng < THINGS_LIMIT) {
        px = things[tng].X >> 8;
        pz = things[tng].Z >> 8;
    } else if (tng < 0 && tng >= -STHINGS_LIMIT) {
        px = sthings[tng].X >> 8;
        pz = sthings[tng].Z >> 8;
    }
    s32 nearest = INT_MAX;
    for (u32 i = 0; i < MISSION_BLIPS_TESTED; i++) {
        const ScannerBlip *p_blip = &ingame.Scanner.BigBlip[i];
        if (p_blip->Period == 0)
            continue;
        s64 dx = (s64)(p_blip->X >> 8) - px;
        s64 dz = (s64)(p_blip->Z >> 8) - pz;
        if (dx < 0)
            dx = -dx;
        if (dz < 0)
            dz = -dz;
        // Estimates the distance without a square root as the longer side plus half the shorter
        // one: 3000 and 1000 give 3500.
        const s64 d = (dx > dz) ? dx + dz / 2 : dz + dx / 2;
        if (d < nearest)
            nearest = (s32)d;
    }
    // A distance of 3500 gives 6 + 2 = 8. Without a blip, INT_MAX gives a period far above what
    // the u16 counter can reach, so no beep comes.
    const s32 period = (nearest >> 9) + 2;
    if ((ingame.Flags & MISSION_BEEP_OFF_FLAG) || ingame.TrackThing != 0)
        return;
    // Compared before counting up: with period 8 the beep falls on the tenth call after a reset,
    // when before is 9. The return above leaves the counter standing while the beep is off.
    const u16 before = beep_counter++;
    if (before > period) {
        // Period 60 starts at distance 29696; from there on the counter still restarts, but
        // silently.
        if (period < MISSION_BEEP_PERIOD_SILENT)
            mission_calls.play_sample(0, MISSION_BEEP_SAMPLE, 127, 64, 100, 0, 3);
        beep_counter = 0;
    }
}

void proximity_beep_reset() { beep_counter = 0; }

// --- Missions with a direct successor.

void compound_mission_brief_store_next()
{
    const Mission *p_missi = mission_in_list(ingame.CurrentMission);
    if (p_missi == nullptr) {
        LqErrorLog("KRVN: %s: Current mission %d is not in the mission list\n", __func__, (int)ingame.CurrentMission);
        return;
    }
    // The first success trigger names the direct successor. It goes into the open brief's row,
    // where compound_mission_immediate_start_next reads it, so this function has to run first.
    const u8 next = p_missi->SuccessTrigger[0];
    if (open_brief >= 1 && open_brief <= BRIEFS_MAX_COUNT)
        brief_store[open_brief - 1].Mission = next;
    else
        LqErrorLog("KRVN: %s: Open brief %d is no brief row\n", __func__, (int)open_brief);
    replace_mission_state_slot(ingame.CurrentMission, next);
}

void compound_mission_immediate_start_next()
{
    if (open_brief < 1 || open_brief > BRIEFS_MAX_COUNT) {
        LqErrorLog("KRVN: %s: Open brief %d is no brief row\n", __func__, (int)open_brief);
        return;
    }
    mission_calls.restart_back_into_mission(brief_store[open_brief - 1].Mission);
}
