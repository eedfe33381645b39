// The mission view's input: scrolling with its acceleration and inertia, the
// edge of the map, the screen edges, turning, tilting and zooming, the zoom
// easing, the scanner zoom, the map point under the pointer (on a slope, on a
// roof or a hill under a camera at any height) and the vehicle under it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "thing_world_fixture.h"
#include "control.h"
#include "engincam.h"
#include "game.h"
#include "hud.h"
#include "keyboard.h"
#include "level.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "people.h"
#include "poly.h"
#include "user_input.h"
#include "view_input.h"
#include "weapon.h"

namespace {

class ViewInput : public ThingWorld {
protected:
    s16 saved_zoom_min = 0, saved_zoom_max = 0;
    TqDisplay saved_display{};

    void SetUp() override
    {
        ThingWorld::SetUp();
        saved_zoom_min = user_zoom_min;
        saved_zoom_max = user_zoom_max;
        saved_display = lqDisplay;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        devinput_clear(&joy);
        joy.InitType = -1;  // no controller driver: the tests fill `joy`
        set_default_game_keys();
        local_player_no = 0;
        byte_153198 = 1;
        mouser = 0;
        set_default_player_control();
        screen(640, 480);
        lqDisplay.MouseX = 320;
        lqDisplay.MouseY = 240;
        engn_xc = 8000;
        engn_yc = 0;
        engn_zc = 8000;
        engn_cam_yaw = 0;
        engn_cam_tilt = -172;
        engn_cam_yaw_vel = 0;
        engn_x_vel = engn_z_vel = 0;
        overall_scale = 256;
        game_perspective = 0;
        dword_153194 = VIEW_SCROLL_SPEED_START;
        ingame.TrackX = 8000;
        ingame.TrackZ = 8000;
        ingame.UserZoom = 200;
        ingame.DisplayMode = DpM_ENGINEPLY;
    }

    void TearDown() override
    {
        user_zoom_min = saved_zoom_min;
        user_zoom_max = saved_zoom_max;
        lqDisplay = saved_display;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        pktrec_mode = 0;
        ThingWorld::TearDown();
    }

    static void screen(s32 w, s32 h)
    {
        lqDisplay.GraphicsScreenWidth = w;
        lqDisplay.GraphicsScreenHeight = h;
        vec_window_width = w;
        vec_window_height = h;
        transform_reinit_vec_window();
    }
    static void hold(u16 gkey, bool down) { lqKeyOn[kbkeys[gkey]] = down ? 1 : 0; }
    static void hold_shift(bool down)
    {
        lqKeyOn[KC_LSHIFT] = down ? 1 : 0;
        input();
    }
    void slope(s16 per_cell_z)
    {
        for (s32 z = 0; z < MAP_TILE_HEIGHT; z++)
            for (s32 x = 0; x < MAP_TILE_WIDTH; x++)
                map[z * MAP_TILE_WIDTH + x].Alt = (s16)(z * per_cell_z);
    }
};

TEST_F(ViewInput, ScrollSpeedRisesWhileHeldAndFallsBackByAQuarter)
{
    hold(GAMEKEY_RIGHT, true);
    const s32 x0 = engn_xc;
    do_scroll_map();
    // One step at speed 256 to the right of an unturned view.
    EXPECT_EQ(engn_xc - x0, -((lqSinTable[1535] * 256) >> 17));
    EXPECT_EQ(engn_xc - x0, 128);
    EXPECT_EQ(ingame.TrackX, engn_xc);
    EXPECT_EQ(engn_zc - 8000, (lqSinTable[1535 + 512] * 256) >> 17);
    EXPECT_EQ(engn_x_vel, 128);
    EXPECT_EQ(dword_153194, 260);
    for (int i = 1; i < 20; i++)
        do_scroll_map();
    EXPECT_EQ(dword_153194, 356);
    hold(GAMEKEY_RIGHT, false);
    for (s32 want : {331, 313, 299, 289}) {
        do_scroll_map();
        EXPECT_EQ(dword_153194, want);
    }
    // Held long enough, the speed stops at 800.
    hold(GAMEKEY_RIGHT, true);
    for (int i = 0; i < 200; i++)
        do_scroll_map();
    EXPECT_EQ(dword_153194, 800);
    // Forward (down on the keys is towards the viewer) does not accelerate.
    hold(GAMEKEY_RIGHT, false);
    dword_153194 = 256;
    hold(GAMEKEY_UP, true);
    const s32 z0 = engn_zc;
    do_scroll_map();
    EXPECT_EQ(engn_zc - z0, 128);
    EXPECT_EQ(dword_153194, 256);
}

TEST_F(ViewInput, InertiaThresholdsAsWritten)
{
    // The X velocity is dropped by its value before the division, the Z
    // velocity by its value after it.
    struct Row { s32 vel, x_after, z_after; };
    const Row rows[] = {
        {19, 0, 0}, {20, 5, 5}, {-16, 0, 0}, {-17, -5, -5}, {-19, -5, -5},
        {16, 0, 4 * 0}, {23, 5, 5}, {-20, -5, -5}, {-12, 0, 0}, {400, 100, 100},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.vel);
        engn_xc = engn_zc = 8000;
        engn_x_vel = engn_z_vel = r.vel;
        do_scroll_map();
        EXPECT_EQ(engn_x_vel, r.x_after);
        EXPECT_EQ(engn_z_vel, r.z_after);
        EXPECT_EQ(engn_xc, 8000 + r.x_after);
        EXPECT_EQ(engn_zc, 8000 + r.z_after);
    }
}

TEST_F(ViewInput, TrackedPointWrapsAndCentreStaysOnTheMap)
{
    struct Row { s16 track; s16 want; };
    const Row rows[] = {
        {-5, 0}, {(s16)0xC001, 0}, {(s16)0xC000, 0x7FFF}, {(s16)0x8009, 0x7FFF}, {0x7FFF, 0x7FFF}, {0x4000, 0x4000}, {0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.track);
        ingame.TrackX = r.track;
        ingame.TrackZ = r.track;
        do_scroll_map();
        EXPECT_EQ(ingame.TrackX, r.want);
        EXPECT_EQ(ingame.TrackZ, r.want);
    }
    engn_xc = 40000;
    engn_zc = -50;
    do_scroll_map();
    EXPECT_EQ(engn_xc, 0x7FFF);
    EXPECT_EQ(engn_zc, 0);
    EXPECT_EQ(engn_x_vel, 0x7FFF - 40000);
    EXPECT_EQ(engn_z_vel, 50);
    // The drift that follows stays on the map too.
    engn_xc = 0x7FF0;
    engn_x_vel = 400;
    do_scroll_map();
    EXPECT_EQ(engn_xc, 0x7FFF);
}

TEST_F(ViewInput, ScreenEdgesAndKeysGiveTheScrollDirection)
{
    struct Row { s32 w, h, mx, my, x, z; };
    const Row rows[] = {
        {640, 480, 0, 0, -1, -1}, {640, 480, 2, 2, -1, -1}, {640, 480, 3, 3, 0, 0},
        {640, 480, 637, 477, 1, 1}, {640, 480, 636, 476, 0, 0},
        {320, 200, 1, 1, -1, -1}, {320, 200, 2, 2, 0, 0}, {320, 200, 318, 198, 1, 1}, {320, 200, 317, 197, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + " " + std::to_string(r.mx));
        screen(r.w, r.h);
        lqDisplay.MouseX = r.mx;
        lqDisplay.MouseY = r.my;
        s32 x = 9, z = 9;
        scroll_map_input(&x, &z);
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(z, r.z);
    }
    // Keys win over the pointer; the mood key or a second user turns them off.
    lqDisplay.MouseX = 0;
    lqDisplay.MouseY = 100;
    hold(GAMEKEY_RIGHT, true);
    hold(GAMEKEY_UP, true);
    s32 x, z;
    scroll_map_input(&x, &z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(z, -1);
    hold(GAMEKEY_CHANGE_MOOD, true);
    scroll_map_input(&x, &z);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(z, 0);
    hold(GAMEKEY_CHANGE_MOOD, false);
    players[0].DoubleMode = 1;
    scroll_map_input(&x, &z);
    EXPECT_EQ(x, -1);
    players[0].DoubleMode = 0;

    // Through the turn: the pointer in the top-left corner scrolls left and up.
    screen(640, 480);
    std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
    lqDisplay.MouseX = 0;
    lqDisplay.MouseY = 0;
    do_scroll_map();
    // Left along angle 511, then up along angle 2047, at speed 256.
    const s32 sl = (lqSinTable[511] * 256) >> 17, cl = (lqSinTable[511 + 512] * 256) >> 17;
    const s32 su = (lqSinTable[2047] * 256) >> 17, cu = (lqSinTable[2047 + 512] * 256) >> 17;
    EXPECT_EQ(engn_xc, 8000 - sl - su);
    EXPECT_EQ(engn_zc, 8000 + cl + cu);
    EXPECT_LT(engn_xc, 8000 - 100);
    EXPECT_GT(engn_zc, 8000 + 100);
}

TEST_F(ViewInput, WhoMayScrollAndWhatFollows)
{
    hold(GAMEKEY_RIGHT, true);
    // A chat line being typed, or a keyboard user chosen: no scrolling.
    players[0].PanelMode[0] = 17;
    do_scroll_map();
    EXPECT_EQ(engn_xc, 8000);
    players[0].PanelMode[0] = 0;
    user_input_control_mode_set(0, 0, UInpCtr_KEYBOARD);
    do_scroll_map();
    EXPECT_EQ(engn_xc, 8000);
    // ... unless a recording plays.
    pktrec_mode = 2;
    do_scroll_map();
    EXPECT_EQ(engn_xc, 8128);
    pktrec_mode = 0;
    user_input_control_mode_set(0, 0, UInpCtr_MOUSE);

    // Several local users: the camera follows and nothing else happens.
    players[0].DoubleMode = 1;
    engn_xc = engn_zc = 8000;
    engn_x_vel = 400;
    engn_z_vel = 0;
    dword_153194 = 256;
    do_scroll_map();
    EXPECT_EQ(engn_xc, 8000);
    EXPECT_EQ(engn_x_vel, 400);
    EXPECT_EQ(dword_153194, 256);
    players[0].DoubleMode = 0;
    engn_x_vel = 0;
    hold(GAMEKEY_RIGHT, false);

    // A send request armed: user 0's direction steers the view centre.
    players[0].SendArmed[0] = 1;
    players[0].UserInputs[0].Bits = 0x0100;  // forward
    engn_cam_yaw = 512 << 5;
    s32 dx = 0, dy = 0, dz = 256;
    local_to_worldr(&dx, &dy, &dz);
    do_scroll_map();
    EXPECT_EQ(engn_xc, 8000 + dx);
    EXPECT_EQ(engn_zc, 8000 + dz);
    EXPECT_NE(dx, 0);
    EXPECT_EQ(engn_x_vel, dx);
}

TEST_F(ViewInput, CameraHeightEasesToTheGroundAround)
{
    for (auto &m : map)
        m.Alt = 80;
    do_scroll_map();
    EXPECT_EQ(engn_yc, 10);
    do_scroll_map();
    EXPECT_EQ(engn_yc, 18);
    // Probes off the map read 0: near the corner three of five are off it.
    engn_xc = 1000;
    engn_zc = 1000;
    engn_yc = 0;
    do_scroll_map();
    EXPECT_EQ(engn_yc, (80 * 2 / 5) >> 3);
}

TEST_F(ViewInput, TurnTiltAndZoomKeys)
{
    // Zoom: 8 a step, at most 256, not below 120 in a live game.
    struct Row { s16 zoom; bool in; bool replay; s16 want; };
    const Row rows[] = {
        {200, true, false, 208}, {252, true, false, 256}, {124, false, false, 120},
        {124, false, true, 116}, {120, false, false, 120}, {256, true, true, 256},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.zoom);
        pktrec_mode = r.replay ? 2 : 0;
        ingame.UserZoom = r.zoom;
        hold(r.in ? GAMEKEY_ZOOM_IN : GAMEKEY_ZOOM_OUT, true);
        do_rotate_map();
        hold(r.in ? GAMEKEY_ZOOM_IN : GAMEKEY_ZOOM_OUT, false);
        EXPECT_EQ(ingame.UserZoom, r.want);
    }
    pktrec_mode = 0;
    // Tilt: 4 a step within -192..-152.
    engn_cam_tilt = -154;
    hold(GAMEKEY_TILT_UP, true);
    do_rotate_map();
    EXPECT_EQ(engn_cam_tilt, -152);
    hold(GAMEKEY_TILT_UP, false);
    engn_cam_tilt = -190;
    hold(GAMEKEY_TILT_DOWN, true);
    do_rotate_map();
    EXPECT_EQ(engn_cam_tilt, -192);
    hold(GAMEKEY_TILT_DOWN, false);
    // Turn: the yaw velocity eases to 768 a turn; Shift with a direction key
    // turns too, both together not at all.
    hold(GAMEKEY_TURN_RIGHT, true);
    for (s32 want : {192, 336, 444}) {
        do_rotate_map();
        EXPECT_EQ(engn_cam_yaw_vel, want);
    }
    hold(GAMEKEY_TURN_RIGHT, false);
    engn_cam_yaw_vel = -5;
    do_rotate_map();
    EXPECT_EQ(engn_cam_yaw_vel, -3);
    engn_cam_yaw_vel = 0;
    hold_shift(true);
    hold(GAMEKEY_LEFT, true);
    do_rotate_map();
    EXPECT_EQ(engn_cam_yaw_vel, -192);
    hold(GAMEKEY_RIGHT, true);
    do_rotate_map();
    EXPECT_EQ(engn_cam_yaw_vel, -144);
    hold_shift(false);
    hold(GAMEKEY_LEFT, false);
    engn_cam_yaw_vel = 0;
    do_rotate_map();
    EXPECT_EQ(engn_cam_yaw_vel, 0);
}

// A mission that ends while its view is turning and sliding leaves the next
// one's view standing: it starts where its camera start put it, facing its
// level's way, and a held key scrolls it from the starting speed.
TEST_F(ViewInput, TheLastMissionsTurnAndSlideDoNotRunOn)
{
    hold(GAMEKEY_TURN_RIGHT, true);
    hold(GAMEKEY_RIGHT, true);
    for (int t = 0; t < 30; t++) {
        do_rotate_map();
        camera_apply_velocity();
        do_scroll_map();
    }
    hold(GAMEKEY_TURN_RIGHT, false);
    hold(GAMEKEY_RIGHT, false);
    ASSERT_NE(engn_cam_yaw_vel, 0);
    ASSERT_NE(engn_x_vel, 0);
    // The next level start, its camera and its level's view angle.
    init_game_controls();
    engn_xc = ingame.TrackX = 9000;
    engn_zc = ingame.TrackZ = 7000;
    engn_cam_yaw = 0;
    for (int t = 0; t < 5; t++) {
        do_rotate_map();
        camera_apply_velocity();
        do_scroll_map();
    }
    EXPECT_EQ(engn_cam_yaw, 0);
    EXPECT_EQ(engn_xc, 9000);
    EXPECT_EQ(engn_zc, 7000);
    hold(GAMEKEY_RIGHT, true);
    do_scroll_map();
    hold(GAMEKEY_RIGHT, false);
    EXPECT_EQ(engn_xc - 9000, 128) << "one step at the starting speed";
}

TEST_F(ViewInput, ZoomEasingStepsAndBounds)
{
    screen(320, 200);  // the zoom is not scaled on a small screen
    struct Row { u16 scale; s32 zoom; s32 want; };
    const Row rows[] = {
        {200, 200, 200}, {200, 201, 201}, {200, 207, 201}, {200, 208, 201}, {200, 216, 202}, {200, 300, 212},
        {200, 199, 199}, {200, 193, 199}, {200, 192, 199}, {200, 150, 193}, {128, 100, 127}, {259, 400, 260},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.scale) + " " + std::to_string(r.zoom));
        overall_scale = r.scale;
        EXPECT_EQ(process_overall_scale(r.zoom), r.want);
        EXPECT_EQ(overall_scale, r.want);
    }
    // A large screen scales the target: 256 on 480 lines is 512, past the top.
    screen(640, 480);
    overall_scale = 400;
    EXPECT_EQ(process_overall_scale(256), 414);
}

TEST_F(ViewInput, WeaponInHandRaisesTheZoomTarget)
{
    screen(320, 200);
    Thing *p = new_sim_person(1000, AltHeight(0), 1000, 1);
    p->U.UPerson.CurrentWeapon = 3;
    const s32 zoom_min = get_weapon_zoom_min(3);
    ingame.UserZoom = (s16)(zoom_min - 20);
    overall_scale = 200;
    process_view_inputs(p->SelfIndex);
    EXPECT_EQ(ingame.UserZoom, zoom_min);
    ingame.UserZoom = (s16)(zoom_min + 20);
    process_view_inputs(p->SelfIndex);
    EXPECT_EQ(ingame.UserZoom, zoom_min + 20);
    // No weapon in hand, no person: the target stays; the scale still eases.
    p->U.UPerson.CurrentWeapon = 0;
    ingame.UserZoom = 130;
    overall_scale = 200;
    process_view_inputs(p->SelfIndex);
    process_view_inputs(0);
    EXPECT_EQ(ingame.UserZoom, 130);
    EXPECT_EQ(overall_scale, 200 - 9 - 8);
}

TEST_F(ViewInput, ScannerZoomFromTheViewZoom)
{
    screen(320, 200);
    user_zoom_min = 127;
    user_zoom_max = 260;
    ingame.Scanner.X1 = ingame.Scanner.X2 = 0;
    overall_scale = 260;
    compute_scanner_zoom();
    EXPECT_EQ(ingame.Scanner.Zoom, SCANNER_base_zoom_factor);
    overall_scale = 127;
    compute_scanner_zoom();
    EXPECT_EQ(ingame.Scanner.Zoom, SCANNER_user_zoom_factor + SCANNER_base_zoom_factor);
    // A 64-pixel box doubles the base.
    ingame.Scanner.X2 = 64;
    overall_scale = 260;
    compute_scanner_zoom();
    EXPECT_EQ(ingame.Scanner.Zoom, SCANNER_base_zoom_factor * 2);
    // Bounds that meet (min >= max): the span is taken as 1.
    user_zoom_min = user_zoom_max = 200;
    ingame.Scanner.X2 = 128;
    overall_scale = 200;
    compute_scanner_zoom();
    EXPECT_EQ(ingame.Scanner.Zoom, SCANNER_base_zoom_factor);
    user_zoom_min = 210;
    overall_scale = 199;
    compute_scanner_zoom();
    EXPECT_EQ(ingame.Scanner.Zoom, SCANNER_user_zoom_factor + SCANNER_base_zoom_factor);
}

TEST_F(ViewInput, PointerOnFlatGroundAndOnASlope)
{
    transform_reinit_camera();
    lqDisplay.MouseX = 400;
    lqDisplay.MouseY = 180;
    s32 ox, oz;
    transform_screen_to_map_isometric(&ox, &oz, 400, 180);
    mouse_map_y = -1;
    prepare_mouse_on_map();
    EXPECT_EQ(mouse_map_x, 8000 + ox);
    EXPECT_EQ(mouse_map_z, 8000 + oz);
    EXPECT_EQ(mouse_map_y, 0);

    // Ground rising away from the viewer: the pointer meets it nearer.
    for (s16 per_cell : {2, 6}) {
        SCOPED_TRACE(per_cell);
        slope(per_cell);
        prepare_mouse_on_map();
        EXPECT_LT(mouse_map_z, 8000 + oz);
        EXPECT_EQ(mouse_map_y, fine_to_alt(alt_at_point((s16)mouse_map_x, (s16)mouse_map_z)).raw());
        EXPECT_GT(mouse_map_y, 0);
        // The point found lies under the pointer.
        ShEnginePoint sp;
        transform_shpoint(&sp, mouse_map_x - engn_xc, mouse_map_y * 8 - engn_yc * 8, mouse_map_z - engn_zc);
        EXPECT_NEAR(sp.X, 400, 2);
        EXPECT_NEAR(sp.Y, 180, 2);
    }
    // A turned view: the same holds.
    engn_cam_yaw = 300 << 5;
    transform_reinit_camera();
    prepare_mouse_on_map();
    ShEnginePoint sp;
    transform_shpoint(&sp, mouse_map_x - engn_xc, mouse_map_y * 8, mouse_map_z - engn_zc);
    EXPECT_NEAR(sp.X, 400, 2);
    EXPECT_NEAR(sp.Y, 180, 2);
    // Outside the mission view the point is not corrected.
    ingame.DisplayMode = DpM_UNKN_3B;
    transform_screen_to_map_isometric(&ox, &oz, 400, 180);
    prepare_mouse_on_map();
    EXPECT_EQ(mouse_map_x, 8000 + ox);
    EXPECT_EQ(mouse_map_z, 8000 + oz);
}

// Where a ground point stands on the screen to a 2048th of a pixel: the
// projection's own view coordinates before they are cut to whole pixels.
void ground_on_screen(s32 x, s32 z, double *sx, double *sy)
{
    EnginePoint p{};
    p.X3d = x - engn_xc;
    p.Y3d = fine_to_eighths(alt_at_point((s16)x, (s16)z)).raw();
    p.Z3d = z - engn_zc;
    transform_point(&p);
    *sx = transf_scr_center_x + p.X3d / 2048.0;
    *sy = transf_scr_center_y - p.Y3d / 2048.0;
}

// The ground point exactly under a screen point, found through the
// projection: Newton steps on the ground point's place on the screen.
void ground_under(double mx, double my, s32 *x, s32 *z)
{
    for (int i = 0; i < 8; i++) {
        double sx, sy, ax, ay, bx, by;
        ground_on_screen(*x, *z, &sx, &sy);
        ground_on_screen(*x + 64, *z, &ax, &ay);
        ground_on_screen(*x, *z + 64, &bx, &by);
        const double a = (ax - sx) / 64, b = (bx - sx) / 64, c = (ay - sy) / 64, d = (by - sy) / 64;
        const double det = a * d - b * c, ex = mx - sx, ey = my - sy;
        *x += (s32)std::lround((d * ex - b * ey) / det);
        *z += (s32)std::lround((a * ey - c * ex) / det);
    }
}

// A click orders the ground point under the pointer, on a roof or a hill as
// on flat ground, with the camera at any height. The projection cuts its view
// coordinates to whole units, which leaves two or three map units either way.
TEST_F(ViewInput, PointerOnRaisedGroundFindsTheGroundUnderIt)
{
    struct Row {
        s32 camera, ground, yaw;
    } rows[] = {{0, 0, 0}, {40, 40, 0}, {128, 128, 0}, {128, 40, 0}, {0, 40, 0}, {128, 128, 700}};
    const s32 pointers[][2] = {{320, 240}, {90, 410}, {560, 100}, {200, 60}};
    for (const Row &r : rows) {
        for (auto &m : map)
            m.Alt = (s16)r.ground;
        engn_yc = r.camera;
        engn_cam_yaw = r.yaw << 5;
        transform_reinit_camera();
        for (const auto &pt : pointers) {
            SCOPED_TRACE(testing::Message() << "camera " << r.camera << " ground " << r.ground << " yaw " << r.yaw
                                            << " pointer " << pt[0] << "," << pt[1]);
            lqDisplay.MouseX = pt[0];
            lqDisplay.MouseY = pt[1];
            mouse_map_y = -1;
            prepare_mouse_on_map();
            s32 x = mouse_map_x, z = mouse_map_z;
            ground_under(pt[0], pt[1], &x, &z);
            EXPECT_LE(std::abs(mouse_map_x - x), 3) << "the ground under the pointer is at x " << x;
            EXPECT_LE(std::abs(mouse_map_z - z), 3) << "the ground under the pointer is at z " << z;
            EXPECT_EQ(mouse_map_y, r.ground);
        }
    }
}

TEST_F(ViewInput, VehicleUnderThePointer)
{
    transform_reinit_camera();
    const s16 v = make_thing(TT_VEHICLE, 1, 8000, 8000);
    things[v].Radius = 800;  // 100 pixels at scale 256
    // On raised ground with the camera at its height, the circle stays round
    // the vehicle where it stands on the screen.
    for (s32 height : {0, 128}) {
        set_thing_fine_y(&things[v], FineHeight(height << 8));
        engn_yc = height;
        EnginePoint at{};
        at.X3d = (things[v].X >> 8) - engn_xc;
        at.Y3d = thing_fine_y(&things[v]).raw() >> 5;
        at.Z3d = (things[v].Z >> 8) - engn_zc;
        transform_point(&at);
        struct Row { s32 dx, dy; bool pointed; };
        const Row rows[] = {{0, 0, true}, {99, 0, true}, {100, 0, false}, {0, 99, true}, {0, -99, true},
            {0, 101, false}, {0, -101, false}, {71, 71, false}};
        for (const Row &r : rows) {
            SCOPED_TRACE(testing::Message() << "height " << height << " at " << r.dx << "," << r.dy);
            players[0].PointedThing = 0;
            players[0].TargetKind = 0;
            lqDisplay.MouseX = at.X + r.dx;
            lqDisplay.MouseY = at.Y + r.dy;
            check_mouse_overvehicle(&things[v], POINTED_KIND_VEHICLE);
            EXPECT_EQ(players[0].PointedThing, r.pointed ? v : 0);
            EXPECT_EQ(players[0].TargetKind, r.pointed ? POINTED_KIND_VEHICLE : 0);
        }
    }
}

TEST_F(ViewInput, PerTurnViewInputIsCheap)
{
    slope(3);
    transform_reinit_camera();
    hold(GAMEKEY_RIGHT, true);
    hold(GAMEKEY_TURN_RIGHT, true);
    const int turns = 20000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < turns; i++) {
        do_scroll_map();
        do_rotate_map();
        camera_apply_velocity();
        transform_reinit_camera();
        prepare_mouse_on_map();
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / turns;
    RecordProperty("view_input_us_per_turn", std::to_string(us));
    std::printf("view input: %.2f us per turn\n", us);
    EXPECT_LT(us, 100.0);
}

}  // namespace
