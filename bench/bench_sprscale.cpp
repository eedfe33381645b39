// Scaled sprites and text layout: a 32 x 32 sprite at several scales in
// each family, a four-part shadowed frame at 1.5x, a 640 x 480 screen
// covered with 2x opaque sprites, and a screen of wrapped justified text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lqdraw.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "lqsprscale.h"

namespace {

// Times the scaled sprite drawers and the resizing text drawer on an in-memory screen. Screen
// lends its buffers to the global display state, so a benchmark creates one before it draws and
// keeps it through the loop. Sprites are run-coded rows built by sprite_rows, or by BlockFont for
// text, and a TqSprite only points at those bytes, so their vectors must outlive the draws.
// DrawFlags picks the drawing family and is set before the draw call.
constexpr s32 SCREEN_W = 640, SCREEN_H = 480;

struct Screen {
    std::vector<u8> pixels = std::vector<u8>(SCREEN_W * SCREEN_H, 0);
    std::vector<u8> ghost = std::vector<u8>(65536);
    std::vector<u8> fade = std::vector<u8>(64 * 256);
    Screen()
    {
        // Each entry adds half of its index's high byte to half of the low byte: 100 and 50 give
        // 50 + 25 = 75. The largest sum is 254, so the byte cannot overflow.
        for (size_t i = 0; i < ghost.size(); i++)
            ghost[i] = (u8)((i >> 8) / 2 + (i & 255) / 2);
        for (size_t i = 0; i < fade.size(); i++)
            fade[i] = (u8)(i / 300);
        lqDisplay.WScreen = pixels.data();
        lqDisplay.GraphicsScreenWidth = SCREEN_W;
        lqDisplay.GraphicsScreenHeight = SCREEN_H;
        lqDisplay.FadeTable = fade.data();
        lqDisplay.FadeStep = 20;
        lqDisplay.DrawFlags = 0;
        render_ghost = ghost.data();
        LqScreenSetGraphicsWindow(0, 0, SCREEN_W, SCREEN_H);
    }
    ~Screen()
    {
        lqDisplay.WScreen = nullptr;
        lqDisplay.FadeTable = nullptr;
        lqDisplay.DrawFlags = 0;
    }
};

// A sprite of w x h: each row a skip of 2, an opaque run, a skip, another
// run to the end.
std::vector<u8> sprite_rows(s32 w, s32 h)
{
    std::vector<u8> d;
    for (s32 y = 0; y < h; y++) {
        // The parts of a row must add up to w: for w = 32, a is 14 and b is 15, and 2 + 14 + 1 +
        // 15 = 32. A negative count is a skip, a positive one is followed by that many pixels, and
        // 0 ends the row.
        const s32 a = w / 2 - 2, b = w - 2 - a - 1;
        d.push_back((u8)-2);
        d.push_back((u8)a);
        for (s32 i = 0; i < a; i++)
            d.push_back((u8)(i + y));
        d.push_back((u8)-1);
        d.push_back((u8)b);
        for (s32 i = 0; i < b; i++)
            d.push_back((u8)(i * 3 + y));
        d.push_back(0);
    }
    return d;
}

// The values travel through the benchmark's integer arguments and are cast back. ONE_COLOUR sets
// no draw flag; it selects a different draw function.
enum Kind { OPAQUE, TRANSLUCENT, FADED, ONE_COLOUR, MIRRORED };

void BM_ScaledSprite(benchmark::State &state)
{
    Screen scr;
    const std::vector<u8> rows = sprite_rows(32, 32);
    const TqSprite spr = {rows.data(), 32, 32};
    // Arguments 2, 4, 8 and 16 give sizes 16, 32, 64 and 128, that is 0.5x to 4x.
    const s32 size = (s32)state.range(0) * 32 / 4; // range: scale in quarters
    const Kind kind = (Kind)state.range(1);
    lqDisplay.DrawFlags = (kind == TRANSLUCENT) ? DRAW_TRANS1
        : (kind == FADED)                       ? DRAW_FADED
        : (kind == MIRRORED)                    ? (DRAW_MIRROR_X | DRAW_MIRROR_Y)
                                                : 0;
    s32 x = 0;
    for (auto _ : state) {
        if (kind == ONE_COLOUR)
            LqSpriteDrawScaledOneColour(x, 100, &spr, size, size, 7);
        else
            LqSpriteDrawScaled(x, 100, &spr, size, size);
        // The modulus keeps the whole sprite on the screen, so clipping never enters the timing:
        // at size 128, x stays below 512.
        x = (x + 37) % (SCREEN_W - size);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("sprites");
}
BENCHMARK(BM_ScaledSprite)->ArgsProduct({{2, 4, 8, 16}, {OPAQUE, TRANSLUCENT, FADED, ONE_COLOUR, MIRRORED}});

void BM_ShadowedFrame(benchmark::State &state)
{
    Screen scr;
    const std::vector<u8> rows = sprite_rows(16, 16);
    const TqSprite spr = {rows.data(), 16, 16};
    u8 alpha[256];
    for (int i = 0; i < 256; i++)
        alpha[i] = (u8)(i / 2);
    lqSpriteReMapPtr = alpha;
    for (auto _ : state) {
        // The 32 x 32 frame maps to 48 x 48. The scaling data is set once per frame, and the bits
        // of p then place the four 16 x 16 parts: p = 3 goes to (16, 16).
        SetAlphaScalingData(200, 150, 32, 32, 48, 48);
        for (s32 p = 0; p < 4; p++)
            DrawSpriteWthShadowUsingScalingData((p & 1) * 16, (p >> 1) * 16, &spr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // The table is a local array, so the global pointer to it is cleared before the function
    // returns.
    lqSpriteReMapPtr = nullptr;
}
BENCHMARK(BM_ShadowedFrame);

// 300 sprites of 32 x 32 drawn at 64 x 64 cover the 640 x 480 screen.
void BM_ScreenOf2xOpaqueSprites(benchmark::State &state)
{
    Screen scr;
    const std::vector<u8> rows = sprite_rows(32, 32);
    const TqSprite spr = {rows.data(), 32, 32};
    for (auto _ : state) {
        // A pass makes 10 x 8 draws. The last row starts at y = 448, so only its upper 32 lines
        // fall inside the window.
        for (s32 y = 0; y < SCREEN_H; y += 64)
            for (s32 x = 0; x < SCREEN_W; x += 64)
                LqSpriteDrawScaled(x, y, &spr, 64, 64);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenOf2xOpaqueSprites)->Unit(benchmark::kMicrosecond);

// The set points into this object's own vectors, so a copy would still refer to the original's
// glyphs. Widths cycle through 4 to 7 pixels, which gives the layout uneven words to measure.
struct BlockFont {
    std::vector<std::vector<u8>> rows = std::vector<std::vector<u8>>(224);
    std::vector<TqSprite> sprites = std::vector<TqSprite>(224);
    TqSpriteSet set{};
    BlockFont()
    {
        for (int i = 0; i < 224; i++) {
            const int w = 4 + i % 4;
            for (int r = 0; r < 10; r++) {
                rows[(size_t)i].push_back((u8)w);
                rows[(size_t)i].insert(rows[(size_t)i].end(), (size_t)w, (u8)(i + 31));
                rows[(size_t)i].push_back(0);
            }
            // The row pointer is taken only after all ten rows are appended, since appending may
            // move the bytes.
            sprites[(size_t)i] = TqSprite{rows[(size_t)i].data(), (u8)w, 10};
        }
        set.Sprites = sprites.data();
        set.SpritesMax = 224;
        set.Count = 224;
        set.SetUp = 1;
    }
};

void BM_TextScreen(benchmark::State &state)
{
    Screen scr;
    BlockFont font;
    lqFontPtr = &font.set;
    std::string text;
    const char *words[] = {"The", "agents", "\x0e\x41" "walked", "into", "\x0b" "the", "city,", "while",
        "\x0c" "rain", "fell\n", "softly", "\x01" "over", "towers."};
    for (int i = 0; text.size() < 3000; i++) {
        text += words[i % 13];
        text += ' ';
    }
    const s32 units = (s32)state.range(0);
    LqTextSetWindow(0, 0, SCREEN_W, SCREEN_H);
    for (auto _ : state) {
        // Set again for each pass, so that every pass starts from the same flags whatever the one
        // before left behind.
        lqDisplay.DrawFlags = DRAW_JUSTIFY;
        LqTextDrawResized(0, 0, units, text.c_str());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(text.size()) + " characters");
    lqDisplay.DrawFlags = 0;
    lqFontPtr = nullptr;
}
BENCHMARK(BM_TextScreen)->Arg(16)->Arg(24)->Unit(benchmark::kMicrosecond);

} // namespace
