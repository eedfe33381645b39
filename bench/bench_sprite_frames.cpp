// Person frames drawn on a 640 x 480 screen, unscaled and at 1.5x with
// versions, a person shadow through the rasteriser, and the shadow page
// made at mission preparation from the sample's animations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "anim_fixture.h"
#include "engincam.h"
#include "engintxtr.h"
#include "fx_anim.h"
#include "fx_images.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "game.h"
#include "lqdraw.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsprscale.h"
#include "poly.h"
#include "enginshadw.h"

namespace {

// Times person frames and their shadows drawn into a private 640 x 480 buffer. Screen points the
// global display at its memory and fills the fade and ghost tables, and AnimFixture holds the
// elements and frames and publishes them through install. SampleShadows fills such a fixture from
// the sample tables and lends the shadow code a texture page. Both structs must outlive the
// drawing, since their destructors clear global pointers into their buffers.
std::vector<FxImage> sample_sprites()
{
    std::vector<FxImage> images = fx_multicolour_images();
    images.erase(images.begin());
    return images;
}

struct Screen {
    std::vector<u8> mem = std::vector<u8>(640 * 480);
    std::vector<u8> ghost;
    Screen()
    {
        const FxPalette pal = fx_make_sample_palette();
        const FxBytes fade = fx_fade_table(pal);
        std::memcpy(pixmap.fade_table, fade.data(), LQ_FADE_TABLE_SIZE);
        const FxBytes g = fx_ghost_table(pal, FX_GHOST_INTENSITY);
        std::memcpy(pixmap.ghost_table, g.data(), LQ_GHOST_TABLE_SIZE);
        render_ghost = pixmap.ghost_table;
        lqDisplay.WScreen = mem.data();
        lqDisplay.GraphicsScreenWidth = 640;
        lqDisplay.GraphicsScreenHeight = 480;
        LqScreenSetGraphicsWindow(0, 0, 640, 480);
    }
    ~Screen() { lqDisplay.WScreen = nullptr; }
};

// The person frame of the goldens: legs in two versions, a carried crate
// and the marker above.
void BM_PersonFrame(benchmark::State &state)
{
    Screen screen;
    AnimFixture a(sample_sprites());
    using A = AnimFixture;
    u16 stand = a.element(FX_MSPR_PERSON_STAND, -4, -18, A::versioned(0, 0));
    u16 step = a.element(FX_MSPR_PERSON_STEP, -4, -18, A::versioned(0, 1));
    u16 crate = a.element(FX_MSPR_CRATE, 1, -11, A::versioned(4, 1));
    u16 mark = a.element(FX_MSPR_AGENT_NUMBER, -3, -25, A::versioned(1, 1, DRAW_MIRROR_Y));
    u16 frm = a.frame({stand, step, crate, mark}, 16, 26);
    // Installed after the last element and frame are added, because growing the fixture's vectors
    // could move the storage that the game reads.
    a.install();
    overall_scale = (u16)state.range(0);
    // Slot 0 holds 1, which matches step (0, 1) and not stand (0, 0); slots 4 and 1 match the
    // crate and the marker. Three of the four elements are therefore drawn.
    const u8 versions[FRAME_VERSION_SLOTS] = {1, 1, 0, 0, 1};
    s32 n = 0;
    for (auto _ : state) {
        // The steps of 37 and 23 scatter the draws: n = 0 lands at (20, 40), n = 1 at (57, 63),
        // and n = 17 wraps in x to 49.
        draw_sorted_sprite1b(versions, frm, (s16)(20 + (n * 37) % 600), (s16)(40 + (n * 23) % 420), 32, 3);
        n++;
    }
    benchmark::DoNotOptimize(screen.mem.data());
    // The scale is global, so it goes back to 256, which is 1x, for whatever runs next.
    overall_scale = 256;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PersonFrame)->Arg(256)->Arg(384);

struct SampleShadows {
    const FxAnimTables t = fx_sample_anim_tables();
    AnimFixture a{sample_sprites()};
    std::vector<u8> page = std::vector<u8>(TEXTURE_PAGE_SIZE);
    SampleShadows()
    {
        // The sample tables are raw bytes, so each count is the byte size over the record size,
        // and the copy relies on the tables having the structs' exact layout.
        a.elements.resize(t.Elements.size() / sizeof(MelementAni));
        std::memcpy(a.elements.data(), t.Elements.data(), t.Elements.size());
        a.frames.resize(t.Frames.size() / sizeof(Frame));
        std::memcpy(a.frames.data(), t.Frames.data(), t.Frames.size());
        a.starts.resize(t.Nstart.size() / 2);
        std::memcpy(a.starts.data(), t.Nstart.data(), t.Nstart.size());
        a.install();
        // The slot filled here and shadow_tmap_page must name the same page.
        vec_tmap[5] = page.data();
        shadow_tmap_page = 5;
    }
    ~SampleShadows() { vec_tmap[5] = nullptr; }
};

void BM_ShadowPagePreRender(benchmark::State &state)
{
    Screen screen;
    SampleShadows s;
    for (auto _ : state)
        generate_shadows_for_multicolor_sprites();
    benchmark::DoNotOptimize(s.page.data());
}
BENCHMARK(BM_ShadowPagePreRender)->Unit(benchmark::kMicrosecond);

void BM_PersonShadow(benchmark::State &state)
{
    Screen screen;
    SampleShadows s;
    // The page is made once, outside the loop, because the shadows drawn below are read from it.
    generate_shadows_for_multicolor_sprites();
    setup_vecs(screen.mem.data(), nullptr, 640, 640, 480);
    s32 n = 0;
    for (auto _ : state) {
        // The last varying arguments repeat every 6, 13, 256 and 8 draws, so their combination
        // recurs only after 9984 draws.
        draw_multicolor_sprite_shadow((s16)(40 + (n * 37) % 560), (s16)(40 + (n * 23) % 400), (u16)(n % 6),
            (s16)(n % 13), (u8)(n * 11), (u8)(n & 7), 96);
        n++;
    }
    benchmark::DoNotOptimize(screen.mem.data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PersonShadow);

}  // namespace
