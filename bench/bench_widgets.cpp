// One menu frame at 640 x 480: the back buffer copied into the work screen,
// ten open widgets (five text boxes with scroll bars and long texts, five
// boxes listing twenty rows each, and ten buttons) queued on the purple draw
// list, and the list drawn. The widgets redraw their backgrounds every frame
// (never copied), so the frame does the full work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "fetext.h"
#include "fx_font.h"
#include "fx_images.h"
#include "fx_sprite.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"

namespace {

constexpr s32 SCREEN_W = 640, SCREEN_H = 480;

// Owns the buffers and widgets that the engine's globals point into. The object must therefore
// stay where it is for as long as frames are drawn, and only one can be in use at a time.
struct MenuFrame {
    std::vector<u8> screen = std::vector<u8>(SCREEN_W * SCREEN_H);
    // One byte for each pair of 8-bit colours, 256 * 256.
    std::vector<u8> ghost = std::vector<u8>(65536);
    std::vector<u8> sprites = std::vector<u8>(4u << 20);
    std::vector<u8> scratch = std::vector<u8>(1u << 20);
    // The text scratch area follows the picture in the same buffer, so only the first
    // screen.size() bytes are copied to the screen.
    std::vector<u8> back = std::vector<u8>(SCREEN_W * SCREEN_H + TEXT_SCRATCH_SIZE);
    std::string text;
    ScreenTextBox text_boxes[5];
    ScreenBox list_boxes[5];
    ScreenButton buttons[10];

    MenuFrame()
    {
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array.
        char tmpl[] = "/tmp/kvbenchwgXXXXXX";
        const char *dir = mkdtemp(tmpl);
        if (dir == nullptr)
            std::abort();
        // The sprite sets are made up here, written as files and read back through the game's own
        // loaders.
        fx_sprite_set_write(dir, "fontc0-0", fx_sprite_set_build(fx_font_images(1, 255)));
        fx_sprite_set_write(dir, "mouse0-1", fx_sprite_set_build(fx_fe_mouse_images(2)));
        u8 *p = sprites.data(), *end = sprites.data() + sprites.size();
        // Both loads take p by address along with the common end of the buffer, so the sets share
        // one block of sprite memory.
        if (load_sprites_med_font(&p, end, dir, 0, 0) == SPRLOAD_FAILED ||
            load_sprites_fe_mouse_pointers(&p, end, dir, 0, 1) == SPRLOAD_FAILED)
            std::abort();
        setup_sprites_med_font();
        setup_sprites_fe_mouse_pointers();
        // Each entry is the mean of its two colours, each halved first so the sum stays within a
        // byte: 200 and 100 give 150, and 255 twice gives 254.
        for (size_t i = 0; i < ghost.size(); i++)
            ghost[i] = (u8)((i >> 8) / 2 + (i & 255) / 2);
        lqDisplay.WScreen = screen.data();
        lqDisplay.GraphicsScreenWidth = SCREEN_W;
        lqDisplay.GraphicsScreenHeight = SCREEN_H;
        lqDisplay.GhostTable = ghost.data();
        LqScreenSetGraphicsWindow(0, 0, SCREEN_W, SCREEN_H);
        // The scratch block and its size must be set before setup_purple_scratch() is called.
        scratch_malloc_mem = scratch.data();
        scratch_malloc_size = (u32)scratch.size();
        if (setup_purple_scratch() == nullptr)
            std::abort();
        back_buffer = back.data();
        gui_play_sample_fn = nullptr;
        gui_sample_playing_fn = nullptr;
        proj_origin[0] = SCREEN_W / 2 - 1;
        proj_origin[1] = 269;
        for (int i = 0; i < 60; i++)
            text += "LINE OF A BRIEFING TEXT NUMBER " + std::to_string(i) + "\n";
        for (int i = 0; i < 5; i++) {
            init_screen_text_box(&text_boxes[i], (s16)(10 + i * 125), 10, 120, 200, 6, med_font_set(), 2);
            // The box is given a pointer into the string, so text must be complete by now and must
            // not change later.
            text_boxes[i].Text = text.c_str();
            // The text boxes' flags are replaced outright, while the list boxes and buttons keep
            // those from their init call and add to them.
            text_boxes[i].Flags = 0x301 | GBxFlg_NoBkCopy | GBxFlg_SkipAnim;
            init_screen_box(&list_boxes[i], (s16)(10 + i * 125), 220, 120, 160, 6);
            list_boxes[i].Flags |= GBxFlg_NoBkCopy | GBxFlg_SkipAnim;
            list_boxes[i].SpecialDrawFn = list_rows;
        }
        for (int i = 0; i < 10; i++) {
            init_screen_button(&buttons[i], (s16)(10 + i * 62), 400, "BUTTON", 6, med_font_set(), 2, 0);
            buttons[i].Flags |= GBxFlg_SkipAnim;
        }
    }

    // Twenty rows: a translucent bar and a caption each.
    static u8 list_rows(ScreenBox *box)
    {
        // Captions are placed relative to this window, while the bars take screen positions. In
        // row 3 the caption is at 26 and its bar at box->Y + 26.
        my_set_text_window((u16)box->X, (u16)box->Y, box->Width, box->Height);
        lqFontPtr = med_font_set();
        for (int r = 0; r < 20; r++) {
            lqDisplay.DrawFlags = (u16)(DRAW_TRANS1 | (u16)PDF_HOTSPOT);
            draw_box_purple_list(box->X + 2, box->Y + 2 + r * 8, box->Width - 4u, 7, 60);
            // Translucency is meant for the bar only; without this reset the caption would be
            // queued with the same flags.
            lqDisplay.DrawFlags = 0;
            draw_text_purple_list2(4, 2 + r * 8, "ROW", 0);
        }
        return 1;
    }

    void run()
    {
        std::memcpy(screen.data(), back.data(), screen.size());
        // Text scratch is reused from the start each frame, which works because the previous
        // frame's list has already been drawn.
        text_scratch_reset();
        for (ScreenTextBox &t : text_boxes)
            t.DrawFn(&t);
        for (ScreenBox &b : list_boxes)
            b.DrawFn(&b);
        for (ScreenButton &b : buttons)
            b.DrawFn(&b);
        // The widgets have only queued their items so far; the pixels are drawn here.
        draw_purple_screen();
    }
};

void BM_MenuFrameTenWidgets(benchmark::State &state)
{
    // Static, so repeated calls by the library share one set of widgets and load the sprites once.
    static MenuFrame mf;
    // One untimed frame first, so that first-draw work stays out of the measurement.
    mf.run();
    u16 items = 0;
    for (auto _ : state) {
        // The loop repeats the steps of run() so that it can read the queue length midway; a
        // change to the frame belongs in both places.
        std::memcpy(mf.screen.data(), mf.back.data(), mf.screen.size());
        text_scratch_reset();
        for (ScreenTextBox &t : mf.text_boxes)
            t.DrawFn(&t);
        for (ScreenBox &b : mf.list_boxes)
            b.DrawFn(&b);
        for (ScreenButton &b : mf.buttons)
            b.DrawFn(&b);
        // Read after all widgets have queued and before the list is drawn, so it is the number of
        // items in a full frame.
        items = purple_draw_index;
        draw_purple_screen();
        benchmark::DoNotOptimize(mf.screen.data());
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_MenuFrameTenWidgets)->Unit(benchmark::kMicrosecond);

} // namespace
