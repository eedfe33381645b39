// The renderer's own 2D drawing: low-transparency grey sprites, the
// colour-wave and shadow-flash text styles, text and lines at a screen or a
// projected map position, the confirmation prompt's box, a doubled
// one-colour sprite and the shield frames (renderer.h declares what the rest
// of the game calls of it).
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "renderer.h"

struct TqSprite;
struct TqSpriteSet;

// Through the scaling data prepared last (x, y the offset in it); opaque
// drawing goes through table row R of the brightness, translucent drawing
// lights each pixel by the brightness of what lies under it.
s32 ApSpriteDrawLowTransGreyRemapUsingScalingData(s32 x, s32 y, const TqSprite *spr, const u8 *table);
// Twice its size in one colour, clipped to the graphics window; 1 when a
// pixel was written.
s32 AppSpriteDrawDoubleOneColour(const TqSprite *spr, s32 x, s32 y, u8 colour);

// The writable sprite of a font's character (codes 31 on), or null.
TqSprite *AppFontCharSpriteRW(const TqSpriteSet *font, u8 code);
// Styled text in the current font at size/16, laid out in the text windows;
// always returns 1.
s32 AppTextDrawColourWave(s32 x, s32 y, const char *text);
s32 AppTextDrawColourWaveResized(s32 x, s32 y, s32 size, const char *text);
s32 AppTextDrawShadClFlashResized(s32 x, s32 y, s32 size, s32 timer, const char *text);
// The height of the lines the last styled text was laid out in.
s32 styled_text_lines_height();
// One laid-out piece of a styled text at size/16 (space the width of a
// space), its row counted for styled_text_lines_height. The layout of
// AppTextDrawColourWaveResized draws each piece with the first (the wave at
// the animation clock's phase), that of AppTextDrawShadClFlashResized with
// the second (the flash at the text's timer).
void put_down_cw_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 size);
void put_down_sf_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 size, s32 timer);
// A piece of colour-wave text at the natural size, its fade level swinging
// between base and base + amplitude from phase on; put_down_cw_sprites draws
// its natural-size pieces with it.
void put_down_colwavetext_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 base, s32 amplitude,
    s32 phase);

// Text, numbers and lines at projected map points (map x, z; the world
// height in eighths); nothing when a point falls outside the screen.
void draw_text_transformed_col(s32 x, EighthHeight y, s32 z, const char *text, u8 colour);
void draw_number_transformed(s32 x, EighthHeight y, s32 z, s32 number);
void draw_line_transformed_col(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, u8 colour);
void draw_purple_rect(s32 x, s32 y, s32 w, s32 h, u8 lit);
void draw_text(s16 x, s16 y, const char *text, u8 colour);
void shield_frames_cycle(void);
void draw_text_transformed(s32 x, EighthHeight y, s32 z, const char *text);
void shield_frames_init(void);
extern s32 low_trans_grey_brightness;
extern u8 low_trans_grey_pal_bright[256];
extern u8 low_trans_grey_bright_limit[256];
s32 ApSpriteDrawLowTransGreyRemap(s32 x, s32 y, const TqSprite *spr, const u8 *table);
s32 ApSpriteDrawScaledLowTransGreyRemap(s32 x, s32 y, const TqSprite *spr, s32 w, s32 h, const u8 *table);
void LowTransGrey_InitPaletteBright();
void LowTransGrey_InitBrightLimitTable();
