// libFuzzer target for the text layout: 9 bytes of units and style, flags,
// justify window, clip window and tab width, then the text. The text is laid
// out, drawn and measured in a synthetic font (glyph c a block 3 + c % 4 wide
// and 8 high, codes 31..254), in the plain style, the colour wave or the
// flashing shadow (the top two bits of the first byte), or drawn with the
// built-in font at a position taken from the window bytes. Nothing outside
// the clip window (for the built-in font: the screen), nor around the work
// screen, may change, and the graphics window comes back.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lqdraw.h"
#include "block_font.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "enginapp.h"
#include "renderer.h"

namespace {

constexpr int SCREEN_W = 96, SCREEN_H = 64, GUARD = 64;
constexpr uint8_t BACKGROUND = 0xA5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static BlockFont font;
    static std::vector<uint8_t> ghost(65536);
    if (size < 9)
        return 0;
    std::vector<uint8_t> mem(SCREEN_W * SCREEN_H + 2 * GUARD, BACKGROUND);
    lqDisplay.WScreen = mem.data() + GUARD;
    lqDisplay.GraphicsScreenWidth = SCREEN_W;
    lqDisplay.GraphicsScreenHeight = SCREEN_H;
    lqDisplay.GhostTable = ghost.data();
    render_ghost = ghost.data();
    LqScreenSetGraphicsWindow(0, 0, SCREEN_W, SCREEN_H);
    lqFontPtr = &font.set;
    const s32 units = data[0] % 64;
    const int style = data[0] >> 6;
    lqDisplay.DrawFlags = (u16)((data[1] | (data[2] << 8)) & ~(DRAW_FADED));
    const s32 jx = (int8_t)data[3], jw = data[4];
    const s32 cx = data[5] % SCREEN_W, cw = data[6] % SCREEN_W;
    const s32 cy = 4, ch = 48;
    lqSpacesPerTab = data[7] % 8;
    const s32 x = (int8_t)data[8];
    std::string text((const char *)data + 9, size - 9);
    LqTextSetClipWindow(cx, cy, cw, ch);
    LqTextSetJustifyWindow(cx + jx, cy, jw);
    const s32 clip_x = lqTextClipWindow.X, clip_w = lqTextClipWindow.Width;
    bool whole_screen = false;
    if (style == 0) {
        LqTextDrawResized(x, 0, units, text.c_str());
    } else if (style == 1) {
        AppTextDrawColourWaveResized(x, 0, units, text.c_str());
    } else if (style == 2) {
        AppTextDrawShadClFlashResized(x, 0, units, (s32)(size * 7), text.c_str());
    } else {
        // Anywhere, the start off the screen included.
        draw_text((s16)((int8_t)data[3] * 2), (s16)((int8_t)data[8]), text.c_str(), 0x33);
        whole_screen = true;
    }
    LqTextStringWidth(text.c_str());
    LqTextStringHeight(text.c_str());
    LqTextStringPartWidth(text.c_str(), (s32)(size % 37));
    LqTextWordWidth(text.c_str());
    for (int i = 0; i < GUARD; i++)
        if (mem[(size_t)i] != BACKGROUND || mem[mem.size() - 1 - (size_t)i] != BACKGROUND)
            __builtin_trap();
    const uint8_t *scr = mem.data() + GUARD;
    for (int yy = 0; yy < SCREEN_H; yy++)
        for (int xx = 0; xx < SCREEN_W; xx++) {
            const bool in = xx >= clip_x && xx < clip_x + clip_w && yy >= cy && yy < cy + ch;
            if (!in && !whole_screen && scr[yy * SCREEN_W + xx] != BACKGROUND)
                __builtin_trap();
        }
    if (lqDisplay.GraphicsWindowWidth != SCREEN_W || lqDisplay.GraphicsWindowHeight != SCREEN_H)
        __builtin_trap();
    lqDisplay.WScreen = nullptr;
    lqDisplay.DrawFlags = 0;
    lqFontPtr = nullptr;
    return 0;
}
