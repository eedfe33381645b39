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
TqBool check_person_within(u16 cmd, s32 x, s32 z);

// Going to points and things ----------------------------------------------------------

void person_goto_point(Thing *p_person);
void ASM_person_goto_point(Thing *p_person);
void person_goto_point_rel(Thing *p_person);
s32 person_goto_person_nav(Thing *p_person);
void do_person_gotothingindex(Thing *p_person);
void peep_return_to_point(Thing *p_person);
void find_bezier_nav_point(s32 face, Thing *p_vehicle, s32 *p_x, s32 *p_z);
void thing_goto_point(Thing *p_person, s32 x, s32 z);
void thing_goto_point_fast(Thing *p_person, s32 x, s32 z, u8 plyr);
void thing_goto_point_on_face(Thing *p_person, s32 x, s32 z, s32 face);
void thing_goto_point_on_face_fast(Thing *p_person, s32 x, s32 z, s32 face, u8 plyr);
void thing_goto_point_rel(Thing *p_person, s32 dx, s32 dz);
void thing_goto_point_rel_fast(Thing *p_person, s32 dx, s32 dz, u8 plyr);
void set_player_peeps_to_run(Thing *p_person, u8 plyr);
void clear_player_protectors_paths(Thing *p_person);
// Steps a person's animation one turn (Timer1 against the frame chain), or
// at once to the next frame of the chain.
void person_animation_step(Thing *p_person);
void person_frame_next(Thing *p_person);
