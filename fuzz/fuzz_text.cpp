// libFuzzer target for the interface's text layer: four bytes of set-up
// (window width and height, first line, font and alignment), a login name
// (a length byte and its bytes), one byte of spare room, then a text. The
// text is preprocessed in a buffer with that spare room, then its lines are
// counted and it is drawn in a small window. Nothing may be written past
// the buffer, nor drawn outside the window or around the work screen.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "fx_font.h"
#include "fx_sprite.h"
#include "game_sprts.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "fetext.h"
#include "mydraw.h"
#include "options.h"

namespace {

constexpr int SCREEN_W = 80, SCREEN_H = 60, GUARD = 64;
constexpr int WIN_X = 10, WIN_Y = 6;
constexpr uint8_t BACKGROUND = 0xA5, FILL = 0x5A;

// The sample font at two sizes as the six fonts, loaded once.
std::vector<uint8_t> font_buffer, small_tab, small_dat;

void load_fonts()
{
    char tmpl[] = "/tmp/kvfuzztxtXXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (dir == nullptr)
        std::abort();
    FxSpriteSet one = fx_sprite_set_build(fx_font_images(1, 255));
    FxSpriteSet two = fx_sprite_set_build(fx_font_images(2, 254));
    if (fx_sprite_set_write(dir, "fontc0-0", one) != 1 || fx_sprite_set_write(dir, "fontc1-0", two) != 1)
        std::abort();
    font_buffer.assign(4u << 20, 0);
    u8 *p = font_buffer.data(), *end = font_buffer.data() + font_buffer.size();
    load_sprites_small2_font(&p, end, dir, 0, 0);
    load_sprites_small_med_font(&p, end, dir, 1, 0);
    load_sprites_med_font(&p, end, dir, 1, 0);
    load_sprites_med2_font(&p, end, dir, 0, 0);
    load_sprites_big_font(&p, end, dir, 1, 0);
    small_tab.assign(SPRSET_MIN_FONT * 6, 0);
    small_dat.assign(one.Dat.size(), 0);
    small_font = small_tab.data();
    small_font_end = small_tab.data() + small_tab.size();
    small_font_data = small_dat.data();
    small_font_data_end = small_dat.data() + small_dat.size();
    load_sprites_small_font_up_to(dir, 0);
    setup_sprites_small_font();
    setup_sprites_small2_font();
    setup_sprites_small_med_font();
    setup_sprites_med_font();
    setup_sprites_med2_font();
    setup_sprites_big_font();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        load_fonts();
    }
    if (size < 6)
        return 0;
    const u16 win_w = (u16)(1 + data[0] % 64);
    const u16 win_h = (u16)(1 + data[1] % 48);
    const s32 first_line = data[2] % 8;
    const int font = data[3] % 7;
    const u16 align = (data[3] & 0x80) ? TXTDF_ALIGN_RIGHT : (data[3] & 0x40) ? TXTDF_ALIGN_CENTRE : 0;
    size_t name_len = data[4] % (sizeof(login_name));
    data += 5;
    size -= 5;
    if (name_len > size)
        name_len = size;
    std::memset(login_name, 0, sizeof(login_name));
    std::memcpy(login_name, data, name_len);
    data += name_len;
    size -= name_len;
    if (size < 1)
        return 0;
    const size_t spare = data[0] % 32;
    data += 1;
    size -= 1;

    // The text with its NUL and the spare room, then filled bytes.
    const size_t buf_size = size + 1 + spare;
    std::vector<uint8_t> buf(buf_size + 64, FILL);
    std::memcpy(buf.data(), data, size);
    buf[size] = 0;
    const s32 len = my_preprocess_text((char *)buf.data(), buf_size);
    if (len < 0 || (size_t)len >= buf_size || buf[(size_t)len] != 0)
        __builtin_trap();
    for (size_t i = buf_size; i < buf.size(); i++)
        if (buf[i] != FILL)
            __builtin_trap();
    const char *text = (const char *)buf.data();

    std::vector<uint8_t> mem(SCREEN_W * SCREEN_H + 2 * GUARD, BACKGROUND);
    lqDisplay.WScreen = mem.data() + GUARD;
    lqDisplay.GraphicsScreenWidth = SCREEN_W;
    lqDisplay.GraphicsScreenHeight = SCREEN_H;
    lqDisplay.GhostTable = nullptr;
    lqDisplay.DrawFlags = align;
    lqDisplay.DrawColour = 3;
    LqScreenSetGraphicsWindow(WIN_X, WIN_Y, win_w, win_h);
    my_set_text_window(WIN_X, WIN_Y, win_w, win_h);
    const TqSpriteSet *fonts[] = {small_font_set(), small2_font_set(), small_med_font_set(), med_font_set(),
        med2_font_set(), big_font_set(), nullptr};
    lqFontPtr = fonts[font];
    if (my_count_lines(text) < 1)
        __builtin_trap();
    if (my_draw_text(0, 0, text, first_line) < 0)
        __builtin_trap();
    my_string_width(text);
    for (int i = 0; i < GUARD; i++)
        if (mem[(size_t)i] != BACKGROUND || mem[mem.size() - 1 - (size_t)i] != BACKGROUND)
            __builtin_trap();
    const uint8_t *scr = mem.data() + GUARD;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            const bool in = x >= WIN_X && x < WIN_X + win_w && y >= WIN_Y && y < WIN_Y + win_h;
            if (!in && scr[y * SCREEN_W + x] != BACKGROUND)
                __builtin_trap();
        }
    lqFontPtr = nullptr;
    lqDisplay.WScreen = nullptr;
    lqDisplay.DrawFlags = 0;
    return 0;
}
