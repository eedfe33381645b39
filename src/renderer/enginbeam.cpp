// Beams, strands and explosions of the 3D view: thin and thick lasers with
// their electric arcs, electric bolts and strands, razor wire, guided laser
// trails, time and stasis pods, and the light column, lightning, fragments
// and puffs of a bang, and the flames of a fire. Each builder turns one thing
// into lines, wobble lines, polygon slices and discs of the draw list.
#include "enginbeam.h"

#include <cstring>

#include "control.h"
#include "enginbckt.h"
#include "camera_height.h"
#include "engincam.h"
#include "engine_records.h"
#include "enginexpl.h"
#include "enginlist.h"
#include "game.h"
#include "hud_camera.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "memory_table.h"
#include "renderer.h"
#include "strand.h"
#include "thing.h"
#include "tngobjdrw.h"

// State of engine_flicker_step, shared by all bangs and stepped twice in each draw_bang call. Its
// low byte decides both when the wobble line budget is refilled and whether a line is drawn.
u32 dword_152E4C = 0x3f69a093;
// How many bang wobble lines may still be drawn. draw_bang sets it and draw_bang_wobble_line
// counts it down; what one bang leaves over can be spent by later ones.
s32 dword_176CAC;
// Screen position where the last ribbon slice ended. build_continuos_slice_3d starts a continued
// slice from here, so the slices of two ribbons must not be interleaved.
s16 word_1AA662, word_1AA664;

namespace {

// Used on the AND of both ends' flags: a beam is dropped only when both ends lie beyond the same
// side, since one with ends beyond different sides may still cross the screen.
constexpr u8 CLIP_SIDES = EPF_LEFT | EPF_RIGHT | EPF_ABOVE | EPF_BELOW;
// Depth biases of thin lasers: plain, and negative values or green ones.
constexpr s32 LASER_BIAS = -641;
constexpr s32 LASER_BIAS_NEAR = -1041;
// Bucket depths of beam and ribbon slices lie in 0 .. 9999 from these bases.
constexpr s32 BEAM_DEPTH_BASE = 4359;
// This is 385 more than BEAM_DEPTH_BASE, so at the same view depth the glow of the q beam falls in
// a farther bucket than its slices.
constexpr s32 BEAM_Q_GLOW_DEPTH_BASE = 4744;
constexpr s32 RIBBON_DEPTH_BASE = 4744;
constexpr s32 SLICE_DEPTH_MAX = 9999;
// The two barrels of a mounted gun sit this far either side of its heading.
constexpr s32 MGUN_BARREL_ANGLE = 48;
constexpr s32 BANG_COLUMN_HEIGHT = 400;
constexpr s32 BANG_COLUMN_MAGENTA_FROM = 100;
constexpr s32 BANG_COLUMN_MAGENTA_VALUE = -10;
constexpr u32 FLICKER_INCREMENT = 0x16365267;
// Rows of the colour tables: the fade table and then the ghost table.
constexpr s32 PIXMAP_ROWS = (s32)(sizeof(TqPixmap) / 256);
constexpr u8 SLICE_FLAGS_BEAM = 15;
constexpr u8 SLICE_FLAGS_TRAIL = 10;
constexpr u8 SLICE_FLAGS_BARB = 10;
constexpr u8 LINE_FLAGS_POD = 2;
constexpr s32 STASIS_RINGS = 8;
constexpr s32 STASIS_RING_PIECES = 64;
constexpr s32 GUIDED_TRAIL_SLICES = 5;

inline s32 clamp_depth(s32 d) { return d < 0 ? 0 : (d > SLICE_DEPTH_MAX ? SLICE_DEPTH_MAX : d); }

// The colour tables as one array of rows; a row outside them is clamped.
u8 pixmap_colour(s32 row, u8 colour)
{
    // Callers compute rows from levels that may leave the tables, so a row of -8 reads row 0 and
    // one past the end reads the last row.
    if (row < 0)
        row = 0;
    else if (row >= PIXMAP_ROWS)
        row = PIXMAP_ROWS - 1;
    return reinterpret_cast<const u8 *>(&pixmap)[(size_t)row * 256 + colour];
}

// Screen point of a map point for the beam code (height in altitude units).
EnginePoint project_map_point(s32 x, AltHeight y, s32 z)
{
    // x and z are taken relative to the camera centre while the height stays absolute. After
    // transform_point, X and Y hold the screen position, Z3d the depth and Flags the clipping
    // sides.
    EnginePoint p{0, 0, x - engn_xc, alt_to_eighths(y).raw(), z - engn_zc, 0};
    transform_point(&p);
    return p;
}

inline TqBool on_screen(s32 x, s32 y)
{
    return x > 0 && x < lqDisplay.GraphicsScreenWidth && y > 0 && y < lqDisplay.GraphicsScreenHeight;
}

// The special face a build_polygon_slice call that succeeded has just made.
ObjectFace4 *last_slice_face(u16 before)
{
    // The counter must have been read into before ahead of the build_polygon_slice call; if it has
    // not moved, no face was made and there is nothing to adjust.
    if (next_special_obj_face4 == before || game_special_obj_faces4 == nullptr || next_special_obj_face4 == 0)
        return nullptr;
    return &game_special_obj_faces4[next_special_obj_face4 - 1];
}

} // namespace

/******************************************************************************/
// Shared operations

u32 engine_flicker_step(u32 *p_state)
{
    *p_state = bw_rotr32(*p_state, 7) + FLICKER_INCREMENT;
    return *p_state;
}

// Looks up the screen offset of the shooter's muzzle. Both outputs are zeroed first, so a caller
// may ignore the result and still add them.
TqBool bul_start_offset(const Thing *p_shooter, s32 *p_dx, s32 *p_dy)
{
    *p_dx = 0;
    *p_dy = 0;
    if (p_shooter == nullptr)
        return false;
    // The facing is taken relative to byte_176D49 and wrapped to eight directions. With StartFrame
    // 10, Angle 1 and byte_176D49 3, (1 - 3) & 7 is 6 and the index is 17.
    const s32 idx = (s32)p_shooter->StartFrame + ((p_shooter->U.UPerson.Angle - byte_176D49) & 7) + 1;
    if (idx < 0 || idx >= BUL_STARTS_COUNT)
        return false;
    *p_dx = bul_starts[idx][0];
    *p_dy = bul_starts[idx][1];
    return true;
}

// Gives the signed turn for one step from heading towards wanted, and through p_width, which may
// be null, a step size that shrinks when the error is large. Wanted 2000 and heading 100 differ by
// 1900, which wraps to -148: the rate is -70 and the width (876 >> 2) + 16 = 235.
s32 calc_angle_rate(s32 wanted, s32 heading, s32 *p_width)
{
    s32 d = wanted - heading;
    // Wraps the difference to -1024 .. 1024 so that the turn goes the shorter way round the
    // 2048-step circle.
    while (d > 1024)
        d -= 2048;
    while (d < -1024)
        d += 2048;
    // Dead ahead gives 272 and an error of 256 gives 208; past 256 it drops straight to 48, so
    // sharp turns are made in short steps.
    const s32 ad = d < 0 ? -d : d;
    if (p_width != nullptr)
        *p_width = (ad <= 256) ? ((1024 - ad) >> 2) + 16 : 48;
    if (d < -512)
        return -100;
    if (d < -100)
        return -70;
    if (d < 0)
        return -10;
    if (d > 512)
        return 100;
    if (d > 100)
        return 70;
    if (d > 0)
        return 10;
    return 0;
}

s32 build_laser(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 value, Thing *p_shooter, u8 colour)
{
    s32 ox = 0, oy = 0;
    if (p_shooter != nullptr && p_shooter->Type == TT_BUILDING) {
        // For a building the start passed in is replaced by a barrel position worked out from its
        // heading, ShotTurn choosing the barrel. ox and oy stay 0, as the person offsets do not
        // apply.
        s32 a = p_shooter->U.UObject.AngleY + (p_shooter->U.UObject.ShotTurn ? MGUN_BARREL_ANGLE : -MGUN_BARREL_ANGLE);
        a &= LQ_ANGLE_MASK;
        x1 = (p_shooter->X + 3 * lq_sin(a) / 2) >> 8;
        y1 = fine_to_alt(thing_fine_y(p_shooter));
        z1 = (p_shooter->Z - 3 * lq_cos(a) / 2) >> 8;
    } else {
        bul_start_offset(p_shooter, &ox, &oy);
    }
    // The nearer bias is used for negative values and for colour_lookup[3]. The column of
    // draw_bang meets one or the other in both of its forms, so it gets this bias throughout.
    const s32 bias = (value < 0 || colour == colour_lookup[3]) ? LASER_BIAS_NEAR : LASER_BIAS;
    return enlist_draw_laser(x1, y1, z1, x2, y2, z2, bias, value, ox, oy, colour);
}

// Both points must already be projected, since X, Y and Z3d are passed on as screen position and
// depth. Without an owner the line is type 1 and not a strand; a strand whose Timer1 has run out
// becomes type 2.
s32 build_wobble_line(const EnginePoint *p_start, const EnginePoint *p_end, const WobbleOwner *p_owner, s32 colour)
{
    const TqBool strand = p_owner != nullptr && (p_owner->Flag & 0x2000) != 0;
    const u8 type = (strand && p_owner->Timer1 <= 0) ? 2 : 1;
    return enlist_draw_wobble_line(p_start->X, p_start->Y, p_start->Z3d, p_end->X, p_end->Y, p_end->Z3d, colour, type,
        strand);
}

s32 build_electricity(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 value, Thing *p_shooter)
{
    EnginePoint a = project_map_point(x1, y1, z1);
    s32 ox, oy;
    if (bul_start_offset(p_shooter, &ox, &oy)) {
        // The offset follows the zoom, 512 being its natural size: an offset of 8 at overall_scale
        // 256 moves the start by 4 pixels.
        a.X += (ox * (s32)overall_scale) >> 9;
        a.Y += (oy * (s32)overall_scale) >> 9;
    }
    const EnginePoint b = project_map_point(x2, y2, z2);
    return build_wobble_line(&a, &b, nullptr, value);
}

// Draws one jagged arc of 16 lines along the beam. Points are spaced a sixteenth of the beam apart
// and pushed aside by a half sine wave with a random strength on each axis, so each call gives
// another shape.
void do_beam_electric(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2)
{
    // Camera-relative coordinates in 1/256 units. They need 64 bits: a length of 1000 is 256000
    // here, and its square is about 65 billion.
    const s64 sx = (s64)(x1 - engn_xc) << 8, sy = (s64)y1.raw() << 8, sz = (s64)(z1 - engn_zc) << 8;
    const s64 dx = ((s64)(x2 - engn_xc) << 8) - sx, dy = ((s64)y2.raw() << 8) - sy,
              dz = ((s64)(z2 - engn_zc) << 8) - sz;
    const u32 v = (u32)LqSqrLL((u64)(dx * dx) + (u64)(dy * dy) + (u64)(dz * dz));
    // Both ends at the same point would divide by zero below.
    if (v == 0)
        return;
    // The direction scaled to length 256, with z negated. The random bit then flips x and z, so
    // that arcs of one beam swing to different sides.
    s64 bx = 256 * dx / v, by = 256 * dy / v, bz = -256 * dz / v;
    if (LqRandomPosShort() & 1) {
        bx = -bx;
        bz = -bz;
    }
    const s64 stx = dx >> 4, sty = dy >> 4, stz = dz >> 4;
    s32 px = 0, pz = 0;
    AltHeight py;
    for (s32 i = 0; i <= 16; i++) {
        // 64 * 16 is 1024, half a circle, so the push is zero at the first and last points and
        // greatest at i = 8.
        const s64 sn = lq_sin(64 * i);
        s64 ox = (bx * sn) >> 7, oy = (by * sn) >> 7, oz = (bz * sn) >> 7;
        if (i < 16) {
            // Each axis gets its own factor of 32 to 287 over 256, roughly an eighth to a little
            // over one.
            ox = (ox * ((LqRandomPosShort() & 0xFF) + 32)) >> 8;
            oy = (oy * ((LqRandomPosShort() & 0xFF) + 32)) >> 8;
            oz = (oz * ((LqRandomPosShort() & 0xFF) + 32)) >> 8;
        }
        // The arc runs from 2/16 to 18/16 of the way, so it starts clear of the shooter and ends
        // past the target.
        const s32 cx = (s32)((sx + (i + 2) * stx + ox) >> 8);
        const AltHeight cy((s32)((sy + (i + 2) * sty + oy) >> 8));
        const s32 cz = (s32)((sz + (i + 2) * stz + oz) >> 8);
        // The first pass only sets the starting point; a line needs the previous point.
        if (i >= 1)
            enlist_draw_mapwho_vect(px, py, pz, cx, cy, cz, colour_lookup[1]);
        px = cx, py = cy, pz = cz;
    }
}

// Builds one slice of a ribbon. The first call must pass continued as false to project the start;
// later calls ignore x1, y1, z1 and join on to the stored end. Returns the new face so that the
// caller can set its flags, or null if none was made.
ObjectFace4 *build_continuos_slice_3d(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 width1,
    s32 width2, TqBool continued, u8 colour)
{
    if (!continued) {
        const EnginePoint a = project_map_point(x1, y1, z1);
        word_1AA662 = (s16)a.X;
        word_1AA664 = (s16)a.Y;
    }
    const EnginePoint b = project_map_point(x2, y2, z2);
    const u16 before = next_special_obj_face4;
    const s32 done = build_polygon_slice(word_1AA662, word_1AA664, (s16)b.X, (s16)b.Y, width1, width2, colour,
        clamp_depth(b.Z3d + RIBBON_DEPTH_BASE), continued);
    // Stored even when no slice was made, so that the next one still starts in the right place.
    word_1AA662 = (s16)b.X;
    word_1AA664 = (s16)b.Y;
    return done ? last_slice_face(before) : nullptr;
}

// Two rows per level from row 32 on: level 3 reads row 38.
u8 beam_slice_colour(s32 level) { return pixmap_colour(32 + 2 * level, colour_lookup[4]); }

// Common body of both beams: electric arcs, two glow discs near the muzzle, then three strips of
// slices. With q set there are four arcs instead of two, another glow colour and depth, and wider
// strips above level 2.
void build_laser_beam_any(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 level, Thing *p_shooter,
    TqBool q)
{
    // The arcs are enlisted before the clipping and length tests, so they do not depend on the
    // beam itself being drawn. Their start is raised by 20 above the beam's.
    for (s32 i = 0; i < (q ? 4 : 2); i++)
        do_beam_electric(x1, y1 + AltHeight(20), z1, x2, y2, z2);
    EnginePoint a = project_map_point(x1, y1, z1);
    const EnginePoint b = project_map_point(x2, y2, z2);
    s32 ox, oy;
    if (bul_start_offset(p_shooter, &ox, &oy)) {
        // Dividing rounds towards zero, whereas the shift in build_electricity rounds negative
        // offsets down, so the two starts can differ by a pixel.
        a.X += ox * (s32)overall_scale / 512;
        a.Y += oy * (s32)overall_scale / 512;
    }
    if (a.Flags & b.Flags & CLIP_SIDES)
        return;
    // Screen positions and depths in 1/256 pixel.
    s64 x = (s64)a.X << 8, y = (s64)a.Y << 8, z = (s64)a.Z3d << 8;
    const s64 dx = ((s64)b.X << 8) - x, dy = ((s64)b.Y << 8) - y, dz = ((s64)b.Z3d << 8) - z;
    const s64 len = (u32)LqSqrLL((u64)(dx * dx) + (u64)(dy * dy));
    // When both ends fall on one screen position there is no direction to divide by.
    if (len == 0)
        return;
    // A step of 150/256 pixel along the beam. The discs sit 4 steps (about 2.3 pixels) from the
    // muzzle and the strips begin 16 steps (about 9.4 pixels) further on.
    const s64 ux = 150 * dx / len, uy = 150 * dy / len;
    x += 4 * ux;
    y += 4 * uy;
    const u8 glow_colour = q ? colour_lookup[4] : colour_lookup[1];
    const s32 glow_depth = clamp_depth(a.Z3d + (q ? BEAM_Q_GLOW_DEPTH_BASE : BEAM_DEPTH_BASE));
    build_polygon_circle_2d((s32)(x >> 8), (s32)(y >> 8), 13, 0, 0, 0, glow_colour, 32, 127, glow_depth);
    build_polygon_circle_2d((s32)(x >> 8), (s32)(y >> 8), 10, 0, 0, 0, glow_colour, 32, 127, glow_depth);
    x += 16 * ux;
    y += 16 * uy;
    // One slice per 20 pixels: a 200-pixel beam has len 51200 and gets 10. Short beams still get
    // one, which also keeps the divisions below valid.
    s32 n = (s32)((len / 20) >> 8);
    if (n < 1)
        n = 1;
    const s64 step_x = dx / n, step_y = dy / n, step_z = dz / n;
    s64 off_x = 0, off_y = 0;
    // At levels up to 2 the strips run side by side, 1024/256 = 4 pixels apart at right angles to
    // the beam. At higher levels the offset stays zero and the three strips lie on one another.
    if (level <= 2) {
        const s64 vx = dy / 8, vy = -dx / 8;
        const s64 vl = (u32)LqSqrLL((u64)(vx * vx) + (u64)(vy * vy));
        if (vl != 0) {
            off_x = 1024 * vx / vl;
            off_y = 1024 * vy / vl;
        }
    }
    static constexpr s32 widths_plain[3] = {8, 6, 2}, widths_q[3] = {12, 8, 4};
    const s32 sides[3] = {0, 1, -1};
    const u8 colour = beam_slice_colour(level);
    const u8 value = q ? colour_lookup[4] : colour_lookup[1];
    for (s32 strip = 0; strip < 3; strip++) {
        // Up to level 2 each strip is as wide as the level. Above that the widths shrink from
        // strip to strip, nesting the strips in one band.
        const s32 width = level <= 2 ? level : (q ? widths_q[strip] : widths_plain[strip]);
        s64 sx = x + sides[strip] * off_x, sy = y + sides[strip] * off_y, sz = z;
        for (s32 k = 0; k < n; k++) {
            const s64 ex = sx + step_x, ey = sy + step_y;
            // Only the start of a slice is tested. Those that begin off the screen are skipped,
            // while the position still advances below so that the rest keep their places.
            if (on_screen((s32)(sx >> 8), (s32)(sy >> 8))) {
                const u16 before = next_special_obj_face4;
                if (build_polygon_slice((s16)(sx >> 8), (s16)(sy >> 8), (s16)(ex >> 8), (s16)(ey >> 8), width, width,
                        colour, clamp_depth((s32)(sz >> 8) + BEAM_DEPTH_BASE), k != 0)) {
                    ObjectFace4 *p_face = last_slice_face(before);
                    if (p_face != nullptr) {
                        p_face->Flags = SLICE_FLAGS_BEAM;
                        p_face->Object = value;
                    }
                }
            }
            sx = ex;
            sy = ey;
            sz += step_z;
        }
    }
}

void build_laser_beam(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 level, Thing *p_shooter)
{
    build_laser_beam_any(x1, y1, z1, x2, y2, z2, level, p_shooter, false);
}

void build_laser_beam_q(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 level, Thing *p_shooter)
{
    build_laser_beam_any(x1, y1, z1, x2, y2, z2, level, p_shooter, true);
}

// Draws the wire as short tapering slices whose colour runs along a sine wave and shifts with the
// parity of the turn. It does nothing when both ends are beyond one side or the wire is under two
// pixels long on the screen.
void build_razor_wire_strand(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 value, Thing *p_wire)
{
    (void)value, (void)p_wire;
    const EnginePoint a = project_map_point(x1, y1, z1);
    const EnginePoint b = project_map_point(x2, y2, z2);
    if (a.Flags & b.Flags & CLIP_SIDES)
        return;
    const s64 dx = (s64)(b.X - a.X) << 8, dy = (s64)(b.Y - a.Y) << 8, dz = (s64)(b.Z3d - a.Z3d) << 8;
    const s64 len = (u32)LqSqrLL((u64)(dx * dx) + (u64)(dy * dy));
    if (len < 512)
        return;
    // One slice per 10 pixels: 100 pixels give 10 slices.
    s32 n = (s32)((len / 10) >> 8);
    if (n < 1)
        n = 1;
    const s64 step_x = dx / n, step_y = dy / n, step_z = dz / n;
    s64 x = (s64)a.X << 8, y = (s64)a.Y << 8, z = (s64)a.Z3d << 8;
    // Starting from the parity of the turn moves the colour wave and swaps the barbs by one slice
    // every turn, which makes the wire glint.
    s32 k = (s32)(gameturn & 1);
    s32 phase = 64 * k;
    for (s32 seg = 0; seg < n; seg++) {
        const s64 ex = x + step_x, ey = y + step_y;
        if (on_screen((s32)(x >> 8), (s32)(y >> 8))) {
            // Masking to 1023 keeps to the half circle where the sine is not negative, so c never
            // falls below 32. At 64 a slice the wave repeats every 16 slices.
            const s32 c = (lqSinTable[phase & 1023] >> 11) + 32;
            // Where the wave is at its lowest the slice is left out, so a gap shows at least once
            // in 16 slices.
            if (c > 32) {
                const u16 before = next_special_obj_face4;
                // One end is 1 wide and the other 0, swapped on every slice, which gives the
                // barbed outline.
                if (build_polygon_slice((s16)(x >> 8), (s16)(y >> 8), (s16)(ex >> 8), (s16)(ey >> 8), k & 1,
                        1 - (k & 1), (u8)c, clamp_depth((s32)(z >> 8) + RIBBON_DEPTH_BASE), false)) {
                    ObjectFace4 *p_face = last_slice_face(before);
                    if (p_face != nullptr)
                        p_face->Flags = SLICE_FLAGS_BARB;
                }
            }
        }
        k++;
        phase += 64;
        x = ex;
        y = ey;
        z += step_z;
    }
}

/******************************************************************************/
// Builders of the thing dispatch

void build_laser11(Thing *p_thing)
{
    // Flag 0x1000 on the shot picks colour_lookup[4] in place of colour_lookup[2].
    const u8 colour = (p_thing->Flag & 0x1000) ? colour_lookup[4] : colour_lookup[2];
    s16 x, z;
    EighthHeight y;
    get_thing_position_mapcoords(&x, &y, &z, p_thing->Owner);
    build_laser(x, eighths_to_alt(y), z, p_thing->VX, beam_end_alt(p_thing), p_thing->VZ, p_thing->Timer1,
        thing_in_pool(p_thing->Owner), colour);
}

void build_laser_elec(Thing *p_thing)
{
    Thing *p_owner = thing_in_pool(p_thing->Owner);
    if (p_owner == nullptr)
        return;
    const s32 x = p_owner->X >> 8, z = p_owner->Z >> 8;
    const AltHeight y = fine_to_alt(thing_fine_y(p_owner)), end_y = beam_end_alt(p_thing);
    // A shot with a State draws a single bolt at a value 100 higher. Otherwise it draws SubType /
    // 2 bolts between the same ends: 2 for SubType 5 and none for 0 or 1.
    if (p_thing->State != 0) {
        build_electricity(x, y, z, p_thing->VX, end_y, p_thing->VZ, p_thing->Timer1 + 100, p_owner);
        return;
    }
    for (s32 i = 0; i < p_thing->SubType / 2; i++)
        build_electricity(x, y, z, p_thing->VX, end_y, p_thing->VZ, p_thing->Timer1, p_owner);
}

void build_electricity_strand(SimpleThing *p_sthing, u8 colour)
{
    EnginePoint a{0, 0, (p_sthing->X >> 8) - engn_xc, fine8_to_eighths(strand_fine8_y(p_sthing)).raw(),
        (p_sthing->Z >> 8) - engn_zc, 0};
    // The strand's end point is the first three words of its tail.
    EnginePoint b{0, 0, strand_end_x(p_sthing) - engn_xc, strand_end_y(p_sthing).raw(), strand_end_z(p_sthing) - engn_zc,
        0};
    transform_point(&a);
    transform_point(&b);
    // Carries only the flag and timer that build_wobble_line needs to pick the line type.
    const WobbleOwner owner{p_sthing->Flag, p_sthing->Timer1};
    build_wobble_line(&a, &b, &owner, colour);
}

void build_razor_wire(Thing *p_thing)
{
    // The turn the wire was last drawn: a wire met in several cells draws once.
    u16 last;
    std::memcpy(&last, p_thing->U.UWeapon.Unkn76, sizeof(last));
    // Only the low 16 bits of the turn are kept. They are stored before the visibility test, so a
    // hidden wire is not tested again in the same turn either.
    if (last == (u16)gameturn)
        return;
    last = (u16)gameturn;
    std::memcpy(p_thing->U.UWeapon.Unkn76, &last, sizeof(last));
    const Thing *p_ctrl = thing_in_pool((s16)(players[local_player_no].ControlledThing[0] & 0xFFFF));
    // Wires of the controlled person's own group always show. Others show for a single turn in
    // every 32 when SubType is set, or in every 128 when it is 0.
    TqBool shows = p_ctrl != nullptr && p_thing->U.UWeapon.Group == p_ctrl->U.UPerson.EffectiveGroup;
    if (!shows)
        shows = (gameturn & (p_thing->SubType != 0 ? 31u : 127u)) == 0;
    if (!shows)
        return;
    build_razor_wire_strand(p_thing->X >> 8, fine_to_alt(thing_fine_y(p_thing)), p_thing->Z >> 8, p_thing->VX,
        beam_end_alt(p_thing), p_thing->VZ, p_thing->Timer1, p_thing);
}

// Draws the trail as five ribbon slices that start along the weapon's heading and bend towards its
// target at a constant height. Nothing is drawn without a target.
void build_laser_guided_piece(Thing *p_thing)
{
    const Thing *p_target = thing_in_pool((s32)(p_thing->PTarget & 0xFFFF));
    if (p_thing->PTarget == 0 || p_target == nullptr)
        return;
    s32 x = p_thing->X >> 8, z = p_thing->Z >> 8;
    const AltHeight y = fine_to_alt(thing_fine_y(p_thing));
    s32 h = p_thing->U.UWeapon.Heading & LQ_ANGLE_MASK;
    s32 width = 64;
    // Read as k - 1 for k from 5 down to 2, giving 33, 37, 41 and 45 along the trail. The first
    // entry is not read, as the last slice takes colour_lookup[1] instead.
    static constexpr u8 trail_values[GUIDED_TRAIL_SLICES] = {0, 45, 41, 37, 33};
    for (s32 k = GUIDED_TRAIL_SLICES; k >= 1; k--) {
        const s32 wanted = angle_between_points(x, z, p_target->X >> 8, p_target->Z >> 8);
        // Here width receives the length of this step; the slices themselves are 2 thick. The new
        // rate is applied only at the end of the pass, so this slice still follows the old
        // heading.
        const s32 rate = calc_angle_rate(wanted, h, &width);
        const s32 nx = x + (s32)(((s64)lq_sin(h) * width) >> 17);
        const s32 nz = z + (s32)(((s64)lq_cos(h) * width) >> 17);
        // The colour row falls from 71 at the weapon to 39 at the last slice. Only the first slice
        // passes continued as false, which starts a new ribbon.
        ObjectFace4 *p_face = build_continuos_slice_3d(x, y, z, nx, y, nz, 2, 2, k != GUIDED_TRAIL_SLICES,
            pixmap_colour(31 + 8 * k, colour_lookup[2]));
        // A slice that could not be made ends the trail here.
        if (p_face == nullptr)
            return;
        if (k == 1) {
            p_face->Flags = 0;
            p_face->Object = colour_lookup[1];
        } else {
            p_face->Flags = SLICE_FLAGS_TRAIL;
            p_face->Object = trail_values[k - 1];
        }
        h = (h + rate) & LQ_ANGLE_MASK;
        x = nx;
        z = nz;
    }
}

void build_laser29(Thing *p_thing)
{
    Thing *p_owner = thing_in_pool(p_thing->Owner);
    if (p_owner == nullptr)
        return;
    build_laser_beam(p_owner->X >> 8, fine_to_alt(thing_fine_y(p_owner)), p_owner->Z >> 8, p_thing->VX,
        beam_end_alt(p_thing), p_thing->VZ, p_thing->Timer1, p_owner);
}

void build_laser38(Thing *p_thing)
{
    Thing *p_owner = thing_in_pool(p_thing->Owner);
    if (p_owner == nullptr)
        return;
    build_laser_beam_q(p_owner->X >> 8, fine_to_alt(thing_fine_y(p_owner)), p_owner->Z >> 8, p_thing->VX,
        beam_end_alt(p_thing), p_thing->VZ, p_thing->Timer1, p_owner);
}

void build_time_pod(SimpleThing *p_sthing)
{
    // The radius is read as unsigned and divided by 16, so 800 becomes 50; the disc lies 10 above
    // the thing.
    build_polygon_circle(p_sthing->X >> 8, fine_to_alt(thing_fine_y(p_sthing)) + AltHeight(10), p_sthing->Z >> 8, (u16)p_sthing->Radius >> 4, 30,
        15, 0, colour_lookup[4], 16, 63);
}

// Draws eight level rings of a turning dome. Each ring's latitude sets both its height and its
// radius, and grows with the turn, so rings climb and narrow towards the top and then start again
// at the base.
void build_stasis_pod(SimpleThing *p_sthing)
{
    const s32 r = p_sthing->Radius;
    if (r <= 0)
        return;
    // Camera-relative, as in do_beam_electric, because these points go straight to
    // enlist_draw_mapwho_vect.
    const s32 x = (p_sthing->X >> 8) - engn_xc, z = (p_sthing->Z >> 8) - engn_zc;
    const AltHeight y = fine_to_alt(thing_fine_y(p_sthing));
    const s32 spin = (s32)(16 * gameturn);
    // Latitudes stay in 0 .. 511, a quarter circle. They grow by 16 a turn, so a ring takes 32
    // turns to climb, and SelfIndex puts neighbouring pods out of step.
    s32 lat = (s32)((16 * gameturn - 16 * (u32)p_sthing->SelfIndex) & 511);
    // Rings are 100 apart and wrap round: one at 450 is followed by one at (450 + 100) & 511 = 38.
    for (s32 ring = 0; ring < STASIS_RINGS; ring++, lat = (lat + 100) & 511) {
        // Three more bits are shifted out than for the radius below, so the height is an eighth of
        // what the same formula would give in map units.
        const AltHeight ry = y + AltHeight((s32)(((s64)r * lq_sin(lat)) >> 19));
        const s32 rr = (s32)(((s64)r * lq_cos(lat)) >> 16);
        s32 px = 0, pz = 0;
        // 64 lines need 65 points; the last angle, 32 * 64 = 2048, comes back to the first and
        // closes the ring.
        for (s32 i = 0; i <= STASIS_RING_PIECES; i++) {
            const s32 a = (32 * i + spin) & LQ_ANGLE_MASK;
            const s32 cx = x + (s32)(((s64)rr * lq_sin(a)) >> 16), cz = z + (s32)(((s64)rr * lq_cos(a)) >> 16);
            if (i > 0) {
                // Changes every 16 lines, so each ring has four quarters that alternate between
                // rows 48 and 16. The pattern turns with spin.
                const s32 level = ((32 * (i - 1)) & 512) ? 16 : 48;
                SortLine *p_line = enlist_draw_mapwho_vect(px, ry, pz, cx, ry, cz,
                    pixmap_colour(level, colour_lookup[2]));
                if (p_line != nullptr)
                    p_line->Flags = LINE_FLAGS_POD;
            }
            px = cx, pz = cz;
        }
    }
}

s32 draw_bang_wobble_line(u16 shrap)
{
    // A line needs both budget left and a low byte above 208; a refusal does not use up the
    // budget.
    if (dword_176CAC == 0 || (dword_152E4C & 0xFF) <= 208)
        return 0;
    dword_176CAC--;
    return enlist_draw_bang_wobble_line(shrap);
}

s32 draw_bang_shrapnel(u16 shrap) { return enlist_draw_bang_shrapnels(shrap); }
s32 draw_bang_phwoar(u16 puff) { return enlist_draw_bang_phwoars(puff); }

// Draws the light column while State is set, then the lightning, fragments and puffs. The flicker
// steps must come before draw_bang_wobble_line, which reads the state they leave.
void draw_bang(SimpleThing *p_sthing)
{
    if (p_sthing->State != 0) {
        // From State 100 on the column has a fixed value of -10 and colour_lookup[7]; below that
        // State itself is the value, with colour_lookup[3].
        const TqBool magenta = p_sthing->State >= BANG_COLUMN_MAGENTA_FROM;
        const s32 x = p_sthing->X >> 8, z = p_sthing->Z >> 8;
        const AltHeight y = fine_to_alt(thing_fine_y(p_sthing));
        build_laser(x, y, z, x, y + AltHeight(BANG_COLUMN_HEIGHT), z, magenta ? BANG_COLUMN_MAGENTA_VALUE : p_sthing->State,
            nullptr, magenta ? colour_lookup[7] : colour_lookup[3]);
    }
    engine_flicker_step(&dword_152E4C);
    // Low bytes 241 to 255 set the budget to 1 .. 15, so 250 allows 10 lines. Other values leave
    // the budget as it was.
    if ((dword_152E4C & 0xFF) > 240)
        dword_176CAC = (s32)(dword_152E4C & 0xFF) - 240;
    // The second step gives the drawing test a fresh number, so it is not tied to the one that set
    // the budget.
    engine_flicker_step(&dword_152E4C);
    const u16 shrap = (u16)p_sthing->U.UEffect.ShrapnelHead;
    draw_bang_wobble_line(shrap);
    draw_bang_shrapnel(shrap);
    draw_bang_phwoar((u16)p_sthing->U.UEffect.PhwoarHead);
}

void FIRE_draw_fire(SimpleThing *p_sthing) { enlist_draw_fire_flames((u16)p_sthing->U.UEffect.FlameHead); }
