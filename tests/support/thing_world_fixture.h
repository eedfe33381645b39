// A small synthetic world for the thing world suites: the user heap with the
// thing pools, a flat map, a few collision columns, an animation start table
// whose entry i is 10000 + i, and the error log in a temporary directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "command.h"
#include "control.h"
#include "game.h"
#include "kv_log_env.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "options.h"
#include "renderer.h"
#include "thing.h"
#include "thing_process.h"
#include "pathfind.h"
#include "world_check.h"

class ThingWorld : public ::testing::Test {
protected:
    ErrorLogKeeper kept_log;  // the log goes to log_dir while the test runs
    static constexpr int NSTART_ENTRIES = 1200;
    std::vector<u8> heap = std::vector<u8>(292228);
    std::vector<MapElement> map = std::vector<MapElement>(MAP_TILES_COUNT);
    std::vector<ColColumn> columns = std::vector<ColColumn>(16);
    std::vector<u8> nstart = std::vector<u8>(2 * NSTART_ENTRIES);
    std::filesystem::path log_dir;

    void SetUp() override
    {
        log_dir = std::filesystem::temp_directory_path()
            / ("kv_things_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(log_dir);
        LqErrorLogReset();
        LqErrorLogSetup(log_dir.c_str(), nullptr, 1);

        game_user_heap = heap.data();
        game_my_big_map = map.data();
        game_col_columns = columns.data();
        game_col_columns_limit = (u32)columns.size();
        next_col_column = 0;
        for (int i = 0; i < NSTART_ENTRIES; i++) {
            nstart[2 * i] = (u8)((10000 + i) & 0xFF);
            nstart[2 * i + 1] = (u8)((10000 + i) >> 8);
        }
        nstart_ani = nstart.data();
        nstart_ani_end = nstart.data() + nstart.size();
        ingame = InGame{};
        ingame.Flags = GamF_ExplodeFaces;
        in_network_game = 0;
        pktrec_mode = 0;
        execute_commands = 1;
        for (auto &p : players)
            p = Player{};
        lqSeed = LQ_SEED_INITIAL;
        init_search_spiral();
        init_things();
        init_my_paths();
        gameturn = 0;
        build_same_type_headers();
        world_check_reset();
    }

    void TearDown() override
    {
        // Turns stepped through checked_world_turn left the world sound.
        EXPECT_EQ(world_check_first_fault(), "");
        LqErrorLogReset();
        game_user_heap = nullptr;
        game_my_big_map = nullptr;
        game_col_columns = nullptr;
        nstart_ani = nstart_ani_end = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(log_dir, ec);
    }

    std::string log_text() const
    {
        std::ifstream in(log_dir / "error.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // A new `Thing` of a type at a map point (map coordinates), linked on the map.
    s16 make_thing(u8 type, u8 subtype, s32 mx, s32 mz, s32 my = 0)
    {
        s16 i = get_new_thing();
        EXPECT_NE(i, 0);
        Thing *p = &things[i];
        p->Type = type;
        p->SubType = subtype;
        p->State = 0;
        p->X = mx << 8;
        set_thing_fine_y(p, FineHeight(my << 8));
        p->Z = mz << 8;
        p->Radius = 0;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_thing(i);
        return i;
    }

    s16 make_sthing(u8 type, u8 subtype, s32 mx, s32 mz, s32 my = 0)
    {
        s16 i = get_new_sthing();
        EXPECT_NE(i, 0);
        SimpleThing *p = &sthings[i];
        p->Type = type;
        p->SubType = subtype;
        p->State = 0;
        p->X = mx << 8;
        set_thing_fine_y(p, FineHeight(my << 8));
        p->Z = mz << 8;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_sthing(i);
        return i;
    }

    // Ground at one altitude on every cell of the map.
    void raise_ground(s16 alt)
    {
        for (MapElement &c : map)
            c.Alt = alt;
    }

    // A building standing on ground at an altitude: its height is kept
    // eightfold, as every building's but a mounted gun's.
    s16 building_on_ground(u8 subtype, s32 mx, s32 mz, s16 alt)
    {
        return make_thing(TT_BUILDING, subtype, mx, mz, alt * 8);
    }

    // The indices along a cell's chain, head first.
    std::vector<s16> chain(s32 tile_x, s32 tile_z) const
    {
        std::vector<s16> out;
        s16 i = map_element(tile_x, tile_z)->MapwhoHead;
        while (i != 0 && out.size() < 5000) {
            out.push_back(i);
            i = (i > 0) ? things[i].MapwhoNext : sthings[i].MapwhoNext;
        }
        return out;
    }
};
