// The front end's pages over the sample installation written into the
// current directory: its interface texts, a work screen, the small font's
// and the scratch areas (which come from the engine's memory in the game),
// and the purple mode's sprites and buffers; and where a picture is clicked.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dirs.h"
#include "femain.h"
#include "fetext.h"
#include "fx_install.h"
#include "game_sprts.h"
#include "kv_log_env.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "menus.h"
#include "purpldrwlst.h"

// Call with ASSERT_NO_FATAL_FAILURE; the areas must outlive the tests.
inline void fe_sample_setup(u8 *wscreen, s32 w, s32 h, std::vector<u8> &small_font_area, std::vector<u8> &scratch)
{
    ASSERT_EQ(fx_write_sample_installation("."), (int)fx_sample_installation_files().size());
    game_dirs[DirPlace_Data].path = "data";
    std::snprintf(game_dir_language, sizeof(game_dir_language), "%s", "language/eng");
    read_strings_file();
    ASSERT_TRUE(create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end));
    lqDisplay.WScreen = wscreen;
    lqDisplay.GraphicsScreenWidth = w;
    lqDisplay.GraphicsScreenHeight = h;
    LqScreenSetGraphicsWindow(0, 0, w, h);
    small_font_area.assign(1u << 20, 0);
    small_font = small_font_area.data();
    small_font_end = small_font + (64u << 10);
    small_font_data = small_font_end;
    small_font_data_end = small_font_area.data() + small_font_area.size();
    scratch.assign(4u << 20, 0);
    scratch_malloc_mem = scratch.data();
    scratch_malloc_size = (u32)scratch.size();
    ASSERT_TRUE(load_all_sprites_purple_mode()) << log_since(0);
}

// Forgets the areas fe_sample_setup handed to the front end.
inline void fe_sample_teardown()
{
    back_buffer = nullptr;
    purple_draw_list = nullptr;
    hotspot_buffer = nullptr;
    scratch_malloc_mem = nullptr;
    scratch_malloc_size = 0;
    small_font = small_font_end = small_font_data = small_font_data_end = nullptr;
}

// The middle of the pixels a sprite drawn at (x, y) sets: where a player
// clicks its picture. Call with ASSERT_NO_FATAL_FAILURE.
inline void fe_picture_middle(const TqSprite *spr, s32 x, s32 y, s32 *p_x, s32 *p_y)
{
    static u8 canvas[256 * 256];
    ASSERT_NE(spr, nullptr);
    std::memset(canvas, 0, sizeof(canvas));
    u8 *const screen = lqDisplay.WScreen;
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    lqDisplay.WScreen = canvas;
    lqDisplay.GraphicsScreenWidth = lqDisplay.GraphicsScreenHeight = 256;
    LqScreenSetGraphicsWindow(0, 0, 256, 256);
    lqDisplay.DrawFlags = 0;
    LqSpriteDraw(0, 0, spr);
    lqDisplay.WScreen = screen;
    lqDisplay.GraphicsScreenWidth = sw;
    lqDisplay.GraphicsScreenHeight = sh;
    LqScreenSetGraphicsWindow(0, 0, sw, sh);
    s32 x1 = 256, y1 = 256, x2 = -1, y2 = -1;
    for (s32 yy = 0; yy < spr->Height; yy++)
        for (s32 xx = 0; xx < spr->Width; xx++)
            if (canvas[yy * 256 + xx] != 0) {
                x1 = std::min(x1, xx), y1 = std::min(y1, yy);
                x2 = std::max(x2, xx), y2 = std::max(y2, yy);
            }
    ASSERT_GE(x2, x1) << "the sprite draws something";
    *p_x = x + (x1 + x2) / 2;
    *p_y = y + (y1 + y2) / 2;
}
