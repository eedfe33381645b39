// The camera and its projection, the matrices, the colour lookups, the
// textures, the template objects and the draw list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "alloc_count.h"
#include "display.h"
#include "enginbckt.h"
#include "engincam.h"
#include "enginprim.h"
#include "engintxtr.h"
#include "fx_bytes.h"
#include "fx_primveh.h"
#include "kv_log_env.h"
#include "lqscreen.h"
#include "matrix.h"
#include "memory_table.h"
#include "object_pools.h"
#include "poly.h"
#include "renderer.h"

namespace {

// The world and renderer arrays at their default capacities, in the test's
// own buffers.
struct World : testing::Test, ObjectPools {
    // The buffers behind the renderer's global pointers. They are members, so they live until the
    // test object is destroyed, after TearDown.
    std::vector<ObjectFace3> special3;
    std::vector<ObjectFace4> special4;
    std::vector<DrawItem> items;
    std::vector<ScreenPoint> spoints;
    std::vector<SortSprite> sprites;
    std::vector<SortLine> lines;
    std::vector<FloorTile> tiles;

    void SetUp() override
    {
        give_objects({2000, 20000, 15000, 10000, 10000, 4000, 4512});
        give_prims();
        give(special3, game_special_obj_faces3, 1400);
        give(special4, game_special_obj_faces4, 1400);
        game_special_obj_faces3_limit = game_special_obj_faces4_limit = 1400;
        give(items, game_draw_list, 45001);
        // Item 0 stands for the end of a bucket's list and is not handed out, so a limit of 45001
        // leaves 45000 usable items.
        draw_items_limit = 45001;
        give(spoints, game_screen_point_pool, 45000);
        screen_points_limit = 45000;
        give(sprites, game_sort_sprites, 4001);
        sort_sprites_limit = 4001;
        give(lines, game_sort_lines, 4001);
        sort_lines_limit = 4001;
        give(tiles, game_floor_tiles, 18000);
        floor_tiles_limit = 18000;
        next_anim_tmap = ANIM_TMAP_FIRST_ANIMATED;
        std::memset(word_19CB58, 0, sizeof(word_19CB58));
        unkn2_pos_x = unkn2_pos_y = unkn2_pos_z = 64;
        // A bucket holds the number of its first item, and 0 means empty, so clearing the memory
        // empties every bucket.
        std::memset(buckets, 0, sizeof(buckets));
        reset_drawlist();
    }
    // Runs before the member vectors are destroyed, so the table is reset while the buffers it was
    // given still exist.
    void TearDown() override { reset_memory_table(); }
};

void set_screen(s32 w, s32 h)
{
    lqDisplay.GraphicsScreenWidth = w;
    lqDisplay.GraphicsScreenHeight = h;
}

// The yaw comes in units 32 times coarser than engn_cam_yaw holds: 300 is stored as 9600. The
// perspective is always set to 0 here, so a test that wants another must set it after this call.
void set_camera(s32 yaw, s32 tilt, u16 scale, s32 ww, s32 wh)
{
    engn_cam_yaw = yaw << 5;
    engn_cam_tilt = tilt;
    overall_scale = scale;
    vec_window_width = ww;
    vec_window_height = wh;
    game_perspective = 0;
    // These follow the assignments above because what they prepare for the projection depends on
    // the angles, the scale and the window size.
    transform_reinit_camera();
    transform_reinit_vec_window();
}

}  // namespace

// Camera ---------------------------------------------------------------------

TEST(CameraView, ZoomTableAndRanges)
{
    const s16 initial[ZOOM_LEVELS_COUNT] = {256, 256, 256, 256, 256, 251, 240, 229, 218, 207, 196, 185, 175, 171,
        166, 162, 158, 154, 150, 146, 142, 141, 140, 139, 138, 137, 136, 135};
    // The limits 127 and 260 lie outside the table's own span of 256 down to 135, so no entry is
    // cut by them.
    zoom_update(127, 260);
    for (int i = 0; i < ZOOM_LEVELS_COUNT; i++)
        EXPECT_EQ(zoom_levels[i], initial[i]) << i;
    EXPECT_EQ(get_zoom_from_range_bloks(0), 256);
    EXPECT_EQ(get_zoom_from_range_bloks(27), 135);
    // With both limits equal, every level is forced to that one value.
    zoom_update(200, 200);
    for (s16 z : zoom_levels)
        EXPECT_EQ(z, 200);
    // The table is global, so the usual limits are put back for the tests that follow.
    zoom_update(127, 260);
}

TEST(CameraView, RenderArea)
{
    // Odd sizes go up to the next even one, and the result is held between 2 and 88. So 3 gives 4,
    // while 89 would give 90 and is cut to 88.
    struct {
        s32 in, out;
    } bounds[] = {{1, 2}, {2, 2}, {3, 4}, {87, 88}, {88, 88}, {89, 88}, {-5, 2}};
    for (auto c : bounds)
        EXPECT_EQ(bound_render_area(c.in), c.out) << c.in;
    struct {
        s32 w, h, zoom, area;
    } areas[] = {{640, 480, 256, 32}, {320, 200, 256, 26}};
    for (auto c : areas) {
        set_screen(c.w, c.h);
        EXPECT_EQ(get_render_area_for_zoom((s16)c.zoom), c.area) << c.w;
    }
    set_screen(320, 200);
    // A screen 320 wide leaves the zoom as it is. At 800 wide the factor is 800 / 320 = 2.5, so
    // 240 becomes 600, and unscaling takes 600 back to 240.
    EXPECT_EQ(get_scaled_zoom(240), 240);
    set_screen(800, 600);
    EXPECT_EQ(get_scaled_zoom(240), 600);
    EXPECT_EQ(get_unscaled_zoom(600), 240);
}

TEST(CameraView, ProjectionClampsAndFlags)
{
    set_camera(0, 0, 256, 320, 200);
    engn_yc = 0;
    // At this camera and scale 8 world units make one pixel, counted from the window's centre at
    // 160, 100: x 1280 lands at 160 + 160 = 320. World y points up and screen y down, so y -800
    // lands at 100 + 100 = 200. Flag 0x40 marks a projected point, and 1, 2, 4 and 8 add off to
    // the left, right, top and bottom.
    struct {
        s32 x, y, z;
        s32 sx, sy;
        u8 flags;
    } cases[] = {
        {0, 0, 0, 160, 100, 0x40},
        {1280, 0, 0, 320, 100, 0x42},         // exactly the window width: outside
        {-1000000, 0, 0, -2560, 100, 0x41},   // far left, clamped
        {1000000, 0, 0, 5120, 100, 0x42},     // far right, clamped
        {0, 1000000, 0, 160, -2560, 0x44},
        {0, -800, 0, 160, 200, 0x48},         // exactly the window height: outside
    };
    for (auto c : cases) {
        EnginePoint p{};
        p.X3d = c.x, p.Y3d = c.y, p.Z3d = c.z;
        transform_point(&p);
        EXPECT_EQ(p.X, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(p.Y, c.sy) << c.x << "," << c.y;
        EXPECT_EQ(p.Flags, c.flags) << c.x << "," << c.y;
        // The short form of the point goes through its own function and must give the same place
        // and flags.
        ShEnginePoint sp;
        transform_shpoint(&sp, c.x, c.y, c.z);
        EXPECT_EQ(sp.X, c.sx);
        EXPECT_EQ(sp.Y, c.sy);
        EXPECT_EQ(sp.Flags, c.flags);
    }
    // Perspective 5 leaves near depths undivided.
    game_perspective = 5;
    set_camera(0, 512, 256, 320, 200);
    // Set once more because set_camera has just put the perspective back to 0.
    game_perspective = 5;
    ShEnginePoint sp;
    // A tilt of 512 is a quarter turn, so the height given becomes the depth. 1024 is near enough
    // to stay as it is.
    transform_shpoint(&sp, 0, 1024, 0);
    EXPECT_EQ(sp.Z, 1024);
    transform_shpoint(&sp, 0, 4096, 0);
    // Further out the depth is squeezed as Z * 0x4000 / (Z + 0x4000): 4096 * 16384 / 20480 gives
    // 3276 in whole numbers.
    EXPECT_EQ(sp.Z, 4096 * 0x4000 / (4096 + 0x4000));
    // The perspective is global and would bend the projections of later tests.
    game_perspective = 0;
}

TEST(CameraView, GroundUnderTheScreenInvertsTheProjection)
{
    struct {
        s32 yaw, tilt;
        u16 scale;
    } cams[] = {{0, -172, 256}, {300, -172, 295}, {1024, -300, 200}, {1700, -100, 400}};
    int checked = 0;
    for (auto c : cams) {
        set_camera(c.yaw, c.tilt, c.scale, 640, 480);
        engn_yc = 0;
        // Six values of x and five of z give 30 ground points for each camera, 120 in all, before
        // those off the window are left out.
        for (s32 x = -2000; x <= 2000; x += 700)
            for (s32 z = -2000; z <= 2000; z += 900) {
                ShEnginePoint sp;
                transform_shpoint(&sp, x, 0, z);
                if (sp.Flags != EPF_PROJECTED)
                    continue;  // off the window
                s32 gx, gz;
                transform_screen_to_map_isometric(&gx, &gz, sp.X, sp.Y);
                // The ground found lies under the same pixel, within 2.
                ShEnginePoint back;
                // The comparison is made in pixels, not in ground units, because several ground
                // units fall on one pixel and the exact x and z cannot be won back.
                transform_shpoint(&back, gx, 0, gz);
                EXPECT_NEAR(back.X, sp.X, 2) << c.yaw << " " << x << "," << z;
                EXPECT_NEAR(back.Y, sp.Y, 2) << c.yaw << " " << x << "," << z;
                checked++;
            }
    }
    // Guards against a test that passes empty: if nearly all points fell off the window, the loops
    // would compare nothing.
    EXPECT_GT(checked, 40);
    // Tilt with sine 0, and a scale of 0: the camera itself.
    for (auto c : {std::pair<s32, u16>{0, 256}, {-172, 0}}) {
        set_camera(0, c.first, c.second, 640, 480);
        // Starts from 7 so that a function that left its outputs unwritten would be noticed.
        // Ground positions are relative to the camera, so 0, 0 is the camera.
        s32 gx = 7, gz = 7;
        transform_screen_to_map_isometric(&gx, &gz, 10, 10);
        EXPECT_EQ(gx, 0);
        EXPECT_EQ(gz, 0);
    }
}

TEST(CameraView, RenderAreaTestAndBackup)
{
    // The camera is cut down to its cell corner, 0x1000 and 0x2000. An area of 24 cells reaches 24
    // * 256 / 2 = 3072 from there, and that distance itself still counts as inside.
    engn_xc = 0x1080, engn_zc = 0x2080;
    render_area_a = render_area_b = 24;
    EXPECT_TRUE(area_overlaps_render_area(0x1000 + 3072, 0x2000, 0));
    EXPECT_FALSE(area_overlaps_render_area(0x1000 + 3073, 0x2000, 0));
    // An extent of 1 brings in a point one unit beyond the high edge. Beyond the low edge even an
    // extent of 100 does not help.
    EXPECT_TRUE(area_overlaps_render_area(0x1000 + 3073, 0x2000, 1));
    EXPECT_FALSE(area_overlaps_render_area(0x1000 - 3073, 0x2000, 100));
    CameraBackup b;
    camera_save_backup_state(&b);
    // Spoils the globals after saving, so the values compared below can only have come from the
    // backup.
    engn_xc = 5, overall_scale = 99, render_area_b = 2;
    camera_load_backup_state(&b);
    EXPECT_EQ(engn_xc, 0x1080);
    EXPECT_EQ(render_area_b, 24);
}

// Matrices -------------------------------------------------------------------

TEST(Matrix, RotateObjAtQuarterTurns)
{
    // In the matrices 0x4000 stands for 1, and 2048 angle units make a full turn, so 512 is a
    // quarter and 1024 a half. The first angle turns about x, the second about y and the third
    // about z, as the row and column left at 0x4000 show.
    struct {
        s16 a1, a2, a3;
        s32 m[9];
    } cases[] = {
        {0, 0, 0, {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000}},
        {0, 512, 0, {0, 0, 0x4000, 0, 0x4000, 0, -0x4000, 0, 0}},
        {0, 1024, 0, {-0x4000, 0, 0, 0, 0x4000, 0, 0, 0, -0x4000}},
        {512, 0, 0, {0x4000, 0, 0, 0, 0, -0x4000, 0, 0x4000, 0}},
        {0, 0, 1024, {-0x4000, 0, 0, 0, -0x4000, 0, 0, 0, 0x4000}},
    };
    for (auto c : cases) {
        LocalMat m;
        rotate_obj(c.a1, c.a2, c.a3, &m);
        // The nine expected values are listed row by row: i = 5 is row 1, column 2. One unit of
        // difference is allowed for rounding of the sines.
        for (int i = 0; i < 9; i++)
            EXPECT_NEAR(m.R[i / 3][i % 3], c.m[i], 1) << c.a1 << "," << c.a2 << "," << c.a3 << " m" << i;
    }
}

TEST(Matrix, AxisTurnKeepsOrthonormalAndZeroStepsChangeNothing)
{
    // This is no rotation matrix, so any straightening or rescaling done on a turn of zero would
    // change its bytes.
    LocalMat m{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    LocalMat before = m;
    rotate_object_axis(&m, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
    matrix_identity_fill(&m);
    rotate_object_axis(&m, 20, -10, 5);
    for (int k = 0; k < 3; k++) {
        s64 len = 0;
        for (int r = 0; r < 3; r++)
            len += (s64)m.R[r][k] * m.R[r][k];
        // The squared length of each column should stay at 0x4000 squared. The margin of 0x4000 *
        // 16 lets a length stray by about 8 units out of 16384.
        EXPECT_NEAR((double)len, (double)0x4000 * 0x4000, 0x4000 * 16.0) << k;
    }
    MatVec3 v{1, 2, 3}, out;
    matrix_identity_fill(&m);
    matrix_transform(&out, &m, &v);
    // The product is not scaled down again: under an identity matrix, 2 comes out as 2 * 0x4000 =
    // 32768.
    EXPECT_EQ(out.Y, 2 * 0x4000);
}

// Colours --------------------------------------------------------------------

TEST(Colours, BlinkAndBrightness)
{
    // A grey ramp from 0 to 63, four entries to each shade. Entries 1 and 2 are then made pure
    // yellow and pure red, so the search for the nearest colour has one clear answer for each.
    std::vector<u8> pal(768);
    for (int i = 0; i < 256; i++)
        pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = (u8)(i / 4);
    pal[3 * 1] = 63, pal[3 * 1 + 1] = 63, pal[3 * 1 + 2] = 0;  // yellow
    pal[3 * 2] = 63, pal[3 * 2 + 1] = 0, pal[3 * 2 + 2] = 0;   // red
    // The palette pointer is global and is aimed at local buffers from here on, so it must be put
    // back before the test ends.
    u8 *saved = display_palette;
    display_palette = pal.data();
    setup_color_lookups();
    EXPECT_EQ(colour_lookup[5], 1);
    EXPECT_EQ(colour_lookup[2], 2);
    u8 y0 = colour_lookup[COLOUR_BLINK_YELLOW], r0 = colour_lookup[COLOUR_BLINK_RED];
    // Each update flips the blinking entries between two colours, so the second update has to
    // bring the first colour back.
    update_unkn_changing_colors();
    u8 y1 = colour_lookup[COLOUR_BLINK_YELLOW], r1 = colour_lookup[COLOUR_BLINK_RED];
    update_unkn_changing_colors();
    EXPECT_NE(y0, y1);
    EXPECT_EQ(colour_lookup[COLOUR_BLINK_YELLOW], y0);
    EXPECT_NE(r0, r1);
    // Yellow alternates with colour 0. Which of the two comes first is left open, and only the
    // pair is checked.
    EXPECT_TRUE((y0 == colour_lookup[5] && y1 == colour_lookup[0]) || (y1 == colour_lookup[5] && y0 == colour_lookup[0]));

    // The sum of start and delta is held between -63 and 63: 60 + 10 = 70 is stored as 63. A sum
    // of 0 must leave the palette exactly as it was.
    struct {
        s16 start, delta, stored;
    } clamps[] = {{0, -64, -63}, {0, 64, 63}, {60, 10, 63}, {0, 0, 0}};
    for (auto c : clamps) {
        // A fresh copy for each row, since the brightness is applied to the palette in place and
        // would otherwise add up from row to row.
        std::vector<u8> p = pal;
        display_palette = p.data();
        momentary_brightness = c.start;
        change_brightness_from_normal(c.delta);
        EXPECT_EQ(momentary_brightness, c.stored);
        if (c.stored == 0) {
            EXPECT_EQ(p, pal);
        }
    }
    // Black under -63 moves by (-63 * 8) >> 6 = -8: clamped at 0; a mid grey by
    // the full offset; white brightens less.
    u8 one[9] = {0, 0, 0, 20, 20, 20, 50, 50, 50};
    std::vector<u8> p(768, 0);
    std::memcpy(p.data(), one, 9);
    momentary_brightness = -63;
    palette_apply_brightness(p.data());
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 0);
    std::memcpy(p.data(), one, 9);
    momentary_brightness = 10;
    palette_apply_brightness(p.data());
    // The grey of 20 gets the full 10 and becomes 30. The grey of 50 has a component sum of 150,
    // so it gets only (10 * 25) >> 6 = 3 and becomes 53.
    EXPECT_EQ(p[3], 30);
    EXPECT_EQ(p[6], 50 + ((10 * (150 - 125)) >> 6));
    // Leaves no brightness behind for later tests, and the saved palette goes back before the
    // local ones are destroyed.
    momentary_brightness = 0;
    display_palette = saved;
}

// Textures -------------------------------------------------------------------

TEST(Textures, NumbersPagesAndCells)
{
    u8 page, u, v;
    // A page holds 64 cells, 8 to a row, each 32 texels wide and high. 100 = 64 + 36 is page 1,
    // cell 36, and 36 = 4 * 8 + 4 is row 4, column 4, so u and v are both 4 * 32 = 128.
    texture_index_to_page_u_v(&page, &u, &v, 100);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(u, 128);
    EXPECT_EQ(v, 128);
    EXPECT_EQ(texture_page_u_v_to_index(1, 128, 128), 100);
}

TEST_F(World, WalkClassesAndQueries)
{
    std::memset(textwalk_data, 0, sizeof(textwalk_data));
    textwalk_data[2 * 64 + 0] = 0x1B;  // corners: 3, 2, 1, 0
    FloorTexture &t = game_textures[5];
    t = FloorTexture{};
    t.U0 = 0, t.V0 = 0, t.U1 = 31, t.V1 = 0, t.U2 = 31, t.V2 = 31, t.U3 = 0, t.V3 = 31, t.Page = 2;
    next_floor_texture = 6;
    // The cell's byte lists its corners row by row, while the texture's corners run around the
    // square. Corner 2, at the lower right, therefore gets the byte's last class, 0, and corner 3,
    // at the lower left, gets 1.
    EXPECT_EQ(get_my_texture_bits(5), 3 | 2 << 2 | 0 << 4 | 1 << 6);
    EXPECT_TRUE(my_texture_is_only_using_index(5, 0));
    EXPECT_FALSE(my_texture_is_only_using_index(5, 1));
    size_t mark = log_mark();
    // Page 18 is one past the last page with walk classes. It and a texture number not in use both
    // give 0 and a log line instead of a read outside the table.
    t.Page = 18;
    EXPECT_EQ(get_my_texture_bits(5), 0);
    EXPECT_EQ(get_my_texture_bits(60000), 0);
    EXPECT_FALSE(my_texture_is_only_using_index(5, 64));
    std::string log = log_since(mark);
    EXPECT_NE(log.find("KRVN: get_my_texture_bits: Floor texture 5 names page 18"), std::string::npos);
    EXPECT_NE(log.find("KRVN: get_my_texture_bits: Floor texture 60000 beyond"), std::string::npos);
    // One corner turn moves corner 1 to corner 0.
    t.Page = 2;
    rotate_texture(5);
    // Each corner takes the coordinates of the next one, and the last takes those of the first: U0
    // is now the old U1, 31, and V3 the old V0, 0.
    EXPECT_EQ(t.U0, 31);
    EXPECT_EQ(t.V3, 0);
}

TEST_F(World, WalkClassFile)
{
    FxBytes good = fx_textwalk_bytes();
    ASSERT_EQ(fx_write_file(".", "data/textwalk.dat", good), 1);
    EXPECT_EQ(read_textwalk(), 1);
    // 0xAA holds class 2 in each of its four two-bit corners.
    EXPECT_EQ(textwalk_data[FX_WATER_CELL_FIRST], 0xAA);
    // One byte short of 18 pages of 64 cells, which is 1152. The length is checked before any cell
    // is stored, so the table still holds the first file's classes.
    FxBytes short_file(1151, 0x33);
    ASSERT_EQ(fx_write_file(".", "data/textwalk.dat", short_file), 1);
    size_t mark = log_mark();
    EXPECT_EQ(read_textwalk(), -1);
    EXPECT_NE(log_since(mark).find("have bad length 1151"), std::string::npos);
    EXPECT_EQ(textwalk_data[0], good[0]) << "the refused file is not taken";
}

TEST_F(World, AnimationTiming)
{
    // No record is known as damaged yet: the one made so below is logged.
    animate_textures_reset_log();
    // Each texture gets a U0 of ten times its number, so the value shown by texture 4 tells which
    // frame was last copied into it.
    for (u16 i = 1; i <= 4; i++)
        game_textures[i].U0 = (u8)(10 * i);
    next_floor_texture = 5;
    next_anim_tmap = 11;
    AnimTmap &a = game_anim_tmaps[10];
    a = AnimTmap{};
    // Texture 4 is the one the faces show, and the frames are the textures copied over it. Until
    // the first change it keeps its own 40, not the 10 of frame 0.
    a.Texture = 4;
    a.Frames[0] = 1, a.Frames[1] = 2, a.Frames[2] = 3;
    a.FrameDelays[0] = a.FrameDelays[1] = a.FrameDelays[2] = 3;
    a.LastFrame = 2;
    // Record 9 would animate at once if it were walked.
    game_anim_tmaps[9] = a;
    game_anim_tmaps[9].Texture = 1;
    render_anim_speed = 80;
    std::vector<u8> shown;
    for (int step = 0; step < 28; step++) {
        animate_textures();
        shown.push_back(game_textures[4].U0);
    }
    // Frame 1 at step 7, 2 at 14, 0 at 21, 1 at 28.
    EXPECT_EQ(shown[5], 40);
    EXPECT_EQ(shown[6], 20);
    EXPECT_EQ(shown[13], 30);
    EXPECT_EQ(shown[20], 10);
    EXPECT_EQ(shown[27], 20);
    // Texture 1 is what record 9 would have animated. Its untouched value shows that the walk
    // starts at record 10.
    EXPECT_EQ(game_textures[1].U0, 10);
    // A record with frames beyond the textures in use is skipped.
    a.Frames[1] = 4000;
    // The current frame is a good one again. The record is refused all the same, because a later
    // frame in its range is bad, and its timer does not move.
    a.CurrentFrame = 0, a.Timer = 0;
    size_t mark = log_mark();
    for (int step = 0; step < 8; step++)
        animate_textures();
    EXPECT_EQ(a.Timer, 0);
    EXPECT_NE(log_since(mark).find("Animated texture 10"), std::string::npos);
}

// Two damaged records are logged once each, however many frames pass.
TEST_F(World, DamagedAnimationsAreLoggedOncePerRecord)
{
    animate_textures_reset_log();
    next_floor_texture = 5;
    next_anim_tmap = 13;
    // Records 10 to 12 start out sound, each with a single frame. Only 10 and 12 are spoiled
    // below, so 11 must stay out of the log.
    for (u16 i = 10; i < next_anim_tmap; i++) {
        game_anim_tmaps[i] = AnimTmap{};
        game_anim_tmaps[i].Texture = 4;
        game_anim_tmaps[i].Frames[0] = 1;
    }
    game_anim_tmaps[10].Frames[0] = 4000;
    // The highest valid frame index is ANIM_TMAP_FRAMES - 1, so this is the first value out of
    // range.
    game_anim_tmaps[12].LastFrame = ANIM_TMAP_FRAMES;
    const size_t mark = log_mark();
    for (int frame = 0; frame < 3; frame++)
        animate_textures();
    const std::string log = log_since(mark);
    size_t lines = 0;
    // Moving on by one after each find keeps the search from stopping at the same line. Logging on
    // every frame would give 6 lines here, not 2.
    for (size_t at = 0; (at = log.find("Animated texture", at)) != std::string::npos; at++)
        lines++;
    EXPECT_EQ(lines, 2u) << log;
    // The blank after the number keeps 10 from matching a longer number that begins with the same
    // digits.
    EXPECT_NE(log.find("Animated texture 10 "), std::string::npos);
    EXPECT_NE(log.find("Animated texture 12 "), std::string::npos);
}

// Texture 0 is no texture: an empty animation record naming it does not make
// it animated, and the records are searched from 10 on.
TEST_F(World, TextureZeroIsNeverAnimated)
{
    next_floor_texture = 5;
    next_anim_tmap = 12;
    for (u16 i = 0; i < next_anim_tmap; i++)
        game_anim_tmaps[i] = AnimTmap{};
    // Record 9 names texture 3, but it lies below the first record searched, so the answer for 3
    // is 0, which means not animated. Otherwise the answer is the record's number.
    game_anim_tmaps[9].Texture = 3;
    game_anim_tmaps[11].Texture = 4;
    EXPECT_EQ(is_animating(0), 0);
    EXPECT_EQ(is_animating(4), 11);
    EXPECT_EQ(is_animating(3), 0);
}

// Template objects -----------------------------------------------------------

namespace {

// Builds a file of two boxes that share one floor and one face texture. Entry 0 of both texture
// lists is only a filler, because texture 0 means no texture, so the boxes use number 1.
FxPrimFile two_templates()
{
    FxPrimFile f;
    f.floor_textures.push_back(FloorTexture{});
    f.face_textures.push_back(FaceTexture{});
    FloorTexture t{};
    t.U1 = 31, t.Page = 2;
    f.floor_textures.push_back(t);
    FaceTexture ft{};
    ft.U1 = 31, ft.Page = 3;
    f.face_textures.push_back(ft);
    fx_prim_add_box(f, 50, 20, 100, 1, 1);
    fx_prim_add_box(f, 30, 10, 30, 1, 1);
    return f;
}

// Turns the structure into file bytes and has them read from memory, with no file on disk. The
// result is 1 when taken and -1 when refused.
int parse(const FxPrimFile &f)
{
    FxBytes b = fx_primveh_bytes(f);
    return primveh_parse(b, "qdata/primveh.obj");
}

}  // namespace

TEST_F(World, TemplateFileRefusals)
{
    ASSERT_EQ(parse(two_templates()), 1);
    ASSERT_EQ(next_prim_object, 2);
    // The first load is a good one, so each refusal below can be checked against templates that
    // must stay in place.
    ObjectPoint kept = prim_object_points[3];
    struct Case {
        const char *what;
        // Gets the file both as a structure and as bytes. A case either patches the bytes directly
        // or changes the structure and builds the bytes again.
        void (*spoil)(FxPrimFile &f, FxBytes &b);
        const char *log;
    } cases[] = {
        {"count too large", [](FxPrimFile &, FxBytes &b) { b[10] = 61, b[11] = 0; }, "holds 61 objects, more than the 60"},
        {"truncated", [](FxPrimFile &, FxBytes &b) { b.resize(b.size() - 1); }, "its counts need"},
        {"point of another object", [](FxPrimFile &f, FxBytes &b) {
             // Each box has eight points, so number 9 belongs to the second box while the quad
             // belongs to the first.
             f.faces4[1].PointNo[2] = 9;
             b = fx_primveh_bytes(f);
         }, "quad 1 names point 9 outside object 0"},
        {"animated 66", [](FxPrimFile &f, FxBytes &b) {
             f.faces4[0].Flags |= FACE_FLAG_ANIMATED;
             // 66 is the first number refused for an animated face. The test of animated templates
             // loads a file with 65.
             f.faces4[0].Texture = 66;
             b = fx_primveh_bytes(f);
         }, "quad 0 has animated texture 66"},
        {"texture beyond count", [](FxPrimFile &f, FxBytes &b) {
             // The file has textures 0 and 1, so 2 is the first number past its count.
             f.faces3[0].Texture = 2;
             b = fx_primveh_bytes(f);
         }, "triangle 0 has texture 2 of 2"},
    };
    for (const Case &c : cases) {
        FxPrimFile f = two_templates();
        // Makes this file differ from the loaded one. If a refused file had been partly stored,
        // point 3 would now read 1234.
        f.points[3].X = 1234;
        FxBytes b = fx_primveh_bytes(f);
        c.spoil(f, b);
        size_t mark = log_mark();
        EXPECT_EQ(primveh_parse(b, "qdata/primveh.obj"), -1) << c.what;
        EXPECT_NE(log_since(mark).find(c.log), std::string::npos) << c.what << ": " << log_since(mark);
        EXPECT_EQ(next_prim_object, 2) << c.what;
        EXPECT_EQ(prim_object_points[3].X, kept.X) << c.what;
    }
}

TEST_F(World, TemplateCopies)
{
    ASSERT_EQ(parse(two_templates()), 1);
    // Template arguments -5 and 5 name the same template; here 1 and -1.
    u16 a = copy_prim_obj_to_game_object(1000, 2000, -1, AltHeight(0));
    u16 b = copy_prim_obj_to_game_object(1000, 2000, 1, AltHeight(0));
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // EndPoint is the last point itself, not one past it, so a box of eight points has a
    // difference of 7 and the next object starts at EndPoint + 1.
    EXPECT_EQ(game_objects[a].EndPoint - game_objects[a].StartPoint, 7);
    EXPECT_EQ(game_objects[b].StartPoint, game_objects[a].EndPoint + 1);
    EXPECT_EQ(game_objects[a].NumbFaces4, 5);
    EXPECT_EQ(game_objects[a].NumbFaces, 2);
    // Equal textures are shared: one floor and one face texture made.
    EXPECT_EQ(next_floor_texture, 2);
    EXPECT_EQ(next_face_texture, 2);
    const ObjectFace4 &q = game_object_faces4[game_objects[b].StartFace4];
    // The file's texture numbers are exchanged for the map's own, and the face's object and points
    // are moved to the new copy.
    EXPECT_EQ(q.Texture, 1);
    EXPECT_EQ(q.Object, b);
    EXPECT_EQ(q.PointNo[0], game_objects[b].StartPoint);
    // Negative x, templates not loaded: nothing made.
    u16 objs = next_object;
    size_t mark = log_mark();
    // Result 0 means that no object was made, which is why 0 is not used as an object number.
    EXPECT_EQ(copy_prim_obj_to_game_object(-1, 0, 1, AltHeight(0)), 0);
    EXPECT_EQ(copy_prim_obj_to_game_object(0, 0, -1000, AltHeight(0)), 0);
    EXPECT_EQ(next_object, objs);
    EXPECT_NE(log_since(mark).find("Template 1000 beyond the 2 loaded"), std::string::npos);

    // Flag 0x10 keeps an own copy of the texture.
    FxPrimFile f = two_templates();
    // Marks the first quad of the second box. The copy then adds a texture although an equal one
    // exists, which takes the next free number from 2 to 3.
    f.faces4[f.objects[1].StartFace4].Flags |= FACE_FLAG_DOOR;
    ASSERT_EQ(parse(f), 1);
    copy_prim_obj_to_game_object(0, 0, 1, AltHeight(0));
    EXPECT_EQ(next_floor_texture, 3);
}

// A pole quad's last two words are its half widths, not points: a copy
// moves its two points to the new object and keeps the widths.
TEST_F(World, PoleTemplateKeepsItsHalfWidths)
{
    FxPrimFile f = two_templates();
    ObjectFace4 &pole = f.faces4[f.objects[1].StartFace4];
    pole.Flags |= FACE_FLAG_POLE;
    // A value of 20 lies past the 16 points of the file. The load below still has to accept it, as
    // it is a width here.
    pole.PointNo[2] = 12;
    pole.PointNo[3] = 20;
    ASSERT_EQ(parse(f), 1);
    copy_prim_obj_to_game_object(0, 0, 0, AltHeight(0));
    const u16 o = copy_prim_obj_to_game_object(0, 0, 1, AltHeight(0));
    ASSERT_NE(o, 0);
    const Object &obj = game_objects[o];
    const ObjectFace4 &q = game_object_faces4[obj.StartFace4];
    // A point keeps its distance from the start of its object. For example, point 9 of a template
    // starting at 8 becomes 21 in a copy starting at 20.
    EXPECT_EQ(q.PointNo[0], obj.StartPoint + pole.PointNo[0] - f.objects[1].StartPoint);
    EXPECT_EQ(q.PointNo[1], obj.StartPoint + pole.PointNo[1] - f.objects[1].StartPoint);
    EXPECT_EQ(pole_half_width(q, 0), 12);
    EXPECT_EQ(pole_half_width(q, 1), 20);
}

TEST_F(World, AnimatedTemplateTexture)
{
    FxPrimFile f = two_templates();
    f.faces4[0].Flags |= FACE_FLAG_ANIMATED;
    // For an animated face the number names an animation record, one higher than the number: 10
    // stands for record 11, which is set up below.
    f.faces4[0].Texture = 10;
    f.faces4[5].Flags |= FACE_FLAG_ANIMATED;
    f.faces4[5].Texture = 65;
    ASSERT_EQ(parse(f), 1);
    game_textures[1].U0 = 7;
    game_textures[2].U0 = 8;
    next_floor_texture = 3;
    AnimTmap &src = game_anim_tmaps[11];
    src = AnimTmap{};
    // The timer is set to 33 to show that a copy does not take it over but starts from 0.
    src.Frames[0] = 1, src.Frames[1] = 2, src.LastFrame = 1, src.Timer = 33;
    next_anim_tmap = 12;
    u16 a = copy_prim_obj_to_game_object(0, 0, 0, AltHeight(0));
    u16 b = copy_prim_obj_to_game_object(0, 0, 0, AltHeight(0));
    // One animation and one display texture for both copies.
    EXPECT_EQ(next_anim_tmap, 13);
    u16 shown = game_object_faces4[game_objects[a].StartFace4].Texture;
    EXPECT_EQ(game_object_faces4[game_objects[b].StartFace4].Texture, shown);
    EXPECT_EQ(game_anim_tmaps[12].Texture, shown);
    EXPECT_EQ(game_anim_tmaps[12].Timer, 0);
    // The frames are copied into textures of their own: the new record's second frame looks like
    // texture 2, with U0 8, but has another number.
    EXPECT_EQ(game_textures[game_anim_tmaps[12].Frames[1]].U0, 8);
    EXPECT_NE(game_anim_tmaps[12].Frames[1], 2);
    // Number 65 has no record 66: copied unanimated.
    size_t mark = log_mark();
    u16 c = copy_prim_obj_to_game_object(0, 0, 1, AltHeight(0));
    const ObjectFace4 &q = game_object_faces4[game_objects[c].StartFace4];
    // The face keeps being drawn, but its animated flag is taken off so that nothing looks for the
    // missing record.
    EXPECT_EQ(q.Flags & FACE_FLAG_ANIMATED, 0);
    EXPECT_NE(log_since(mark).find("Animated texture 65 has no record 66"), std::string::npos);
}

// Each level load reads the templates again over a map loaded afresh, which
// took back the animations and textures the last level's copies made: a
// vehicle's animated face in the next level gets an animation again.
TEST_F(World, AnimatedTemplateTextureAnimatesAgainOnTheNextLevel)
{
    FxPrimFile f = two_templates();
    f.faces4[0].Flags |= FACE_FLAG_ANIMATED;
    f.faces4[0].Texture = 10;
    // Written to disk because this test goes through read_primveh_obj, the reader that opens the
    // file, as a level load does.
    ASSERT_EQ(fx_write_file(".", "qdata/primveh.obj", fx_primveh_bytes(f)), 1);
    for (int level = 0; level < 2; level++) {
        SCOPED_TRACE(level);
        // The map's own textures and animations, as its load leaves them.
        next_floor_texture = 3;
        // In the second round this takes back record 12, made in the first. Anything the templates
        // remembered about it must be forgotten by the new read, or the face would name an
        // animation that is gone.
        next_anim_tmap = 12;
        game_anim_tmaps[11] = AnimTmap{};
        game_anim_tmaps[11].Frames[0] = 1, game_anim_tmaps[11].Frames[1] = 2, game_anim_tmaps[11].LastFrame = 1;
        ASSERT_EQ(read_primveh_obj("qdata/primveh.obj"), 1);
        const u16 o = copy_prim_obj_to_game_object(0, 0, 0, AltHeight(0));
        ASSERT_NE(o, 0);
        const u16 shown = game_object_faces4[game_objects[o].StartFace4].Texture;
        // Rising to 13 in both rounds shows that record 12 is made anew each time.
        EXPECT_EQ(next_anim_tmap, 13) << "the copy's own animation";
        EXPECT_EQ(is_animating(shown), 12) << "the face's texture " << shown << " is animated";
    }
}

TEST_F(World, Normals)
{
    // The first triangle lies flat: edges (256, 0, 0) and (256, 0, 256) have a cross product along
    // -y, brought to length 256. The second has two equal points and so no area, and gets the
    // fixed normal 0, 255, 0.
    struct {
        ObjectPoint p[3];
        s32 x, y, z;
    } cases[] = {
        {{{0, 0, 0, 0, 0, 0}, {0, 256, 0, 0, 0, 0}, {0, 256, 0, 256, 0, 0}}, 0, -256, 0},
        {{{0, 5, 5, 5, 0, 0}, {0, 5, 5, 5, 0, 0}, {0, 9, 9, 9, 0, 0}}, 0, 255, 0},
    };
    for (auto &c : cases) {
        for (int k = 0; k < 3; k++) {
            game_object_points[10 + k] = c.p[k];
            game_object_faces3[1].PointNo[k] = (u16)(10 + k);
        }
        Normal n;
        calc_normal(1, &n);
        EXPECT_EQ(n.X, c.x);
        EXPECT_EQ(n.Y, c.y);
        EXPECT_EQ(n.Z, c.z);
    }
    // One below the capacity: a triangle's new normal is refused, a quad's stored.
    next_normal = (u16)(game_normals_limit - 1);
    // The triangle stops one short of the capacity, with 0 for no normal, and does not use up the
    // slot. The quad tried after it still gets that last slot.
    EXPECT_EQ(obj_face3_create_normal(1), 0);
    for (int k = 0; k < 3; k++)
        game_object_faces4[1].PointNo[k] = (u16)(10 + k);
    EXPECT_EQ(obj_face4_create_normal(1), game_normals_limit - 1);
    // Per-point normals of a copied box: every point of it, last one included.
    next_normal = 1;
    ASSERT_EQ(parse(two_templates()), 1);
    u16 o = copy_prim_obj_to_game_object(0, 0, 0, AltHeight(0));
    u16 first = next_normal;
    // Makes one normal for each point of the object, in one run of consecutive entries.
    unkn_object_shift_03(o);
    EXPECT_EQ(object_first_point_normal(game_objects[o]), first);
    // This end is one past the last normal, unlike the object's EndPoint. A box of eight points
    // therefore moves next_normal on by 8.
    EXPECT_EQ(object_end_point_normal(game_objects[o]), next_normal);
    EXPECT_EQ(next_normal - first, 8);
    // Full normals: the rest of the points get none, with a log line.
    next_normal = (u16)(game_normals_limit - 2);
    size_t mark = log_mark();
    // Only two slots are left for eight points, so the pool is filled to its limit and not beyond.
    unkn_object_shift_03(o);
    EXPECT_EQ(next_normal, game_normals_limit);
    EXPECT_NE(log_since(mark).find("Normals full"), std::string::npos);
}

// Draw list ------------------------------------------------------------------

namespace {

// The child numbers in the order they were drawn. The recorder below has the form of an item
// drawer, so it can stand in the drawer tables.
std::vector<u16> drawn;
void record_child(u16 child) { drawn.push_back(child); }
// Callbacks that draw nothing, so a walk needs no screen behind it.
void face_cb(const TqPolyPoint *, const TqPolyPoint *, const TqPolyPoint *, u16, u8) {}
void sprite_cb(u16) {}

// Walks with every kind recorded.
void walk()
{
    // The table is shared by every test and is put back after the walk. The draw callbacks set
    // below are left in place.
    DrawItemDrawer saved[DRAW_ITEM_KINDS];
    std::memcpy(saved, draw_item_drawers_2, sizeof(saved));
    for (auto &d : draw_item_drawers_2)
        d = record_child;
    screen_position_face_render_cb = face_cb;
    screen_sorted_sprite_statc_render_cb = screen_sorted_sprite_persn_render_cb = sprite_cb;
    drawn.clear();
    draw_drawlist_2();
    std::memcpy(draw_item_drawers_2, saved, sizeof(saved));
}

}  // namespace

TEST_F(World, WalkIsTheSameUnderEverySceneEffect)
{
    // With or without the effects drawn between the buckets, the items come
    // far to near and every bucket is left empty.
    const s16 effects[] = {SEfT_NONE, SEfT_RAIN, SEfT_SNOW, SEfT_STARS};
    for (s16 effect : effects) {
        gamep_scene_effect_type = effect;
        ASSERT_TRUE(draw_item_add(DrIT_SPRITE, 7, 5));
        ASSERT_TRUE(draw_item_add(DrIT_SPRITE, 8, 23999));
        ASSERT_TRUE(draw_item_add(DrIT_SPRITE, 9, 5));
        ASSERT_TRUE(draw_item_add(DrIT_SPRITE, 10, 1));
        // Far comes first: 23999, then depth 5, then 1. The two items at depth 5 come out newest
        // first, because each new item goes in front of its bucket.
        walk();
        EXPECT_EQ(drawn, (std::vector<u16>{8, 9, 7, 10})) << "effect " << effect;
        for (u16 h : buckets)
            ASSERT_EQ(h, 0) << "effect " << effect;
        // Gives the items back to the pool, so each effect starts from the same state.
        reset_drawlist();
    }
    gamep_scene_effect_type = SEfT_NONE;
}

TEST_F(World, DepthClampsAndOrder)
{
    // Depths are held to buckets 1 to 23999: -5 and 0 go to 1, and 24000 and above to 23999.
    struct {
        s32 depth;
        u16 bucket;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {23999, 23999}, {24000, 23999}, {100000, 23999}};
    u16 child = 100;
    for (auto c : cases) {
        ASSERT_TRUE(draw_item_add(DrIT_SPRITE, child, c.depth));
        // The newest item must be the head of its bucket, with the earlier ones linked behind it.
        EXPECT_EQ((u16)game_draw_list[buckets[c.bucket]].Child, child) << c.depth;
        child++;
    }
    walk();
    // Far to near; at one depth the reverse of the enlisting.
    std::vector<u16> want = {105, 104, 103, 102, 101, 100};
    EXPECT_EQ(drawn, want);
    for (u16 h : buckets)
        ASSERT_EQ(h, 0);
}

TEST_F(World, FullPoolsRefuse)
{
    // Only the item pool is full here, while the pools of lines, sprites, tiles, points and faces
    // still have room.
    next_draw_item = (u16)draw_items_limit;
    EXPECT_FALSE(draw_item_add(DrIT_SPRITE, 1, 5));
    EXPECT_EQ(draw_item_add_line(DrIT_LINE, 5), nullptr);
    EXPECT_EQ(draw_item_add_sprite(DrIT_SPRITE, 5), nullptr);
    EXPECT_EQ(draw_item_add_floor_tile(DrIT_FLOOR_TILE, 5), nullptr);
    EXPECT_EQ(draw_item_add_points(DrIT_PHWOAR, 1, 5, 1), nullptr);
    EXPECT_EQ(draw_item_add_special_obj_face4(DrIT_SPECIAL_FACE4, 5), nullptr);
    // The refused calls must not have taken an entry from their own pools either, or those entries
    // would be lost for the frame. Tiles and special faces count from 1, the others from 0.
    EXPECT_EQ(next_sort_line, 0);
    EXPECT_EQ(next_sort_sprite, 0);
    EXPECT_EQ(next_floor_tile, 1);
    EXPECT_EQ(next_screen_point, 0);
    EXPECT_EQ(next_special_obj_face4, 1);
    reset_drawlist();

    // Points: three asked with two left fail, with three left fill the pool.
    next_screen_point = (u16)(screen_points_limit - 2);
    EXPECT_EQ(draw_item_add_points(DrIT_SHRAPNEL, 1, 5, 3), nullptr);
    next_screen_point = (u16)(screen_points_limit - 3);
    EXPECT_NE(draw_item_add_points(DrIT_SHRAPNEL, 1, 5, 3), nullptr);
    EXPECT_EQ(next_screen_point, screen_points_limit);
    // A special quad needs four screen points of its own as well, so it is refused once the points
    // are used up, even though there are faces left.
    EXPECT_EQ(draw_item_add_special_obj_face4(DrIT_SPECIAL_FACE4, 5), nullptr);
    reset_drawlist();
    ObjectFace4 *p_face = draw_item_add_special_obj_face4(DrIT_SPECIAL_FACE4, 5);
    ASSERT_NE(p_face, nullptr);
    // After the reset the quad takes the first four screen points, 0 to 3, and names them in its
    // corners.
    EXPECT_EQ(p_face->PointNo[3], 3);
    walk();
}

TEST_F(World, OverflowedBucketsEmptiedAndLinksPast32767)
{
    // A whole pool in one bucket: links beyond 32767 stay sound, 2000 drawn.
    for (u32 i = 1; i < draw_items_limit; i++)
        ASSERT_TRUE(draw_item_add(DrIT_SPRITE, (u16)i, 777));
    EXPECT_FALSE(draw_item_add(DrIT_SPRITE, 0, 777));
    // 45000 does not fit a signed 16-bit number and would read as -20536, so item numbers and
    // links have to be handled as unsigned.
    EXPECT_EQ(buckets[777], 45000);
    walk();
    EXPECT_EQ(drawn.size(), (size_t)BUCKET_ITEMS_DRAWN_MAX);
    EXPECT_EQ(drawn.front(), 45000);
    // The items past the drawing limit are dropped, not kept for the next frame: the bucket is
    // empty although most of its list was not drawn.
    EXPECT_EQ(buckets[777], 0);
    // The overexposed walk has no limit.
    reset_drawlist();
    for (u32 i = 1; i < 3000; i++)
        draw_item_add(DrIT_SPRITE, (u16)i, 10);
    DrawItemDrawer saved = draw_item_drawers_1[DrIT_SPRITE];
    // Only sprites were added, so this one drawer is all the first table needs replaced.
    draw_item_drawers_1[DrIT_SPRITE] = record_child;
    drawn.clear();
    draw_drawlist_1();
    draw_item_drawers_1[DrIT_SPRITE] = saved;
    EXPECT_EQ(drawn.size(), 2999u);
    EXPECT_EQ(buckets[10], 0);
}

TEST_F(World, AFrameAllocatesNothing)
{
    screen_position_face_render_cb = face_cb;
    screen_sorted_sprite_statc_render_cb = screen_sorted_sprite_persn_render_cb = sprite_cb;
    // Counted after the fixture has made its buffers, so only the two frames fall between the two
    // readings.
    const long before = kv_allocation_count();
    // The second frame takes the pools up again after a reset, so an allocation made only on reuse
    // would show as well.
    for (int frame = 0; frame < 2; frame++) {
        reset_drawlist();
        for (int i = 0; i < 1000; i++) {
            draw_item_add_sprite(DrIT_SPRITE, 12000 + i);
            draw_item_add_line(DrIT_LINE, 12000 - i);
            draw_item_add_floor_tile(DrIT_FLOOR_TILE, 20000);
            draw_item_add_special_obj_face4(DrIT_SPECIAL_FACE4, i);
        }
        // Runs the real drawers of the table, with only the final callbacks empty, so their own
        // work is covered by the count.
        draw_drawlist_2();
    }
    EXPECT_EQ(kv_allocation_count(), before);
}

::testing::Environment *const renderer_env = add_temp_dir_log_env("renderer");
