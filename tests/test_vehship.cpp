// Ships: steering toward the node sailed to, cruising and holding nodes,
// stops and ferry stops, terminal and entry nodes, and routes planned over
// the ship nodes.
#include "thing_world_fixture.h"
#include "vehship.h"

#include <cstring>
#include <vector>

#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "vehicle.h"
#include "vehtraffic.h"

namespace {

class Ships : public ThingWorld {
protected:
    std::vector<TrafficNode> nodes = std::vector<TrafficNode>(128);

    void SetUp() override
    {
        ThingWorld::SetUp();
        vehicle_hooks = vehicle_hooks_default;
        std::memset(local_mats, 0, sizeof(local_mats));
        next_local_mat = 1;
        std::memset(nodes.data(), 0, nodes.size() * sizeof(TrafficNode));
        game_traffic_nodes = nodes.data();
        next_traffic_node = 1;
        ferry_entry_count = 0;
        ships_level_start();
    }
    void TearDown() override
    {
        game_traffic_nodes = nullptr;
        next_traffic_node = 1;
        ferry_entry_count = 0;
        ThingWorld::TearDown();
    }

    // A ship-network node at a map point (map units).
    s16 node(s32 x, s32 z, u16 flags = 0)
    {
        const s16 n = (s16)next_traffic_node++;
        nodes[(size_t)n].X = (s16)x;
        nodes[(size_t)n].Z = (s16)z;
        nodes[(size_t)n].Flags = (u16)(TNF_SHIP | flags);
        return n;
    }
    void link(s16 from, int k, s16 to, u8 flags = 0)
    {
        nodes[(size_t)from].Link[k] = (s16)-to;
        nodes[(size_t)from].LinkFlags[k] = flags;
    }
    // A ship at a map point sailing to `tnode`, facing `heading`.
    s16 ship(s32 x, s32 z, s16 tnode, u8 state, s16 heading = 0, s16 speed = 0)
    {
        const s16 i = make_thing(TT_VEHICLE, SubTT_VEH_SHIP, x, z);
        Thing *p = &things[i];
        p->SelfIndex = i;
        p->State = state;
        p->Speed = speed;
        p->U.UVehicle.TNode = tnode;
        p->U.UVehicle.Heading = heading;
        const u16 m = next_local_mat++;
        rotate_obj(0, (s16)-heading, 0, &local_mats[m]);
        p->U.UVehicle.MatrixIndex = m;
        return i;
    }
    // The heading from a map point toward another.
    static s16 heading_to(s32 x0, s32 z0, s32 x1, s32 z1) { return (s16)(arctan(x1 - x0, z1 - z0) & 0x7FF); }
    static s64 dist2(const Thing &t, const TrafficNode &n)
    {
        const s64 dx = (t.X >> 8) - n.X, dz = (t.Z >> 8) - n.Z;
        return dx * dx + dz * dz;
    }
};

// The node straight behind: the turn target is clamped to 160 and quartered,
// so the rate grows by one a turn up to 40; a node ahead keeps the rate at 0
// and the ship at full speed, easing up by 1 a turn.
TEST_F(Ships, SteeringTowardTheNode)
{
    // Of the two ships on either side of the node, the one whose way to it
    // reads 1024 or more takes the heading 1024 less: the node lies at +1024.
    const s16 n = node(8000, 8000);
    s32 bz = 12000;
    if (heading_to(8000, bz, 8000, 8000) < 1024)
        bz = 4000;
    const s16 toward = heading_to(8000, bz, 8000, 8000);
    ASSERT_GE(toward, 1024);
    const s16 behind = ship(8000, bz, n, 0, (s16)(toward - 1024));
    const s16 ahead = ship(9000, 12000, n, 0, heading_to(9000, 12000, 8000, 8000));
    things[ahead].Speed = 296;
    for (int turn = 1; turn <= 48; turn++) {
        process_ship(&things[behind]);
        process_ship(&things[ahead]);
        if (turn == 1 || turn == 40 || turn == 48) {
            EXPECT_EQ(things[behind].U.UVehicle.TurnRate, turn < 40 ? turn : 40) << "turn " << turn;
        }
        EXPECT_EQ(things[behind].U.UVehicle.ReqdSpeed, 300 - 4 * things[behind].U.UVehicle.TurnRate);
    }
    EXPECT_LE(things[ahead].U.UVehicle.TurnRate, 1);
    EXPECT_EQ(things[ahead].U.UVehicle.ReqdSpeed, 300 - 4 * things[ahead].U.UVehicle.TurnRate);
    EXPECT_LT(dist2(things[ahead], nodes[(size_t)n]), (s64)3700 * 3700) << "the ship ahead sailed toward its node";
}

// The ships' own generator: its first values are 0x3F69A093, 0x3CB525A8,
// 0x66AFBCB2 (low bits 3, 0, 2), so with links in slots 0 and 2 only the
// second try finds one; a level start restarts the same choices.
TEST_F(Ships, RandomOnwardNodeAndItsGeneratorRestartingAtLevelStart)
{
    const s16 a = node(1000, 1000), b = node(2000, 1000), c = node(1000, 2000), d = node(3000, 3000);
    link(a, 0, b);
    link(a, 2, c);
    link(a, 1, d, TLF_GIVE_WAY);
    EXPECT_EQ(rand_d, 0x3F69A093u);
    EXPECT_EQ(find_next_ship_tnode(a, 0), b);
    EXPECT_EQ(rand_d, 0x66AFBCB2u);
    EXPECT_EQ(find_next_ship_tnode(a, TLF_GIVE_WAY), d) << "the wanted link bits choose";
    std::vector<s32> first, again;
    for (int i = 0; i < 12; i++)
        first.push_back(find_next_ship_tnode(a, 0));
    VNAV_init_new_traffic_system();
    find_next_ship_tnode(a, 0);
    find_next_ship_tnode(a, TLF_GIVE_WAY);
    for (int i = 0; i < 12; i++)
        again.push_back(find_next_ship_tnode(a, 0));
    EXPECT_EQ(first, again);
    EXPECT_EQ(find_next_ship_tnode(d, 0), 0) << "a node without links";
}

// Cruising: arriving at a node the ship takes an onward one, holds it and
// frees the one it leaves; a stop ahead makes it wait 200 turns on the
// count; an onward node held by another ship stops it with its turn rate
// dying down by 4 a turn.
TEST_F(Ships, CruisingHoldsNodesAndWaitsAtStops)
{
    const s16 a = node(8000, 8000, TNF_LOCKED), b = node(8000, 4000, TNF_PARKING);
    link(a, 0, b);
    const s16 s = ship(8000, 8300, a, VehSt_SHIP_CRUISE, heading_to(8000, 8300, 8000, 8000), 200);
    process_ship(&things[s]);
    EXPECT_EQ(things[s].U.UVehicle.TNode, b);
    EXPECT_FALSE(nodes[(size_t)a].Flags & TNF_LOCKED);
    EXPECT_TRUE(nodes[(size_t)b].Flags & TNF_LOCKED);
    EXPECT_EQ(things[s].U.UVehicle.WaitTurns, 199) << "200, and one turn waited";
    EXPECT_EQ(things[s].U.UVehicle.ReqdSpeed, 0);

}

TEST_F(Ships, AHeldOnwardNodeStopsTheShipAndItsTurnDiesDown)
{
    const s16 c = node(8000, 12000), e = node(12000, 12000, TNF_LOCKED);
    link(c, 0, e);
    const s16 t = ship(8000, 12200, c, VehSt_SHIP_CRUISE, heading_to(8000, 12200, 8000, 12000), 50);
    things[t].U.UVehicle.TurnRate = 30;
    process_ship(&things[t]);
    EXPECT_EQ(things[t].U.UVehicle.TNode, c) << "the held node is not taken";
    EXPECT_EQ(things[t].U.UVehicle.ReqdSpeed, 0);
    // One step toward the straight-ahead target, then 4 off while holding.
    EXPECT_EQ(things[t].U.UVehicle.TurnRate, 25);
    process_ship(&things[t]);
    EXPECT_EQ(things[t].U.UVehicle.TurnRate, 20);
    EXPECT_EQ(things[t].Speed, 30) << "slowing by 10 a turn";
}

// A terminal node: at 400 map units the ship sails on toward it, at 350 it
// frees the node and reappears at an entry node facing along the entry's
// first open link.
TEST_F(Ships, TerminalNodeSendsTheShipBackToAnEntryNode)
{
    const s16 entry = node(2000, 2000), next = node(2000, 6000), term = node(9000, 9000, (u16)TNF_DEAD_END | (u16)TNF_LOCKED);
    link(entry, 1, next, TLF_GIVE_WAY);
    link(entry, 2, next);
    ferry_entry_nodes[0] = (u32)entry;
    ferry_entry_count = 1;
    struct Row {
        s32 dist;
        bool reenters;
    } rows[] = {{400, false}, {350, true}};
    for (const Row &r : rows) {
        init_things();
        nodes[(size_t)term].Flags |= TNF_LOCKED;
        const s16 s = ship(9000, 9000 + r.dist, term, VehSt_SHIP_CRUISE, heading_to(9000, 9000 + r.dist, 9000, 9000), 100);
        process_ship(&things[s]);
        const Thing &t = things[s];
        if (!r.reenters) {
            EXPECT_EQ(t.U.UVehicle.TNode, term);
            EXPECT_TRUE(nodes[(size_t)term].Flags & TNF_LOCKED);
            EXPECT_GT(t.Z >> 8, 9000 + r.dist - 10) << "still near the terminal";
            continue;
        }
        EXPECT_EQ(t.U.UVehicle.TNode, entry);
        EXPECT_FALSE(nodes[(size_t)term].Flags & TNF_LOCKED);
        EXPECT_EQ(t.U.UVehicle.Heading, heading_to(2000, 2000, 2000, 6000));
        EXPECT_LT(dist2(t, nodes[(size_t)entry]), 200 * 200);
    }
}

// A terminal node in a network without an entry node: the ship holds there
// with one line in the log (it used to divide by the empty list's size).
TEST_F(Ships, TerminalWithoutEntryNodesHoldsTheShipWithOneLine)
{
    const s16 term = node(9000, 9000, TNF_DEAD_END);
    const s16 s = ship(9000, 9100, term, VehSt_SHIP_CRUISE, 0, 40);
    for (int i = 0; i < 5; i++)
        process_ship(&things[s]);
    EXPECT_EQ(things[s].U.UVehicle.TNode, term);
    EXPECT_EQ(things[s].U.UVehicle.ReqdSpeed, 0);
    const std::string log = log_text();
    const size_t first = log.find("has no entry node");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("has no entry node", first + 1), std::string::npos);
}

// A ferry stop counts its wait down two a turn; empty, the ferry renews it
// at 150 whenever it runs out; with a passenger aboard it leaves at 0.
TEST_F(Ships, FerryStopWaitsForPassengers)
{
    const s16 stop = node(8000, 8000, TNF_STOP_A), on = node(8000, 2000);
    link(stop, 0, on);
    const s16 s = ship(8000, 14000, stop, VehSt_SHIP_CRUISE, heading_to(8000, 14000, 8000, 8000));
    things[s].U.UVehicle.WaitTurns = 6;
    process_ship(&things[s]);
    EXPECT_EQ(things[s].U.UVehicle.WaitTurns, 4);
    process_ship(&things[s]);
    process_ship(&things[s]);
    EXPECT_EQ(things[s].U.UVehicle.WaitTurns, 150) << "empty: the wait is renewed";
    things[s].U.UVehicle.WaitTurns = 2;
    things[s].U.UVehicle.PassengerHead = 7;
    process_ship(&things[s]);
    EXPECT_EQ(things[s].U.UVehicle.WaitTurns, 0) << "a passenger aboard: no more waiting";
}

class ShipRoutes : public Ships {
protected:
    // The route from `from` as the nodes' links give it.
    std::vector<s32> route(s16 from) const
    {
        std::vector<s32> r;
        s32 n = nodes[(size_t)from].LockThing;
        for (int i = 0; i < 64 && n > 0; i++) {
            r.push_back(n);
            n = nodes[(size_t)n].LockThing;
        }
        return r;
    }
};

// Breadth-first over open links toward the node nearest the point; guarded
// and give-way links are not sailed. A ship in route state follows it to
// its end and stops there.
TEST_F(ShipRoutes, RouteToTheNodeNearestThePointIsFollowedToItsEnd)
{
    const s16 a = node(2000, 2000), b = node(6000, 2000), c = node(10000, 2000), d = node(10000, 6000),
              e = node(2000, 6000);
    link(a, 0, b);
    link(b, 0, c);
    link(c, 0, d);
    link(a, 1, e, TLF_GATE_OUT);
    link(e, 0, d);
    const s16 s = ship(2000, 2100, a, VehSt_SHIP_ROUTE);
    send_ship_to(&things[s], 10100, 6200);
    EXPECT_EQ(route(a), (std::vector<s32>{b, c, d}));
    for (int turn = 0; turn < 1200 && things[s].U.UVehicle.TNode != d; turn++)
        process_ship(&things[s]);
    ASSERT_EQ(things[s].U.UVehicle.TNode, d);
    for (int turn = 0; turn < 400 && dist2(things[s], nodes[(size_t)d]) >= 0x100000; turn++)
        process_ship(&things[s]);
    process_ship(&things[s]);
    EXPECT_EQ(things[s].U.UVehicle.TNode, d);
    EXPECT_EQ(things[s].U.UVehicle.ReqdSpeed, 0) << "the route has ended";
}

// A point beyond about 1448 map units of every node plans nothing and
// leaves no mark behind, so a ship in route state holds at its node instead
// of taking a mark for a node.
TEST_F(ShipRoutes, AFailedPlanLeavesNoMarks)
{
    const s16 a = node(2000, 2000), b = node(6000, 2000);
    link(a, 0, b);
    const s16 s = ship(2000, 2100, a, VehSt_SHIP_ROUTE);
    send_ship_to(&things[s], 20000, 20000);
    for (const TrafficNode &n : nodes)
        EXPECT_EQ(n.LockThing, 0);
    process_ship(&things[s]);
    EXPECT_EQ(things[s].U.UVehicle.TNode, a);
    EXPECT_EQ(things[s].U.UVehicle.ReqdSpeed, 0);
}

// Nodes left unvisited by a plan keep their mark: arriving at one (a ship
// sent elsewhere meanwhile) ends the route rather than sailing to node -1.
TEST_F(ShipRoutes, AMarkLeftByAPlanEndsTheRoute)
{
    const s16 a = node(2000, 2000), b = node(6000, 2000), lone = node(14000, 14000);
    link(a, 0, b);
    const s16 s = ship(2000, 2100, a, VehSt_SHIP_ROUTE);
    send_ship_to(&things[s], 6000, 2000);
    ASSERT_EQ(nodes[(size_t)lone].LockThing, -1);
    const s16 t = ship(14000, 14100, lone, VehSt_SHIP_ROUTE);
    process_ship(&things[t]);
    EXPECT_EQ(things[t].U.UVehicle.TNode, lone);
    EXPECT_EQ(things[t].U.UVehicle.ReqdSpeed, 0);
}

// A tree of 4 + 16 + 64 nodes puts up to 64 nodes in the planner's queue
// at once; the route still leads to the far leaf nearest the point.
TEST_F(ShipRoutes, AWideNetworkPlansWithoutLosingNodes)
{
    const s16 root = node(16000, 1000);
    std::vector<s16> level{root};
    for (int depth = 1, width = 4; depth <= 3; depth++, width *= 4) {
        std::vector<s16> next;
        for (size_t i = 0; i < level.size(); i++)
            for (int k = 0; k < 4; k++) {
                const s16 n = node(1000 + (s32)next.size() * (30000 / width), 1000 + 4000 * depth);
                link(level[i], k, n);
                next.push_back(n);
            }
        level = next;
    }
    const s16 far = level.back();
    const s16 s = ship(16000, 1100, root, VehSt_SHIP_ROUTE);
    send_ship_to(&things[s], nodes[(size_t)far].X + 50, nodes[(size_t)far].Z);
    const std::vector<s32> r = route(root);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r.back(), far);
    for (size_t i = 0; i + 1 < r.size(); i++) {
        const TrafficNode &n = nodes[(size_t)r[i]];
        bool linked = false;
        for (int k = 0; k < 4; k++)
            linked = linked || n.Link[k] == -r[i + 1];
        EXPECT_TRUE(linked) << "hop " << i;
    }
}

// A ship sent to a node outside those in use stops with a line, not
// reading past the nodes.
TEST_F(Ships, ANodeOutsideTheNetworkStopsTheShip)
{
    node(2000, 2000);
    const s16 s = ship(2000, 2100, 40, VehSt_SHIP_CRUISE, 0, 100);
    process_ship(&things[s]);
    EXPECT_EQ(things[s].Speed, 0);
    EXPECT_NE(log_text().find("outside 1..1"), std::string::npos);
}

} // namespace
