// The audio and graphics pages of the system menu, with the label widget
// and the slanted pro-slider they use.
#pragma once
#include "lqtypes.h"

struct ScreenBox;
struct ScreenButton;
struct ScreenShape;
struct TqSpriteSet;

enum OptionsLayout {
    AUDIO_VOLUMES = 3,
    AUDIO_SLIDER_SHAPES = 3 * AUDIO_VOLUMES,
    // Slider track: 336 pixels hold 322 steps.
    PROSLIDER_TRACK = 336,
    PROSLIDER_STEPS = PROSLIDER_TRACK - 14,
    // A held arrow moves the value by this much a frame (1 with Shift).
    PROSLIDER_ARROW_STEP = 10,
    GFX_LABELS = 9,
    GFX_BUTTONS = 16,
    GFX_RADIO_ROWS = 7,
    // A panel style or trenchcoat arrow steps once on its press; held on, it
    // steps again after this many frames (about half a second at the menus'
    // pace), then once every GFX_ARROW_REPEAT_FRAMES frames.
    GFX_ARROW_REPEAT_PAUSE_FRAMES = 8,
    GFX_ARROW_REPEAT_FRAMES = 4,
};

extern ScreenBox audio_volume_boxes[AUDIO_VOLUMES];
extern ScreenShape audio_volume_sliders[AUDIO_SLIDER_SHAPES];
extern u8 audio_volume_sliders_draw_state[AUDIO_VOLUMES];
extern ScreenBox audio_tracks_box;
extern ScreenButton options_audio_buttons[5];
extern ScreenBox options_gfx_box;
extern ScreenButton options_gfx_labels[GFX_LABELS];
extern ScreenButton options_gfx_buttons[GFX_BUTTONS];

// A volume box's title; its sliders are drawn by the page after every box.
u8 show_audio_volume_box(ScreenBox *box);
// The three shapes of volume box i: their opening, then the slider and its
// input.
void show_audio_volume_sliders(s32 i);
u8 show_audio_tracks_box(ScreenBox *box);
u8 show_options_visual_main_box(ScreenBox *box);
u8 show_options_audio_screen_page();
u8 show_options_visual_screen();
u8 change_panel_permutation(u8 click);
u8 change_trenchcoat_preference(u8 click);
void update_options_gfx_state();
void mark_gfx_screen_boxes_redraw();
// The caption of a panel style.
const char *panel_permutation_caption(s8 perm);

void horiz_proslider_prepare_main_body_pts(s16 *px, s16 *py, s32 length, s32 height);
void horiz_proslider_prepare_left_arrow_pts(s16 *px, s16 *py, s32 width, s32 height);
void horiz_proslider_prepare_right_arrow_pts(s16 *px, s16 *py, s32 width, s32 height);
void draw_horiz_proslider_main_body(const ScreenShape *shape, s16 value);
void draw_horiz_proslider_main_body_text(const ScreenShape *shape);
TqBool input_horiz_proslider_main_body(const ScreenShape *shape, s16 *value);
void draw_horiz_proslider_left_arrow(const ScreenShape *shape);
TqBool input_horiz_proslider_left_arrow(const ScreenShape *shape, s16 *value);
void draw_horiz_proslider_right_arrow(const ScreenShape *shape);
TqBool input_horiz_proslider_right_arrow(const ScreenShape *shape, s16 *value);
void show_audio_volume_box_func_02(s32 x, s32 y, s32 w, s32 h, u8 colour);

void init_screen_label(ScreenButton *label, s16 x, s16 y, const char *text, u8 speed, const TqSpriteSet *font,
    u8 text_speed, u16 flags);
u8 flashy_draw_purple_label(ScreenButton *label);
void skip_flashy_draw_audio_screen_boxes();
void skip_flashy_draw_gfx_screen_boxes();

void init_options_audio_screen_boxes();
void init_options_gfx_screen_boxes();
void reset_options_audio_boxes_flags();
void reset_options_gfx_boxes_flags();
void update_options_screen_state();
void show_options_audio_screen();
void show_options_gfx_screen();
