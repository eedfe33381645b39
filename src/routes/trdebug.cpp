// Debug output of the walk meshes: text dumps, the mesh picture, the old
// route-search bars and the level-start dump.
#include "trdebug.h"

#include <new>

#include "display.h"
#include "engine_records.h"
#include "game.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqpng.h"
#include "lqscreen.h"
#include "map.h"
#include "memory_table.h"
#include "collision.h"
#include "renderer.h"
#include "pathfind.h"
#include "thing_debug.h"
#include "trstate.h"

// Writes the loaded walk meshes, walk lists and collision data to the log, saves each mesh as a
// paletted picture, and draws two columns of on-screen bars. The full dump starts in
// triangulation_debug_dump, which logs the map-wide lists and then has with_slot place mesh 1 and
// mesh 2 in turn at index 0 for dump_slot. The mesh printers and the line drawing take their
// limits from index 0 alone, so they show whichever mesh sits there. The bar routines are
// separate: calls with kind 0 count events, and a call with another kind draws the bars and clears
// the count.
u8 debug_mesh_dump;
// Optional replacements for the picture's heap. Each falls back to its default on its own, so set
// both or neither, or a block would be released by a different allocator than the one that made
// it. The allocator must report failure with a null.
u8 *(*trdebug_picture_alloc)(u32 size);
void (*trdebug_picture_free)(u8 *p);

namespace {

// The picture is larger than what the engine leaves of the base library's
// memory: it comes from the C++ heap, and a failure is a null.
u8 *picture_alloc_default(u32 size)
{
    return new (std::nothrow) u8[size];
}

void picture_free_default(u8 *p)
{
    // Pairs with the array new in picture_alloc_default.
    delete[] p;
}

// The walk list header of a face, 0 when it has none or is not in use.
u16 face_walk_header(s32 face)
{
    // The sign selects the table: 7 reads entry 7 of game_object_faces3, -7 reads entry 7 of
    // game_object_faces4. Face 0 belongs to neither and yields 0.
    if (face > 0) {
        if (game_object_faces3 == nullptr || (u32)face >= next_object_face3 || (u32)face >= game_object_faces3_limit)
            return 0;
        return game_object_faces3[face].Dim;
    }
    if (face < 0) {
        if (game_object_faces4 == nullptr || (u32)-face >= next_object_face4 || (u32)-face >= game_object_faces4_limit)
            return 0;
        return game_object_faces4[-face].Dim;
    }
    return 0;
}

bool mesh_point_ok(s32 p)
{
    // The range test comes first so that point_ptr is not used with an index outside the mesh.
    return p >= 0 && p < triangulation[0].max_Points && point_ptr(p)->y != POINT_UNALLOCATED_MARK;
}

// Triangles below the capacity that are in use with corners in use.
bool mesh_tri_drawable(s32 t)
{
    // The index t is not checked here; callers keep it from 0 up to max_Triangles.
    const TrTriangle *p_tri = tri_ptr(t);
    if (p_tri->solid == TRSOLID_FREE)
        return false;
    for (s32 k = 0; k < 3; k++) {
        if (!mesh_point_ok(p_tri->point[k]))
            return false;
    }
    return true;
}

// Must hold before the loops over index 0, because the limits in the record say nothing about
// whether the arrays exist.
bool mesh_present(void)
{
    return triangulation_arrays[0].Triangles != nullptr && triangulation_arrays[0].Points != nullptr;
}

// Runs fn with mesh slot `slot` as the current mesh and puts slot 0 back.
void with_slot(s32 slot, void (*fn)(s32 slot))
{
    // The selected mesh is already at index 0, so fn runs on it directly and nothing is copied.
    if (slot == selected_triangulation_no) {
        fn(slot);
        return;
    }
    // Record and array pointers are saved and swapped as a pair, since limits from one mesh with
    // arrays from another would send the loops out of range. Whatever fn changes in the record at
    // index 0 is dropped by the restore, and selected_triangulation_no keeps its value meanwhile,
    // so fn should only read.
    const Triangulation rec = triangulation[0];
    const TrSlotArrays arrays = triangulation_arrays[0];
    triangulation[0] = triangulation[slot];
    triangulation_arrays[0] = triangulation_arrays[slot];
    fn(slot);
    triangulation[0] = rec;
    triangulation_arrays[0] = arrays;
}

void dump_slot(s32 slot)
{
    LqSyncLog("KRVN: %s: triangulation %d: %d triangles, %d points\n", "triangulation_debug_dump", (int)slot,
        (int)triangulation[0].count_Triangles, (int)triangulation[0].count_Points);
    print_triangulation();
    // Holds "mesh", up to three digits and the terminator; the dump passes only 1 and 2.
    char base[8];
    snprintf(base, sizeof(base), "mesh%d", (int)slot);
    char fname[LQ_FILE_PATH_LEN];
    LqPrepareImageFilename(fname, base, "png");
    if (save_triangulation_png(fname) == 1)
        LqSyncLog("KRVN: %s: triangulation %d saved to \"%s\"\n", "triangulation_debug_dump", (int)slot, fname);
}

} // namespace

void print_walk_items_for_face(s32 face)
{
    u16 header = face_walk_header(face);
    // Header 0 means the face has no list, so entry 0 of game_walk_headers is not read.
    if (header == 0 || game_walk_headers == nullptr || game_walk_items == nullptr || header >= next_walk_header)
        return;
    const WalkHeader *p_head = &game_walk_headers[header];
    for (u32 i = 0; i < p_head->Count; i++) {
        // The sum is formed in 32 bits, so a start near the top of a 16-bit range cannot wrap to a
        // low item and slip past the limit test below.
        u32 item = (u32)p_head->StartItem + i;
        if (item >= next_walk_item)
            break;
        LqSyncLog("KRVN: %s: face %d walkface %d\n", "print_walk_items_for_face", (int)face,
            (int)game_walk_items[item]);
    }
}

void print_walk_items(void)
{
    // Entry 0 is skipped because face 0 carries no sign to tell the two tables apart. The table
    // pointer is tested in the loop condition, so a missing table gives no passes.
    for (u32 face = 1; game_object_faces3 != nullptr && face < next_object_face3 && face < game_object_faces3_limit;
         face++) {
        if (game_object_faces3[face].Flags & FACE_FLAG_WALKABLE)
            print_walk_items_for_face((s32)face);
    }
    for (u32 face = 1; game_object_faces4 != nullptr && face < next_object_face4 && face < game_object_faces4_limit;
         face++) {
        // Negated to tell print_walk_items_for_face that the index is into game_object_faces4.
        if (game_object_faces4[face].Flags & FACE_FLAG_WALKABLE)
            print_walk_items_for_face(-(s32)face);
    }
}

void print_mapel_collision_columns(void)
{
    if (game_my_big_map == nullptr || game_col_columns == nullptr)
        return;
    for (s32 x = 0; x < MAP_TILE_WIDTH; x++) {
        for (s32 z = 0; z < MAP_TILE_HEIGHT; z++) {
            // Only the low 12 bits are the column index, with 0 for no column: 0x3005 gives column
            // 5.
            u32 col = map_element(x, z)->ColumnHead & 0xFFF;
            if (col == 0)
                continue;
            if (col >= next_col_column || col >= game_col_columns_limit) {
                LqSyncLog("KRVN: %s: %02d,%02d column %u beyond the %u made\n", "print_mapel_collision_columns",
                    (int)x, (int)z, (unsigned)col, (unsigned)next_col_column);
                continue;
            }
            const ColColumn &c = game_col_columns[col];
            LqSyncLog("KRVN: %s: %02d,%02d qbits %04x %04x %04x %04x\n", "print_mapel_collision_columns", (int)x,
                (int)z, (unsigned)c.QBits[0], (unsigned)c.QBits[1], (unsigned)c.QBits[2], (unsigned)c.QBits[3]);
        }
    }
}

void print_collision_vects(void)
{
    if (game_my_big_map == nullptr || game_col_vects_list == nullptr || game_col_vects == nullptr)
        return;
    for (s32 x = 0; x < MAP_TILE_WIDTH; x++) {
        for (s32 z = 0; z < MAP_TILE_HEIGHT; z++) {
            // The cast keeps the head within 0..65535 before it widens to 32 bits. Entry 0 ends
            // the list.
            u32 e = (u16)map_element(x, z)->ColHead;
            // A list holds each entry once: a longer walk has a loop.
            for (u32 steps = 0; e != 0 && steps < game_col_vects_list_limit; steps++) {
                // A bad index ends the walk for this tile only; the remaining tiles are still
                // listed.
                if (e >= game_col_vects_list_limit)
                    break;
                const ColVectList &ent = game_col_vects_list[e];
                if (ent.Vect >= game_col_vects_limit)
                    break;
                const ColVect &v = game_col_vects[ent.Vect];
                LqSyncLog("KRVN: %s: %02d,%02d ColVectList Obj %d Vect %d Face %hd P1=%hd,%hd,%hd P2=%hd,%hd,%hd\n",
                    "print_collision_vects", (int)x, (int)z, (int)ent.Owner, (int)ent.Vect, v.Face, v.X1, v.Y1, v.Z1,
                    v.X2, v.Y2, v.Z2);
                // The bits outside the mask are not part of the link and must be removed before
                // the value serves as an index.
                e = ent.Next & COLVL_NEXT_MASK;
            }
        }
    }
}

void print_triangulation_points(void)
{
    if (!mesh_present())
        return;
    for (s32 p = 0; p < triangulation[0].max_Points; p++) {
        if (mesh_point_ok(p))
            LqSyncLog("KRVN: %s: Pt(%d,%d)\n", "print_triangulation_points", (int)point_ptr(p)->x,
                (int)point_ptr(p)->y);
    }
}

void print_triangulation_trigs(void)
{
    if (!mesh_present())
        return;
    for (s32 t = 0; t < triangulation[0].max_Triangles; t++) {
        // Also proves the three corner indices, which the point lookups below depend on.
        if (!mesh_tri_drawable(t))
            continue;
        const TrTriangle *p_tri = tri_ptr(t);
        const TrPoint &a = *point_ptr(p_tri->point[0]), &b = *point_ptr(p_tri->point[1]),
                      &c = *point_ptr(p_tri->point[2]);
        LqSyncLog("KRVN: %s: Tri pt0(%d,%d) pt1(%d,%d) pt2(%d,%d) jump=%d, solid=%d, enter=0x%x\n",
            "print_triangulation_trigs", (int)a.x, (int)a.y, (int)b.x, (int)b.y, (int)c.x, (int)c.y,
            (int)p_tri->jump, (int)p_tri->solid, (unsigned)p_tri->enter);
    }
}

void print_triangulation(void)
{
    print_triangulation_points();
    print_triangulation_trigs();
}

void draw_triangulation_palette(u8 *palette)
{
    // Sixteen ramps of sixteen colours; -1 a ramp's own level, 63 full.
    static const s8 ramps[16][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {-1, -1, 0}, {-1, 0, -1}, {0, -1, -1},
        {-1, 63, 0}, {63, -1, 0}, {-1, 0, 63}, {63, 0, -1}, {0, -1, 63}, {0, 63, -1}, {-1, 63, 63}, {63, -1, 63},
        {63, 63, -1}, {-1, -1, -1}};
    for (s32 k = 0; k < 16; k++) {
        for (s32 i = 0; i < 16; i++) {
            // Colour number 16 * k + i, three bytes each, 768 bytes in all. For k = 6, i = 5 the
            // colour is 101 at byte 303, and ramp {-1, 63, 0} gives 20, 63, 0. A ramp's own level
            // ends at 60, from 4 * 15. Colour 0 comes out black, which is the background of the
            // cleared picture.
            u8 *rgb = &palette[3 * (16 * k + i)];
            for (s32 c = 0; c < 3; c++)
                rgb[c] = (u8)(ramps[k][c] < 0 ? 4 * i : ramps[k][c]);
        }
    }
}

void draw_triangulation_debug(s32 x0, s32 y0, s32 shift)
{
    lqDisplay.DrawFlags = 0;
    // A shift outside this range would be undefined or meaningless for 32-bit coordinates. The
    // draw flags have been reset by then even when nothing is drawn.
    if (!mesh_present() || shift < 0 || shift > 30)
        return;
    for (s32 t = 0; t < triangulation[0].max_Triangles; t++) {
        if (!mesh_tri_drawable(t))
            continue;
        const TrTriangle *p_tri = tri_ptr(t);
        s32 px[3], py[3];
        for (s32 k = 0; k < 3; k++) {
            px[k] = x0 + (point_ptr(p_tri->point[k])->x >> shift);
            py[k] = y0 + (point_ptr(p_tri->point[k])->y >> shift);
        }
        // Corners on the left and top move in a pixel, so that the lines of
        // neighbouring triangles do not cover each other.
        s32 minx = px[0] < px[1] ? px[0] : px[1], miny = py[0] < py[1] ? py[0] : py[1];
        minx = px[2] < minx ? px[2] : minx;
        miny = py[2] < miny ? py[2] : miny;
        // The minimums are fixed before any corner moves, so corners sharing an edge move
        // together: x of 10, 20, 10 becomes 11, 20, 11.
        for (s32 k = 0; k < 3; k++) {
            if (px[k] == minx)
                px[k]++;
            if (py[k] == miny)
                py[k]++;
        }
        for (s32 e = 0; e < 3; e++) {
            s32 f = MOD3[e + 1];
            // Bit e of enter belongs to the edge that starts at corner e. With enter = 5, edges 0
            // and 2 get the open colour and edge 1 the closed one.
            u8 colour = (p_tri->enter & (1 << e)) ? TRDEBUG_COLOUR_OPEN : TRDEBUG_COLOUR_CLOSED;
            LqDrawLine(px[e], py[e], px[f], py[f], colour);
        }
    }
}

// Redirects the engine's drawing into buf for one call. The buffer needs a byte for each pixel of
// width by height, and the backup must be loaded again before returning, or later drawing would
// still land in buf.
void draw_triangulation_debug_image(u8 *buf, s32 x0, s32 y0, s32 width, s32 height, s32 shift)
{
    ScreenBufBkp bkp;
    screen_switch_to_custom_buffer(&bkp, buf, width, height);
    draw_triangulation_debug(x0, y0, shift);
    screen_load_backup_buffer(&bkp);
}

// Returns -1 when memory runs out, otherwise the result of LqPngSavePlain, where dump_slot takes 1
// as saved. A missing mesh still produces a picture, with only the background in it.
s32 save_triangulation_png(const char *fname)
{
    const u32 image_size = (u32)TRDEBUG_PICTURE_SIZE * (u32)TRDEBUG_PICTURE_SIZE;
    u8 *(*alloc)(u32) = trdebug_picture_alloc ? trdebug_picture_alloc : picture_alloc_default;
    void (*release)(u8 *) = trdebug_picture_free ? trdebug_picture_free : picture_free_default;
    u8 *palette = alloc(TRDEBUG_PALETTE_SIZE);
    u8 *image = alloc(image_size);
    if (palette == nullptr || image == nullptr) {
        LqErrorLog("KRVN: %s: %s: no memory for the %u-byte picture, not saved\n", "save_triangulation_png", fname,
            (unsigned)image_size);
        // One of the two blocks may have been obtained, so each is released on its own and a
        // replacement release function is not handed a null.
        if (palette != nullptr)
            release(palette);
        if (image != nullptr)
            release(image);
        return -1;
    }
    // Must precede the drawing, which sets only the pixels on the lines.
    LqMemorySet(image, 0, image_size);
    draw_triangulation_palette(palette);
    draw_triangulation_debug_image(image, TRDEBUG_PICTURE_ORIGIN, TRDEBUG_PICTURE_ORIGIN, TRDEBUG_PICTURE_SIZE,
        TRDEBUG_PICTURE_SIZE, TRDEBUG_PICTURE_SHIFT);
    s32 ret = LqPngSavePlain(fname, image, TRDEBUG_PICTURE_SIZE, TRDEBUG_PICTURE_SIZE, palette, 1);
    release(image);
    release(palette);
    return ret;
}

// The old bar overlays, from before the bars scaled with the screen: the
// route searches in a column at the right, the navigation requests in a
// column just left of it.
void ASM_count_fnavs(s32 kind)
{
    if (kind == 0) {
        // Marks past the array are counted but not stored. The count stops at 0xFFFF, so it cannot
        // wrap round and start overwriting the first marks.
        if (word_1DC898 < DEBUG_FNAV_MARKS)
            byte_1DC89C[word_1DC898] = (u8)kind;
        if (word_1DC898 < 0xFFFF)
            word_1DC898++;
        return;
    }
    if (ingame.Flags & GamF_NavDisplay) {
        // The count may exceed the stored marks, so the drawing is limited to those that were.
        const u32 shown = (word_1DC898 < DEBUG_FNAV_MARKS) ? word_1DC898 : (u32)DEBUG_FNAV_MARKS;
        for (u32 i = 0; i < shown; i++) {
            u8 colour = colour_lookup[byte_1DC89C[i] ? 3 : 2];
            if (lqDisplay.ScreenMode == 1)
                thing_debug_draw.box(291, (342 - 12 * (s32)i) / 2, 23, 3, colour);
            else
                thing_debug_draw.box(582, 342 - 12 * (s32)i, 46, 6, colour);
        }
    }
    // Cleared even when the display flag is off, so that counts do not pile up until it is
    // switched on.
    word_1DC898 = 0;
}

void ASM_navi_onscreen_debug(s32 kind)
{
    if (kind == 0) {
        if (word_1DC8CE < 0xFFFF)
            word_1DC8CE++;
        return;
    }
    if (ingame.Flags & GamF_NavDisplay) {
        // Bars above the top of the screen are not drawn.
        for (u32 i = 0; i < word_1DC8CE && 12 * i <= 340; i++) {
            if (lqDisplay.ScreenMode == 1)
                thing_debug_draw.box(290, (340 - 12 * (s32)i) / 2, 25, 5, colour_lookup[4]);
            else
                thing_debug_draw.box(580, 340 - 12 * (s32)i, 50, 10, colour_lookup[4]);
        }
    }
    word_1DC8CE = 0;
    count_fnavs(1);
}

void triangulation_debug_dump(void)
{
    print_walk_items();
    print_mapel_collision_columns();
    print_collision_vects();
    // Index 0 is the working place the others are copied into, so it is not dumped under a number
    // of its own.
    for (s32 slot = 1; slot <= 2; slot++)
        with_slot(slot, dump_slot);
}
