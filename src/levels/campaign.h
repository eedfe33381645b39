// Campaigns and missions: the campaign list, the mission list of the
// campaign in play, their configuration files "conf/miss%03d.ini", the
// string pool their texts live in, the mission lookups and predicates, and
// the mission name and netscan texts.
#pragma once
#include <cstddef>
#include "lqtypes.h"

struct TqIniParser;

enum CampaignLimits {
    CAMPAIGNS_MAX_COUNT = 6,
    MISSIONS_MAX_COUNT = 120,
    // Bytes of the string pool at the end of the engine block.
    CAMPAIGN_STRINGS_POOL_SIZE = 64000,
    // A campaign file is read up to this many bytes.
    CAMPAIGN_CONF_MAX_LEN = 1048576,
    // Buffers of the front-end's text loads (mission names, netscan and city texts).
    CAMPAIGN_TEXT_BUF_SIZE = 16384,
    MISSION_NAME_LEN = 64,
    // Objectives walked per chain by the objective fix-up.
    MISSION_CHAIN_WALK_LIMIT = 100,
};

enum CampaignFlags : u16 {
    CmpgF_IsSinglePlayer = 0x0001,
    CmpgF_IsSelectable = 0x0002,
};

enum MissionFlags : u16 {
    MisF_ImmediateNextOnSuccess = 0x0001,
    MisF_ImmediatePrevious = 0x0002,
    MisF_RemainUntilSuccess = 0x0004,
    MisF_IsFinalMission = 0x0008,
};

// Kinds of a mission's `ExtraReward`.
enum MissionExtraRewards : u8 {
    MEReward_NONE = 0,
    MEReward_Scientists,
    MEReward_ResearchLab,
    MEReward_CybModResearched,
    MEReward_WeaponResearched,
    MEReward_CybModSingle,
    MEReward_WeaponSingle,
};

// Low four bits of `Atmosphere`.
enum MissionAtmospheres : u8 {
    MAtmsph_EARTH = 1,
    MAtmsph_SPACE = 2,
    MAtmsph_MOON = 3,
};
// High four bits of `Atmosphere`.
enum MissionWeathers : u8 {
    MWeathr_SUNNY = 1,
    MWeathr_RAINY = 2,
    MWeathr_SNOWY = 3,
};

// `WaitToFade`: the two wait bits and the turns to wait.
enum MissionWaitToFade : u16 {
    MisWtF_ON_SUCCESS = 0x8000,
    MisWtF_ON_FAIL = 0x4000,
    MisWtF_BITS = 0xE000,
    MisWtF_TURNS = 0x1FFF,
};

// One campaign as the login screen offers it. Lives only in memory; the
// texts point into the string pool.
struct Campaign {
    const char *TextName;
    u16 TextId;
    u16 FirstTrigger;
    u16 NetscanTextId;
    u16 WeaponsTextIdShift;
    u32 ResearchWeapons;
    u32 StandardWeapons;
    u32 ResearchMods;
    u32 StandardMods;
    const char *TextFnMk;
    const char *ProjectorFnMk;
    const char *OutroFMV;
    const char *OutroBkFn;
    u16 Flags;
};

// One mission of the campaign in play. Lives only in memory; `Name` points
// into the string pool.
struct Mission {
    const char *Name;
    u16 TextId;
    u16 StartHead;
    u16 SpecialEffectID;
    u16 SuccessHead;
    u16 FailHead;
    u16 SourceID;
    u16 SuccessID;
    u16 FailID;
    u8 SpecialTrigger[3];
    u8 SuccessTrigger[3];
    u8 FailTrigger[3];
    u8 BankTest;
    u16 SpecialEffectFailID;
    u16 SpecialEffectSuccessID;
    u16 StringIndex;
    u16 NetscanHead;
    u8 NetscanCount;
    u32 ResearchWeapons;
    u8 ExtraReward;
    u16 ExtraRewardParam;
    u8 SuccessLevel[2];
    u8 FailMap[3];
    u8 FailLevel[3];
    u8 MapNo;
    u8 LevelNo;
    u8 BankTestFail;
    s8 Complete;
    u8 MissionCond[5];
    u8 ReLevelNo;
    u16 CashReward;
    u8 PANStart;
    u8 PANEnd;
    u16 WaitToFade;
    u16 PreProcess;
    u16 Flags;
    u8 Atmosphere;
    u8 field_4B;
};

extern Campaign campaigns[CAMPAIGNS_MAX_COUNT];
extern Mission mission_list[MISSIONS_MAX_COUNT];
extern u16 next_mission;
extern u16 campaign_strings_len;
extern u16 mission_strings_len;
extern char mission_name[MISSION_NAME_LEN];

// A mission of the list read, or null. Missions run 0..next_mission - 1.
Mission *mission_in_list(u32 missi);

// The campaign list (start-up).
void load_campaigns();
// The campaign's file: "conf/miss%03d.ini".
void campaign_conf_fname(char *fname, size_t size, u16 campgn);
TqBool read_missions_conf_info(u16 campgn);
u16 selectable_campaigns_count();

// The missions of a campaign: the file, then the fix-ups; `next_mission`.
u16 load_missions(u16 campgn);
void read_missions_conf_file(u16 campgn);
u16 apply_missions_fixups();
// "level.variant" of a level key: characters used, or 0 or less.
int ApIniValueGetIntDotInt(TqIniParser *parser, s32 *first, s32 *second);

// The string pool: the last bytes of the engine block, or null without one.
char *campaign_strings_pool();
// Copies a text with its NUL into the pool at *p_used and moves *p_used past
// it; the stored text, or null (nothing stored) when it does not fit.
const char *campaign_strings_put(u16 *p_used, const char *text);

// Mark of the current campaign's text files (`TextFnMk`), as in "alltext-c0";
// empty when the campaign has none.
const char *current_campaign_text_mark();

// Used objectives of a mission bound to the loaded level.
void fix_mission_used_objectives(s16 missi);
// The first mission from 1 on the map with the level as `LevelNo` or
// `ReLevelNo`; 0 none.
u16 find_mission_with_map_and_level(u16 mapno, u16 levelno);
// The first mission from 1 on the map; 0 none.
u16 find_first_mission_with_map(u16 mapno);
// The run of a mission's records in the mission netscan table.
void mission_netscan_range(u16 missi, u16 *p_head, u8 *p_count);

TqBool mission_remain_until_success(u16 missi);
TqBool mission_has_immediate_next_on_success(u16 missi);
TqBool mission_has_immediate_previous(u16 missi);
TqBool mission_is_final_at_game_end(u16 missi);
TqBool mission_has_fail_email_or_triggers(u16 missi);
TqBool is_a_scientist_mission(u16 missi);
void missions_clear_bank_tests();

// Texts of the campaign's archive for the front end.
int load_netscan_text_data(u16 mapno, u16 levelno);
int load_mission_name_text(u16 missi);

// --- The roster routines and research as player

// --- Needed by save games: the mission state slots, and the number of
// missions the campaign's file lists (as `load_missions` would set
// `next_mission`), read without changing the loaded campaign.
u16 campaign_missions_count(u16 campgn);
