// People see: the line-of-sight tests of a person toward a thing or a
// building, the target search that `people_intel` spreads over the turns,
// the automatic target of directly controlled agents, and the searches for
// the nearest person of a group.
#pragma once
#include "lqtypes.h"
#include "people.h"

struct Thing;

enum PeopleSightLimits {
    SIGHT_STEP_SHIFT = 6,            // the sight line steps 64 map units of the 3D distance
    SIGHT_EYE_HEIGHT = 18,           // the line starts this high above the viewer's feet
    SIGHT_CONE_HALF = 200,           // the facing cone: 200 steps of 2048 either side
    SIGHT_VECT_HEIGHT_BAND = 160,    // a wall this far (in 1/8 units) above or below is passed
    SIGHT_VECT_CHAIN_MAX = 30,       // entries of a cell's collision list examined
    BUILDING_SIGHT_STEP_SHIFT = 7,
    INTEL_PERSONS_PER_TURN = 15,
    INTEL_SKIP_FLAGS2 = 0x81080010,  // ignoring enemies, quiet, running, knocked out
    INTEL_ARMED_WEAPONS_MASK = 0x283CEFF,
    TARGET_ARMED_WEAPONS_MASK = 0x1FBFFFFF, // kinds 1..29 but the one always held
    INTEL_BEST_WEAPON_RANGE = 1280,
    PERSON_LIST_WALK_LIMIT = 1000,   // steps of a person list before it counts as broken
    FIND_NEAREST_NONE = -1,          // the out distance of a search that found nobody
    SIGHT_DEBUG_CELL_COLOUR = 99,    // collision debug display: the cells a sight step tests
    SIGHT_DEBUG_STEP_COLOUR = 79,    // and the step's line
};

// Flags of the sight tests: look in every direction (and, when exactly this
// value, turn toward a seen target).
enum SightFlags : u16 {
    SIGHT_ALL_ROUND = 0x1,
    SIGHT_ALL_ROUND_NO_TURN = 0x3,  // every direction, the viewer left as it faces
};

// The distance of the last target `find_a_target` returned.
extern s32 find_a_target_dist;

// The rotation position of the persons' search (persons from the list head).
u16 people_intel_rotation_position(void);

TqBool find_target_from_group(Thing *p_person);
TqBool find_target_from_players(Thing *p_person, s32 range, u16 flags);
TqBool find_target_from_persuaded_peeps(Thing *p_person, s32 range, u16 flags);
s16 find_a_target(Thing *p_person);
s32 get_target_priority(const Thing *p_viewer, const Thing *p_other);
void check_unlock_target(Thing *p_person);
// Distance (map units, heights weighing eight times) when the viewer sees the
// target, 0 when not. `limit` is the largest squared horizontal distance.
s32 can_i_see_thing(Thing *p_viewer, const Thing *p_target, s64 limit, u16 flags);
// Distance when seen, 0 out of range or outside the cone, -1 blocked.
s32 can_i_see_building(Thing *p_viewer, const Thing *p_building, s64 limit, u16 flags);
// The first collision list entry of a cell whose wall the segment crosses, 0 none.
// The first collision vector of a cell the sight line crosses at map height
// y (y2 is not read).
s16 do_vect_colide(s32 cell, s32 x1, AltHeight y, s32 z1, s32 x2, AltHeight y2, s32 z2);
s16 find_nearest_player(const Thing *p_thing);
void person_intel(Thing *p_person);
void people_intel(s32 mode);
s16 find_nearest_from_group(Thing *p_thing, u16 group, u8 flag);
s16 find_nearest_person_min(s16 x, s16 z, s32 min_dist, s32 *p_dist, u32 group_mask, s32 view_cone);

// 1 when the looker's group has kill-on-sight towards the other thing's group.
TqBool kill_flags(const Thing *p_looker, const Thing *p_other);
