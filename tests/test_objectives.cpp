// Objectives: the test of every kind against recording predicates, the
// fix-up, the group arrival tests, and the text form.
#include "thing_world_fixture.h"
#include "lvobjtext.h"

#include <cstring>
#include <set>

#include "lvfiles.h"
#include "lvobjctv.h"
#include "people.h"
#include "search.h"

namespace {

// Recording stand-ins for the people and vehicle predicates: each call is
// written down, and the names in `yes` answer true.
std::vector<std::string> calls;
// Matched by predicate name alone, so an entry answers true whatever arguments are passed.
std::set<std::string> yes;
// Non-zero by default, which keeps GAME_OBJ_ALL_G_DEAD undecided until a test sets it to 0.
s16 alive_count = 1;

std::string call_text(const char *name, std::initializer_list<int> args)
{
    std::string s = name;
    s += "(";
    int k = 0;
    for (int a : args)
        s += (k++ ? "," : "") + std::to_string(a);
    return s + ")";
}

// Notes the call before answering, so questions answered false are recorded too. The returned
// value depends only on whether the name is in yes.
TqBool rec(const char *name, std::initializer_list<int> args)
{
    calls.push_back(call_text(name, args));
    return yes.count(name) != 0;
}

// Entries are matched to the members by position. group_alive_count returns a number instead of a
// yes or no, so it bypasses rec and is steered through alive_count.
const ObjectivePredicates fake_preds = {
    [](s16 p) { return rec("person_is_dead", {p}); },
    [](s16 t) { return rec("thing_is_destroyed", {t}); },
    [](s16 v) { return rec("vehicle_is_destroyed", {v}); },
    [](u16 g) { calls.push_back(call_text("group_alive_count", {g})); return alive_count; },
    [](u16 g, u16 n) { return rec("members_dead", {g, n}); },
    [](s16 t, u16 g, u16 n, u16 r) { return rec("members_near_thing", {t, g, n, r}); },
    [](s16 p, u16 pl) { return rec("persuaded_by_player", {p, pl}); },
    [](u16 g, u16 pl, u16 n) { return rec("members_persuaded_by_player", {g, pl, n}); },
    [](u16 g) { return rec("all_group_persuaded", {g}); },
    [](u16 g, u16 pl, u16 n) { return rec("members_killed_or_persuaded", {g, pl, n}); },
    [](u16 g, u16 pl) { return rec("all_killed_or_persuaded", {g, pl}); },
    [](u16 g, s16 p, u16 n) { return rec("members_persuaded_by_person", {g, p, n}); },
    [](u16 g, s16 v) { return rec("all_survivors_in_vehicle", {g, v}); },
    [](u16 g, s16 v, u16 n) { return rec("members_in_vehicle", {g, v, n}); },
    [](s16 p, u8 w) { return rec("carries_weapon", {p, w}); },
};

// Gives test_objective two private tables and the recording predicates, so most kinds can be
// decided without things in the world. Arrival and nearness tests place real things through
// ThingWorld.
class Objectives : public ThingWorld {
protected:
    // The level table, read when test_objective gets 2 as its second argument; with 0 it reads
    // used.
    std::vector<Objective> lvl = std::vector<Objective>(LEVEL_OBJECTIVES_COUNT);
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);

    void SetUp() override
    {
        ThingWorld::SetUp();
        game_used_lvl_objectives = lvl.data();
        game_used_objectives = used.data();
        // Both marks start at 1 because index 0 stands for no objective: add_used_objective
        // returns 0 when the table is full.
        next_used_objective = 1;
        next_used_lvl_objective = 1;
        objv_preds = fake_preds;
        calls.clear();
        yes.clear();
        alive_count = 1;
        // Matches the map and level that add gives its objectives.
        current_map = 1;
        current_level = 1;
        level_def = LevelDef{};
        // This number appears as the player argument in the expected calls, such as
        // persuaded_by_player(5,0).
        local_player_no = 0;
    }

    void TearDown() override
    {
        objv_preds = objv_preds_default;
        game_used_lvl_objectives = nullptr;
        game_used_objectives = nullptr;
        // GroupArrivalTests switches network play on; left set, it would change how group 0 is
        // counted in later tests.
        in_network_game = 0;
        ThingWorld::TearDown();
    }

    // Takes its slot through add_used_objective, so map and level are filled in by the real code,
    // and then sets the fields a test varies. What Thing, Arg2, Y and Radius mean depends on the
    // kind.
    u16 add(u16 type, s16 thing = 0, u8 arg2 = 0, s16 y = 0, s16 radius = 0)
    {
        u16 i = add_used_objective(1, 1);
        EXPECT_NE(i, 0);
        Objective &o = game_used_objectives[i];
        o.Type = type;
        o.Thing = thing;
        o.Arg2 = arg2;
        o.Y = y;
        o.Radius = radius;
        return i;
    }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }

    // Sets Group and EffectiveGroup alike. The person joins the group's list only at the next
    // build_same_type_headers, so call that before testing the group.
    s16 person_in_group(u8 group, s32 mx, s32 mz, TqBool dead = false)
    {
        s16 p = make_thing(TT_PERSON, 1, mx, mz);
        things[p].U.UPerson.Group = group;
        things[p].U.UPerson.EffectiveGroup = group;
        things[p].Flag = dead ? (u32)TngF_Destroyed : 0u;
        return p;
    }
};

// One row per kind decided by the people and vehicle predicates: the answer
// with the named predicate true, and with none true.
TEST_F(Objectives, EveryKindTable)
{
    struct Row {
        u16 type;
        s16 thing;
        u8 arg2;
        s16 y;
        s16 radius;
        // For an undecided kind with null here, the loop stops after the first run.
        const char *pred;    // made true for the "decided" run; null: never
        s16 result;          // result of the decided run
        s16 status;          // status after it
        const char *call;    // first call of the undecided run
    };
    // Status 0 is undecided, 1 failed, 2 done. The call column fixes how fields become arguments:
    // GAME_OBJ_MEM_G_NEAR with Thing 5, Arg2 4, Y 3 and Radius 6 asks members_near_thing(5,4,3,6).
    // It also fixes the order of questions: kinds that need a vehicle first ask whether it is
    // destroyed. GAME_OBJ_PROTECT_G is reversed, as one dead member makes it fail.
    const Row rows[] = {
        {GAME_OBJ_NONE, 0, 0, 0, 0, nullptr, 0, 0, nullptr},
        {GAME_OBJ_USE_ITEM, 0, 0, 0, 0, nullptr, 0, 0, nullptr},
        {GAME_OBJ_FUNDS, 0, 0, 0, 0, nullptr, 0, 0, nullptr},
        {GAME_OBJ_USE_PANET, 0, 0, 0, 0, nullptr, 0, 0, nullptr},
        {GAME_OBJ_UNUSED_21, 0, 0, 0, 0, nullptr, 0, 0, nullptr},
        {GAME_OBJ_P_DEAD, 5, 0, 0, 0, "person_is_dead", 1, 2, "person_is_dead(5)"},
        {GAME_OBJ_MEM_G_DEAD, 3, 2, 0, 0, "members_dead", 1, 2, "members_dead(3,2)"},
        {GAME_OBJ_MEM_G_NEAR, 5, 4, 3, 6, "members_near_thing", 1, 2, "members_near_thing(5,4,3,6)"},
        {GAME_OBJ_PERSUADE_P, 5, 0, 0, 0, "persuaded_by_player", 1, 2, "persuaded_by_player(5,0)"},
        {GAME_OBJ_PERSUADE_MEM_G, 3, 2, 0, 0, "members_persuaded_by_player", 1, 2, "members_persuaded_by_player(3,0,2)"},
        {GAME_OBJ_PERSUADE_ALL_G, 3, 0, 0, 0, "all_group_persuaded", 1, 2, "all_group_persuaded(3)"},
        {GAME_OBJ_DESTROY_OBJECT, 5, 0, 0, 0, "thing_is_destroyed", 1, 2, "thing_is_destroyed(5)"},
        {GAME_OBJ_PKILL_P, 5, 0, 0, 0, "thing_is_destroyed", 1, 2, "persuaded_by_player(5,0)"},
        {GAME_OBJ_PKILL_MEM_G, 3, 2, 0, 0, "members_killed_or_persuaded", 1, 2, "members_killed_or_persuaded(3,0,2)"},
        {GAME_OBJ_PKILL_ALL_G, 3, 0, 0, 0, "all_killed_or_persuaded", 1, 2, "all_killed_or_persuaded(3,0)"},
        {GAME_OBJ_PROTECT_G, 3, 0, 0, 0, "members_dead", 0, 1, "members_dead(3,1)"},
        {GAME_OBJ_P_PERS_G, 3, 9, 0, 0, "members_persuaded_by_person", 1, 2, "members_persuaded_by_person(3,9,1)"},
        {GAME_OBJ_ALL_G_USE_V, 5, 3, 0, 0, "all_survivors_in_vehicle", 1, 2, "vehicle_is_destroyed(5)"},
        {GAME_OBJ_ALL_G_USE_V, 5, 3, 0, 0, "vehicle_is_destroyed", 0, 1, "vehicle_is_destroyed(5)"},
        {GAME_OBJ_MEM_G_USE_V, 5, 3, 2, 0, "members_in_vehicle", 1, 2, "vehicle_is_destroyed(5)"},
        {GAME_OBJ_MEM_G_USE_V, 5, 3, 2, 0, "vehicle_is_destroyed", 0, 1, "vehicle_is_destroyed(5)"},
        {GAME_OBJ_V_ARRIVES, 5, 0, 0, 0, "vehicle_is_destroyed", 0, 1, "vehicle_is_destroyed(5)"},
        {GAME_OBJ_DESTROY_V, 5, 0, 0, 0, "vehicle_is_destroyed", 1, 2, "vehicle_is_destroyed(5)"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(objective_type_name(r.type) + std::string(" ") + (r.pred ? r.pred : "-"));
        u16 i = add(r.type, r.thing, r.arg2, r.y, r.radius);
        // Leaves only this row's calls, so calls[0] is the first question asked for it, and drops
        // the predicate the row before made true.
        calls.clear();
        yes.clear();
        EXPECT_EQ(test_objective(i, 0), 0);
        EXPECT_EQ(game_used_objectives[i].Status, 0);
        if (r.call) {
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls[0], r.call);
        } else {
            EXPECT_TRUE(calls.empty());
        }
        if (!r.pred)
            continue;
        yes.insert(r.pred);
        // A test that finds a failure still returns 0 and only sets Status to 1; the -1 comes from
        // the next test on.
        EXPECT_EQ(test_objective(i, 0), r.result);
        EXPECT_EQ(game_used_objectives[i].Status, r.status);
        // Once decided, the answer stays without asking again.
        calls.clear();
        EXPECT_EQ(test_objective(i, 0), r.status == 2 ? 1 : -1);
        EXPECT_TRUE(calls.empty());
    }
    // All members dead: the group's alive count decides.
    u16 g = add(GAME_OBJ_ALL_G_DEAD, 4);
    EXPECT_EQ(test_objective(g, 0), 0);
    alive_count = 0;
    EXPECT_EQ(test_objective(g, 0), 1);
}

TEST_F(Objectives, TimerFlagsAndProtect)
{
    // For the timer Thing is the length: with 3 the first two tests answer 0 and the third answers
    // 1.
    u16 t = add(GAME_OBJ_TIME, 3);
    EXPECT_EQ(test_objective(t, 0), 0);
    EXPECT_EQ(test_objective(t, 0), 0);
    EXPECT_EQ(test_objective(t, 0), 1);
    EXPECT_EQ(game_used_objectives[t].Radius, 0);

    u16 a = add(GAME_OBJ_P_DEAD, 5);
    // With this flag the answer is 1 at once: Status stays 0 and person_is_dead is never asked,
    // however often the objective is tested.
    game_used_objectives[a].Flags = GObjF_ALWAYS_DONE | GObjF_HIDDEN;
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(test_objective(a, 1), 1);
    EXPECT_EQ(game_used_objectives[a].Status, 0);
    EXPECT_TRUE(calls.empty());

    // A protected group loses a member: failed now, -1 from then on; as a
    // level objective it stays 0.
    yes.insert("members_dead");
    u16 p = add(GAME_OBJ_PROTECT_G, 3);
    EXPECT_EQ(test_objective(p, 0), 0);
    EXPECT_EQ(test_objective(p, 0), -1);
    // The copy brings along the failed Status, so it is cleared to make the level table's
    // objective start undecided.
    game_used_lvl_objectives[1] = game_used_objectives[p];
    game_used_lvl_objectives[1].Status = 0;
    // Raises the fill mark above index 1; with the mark at 1 the copied objective would count as
    // unused.
    next_used_lvl_objective = 2;
    EXPECT_EQ(test_objective(1, 2), 0);
    EXPECT_EQ(game_used_lvl_objectives[1].Status, 1);
    EXPECT_EQ(test_objective(1, 2), 0);
    // Indices from level files beyond the fill mark are not read.
    EXPECT_EQ(test_objective(7, 2), 0);
    // 60000 lies far beyond the storage of either table, so the fill mark must be checked before
    // the record is touched.
    EXPECT_EQ(test_objective(60000, 2), 0);
    EXPECT_EQ(test_objective(60000, 0), 0);
}

TEST_F(Objectives, ArrivalAndNearness)
{
    // A destroyed vehicle inside the circle fails the drive objective.
    s16 v = make_thing(TT_VEHICLE, 1, 5000, 5000);
    // The circle is centred on the vehicle itself, so only the destroyed check can keep this from
    // being done. It must therefore come before the distance check.
    u16 o = add(GAME_OBJ_V_ARRIVES, v, 0, 0, 2);
    game_used_objectives[o].X = 5000;
    game_used_objectives[o].Z = 5000;
    yes.insert("vehicle_is_destroyed");
    EXPECT_EQ(test_objective(o, 0), 0);
    EXPECT_EQ(game_used_objectives[o].Status, 1);
    yes.clear();
    u16 o2 = add(GAME_OBJ_V_ARRIVES, v, 0, 0, 2);
    game_used_objectives[o2].X = 5000;
    // Now 100 units off centre with radius 2, which is 2 * 64 = 128, so the vehicle has arrived.
    game_used_objectives[o2].Z = 5100;
    EXPECT_EQ(test_objective(o2, 0), 1);

    // Person near a thing: 100 units apart, radius 2 (128) yes, 1 (64) no.
    s16 a = make_thing(TT_PERSON, 1, 1000, 2000);
    s16 b = make_thing(TT_PERSON, 1, 1100, 2000);
    EXPECT_TRUE(person_is_near_thing(a, b, 2));
    EXPECT_FALSE(person_is_near_thing(a, b, 1));
    // Index 0 stands for no thing and is never near one.
    EXPECT_FALSE(person_is_near_thing(0, b, 2));
    // GAME_OBJ_P_NEAR takes its second thing from Y, which is why b is passed where a height would
    // go.
    u16 n = add(GAME_OBJ_P_NEAR, a, 0, b, 2);
    EXPECT_EQ(test_objective(n, 0), 1);
}

TEST_F(Objectives, GroupArrivalTests)
{
    // A group without members has not arrived, even where all members are asked for, yet it does
    // count as not seen.
    EXPECT_FALSE(all_group_arrived(6, 1000, 0, 1000, 4));
    EXPECT_FALSE(all_group_arrived_square(6, 900, 900, 1100, 1100));
    EXPECT_TRUE(group_not_seen(6));
    EXPECT_FALSE(mem_group_arrived(6, 1000, 0, 1000, 4, 0));

    s16 edge = person_in_group(6, 900, 1000);
    // Destroyed members are left out: counted, this one at 5000 would make each test for the whole
    // group below fail.
    person_in_group(6, 5000, 5000, true); // dead, far away
    build_same_type_headers();
    EXPECT_TRUE(all_group_arrived_square(6, 900, 900, 1100, 1100)); // edge counts
    // The edge person stands at x 900, exactly on the border. The all-group square accepts that,
    // but the square2 tests need a position strictly inside, so they pass only once the square
    // starts at 899.
    EXPECT_FALSE(mem_group_arrived_square2(nullptr, 6, 900, 900, 1100, 1100, 1)); // strict
    EXPECT_FALSE(thing_arrived_at_obj_square2(edge, 900, 900, 1100, 1100));
    EXPECT_TRUE(thing_arrived_at_obj_square2(edge, 899, 999, 1100, 1001));
    EXPECT_TRUE(all_group_arrived(6, 1000, 0, 1000, 2)); // 100 < 128
    EXPECT_FALSE(all_group_arrived(6, 1000, 0, 1000, 1));
    // The person is at (900,1000), far outside a 64-unit circle around (0,0), so with count 0 the
    // place and radius play no part; one member is enough.
    EXPECT_TRUE(mem_group_arrived(6, 0, 0, 0, 1, 0)); // count 0: at the first member
    EXPECT_TRUE(mem_group_arrived(6, 1000, 0, 1000, 2, 1));
    // Two members are wanted, but only one of the group is alive.
    EXPECT_FALSE(mem_group_arrived(6, 1000, 0, 1000, 2, 2));

    // Network play, group 0: the groups of the players present count together.
    person_in_group(4, 1000, 1000);
    person_in_group(5, 1010, 1000);
    build_same_type_headers();
    level_def.PlayableGroups[0] = 4;
    level_def.PlayableGroups[1] = 5;
    // Bits 0 and 1 select PlayableGroups[0] and [1], that is groups 4 and 5, each with one person
    // within 64 units of the target.
    ingame.PlayersMask = 0x3;
    // Outside network play group 0 is an ordinary group, and it has no members here.
    EXPECT_FALSE(mem_group_arrived(0, 1000, 0, 1000, 1, 2));
    in_network_game = 1;
    EXPECT_TRUE(mem_group_arrived(0, 1000, 0, 1000, 1, 2));
    // The two groups together have two members, so asking for three fails.
    EXPECT_FALSE(mem_group_arrived(0, 1000, 0, 1000, 1, 3));
    // With only player 0 present just group 4 counts, one member short of two.
    ingame.PlayersMask = 0x1;
    EXPECT_FALSE(mem_group_arrived(0, 1000, 0, 1000, 1, 2));
}

TEST_F(Objectives, FixupMessages)
{
    s16 p = make_thing(TT_PERSON, 1, 3000, 3000);
    // The rows look for 44, which belongs to p, and for 45, which belongs to nothing.
    set_thing_unique_id(p, 44);
    struct Row {
        u16 type;
        u8 map;
        s16 thing;
        u16 uid;
        u8 arg2;
        int result;
        s16 thing_after;
        u8 arg2_after;
        const char *line; // null: no line
    };
    // Results are 1 for an objective left alone, 2 for one in order after the fix-up and 0 for a
    // bad one. Bad ones are still altered: a thing that is not found or a group out of range
    // becomes 0, and Amount(0) becomes 1, though the result stays 0. The third argument and the
    // index form the logged label, as in ObjvU1.
    const Row rows[] = {
        {GAME_OBJ_P_DEAD, 2, 33, 44, 0, 1, 33, 0, nullptr}, // another map: untouched
        {GAME_OBJ_P_DEAD, 1, 33, 44, 0, 2, p, 0, nullptr},  // found by its unique id
        {GAME_OBJ_P_DEAD, 1, 33, 45, 0, 0, 0, 0, "ObjvU1 = GAME_OBJ_P_DEAD Thing(33,45) not found"},
        {GAME_OBJ_ALL_G_DEAD, 1, 40, 0, 0, 0, 0, 0, "GAME_OBJ_ALL_G_DEAD Group(40) out of range"},
        {GAME_OBJ_MEM_G_DEAD, 1, 3, 0, 0, 0, 3, 1, "GAME_OBJ_MEM_G_DEAD Amount(0) out of range"},
        {GAME_OBJ_MEM_G_NEAR, 1, p, 44, 0, 0, p, 0, "GAME_OBJ_MEM_G_NEAR SecGroup(0) out of range"},
        {GAME_OBJ_MEM_G_NEAR, 1, p, 44, 7, 2, p, 7, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(objective_type_name(r.type));
        Objective o{};
        o.Type = r.type;
        o.Map = r.map;
        o.Level = 1;
        o.Thing = r.thing;
        o.UniqueID = r.uid;
        o.Arg2 = r.arg2;
        EXPECT_EQ(fix_single_objective(&o, 1, "U"), r.result);
        EXPECT_EQ(o.Thing, r.thing_after);
        EXPECT_EQ(o.Arg2, r.arg2_after);
        if (r.line) {
            EXPECT_TRUE(logged(r.line)) << log_text();
        }
    }
    // An item objective naming a static takes the static's parent: the item
    // before it in its cell's chain, of the two items with the objective's
    // unique id (the static's own words name the other one).
    s16 stat = make_sthing(TT_STATIC, 1, 2000, 2000);
    // Created after the static in the same cell, so it is linked in front of it; the ASSERT below
    // confirms that before the test relies on it.
    s16 item = make_sthing(TT_DROPPED_ITEM, 3, 2000, 2000);
    sthings[item].U.UEffect.WeaponType = 3;
    sthings[item].U.UEffect.UniqueID = 80;
    s16 other = make_sthing(TT_DROPPED_ITEM, 3, 5000, 5000);
    // A different weapon type, so Arg2 shows which item was picked: 3 for the right one, 5 for
    // this one.
    sthings[other].U.UEffect.WeaponType = 5;
    sthings[other].U.UEffect.UniqueID = 80;
    ASSERT_EQ(sthings[stat].MapwhoPrev, item);
    // Points the static's own data at the far item, so following that word instead of the cell's
    // chain would give the wrong parent.
    sthings[stat].U.UEffect.W0 = other;
    Objective o{};
    o.Type = GAME_OBJ_GET_ITEM;
    o.Map = 1;
    o.Level = 1;
    o.Thing = stat;
    o.UniqueID = 80;
    EXPECT_EQ(fix_single_objective(&o, 2, "UL"), 2);
    EXPECT_EQ(o.Thing, item);
    // Arg2 is filled from the item's WeaponType; the objective started with 0.
    EXPECT_EQ(o.Arg2, 3);
    EXPECT_TRUE(logged("is a static; jumping to parent"));
}

TEST_F(Objectives, PoolCapacity)
{
    // One slot is left: the last index of the table is still handed out, and the request after it
    // gets 0 and a log line.
    next_used_objective = USED_OBJECTIVES_COUNT - 1;
    EXPECT_EQ(add_used_objective(1, 16), USED_OBJECTIVES_COUNT - 1);
    EXPECT_EQ(game_used_objectives[USED_OBJECTIVES_COUNT - 1].Level, 1); // folded
    EXPECT_EQ(add_used_objective(1, 1), 0);
    EXPECT_TRUE(logged("No room for another objective, limit 1200"));
    const char line[] = "GAME_OBJ_P_DEAD( Thing(1,2) )";
    // The parser reports the full table as -1, the same value as for text it cannot read. The
    // length passed includes the closing zero, as sizeof on the array does.
    EXPECT_EQ(parse_next_used_objective(line, sizeof(line), 0, 1, 1), -1);
}

TEST_F(Objectives, TextFormTable)
{
    // Fields follow the order of the comparisons below. For a refused row only the -1 and the log
    // line are checked, so its remaining numbers have no effect.
    struct Row {
        const char *text;
        int ok; // 1 parsed, 0 refused
        u16 type;
        s16 thing, x, y, z;
        u16 uid;
        u8 arg2;
        const char *line; // a log line expected, or null
    };
    // The same parameter lands in different fields. Amount goes to Y for GAME_OBJ_MEM_G_NEAR but
    // to Arg2 for GAME_OBJ_MEM_G_DEAD. Coord loses its height for GAME_OBJ_P_NEAR, whose Y holds
    // the second thing, while GAME_OBJ_P_ARRIVES keeps 20. A repeated Group overwrites the first,
    // so Group(5) wins. An unexpected Amount is dropped, but an unexpected Group is still stored.
    // Unknown names and missing numbers refuse the text.
    const Row rows[] = {
        {"GAME_OBJ_P_DEAD( Thing(12,345) )", 1, 1, 12, 0, 0, 0, 345, 0, nullptr},
        {"game_obj_p_dead( Thing(12,345) )", 1, 1, 12, 0, 0, 0, 345, 0, nullptr},
        {"GAME_OBJ_NONE", 0, 0, 0, 0, 0, 0, 0, 0, "parameter consists of less than 2 tokens"},
        {"GAME_OBJ_NONE( )", 1, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {"GAME_OBJ_ALL_G_DEAD( Group(4), Group(5) )", 1, 2, 5, 0, 0, 0, 0, 0,
            "parameter \"Group\" overwites previously set param, used=0x2."},
        {"GAME_OBJ_P_NEAR( Thing(1,2), Coord(100,20,300) )", 1, 4, 1, 100, 0, 300, 2, 0, nullptr},
        {"GAME_OBJ_P_ARRIVES( Thing(1,2), Coord(100,20,300) )", 1, 6, 1, 100, 20, 300, 2, 0, nullptr},
        {"GAME_OBJ_MEM_G_NEAR( Amount(3) )", 1, 5, 0, 0, 3, 0, 0, 0, nullptr},
        {"GAME_OBJ_MEM_G_DEAD( Group(1), Amount(3) )", 1, 3, 1, 0, 0, 0, 0, 3, nullptr},
        {"GAME_OBJ_P_DEAD( Amount(3) )", 1, 1, 0, 0, 0, 0, 0, 0, "parameter \"Amount\" is not expected; ignored."},
        {"GAME_OBJ_P_DEAD( Thing(12) )", 0, 1, 0, 0, 0, 0, 0, 0, "requires 2 numbers, got less."},
        {"GAME_OBJ_P_DEAD( Coord(1,2) )", 0, 1, 0, 0, 0, 0, 0, 0, "requires 3 numbers, got less."},
        {"GAME_OBJ_P_DEAD( Group(2) )", 1, 1, 2, 0, 0, 0, 0, 0, "parameter \"Group\" is not expected."},
        {"GAME_OBJ_P_DEAD( UniqueID(9) )", 1, 1, 0, 0, 0, 0, 9, 0, "has no need of being used directly."},
        {"GAME_OBJ_P_DEAD( Bogus(2) )", 0, 1, 0, 0, 0, 0, 0, 0, "parameter name \"Bogus\" not recognized."},
        {"GAME_OBJ_FLY( Thing(1,2) )", 0, 0, 0, 0, 0, 0, 0, 0, "Objective name \"GAME_OBJ_FLY\" not recognized."},
        {"   ", 0, 0, 0, 0, 0, 0, 0, 0, "Objective consists of less than 1 token."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        LqErrorLogReset();
        LqErrorLogSetup(log_dir.c_str(), nullptr, 1);
        u16 before = next_used_objective;
        int res = parse_next_used_objective(r.text, (u32)std::strlen(r.text) + 1, 7, 1, 1);
        if (r.ok) {
            // A parsed objective takes the next free slot. This has to be an ASSERT, because res
            // indexes the table right after it.
            ASSERT_EQ(res, before);
            const Objective &o = game_used_objectives[res];
            EXPECT_EQ(o.Type, r.type);
            EXPECT_EQ(o.Bank, 7);
            EXPECT_EQ(o.Thing, r.thing);
            EXPECT_EQ(o.X, r.x);
            EXPECT_EQ(o.Y, r.y);
            EXPECT_EQ(o.Z, r.z);
            EXPECT_EQ(o.UniqueID, r.uid);
            EXPECT_EQ(o.Arg2, r.arg2);
        } else {
            EXPECT_EQ(res, -1);
        }
        if (r.line) {
            EXPECT_TRUE(logged(r.line)) << log_text();
        }
    }
}

TEST_F(Objectives, TokenizerLimitsAndQuotes)
{
    // One entry more than the token limit, because the list is closed with a null pointer after
    // the last token, as toks[3] shows below.
    char *toks[SCRIPT_TOKENS_LINE + 1];
    char buf[256];
    const char q[] = "F( \"a, b\", c )";
    // The tokens are F, the quoted text and c: a comma inside quotes does not split. The quoted
    // token is only searched for its content, which leaves open whether the quotes stay on it.
    ASSERT_EQ(tokenize_script_func(toks, buf, sizeof(buf), SCRIPT_TOKENS_LINE, q, sizeof(q)), 3);
    EXPECT_NE(std::string(toks[1]).find("a, b"), std::string::npos);
    EXPECT_STREQ(toks[2], "c");
    const char t[] = "Thing(12,345)";
    ASSERT_EQ(tokenize_script_func(toks, buf, sizeof(buf), SCRIPT_TOKENS_PARAM, t, sizeof(t)), 3);
    EXPECT_STREQ(toks[0], "Thing");
    EXPECT_STREQ(toks[2], "345");
    EXPECT_EQ(toks[3], nullptr);

    // Too many tokens stop at the list's size; a line of them is refused.
    std::string many = "GAME_OBJ_P_DEAD( ";
    // With the final one this makes 41 parameters, 42 tokens with the kind's name, against a limit
    // of 32.
    for (int i = 0; i < 40; i++)
        many += "Radius(1), ";
    many += "Radius(1) )";
    // Returning the full limit is the sign for too many, so callers must refuse a count equal to
    // the limit, not only one above it.
    EXPECT_EQ(tokenize_script_func(toks, buf, sizeof(buf), SCRIPT_TOKENS_LINE, many.c_str(), (u32)many.size() + 1),
        SCRIPT_TOKENS_LINE);
    EXPECT_EQ(parse_next_used_objective(many.c_str(), (u32)many.size() + 1, 0, 1, 1), -1);
    EXPECT_TRUE(logged("Objective consists of too many (32) tokens."));
    // A text longer than the buffer is refused, not overrun.
    std::string longtok(1000, 'A');
    EXPECT_EQ(tokenize_script_func(toks, buf, sizeof(buf), SCRIPT_TOKENS_LINE, longtok.c_str(),
        (u32)longtok.size() + 1), SCRIPT_TOKENS_LINE);
    // Twenty digits form one number and the loop adds 20 more, so with the name there are 22
    // tokens, above the limit of 16 for one parameter.
    std::string param = "Coord(" + std::string(20, '1');
    for (int i = 0; i < 20; i++)
        param += ",1";
    param += ")";
    Objective o{};
    u32 used_mask = 0;
    EXPECT_EQ(parse_objective_param(&o, &used_mask, param.c_str(), (u32)param.size() + 1), -1);
    EXPECT_TRUE(logged("parameter consists of too many (16) tokens."));
}

TEST_F(Objectives, NetscanTextForm)
{
    // Set above the slots 3, 4 and 5 that are parsed into below.
    next_mission_netscan_objective = 10;
    const char l1[] = "NETSCAN_OBJ_TARGET( Cost(1550), Coord(1000,0,300), Coord(100,0,100), Coord(2000,0,2000), Reward(700) )";
    ASSERT_EQ(parse_next_netscan_objective(l1, sizeof(l1), 3), 3);
    const NetscanObjective &n = mission_netscan_objectives[3];
    // Money is kept in whole hundreds: 1550 becomes 15 and is written back as Cost(1500), so the
    // odd 50 is lost.
    EXPECT_EQ(n.Cost, 15);
    EXPECT_EQ((int)n.Reward, 7); // copied: the field is unaligned
    // The results match a division by 128 without the remainder: 1000 gives 7, 300 gives 2 and
    // 2000 gives 15, while 100 gives 0.
    EXPECT_EQ(n.X[0], 7);
    EXPECT_EQ(n.Z[0], 2);
    // (100,0,100) scales to an empty slot, which the next point takes.
    EXPECT_EQ(n.X[1], 15);
    EXPECT_EQ(n.Z[1], 15);
    char out[256];
    snprint_netscan_objctv(out, sizeof(out), &n, 3);
    EXPECT_NE(std::string(out).find("Cost(1500)"), std::string::npos) << out;
    // Each of these points scales to something other than zero, 256 to 2 for instance, so none
    // leaves its slot free and the sixth finds no room.
    const char l2[] = "NETSCAN_OBJ_VIDEO( Coord(256,0,256), Coord(512,0,512), Coord(768,0,768), Coord(1024,0,1024), "
                      "Coord(1280,0,1280), Coord(1536,0,1536) )";
    EXPECT_EQ(parse_next_netscan_objective(l2, sizeof(l2), 4), -1);
    EXPECT_TRUE(logged("parameter \"Coord\" used too many times."));
    // Cost without a number is refused; it is not read as 0.
    const char l3[] = "NETSCAN_OBJ_VIDEO( Cost() )";
    EXPECT_EQ(parse_next_netscan_objective(l3, sizeof(l3), 5), -1);
    EXPECT_EQ(parse_next_netscan_objective(l3, sizeof(l3), 5000), -1);
}

// Every kind written and read back gives the same record.
TEST_F(Objectives, WriteThenParseRoundTrip)
{
    for (u16 type = 0; type < GAME_OBJ_TYPES_COUNT; type++) {
        SCOPED_TRACE(objective_type_name(type));
        // The kind's flags decide which values its text can carry. A group is written as a number
        // alone, without a unique id, so UniqueID has to be 0 for such a kind or the record would
        // read back different.
        u32 f = objectv_defs[type].Flags;
        Objective o{};
        o.Type = type;
        o.Map = 1;
        o.Level = 1;
        o.Bank = (u8)(type % 10);
        // Kinds with bit 0x1 or 0x40 get 3, a valid group number; the others get a value that
        // varies with the kind.
        o.Thing = (s16)(f & 0x41 ? 3 : 250 + type);
        o.UniqueID = (u16)((f & 0x3E) ? 500 + type : 0);
        o.X = (s16)(1000 + type);
        o.Y = (s16)(type * 3);
        o.Z = -200;
        o.Radius = 4;
        o.Arg2 = (u8)(type + 1);
        o.StringIndex = 12;
        // Alternates between 0 and 1, so texts with and without the flag are both read back.
        o.Flags = (u16)(type & 1);
        o.TextId = 9;
        char buf[256];
        snprint_objective(buf, sizeof(buf), &o);
        // The written line starts with a label ending in "= ", which the parser does not accept,
        // so only the part after it is passed on.
        const char *value = std::strstr(buf, "= ");
        ASSERT_NE(value, nullptr);
        value += 2;
        // Bank, map and level are handed in as arguments rather than taken from the text, and must
        // equal those in o for the records to match.
        int idx = parse_next_used_objective(value, (u32)std::strlen(value) + 1, o.Bank, 1, 1);
        ASSERT_GT(idx, 0) << buf;
        // Compares the whole record, so fields the kind makes no use of, such as a radius on a
        // timer, must survive writing and reading too.
        EXPECT_EQ(std::memcmp(&game_used_objectives[idx], &o, sizeof(Objective)), 0) << buf;
    }
    NetscanObjective n{};
    n.Cost = 12;
    n.Anim = 3;
    n.Reward = 40;
    n.X[0] = 7;
    n.Z[0] = 9;
    // Z[1] stays 0: a point with only one zero coordinate is a used slot and must not be dropped
    // as empty.
    n.X[1] = 100;
    n.Fld12 = 5;
    n.Fld13 = 6;
    char buf[256];
    snprint_netscan_objctv(buf, sizeof(buf), &n, 2);
    const char *value = std::strstr(buf, "= ") + 2;
    next_mission_netscan_objective = 10;
    ASSERT_EQ(parse_next_netscan_objective(value, (u32)std::strlen(value) + 1, 2), 2);
    EXPECT_EQ(std::memcmp(&mission_netscan_objectives[2], &n, sizeof(n)), 0) << buf;
}

TEST(ObjectiveKinds, NamesAndOutOfRangeKinds)
{
    // The plain name list and the table agree; kinds past them have a name
    // of their own.
    const std::set<std::string> distinct(std::begin(gameobjctv_names), std::end(gameobjctv_names));
    // A name entered twice would make the set smaller than the number of kinds.
    EXPECT_EQ(distinct.size(), (size_t)GAME_OBJ_TYPES_COUNT);
    for (u16 k = 0; k < GAME_OBJ_TYPES_COUNT; k++)
        EXPECT_STREQ(gameobjctv_names[k], objective_type_name(k)) << k;
    EXPECT_STREQ(gameobjctv_names[GAME_OBJ_PROTECT_G], "GAME_OBJ_PROTECT_G");
    // Starts at the first value past the table and ends at the largest a u16 can hold; each must
    // give the fallback name without indexing the table.
    for (u16 k : {(u16)GAME_OBJ_TYPES_COUNT, (u16)31, (u16)32, (u16)0xFFFF})
        EXPECT_STREQ(objective_type_name(k), "GAME_OBJ_OUTRANGED") << k;
}

} // namespace
