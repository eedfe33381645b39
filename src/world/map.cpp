// The map grid: mapwho chains, ground heights, the slope rule, collision
// columns, the search spiral, distances and the arc tangent.
#include "map.h"

#include "lqlog.h"
#include "lqmaths.h"
#include "renderer.h"
#include "thing.h"

// Keeps the ground cells in one flat array that most of the code below reads or changes. A cell
// holds the head of its chain of things, its ground height and a 12-bit index into the collision
// columns. Positions come in fine units: shifted right by 8 they are map units, by 16 the cell.
// Chains must follow a thing's stored X and Z, so moves relink before they store the new position.
// Slope flags are worked out from the heights, and the search spiral has its own tables, which
// init_search_spiral must fill before use.
MapElement *game_my_big_map;
ColColumn *game_col_columns;
u16 next_col_column;
u16 next_walk_header;
u16 next_walk_item;
u32 game_col_columns_limit = 8000;
// Handed to thing_walks_pass_over on each unlink, so that a walk in progress survives the removal
// of the thing it would visit next.
ThingWalk *mapwho_walks_open;

MapOffset spiral_step[SPIRAL_STEPS_COUNT];
u16 dist_tiles_to_spiral_step[SPIRAL_DIST_TILES_COUNT];
s32 spiral_dist_tiles_limit;

// Entry i is floor(atan(i / 256) * 1024 / pi): a quarter turn is 512.
const u16 arctan_table[257] = {
    0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 19, 20, 21, 22, 24, 25, 26, 27, 29, 30, 31,
    32, 34, 35, 36, 38, 39, 40, 41, 43, 44, 45, 46, 48, 49, 50, 51, 53, 54, 55, 56, 57, 59, 60, 61,
    62, 64, 65, 66, 67, 68, 70, 71, 72, 73, 75, 76, 77, 78, 79, 81, 82, 83, 84, 85, 87, 88, 89, 90,
    91, 92, 94, 95, 96, 97, 98, 99, 101, 102, 103, 104, 105, 106, 107, 109, 110, 111, 112, 113, 114,
    115, 116, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 129, 130, 131, 132, 133, 134, 135,
    136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 147, 148, 149, 150, 151, 152, 153, 154, 155,
    156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 167, 168, 169, 170, 171, 172, 173,
    174, 175, 176, 177, 178, 179, 180, 181, 182, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191,
    191, 192, 193, 194, 195, 196, 197, 198, 198, 199, 200, 201, 202, 203, 203, 204, 205, 206, 207,
    208, 208, 209, 210, 211, 212, 212, 213, 214, 215, 216, 216, 217, 218, 219, 220, 220, 221, 222,
    223, 223, 224, 225, 226, 226, 227, 228, 229, 229, 230, 231, 232, 232, 233, 234, 235, 235, 236,
    237, 237, 238, 239, 239, 240, 241, 242, 242, 243, 244, 244, 245, 246, 246, 247, 248, 248, 249,
    250, 250, 251, 252, 252, 253, 254, 254, 255, 256,
};

// Mapwho --------------------------------------------------------------------

// The link words of any thing by index; null for an index outside both pools.
static s16 *mapwho_prev_link(s16 tng_idx)
{
    // Positive indexes are things and negative ones simple things, so one s16 link can name
    // either. Index 0 belongs to neither and ends a chain.
    if (tng_idx > 0 && tng_idx < THINGS_LIMIT)
        return &things[tng_idx].MapwhoPrev;
    // The negative index is applied directly, so `sthings` has to point just past its pool: -1 is
    // the record before the pointer.
    if (tng_idx < 0 && tng_idx >= -STHINGS_LIMIT)
        return &sthings[tng_idx].MapwhoPrev;
    return nullptr;
}

static s16 *mapwho_next_link(s16 tng_idx)
{
    if (tng_idx > 0 && tng_idx < THINGS_LIMIT)
        return &things[tng_idx].MapwhoNext;
    if (tng_idx < 0 && tng_idx >= -STHINGS_LIMIT)
        return &sthings[tng_idx].MapwhoNext;
    return nullptr;
}

// Links a thing at the head of the chain of the cell under (x, z) in fine
// units; nothing for a position off the map.
static void mapwho_link_at(s16 tng_idx, s16 *p_prev, s16 *p_next, s32 x, s32 z)
{
    *p_prev = 0;
    if (!map_coords_in_range(x >> 8, z >> 8))
        return;
    MapElement *p_mapel = map_element(x >> 16, z >> 16);
    s16 head = p_mapel->MapwhoHead;
    *p_next = head;
    // An empty cell has head 0, for which no link word exists, so the back link is written only
    // when there was an earlier head.
    s16 *p_head_prev = mapwho_prev_link(head);
    if (p_head_prev != nullptr)
        *p_head_prev = tng_idx;
    p_mapel->MapwhoHead = tng_idx;
}

// Unlinks a thing from the chain of the cell under (x, z); a thing whose
// neighbours do not point back at it is not on the chain and is left alone.
static void mapwho_unlink_at(s16 tng_idx, s16 prev, s16 next, s32 x, s32 z)
{
    // The position must be the one the thing was linked under. With any other cell, a thing at the
    // head would fail the head test below and stay linked.
    if (!map_coords_in_range(x >> 8, z >> 8))
        return;
    MapElement *p_mapel = map_element(x >> 16, z >> 16);
    s16 *p_prev_next = nullptr;
    // Prev 0 means either head of the chain or not linked; only the cell's head can tell the two
    // apart.
    if (prev == 0) {
        if (p_mapel->MapwhoHead != tng_idx)
            return;
        p_prev_next = &p_mapel->MapwhoHead;
    } else {
        p_prev_next = mapwho_next_link(prev);
        if (p_prev_next == nullptr || *p_prev_next != tng_idx)
            return;
    }
    *p_prev_next = next;
    // The last thing in a chain has next 0 and so no neighbour whose back link needs changing.
    s16 *p_next_prev = mapwho_prev_link(next);
    if (p_next_prev != nullptr)
        *p_next_prev = prev;
    // A walk about to visit the thing goes on to the one after it instead.
    thing_walks_pass_over(mapwho_walks_open, tng_idx, next);
}

void add_node_thing(s16 tng_idx)
{
    Thing *p_thing = thing_in_pool(tng_idx);
    if (p_thing == nullptr)
        return;
    mapwho_link_at(tng_idx, &p_thing->MapwhoPrev, &p_thing->MapwhoNext, p_thing->X, p_thing->Z);
}

void add_node_sthing(s16 tng_idx)
{
    if (tng_idx >= 0 || tng_idx < -STHINGS_LIMIT)
        return;
    SimpleThing *p_sthing = &sthings[tng_idx];
    mapwho_link_at(tng_idx, &p_sthing->MapwhoPrev, &p_sthing->MapwhoNext, p_sthing->X, p_sthing->Z);
}

// Finds the chain through the thing's stored X and Z, so call it before they change. The links are
// cleared afterwards, so a second call sees prev 0, finds another head and does nothing.
void delete_node(Thing *p_thing)
{
    if (!map_coords_in_range(p_thing->X >> 8, p_thing->Z >> 8))
        return;
    mapwho_unlink_at(p_thing->SelfIndex, p_thing->MapwhoPrev, p_thing->MapwhoNext, p_thing->X, p_thing->Z);
    p_thing->MapwhoPrev = 0;
    p_thing->MapwhoNext = 0;
}

void delete_snode(SimpleThing *p_sthing)
{
    mapwho_unlink_at(p_sthing->SelfIndex, p_sthing->MapwhoPrev, p_sthing->MapwhoNext, p_sthing->X, p_sthing->Z);
}

// A target off the map is refused outright and the thing keeps its old position and height.
void move_mapwho(Thing *p_thing, s32 x, s32 y, s32 z)
{
    nullsub_3();
    if (!map_coords_in_range(x >> 8, z >> 8))
        return;
    // With this flag set the position is stored but the chains are left untouched.
    if ((p_thing->Flag2 & TgF2_Unkn1000000) == 0) {
        // Relinking is needed only when the cell changes: X going from 0x1FFFF to 0x20000 moves
        // from cell 1 to cell 2, while a move inside a cell leaves the chain order alone.
        if ((x >> 16) != (p_thing->X >> 16) || (z >> 16) != (p_thing->Z >> 16)) {
            // delete_node still reads the old X and Z here, which is why they are stored only at
            // the end.
            delete_node(p_thing);
            mapwho_link_at(p_thing->SelfIndex, &p_thing->MapwhoPrev, &p_thing->MapwhoNext, x, z);
        }
    }
    p_thing->X = x;
    set_thing_y_stored(p_thing, y);
    p_thing->Z = z;
}

// Unlike move_mapwho this wraps round the map instead of refusing, and writes the wrapped x and z
// back to the caller.
void move_smapwho(SimpleThing *p_sthing, s32 *x, s32 y, s32 *z)
{
    s32 nx = *x, nz = *z;
    if (!map_tile_in_range(nx >> 16, nz >> 16)) {
        // Leaving the map at one edge brings the thing back at the other.
        nx = (nx & 0xFFFF) | (((nx >> 16) & 0x7F) << 16);
        // Only the cell number wraps, to 0-127; the part inside the cell is kept. For example
        // -0x100 is cell -1 with remainder 0xFF00 and becomes 0x7FFF00, in cell 127.
        nz = (nz & 0xFFFF) | (((nz >> 16) & 0x7F) << 16);
        *x = nx;
        *z = nz;
    }
    if ((nx >> 16) != (p_sthing->X >> 16) || (nz >> 16) != (p_sthing->Z >> 16)) {
        delete_snode(p_sthing);
        mapwho_link_at(p_sthing->SelfIndex, &p_sthing->MapwhoPrev, &p_sthing->MapwhoNext, nx, nz);
    }
    p_sthing->X = nx;
    p_sthing->Z = nz;
    set_thing_y_stored(p_sthing, y);
}

TqBool on_mapwho(const Thing *p_thing)
{
    if (!map_coords_in_range(p_thing->X >> 8, p_thing->Z >> 8))
        return false;
    s16 i = map_element(p_thing->X >> 16, p_thing->Z >> 16)->MapwhoHead;
    // The step count is capped at the size of both pools, so a chain that loops back on itself
    // still ends the search.
    for (u32 k = 0; i != 0 && k < THINGS_LIMIT + STHINGS_LIMIT; k++) {
        if (i == p_thing->SelfIndex)
            return i > 0;
        const s16 *p_next = mapwho_next_link(i);
        if (p_next == nullptr)
            break;
        i = *p_next;
    }
    return false;
}

// Resets the heads only. The things' own links and positions stay, so they have to be added again
// to be found through the map.
void clear_mapwho_on_whole_map(void)
{
    for (s32 i = 0; i < MAP_TILES_COUNT; i++)
        game_my_big_map[i].MapwhoHead = 0;
}

// The result 0 stands both for an empty cell and for a tile off the map.
s16 get_mapwho_thing_index(s16 tile_x, s16 tile_z)
{
    if (!map_tile_in_range(tile_x, tile_z))
        return 0;
    return map_element(tile_x, tile_z)->MapwhoHead;
}

// Cells and ground -----------------------------------------------------------

TqBool map_coords_limit(s16 *x_out, s16 *y_out, s16 *z_out, s32 x, s32 y, s32 z)
{
    TqBool changed = false;
    s16 cx = (s16)(x < 0 ? 0 : (x > MAP_COORD_MAX ? MAP_COORD_MAX : x));
    s16 cy = (s16)(y < -32767 ? -32767 : (y > 32767 ? 32767 : y));
    s16 cz = (s16)(z < 0 ? 0 : (z > MAP_COORD_MAX ? MAP_COORD_MAX : z));
    if (x_out != nullptr) {
        // The comparison is with what the output held before, not with the unclamped input, so
        // callers must set the outputs beforehand. With *x_out 5 and x -3 it stores 0 and returns
        // true.
        changed |= (*x_out != cx);
        *x_out = cx;
    }
    if (y_out != nullptr) {
        changed |= (*y_out != cy);
        *y_out = cy;
    }
    if (z_out != nullptr) {
        changed |= (*z_out != cz);
        *z_out = cz;
    }
    return changed;
}

u16 floor_texture_at_point(s16 x, s16 z)
{
    if (x < 0 || z < 0)
        return 0;
    return map_element(x >> 8, z >> 8)->Texture & 0x3FFF;
}

TqBool map_floor_is_water(s16 x, s16 z)
{
    return (get_my_texture_bits(floor_texture_at_point(x, z)) & 0x2) != 0;
}

TqBool map_floor_is_sludge(s16 x, s16 z)
{
    return my_texture_is_only_using_index(floor_texture_at_point(x, z), 29);
}

TqBool floor_texture_is_fluid(u16 texture)
{
    return ((get_my_texture_bits(texture) & 0x2) != 0) || my_texture_is_only_using_index(texture, 29);
}

// Splits the cell into two triangles along the diagonal from the right corner b to the lower
// corner c, and interpolates in whole altitude units before scaling to fine units.
FineHeight alt_at_point(s16 x, s16 z)
{
    if (x < 0 || z < 0)
        return FineHeight(0);
    s32 cx = x >> 8, cz = z >> 8;
    s32 fx = x & 0xFF, fz = z & 0xFF;
    s32 a = map_element(cx, cz)->Alt;
    // On the last column or row there is no further cell, so the nearest known height is repeated
    // and the ground runs level to the edge.
    s32 b = (cx < MAP_TILE_WIDTH - 1) ? map_element(cx + 1, cz)->Alt : a;
    s32 c, d;
    if (cz < MAP_TILE_HEIGHT - 1) {
        c = map_element(cx, cz + 1)->Alt;
        d = (cx < MAP_TILE_WIDTH - 1) ? map_element(cx + 1, cz + 1)->Alt : c;
    } else {
        c = a;
        d = b;
    }
    s32 h;
    if (a == b && a == c && a == d) {
        h = a;
    } else if (fx + fz < 256) {
        // With a = c = 0, b = d = 16, fx = 128 and fz = 64 this gives 0 + 8 + 0 = 8, returned as
        // 2048 fine units.
        h = a + ((fx * (b - a)) >> 8) + ((fz * (c - a)) >> 8);
    } else {
        // The far triangle is measured back from d. With the same heights, fx = 192 and fz = 128
        // give 16 - 4 + 0 = 12, so the slope is continuous across the diagonal.
        h = d + (((256 - fx) * (c - d)) >> 8) + (((256 - fz) * (b - d)) >> 8);
    }
    return alt_to_fine(AltHeight(h));
}

// Numbers the quarters of a cell round its centre: 0 at low x and z, 1 at high x, 2 at high x and
// z, 3 at high z. This order must match the one used when QBits is filled.
u8 map_coord_to_collision_qbit_index(s16 x, s16 z)
{
    u8 qx = (x >> 7) & 1;
    u8 qz = (z >> 7) & 1;
    if (qz == 0)
        return qx ? 1 : 0;
    return qx ? 2 : 3;
}

// The collision column of a cell, or null for none or a bad index.
static ColColumn *mapel_col_column(const MapElement *p_mapel)
{
    u16 col = p_mapel->ColumnHead & 0x0FFF;
    if (col == 0 || game_col_columns == nullptr || col >= game_col_columns_limit)
        return nullptr;
    return &game_col_columns[col];
}

// Finds the highest filled band whose base is not above h, and gives that base; without one the
// result is the ground height, even if that is above h.
Fine8Height alt_at_point_under_height(s16 x, s16 z, FineHeight h)
{
    if (!map_tile_in_range(x >> 8, z >> 8))
        return Fine8Height(0);
    // A band of the column is 16 altitude units high.
    const Fine8Height band = fine_to_fine8(alt_to_fine(AltHeight(16)));
    const Fine8Height top = fine_to_fine8(h);
    Fine8Height cur = fine_to_fine8(alt_at_point(x, z));
    Fine8Height best = cur;
    const ColColumn *p_col = mapel_col_column(map_element(x >> 8, z >> 8));
    if (p_col != nullptr) {
        u32 mask = p_col->QBits[map_coord_to_collision_qbit_index(x, z)];
        // Bands are counted from the ground at this point, not from height 0. With ground 0, h at
        // 40 altitude units and bits 1 and 3 set, band 1 at 16 is taken and the loop stops at 48,
        // before bit 3.
        for (u32 k = 0; k < 32; k++) {
            if (cur > top)
                break;
            if (mask & (1u << k))
                best = cur;
            cur += band;
        }
    }
    return best;
}

// The slope of a tile is the spread between the highest and lowest of its four corners. Tiles on
// the map's border, or beyond it, count as a spread of 63.
AltHeight alt_change_at_tile(s16 tile_x, s16 tile_z, s32 *out)
{
    if (out != nullptr)
        *out = 256;
    if (tile_x < 1 || tile_x > MAP_TILE_WIDTH - 2 || tile_z < 1 || tile_z > MAP_TILE_HEIGHT - 2)
        return AltHeight(63);
    s32 alt[4] = {
        map_element(tile_x, tile_z)->Alt,
        map_element(tile_x + 1, tile_z)->Alt,
        map_element(tile_x, tile_z + 1)->Alt,
        map_element(tile_x + 1, tile_z + 1)->Alt,
    };
    s32 lo = alt[0], hi = alt[0];
    for (s32 v : alt) {
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    return AltHeight(hi - lo);
}

// Looks at the 3 by 3 block including the tile itself; border tiles enter with 63 altitude units,
// or 504 eighths.
u16 count_tiles_around_steeper_than(s16 tile_x, s16 tile_z, EighthHeight limit)
{
    u16 n = 0;
    for (s32 dz = -1; dz <= 1; dz++) {
        for (s32 dx = -1; dx <= 1; dx++) {
            if (alt_to_eighths(alt_change_at_tile(tile_x + dx, tile_z + dz, nullptr)) > limit)
                n++;
        }
    }
    return n;
}

// Heights are whole altitude units, so the limits work out as: a spread of 12 or less (96 eighths)
// is open, 17 or more (136) blocks, and 13 to 16 depends on the surroundings.
TqBool compute_map_tile_is_blocking_walk(s16 tile_x, s16 tile_z)
{
    const EighthHeight s = alt_to_eighths(alt_change_at_tile(tile_x, tile_z, nullptr));
    if (s > EighthHeight(130))
        return true;
    if (s <= EighthHeight(98))
        return false;
    if (tile_x <= 0 || tile_x >= MAP_TILE_WIDTH || tile_z <= 0 || tile_z >= MAP_TILE_HEIGHT)
        return true;
    // The tile is itself steeper than 98 here and counts as one, so at least three of its eight
    // neighbours must be steep too.
    return count_tiles_around_steeper_than(tile_x, tile_z, EighthHeight(98)) > 3;
}

// Run this again after ground heights change: a single Alt feeds the slopes of up to four tiles,
// and through the neighbour count it can alter flags further out. The other Flags2 bits are kept.
void update_map_flags(void)
{
    for (s16 tile_z = 0; tile_z < MAP_TILE_HEIGHT; tile_z++) {
        for (s16 tile_x = 0; tile_x < MAP_TILE_WIDTH; tile_x++) {
            MapElement *p_mapel = map_element(tile_x, tile_z);
            p_mapel->Flags2 &= ~MEF2_SlopeBlocksWalk;
            if (compute_map_tile_is_blocking_walk(tile_x, tile_z))
                p_mapel->Flags2 |= MEF2_SlopeBlocksWalk;
        }
    }
}

// Marks one band of one quarter as filled, giving the cell a column of its own on first use.
// Negative bands are ignored.
void set_mapel_col_columns(MapElement *p_mapel, s32 band, u8 quarter)
{
    if (band < 0)
        return;
    ColColumn *p_col = mapel_col_column(p_mapel);
    if (p_col == nullptr) {
        // Column 0 means "none", so the first record handed out is 1.
        if (next_col_column == 0)
            next_col_column = 1;
        // The 0x0FFF test is separate from the array limit because a cell stores the index in 12
        // bits: with the default limit of 8000, indexes still end at 4095.
        if (game_col_columns == nullptr || next_col_column >= game_col_columns_limit
            || next_col_column > 0x0FFF) {
            LqErrorLog("KRVN: %s: out of col_columns\n", __func__);
            return;
        }
        u16 col = next_col_column++;
        p_col = &game_col_columns[col];
        *p_col = ColColumn{};
        // The top four bits of ColumnHead are not part of the index and must survive.
        p_mapel->ColumnHead = (p_mapel->ColumnHead & 0xF000) | col;
    }
    p_col->QBits[quarter & 3] |= (1u << (band & 31));
}

void refresh_old_my_big_map_format(MapElement *p_mapel, const u8 *old, u32 version)
{
    // Puts the words together from bytes, low byte first, so `old` needs no alignment. The highest
    // offset read is 23.
    auto rd16 = [old](int off) { return (u16)(old[off] | (old[off + 1] << 8)); };
    *p_mapel = MapElement{};
    p_mapel->Texture = rd16(0);
    p_mapel->QLightHead = (s16)rd16(2);
    p_mapel->Ambient = old[4];
    p_mapel->FloorFlags = old[5];
    p_mapel->Alt = (s16)rd16(10);
    p_mapel->Flags = old[12];
    p_mapel->Flags2 = old[13];
    p_mapel->MapwhoHead = (s16)rd16(14);
    p_mapel->ColHead = (s16)rd16(16);
    p_mapel->Shade = (s16)rd16(18);
    p_mapel->ColumnHead = rd16(22);
    // Turns a negative texture into a sign bit plus magnitude: -5 (0xFFFB) becomes 0x8005, so the
    // low 14 bits read as 5.
    if (version <= 9 && (s16)p_mapel->Texture < 0)
        p_mapel->Texture = (u16)(s16)(-(s16)p_mapel->Texture - 32768);
}

// Search spiral and distances ------------------------------------------------

void init_search_spiral(void)
{
    s32 n = 0;
    // Drops steps beyond the table's end, so the last ring may be cut short without its loops
    // having to check.
    auto put = [&n](s32 dx, s32 dz) {
        if (n >= SPIRAL_STEPS_COUNT)
            return;
        spiral_step[n].h = (s8)dx;
        spiral_step[n].v = (s8)dz;
        // The same step as an offset in the flat cell array, for moving from cell to cell without
        // multiplying.
        spiral_step[n].both = (s16)(dz * MAP_TILE_WIDTH + dx);
        n++;
    };
    put(0, 0);
    // Ring r is the square outline at distance r, walked as top row, right column, bottom row and
    // left column. The shortened ranges visit each corner once, which makes 8 * r steps.
    for (s32 r = 1; n < SPIRAL_STEPS_COUNT; r++) {
        for (s32 dx = -r; dx <= r; dx++)
            put(dx, -r);
        for (s32 dz = -r + 1; dz <= r; dz++)
            put(r, dz);
        for (s32 dx = r - 1; dx >= -r; dx--)
            put(dx, r);
        for (s32 dz = r - 1; dz >= -r + 1; dz--)
            put(-r, dz);
    }
    s32 i = SPIRAL_STEPS_COUNT - 1;
    // Going from large distances to small lets i only move down, so the spiral is scanned once for
    // the whole table.
    for (s32 k = SPIRAL_DIST_TILES_COUNT - 1; k >= 0; k--) {
        s32 lim = 2 * (k + 1) * (k + 1);
        while (i > 0) {
            s32 dx = spiral_step[i].h, dz = spiral_step[i].v;
            if (dx * dx + dz * dz < lim)
                break;
            i--;
        }
        // This is a step count: walking that many steps covers each listed step with squared
        // distance below lim. For k = 0 lim is 2 and the last such step is number 8, (-1, 0),
        // giving 9. Corners such as (-1, -1) are walked too, though they lie farther out.
        dist_tiles_to_spiral_step[k] = (u16)(i + 1);
    }
    spiral_dist_tiles_limit = SPIRAL_DIST_TILES_COUNT;
    for (s32 k = 0; k < SPIRAL_DIST_TILES_COUNT; k++) {
        // A count equal to the table size means the last step was still within reach, so the
        // spiral may end before covering that distance. The limit becomes the first such k.
        if (dist_tiles_to_spiral_step[k] > SPIRAL_STEPS_COUNT - 1) {
            spiral_dist_tiles_limit = k;
            break;
        }
    }
}

// Estimates the level distance without a root, as about 0.96 of the larger delta plus 0.4 of the
// smaller; height plays no part. For 300 and 400 it gives 400 + 118 - 15 = 503, against a true
// 500.
s32 map_distance_deltas_fast(s32 dx, s32 dy, s32 dz)
{
    (void)dy;
    u32 ax = (dx < 0) ? (u32)-dx : (u32)dx;
    u32 az = (dz < 0) ? (u32)-dz : (u32)dz;
    u32 big = ax > az ? ax : az;
    u32 sml = ax > az ? az : ax;
    return (s32)(big + (sml >> 2) + (sml >> 3) + (sml >> 6) + (sml >> 7) - (big >> 5) - (big >> 7));
}

s32 map_distance_coords_fast(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2)
{
    // Coordinates are cut to 16 bits first, so this is meant for map units, not fine ones.
    return map_distance_deltas_fast((s16)x2 - (s16)x1, (s16)y2 - (s16)y1, (s16)z2 - (s16)z1);
}

// Counts height as well. Each delta must stay within +/-46340 for its square to fit, and the sum
// must fit 32 bits.
s32 map_distance_deltas_precise(s32 dx, s32 dy, s32 dz)
{
    u32 sq = (u32)(dx * dx) + (u32)(dy * dy) + (u32)(dz * dz);
    return (s32)LqSqrL(sq);
}

// Pulls the target in along the line from the origin when it is too far. The length ignores
// height, yet y is scaled by the same ratio. From the origin, (300, 0, 400) with limit 100 has d =
// 503 and becomes (59, 0, 79).
void map_limit_distance_to_target_fast(s32 ox, s32 oy, s32 oz, s32 *x, s32 *y, s32 *z, s32 limit)
{
    s32 dx = *x - ox, dy = *y - oy, dz = *z - oz;
    s32 d = map_distance_deltas_fast(dx, dy, dz);
    if (d <= limit)
        return;
    // Distance 0 gets this far only with a negative limit; the divisions below need a non-zero d.
    if (d == 0)
        d = 1;
    *x = ox + dx * limit / d;
    *y = oy + dy * limit / d;
    *z = oz + dz * limit / d;
}

// A full turn is 2048: 0 points to negative dy, 512 to positive dx, 1024 to positive dy and 1536
// to negative dx. Two zero deltas also give 0.
u16 arctan(s32 dx, s32 dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    if (dx >= 0) {
        if (dy >= 0) {
            // Each branch divides the smaller delta by the larger, which keeps the table index
            // within 0-256 and the divisor non-zero. For (1, 1) the index is 256, giving 512 + 256
            // = 768.
            if (dx >= dy)
                return 512 + arctan_table[((u32)dy << 8) / (u32)dx];
            return 1024 - arctan_table[((u32)dx << 8) / (u32)dy];
        }
        u32 n = (u32)-dy;
        if ((u32)dx >= n)
            return 512 - arctan_table[(n << 8) / (u32)dx];
        return arctan_table[((u32)dx << 8) / n];
    }
    u32 m = (u32)-dx;
    if (dy >= 0) {
        if (m >= (u32)dy)
            return 1536 - arctan_table[((u32)dy << 8) / m];
        return 1024 + arctan_table[(m << 8) / (u32)dy];
    }
    u32 n = (u32)-dy;
    if (m >= n)
        return 1536 + arctan_table[(n << 8) / m];
    // A tiny m makes the index 0, so the result can be 2048 itself, the same direction as 0: (-1,
    // -1000) does this.
    return 2048 - arctan_table[(m << 8) / n];
}
