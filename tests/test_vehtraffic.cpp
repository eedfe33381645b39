// Road traffic on node graphs built here: the level-start flags, routes and
// their packed turns, locks, crossings, gates, dead ends, placement at level
// load, and the road car and flyer handlers.
#include "thing_world_fixture.h"
#include "vehground.h"
#include "vehnav.h"
#include "vehpark.h"

#include <cstring>
#include <string>
#include <vector>

#include "building.h"
#include "engine_records.h"
#include "matrix.h"
#include "memory_table.h"
#include "vehtraffic.h"

namespace {

std::vector<std::string> calls;

VehicleHooks quiet_hooks()
{
    VehicleHooks h = vehicle_hooks_default;
    h.unkn_path_func_001 = [](Thing *, u8) {};
    h.bang_new4 = [](s32, FineHeight, s32, s32 type) { calls.push_back("bang " + std::to_string(type)); };
    h.play_dist_sample = [](Thing *, s16 smp, u16, u16, u16, s8, u8) -> SampleInfo * {
        calls.push_back("sample " + std::to_string(smp));
        return nullptr;
    };
    h.stop_sample_using_heap = [](s16, s16) {};
    h.do_shockwave = [](s32, AltHeight, s32, s32, s32, Thing *) {};
    h.explode_thing_object = [](s16) {};
    h.FIRE_new = [](s32, EighthHeight, s32, u8) {};
    h.quick_crater = [](s32, s32, u32) {};
    return h;
}

} // namespace

class Traffic : public ThingWorld {
protected:
    std::vector<TrafficNode> nodes = std::vector<TrafficNode>(600);

    void SetUp() override
    {
        ThingWorld::SetUp();
        calls.clear();
        vehicle_hooks = quiet_hooks();
        std::memset(local_mats, 0, sizeof(local_mats));
        next_local_mat = 1;
        game_traffic_nodes = nodes.data();
        next_traffic_node = 1;
        traffic_entry_count = 0;
    }

    void TearDown() override
    {
        vehicle_hooks = vehicle_hooks_default;
        vnav_free_tables();
        game_traffic_nodes = nullptr;
        next_traffic_node = 1;
        ThingWorld::TearDown();
    }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }

    // A node at a map point; returns its number.
    s16 node(s32 x, s32 z, u16 flags = 0)
    {
        s16 n = (s16)next_traffic_node++;
        nodes[n] = TrafficNode{};
        nodes[n].X = (s16)x;
        nodes[n].Z = (s16)z;
        nodes[n].Flags = flags;
        return n;
    }
    void link(s16 from, int l, s16 to, u8 flags = 0)
    {
        nodes[from].Link[l] = (s16)-to;
        nodes[from].LinkFlags[l] = flags;
    }
    // A chain of n nodes eastwards from x0 at z, spaced by step, each linked to the next.
    std::vector<s16> chain_of(int n, s32 x0, s32 z, s32 step)
    {
        std::vector<s16> v;
        for (int i = 0; i < n; i++)
            v.push_back(node(x0 + i * step, z));
        for (int i = 0; i + 1 < n; i++)
            link(v[i], 0, v[i + 1]);
        return v;
    }

    s16 make_car(s32 mx, s32 mz, s16 heading = 512, u8 subtype = SubTT_VEH_GROUND)
    {
        s16 i = make_thing(TT_VEHICLE, subtype, mx, mz);
        Thing *p = &things[i];
        p->SelfIndex = i;
        p->Radius = 100;
        p->Health = 1000;
        p->U.UVehicle.Heading = heading;
        const u16 m = next_local_mat++;
        rotate_obj(0, (s16)-heading, 0, &local_mats[m]);
        p->U.UVehicle.MatrixIndex = m;
        return i;
    }
    // A ring with a spur into a dead end, so that no node is an entry node,
    // and a car in `state` heading down the spur, turning not at all.
    s16 car_before_a_dead_end_spur(s16 state)
    {
        s16 a = node(1000, 1000), b = node(3000, 1000), dead = node(3000, 3000);
        link(a, 0, b);
        link(b, 0, a);
        link(b, 1, dead);
        VNAV_init_new_traffic_system();
        s16 car = make_car(3000, 2900);
        on_link(car, b, dead, state);
        return car;
    }
    // Puts a car on the link from `from` to `to`, driving in `state`.
    void on_link(s16 car, s16 from, s16 to, s16 state)
    {
        Thing *p = &things[car];
        p->State = state;
        p->U.UVehicle.PrevTNode = (s16)-from;
        p->U.UVehicle.TNode = (s16)-to;
    }
};

// Level start ---------------------------------------------------------------------

TEST_F(Traffic, LevelStartMarksDeadEndsEntriesGatesAndDisablesLoneNodes)
{
    s16 a = node(1000, 1000), b = node(2000, 1000), c = node(3000, 1000), lone = node(9000, 9000);
    s16 gate = node(4000, 1000, (u16)TNF_GATE | (u16)TNF_LOCKED), ship = node(5000, 5000, TNF_SHIP);
    link(a, 0, b);
    link(b, 0, c);
    link(gate, 2, a);
    // 40 entry nodes: all get the bit, the list keeps the first 32.
    std::vector<s16> entries;
    for (int i = 0; i < 40; i++) {
        entries.push_back(node(100 + 10 * i, 20000));
        link(entries.back(), 0, a);
    }
    VNAV_init_new_traffic_system();
    EXPECT_EQ(nodes[c].Flags, TNF_DEAD_END);
    EXPECT_EQ(nodes[lone].Flags, TNF_DISABLED_WORD);
    EXPECT_TRUE(nodes[gate].Flags & TNF_ENTRY);
    EXPECT_FALSE(nodes[gate].Flags & TNF_LOCKED);
    for (int l = 0; l < 4; l++)
        EXPECT_EQ(nodes[gate].LinkFlags[l], TLF_GATE_OUT) << l;
    EXPECT_FALSE(nodes[a].Flags & TNF_ENTRY);
    for (s16 e : entries)
        EXPECT_TRUE(nodes[e].Flags & TNF_ENTRY) << e;
    // The lone node is listed before it is disabled.
    ASSERT_EQ(traffic_entry_count, 32u);
    EXPECT_EQ(traffic_entry_nodes[0], (u32)lone);
    EXPECT_EQ(traffic_entry_nodes[1], (u32)gate);
    EXPECT_EQ(traffic_entry_nodes[31], (u32)entries[29]);
    EXPECT_EQ(ferry_entry_count, 1u);
    EXPECT_EQ(ferry_entry_nodes[0], (u32)ship);
}

TEST_F(Traffic, LevelStartClearsLinksAndHoldersThatNameNothing)
{
    s16 a = node(1000, 1000), b = node(2000, 1000);
    link(a, 0, b);
    nodes[a].Link[1] = -77;     // no such node
    nodes[a].Link[2] = 500;     // no building there
    nodes[b].LockThing = 900;   // no thing there
    EXPECT_EQ(traffic_check_refs("maps/map009.mad"), 3u);
    EXPECT_EQ(nodes[a].Link[0], -b);
    EXPECT_EQ(nodes[a].Link[1], 0);
    EXPECT_EQ(nodes[a].Link[2], 0);
    EXPECT_EQ(nodes[b].LockThing, 0);
    EXPECT_TRUE(logged("maps/map009.mad"));
}

// Routes --------------------------------------------------------------------------

TEST_F(Traffic, HeapTakesCheapestAndBreaksTiesByItsRules)
{
    struct Row {
        std::vector<s32> costs;   // added in this order
        std::vector<int> taken;   // node numbers in taking order
    };
    const Row rows[] = {
        {{30, 10, 20}, {2, 3, 1}},
        // Equal costs: the second entry in an even slot rises past its parent.
        {{5, 5}, {2, 1}},
        // A third equal one in an odd slot stays; the entry moved up sinks past an equal child.
        {{5, 5, 5}, {2, 1, 3}},
    };
    for (const Row &r : rows) {
        next_traffic_node = 1;
        for (size_t i = 0; i < r.costs.size(); i++) {
            s16 n = node(0, 0);
            std::memcpy(&nodes[n].Unkn22[2], &r.costs[i], 4);
        }
        veh_heap_clear();
        for (size_t i = 0; i < r.costs.size(); i++)
            veh_heap_add((s16)-(s16)(i + 1));
        std::vector<int> got;
        for (s16 v; (v = veh_heap_take()) != 0;)
            got.push_back(-v);
        EXPECT_EQ(got, r.taken) << r.costs.size();
    }
}

TEST_F(Traffic, SearchTakesFirstReachedParentsAndChargesGateLinks)
{
    // a -> c is shorter than a -> b, but out of a gate: +500 makes b expand first.
    s16 a = node(1000, 1000), b = node(1000, 3000), c = node(1000, 2800), d = node(3000, 3000);
    link(a, 0, b);
    link(a, 1, c, TLF_GATE_OUT);
    link(c, 0, d);
    link(b, 0, d);
    s16 goal = node(6000, 6000);
    link(d, 0, goal);
    ASSERT_EQ(VNAV_do((s16)-a, (s16)-goal, &VNAV_route), 1);
    std::vector<s16> r(VNAV_route.Nodes, VNAV_route.Nodes + VNAV_route.Count);
    EXPECT_EQ(r, (std::vector<s16>{(s16)-goal, (s16)-d, (s16)-b, (s16)-a}));
    // Without the gate charge c is cheaper and d keeps c as its parent.
    nodes[a].LinkFlags[1] = 0;
    ASSERT_EQ(VNAV_do((s16)-a, (s16)-goal, &VNAV_route), 1);
    EXPECT_EQ(VNAV_route.Nodes[2], -c);
    // A node left out of searches is never entered.
    nodes[d].Flags = TNF_NO_SEARCH;
    EXPECT_EQ(VNAV_do((s16)-a, (s16)-goal, &VNAV_route), 0);
    EXPECT_EQ(VNAV_route.Nodes[0], VNAV_ROUTE_FAILED);
}

TEST_F(Traffic, TwentyTurnsPackSixteenThenTheRestAtTheSixteenthNode)
{
    std::vector<s16> v = chain_of(23, 1000, 2000, 1000);
    vnav_size_tables();
    s16 car = make_car(500, 2000);
    Thing *p = &things[car];
    on_link(car, v[0], v[1], VehSt_WANDER);
    // Destination on the last link, v[21] -> v[22].
    ASSERT_EQ(VNAV_goto(p, 22500, 2000), 1);
    EXPECT_EQ(veh_step_count(p), 16);
    EXPECT_EQ(p->U.UVehicle.DropNode, -v[21]);
    p->State = VehSt_GOTO_LOC;
    for (int i = 0; i < 16; i++)
        process_next_vnav_turn(p);
    EXPECT_EQ(p->U.UVehicle.TNode, -v[17]);
    process_next_vnav_turn(p);   // no turns left before the drop node: the next leg of 4
    EXPECT_EQ(p->U.UVehicle.TNode, -v[18]);
    EXPECT_EQ(veh_step_count(p), 3);
    for (int i = 0; i < 3; i++)
        process_next_vnav_turn(p);
    EXPECT_EQ(p->U.UVehicle.TNode, -v[21]);
    process_next_vnav_turn(p);   // at the drop node: the drop-off approach
    EXPECT_EQ(p->State, VehSt_ROUTE_LAST_LINK);
    EXPECT_EQ(p->U.UVehicle.TNode, -v[22]);
}

TEST_F(Traffic, DestinationAheadOnTheCarsLinkGivesResultTwoBehindItAFullSearch)
{
    // A ring: a -> b -> c -> a.
    s16 a = node(1000, 1000), b = node(9000, 1000), c = node(5000, 8000);
    link(a, 0, b);
    link(b, 0, c);
    link(c, 0, a);
    s16 car = make_car(4000, 1000);
    Thing *p = &things[car];
    on_link(car, a, b, VehSt_WANDER);
    veh_set_tnode_link(p, 0);
    EXPECT_EQ(VNAV_goto(p, 7000, 1000), 2);
    EXPECT_EQ(p->State, VehSt_ROUTE_LAST_LINK);
    p->State = VehSt_WANDER;
    EXPECT_EQ(VNAV_goto(p, 2000, 1000), 1);
    EXPECT_EQ(veh_step_count(p), 2);   // b -> c -> a, then the drop link
    EXPECT_EQ(p->U.UVehicle.DropNode, -a);
}

// A car that found its place taken at one destination tests the kerb again
// at the next one it is sent to: it does not pull in beside a parked car but
// drives on along the link for a free place.
TEST_F(Traffic, ANewOrderTestsTheKerbAgainAtItsDestination)
{
    s16 a = node(1000, 1000), b = node(9000, 1000), c = node(5000, 8000);
    link(a, 0, b);
    link(b, 0, c);
    link(c, 0, a);
    s16 car = make_car(2000, 1000);
    Thing *p = &things[car];
    on_link(car, a, b, VehSt_WANDER);
    veh_set_tnode_link(p, 0);
    p->U.UVehicle.TrafficFlags |= VehTF_PARKING_TAKEN;   // as an earlier destination left it
    ASSERT_TRUE(start_goto_vehicle(p, 6000, 1000));
    ASSERT_EQ(p->State, VehSt_ROUTE_LAST_LINK);
    const s32 rx = p->U.UVehicle.ResumeX, rz = p->U.UVehicle.ResumeZ;
    move_mapwho(p, rx << 8, thing_fine_y(p).raw(), rz << 8);
    // The kerb beside the drop-off point (a sideways step of 32 to the
    // link's side) holds a parked car.
    const s32 sx = rx + 4 * 32, sz = rz + 12 * 32;
    s16 parked = make_car(sx + 40, sz);
    things[parked].State = VehSt_PARKED_PARAL;
    ASSERT_TRUE(check_for_a_vehicle_here(sx, sz, p));
    process_next_tnode(p);
    EXPECT_EQ(p->State, VehSt_ROUTE_LAST_LINK);
    EXPECT_EQ(p->U.UVehicle.ResumeX, rx + 32 * 32);
}

// A wandering car keeps the link it took at a node: sent beside another link
// of that node, it is routed there, not taken for a car already on that link.
TEST_F(Traffic, AWandererSentBesideAnotherLinkOfItsLastNodeIsRouted)
{
    s16 z = node(1000, 9000), a = node(1000, 1000), b = node(9000, 1000, TNF_CLOSED), c = node(1000, -7000);
    link(z, 0, a);
    link(a, 0, b);   // closed: never taken by a wanderer
    link(a, 1, c);
    link(b, 0, c);
    link(c, 0, z);
    s16 car = make_car(1000, 1000);
    Thing *p = &things[car];
    on_link(car, z, a, VehSt_WANDER);
    process_next_tnode(p);
    ASSERT_EQ(p->U.UVehicle.PrevTNode, -a);
    ASSERT_EQ(p->U.UVehicle.TNode, -c);
    ASSERT_TRUE(start_goto_vehicle(p, 6000, 1200));
    EXPECT_EQ(p->State, VehSt_GOTO_LOC);
    EXPECT_EQ(p->U.UVehicle.DropNode, -a);
}

TEST_F(Traffic, ParkingNodeWithACarNearIsNeverTheDropOffTarget)
{
    s16 a = node(1000, 1000), park = node(1000, 1600, TNF_PARKING), b = node(3000, 1000);
    link(a, 0, park);
    link(a, 1, b);
    s16 car = make_car(1800, 1000);
    (void)car;
    s16 n;
    u8 l;
    s32 f;
    VNAV_find_nearnodes(1000, 1500);
    VNAV_find_dropoff_point(&n, &l, &f, 1000, 1500);
    EXPECT_EQ(n, a);
    EXPECT_EQ(l, 0);
    make_car(1000, 1700);
    VNAV_find_dropoff_point(&n, &l, &f, 1000, 1500);
    EXPECT_EQ(n, a);
    EXPECT_EQ(l, 1);
}

// Driving -------------------------------------------------------------------------

TEST_F(Traffic, WanderingCarsTakeParkingOrClosedNodesOnlyWhenForced)
{
    s16 a = node(1000, 1000), park = node(1000, 2000, TNF_PARKING), closed = node(2000, 1000, TNF_CLOSED),
        open = node(1000, 0);
    link(a, 0, park);
    link(a, 1, closed);
    link(a, 2, open);
    s16 car = make_car(1000, 1000);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(get_next_tnode(&things[car], &nodes[a]), 2);
    nodes[a].Link[2] = 0;
    EXPECT_EQ(get_next_tnode(&things[car], &nodes[a]), 0);
}

TEST_F(Traffic, ArrivalsPromoteLocksAndDistanceReleasesThem)
{
    std::vector<s16> v = chain_of(4, 1000, 1000, 2000);
    nodes[v[1]].Flags = TNF_STOP_A;
    nodes[v[2]].Flags = TNF_STOP_A;
    VNAV_init_new_traffic_system();
    s16 car = make_car(2200, 1000);
    Thing *p = &things[car];
    on_link(car, v[0], v[1], VehSt_WANDER);
    p->U.UVehicle.TrafficFlags = VehTF_CLAIM_NEXT_NODE;
    process_next_tnode(p);   // within claiming reach: takes v1
    EXPECT_EQ(nodes[v[1]].LockThing, car);
    EXPECT_TRUE(nodes[v[1]].Flags & TNF_LOCKED);
    EXPECT_EQ(p->U.UVehicle.TrafficFlags & ((u16)VehTF_AGPHASE1 | (u16)VehTF_CLAIM_NEXT_NODE), VehTF_AGPHASE1);
    move_mapwho(p, 3000 << 8, 0, 1000 << 8);
    process_next_tnode(p);   // arrives at v1: agphase2 there; v2 has a stop bit: to be claimed
    EXPECT_EQ(p->U.UVehicle.TNode, -v[2]);
    EXPECT_EQ(p->U.UVehicle.PrevTNode, -v[1]);
    EXPECT_EQ(p->U.UVehicle.TrafficFlags & ((u16)VehTF_AGPHASE2 | (u16)VehTF_CLAIM_NEXT_NODE),
        (u16)VehTF_AGPHASE2 | (u16)VehTF_CLAIM_NEXT_NODE);
    EXPECT_EQ(nodes[v[2]].LockThing, 0);
    move_mapwho(p, 4200 << 8, 0, 1000 << 8);
    process_next_tnode(p);   // 1200 away from v1: released; v2 claimed
    EXPECT_FALSE(nodes[v[1]].Flags & TNF_LOCKED);
    EXPECT_EQ(nodes[v[1]].LockThing, 0);
    EXPECT_EQ(nodes[v[2]].LockThing, car);
}

TEST_F(Traffic, TwoCarsWaitingForEachOthersNodesBreakTheDeadlock)
{
    s16 a = node(1000, 1000, TNF_STOP_A), b = node(1400, 1000, TNF_STOP_A);
    link(a, 0, b);
    link(b, 0, a);
    s16 c1 = make_car(1000, 1000), c2 = make_car(1400, 1000);
    on_link(c1, a, b, VehSt_WANDER);
    on_link(c2, b, a, VehSt_WANDER);
    nodes[a].Flags |= TNF_LOCKED;
    nodes[a].LockThing = c1;
    nodes[b].Flags |= TNF_LOCKED;
    nodes[b].LockThing = c2;
    things[c1].U.UVehicle.TrafficFlags = (u16)VehTF_CLAIM_NEXT_NODE | (u16)VehTF_AGPHASE2;
    things[c2].U.UVehicle.TrafficFlags = (u16)VehTF_CLAIM_NEXT_NODE | (u16)VehTF_AGPHASE2;
    process_vehicle_stop_for_pedestrians(&things[c1]);
    EXPECT_EQ(things[c1].U.UVehicle.ReqdSpeed, 0);
    EXPECT_FALSE(nodes[a].Flags & TNF_LOCKED);
    EXPECT_FALSE(nodes[b].Flags & TNF_LOCKED);
    EXPECT_FALSE(things[c1].U.UVehicle.TrafficFlags & VehTF_AGPHASE2);
    EXPECT_FALSE(things[c2].U.UVehicle.TrafficFlags & VehTF_AGPHASE2);
    process_vehicle_stop_for_pedestrians(&things[c2]);   // the next to run claims
    EXPECT_EQ(nodes[a].LockThing, c2);
}

TEST_F(Traffic, CrossingWaitsAHundredTurnsAndAHitCarDrivesOn)
{
    s16 a = node(1000, 1000, TNF_CROSSING);
    s16 person = make_thing(TT_PERSON, 1, 1000, 1100);
    things[person].State = 0;
    struct Row {
        int hit_at;   // turn the car is hit, -1 never
        int waits;
    };
    for (const Row r : {Row{-1, 100}, Row{5, 5}}) {
        s16 car = make_car(1000, 600);
        Thing *p = &things[car];
        p->U.UVehicle.TNode = (s16)-a;
        int waited = 0;
        for (int t = 0; t < 150; t++) {
            if (t == r.hit_at)
                p->Health -= 10;
            p->U.UVehicle.ReqdSpeed = 1000;
            process_vehicle_stop_for_pedestrians(p);
            if (p->U.UVehicle.ReqdSpeed == 0)
                waited++;
        }
        EXPECT_EQ(waited, r.waits) << r.hit_at;
    }
}

TEST_F(Traffic, ClosedGateStopsCarsWithin768)
{
    s16 gate_bld = make_thing(TT_BUILDING, SubTT_BLD_GATE, 1000, 2000);
    s16 g = node(1000, 2000, TNF_GATE), b = node(1000, 4000);
    link(g, 0, b);
    nodes[g].LockThing = gate_bld;
    for (s32 dz : {767, 768}) {
        s16 car = make_car(1000, 2000 - dz);
        Thing *p = &things[car];
        on_link(car, b, g, VehSt_WANDER);
        p->U.UVehicle.TurnRate = 40;
        things[gate_bld].Flag = 0;
        process_next_tnode(p);
        TqBool stopped = dz <= 767;
        EXPECT_EQ(p->U.UVehicle.ReqdSpeed == 0 && p->U.UVehicle.TurnRate == 0, stopped) << dz;
        EXPECT_EQ((things[gate_bld].Flag & BldF_GateOpenReq) != 0, stopped) << dz;
    }
}

TEST_F(Traffic, DeadEndSendsTheCarBackInAtAnEntryNode)
{
    s16 e = node(5000, 5000), f = node(5200, 5000), dead = node(1000, 1000);
    link(e, 0, f);
    link(f, 0, dead);
    VNAV_init_new_traffic_system();
    ASSERT_EQ(traffic_entry_count, 1u);
    s16 car = make_car(1000, 900);
    Thing *p = &things[car];
    on_link(car, f, dead, VehSt_WANDER);
    process_next_tnode(p);
    EXPECT_EQ(p->U.UVehicle.TNode, -e);
    EXPECT_EQ(p->X >> 8, 5000);
    EXPECT_EQ(p->U.UVehicle.OldTNode, -f);
    EXPECT_EQ(nodes[f].LockThing, car);
    EXPECT_EQ(p->U.UVehicle.Heading, (s16)arctan(200 * 256, 0));
}

// Faults mended -------------------------------------------------------------------

TEST_F(Traffic, DeadEndWithoutEntryNodesCrashesTheCarWithoutDividing)
{
    s16 car = car_before_a_dead_end_spur(VehSt_WANDER);
    ASSERT_EQ(traffic_entry_count, 0u);
    process_next_tnode(&things[car]);
    EXPECT_TRUE(logged("due to no random next TNode despite 0 tries"));
    EXPECT_EQ(things[car].State, VehSt_CRASHING);
}

// A car looking for a place to stop that crashes at a dead end during its
// drive goes on crashing; it does not pull in.
TEST_F(Traffic, CarLookingForAStopThatCrashesInItsDriveKeepsCrashing)
{
    Thing *p = &things[car_before_a_dead_end_spur(VehSt_STOP_SOON)];
    process_veh_ground(p);
    EXPECT_EQ(p->State, VehSt_CRASHING);
    EXPECT_TRUE(p->Flag & TngF_Destroyed);
    for (int turn = 0; turn < 200 && p->State == VehSt_CRASHING; turn++)
        process_vehicle(p);
    EXPECT_EQ(p->State, VehSt_WRECKED) << "the crash ends in the explosion";
}

TEST_F(Traffic, RouteLongerThanTheOldTableIsFoundAndOneThatDoesNotFitFails)
{
    std::vector<s16> v = chain_of(200, 100, 1000, 150);
    vnav_size_tables();
    ASSERT_EQ(VNAV_do((s16)-v[0], (s16)-v[199], &VNAV_route), 1);
    EXPECT_EQ(VNAV_route.Count, 200);
    EXPECT_EQ(VNAV_route.Nodes[199], -v[0]);
    s16 small[10];
    VnavRoute r{0, small, 10};
    EXPECT_EQ(VNAV_do((s16)-v[0], (s16)-v[50], &r), 0);
    EXPECT_EQ(small[0], VNAV_ROUTE_FAILED);
    EXPECT_TRUE(logged("longer than 10 entries"));
}

TEST_F(Traffic, CarWithoutANearLinkIsParkedWhereTheLevelPutIt)
{
    node(1000, 1000);   // a node without links
    s16 car = make_car(3000, 3000);
    Thing *p = &things[car];
    p->State = VehSt_WANDER;
    VNAV_unkn_func_207(p);
    EXPECT_EQ(p->State, VehSt_PARKED_PARAL);
    EXPECT_TRUE(p->Flag & VehF_OFF_TRAFFIC);
    EXPECT_EQ(p->U.UVehicle.TNode, 0);
    EXPECT_EQ(p->X >> 8, 3000);
    EXPECT_TRUE(logged("No road link near VEH_GROUND"));
}

TEST_F(Traffic, LevelSetUpTakesTheRadiusFromTheObjectAndClearsThePathSlot)
{
    // Object 1 reaches 300 map units from its centre, object 2 not at all.
    Object objs[3] = {};
    ObjectPoint pts[4] = {};
    pts[1].X = 300;
    pts[2].Z = -120;
    objs[1].StartPoint = 1;
    objs[1].EndPoint = 2;
    objs[2].StartPoint = 3;
    objs[2].EndPoint = 3;
    Object *saved_objs = game_objects;
    ObjectPoint *saved_pts = game_object_points;
    const u32 saved_lims[2] = {game_objects_limit, game_object_points_limit};
    const u16 saved_next[2] = {next_object, next_object_point};
    game_objects = objs;
    game_objects_limit = 3;
    next_object = 3;
    game_object_points = pts;
    game_object_points_limit = 4;
    next_object_point = 4;
    struct Case {
        u8 subtype;
        s16 object;
        s16 radius, health;
    };
    const Case cases[] = {
        {SubTT_VEH_GROUND, 1, 199, 2985},   // 300 x 170 / 256, then x 5 x 3
        {SubTT_VEH_TANK, 1, 199, 2985},
        {SubTT_VEH_FLYING, 1, 199, 2985},
        {SubTT_VEH_SHIP, 1, 199, 2985},
        {SubTT_VEH_GROUND, 2, 0, 0},        // no reach: the level's radius goes too
        {SubTT_VEH_FLYING, 0, 100, 1500},   // no object: the level's radius stays
        {SubTT_VEH_MECH, 1, 300, 25000},
    };
    for (const Case &c : cases) {
        s16 v = make_car(3000, 3000, 512, c.subtype);
        Thing *p = &things[v];
        p->U.UVehicle.Object = c.object;
        p->U.UVehicle.Armour = 3;
        p->U.UVehicle.PathIndex = 5;
        p->PathOffset = 2;
        VNAV_unkn_func_207(p);
        EXPECT_EQ(p->Radius, c.radius) << (int)c.subtype << " " << c.object;
        EXPECT_EQ(p->Health, c.health) << (int)c.subtype << " " << c.object;
        EXPECT_EQ(p->U.UVehicle.MaxHealth, c.health) << (int)c.subtype;
        EXPECT_EQ(p->U.UVehicle.PathIndex, 0) << (int)c.subtype;
        EXPECT_EQ(p->PathOffset, 0) << (int)c.subtype;
    }
    game_objects = saved_objs;
    game_object_points = saved_pts;
    game_objects_limit = saved_lims[0];
    game_object_points_limit = saved_lims[1];
    next_object = saved_next[0];
    next_object_point = saved_next[1];
}

TEST_F(Traffic, State52ArrivalReleasesTheAgphase2Lock)
{
    s16 a = node(1000, 1000), b = node(1000, 1200), c = node(1000, 3000);
    link(b, 0, c);
    s16 car = make_car(1000, 1200);
    Thing *p = &things[car];
    on_link(car, a, b, VehSt_DRIVE_LEVEL);
    nodes[a].Flags |= TNF_LOCKED;
    nodes[a].LockThing = car;
    p->U.UVehicle.TrafficFlags = VehTF_AGPHASE2;
    process_next_tnode(p);
    EXPECT_EQ(p->U.UVehicle.PrevTNode, 0);
    EXPECT_FALSE(nodes[a].Flags & TNF_LOCKED);
    EXPECT_EQ(nodes[a].LockThing, 0);
    EXPECT_FALSE(p->U.UVehicle.TrafficFlags & VehTF_AGPHASE2);
}

TEST_F(Traffic, CircularBezierChainStopsWithALine)
{
    s16 n0 = node(1000, 1000);
    s16 b1 = make_thing(TT_BUILDING, SubTT_BLD_BEZIER_ROAD, 1200, 1000);
    s16 b2 = make_thing(TT_BUILDING, SubTT_BLD_BEZIER_ROAD, 1400, 1000);
    things[b1].SelfIndex = b1;
    things[b1].U.UObject.ChainLinkB = (s16)-n0;   // previous: the node
    things[b1].U.UObject.ChainLinkA = b2;
    things[b2].U.UObject.ChainLinkA = b1;         // and back: never reaches a node
    things[b2].U.UObject.ChainLinkB = b1;
    VNAV_preprocess_bezier_turns(1);
    EXPECT_TRUE(logged("runs past"));
}

// A bezier road of one piece is routed over from either of its ends: the
// way out is the end the car did not come from.
TEST_F(Traffic, RoadOfOneBezierPieceIsRoutedOverBothWays)
{
    // Forward lane along z 1000, the way back along z 1400; both cross the
    // one piece between n0 and n1.
    s16 s = node(1000, 1000), n0 = node(3000, 1000), n1 = node(5000, 1000), g = node(7000, 1000),
        h = node(9000, 1000);
    s16 h2 = node(9000, 1400), g2 = node(7000, 1400), s2 = node(1000, 1400), x2 = node(200, 1400);
    s16 b = make_thing(TT_BUILDING, SubTT_BLD_BEZIER_ROAD, 4000, 1000);
    things[b].SelfIndex = b;
    things[b].U.UObject.ChainLinkB = (s16)-n0;
    things[b].U.UObject.ChainLinkA = (s16)-n1;
    link(s, 0, n0);
    nodes[n0].Link[0] = b;
    link(n0, 1, s2);
    link(n1, 0, g);
    nodes[n1].Link[1] = b;
    nodes[n1].LinkFlags[1] = TLF_CHAIN_DIR;
    link(g, 0, h);
    link(h2, 0, g2);
    link(g2, 0, n1);
    link(s2, 0, x2);
    VNAV_preprocess_bezier_turns(1);
    VNAV_init_new_traffic_system();
    struct Case {
        const char *way;
        s16 from, to;     // the car's link
        s32 x, z;         // the destination
        s16 drop_node;
        u32 first_turn;   // the link onto the piece
    };
    const Case cases[] = {
        {"along the chain", s, n0, 8000, 900, g, 0},
        {"against the chain", g2, n1, 600, 1500, s2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        s16 car = make_car(nodes[c.from].X + 100, nodes[c.from].Z);
        Thing *p = &things[car];
        on_link(car, c.from, c.to, VehSt_WANDER);
        ASSERT_TRUE(start_goto_vehicle(p, c.x, c.z));
        EXPECT_EQ(p->State, VehSt_GOTO_LOC);
        EXPECT_EQ(p->U.UVehicle.DropNode, -c.drop_node);
        EXPECT_EQ(veh_step_count(p), 2);
        EXPECT_EQ(p->U.UVehicle.RouteTurns & 3u, c.first_turn);
    }
}

// On raised ground a car on a bezier road rides where a car on the plain
// road floats (15 x 256 above the ground), with the road pieces standing on
// the ground at their map height as every building keeps it.
TEST_F(Traffic, BezierRoadCarOnRaisedGroundRidesAboveTheRoad)
{
    for (s16 alt : {0, 64, 200}) {
        SCOPED_TRACE(alt);
        for (MapElement &m : map)
            m.Alt = alt;
        const s32 ground = alt_at_point(1300, 1000).raw();
        s16 b1 = make_thing(TT_BUILDING, SubTT_BLD_BEZIER_ROAD, 1200, 1000);
        s16 b2 = make_thing(TT_BUILDING, SubTT_BLD_BEZIER_ROAD, 1400, 1000);
        for (s16 b : {b1, b2}) {
            things[b].SelfIndex = b;
            set_building_fine8_y(&things[b], Fine8Height((ground >> 5) << 8));
            ASSERT_EQ(thing_map_height(&things[b]).raw(), ground >> 5) << "the piece stands on the ground";
        }
        things[b2].U.UObject.ChainLinkB = b1;
        s16 car = make_car(1300, 1000);
        Thing *p = &things[car];
        set_thing_fine_y(p, FineHeight(ground));  // dropped onto the ground: it rises to the road's height
        for (int t = 0; t < 80; t++)
            update_vehicle_elevation(p, b2);
        EXPECT_NEAR(thing_fine_y(p).raw(), ground + 15 * 256, 8);
        EXPECT_EQ(p->U.UVehicle.Pitch, 0);
    }
}

TEST_F(Traffic, OffMapCarAndParkingNodeAtTheEdgeReadNoCellOutsideTheMap)
{
    s16 a = node(100, 300), park = node(10, 10, TNF_PARKING);
    link(a, 0, park);
    s16 car = make_car(5000, 5000);
    Thing *p = &things[car];
    p->U.UVehicle.TNode = (s16)-a;
    s32 y = thing_fine_y(p).raw();
    p->X = -70000;
    p->Z = 128 * 65536 + 5;
    set_vehicle_alt(p);
    EXPECT_EQ(thing_fine_y(p).raw(), y);
    s16 n;
    u8 l;
    s32 f;
    VNAV_find_nearnodes(20, 20);
    VNAV_find_dropoff_point(&n, &l, &f, 20, 20);
    EXPECT_EQ(n, a);
}

// Road cars and flyers --------------------------------------------------------------

TEST_F(Traffic, SpeedEasesUpByAHundredAndDownByFourHundred)
{
    s16 car = make_car(1000, 1000);
    Thing *p = &things[car];
    p->State = VehSt_PARKED_PARAL;
    p->U.UVehicle.ReqdSpeed = 1000;
    std::vector<s16> up;
    for (int i = 0; i < 10; i++) {
        process_veh_ground(p);
        up.push_back(p->Speed);
    }
    EXPECT_EQ(up.back(), 1000);
    EXPECT_EQ(up[0], 100);
    p->U.UVehicle.ReqdSpeed = 0;
    std::vector<s16> down;
    for (int i = 0; i < 3; i++) {
        process_veh_ground(p);
        down.push_back(p->Speed);
    }
    EXPECT_EQ(down, (std::vector<s16>{600, 200, 0}));
}

TEST_F(Traffic, FlyersNearEachOtherCruiseInLayers)
{
    s16 f1 = make_car(5000, 5000, 0, SubTT_VEH_FLYING), f2 = make_car(5100, 5000, 0, SubTT_VEH_FLYING),
        f3 = make_car(5000, 5300, 0, SubTT_VEH_FLYING);
    EXPECT_EQ(flying_alt(&things[f1]), Fine8Height(204800));
    EXPECT_EQ(flying_alt(&things[f2]), Fine8Height(204800 + 106496));
    EXPECT_EQ(flying_alt(&things[f3]), Fine8Height(204800 + 2 * 106496));
    // Over a building column the ground is not added.
    map_element(5000 >> 8, 5000 >> 8)->Alt = 10;
    EXPECT_EQ(flying_alt(&things[f1]), Fine8Height(204800 + 10 * 2048));
    map_element(5000 >> 8, 5000 >> 8)->ColumnHead = 1;
    EXPECT_EQ(flying_alt(&things[f1]), Fine8Height(204800));
}

TEST_F(Traffic, TakeOffGoesForwardNearTheTopOnlyWithASmallSignedTurnRate)
{
    struct Row {
        s16 heading;   // destination due east (512): the turn rate follows the heading error
        s16 reqd;
    };
    // Heading 0: a right turn (+) of over 15 holds; heading 1024: a left turn (-) moves on.
    for (const Row r : {Row{0, 0}, Row{1024, 1000}}) {
        s16 f = make_car(1000, 1000, r.heading, SubTT_VEH_FLYING);
        Thing *p = &things[f];
        p->State = VehSt_FLY_TAKEOFF;
        p->U.UVehicle.DestX = 9000;
        p->U.UVehicle.DestZ = 1000;
        s32 fa = flying_alt(p).raw();
        set_thing_fine_y(p, FineHeight(fa - 6000));
        process_my_takeoff(p);
        EXPECT_EQ(p->U.UVehicle.ReqdSpeed, r.reqd) << r.heading << " turn " << p->U.UVehicle.TurnRate;
    }
}

TEST_F(Traffic, GotoClampsDestinationsAndStopsACarThatCannotBeRouted)
{
    s16 a = node(1000, 1000), b = node(5000, 1000);
    link(a, 0, b);
    link(b, 0, a);
    s16 car = make_car(2000, 1000);
    Thing *p = &things[car];
    on_link(car, a, b, VehSt_WANDER);
    EXPECT_EQ(start_goto_vehicle(p, 100, 1000), true);   // clamped to 0x200, routed
    EXPECT_EQ(p->U.UVehicle.GotoX, 0x200);
    // A destination only reachable against the links: no route, stop soon.
    s16 c = node(20000, 20000), d = node(21000, 20000);
    link(c, 0, d);
    p->State = VehSt_WANDER;
    EXPECT_EQ(start_goto_vehicle(p, 20500, 20000), false);
    EXPECT_EQ(p->State, VehSt_STOP_SOON);
    // Crashing vehicles take no orders.
    p->State = VehSt_CRASHING;
    EXPECT_EQ(start_goto_vehicle(p, 3000, 1000), false);
}

// The go-to phases run in the eightfold unit, entered and left every turn
// as the flying states are: between turns the flyer keeps fine units, and
// over raised ground it rises 102400 eightfold units (50 altitude units)
// above that ground, not above an eighth of it.
// A parked flyer bobs by the table's steps; an index a level gives at or
// past the table's end mark starts the cycle, and the mark is never a step.
TEST_F(Traffic, ParkedFlyerBobsByTheTableFromAnyIndex)
{
    struct Case {
        u16 index;
        s32 rise;   // quiver step x 16
        u16 next;
    };
    const Case cases[] = {{58, -2 * 16, 33}, {59, 2 * 16, 34}, {60, 2 * 16, 34}, {1000, 2 * 16, 34}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        s16 car = make_car(2000, 2000, 512, SubTT_VEH_FLYING);
        Thing *p = &things[car];
        p->State = VehSt_PARKED_PARAL;
        set_thing_fine_y(p, FineHeight(3000));
        p->U.UVehicle.QuiverIndex = c.index;
        process_vehicle(p);
        EXPECT_EQ(thing_fine_y(p).raw(), 3000 + c.rise);
        EXPECT_EQ(p->U.UVehicle.QuiverIndex, c.next);
    }
}

TEST_F(Traffic, LiftOffRisesInTheEightTimesUnitThenFlies)
{
    for (s16 alt : {0, 64}) {
        SCOPED_TRACE(alt);
        for (MapElement &m : map)
            m.Alt = alt;
        const FineHeight ground = alt_at_point(1000, 1000);
        s16 f = make_car(1000, 1000, 0, SubTT_VEH_FLYING);
        Thing *p = &things[f];
        p->State = VehSt_GOTO_POINT_AIR;
        p->SubState = VehSSt_GOTO_LIFTOFF;
        set_thing_fine_y(p, ground);
        int turns = 0;
        while (p->SubState == VehSSt_GOTO_LIFTOFF && turns < 200) {
            process_veh_ground(p);
            turns++;
        }
        // 2048 a turn in the eight-times unit until above 102399: 50 turns up, one to switch.
        EXPECT_EQ(turns, 51);
        EXPECT_EQ(p->SubState, VehSSt_GOTO_FLY);
        EXPECT_EQ(fine_to_alt(thing_fine_y(p) - ground), AltHeight(50));
    }
}

// A crash and the go-to phases run in the eightfold unit, for a road car as
// for a flyer: its passengers ride at its height all the same (a road car's
// were once put eight times as high).
TEST_F(Traffic, PassengersRideAtTheirVehiclesHeightWhateverUnitItsTurnRunsIn)
{
    struct Row {
        u8 subtype;
        s16 state;
        u8 substate;
    };
    for (const Row r : {Row{SubTT_VEH_GROUND, VehSt_CRASHING, 0}, Row{SubTT_VEH_FLYING, VehSt_CRASHING, 0},
             Row{SubTT_VEH_GROUND, VehSt_GOTO_POINT_AIR, VehSSt_GOTO_LIFTOFF},
             Row{SubTT_VEH_FLYING, VehSt_GOTO_POINT_AIR, VehSSt_GOTO_LIFTOFF}}) {
        s16 v = make_car(4000, 4000, 0, r.subtype);
        Thing *p = &things[v];
        p->State = r.state;
        p->SubState = r.substate;
        if (r.state == VehSt_CRASHING)
            p->Flag |= TngF_Destroyed;
        set_thing_fine_y(p, FineHeight(200000));
        s16 rider = make_thing(TT_PERSON, 1, 4000, 4000);
        delete_node(&things[rider]);
        things[rider].SelfIndex = rider;
        p->U.UVehicle.PassengerHead = rider;
        process_veh_ground(p);
        EXPECT_EQ(p->State, r.state) << (int)r.subtype;
        EXPECT_EQ(vehicle_in_flight_unit, 0) << "the turn leaves the unit it entered";
        EXPECT_EQ(thing_fine_y(&things[rider]), thing_fine_y(p)) << (int)r.subtype << " state " << r.state;
        EXPECT_GT(thing_fine_y(p), FineHeight(190000)) << "in fine units between turns";
        EXPECT_LT(thing_fine_y(p), FineHeight(210000));
    }
}

// Parking manoeuvres ------------------------------------------------------------------

TEST_F(Traffic, StopSoonStartsPullingInOnlyOnAStraightLinkAwayFromGates)
{
    struct Row {
        s16 turn_rate;
        u16 prev_flags;
        u8 link_flags;
        s16 state;
    };
    const Row rows[] = {
        {25, 0, 0, VehSt_STOP_SOON},             // turning right: not yet
        {-25, 0, 0, VehSt_PULLING_IN},           // the limit is signed
        {0, TNF_GATE, 0, VehSt_STOP_SOON},       // at a gate
        {0, 0, TLF_GATE_OUT, VehSt_STOP_SOON},   // just after one
    };
    for (const Row &r : rows) {
        next_traffic_node = 1;
        s16 a = node(1000, 1000, r.prev_flags), b = node(1000, 2000);
        link(a, 0, b, r.link_flags);
        s16 car = make_car(1000, 1500, 0);
        Thing *p = &things[car];
        on_link(car, a, b, VehSt_STOP_SOON);
        p->U.UVehicle.TurnRate = r.turn_rate;
        process_stop_as_soon_as_you_can(p);
        EXPECT_EQ(p->State, r.state) << r.turn_rate << " " << r.prev_flags << " " << (int)r.link_flags;
        if (p->State == VehSt_PULLING_IN) {
            // Node due south (+z): the side step points a quarter turn away.
            EXPECT_EQ(p->U.UVehicle.StopCount, 17);
            EXPECT_EQ(p->U.UVehicle.StopHeading, (s16)arctan(0, 500));
            EXPECT_EQ(p->U.UVehicle.SideDX, -32);
            EXPECT_EQ(p->U.UVehicle.SideDZ, 0);
        }
    }
}

TEST_F(Traffic, PullingInBanksUpAndBackWhileTheSideStepGrowsThenEases)
{
    s16 car = make_car(1000, 1000, 512);
    Thing *p = &things[car];
    TngUVehicle &u = p->U.UVehicle;
    p->State = VehSt_PULLING_IN;
    p->Speed = 300;   // still rolling: never parks here
    u.StopCount = 17;
    u.StopHeading = 512;
    u.SideDX = 32;
    std::vector<s16> bank, side;
    for (int i = 0; i < 18; i++) {
        process_stopping(p);
        bank.push_back(u.Bank);
        side.push_back(u.SideDX);
    }
    EXPECT_EQ(bank, (std::vector<s16>{0, 80, 160, 240, 320, 400, 480, 400, 360, 320, 280, 240, 200, 160, 120, 80,
                        40, 0}));
    EXPECT_EQ(side[6], 546);   // grown by half seven times
    EXPECT_EQ(side[7], 410);   // then a quarter off
    EXPECT_EQ(u.ReqdSpeed, 0);
    EXPECT_EQ(p->State, VehSt_PULLING_IN);
}

TEST_F(Traffic, StoppedCarParksWhenTheCountRunsOutAtAParkingNodeOrTheKerb)
{
    struct Row {
        u16 node_flags;
        s16 turn_error;   // Heading - StopHeading
        s16 state;
    };
    const Row rows[] = {
        {TNF_PARKING, 0, VehSt_PARKED_PERPN},
        {0, 0, VehSt_PARKED_PARAL},
        {0, 60, VehSt_PULLING_IN},   // still turning hard: waits
    };
    for (const Row &r : rows) {
        next_traffic_node = 1;
        s16 a = node(1000, 1000), b = node(1000, 2000, r.node_flags);
        link(a, 0, b);
        s16 car = make_car(1000, 1500, 0);
        Thing *p = &things[car];
        TngUVehicle &u = p->U.UVehicle;
        on_link(car, a, b, VehSt_PULLING_IN);
        nodes[a].Flags |= TNF_LOCKED;
        nodes[a].LockThing = car;
        u.TrafficFlags = (u16)VehTF_AGPHASE2 | (u16)VehTF_PARKING_TAKEN;
        u.Heading = (s16)(512 + r.turn_error);
        u.StopHeading = 512;
        u.StopCount = 3;
        p->Speed = 0;
        std::vector<s16> states;
        for (int i = 0; i < 3; i++) {
            process_stopping(p);
            u.Heading = (s16)(512 + r.turn_error);
            states.push_back(p->State);
        }
        EXPECT_EQ(states[1], VehSt_PULLING_IN) << r.node_flags;
        EXPECT_EQ(states[2], r.state) << r.node_flags << " " << r.turn_error;
        TqBool parked = r.state != VehSt_PULLING_IN;
        EXPECT_EQ((p->Flag & VehF_OFF_TRAFFIC) != 0, parked);
        EXPECT_EQ((u.TrafficFlags & VehTF_PARKING_TAKEN) == 0, parked);
        EXPECT_EQ((nodes[a].Flags & TNF_LOCKED) == 0, parked);
    }
}

TEST_F(Traffic, PullingOutWaitsForARoadCarAlongsideButNotForSubType43)
{
    for (u8 other_type : {(u8)SubTT_VEH_UNNAMED, (u8)SubTT_VEH_GROUND}) {
        next_traffic_node = 1;
        s16 a = node(5000, 3000), b = node(5000, 8000);
        link(a, 0, b);
        s16 car = make_car(5000, 5000, 0);
        Thing *p = &things[car];
        TngUVehicle &u = p->U.UVehicle;
        on_link(car, a, b, VehSt_PULLING_OUT);
        veh_set_step_count(p, 10);
        u.SideDX = 0;
        u.SideDZ = 32;
        u.ResumeX = 5000;
        u.ResumeZ = 7000;
        // One end of the other car, driving along, is 12 units off a point tested.
        s16 other = make_car(5064, 4444, 0, other_type);
        things[other].Radius = 400;
        things[other].State = VehSt_WANDER;
        process_unstopping(p);
        TqBool wait = other_type == SubTT_VEH_GROUND;
        EXPECT_EQ(veh_step_count(p), wait ? 10 : 9) << (int)other_type;
        EXPECT_EQ((u.TrafficFlags & VehTF_WAIT_PULL_OUT) != 0, wait);
        EXPECT_EQ(u.ReqdSpeed, wait ? 0 : 100);
        EXPECT_EQ(u.Bank, wait ? 0 : -100);
        if (wait)
            continue;
        std::vector<s16> bank;
        for (int i = 0; i < 9 && p->State == VehSt_PULLING_OUT; i++) {
            process_unstopping(p);
            bank.push_back(u.Bank);
        }
        EXPECT_EQ(bank, (std::vector<s16>{-200, -300, -400, -500, -500, -400, -300, -200, -100}));
        EXPECT_EQ(u.ReqdSpeed, 1000);
        // Routed on to the kept destination, which lies ahead on its own link.
        EXPECT_EQ(p->State, VehSt_ROUTE_LAST_LINK);
    }
}

TEST_F(Traffic, LeavingAParkingSpaceReversesToTheNodeThenFollowsTheScript)
{
    s16 q = node(5000, 3000), park = node(5000, 5000, TNF_PARKING);
    link(park, 2, q);   // the first link in use
    link(q, 0, park);
    s16 car = make_car(5000, 5200, 0);
    Thing *p = &things[car];
    TngUVehicle &u = p->U.UVehicle;
    p->State = VehSt_UNPLACING;
    u.TNode = (s16)-park;
    veh_set_step_count(p, 20);
    u.ResumeX = 5000;
    u.ResumeZ = 3000;
    process_unplacing(p);
    EXPECT_EQ(u.PrevTNode, -park);
    EXPECT_EQ(u.TNode, -q);
    EXPECT_EQ(veh_step_count(p), 19);
    EXPECT_EQ(u.ReqdSpeed, -600);
    process_unplacing(p);
    EXPECT_EQ(veh_step_count(p), 19);   // 2200 units off: keeps reversing
    move_mapwho(p, p->X, thing_fine_y(p).raw(), (3000 + 255) << 8);
    process_unplacing(p);
    EXPECT_EQ(veh_step_count(p), 18);
    std::vector<s16> speed, turn;
    for (int i = 0; i < 20 && p->State == VehSt_UNPLACING; i++) {
        process_unplacing(p);
        speed.push_back(u.ReqdSpeed);
        turn.push_back(u.TurnRate);
    }
    EXPECT_EQ(speed, (std::vector<s16>{-500, -500, -500, -450, -450, -400, -350, -300, -250, -150, -100, -50, 0, 0,
                         0, 50, 100, 150}));
    EXPECT_EQ(turn, (std::vector<s16>{0, 0, 0, -40, -80, -80, -160, -240, -320, -400, -480, -560, -480, -400, -320,
                        -240, -160, -80}));
    EXPECT_EQ(p->State, VehSt_GOTO_LOC);
    EXPECT_EQ(u.Pitch, 0);
}

TEST_F(Traffic, UnplaceCountBeyondTheScriptStartsTheManoeuvreAfresh)
{
    s16 q = node(5000, 3000), park = node(5000, 5000, TNF_PARKING);
    link(park, 0, q);
    s16 car = make_car(5000, 5200, 0);
    Thing *p = &things[car];
    p->State = VehSt_UNPLACING;
    p->U.UVehicle.TNode = (s16)-park;
    veh_set_step_count(p, 45);   // six bits from a level or a save
    process_unplacing(p);
    EXPECT_EQ(p->U.UVehicle.PrevTNode, -park);
    EXPECT_EQ(p->U.UVehicle.TNode, -q);
    EXPECT_EQ(veh_step_count(p), 19);
    EXPECT_EQ(p->U.UVehicle.ReqdSpeed, -600);
}
