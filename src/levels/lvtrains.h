// What a level start builds that the level file does not hold: trains on the
// free tracks and tracks joined to their stations, the network players'
// groups, agents, colours and truces, and the generated scene of level 0.
#pragma once
#include "heights.h"
#include "lqtypes.h"

enum LevelSetupLimits {
    TRAINS_PER_LEVEL_LIMIT = 10,
    TRAIN_CARRIAGES = 4,
    TRAIN_CARRIAGE_SPACING = 550,   // map units along Z
    TRAIN_TEMPLATE_ENGINE = 4,
    TRAIN_TEMPLATE_CARRIAGE = 5,
    NET_TEAMS_COUNT = 5,
    NET_AGENTS_PER_PLAYER = 4,
    SIMULATED_GROUPS = 31,
    SIMULATED_ITEM_TRIES = 100,
};

// Colour and team (0 none) of each network player.
extern u8 net_player_colours[8];
extern u8 net_player_teams[8];

// Trains.
struct Thing;
// The carriage after this one (0 for the last).
s16 next_carriage_of(const Thing *p_carriage);
void create_train_for_each_track(void);
s16 create_train_carriage(s16 x_offset, s16 unused, s16 z_offset, u16 tpl);
s16 ASM_create_train_carriage(s16 x_offset, s16 unused, s16 z_offset, u16 tpl);
s16 find_unused_train_track(void);
s16 ASM_find_unused_train_track(void);
// A building at a map point, at a height in the eightfold fine unit every
// building keeps.
s16 create_unkn_building_subtp27(s32 x, s32 z, u16 object, Fine8Height y);
void func_74934(void);
void ASM_func_74934(void);
s32 train_related_func_01(s16 track);

// Network level.
void randomize_playable_groups_order(void);
void unkn1_handle_agent_groups(void);
void ASM_unkn1_handle_agent_groups(void);
void fill_netgame_agent_pos(u8 plyr, u8 group, s32 count);
void unkn_truce_groups(void);
void net_player_colors_reassign(void);

// Level 0.
void simulated_level(void);
void ASM_simulated_level(void);
