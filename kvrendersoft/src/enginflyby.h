// The fly-by view's render area: a trapezoid of map cells opening away from
// the camera, scan-converted into one range of cells per map row.
#pragma once
#include "lqtypes.h"

// One row of the fly-by render area: map x from From to To (multiples of 256).
struct FloorRange {
    s32 From;
    s32 To;
};

// A corner of the trapezoid, in cells.
struct FlybyCorner {
    s32 X;
    s32 Z;
};

// Rows the fly-by keeps. Its trapezoid spans up to 2 ((410 A / 256) + B) rows
// at the worst yaw, 456 for the largest render area (88 by 88); the range
// arrays hold that many and one more, and the row count is cut to it.
#define FLYBY_ROWS_MAX 460

// Trapezoid factors: wide edge, narrow edge, length.
extern s32 dword_152E50, dword_152E54, dword_152E58;

// Fills the four corners; returns the index of the first corner (in the
// order 0 to 3) with the strictly smallest z.
s32 lvdraw_fill_bound_points(FlybyCorner *corners);
// Scan-converts the trapezoid from corner `first` into ranges[1 .. count];
// returns count (at most FLYBY_ROWS_MAX).
s32 lvdraw_fill_ranges_x(s32 first, FloorRange *ranges, const FlybyCorner *corners);
// The floor's ranges out[0 .. count] from the rows' ranges in[1 .. count].
void filter_ranges_max_of_two(s32 count, FloorRange *out, const FloorRange *in);
