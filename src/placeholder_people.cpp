// Stand-in for the People modules still to be written (movement, commands,
// combat, persuasion, groups...): each function does the least its callers
// rely on.
#include "people.h"

#include "map.h"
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
// No paths are made yet, so there is nothing to free.
void remove_path(Thing *p_thing) { (void)p_thing; }
void process_im_shoved(Thing *p_person) { p_person->U.UPerson.ShoveCount = 0; }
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

// Commands start nothing yet; the script moves on at the next NONE_STATE.
void person_init_command(Thing *p_person) { (void)p_person; }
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
void person_goto_point(Thing *p_person) { (void)p_person; }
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

// --- Appended by the level reader: group bookkeeping.
s16 find_unused_group_id(TqBool from_top)
{
    (void)from_top;
    return -1;
}
void groups_copy(u8 src_group, u8 dst_group, u8 flags)
{
    (void)src_group;
    (void)dst_group;
    (void)flags;
}
s16 group_to_group_transfer_people(u8 src_group, u8 dst_group, s16 person_type, s16 limit)
{
    (void)src_group;
    (void)dst_group;
    (void)person_type;
    (void)limit;
    return 0;
}

// --- Appended by the objectives: group questions. Until the group code is
// written, every group counts one living member and no question holds.
s16 group_alive_count(u16 group)
{
    (void)group;
    return 1;
}
TqBool group_has_no_less_members_dead(u16 group, u16 amount)
{
    (void)group;
    (void)amount;
    return false;
}
TqBool group_has_no_less_members_near_thing(s16 thing, u16 group, u16 amount, u16 radius)
{
    (void)thing;
    (void)group;
    (void)amount;
    (void)radius;
    return false;
}
TqBool person_is_persuaded_by_player(s16 person, u16 plyr)
{
    (void)person;
    (void)plyr;
    return false;
}
TqBool group_has_no_less_members_persuaded_by_player(u16 group, u16 plyr, u16 amount)
{
    (void)group;
    (void)plyr;
    (void)amount;
    return false;
}
TqBool all_group_persuaded(u16 group)
{
    (void)group;
    return false;
}
TqBool group_has_no_less_members_killed_or_persuaded_by_player(u16 group, u16 plyr, u16 amount)
{
    (void)group;
    (void)plyr;
    (void)amount;
    return false;
}
TqBool group_has_all_killed_or_persuaded_by_player(u16 group, u16 plyr)
{
    (void)group;
    (void)plyr;
    return false;
}
TqBool group_has_no_less_members_persuaded_by_person(u16 group, s16 person, u16 amount)
{
    (void)group;
    (void)person;
    (void)amount;
    return false;
}
TqBool group_has_all_survivors_in_vehicle(u16 group, s16 vehicle)
{
    (void)group;
    (void)vehicle;
    return false;
}
TqBool group_has_no_less_members_in_vehicle(u16 group, s16 vehicle, u16 amount)
{
    (void)group;
    (void)vehicle;
    (void)amount;
    return false;
}
