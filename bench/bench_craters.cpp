// A size-3 quick crater (cells, filling and edge passes), a stasis pod of
// radius 816 over 300 things, 50 razor wires run into by 300 walkers, and
// one turn of a tank's and a mech's guns.
#include <benchmark/benchmark.h>

#include <vector>

#include "crater.h"
#include "engine_records.h"
#include "engintxtr.h"
#include "game.h"
#include "lvfiles.h"
#include "renderer.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "person_move.h"
#include "pods.h"
#include "razor.h"
#include "search.h"
#include "thing.h"
#include "vehicle.h"
#include "vehicle_weapon.h"
#include "vehmech.h"
#include "weapon.h"

namespace {

// Times crater digging, the stasis search, wire collisions and vehicle guns in a small world held
// in memory. Each benchmark builds its own CraterWorld, which lends its vectors to the game's
// global pointers, then places things and runs the timed loop. Because those pointers are global,
// two worlds must not be alive at once, and a world has to outlive the game calls made on it. The
// crater, wire and gun loops put back the state they depend on as part of the timed work.
struct CraterWorld {
    std::vector<u8> heap = std::vector<u8>(292228);
    std::vector<MapElement> map = std::vector<MapElement>(MAP_TILES_COUNT);
    std::vector<u8> nstart = std::vector<u8>(2 * 1200);
    std::vector<FloorTexture> textures = std::vector<FloorTexture>(64);

    // The member initialisers have already sized the vectors when this body runs, so the pointers
    // taken here hold as long as no vector is resized.
    CraterWorld()
    {
        game_user_heap = heap.data();
        game_my_big_map = map.data();
        nstart_ani = nstart.data();
        nstart_ani_end = nstart.data() + nstart.size();
        game_textures = textures.data();
        game_textures_limit = (u32)textures.size();
        // Every cell gets texture 1 below, so counting on from 2 keeps new entries clear of the
        // one in use.
        next_floor_texture = 2;
        init_things();
        init_search_spiral();
        build_same_type_headers();
        reset_peep_type_stats();
        for (auto &c : map)
            c.Texture = 1, c.Alt = 100;
        init_crater_textures();
    }
    // The body runs before the vectors are freed, so these globals never point at released memory.
    ~CraterWorld()
    {
        game_user_heap = nullptr;
        game_my_big_map = nullptr;
        game_textures = nullptr;
        nstart_ani = nstart_ani_end = nullptr;
    }
    // mx and mz are whole map units, while a thing's X and Z carry eight more bits of fraction;
    // callers that start from a thing therefore shift right by 8.
    Thing *person_at(s32 mx, s32 mz, u8 group)
    {
        Thing *p = new_sim_person(mx, AltHeight(0), mz, 4);
        if (p != nullptr) {
            p->Radius = 40;
            p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
        }
        return p;
    }
};

void BM_QuickCraterSize3(benchmark::State &state)
{
    CraterWorld w;
    MapElement box[7][7];
    // Cells 61 to 67 are 64 - 3 to 64 + 3, and they are saved before the first dig changes them.
    for (int z = 0; z < 7; z++)
        for (int x = 0; x < 7; x++)
            box[z][x] = *map_element(61 + x, 61 + z);
    for (auto _ : state) {
        // Each dig starts from the same ground: the 7 x 7 cells it can touch.
        for (int z = 0; z < 7; z++)
            for (int x = 0; x < 7; x++)
                *map_element(61 + x, 61 + z) = box[z][x];
        quick_crater(64, 64, 3);
        benchmark::DoNotOptimize(map_element(64, 64)->Alt);
    }
}
BENCHMARK(BM_QuickCraterSize3);

void BM_StasisPodRadius816Over300Things(benchmark::State &state)
{
    CraterWorld w;
    // Fifteen rows of 20 people, 64 units apart. The farthest stands 640 and 480 units from the
    // centre, a distance of 800, so the radius of 816 takes in the whole crowd.
    for (int n = 0; n < 300; n++)
        w.person_at(10000 - 640 + (n % 20) * 64, 10000 - 480 + (n / 20) * 64, (u8)(n & 3));
    SimpleThing *pod = create_stasis_pod(10000, AltHeight(0), 10000, 50, nullptr);
    pod->Radius = 816;
    for (auto _ : state) {
        find_and_stasis(pod, pod->Radius);
        benchmark::DoNotOptimize(things[1].Flag2);
    }
}
BENCHMARK(BM_StasisPodRadius816Over300Things);

void BM_FiftyWiresAmong300Walkers(benchmark::State &state)
{
    CraterWorld w;
    std::vector<s16> wires;
    for (int n = 0; n < 50; n++) {
        Thing *w_layer = w.person_at(2000 + (n % 10) * 2000, 2000 + (n / 10) * 2000, 2);
        const s16 wi = get_new_thing();
        Thing *p_wire = &things[wi];
        p_wire->Type = TT_RAZOR_WIRE;
        p_wire->X = w_layer->X, set_thing_fine_y(p_wire, FineHeight(0)), p_wire->Z = w_layer->Z;
        // VX and VZ hold the wire's far end in map units, unlike the fine X and Z of its near end:
        // a layer at map x 2000 gives VX 2600, a wire 600 units long.
        p_wire->VX = (w_layer->X >> 8) + 600, p_wire->VY = 0, p_wire->VZ = w_layer->Z >> 8;
        p_wire->Health = 20;
        p_wire->U.UPerson.Group = 2;
        wires.push_back(wi);
    }
    // Walkers of other groups at the wires: some at truce, the rest pass
    // under the wire (a wire high above them).
    std::vector<Thing *> walkers;
    // Each wire gets six walkers at 10-unit steps along it. Walker 123, for example, goes to wire
    // 23 at offset 20 in group 4. As 50 is even, n and n % 50 have the same parity, so even wires
    // meet only group 3 and odd ones only group 4.
    for (int n = 0; n < 300; n++) {
        const s16 wi = wires[n % 50];
        Thing *p = w.person_at((things[wi].X >> 8) + 10 * (n / 50), things[wi].Z >> 8, (u8)(3 + (n & 1)));
        set_thing_fine_y(p, FineHeight(-(8000 << 8)));
        walkers.push_back(p);
    }
    // Bit 3 stands for group 3, so half of the walkers are at truce with the wires' owners.
    // CraterWorld does not reset war_flags, which is why the bit is cleared after the loop.
    war_flags[2].Truce = 1u << 3;
    for (auto _ : state) {
        for (int n = 0; n < 300; n++) {
            const s16 wi = wires[n % 50];
            things[wi].Health = 20;
            benchmark::DoNotOptimize(person_hit_razor_wire(walkers[n], wi));
        }
    }
    war_flags[2].Truce = 0;
}
BENCHMARK(BM_FiftyWiresAmong300Walkers);

void BM_TankAndMechFiring(benchmark::State &state)
{
    CraterWorld w;
    // Static, so that the lambdas below can use it without a capture and stay convertible to plain
    // function pointers.
    static int launched;
    vehicle_weapon_hooks.init_v_rocket = [](Thing *) { launched++; };
    vehicle_weapon_hooks.init_mech_rocket = [](Thing *, Thing *, s32, EighthHeight, s32) { launched++; };
    vehicle_weapon_hooks.init_laser_guided = [](Thing *, s32) { launched++; };
    vehicle_weapon_hooks.mech_unkn_func_05 = [](u32, u32, u32) { launched++; };
    auto vehicle_with_rider = [&](u8 subtype, s32 mx) {
        const s16 v = get_new_thing();
        things[v].Type = TT_VEHICLE;
        things[v].SubType = subtype;
        things[v].SelfIndex = v;
        things[v].X = mx << 8, things[v].Z = 5000 << 8;
        if (subtype == SubTT_VEH_TANK) {
            const s16 t = get_new_thing();
            things[t].Type = TT_VEH_TURRET;
            things[v].U.UVehicle.Turret = t;
        }
        // A few passengers ahead of the rider who fires.
        Thing *rider = nullptr;
        // Each new rider is pushed onto the front of the list, so the fourth one, which is
        // returned, ends up as PassengerHead and the other three follow through LinkPassenger.
        for (int k = 0; k < 4; k++) {
            rider = w.person_at(mx, 5000, 2);
            rider->Flag |= PF_IN_VEHICLE;
            rider->U.UPerson.Vehicle = v;
            rider->U.UPerson.LinkPassenger = things[v].U.UVehicle.PassengerHead;
            things[v].U.UVehicle.PassengerHead = rider->SelfIndex;
        }
        return std::pair<Thing *, Thing *>(&things[v], rider);
    };
    auto [tank, gunner] = vehicle_with_rider(SubTT_VEH_TANK, 4000);
    auto [mech, pilot] = vehicle_with_rider(SubTT_VEH_MECH, 6000);
    Thing *foe = w.person_at(8000, 8000, 5);
    // PTarget is given the foe's index in things here, not an address.
    gunner->PTarget = pilot->PTarget = (u32)foe->SelfIndex;
    gunner->Flag |= PF_PLAYER_AGENT | PF_TRIGGER;  // an agent not in control: the passengers are searched
    for (auto _ : state) {
        // Reset before every pass, so that what one shot leaves in these fields cannot hold back
        // the next.
        tank->Attacker = 0, mech->Attacker = 0;
        gunner->U.UPerson.WeaponTurn = 0, pilot->U.UPerson.WeaponTurn = 0;
        mech->U.UVehicle.MechFlags = MechEv_IDLE | MechEv_POSE8 | MechEv_POSE6 | MechEv_POSE14;
        process_vehicle_weapon(tank, gunner);
        process_mech_weapon(mech, pilot);
    }
    benchmark::DoNotOptimize(launched);
    // The hooks are global, so the counting versions must not outlast this benchmark.
    vehicle_weapon_hooks = vehicle_weapon_hooks_default;
}
BENCHMARK(BM_TankAndMechFiring);

}  // namespace
