// 2D drawing into the 8-bit work screen: the graphics window and its records,
// the draw flags, pixels, lines, boxes, circles and the noise box; sprites
// (lqsprite.h), text and the scaled sprite step tables.
#pragma once
#include "lqtypes.h"
#include "lqsprite.h"
#include "lqsprscale.h"
#include "lqfont.h"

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

// The graphics window as a record: the rectangle in work-screen pixels and
// the byte of the work screen at its corner (written by the setters, never
// read back: loading a record recomputes it).
struct TqGraphicsWindow {
    s32 X;
    s32 Y;
    s32 Width;
    s32 Height;
    u8 *Ptr;
};

// Bits of lqDisplay.DrawFlags. Each drawing family reads its own bits.
enum TqDrawFlags : u16 {
    DRAW_MIRROR_X = 0x0001,      // sprites mirrored left to right
    DRAW_MIRROR_Y = 0x0002,      // sprites mirrored top to bottom
    DRAW_TRANS1 = 0x0004,        // translucent, drawn colour first
    DRAW_TRANS2 = 0x0008,        // translucent, screen colour first
    DRAW_OUTLINE = 0x0010,       // boxes and circles as one-pixel outlines
    DRAW_ALIGN_LEFT = 0x0020,    // text wrapped and left-aligned
    DRAW_ONE_COLOUR = 0x0040,    // text in DrawColour
    DRAW_ALIGN_RIGHT = 0x0080,   // text wrapped and right-aligned
    DRAW_ALIGN_CENTRE = 0x0100,  // text wrapped and centred
    DRAW_JUSTIFY = 0x0200,       // text wrapped, spaces stretched to the line
    DRAW_UNDERLINE = 0x0400,     // text underlined
    DRAW_FADED = 0x0800,         // scaled sprites through fade row FadeStep
};

// Text layout rectangles: lines are aligned and wrapped against the justify
// window (X, Y, Width), and drawn with the clip window as graphics window.
extern TqGraphicsWindow lqTextJustifyWindow;
extern TqGraphicsWindow lqTextClipWindow;

// Graphics window records and the text windows; each returns 1.
s32 LqScreenStoreGraphicsWindow(TqGraphicsWindow *gwin);
s32 LqScreenLoadGraphicsWindow(const TqGraphicsWindow *gwin);
s32 LqTextSetJustifyWindow(s32 x, s32 y, s32 width);
s32 LqTextSetClipWindow(s32 x, s32 y, s32 width, s32 height);

// Primitives. Coordinates are relative to the graphics window, which clips
// everything but LqDrawPixel, LqDrawBoxNoClip and draw_b_line (for callers
// that know their drawing fits). Pixels follow the translucency rule of the
// DRAW_TRANS1 and DRAW_TRANS2 flags, except LqDrawPixel's.
s32 LqDrawPixel(s32 x, s32 y, u8 colour);
s32 LqDrawPixelClip(s32 x, s32 y, u8 colour);
s32 LqDrawHVLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
s32 draw_b_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
// 0 when drawn whole, 1 when clipped or wholly outside.
s32 LqDrawLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
s32 LqDrawBoxClip(s32 x, s32 y, s32 width, s32 height, u8 colour);
s32 LqDrawBoxNoClip(s32 x, s32 y, s32 width, s32 height, u8 colour);
s32 LqDrawBox(s32 x, s32 y, s32 width, s32 height, u8 colour);
s32 LqDrawBoxCoords(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
s32 LqDrawCircleOutline(s32 x, s32 y, s32 radius, u8 colour);
s32 LqDrawCircleFilled(s32 x, s32 y, s32 radius, u8 colour);
s32 LqDrawCircle(s32 x, s32 y, s32 radius, u8 colour);
// The static of the front-end screens, in work-screen coordinates.
void draw_noise_box(s16 x, s16 y, u16 width, u16 height);
// Forgets the noise row, so that the next box makes it anew from the
// generator (tests that read the row).
void draw_noise_box_reset_row();

// Sets the text justify and clip windows to one rectangle.
s32 LqTextSetWindow(s32 x, s32 y, s32 width, s32 height);
