// Collision columns and vectors of the map, the tracers of shots and beams,
// and the straight-line tests of vehicles.
#include "collision.h"

#include <cstdio>

#include "engine_records.h"
#include "lqdraw.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"

// Count of the map's own collision vectors. col_vects_in_use() adds COL_VECTS_SPARE to it, so
// vectors handed out at run time have numbers past this count and still pass vect_ok().
u16 next_col_vect;
u16 next_vects_list;
// First unused vector, 0 when there are none. Unused vectors are chained through their Face field,
// so Face is a link while a vector is free and has another meaning while it is in use.
u16 link__MapColVectEmptyHead;
// First unused list entry, 0 when there are none. The chain runs through Next, the same field that
// links the entries of a cell.
u16 link__MapColListEmptyHead;
// Where tank_los() leaves the fall-back point of its last walk, x then z. Each call overwrites it,
// so it has to be read before the next test.
s32 dword_1AA3A4, dword_1AA3A8;
// The same pair for func_5fe50(), kept apart so that one test does not disturb the other's result.
s32 dword_1AA3AC, dword_1AA3B0;

namespace {

void draw_screen_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    LqDrawLine(x1, y1, x2, y2, colour);
}

// Height bands of a column mask: 16 altitude units each.
constexpr s32 COL_BAND_SHIFT = 4;
// One band for each bit of a 32-bit quarter mask, so columns reach 32 * 16 = 512 altitude units
// above the cell's corner.
constexpr s32 COL_BANDS = 32;
// Heights above a cell's corner altitude where a trace tests the vectors.
constexpr s32 BULLET_VECT_BAND = 32;
constexpr s32 LASER_VECT_BAND = 30;
// Altitude step between neighbouring cells that a tank cannot drive.
constexpr s32 TANK_MAX_ALT_STEP = 25;
// The shortest line the vehicle tests examine.
constexpr s32 VEHICLE_LINE_MIN = 256;
// Column bit of the height band that blocks wide vehicles.
constexpr u32 WIDE_BLOCK_BAND_BIT = 0x40;
// Ends of a vector that count as the same edge.
constexpr s32 EDGE_MATCH_DIST = 32;
// Flag of a door's simple thing while the door lets things through.
constexpr u32 DOOR_OPEN_FLAG = 0x02;
// Traces weigh height differences this much more than distances across.
constexpr s64 TRACE_HEIGHT_WEIGHT = 128;
// Half a map cell, so a trace along one axis looks at each cell it passes about twice.
constexpr s32 TRACE_STEP = 128;

// tank_cell_blocked() tests these in order of strength: CLEAR beats BLOCKED, BLOCKED beats the
// column test, and CLEAR_LOW skips just the slope test.
enum MapElementFlags2Vehicle : u8 {
    MEF2_TANK_BLOCKED = 0x01,
    MEF2_TANK_CLEAR_LOW = 0x02,
    MEF2_TANK_CLEAR = 0x08,
};

s32 abs32(s32 v)
{
    return (v < 0) ? -v : v;
}

// Vectors that may be listed: the map's and the spare ones chained after them.
u32 col_vects_in_use()
{
    // Without a vector table the limit is 0, which makes vect_ok() refuse every number before the
    // table is touched.
    if (game_col_vects == nullptr)
        return 0;
    u32 n = (u32)next_col_vect + COL_VECTS_SPARE;
    return (n < game_col_vects_limit) ? n : game_col_vects_limit;
}

u32 col_list_entries()
{
    return (game_col_vects_list == nullptr) ? 0 : game_col_vects_list_limit;
}

// A list entry index taken from a cell head or a link; 0 ends a list.
TqBool list_entry_ok(u32 entry, const char *func)
{
    if (entry < col_list_entries())
        return true;
    LqErrorLog("KRVN: %s: Collision list entry %u beyond %u\n", func, (unsigned)entry, (unsigned)col_list_entries());
    return false;
}

TqBool vect_ok(u32 vect, const char *func)
{
    // Vector 0 means no vector, so it is refused and logged like a number past the end. Callers
    // that may meet 0 in normal use must test for it first.
    if (vect != 0 && vect < col_vects_in_use())
        return true;
    LqErrorLog("KRVN: %s: Collision vector %u beyond %u\n", func, (unsigned)vect, (unsigned)col_vects_in_use());
    return false;
}

void log_list_loop(const char *func, s32 cell)
{
    LqErrorLog("KRVN: %s: Infinite loop in collision list of cell %d\n", func, (int)cell);
}

// The cell's collision column, or null for none or an index beyond those made.
const ColColumn *cell_column(const MapElement *p_mapel, const char *func)
{
    // The low 12 bits hold the column number. The upper four are masked off here and must not
    // reach the index.
    u32 col = p_mapel->ColumnHead & 0x0FFF;
    if (col == 0)
        return nullptr;
    if (game_col_columns == nullptr || col >= next_col_column || col >= game_col_columns_limit) {
        LqErrorLog("KRVN: %s: Collision column %u beyond %u\n", func, (unsigned)col, (unsigned)next_col_column);
        return nullptr;
    }
    return &game_col_columns[col];
}

u8 point_quarter(s32 x, s32 z)
{
    // The low eight bits are the position inside the 256-unit cell, which is what selects one of
    // the column's four quarter masks.
    return map_coord_to_collision_qbit_index((s16)(x & 0xFF), (s16)(z & 0xFF));
}

// Whether the face a map vector was made from may be walked over.
TqBool vect_face_walkable(s16 face)
{
    // The sign tells the face table: negative numbers are quads, positive ones triangles, and 0
    // means no face, which counts as not walkable. Face -5 is quad 5.
    if (face < 0) {
        u32 q = (u32)(-(s32)face);
        if (game_object_faces4 == nullptr || q >= next_object_face4 || q >= game_object_faces4_limit) {
            LqErrorLog("KRVN: %s: Quad face %u beyond %u\n", "do_fvect_colide", (unsigned)q, (unsigned)next_object_face4);
            return false;
        }
        const ObjectFace4 *p_face = &game_object_faces4[q];
        if (p_face->Flags & FACE_FLAG_DOOR) {
            // A shut door has no door thing (0): the face's own flags decide.
            s16 door = (s16)p_face->Dim;
            // For a door the quad's Dim holds a simple thing's number. Those are negative and
            // index sthings directly, hence the range from -STHINGS_LIMIT to -1. The door's
            // present state then overrides the walkable flag of the face.
            if (door < 0 && door >= -STHINGS_LIMIT && sthings != nullptr)
                return (sthings[door].Flag & DOOR_OPEN_FLAG) != 0;
            if (door != 0)
                LqErrorLog("KRVN: %s: Door face %u names no simple thing (%hd)\n", "do_fvect_colide", (unsigned)q,
                    door);
        }
        return (p_face->Flags & FACE_FLAG_WALKABLE) != 0;
    }
    if (face > 0) {
        u32 t = (u32)face;
        if (game_object_faces3 == nullptr || t >= next_object_face3 || t >= game_object_faces3_limit) {
            LqErrorLog("KRVN: %s: Triangle face %u beyond %u\n", "do_fvect_colide", (unsigned)t, (unsigned)next_object_face3);
            return false;
        }
        return (game_object_faces3[t].Flags & FACE_FLAG_WALKABLE) != 0;
    }
    return false;
}

// Unlinks from a cell's list every entry that matches (all) or the first
// one; the entries go to the free list. Returns how many were unlinked.
template <typename Match>
s32 unlink_cell_entries(s32 cell, Match match, TqBool all, const char *func)
{
    MapElement *p_mapel = &game_my_big_map[cell];
    u32 prev = 0;
    u32 e = (u16)p_mapel->ColHead;
    s32 count = 0;
    // A sound list cannot be longer than the table, so more steps than this mean that the links
    // form a ring.
    u32 limit = col_list_entries();
    for (u32 steps = 0; e != 0; steps++) {
        if (steps >= limit) {
            log_list_loop(func, cell);
            break;
        }
        if (!list_entry_ok(e, func))
            break;
        ColVectList *p_ent = &game_col_vects_list[e];
        // The link is read before the entry goes to the free list, because that overwrites Next
        // and the walk would carry on through unused entries.
        u32 next = p_ent->Next & COLVL_NEXT_MASK;
        if (match(*p_ent)) {
            // With no entry kept so far the cell head takes the new link. Otherwise the previous
            // entry does, and it keeps its own switched-off bit, which shares the Next field with
            // the link.
            if (prev == 0)
                p_mapel->ColHead = (s16)next;
            else
                game_col_vects_list[prev].Next = (u16)((game_col_vects_list[prev].Next & COLVL_SWITCHED_OFF) | next);
            p_ent->Next = link__MapColListEmptyHead;
            link__MapColListEmptyHead = (u16)e;
            count++;
            if (!all)
                break;
        } else {
            // Advances past kept entries only. After a removal prev stays, so that several matches
            // in a row are all bridged from the same entry.
            prev = e;
        }
        e = next;
    }
    return count;
}

// Shared tracer of bullets and lasers.
s32 trace_line(s32 x, AltHeight y, s32 z, s32 *ex, AltHeight *ey, s32 *ez, s32 radius, Thing *p_excluded,
    TqBool laser, u8 *hit_kind)
{
    const s32 end_x = *ex, end_z = *ez;
    const AltHeight end_y = *ey;
    s32 dx = end_x - x, dy = (end_y - y).raw(), dz = end_z - z;
    // Deltas beyond any map are held where the sum still fits; such a line
    // leaves the map at its first step.
    auto held = [](s32 d) -> s64 {
        s64 a = (d < 0) ? -(s64)d : (s64)d;
        return (a > (1 << 24)) ? (1 << 24) : a;
    };
    s64 hx = held(dx), hy = held(dy), hz = held(dz);
    // The number of steps comes from a weighted length. A flat line of 256 gives 256 / 128 = 2
    // steps; with a height difference of 64 added the root is about 768, giving 6, so steep lines
    // are sampled more finely. With each delta held at 2^24 the sum stays below 2^56.
    u64 sum = (u64)(hx * hx) + (u64)(hz * hz) + (u64)(TRACE_HEIGHT_WEIGHT * hy * hy);
    s32 n = (s32)(LqSqrLL(sum) / TRACE_STEP);
    if (n == 0)
        n = 1;
    // Division drops the remainder, so the walk may finish a little short of the end. A trace that
    // hits nothing therefore reports the exact end, not the last sampled point.
    s32 sx = dx / n, sz = dz / n;
    const AltHeight sy = (end_y - y) / n;
    s32 cx = x, cz = z;
    AltHeight cy = y;
    // Holds the negative result for a walkable vector the line crosses. It lasts over later steps
    // until another vector test replaces it. For bullets a value here suppresses the column test;
    // for lasers it enables that test inside the band and becomes the result.
    s32 remembered = 0;
    const AltHeight band(laser ? LASER_VECT_BAND : BULLET_VECT_BAND);
    auto stop_at = [&](s32 px, AltHeight py, s32 pz, s32 result) {
        *ex = px;
        *ey = py;
        *ez = pz;
        return result;
    };

    for (s32 i = 0; i <= n; i++) {
        if (!map_coords_in_range(cx, cz)) {
            if (!laser)
                return stop_at(cx - sx, cy - sy, cz - sz, 0);
            return stop_at(cx, cy, cz, 0);
        }
        // Things are tested before vectors, ground and columns, so at a shared point the thing is
        // what gets reported. Person coordinates are finer by eight bits, hence the shifts.
        s16 hit = check_for_radius_hit_person(cx << 8, alt_to_fine(cy), cz << 8, radius, p_excluded, true, 0);
        if (hit != 0) {
            s32 result = hit;
            // A negative number is a simple thing. Statics are returned as their positive index
            // with COL_HIT_STATIC set, which keeps them apart from the negative results that name
            // list entries.
            if (hit < 0 && sthings[hit].Type == TT_STATIC)
                result = COL_HIT_STATIC | (-(s32)hit);
            if (!laser)
                *hit_kind = COLHIT_THING;
            return stop_at(cx, cy, cz, result);
        }
        s32 cell = (cz >> 8) * MAP_TILE_WIDTH + (cx >> 8);
        const MapElement *p_mapel = &game_my_big_map[cell];
        const AltHeight alt = cell_alt(p_mapel);
        // Both ends are exclusive. Over a corner altitude of 100 a bullet meets vectors from 101
        // to 131, a laser from 101 to 129.
        TqBool in_band = (cy > alt) && (cy < alt + band);
        if (in_band && p_mapel->ColHead != 0) {
            // The whole line from start to end is tested, not the current step. The hit is then
            // placed at the sampled point where the trace entered the cell's band, not at the
            // exact crossing.
            s32 r = do_fvect_colide(x, z, end_x, end_z, cell);
            if (r > 0) {
                if (!laser)
                    *hit_kind = COLHIT_VECTOR;
                // A blocking entry comes back from do_fvect_colide() as positive and is negated
                // here, so entry 12 is reported as -12.
                return stop_at(cx, cy, cz, -r);
            }
            remembered = r;
        }
        // Lasers test the ground at every step. Bullets notice it through check_col_collision(),
        // which they call only outside the band and with no walkable vector remembered.
        if (laser && fine_to_alt(alt_at_point((s16)cx, (s16)cz)) > cy)
            return stop_at(cx, cy, cz, COL_HIT_GROUND);
        if (!laser) {
            if (!in_band && remembered == 0 && check_col_collision(cx, cy, cz) != 0) {
                *hit_kind = COLHIT_COLUMN;
                return stop_at(cx, cy, cz, -1);
            }
        } else if ((!in_band || remembered != 0) && check_col_collision(cx, cy, cz) != 0) {
            return stop_at(cx, cy, cz, (remembered != 0) ? remembered : (s32)COL_HIT_GROUND);
        }
        // The loop visits n + 1 points, start and end included, so the last pass must not step on.
        if (i < n) {
            cx += sx;
            cy += sy;
            cz += sz;
            if (!map_tile_in_range(cx >> 8, cz >> 8))
                return stop_at(cx, cy, cz, 0);
        }
    }
    return stop_at(end_x, end_y, end_z, 0);
}

// Vehicle cell tests; cells outside the map are blocked.
TqBool tank_cell_blocked(s32 tx, s32 tz)
{
    if (!map_tile_in_range(tx, tz))
        return true;
    const MapElement *p_mapel = map_element(tx, tz);
    if (p_mapel->Flags2 & MEF2_TANK_CLEAR)
        return false;
    if (p_mapel->Flags2 & MEF2_TANK_BLOCKED)
        return true;
    if ((p_mapel->ColumnHead & 0x0FFF) != 0)
        return true;
    if (p_mapel->Flags2 & MEF2_TANK_CLEAR_LOW)
        return false;
    // Alt is the height of one corner of the cell, so these three neighbours supply its other
    // corners. From an Alt of 40, a neighbour at 65 passes and one at 66 blocks.
    static const s8 neighbours[3][2] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto &nb : neighbours) {
        if (!map_tile_in_range(tx + nb[0], tz + nb[1]))
            continue;
        if (abs32(p_mapel->Alt - map_element(tx + nb[0], tz + nb[1])->Alt) > TANK_MAX_ALT_STEP)
            return true;
    }
    return false;
}

TqBool wide_cell_blocked(s32 tx, s32 tz)
{
    if (!map_tile_in_range(tx, tz))
        return true;
    const ColColumn *p_col = cell_column(map_element(tx, tz), "func_5fe50");
    if (p_col == nullptr)
        return false;
    // The quarters are merged, so a single quarter with the band set blocks the entire cell.
    u32 all = p_col->QBits[0] | p_col->QBits[1] | p_col->QBits[2] | p_col->QBits[3];
    return (all & WIDE_BLOCK_BAND_BIT) != 0;
}

// The straight-line walk shared by both vehicle tests.
s32 vehicle_line_test(s32 x1, s32 z1, s32 x2, s32 z2, TqBool (*blocked)(s32, s32), s32 *fall_x, s32 *fall_z)
{
    s32 dx = x2 - x1, dz = z2 - z1;
    s32 a = abs32(dx), b = abs32(dz);
    s32 big = (a > b) ? a : b, small = (a > b) ? b : a;
    // Estimates the length without a root. For 300 by 400 it gives 400 - 12 - 3 + 75 + 37 + 4 + 2
    // = 503, where the true length is 500.
    s32 est = big - (big >> 5) - (big >> 7) + (small >> 2) + (small >> 3) + (small >> 6) + (small >> 7);
    if (est < VEHICLE_LINE_MIN)
        return 0;
    // The minimum length above guarantees at least 2 here, so the divisions below cannot meet
    // zero. A line that is too short returns 0 like a blocked one and leaves the caller's
    // fall-back point alone.
    s32 n = est >> 7;
    s32 sx = dx / n, sz = dz / n;
    s32 x = x1, z = z1;
    for (s32 i = 0; i < n; i++) {
        // Besides the point on the line, two points at right angles to it are tested, two steps
        // out on either side, so the path must be clear for a broad body. The fall-back point is
        // set after all three pass and lies one step behind the last clear point. The end of the
        // line itself is not sampled.
        if (blocked(x >> 8, z >> 8) || blocked((x + 2 * sz) >> 8, (z - 2 * sx) >> 8)
            || blocked((x - 2 * sz) >> 8, (z + 2 * sx) >> 8))
            return 0;
        *fall_x = x - sx;
        *fall_z = z - sz;
        x += sx;
        z += sz;
    }
    return COL_LINE_CLEAR;
}

}  // namespace

const ColDebugDrawHooks col_debug_draw_default = {
    draw_line_transformed_at_ground,
    draw_number_transformed_at_ground,
    transform_point,
    draw_screen_line,
    draw_text,
};
// The debug overlay draws through this changeable copy, so the drawing calls can be swapped and
// later restored from the default.
ColDebugDrawHooks col_debug_draw = col_debug_draw_default;

s32 check_col_collision(s32 x, AltHeight y, s32 z) { return ASM_check_col_collision(x, y, z); }

// Returns -1 below the ground, 0 for nothing, and otherwise the column bits that were met. Bit 31
// makes that value negative too, so test for a hit with != 0 and not with > 0.
s32 ASM_check_col_collision(s32 x, AltHeight y, s32 z)
{
    if (game_my_big_map == nullptr || !map_tile_in_range(x >> 8, z >> 8))
        return 0;
    const AltHeight ground = fine_to_alt(alt_at_point((s16)x, (s16)z));
    if (ground > y)
        return -1;
    const MapElement *p_mapel = map_element(x >> 8, z >> 8);
    const ColColumn *p_col = cell_column(p_mapel, "check_col_collision");
    if (p_col == nullptr)
        return 0;
    // Bands count from the corner altitude, while the ground test above uses the height at the
    // exact point. On a slope the two differ.
    s32 band = (y - cell_alt(p_mapel)).raw() >> COL_BAND_SHIFT;
    // Above the ground but below the corner altitude: under the lowest band.
    if (band < 0 || band >= COL_BANDS)
        return 0;
    // Tests the point's band and the one above it. At 40 above the corner the band is 2 and the
    // mask 0xC, covering heights 32 to 63. In band 31 the upper bit is shifted out and just that
    // band is tested.
    u32 bits = p_col->QBits[point_quarter(x, z)] & (3u << band);
    return (s32)bits;
}

s32 check_col_collision_floor(s32 x, AltHeight y, s32 z)
{
    if (game_my_big_map == nullptr || !map_tile_in_range(x >> 8, z >> 8))
        return 0;
    return (fine_to_alt(alt_at_point((s16)x, (s16)z)) > y) ? -1 : 0;
}

u8 two4_line_intersection(s32 x1, s32 z1, s32 x2, s32 z2, s32 x3, s32 z3, s32 x4, s32 z4) { return ASM_two4_line_intersection(x1, z1, x2, z2, x3, z3, x4, z4); }

// Returns 0 for no contact, 1 when the segments lie on one line and overlap, and 2 when they
// cross. Touching ends count as contact.
u8 ASM_two4_line_intersection(s32 x1, s32 z1, s32 x2, s32 z2, s32 x3, s32 z3, s32 x4, s32 z4)
{
    // Bounding ranges first, as 16-bit values.
    s16 ax1 = (s16)x1, ax2 = (s16)x2, ax3 = (s16)x3, ax4 = (s16)x4;
    s16 az1 = (s16)z1, az2 = (s16)z2, az3 = (s16)z3, az4 = (s16)z4;
    auto lo = [](s16 a, s16 b) { return a < b ? a : b; };
    auto hi = [](s16 a, s16 b) { return a > b ? a : b; };
    if (hi(ax1, ax2) < lo(ax3, ax4) || hi(ax3, ax4) < lo(ax1, ax2))
        return 0;
    if (hi(az1, az2) < lo(az3, az4) || hi(az3, az4) < lo(az1, az2))
        return 0;
    s64 Ax = (s64)x2 - x1, Az = (s64)z2 - z1;
    s64 Bx = (s64)x3 - x4, Bz = (s64)z3 - z4;
    s64 Cx = (s64)x1 - x3, Cz = (s64)z1 - z3;
    // Cross product of the two directions, 0 when they are parallel. The positions along both
    // segments are d / f and e / f; comparing d and e with f itself avoids the division.
    s64 f = Az * Bx - Ax * Bz;
    s64 d = Bz * Cx - Bx * Cz;
    s64 e = Cz * Ax - Az * Cx;
    // For crossing diagonals (0,0)-(10,10) and (0,10)-(10,0), f is -200 and d and e are -100:
    // halfway along each, so the result is 2. With f at 0 both must be exactly 0, which holds only
    // on a common line.
    auto within = [f](s64 v) { return f > 0 ? (v >= 0 && v <= f) : (v >= f && v <= 0); };
    if (!within(d) || !within(e))
        return 0;
    return f == 0 ? 1 : 2;
}

TqBool ASM_check_big_point_triangle(s32 px, s32 pz, s32 ax, s32 az, s32 bx, s32 bz, s32 cx, s32 cz)
{
    // Twice the signed area, 0 for a flat triangle, which contains no point.
    s64 den = (s64)(bz - az) * (cx - ax) - (s64)(bx - ax) * (cz - az);
    if (den == 0)
        return false;
    // Share of corner b in 1/256 units. For a (0,0), b (0,100), c (100,0) and the point (25,25), u
    // and v both come out as 64, and 128 is below 256, so it is inside. Points on the edge from b
    // to c reach 256 and count as outside.
    s64 u = (((s64)(pz - az) * (cx - ax) + (s64)(ax - px) * (cz - az)) * 256) / den;
    if (u < 0)
        return false;
    s64 v;
    // The share of corner c is solved along x unless that would divide by zero. When cx equals ax,
    // a non-zero den guarantees that cz differs from az.
    if (cx == ax)
        v = ((s64)pz * 256 - (s64)az * 256 - (s64)(bz - az) * u) / (cz - az);
    else
        v = ((s64)px * 256 - (s64)ax * 256 - (s64)(bx - ax) * u) / (cx - ax);
    return v >= 0 && u + v < 256;
}

// Returns the list entry of the first vector in list order that the line crosses, which need not
// be the nearest: positive if it blocks, negative if its face may be walked over, 0 for none.
s32 do_fvect_colide(s32 x1, s32 z1, s32 x2, s32 z2, s32 cell)
{
    if (game_my_big_map == nullptr || cell < 0 || cell >= MAP_TILES_COUNT)
        return 0;
    u32 e = (u16)game_my_big_map[cell].ColHead;
    u32 limit = col_list_entries();
    for (u32 steps = 0; e != 0; steps++) {
        if (steps >= limit) {
            log_list_loop(__func__, cell);
            return 0;
        }
        if (!list_entry_ok(e, __func__))
            return 0;
        const ColVectList *p_ent = &game_col_vects_list[e];
        u32 next = p_ent->Next & COLVL_NEXT_MASK;
        // Entries switched off by set_dome_col() stay linked but are passed over here, as are
        // entries with a negative owner.
        if (!(p_ent->Next & COLVL_SWITCHED_OFF) && p_ent->Owner >= 0 && vect_ok(p_ent->Vect, __func__)) {
            const ColVect *p_vect = &game_col_vects[p_ent->Vect];
            TqBool walkable = vect_face_walkable(p_vect->Face);
            if (two4_line_intersection(x1, z1, x2, z2, p_vect->X1, p_vect->Z1, p_vect->X2, p_vect->Z2) != 0)
                return walkable ? -(s32)e : (s32)e;
        }
        e = next;
    }
    return 0;
}

// The end point is both input and output, and is moved back to where the bullet stops. hit_kind is
// written only on a hit, so the caller must set it beforehand if it reads it after a miss.
s32 bul_path_end(s32 x, AltHeight y, s32 z, s32 *ex, AltHeight *ey, s32 *ez, u16 radius, Thing *p_shooter,
    u8 *hit_kind)
{
    if (game_my_big_map == nullptr)
        return 0;
    u8 dummy_kind;
    return trace_line(x, y, z, ex, ey, ez, radius, p_shooter, false, (hit_kind != nullptr) ? hit_kind : &dummy_kind);
}

s32 laser_hit_at(s32 x, AltHeight y, s32 z, s32 *ex, AltHeight *ey, s32 *ez, Thing *p_laser)
{
    if (game_my_big_map == nullptr || p_laser == nullptr)
        return 0;
    Thing *p_owner = nullptr;
    // Owner 0 or a number out of range leaves nobody excluded, so the beam can then hit any thing
    // in its way.
    if (p_laser->Owner > 0 && p_laser->Owner < THINGS_LIMIT)
        p_owner = &things[p_laser->Owner];
    u8 unused_kind;
    return trace_line(x, y, z, ex, ey, ez, p_laser->Radius, p_owner, true, &unused_kind);
}

u16 dynamic_insert_vect(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, s16 owner, u8 kind)
{
    (void)kind;
    if (!map_coords_in_range(x1, z1) || !map_coords_in_range(x2, z2) || game_my_big_map == nullptr)
        return 0;
    u16 v = link__MapColVectEmptyHead;
    if (v == 0 || !vect_ok(v, __func__))
        return 0;
    ColVect *p_vect = &game_col_vects[v];
    // Takes the vector off the free list. Face still holds the link at this point and is given the
    // owner further down, so this must come first.
    link__MapColVectEmptyHead = (u16)p_vect->Face;
    p_vect->X1 = (s16)x1;
    p_vect->Y1 = (s16)y1;
    p_vect->Z1 = (s16)z1;
    p_vect->X2 = (s16)x2;
    p_vect->Y2 = (s16)y2;
    p_vect->Z2 = (s16)z2;
    p_vect->Face = owner;

    s32 dx = x2 - x1, dz = z2 - z1;
    // One step for about every 32 units: a vector of 640 is sampled at 21 points. The ten fraction
    // bits added below keep the rounding of the step from pulling the walk off the line.
    s32 len = (s32)(LqSqrL((u32)(dx * dx) + (u32)(dz * dz)) >> 5);
    if (len < 1)
        len = 1;
    s32 sx = (dx << 10) / len, sz = (dz << 10) / len;
    s32 px = x1 << 10, pz = z1 << 10;
    for (s32 i = 0; i <= len; i++, px += sx, pz += sz) {
        s32 tx = (px >> 10) >> 8, tz = (pz >> 10) >> 8;
        if (!map_tile_in_range(tx, tz))
            continue;
        MapElement *p_mapel = map_element(tx, tz);
        u32 head = (u16)p_mapel->ColHead;
        // Neighbouring samples often fall in the same cell. New entries go in at the head, so
        // looking at the head is enough to avoid listing the vector twice in a row.
        if (head != 0 && list_entry_ok(head, __func__) && game_col_vects_list[head].Vect == v)
            continue;
        u32 e = link__MapColListEmptyHead;
        // With no free entry the cell is passed over and the walk goes on; the vector's number is
        // still returned.
        if (e == 0 || !list_entry_ok(e, __func__))
            continue;
        ColVectList *p_ent = &game_col_vects_list[e];
        link__MapColListEmptyHead = p_ent->Next & COLVL_NEXT_MASK;
        p_ent->Vect = v;
        p_ent->Owner = owner;
        p_ent->Next = (u16)(head & COLVL_NEXT_MASK);
        p_mapel->ColHead = (s16)e;
    }
    return v;
}

void delete_vect(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, u16 vect, u8 kind)
{
    (void)y1, (void)y2, (void)z1, (void)kind;
    // Unlike insertion, this accepts ends lying exactly on the far border of the map.
    auto end_ok = [](s32 x, s32 z) { return x >= 0 && x <= MAP_COORD_WIDTH && z >= 0 && z <= MAP_COORD_HEIGHT; };
    if (vect == 0 || !end_ok(x1, z1) || !end_ok(x2, z2) || game_my_big_map == nullptr)
        return;
    if (!vect_ok(vect, __func__))
        return;
    s32 dx = x2 - x1, dz = z2 - z1;
    // Steps are about a cell long, but each one clears the surrounding 3 by 3 cells, which catches
    // cells the line merely grazes. Entries are matched by vector number, so the given ends must
    // cover the stretch where the vector was inserted.
    s32 len = (s32)(LqSqrL((u32)(dx * dx) + (u32)(dz * dz)) >> 8);
    if (len < 1)
        len = 1;
    s32 sx = dx / len, sz = dz / len;
    s32 px = x1, pz = z1;
    auto same_vect = [vect](const ColVectList &ent) { return ent.Vect == vect; };
    for (s32 i = 0; i <= len; i++, px += sx, pz += sz) {
        for (s32 ox = -1; ox <= 1; ox++) {
            for (s32 oz = -1; oz <= 1; oz++) {
                s32 tx = (px >> 8) + ox, tz = (pz >> 8) + oz;
                if (map_tile_in_range(tx, tz))
                    unlink_cell_entries(tz * MAP_TILE_WIDTH + tx, same_vect, true, __func__);
            }
        }
    }
    // The vector is freed after its entries are gone. In the other order, a reused vector could
    // still be listed in its old cells.
    game_col_vects[vect].Face = (s16)link__MapColVectEmptyHead;
    link__MapColVectEmptyHead = vect;
}

// Removes at most one entry of the owner and returns 1 if it did, so a caller can repeat it until
// 0. The entry is freed, but the vector it named is not.
s32 del_thing_vectors_from_mapwho(s32 cell, s16 owner)
{
    if (game_my_big_map == nullptr || cell < 0 || cell >= MAP_TILES_COUNT)
        return 0;
    auto same_owner = [owner](const ColVectList &ent) { return ent.Owner == owner; };
    return (unlink_cell_entries(cell, same_owner, false, __func__) > 0) ? 1 : 0;
}

void set_dome_col(Thing *p_building, TqBool off)
{
    if (p_building == nullptr)
        return;
    // The building's entries are taken as one consecutive run in the list table. Only a bit in
    // Next changes, so the cell lists stay intact and the collision can be turned back on.
    s32 first = p_building->U.UObject.ColListStart;
    s32 count = p_building->U.UObject.ColListCount;
    for (s32 e = first; e < first + count; e++) {
        if (e <= 0 || !list_entry_ok((u32)e, __func__))
            break;
        ColVectList *p_ent = &game_col_vects_list[e];
        if (off)
            p_ent->Next |= COLVL_SWITCHED_OFF;
        else
            p_ent->Next &= COLVL_NEXT_MASK;
    }
}

s32 tank_los(s32 x1, s32 z1, s32 x2, s32 z2)
{
    // The target stands as the fall-back point if the line is too short or its first point is
    // blocked. func_5fe50() starts from the near end instead.
    dword_1AA3A4 = x2;
    dword_1AA3A8 = z2;
    if (game_my_big_map == nullptr)
        return 0;
    return vehicle_line_test(x1, z1, x2, z2, tank_cell_blocked, &dword_1AA3A4, &dword_1AA3A8);
}

s32 func_5fe50(s32 x1, s32 z1, s32 x2, s32 z2)
{
    dword_1AA3AC = x1;
    dword_1AA3B0 = z1;
    if (game_my_big_map == nullptr)
        return 0;
    return vehicle_line_test(x1, z1, x2, z2, wide_cell_blocked, &dword_1AA3AC, &dword_1AA3B0);
}

// Returns 0 if the cell of the first end already lists a vector with about these ends, and also
// when that end is off the map; 1 otherwise. At most COL_EDGE_TEST_ENTRIES entries are looked at.
s32 func_5fcf4(s32 x1, s32 z1, s32 x2, s32 z2)
{
    if (game_my_big_map == nullptr || !map_coords_in_range(x1, z1))
        return 0;
    s32 cell = (z1 >> 8) * MAP_TILE_WIDTH + (x1 >> 8);
    u32 e = (u16)game_my_big_map[cell].ColHead;
    for (u32 k = 0; e != 0 && k < COL_EDGE_TEST_ENTRIES; k++) {
        if (!list_entry_ok(e, __func__))
            break;
        const ColVectList *p_ent = &game_col_vects_list[e];
        if (vect_ok(p_ent->Vect, __func__)) {
            const ColVect *p_vect = &game_col_vects[p_ent->Vect];
            // Each coordinate may differ by up to 31. The ends are compared in both orders, since
            // the same edge can be stored in either direction.
            auto near = [](s32 a, s32 b) { return abs32(a - b) < EDGE_MATCH_DIST; };
            if (near(p_vect->X1, x1) && near(p_vect->Z1, z1) && near(p_vect->X2, x2) && near(p_vect->Z2, z2))
                return 0;
            if (near(p_vect->X1, x2) && near(p_vect->Z1, z2) && near(p_vect->X2, x1) && near(p_vect->Z2, z1))
                return 0;
        }
        e = p_ent->Next & COLVL_NEXT_MASK;
    }
    return 1;
}

// Debug overlay -------------------------------------------------------------

void draw_unkn1_bar(u16 vect)
{
    if (!vect_ok(vect, __func__))
        return;
    const ColVect *p_vect = &game_col_vects[vect];
    EnginePoint p1{}, p2{};
    // The transform expects x and z relative to the view centre, while the height is passed on
    // unshifted. It fills in the screen position X, Y used below.
    p1.X3d = p_vect->X1 - engn_xc;
    p1.Y3d = p_vect->Y1;
    p1.Z3d = p_vect->Z1 - engn_zc;
    p2.X3d = p_vect->X2 - engn_xc;
    p2.Y3d = p_vect->Y2;
    p2.Z3d = p_vect->Z2 - engn_zc;
    col_debug_draw.transform(&p1);
    col_debug_draw.transform(&p2);
    col_debug_draw.screen_line(p1.X, p1.Y, p2.X, p2.Y, colour_lookup[1]);
    char text[16];
    snprintf(text, sizeof(text), "%d", (int)vect);
    col_debug_draw.screen_text((s16)((p1.X + p2.X) / 2), (s16)((p1.Y + p2.Y) / 2), text, colour_lookup[7]);
}

// Snaps the point to a nearby vector end and leaves it unchanged if there is none. The first end
// found wins, own cell first, even if another is closer.
void collide_coords(s32 *x, s32 *y, s32 *z)
{
    (void)y;
    const s32 tx = *x >> 8, tz = *z >> 8;
    const s32 fx = *x & 0xFF, fz = *z & 0xFF;
    // The point's own cell, then the neighbours whose edge lies within 64.
    const s32 ddx = (fx < 64) ? -1 : (fx >= 256 - 64 ? 1 : 0);
    const s32 ddz = (fz < 64) ? -1 : (fz >= 256 - 64 ? 1 : 0);
    const s32 cells[4][2] = {{0, 0}, {ddx, 0}, {0, ddz}, {ddx, ddz}};
    for (s32 c = 0; c < 4; c++) {
        // When a direction has no neighbour, its offset is 0 and the slot would repeat a cell
        // already searched.
        if (c > 0 && ((c == 1 && ddx == 0) || (c == 2 && ddz == 0) || (c == 3 && (ddx == 0 || ddz == 0))))
            continue;
        const s32 cx = tx + cells[c][0], cz = tz + cells[c][1];
        if (!map_tile_in_range(cx, cz))
            continue;
        u32 e = (u16)map_element(cx, cz)->ColHead & COLVL_NEXT_MASK;
        for (u32 k = 0; e != 0 && k < COL_EDGE_TEST_ENTRIES; k++) {
            if (!list_entry_ok(e, "collide_coords"))
                break;
            const ColVectList &l = game_col_vects_list[e];
            if (l.Vect != 0 && vect_ok(l.Vect, "collide_coords")) {
                const ColVect &v = game_col_vects[l.Vect];
                const s32 ends[2][2] = {{v.X1, v.Z1}, {v.X2, v.Z2}};
                for (s32 i = 0; i < 2; i++) {
                    const s64 dx = ends[i][0] - *x, dz = ends[i][1] - *z;
                    // Closer than 32 units, as 32 * 32 = 1024. An offset of (20, 20) gives 800 and
                    // snaps; (24, 24) gives 1152 and does not.
                    if (dx * dx + dz * dz < 1024) {
                        *x = ends[i][0];
                        *z = ends[i][1];
                        return;
                    }
                }
            }
            e = l.Next & COLVL_NEXT_MASK;
        }
    }
}

void draw_engine_unk3_last(s32 x, s32 z)
{
    if (game_my_big_map == nullptr)
        return;
    s32 ctx = x >> 8, ctz = z >> 8;
    // Centres the drawn window of render_area_a by render_area_b cells on the given point.
    s32 tx0 = ctx - render_area_a / 2, tz0 = ctz - render_area_b / 2;
    constexpr u8 CELL_OUTLINE_COLOUR = 99;
    for (s32 tz = tz0; tz < tz0 + render_area_b; tz++) {
        for (s32 tx = tx0; tx < tx0 + render_area_a; tx++) {
            if (!map_tile_in_range(tx, tz))
                continue;
            s32 cell = tz * MAP_TILE_WIDTH + tx;
            u32 e = (u16)game_my_big_map[cell].ColHead;
            u32 limit = col_list_entries();
            for (u32 steps = 0; e != 0; steps++) {
                if (steps >= limit) {
                    log_list_loop(__func__, cell);
                    break;
                }
                if (!list_entry_ok(e, __func__))
                    break;
                const ColVectList *p_ent = &game_col_vects_list[e];
                s32 mx = tx << 8, mz = tz << 8;
                // Drawn once for each entry, so empty cells get no outline. The owner numbers of a
                // cell with several entries land on the same spot.
                col_debug_draw.line_at_ground(mx, mz, mx + 256, mz, CELL_OUTLINE_COLOUR);
                col_debug_draw.line_at_ground(mx + 256, mz, mx + 256, mz + 256, CELL_OUTLINE_COLOUR);
                col_debug_draw.line_at_ground(mx + 256, mz + 256, mx, mz + 256, CELL_OUTLINE_COLOUR);
                col_debug_draw.line_at_ground(mx, mz + 256, mx, mz, CELL_OUTLINE_COLOUR);
                draw_unkn1_bar(p_ent->Vect);
                col_debug_draw.number_at_ground(mx + 128, mz + 128, p_ent->Owner);
                e = p_ent->Next & COLVL_NEXT_MASK;
            }
        }
    }
}
