// Players: their agents, controlled things and the cryo roster.
#pragma once
#include "lqtypes.h"
#include "control.h"
#include "control_calls.h"

extern u8 local_player_no;
void player_mission_agents_toggle_reset(u8 plyr);
extern Player players[PLAYERS_LIMIT];

// Agent slots of each player in use in the mission.
extern u8 playable_agents;
void player_update_thermal(u8 plyr);

// An agent slot's aim vector.
s16 player_agent_clear_user_vect_y(u8 plyr, s16 plagent);
void player_agent_get_user_vect(u8 plyr, s16 plagent, s32 *p_vect);
extern CryoAgents cryo_agents;

// Four-pack counts of every player's agents in a network game, by player x 4 + agent slot.
extern u8 net_agents__FourPacks[PLAYERS_LIMIT * AGENTS_PER_PLAYER][FOURPACK_KINDS];
extern PlayerAgentGroup unkn_player_groups[PLAYERS_LIMIT * AGENT_GROUPS_PER_PLAYER];
extern char net_player_names[PLAYERS_LIMIT][NET_PLAYER_NAME_LEN];

// The local user last chosen with the agent keys (1..4) while several share the machine.
extern u8 byte_153198;
extern const u16 default_agent_tiles_x[PLAYERS_LIMIT];
extern const u16 default_agent_tiles_z[PLAYERS_LIMIT];
extern u16 netgame_agent_pos_x[32];
extern u16 netgame_agent_pos_z[32];
extern s8 group_factions[PLAYERS_LIMIT];
void cryo_agents_assign_random_names_and_sex(void);
void cryo_agent_clear_wep_mod(s32 cryo_no);
void cryo_agents_clear_wep_mod(void);
void player_update_from_cryo_agent(s32 cryo_no, Player *p_player, s32 plagent);
void player_update_agents_from_cryo(Player *p_player);
void players_sync_from_cryo(void);
void cryo_update_from_player_agent(s32 cryo_no, Player *p_player, s32 plagent);
void cryo_update_agents_from_player(Player *p_player);
void player_agents_add_random_epidermises(Player *p_player);
TqBool player_cryo_add_weapon_one(s32 cryo_no, u8 weapon);
TqBool player_cryo_remove_weapon_one(s32 cryo_no, u8 weapon);
TqBool player_cryo_add_cybmod(s32 cryo_no, u8 mod);
TqBool player_cryo_transfer_weapon_between_agents(s32 from, s32 to, u8 weapon);
TqBool free_slot(s32 plagent, u8 weapon);
const char *get_cryo_agent_name(s32 cryo_no);
void remove_agent(s32 cryo_no);
s32 add_agent(u32 weapons, u16 mods);

// The agent of a slot, or null when the slot does not name a person.
Thing *player_agent_person(u8 plyr, s32 plagent);
void player_agent_reset_prev_weapon(u8 plyr, s32 plagent);
void player_agent_update_prev_weapon(u8 plyr, s32 plagent);
void player_agents_init_prev_weapon(u8 plyr);
u8 player_agent_current_or_prev_weapon(u8 plyr, s32 plagent);
u8 player_agent_weapon_delay(u8 plyr, s32 plagent, u8 weapon);
void player_agent_set_weapon_delay(u8 plyr, s32 plagent, u8 weapon, s32 delay);
void player_agent_clear_weapon_delays(u8 plyr, s32 plagent);
void player_agents_clear_weapon_delays(u8 plyr);
TqBool player_agent_has_weapon(u8 plyr, s32 plagent, u8 weapon);
TqBool player_agent_is_alive(u8 plyr, s32 plagent);
TqBool player_agent_is_executing_commands(u8 plyr, s32 plagent);
s16 direct_control_thing_for_player(u8 plyr);
TqBool thing_is_player_agent_under_direct_control(s16 tng_idx);
void player_target_clear(u8 plyr);
void player_agent_set_user_vect(u8 plyr, s16 plagent, s32 x, s32 y, s32 z);
void player_agent_clear_user_vect(u8 plyr, s16 plagent);
void kill_my_players(u8 plyr);
TqBool player_can_toggle_thermal(u8 plyr);
void player_toggle_thermal(void);
s16 get_next_player_agent(u8 plyr);
s32 player_agents_place_in_mission_count(u8 plyr);
s32 place_default_player(u8 plyr, TqBool replace);
s32 place_single_player(void);

// A single mission from the command line has no roster: the player record
// takes each placed agent's weapons and mods from the level.
void player_record_from_level_loadout(u8 plyr);
void net_player_names_clear(void);
void net_player_name_set(u8 plyr, const char *text);

// A bounded, terminated copy of a network player's name.
void net_player_name_copy(char *buf, u32 buflen, u8 plyr);
void unkn_player_group_add(u8 group, u8 plyr);
void unkn_player_group_prot(u8 group, u8 plyr);
void reset_user_groups(void);

// Brings a `Player` and the roster read from a saved game into range: the
// local user count, the roster size and the agent thing indices. Returns the
// number of fields changed.
s32 player_record_check(Player *p_player, const char *fname);
s32 cryo_agents_record_check(CryoAgents *p_cryo, const char *fname);

extern ControlCalls control_calls;

// The table of the game's own services.
extern const ControlCalls control_calls_default;
