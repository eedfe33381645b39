// One turn of a bang over full pools (1023 puffs, 511 fragments), one
// shockwave of radius 1024 among 300 persons, and one turn of shields for
// 300 persons with their supershields on.
#include <benchmark/benchmark.h>

#include <vector>

#include "bang.h"
#include "enginexpl.h"
#include "game.h"
#include "map.h"
#include "people.h"
#include "people_death.h"
#include "renderer.h"
#include "thing.h"
#include "thing_process.h"
#include "memory_table.h"
#include "search.h"
#include "weapon.h"

namespace {

// Times three kinds of turn, each in a world that lives on the benchmark's own stack. The
// constructor points the game's global pointers at vectors the object owns, then sets up the
// things, headers and bang pools. The destructor clears those pointers before the vectors are
// freed, so two such worlds must not be alive together. One benchmark runs a bang whose chains
// hold both whole pools; the other two act on a crowd placed by add_persons.
struct BangWorld {
    std::vector<u8> heap = std::vector<u8>(292228);
    std::vector<MapElement> map = std::vector<MapElement>(MAP_TILES_COUNT);
    std::vector<u8> nstart = std::vector<u8>(2 * 1200);
    std::vector<Thing *> persons;

    BangWorld()
    {
        game_user_heap = heap.data();
        game_my_big_map = map.data();
        nstart_ani = nstart.data();
        nstart_ani_end = nstart.data() + nstart.size();
        init_things();
        init_search_spiral();
        build_same_type_headers();
        reset_peep_type_stats();
        bang_init();
        bang_set_detail_level(0);
    }
    ~BangWorld()
    {
        game_user_heap = nullptr;
        game_my_big_map = nullptr;
        nstart_ani = nstart_ani_end = nullptr;
    }
    void add_persons(int count)
    {
        // Person 23 gets column 3 and row 1, so x = 9360 + 192 = 9552 and z = 9520 + 64 = 9584.
        for (int n = 0; n < count; n++) {
            // 300 persons on a 20 x 15 grid 64 apart around (10000, 10000).
            Thing *p = new_sim_person(10000 - 640 + (n % 20) * 64, AltHeight(0), 10000 - 480 + (n / 20) * 64, 4);
            if (p == nullptr)
                return;
            p->Radius = 40;
            persons.push_back(p);
        }
    }
};

// Every puff and fragment in one bang's chains, high above the ground.
void fill_bang(SimpleThing *p_bang)
{
    // Puffs and fragments still in the bang's old chains must return to the pools first, so both
    // chain heads restart at 0 before the loops below drain the pools again.
    bang_init();
    p_bang->U.UEffect.PhwoarHead = 0;
    for (u16 i; (i = get_some_phwoar()) != 0;) {
        Phwoar &p = phwoar[i];
        p = Phwoar{};
        p.X = p_bang->X, p.Y = 1 << 22, p.Z = p_bang->Z;
        p.Type = 49;
        p.Life = 100;
        p.BurstDelay = 254;
        p.Motion = 0x11;
        p.VX = 3;
        p.Next = (u16)p_bang->U.UEffect.PhwoarHead;
        p_bang->U.UEffect.PhwoarHead = (s16)i;
    }
    p_bang->U.UEffect.ShrapnelHead = 0;
    while (shrapnel_free != 0) {
        const u16 i = shrapnel_free;
        // The free list and the bang's chain share the Next field, so the free head has to move on
        // before the record is cleared and linked into the chain.
        shrapnel_free = shrapnel[i].Next;
        Shrapnel &f = shrapnel[i];
        f = Shrapnel{};
        f.X = p_bang->X, f.Y = 1 << 24, f.Z = p_bang->Z;
        f.Type = SHRAPNEL_PLAIN;
        f.VX = 2;
        f.Next = (u16)p_bang->U.UEffect.ShrapnelHead;
        p_bang->U.UEffect.ShrapnelHead = (s16)i;
    }
}

void BM_ProcessBangFullPools(benchmark::State &state)
{
    BangWorld w;
    const s16 b = get_new_sthing();
    SimpleThing *p_bang = &sthings[b];
    p_bang->Type = TT_BANG;
    p_bang->X = p_bang->Z = 40 << 16;
    int turns = 0;
    fill_bang(p_bang);
    for (auto _ : state) {
        // Refilling stays outside the measured time. The first filling serves 39 turns and each
        // later one 40, because the refill comes just before the 40th turn is processed.
        if (++turns == 40) {
            state.PauseTiming();
            fill_bang(p_bang);
            turns = 0;
            state.ResumeTiming();
        }
        process_bang(p_bang);
        benchmark::DoNotOptimize(p_bang->U.UEffect.PhwoarHead);
    }
}
BENCHMARK(BM_ProcessBangFullPools)->Unit(benchmark::kMicrosecond);

void BM_ShockwaveAmong300Persons(benchmark::State &state)
{
    BangWorld w;
    w.add_persons(300);
    for (auto _ : state) {
        do_shockwave(10000, AltHeight(0), 10000, 1024, 0, nullptr);
        for (Thing *p : w.persons)
            p->U.UPerson.SpecialTimer = 0;  // each wave knocks them back again
    }
    state.counters["persons"] = (double)w.persons.size();
}
BENCHMARK(BM_ShockwaveAmong300Persons)->Unit(benchmark::kMicrosecond);

void BM_ShieldTurnOf300Persons(benchmark::State &state)
{
    BangWorld w;
    w.add_persons(300);
    for (Thing *p : w.persons)
        person_supershield_toggle(p);
    for (auto _ : state) {
        for (Thing *p : w.persons) {
            // Energy and both flags are set again before each call, so every turn starts from the
            // same shield state whatever the previous one used up.
            p->U.UPerson.WeaponEnergy = 1000;
            p->Flag |= PF_SUPERSHIELD_ON | PF_SUPERSHIELD;
            process_shield(p);
        }
    }
}
BENCHMARK(BM_ShieldTurnOf300Persons)->Unit(benchmark::kMicrosecond);

} // namespace
