// libFuzzer target for sprite sets: a ".tab" and a ".dat" cut from the input
// (two bytes of ".tab" length first), set up, then every sprite drawn in
// every family and every combination of the mirror and translucency flags
// at a few positions around a small graphics window. Pixels outside the
// window, and the bytes around the work screen, must stay as they were;
// resetting the set must give back the table as loaded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "lqdraw.h"
#include "lqscreen.h"
#include "lqsprite.h"

namespace {

constexpr int SCREEN_W = 48, SCREEN_H = 40, GUARD = 64;
constexpr int WIN_X = 12, WIN_Y = 10, WIN_W = 24, WIN_H = 20;
constexpr unsigned MAX_SPRITES = 24;
constexpr uint8_t BACKGROUND = 0xA5;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    size_t tab_len = (size_t)data[0] | ((size_t)data[1] << 8);
    data += 2;
    size -= 2;
    if (tab_len > size)
        tab_len = size;
    // Exactly sized copies, so that any read past them is caught.
    std::vector<uint8_t> tab(data, data + tab_len);
    std::vector<uint8_t> dat(data + tab_len, data + size);
    const std::vector<uint8_t> tab_as_loaded = tab;
    std::vector<TqSprite> sprites(MAX_SPRITES);
    TqSpriteSet set{};
    set.Tab = tab.data();
    set.TabLength = (u32)tab.size();
    set.Data = dat.empty() ? nullptr : dat.data();
    set.DataLength = (u32)dat.size();
    set.Sprites = sprites.data();
    set.SpritesMax = MAX_SPRITES;
    set.Name = "fuzz";
    if (LqSpriteSetup(&set) != 1) {
        // Refused only for want of a table.
        if (set.Tab != nullptr)
            __builtin_trap();
        return 0;
    }

    std::vector<uint8_t> mem(SCREEN_W * SCREEN_H + 2 * GUARD, BACKGROUND);
    std::vector<uint8_t> ghost(65536);
    for (size_t i = 0; i < ghost.size(); i++)
        ghost[i] = (uint8_t)((i >> 8) ^ (i & 255));
    uint8_t cmap[256];
    for (int i = 0; i < 256; i++)
        cmap[i] = (uint8_t)(i * 5 + 3);
    lqDisplay.WScreen = mem.data() + GUARD;
    lqDisplay.GraphicsScreenWidth = SCREEN_W;
    lqDisplay.GraphicsScreenHeight = SCREEN_H;
    lqDisplay.GhostTable = ghost.data();
    LqScreenSetGraphicsWindow(WIN_X, WIN_Y, WIN_W, WIN_H);

    for (u32 i = 0; i < set.Count; i++) {
        const TqSprite *spr = &sprites[i];
        const s32 w = spr->Width, h = spr->Height;
        const s32 pos[][2] = {{-w / 2, -h / 2}, {WIN_W - w / 2, WIN_H - h / 2}, {WIN_W / 2 - w, 3}, {2, WIN_H / 2 - h}};
        for (uint16_t flags = 0; flags < 16; flags++) {
            lqDisplay.DrawFlags = flags;
            for (const auto &p : pos) {
                LqSpriteDraw(p[0], p[1], spr);
                LqSpriteDrawOneColour(p[0], p[1], spr, (uint8_t)flags);
                LqSpriteDrawRemap(p[0], p[1], spr, cmap);
            }
        }
    }
    if (!outside_untouched(mem))
        __builtin_trap();
    LqSpriteReset(&set);
    if (tab != tab_as_loaded)
        __builtin_trap();
    lqDisplay.WScreen = nullptr;
    lqDisplay.GhostTable = nullptr;
    lqDisplay.DrawFlags = 0;
    return 0;
}
