// One-colour triangles in the graphics window: filled (honouring the
// translucency flags) or outlined.
#pragma once
#include "lqtypes.h"

// One row of a filled triangle: its edges in 16.16.
struct TqRange {
    s32 XLeft;
    s32 XRight;
};

#define LQ_DRAW_RANGES_COUNT 1728

// Coordinates are relative to the graphics window and taken as signed 16-bit
// values. With DRAW_OUTLINE the three sides are drawn, else the inside.
void LqDrawTriangle(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, u8 colour);
void LqDrawTriangleOutline(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, u8 colour);
void LqDrawTriangleFilled(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, u8 colour);

// Row ranges of the edges: count rows stepping both sides, then count2 rows
// in which one side goes on and the other restarts.
void LqI_RangeFillSingleRamp(TqRange *ranges, s32 count, s32 xl, s32 sl, s32 xr, s32 sr);
void LqI_RangeFillTwoRampsSmoothLeft(TqRange *ranges, s32 count, s32 xl, s32 sl, s32 xr, s32 sr, s32 count2,
                                     s32 xr2, s32 sr2);
void LqI_RangeFillTwoRampsSmoothRight(TqRange *ranges, s32 count, s32 xl, s32 sl, s32 xr, s32 sr, s32 count2,
                                      s32 xl2, s32 sl2);
// Fills count rows of the graphics window from the row starting at first_row
// (the window's column 0), each cut to the window's width.
void LqBlitSolidRanges(u8 *first_row, const TqRange *ranges, s32 count, u8 colour);
