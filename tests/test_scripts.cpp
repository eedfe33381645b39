// People scripts: the command interpreter (steps, UNTIL runs, loops, cycles
// in level data, pre-played commands, agents' scripts), the WAIT/WAND/UNTIL
// conditions, the WAIT handler, and the walks and orders of going to points
// and things.
#include "thing_world_fixture.h"
#include "pathtrig.h"

#include "lvfiles.h"
#include "lvobjctv.h"
#include "pathfind.h"
#include "people.h"
#include "person_move.h"

namespace {

// One start that the interpreter asked for: the person and the command number. Tests put
// recording_start into person_command_start, and each call adds a record here. The interpreter can
// then be checked for which commands it starts, and in what order, without the real start code
// changing the person.
struct StartRecord {
    s16 person;
    u16 cmd;
};
std::vector<StartRecord> starts;
// What recording_start answers. A test may change it to see how a refused start is handled; SetUp
// puts it back.
s32 start_result = StCh_ACCEPTED;

// Leaves the person untouched, so a state or ComCur seen after the call is the interpreter's own
// doing.
s32 recording_start(Thing *p_person, u16 cmd)
{
    starts.push_back({p_person->SelfIndex, cmd});
    return start_result;
}

// Adds to the world of things a private command table, objective table and path store, together
// with helpers that place people and build scripts and paths for them.
class Scripts : public ThingWorld {
protected:
    std::vector<Command> cmds = std::vector<Command>(64);
    std::vector<Objective> lvl_objvs = std::vector<Objective>(LEVEL_OBJECTIVES_COUNT);
    // Holds the global command limit while a test runs, since SetUp lowers it to the size of cmds.
    u32 old_cmd_limit = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        for (auto &w : war_flags)
            w = WarFlag{};
        thing_groups_clear_all_actions();
        // The table and its limit are both in place before init_commands runs, so the globals
        // already describe the 64 private commands by then.
        game_commands = cmds.data();
        old_cmd_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        init_commands();
        game_used_lvl_objectives = lvl_objvs.data();
        next_used_lvl_objective = 1;
        init_my_paths();
        starts.clear();
        start_result = StCh_ACCEPTED;
        debug_log_things = 0;
        // Fixed because the animation timer goes by it:
        // TheTurnThatEndsAWalkStillStepsTowardTheLastWaypoint expects Timer1 to drop by 3.
        fifties_per_gameturn = 3;
    }
    void TearDown() override
    {
        // Tests that install recording_start do not remove it themselves, so the real function is
        // put back here for whichever test comes next.
        person_command_start = person_start_command_of_type;
        debug_log_things = 0;
        // The globals point into vectors that die with the fixture, so they are cleared before
        // that happens.
        game_commands = nullptr;
        game_commands_limit = old_cmd_limit;
        game_used_lvl_objectives = nullptr;
        ThingWorld::TearDown();
    }

    // Places a healthy person at a spot given in map units and returns its index. Type 1 is passed
    // for agents and the default, 4, serves for other people. Both group fields get the same
    // value.
    s16 person(u8 group, s32 x, s32 z, u8 type = 4)
    {
        s16 i = make_thing(TT_PERSON, type, x, z);
        Thing *p = &things[i];
        p->U.UPerson.Group = group;
        p->U.UPerson.EffectiveGroup = group;
        p->Health = 100;
        p->U.UPerson.Stamina = p->U.UPerson.MaxStamina = 1000;
        // At this speed a walker covers 256 / 16 = 16 map units a turn, which the walking tests
        // use in their sums.
        p->Speed = 256;
        return i;
    }

    // A chain of commands of the given types; returns their indices.
    // A player's agent, in the game of the players in the mask, starting a
    // script that executes its commands and then stays.
    Thing *agent_starting_script(u8 plyr, u8 slot, u8 players_mask)
    {
        // The local player is always 0 here. Passing another plyr therefore makes the agent belong
        // to someone else's machine, which the mask must then include: 0x3 covers players 0 and 1.
        local_player_no = 0;
        ingame.PlayersMask = players_mask;
        playable_agents = 4;
        s16 agent = person(2, 1000, 1000, 1);
        Thing *p = &things[agent];
        // The slot and the agent flag are set before the script starts, so that the start already
        // finds a proper agent.
        players[plyr].Agents[slot] = (u32)agent;
        p->Flag |= PF_PLAYER_AGENT;
        auto c = chain({TNG_CMD_EXECUTE_COMS, TNG_CMD_STAY});
        p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)c[0];
        person_start_executing_commands(p);
        return p;
    }

    // Takes one command for each type, links them in the order given and returns their indices.
    // Fields other than Type and Next stay 0, and the last Next of 0 ends the script.
    std::vector<u16> chain(std::initializer_list<u8> types)
    {
        std::vector<u16> idx;
        for (u8 t : types) {
            u16 c = get_new_command();
            // The whole command is cleared before its type is set, so that nothing left in the
            // slot can reach the test.
            game_commands[c] = Command{};
            game_commands[c].Type = t;
            if (!idx.empty())
                game_commands[idx.back()].Next = c;
            idx.push_back(c);
        }
        return idx;
    }

    // A path of waypoints (map units) given to a person.
    void give_path(Thing *p, std::initializer_list<std::pair<s16, s16>> points)
    {
        s16 prev = 0;
        int n = 0;
        u8 count = (u8)points.size();
        for (auto pt : points) {
            // A path record holds four waypoints, so a new one is taken at points 0, 4, 8 and so
            // on. Five points need two records, the second holding one point.
            if (n % 4 == 0) {
                s16 rec = head_my_path;
                // The head of the free list must move on before the record is cleared on the next
                // line, because clearing wipes the Next it reads.
                head_my_path = my_paths[rec].Next;
                my_paths[rec] = MyPath{};
                // Each record carries the count for the whole path, not the number of points it
                // holds itself.
                my_paths[rec].WayPointCount = count;
                // The first record hangs on the person and later ones on the record before. Index
                // 0 stands for no record yet, so the free list must not hand out 0.
                if (prev == 0)
                    p->U.UPerson.PathIndex = rec;
                else
                    my_paths[prev].Next = rec;
                prev = rec;
            }
            my_paths[prev].X[n % 4] = pt.first;
            my_paths[prev].Z[n % 4] = pt.second;
            n++;
        }
        p->PathOffset = 0;
    }
};

// --- Conditions.

TEST_F(Scripts, EveryConditionStemAgreesInItsThreeFamilies)
{
    // The person who asks stands at (1000, 1000). The one called near is 100 map units away and
    // pers is 50, while far is out of reach of the small radii used below.
    s16 me = person(1, 1000, 1000);
    s16 near = person(5, 1100, 1000);
    s16 far = person(5, 5000, 5000);
    s16 dead = person(6, 3000, 3000);
    things[dead].State = DEAD;
    s16 pers = person(7, 1000, 1050);
    things[pers].Flag |= PF_PERSUADED;
    // The static at (200, 200) is destroyed. The near condition still accepts it, but the arrive
    // condition does not, although it lies exactly on the point.
    s16 gone = make_sthing(TT_STATIC, 0, 200, 200);
    sthings[gone].Flag |= PF_DESTROYED;
    (void)far;
    build_same_type_headers();
    // The counts are set by hand to fit the people above: group 5 has one dead and two alive,
    // group 6 one dead and nobody alive, group 7 one alive who is also persuaded.
    group_actions[5] = GroupAction{{0, 0}, 1, 2, 0, 0};
    group_actions[6] = GroupAction{{0, 0}, 1, 0, 0, 0};
    group_actions[7] = GroupAction{{0, 0}, 0, 1, 1, 0};

    // Ranges in Arg1 count 64 map units: 2 reaches 128 and takes in the person 100 away, while 1
    // reaches 64 and does not. For a rectangle, X and Z give one corner, Arg1 and Time the other.
    struct Case {
        const char *name;
        // The distance of a condition from the first one of its family; the same stem is tried in
        // all three families.
        u8 stem;
        s16 other, x, z, arg1, arg2, time;
        u32 flags;
        // The negated answer is listed separately because it is not always the opposite.
        // MEM_G_DEAD and ALL_G_DEAD hold under negation in both of their rows, whether the plain
        // form holds or not.
        TqBool plain, negated;
    } cases[] = {
        {"P_V_DEAD dead", 0, dead, 0, 0, 0, 0, 0, 0, true, false},
        {"P_V_DEAD alive", 0, near, 0, 0, 0, 0, 0, 0, false, true},
        {"MEM_G_DEAD reached", 1, 5, 0, 0, 0, 1, 0, 0, true, true},
        {"MEM_G_DEAD not yet", 1, 5, 0, 0, 0, 2, 0, 0, false, true},
        {"ALL_G_DEAD none alive", 2, 6, 0, 0, 0, 0, 0, 0, true, true},
        {"ALL_G_DEAD some alive", 2, 5, 0, 0, 0, 0, 0, 0, false, true},
        {"P_V_I_NEAR within", 3, near, 0, 0, 2, 0, 0, 0, true, false},
        {"P_V_I_NEAR outside", 3, near, 0, 0, 1, 0, 0, 0, false, true},
        {"P_V_I_NEAR item", 3, gone, 0, 0, 400, 0, 0, 0, true, false},
        {"MEM_G_NEAR one", 4, 5, 0, 0, 2, 1, 0, 0, true, false},
        {"MEM_G_NEAR two", 4, 5, 0, 0, 2, 2, 0, 0, false, true},
        {"ALL_G_NEAR not all", 5, 5, 0, 0, 2, 0, 0, 0, false, true},
        {"ALL_G_NEAR all", 5, 7, 0, 0, 1, 0, 0, 0, true, false},
        {"P_V_I_ARRIVE circle", 6, near, 1100, 1000, 1, 0, 0, 0, true, false},
        {"P_V_I_ARRIVE rect", 6, near, 1099, 999, 1101, 0, 1001, CMDF_RECTANGLE, true, false},
        {"P_V_I_ARRIVE rect border", 6, near, 1100, 999, 1101, 0, 1001, CMDF_RECTANGLE, false, true},
        {"P_V_I_ARRIVE destroyed", 6, gone, 200, 200, 4, 0, 0, 0, false, true},
        {"MEM_G_ARRIVE one", 7, 5, 5000, 5000, 1, 1, 0, 0, true, false},
        {"MEM_G_ARRIVE two", 7, 5, 5000, 5000, 1, 2, 0, 0, false, true},
        {"MEM_G_ARRIVE rect border", 7, 5, 1100, 999, 5001, 2, 5001, CMDF_RECTANGLE, false, true},
        {"ALL_G_ARRIVE rect with border", 8, 5, 1100, 1000, 5000, 0, 5000, CMDF_RECTANGLE, true, false},
        {"ALL_G_ARRIVE circle", 8, 5, 5000, 5000, 1, 0, 0, 0, false, true},
        {"P_PERSUADE yes", 9, pers, 0, 0, 0, 0, 0, 0, true, false},
        {"P_PERSUADE no", 9, near, 0, 0, 0, 0, 0, 0, false, true},
        {"MEM_G_PERSUADE", 10, 7, 0, 0, 0, 1, 0, 0, true, false},
        {"MEM_G_PERSUADE none", 10, 5, 0, 0, 0, 1, 0, 0, false, true},
        {"ALL_G_PERSUADE", 11, 7, 0, 0, 0, 0, 0, 0, true, false},
        {"ALL_G_PERSUADE none", 11, 5, 0, 0, 0, 0, 0, 0, false, true},
        {"MISSION_SUCC", 12, 0, 0, 0, 0, 0, 0, 0, false, true},
        {"MISSION_FAIL", 13, 0, 0, 0, 0, 0, 0, 0, false, true},
        {"MISSION_START", 14, 0, 0, 0, 0, 0, 0, 0, false, true},
        {"OBJT_DESTROY gone", 15, gone, 0, 0, 0, 0, 0, 0, true, false},
        {"OBJT_DESTROY there", 15, near, 0, 0, 0, 0, 0, 0, false, true},
    };
    // The three families list their conditions in the same order, so adding the stem to a family's
    // first type gives the matching command in each. Inserting a type into one family alone would
    // break this.
    const u8 family_base[3] = {TNG_CMD_WAIT_P_V_DEAD, TNG_CMD_WAND_P_V_DEAD, TNG_CMD_UNTIL_P_V_DEAD};
    u16 c = get_new_command();
    for (const Case &k : cases) {
        for (u8 base : family_base) {
            for (int neg = 0; neg < 2; neg++) {
                SCOPED_TRACE(std::string(k.name) + " type " + std::to_string(base + k.stem) + " neg " + std::to_string(neg));
                Command &cmd = game_commands[c];
                // The same slot serves for every combination, so it is cleared first and no
                // counter or flag passes from one to the next.
                cmd = Command{};
                cmd.Type = (u8)(base + k.stem);
                cmd.OtherThing = k.other;
                cmd.X = k.x;
                cmd.Z = k.z;
                cmd.Arg1 = k.arg1;
                cmd.Arg2 = k.arg2;
                cmd.Time = k.time;
                cmd.Flags = k.flags | (neg ? (u32)CMDF_NEGATE : 0u);
                EXPECT_EQ(conditional_command_state_true(c, &things[me]), neg ? k.negated : k.plain);
            }
        }
    }
}

TEST_F(Scripts, TimeCountsItsTestsAndOtherTypesAnswerTheNegation)
{
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    u16 c = get_new_command();
    Command &cmd = game_commands[c];
    struct Case {
        u8 type;
        s16 time, arg1;
        u32 flags;
        // Time conditions change with each test, so the number of the first test that holds is
        // compared rather than a single answer.
        int holds_at; // test number that first holds, 0 never (within 20)
    } cases[] = {
        {TNG_CMD_WAIT_TIME, 10, 0, 0, 10},
        {TNG_CMD_WAND_TIME, 1, 0, 0, 1},
        {TNG_CMD_WAIT_TIME, 9999, 0, 0, 0},
        {TNG_CMD_WAIT_TIME, 9999, 0, CMDF_NEGATE, 1},
        {TNG_CMD_UNTIL_TIME, 10, 50, 0, 1},     // a stored count past the time holds at once
        {TNG_CMD_UNTIL_TIME, 10, 5, CMDF_NEGATE, 1},
        {TNG_CMD_GO_TO_POINT, 0, 0, CMDF_NEGATE, 0},
        {TNG_CMD_STAY, 0, 0, CMDF_NEGATE, 0},
        {TNG_CMD_NONE, 0, 0, CMDF_NEGATE, 0},
        {TNG_CMD_GO_TO_PERSON, 0, 0, CMDF_NEGATE, 1},
        {TNG_CMD_WAIT_TIME2, 5, 0, 0, 0},
        {TNG_CMD_LOOP_COM, 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.type) * 100000 + k.time);
        cmd = Command{};
        cmd.Type = k.type;
        cmd.Time = k.time;
        cmd.Arg1 = k.arg1;
        cmd.Flags = k.flags;
        int first = 0;
        // Stops at the first test that holds, so the Arg1 checked below is the value left by
        // exactly that test.
        for (int t = 1; t <= 20 && first == 0; t++)
            if (conditional_command_state_true(c, p))
                first = t;
        EXPECT_EQ(first, k.holds_at);
        // The count in Arg1 starts over once the time is reached. Without that, a wait inside a
        // loop would pass at once on its second round.
        if (k.type == TNG_CMD_WAIT_TIME && k.time == 10) {
            EXPECT_EQ(cmd.Arg1, 0);
        }
    }
}

TEST_F(Scripts, ObjectiveAndGroupNotSeenConditions)
{
    s16 me = person(1, 1000, 1000);
    s16 member = person(4, 1000, 1000);
    build_same_type_headers();
    // Puts objectives 1 and 2 in use; the two conditions below point at them.
    next_used_lvl_objective = 3;
    lvl_objvs[1].Status = ObvStatu_COMPLETED;
    lvl_objvs[2].Status = ObvStatu_FAILED;
    u16 c = get_new_command();
    Command &cmd = game_commands[c];
    for (u8 type : {TNG_CMD_WAIT_OBJV, TNG_CMD_WAND_OBJV, TNG_CMD_UNTIL_OBJV}) {
        cmd = Command{};
        cmd.Type = type;
        // The flag is set on purpose, to show that a completed objective still answers true and a
        // failed one false.
        cmd.Flags = CMDF_NEGATE; // not applied to objectives
        cmd.OtherThing = 1;
        EXPECT_TRUE(conditional_command_state_true(c, &things[me])) << int(type);
        cmd.OtherThing = 2;
        EXPECT_FALSE(conditional_command_state_true(c, &things[me])) << int(type);
    }
    // The view centre on the member: seen, the group alive -> N.
    engn_xc = 1000;
    engn_zc = 1000;
    cmd = Command{};
    cmd.Type = TNG_CMD_UNTIL_G_NOT_SEEN;
    cmd.OtherThing = 4;
    group_actions[4].Alive = 1;
    EXPECT_FALSE(conditional_command_state_true(c, &things[me]));
    cmd.Flags = CMDF_NEGATE;
    EXPECT_TRUE(conditional_command_state_true(c, &things[me]));
    // A group with nobody alive satisfies the condition even though the member's thing is still in
    // view.
    group_actions[4].Alive = 0;
    cmd.Flags = 0;
    EXPECT_TRUE(conditional_command_state_true(c, &things[me]));
    // Out of view: 1 - N.
    things[member].X = 30000 << 8;
    EXPECT_TRUE(conditional_command_state_true(c, &things[me]));
    cmd.Flags = CMDF_NEGATE;
    EXPECT_FALSE(conditional_command_state_true(c, &things[me]));
}

TEST_F(Scripts, CommandAreaCircleKeepsItsEdgeAndRectangleLosesIt)
{
    u16 c = get_new_command();
    Command &cmd = game_commands[c];
    cmd.X = 1000;
    cmd.Z = 1000;
    cmd.Arg1 = 2; // 128 map units
    // The circle has radius 128 around (1000, 1000), so x = 1128 is still inside and 1129 is out.
    // The rectangle runs from 1000 to 1200 and leaves its border out, so 1001 is in while 1000 and
    // 1200 are not.
    struct Case {
        u32 flags;
        s32 x, z;
        TqBool inside;
    } cases[] = {
        {0, 1128, 1000, true},
        {0, 1129, 1000, false},
        {CMDF_NEGATE, 1129, 1000, true},
        {CMDF_RECTANGLE, 1001, 1001, true},
        {CMDF_RECTANGLE, 1000, 1001, false},
        {CMDF_RECTANGLE, 1001, 1200, false},
        {CMDF_RECTANGLE | CMDF_NEGATE, 1000, 1001, true},
    };
    for (const Case &k : cases) {
        cmd.Flags = k.flags;
        // For a rectangle Time and Arg1 are the far corner, and for a circle Arg1 is the radius,
        // so both are set again for each case.
        cmd.Time = (k.flags & CMDF_RECTANGLE) ? 1200 : 0;
        if (k.flags & CMDF_RECTANGLE)
            cmd.Arg1 = 1200;
        else
            cmd.Arg1 = 2;
        EXPECT_EQ(check_person_within(c, k.x, k.z), k.inside) << k.flags << " " << k.x << "," << k.z;
    }
    // A radius whose square passes 2^31 (Arg1 above 724).
    cmd.Flags = 0;
    // The radius is 800 * 64 = 51200, whose square, 2621440000, does not fit a signed 32-bit
    // number. The distance tested, 50200, has a square past 2^31 too, so both sides of the
    // comparison need the wider range.
    cmd.Arg1 = 800;
    EXPECT_TRUE(check_person_within(c, 1000 + 800 * 64 - 1000, 1000));
}

// --- The interpreter.

TEST_F(Scripts, DoneAtOnceCommandsStartTheNextInTheSameTurn)
{
    person_command_start = recording_start;
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    auto c = chain({TNG_CMD_ADD_STATIC, TNG_CMD_ADD_STATIC, TNG_CMD_GO_TO_POINT});
    p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)c[0];
    // The number of statics is the visible effect of ADD_STATIC, and the difference shows how many
    // ran within one call.
    u16 statics = sthings_used;
    person_init_command(p);
    EXPECT_EQ(sthings_used, statics + 2);
    // The recorder has a single entry: the two statics are carried out by the interpreter itself
    // and do not go through person_command_start.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].cmd, c[2]);
    EXPECT_EQ(p->U.UPerson.ComCur, (s16)c[2]);

    // A script of statics only ends with ComCur 0.
    auto d = chain({TNG_CMD_ADD_STATIC, TNG_CMD_UNKN66, TNG_CMD_ADD_STATIC});
    p->U.UPerson.ComCur = (s16)d[0];
    statics = sthings_used;
    person_init_command(p);
    // TNG_CMD_UNKN66 adds nothing but is passed over, so the static after it is still placed.
    EXPECT_EQ(sthings_used, statics + 2);
    EXPECT_EQ(p->U.UPerson.ComCur, 0);

    // A cycle of done-at-once commands in level data ends the script.
    auto e = chain({TNG_CMD_UNKN66, TNG_CMD_UNKN66});
    // Linking the last command back to the first would keep one call going for ever, as neither
    // command takes a turn. The interpreter has to give up, log it and leave ComCur at 0.
    game_commands[e[1]].Next = e[0];
    p->U.UPerson.ComCur = (s16)e[0];
    person_init_command(p);
    EXPECT_EQ(p->U.UPerson.ComCur, 0);
    EXPECT_NE(log_text().find("chain does not end"), std::string::npos);
}

TEST_F(Scripts, UntilRunsEndTheirCommandOnceAndAreSkippedWhole)
{
    person_command_start = recording_start;
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    auto c = chain({TNG_CMD_WAIT_P_V_DEAD, TNG_CMD_UNTIL_TIME, TNG_CMD_UNTIL_TIME, TNG_CMD_STAY});
    // A command followed by an UNTIL carries HAS_UNTIL. Each UNTIL carries IS_UNTIL, and HAS_UNTIL
    // as well if another one follows, so the last of the run has IS_UNTIL alone.
    game_commands[c[0]].Flags = CMDF_HAS_UNTIL;
    game_commands[c[1]].Flags = CMDF_IS_UNTIL | CMDF_HAS_UNTIL;
    game_commands[c[2]].Flags = CMDF_IS_UNTIL;
    // With a time of 1 both conditions hold at their very first test, before the wait has started.
    game_commands[c[1]].Time = 1;
    game_commands[c[2]].Time = 1;
    p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)c[0];
    debug_log_things = 0x1;
    // An early turn is needed for the messages about conditions met at the start of the game; the
    // second half uses turn 100.
    gameturn = 1;
    person_init_command(p);
    // Both conditions met and logged; one jump past the run.
    EXPECT_TRUE(starts.empty());
    // The jump uses up this turn. The state stays INIT_COMMAND, so STAY is looked at on the next
    // one.
    EXPECT_EQ(p->State, INIT_COMMAND);
    EXPECT_EQ(p->U.UPerson.ComCur, (s16)c[3]);
    std::string log = log_text();
    EXPECT_NE(log.find("command " + std::to_string(c[0]) + " end condition " + std::to_string(c[1])
                  + " met just at start of the game"),
        std::string::npos);
    EXPECT_NE(log.find("ends, met TNG_CMD_UNTIL_TIME"), std::string::npos);
    EXPECT_NE(log.find(std::to_string(c[2]) + " met just at start"), std::string::npos);

    // Not met: the command starts.
    game_commands[c[1]].Time = 5;
    game_commands[c[2]].Time = 5;
    p->U.UPerson.ComCur = (s16)c[0];
    gameturn = 100;
    person_init_command(p);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].cmd, c[0]);

    // Skipping: select_next and skip_at_start step over the whole run.
    person_command_select_next(p);
    EXPECT_EQ(p->U.UPerson.ComCur, (s16)c[3]);
    // This one moves ComHead, the start of the script, whereas select_next above moved ComCur.
    // Both must clear the command together with its two UNTILs.
    person_command_skip_at_start(p);
    EXPECT_EQ(p->U.UPerson.ComHead, (s16)c[3]);
}

TEST_F(Scripts, BrokenAndCyclicUntilRunsAreLoggedAndEnd)
{
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    // The first UNTIL lacks HAS_UNTIL, the second has it: the chain broke.
    auto c = chain({TNG_CMD_STAY, TNG_CMD_UNTIL_TIME, TNG_CMD_UNTIL_TIME, TNG_CMD_STAY});
    game_commands[c[0]].Flags = CMDF_HAS_UNTIL;
    // Lacks HAS_UNTIL although another UNTIL follows. The skip still passes both and reaches the
    // STAY at c[3]; the break is just logged.
    game_commands[c[1]].Flags = CMDF_IS_UNTIL;
    game_commands[c[2]].Flags = CMDF_IS_UNTIL | CMDF_HAS_UNTIL;
    EXPECT_EQ(person_command_until_skip_condition(p, (s16)c[0]), (s16)c[3]);
    EXPECT_NE(log_text().find("has broken chain of UNTIL commands at " + std::to_string(c[2])), std::string::npos);
    // An UNTIL that links to itself.
    auto d = chain({TNG_CMD_STAY, TNG_CMD_UNTIL_TIME});
    game_commands[d[0]].Flags = CMDF_HAS_UNTIL;
    game_commands[d[1]].Flags = CMDF_IS_UNTIL | CMDF_HAS_UNTIL;
    // The run never leaves this command, so the skip gives 0, the end of the script, instead of
    // going round for ever.
    game_commands[d[1]].Next = d[1];
    game_commands[d[1]].Time = 9999;
    EXPECT_EQ(person_command_until_skip_condition(p, (s16)d[0]), 0);
    // The time of 9999 keeps the condition from holding, so -1 here means that the walk along the
    // run ended with nothing met.
    EXPECT_EQ(person_command_until_check_condition(p, (s16)d[0]), -1);
    // Pre-played commands in a cycle stop too.
    auto e = chain({TNG_CMD_HARD_AS_AGENT});
    // A pre-played command is removed by moving ComHead to its Next, which here is itself. Giving
    // up has to leave ComHead at 0.
    game_commands[e[0]].Next = e[0];
    p->U.UPerson.ComHead = (s16)e[0];
    person_init_preplay_command(p);
    EXPECT_EQ(p->U.UPerson.ComHead, 0);
}

TEST_F(Scripts, PrePlayedCommandsAreTakenOffTheScript)
{
    s16 me = person(1, 1000, 1000, 4);
    Thing *p = &things[me];
    // Pre-playing stops at the first command of another kind. GO_TO_POINT becomes the head, and
    // the HARD_AS_AGENT behind it is left for the script to reach in its turn.
    auto c = chain({TNG_CMD_HARD_AS_AGENT, TNG_CMD_UNTIL_TIME, TNG_CMD_FIT_AS_AGENT, TNG_CMD_GO_TO_POINT,
        TNG_CMD_HARD_AS_AGENT});
    game_commands[c[0]].Flags = CMDF_HAS_UNTIL;
    game_commands[c[1]].Flags = CMDF_IS_UNTIL;
    p->U.UPerson.ComHead = (s16)c[0];
    // Health is lowered first so that the refill is plain to see. The person has type 4, but the
    // new health is the maximum of type 1.
    p->Health = 1;
    debug_log_things = 0x1;
    person_init_preplay_command(p);
    EXPECT_EQ(p->U.UPerson.ComHead, (s16)c[3]);
    EXPECT_EQ(p->Health, peep_type_stats[1].MaxHealth);
    EXPECT_NE(log_text().find("pre-played"), std::string::npos);
}

TEST_F(Scripts, StartsAreLoggedUnderTheCommandBit)
{
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    auto c = chain({TNG_CMD_STAY});
    person_command_start = recording_start;
    // Nothing may be logged while debug_log_things is 0. The same start is then repeated with the
    // bit set.
    person_init_specific_command(p, c[0]);
    EXPECT_EQ(log_text().find("inits"), std::string::npos);
    debug_log_things = 0x1;
    person_init_specific_command(p, c[0]);
    // A start that cannot be attained is logged as a warning and the accepted one as a debug line.
    // The log is read once after both, so it must hold the two kinds.
    start_result = StCh_UNATTAIN;
    person_init_specific_command(p, c[0]);
    std::string log = log_text();
    EXPECT_NE(log.find("Thing " + std::string(thing_type_name(TT_PERSON, p->SubType)) + " "
                  + std::to_string(me) + " inits TNG_CMD_STAY " + std::to_string(c[0])),
        std::string::npos);
    EXPECT_NE(log.find("Debug: KRVN: person_init_specific_command: Person"), std::string::npos);
    EXPECT_NE(log.find("Warning: KRVN: person_init_specific_command: Person"), std::string::npos);
}

TEST_F(Scripts, PatrolLoopsAndWaitsEndOnTheirConditions)
{
    // GO_TO_POINT (already there), WAIT_TIME 3, LOOP_COM to the first: the
    // state handlers alone run the loop.
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    auto c = chain({TNG_CMD_GO_TO_POINT, TNG_CMD_WAIT_TIME, TNG_CMD_LOOP_COM});
    // The person already stands on the target, so the walk ends quickly and most of the turns go
    // into waiting and looping.
    game_commands[c[0]].X = 1000;
    game_commands[c[0]].Z = 1000;
    game_commands[c[0]].Arg1 = 1;
    game_commands[c[1]].Time = 3;
    // LOOP_COM keeps the number of the command to go back to in OtherThing.
    game_commands[c[2]].OtherThing = (s16)c[0];
    p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)c[0];
    // The flag together with NONE_STATE makes the person's own state handler pick up the script,
    // so the test does not call the interpreter directly.
    p->Flag |= PF_INIT_COMMAND;
    p->State = NONE_STATE;
    std::vector<s16> states;
    int waits = 0;
    for (int turn = 0; turn < 40; turn++) {
        s16 before = p->State;
        // The mask takes off the top bit of the state, which keeps the table index from going
        // negative.
        person_state_handlers[p->State & 0x7FFF](p);
        // Counts entries into WAIT, not turns spent there, so one long wait would not pass for
        // several rounds of the loop.
        if (p->State == WAIT && before != WAIT)
            waits++;
        states.push_back(p->State);
        gameturn++;
    }
    EXPECT_GE(waits, 4);
    EXPECT_NE(p->U.UPerson.ComCur, 0);
    // A wait lasts its three tests.
    int longest = 0, run = 0;
    for (s16 s : states) {
        // A run of turns in WAIT is counted up and starts again at 0 whenever another state comes
        // between.
        run = (s == WAIT) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, 3); // started, then the third test ends it
}

// A loop back to a command that starts nothing (the agent's EXECUTE_COMS
// head, a STAY, a type past the last) passes on from it, as at the script's
// start: the script goes round again and again.
TEST_F(Scripts, ALoopToACommandThatStartsNothingGoesRoundAgain)
{
    struct Row {
        u8 head;
        bool agent;
    };
    // Three heads that start nothing: the agent's own opening command, a STAY, and a number one
    // past the last known type.
    const Row rows[] = {{TNG_CMD_EXECUTE_COMS, true}, {TNG_CMD_STAY, false}, {TNG_CMD_TYPES_COUNT, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.head) + (r.agent ? " agent" : ""));
        s16 me = person(2, 1000, 1000, r.agent ? 1 : 4);
        Thing *p = &things[me];
        auto c = chain({r.head, TNG_CMD_WAIT_TIME, TNG_CMD_LOOP_COM});
        game_commands[c[1]].Time = 2;
        game_commands[c[2]].OtherThing = (s16)c[0];
        p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)c[0];
        p->State = NONE_STATE;
        // An agent's script runs only once it is switched on for that agent, so it needs the
        // player set-up and the explicit start. The others go through the INIT_COMMAND flag.
        if (r.agent) {
            local_player_no = 0;
            ingame.PlayersMask = 1;
            playable_agents = 4;
            players[0].Agents[0] = (u32)me;
            p->Flag |= PF_PLAYER_AGENT;
            person_start_executing_commands(p);
        } else {
            p->Flag |= PF_INIT_COMMAND;
        }
        int waits = 0, longest_init = 0, init_run = 0;
        for (int turn = 0; turn < 60; turn++) {
            const s16 before = p->State;
            person_state_handlers[p->State & 0x7FFF](p);
            waits += p->State == WAIT && before != WAIT;
            // Measures how long the person stays in INIT_COMMAND. More than one turn in a row
            // would mean that the jump keeps landing on the head without passing on from it.
            init_run = p->State == INIT_COMMAND ? init_run + 1 : 0;
            longest_init = std::max(longest_init, init_run);
            gameturn++;
        }
        EXPECT_GE(waits, 5) << "the wait comes round again and again";
        EXPECT_LE(longest_init, 1) << "a jump's command starts on the next turn";
        EXPECT_TRUE(!r.agent || (p->Flag2 & PF2_EXECUTING_COMMANDS)) << "the agent still runs its script";
        // The rows share one world, so the agent's slot and the marks of a running script are
        // removed before the next row.
        players[0].Agents[0] = 0;
        p->Flag2 &= ~PF2_EXECUTING_COMMANDS;
        ingame.Flags &= ~0x100u;
    }
}

TEST_F(Scripts, AgentsRunScriptsThatBeginWithExecuteComsAndGiveControlBack)
{
    Thing *p = agent_starting_script(0, 0, 1);
    const s16 agent = p->SelfIndex;
    // This bit is raised when the script starts and must be down again once it has ended, as
    // checked after the loop.
    EXPECT_TRUE(ingame.Flags & 0x100);
    // Six turns are more than EXECUTE_COMS and STAY need; the turns left over show that the agent
    // then remains in WAIT.
    for (int turn = 0; turn < 6; turn++)
        person_state_handlers[p->State & 0x7FFF](p);
    EXPECT_FALSE(p->Flag2 & PF2_EXECUTING_COMMANDS);
    EXPECT_FALSE(ingame.Flags & 0x100);
    EXPECT_EQ(p->State, WAIT);
    // After the script ComCur no longer names a command but the agent's place, player * 4 + slot.
    // For player 0, slot 0 that is 0, so the test after this one uses a place that gives another
    // number.
    EXPECT_EQ(p->U.UPerson.ComCur, 0);
    EXPECT_EQ(p->U.UPerson.ComHead, 0);
    EXPECT_TRUE(person_is_executing_commands(agent) == false);
}

// In a network game every machine runs every player's agents: an agent of
// another player than the local one takes back its own player and slot when
// its script ends, as on its player's machine, and leaves the camera alone.
TEST_F(Scripts, AnAgentEndingItsScriptTakesBackItsOwnPlayersSlotOnEveryMachine)
{
    // Set to a known value so that a camera moved to the agent would show at the end.
    ingame.TrackX = 0;
    // Slot 2 of player 1, while the local player is 0. The place to come back is 1 * 4 + 2 = 6,
    // which neither the local player's number nor a plain 0 could give.
    Thing *p = agent_starting_script(1, 2, 0x3);
    for (int turn = 0; turn < 6 && (p->Flag2 & PF2_EXECUTING_COMMANDS); turn++)
        person_state_handlers[p->State & 0x7FFF](p);
    EXPECT_FALSE(p->Flag2 & PF2_EXECUTING_COMMANDS);
    EXPECT_EQ(p->U.UPerson.ComCur, 1 * 4 + 2);
    EXPECT_EQ(p->U.UPerson.ComHead, 0);
    EXPECT_EQ(ingame.TrackX, 0) << "the local player's camera stays";
    players[1].Agents[2] = 0;
}

TEST_F(Scripts, WaitTime2CountsItsStoredTimeDown)
{
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    auto c = chain({TNG_CMD_WAIT_TIME2});
    game_commands[c[0]].Time = 3;
    p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)c[0];
    // The person is put straight into the wait with the timer already loaded, so that only the
    // wait handler is tested.
    p->State = WAIT;
    p->U.UPerson.ComTimer = 3;
    int turns = 0;
    // The limit of 10 ends the test even if the timer never runs out.
    while (p->State == WAIT && turns < 10) {
        person_wait(p);
        turns++;
    }
    EXPECT_EQ(turns, 3);
}

TEST_F(Scripts, GroupKillCommandsCompleteOnTheirCounts)
{
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    auto c = chain({TNG_CMD_KILL_MEM_GROUP});
    game_commands[c[0]].OtherThing = 37; // counted as group 5
    // Two dead are asked for. With one the command stays open; with two it is complete.
    game_commands[c[0]].Arg2 = 2;
    p->U.UPerson.ComCur = (s16)c[0];
    p->State = KILL_PERSON;
    // Too few are dead, but the group has nobody left to aim at. The command is not complete, and
    // the person drops out of KILL_PERSON so that it does not go on with a target that is gone.
    group_actions[5].Dead = 1;
    EXPECT_FALSE(is_command_completed(p));
    EXPECT_EQ(p->State, NONE_STATE); // nobody left to target
    group_actions[5].Dead = 2;
    EXPECT_TRUE(is_command_completed(p));
}

// --- Going to points and things.

TEST_F(Scripts, ArrivalDistanceAtTheLastWaypoint)
{
    // The range in the command sets how near is near enough: 0 gives 30 map units and 2 gives 2 *
    // 64 = 128. From 900 the point at 1000 is 100 away, so the same spot counts as arrived for one
    // and not for the other.
    struct Case {
        u8 range;
        s16 speed;
        s32 start_x;
        s16 state_after;
    } cases[] = {
        {0, 256, 900, GOTO_POINT},  // 100 away, arrival 30
        {2, 256, 900, NONE_STATE},  // arrival 128
        {0, 256, 980, NONE_STATE},  // 20 away
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.range * 10000 + k.start_x);
        // Things and paths are set up anew for each case, so that no walker or path record is left
        // from the one before.
        init_things();
        init_my_paths();
        s16 me = person(1, k.start_x, 1000);
        Thing *p = &things[me];
        give_path(p, {{1000, 1000}});
        p->State = GOTO_POINT;
        p->U.UPerson.ComRange = k.range;
        // Several turns remain before the heading is worked out again, so the VX and VZ given
        // below stay in use.
        p->U.UPerson.ComTimer = 5;
        // The last distance starts far too large, so the first turn looks like progress and not
        // like a walker who has stalled.
        p->U.UPerson.LastDist = 32000;
        p->VX = 256; // heading for the waypoint, 16 map units a turn
        p->VZ = 0;
        person_goto_point(p); // arrival noted
        person_goto_point(p); // the path is done
        EXPECT_EQ(p->State, k.state_after);
    }
}

// The turn that reaches the last waypoint ends the walk and still takes its
// step toward that waypoint, with the walk's animation.
TEST_F(Scripts, TheTurnThatEndsAWalkStillStepsTowardTheLastWaypoint)
{
    init_my_paths();
    s16 me = person(1, 900, 1000);
    Thing *p = &things[me];
    give_path(p, {{1000, 1000}});
    p->State = GOTO_POINT;
    p->U.UPerson.ComRange = 2; // arrives within 128
    p->U.UPerson.ComTimer = 5;
    p->U.UPerson.LastDist = 32000;
    // Heading and waypoint are at right angles, so a step along the old heading would change Z and
    // leave X at 900.
    p->VX = 0; // facing away; the last heading points at the waypoint
    p->VZ = 256;
    p->Timer1 = 10;
    person_goto_point(p);
    EXPECT_EQ(p->State, NONE_STATE);
    // The path is released in the same turn, not one turn later.
    EXPECT_EQ(p->U.UPerson.PathIndex, 0);
    EXPECT_EQ(p->X >> 8, 916) << "one step of 256 / 16 map units toward (1000, 1000)";
    EXPECT_EQ(p->Z >> 8, 1000);
    EXPECT_EQ(p->Timer1, 10 - 3) << "the animation stepped";
}

TEST_F(Scripts, SpeedZeroRecomputesEveryTenTurnsAndNeverArrivesByStalling)
{
    s16 me = person(1, 500, 1000);
    Thing *p = &things[me];
    p->Speed = 0;
    give_path(p, {{1000, 1000}});
    p->State = GOTO_POINT;
    // A negative timer makes the first call work out the heading. The waypoint lies straight along
    // X, so the heading is (256, 0).
    p->U.UPerson.ComTimer = -1;
    p->U.UPerson.LastDist = 32000;
    person_goto_point(p);
    EXPECT_EQ(p->U.UPerson.ComTimer, 9);
    EXPECT_EQ(p->VX, 256);
    EXPECT_EQ(p->VZ, 0);
    // Thirty turns take in several recomputations, all with the distance still at 500. A walker
    // that cannot get nearer must keep its path and not be taken for one that has arrived.
    for (int i = 0; i < 30; i++)
        person_goto_point(p);
    EXPECT_EQ(p->State, GOTO_POINT);
    EXPECT_NE(p->U.UPerson.PathIndex, 0);
}

// A walker blocked by a person side-steps even just after someone else's
// move met a door: the door mark tells of the walker's own move only.
TEST_F(Scripts, BlockedHeadOnSideStepsAfterAnotherPersonsDoor)
{
    s16 me = person(1, 5000, 5000);
    // Just 20 map units ahead while both have a radius of 32, so the very first step along X is
    // blocked.
    s16 ahead = person(2, 5020, 5000);
    Thing *p = &things[me];
    for (s16 i : {me, ahead}) {
        things[i].Radius = 32;
        things[i].Speed = 16;
    }
    give_path(p, {{6000, 5000}});
    p->State = GOTO_POINT;
    p->VX = 256;
    p->VZ = 0;
    p->U.UPerson.ComTimer = 20;
    p->U.UPerson.LastDist = 32000;
    word_1AA392 = 7;  // the collision vector of a door the last mover met
    person_goto_point(p);
    EXPECT_TRUE(p->Flag & PF_SIDESTEP);
    // The side-step lasts three turns; the timer's earlier value of 20 is replaced.
    EXPECT_EQ(p->U.UPerson.ComTimer, 3);
    // The mark is cleared for this walker's own move. If the old 7 stayed, the block would be
    // taken for a door and no side-step would follow.
    EXPECT_EQ(word_1AA392, 0);
}

TEST_F(Scripts, BlockedHeadOnTurnsAQuarterThenReverses)
{
    s16 me = person(1, 5000, 5000);
    s16 ahead = person(2, 5020, 5000);
    // Stands on the side the quarter turn leads to, towards smaller Z, so that the side-step is
    // blocked as well.
    s16 right = person(2, 5000, 4980);
    Thing *p = &things[me];
    for (s16 i : {me, ahead, right}) {
        things[i].Radius = 32;
        things[i].Speed = 16;
    }
    give_path(p, {{6000, 5000}});
    p->State = GOTO_POINT;
    p->VX = 256;
    p->VZ = 0;
    p->U.UPerson.ComTimer = 20;
    p->U.UPerson.LastDist = 32000;
    person_goto_point(p);
    EXPECT_TRUE(p->Flag & PF_SIDESTEP);
    EXPECT_EQ(p->VX, 0);
    EXPECT_EQ(p->VZ, -256); // (VX, VZ) became (VZ, -VX)
    EXPECT_EQ(p->U.UPerson.ComTimer, 3);
    EXPECT_EQ(p->U.UPerson.BumpCount, 2); // the bump itself and the side-step
    person_goto_point(p); // blocked again: reversed for three turns
    EXPECT_EQ(p->VX, 0);
    // Turned right round from (0, -256), away from the person on that side, and not back toward
    // the one ahead.
    EXPECT_EQ(p->VZ, 256);
    EXPECT_EQ(p->U.UPerson.ComTimer, 3);
    // Both turns were spent blocked or turning, so no step along X may have been taken.
    EXPECT_EQ(p->X, 5000 << 8);
}

TEST_F(Scripts, OrdersAreTakenOnlyInStatesThatAllowThem)
{
    s16 me = person(1, 1000, 1000, 1);
    Thing *p = &things[me];
    // The first rows differ by state, the last two by a flag in a state that would take the order.
    // State and flags can thus each refuse on their own.
    struct Case {
        s16 state;
        u32 flag;
        TqBool taken;
    } cases[] = {
        {NONE_STATE, 0, true},
        {WAIT, 0, true},
        {GOTO_PERSON, 0, true},
        {PROTECT_PERSON, 0, false},
        {KILL_PERSON, 0, false},
        {NONE_STATE, PF_WEAPON_CHARGED, false},
        {NONE_STATE, PF_SLEEPING, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.state * 1000 + (int)k.flag);
        p->State = k.state;
        p->Flag = k.flag;
        // Cleared before each order, since a GotoX left from an accepted order would make a
        // refused one look taken.
        p->U.UPerson.GotoX = 0;
        thing_goto_point(p, 2000, 1500);
        EXPECT_EQ(p->State == GOTO_POINT, k.taken);
        EXPECT_EQ(p->U.UPerson.GotoX == 2000, k.taken);
        // The walker's path is given back before the next case builds another.
        remove_path(p);
    }
    // While driving the order goes to the vehicle, which refuses here.
    s16 veh = make_thing(TT_VEHICLE, 40, 1000, 1000);
    p->Flag = PF_IN_VEHICLE;
    p->U.UPerson.Vehicle = veh;
    p->State = DRIVING_VEHICLE;
    thing_goto_point(p, 2000, 1500);
    // The refusal shows as a flag on the person; the driver keeps driving and does not get out to
    // walk.
    EXPECT_TRUE(p->Flag2 & PF2_NO_ROUTE);
    EXPECT_EQ(p->State, DRIVING_VEHICLE);
}

TEST_F(Scripts, DirectionOrdersTurnAChargingAgentAndStepOthers)
{
    s16 me = person(1, 1000, 1000, 1);
    Thing *p = &things[me];
    // With the weapon charged the order only turns the agent on the spot. After the flag is
    // cleared below, the same kind of order makes it step.
    p->Flag = PF_WEAPON_CHARGED;
    p->State = WAIT;
    p->U.UPerson.Angle = 0;
    thing_goto_point_rel(p, 256, 0); // towards +X
    EXPECT_EQ(p->U.UPerson.Angle, 2);
    EXPECT_EQ(p->State, WAIT);
    p->Flag = 0;
    thing_goto_point_rel_fast(p, 0, -256, 0);
    EXPECT_EQ(p->State, GOTO_POINT_REL);
    EXPECT_EQ(p->VZ, -256);
    EXPECT_TRUE(p->Flag2 & PF2_RUNNING);
    EXPECT_EQ(p->U.UPerson.AnimMode, 19);
}

// An agent's go-to orders keep the face its player's go-to marker stands
// on: a ground point or a step clears it, a point on a face sets it.
TEST_F(Scripts, GotoOrdersKeepThePlayersMarkerFace)
{
    s16 me = person(1, 1000, 1000, 1);
    Thing *p = &things[me];
    p->Flag = PF_PLAYER_AGENT;
    // For an agent outside a script ComCur is player * 4 + slot. The value 6 means player 1, slot
    // 2, and that is how the order finds whose marker to change.
    p->U.UPerson.ComCur = 1 * 4 + 2;
    p->State = WAIT;
    // A value that neither order sets, so a marker the order failed to touch cannot pass for a
    // cleared one.
    players[1].ShotFace = -7;
    thing_goto_point(p, 2000, 1500);
    EXPECT_EQ(players[1].ShotFace, 0);
    remove_path(p);
    // The order before left the agent walking, so it is put back into WAIT and each order starts
    // from the same state.
    p->State = WAIT;
    thing_goto_point_on_face(p, 1200, 1000, 5);
    EXPECT_EQ(p->State, GOTO_POINT);
    EXPECT_EQ(players[1].ShotFace, 5);
    remove_path(p);
    p->State = WAIT;
    thing_goto_point_rel(p, 256, 0);
    EXPECT_EQ(players[1].ShotFace, 0);
    // Someone else's walk leaves the marker alone.
    s16 civ = person(2, 1100, 1000);
    players[1].ShotFace = -7;
    // The civilian has the same number in ComCur but not the PF_PLAYER_AGENT flag. The number must
    // then not be read as a player and slot.
    things[civ].U.UPerson.ComCur = 1 * 4 + 2;
    things[civ].State = WAIT;
    thing_goto_point(&things[civ], 2000, 1500);
    EXPECT_EQ(players[1].ShotFace, -7);
    remove_path(&things[civ]);
    players[1].ShotFace = 0;
}

TEST_F(Scripts, ReturnToPointTakesTheStoredSpot)
{
    s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    p->Flag |= PF_RETURN_POINT;
    // While PF_RETURN_POINT is set, VY is not a speed but the packed spot: x in the upper 16 bits
    // and z in the lower 16.
    p->VY = (1234 << 16) | 4321;
    peep_return_to_point(p);
    EXPECT_EQ(p->State, GOTO_POINT);
    EXPECT_EQ(p->U.UPerson.GotoX, 1234);
    EXPECT_EQ(p->U.UPerson.GotoZ, 4321);
    EXPECT_TRUE(p->Flag & PF_INIT_COMMAND);
    // The flag goes down once the spot has been taken out, as VY must not be read as a point a
    // second time.
    EXPECT_FALSE(p->Flag & PF_RETURN_POINT);
    s16 agent = person(2, 1000, 1000, 1);
    // A player's agent is not sent back: the flag is dropped and the agent stays where it is, in
    // WAIT.
    things[agent].Flag = PF_PLAYER_AGENT | PF_RETURN_POINT;
    things[agent].State = WAIT;
    peep_return_to_point(&things[agent]);
    EXPECT_EQ(things[agent].State, WAIT);
    EXPECT_FALSE(things[agent].Flag & PF_RETURN_POINT);
}

TEST_F(Scripts, FollowingAPersonThatIsCaughtUpWith)
{
    // Within range: the walker stands ready; an agent keeps following, a
    // civilian whose walk ends there finishes its command.
    for (int agent = 0; agent < 2; agent++) {
        SCOPED_TRACE(agent);
        // Both rounds use fresh things, so the person and the target of the first round cannot get
        // in the way of the second.
        init_things();
        s16 me = person(1, 1000, 1000, agent ? 1 : 4);
        // The target is 50 map units away, well within the range of 2 * 64 = 128 set below.
        s16 target = person(3, 1050, 1000);
        Thing *p = &things[me];
        if (agent)
            p->Flag |= PF_PLAYER_AGENT;
        p->GotoThingIndex = target;
        p->State = GOTO_PERSON;
        p->U.UPerson.ComRange = 2;
        s32 d2 = person_goto_person_nav(p);
        // The function returns the square of the distance, 2500, not the distance itself.
        EXPECT_EQ(d2, 50 * 50);
        EXPECT_EQ(p->State, GOTO_PERSON);
        // The goal is taken from where the target stands now, even though no walking is needed to
        // reach it.
        EXPECT_EQ(p->U.UPerson.GotoX, 1050);
    }
}

} // namespace
