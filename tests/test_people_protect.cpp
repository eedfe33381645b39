// Protection and support: follow distances, the protect orders, the
// protector's turn with vehicles and running, the supporter's turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "pathfind.h"
#include "people_protect.h"
#include "vehicle.h"

namespace {

class PeopleProtect : public WeaponWorld {
protected:
    void SetUp() override
    {
        WeaponWorld::SetUp();
        people_protect_hooks.person_attempt_to_leave_vehicle = [](Thing *p) {
            weapon_call("leave@" + std::to_string(p->SelfIndex));
        };
        people_protect_hooks.person_enter_vehicle = [](Thing *p, Thing *v) {
            weapon_call("board@" + std::to_string(p->SelfIndex) + " " + std::to_string(v->SelfIndex));
        };
        playable_agents = 4;
    }

    void TearDown() override
    {
        people_protect_hooks = people_protect_hooks_default;
        WeaponWorld::TearDown();
    }

    Thing *agent(s32 mx, s32 mz, u8 slot)
    {
        Thing *a = person(mx, mz, WEP_UZI);
        make_agent(a, 0, slot);
        a->U.UPerson.Stamina = a->U.UPerson.MaxStamina = 1000;
        return a;
    }
};

TEST_F(PeopleProtect, FollowDistancesComeFromTheSlotsTable)
{
    struct Case {
        u8 protected_slot, protector_slot;
        u8 range;
    };
    const Case cases[] = {{0, 2, 6}, {0, 1, 3}, {3, 0, 3}, {2, 2, 0}, {1, 3, 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.protected_slot) + " by " + std::to_string(c.protector_slot));
        init_things();
        for (auto &pl : players)
            pl = Player{};
        Thing *boss = agent(4000, 4000, c.protected_slot);
        Thing *guard = agent(4100, 4000, c.protector_slot == c.protected_slot ? (u8)((c.protector_slot + 1) & 3)
                                                                               : c.protector_slot);
        guard->U.UPerson.ComCur = c.protector_slot; // the table reads ComCur & 3
        make_peep_protect_peep(guard, boss);
        EXPECT_EQ(guard->State, PROTECT_PERSON);
        EXPECT_EQ(guard->GotoThingIndex, boss->SelfIndex);
        EXPECT_EQ(guard->Owner, boss->SelfIndex);
        EXPECT_EQ(guard->U.UPerson.ComRange, c.range);
    }
    // No protected person counts as slot 0.
    init_things();
    Thing *guard = agent(4000, 4000, 3);
    person_protect_update_follow_distance(guard, 0);
    EXPECT_EQ(guard->U.UPerson.ComRange, 9);
}

TEST_F(PeopleProtect, UnprotectModeZeroTogglesAndModeOneOnlyEnds)
{
    Thing *boss = agent(4000, 4000, 0);
    Thing *near1 = agent(4200, 4000, 1);
    Thing *near2 = agent(4000, 4300, 2);
    Thing *far = agent(9000, 9000, 3);
    call_unprotect(boss, 0, 1);
    for (Thing *p : {near1, near2, far})
        EXPECT_NE(p->State, PROTECT_PERSON) << "mode 1 starts nobody";
    call_unprotect(boss, 0, 0);
    for (Thing *p : {near1, near2, far}) {
        EXPECT_EQ(p->State, PROTECT_PERSON);
        EXPECT_EQ(p->GotoThingIndex, boss->SelfIndex);
    }
    EXPECT_EQ(count_protect(boss, 0), 3);
    call_unprotect(boss, 0, 0);
    for (Thing *p : {near1, near2, far})
        EXPECT_EQ(p->State, NONE_STATE);
    EXPECT_EQ(count_protect(boss, 0), 0);
}

// The nearest free agent is found in map units on all three axes: one 50
// along X but 100 up a roof (a person's map height is Y >> 5) is farther
// than one 100 along X on the same ground.
TEST_F(PeopleProtect, CallProtectWeighsHeightInMapUnits)
{
    Thing *boss = agent(4000, 4000, 0);
    Thing *up = agent(4050, 4000, 1);
    set_thing_fine_y(up, FineHeight(100 << 5));
    Thing *level = agent(4100, 4000, 2);
    call_protect(boss, 0);
    EXPECT_EQ(level->State, PROTECT_PERSON);
    EXPECT_NE(up->State, PROTECT_PERSON);
}

TEST_F(PeopleProtect, ProtectorsBoardWithTheirPersonAndTryToLeaveWithIt)
{
    Thing *boss = agent(4000, 4000, 0);
    Thing *guard = agent(4100, 4000, 1);
    s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 4050, 4000);
    make_peep_protect_peep(guard, boss);
    // The boss sits in the car; the guard stands on it: it boards.
    boss->Flag |= PF_IN_VEHICLE;
    boss->U.UPerson.Vehicle = car;
    guard->Flag |= PF_ON_VEHICLE;
    guard->U.UPerson.Vehicle = car;
    process_protect_person(guard);
    EXPECT_EQ(weapon_calls_text(), "board@" + std::to_string(guard->SelfIndex) + " " + std::to_string(car));
    EXPECT_EQ(guard->U.UPerson.ComRange, 0);
    EXPECT_EQ(guard->State, PROTECT_PERSON);
    // Both inside, then the boss gets out: the guard tries to get out too.
    weapon_calls().clear();
    guard->Flag = (guard->Flag & ~PF_ON_VEHICLE) | PF_IN_VEHICLE;
    boss->Flag &= ~PF_IN_VEHICLE;
    process_protect_person(guard);
    EXPECT_EQ(weapon_calls_text(), "leave@" + std::to_string(guard->SelfIndex));
    EXPECT_EQ(guard->U.UPerson.ComRange, 3) << "the agents' follow distance again";
}

TEST_F(PeopleProtect, ATiredProtectorKeepsWalkingWhenItsPersonRuns)
{
    for (bool tired : {false, true}) {
        SCOPED_TRACE(tired ? "tired" : "fresh");
        init_things();
        Thing *boss = agent(4000, 4000, 0);
        Thing *guard = agent(4100, 4000, 1);
        make_peep_protect_peep(guard, boss);
        set_person_animmode_run(boss);
        // Not above a quarter of the maximum plus 64 is tired.
        guard->U.UPerson.Stamina = tired ? 1000 / 4 + 64 : 1000 / 4 + 65;
        process_protect_person(guard);
        EXPECT_EQ((guard->Flag2 & PF2_RUNNING) != 0, !tired);
        EXPECT_EQ((guard->Flag2 & PF2_IGNORE_ENEMIES) != 0, !tired);
    }
}

// A protecting agent walks after its person again and again: once a walk
// to the person has ended (its last waypoint reached) the agent goes on
// from GOTO_PERSON with a fresh path, however often the person walks on.
TEST_F(PeopleProtect, AProtectorKeepsUpWithAPersonWhoWalksOn)
{
    init_things();
    init_my_paths();
    // One walking region round the street, so that every route is the
    // straight line to its end (one waypoint).
    for (s32 cx = 16; cx < 40; cx++)
        for (s32 cz = 12; cz < 20; cz++)
            map_element(cx, cz)->Flags = 5;
    Thing *boss = agent(8000, 4000, 0);
    Thing *guard = agent(8256, 4000, 1);
    make_peep_protect_peep(guard, boss);
    const s32 range = guard->U.UPerson.ComRange * 64;
    ASSERT_GT(range, 0);
    // The person walks 16 map units a turn west for 150 turns (some ten
    // tiles), then stands; the agent has 150 turns more to catch up.
    for (int turn = 0; turn < 300; turn++) {
        if (turn < 150)
            boss->X -= 16 << 8;
        process_person(guard);
        // Catching up does not make it a plain follower: it still guards,
        // so the group box's toggle still counts it.
        ASSERT_EQ(guard->State, PROTECT_PERSON) << "turn " << turn;
    }
    const s32 dx = (guard->X >> 8) - (boss->X >> 8), dz = (guard->Z >> 8) - (boss->Z >> 8);
    EXPECT_LE(dx * dx + dz * dz, (range + 64) * (range + 64))
        << "the agent stands at " << (guard->X >> 8) << "," << (guard->Z >> 8) << ", its person at "
        << (boss->X >> 8) << "," << (boss->Z >> 8);
}

TEST_F(PeopleProtect, ASupporterTakesOverTheScriptOfItsDeadPerson)
{
    Thing *leader = person(4000, 4000, WEP_UZI);
    Thing *follower = person(4100, 4000, WEP_UZI);
    ASSERT_EQ(person_init_support_person(follower, leader->SelfIndex), StCh_ACCEPTED);
    EXPECT_EQ(follower->State, SUPPORT_PERSON);
    EXPECT_EQ(follower->U.UPerson.ComRange, 3);
    leader->U.UPerson.Mood = 40;
    leader->U.UPerson.ComCur = 7;
    process_support_person(follower);
    EXPECT_EQ(follower->U.UPerson.Mood, 40);
    EXPECT_EQ(follower->State, SUPPORT_PERSON);
    leader->Flag |= PF_DESTROYED;
    process_support_person(follower);
    EXPECT_EQ(follower->State, NONE_STATE);
    EXPECT_EQ(follower->U.UPerson.ComCur, 7);
    EXPECT_EQ(person_init_support_person(follower, 0), StCh_UNATTAIN);
}

// A protected or supported index from a level or a save that names no
// person ends the state instead of reading beyond the things.
// A supported agent under its player's orders holds its player and slot in
// ComCur, no script: when it dies its supporter keeps its own script.
TEST_F(PeopleProtect, ASupporterOfAnAgentUnderOrdersKeepsItsOwnScript)
{
    Thing *leader = agent(4000, 4000, 1);
    Thing *follower = person(4100, 4000, WEP_UZI);
    follower->U.UPerson.ComCur = 7;
    ASSERT_EQ(person_init_support_person(follower, leader->SelfIndex), StCh_ACCEPTED);
    leader->Flag |= PF_DESTROYED;
    process_support_person(follower);
    EXPECT_EQ(follower->State, NONE_STATE);
    EXPECT_EQ(follower->U.UPerson.ComCur, 7);
}

// The protected agent fires at a marked spot and its protector fires along
// at that spot. An agent its player commands keeps the spot as its player's
// aim for its slot; an agent running its script keeps it in its own VX, VY,
// VZ (its ComCur is a command then, which spells some other player's slot).
TEST_F(PeopleProtect, AProtectorShootsAlongAtTheSpotWhereItsPersonKeepsIt)
{
    struct Case {
        bool boss_script, guard_script;
    };
    const s32 spot[3] = {4300, 0, 4000};
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.boss_script ? "scripted" : "commanded") + " boss, "
            + (c.guard_script ? "scripted" : "commanded") + " guard");
        init_things();
        for (auto &pl : players)
            pl = Player{};
        ingame.PlayersMask = 1;
        Thing *boss = agent(4000, 4000, 0);
        Thing *guard = agent(4000, 4050, 2);
        if (c.boss_script) {
            boss->Flag2 |= PF2_EXECUTING_COMMANDS;
            boss->U.UPerson.ComCur = 1 * 4 + 2;
            boss->VX = spot[0], boss->VY = spot[1], boss->VZ = spot[2];
        } else {
            player_agent_set_user_vect(0, 0, spot[0], spot[1], spot[2]);
        }
        if (c.guard_script) {
            guard->Flag2 |= PF2_EXECUTING_COMMANDS;
            guard->U.UPerson.ComCur = 2 * 4 + 1;
        }
        boss->Flag |= PF_SAP | PF_TRIGGER;
        guard->State = PROTECT_PERSON;
        guard->GotoThingIndex = guard->Owner = boss->SelfIndex;
        process_protect_person(guard);
        EXPECT_TRUE(guard->Flag & PF_SAP);
        s32 got[3] = {guard->VX, guard->VY, guard->VZ};
        if (!c.guard_script)
            player_agent_get_user_vect(0, 2, got);
        EXPECT_EQ(got[0], spot[0]);
        EXPECT_EQ(got[2], spot[2]);
        for (u8 plyr : {1, 2})
            for (s16 slot = 0; slot < 4; slot++)
                EXPECT_EQ((s32)players[plyr].AimX[slot], 0) << "player " << (int)plyr << " slot " << slot;
    }
}

TEST_F(PeopleProtect, AStateNamingNoPersonEnds)
{
    const s16 item = make_sthing(TT_DROPPED_ITEM, 0, 4000, 4000);
    const s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 4050, 4000);
    for (s16 target : {(s16)0, (s16)1000, (s16)32000, item, car}) {
        for (s16 state : {(s16)PROTECT_PERSON, (s16)SUPPORT_PERSON}) {
            SCOPED_TRACE(std::to_string(target) + " in state " + std::to_string(state));
            Thing *p = person(4100, 4000, WEP_UZI);
            p->State = state;
            p->GotoThingIndex = target;
            p->Owner = target;
            if (state == PROTECT_PERSON)
                process_protect_person(p);
            else
                process_support_person(p);
            EXPECT_EQ(p->State, NONE_STATE);
        }
    }
}

} // namespace
