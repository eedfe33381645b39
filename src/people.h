// People: what the rest of the game calls.
#pragma once
#include "lqtypes.h"

// Functions below take these records by pointer, so the bare names are enough here; code that
// reads a field needs the header that defines the record.
struct Thing;
struct SimpleThing;

enum PeopleLimits {
    PEOPLE_GROUPS_LIMIT = 32,
    PEOPLE_FRAMES_TYPES = 16,  // rows of `people_frames`: person types 0..15
    PEOPLE_FRAMES_MODES = 22,  // columns: animation modes 0..21
    GROUP_ACTIONS_COUNT = 34,
};

// Values of `Thing.State` of a person; the dispatch uses State & 0x7FFF.
enum PersonState : s16 {
    // With bit 15 set the s16 is negative: 0x8005 reads as -32763, and & 0x7FFF gives 5, WAIT. The
    // dome and lock commands set this state before they look at the building, so a refused command
    // leaves it behind too.
    NONE_STATE = 0,
    GOTO_POINT = 1,
    BOMB_BUILDING = 2,
    WANDER = 3,
    EXPLODE_EFFECT = 4,
    WAIT = 5,
    AGENT_DEFENSIVE = 6,
    PICKUP_ITEM = 7,
    DROP_ITEM = 8,
    SHOOT_PERS_WT_BG = 9,
    SHOOT_BGUN_AT = 10,
    DIE = 11,
    DIEING = 12,
    DEAD = 13,
    INIT_SAVE_VICTIM = 14,
    SAVE_VICTIM = 15,
    GOTO_PERSON = 16,
    WAIT_P_DEAD = 17,
    WAIT_ALL_G_DEAD = 18,
    WAIT_MEM_G_DEAD = 19,
    WAIT_P_NEAR = 20,
    WAIT_MEM_G_NEAR = 21,
    WAIT_P_ARRIVES = 22,
    WAIT_MEM_G_ARRIV = 23,
    WAIT_TIME = 24,
    DEFINE_ROUTE = 25,
    STATE_UNUSED_1A = 26,
    KILL_PERSON = 27,
    BLOCK_PERSON = 28,
    SCARE_PERSON = 29,
    USE_ITEM = 30,
    STATIONARY_SHOT = 31,
    RECOIL_HIT = 32,
    VEHICLE_PARKED = 33,
    VEHICLE_DRIVEN = 34,
    GOTO_POINT_REL = 35,
    PERSON_BURNING = 36,
    IN_VEHICLE = 37,
    DRIVING_VEHICLE = 38,
    V_GOTO_POINT_FLY = 39,
    PERSUADE_PERSON = 40,
    FOLLOW_PERSON = 41,
    SUPPORT_PERSON = 42,
    PROTECT_PERSON = 43,
    GET_ITEM = 44,
    USE_VEHICLE = 45,
    USE_VEH_TO_POINT = 46,
    WAIT_VEHICLE = 47,
    GOTO_VEHICLE = 48,
    CATCH_TRAIN = 49,
    WAIT_TRAIN = 50,
    DESTROY_BUILDING = 51,
    WANDER_DRIVE = 52,
    GO_PLANT_MINE = 53,
    WAIT_TO_EXIT_VEH = 54,
    CATCH_FERRY = 55,
    EXIT_FERRY = 56,
    AVOID_GROUP = 57,
    INIT_COMMAND = 58,
    // The values run from 0 to 59 without a gap, so a table indexed by the masked state needs 60
    // entries.
    BEING_PERSUADED = 59,
};

// Per-group action state; the thing processing clears bit 0x4000 of the last
// word every 32 turns.
struct GroupAction {
    u8 Unkn0[14];
    u16 Unkn14;
};
KV_RECORD_SIZE(GroupAction, 16);

extern GroupAction group_actions[GROUP_ACTIONS_COUNT];
// Rows lie 22 entries apart: [1][0] is entry 22 of 352, the place a mode of 22 in row 0 would
// reach, so check the mode before indexing.
extern u16 people_frames[PEOPLE_FRAMES_TYPES][PEOPLE_FRAMES_MODES];

void load_peep_type_stats(void);
void thing_groups_clear_all_actions(void);
void process_person(Thing *p_person);
void process_shield(Thing *p_person);
// Moves the door on by one turn. The call that finishes the closing frees the record, so a loop
// over simple things must not use p_sthing afterwards.
void process_intelligent_door(SimpleThing *p_sthing);
void process_soul(SimpleThing *p_sthing);
void people_intel(s32 mode);
TqBool person_carries_weapon(const Thing *p_person, u8 weapon);
TqBool person_is_dead(s16 tng_idx);
const char *person_type_name(u16 ptype);
Thing *new_sim_person(s32 x, s32 y, s32 z, s32 ptype);
void init_person_thing(Thing *p_person);
void reset_person_frame(Thing *p_person);
TqBool groups_have_truce(u8 group1, u8 group2);
s16 find_nearest_from_group(Thing *p_thing, u16 group, u8 flag);
s16 find_nearest_person_min(s16 x, s16 z, s32 min_dist, s32 *p_dist, u32 group_mask, s32 view_cone);
int snprint_person_state(char *buf, u32 buflen, const Thing *p_person);
