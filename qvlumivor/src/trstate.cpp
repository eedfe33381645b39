// Triangulations of walkable space: the mesh slots, selection, the invariant
// checker and the map file's mesh section.
#include "trstate.h"

#include <cstdlib>

#include <cstdio>
#include <cstring>

#include "lqlog.h"

namespace {

// By position, the three -1 entries are found_Triangle, free_Triangles and free_Points: no last
// located triangle and two empty free lists. With both capacities 0, tri_is_allocated refuses any
// index before it would read the null array.
constexpr Triangulation TRIANGULATION_EMPTY = {0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0};

// Bytes per stored slot record, equal to sizeof(Triangulation). Four of them after two 4-byte
// words make the 248-byte section header.
constexpr s32 SECTION_RECORD_SIZE = 60;

// Assembles the value byte by byte, so `at` needs no alignment. Each byte is widened to u32 first,
// so that shifting the top one by 24 cannot overflow a signed int.
s32 get_s32(const u8 *at)
{
    return (s32)((u32)at[0] | ((u32)at[1] << 8) | ((u32)at[2] << 16) | ((u32)at[3] << 24));
}

// Twice the signed area; negative for the clockwise order meshes use.
s64 tri_orientation(const TrPoint &a, const TrPoint &b, const TrPoint &c)
{
    // The differences are taken in s32 before widening, which holds because check_points has
    // already confined used points to the frame (at most 98304 apart). Example: (0,0), (0,10),
    // (10,0) gives 0 * -10 - 10 * 10 = -100, clockwise.
    return (s64)(b.x - a.x) * (s64)(c.y - b.y) - (s64)(b.y - a.y) * (s64)(c.x - b.x);
}

bool same_point(const TrPoint &a, const TrPoint &b)
{
    return a.x == b.x && a.y == b.y;
}

// Bundles a record with its arrays for the checks below. It only refers to the record, so it must
// not outlive it, and its accessors rely on check_pools and the span size test having passed.
struct MeshView {
    const Triangulation &rec;
    std::span<const TrTriangle> tris;
    std::span<const TrPoint> points;

    // The range test comes first, so -1 or a stray link is refused without reading the array. The
    // limit is the high-water mark, not the capacity.
    bool tri_used(s32 t) const { return t >= 0 && t < rec.ix_Triangles && tris[t].solid != TRSOLID_FREE; }
    const TrPoint &corner(s32 t, s32 k) const { return points[tris[t].point[k]]; }
    // Edge e of t shares its end points with some edge of u, either direction.
    bool edge_shared(s32 t, s32 e, s32 u) const
    {
        const TrPoint &a = corner(t, e), &b = corner(t, MOD3[e + 1]);
        for (s32 j = 0; j < 3; j++) {
            const TrPoint &c = corner(u, j), &d = corner(u, MOD3[j + 1]);
            if ((same_point(a, c) && same_point(b, d)) || (same_point(a, d) && same_point(b, c)))
                return true;
        }
        return false;
    }
};

// Runs before the other checks, which use these numbers as loop bounds and array limits. Each pool
// must satisfy 0 <= count <= ix <= max <= 32768, so the highest index, 32767, still fits an s16.
bool check_pools(const Triangulation &rec, char *fault, size_t fault_size)
{
    if (rec.max_Triangles < 0 || rec.max_Triangles > TR_INDEX_LIMIT || rec.max_Points < 0
        || rec.max_Points > TR_INDEX_LIMIT) {
        snprintf(fault, fault_size, "capacities %d triangles, %d points do not fit 16-bit indices",
            (int)rec.max_Triangles, (int)rec.max_Points);
        return false;
    }
    if (rec.ix_Triangles < 0 || rec.ix_Triangles > rec.max_Triangles || rec.count_Triangles < 0
        || rec.count_Triangles > rec.ix_Triangles) {
        snprintf(fault, fault_size, "triangle counts %d used, %d ever, %d room out of range",
            (int)rec.count_Triangles, (int)rec.ix_Triangles, (int)rec.max_Triangles);
        return false;
    }
    if (rec.ix_Points < 0 || rec.ix_Points > rec.max_Points || rec.count_Points < 0
        || rec.count_Points > rec.ix_Points) {
        snprintf(fault, fault_size, "point counts %d used, %d ever, %d room out of range", (int)rec.count_Points,
            (int)rec.ix_Points, (int)rec.max_Points);
        return false;
    }
    return true;
}

// Follows both free lists to their -1 end. Free triangles are chained through neighbour[0], free
// points through x, and each entry must carry its free mark.
bool check_free_lists(const MeshView &m, char *fault, size_t fault_size)
{
    s32 t = m.rec.free_Triangles;
    for (s32 steps = 0; t != -1; steps++) {
        // The step limit catches a list that loops. With ix_Triangles = 5 a proper list has at
        // most 5 entries, so a sixth visit (steps = 5) is a fault.
        if (t < 0 || t >= m.rec.ix_Triangles || steps >= m.rec.ix_Triangles) {
            snprintf(fault, fault_size, "free triangle list leaves the used range at %d", (int)t);
            return false;
        }
        if (m.tris[t].solid != TRSOLID_FREE) {
            snprintf(fault, fault_size, "free triangle list holds triangle %d in use", (int)t);
            return false;
        }
        t = m.tris[t].neighbour[0];
    }
    s32 p = m.rec.free_Points;
    for (s32 steps = 0; p != -1; steps++) {
        if (p < 0 || p >= m.rec.ix_Points || steps >= m.rec.ix_Points) {
            snprintf(fault, fault_size, "free point list leaves the used range at %d", (int)p);
            return false;
        }
        if (m.points[p].y != POINT_UNALLOCATED_MARK) {
            snprintf(fault, fault_size, "free point list holds point %d in use", (int)p);
            return false;
        }
        p = m.points[p].x;
    }
    return true;
}

bool check_points(const MeshView &m, char *fault, size_t fault_size)
{
    for (s32 p = 0; p < m.rec.ix_Points; p++) {
        const TrPoint &pt = m.points[p];
        // A free point's x is a list link, not a coordinate, so the frame test does not apply to
        // it.
        if (pt.y == POINT_UNALLOCATED_MARK)
            continue;
        if (pt.x < TR_FRAME_MIN || pt.x > TR_FRAME_MAX || pt.y < TR_FRAME_MIN || pt.y > TR_FRAME_MAX) {
            snprintf(fault, fault_size, "point %d at (%d,%d) lies outside the mesh frame", (int)p, (int)pt.x,
                (int)pt.y);
            return false;
        }
    }
    return true;
}

// Each corner index is proved to name a point in use before the orientation is computed, since
// m.corner reads the point array unchecked.
bool check_corners(const MeshView &m, s32 t, char *fault, size_t fault_size)
{
    const TrTriangle &tri = m.tris[t];
    for (s32 k = 0; k < 3; k++) {
        s32 p = tri.point[k];
        if (p < 0 || p >= m.rec.ix_Points || m.points[p].y == POINT_UNALLOCATED_MARK) {
            snprintf(fault, fault_size, "triangle %d names point %d, which is not in use", (int)t, (int)p);
            return false;
        }
    }
    // Zero is refused as well, so triangles with three corners on one line do not pass.
    if (tri_orientation(m.corner(t, 0), m.corner(t, 1), m.corner(t, 2)) >= 0) {
        snprintf(fault, fault_size, "triangle %d is not clockwise", (int)t);
        return false;
    }
    return true;
}

// Links; every triangle in use has valid corners by now.
bool check_links(const MeshView &m, s32 t, char *fault, size_t fault_size)
{
    const TrTriangle &tri = m.tris[t];
    for (s32 e = 0; e < 3; e++) {
        s32 u = tri.neighbour[e];
        if (u == -1)
            continue;
        if (!m.tri_used(u)) {
            snprintf(fault, fault_size, "triangle %d links to triangle %d, which is not in use", (int)t, (int)u);
            return false;
        }
        // The neighbour must link back across the same edge, run the other way.
        const TrTriangle &nb = m.tris[u];
        // Edge e runs from corner e to corner e + 1, so the neighbour's matching edge must start
        // where this one ends. For e = 2 the end is MOD3[3] = corner 0.
        bool back = false;
        for (s32 j = 0; j < 3 && !back; j++) {
            back = nb.neighbour[j] == t && same_point(m.corner(u, j), m.corner(t, MOD3[e + 1]))
                && same_point(m.corner(u, MOD3[j + 1]), m.corner(t, e));
        }
        if (!back) {
            snprintf(fault, fault_size, "triangle %d: neighbour %d across edge %d does not link back along it",
                (int)t, (int)u, (int)e);
            return false;
        }
    }
    s32 u = tri.jump;
    if (u != -1) {
        if (!m.tri_used(u)) {
            snprintf(fault, fault_size, "triangle %d jumps to triangle %d, which is not in use", (int)t, (int)u);
            return false;
        }
        // Jump links come in pairs: each of the two triangles must name the other.
        if (m.tris[u].jump != t) {
            snprintf(fault, fault_size, "triangle %d: jump link to %d is one-way", (int)t, (int)u);
            return false;
        }
        // Only the lowest marked edge is compared. With bits 0x20 and 0x40 set, edge 1 is tested
        // and edge 2 is not; with no edge bit set, the link passes without a position test.
        for (s32 e = 0; e < 3; e++) {
            if ((tri.enter & (TRENTER_JUMP_EDGE0 << e)) == 0)
                continue;
            // The first marked edge is where a crossing runs.
            if (!m.edge_shared(t, e, u)) {
                snprintf(fault, fault_size, "triangle %d: jump edge %d is not an edge of triangle %d", (int)t,
                    (int)e, (int)u);
                return false;
            }
            break;
        }
    }
    return true;
}

} // namespace

Triangulation triangulation[TRIANGULATIONS_COUNT] = {TRIANGULATION_EMPTY, TRIANGULATION_EMPTY, TRIANGULATION_EMPTY,
    TRIANGULATION_EMPTY, TRIANGULATION_EMPTY, TRIANGULATION_EMPTY, TRIANGULATION_EMPTY, TRIANGULATION_EMPTY,
    TRIANGULATION_EMPTY, TRIANGULATION_EMPTY};
TrSlotArrays triangulation_arrays[TRIANGULATIONS_COUNT];
s32 selected_triangulation_no = -1;
s32 triangulation_initied;
// Wraps a corner or edge number after adding to it, for sums up to 5: corner 2 plus 2 is MOD3[4] =
// 1.
const s32 MOD3[6] = {0, 1, 2, 0, 1, 2};
u8 routeTags[TR_INDEX_LIMIT];
u8 tag_current = 255;

// Either bit of TRSOLID_MADE_SOLID is enough to refuse: flags 0x02 give 0, while 0x01 or 0x08
// alone give 1.
s32 Korv_nav_rulesA2B(s32 flags)
{
    return (flags & TRSOLID_MADE_SOLID) == 0 ? 1 : 0;
}

s32 (*nav_rulesA2B)(s32 flags) = Korv_nav_rulesA2B;

// Slot 0 is a working copy of the selected slot. Records and array addresses are copied, not the
// array contents, so both slots then point at the same triangles and points, while counters and
// list heads changed in slot 0 reach the selected slot only at the next switch.
void triangulation_select(s32 id)
{
    if (id < 0 || id >= TRIANGULATIONS_COUNT) {
        LqErrorLog("Lumivor: %s: triangulation %d does not exist, selection ignored\n", "triangulation_select", (int)id);
        return;
    }
    // Copying the slot in again would overwrite slot 0's newer counters with the older stored
    // ones.
    if (id == selected_triangulation_no)
        return;
    // Changes made while a slot was current, its arrays included, go back to it.
    if (selected_triangulation_no >= 0 && selected_triangulation_no < TRIANGULATIONS_COUNT) {
        triangulation[selected_triangulation_no] = triangulation[0];
        triangulation_arrays[selected_triangulation_no] = triangulation_arrays[0];
    }
    triangulation[0] = triangulation[id];
    triangulation_arrays[0] = triangulation_arrays[id];
    selected_triangulation_no = id;
}

TqBool tri_is_allocated(s32 index)
{
    // The capacity is the limit here; slots between the high-water mark and the capacity are
    // expected to carry TRSOLID_FREE, as triangulation_check demands.
    if (index < 0 || index >= triangulation[0].max_Triangles)
        return false;
    return tri_ptr(index)->solid != TRSOLID_FREE;
}

TrSlotArrays triangulation_owned[TRIANGULATIONS_COUNT];

void triangulation_init_single(s32 slot)
{
    if (slot < 0 || slot >= TRIANGULATIONS_COUNT)
        return;
    // Arrays the slot allocated itself go with it; slot 0 lets go of them
    // too when it is the slot's selected copy.
    TrSlotArrays &own = triangulation_owned[slot];
    if (own.Triangles != nullptr || own.Points != nullptr) {
        // Slot 0 may hold the same addresses after a selection. It is emptied before the arrays
        // are freed, or tri_ptr and point_ptr would lead into released memory.
        if (slot != 0 && triangulation_arrays[0].Triangles == own.Triangles) {
            triangulation[0] = TRIANGULATION_EMPTY;
            triangulation_arrays[0] = TrSlotArrays{nullptr, nullptr};
        }
        free(own.Triangles);
        free(own.Points);
        own = TrSlotArrays{nullptr, nullptr};
    }
    // Arrays placed inside the map's bytes are not owned by the slot, so their addresses are just
    // dropped.
    triangulation[slot] = TRIANGULATION_EMPTY;
    triangulation_arrays[slot] = TrSlotArrays{nullptr, nullptr};
}

void triangulation_initialize(void)
{
    for (s32 i = 0; i < TRIANGULATIONS_COUNT; i++)
        triangulation_init_single(i);
    triangulation_initied = 1;
}

// The order matters: the pool numbers bound the array reads, the points must lie in the frame
// before orientations are computed, and the corners must be valid before links compare them.
// `fault` is written only on failure.
TqBool triangulation_check(const Triangulation &rec, std::span<const TrTriangle> tris,
    std::span<const TrPoint> points, char *fault, size_t fault_size)
{
    if (!check_pools(rec, fault, fault_size))
        return false;
    // Indexing a span is not range-checked, so both arrays must cover their full capacity before
    // any element is read.
    if (tris.size() < (size_t)rec.max_Triangles || points.size() < (size_t)rec.max_Points) {
        snprintf(fault, fault_size, "arrays hold %zu triangles, %zu points, fewer than the capacities", tris.size(),
            points.size());
        return false;
    }
    MeshView m{rec, tris, points};
    if (!check_free_lists(m, fault, fault_size) || !check_points(m, fault, fault_size))
        return false;
    // Slots above the high-water mark are never handed out: a walk starting
    // at one must find it free.
    for (s32 t = rec.ix_Triangles; t < rec.max_Triangles; t++) {
        if (tris[t].solid != TRSOLID_FREE) {
            snprintf(fault, fault_size, "triangle %d above the high-water mark %d is not free", (int)t,
                (int)rec.ix_Triangles);
            return false;
        }
    }
    // Corners of all triangles are checked in a pass of their own, because check_links also reads
    // the corners of neighbours with higher numbers.
    for (s32 t = 0; t < rec.ix_Triangles; t++) {
        if (tris[t].solid != TRSOLID_FREE && !check_corners(m, t, fault, fault_size))
            return false;
    }
    for (s32 t = 0; t < rec.ix_Triangles; t++) {
        if (tris[t].solid != TRSOLID_FREE && !check_links(m, t, fault, fault_size))
            return false;
    }
    return true;
}

// Needs only the header, and does not compare the result with the bytes present; the loader does
// that. Example: one slot with 100 triangles and 60 points, the others empty, gives 248 + 1600 +
// 480 = 2328.
s32 triangulation_mesh_section_size(std::span<const u8> bytes)
{
    if (bytes.size() < TR_SECTION_HEADER_SIZE)
        return -1;
    s64 total = TR_SECTION_HEADER_SIZE;
    for (s32 s = 0; s < TRIANGULATIONS_STORED; s++) {
        const u8 *rec = bytes.data() + 8 + s * SECTION_RECORD_SIZE;
        s32 max_tris = get_s32(rec + offsetof(Triangulation, max_Triangles));
        s32 max_points = get_s32(rec + offsetof(Triangulation, max_Points));
        if (max_tris < 0 || max_points < 0)
            return -1;
        total += (s64)max_tris * (s64)sizeof(TrTriangle) + (s64)max_points * (s64)sizeof(TrPoint);
    }
    // Summed in 64 bits, so that large capacities cannot wrap round to a small length; a total
    // beyond s32 counts as invalid.
    return total > 0x7FFFFFFF ? -1 : (s32)total;
}

s32 triangulation_load_mesh_section(std::span<u8> bytes)
{
    // The map holds slots 0..3; the others are left empty, as at the
    // program's start, so that every map load leaves all ten alike.
    for (s32 s = 0; s < TRIANGULATIONS_COUNT; s++)
        triangulation_init_single(s);
    s32 size = triangulation_mesh_section_size(bytes);
    if (size < 0) {
        LqErrorLog("Lumivor: %s: mesh section of %zu bytes is truncated or has negative capacities\n",
            "triangulation_load_mesh_section", bytes.size());
        selected_triangulation_no = -1;
        return -1;
    }
    // From here on every array offset computed from the capacities lies within the span.
    if ((size_t)size > bytes.size()) {
        LqErrorLog("Lumivor: %s: mesh section needs %d bytes, only %zu loaded\n", "triangulation_load_mesh_section",
            (int)size, bytes.size());
        selected_triangulation_no = -1;
        return -1;
    }

    s32 selected = get_s32(bytes.data());
    if (selected < -1 || selected >= TRIANGULATIONS_COUNT) {
        LqWarnLog("Lumivor: %s: stored selected triangulation %d does not exist, none selected\n",
            "triangulation_load_mesh_section", (int)selected);
        selected = -1;
    }
    triangulation_initied = get_s32(bytes.data() + 4);

    // All triangle arrays come first, in slot order, then all point arrays. With triangle
    // capacities 100, 50, 0 and 0, slot 1's triangles start at 248 + 1600 = 1848 and the points at
    // 248 + 2400 = 2648.
    size_t tri_off = TR_SECTION_HEADER_SIZE;
    size_t point_off = TR_SECTION_HEADER_SIZE;
    Triangulation recs[TRIANGULATIONS_STORED];
    for (s32 s = 0; s < TRIANGULATIONS_STORED; s++) {
        memcpy(&recs[s], bytes.data() + 8 + s * SECTION_RECORD_SIZE, sizeof(Triangulation));
        point_off += (size_t)recs[s].max_Triangles * sizeof(TrTriangle);
    }
    for (s32 s = 0; s < TRIANGULATIONS_STORED; s++) {
        const Triangulation &rec = recs[s];
        // The arrays are used where they lie; the records are byte-aligned.
        TrTriangle *tris = rec.max_Triangles > 0 ? reinterpret_cast<TrTriangle *>(bytes.data() + tri_off) : nullptr;
        TrPoint *points = rec.max_Points > 0 ? reinterpret_cast<TrPoint *>(bytes.data() + point_off) : nullptr;
        // Both offsets advance before the check, so a rejected slot does not shift the arrays of
        // the slots after it.
        tri_off += (size_t)rec.max_Triangles * sizeof(TrTriangle);
        point_off += (size_t)rec.max_Points * sizeof(TrPoint);

        char fault[160];
        if (!triangulation_check(rec, std::span<const TrTriangle>(tris, (size_t)rec.max_Triangles),
                std::span<const TrPoint>(points, (size_t)rec.max_Points), fault, sizeof(fault))) {
            LqWarnLog("Lumivor: %s: triangulation %d: %s; slot left empty\n", "triangulation_load_mesh_section",
                (int)s, fault);
            // Slot 0's own copy is lost: selecting the stored slot then takes
            // that slot's record instead of overwriting it with an empty one.
            if (s == 0)
                selected = -1;
            continue;
        }
        // triangulation_owned stays empty for this slot, so a later reset does not try to free
        // memory inside the map's bytes.
        triangulation[s] = rec;
        triangulation_arrays[s] = TrSlotArrays{tris, points};
    }
    // Slot 0 was loaded as its own record with its own arrays. The stored number tells
    // triangulation_select which slot that working copy goes back to at the next switch.
    selected_triangulation_no = selected;
    return size;
}
