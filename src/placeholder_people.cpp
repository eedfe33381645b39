// Stand-in for the People modules still to be written (movement, commands,
// combat, persuasion, groups...): each function does the least its callers
// rely on.
#include "people.h"

#include "control.h"
#include "command.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "options.h"
#include "pathfind.h"
#include "people_persuade.h"
#include "person_move.h"
#include "vehicle.h"
#include "thing.h"
#include "weapon.h"
#include "engincam.h"



// --- Services the state machine reaches.



// --- State handlers.
void person_block_person(Thing *p_person) { (void)p_person; }
void person_scare_person(Thing *p_person) { (void)p_person; }
void person_follow_person(Thing *p_person) { (void)p_person; }
void person_destroy_building(Thing *p_person) { (void)p_person; }
void person_go_plant_mine(Thing *p_person) { (void)p_person; }

// --- Orders from player control: nobody follows or plants yet.
void person_init_follow_person(Thing *p_person, Thing *p_other) { (void)p_person, (void)p_other; }
void person_init_plant_mine(Thing *p_person, s32 x, s32 y, s32 z, s32 face) { (void)p_person, (void)x, (void)y, (void)z, (void)face; }
void person_init_plant_mine_fast(Thing *p_person, s32 x, s32 y, s32 z, s32 face) { (void)p_person, (void)x, (void)y, (void)z, (void)face; }



// --- Needed by the buildings and the network level set-up.
#include "building.h"
#include "lvfiles.h"
#include "memory_table.h"
#include "sound.h"


// --- Needed by the command starts: the starts of the building, follow,
// block and scare commands. None is written yet: the person
// stops and the goal is unattainable, so the script moves on.
#include "people_command.h"

static s32 command_start_unattainable(Thing *p_person)
{
    p_person->State = NONE_STATE;
    return StCh_UNATTAIN;
}
s32 person_init_block_person(Thing *p_person, s16 target) { return (void)target, command_start_unattainable(p_person); }
s32 person_init_scare_person(Thing *p_person, s16 target) { return (void)target, command_start_unattainable(p_person); }
s32 person_init_cmd_follow_person(Thing *p_person, s16 target)
{
    return (void)target, command_start_unattainable(p_person);
}
s32 person_init_destroy_building(Thing *p_person, s32 x, s32 z, s16 building)
{
    return (void)x, (void)z, (void)building, command_start_unattainable(p_person);
}

// --- Needed by the weapon step and the hits: nobody hears shots, no mine
// planted.
void person_init_plant_mine_where_standing(Thing *p_person, u8 kind) { (void)p_person, (void)kind; }


// --- Needed by dying: no mine is planted.
#include "people_death.h"
void plant_mine(Thing *p_person) { (void)p_person; }
