// The built-in bitmap font, for debug and status text in any 8-bit buffer
// without a sprite font, and the screen copies between the graphics window
// and packed off-screen buffers.
#pragma once
#include <array>

#include "lqtypes.h"

constexpr s32 LQ_FONT_FIRST_CODE = 32;
constexpr s32 LQ_FONT_LAST_CODE = 136;
constexpr s32 LQ_FONT_GLYPHS = LQ_FONT_LAST_CODE - LQ_FONT_FIRST_CODE + 1;
constexpr s32 LQ_FONT_ROWS = 6;
constexpr s32 LQ_FONT_ENTRY_SIZE = 8;
// Byte of an entry that holds the advance width.
constexpr s32 LQ_FONT_ADVANCE = 6;
constexpr s32 LQ_FONT_TAB_WIDTH = 46;

// The glyph table, 8 bytes per code from 32 on: six rows from the top (bit 7
// the leftmost pixel, bits 7..2 six pixels), the advance width, a 0.
extern const std::array<u8, LQ_FONT_GLYPHS * LQ_FONT_ENTRY_SIZE> font;
// Tab spacing of prop_text in pixels.
extern s32 tabwidth;

// Draws a zero-terminated text: dest is the top-left pixel of the first line,
// pitch the bytes per row; width and height are the pixels of the buffer
// right of and below dest, and clip the drawing. Newline (10) starts a line
// 6 rows down, tab (9) moves to the next tab stop; codes without a glyph are
// skipped.
void prop_text(const char *text, u8 *dest, s32 pitch, u8 colour, s32 width, s32 height);
// One glyph, clipped to width x height pixels from dest; returns its advance
// width (0, drawing nothing, for a code without a glyph).
s32 prop_text_draw_char(u8 *dest, u8 code, s32 pitch, u8 colour, s32 width, s32 height);
// One glyph row of the six pixels of bits 7..2, at most width of them; a
// row value that is not a multiple of 4 draws nothing.
void prop_text_qaz(u8 *dest, u8 bits, u8 colour, s32 width);

// Screen copies; the graphics window must lie inside the work screen. Rows
// are the window's width rounded down to a multiple of 4 bytes.
// Packed source (rows of the window's width) into a destination of screen
// pitch, mirrored as DRAW_MIRROR_X and DRAW_MIRROR_Y say.
s32 LqScreenCopy(const u8 *src, u8 *dst, s32 height);
// Source of screen pitch into a packed destination.
s32 LqScreenSave(const u8 *src, u8 *dst, s32 height);
// A rectangle between two buffers of screen pitch; the width is rounded
// down to a multiple of 4.
s32 LqScreenCopyBox(const u8 *src, u8 *dst, s32 src_x, s32 src_y, s32 dst_x, s32 dst_y, s32 width, s32 height);
// Like LqScreenCopy without mirroring, every pixel through a colour table.
s32 LqScreenCopyRemap(const u8 *src, u8 *dst, s32 height, const u8 *cmap);
// For each palette colour, the palette colour nearest to it moved towards
// (r, g, b) by the weights / 256.
void make_fade_table(const u8 *palette, u8 *out, s32 r, s32 g, s32 b, s32 wr, s32 wg, s32 wb);
