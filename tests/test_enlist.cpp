// Enlisting into the draw list: each operation is judged by the items it
// links (kind, child, depth) and the records it fills, under a plain camera
// that maps a camera-relative point (x, y, z) to the screen point
// (320 + x / 8, 240 - y / 8) at depth z.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "enginbckt.h"
#include "enginbeam.h"
#include "engincam.h"
#include "plain_view.h"
#include "engine_records.h"
#include "enginexpl.h"
#include "enginlist.h"
#include "enginwaft.h"
#include "explode.h"
#include "game.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "poly.h"
#include "render_world_fixture.h"
#include "renderer.h"
#include "weapon.h"
#include "enginobjt.h"

namespace {

// One linked draw item as the tests see it. Depth is the index of the bucket the item hangs in,
// not a field of the item itself, so a check on it proves where the item was sorted.
struct Item {
    u8 Kind;
    u16 Child;
    s32 Depth;
};

// Items of the frame in the order they were enlisted.
std::vector<Item> enlisted()
{
    // Item numbers start at 1 because 0 ends a bucket chain, so item i goes to slot i - 1 and the
    // vector holds next_draw_item - 1 entries. The guard keeps a counter of 0 from turning into a
    // huge size.
    std::vector<Item> items(next_draw_item > 0 ? next_draw_item - 1 : 0);
    // Walks the buckets by depth but writes by item number, which restores the order of enlisting.
    // An item that was counted but never linked keeps its zeroed slot and so fails a check on kind
    // or depth.
    for (s32 depth = 0; depth < BUCKETS_COUNT; depth++)
        for (u16 i = buckets[depth]; i != 0; i = game_draw_list[i].Next)
            items[i - 1] = Item{game_draw_list[i].Type, game_draw_list[i].Child, depth};
    return items;
}

// The generator of the view, run ahead by n draws from a seed.
u32 seed_after(u32 seed, s32 n)
{
    // The saved seed is put back before returning, so a test can call this inside an expectation
    // without disturbing the generator state it is about to compare.
    const u32 saved = lqSeed_ps;
    lqSeed_ps = seed;
    for (s32 i = 0; i < n; i++)
        LqRandomPosShort();
    const u32 r = lqSeed_ps;
    lqSeed_ps = saved;
    return r;
}

// Gives each test its own world, sprite pool and line pool, with the camera at map point (1000, 0,
// 2000). A map x of 1080 is thus 80 camera-relative and lands at 320 + 10. Functions that take
// camera-relative points skip that subtraction, which is why some tests pass small numbers and
// others add 1000 and 2000.
struct Enlist : testing::Test {
    RenderWorld w;
    std::vector<SortSprite> sprites;
    std::vector<SortLine> lines;
    u32 main_seed = 0;

    void SetUp() override
    {
        sprites.assign(64, SortSprite{});
        lines.assign(256, SortLine{});
        // The pool pointers refer to storage owned by the fixture's vectors. The vectors must not
        // be resized while a test runs, and TearDown has to clear the pointers before the vectors
        // are destroyed.
        game_sort_sprites = sprites.data();
        sort_sprites_limit = (u32)sprites.size();
        game_sort_lines = lines.data();
        sort_lines_limit = (u32)lines.size();
        reset_drawlist();
        lqDisplay.GraphicsScreenWidth = 640;
        lqDisplay.GraphicsScreenHeight = 480;
        plain_view_camera(1000, 0, 2000);
        render_floor_flags = 0;
        render_anim_turn = 0;
        stat_drawlist_faces = 0;
        // Two distinct values, so that a line's Col shows which lookup entry it came from: 11 for
        // entry 1 and 44 for entry 4.
        colour_lookup[1] = 11;
        colour_lookup[4] = 44;
        // Taken last in the set-up, so TearDown measures only what the test body did. Wobble and
        // sparks must draw from lqSeed_ps, the view's generator, and leave lqSeed alone.
        main_seed = lqSeed;
    }
    void TearDown() override
    {
        EXPECT_EQ(lqSeed, main_seed) << "the game's generator must not move";
        game_sort_sprites = nullptr;
        game_sort_lines = nullptr;
        sort_sprites_limit = sort_lines_limit = 0;
        render_floor_flags = 0;
    }
    // Object point i, already projected to screen point i.
    void projected(u16 i, s16 x, s16 y, s16 z, u8 flags = EPF_PROJECTED)
    {
        w.point_at(i, x, y);
        w.spoints[i].Z = z;
        w.points[i].Flags = flags;
    }
};

// Faces ----------------------------------------------------------------------

TEST_F(Enlist, FaceVisibilityAndKinds)
{
    // Points 1, 2, 3 show the triangle (10,10) (10,30) (30,10); tested in the
    // order 0, 2, 1 of the face it runs clockwise on the screen.
    projected(1, 10, 10, 100);
    // The second point is the farthest at 300, and the quad's fourth point lies nearer at 50. The
    // triangle and the quad therefore share the same largest depth, and one expected value serves
    // all the cases.
    projected(2, 10, 30, 300);
    projected(3, 30, 10, 200);
    projected(4, 30, 30, 50);
    ObjectFace3 &front = w.faces3[1];
    front.PointNo[0] = 1, front.PointNo[1] = 2, front.PointNo[2] = 3;
    ObjectFace3 &back = w.faces3[2];
    back.PointNo[0] = 1, back.PointNo[1] = 3, back.PointNo[2] = 2;
    ObjectFace4 &quad = w.faces4[1];
    quad.PointNo[0] = 1, quad.PointNo[1] = 2, quad.PointNo[2] = 3, quad.PointNo[3] = 4;
    // Each row picks a face, the caller's flags and the face's own flags. Where several caller
    // flags are set, reflective wins over tinted and tinted over gouraud; with none of them the
    // kind is textured. A two-sided flag from either source shows a face that is turned away.
    struct {
        bool quad;
        u16 face;
        u16 flags;
        u8 face_flags;
        u8 kind;  // 0: hidden
    } cases[] = {
        {false, 1, 0, 0, DrIT_FACE3_TEXTRD},
        {false, 2, 0, 0, 0},
        {false, 2, FDF_TWO_SIDED, 0, DrIT_FACE3_TEXTRD},
        {false, 2, 0, FACE_FLAG_TWO_SIDED, DrIT_FACE3_TEXTRD},
        {false, 1, FDF_REFLECTIVE | FDF_TINTED, 0, DrIT_FACE3_REFLECT},
        {false, 1, FDF_TINTED | FDF_GOURAUD, 0, DrIT_FACE3_TINT},
        {false, 1, FDF_GOURAUD, 0, DrIT_FACE3_GOURAUD},
        {false, 1, 0, FACE_FLAG_REFLECTIVE, DrIT_FACE3_TEXTRD},  // the kind is the caller's alone
        {true, 1, 0, 0, DrIT_FACE4_TEXTRD},
        {true, 1, FDF_REFLECTIVE, 0, DrIT_FACE4_REFLECT},
        {true, 1, FDF_TINTED, 0, DrIT_FACE4_TINT},
        {true, 1, FDF_GOURAUD, 0, DrIT_FACE4_GOURAUD},
    };
    for (const auto &c : cases) {
        reset_drawlist();
        // The buckets are cleared along with the item counter because enlisted() trusts each
        // bucket head. A head left from the previous case could name an item beyond the vector,
        // which is sized by the new counter.
        std::memset(buckets, 0, sizeof(buckets));
        w.faces3[c.face].Flags = c.face_flags;
        w.faces4[c.face].Flags = c.face_flags;
        // Starts below the depth a visible face yields, so a shown face has to raise it to 300 -
        // 40 + 12000 = 12260, while a hidden one must leave the 5 untouched.
        s32 max_depth = 5;
        const s32 r = c.quad ? enlist_draw_face4_prealloc(c.face, -40, c.flags, &max_depth)
                             : enlist_draw_face3_prealloc(c.face, -40, c.flags, &max_depth);
        // A hidden face also returns 1. The result does not say whether anything was linked, so
        // the items have to be examined for that.
        EXPECT_EQ(r, 1);
        const auto items = enlisted();
        if (c.kind == 0) {
            EXPECT_TRUE(items.empty()) << (int)c.face;
            EXPECT_EQ(max_depth, 5);
            continue;
        }
        ASSERT_EQ(items.size(), 1u) << (int)c.kind;
        EXPECT_EQ(items[0].Kind, c.kind);
        EXPECT_EQ(items[0].Child, c.face);
        EXPECT_EQ(items[0].Depth, 300 - 40 + 12000);
        EXPECT_EQ(max_depth, 300 - 40 + 12000);
    }
    // Twelve cases ran and one was hidden. The counter was zeroed in SetUp and adds up over the
    // whole loop, so only faces that were really linked are counted.
    EXPECT_EQ(stat_drawlist_faces, 11);
    w.faces3[1].Flags = w.faces3[2].Flags = 0;
    EXPECT_EQ(object_face_get_visible_max_depth(1, 3, 2, 4, 0), 300);
}

TEST_F(Enlist, FacesLeftOfTheWindowOrBehindAreHidden)
{
    // All three points carry EPF_LEFT, and the second is below as well. Being outside on one
    // common side is enough to hide the face, and the extra flag on one point does not change
    // that.
    projected(1, -30, 10, 100, EPF_PROJECTED | EPF_LEFT);
    projected(2, -30, 30, 100, EPF_PROJECTED | EPF_LEFT | EPF_BELOW);
    projected(3, -10, 10, 100, EPF_PROJECTED | EPF_LEFT);
    ObjectFace3 &f = w.faces3[1];
    f.PointNo[0] = 1, f.PointNo[1] = 2, f.PointNo[2] = 3;
    f.Flags = FACE_FLAG_TWO_SIDED;
    // Two-sidedness and accepting points behind the camera lift other tests, not the window test,
    // so each combination still gives the hidden depth. The -1 stands in the place of a fourth
    // point, since this is a triangle.
    for (u16 flags : {0, (int)FDF_TWO_SIDED, FDF_ACCEPT_BEHIND | FDF_TWO_SIDED})
        EXPECT_EQ(object_face_get_visible_max_depth(1, 3, 2, -1, flags), FACE_HIDDEN_DEPTH) << flags;
    EXPECT_EQ(enlist_draw_face3_prealloc(1, 0, FDF_TWO_SIDED, nullptr), 1);
    // The counter still stands at its starting value of 1, so no item was used up by the hidden
    // face.
    EXPECT_EQ(next_draw_item, 1);
    // One point inside: seen.
    projected(3, 10, 10, 100);
    EXPECT_EQ(object_face_get_visible_max_depth(1, 3, 2, -1, FDF_TWO_SIDED), 100);
    // A point behind the camera hides it unless the caller accepts that.
    w.points[3].Flags |= EPF_BEHIND;
    EXPECT_EQ(object_face_get_visible_max_depth(1, 3, 2, -1, FDF_TWO_SIDED), FACE_HIDDEN_DEPTH);
    EXPECT_EQ(object_face_get_visible_max_depth(1, 3, 2, -1, FDF_TWO_SIDED | FDF_ACCEPT_BEHIND), 100);
    // A degenerate triangle counts as seen from behind.
    const ScreenPoint a{0, 0, 0}, b{10, 10, 0}, c{20, 20, 0}, d{0, 10, 0};
    // The sign of the cross product decides. For a, b, c it is 10 * 20 - 10 * 20 = 0, which counts
    // as hidden. For a, b, d it is 10 * 10 - 10 * 0 = 100, clockwise with y running down, and
    // swapping two points gives -100, hidden again.
    EXPECT_TRUE(triangle_not_visible(&a, &b, &c));
    EXPECT_FALSE(triangle_not_visible(&a, &b, &d));
    EXPECT_TRUE(triangle_not_visible(&a, &d, &b));
}

// A pole face uses just its first two points, and they are projected while the pole is enlisted
// rather than beforehand. Each takes a new screen point and remembers its number in PointOffset.
TEST_F(Enlist, PoleProjectsItsTwoPoints)
{
    ObjectFace4 &pole = w.faces4[3];
    pole.PointNo[0] = 7, pole.PointNo[1] = 8;
    pole.Flags = FACE_FLAG_POLE;
    w.points[7] = ObjectPoint{0, 80, 0, 400, 0, 0};
    w.points[8] = ObjectPoint{0, 80, 160, 400, 0, 0};
    // The camera height is in map units while the points are in eighths, so 2 comes off as 16. The
    // lower point is then at 24 eighths, 3 pixels up, and the upper one at 184 eighths, 23 pixels
    // up.
    engn_yc = 2;
    next_screen_point = 10;
    s32 max_depth = 0;
    // Camera-relative x -16, height 40 in eighths: the points land at
    // x = 64, y = 40 + 0 - 16 and 40 + 160 - 16.
    EXPECT_EQ(enlist_draw_face4_pole(-16, EighthHeight(40), 100, 3, 7, &max_depth), 1);
    EXPECT_EQ(next_screen_point, 12);
    EXPECT_EQ(w.points[7].PointOffset, 10);
    EXPECT_EQ(w.points[8].PointOffset, 11);
    EXPECT_EQ(w.points[7].Flags, EPF_PROJECTED);
    EXPECT_EQ(w.spoints[10].X, 320 + 8);
    EXPECT_EQ(w.spoints[10].Y, 240 - 3);
    EXPECT_EQ(w.spoints[11].Y, 240 - 23);
    EXPECT_EQ(w.spoints[11].Z, 500);
    const auto items = enlisted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Kind, DrIT_POLE);
    // The point depth is 400 + 100 = 500. The extra 7 shifts the sorting only: it shows up in the
    // bucket but not in the Z stored with the screen point.
    EXPECT_EQ(items[0].Depth, 500 + 7 + 12000);
    // One screen point left is not enough.
    next_screen_point = (u16)(screen_points_limit - 1);
    // The room for both points is checked before either is taken. The refusal returns 0 and leaves
    // the screen point and item counters as they were, so no half-built pole remains.
    EXPECT_EQ(enlist_draw_face4_pole(-16, EighthHeight(40), 100, 3, 7, &max_depth), 0);
    EXPECT_EQ(next_screen_point, screen_points_limit - 1);
    EXPECT_EQ(next_draw_item, 2);
}

// Sprites, numbers, texts and bars -------------------------------------------

TEST_F(Enlist, FrameGraphicsAndNumbers)
{
    // The scale takes effect through transform_reinit_camera, so the two calls belong together and
    // in this order. Doubling 256 to 512 doubles the offsets from the centre: 1 pixel right
    // becomes 2, and 5 up becomes 10.
    overall_scale = 512;
    transform_reinit_camera();
    // At scale 512 the point (8, 5, 300) shows at (322, 230); radius 30 is
    // 60 nearer.
    SortSprite *p = enlist_draw_frame_graphic(8, AltHeight(5), 300, 77, 30, 9, 4, 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->X, 322);
    EXPECT_EQ(p->Y, 230);
    EXPECT_EQ(p->Z, 300 - 60 + 4);
    EXPECT_EQ(p->Frame, 77);
    EXPECT_EQ(p->Brightness, 9);
    EXPECT_EQ(p->Scale, 256);
    EXPECT_EQ(p->PThing, 12);
    p = enlist_draw_frame_graphic_scale(8, AltHeight(5), 300, 78, 130, 9, 300, -3);
    ASSERT_NE(p, nullptr);
    // The 130 given here brings the sprite 60 nearer, the same as the 30 in the call before, so
    // this shift does not simply grow with the argument.
    EXPECT_EQ(p->Z, 300 - 60);
    EXPECT_EQ(p->Scale, 300);
    EXPECT_EQ(p->PThing, -3);
    p = enlist_draw_number(8, AltHeight(5), 300, 3, -4, -123456, 30, 6);
    ASSERT_NE(p, nullptr);
    // The 3 and -4 are pixel offsets added after projection and are not scaled: 322 + 3 and 230 -
    // 4. The number itself travels in PThing, which must keep its sign and full size.
    EXPECT_EQ(p->X, 325);
    EXPECT_EQ(p->Y, 226);
    EXPECT_EQ(p->Frame, 6);
    EXPECT_EQ(p->PThing, -123456);
    EXPECT_EQ(p->Brightness, 0);
    const auto items = enlisted();
    ASSERT_EQ(items.size(), 3u);
    const u8 kinds[] = {DrIT_SPRITE, DrIT_SPRITE_SCALED, DrIT_NUMBER};
    const s32 depths[] = {244, 240, 240};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(items[i].Kind, kinds[i]);
        // Child is an index into the sprite pool, which counts from 0, unlike the draw items,
        // which count from 1. The bucket is the sprite's Z plus 12000.
        EXPECT_EQ(items[i].Child, i);
        EXPECT_EQ(items[i].Depth, depths[i] + 12000);
    }
}

TEST_F(Enlist, SpritesBobWithAWaftingFloor)
{
    render_anim_turn = 0x180;
    // The shift rounds downwards, so -23 >> 3 is -3 where a division would give -2. The sprite's
    // final row of 243 depends on that rounding.
    ASSERT_EQ(waft_between_turns(0x180), -23);
    render_floor_flags = 0x2;
    // Raised by -23 >> 3 = -3 map units: 24 eighths, 3 pixels lower.
    SortSprite *p = enlist_draw_frame_graphic(0, AltHeight(0), 100, 1, 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Y, 243);
    // Only the flag is cleared and the turn stays at 0x180, so the return to row 240 shows that
    // the flag alone switches the bobbing on.
    render_floor_flags = 0;
    p = enlist_draw_frame_graphic(0, AltHeight(0), 100, 1, 0, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Y, 240);
}

TEST_F(Enlist, ShortTexts)
{
    struct {
        const char *text;
        // Exactly eight bytes with no room for a terminator. A text of eight characters or more
        // fills them all, so whoever reads the stored text must stop at eight bytes as well as at
        // a zero.
        const char stored[8];
    } cases[] = {
        {"ABCDEFG", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 0}},
        {"ABCDEFGH", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}},
        {"ABCDEFGHIJ", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}},
        {"AB", {'A', 'B', 0, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SortSprite *p = enlist_draw_text(0, AltHeight(0), 100, 2, 3, c.text, 0, 5);
        ASSERT_NE(p, nullptr);
        // All eight bytes are compared, not just the string, so a short text such as "AB" must
        // also have its tail filled with zeros. That matters because records are reused and could
        // hold old bytes there.
        EXPECT_EQ(std::memcmp(sort_sprite_text(p), c.stored, 8), 0) << c.text;
        EXPECT_EQ(p->Frame, 5);
        EXPECT_EQ(p->X, 322);
        EXPECT_EQ(p->Y, 243);
    }
    for (const Item &it : enlisted())
        EXPECT_EQ(it.Kind, DrIT_TEXT);
}

TEST_F(Enlist, ScreenSpritesAndBars)
{
    const u8 versions[FRAME_VERSIONS_COUNT] = {1, 2, 3, 4, 5};
    // Each version takes three bits, the first one lowest. For 1 to 5 this gives 1 + 16 + 192 +
    // 2048 + 20480 = 22737, the value that the versioned sprite below carries in Scale.
    EXPECT_EQ(frame_versions_word(versions), 1 + 8 * 2 + 64 * 3 + 512 * 4 + 4096 * 5);
    SortSprite *p = enlist_draw_frame_pers_rot_versioned(50, 60, 700, 9, versions, 3, 40, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Scale, 22737);
    EXPECT_EQ(p->Angle, 3);
    EXPECT_EQ(p->Z, 0);
    ASSERT_NE(enlist_draw_frame_pers_basic(50, 60, 700, 9, 3, 40, 5), nullptr);
    ASSERT_NE(enlist_draw_frame_effect_versioned(50, 60, 700, 9, versions, 3, 40, 5), nullptr);
    p = enlist_draw_tall_spr_shadow(50, 60, 700, 9, 3, 40, -77, 200, 5);
    ASSERT_NE(p, nullptr);
    // A shadow keeps its own value in Z, and it does not affect sorting: the item still goes to
    // 700 + 12000 like the other sprites here.
    EXPECT_EQ(p->Z, -77);
    EXPECT_EQ(p->Scale, 200);
    // Bars: at the smaller of depth + 12000 and the limit.
    p = enlist_draw_long_health_bar_2d(30, 40, 500, 20000, 70, 100, 999, 2, 3);
    ASSERT_NE(p, nullptr);
    // Z holds the plain 500, before the 12000 and before the limit. The limit of 20000 is not
    // reached here, so the item lands at 12500; the next call's limit of 12400 is the smaller and
    // wins.
    EXPECT_EQ(p->Z, 500);
    EXPECT_EQ(p->Frame, 100);
    EXPECT_EQ(p->Scale, 70);
    EXPECT_EQ(p->PThing, 999);
    EXPECT_EQ(p->Brightness, 2);
    EXPECT_EQ(p->Angle, 3);
    ASSERT_NE(enlist_draw_long_health_bar_2d(30, 40, 500, 12400, 70, 100, 999, 2, 3), nullptr);
    // From the map: 20 pixels below the projected point.
    p = enlist_draw_long_health_bar(1000 + 80, EighthHeight(160), 2000 + 300, 10, 20000, 1, 2, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    // The point is 80 map units right of the camera, 10 pixels. Its height of 160 eighths raises
    // it by 20 pixels, which the fixed 20 downwards cancels. Depth 300 and the extra 10 give 310,
    // so the item sorts at 12310.
    EXPECT_EQ(p->X, 330);
    EXPECT_EQ(p->Y, 240 - 20 + 20);
    EXPECT_EQ(p->Z, 310);
    const auto items = enlisted();
    ASSERT_EQ(items.size(), 7u);
    const u8 kinds[] = {DrIT_PERS_FRAME_V, DrIT_PERS_FRAME, DrIT_EFCT_FRAME_V, DrIT_PERS_SHADOW, DrIT_LONG_BAR,
        DrIT_LONG_BAR, DrIT_LONG_BAR};
    const s32 depths[] = {12700, 12700, 12700, 12700, 12500, 12400, 12310};
    for (size_t i = 0; i < items.size(); i++) {
        EXPECT_EQ(items[i].Kind, kinds[i]) << i;
        EXPECT_EQ(items[i].Depth, depths[i]) << i;
    }
}

// Lines ----------------------------------------------------------------------

TEST_F(Enlist, PlainLines)
{
    SortLine *p = enlist_draw_mapwho_vect(-80, AltHeight(10), 400, 80, AltHeight(20), 500, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->X1, 310);
    EXPECT_EQ(p->Y1, 230);
    EXPECT_EQ(p->X2, 330);
    EXPECT_EQ(p->Y2, 220);
    EXPECT_EQ(p->Col, 7);
    EXPECT_EQ(p->Shade, 32);
    EXPECT_EQ(p->Flags, 0);
    // Both ends left of the window: nothing.
    EXPECT_EQ(enlist_draw_mapwho_vect(-4000, AltHeight(10), 400, -3000, AltHeight(20), 500, 7), nullptr);
    // A line 50 long towards (300, 0, 400).
    p = enlist_draw_mapwho_vect_len(0, AltHeight(0), 100, 300, AltHeight(0), 500, 50, 7);
    ASSERT_NE(p, nullptr);
    // The direction (300, 0, 400) is 500 long, so a length of 50 shortens it to (30, 0, 40). The
    // 30 map units make 3 whole pixels, which puts the end at 323.
    EXPECT_EQ((s32)p->X2, 320 + 30 / 8);
    const auto items = enlisted();
    // The rejected line in between used up no item. The bucket comes from the depth of the first
    // end: 400 for the first line and 100 for the shortened one.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Kind, DrIT_LINE);
    EXPECT_EQ(items[0].Depth, 12400);
    EXPECT_EQ(items[1].Depth, 12100);
}

TEST_F(Enlist, WobbleSegmentCountsAndDraws)
{
    // Segments are counted from the screen length, one per 10 pixels and at least one, doubled for
    // a long enough zigzag. A plain segment costs two random draws, one per axis, while a zigzag
    // draws only for its first segment, and not even then if that is also the last.
    struct {
        s32 x2, y2;
        bool zigzag;
        s32 segments;
        s32 draws;
    } cases[] = {
        {200, 100, false, 10, 20},  // 100 pixels: one segment per 10
        {200, 100, true, 20, 2},    // doubled; only the first segment draws
        {140, 130, false, 5, 10},   // a 3-4-5 vector of 50 pixels
        {105, 100, false, 1, 2},    // shorter than 10: one
        {105, 100, true, 1, 0},     // one zigzag segment is also the last
        {100, 100, false, 0, 0},    // no length, nothing
    };
    for (const auto &c : cases) {
        reset_drawlist();
        std::memset(buckets, 0, sizeof(buckets));
        // Every case restarts from the same seed, so the final seed can be compared with one
        // advanced by exactly the expected number of draws. One draw too many or too few would
        // shift every later effect of the frame.
        lqSeed_ps = 4321;
        EXPECT_EQ(enlist_draw_wobble_line(100, 100, 50, c.x2, c.y2, 150, 105, 1, c.zigzag), c.segments);
        EXPECT_EQ(next_sort_line, c.segments);
        EXPECT_EQ(lqSeed_ps, seed_after(4321, c.draws)) << c.x2 << " " << c.zigzag;
        // With no segments the first line record is left over from an earlier case and back() on
        // an empty vector is undefined, so both are read only when something was enlisted. The
        // last segment sorts at the far end's depth of 150.
        if (c.segments > 0) {
            EXPECT_EQ(lines[0].Col, 11);
            EXPECT_EQ(lines[0].Shade, 32);
            EXPECT_EQ(lines[0].Flags, 0);
            EXPECT_EQ(enlisted().back().Depth, 150 + 12000);
        }
    }
}

TEST_F(Enlist, WobbleSegmentsFollowTheScriptedGenerator)
{
    lqSeed_ps = 777;
    std::vector<u16> r;
    // Draws the same four numbers in advance, two for each of the two segments, so that the end
    // points can be worked out by hand. The seed is then rewound for the call under test.
    for (int i = 0; i < 4; i++)
        r.push_back(LqRandomPosShort());
    lqSeed_ps = 777;
    ASSERT_EQ(enlist_draw_wobble_line(100, 100, 0, 120, 100, 0, 5, 1, false), 2);
    // Segment 1 ends at the straight point (110, 100) moved by
    // (r & 15) * 128 - 1024 in 1/128 pixel on each axis.
    auto end = [](s32 base, u16 v) { return ((base << 7) + (s32)(v & 15) * 128 - 1024) >> 7; };
    // The start is not moved; only segment ends are. The shift runs from -8 to +7 pixels, so the
    // first end lies between 102 and 117. The unary plus makes an int value of the field, so the
    // macro binds to a temporary instead of the record's member.
    EXPECT_EQ(+lines[0].X1, 100);
    EXPECT_EQ(+lines[0].X2, end(110, r[0]));
    EXPECT_EQ(+lines[0].Y2, end(100, r[1]));
    // The second segment starts at the already displaced end of the first, without new draws,
    // which keeps the line unbroken. The far end is displaced as well, around 120 rather than
    // exactly on it.
    EXPECT_EQ(+lines[1].X1, +lines[0].X2);
    EXPECT_EQ(+lines[1].X2, end(120, r[2]));
    EXPECT_EQ(+lines[1].Y2, end(100, r[3]));
    // Blue, a shade running with the segment and its start, thick.
    EXPECT_EQ(lines[0].Col, 44);
    // The sum is 1 + 12800 + 5 = 12806, whose low five bits are 6, and the set bit makes 38. The
    // shade therefore stays within 32 to 63 whatever the start is.
    EXPECT_EQ(lines[0].Shade, ((1 + (100 << 7) + 5) & 31) | 32);
    EXPECT_EQ(lines[0].Flags, 1);
    // Fading kinds.
    reset_drawlist();
    ASSERT_EQ(enlist_draw_wobble_line(100, 100, 0, 105, 100, 0, 120, 1, false), 1);
    EXPECT_EQ(lines[0].Shade, 53);
    EXPECT_EQ(lines[0].Flags, 0);
}

TEST_F(Enlist, ZigzagMiddleSegmentsStayPut)
{
    lqSeed_ps = 99;
    // The line is 20 pixels long, so two segments doubled to four.
    ASSERT_EQ(enlist_draw_wobble_line(100, 100, 0, 120, 100, 0, 105, 0, true), 4);
    // Segment 1 starts at the zig_zag offsets of its start.
    const s32 off_x = (((zig_zag[100 & 31] << 7) & 0x380) - 512) >> 7;
    // Only the low three bits of the table entry survive the mask, and 512 is 4 pixels in this
    // scale, so the offset runs from -4 to +3 pixels. The entry is chosen by the coordinate modulo
    // 32: entry 4 for x = 100 and entry 24 for the end at 120.
    EXPECT_EQ(+lines[0].X1, 100 + off_x);
    // The middle segments have no length: both their ends sit where the first segment stopped.
    // They still take line records, and the last segment alone covers the rest of the way.
    for (int i = 1; i < 3; i++) {
        EXPECT_EQ(+lines[i].X1, +lines[i].X2) << i;
        EXPECT_EQ(+lines[i].Y1, +lines[i].Y2) << i;
        EXPECT_EQ(+lines[i].X1, +lines[0].X2) << i;
    }
    const s32 end_x = ((120 << 7) + ((zig_zag[120 & 31] << 7) & 0x380) - 512) >> 7;
    EXPECT_EQ(+lines[3].X2, end_x);
}

TEST_F(Enlist, WobbleSegmentsOffTheScreenAreNotEnlisted)
{
    lqSeed_ps = 5;
    // Straight points at x -40 .. 50: six lie on the screen.
    EXPECT_EQ(enlist_draw_wobble_line(-50, 100, 0, 50, 100, 0, 105, 0, false), 10);
    EXPECT_EQ(next_sort_line, 6);
    // Ten segments at two draws each. The four that are off the screen still consume their random
    // numbers and count in the result, so the generator's course does not depend on what is
    // visible.
    EXPECT_EQ(lqSeed_ps, seed_after(5, 20));
    // A full line pool ends the line.
    reset_drawlist();
    sort_lines_limit = 3;
    // The three segments that fitted remain in the pool, but the result is 0 rather than the
    // number made. A caller must not take 0 to mean that nothing was added.
    EXPECT_EQ(enlist_draw_wobble_line(100, 100, 0, 200, 100, 0, 105, 0, false), 0);
    EXPECT_EQ(next_sort_line, 3);
}

TEST_F(Enlist, PlasmaSparks)
{
    Object &o = w.objects[2];
    o.StartPoint = 40;
    // Range EndPoint - StartPoint - 4: six points are candidates.
    o.EndPoint = 50;
    next_screen_point = 20;
    // Points 14 to 19 get x from 100 to 200, and these are the last six before next_screen_point.
    // The points before them lie further left, so picking outside the six candidates would
    // generally show as a line start outside the bounds checked below.
    for (u16 i = 0; i < 20; i++)
        w.spoints[i] = ScreenPoint{(s16)(100 + 20 * (i - 14)), 100, 3000};
    const u32 seed = 2024;
    lqSeed_ps = seed;
    ASSERT_EQ(enlist_draw_plasma_sparks_on_object(2), PLASMA_SPARK_LINES);
    // Replay: two picks per line, then two draws per segment of a line
    // joining picks k apart (20 k pixels, 2 k segments).
    lqSeed_ps = seed;
    s32 total_segments = 0;
    for (int line = 0; line < PLASMA_SPARK_LINES; line++) {
        // Both picks come from 50 - 40 - 4 = 6 candidates. Picks 1 and 4 are 60 pixels apart,
        // giving 6 segments and 12 more draws. Two equal picks give a line of no length, which
        // costs only the picks. The order matters, as each line's draws come before the next
        // line's picks.
        const s32 a = LqRandomPosShort() % 6;
        const s32 b = LqRandomPosShort() % 6;
        const s32 n = 2 * std::abs(a - b);
        for (s32 k = 0; k < 2 * n; k++)
            LqRandomPosShort();
        total_segments += n;
    }
    const u32 replayed = lqSeed_ps;
    EXPECT_EQ(next_sort_line, total_segments);
    for (const Item &it : enlisted()) {
        EXPECT_EQ(it.Kind, DrIT_LINE);
        // Sparks sort 1024 nearer than the point they sit on, which puts them in front of the
        // object's own faces at that depth: 3000 - 1024 + 12000 = 14976.
        EXPECT_EQ(it.Depth, 3000 - 1024 + 12000);
    }
    for (u16 i = 0; i < next_sort_line; i++) {
        // A segment can start at most 8 pixels outside the span of the picked points, because the
        // random shift lies between -8 and +7.
        EXPECT_GE(+lines[i].X1, 100 - 8);
        EXPECT_LE(+lines[i].X1, 200 + 8);
        EXPECT_EQ(lines[i].Flags, 1);
    }
    lqSeed_ps = seed;
    reset_drawlist();
    // The candidates are counted back from this value, so it must be the same as in the first run.
    // The second run then has to leave the seed exactly where the replay by hand ended.
    next_screen_point = 20;
    enlist_draw_plasma_sparks_on_object(2);
    EXPECT_EQ(lqSeed_ps, replayed);
}

TEST_F(Enlist, PlasmaSparksNeedARange)
{
    Object &o = w.objects[2];
    o.StartPoint = 40;
    next_screen_point = 20;
    // These ends give ranges of -4, -1 and 0. The picks are taken modulo the range, so zero or
    // less has to be refused first, and the unchanged seed shows that it happens before any draw.
    for (u16 end : {40, 43, 44}) {
        o.EndPoint = end;
        lqSeed_ps = 31;
        EXPECT_EQ(enlist_draw_plasma_sparks_on_object(2), 0) << end;
        EXPECT_EQ(lqSeed_ps, 31u);
    }
    // A range reaching the projected points is refused too.
    o.EndPoint = 40 + 4 + 20;
    // The range here is 64 - 40 - 4 = 20, equal to the 20 projected points, so equality is already
    // too much.
    EXPECT_EQ(enlist_draw_plasma_sparks_on_object(2), 0);
    EXPECT_EQ(next_draw_item, 1);
}

TEST_F(Enlist, LaserBelowThirtyPixelsIsOneSegment)
{
    // Map points 160 apart in x: 20 pixels on the screen.
    ASSERT_EQ(enlist_draw_laser(1000 - 160, AltHeight(0), 2000 + 500, 1000, AltHeight(0), 2000 + 700, 3, 0, 0, 0, 9), 1);
    const auto items = enlisted();
    // One segment makes two items: the core line and the ghost face around it. Both use the depth
    // of the laser's start, 500, plus the given 3, and the farther end at 700 plays no part.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Kind, DrIT_LINE);
    EXPECT_EQ(items[0].Depth, 500 + 3 + 12000);
    EXPECT_EQ(items[1].Kind, DrIT_SPECIAL_FACE4);
    EXPECT_EQ(items[1].Depth, items[0].Depth);
    // The core is inset by 7/16 of the step at both ends.
    EXPECT_EQ(+lines[0].X1, ((300 << 8) + 20 * 256 * 7 / 16) >> 8);
    EXPECT_EQ(+lines[0].X2, ((320 << 8) - 20 * 256 * 7 / 16) >> 8);
    EXPECT_EQ(lines[0].Col, 9);
    const ObjectFace4 &f = w.special4[items[1].Child];
    EXPECT_EQ(f.DrawMode, VEC_MODE_GHOST_COLOUR_REV);
    EXPECT_EQ(f.Colour, 9);
    // Width 2 across a horizontal line: two pixels above and below it.
    EXPECT_EQ(std::abs(w.spoints[f.PointNo[0]].Y - w.spoints[f.PointNo[1]].Y), 4);
    EXPECT_EQ(w.spoints[f.PointNo[0]].X, +lines[0].X1);
}

TEST_F(Enlist, LaserSegmentsMakeOneStrip)
{
    // 90 pixels, three segments, kind 6: widths 2k .. 2(k + 1).
    ASSERT_EQ(enlist_draw_laser(1000 - 720, AltHeight(0), 2000 + 500, 1000, AltHeight(0), 2000 + 500, 0, 6, 0, 0, 9), 1);
    const auto items = enlisted();
    // Each of the three segments adds a line and then a face, so the faces are the items at odd
    // places.
    ASSERT_EQ(items.size(), 6u);
    const ObjectFace4 &s1 = w.special4[items[1].Child];
    const ObjectFace4 &s2 = w.special4[items[3].Child];
    const ObjectFace4 &s3 = w.special4[items[5].Child];
    EXPECT_EQ(std::abs(w.spoints[s1.PointNo[0]].Y - w.spoints[s1.PointNo[1]].Y), 4);
    EXPECT_EQ(std::abs(w.spoints[s1.PointNo[2]].Y - w.spoints[s1.PointNo[3]].Y), 8);
    EXPECT_EQ(std::abs(w.spoints[s3.PointNo[2]].Y - w.spoints[s3.PointNo[3]].Y), 16);
    // The first two corners of a segment lie on the last two of the one before. Without that the
    // widening strip would show gaps or steps at the joints.
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(w.spoints[s2.PointNo[k]].X, w.spoints[s1.PointNo[2 + k]].X);
        EXPECT_EQ(w.spoints[s2.PointNo[k]].Y, w.spoints[s1.PointNo[2 + k]].Y);
    }
    // Both ends left of the window: nothing, and no refusal.
    reset_drawlist();
    // Being out of sight is not a failure: the result is 1 as for a drawn laser, and just the
    // unchanged item counter shows that nothing was added.
    EXPECT_EQ(enlist_draw_laser(-9000, AltHeight(0), 2500, -8000, AltHeight(0), 2500, 0, 6, 0, 0, 9), 1);
    EXPECT_EQ(next_draw_item, 1);
}

// Screen polygons -----------------------------------------------------------

TEST_F(Enlist, SmallDiscHasFourSegments)
{
    next_screen_point = 5;
    // Radius 4 at scale 256: r = 1024, a half-step of 256.
    ASSERT_EQ(build_polygon_circle_2d(200, 150, 4, 0, 0, 0, 3, 10, 20, 900), 4);
    // The centre is taken first and shared, and each wedge adds three points of its own. Starting
    // at 5, that is 1 + 12 points and a next free number of 18. The four wedges of two half-steps
    // of 256 make a full turn of 2048.
    EXPECT_EQ(next_screen_point, 5 + 1 + 4 * 3);
    EXPECT_EQ(w.spoints[5].X, 200);
    EXPECT_EQ(w.spoints[5].Y, 150);
    const auto items = enlisted();
    ASSERT_EQ(items.size(), 4u);
    for (size_t i = 0; i < items.size(); i++) {
        EXPECT_EQ(items[i].Kind, DrIT_SPECIAL_FACE4);
        // The given depth is used as it stands, without the 12000 that other operations add, so
        // the caller has to supply a finished bucket depth.
        EXPECT_EQ(items[i].Depth, 900);
        const ObjectFace4 &f = w.special4[items[i].Child];
        EXPECT_EQ(f.PointNo[2], 5);
        EXPECT_EQ(f.DrawMode, VEC_MODE_GHOST_SHADED_COLOUR_REV);
        // Corner 2 is the centre, so it carries the 20, while corners 0 and 3 on the rim carry the
        // 10. The shading therefore runs from the middle outwards.
        EXPECT_EQ(f.PointNormal[0], 10);
        EXPECT_EQ(f.PointNormal[2], 20);
        EXPECT_EQ(f.PointNormal[3], 10);
        // Each wedge starts where the previous one ended.
        const ScreenPoint &prev = w.spoints[f.PointNo[3]];
        if (i == 0) {
            EXPECT_EQ(prev.X, 204);
            EXPECT_EQ(prev.Y, 150);
        } else {
            const ScreenPoint &last = w.spoints[w.special4[items[i - 1].Child].PointNo[0]];
            EXPECT_EQ(prev.X, last.X);
            EXPECT_EQ(prev.Y, last.Y);
        }
    }
    // The last wedge closes the disc at the start of the rim.
    EXPECT_EQ(w.spoints[w.special4[items[3].Child].PointNo[0]].X, 204);
}

TEST_F(Enlist, DiscOffTheWindowOrOutOfPoints)
{
    // With radius 4 a centre at -10 reaches only to -6 and the disc is dropped. At -3 it reaches
    // to 1, so part of it shows and all four wedges are built.
    EXPECT_EQ(build_polygon_circle_2d(-10, 150, 4, 0, 0, 0, 3, 10, 20, 900), 0);
    EXPECT_EQ(build_polygon_circle_2d(-3, 150, 4, 0, 0, 0, 3, 10, 20, 900), 4);
    reset_drawlist();
    // Room for the centre and two wedges.
    next_screen_point = (u16)(screen_points_limit - 8);
    // Eight points are free: one for the centre and six for two wedges leave one over, too few for
    // a third. The disc stays incomplete and the result tells how many wedges were made.
    EXPECT_EQ(build_polygon_circle_2d(200, 150, 4, 0, 0, 0, 3, 10, 20, 900), 2);
    EXPECT_EQ(next_screen_point, screen_points_limit - 1);
    // Larger discs take finer steps.
    reset_drawlist();
    EXPECT_EQ(build_polygon_circle_2d(200, 150, 8, 0, 0, 0, 3, 10, 20, 900), 8);
}

// The special face drawer hands the triangle entry two triangles per face;
// each must face the viewer, or the face drawer's one-sided drawing loses it.
TEST_F(Enlist, DiscsAndBeamSlicesFaceTheViewer)
{
    ASSERT_EQ(build_polygon_circle_2d(200, 150, 20, 0, 0, 0, 3, 10, 20, 900), 16);
    // The same horizontal, vertical and slanted lines are each given in both directions, because
    // swapping the ends would reverse the corner order if the slice did not allow for it.
    const s16 ends[][4] = {{100, 100, 160, 100}, {160, 100, 100, 100}, {100, 100, 100, 160}, {100, 160, 100, 100},
        {100, 100, 140, 130}, {140, 130, 100, 100}};
    for (const auto &e : ends)
        ASSERT_EQ(build_polygon_slice(e[0], e[1], e[2], e[3], 6, 10, 3, 900, false), 1);
    raster_calls().clear();
    for (const Item &it : enlisted())
        draw_special_object_face4(it.Child);
    ASSERT_EQ(raster_calls().size(), 2u * (16 + 6));
    for (size_t i = 0; i < raster_calls().size(); i++) {
        // The reordering function receives the addresses of these pointers and may exchange them,
        // so they are fresh locals for each triangle and the recorded points remain untouched.
        const TqPolyPoint *a = &raster_calls()[i].P[0], *b = &raster_calls()[i].P[1], *c = &raster_calls()[i].P[2];
        EXPECT_NE(trig_reorder_input_points(&a, &b, &c), TRIG_SHAPE_NONE) << i;
    }
}

TEST_F(Enlist, GlareTakesATemporaryTexture)
{
    tnext_floor_texture = 60;
    ASSERT_EQ(build_glare(1000 + 80, EighthHeight(0), 2000 + 400, 16), 1);
    const auto items = enlisted();
    ASSERT_EQ(items.size(), 1u);
    // The glare is moved 256 nearer than its point, so it sorts at 12144 and covers what stands
    // close behind it.
    EXPECT_EQ(items[0].Depth, 400 - 256 + 12000);
    const ObjectFace4 &f = w.special4[items[0].Child];
    EXPECT_EQ(f.DrawMode, VEC_MODE_SHADOW_TEXTURE);
    EXPECT_EQ(f.Flags, 1);
    EXPECT_EQ(f.Texture, 60);
    EXPECT_EQ(tnext_floor_texture, 61);
    // The 16 is half the side in pixels: the corners lie 16 either side of the projected point
    // (330, 240).
    EXPECT_EQ(w.spoints[f.PointNo[0]].X, 330 - 16);
    EXPECT_EQ(w.spoints[f.PointNo[3]].Y, 240 + 16);
    const FloorTexture &t = w.textures[60];
    EXPECT_EQ(t.U0, 96);
    EXPECT_EQ(t.U1, 127);
    EXPECT_EQ(t.V2, 127);
    EXPECT_EQ(t.U3, 127);
    EXPECT_EQ(t.Page, 4);
    // No temporary texture left: no glare.
    tnext_floor_texture = (u16)game_textures_limit;
    // The refusal comes with nothing taken: the item and face counters still show just the first
    // glare, so no face is left without a texture.
    EXPECT_EQ(build_glare(1000 + 80, EighthHeight(0), 2000 + 400, 16), 0);
    EXPECT_EQ(next_draw_item, 2);
    EXPECT_EQ(next_special_obj_face4, 2);
    // Wholly off the window: nothing.
    tnext_floor_texture = 60;
    EXPECT_EQ(build_glare(1000 - 4000, EighthHeight(0), 2000 + 400, 16), 1);
    EXPECT_EQ(next_draw_item, 2);
}

// Effect chains ------------------------------------------------------------

TEST_F(Enlist, FireFlamesAndPuffs)
{
    std::memset(FIRE_flame, 0, sizeof(FIRE_flame));
    std::memset(phwoar, 0, sizeof(phwoar));
    FIRE_flame[3] = FireFlame{};
    // Flames store x and z in map units and y in eighths, so 80 is 10 pixels up. The chain runs
    // from 3 to 1 and ends there, since the cleared record's Next is 0.
    FIRE_flame[3].X = 1000 + 16, FIRE_flame[3].Y = 80, FIRE_flame[3].Z = 2000 + 100, FIRE_flame[3].Next = 1;
    FIRE_flame[1].X = 1000, FIRE_flame[1].Y = 0, FIRE_flame[1].Z = 2000 + 200;
    next_screen_point = 7;
    ASSERT_EQ(enlist_draw_fire_flames(3), 1);
    EXPECT_EQ(FIRE_flame[3].PointOffset, 7);
    EXPECT_EQ(FIRE_flame[1].PointOffset, 8);
    EXPECT_EQ(w.spoints[7].X, 322);
    EXPECT_EQ(w.spoints[7].Y, 230);
    // A wafting floor lifts flames by the whole waft.
    render_floor_flags = 0x2;
    render_anim_turn = 0x180;
    ASSERT_EQ(enlist_draw_fire_flames(1), 1);
    EXPECT_EQ(w.spoints[9].Y, 243);
    // Puffs keep x and z in 1/256 map unit. The height of 16 eighths shifted by 5 is in the same
    // scale, 2 map units, because an eighth is 32 of those parts.
    phwoar[5].X = (1000 + 8) << 8, phwoar[5].Y = 16 << 5, phwoar[5].Z = (2000 + 300) << 8;
    ASSERT_EQ(enlist_draw_bang_phwoars(5), 1);
    EXPECT_EQ(phwoar[5].PointOffset, 10);
    EXPECT_EQ(w.spoints[10].X, 321);
    // The waft is still switched on from the step above, yet the puff stands exactly 2 pixels up,
    // so puffs do not move with the floor as flames do.
    EXPECT_EQ(w.spoints[10].Y, 238);
    const auto items = enlisted();
    ASSERT_EQ(items.size(), 4u);
    // Flames sort 50 nearer and puffs 100 nearer than plain sprites at the same distance, so the
    // smoke comes in front of the fire and both in front of their surroundings.
    const Item expect[] = {{DrIT_FIRE_FLAME, 3, 100 + 11950}, {DrIT_FIRE_FLAME, 1, 200 + 11950},
        {DrIT_FIRE_FLAME, 1, 200 + 11950}, {DrIT_PHWOAR, 5, 300 + 11900}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(items[i].Kind, expect[i].Kind) << i;
        EXPECT_EQ(items[i].Child, expect[i].Child) << i;
        EXPECT_EQ(items[i].Depth, expect[i].Depth) << i;
    }
    // Out of screen points: 0.
    next_screen_point = (u16)screen_points_limit;
    EXPECT_EQ(enlist_draw_fire_flames(3), 0);
    EXPECT_EQ(enlist_draw_bang_phwoars(5), 0);
}

// The debris walk: active records near the render area, by kind, until the
// screen points run low; nothing while the module is idle.
TEST_F(Enlist, DebrisWalkEnlistsActiveFacesNearTheView)
{
    init_object_explode_faces();
    render_area_a = render_area_b = 20;
    // Builds a debris record directly in the pool. The timer alone decides whether it is active: a
    // record with a kind but a timer of 0 counts as free.
    auto face = [](u16 i, u8 kind, s16 x, s16 z, s16 timer) {
        ExFace &f = ex_faces[i];
        f.Type = kind;
        f.X = x;
        f.Y = 0;
        f.Z = z;
        f.Timer = timer;
        // Kinds 3 and 4 hold their corners as map positions, the other kinds as offsets from the
        // record's own place. Both branches put the face 40 units in front of the record, so all
        // of them can be seen.
        for (int k = 0; k < 4; k++)
            f.Points[k] = ExFacePoint{(s16)((kind == 3 || kind == 4 ? x : 0) + 8 * (k & 1)), 0,
                (s16)((kind == 3 || kind == 4 ? z + 40 : 40) + 8 * (k >> 1))};
    };
    face(2, 1, 1000, 2000, 10);
    face(3, 4, 1000, 2000, 1);
    face(5, 6, 1000, 2000, 1500);
    face(6, 5, 1000, 2000, 0);           // free
    // An area of 20 cells reaches 20 * 256 / 2 = 2560 units to each side, and the margin adds
    // 2048. This record lies one unit beyond that.
    face(7, 2, 1000 + 2560 + 2048 + 1, 2000, 10);  // beyond the area's margin
    dont_bother_with_explode_faces = 1;
    next_screen_point = 1;
    draw_explode();
    EXPECT_TRUE(enlisted().empty()) << "an idle module draws nothing";
    dont_bother_with_explode_faces = 0;
    draw_explode();
    auto items = enlisted();
    ASSERT_EQ(items.size(), 3u);
    const u16 kids[3] = {2, 3, 5};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(items[i].Kind, DrIT_EX_FACE);
        EXPECT_EQ(items[i].Child, kids[i]);
    }
    // Kind 1 is a triangle and takes three points, while kinds 4 and 6 take four each. The free
    // and the distant record take none.
    EXPECT_EQ(next_screen_point, 1 + 3 + 4 + 4);
    // Fewer than four points left: the walk stops at once.
    next_screen_point = (u16)(screen_points_limit - 3);
    // Record 2 would need just three points, but the walk asks for four before every record
    // whatever its kind. It therefore stops with three points still free and the item list
    // unchanged.
    draw_explode();
    EXPECT_EQ(enlisted().size(), 3u);
    EXPECT_EQ(next_screen_point, screen_points_limit - 3);
    // The debris pool outlives the fixture, so the active records are cleared for whichever test
    // runs next.
    init_object_explode_faces();
}

TEST_F(Enlist, ShrapnelTriangles)
{
    std::memset(shrapnel, 0, sizeof(shrapnel));
    // 1 (a flare, skipped) -> 2 (plain, flat) -> 0.
    shrapnel[1].Type = SHRAPNEL_FLARE;
    // The flare itself is not drawn but its link is still followed, so a chain may mix kinds and
    // start with one that is skipped.
    shrapnel[1].Next = 2;
    shrapnel[2].Type = SHRAPNEL_PLAIN;
    // Positions are in 1/256 map unit. The piece is 160 units to the right, hence column 340, and
    // 600 ahead.
    shrapnel[2].X = (1000 + 160) << 8, shrapnel[2].Y = 0, shrapnel[2].Z = (2000 + 600) << 8;
    next_screen_point = 3;
    ASSERT_EQ(enlist_draw_bang_shrapnels(1), 1);
    const auto items = enlisted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Kind, DrIT_SHRAPNEL);
    EXPECT_EQ(items[0].Child, 2);
    EXPECT_EQ(items[0].Depth, 600 + 12000);
    EXPECT_EQ(shrapnel[2].PointOffset, 3);
    EXPECT_EQ(next_screen_point, 6);
    // Both angles 0: corners 64 map units either side of the centre.
    EXPECT_EQ(w.spoints[3].X, 340 + 8);
    EXPECT_EQ(w.spoints[4].X, 340);
    EXPECT_EQ(w.spoints[5].X, 340 - 8);
    // Wholly left of the window: skipped.
    shrapnel[2].X = (1000 - 4000) << 8;
    reset_drawlist();
    // An unseen piece does not end the chain with a refusal. The result 0 is kept for running out
    // of screen points, as the two free points below show.
    EXPECT_EQ(enlist_draw_bang_shrapnels(1), 1);
    EXPECT_EQ(next_draw_item, 1);
    // No room for three points: the chain ends with 0.
    shrapnel[2].X = (1000 + 160) << 8;
    next_screen_point = (u16)(screen_points_limit - 2);
    EXPECT_EQ(enlist_draw_bang_shrapnels(1), 0);
}

TEST_F(Enlist, ShrapnelChildrenAndLightning)
{
    std::memset(shrapnel, 0, sizeof(shrapnel));
    shrapnel[1] = Shrapnel{};
    shrapnel[1].Type = SHRAPNEL_PLAIN, shrapnel[1].Next = 2;
    shrapnel[2].Type = SHRAPNEL_FIRE_TRAIL, shrapnel[2].Next = 3;
    shrapnel[3].Type = SHRAPNEL_SMOKE_TRAIL, shrapnel[3].Next = 0;
    // The search starts after the given record, passes over the fire trail in 2 and returns the
    // number of the smoke trail in 3. Reaching the end of the chain gives 0, which is why 0 cannot
    // be a usable record.
    EXPECT_EQ(shrapnel_get_child_type_not_3(1), 3);
    EXPECT_EQ(shrapnel_get_child_type_not_3(3), 0);
    shrapnel[2].Next = 0;
    EXPECT_EQ(shrapnel_get_child_type_not_3(1), 0);
    // A looped chain of type 3 ends.
    shrapnel[2].Next = 4;
    shrapnel[4].Type = SHRAPNEL_FIRE_TRAIL, shrapnel[4].Next = 2;
    // Records 2 and 4 now point at each other and neither is acceptable, so an unbounded search
    // would never return.
    EXPECT_EQ(shrapnel_get_child_type_not_3(1), 0);
    // Lightning from 1 to its child 3, 80 pixels: eight segments.
    shrapnel[2].Next = 3;
    // The link to record 3 was restored just before, as the lightning finds its far end through
    // the same child search. The ends are 640 map units apart, 80 pixels, so eight segments and
    // sixteen draws.
    shrapnel[1].X = (1000 - 320) << 8, shrapnel[1].Z = (2000 + 100) << 8;
    shrapnel[3].X = (1000 + 320) << 8, shrapnel[3].Z = (2000 + 100) << 8;
    lqSeed_ps = 8;
    EXPECT_EQ(enlist_draw_bang_wobble_line(1), 8);
    EXPECT_EQ(lqSeed_ps, seed_after(8, 16));
    EXPECT_EQ(lines[0].Col, 44);
    EXPECT_EQ(lines[0].Flags, 1);
}

// Raised ground -----------------------------------------------------------

// Effects on ground at the camera's height stand where effects on flat ground
// stand under a camera at 0: each takes the camera's height off once, however
// its height is given.
TEST_F(Enlist, EffectsOnRaisedGroundStandAsOnFlatGround)
{
    using Probe = std::function<std::vector<s32>(s32 h)>;  // h: the ground's height in map units
    auto point = [&](u16 i) { return std::vector<s32>{w.spoints[i].X, w.spoints[i].Y}; };
    auto line = [&](u32 i) { return std::vector<s32>{lines[i].X1, lines[i].Y1, lines[i].X2, lines[i].Y2}; };
    // Each probe places one effect on ground of height h and returns a screen position or line of
    // it. The heights are passed in whatever unit the operation takes: map units, eighths (8 * h),
    // eighths shifted by 5, or fine height shifted by 8.
    const std::pair<std::string, Probe> probes[] = {
        {"long bar",
            [&](s32 h) {
                const SortSprite *p = enlist_draw_long_health_bar(1000 + 80, EighthHeight(8 * h), 2000 + 300, 10, 20000, 1, 2, 0,
                    0, 0);
                return p ? std::vector<s32>{p->X, p->Y} : std::vector<s32>{};
            }},
        {"flame",
            [&](s32 h) {
                FIRE_flame[3] = FireFlame{};
                FIRE_flame[3].X = 1000 + 16, FIRE_flame[3].Y = (s16)(8 * h + 80), FIRE_flame[3].Z = 2000 + 100;
                enlist_draw_fire_flames(3);
                return point(FIRE_flame[3].PointOffset);
            }},
        {"puff",
            [&](s32 h) {
                phwoar[5] = Phwoar{};
                phwoar[5].X = (1000 + 8) << 8, phwoar[5].Y = (8 * h + 16) << 5, phwoar[5].Z = (2000 + 300) << 8;
                enlist_draw_bang_phwoars(5);
                return point(phwoar[5].PointOffset);
            }},
        {"shrapnel",
            [&](s32 h) {
                shrapnel[2] = Shrapnel{};
                shrapnel[2].Type = SHRAPNEL_PLAIN;
                shrapnel[2].X = (1000 + 160) << 8, shrapnel[2].Y = (8 * h) << 5, shrapnel[2].Z = (2000 + 600) << 8;
                enlist_draw_bang_shrapnels(2);
                return point(shrapnel[2].PointOffset);
            }},
        {"shrapnel lightning",
            [&](s32 h) {
                shrapnel[1] = Shrapnel{};
                shrapnel[1].Type = SHRAPNEL_PLAIN, shrapnel[1].Next = 3;
                shrapnel[3] = Shrapnel{};
                shrapnel[3].Type = SHRAPNEL_SMOKE_TRAIL;
                shrapnel[1].X = (1000 - 320) << 8, shrapnel[1].Z = (2000 + 100) << 8;
                shrapnel[3].X = (1000 + 320) << 8, shrapnel[3].Z = (2000 + 100) << 8;
                shrapnel[1].Y = shrapnel[3].Y = (8 * h) << 5;
                // The seed is fixed inside the probe so that both runs wobble alike, and a
                // difference can then only come from the height.
                lqSeed_ps = 8;
                enlist_draw_bang_wobble_line(1);
                return line(0);
            }},
        {"debris",
            [&](s32 h) {
                ExFace &f = ex_faces[2];
                f = ExFace{};
                f.Type = 1, f.X = 1000, f.Y = (s16)(8 * h), f.Z = 2000 + 40, f.Timer = 10;
                // The corners differ in height as well, and the third one is read back. Its
                // position covers both the record's height and the corner's own offset.
                for (int k = 0; k < 3; k++)
                    f.Points[k] = ExFacePoint{(s16)(8 * k), (s16)(16 * k), 0};
                enlist_draw_explode_type1(2, 3);
                return point(f.PointOffset + 2);
            }},
        {"laser", [&](s32 h) {
             enlist_draw_laser(1000 - 160, AltHeight(h + 2), 2000 + 500, 1000, AltHeight(h + 2), 2000 + 700, 3, 0, 0, 0, 9);
             return line(0);
         }},
        {"disc", [&](s32 h) {
             build_polygon_circle(1000 + 40, AltHeight(h + 10), 2000 + 300, 4, 0, 0, 0, 3, 10, 20);
             return point(1);
         }},
        {"glare", [&](s32 h) {
             tnext_floor_texture = 60;
             build_glare(1000 + 80, EighthHeight(8 * h + 24), 2000 + 400, 16);
             return point(w.special4[game_draw_list[1].Child].PointNo[0]);
         }},
        {"electric beam", [&](s32 h) {
             lqSeed_ps = 8;
             build_electricity(1000 - 200, AltHeight(h + 4), 2000 + 300, 1000 + 200, AltHeight(h + 4), 2000 + 300, 10, nullptr);
             return line(0);
         }},
        {"ribbon", [&](s32 h) {
             const ObjectFace4 *p = build_continuos_slice_3d(1000 - 80, AltHeight(h + 4), 2000 + 300, 1000 + 80, AltHeight(h + 4),
                 2000 + 300, 2, 2, false, 5);
             // A refused ribbon gives an empty result, which the check after the two runs reports,
             // instead of two refusals passing as equal.
             return p ? point(p->PointNo[0]) : std::vector<s32>{};
         }},
        {"strand", [&](s32 h) {
             SimpleThing s{};
             // The strand's start is stored in fine units and its other end in W0 to W2 as whole
             // map units, with the height in eighths. Both ends must describe the same height,
             // here 4 map units above the ground.
             s.X = (1000 - 200) << 8, set_thing_fine_y(&s, FineHeight((8 * h + 32) << 8)), s.Z = (2000 + 300) << 8;
             s.U.UEffect.W0 = 1000 + 200, s.U.UEffect.W1 = (s16)(8 * h + 32), s.U.UEffect.W2 = 2000 + 300;
             lqSeed_ps = 8;
             build_electricity_strand(&s, 0);
             return line(0);
         }},
    };
    std::memset(shrapnel, 0, sizeof(shrapnel));
    init_object_explode_faces();
    const u32 seed = lqSeed_ps;
    for (const auto &[name, probe] : probes) {
        std::vector<s32> at[2];
        for (int raised = 0; raised < 2; raised++) {
            const s32 h = raised ? 128 : 0;
            reset_drawlist();
            // Every run starts at screen point 1 because the disc probe reads its centre from
            // there.
            next_screen_point = 1;
            // The camera rises together with the ground. If an effect ignored the camera's height
            // it would appear 128 pixels too high, and if it took it off twice, 128 too low.
            plain_view_camera(1000, h, 2000);
            at[raised] = probe(h);
        }
        // Guards the comparison that follows, which two empty results would satisfy without
        // anything having been drawn.
        ASSERT_FALSE(at[0].empty()) << name;
        EXPECT_EQ(at[1], at[0]) << name << " on ground and under a camera at 128";
    }
    lqSeed_ps = seed;
    init_object_explode_faces();
}

}  // namespace
