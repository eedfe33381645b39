// Research of weapons and cyborg mods: the `research` record, the daily
// research step and its queries.
#pragma once
#include "lqtypes.h"

enum ResearchLimits {
    RESEARCH_ITEMS = 32,  // rows of the progress tables (weapons and mods alike)
    RESEARCH_HISTORY = 10,  // running totals kept per item
    RESEARCH_HISTORY_LAST = RESEARCH_HISTORY - 1,
    RESEARCH_COMPLETE = 25600,  // progress in 1/256 %: 100 %
    RESEARCH_NONE = 255,  // nothing under research
    RESEARCH_SCIENTISTS_MAX = 127,
    RESEARCH_LOST_REASON_LEN = 60,
};

// What a research day is run for.
enum ResearchType : u8 {
    RsType_Weapons = 0,
    RsType_Mods = 1,
};

// Saved byte for byte with the game.
#pragma pack(push, 1)
struct Research {
    // Running totals of the last counted days: entry min(days + 1, 9) is the
    // item's progress; index weapon kind - 1 or mod number - 1.
    u16 WeaponProgress[RESEARCH_ITEMS][RESEARCH_HISTORY];
    u16 ModProgress[RESEARCH_ITEMS][RESEARCH_HISTORY];
    u8 WeaponDaysDone[RESEARCH_ITEMS];
    u8 ModDaysDone[RESEARCH_ITEMS];
    s32 WeaponFunding;  // daily budgets in credits
    s32 ModFunding;
    s8 Scientists;
    u8 NumLabs;
    u8 CurrentWeapon;  // weapon kind - 1, RESEARCH_NONE none
    u8 CurrentMod;  // mod number - 1, RESEARCH_NONE none
    u32 WeaponsAllowed;  // bit n - 1 for weapon kind n
    u32 ModsAllowed;  // bit n - 1 for mod number n
    u32 WeaponsCompleted;
    u32 ModsCompleted;
};
#pragma pack(pop)
KV_RECORD_SIZE(Research, 1372);
KV_RECORD_OFFSET(Research, WeaponProgress, 0);
KV_RECORD_OFFSET(Research, ModProgress, 640);
KV_RECORD_OFFSET(Research, WeaponDaysDone, 1280);
KV_RECORD_OFFSET(Research, ModDaysDone, 1312);
KV_RECORD_OFFSET(Research, WeaponFunding, 1344);
KV_RECORD_OFFSET(Research, ModFunding, 1348);
KV_RECORD_OFFSET(Research, Scientists, 1352);
KV_RECORD_OFFSET(Research, NumLabs, 1353);
KV_RECORD_OFFSET(Research, CurrentWeapon, 1354);
KV_RECORD_OFFSET(Research, CurrentMod, 1355);
KV_RECORD_OFFSET(Research, WeaponsAllowed, 1356);
KV_RECORD_OFFSET(Research, ModsAllowed, 1360);
KV_RECORD_OFFSET(Research, WeaponsCompleted, 1364);
KV_RECORD_OFFSET(Research, ModsCompleted, 1368);

extern Research research;
// The last reported loss of scientists, for the debriefing.
extern char scientist_lost_reason[RESEARCH_LOST_REASON_LEN];

// The daily step: one research day for weapons (RsType_Weapons) or mods
// (RsType_Mods); the front-end's calendar runs one of each when a research
// day is due. Returns the number of scientists lost (0 to 2).
s32 research_daily_progress_for_type(u8 rstype);

// One day's progress points of an item with the given percent per day and
// research funding (hundreds of credits) when `spent` credits are spent.
s32 research_unkn_func_004(u8 percent_per_day, u16 funding, s32 spent);
// Records a day's progress for the weapon or the mod under research, on top
// of its last counted day; research_daily_progress_for_type records each day
// with them.
void research_wep_store_daily_progress(s16 progress);
void research_cymod_store_daily_progress(s16 progress);
// The current progress of an item, by index (kind or number - 1).
u16 research_wep_get_progress(u8 index);
u16 research_cymod_get_progress(u8 index);
// Chooses the next item to research: its index, or -1 when none was chosen.
s32 research_wep_next_type();
s32 research_cymod_next_type();

// Weapons by kind 1..32, mods by number 1..16.
TqBool is_research_weapon_completed(u16 wtype);
TqBool is_research_weapon_allowed(u16 wtype);
TqBool is_research_cymod_completed(u16 mod);
TqBool is_research_cymod_allowed(u16 mod);
void research_weapon_allow(u16 wtype);
void research_cymod_allow(u16 mod);
// Opens every weapon kind 1..31 of the mask that is not completed.
void research_weapon_flags_allow(u32 wmask);
void research_weapon_complete(u8 wtype);
void research_cymod_complete(u8 mod);
void research_current_weapon_complete();
void research_current_cymod_complete();
// A weapon of the kind under research was donated: its rate grows.
void research_unkn_func_003();

// The scientists, kept within 0..RESEARCH_SCIENTISTS_MAX.
s32 research_scientists_count();
void research_scientists_add(s32 count);

// Loads line `line` of "lost.txt" of the campaign's text archive into
// `scientist_lost_reason`, through the work buffer; a missing text keeps the
// previous reason.
void load_scientist_lost_reason(s32 line, void *buf, u32 buf_size);

// Faults of the research data are logged once each; this forgets them.
void research_clear_fault_log();
