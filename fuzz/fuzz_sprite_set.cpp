// libFuzzer target for the interface sprite sets: the input is split into a
// ".tab" and a ".dat" (two bytes of ".tab" length after three bytes of
// set-up), written as a set's files and loaded through one of the loaders
// into small areas with their limits: the small font's fixed area, a font
// placed in a buffer, or the multicolour sprites. The set is then set up,
// measured and drawn as glyphs in a small window. Nothing may be stored
// past the areas, nor drawn outside the window.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "display.h"
#include "fx_bytes.h"
#include "game.h"
#include "game_sprts.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "mydraw.h"

namespace {

constexpr int SCREEN_W = 64, SCREEN_H = 48, GUARD = 64;
constexpr uint8_t BACKGROUND = 0xA5, FILL = 0x5A;

std::string data_dir()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/kvfuzzsprXXXXXX";
        const char *p = mkdtemp(tmpl);
        if (p == nullptr)
            std::abort();
        dir = p;
    }
    return dir;
}

void write(const std::string &name, const uint8_t *bytes, size_t len)
{
    FxBytes b(bytes, bytes + len);
    if (fx_write_file(data_dir(), name, b) != 1)
        std::abort();
}

bool tail_untouched(const std::vector<uint8_t> &v, size_t from)
{
    for (size_t i = from; i < v.size(); i++)
        if (v[i] != FILL)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const uint8_t mode = data[0] % 3;
    const size_t entries = 1 + data[1] % 240;
    const size_t room = (size_t)data[2] * 24;
    size_t tab_len = (size_t)data[3] | ((size_t)data[4] << 8);
    data += 5;
    size -= 5;
    if (tab_len > size)
        tab_len = size;
    const std::string dir = data_dir();
    const char *stem = (mode == 0) ? "fontc0-0" : (mode == 1) ? "fontc3-0" : "mspr-0";
    write(std::string(stem) + ".tab", data, tab_len);
    write(std::string(stem) + ".dat", data + tab_len, size - tab_len);

    // Areas with filled bytes behind them.
    std::vector<uint8_t> tab(entries * 6 + 64, FILL), dat(room + 64, FILL);
    std::vector<uint8_t> buf(SPRSET_MIN_FONT * 6 + room + 64, FILL);
    const TqSpriteSet *set = nullptr;
    if (mode == 0) {
        small_font = tab.data();
        small_font_end = tab.data() + entries * 6;
        small_font_data = dat.data();
        small_font_data_end = dat.data() + room;
        load_sprites_small_font_up_to(dir.c_str(), 0);
        setup_sprites_small_font();
        set = small_font_set();
    } else if (mode == 1) {
        u8 *p = buf.data();
        u8 *end = buf.data() + buf.size() - 64;
        const s32 ret = load_sprites_med_font(&p, end, dir.c_str(), 3, 0);
        if (p < buf.data() || p > end || (ret != -1 && p < med_font_data))
            __builtin_trap();
        setup_sprites_med_font();
        set = med_font_set();
    } else {
        ingame.TrenchcoatPreference = 0;
        m_sprites = tab.data();
        m_sprites_end = tab.data() + entries * 6;
        m_sprites_data = dat.data();
        m_sprites_data_end = dat.data() + room;
        load_multicolor_sprites(dir.c_str());
        if (m_sprites_end < m_sprites || m_sprites_end > tab.data() + entries * 6)
            __builtin_trap();
        setup_multicolor_sprites();
        set = m_sprites_set();
    }
    if (!tail_untouched(tab, entries * 6) || !tail_untouched(dat, room) || !tail_untouched(buf, buf.size() - 64))
        __builtin_trap();

    // Every code measured and drawn as a glyph.
    std::vector<uint8_t> mem(SCREEN_W * SCREEN_H + 2 * GUARD, BACKGROUND);
    lqDisplay.WScreen = mem.data() + GUARD;
    lqDisplay.GraphicsScreenWidth = SCREEN_W;
    lqDisplay.GraphicsScreenHeight = SCREEN_H;
    lqDisplay.GhostTable = nullptr;
    lqDisplay.DrawFlags = 0;
    LqScreenSetGraphicsWindow(8, 8, 40, 30);
    my_set_text_window(8, 8, 40, 30);
    lqFontPtr = set;
    char text[256];
    for (int i = 0; i < 223; i++)
        text[i] = (char)(32 + i);
    text[223] = '\0';
    if (my_string_width(text) < 0)
        __builtin_trap();
    my_count_lines(text);
    my_draw_text(0, 0, text, 0);
    for (int i = 0; i < GUARD; i++)
        if (mem[(size_t)i] != BACKGROUND || mem[mem.size() - 1 - (size_t)i] != BACKGROUND)
            __builtin_trap();
    const uint8_t *scr = mem.data() + GUARD;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            if ((x < 8 || x >= 48 || y < 8 || y >= 38) && scr[y * SCREEN_W + x] != BACKGROUND)
                __builtin_trap();

    lqFontPtr = nullptr;
    reset_sprites_small_font();
    reset_sprites_med_font();
    reset_multicolor_sprites();
    small_font = small_font_end = small_font_data = small_font_data_end = nullptr;
    m_sprites = m_sprites_end = m_sprites_data = m_sprites_data_end = nullptr;
    lqDisplay.WScreen = nullptr;
    return 0;
}
