// The interface's text layer and sprite sets: a screenful of wrapped text
// with control codes drawn at 640 x 480 in the menu font's metrics with the
// 6-pixel glyphs (all of the text fits the screen), its line count,
// and loading the front end's sprite sets from files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display.h"
#include "fx_font.h"
#include "fx_images.h"
#include "fx_sprite.h"
#include "game_sprts.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "mydraw.h"

namespace {

constexpr s32 SCREEN_W = 640, SCREEN_H = 480;

const std::string &fixture_dir()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/kvbenchtxtXXXXXX";
        const char *p = mkdtemp(tmpl);
        if (p == nullptr)
            std::abort();
        dir = p;
        fx_sprite_set_write(dir, "fontc0-0", fx_sprite_set_build(fx_font_images(1, 255)));
        fx_sprite_set_write(dir, "fontc0-1", fx_sprite_set_build(fx_font_images(2, 255)));
        fx_sprite_set_write(dir, "fontc1-2", fx_sprite_set_build(fx_font_images_stretched(3, 4, 255)));
        fx_sprite_set_write(dir, "icons0-1", fx_sprite_set_build(fx_fe_icon_images(2)));
        fx_sprite_set_write(dir, "wepicon0-3", fx_sprite_set_build(fx_wepicon_images(4)));
        fx_sprite_set_write(dir, "mouse0-1", fx_sprite_set_build(fx_fe_mouse_images(2)));
    }
    return dir;
}

// A text of about n characters in words of 2 to 11 letters, with colour
// codes, highlight toggles, fillers and line breaks here and there.
std::string sample_text(size_t n)
{
    std::string t;
    u32 s = 7;
    auto rnd = [&]() { return (s = s * 1103515245u + 12345u) >> 8; };
    while (t.size() < n) {
        const u32 r = rnd() % 20;
        if (r == 0) {
            t += "\x0e";
            t += (char)(1 + rnd() % 20);
        } else if (r == 1) {
            t += "\x0c";
        } else if (r == 2) {
            t += "\n\x1f";
        }
        const u32 len = 2 + rnd() % 10;
        for (u32 i = 0; i < len; i++)
            t += (char)('a' + rnd() % 26);
        t += (rnd() % 7 == 0) ? "-" : " ";
    }
    t.resize(n);
    return t;
}

struct MenuFont {
    std::vector<u8> buffer = std::vector<u8>(4u << 20);
    MenuFont()
    {
        u8 *p = buffer.data();
        load_sprites_med_font(&p, buffer.data() + buffer.size(), fixture_dir().c_str(), 0, 0);
        setup_sprites_med_font();
    }
};

void BM_ScreenfulOfWrappedText(benchmark::State &state)
{
    static MenuFont font;
    std::vector<u8> pixels(SCREEN_W * SCREEN_H);
    lqDisplay.WScreen = pixels.data();
    lqDisplay.GraphicsScreenWidth = SCREEN_W;
    lqDisplay.GraphicsScreenHeight = SCREEN_H;
    LqScreenSetGraphicsWindow(0, 0, SCREEN_W, SCREEN_H);
    my_set_text_window(8, 8, SCREEN_W - 16, SCREEN_H - 16);
    lqFontPtr = med_font_set();
    const std::string text = sample_text((size_t)state.range(0));
    s32 lines = 0;
    for (auto _ : state) {
        lqDisplay.DrawFlags = 0;
        lines = my_draw_text(0, 0, text.c_str(), 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["lines"] = lines;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    lqDisplay.WScreen = nullptr;
    lqDisplay.DrawFlags = 0;
    lqFontPtr = nullptr;
}
BENCHMARK(BM_ScreenfulOfWrappedText)->Arg(3000);

void BM_CountLines(benchmark::State &state)
{
    static MenuFont font;
    my_set_text_window(8, 8, SCREEN_W - 16, SCREEN_H - 16);
    lqFontPtr = med_font_set();
    const std::string text = sample_text((size_t)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(my_count_lines(text.c_str()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    lqFontPtr = nullptr;
}
BENCHMARK(BM_CountLines)->Arg(3000);

// The front end's sets that the menus load first, packed into one buffer.
void BM_LoadFrontEndSets(benchmark::State &state)
{
    const std::string &dir = fixture_dir();
    std::vector<u8> buffer(32u << 20);
    int64_t bytes = 0;
    for (auto _ : state) {
        u8 *p = buffer.data();
        u8 *end = buffer.data() + buffer.size();
        load_sprites_fe_icons(&p, end, dir.c_str(), 0, 1);
        load_sprites_wepicons(&p, end, dir.c_str(), 0, 3);
        load_sprites_fe_mouse_pointers(&p, end, dir.c_str(), 0, 1);
        load_sprites_med_font(&p, end, dir.c_str(), 0, 1);
        load_sprites_big_font(&p, end, dir.c_str(), 1, 2);
        load_sprites_small2_font(&p, end, dir.c_str(), 0, 0);
        bytes += p - buffer.data();
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LoadFrontEndSets);

} // namespace
