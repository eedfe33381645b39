// People going to points, people and faces: the go-to states and the
// go-to orders player control gives.
#pragma once
#include "lqtypes.h"
#include "people.h"
#include "people_script.h"

// State handlers of the later People modules.
void person_goto_point(Thing *p_person);

// Orders that player control gives to people (people_goto and the combat
// and item modules).
void ASM_thing_goto_point(Thing *p_person, s32 x, s32 y, s32 z);
void ASM_thing_goto_point_rel(Thing *p_person, s32 x, s32 y, s32 z);
void ASM_thing_goto_point_rel_fast(Thing *p_person, s32 x, s32 y, s32 z, u8 plyr);
void ASM_thing_goto_point_fast(Thing *p_person, s32 x, s32 y, s32 z, u8 plyr);
void ASM_thing_goto_point_on_face(Thing *p_person, s32 x, s32 z, s32 face);
void ASM_thing_goto_point_on_face_fast(Thing *p_person, s32 x, s32 z, s32 face, u8 plyr);

void ASM_person_goto_point(Thing *p_person);
void person_goto_point_rel(Thing *p_person);
s32 person_goto_person_nav(Thing *p_person);
// The health of the vehicle a passenger chasing someone saw in its last turn,
// per person: a level start forgets all of them, a new chase its person's.
extern s16 goto_vehicle_health_seen[THINGS_LIMIT];
void goto_vehicle_health_reset(void);
void goto_chase_forget_vehicle_health(const Thing *p_person);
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
