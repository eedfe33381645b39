// The engine memory table: capacities of the large world and renderer arrays,
// the size of the one engine memory block, and the carving of the arrays out
// of it.
#pragma once
#include "lqtypes.h"
#include "map.h"

// Element records of the carved arrays; each belongs to the module that owns
// its array.
struct FloorTexture;
struct FaceTexture;
struct ObjectPoint;
struct ObjectFace3;
struct ObjectFace4;
struct Object;
struct QuickLight;
struct FullLight;
struct Normal;
struct AnimTmap;
struct TrafficNode;
struct LightCommand;
struct ColVectList;
struct ColVect;
struct WalkHeader;
struct FloorTile;
struct Objective;
struct ScreenPoint;
struct DrawItem;
struct SortSprite;
struct SortLine;
struct Command;
struct BezierPt;
struct LevelMisc;

// One row of the table. Lives only in memory.
struct MemGame {
    const char *Name;
    void **BufferPtr;  // the pointer variable of the array; null ends the table
    u16 ItemSize;
    u32 N;             // capacity in elements
    void *Buffer;      // set by init_memory
};

enum MemGameRows : int {
    MemG_MY_BIG_MAP = 0,
    MemG_TEXTURES,
    MemG_FACE_TEXTURES,
    MemG_OBJECT_POINTS,
    MemG_OBJECT_FACES3,
    MemG_OBJECTS,
    MemG_QUICK_LIGHTS,
    MemG_FULL_LIGHTS,
    MemG_NORMALS,
    MemG_OBJECT_FACES4,
    MemG_ANIM_TMAPS,
    MemG_TRAFFIC_NODES,
    MemG_LIGHT_COMMANDS,
    MemG_COL_VECTS_LIST,
    MemG_COL_VECTS,
    MemG_WALK_HEADERS,
    MemG_WALK_ITEMS,
    MemG_COL_COLUMNS,
    MemG_PRIM4_TEXTURES,
    MemG_PRIM_FACE_TEXTURES,
    MemG_PRIM_OBJECT_POINTS,
    MemG_PRIM_OBJECT_FACES3,
    MemG_PRIM_OBJECT_FACES4,
    MemG_PRIM_OBJECTS,
    MemG_SPECIAL_OBJ_FACES3,
    MemG_SPECIAL_OBJ_FACES4,
    MemG_FLOOR_TILES,
    MemG_USED_OBJECTIVES,
    MemG_OBJECTIVES,
    MemG_USER_HEAP,
    MemG_SCREEN_POINT_POOL,
    MemG_DRAW_LIST,
    MemG_SORT_SPRITES,
    MemG_SORT_LINES,
    MemG_COMMANDS,
    MemG_BEZIER_PTS,
    MemG_SPARE_MAP_BUFFER,
    MemG_USED_LVL_OBJECTIVES,
    MemG_LEVEL_MISCS,
    MemG_COUNT,
};

// The template-object ("prim") rows.
#define MEMG_PRIM_FIRST MemG_PRIM4_TEXTURES
#define MEMG_PRIM_LAST MemG_PRIM_OBJECTS
// Bytes at the start of the engine block kept for the campaign's objective texts.
#define ENGINE_MEM_OBJ_TEXT_SIZE 8192
// Fixed bytes added to the summed arrays for the arrays that are not summed.
#define ENGINE_MEM_FIXED_SIZE 2850000
#define ENGINE_MEM_FIXED_SIZE_LOWER 2000000
// Bytes at the end of the engine block kept for the outro data and, behind
// them, the campaign and mission string pool.
#define ENGINE_MEM_OUTRO_SIZE 40600
#define ENGINE_MEM_STRINGS_SIZE 64000
// Offsets in the user heap of the thing pools.
#define USER_HEAP_POOLS_START 34000
#define USER_HEAP_POOLS_SIZE 258000
#define USER_HEAP_THING0_OFFSET 124000

extern MemGame mem_game[MemG_COUNT + 1];

extern u32 engine_mem_alloc_size;
extern u8 *engine_mem_alloc_ptr;
// The scratch area: from where row 17 is carved to the outro data, over the
// map rows (the map file is loaded there), for the menus, movies and maps.
extern u8 *scratch_malloc_mem;
extern u32 scratch_malloc_size;
// The engine's scratch buffer: room for a 256 x 256 page or FLIC frame with
// its chunk headers and palette.
#define SCRATCH_BUF1_SIZE (65536 + 1024)
extern u8 *scratch_buf1;
extern u32 scratch_buf1_size;

// The carved arrays (the map grid's `game_my_big_map` and `game_col_columns`
// are declared in map.h).
extern FloorTexture *game_textures;
extern FaceTexture *game_face_textures;
extern ObjectPoint *game_object_points;
extern ObjectFace3 *game_object_faces3;
extern Object *game_objects;
extern QuickLight *game_quick_lights;
extern FullLight *game_full_lights;
extern Normal *game_normals;
extern ObjectFace4 *game_object_faces4;
extern AnimTmap *game_anim_tmaps;
extern TrafficNode *game_traffic_nodes;
extern LightCommand *game_light_commands;
extern ColVectList *game_col_vects_list;
extern ColVect *game_col_vects;
extern WalkHeader *game_walk_headers;
extern s16 *game_walk_items;
extern FloorTexture *prim4_textures;
extern FaceTexture *prim_face_textures;
extern ObjectPoint *prim_object_points;
extern ObjectFace3 *prim_object_faces3;
extern ObjectFace4 *prim_object_faces4;
extern Object *prim_objects;
extern ObjectFace3 *game_special_obj_faces3;
extern ObjectFace4 *game_special_obj_faces4;
extern FloorTile *game_floor_tiles;
extern Objective *game_used_objectives;
extern Objective *game_objectives;
extern u8 *game_user_heap;
extern ScreenPoint *game_screen_point_pool;
extern DrawItem *game_draw_list;
extern SortSprite *game_sort_sprites;
extern SortLine *game_sort_lines;
extern Command *game_commands;
extern BezierPt *bezier_pts;
extern u8 *spare_map_buffer;
extern Objective *game_used_lvl_objectives;
extern LevelMisc *game_level_miscs;

// Limits the loaders and the renderer check, copied from the table.
extern u32 screen_points_limit;
extern u32 draw_items_limit;
extern u32 sort_lines_limit;
extern u32 sort_sprites_limit;
extern u32 floor_tiles_limit;
extern u32 game_textures_limit;
extern u32 face_textures_limit;
extern u32 game_anim_tmaps_limit;
extern u32 game_object_points_limit;
extern u32 game_object_faces3_limit;
extern u32 game_object_faces4_limit;
extern u32 game_normals_limit;
extern u32 game_objects_limit;
extern u32 game_special_obj_faces3_limit;
extern u32 game_special_obj_faces4_limit;
extern u32 prim_object_faces3_limit;
extern u32 prim_object_faces4_limit;
extern u32 game_col_vects_limit;
extern u32 game_col_vects_list_limit;
extern u32 game_commands_limit;

// Applies "-w" to the capacities and computes `engine_mem_alloc_size`.
void adjust_memory_use();
// Carves the arrays out of the engine block (small ones out of the spare bytes
// in front of the texture pages); 1, or -1 when something was missing (then
// `exit_game` is set).
int init_memory(MemGame *mem_table);
int propagate_memory_sizes();
int memory_table_entries(const MemGame *mem_table);
int get_memory_ptr_index(void **mptr);
s32 get_memory_ptr_allocated_count(void **mptr);
TqBool mem_game_index_is_prim(int idx);
// Placed by the engine memory table: clears the pool block in the user heap
// and points `things` and `sthings` at it.
void init_things_memory_with_user_heap();
// Puts the table back to its start state: default capacities, no buffers.
void reset_memory_table();
