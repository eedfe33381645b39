// The turn of a full-size blast (its ring, then a mushroom ring), 400 gas and
// burning puffs over 300 persons, a flamer firing into a crowd of 300, and 60
// growing strands among 300 persons.
#include <benchmark/benchmark.h>

#include <vector>

#include "bang.h"
#include "effects.h"
#include "game.h"
#include "map.h"
#include "memory_table.h"
#include "nuclear.h"
#include "people.h"
#include "renderer.h"
#include "search.h"
#include "strand.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"
#include "statics.h"

namespace {

struct BlastWorld {
    std::vector<u8> heap = std::vector<u8>(292228);
    std::vector<MapElement> map = std::vector<MapElement>(MAP_TILES_COUNT);
    std::vector<u8> nstart = std::vector<u8>(2 * 1200);
    std::vector<Thing *> persons;

    BlastWorld()
    {
        game_user_heap = heap.data();
        game_my_big_map = map.data();
        nstart_ani = nstart.data();
        nstart_ani_end = nstart.data() + nstart.size();
        reset_peep_type_stats();
        reset_weapon_defs();
        bang_init();
        effect_hooks = effect_hooks_default;
        // No sound device: the samples' calls do nothing.
        effect_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        effect_hooks.play_dist_ssample = [](void *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        effect_hooks.stop_sample_using_heap = [](s16, s16) {};
        effect_hooks.set_dist_volume = [](SimpleThing *, s16, s32) {};
        effect_hooks.apply_full_light = [](s16, EighthHeight, s16, s16, s16) {};
        reset();
    }
    ~BlastWorld()
    {
        effect_hooks = effect_hooks_default;
        game_user_heap = nullptr;
        game_my_big_map = nullptr;
        nstart_ani = nstart_ani_end = nullptr;
    }
    // The pools emptied and 300 persons on a 20 x 15 grid 64 apart around
    // (10000, 10000), in three groups.
    void reset()
    {
        init_things();
        init_search_spiral();
        build_same_type_headers();
        for (int i = 0; i < MAP_TILES_COUNT; i++)
            map[i].MapwhoHead = 0;
        persons.clear();
        for (int n = 0; n < 300; n++) {
            Thing *p = new_sim_person(10000 - 640 + (n % 20) * 64, AltHeight(0), 10000 - 480 + (n / 20) * 64, 4);
            if (p == nullptr)
                return;
            p->Radius = 40;
            p->Health = 30000;
            p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = (u8)(1 + n % 3);
            persons.push_back(p);
        }
        build_same_type_headers();
        ingame.NapalmFlamesCount = 0;
    }
};

BlastWorld &world()
{
    static BlastWorld w;
    return w;
}

void one_pass(u8 type)
{
    std::vector<s16> used;
    for_each_used_sthing([&](s16 i) {
        if (sthings[i].Type == type)
            used.push_back(i);
        return true;
    });
    for (s16 i : used)
        if (sthings[i].Type == type)
            process_sthing(&sthings[i], i);
}

// The blast turn of a full-size bomb (explosion, crater, shockwave among 300
// persons, the ring of 103 puffs) and the next turn's mushroom ring.
void BM_FullSizeBlastTurns(benchmark::State &state)
{
    BlastWorld &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reset();
        SimpleThing *p = init_nuclear_bomb(40 * 256, AltHeight(0), 40 * 256);
        p->Timer1 = NUCB_BLAST_TURN;
        state.ResumeTiming();
        process_nuclear_bomb(p, p->SelfIndex);
        process_nuclear_bomb(p, p->SelfIndex);
        benchmark::DoNotOptimize(sthings_used);
    }
}
BENCHMARK(BM_FullSizeBlastTurns)->Unit(benchmark::kMicrosecond);

// One turn of 200 gas puffs and 200 burning puffs over the crowd: on a turn
// the gas acts (a multiple of 4, argument 0) and on one it does not (1).
void BM_GasAndSmokeOverACrowd(benchmark::State &state)
{
    BlastWorld &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reset();
        gameturn = 8 + (u32)state.range(0);
        for (int n = 0; n < 400; n++) {
            SimpleThing *p = create_scale_effect(10000 - 640 + (n % 20) * 64, AltHeight(0), 10000 - 480 + (n / 20) * 48, 900, 30);
            p->SubType = (n & 1) ? SubTT_SEFF_GAS : SubTT_SEFF_BURNING_SMOKE;
            p->Flag |= (n & 1) ? (u32)TF_GAS_SLEEP : 0u;
            p->Scale = 120;
            p->U.UEffect.VX = 8;
        }
        state.ResumeTiming();
        one_pass(TT_SCALE_EFFECT);
        benchmark::DoNotOptimize(sthings_used);
    }
}
BENCHMARK(BM_GasAndSmokeOverACrowd)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A turn of a flamer firing into the crowd, with the flames of the turns
// before still burning.
void BM_FlamerIntoACrowd(benchmark::State &state)
{
    BlastWorld &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reset();
        Thing *user = new_sim_person(10000 - 900, AltHeight(0), 10000, 4);
        user->U.UPerson.Angle = 2;
        user->U.UPerson.EffectiveGroup = 9;
        for (int t = 0; t < 12; t++) {
            init_flamer(user);
            one_pass(TT_SCALE_EFFECT);
            gameturn++;
        }
        state.ResumeTiming();
        init_flamer(user);
        one_pass(TT_SCALE_EFFECT);
        benchmark::DoNotOptimize(ingame.NapalmFlamesCount);
    }
}
BENCHMARK(BM_FlamerIntoACrowd)->Unit(benchmark::kMicrosecond);

// A turn of 60 growing strands, each looking for its next victim.
void BM_GrowingStrands(benchmark::State &state)
{
    BlastWorld &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reset();
        for (int n = 0; n < 60; n++)
            create_growing_e_strand(10000 - 800, EighthHeight(0), 10000 - 480 + n * 16, w.persons[(size_t)n * 5], 6, 0);
        state.ResumeTiming();
        one_pass(TT_ELECTR_STRAND);
        benchmark::DoNotOptimize(sthings_used);
    }
}
BENCHMARK(BM_GrowingStrands)->Unit(benchmark::kMicrosecond);

} // namespace
