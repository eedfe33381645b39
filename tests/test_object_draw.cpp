// Object drawing and face queries: the points an object projects into the
// screen point pool and the faces it hands to the enlisting (taken by a
// recorder), the edge fade and the sparks; face heights, walk flags, object
// reach and the nearest building.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "enginbckt.h"
#include "engincam.h"
#include "enginfacq.h"
#include "enginobjt.h"
#include "enginwaft.h"
#include "game.h"
#include "kv_log_env.h"
#include "level.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "map.h"
#include "poly.h"
#include "render_world_fixture.h"
#include "renderer.h"
#include "thing.h"
#include "vehicle.h"

namespace {

// One call that reached the enlisting: which face, its bias and draw flags,
// and the pool entries of its points in the order of their PointNo.
struct Enlisted {
    char Kind;  // '3' triangle, '4' quad, 'p' pole
    u16 Face;
    s16 Bias;
    u16 Flags;
    s32 X, Y, Z;  // pole position
    std::vector<ScreenPoint> Pts;
};

std::vector<Enlisted> enlisted;
s32 enlist_result = 1;
std::vector<u16> sparks;

template <size_t N>
s32 record(char kind, u16 face, const u16 (&point_no)[N], size_t n, s16 bias, u16 flags, s32 *p_max)
{
    Enlisted e{kind, face, bias, flags, 0, 0, 0, {}};
    s32 depth = -32768;
    for (size_t k = 0; k < n; k++) {
        const ScreenPoint sp = game_screen_point_pool[game_object_points[point_no[k]].PointOffset];
        e.Pts.push_back(sp);
        depth = std::max<s32>(depth, sp.Z);
    }
    enlisted.push_back(e);
    *p_max = std::max(*p_max, depth + bias + BUCKET_DEPTH_BIAS);
    return enlist_result;
}

s32 rec_face3(u16 face, s16 bias, u16 flags, s32 *p_max)
{
    return record('3', face, game_object_faces3[face].PointNo, 3, bias, flags, p_max);
}

s32 rec_face4(u16 face, s16 bias, u16 flags, s32 *p_max)
{
    return record('4', face, game_object_faces4[face].PointNo, 4, bias, flags, p_max);
}

s32 rec_pole(s32 x, EighthHeight y, s32 z, u16 face, s16 bias, s32 *p_max)
{
    (void)p_max;
    enlisted.push_back(Enlisted{'p', face, bias, 0, x, y.raw(), z, {}});
    return enlist_result;
}

s32 rec_sparks(u16 object)
{
    sparks.push_back(object);
    return 1;
}

// The camera looks straight along Z, unscaled: a camera-relative point (x, y,
// z) shows at (160 + x / 8, 100 - y / 8) with depth z.
ScreenPoint expected_screen(s32 x, s32 y, s32 z) { return ScreenPoint{(s16)(160 + (x >> 3)), (s16)(100 - (y >> 3)), (s16)z}; }

void expect_point(const ScreenPoint &got, const ScreenPoint &want, const std::string &what)
{
    EXPECT_EQ(got.X, want.X) << what;
    EXPECT_EQ(got.Y, want.Y) << what;
    EXPECT_EQ(got.Z, want.Z) << what;
}

constexpr s32 CAM_X = 16000, CAM_Z = 16000;
constexpr u16 MAT_YAW90 = 1;

struct ObjectDraw : testing::Test {
    RenderWorld w;
    std::vector<u8> pool = std::vector<u8>(THINGS_POOL_BYTES);

    void SetUp() override
    {
        things = reinterpret_cast<Thing *>(pool.data() + STHINGS_POOL_BYTES);
        sthings = reinterpret_cast<SimpleThing *>(pool.data() + STHINGS_POOL_BYTES);
        engn_cam_yaw = 0;
        engn_cam_tilt = 0;
        overall_scale = 256;
        vec_window_width = 320;
        vec_window_height = 200;
        game_perspective = 0;
        transform_reinit_camera();
        transform_reinit_vec_window();
        engn_xc = CAM_X;
        engn_yc = 0;
        engn_zc = CAM_Z;
        next_object = 16;
        next_object_point = 256;
        next_object_face3 = 64;
        next_object_face4 = 64;
        next_normal = 64;
        next_local_mat = 4;
        // A quarter turn about the vertical: local (X, Y, Z) lies at (Z, Y, -X).
        local_mats[MAT_YAW90] = LocalMat{{{0, 0, 0x4000}, {0, 0x4000, 0}, {-0x4000, 0, 0}}};
        render_floor_flags = 0;
        render_anim_turn = 0;
        object_draw_reset_log();  // no bad object logged yet
        engine_render_lights = 0;
        ingame = InGame{};
        current_map = 1;
        gameturn = 0;
        dword_176CB0 = 0;
        enlisted.clear();
        sparks.clear();
        enlist_result = 1;
        object_enlist_calls = ObjectEnlistCalls{rec_face3, rec_face4, rec_pole, rec_sparks};
        make_cube();
        make_wall();
    }
    void TearDown() override
    {
        object_enlist_calls_reset();
        things = nullptr;
        sthings = nullptr;
        next_object = next_object_point = next_object_face3 = next_object_face4 = 0;
        next_normal = 1;
        next_local_mat = 0;
    }

    // Object 1: a cube of side 128 standing on its base, points 1 .. 8, six
    // quads 1 .. 6 and a reflective triangle 1 over three of its corners; its
    // normals 1 and 2.
    void make_cube()
    {
        static const s16 corners[8][3] = {{-64, 0, -64}, {64, 0, -64}, {64, 0, 64}, {-64, 0, 64}, {-64, 128, -64},
            {64, 128, -64}, {64, 128, 64}, {-64, 128, 64}};
        for (int i = 0; i < 8; i++)
            w.points[1 + i] = ObjectPoint{0, corners[i][0], corners[i][1], corners[i][2], 0, 0};
        static const u16 quads[6][4] = {{1, 2, 3, 4}, {5, 8, 7, 6}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 8, 4},
            {4, 8, 5, 1}};
        for (int q = 0; q < 6; q++)
            std::copy(quads[q], quads[q] + 4, w.faces4[1 + q].PointNo);
        w.faces4[3].Flags = 0x1c | FACE_FLAG_TWO_SIDED;  // stale fade bits are replaced
        w.faces3[1] = ObjectFace3{};
        w.faces3[1].PointNo[0] = 5;
        w.faces3[1].PointNo[1] = 6;
        w.faces3[1].PointNo[2] = 7;
        w.faces3[1].Flags = FACE_FLAG_REFLECTIVE;
        Object &o = w.objects[1];
        o.StartFace = 1;
        o.NumbFaces = 1;
        o.StartFace4 = 1;
        o.NumbFaces4 = 6;
        o.StartPoint = 1;
        o.EndPoint = 8;
        o.OffsetX = 1;  // normals 1 and 2
        set_object_end_point_normal(o, 3);
        w.normals[1] = Normal{256, 0, 0, 0};
        w.normals[2] = Normal{0, 256, 0, 0};
    }

    // Object 2: a static wall quad 10 (points 20 .. 23), a pole quad 11
    // (points 24, 25) and a triangle 10, at map (CAM_X + 8, CAM_Z + 400),
    // height base 16, of building 7.
    void make_wall()
    {
        static const s16 pts[6][3] = {{0, 0, 0}, {64, 0, 0}, {64, 80, 0}, {0, 80, 0}, {-40, 0, 8}, {-40, 96, 8}};
        for (int i = 0; i < 6; i++)
            w.points[20 + i] = ObjectPoint{0, pts[i][0], pts[i][1], pts[i][2], 0, 0};
        const u16 wall[4] = {20, 21, 22, 23};
        std::copy(wall, wall + 4, w.faces4[10].PointNo);
        w.faces4[11].PointNo[0] = 24;
        w.faces4[11].PointNo[1] = 25;
        set_pole_half_width(w.faces4[11], 0, 500);  // not point numbers
        set_pole_half_width(w.faces4[11], 1, 600);
        w.faces4[11].Flags = FACE_FLAG_POLE;
        w.faces3[10].PointNo[0] = 20;
        w.faces3[10].PointNo[1] = 21;
        w.faces3[10].PointNo[2] = 22;
        Object &o = w.objects[2];
        o.StartFace = 10;
        o.NumbFaces = 1;
        o.StartFace4 = 10;
        o.NumbFaces4 = 2;
        o.StartPoint = 20;
        o.EndPoint = 25;
        o.MapX = CAM_X + 8;
        o.MapZ = CAM_Z + 400;
        set_object_height_base(o, EighthHeight(16));
        o.ThingIndex = 7;
        o.DepthBias = -30;
        things[7].Type = TT_BUILDING;
        things[7].U.UObject.Height = 2000;
    }

    Thing &vehicle(s16 idx, u16 matrix)
    {
        Thing &t = things[idx];
        t.Type = TT_VEHICLE;
        t.SubType = 40;
        t.SelfIndex = idx;
        t.U.UVehicle.MatrixIndex = matrix;
        return t;
    }
    // Where the cube's point shows when the cube is turned a quarter and
    // placed at camera-relative (x, y, z).
    ScreenPoint cube_point(u16 p, s32 x, s32 y, s32 z) const
    {
        const ObjectPoint &q = w.points[p];
        return expected_screen(x + q.Z, y + q.Y, z - q.X);
    }
};

// Objects ---------------------------------------------------------------------

TEST_F(ObjectDraw, CubeUnderAMatrixEnlistsEveryFaceOnceProjected)
{
    Thing &t = vehicle(5, MAT_YAW90);
    const s32 depth = draw_rot_object(40, EighthHeight(100), 600, 1, &t);
    ASSERT_EQ(enlisted.size(), 7u);
    // The triangle first (reflective: gouraud and reflective), then the quads.
    EXPECT_EQ(enlisted[0].Kind, '3');
    EXPECT_EQ(enlisted[0].Face, 1);
    EXPECT_EQ(enlisted[0].Flags, OBJ_DRAW_GOURAUD | OBJ_DRAW_REFLECT | OBJ_DRAW_NEAR);
    s32 max_depth = 0;
    for (size_t i = 0; i < enlisted.size(); i++) {
        const Enlisted &e = enlisted[i];
        EXPECT_EQ(e.Bias, ROT_OBJECT_DEPTH_BIAS) << i;
        if (i > 0) {
            EXPECT_EQ(e.Kind, '4') << i;
            EXPECT_EQ(e.Face, i) << i;
            EXPECT_EQ(e.Flags, OBJ_DRAW_GOURAUD | OBJ_DRAW_NEAR) << i;
        }
        const u16 *pno = (e.Kind == '3') ? w.faces3[e.Face].PointNo : w.faces4[e.Face].PointNo;
        for (size_t k = 0; k < e.Pts.size(); k++) {
            expect_point(e.Pts[k], cube_point(pno[k], 40, 100, 600), "face " + std::to_string(i));
            max_depth = std::max<s32>(max_depth, e.Pts[k].Z + ROT_OBJECT_DEPTH_BIAS + BUCKET_DEPTH_BIAS);
        }
    }
    EXPECT_EQ(depth, max_depth);
    // Each of the eight points projected once; the triangle's in the order
    // first, third, second.
    EXPECT_EQ(next_screen_point, 8);
    EXPECT_EQ(w.points[5].PointOffset, 0);
    EXPECT_EQ(w.points[7].PointOffset, 1);
    EXPECT_EQ(w.points[6].PointOffset, 2);
    // Away from the edges: no fade bits, no dimming; other flags kept.
    EXPECT_EQ(w.faces4[3].Flags, FACE_FLAG_TWO_SIDED);
    EXPECT_EQ(w.faces3[1].Flags, FACE_FLAG_REFLECTIVE);
    EXPECT_EQ(w.faces4[2].Dim, 0);
    // Light ratios through the matrix and the view.
    EXPECT_EQ(w.normals[1].LightRatio, 0xFF000000u);
    EXPECT_EQ(w.normals[2].LightRatio, 0x2000u);
}

TEST_F(ObjectDraw, RotatedObjectIsProjectedAfreshEachFrameToItsLastPoint)
{
    Thing &t = vehicle(5, MAT_YAW90);
    draw_rot_object(40, EighthHeight(100), 600, 1, &t);
    // The next frame: the pool starts again and the vehicle has moved.
    next_screen_point = 0;
    enlisted.clear();
    draw_rot_object(-24, EighthHeight(100), 640, 1, &t);
    EXPECT_EQ(next_screen_point, 8);
    for (const Enlisted &e : enlisted) {
        const u16 *pno = (e.Kind == '3') ? w.faces3[e.Face].PointNo : w.faces4[e.Face].PointNo;
        for (size_t k = 0; k < e.Pts.size(); k++)
            expect_point(e.Pts[k], cube_point(pno[k], -24, 100, 640), "point " + std::to_string(pno[k]));
    }
}

TEST_F(ObjectDraw, DimmedThingAndLoopsStoppedByTheEnlisting)
{
    Thing &t = vehicle(5, MAT_YAW90);
    t.Flag = 0x1000000 | 0x4;
    gameturn = 6;
    enlist_result = 0;  // the draw list is full
    draw_rot_object(40, EighthHeight(100), 600, 1, &t);
    EXPECT_EQ(t.Flag, 0x4u);
    // Each loop stops at its first refusal: one triangle, one quad.
    ASSERT_EQ(enlisted.size(), 2u);
    EXPECT_EQ(enlisted[1].Face, 1);
    EXPECT_EQ(w.faces3[1].Dim, 11 - 2);
    EXPECT_EQ(w.faces4[1].Dim, 11 - 2);
    EXPECT_EQ(w.faces4[2].Dim, 0);
}

TEST_F(ObjectDraw, RotatedFacesStopWhenThePoolCannotTakeThem)
{
    Thing &t = vehicle(5, MAT_YAW90);
    // Room for the triangle's 3 points and one more: a face needs its count
    // below the limit, so the first quad is refused.
    screen_points_limit = 5;
    draw_rot_object(40, EighthHeight(100), 600, 1, &t);
    ASSERT_EQ(enlisted.size(), 1u);
    EXPECT_EQ(enlisted[0].Kind, '3');
    EXPECT_EQ(next_screen_point, 3);
}

TEST_F(ObjectDraw, UnlitRotatedObject)
{
    Thing &t = things[8];
    t.Type = TT_BUILDING;
    t.SelfIndex = 8;
    t.U.UObject.MatrixIndex = MAT_YAW90;
    // Stale projections of earlier frames are cleared for the faces' points.
    for (u16 p = 1; p <= 8; p++) {
        w.points[p].Flags = EPF_PROJECTED;
        w.points[p].PointOffset = 999;
    }
    draw_rot_object2(0, EighthHeight(0), 300, 1, &t);
    ASSERT_EQ(enlisted.size(), 7u);
    EXPECT_EQ(enlisted[0].Bias, ROT_OBJECT2_TRI_DEPTH_BIAS);
    EXPECT_EQ(enlisted[0].Flags, OBJ_DRAW_NEAR);
    EXPECT_EQ(enlisted[1].Bias, ROT_OBJECT_DEPTH_BIAS);
    EXPECT_EQ(enlisted[1].Flags, OBJ_DRAW_NEAR);
    EXPECT_EQ(next_screen_point, 8);
    expect_point(enlisted[2].Pts[0], cube_point(w.faces4[2].PointNo[0], 0, 0, 300), "unlit");
    EXPECT_EQ(w.normals[1].LightRatio, 0u);
}

TEST_F(ObjectDraw, MatrixOutsideThoseInUseSkipsTheObject)
{
    struct Case {
        u8 type;
        u16 matrix;
        bool drawn;
    } cases[] = {
        {TT_VEHICLE, 3, true},
        {TT_VEHICLE, 4, false},   // not below next_local_mat
        {TT_ROCKET, 4, true},     // rockets borrow the first free matrix
        {TT_ROCKET, 100, false},  // beyond the matrices
        {TT_VEHICLE, 0xFFFF, false},
    };
    local_mats[3] = local_mats[MAT_YAW90];
    local_mats[4] = local_mats[MAT_YAW90];
    for (const Case &c : cases) {
        enlisted.clear();
        next_screen_point = 0;
        Thing &t = vehicle(5, c.matrix);
        t.Type = c.type;
        const size_t mark = log_mark();
        draw_rot_object(40, EighthHeight(100), 600, 1, &t);
        EXPECT_EQ(!enlisted.empty(), c.drawn) << (int)c.type << " " << c.matrix;
        if (!c.drawn) {
            EXPECT_NE(log_since(mark).find("Matrix of thing 5"), std::string::npos);
        }
    }
    Thing &gun = vehicle(6, 4);
    gun.Type = TT_BUILDING;
    enlisted.clear();
    EXPECT_EQ(draw_rot_object2(0, EighthHeight(0), 300, 1, &gun), 0);
    EXPECT_TRUE(enlisted.empty());
}

TEST_F(ObjectDraw, EdgeFade)
{
    struct Case {
        s32 x, z;
        u8 bits;
    } cases[] = {
        {1000, 5000, 28},              // level 1000 >> 7 = 7
        {1500, 5000, 0},               // 11: above 9
        {1500, 32000, 0},              // Z is not looked at when X is near an edge
        {16000, 32768 - 13 * 128, 0},  // 13 steps below the far edge
        {16000, 32768 - 6 * 128, 24},  // 6 steps
        {16000, 100, 4},               // level 0 is raised to 1
        {32000, 16000, 24},            // (32768 - 32000) >> 7 = 6
        {40000, 16000, 0},             // negative as a map position
    };
    for (const Case &c : cases)
        EXPECT_EQ(rot_object_fade_bits(c.x, c.z), c.bits) << c.x << "," << c.z;
    // On the faces of a vehicle at X 1000; trains never fade.
    Thing &t = vehicle(5, MAT_YAW90);
    draw_rot_object(1000 - CAM_X, EighthHeight(100), 600, 1, &t);
    EXPECT_EQ(w.faces4[3].Flags, 28 | FACE_FLAG_TWO_SIDED);
    t.SubType = SubTT_VEH_TRAIN;
    draw_rot_object(1000 - CAM_X, EighthHeight(100), 600, 1, &t);
    EXPECT_EQ(w.faces4[3].Flags, FACE_FLAG_TWO_SIDED);
    EXPECT_EQ(waft_between_turns(0x180), -23);
}

TEST_F(ObjectDraw, PlasmaSparksDrawFromTheViewGenerator)
{
    // A start of the view's generator whose first byte starts a spark run
    // and whose second byte is below 208.
    u32 seed = 1;
    u16 r2 = 0, r3 = 0;
    for (;; seed++) {
        lqSeed_ps = seed;
        const u16 r1 = LqRandomPosShort();
        r2 = LqRandomPosShort();
        r3 = LqRandomPosShort();
        if ((r1 & 0xff) > 224 && (r2 & 0xff) < 208)
            break;
    }
    Thing &t = vehicle(5, MAT_YAW90);
    t.State = 69;
    const u32 game_seed = lqSeed;
    lqSeed_ps = seed;
    draw_rot_object(40, EighthHeight(100), 600, 1, &t);
    const bool spark = (r3 & 0xff) > 144;
    EXPECT_EQ(dword_176CB0, (s32)(r2 & 0xff) - 208 - (spark ? 1 : 0));
    EXPECT_EQ(sparks.size(), spark ? 1u : 0u);
    EXPECT_LT(dword_176CB0, 0);
    // A vehicle in no such state draws nothing from either generator.
    t.State = 0;
    const u32 view_seed = lqSeed_ps;
    draw_rot_object(40, EighthHeight(100), 600, 1, &t);
    EXPECT_EQ(lqSeed_ps, view_seed);
    EXPECT_EQ(lqSeed, game_seed);
    // A burning one draws again; the counter runs on while negative.
    t.U.UVehicle.TrafficFlags = 0x80;
    s32 runs = 0;
    for (int i = 0; i < 200; i++)
        runs += draw_rot_object(40, EighthHeight(100), 600, 1, &t) > 0;
    EXPECT_EQ(runs, 200);
    EXPECT_GT(sparks.size(), 1u);
    EXPECT_EQ(lqSeed, game_seed);
}

TEST_F(ObjectDraw, StaticObjectProjectsEveryPointAndEnlistsQuadsFirst)
{
    const s32 depth = draw_object(2);
    EXPECT_EQ(next_screen_point, 6);
    for (u16 p = 20; p <= 25; p++) {
        EXPECT_EQ(w.points[p].PointOffset, p - 20);
        EXPECT_TRUE(w.points[p].Flags & EPF_PROJECTED);
        const ObjectPoint &q = w.points[p];
        expect_point(w.spoints[p - 20], expected_screen(8 + q.X, 16 + q.Y, 400 + q.Z), std::to_string(p));
    }
    ASSERT_EQ(enlisted.size(), 3u);
    EXPECT_EQ(enlisted[0].Kind, '4');
    EXPECT_EQ(enlisted[0].Face, 10);
    EXPECT_EQ(enlisted[0].Bias, -30);
    EXPECT_EQ(enlisted[0].Flags, 0);
    EXPECT_EQ(enlisted[1].Kind, 'p');
    EXPECT_EQ(enlisted[1].Face, 11);
    EXPECT_EQ(enlisted[1].Bias, 0);
    EXPECT_EQ(enlisted[1].X, 8);
    EXPECT_EQ(enlisted[1].Y, 16);
    EXPECT_EQ(enlisted[1].Z, 400);
    EXPECT_EQ(enlisted[2].Kind, '3');
    EXPECT_EQ(enlisted[2].Face, 10);
    EXPECT_EQ(enlisted[2].Bias, -30);
    EXPECT_EQ(depth, 400 - 30 + BUCKET_DEPTH_BIAS);
    // The outline view with lights draws no map objects.
    game_perspective = 2;
    engine_render_lights = 1;
    enlisted.clear();
    EXPECT_EQ(draw_object(2), 0);
    EXPECT_TRUE(enlisted.empty());
}

TEST_F(ObjectDraw, StaticObjectNeedsRoomForAllItsPoints)
{
    struct Case {
        u32 limit;
        u16 drawn_points;
    } cases[] = {{5, 0}, {6, 6}};
    for (const Case &c : cases) {
        next_screen_point = 0;
        enlisted.clear();
        screen_points_limit = c.limit;
        draw_object(2);
        EXPECT_EQ(next_screen_point, c.drawn_points) << c.limit;
        EXPECT_EQ(enlisted.empty(), c.drawn_points == 0) << c.limit;
    }
    // A one-point object projects exactly one point.
    screen_points_limit = 45000;
    next_screen_point = 0;
    Object &o = w.objects[3];
    o.StartPoint = o.EndPoint = 30;
    draw_object(3);
    EXPECT_EQ(next_screen_point, 1);
    EXPECT_EQ(w.points[30].PointOffset, 0);
}

TEST_F(ObjectDraw, SeeThroughOnlyForTallBuildingsBelowTheView)
{
    struct Case {
        u32 flags;
        u16 map;
        s16 height_base;
        s32 size;
        u16 want;
    } cases[] = {
        {GamF_DeepRadar, 1, -1000, 2000, OBJ_DRAW_TINTED},
        {GamF_DeepRadar, 1, -1000, 1401, OBJ_DRAW_TINTED},
        {GamF_DeepRadar, 1, -1000, 1400, 0},  // never at 1400 or less
        {GamF_DeepRadar, 1, -1000, 20, 0},
        {0, 1, -1000, 2000, 0},
        {GamF_DeepRadar, 11, -1000, 2000, 0},
        {GamF_DeepRadar, 1, 16, 2000, 0},  // its origin is in the view
    };
    for (const Case &c : cases) {
        enlisted.clear();
        next_screen_point = 0;
        ingame.Flags = c.flags;
        current_map = c.map;
        set_object_height_base(w.objects[2], EighthHeight(c.height_base));
        things[7].U.UObject.Height = c.size;
        draw_object(2);
        ASSERT_EQ(enlisted.size(), 3u);
        EXPECT_EQ(enlisted[0].Flags, c.want) << c.size << " " << c.height_base;
        EXPECT_EQ(enlisted[2].Flags, c.want) << c.size << " " << c.height_base;
    }
}

TEST_F(ObjectDraw, BadObjectsAreSkipped)
{
    Object &o = w.objects[4];
    o.StartPoint = 250;
    o.EndPoint = 300;  // past the points in use
    const size_t mark = log_mark();
    EXPECT_EQ(draw_object(4), 0);
    EXPECT_EQ(draw_object(200), 0);  // past the objects in use
    EXPECT_EQ(next_screen_point, 0);
    o.StartPoint = 20;
    o.EndPoint = 23;
    o.StartFace4 = 60;
    o.NumbFaces4 = 10;  // past the quads in use
    EXPECT_EQ(draw_object(4), 0);
    EXPECT_TRUE(enlisted.empty());
    EXPECT_NE(log_since(mark).find("not drawn"), std::string::npos);
}

// Face queries ----------------------------------------------------------------

struct FaceQueries : ObjectDraw {
    void SetUp() override
    {
        ObjectDraw::SetUp();
        // Object 5 at map (100, 200), height base 10; its points 40 .. 43 at
        // heights 0, 50, 100 and 150 span a plane; triangle 5 and quad 5 are
        // made of them.
        static const s16 pts[4][3] = {{0, 0, 0}, {100, 50, 0}, {0, 100, 100}, {100, 150, 100}};
        for (int i = 0; i < 4; i++)
            w.points[40 + i] = ObjectPoint{0, pts[i][0], pts[i][1], pts[i][2], 0, 0};
        Object &o = w.objects[5];
        o.MapX = 100;
        o.MapZ = 200;
        set_object_height_base(o, EighthHeight(10));
        o.StartPoint = 40;
        o.EndPoint = 43;
        for (u16 k = 0; k < 3; k++)
            w.faces3[5].PointNo[k] = (u16)(40 + k);
        w.faces3[5].Object = 5;
        for (u16 k = 0; k < 4; k++)
            w.faces4[5].PointNo[k] = (u16)(40 + k);
        w.faces4[5].Object = 5;
        // Triangle 6 stands in a vertical plane.
        w.points[44] = ObjectPoint{0, 0, 0, 0, 0, 0};
        w.points[45] = ObjectPoint{0, 0, 50, 100, 0, 0};
        w.points[46] = ObjectPoint{0, 0, 100, 50, 0, 0};
        for (u16 k = 0; k < 3; k++)
            w.faces3[6].PointNo[k] = (u16)(44 + k);
        w.faces3[6].Object = 5;
    }
    static s32 fine(s32 map_units) { return map_units * 256; }
};

TEST_F(FaceQueries, HeightsOnTheQuadsPlane)
{
    struct Case {
        s32 dx, dz;  // map units from the object's position
        s32 height;
    } cases[] = {
        {25, 50, 2320},   // 256 (10 + 50 / 4 + 100 / 2) >> 3
        {50, 0, 0},       // on the edge from the first corner to the second
        {100, 0, 0},      // the second corner itself
        {0, 50, 0},       // on the edge to the third corner
        {75, 75, 3920},   // beyond the diagonal, inside the parallelogram
        {110, 50, 0},     // outside
        {-5, 50, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get_height_on_face_quad(fine(100 + c.dx), fine(200 + c.dz), 5), FineHeight(c.height)) << c.dx << "," << c.dz;
    // The plane height itself, added to the accumulator.
    s32 acc = 7;
    EXPECT_EQ(get_prccoord_height_on_face_points(&acc, &w.points[40], &w.points[41], &w.points[42], fine(25),
                  fine(50)),
        1);
    EXPECT_EQ(acc, 7 + 256 * 50 / 4 + 256 * 100 / 2);
    acc = 7;
    EXPECT_EQ(get_prccoord_height_on_face_points(&acc, &w.points[40], &w.points[41], &w.points[42], fine(50), 0),
        0);
    EXPECT_EQ(acc, 7);
}

TEST_F(FaceQueries, HeightsOnTheTriangle)
{
    struct Case {
        s32 dx, dz;
        u16 face;
        s32 height;
    } cases[] = {
        {25, 50, 5, (10 + 50 + 12) * 32},  // shares 128 and 256 of 512
        {50, 0, 5, (10 + 25) * 32},        // on an edge: on the triangle
        {0, 0, 5, 10 * 32},
        {75, 75, 5, 0},    // beyond the diagonal
        {-1, 50, 5, 0},
        {0, 50, 6, 0},     // a vertical plane
        {25, 50, 0, 0},    // no face
        {25, 50, 64, 0},   // beyond the faces in use
        {25, 50, 40000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get_height_on_face(fine(100 + c.dx), fine(200 + c.dz), c.face), FineHeight(c.height))
            << c.dx << "," << c.dz << " face " << c.face;
    EXPECT_EQ(get_height_on_face_quad(fine(125), fine(250), 0), FineHeight(0));
    EXPECT_EQ(get_height_on_face_quad(fine(125), fine(250), 64), FineHeight(0));
}

TEST_F(FaceQueries, FarPointsAreNeverOnAFace)
{
    // A long narrow triangle: far from it the shares' products pass 32 bits
    // and must not wrap back into the triangle.
    w.points[47] = ObjectPoint{0, 0, 100, 0, 0, 0};
    w.points[48] = ObjectPoint{0, 2000, 100, 3, 0, 0};
    w.points[49] = ObjectPoint{0, 0, 100, 2000, 0, 0};
    for (u16 k = 0; k < 3; k++)
        w.faces3[7].PointNo[k] = (u16)(47 + k);
    w.faces3[7].Object = 6;
    w.objects[6] = Object{};
    ASSERT_EQ(get_height_on_face(fine(500), fine(500), 7), FineHeight(100 * 32));
    int heights = 0;
    for (s32 x = 2100; x < 32000; x += 97)
        for (s32 z = -30000; z < 32000; z += 1013)
            heights += get_height_on_face(fine(x), fine(z), 7) != FineHeight(0);
    EXPECT_EQ(heights, 0);
}

TEST_F(FaceQueries, MapPointUnderTheMouse)
{
    struct Case {
        s32 scale;  // size of the screen triangle
        s32 sx, sy;
        s32 ok;
    } cases[] = {
        {20, 15, 20, 1},
        {400, 110, 210, 1},  // a large triangle: same shares
        {20, 35, 35, 0},
        {20, 10, 20, 0},     // on the edge to the third corner
    };
    for (const Case &c : cases) {
        const TqPolyPoint s0{10, 10, 0, 0, 0}, s1{10 + c.scale, 10, 0, 0, 0}, s2{10, 10 + c.scale, 0, 0, 0};
        s32 x = 1000, z = 2000;
        // Corners m0 (0, 0), m1 (100, 0) and m2 (0, 100) of the map.
        const s32 r = get_mapcoord_on_face_points(&x, &z, &s0, &s1, &s2, &w.points[40], &w.points[41],
            &w.points[42], c.sx, c.sy);
        EXPECT_EQ(r, c.ok) << c.scale;
        if (c.ok) {
            EXPECT_EQ(x, 1000 + 50);
            EXPECT_EQ(z, 2000 + 100 - 25 - 50);
        } else {
            EXPECT_EQ(x, 1000);
            EXPECT_EQ(z, 2000);
        }
    }
}

TEST_F(FaceQueries, WalkFlags)
{
    w.faces3[5].Flags = 0;
    w.faces4[5].Flags = FACE_FLAG_WALKABLE;
    w.faces3[6].Flags = FACE_FLAG_WALKABLE;
    struct Case {
        s16 face;
        bool blocking;
    } cases[] = {
        {0, false}, {5, true}, {-5, false}, {6, false}, {-6, true},
        {64, false}, {-64, false}, {32000, false}, {-32000, false}, {-32768, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(face_is_blocking_walk(c.face), c.blocking) << c.face;
    // The steepness test: the steepest corner pair rises 100 over 100.
    s32 dist = 0;
    EXPECT_EQ(alt_change_at_face(5, &dist), EighthHeight(100));
    EXPECT_EQ(dist, 100);
    EXPECT_TRUE(compute_face_is_blocking_walk(5));
    w.points[41].Y = 10;
    w.points[42].Y = 20;
    EXPECT_FALSE(compute_face_is_blocking_walk(5));
}

TEST_F(FaceQueries, ObjectHeightAndReach)
{
    Object &o = w.objects[6];
    o = Object{};
    o.StartPoint = 50;
    o.EndPoint = 52;
    w.points[50] = ObjectPoint{0, -300, -5, 10, 0, 0};
    w.points[51] = ObjectPoint{0, 200, 70, -250, 0, 0};
    w.points[52] = ObjectPoint{0, 0, 90, 0, 0, 0};  // the last point counts
    EXPECT_EQ(func_4225c(6), 199);
    EXPECT_EQ(calc_object_height(6), EighthHeight(90));
    w.points[52].Y = -1;
    EXPECT_EQ(calc_object_height(6), EighthHeight(70));
    for (u16 p = 50; p <= 52; p++)
        w.points[p].Y = -20;
    EXPECT_EQ(calc_object_height(6), EighthHeight(0));
    EXPECT_EQ(func_4225c(300), 0);
    EXPECT_EQ(calc_object_height(300), EighthHeight(0));
}

TEST_F(FaceQueries, NearestBuildingAroundTheCamera)
{
    s16 next_free = 10;
    auto place = [&](s32 cx, s32 cz, u8 subtype) {
        const s16 i = next_free++;
        Thing &t = things[i];
        t.Type = TT_BUILDING;
        t.SubType = subtype;
        t.X = (cx * 256 + 128) * 256;
        t.Z = (cz * 256 + 128) * 256;
        MapElement *p_cell = map_element(cx, cz);
        t.MapwhoNext = p_cell->MapwhoHead;
        p_cell->MapwhoHead = i;
        return i;
    };
    engn_xc = 50 * 256 + 128;
    engn_zc = 60 * 256 + 128;
    place(70, 60, 27);  // cx + 20: outside the square
    EXPECT_EQ(ASM_map_things_unkn_func_04(0), 0);
    const s16 edge = place(69, 60, 27);
    EXPECT_EQ(ASM_map_things_unkn_func_04(0), edge);
    // A simple thing at the head of a chain is stepped over.
    sthings[-1].MapwhoNext = 0;
    const s16 gun = place(55, 65, 32);
    map_element(55, 65)->MapwhoHead = -1;
    sthings[-1].MapwhoNext = gun;
    const s16 near = place(53, 60, 27);
    EXPECT_EQ(ASM_map_things_unkn_func_04(0), near);
    EXPECT_EQ(ASM_map_things_unkn_func_04(32), gun);
    EXPECT_EQ(map_things_unkn_func_04(32), gun);
    EXPECT_EQ(ASM_map_things_unkn_func_04(99), 0);
    // Cell 0 is never searched.
    engn_xc = 5 * 256;
    engn_zc = 5 * 256;
    place(0, 5, 40);
    EXPECT_EQ(ASM_map_things_unkn_func_04(40), 0);
    // A chain that loops on itself ends.
    const s16 loop = place(6, 6, 41);
    things[loop].MapwhoNext = loop;
    EXPECT_EQ(ASM_map_things_unkn_func_04(41), loop);
}

}  // namespace

::testing::Environment *const object_draw_env = add_temp_dir_log_env("object_draw");
