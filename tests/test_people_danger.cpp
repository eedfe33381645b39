// People in danger and roaming: the danger scan and flight, the gunfire
// alert, the panic at a death, the scatter order, WANDER and AVOID_GROUP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "lqmaths.h"
#include "lqsintab.h"
#include "pathfind.h"
#include "people_danger.h"
#include "people_protect.h"
#include "people_sight.h"
#include "person_move.h"
#include "vehicle.h"

namespace {

// Fixture for the cases below. It swaps the danger code's speech and vehicle hooks for recorders
// that write into the weapon call log, and gives the game a private command pool. Facings count
// eighths of a turn, with 2 as +X and 6 as -X. FleeAngle counts 256ths, and the sine tables
// 2048ths, so one facing step is 32 in FleeAngle and 256 in table units.
class PeopleDanger : public WeaponWorld {
protected:
    // Backing store for game_commands, so valid command numbers here run from 0 to 15. It belongs
    // to the fixture, and TearDown must therefore put the old pointer back before the vector is
    // destroyed.
    std::vector<Command> cmds = std::vector<Command>(16);
    Command *saved_commands = nullptr;

    void SetUp() override
    {
        WeaponWorld::SetUp();
        people_danger_hooks = people_danger_hooks_default;
        // The recorder keeps the speech number, the speaker's index and the priority and drops the
        // other arguments, so a check can compare one exact string.
        people_danger_hooks.play_dist_speech = [](Thing *p, u16 s, u16, u16, u16, s8, u8 prio) -> s32 {
            weapon_call("speech " + std::to_string(s) + "@" + std::to_string(p->SelfIndex) + " prio "
                + std::to_string(prio));
            return 0;
        };
        people_danger_hooks.start_goto_vehicle = [](Thing *v, s32 x, s32 z) -> TqBool {
            weapon_call("fly " + std::to_string(v->SelfIndex) + " to " + std::to_string(x) + "," + std::to_string(z));
            return true;
        };
        // The pool is reached through a global pointer, so the old value is kept here and put back
        // by TearDown.
        saved_commands = game_commands;
        game_commands = cmds.data();
        playable_agents = 4;
        ingame.PlayersMask = 1;
        level_def = LevelDef{};
        in_network_game = 0;
    }

    void TearDown() override
    {
        people_danger_hooks = people_danger_hooks_default;
        game_commands = saved_commands;
        in_network_game = 0;
        WeaponWorld::TearDown();
    }

    // A civilian of a type at a map point in a group, facing +X.
    Thing *civilian(s32 mx, s32 mz, u8 group = 5, s32 type = 4)
    {
        Thing *p = new_sim_person(mx, AltHeight(0), mz, type);
        EXPECT_NE(p, nullptr);
        // Group and EffectiveGroup are set together so that truce and kill-on-sight lookups give
        // the same answer whichever of the two is read.
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
        p->U.UPerson.Angle = 2;
        p->Radius = 40;
        return p;
    }

    Thing *armed_agent(s32 mx, s32 mz, u8 slot, u8 weapon = WEP_UZI)
    {
        Thing *a = person(mx, mz, weapon);
        make_agent(a, 0, slot);
        // Player group 0, set after make_agent so that this value is the one that stays. The
        // truces and kill masks in the cases below are all declared towards this group.
        a->U.UPerson.Group = a->U.UPerson.EffectiveGroup = 0;
        return a;
    }
};

// Danger scan ---------------------------------------------------------------------------------

TEST_F(PeopleDanger, ArmedAgentsFrightenCiviliansAsTheRulesSay)
{
    // One row per rule. The last field has a default, so just the row about a destroyed agent
    // needs to spell it out.
    struct Case {
        const char *what;
        s32 dist;
        u8 weapon;
        u8 brain;
        u8 network;
        bool truce;
        bool flees;
        bool destroyed = false;
    };
    // The rows come in pairs around a limit: 1200 flees and 1300 does not, brain level 2 flees and
    // 3 does not, and the same truce holds outside a network game but not inside one.
    const Case cases[] = {
        {"armed agent at 1300", 1300, WEP_UZI, 0, 0, false, false},
        {"armed agent at 1200", 1200, WEP_UZI, 0, 0, false, true},
        {"clone disguise held", 600, 30, 0, 0, false, false},
        {"no weapon held", 600, 0, 0, 0, false, false},
        {"brain level 3", 600, WEP_UZI, 3, 0, false, false},
        {"brain level 2", 600, WEP_UZI, 2, 0, false, true},
        {"truce with player 0's group", 600, WEP_UZI, 0, 0, true, false},
        {"network game ignores the truce", 600, WEP_UZI, 0, 1, true, true},
        {"a destroyed agent still holding its gun", 600, WEP_UZI, 0, 1, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty thing list. The war flags are cleared by hand as well, or
        // the truce set in one row would still calm the civilian in the next.
        init_things();
        for (auto &w : war_flags)
            w = WarFlag{};
        in_network_game = c.network;
        Thing *civ = civilian(4000, 4000);
        set_person_mod_brain_level(civ, c.brain);
        Thing *agent = armed_agent(4000 + c.dist, 4000, 0, c.weapon);
        if (c.destroyed)
            agent->Flag |= PF_DESTROYED;
        if (c.truce)
            groups_set_truce(5, 0, 1);
        // Finds the first turn on which index plus turn is a multiple of four, the turn the scan
        // is checked on. A civilian with index 1 gets turn 3, and one with index 4 gets turn 0.
        for (gameturn = 0; ((u32)civ->SelfIndex + gameturn) & 3; gameturn++) {
        }
        process_danger(civ);
        EXPECT_EQ((civ->Flag & PF_FLEEING) != 0, c.flees);
        // The mood, timer, running flag and angles below are values that a flight sets, so rows
        // without a flight end here.
        if (!c.flees)
            continue;
        EXPECT_EQ(civ->U.UPerson.Mood, -64);
        EXPECT_EQ(civ->U.UPerson.SpecialTimer, 50);
        EXPECT_TRUE(civ->Flag2 & PF2_RUNNING);
        // Directly away from the agent, which stands on +X: toward -X.
        EXPECT_EQ(civ->U.UPerson.FleeAngle, 1536 / 8);
        EXPECT_EQ(civ->U.UPerson.Angle, 6);
    }
}

TEST_F(PeopleDanger, AFleeingCivilianTurnsAnEighthAtARefusedStepAndScreams)
{
    // Placed 20 units from the map's low X edge, so that the flight toward -X has nowhere to go
    // and the turning branch is reached in one call.
    Thing *civ = civilian(20, 4000);
    civ->Speed = 400;
    make_peep_flee(-100, 0, civ); // toward -X, off the map at once
    ASSERT_TRUE(civ->Flag & PF_FLEEING);
    // Both angles are noted after the flight starts, since make_peep_flee sets them. The refused
    // step must then move both by the same eighth: 1 in Angle, 32 in FleeAngle.
    const u8 angle = civ->U.UPerson.Angle;
    const u8 flee = civ->U.UPerson.FleeAngle;
    civ->U.UPerson.SpecialTimer = 20; // bit 0x20 clear: the civilian screams
    // Turn 128 makes the 128 / 128 term below equal 1. The spoken line then depends on the index
    // alone: index 1 gives speech 40, index 2 gives speech 41.
    gameturn = 128;
    person_run_away(civ);
    EXPECT_EQ(civ->U.UPerson.Angle, (angle + 1) & 7);
    EXPECT_EQ(civ->U.UPerson.FleeAngle, (u8)(flee + 32));
    EXPECT_EQ(civ->U.UPerson.SpecialTimer, 19);
    // A male civilian: 40 + ((128 / 128 + index) & 1) at priority 2.
    const u16 b = (u16)((1 + civ->SelfIndex) & 1);
    EXPECT_EQ(weapon_calls_text(), "speech " + std::to_string(40 + b) + "@" + std::to_string(civ->SelfIndex) + " prio 2");
    // The flight ends when its time runs out: walking again, mood 0.
    civ->U.UPerson.SpecialTimer = 1;
    gameturn = 129;
    person_run_away(civ);
    EXPECT_FALSE(civ->Flag & PF_FLEEING);
    EXPECT_FALSE(civ->Flag2 & PF2_RUNNING);
    EXPECT_EQ(civ->U.UPerson.Mood, 0);
    EXPECT_EQ(civ->U.UPerson.ComTimer, -1);
}

// Gunfire and deaths -----------------------------------------------------------------------------

TEST_F(PeopleDanger, GunfireTurnsHostileGuardsAndFrightensCiviliansWithoutTruce)
{
    Thing *shooter = armed_agent(4000, 4000, 0);
    Thing *guard = person(4600, 4000, WEP_UZI);
    guard->SubType = 6;
    guard->U.UPerson.Group = guard->U.UPerson.EffectiveGroup = 11;
    // Hostility has a direction here: group 11 may kill group 0 on sight. Group 12 gets no such
    // entry, which is the one difference that should keep the friendly guard still.
    groups_set_kill_on_sight(11, 0, 1);
    Thing *friendly_guard = person(4000, 4600, WEP_UZI);
    friendly_guard->U.UPerson.Group = friendly_guard->U.UPerson.EffectiveGroup = 12;
    Thing *civ = civilian(4300, 4300, 5);
    Thing *calm = civilian(4300, 3700, 6);
    groups_set_truce(6, 0, 1);
    // The shot falls in cell 4000 >> 8 = 15 and this civilian stands in cell 5280 >> 8 = 20. Nine
    // cells across reach four to each side, so cell 19 is the last one alerted.
    Thing *far = civilian(4000 + 5 * 256, 4000, 5);
    alert_peeps(4000, AltHeight(0), 4000, shooter);
    EXPECT_EQ(guard->U.UPerson.Target2, shooter->SelfIndex) << "the guard turns on the shooter";
    EXPECT_EQ(friendly_guard->U.UPerson.Target2, 0) << "no kill mask towards the shooter";
    EXPECT_TRUE(civ->Flag & PF_FLEEING);
    EXPECT_EQ(civ->U.UPerson.Mood, -64);
    EXPECT_EQ(civ->U.UPerson.SpecialTimer, 50);
    EXPECT_FALSE(calm->Flag & PF_FLEEING) << "a civilian at truce with the shooter stays";
    EXPECT_FALSE(far->Flag & PF_FLEEING) << "five cells away is outside the 9 x 9 cells";
    EXPECT_FALSE(shooter->Flag & PF_FLEEING);
    // Away from the shots, pushed along its facing (+X): X and Z both grow.
    const s32 a = civ->U.UPerson.FleeAngle * 8;
    // Sine and cosine both above zero put the angle between 0 and 512, the quarter between +Z and
    // +X. The exact value is left open because the push along the facing bends it.
    EXPECT_GT(lq_sin(a), 0);
    EXPECT_GT(lq_cos(a), 0);
}

TEST_F(PeopleDanger, ALoopingMapwhoChainStopsTheAlertWithItsLine)
{
    // The shooter stands in cell 3, far from the alerted cells around 15, so the circular chain
    // built below holds just the two civilians.
    Thing *shooter = armed_agent(1000, 1000, 0);
    Thing *a = civilian(4000, 4000);
    Thing *b = civilian(4010, 4010);
    // The cell's chain runs a -> b -> a -> ...
    a->MapwhoNext = b->SelfIndex;
    b->MapwhoNext = a->SelfIndex;
    // Both civilians lie in cell 15 on each axis (4000 >> 8 and 4010 >> 8), so one head entry is
    // enough to make the alert enter the loop. Without a stop in the walk the call would never
    // return.
    map_element(4000 >> 8, 4000 >> 8)->MapwhoHead = a->SelfIndex;
    alert_peeps(4000, AltHeight(0), 4000, shooter);
    EXPECT_NE(log_text().find("KRVN: alert_peeps_on_mapwho_tile: Infinite loop in mapwho things list\n"),
        std::string::npos);
    // Both must have fled, which shows that the walk gives up after it has been through the
    // members and not at the first sign of a loop.
    EXPECT_TRUE(a->Flag & PF_FLEEING);
    EXPECT_TRUE(b->Flag & PF_FLEEING);
}

TEST_F(PeopleDanger, ADeathScaresCiviliansWhoSeeIt)
{
    // All three onlookers stand 500 units from the victim, so distance cannot explain why they
    // react differently. Brain level 3 and the ignore flag are what set two of them apart.
    Thing *victim = person(4000, 4000);
    Thing *near = civilian(4500, 4000, 5);
    Thing *brave = civilian(4000, 4500, 5);
    set_person_mod_brain_level(brave, 3);
    Thing *ignoring = civilian(3500, 4000, 5);
    ignoring->Flag2 |= PF2_IGNORE_ENEMIES;
    scare_civs(victim);
    EXPECT_TRUE(near->Flag & PF_FLEEING);
    EXPECT_EQ(near->U.UPerson.Angle, 2) << "away from the death, toward +X";
    EXPECT_FALSE(brave->Flag & PF_FLEEING);
    EXPECT_FALSE(ignoring->Flag & PF_FLEEING);
}

TEST_F(PeopleDanger, ScatterSendsThreeProtectorsToThreeSpotsNearestFirst)
{
    Thing *boss = armed_agent(4000, 4000, 0);
    // Slot 2 stands nearest the +X spot (4256, 4000).
    Thing *p1 = armed_agent(3900, 4100, 1);
    // This agent is 56 and 50 units off the +X spot, closer than the other two, so the first spot
    // must pass over slot 1 although that slot comes earlier.
    Thing *p2 = armed_agent(4200, 4050, 2);
    Thing *p3 = armed_agent(4000, 3800, 3);
    // The protecting state and the index of the protected agent are written directly, which gives
    // the scatter its three candidates without running the protect order first.
    for (Thing *p : {p1, p2, p3}) {
        p->State = PROTECT_PERSON;
        p->GotoThingIndex = boss->SelfIndex;
    }
    make_peeps_scatter(boss, 4000, 4000);
    for (Thing *p : {p1, p2, p3}) {
        EXPECT_TRUE(p->U.UPerson.Flag3 & PF3_PROTECT_AFTER_GOTO);
        EXPECT_EQ(p->State, GOTO_POINT);
        EXPECT_TRUE(p->Flag2 & PF2_RUNNING);
    }
    EXPECT_EQ(p2->U.UPerson.GotoX, 4256);
    EXPECT_EQ(p2->U.UPerson.GotoZ, 4000);
    // Spot 1 (+Z) then goes to slot 1, spot 2 (-X) to slot 3 of the two left.
    EXPECT_EQ(p1->U.UPerson.GotoX, 4000);
    EXPECT_EQ(p1->U.UPerson.GotoZ, 4256);
    EXPECT_EQ(p3->U.UPerson.GotoX, 3744);
    EXPECT_EQ(p3->U.UPerson.GotoZ, 4000);
    EXPECT_EQ(boss->State, NONE_STATE) << "the protected agent is not sent";
}

// A scattered protector with nothing in hand takes out a weapon it carries; one
// that holds a weapon fit for the fight keeps it.
TEST_F(PeopleDanger, ScatteredProtectorsTakeOutAWeapon)
{
    Thing *boss = armed_agent(4000, 4000, 0);
    Thing *unarmed = armed_agent(4300, 4000, 1, WEP_MINIGUN);
    // Empties the hand but leaves the carried weapons alone, so the minigun can still be taken
    // out.
    unarmed->U.UPerson.CurrentWeapon = 0;
    Thing *laser = armed_agent(3700, 4000, 2, WEP_LASER);
    // Weapon n is bit n - 1 of the mask. The extra minigun gives this agent something to switch
    // to, so keeping the laser is a choice and not the lack of another weapon.
    laser->U.UPerson.WeaponsCarried |= 1u << (WEP_MINIGUN - 1);
    for (Thing *p : {unarmed, laser}) {
        p->State = PROTECT_PERSON;
        p->GotoThingIndex = boss->SelfIndex;
    }
    make_peeps_scatter(boss, 4000, 4000);
    EXPECT_EQ(unarmed->U.UPerson.CurrentWeapon, WEP_MINIGUN);
    EXPECT_EQ(laser->U.UPerson.CurrentWeapon, WEP_LASER);
}

// Wandering -------------------------------------------------------------------------------------

// Paints a cell's walking direction.
void paint(s32 tx, s32 tz, u8 dir) { map_element(tx, tz)->Flags2 = (u8)(0x10 | (dir << 5)); }

TEST_F(PeopleDanger, AWandererTakesPaintedDirectionsWithinTwoEighths)
{
    struct Case {
        const char *what;
        s32 offset; // painted direction minus facing
        bool taken;
    };
    const Case cases[] = {
        {"opposite", 4, false},
        {"one eighth off", 1, true},
        {"two eighths off", -2, true},
        {"three eighths off", 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        for (auto &m : map)
            m.Flags2 = 0;
        Thing *w = civilian(4000 + 128, 4000 + 128);
        w->State = WANDER;
        // With no speed there is no step that could be refused, so a change of facing has to come
        // from the painted direction.
        w->Speed = 0;
        w->U.UPerson.Angle = 3;
        // A timer already run out makes the wanderer choose again in this call, which the new
        // Timer2 value below confirms.
        w->U.UPerson.Timer2 = -1;
        w->U.UPerson.StartTimer2 = 20;
        // The sum wraps in eighths: offset 4 gives 7, offset -2 gives 1 and offset 3 gives 6.
        const u8 painted = (u8)((3 + c.offset) & 7);
        paint(4000 >> 8, 4000 >> 8, painted);
        // A turn on which the drift keeps the facing.
        for (gameturn = 1; (((u32)w->SelfIndex + gameturn) & 3) == 0; gameturn++) {
        }
        // Looks ahead at the next random number and then puts the seed back, so process_wander
        // draws the same one. Its low three bits make the new timer 20 to 27.
        const u32 seed = lqSeed;
        const u16 first = LqRandomAnyShort();
        lqSeed = seed;
        process_wander(w);
        EXPECT_EQ(w->U.UPerson.Timer2, 20 + (first & 7));
        EXPECT_EQ(w->U.UPerson.Angle, c.taken ? painted : 3);
    }
}

TEST_F(PeopleDanger, AWandererStoppedByAClosedDoorKeepsItsFacing)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open door" : "closed door");
        init_things();
        Thing *w = civilian(10, 4000); // facing -X: every step leaves the map
        w->State = WANDER;
        w->Speed = 300;
        w->U.UPerson.Angle = 6;
        w->U.UPerson.Timer2 = 30;
        w->Flag2 |= PF2_DOOR_USED;
        s16 door = make_thing(TT_BUILDING, 1, 3, 4000);
        // Flag 0x800 marks the door as open and is the one difference between the two passes. The
        // closed door keeps facing 6, while the open one lets the refused step turn it to 7.
        things[door].Flag = open ? 0x800 : 0;
        // The collision record names the door as the thing that was hit, and word_1AA38E holds the
        // number of that record. The two must agree for the wanderer to find the door.
        list[5] = ColVectList{1, 0, door};
        word_1AA38E = 5;
        process_wander(w);
        EXPECT_EQ(w->U.UPerson.Angle, open ? 7 : 6);
        EXPECT_FALSE(w->Flag2 & PF2_DOOR_USED);
        if (open) {
            EXPECT_GE(w->U.UPerson.Timer2, 6 - 1);
        } else {
            EXPECT_EQ(w->U.UPerson.Timer2, 29);
        }
    }
    // This global outlives the fixture, so it is cleared to keep later cases from finding a stale
    // collision record.
    word_1AA38E = 0;
}

TEST_F(PeopleDanger, SpecialTimerStopsWanderersAndAvoidersButWanderersWalk)
{
    Thing *w = civilian(4000, 4000);
    w->State = WANDER;
    w->Speed = 300;
    w->U.UPerson.SpecialTimer = 5;
    // Set running first, so that the cleared flag below proves that the wanderer was put back to a
    // walk even while it stood still.
    set_person_animmode_run(w);
    const s32 x = w->X;
    Thing *a = civilian(5000, 5000);
    // Taken before both calls, so the one comparison at the end covers the wanderer and the
    // avoider together.
    const u32 seed = lqSeed;
    process_wander(w);
    EXPECT_FALSE(w->Flag2 & PF2_RUNNING);
    EXPECT_EQ(w->X, x);
    a->State = AVOID_GROUP;
    a->Speed = 300;
    a->U.UPerson.SpecialTimer = 5;
    a->U.UPerson.Timer2 = -5;
    process_avoid_group(a);
    // Positions carry eight fraction bits, so map point 5000 is stored as 5000 << 8.
    EXPECT_EQ(a->X, 5000 << 8);
    EXPECT_EQ(a->U.UPerson.Timer2, -5);
    EXPECT_EQ(lqSeed, seed) << "no draw";
}

TEST_F(PeopleDanger, AFlyingWandererNearTheEdgeTakesTheFirstPointInsideTheMap)
{
    Thing *w = civilian(100, 100);
    s16 v = make_thing(TT_VEHICLE, SubTT_VEH_FLYING, 100, 100);
    things[v].State = VehSt_PARKED_PARAL;
    w->Flag |= PF_IN_VEHICLE;
    w->U.UPerson.Vehicle = v;
    w->State = WANDER;
    // Work out the point as the wanderer must from the same draw.
    const u32 seed = lqSeed;
    s32 r = LqRandomAnyShort() & 2047;
    lqSeed = seed;
    s32 x = 0, z = 0, tries = 0;
    for (; tries < 10; tries++) {
        x = 100 + (lq_cos(r) >> 4);
        z = 100 + (lq_sin(r) >> 4);
        // The map runs from 0 to 32767 on each axis, which is 128 cells of 256 units.
        if (x >= 0 && x < 32768 && z >= 0 && z < 32768)
            break;
        // Adds a quarter turn and wraps at a full one: 1900 becomes 2412 and then 364. Four such
        // steps visit all four quadrants, and from a corner one of them points into the map.
        r = (r + 512) & 2047;
    }
    ASSERT_LT(tries, 4) << "a quarter turn reaches the map within four tries";
    process_wander(w);
    EXPECT_EQ(weapon_calls_text(), "fly " + std::to_string(v) + " to " + std::to_string(x) + "," + std::to_string(z));
    EXPECT_EQ(w->U.UPerson.Timer2, 1500);
    EXPECT_GE(x, 0);
    EXPECT_GE(z, 0);
}

// Avoiding a group ---------------------------------------------------------------------------------

TEST_F(PeopleDanger, AnAvoiderRunsWalksOrDriftsByTheDistanceOfTheNearestMember)
{
    struct Case {
        s32 dist;
        bool away, runs;
    };
    // Three distances for the three outcomes: run away at 3000, walk away at 5000, and keep the
    // facing at 8000.
    const Case cases[] = {{3000, true, true}, {5000, true, false}, {8000, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dist);
        init_things();
        Thing *a = civilian(4000, 8000);
        Thing *g = person(4000 + c.dist, 8000);
        g->U.UPerson.Group = g->U.UPerson.EffectiveGroup = 9;
        // Called once both people exist, so that the lists it builds can include the member to be
        // avoided.
        build_same_type_headers();
        cmds[3] = Command{};
        cmds[3].Type = TNG_CMD_WAND_AVOID_GROUP;
        cmds[3].OtherThing = 9;
        // ComCur is an index into the command pool, and in an avoid command OtherThing holds a
        // group number, here 9, not a thing index.
        a->U.UPerson.ComCur = 3;
        a->U.UPerson.Angle = 2; // toward the member
        for (gameturn = 1; (((u32)a->SelfIndex + gameturn) & 3) != 1; gameturn++) {
        }
        set_angle_to_avoid_group(a);
        EXPECT_EQ(a->U.UPerson.Angle, c.away ? 6 : 2);
        EXPECT_EQ((a->Flag2 & PF2_RUNNING) != 0, c.runs);
        if (!c.away) {
            EXPECT_GE(a->U.UPerson.Timer2, 50);
        }
    }
}

// Without a member to avoid the avoider drifts: it does not flee the null
// thing at the map's corner.
TEST_F(PeopleDanger, AnAvoiderWithoutAMemberDriftsInsteadOfFleeingTheMapCorner)
{
    struct Case {
        const char *what;
        s16 comcur;
        s16 group;
    };
    // Three ways to end up with no member: a group nobody belongs to, a higher group number that
    // is just as empty, and a command index far beyond the 16 entries of the pool.
    const Case cases[] = {
        {"empty group", 3, 9},
        {"group 40", 3, 40},
        {"command outside the pool", 32000, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        Thing *a = civilian(3000, 3000);
        build_same_type_headers();
        cmds[3] = Command{};
        cmds[3].Type = TNG_CMD_WAND_AVOID_GROUP;
        cmds[3].OtherThing = c.group;
        a->U.UPerson.ComCur = c.comcur;
        a->U.UPerson.Angle = 5; // toward the corner
        for (gameturn = 1; (((u32)a->SelfIndex + gameturn) & 3) != 1; gameturn++) {
        }
        set_angle_to_avoid_group(a);
        // Fleeing from a thing at (0, 0) would turn the avoider to the opposite facing, 1, and
        // might set it running. Keeping 5 at a walk shows that neither happened.
        EXPECT_EQ(a->U.UPerson.Angle, 5);
        EXPECT_FALSE(a->Flag2 & PF2_RUNNING);
        EXPECT_GE(a->U.UPerson.Timer2, 50);
        EXPECT_LE(a->U.UPerson.Timer2, 57);
    }
}

// Determinism ---------------------------------------------------------------------------------

// The draws a run took: steps of the generator from one seed to the other.
u32 draws_between(u32 from, u32 to)
{
    // The count replays the generator itself, so the live seed is saved and put back. Equal seeds
    // give 0, and the cap ends the search if the target seed is not met, in which case the cap is
    // returned.
    const u32 saved = lqSeed;
    lqSeed = from;
    u32 n = 0;
    while (lqSeed != to && n < 10000000) {
        LqRandomAnyShort();
        n++;
    }
    lqSeed = saved;
    return n;
}

TEST_F(PeopleDanger, CiviliansWanderersAScatterAndProtectorsRepeatFromOneSeed)
{
    person_turn_calls = person_turn_calls_default;
    for (s32 c = 0; c < MAP_TILES_COUNT; c++)
        game_my_big_map[c].Flags = 1;
    // Checksums and seeds are kept for each turn, so a difference between the runs can be traced
    // to the turn where it begins.
    struct Run {
        std::vector<u32> sums, seeds;
        u32 draws = 0;
        s32 fled = 0;
    } runs[2];
    for (Run &run : runs) {
        // Both runs must start from the same world. The cell chains refer to things by index, so
        // links left by the first run would otherwise point into the second run's list.
        clear_mapwho_on_whole_map();
        init_things();
        init_my_paths();
        for (auto &m : map)
            m.Flags2 = 0;
        // Row 20 covers Z from 5120 to 5375, and the wanderers below start at Z 5130, so they
        // begin on cells painted toward +X.
        for (s32 tx = 10; tx < 30; tx++)
            paint(tx, 20, 2);
        gameturn = 0;
        lqSeed = 0x2468ACEu;
        const u32 start = lqSeed;
        cmds[2] = Command{};
        cmds[2].Type = TNG_CMD_WAND_AVOID_GROUP;
        cmds[2].OtherThing = 11;
        std::vector<Thing *> civs;
        for (int i = 0; i < 30; i++) {
            // A grid of six by five people. Every third one is type 10 and the rest are type 4 or
            // 5, so more than one kind of civilian takes part.
            Thing *p = civilian(3000 + 97 * (i % 6), 5200 + 83 * (i / 6), 5, (i % 3 == 2) ? 10 : 4 + i % 2);
            p->U.UPerson.Angle = (u8)(i & 7);
            civs.push_back(p);
        }
        for (int i = 0; i < 12; i++) {
            Thing *p = civilian(2600 + 200 * i, 5130, 5, 4);
            // Numbers 3, 7 and 11 avoid a group and the other nine wander. The avoiders use
            // command 2, which names group 11, the group of the guard placed below.
            p->State = (i % 4 == 3) ? AVOID_GROUP : WANDER;
            p->U.UPerson.StartTimer2 = 12;
            p->U.UPerson.ComCur = (i % 4 == 3) ? 2 : 0;
        }
        Thing *boss = armed_agent(2000, 3000, 0);
        for (u8 s = 1; s < 4; s++) {
            Thing *p = armed_agent(1800 + 100 * s, 2900, s);
            make_peep_protect_peep(p, boss);
        }
        Thing *guard = person(3300, 5500, WEP_UZI);
        guard->U.UPerson.Group = guard->U.UPerson.EffectiveGroup = 11;
        groups_set_kill_on_sight(11, 0, 1);
        build_same_type_headers();
        for (int turn = 0; turn < 300; turn++) {
            // The events are spread out so that each acts on a world already in motion: gunfire at
            // turn 20, the scatter at 60, and at 150 a jump of 600 map units by the boss that its
            // protectors must answer.
            if (turn == 20)
                alert_peeps(3250, AltHeight(0), 5400, boss);
            if (turn == 60)
                make_peeps_scatter(boss, 2100, 3100);
            if (turn == 150)
                boss->X += 600 << 8;
            process_things();
            run.sums.push_back(ingame.TurnChecksum);
            run.seeds.push_back(lqSeed);
            gameturn++;
            // Counted one turn after the alert, because flights end when their timers run out and
            // a count at the end of the run could miss them.
            if (turn == 21)
                for (Thing *p : civs)
                    run.fled += (p->Flag & PF_FLEEING) ? 1 : 0;
        }
        run.draws = draws_between(start, lqSeed);
    }
    EXPECT_EQ(runs[0].sums, runs[1].sums);
    EXPECT_EQ(runs[0].seeds, runs[1].seeds);
    EXPECT_EQ(runs[0].draws, runs[1].draws);
    // Two runs in which nothing happened would also be equal. This check and the next make sure
    // that random numbers were drawn and that people did flee.
    EXPECT_GT(runs[0].draws, 0u);
    EXPECT_GT(runs[0].fled, 10) << "the alert put most of the crowd to flight";
}

} // namespace
