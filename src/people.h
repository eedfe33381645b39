// People: what the rest of the game calls.
#pragma once
#include "lqtypes.h"

struct Thing;
struct SimpleThing;

enum PeopleLimits {
    PEOPLE_GROUPS_LIMIT = 32,
    PEOPLE_FRAMES_TYPES = 16,  // rows of `people_frames`: person types 0..15
    PEOPLE_FRAMES_MODES = 22,  // columns: animation modes 0..21
    GROUP_ACTIONS_COUNT = 34,
};

// Per-group action state; the thing processing clears bit 0x4000 of the last
// word every 32 turns.
struct GroupAction {
    u8 Unkn0[14];
    u16 Unkn14;
};
KV_RECORD_SIZE(GroupAction, 16);

extern GroupAction group_actions[GROUP_ACTIONS_COUNT];
extern u16 people_frames[PEOPLE_FRAMES_TYPES][PEOPLE_FRAMES_MODES];

void load_peep_type_stats(void);
void thing_groups_clear_all_actions(void);
void process_person(Thing *p_person);
void process_shield(Thing *p_person);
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
