// 2D drawing: unscaled sprites in their three families, box fills, the
// built-in font, and a 640 x 480 screen filled with 8 x 8 glyph sprites.
#include <benchmark/benchmark.h>

#include <vector>

#include "fx_sprite.h"
#include "lqbitfont.h"
#include "lqdraw.h"
#include "lqscreen.h"
#include "lqsprite.h"

namespace {

// Times 2D drawing into a 640 x 480 buffer of one byte per pixel. Screen lends its pixels and
// blend table to the global lqDisplay, and BenchSet turns plain images into sprites ready to draw.
// A benchmark makes its Screen first and sets DrawFlags afterwards, because the constructor clears
// them. ClobberMemory after each pass makes the compiler treat the pixels as read, so the drawing
// cannot be optimised away.
constexpr s32 SCREEN_W = 640, SCREEN_H = 480;

struct Screen {
    std::vector<u8> pixels = std::vector<u8>(SCREEN_W * SCREEN_H, 0);
    std::vector<u8> ghost = std::vector<u8>(65536);
    Screen()
    {
        // The table is indexed by a pair of colours, one in each byte, and holds the mean of their
        // numbers: entry 51300 is the pair 200 and 100 and gives 150. The largest sum is 127 + 127
        // = 254, so it fits a byte.
        for (size_t i = 0; i < ghost.size(); i++)
            ghost[i] = (u8)((i >> 8) / 2 + (i & 255) / 2);
        lqDisplay.WScreen = pixels.data();
        lqDisplay.GraphicsScreenWidth = SCREEN_W;
        lqDisplay.GraphicsScreenHeight = SCREEN_H;
        lqDisplay.GhostTable = ghost.data();
        lqDisplay.DrawFlags = 0;
        LqScreenSetGraphicsWindow(0, 0, SCREEN_W, SCREEN_H);
    }
    ~Screen()
    {
        lqDisplay.WScreen = nullptr;
        lqDisplay.GhostTable = nullptr;
        lqDisplay.DrawFlags = 0;
    }
};

// A set of sprites made from images, set up and ready to draw.
struct BenchSet {
    FxSpriteSet files;
    std::vector<TqSprite> sprites;
    // Holds raw pointers into files and sprites, so a copy of a BenchSet would still point into
    // the original's buffers.
    TqSpriteSet set{};
    explicit BenchSet(const std::vector<FxImage> &images) : files(fx_sprite_set_build(images)), sprites(images.size())
    {
        set.Tab = files.Tab.data();
        set.TabLength = (u32)files.Tab.size();
        set.Data = files.Dat.data();
        set.DataLength = (u32)files.Dat.size();
        set.Sprites = sprites.data();
        set.SpritesMax = (u32)sprites.size();
        // Has to come after the assignments above, as it works from the tables and limits in set.
        LqSpriteSetup(&set);
    }
};

// A round shape: transparent corners, a ring of skips inside, mixed colours.
FxImage disc(int size)
{
    FxImage img = fx_image_new(size, size);
    // Size 64 gives a radius of 32 and a hole of radius 12 (64 / 5, rounded down); at size 8 the
    // hole is just the centre pixel. Pixels outside the ring are never set and so stay
    // transparent.
    const int c = size / 2, r2 = c * c, hole = (size / 5) * (size / 5);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int d = (x - c) * (x - c) + (y - c) * (y - c);
            if (d <= r2 && d >= hole)
                fx_image_set(img, x, y, (s16)(16 + (x + y) % 64));
        }
    return img;
}

// The glyphs of the built-in font as 8 x 8 sprites.
std::vector<FxImage> glyph_images()
{
    std::vector<FxImage> images;
    for (int code = LQ_FONT_FIRST_CODE; code <= LQ_FONT_LAST_CODE; code++) {
        FxImage img = fx_image_new(8, 8);
        const u8 *e = &font[(size_t)(code - LQ_FONT_FIRST_CODE) * LQ_FONT_ENTRY_SIZE];
        // The top bit of a row byte is the leftmost pixel. Moving each glyph one pixel right and
        // down leaves column 0, column 7 and row 0 of the sprite empty.
        for (int r = 0; r < LQ_FONT_ROWS; r++)
            for (int b = 0; b < 6; b++)
                if (e[r] & (0x80 >> b))
                    fx_image_set(img, b + 1, r + 1, 15);
        images.push_back(img);
    }
    return images;
}

// Unscoped, so that the values convert to the integers that benchmark arguments are made of.
enum Family { STANDARD, ONE_COLOUR, REMAPPED };

// Args: sprite size, family, draw flags.
void BM_Sprite(benchmark::State &state)
{
    Screen screen;
    const int size = (int)state.range(0);
    const int family = (int)state.range(1);
    BenchSet set({disc(size)});
    u8 cmap[256];
    // Reverses the palette: 16 becomes 239. No colour maps to itself, since 255 is odd.
    for (int i = 0; i < 256; i++)
        cmap[i] = (u8)(255 - i);
    lqDisplay.DrawFlags = (u16)state.range(2);
    s32 x = 0, y = 0;
    for (auto _ : state) {
        if (family == STANDARD)
            LqSpriteDraw(x, y, &set.sprites[0]);
        else if (family == ONE_COLOUR)
            LqSpriteDrawOneColour(x, y, &set.sprites[0], 7);
        else
            LqSpriteDrawRemap(x, y, &set.sprites[0], cmap);
        // Moves the sprite so that passes hit different addresses while it stays wholly on the
        // screen. With size 64, x reaches 592, passes the limit of 576 and wraps to 16, and y
        // drops by 29.
        x += 37;
        if (x > SCREEN_W - size) {
            x -= SCREEN_W - size;
            y = (y + 29) % (SCREEN_H - size);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sprite)
    ->ArgNames({"size", "family", "flags"})
    ->ArgsProduct({{8, 32, 64}, {STANDARD, ONE_COLOUR, REMAPPED}, {0, DRAW_MIRROR_X, DRAW_TRANS1}})
    ->Unit(benchmark::kNanosecond);

// The whole screen in glyph sprites: 80 x 60 of them.
void BM_ScreenOfGlyphSprites(benchmark::State &state)
{
    Screen screen;
    BenchSet set(glyph_images());
    for (auto _ : state) {
        // Restarts at 0 so that every pass draws the same 4800 sprites. LQ_FONT_GLYPHS must not
        // exceed the number of images that glyph_images makes.
        int n = 0;
        for (s32 y = 0; y < SCREEN_H; y += 8)
            for (s32 x = 0; x < SCREEN_W; x += 8)
                LqSpriteDraw(x, y, &set.sprites[(size_t)(n++ % LQ_FONT_GLYPHS)]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (SCREEN_W / 8) * (SCREEN_H / 8));
}
BENCHMARK(BM_ScreenOfGlyphSprites)->Unit(benchmark::kMicrosecond);

// Box fills: opaque and translucent, 16 x 16 and the whole screen.
void BM_BoxFill(benchmark::State &state)
{
    Screen screen;
    const s32 w = (s32)state.range(0), h = (s32)state.range(1);
    lqDisplay.DrawFlags = (u16)state.range(2);
    u8 colour = 0;
    for (auto _ : state) {
        // The colour is a byte and wraps from 255 to 0, so successive fills differ.
        LqDrawBox(3, 5, w, h, colour++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * w * h);
}
// The large box is 3 and 5 short of the screen because it starts at (3, 5): 3 + 637 = 640 and 5 +
// 475 = 480, so nothing is clipped.
BENCHMARK(BM_BoxFill)
    ->ArgNames({"w", "h", "flags"})
    ->Args({16, 16, 0})
    ->Args({16, 16, DRAW_TRANS1})
    ->Args({SCREEN_W - 3, SCREEN_H - 5, 0})
    ->Args({SCREEN_W - 3, SCREEN_H - 5, DRAW_TRANS1})
    ->Unit(benchmark::kMicrosecond);

// A screenful of built-in font text: 60 lines of 100 characters.
void BM_PropText(benchmark::State &state)
{
    Screen screen;
    std::string text;
    for (int line = 0; line < 60; line++) {
        for (int i = 0; i < 100; i++)
            text += (char)(33 + (line * 7 + i) % 94);
        text += '\n';
    }
    for (auto _ : state) {
        prop_text(text.c_str(), screen.pixels.data(), SCREEN_W, 15, SCREEN_W, SCREEN_H);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_PropText)->Unit(benchmark::kMicrosecond);

} // namespace
