// 2D drawing into the 8-bit work screen: sprites, boxes, lines, circles, text,
// the graphics window store/load and the scaled sprite step tables.
#pragma once
#include "lqtypes.h"

// A point in work-screen pixels.
struct TqPoint {
    s32 x;
    s32 y;
};

// A rectangle given by its edges; right and bottom lie just outside.
struct TqRect {
    s32 left;
    s32 top;
    s32 right;
    s32 bottom;
};

// A run-length coded sprite. Each row is a sequence of signed count bytes:
// n > 0 is followed by n opaque pixels, n < 0 skips -n transparent pixels,
// 0 ends the row. A width or height of 0 makes the sprite empty.
struct TqSprite {
    const u8 *Data;
    u8 SWidth;
    u8 SHeight;
};

// The graphics window (clip rectangle of all 2D drawing) as saved by
// LqScreenStoreGraphicsWindow.
struct TqGraphicsWindow {
    u8 *Ptr;
    s32 X;
    s32 Y;
    s32 Width;
    s32 Height;
};

// Bits of lqDisplay.DrawFlags.
enum TqDrawFlags : u16 {
    LQ_DF_FLIP_HORIZ = 0x0001,
    LQ_DF_FLIP_VERTIC = 0x0002,
    LQ_DF_TRANSPAR4 = 0x0004,
    LQ_DF_TRANSPAR8 = 0x0008,
    LQ_DF_OUTLINE = 0x0010,
    LQ_DF_TEXT_ONE_COLOUR = 0x0040,
};

// Ghost (translucency) table used by the scaled sprite drawers; 256 x 256.
extern u8 *render_ghost;

// Coordinates are relative to the graphics window, which clips the drawing
// (draw_b_line is clipped to the work screen only).
// Lines, boxes, circles.
s32 draw_b_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
s32 LqDrawLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
s32 LqDrawBox(s32 x, s32 y, s32 width, s32 height, u8 colour);
s32 LqDrawCircle(s32 x, s32 y, s32 radius, u8 colour);
s32 LqDrawPixel(s32 x, s32 y, u8 colour);

// Graphics window save and restore.
s32 LqScreenStoreGraphicsWindow(TqGraphicsWindow *gwin);
s32 LqScreenLoadGraphicsWindow(const TqGraphicsWindow *gwin);

// Sprites.
s32 LqSpriteDraw(s32 x, s32 y, const TqSprite *spr);
s32 LqSpriteDrawRemap(s32 x, s32 y, const TqSprite *spr, const u8 *cmap);

// Scaled sprite step tables: n steps of (first destination pixel, count).
s32 LqSpriteSetScalingWidthSimpleArray(s32 *xsteps, s32 x, s32 swidth, s32 dwidth);
s32 LqSpriteSetScalingWidthClippedArray(s32 *xsteps, s32 x, s32 swidth, s32 dwidth, s32 gwidth);
s32 LqSpriteSetScalingHeightSimpleArray(s32 *ysteps, s32 y, s32 sheight, s32 dheight);
s32 LqSpriteSetScalingHeightClippedArray(s32 *ysteps, s32 y, s32 sheight, s32 dheight, s32 gheight);
// Draws the opaque pixels of a sprite enlarged through the step tables; outbuf
// is the address of the first step's pixel, scanline the row pitch.
s32 LqSpriteDrawUsingScalingUpDataSolidLR(u8 *outbuf, s32 scanline, s32 outheight,
                                          const s32 *xstep, const s32 *ystep, const TqSprite *sprite);

// Text in a simple built-in 8x8 look.
s32 LqTextDraw(s32 x, s32 y, const char *text);
s32 LqTextSetWindow(s32 x, s32 y, s32 width, s32 height);
s32 LqTextStringWidth(const char *text);
s32 LqTextStringHeight(const char *text);
