// Collision columns and vectors: ground and band tests, the segment and
// triangle tests, the shot and beam tracers, vectors added and removed in
// play, dome roofs, the vehicle line tests, the debug overlay and the checks
// on collision lists that come from a map file.
#include "thing_world_fixture.h"

#include <algorithm>
#include <set>

#include "collision.h"
#include "engincam.h"
#include "engine_records.h"
#include "poly.h"
#include "plain_view.h"

namespace {

class Collision : public ThingWorld {
public:
    std::vector<ColVect> vects = std::vector<ColVect>(64);
    std::vector<ColVectList> list = std::vector<ColVectList>(128);
    std::vector<ObjectFace3> faces3 = std::vector<ObjectFace3>(8);
    std::vector<ObjectFace4> faces4 = std::vector<ObjectFace4>(8);
    u32 saved[4] = {};

protected:
    void SetUp() override
    {
        ThingWorld::SetUp();
        game_col_vects = vects.data();
        game_col_vects_list = list.data();
        game_object_faces3 = faces3.data();
        game_object_faces4 = faces4.data();
        saved[0] = game_col_vects_limit, saved[1] = game_col_vects_list_limit;
        saved[2] = game_object_faces3_limit, saved[3] = game_object_faces4_limit;
        game_col_vects_limit = (u32)vects.size();
        game_col_vects_list_limit = (u32)list.size();
        game_object_faces3_limit = (u32)faces3.size();
        game_object_faces4_limit = (u32)faces4.size();
        next_object_face3 = next_object_face4 = 8;
        next_col_vect = next_vects_list = 1;
        link__MapColVectEmptyHead = link__MapColListEmptyHead = 0;
    }

    void TearDown() override
    {
        game_col_vects = nullptr;
        game_col_vects_list = nullptr;
        game_object_faces3 = nullptr;
        game_object_faces4 = nullptr;
        game_col_vects_limit = saved[0], game_col_vects_list_limit = saved[1];
        game_object_faces3_limit = saved[2], game_object_faces4_limit = saved[3];
        next_object_face3 = next_object_face4 = 0;
        next_col_vect = next_vects_list = 0;
        col_debug_draw = col_debug_draw_default;
        ThingWorld::TearDown();
    }

    // A map vector made from a face (0 a wall).
    u16 map_vect(s16 x1, s16 z1, s16 x2, s16 z2, s16 face = 0)
    {
        u16 v = next_col_vect++;
        vects[v] = ColVect{x1, 0, z1, x2, 0, z2, face};
        return v;
    }

    // Enters a vector at the head of a cell's list.
    u16 enter(s32 tx, s32 tz, u16 v, s16 owner = 0)
    {
        u16 e = next_vects_list++;
        MapElement *p = map_element(tx, tz);
        list[e] = ColVectList{v, (u16)p->ColHead, owner};
        p->ColHead = (s16)e;
        return e;
    }

    // Chains the unused vectors and list entries as free, as a level start does.
    void chain_free()
    {
        for (u32 v = next_col_vect; v < vects.size(); v++) {
            vects[v].Face = (s16)link__MapColVectEmptyHead;
            link__MapColVectEmptyHead = (u16)v;
        }
        for (u32 e = next_vects_list; e < list.size(); e++) {
            list[e].Next = link__MapColListEmptyHead;
            link__MapColListEmptyHead = (u16)e;
        }
    }

public:
    std::vector<u16> cell_list(s32 tx, s32 tz) const
    {
        std::vector<u16> out;
        u32 e = (u16)map_element(tx, tz)->ColHead;
        while (e != 0 && out.size() < 1000) {
            out.push_back((u16)e);
            e = list[e].Next & COLVL_NEXT_MASK;
        }
        return out;
    }

protected:
    void set_alt(s32 tx, s32 tz, s16 alt) { map_element(tx, tz)->Alt = alt; }

    u16 add_column(s32 tx, s32 tz, u32 q0, u32 q1 = 0, u32 q2 = 0, u32 q3 = 0)
    {
        if (next_col_column == 0)
            next_col_column = 1;
        u16 c = next_col_column++;
        columns[c] = ColColumn{{q0, q1, q2, q3}};
        map_element(tx, tz)->ColumnHead = c;
        return c;
    }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }
};

TEST_F(Collision, GroundUsesTheCellsTwoTriangles)
{
    set_alt(10, 10, 0);
    set_alt(11, 10, 3);
    set_alt(10, 11, 5);
    set_alt(11, 11, 7);
    struct { s32 fx, fz, ground; } cases[] = {
        {0, 0, 0}, {128, 0, 1}, {0, 128, 2},
        // On the diagonal the second triangle decides (the first would give 3).
        {200, 56, 2},
        {255, 255, 5},
    };
    for (const auto &c : cases) {
        s32 x = 2560 + c.fx, z = 2560 + c.fz;
        EXPECT_EQ(check_col_collision_floor(x, AltHeight(c.ground - 1), z), -1) << c.fx << "," << c.fz;
        EXPECT_EQ(check_col_collision_floor(x, AltHeight(c.ground), z), 0) << c.fx << "," << c.fz;
        EXPECT_EQ(check_col_collision(x, AltHeight(c.ground - 1), z), -1);
    }
    EXPECT_EQ(check_col_collision(-1, AltHeight(-100), 50), 0);
    EXPECT_EQ(check_col_collision(50, AltHeight(-100), 32768), 0);
}

TEST_F(Collision, HeightBandsOfAColumn)
{
    for (s32 tx = 20; tx <= 21; tx++)
        for (s32 tz = 20; tz <= 21; tz++)
            set_alt(tx, tz, 100);
    add_column(20, 20, 0x6, 0x80000001u);
    struct { s32 fx, y; s32 want; } cases[] = {
        {0, 99, -1},             // below the ground
        {0, 100 + 15, 0x2},      // band 0 tests bands 0 and 1
        {0, 100 + 16, 0x6},      // band 1 tests bands 1 and 2
        {0, 100 + 32, 0x4},
        {0, 100 + 48, 0},
        {0, 100 + 511, 0},       // band 31, not set in quarter 0
        {0, 100 + 512, 0},       // above every band
        {200, 100 + 0, 0x1},     // quarter 1
        {200, 100 + 31 * 16, (s32)0x80000000u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(check_col_collision(5120 + c.fx, AltHeight(c.y), 5120 + 10), c.want) << c.fx << " " << c.y;
    // Ground below the corner altitude: a point between the two is under the
    // lowest band and not solid.
    set_alt(21, 20, 0);
    set_alt(20, 21, 0);
    set_alt(21, 21, 0);
    columns[1].QBits[2] = 0xFFFFFFFFu;
    EXPECT_EQ(check_col_collision(5120 + 200, AltHeight(60), 5120 + 200), 0);
}

TEST_F(Collision, SegmentCrossings)
{
    struct { s32 p[8]; u8 want; } cases[] = {
        {{0, 0, 100, 100, 0, 100, 100, 0}, 2},     // crossing
        {{0, 0, 100, 0, 50, 0, 150, 0}, 1},        // along one line, overlapping
        {{0, 0, 100, 0, 0, 10, 100, 10}, 0},       // parallel apart
        {{0, 0, 100, 0, 150, 0, 250, 0}, 0},       // one line, apart
        {{0, 0, 100, 0, 50, 0, 50, 80}, 2},        // touching at an end
        {{0, 0, 100, 100, 60, 0, 100, 30}, 0},     // ranges overlap, no meeting
        {{30000, 100, 32000, 100, 31000, 0, 31000, 32000}, 2},  // large values
    };
    for (const auto &c : cases) {
        EXPECT_EQ(two4_line_intersection(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7]), c.want)
            << c.p[0] << "," << c.p[1] << " " << c.p[4] << "," << c.p[5];
        EXPECT_EQ(two4_line_intersection(c.p[4], c.p[5], c.p[6], c.p[7], c.p[0], c.p[1], c.p[2], c.p[3]), c.want);
    }
}

TEST_F(Collision, PointInTriangle)
{
    struct { s32 px, pz; TqBool want; } cases[] = {
        {10, 10, true}, {0, 0, true}, {99, 0, true}, {60, 60, false}, {-1, 5, false}, {5, -1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ASM_check_big_point_triangle(c.px, c.pz, 0, 0, 100, 0, 0, 100), c.want) << c.px << "," << c.pz;
    // A triangle whose third corner shares the first one's X.
    EXPECT_TRUE(ASM_check_big_point_triangle(10, 30, 0, 0, 100, 100, 0, 100));
    // Large triangles do not wrap.
    EXPECT_TRUE(ASM_check_big_point_triangle(100, 100, 0, 0, 30000, 0, 0, 30000));
    // A degenerate triangle holds nothing.
    EXPECT_FALSE(ASM_check_big_point_triangle(5, 5, 0, 0, 10, 10, 20, 20));
}

TEST_F(Collision, BulletStopsAtWallsGroundAndThings)
{
    // A wall across cell (12, 10) and a walkable face's vector in cell (14, 10).
    u16 wall = map_vect(3200, 2500, 3200, 2700);
    enter(12, 10, wall, 7);
    u16 ramp = map_vect(3700, 2500, 3700, 2700, 3);
    faces3[3].Flags = FACE_FLAG_WALKABLE;
    u16 ramp_entry = enter(14, 10, ramp, 7);
    struct Case {
        s32 y;         // height of the flat shot
        s32 want;
        u8 kind;
        s32 stop_x;
    };
    // Shots along Z = 2600 from X 2600 to 4000 with the heights tested.
    const Case cases[] = {
        {10, -1, COLHIT_VECTOR, 3200},   // within the wall's band: entry 1
        {40, 0, 0xEE, 4000},             // above it: passes
    };
    for (const auto &c : cases) {
        s32 ex = 4000, ez = 2600;
        AltHeight ey(c.y);
        u8 kind = 0xEE;
        EXPECT_EQ(bul_path_end(2600, AltHeight(c.y), 2600, &ex, &ey, &ez, 10, nullptr, &kind), c.want) << c.y;
        EXPECT_EQ(kind, c.kind);
        EXPECT_NEAR(ex, c.stop_x, 128);
    }
    // Without the wall the walkable face is passed over and the column behind
    // it is tested only outside the band.
    map_element(12, 10)->ColHead = 0;
    add_column(15, 10, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    s32 ex = 4000, ez = 2600;
    AltHeight ey(10);
    u8 kind = 0;
    EXPECT_EQ(bul_path_end(2600, AltHeight(10), 2600, &ex, &ey, &ez, 10, nullptr, &kind), 0);
    ex = 4000, ey = AltHeight(40), ez = 2600;
    EXPECT_EQ(bul_path_end(2600, AltHeight(40), 2600, &ex, &ey, &ez, 10, nullptr, &kind), -1);
    EXPECT_EQ(kind, COLHIT_COLUMN);
    EXPECT_EQ(ex >> 8, 15);
    // A laser remembers the walkable face and ends on the column with it.
    Thing laser{};
    laser.Radius = 10;
    ex = 4000, ey = AltHeight(10), ez = 2600;
    EXPECT_EQ(laser_hit_at(2600, AltHeight(10), 2600, &ex, &ey, &ez, &laser), -(s32)ramp_entry);
    // A person and a static on the line.
    s16 p = make_thing(TT_PERSON, 1, 3000, 2600, 40);
    ex = 4000, ey = AltHeight(40), ez = 2600;
    EXPECT_EQ(bul_path_end(2600, AltHeight(40), 2600, &ex, &ey, &ez, 100, nullptr, &kind), p);
    EXPECT_EQ(kind, COLHIT_THING);
    things[p].State = 13;  // dead people are passed over
    s16 st = make_sthing(TT_STATIC, 0, 2900, 2600, 40);
    ex = 4000, ey = AltHeight(40), ez = 2600;
    EXPECT_EQ(bul_path_end(2600, AltHeight(40), 2600, &ex, &ey, &ez, 100, nullptr, &kind), COL_HIT_STATIC | -st);
    // The laser's owner is never hit.
    laser.Owner = p;
    things[p].State = 0;
    sthings[st].Flag |= TngF_Destroyed;
    ex = 3100, ey = AltHeight(40), ez = 2600;
    EXPECT_EQ(laser_hit_at(2600, AltHeight(40), 2600, &ex, &ey, &ez, &laser), 0);
    EXPECT_EQ(ex, 3100);
}

TEST_F(Collision, TracesLeaveTheMapAndHitTheGround)
{
    s32 ex = 33000, ez = 100;
    AltHeight ey(10);
    u8 kind = 0xEE;
    EXPECT_EQ(bul_path_end(32600, AltHeight(10), 100, &ex, &ey, &ez, 10, nullptr, &kind), 0);
    EXPECT_EQ(kind, 0xEE);
    EXPECT_GE(ex, 32768);  // the point where the cell left the map
    // The start itself off the map: a bullet steps back by one step.
    ex = 40000, ey = AltHeight(0), ez = 100;
    EXPECT_EQ(bul_path_end(-5, AltHeight(0), 100, &ex, &ey, &ez, 10, nullptr, &kind), 0);
    EXPECT_LT(ex, -5);
    // A bullet into a hill.
    set_alt(8, 0, 200);
    ex = 3000, ey = AltHeight(50), ez = 100;
    EXPECT_EQ(bul_path_end(1000, AltHeight(50), 100, &ex, &ey, &ez, 10, nullptr, &kind), -1);
    EXPECT_EQ(kind, COLHIT_COLUMN);
    EXPECT_LT(ex, 2304);
    // A laser below the ground.
    Thing laser{};
    ex = 3000, ey = AltHeight(50), ez = 100;
    EXPECT_EQ(laser_hit_at(1000, AltHeight(50), 100, &ex, &ey, &ez, &laser), COL_HIT_GROUND);
    EXPECT_LT(ex, 2304);
}

TEST_F(Collision, LongSteepShotStepsFinely)
{
    // A solid column low down near the start of a long, steep shot: a step
    // count that overflowed would jump over it.
    add_column(4, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    s32 ex = 31000, ez = 900;
    AltHeight ey(30000);
    u8 kind = 0;
    EXPECT_EQ(bul_path_end(1000, AltHeight(10), 900, &ex, &ey, &ez, 1, nullptr, &kind), -1);
    EXPECT_EQ(kind, COLHIT_COLUMN);
    EXPECT_EQ(ex >> 8, 4);
}

TEST_F(Collision, RunTimeVectorsNeverStopATraceAndComeOutCleanly)
{
    u16 wall = map_vect(3200, 2500, 3200, 2700);
    enter(12, 10, wall, 7);
    chain_free();
    std::vector<s16> heads(MAP_TILES_COUNT);
    for (s32 i = 0; i < MAP_TILES_COUNT; i++)
        heads[i] = game_my_big_map[i].ColHead;
    auto free_set = [&](u16 head, bool of_vects) {
        std::set<u16> out;
        for (u32 k = 0; head != 0 && k < 1000; k++) {
            out.insert(head);
            head = of_vects ? (u16)vects[head].Face : (u16)(list[head].Next & COLVL_NEXT_MASK);
        }
        return out;
    };
    auto free_vects = free_set(link__MapColVectEmptyHead, true);
    auto free_list = free_set(link__MapColListEmptyHead, false);

    u16 v = dynamic_insert_vect(2600, 0, 2600, 3800, 0, 2600, -42, 2);
    ASSERT_NE(v, 0);
    EXPECT_EQ(vects[v].Face, -42);
    EXPECT_EQ(cell_list(11, 10).size(), 1u);
    EXPECT_EQ(cell_list(12, 10).size(), 2u);  // its entry in front of the wall's
    EXPECT_EQ(list[cell_list(12, 10)[0]].Owner, -42);
    // Along the wire and across it: the wire never stops the shot.
    s32 ex = 3100, ez = 2600;
    AltHeight ey(10);
    u8 kind = 0;
    EXPECT_EQ(bul_path_end(2700, AltHeight(10), 2600, &ex, &ey, &ez, 1, nullptr, &kind), 0);
    ex = 3000, ey = AltHeight(10), ez = 2700;
    EXPECT_EQ(bul_path_end(3000, AltHeight(10), 2500, &ex, &ey, &ez, 1, nullptr, &kind), 0);

    delete_vect(2600, 0, 2600, 3800, 0, 2600, v, 2);
    for (s32 i = 0; i < MAP_TILES_COUNT; i++)
        ASSERT_EQ(game_my_big_map[i].ColHead, heads[i]) << i;
    EXPECT_EQ(cell_list(12, 10), std::vector<u16>{1});
    EXPECT_EQ(free_set(link__MapColVectEmptyHead, true), free_vects);
    EXPECT_EQ(free_set(link__MapColListEmptyHead, false), free_list);

    // Refusals: an end off the map, an empty chain.
    EXPECT_EQ(dynamic_insert_vect(-1, 0, 10, 100, 0, 10, -1, 2), 0);
    link__MapColVectEmptyHead = 0;
    EXPECT_EQ(dynamic_insert_vect(10, 0, 10, 100, 0, 10, -1, 2), 0);
}

TEST_F(Collision, RemovalByOwnerAndDomeRoofs)
{
    u16 a = map_vect(100, 100, 200, 100), b = map_vect(100, 150, 200, 150);
    u16 ea = enter(0, 0, a, 5), eb = enter(0, 0, b, 6);
    EXPECT_EQ(cell_list(0, 0), (std::vector<u16>{eb, ea}));
    // A dome roof's entries switched off stay listed and stop nothing.
    Thing dome{};
    dome.U.UObject.ColListStart = (s16)ea;
    dome.U.UObject.ColListCount = 2;
    EXPECT_EQ(do_fvect_colide(150, 50, 150, 250, 0), (s32)eb);
    set_dome_col(&dome, 1);
    EXPECT_EQ(do_fvect_colide(150, 50, 150, 250, 0), 0);
    EXPECT_EQ(cell_list(0, 0), (std::vector<u16>{eb, ea}));
    EXPECT_EQ(func_5fcf4(100, 100, 200, 100), 0);  // the edge test sees them all the same
    set_dome_col(&dome, 0);
    EXPECT_EQ(do_fvect_colide(150, 50, 150, 250, 0), (s32)eb);
    // Unlinking keeps the predecessor's switched-off bit.
    list[eb].Next |= COLVL_SWITCHED_OFF;
    EXPECT_EQ(del_thing_vectors_from_mapwho(0, 5), 1);
    EXPECT_EQ(cell_list(0, 0), std::vector<u16>{eb});
    EXPECT_EQ(list[eb].Next, COLVL_SWITCHED_OFF);
    EXPECT_EQ(link__MapColListEmptyHead, ea);
    EXPECT_EQ(del_thing_vectors_from_mapwho(0, 5), 0);
    EXPECT_EQ(del_thing_vectors_from_mapwho(MAP_TILES_COUNT, 6), 0);
}

TEST_F(Collision, DoorFacesAndWalkableFaces)
{
    u16 door = map_vect(100, 100, 200, 100, -2);
    faces4[2].Flags = FACE_FLAG_DOOR;
    u16 e = enter(0, 0, door);
    // Shut, with no door thing: it blocks, and that is no fault to log.
    faces4[2].Dim = 0;
    for (int crossing = 0; crossing < 3; crossing++)
        EXPECT_EQ(do_fvect_colide(150, 50, 150, 250, 0), (s32)e);
    EXPECT_EQ(log_text(), "");
    s16 st = make_sthing(TT_INTELLIG_DOOR, 0, 9000, 9000);
    faces4[2].Dim = (u16)st;
    EXPECT_EQ(do_fvect_colide(150, 50, 150, 250, 0), (s32)e);
    sthings[st].Flag |= 0x2;
    EXPECT_EQ(do_fvect_colide(150, 50, 150, 250, 0), -(s32)e);
}

TEST_F(Collision, VehicleLines)
{
    struct { s32 dx; s32 want; } cases[] = {{265, 0}, {266, COL_LINE_CLEAR}};
    for (const auto &c : cases) {
        EXPECT_EQ(tank_los(5000, 5000, 5000 + c.dx, 5000), c.want) << c.dx;
        EXPECT_EQ(func_5fe50(5000, 5000, 5000 + c.dx, 5000), c.want) << c.dx;
    }
    // Two points of 133 units each; the fallback is the last point passed
    // minus one step.
    EXPECT_EQ(dword_1AA3A4, 5000 + 133 - 133);
    EXPECT_EQ(dword_1AA3AC, 5000 + 133 - 133);
    // A column blocks the tank; the wide test only for band 6.
    add_column(30, 20, 0x1);
    EXPECT_EQ(tank_los(7000, 5200, 9000, 5200), 0);
    EXPECT_EQ(dword_1AA3A4, 7000 + 4 * 133);  // the fourth point passed
    EXPECT_EQ(func_5fe50(7000, 5200, 9000, 5200), COL_LINE_CLEAR);
    columns[1].QBits[3] = 0x40;
    EXPECT_EQ(func_5fe50(7000, 5200, 9000, 5200), 0);
    EXPECT_EQ(dword_1AA3AC, 7000 + 4 * 133);
    // Cell flags and steps in altitude.
    map_element(30, 20)->Flags2 = 0x8;
    EXPECT_EQ(tank_los(7000, 5200, 9000, 5200), COL_LINE_CLEAR);
    map_element(30, 20)->Flags2 = 0;
    map_element(30, 20)->ColumnHead = 0;
    set_alt(31, 20, 26);
    EXPECT_EQ(tank_los(7000, 5200, 9000, 5200), 0);
    set_alt(31, 20, 25);
    EXPECT_EQ(tank_los(7000, 5200, 9000, 5200), COL_LINE_CLEAR);
    map_element(30, 20)->Flags2 = 0x1;
    EXPECT_EQ(tank_los(7000, 5200, 9000, 5200), 0);
    // Side cells beyond the map edge block.
    EXPECT_EQ(tank_los(100, 10, 3000, 10), 0);
    EXPECT_EQ(func_5fe50(100, 10, 3000, 10), 0);
}

TEST_F(Collision, ExistingEdgeTest)
{
    u16 v = map_vect(1000, 1000, 1200, 1050);
    enter(3, 3, v);
    enter(4, 4, v);
    struct { s32 p[4]; s32 want; } cases[] = {
        {{1000, 1000, 1200, 1050}, 0}, {{1210, 1060, 1031, 969}, 0}, {{1000, 1000, 1232, 1050}, 1},
        {{-1, 1000, 1200, 1050}, 0}, {{900, 900, 1000, 1000}, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(func_5fcf4(c.p[0], c.p[1], c.p[2], c.p[3]), c.want) << c.p[0] << "," << c.p[1];
}

struct DrawCall {
    char kind;
    s32 a, b, c, d;
    std::string text;
};
std::vector<DrawCall> draw_calls;

TEST_F(Collision, DebugOverlayDrawsEveryListedVector)
{
    draw_calls.clear();
    col_debug_draw.line_at_ground = [](s32 x1, s32 z1, s32 x2, s32 z2, u8 colour) {
        draw_calls.push_back({'g', x1, z1, x2, z2, std::to_string(colour)});
    };
    col_debug_draw.number_at_ground = [](s32 x, s32 z, s32 n) { draw_calls.push_back({'n', x, z, n, 0, ""}); };
    col_debug_draw.transform = [](EnginePoint *p) {
        p->X = p->X3d + 100;
        p->Y = p->Z3d + 50;
        return p;
    };
    col_debug_draw.screen_line = [](s32 x1, s32 y1, s32 x2, s32 y2, u8 colour) {
        draw_calls.push_back({'l', x1, y1, x2, y2, std::to_string(colour)});
    };
    col_debug_draw.screen_text = [](s16 x, s16 y, const char *text, u8 colour) {
        draw_calls.push_back({'t', x, y, colour, 0, text});
    };
    colour_lookup[1] = 11;
    colour_lookup[7] = 17;
    engn_xc = 1000, engn_yc = 0, engn_zc = 1000;
    s16 old_a = render_area_a, old_b = render_area_b;
    render_area_a = render_area_b = 3;
    u16 v = map_vect(1010, 1020, 1110, 1020);
    enter(3, 4, v, 9);
    enter(5, 5, v, 9);  // outside the window of 3 by 3 cells around (3, 3)
    draw_engine_unk3_last(1000, 1000);
    render_area_a = old_a, render_area_b = old_b;
    engn_xc = engn_zc = 0;

    ASSERT_EQ(draw_calls.size(), 7u);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(draw_calls[i].kind, 'g');
        EXPECT_EQ(draw_calls[i].text, "99");
    }
    EXPECT_EQ(draw_calls[0].a, 768);
    EXPECT_EQ(draw_calls[0].b, 1024);
    EXPECT_EQ(draw_calls[4].kind, 'l');
    EXPECT_EQ(draw_calls[4].a, 110);
    EXPECT_EQ(draw_calls[4].b, 70);
    EXPECT_EQ(draw_calls[4].c, 210);
    EXPECT_EQ(draw_calls[4].text, "11");
    EXPECT_EQ(draw_calls[5].kind, 't');
    EXPECT_EQ(draw_calls[5].text, std::to_string(v));
    EXPECT_EQ(draw_calls[5].a, 160);
    EXPECT_EQ(draw_calls[5].c, 17);
    EXPECT_EQ(draw_calls[6].kind, 'n');
    EXPECT_EQ(draw_calls[6].a, 768 + 128);
    EXPECT_EQ(draw_calls[6].c, 9);
}

// A vector's bar on ground at the camera's height stands where it stands on
// flat ground under a camera at 0: the projection takes the camera's height
// off once.
TEST_F(Collision, DebugBarOnRaisedGroundStandsAsOnFlatGround)
{
    draw_calls.clear();
    col_debug_draw.screen_line = [](s32 x1, s32 y1, s32 x2, s32 y2, u8 colour) {
        draw_calls.push_back({'l', x1, y1, x2, y2, std::to_string(colour)});
    };
    col_debug_draw.screen_text = [](s16 x, s16 y, const char *text, u8) { draw_calls.push_back({'t', x, y, 0, 0, text}); };
    plain_view_camera(0, 0, 0, -172);
    const u16 v = map_vect(1010, 1120, 1110, 1020);
    for (s32 h : {0, 128}) {
        engn_xc = 1000, engn_yc = h, engn_zc = 1000;
        // A wall from the ground (in eighths) to 40 above it.
        vects[v].Y1 = (s16)(8 * h);
        vects[v].Y2 = (s16)(8 * h + 40);
        draw_unkn1_bar(v);
    }
    engn_xc = engn_yc = engn_zc = 0;
    ASSERT_EQ(draw_calls.size(), 4u);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(draw_calls[i + 2].a, draw_calls[i].a) << i;
        EXPECT_EQ(draw_calls[i + 2].b, draw_calls[i].b) << i;
        EXPECT_EQ(draw_calls[i + 2].c, draw_calls[i].c) << i;
        EXPECT_EQ(draw_calls[i + 2].d, draw_calls[i].d) << i;
    }
}

TEST_F(Collision, CorruptListsLogAndAnswerSafely)
{
    struct Case {
        const char *what;
        void (*corrupt)(Collision &);
        const char *log;
    };
    static const Case cases[] = {
        {"vector beyond those in use", [](Collision &t) { t.list[t.cell_list(0, 0)[0]].Vect = 60000; },
            "KRVN: do_fvect_colide: Collision vector 60000 beyond"},
        {"cell head beyond the entries", [](Collision &) { map_element(0, 0)->ColHead = 500; },
            "KRVN: do_fvect_colide: Collision list entry 500 beyond 128"},
        {"link beyond the entries", [](Collision &t) { t.list[t.cell_list(0, 0)[0]].Next = 0x7000; },
            "KRVN: do_fvect_colide: Collision list entry 28672 beyond 128"},
        {"a cycle", [](Collision &t) { t.vects[2].Z1 = t.vects[2].Z2 = 300; t.list[1].Next = 2; t.list[2].Next = 1; },
            "KRVN: do_fvect_colide: Infinite loop in collision list of cell 0"},
        {"door naming no simple thing",
            [](Collision &t) { t.vects[1].Face = -2; t.faces4[2].Flags = FACE_FLAG_DOOR; t.faces4[2].Dim = 7; },
            "KRVN: do_fvect_colide: Door face 2 names no simple thing (7)"},
        {"face beyond those made", [](Collision &t) { t.vects[1].Face = -300; },
            "KRVN: do_fvect_colide: Quad face 300 beyond 8"},
    };
    for (const auto &c : cases) {
        for (auto &el : map)
            el.ColHead = 0;
        next_col_vect = next_vects_list = 1;
        u16 v = map_vect(100, 300, 200, 300);   // not crossed
        u16 w = map_vect(100, 100, 200, 100);   // crossed
        enter(0, 0, w);
        enter(0, 0, v);
        c.corrupt(*this);
        s32 r = do_fvect_colide(150, 50, 150, 250, 0);
        EXPECT_TRUE(r == 0 || r == 1 || r == -1) << c.what;
        EXPECT_TRUE(logged(c.log)) << c.what;
        s32 ex = 400, ez = 150;
        AltHeight ey(10);
        bul_path_end(10, AltHeight(10), 150, &ex, &ey, &ez, 1, nullptr, nullptr);
        func_5fcf4(100, 100, 200, 100);
        Thing dome{};
        dome.U.UObject.ColListStart = 1;
        dome.U.UObject.ColListCount = 3000;
        set_dome_col(&dome, 1);
        del_thing_vectors_from_mapwho(0, 99);
    }
    // A column index beyond those made.
    map_element(7, 7)->ColumnHead = 9;
    EXPECT_EQ(check_col_collision(7 * 256, AltHeight(0), 7 * 256), 0);
    EXPECT_TRUE(logged("KRVN: check_col_collision: Collision column 9 beyond"));
    EXPECT_EQ(func_5fe50(7 * 256 - 500, 7 * 256, 7 * 256 + 500, 7 * 256), COL_LINE_CLEAR);
}

} // namespace
