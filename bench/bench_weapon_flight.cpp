// One turn of shots in flight over the installed sample city: 100 rockets
// trailing smoke (half of them homing on persons, half flying to spots
// beyond the houses) and 50 guided lasers chasing persons, with the smoke
// puffs they leave taking their own turn. Between turns (outside the timing)
// a shooter whose rocket has ended launches another, the guided lasers are
// made up to 50 again and the targets are healed, so the load stays the same.
#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "command.h"
#include "enginbckt.h"
#include "enginfloor.h"
#include "sample_city.h"
#include "fx_map.h"
#include "game.h"
#include "lqmaths.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"
#include "weapon_laser.h"
#include "weapon_launch.h"

namespace {

constexpr int ROCKETS = 100, GUIDED = 50, TARGETS = 40, LASER_SHOOTERS = 10;

struct FlightCity : SampleCity {
    std::vector<Thing *> rocketeers, laser_shooters, targets;
    std::vector<s16> rockets;  // per rocketeer, its rocket in flight (0 none)
    std::vector<s16> bolts;    // the guided lasers in flight
    bool ok = false;

    FlightCity()
    {
        ok = load_city();
        if (!ok)
            return;
        build_same_type_headers();
        auto person = [this](s32 n, u8 group) {
            // Spread over the city's cells [48, 80) x [52, 80).
            const s32 mx = (48 + (n * 7) % 32) * 256 + 128, mz = (52 + (n * 11) % 28) * 256 + 128;
            Thing *p = new_sim_person(mx, AltHeight(0), mz, 1 + n % 15);
            if (p == nullptr) {
                ok = false;
                return p;
            }
            p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
            p->U.UPerson.MaxEnergy = p->U.UPerson.WeaponEnergy = 1000;
            return p;
        };
        for (int n = 0; n < TARGETS && ok; n++)
            targets.push_back(person(n, 4));
        for (int n = 0; n < ROCKETS && ok; n++)
            rocketeers.push_back(person(TARGETS + n, 3));
        for (int n = 0; n < LASER_SHOOTERS && ok; n++)
            laser_shooters.push_back(person(TARGETS + ROCKETS + n, 3));
        rockets.assign(ROCKETS, 0);
        // The persons' list, which the guided lasers search for their victims.
        build_same_type_headers();
    }

    static bool live(s16 idx, u8 type, const Thing *p_owner)
    {
        return idx > 0 && things[idx].Type == type && things[idx].Owner == p_owner->SelfIndex;
    }

    void refill()
    {
        for (Thing *t : targets) {
            t->Flag &= ~PF_DESTROYED;
            t->State = NONE_STATE;
            t->Health = 30000;
        }
        for (size_t k = 0; k < rocketeers.size(); k++) {
            Thing *p = rocketeers[k];
            if (live(rockets[k], TT_ROCKET, p))
                continue;
            p->Flag &= ~(PF_DESTROYED | PF_SAP);
            p->Health = 30000;
            if (k % 2 == 0) {
                // Homing on a person of the other group.
                p->PTarget = (u32)targets[k % targets.size()]->SelfIndex;
                p->U.UPerson.WeaponTimer = 20;
            } else {
                // Across the city: a spot on the far side.
                p->PTarget = 0;
                p->Flag |= PF_SAP;
                p->VX = ((p->X >> 8) < 64 * 256) ? (p->X >> 8) + 2500 : (p->X >> 8) - 2500;
                p->VY = 0;
                p->VZ = p->Z >> 8;
                p->U.UPerson.WeaponTimer = 0;
            }
            const s16 before = things_used_head;
            init_rocket(p);
            rockets[k] = (things_used_head != before) ? things_used_head : 0;
        }
        std::vector<s16> still;
        for (s16 b : bolts)
            if (b > 0 && things[b].Type == TT_LASER_GUIDED)
                still.push_back(b);
        bolts.swap(still);
        for (size_t k = 0; bolts.size() < GUIDED && k < 4 * GUIDED; k++) {
            Thing *p = laser_shooters[k % laser_shooters.size()];
            p->Flag &= ~PF_DESTROYED;
            p->Health = 30000;
            const s16 before = things_used_head;
            init_laser_guided(p, 1);
            if (things_used_head != before && things[things_used_head].Type == TT_LASER_GUIDED)
                bolts.push_back(things_used_head);
        }
    }
};

FlightCity &city()
{
    static FlightCity c;
    return c;
}

void BM_turn_of_100_rockets_and_50_guided_lasers(benchmark::State &state)
{
    FlightCity &c = city();
    if (!c.ok) {
        state.SkipWithError("the sample city did not load");
        return;
    }
    double rockets = 0, bolts = 0, puffs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.refill();
        int n_rockets = 0;
        for (size_t k = 0; k < c.rockets.size(); k++)
            n_rockets += FlightCity::live(c.rockets[k], TT_ROCKET, c.rocketeers[k]) ? 1 : 0;
        rockets += n_rockets;
        bolts += (double)c.bolts.size();
        puffs += sthings_used;
        state.ResumeTiming();
        for (size_t k = 0; k < c.rockets.size(); k++)
            if (FlightCity::live(c.rockets[k], TT_ROCKET, c.rocketeers[k]))
                process_thing(&things[c.rockets[k]], c.rockets[k]);
        for (s16 b : c.bolts)
            if (things[b].Type == TT_LASER_GUIDED)
                process_thing(&things[b], b);
        for_each_used_sthing([](s16 i) {
            process_sthing(&sthings[i], i);
            return true;
        });
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    const double turns = (double)state.iterations();
    state.counters["rockets"] = rockets / turns;
    state.counters["guided"] = bolts / turns;
    state.counters["sthings"] = puffs / turns;
}
BENCHMARK(BM_turn_of_100_rockets_and_50_guided_lasers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
