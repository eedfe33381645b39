// The end of a mission: rewards, agents added and removed, new games.
#pragma once
#include "lqtypes.h"
#include "mission.h"

void mission_over();
u8 check_delete_open_mission(u16 missi, s8 state);
u8 check_open_next_mission(u16 missi, s8 state);
void update_mission_list_to_mission_state(u16 missi, s8 state);
TqBool check_mission_conds(u16 missi);
void do_start_triggers(u16 missi);

// Opens a mission: its slot with state 0, its start chain and its brief.
// Whether it was opened (a mission reached only through its predecessor is not).
TqBool open_new_mission(u16 missi);
TqBool mission_has_no_special_triggers(u16 missi);
TqBool mission_special_triggers_2_is_self(u16 missi);
void mission_reset_spec_triggers_2_chain(u16 missi);
void mission_special_triggers_0_1_set_fail(u16 missi);
void mission_copy_conds_and_succ_fail_triggers(u16 to_missi, u16 from_missi);
s32 mission_fire_success_triggers(u16 missi);
s32 mission_fire_fail_triggers(u16 missi);
void play_post_mission_fmv(u8 outcome);

// Rewards.
void mission_over_give_extra_reward(u16 missi);
void update_player_cash();
s32 mission_over_calculate_player_cash_gain_from_items();
void mission_over_gain_persuaded_crowd_rewards();
s32 mission_over_calculate_cash_gain_from_persuaded_crowd(s16 group);
s32 calculate_cash_gain_from_persuaded_person(const Thing *p_person);
void mission_over_gain_personnel_from_persuaded_crowd();
void mission_over_prepare_agents();
void hide_weapons_for_agents_from_player(u8 plyr);
void mission_over_update_players();
TqBool player_try_spend_money(s32 amount);
void campaign_new_game_prepare();
int do_storage_NEW_MORTAL();
int goto_savegame();
void net_new_game_prepare();
void init_unkn6_adjustable_variables();
void reinit_unkn6_adjustable_variables();
void reinit_unkn6_always_reset_variables();
void srm_reset_research();
void init_agents();

// Roster (player control's add_agent and remove_agent call these).
// The new agent's roster index, or -1 when the roster is full.
s32 ASM_add_agent(u32 weapons, u16 mods);
void ASM_remove_agent(s32 cryo_no);
u8 cryo_fourpack_slot(u16 wtype);
extern MissionCalls mission_calls;
extern const MissionCalls mission_calls_default;
