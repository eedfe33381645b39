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
#include "person_move.h"
#include "vehicle.h"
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

// --- Orders from player control: nothing moves, fires or boards yet.
void ASM_thing_goto_point(Thing *p_person, s32 x, s32 y, s32 z) { (void)p_person, (void)x, (void)y, (void)z; }
void ASM_thing_goto_point_rel(Thing *p_person, s32 x, s32 y, s32 z) { (void)p_person, (void)x, (void)y, (void)z; }
void ASM_thing_goto_point_rel_fast(Thing *p_person, s32 x, s32 y, s32 z, u8 plyr) { (void)p_person, (void)x, (void)y, (void)z, (void)plyr; }
void ASM_thing_goto_point_fast(Thing *p_person, s32 x, s32 y, s32 z, u8 plyr) { (void)p_person, (void)x, (void)y, (void)z, (void)plyr; }
void ASM_thing_goto_point_on_face(Thing *p_person, s32 x, s32 z, s32 face) { (void)p_person, (void)x, (void)z, (void)face; }
void ASM_thing_goto_point_on_face_fast(Thing *p_person, s32 x, s32 z, s32 face, u8 plyr) { (void)p_person, (void)x, (void)z, (void)face, (void)plyr; }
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
void thing_shoot_at_point(Thing *p_person, s32 x, s32 y, s32 z, u32 mode) { (void)p_person, (void)x, (void)y, (void)z, (void)mode; }
void thing_shoot_at_thing(Thing *p_person, s16 target) { (void)p_person, (void)target; }
u8 ASM_select_new_weapon(Thing *p_person, s32 direction)
{
    (void)direction;
    return p_person->U.UPerson.CurrentWeapon;
}
void ASM_peep_change_weapon(Thing *p_person) { (void)p_person; }
s32 thing_select_specific_weapon(Thing *p_person, u8 weapon, u32 mode)
{
    (void)p_person, (void)weapon;
    return (s32)mode;
}
s32 thing_deselect_weapon(Thing *p_person)
{
    p_person->U.UPerson.CurrentWeapon = 0;
    return 1;
}
s32 thing_select_best_weapon_for_range(Thing *p_person, s32 range)
{
    (void)range;
    return p_person->U.UPerson.CurrentWeapon != 0 ? 2 : 1;
}
void call_protect(Thing *p_person, u8 plyr) { (void)p_person, (void)plyr; }
void call_unprotect(Thing *p_person, u8 plyr, u8 mode) { (void)p_person, (void)plyr, (void)mode; }
void call_protect_specific(Thing *p_protected, Thing *p_protector) { (void)p_protected, (void)p_protector; }
s32 count_protect(Thing *p_person, u8 plyr)
{
    (void)p_person, (void)plyr;
    return 0;
}
s16 limit_mood(Thing *p_person, s16 mood)
{
    (void)p_person;
    return mood < -88 ? -88 : mood > 88 ? 88 : mood;
}
TqBool person_can_use_medikit(s16 tng_idx)
{
    (void)tng_idx;
    return false;
}
s32 person_use_medikit(Thing *p_person, u8 plyr)
{
    (void)p_person, (void)plyr;
    return 1;
}
TqBool person_can_toggle_supershield(s16 tng_idx)
{
    (void)tng_idx;
    return false;
}
void person_supershield_toggle(Thing *p_person) { (void)p_person; }
void person_resurrect(Thing *p_person) { p_person->Flag &= ~PF_DESTROYED; }
void person_burning_stifle_fire(Thing *p_person) { (void)p_person; }
void person_set_persuade_power__to_allow_all(Thing *p_person)
{
    if (p_person->U.UPerson.PersuadePower < 20)
        p_person->U.UPerson.PersuadePower = 20;
}
void set_person_dead(Thing *p_person, u16 how)
{
    (void)how;
    p_person->Flag |= PF_DESTROYED;
}
void person_self_destruct(Thing *p_person) { p_person->Flag |= PF_DESTROYED; }
TqBool person_can_sustain_thermal(Thing *p_person)
{
    (void)p_person;
    return false;
}
TqBool person_update_thermal(Thing *p_person)
{
    (void)p_person;
    return false;
}
// The first `count` persons of the group on the used list become the
// player's agents (slot, agent mark, ComCur = player x 4 + slot); the slots
// left over name the null thing.
s32 make_group_into_players(u16 group, u8 plyr, u8 count, s16 faction)
{
    (void)faction;
    if (plyr >= PLAYERS_LIMIT)
        return 0;
    s32 n = 0;
    s32 steps = 0;
    for (s16 i = things_used_head; i > 0 && i < THINGS_LIMIT && steps < THINGS_LIMIT && n < count
         && n < AGENTS_PER_PLAYER; steps++) {
        Thing *p_person = &things[i];
        i = p_person->ListNext;
        if (p_person->Type != TT_PERSON || p_person->U.UPerson.Group != group)
            continue;
        players[plyr].Agents[n] = (u16)p_person->SelfIndex;
        p_person->Flag |= PF_PLAYER_AGENT;
        p_person->Flag &= ~PF_INIT_COMMAND;
        p_person->U.UPerson.ComCur = (s16)(plyr * 4 + n);
        p_person->U.UPerson.ComHead = 0;
        n++;
    }
    for (s32 j = n; j < AGENTS_PER_PLAYER; j++)
        players[plyr].Agents[j] = 0;
    return n;
}
// Makes the person the slot's agent: the slot names it, it carries the agent
// mark and knows its player and slot.
void reset_default_player_agent(u8 plyr, s32 slot, Thing *p_person, s16 faction)
{
    (void)faction;
    if (plyr >= PLAYERS_LIMIT || slot < 0 || slot >= AGENTS_PER_PLAYER || p_person == nullptr)
        return;
    players[plyr].Agents[slot] = (u16)p_person->SelfIndex;
    p_person->Flag |= PF_PLAYER_AGENT;
    p_person->U.UPerson.ComCur = (s16)(plyr * 4 + slot);
}

// --- Needed by the level reader: group bookkeeping.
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

// --- Needed by the objectives: group questions. Until the group code is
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

// --- Needed by the buildings and the network level set-up.
#include "building.h"
#include "lvfiles.h"
#include "memory_table.h"
#include "sound.h"

TqBool kill_flags(const Thing *p_looker, const Thing *p_other)
{
    if (p_other->Type == TT_PERSON && (p_other->Flag2 & TgF2_Unkn400000))
        return false;
    u8 lgroup = (p_looker->Type == TT_BUILDING) ? p_looker->U.UObject.Group : p_looker->U.UPerson.EffectiveGroup;
    u8 ogroup = (p_other->Type == TT_BUILDING) ? p_other->U.UObject.Group : p_other->U.UPerson.EffectiveGroup;
    if (lgroup >= WAR_FLAGS_COUNT || ogroup >= 32)
        return false;
    return (war_flags[lgroup].KillOnSight >> ogroup) & 1;
}

void ASM_bul_hit_vector(s32 x, s32 y, s32 z, s16 entry, s16 damage)
{
    (void)x, (void)y, (void)z;
    if (game_col_vects_list == nullptr || game_col_vects == nullptr || entry <= 0
        || (u32)entry >= game_col_vects_list_limit)
        return;
    const ColVectList *p_ent = &game_col_vects_list[entry];
    if (p_ent->Vect >= game_col_vects_limit || game_col_vects[p_ent->Vect].Face == 0)
        return;
    s16 owner = p_ent->Owner;
    if (owner <= 0 || owner >= THINGS_LIMIT || thing_is_destroyed(owner))
        return;
    Thing *p_bldng = &things[owner];
    play_dist_sample(p_bldng, SMP_BULLET_HITS_BUILDING, 127, 64, 100, 0, 1);
    s32 health = p_bldng->Health - (damage >> 1);
    if (health < 0)
        collapse_building(p_bldng->X >> 8, p_bldng->Y >> 8, p_bldng->Z >> 8, p_bldng);
    p_bldng->Health = (s16)health;
}

void unkn_truce_groups_sub1(void) {}

// --- Needed by level start.
u16 word_1531DA = 1;
void person_init_preplay_command(Thing *p_person) { (void)p_person; }
// --- Needed by the vehicles.
void ASM_person_hit_by_car(Thing *p_person, Thing *p_vehicle) { (void)p_person, (void)p_vehicle; }
s32 person_leave_vehicle(Thing *p_person, Thing *p_vehicle)
{
    // The passenger leaves the chain; putting it down is the people's.
    if (p_vehicle->U.UVehicle.PassengerHead == p_person->SelfIndex)
        p_vehicle->U.UVehicle.PassengerHead = p_person->U.UPerson.LinkPassenger;
    p_person->U.UPerson.LinkPassenger = 0;
    return 0;
}
s32 thing_hit_by_bullet(Thing *p_thing, s16 damage, s32 vx, s32 vy, s32 vz, s16 attacker, u16 kind)
{
    if (p_thing->Type == TT_VEHICLE)
        return vehicle_hit_by_bullet(p_thing, damage, vx, vy, vz, attacker, kind);
    return 0;
}
