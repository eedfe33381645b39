// The frame of the 3D view: the order of the mission view with recording
// fakes, the thing walk over the render area, the billboard animation, the
// picture-in-picture camera, the fly-by trapezoid, and the floor's tiles,
// kinds, modes, shades and super quick lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "camera_height.h"
#include "control.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "enginface.h"
#include "enginfloor.h"
#include "enginflyby.h"
#include "game.h"
#include "kv_log_env.h"
#include "lqscreen.h"
#include "render_world_fixture.h"
#include "renderer.h"
#include "thing.h"
#include "tngobjdrw.h"

namespace {

// The fakes are captureless lambdas and plain functions, so what they record goes into function
// statics. These outlive a test, which is why SetUp empties them.
std::vector<std::string> &trace()
{
    static std::vector<std::string> t;
    return t;
}
// Thing indexes in the order the walk handed them over. Kept apart from trace() so that a test can
// compare or count them exactly.
std::vector<s16> &things_drawn()
{
    static std::vector<s16> v;
    return v;
}
// Stands in for the thing drawing and still passes each call on to draw_thing_object, whose result
// it returns. A building already stamped with the current drawturn is passed on without being
// recorded, so counts in things_drawn() are first draws only. The idx > 0 test comes first so that
// things[] is not read with a zero or negative index.
s16 record_thing(s16 idx)
{
    // As the thing drawing does: a building is drawn once per draw turn.
    if (idx > 0 && things[idx].Type == TT_BUILDING) {
        if (thing_last_drawn(idx) == drawturn)
            return draw_thing_object(idx);
        thing_set_last_drawn(idx, drawturn);
    }
    things_drawn().push_back(idx);
    trace().push_back("thing");
    return draw_thing_object(idx);
}
// The argument the HUD fake got last. The order test zeroes it before every frame, so finding 77
// there shows that this very frame called the HUD with the player's thing.
s32 hud_thing;

// Fixture that sets the engine's globals to one known view and swaps the frame's steps for
// recording fakes. Because the state is global, a test that changes something SetUp does not set
// has to put it back itself.
struct Frame : testing::Test {
    RenderWorld w;
    // Lent to game_user_heap for the length of one test. TearDown nulls the global before this
    // vector is destroyed, and does the same for the screen.
    std::vector<u8> heap = std::vector<u8>(292228);
    std::vector<u8> screen = std::vector<u8>(320 * 200);

    void SetUp() override
    {
        game_user_heap = heap.data();
        init_things();
        ingame = InGame{};
        in_network_game = 0;
        local_player_no = 0;
        for (auto &p : players)
            p = Player{};
        // An arbitrary index that the HUD fake is expected to receive, as local_player_no is 0.
        players[0].ControlledThing[0] = 77;
        engine_render_lights = 1;
        gamep_scene_effect_type = SEfT_NONE;
        game_perspective = 0;
        render_anim_turn = 0;
        nuclear_overexposure = 0;
        lqDisplay.WScreen = screen.data();
        lqDisplay.PhysicalScreenWidth = 320;
        lqDisplay.PhysicalScreenHeight = 200;
        setup_vecs(screen.data(), nullptr, 320, 320, 200);
        // Many expected values follow from this 24: the 24 * 23 tiles, and a floor origin 128 * 24
        // = 3072 units, or 12 cells, before the camera.
        render_area_a = render_area_b = 24;
        // 0x4000 is 64 * 256, the corner of cell 64, so the default view sits in the middle of the
        // 128-cell map, clear of its edges.
        engn_xc = engn_zc = 0x4000;
        engn_yc = 0;
        engn_cam_yaw = 0;
        engn_cam_tilt = -172;
        overall_scale = 64;
        // Every cell starts alike, so a test only has to change the cells it asks about. Shade 126
        // gives an unlit corner 16384, the baseline of the floor tests. The texture must not be 0,
        // as such a cell is drawn in a plain colour.
        for (MapElement &c : w.map) {
            c.Shade = 126;
            c.Texture = 1;
        }
        trace().clear();
        things_drawn().clear();
        // The reset has to come before the assignments, or it would wipe out the fakes. TearDown
        // resets once more, because the call table is global.
        engine_frame_calls_reset();
        engine_frame_calls.DrawThingObject = record_thing;
        engine_frame_calls.DrawBackgroundStars = [] { trace().push_back("stars"); };
        // Records the step and then runs the real floor, so that the tile pool is filled and the
        // screen step has a count to report.
        engine_frame_calls.DrawFloor = [] {
            trace().push_back("floor");
            lvdraw_do_floor();
        };
        engine_frame_calls.DrawExplode = [] { trace().push_back("explode"); };
        // Tiles are numbered from 1, so next_floor_tile - 1 is how many were enlisted. It is read
        // before draw_screen, because the list is empty once the frame has ended.
        engine_frame_calls.DrawScreen = [] {
            trace().push_back("screen:" + std::to_string(next_floor_tile - 1));
            draw_screen();
        };
        engine_frame_calls.DrawHud = [](s32 t) {
            hud_thing = t;
            trace().push_back("hud");
        };
        engine_frame_calls.DrawEngineNetText = [] { trace().push_back("net"); };
        prepare_drawlist();
    }
    void TearDown() override
    {
        engine_frame_calls_reset();
        game_user_heap = nullptr;
        lqDisplay.WScreen = nullptr;
        clear_super_quick_lights();
    }
    // Things are left out because their number depends on the map, while the order of the steps
    // does not. Each name is followed by a space, hence the trailing space in the expected
    // strings.
    std::string joined()
    {
        std::string s;
        for (const std::string &t : trace())
            if (t != "thing")
                s += t + " ";
        return s;
    }
    // Puts a new thing in the middle of a cell. Positions carry eight more fraction bits than map
    // units: cell 3 gives 3 * 256 + 128 = 896 map units, stored as 896 << 8 = 229376. Type,
    // position and cleared links are set before add_node_thing links the thing into the map.
    s16 thing_at(u8 type, s32 cell_x, s32 cell_z)
    {
        s16 i = get_new_thing();
        Thing *p = &things[i];
        p->Type = type;
        p->X = (cell_x * 256 + 128) << 8;
        p->Z = (cell_z * 256 + 128) << 8;
        p->MapwhoPrev = p->MapwhoNext = 0;
        thing_set_last_drawn(i, 0);  // a new thing: never drawn
        add_node_thing(i);
        return i;
    }
};

// Without GamF_Unkn0040 only the HUD is drawn. With it the floor enlists 24 * 23 = 552 tiles,
// except in perspective 6, where the stars take the floor's place and the count is 0. The star
// effect adds stars before the floor, and a network game adds its text after the HUD.
TEST_F(Frame, OrderOfTheMissionView)
{
    struct Case {
        u32 flags;
        u8 persp;
        s16 effect;
        u8 network;
        const char *expected;
    } cases[] = {
        {0, 0, SEfT_NONE, 0, "hud "},
        {GamF_Unkn0040, 0, SEfT_NONE, 0, "floor explode screen:552 hud "},
        {GamF_Unkn0040, 6, SEfT_NONE, 0, "stars explode screen:0 hud "},
        {GamF_Unkn0040, 0, SEfT_STARS, 1, "stars floor explode screen:552 hud net "},
    };
    for (const Case &c : cases) {
        trace().clear();
        ingame.Flags = c.flags;
        game_perspective = c.persp;
        gamep_scene_effect_type = c.effect;
        in_network_game = c.network;
        hud_thing = 0;
        engine_draw_whole_screen_top_down();
        EXPECT_EQ(joined(), c.expected);
        EXPECT_EQ(hud_thing, 77);
        EXPECT_EQ(next_draw_item, 1) << "the list is empty after the frame";
        EXPECT_EQ(next_floor_tile, 1);
        // The top-down frame has to leave the ordinary callback in place. The fly-by test further
        // down expects the null one after its frame.
        EXPECT_EQ(screen_position_face_render_cb, screen_position_face_render_callback);
    }
}

TEST_F(Frame, ThingWalkSkipsTheMapEdgesAndEndsOnBadLinks)
{
    // 1024 is cell 4, so a render area of 24 reaches over the map's left and top edges and the
    // walk comes to column 0 and row 0.
    engn_xc = engn_zc = 1024;
    ingame.Flags = GamF_Unkn0040;
    s16 edge_x = thing_at(TT_PERSON, 0, 3);
    s16 edge_z = thing_at(TT_PERSON, 3, 0);
    s16 inside = thing_at(TT_PERSON, 3, 3);
    engine_draw_whole_screen_top_down();
    EXPECT_EQ(things_drawn(), std::vector<s16>{inside});
    (void)edge_x, (void)edge_z;

    // A chain that loops back on itself, and a link outside both pools.
    things_drawn().clear();
    // A thing that is its own successor would keep the walk going for ever. The bound checked is
    // the size of both pools together, the most things a sound chain could hold.
    things[inside].MapwhoNext = inside;
    engine_draw_whole_screen_top_down();
    EXPECT_LE(things_drawn().size(), (size_t)(THINGS_LIMIT + STHINGS_LIMIT));
    things_drawn().clear();
    things[inside].MapwhoNext = 5000;
    engine_draw_whole_screen_top_down();
    EXPECT_EQ(things_drawn().size(), 1u);
    things_drawn().clear();
    // Here the bad link is the value the draw call returns, not one stored in the thing. The walk
    // must again stop after the first thing.
    engine_frame_calls.DrawThingObject = [](s16 idx) -> s16 {
        things_drawn().push_back(idx);
        return -9999;
    };
    engine_draw_whole_screen_top_down();
    EXPECT_EQ(things_drawn().size(), 1u);
}

// The first half makes one building reachable in several ways, through its own cell and through
// four cells whose column belongs to it, and expects a single draw in the turn.
TEST_F(Frame, BuildingsDrawnOnceAndTallOnesFromTheMargin)
{
    ingame.Flags = GamF_Unkn0040;
    s16 b = thing_at(TT_BUILDING, 60, 60);
    w.col_list[1].Owner = b;
    for (s32 x = 60; x < 64; x++)
        map_element(x, 64)->ColHead = 1;
    // Must differ from the 0 that thing_at stamps as last drawn, or record_thing would take the
    // new building for one already drawn.
    drawturn = 100;
    engine_draw_whole_screen_top_down();
    EXPECT_EQ(std::count(things_drawn().begin(), things_drawn().end(), b), 1);

    // In the margin beyond the render area (camera yawed so that extra rows
    // are visited) only a tall building is drawn.
    s16 low = thing_at(TT_BUILDING, 40, 64);
    s16 tall = thing_at(TT_BUILDING, 42, 64);
    // The two heights stand on either side of the limit: 1401 counts as tall, 1400 does not.
    things[tall].U.UObject.Height = 1401;
    things[low].U.UObject.Height = 1400;
    // A new draw turn, so that the stamps left by the frame above do not hide a building.
    drawturn = 101;
    things_drawn().clear();
    s32 xs, zs, xe, ze, cols, rows;
    camera_setup_view(&xs, &zs, &xe, &ze, &cols, &rows);
    // Cells 40 to 43 lie beyond the inner window's left edge.
    ASSERT_LT(44 * 256, xe - 24 * 256 - 512);
    // The walk is called directly, with a chosen start column and six columns, because the full
    // frame would pick its own window. The assertion above needs xe beyond 17920, which is column
    // 70, for these cells to count as margin.
    engine_draw_things(43 * 256, zs, xe, ze, (s16)6, (s16)rows);
    EXPECT_EQ(std::count(things_drawn().begin(), things_drawn().end(), tall), 1);
    EXPECT_EQ(std::count(things_drawn().begin(), things_drawn().end(), low), 0);
}

// Each turn adds fifties_per_gameturn, here 3, and the picture advances once the sum exceeds 80:
// 26 turns give 78 and wait, 27 give 81, which clears both the sum and the drawn bit. In the last
// two cases 40 counted turns would have left 13 * 3 = 39, so the expected 0 shows that nothing was
// counted.
TEST_F(Frame, BillboardAnimationAccumulator)
{
    struct Case {
        u32 flags;
        u8 network;
        int turns;
        s32 acc_after;
        bool drawn_bit_after;
    } cases[] = {
        {GamF_BillboardMovies | GamF_BillboardsDrawn, 0, 26, 78, true},   // 78 <= 80
        {GamF_BillboardMovies | GamF_BillboardsDrawn, 0, 27, 0, false},   // 81: advance
        {GamF_BillboardMovies | GamF_BillboardsDrawn, 1, 27, 0, true},    // network: no advance
        {GamF_BillboardMovies | GamF_BillboardsDrawn | GamF_Unkn400000, 0, 40, 0, true},
        {GamF_BillboardsDrawn, 0, 40, 0, true},
    };
    fifties_per_gameturn = 3;
    for (const Case &c : cases) {
        // The accumulator is a global and would carry over from one case to the next.
        dword_176CBC = 0;
        ingame.Flags = c.flags;
        in_network_game = c.network;
        for (int i = 0; i < c.turns; i++)
            engine_check_draw_billboard_frame();
        EXPECT_EQ(dword_176CBC, c.acc_after) << c.turns;
        EXPECT_EQ((ingame.Flags & GamF_BillboardsDrawn) != 0, c.drawn_bit_after) << c.turns;
    }
}

// One call moves the small camera, draws its view into a texture page and has to hand the main
// view back unchanged: position, scale and target screen are compared afterwards.
// GamF_BillboardMovies is gone after the call, while the other two flags stay.
TEST_F(Frame, PictureInPictureCamera)
{
    for (MapElement &c : w.map)
        c.Alt = 400;
    lqDisplay.MouseWindowX = 0;
    lqDisplay.MouseWindowY = 0;
    lqDisplay.MouseWindowWidth = 300;
    lqDisplay.MouseWindowHeight = 300;
    // The mouse rests in the middle of a 300 x 300 window, so it does not turn the camera. X moves
    // by exactly 128 and Z not at all.
    lqDisplay.MouseX = 150;
    lqDisplay.MouseY = 150;
    lqDisplay.RightHeld = 0;
    ingame.Flags = GamF_BillboardMovies | GamF_Unkn0040 | GamF_FlyBy;
    pip_camera = PipCamera{0x4000, 0x4000, 0, 512, 0};
    // From here on real pixels are needed, since the checks below read the page itself.
    w.stop_recording();
    const s32 xc = engn_xc;
    gproc3_unknsub2();
    // Yaw 512 flies along +x, 128 a frame; ground 400 * 256 >> 8: never
    // below 350.
    EXPECT_EQ(pip_camera.X, 0x4080);
    EXPECT_EQ(pip_camera.Z, 0x4000);
    EXPECT_EQ(pip_camera.Height, 350);
    EXPECT_EQ(ingame.Flags, GamF_Unkn0040 | GamF_FlyBy);
    EXPECT_EQ(engn_xc, xc);
    EXPECT_EQ(overall_scale, 64);
    EXPECT_EQ(vec_screen, screen.data());
    // The view was drawn into page 4: its region was cleared and floored.
    const u8 *page4 = w.pages[4].data();
    s32 changed = 0;
    // The view covers columns 64 to 159 and rows 160 to 223 of a page 256 bytes wide. An untouched
    // page byte reads 65, so all 96 * 64 = 6144 pixels must differ from it, while row 159 just
    // above must still hold it.
    for (s32 y = 160; y < 224; y++)
        for (s32 x = 64; x < 160; x++)
            changed += page4[y * 256 + x] != 65;
    EXPECT_EQ(changed, 96 * 64);
    EXPECT_EQ(page4[159 * 256 + 100], 65);

    // Past the right edge it comes back at the left.
    pip_camera.X = 0x8000 - 64;
    gproc3_unknsub2();
    EXPECT_EQ(pip_camera.X, 0);

    // The right button holds it in place while the mouse still turns it.
    lqDisplay.RightHeld = 1;
    // Left of the middle, 10 against 150, turns the camera by -16 in one frame.
    lqDisplay.MouseX = 10;
    gproc3_unknsub2();
    EXPECT_EQ(pip_camera.X, 0);
    EXPECT_EQ(pip_camera.Yaw, 512 - 16);
    // SetUp does not touch the mouse, so the button and position are put back for the tests that
    // follow.
    lqDisplay.RightHeld = 0;
    lqDisplay.MouseX = 150;
}

// The trapezoid's rows against a reference scan of the same quadrilateral:
// the x extent of the shape where every row starts.
TEST_F(Frame, FlybyRangesFollowTheTrapezoid)
{
    const s32 yaws[] = {0, 300, 700, 1024, 1500, 1900};
    const u16 areas[] = {24, 32, 88};
    for (u16 area : areas) {
        for (s32 yaw : yaws) {
            render_area_a = render_area_b = area;
            // The global keeps the yaw with five fraction bits; 2048 whole steps make a full turn.
            engn_cam_yaw = yaw << 5;
            engn_xc = engn_zc = 0x4000;
            FlybyCorner c[4];
            // Returns the index of the corner with the smallest Z, where the rows begin. The
            // assertion below checks this, because both the row numbers and the reference scan
            // count from that corner.
            s32 first = lvdraw_fill_bound_points(c);
            for (int i = 0; i < 4; i++)
                ASSERT_GE(c[i].Z, c[first].Z);
            // Rows are numbered from 1 to count, and count may be FLYBY_ROWS_MAX itself, so an
            // array of just that size would be too short.
            FloorRange r[FLYBY_ROWS_MAX + 2];
            s32 count = lvdraw_fill_ranges_x(first, r, c);
            s32 z_max = std::max({c[0].Z, c[1].Z, c[2].Z, c[3].Z});
            ASSERT_EQ(count, std::min(z_max - c[first].Z, (s32)FLYBY_ROWS_MAX));
            for (s32 k = 1; k <= count; k++) {
                double zm = c[first].Z + (k - 1);
                double lo = 1e9, hi = -1e9;
                for (int e = 0; e < 4; e++) {
                    // The & 3 joins the last corner back to the first, closing the shape.
                    const FlybyCorner &a = c[e], &b = c[(e + 1) & 3];
                    // A positive product means both ends lie on the same side of the row. With Z
                    // 10 and 20, row 15 gives -5 * 5 = -25 and is crossed; row 25 gives -15 * -5 =
                    // 75 and is not. Level edges are skipped because the next step divides by b.Z
                    // - a.Z; the edges that meet them supply the same corner points.
                    if ((a.Z - zm) * (b.Z - zm) > 0 || a.Z == b.Z)
                        continue;
                    double x = a.X + (b.X - a.X) * (zm - a.Z) / (double)(b.Z - a.Z);
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
                if (lo > hi)
                    continue;
                // Ranges are in map units, 256 to a cell, while the corners are in cells.
                double from = r[k].From / 256.0, to = r[k].To / 256.0;
                // A From of 0 or a To of 0x7F00 has been cut off at the map's edge. The reference
                // is not cut, so only ends inside the map are compared, to within 2.5 cells.
                if (r[k].From > 0) {
                    EXPECT_NEAR(from, lo, 2.5) << "area " << area << " yaw " << yaw << " row " << k;
                }
                if (r[k].To < 0x7F00) {
                    EXPECT_NEAR(to, hi, 2.5) << "area " << area << " yaw " << yaw << " row " << k;
                }
            }
            FloorRange f[FLYBY_ROWS_MAX + 2];
            // Widens each row to cover the next one too and adds a cell at the right. With rows
            // 1000..3000 and 800..3200 the first becomes 800..3456. The last row has no successor
            // and ends where the one before it does.
            filter_ranges_max_of_two(count, f, r);
            if (count > 1) {
                EXPECT_EQ(f[1].From, std::min(r[1].From, r[2].From));
                EXPECT_EQ(f[1].To, std::max(r[1].To, r[2].To) + 256);
                EXPECT_EQ(f[count].To, f[count - 1].To);
            }
        }
    }
}

// The fly-by at the largest render area walks all its rows and enlists a
// floor within the tile pool.
TEST_F(Frame, FlybyAtTheLargestRenderArea)
{
    render_area_a = render_area_b = 88;
    overall_scale = 40;
    engn_cam_yaw = 300 << 5;
    engn_cam_tilt = 40;
    engn_yc = 200;
    trace().clear();
    // Counts the tiles and empties the list without rasterising. The single trace entry expected
    // below shows that the fly-by does not go through the floor, star, explosion or HUD fakes.
    engine_frame_calls.DrawScreen = [] {
        trace().push_back("screen:" + std::to_string(next_floor_tile - 1));
        reset_drawlist();
    };
    prepare_drawlist();
    engine_draw_whole_screen_flyby();
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_NE(trace()[0], "screen:0");
    EXPECT_EQ(screen_position_face_render_cb, screen_position_face_render_null_callback);
}

// Every tile a fly-by frame enlists has its four corners where this frame
// projects the corner points of its cell, whatever way the camera looks.
TEST_F(Frame, FlybyTilesStandOnPointsProjectedThisFrame)
{
    render_area_a = render_area_b = 40;
    overall_scale = 40;
    // The minus binds before the mask, so this is 2048 - 125 = 1923.
    engn_cam_tilt = -125 & 0x7FF;
    engn_yc = 400;
    // An empty step leaves the tiles in the list, so they can be examined after the frame.
    engine_frame_calls.DrawScreen = [] {};
    s32 tiles = 0;
    for (s32 yaw = 0; yaw < 2048; yaw += 128) {
        SCOPED_TRACE(yaw);
        engn_cam_yaw = yaw << 5;
        prepare_drawlist();
        engine_draw_whole_screen_flyby();
        s32 wrong = 0;
        for (s16 i = 1; i < next_floor_tile; i++) {
            const FloorTile &t = game_floor_tiles[i];
            // Offset is the cell's place in the 128-wide map: 8252 gives column 60, row 64.
            const s32 cx = t.Offset % 128, cz = t.Offset / 128;
            // Corners run around the cell: (0,0), (1,0), (1,1), (0,1). The same order explains why
            // corner 2 of cell (59, 59) is corner 0 of cell (60, 60) in the light tests.
            const s32 dx[4] = {0, 1, 1, 0}, dz[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; k++) {
                const s32 x = (cx + dx[k]) * 256, z = (cz + dz[k]) * 256;
                ShEnginePoint p{};
                // Projects the corner afresh, as the frame should have done. The height is in
                // eighths of a map unit and is made relative to the camera, as x and z are. A tile
                // in column 127 has corners at x = 32768, off the map, hence the lookup for
                // clipped coordinates.
                const EighthHeight h = shpoint_compute_coord_y(&p, map_element_for_clipped_cords(x, z), x, z, 8);
                transform_shpoint_fpv(&p, x - engn_xc, eighths_from_camera(h), z - engn_zc);
                wrong += (t.X[k] != p.X || t.Y[k] != p.Y);
            }
            tiles++;
        }
        EXPECT_EQ(wrong, 0);
    }
    // Guards against an empty pass: the 16 yaws together must enlist more than 500 tiles each on
    // average.
    EXPECT_GT(tiles, 16 * 500);
}

struct Floor : Frame {
    // Tiles enlisted by the floor, by their cell.
    std::vector<const FloorTile *> tiles_of_cell(s32 cx, s32 cz)
    {
        std::vector<const FloorTile *> v;
        for (s16 i = 1; i < next_floor_tile; i++)
            if (w.tiles[(size_t)i].Offset == cz * 128 + cx)
                v.push_back(&w.tiles[(size_t)i]);
        return v;
    }
    // The type is tested before Child, because in other kinds of draw item the same number need
    // not be a floor tile. Returns 0 when no item refers to the tile.
    u8 kind_of_tile(s16 tile)
    {
        for (u16 i = 1; i < next_draw_item; i++)
            if ((game_draw_list[i].Type == DrIT_FLOOR_TILE || game_draw_list[i].Type == DrIT_FLOOR_TILE_B) &&
                game_draw_list[i].Child == (u16)tile)
                return game_draw_list[i].Type;
        return 0;
    }
    // Starts from an empty list, so repeated calls in one test do not add up.
    void floor()
    {
        reset_drawlist();
        prepare_drawlist();
        lvdraw_do_floor();
    }
};

TEST_F(Floor, TilesKindsModesAndShades)
{
    // Each special cell has its own column in row 64, so one floor pass covers all the cases and
    // cell (63, 64) serves as the plain one.
    MapElement *water = map_element(64, 64);
    water->FloorFlags = 0x10 | 0x20;
    MapElement *hidden = map_element(65, 64);
    hidden->FloorFlags = 0x80;
    MapElement *special = map_element(66, 64);
    // The two top bits are not part of the texture number, which comes out as 3. The 5 in the top
    // four bits of ColumnHead turns up as the tile's Ext.
    special->Texture = 0xC000 | 3;
    special->ColumnHead = 0x5000;
    MapElement *bare = map_element(67, 64);
    bare->Texture = 0;
    MapElement *bright = map_element(68, 64);
    bright->FloorFlags = 0x01 | 0x08;
    floor();
    EXPECT_EQ(next_floor_tile - 1, 24 * 23 - 1);  // all but the hidden cell
    EXPECT_EQ(word_19CC64, 0x4000 - 128 * 24);
    EXPECT_EQ(word_19CC66, 0x4000 - 128 * 24);

    const FloorTile *t = tiles_of_cell(63, 64).at(0);
    EXPECT_EQ(t->Mode, VEC_MODE_TEXTURE_SHADED);
    // The unary plus hands the macro a copy of the value. EXPECT_EQ takes its arguments by
    // reference, which a packed field cannot give.
    EXPECT_EQ(+t->Texture, 1u);
    // Shade 126 + 2 = 128: fade row 32 in every corner but the water's.
    EXPECT_EQ(+t->Shade[0], 16384);
    EXPECT_EQ(+t->Shade[0] << 7 >> 16, 32);
    EXPECT_EQ(map_element(63, 64)->Ambient, 16384 >> 9);

    const FloorTile *tw = tiles_of_cell(64, 64).at(0);
    EXPECT_EQ(tw->Mode, VEC_MODE_GHOST_TEXTURE_SHADED_REV);
    EXPECT_NE(+tw->Shade[0], 16384);  // the wobble's shade
    EXPECT_TRUE(tiles_of_cell(65, 64).empty());

    const FloorTile *ts = tiles_of_cell(66, 64).at(0);
    EXPECT_EQ(+ts->Texture, 3u);
    EXPECT_EQ(ts->Ext, 5);
    EXPECT_EQ(ts->Flags & 1, 1);
    EXPECT_EQ(kind_of_tile((s16)(ts - w.tiles.data())), DrIT_FLOOR_TILE_B);
    EXPECT_EQ(kind_of_tile((s16)(t - w.tiles.data())), DrIT_FLOOR_TILE);

    const FloorTile *tb = tiles_of_cell(67, 64).at(0);
    EXPECT_EQ(tb->Mode, VEC_MODE_SHADED_COLOUR);
    EXPECT_EQ(tb->Col, colour_grey2);
    const FloorTile *tr = tiles_of_cell(68, 64).at(0);
    // The brightest value a corner gets on this path, well above the plain 16384.
    EXPECT_EQ(+tr->Shade[2], 0x3F00);
    EXPECT_EQ(tr->Flags, 0x01 | 0x08 | 0x02);

    // Hidden cells show in perspective 2; perspective 1 flattens the water.
    game_perspective = 2;
    floor();
    EXPECT_EQ(tiles_of_cell(65, 64).size(), 1u);
    game_perspective = 1;
    floor();
    EXPECT_EQ(+tiles_of_cell(64, 64).at(0)->Shade[0], 16384);
}

TEST_F(Floor, FlatFloorAndWaftingGround)
{
    for (MapElement &c : w.map)
        c.Alt = 300;
    floor();
    const s16 y_high = tiles_of_cell(60, 60).at(0)->Y[0];
    // With perspective still 1, the map is later lowered from 300 to 0 and the tile must stay at
    // y_flat, so the flat floor ignores altitude altogether.
    game_perspective = 1;
    floor();
    const s16 y_flat = tiles_of_cell(60, 60).at(0)->Y[0];
    EXPECT_GT(y_flat, y_high);  // lower ground shows lower on the screen
    for (MapElement &c : w.map)
        c.Alt = 0;
    floor();
    EXPECT_EQ(+tiles_of_cell(60, 60).at(0)->Y[0], y_flat);
}

TEST_F(Floor, SuperQuickLightOnAGridCorner)
{
    // Corner of cell (60, 60): map (15360, 15360).
    apply_super_quick_light(15360, 15360, 20);
    s32 col, row;
    ASSERT_TRUE(super_quick_light_grid_pos(60, 60, &col, &row));
    // The grid is stored row by row, 25 points to a row.
    EXPECT_EQ(super_quick_light[row * 25 + col], 20);
    apply_super_quick_light(15360, 15360, 100);
    EXPECT_EQ(super_quick_light[row * 25 + col], 52);  // 20 + at most 32
    floor();
    // Each unit of light adds 256 to the corner's shade: 16384 + 256 * 52 = 29696. Cell (63, 63),
    // three cells off, keeps its 16384.
    EXPECT_EQ(+tiles_of_cell(60, 60).at(0)->Shade[0], 16384 + 256 * 52);
    EXPECT_EQ(+tiles_of_cell(59, 59).at(0)->Shade[2], 16384 + 256 * 52);  // the same point
    EXPECT_EQ(+tiles_of_cell(63, 63).at(0)->Shade[0], 16384);
    clear_super_quick_lights();
    EXPECT_EQ(super_quick_light[row * 25 + col], 0);
}

// A light a few units from a corner, however strong, adds at most 32 to it:
// the corner is lit, never turned black.
TEST_F(Floor, LightBesideACornerLightsItAtMostByThirtyTwo)
{
    struct Case {
        s16 dx, dz;
        u16 intensity;
    };
    // Intensity 20 adds just 20 when it falls on the corner itself, as the test above shows, yet
    // one unit beside it already reaches the cap of 32. The 65535 cases try the largest u16, with
    // and without a distance.
    const Case cases[] = {{3, 0, 100}, {1, 1, 20}, {0, 2, 255}, {5, 4, 1000}, {1, 0, 65535}, {0, 0, 65535}};
    s32 col, row;
    ASSERT_TRUE(super_quick_light_grid_pos(60, 60, &col, &row));
    for (const Case &c : cases) {
        // Lights add up, so without this the second case would already exceed 32.
        clear_super_quick_lights();
        apply_super_quick_light((s16)(15360 + c.dx), (s16)(15360 + c.dz), c.intensity);
        EXPECT_EQ(super_quick_light[row * 25 + col], 32) << c.dx << "," << c.dz << " at " << c.intensity;
        floor();
        EXPECT_EQ(+tiles_of_cell(60, 60).at(0)->Shade[0], 16384 + 256 * 32) << c.dx << "," << c.dz;
    }
    clear_super_quick_lights();
}

TEST_F(Floor, MapEdgesShareTheLightOriginAndStopAtTheLastColumn)
{
    // Near the top left corner: the grid starts at row 0, column -8.
    engn_xc = engn_zc = 1024;
    // The points are the corners of cells (3, 2) and (3, 10). The lights are placed before the
    // floor is drawn, so both have to work out the same grid origin. Rows are held at 0, while
    // columns start at 1024 - 3072 = -2048, which is column -8.
    apply_super_quick_light(768, 512, 10);
    apply_super_quick_light(768, 2560, 10);
    floor();
    EXPECT_EQ(word_19CC66, 0);
    EXPECT_EQ(word_19CC64, 1024 - 128 * 24);
    EXPECT_EQ(+tiles_of_cell(3, 2).at(0)->Shade[0], 16384 + 256 * 10);
    EXPECT_EQ(+tiles_of_cell(3, 10).at(0)->Shade[0], 16384 + 256 * 10);
    EXPECT_EQ(+tiles_of_cell(6, 2).at(0)->Shade[0], 16384);
    EXPECT_TRUE(tiles_of_cell(0, 0).size() == 1);
    clear_super_quick_lights();

    // Near the right edge: the row ends with the tile at x = 0x7FFF (cell
    // 127 again); the right corners of the last column use the zeroed cell
    // (shade 0 + 2).
    engn_xc = 0x7F00;
    engn_zc = 0x4000;
    floor();
    std::vector<const FloorTile *> last = tiles_of_cell(127, 64);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(+last[0]->Shade[0], 16384);
    // A corner's shade is the cell's value plus 2, times 128: (0 + 2) * 128 = 256 for the zeroed
    // cell, against (126 + 2) * 128 = 16384 inside the map.
    EXPECT_EQ(+last[0]->Shade[1], 256);
    EXPECT_EQ(+last[0]->Shade[2], 256);
    EXPECT_EQ(+last[1]->Shade[0], 256);
    s32 row_tiles = 0;
    for (s16 i = 1; i < next_floor_tile; i++)
        row_tiles += w.tiles[(size_t)i].Offset / 128 == 64;
    EXPECT_EQ(row_tiles, 128 - 115 + 1);
}

// Up to depth 3000 the shade is whole; over the next 512 units it falls by 1/512 a unit. Depth
// 3001 leaves 511/512, depth 3511 leaves 1/512 of 16384 = 32, and from 3512 on it is 0.
TEST_F(Floor, FlybyFading)
{
    struct Case {
        s32 depth;
        s16 expected;
    } cases[] = {
        {0, 16384}, {3000, 16384}, {3001, (s16)((16384 * 511) >> 9)}, {3511, 32}, {3512, 0}, {9000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(calculate_shpoint_shade_fading(128, 0, c.depth), c.expected) << c.depth;
    // 300 * 128 = 38400 would not fit an s16, so the result stops at 0x7F00 = 32512.
    EXPECT_EQ(calculate_shpoint_shade(300, 0, 0), 0x7F00);
}

TEST_F(Floor, FullTilePoolEndsRowsAndKeepsWhatWasEnlisted)
{
    // The limit is the index at which enlisting stops. As numbering starts at 1, a limit of 31
    // leaves room for 30 tiles.
    floor_tiles_limit = 31;
    floor();
    EXPECT_EQ(next_floor_tile, 31);
    // A global that SetUp does not set, so it is put back here for later tests.
    floor_tiles_limit = 18000;
}

}  // namespace

::testing::Environment *const frame_env = add_temp_dir_log_env("frame");

// The sample city's floor from a camera above the agents' start, through the
// real rasterisers into a 320 x 200 screen with the sample's colour tables.
#include "fx_map.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "fx_texture.h"
#include "golden.h"
#include "lqpalette.h"

namespace {

// The sample's pond is drawn as water: its surface wobbles as the frames go
// by, while the grass beside it stays still.
TEST_F(Frame, SamplePondWobblesAndTheGrassBesideItStaysStill)
{
    const FxMap m = fx_map_sample();
    struct Case {
        const char *what;
        s32 cx, cz;
        bool wobbles;
    } cases[] = {
        {"pond", FX_MAP_POND_X1 + 1, FX_MAP_POND_Z1 + 1, true},
        {"grass", FX_MAP_POND_X1 - 2, FX_MAP_POND_Z1 + 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const MapElement &cell = m.Cells[(size_t)(c.cz * 128 + c.cx)];
        std::set<s32> heights;
        s32 shaded = 0;
        for (u32 step = 0; step < 32; step++) {
            render_anim_turn = step << 8;
            // A fresh point each step, so that a WobbleShade from an earlier step cannot be
            // counted again.
            ShEnginePoint pt{};
            heights.insert(shpoint_compute_coord_y(&pt, &cell, c.cx * 256, c.cz * 256, 4).raw());
            shaded += pt.WobbleShade != 0;
        }
        EXPECT_EQ(heights.size() > 1, c.wobbles);
        EXPECT_EQ(shaded > 0, c.wobbles);
        if (!c.wobbles) {
            EXPECT_EQ(*heights.begin(), 8 * cell.Alt);
        }
    }
    render_anim_turn = 0;
}

TEST_F(Frame, SampleCityFloorPicture)
{
    FxMap m = fx_map_sample();
    std::copy(m.Cells.begin(), m.Cells.end(), w.map.begin());
    // Only the ground is wanted. The column and thing heads copied with the cells would point into
    // lists that this world has not been filled with.
    for (MapElement &c : w.map)
        c.ColHead = c.MapwhoHead = 0;
    // The texture table is sized for the sample first, so that the copy on the next line fits.
    w.give(w.textures, game_textures, (u32)m.FloorTextures.size(), &game_textures_limit);
    std::copy(m.FloorTextures.begin(), m.FloorTextures.end(), w.textures.begin());
    for (int p = 0; p < FX_TEXTURE_PAGES; p++) {
        FxBytes page = fx_texture_page(p);
        std::copy(page.begin(), page.end(), w.pages[(size_t)p].begin());
    }
    FxBytes fade = fx_fade_table(fx_make_sample_palette());
    std::copy(fade.begin(), fade.end(), pixmap.fade_table);
    w.stop_recording();
    std::fill(screen.begin(), screen.end(), 0);
    // Takes out the recording fakes that SetUp installed, so the frame runs with its default
    // calls.
    engine_frame_calls_reset();
    ingame.Flags = GamF_Unkn0040;
    engn_xc = 62 * 256;
    engn_zc = 72 * 256;
    overall_scale = 110;
    engn_cam_yaw = 300 << 5;
    render_area_a = render_area_b = 32;
    prepare_drawlist();
    engine_draw_whole_screen_top_down();

    // Coarse checks on the picture before the exact comparison. Of 64000 pixels fewer than 6400
    // may still be the 0 the screen was filled with, at least 16 colours must occur, and no single
    // one may reach 38400 pixels, which rules out a blank or nearly uniform view.
    std::vector<s32> hist(256, 0);
    for (u8 b : screen)
        hist[b]++;
    const s32 total = (s32)screen.size();
    s32 distinct = 0, most = 0;
    for (s32 n : hist) {
        distinct += n > 0;
        most = std::max(most, n);
    }
    EXPECT_LT(hist[0], total / 10) << "the floor covers most of the view";
    EXPECT_GE(distinct, 16);
    EXPECT_LT(most, total * 6 / 10);
    EXPECT_TRUE(golden_matches("engine_sample_floor", screen.data(), 320, 200, 320, golden_palette().data()));
}

}  // namespace
