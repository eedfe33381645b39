// Stand-in for the 3D world and renderer until its modules are written:
// each function does the least its callers rely on.
#include "renderer.h"
#include "engine_records.h"
#include "memory_table.h"

#include "display.h"
#include "lqbitfont.h"
#include "lqdraw.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqpalette.h"
#include "lqscreen.h"

u8 *vec_tmap[TEXTURE_PAGES_MAX + 1];
u8 *tmaps_extra_buf;
u32 tmaps_extra_len;
static u8 *tmaps_block;

u8 colour_lookup[11];

s32 engn_xc, engn_yc, engn_zc;
s32 engn_cam_yaw, engn_cam_tilt;
s16 momentary_brightness;
s32 unkn2_pos_x, unkn2_pos_y, unkn2_pos_z;
s32 data_1c8428;
s32 prim_unknprop01;
u8 engine_render_lights;
const char *primvehobj_fname = "qdata/primveh.obj";

u8 *m_sprites_data, *m_sprites_data_end;
u8 *m_sprites, *m_sprites_end;
u8 *melement_ani, *mele_ani_end;
u8 *nstart_ani, *nstart_ani_end;
u8 *frame, *frame_end;

int alloc_texturemaps(int count)
{
    if (count <= 0 || count > TEXTURE_PAGES_MAX)
        return -1;
    tmaps_block = (u8 *)LqMemoryAlloc((u32)(count + 2) * TEXTURE_PAGE_SIZE);
    if (tmaps_block == nullptr)
        return -1;
    // Each page starts on a 64 KiB boundary; the bytes in front of the first
    // one are spare.
    uintptr_t base = (uintptr_t)tmaps_block;
    uintptr_t first = (base + TEXTURE_PAGE_SIZE - 1) & ~(uintptr_t)(TEXTURE_PAGE_SIZE - 1);
    tmaps_extra_buf = tmaps_block;
    tmaps_extra_len = (u32)(first - base);
    for (int i = 0; i < count; i++)
        vec_tmap[i] = (u8 *)first + (size_t)i * TEXTURE_PAGE_SIZE;
    vec_tmap[count] = nullptr;
    return 1;
}

void free_texturemaps()
{
    if (tmaps_block != nullptr)
        LqMemoryFree(tmaps_block);
    tmaps_block = nullptr;
    tmaps_extra_buf = nullptr;
    tmaps_extra_len = 0;
    for (u8 *&page : vec_tmap)
        page = nullptr;
}

void FIRE_init() {}

void setup_color_lookups()
{
    static const u8 rgb[11][3] = {
        {0, 0, 0},   {63, 63, 63}, {63, 0, 0},   {0, 63, 0},   {0, 0, 63},   {63, 63, 0},
        {0, 63, 63}, {63, 0, 63},  {48, 48, 48}, {32, 32, 32}, {16, 16, 16},
    };
    if (display_palette == nullptr)
        return;
    for (int i = 0; i < 11; i++)
        colour_lookup[i] = LqPaletteFindColour(display_palette, rgb[i][0], rgb[i][1], rgb[i][2]);
}

void read_primveh_obj(const char *fname, int flag)
{
    (void)fname;
    (void)flag;
}

void read_textwalk() {}

void show_game_engine() {}

void gproc3_unknsub2() {}

void update_unkn_changing_colors() {}

void scene_post_effect_prepare() {}

void draw_text(s16 x, s16 y, const char *text, u8 colour)
{
    if (x < 0 || y < 0 || x >= lqDisplay.GraphicsScreenWidth || y >= lqDisplay.GraphicsScreenHeight ||
        lqDisplay.WScreen == nullptr || text == nullptr)
        return;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    prop_text(text, lqDisplay.WScreen + (ptrdiff_t)y * pitch + x, pitch, colour,
        lqDisplay.GraphicsScreenWidth - x, lqDisplay.GraphicsScreenHeight - y);
}

// --- Appended by the thing world.
void shield_frames_cycle(void) {}
void unkn_update_lights(void) {}
void quick_light_unkn_func_04(s16 a, s16 b, s16 c, s16 d) { (void)a, (void)b, (void)c, (void)d; }
u16 next_full_light = 1;
void quick_light_unkn_func_05(s16 x, s16 y, s16 z, s16 intensity) { (void)x, (void)y, (void)z, (void)intensity; }
void set_nuclear_shade_point(s32 x, s32 y, s32 z) { (void)x, (void)y, (void)z; }
u16 get_my_texture_bits(u16 texture)
{
    (void)texture;
    return 0;
}
TqBool my_texture_is_only_using_index(u16 texture, u16 cell)
{
    (void)texture, (void)cell;
    return false;
}

// --- Appended by the display glue.
s16 overall_scale = 256;
s16 render_area_a = 30, render_area_b = 30;
s16 user_zoom_min = 127, user_zoom_max = 260;
s32 get_overall_scale_min() { return 256; }
s32 get_render_area_for_zoom(s16 zoom)
{
    (void)zoom;
    return 30;
}
// Shifts the momentary brightness and sets the display palette with it,
// each component scaled toward black or white.
void change_brightness_from_normal(s16 delta)
{
    s32 b = momentary_brightness + delta;
    if (b < -63) b = -63;
    if (b > 63) b = 63;
    momentary_brightness = (s16)b;
    if (display_palette == nullptr)
        return;
    u8 pal[DISPLAY_PALETTE_SIZE];
    for (s32 i = 0; i < DISPLAY_PALETTE_SIZE; i++) {
        s32 c = display_palette[i] & 0x3F;
        c = (b >= 0) ? c + (63 - c) * b / 64 : c + c * b / 64;
        pal[i] = (u8)c;
    }
    LqPaletteSet(pal);
}

// --- Appended by the collision code.
EnginePoint *transform_point(EnginePoint *p_point)
{
    return p_point;
}
void draw_line_transformed_at_ground(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour)
{
    (void)x1, (void)z1, (void)x2, (void)z2, (void)colour;
}
void draw_number_transformed_at_ground(s32 x, s32 z, s32 number)
{
    (void)x, (void)z, (void)number;
}
// --- Appended by the people.
void calc_lighting(Thing *p_thing) { (void)p_thing; }
void process_lighting_unkn1(Thing *p_thing) { (void)p_thing; }
void draw_text_transformed(s32 x, s32 y, s32 z, const char *text) { (void)x, (void)y, (void)z, (void)text; }

// Faces block walking unless flagged walkable.
TqBool face_is_blocking_walk(s16 face)
{
    if (face > 0) {
        if (game_object_faces3 == nullptr || (u32)face >= game_object_faces3_limit)
            return true;
        return (game_object_faces3[face].Flags & 0x04) == 0;
    }
    if (face < 0) {
        if (game_object_faces4 == nullptr || (u32)(-face) >= game_object_faces4_limit)
            return true;
        return (game_object_faces4[-face].Flags & 0x04) == 0;
    }
    return false;
}
