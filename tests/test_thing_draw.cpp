// Thing drawing on small worlds: the dispatch, the person frames with their
// shields and shadows, the plain frames, the agent numbers, and the vehicle,
// rocket and building builders with their glares, rings, shadows and bars.
// Object drawing, glares, circles, bars and model shadows are recorded
// through the hooks; person frames go into a real draw list.
#include "thing_world_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "building.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "engine_records.h"
#include "enginlist.h"
#include "enginsprt.h"
#include "hud_panel.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "lvfiles_map.h"
#include "matrix.h"
#include "poly.h"
#include "tngobjdrw.h"
#include "tngpersdrw.h"
#include "vehicle.h"

namespace {

// One recorded hook call. What names the hook, and the meaning of A to F depends on it, as each
// recorder below decides. Thing is the SelfIndex of the thing passed in, and stays 0 for hooks
// that get none.
struct Call {
    std::string What;
    s32 A, B, C, D;
    s32 E = 0, F = 0;
    s16 Thing = 0;
};
// The log shared by every recorder, in call order. SetUp empties it, and a test that draws several
// times must clear it between draws or count over the sum of them.
std::vector<Call> calls;
// The answer rec_glow gives for any person. A test raises it to switch the shield on; SetUp puts
// it back to 0.
s32 shield_glow;

// Picks the calls of one hook, keeping their order. The result is a copy, so it stays valid after
// calls.clear().
std::vector<Call> of(const char *what)
{
    std::vector<Call> out;
    for (const Call &c : calls)
        if (c.What == what)
            out.push_back(c);
    return out;
}

void rec_mouse(Thing *p, u8 kind) { calls.push_back({"mouse", kind, 0, 0, 0, 0, 0, p->SelfIndex}); }
// Answers that no key is held, so drawing never depends on the keyboard.
TqBool rec_gamekey(u16 k) { return (void)k, false; }
void rec_mech(Thing *p) { calls.push_back({"mech", 0, 0, 0, 0, 0, 0, p->SelfIndex}); }
s32 rec_glow(Thing *p) { return (void)p, shield_glow; }
TqBool rec_train(Thing *p) { return (void)p, false; }
// Returns 777 as the depth of the drawn object. The number only has to be recognisable: the
// vehicle tests look for it again in the depth of the shadow and in the limit of the health bar.
s32 rec_rot(s32 x, EighthHeight y_h, s32 z, u16 obj, Thing *p)
{
    const s32 y = y_h.raw();
    calls.push_back({"rot", x, y, z, obj, 0, 0, p->SelfIndex});
    return 777;
}
// Same record as rec_rot but with its own depth, 555, so a test can tell which of the two drawers
// a bar got its depth from.
s32 rec_rot2(s32 x, EighthHeight y_h, s32 z, u16 obj, Thing *p)
{
    const s32 y = y_h.raw();
    calls.push_back({"rot2", x, y, z, obj, 0, 0, p->SelfIndex});
    return 555;
}
s32 rec_object(u16 obj) { return calls.push_back({"object", obj, 0, 0, 0}), 1; }
s32 rec_glare(s32 x, EighthHeight y, s32 z, s32 size) { return calls.push_back({"glare", x, y.raw(), z, size}), 1; }
// E takes the rim and F the centre shade. The three unnamed numbers and the colour are not
// recorded, so no test can check them.
s32 rec_circle(s32 x, AltHeight y, s32 z, s32 radius, s32, s32, s32, u8 colour, s16 rim, s16 centre)
{
    calls.push_back({"circle", x, y.raw(), z, radius, rim, centre});
    (void)colour;
    return 1;
}
// Here A is the offset, B the depth limit, C and D the value and its maximum, E and F the two
// colours. Thing holds the low 16 bits of data instead of a SelfIndex.
SortSprite *rec_bar(s32 x, EighthHeight y, s32 z, s32 off, s32 limit, u16 value, u16 max, s32 data, u8 c1, u8 c2)
{
    calls.push_back({"bar", off, limit, value, max, c1, c2, (s16)data});
    (void)x, (void)y, (void)z;
    return nullptr;
}
// Keeps only two opposite corners, the first in A and B and the third in C and D. For a rectangle
// turned about its centre these two mirror each other. E is the width from the table row, F the
// depth.
s32 rec_shadow(const ShadowPoint *p1, const ShadowPoint *p2, const ShadowPoint *p3, const ShadowPoint *p4,
    const ShadowTexture *row, s32 depth)
{
    calls.push_back({"shadow", p1->X, p1->Z, p3->X, p3->Z, row->Width, depth});
    (void)p2, (void)p4;
    return 1;
}
void rec_hud(s16 x, s16 y, u16 frame, u16 scale) { calls.push_back({"hud", x, y, frame, scale}); }
void rec_hud_unscaled(s16 x, s16 y, u16 frame, u16 scale) { calls.push_back({"hud_unscaled", x, y, frame, scale}); }

// Filled by position, so the order must follow the fields of ThingDrawHooks. Several recorders
// share a signature, such as rec_rot with rec_rot2 and the two hud ones, and swapping those would
// still compile.
const ThingDrawHooks recorders = {rec_mouse, rec_gamekey, rec_mech, rec_glow, rec_train, rec_rot, rec_rot2,
    rec_object, rec_glare, rec_circle, rec_bar, rec_shadow, rec_hud, rec_hud_unscaled};

// Where the tests' things stand (map units): cell (64, 66), two cells in
// front of the camera.
constexpr s32 PX = 64 * 256, PZ = 66 * 256;

// A sprite from the draw list together with the type of the item that enlisted it. Spr is a copy,
// so it outlives a later reset_drawlist.
struct Enlisted {
    u8 Kind;
    SortSprite Spr;
};

// Fixture that lends its own vectors to the engine's global pool pointers, sets a fixed camera and
// window, and swaps the drawing hooks for the recorders. Person frames are read back through
// enlisted(), everything else through of().
class ThingDraw : public ThingWorld {
protected:
    std::vector<DrawItem> items = std::vector<DrawItem>(4000);
    std::vector<SortSprite> sprites = std::vector<SortSprite>(1000);
    std::vector<ScreenPoint> spoints = std::vector<ScreenPoint>(1000);
    std::vector<FloorTexture> textures = std::vector<FloorTexture>(64);
    PanelStyle style{};

    void SetUp() override
    {
        // The base world has to exist first: the rest of SetUp changes globals on top of it and
        // clears the drawn marks of its things.
        ThingWorld::SetUp();
        // Each pool pointer is set together with its limit, taken from the size of the same
        // vector, so the two cannot disagree.
        game_draw_list = items.data();
        draw_items_limit = (u32)items.size();
        game_sort_sprites = sprites.data();
        sort_sprites_limit = (u32)sprites.size();
        game_screen_point_pool = spoints.data();
        screen_points_limit = (u32)spoints.size();
        game_textures = textures.data();
        game_textures_limit = (u32)textures.size();
        next_floor_texture = 10;
        std::memset(buckets, 0, sizeof(buckets));
        // Starts the draw list over. Tests that draw in a loop call it again for each pass, since
        // enlisted() reads everything added since the last reset.
        reset_drawlist();
        lqDisplay.GraphicsScreenWidth = 640;
        lqDisplay.GraphicsScreenHeight = 480;
        // The camera stands in cell (64, 64). Things are made at cell (64, 66), so they lie 512
        // map units further along Z with the same X.
        engn_xc = 64 * 256;
        engn_zc = 64 * 256;
        engn_yc = 0;
        engn_cam_yaw = 0;
        engn_cam_tilt = -172;
        overall_scale = 256;
        vec_window_width = 640;
        vec_window_height = 480;
        game_perspective = 0;
        render_area_a = render_area_b = 30;
        transform_reinit_camera();
        transform_reinit_vec_window();
        byte_176D49 = byte_176D4A = 0;
        ingame.DisplayMode = DpM_ENGINEPLY;
        // Matrices from this index on count as not in use. The tests' things use slots 2, 3 and 4,
        // which pass; a test that wants a bad matrix sets next_local_mat itself as the index.
        next_local_mat = 10;
        // With identity matrices a turned point keeps its axes, so expected positions can be read
        // straight from the tables. Tests about turning overwrite slot 3 afterwards.
        for (u16 m = 0; m < LOCAL_MATS_COUNT; m++)
            matrix_identity_fill(&local_mats[m]);
        calls.clear();
        shield_glow = 0;
        thing_draw_hooks = recorders;
        // A fault is logged once and then marked. Without this reset a fault met in one test would
        // stay silent in the next, and the log counts would depend on test order.
        thing_draw_reset_fault_marks();
        // A building is drawn once a frame: no test's frames count for the next.
        for (s16 i = 1; i < THINGS_LIMIT; i++)
            thing_set_last_drawn(i, 0);
        game_panel_style = &style;
    }
    void TearDown() override
    {
        // Puts back the real hooks, which also undoes the replacements a single test made on top
        // of the recorders.
        thing_draw_hooks = thing_draw_hooks_default;
        // The vectors die with the fixture, so the globals must not keep pointing into them. The
        // limits go to 0 as well, to match the missing pools.
        game_draw_list = nullptr;
        game_sort_sprites = nullptr;
        game_screen_point_pool = nullptr;
        game_textures = nullptr;
        draw_items_limit = sort_sprites_limit = screen_points_limit = game_textures_limit = 0;
        next_floor_texture = 0;
        game_panel_style = nullptr;
        next_local_mat = 0;
        ThingWorld::TearDown();
    }
    // Walks the draw items in the order they were added, not by depth, which is why tests can rely
    // on f[0] being the first thing built. Entry 0 is passed over.
    std::vector<Enlisted> enlisted() const
    {
        std::vector<Enlisted> out;
        for (u16 i = 1; i < next_draw_item; i++) {
            const u8 k = items[i].Type;
            // Only for these types is Child taken as an index into the sprite pool. A new sprite
            // type has to be added here before a test can see it.
            if (k == DrIT_PERS_FRAME_V || k == DrIT_PERS_FRAME || k == DrIT_PERS_SHADOW || k == DrIT_EFCT_FRAME_V ||
                k == DrIT_SPRITE || k == DrIT_NUMBER || k == DrIT_TEXT)
                out.push_back({k, sprites[items[i].Child]});
        }
        return out;
    }
    // The same list narrowed to one type, with the order kept.
    std::vector<Enlisted> enlisted(u8 kind) const
    {
        std::vector<Enlisted> out;
        for (const Enlisted &e : enlisted())
            if (e.Kind == kind)
                out.push_back(e);
        return out;
    }
    // A person a little in front of the camera.
    s16 person(u8 subtype = 1)
    {
        s16 i = make_thing(TT_PERSON, subtype, PX, PZ);
        // The base of the frames expected below: with the fixture's start table, entry 100 plus
        // facing plus 1 gives frame 10000 + 100 + facing + 1.
        things[i].StartFrame = 100;
        things[i].Radius = 30;
        return i;
    }
    // The model number goes into StartFrame, which picks glares and shadow. Matrix 3 is the
    // identity after SetUp. Health equals MaxHealth, so no bar appears until a test lowers it.
    s16 vehicle(u16 model, u8 subtype = SubTT_VEH_GROUND)
    {
        s16 i = make_thing(TT_VEHICLE, subtype, PX, PZ);
        Thing &t = things[i];
        t.StartFrame = model;
        t.U.UVehicle.MatrixIndex = 3;
        t.U.UVehicle.Object = 5;
        t.Radius = 150;
        t.Health = 600;
        t.U.UVehicle.MaxHealth = 600;
        return i;
    }
    // Counts every place the text occurs in the log. The search resumes one character further on,
    // so overlapping matches count too.
    size_t log_count(const char *what) const
    {
        const std::string log = log_text();
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            n++;
        return n;
    }
};

// Dispatch ---------------------------------------------------------------------------------------

TEST_F(ThingDraw, DispatchReturnsTheChainAndRefusesIndicesOutsideThePools)
{
    // Drawing a thing returns the next one in its cell's chain, which is how a caller walks the
    // cell. The last in the chain returns 0.
    const s16 a = person(), b = person();
    EXPECT_EQ(draw_thing_object(b), a);  // added at the head: b then a
    EXPECT_EQ(draw_thing_object(a), 0);
    // Simple things share the chain with the full ones: the soul is added at the head, so drawing
    // it leads on to b.
    const s16 s = make_sthing(TT_SOUL, 0, PX, PZ);
    EXPECT_EQ(draw_thing_object(s), b);
    EXPECT_EQ(of("glare").size(), 1u);
    // The two refused indices are the first ones beyond either end of the pools. They give -9999,
    // which cannot be confused with the 0 that ends a chain.
    EXPECT_EQ(draw_thing_object(THINGS_LIMIT), -9999);
    EXPECT_EQ(draw_thing_object(-STHINGS_LIMIT - 1), -9999);
    // A vehicle Type in the simple pool is not drawn as one.
    sthings[s].Type = TT_VEHICLE;
    // The soul's own glare is still in the log and would hide what the retyped thing does.
    calls.clear();
    draw_thing_object(s);
    EXPECT_TRUE(calls.empty());
}

// Person frames ----------------------------------------------------------------------------------

// Frame choice: nstart entry i of the fixture is 10000 + i; Frame 0 makes
// the subframe 0.
TEST_F(ThingDraw, PersonFrameFromAnimationFacingAndState)
{
    // The first two rows subtract the camera's direction from the angle modulo 8: 3 - 1 = 2, and 0
    // - 1 wraps to 7. With twelve directions the angle is scaled first: 7 * 12 / 8 = 10.5, cut to
    // 10, while angle 0 seen from camera 11 gives 0 - 11 + 12 = 1.
    struct Row {
        const char *name;
        u16 start_frame;
        u8 anim_mode, angle, cam8, cam12;
        s16 state;
        u16 frame;
        u16 expect_frame;
        u8 expect_brightness_base;
    } rows[] = {
        {"eight directions", 100, 0, 3, 1, 0, 0, 0, 10000 + 100 + 2 + 1, 20},
        {"facing wraps", 100, 0, 0, 1, 0, 0, 0, 10000 + 100 + 7 + 1, 20},
        {"twelve directions, camera 11, angle 0", 100, 20, 0, 0, 11, 0, 0, 10000 + 100 + 1 + 1, 20},
        {"twelve directions, camera 0, angle 7", 100, 20, 7, 0, 0, 0, 0, 10000 + 100 + 10 + 1, 20},
        {"hidden-frame start shows its own Frame", NSTA_HIDDEN_PERSON, 0, 5, 3, 0, 0, 4321, 4321, 20},
        {"being persuaded", 100, 0, 5, 0, 0, 59, 777, 777, 32},
    };
    for (const Row &r : rows) {
        reset_drawlist();
        const s16 i = person(1);
        Thing &t = things[i];
        t.StartFrame = r.start_frame;
        t.U.UPerson.AnimMode = r.anim_mode;
        t.U.UPerson.Angle = r.angle;
        t.U.UPerson.Brightness = 20;
        t.State = r.state;
        // Used directly as the drawn frame in the last two rows, where the facing plays no part.
        // In the others it is 0 and the frame comes from the start table.
        t.Frame = r.frame;
        byte_176D49 = r.cam8;
        byte_176D4A = r.cam12;
        build_person(&t);
        const std::vector<Enlisted> f = enlisted(DrIT_PERS_FRAME_V);
        ASSERT_EQ(f.size(), 1u) << r.name;
        EXPECT_EQ(f[0].Spr.Frame, r.expect_frame) << r.name;
        // SubType 1 adds 10 to the brightness the frame is drawn with.
        EXPECT_EQ(f[0].Spr.Brightness, r.expect_brightness_base + 10) << r.name;
        // For a frame, PThing carries the index of the person it belongs to.
        EXPECT_EQ(f[0].Spr.PThing, i) << r.name;
        // Frees the thing, so the next row does not have the previous person standing in the same
        // cell.
        remove_thing(i);
    }
}

TEST_F(ThingDraw, VersionByteIsPlainForModeTwelveAndShownHidden)
{
    // SubType 2 adds 5 to the brightness, where SubType 1 in the test above adds 10.
    const s16 i = person(2);
    things[i].U.UPerson.Brightness = 5;
    things[i].U.UPerson.FrameId = 2;
    build_person(&things[i]);
    // The draw list is not reset between the two builds, so one list holds the normal frame first
    // and the mode 12 frame second.
    things[i].U.UPerson.AnimMode = 12;
    build_person(&things[i]);
    const std::vector<Enlisted> f = enlisted(DrIT_PERS_FRAME_V);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].Spr.Brightness, 5 + 5);
    // Mode 12 ignores both the person's own brightness of 5 and the addition for the SubType, and
    // takes the plain 32.
    EXPECT_EQ(f[1].Spr.Brightness, 32);
    // The appearance variant is the first version.
    EXPECT_EQ(f[0].Spr.Scale & 7, 2);
}

// Hidden people, passengers and SubType 7: which of frame and shadow show.
TEST_F(ThingDraw, HiddenPeopleAndShadowRules)
{
    // frames_v counts frames drawn with versions, frames_basic the plain ones that stand in for a
    // hidden person when the game flag 0x8000 is set. The row in the menus shows that hiding
    // counts only in the mission view: the frame is back there, but without a shadow.
    struct Row {
        const char *name;
        u8 subtype;
        u32 flag, flag2;
        s16 vehicle;
        u16 display;
        u32 game_flags;
        size_t frames_v, frames_basic, shadows;
    } rows[] = {
        {"plain", 1, 0, 0, 0, DpM_ENGINEPLY, 0, 1, 0, 1},
        {"SubType 7", 7, 0, 0, 0, DpM_ENGINEPLY, 0, 1, 0, 0},
        {"passenger", 1, 0, 0, 8, DpM_ENGINEPLY, 0, 1, 0, 0},
        {"hidden", 1, 0, 0x20000000, 0, DpM_ENGINEPLY, 0, 0, 0, 0},
        {"hidden, shown", 1, 0, 0x20000000, 0, DpM_ENGINEPLY, 0x8000, 0, 1, 0},
        {"hidden and destroyed, shown", 1, 0x2, 0x20000000, 0, DpM_ENGINEPLY, 0x8000, 0, 0, 0},
        {"hidden outside the mission view", 1, 0, 0x20000000, 0, DpM_MENUS, 0, 1, 0, 0},
        {"not drawn flag", 1, 0x2000000, 0, 0, DpM_ENGINEPLY, 0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        reset_drawlist();
        const s16 i = person(r.subtype);
        Thing &t = things[i];
        // Flag is added to, keeping whatever make_thing set, while Flag2 is replaced outright.
        t.Flag |= r.flag;
        t.Flag2 = r.flag2;
        t.U.UPerson.Vehicle = r.vehicle;
        ingame.DisplayMode = r.display;
        ingame.Flags = r.game_flags;
        build_person(&t);
        EXPECT_EQ(enlisted(DrIT_PERS_FRAME_V).size(), r.frames_v) << r.name;
        EXPECT_EQ(enlisted(DrIT_PERS_FRAME).size(), r.frames_basic) << r.name;
        EXPECT_EQ(enlisted(DrIT_PERS_SHADOW).size(), r.shadows) << r.name;
        // A hidden person made visible does not show the frame of the animation but the fixed
        // entry NSTA_HIDDEN_PERSON, at brightness 32.
        if (r.frames_basic == 1) {
            EXPECT_EQ(enlisted(DrIT_PERS_FRAME)[0].Spr.Frame, 10000 + NSTA_HIDDEN_PERSON) << r.name;
            EXPECT_EQ(enlisted(DrIT_PERS_FRAME)[0].Spr.Brightness, 32) << r.name;
        }
        remove_thing(i);
    }
}

TEST_F(ThingDraw, ShadowPackSubframeAndLight)
{
    // The pack depends on both the SubType and the animation mode. For SubType 3, modes 1 and 14
    // share pack 4, while mode 0 gives 3 and mode 7 gives 12. SubType 15 still has a row here; 16
    // is the one refused in a later test.
    struct Row {
        u8 subtype, anim_mode;
        u8 pack;
    } rows[] = {{3, 0, 3}, {3, 1, 4}, {3, 14, 4}, {3, 7, 12}, {5, 6, 11}, {15, 0, 10}};
    for (const auto &r : rows) {
        reset_drawlist();
        const s16 i = person(r.subtype);
        Thing &t = things[i];
        t.U.UPerson.AnimMode = r.anim_mode;
        t.U.UPerson.Angle = 6;
        t.U.UPerson.Unkn121[0] = 200;  // direction of the light
        t.U.UPerson.Unkn121[1] = 90;   // its distance
        // Subframe 8 of the animation: the shadow frame is 8 mod 6.
        t.Frame = (u16)(10000 + 100 + 6 + 1 + 8);
        // Frame was set to 10115. The animation facing 6 starts at 10000 + 100 + 6 + 1 = 10107, so
        // the subframe is 8, and 8 mod 6 = 2 is the shadow frame expected below.
        build_person(&t);
        const std::vector<Enlisted> s = enlisted(DrIT_PERS_SHADOW);
        ASSERT_EQ(s.size(), 1u);
        // A shadow reuses the sprite's fields for other things: Z holds the pack, Brightness the
        // direction of the light, Scale its distance and Angle the facing of the person.
        EXPECT_EQ(s[0].Spr.Z, r.pack) << (int)r.subtype << " " << (int)r.anim_mode;
        EXPECT_EQ(s[0].Spr.Frame, 2);
        EXPECT_EQ(s[0].Spr.Brightness, 200);
        EXPECT_EQ(s[0].Spr.Scale, 90);
        EXPECT_EQ(s[0].Spr.Angle, 6);
        remove_thing(i);
    }
}

TEST_F(ThingDraw, ShieldGlowAddsBrightnessAndAnOverlay)
{
    const s16 i = person(0);
    shield_glow = 12;
    // The overlay takes its frame from one of four running animations, chosen by the low two bits
    // of the person's index.
    shield_frm[i & 3] = 444;
    things[i].U.UPerson.Brightness = 3;
    build_person(&things[i]);
    const std::vector<Enlisted> f = enlisted(DrIT_PERS_FRAME_V), s = enlisted(DrIT_EFCT_FRAME_V);
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(s.size(), 1u);
    // Own brightness 3, nothing for SubType 0 and 12 from the glow make 15. The overlay below gets
    // the glow alone.
    EXPECT_EQ(f[0].Spr.Brightness, 3 + 0 + 12);
    EXPECT_EQ(s[0].Spr.Frame, 444);
    EXPECT_EQ(s[0].Spr.Brightness, 12);
    // The version row moves on every four game turns, and the index shifts the start. At gameturn
    // 0, person 1 gives 16 >> 2 = 4 and person 2 gives 32 >> 2 = 8, which wraps to row 0, so
    // neighbours do not flicker in step.
    EXPECT_EQ(s[0].Spr.Scale, frame_versions_word(pers_shield_spr_vers[((16 * i + gameturn) >> 2) & 7]));
    shield_frm[i & 3] = 0;
}

TEST_F(ThingDraw, LabelsAndDebugNumbers)
{
    const s16 i = person();
    things[i].Flag2 = 0x1000000 | 0x20000000;
    // Outside the mission view the hidden bit set above does not keep the person from being drawn,
    // as the table of hidden people shows.
    ingame.DisplayMode = DpM_MENUS;
    debug_hud_collision = 1;
    things[i].U.UPerson.Unkn134[1] = 42;
    build_person(&things[i]);
    // Switched off before the first ASSERT, which would leave the test at once on failure and keep
    // the debug numbers on for later tests.
    debug_hud_collision = 0;
    const std::vector<Enlisted> t = enlisted(DrIT_TEXT), n = enlisted(DrIT_NUMBER);
    ASSERT_EQ(t.size(), 1u);
    // Only the first two characters are compared, so the text need not end there. The cast is
    // needed because enlisted() hands out copies held in a const vector.
    EXPECT_EQ(std::string(sort_sprite_text(const_cast<SortSprite *>(&t[0].Spr)), 2), "EB");
    ASSERT_EQ(n.size(), 1u);
    // For a number item PThing carries the number to show, not a thing's index.
    EXPECT_EQ(n[0].Spr.PThing, 42);
}

// Bad person data is drawn past, logged once however often it is met.
TEST_F(ThingDraw, SubTypePastTheBrightnessTableAddsNothing)
{
    // SubType 15 lies past the brightness table although it still has a shadow pack, so only the
    // brightness falls back here.
    const s16 a = person(15);
    things[a].U.UPerson.Brightness = 4;
    for (int frame = 0; frame < 3; frame++) {
        reset_drawlist();
        build_person(&things[a]);
        const std::vector<Enlisted> f = enlisted(DrIT_PERS_FRAME_V);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].Spr.Brightness, 4);
    }
    // Three frames met the same fault, yet one line is logged.
    EXPECT_EQ(log_count("has no brightness row"), 1u);
}

TEST_F(ThingDraw, SubTypePastTheShadowPacksTakesRowZero)
{
    const s16 b = person(16);
    things[b].U.UPerson.AnimMode = 1;
    for (int frame = 0; frame < 3; frame++) {
        reset_drawlist();
        build_person(&things[b]);
        const std::vector<Enlisted> s = enlisted(DrIT_PERS_SHADOW);
        ASSERT_EQ(s.size(), 1u);
        // The fallback replaces only the row: the column still follows AnimMode 1.
        EXPECT_EQ(s[0].Spr.Z, pers_subtype_to_shpak[0][1]);
    }
    EXPECT_EQ(log_count("has no shadow pack"), 1u);
}

TEST_F(ThingDraw, StartEntryPastTheTableDrawsNoFrame)
{
    const s16 c = person(1);
    things[c].StartFrame = NSTART_ENTRIES - 3;  // + facing 5 + 1 runs past the table
    things[c].U.UPerson.Angle = 5;
    for (int frame = 0; frame < 3; frame++) {
        reset_drawlist();
        build_person(&things[c]);
        // Nothing at all is enlisted: without a valid frame the shadow is left out too.
        EXPECT_TRUE(enlisted().empty());
    }
    // Twelve directions turn angle 5 into 5 * 12 / 8 = 7.5, cut to 7. The entry is then
    // NSTART_ENTRIES - 3 + 7 + 1, also past the end. It is the same fault reached by another path,
    // so the log count stays at 1.
    things[c].U.UPerson.AnimMode = 20;  // twelve directions: facing 7
    build_person(&things[c]);
    EXPECT_TRUE(enlisted().empty());
    EXPECT_EQ(log_count("outside the start table"), 1u);
}

// Plain frames -----------------------------------------------------------------------------------

TEST_F(ThingDraw, StaticsItemsAndTheEmptyStatic)
{
    // Set to a value unlike the defaults, to prove that a static takes its brightness from the map
    // cell it stands in.
    map_element(64, 66)->Ambient = 21;
    const s16 st = make_sthing(TT_STATIC, 0, PX, PZ);
    sthings[st].Frame = 300;
    const s16 empty = make_sthing(TT_STATIC, 0, PX, PZ);
    // A static showing this frame counts as empty and is not enlisted, so four draws leave three
    // sprites.
    sthings[empty].Frame = 10000 + NSTA_EMPTY_STATIC;
    const s16 item = make_sthing(TT_DROPPED_ITEM, 0, PX, PZ);
    sthings[item].Frame = 301;
    const s16 u18 = make_thing(TT_UNKN18, 0, PX, PZ);
    draw_thing_object(st);
    draw_thing_object(empty);
    draw_thing_object(item);
    draw_thing_object(u18);
    const std::vector<Enlisted> f = enlisted(DrIT_SPRITE);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].Spr.Frame, 300);
    EXPECT_EQ(f[0].Spr.Brightness, 21);
    EXPECT_EQ(f[1].Spr.Frame, 301);
    // This thing never had its Frame set. It uses a fixed start entry and a fixed brightness of
    // 63, not the 21 of the cell.
    EXPECT_EQ(f[2].Spr.Frame, 10000 + NSTA_UNKN18);
    EXPECT_EQ(f[2].Spr.Brightness, 63);
}

// Agent numbers ----------------------------------------------------------------------------------

TEST_F(ThingDraw, AgentNumberSizeFollowsTheScreenHeight)
{
    // The number animations lie in groups of four, one group for each size with one entry for each
    // agent. Agent 2 at size 2 is therefore 10000 + 200 + 4 * 2 + 2 = 10210.
    style.AgentNumberAnim = 200;
    style.AgentNumberSizes = 3;
    players[0].Unkn207 = 1;  // numbers standing still: the first frame
    const s16 i = person();
    struct Row {
        s32 w, h;
        s32 size;
        const char *drawer;
    } rows[] = {{320, 200, 0, "hud_unscaled"}, {640, 480, 1, "hud"}, {640, 400, 1, "hud"}, {1280, 1000, 2, "hud"}};
    for (const Row &r : rows) {
        calls.clear();
        lqDisplay.GraphicsScreenWidth = r.w;
        lqDisplay.GraphicsScreenHeight = r.h;
        number_player(&things[i], 2);
        ASSERT_EQ(calls.size(), 1u) << r.h;
        // The smallest screen uses the unscaled drawer as well as the smallest size; the others go
        // through the scaled one.
        EXPECT_EQ(calls[0].What, r.drawer) << r.h;
        EXPECT_EQ(calls[0].C, 10000 + 200 + 4 * r.size + 2) << r.h;
    }
}

TEST_F(ThingDraw, AgentNumbersOfPassengersStandSideBySide)
{
    style.AgentNumberAnim = 200;
    style.AgentNumberSizes = 1;
    players[0].Unkn207 = 1;
    const s16 i = person();
    Thing &t = things[i];
    ShEnginePoint sp;
    // Projects the person's own position the way the drawing does, to get a reference point.
    // Heights go in times eight, hence the shifts by 3, and are taken relative to the camera like
    // X and Z.
    transform_shpoint(&sp, (t.X >> 8) - engn_xc, (thing_fine_y(&t).raw() >> 8 << 3) - (engn_yc << 3), (t.Z >> 8) - engn_zc);
    // Marks the person as riding. The numbers are then spread by agent, 7 pixels apart from -14
    // on: agent 0 at -14, agent 3 at -14 + 3 * 7 = 7.
    t.Flag |= 0x10000000;
    for (u16 agent : {0, 3}) {
        calls.clear();
        number_player(&t, agent);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].A - sp.X, agent == 0 ? -14 : 7);
        EXPECT_EQ(calls[0].B, sp.Y);
    }
    // On foot, facing the camera's side: the cosine of a quarter turn is 0.
    t.Flag &= ~0x10000000u;
    t.U.UPerson.Angle = 0;
    calls.clear();
    number_player(&t, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].A - sp.X, (-lq_cos(512) >> 14) / 2);
    // A person gone off the map gets none.
    t.Flag2 |= 0x2;
    calls.clear();
    number_player(&t, 1);
    EXPECT_TRUE(calls.empty());
}

// Vehicles ---------------------------------------------------------------------------------------

TEST_F(ThingDraw, GlaresByModel)
{
    // Glares come from the model alone. Models 5 and 32 have none, and model 200 must simply yield
    // none rather than read past the table.
    struct Row {
        u16 model;
        size_t glares;
    } rows[] = {{0, 1}, {5, 0}, {8, 4}, {31, 2}, {32, 0}, {200, 0}};
    for (const Row &r : rows) {
        calls.clear();
        const s16 v = vehicle(r.model);
        build_vehicle(&things[v]);
        EXPECT_EQ(of("glare").size(), r.glares) << r.model;
        remove_thing(v);
    }
    // Model 8's first glare point is point 12 turned by the identity: (2X,
    // -2Y, -2Z) >> 1 from the vehicle's map position.
    calls.clear();
    const s16 v = vehicle(8);
    build_vehicle(&things[v]);
    const std::vector<Call> g = of("glare");
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].A, (things[v].X >> 8) + car_glare[12].X);
    // The height is wanted in eighths of a map unit, so the fine height is shifted by 5 where X
    // and Z are shifted by 8. Y and Z are subtracted because the turned point has both signs
    // flipped.
    EXPECT_EQ(g[0].B, (thing_fine_y(&things[v]).raw() >> 5) - car_glare[12].Y);
    EXPECT_EQ(g[0].C, (things[v].Z >> 8) - car_glare[12].Z);
    EXPECT_EQ(g[0].D, 48);
}

TEST_F(ThingDraw, VehicleKindsShadowsBarsAndRings)
{
    // The columns are independent: lost health brings the bar, the model decides shadow and
    // glares, and the countdown brings one circle. A train casts no shadow, and a shuttle pod
    // draws nothing even when hurt and ringing.
    struct Row {
        const char *name;
        u16 model;
        u8 subtype;
        s16 health;
        u8 ring;
        size_t rot, shadows, bars, glares, circles;
    } rows[] = {
        {"road car", 1, SubTT_VEH_GROUND, 600, 0, 1, 1, 0, 2, 0},
        {"hurt car", 1, SubTT_VEH_GROUND, 300, 0, 1, 1, 1, 2, 0},
        {"model without a shadow row", 0, SubTT_VEH_GROUND, 300, 0, 1, 0, 1, 1, 0},
        {"train", 4, SubTT_VEH_TRAIN, 600, 0, 1, 0, 0, 2, 0},
        {"shuttle pod", 1, SubTT_VEH_SHUTTLE_POD, 300, 6, 0, 0, 0, 0, 0},
        {"ringing", 1, SubTT_VEH_GROUND, 600, 6, 1, 1, 0, 2, 1},
    };
    for (const Row &r : rows) {
        calls.clear();
        const s16 v = vehicle(r.model, r.subtype);
        things[v].Health = r.health;
        vehicle_set_ring_countdown(&things[v], r.ring);
        build_vehicle(&things[v]);
        EXPECT_EQ(of("rot").size(), r.rot) << r.name;
        EXPECT_EQ(of("shadow").size(), r.shadows) << r.name;
        EXPECT_EQ(of("bar").size(), r.bars) << r.name;
        EXPECT_EQ(of("glare").size(), r.glares) << r.name;
        EXPECT_EQ(of("circle").size(), r.circles) << r.name;
        if (r.shadows == 1) {
            EXPECT_EQ(of("shadow")[0].F, 777) << r.name;  // the object's depth
        }
        if (r.bars == 1) {
            const Call b = of("bar")[0];
            // The bar is placed by twice the vehicle's Radius of 150, and its limit is the depth
            // the object drawer returned, which ties it to the body.
            EXPECT_EQ(b.A, -2 * 150) << r.name;
            EXPECT_EQ(b.B, 777) << r.name;
            EXPECT_EQ(b.E, 15) << r.name;
            EXPECT_EQ(b.F, 19) << r.name;
        }
        remove_thing(v);
    }
}

TEST_F(ThingDraw, RingsGrowAndFade)
{
    // The values follow the countdown: radius is 15 + 3 * ring and centre is 16 * (6 - ring). For
    // 3 that gives 24 and 48, for 6 it gives 33 and 0. The rim stays at 16.
    struct Row {
        u8 ring;
        s32 radius, centre;
    } rows[] = {{6, 33, 0}, {1, 18, 80}, {3, 24, 48}};
    for (const Row &r : rows) {
        calls.clear();
        const s16 v = vehicle(5);
        vehicle_set_ring_countdown(&things[v], r.ring);
        build_vehicle(&things[v]);
        const std::vector<Call> c = of("circle");
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].D, r.radius) << (int)r.ring;
        EXPECT_EQ(c[0].E, 16) << (int)r.ring;
        EXPECT_EQ(c[0].F, r.centre) << (int)r.ring;
        remove_thing(v);
    }
}

// The shadow rectangle turns with the vehicle: a quarter turn swaps its
// width and length on the ground.
TEST_F(ThingDraw, ShadowCornersTurnWithTheVehicle)
{
    const s16 v = vehicle(1);
    // In the matrices 1 << 14 stands for one. This one sends x to -z and z to x, a quarter turn
    // about the vertical axis.
    local_mats[3] = LocalMat{{{0, 0, -(1 << 14)}, {0, 1 << 14, 0}, {1 << 14, 0, 0}}};
    build_vehicle(&things[v]);
    const std::vector<Call> s = of("shadow");
    ASSERT_EQ(s.size(), 1u);
    // Shadow corners are recorded relative to the camera, so the centre has to be made relative as
    // well before the differences are compared.
    const s32 cx = (things[v].X >> 8) - engn_xc, cz = (things[v].Z >> 8) - engn_zc;
    const s32 w = shadowtexture[1].Width, l = shadowtexture[1].Length;
    // Corner 1 is (-w, 0, -l) turned: x = l / 2, z = -w / 2.
    EXPECT_EQ(s[0].A - cx, l / 2);
    EXPECT_EQ(s[0].B - cz, -w / 2);
    // The third corner is (w, 0, l), the opposite one, so both signs are the reverse of the first.
    EXPECT_EQ(s[0].C - cx, -l / 2);
    EXPECT_EQ(s[0].D - cz, w / 2);
}

TEST_F(ThingDraw, TankTurretTurnsWithTheTank)
{
    const s16 v = vehicle(18, SubTT_VEH_TANK);
    // The turret is a thing of its own, linked from the tank. Its position is an offset in the
    // tank's frame and not a place on the map.
    const s16 t = make_thing(TT_VEHICLE, 0, 0, 0);
    things[t].X = 8 << 8;  // 8 map units ahead along X in the tank's frame
    set_thing_fine_y(&things[t], FineHeight(0));
    things[t].Z = 0;
    things[t].U.UVehicle.MatrixIndex = 4;
    things[t].U.UVehicle.Object = 6;
    // Taken out of the map chain, since its coordinates do not name the cell it is seen in.
    delete_node(&things[t]);
    things[v].U.UVehicle.Turret = t;
    local_mats[3] = LocalMat{{{0, 0, -(1 << 14)}, {0, 1 << 14, 0}, {1 << 14, 0, 0}}};
    build_vehicle(&things[v]);
    const std::vector<Call> r = of("rot");
    // The body is drawn first and the turret second, so r[1] is the turret.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].Thing, t);
    EXPECT_EQ(r[1].D, 6);
    EXPECT_EQ(r[1].A, (things[v].X >> 8) - engn_xc);
    // The offset (8, 0, 0) becomes (0, 0, 8) under the quarter turn and is halved like the shadow
    // corners, so the turret sits 4 further along Z and not moved along X.
    EXPECT_EQ(r[1].C, (things[v].Z >> 8) + 4 - engn_zc);
}

// Faults of vehicle data: a model past the shadow table casts none; a matrix
// not in use skips the glares, the shadow and the turret with one line each.
TEST_F(ThingDraw, ModelPastTheShadowTableCastsNoShadow)
{
    for (u16 model : {35, 36, 40, 255}) {
        calls.clear();
        const s16 v = vehicle(model);
        build_vehicle(&things[v]);
        EXPECT_TRUE(of("shadow").empty()) << model;
        // Only the shadow is dropped: the body is still drawn for each of these models.
        EXPECT_EQ(of("rot").size(), 1u) << model;
        remove_thing(v);
    }
}

TEST_F(ThingDraw, VehicleMatrixNotInUseIsSkippedAndLogged)
{
    const s16 v = vehicle(8, SubTT_VEH_TANK);
    const s16 t = make_thing(TT_VEHICLE, 0, PX, PZ);
    things[t].U.UVehicle.MatrixIndex = 4;
    things[v].U.UVehicle.Turret = t;
    // The first index not in use, to hit the limit itself.
    things[v].U.UVehicle.MatrixIndex = next_local_mat;
    build_vehicle(&things[v]);
    EXPECT_TRUE(of("glare").empty());
    EXPECT_TRUE(of("shadow").empty());
    EXPECT_EQ(of("rot").size(), 1u);  // the body: the object drawing refuses it itself
    // The glares, the shadow and the turret each check the matrix and log on their own.
    EXPECT_GE(log_count("Matrix of thing"), 3u);
    // The turret's own matrix.
    things[v].U.UVehicle.MatrixIndex = 3;
    // Now the body's matrix is good and only the turret's is bad. The one rotated object is the
    // body, and its four glares are back.
    things[t].U.UVehicle.MatrixIndex = 60000;
    calls.clear();
    build_vehicle(&things[v]);
    EXPECT_EQ(of("rot").size(), 1u);
    EXPECT_EQ(of("glare").size(), 4u);
}

TEST_F(ThingDraw, NoTextureLeftNoModelShadow)
{
    const s16 v = vehicle(1);
    tnext_floor_texture = (u16)game_textures_limit;
    build_vehicle(&things[v]);
    EXPECT_TRUE(of("shadow").empty());
    EXPECT_EQ(of("glare").size(), 2u);
}

TEST_F(ThingDraw, MechsArePartsAndDestroyedMechsNothing)
{
    const s16 v = vehicle(1, SubTT_VEH_MECH);
    build_vehicle(&things[v]);
    // A mech is handed to its own hook, which draws the parts, so the rotated-object drawer is not
    // called for it directly.
    EXPECT_EQ(of("mech").size(), 1u);
    EXPECT_TRUE(of("rot").empty());
    things[v].Flag |= 0x2;
    // Low health asks for a bar, and a destroyed mech still gets one although no part is drawn.
    // Its limit is 10, the mech's own near depth, because there is no 777 from a drawn body.
    things[v].Health = 1;
    calls.clear();
    build_vehicle(&things[v]);
    EXPECT_TRUE(of("mech").empty());
    ASSERT_EQ(of("bar").size(), 1u);
    EXPECT_EQ(of("bar")[0].B, 10);
}

// The mech casts its shadow like the other vehicles, laid behind its deepest
// part: its parts are drawn through the rotated-object drawer at their own
// depths, while its health bar keeps the mech's near depth.
s32 part_depths[2] = {900, 1300};
// Its parity picks the depth, so it must be 0 at the start of a test for the first part to get 900
// and the second 1300.
int parts_drawn;
// Stands in for the rotated-object drawer and gives each part a different depth, which rec_rot
// with its constant 777 could not do.
s32 rec_part(s32 x, EighthHeight y_h, s32 z, u16 obj, Thing *p)
{
    const s32 y = y_h.raw();
    calls.push_back({"part", x, y, z, obj, 0, 0, p->SelfIndex});
    return part_depths[parts_drawn++ % 2];
}
void rec_mech_parts(Thing *p)
{
    // Goes through the hook table and not straight to rec_part. build_vehicle swaps the drawer
    // while the parts are drawn, to learn their depths, and a direct call would bypass it.
    thing_draw_hooks.draw_rot_object(0, EighthHeight(0), 0, 26, p);
    thing_draw_hooks.draw_rot_object(0, EighthHeight(0), 0, 27, p);
}

TEST_F(ThingDraw, MechShadowLiesBehindItsDeepestPart)
{
    thing_draw_hooks.draw_rot_object = rec_part;
    thing_draw_hooks.mech_unkn_func_03 = rec_mech_parts;
    parts_drawn = 0;
    const s16 v = vehicle(20, SubTT_VEH_MECH);
    things[v].Health = 300;
    build_vehicle(&things[v]);
    EXPECT_EQ(of("part").size(), 2u);
    // The swapped drawer must be undone after the parts, or everything drawn later would pass
    // through it.
    EXPECT_EQ(thing_draw_hooks.draw_rot_object, rec_part) << "the drawer is put back";
    const std::vector<Call> s = of("shadow");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].E, shadowtexture[20].Width);
    EXPECT_GT(s[0].E, 2 * 160) << "wider than the mech's stance";
    // The larger of 900 and 1300: a shadow at the first part's depth would lie in front of the
    // second.
    EXPECT_EQ(s[0].F, 1300);
    ASSERT_EQ(of("bar").size(), 1u);
    EXPECT_EQ(of("bar")[0].B, 10);
    // No part drawn: the shadow takes the mech's depth.
    thing_draw_hooks.mech_unkn_func_03 = rec_mech;
    // The next draw would otherwise add a second shadow to the one already recorded.
    calls.clear();
    build_vehicle(&things[v]);
    ASSERT_EQ(of("shadow").size(), 1u);
    EXPECT_EQ(of("shadow")[0].F, 10);
}

TEST_F(ThingDraw, PickingWordGatesTheMouseTest)
{
    const s16 v = vehicle(5);
    // The values surround the limit: up to 3 the mouse test runs, from 4 on it does not.
    for (u16 kind : {0, 3, 4, 7}) {
        calls.clear();
        players[0].TargetKind = kind;
        build_vehicle(&things[v]);
        EXPECT_EQ(of("mouse").size(), kind <= 3 ? 1u : 0u) << kind;
    }
}

// Rockets ----------------------------------------------------------------------------------------

TEST_F(ThingDraw, SixteenthRocketShowsOnlyItsGlowAndLogs)
{
    const s16 r = make_thing(TT_ROCKET, 0, PX, PZ);
    // The flight is along X only, which fixes the direction the rocket's matrix has to show.
    things[r].VX = 100;
    for (int i = 0; i < ROCKET_OBJECTS_PER_FRAME; i++)
        ingame.RocketObjects[i] = (u16)(40 + i);
    // The count of objects handed out this frame. Each draw takes the next one, so drawing the
    // same rocket 16 times uses up all 15.
    ingame.RocketObjectsDrawn = 0;
    for (int i = 0; i < 16; i++)
        build_rocket(&things[r]);
    // The glow needs no object, so it appears for the sixteenth rocket too.
    EXPECT_EQ(of("glare").size(), 16u);
    const std::vector<Call> rot = of("rot");
    ASSERT_EQ(rot.size(), 15u);
    EXPECT_EQ(rot[0].D, 40);
    EXPECT_EQ(rot[14].D, 54);
    // A matrix just above those in use is borrowed: next_local_mat is 10, so the rocket gets 11.
    EXPECT_EQ(things[r].U.UObject.MatrixIndex, next_local_mat + 1);
    EXPECT_NE(log_text().find("Rockets limit exceeded, next=15"), std::string::npos);
    // The borrowed matrix points the rocket along its flight, unit length.
    const LocalMat &m = local_mats[next_local_mat + 1];
    EXPECT_EQ(m.R[0][2], -6400);
    EXPECT_EQ(m.R[1][1], 0x4000);
}

TEST_F(ThingDraw, RocketWithoutAFreeMatrixLeavesMatrixZeroAlone)
{
    const s16 r = make_thing(TT_ROCKET, 0, PX, PZ);
    things[r].VX = 100;
    things[r].U.UObject.MatrixIndex = 0;
    // Leaves no room for a borrowed matrix, so the rocket has to give up its object.
    next_local_mat = 99;
    // Nine different numbers, so that writing the rocket's direction into matrix 0 by mistake
    // would show.
    local_mats[0] = LocalMat{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    build_rocket(&things[r]);
    EXPECT_EQ(of("glare").size(), 1u);
    EXPECT_TRUE(of("rot").empty());
    EXPECT_EQ(local_mats[0].R[0][2], 3);
    EXPECT_EQ(local_mats[0].R[0][0], 1);
    EXPECT_NE(log_text().find("Rocket cannot get temp matrix, next_local_mat=99"), std::string::npos);
}

// Buildings --------------------------------------------------------------------------------------

TEST_F(ThingDraw, BuildingInFourCellsIsDrawnOnceAFrame)
{
    const s16 b = make_thing(TT_BUILDING, 0, PX, PZ);
    // A building is a run of consecutive objects: first 20, three of them, so 20 to 22.
    things[b].U.UObject.Object = 20;
    things[b].U.UObject.NumbObjects = 3;
    drawturn = 7;
    // Draws the building once for each cell it would be met in. The turn stays the same, so the
    // last three calls add nothing.
    for (int cell = 0; cell < 4; cell++)
        draw_thing_object(b);
    const std::vector<Call> o = of("object");
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].A, 20);
    EXPECT_EQ(o[2].A, 22);
    // A new turn lifts the mark, and the three objects are drawn again, 6 in all.
    drawturn = 8;
    draw_thing_object(b);
    EXPECT_EQ(of("object").size(), 6u);
}

TEST_F(ThingDraw, RotorsGunsAndBillboards)
{
    drawturn = 3;
    const s16 rotor = make_thing(TT_BUILDING, SubTT_BLD_ROTOR, PX, PZ);
    const s16 gun = make_thing(TT_BUILDING, SubTT_BLD_MGUN, PX, PZ);
    things[gun].U.UObject.MatrixIndex = 2;
    things[gun].Health = 10;
    things[gun].U.UObject.MaxHealth = 20;
    const s16 bill = make_thing(TT_BUILDING, SubTT_BLD_BILLBOARD, PX, PZ);
    things[bill].U.UObject.NumbObjects = 1;
    build_building(&things[rotor]);
    build_building(&things[gun]);
    build_building(&things[bill]);
    // The rotor and the gun use the second drawer, one call each, while the billboard is a plain
    // object.
    EXPECT_EQ(of("rot2").size(), 2u);
    EXPECT_EQ(of("mouse").size(), 1u);
    ASSERT_EQ(of("bar").size(), 1u);
    // The bar of the half-damaged gun takes the depth its own drawer returned, 555.
    EXPECT_EQ(of("bar")[0].B, 555);
    EXPECT_EQ(of("object").size(), 1u);
    // Drawing a billboard also leaves a trace in the game state: its index and a flag that one was
    // drawn.
    EXPECT_EQ(ingame.BillboardBuilding, bill);
    EXPECT_NE(ingame.Flags & GamF_BillboardsDrawn, 0u);
    // A gun whose matrix is not in use is skipped, logged.
    drawturn = 4;
    // The turn was moved on first. In the same turn the gun would be passed over as already drawn,
    // and the missing object would prove nothing.
    things[gun].U.UObject.MatrixIndex = next_local_mat;
    calls.clear();
    build_building(&things[gun]);
    EXPECT_TRUE(of("rot2").empty());
    EXPECT_NE(log_text().find("Matrix of thing"), std::string::npos);
}

// A raised rotor and a raised gun are both drawn at their map height: the
// gun's position is kept x8, the rotor's is not.
TEST_F(ThingDraw, RaisedRotorAndGunAreDrawnAtTheirMapHeight)
{
    drawturn = 5;
    const s16 rotor = make_thing(TT_BUILDING, SubTT_BLD_ROTOR, PX, PZ);
    set_thing_fine_y(&things[rotor], FineHeight(100 << 8));
    const s16 gun = make_thing(TT_BUILDING, SubTT_BLD_MGUN, PX, PZ);
    // The raw values differ by a factor of eight, 25600 for the rotor and 3200 for the gun, yet
    // both mean 100: 25600 / 256 and 3200 / 32. The camera height is 0 and takes nothing off.
    set_thing_fine_y(&things[gun], FineHeight(100 << 5));
    things[gun].U.UObject.MatrixIndex = 2;
    build_building(&things[rotor]);
    build_building(&things[gun]);
    const std::vector<Call> r = of("rot2");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Thing, rotor);
    EXPECT_EQ(r[0].B, 100);
    EXPECT_EQ(r[1].Thing, gun);
    EXPECT_EQ(r[1].B, 100);
}

// Small builders ---------------------------------------------------------------------------------

TEST_F(ThingDraw, NuclearFlashOnlyWhileItGrowsAndSoulsGlow)
{
    const s16 n = make_sthing(TT_NUCLEAR_BOMB, 0, PX, PZ);
    sthings[n].Radius = 40;
    draw_thing_object(n);
    // A radius alone is not enough; the flag set next is needed as well.
    EXPECT_TRUE(of("circle").empty());
    sthings[n].Flag |= 0x10000000;
    draw_thing_object(n);
    ASSERT_EQ(of("circle").size(), 1u);
    EXPECT_EQ(of("circle")[0].D, 40);
    EXPECT_EQ(of("circle")[0].E, 32);
    EXPECT_EQ(of("circle")[0].F, 96);
    sthings[n].Radius = 0;
    draw_thing_object(n);
    // The log is not cleared, so the count staying at 1 means that radius 0 added no circle
    // although the flag is set.
    EXPECT_EQ(of("circle").size(), 1u);
}

} // namespace
