// One turn of planted weapons over the installed sample city: 100 mines
// (half timed, half proximity) among 300 persons and 20 c_iff sentries
// aiming at the persons of a hostile group. Between turns (outside the
// timing) mines that went off are planted again, their bombs and the
// sentries' shots are cleared and the persons healed, so the load stays the
// same.
#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "command.h"
#include "enginbckt.h"
#include "enginfloor.h"
#include "sample_city.h"
#include "fx_map.h"
#include "game.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "mine.h"
#include "options.h"
#include "people.h"
#include "search.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"

namespace {

constexpr int PERSONS = 300, MINES = 100, SENTRIES = 20;

struct MineCity : SampleCity {
    std::vector<Thing *> persons, sentries;
    std::vector<s16> mines;
    bool ok = false;

    static bool is_mine(s16 i)
    {
        return i < 0 && sthings[i].Type == TT_DROPPED_ITEM
            && (sthings[i].SubType == WEP_PLANTED_A || sthings[i].SubType == WEP_PLANTED_B);
    }
    static s32 cell_x(s32 n) { return (48 + (n * 7) % 32) * 256 + 128; }
    static s32 cell_z(s32 n) { return (52 + (n * 11) % 28) * 256 + 128; }

    MineCity()
    {
        ok = load_city();
        if (!ok)
            return;
        for (auto &g : war_flags)
            g = WarFlag{};
        war_flags[3].KillOnSight = 1u << 4;
        for (int n = 0; n < PERSONS && ok; n++) {
            Thing *p = new_sim_person(cell_x(n) + (n % 5) * 30, AltHeight(0), cell_z(n), 1 + n % 15);
            ok = p != nullptr;
            if (ok) {
                p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = (u8)(n % 3 == 0 ? 4 : 2);
                persons.push_back(p);
            }
        }
        for (int n = 0; n < SENTRIES && ok; n++) {
            Thing *user = persons[(size_t)(n * 13 % PERSONS)];
            const u8 group = user->U.UPerson.EffectiveGroup;
            user->U.UPerson.EffectiveGroup = 3;
            const s16 before = things_used_head;
            init_c_iff(user);
            user->U.UPerson.EffectiveGroup = group;
            ok = things_used_head != before;
            if (ok)
                sentries.push_back(&things[things_used_head]);
        }
        mines.assign(MINES, 0);
        build_same_type_headers();
    }

    void refill()
    {
        for (Thing *p : persons) {
            p->Flag &= ~PF_DESTROYED;
            p->State = NONE_STATE;
            p->Health = 30000;
        }
        for (Thing *s : sentries)
            s->U.UPerson.WeaponEnergy = C_IFF_ENERGY;
        // The sentries' shots and the mines' bombs leave between turns.
        for_each_used_thing([](s16 i) {
            const u8 t = things[i].Type;
            if (t == TT_LASER11 || t == TT_LASER29 || t == TT_LASER38) {
                delete_node(&things[i]);
                remove_thing(i);
            }
            return true;
        });
        for_each_used_sthing([](s16 i) {
            // Weapons dropped by persons the sentries shot go too.
            if (sthings[i].Type == TT_NUCLEAR_BOMB || (sthings[i].Type == TT_DROPPED_ITEM && !is_mine(i))) {
                delete_snode(&sthings[i]);
                remove_sthing(i);
            }
            return true;
        });
        // Slots of mines gone first, so that a slot taken again is not counted twice.
        for (s16 &m : mines)
            if (!is_mine(m))
                m = 0;
        for (int k = 0; k < MINES; k++) {
            if (mines[(size_t)k] != 0)
                continue;
            // Timed mines on even rows, proximity mines beside the persons on odd ones.
            const bool timed = (k % 2) == 0;
            SimpleThing *p = create_item(cell_x(k * 3 + 1) + 60, AltHeight(0), cell_z(k * 3 + 1), 0,
                timed ? WEP_PLANTED_B : WEP_PLANTED_A);
            mines[(size_t)k] = (p != nullptr) ? p->SelfIndex : 0;
            if (p == nullptr)
                continue;
            set_thing_fine_y(p, FineHeight(thing_fine_y(persons[(size_t)(3 * k + 1)]).raw()));  // on the ground the person stands on
            p->Timer1 = p->StartTimer1 = (s16)(timed ? 20 + k : 140);
            p->U.UEffect.Age = 7;
            // Half the proximity mines are planted by the other group of the
            // person beside them (it sets them off), half by its own (they wait).
            p->U.UEffect.Owner = persons[(size_t)(3 * k + (k % 4 == 1 ? 0 : 2))]->SelfIndex;
            p->Radius = 50;
        }
    }
};

MineCity &city()
{
    static MineCity c;
    return c;
}

void BM_turn_of_100_mines_among_300_persons_and_20_sentries(benchmark::State &state)
{
    MineCity &c = city();
    if (!c.ok) {
        state.SkipWithError("the sample city did not load");
        return;
    }
    double armed = 0, triggered = 0, aiming = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.refill();
        for (s16 m : c.mines)
            if (MineCity::is_mine(m)) {
                armed += 1;
                triggered += (sthings[m].SubType == WEP_PLANTED_A && sthings[m].Timer1 <= 0) ? 1 : 0;
            }
        for (Thing *s : c.sentries)
            aiming += s->PTarget != 0 ? 1 : 0;
        state.ResumeTiming();
        for (s16 m : c.mines)
            if (MineCity::is_mine(m))
                process_mine(&sthings[m]);
        for (Thing *s : c.sentries)
            process_mine(s);
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    const double turns = (double)state.iterations();
    state.counters["mines"] = armed / turns;
    state.counters["triggered"] = triggered / turns;
    state.counters["aiming"] = aiming / turns;
}
BENCHMARK(BM_turn_of_100_mines_among_300_persons_and_20_sentries)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
