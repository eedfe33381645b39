// Thing searches: cell chains on the search spiral, same-type lists and used
// lists, with boolean and measure filters.
#include "search.h"

#include <climits>

#include "engine_records.h"
#include "level.h"
#include "building.h"
#include "lqlog.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"
#include "weapon.h"
#include "lvfiles.h"
#include "statics.h"

// Common head fields of a thing of either pool; the index must be valid.
#define THING_HEAD(idx, field) ((idx) > 0 ? things[idx].field : sthings[idx].field)

// Finds things by place, type and subtype, and settles which things a shot strikes. The circle
// searches turn the radius into whole cells, then walk the cell chains along the spiral when its
// table reaches that far, or else a same-type list or the used lists. Boolean filters end a search
// at the first match in visiting order, while measure filters keep the lowest score seen; both
// kinds return a thing index, with 0 for none. Positive indexes belong to `things` and negative
// ones to `sthings`. The shot tests at the end skip the spiral and read the nine cells around the
// impact point themselves. The spiral tables and the map grid must be set up before the cell
// searches run.
enum CircleMode {
    // No position test: the x, z and r handed along with this mode are not read.
    CIRC_NONE,
    CIRC_INSIDE,
    // The exact opposite of `CIRC_INSIDE`, so a thing at distance r precisely counts as outside.
    CIRC_OUTSIDE,
};

// With `any_type` false a `ttype` of -1 matches nothing, because the thing's type is read as a u8
// and can't equal -1. The used-list searches pass true to make -1 a wildcard; the cell and
// same-type searches pass false. A `subtype` of -1 is a wildcard in both cases.
static TqBool candidate_type_matches(s16 tng_idx, s16 ttype, s16 subtype, TqBool any_type)
{
    u8 t = THING_HEAD(tng_idx, Type);
    if (!(any_type && ttype == -1) && t != ttype)
        return false;
    return subtype == -1 || THING_HEAD(tng_idx, SubType) == subtype;
}

// The comparison is strict, so the rim is not inside: with r 10, a thing at offset 6, 8 gives 100
// < 100 and fails, and a radius of 0 holds nothing. Only the thing's centre counts here, not its
// `Radius`.
TqBool thing_is_within_circle(s16 tng_idx, s16 x, s16 z, s32 r)
{
    if (!thing_index_is_valid(tng_idx))
        return false;
    // Positions carry 8 fraction bits, so the shift brings them to map coordinates like x and z.
    // The 64-bit deltas keep the squares from overflowing for far things and large radii.
    s64 dx = (THING_HEAD(tng_idx, X) >> 8) - x;
    s64 dz = (THING_HEAD(tng_idx, Z) >> 8) - z;
    return dx * dx + dz * dz < (s64)r * r;
}

static TqBool circle_test(s16 tng_idx, s16 x, s16 z, s32 r, CircleMode mode)
{
    switch (mode) {
    case CIRC_INSIDE:
        return thing_is_within_circle(tng_idx, x, z, r);
    case CIRC_OUTSIDE:
        return !thing_is_within_circle(tng_idx, x, z, r);
    default:
        return true;
    }
}

// Tests the plan distance first, then the height difference. Unlike `thing_is_within_circle` it
// takes the thing's own `Radius` into account.
TqBool thing_intersects_cylinder(s16 tng_idx, s16 x, AltHeight y, s16 z, s32 r, AltHeight h_alt)
{
    if (!thing_index_is_valid(tng_idx))
        return false;
    // The two pools give their height through different helpers and in different units, so both
    // are brought to `AltHeight` before they are compared with `y`.
    const AltHeight ty = (tng_idx > 0) ? eighths_to_alt(thing_map_height(&things[tng_idx]))
                                       : fine_to_alt(thing_fine_y(&sthings[tng_idx]));
    const s32 h = h_alt.raw();
    s64 dx = (THING_HEAD(tng_idx, X) >> 8) - x;
    s64 dy = (ty - y).raw();
    s64 dz = (THING_HEAD(tng_idx, Z) >> 8) - z;
    s64 rr = THING_HEAD(tng_idx, Radius);
    // The squares of the two radii are added, not the radii themselves: 30 and 40 meet when the
    // centres are less than 50 apart, not 70.
    if (dx * dx + dz * dz >= (s64)r * r + rr * rr)
        return false;
    u8 t = THING_HEAD(tng_idx, Type);
    // Vehicles and buildings are still met when their own height lies up to 80 further below `y`.
    // With h 25 a person needs a height difference between -25 and 25, a vehicle one between -105
    // and 25, ends excluded.
    s64 h_below = h;
    if (tng_idx > 0 && (t == TT_VEHICLE || t == TT_BUILDING))
        h_below = h + 80;
    return (-h_below < dy) && (dy < h);
}

// The plan half of `thing_intersects_cylinder`, with the same sum of squared radii and no look at
// height.
TqBool thing_intersects_circle(s16 tng_idx, s16 x, s16 z, s32 r)
{
    if (!thing_index_is_valid(tng_idx))
        return false;
    s64 dx = (THING_HEAD(tng_idx, X) >> 8) - x;
    s64 dz = (THING_HEAD(tng_idx, Z) >> 8) - z;
    s64 rr = THING_HEAD(tng_idx, Radius);
    return dx * dx + dz * dz < (s64)r * r + rr * rr;
}

// Cell chains ----------------------------------------------------------------

// Walks one cell's chain; *broken is set when the walk guard ends it.
static s16 cell_search_b(const char *func, s16 tile_x, s16 tile_z, s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingBoolFilter filter, ThingFilterParams *params, TqBool *broken)
{
    // A cell off the map gives 0 without setting *broken, so a spiral that runs over the map edge
    // carries on with its next cell.
    if (!map_tile_in_range(tile_x, tile_z) || game_my_big_map == nullptr)
        return 0;
    s16 found = 0;
    // The lambda returns false to stop at the first match. That early stop is not a failure: a
    // false result from the walk itself is taken to mean that the guard ran out.
    if (!for_each_thing_on_mapwho(map_element(tile_x, tile_z)->MapwhoHead, SEARCH_WALK_GUARD, [&](s16 i) {
            if (candidate_type_matches(i, ttype, subtype, false) && thing_is_within_circle(i, x, z, r)
                && filter(i, params))
                found = i;
            return found == 0;
        })) {
        LqErrorLog("KRVN: %s: Infinite loop in mapwho things list\n", func);
        *broken = true;
        // A match would have ended the walk early, so nothing has been found when the guard runs
        // out.
        return 0;
    }
    return found;
}

// The measuring twin of `cell_search_b`: it walks the whole chain, since a later thing may score
// lower. *best starts at INT_MAX even for a cell off the map, so the caller can read it whatever
// is returned.
static s16 cell_search_m(const char *func, s32 *best, s16 tile_x, s16 tile_z, s16 x, s16 z, s32 r,
    s16 ttype, s16 subtype, ThingMinFilter filter, ThingFilterParams *params, TqBool *broken)
{
    *best = INT_MAX;
    if (!map_tile_in_range(tile_x, tile_z) || game_my_big_map == nullptr)
        return 0;
    s16 found = 0;
    if (!for_each_thing_on_mapwho(map_element(tile_x, tile_z)->MapwhoHead, SEARCH_WALK_GUARD, [&](s16 i) {
            if (candidate_type_matches(i, ttype, subtype, false) && thing_is_within_circle(i, x, z, r)) {
                s32 score = filter(i, x, z, params);
                // Strictly lower, so among equal scores the first on the chain stays, and a score
                // of INT_MAX can't be chosen.
                if (score < *best) {
                    *best = score;
                    found = i;
                }
            }
            return true;
        })) {
        LqErrorLog("KRVN: %s: Infinite loop in mapwho things list\n", func);
        *broken = true;
    }
    // After a broken walk this still hands back the best thing met so far, where `cell_search_b`
    // gives 0.
    return found;
}

// Searches the one cell the caller names, which is not worked out from x and z. The circle still
// applies, so a cell wholly outside it yields 0.
s16 find_thing_on_mapwho_tile_within_circle_with_bfilter(s16 tile_x, s16 tile_z, s16 x, s16 z,
    s32 r, s16 ttype, s16 subtype, ThingBoolFilter filter, ThingFilterParams *params)
{
    TqBool broken = false;
    return cell_search_b(__func__, tile_x, tile_z, x, z, r, ttype, subtype, filter, params, &broken);
}

s16 find_thing_on_mapwho_tile_within_circle_with_mfilter(s32 *best, s16 tile_x, s16 tile_z, s16 x,
    s16 z, s32 r, s16 ttype, s16 subtype, ThingMinFilter filter, ThingFilterParams *params)
{
    // The flag is needed only by the spiral searches, to stop early; for a single cell the logged
    // error is enough.
    TqBool broken = false;
    return cell_search_m(__func__, best, tile_x, tile_z, x, z, r, ttype, subtype, filter, params, &broken);
}

// Spiral ---------------------------------------------------------------------

s16 find_thing_type_on_spiral_near_tile_with_bfilter(s16 x, s16 z, s32 r, s32 steps, s16 ttype,
    s16 subtype, ThingBoolFilter filter, ThingFilterParams *params)
{
    // `spiral_step` has this many entries, so a larger request would read past its end.
    if (steps > SPIRAL_STEPS_COUNT)
        steps = SPIRAL_STEPS_COUNT;
    // A cell is 256 map coordinates wide (32768 / 128), so x 1000 lies in cell 3.
    s16 cx = x >> 8, cz = z >> 8;
    TqBool broken = false;
    for (s32 i = 0; i < steps; i++) {
        const MapOffset *p_sstep = &spiral_step[i];
        s16 found = cell_search_b(__func__, cx + p_sstep->h, cz + p_sstep->v, x, z, r, ttype, subtype,
            filter, params, &broken);
        // The first match in spiral order wins. It need not be the nearest, as things within one
        // cell come in chain order.
        if (found != 0)
            return found;
        // A broken chain ends the whole search instead of going on to the remaining cells.
        if (broken)
            return 0;
    }
    return 0;
}

// Compares the best of each cell with the best so far. Unlike the boolean search it can't stop at
// a find, except that `mfilter_nearest` lets it shorten the walk.
s16 find_thing_type_on_spiral_near_tile_with_mfilter(s16 x, s16 z, s32 r, s32 steps, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params)
{
    if (steps > SPIRAL_STEPS_COUNT)
        steps = SPIRAL_STEPS_COUNT;
    s16 cx = x >> 8, cz = z >> 8;
    s32 best = INT_MAX;
    s16 best_idx = 0;
    TqBool broken = false;
    for (s32 i = 0; i < steps; i++) {
        const MapOffset *p_sstep = &spiral_step[i];
        s32 cell_best;
        s16 found = cell_search_m(__func__, &cell_best, cx + p_sstep->h, cz + p_sstep->v, x, z, r,
            ttype, subtype, filter, params, &broken);
        // An equal score from a later cell doesn't replace the earlier find. With
        // `mfilter_nearest` a better thing at step 10 cuts the walk to 24 steps; other filters
        // keep the full count, since their scores need not grow with distance from the centre.
        if (found != 0 && cell_best < best) {
            best = cell_best;
            best_idx = found;
            // No cell beyond this ring can hold a nearer thing.
            if (filter == mfilter_nearest && steps > 2 * i + 4)
                steps = 2 * i + 4;
        }
        // Tested after the comparison, so what the broken cell did yield is still taken into
        // account.
        if (broken)
            break;
    }
    return best_idx;
}

// Same-type lists ------------------------------------------------------------

// The list that continues a same-type walk for subtype -1 (ships after
// vehicles, mounted guns after buildings), with the subtype it stands for.
static TqBool same_type_continuation(s16 ttype, s16 *p_head, s16 *p_subtype)
{
    // Both outputs are written only when true is returned; for other types the caller's index and
    // subtype stay as they were.
    if (ttype == TT_VEHICLE) {
        *p_subtype = VEH_SUBTYPE_SHIP;
        *p_head = get_thing_same_type_head(TT_VEHICLE, VEH_SUBTYPE_SHIP);
        return true;
    }
    if (ttype == TT_BUILDING) {
        *p_subtype = SubTT_BLD_MGUN;
        *p_head = get_thing_same_type_head(TT_BUILDING, SubTT_BLD_MGUN);
        return true;
    }
    return false;
}

// Walks the list for the type and subtype and, for subtype -1, the continuation list after it. It
// returns the first match, so the order of the lists decides between several candidates.
static s16 same_type_search_b(const char *func, s16 x, s16 z, s32 r, CircleMode mode, s16 ttype,
    s16 subtype, ThingBoolFilter filter, ThingFilterParams *params)
{
    s16 i = get_thing_same_type_head(ttype, subtype);
    // Noted before the walk because `same_type_continuation` overwrites `subtype` with a real one.
    TqBool may_continue = (subtype == -1);
    // One counter serves both lists, so the guard limits the two walks together.
    u32 k = 0;
    for (;;) {
        while (i > 0 && i < THINGS_LIMIT) {
            if (k++ >= SEARCH_WALK_GUARD) {
                LqErrorLog("KRVN: %s: Infinite loop in same type things list\n", func);
                return 0;
            }
            // On the first list a subtype of -1 lets every subtype through; on the continuation
            // list `subtype` has become the ship or mounted gun one, and other subtypes are turned
            // away.
            if (candidate_type_matches(i, ttype, subtype, false) && circle_test(i, x, z, r, mode)
                && filter(i, params))
                return i;
            i = things[i].SameTypeNext;
        }
        if (!may_continue || !same_type_continuation(ttype, &i, &subtype))
            return 0;
        // `ttype` doesn't change, so without this the continuation list would be started again
        // each time it ran out.
        may_continue = false;
    }
}

// The same walk as `same_type_search_b`, but it goes to the end of both lists and keeps the lowest
// score across them.
static s16 same_type_search_m(const char *func, s16 x, s16 z, s32 r, CircleMode mode, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params)
{
    s16 i = get_thing_same_type_head(ttype, subtype);
    TqBool may_continue = (subtype == -1);
    s32 best = INT_MAX;
    s16 best_idx = 0;
    u32 k = 0;
    for (;;) {
        while (i > 0 && i < THINGS_LIMIT) {
            if (k++ >= SEARCH_WALK_GUARD) {
                LqErrorLog("KRVN: %s: Infinite loop in same type things list\n", func);
                // The best thing met before the guard ran out is still returned, unlike in the
                // boolean walk.
                return best_idx;
            }
            if (candidate_type_matches(i, ttype, subtype, false) && circle_test(i, x, z, r, mode)) {
                s32 score = filter(i, x, z, params);
                if (score < best) {
                    best = score;
                    best_idx = i;
                }
            }
            i = things[i].SameTypeNext;
        }
        if (!may_continue || !same_type_continuation(ttype, &i, &subtype))
            return best_idx;
        may_continue = false;
    }
}

s16 find_thing_type_on_same_type_list_within_circle_with_bfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingBoolFilter filter, ThingFilterParams *params)
{
    return same_type_search_b(__func__, x, z, r, CIRC_INSIDE, ttype, subtype, filter, params);
}

s16 find_thing_type_on_same_type_list_within_circle_with_mfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params)
{
    return same_type_search_m(__func__, x, z, r, CIRC_INSIDE, ttype, subtype, filter, params);
}

s16 find_thing_type_on_same_type_list_outside_circle_with_mfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params)
{
    return same_type_search_m(__func__, x, z, r, CIRC_OUTSIDE, ttype, subtype, filter, params);
}

s16 find_thing_type_on_same_type_list_with_bfilter(s16 ttype, s16 subtype, ThingBoolFilter filter,
    ThingFilterParams *params)
{
    // The zeros for x, z and r are placeholders that `CIRC_NONE` leaves unread.
    return same_type_search_b(__func__, 0, 0, 0, CIRC_NONE, ttype, subtype, filter, params);
}

// Used lists -----------------------------------------------------------------

s16 find_thing_type_on_used_list_within_circle_with_bfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingBoolFilter filter, ThingFilterParams *params)
{
    TqBool simple = thing_type_is_simple(ttype);
    // A `ttype` of -1 starts with the simple things, so a match there is returned before the other
    // pool is looked at.
    if (ttype == -1 || simple) {
        s16 i = sthings_used_head;
        // Simple things use negative indexes, which must stay within -STHINGS_LIMIT to -1 to be
        // read. The count `k` ends a looped list after as many steps as the pool has entries,
        // without logging an error.
        for (u32 k = 0; i < 0 && i >= -STHINGS_LIMIT && k < STHINGS_LIMIT; k++) {
            if (candidate_type_matches(i, ttype, subtype, true) && thing_is_within_circle(i, x, z, r)
                && filter(i, params))
                return i;
            i = sthings[i].ListNext;
        }
    }
    if (!simple) {
        s16 i = things_used_head;
        for (u32 k = 0; i > 0 && i < THINGS_LIMIT && k < THINGS_LIMIT; k++) {
            if (candidate_type_matches(i, ttype, subtype, true) && thing_is_within_circle(i, x, z, r)
                && filter(i, params))
                return i;
            i = things[i].ListNext;
        }
    }
    return 0;
}

s16 find_thing_type_on_used_list_within_circle_with_mfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params)
{
    TqBool simple = thing_type_is_simple(ttype);
    s32 best = INT_MAX;
    s16 best_idx = 0;
    // Shared by both loops so that one best score runs across the two pools. The simple things go
    // first and so win a tie against the others.
    auto consider = [&](s16 i) {
        if (candidate_type_matches(i, ttype, subtype, true) && thing_is_within_circle(i, x, z, r)) {
            s32 score = filter(i, x, z, params);
            if (score < best) {
                best = score;
                best_idx = i;
            }
        }
    };
    if (ttype == -1 || simple) {
        s16 i = sthings_used_head;
        for (u32 k = 0; i < 0 && i >= -STHINGS_LIMIT && k < STHINGS_LIMIT; k++) {
            consider(i);
            i = sthings[i].ListNext;
        }
    }
    if (!simple) {
        s16 i = things_used_head;
        for (u32 k = 0; i > 0 && i < THINGS_LIMIT && k < THINGS_LIMIT; k++) {
            consider(i);
            i = things[i].ListNext;
        }
    }
    return best_idx;
}

// Choosing the visiting order ------------------------------------------------

// The radius in whole cells. A negative radius visits the cells of a radius
// of 0 (the nine around the centre), while the distance tests square it, so
// things within |r| of the centre still count there.
static s32 search_radius_tiles(s32 r)
{
    // In 64 bits so that a radius near the top of the range does not wrap
    // round to a small cell count.
    s64 k = ((s64)r + 255) >> 8;
    // The division rounds up: r 1 to 256 gives 1, 257 gives 2 and 0 gives 0. A radius of -1000
    // would come out as -3 and is raised to 0, so the result can index
    // `dist_tiles_to_spiral_step`.
    if (k < 0)
        return 0;
    return k > INT_MAX ? INT_MAX : (s32)k;
}

// The types the circle searches look up on a same-type list when the spiral can't reach. Others
// fall back to the used lists.
static TqBool type_has_same_type_list(s16 ttype)
{
    return ttype == TT_VEHICLE || ttype == TT_PERSON || ttype == TT_UNKN4 || ttype == TT_BUILDING;
}

// Picks the way to visit candidates by radius and type. The ways differ in order, so with several
// matches the thing returned can depend on which one is taken.
s16 find_thing_type_within_circle_with_bfilter(s16 x, s16 z, s32 r, s16 ttype, s16 subtype,
    ThingBoolFilter filter, ThingFilterParams *params)
{
    s32 k = search_radius_tiles(r);
    // The limit test must come before the table lookup, as `k` is the index. Type -1 is kept off
    // the spiral because the cell search matches no thing for it; it ends up on the used lists
    // instead.
    if (k <= spiral_dist_tiles_limit && ttype != -1)
        return find_thing_type_on_spiral_near_tile_with_bfilter(x, z, r, dist_tiles_to_spiral_step[k],
            ttype, subtype, filter, params);
    if (type_has_same_type_list(ttype))
        return find_thing_type_on_same_type_list_within_circle_with_bfilter(x, z, r, ttype, subtype,
            filter, params);
    return find_thing_type_on_used_list_within_circle_with_bfilter(x, z, r, ttype, subtype, filter, params);
}

// Makes the same choice as the boolean version. The order matters less here, since the lowest
// score wins and order only settles ties.
s16 find_thing_type_within_circle_with_mfilter(s16 x, s16 z, s32 r, s16 ttype, s16 subtype,
    ThingMinFilter filter, ThingFilterParams *params)
{
    s32 k = search_radius_tiles(r);
    if (k <= spiral_dist_tiles_limit && ttype != -1)
        return find_thing_type_on_spiral_near_tile_with_mfilter(x, z, r, dist_tiles_to_spiral_step[k],
            ttype, subtype, filter, params);
    if (type_has_same_type_list(ttype))
        return find_thing_type_on_same_type_list_within_circle_with_mfilter(x, z, r, ttype, subtype,
            filter, params);
    return find_thing_type_on_used_list_within_circle_with_mfilter(x, z, r, ttype, subtype, filter, params);
}

// Filters --------------------------------------------------------------------

TqBool bfilter_match_all(s16 tng_idx, ThingFilterParams *params)
{
    (void)tng_idx;
    (void)params;
    return true;
}

TqBool bfilter_item_is_weapon(s16 tng_idx, ThingFilterParams *params)
{
    // Only simple things can match, so the index must be negative and inside the pool before it is
    // read.
    if (tng_idx >= 0 || tng_idx < -STHINGS_LIMIT)
        return false;
    const SimpleThing *p_sthing = &sthings[tng_idx];
    if (!thing_type_is_pickup_item(p_sthing->Type))
        return false;
    // An `Arg1` of -1 accepts a pickup item of any weapon type.
    return params->Arg1 == -1 || p_sthing->U.UEffect.WeaponType == (u16)params->Arg1;
}

TqBool bfilter_person_carries_weapon(s16 tng_idx, ThingFilterParams *params)
{
    const Thing *p_thing = thing_in_pool(tng_idx);
    if (p_thing == nullptr)
        return false;
    if (p_thing->Type != TT_PERSON)
        return false;
    return params->Arg1 == -1 || person_carries_weapon(p_thing, (u8)params->Arg1);
}

// Besides answering, it passes a result back through `params`, so the caller's parameters change
// when a person is accepted.
TqBool bfilter_person_can_be_persuaded_now(s16 tng_idx, ThingFilterParams *params)
{
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT || things[tng_idx].Type != TT_PERSON)
        return false;
    u16 answer = 0;
    if (!person_can_be_persuaded_now(params->Arg1, tng_idx, params->Arg2, params->Arg3, &answer))
        return false;
    // Written only on acceptance. A boolean search stops at its first accepted thing, so `Arg4`
    // then belongs to the person returned.
    params->Arg4 = (s16)answer;
    return true;
}

TqBool bfilter_waiting_stopped(s16 tng_idx, ThingFilterParams *params)
{
    (void)params;
    const Thing *p_thing = thing_in_pool(tng_idx);
    if (p_thing == nullptr)
        return false;
    // Reads the vehicle part of the union without checking the type, so it may be used only in
    // searches limited to vehicles, as `search_for_ferry` does.
    return p_thing->U.UVehicle.WaitingAtStop != 0 && p_thing->Speed == 0;
}

// The score is the squared distance, which ranks things as the distance would without a root. It
// doesn't check the index; the searches do that first.
s32 mfilter_nearest(s16 tng_idx, s16 x, s16 z, ThingFilterParams *params)
{
    (void)params;
    s32 dx = (s16)((THING_HEAD(tng_idx, X) >> 8) - x);
    s32 dz = (s16)((THING_HEAD(tng_idx, Z) >> 8) - z);
    // For positions on the map each delta is at most 32767 either way, and two such squares add up
    // to 2147352578, which still fits in an s32.
    return dx * dx + dz * dz;
}

// Turns the distance round so that a search for the lowest score finds the farthest thing: squared
// distances of 90000 and 250000 score 1073651824 and 1073491824, and the second wins. At the far
// corners of the map the score goes negative but stays within an s32.
s32 mfilter_farthest(s16 tng_idx, s16 x, s16 z, ThingFilterParams *params)
{
    (void)params;
    s32 dx = (s16)((THING_HEAD(tng_idx, X) >> 8) - x);
    s32 dz = (s16)((THING_HEAD(tng_idx, Z) >> 8) - z);
    return 0x40000000 - dx * dx - dz * dz;
}

// Searches built on the family -------------------------------------------------

s16 find_dropped_weapon_within_circle(s16 x, s16 z, s32 r, s16 weapon)
{
    // Any subtype: dropped items carry their weapon kind as subtype, and the
    // filter already asks for the kind.
    ThingFilterParams params = {weapon, 0, 0, 0};
    return find_thing_type_within_circle_with_bfilter(x, z, r, TT_DROPPED_ITEM, -1,
        bfilter_item_is_weapon, &params);
}

s16 find_person_carrying_weapon_within_circle(s16 x, s16 z, s32 r, s16 weapon)
{
    ThingFilterParams params = {weapon, 0, 0, 0};
    // The weapon travels in `Arg1`, where -1 accepts every person the search tries.
    return find_thing_type_within_circle_with_bfilter(x, z, r, TT_PERSON, -1,
        bfilter_person_carries_weapon, &params);
}

s16 find_person_which_can_be_persuaded_now(s16 x, s16 z, s32 r, s16 persuader, s16 extra, s16 *answer)
{
    // `Arg4` starts at -1, so that is the answer handed back when nobody was accepted.
    ThingFilterParams params = {persuader, (s16)r, extra, -1};
    s16 found = find_thing_type_within_circle_with_bfilter(x, z, r, TT_PERSON, -1,
        bfilter_person_can_be_persuaded_now, &params);
    // The caller may pass null when only the person matters.
    if (answer != nullptr)
        *answer = params.Arg4;
    return found;
}

// Has no position or radius: it returns the first carrier in list order, wherever that person is.
s16 find_person_carrying_weapon(s16 weapon)
{
    ThingFilterParams params = {weapon, 0, 0, 0};
    return find_thing_type_on_same_type_list_with_bfilter(TT_PERSON, -1, bfilter_person_carries_weapon,
        &params);
}

s16 search_for_vehicle(s16 x, s16 z)
{
    // Any subtype: no vehicle kind has subtype 0.
    ThingFilterParams params = {0, 0, 0, 0};
    // Tries a close radius of 48 first, so a vehicle right at the point is preferred. Only when
    // that fails does the wider search accept the first one met within 1024, four cells, which
    // need not be the nearest.
    s16 found = find_thing_type_within_circle_with_bfilter(x, z, 48, TT_VEHICLE, -1, bfilter_match_all,
        &params);
    if (found == 0)
        found = find_thing_type_within_circle_with_bfilter(x, z, 1024, TT_VEHICLE, -1, bfilter_match_all,
            &params);
    return found;
}

s16 search_for_station(s16 x, s16 z)
{
    ThingFilterParams params = {0, 0, 0, 0};
    // The radius of 3840 is 15 cells of 256. The first match in visiting order is taken, not the
    // nearest.
    return find_thing_type_within_circle_with_bfilter(x, z, 3840, TT_BUILDING, 47, bfilter_match_all,
        &params);
}

s16 search_for_ferry(s16 x, AltHeight y, s16 z, s32 r)
{
    (void)y;
    ThingFilterParams params = {0, 0, 0, 0};
    // The vehicle type given here is what lets `bfilter_waiting_stopped` read the vehicle fields.
    return find_thing_type_within_circle_with_bfilter(x, z, r, TT_VEHICLE, VEH_SUBTYPE_SHIP,
        bfilter_waiting_stopped, &params);
}

s16 search_things_for_type_farthest_from_xz(s16 x, s16 z, s16 ttype, s16 subtype)
{
    ThingFilterParams params = {0, 0, 0, 0};
    // Things closer than 256, one cell width, are left out, so the result is 0 when all candidates
    // are that near.
    return find_thing_type_on_same_type_list_outside_circle_with_mfilter(x, z, 256, ttype, subtype,
        mfilter_farthest, &params);
}

s16 search_things_for_any_including_offmap_nearest_within_circle(s16 x, s16 z, s32 r)
{
    ThingFilterParams params = {0, 0, 0, 0};
    // Goes straight to the used lists, because the spiral sees only things linked to a map cell
    // and refuses type -1.
    return find_thing_type_on_used_list_within_circle_with_mfilter(x, z, r, -1, -1, mfilter_nearest, &params);
}

// Searches the used list for the entry whose `SelfIndex` is the given number, so a nonzero result
// also shows that the thing is in use. The sign picks the pool.
s16 search_things_for_index(s16 tng_idx)
{
    if (tng_idx > 0) {
        s16 i = things_used_head;
        for (u32 k = 0; i > 0 && i < THINGS_LIMIT && k < THINGS_LIMIT; k++) {
            const Thing *p_thing = &things[i];
            // Vehicle turrets are passed over even when their `SelfIndex` matches.
            if (p_thing->SelfIndex == tng_idx && p_thing->Type != TT_VEH_TURRET)
                return i;
            i = p_thing->ListNext;
        }
        return 0;
    }
    s16 i = sthings_used_head;
    for (u32 k = 0; i < 0 && i >= -STHINGS_LIMIT && k < STHINGS_LIMIT; k++) {
        const SimpleThing *p_sthing = &sthings[i];
        if (p_sthing->SelfIndex == tng_idx)
            return i;
        i = p_sthing->ListNext;
    }
    return 0;
}

s16 find_nearest_object2(s16 x, s16 z, u16 subtype)
{
    return ASM_find_nearest_object2(x, z, subtype);
}

s16 search_things_for_uniqueid(u16 uniqueid, u8 things_flag)
{
    return ASM_search_things_for_uniqueid(uniqueid, things_flag);
}

// Finds the next four-cornered face of an object with the wanted flags and draw mode. To go
// through them all, pass the last result back as `after`; starting with 0 leaves out face 0, which
// couldn't be told from the "none" result anyway.
s16 search_object_for_qface(u16 object, u8 mask, u8 value, u16 after)
{
    if (game_objects == nullptr || game_object_faces4 == nullptr || object >= game_objects_limit)
        return 0;
    const Object *p_obj = &game_objects[object];
    u16 start = p_obj->StartFace4;
    s16 count = p_obj->NumbFaces4;
    for (s32 face = start; face < (s32)start + count; face++) {
        if (face <= after)
            continue;
        // The object's face range is checked against the array as it goes, so a range running past
        // the end is cut short there.
        if ((u32)face >= game_object_faces4_limit)
            break;
        const ObjectFace4 *p_face = &game_object_faces4[face];
        // Every bit in `mask` must be set, so a mask of 0 leaves only the draw mode to decide.
        if ((p_face->Flags & mask) == mask && p_face->DrawMode == value)
            return (s16)face;
    }
    return 0;
}

// Shot hits ------------------------------------------------------------------

// A standing static the shot's cylinder meets.
// The height of the cylinder a shot meets things with, up and down.
constexpr AltHeight SHOT_CYLINDER_HEIGHT(25);

// Reads the simple thing before any index check, so `i` must already be a valid negative index, as
// it is when it comes from a cell chain.
static TqBool shot_meets_static(s16 i, s16 mx, AltHeight my, s16 mz, s32 r)
{
    const SimpleThing *p_sthing = &sthings[i];
    return p_sthing->Type == TT_STATIC && !(p_sthing->Flag & TngF_Destroyed)
        && p_sthing->Frame != FRAME_STATIC_SHOT_PASSES
        && thing_intersects_cylinder(i, mx, my, mz, r, SHOT_CYLINDER_HEIGHT);
}

static TqBool static_is_flammable(const SimpleThing *p_sthing)
{
    // Judged by `StartFrame`, not by the current `Frame`, with both ends of the range included.
    return p_sthing->StartFrame >= FRAME_STATIC_FLAMMABLE_FIRST && p_sthing->StartFrame <= FRAME_STATIC_FLAMMABLE_LAST;
}

// A living, unburnt person the shot's cylinder meets.
static TqBool shot_meets_person(s16 i, s16 mx, AltHeight my, s16 mz, s32 r)
{
    const Thing *p_thing = &things[i];
    // The state and flag tests come before the cylinder test, so the dead, the burning and the
    // destroyed drop out without any distance work.
    return p_thing->Type == TT_PERSON && p_thing->State != DEAD && p_thing->State != PERSON_BURNING
        && !(p_thing->Flag & TngF_Destroyed) && thing_intersects_cylinder(i, mx, my, mz, r, SHOT_CYLINDER_HEIGHT);
}

// Returns the first thing struck once `count` has fallen below zero, so with n 0 the first solid
// hit is returned. Cells are taken in order of x, then z, so the first hit is not necessarily the
// nearest. `wide` adds vehicles, mounted guns and one kind of mine to the persons and statics.
s16 check_for_radius_hit_person(s32 x, FineHeight y, s32 z, s32 r, Thing *p_shooter, TqBool wide, s32 n)
{
    s16 mx = (s16)(x >> 8), mz = (s16)(z >> 8);
    const AltHeight my = fine_to_alt(y).wrapped16();
    // x and z have 8 fraction bits and a cell is 256 map coordinates, hence 16 bits in all: 200000
    // is map coordinate 781 in cell 3.
    s32 cx = x >> 16, cz = z >> 16;
    s32 count = n;
    // Without a shooter the group is `PEOPLE_GROUP_NONE` and both indexes are 0, which no thing in
    // the pool of positive indexes has.
    u8 shooter_group = (p_shooter != nullptr) ? p_shooter->U.UPerson.EffectiveGroup : (u8)PEOPLE_GROUP_NONE;
    s16 shooter_idx = (p_shooter != nullptr) ? p_shooter->SelfIndex : 0;
    s16 shooter_vehicle = (p_shooter != nullptr) ? p_shooter->U.UPerson.Vehicle : 0;
    if (game_my_big_map == nullptr)
        return 0;
    // Only the cell and its eight neighbours are read, which covers at least 256 map units each
    // way. A shot with a longer reach would miss things standing further out.
    for (s32 dx = -1; dx <= 1; dx++) {
        for (s32 dz = -1; dz <= 1; dz++) {
            if (!map_tile_in_range(cx + dx, cz + dz))
                continue;
            s16 hit = 0;
            TqBool whole = for_each_thing_on_mapwho(map_element(cx + dx, cz + dz)->MapwhoHead, SEARCH_WALK_GUARD,
                [&](s16 i) {
                if (i < 0) {
                    SimpleThing *p_sthing = &sthings[i];
                    if (shot_meets_static(i, mx, my, mz, r)) {
                        count--;
                        if (count < 0) {
                            // A flammable static is set alight and the walk goes on, so it is
                            // never the returned hit and several can catch fire in one call. Any
                            // other static stops the shot.
                            if (static_is_flammable(p_sthing))
                                set_static_on_fire(p_sthing);
                            else
                                {
                                hit = i;
                                return false;
                            }
                        }
                    }
                    return true;
                }
                Thing *p_thing = &things[i];
                u8 group = p_thing->U.UPerson.EffectiveGroup;
                // A thing whose group equals the shooter's skips this whole block, including the
                // `wide` tests. Equal groups above `PEOPLE_GROUP_NONE` are not spared.
                if (!(shooter_group == group && shooter_group <= PEOPLE_GROUP_NONE)) {
                    // The truce protects persons only; the vehicle, gun and mine tests below stand
                    // outside it. It goes by `Group`, where the test above uses `EffectiveGroup`.
                    if (!groups_have_truce(shooter_group, p_thing->U.UPerson.Group)) {
                        if (i != shooter_idx && shot_meets_person(i, mx, my, mz, r)) {
                            count--;
                            if (count < 0)
                                {
                                hit = i;
                                return false;
                            }
                        }
                    }
                    count--;
                    // The shooter's own vehicle is left out, so someone firing from inside doesn't
                    // hit it.
                    if (count < 0 && wide && p_thing->Type == TT_VEHICLE && p_thing->State != TngSt_DESTROYED
                        && i != shooter_vehicle && thing_intersects_cylinder(i, mx, my, mz, r, SHOT_CYLINDER_HEIGHT)) {
                        count--;
                        {
                                hit = i;
                                return false;
                            }
                    }
                    if (wide && p_thing->Type == TT_BUILDING && p_thing->SubType == SubTT_BLD_MGUN
                        && !(p_thing->Flag & TngF_Destroyed)
                        && thing_intersects_cylinder(i, mx, my, mz, r, SHOT_CYLINDER_HEIGHT)) {
                        count--;
                        if (count < 0)
                            {
                                hit = i;
                                return false;
                            }
                    }
                    if (wide && p_thing->Type == TT_MINE && p_thing->SubType == SubTT_MINE_C_IFF
                        && !(p_thing->Flag & TngF_Destroyed) && p_thing->State != TngSt_DESTROYED
                        && thing_intersects_cylinder(i, mx, my, mz, r, SHOT_CYLINDER_HEIGHT)) {
                        count--;
                        if (count < 0)
                            {
                                hit = i;
                                return false;
                            }
                    }
                }
                return true;
            });
            // A chain cut off by the guard is logged, but the remaining cells are still searched.
            if (!whole)
                LqErrorLog("KRVN: %s: Infinite loop in mapwho things list\n", __func__);
            if (hit != 0)
                return hit;
        }
    }
    return 0;
}

// `thing_intersects_cylinder` of height 25 for a head already looked up.
template <typename Head>
static inline TqBool head_meets_cylinder(const Head *p, s16 mx, AltHeight my, s16 mz, s64 r2)
{
    // The caller passes r already squared, since it is the same for every thing tested.
    const s64 dx = (p->X >> 8) - mx, dz = (p->Z >> 8) - mz;
    const s64 rr = p->Radius;
    if (dx * dx + dz * dz >= r2 + rr * rr)
        return false;
    // Fit for persons and statics only: it lacks the extra 80 below that
    // `thing_intersects_cylinder` allows vehicles and buildings.
    const AltHeight dy = fine_to_alt(thing_fine_y(p)) - my;
    return -SHOT_CYLINDER_HEIGHT < dy && dy < SHOT_CYLINDER_HEIGHT;
}

// Collects all the hits of a shot without a shooter in one pass, where
// `check_for_radius_hit_person` returns a single one. `p_hits` must have room for `max` entries,
// and the result is the number filled in. Vehicles, buildings and mines are not considered.
s32 radius_hits_once(s32 x, FineHeight y, s32 z, s32 r, s16 *p_hits, s32 max)
{
    s16 mx = (s16)(x >> 8), mz = (s16)(z >> 8);
    const AltHeight my = fine_to_alt(y).wrapped16();
    s32 cx = x >> 16, cz = z >> 16;
    const s64 r2 = (s64)r * r;
    s32 count = 0;
    if (game_my_big_map == nullptr)
        return 0;
    // The tests of shot_meets_static and shot_meets_person, cheapest first;
    // they only read, so their order does not change what is found.
    for (s32 dx = -1; dx <= 1; dx++) {
        for (s32 dz = -1; dz <= 1; dz++) {
            if (!map_tile_in_range(cx + dx, cz + dz))
                continue;
            const s16 head = map_element(cx + dx, cz + dz)->MapwhoHead;
            TqBool whole = for_each_thing_on_mapwho(head, SEARCH_WALK_GUARD, [&](s16 i) {
                s16 hit = 0;
                if (i < 0) {
                    SimpleThing *p_sthing = &sthings[i];
                    if (p_sthing->Type != TT_STATIC || (p_sthing->Flag & TngF_Destroyed)
                        || p_sthing->Frame == FRAME_STATIC_SHOT_PASSES || !head_meets_cylinder(p_sthing, mx, my, mz, r2))
                        return true;
                    // Burning happens here as a side effect, and a static set alight is not put in
                    // `p_hits`.
                    if (static_is_flammable(p_sthing))
                        set_static_on_fire(p_sthing);
                    else
                        hit = i;
                } else {
                    // With no shooter the group passed over is no group's, and
                    // no group has a truce with anybody.
                    const Thing *p_thing = &things[i];
                    if (p_thing->Type != TT_PERSON || p_thing->State == DEAD || p_thing->State == PERSON_BURNING
                        || (p_thing->Flag & TngF_Destroyed) || !head_meets_cylinder(p_thing, mx, my, mz, r2))
                        return true;
                    // Persons whose effective group is `PEOPLE_GROUP_NONE` are passed over,
                    // matching the own-group rule of the single-hit search when it has no shooter.
                    if (p_thing->U.UPerson.EffectiveGroup != PEOPLE_GROUP_NONE
                        && !groups_have_truce(PEOPLE_GROUP_NONE, p_thing->U.UPerson.Group))
                        hit = i;
                }
                // Hits beyond `max` are dropped, but the walk goes on so that flammable statics
                // further along still catch fire.
                if (hit != 0 && count < max)
                    p_hits[count++] = hit;
                return true;
            });
            if (!whole)
                LqErrorLog("KRVN: %s: Infinite loop in mapwho things list\n", __func__);
        }
    }
    return count;
}
