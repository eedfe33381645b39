// The mission view's frame buffers at their default capacities, held by a
// test or a benchmark: draw list, screen points, floor tiles, the sample
// texture pages and fade table, and a 640 x 480 screen. Installed before a
// map is loaded, the pages are there for the loader to check faces against.
#pragma once
#include <algorithm>
#include <vector>

#include "engincam.h"
#include "engine_records.h"
#include "engintxtr.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "fx_texture.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "poly.h"
#include "renderer.h"

struct FrameBuffers {
    std::vector<DrawItem> items = std::vector<DrawItem>(45001);
    std::vector<ScreenPoint> points = std::vector<ScreenPoint>(45000);
    std::vector<FloorTile> tiles = std::vector<FloorTile>(18000);
    std::vector<std::vector<u8>> pages;
    std::vector<u8> screen = std::vector<u8>(640 * 480);

    // Puts the buffers where the renderer looks and sets the screen up.
    void install()
    {
        game_draw_list = items.data();
        draw_items_limit = (u32)items.size();
        game_screen_point_pool = points.data();
        screen_points_limit = (u32)points.size();
        game_floor_tiles = tiles.data();
        floor_tiles_limit = (u32)tiles.size();
        pages.clear();
        for (int p = 0; p < FX_TEXTURE_PAGES; p++)
            pages.push_back(fx_texture_page(p));
        for (int p = 0; p < FX_TEXTURE_PAGES; p++)
            vec_tmap[p] = pages[(size_t)p].data();
        FxBytes fade = fx_fade_table(fx_make_sample_palette());
        std::copy(fade.begin(), fade.end(), pixmap.fade_table);
        setup_vecs(screen.data(), vec_tmap[0], 640, 640, 480);
        lqDisplay.WScreen = screen.data();
        lqDisplay.PhysicalScreenWidth = 640;
        lqDisplay.PhysicalScreenHeight = 480;
        lqDisplay.GraphicsScreenWidth = 640;
        lqDisplay.GraphicsScreenHeight = 480;
        engine_render_lights = 1;
    }
};
