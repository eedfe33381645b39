// 3D world and renderer: what the rest of the game calls.
#pragma once
#include "lqtypes.h"
#include "engincam.h"
#include "enginprim.h"
#include "engintxtr.h"

#define COLOUR_LOOKUP_LEN 16
enum ColourLookupEntries {
    COLOUR_BLINK_YELLOW = 11,  // yellow and black, one step a turn
    COLOUR_BLINK_RED = 12,     // red and white
};
// Interface colours: 0 black, 1 white, 2 red, 3 green, 4 blue, 5 yellow,
// 6 cyan, 7 magenta, 8..10 greys, 11 and 12 blinking.
extern u8 colour_lookup[COLOUR_LOOKUP_LEN];
extern u8 colour_mix_lookup[12];
extern u8 colour_sel_grey[4], colour_sel_green[4], colour_sel_blue[4], colour_sel_red[4], colour_sel_purple[4];
extern s32 unkn_changing_color_counter1;
// Brightness offset of the display palette, -63 .. 63.
extern s16 momentary_brightness;
// A render value the host sets to 0 in `load_prim_quad`; nothing reads it.
extern s32 data_1c8428;
extern u8 engine_render_lights;
extern const char *primvehobj_fname;

// Sprite and animation data loaded whole at start-up (raw file images).
extern u8 *m_sprites_data, *m_sprites_data_end;
extern u8 *m_sprites, *m_sprites_end;
extern u8 *melement_ani, *mele_ani_end;
extern u8 *nstart_ani, *nstart_ani_end;
extern u8 *frame, *frame_end;

void FIRE_init();
void setup_color_lookups();
void palette_apply_brightness(u8 *palette);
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
// Whether a triangle (above 0) or quad (below 0) face blocks walking.
TqBool face_is_blocking_walk(s16 face);

// --- Needed by the display glue.
void change_brightness_from_normal(s16 delta);

// --- Needed by the collision code (its debug overlay).
void draw_line_transformed_at_ground(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour);
void draw_number_transformed_at_ground(s32 x, s32 z, s32 number);
// --- Needed by the people: lighting of things and debug text in the view.
struct Thing;
void calc_lighting(Thing *p_thing);
void process_lighting_unkn1(Thing *p_thing);
void draw_text_transformed(s32 x, s32 y, s32 z, const char *text);

// --- Needed by the thing debug panel: a label at a map point's ground.
void draw_text_transformed_at_ground(s32 x, s32 z, const char *text);
// --- Needed by the buildings and the trains.
// Bit 0x2: every collapsing building leaves a crater (and sprites drift).
extern u32 render_floor_flags;
// Horizontal radius of an object from its points.
s32 func_4225c(u16 object);

// --- Needed by the rules file: size limits of the rain, snow and star
// drawing, which "rules.ini" sets.
extern s16 rain_drop_max_width, snow_flake_max_size, star_max_size;

// --- Needed by level start: the scene effect's strength, the render origin,
// the shield frames, the rain, the sprite shadows and the map lights.
extern s16 gamep_scene_effect_intensity;
// Map x and z of the drawn floor's corner, set by `ASM_init_engine` and each floor draw.
extern s16 word_19CC64, word_19CC66;
void shield_frames_init(void);
void scene_post_effect_rain_init(void);
void generate_shadows_for_multicolor_sprites(void);
void map_lights_update(void);
void ASM_map_lights_update(void);
// --- Needed by the mission flow: bit 0x1 is cleared when the outro starts.
extern u32 unkn_flags_01;
// --- Needed by the mission view's frame and the floor.
struct TqPolyPoint;
extern s32 stat_drawlist_faces, stat_drawexec_faces;
void reset_drawlist_stats();
void screen_position_face_render_callback(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3,
    u16 face, u8 type);
void screen_sorted_sprite_statc_render_callback(u16 sprite);
void screen_sorted_sprite_persn_render_callback(u16 sprite);
void screen_position_face_render_null_callback(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3,
    u16 face, u8 type);
void screen_sorted_sprite_render_null_callback(u16 sprite);
// Shade of a quick-light chain.
s32 cummulate_shade_from_quick_lights(u16 light);
void draw_background_stars();
// Draws one thing; the next thing of its cell's chain, or -9999 for an index
// outside both pools.
s16 draw_thing_object(s16 tng_idx);
// A temporary light at fine-unit x, y, z for `lifetime` turns: intensity plus
// a random part below extra; 0 when no simple thing is free.
s16 create_temp_light(s32 x, s32 y, s32 z, s16 intensity, s16 extra, s16 lifetime);
// --- Needed by the HUD: grey translucent sprites at low_trans_grey_brightness,
// the two tables of the translucent HUD line (each colour's brightness
// 0..63, and a limit that keeps a sum within 0..63), and the mission's text
// lines.
struct TqSprite;
extern s32 low_trans_grey_brightness;
extern u8 low_trans_grey_pal_bright[256];
extern u8 low_trans_grey_bright_limit[256];
s32 ApSpriteDrawLowTransGreyRemap(s32 x, s32 y, const TqSprite *spr, const u8 *table);
s32 ApSpriteDrawScaledLowTransGreyRemap(s32 x, s32 y, const TqSprite *spr, s32 w, s32 h, const u8 *table);
void LowTransGrey_InitPaletteBright();
void LowTransGrey_InitBrightLimitTable();
u8 AppTextDrawMissionChatMessage(s32 x, s32 *y, u8 plyr, u8 counter, const char *text);
u8 AppTextDrawMissionStatus(s32 x, s32 y, const char *text);
