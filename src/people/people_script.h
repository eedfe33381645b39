// People scripts and walking: the command interpreter that steps a person
// through its chain of `Command`s, the WAIT/WAND/UNTIL conditions, and the
// walks to points and things with the movement orders players give.
#pragma once
#include "lqtypes.h"

struct Thing;
struct Command;

enum PeopleScriptLimits {
    // Length of a command's text form in the log lines.
    COMMAND_TEXT_LEN = 192,
    // A TIME condition whose `Time` is above this never holds.
    COMMAND_TIME_NEVER = 9998,
};

// Command scripts ---------------------------------------------------------------

void person_init_command(Thing *p_person);
u8 person_init_specific_command(Thing *p_person, u16 cmd);
TqBool is_command_completed(Thing *p_person);
s16 person_command_until_check_condition(Thing *p_person, s16 cmd);
s16 person_command_until_skip_condition(Thing *p_person, s16 cmd);
void person_command_select_next(Thing *p_person);
void person_command_skip_at_start(Thing *p_person);
s32 person_command_jump(Thing *p_person, s16 cmd);
void person_init_preplay_command(Thing *p_person);
TqBool person_init_specific_preplay_command(Thing *p_person, u16 cmd);
void person_start_executing_commands(Thing *p_person);
void person_finish_executing_commands(Thing *p_person);
void set_peep_comcur(Thing *p_person);
TqBool person_is_executing_commands(s16 tng_idx);
void person_init_wait(Thing *p_person, s16 time);
// The start of a command by its type, returning a `StateChangeResult`; the
// interpreter calls it through this pointer so that a test can watch it.
typedef s32 (*PersonCommandStartFn)(Thing *p_person, u16 cmd);
extern PersonCommandStartFn person_command_start;

// Command conditions --------------------------------------------------------------

TqBool conditional_command_state_true(u16 cmd, Thing *p_person);
void person_wait(Thing *p_person);
// Services of other modules the step asks (people_script, people_items,
// people_vehicle, razor, door).
TqBool check_person_within(u16 cmd, s32 x, s32 z);

// Going to points and things ----------------------------------------------------------

