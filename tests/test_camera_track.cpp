// Camera tracking of the mission view, the muzzle offsets of the person
// animations, the overlay drawn at world points and the face watch.
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <string>
#include <vector>

#include "draw_canvas.h"
#include "engincam.h"
#include "engine_records.h"
#include "game.h"
#include "game_sprts.h"
#include "hud_camera.h"
#include "kv_log_env.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "poly.h"
#include "renderer.h"
#include "thing.h"

namespace {

::testing::Environment *const camera_env = add_temp_dir_log_env("camera");

struct CameraState {
    s32 x, y, z;
};

void set_camera(s32 x, s32 y, s32 z)
{
    engn_xc = x;
    engn_yc = y;
    engn_zc = z;
}

struct Camera : testing::Test {
    std::vector<u8> heap = std::vector<u8>(292228);

    void SetUp() override
    {
        game_user_heap = heap.data();
        init_things();
        ingame = InGame{};
        pktrec_mode = 0;
        set_camera(0x4000, 0, 0x4000);
        engn_cam_yaw = 0;
    }
    void TearDown() override { pktrec_mode = 0; }
    // A thing slot at a position in map units (fine units below).
    Thing &put(s16 idx, s32 x, s32 y, s32 z)
    {
        Thing &t = things[idx];
        t = Thing{};
        t.Type = TT_PERSON;
        t.X = x * 256;
        set_thing_fine_y(&t, FineHeight(y));
        t.Z = z * 256;
        return t;
    }
};

// --- The camera move.

TEST_F(Camera, MovesAnEighthOfTheWayWithinItsLimits)
{
    struct Case {
        s32 dx, dy, dz;
        CameraState moved;
    } cases[] = {
        {100, 0, 0, {12, 0, 0}},      // 100 / 8
        {-100, 0, 0, {-12, 0, 0}},
        {0, 0, 20, {0, 0, 5}},        // 20 / 8 raised to the least step
        {10, 0, 0, {0, 0, 0}},        // within the dead zone
        {0, 16, 0, {0, 0, 0}},        // its edge
        {0, 17, 0, {0, 5, 0}},
        {60, 0, 80, {7, 0, 9}},       // 100 away along both axes
        {0, 0, -5000, {0, 0, -512}},  // the step's upper bound
        {0x7FFF, 0x7FFF, 0x7FFF, {295, 295, 295}}, // squares summed past s32
    };
    for (const Case &c : cases) {
        set_camera(0, 200, 0);
        if (c.dx < 0 || c.dz < 0)
            set_camera(0x6000, 200, 0x6000);
        const CameraState from{engn_xc, engn_yc, engn_zc};
        move_camera(from.x + c.dx, AltHeight(from.y + c.dy), from.z + c.dz);
        EXPECT_EQ(engn_xc - from.x, c.moved.x) << c.dx << "," << c.dy << "," << c.dz;
        EXPECT_EQ(engn_yc - from.y, c.moved.y) << c.dx << "," << c.dy << "," << c.dz;
        EXPECT_EQ(engn_zc - from.z, c.moved.z) << c.dx << "," << c.dy << "," << c.dz;
    }
}

TEST_F(Camera, FollowsTheTrackedThingInsteadOfThePoint)
{
    put(7, 0x4000 + 100, 0, 0x4000);
    ingame.TrackThing = 7;
    move_camera(0x4000 - 400, AltHeight(0), 0x4000);
    EXPECT_EQ(engn_xc, 0x4000 + 12);
    EXPECT_EQ(ingame.TrackThing, 7);
    // A simple thing is followed as well; an index outside both pools is not.
    sthings[-3].X = (0x4000 - 100) * 256;
    set_thing_fine_y(&sthings[-3], FineHeight(0));
    sthings[-3].Z = 0x4000 * 256;
    ingame.TrackThing = -3;
    set_camera(0x4000, 0, 0x4000);
    move_camera(0, AltHeight(0), 0x4000);
    EXPECT_EQ(engn_xc, 0x4000 - 12);
    ingame.TrackThing = 5000;
    set_camera(0x4000, 0, 0x4000);
    move_camera(0x4000 + 100, AltHeight(0), 0x4000);
    EXPECT_EQ(engn_xc, 0x4000 + 12);
}

// A tracked thing is followed at its own height: a building on raised ground
// (its height kept eightfold) as a person on the same ground.
TEST_F(Camera, FollowsATrackedThingAtItsHeightOnAnyGround)
{
    for (const s32 alt : {0, 64}) {
        for (const bool building : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " person"));
            Thing &t = put(7, 0x4000 + 100, building ? alt * 2048 : alt * 256, 0x4000);
            if (building)
                t.Type = TT_BUILDING, t.SubType = 1;
            ingame.TrackThing = 7;
            set_camera(0x4000, alt, 0x4000);
            move_camera(0x4000 - 400, AltHeight(0), 0x4000);
            EXPECT_EQ(engn_xc, 0x4000 + 12);
            EXPECT_EQ(engn_yc, alt) << "level with the thing, the camera keeps its height";
        }
    }
}

// --- Following a player.

TEST_F(Camera, TrackPlayerFollowsThePersonOrTheVehicleItRides)
{
    // The vehicle stands on raised ground at altitude 200 (its Y in fine
    // units, as a vehicle keeps it between its turns), the person at 1600:
    // the camera's first step up (an eighth) tells them apart, and follows
    // the vehicle at its own height, not an eighth of it.
    struct Case {
        const char *name;
        u32 flag;
        s32 track_x, rise;
    } cases[] = {
        {"on foot", 0, 0x3000, 200},
        {"in vehicle", PF_IN_VEHICLE, 0x4000, 25},
        {"boarding (0x4000)", PF_SUSPENDED, 0x4000, 25},
    };
    for (const Case &c : cases) {
        Thing &veh = put(20, 0x4000, 200 * 256, 0x5000);
        veh.Type = TT_VEHICLE;
        Thing &p = put(3, 0x3000, 1600 * 256, 0x6000);
        p.Flag = c.flag;
        p.U.UPerson.Vehicle = 20;
        set_camera(c.track_x, 0, c.track_x == 0x4000 ? 0x5000 : 0x6000);
        track_player(3);
        EXPECT_EQ(ingame.TrackX, c.track_x) << c.name;
        EXPECT_EQ(ingame.TrackZ, c.track_x == 0x4000 ? 0x5000 : 0x6000) << c.name;
        EXPECT_EQ(engn_yc, c.rise) << c.name;
    }
}

TEST_F(Camera, TrackPlayerWithoutAVehicleIndexStaysOnThePerson)
{
    Thing &p = put(3, 0x3000, 0, 0x3100);
    p.Flag = PF_IN_VEHICLE;
    p.U.UPerson.Vehicle = 0;
    track_player(3);
    EXPECT_EQ(ingame.TrackX, 0x3000);
    EXPECT_EQ(ingame.TrackZ, 0x3100);
}

TEST_F(Camera, TrackPlayerInAReplayLeavesTheTrackedThing)
{
    pktrec_mode = 2;
    ingame.TrackThing = 9;
    ingame.TrackX = 1;
    ingame.TrackZ = 2;
    set_camera(0x2000, 0, 0x2200);
    track_player(0); // no thing: only the replay's reset of the point
    EXPECT_EQ(ingame.TrackX, 0x2000);
    EXPECT_EQ(ingame.TrackZ, 0x2200);
    EXPECT_EQ(ingame.TrackThing, 9);
    put(3, 0x2100, 0, 0x2300);
    track_player(3);
    EXPECT_EQ(ingame.TrackX, 0x2100);
    EXPECT_EQ(ingame.TrackThing, 9);

    // Outside a replay an empty index changes nothing.
    pktrec_mode = 0;
    ingame.TrackX = 1;
    track_player(0);
    EXPECT_EQ(ingame.TrackX, 1);
}

// --- The camera turn.

TEST_F(Camera, TurnsTheShorterWaySnapsAndMasks)
{
    struct Case {
        const char *name;
        u16 angle, speed;
        s32 yaw, expect;
    } cases[] = {
        {"at the angle", 300, 64, 300 * 32, 300 * 32},
        {"1500 ahead goes backwards", 1500, 64, 0, 0xFFC0},
        {"1500 behind goes forwards", 100, 64, 1600 * 32, 1600 * 32 + 64},
        {"1024 ahead goes forwards", 1024, 64, 0, 64},
        {"1025 ahead goes backwards", 1025, 64, 0, 0xFFC0},
        {"10 ahead", 210, 64, 200 * 32, 200 * 32 + 64},
        {"10 behind", 190, 64, 200 * 32, 200 * 32 - 64},
        {"3 ahead snaps (64 / 16 = 4)", 203, 64, 200 * 32, 203 * 32},
        {"3 behind snaps", 197, 64, 200 * 32, 197 * 32},
        {"4 ahead does not snap", 204, 64, 200 * 32, 200 * 32 + 64},
        {"fraction bits masked", 200, 48, 100 * 32 + 5, (100 * 32 + 5 + 48) & 0xFFE0},
        {"snap with a fraction", 101, 64, 100 * 32 + 31, 101 * 32},
    };
    for (const Case &c : cases) {
        ingame.TrackAngle = c.angle;
        ingame.TrackAngleSpeed = c.speed;
        engn_cam_yaw = c.yaw;
        track_angle();
        EXPECT_EQ(engn_cam_yaw, c.expect) << c.name;
        EXPECT_EQ(ingame.TrackAngle, c.angle) << c.name;
    }
}

TEST_F(Camera, TurnReachesTheAngleAndStops)
{
    ingame.TrackAngle = 2000;
    ingame.TrackAngleSpeed = 256;
    engn_cam_yaw = 10 * 32;
    int turns = 0;
    while (engn_cam_yaw != 2000 * 32 && turns < 100) {
        track_angle();
        turns++;
    }
    EXPECT_EQ(engn_cam_yaw, 2000 * 32);
    // 10, 2, 2042, 2034, 2026, 2018, 2010 (backwards through 0, 8 a turn),
    // then the snap.
    EXPECT_EQ(turns, 7);
    track_angle();
    EXPECT_EQ(engn_cam_yaw, 2000 * 32);
}

// --- The camera height.

// An eighth of the way, divided towards zero: within 7 the camera stays, going
// up as going down.
TEST_F(Camera, HeightEasesByAnEighthTowardsZero)
{
    struct Case {
        s32 from, target, to;
    } cases[] = {
        {0, 80, 10}, {0, 7, 0}, {0, -1, 0}, {0, -7, 0}, {0, -8, -1}, {0, -17, -2}, {100, 20, 90}, {100, 93, 100},
        {100, 100, 100},
    };
    for (const Case &c : cases) {
        engn_yc = c.from;
        EXPECT_EQ(track_y(AltHeight(c.target)).raw(), c.to) << c.from << " to " << c.target;
        EXPECT_EQ(engn_yc, c.to);
    }
}

// --- Muzzle offsets.

// Animation tables in the loaded files' layout.
struct AnimTables {
    std::vector<u8> starts, frames, elements, sprites;

    AnimTables()
    {
        frames.assign(8, 0);     // frame 0 unused
        elements.assign(10, 0);  // element 0 never drawn
        sprites.assign(6, 0);    // sprite 0 unused
    }
    static void put16(std::vector<u8> &v, size_t at, u16 value)
    {
        v[at] = (u8)value;
        v[at + 1] = (u8)(value >> 8);
    }
    u16 sprite(u8 w, u8 h)
    {
        const size_t at = sprites.size();
        sprites.resize(at + 6, 0);
        sprites[at + 4] = w;
        sprites[at + 5] = h;
        return (u16)at;
    }
    u16 element(u16 sprite_offset, s16 x, s16 y, u16 flags, u16 next = 0)
    {
        const size_t at = elements.size();
        elements.resize(at + 10, 0);
        put16(elements, at, sprite_offset);
        put16(elements, at + 2, (u16)x);
        put16(elements, at + 4, (u16)y);
        put16(elements, at + 6, flags);
        put16(elements, at + 8, next);
        return (u16)(at / 10);
    }
    void link(u16 el, u16 next) { put16(elements, (size_t)el * 10 + 8, next); }
    u16 frame(u16 first_element, u16 next_frame = 0)
    {
        const size_t at = frames.size();
        frames.resize(at + 8, 0);
        put16(frames, at, first_element);
        put16(frames, at + 6, next_frame);
        return (u16)(at / 8);
    }
    void starts_of(const std::vector<u16> &first_frames)
    {
        starts.assign(first_frames.size() * 2, 0);
        for (size_t i = 0; i < first_frames.size(); i++)
            put16(starts, 2 * i, first_frames[i]);
    }
    void install()
    {
        nstart_ani = starts.data();
        nstart_ani_end = starts.data() + starts.size();
        ::frame = frames.data();
        ::frame_end = frames.data() + frames.size();
        melement_ani = elements.data();
        mele_ani_end = elements.data() + elements.size();
        m_sprites = sprites.data();
        m_sprites_end = sprites.data() + sprites.size();
    }
};

void clear_anim_tables()
{
    nstart_ani = nstart_ani_end = nullptr;
    ::frame = ::frame_end = nullptr;
    melement_ani = mele_ani_end = nullptr;
    m_sprites = m_sprites_end = nullptr;
}

constexpr u16 MUZZLE = 0x0440;

struct Muzzle : testing::Test {
    AnimTables t;
    void TearDown() override { clear_anim_tables(); }
};

TEST_F(Muzzle, OffsetsOfTheFirstFrames)
{
    const u16 s57 = t.sprite(5, 7), s100 = t.sprite(100, 1), s00 = t.sprite(0, 0);
    struct Case {
        const char *name;
        std::vector<std::array<s32, 4>> chain; // sprite, x, y, flags
        s8 x, y;
    } cases[] = {
        {"one muzzle element", {{s57, 10, -50, MUZZLE}}, 15, -43},
        {"the last muzzle wins", {{s57, 10, -50, MUZZLE}, {s57, -9, -20, MUZZLE}}, -4, -13},
        {"draw flags do not matter", {{s57, 1, 2, MUZZLE | 0x7}}, 6, 9},
        {"other slot", {{s57, 10, -50, 0x0450}}, 0, -30},
        {"other version", {{s57, 10, -50, 0x0640}}, 0, -30},
        {"high version bits", {{s57, 10, -50, 0x8440}}, 0, -30},
        {"no sprite", {{0, 10, -50, MUZZLE}}, 0, -30},
        {"no muzzle element", {{s57, 10, -50, 0}}, 0, -30},
        {"an empty frame", {}, 0, -30},
        {"a muzzle at (0, 0)", {{s00, 0, 0, MUZZLE}}, 0, -30},
        {"kept in a signed byte", {{s100, 200, -130, MUZZLE}}, 44, 127},
        {"sprite offset inside a record", {{(s32)s57 + 2, 10, -50, MUZZLE}}, 0, -30},
        {"sprite offset past the table", {{600, 10, -50, MUZZLE}}, 0, -30},
    };
    std::vector<u16> firsts = {0};
    for (const Case &c : cases) {
        u16 next = 0;
        for (auto it = c.chain.rbegin(); it != c.chain.rend(); ++it)
            next = t.element((u16)(*it)[0], (s16)(*it)[1], (s16)(*it)[2], (u16)(*it)[3], next);
        // The first frame counts; the animation's next frame does not.
        const u16 f = (u16)(t.frames.size() / 8);
        t.frame(next, (u16)(f + 1));
        t.frame(t.element(s57, 30, 30, MUZZLE), f);
        firsts.push_back(f);
    }
    firsts.push_back(0); // the last start is not an animation
    t.starts_of(firsts);
    t.install();
    bul_starts[0][0] = bul_starts[0][1] = 99;
    bul_starts[firsts.size() - 1][0] = 99;
    calc_bul_offsets();
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(bul_starts[i + 1][0], cases[i].x) << cases[i].name;
        EXPECT_EQ(bul_starts[i + 1][1], cases[i].y) << cases[i].name;
    }
    EXPECT_EQ(bul_starts[0][0], 99) << "entry 0 is never set";
    EXPECT_EQ(bul_starts[firsts.size() - 1][0], 99) << "the last start is not an animation";
}

TEST_F(Muzzle, BrokenChainsEndAndAreLogged)
{
    const u16 s = t.sprite(4, 4);
    // A ring of two elements, one of them the muzzle.
    const u16 a = t.element(s, 1, 1, MUZZLE), b = t.element(s, 2, 2, 0, a);
    t.link(a, b);
    const u16 ring = t.frame(a);
    // A chain leaving the table, after a muzzle.
    const u16 out = t.frame(t.element(s, 3, 3, MUZZLE, 500));
    t.starts_of({0, ring, out, 77 /* no such frame */, 0});
    t.install();
    const size_t mark = log_mark();
    calc_bul_offsets();
    EXPECT_EQ(bul_starts[1][0], 5);
    EXPECT_EQ(bul_starts[2][0], 7);
    EXPECT_EQ(bul_starts[3][0], 0);
    EXPECT_EQ(bul_starts[3][1], -30);
    const std::string log = log_since(mark);
    EXPECT_NE(log.find("calc_bul_offsets: 3 animations"), std::string::npos) << log;
    EXPECT_NE(log.find("data/mele-0.ani"), std::string::npos) << log;
}

TEST_F(Muzzle, AtMost1999AnimationsAndNothingWithoutTables)
{
    const u16 f = t.frame(t.element(t.sprite(1, 1), 1, 1, MUZZLE));
    t.starts_of(std::vector<u16>(2600, f));
    t.install();
    for (auto &e : bul_starts)
        e[0] = e[1] = 0;
    calc_bul_offsets();
    EXPECT_EQ(bul_starts[1][0], 2);
    EXPECT_EQ(bul_starts[BUL_STARTS_COUNT - 1][0], 2);
    // Without the muzzle sprites' table no element has a sprite.
    m_sprites = m_sprites_end = nullptr;
    calc_bul_offsets();
    EXPECT_EQ(bul_starts[1][0], 0);
    EXPECT_EQ(bul_starts[1][1], -30);
    // Without the tables nothing is touched.
    clear_anim_tables();
    bul_starts[1][1] = 12;
    calc_bul_offsets();
    EXPECT_EQ(bul_starts[1][1], 12);
}

// --- Overlay drawing.

struct Overlay : testing::Test {
    DrawCanvas canvas{320, 200, 0, 0, 320, 200};
    u16 saved_mode = lqDisplay.ScreenMode;

    void SetUp() override
    {
        setup_vecs(canvas.screen, nullptr, 320, 320, 200);
        transform_reinit_vec_window();
        set_camera(0x4000, 0, 0x4000);
        engn_cam_yaw = 0;
        engn_cam_tilt = -172;
        overall_scale = 256;
        game_perspective = 0;
        transform_reinit_camera();
    }
    void TearDown() override { lqDisplay.ScreenMode = saved_mode; }
    // The screen point of a map point at height y in eighths: the projection
    // takes the camera's height off itself.
    EnginePoint at(s32 x, s32 y, s32 z)
    {
        EnginePoint p{};
        p.X3d = x - engn_xc;
        p.Y3d = y;
        p.Z3d = z - engn_zc;
        transform_point(&p);
        return p;
    }
};

TEST_F(Overlay, CornerBracketArms)
{
    for (u16 mode : {1, 13}) {
        canvas.clear(0);
        lqDisplay.ScreenMode = mode;
        const s32 arm = (mode == 1) ? 4 : 8;
        draw_3d_map_corn_square(0x4000, EighthHeight(0), 0x4000, 20, 12, 9);
        const EnginePoint c = at(0x4000, 0, 0x4000);
        ASSERT_GT(c.X, 40);
        ASSERT_GT(c.Y, 40);
        for (s32 sx : {-1, 1}) {
            for (s32 sy : {-1, 1}) {
                const s32 cx = c.X + sx * 20, cy = c.Y + sy * 12;
                EXPECT_EQ(canvas.win(cx, cy), 9) << mode;
                EXPECT_EQ(canvas.win(cx - sx * arm, cy), 9) << mode;
                EXPECT_EQ(canvas.win(cx - sx * (arm + 1), cy), 0) << mode;
                EXPECT_EQ(canvas.win(cx, cy - sy * arm), 9) << mode;
                EXPECT_EQ(canvas.win(cx, cy - sy * (arm + 1)), 0) << mode;
                EXPECT_EQ(canvas.win(cx + sx, cy), 0) << "arms point inward";
            }
        }
        EXPECT_EQ(canvas.count_not(0), 8 * arm + 4) << mode;
        EXPECT_EQ(canvas.win(c.X, c.Y), 0);
    }
}

TEST_F(Overlay, FlatRectangleAndLineAtTheirHeight)
{
    func_702c0(0x4000, EighthHeight(0), 0x4000, 64, 32, 5);
    // The four corners at the height given; the middle stays empty.
    for (s32 sx : {-1, 1})
        for (s32 sz : {-1, 1}) {
            const EnginePoint p = at(0x4000 + sx * 64, 0, 0x4000 + sz * 32);
            EXPECT_EQ(canvas.win(p.X, p.Y), 5);
        }
    const EnginePoint mid = at(0x4000, 0, 0x4000);
    EXPECT_EQ(canvas.win(mid.X, mid.Y), 0);

    // A line under a raised camera stands where the projection puts its ends.
    canvas.clear(0);
    engn_yc = 10;
    func_6fd1c(0x4000 - 50, EighthHeight(400), 0x4000, 0x4000 + 50, EighthHeight(400), 0x4000, 6);
    const EnginePoint a = at(0x4000 - 50, 400, 0x4000), b = at(0x4000 + 50, 400, 0x4000);
    EXPECT_EQ(canvas.win(a.X, a.Y), 6);
    EXPECT_EQ(canvas.win(b.X, b.Y), 6);
    EXPECT_EQ(canvas.win((a.X + b.X) / 2, (a.Y + b.Y) / 2), 6);
    EXPECT_TRUE(canvas.guards_intact());
}

TEST_F(Overlay, FrameAtAPointGivesItsScreenPointAndSurvivesBrokenChains)
{
    AnimTables t;
    const u16 s = t.sprite(4, 4);
    const u16 a = t.element(s, 1, 1, 0), b = t.element(s, 2, 2, 0, a);
    t.link(a, b);
    const u16 ring = t.frame(a);
    t.starts_of({0, ring, 0});
    t.install();
    s32 x = 0x4000, y = 50;
    lqDisplay.DrawFlags = 3;
    func_70a88(&x, &y, 0x4000, ring, 7);
    // The height is a map height: eight times the view's height units.
    const EnginePoint p = at(0x4000, 8 * 50, 0x4000);
    EXPECT_EQ(x, p.X);
    EXPECT_EQ(y, p.Y);
    EXPECT_EQ(lqDisplay.DrawFlags, 0);
    x = 0x4000, y = 0;
    func_70a88(&x, &y, 0x4000, 999, 7); // no such frame
    EXPECT_EQ(x, at(0x4000, 0, 0x4000).X);
    clear_anim_tables();
}

// Marks at a person's feet on ground at the camera's height stand where they
// stand on flat ground under a camera at 0: the camera's height is taken off
// once.
TEST_F(Overlay, MarksOnRaisedGroundStandAsOnFlatGround)
{
    AnimTables t;
    const u16 s = t.sprite(4, 4);
    const u16 a = t.element(s, 1, 1, 0);
    const u16 ring = t.frame(a);
    t.starts_of({0, ring, 0});
    t.install();
    std::vector<u8> flat;
    for (s32 h : {0, 40, 128}) {
        SCOPED_TRACE(h);
        canvas.clear(0);
        engn_yc = h;
        const s32 feet = 8 * h;  // the ground's height in eighths
        draw_3d_map_corn_square(0x4000, EighthHeight(feet), 0x4000, 20, 12, 9);
        func_702c0(0x4000 + 100, EighthHeight(feet), 0x4000 + 200, 64, 32, 5);
        func_6fd1c(0x4000 - 300, EighthHeight(feet), 0x4000, 0x4000 - 200, EighthHeight(feet + 80), 0x4000 + 100, 6);
        s32 x = 0x4000 + 200, y = h;
        func_70a88(&x, &y, 0x4000 - 100, ring, 7);
        const EnginePoint p = at(0x4000 + 200, feet, 0x4000 - 100);
        EXPECT_EQ(x, p.X);
        EXPECT_EQ(y, p.Y);
        const std::vector<u8> picture(canvas.screen, canvas.screen + 320 * 200);
        if (h == 0)
            flat = picture;
        else
            EXPECT_TRUE(picture == flat) << "the marks moved on raised ground";
    }
    EXPECT_GT(std::count_if(flat.begin(), flat.end(), [](u8 c) { return c != 0; }), 100);
    clear_anim_tables();
}

// --- The face watch.

struct FaceWatch : testing::Test {
    std::vector<ObjectFace4> faces = std::vector<ObjectFace4>(800);
    void SetUp() override
    {
        game_object_faces4 = faces.data();
        game_object_faces4_limit = (u32)faces.size();
        next_object_face4 = 800;
    }
    void TearDown() override
    {
        next_object_face4 = 0;
        game_object_faces4 = nullptr;
        game_object_faces4_limit = 0;
        sub_73C64(1);
    }
};

TEST_F(FaceWatch, TellsOnceForEachChange)
{
    faces[759].PointNo[2] = 40;
    EXPECT_EQ(sub_73C64(1), 0);
    EXPECT_EQ(sub_73C64(0), 0);
    faces[759].PointNo[1] = 41; // another word
    faces[758].PointNo[2] = 41; // another face
    EXPECT_EQ(sub_73C64(0), 0);
    faces[759].PointNo[2] = 41;
    EXPECT_EQ(sub_73C64(0), 1);
    EXPECT_EQ(sub_73C64(0), 0);
    faces[759].PointNo[2] = 40;
    EXPECT_EQ(sub_73C64(0), 1);
    // Arming again takes the word as it is now.
    faces[759].PointNo[2] = 7;
    EXPECT_EQ(sub_73C64(1), 0);
    EXPECT_EQ(sub_73C64(0), 0);
}

TEST_F(FaceWatch, WatchesNothingWithoutTheFace)
{
    next_object_face4 = 759;
    EXPECT_EQ(sub_73C64(1), 0);
    faces[759].PointNo[2] = 3;
    EXPECT_EQ(sub_73C64(0), 0);
    // Armed on a map with the face, then left with a smaller one.
    next_object_face4 = 800;
    EXPECT_EQ(sub_73C64(1), 0);
    next_object_face4 = 10;
    faces[759].PointNo[2] = 4;
    EXPECT_EQ(sub_73C64(0), 0);
    // Not armed at all.
    next_object_face4 = 800;
    game_object_faces4 = nullptr;
    EXPECT_EQ(sub_73C64(1), 0);
    game_object_faces4 = faces.data();
    EXPECT_EQ(sub_73C64(0), 0);
}

} // namespace
