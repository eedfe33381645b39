// Rain, snow and stars: the falling drops between the buckets, the floor's
// droplets and the star field.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "display.h"
#include "enginbckt.h"
#include "engincolr.h"
#include "engincam.h"
#include "enginpost.h"
#include "engintxtr.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "game.h"
#include "lqmaths.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "renderer.h"

namespace {

// A work screen with a long tail behind it that nothing may touch, and a
// ghost table that adds 1 to every pixel it blends, so the sum of the
// screen is the number of pixels the drops covered.
struct SceneEffects : testing::Test {
    static constexpr s32 TAIL_ROWS = 64;
    std::vector<u8> mem, ghost;
    s32 sw = 0, sh = 0;

    void screen(s32 w, s32 h)
    {
        sw = w, sh = h;
        mem.assign((size_t)(w * (h + TAIL_ROWS)), 0);
        lqDisplay.WScreen = mem.data();
        lqDisplay.GraphicsScreenWidth = w;
        lqDisplay.GraphicsScreenHeight = h;
        LqScreenSetGraphicsWindow(0, 0, (u32)w, (u32)h);
    }
    void SetUp() override
    {
        ghost.resize(65536);
        for (u32 i = 0; i < ghost.size(); i++)
            ghost[i] = (u8)((i & 255) + 1);
        lqDisplay.GhostTable = ghost.data();
        screen(320, 240);
        gamep_scene_effect_type = SEfT_RAIN;
        gamep_scene_effect_intensity = 1000;
        rain_drop_max_width = snow_flake_max_size = star_max_size = 0;
        render_anim_turn = 5000;
        engn_xc = engn_zc = 0;
        engn_cam_yaw = 0;
        transf_vec_yaw_z = 65536, transf_vec_yaw_x = 0;
    }
    void TearDown() override
    {
        lqDisplay.WScreen = nullptr;
        lqDisplay.GraphicsWindowPtr = nullptr;
        lqDisplay.GhostTable = nullptr;
        gamep_scene_effect_type = 0;
    }
    u64 drawn() const { return std::accumulate(mem.begin(), mem.begin() + sw * sh, (u64)0); }
    bool tail_clean() const
    {
        for (size_t i = (size_t)(sw * sh); i < mem.size(); i++)
            if (mem[i] != 0)
                return false;
        return true;
    }
    void walk_buckets()
    {
        for (s32 depth = BUCKET_DEPTH_MAX; depth >= 0; depth--)
            scene_post_effect_for_bucket((u16)depth);
    }
    // Pixels a drop of depth a covers with unit 1.
    static u64 drop_height(s32 a) { return 1 + (a < 4000) + (a < 3000) + (a < 1000); }
};

// At intensity 1000 one drop every 8th depth, 0 .. 6936: 868 drops, and the
// generators of the game and of the view are as they were.
TEST_F(SceneEffects, RainAtIntensity1000)
{
    lqSeed = 0x12345678, lqSeed_ps = 0x9ABCDEF0;
    walk_buckets();
    u64 expect = 0, drops = 0;
    for (s32 a = 0; 236 - (a >> 5) > 19; a += 8)
        expect += drop_height(a), drops++;
    EXPECT_EQ(drops, 868u);
    EXPECT_EQ(drawn(), expect);
    EXPECT_EQ(lqSeed, 0x12345678u);
    EXPECT_EQ(lqSeed_ps, 0x9ABCDEF0u);
    EXPECT_EQ(lqDisplay.DrawFlags, 0);
    // The same frame again draws the same drops.
    std::vector<u8> first(mem);
    std::fill(mem.begin(), mem.end(), 0);
    walk_buckets();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), mem.begin()));
}

// Intensity 0 draws nothing (no division by zero); above 8000 every depth
// that can hold a drop has one.
TEST_F(SceneEffects, IntensityEnds)
{
    gamep_scene_effect_intensity = 0;
    walk_buckets();
    EXPECT_EQ(drawn(), 0u);
    gamep_scene_effect_intensity = 9000;
    walk_buckets();
    u64 expect = 0;
    for (s32 a = 0; 236 - (a >> 5) > 19; a++)
        expect += drop_height(a);
    EXPECT_EQ(drawn(), expect);
}

// Drops are clipped to the screen: rows reach 235 and a drop's width can pass
// the row's end.
TEST_F(SceneEffects, RainStaysOnTheScreen)
{
    for (s32 w : {320, 7}) {
        screen(w, 200);
        rain_drop_max_width = 0;
        for (s32 turn = 0; turn < 40; turn++) {
            render_anim_turn = turn * 3000;
            engn_xc = turn * 977;
            walk_buckets();
        }
        EXPECT_GT(drawn(), 0u);
        EXPECT_TRUE(tail_clean()) << "width " << w;
    }
    screen(9, 800);  // unit 4: drops 4 wide from columns up to 8
    for (s32 turn = 0; turn < 40; turn++) {
        render_anim_turn = turn * 3000;
        walk_buckets();
    }
    EXPECT_TRUE(tail_clean());
}

TEST_F(SceneEffects, SnowAndStarsKeepTheGenerators)
{
    gamep_scene_effect_type = SEfT_SNOW;
    lqSeed = 77, lqSeed_ps = 88;
    std::fill(mem.begin(), mem.end(), 0);
    walk_buckets();
    EXPECT_EQ(lqSeed, 77u);
    EXPECT_EQ(lqSeed_ps, 88u);
    EXPECT_TRUE(tail_clean());
    draw_background_stars();
    EXPECT_EQ(lqSeed, 77u);
    // Stars turn with the yaw only, not with the camera's position.
    std::fill(mem.begin(), mem.end(), 0);
    draw_background_stars();
    std::vector<u8> first(mem);
    engn_xc = 5000, engn_zc = 9000;
    std::fill(mem.begin(), mem.end(), 0);
    draw_background_stars();
    EXPECT_EQ(first, mem);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](u8 c) { return c != 0; }), 100) << "stars within the screen";
}

// A flake's colour darkens with depth: fade row 20 of white plus half a row
// for every 416 depths nearer (byte 0x1400 + 128 ((24000 - a) / 416) + white).
TEST_F(SceneEffects, SnowFlakeColourFollowsItsDepth)
{
    static TqPixmap kept;
    kept = pixmap;
    for (u32 i = 0; i < LQ_FADE_TABLE_SIZE; i++)
        pixmap.fade_table[i] = (u8)((i >> 8) * 2 + ((i & 0xFF) >= 128));
    const u8 white_kept = colour_lookup[1];
    colour_lookup[1] = 15;
    // The flake is drawn translucent (drawn colour first): a ghost table
    // that keeps the drawn colour shows it as it is.
    for (u32 i = 0; i < ghost.size(); i++)
        ghost[i] = (u8)(i >> 8);
    gamep_scene_effect_type = SEfT_SNOW;
    for (s32 a : {0, 296, 2000, 6000}) {
        std::fill(mem.begin(), mem.end(), 0);
        draw_falling_snow(a);
        const u32 offset = 0x1400 + 128 * (u32)((24000 - a) / 416) + colour_lookup[1];
        const u8 expect = pixmap.fade_table[offset];
        s32 found = 0;
        for (s32 i = 0; i < sw * sh; i++)
            if (mem[i] != 0) {
                EXPECT_EQ(mem[i], expect) << "depth " << a;
                found++;
            }
        EXPECT_EQ(found, 1) << "depth " << a;
    }
    colour_lookup[1] = white_kept;
    pixmap = kept;
}

// With the sample installation's palette, colour tables and ghost table,
// every flake of a snowy view is lighter than the ground it falls over:
// snow shows as white specks, over a grey road as over a dark roof.
TEST_F(SceneEffects, SampleSnowIsLighterThanTheGround)
{
    static TqPixmap kept;
    kept = pixmap;
    const FxPalette pal = fx_make_sample_palette();
    const FxBytes pal_bytes = fx_palette_bytes(pal);
    std::vector<u8> palette(pal_bytes.begin(), pal_bytes.end());
    u8 *const pal_kept = display_palette;
    display_palette = palette.data();
    setup_color_lookups();
    const FxBytes fade = fx_fade_table(pal);
    ASSERT_EQ(fade.size(), (size_t)LQ_FADE_TABLE_SIZE);
    std::copy(fade.begin(), fade.end(), pixmap.fade_table);
    const FxBytes sample_ghost = fx_ghost_table(pal, FX_GHOST_INTENSITY);
    ghost.assign(sample_ghost.begin(), sample_ghost.end());
    lqDisplay.GhostTable = ghost.data();
    auto light = [&](u8 c) { return 77 * pal[c].r + 151 * pal[c].g + 28 * pal[c].b; };
    gamep_scene_effect_type = SEfT_SNOW;
    for (u8 ground : {u8(FX_PAL_GREY_FIRST + 32), u8(FX_PAL_GREY_FIRST + 14), fx_cube_index(1, 3, 1)}) {
        std::fill(mem.begin(), mem.begin() + sw * sh, ground);
        walk_buckets();
        s32 flakes = 0;
        for (s32 i = 0; i < sw * sh; i++)
            if (mem[i] != ground) {
                flakes++;
                EXPECT_GT(light(mem[i]), light(ground)) << "flake colour " << (int)mem[i] << " over ground " << (int)ground;
            }
        EXPECT_GT(flakes, 400) << "ground " << (int)ground;
    }
    display_palette = pal_kept;
    setup_color_lookups();
    pixmap = kept;
}

TEST_F(SceneEffects, FloorDroplets)
{
    std::vector<u8> page(65536);
    for (u32 i = 0; i < page.size(); i++)
        page[i] = (u8)(i * 7 + 3);
    const std::vector<u8> original(page);
    u8 *kept = vec_tmap[0];
    vec_tmap[0] = page.data();
    lqSeed = 1234;
    scene_post_effect_rain_init();
    u32 placed = 0;
    for (u32 i = 0; i < DROPLETS_COUNT; i++)
        placed += word_1A7330[i] != 0;
    EXPECT_GT(placed, 250u);
    EXPECT_LE(placed, (u32)DROPLETS_GROUP_SLOTS);
    for (int t = 0; t < 30; t++) {
        water_droplets_on_floor();
        // Every held texel's group is taken, and no two slots share a group.
        std::vector<int> groups(8192, 0);
        for (u32 i = 0; i < DROPLETS_COUNT; i++)
            if (word_1A7330[i] != 0) {
                const u16 g = word_1A7330[i] >> 3;
                ASSERT_TRUE((byte_1A7EE8[g >> 3] >> (g & 7)) & 1);
                ASSERT_EQ(++groups[g], 1);
            }
        // Texels no slot holds are the page's own.
        std::vector<bool> held(65536, false);
        for (u32 i = 0; i < DROPLETS_COUNT; i++)
            held[word_1A7330[i]] = word_1A7330[i] != 0;
        for (u32 b = 1; b < 65536; b++)
            if (!held[b]) {
                ASSERT_EQ(page[b], original[b]) << "texel " << b << " turn " << t;
            }
    }
    vec_tmap[0] = kept;
}

} // namespace
