// People in danger and people roaming: civilians fleeing armed agents,
// deaths and gunfire, guards turning on a shooter, the scatter order of a
// player's bodyguards, and the WANDER and AVOID_GROUP states.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;

enum PeopleDangerLimits {
    DANGER_SEEN_RANGE = 1280,        // an armed agent nearer than this frightens
    DANGER_CANDIDATE_RANGE = 1536,   // agents beyond this are not looked at
    DANGER_FEARLESS_BRAIN = 3,       // brain level from which nobody is afraid
    FLEE_MOOD = -64,
    FLEE_TURNS = 50,
    ALERT_CELLS_RADIUS = 4,          // gunfire is heard in 9 x 9 cells
    MAPWHO_CHAIN_LIMIT = 2500,       // things walked on one cell's chain
    SCARE_CELLS_BEFORE = 5,          // a death frightens cells -5 .. +4 around it
    SCARE_CELLS_AFTER = 4,
    SCARE_SEEN_RANGE = 2048,
    SCATTER_SPOT_DIST = 256,
    SCATTER_MOOD = 80,
    AVOID_FAR = 7680,                // an avoided member beyond this is ignored
    AVOID_RUN = 3072,                // nearer than this the avoider runs
    FLY_WANDER_STEP_SHIFT = 4,       // a flying wanderer's hop: 65536 >> 4 map units
    FLY_WANDER_TRIES = 10,
    FLY_WANDER_TURNS = 1500,
};

enum PeopleDangerSpeech : u16 {
    SPEECH_SCIENTIST_SCREAM = 62,    // + 0..1
    SPEECH_MALE_SCREAM = 40,         // + 0..1
    SPEECH_FEMALE_SCREAM = 41,       // + 0..1
};

// The sound and vehicle calls of this module, in one table so that tests can
// record them.
struct PeopleDangerHooks {
    s32 (*play_dist_speech)(Thing *p_thing, u16 speech, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    TqBool (*start_goto_vehicle)(Thing *p_vehicle, s32 x, s32 z);
};
extern PeopleDangerHooks people_danger_hooks;
extern const PeopleDangerHooks people_danger_hooks_default;

// The painted walking direction of a map cell (0..7, the eighths of a
// person's facing), or -1 when the cell has none.
s32 map_cell_walk_direction(s32 tile_x, s32 tile_z);

// Danger and fleeing.
void process_danger(Thing *p_person);
TqBool search_for_danger(Thing *p_person);
void make_peep_flee(s32 dx, s32 dz, Thing *p_person);
void person_run_away(Thing *p_person);
// Gunfire heard at a map point (its height in altitude units, not read).
void alert_peeps(s32 x, AltHeight y, s32 z, Thing *p_shooter);
void alert_peeps_on_mapwho_tile(s32 tile_x, s32 tile_z, s32 x, AltHeight y, s32 z, Thing *p_shooter);
void alert_person_to_madman(Thing *p_person, s32 x, AltHeight y, s32 z, Thing *p_shooter);
void scare_civs(Thing *p_person);
void make_peeps_scatter(Thing *p_person, s32 x, s32 z);

// Wandering and avoiding.
void process_wander(Thing *p_person);
void process_wander_and_fly(Thing *p_person, Thing *p_vehicle);
void process_avoid_group(Thing *p_person);
void set_angle_to_avoid_group(Thing *p_person);
