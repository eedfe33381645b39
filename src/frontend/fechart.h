// Charts on the purple draw list and the special blits between 8-bit
// buffers of different pitch.
#pragma once
#include "lqtypes.h"

// x, y: top-left of the plot area; w, h: its size.
void draw_chartxy_axis_x_main(s32 x, s32 y, s32 w);
void draw_chartxy_axis_y_main(s32 x, s32 y, s32 h);
void draw_chartxy_axis_y_grid(s32 x, s32 y, s32 w, s32 h, s32 n);
void draw_chartxy_axis_x_grid(s32 x, s32 y, s32 w, s32 h, s32 n);
void draw_chartxy_axis_y_values(s32 x, s32 y, s32 h, s32 low, s32 high, s32 n);
void draw_chartxy_axis_x_values(s32 x, s32 y, s32 w, s32 low, s32 high, s32 n);
// The line in colour 87 with copies shifted by 1 (c1) and 2..4 (c2) pixels
// across it; the current draw flags apply to the copies.
void draw_line_purple_thick(s32 x1, s32 y1, s32 x2, s32 y2, u8 c1, u8 c2);
// The curve of `count` values and the projection of its trend; the number
// of thick lines queued (segments, plus one for the projection).
s32 draw_chartxy_curve(s32 x, s32 y, s32 w, s32 h, const s32 *values, s32 count, s32 max, s32 trend, s32 scale);

void ApScreenSetRect(u8 *dst, u8 colour, s32 width, s32 pitch, s32 rows);
void ApScreenCopyRect(const u8 *src, u8 *dst, s32 src_pitch, s32 dst_pitch, s32 rows);
void ApScreenCopyRectColorKey(const u8 *src, u8 *dst, s32 width, s32 dst_pitch, s32 rows, u8 key);
// Rows of the graphics window's width into a buffer of screen pitch.
void ApScreenCopyColorKey(const u8 *src, u8 *dst, s32 rows, u8 key);
// dst = table[src + 256 * dst].
void ApScreenCopyTrans1LR(const u8 *src, u8 *dst, s32 rows, const u8 *table);
// dst = table[256 * src + dst].
void ApScreenCopyTrans2LR(const u8 *src, u8 *dst, s32 rows, const u8 *table);
// By the draw flags: mirror-x nothing, trans1, trans2, else a plain copy.
void ApScreenCopyRemap(const u8 *src, u8 *dst, s32 rows, const u8 *table);
