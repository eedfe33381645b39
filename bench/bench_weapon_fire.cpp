// One turn of process_things over 200 armed persons in the installed sample
// city, 50 of them firing uzis and miniguns every turn: 30 at persons of
// another group across the streets and 20 at spots beyond the houses and
// walls, with sparks made everywhere (as when recording). The shooters'
// energy and their targets' health are topped up each turn so that the load
// stays the same.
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

namespace {

constexpr int PERSONS = 200, SHOOTERS = 50, AT_PERSONS = 30;

struct ArmedCity : SampleCity {
    std::vector<Thing *> shooters, targets;
    std::vector<s32> spot_x;  // per shooter at a spot
    bool ok = false;

    ArmedCity()
    {
        ok = load_city();
        if (!ok)
            return;
        weapon_defs[WEP_UZI].ReFireDelay = 0;
        weapon_defs[WEP_MINIGUN].ReFireDelay = 0;
        build_same_type_headers();
        for (int n = 0; n < PERSONS; n++) {
            // Persons spread over the city's cells [48, 80) x [52, 80).
            const s32 mx = (48 + (n * 7) % 32) * 256 + 128, mz = (52 + (n * 11) % 28) * 256 + 128;
            Thing *p = new_sim_person(mx, AltHeight(0), mz, 1 + n % 15);
            if (p == nullptr) {
                ok = false;
                return;
            }
            TngUPerson &u = p->U.UPerson;
            const u8 kind = (n % 2) ? WEP_MINIGUN : WEP_UZI;
            u.CurrentWeapon = kind;
            u.WeaponsCarried = 1u << (kind - 1);
            u.Group = u.EffectiveGroup = (u8)(n % 2 ? 3 : 4);
            u.MaxEnergy = 1000;
            u.WeaponEnergy = 1000;
            if (n < SHOOTERS)
                shooters.push_back(p);
            else
                targets.push_back(p);
        }
        for (int k = 0; k < SHOOTERS; k++) {
            Thing *p = shooters[(size_t)k];
            if (k < AT_PERSONS) {
                p->PTarget = (u32)targets[(size_t)(k * 3)]->SelfIndex;
            } else {
                // Across the city: a spot on the far side.
                spot_x.push_back((p->X >> 8) < 64 * 256 ? (p->X >> 8) + 1000 : (p->X >> 8) - 1000);
            }
        }
    }

    void top_up(bool firing)
    {
        for (size_t k = 0; k < shooters.size(); k++) {
            Thing *p = shooters[k];
            if (!firing) {
                p->Flag &= ~(PF_TRIGGER | PF_SAP);
                continue;
            }
            p->Flag |= PF_TRIGGER;
            if (k >= AT_PERSONS) {
                p->Flag |= PF_SAP;
                p->VX = spot_x[k - AT_PERSONS];
                p->VY = 0;
                p->VZ = p->Z >> 8;
            }
            p->U.UPerson.WeaponEnergy = 1000;
            p->U.UPerson.WeaponTurn = 0;
        }
        for (Thing *t : targets) {
            t->Flag &= ~PF_DESTROYED;
            t->Health = 30000;
            t->U.UPerson.Target2 = 0;
        }
    }
};

ArmedCity &city()
{
    static ArmedCity c;
    return c;
}

// state.range(0): 1 the shooters fire, 0 they hold their weapons.
void BM_turn_of_200_armed_persons_50_firing(benchmark::State &state)
{
    ArmedCity &c = city();
    if (!c.ok) {
        state.SkipWithError("the sample city did not load");
        return;
    }
    for (auto _ : state) {
        c.top_up(state.range(0) != 0);
        process_things();
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    state.counters["persons"] = PERSONS;
    state.counters["sthings_in_use"] = sthings_used;
}
BENCHMARK(BM_turn_of_200_armed_persons_50_firing)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
