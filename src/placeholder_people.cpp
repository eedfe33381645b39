// Stand-in for the People modules still to be written (movement, commands,
// combat, persuasion, groups...): each function does the least its callers
// rely on.
#include "people.h"

#include "command.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "options.h"
#include "pathfind.h"
#include "person_move.h"
#include "thing.h"

GroupAction group_actions[GROUP_ACTIONS_COUNT];

void thing_groups_clear_all_actions(void)
{
    for (s32 g = 0; g < PEOPLE_GROUPS_LIMIT; g++)
        group_actions[g] = GroupAction{};
}

void process_shield(Thing *p_person) { (void)p_person; }
void process_intelligent_door(SimpleThing *p_sthing) { (void)p_sthing; }
void process_soul(SimpleThing *p_sthing) { (void)p_sthing; }
void people_intel(s32 mode) { (void)mode; }

TqBool groups_have_truce(u8 group1, u8 group2)
{
    (void)group1;
    (void)group2;
    return false;
}

s16 find_nearest_from_group(Thing *p_thing, u16 group, u8 flag)
{
    (void)p_thing, (void)group, (void)flag;
    return 0;
}

s16 find_nearest_person_min(s16 x, s16 z, s32 min_dist, s32 *p_dist, u32 group_mask, s32 view_cone)
{
    (void)x, (void)z, (void)min_dist, (void)p_dist, (void)group_mask, (void)view_cone;
    return 0;
}

// --- Services the state machine reaches.
void process_tasered_person(Thing *p_person) { (void)p_person; }
void process_knocked_out(Thing *p_person) { (void)p_person; }
void stop_looped_weapon_sample(Thing *p_person, u8 weapon) { (void)p_person, (void)weapon; }
void person_intel(Thing *p_person) { (void)p_person; }
void person_recoil(Thing *p_person) { p_person->Flag &= ~PF_RECOIL; }
void process_persuaded(Thing *p_person) { (void)p_person; }
void person_run_away(Thing *p_person) { (void)p_person; }
void process_danger(Thing *p_person) { (void)p_person; }

// No UNTIL conditions are tested yet: none is ever met.
s16 person_command_until_check_condition(Thing *p_person, s16 cmd)
{
    (void)p_person, (void)cmd;
    return -1;
}

// Only GO_TO_POINT is started: a route to the command's point; any other
// command is finished at once and the script moves on at the next NONE_STATE.
void person_init_command(Thing *p_person)
{
    const Command *p_cmd = person_command_checked(p_person, p_person->U.UPerson.ComCur, "person_init_command");
    if (debug_log_things & 0x1)
        LqErrorLog("KRVN: %s: Thing %s %d inits %s %d\n", "person_init_specific_command",
            thing_type_name(p_person->Type, p_person->SubType), p_person->SelfIndex,
            command_codename(p_person->U.UPerson.ComCur), p_person->U.UPerson.ComCur);
    if (p_cmd == nullptr || p_cmd->Type != TNG_CMD_GO_TO_POINT)
        return;
    p_person->U.UPerson.GotoX = p_cmd->X;
    p_person->U.UPerson.GotoZ = p_cmd->Z;
    build_navigate_path(p_person, p_cmd->X, p_cmd->Z, 0);
    p_person->State = GOTO_POINT;
}
void person_kill_target2(Thing *p_person) { (void)p_person; }
void process_protect_person(Thing *p_person) { (void)p_person; }
void process_wander(Thing *p_person) { (void)p_person; }
void make_peep_protect_peep(Thing *p_protector, Thing *p_protected) { (void)p_protector, (void)p_protected; }
void person_protect_update_follow_distance(Thing *p_person, s16 protected_idx) { (void)p_person, (void)protected_idx; }

void person_init_wait(Thing *p_person, s16 time)
{
    p_person->State = WAIT;
    p_person->U.UPerson.ComTimer = time;
}

void person_finish_executing_commands(Thing *p_person) { p_person->Flag2 &= ~PF2_EXECUTING_COMMANDS; }
TqBool is_command_completed(Thing *p_person)
{
    (void)p_person;
    return true;
}

TqBool person_is_executing_commands(s16 tng_idx)
{
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT)
        return false;
    return (things[tng_idx].Flag2 & PF2_EXECUTING_COMMANDS) != 0;
}

// --- State handlers.
// Heads for the current waypoint and takes the next one within 30 map units.
void person_goto_point(Thing *p_person)
{
    if (p_person->U.UPerson.PathIndex == 0) {
        p_person->State = NONE_STATE;
        return;
    }
    s32 wx, wz;
    if (!path_current_waypoint(p_person, &wx, &wz)) {
        remove_path(p_person);
        p_person->State = NONE_STATE;
        return;
    }
    s32 dx = wx - (p_person->X >> 8), dz = wz - (p_person->Z >> 8);
    s32 dist = (s32)LqSqrL((u32)(dx * dx + dz * dz));
    if (dist < 30) {
        if (do_next_navigate_index(p_person))
            p_person->State = NONE_STATE;
        return;
    }
    p_person->VX = 256 * dx / dist;
    p_person->VZ = 256 * dz / dist;
    person_move(p_person);
}
void person_wait(Thing *p_person) { (void)p_person; }
void person_pickup(Thing *p_person) { (void)p_person; }
void person_drop_item(Thing *p_person) { (void)p_person; }
void person_dieing(Thing *p_person) { (void)p_person; }
void person_dead(Thing *p_person) { (void)p_person; }
void person_save_victim(Thing *p_person) { (void)p_person; }
void person_goto_person_nav(Thing *p_person) { (void)p_person; }
void person_kill_person(Thing *p_person) { (void)p_person; }
void person_block_person(Thing *p_person) { (void)p_person; }
void person_scare_person(Thing *p_person) { (void)p_person; }
void process_stationary_shot(Thing *p_person) { (void)p_person; }
void person_goto_point_rel(Thing *p_person) { (void)p_person; }
void person_burning(Thing *p_person) { (void)p_person; }
void person_persuade_person(Thing *p_person) { (void)p_person; }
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
void person_being_persuaded(Thing *p_person) { (void)p_person; }

// --- Services the step asks of later modules.
// Every point lies inside a command's area.
TqBool check_person_within(u16 cmd, s32 x, s32 z)
{
    (void)cmd, (void)x, (void)z;
    return true;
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
