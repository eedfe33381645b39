// Debug output of the walk meshes: text dumps of the walk lists, collision
// columns and vectors and of the current mesh, a picture of the mesh with
// its edges coloured by whether they can be crossed, the old route-search
// bar overlays, and the level-start dump of the `-d m` switch.
#pragma once
#include "lqtypes.h"

enum TriangulationPicture {
    TRDEBUG_PICTURE_SIZE = 2568,     // width and height of the picture
    TRDEBUG_PICTURE_ORIGIN = 260,    // where map coordinate 0 lies
    TRDEBUG_PICTURE_SHIFT = 4,       // one pixel per 16 map units
    TRDEBUG_PALETTE_SIZE = 768,
    TRDEBUG_COLOUR_CLOSED = 15,      // an edge that cannot be crossed
    TRDEBUG_COLOUR_OPEN = 192,       // an edge that can
};

// Set by `-d m`: the level start dumps the loaded meshes.
extern u8 debug_mesh_dump;
// Where the picture's buffers come from (null: the C++ heap); a failed
// allocation answers null.
extern u8 *(*trdebug_picture_alloc)(u32 size);
extern void (*trdebug_picture_free)(u8 *p);

void print_walk_items_for_face(s32 face);
void print_walk_items(void);
void print_mapel_collision_columns(void);
void print_collision_vects(void);
void print_triangulation_points(void);
void print_triangulation_trigs(void);
void print_triangulation(void);

void draw_triangulation_palette(u8 *palette);
void draw_triangulation_debug(s32 x0, s32 y0, s32 shift);
void draw_triangulation_debug_image(u8 *buf, s32 x0, s32 y0, s32 width, s32 height, s32 shift);
// 1 written; 0 or -1 as LqPngSave, or -1 when the image cannot be allocated.
s32 save_triangulation_png(const char *fname);

// The old bar overlays: with 0 they count one route search (its byte
// recorded) or one navigation request; otherwise they draw their bars when
// the navigation display is on and reset the count. The navigation one then
// draws the route-search bars through count_fnavs(1).
void ASM_count_fnavs(s32 kind);
void ASM_navi_onscreen_debug(s32 kind);

// Dumps the map's walk lists, columns and vectors and meshes 1 and 2 to the
// log and saves a picture of each mesh in the screenshot directory; the
// selection and the meshes are left as they were.
void triangulation_debug_dump(void);
