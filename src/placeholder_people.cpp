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

void process_intelligent_door(SimpleThing *p_sthing) { (void)p_sthing; }


// --- Services the state machine reaches.
void person_run_away(Thing *p_person) { (void)p_person; }
void process_danger(Thing *p_person) { (void)p_person; }

void process_protect_person(Thing *p_person) { (void)p_person; }
void make_peep_protect_peep(Thing *p_protector, Thing *p_protected) { (void)p_protector, (void)p_protected; }
void person_protect_update_follow_distance(Thing *p_person, s16 protected_idx) { (void)p_person, (void)protected_idx; }


// --- State handlers.
void person_pickup(Thing *p_person) { (void)p_person; }
void person_drop_item(Thing *p_person) { (void)p_person; }
void person_save_victim(Thing *p_person) { (void)p_person; }
void person_block_person(Thing *p_person) { (void)p_person; }
void person_scare_person(Thing *p_person) { (void)p_person; }
void person_follow_person(Thing *p_person) { (void)p_person; }
void process_support_person(Thing *p_person) { (void)p_person; }
void person_get_item(Thing *p_person) { (void)p_person; }
void person_use_vehicle(Thing *p_person) { (void)p_person; }
void person_wait_vehicle(Thing *p_person) { (void)p_person; }
void person_catch_train(Thing *p_person) { (void)p_person; }
void process_wait_train(Thing *p_person) { (void)p_person; }
void person_destroy_building(Thing *p_person) { (void)p_person; }
void person_go_plant_mine(Thing *p_person) { (void)p_person; }
void person_attempt_to_leave_vehicle(Thing *p_person) { (void)p_person; }
void person_catch_ferry(Thing *p_person) { (void)p_person; }
void person_attempt_to_leave_ferry(Thing *p_person) { (void)p_person; }
void process_avoid_group(Thing *p_person) { (void)p_person; }

// --- Orders from player control: nothing moves, fires or boards yet.
void person_init_follow_person(Thing *p_person, Thing *p_other) { (void)p_person, (void)p_other; }
void make_peeps_scatter(Thing *p_person, s32 x, s32 z) { (void)p_person, (void)x, (void)z; }
void person_enter_vehicle(Thing *p_person, Thing *p_vehicle) { (void)p_person, (void)p_vehicle; }
void person_go_enter_vehicle(Thing *p_person, Thing *p_vehicle) { (void)p_person, (void)p_vehicle; }
void person_go_enter_vehicle_fast(Thing *p_person, Thing *p_vehicle, u8 plyr) { (void)p_person, (void)p_vehicle, (void)plyr; }
void person_init_pickup(Thing *p_person, s16 item) { (void)p_person, (void)item; }
void person_init_get_item(Thing *p_person, s16 item, u8 plyr) { (void)p_person, (void)item, (void)plyr; }
void person_init_get_item_fast(Thing *p_person, s16 item, u8 plyr) { (void)p_person, (void)item, (void)plyr; }
s32 person_init_drop_item_where_standing(Thing *p_person, s16 item)
{
    (void)p_person, (void)item;
    return 2;
}
void person_init_plant_mine(Thing *p_person, s32 x, s32 y, s32 z, s32 face) { (void)p_person, (void)x, (void)y, (void)z, (void)face; }
void person_init_plant_mine_fast(Thing *p_person, s32 x, s32 y, s32 z, s32 face) { (void)p_person, (void)x, (void)y, (void)z, (void)face; }
void call_protect(Thing *p_person, u8 plyr) { (void)p_person, (void)plyr; }
void call_unprotect(Thing *p_person, u8 plyr, u8 mode) { (void)p_person, (void)plyr, (void)mode; }
void call_protect_specific(Thing *p_protected, Thing *p_protector) { (void)p_protected, (void)p_protector; }
s32 count_protect(Thing *p_person, u8 plyr)
{
    (void)p_person, (void)plyr;
    return 0;
}


// --- Needed by the objectives and group tests: vehicle questions.
TqBool person_is_in_vehicle(s16 tng_idx, s16 vehicle)
{
    return tng_idx > 0 && tng_idx < THINGS_LIMIT && (things[tng_idx].Flag & PF_IN_VEHICLE)
        && things[tng_idx].U.UPerson.Vehicle == vehicle;
}
// No item is wanted.
void should_i_get_item(Thing *p_person, s16 item) { (void)p_person, (void)item; }
// No vehicle is boarded.
TqBool can_i_enter_vehicle(Thing *p_person, Thing *p_vehicle)
{
    (void)p_person, (void)p_vehicle;
    return false;
}
// Doors open.
s32 create_intelligent_door(s16 vect)
{
    (void)vect;
    return 1;
}

// --- Needed by the buildings and the network level set-up.
#include "building.h"
#include "lvfiles.h"
#include "memory_table.h"
#include "sound.h"


// --- Needed by the vehicles.
s32 person_leave_vehicle(Thing *p_person, Thing *p_vehicle)
{
    // The passenger leaves the chain; putting it down is the people's.
    if (p_vehicle->U.UVehicle.PassengerHead == p_person->SelfIndex)
        p_vehicle->U.UVehicle.PassengerHead = p_person->U.UPerson.LinkPassenger;
    p_person->U.UPerson.LinkPassenger = 0;
    return 0;
}
// --- Needed by the command starts: the starts of the item, vehicle,
// building, follow and protect commands. None is written yet: the person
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
s32 person_init_support_person(Thing *p_person, s16 target) { return (void)target, command_start_unattainable(p_person); }
s32 person_init_protect_person(Thing *p_person, s16 target, u8 owner)
{
    return (void)target, (void)owner, command_start_unattainable(p_person);
}
s32 person_init_cmd_get_item(Thing *p_person, s16 item) { return (void)item, command_start_unattainable(p_person); }
void person_init_drop_special(Thing *p_person, s16 item) { (void)item, command_start_unattainable(p_person); }
s32 person_init_destroy_building(Thing *p_person, s32 x, s32 z, s16 building)
{
    return (void)x, (void)z, (void)building, command_start_unattainable(p_person);
}
s32 person_init_use_vehicle(Thing *p_person, s16 vehicle) { return (void)vehicle, command_start_unattainable(p_person); }
s32 person_init_exit_vehicle(Thing *p_person) { return command_start_unattainable(p_person); }
s32 person_init_catch_train(Thing *p_person, s16 face) { return (void)face, command_start_unattainable(p_person); }
s32 person_open_dome(Thing *p_person, s16 building) { return (void)building, command_start_unattainable(p_person); }
s32 person_close_dome(Thing *p_person, s16 building) { return (void)building, command_start_unattainable(p_person); }
s32 person_init_catch_ferry(Thing *p_person, s32 x, s32 z, s32 radius)
{
    return (void)x, (void)z, (void)radius, command_start_unattainable(p_person);
}
s32 person_init_exit_ferry(Thing *p_person, s16 landing) { return (void)landing, command_start_unattainable(p_person); }
s32 person_lock_building(Thing *p_person, s16 building) { return (void)building, command_start_unattainable(p_person); }
s32 person_unlock_building(Thing *p_person, s16 building)
{
    return (void)building, command_start_unattainable(p_person);
}

// The wanderer stands; its WAND command ends the wander when it holds.
void process_wander(Thing *p_person)
{
    const TngUPerson &u = p_person->U.UPerson;
    if (u.ComCur <= 0 || (p_person->Flag2 & PF2_INSANE)
        || ((p_person->Flag & PF_PLAYER_AGENT) && !(p_person->Flag2 & PF2_EXECUTING_COMMANDS)))
        return;
    if (conditional_command_state_true((u16)u.ComCur, p_person))
        p_person->State = NONE_STATE;
}

// Its vehicle reference names a vehicle and it stands on it.
TqBool person_is_standing_on_vehicle(Thing *p_person)
{
    const s16 vehicle = p_person->U.UPerson.Vehicle;
    return vehicle > 0 && vehicle < THINGS_LIMIT && (p_person->Flag & PF_ON_VEHICLE) != 0
        && things[vehicle].Type == TT_VEHICLE;
}

// It rides in a vehicle that is a train carriage.
TqBool person_is_in_a_train(Thing *p_person)
{
    const s16 vehicle = p_person->U.UPerson.Vehicle;
    return (p_person->Flag & PF_IN_VEHICLE) != 0 && vehicle > 0 && vehicle < THINGS_LIMIT
        && things[vehicle].Type == TT_VEHICLE && things[vehicle].SubType == SubTT_VEH_TRAIN;
}
// --- Needed by a persuaded person's turn: it does not copy its persuader's
// weapon use yet.
void copy_owner_with_weapon(Thing *p_person, Thing *p_owner) { (void)p_person, (void)p_owner; }
// --- Needed by the weapon step and the hits: nobody hears shots, no mine
// planted.
void alert_peeps(s32 x, s32 y, s32 z, Thing *p_person) { (void)x, (void)y, (void)z, (void)p_person; }
void person_init_plant_mine_where_standing(Thing *p_person, u8 kind) { (void)p_person, (void)kind; }


// --- Needed by dying: civilians do not flee a death yet, no mine is planted,
// a passenger pulled out of its vehicle only leaves the passenger chain, a
// person put to sleep lies knocked out for 150 turns.
#include "people_death.h"
void scare_civs(Thing *p_person) { (void)p_person; }
void plant_mine(Thing *p_person) { (void)p_person; }
void yank_from_vehicle(Thing *p_person)
{
    const s16 vehicle = p_person->U.UPerson.Vehicle;
    if (vehicle > 0 && vehicle < THINGS_LIMIT)
        person_leave_vehicle(p_person, &things[vehicle]);
    p_person->Flag &= ~PF_IN_VEHICLE;
}
void person_go_sleep(Thing *p_person)
{
    p_person->Flag2 |= PF2_KNOCKED_OUT;
    p_person->U.UPerson.BumpCount = KNOCKED_OUT_TURNS;
}
