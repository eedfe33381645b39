// Persuasion: the persuaded list, taking a person over and letting it go,
// and the souls of the dead that fly to their taker.
#pragma once
#include "lqtypes.h"
#include "people.h"

struct Thing;

enum PersuadeConsts : s32 {
    PERSUADED_LIST_LEN = 400,       // entry 0 unused
    SMP_PERSUADED = 20,
    SMP_UNPERSUADED = 19,
    SMP_SOUL_TAKEN = 55,
    PERSUADE_FRAME = 1060,
    PERSUADE_ANIM_TIMER = 48,
    PERSUADED_COM_RANGE = 3,
    PERSUADED_TIMER2 = 5,
    SOUL_RISE_TURNS = 15,
    SOUL_START_TIMER = 50,
    SOUL_RISE_ACCEL = 512,
    SOUL_ARRIVAL_DIST = 128,
    SOUL_HEALTH = 256,
    PERSUADE_NEVER = 9999,
    PERSUADE_HEIGHT_MAX = 1239,
    PERSUADE_COST_PER_POWER = 30,
    PERSUADE_COST_MAX = 600,
};

// Entries 1..persuaded_count - 1 are in use (word_1531DA, people.h, counts).
extern s16 persuaded_people[PERSUADED_LIST_LEN];

// Empties the list at level start.
void reset_persuaded_list(void);
// The persuader of a persuaded person when it is a person in the pool, else null.
Thing *persuader_of(const Thing *p_person);
TqBool person_only_affected_by_adv_persuader(s16 tng_idx);
// Persuades the persuader's target at once (scripted persuasion).
void person_becomes_persuaded(Thing *p_persuader, s16 energy);
// The power a person needs to be persuaded (9999 never).
u16 persuade_power_required(s16 tng_idx);
void process_persuaded(Thing *p_person);
void person_persuade_person(Thing *p_person);
void person_being_persuaded(Thing *p_person);
void process_soul(SimpleThing *p_sthing);
void person_set_persuade_power__to_allow_all(Thing *p_person);
TqBool person_is_persuaded_by_player(s16 person, u16 plyr);
TqBool person_is_persuaded(s16 tng_idx);
TqBool person_is_persuaded_by_person(s16 tng_idx, s16 persuader);
extern u16 word_1531DA;

void set_person_persuaded(Thing *p_person, Thing *p_persuader, s16 energy);
void get_soul(Thing *p_person, Thing *p_taker);
void unpersuade_my_peeps(Thing *p_person);
