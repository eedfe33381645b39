// The HUD overlay and the message lines: the pointer table, target brackets
// and the charge's spread, the vehicle brackets' range, the target health
// bars, the go-to marker, the hidden HUD, the network name under the mouse,
// and the players' lines with their timers, names and limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud_world_fixture.h"
#include "plain_view.h"

#include "calendar.h"
#include "control.h"
#include "ingame_input.h"
#include "player.h"
#include "engine_records.h"
#include "enginsprt.h"
#include "fx_font.h"
#include "fx_palette.h"
#include "lvfiles.h"
#include "lvtrains.h"
#include "memory_table.h"
#include "people.h"
#include "poly.h"
#include "vehicle.h"
#include "weapon.h"

namespace {

// What the overlay drew, one line a call.
std::vector<std::string> calls;

void rec_sprite(s32 x, s32 y, s32 spr) { calls.push_back("sprite " + std::to_string(spr) + " " + std::to_string(x) + "," + std::to_string(y)); }
void rec_project(s32 x, EighthHeight y, s32 z, TqBool sh, s32 *sx, s32 *sy)
{
    (void)z, (void)sh;
    *sx = x, *sy = y.raw();
}
int rec_mouse(s32 n)
{
    calls.push_back("pointer " + std::to_string(n));
    return 1;
}
SampleInfo *rec_sample(s16, s16 sample, u16, u16, u16, s8, u8)
{
    calls.push_back("sample " + std::to_string(sample));
    return nullptr;
}
void rec_box(s32 x, s32 y, s32 w, s32 h, u8 colour)
{
    calls.push_back("box " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                    std::to_string(h) + " c" + std::to_string(colour) +
                    ((lqDisplay.DrawFlags & DRAW_TRANS1) ? " t" : ""));
}
void rec_number(Thing *p, u16 agent) { calls.push_back("number " + std::to_string(agent) + " " + std::to_string(p->SelfIndex)); }
void rec_map_frame(s32, AltHeight, s32, u16 f, u8 colour) { calls.push_back("marker " + std::to_string(f) + " c" + std::to_string(colour)); }
void rec_scaled(s32 x, s32 y, u16 f, u16 scale, u8 alpha)
{
    calls.push_back("scaled " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y) + " s" +
                    std::to_string(scale) + " a" + std::to_string(alpha));
}
void rec_elements(u16 f, s32 x, s32 y) { calls.push_back("elements " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y)); }
void rec_corners(s32 x, EighthHeight y, s32 z, s32 w, s32 h, u8 colour)
{
    calls.push_back("corners " + std::to_string(x) + "," + std::to_string(y.raw()) + "," + std::to_string(z) + " " +
                    std::to_string(w) + "x" + std::to_string(h) + " c" + std::to_string(colour));
}

int count_prefix(const std::string &prefix)
{
    int n = 0;
    for (const std::string &c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}
bool has(const std::string &call)
{
    for (const std::string &c : calls)
        if (c == call)
            return true;
    return false;
}

class HudOverlay : public HudWorld {
protected:
    std::vector<Frame> frames = std::vector<Frame>(12000);
    void SetUp() override
    {
        HudWorld::SetUp();
        hud_target_hooks = HudTargetHooks{rec_sprite, rec_project, rec_mouse, rec_sample, rec_box, rec_number,
            rec_map_frame, rec_scaled, rec_elements, rec_corners};
        calls.clear();
        // Six frames of the go-to marker (animation 926 starts at frame 10926)
        // in a ring, and the target health ring from 10983.
        for (int k = 0; k < 6; k++)
            frames[10926 + k].Next = (u16)(10926 + (k + 1) % 6);
        for (int k = 0; k < 20; k++)
            frames[10983 + k].Next = (u16)(10983 + (k + 1) % 20);
        ::frame = reinterpret_cast<u8 *>(frames.data());
        ::frame_end = ::frame + frames.size() * sizeof(Frame);
        engn_xc = engn_yc = engn_zc = 0;
        overall_scale = 256;
        word_176CB4 = word_176CB6 = 0;
        target_old_frameno = 0;
        hud_show_target_health = 1;
        mouse_over_unkn2_tng = 0;
    }
    void TearDown() override
    {
        hud_target_hooks = hud_target_hooks_default;
        ::frame = ::frame_end = nullptr;
        HudWorld::TearDown();
    }
    s16 weapon_with_targetting()
    {
        for (u8 w = 1; w < 32; w++)
            if (weapon_has_targetting(w))
                return w;
        return 0;
    }
};

TEST_F(HudOverlay, PointerTable)
{
    Thing &ctl = things[agents[0]];
    ctl.U.UPerson.CurrentWeapon = 1;
    ctl.U.UPerson.WeaponsCarried = 1;
    const s32 r = current_hand_weapon_range(&ctl);
    ASSERT_GT(r, 0);
    const s16 near_person = make_thing(TT_PERSON, 1, 40 + r / 2, 40);
    const s16 far_person = make_thing(TT_PERSON, 1, 40 + r + 10, 40);
    const s16 far_car = make_thing(TT_VEHICLE, 1, 40 + 4 * r, 40);
    // A car that a hostile group sits in cannot be boarded; an empty one can.
    const s16 hostile = make_thing(TT_PERSON, 1, 40 + 4 * r, 40);
    things[hostile].U.UPerson.EffectiveGroup = 7;
    ctl.U.UPerson.EffectiveGroup = 1;
    things[far_car].U.UVehicle.PassengerHead = hostile;
    const s16 empty_car = make_thing(TT_VEHICLE, 1, 40 + 4 * r, 80);
    const s16 item = make_sthing(TT_DROPPED_ITEM, 0, 41, 41);
    struct Case {
        s16 pointed;
        u16 kind;
        s32 pointer;
        s16 target;
        u16 kind_after;
    };
    const Case cases[] = {
        {0, 1, 8, -77, 1},
        {item, 5, 5, item, 5},
        {item, 3, 7, item, 3},
        {near_person, 1, 3, near_person, 1},
        {near_person, 6, 3, near_person, 6},
        {far_person, 2, 2, far_person, 7},
        {far_person, 3, 7, far_person, 3},
        {far_car, 4, 2, far_car, 4},
        {empty_car, 4, 6, empty_car, 4},
        {THINGS_LIMIT + 500, 3, 7, THINGS_LIMIT + 500, 3},  // a face numbered past the things
        {-(THINGS_LIMIT + 500), 3, 7, -(THINGS_LIMIT + 500), 3},
        {far_person, 9, -1, -77, 9},
    };
    for (const Case &c : cases) {
        players[0].PointedThing = c.pointed;
        players[0].TargetKind = c.kind;
        players[0].Target = -77;
        EXPECT_EQ(hud_target_pointer_choice(agents[0]), c.pointer) << "pointed " << c.pointed << " kind " << c.kind;
        EXPECT_EQ(players[0].Target, c.target) << "pointed " << c.pointed << " kind " << c.kind;
        EXPECT_EQ(players[0].TargetKind, c.kind_after) << "pointed " << c.pointed << " kind " << c.kind;
    }
}

// The pointer's "can see" is the sight test: a person behind a wall within
// range is not seen (pointer 2, kind 7), and neither is a vehicle behind a
// collision column within its radius plus the range.
TEST_F(HudOverlay, PointerSeesThroughTheSightTestNotByDistance)
{
    Thing &ctl = things[agents[0]];
    ctl.U.UPerson.CurrentWeapon = 1;
    ctl.U.UPerson.WeaponsCarried = 1;
    ctl.U.UPerson.EffectiveGroup = 1;
    ctl.U.UPerson.Angle = 4;  // facing away: the pointer looks all round
    ctl.X = 4000 << 8, ctl.Z = 4128 << 8;
    const s32 r = current_hand_weapon_range(&ctl);
    ASSERT_GT(r, 1100) << "the wall's cell lies between the two";
    std::vector<ColVect> vects(4);
    std::vector<ColVectList> list(8);
    game_col_vects = vects.data();
    game_col_vects_list = list.data();
    game_col_vects_limit = (u32)vects.size();
    game_col_vects_list_limit = (u32)list.size();
    const s16 person = make_thing(TT_PERSON, 1, 4000 + r / 2, 4128);
    const s16 car = make_thing(TT_VEHICLE, 1, 4000 + r / 2, 4128);
    things[car].Radius = 100;
    const s16 hostile = make_thing(TT_PERSON, 1, 4000 + r / 2, 4128);
    things[hostile].U.UPerson.EffectiveGroup = 7;
    things[car].U.UVehicle.PassengerHead = hostile;  // not to be boarded
    const s32 wall_x = 4000 + r / 4, wall_tile = wall_x >> 8;
    struct Case {
        const char *what;
        s16 pointed;
        u16 kind;
        bool wall;
        s32 pointer;
        u16 kind_after;
    };
    const Case cases[] = {
        {"person in sight", person, 1, false, 3, 1},
        {"person behind a wall", person, 1, true, 2, 7},
        {"person behind a wall, kind 6", person, 6, true, 2, 7},
        {"vehicle in sight", car, 4, false, 3, 4},
        {"vehicle behind a column", car, 4, true, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (s32 tz = 14; tz <= 18; tz++) {
            map_element(wall_tile, tz)->ColHead = 0;
            map_element(wall_tile, tz)->ColumnHead = 0;
        }
        if (c.wall) {
            // A wall across the line (for persons) and a column on its cell
            // (the vehicle test looks at columns only).
            vects[1] = ColVect{(s16)wall_x, 0, (s16)(4128 - 300), (s16)wall_x, 0, (s16)(4128 + 300), 0};
            for (s32 tz = 14; tz <= 18; tz++) {
                const s32 e = tz - 13;
                list[e] = ColVectList{1, 0, 0};
                map_element(wall_tile, tz)->ColHead = (s16)e;
            }
            columns[1].QBits[0] = columns[1].QBits[1] = columns[1].QBits[2] = columns[1].QBits[3] = 0xFFFFFFFFu;
            next_col_column = 2;
            map_element(wall_tile, 4128 >> 8)->ColumnHead = 1;
        }
        players[0].PointedThing = c.pointed;
        players[0].TargetKind = c.kind;
        EXPECT_EQ(hud_target_pointer_choice(agents[0]), c.pointer);
        EXPECT_EQ(players[0].TargetKind, c.kind_after);
        EXPECT_EQ(ctl.U.UPerson.Angle, 4) << "the agent is not turned";
    }
    game_col_vects = nullptr;
    game_col_vects_list = nullptr;
    game_col_vects_limit = game_col_vects_list_limit = 0;
}

TEST_F(HudOverlay, ChargingWeaponClosesItsBrackets)
{
    const s16 w = weapon_with_targetting();
    ASSERT_NE(w, 0);
    Thing &ctl = things[agents[0]];
    ctl.U.UPerson.CurrentWeapon = (u8)w;
    ctl.U.UPerson.WeaponsCarried = 1u << (w - 1);
    const s16 target = make_thing(TT_PERSON, 1, 60, 70);
    ctl.PTarget = (u32)target;
    // The point of a person: (X / 256, Y / 32 + 120, Z / 256); sprites are 8 x 6.
    struct Case {
        s16 charge;
        s32 spread;
    };
    const Case cases[] = {{17, 6}, {18, 6}, {16, 8}, {10, 32}};
    for (const Case &c : cases) {
        calls.clear();
        ctl.U.UPerson.WeaponTimer = c.charge;
        draw_hud_target2(agents[0], target);
        const s32 sx = 60, sy = 120, s = c.spread;
        EXPECT_TRUE(has("sprite 78 " + std::to_string(sx - s - 8) + "," + std::to_string(sy - s - 6))) << c.charge;
        EXPECT_TRUE(has("sprite 81 " + std::to_string(sx + s) + "," + std::to_string(sy + s))) << c.charge;
        EXPECT_EQ(count_prefix("sprite "), 4) << c.charge;
    }
}

TEST_F(HudOverlay, VehicleBracketsEndAt5120)
{
    struct Case {
        s32 dx, dz;
        int sprites;
    };
    const Case cases[] = {{5000, 200, 4}, {5000, 300, 0}, {-5120, 0, 4}, {-5121, 0, 0}, {3000, -4300, 0}};
    for (const Case &c : cases) {
        calls.clear();
        Thing v{};
        v.Type = TT_VEHICLE;
        v.X = c.dx * 256, v.Z = c.dz * 256;
        v.Radius = 320;
        draw_target_vehicle(&v);
        EXPECT_EQ(count_prefix("sprite "), c.sprites) << c.dx << "," << c.dz;
        if (c.sprites) {
            EXPECT_TRUE(has("sprite 87 " + std::to_string(c.dx + 20) + ",20"));
        }
    }
}

TEST_F(HudOverlay, HealthAboveItsMaximumShowsTheThirdColour)
{
    Thing &t = things[agents[1]];
    struct Case {
        s16 health;
        bool third;
    };
    for (const Case &c : {Case{150, true}, Case{100, false}, Case{40, false}}) {
        calls.clear();
        t.Health = c.health;
        draw_hud_health_bar(100, 100, &t);
        // Scale 1:1: height 10, one count per 10 health, column at x + 9.
        EXPECT_TRUE(has("box 109,85 2x10 c204 t")) << c.health;
        const int solid = std::min<int>(c.health, 100) / 10;
        EXPECT_TRUE(has("box 109," + std::to_string(85 + 10 - solid) + " 2x" + std::to_string(solid) + " c204"))
            << c.health;
        EXPECT_EQ(has("box 109,90 2x5 c205"), c.third) << c.health;
    }
}

// A maximum from level data of 0, or a scale that leaves no bar height,
// draws no bar.
TEST_F(HudOverlay, TargetBarsWithoutHeightOrMaximumAreNotDrawn)
{
    Thing &t = things[agents[1]];
    t.Health = 50;
    t.U.UPerson.ShieldEnergy = 200;
    t.U.UPerson.MaxShield = 400;
    struct Case {
        u16 scale;
        u16 max_health;
        s16 max_shield;
        int boxes;
    };
    const Case cases[] = {{256, 100, 400, 4}, {20, 100, 400, 0}, {256, 0, 400, 2}, {256, 100, 0, 4}, {256, 100, -8, 4}};
    for (const Case &c : cases) {
        calls.clear();
        overall_scale = c.scale;
        t.U.UPerson.MaxHealth = c.max_health;
        t.U.UPerson.MaxShield = c.max_shield;
        draw_hud_health_bar(100, 100, &t);
        draw_hud_shield_bar(100, 100, &t);
        EXPECT_EQ(count_prefix("box "), c.boxes) << "scale " << c.scale << " max " << c.max_health;
    }
}

TEST_F(HudOverlay, HealthFrameScaledWithAlphaOrByElements)
{
    const s16 target = make_thing(TT_PERSON, 1, 60, 70);
    things[target].Health = things[target].U.UPerson.MaxHealth = 100;
    overall_scale = 512;
    init_draw_target();
    draw_hud_target2(agents[0], target);
    EXPECT_TRUE(has("scaled 10983 48,0 s512 a32"));
    EXPECT_TRUE(has("scaled 10993 72,0 s512 a32"));
    EXPECT_EQ(target_old_frameno, 10984);
    calls.clear();
    overall_scale = 256;
    draw_hud_target2(agents[0], target);
    EXPECT_TRUE(has("elements 10984 54,0"));
    EXPECT_EQ(count_prefix("scaled "), 0);
}

// Brackets and the health frame round a target on ground at the camera's
// height stand where they stand on flat ground under a camera at 0: through
// the projection, the camera's height is taken off once.
TEST_F(HudOverlay, TargetMarksOnRaisedGroundStandAsOnFlatGround)
{
    hud_target_hooks.project = hud_target_hooks_default.project;
    vec_window_width = 640;
    vec_window_height = 480;
    engn_cam_yaw = 0;
    engn_cam_tilt = -172;
    transform_reinit_camera();
    transform_reinit_vec_window();
    const s16 person = make_thing(TT_PERSON, 1, 300, 500);
    things[person].Health = things[person].U.UPerson.MaxHealth = 100;
    const s16 vehicle = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 200, 600);
    things[vehicle].Radius = 320;
    init_draw_target();
    std::vector<std::string> flat;
    for (s32 h : {0, 128}) {
        SCOPED_TRACE(h);
        calls.clear();
        engn_yc = h;
        // Feet on the ground: a height of 8 h in the things' eighths.
        set_thing_fine_y(&things[person], FineHeight((8 * h) << 5));
        set_thing_fine_y(&things[vehicle], FineHeight((8 * h) << 5));
        draw_target_person(&things[person], 2);
        draw_target_vehicle(&things[vehicle]);
        draw_hud_target_old_frame(&things[person], target_old_frameno);
        EXPECT_EQ(count_prefix("sprite "), 8);
        EXPECT_EQ(count_prefix("elements "), 2);
        if (h == 0)
            flat = calls;
        else
            EXPECT_EQ(calls, flat);
    }
    engn_yc = 0;
}

TEST_F(HudOverlay, GoToMarkerRunsSixFramesWithOneSample)
{
    things[agents[0]].State = 1;
    show_goto_point(1);
    for (int i = 0; i < 9; i++)
        show_goto_point(0);
    EXPECT_EQ(count_prefix("marker "), 6);
    EXPECT_EQ(count_prefix("sample 92"), 1);
    EXPECT_TRUE(has("marker 10926 c0"));
    EXPECT_TRUE(has("marker 10931 c0"));
    EXPECT_EQ(word_176CB4, 0);
    // Running: one colour.
    calls.clear();
    things[agents[0]].Flag2 |= 0x80000;
    show_goto_point(1);
    show_goto_point(0);
    EXPECT_TRUE(has("marker 10926 c48"));
}

// An order onto a roof marks the roof: the marker stands at the height of the
// face the player aimed at; off that face, and without one, on the ground.
TEST_F(HudOverlay, GoToMarkerStandsOnTheAimedFace)
{
    // Object 1 at map (1000, 2000), its flat triangle 1 at height 100 spans
    // 64 map units along X and Z.
    std::vector<ObjectPoint> pts(4);
    std::vector<ObjectFace3> faces(2);
    std::vector<Object> objs(2);
    pts[1] = ObjectPoint{0, 0, 0, 0, 0, 0};
    pts[2] = ObjectPoint{0, 64, 0, 0, 0, 0};
    pts[3] = ObjectPoint{0, 0, 0, 64, 0, 0};
    for (u16 k = 0; k < 3; k++)
        faces[1].PointNo[k] = (u16)(1 + k);
    faces[1].Object = 1;
    objs[1].MapX = 1000;
    objs[1].MapZ = 2000;
    set_object_height_base(objs[1], EighthHeight(100));
    ObjectPoint *const old_pts = game_object_points;
    ObjectFace3 *const old_faces = game_object_faces3;
    Object *const old_objs = game_objects;
    const u32 old_limits[3] = {game_object_points_limit, game_object_faces3_limit, game_objects_limit};
    const u16 old_next[3] = {next_object_point, next_object_face3, next_object};
    game_object_points = pts.data(), game_object_points_limit = next_object_point = 4;
    game_object_faces3 = faces.data(), game_object_faces3_limit = next_object_face3 = 2;
    game_objects = objs.data(), game_objects_limit = next_object = 2;

    static s32 marker_y;
    hud_target_hooks.draw_map_frame = [](s32, AltHeight y, s32, u16, u8) { marker_y = y.raw(); };
    Thing &agent = things[agents[0]];
    agent.State = 1;
    Player &player = players[local_player_no];
    const s16 old_face = player.ShotFace;
    struct Case {
        s16 goto_x, goto_z, face;
        s32 y;
    } cases[] = {
        {1010, 2010, 1, 100 * 32 / 256},                         // on the roof
        {1010, 2010, 0, fine_to_alt(alt_at_point(1010, 2010)).raw()},          // no face: the ground
        {1200, 2200, 1, fine_to_alt(alt_at_point(1200, 2200)).raw()},          // off the face: the ground
    };
    for (const Case &c : cases) {
        agent.U.UPerson.GotoX = c.goto_x;
        agent.U.UPerson.GotoZ = c.goto_z;
        player.ShotFace = c.face;
        marker_y = -1;
        show_goto_point(1);
        show_goto_point(0);
        EXPECT_EQ(marker_y, c.y) << c.goto_x << "," << c.goto_z << " face " << c.face;
    }
    player.ShotFace = old_face;
    game_object_points = old_pts, game_object_faces3 = old_faces, game_objects = old_objs;
    game_object_points_limit = old_limits[0], game_object_faces3_limit = old_limits[1];
    game_objects_limit = old_limits[2];
    next_object_point = old_next[0], next_object_face3 = old_next[1], next_object = old_next[2];
}

// The lock-on brackets of a tank or mech: around the target thing, else the
// aim point of the agent's slot (or a person's VX, VY, VZ); sized by the
// vehicle's lock counter, red and fixed once locked, none from 2048 on.
TEST_F(HudOverlay, LockOnBracketsFollowTheLockCounter)
{
    const s16 target = make_thing(TT_PERSON, 1, 60, 70, 2);
    players[0].AimX[2] = 300, players[0].AimY[2] = 40, players[0].AimZ[2] = 500;
    struct Case {
        u8 vehicle_kind;
        s16 lock;
        bool has_target;
        bool aims;
        bool player_agent;
        const char *drawn; // nullptr: nothing
    };
    const Case cases[] = {
        {SubTT_VEH_TANK, 0, true, false, true, "corners 60,136,70 12x12 c202"},
        {SubTT_VEH_TANK, 23, true, false, true, "corners 60,136,70 12x12 c202"},
        {SubTT_VEH_MECH, 24, true, false, true, "corners 60,136,70 12x12 c204"},
        {SubTT_VEH_TANK, 1025, true, false, true, "corners 60,136,70 512x512 c204"},
        {SubTT_VEH_TANK, 2047, true, true, true, "corners 60,136,70 1023x1023 c204"},
        {SubTT_VEH_TANK, 2048, true, false, true, nullptr},
        {SubTT_VEH_MECH, 20000, true, false, true, nullptr},
        // An aimed point is a map point: its height 40 (or 8) in map units
        // is 320 (or 64) in the eighths the brackets stand at.
        {SubTT_VEH_TANK, 100, false, true, true, "corners 300,320,500 50x50 c204"},
        {SubTT_VEH_MECH, 10, false, true, false, "corners 7,64,9 12x12 c202"},
        {SubTT_VEH_TANK, 100, false, false, true, nullptr},
        {SubTT_VEH_FLYING, 100, true, false, true, nullptr},
        {SubTT_VEH_GROUND, 10, false, true, true, nullptr},
    };
    for (const Case &c : cases) {
        calls.clear();
        const s16 veh = make_thing(TT_VEHICLE, c.vehicle_kind, 50, 50);
        things[veh].Attacker = c.lock;
        Thing &ctl = things[agents[0]];
        ctl.Flag |= TngF_InVehicle;
        ctl.U.UPerson.Vehicle = veh;
        ctl.U.UPerson.ComCur = 2; // player 0, slot 2
        ctl.PTarget = c.has_target ? (u32)target : 0;
        ctl.Flag = c.aims ? (ctl.Flag | PF_SAP) : (ctl.Flag & ~PF_SAP);
        ctl.Flag = c.player_agent ? (ctl.Flag | TngF_PlayerAgent) : (ctl.Flag & ~TngF_PlayerAgent);
        ctl.VX = 7, ctl.VY = 8, ctl.VZ = 9;
        draw_hud_lock_target();
        if (c.drawn == nullptr) {
            EXPECT_EQ(count_prefix("corners "), 0) << "kind " << (int)c.vehicle_kind << " lock " << c.lock;
        } else {
            EXPECT_TRUE(has(c.drawn) && calls.size() == 1) << "kind " << (int)c.vehicle_kind << " lock " << c.lock
                                                           << " got " << (calls.empty() ? "" : calls[0]);
        }
        // Out of the vehicle: nothing.
        calls.clear();
        ctl.Flag &= ~TngF_InVehicle;
        draw_hud_lock_target();
        EXPECT_TRUE(calls.empty());
    }
}

// The brackets around a target thing stand 120 eighths above its own height:
// a building's on raised ground as a person's on the same ground.
TEST_F(HudOverlay, LockOnBracketsAroundATargetStandAtItsHeightOnAnyGround)
{
    const s16 veh = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 50, 50);
    things[veh].Attacker = 0;
    Thing &ctl = things[agents[0]];
    ctl.Flag |= TngF_InVehicle | TngF_PlayerAgent;
    ctl.Flag &= ~PF_SAP;
    ctl.U.UPerson.Vehicle = veh;
    ctl.U.UPerson.ComCur = 2; // player 0, slot 2
    for (const s16 alt : {0, 64}) {
        raise_ground(alt);
        for (const bool building : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " person"));
            const s16 target = building ? building_on_ground(1, 60, 70, alt) : make_thing(TT_PERSON, 1, 60, 70, alt);
            ctl.PTarget = (u32)target;
            calls.clear();
            draw_hud_lock_target();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], "corners 60," + std::to_string(alt * 8 + 120) + ",70 12x12 c202");
        }
    }
}

// An agent sent to destroy a building holds it as its target: the
// targetting weapon's brackets stand at the building's own height, as at a
// person's on the same ground.
TEST_F(HudOverlay, TargettingBracketsStandAtTheTargetsHeightOnAnyGround)
{
    const s16 w = weapon_with_targetting();
    ASSERT_NE(w, 0);
    Thing &ctl = things[agents[0]];
    ctl.U.UPerson.CurrentWeapon = (u8)w;
    ctl.U.UPerson.WeaponsCarried = 1u << (w - 1);
    ctl.U.UPerson.WeaponTimer = 17; // spread 6
    for (const s16 alt : {0, 64}) {
        raise_ground(alt);
        for (const bool building : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " person"));
            const s16 target = building ? building_on_ground(1, 60, 70, alt) : make_thing(TT_PERSON, 1, 60, 70, alt);
            ctl.PTarget = (u32)target;
            calls.clear();
            draw_hud_target2(agents[0], 0);
            EXPECT_EQ(count_prefix("sprite "), 4);
            EXPECT_TRUE(has("sprite 78 " + std::to_string(60 - 6 - 8) + "," + std::to_string(alt * 8 + 120 - 6 - 6)));
        }
    }
}

// An agent running its script keeps the point it aims at in its own VX, VY,
// VZ; its ComCur (a command, here spelling player 0's slot 2) names no aim.
// The point's map height 8 is 64 in the eighths the brackets stand at.
TEST_F(HudOverlay, LockOnBracketsOfAnAgentRunningItsScriptAreAtItsOwnPoint)
{
    players[0].AimX[2] = 300, players[0].AimY[2] = 40, players[0].AimZ[2] = 500;
    const s16 veh = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 50, 50);
    things[veh].Attacker = 10;
    Thing &ctl = things[agents[0]];
    ctl.Flag |= TngF_InVehicle | TngF_PlayerAgent;
    ctl.Flag |= PF_SAP;
    ctl.Flag2 |= PF2_EXECUTING_COMMANDS;
    ctl.U.UPerson.Vehicle = veh;
    ctl.U.UPerson.ComCur = 2;
    ctl.PTarget = 0;
    ctl.VX = 7, ctl.VY = 8, ctl.VZ = 9;
    calls.clear();
    draw_hud_lock_target();
    EXPECT_TRUE(has("corners 7,64,9 12x12 c202") && calls.size() == 1) << (calls.empty() ? "" : calls[0]);
    ctl.Flag2 &= ~PF2_EXECUTING_COMMANDS;
    ctl.Flag &= ~TngF_InVehicle;
    ctl.Flag &= ~PF_SAP;
}

// The lock-on brackets round an aimed point on raised ground, under a camera
// at the ground's height, stand where they stand round a point on flat
// ground: the aimed point's map height reaches the projection in eighths.
s32 bracket_sx, bracket_sy;
TEST_F(HudOverlay, LockOnBracketsOnRaisedGroundStandAsOnFlatGround)
{
    plain_view_camera(0, 0, 0, -172);
    hud_target_hooks.draw_corner_square = [](s32 x, EighthHeight y, s32 z, s32, s32, u8) {
        EnginePoint p{};
        p.X3d = x - engn_xc, p.Y3d = y.raw(), p.Z3d = z - engn_zc;
        transform_point(&p);
        bracket_sx = p.X, bracket_sy = p.Y;
    };
    const s16 tank = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 0x2000, 0x2000);
    things[tank].Attacker = 10;
    for (const bool player_agent : {true, false}) {
        SCOPED_TRACE(player_agent);
        Thing &ctl = things[agents[0]];
        ctl.Flag |= (u32)TngF_InVehicle | (u32)PF_SAP;
        ctl.Flag = player_agent ? (ctl.Flag | TngF_PlayerAgent) : (ctl.Flag & ~TngF_PlayerAgent);
        ctl.U.UPerson.Vehicle = tank;
        ctl.U.UPerson.ComCur = 2;  // player 0, slot 2
        ctl.PTarget = 0;
        s32 flat[2] = {0, 0};
        for (s16 h : {0, 128}) {
            engn_xc = 0x2000, engn_yc = h, engn_zc = 0x2000;
            players[0].AimX[2] = ctl.VX = 0x2000 + 100;
            players[0].AimY[2] = ctl.VY = h;
            players[0].AimZ[2] = ctl.VZ = 0x2000 + 300;
            bracket_sx = bracket_sy = -1;
            draw_hud_lock_target();
            ASSERT_GE(bracket_sy, 0) << "the brackets are drawn";
            if (h == 0) {
                flat[0] = bracket_sx, flat[1] = bracket_sy;
            } else {
                EXPECT_EQ(bracket_sx, flat[0]);
                EXPECT_EQ(bracket_sy, flat[1]) << "aimed point on ground at map height 128";
            }
        }
    }
    engn_xc = engn_yc = engn_zc = 0;
}

TEST_F(HudOverlay, HiddenHudDrawsNothingAtAll)
{
    things[agents[0]].State = 1;
    const s16 target = make_thing(TT_PERSON, 1, 60, 70);
    players[0].PointedThing = target;
    players[0].TargetKind = 1;
    put_panel(0, 30, 10, 10);
    show_goto_point(1);
    ingame.Flags &= ~GamF_PanelsShown;
    draw_hud(agents[0]);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word_176CB6, 0);
    EXPECT_EQ(count(BACKGROUND), canvas.sw * canvas.sh);
    // The pointer is set by the turn's input, whatever is shown.
    hud_target_choose(agents[0]);
    EXPECT_EQ(count_prefix("pointer "), 1);
    calls.clear();
    ingame.Flags |= GamF_PanelsShown;
    draw_hud(agents[0]);
    EXPECT_EQ(count_prefix("marker "), 1);
    EXPECT_EQ(count_prefix("number "), 4);
    EXPECT_EQ(count_prefix("pointer "), 0) << "the drawing only draws";
    EXPECT_EQ(count(30), 8 * 6);
}

// A walkable face under the pointer whose number is also a person's index:
// the face gets the face pointer and no brackets or health frame are drawn
// round that person; the person itself under the pointer (unseen by an
// agent with no weapon) gets them.
TEST_F(HudOverlay, FacePointedIsNotTakenForTheThingOfItsNumber)
{
    things[agents[0]].State = 1;
    const s16 person = make_thing(TT_PERSON, 1, 60, 70);
    put_panel(0, 30, 10, 10);
    struct Case {
        u16 kind;
        const char *pointer;
        int corners;
    };
    for (const Case &c : {Case{3, "pointer 7", 0}, Case{1, "pointer 2", 4}}) {
        calls.clear();
        players[0].PointedThing = person;
        players[0].TargetKind = c.kind;
        hud_target_choose(agents[0]);
        draw_hud(agents[0]);
        EXPECT_TRUE(has(c.pointer)) << c.kind;
        int corners = 0;
        for (int spr = 78; spr <= 81; spr++)
            corners += count_prefix("sprite " + std::to_string(spr) + " ");
        EXPECT_EQ(corners, c.corners) << c.kind;
        EXPECT_EQ(count_prefix("elements ") + count_prefix("scaled ") > 0, c.corners > 0) << "health frame, " << c.kind;
    }
}

// The right button aims while the pointer goes from a face whose number is a
// person's index to nothing: the next frame draws nothing round that person,
// and the keys after it do not shoot at it.
TEST_F(HudOverlay, AFaceAimedAtIsNotKeptAsAThingWhenThePointerLeavesIt)
{
    Thing &ctl = things[agents[0]];
    ctl.U.UPerson.CurrentWeapon = WEP_UZI;
    ctl.U.UPerson.WeaponsCarried = 1u << (WEP_UZI - 1);
    ctl.U.UPerson.WeaponTimer = 20;
    ctl.PTarget = (u32)make_thing(TT_PERSON, 1, 900, 900);
    const s16 person = make_thing(TT_PERSON, 1, 60, 70);
    put_panel(0, 30, 10, 10);
    ingame.DisplayMode = DpM_ENGINEPLY;
    user_input_control_mode_set(0, 0, UInpCtr_MOUSE);
    lqDisplay.RightHeld = 1;
    mouse_map_x = 5000;
    mouse_map_z = 6000;
    // The first frame: a face under the pointer.
    players[0].PointedThing = person;
    players[0].TargetKind = 3;
    hud_target_choose(agents[0]);
    draw_hud(agents[0]);
    ASSERT_TRUE(has("pointer 7"));
    // The next frame: the frame's picking finds nothing.
    calls.clear();
    player_target_clear(0);
    hud_target_choose(agents[0]);
    draw_hud(agents[0]);
    for (int spr = 78; spr <= 81; spr++)
        EXPECT_EQ(count_prefix("sprite " + std::to_string(spr) + " "), 0) << spr;
    EXPECT_EQ(count_prefix("elements ") + count_prefix("scaled "), 0) << "no health frame";
    std::memset(packets, 0, sizeof(packets));
    process_mouse_inputs();
    const PacketAction &order = packets[0].Actions[0];
    EXPECT_NE(order.Code, PAct_SHOOT_AT_THING);
    EXPECT_EQ(order.Code, PAct_SHOOT_AT_GND_POINT);
    lqDisplay.RightHeld = 0;
}

// --- The network name under the mouse.

class HudNetName : public HudOverlay {
protected:
    FxSpriteSet font = fx_sprite_set_build(fx_font_images(1, FX_PAL_WHITE));
    void SetUp() override
    {
        HudOverlay::SetUp();
        small_font = font.Tab.data();
        small_font_end = small_font + font.Tab.size();
        small_font_data = font.Dat.data();
        small_font_data_end = small_font_data + font.Dat.size();
        setup_sprites_small_font();
        net_player_names_clear();
        for (int p = 0; p < PLAYERS_LIMIT; p++)
            net_player_colours[p] = (u8)(100 + p);
    }
    void TearDown() override
    {
        small_font = small_font_end = small_font_data = small_font_data_end = nullptr;
        setup_sprites_small_font();
        HudOverlay::TearDown();
    }
};

TEST_F(HudNetName, OwnerNameIsDrawnOnceAndBeyondEightNothing)
{
    ASSERT_NE(small_font_set(), nullptr);
    net_player_name_set(1, "bob");
    const s16 person = make_thing(TT_PERSON, 1, 60, 70);
    things[person].Flag |= PF_PLAYER_AGENT;
    struct Case {
        s16 com_cur;
        u8 colour;
        bool drawn;
    };
    for (const Case &c : {Case{5, 101, true}, Case{32, 0, false}, Case{40, 0, false}}) {
        canvas.clear(BACKGROUND);
        things[person].U.UPerson.ComCur = c.com_cur;
        mouse_over_unkn2_tng = person;
        mouse_over_unkn2_x = 300, mouse_over_unkn2_y = 200;
        draw_engine_net_text();
        EXPECT_EQ(mouse_over_unkn2_tng, 0) << "the person is forgotten";
        EXPECT_EQ(count(BACKGROUND) != canvas.sw * canvas.sh, c.drawn) << c.com_cur;
        if (c.drawn) {
            EXPECT_GT(count(c.colour), 0);
        }
        EXPECT_TRUE(canvas.guards_intact());
    }
}

// An agent running its script shows its own player's name: its ComCur is a
// command then (5, spelling player 1), and its player's table holds it.
TEST_F(HudNetName, AnAgentRunningItsScriptShowsItsOwnPlayersName)
{
    ASSERT_NE(small_font_set(), nullptr);
    net_player_name_set(1, "bob");
    net_player_name_set(3, "eve");
    const s16 person = make_thing(TT_PERSON, 1, 60, 70);
    things[person].Flag |= PF_PLAYER_AGENT;
    things[person].Flag2 |= PF2_EXECUTING_COMMANDS;
    things[person].U.UPerson.ComCur = 5;
    ingame.PlayersMask = (1u << 1) | (1u << 3);
    players[3].Agents[0] = (u32)person;
    canvas.clear(BACKGROUND);
    mouse_over_unkn2_tng = person;
    mouse_over_unkn2_x = 300, mouse_over_unkn2_y = 200;
    draw_engine_net_text();
    EXPECT_GT(count(103), 0);
    EXPECT_EQ(count(101), 0);
    players[3].Agents[0] = 0;
}

// --- The players' message lines.

using HudMessages = HudWorld;

TEST_F(HudMessages, FormatsTimersAndReplacing)
{
    player_chat_clear();
    player_message_fmt(2, "%s left after %d turns", "ANN", 12);
    EXPECT_STREQ(player_message_text[2], "ANN left after 12 turns");
    EXPECT_EQ(player_message_timer[2], 150);
    EXPECT_FALSE(player_message_add_allowed(2));
    for (int i = 0; i < 9; i++)
        players_chat_talk_process_turn();
    EXPECT_EQ(player_message_timer[2], 141);
    EXPECT_FALSE(player_message_add_allowed(2));
    players_chat_talk_process_turn();
    EXPECT_TRUE(player_message_add_allowed(2));
    for (int i = 0; i < 139; i++)
        players_chat_talk_process_turn();
    EXPECT_EQ(player_message_timer[2], 1);
    EXPECT_STREQ(player_message_text[2], "ANN left after 12 turns");
    players_chat_talk_process_turn();
    EXPECT_EQ(player_message_timer[2], 0);
    EXPECT_STREQ(player_message_text[2], "");
    EXPECT_EQ(player_message_timer[3], 0) << "other lines keep still";
    // A text with a per cent sign passes as it is.
    player_message_text_set(4, "100% DONE");
    EXPECT_STREQ(player_message_text[4], "100% DONE");
}

TEST_F(HudMessages, LinesOfNamesAndTexts)
{
    player_chat_clear();
    net_player_names_clear();
    net_player_name_set(0, "ann");
    struct Case {
        u8 plyr;
        const char *name;
        const char *text;
        const char *line;
    };
    const Case cases[] = {
        {0, "ann", "", "ANN SAID NOTHING."},
        {1, "bob", "hi there", "BOB: HI THERE"},
        {2, "", "server going down", "SERVER GOING DOWN"},
    };
    for (const Case &c : cases) {
        net_player_name_set(c.plyr, c.name);
        player_message_fmt(c.plyr, "%s", c.text);
        char buf[PLAYER_CHAT_LINE_LEN];
        player_chat_line_text(buf, sizeof(buf), c.plyr);
        EXPECT_STREQ(buf, c.line);
    }
}

// A name of all sixteen characters has no NUL: the line takes the sixteen
// and nothing of the next name.
TEST_F(HudMessages, SixteenCharacterNameIsBounded)
{
    player_chat_clear();
    std::memset(net_player_names[3], 'x', NET_PLAYER_NAME_LEN);
    std::memcpy(net_player_names[4], "NEXT", 5);
    player_message_fmt(3, "hello");
    char buf[PLAYER_CHAT_LINE_LEN];
    player_chat_line_text(buf, sizeof(buf), 3);
    EXPECT_STREQ(buf, "XXXXXXXXXXXXXXXX: HELLO");
    player_message_fmt(3, "%s", "");
    player_chat_line_text(buf, sizeof(buf), 3);
    EXPECT_STREQ(buf, "XXXXXXXXXXXXXXXX SAID NOTHING.");
}

TEST_F(HudMessages, LinesAreCutAt127And163)
{
    player_chat_clear();
    const std::string long_text(300, 'a');
    player_message_fmt(5, "%s", long_text.c_str());
    EXPECT_EQ(std::strlen(player_message_text[5]), 127u);
    // A line without its NUL is read no further than the line.
    std::memset(player_message_text[5], 'b', PLAYER_MESSAGE_LEN);
    std::memset(net_player_names[5], 'n', NET_PLAYER_NAME_LEN);
    char big[400];
    player_chat_line_text(big, sizeof(big), 5);
    EXPECT_EQ(std::strlen(big), 16u + 2u + 127u);
    EXPECT_LE(std::strlen(big), 163u);
    char small[20];
    player_chat_line_text(small, sizeof(small), 5);
    EXPECT_EQ(std::strlen(small), 19u);
}

// The ticker's network line: every player of the game with a name, its
// score (kills of other colours less those of its own) and its team total;
// a dead player's score blinks; the mouse user's typed line replaces it.
TEST_F(HudMessages, NetworkScoreLineAndTypedLine)
{
    player_chat_clear();
    net_player_names_clear();
    const char *names[] = {"ann", "bob", "cy", "", "dee"};
    const u8 colours[] = {100, 101, 100, 102, 103};
    const u8 teams[] = {0, 2, 2, 0, 0};
    for (u8 p = 0; p < 5; p++) {
        net_player_name_set(p, names[p]);
        net_player_colours[p] = colours[p];
        net_player_teams[p] = teams[p];
        level_def.PlayableGroups[p] = (u8)(10 + p);
        group_actions[10 + p].Alive = 3;
    }
    for (auto &ms : mission_status)
        std::memset(ms.AgentsKilled, 0, sizeof(ms.AgentsKilled));
    mission_status[0].AgentsKilled[1] = 3, mission_status[0].AgentsKilled[0] = 1; // 3 - 1
    mission_status[1].AgentsKilled[0] = 4;                                         // 4
    mission_status[2].AgentsKilled[0] = 2, mission_status[2].AgentsKilled[1] = 1;  // -2 + 1
    mission_status[4].AgentsKilled[0] = 9;                                         // not in the game
    ingame.PlayersMask = 0x0F;
    SCANNER_colour[0] = 77;
    group_actions[11].Alive = 0;
    const std::string bob = std::string("\x01\x65") + "bob ";
    struct Case {
        u32 turn;
        u8 play_flags;
        std::string bob_score;
    };
    const Case cases[] = {{2, 0, "[4/3]"}, {8, 0, "-----"}, {8, 0x4, "[4/3]"}};
    for (const Case &c : cases) {
        gameturn = c.turn;
        net_game_play_flags = c.play_flags;
        SCANNER_unkn_func_205();
        const std::string end = "\x01\x4d - ";
        EXPECT_EQ(std::string(scrollinfo_text),
            " - " + std::string("\x01\x64") + "ann 2" + end + bob + c.bob_score + end + "\x01\x64" + "cy [-1/3]" + end)
            << c.turn;
    }
    // The mouse user types: its line with a cursor blinking by turns.
    players[0].PanelMode[0] = 17;
    player_message_fmt(0, "hello");
    gameturn = 3;
    SCANNER_unkn_func_205();
    EXPECT_STREQ(scrollinfo_text, "\x01\x64hello-");
    gameturn = 4;
    SCANNER_unkn_func_205();
    EXPECT_STREQ(scrollinfo_text, "\x01\x64hello ");
    // The ticker of a network game rebuilds its text before drawing it.
    players[0].PanelMode[0] = 0;
    scrollinfo_text = "NO OBJECTIVE";
    in_network_game = 1;
    put_panel(0, 0, 0, 440, PanT_Objective).Height = 10;
    draw_new_panel();
    in_network_game = 0;
    EXPECT_EQ(scrollinfo_text, panel_objective_text);
    EXPECT_EQ(std::string(scrollinfo_text).rfind(" - \x01\x64" "ann ", 0), 0u);
    scrollinfo_text = "NO OBJECTIVE";
    ingame.PlayersMask = 1;
    net_game_play_flags = 0;
}

} // namespace
