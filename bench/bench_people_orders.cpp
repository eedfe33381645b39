// People boarding and leaving cars, doors cycling and people's small orders:
// one turn of process_things over 50 intelligent doors touched every 12
// turns, 20 parked cars with 40 persons getting in and out in turn, and 30
// persons following, scaring and besieging a building.
#include <benchmark/benchmark.h>

#include <vector>

#include "building.h"
#include "command.h"
#include "door.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "person_move.h"
#include "people.h"
#include "people_orders.h"
#include "people_vehicle.h"
#include "bench_things.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"

namespace {

constexpr int DOORS = 50, CARS = 20, RIDERS = 40, ORDERED = 30;

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<Command> commands;
std::vector<ObjectFace4> faces(DOORS + 2);
std::vector<ColVect> vects(DOORS + 2);
std::vector<ColVectList> vect_list(DOORS + 2);
std::vector<FloorTexture> textures(DOORS + 2);
s16 car_of[RIDERS], rider[RIDERS];
s64 boardings, leavings;


void build_orders_world()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    for (auto &m : grid)
        m = MapElement{};
    commands.assign((size_t)get_memory_ptr_allocated_count((void **)&game_commands), Command{});
    game_commands = commands.data();
    game_object_faces4 = faces.data();
    game_object_faces4_limit = (u32)faces.size();
    next_object_face4 = DOORS + 1;
    game_col_vects = vects.data();
    game_col_vects_limit = (u32)vects.size();
    game_col_vects_list = vect_list.data();
    game_col_vects_list_limit = (u32)vect_list.size();
    game_textures = textures.data();
    game_textures_limit = (u32)textures.size();
    word_1AA390 = 0;
    init_search_spiral();
    init_things();
    init_my_paths();
    ingame.Flags = GamF_ExplodeFaces;
    execute_commands = 1;
    // Door k: a quad with its own texture, and a vector naming it.
    for (s16 k = 1; k <= DOORS; k++) {
        faces[k] = ObjectFace4{};
        faces[k].Flags = FACE_FLAG_DOOR;
        faces[k].Texture = (u16)k;
        const s16 x = (s16)(1000 + (k % 10) * 600), z = (s16)(20000 + (k / 10) * 600);
        vects[k] = ColVect{x, 0, z, (s16)(x + 200), 200, z, (s16)-k};
    }
    // Parked cars, two riders by each.
    for (int c = 0; c < CARS; c++) {
        const s32 mx = 2000 + (c % 10) * 1200, mz = 6000 + (c / 10) * 1500;
        const s16 v = new_thing_at(TT_VEHICLE, SubTT_VEH_GROUND, mx, mz);
        things[v].State = PVSt_PARKED;
        things[v].Radius = 300;
        things[v].Health = 3000;
        for (int r = 0; r < 2; r++) {
            Thing *p = new_sim_person(mx + 200 - 400 * r, AltHeight(0), mz, 4);
            p->Radius = 40;
            car_of[2 * c + r] = v;
            rider[2 * c + r] = p->SelfIndex;
        }
    }
    // Followers and scarers of the riders, and besiegers of one building.
    const s16 building = new_thing_at(TT_BUILDING, SubTT_BLD_STANDARD, 16000, 16000);
    things[building].Health = 30000;
    for (int n = 0; n < ORDERED; n++) {
        Thing *p = new_sim_person(3000 + (n % 10) * 1000, AltHeight(0), 12000 + (n / 10) * 1000, 6);
        p->Radius = 40;
        p->U.UPerson.CurrentWeapon = 1;
        p->U.UPerson.WeaponsCarried = 1;
        if (n % 3 == 0)
            person_init_cmd_follow_person(p, rider[n % RIDERS]);
        else if (n % 3 == 1)
            person_init_scare_person(p, rider[n % RIDERS]);
        else
            person_init_destroy_building(p, 16000, 16000, building);
    }
    build_same_type_headers();
}

// Every 12 turns each door is touched again; every 8 turns the riders
// outside board and those inside try to get out.
void give_turn_orders(u32 turn)
{
    if (turn % 12 == 0)
        for (s16 k = 1; k <= DOORS; k++)
            create_intelligent_door(k);
    if (turn % 8 == 0)
        for (int r = 0; r < RIDERS; r++) {
            Thing *p = &things[rider[r]];
            if (p->Flag & PF_IN_VEHICLE) {
                person_attempt_to_leave_vehicle(p);
                leavings += !(p->Flag & PF_IN_VEHICLE);
            } else {
                person_enter_vehicle(p, &things[car_of[r]]);
                boardings += (p->Flag & PF_IN_VEHICLE) != 0;
            }
        }
}

void BM_turn_of_doors_riders_and_orders(benchmark::State &state)
{
    build_orders_world();
    u32 turn = 0;
    for (auto _ : state) {
        give_turn_orders(turn++);
        process_things();
        gameturn++;
        benchmark::DoNotOptimize(ingame.TurnChecksum);
    }
    int doors = 0, inside = 0;
    for_each_used_sthing([&doors](s16 i) {
        doors += sthings[i].Type == TT_INTELLIG_DOOR;
        return true;
    });
    for (int r = 0; r < RIDERS; r++)
        inside += (things[rider[r]].Flag & PF_IN_VEHICLE) != 0;
    state.counters["doors"] = doors;
    state.counters["inside"] = inside;
    state.counters["boardings"] = (double)boardings;
    state.counters["leavings"] = (double)leavings;
}
BENCHMARK(BM_turn_of_doors_riders_and_orders)->Unit(benchmark::kMicrosecond);

} // namespace
