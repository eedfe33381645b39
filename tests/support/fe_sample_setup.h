// The front end's pages over the sample installation written into the
// current directory: its interface texts, a work screen, the small font's
// and the scratch areas (which come from the engine's memory in the game),
// and the purple mode's sprites and buffers.
#pragma once
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "dirs.h"
#include "femain.h"
#include "fetext.h"
#include "fx_install.h"
#include "game_sprts.h"
#include "kv_log_env.h"
#include "lqscreen.h"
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
