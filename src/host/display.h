// Display modes and screen glue: choosing and setting screen modes, presenting
// the work screen, drawing into a private buffer, covering areas with tiles
// or raw images, the menus' text window, the mission palette and brightness.
#pragma once
#include "lqtypes.h"
#include "lqdraw.h"

// Size of a 6-bit palette.
#define DISPLAY_PALETTE_SIZE 768
// How many times display_lock and swap_wscreen try to take the screen lock.
#define DISPLAY_LOCK_TRIES 1000

// Screen state saved while drawing into a private buffer.
struct ScreenBufBkp {
    u8 *WScreen;
    s32 PhysicalScreenWidth;
    s32 PhysicalScreenHeight;
    s32 GraphicsScreenWidth;
    s32 GraphicsScreenHeight;
    TqGraphicsWindow GWindow;
};

// The palette in use (768 bytes, 6-bit components); loaded with the start-up
// files, so a pointer into their memory until then null.
extern u8 *display_palette;
extern u16 text_window_x1, text_window_y1, text_window_x2, text_window_y2;

void setup_simple_screen_mode(s32 mode);
void setup_screen_mode(s32 mode);
void display_set_full_screen(TqBool full);
void display_set_lowres_stretch(TqBool stretch);
// Take and give back the screen lock; display_lock returns 1, or -1 after
// DISPLAY_LOCK_TRIES failed tries (logged).
s32 display_lock(void);
void display_unlock(void);
s32 swap_wscreen(void);
s32 screen_idle_update(void);
s32 screen_idle_update_initialize(void);
void show_black_screen(void);

void screen_save_backup_buffer(ScreenBufBkp *bkp);
void screen_switch_to_custom_buffer(ScreenBufBkp *bkp, u8 *buf, s32 width, s32 height);
void screen_load_backup_buffer(const ScreenBufBkp *bkp);

s32 cover_screen_rect_with_sprite(s16 x, s16 y, u16 w, u16 h, const TqSprite *spr);
s32 cover_screen_rect_with_raw_file(s16 x, s16 y, u16 w, u16 h, const char *fname);
void my_set_text_window(u16 x, u16 y, u16 w, u16 h);

s32 ingame_palette_load(s32 pal_id);
void ingame_palette_reload(void);
void change_brightness(s16 delta);
void set_user_selected_brightness(void);
void reset_user_selected_brightness(void);
void set_brightness_fadedout(void);

void setup_initial_screen_mode(void);
s32 setup_engine_screen_mode(void);
TqBool adjust_mission_engine_to_video_mode(void);
void screen_mode_switch_to_next(void);
s32 game_graphics_inputs(void);
void show_simple_load_screen(void);
s32 prep_multicolor_sprites(void);
