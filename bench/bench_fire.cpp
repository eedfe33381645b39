// One turn of 20 fires that hold every flame of the pool (511), each fire
// with a burning person in its cell and a razor wire entry in its list.
#include <benchmark/benchmark.h>

#include <vector>

#include "engincam.h"
#include "enginexpl.h"
#include "fire.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "renderer.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"

namespace {

// Measures the flame processing of a fixed set of fires at full load. `FireWorld` lends its
// vectors to the game's globals and places the fires and persons once; `fill` then empties the
// flame pool and hands all of it out again. The benchmark loop calls `FIRE_process_flame` for each
// fire, and refills the pool outside the measured time before the load can thin out.
constexpr int FIRES = 20;
// Ten types against 20 fires: flame n goes to fire n % 20 with type n % 10, so one fire holds a
// single type. Fires 3 and 13 both get type 8.
constexpr u8 flame_types[] = {4, 6, 7, 8, 9, 10, 15, 21, 22, 5};

struct FireWorld {
    std::vector<u8> heap = std::vector<u8>(292228);
    std::vector<MapElement> map = std::vector<MapElement>(MAP_TILES_COUNT);
    std::vector<u8> nstart = std::vector<u8>(2 * 1200);
    std::vector<ColVectList> list = std::vector<ColVectList>(FIRES + 1);
    std::vector<s16> fires;
    std::vector<Thing *> persons;

    FireWorld()
    {
        game_user_heap = heap.data();
        game_my_big_map = map.data();
        nstart_ani = nstart.data();
        nstart_ani_end = nstart.data() + nstart.size();
        game_col_vects_list = list.data();
        game_col_vects_list_limit = (u32)list.size();
        init_things();
        init_search_spiral();
        build_same_type_headers();
        reset_peep_type_stats();
        engn_xc = engn_zc = 40 * 256;
        render_area_a = render_area_b = 60;
        lqSeed = 77;
        for (int i = 0; i < FIRES; i++) {
            // Cells four apart in rows of five, each fire at the middle of its cell. Fire 7 stands
            // in cell (38, 34), so mx is 38 * 256 + 128 = 9856; things store this shifted up by 8
            // more bits.
            const s32 mx = (30 + (i % 5) * 4) * 256 + 128, mz = (30 + (i / 5) * 4) * 256 + 128;
            const s16 f = get_new_sthing();
            SimpleThing *p = &sthings[f];
            p->Type = TT_FIRE;
            p->X = mx << 8, set_thing_fine_y(p, FineHeight(0)), p->Z = mz << 8;
            add_node_sthing(f);
            fires.push_back(f);
            Thing *person = new_sim_person(mx, AltHeight(0), mz, 4);
            if (person != nullptr)
                persons.push_back(person);
            // A wire entry naming a person: passed over after its draw.
            MapElement *p_cell = map_element(mx >> 8, mz >> 8);
            // Entries start at 1, because a `ColHead` of 0 is what the cells without a list hold.
            list[i + 1] = ColVectList{1, 0, (s16)(person != nullptr ? -person->SelfIndex : 0)};
            p_cell->ColHead = (s16)(i + 1);
        }
    }
    // The globals point into this object's vectors, so they are cleared before the vectors are
    // freed.
    ~FireWorld()
    {
        game_user_heap = nullptr;
        game_my_big_map = nullptr;
        nstart_ani = nstart_ani_end = nullptr;
        game_col_vects_list = nullptr;
        game_col_vects_list_limit = 0;
    }

    // Every flame of the pool, dealt round the fires; their steps fall over
    // the next 40 turns and none dies before.
    void fill()
    {
        FIRE_init();
        for (s16 f : fires)
            sthings[f].U.UEffect.FlameHead = 0;
        for (int n = 0; word_1E08B8 != 0; n++) {
            const u16 i = word_1E08B8;
            // The free list's head moves on before the record is cleared below, which would wipe
            // `Next`.
            word_1E08B8 = FIRE_flame[i].Next;
            dword_1E08BC++;
            FireFlame &fl = FIRE_flame[i];
            fl = FireFlame{};
            const SimpleThing &fire = sthings[fires[n % FIRES]];
            fl.Type = flame_types[n % 10];
            // At most 32 units from the middle of a 256-unit cell, so the flame stays in its
            // fire's cell.
            fl.X = (s16)((fire.X >> 8) + (n % 64) - 32);
            fl.Z = (s16)((fire.Z >> 8) + (n % 32) - 16);
            fl.Y = (s16)(n % 200);
            fl.Life = (u8)(60 + n % 100);
            fl.StepTimer = (u8)(1 + n % 40);
            fl.AnimSpeed = (u8)(50 + n % 64);
            fl.AnimTimer = (s8)(n % 128);
            fl.Size = 100;
            fl.SizeAccel = -1;
            FIRE_add_flame(fires[n % FIRES], i);
        }
        for (Thing *p : persons)
            p->Health = 30000;
    }
};

void BM_TwentyFiresHoldingEveryFlame(benchmark::State &state)
{
    FireWorld w;
    w.fill();
    int turns = 0;
    for (auto _ : state) {
        // The first fill serves 39 turns. A later one serves 40, since the turn that refills is
        // also run but not counted.
        if (++turns == 40) {
            state.PauseTiming();
            w.fill();
            turns = 0;
            state.ResumeTiming();
        }
        for (s16 f : w.fires)
            FIRE_process_flame(&sthings[f]);
        gameturn++;
        benchmark::DoNotOptimize(word_1E08B8);
    }
    state.counters["flames"] = (double)FIRE_FLAMES_COUNT - 1;
}
BENCHMARK(BM_TwentyFiresHoldingEveryFlame)->Unit(benchmark::kMicrosecond);

} // namespace
