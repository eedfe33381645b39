// Sprite sets of the interface: the HUD panel pieces, the mission and menu
// pointers, the menu and weapon icons, the menu panel pieces, six fonts and
// the multicolour person sprites. Each set is a ".tab" of 6-byte records in
// an entry area and a ".dat" of row-coded pixels in a data area; a set is
// drawable between its set-up (which builds its descriptors beside the
// records) and its reset.
//
// Fixed-area sets (pointers, HUD panel, small font, multicolour sprites)
// live in areas that the start-up load table sizes; the front end's sets are
// placed one after another in a buffer it provides.
#pragma once
#include "lqtypes.h"
#include "renderer.h"

struct TqSprite;
struct TqSpriteSet;

// Least entry counts of the sets' entry areas.
enum SpriteSetMinimum : u32 {
    SPRSET_MIN_POINTERS = 10,
    SPRSET_MIN_POP = 150,
    SPRSET_MIN_FE_ICONS = 170,
    SPRSET_MIN_WEPICONS = 34,
    SPRSET_MIN_FE_MOUSE = 15,
    SPRSET_MIN_FEPANEL = 150,
    SPRSET_MIN_FONT = 224,
};

// Data room a buffer-placed set may take per entry at detail 0; detail d
// allows (d + 1)^2 times as much.
#define SPRSET_DATA_PER_ENTRY 4096
// Bytes of the table taken when the multicolour ".tab" cannot be loaded.
#define M_SPRITES_FALLBACK_TAB_SIZE 768
// What start-up adds behind every file it loads: room the multicolour
// ".dat" may use past its area.
#define M_SPRITES_DATA_SLACK 512

// Results of the loaders.
enum SpriteLoadResult : s32 {
    SPRLOAD_FAILED = -1,
    SPRLOAD_SIZE_PROBLEM = 0,
    SPRLOAD_COMPLETE = 1,
};

// Fixed areas (start of the entry area, its end, start of the data area,
// its end) and the detail each set reached, plus one.
extern u8 *pointer_sprites, *pointer_sprites_end, *pointer_data, *pointer_data_end;
extern u16 pointer_sprites_scale;
extern u8 *pop1_sprites, *pop1_sprites_end, *pop1_data, *pop1_data_end;
extern u16 pop1_sprites_scale;
extern u8 *small_font, *small_font_end, *small_font_data, *small_font_data_end;
extern u8 *m_sprites, *m_sprites_end, *m_sprites_data, *m_sprites_data_end;
// Buffer-placed sets: entry area, its end, data start.
extern u8 *fe_icons_sprites, *fe_icons_sprites_end, *fe_icons_sprites_data;
extern u8 *wepicons_sprites, *wepicons_sprites_end, *wepicons_sprites_data;
extern u8 *fe_mouseptr_sprites, *fe_mouseptr_sprites_end, *fe_mouseptr_sprites_data;
extern u8 *fepanel_sprites, *fepanel_sprites_end, *fepanel_sprites_data;
extern u8 *small2_font, *small2_font_end, *small2_font_data;
extern u8 *small_med_font, *small_med_font_end, *small_med_font_data;
extern u8 *med_font, *med_font_end, *med_font_data;
extern u8 *med2_font, *med2_font_end, *med2_font_data;
extern u8 *big_font, *big_font_end, *big_font_data;

// One attempt: loads "<dir>/<name><style>-<detail>.tab" and ".dat" into the
// entry area and at data, storing no more than the areas hold (the data
// area ends at *data_limit). Returns 1 complete, 0 loaded with a size
// problem, -1 not loaded; unless -1, *data_limit moves to the end of the
// loaded data.
s32 load_sprites_with_detail(const char *dir, const char *name, u8 *entries, u8 *entries_end, u8 *data,
    u8 **data_limit, s16 style, s16 detail);
// Tries details max_detail down to 0; returns the result of the attempt it
// stopped at; *scale_out (when given) receives the detail reached + 1.
s32 load_any_sprites_up_to(const char *dir, const char *name, u32 min_count, u8 *entries, u8 *entries_end,
    u8 *data, u8 **data_limit, u16 *scale_out, s16 style, s16 max_detail);
// The highest detail a screen of that size allows: the largest c in 0..8
// with width >= 320 (c + 1) and height >= 180 (c + 1); 0 when none.
s16 get_panel_max_detail_for_screen_res(s32 width, s32 height);

// Buffer-placed loaders: the set goes at *pp_buf (entries, then data) and
// never past buf_end; unless it failed, *pp_buf moves behind its data.
s32 load_sprites_fe_icons(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);
s32 load_sprites_wepicons(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);
s32 load_sprites_fe_mouse_pointers(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);
s32 load_sprites_fepanel(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);
s32 load_sprites_med_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);
s32 load_sprites_big_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);
s32 load_sprites_small_med_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);
s32 load_sprites_med2_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);
s32 load_sprites_small2_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail);

// Fixed-area loaders.
s32 load_sprites_mouse_pointers_up_to(const char *dir, s16 style, s16 max_detail);
s32 load_pop_sprites_up_to(const char *dir, const char *name, s16 style, s16 max_detail);
s32 load_sprites_small_font_up_to(const char *dir, s16 max_detail);
int load_multicolor_sprites(const char *dir);

// Loads for the screen mode in use.
int load_pop_sprites_for_current_mode();
int load_small_font_for_current_ingame_mode();

// Set-up and reset of every set.
void setup_mouse_pointers();
void reset_mouse_pointers();
void setup_pop_sprites();
void reset_pop_sprites();
void setup_sprites_fe_icons();
void reset_sprites_fe_icons();
void setup_sprites_wepicons();
void reset_sprites_wepicons();
void setup_sprites_fe_mouse_pointers();
void reset_sprites_fe_mouse_pointers();
void setup_sprites_fepanel();
void reset_sprites_fepanel();
void setup_sprites_small_font();
void reset_sprites_small_font();
void setup_sprites_small2_font();
void reset_sprites_small2_font();
void setup_sprites_small_med_font();
void reset_sprites_small_med_font();
void setup_sprites_med_font();
void reset_sprites_med_font();
void setup_sprites_med2_font();
void reset_sprites_med2_font();
void setup_sprites_big_font();
void reset_sprites_big_font();
void setup_multicolor_sprites();
void reset_multicolor_sprites();

// The drawable sets, or null while a set is not set up. A font is current
// when lqFontPtr is one of the six font sets.
const TqSpriteSet *pointer_sprites_set();
const TqSpriteSet *pop1_sprites_set();
const TqSpriteSet *fe_icons_sprites_set();
const TqSpriteSet *wepicons_sprites_set();
const TqSpriteSet *fe_mouseptr_sprites_set();
const TqSpriteSet *fepanel_sprites_set();
const TqSpriteSet *small_font_set();
const TqSpriteSet *small2_font_set();
const TqSpriteSet *small_med_font_set();
const TqSpriteSet *med_font_set();
const TqSpriteSet *med2_font_set();
const TqSpriteSet *big_font_set();
const TqSpriteSet *m_sprites_set();
// Sprite n of a set up set; null when the set is missing or has no entry n.
const TqSprite *sprite_set_entry(const TqSpriteSet *set, u32 n);
// Entry n of the mission pointers made blank (nothing is shown); 1, or 0
// when the set is not set up or has no such entry.
int pointer_sprite_blank(u32 n);
