// 3D world and renderer: what the rest of the game calls.
#pragma once
#include "lqtypes.h"

#define TEXTURE_PAGE_SIZE 65536
// Capacity of `vec_tmap`; the last entry stays null to end the list.
#define TEXTURE_PAGES_MAX 32

// Texture pages, ended by a null entry.
extern u8 *vec_tmap[TEXTURE_PAGES_MAX + 1];
extern u8 *tmaps_extra_buf;
extern u32 tmaps_extra_len;

// Interface colours: 0 black, 1 white, 2 red, 3 green, 4 blue, 5 yellow,
// 6 cyan, 7 magenta, 8..10 greys.
extern u8 colour_lookup[11];

extern s32 engn_xc, engn_yc, engn_zc;
extern s32 engn_cam_yaw, engn_cam_tilt;
extern s16 momentary_brightness;
extern s32 unkn2_pos_x, unkn2_pos_y, unkn2_pos_z;
extern s32 data_1c8428;
extern s32 prim_unknprop01;
extern u8 engine_render_lights;
extern const char *primvehobj_fname;

// Sprite and animation data loaded whole at start-up (raw file images).
extern u8 *m_sprites_data, *m_sprites_data_end;
extern u8 *m_sprites, *m_sprites_end;
extern u8 *melement_ani, *mele_ani_end;
extern u8 *nstart_ani, *nstart_ani_end;
extern u8 *frame, *frame_end;

int alloc_texturemaps(int count);
void free_texturemaps();
void FIRE_init();
void setup_color_lookups();
void read_primveh_obj(const char *fname, int flag);
void read_textwalk();
void show_game_engine();
void gproc3_unknsub2();
void update_unkn_changing_colors();
void scene_post_effect_prepare();
void draw_text(s16 x, s16 y, const char *text, u8 colour);

// --- What the thing world calls (appended by the thing world).
void shield_frames_cycle(void);
void unkn_update_lights(void);
void quick_light_unkn_func_04(s16 a, s16 b, s16 c, s16 d);
// Makes a temporary full light at a map point with its links; the newest
// light is next_full_light - 1.
void quick_light_unkn_func_05(s16 x, s16 y, s16 z, s16 intensity);
extern u16 next_full_light;
void set_nuclear_shade_point(s32 x, s32 y, s32 z);
// Walk class bits of a floor texture (bit 0x2 water).
u16 get_my_texture_bits(u16 texture);
// Whether a triangle (above 0) or quad (below 0) face blocks walking.
TqBool face_is_blocking_walk(s16 face);
TqBool my_texture_is_only_using_index(u16 texture, u16 cell);

// --- Appended by the display glue.
// The view's scale and the size in cells of the drawn area.
extern s16 overall_scale;
extern s16 render_area_a, render_area_b;
extern s16 user_zoom_min, user_zoom_max;
s32 get_overall_scale_min();
s32 get_render_area_for_zoom(s16 zoom);
void change_brightness_from_normal(s16 delta);

// --- Appended by the collision code (its debug overlay).
// A point to project: relative to the camera on input (X3d, Y3d, Z3d); the
// screen position X, Y and the clip flags on output.
struct EnginePoint {
    s32 X;
    s32 Y;
    s32 X3d;
    s32 Y3d;
    s32 Z3d;
    u8 Flags;
};
EnginePoint *transform_point(EnginePoint *p_point);
void draw_line_transformed_at_ground(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour);
void draw_number_transformed_at_ground(s32 x, s32 z, s32 number);
// --- Appended by the people: lighting of things and debug text in the view.
struct Thing;
void calc_lighting(Thing *p_thing);
void process_lighting_unkn1(Thing *p_thing);
void draw_text_transformed(s32 x, s32 y, s32 z, const char *text);
