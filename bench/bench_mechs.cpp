// Mechs and ships: one turn of 8 walking mechs (their tracks stepped, the
// parts eased and the skeleton walked, and walked again as for drawing,
// without the rasteriser), one turn of 10 ships cruising a ring of ship
// nodes, and reading the animation library from its file image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <vector>

#include "engine_records.h"
#include "fx_mech.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "thing.h"
#include "tngobjdrw.h"
#include "vehicle.h"
#include "vehmech.h"
#include "vehtraffic.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "matrix.h"
#include "vehship.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<u8> block(MAD_MECH_ROOM);
const FxBytes library = fx_mech_dat();
std::vector<s16> mechs;

void build_world()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    init_things();
    std::memset(local_mats, 0, sizeof(local_mats));
    next_local_mat = 1;
    unkn_mech_stct7 = block.data();
    init_mech();
    mech_unkn_func_02();
    mech_dat_parse(std::span<const u8>(library), "data/mech.dat");
    thing_draw_hooks.draw_rot_object = [](s32, EighthHeight, s32, u16, Thing *) { return (s32)0; };
    mechs.clear();
    // Seven mechs fit the hundred matrices; the eighth shares the first's.
    for (int k = 0; k < 8; k++) {
        const s16 i = get_new_thing();
        Thing *p = &things[i];
        p->Type = TT_VEHICLE;
        p->SubType = SubTT_VEH_MECH;
        p->SelfIndex = i;
        p->X = (20 + 4 * k) << 16;
        p->Z = 30 << 16;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_thing(i);
        if (k == 7)
            next_local_mat = 1;
        p->U.UVehicle.MatrixIndex = next_local_mat;
        LocalMat &m = local_mats[next_local_mat++];
        m = LocalMat{};
        m.R[0][0] = m.R[1][1] = m.R[2][2] = 16384;
        mech_unkn_func_09(i);
        ASM_mech_unkn_func_05((u32)k, 0, 5 + (k & 1));
        mechs.push_back(i);
    }
}

void BM_EightWalkingMechsTurn(benchmark::State &state)
{
    build_world();
    for (auto _ : state) {
        for (s16 i : mechs) {
            process_mech_unknown1(&things[i]);
            mech_unkn_func_03(&things[i]);
        }
        benchmark::DoNotOptimize(mech_rocket1_launch_cor_x);
    }
    thing_draw_hooks = thing_draw_hooks_default;
}
BENCHMARK(BM_EightWalkingMechsTurn);

// Sixteen ship nodes on a ring of radius 40 cells, each linked to the next;
// ten ships sail it from every other node, with the ring's way ahead free.
std::vector<TrafficNode> ship_nodes(32);
std::vector<s16> ships;

void build_ships()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    init_things();
    std::memset(local_mats, 0, sizeof(local_mats));
    next_local_mat = 1;
    std::memset(ship_nodes.data(), 0, ship_nodes.size() * sizeof(TrafficNode));
    game_traffic_nodes = ship_nodes.data();
    constexpr int RING = 16;
    for (int n = 1; n <= RING; n++) {
        TrafficNode &t = ship_nodes[(size_t)n];
        t.X = (s16)(64 * 256 + (s32)lq_cos(n * 2048 / RING) * 40 * 256 / 65536);
        t.Z = (s16)(64 * 256 + (s32)lq_sin(n * 2048 / RING) * 40 * 256 / 65536);
        t.Flags = TNF_SHIP;
        t.Link[0] = (s16)-(n % RING + 1);
    }
    next_traffic_node = RING + 1;
    ships_level_start();
    ships.clear();
    for (int k = 0; k < 10; k++) {
        const int from = 1 + (k * 3) % RING, to = from % RING + 1;
        const TrafficNode &a = ship_nodes[(size_t)from], &b = ship_nodes[(size_t)to];
        const s16 i = get_new_thing();
        Thing *p = &things[i];
        p->Type = TT_VEHICLE;
        p->SubType = SubTT_VEH_SHIP;
        p->SelfIndex = i;
        p->State = VehSt_SHIP_CRUISE;
        p->X = (s32)a.X << 8;
        p->Z = (s32)a.Z << 8;
        p->Speed = 200;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_thing(i);
        auto &u = p->U.UVehicle;
        u.TNode = (s16)to;
        u.Heading = (s16)(arctan(b.X - a.X, b.Z - a.Z) & 0x7FF);
        u.MatrixIndex = next_local_mat++;
        rotate_obj(0, (s16)-u.Heading, 0, &local_mats[u.MatrixIndex]);
        ships.push_back(i);
    }
}

void BM_TenShipsTurn(benchmark::State &state)
{
    build_ships();
    for (auto _ : state) {
        for (s16 i : ships)
            process_ship(&things[i]);
        benchmark::DoNotOptimize(things[ships[0]].X);
    }
    game_traffic_nodes = nullptr;
    next_traffic_node = 1;
}
BENCHMARK(BM_TenShipsTurn);

void BM_ReadMechLibrary(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(mech_dat_parse(std::span<const u8>(library), "data/mech.dat"));
}
BENCHMARK(BM_ReadMechLibrary);

} // namespace
