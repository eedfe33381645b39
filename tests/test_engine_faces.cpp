// The face drawers of the draw list: what each drawer hands the triangle
// entry (mode, colour, page, corners with their U, V, S), taken by a
// recorder, and a few pictures through the real rasterisers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "enginbckt.h"
#include "enginface.h"
#include "engincam.h"
#include "enginexpl.h"
#include "game.h"
#include "kv_log_env.h"
#include "lqpalette.h"
#include "render_world_fixture.h"
#include "renderer.h"

namespace {

constexpr s32 S32_0 = 0x200000;  // fade row 32

struct Faces : testing::Test {
    RenderWorld w;
    void SetUp() override
    {
        engine_render_lights = 1;
        game_perspective = 0;
        render_anim_turn = 0;
        render_faces_flags = 0;
        render_floor_flags = 0;
        stat_drawexec_faces = 0;
        screen_position_face_render_cb = nullptr;
        face_drawers_reset_log();
        // Corners: a clockwise triangle and a quad on the screen.
        w.point_at(1, 10, 10);
        w.point_at(2, 30, 10);
        w.point_at(3, 10, 30);
        w.point_at(4, 30, 30);
        // Texture 1 of each kind on page 2, texture 0 on page 1.
        w.textures[0].Page = 1;
        w.textures[1] = FloorTexture{0, 0, 31, 0, 31, 31, 0, 31, 2, {}};
        w.face_tex[0].Page = 1;
        w.face_tex[1] = FaceTexture{0, 0, 31, 0, 0, 31, 2, {}};
    }
    ObjectFace3 &tri(u16 i)
    {
        ObjectFace3 &f = w.faces3[i];
        f.PointNo[0] = 1;
        f.PointNo[1] = 2;
        f.PointNo[2] = 3;
        return f;
    }
    ObjectFace4 &quad(u16 i)
    {
        ObjectFace4 &f = w.faces4[i];
        for (u16 k = 0; k < 4; k++)
            f.PointNo[k] = (u16)(1 + k);
        return f;
    }
    const std::vector<RasterCall> &calls() { return raster_calls(); }
};

TEST_F(Faces, OpaqueTextureGoesToGradientModeAndStays)
{
    ObjectFace3 &f = tri(1);
    f.Texture = 1;
    f.DrawMode = VEC_MODE_TEXTURE;
    draw_object_face3d_textrd(1);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].Mode, VEC_MODE_GPOLY_TEXTURE);
    EXPECT_EQ(calls()[0].Map, w.pages[2].data());
    // Corners (c0, c2, c1) with the texture's corners and the unchanged row.
    EXPECT_EQ(calls()[0].P[1].X, 10);
    EXPECT_EQ(calls()[0].P[1].Y, 30);
    EXPECT_EQ(calls()[0].P[2].U, 31 << 16);
    EXPECT_EQ(calls()[0].P[0].S, S32_0);
    EXPECT_EQ(vec_mode, VEC_MODE_GPOLY_TEXTURE);
    EXPECT_EQ(stat_drawexec_faces, 1);
}

TEST_F(Faces, EnginePointShades)
{
    struct Case {
        s16 shade;
        s32 expected;
    } cases[] = {
        {126, (126 * 128) << 7},
        {300, 32512 << 7},  // above 32256
        {-1, 32512 << 7},   // negative, taken as unsigned
        {0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(calculate_enginepoint_shade(c.shade, 0), c.expected) << c.shade;
}

TEST_F(Faces, GouraudShadesAndDimming)
{
    struct Case {
        s32 level0, level1;
        u8 flags;
        u16 dim;
        s32 s0, s1;
    } cases[] = {
        {-5, 128, 0, 0, 0, S32_0},
        {128, 64, 0, 3, 12 << 16, 6 << 16},   // dimming 3 of 8
        {128, 128, 0x04, 0, 4 << 16, 4 << 16},  // fade bits of the flags: (4 >> 2) + 0 = 1 of 8
    };
    for (const Case &c : cases) {
        raster_calls().clear();
        ObjectFace3 &f = tri(2);
        f.Texture = 0;
        f.Flags = c.flags;
        f.Dim = c.dim;
        f.PointNormal[0] = 1;
        f.PointNormal[1] = 2;
        f.PointNormal[2] = 2;
        w.normals[1].LightRatio = (u32)(c.level0 << 16);
        w.normals[2].LightRatio = (u32)(c.level1 << 16);
        draw_object_face3g_textrd(2);
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].Mode, VEC_MODE_SHADED_COLOUR);
        // Drawn as (c0, c2, c1).
        EXPECT_EQ(calls()[0].P[0].S, c.s0) << c.level0;
        EXPECT_EQ(calls()[0].P[2].S, c.s1) << c.level1;
    }
}

TEST_F(Faces, FlickerOfMapAndRotatedFaces)
{
    struct Case {
        s32 anim_turn;
        u16 object;
        bool rotated_quad;
        u8 mode;
        u8 colour;
    } cases[] = {
        {0x10100, 0, false, VEC_MODE_TEXTURE_SHADED, 7},     // v = 257: table entry 1 is 0
        {0x10200, 0, false, VEC_MODE_TEXTURE_MASKED, 7},     // v = 258: entry 2 is 1
        {0, 2, true, VEC_MODE_SOLID, 0},                     // v = 8: solid black
        {0x100, 1, true, VEC_MODE_GPOLY_TEXTURE, 7},         // v = 5: the plain texture
    };
    for (const Case &c : cases) {
        raster_calls().clear();
        render_anim_turn = c.anim_turn;
        if (c.rotated_quad) {
            ObjectFace4 &f = quad(3);
            f.Texture = 1;
            f.Flags = FACE_FLAG_FLICKER;
            f.DrawMode = VEC_MODE_TEXTURE_SHADED;
            f.Colour = 7;
            f.Object = c.object;
            draw_object_face4g_textrd(3);
            ASSERT_EQ(calls().size(), 2u);
        } else {
            ObjectFace3 &f = tri(3);
            f.Texture = 1;
            f.Flags = FACE_FLAG_FLICKER;
            f.DrawMode = VEC_MODE_TEXTURE_MASKED;
            f.Colour = 7;
            f.Object = c.object;
            draw_object_face3d_textrd(3);
            ASSERT_EQ(calls().size(), 1u);
        }
        EXPECT_EQ(calls()[0].Mode, c.mode) << c.anim_turn;
        EXPECT_EQ(calls()[0].Colour, c.colour) << c.anim_turn;
    }
}

TEST_F(Faces, TextureIndexAtCapacityLogsAndUsesTextureZero)
{
    ObjectFace4 &f = quad(4);
    f.Texture = (u16)game_textures_limit;
    f.DrawMode = VEC_MODE_TEXTURE;
    size_t mark = log_mark();
    draw_object_face4d_textrd(4);
    std::string log = log_since(mark);
    EXPECT_NE(log.find("Rendr: set_floor_texture_uv: Texture 64 above allocated count of 64"), std::string::npos)
        << log;
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].Map, w.pages[1].data());  // texture 0's page
}

TEST_F(Faces, MissingPagesSkipTheFaceWithOneLogLine)
{
    w.textures[1].Page = 9;  // not loaded
    ObjectFace4 &f = quad(5);
    f.Texture = 1;
    f.DrawMode = VEC_MODE_TEXTURE;
    size_t mark = log_mark();
    draw_object_face4d_textrd(5);
    draw_object_face4d_textrd(5);
    EXPECT_TRUE(calls().empty());
    std::string log = log_since(mark);
    EXPECT_NE(log.find("Texture page 9 not loaded"), std::string::npos) << log;
    EXPECT_EQ(log.find("Texture page 9", log.find("Texture page 9") + 1), std::string::npos) << log;

    // The scratch page asked for by flag 0x02 and the reflection page.
    w.textures[1].Page = 2;
    scratch_buf1 = nullptr;
    f.Flags = 0x02;
    draw_object_face4d_textrd(5);
    EXPECT_TRUE(calls().empty());
    vec_tmap[4] = nullptr;
    tri(6).Flags = 0;
    draw_object_face3_reflect(6);
    EXPECT_TRUE(calls().empty());
    log = log_since(mark);
    EXPECT_NE(log.find("No scratch page"), std::string::npos) << log;
    EXPECT_NE(log.find("Texture page 4 not loaded"), std::string::npos) << log;
}

TEST_F(Faces, ScratchPageOnlyForTheFirstHalfOfAQuad)
{
    ObjectFace4 &f = quad(7);
    f.Texture = 1;
    f.Flags = 0x02;
    f.DrawMode = VEC_MODE_TEXTURE;
    draw_object_face4d_textrd(7);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].Map, scratch_buf1);
    EXPECT_EQ(calls()[1].Map, w.pages[2].data());
}

TEST_F(Faces, FloorTileWindingAndCounter)
{
    // A, B, C, D with A, D, C, B clockwise on the screen (y down).
    FloorTile &t = w.tiles[1];
    const s16 xs[4] = {10, 30, 30, 10}, ys[4] = {10, 10, 30, 30};
    for (int mirror = 0; mirror < 2; mirror++) {
        raster_calls().clear();
        stat_drawexec_faces = 0;
        for (int i = 0; i < 4; i++) {
            t.X[i] = mirror ? (s16)(40 - xs[i]) : xs[i];
            t.Y[i] = ys[i];
            t.Shade[i] = 0x4000;
        }
        t.Texture = 1;
        t.Mode = VEC_MODE_TEXTURE_SHADED;
        t.Ext = 0;
        draw_floor_tile1a(1);
        EXPECT_EQ(stat_drawexec_faces, 2) << mirror;
        // A, D, C, B run anticlockwise on the screen here, clockwise mirrored.
        EXPECT_EQ(calls().size(), mirror ? 2u : 0u) << mirror;
    }
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].Mode, VEC_MODE_TEXTURE_SHADED);
    EXPECT_EQ(calls()[0].P[0].S, 0x4000 << 7);
    // The texture's corner 0 lies on D: D is the second corner of (A, D, B).
    EXPECT_EQ(calls()[0].P[1].U, 0);
    EXPECT_EQ(calls()[0].P[1].V, 0);
    EXPECT_EQ(calls()[0].P[0].U, 0);
    EXPECT_EQ(calls()[0].P[0].V, 31 << 16);
}

TEST_F(Faces, FloorTileModesAndDamagedGround)
{
    struct Case {
        u8 tile_mode;
        u8 lights;
        u32 floor_flags;
        u8 persp;
        u8 ext;
        u8 expect_mode;
        size_t expect_calls;
    } cases[] = {
        {VEC_MODE_TEXTURE_SHADED, 0, 0, 0, 0, VEC_MODE_GPOLY_TEXTURE, 2},
        {VEC_MODE_GHOST_TEXTURE_SHADED_REV, 0, 0, 0, 0, VEC_MODE_GHOST_TEXTURE_REV, 2},
        {VEC_MODE_TEXTURE_SHADED, 1, 1, 0, 0, VEC_MODE_TEXTURE_SHADED_MASKED, 2},
        {VEC_MODE_SHADED_COLOUR, 1, 0, 0, 0, VEC_MODE_SHADED_COLOUR, 2},
        {VEC_MODE_TEXTURE_SHADED, 1, 0, 7, 0, VEC_MODE_TEXTURE_FADED, 2},
        {VEC_MODE_TEXTURE_SHADED, 1, 0, 0, 1, VEC_MODE_TEXTURE_SHADED, 4},
    };
    FloorTile &t = w.tiles[2];
    const s16 xs[4] = {10, 10, 30, 30}, ys[4] = {10, 30, 30, 10};  // A, D, C, B clockwise
    for (const Case &c : cases) {
        raster_calls().clear();
        engine_render_lights = c.lights;
        render_floor_flags = c.floor_flags;
        game_perspective = c.persp;
        for (int i = 0; i < 4; i++) {
            t.X[i] = xs[i];
            t.Y[i] = ys[i];
            t.Shade[i] = 0x2000;
        }
        t.Texture = 1;
        t.Mode = c.tile_mode;
        t.Col = 9;
        t.Ext = c.ext;
        draw_floor_tile1b(2);
        ASSERT_EQ(calls().size(), c.expect_calls) << (int)c.tile_mode;
        EXPECT_EQ(calls()[0].Mode, c.expect_mode) << (int)c.tile_mode;
        if (c.tile_mode == VEC_MODE_SHADED_COLOUR) {
            EXPECT_EQ(calls()[0].Colour, 9);
        }
        if (c.persp == 7) {
            EXPECT_EQ(calls()[0].Colour, 0);  // tile b: colour 0
        }
        if (c.ext == 1) {
            EXPECT_EQ(calls()[2].Mode, VEC_MODE_TEXTURE_SHADED_MASKED);
            EXPECT_EQ(calls()[2].Map, w.pages[4].data());
            // Kind 1: A (160, 64), D (160, 95); tile b draws (A, D, C) first.
            EXPECT_EQ(calls()[2].P[0].U, 160 << 16);
            EXPECT_EQ(calls()[2].P[1].V, 95 << 16);
        }
    }
}

TEST_F(Faces, NuclearFlashAtACornerIsFullBright)
{
    ObjectFace3 &f = tri(8);
    f.Object = 1;
    w.objects[1].MapX = 1000;
    w.objects[1].MapZ = 2000;
    set_object_height_base(w.objects[1], EighthHeight(10));
    w.points[1].X = 5;
    w.points[1].Y = 6;
    w.points[1].Z = 7;
    w.points[2].X = w.points[3].X = 3000;
    set_nuclear_shade_point(1005, EighthHeight(16), 2007);
    set_nuclear_shade_timer(0);
    draw_object_face3d_textrd_dk(8);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].Mode, VEC_MODE_SHADED_COLOUR);
    EXPECT_EQ(calls()[0].Colour, 64);
    EXPECT_EQ(calls()[0].P[0].S, ENGINE_SHADE_MAX);  // c0 at the flash
    EXPECT_EQ(calls()[0].P[1].S, 0);                  // c2 far away, strength 0

    // Far from the flash the squared distance passes 32 bits and is still
    // right: a small, positive addition.
    TqPolyPoint c{0, 0, 0, 0, 0};
    set_nuclear_shade_point(1005 + 30000, EighthHeight(16 + 30000), 2007 + 30000);
    set_nuclear_shade_timer(100);
    s32 s = recalculate_enginepoint_shade_nuclear3(&c, &f, 0);
    EXPECT_EQ(s, 100 * (0x1000000 / ((3LL * 30000 * 30000) >> 17)));
}

TEST_F(Faces, PoleOfZeroWidthDrawsNothingVisible)
{
    // A pole from its foot (lower on the screen) up to its top.
    ObjectFace4 &f = quad(9);
    f.PointNo[0] = 3;
    f.PointNo[1] = 1;
    set_pole_half_width(f, 0, 0);
    set_pole_half_width(f, 1, 0);
    f.DrawMode = VEC_MODE_SOLID;
    f.Colour = 5;
    overall_scale = 256;
    draw_object_face4_pole(9);
    ASSERT_EQ(calls().size(), 2u);
    for (const RasterCall &c : calls())
        EXPECT_TRUE(c.P[0].X == c.P[1].X && c.P[1].X == c.P[2].X);
    // Through the real rasteriser nothing shows.
    w.stop_recording();
    std::vector<u8> screen(48 * 48, 0);
    setup_vecs(screen.data(), nullptr, 48, 48, 48);
    draw_object_face4_pole(9);
    for (u8 b : screen)
        ASSERT_EQ(b, 0);
    // Half widths 4 at scale 256: a band 8 pixels wide.
    set_pole_half_width(f, 0, 4);
    set_pole_half_width(f, 1, 4);
    draw_object_face4_pole(9);
    EXPECT_EQ(screen[20 * 48 + 10], 5);
    EXPECT_EQ(screen[20 * 48 + 20], 0);
}

TEST_F(Faces, TintedFacesOutlineAndPick)
{
    static int picks;
    picks = 0;
    screen_position_face_render_cb = [](const TqPolyPoint *, const TqPolyPoint *, const TqPolyPoint *, u16, u8 type) {
        picks = picks * 10 + type;
    };
    face_transp_tinted_surface_col = 40;
    face_transp_tinted_line_col = 41;
    ObjectFace4 &f = quad(10);
    f.Flags = FACE_FLAG_WALKABLE;
    draw_object_face4_tran_tint(10);
    ASSERT_EQ(calls().size(), 6u);
    EXPECT_FALSE(calls()[0].Line);
    EXPECT_EQ(calls()[0].Mode, VEC_MODE_GHOST_COLOUR_REV);
    EXPECT_EQ(calls()[0].Colour, 40);
    for (size_t i = 2; i < 6; i++) {
        EXPECT_TRUE(calls()[i].Line);
        EXPECT_EQ(calls()[i].Colour, 41);
    }
    EXPECT_EQ(picks, 23);
    EXPECT_EQ(stat_drawexec_faces, 0);
}

TEST_F(Faces, TwoSidedSpecialQuadAndDebris)
{
    ObjectFace4 &f = w.special4[1];
    for (u16 k = 0; k < 4; k++) {
        f.PointNo[k] = (u16)(1 + k);
        f.PointNormal[k] = 64;
    }
    f.Flags = FACE_FLAG_TWO_SIDED;
    f.DrawMode = VEC_MODE_SHADOW_MASK;
    f.Texture = 1;
    f.Colour = 0x1234;
    draw_special_object_face4(1);
    ASSERT_EQ(calls().size(), 4u);
    EXPECT_EQ(calls()[0].Colour, 0x34);
    EXPECT_EQ(calls()[0].P[0].S, 64 << 15);
    // (c1, c0, c2) then the same corners with the last two swapped.
    EXPECT_EQ(calls()[1].P[1].X, calls()[0].P[2].X);
    EXPECT_EQ(stat_drawexec_faces, 2);

    raster_calls().clear();
    ex_faces[3].Type = 3;
    ex_faces[3].Texture = 1;
    ex_faces[3].DrawMode = 0x102;  // low byte: texture mode
    ex_faces[3].PointOffset = 1;
    draw_ex_face(3);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].Mode, VEC_MODE_GPOLY_TEXTURE);
    EXPECT_EQ(calls()[0].P[0].S, 0x100000);
    ex_faces[3].Type = 7;
    draw_ex_face(3);
    EXPECT_EQ(calls().size(), 2u);
}

// A textured floor tile through the real rasterisers: texels of page 2 on
// every pixel inside, the border untouched.
TEST_F(Faces, FloorTilePictureThroughTheRasterisers)
{
    w.stop_recording();
    for (u32 i = 0; i < LQ_FADE_TABLE_SIZE; i++)
        pixmap.fade_table[i] = (u8)(i & 0xFF);  // every row keeps the colour
    std::vector<u8> screen(40 * 40, 0);
    setup_vecs(screen.data(), nullptr, 40, 40, 40);
    FloorTile &t = w.tiles[3];
    const s16 xs[4] = {4, 4, 36, 36}, ys[4] = {4, 36, 36, 4};
    for (int i = 0; i < 4; i++) {
        t.X[i] = xs[i];
        t.Y[i] = ys[i];
        t.Shade[i] = 0x4000;
    }
    t.Texture = 1;
    t.Mode = VEC_MODE_TEXTURE_SHADED;
    t.Ext = 0;
    draw_floor_tile1a(3);
    EXPECT_EQ(screen[20 * 40 + 20], 33);
    EXPECT_EQ(screen[6 * 40 + 30], 33);
    EXPECT_EQ(screen[30 * 40 + 6], 33);
    EXPECT_EQ(screen[1 * 40 + 1], 0);
    EXPECT_EQ(screen[38 * 40 + 38], 0);
}

}  // namespace

::testing::Environment *const faces_env = add_temp_dir_log_env("faces");
