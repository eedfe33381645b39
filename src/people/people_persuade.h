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

void stop_being_persuaded(Thing *p_person);

TqBool person_can_be_persuaded_now(s16 persuader, s16 person, s32 range, s32 extra, u16 *answer);
// The person a mind weapon reaches this turn (0 nobody) and the energy it takes.
s16 process_mindlash(Thing *p_person, u8 mode, s16 *p_energy);
// Gives (delta 1) or takes (delta -1) one weapon of a kind, keeping a player
// agent's four-pack counts and its current and remembered weapons in step.
// item: the thing index of the item involved (a simple thing is negative),
// or the person's own index.
void give_take_me_weapon(Thing *p_person, u16 kind, s32 delta, s16 item);
