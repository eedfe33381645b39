// Map preparation: walk lists, collision vectors and collision columns built
// from small maps of box buildings.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "building_world_fixture.h"
#include "collision.h"
#include "engintxtr.h"
#include "fx_map.h"
#include "lvfiles.h"
#include "mapgen.h"
#include "trbuild.h"
#include "trgen.h"
#include "trstate.h"
#include "trwall.h"

namespace {

class MapGen : public BuildingWorld {
protected:
    std::vector<Normal> normals = std::vector<Normal>(16);
    std::vector<WalkHeader> wheads = std::vector<WalkHeader>(64);
    std::vector<s16> witems = std::vector<s16>(256);
    std::vector<ColColumn> cols = std::vector<ColColumn>(512);
    u32 saved_normals = 0;

    void SetUp() override
    {
        BuildingWorld::SetUp();
        vlist.assign(2048, ColVectList{});
        vects.assign(256, ColVect{});
        game_col_vects_list = vlist.data();
        game_col_vects_list_limit = (u32)vlist.size();
        game_col_vects = vects.data();
        game_col_vects_limit = (u32)vects.size();
        saved_normals = game_normals_limit;
        game_normals = normals.data();
        game_normals_limit = (u32)normals.size();
        normals[1] = Normal{0, 0x4000, 0, 0};  // flat
        normals[2] = Normal{0x4000, 0, 0, 0};  // vertical
        game_walk_headers = wheads.data();
        game_walk_items = witems.data();
        mem_game[MemG_WALK_HEADERS].N = (u32)wheads.size();
        mem_game[MemG_WALK_ITEMS].N = (u32)witems.size();
        game_col_columns = cols.data();
        game_col_columns_limit = (u32)cols.size();
    }

    void TearDown() override
    {
        current_map = 0;
        triangulation_initialize();
        selected_triangulation_no = -1;
        game_normals = nullptr;
        game_normals_limit = saved_normals;
        game_walk_headers = nullptr;
        game_walk_items = nullptr;
        mem_game[MemG_WALK_HEADERS].N = 0;
        mem_game[MemG_WALK_ITEMS].N = 0;
        BuildingWorld::TearDown();
    }

    s16 quad(u16 obj, u16 a, u16 b, u16 c, u16 d, u8 flags, u16 normal)
    {
        u16 f = next_object_face4++;
        faces4[f] = ObjectFace4{};
        faces4[f].PointNo[0] = a;
        faces4[f].PointNo[1] = b;
        faces4[f].PointNo[2] = c;
        faces4[f].PointNo[3] = d;
        faces4[f].Flags = flags;
        faces4[f].Object = obj;
        faces4[f].FaceNormal = normal;
        return (s16)-f;
    }

    // A box building over cells [tx1, tx2) x [tz1, tz2) (map units x1..x2),
    // walls of height h on the ground and a walkable flat roof; its place is
    // the middle, or (place_x, place_z) when given.
    s16 box(s32 x1, s32 z1, s32 x2, s32 z2, s16 h, s32 place_x = -1, s32 place_z = -1)
    {
        const u16 obj = next_object++;
        const u16 p0 = next_object_point;
        const s32 mx = place_x >= 0 ? place_x : (x1 + x2) / 2, mz = place_z >= 0 ? place_z : (z1 + z2) / 2;
        const s32 px[4] = {x1, x2, x2, x1}, pz[4] = {z1, z1, z2, z2};
        for (s32 top = 0; top < 2; top++)
            for (s32 c = 0; c < 4; c++)
                points[next_object_point++] =
                    ObjectPoint{0, (s16)(px[c] - mx), (s16)(top ? h : 0), (s16)(pz[c] - mz), 0, 0};
        Object &o = objects[obj];
        o = Object{};
        o.StartFace4 = next_object_face4;
        // A quad keeps its corners in its triangles' order: the ring a, b,
        // b + 4, a + 4 as a, b, a + 4, b + 4.
        for (u16 w = 0; w < 4; w++) {
            const u16 a = (u16)(p0 + w), b = (u16)(p0 + (w + 1) % 4);
            quad(obj, a, b, (u16)(a + 4), (u16)(b + 4), 0, 2);
        }
        quad(obj, (u16)(p0 + 4), (u16)(p0 + 5), (u16)(p0 + 7), (u16)(p0 + 6), FACE_FLAG_WALKABLE, 1);
        o.NumbFaces4 = 5;
        o.StartPoint = p0;
        o.EndPoint = (u16)(next_object_point - 1);
        o.MapX = (s16)mx;
        o.MapZ = (s16)mz;
        return make_building(1, mx, mz, obj, 1);
    }

    // Owners of the entries listed in a cell.
    std::vector<s16> cell_owners(s32 tx, s32 tz) const
    {
        std::vector<s16> out;
        u16 e = (u16)map_element(tx, tz)->ColHead;
        for (int guard = 0; e != 0 && guard < 100; guard++) {
            out.push_back(game_col_vects_list[e].Owner);
            e = game_col_vects_list[e].Next & COLVL_NEXT_MASK;
        }
        return out;
    }

    void generate()
    {
        init_collision_vects();
        generate_walk_items();
        update_mapel_collision_columns();
        generate_collision_vects();
    }
};

TEST(MapGenDivisor, NearestDivisorTies)
{
    struct Case {
        s32 n, target, want;
    } cases[] = {{256, 256, 256}, {256, 3, 2}, {256, 24, 32}, {256, 48, 64}, {256, 12, 8}, {256, 0, 1}, {1, 5, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(divisor_of_a_number_not_greater_than_given_target(c.n, c.target), c.want)
            << c.n << " " << c.target;
    EXPECT_EQ(divisor_of_a_number_not_greater_than_given_target(0, 5), -1);
}

TEST_F(MapGen, BoxOutlineVectorsInTheCellsItCrosses)
{
    const s16 b = box(10 * 256, 20 * 256, 13 * 256, 22 * 256, 1024);
    generate();
    // Four wall feet on the ground; the roof is far above it.
    EXPECT_EQ(next_col_vect, 5);
    for (s32 tz = 18; tz < 24; tz++) {
        for (s32 tx = 8; tx < 15; tx++) {
            const TqBool inside = tx >= 10 && tx < 13 && tz >= 20 && tz < 22;
            const TqBool rim = (tx >= 9 && tx <= 13 && tz >= 19 && tz <= 22) && !inside;
            std::vector<s16> owners = cell_owners(tx, tz);
            for (s16 o : owners)
                EXPECT_EQ(o, b);
            // Every cell along the outline lists a vector; cells away from it none.
            if ((tx == 10 || tx == 13) && tz >= 20 && tz < 22) {
                EXPECT_FALSE(owners.empty()) << tx << "," << tz;
            }
            if (!inside && !rim) {
                EXPECT_TRUE(owners.empty()) << tx << "," << tz;
            }
        }
    }
    // The columns under the box: the roof's band, 1024 >> 7.
    for (s32 tz = 20; tz < 22; tz++)
        for (s32 tx = 10; tx < 13; tx++) {
            const MapElement *p = map_element(tx, tz);
            ASSERT_NE(p->ColumnHead & 0x0FFF, 0) << tx << "," << tz;
            EXPECT_TRUE(game_col_columns[p->ColumnHead & 0x0FFF].QBits[0] & (1u << 8));
        }
    EXPECT_EQ(map_element(5, 5)->ColumnHead, 0);
}

TEST_F(MapGen, WalkListsLinkTouchingRoofsOnly)
{
    // Two roofs meeting at x = 3072 at one height, a third far off, and a
    // vertical walkable face touching the first.
    box(10 * 256, 10 * 256, 12 * 256, 12 * 256, 512);
    box(12 * 256, 10 * 256, 14 * 256, 12 * 256, 512);
    box(40 * 256, 10 * 256, 42 * 256, 12 * 256, 512);
    const s16 r1 = (s16)-5, r2 = (s16)-10, r3 = (s16)-15;
    faces4[1].Flags = FACE_FLAG_WALKABLE;  // a wall of the first box: vertical
    generate();
    auto list = [&](s16 f) {
        const WalkHeader &h = game_walk_headers[faces4[-f].Dim];
        return std::vector<s16>(game_walk_items + h.StartItem, game_walk_items + h.StartItem + h.Count);
    };
    EXPECT_EQ(list(r1), std::vector<s16>{r2});
    EXPECT_EQ(list(r2), std::vector<s16>{r1});
    EXPECT_TRUE(list(r3).empty());
    // The vertical face has a list of its own, but no one lists it.
    EXPECT_EQ(list(-1), (std::vector<s16>{r1, r2}));
}

// The map-wide passes visit buildings placed at either end of a row's two
// halves and in the last cell; a walkable roof looks at buildings placed up
// to 31 cells away each way, and no further.
TEST_F(MapGen, BuildingsAtRowEndsAndRadiusEdgesAreVisited)
{
    const s32 ends[][2] = {{0, 40}, {63, 40}, {64, 40}, {127, 40}, {127, 127}};
    std::vector<s16> ends_b;
    for (const auto &c : ends)
        ends_b.push_back(box(c[0] * 256 + 20, c[1] * 256 + 20, c[0] * 256 + 220, c[1] * 256 + 220, 512));
    // A 2 x 2 roof placed in cell (70, 80) and 1 x 1 roofs against it, placed
    // 31 or 32 cells from it.
    const s16 h = 512;
    box(70 * 256, 80 * 256, 72 * 256, 82 * 256, h, 70 * 256 + 128, 80 * 256 + 128);
    struct Near {
        s32 x, z, px, pz;
        TqBool listed;
    } nears[] = {
        {72, 80, 101, 80, true}, {72, 81, 102, 81, false}, {69, 80, 39, 80, true}, {69, 81, 38, 81, false},
        {70, 82, 70, 111, true}, {70, 79, 70, 49, true},
    };
    for (const Near &n : nears)
        box(n.x * 256, n.z * 256, (n.x + 1) * 256, (n.z + 1) * 256, h, n.px * 256 + 128, n.pz * 256 + 128);
    generate();
    std::set<s16> owners;
    for (u32 e = 1; e < next_vects_list; e++)
        owners.insert(game_col_vects_list[e].Owner);
    for (size_t i = 0; i < ends_b.size(); i++) {
        EXPECT_TRUE(owners.count(ends_b[i])) << ends[i][0] << "," << ends[i][1];
        if (ends[i][0] > 0) {
            EXPECT_NE(map_element(ends[i][0], ends[i][1])->ColumnHead & 0x0FFF, 0) << ends[i][0] << "," << ends[i][1];
        }
    }
    // The roofs in the order of their places' cells, row by row.
    const s16 big = (s16)-(5 * 6), first_near = 7;
    auto roof = [&](s32 k) { return (s16)-(5 * (first_near + k)); };
    const WalkHeader &wh = game_walk_headers[faces4[-big].Dim];
    const std::vector<s16> got(game_walk_items + wh.StartItem, game_walk_items + wh.StartItem + wh.Count);
    EXPECT_EQ(got, (std::vector<s16>{roof(5), roof(2), roof(0), roof(4)}));
}

TEST_F(MapGen, VectorSamplesAndCellRuns)
{
    init_collision_vects();
    // Zero length: one sample, one entry.
    add_obj_face_to_col_vect(600, EighthHeight(), 600, 600, EighthHeight(), 600, 7, -1, 0);
    EXPECT_EQ(cell_owners(2, 2), std::vector<s16>{7});
    EXPECT_EQ(next_vects_list, 2);
    // Along the border x = 1024 from z = 100 to 700: cells (4, 0..2), once each.
    add_obj_face_to_col_vect(1024, EighthHeight(), 100, 1024, EighthHeight(), 700, 8, -1, 0);
    for (s32 tz = 0; tz < 3; tz++)
        EXPECT_EQ(cell_owners(4, tz), std::vector<s16>{8}) << tz;
    EXPECT_TRUE(cell_owners(3, 1).empty());
    EXPECT_EQ(next_vects_list, 5);
}

TEST_F(MapGen, FacePastTheFarEdgeEntersOnlyMapCells)
{
    // An edge from cell 126 to beyond x = 32768 in row 5: before the bound,
    // samples at x >= 32768 landed in row 6's first cells.
    init_collision_vects();
    add_obj_face_to_col_vect(126 * 256, EighthHeight(), 5 * 256 + 10, 32767 + 900, EighthHeight(), 5 * 256 + 10, 9, -1, 0);
    EXPECT_FALSE(cell_owners(126, 5).empty());
    EXPECT_FALSE(cell_owners(127, 5).empty());
    for (s32 tx = 0; tx < 5; tx++)
        EXPECT_TRUE(cell_owners(tx, 6).empty()) << tx;
    // Negative ends enter nothing either.
    add_obj_face_to_col_vect(-500, EighthHeight(), 300, -10, EighthHeight(), 300, 9, -1, 0);
    EXPECT_TRUE(cell_owners(0, 1).empty());
}

// A building on raised ground: its object stands at the ground's height (in
// eighths of the altitude unit), so its columns start at the cell's floor
// and its foot is a ground-level edge.
TEST_F(MapGen, ColumnsOfABuildingOnRaisedGroundStartAtItsFloor)
{
    const s16 alt = 64;
    for (s32 tz = 15; tz < 30; tz++)
        for (s32 tx = 5; tx < 20; tx++)
            map_element(tx, tz)->Alt = alt;
    const s16 b = box(10 * 256, 20 * 256, 13 * 256, 22 * 256, 256);
    set_object_height_base(objects[things[b].U.UObject.Object], EighthHeight(8 * alt));
    generate();
    EXPECT_EQ(next_col_vect, 5);
    // The walls fill their bands from the floor up to their top and the
    // roof's, 32 units up, and nothing above.
    const MapElement *p_wall = map_element(10, 20);
    ASSERT_NE(p_wall->ColumnHead & 0x0FFF, 0);
    EXPECT_EQ(game_col_columns[p_wall->ColumnHead & 0x0FFF].QBits[0], 0x7u);
    const s32 x = 10 * 256 + 2, z = 20 * 256 + 10;
    EXPECT_NE(check_col_collision(x, AltHeight(alt + 10), z), 0);
    EXPECT_EQ(check_col_collision(x, AltHeight(alt + 3 * 16 + 5), z), 0);
    EXPECT_EQ(check_col_collision(x, AltHeight(alt + 5 * 16 + 5), z), 0);
    EXPECT_EQ(check_col_collision(x, AltHeight(alt - 1), z), -1);
}

// A gable, one upright triangle, fills the columns under itself only: low
// at its sloping end, not the whole parallelogram on its two upright edges.
TEST_F(MapGen, TriangleFillsOnlyItsOwnColumns)
{
    const s32 mx = 10 * 256, mz = 20 * 256 + 128;
    const u16 obj = next_object++;
    const u16 p0 = next_object_point;
    points[next_object_point++] = ObjectPoint{0, 0, 0, 0, 0, 0};
    points[next_object_point++] = ObjectPoint{0, 512, 0, 0, 0, 0};
    points[next_object_point++] = ObjectPoint{0, 0, 512, 0, 0, 0};  // 64 units up
    const u16 f = next_object_face3++;
    faces3[f] = ObjectFace3{};
    faces3[f].PointNo[0] = p0;
    faces3[f].PointNo[1] = (u16)(p0 + 1);
    faces3[f].PointNo[2] = (u16)(p0 + 2);
    faces3[f].Object = obj;
    faces3[f].FaceNormal = 2;
    objects[obj] = Object{};
    objects[obj].StartFace = f;
    objects[obj].NumbFaces = 1;
    objects[obj].StartPoint = p0;
    objects[obj].EndPoint = (u16)(next_object_point - 1);
    objects[obj].MapX = (s16)mx;
    objects[obj].MapZ = (s16)mz;
    make_building(1, mx, mz, obj, 1);
    update_mapel_collision_columns();
    struct Case {
        s32 dx, alt;
        TqBool solid;
    } cases[] = {
        {20, 5, true},    // the high end, at its foot
        {20, 40, true},   // and up its side
        {480, 5, true},   // the low end, at its foot
        {480, 40, false}, // above its slope
        {700, 5, false},  // past its end
    };
    for (const Case &c : cases)
        EXPECT_EQ(check_col_collision(mx + c.dx, AltHeight(c.alt), mz) != 0, c.solid) << c.dx << "," << c.alt;
}

TEST_F(MapGen, ColumnsKeepFloorEdgePiecesAndSkipBorderRowAndColumn)
{
    map_element(58, 70)->ColumnHead = 0x5003;
    clear_mapel_collision_columns();
    EXPECT_EQ(map_element(58, 70)->ColumnHead, 0x5000);
    EXPECT_EQ(next_col_column, 1);
    // A box touching row 0 and column 0 marks only cells 1..
    box(0, 0, 2 * 256, 2 * 256, 256);
    update_mapel_collision_columns();
    EXPECT_EQ(map_element(0, 0)->ColumnHead & 0x0FFF, 0);
    EXPECT_EQ(map_element(1, 0)->ColumnHead & 0x0FFF, 0);
    EXPECT_EQ(map_element(0, 1)->ColumnHead & 0x0FFF, 0);
    EXPECT_NE(map_element(1, 1)->ColumnHead & 0x0FFF, 0);
    EXPECT_EQ(map_element(58, 70)->ColumnHead, 0x5000);
}

TEST_F(MapGen, VectorPoolLimitIsLogged)
{
    game_col_vects_limit = 3;
    box(10 * 256, 20 * 256, 13 * 256, 22 * 256, 1024);
    generate();
    EXPECT_EQ(next_col_vect, 3);
    EXPECT_TRUE(logged("KRVN: new_col_vect: Reached limit of col_vect items"));
}

TEST_F(MapGen, WallGroundTestReadsOnlyMapCells)
{
    for (s32 i = 0; i < MAP_TILES_COUNT; i++)
        map[i].Flags2 = MEF2_SlopeBlocksWalk;
    map_element(0, 6)->Flags2 = 0;  // where a cell 128 of row 5 would be read
    // An end at exactly 32768 reads the last cell of its row.
    EXPECT_EQ(unused_func_115(32600, 5 * 256 + 10, 32768, 5 * 256 + 10), 0);
    // Ends past the map make no wall, whatever lies under them.
    EXPECT_EQ(thin_wall_at_line(32600, EighthHeight(), 5 * 256 + 10, 33000, EighthHeight(), 5 * 256 + 10, -1, 2, 0), 0);
    EXPECT_EQ(thin_wall_at_line(-5, EighthHeight(), 100, 300, EighthHeight(), 100, -1, 2, 0), 0);
    // A line that crosses one walkable cell touches walkable ground.
    map_element(3, 1)->Flags2 = 0;
    EXPECT_EQ(unused_func_115(100, 300, 2000, 300), 1);
    EXPECT_EQ(unused_func_115(100, 600, 2000, 600), 0);
    // On map 11 every line does.
    current_map = 11;
    EXPECT_EQ(unused_func_115(100, 600, 2000, 600), 1);
}

TEST_F(MapGen, GeneratedMeshesOutlineTheBuildings)
{
    // Two slope-blocked cells and a box; the box's feet at a height each case gives.
    struct Case {
        s16 foot;
        TqBool walled;
    } cases[] = {{0, true}, {149, true}, {150, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.foot);
        next_object = next_object_point = next_object_face4 = 1;
        init_things();
        build_same_type_headers();
        map_element(60, 60)->Flags2 = MEF2_SlopeBlocksWalk;
        box(20 * 256, 20 * 256, 23 * 256, 22 * 256, 1024);
        for (u16 p = 1; p <= 4; p++)
            points[p].Y = c.foot;
        ASSERT_EQ(prepare_map_dat_to_play(), 2);
        for (s32 slot : {2, 1}) {
            triangulation_select(slot);
            ASSERT_EQ(triangulation_check_current("generated"), 1) << slot;
            s32 t, k;
            const TqBool edge = edge_find(20 * 256, 20 * 256, 23 * 256, 20 * 256, &t, &k)
                || edge_find(23 * 256, 20 * 256, 20 * 256, 20 * 256, &t, &k);
            EXPECT_EQ(edge, c.walled) << slot;
            if (edge) {
                EXPECT_EQ((tri_ptr(t)->enter >> k) & 1, 0) << "the wall is not crossable";
            }
            // The blocked cell is one solid 256 x 256 square.
            s64 area = 0;
            for (s32 i = 0; i < triangulation[0].ix_Triangles; i++)
                if (tri_is_allocated(i) && tri_ptr(i)->solid == 4)
                    area += triangle_area1(i);
            EXPECT_EQ(area, 2 * 256 * 256) << slot;
        }
    }
    EXPECT_FALSE(logged("Lumivor:"));
}

}  // namespace

namespace {

TEST_F(MapGen, ManyBoxesEachGetTheirFourFeet)
{
    objects.assign(512, Object{});
    points.assign(4096, ObjectPoint{});
    faces4.assign(2400, ObjectFace4{});
    vects.assign(4000, ColVect{});
    vlist.assign(30000, ColVectList{});
    game_col_vects_list = vlist.data();
    game_col_vects_list_limit = (u32)vlist.size();
    game_objects = objects.data();
    game_objects_limit = (u32)objects.size();
    game_object_points = points.data();
    game_object_points_limit = (u32)points.size();
    game_object_faces4 = faces4.data();
    game_object_faces4_limit = (u32)faces4.size();
    game_col_vects = vects.data();
    game_col_vects_limit = (u32)vects.size();
    for (s32 i = 0; i < 400; i++) {
        const s32 tx = 4 + (i % 20) * 6, tz = 4 + (i / 20) * 6;
        box(tx * 256, tz * 256, (tx + 3) * 256, (tz + 2) * 256, (s16)(512 + (i % 4) * 256));
    }
    init_collision_vects();
    generate_collision_vects();
    EXPECT_EQ(next_col_vect, 1601);
    // Each 3 x 2 box: four cells along each long side (the far end lies on
    // the next cell's edge), three along each short one.
    EXPECT_EQ(next_vects_list, 1 + 400 * 14);
}

}  // namespace

namespace {

// The sample city loaded from its map image, its collision data and both walk
// meshes generated: every building standing on the ground gets vectors and
// columns, both meshes pass the checker and nothing is logged.
TEST_F(MapGen, SampleCityIsGeneratedWhole)
{
    const FxBytes image = fx_map_mad(fx_map_sample_installed());
    std::vector<u8> buf(image.size() + MAD_MECH_ROOM);
    std::vector<u8> page(TEXTURE_PAGE_SIZE);
    for (int i = 0; i < 6; i++)
        vec_tmap[i] = page.data();
    init_things();
    std::memcpy(buf.data(), image.data(), image.size());
    ASSERT_EQ(load_mad_pc_buffer(std::span<u8>(buf.data(), image.size()), buf.size(), "sample.mad"), 1);
    fix_map_outranged_properties();
    update_map_thing_and_traffic_refs();
    std::vector<ColVect> gv(4000);
    std::vector<ColVectList> gl(8000);
    std::vector<ColColumn> gc(2048);
    game_col_vects = gv.data();
    game_col_vects_limit = (u32)gv.size();
    game_col_vects_list = gl.data();
    game_col_vects_list_limit = (u32)gl.size();
    game_col_columns = gc.data();
    game_col_columns_limit = (u32)gc.size();
    game_walk_headers = wheads.data();
    game_walk_items = witems.data();
    mem_game[MemG_WALK_HEADERS].N = (u32)wheads.size();
    mem_game[MemG_WALK_ITEMS].N = (u32)witems.size();

    ASSERT_EQ(prepare_map_dat_to_play(), 2);
    for (s32 slot : {2, 1}) {
        triangulation_select(slot);
        EXPECT_EQ(triangulation_check_current("sample"), 1) << slot;
    }
    std::set<s16> owners;
    for (u32 e = 1; e < next_vects_list; e++)
        owners.insert(game_col_vects_list[e].Owner);
    int houses = 0;
    for (s32 i = 0; i < MAP_TILES_COUNT; i++) {
        for_each_thing_on_mapwho(game_my_big_map[i].MapwhoHead, 200, [&](s16 t) {
            if (t > 0 && things[t].Type == TT_BUILDING && things[t].SubType == 1) {
                houses++;
                EXPECT_TRUE(owners.count(t)) << "building " << t;
                const s32 cx = (things[t].X >> 16), cz = (things[t].Z >> 16);
                EXPECT_NE(map_element(cx, cz)->ColumnHead & 0x0FFF, 0) << "building " << t;
            }
            return true;
        });
    }
    EXPECT_GE(houses, 3);
    EXPECT_FALSE(logged("Lumivor:"));
    EXPECT_FALSE(logged("Reached limit"));
    EXPECT_FALSE(logged("bad increment"));
    EXPECT_FALSE(logged("out of col_columns"));
    reset_memory_table();
}

}  // namespace

namespace {

TEST_F(MapGen, BuildingRangesFromRunsOfEntries)
{
    const s16 dome = make_building(SubTT_BLD_DOME, 1000, 1000);
    const s16 house = make_building(1, 3000, 1000);
    const s16 last = make_building(1, 5000, 1000);
    build_same_type_headers();
    things[house].U.UObject.ColListStart = 77;
    things[house].U.UObject.ColListCount = 7;
    // Entries 1-9 the dome's, 10-11 the house's, 12-13 nobody's, 14-16 the last's.
    const s16 owners[17] = {0, dome, dome, dome, dome, dome, dome, dome, dome, dome, house, house, 0, 0, last, last, last};
    for (u32 e = 0; e < 17; e++)
        vlist[e] = ColVectList{1, 0, owners[e]};
    next_vects_list = 17;
    reset_things_col_vect_range();
    struct Want {
        s16 b, start, count;
    } wants[] = {{dome, 10 - 5, 5}, {house, 12, 0}, {last, 14, 3}};
    for (const Want &w : wants) {
        EXPECT_EQ(things[w.b].U.UObject.ColListStart, w.start) << w.b;
        EXPECT_EQ(things[w.b].U.UObject.ColListCount, w.count) << w.b;
    }
}

}  // namespace

namespace {

TEST_F(MapGen, CollideCoordsSnapsToNearVectorEnds)
{
    init_collision_vects();
    // A vector listed only in cell (3, 3): its ends lie in that cell.
    add_obj_face_to_col_vect(800, EighthHeight(), 1000, 1000, EighthHeight(), 1000, 5, -1, 0);
    struct Case {
        s32 x, z, want_x, want_z;
    } cases[] = {
        {1010, 1020, 1000, 1000},  // within 32 of the second end
        {790, 990, 800, 1000},     // the first end
        {1040, 1000, 1040, 1000},  // 40 away: stays
        {1030, 1000, 1000, 1000},  // next cell, within 64 of its edge
        {900, 1000, 900, 1000},    // on the vector, far from both ends
    };
    for (const Case &c : cases) {
        s32 x = c.x, y = 7, z = c.z;
        collide_coords(&x, &y, &z);
        EXPECT_EQ(x, c.want_x) << c.x << "," << c.z;
        EXPECT_EQ(z, c.want_z) << c.x << "," << c.z;
        EXPECT_EQ(y, 7);
    }
}

}  // namespace

namespace {

// Edges whose squared length passes 2^32: squared in 32 bits it wraps to a
// few hundred, the walk takes 27 samples 2,500 units apart and the column
// step comes out 256 (the corners only). In 64 bits every cell along them is
// reached.
TEST_F(MapGen, EdgesWhoseSquarePasses32BitsReachEveryCell)
{
    // 65535 x 363: 65535^2 + 363^2 = 2^32 + 698.
    init_collision_vects();
    add_obj_face_to_col_vect(-1, EighthHeight(), 10, 65534, EighthHeight(), 373, 4, -1, 0);
    s32 listed = 0;
    for (s32 tx = 0; tx < MAP_TILE_WIDTH; tx++)
        listed += !cell_owners(tx, 0).empty() || !cell_owners(tx, 1).empty();
    EXPECT_EQ(listed, MAP_TILE_WIDTH);

    // The same edge as a triangle's first side, about an object in the
    // map's middle, in rows 1 and 2: columns along the whole of them.
    clear_mapel_collision_columns();
    const u16 p0 = next_object_point;
    points[p0] = ObjectPoint{0, -32768, 256, -16384 + 300, 0, 0};
    points[p0 + 1] = ObjectPoint{0, 32767, 256, -16384 + 663, 0, 0};
    points[p0 + 2] = ObjectPoint{0, -32768, 256, -16384 + 400, 0, 0};
    update_mapel_collision_columns_around_triangle(16384, EighthHeight(), 16384, p0, (u16)(p0 + 1), (u16)(p0 + 2), 0);
    s32 columns = 0;
    for (s32 tx = 1; tx < MAP_TILE_WIDTH; tx++)
        columns += (map_element(tx, 1)->ColumnHead & 0x0FFF) != 0 || (map_element(tx, 2)->ColumnHead & 0x0FFF) != 0;
    EXPECT_EQ(columns, MAP_TILE_WIDTH - 1);
    EXPECT_FALSE(logged("bad increment"));
}

}  // namespace
