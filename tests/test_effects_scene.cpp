// Effects over the installed sample city, drawn in-process from the camera
// at rest in the second mission: a bang with its column, fragments and
// puffs, a fire whose flames come from the flame maker, a thick laser
// between two agents, an electric strand and fifty flying debris faces, laid
// out as the effect code lays out its records.
#include <algorithm>
#include <cstring>
#include <set>
#include <span>
#include <vector>

#include "anim_fixture.h"
#include "display.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "enginexpl.h"
#include "enginlght.h"
#include "frame_buffers.h"
#include "fx_anim.h"
#include "fx_images.h"
#include "fx_map.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "kv_log_env.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lvfiles_map.h"
#include "map.h"
#include "renderer.h"
#include "thing_world_fixture.h"

namespace {

// One test draws the same street view twice, bare and then with effects, and compares the draw
// list's counts per kind and the palette indices left in the two frames. SetUp loads map, palette,
// lookup tables and animations and points the engine's globals at vectors owned by the fixture.
// place_effects then writes records straight into the effect pools, bypassing the game's own turn
// logic. draw() hangs two functions of this file into the frame: one enlists debris, the other
// counts the finished list and passes it to the rasteriser. Each draw overwrites kinds_seen, so
// the first counts have to be copied before the second draw.
constexpr s32 W = 640, H = 480;
constexpr s32 DEBRIS_FACES = 50;

// Image 0 is dropped, so entry n here is image n + 1 of the full set. The test itself indexes the
// full set with the FX_MSPR constants, so the two numberings must not be mixed.
std::vector<FxImage> sample_sprites()
{
    std::vector<FxImage> images = fx_multicolour_images();
    images.erase(images.begin());
    return images;
}

// Draw-list kinds counted by the frame, before it is drawn.
std::vector<s32> kinds_seen;
void count_kinds_then_draw()
{
    kinds_seen.assign(DRAW_ITEM_KINDS, 0);
    // Each bucket holds the index of its first item and 0 ends a chain. The limit of 60000 steps
    // stops the walk if a chain ever loops back on itself, and the check of Type keeps an odd item
    // from writing past kinds_seen.
    for (s32 d = 0; d < BUCKETS_COUNT; d++)
        for (u16 i = buckets[d], n = 0; i != 0 && n < 60000; i = game_draw_list[i].Next, n++)
            if (game_draw_list[i].Type < DRAW_ITEM_KINDS)
                kinds_seen[game_draw_list[i].Type]++;
    draw_screen();
}

// The debris loop of the effect code: every active face near the view.
void enlist_active_debris()
{
    // Index 0 means no face, as with explode_face_alloc, so the walk starts at 1.
    for (u16 f = 1; f < EX_FACES_COUNT; f++) {
        const ExFace &e = ex_faces[f];
        // Room for four screen points is required before the type is looked at, so a triangle is
        // also passed over when only three are left.
        if (e.Timer == 0 || (u32)next_screen_point + 4 > screen_points_limit)
            continue;
        if (e.Type == 5)
            enlist_draw_explode_type5(f, 3);
        else if (e.Type == 6)
            enlist_draw_explode_type5(f, 4);
    }
}

// Owns the memory behind the engine's global pointers for the length of one test. The vectors must
// keep their size once SetUp has handed out their addresses, and TearDown clears those pointers
// before the vectors die.
class EffectsScene : public ThingWorld, protected FrameBuffers {
protected:
    std::vector<u8> image;
    std::vector<u8> palette;
    std::vector<SortSprite> sort_sprites = std::vector<SortSprite>(2000);
    std::vector<SortLine> sort_lines = std::vector<SortLine>(4000);
    std::vector<ObjectFace4> special_faces = std::vector<ObjectFace4>(4000);
    AnimFixture anim{sample_sprites()};

    void SetUp() override
    {
        ThingWorld::SetUp();
        install();
        LqScreenSetGraphicsWindow(0, 0, W, H);
        game_sort_sprites = sort_sprites.data();
        sort_sprites_limit = (u32)sort_sprites.size();
        game_sort_lines = sort_lines.data();
        sort_lines_limit = (u32)sort_lines.size();
        game_special_obj_faces4 = special_faces.data();
        game_special_obj_faces4_limit = (u32)special_faces.size();
        const FxBytes mad = fx_map_mad(fx_map_sample_installed());
        image.assign(mad.begin(), mad.end());
        // The buffer grows before its address goes to the loader, since a later resize could move
        // it. The loader is told both sizes: the span covers the file's bytes alone, the second
        // argument includes the extra room.
        image.resize(mad.size() + MAD_MECH_ROOM);
        ASSERT_EQ(load_mad_pc_buffer(std::span<u8>(image.data(), mad.size()), image.size(), "city.mad"), 1);
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        unkn_lights_processing();
        const FxBytes pal = fx_palette_bytes(fx_make_sample_palette());
        palette.assign(pal.begin(), pal.end());
        // The palette is in place before the colour lookups are set up; place_effects and the test
        // later read colour_lookup for the debris and the column.
        display_palette = palette.data();
        setup_color_lookups();
        const FxBytes g = fx_ghost_table(fx_make_sample_palette(), FX_GHOST_INTENSITY);
        std::copy(g.begin(), g.end(), pixmap.ghost_table);
        const FxAnimTables t = fx_sample_anim_tables();
        // The tables arrive as raw bytes, so each vector is sized in records first and then filled
        // by memcpy. Start entries take two bytes: 8 bytes give 4 starts.
        anim.elements.resize(t.Elements.size() / sizeof(MelementAni));
        std::memcpy(anim.elements.data(), t.Elements.data(), t.Elements.size());
        anim.frames.resize(t.Frames.size() / sizeof(Frame));
        std::memcpy(anim.frames.data(), t.Frames.data(), t.Frames.size());
        anim.starts.resize(t.Nstart.size() / 2);
        std::memcpy(anim.starts.data(), t.Nstart.data(), t.Nstart.size());
        anim.install();
        ingame.Flags = GamF_Unkn0040;
        // place_effects measures from this position, so moving the camera moves the scene with it.
        engn_xc = 17164;
        engn_yc = 0;
        engn_zc = 16394;
        engn_cam_yaw = 0;
        engn_cam_tilt = -172;
        overall_scale = 254;
        render_area_a = render_area_b = 70;
        game_perspective = 5;
        FIRE_init();
        init_explode_faces();
        shrapnel_init();
        phwoar_init();
        reset_drawlist();
    }
    void TearDown() override
    {
        engine_frame_calls_reset();
        display_palette = nullptr;
        // The ghost table is an array inside the global pixmap rather than a pointer, so it is
        // zeroed instead of set to null.
        std::memset(pixmap.ghost_table, 0, sizeof(pixmap.ghost_table));
        for (int p = 0; p < FX_TEXTURE_PAGES; p++)
            vec_tmap[p] = nullptr;
        lqDisplay.WScreen = nullptr;
        lqDisplay.GraphicsWindowPtr = nullptr;
        game_draw_list = nullptr;
        game_screen_point_pool = nullptr;
        game_floor_tiles = nullptr;
        game_sort_sprites = nullptr;
        game_sort_lines = nullptr;
        game_special_obj_faces4 = nullptr;
        sort_sprites_limit = sort_lines_limit = game_special_obj_faces4_limit = 0;
        // The heap pointer is saved and put back around the reset, so that the base class's
        // TearDown finds the value it had before.
        u8 *heap_keep = game_user_heap;
        reset_memory_table();
        game_user_heap = heap_keep;
        ThingWorld::TearDown();
    }
    // Returns a copy of the frame, so a picture taken earlier survives the next call. The
    // callbacks are set again after the reset on every call, because the reset drops them.
    std::vector<u8> draw()
    {
        std::fill(screen.begin(), screen.end(), 0);
        engine_frame_calls_reset();
        engine_frame_calls.DrawExplode = enlist_active_debris;
        engine_frame_calls.DrawScreen = count_kinds_then_draw;
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        return screen;
    }
    // Simple things use negative indices and things positive ones, so the sign tells the two pools
    // apart. Positions carry 8 fraction bits: x = 17164 is stored as 17164 * 256. The record is
    // filled before add_node_sthing, which is given nothing but the index.
    s16 sthing_at(u8 type, s32 x, s32 z)
    {
        const s16 i = get_new_sthing();
        EXPECT_LT(i, 0);
        SimpleThing &s = sthings[i];
        s.Type = type;
        s.SelfIndex = i;
        s.X = x << 8, set_thing_fine_y(&s, FineHeight(0)), s.Z = z << 8;
        add_node_sthing(i);
        return i;
    }
    s16 thing_at(u8 type, s32 x, s32 z)
    {
        // EXPECT is used because gtest's ASSERT macros need a function returning void, and this
        // one returns the index.
        const s16 i = get_new_thing();
        EXPECT_GT(i, 0);
        Thing &t = things[i];
        t.Type = type;
        t.SelfIndex = i;
        t.X = x << 8, set_thing_fine_y(&t, FineHeight(0)), t.Z = z << 8;
        add_node_thing(i);
        return i;
    }
    // The records of the scene, around the point the camera looks at.
    void place_effects()
    {
        // With the camera set in SetUp the centre is x = 17164, z = 16394 + 1200 = 17594. Whole
        // coordinates near it fit the s16 fields used below.
        const s32 cx = engn_xc, cz = engn_zc + 1200;
        // A bang past its first turns: the magenta column, three fragments
        // and three puffs.
        const s16 bang = sthing_at(TT_BANG, cx - 300, cz);
        sthings[bang].State = 150;
        u16 prev = 0;
        for (int k = 0; k < 3; k++) {
            // Takes a record off the free list by hand. Its Next must be read before it is reused
            // as the effect's own link. Each record is put in front of the previous one, so the
            // head is the last made and the first made ends the chain with 0.
            const u16 s = shrapnel_free;
            shrapnel_free = shrapnel[s].Next;
            shrapnel[s].Type = SHRAPNEL_PLAIN;
            shrapnel[s].X = (cx - 300 + 40 * k) << 8, shrapnel[s].Y = 40 << 5, shrapnel[s].Z = (cz + 30 * k) << 8;
            shrapnel[s].Pitch = (u8)(40 * k), shrapnel[s].Yaw = (u8)(70 * k);
            shrapnel[s].Next = prev;
            prev = s;
        }
        sthings[bang].U.UEffect.ShrapnelHead = (s16)prev;
        // Starting again from 0 keeps the puffs' chain from running on into the fragments.
        prev = 0;
        for (int k = 0; k < 3; k++) {
            const u16 p = phwoar_free;
            phwoar_free = phwoar[p].Next;
            phwoar[p].X = (cx - 300 + 50 * k) << 8, phwoar[p].Y = (60 + 20 * k) << 5, phwoar[p].Z = cz << 8;
            phwoar[p].Frame = nstart_ani_entry(924);
            phwoar[p].Next = prev;
            prev = p;
        }
        sthings[bang].U.UEffect.PhwoarHead = (s16)prev;
        // A fire of twelve flames.
        const s16 fire = sthing_at(TT_FIRE, cx + 250, cz);
        prev = 0;
        for (int k = 0; k < 12; k++) {
            const u16 f = FIRE_spawn_flame((s16)(cx + 250), EighthHeight((s16)(8 * k)), (s16)cz, 63, 0, 5, 10);
            ASSERT_NE(f, 0);
            FIRE_flame[f].Next = prev;
            prev = f;
        }
        sthings[fire].U.UEffect.FlameHead = (s16)prev;
        // A thick laser between two agents.
        const s16 a = thing_at(TT_PERSON, cx - 200, cz + 400);
        const s16 b = thing_at(TT_PERSON, cx + 200, cz + 300);
        const s16 beam = thing_at(TT_LASER29, cx - 200, cz + 400);
        things[beam].Owner = a;
        // The target is kept in whole coordinates, so the 8 fraction bits are shifted off: x gives
        // 17364 and z gives 17894.
        things[beam].VX = things[b].X >> 8, things[beam].VY = 10, things[beam].VZ = things[b].Z >> 8;
        things[beam].Timer1 = 2;
        // An electric strand.
        const s16 strand = sthing_at(TT_ELECTR_STRAND, cx - 100, cz - 200);
        sthings[strand].U.UEffect.W0 = (s16)(cx + 100), sthings[strand].U.UEffect.W1 = 0;
        sthings[strand].U.UEffect.W2 = (s16)(cz - 150);
        // Fifty flying debris triangles.
        for (int k = 0; k < DEBRIS_FACES; k++) {
            const u16 f = explode_face_alloc();
            ASSERT_NE(f, 0);
            ExFace &e = ex_faces[f];
            // The timer must not be 0 and the type must be 5 or 6, or enlist_active_debris skips
            // the face.
            e.Type = 5, e.Timer = 900, e.DrawMode = 0, e.Colour = colour_lookup[5];
            e.X = (s16)(cx - 600 + 6 * k), e.Y = (s16)(40 + 3 * (k % 7)), e.Z = (s16)(cz + 600 + 5 * (k % 9));
            e.Points[0] = {0, 0, 0}, e.Points[1] = {12, 0, 3}, e.Points[2] = {0, 12, -3};
        }
    }
};

TEST_F(EffectsScene, EveryKindIsEnlistedAndShows)
{
    // The mark precedes both draws, so the log checks at the end cover the bare frame too.
    const size_t mark = log_mark();
    const std::vector<u8> plain = draw();
    const std::vector<s32> plain_kinds = kinds_seen;
    place_effects();
    const std::vector<u8> scene = draw();
    // More than 25 of the 50 faces must be enlisted, which leaves room for some that are not.
    EXPECT_GT(kinds_seen[DrIT_EX_FACE], plain_kinds[DrIT_EX_FACE] + DEBRIS_FACES / 2);
    EXPECT_GT(kinds_seen[DrIT_FIRE_FLAME], 0);
    EXPECT_GT(kinds_seen[DrIT_SHRAPNEL], 0);
    EXPECT_GT(kinds_seen[DrIT_PHWOAR], 0);
    EXPECT_GT(kinds_seen[DrIT_LINE], plain_kinds[DrIT_LINE]);
    EXPECT_GT(kinds_seen[DrIT_SPECIAL_FACE4], plain_kinds[DrIT_SPECIAL_FACE4] + 10);
    // The fire ramp's colours at the flames' brightness (fade row 32),
    // counted around the flames' screen points.
    std::set<u8> flame_colours;
    const std::vector<FxImage> images = fx_multicolour_images();
    for (int img : {FX_MSPR_FLAME_SMALL, FX_MSPR_FLAME_LARGE})
        for (s16 px : images[(size_t)img].Pixels)
            if (px != FX_TRANSPARENT)
                flame_colours.insert(pixmap.fade_table[32 * 256 + px]);
    // The box starts inside out. With no active flame it stays so, and the asserts below stop the
    // test before anything is counted.
    s32 x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (u16 f = 1; f < FIRE_FLAMES_COUNT; f++)
        if (FIRE_flame[f].Type != 0) {
            // The point offsets belong to the latest frame, so this has to follow the scene's draw
            // with no other draw between. The box reaches further up than down, since y grows
            // downwards.
            const ScreenPoint &p = game_screen_point_pool[FIRE_flame[f].PointOffset];
            x0 = std::min<s32>(x0, p.X - 24), x1 = std::max<s32>(x1, p.X + 24);
            y0 = std::min<s32>(y0, p.Y - 48), y1 = std::max<s32>(y1, p.Y + 8);
        }
    // Clamping keeps y * W + x inside the picture; the largest index is 479 * 640 + 639 = 307199.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, W - 1), y1 = std::min(y1, H - 1);
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    auto count_in_box = [&](const std::vector<u8> &pic) {
        s32 n = 0;
        for (s32 y = y0; y <= y1; y++)
            for (s32 x = x0; x <= x1; x++)
                n += flame_colours.count(pic[(size_t)(y * W + x)]) != 0;
        return n;
    };
    auto count = [](const std::vector<u8> &pic, auto pred) {
        return std::count_if(pic.begin(), pic.end(), pred);
    };
    // The column's line is drawn through fade row 32; its slices blend the
    // same colour over what lies behind.
    const u8 magenta = pixmap.fade_table[32 * 256 + colour_lookup[7]];
    std::set<u8> column_colours{magenta};
    // The row is the colour behind and the column the colour drawn, so this gathers the blends
    // over all 256 possible backgrounds.
    for (int under = 0; under < 256; under++)
        column_colours.insert(pixmap.ghost_table[under * 256 + colour_lookup[7]]);
    EXPECT_TRUE(std::any_of(sort_lines.begin(), sort_lines.end(),
        [](const SortLine &l) { return l.Col == colour_lookup[7]; }));
    const auto in_column = [&](u8 c) { return column_colours.count(c) != 0; };
    // The street may hold some of these colours itself, so the scene is measured against the bare
    // picture instead of against zero.
    EXPECT_GT(count(scene, in_column), count(plain, in_column) + 20);
    EXPECT_GT(count_in_box(scene), count_in_box(plain) + 20);
    const std::string log = log_since(mark);
    EXPECT_EQ(log.find("KRVN: draw"), std::string::npos) << log;
    EXPECT_EQ(log.find("Rendr:"), std::string::npos) << log;
}

} // namespace
