// Level files: the reader over files made by the independent writer, its
// fix-ups, corrupt files, the unique-id and nearest-building searches.
#include "thing_world_fixture.h"

#include <cstring>

#include "engine_records.h"
#include "enginexpl.h"
#include "thing_process.h"
#include "weapon.h"
#include "enginprim.h"
#include "fx_level.h"
#include "fx_primveh.h"
#include "lvfiles.h"
#include "lvobjctv.h"
#include "campaign.h"
#include "object_pools.h"
#include "vehmech.h"
#include "people.h"
#include "search.h"
#include "bang.h"

namespace {

class Levels : public ThingWorld {
protected:
    std::vector<Command> cmds = std::vector<Command>(3100);
    std::vector<Objective> lvl_objvs = std::vector<Objective>(LEVEL_OBJECTIVES_COUNT);
    std::vector<Objective> used_objvs = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    std::vector<Objective> objvs = std::vector<Objective>(OBJECTIVES_COUNT);
    std::vector<LevelMisc> miscs = std::vector<LevelMisc>(LEVEL_MISCS_COUNT);
    std::vector<Object> objects = std::vector<Object>(64);
    u32 old_cmd_limit = 0, old_obj_limit = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        game_commands = cmds.data();
        old_cmd_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        game_used_lvl_objectives = lvl_objvs.data();
        game_used_objectives = used_objvs.data();
        game_objectives = objvs.data();
        game_level_miscs = miscs.data();
        game_objects = objects.data();
        old_obj_limit = game_objects_limit;
        game_objects_limit = (u32)objects.size();
        init_commands();
        next_used_objective = 1;
        next_objective = 1;
        next_local_mat = 1;
        current_map = 1;
        current_level = 1;
        level_deep_fix = 0;
        level_def = LevelDef{};
        stored_global3d_inuse = false;
        // No template objects, as in a fresh process: the body tests below
        // give their own, which are gone after them.
        next_prim_object = 0;
    }

    void TearDown() override
    {
        game_commands = nullptr;
        game_commands_limit = old_cmd_limit;
        game_used_lvl_objectives = nullptr;
        game_used_objectives = nullptr;
        game_objectives = nullptr;
        game_level_miscs = nullptr;
        game_objects = nullptr;
        game_objects_limit = old_obj_limit;
        ThingWorld::TearDown();
    }

    s32 load(const FxBytes &bytes) { return load_level_pc_fixed(std::span<const u8>(bytes), "test.dat", 0, 1); }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }

    // Used list and count agree, and every used slot is off the free list.
    void expect_pools_consistent()
    {
        int n = 0;
        for (s16 i = things_used_head; i > 0 && n <= THINGS_LIMIT; i = things[i].ListNext)
            n++;
        EXPECT_EQ(n, things_used);
        int m = 0;
        for (s16 i = sthings_used_head; i < 0 && m <= STHINGS_LIMIT; i = sthings[i].ListNext)
            m++;
        EXPECT_EQ(m, sthings_used);
    }

    std::vector<s16> used_of_type(u8 type)
    {
        std::vector<s16> out;
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
            if (things[i].Type == type)
                out.push_back(i);
        return out;
    }

    static FxLevel basic_level(u32 version)
    {
        FxLevel lv;
        lv.Version = version;
        FxLevelThing p;
        p.Rec = fx_level_person(7, 101, 2, 8000, 9000, 1);
        lv.Things.push_back(p);
        FxLevelThing v;
        v.Rec = fx_level_vehicle(9, 102, 8200, 9000, 1);
        v.Matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        lv.Things.push_back(v);
        Command c{};
        c.Type = TNG_CMD_GO_TO_POINT;
        c.X = 100;
        c.Z = 200;
        lv.Commands.push_back(c);
        lv.SThings.push_back(fx_level_item(-3, 103, 8100, 9100, 2, TT_DROPPED_ITEM));
        Objective o{};
        o.Type = GAME_OBJ_TIME;
        o.Map = 1;
        o.Level = 1;
        o.Thing = 5;
        lv.Objectives.push_back(o);
        lv.UniqueId = 2000;
        lv.Def.PlayableGroups[0] = 2;
        lv.CamYaw = 321;
        return lv;
    }

    // A level loaded before the one under test, holding what a next level
    // must not keep: a playable group, a war flag and a misc with its
    // starting camera.
    static FxLevel level_before()
    {
        FxLevel lv = basic_level(18);
        lv.Def.PlayableGroups[1] = 5;
        lv.WarFlags[3].KillOnSight = 0x20;
        lv.Miscs[0].Type = LvMsc_MGUN;
        lv.Miscs[0].X = 4000;
        lv.Miscs[0].Z = 5000;
        return lv;
    }
};

TEST_F(Levels, FileNames)
{
    struct Case { u16 level; const char *name; };
    const Case cases[] = {
        {1, "levels/c007l001.dat"}, {15, "levels/c007l015.dat"},
        {16, "levels/c007l001.d1"}, {31, "levels/c007l001.d2"}, {30, "levels/c007l015.d1"},
    };
    for (const Case &c : cases) {
        char buf[64];
        level_file_name(buf, sizeof(buf), "levels", 7, c.level);
        EXPECT_STREQ(buf, c.name) << c.level;
    }
}

// Every version the writer knows reads back with the blocks that version has.
TEST_F(Levels, VersionsTable)
{
    struct Case {
        u32 version;
        int people, vehicles, items;
        u16 objectives; // fill mark
        u16 unique_id;
        s32 yaw;
    };
    const Case cases[] = {
        {18, 1, 1, 1, 2, 2000, 321}, {16, 1, 1, 1, 2, 2000, 321}, {13, 1, 1, 1, 2, 2000, 0},
        {11, 1, 1, 1, 2, 2000, 0}, {7, 1, 1, 1, 2, 2000, 0}, {4, 1, 1, 1, 1, 1000, 0},
        {0, 0, 0, 0, 1, 1000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        init_things();
        init_commands();
        build_same_type_headers();
        game_level_unique_id = 1000;
        // As the turn keys left it in the last mission: a file without its
        // own view angle starts at the program start's.
        engn_cam_yaw = 777;
        next_local_mat = 1;
        FxBytes bytes = fx_level_bytes(basic_level(c.version));
        EXPECT_EQ(load(bytes), (s32)c.version);
        EXPECT_EQ((int)used_of_type(TT_PERSON).size(), c.people);
        EXPECT_EQ((int)used_of_type(TT_VEHICLE).size(), c.vehicles);
        EXPECT_EQ((int)sthings_used, c.items);
        EXPECT_EQ(next_command, (c.version == 4) ? 3 : 2); // version 4 people get a wander command
        EXPECT_EQ(game_commands[1].Type, TNG_CMD_GO_TO_POINT);
        EXPECT_EQ(next_used_lvl_objective, c.objectives);
        EXPECT_EQ(game_level_unique_id, c.unique_id);
        EXPECT_EQ(engn_cam_yaw, c.yaw);
        expect_pools_consistent();
        if (c.version >= 13 && c.vehicles) {
            s16 v = used_of_type(TT_VEHICLE)[0];
            EXPECT_EQ(things[v].U.UVehicle.MatrixIndex, 1);
            EXPECT_EQ(local_mats[1].R[2][2], 9);
            EXPECT_EQ(things[v].SelfIndex, v);
            EXPECT_EQ(thing_unique_id(v), 102);
        }
        // Version 4 files hold no person scripts: the wander command is added.
        if (c.version == 4) {
            s16 p = used_of_type(TT_PERSON)[0];
            ASSERT_GT(things[p].U.UPerson.ComHead, 0);
            EXPECT_EQ(game_commands[things[p].U.UPerson.ComHead].Type, TNG_CMD_WAND_TIME);
            EXPECT_EQ(game_commands[things[p].U.UPerson.ComHead].Time, 9999);
        }
    }
}

// A file of an old format keeps nothing of the level loaded before it: the
// blocks its format lacks start empty.
TEST_F(Levels, AnOldFormatKeepsNothingOfTheLastLevel)
{
    struct Case {
        u32 version;
        TqBool def, war_flags; // the format holds the block
    };
    const Case cases[] = {{9, true, true}, {2, true, false}, {1, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const FxLevel last = level_before();
        init_things();
        init_commands();
        ASSERT_EQ(load(fx_level_bytes(last)), 18);
        s16 cx = 0, cz = 0;
        ASSERT_TRUE(level_misc_get_starting_camera_pos(&cx, &cz));
        FxLevel old = basic_level(c.version);
        old.Def.PlayableGroups[2] = 7;
        old.WarFlags[4].KillOnSight = 0x10;
        init_things();
        init_commands();
        ASSERT_EQ(load(fx_level_bytes(old)), (s32)c.version);
        EXPECT_EQ(level_def.PlayableGroups[1], 0);
        EXPECT_EQ(level_def.PlayableGroups[2], c.def ? 7 : 0);
        EXPECT_EQ(war_flags[3].KillOnSight, 0u);
        EXPECT_EQ(war_flags[4].KillOnSight, c.war_flags ? 0x10u : 0u);
        EXPECT_EQ(game_level_miscs[0].Type, LvMsc_NONE);
        EXPECT_FALSE(level_misc_get_starting_camera_pos(&cx, &cz));
    }
}

// A file cut short keeps nothing of the level loaded before it either: the
// blocks it never reached start empty, wherever the cut falls.
TEST_F(Levels, AFileCutShortKeepsNothingOfTheLastLevel)
{
    FxLevel last = level_before();
    last.Objectives.resize(4, last.Objectives[1]);
    for (Objective &o : last.Objectives)
        o.Thing = 77;
    FxLevelBlocks blocks;
    const FxBytes next = fx_level_bytes(basic_level(18), &blocks);
    for (size_t b = 0; b < blocks.Starts.size(); b++) {
        const size_t cut = blocks.Starts[b] + 1;
        if (cut >= next.size())
            continue;
        SCOPED_TRACE(cut);
        init_things();
        init_commands();
        ASSERT_EQ(load(fx_level_bytes(last)), 18);
        init_things();
        init_commands();
        load(FxBytes(next.begin(), next.begin() + (std::ptrdiff_t)cut));
        EXPECT_EQ(level_def.PlayableGroups[1], 0);
        EXPECT_EQ(war_flags[3].KillOnSight, 0u);
        EXPECT_EQ(game_level_miscs[0].Type, LvMsc_NONE);
        s16 cx = 0, cz = 0;
        EXPECT_FALSE(level_misc_get_starting_camera_pos(&cx, &cz));
        EXPECT_LE(next_used_lvl_objective, 2);
        for (u16 i = 1; i < next_used_lvl_objective; i++) // slot 0 is no objective
            EXPECT_NE(game_used_lvl_objectives[i].Thing, 77) << i;
    }
}

TEST_F(Levels, RecordRepairs)
{
    FxLevel lv = basic_level(17);
    lv.Things.clear();
    FxLevelThing hidden;
    hidden.Rec = fx_level_person(3, 200, 1, 5000, 5000, 1);
    hidden.Rec.Flag = 0x2000000;
    FxLevelThing near_edge;
    near_edge.Rec = fx_level_person(4, 201, 40, 0, 0, 1);
    near_edge.Rec.Z = 0x8000;
    near_edge.Rec.X = 0x900000;
    lv.Things = {hidden, near_edge};
    lv.SThings = {fx_level_item(-1, 300, 1000, 1000, 3, TT_CARRIED_ITEM),
        fx_level_item(-2, 301, 1000, 1000, 6, TT_NONE)};
    lv.Def.PlayableGroups[1] = 77;
    lv.WarFlags[3].Guardians[2] = 99;
    lv.WarFlags[3].Guardians[7] = 32;
    lv.WarFlags[3].Guardians[1] = 31;
    ASSERT_EQ(load(fx_level_bytes(lv)), 17);

    std::vector<s16> people = used_of_type(TT_PERSON);
    ASSERT_EQ(people.size(), 1u); // the hidden person's slot is free again
    EXPECT_EQ(things_used, 1);
    const Thing &p = things[people[0]];
    EXPECT_EQ(p.Z, 0x18000);
    EXPECT_EQ(p.X, 0x400000);
    EXPECT_EQ(p.U.UPerson.Group, 0);
    EXPECT_EQ(p.U.UPerson.EffectiveGroup, 0);
    EXPECT_TRUE(p.Flag & TngF_Unkn0004);
    // Carried items never appear; a type-0 record of version 17 is an item.
    ASSERT_EQ(sthings_used, 1);
    const SimpleThing &s = sthings[sthings_used_head];
    EXPECT_EQ(s.Type, TT_DROPPED_ITEM);
    EXPECT_EQ(s.SubType, 2);
    EXPECT_EQ(level_def.PlayableGroups[1], 0);
    EXPECT_EQ(war_flags[3].Guardians[2], 0);
    EXPECT_EQ(war_flags[3].Guardians[7], 0);
    EXPECT_EQ(war_flags[3].Guardians[1], 31);
    expect_pools_consistent();
}

// A smoke generator's period comes from the file: one below 1 is logged and
// becomes 1, so that its next interval is defined. A person saved frozen by a
// strand is loaded without the freeze (no strand holds it).
TEST_F(Levels, SmokeGeneratorPeriodAndFrozenPersons)
{
    struct Case {
        s16 period, loaded;
        bool logged;
    };
    const Case cases[] = {{0, 1, true}, {-1, 1, true}, {1, 1, false}, {32767, 32767, false}};
    FxLevel lv = basic_level(18);
    lv.Things.clear();
    FxLevelThing frozen;
    frozen.Rec = fx_level_person(3, 200, 1, 5000, 5000, 1);
    frozen.Rec.Flag2 = PF2_FROZEN | 0x01000000;
    lv.Things = {frozen};
    for (size_t i = 0; i < std::size(cases); i++) {
        SimpleThing g = fx_level_item((s16)(-1 - (s16)i), (u16)(320 + i), 1000, 1000, 0, TT_SMOKE_GENERTR);
        g.U.UEffect.AZ = cases[i].period;
        lv.SThings.push_back(g);
    }
    ASSERT_EQ(load(fx_level_bytes(lv)), 18);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].period);
        s16 g = search_things_for_uniqueid((u16)(320 + i), 0);
        ASSERT_LT(g, 0);
        EXPECT_EQ(sthings[g].U.UEffect.AZ, cases[i].loaded);
        const std::string line = "Smoke generator SThing(" + std::to_string(-1 - (int)i) + "," + std::to_string(320 + i)
            + ") in \"test.dat\" has period " + std::to_string(cases[i].period);
        EXPECT_EQ(logged(line), cases[i].logged);
    }
    std::vector<s16> people = used_of_type(TT_PERSON);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(things[people[0]].Flag2 & PF2_FROZEN, 0u);
    EXPECT_NE(things[people[0]].Flag2 & 0x01000000u, 0u) << "the bits a level keeps stay";
}

// A stored bang names puff and fragment chains that the level start frees:
// it keeps none, and the thing world removes it on its first turn.
TEST_F(Levels, StoredBangKeepsNoChains)
{
    FxLevel lv = basic_level(18);
    SimpleThing bang = fx_level_item(-1, 310, 1000, 1000, 0, TT_BANG);
    bang.U.UEffect.ShrapnelHead = 7;
    bang.U.UEffect.PhwoarHead = 1;
    lv.SThings = {bang};
    ASSERT_EQ(load(fx_level_bytes(lv)), 18);
    auto used_bangs = [] {
        std::vector<s16> out;
        for_each_used_sthing([&out](s16 i) {
            if (sthings[i].Type == TT_BANG)
                out.push_back(i);
            return true;
        });
        return out;
    };
    std::vector<s16> bangs = used_bangs();
    ASSERT_EQ(bangs.size(), 1u);
    EXPECT_EQ(sthings[bangs[0]].U.UEffect.ShrapnelHead, 0);
    EXPECT_EQ(sthings[bangs[0]].U.UEffect.PhwoarHead, 0);
    bang_init();
    process_sthing(&sthings[bangs[0]], bangs[0]);
    EXPECT_TRUE(used_bangs().empty());
    EXPECT_EQ(phwoar_num_free, PHWOARS_COUNT - 1) << "the pools stay whole";
    expect_pools_consistent();
}

// A level whose file holds no counter starts it at the least a file's
// counter is given, whatever the last level left.
TEST_F(Levels, ALevelWithoutItsCounterStartsItAtTheLeast)
{
    for (u32 version : {4u, 0u}) {
        init_things();
        game_level_unique_id = 3000;
        load(fx_level_bytes(basic_level(version)));
        EXPECT_EQ(game_level_unique_id, 1000) << "version " << version;
    }
}

TEST_F(Levels, UniqueIdCounter)
{
    const std::pair<u16, u16> cases[] = {{500, 1000}, {999, 1000}, {1000, 1000}, {9000, 9000}, {9001, 4000}};
    for (auto [in, out] : cases) {
        init_things();
        FxLevel lv = basic_level(18);
        lv.UniqueId = in;
        load(fx_level_bytes(lv));
        EXPECT_EQ(game_level_unique_id, out) << in;
    }
}

// Files cut anywhere: each block's cut gives a log line, the pools stay
// consistent and nothing half-read is placed.
TEST_F(Levels, CutInEveryBlock)
{
    FxLevelBlocks blocks;
    FxBytes full = fx_level_bytes(basic_level(18), &blocks);
    ASSERT_GT(blocks.Starts.size(), 10u);
    for (size_t b = 0; b < blocks.Starts.size(); b++) {
        for (size_t extra : {size_t(1), size_t(3)}) {
            size_t cut = blocks.Starts[b] + extra;
            if (cut >= full.size())
                continue;
            SCOPED_TRACE(cut);
            init_things();
            init_commands();
            LqErrorLogReset();
            LqErrorLogSetup(log_dir.c_str(), nullptr, 1);
            FxBytes part(full.begin(), full.begin() + (std::ptrdiff_t)cut);
            load(part);
            std::string log = log_text();
            EXPECT_TRUE(log.find("cut short") != std::string::npos || log.find("truncated") != std::string::npos)
                << log;
            expect_pools_consistent();
        }
    }
}

TEST_F(Levels, HugeCountsAndManyVehicles)
{
    {
        FxLevel lv = basic_level(18);
        lv.ThingCountOverride = 65535;
        load(fx_level_bytes(lv));
        EXPECT_TRUE(logged("cut short in things"));
        expect_pools_consistent();
    }
    {
        init_things();
        init_commands();
        FxLevel lv = basic_level(18);
        lv.CommandCountOverride = 65535;
        load(fx_level_bytes(lv));
        EXPECT_TRUE(logged("Restricting \"game_commands\", wanted 65535, limit 3100"));
        EXPECT_LE(next_command, 3100);
    }
    {
        // More objectives than the array holds: the surplus is read past and
        // the blocks after it still read right.
        init_things();
        FxLevel lv = basic_level(18);
        lv.Objectives.resize(25);
        load(fx_level_bytes(lv));
        EXPECT_TRUE(logged("Restricting \"used_lvl_objectives\", wanted 25, limit 20"));
        EXPECT_EQ(next_used_lvl_objective, 20);
        EXPECT_EQ(engn_cam_yaw, 321);
    }
    {
        // 101 vehicles: the matrix table holds 99 after slot 0; the rest are
        // dropped with a line and the file after them still reads right.
        init_things();
        next_local_mat = 1;
        FxLevel lv = basic_level(18);
        lv.Things.clear();
        for (int i = 0; i < 101; i++) {
            FxLevelThing v;
            v.Rec = fx_level_vehicle((s16)(i + 1), (u16)i, 1000 + 50 * i, 3000, 1);
            lv.Things.push_back(v);
        }
        load(fx_level_bytes(lv));
        EXPECT_TRUE(logged("vehicle matrices; vehicle Thing("));
        EXPECT_EQ(used_of_type(TT_VEHICLE).size(), 99u);
        EXPECT_EQ(next_local_mat, LOCAL_MATS_COUNT);
        EXPECT_EQ(next_command, 2);
        EXPECT_EQ(engn_cam_yaw, 321);
        expect_pools_consistent();
    }
    {
        // A version from the future reads every block the current one has.
        init_things();
        FxLevel lv = basic_level(18);
        FxBytes bytes = fx_level_bytes(lv);
        bytes[0] = 99;
        EXPECT_EQ(load(bytes), 99);
        EXPECT_EQ(engn_cam_yaw, 321);
    }
    {
        // The last record cut short is not placed.
        init_things();
        FxLevel lv = basic_level(18);
        lv.Things.resize(1);
        lv.Commands.clear();
        FxBytes bytes = fx_level_bytes(lv);
        size_t cut = 4 + 2 + 100;
        bytes.resize(cut);
        load(bytes);
        EXPECT_EQ(things_used, 0);
        EXPECT_TRUE(logged("cut short in things"));
    }
}

TEST_F(Levels, MatrixHeadingWithLargeValues)
{
    // Scaled together, large values give the heading of their ratio.
    EXPECT_EQ(level_matrix_heading(1 << 14, 1 << 14), level_matrix_heading(0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_EQ(level_matrix_heading(-(1 << 12), 1 << 13), level_matrix_heading(-(1 << 29), 1 << 30));
    EXPECT_LT(level_matrix_heading(INT32_MIN, 5), 2048);
}

TEST_F(Levels, LoadTwiceRestoresFillMarks)
{
    namespace fs = std::filesystem;
    fs::path dir = log_dir / "inst";
    ASSERT_EQ(fx_write_file(dir, "levels/c001l002.dat", fx_level_bytes(basic_level(18))), 1);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    ingame.Flags &= ~GamF_CampaignPlay;
    current_level = 0;
    next_local_mat = 5; // where the map left it
    load_level_pc(-2, 0, 1);
    EXPECT_EQ(current_level, 2);
    EXPECT_EQ(next_local_mat, 6);
    load_level_pc(-2, 0, 1);
    EXPECT_EQ(next_local_mat, 6);
    load_level_pc(-3, 0, 1);
    EXPECT_TRUE(logged("Could not open mission file, load skipped"));
    load_level_pc(0, 0, 1);
    EXPECT_TRUE(logged("Next level index is not positive, load skipped"));
    fs::current_path(old);
}

TEST_F(Levels, UniqueIdSearchOrder)
{
    s16 a = make_thing(TT_PERSON, 1, 1000, 1000);
    s16 b = make_thing(TT_VEHICLE, 1, 1000, 1000);
    s16 bld = make_thing(TT_BUILDING, 1, 1000, 1000);
    set_thing_unique_id(a, 55);
    set_thing_unique_id(b, 55);
    set_thing_unique_id(bld, 56);
    // Used list from its head: b was taken last, so it comes first.
    EXPECT_EQ(search_things_for_uniqueid(55, 1), b);
    EXPECT_EQ(search_things_for_uniqueid(56, 1), 0); // buildings never match
    s16 s1 = make_sthing(TT_DROPPED_ITEM, 1, 1000, 1000);
    s16 s2 = make_sthing(TT_DROPPED_ITEM, 1, 1000, 1000);
    sthings[s1].U.UEffect.UniqueID = 77;
    sthings[s2].U.UEffect.UniqueID = 77;
    // The last in used-list order: s1, taken first, lies last.
    EXPECT_EQ(search_things_for_uniqueid(77, 0), s1);
    EXPECT_EQ(search_things_for_uniqueid(78, 0), 0);
}

// Level files carry a vehicle's unique id in the bytes where road driving
// later keeps its step count and drop-off fraction: writing those leaves the
// id the level gave, by which objectives and debug texts find the vehicle.
TEST_F(Levels, VehicleKeepsItsUniqueIdWhileDriving)
{
    next_local_mat = 1;
    ASSERT_EQ(load(fx_level_bytes(basic_level(18))), 18);
    s16 v = used_of_type(TT_VEHICLE)[0];
    s16 p = used_of_type(TT_PERSON)[0];
    ASSERT_EQ(search_things_for_uniqueid(102, 1), v);
    things[v].U.UVehicle.StepCount = 0x93;
    things[v].U.UVehicle.DropFraction = 200;
    EXPECT_EQ(search_things_for_uniqueid(102, 1), v);
    EXPECT_EQ(search_things_for_uniqueid(101, 1), p);
    EXPECT_EQ(search_things_for_uniqueid(0x93 | (200 << 8), 1), 0);
    // A thing made later in the vehicle's slot does not take over its id.
    delete_node(&things[v]);
    remove_thing(v);
    ASSERT_EQ(make_thing(TT_PERSON, 1, 1000, 1000), v);
    EXPECT_EQ(search_things_for_uniqueid(102, 1), 0);
}

TEST_F(Levels, NearestObject)
{
    // Buildings are found by their object's position, not the thing's.
    s16 b1 = make_thing(TT_BUILDING, 32, 10000, 10000);
    s16 b2 = make_thing(TT_BUILDING, 5, 10100, 10000);
    s16 far = make_thing(TT_BUILDING, 5, 10000 + 21 * 256, 10000);
    things[b1].U.UObject.Object = 1;
    objects[1].MapX = 12000;
    objects[1].MapZ = 10000;
    things[b2].U.UObject.Object = 2;
    objects[2].MapX = 10100;
    objects[2].MapZ = 10000;
    things[far].U.UObject.Object = 3;
    objects[3].MapX = 10000;
    objects[3].MapZ = 10000;
    EXPECT_EQ(find_nearest_object2(10000, 10000, 0), b2);
    EXPECT_EQ(find_nearest_object2(10000, 10000, 32), b1);
    EXPECT_EQ(find_nearest_object2(10000, 10000, 40), 0);
    EXPECT_EQ(find_nearest_object2(0, 0, 0), 0);
}

TEST_F(Levels, DeepFixSwitchesToAgentGroup)
{
    FxLevel lv = basic_level(18);
    lv.Things.clear();
    for (int i = 0; i < 4; i++) {
        FxLevelThing t;
        t.Rec = fx_level_person((s16)(i + 1), (u16)i, 6, 3000 + 100 * i, 3000, 1);
        lv.Things.push_back(t);
    }
    lv.Def.PlayableGroups[0] = 3; // nobody in group 3
    level_deep_fix = 1;
    load(fx_level_bytes(lv));
    level_deep_fix = 0;
    EXPECT_EQ(level_def.PlayableGroups[0], 6);
    EXPECT_TRUE(logged("Local player group 3 has no team; switching to better group 6"));
}

TEST_F(Levels, ObjectiveFixupOnLoad)
{
    FxLevel lv = basic_level(18);
    Objective dead{};
    dead.Type = GAME_OBJ_P_DEAD;
    dead.Thing = 7; // slot in the file; found again by its unique id
    dead.UniqueID = 101;
    Objective lost{};
    lost.Type = GAME_OBJ_DESTROY_V;
    lost.Thing = 9;
    lost.UniqueID = 999;
    lv.Objectives.push_back(dead);
    lv.Objectives.push_back(lost);
    load(fx_level_bytes(lv));
    ASSERT_EQ(next_used_lvl_objective, 4);
    s16 person = used_of_type(TT_PERSON)[0];
    EXPECT_EQ(game_used_lvl_objectives[2].Thing, person);
    EXPECT_EQ(game_used_lvl_objectives[2].Map, 1);
    EXPECT_EQ(game_used_lvl_objectives[3].Thing, 0);
    EXPECT_TRUE(logged("ObjvUL3 = GAME_OBJ_DESTROY_V Thing(9,999) not found"));
}

// A mission's objectives name the level file's things by their indices in the
// file; each start of the level binds them to the slots the things took, the
// second start as the first, the person kind's second thing too.
TEST_F(Levels, MissionObjectivesBindToTheSameThingsOnEveryStart)
{
    namespace fs = std::filesystem;
    FxLevel lv;
    lv.Version = 18;
    // File indices taken in reverse: a slot number is another thing's index.
    for (s16 i = 0; i < 4; i++) {
        FxLevelThing p;
        p.Rec = fx_level_person((s16)(4 - i), (u16)(101 + i), (u8)(2 + i), 3000 + 200 * i, 3000, 1);
        lv.Things.push_back(p);
    }
    lv.Def.PlayableGroups[0] = 2;
    fs::path dir = log_dir / "inst";
    ASSERT_EQ(fx_write_file(dir, "levels/c001l002.dat", fx_level_bytes(lv)), 1);
    // The mission of map 1, level 2, with a person near another (kind 4), a
    // group near a thing (kind 5) and a group persuaded by a person (kind 23).
    const u16 saved_next_mission = next_mission;
    const Mission saved_mission = mission_list[1];
    next_mission = 2;
    mission_list[1] = Mission{};
    mission_list[1].MapNo = 1;
    mission_list[1].LevelNo = 2;
    const u16 near = add_used_objective(1, 2), mem = add_used_objective(1, 2), pers = add_used_objective(1, 2);
    Objective &o_near = game_used_objectives[near], &o_mem = game_used_objectives[mem],
              &o_pers = game_used_objectives[pers];
    o_near.Type = GAME_OBJ_P_NEAR;
    o_near.Thing = 4; // file index 4: uid 101
    o_near.UniqueID = 101;
    o_near.Y = 3; // uid 102
    o_near.Radius = 256;
    o_near.Next = mem;
    o_mem.Type = GAME_OBJ_MEM_G_NEAR;
    o_mem.Thing = 2; // uid 103
    o_mem.Arg2 = 5;
    o_mem.Y = 1;
    o_mem.Radius = 256;
    o_mem.Next = pers;
    o_pers.Type = GAME_OBJ_P_PERS_G;
    o_pers.Thing = 4; // group 4
    o_pers.Arg2 = 1;  // uid 104
    mission_list[1].SuccessHead = near;
    fs::path old = fs::current_path();
    fs::current_path(dir);
    ingame.Flags &= ~GamF_CampaignPlay;
    for (int play = 1; play <= 2; play++) {
        SCOPED_TRACE(play);
        init_things();
        load_level_pc(-2, 1, 0); // a start from the menus binds the mission's objectives
        auto slot_of = [](u16 uid) { return search_things_for_uniqueid((s16)uid, 1); };
        ASSERT_NE(slot_of(101), 0);
        EXPECT_NE(slot_of(101), 4) << "slots differ from file indices";
        EXPECT_EQ(o_near.Thing, slot_of(101));
        EXPECT_EQ(o_near.Y, slot_of(102));
        EXPECT_EQ(o_mem.Thing, slot_of(103));
        EXPECT_EQ(o_mem.Arg2, 5);
        EXPECT_EQ(o_pers.Thing, 4);
        EXPECT_EQ(o_pers.Arg2, slot_of(104));
    }
    fs::current_path(old);
    mission_list[1] = saved_mission;
    next_mission = saved_next_mission;
}

TEST_F(Levels, SampleLevelOnZeroMap)
{
    mech_reset_log();  // the run's one line for the missing mech block is still to come
    FxBytes bytes = fx_sample_level();
    EXPECT_EQ(load(bytes), 18);
    // Four agents, three civilians, the guard, the walkers, the civilian
    // waiting at the station, the two in the shuttle loader's cell, the
    // civilian who drives into the parking bay and the drivers of the road's
    // three cars, the tank and the mech.
    EXPECT_EQ(used_of_type(TT_PERSON).size(), 15u + FX_SAMPLE_LEVEL_WALKERS + FX_SAMPLE_POD_RIDERS);
    // Two road cars on the lane, one parked, a tank, armed with its turret
    // thing, a flyer, the boat in the harbour, the mech and the civilian's
    // car in the cross street.
    EXPECT_EQ(used_of_type(TT_VEHICLE).size(), 8u);
    EXPECT_EQ(used_of_type(TT_VEH_TURRET).size(), 1u);
    // The dropped item: a level holds items only, and its loader warns of
    // nothing else (the statics on the tank's way are the map's).
    EXPECT_EQ(sthings_used, 1);
    EXPECT_FALSE(logged("SThing(")) << log_text();
    EXPECT_EQ(next_used_lvl_objective, 3);
    EXPECT_EQ(level_def.PlayableGroups[0], 0);
    // No template objects are loaded here, so the car's body alone is refused;
    // the zero map has no mounted gun for the level's gun record, and no
    // mech block: the mech stays a plain vehicle.
    const char *gun_line = "level_misc_update: Invalid \"level_miscs\" entry 0 type 1";
    const char *mech_lines[] = {"init_mech: No mech block behind the map",
        "mech_unkn_func_09: Mech Thing(15) built without the mech block"};
    EXPECT_TRUE(logged(gun_line));
    // The missing block is told once a run, by whichever load of a level
    // with a mech comes first; the mech's own line comes with every load.
    EXPECT_TRUE(logged(mech_lines[1])) << mech_lines[1];
    std::string errors;
    std::istringstream lines(log_text());
    for (std::string line; std::getline(lines, line);)
        if (line.find("Error") != std::string::npos && line.find("copy_prim_obj_to_game_object: Template") == std::string::npos
            && line.find(gun_line) == std::string::npos && line.find(mech_lines[0]) == std::string::npos
            && line.find(mech_lines[1]) == std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
    expect_pools_consistent();
}

// Every agent of the sample level's playable group carries a weapon, so that
// each agent's button shows one when the level is played alone.
TEST_F(Levels, SampleLevelArmsEveryAgent)
{
    load(fx_sample_level());
    int agents = 0;
    for (s16 t : used_of_type(TT_PERSON)) {
        if (things[t].U.UPerson.Group != level_def.PlayableGroups[0])
            continue;
        agents++;
        EXPECT_NE(things[t].U.UPerson.WeaponsCarried, 0u) << "agent Thing(" << t << ")";
    }
    EXPECT_EQ(agents, 4);
}

// A world with the template objects loaded, so that vehicles get bodies.
class LevelBodies : public Levels, protected ObjectPools {
protected:
    void SetUp() override
    {
        Levels::SetUp();
        give_objects({0, 2000, 1000, 1000, 1000, 500, 500});
        give_prims();
        FxBytes prim = fx_primveh_bytes(fx_primveh_sample());
        ASSERT_EQ(primveh_parse(prim, "qdata/primveh.obj"), 1);
    }

    void TearDown() override
    {
        reset_memory_table();
        Levels::TearDown();
    }

    static FxLevel one_car()
    {
        FxLevel lv = basic_level(18);
        lv.Things.erase(lv.Things.begin());
        return lv;
    }
};

TEST_F(LevelBodies, VehicleBodyKeepsOnlyPointNormals)
{
    // Something already in the normals: the body's come after it.
    next_normal = 40;
    ASSERT_EQ(load(fx_level_bytes(one_car())), 18);
    std::vector<s16> cars = used_of_type(TT_VEHICLE);
    ASSERT_EQ(cars.size(), 1u);
    s16 obj = things[cars[0]].U.UVehicle.Object;
    ASSERT_GT(obj, 0);
    const Object &o = game_objects[obj];
    EXPECT_EQ(game_objects[obj].ThingIndex, cars[0]);
    // The copy's face normals are gone; a point normal per corner of the box
    // follows straight after what was there.
    EXPECT_EQ(object_first_point_normal(o), 40);
    EXPECT_EQ(object_end_point_normal(o), next_normal);
    EXPECT_EQ(next_normal, 40 + (o.EndPoint - o.StartPoint + 1));
    ASSERT_GT(o.NumbFaces4, 0);
    for (s32 i = 0; i < o.NumbFaces4; i++)
        for (u16 n : game_object_faces4[o.StartFace4 + i].PointNormal) {
            EXPECT_GE(n, 40);
            EXPECT_LT(n, next_normal);
        }
    for (s32 i = 0; i < o.NumbFaces; i++)
        for (u16 n : game_object_faces3[o.StartFace + i].PointNormal) {
            EXPECT_GE(n, 40);
            EXPECT_LT(n, next_normal);
        }
}

TEST_F(LevelBodies, LoadAgainRestoresNormalAndTextureMarks)
{
    namespace fs = std::filesystem;
    fs::path dir = log_dir / "inst";
    ASSERT_EQ(fx_write_file(dir, "levels/c001l002.dat", fx_level_bytes(one_car())), 1);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    ingame.Flags &= ~GamF_CampaignPlay;
    current_level = 0;
    next_floor_texture = 9;   // where the map left them
    next_face_texture = 7;
    next_normal = 30;
    load_level_pc(-2, 0, 1);
    const u16 normal = next_normal, face_tex = next_face_texture, floor_tex = next_floor_texture;
    EXPECT_GT(normal, 30);
    EXPECT_GT(face_tex, 7);
    EXPECT_EQ(stored_g3d_next_normal, 30);
    EXPECT_EQ(stored_g3d_next_face_texture, 7);
    EXPECT_EQ(stored_g3d_next_floor_texture, 9);
    // What the first level added is dropped before the second load.
    next_floor_texture += 5;
    next_face_texture += 5;
    next_normal += 5;
    load_level_pc(-2, 0, 1);
    EXPECT_EQ(next_normal, normal);
    EXPECT_EQ(next_face_texture, face_tex);
    EXPECT_EQ(next_floor_texture, floor_tex);
    fs::current_path(old);
}

TEST_F(Levels, DebugWalkChangesNothing)
{
    load(fx_level_bytes(basic_level(18)));
    ASSERT_GT(things_used, 0);
    std::vector<u8> before = heap;
    EXPECT_EQ(debug_level(), (u32)things_used);
    EXPECT_EQ(heap, before);
    // A broken used list: the walk still ends.
    things[things_used_head].ListNext = things_used_head;
    EXPECT_LE(debug_level(), (u32)things_used);
}

} // namespace
