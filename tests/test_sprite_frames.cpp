// Animation frames drawn as sprites, level bars, sort lines and sprite
// shadows. The fade table of these tests maps every colour of row r to r, so
// that a drawn pixel names the fade row it went through.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "anim_fixture.h"
#include "draw_canvas.h"
#include "enginbckt.h"
#include "enginlist.h"
#include "engincam.h"
#include "enginexpl.h"
#include "enginsprt.h"
#include "fx_anim.h"
#include "fx_images.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "game.h"
#include "golden.h"
#include "kv_log_env.h"
#include "lqpalette.h"
#include "lqsprscale.h"
#include "render_world_fixture.h"

namespace {

::testing::Environment *const frames_env = add_temp_dir_log_env("sprite_frames");

constexpr u8 BG = 250;
constexpr u8 BODY = 100;  // colour of the plain sprites
constexpr u8 CAP = 200;   // colour of the slot-4 sprites, never faded

int count_of(const std::string &s, const std::string &what)
{
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

struct Frames : testing::Test {
    DrawCanvas cv{200, 160, 0, 0, 200, 160};
    std::vector<SortSprite> sprites = std::vector<SortSprite>(8);
    std::vector<u8> ghost = encoding_ghost_table();
    u16 scale_was = overall_scale;
    void SetUp() override
    {
        for (int r = 0; r < LQ_FADE_LEVELS; r++)
            for (int c = 0; c < 256; c++)
                pixmap.fade_table[r * 256 + c] = (u8)r;
        cv.clear(BG);
        game_sort_sprites = sprites.data();
        sort_sprites_limit = (u32)sprites.size();
        lqDisplay.GhostTable = ghost.data();
        overall_scale = 256;
        screen_sorted_sprite_statc_render_cb = nullptr;
        screen_sorted_sprite_persn_render_cb = nullptr;
    }
    void TearDown() override
    {
        game_sort_sprites = nullptr;
        sort_sprites_limit = 0;
        overall_scale = scale_was;
        lqSpriteReMapPtr = nullptr;
    }
    SortSprite &sprite(u16 i, s16 x, s16 y, u16 frm, u8 brightness, u8 angle = 0, u16 scale = 0)
    {
        SortSprite &s = sprites[i];
        s = SortSprite{x, y, 0, frm, 0, brightness, angle, scale};
        return s;
    }
};

// A person frame: a body (slot 0, version 0) at the origin and a cap (slot
// 4, version 1) beside it.
struct PersonFrame {
    AnimFixture a{{solid_image(4, 4, BODY), solid_image(4, 4, CAP)}};
    u16 frm;
    PersonFrame()
    {
        u16 body = a.element(1, 0, 0, AnimFixture::versioned(0, 0));
        u16 cap = a.element(2, 10, 0, AnimFixture::versioned(4, 1));
        frm = a.frame({body, cap}, 14, 4);
        a.install();
    }
};

u16 last_picked = 0xFFFF;
s16 picked_x, picked_y;
void record_pick(u16 sprite)
{
    last_picked = sprite;
    picked_x = word_1A5834;
    picked_y = word_1A5836;
}

TEST_F(Frames, BrightnessPicksTheFadeRow)
{
    PersonFrame pf;
    const struct {
        u8 kind;
        u8 brightness, angle, cap_version;
        u8 row;
    } rows[] = {
        {3, 5, 0, 0, 10},      // statics clamp to 10..48
        {3, 200, 0, 0, 48},
        {13, 200, 0, 0, 60},   // people to 10..60
        {13, 30, 3, 1, 45},    // a shown cap and angles 2..6: 15 brighter
        {13, 30, 7, 1, 30},
        {13, 30, 1, 1, 30},
        {13, 30, 3, 0, 30},    // no cap shown
        {13, 250, 3, 1, 10},   // 265 as a byte is 9
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << (int)r.kind << " brightness " << (int)r.brightness
                                        << " angle " << (int)r.angle);
        cv.clear(BG);
        u8 versions[FRAME_VERSION_SLOTS] = {0, 0, 0, 0, r.cap_version};
        sprite(2, 20, 30, pf.frm, r.brightness, r.angle, frame_versions_word(versions));
        screen_sorted_sprite_statc_render_cb = record_pick;
        screen_sorted_sprite_persn_render_cb = record_pick;
        last_picked = 0xFFFF;
        if (r.kind == 3)
            draw_sort_sprite1a(2);
        else
            draw_sort_sprite_frame_pers_v(2);
        EXPECT_EQ(cv.win(21, 31), r.row);
        // The cap is never faded and only a versioned drawer shows it.
        EXPECT_EQ(cv.win(31, 31), (r.kind == 13 && r.cap_version == 1) ? CAP : BG);
        EXPECT_EQ(last_picked, 2);
        EXPECT_EQ(picked_x, 0);
        EXPECT_EQ(picked_y, 0);
    }
}

TEST_F(Frames, OnlyOtherScalesThan256TakeTheScaledPath)
{
    PersonFrame pf;
    const struct {
        u16 scale;
        bool scaled;
    } rows[] = {{256, false}, {0, false}, {4096, false}, {257, true}, {384, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.scale);
        cv.clear(BG);
        overall_scale = r.scale;
        dword_176CF0 = -7;
        sprite(0, 20, 30, pf.frm, 32);
        draw_sort_sprite1a(0);
        if (r.scaled) {
            EXPECT_EQ(dword_176CF0, (r.scale * 28) >> 9);  // the frame is 28 half pixels wide
        } else {
            EXPECT_EQ(dword_176CF0, -7);
            EXPECT_EQ(cv.count_not(BG), 16);  // the 4 x 4 body only, in place
            EXPECT_EQ(cv.win(20, 30), 32);
            EXPECT_EQ(cv.win(23, 33), 32);
        }
    }
    // At 1.5x the body covers 6 x 6 pixels.
    EXPECT_EQ(cv.count_not(BG), 36);
}

// A scale effect is drawn at its own scale times the view's: only the two
// together at 1:1 take the unscaled drawer.
TEST_F(Frames, ScaleEffectsDrawAtTheirScaleTimesTheViews)
{
    AnimFixture a({solid_image(16, 16, BODY)});
    const u16 frm = a.frame({a.element(1, 0, 0)}, 16, 16);
    a.install();
    const struct {
        u16 view, scale;
        s32 side;  // of the square drawn; 0 nothing
    } rows[] = {{255, 128, 7}, {256, 128, 8}, {257, 128, 8}, {256, 256, 16}, {128, 512, 16}, {384, 128, 12},
        {256, 0, 0}, {256, 384, 24}};
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "view " << r.view << " effect " << r.scale);
        cv.clear(BG);
        overall_scale = r.view;
        sprite(1, 20, 30, frm, 32, 0, r.scale);
        draw_sort_sprite1c(1);
        EXPECT_EQ(cv.count_not(BG), r.side * r.side);
        if (r.side != 0) {
            EXPECT_EQ(cv.win(20, 30), 32);
            EXPECT_EQ(cv.win(20 + r.side - 1, 30 + r.side - 1), 32);
        }
    }
}

TEST_F(Frames, TooSmallAScaledFrameDrawsNothing)
{
    AnimFixture a({solid_image(4, 4, BODY)});
    u16 el = a.element(1, 0, 0);
    // Width 3 half pixels at 1:1 is (256 x 3) >> 9 = 1 pixel: not drawn.
    a.frames.push_back(Frame{el, 3, 8, 0, 0, 0});
    a.frames.push_back(Frame{el, 4, 8, 0, 0, 0});
    a.install();
    draw_frame_scaled_alpha(20, 20, 0, 256, 32);
    EXPECT_EQ(cv.count_not(BG), 0);
    draw_frame_scaled_alpha(20, 20, 1, 256, 32);
    EXPECT_GT(cv.count_not(BG), 0);
}

TEST_F(Frames, VersionedFrameWiderThan128IsNotDrawn)
{
    for (s16 span : {128, 129}) {
        SCOPED_TRACE(span);
        cv.clear(BG);
        AnimFixture a({solid_image(4, 4, BODY)});
        u16 left = a.element(1, 0, 0, AnimFixture::versioned(1, 2));
        u16 right = a.element(1, (s16)(span - 4), 0, AnimFixture::versioned(1, 2));
        u16 hidden = a.element(1, 140, 0, AnimFixture::versioned(1, 3));  // another version: not counted
        u16 frm = a.frame({left, right, hidden}, 140, 4);
        a.install();
        overall_scale = 257;
        const u8 versions[FRAME_VERSION_SLOTS] = {0, 2, 0, 0, 0};
        draw_sorted_sprite1b(versions, frm, 10, 10, 32, 0);
        if (span == 128)
            EXPECT_GT(cv.count_not(BG), 30);
        else
            EXPECT_EQ(cv.count_not(BG), 0);
    }
}

TEST_F(Frames, LevelBar)
{
    // 44 x 5 at 1:1: inner 41 made even, 3 stays odd, one row below the top.
    const struct {
        s16 value, max;
        s32 fill;
    } rows[] = {{5, 0, 40}, {10, 20, 20}, {-3, 20, 0}, {30, 20, 40}};
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << "/" << r.max);
        cv.clear(BG);
        draw_horiz_level_bar(50, 20, 44, 5, r.value, r.max, 7, 9);
        s32 back = 0, fill = 0, fill_rows_ok = 1;
        for (s32 y = 0; y < 160; y++)
            for (s32 x = 0; x < 200; x++) {
                const u8 p = cv.win(x, y);
                back += p == 7;
                if (p == 9) {
                    fill++;
                    fill_rows_ok &= (y >= 21 && y <= 23 && x >= 28 && x < 28 + r.fill);
                }
            }
        EXPECT_EQ(fill, r.fill * 3);
        EXPECT_EQ(back + fill, 44 * 5);
        EXPECT_EQ(cv.win(28, 20), 7);  // outer box from x - 22
        EXPECT_EQ(cv.win(71, 24), 7);
        EXPECT_TRUE(fill_rows_ok);
    }
}

TEST_F(Frames, ThickLinesWidenAcrossTheirDirection)
{
    std::vector<SortLine> lines(2);
    game_sort_lines = lines.data();
    sort_lines_limit = 2;
    const struct {
        SortLine line;
        s32 columns, rows;
    } cases[] = {
        {{40, 10, 40, 30, 5, 32, 0}, 1, 21},   // plain, steep
        {{40, 10, 40, 30, 5, 32, 1}, 3, 21},   // thick, steep: widened sideways
        {{10, 50, 60, 50, 5, 32, 2}, 51, 3},   // thick and ghosted, flat: widened up and down
    };
    for (const auto &c : cases) {
        cv.clear(BG);
        lines[1] = c.line;
        draw_sort_line1a(1);
        s32 minx = 999, maxx = -1, miny = 999, maxy = -1;
        for (s32 y = 0; y < 160; y++)
            for (s32 x = 0; x < 200; x++)
                if (cv.win(x, y) != BG) {
                    minx = std::min(minx, x), maxx = std::max(maxx, x);
                    miny = std::min(miny, y), maxy = std::max(maxy, y);
                }
        EXPECT_EQ(maxx - minx + 1, c.columns);
        EXPECT_EQ(maxy - miny + 1, c.rows);
        // The centre line is fade row 32 (ghosted when bit 1 is set); the
        // sides are row 20 ghosted over the background.
        const s32 cx = (c.line.X1 + c.line.X2) / 2, cy = (c.line.Y1 + c.line.Y2) / 2;
        EXPECT_EQ(cv.win(cx, cy), (c.line.Flags & 2) ? (u8)(32 + 2 * BG) : 32);
        if (c.line.Flags) {
            EXPECT_EQ(c.columns == 3 ? cv.win(cx + 1, cy) : cv.win(cx, cy + 1), (u8)(20 + 2 * BG));
        }
    }
    EXPECT_EQ(lqDisplay.DrawFlags, 0);
    game_sort_lines = nullptr;
    sort_lines_limit = 0;
}

TEST_F(Frames, NumbersAndShortTextsDrawTheirCharacters)
{
    // A number is printed with "%d"; a short text is its eight bytes, not
    // always ended, cut off after the eighth.
    sprite(1, 10, 10, 15, 0);
    sprites[1].PThing = -42;
    draw_sort_sprite_number(1);
    const s32 number_pixels = cv.count_not(BG);
    EXPECT_GT(number_pixels, 0);
    cv.clear(BG);
    sprite(2, 10, 40, 15, 0);
    std::memcpy(sort_sprite_text(&sprites[2]), "ABCDEFGH", SORT_SPRITE_TEXT_LEN);
    sprites[3].X = 0x5858;  // an "XX" the text must not run into
    draw_sort_sprite_short_text(2);
    const s32 eight = cv.count_not(BG);
    cv.clear(BG);
    draw_text(10, 40, "ABCDEFGH", 15);
    EXPECT_EQ(cv.count_not(BG), eight);
    cv.clear(BG);
    std::memcpy(sort_sprite_text(&sprites[2]), "ABCD\0FGH", SORT_SPRITE_TEXT_LEN);
    draw_sort_sprite_short_text(2);
    EXPECT_GT(eight, cv.count_not(BG));
    EXPECT_GT(cv.count_not(BG), 0);
}

TEST_F(Frames, FlameSizeScalesFromNothingToAlmostTwice)
{
    AnimFixture a({solid_image(8, 8, BODY)});
    u16 frm = a.frame({a.element(1, -4, -8)}, 8, 8);
    a.install();
    std::vector<ScreenPoint> points(4);
    points[2] = ScreenPoint{50, 60, 0};
    game_screen_point_pool = points.data();
    screen_points_limit = 4;
    const struct {
        s8 size;
        s32 dest_width;  // -7: drawn unscaled
    } rows[] = {{0, -7}, {-64, 4}, {127, 15}, {-128, -7}};
    for (const auto &r : rows) {
        SCOPED_TRACE((int)r.size);
        cv.clear(BG);
        dword_176CF0 = -7;
        FIRE_flame[3] = FireFlame{};
        FIRE_flame[3].Size = r.size;
        FIRE_flame[3].Frame = frm;
        FIRE_flame[3].PointOffset = 2;
        draw_fire_flame(3);
        EXPECT_EQ(dword_176CF0, r.dest_width);
        if (r.size == 0) {
            EXPECT_EQ(cv.win(46, 52), 32);  // through fade row 32
        }
        if (r.size == -128) {
            EXPECT_EQ(cv.count_not(BG), 0);  // scale 0: nothing
        }
    }
    FIRE_flame[3] = FireFlame{};
    game_screen_point_pool = nullptr;
    screen_points_limit = 0;
}

/******************************************************************************/
// Faulty tables

TEST_F(Frames, VersionSlotAboveFourIsNotDrawn)
{
    AnimFixture a({solid_image(4, 4, BODY)});
    u16 body = a.element(1, 0, 0, AnimFixture::versioned(0, 0));
    u16 odd = a.element(1, 20, 0, AnimFixture::versioned(9, 0));
    u16 frm = a.frame({body, odd}, 24, 4);
    a.install();
    // Bytes past the five versions match the element's version.
    const u8 versions[16] = {};
    const size_t mark = log_mark();
    for (u16 scale : {256, 384}) {
        SCOPED_TRACE(scale);
        cv.clear(BG);
        overall_scale = scale;
        draw_sorted_sprite1b(versions, frm, 10, 10, 32, 0);
        EXPECT_NE(cv.win(10, 10), BG);
        for (s32 x = 28; x < 60; x++)
            EXPECT_EQ(cv.win(x, 11), BG) << x;
    }
    EXPECT_EQ(count_of(log_since(mark), "has an element in version slot 9"), 1);
}

TEST_F(Frames, FramePastTheEndDrawsNothingAndIsLoggedOnce)
{
    PersonFrame pf;
    const u16 past = (u16)pf.a.frames.size();
    const u8 versions[FRAME_VERSION_SLOTS] = {};
    const size_t mark = log_mark();
    for (u16 scale : {256, 384}) {
        overall_scale = scale;
        draw_sorted_sprite1a(past, 20, 20, 32);
        draw_sorted_sprite1b(versions, past, 20, 20, 32, 0);
        draw_frame_on_screen(20, 20, past);
        draw_hud_frame_on_screen(20, 20, past, 256);
        draw_sorted_sprite1a(60000, 20, 20, 32);
    }
    EXPECT_EQ(cv.count_not(BG), 0);
    EXPECT_EQ(anim_frame_next(past), 0);
    const std::string log = log_since(mark);
    EXPECT_EQ(count_of(log, "Frame " + std::to_string(past) + " past the"), 1) << log;
    EXPECT_EQ(count_of(log, "Frame 60000 past the"), 1) << log;
}

[[noreturn]] void draw_cyclic_frame()
{
    alarm(5);  // a walk that never ends is ended here
    AnimFixture a({solid_image(4, 4, BODY)});
    u16 e1 = a.element(1, 0, 0);
    u16 e2 = a.element(1, 8, 0, 0, e1);
    u16 frm = a.frame({e1, e2}, 12, 4);
    a.install();
    DrawCanvas cv(64, 32, 0, 0, 64, 32);
    for (int i = 0; i < LQ_FADE_LEVELS * 256; i++)
        pixmap.fade_table[i] = (u8)(i >> 8);
    overall_scale = 256;
    const u8 versions[FRAME_VERSION_SLOTS] = {};
    draw_sorted_sprite1a(frm, 4, 4, 32);
    draw_sorted_sprite1b(versions, frm, 4, 4, 32, 0);
    draw_frame_on_screen(4, 4, frm);
    overall_scale = 300;
    draw_sorted_sprite1a(frm, 4, 4, 32);
    draw_sorted_sprite1b(versions, frm, 4, 4, 32, 0);
    s32 minx, maxx, miny, maxy;
    get_frame_bounds_05(frm, &minx, &maxx, &miny, &maxy);
    const bool drawn = cv.win(4, 4) != 0 && cv.win(12, 4) != 0 && maxx == 12;
    std::fprintf(stderr, drawn ? "CYCLE ENDED\n" : "CYCLE NOT DRAWN\n");
    _exit(0);
}

TEST_F(Frames, CyclicElementChainEndsTheFrame)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(draw_cyclic_frame(), ::testing::ExitedWithCode(0), "CYCLE ENDED");
    // The child's log lines went to the shared error log.
    EXPECT_NE(log_since(0).find("Elements of frame 0 run in a cycle"), std::string::npos);
}

/******************************************************************************/
// Shadows

struct Shadows : testing::Test {
    RenderWorld w;
    u16 page_was = shadow_tmap_page;
    s32 yaw_was = engn_cam_yaw;
    u16 scale_was = overall_scale;
    void SetUp() override
    {
        shadow_tmap_page = 5;
        engn_cam_yaw = 0;
        overall_scale = 256;
        generate_shadows_angle_shifts();
        shadows_reset_log();
    }
    void TearDown() override
    {
        shadow_tmap_page = page_was;
        engn_cam_yaw = yaw_was;
        overall_scale = scale_was;
        shadows_reset_log();
    }
};

TEST_F(Shadows, AngleTableHoldsScaledSinesAndCosines)
{
    EXPECT_EQ(mucol_shadow_F850[0][0], 0);
    EXPECT_EQ(mucol_shadow_F850[0][1], 127);    // 128 clamped
    EXPECT_EQ(mucol_shadow_F850[64][0], 127);   // a quarter turn
    EXPECT_EQ(mucol_shadow_F850[128][1], -128);
}

TEST_F(Shadows, LengthDirectionAndFacing)
{
    // Rectangle of animation 3, angle a, frame 1: U a*10 .. a*10+8, V 40 .. 70.
    for (int a = 0; a < 8; a++) {
        const s32 i = (3 * 8 + a) * 6 + 1;
        mucol_shadow_p3_Ua[i] = (u8)(a * 10);
        mucol_shadow_p4_Ua[i] = (u8)(a * 10 + 8);
        mucol_shadow_p1_Vb[i] = 40;
        mucol_shadow_p3_Vb[i] = 70;
    }
    const struct {
        s16 length;
        u8 direction, facing;
        u8 colour, angle;
        s32 far_half;  // half width of the far end across, in pixels
    } rows[] = {
        {200, 0, 0, 32, 0, 12},  // treated as 128: the far end twice the base
        {0, 0, 0, 16, 0, 6},     // far corners on the base line
        {96, 0, 0, 28, 0, 9},    // 96 / 64 of the base
        {64, 0, 2, 24, 6, 6},    // facing 2 sees the silhouette of angle 6
        {64, 96, 1, 24, 2, 6},   // direction 96 is eighth 3: 3 - 1
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "length " << r.length << " facing " << (int)r.facing);
        raster_calls().clear();
        draw_multicolor_sprite_shadow(100, 80, 1, 3, r.direction, r.facing, r.length);
        ASSERT_EQ(raster_calls().size(), 2u);
        const RasterCall &t1 = raster_calls()[0], &t2 = raster_calls()[1];
        EXPECT_EQ(t1.Mode, VEC_MODE_SHADOW_MASK);
        EXPECT_EQ(t1.Map, w.pages[5].data());
        EXPECT_EQ(t1.Colour, r.colour);
        // (PB, PD, PA) and (PC, PB, PA); base PA (uL, vB) and PD (uR, vB).
        const TqPolyPoint &pb = t1.P[0], &pd = t1.P[1], &pa = t1.P[2], &pc = t2.P[0];
        EXPECT_EQ(pa.U >> 16, r.angle * 10);
        EXPECT_EQ(pd.U >> 16, r.angle * 10 + 8);
        EXPECT_EQ(pa.V >> 16, 70);
        EXPECT_EQ(pb.V >> 16, 40);
        if (r.direction == 0) {
            // Direction 0 on an unturned camera: the base lies across X (6 px
            // each side), the shadow falls down the screen.
            EXPECT_EQ(pa.X, 106);
            EXPECT_EQ(pd.X, 94);
            EXPECT_EQ(pb.X - pc.X, -2 * r.far_half);
            const s32 len = r.length > 128 ? 128 : r.length;
            EXPECT_EQ(pb.Y, 80 + 4 * ((len * 6) >> 6));
            if (r.length == 0) {
                EXPECT_EQ(pb.X, pd.X);
                EXPECT_EQ(pc.X, pa.X);
            }
        }
    }
    // Half a turn of the camera lays the same shadow on the other side.
    raster_calls().clear();
    engn_cam_yaw = 128 << 8;
    draw_multicolor_sprite_shadow(100, 80, 1, 3, 0, 0, 64);
    ASSERT_EQ(raster_calls().size(), 2u);
    EXPECT_LT(raster_calls()[0].P[0].Y, 80);
}

TEST_F(Shadows, OutOfRangeShadowsAreSkipped)
{
    const size_t mark = log_mark();
    const struct {
        s16 anim;
        u8 facing;
        u16 frm;
    } rows[] = {{13, 0, 0}, {-1, 0, 0}, {0, 8, 0}, {0, 0, 6}};
    for (const auto &r : rows)
        draw_multicolor_sprite_shadow(100, 80, r.frm, r.anim, 0, r.facing, 64);
    EXPECT_TRUE(raster_calls().empty());
    EXPECT_EQ(count_of(log_since(mark), "out of range, not drawn"), 1);
    // A missing shadow page: no shadow either.
    shadow_tmap_page = 9;
    draw_multicolor_sprite_shadow(100, 80, 0, 0, 0, 0, 64);
    EXPECT_TRUE(raster_calls().empty());
    EXPECT_EQ(count_of(log_since(mark), "Shadow page 9 not loaded"), 1);
}

TEST_F(Shadows, ModelShadowTakesATextureEntryWhileAnyIsLeft)
{
    const ShadowPoint p1{-10, 0, -20}, p2{10, 0, -20}, p3{10, 0, 20}, p4{-10, 0, 20};
    const ShadowTexture tex{0, 0, 8, 16, 40, 48};
    next_floor_texture = 60;
    reset_drawlist();
    const u16 items_before = next_draw_item;
    const s32 face = draw_shadow_at_coords(&p1, &p2, &p3, &p4, &tex, 100);
    ASSERT_GT(face, 0);
    const ObjectFace4 &f = w.special4[(size_t)face];
    EXPECT_EQ(f.DrawMode, VEC_MODE_SHADOW_MASK);
    EXPECT_EQ(f.Texture, 60);
    EXPECT_EQ(f.PointNo[2], f.PointNo[0] + 3);  // p1, p2, p4, p3
    const FloorTexture &t = w.textures[60];
    EXPECT_EQ(t.Page, 4);
    EXPECT_EQ(t.U1, 40);
    EXPECT_EQ(t.V1, 16);
    EXPECT_EQ(t.U2, 8);
    EXPECT_EQ(t.V3, 48);
    EXPECT_EQ(tnext_floor_texture, 61);
    EXPECT_EQ(next_draw_item, items_before + 1);
    // Entries 61 .. 63 serve three more; then none is left.
    for (int i = 0; i < 3; i++)
        EXPECT_GT(draw_shadow_at_coords(&p1, &p2, &p3, &p4, &tex, 100), 0);
    const u16 points = next_screen_point, items = next_draw_item;
    const size_t mark = log_mark();
    EXPECT_EQ(draw_shadow_at_coords(&p1, &p2, &p3, &p4, &tex, 100), 0);
    EXPECT_EQ(next_screen_point, points);
    EXPECT_EQ(next_draw_item, items);
    EXPECT_EQ(count_of(log_since(mark), "No texture entry left"), 1);
    next_floor_texture = 0;
}

/******************************************************************************/
// The shadow page

// Animations whose first frames (four angles) are w x h boxes.
struct ShadowAnims {
    AnimFixture a;
    std::vector<u16> list;
    explicit ShadowAnims(const std::vector<std::pair<int, int>> &sizes) : a(images(sizes))
    {
        a.frames.push_back(Frame{});  // frame 0: empty
        for (size_t k = 0; k < sizes.size(); k++) {
            u16 el = a.element((u16)(k + 1), 0, (s16)-sizes[k].second);  // standing on the origin
            u16 frm = a.frame({el}, (u8)std::min(sizes[k].first, 127), (u8)std::min(sizes[k].second, 127));
            a.frames[frm].Next = frm;  // a ring of one
            for (int ang = 0; ang < 4; ang++)
                a.starts.push_back(frm);
            list.push_back((u16)(4 * k));
        }
        a.install();
    }
    static std::vector<FxImage> images(const std::vector<std::pair<int, int>> &sizes)
    {
        std::vector<FxImage> v;
        for (size_t k = 0; k < sizes.size(); k++)
            v.push_back(solid_image(sizes[k].first, sizes[k].second, (s16)(BODY + k)));
        return v;
    }
};

struct ShadowPage : Frames {};

TEST_F(ShadowPage, FramesArePackedInRowsFromTheLastAnimation)
{
    // Drawn from the last animation: 100, 100, then 52 ends at 254 and
    // stays; 60 would pass 254 and starts a new row.
    ShadowAnims sa({{60, 10}, {52, 10}, {100, 20}});
    DrawCanvas page(256, 256, 0, 0, 256, 256);
    page.clear(0);
    draw_shadows_for_multicolor_sprites(sa.list.data(), 3);
    EXPECT_EQ(overall_scale, 256);
    // Animation 2, angle 0, frames 0 and 2: three drawings side by side.
    auto left = [](int k, int a, int f) { return mucol_shadow_p3_Ua[(k * 8 + a) * 6 + f]; };
    auto top = [](int k, int a, int f) { return mucol_shadow_p1_Vb[(k * 8 + a) * 6 + f]; };
    EXPECT_EQ(left(2, 0, 0), 0);
    EXPECT_EQ(left(2, 0, 1), 0);
    EXPECT_EQ(left(2, 0, 2), 101);
    EXPECT_EQ(mucol_shadow_p4_Ua[(2 * 8 + 0) * 6 + 2], 201);
    // Angle 0's mirror is angle 4, left and right swapped.
    EXPECT_EQ(mucol_shadow_p3_Ua[(2 * 8 + 4) * 6 + 2], 201);
    EXPECT_EQ(mucol_shadow_p4_Ua[(2 * 8 + 4) * 6 + 2], 101);
    EXPECT_EQ(top(2, 0, 4), 21);  // the third does not fit: row 2
    EXPECT_EQ(mucol_shadow_p3_Vb[(2 * 8 + 0) * 6 + 4], 41);
    EXPECT_EQ(page.screen[21 * 256 + 0], 10);  // drawn through fade row 10
    EXPECT_EQ(page.screen[20 * 256 + 0], 0);
}

TEST_F(ShadowPage, ARowEndingAt254StaysAndOneMoreStartsANewRow)
{
    // A ring of three frames: 200 wide, any, then w wide; the second drawing
    // (frame C) starts at 201.
    for (int w : {53, 54}) {
        SCOPED_TRACE(w);
        DrawCanvas page(256, 256, 0, 0, 256, 256);
        AnimFixture a({solid_image(200, 10, BODY), solid_image(w, 10, BODY)});
        u16 fa = a.frame({a.element(1, 0, -10)}, 127, 10, 1);
        a.frame({a.element(1, 0, -10)}, 127, 10, 2);
        a.frame({a.element(2, 0, -10)}, (u8)w, 10, fa);
        a.starts = {fa, fa, fa, fa};
        a.install();
        const u16 list[1] = {0};
        draw_shadows_for_multicolor_sprites(list, 1);
        const s32 i = (0 * 8 + 0) * 6 + 2;
        EXPECT_EQ(mucol_shadow_p3_Ua[i], w == 53 ? 201 : 0);
        EXPECT_EQ(mucol_shadow_p4_Ua[i], w == 53 ? 254 : w);
        EXPECT_EQ(mucol_shadow_p1_Vb[i], w == 53 ? 0 : 11);
        EXPECT_TRUE(page.guards_intact());
    }
}

TEST_F(ShadowPage, TallFramesAreSkippedAndAFullPageEndsTheDrawing)
{
    DrawCanvas page(256, 256, 0, 0, 256, 256);
    {
        // A 300-row frame never fits; the others are still placed.
        AnimFixture a({solid_image(8, 150, BODY), solid_image(8, 8, BODY)});
        u16 tall = a.frame({a.element(1, 0, -300), a.element(1, 0, -150)}, 8, 127);
        u16 small = a.frame({a.element(2, 0, -8)}, 8, 8);
        a.frames[tall].Next = tall;
        a.frames[small].Next = small;
        a.starts = {tall, tall, tall, tall, small, small, small, small};
        a.install();
        const u16 list[2] = {0, 4};
        const size_t mark = log_mark();
        draw_shadows_for_multicolor_sprites(list, 2);
        EXPECT_EQ(count_of(log_since(mark), "too large for the shadow page, skipped"), 12);
        EXPECT_EQ(mucol_shadow_p4_Ua[(1 * 8 + 3) * 6 + 4], 11 * 9 + 8);  // twelve small drawings in a row
        EXPECT_TRUE(page.guards_intact());
    }
    {
        // Rows of 128: the second row ends at 256; a third has none left.
        ShadowAnims sa({{200, 127}});
        const size_t mark = log_mark();
        draw_shadows_for_multicolor_sprites(sa.list.data(), 1);
        EXPECT_EQ(count_of(log_since(mark), "Shadow page out of rows"), 1);
        EXPECT_EQ(mucol_shadow_p1_Vb[(0 * 8 + 0) * 6 + 2], 128);
        EXPECT_TRUE(page.guards_intact());
    }
    {
        // A frame of 127 rows below row 130 does not fit: skipped.
        ShadowAnims sa({{200, 127}, {200, 129}});
        const size_t mark = log_mark();
        draw_shadows_for_multicolor_sprites(sa.list.data(), 2);
        EXPECT_GE(count_of(log_since(mark), "does not fit below row 130"), 1);
        EXPECT_TRUE(page.guards_intact());
    }
}

TEST_F(ShadowPage, PreRenderDrawsIntoABufferOfItsOwn)
{
    // The work screen of 320 x 200 is smaller than the page.
    RenderWorld w;
    DrawCanvas screen(320, 200, 0, 0, 320, 200);
    screen.clear(BG);
    AnimFixture a({solid_image(10, 12, BODY)});
    u16 frm = a.frame({a.element(1, -5, -12)}, 10, 12);
    a.frames[frm].Next = frm;
    a.starts.assign(760, frm);
    a.install();
    shadow_tmap_page = 5;
    generate_shadows_for_multicolor_sprites();
    EXPECT_TRUE(screen.guards_intact());
    EXPECT_EQ(screen.count_not(BG), 0);
    EXPECT_EQ(lqDisplay.WScreen, screen.screen);
    EXPECT_EQ(lqDisplay.GraphicsScreenHeight, 200);
    // The page holds the silhouettes through fade row 10 and zero around.
    const std::vector<u8> &pg = w.pages[5];
    EXPECT_EQ(pg[0], 10);
    EXPECT_EQ(pg[11 * 256 + 9], 10);
    EXPECT_EQ(pg[11 * 256 + 10], 0);  // a column between drawings
    EXPECT_EQ(pg[12 * 256 + 5], 0);   // and a row between rows
    EXPECT_EQ(pg[13 * 256 + 5], 10);
    EXPECT_EQ(pg[255 * 256 + 255], 0);
    EXPECT_EQ(mucol_shadow_F850[0][1], 127);
    shadow_tmap_page = 0;
}

/******************************************************************************/
// Goldens

// The sample's colour tables in place of the tests' row markers.
void use_sample_colour_tables(std::vector<u8> &ghost)
{
    const FxPalette pal = fx_make_sample_palette();
    const FxBytes fade = fx_fade_table(pal);
    std::copy(fade.begin(), fade.begin() + LQ_FADE_TABLE_SIZE, pixmap.fade_table);
    const FxBytes g = fx_ghost_table(pal, FX_GHOST_INTENSITY);
    ghost.assign(g.begin(), g.end());
    std::copy(g.begin(), g.end(), pixmap.ghost_table);
    lqDisplay.GhostTable = ghost.data();
}

std::vector<FxImage> sample_sprites()
{
    // Sprite n of the set is image n of the sample's multicolour set.
    std::vector<FxImage> images = fx_multicolour_images();
    images.erase(images.begin());
    return images;
}

TEST_F(Frames, GoldenPersonFrameWithVersions)
{
    use_sample_colour_tables(ghost);
    AnimFixture a(sample_sprites());
    using A = AnimFixture;
    // Standing or stepping legs (slot 0), a crate carried in front (slot 4,
    // never faded), the marker above, mirrored upside down (slot 1).
    u16 stand = a.element(FX_MSPR_PERSON_STAND, -4, -18, A::versioned(0, 0));
    u16 step = a.element(FX_MSPR_PERSON_STEP, -4, -18, A::versioned(0, 1));
    u16 crate = a.element(FX_MSPR_CRATE, 1, -11, A::versioned(4, 1));
    u16 mark = a.element(FX_MSPR_AGENT_NUMBER, -3, -25, A::versioned(1, 1, DRAW_MIRROR_Y));
    u16 frm = a.frame({stand, step, crate, mark}, 16, 26);
    a.install();
    DrawCanvas canvas(176, 72, 0, 0, 176, 72);
    canvas.clear(fx_cube_index(1, 1, 1));
    const u8 plain[FRAME_VERSION_SLOTS] = {0, 0, 0, 0, 0};
    const u8 loaded[FRAME_VERSION_SLOTS] = {1, 1, 0, 0, 1};
    const struct {
        u16 scale;
        s16 x;
        const u8 *versions;
        u8 brightness;
    } draws[] = {
        {256, 14, plain, 32}, {256, 40, loaded, 32}, {256, 66, loaded, 16},
        {384, 100, plain, 32}, {384, 140, loaded, 44},
    };
    for (const auto &d : draws) {
        overall_scale = d.scale;
        draw_sorted_sprite1b(d.versions, frm, d.x, 50, d.brightness, 3);
    }
    EXPECT_TRUE(canvas.guards_intact());
    EXPECT_TRUE(golden_matches("person_frame_versions", canvas.screen, canvas.sw, canvas.sh, canvas.sw,
        golden_palette().data()));
}

TEST_F(Frames, GoldenSampleShadowPage)
{
    use_sample_colour_tables(ghost);
    const FxAnimTables t = fx_sample_anim_tables();
    AnimFixture a(sample_sprites());
    a.elements.resize(t.Elements.size() / sizeof(MelementAni));
    std::memcpy(a.elements.data(), t.Elements.data(), t.Elements.size());
    a.frames.resize(t.Frames.size() / sizeof(Frame));
    std::memcpy(a.frames.data(), t.Frames.data(), t.Frames.size());
    a.starts.resize(t.Nstart.size() / 2);
    std::memcpy(a.starts.data(), t.Nstart.data(), t.Nstart.size());
    a.install();
    RenderWorld w;
    std::vector<u8> page(TEXTURE_PAGE_SIZE + 2 * DrawCanvas::GUARD, DrawCanvas::GUARD_BYTE);
    vec_tmap[5] = page.data() + DrawCanvas::GUARD;
    shadow_tmap_page = 5;
    generate_shadows_for_multicolor_sprites();
    for (s32 i = 0; i < DrawCanvas::GUARD; i++) {
        ASSERT_EQ(page[(size_t)i], DrawCanvas::GUARD_BYTE);
        ASSERT_EQ(page[page.size() - 1 - (size_t)i], DrawCanvas::GUARD_BYTE);
    }
    EXPECT_TRUE(golden_matches("sample_shadow_page", vec_tmap[5], 256, 256, 256, golden_palette().data()));
    vec_tmap[5] = nullptr;
    shadow_tmap_page = 0;
}

}  // namespace
