// People groups: the relation masks between groups (`war_flags`), the
// per-group counters (`group_actions`), the group tests that objectives and
// scripts ask, the turning of a group's persons into a player's agents, and
// the truces of network teams.
#pragma once
#include "lqtypes.h"
#include "people.h"

struct Thing;

enum PeopleGroupLimits {
    // Members a group walk examines before it takes the list as broken.
    GROUP_WALK_LIMIT = 1000,
    // Groups a network team gathers.
    TEAM_GROUPS_LIMIT = 8,
    NET_TEAMS_LIMIT = 5, // teams 1..4; 0 is no team
};

// Relation queries and setters; a group's number is taken by its low five
// bits (an empty vehicle's group 99 reads as group 3 in the kill masks).
// Nobody has a truce with no group, nor no group with anybody.
TqBool groups_equal(u16 group1, u16 group2);
TqBool things_check_same_group(s16 thing1, s16 thing2);
TqBool things_check_have_truce_one_way(s16 thing1, s16 thing2);
TqBool things_check_have_truce_any_way(s16 thing1, s16 thing2);
TqBool groups_have_truce(u8 group1, u8 group2);
TqBool groups_have_kill_on_sight(u8 group1, u8 group2);
TqBool groups_have_kill_if_weapon_out(u8 group1, u8 group2);
TqBool groups_have_kill_if_armed(u8 group1, u8 group2);
void groups_set_kill_on_sight(u8 group1, u8 group2, u8 on);
void groups_set_truce(u8 group1, u8 group2, u8 on);
void thing_groups_set_kill_on_sight_one_way(s16 thing1, s16 thing2);
TqBool group_has_guardians(u8 group);
TqBool thing_group_has_guardians(s16 thing);

// Counters and ids.
void thing_group_clear_action(u8 group);
void thing_groups_clear_all_actions(void);
s16 find_unused_group_id(TqBool from_top);
u16 count_people_in_group(u8 group, s16 ptype);
s16 group_alive_count(u16 group);
void groups_copy(u8 src_group, u8 dst_group, u8 flags);
s16 group_to_group_transfer_people(u8 src_group, u8 dst_group, s16 ptype, s16 skip, s16 count);
// The same without skipping anybody.
s16 group_to_group_transfer_people(u8 src_group, u8 dst_group, s16 ptype, s16 count);

// Group tests. A group number of 32 or more makes a test false (logged).
TqBool all_group_members_destroyed(u16 group);
TqBool all_group_persuaded(u16 group);
TqBool group_has_all_killed_or_persuaded_by_player(u16 group, u16 plyr);
TqBool group_has_all_survivors_in_vehicle(u16 group, s16 vehicle);
TqBool group_has_no_less_members_in_vehicle(u16 group, s16 vehicle, u16 amount);
TqBool group_has_no_less_members_persuaded_by_player(u16 group, u16 plyr, u16 amount);
TqBool group_has_no_less_members_killed_or_persuaded_by_player(u16 group, u16 plyr, u16 amount);
TqBool group_has_no_less_members_dead(u16 group, u16 amount);
TqBool group_has_no_less_members_near_thing(s16 thing, u16 group, u16 amount, u16 radius);
TqBool group_has_no_less_members_persuaded_by_person(u16 group, s16 person, u16 amount);
TqBool is_group_all_persuaded_by_me(u16 group, s16 persuader, s16 count);

// Scripts: the next victim of a group kill or persuasion.
void assign_next_target_from_group(Thing *p_person, u16 group, u8 skip_persuaded);

// Players' agents made of persons.
void reset_default_player_agent(u8 plyr, s32 slot, Thing *p_person, s16 faction);
void reset_group_member_player_agent(u8 plyr, u16 slot, u16 roster, Thing *p_person, s16 faction);
s32 make_group_into_players(u16 group, u8 plyr, u8 count, s16 faction);

// Truces between the groups of the players of one network team.
void unkn_truce_groups_sub1(void);
extern GroupAction group_actions[GROUP_ACTIONS_COUNT];
