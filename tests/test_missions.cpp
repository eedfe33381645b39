// The mission flow: state slots, the per-turn mission test and its proximity
// beep, the mission end with its outcome codes and rewards, the roster, the
// new-game variables, and the sample campaign's two missions played turn by
// turn through the mission test.
#include "thing_world_fixture.h"
#include "mission_end.h"

#include <cstdio>
#include <set>
#include <unistd.h>

#include "campaign.h"
#include "cities.h"
#include "cybmods.h"
#include "febrief.h"
#include "fx_conf.h"
#include "fx_textarchive.h"
#include "hud.h"
#include "lvfiles.h"
#include "lvobjctv.h"
#include "lvobjdisp.h"
#include "menus.h"
#include "mission.h"
#include "options.h"
#include "people.h"
#include "research.h"
#include "rules.h"
#include "sample_words.h"
#include "scanner.h"
#include "weapon.h"
#include "window_test_env.h"

namespace {

// Recordings of the mission flow's calls.
std::vector<int> samples;
// Each entry is the mail's kind and its number. The tests below see kind 1 with a mission number
// when a mission is opened, and kind 0 with the negated SuccessID after a success.
std::vector<std::pair<int, int>> mails;
std::vector<int> movies;
std::vector<int> restarts;
int outro_runs = 0;

// The initialisers are positional, so they must stay in the order of the members of MissionCalls.
// The lambdas capture nothing, as plain function pointers require, and can therefore record only
// into the namespace-level variables above.
const MissionCalls recording_calls = {
    [](s16, s16 sample, u16, u16, u16, s8, u8) -> SampleInfo * { samples.push_back(sample); return nullptr; },
    [](u8 kind, s16 number) {
        // The return value is the count of mails so far, so the first mail yields 1 and not 0.
        mails.emplace_back(kind, number);
        return (u8)mails.size();
    },
    [](s32 movie) { movies.push_back(movie); },
    [](u16 missi) { restarts.push_back(missi); },
    [] { outro_runs++; },
};

// Persons the objective predicates take as dead.
std::set<s16> dead;

// Starts from a copy of the default predicates and replaces two of them, so the other objective
// types are still judged by the game's own rules. One set serves both persons and things: number
// 40 in it is a dead person 40 and a destroyed thing 40 alike.
ObjectivePredicates dead_set_preds()
{
    ObjectivePredicates p = objv_preds_default;
    // The set is read at each call, so a test can change it between two turns without installing
    // the predicates again.
    p.person_is_dead = [](s16 person) -> TqBool { return dead.count(person) != 0; };
    p.thing_is_destroyed = [](s16 thing) -> TqBool { return dead.count(thing) != 0; };
    return p;
}

// Base fixture: it points the mission code's globals at state of its own, swaps the outgoing calls
// for the recorders, and puts everything back in TearDown. Tests build objective chains with
// add_objective, then drive them through test_missions.
class Missions : public ThingWorld {
protected:
    // Backing store of the objective pool. game_used_objectives points straight into it, so the
    // vector must not be resized while a test runs.
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    // Thing index of the local player's first agent, made anew in SetUp.
    s16 agent = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        game_used_objectives = used.data();
        // Index 0 ends a chain and marks an empty head, so the first entry handed out has to be 1.
        next_used_objective = 1;
        // Installed after the pool is in place and undone in TearDown, since the predicate table
        // is global.
        objv_preds = dead_set_preds();
        mission_calls = recording_calls;
        // The recordings outlive a single test, so they are emptied here; otherwise a test that
        // compares a whole list would also see calls of the test before it.
        samples.clear();
        mails.clear();
        movies.clear();
        restarts.clear();
        dead.clear();
        for (Mission &m : mission_list)
            m = Mission{};
        // Missions 1 to 9 are in the list. Number 10 is the first one outside it, and several
        // tests use it as the invalid mission.
        next_mission = 10;
        clear_mission_state_slots();
        // Map and level have to agree with mission 1 and with the objectives of add_objective: an
        // objective of another level does not complete.
        current_map = 1;
        current_level = 1;
        // Zero forces no outcome. A value of 1 would win the current mission and 255 would fail it
        // at the next test.
        mission_result = 0;
        local_player_no = 0;
        playable_agents = 4;
        ingame.CurrentMission = 1;
        mission_list[1].MapNo = 1;
        mission_list[1].LevelNo = 1;
        cryo_agents = CryoAgents{};
        // The roster must not be empty by default, because a mission end with no agents left sets
        // GameOver even after a success.
        cryo_agents.NumAgents = 4;
        research = Research{};
        // open_brief counts from 1, so this opens brief_store[0], the entry in which the mission
        // end tests look for the next part's number.
        open_brief = 1;
        for (EmailItem &b : brief_store)
            b = EmailItem{};
        login_control = LoginControl{};
        // The position matters to the proximity test, which places its blips relative to x 1000, z
        // 2000.
        agent = make_thing(TT_PERSON, 1, 1000, 2000);
        players[0].Agents[0] = (u32)agent;
        players[0].ControlledThing[0] = (u32)agent;
    }

    // Restores the global tables and drops the pool pointer before the fixture, and with it the
    // vector behind the pointer, is destroyed.
    void TearDown() override
    {
        objv_preds = objv_preds_default;
        mission_calls = mission_calls_default;
        game_used_objectives = nullptr;
        next_used_objective = 1;
        next_mission = 0;
        mission_result = 0;
        ThingWorld::TearDown();
    }

    // A "person dead" objective on the person number `person` at the front
    // of a chain.
    u16 add_objective(u16 *p_head, s16 person, u8 bank, u8 text_id = 0)
    {
        // Takes the next free pool entry without a bounds check, so a test must not add more than
        // USED_OBJECTIVES_COUNT - 1 objectives unless it resets next_used_objective.
        u16 i = next_used_objective++;
        Objective &o = used[i];
        o = Objective{};
        o.Type = GAME_OBJ_P_DEAD;
        // Same map and level as SetUp makes current; a test that wants an objective to be out of
        // play changes these fields afterwards.
        o.Map = 1;
        o.Level = 1;
        o.Thing = person;
        o.Bank = bank;
        o.TextId = text_id;
        // Prepending makes the last objective added the head. Adding 1, 2 and 3 gives the chain 3,
        // 2, 1, which matters wherever a walk is cut off after a number of steps.
        o.Next = *p_head;
        *p_head = i;
        return i;
    }
};

// --- Slots.

TEST_F(Missions, RemovingASlotClosesTheGap)
{
    const u16 missions[] = {5, 7, 9};
    for (u16 m : missions)
        set_mission_state_using_state_slot(m, (s16)(m == 9 ? -1 : 1));
    // Slots 1 to 3 hold 5, 7, 9. Taking out the middle one moves 9 with its state -1 down to slot
    // 2 and leaves slot 3 zero, which again ends the list.
    remove_mission_state_slot(7);
    EXPECT_EQ(mission_open[1], 5);
    EXPECT_EQ(mission_state[1], 1);
    EXPECT_EQ(mission_open[2], 9);
    EXPECT_EQ(mission_state[2], -1);
    EXPECT_EQ(mission_open[3], 0);
    EXPECT_EQ(find_mission_state_slot(9), 2);
    EXPECT_EQ(find_mission_state_slot(7), 0);
    // Mission 0 is no match for an empty slot, although an empty slot holds 0. The result 0 means
    // that no slot was found.
    EXPECT_EQ(find_mission_state_slot(0), 0);
}

TEST_F(Missions, EmptySlotTerminatesTheList)
{
    mission_open[1] = 3;
    mission_open[2] = 4;
    mission_open[4] = 44;  // a stale entry behind the list's end
    EXPECT_EQ(find_empty_mission_state_slot(), 3);
    // Finding the empty slot 3 also zeroes the entry after it. Without that, filling slot 3 would
    // join the stale 44 to the list as a fourth open mission.
    EXPECT_EQ(mission_open[4], 0);
}

TEST_F(Missions, SettingAStateOpensASlot)
{
    mission_open[1] = 3;
    set_mission_state_using_state_slot(12, -1);
    EXPECT_EQ(mission_open[2], 12);
    // Mission 12 had no slot, so setting its state took slot 2, the first one after mission 3.
    EXPECT_EQ(get_mission_state_using_state_slot(12), -1);
    // A mission without a slot reads as 0, the same value as an undecided one; only the log line
    // tells the two apart.
    EXPECT_EQ(get_mission_state_using_state_slot(13), 0);
    EXPECT_NE(log_text().find("Tried to get state for mission 13 with no slot assigned"), std::string::npos);
}

TEST_F(Missions, FullSlotListRefusesANewMission)
{
    // Fills the slots from 1 up. Slot 0 is left out because 0 is the "not found" result of the
    // slot search.
    for (u16 slot = 1; slot < MISSION_STATE_SLOTS; slot++)
        mission_open[slot] = (u16)(100 + slot);
    set_mission_state_using_state_slot(12, 1);
    EXPECT_EQ(find_mission_state_slot(12), 0);
    // A failed search must not be used as an index: the refused mission would otherwise land in
    // slot 0.
    EXPECT_EQ(mission_open[0], 0);
    EXPECT_NE(log_text().find("No free slot found for mission 12 state 1"), std::string::npos);
}

TEST_F(Missions, ReplacingASlotHandsItOn)
{
    set_mission_state_using_state_slot(4, -1);
    // The new mission takes over slot 1 itself, but not the old state: -1 becomes 0, so mission 6
    // starts undecided.
    EXPECT_EQ(replace_mission_state_slot(4, 6), 1);
    EXPECT_EQ(mission_open[1], 6);
    EXPECT_EQ(mission_state[1], 0);
    // A mission without a slot: the new one gets a slot of its own, slot 0
    // stays out of the list.
    mission_state[1] = 1;
    EXPECT_EQ(replace_mission_state_slot(8, 9), 2);
    EXPECT_EQ(mission_open[2], 9);
    EXPECT_EQ(mission_state[2], 0);
    EXPECT_EQ(mission_open[0], 0);
    // The state of mission 6 was set to 1 just before, to show that the fallback for mission 8
    // does not touch a slot it did not look for.
    EXPECT_EQ(mission_state[1], 1);
}

// --- Level start.

TEST_F(Missions, LevelStartResetsTheCurrentMission)
{
    Mission &m = mission_list[1];
    // One objective in each chain, both given a final status below as if the mission had been
    // played before. Level start has to reset both chains, not just the success chain.
    u16 a = add_objective(&m.SuccessHead, 2, 0);
    u16 f = add_objective(&m.FailHead, 3, 0);
    used[a].Status = ObvStatu_COMPLETED;
    used[f].Status = ObvStatu_FAILED;
    // A leftover bank number would make the replay begin with bank 2 and pass over the objectives
    // of banks 0 and 1.
    m.BankTest = 2;
    set_mission_state_using_state_slot(1, -1);
    init_mission_states();
    EXPECT_EQ(used[a].Status, 0);
    EXPECT_EQ(used[f].Status, 0);
    EXPECT_EQ(m.BankTest, 0);
    EXPECT_EQ(get_mission_state_using_state_slot(1), 0);

    // Without a slot it warns and prepares the mission anyway; the mission
    // number next_mission is out of the list.
    ingame.CurrentMission = 2;
    // Mission 2 lies within the list but has no slot, which is only a warning; the next case, a
    // number outside the list, is turned down.
    init_mission_states();
    EXPECT_NE(log_text().find("Mission 2 has no slot; initing anyway"), std::string::npos);
    ingame.CurrentMission = next_mission;
    init_mission_states();
    EXPECT_NE(log_text().find("Ignored request for unallocated mission 10"), std::string::npos);
}

TEST_F(Missions, LevelStartResetsAtMostAHundred)
{
    struct Case {
        int count;
        bool logged;
    };
    // The two sides of the limit: a chain of 100 is reset whole and silently, one of 101 is cut
    // and logged.
    const Case cases[] = {{100, false}, {101, true}};
    for (const Case &c : cases) {
        Mission &m = mission_list[1];
        m.SuccessHead = 0;
        // Starts the pool over, so that in both cases the entries are 1 to count and entry 1 is
        // the tail of the chain.
        next_used_objective = 1;
        for (int k = 0; k < c.count; k++)
            used[add_objective(&m.SuccessHead, 0, 0)].Status = ObvStatu_COMPLETED;
        // The log only grows, so the search starts at its present end; a message from an earlier
        // case would otherwise count for this one.
        const size_t before = log_text().size();
        init_mission_states();
        EXPECT_EQ(log_text().find("Over 100 success objectives attached to mission 1", before) != std::string::npos,
            c.logged) << c.count;
        // The one beyond the hundred keeps its status: the last added heads the chain.
        EXPECT_EQ(used[1].Status, c.count > 100 ? ObvStatu_COMPLETED : 0) << c.count;
        // With 101 objectives the walk starts at entry 101, and its hundredth step reaches entry
        // 2. That one is still reset, while entry 1 is one step too far.
        EXPECT_EQ(used[2].Status, 0) << c.count;
    }
}

TEST_F(Missions, ObjectiveIndexBeyondThePoolCutsTheChain)
{
    Mission &m = mission_list[1];
    u16 a = add_objective(&m.SuccessHead, 2, 0);
    // The pool has handed out only entry 1, so next_used_objective is 2. The link to 1100 has to
    // be treated as the end of the chain and not followed.
    used[a].Next = 1100;  // beyond next_used_objective
    set_mission_state_using_state_slot(1, 0);
    init_mission_states();
    EXPECT_NE(log_text().find("beyond the pool"), std::string::npos);
    // The cut chain is usable afterwards: its one remaining objective, person 2, is not in the
    // dead set, so the mission stays undecided.
    EXPECT_EQ(test_missions(0), 0);
}

// --- The per-turn test.

TEST_F(Missions, BanksAreTestedInTurn)
{
    // Trace of the bank rule: the objectives of the bank in BankTest must all be complete before
    // the next bank is looked at. Persons p1 and p2 are in bank 0, p3 in bank 1.
    Mission &m = mission_list[1];
    const s16 p1 = make_thing(TT_PERSON, 3, 10, 10), p2 = make_thing(TT_PERSON, 3, 20, 10);
    const s16 p3 = make_thing(TT_PERSON, 3, 30, 10);
    // The entry number is kept to check its status later: p3 is dead from the start, and still its
    // objective must stay at 0 while bank 0 is running.
    u16 c = add_objective(&m.SuccessHead, p3, 1);
    add_objective(&m.SuccessHead, p2, 0);
    add_objective(&m.SuccessHead, p1, 0);
    set_mission_state_using_state_slot(1, 0);
    init_mission_states();

    dead.insert(p3);  // a bank-1 objective is not tested while bank 0 runs
    EXPECT_EQ(test_missions(0), 0);
    EXPECT_EQ(used[c].Status, 0);
    EXPECT_EQ(m.BankTest, 0);
    dead.insert(p1);
    EXPECT_EQ(test_missions(0), 0);
    EXPECT_EQ(m.BankTest, 0);
    dead.insert(p2);
    // With p2 the last objective of bank 0 completes. This turn only moves BankTest on to 1 and
    // still returns 0; p3's objective is tested in the following turn, which returns 1.
    EXPECT_EQ(test_missions(0), 0);
    EXPECT_EQ(m.BankTest, 1);
    EXPECT_EQ(test_missions(0), 1);
    EXPECT_EQ(get_mission_state_using_state_slot(1), 1);
}

TEST_F(Missions, ObjectivesOfAnotherLevelNeverSucceed)
{
    Mission &m = mission_list[1];
    u16 a = add_objective(&m.SuccessHead, 0, 0);
    used[a].Level = 2;
    // Even the flag that marks an objective as done does not help here: the level check comes out
    // against it, and the mission stays undecided turn after turn.
    used[a].Flags = GObjF_ALWAYS_DONE;
    set_mission_state_using_state_slot(1, 0);
    for (int turn = 0; turn < 5; turn++)
        EXPECT_EQ(test_missions(0), 0);
}

TEST_F(Missions, FailObjectivesOfBankThreeFailOnlyTogether)
{
    Mission &m = mission_list[1];
    add_objective(&m.SuccessHead, 0, 0);  // the null person: never dead here
    // Numbers 40 and 41 need no things behind them, since the replaced predicate looks only into
    // the dead set.
    add_objective(&m.FailHead, 40, 3);
    add_objective(&m.FailHead, 41, 3);
    set_mission_state_using_state_slot(1, 0);
    dead.insert(40);
    EXPECT_EQ(test_missions(0), 0);
    // Assigning the set brings person 40 back, so the two deaths do not overlap. A bank 3 failure
    // needs both to hold in the same turn.
    dead = {41};
    EXPECT_EQ(test_missions(0), 0);
    dead = {40, 41};
    EXPECT_EQ(test_missions(0), -1);
    EXPECT_EQ(test_missions(0), -1) << "a failed mission stays failed";
    dead.clear();
    // The condition no longer holds, yet the result stays: once a slot's state is decided, it is
    // kept and the objectives do not turn it back.
    EXPECT_EQ(test_missions(0), -1);
}

TEST_F(Missions, SingleFailObjectiveFailsWithItsText)
{
    Mission &m = mission_list[1];
    add_objective(&m.SuccessHead, 0, 0);
    // Bank 0 is used here, where one fail objective is enough, unlike the pair in bank 3 above.
    // The 7 is the text id that should come back in FailedObjectiveText.
    u16 f = add_objective(&m.FailHead, 40, 0, 7);
    set_mission_state_using_state_slot(1, 0);
    EXPECT_EQ(test_missions(0), 0);
    dead.insert(40);
    EXPECT_EQ(test_missions(0), -1);
    EXPECT_EQ(ingame.FailedObjectiveText, 7);
    EXPECT_EQ(used[f].Status, 0) << "fail objectives are tested afresh";
}

TEST_F(Missions, LevelResultForcesTheCurrentMissionOnly)
{
    struct Case {
        u16 current;
        u8 result;
        s16 expected;
    };
    // Mission 10 equals next_mission: invalid, the slot is tested as mission 1,
    // which is not the current mission.
    const Case cases[] = {{1, 255, -1}, {1, 1, 1}, {1, 0, 0}, {10, 255, 0}, {10, 1, 0}};
    // The order within the loop matters: the slots are cleared first, because a decided state from
    // the previous case would be kept and returned again.
    for (const Case &c : cases) {
        clear_mission_state_slots();
        mission_list[1].SuccessHead = 0;
        // The chain head is reset but the pool index runs on, so the five cases use entries 1 to
        // 5, one each.
        add_objective(&mission_list[1].SuccessHead, 0, 0);
        ingame.CurrentMission = c.current;
        mission_result = c.result;
        // The forced result is an unsigned byte: 255 stands for -1 and fails the mission, 1 wins
        // it and 0 leaves it to its objectives. With current mission 10 the forced result has no
        // effect.
        EXPECT_EQ(test_missions(0), c.expected) << c.current << "/" << (int)c.result;
        // The slot list was empty, so the test itself opened slot 1: for mission 1 when that is
        // current, and again for mission 1 when the current number is invalid.
        EXPECT_EQ(mission_open[1], 1);
    }
}

TEST_F(Missions, AllAgentsDeadFailsTheMission)
{
    Mission &m = mission_list[1];
    add_objective(&m.SuccessHead, 0, 0);
    s16 agents[4];
    for (int i = 0; i < 4; i++) {
        agents[i] = make_thing(TT_PERSON, 1, 100 + i, 100);
        // Replaces the agent from SetUp in place 0, so that the four places hold just the things
        // made here.
        players[0].Agents[i] = (u32)agents[i];
        things[agents[i]].State = DEAD;
    }
    struct Case {
        int alive;  // -1: none
        s16 expected;
    };
    // No agent alive fails the mission; a single one alive, whether the last or the first, keeps
    // it undecided.
    const Case cases[] = {{-1, -1}, {3, 0}, {0, 0}};
    for (const Case &c : cases) {
        // Needed because a failure is kept: without a fresh slot the -1 of the first case would be
        // returned for the other two.
        clear_mission_state_slots();
        for (int i = 0; i < 4; i++)
            things[agents[i]].State = (i == c.alive) ? WAIT : DEAD;
        EXPECT_EQ(test_missions(0), c.expected) << c.alive;
    }
    // An agent beyond the agents in play does not count.
    clear_mission_state_slots();
    for (int i = 0; i < 4; i++)
        things[agents[i]].State = (i == 3) ? WAIT : DEAD;
    // Only agents 0 to 2 count now. They are dead, so the mission fails although agent 3 is alive.
    playable_agents = 3;
    EXPECT_EQ(test_missions(0), -1);
}

TEST_F(Missions, TrackedCameraSkipsTheTest)
{
    Mission &m = mission_list[1];
    u16 a = add_objective(&m.SuccessHead, 0, 0);
    // A timer is used because it leaves a trace of each test: its Radius field counts the turns. A
    // counter still at 0 shows that the objective was not looked at.
    used[a].Type = GAME_OBJ_TIME;
    used[a].Thing = 3;
    set_mission_state_using_state_slot(1, 0);
    ingame.TrackThing = agent;
    for (int turn = 0; turn < 5; turn++)
        EXPECT_EQ(test_missions(0), 0);
    EXPECT_EQ(used[a].Radius, 0) << "nothing was tested";
    ingame.TrackThing = 0;
    EXPECT_EQ(test_missions(0), 0);
    // The five turns with the tracked camera were not counted, so the first turn after it brings
    // the counter to 1 and not to 6.
    EXPECT_EQ(used[a].Radius, 1);
    // The reset call leaves the state undecided, whatever the camera does.
    mission_state[1] = -1;
    ingame.TrackThing = agent;
    // The argument 1 makes this a reset call. It sets the decided state -1 back to 0 even while
    // the camera is tracking, when an ordinary call would skip the test.
    EXPECT_EQ(test_missions(1), 0);
    EXPECT_EQ(mission_state[1], 0);
}

// --- Proximity beep.

TEST_F(Missions, BeepPeriodFollowsTheNearestBlip)
{
    struct Case {
        s32 distance;
        u32 flags;
        int expected_gap;  // turns between beeps, 0 none
    };
    // The periods noted here fit 2 + distance / 512 in whole numbers: 1000 gives 3, 29695 gives 2
    // + 57 = 59, and 29696 gives 60, which is silent. A beep comes two turns later than the
    // period, so period 3 means a gap of 5.
    const Case cases[] = {
        {1000, 0, 5},             // period 3
        {0, 0, 4},                // period 2
        {29695, 0, 61},           // period 59, the last that beeps
        {29696, 0, 0},            // period 60: silent
        {1000, MISSION_BEEP_OFF_FLAG, 0},
    };
    for (const Case &c : cases) {
        for (ScannerBlip &b : ingame.Scanner.BigBlip)
            b = ScannerBlip{};
        ingame.Flags = c.flags;
        // A far blip and, in the last record (not looked at), a near one.
        ingame.Scanner.BigBlip[2] = {.X = (1000 + c.distance) << 8, .Z = 2000 << 8, .Colour = 0, .Period = 4, .Speed = 0, .Counter = 0};
        // Lies 40000 away, farther than the tested blip in each case, so taking it instead of the
        // nearest one would silence the beep. Blip positions carry 8 fraction bits, hence the
        // shift.
        ingame.Scanner.BigBlip[5] = {.X = (1000 + 40000) << 8, .Z = 2000 << 8, .Colour = 0, .Period = 4, .Speed = 0, .Counter = 0};
        // Sits right on the agent. If this record were looked at, each case with the beep switched
        // on would show the gap 4 of distance 0.
        ingame.Scanner.BigBlip[15] = {.X = 1000 << 8, .Z = 2000 << 8, .Colour = 0, .Period = 4, .Speed = 0, .Counter = 0};
        samples.clear();
        std::vector<int> beep_turns;
        // Long enough for the slowest case: with a gap of 61 turns, 200 turns still hold the three
        // beeps asked for below.
        for (int turn = 0; turn < 200; turn++) {
            size_t before = samples.size();
            post_process_blips();
            if (samples.size() != before)
                beep_turns.push_back(turn);
        }
        for (int s : samples)
            EXPECT_EQ(s, MISSION_BEEP_SAMPLE);
        if (c.expected_gap == 0) {
            EXPECT_TRUE(beep_turns.empty()) << c.distance;
            continue;
        }
        ASSERT_GE(beep_turns.size(), 3u) << c.distance;
        // Compares the gaps only. The turn of the first beep is left open, since no case sets
        // where the count starts.
        for (size_t i = 1; i < beep_turns.size(); i++)
            EXPECT_EQ(beep_turns[i] - beep_turns[i - 1], c.expected_gap) << c.distance;
    }
}

// --- Mission end: outcomes.

class MissionEnd : public Missions {
protected:
    // The base fixture gives a map and level to mission 1 only. Here missions 1 to 9 all get them,
    // because chains and triggers go on to other missions.
    void SetUp() override
    {
        Missions::SetUp();
        for (u16 i = 1; i < next_mission; i++) {
            mission_list[i].MapNo = 1;
            mission_list[i].LevelNo = 1;
        }
    }

    // Ends mission m in state s as the mission end does; the outcome code.
    u8 end(u16 m, s8 s)
    {
        // Opens a slot first, so that there is one for the mission end to close or keep. The
        // slot's state stays 0; the outcome is decided by the state passed in.
        set_mission_state_using_state_slot(m, 0);
        return check_delete_open_mission(m, s);
    }
};

TEST_F(MissionEnd, OutcomeCodes)
{
    // The setup is a plain function pointer, so the lambdas in the table capture nothing and work
    // on the global mission_list directly.
    struct Case {
        const char *name;
        void (*setup)();
        s8 state;
        u8 expected;
    };
    const Case cases[] = {
        {"undecided", [] {}, 0, MOut_NOTHING},
        {"success", [] {}, 1, MOut_SUCCESS},
        {"failure", [] {}, -1, MOut_FAILURE},
        {"chain head moves on", [] { mission_list[1].SpecialTrigger[0] = 3, mission_list[1].SpecialTrigger[2] = 1; },
            1, MOut_SPECIAL_CHAIN_MOVES_ON},
        {"chain member moves on",
            [] {
                // Makes the chain 2, 1, 3 with mission 2 at its head: SpecialTrigger[0] names the
                // next member and SpecialTrigger[2] the head. Mission 1 is thus a middle member,
                // while in the case before it was the head.
                mission_list[2].SpecialTrigger[0] = 1, mission_list[2].SpecialTrigger[2] = 2;
                mission_list[1].SpecialTrigger[0] = 3, mission_list[1].SpecialTrigger[2] = 2;
            },
            1, MOut_SPECIAL_CHAIN_MOVES_ON},
        {"remains until success",
            [] {
                // Mission 1 has a successor in the chain, but its flag comes first on a failure:
                // the mission stays open and the chain is not failed.
                mission_list[1].SpecialTrigger[0] = 3, mission_list[1].SpecialTrigger[2] = 1;
                mission_list[1].Flags = MisF_RemainUntilSuccess;
            },
            -1, MOut_REMAIN_UNTIL_SUCCESS},
        {"chain end remains", [] { mission_list[1].SpecialTrigger[2] = 1, mission_list[1].Flags = MisF_RemainUntilSuccess; },
            -1, MOut_REMAIN_UNTIL_SUCCESS},
        {"next part at once", [] { mission_list[1].Flags = MisF_ImmediateNextOnSuccess; }, 1,
            MOut_SUCCESS_NEXT_PART_NOW},
        {"chain end next part", [] { mission_list[1].SpecialTrigger[2] = 1, mission_list[1].Flags = MisF_ImmediateNextOnSuccess; },
            1, MOut_SUCCESS_NEXT_PART_NOW},
    };
    for (const Case &c : cases) {
        // Undoes what the previous setup did to any mission in the list, since a leftover link
        // would turn a plain success into a chain step.
        for (u16 i = 1; i < next_mission; i++) {
            std::memset(mission_list[i].SpecialTrigger, 0, 3);
            mission_list[i].Flags = 0;
            mission_list[i].Complete = 0;
        }
        clear_mission_state_slots();
        // Set again for each case, because a chain that moves on resets it to 0.
        ingame.CurrentMissionState = 1;
        c.setup();
        EXPECT_EQ(end(1, c.state), c.expected) << c.name;
    }
}

TEST_F(MissionEnd, SpecialChainsMoveOnAndFail)
{
    // Chain 4 -> 5 -> 6 with 4 at its head.
    for (u16 i : {4, 5, 6})
        mission_list[i].SpecialTrigger[2] = 4;
    // The links are 4 to 5 and 5 to 6. Mission 6 has no link and so ends the chain.
    mission_list[4].SpecialTrigger[0] = 5;
    mission_list[5].SpecialTrigger[0] = 6;
    // The middle one succeeds: its predecessor skips it.
    ingame.CurrentMissionState = 1;
    EXPECT_EQ(end(5, 1), MOut_SPECIAL_CHAIN_MOVES_ON);
    // Mission 5 is taken out of the middle: the chain 4, 5, 6 becomes 4, 6. The failure of 6 below
    // must then still find mission 4 through the head entry.
    EXPECT_EQ(mission_list[4].SpecialTrigger[0], 6);
    EXPECT_EQ(ingame.CurrentMissionState, 0);
    // The last one fails: the whole chain is failed.
    EXPECT_EQ(end(6, -1), MOut_FAILURE);
    EXPECT_EQ(mission_list[4].Complete, -1);
    EXPECT_EQ(mission_list[6].Complete, -1);

    // The head succeeds: the next takes over conditions and triggers and
    // heads the rest of the chain; the open brief names it.
    for (u16 i : {1, 2, 3})
        mission_list[i] = Mission{};
    mission_list[1].SpecialTrigger[0] = 2;
    mission_list[1].SpecialTrigger[2] = 1;
    // This link uses SpecialTrigger[1] where mission 1 uses [0]. Walking the chain has to follow
    // either of them, or mission 3 would not learn of its new head.
    mission_list[2].SpecialTrigger[1] = 3;
    mission_list[2].SpecialTrigger[2] = 1;
    mission_list[3].SpecialTrigger[2] = 1;
    mission_list[1].SuccessTrigger[0] = 7;
    mission_list[1].MissionCond[0] = 8;
    EXPECT_EQ(end(1, 1), MOut_SPECIAL_CHAIN_MOVES_ON);
    // Entry 0 is the brief opened by SetUp. It named no mission before, and now names the one that
    // took the place of mission 1.
    EXPECT_EQ(brief_store[0].Mission, 2);
    EXPECT_EQ(mission_list[2].SuccessTrigger[0], 7);
    EXPECT_EQ(mission_list[2].MissionCond[0], 8);
    // Missions 2 and 3 had mission 1 as their head. After its success both point to 2, so a later
    // end of mission 3 looks up the chain in the right place.
    EXPECT_EQ(mission_list[2].SpecialTrigger[2], 2);
    EXPECT_EQ(mission_list[3].SpecialTrigger[2], 2);
}

TEST_F(MissionEnd, BrokenChainsLogAndStop)
{
    // A circle 1 -> 2 -> 1 and a step out of the list.
    mission_list[1].SpecialTrigger[0] = 2;
    mission_list[2].SpecialTrigger[0] = 1;
    // Without a step limit this walk would go round between missions 1 and 2 forever; it gives up
    // after 10 steps and logs that.
    do_start_triggers(1);
    EXPECT_NE(log_text().find("does not end within 10 steps"), std::string::npos);
    EXPECT_EQ(get_mission_state_using_state_slot(2), 0);
    mission_list[3].SpecialTrigger[1] = 10;
    mission_special_triggers_0_1_set_fail(3);
    // The mission the walk starts from is marked as failed even though its link leads to number
    // 10, just outside the list.
    EXPECT_EQ(mission_list[3].Complete, -1);
    EXPECT_NE(log_text().find("Mission chain from 3 reaches invalid mission 10"), std::string::npos);
    mission_list[5].SpecialTrigger[0] = 200;
    mission_reset_spec_triggers_2_chain(5);
    // Link 200 is out of the list, so the walk stops there, but mission 5 has by then been made
    // its own head.
    EXPECT_EQ(mission_list[5].SpecialTrigger[2], 5);
    // A member whose head does not lead to it.
    mission_list[6].SpecialTrigger[2] = 7;
    // Mission 7 has no links, so the search for the predecessor of mission 6 finds nothing. The
    // outcome is still that of a chain step, and the log notes the miss.
    EXPECT_EQ(end(6, 1), MOut_SPECIAL_CHAIN_MOVES_ON);
    EXPECT_NE(log_text().find("Mission 6 not found in the chain from 7"), std::string::npos);
}

TEST_F(MissionEnd, TriggersFireOnlyWithConditionsMet)
{
    mission_list[1].SuccessTrigger[0] = 2;
    mission_list[1].SuccessTrigger[1] = 3;
    mission_list[3].Flags = MisF_ImmediatePrevious;  // reached only through mission 1
    // The triggers of mission 1 wait until mission 4 has succeeded. The condition holds back only
    // the triggers: mission 1 itself still ends and its slot is closed.
    mission_list[1].MissionCond[0] = 4;
    EXPECT_EQ(end(1, 1), MOut_SUCCESS);
    EXPECT_EQ(find_mission_state_slot(1), 0) << "the slot is closed";
    EXPECT_EQ(find_mission_state_slot(2), 0) << "mission 4 is not done";
    EXPECT_TRUE(mails.empty());
    mission_list[4].Complete = 1;
    // Ends the mission a second time, now with the condition met. The helper opens a new slot for
    // it, as the first end closed the old one.
    EXPECT_EQ(end(1, 1), MOut_SUCCESS);
    EXPECT_NE(find_mission_state_slot(2), 0);
    EXPECT_EQ(find_mission_state_slot(3), 0);
    // Only mission 2 sends its brief. Mission 3 is in the trigger list too, but as an immediate
    // follower it is neither opened nor mailed.
    EXPECT_EQ(mails, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(mission_list[1].Complete, 1);

    // Uses the third entry of the fail triggers, so the walk over them must not stop at the empty
    // first two.
    mission_list[5].FailTrigger[2] = 6;
    EXPECT_EQ(end(5, -1), MOut_FAILURE);
    EXPECT_EQ(mission_list[5].Complete, -1);
    EXPECT_NE(find_mission_state_slot(6), 0);
}

// The game is over after a failure that leaves no way on, or when the roster is empty. A fail
// mail, a fail trigger or the remain flag each count as a way on.
TEST_F(MissionEnd, MissionOverPaysAndSetsGameOver)
{
    struct Case {
        const char *name;
        s16 state;
        u16 fail_id;
        u8 fail_trigger;
        u16 flags;
        u8 agents;
        u8 game_over;
        std::vector<int> movies;
    };
    // In the last column movie 1 follows a success, 2 a failure, and 4 comes after either when the
    // game is over. The final mission lists none, as it runs the outro instead.
    const Case cases[] = {
        {"success", 1, 0, 0, 0, 4, 0, {1}},
        {"failure, no way on", -1, 0, 0, 0, 4, 1, {2, 4}},
        {"failure with a mail", -1, 12, 0, 0, 4, 0, {2}},
        {"failure with a trigger", -1, 0, 3, 0, 4, 0, {2}},
        {"failure, remains", -1, 0, 0, MisF_RemainUntilSuccess, 4, 0, {2}},
        {"success, empty roster", 1, 0, 0, 0, 0, 1, {1, 4}},
        {"final mission", 1, 0, 0, MisF_IsFinalMission, 4, 0, {}},
        {"undecided", 0, 0, 0, 0, 4, 0, {}},
    };
    for (const Case &c : cases) {
        Mission &m = mission_list[1];
        // The reward counts thousands: 25 raises the 1000 credits set below to 26000.
        m.CashReward = 25;
        m.SuccessID = 30;
        m.FailID = c.fail_id;
        m.FailTrigger[0] = c.fail_trigger;
        m.Flags = c.flags;
        // Each case ends the same mission, so the mark left by the case before has to go first.
        m.Complete = 0;
        clear_mission_state_slots();
        set_mission_state_using_state_slot(1, 0);
        cryo_agents.NumAgents = c.agents;
        ingame.Credits = 1000;
        ingame.CurrentMissionState = (u16)c.state;
        ingame.MissionsEndedCount = 0;
        ingame.DisplayMode = DpM_ENGINEPLY;
        // Bit 0 is set so that its clearing, which goes with the start of the outro, can be seen.
        unkn_flags_01 = 1;
        movies.clear();
        mails.clear();
        outro_runs = 0;
        mission_over();
        EXPECT_EQ(ingame.DisplayMode, DpM_MENUS) << c.name;
        EXPECT_EQ(ingame.GameOver, c.game_over) << c.name;
        EXPECT_EQ(ingame.Credits, c.state == 1 ? 26000 : 1000) << c.name;
        EXPECT_EQ(ingame.MissionsEndedCount, c.state != 0 ? 1 : 0) << c.name;
        EXPECT_EQ(movies, c.movies) << c.name;
        if (c.state == 1) {
            ASSERT_FALSE(mails.empty()) << c.name;
            // The success mail comes first and carries SuccessID negated, which sets it apart from
            // the mission number of a brief.
            EXPECT_EQ(mails.front(), std::make_pair(0, -30)) << c.name;
        }
        if (c.flags == MisF_IsFinalMission) {
            EXPECT_EQ(unkn_flags_01 & 1u, 0u) << "the outro starts";
        }
        EXPECT_EQ(outro_runs, c.flags == MisF_IsFinalMission ? 1 : 0) << c.name;
    }
}

TEST_F(MissionEnd, InvalidCurrentMissionIsRefused)
{
    ingame.CurrentMission = next_mission;
    ingame.CurrentMissionState = 1;
    ingame.Credits = 5;
    // The state says success, but the number is checked before anything is paid, so the 5 credits
    // and GameOver stay as they were.
    mission_over();
    EXPECT_NE(log_text().find("Current mission 10 is not in the mission list"), std::string::npos);
    EXPECT_EQ(ingame.Credits, 5);
    EXPECT_EQ(ingame.GameOver, 0);
}

TEST_F(MissionEnd, NextPartStartsAtOnce)
{
    // The movie between the parts sets the mission view's screen mode again.
    window_test_reset();
    std::vector<u8> pal = window_test_palette();
    const u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal.data()), 1);
    // A guard whose destructor resets the screen on every way out of the test, a failed ASSERT
    // included, since that returns early. It is declared after the setup succeeded, and after the
    // palette, so it runs before the palette is destroyed.
    struct ScreenGone {
        ~ScreenGone() { LqScreenReset(); }
    } screen_gone;
    mission_list[1].Flags = MisF_ImmediateNextOnSuccess;
    mission_list[1].SuccessTrigger[0] = 2;
    // Both flags are needed: mission 1 asks for its next part at once, and mission 2 is marked as
    // a part that is reached only that way.
    mission_list[2].Flags = MisF_ImmediatePrevious;
    set_mission_state_using_state_slot(1, 0);
    ingame.CurrentMissionState = 1;
    mission_over();
    EXPECT_EQ(brief_store[0].Mission, 2);
    // Mission 2 took over slot 1 from mission 1 with state 0, so no gap and no second slot arises.
    EXPECT_EQ(mission_open[1], 2);
    EXPECT_EQ(mission_state[1], 0);
    EXPECT_EQ(restarts, std::vector<int>{2});
}

// With the roster empty the game is over, but a next part started at once is
// in play: the game-over movie waits for that part's own end, and does not
// play over the part just started.
TEST_F(MissionEnd, GameOverMovieWaitsForTheNextPartsEnd)
{
    window_test_reset();
    std::vector<u8> pal = window_test_palette();
    const u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal.data()), 1);
    // The same guard as in the test before: it resets the screen even when an ASSERT returns
    // early.
    struct ScreenGone {
        ~ScreenGone() { LqScreenReset(); }
    } screen_gone;
    // The restart enters the next part's mission view, as the game's does.
    mission_calls.restart_back_into_mission = [](u16 missi) {
        restarts.push_back(missi);
        // The second mission_over call below works on the current mission, so the replaced call
        // has to make the next part current.
        ingame.CurrentMission = missi;
        ingame.DisplayMode = DpM_ENGINEPLY;
    };
    mission_list[1].Flags = MisF_ImmediateNextOnSuccess;
    mission_list[1].SuccessTrigger[0] = 2;
    mission_list[2].Flags = MisF_ImmediatePrevious;
    set_mission_state_using_state_slot(1, 0);
    cryo_agents.NumAgents = 0;
    ingame.CurrentMissionState = 1;
    mission_over();
    EXPECT_EQ(restarts, std::vector<int>{2});
    EXPECT_EQ(ingame.DisplayMode, DpM_ENGINEPLY);
    // The flag is set at once, with the empty roster, although the movie that goes with it is held
    // back until the next end.
    EXPECT_EQ(ingame.GameOver, 1);
    EXPECT_EQ(movies, std::vector<int>{}) << "no movie over the next part";

    // The next part ends with the roster still empty: now the movie plays.
    ingame.CurrentMissionState = 1;
    mission_over();
    EXPECT_EQ(ingame.DisplayMode, DpM_MENUS);
    EXPECT_EQ(ingame.GameOver, 1);
    EXPECT_EQ(movies, (std::vector<int>{1, 4})) << "the movie after a success, then the game-over movie";
}

// --- Rewards.

TEST_F(MissionEnd, ExtraRewards)
{
    struct Case {
        u8 kind;
        u16 value;
    };
    // The last row has an unknown kind and must give nothing. Numbers count from 1 and masks from
    // bit 0, so mod 4 is bit 3. Of 0x107 only the low byte counts: weapon 7, bit 6.
    const Case cases[] = {{MEReward_Scientists, 5}, {MEReward_ResearchLab, 3}, {MEReward_CybModResearched, 4},
        {MEReward_WeaponResearched, 0x107}, {MEReward_CybModSingle, 7}, {MEReward_WeaponSingle, 9}, {9, 1}};
    for (const Case &c : cases) {
        // Research and roster are rebuilt for each kind, so that each check below sees the effect
        // of a single reward.
        research = Research{};
        research.Scientists = 2;
        research.ModsAllowed = 1u << 3;
        research.WeaponsAllowed = 1u << 6;
        cryo_agents = CryoAgents{};
        cryo_agents.NumAgents = 6;
        // Agents 0..4 have a chest mod already, agent 5 none; weapon 9 is
        // carried by agents 0 and 1.
        for (int i = 0; i < 5; i++)
            set_cybmod_chest_level(&cryo_agents.Mods[i], 1);
        // Weapon 9 is bit 8. Agents 0 and 1 hold it, so the single weapon should go to agent 2,
        // the first one without it.
        cryo_agents.Weapons[0] = cryo_agents.Weapons[1] = 1u << 8;
        players[0].AgentMods[3] = 0;
        mission_list[1].ExtraReward = c.kind;
        mission_list[1].ExtraRewardParam = c.value;
        mission_list[1].ResearchWeapons = 1u << 2;
        mission_over_give_extra_reward(1);
        EXPECT_TRUE(research.WeaponsAllowed & (1u << 2)) << "the mission's weapons are opened";
        // From 2 scientists, the scientists' reward of 5 gives 7. The lab reward of 3 gives one
        // lab and 3 scientists with it, so 5.
        EXPECT_EQ(research.Scientists, c.kind == 1 ? 7 : c.kind == 2 ? 5 : 2) << (int)c.kind;
        EXPECT_EQ(research.NumLabs, c.kind == 2 ? 1 : 0);
        EXPECT_EQ(research.ModsCompleted, c.kind == 3 ? 1u << 3 : 0u);
        EXPECT_EQ(research.WeaponsCompleted, c.kind == 4 ? 1u << 6 : 0u);
        // Mod number 7 is chest version 1. Agents 0 to 4 have a chest mod already, which makes
        // agent 5 the receiver.
        EXPECT_EQ(cybmod_chest_level(&cryo_agents.Mods[5]), c.kind == 5 ? 1 : 0);
        EXPECT_EQ(cryo_agents.Weapons[2], c.kind == 6 ? 1u << 8 : 0u);
    }
    // A mod for an agent among the first four reaches the player's slot too.
    cryo_agents = CryoAgents{};
    cryo_agents.NumAgents = 4;
    // Agent 0 already has legs, though only version 1. It is passed over and not upgraded, so
    // version 2 goes to agent 1.
    set_cybmod_legs_level(&cryo_agents.Mods[0], 1);
    players[0].AgentMods[1] = 0;
    mission_list[1].ExtraReward = MEReward_CybModSingle;
    mission_list[1].ExtraRewardParam = 2;  // legs version 2
    mission_over_give_extra_reward(1);
    EXPECT_EQ(cybmod_legs_level(&cryo_agents.Mods[1]), 2);
    EXPECT_EQ(cybmod_legs_level(&players[0].AgentMods[1]), 2);
    EXPECT_EQ(cybmod_legs_level(&cryo_agents.Mods[0]), 1);
    // Every agent holding that body part: nothing is given.
    for (int i = 0; i < 4; i++)
        set_cybmod_legs_level(&cryo_agents.Mods[i], 1);
    // A copy of the whole roster, so the comparison after the call would show a change to any
    // agent and not only to the legs.
    const CryoAgents before = cryo_agents;
    mission_over_give_extra_reward(1);
    EXPECT_EQ(std::memcmp(&before, &cryo_agents, sizeof(before)), 0);
}

// A mission's reward completes legs version 2; the labs then finish version
// 1, which opens the next version only where it is still to be researched.
TEST_F(MissionEnd, ARewardedModIsNotOpenedAgainByTheVersionBefore)
{
    // Mod 2 is the version that follows mod 1, so rewarding it leaves nothing to open. Mod 5
    // belongs elsewhere, so finishing mod 1 opens mod 2 as usual.
    const struct {
        u8 rewarded;
        bool opened;
    } cases[] = {{2, false}, {5, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE((int)c.rewarded);
        reset_rules_defaults();
        reset_mod_defs();
        // Takes the chance deaths of scientists out, so that the day's progress depends only on
        // the values set here.
        daily_scientist_death_chance_permil = 0;
        research = Research{};
        research.Scientists = 4;
        research.NumLabs = 1;
        research.CurrentWeapon = RESEARCH_NONE;
        research.CurrentMod = 0;
        research.ModsAllowed = 1u << 0;
        research.ModFunding = 3000;
        // Full progress is 25600, so 23040 is already done and 2560 is missing.
        research.ModProgress[0][0] = 25600 - 10 * 256;  // mod 1 completes with its next day
        ingame.Credits = 1000000;
        ingame.AutoResearch = 1;
        mission_list[1].ResearchWeapons = 0;
        mission_list[1].ExtraReward = MEReward_CybModResearched;
        mission_list[1].ExtraRewardParam = c.rewarded;
        mission_over_give_extra_reward(1);
        ASSERT_TRUE(is_research_cymod_completed(c.rewarded));
        research_daily_progress_for_type(RsType_Mods);
        EXPECT_TRUE(is_research_cymod_completed(1));
        EXPECT_EQ(is_research_cymod_allowed(2), c.opened);
        EXPECT_TRUE(is_research_cymod_completed(2) != c.opened);
        // CurrentMod counts from 0, so 1 means mod 2. With mod 2 already rewarded there is nothing
        // left to choose, and the labs stand idle.
        EXPECT_EQ(research.CurrentMod, c.opened ? 1 : RESEARCH_NONE) << "the automatic choice";
    }
    // The rules are global and not part of what the fixtures restore, so the death chance set
    // above must be put back here.
    reset_rules_defaults();
}

TEST_F(MissionEnd, CarriedBullionPaysOnlyForThePlayer)
{
    ingame.LocalPlayerGroup = 2;
    things[agent].Flag |= TngF_PlayerAgent;
    const s16 won = make_thing(TT_PERSON, 3, 50, 50), enemy = make_thing(TT_PERSON, 3, 60, 50);
    things[won].Flag |= TngF_Persuaded;
    things[won].U.UPerson.EffectiveGroup = 2;
    // The enemy shares the player's group but lacks the persuaded flag, so its item should not
    // pay. This shows that the group alone is not enough.
    things[enemy].U.UPerson.EffectiveGroup = 2;
    struct Item {
        s16 carrier;
        u16 weapon;
        s16 worth;
    };
    // Only items of weapon type 0 count, carried by the player's agent or by a person won over: 5
    // + 7 = 12, times 100 gives 1200. The two entries of 1000 would show at once if they were
    // counted.
    const Item items[] = {{agent, 0, 5}, {won, 0, 7}, {enemy, 0, 1000}, {agent, 3, 1000}};
    for (const Item &it : items) {
        s16 i = make_sthing(TT_CARRIED_ITEM, 0, 10, 10);
        sthings[i].U.UEffect.WeaponType = it.weapon;
        sthings[i].U.UEffect.W2 = it.worth;
        sthings[i].U.UEffect.Carrier = it.carrier;
    }
    EXPECT_EQ(mission_over_calculate_player_cash_gain_from_items(), 1200);
}

TEST_F(MissionEnd, PersuadedAgentsAndScientistsJoin)
{
    // The type numbers are searched for instead of written down, so the test holds whatever the
    // order of the person types is.
    s32 agent_type = -1, scientist_type = -1;
    for (s32 t = 0; t < PERSON_TYPES_COUNT; t++) {
        if (agent_type < 0 && person_type_is_korv_agent(t))
            agent_type = t;
        if (scientist_type < 0 && person_type_is_scientist(t))
            scientist_type = t;
    }
    ASSERT_GE(agent_type, 0);
    ASSERT_GE(scientist_type, 0);
    ingame.LocalPlayerGroup = 2;
    const s16 a = make_thing(TT_PERSON, (u8)agent_type, 50, 50), s = make_thing(TT_PERSON, (u8)scientist_type, 60, 50);
    const s16 other = make_thing(TT_PERSON, (u8)scientist_type, 70, 50);
    for (s16 p : {a, s, other}) {
        things[p].Flag |= TngF_Persuaded;
        things[p].U.UPerson.EffectiveGroup = 2;
    }
    // Persuaded as well, but by group 3. Neither its worth nor a further scientist may reach the
    // local player.
    things[other].U.UPerson.EffectiveGroup = 3;
    things[a].U.UPerson.WeaponsCarried = 0x3;
    things[a].U.UPerson.UMod = 0x0040;
    build_same_type_headers();
    research.Scientists = 1;
    const s32 worth = person_type_get_persuasion_credit(agent_type) + person_type_get_persuasion_credit(scientist_type);
    ingame.Credits = 0;
    mission_over_gain_persuaded_crowd_rewards();
    EXPECT_EQ(ingame.Credits, worth);
    // The roster had 4 agents, so the newcomer gets index 4, and its weapons and mods are expected
    // in that place.
    EXPECT_EQ(cryo_agents.NumAgents, 5);
    EXPECT_EQ(cryo_agents.Weapons[4], 0x3u);
    EXPECT_EQ(cryo_agents.Mods[4], 0x0040);
    EXPECT_EQ(research.Scientists, 2);
}

TEST_F(MissionEnd, SpendingMoney)
{
    struct Case {
        s32 credits, amount;
        bool paid;
    };
    // The last case would overflow if the amount were subtracted before the check: INT32_MIN -
    // INT32_MAX does not fit in 32 bits. Paying 0 succeeds, and spending down to exactly 0 is
    // allowed.
    const Case cases[] = {{100, 100, true}, {100, 101, false}, {100, 0, true}, {0, 1, false}, {INT32_MIN, INT32_MAX, false}};
    for (const Case &c : cases) {
        ingame.Credits = c.credits;
        ingame.Expenditure = 10;
        EXPECT_EQ(player_try_spend_money(c.amount), c.paid) << c.credits << " " << c.amount;
        EXPECT_EQ(ingame.Credits, c.paid ? c.credits - c.amount : c.credits);
        EXPECT_EQ(ingame.Expenditure, c.paid ? 10 + c.amount : 10);
    }
}

// --- Roster.

TEST_F(MissionEnd, AddedAgentKeepsSixWeapons)
{
    cryo_agents.NumAgents = 2;
    research.WeaponsCompleted = 1u << 1;  // kind 2 is researched
    // Draws the number in advance and then sets the same seed again, so that the new agent's draw
    // is known and its sex can be checked.
    lqSeed = 1234;
    const u16 draw = LqRandomAnyShort();
    lqSeed = 1234;
    // Kinds 1..7 and kind 14, which is never taken over.
    EXPECT_EQ(ASM_add_agent(0x7Fu | (1u << 13), 0x0041), 2);
    // Only the six lowest kinds are kept: bits 0 to 5 make 0x3F. Kind 7 is one too many, and kind
    // 14 is dropped in any case.
    EXPECT_EQ(cryo_agents.Weapons[2], 0x3Fu);
    // Weapons brought along become open for research unless they are researched already: 0x3F
    // without bit 1, which is kind 2, is 0x3D.
    EXPECT_EQ(research.WeaponsAllowed, 0x3Du);
    const u8 *fp = &cryo_agents.FourPacks[2 * FOURPACK_KINDS];
    EXPECT_EQ(std::vector<int>(fp, fp + 5), (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_EQ(cryo_agents.Mods[2], 0x0041);
    // The mask has one bit for each roster place. For place 2 it is clear if the draw modulo 17 is
    // above 8 and set otherwise.
    EXPECT_EQ((cryo_agents.FemaleMask >> 2) & 1, draw % 17 > 8 ? 0u : 1u);
    EXPECT_EQ(cryo_agents.NumAgents, 3);
    // Four-packs of kinds 12, 13, 10 and 11.
    EXPECT_EQ(ASM_add_agent((1u << 11) | (1u << 12) | (1u << 9) | (1u << 10), 0), 3);
    fp = &cryo_agents.FourPacks[3 * FOURPACK_KINDS];
    EXPECT_EQ(std::vector<int>(fp, fp + 5), (std::vector<int>{1, 1, 0, 1, 1}));

    cryo_agents.NumAgents = CRYO_AGENTS_MAX;
    const CryoAgents before = cryo_agents;
    // A full roster refuses the agent with -1, and the comparison below shows that no field was
    // written before the check.
    EXPECT_EQ(ASM_add_agent(1, 0), -1);
    EXPECT_EQ(std::memcmp(&before, &cryo_agents, sizeof(before)), 0);
}

TEST_F(MissionEnd, RemovedAgentClosesTheGap)
{
    cryo_agents.NumAgents = 3;
    for (u32 i = 0; i < CRYO_AGENTS_MAX; i++)
        cryo_agents.NameIndex[i] = (u8)(10 + i);
    for (u32 i = 0; i < 3; i++) {
        cryo_agents.Weapons[i] = 1u << i;
        cryo_agents.Mods[i] = (u16)(0x100 + i);
        // Each agent gets a single four-pack count in a column of its own, 1, 2 and 3, so that a
        // row moved to the wrong place can be recognised.
        cryo_agents.FourPacks[i * FOURPACK_KINDS + i] = (u8)(i + 1);
    }
    cryo_agents.FemaleMask = 0x4;  // agent 2 female
    players[0].MissionAgentMask = 15;
    // Agents 1 and 2 move down to places 0 and 1 with all their columns, and the place left behind
    // is emptied.
    ASM_remove_agent(0);
    EXPECT_EQ(cryo_agents.NumAgents, 2);
    EXPECT_EQ(cryo_agents.Weapons[0], 2u);
    EXPECT_EQ(cryo_agents.Weapons[1], 4u);
    EXPECT_EQ(cryo_agents.Weapons[2], 0u);
    EXPECT_EQ(cryo_agents.Mods[0], 0x101);
    EXPECT_EQ(cryo_agents.Mods[1], 0x102);
    // The mask moves with the agents: bit 2 becomes bit 1, so 0x4 turns into 0x2.
    EXPECT_EQ(cryo_agents.FemaleMask, 0x2u);
    EXPECT_EQ(cryo_agents.FourPacks[0 * FOURPACK_KINDS + 1], 2);
    EXPECT_EQ(cryo_agents.FourPacks[1 * FOURPACK_KINDS + 2], 3);
    EXPECT_EQ(cryo_agents.NameIndex[0], 11);
    EXPECT_EQ(cryo_agents.NameIndex[30], 41);
    // The names rotate and none is lost: 11 to 41 move down by one, and the removed agent's 10
    // goes to the last place. Each name thus stays in the table once.
    EXPECT_EQ(cryo_agents.NameIndex[31], 10);
    // Four agents were marked for the mission but only two are left, so the mask shrinks from
    // binary 1111 to 11.
    EXPECT_EQ(players[0].MissionAgentMask, 0x3);

    ASM_remove_agent(5);
    EXPECT_EQ(cryo_agents.NumAgents, 2);
    EXPECT_NE(log_text().find("No roster agent 5 among 2"), std::string::npos);
}

// --- New games.

TEST_F(MissionEnd, NewGameVariables)
{
    struct Case {
        const char *name;
        void (*call)();
        u8 state_before;
        s32 credits;
        u8 city;
    };
    // The login state before the call decides the money: 50000 if it is already 6, else 2000000.
    // The reinit case also keeps the team and clears the city.
    const Case cases[] = {
        {"init, logged in", init_unkn6_adjustable_variables, 6, 50000, 19},
        {"init, from the network", init_unkn6_adjustable_variables, 5, 2000000, 19},
        {"reinit, no game", reinit_unkn6_adjustable_variables, 0, 2000000, 255},
    };
    for (const Case &c : cases) {
        login_control = LoginControl{};
        login_control.State = c.state_before;
        login_control.Team = 3;
        ingame.CurrentMissionState = 0;
        ingame.Expenditure = 77;
        net_game_play_flags = 0;
        c.call();
        EXPECT_EQ(ingame.Credits, c.credits) << c.name;
        EXPECT_EQ(ingame.CashAtStart, c.credits) << c.name;
        EXPECT_EQ(ingame.Expenditure, 0) << c.name;
        EXPECT_EQ(login_control.City, c.city) << c.name;
        EXPECT_EQ(login_control.State, 6) << c.name;
        EXPECT_EQ(login_control.TechLevel, 4) << c.name;
        // The start cash of the login data is 2000000 in each case, even where the player's own
        // credits begin at 50000.
        EXPECT_EQ(login_control.StartCash, 2000000u) << c.name;
        EXPECT_EQ(net_game_play_flags, 0x3C) << c.name;
        // The first two rows share one function, so comparing the pointer tells which of the two
        // sets of expectations applies.
        const bool init = c.call == init_unkn6_adjustable_variables;
        EXPECT_EQ(ingame.CurrentMissionState, init ? 1 : 0) << c.name;
        EXPECT_EQ(login_control.Team, init ? 0 : 3) << c.name;
    }
}

TEST_F(MissionEnd, ResearchAndRosterOfANewGame)
{
    background_type = 0;
    // Four different masks, so that a mix-up would show: the research masks should become what is
    // allowed, the standard masks what is completed.
    campaigns[0].ResearchWeapons = 0x30;
    campaigns[0].StandardWeapons = 0x3;
    campaigns[0].ResearchMods = 0x200;
    campaigns[0].StandardMods = 0x1;
    research.WeaponDaysDone[4] = 3;
    research.WeaponProgress[4][0] = 99;
    research.ModProgress[2][0] = 9;
    research.Scientists = 9;
    research.NumLabs = 2;
    srm_reset_research();
    EXPECT_EQ(research.WeaponDaysDone[4], 0);
    EXPECT_EQ(research.WeaponProgress[4][0], 0);
    EXPECT_EQ(research.ModProgress[2][0], 0);
    EXPECT_EQ(research.WeaponsAllowed, 0x30u);
    EXPECT_EQ(research.WeaponsCompleted, 0x3u);
    EXPECT_EQ(research.ModsAllowed, 0x200u);
    EXPECT_EQ(research.ModsCompleted, 0x1u);
    EXPECT_EQ(research.CurrentWeapon, RESEARCH_NONE);
    EXPECT_EQ(research.CurrentMod, RESEARCH_NONE);
    EXPECT_EQ(research.Scientists, 0);
    EXPECT_EQ(research.NumLabs, 0);
    // The campaign table is global, and this fixture does not clear it.
    campaigns[0] = Campaign{};

    // A leftover weapon on one agent, to show that the new roster overwrites old equipment and
    // does not add to it.
    cryo_agents.Weapons[3] = 0xF0;
    init_agents();
    EXPECT_EQ(cryo_agents.NumAgents, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ((u32)cryo_agents.Weapons[i], 1u) << i;
    for (int p = 0; p < PLAYERS_LIMIT; p++)
        EXPECT_EQ((u32)players[p].AgentWeapons[3], 1u) << p;
}

// --- The sample campaign played through the mission test.

class SampleCampaign : public Missions {
protected:
    // The objective texts at the block's start, the string pool at its end.
    std::vector<u8> engine = std::vector<u8>((size_t)OBJECTIVE_TEXT_BUF_SIZE + CAMPAIGN_STRINGS_POOL_SIZE);
    // The directory to go back to. The game's files are opened by relative paths, so the test has
    // to change into an install directory of its own.
    std::filesystem::path work_dir, old_dir;
    // The game's memory block as it was before the test; SetUp puts the vector above in its place
    // and TearDown returns this one.
    u8 *saved_engine = nullptr;
    u32 saved_engine_size = 0;

    void SetUp() override
    {
        Missions::SetUp();
        old_dir = std::filesystem::current_path();
        work_dir = log_dir / "install";
        std::filesystem::create_directories(work_dir / "conf");
        std::filesystem::current_path(work_dir);
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before load_campaigns runs.
        std::ofstream(work_dir / "conf" / "miss000.ini", std::ios::binary) << fx_campaign_ini_text();
        saved_engine = engine_mem_alloc_ptr;
        saved_engine_size = engine_mem_alloc_size;
        // Must come before the loading below, as the campaign's strings and texts are kept in this
        // block.
        engine_mem_alloc_ptr = engine.data();
        engine_mem_alloc_size = (u32)engine.size();
        background_type = 0;
        load_campaigns();
        ASSERT_EQ(load_missions(0), FX_CAMPAIGN_MISSIONS);
    }

    void TearDown() override
    {
        std::filesystem::current_path(old_dir);
        // These pointers lead into the fixture's block, which goes away with the fixture, so they
        // are cleared and do not outlive it.
        for (const char *&p : objective_text)
            p = nullptr;
        word_1C8446 = 0;
        // Hands the old block back before the base fixture takes down the rest.
        engine_mem_alloc_ptr = saved_engine;
        engine_mem_alloc_size = saved_engine_size;
        for (Campaign &c : campaigns)
            c = Campaign{};
        Missions::TearDown();
    }

    // Turns of the mission test until the mission is decided; its result and
    // the number of turns it took.
    std::pair<s16, int> play(u16 missi)
    {
        // Starts the mission over each time, so a mission can be played twice in one test and its
        // timers begin again at zero.
        ingame.CurrentMission = missi;
        ingame.TrackThing = 0;
        init_mission_states();
        // The longest time limit in the sample is that of mission 2; the 100 turns on top let a
        // late decision show as a wrong turn count and not as no decision.
        for (int turn = 1; turn <= FX_MISSION2_TURNS + 100; turn++) {
            const s16 r = test_missions(0);
            if (r != 0) {
                // mission_over reads the outcome from here, so a caller may end the mission right
                // after play returns.
                ingame.CurrentMissionState = (u16)r;
                return {r, turn};
            }
        }
        // Turn 0 cannot come from a decided mission, whose count starts at 1, so this pair means
        // undecided.
        return {0, 0};
    }
};

TEST_F(SampleCampaign, FirstMissionSucceedsSecondFails)
{
    clear_mission_state_slots();
    EXPECT_TRUE(open_new_mission(campaigns[0].FirstTrigger));
    ingame.Credits = 1000;
    cryo_agents.NumAgents = 8;

    // The quick look: a 32-turn timer in bank 0, then a 16-turn one in bank 1.
    auto [rq, turnsq] = play(FX_QUICK_MISSION);
    EXPECT_EQ(rq, 1);
    // The banks run one after the other, so the times add up: 32 + 16 = 48 turns.
    EXPECT_EQ(turnsq, 48);
    // Mission 1 waits for an agent at the evacuation point (none walks
    // here) and has no time limit: undecided over mission 2's time limit,
    // it is won as the cheat key wins it.
    auto [r0, turns0] = play(1);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(turns0, 0);
    mission_result = 1;
    EXPECT_EQ(test_missions(0), 1);
    // Taken back at once, or the forced win would decide the next mission as well.
    mission_result = 0;
    ingame.CurrentMissionState = 1;
    EXPECT_EQ(mission_state[find_mission_state_slot(1)], 1);
    mission_over();
    EXPECT_EQ(mission_list[1].Complete, 1);
    EXPECT_EQ(ingame.Credits, 1000 + FX_MISSION1_CASH);
    EXPECT_EQ(find_mission_state_slot(1), 0) << "a mission done is closed";
    EXPECT_EQ(get_mission_state_using_state_slot(2), 0);
    EXPECT_NE(find_mission_state_slot(2), 0) << "the success trigger opened mission 2";
    EXPECT_EQ(ingame.GameOver, 0);

    // Mission 2: nobody walks, and its time limit ends it as a failure.
    // It remains until it succeeds: the game goes on, the mission stays
    // open with its state reset (so its brief stays on offer), and it can
    // be played again.
    auto [r2, turns2] = play(2);
    EXPECT_EQ(r2, -1);
    EXPECT_EQ(turns2, FX_MISSION2_TURNS);
    EXPECT_EQ(mission_state[find_mission_state_slot(2)], -1);
    mission_over();
    EXPECT_EQ(ingame.GameOver, 0) << "a failed mission that remains until success";
    EXPECT_EQ(mission_list[2].Complete, 0);
    ASSERT_NE(find_mission_state_slot(2), 0) << "the failed mission stays open";
    // The slot lookup above already proved that the slot exists, so this 0 means reset to
    // undecided and not missing.
    EXPECT_EQ(get_mission_state_using_state_slot(2), 0);
    EXPECT_EQ(ingame.CurrentMissionState, 0) << "the brief is kept for another try";
    EXPECT_EQ(ingame.Credits, 1000 + FX_MISSION1_CASH);
    auto [r2b, turns2b] = play(2);
    EXPECT_EQ(r2b, -1) << "played again, its clock runs again";
    // The same number of turns as the first time: a timer that was not reset would end the second
    // try sooner.
    EXPECT_EQ(turns2b, FX_MISSION2_TURNS);

    // The last mission fails the same way and ends the game: no fail mail,
    // no fail trigger, and it does not remain.
    ASSERT_NE(find_mission_state_slot(FX_FINAL_MISSION), 0);
    ingame.CurrentMission = FX_FINAL_MISSION;
    init_mission_states();
    // The failure is entered directly without playing the mission, since only what the mission end
    // makes of it is of interest here.
    ingame.CurrentMissionState = (u16)-1;
    mission_over();
    EXPECT_EQ(mission_list[FX_FINAL_MISSION].Complete, -1);
    EXPECT_EQ(ingame.GameOver, 1) << "failing the last mission ends the game";
}

// The campaign's way to its end: the start brings mission 1's brief, mission
// 1's success the briefs of mission 2 and of the last mission (whose text
// the sample holds), and the last mission's success plays the outro.
TEST_F(SampleCampaign, FirstMissionLeadsToTheLastWhoseSuccessPlaysTheOutro)
{
    clear_mission_state_slots();
    ASSERT_EQ(campaigns[0].FirstTrigger, 1);
    EXPECT_TRUE(open_new_mission(campaigns[0].FirstTrigger));
    EXPECT_EQ(mails, (std::vector<std::pair<int, int>>{{1, 1}}));
    cryo_agents.NumAgents = 8;
    outro_runs = 0;

    // Wins a mission by the forced result. The mails are cleared just before the end, so that
    // afterwards the list holds only what that end sent.
    auto win = [&](u16 missi) {
        ingame.CurrentMission = missi;
        init_mission_states();
        mission_result = 1;
        EXPECT_EQ(test_missions(0), 1) << missi;
        mission_result = 0;
        ingame.CurrentMissionState = 1;
        mails.clear();
        mission_over();
    };
    win(1);
    // The order is part of the check: first the success mail with the negated id, then the briefs
    // in the order of the success triggers.
    EXPECT_EQ(mails, (std::vector<std::pair<int, int>>{{0, -1}, {1, 2}, {1, FX_FINAL_MISSION}}));
    EXPECT_EQ(outro_runs, 0);
    ASSERT_NE(find_mission_state_slot(FX_FINAL_MISSION), 0) << "the last mission is open";
    EXPECT_EQ(get_mission_state_using_state_slot(FX_FINAL_MISSION), 0);
    const u16 source = mission_list[FX_FINAL_MISSION].SourceID;
    ASSERT_NE(source, 0) << "a brief comes only for a mission with a source";
    char brief[16];
    // Sixteen bytes are enough: the number comes from 16 bits, so the longest name is
    // MISS65535.TXT, 13 characters and the end mark.
    std::snprintf(brief, sizeof(brief), "MISS%03d.TXT", (int)source);
    bool have_brief = false;
    for (const FxTextEntry &e : fx_sample_alltext_entries())
        have_brief = have_brief || (e.Name == brief && !e.Bytes.empty());
    EXPECT_TRUE(have_brief) << brief << " is not in the sample's text archive";

    win(FX_FINAL_MISSION);
    EXPECT_EQ(mission_list[FX_FINAL_MISSION].Complete, 1);
    EXPECT_EQ(outro_runs, 1) << "the last mission's success ends the game with the outro";
    EXPECT_EQ(ingame.GameOver, 0);
}

// The world map starts the first open brief's mission in the city picked:
// after mission 1 each brief it brings lies in a city of its own, so that
// picking a brief's city starts that brief's mission.
TEST_F(SampleCampaign, EachBriefAfterTheFirstMissionStartsFromItsOwnCity)
{
    std::ofstream(work_dir / "conf" / "cities.ini", std::ios::binary) << fx_cities_ini_text();
    load_city_data();
    ASSERT_EQ(num_cities, FX_CITIES);
    clear_mission_state_slots();
    EXPECT_TRUE(open_new_mission(campaigns[0].FirstTrigger));
    ingame.CurrentMission = 1;
    init_mission_states();
    ingame.CurrentMissionState = 1;
    // Drops the brief of mission 1 itself, which opening it sent, so that only those brought by
    // its success are left.
    mails.clear();
    mission_over();
    next_brief = 0;
    // The recorder replaces the real mail call and only notes the mails, so the brief list is
    // filled by hand. Kind 0, the success mail, starts no mission and is left out.
    for (const auto &[kind, missi] : mails)
        if (kind == 1)
            brief_store[next_brief++].Mission = (u16)missi;
    ASSERT_EQ(next_brief, 2);
    for (u16 row = 0; row < next_brief; row++) {
        const u16 missi = brief_store[row].Mission;
        u8 city = CITY_NONE;
        // Takes the first city that holds the mission. If two briefs shared a city, picking it
        // would open the earlier brief, and the check below would fail for the later one.
        for (u8 c = 0; c < num_cities && city == CITY_NONE; c++)
            if (mission_is_within_city(c, missi))
                city = c;
        ASSERT_NE(city, CITY_NONE) << "mission " << missi;
        map_hl_city_id = city;
        open_brief = 0;
        update_open_brief();
        // Row 0 is expected as 1 and row 1 as 2, because open_brief counts from 1 and keeps 0 for
        // none, the value set just before.
        EXPECT_EQ(open_brief, row + 1) << "mission " << missi << " in city " << (int)city;
    }
    map_hl_city_id = CITY_NONE;
    open_brief = 0;
    next_brief = 0;
    for (EmailItem &b : brief_store)
        b = EmailItem{};
}

TEST_F(SampleCampaign, CountdownEndsTheSingleMission)
{
    clear_mission_state_slots();
    open_new_mission(1);
    ingame.CurrentMission = FX_QUICK_MISSION;
    init_mission_states();
    ingame.DisplayMode = DpM_ENGINEPLY;
    is_single_game = 1;
    exit_game = 0;
    int turns = 0;
    // The limit keeps a countdown that does not end from hanging the test; the turn check below
    // then fails instead.
    while (!exit_game && turns < 500) {
        load_packet();
        turns++;
    }
    is_single_game = 0;
    EXPECT_EQ(exit_game, 1);
    exit_game = 0;
    // The turn that decides the quick look is the first of its 16 turns of
    // wait.
    EXPECT_EQ(turns, 48 + 15);
    EXPECT_EQ(ingame.DisplayMode, DpM_MENUS);
    EXPECT_EQ(mission_list[FX_QUICK_MISSION].Complete, 1);
}

// The words of every sample mission, the campaign's and the network one's:
// the ticker, turn by turn through the mission test until the mission is
// decided (100 turns at most), shows one text, the campaign's words for the
// goal; the brief, loaded as the brief page loads it, opens with the
// mission's name and states that goal. The campaign's missions have the
// same name in the names text that the pause screen shows.
TEST_F(SampleCampaign, EveryMissionsBriefOpensWithItsNameAndItsTickerStatesTheGoal)
{
    const FxTextArchive archive = fx_text_archive(fx_sample_alltext_entries());
    ASSERT_EQ(fx_write_file(work_dir, "language/eng/alltext-c0.idx", archive.Idx), 1);
    ASSERT_EQ(fx_write_file(work_dir, "language/eng/alltext-c0.wad", archive.Wad), 1);
    std::ofstream(work_dir / "conf" / "miss099.ini", std::ios::binary) << fx_network_missions_ini_text();
    ASSERT_STREQ(current_campaign_text_mark(), "c0");
    word_1C8446 = 1;
    int missions = 0;
    for (const u16 campgn : {0, 99}) {
        // Both campaigns load into the same pool, so the second starts again at entry 1 instead of
        // going on behind the first.
        next_used_objective = 1;
        ASSERT_GT(load_missions(campgn), 1) << campgn;
        ASSERT_EQ(load_objectives_text(), 1);
        for (u16 m = 1; m < next_mission; m++, missions++) {
            SCOPED_TRACE("campaign " + std::to_string(campgn) + " mission " + std::to_string(m));
            const Mission &mission = mission_list[m];
            // The mission's own map and level have to be current, otherwise its objectives do not
            // count and the ticker has no goal of this level to show.
            current_map = mission.MapNo;
            current_level = mission.LevelNo;
            clear_mission_state_slots();
            ingame.CurrentMission = m;
            ingame.TrackThing = 0;
            ingame.FailedObjectiveText = 0;
            init_mission_states();
            std::vector<std::string> shown;
            std::string fault;
            int turn = 0;
            while (turn < 100 && fault.empty()) {
                turn++;
                // Cleared before each turn, so that a turn which sets no text is noticed and does
                // not pass with the text of the turn before.
                scrollinfo_text = nullptr;
                const s16 r = test_missions(0);
                fault = ticker_text_fault(scrollinfo_text);
                // The fault check comes first and shortens the condition, so a text found faulty
                // is not compared or stored. Repeats of the same text are stored once.
                if (fault.empty() && std::find(shown.begin(), shown.end(), scrollinfo_text) == shown.end())
                    shown.push_back(scrollinfo_text);
                if (r != 0)
                    break;
            }
            EXPECT_EQ(fault, "") << "turn " << turn;
            if (!fault.empty())
                continue;
            ASSERT_EQ(shown.size(), 1u) << shown.back();
            const std::string brief = load_mission_brief(m);
            EXPECT_EQ(brief_text_fault(brief.c_str(), mission.Name, shown[0].c_str()), "");
            if (campgn == 0) {
                ASSERT_EQ(load_mission_name_text(m), 1);
                EXPECT_STREQ(mission_name, mission.Name);
            }
        }
    }
    // The campaign's missions but the blank mission 0, and the network mission.
    EXPECT_EQ(missions, (FX_CAMPAIGN_MISSIONS - 1) + 1);
    // Points the ticker at a constant text again, since the mission's texts lie in the fixture's
    // block and vanish with it.
    scrollinfo_text = "NO OBJECTIVE";
}

// The evacuation point of the walks, the first mission and the last, shows
// where the game shows an objective's place: on the mission's scanner a
// blip at the point and an arc running toward it from an agent, and on the
// brief's city map the blip of the free netscan objective.
TEST_F(SampleCampaign, EvacuationPointShowsOnTheScannerAndTheBriefsCityMap)
{
    ingame.Flags |= GamF_PanelsShown;
    for (const u16 m : {(u16)1, (u16)FX_FINAL_MISSION}) {
        SCOPED_TRACE("mission " + std::to_string(m));
        const Mission &mission = mission_list[m];
        // The goal: a member of the agents' group at the point.
        const Objective *p_walk = nullptr;
        u16 o = mission.SuccessHead;
        // Walks the success chain from its head until the goal is found; the limit of 100 steps
        // ends the walk even on a circular chain.
        for (int n = 0; n < 100 && o != 0 && p_walk == nullptr; n++, o = used[o].Next)
            if (used[o].Type == GAME_OBJ_MEM_G_ARRIVES)
                p_walk = &used[o];
        ASSERT_NE(p_walk, nullptr);
        // The objective holds whole map units while blips and arcs carry 8 fraction bits, so the
        // point is scaled once here for an exact comparison.
        const s32 x = (s32)p_walk->X << 8, z = (s32)p_walk->Z << 8;
        auto blip_at_point = [&] {
            // A period of 0 marks an unused record, which may still hold an old position and must
            // not count.
            for (const ScannerBlip &b : ingame.Scanner.BigBlip)
                if (b.Period != 0 && b.X == x && b.Z == z)
                    return true;
            return false;
        };

        // A turn of the mission on its map and level.
        current_map = mission.MapNo;
        current_level = mission.LevelNo;
        clear_mission_state_slots();
        ingame.CurrentMission = m;
        ingame.TrackThing = 0;
        init_mission_states();
        // Comes after the level start and before the turn, so that a blip found below was placed
        // by that one turn of the mission test.
        clear_all_scanner_signals();
        for (ScannerArc &a : ingame.Scanner.Arc)
            a = ScannerArc{};
        // The arc records were emptied by hand, so the count of running arcs has to follow.
        SCANNER_arcs_running = 0;
        ASSERT_EQ(test_missions(0), 0);
        EXPECT_TRUE(blip_at_point());
        bool arc = false;
        for (const ScannerArc &a : ingame.Scanner.Arc)
            arc = arc || ((a.Period != 0 || a.Countdown != 0) && a.ToX == x && a.ToZ == z);
        EXPECT_TRUE(arc) << "an arc toward the point";

        // The brief's city map: the netscan objectives of the mission's map
        // and level, whose first comes free.
        load_netscan_objectives(mission.MapNo, mission.LevelNo);
        ASSERT_GT(netscan_objectives_count, 0);
        EXPECT_EQ(netscan_objectives[0].Cost, 0);
        add_netscan_signal_to_scanner(&netscan_objectives[0], 1);
        EXPECT_TRUE(blip_at_point());
    }
    // The scanner is global; the signals placed here are removed for the tests that come after.
    clear_all_scanner_signals();
}

} // namespace
