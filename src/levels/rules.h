// The rules file "conf/rules.ini": tunable rules of play that belong to no
// one weapon, mod, person or mission.
#pragma once
#include "lqini.h"
#include "lqtypes.h"

enum RulesLimits {
    // The most of "rules.ini" that is read.
    RULES_CONF_MAX_LEN = 1024 * 1024,
};

// Research rules (the other values set by the file live with their users:
// the zoom limits with the renderer, the scanner and target panel settings
// with the interface, the weapons' resale share with the weapons, the
// atmospheric sizes with the renderer).
extern s16 daily_scientist_death_chance_permil;
extern s16 scientists_per_group;
extern s16 weapon_donate_research_incr_permil;
// Wall-clock minutes between research days; 0 switches research days off.
extern s16 research_progress_rtc_minutes;

// How a key's value is read.
enum RulesValueKind : u8 {
    RulesV_Number = 0,  // a whole number, stored as its low 16 bits
    RulesV_TrueFalse = 1,  // True gives 1, False 0
};

// One key of the file: its section, its number within the section (from 1,
// in table order), the built-in value and the accepted range of the stored
// value (a value outside keeps the previous one).
struct RulesKeyDef {
    const char *Section;
    const char *Name;
    s32 KeyNo;
    RulesValueKind Kind;
    s16 Default;
    s16 Min;
    s16 Max;
};

enum RulesKeyIndex {
    RulesK_ZoomMin = 0,
    RulesK_ZoomMax,
    RulesK_BaseZoomFactor,
    RulesK_UserZoomFactor,
    RulesK_ScaleDotsCircles,
    RulesK_ShowTargetHealth,
    RulesK_DailyScientistDeathChancePermil,
    RulesK_ScientistsPerGroup,
    RulesK_WeaponDonateResearchIncrPermil,
    RulesK_DailyProgressRtcMinutes,
    RulesK_PersuadedPersonWeaponsSellCostPermil,
    RulesK_RainDropMaxWidth,
    RulesK_SnowFlakeMaxSize,
    RulesK_StarMaxSize,
    RulesK_COUNT,
};

// clang-format off
inline constexpr RulesKeyDef rules_keys[RulesK_COUNT] = {
    {"engine", "ZoomMin", 1, RulesV_Number, 127, 1, 32767},
    {"engine", "ZoomMax", 2, RulesV_Number, 260, 1, 32767},
    {"scanner", "BaseZoomFactor", 1, RulesV_Number, 180, 0, 32767},
    {"scanner", "UserZoomFactor", 2, RulesV_Number, 192, 0, 32767},
    {"scanner", "ScaleDotsCircles", 3, RulesV_TrueFalse, 1, 0, 1},
    {"interface", "ShowTargetHealth", 1, RulesV_TrueFalse, 0, 0, 1},
    {"research", "DailyScientistDeathChancePermil", 1, RulesV_Number, 20, 0, 1000},
    {"research", "ScientistsPerGroup", 2, RulesV_Number, 4, 1, 32767},
    {"research", "WeaponDonateResearchIncrPermil", 3, RulesV_Number, 125, 0, 32767},
    {"research", "DailyProgressRtcMinutes", 4, RulesV_Number, 0, 0, 32767},
    {"revenue", "PersuadedPersonWeaponsSellCostPermil", 1, RulesV_Number, 0, 0, 32767},
    {"atmospheric", "RainDropMaxWidth", 1, RulesV_Number, 0, 0, 32767},
    {"atmospheric", "SnowFlakeMaxSize", 2, RulesV_Number, 0, 0, 32767},
    {"atmospheric", "StarMaxSize", 3, RulesV_Number, 0, 0, 32767},
};
// clang-format on

// Sections in the order they are read.
inline constexpr const char *rules_sections[] = {"engine", "scanner", "interface", "research", "revenue", "atmospheric"};

// The named values of the True/False keys.
enum RulesTrueFalse {
    RulesTF_True = 1,
    RulesTF_False = 2,
};
inline constexpr TqNamedEnum rules_true_false_names[] = {
    {"True", RulesTF_True},
    {"False", RulesTF_False},
    {nullptr, 0},
};

// Puts every value the file sets back to its built-in one (the zoom table
// is rebuilt).
void reset_rules_defaults();
// Reads "conf/rules.ini" and sets the values; always true.
TqBool read_rules_file();
// The reader on a text held in memory; fname names it in log lines.
void read_rules_text(const char *fname, const char *text, s32 len);
