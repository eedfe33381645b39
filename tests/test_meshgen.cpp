// Generated mesh slots: allocation, the starting square and frame, solid
// rectangles and the byte-map cut, the checker run after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fx_mesh.h"
#include "kv_log_env.h"
#include "trbuild.h"
#include "trdelete.h"
#include "trgen.h"
#include "trstate.h"
#include "trwall.h"

namespace {

::testing::Environment *const meshgen_env = add_temp_dir_log_env("meshgen");

// Fixture that starts each test with slot 1 allocated for 2000 triangles, selected and cleared to
// its starting mesh. The tests then read the selected slot through entry 0 of the arrays, while
// entry 1 is used only to check who owns the memory.
class MeshGen : public ::testing::Test {
protected:
    void SetUp() override
    {
        triangulation_initied = 0;
        selected_triangulation_no = -1;
        ASSERT_EQ(triangulation_allocate(1, 2000), 1);
        triangulation_select(1);
        triangulation_clear();
        ASSERT_EQ(triangulation_check_current("clear"), 1);
    }
    // Also runs after a failed ASSERT, so a test that swaps the allocation hook need not restore
    // it. The hook goes back to calloc before the mesh state is reset.
    void TearDown() override
    {
        triangulation_calloc = calloc;
        triangulation_initialize();
        selected_triangulation_no = -1;
    }

    static std::vector<s32> solid_triangles(u8 value)
    {
        std::vector<s32> out;
        // ix_Triangles bounds the records handed out so far, and disposed ones can lie below it,
        // hence the allocation test for each index.
        for (s32 t = 0; t < triangulation[0].ix_Triangles; t++)
            if (tri_is_allocated(t) && tri_ptr(t)->solid == value)
                out.push_back(t);
        return out;
    }
    static s64 area_of(const std::vector<s32> &ts)
    {
        // triangle_area1 gives twice a triangle's area, which avoids halves. The sum is 64-bit
        // because the whole map alone comes to 2^31, one more than an s32 can hold.
        s64 a = 0;
        for (s32 t : ts)
            a += triangle_area1(t);
        return a;
    }
};

TEST_F(MeshGen, ClearedSlotIsTheFramedSquare)
{
    const Triangulation &tr = triangulation[0];
    EXPECT_EQ(tr.max_Triangles, 2000);
    EXPECT_EQ(tr.max_Points, 1000);
    // Gathered only so that a wrong point count prints the coordinates found.
    std::string pts;
    for (s32 p = 0; p < tr.ix_Points; p++)
        pts += std::to_string(point_ptr(p)->x) + "," + std::to_string(point_ptr(p)->y) + " ";
    EXPECT_EQ(tr.count_Points, 8) << pts;
    // The inner square's sides are edges, all of the square solid 0.
    s32 t, k;
    EXPECT_EQ(edge_find(TRGEN_INNER_MIN, TRGEN_INNER_MIN, TRGEN_INNER_MAX, TRGEN_INNER_MIN, &t, &k), 1);
    EXPECT_EQ(edge_find(TRGEN_INNER_MAX, TRGEN_INNER_MAX, TRGEN_INNER_MIN, TRGEN_INNER_MAX, &t, &k), 1);
    EXPECT_EQ(solid_triangles(0).size(), (size_t)tr.count_Triangles);
    // Twice the outer square's area, to match area_of. A gap between triangles or one with another
    // solid value would make the sum fall short.
    EXPECT_EQ(area_of(solid_triangles(0)), (s64)2 * (TRGEN_OUTER_MAX - TRGEN_OUTER_MIN) * (TRGEN_OUTER_MAX - TRGEN_OUTER_MIN));
}

TEST_F(MeshGen, FailedAllocationLeavesTheSlotUnallocated)
{
    const size_t mark = log_mark();
    // Makes every allocation through the hook fail; the lambda captures nothing, so it converts to
    // a plain function pointer. TearDown puts calloc back.
    triangulation_calloc = [](size_t, size_t) -> void * { return nullptr; };
    EXPECT_EQ(triangulation_allocate(2, 9000), 0);
    EXPECT_EQ(triangulation[2].allocated, 0);
    EXPECT_EQ(triangulation_arrays[2].Triangles, nullptr);
    EXPECT_NE(log_since(mark).find("triangulation_allocate: no memory for slot 2"), std::string::npos);
}

TEST_F(MeshGen, WholeMapRectangleIsFilled)
{
    // Twice the area is 2^31: the whole of it must take the value.
    tri_set_rectangle(0, 0, 32768, 32768, 9);
    ASSERT_EQ(triangulation_check_current("whole map"), 1);
    // The cast comes first so that the whole product is computed in 64 bits; in s32 it would
    // overflow.
    EXPECT_EQ(area_of(solid_triangles(9)), (s64)32768 * 32768 * 2);
}

TEST_F(MeshGen, ByteMapCells)
{
    struct Case {
        std::vector<std::pair<s32, s32>> cells;  // slope-blocked map cells
        // A map cell is 256 units on a side, so one cell adds 2 * 256 * 256 = 131072. Neighbouring
        // cells simply add up, as their shared side has no area.
        s64 solid_area;                           // twice the area of solid 4
    } cases[] = {
        {{}, 0},
        {{{10, 20}}, 2 * 256 * 256},
        {{{10, 20}, {11, 20}, {40, 3}}, 3 * 2 * 256 * 256},
        {{{0, 0}, {127, 127}}, 2 * 2 * 256 * 256},
    };
    std::vector<u8> map(256 * 256);
    for (const Case &c : cases) {
        triangulation_clear();
        // The map is reused between cases, so old cells must be wiped. Each cell then sets a 2 by
        // 2 block of bytes: cell (10, 20) fills columns 20 and 21 of rows 40 and 41. A byte
        // therefore covers 128 units, and 256 of them span the 32768 of the map.
        std::fill(map.begin(), map.end(), 0);
        for (auto [x, z] : c.cells)
            for (s32 k = 0; k < 4; k++)
                map[(2 * z + k / 2) * 256 + 2 * x + k % 2] = 4;
        triangulate_map(map.data());
        ASSERT_EQ(triangulation_check_current("byte map"), 1);
        EXPECT_EQ(area_of(solid_triangles(4)), c.solid_area);
        // The map square itself is all solid 0 otherwise.
        EXPECT_EQ(area_of(solid_triangles(4)) + area_of(solid_triangles(0)),
            (s64)2 * (TRGEN_OUTER_MAX - TRGEN_OUTER_MIN) * (TRGEN_OUTER_MAX - TRGEN_OUTER_MIN));
        for (s32 t : solid_triangles(4))
            for (s32 k = 0; k < 3; k++) {
                // The area sums would not notice a solid triangle of the right size in the wrong
                // place, so the corners are held to the map square too, its far sides included.
                const TrPoint *p = point_ptr(tri_ptr(t)->point[k]);
                EXPECT_TRUE(p->x >= 0 && p->x <= 32768 && p->y >= 0 && p->y <= 32768);
            }
    }
}

TEST_F(MeshGen, ResetFreesTheSlotsOwnArrays)
{
    EXPECT_NE(triangulation_owned[1].Triangles, nullptr);
    triangulation_init_single(1);
    EXPECT_EQ(triangulation_owned[1].Triangles, nullptr);
    // Entry 0 held the same slot's arrays; a pointer left there would refer to memory the slot has
    // given up.
    EXPECT_EQ(triangulation_arrays[0].Triangles, nullptr);  // the selected copy let go too
}

}  // namespace

namespace {

// A mesh point's triangle and corner, found by a scan.
TqBool find_corner(s32 x, s32 y, s32 *t, s32 *k)
{
    // Several triangles share a mesh point; the first in index order is returned, whichever corner
    // it has there. When nothing matches, *t and *k are left as they were.
    for (s32 i = 0; i < triangulation[0].ix_Triangles; i++) {
        if (!tri_is_allocated(i))
            continue;
        for (s32 c = 0; c < 3; c++) {
            const TrPoint *p = point_ptr(tri_ptr(i)->point[c]);
            if (p->x == x && p->y == y) {
                *t = i;
                *k = c;
                return true;
            }
        }
    }
    return false;
}

TEST_F(MeshGen, DeletePointMergesItsRing)
{
    struct Case {
        const char *name;
        std::vector<std::pair<s32, s32>> ring;  // points inserted around (10000, 10000) after it
        s32 x, y;                               // where it sits in the mesh
        TqBool optimise;
    } cases[] = {
        {"inside a triangle: degree 3", {}, 10000, 10001, false},
        {"on an edge: degree 4", {}, 16640, 16640, false},
        {"hexagon: degree 6 first reduced", {{10400, 10000}, {10200, 10346}, {9800, 10346}, {9600, 10000},
            {9800, 9654}, {10200, 9654}}, 10000, 10000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        triangulation_clear();
        ASSERT_EQ(insert_point(c.x, c.y), 1);
        for (auto [x, y] : c.ring)
            ASSERT_EQ(insert_point(x, y), 1);
        if (c.optimise)
            delaunay_step();
        ASSERT_EQ(triangulation_check_current("before"), 1);
        s32 t, k;
        // Looked up only after the ring and the diagonal pass, since both can change which
        // triangles meet at the point.
        ASSERT_TRUE(find_corner(c.x, c.y, &t, &k));
        const s32 degree = point_degree(t, k);
        if (c.ring.empty()) {
            // A point inside a triangle splits it in three, so three triangles meet there. A point
            // on an edge halves the triangles on both sides, which gives four. Only the edge case
            // has x equal to y.
            EXPECT_EQ(degree, c.x == c.y ? 4 : 3);
        } else {
            EXPECT_GT(degree, 4);
        }
        const s32 tris = triangulation[0].count_Triangles, points = triangulation[0].count_Points;
        EXPECT_EQ(delete_point(t, k), 1);
        ASSERT_EQ(triangulation_check_current("after"), 1);
        // A ring of n triangles round a point is refilled with n - 2 once the point is gone: 3
        // become 1, 4 become 2, 6 become 4. The loss is two whatever the degree.
        EXPECT_EQ(triangulation[0].count_Triangles, tris - 2);
        EXPECT_EQ(triangulation[0].count_Points, points - 1);
        EXPECT_FALSE(find_corner(c.x, c.y, &t, &k));
        // The freed records are handed out again.
        EXPECT_EQ(insert_point(c.x, c.y), 1);
        ASSERT_EQ(triangulation_check_current("again"), 1);
    }
}

TEST_F(MeshGen, DeletePointRefusesTheBorder)
{
    s32 t, k;
    ASSERT_TRUE(find_corner(TRGEN_OUTER_MIN, TRGEN_OUTER_MIN, &t, &k));
    // A corner of the outer square has no closed ring of triangles round it, which is reported as
    // -1 instead of a count.
    EXPECT_EQ(point_degree(t, k), -1);
    const s32 tris = triangulation[0].count_Triangles;
    EXPECT_EQ(delete_point(t, k), 0);
    EXPECT_EQ(triangulation[0].count_Triangles, tris);
    EXPECT_EQ(triangulation_check_current("border"), 1);
}

TEST_F(MeshGen, EdgeCollapseTakesTheOuterEdge)
{
    ASSERT_EQ(insert_point(10000, 10001), 1);  // degree 3
    s32 t, k;
    ASSERT_TRUE(find_corner(10000, 10001, &t, &k));
    // Edge k runs from corner k to the next corner, so b is the triangle across the edge leaving
    // the inserted point. The loop below finds kb, the corner of b at that same point.
    const s32 b = tri_ptr(t)->neighbour[k];
    s32 kb = -1;
    for (s32 c = 0; c < 3; c++)
        if (tri_ptr(b)->point[c] == tri_ptr(t)->point[k])
            kb = c;
    ASSERT_GE(kb, 0);
    // Read before the collapse, which rewrites t. In b the corners from kb on are the inserted
    // point, q, and t's corner after k. Edge kb + 1 thus joins q to that last corner, and it
    // becomes t's edge k once t's corner k moves to q.
    const s16 q = tri_ptr(b)->point[MOD3[kb + 1]];
    const s16 outer = tri_ptr(b)->neighbour[MOD3[kb + 1]];
    // The outer edge is a wall (not crossable); the edge it replaces was open.
    tri_ptr(b)->enter &= (u8)~(1u << MOD3[kb + 1]);
    // Opened on purpose: a closed bit after the collapse can then only have come from b's outer
    // edge.
    tri_ptr(t)->enter |= (u8)(1u << k);
    EXPECT_EQ(edge_collapse(t, k, b, kb), 1);
    EXPECT_EQ(tri_ptr(t)->point[k], q);
    EXPECT_EQ(tri_ptr(t)->neighbour[k], outer);
    EXPECT_EQ(tri_ptr(t)->enter & (1u << k), 0u) << "the wall stays a wall";
    if (outer >= 0) {
        // The triangle beyond must now link back to t instead of b; on the border there is none to
        // check.
        EXPECT_GE(link_find(outer, t), 0);
    }
    // Not neighbours at a shared corner: refused.
    EXPECT_EQ(edge_collapse(t, k, t, k), 0);
}

}  // namespace

namespace {

// A fan of five triangles that winds twice round its centre V (its ring is
// a pentagram): every edge from V has both ring neighbours beyond V, so no
// turn can rotate one away. Such a ring is refused, not turned for ever.
TEST_F(MeshGen, DeletePointRefusesAFanNoTurnCanReduce)
{
    FxMesh fan;
    const s32 v = fx_mesh_add_point(fan, 10000, 10000);
    s32 ring[5];
    for (s32 i = 0; i < 5; i++) {
        // Steps of 144 degrees make 720 after five, two full turns. Each step is below 180, so all
        // five triangles wind the same way although they overlap. Point 0 lands on (12000, 10000)
        // and point 1 on (8382, 11176).
        const double a = (144.0 * i) * M_PI / 180;
        ring[i] = fx_mesh_add_point(fan, 10000 + (s32)std::lround(2000 * std::cos(a)),
            10000 + (s32)std::lround(2000 * std::sin(a)));
    }
    // The modulo joins the last ring point to the first. This closes the fan, so the centre counts
    // as an inner point of degree 5 and not as a border point.
    for (s32 i = 0; i < 5; i++)
        fx_mesh_add_triangle(fan, v, ring[i], ring[(i + 1) % 5]);
    fx_mesh_link_neighbours(fan);
    ASSERT_EQ(fx_mesh_check(fan), "");
    const FxMesh *slots[TRIANGULATIONS_STORED] = {&fan, &fan, nullptr, nullptr};
    FxBytes section = fx_mesh_section(1, 1, slots);
    ASSERT_EQ(triangulation_load_mesh_section(section), (s32)section.size());
    s32 t, k;
    ASSERT_TRUE(find_corner(10000, 10000, &t, &k));
    EXPECT_EQ(point_degree(t, k), 5);
    // Copied by value before the calls below, so that a turn tried and not undone shows up in the
    // byte comparison.
    const std::vector<TrTriangle> before(triangulation_arrays[0].Triangles,
        triangulation_arrays[0].Triangles + triangulation[0].ix_Triangles);
    EXPECT_EQ(func_80b24(&t, &k), 0);
    EXPECT_EQ(delete_point(t, k), 0);
    // Uses the t and k that func_80b24 received by address, so it also shows that they still name
    // a corner at the centre.
    EXPECT_EQ(point_degree(t, k), 5);
    for (s32 i = 0; i < (s32)before.size(); i++)
        EXPECT_EQ(std::memcmp(&before[i], tri_ptr(i), sizeof(TrTriangle)), 0) << "triangle " << i;
    EXPECT_EQ(triangulation_check_current("fan"), 1);
    triangulation_initialize();
}

}  // namespace
