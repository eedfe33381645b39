// libFuzzer target for the widgets' text handling: 8 bytes of script, then
// the text, which becomes the text of a scrolling text box (with or without
// a scroll bar that stays) and the caption of a button. Twenty menu frames
// run with scripted pointer moves, clicks, wheel notches and scroll keys in
// a synthetic font (glyph c a block 3 + c % 4 wide and 8 high, codes
// 31..254). Nothing around the work screen or the text scratch may change,
// and the draw list and the text scratch stay within their sizes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "fetext.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqdraw.h"
#include "block_font.h"
#include "lqfont.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"

namespace {

constexpr int SCREEN_W = 320, SCREEN_H = 200, GUARD = 64;
constexpr uint8_t GUARD_BYTE = 0xA5;

struct World {
    BlockFont font;
    std::vector<uint8_t> ghost = std::vector<uint8_t>(65536);
    std::vector<uint8_t> screen = std::vector<uint8_t>(SCREEN_W * SCREEN_H + 2 * GUARD, GUARD_BYTE);
    std::vector<uint8_t> back = std::vector<uint8_t>(SCREEN_W * SCREEN_H + TEXT_SCRATCH_SIZE + 2 * GUARD, GUARD_BYTE);
    std::vector<uint8_t> scratch = std::vector<uint8_t>(512u << 10);
    World()
    {
        lqDisplay.WScreen = screen.data() + GUARD;
        lqDisplay.GraphicsScreenWidth = SCREEN_W;
        lqDisplay.GraphicsScreenHeight = SCREEN_H;
        lqDisplay.GhostTable = ghost.data();
        back_buffer = back.data() + GUARD;
        scratch_malloc_mem = scratch.data();
        scratch_malloc_size = (u32)scratch.size();
        if (setup_purple_scratch() == nullptr)
            __builtin_trap();
        gui_play_sample_fn = nullptr;
        gui_sample_playing_fn = nullptr;
        proj_origin[0] = SCREEN_W / 2 - 1;
        proj_origin[1] = 150;
    }
    bool guards_intact() const
    {
        for (int i = 0; i < GUARD; i++) {
            if (screen[(size_t)i] != GUARD_BYTE || screen[screen.size() - 1 - (size_t)i] != GUARD_BYTE)
                return false;
            if (back[(size_t)i] != GUARD_BYTE || back[back.size() - 1 - (size_t)i] != GUARD_BYTE)
                return false;
        }
        return true;
    }
};

const u16 scroll_keys[] = {KC_UP, KC_DOWN, KC_PGUP, KC_PGDOWN};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static World w;
    if (size < 8)
        return 0;
    const std::string text((const char *)data + 8, size - 8);
    LqScreenSetGraphicsWindow(0, 0, SCREEN_W, SCREEN_H);
    std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
    lqShift = 0;
    lqDisplay.DrawFlags = 0;
    lqDisplay.LeftPressed = lqDisplay.RightPressed = lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
    lqDisplay.WheelUpCount = lqDisplay.WheelDownCount = 0;
    devinput_clear(&joy);
    purple_draw_index = 0;

    ScreenTextBox box;
    init_screen_text_box(&box, (s16)(data[0] % 40), (s16)(data[1] % 40), (u16)(40 + data[2] % 240),
        (u16)(8 + data[3] % 160), (u8)(1 + data[4] % 30), &w.font.set, (u8)(1 + data[5] % 40));
    box.Text = text.c_str();
    box.Flags = (u16)((data[6] & 1) ? 0x301 : 0x101);
    if (data[6] & 2)
        box.Flags |= GBxFlg_SkipAnim;
    ScreenButton button;
    init_screen_button(&button, 100, 170, text.c_str(), 12, &w.font.set, (u8)(1 + data[5] % 7), 0);
    button.Flags |= (u16)((data[6] & 4) ? GBxFlg_NotchedButton : 0);
    u32 script = data[7] * 2654435761u + (u32)size;
    for (int f = 0; f < 20; f++) {
        script = script * 1103515245u + 12345u;
        const u32 r = script >> 8;
        lqDisplay.MouseX = (s32)(r % SCREEN_W);
        lqDisplay.MouseY = (s32)((r >> 9) % SCREEN_H);
        lqDisplay.LeftHeld = (r >> 17) & 1;
        if ((r >> 18) & 1) {
            lqDisplay.LeftPressed = 1;
            lqDisplay.MousePressX = lqDisplay.MouseX;
            lqDisplay.MousePressY = lqDisplay.MouseY;
        }
        lqDisplay.WheelUpCount = (u16)((r >> 19) & 3);
        lqDisplay.WheelDownCount = (u16)((r >> 21) & 3);
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqKeyOn[scroll_keys[(r >> 23) % 4]] = (u8)((r >> 25) & 1);
        std::memcpy(lqDisplay.WScreen, back_buffer, SCREEN_W * SCREEN_H);
        text_scratch_reset();
        const bool was_open = box.Timer > GBX_TIMER_VERT_END;
        box.DrawFn(&box);
        button.DrawFn(&button);
        if (purple_draw_index > PURPLE_DRAW_ITEMS_MAX)
            __builtin_trap();
        if (text_buf_pos < text_scratch_begin() || text_buf_pos > text_scratch_begin() + TEXT_SCRATCH_SIZE)
            __builtin_trap();
        draw_purple_screen();
        // Once open, a scroll bar kept stays on its track.
        if (was_open && (box.Flags & GBxFlg_TextBoxScrollBar) &&
            (box.ScrollWindowHeight < 1 || (s16)box.ScrollBarPos < 0 ||
                (s16)box.ScrollBarPos + (s32)box.ScrollBarSize > box.ScrollWindowHeight))
            __builtin_trap();
        if (!w.guards_intact())
            __builtin_trap();
    }
    return 0;
}
