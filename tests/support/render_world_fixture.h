// The renderer's world and draw-list arrays in a test's own buffers, texture
// pages, and a recorder standing behind the renderer's triangle entry.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "enginbckt.h"
#include "engine_records.h"
#include "engintxtr.h"
#include "map.h"
#include "memory_table.h"
#include "poly.h"
#include "trigpoly.h"

// One call that reached the triangle or line entry, with the state it met.
struct RasterCall {
    // True for the line entry. P[2] is then a zeroed point and carries nothing.
    bool Line;
    u8 Mode;
    u8 Colour;
    // The page pointer itself, not its texels: compare it with vec_tmap or pages while the world
    // that owns them still exists.
    const u8 *Map;
    TqPolyPoint P[3];
};

// An inline function with a static inside gives one list to the whole test program, whichever
// source records or reads it.
inline std::vector<RasterCall> &raster_calls()
{
    static std::vector<RasterCall> calls;
    return calls;
}

// The points are copied into the record, so the caller may reuse its own afterwards; mode, colour
// and map are read from the globals at the moment of the call.
inline void raster_record_trig(const TqPolyPoint *a, const TqPolyPoint *b, const TqPolyPoint *c)
{
    raster_calls().push_back(RasterCall{false, vec_mode, vec_colour, vec_map, {*a, *b, *c}});
}

inline void raster_record_line(const TqPolyPoint *a, const TqPolyPoint *b)
{
    raster_calls().push_back(RasterCall{true, vec_mode, vec_colour, vec_map, {*a, *b, TqPolyPoint{}}});
}

struct RenderWorld {
    std::vector<FloorTexture> textures;
    std::vector<FaceTexture> face_tex;
    std::vector<ObjectPoint> points;
    std::vector<ObjectFace3> faces3;
    std::vector<ObjectFace4> faces4, special4;
    std::vector<Object> objects;
    std::vector<Normal> normals;
    std::vector<DrawItem> items;
    std::vector<ScreenPoint> spoints;
    std::vector<FloorTile> tiles;
    std::vector<MapElement> map;
    std::vector<ColVectList> col_list;
    std::vector<std::vector<u8>> pages;
    std::vector<u8> scratch;

    // Fills v with n zeroed elements and points the game's global at them. The pointer holds only
    // while v keeps its storage, so a test must not grow these vectors afterwards.
    template <typename T, typename P>
    void give(std::vector<T> &v, P *&ptr, u32 n, u32 *limit)
    {
        v.assign(n, T{});
        ptr = v.data();
        if (limit != nullptr)
            *limit = n;
    }
    // Pages 0 .. page_count - 1 loaded; every texel of page p is 16 p + 1.
    explicit RenderWorld(int page_count = 6, u32 tiles_count = 18000)
    {
        give(textures, game_textures, 64, &game_textures_limit);
        give(face_tex, game_face_textures, 64, &face_textures_limit);
        give(points, game_object_points, 256, &game_object_points_limit);
        give(faces3, game_object_faces3, 64, &game_object_faces3_limit);
        give(faces4, game_object_faces4, 64, &game_object_faces4_limit);
        give(special4, game_special_obj_faces4, 64, &game_special_obj_faces4_limit);
        give(objects, game_objects, 16, &game_objects_limit);
        give(normals, game_normals, 64, &game_normals_limit);
        give(items, game_draw_list, 45001, &draw_items_limit);
        give(spoints, game_screen_point_pool, 45000, &screen_points_limit);
        give(tiles, game_floor_tiles, tiles_count, &floor_tiles_limit);
        give(map, game_my_big_map, MAP_TILES_COUNT, nullptr);
        give(col_list, game_col_vects_list, 64, &game_col_vects_list_limit);
        pages.assign((size_t)page_count, std::vector<u8>(TEXTURE_PAGE_SIZE));
        // All slots are cleared first, the extra one past TEXTURE_PAGES_MAX too, so pages beyond
        // page_count read as not loaded.
        for (int p = 0; p < TEXTURE_PAGES_MAX + 1; p++)
            vec_tmap[p] = nullptr;
        for (int p = 0; p < page_count; p++) {
            // The value tells the page apart: page 2 is filled with 33. From page 16 on the byte
            // wraps round, and page 16 would look like page 0.
            std::fill(pages[(size_t)p].begin(), pages[(size_t)p].end(), (u8)(16 * p + 1));
            vec_tmap[p] = pages[(size_t)p].data();
        }
        // Filled with a non-zero pattern, so code that reads the buffer before writing it does not
        // find zeros.
        scratch.assign(SCRATCH_BUF1_SIZE, 0xAA);
        scratch_buf1 = scratch.data();
        std::memset(buckets, 0, sizeof(buckets));
        reset_drawlist();
        raster_calls().clear();
        // Calls are recorded from here on, into a list emptied just before.
        render_raster_sink = RenderRasterSink{raster_record_trig, raster_record_line};
    }
    // The vectors are freed after this body, so each global is put to null and each limit to 0
    // first. The globals are shared: keep one world alive at a time, or the end of one takes the
    // arrays from the other.
    ~RenderWorld()
    {
        render_raster_sink = RenderRasterSink{};
        for (int p = 0; p < TEXTURE_PAGES_MAX + 1; p++)
            vec_tmap[p] = nullptr;
        scratch_buf1 = nullptr;
        game_textures = nullptr;
        game_face_textures = nullptr;
        game_object_points = nullptr;
        game_object_faces3 = nullptr;
        game_object_faces4 = nullptr;
        game_special_obj_faces4 = nullptr;
        game_objects = nullptr;
        game_normals = nullptr;
        game_draw_list = nullptr;
        game_screen_point_pool = nullptr;
        game_floor_tiles = nullptr;
        game_my_big_map = nullptr;
        game_col_vects_list = nullptr;
        game_textures_limit = face_textures_limit = game_object_points_limit = 0;
        game_object_faces3_limit = game_object_faces4_limit = game_special_obj_faces4_limit = 0;
        game_objects_limit = game_normals_limit = draw_items_limit = screen_points_limit = 0;
        floor_tiles_limit = game_col_vects_list_limit = 0;
    }
    // Object point i shows at screen (x, y) through screen point i.
    void point_at(u16 i, s16 x, s16 y)
    {
        // No range check: i must be below 256, the size given to points.
        points[i].PointOffset = i;
        spoints[i].X = x;
        spoints[i].Y = y;
    }
    // The calls recorded so far stay in raster_calls().
    void stop_recording() { render_raster_sink = RenderRasterSink{}; }
};
