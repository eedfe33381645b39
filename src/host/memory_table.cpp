// The engine memory table.
#include "memory_table.h"

#include <cstring>

#include "command.h"
#include "engine_records.h"
#include "game.h"
#include "lqassert.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "map.h"
#include "renderer.h"
#include "thing.h"

// Sizes, carves and publishes the large arrays that share one engine memory block.
// adjust_memory_use fixes each row's capacity and the block size; a block of that size must then
// be in engine_mem_alloc_ptr before init_memory hands out the buffers. propagate_memory_sizes
// copies the final capacities into the limit variables, and init_things_memory_with_user_heap
// needs the user heap already carved. The mem_game table is the shared state: each row holds the
// address of an array's pointer variable, through which the buffer is stored.
u32 engine_mem_alloc_size;
u8 *engine_mem_alloc_ptr;
u8 *scratch_malloc_mem;
u32 scratch_malloc_size;
u8 *scratch_buf1;
u32 scratch_buf1_size;
// The scratch buffer lives beside the template objects rather than on top of
// them: a full 256 x 256 frame or page written into the 2,160 bytes of
// prim_objects would run over the arrays carved after it.
static u8 scratch_buf1_mem[SCRATCH_BUF1_SIZE];


// These stay null until init_memory writes them through the BufferPtr of their rows, so no
// assignment by name is found here.
FloorTexture *game_textures;
FaceTexture *game_face_textures;
ObjectPoint *game_object_points;
ObjectFace3 *game_object_faces3;
Object *game_objects;
QuickLight *game_quick_lights;
FullLight *game_full_lights;
Normal *game_normals;
ObjectFace4 *game_object_faces4;
AnimTmap *game_anim_tmaps;
TrafficNode *game_traffic_nodes;
LightCommand *game_light_commands;
ColVectList *game_col_vects_list;
ColVect *game_col_vects;
WalkHeader *game_walk_headers;
s16 *game_walk_items;
FloorTexture *prim4_textures;
FaceTexture *prim_face_textures;
ObjectPoint *prim_object_points;
ObjectFace3 *prim_object_faces3;
ObjectFace4 *prim_object_faces4;
Object *prim_objects;
ObjectFace3 *game_special_obj_faces3;
ObjectFace4 *game_special_obj_faces4;
FloorTile *game_floor_tiles;
Objective *game_used_objectives;
Objective *game_objectives;
u8 *game_user_heap;
ScreenPoint *game_screen_point_pool;
DrawItem *game_draw_list;
SortSprite *game_sort_sprites;
SortLine *game_sort_lines;
Command *game_commands;
BezierPt *bezier_pts;
u8 *spare_map_buffer;
Objective *game_used_lvl_objectives;
LevelMisc *game_level_miscs;

// Copies of the row capacities, 0 until propagate_memory_sizes runs; they do not follow a later
// change of N.
u32 screen_points_limit;
u32 draw_items_limit;
u32 sort_lines_limit;
u32 sort_sprites_limit;
u32 floor_tiles_limit;
u32 game_textures_limit;
u32 face_textures_limit;
u32 game_anim_tmaps_limit;
u32 game_object_points_limit;
u32 game_object_faces3_limit;
u32 game_object_faces4_limit;
u32 game_normals_limit;
u32 game_objects_limit;
u32 game_special_obj_faces3_limit;
u32 game_special_obj_faces4_limit;
u32 prim_object_faces3_limit;
u32 prim_object_faces4_limit;
u32 game_col_vects_limit;
u32 game_col_vects_list_limit;
u32 game_commands_limit;

namespace {

// When "-w" changes a row's capacity.
enum MemLower : u8 {
    MEMW_NONE = 0,        // never
    MEMW_ALWAYS = 1,      // with "-w"
    MEMW_SINGLE_BCG = 2,  // with "-w", in a single mission or normal start mode
};

// Name, pointer variable, item size, capacity, capacity with "-w", when "-w" applies.
#define MEM_GAME_ROWS(X) \
    X("my_big_map", game_my_big_map, 18, 16513, 0, MEMW_NONE) \
    X("textures", game_textures, 18, 4512, 0, MEMW_NONE) \
    X("face_textures", game_face_textures, 16, 4000, 0, MEMW_NONE) \
    X("object_points", game_object_points, 10, 20000, 0, MEMW_NONE) \
    X("object_faces3", game_object_faces3, 32, 15000, 11000, MEMW_ALWAYS) \
    X("objects", game_objects, 36, 2000, 1500, MEMW_ALWAYS) \
    X("quick_lights", game_quick_lights, 6, 64000, 0, MEMW_NONE) \
    X("full_lights", game_full_lights, 32, 4000, 1000, MEMW_ALWAYS) \
    X("normals", game_normals, 16, 10000, 0, MEMW_NONE) \
    X("object_faces4", game_object_faces4, 40, 10000, 11000, MEMW_ALWAYS) \
    X("anim_tmaps", game_anim_tmaps, 54, 66, 0, MEMW_NONE) \
    X("traffic_nodes", game_traffic_nodes, 36, 500, 0, MEMW_NONE) \
    X("light_commands", game_light_commands, 36, 1000, 0, MEMW_NONE) \
    X("col_vects_list", game_col_vects_list, 6, 26000, 16000, MEMW_ALWAYS) \
    X("col_vects", game_col_vects, 14, 13000, 9000, MEMW_ALWAYS) \
    X("walk_headers", game_walk_headers, 4, 3000, 0, MEMW_NONE) \
    X("walk_items", game_walk_items, 2, 18000, 0, MEMW_NONE) \
    X("col_columns", game_col_columns, 16, 8000, 0, MEMW_NONE) \
    X("prim4_textures", prim4_textures, 18, 1200, 0, MEMW_NONE) \
    X("prim_face_textures", prim_face_textures, 16, 500, 0, MEMW_NONE) \
    X("prim_object_points", prim_object_points, 10, 2000, 2000, MEMW_SINGLE_BCG) \
    X("prim_object_faces3", prim_object_faces3, 32, 800, 2000, MEMW_SINGLE_BCG) \
    X("prim_object_faces4", prim_object_faces4, 40, 1300, 2000, MEMW_SINGLE_BCG) \
    X("prim_objects", prim_objects, 36, 60, 0, MEMW_NONE) \
    X("special_obj_faces3", game_special_obj_faces3, 32, 1400, 0, MEMW_NONE) \
    X("special_obj_faces4", game_special_obj_faces4, 40, 1400, 0, MEMW_NONE) \
    X("floor_tiles", game_floor_tiles, 39, 18000, 1124, MEMW_ALWAYS) \
    X("used_objectives", game_used_objectives, 32, 1200, 1000, MEMW_ALWAYS) \
    X("objectives", game_objectives, 32, 1200, 1, MEMW_ALWAYS) \
    X("user_heap", game_user_heap, 1, 292228, 0, MEMW_NONE) \
    X("screen_point_pool", game_screen_point_pool, 8, 45000, 18000, MEMW_ALWAYS) \
    X("draw_list", game_draw_list, 5, 45001, 2500, MEMW_ALWAYS) \
    X("sort_sprites", game_sort_sprites, 16, 4001, 1000, MEMW_ALWAYS) \
    X("sort_lines", game_sort_lines, 11, 4001, 700, MEMW_ALWAYS) \
    X("commands", game_commands, 32, 3100, 0, MEMW_NONE) \
    X("bez edit", bezier_pts, 28, 2000, 1, MEMW_ALWAYS) \
    X("spare map buffer", spare_map_buffer, 1, 101, 1, MEMW_ALWAYS) \
    X("used_lvl_objectives", game_used_lvl_objectives, 32, 20, 0, MEMW_NONE) \
    X("level_miscs", game_level_miscs, 22, 200, 0, MEMW_NONE)

// The fixed capacities of a row, kept apart from mem_game because N there is overwritten by
// adjust_memory_use and reset_memory_table needs the defaults again.
struct MemGameCounts {
    u32 count;
    u32 count_lower;
    u8 lower;
};

// The row starts with its default capacity and no buffer; taking the variable's address lets one
// loop fill pointers of many types.
#define MEM_ROW(name, var, size, count, lower_count, lower) \
    {name, reinterpret_cast<void **>(&var), size, count, nullptr},
#define MEM_COUNTS(name, var, size, count, lower_count, lower) {count, lower_count, lower},

// Built from the same row list as mem_game, so one index serves both. The list must also keep the
// order of MemGameRows: the code picks rows by those constants, and the compiler does not notice
// two swapped rows.
constexpr MemGameCounts mem_game_counts[MemG_COUNT] = {MEM_GAME_ROWS(MEM_COUNTS)};

// Records whose layout is already known must match the table's item sizes.
static_assert(sizeof(MapElement) == 18);
// Only N * ItemSize bytes are carved, so a record larger than its item size would make the last
// elements run into the neighbouring array.
static_assert(sizeof(ColColumn) == 16);
static_assert(sizeof(Command) == 32);
static_assert(sizeof(ColVect) == 14);
static_assert(sizeof(ColVectList) == 6);
static_assert(sizeof(WalkHeader) == 4);
static_assert(sizeof(Object) == 36);
static_assert(sizeof(ObjectPoint) == 10);
static_assert(sizeof(ObjectFace3) == 32);
static_assert(sizeof(ObjectFace4) == 40);

// Must be a power of two, because the rounding below masks with this value minus 1.
constexpr u32 ENGINE_MEM_ROUNDING = 65536;

// The row's capacity for the current start options.
u32 mem_game_wanted_count(int idx)
{
    // The lower count is not always smaller: object_faces4 goes from 10000 to 11000 with "-w", and
    // prim_object_faces3 from 800 to 2000 in a single mission. Rows marked MEMW_NONE carry a lower
    // count of 0 that is never picked.
    const MemGameCounts &c = mem_game_counts[idx];
    TqBool lower = (ingame.LowerMemoryUse == 1) &&
                   ((c.lower == MEMW_ALWAYS) || (c.lower == MEMW_SINGLE_BCG && (is_single_game || cmdln_param_bcg)));
    return lower ? c.count_lower : c.count;
}

// Fixes the row's capacity and gives its size in bytes.
u32 adjust_row(int idx)
{
    // N is stored as well as used, since init_memory carves by it and the limits are copied from
    // it.
    mem_game[idx].N = mem_game_wanted_count(idx);
    return mem_game[idx].N * mem_game[idx].ItemSize;
}

// Stores a buffer in a row's pointer variable. The variables have their own
// pointer types; the bytes of the address are copied, which every object
// pointer type shares here.
void mem_game_set_ptr(void **pvar, void *buf)
{
    std::memcpy(pvar, &buf, sizeof(buf));
}

}  // namespace

// The extra last row has a null BufferPtr, which is what ends the loops over the table.
MemGame mem_game[MemG_COUNT + 1] = {
    MEM_GAME_ROWS(MEM_ROW)
    {nullptr, nullptr, 0, 0, nullptr},
};

int memory_table_entries(const MemGame *mem_table)
{
    // The closing row is not counted, so the last valid index is the result minus 1.
    int n = 0;
    while (mem_table[n].BufferPtr != nullptr)
        n++;
    return n;
}

int get_memory_ptr_index(void **mptr)
{
    // Compares the address of the pointer variable, not the buffer it holds, so a row is found
    // even before any memory is carved.
    for (int i = 0; mem_game[i].BufferPtr != nullptr; i++) {
        if (mem_game[i].BufferPtr == mptr)
            return i;
    }
    return -1;
}

s32 get_memory_ptr_allocated_count(void **mptr)
{
    int i = get_memory_ptr_index(mptr);
    if (i < 0)
        return -1;
    // This is the capacity in elements, not bytes, and it is given whether or not the row has a
    // buffer yet.
    return (s32)mem_game[i].N;
}

TqBool mem_game_index_is_prim(int idx)
{
    // Works only while the template-object rows, 18 to 23, stay next to each other in MemGameRows.
    return idx >= MEMG_PRIM_FIRST && idx <= MEMG_PRIM_LAST;
}

// Looks the array's row up (the table must have it) and adds its size.
#define ADJUST_ROW(var) \
    do { \
        int i; \
        LQASSERT((i = get_memory_ptr_index((void **)&var)) != -1, "../../src/game_data"); \
        sum += adjust_row(i); \
    } while (0)

void adjust_memory_use()
{
    u32 sum = 0;
    // Every row that "-w" can change has to be listed here, as this is where its N is set. The
    // rows left out keep their default capacity and are covered by the fixed size added below.
    ADJUST_ROW(bezier_pts);
    ADJUST_ROW(game_objectives);
    ADJUST_ROW(spare_map_buffer);
    ADJUST_ROW(game_used_objectives);
    ADJUST_ROW(game_floor_tiles);
    ADJUST_ROW(game_draw_list);
    ADJUST_ROW(game_sort_sprites);
    ADJUST_ROW(game_sort_lines);
    ADJUST_ROW(game_screen_point_pool);
    ADJUST_ROW(prim_object_points);
    ADJUST_ROW(prim_object_faces3);
    ADJUST_ROW(prim_object_faces4);
    ADJUST_ROW(game_object_faces3);
    ADJUST_ROW(game_object_faces4);
    ADJUST_ROW(game_objects);
    ADJUST_ROW(game_full_lights);
    ADJUST_ROW(game_col_vects_list);
    ADJUST_ROW(game_col_vects);
    if (ingame.LowerMemoryUse == 1) {
        sum += ENGINE_MEM_FIXED_SIZE_LOWER;
        // A side effect beside the sizes: the perspective is switched with low memory and left
        // alone otherwise.
        game_perspective = 5;
    } else {
        sum += ENGINE_MEM_FIXED_SIZE;
    }
    // Without "-w" the listed arrays take 3,043,533 bytes; with the fixed 2,850,000 that is
    // 5,893,533, rounded up to 5,898,240, which is 90 units of 64 KiB.
    engine_mem_alloc_size = (sum + ENGINE_MEM_ROUNDING - 1) & ~(ENGINE_MEM_ROUNDING - 1);
    // The string pool at the block's end lives for the whole run, so the
    // arrays must end in front of it and the outro data even when no spare
    // bytes in front of the texture pages take any of them. The sizes above
    // leave room for that without "-w" but not with it: there the block grows
    // by what is missing.
    u32 carved = ENGINE_MEM_OBJ_TEXT_SIZE;
    // Must use the same padding as the step in init_memory, or the size checked here is not the
    // size carved there. All rows count, including those not summed above.
    for (int i = 0; mem_game[i].BufferPtr != nullptr; i++)
        carved += (mem_game[i].N * mem_game[i].ItemSize + 4) & ~3u;
    u32 needed = carved + ENGINE_MEM_OUTRO_SIZE + ENGINE_MEM_STRINGS_SIZE;
    // With "-w" outside a single mission or normal start mode, the first sum of 3,453,697 rounds
    // to 3,473,408, while about 3,515,600 bytes are needed; the block grows to 3,538,944.
    if (engine_mem_alloc_size < needed)
        engine_mem_alloc_size = (needed + ENGINE_MEM_ROUNDING - 1) & ~(ENGINE_MEM_ROUNDING - 1);
}

#undef ADJUST_ROW

// Carves from the last row to the first, so level_miscs lies right behind the objective texts and
// my_big_map comes last. Rows are also picked by MemGameRows index, so a table passed in must have
// the row order of mem_game.
int init_memory(MemGame *mem_table)
{
    int result = 1;
    u32 totlen = ENGINE_MEM_OBJ_TEXT_SIZE;
    u8 *scratch_pos = nullptr;

    if (engine_mem_alloc_ptr == nullptr) {
        LqWarnLog("KRVN: %s: Memory for engine not allocated; further init will not work correctly\n", __func__);
        result = -1;
    }
    if (tmaps_extra_buf == nullptr) {
        LqWarnLog("KRVN: %s: Texture maps not allocated; cannor reuse their extra memory\n", __func__);
        // A row's step is at least 4 bytes, so a length of 0 keeps every row out of the spare
        // bytes. This case only warns and does not make the result -1.
        tmaps_extra_len = 0;
    }
    for (int i = memory_table_entries(mem_table) - 1; i >= 0; i--) {
        MemGame &row = mem_table[i];
        // The mark is taken before row 17 is carved, so that row and the ones below it lie inside
        // the scratch area wherever they come from the engine block. Filling the scratch area
        // overwrites their contents.
        if (i == MemG_COL_COLUMNS && engine_mem_alloc_ptr != nullptr)
            scratch_pos = engine_mem_alloc_ptr + totlen;
        // A row that already has a buffer keeps it and takes no bytes; reset_memory_table clears
        // Buffer so that rows are carved afresh.
        if (row.Buffer != nullptr)
            continue;
        u32 size = row.N * row.ItemSize;
        // Rounds to a multiple of 4 and leaves 1 to 4 bytes of padding: 101 bytes take 104, and 40
        // take 44.
        u32 step = (size + 4) & ~3u;
        // The spare bytes go to whichever row fits first in this backward walk, and a row too
        // large for the rest does not stop later, smaller ones. Template-object rows are kept in
        // the engine block. The shared pointer and length move on with each row placed.
        if (step <= tmaps_extra_len && !mem_game_index_is_prim(i)) {
            row.Buffer = tmaps_extra_buf;
            tmaps_extra_buf += step;
            tmaps_extra_len -= step;
        } else if (engine_mem_alloc_ptr != nullptr) {
            row.Buffer = engine_mem_alloc_ptr + totlen;
            totlen += step;
            // Checked after the step is added but before the array is used, so an overrun shows up
            // here and not as overwritten data.
            LQASSERT(totlen <= engine_mem_alloc_size, "../../src/game_data");
        } else {
            // No block to carve from: the array stays without memory.
            continue;
        }
        mem_game_set_ptr(row.BufferPtr, row.Buffer);
    }
    // The scratch area ends in front of the outro data and the string pool:
    // those live for the whole run, while a map or a movie fills the scratch
    // area to its end.
    u8 *scratch_end = nullptr;
    if (scratch_pos != nullptr) {
        if (!(engine_mem_alloc_ptr + engine_mem_alloc_size > scratch_pos))
            LqAssertFail("(ubyte *)engine_mem_alloc_ptr + engine_mem_alloc_size > p", "../../src/game_data",
                         __LINE__);
        // The size is compared before subtracting, so the end cannot land in front of the block.
        if (engine_mem_alloc_size > ENGINE_MEM_OUTRO_SIZE + ENGINE_MEM_STRINGS_SIZE)
            scratch_end =
                engine_mem_alloc_ptr + engine_mem_alloc_size - ENGINE_MEM_OUTRO_SIZE - ENGINE_MEM_STRINGS_SIZE;
        // An end at or before the start means there is no room; without this the unsigned size
        // below would wrap to a huge value.
        if (scratch_end != nullptr && scratch_end <= scratch_pos)
            scratch_end = nullptr;
    }
    if (scratch_end != nullptr) {
        scratch_malloc_mem = scratch_pos;
        scratch_malloc_size = (u32)(scratch_end - scratch_pos);
    } else {
        LqWarnLog("KRVN: %s: Memory for scratch_malloc not prepared\n", __func__);
        scratch_malloc_mem = nullptr;
        scratch_malloc_size = 0;
        result = -1;
    }
    // Clears the first two sort sprites, at 16 bytes each.
    if (game_sort_sprites != nullptr)
        LqMemorySet(game_sort_sprites, 0, 32);
    // The buffer has storage of its own, yet it is offered only when the prim_objects row got
    // memory; otherwise start-up counts as failed.
    scratch_buf1 = mem_table[MemG_PRIM_OBJECTS].Buffer != nullptr ? scratch_buf1_mem : nullptr;
    scratch_buf1_size = scratch_buf1 != nullptr ? SCRATCH_BUF1_SIZE : 0;
    if (scratch_buf1 == nullptr) {
        LqWarnLog("KRVN: %s: Memory for scratch_buf1 not prepared\n", __func__);
        result = -1;
    }
    // Setting exit_game makes the loop in game_process end before it runs a turn.
    if (result == -1)
        exit_game = 1;
    return result;
}

// Call this after adjust_memory_use, or the limits hold the capacities from before "-w" was
// applied. A capacity of 0 fails the assertion.
int propagate_memory_sizes()
{
    screen_points_limit = mem_game[MemG_SCREEN_POINT_POOL].N;
    LQASSERT(screen_points_limit > 0, "../../src/game_data");
    draw_items_limit = mem_game[MemG_DRAW_LIST].N;
    LQASSERT(draw_items_limit > 0, "../../src/game_data");
#define PROPAGATE_LIMIT(limit, var) \
    do { \
        limit = (u32)get_memory_ptr_allocated_count((void **)&var); \
        LQASSERT(limit > 0, "../../src/game_data"); \
    } while (0)
    // These limits look their row up by pointer variable, so they do not depend on its index.
    PROPAGATE_LIMIT(sort_lines_limit, game_sort_lines);
    PROPAGATE_LIMIT(sort_sprites_limit, game_sort_sprites);
    PROPAGATE_LIMIT(floor_tiles_limit, game_floor_tiles);
    PROPAGATE_LIMIT(game_textures_limit, game_textures);
    PROPAGATE_LIMIT(face_textures_limit, game_face_textures);
    PROPAGATE_LIMIT(game_anim_tmaps_limit, game_anim_tmaps);
    PROPAGATE_LIMIT(game_object_points_limit, game_object_points);
    PROPAGATE_LIMIT(game_object_faces3_limit, game_object_faces3);
    PROPAGATE_LIMIT(game_object_faces4_limit, game_object_faces4);
    PROPAGATE_LIMIT(game_normals_limit, game_normals);
    PROPAGATE_LIMIT(game_objects_limit, game_objects);
    PROPAGATE_LIMIT(game_special_obj_faces3_limit, game_special_obj_faces3);
    PROPAGATE_LIMIT(game_special_obj_faces4_limit, game_special_obj_faces4);
    PROPAGATE_LIMIT(prim_object_faces3_limit, prim_object_faces3);
    PROPAGATE_LIMIT(prim_object_faces4_limit, prim_object_faces4);
    PROPAGATE_LIMIT(game_col_vects_limit, game_col_vects);
    PROPAGATE_LIMIT(game_col_vects_list_limit, game_col_vects_list);
    PROPAGATE_LIMIT(game_commands_limit, game_commands);
#undef PROPAGATE_LIMIT
    return 1;
}

void init_things_memory_with_user_heap()
{
    // Without a heap, things and sthings keep the values they had.
    if (game_user_heap == nullptr) {
        LqErrorLog("KRVN: %s: User heap not allocated; thing pools not placed\n", __func__);
        return;
    }
    // The cleared range ends at 34,000 + 258,000 = 292,000, just inside the heap's 292,228 bytes;
    // a larger pool needs a larger user_heap row.
    LqMemorySet(game_user_heap + USER_HEAP_POOLS_START, 0, USER_HEAP_POOLS_SIZE);
    // Both pointers get the same address, 90,000 bytes into the cleared range, which leaves
    // cleared room on either side of it.
    u8 *thing0 = game_user_heap + USER_HEAP_THING0_OFFSET;
    things = reinterpret_cast<Thing *>(thing0);
    sthings = reinterpret_cast<SimpleThing *>(thing0);
}

void reset_memory_table()
{
    for (int i = 0; i < MemG_COUNT; i++) {
        // The defaults come from mem_game_counts because adjust_memory_use may have replaced N.
        mem_game[i].N = mem_game_counts[i].count;
        mem_game[i].Buffer = nullptr;
        // Clears the array's own pointer variable too, so no array still points into the old
        // block. The block's pointer and size, the limits and the thing pointers are not touched.
        mem_game_set_ptr(mem_game[i].BufferPtr, nullptr);
    }
    scratch_malloc_mem = nullptr;
    scratch_malloc_size = 0;
    scratch_buf1 = nullptr;
    scratch_buf1_size = 0;
}
