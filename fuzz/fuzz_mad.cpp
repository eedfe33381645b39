// libFuzzer target for map images. The input is a compact image: the 38-byte
// header, a u32 length and that many bytes of cells (the rest of the cells
// zero), then for each counted array its used items only (the target adds
// the spare items and the end words), then the rest of the image as it is
// (meshes, map things, buildings). The expanded image is installed with
// `load_mad_pc_buffer` and the fix-ups run over it, with the arrays and the
// thing pools reset for every input; its buildings act and collapse, and its
// statics are set on fire.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bang.h"
#include "building.h"
#include "collision.h"
#include "door.h"
#include "engine_records.h"
#include "enginexpl.h"
#include "explode.h"
#include "game.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "thing_process.h"
#include "trstate.h"
#include "weapon.h"
#include "statics.h"

namespace {

std::vector<u8> heap(292228);
std::vector<u8> page(TEXTURE_PAGE_SIZE);
std::vector<u8> image;

void expand(const uint8_t *data, size_t size)
{
    image.clear();
    size_t pos = 0;
    auto take = [&](size_t n) {
        size_t k = (n < size - pos) ? n : size - pos;
        image.insert(image.end(), data + pos, data + pos + k);
        pos += k;
        return k == n;
    };
    if (!take(MAD_HEADER_SIZE))
        return;
    u32 cells = 0;
    if (size - pos >= 4) {
        std::memcpy(&cells, data + pos, 4);
        pos += 4;
    }
    const size_t map_bytes = 18 * MAP_TILES_COUNT + 2;
    if (cells > map_bytes)
        cells = map_bytes;
    size_t start = image.size();
    take(cells);
    image.resize(start + map_bytes, 0);
    for (int i = 1; i < QUICK_LOAD_ROWS; i++) {
        u16 count = (u16)(image[MAD_COUNTS_OFFSET + 2 * (i - 1)] | (image[MAD_COUNTS_OFFSET + 2 * (i - 1) + 1] << 8));
        if (!take((size_t)count * quick_load_pc[i].Size))
            return;
        image.resize(image.size() + (size_t)quick_load_pc[i].Extra * quick_load_pc[i].Size + 2, 0);
    }
    take(size - pos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    game_user_heap = heap.data();
    init_things_memory_with_user_heap();
    init_things();
    for (int i = 0; i < 6; i++)
        vec_tmap[i] = page.data();
    reset_memory_table();
    triangulation_initialize();
    init_object_explode_faces();
    dword_1AA5C4 = dword_1AA5C8 = 0;
    next_full_light = 0;
    FIRE_init();
    bang_init();
    expand(data, size);
    size_t len = image.size();
    image.resize(len + 4096);
    if (load_mad_pc_buffer(std::span<u8>(image.data(), len), image.size(), "fuzz.mad") == 1) {
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        unkn_lights_processing();
        fill_floor_textures();
        triangulation_select(1);
        // The buildings act for some turns and then collapse, through every
        // reference the map gave them.
        for (gameturn = 0; gameturn < 40; gameturn++)
            for_each_used_thing([](s16 i) {
                if (things[i].Type == TT_BUILDING)
                    process_building(&things[i]);
                return true;
            });
        // Each quad face a collision vector names is touched as a door, and
        // the doors open and close for some turns, through the faces, door
        // indices and textures the map gave.
        for (u32 v = 1; game_col_vects != nullptr && v < next_col_vect && v < game_col_vects_limit && v < 256; v++)
            if (game_col_vects[v].Face < 0)
                create_intelligent_door((s16)v);
        for (int t = 0; t < 16; t++) {
            std::vector<s16> doors;
            for_each_used_sthing([&doors](s16 i) {
                if (sthings[i].Type == TT_INTELLIG_DOOR)
                    doors.push_back(i);
                return true;
            });
            for (s16 d : doors)
                if (sthings[d].Type == TT_INTELLIG_DOOR)
                    process_intelligent_door(&sthings[d]);
        }
        for_each_used_thing([](s16 i) {
            if (things[i].Type == TT_BUILDING)
                collapse_building(things[i].X >> 8, eighths_to_alt(thing_map_height(&things[i])), things[i].Z >> 8, &things[i]);
            return true;
        });
        // The map's statics burn, each by its kind through its lights, and
        // the fires they start burn on for a while.
        std::vector<s16> burning;
        for_each_used_sthing([&burning](s16 i) {
            if (sthings[i].Type == TT_STATIC)
                burning.push_back(i);
            return true;
        });
        for (s16 i : burning)
            if (sthings[i].Type == TT_STATIC)
                set_static_on_fire(&sthings[i]);
        for (gameturn = 0; gameturn < 60; gameturn++) {
            burning.clear();
            for_each_used_sthing([&burning](s16 i) {
                if (sthings[i].Type == TT_FIRE)
                    burning.push_back(i);
                return true;
            });
            for (s16 i : burning)
                if (sthings[i].Type == TT_FIRE)
                    process_sthing(&sthings[i], i);
        }
        // Their debris falls, breaks up and lands.
        for (int k = 0; k < 60; k++)
            animate_explode();
    }
    game_my_big_map = nullptr;
    return 0;
}
