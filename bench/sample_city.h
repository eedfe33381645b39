// The installed sample city loaded in place for the benchmarks that run
// people and weapons over it: the map in a buffer with room for the mech
// block, its fix-ups, the renderer's buffers, the search spiral and the
// flags a played mission has.
#pragma once
#include <span>
#include <vector>

#include "command.h"
#include "frame_buffers.h"
#include "fx_map.h"
#include "game.h"
#include "lvfiles_map.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "search.h"
#include "thing.h"

struct SampleCity : FrameBuffers {
    FxBytes image;
    std::vector<u8> heap = std::vector<u8>(292228);

    // False when the map did not load.
    bool load_city()
    {
        game_user_heap = heap.data();
        init_things();
        const FxBytes mad = fx_map_mad(fx_map_sample_installed());
        image = mad;
        image.resize(mad.size() + MAD_MECH_ROOM);
        if (load_mad_pc_buffer(std::span<u8>(image.data(), mad.size()), image.size(), "bench.mad") != 1)
            return false;
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        install();
        init_search_spiral();
        ingame.Flags = GamF_ExplodeFaces;
        pktrec_mode = 1;
        execute_commands = 1;
        reset_peep_type_stats();
        return true;
    }
};
