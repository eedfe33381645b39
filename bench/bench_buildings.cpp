// One turn of the buildings: about 300 buildings, of which 20 mounted guns
// search for and track the people around them, 40 domes and 40 gates keep
// opening and closing, a few rotors turn and the rest stand still.
#include <benchmark/benchmark.h>

#include <vector>

#include "building.h"
#include "collision.h"
#include "engine_records.h"
#include "game.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "thing.h"

namespace {

// Measures a turn in which every building is processed once, in a world built on the first call
// and kept for later ones. build_world points the game's tables at these vectors, takes objects
// and points from running counters, and records each new building's thing index in buildings. The
// timed loop walks that list, asks domes and gates at rest to move, and calls process_building.
// Building states therefore carry over from turn to turn and from one run to the next.
std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<Object> objects(1200);
std::vector<ObjectPoint> points(12000);
std::vector<ColVectList> vlist(400);
std::vector<s16> buildings;

// Takes the next object number and a run of npoints points, with EndPoint inclusive: the first
// call with 4 points gets points 1 to 4 and leaves the counter at 5. npoints must be at least 1,
// and all calls together must fit the 1200 objects and 12000 points above.
u16 add_object(u32 npoints)
{
    u16 o = next_object++;
    objects[o].StartPoint = next_object_point;
    objects[o].EndPoint = (u16)(next_object_point + npoints - 1);
    for (u32 i = 0; i < npoints; i++)
        points[next_object_point++] = ObjectPoint{0, (s16)(i * 3), (s16)(100 + i), (s16)(50 - i), 0, 0};
    return o;
}

// The subtype is stored only after the thing has been created. Adding the index to buildings is
// what makes the timed loop process it and what counts towards the total of 300.
s16 add_building(u8 subtype, s32 mx, s32 mz, u16 obj, u8 nobj)
{
    s16 b = create_building_thing(mx, 0, mz, obj, nobj, -1);
    things[b].SubType = subtype;
    buildings.push_back(b);
    return b;
}

void build_world()
{
    // The library may call the benchmark function several times while it settles on an iteration
    // count; building again would append a second set to buildings.
    static bool built = false;
    if (built)
        return;
    built = true;
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    game_objects = objects.data();
    game_objects_limit = (u32)objects.size();
    game_object_points = points.data();
    game_object_points_limit = (u32)points.size();
    game_col_vects_list = vlist.data();
    game_col_vects_list_limit = (u32)vlist.size();
    init_search_spiral();
    init_things();
    // Numbering starts at 1 in each table, which leaves entry 0 unused.
    next_object = 1;
    next_object_point = 1;
    next_vects_list = 1;
    next_local_mat = 1;
    // The guns below belong to group 1 and the people around them to group 5, so this sets the bit
    // of the people's group in the guns' entry.
    war_flags[1].KillOnSight = 1u << 5;
    for (int g = 0; g < 20; g++) {
        s32 mx = 2000 + (g % 5) * 6000, mz = 2000 + (g / 5) * 6000;
        s16 gun = add_building(SubTT_BLD_MGUN, mx, mz, add_object(4), 1);
        Thing &t = things[gun];
        t.U.UObject.Group = 1;
        t.U.UObject.AngleX = 1024;
        t.U.UObject.MGunWeapon = 3;
        t.U.UObject.MatrixIndex = next_local_mat++;
        matrix_identity_fill(&local_mats[t.U.UObject.MatrixIndex]);
        t.State = BldSt_MGUN_SEARCH;
        // People walking around the gun, some within its reach.
        for (int p = 0; p < 6; p++) {
            s16 i = get_new_thing();
            things[i].Type = TT_PERSON;
            things[i].U.UPerson.Group = things[i].U.UPerson.EffectiveGroup = 5;
            // Coordinates are worked out in map units and stored shifted left by 8. Person 0
            // stands about 361 units from the gun and person 5 about 1701, which spreads them over
            // near and far.
            things[i].X = (mx + 300 + 250 * p) << 8;
            things[i].Z = (mz - 200 + 180 * p) << 8;
            things[i].MapwhoPrev = things[i].MapwhoNext = 0;
            add_node_thing(i);
        }
    }
    for (int d = 0; d < 40; d++) {
        // Object numbers are handed out in sequence, so the dome's first object and its segments
        // are consecutive as long as no other add_object call comes between them.
        u16 tpl = add_object(6);
        for (int k = 0; k < DOME_SEGMENTS; k++)
            add_object(6);
        s16 b = add_building(SubTT_BLD_DOME, 1000 + (d % 8) * 3800, 4000 + (d / 8) * 5000, tpl, 8);
        things[b].State = BldSt_DOME_CLOSED;
        things[b].SubState = 127;
        // Each dome reserves two list entries of its own: the first gets 1 and 2, the second 3 and
        // 4, and all 40 use 80 of the 400.
        things[b].U.UObject.ColListStart = (s16)next_vects_list;
        things[b].U.UObject.ColListCount = 2;
        next_vects_list += 2;
    }
    for (int g = 0; g < 40; g++) {
        u16 first = add_object(4);
        for (int k = 0; k < GATE_LEAVES; k++)
            add_object(GATE_LEAF_POINTS);
        s16 b = add_building(SubTT_BLD_GATE, 3000 + (g % 8) * 3500, 5000 + (g / 8) * 5000, first, 5);
        things[b].State = BldSt_GATE_REST;
        things[b].U.UObject.MorphDX = 10;
    }
    for (int r = 0; r < 8; r++) {
        s16 b = add_building(SubTT_BLD_ROTOR, 5000 + r * 3000, 30000, add_object(4), 1);
        things[b].U.UObject.MatrixIndex = next_local_mat++;
        matrix_identity_fill(&local_mats[things[b].U.UObject.MatrixIndex]);
    }
    // The 108 buildings so far are topped up with 192 that stand still. The remainders scatter
    // them between 500 and 31499: at size 108, x is 500 + 10476 = 10976 and z is 500 + 4748 =
    // 5248.
    while (buildings.size() < 300)
        add_building(SubTT_BLD_STANDARD, 500 + (s32)(buildings.size() * 97) % 31000,
            500 + (s32)(buildings.size() * 331) % 31000, add_object(4), 1);
}

void BM_ProcessBuildingsTurn(benchmark::State &state)
{
    build_world();
    for (auto _ : state) {
        for (s16 b : buildings) {
            Thing &t = things[b];
            // Keep the domes and gates moving.
            if (t.SubType == SubTT_BLD_DOME && (t.State == BldSt_DOME_OPEN || t.State == BldSt_DOME_CLOSED))
                t.Flag |= (t.State == BldSt_DOME_OPEN) ? BldF_DomeCloseReq : BldF_DomeOpenReq;
            // For a resting gate the BldF_DomeOpenReq bit picks the direction: set asks for
            // closing, clear for opening.
            if (t.SubType == SubTT_BLD_GATE && t.State == BldSt_GATE_REST)
                t.Flag |= (t.Flag & BldF_DomeOpenReq) ? BldF_GateCloseReq : BldF_GateOpenReq;
            process_building(&t);
        }
        // Advanced after the whole list, so all buildings of one pass see the same turn number.
        gameturn++;
    }
    state.SetItemsProcessed(state.iterations() * (s64)buildings.size());
    // Counted from the states after the last turn, so these are a snapshot and not an average.
    int tracking = 0, moving = 0;
    for (s16 b : buildings) {
        tracking += (things[b].SubType == SubTT_BLD_MGUN && things[b].State == BldSt_MGUN_TRACK);
        moving += (things[b].State == BldSt_GATE_OPENING || things[b].State == BldSt_GATE_CLOSING
            || things[b].State == BldSt_DOME_OPENING || things[b].State == BldSt_DOME_CLOSING);
    }
    state.counters["guns_tracking"] = tracking;
    state.counters["moving"] = moving;
}
BENCHMARK(BM_ProcessBuildingsTurn);

} // namespace
