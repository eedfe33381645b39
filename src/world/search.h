// Thing searches: which thing of a kind lies near a point and passes a test.
// A search visits candidates in one of three orders (the map cells of the
// search spiral, the per-type lists, the pools' used lists), applies the
// candidate test (type, subtype or -1 for any, and for circle searches the
// circle) and a filter: a boolean filter accepts the first thing, a measure
// filter keeps the lowest score. The result is a thing index, 0 for none.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;

// The caller's parameter record, passed through to the filter untouched.
struct ThingFilterParams {
    s16 Arg1;
    s16 Arg2;
    s16 Arg3;
    s16 Arg4;
};

typedef TqBool (*ThingBoolFilter)(s16 tng_idx, ThingFilterParams *params);
typedef s32 (*ThingMinFilter)(s16 tng_idx, s16 x, s16 z, ThingFilterParams *params);

// Things a cell chain or same-type list walk visits before it is taken as
// broken.
enum { SEARCH_WALK_GUARD = 2500 };

// The family.
s16 find_thing_on_mapwho_tile_within_circle_with_bfilter(s16 tile_x, s16 tile_z, s16 x, s16 z,
    s32 r, s16 ttype, s16 subtype, ThingBoolFilter filter, ThingFilterParams *params);
s16 find_thing_on_mapwho_tile_within_circle_with_mfilter(s32 *best, s16 tile_x, s16 tile_z, s16 x,
    s16 z, s32 r, s16 ttype, s16 subtype, ThingMinFilter filter, ThingFilterParams *params);
s16 find_thing_type_on_spiral_near_tile_with_bfilter(s16 x, s16 z, s32 r, s32 steps, s16 ttype,
    s16 subtype, ThingBoolFilter filter, ThingFilterParams *params);
s16 find_thing_type_on_spiral_near_tile_with_mfilter(s16 x, s16 z, s32 r, s32 steps, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params);
s16 find_thing_type_on_same_type_list_within_circle_with_bfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingBoolFilter filter, ThingFilterParams *params);
s16 find_thing_type_on_same_type_list_within_circle_with_mfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params);
s16 find_thing_type_on_same_type_list_outside_circle_with_mfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params);
s16 find_thing_type_on_same_type_list_with_bfilter(s16 ttype, s16 subtype, ThingBoolFilter filter,
    ThingFilterParams *params);
s16 find_thing_type_on_used_list_within_circle_with_bfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingBoolFilter filter, ThingFilterParams *params);
s16 find_thing_type_on_used_list_within_circle_with_mfilter(s16 x, s16 z, s32 r, s16 ttype,
    s16 subtype, ThingMinFilter filter, ThingFilterParams *params);
s16 find_thing_type_within_circle_with_bfilter(s16 x, s16 z, s32 r, s16 ttype, s16 subtype,
    ThingBoolFilter filter, ThingFilterParams *params);
s16 find_thing_type_within_circle_with_mfilter(s16 x, s16 z, s32 r, s16 ttype, s16 subtype,
    ThingMinFilter filter, ThingFilterParams *params);

// Filters.
TqBool bfilter_match_all(s16 tng_idx, ThingFilterParams *params);
TqBool bfilter_item_is_weapon(s16 tng_idx, ThingFilterParams *params);
TqBool bfilter_person_carries_weapon(s16 tng_idx, ThingFilterParams *params);
TqBool bfilter_person_can_be_persuaded_now(s16 tng_idx, ThingFilterParams *params);
TqBool bfilter_waiting_stopped(s16 tng_idx, ThingFilterParams *params);
s32 mfilter_nearest(s16 tng_idx, s16 x, s16 z, ThingFilterParams *params);
s32 mfilter_farthest(s16 tng_idx, s16 x, s16 z, ThingFilterParams *params);

// Searches built on the family.
s16 find_dropped_weapon_within_circle(s16 x, s16 z, s32 r, s16 weapon);
s16 find_person_carrying_weapon_within_circle(s16 x, s16 z, s32 r, s16 weapon);
s16 find_person_which_can_be_persuaded_now(s16 x, s16 z, s32 r, s16 persuader, s16 extra, s16 *answer);
s16 find_person_carrying_weapon(s16 weapon);
s16 search_for_vehicle(s16 x, s16 z);
s16 search_for_station(s16 x, s16 z);
// A waiting ferry near a map point; its height (map units) is not read.
s16 search_for_ferry(s16 x, AltHeight y, s16 z, s32 r);
s16 search_things_for_type_farthest_from_xz(s16 x, s16 z, s16 ttype, s16 subtype);
s16 search_things_for_any_including_offmap_nearest_within_circle(s16 x, s16 z, s32 r);
s16 search_things_for_index(s16 tng_idx);
// The building of a subtype (0 any) whose object lies nearest to a map point.
s16 find_nearest_object2(s16 x, s16 z, u16 subtype);
// With things_flag non-zero the first non-building `Thing` of the used list
// with the unique id, else the last `SimpleThing` of its used list; 0 none.
s16 search_things_for_uniqueid(u16 uniqueid, u8 things_flag);
s16 search_object_for_qface(u16 object, u8 mask, u8 value, u16 after);
s16 check_for_radius_hit_person(s32 x, FineHeight y, s32 z, s32 r, Thing *p_shooter, TqBool wide, s32 n);
// Everything check_for_radius_hit_person(x, y, z, r, none, false, n) names
// for n = 0, 1, 2, ..., each once and in that order, in one walk of the nine
// cells (flammable statics are set alight on the way); at most max are
// written to p_hits. Returns how many were written.
s32 radius_hits_once(s32 x, FineHeight y, s32 z, s32 r, s16 *p_hits, s32 max);

// Geometric tests on a thing (positive index a `Thing`, negative a `SimpleThing`).
TqBool thing_is_within_circle(s16 tng_idx, s16 x, s16 z, s32 r);
// The cylinder stands from h (h + 80 for a vehicle or building) below y to h
// above it, both in altitude units.
TqBool thing_intersects_cylinder(s16 tng_idx, s16 x, AltHeight y, s16 z, s32 r, AltHeight h);
TqBool thing_intersects_circle(s16 tng_idx, s16 x, s16 z, s32 r);
