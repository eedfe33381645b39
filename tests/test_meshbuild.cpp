// Building meshes: pools, splits, rotation, point insertion, the
// shorter-diagonal pass, the fringe, forced edges and thin walls. The
// library's checker runs after every edit.
#include <cstring>
#include <string>
#include <vector>

#include "kv_log_env.h"
#include "mesh_fixture.h"
#include "trbuild.h"
#include "trwall.h"

namespace {

::testing::Environment *const meshbuild_env = add_temp_dir_log_env("meshbuild");

class MeshBuild : public MeshWorld {
protected:
    size_t mark = 0;

    // Installs the mesh with room for `tris` triangles and `points` points.
    void start(FxMesh m, s32 tris = 64, s32 points = 32)
    {
        m.MaxTris = tris;
        m.MaxPoints = points;
        install(m);
        mark = log_mark();
    }
    static std::string check()
    {
        char fault[200] = "";
        const Triangulation &tr = triangulation[0];
        if (triangulation_check(tr, std::span<const TrTriangle>(triangulation_arrays[0].Triangles, tr.max_Triangles),
                std::span<const TrPoint>(triangulation_arrays[0].Points, tr.max_Points), fault, sizeof(fault)))
            return "";
        return fault;
    }
    static std::vector<u8> snapshot()
    {
        const Triangulation &tr = triangulation[0];
        const u8 *t = reinterpret_cast<const u8 *>(triangulation_arrays[0].Triangles);
        std::vector<u8> bytes(t, t + tr.max_Triangles * sizeof(TrTriangle));
        const u8 *p = reinterpret_cast<const u8 *>(triangulation_arrays[0].Points);
        bytes.insert(bytes.end(), p, p + tr.max_Points * sizeof(TrPoint));
        return bytes;
    }
    std::string logged() const { return log_since(mark); }
    // A triangle in use with an edge from (x1, y1) to (x2, y2): its index and
    // edge, or -1.
    static s32 edge_at(s32 x1, s32 y1, s32 x2, s32 y2, s32 *edge = nullptr)
    {
        for (s32 t = 0; t < triangulation[0].ix_Triangles; t++) {
            if (!tri_is_allocated(t))
                continue;
            for (s32 e = 0; e < 3; e++) {
                if (point_equals(tri_ptr(t)->point[e], x1, y1) && point_equals(tri_ptr(t)->point[MOD3[e + 1]], x2, y2)) {
                    if (edge)
                        *edge = e;
                    return t;
                }
            }
        }
        return -1;
    }
    static TqBool crossable(s32 x1, s32 y1, s32 x2, s32 y2)
    {
        s32 e;
        s32 t = edge_at(x1, y1, x2, y2, &e);
        return t >= 0 && (tri_ptr(t)->enter & (1 << e)) != 0;
    }
};

// The starting square: triangle 0 = (0,1000), (1000,0), (0,0); triangle 1 =
// (1000,0), (0,1000), (1000,1000); edge 0 of both is the diagonal.
FxMesh square()
{
    return fx_mesh_square(0, 0, 1000, 1000);
}

// The square with a deck over it (triangles 2 and 3 laid out as 0 and 1,
// points 4..7): triangle 0 jump-linked to deck triangle 2 along edge `edge`.
FxMesh square_with_jump(s32 edge)
{
    FxMesh m = square();
    s32 deck = fx_mesh_add_deck(m, FxRect{0, 0, 1000, 1000});
    EXPECT_TRUE(fx_mesh_link_jump(m, 0, deck));
    for (s32 t : {0, deck})
        m.Tris[t].enter = (u8)((m.Tris[t].enter & ~TRENTER_JUMP_EDGES) | (TRENTER_JUMP_EDGE0 << edge));
    return m;
}

// --- Pools ----------------------------------------------------------------------

TEST_F(MeshBuild, PoolsHandOutFreedRecordsFirstAndLogWhenExhausted)
{
    start(square(), 3, 5);
    EXPECT_EQ(tri_new(), 2);
    tri_clear(2);
    tri_dispose(2);
    EXPECT_EQ(triangulation[0].free_Triangles, 2);
    EXPECT_EQ(tri_new(), 2);
    EXPECT_EQ(tri_new(), -1);
    EXPECT_NE(logged().find("Lumivor: tri_new: ix_Triangles depeled, got 3"), std::string::npos);
    // A free-list head naming a triangle in use is refused.
    triangulation[0].free_Triangles = 1;
    EXPECT_EQ(tri_new(), -1);
    EXPECT_NE(logged().find("Lumivor: tri_new: free_Triangles depeled, got 1"), std::string::npos);
    triangulation[0].free_Triangles = -1;

    EXPECT_EQ(point_set_new_or_reuse(7, 8), 4);
    EXPECT_TRUE(point_equals(4, 7, 8));
    point_dispose(4);
    EXPECT_FALSE(point_is_allocated(4));
    EXPECT_EQ(point_new(), 4);
    EXPECT_EQ(point_new(), -1);
    EXPECT_EQ(triangulation[0].count_Points, 5);
}

// --- Splits ---------------------------------------------------------------------

TEST_F(MeshBuild, SplitInThreeLinksThePartsAndOpensTheInnerEdges)
{
    FxMesh m = square();
    m.Tris[0].enter = 0x01;
    start(m);
    s32 p = tri_split3(0, 300, 200);
    ASSERT_EQ(p, 4);
    EXPECT_EQ(check(), "");
    const TrTriangle &t = *tri_ptr(0), &r = *tri_ptr(2), &q = *tri_ptr(3);
    EXPECT_EQ(t.point[2], p);
    EXPECT_EQ(r.point[0], p);
    EXPECT_EQ(q.point[1], p);
    EXPECT_EQ(t.neighbour[0], 1);   // t keeps the diagonal
    EXPECT_EQ(t.neighbour[1], 2);
    EXPECT_EQ(t.neighbour[2], 3);
    EXPECT_EQ(r.neighbour[1], -1);  // r keeps the bottom border, q the left
    EXPECT_EQ(q.neighbour[2], -1);
    EXPECT_EQ(t.enter, 0x07);
    EXPECT_EQ(r.enter, 0x05);
    EXPECT_EQ(q.enter, 0x03);
    EXPECT_EQ(triangulation[0].count_Triangles, 4);
}

// The jump link stays with the part that keeps the jump edge; the deck
// triangle then links back to that part.
TEST_F(MeshBuild, SplitInThreeKeepsTheJumpInThePartWithItsEdge)
{
    const struct {
        s32 edge;
        s32 keeper;
    } cases[] = {{0, 0}, {1, 4}, {2, 5}};   // t, then the new r and q
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edge);
        start(square_with_jump(c.edge));
        s32 deck = tri_ptr(0)->jump;
        ASSERT_GE(tri_split3(0, 300, 200), 0);
        EXPECT_EQ(check(), "");
        for (s32 t : {0, 4, 5}) {
            EXPECT_EQ(tri_ptr(t)->jump, t == c.keeper ? deck : -1);
            EXPECT_EQ((tri_ptr(t)->enter & TRENTER_JUMP) != 0, t == c.keeper);
        }
        EXPECT_EQ(tri_ptr(deck)->jump, c.keeper);
        TearDown();
    }
}

// Splitting the diagonal: t keeps its edge 2 whole and the new half its edge
// 1; a split of the jump edge itself drops the link on both sides.
TEST_F(MeshBuild, EdgeSplitMakesFourTrianglesAndKeepsJumpsTwoWay)
{
    const struct {
        s32 edge;
        s32 keeper;  // -1: dropped on both sides
    } cases[] = {{0, -1}, {1, 4}, {2, 0}};   // triangle 4 is t's new half
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edge);
        start(square_with_jump(c.edge));
        s32 deck = tri_ptr(0)->jump;
        ASSERT_EQ(edge_split(0, 0, 500, 500), 8);
        EXPECT_EQ(check(), "");
        EXPECT_EQ(triangulation[0].count_Triangles, 6);   // four on the ground, two on the deck
        for (s32 t : {0, 1, 4, 5})
            EXPECT_EQ(tri_ptr(t)->jump, t == c.keeper ? deck : -1);
        EXPECT_EQ(tri_ptr(deck)->jump, c.keeper);
        if (c.keeper < 0) {
            EXPECT_EQ(tri_ptr(deck)->enter & (TRENTER_JUMP | TRENTER_JUMP_EDGES), 0);
        }
        TearDown();
    }
}

// With room for one triangle the second half cannot be made: nothing may
// change (before, the first split was made and links of -1 were left).
TEST_F(MeshBuild, EdgeSplitWithRoomForOneTriangleLeavesMeshWhole)
{
    start(square(), 3, 8);
    std::vector<u8> before = snapshot();
    EXPECT_EQ(edge_split(0, 0, 500, 500), -1);
    EXPECT_EQ(check(), "");
    EXPECT_EQ(triangulation[0].count_Triangles, 2);
    EXPECT_EQ(triangulation[0].count_Points, 4);
    // Only the point taken and given back differs.
    std::vector<u8> after = snapshot();
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 3 * sizeof(TrTriangle), after.begin()));
    EXPECT_NE(logged().find("edge_split"), std::string::npos);
}

TEST_F(MeshBuild, InsertPointSplitsWhereThePointLies)
{
    const struct {
        const char *name;
        s32 x, y;
        s32 result, triangles, points;
        const char *log;
    } cases[] = {
        {"corner", 1000, 0, 1, 2, 4, nullptr},
        {"inner edge", 500, 500, 1, 4, 5, nullptr},
        {"inside", 200, 300, 1, 4, 5, nullptr},
        {"border edge", 500, 0, 0, 2, 4, "Lumivor: edge_split: no two-way link between triangles"},
        {"outside", 2000, 2000, 0, 2, 4, "Lumivor: insert_point: triangle not found at (2000,2000)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(square());
        EXPECT_EQ(insert_point(c.x, c.y), c.result);
        EXPECT_EQ(check(), "");
        EXPECT_EQ(triangulation[0].count_Triangles, c.triangles);
        EXPECT_EQ(triangulation[0].count_Points, c.points);
        if (c.log)
            EXPECT_NE(logged().find(c.log), std::string::npos);
        else
            EXPECT_EQ(logged(), "");
        TearDown();
    }
    // The point of a failed split is given back.
    start(square());
    EXPECT_EQ(insert_point(500, 0), 0);
    EXPECT_EQ(triangulation[0].free_Points, 4);
}

// --- Rotation and the shorter-diagonal pass -------------------------------------

TEST_F(MeshBuild, RotationTurnsTheDiagonalAndItsCrossingBits)
{
    FxMesh m = square();
    m.Tris[0].enter = 0x03;   // diagonal and bottom open, left closed
    m.Tris[1].enter = 0x05;   // diagonal and right open, top closed
    start(m);
    ASSERT_EQ(edge_rotateAC(0, 0), 1);
    EXPECT_EQ(check(), "");
    // The new diagonal runs (0,0)-(1000,1000); the outer edges keep their bits.
    EXPECT_GE(edge_at(0, 0, 1000, 1000), 0);
    EXPECT_TRUE(crossable(1000, 0, 0, 0));
    EXPECT_FALSE(crossable(0, 0, 0, 1000));
    EXPECT_FALSE(crossable(0, 1000, 1000, 1000));
    EXPECT_TRUE(crossable(1000, 1000, 1000, 0));
}

TEST_F(MeshBuild, RotationRefusesANonConvexPairUnchanged)
{
    FxMesh m;
    for (auto [x, y] : {std::pair{0, 0}, {100, 100}, {200, 0}, {100, 30}})
        fx_mesh_add_point(m, x, y);
    fx_mesh_add_triangle(m, 0, 1, 3);
    fx_mesh_add_triangle(m, 3, 1, 2);
    fx_mesh_link_neighbours(m);
    start(m);
    std::vector<u8> before = snapshot();
    s32 e = link_find(0, 1);
    ASSERT_GE(e, 0);
    EXPECT_EQ(edge_rotateAC(0, e), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(optimise_heuristic(0, e));
}

TEST_F(MeshBuild, DelaunayStepOnAShortMeshMakesOneSweep)
{
    start(fx_mesh_grid(fx_mesh_lines(0, 2000, 500), fx_mesh_lines(0, 1000, 500)), 64, 32);
    std::vector<u8> before = snapshot();
    u8 tag = tag_current;
    EXPECT_EQ(delaunay_step(), 0);
    EXPECT_EQ(tag_current, (u8)(tag == 255 ? 1 : tag + 1));
    EXPECT_EQ(snapshot(), before);
}

// A quadrilateral across the whole mesh frame: its long diagonal's square
// passes 2^31, so a 32-bit comparison kept the long diagonal.
TEST_F(MeshBuild, DelaunayStepShortensDiagonalsAcrossTheFrame)
{
    FxMesh m;
    s32 a = fx_mesh_add_point(m, -4096, 37376), b = fx_mesh_add_point(m, 37376, -4096);
    s32 c = fx_mesh_add_point(m, 12000, 12000), d = fx_mesh_add_point(m, 20000, 20000);
    fx_mesh_add_triangle(m, a, b, c);
    fx_mesh_add_triangle(m, b, a, d);
    fx_mesh_link_neighbours(m);
    start(m);
    EXPECT_EQ(delaunay_step(), 1);
    EXPECT_EQ(check(), "");
    EXPECT_TRUE(edge_at(12000, 12000, 20000, 20000) >= 0 || edge_at(20000, 20000, 12000, 12000) >= 0);
    EXPECT_EQ(routeTags[0], tag_current);
    // A second pass finds nothing more to do.
    EXPECT_EQ(delaunay_step(), 0);
}

TEST_F(MeshBuild, DelaunayStepKeepsWallsAndSolidBorders)
{
    FxMesh m;
    s32 a = fx_mesh_add_point(m, 0, 1000), b = fx_mesh_add_point(m, 1000, 0);
    s32 c = fx_mesh_add_point(m, 400, 400), d = fx_mesh_add_point(m, 600, 600);
    fx_mesh_add_triangle(m, a, b, c);
    fx_mesh_add_triangle(m, b, a, d);
    fx_mesh_link_neighbours(m);
    FxMesh closed = m, solid = m;
    closed.Tris[1].enter = 0;
    solid.Tris[1].solid = 4;
    for (const FxMesh *mesh : {&closed, &solid}) {
        start(*mesh);
        EXPECT_EQ(delaunay_step(), 0);
        TearDown();
    }
}

// --- Jump links and sealing -----------------------------------------------------

TEST_F(MeshBuild, JumpLinksJoinTrianglesSharingAnEdgeByCoordinates)
{
    FxMesh m = square();
    s32 deck = fx_mesh_add_deck(m, FxRect{0, 500, 500, 1000});
    start(m);
    // Triangle 0's left edge (0,0)-(0,1000) and the deck's left edge share
    // only a stretch, no edge by end points.
    triangles_link_by_jump(0, deck);
    EXPECT_NE(logged().find("Lumivor: triangles_link_by_jump: Triangles do not have a shared edge."),
        std::string::npos);
    EXPECT_EQ(tri_ptr(0)->jump, -1);
    TearDown();

    FxMesh same = square();
    s32 top = fx_mesh_add_deck(same, FxRect{0, 0, 1000, 1000});
    start(same);
    triangles_link_by_jump(1, top);
    EXPECT_EQ(check(), "");
    EXPECT_EQ(tri_ptr(1)->jump, top);
    EXPECT_EQ(tri_ptr(top)->jump, 1);
    EXPECT_EQ(tri_ptr(1)->enter & TRENTER_JUMP, TRENTER_JUMP);
}

TEST_F(MeshBuild, SealingClosesSolidAndBorderTriangles)
{
    FxMesh m = fx_mesh_grid(fx_mesh_lines(0, 1500, 500), fx_mesh_lines(0, 1500, 500));
    // The middle cell's two triangles are made solid.
    fx_mesh_fill_rect(m, FxRect{500, 500, 1000, 1000}, 6);
    start(m, 64, 32);
    triangulation_clear_enter_into_solid_gnd();
    EXPECT_EQ(check(), "");
    for (s32 t = 0; t < triangulation[0].ix_Triangles; t++) {
        const TrTriangle &tri = *tri_ptr(t);
        for (s32 e = 0; e < 3; e++) {
            s32 n = tri.neighbour[e];
            bool closed = n < 0 || (tri.solid & 6) || triangleptr_is_border(&tri) || (tri_ptr(n)->solid & 6)
                || triangleptr_is_border(tri_ptr(n));
            EXPECT_EQ((tri.enter >> e) & 1, closed ? 0 : 1) << "triangle " << t << " edge " << e;
        }
    }
    triangulation[0].initialised = 0;
    triangulation_clear_enter_into_solid_air();
    EXPECT_NE(logged().find("Lumivor: triangulation_clear_enter_into_solid_air: triangulation 1 not initialized"),
        std::string::npos);
}

// --- Fringe ---------------------------------------------------------------------

TEST_F(MeshBuild, FringeTakesTheLeftLowestRunAndNarrowsAtAChange)
{
    std::vector<u8> map(FRINGE_MAP_WIDTH * FRINGE_MAP_WIDTH, 0);
    fringe_init(map.data(), 0, 0, 8, 4);
    const s32 heights[8] = {2, 2, 3, 3, 2, 2, 2, 3};
    std::memcpy(fringe_y, heights, sizeof(heights));
    s32 x, y, len, h;
    ASSERT_EQ(fringe_scan(&x, &y, &len, &h), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(h, 2);

    // Row 0: 1 1 1 2 ...; row 1 as row 0 over three bytes; row 2 differs.
    fringe_init(map.data(), 0, 0, 6, 4);
    for (s32 i = 0; i < 3; i++)
        map[i] = map[256 + i] = 1;
    map[3] = 2;
    map[512] = 1;
    map[513] = 5;
    s32 x1, y1, x2, y2, v;
    ASSERT_EQ(fringe_get_rectangle(&x1, &y1, &x2, &y2, &v), 1);
    EXPECT_EQ(std::vector<s32>({x1, y1, x2, y2, v}), std::vector<s32>({0, 0, 3, 2, 1}));
    EXPECT_EQ(fringe_y[2], 2);
    EXPECT_EQ(fringe_y[3], 0);
    // The whole area is covered in a bounded number of rectangles.
    s32 rects = 1;
    while (fringe_get_rectangle(&x1, &y1, &x2, &y2, &v) && rects < 100)
        rects++;
    EXPECT_LT(rects, 100);
    EXPECT_EQ(fringe_scan(&x, &y, &len, &h), 0);
}

// --- Forced edges and thin walls -----------------------------------------------

TEST_F(MeshBuild, QuadStatusNamesCornersSidesInsideAndOutside)
{
    start(square());
    // Edge 0 of triangle 0: C0 (0,1000), G0 (1000,0), L (0,0), E0 (1000,1000).
    const struct {
        s32 x, y, status;
    } cases[] = {{0, 0, 0}, {0, 1000, 1}, {1000, 0, 2}, {1000, 1000, 3}, {0, 500, 4}, {500, 1000, 6},
        {1000, 500, 7}, {500, 0, 5}, {500, 500, -1}, {300, 600, -1}, {2000, 3000, -2}, {-5, 500, -2}};
    for (const auto &c : cases)
        EXPECT_EQ(point_quad_status(0, c.y, 0, c.x), c.status) << c.x << "," << c.y;
    EXPECT_EQ(point_quad_status(0, 500, 1, 500), -2);   // a border edge has no quadrilateral
}

TEST_F(MeshBuild, LineIntersectionOrdersByXAndAnswersTheStartForParallels)
{
    s32 x8, y8;
    line_intersect8(0, 0, 100, 100, 0, 100, 100, 0, &x8, &y8);
    EXPECT_EQ(x8, 50 * 256);
    EXPECT_EQ(y8, 50 * 256);
    line_intersect8(100, 5, 0, 5, 7, 10, 90, 10, &x8, &y8);
    EXPECT_EQ(x8, 0);
    EXPECT_EQ(y8, 5 * 256);
    // Truncating division of the exact crossing (1/3 of 256 units).
    line_intersect8(0, 0, 3, 0, 1, -1, 1, 1, &x8, &y8);
    EXPECT_EQ(x8, 256);
    EXPECT_EQ(y8, 0);
    line_intersect8(0, 0, 3, 1, 1, -5, 1, 5, &x8, &y8);
    EXPECT_EQ(x8, 256);
    EXPECT_EQ(y8, 85);
}

TEST_F(MeshBuild, CrossingPointSplitsInsideAndSnapsToTheNearerEndOutside)
{
    start(square());
    s32 x, y;
    // Outside the two triangles, beyond (1000,0): the nearer end.
    func_81db4(0, -20 * 256, 0, 1020 * 256, &x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(1000, 0));
    func_81db4(0, 1010 * 256, 0, -10 * 256, &x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(0, 1000));
    EXPECT_EQ(triangulation[0].count_Points, 4);
    // Inside: split there (truncated to map units).
    func_81db4(0, 600 * 256 + 255, 0, 400 * 256 + 200, &x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(400, 600));
    EXPECT_EQ(triangulation[0].count_Points, 5);
    EXPECT_EQ(check(), "");
}

TEST_F(MeshBuild, WallAlongAnEdgeRewritesOnlyItsCrossingBits)
{
    start(square());
    std::vector<u8> before = snapshot();
    ASSERT_EQ(thin_wall(0, 1000, 1000, 0, 0, 1), 1);
    EXPECT_EQ(ixE, 2);
    EXPECT_EQ(check(), "");
    EXPECT_FALSE(crossable(0, 1000, 1000, 0));
    EXPECT_TRUE(crossable(1000, 0, 0, 1000));
    tri_ptr(0)->enter |= 1;
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MeshBuild, WallsThroughPointsAndAcrossEdges)
{
    const struct {
        const char *name;
        s32 x1, y1, x2, y2;
        std::vector<std::pair<s32, s32>> clip;
    } cases[] = {
        // Through the grid point (500,500) on its line, across open diagonals.
        {"through a point", 0, 0, 1000, 1000, {{0, 0}, {500, 500}, {1000, 1000}}},
        // Ends inside cells: inserted first; the open edges between are rotated away.
        {"inside cells", 100, 250, 900, 260, {{100, 250}, {900, 260}}},
        {"coinciding ends", 300, 700, 300, 700, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(fx_mesh_grid(fx_mesh_lines(0, 1000, 500), fx_mesh_lines(0, 1000, 500)), 64, 32);
        ixE = 0;
        ASSERT_EQ(thin_wall(c.x1, c.y1, c.x2, c.y2, 0, 0), 1);
        EXPECT_EQ(check(), "");
        ASSERT_EQ(ixE, (s32)c.clip.size());
        for (s32 i = 0; i < ixE; i++) {
            EXPECT_EQ(std::pair(Ex[i], Ey[i]), c.clip[i]);
            if (i > 0) {
                EXPECT_FALSE(crossable(Ex[i - 1], Ey[i - 1], Ex[i], Ey[i]));
                EXPECT_FALSE(crossable(Ex[i], Ey[i], Ex[i - 1], Ey[i - 1]));
            }
        }
        s32 t, k;
        EXPECT_EQ(point_find(c.x2, c.y2, &t, &k), 1);
        TearDown();
    }
}

// A closed edge across the wall's way gets a mesh point at the rounded
// crossing, which splits the wall.
TEST_F(MeshBuild, WallAcrossABlockingEdgeIsSplitAtTheCrossing)
{
    FxMesh m = fx_mesh_grid(fx_mesh_lines(0, 1000, 500), fx_mesh_lines(0, 1000, 1000));
    // Close the middle line x = 500 from both sides.
    for (s32 t : fx_mesh_triangles_on_edge(m, 500, 0, 500, 1000)) {
        for (s32 e = 0; e < 3; e++) {
            const TrPoint &a = m.Points[m.Tris[t].point[e]], &b = m.Points[m.Tris[t].point[MOD3[e + 1]]];
            if (a.x == 500 && b.x == 500)
                m.Tris[t].enter &= (u8) ~(1 << e);
        }
    }
    start(m, 64, 32);
    ASSERT_EQ(thin_wall(100, 300, 900, 301, 1, 1), 1);
    EXPECT_EQ(check(), "");
    ASSERT_EQ(ixE, 3);
    // (500, 300.5) rounds to (500,301); the split truncates the same crossing.
    EXPECT_EQ(std::pair(Ex[1], Ey[1]), std::pair(500, 300));
    EXPECT_TRUE(crossable(100, 300, 500, 300));
    EXPECT_TRUE(crossable(500, 300, 900, 301));
    EXPECT_FALSE(crossable(500, 0, 500, 300) && crossable(500, 300, 500, 0));
}

// Before the list was bounded a wall across many closed edges wrote past
// the 100 entries of the clip list.
TEST_F(MeshBuild, WallOfMoreThanAHundredClipPointsStopsAtTheLimit)
{
    FxMesh m = fx_mesh_grid(fx_mesh_lines(0, 2000, 20), fx_mesh_lines(0, 20, 20));
    for (TrTriangle &t : m.Tris)
        t.enter = 0;
    start(m, 1200, 600);
    ASSERT_EQ(thin_wall(1, 10, 1999, 10, 1, 1), 1);
    EXPECT_EQ(ixE, TR_CLIP_LIST_LIMIT);
    EXPECT_NE(logged().find("Lumivor: make_clip_list: wall (1,10)-(1999,10) needs more than 100 clip points"),
        std::string::npos);
    EXPECT_EQ(check(), "");
    // The wall is made up to the last point listed.
    for (s32 i = 1; i < ixE; i++)
        EXPECT_TRUE(crossable(Ex[i - 1], Ey[i - 1], Ex[i], Ey[i])) << i;
}

TEST_F(MeshBuild, ForcedEdgeRotatesTheCrossedDiagonalsAway)
{
    // Inner grid points; the segment crosses some twenty diagonals and lines.
    start(fx_mesh_grid(fx_mesh_lines(0, 1000, 100), fx_mesh_lines(0, 400, 100)), 200, 80);
    ASSERT_EQ(make_edge(100, 100, 900, 300), 1);
    EXPECT_EQ(check(), "");
    s32 t, k;
    EXPECT_EQ(edge_find(100, 100, 900, 300, &t, &k), 1);
    EXPECT_EQ(edge_find(900, 300, 100, 100, &t, &k), 1);
    EXPECT_EQ(make_edge(900, 300, 100, 100), 1);   // already there
    EXPECT_EQ(logged(), "");
}

// A walk that meets more triangles than the mesh counts has gone round:
// forcing the edge gives up with a line instead of silently.
TEST_F(MeshBuild, ForcedEdgeWalkPastItsBoundGivesUpWithALine)
{
    // A strip of ten cells; the diagonal from corner to corner crosses them
    // all in one walk, as the strip's lower points lie on one line.
    start(fx_mesh_grid(fx_mesh_lines(0, 1000, 100), {0, 400}), 200, 80);
    const s32 count = triangulation[0].count_Triangles;
    triangulation[0].count_Triangles = 6;  // fewer than the walk crosses
    EXPECT_EQ(make_edge(0, 0, 1000, 400), 0);
    triangulation[0].count_Triangles = count;
    EXPECT_NE(logged().find("Lumivor: make_edge: walk along the edge (0,0)-(1000,400) crosses more than 7 "
                            "triangles, given up"),
        std::string::npos)
        << logged();
    EXPECT_EQ(check(), "");
    // With its true count the same walk goes through.
    EXPECT_EQ(make_edge(0, 0, 1000, 400), 1);

    // The clip list's walk along a wall across the same strip.
    start(fx_mesh_grid(fx_mesh_lines(0, 1000, 100), {0, 400}), 200, 80);
    triangulation[0].count_Triangles = 6;
    ixE = 0;
    EXPECT_EQ(make_clip_list(0, 0, 1000, 400), 0);
    triangulation[0].count_Triangles = count;
    EXPECT_NE(logged().find("Lumivor: make_clip_list: walk along the wall (0,0)-(1000,400) crosses more than 7 "
                            "triangles, given up"),
        std::string::npos)
        << logged();
}

} // namespace
