// The fly-by view's trapezoid and its row ranges.
#include "enginflyby.h"

#include "engincam.h"
#include "lqsintab.h"

s32 dword_152E50 = 256, dword_152E54 = 80, dword_152E58 = 410;

s32 lvdraw_fill_bound_points(FlybyCorner *corners)
{
    s32 a = (engn_cam_yaw >> 5) & 0x7FF;
    s64 s = lq_sin(a), c = lq_cos(a);
    s64 A = render_area_a, B = render_area_b;
    s64 K = dword_152E58, W = dword_152E50, N = dword_152E54;
    // Wide products in 64 bits: A K c passes 32 bits from render area 80 up.
    s64 fx = (A * K * c) >> 16, fz = (A * K * (-s)) >> 16;
    s64 sx = (s * B) >> 8, sz = (c * B) >> 8;
    s64 X = engn_xc & 0xFF00, Z = engn_zc & 0xFF00;
    const s64 px[4] = {(fx + sx) * W, (fx - sx) * N, (-fx - sx) * N, (sx - fx) * W};
    const s64 pz[4] = {(fz + sz) * W, (fz - sz) * N, (-fz - sz) * N, (sz - fz) * W};
    s32 first = 0;
    for (s32 i = 0; i < 4; i++) {
        corners[i].X = (s32)((X + (px[i] >> 8)) >> 8);
        corners[i].Z = (s32)((Z + (pz[i] >> 8)) >> 8);
        if (corners[i].Z < corners[first].Z)
            first = i;
    }
    return first;
}

namespace {

// One edge walker of the scan conversion.
struct EdgeWalker {
    s32 Target;  // the corner it walks to
    s32 Step;    // +1 or -1 around the corners
    s32 X;       // 16.16
    s32 Slope;
};

// At a row that reaches the walker's corner: skip the corners on this row,
// restart at the last one and aim at the next.
void walker_turn(EdgeWalker *w, s32 row, const FlybyCorner *corners)
{
    if (corners[w->Target].Z != row)
        return;
    s32 cur = w->Target;
    for (s32 n = 0; n < 4 && corners[w->Target].Z == row; n++) {
        cur = w->Target;
        w->Target = (w->Target + w->Step) & 3;
    }
    w->X = (corners[cur].X + 1) << 16;
    s32 dz = corners[w->Target].Z - row;
    w->Slope = (dz > 0) ? (s32)(((s64)(corners[w->Target].X - corners[cur].X) << 16) / dz) : 0;
}

}  // namespace

s32 lvdraw_fill_ranges_x(s32 first, FloorRange *ranges, const FlybyCorner *corners)
{
    first &= 3;
    s32 z_max = corners[0].Z;
    for (s32 i = 1; i < 4; i++)
        if (corners[i].Z > z_max)
            z_max = corners[i].Z;
    s32 count = z_max - corners[first].Z;
    if (count > FLYBY_ROWS_MAX)
        count = FLYBY_ROWS_MAX;
    if (count < 0)
        count = 0;
    EdgeWalker ws{first, 1, corners[first].X << 16, 0};
    EdgeWalker we{first, -1, corners[first].X << 16, 0};
    s32 row = corners[first].Z;
    for (s32 k = 1; k <= count; k++, row++) {
        walker_turn(&ws, row, corners);
        walker_turn(&we, row, corners);
        ranges[k].From = (ws.X >> 16) << 8;
        ranges[k].To = (we.X >> 16) << 8;
        ws.X += ws.Slope;
        we.X += we.Slope;
    }
    for (s32 k = 1; k <= count; k++) {
        if (ranges[k].From < 0)
            ranges[k].From = 0;
        if (ranges[k].To > 0x7F00)
            ranges[k].To = 0x7F00;
    }
    return count;
}

// The floor's rows of points: row k holds the corners of the tiles of rows
// k and k + 1, from the smaller start of the two to the larger end plus the
// last corner, so that every enlisted tile stands on points projected in
// this frame.
void filter_ranges_max_of_two(s32 count, FloorRange *out, const FloorRange *in)
{
    if (count <= 0)
        return;
    out[0].From = in[1].From;
    out[0].To = in[1].To + 256;
    for (s32 k = 1; k < count; k++) {
        out[k].From = (in[k].From < in[k + 1].From) ? in[k].From : in[k + 1].From;
        out[k].To = ((in[k].To > in[k + 1].To) ? in[k].To : in[k + 1].To) + 256;
    }
    out[count] = out[count - 1];
}
