// Route searches over meshes, the corridor funnel and the corner push.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fx_mapgen.h"
#include "map.h"
#include "mesh_fixture.h"

namespace {

using RouteSearch = MeshWorld;
using CorridorPath = MeshWorld;

typedef s32 (*RouteFn)(s32, s32, s32 *);

// Sets the route's ends (map units), locates them and runs a pair routine or
// a core search (called with the start triangle first).
s32 route_between(s32 ax, s32 ay, s32 bx, s32 by, RouteFn fn, s32 *A = nullptr, s32 *B = nullptr)
{
    tree_Ax8 = ax * 256;
    tree_Ay8 = ay * 256;
    tree_Bx8 = bx * 256;
    tree_By8 = by * 256;
    s32 a = triangle_findSE8(tree_Ax8, tree_Ay8);
    s32 b = triangle_findSE8(tree_Bx8, tree_By8);
    if (A)
        *A = a;
    if (B)
        *B = b;
    if (a < 0 || b < 0)
        return -2;
    return fn(a, b, tree_route);
}

// A person's route as the route setup makes it: located ends, the people
// pair search, the funnel into g_nav_data and the push into g_fat_data.
s32 person_path(s32 ax, s32 ay, s32 bx, s32 by)
{
    g_nav_data.PathLength = 0;
    s32 n = route_between(ax, ay, bx, by, ma_triangle_route_3);
    if (n < 0)
        return -1;
    s32 len;
    if (route_to_path(tree_Ax8, tree_Ay8, tree_Bx8, tree_By8, tree_route, n, &g_nav_data, &len) < 0)
        return -1;
    fatter_than_nothing(&g_nav_data, &g_fat_data, NAV_PUSH_PERSON);
    return g_fat_data.PathLength;
}

s32 path_length_of(const s32 *corridor, s32 n)
{
    NavData nd;
    s32 len = -1;
    EXPECT_GT(route_to_path(tree_Ax8, tree_Ay8, tree_Bx8, tree_By8, corridor, n, &nd, &len), 0);
    return len;
}

std::vector<s32> reversed(std::vector<s32> v)
{
    std::reverse(v.begin(), v.end());
    return v;
}

FxMesh strip_mesh()
{
    return fx_mesh_grid(fx_mesh_lines(0, 3072, 512), fx_mesh_lines(0, 512, 512));
}

// A fan's point at an angle (degrees) and a fraction of the radius.
s32 fan_x(double deg, double frac)
{
    return 2000 + (s32)std::lround(1000 * frac * std::cos(deg * M_PI / 180));
}
s32 fan_y(double deg, double frac)
{
    return 2000 + (s32)std::lround(1000 * frac * std::sin(deg * M_PI / 180));
}

TEST_F(RouteSearch, SameTriangleGivesOneTriangleEverywhere)
{
    install(fx_mesh_grid(fx_mesh_lines(0, 2048, 512), fx_mesh_lines(0, 2048, 512)));
    struct Case {
        const char *name;
        RouteFn fn;
    } cases[] = {{"do_given", triangle_route_do_given}, {"do_bak", triangle_route_do_bak},
        {"unkn3", triangle_route_do_unkn3}, {"unkn4", triangle_route_do_unkn4}, {"unkn5", triangle_route_do_unkn5},
        {"unkn6", triangle_route_do_unkn6}, {"unkn7", triangle_route_do_unkn7}, {"flyers", ma_triangle_route},
        {"tanks", ma_triangle_route_5}, {"people", ma_triangle_route_3}, {"chase", ma_triangle_route_4}};
    for (const Case &c : cases) {
        tree_route[0] = -7;
        s32 A;
        EXPECT_EQ(route_between(600, 700, 650, 720, c.fn, &A), 0) << c.name;
        EXPECT_EQ(tree_route[0], A) << c.name;
    }
    // One waypoint, the destination.
    NavData nd;
    s32 len;
    EXPECT_EQ(route_to_path(600 * 256, 700 * 256, 650 * 256, 720 * 256, tree_route, 0, &nd, &len), 1);
    EXPECT_EQ(nd.PathLength, 1);
    EXPECT_EQ(nd.WayPoints[0].x8, 650 * 256);
    EXPECT_EQ(nd.WayPoints[0].y8, 720 * 256);
    EXPECT_EQ(len, (s32)std::floor(std::sqrt(50.0 * 50 + 20 * 20) * 256));
}

TEST_F(RouteSearch, FlyersAndTanksKeepOutOfTheirBorderTriangles)
{
    struct Case {
        const char *name;
        RouteFn fn;
        u8 bit;
        bool on_destination;
        bool found;
    } cases[] = {
        {"flyer to a closed destination", ma_triangle_route, TRSOLID_NO_FLYERS, true, false},
        {"flyer from a closed start", ma_triangle_route, TRSOLID_NO_FLYERS, false, true},
        {"flyer ignores the tank bit", ma_triangle_route, TRSOLID_NO_TANKS, true, true},
        {"tank to a closed destination", ma_triangle_route_5, TRSOLID_NO_TANKS, true, false},
        {"tank from a closed start", ma_triangle_route_5, TRSOLID_NO_TANKS, false, true},
        {"tank ignores the flyer bit", ma_triangle_route_5, TRSOLID_NO_FLYERS, true, true},
        {"people ignore both", ma_triangle_route_3, TRSOLID_NO_FLYERS | TRSOLID_NO_TANKS, true, true},
    };
    for (const Case &c : cases) {
        install(strip_mesh());
        s32 A = tri_at(100, 100), B = tri_at(3000, 400);
        tri_ptr(c.on_destination ? B : A)->solid |= c.bit;
        s32 n = route_between(100, 100, 3000, 400, c.fn);
        EXPECT_EQ(n >= 0, c.found) << c.name;
        if (n >= 0) {
            EXPECT_EQ(tree_route[0], A) << c.name;
            EXPECT_EQ(tree_route[n], B) << c.name;
        }
    }
}

TEST_F(RouteSearch, PeopleCrossJumpLinksWhenTheyMayEnter)
{
    // A walkway beside the ground square, joined only by a jump link.
    FxMesh m = fx_mesh_square(0, 0, 1024, 1024);
    s32 deck = fx_mesh_add_deck(m, FxRect{1024, 0, 2048, 1024});
    ASSERT_TRUE(fx_mesh_link_jump(m, 1, deck));
    struct Case {
        const char *name;
        RouteFn fn;
        bool crossable;
        s32 expected;
    } cases[] = {{"people", ma_triangle_route_3, true, 2}, {"chasing", ma_triangle_route_4, true, 2},
        {"people, jump closed", ma_triangle_route_3, false, -1}, {"flyers", ma_triangle_route, true, -1},
        {"tanks", ma_triangle_route_5, true, -1}};
    for (const Case &c : cases) {
        FxMesh mm = m;
        if (!c.crossable) {
            mm.Tris[1].enter &= (u8)~TRENTER_JUMP;
            mm.Tris[deck].enter &= (u8)~TRENTER_JUMP;
        }
        install(mm);
        // Walkway triangles are given, not located (the walk stays on the ground).
        tree_Ax8 = 200 * 256;
        tree_Ay8 = 300 * 256;
        tree_Bx8 = 1500 * 256;
        tree_By8 = 200 * 256;
        ASSERT_EQ(triangle_contains8(deck, tree_Bx8, tree_By8), 1);
        s32 n = c.fn(0, deck, tree_route);
        EXPECT_EQ(n, c.expected) << c.name;
        if (n < 0)
            continue;
        EXPECT_EQ(corridor_of(tree_route, n), (std::vector<s32>{0, 1, deck})) << c.name;
        NavData nd;
        s32 len;
        EXPECT_EQ(route_to_path(tree_Ax8, tree_Ay8, tree_Bx8, tree_By8, tree_route, n, &nd, &len), 1) << c.name;
    }
}

TEST_F(RouteSearch, EqualLengthsTakeTheBackwardCorridor)
{
    // Around a centre point the start and destination see each other past
    // either side: both corridors measure the straight 1000 map units.
    install(fx_mesh_fan(2000, 2000, 1000, 4));
    s32 A, B;
    s32 n = route_between(2300, 2400, 1700, 1600, ma_triangle_route_3, &A, &B);
    ASSERT_EQ(n, 2);
    std::vector<s32> chosen = corridor_of(tree_route, n);
    std::vector<s32> backward = corridor_of(route_bak, n);
    s32 fwd[8];
    s32 nf = triangle_route_do_unkn5(A, B, fwd);
    ASSERT_EQ(nf, 2);
    std::vector<s32> forward = corridor_of(fwd, nf);
    ASSERT_NE(forward, chosen);  // the two directions found different corridors
    EXPECT_EQ(path_length_of(fwd, nf), 1000 * 256);
    EXPECT_EQ(path_length_of(tree_route, n), 1000 * 256);
    EXPECT_EQ(chosen, reversed(backward));
}

TEST_F(RouteSearch, OneWayEdgeFailsTheForwardSearch)
{
    // Between cells 2 and 3 the edge can be crossed towards the destination
    // only: the search grown from the destination cannot come back.
    FxMesh m = strip_mesh();
    std::vector<s32> side = fx_mesh_triangles_on_edge(m, 1536, 0, 1536, 512);
    ASSERT_EQ(side.size(), 2u);
    s32 right = side[1];
    for (s32 e = 0; e < 3; e++)
        if (m.Tris[right].neighbour[e] == side[0])
            m.Tris[right].enter &= (u8)~(1 << e);
    struct Case {
        const char *name;
        RouteFn fn;
        bool found;
    } cases[] = {{"people take the backward corridor", ma_triangle_route_3, true},
        {"tanks need both", ma_triangle_route_5, false}, {"flyers pass edges freely", ma_triangle_route, true}};
    for (const Case &c : cases) {
        install(m);
        s32 A, B;
        s32 n = route_between(100, 100, 3000, 400, c.fn, &A, &B);
        EXPECT_EQ(n >= 0, c.found) << c.name;
        if (n >= 0) {
            EXPECT_EQ(tree_route[0], A) << c.name;
            EXPECT_EQ(tree_route[n], B) << c.name;
        }
    }
    install(m);
    s32 A, B;
    route_between(100, 100, 3000, 400, ma_triangle_route_3, &A, &B);
    EXPECT_EQ(triangle_route_do_unkn5(A, B, route_bak), -1);
}

// A long corridor with a dead-end pocket above every other cell keeps the
// open list full; the way out is one pocket that opens upwards.
FxMesh comb_mesh(s32 exit_column)
{
    const s32 cols = 700, x0 = -16384, step = 96;
    FxMesh m = fx_mesh_grid(fx_mesh_lines(x0, x0 + cols * step, step), fx_mesh_lines(0, 4 * step, step));
    for (s32 c = 0; c < cols; c++) {
        s32 cx = x0 + c * step;
        if (c % 2 == 1)
            fx_mesh_fill_rect(m, FxRect{cx, step, cx + step, 2 * step}, TRSOLID_NO_FLYERS);
        if (c != exit_column)
            fx_mesh_fill_rect(m, FxRect{cx, 2 * step, cx + step, 3 * step}, TRSOLID_NO_FLYERS);
        if (c < exit_column)
            fx_mesh_fill_rect(m, FxRect{cx, 3 * step, cx + step, 4 * step}, TRSOLID_NO_FLYERS);
    }
    return m;
}

TEST_F(RouteSearch, FullOpenListDropsItsLastEntry)
{
    const s32 ax = -16384 + 48, ay = 48, bx = -16384 + 700 * 96 - 48, by = 3 * 96 + 48;
    struct Case {
        s32 exit_column;
        bool from_start;
    } cases[] = {{100, true}, {600, false}};
    for (const Case &c : cases) {
        install(comb_mesh(c.exit_column));
        s32 A, B;
        // Grown from the destination the search finds the way.
        ASSERT_GT(route_between(ax, ay, bx, by, triangle_route_do_given, &A, &B), 0) << c.exit_column;
        // Grown from the start, the exit pocket is reached only after more
        // than 256 pockets are waiting when it lies far along.
        std::swap(tree_Ax8, tree_Bx8);
        std::swap(tree_Ay8, tree_By8);
        EXPECT_EQ(triangle_route_do_bak(B, A, route_bak) >= 0, c.from_start) << c.exit_column;
        EXPECT_EQ(route_between(ax, ay, bx, by, ma_triangle_route) >= 0, c.from_start) << c.exit_column;
    }
}

TEST_F(RouteSearch, MarksAreClearedWhenTheGenerationWraps)
{
    install(strip_mesh());
    s32 A = tri_at(100, 100), B = tri_at(3000, 400);
    s32 middle = tri_at(1700, 200);
    tree_Ax8 = 3000 * 256;
    tree_Ay8 = 400 * 256;
    // A stale mark equal to the next generation would hide the middle of the strip.
    tag_current = 255;
    routeTags[middle] = 1;
    EXPECT_GT(triangle_route_do_unkn6(B, A, route_bak), 0);
    EXPECT_EQ(tag_current, 1);
    for (s32 i = 0; i < 254; i++)
        ASSERT_GT(triangle_route_do_unkn6(B, A, route_bak), 0);
    EXPECT_EQ(tag_current, 255);
    routeTags[middle] = 1;
    EXPECT_GT(triangle_route_do_unkn6(B, A, route_bak), 0);
    EXPECT_EQ(tag_current, 1);
}

TEST_F(RouteSearch, ChaseGoesOnAfterArrivingAndMayTakeTheLaterSide)
{
    struct Case {
        s32 fan;
        std::vector<s32> corridor;
    };
    // Around a fan of 12 the long side reaches the target again within the
    // extra steps and its arrival stands; around a fan of 40 it is too long.
    std::vector<s32> long_way = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3};
    const Case cases[] = {{12, long_way}, {40, {0, 1, 2, 3}}};
    for (const Case &c : cases) {
        install(fx_mesh_fan(2000, 2000, 1000, c.fan));
        const double w = 360.0 / c.fan;
        s32 ax = fan_x(0.5 * w, 0.8), ay = fan_y(0.5 * w, 0.8);
        s32 bx = fan_x(3.5 * w, 0.9), by = fan_y(3.5 * w, 0.9);
        s32 n = route_between(ax, ay, bx, by, ma_triangle_route_4);
        EXPECT_EQ(corridor_of(tree_route, n), c.corridor) << c.fan;
        // The people search keeps the first arrival.
        n = route_between(ax, ay, bx, by, ma_triangle_route_3);
        EXPECT_EQ(corridor_of(tree_route, n), (std::vector<s32>{0, 1, 2, 3})) << c.fan;
    }
    // A target at the end of a dead end: the open list runs dry during the
    // extra steps and the first arrival stands.
    install(strip_mesh());
    s32 n = route_between(100, 100, 3000, 400, ma_triangle_route_4);
    ASSERT_GT(n, 0);
    std::vector<s32> chase = corridor_of(tree_route, n);
    n = route_between(100, 100, 3000, 400, ma_triangle_route_3);
    EXPECT_EQ(chase, corridor_of(tree_route, n));
}

TEST_F(RouteSearch, MeshesLargerThanEightThousandTriangles)
{
    install(fx_mesh_grid(fx_mesh_lines(0, 25600, 256), fx_mesh_lines(0, 25600, 256)));
    ASSERT_EQ(triangulation[0].ix_Triangles, 20000);
    s32 n = route_between(100, 100, 25500, 25400, ma_triangle_route_3);
    ASSERT_GT(n, 0);
    EXPECT_GT(*std::max_element(tree_route, tree_route + n + 1), 19000);
    EXPECT_EQ(person_path(100, 100, 25500, 25400), 1);
}

// Corridor to waypoints ----------------------------------------------------------

TEST_F(CorridorPath, StraightCorridorGivesOneWaypoint)
{
    install(strip_mesh());
    s32 n = route_between(100, 256, 3000, 256, ma_triangle_route_3);
    ASSERT_GE(n, 5);
    NavData nd;
    s32 len;
    EXPECT_EQ(route_to_path(tree_Ax8, tree_Ay8, tree_Bx8, tree_By8, tree_route, n, &nd, &len), 1);
    EXPECT_EQ(nd.WayPoints[0].x8, 3000 * 256);
    EXPECT_EQ(nd.WayPoints[0].y8, 256 * 256);
    EXPECT_EQ(len, 2900 * 256);
}

struct Block {
    FxMesh mesh;
    Block()
    {
        mesh = fx_mesh_grid(fx_mesh_lines(-512, 4608, 512), fx_mesh_lines(-512, 4608, 512));
        fx_mesh_fill_rect(mesh, FxRect{1024, 1024, 3072, 3072}, 4);
        fx_mesh_seal_ground(mesh);
    }
};

TEST_F(CorridorPath, BendAroundACornerThenPushOffIt)
{
    install(Block().mesh);
    ASSERT_EQ(person_path(512, 1536, 1536, 3584), 2);
    ASSERT_EQ(g_nav_data.PathLength, 2);
    const s32 cx = 1024 * 256, cy = 3072 * 256;
    EXPECT_EQ(g_nav_data.WayPoints[0].x8, cx);
    EXPECT_EQ(g_nav_data.WayPoints[0].y8, cy);
    EXPECT_EQ(g_nav_data.WayPoints[1].x8, 1536 * 256);
    EXPECT_EQ(g_nav_data.WayPoints[1].y8, 3584 * 256);
    // Pushed about 128 map units off the corner, out of the bend.
    const NavWayPoint p = g_fat_data.WayPoints[0];
    double dist = std::hypot((double)(p.x8 - cx), (double)(p.y8 - cy)) / 256;
    EXPECT_GE(dist, 100);
    EXPECT_LE(dist, 130);
    EXPECT_LT(p.x8, cx);
    EXPECT_GT(p.y8, cy);
    EXPECT_EQ(g_fat_data.WayPoints[1].x8, 1536 * 256);
    EXPECT_EQ(g_fat_data.WayPoints[1].y8, 3584 * 256);
    // Vehicles are pushed twice as far.
    NavData wide;
    fatter_than_nothing(&g_nav_data, &wide, NAV_PUSH_VEHICLE);
    double wdist = std::hypot((double)(wide.WayPoints[0].x8 - cx), (double)(wide.WayPoints[0].y8 - cy)) / 256;
    EXPECT_NEAR(wdist, 2 * dist, 2);
}

TEST_F(CorridorPath, MapMeshesRouteAroundABuildingOnFootAndStraightOverItInTheAir)
{
    const FxRect building{12288, 12288, 16384, 14336};
    FxMesh ground = fx_mesh_map_ground(2048, {building});
    FxMesh air = fx_mesh_map_air(4096);
    section = fx_mesh_map_section(ground, air);
    ASSERT_EQ(triangulation_load_mesh_section(section), (s32)section.size());
    triangulation_select(1);
    ASSERT_GE(person_path(11000, 13000, 17500, 13500), 2);
    for (s32 i = 0; i < g_nav_data.PathLength; i++) {
        const NavWayPoint &p = g_nav_data.WayPoints[i];
        bool inside = p.x8 > building.X1 * 256 && p.x8 < building.X2 * 256 && p.y8 > building.Y1 * 256
            && p.y8 < building.Y2 * 256;
        EXPECT_FALSE(inside) << i;
    }
    triangulation_select(2);
    s32 n = route_between(11000, 13000, 17500, 13500, ma_triangle_route);
    ASSERT_GE(n, 0);
    NavData nd;
    s32 len;
    EXPECT_EQ(route_to_path(tree_Ax8, tree_Ay8, tree_Bx8, tree_By8, tree_route, n, &nd, &len), 1);
    triangulation_select(1);
}

// The installed sample's generated ground mesh: a person's route from the
// grass west of the city house over cells 49..51 x 68..71 to the gap east of
// it goes round the house, and stays out of it; flying, the route may cross.
TEST_F(CorridorPath, GeneratedSampleMeshRoutesRoundACityHouse)
{
    section = fx_map_sample_generated().MeshSection;
    ASSERT_EQ(triangulation_load_mesh_section(section), (s32)section.size());
    triangulation_select(1);
    const FxRect house{49 * 256, 68 * 256, 52 * 256, 72 * 256};
    const s32 ax = 48 * 256 + 128, bx = 52 * 256 + 128, z = 70 * 256;
    ASSERT_GE(person_path(ax, z, bx, z), 2);
    bool round = false;
    for (s32 i = 0; i < g_nav_data.PathLength; i++) {
        const NavWayPoint &p = g_nav_data.WayPoints[i];
        const s32 x = p.x8 >> 8, y = p.y8 >> 8;
        EXPECT_FALSE(x > house.X1 && x < house.X2 && y > house.Y1 && y < house.Y2) << i << ": " << x << "," << y;
        round |= y <= house.Y1 || y >= house.Y2;
    }
    EXPECT_TRUE(round) << "the route passes a corner of the house";
    triangulation_select(1);
}

NavData nav_of(std::vector<NavWayPoint> pts, NavWayPoint start)
{
    NavData nd{};
    nd.Ax8 = start.x8;
    nd.Ay8 = start.y8;
    nd.Bx8 = pts.back().x8;
    nd.By8 = pts.back().y8;
    nd.PathLength = (s32)pts.size();
    for (size_t i = 0; i < pts.size(); i++)
        nd.WayPoints[i] = pts[i];
    return nd;
}

TEST_F(CorridorPath, PushOntoASlopeGoesHalfAsFar)
{
    std::vector<MapElement> map(MAP_TILES_COUNT);
    game_my_big_map = map.data();
    struct Case {
        const char *name;
        s32 cx, cy;    // the corner waypoint, map units; the push goes towards -x, -y
        bool halved;
    } cases[] = {{"on the map", 1000, 1000, true}, {"off the map", 50, 50, false}};
    for (const Case &c : cases) {
        for (MapElement &me : map)
            me.Flags2 = 0;
        NavData src = nav_of({{c.cx * 256, c.cy * 256}, {c.cx * 256, (c.cy + 4000) * 256}},
            {(c.cx + 4000) * 256, c.cy * 256});
        NavData full, half;
        fatter_than_nothing(&src, &full, NAV_PUSH_PERSON);
        s32 dx = full.WayPoints[0].x8 - c.cx * 256, dy = full.WayPoints[0].y8 - c.cy * 256;
        ASSERT_LT(dx, -80 * 256);
        ASSERT_LT(dy, -80 * 256);
        for (MapElement &me : map)
            me.Flags2 = MEF2_SlopeBlocksWalk;
        fatter_than_nothing(&src, &half, NAV_PUSH_PERSON);
        s32 hx = half.WayPoints[0].x8 - c.cx * 256, hy = half.WayPoints[0].y8 - c.cy * 256;
        EXPECT_EQ(hx, c.halved ? dx >> 1 : dx) << c.name;
        EXPECT_EQ(hy, c.halved ? dy >> 1 : dy) << c.name;
    }
    game_my_big_map = nullptr;
}

TEST_F(CorridorPath, SharpTurnsGetTwoPoints)
{
    const NavWayPoint start{0, 0}, corner{2560000, 0};
    struct Case {
        const char *name;
        NavWayPoint next;
        bool same;
    } cases[] = {{"reversal with a turn", {0, 256000}, false}, {"straight back", {0, 0}, true}};
    for (const Case &c : cases) {
        NavData src = nav_of({corner, c.next}, start), out;
        fatter_than_nothing(&src, &out, NAV_PUSH_PERSON);
        ASSERT_EQ(out.PathLength, 3) << c.name;
        for (s32 i = 0; i < 2; i++) {
            double d = std::hypot((double)(out.WayPoints[i].x8 - corner.x8), (double)(out.WayPoints[i].y8 - corner.y8));
            EXPECT_NEAR(d / 256, 120, 10) << c.name << " " << i;
        }
        bool same = out.WayPoints[0].x8 == out.WayPoints[1].x8 && out.WayPoints[0].y8 == out.WayPoints[1].y8;
        EXPECT_EQ(same, c.same) << c.name;
        EXPECT_EQ(out.WayPoints[2].x8, c.next.x8) << c.name;
        EXPECT_EQ(out.WayPoints[2].y8, c.next.y8) << c.name;
    }
    // A zigzag of 256 reversals would need 511 points: 256 are kept, the
    // destination last.
    NavData src{};
    src.PathLength = NAV_WAYPOINTS_COUNT;
    for (s32 i = 0; i < NAV_WAYPOINTS_COUNT; i++)
        src.WayPoints[i] = (i % 2 == 0) ? corner : start;
    src.WayPoints[NAV_WAYPOINTS_COUNT - 1] = NavWayPoint{777, 888};
    NavData out;
    fatter_than_nothing(&src, &out, NAV_PUSH_PERSON);
    EXPECT_EQ(out.PathLength, NAV_WAYPOINTS_COUNT);
    EXPECT_EQ(out.WayPoints[NAV_WAYPOINTS_COUNT - 1].x8, 777);
    EXPECT_EQ(out.WayPoints[NAV_WAYPOINTS_COUNT - 1].y8, 888);
}

TEST_F(CorridorPath, ConversionFailures)
{
    install(fx_mesh_fan(2000, 2000, 1000, 6));
    // A corridor that winds back and forth around the centre ends with its
    // waypoints swinging between two corners.
    const s32 winding[] = {5, 4, 5, 0, 5, 4, 5, 0, 1, 0, 5, 4, 5};
    NavData nd;
    nd.PathLength = 99;
    s32 len = 5;
    EXPECT_EQ(route_to_path(640000, 416987, 610909, 421306, winding, 12, &nd, &len), -1);
    EXPECT_EQ(nd.PathLength, 99);
    EXPECT_EQ(len, 0);
    // Triangles that are not joined.
    const s32 apart[] = {0, 3};
    EXPECT_EQ(route_to_path(fan_x(30, 0.5) * 256, fan_y(30, 0.5) * 256, fan_x(210, 0.5) * 256, fan_y(210, 0.5) * 256,
                  apart, 1, &nd, &len),
        -1);
    NavWayPoint f, s;
    EXPECT_EQ(edge_points8(0, 3, &f, &s), -42);
    EXPECT_EQ(edge_points8(0, 1, &f, &s), 0);
}

} // namespace
