// The sample city and its level run in-process for a few hundred turns: the
// scripted walkers go round the buildings in their ways and arrive.
#include "thing_world_fixture.h"

#include <cstring>

#include "engine_records.h"
#include "fx_level.h"
#include "fx_map.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "lvobjctv.h"
#include "pathfind.h"
#include "people.h"
#include "trstate.h"

namespace {

class SampleWalk : public ThingWorld {
protected:
    std::vector<u8> page = std::vector<u8>(TEXTURE_PAGE_SIZE);
    std::vector<u8> buf;
    std::vector<Command> cmds = std::vector<Command>(3100);
    std::vector<Objective> lvl_objvs = std::vector<Objective>(LEVEL_OBJECTIVES_COUNT);
    std::vector<Objective> used_objvs = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    std::vector<Objective> objvs = std::vector<Objective>(OBJECTIVES_COUNT);
    std::vector<LevelMisc> miscs = std::vector<LevelMisc>(LEVEL_MISCS_COUNT);
    u32 old_cmd_limit = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        for (int i = 0; i < 6; i++)
            vec_tmap[i] = page.data();
        next_full_light = 0;
        game_commands = cmds.data();
        old_cmd_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        game_used_lvl_objectives = lvl_objvs.data();
        game_used_objectives = used_objvs.data();
        game_objectives = objvs.data();
        game_level_miscs = miscs.data();
        init_commands();
        next_used_objective = 1;
        next_objective = 1;
        next_local_mat = 1;
        current_map = 1;
        current_level = 1;
        level_deep_fix = 0;
        level_def = LevelDef{};
        stored_global3d_inuse = false;
    }

    void TearDown() override
    {
        debug_log_things = 0;
        for (int i = 0; i < 6; i++)
            vec_tmap[i] = nullptr;
        game_commands = nullptr;
        game_commands_limit = old_cmd_limit;
        game_used_lvl_objectives = nullptr;
        game_used_objectives = nullptr;
        game_objectives = nullptr;
        game_level_miscs = nullptr;
        u8 *heap_keep = game_user_heap;
        reset_memory_table();
        game_user_heap = heap_keep;
        triangulation_initialize();
        reset_peep_type_stats();
        ThingWorld::TearDown();
    }

    // The sample map in place with its fix-ups, then the sample level on it,
    // then what the level start resets for walking.
    void load_sample()
    {
        FxBytes image = fx_map_mad(fx_map_sample_with_meshes());
        buf = image;
        buf.resize(image.size() + MAD_MECH_ROOM);
        ASSERT_EQ(load_mad_pc_buffer(std::span<u8>(buf.data(), image.size()), buf.size(), "map001.mad"), 1);
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        unkn_lights_processing();
        FxBytes level = fx_sample_level();
        ASSERT_GT(load_level_pc_fixed(std::span<const u8>(level), "c001l001.dat", 0, 1), 0);
        init_my_paths();
        init_col_vects_linked_list();
        triangulation_select(1);
        // What the level start does for the scripts: no path yet, and every
        // person but the agents starts its first command.
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
            Thing *p = &things[i];
            if (p->Type != TT_PERSON)
                continue;
            p->U.UPerson.PathIndex = 0;
            p->U.UPerson.EffectiveGroup = p->U.UPerson.Group;
            if (p->Flag & PF_PLAYER_AGENT) {
                p->U.UPerson.ComCur = 0;
            } else {
                p->U.UPerson.ComCur = p->U.UPerson.ComHead;
                p->Flag |= PF_INIT_COMMAND;
            }
        }
    }

    Thing *walker_of(const FxSampleWalk &w)
    {
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
            Thing *p = &things[i];
            if (p->Type == TT_PERSON && p->U.UPerson.Group == 7 && (p->X >> 8) == w.FromX && (p->Z >> 8) == w.FromZ)
                return p;
        }
        return nullptr;
    }
};

// The sample buildings' footprints, cells [x1, x2) x [z1, z2).
bool inside_a_building(const Thing *p)
{
    static const s32 rects[FX_MAP_SAMPLE_BUILDINGS][4] = {{50, 50, 54, 56}, {70, 70, 76, 74}, {20, 80, 23, 83}};
    s32 x = p->X >> 8, z = p->Z >> 8;
    for (const auto &r : rects)
        if (x > r[0] * 256 && x < r[2] * 256 && z > r[1] * 256 && z < r[3] * 256)
            return true;
    return false;
}

TEST_F(SampleWalk, ScriptedWalkersGoRoundTheBuildingAndArrive)
{
    load_sample();
    debug_log_things = 0x1;
    Thing *walkers[FX_SAMPLE_LEVEL_WALKERS];
    for (int i = 0; i < FX_SAMPLE_LEVEL_WALKERS; i++) {
        walkers[i] = walker_of(fx_sample_level_walks[i]);
        ASSERT_NE(walkers[i], nullptr) << i;
    }
    s32 searches = nav_stats__ThisTurn;
    bool inside[FX_SAMPLE_LEVEL_WALKERS] = {};
    s32 arrived_turn[FX_SAMPLE_LEVEL_WALKERS] = {-1, -1, -1};
    for (int turn = 0; turn < 600; turn++) {
        process_things();
        gameturn++;
        for (int i = 0; i < FX_SAMPLE_LEVEL_WALKERS; i++) {
            const FxSampleWalk &w = fx_sample_level_walks[i];
            const Thing *p = walkers[i];
            inside[i] = inside[i] || inside_a_building(p);
            s32 dx = (p->X >> 8) - w.ToX, dz = (p->Z >> 8) - w.ToZ;
            // The walk ends within its GO_TO_POINT radius (2 x 64 map units).
            if (arrived_turn[i] < 0 && dx * dx + dz * dz < 128 * 128)
                arrived_turn[i] = turn;
        }
    }
    for (int i = 0; i < FX_SAMPLE_LEVEL_WALKERS; i++) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(inside[i]);
        EXPECT_GE(arrived_turn[i], 0);
    }
    EXPECT_GE(nav_stats__ThisTurn - searches, FX_SAMPLE_LEVEL_WALKERS);
    // Every walker's script start is in the log.
    std::string log = log_text();
    for (int i = 0; i < FX_SAMPLE_LEVEL_WALKERS; i++) {
        std::string line = "inits TNG_CMD_GO_TO_POINT";
        EXPECT_NE(log.find("Thing " + std::string(thing_type_name(TT_PERSON, walkers[i]->SubType)) + " "
                      + std::to_string(walkers[i]->SelfIndex) + " " + line),
            std::string::npos)
            << log.substr(0, 2000);
    }
}

TEST_F(SampleWalk, TwoRunsFromOneSeedMatchTurnByTurn)
{
    // Walking, bumping and route searches give the same turns from the same
    // seed: the checksums and the generator agree turn by turn.
    std::vector<u32> checksums[2], seeds[2];
    s32 searches[2] = {};
    for (int run = 0; run < 2; run++) {
        init_things();
        load_sample();
        lqSeed = 0x2468ACEu;
        gameturn = 0;
        s32 before = nav_stats__ThisTurn;
        for (int turn = 0; turn < 300; turn++) {
            process_things();
            checksums[run].push_back(ingame.TurnChecksum);
            seeds[run].push_back(lqSeed);
            gameturn++;
        }
        searches[run] = nav_stats__ThisTurn - before;
    }
    EXPECT_EQ(checksums[0], checksums[1]);
    EXPECT_EQ(seeds[0], seeds[1]);
    EXPECT_NE(seeds[0].front(), seeds[0].back()) << "the scientist's speech draws";
    EXPECT_NE(checksums[0].front(), checksums[0].back()) << "the walkers moved";
    EXPECT_EQ(searches[0], searches[1]);
    EXPECT_GE(searches[0], FX_SAMPLE_LEVEL_WALKERS);
}

} // namespace
