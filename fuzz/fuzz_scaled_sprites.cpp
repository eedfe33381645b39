// libFuzzer target for scaled sprites: 2 bytes of ".tab" length and 16
// bytes of drawing parameters, then the ".tab" and ".dat" of a sprite set.
// Every set-up sprite is drawn by the three scaled families and as a part
// of a shadowed frame with sizes, positions, part offsets and flags from
// the parameters. Nothing outside the graphics window, nor around the work
// screen, may change.
#include <cstdint>
#include <cstring>
#include <vector>

#include "lqdraw.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "lqsprscale.h"

namespace {

constexpr int SCREEN_W = 48, SCREEN_H = 40, GUARD = 64;
constexpr int WIN_X = 12, WIN_Y = 10, WIN_W = 24, WIN_H = 20;
constexpr unsigned MAX_SPRITES = 16;
constexpr uint8_t BACKGROUND = 0xA5;
constexpr size_t PARAMS = 16;

bool outside_untouched(const std::vector<uint8_t> &mem)
{
    for (int i = 0; i < GUARD; i++)
        if (mem[(size_t)i] != BACKGROUND || mem[mem.size() - 1 - (size_t)i] != BACKGROUND)
            return false;
    const uint8_t *scr = mem.data() + GUARD;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            bool in = x >= WIN_X && x < WIN_X + WIN_W && y >= WIN_Y && y < WIN_Y + WIN_H;
            if (!in && scr[y * SCREEN_W + x] != BACKGROUND)
                return false;
        }
    return true;
}

s32 s16_at(const uint8_t *p)
{
    return (s32)(int16_t)(p[0] | (p[1] << 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 + PARAMS)
        return 0;
    size_t tab_len = (size_t)data[0] | ((size_t)data[1] << 8);
    const uint8_t *prm = data + 2;
    data += 2 + PARAMS;
    size -= 2 + PARAMS;
    if (tab_len > size)
        tab_len = size;
    std::vector<uint8_t> tab(data, data + tab_len);
    std::vector<uint8_t> dat(data + tab_len, data + size);
    std::vector<TqSprite> sprites(MAX_SPRITES);
    TqSpriteSet set{};
    set.Tab = tab.data();
    set.TabLength = (u32)tab.size();
    set.Data = dat.empty() ? nullptr : dat.data();
    set.DataLength = (u32)dat.size();
    set.Sprites = sprites.data();
    set.SpritesMax = MAX_SPRITES;
    set.Name = "fuzz";
    if (LqSpriteSetup(&set) != 1)
        return 0;

    std::vector<uint8_t> mem(SCREEN_W * SCREEN_H + 2 * GUARD, BACKGROUND);
    static std::vector<uint8_t> ghost(65536);
    for (size_t i = 0; i < ghost.size(); i++)
        ghost[i] = (uint8_t)((i >> 8) ^ (i & 255));
    uint8_t cmap[256];
    for (int i = 0; i < 256; i++)
        cmap[i] = (uint8_t)(i * 5 + 3);
    lqDisplay.WScreen = mem.data() + GUARD;
    lqDisplay.GraphicsScreenWidth = SCREEN_W;
    lqDisplay.GraphicsScreenHeight = SCREEN_H;
    lqDisplay.FadeTable = pixmap.fade_table;
    lqDisplay.FadeStep = prm[12];
    render_ghost = ghost.data();
    lqSpriteReMapPtr = cmap;
    LqScreenSetGraphicsWindow(WIN_X, WIN_Y, WIN_W, WIN_H);

    // Positions and sizes: wide ranges, so that far boxes and huge scales
    // are tried as well as small ones.
    const s32 x = s16_at(prm) % 200, y = s16_at(prm + 2) % 200;
    const s32 dw = s16_at(prm + 4), dh = s16_at(prm + 6);
    const s32 ox = (int8_t)prm[8], oy = (int8_t)prm[9];
    const u16 flags = (u16)(prm[10] | (prm[11] << 8));
    const s32 fw = prm[13], fh = prm[14];
    for (u32 i = 0; i < set.Count; i++) {
        const TqSprite *spr = &sprites[i];
        lqDisplay.DrawFlags = flags;
        LqSpriteDrawScaled(x, y, spr, dw, dh);
        LqSpriteDrawScaledOneColour(x, y, spr, dw % 300, dh % 300, prm[15]);
        LqSpriteDrawScaledRemap(-x, -y, spr, dh, dw, cmap);
        SetAlphaScalingData(x, y, fw, fh, dw, dh);
        DrawSpriteWthShadowUsingScalingData(ox, oy, spr);
        lqDisplay.DrawFlags = (u16)(flags ^ DRAW_MIRROR_X);
        DrawSpriteWthShadowUsingScalingData(oy, ox, spr);
        if (!outside_untouched(mem))
            __builtin_trap();
    }
    lqDisplay.WScreen = nullptr;
    lqDisplay.DrawFlags = 0;
    lqSpriteReMapPtr = nullptr;
    return 0;
}
