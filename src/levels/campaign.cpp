// Campaigns and missions: the campaign list and the mission list read from
// "conf/miss%03d.ini", their string pool, the trigger fix-ups, the mission
// lookups and predicates, and the mission name and netscan texts.
#include "campaign.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cybmods.h"
#include "dirs.h"
#include "conf_reader.h"
#include "confini.h"
#include "fetext.h"
#include "hud.h"
#include "mydraw.h"
#include "lqfile.h"
#include "lqini.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "menus.h"
#include "options.h"
#include "wadfile.h"
#include "weapon.h"
#include "lvobjtext.h"

// Reads the campaign files in two passes and keeps the results in fixed arrays. load_campaigns
// goes through the files by number and fills the campaign list from their [common] sections;
// load_missions then reads one campaign's file in full, with its objective chains and netscan
// runs, and repairs the trigger references. Both passes parse through CampaignReader and store
// strings in one pool, the mission strings behind the campaign strings, so load_campaigns has to
// come first. Lookups and predicates work on the mission list loaded last, and the text loaders
// fill the netscan text offsets and mission_name from archive entries.
static_assert(CAMPAIGN_STRINGS_POOL_SIZE == ENGINE_MEM_STRINGS_SIZE, "the pool is the engine block's tail");
static_assert(CAMPAIGN_TEXT_BUF_SIZE == MEMLOAD_TEXT_BUF_SIZE, "the front end's text buffers");

// The weapon and mod masks of an entry are filled when that campaign's missions are read, not by
// load_campaigns, which clears them again if it is run later.
Campaign campaigns[CAMPAIGNS_MAX_COUNT];
// Entry 0 is read like the others but stands for no mission: a trigger of 0 means none, and the
// searches start at 1 and return 0 when nothing fits.
Mission mission_list[MISSIONS_MAX_COUNT];
// The number of missions in the list, so valid mission numbers lie below it.
u16 next_mission;
u16 campaign_strings_len;
// While a mission file is being read, this is the pool offset behind the last string, campaign
// strings included. At the end of the read it becomes the length of the mission strings alone.
u16 mission_strings_len;
char mission_name[MISSION_NAME_LEN] = "None";

namespace {

// Keys of [common].
enum CampaignCommonCmd {
    // Keys count from 1 because the readers act on positive results, and 0 closes the table.
    CCCmd_MissionsCount = 1,
    CCCmd_TextName,
    CCCmd_TextId,
    CCCmd_FirstTrigger,
    CCCmd_NetscanTextId,
    CCCmd_WeaponsTextIdShift,
    CCCmd_ResearchWeapons,
    CCCmd_StandardWeapons,
    CCCmd_ResearchMods,
    CCCmd_StandardMods,
    CCCmd_TextFnMk,
    CCCmd_ProjectorFnMk,
    CCCmd_OutroFMV,
    CCCmd_OutroBkFn,
    CCCmd_Selectable,
    CCCmd_Type,
};

// The campaign reader, the mission reader and campaign_missions_count share this table, and each
// passes over the keys it has no use for. A key missing here would be logged as unrecognized by
// both readers.
constexpr TqNamedEnum missions_conf_common_cmds[] = {
    {"MissionsCount", CCCmd_MissionsCount},
    {"TextName", CCCmd_TextName},
    {"TextId", CCCmd_TextId},
    {"FirstTrigger", CCCmd_FirstTrigger},
    {"NetscanTextId", CCCmd_NetscanTextId},
    {"WeaponsTextIdShift", CCCmd_WeaponsTextIdShift},
    {"ResearchWeapons", CCCmd_ResearchWeapons},
    {"StandardWeapons", CCCmd_StandardWeapons},
    {"ResearchMods", CCCmd_ResearchMods},
    {"StandardMods", CCCmd_StandardMods},
    {"TextFnMk", CCCmd_TextFnMk},
    {"ProjectorFnMk", CCCmd_ProjectorFnMk},
    {"OutroFMV", CCCmd_OutroFMV},
    {"OutroBkFn", CCCmd_OutroBkFn},
    {"Selectable", CCCmd_Selectable},
    {"Type", CCCmd_Type},
    {nullptr, 0},
};

// Keys of [mission%d].
enum MissionCmd {
    MCmd_Name = 1,
    MCmd_TextId,
    MCmd_SpecialEffectID,
    MCmd_SourceID,
    MCmd_SuccessID,
    MCmd_FailID,
    MCmd_SpecialTrigger,
    MCmd_SuccessTrigger,
    MCmd_FailTrigger,
    MCmd_BankTest,
    MCmd_SpecialEffectFailID,
    MCmd_SpecialEffectSuccessID,
    MCmd_StringIndex,
    MCmd_ResearchWeapons,
    MCmd_ExtraReward,
    MCmd_SuccessLevel,
    MCmd_FailMap,
    MCmd_FailLevel,
    MCmd_MapNo,
    MCmd_LevelNo,
    MCmd_BankTestFail,
    MCmd_Complete,
    MCmd_MissionCond,
    MCmd_ReLevelNo,
    MCmd_CashReward,
    MCmd_PANStart,
    MCmd_PANEnd,
    MCmd_WaitToFade,
    MCmd_ImmediateNextOnSuccess,
    MCmd_RemainUntilSuccess,
    MCmd_IsFinalMission,
    MCmd_PreProcess,
    MCmd_Atmosphere,
};

// A name added here also needs a case in read_mission_key; without one the key is accepted and its
// value dropped with no log line.
constexpr TqNamedEnum missions_conf_mission_cmds[] = {
    {"Name", MCmd_Name},
    {"TextId", MCmd_TextId},
    {"SpecialEffectID", MCmd_SpecialEffectID},
    {"SourceID", MCmd_SourceID},
    {"SuccessID", MCmd_SuccessID},
    {"FailID", MCmd_FailID},
    {"SpecialTrigger", MCmd_SpecialTrigger},
    {"SuccessTrigger", MCmd_SuccessTrigger},
    {"FailTrigger", MCmd_FailTrigger},
    {"BankTest", MCmd_BankTest},
    {"SpecialEffectFailID", MCmd_SpecialEffectFailID},
    {"SpecialEffectSuccessID", MCmd_SpecialEffectSuccessID},
    {"StringIndex", MCmd_StringIndex},
    {"ResearchWeapons", MCmd_ResearchWeapons},
    {"ExtraReward", MCmd_ExtraReward},
    {"SuccessLevel", MCmd_SuccessLevel},
    {"FailMap", MCmd_FailMap},
    {"FailLevel", MCmd_FailLevel},
    {"MapNo", MCmd_MapNo},
    {"LevelNo", MCmd_LevelNo},
    {"BankTestFail", MCmd_BankTestFail},
    {"Complete", MCmd_Complete},
    {"MissionCond", MCmd_MissionCond},
    {"ReLevelNo", MCmd_ReLevelNo},
    {"CashReward", MCmd_CashReward},
    {"PANStart", MCmd_PANStart},
    {"PANEnd", MCmd_PANEnd},
    {"WaitToFade", MCmd_WaitToFade},
    {"ImmediateNextOnSuccess", MCmd_ImmediateNextOnSuccess},
    {"RemainUntilSuccess", MCmd_RemainUntilSuccess},
    {"IsFinalMission", MCmd_IsFinalMission},
    {"PreProcess", MCmd_PreProcess},
    {"Atmosphere", MCmd_Atmosphere},
    {nullptr, 0},
};

// False is 2 and not 0, since the readers take 0 as no value read.
constexpr TqNamedEnum missions_conf_any_bool[] = {
    {"True", 1},
    {"False", 2},
    {nullptr, 0},
};

// The numbers carry meaning: read_campaign_common_key sets the single-player flag on 1 and clears
// it on 2.
constexpr TqNamedEnum missions_conf_campgn_types[] = {
    {"SP", 1},
    {"MP", 2},
    {nullptr, 0},
};

constexpr TqNamedEnum missions_conf_atmospheres[] = {
    {"EARTH", MAtmsph_EARTH},
    {"SPACE", MAtmsph_SPACE},
    {"MOON", MAtmsph_MOON},
    {nullptr, 0},
};

constexpr TqNamedEnum missions_conf_weathers[] = {
    {"SUNNY", MWeathr_SUNNY},
    {"RAINY", MWeathr_RAINY},
    {"SNOWY", MWeathr_SNOWY},
    {nullptr, 0},
};

// The low bit makes NEVER differ from 0, which the reader refuses as no value.
constexpr TqNamedEnum missions_conf_wait_to_fade[] = {
    {"NEVER", 0x0001},
    {"ON_SUCCESS", 0x8001},
    {"ON_FAIL", 0x4001},
    {"ALWAYS", 0xC001},
    {nullptr, 0},
};

constexpr TqNamedEnum missions_conf_extra_rewards[] = {
    {"Scientists", MEReward_Scientists},
    {"ResearchLab", MEReward_ResearchLab},
    {"CybModResearched", MEReward_CybModResearched},
    {"WeaponResearched", MEReward_WeaponResearched},
    {"CybModSingle", MEReward_CybModSingle},
    {"WeaponSingle", MEReward_WeaponSingle},
    {nullptr, 0},
};

// The value of an objective line, at most 319 characters.
constexpr int OBJECTIVE_LINE_LEN = 320;
// Campaign and mission names and file name parts, at most 79 characters.
constexpr int CAMPAIGN_STRING_LEN = 80;

// Takes the variant out of a level byte built as variant * 15 + level. 47 gives 46 % 15 + 1 = 2,
// and 30 gives 15 and not 0, because level 15 belongs to the variant below. 0 stays 0.
inline u8 fold_level(u32 level)
{
    return (u8)(level > 14 ? (level - 1) % 15 + 1 : level);
}

// The reader of one campaign file: the lexer, the file name for the log
// lines and the name of the reading function.
struct CampaignReader {
    const char *func;
    const char *fname;
    TqIniParser parser;
    // The table key_name searches for the log lines. It has to be changed together with the
    // section being read, or the number of a mission key would be logged under the name of a
    // [common] key.
    const TqNamedEnum *keys;

    unsigned long line() const { return (unsigned long)parser.LineNum; }
    const char *key_name(int cmd) const { return LqNamedEnumGetName(keys, cmd); }
    ConfPlace place() const { return ConfPlace{func, fname, line()}; }
    // A number for a field of type T, logged when the field cannot hold it.
    template <typename T> T field(int cmd, s32 value, s32 divisor = 1) const
    {
        return conf_field_number<T>(place(), key_name(cmd), value, divisor);
    }

    void warn_unrecognized()
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized command.\n", func, fname, line());
    }
    void warn_could_not_read(int cmd)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Could not read \"%s\" command parameter.\n", func, fname, line(),
            key_name(cmd));
    }
    void warn_could_not_read_nth(int cmd, unsigned n)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Could not read \"%s\" command parameter %u.\n", func, fname, line(),
            key_name(cmd), n);
    }
    void warn_could_not_recognize(int cmd)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Could not recognize \"%s\" command parameter.\n", func, fname, line(),
            key_name(cmd));
    }
    void warn_no_section(const char *section)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Could not find \"[%s]\" section.\n", func, fname, line(), section);
    }

    // An integer value; false (logged) when it does not read.
    bool read_int(int cmd, s32 *p_val)
    {
        // The value goes into a local first, so a failed read leaves the caller's variable as it
        // was, and the key cases then skip the store.
        s32 k = 0;
        if (LqIniValueGetLongInt(&parser, &k) <= 0) {
            warn_could_not_read(cmd);
            return false;
        }
        *p_val = k;
        return true;
    }

    // Up to n integers into a byte list; stops at the first that does not read.
    void read_byte_list(int cmd, u8 *list, unsigned n)
    {
        // Entries that are not reached keep what they had, which is 0 from the clearing in
        // read_mission unless an earlier line set them. The position named in the log counts from
        // 0.
        for (unsigned i = 0; i < n; i++) {
            s32 k = 0;
            if (LqIniValueGetLongInt(&parser, &k) <= 0) {
                warn_could_not_read_nth(cmd, i);
                return;
            }
            list[i] = field<u8>(cmd, k);
        }
    }

    // A rest-of-line value stored in the string pool; null when empty or
    // refused (both logged).
    const char *read_pool_string(int cmd, u16 *p_used)
    {
        char buf[CAMPAIGN_STRING_LEN];
        if (LqIniValueGetStrWhole(&parser, buf, sizeof(buf)) <= 0) {
            LqWarnLog("KRVN: %s: %s(line %lu): Couldn't read \"%s\" command parameter.\n", func, fname, line(),
                key_name(cmd));
            return nullptr;
        }
        // The record keeps the pointer after this buffer is gone and the file's text is freed, so
        // the value must live in the pool. The caller's counter decides where it goes.
        const char *stored = campaign_strings_put(p_used, buf);
        if (stored == nullptr)
            LqErrorLog("KRVN: %s: %s(line %lu): No room in the string pool for \"%s\" value (%u of %u bytes "
                       "used); refused.\n",
                func, fname, line(), key_name(cmd), (unsigned)*p_used, (unsigned)CAMPAIGN_STRINGS_POOL_SIZE);
        return stored;
    }

    // Names of a value table until the end of the line, each of value n
    // setting bit n - 1; a word not in the table ends the list with a line.
    u32 read_names_mask(int cmd, const TqNamedEnum *names)
    {
        u32 mask = 0;
        for (;;) {
            // A result of 0 is the normal end of the list. Value 3 sets bit 2 and adds 4 to the
            // mask; the limit of 32 keeps the shift within the 32-bit mask. Names read before a
            // bad word still count.
            int v = LqIniValueGetNamedEnum(&parser, names);
            if (v == 0)
                break;
            if (v < 0 || v > 32) {
                warn_could_not_recognize(cmd);
                break;
            }
            mask |= 1u << (v - 1);
        }
        return mask;
    }

    // A boolean key: 1 set, 2 clear, anything else logged.
    void read_flag_bool(int cmd, u16 *p_flags, u16 bit)
    {
        // An unknown word leaves the flag as it was.
        int v = LqIniValueGetNamedEnum(&parser, missions_conf_any_bool);
        if (v == 1)
            *p_flags |= bit;
        else if (v == 2)
            *p_flags &= (u16)~bit;
        else
            warn_could_not_recognize(cmd);
    }
};

// --- [common] into the campaign list.

void read_campaign_common_key(CampaignReader &r, int cmd, Campaign *p_campgn, u16 *p_used)
{
    s32 k = 0;
    switch (cmd) {
    case CCCmd_TextName:
        // A key given twice takes a second stretch of the pool, and the last line wins. A value
        // that cannot be stored sets the pointer to null, also when an earlier line had filled it.
        p_campgn->TextName = r.read_pool_string(cmd, p_used);
        break;
    case CCCmd_TextFnMk:
        p_campgn->TextFnMk = r.read_pool_string(cmd, p_used);
        break;
    case CCCmd_ProjectorFnMk:
        p_campgn->ProjectorFnMk = r.read_pool_string(cmd, p_used);
        break;
    case CCCmd_OutroFMV:
        p_campgn->OutroFMV = r.read_pool_string(cmd, p_used);
        break;
    case CCCmd_OutroBkFn:
        p_campgn->OutroBkFn = r.read_pool_string(cmd, p_used);
        break;
    case CCCmd_TextId:
        if (r.read_int(cmd, &k))
            p_campgn->TextId = r.field<u16>(cmd, k);
        break;
    case CCCmd_FirstTrigger:
        if (r.read_int(cmd, &k))
            p_campgn->FirstTrigger = r.field<u16>(cmd, k);
        break;
    case CCCmd_NetscanTextId:
        if (r.read_int(cmd, &k))
            p_campgn->NetscanTextId = r.field<u16>(cmd, k);
        break;
    case CCCmd_WeaponsTextIdShift:
        if (r.read_int(cmd, &k))
            p_campgn->WeaponsTextIdShift = r.field<u16>(cmd, k);
        break;
    case CCCmd_Selectable:
    case CCCmd_Type: {
        // Both keys control one flag bit, so they share this code: True and SP have value 1 and
        // set the bit, False and MP have value 2 and clear it.
        const TqNamedEnum *values = (cmd == CCCmd_Type) ? missions_conf_campgn_types : missions_conf_any_bool;
        u16 bit = (cmd == CCCmd_Type) ? CmpgF_IsSinglePlayer : CmpgF_IsSelectable;
        int v = LqIniValueGetNamedEnum(&r.parser, values);
        if (v == 0)
            r.warn_could_not_recognize(cmd);
        else if (v == 1)
            p_campgn->Flags |= bit;
        else
            p_campgn->Flags &= (u16)~bit;
        break;
    }
    default:
        // The mission reader's keys.
        break;
    }
}

// --- The missions.

void read_mission_key(CampaignReader &r, int cmd, Mission *p_missi)
{
    s32 k = 0;
    switch (cmd) {
    case MCmd_Name:
        // During a file read this counter starts behind the campaign strings, so a mission name
        // cannot overwrite them.
        p_missi->Name = r.read_pool_string(cmd, &mission_strings_len);
        break;
    case MCmd_TextId:
        if (r.read_int(cmd, &k))
            p_missi->TextId = r.field<u16>(cmd, k);
        break;
    case MCmd_SpecialEffectID:
        if (r.read_int(cmd, &k))
            p_missi->SpecialEffectID = r.field<u16>(cmd, k);
        break;
    case MCmd_SourceID:
        if (r.read_int(cmd, &k))
            p_missi->SourceID = r.field<u16>(cmd, k);
        break;
    case MCmd_SuccessID:
        if (r.read_int(cmd, &k))
            p_missi->SuccessID = r.field<u16>(cmd, k);
        break;
    case MCmd_FailID:
        if (r.read_int(cmd, &k))
            p_missi->FailID = r.field<u16>(cmd, k);
        break;
    case MCmd_SpecialTrigger:
        r.read_byte_list(cmd, p_missi->SpecialTrigger, 3);
        break;
    case MCmd_SuccessTrigger:
        r.read_byte_list(cmd, p_missi->SuccessTrigger, 3);
        break;
    case MCmd_FailTrigger:
        r.read_byte_list(cmd, p_missi->FailTrigger, 3);
        break;
    case MCmd_BankTest:
        if (r.read_int(cmd, &k))
            p_missi->BankTest = r.field<u8>(cmd, k);
        break;
    case MCmd_SpecialEffectFailID:
        if (r.read_int(cmd, &k))
            p_missi->SpecialEffectFailID = r.field<u16>(cmd, k);
        break;
    case MCmd_SpecialEffectSuccessID:
        if (r.read_int(cmd, &k))
            p_missi->SpecialEffectSuccessID = r.field<u16>(cmd, k);
        break;
    case MCmd_StringIndex:
        if (r.read_int(cmd, &k))
            p_missi->StringIndex = r.field<u16>(cmd, k);
        break;
    case MCmd_ResearchWeapons:
        p_missi->ResearchWeapons = r.read_names_mask(cmd, weapon_names);
        break;
    case MCmd_ExtraReward: {
        int kind = LqIniValueGetNamedEnum(&r.parser, missions_conf_extra_rewards);
        if (kind <= 0) {
            r.warn_could_not_recognize(cmd);
            break;
        }
        // The kind is stored before its parameter is read. With a bad parameter the reward kind
        // therefore stays, and its parameter is 0 unless an earlier line set one.
        p_missi->ExtraReward = (u8)kind;
        // These two kinds take a plain number; the others take the name of a mod or weapon, whose
        // number in the matching name table becomes the parameter.
        if (kind == MEReward_Scientists || kind == MEReward_ResearchLab) {
            if (r.read_int(cmd, &k))
                p_missi->ExtraRewardParam = r.field<u16>(cmd, k);
        } else {
            const TqNamedEnum *names =
                (kind == MEReward_CybModResearched || kind == MEReward_CybModSingle) ? mod_names : weapon_names;
            int v = LqIniValueGetNamedEnum(&r.parser, names);
            if (v <= 0)
                r.warn_could_not_recognize(cmd);
            else
                p_missi->ExtraRewardParam = (u16)v;
        }
        break;
    }
    case MCmd_SuccessLevel:
        r.read_byte_list(cmd, p_missi->SuccessLevel, 2);
        break;
    case MCmd_FailMap:
        r.read_byte_list(cmd, p_missi->FailMap, 3);
        break;
    case MCmd_FailLevel:
        r.read_byte_list(cmd, p_missi->FailLevel, 3);
        break;
    case MCmd_MapNo:
        if (r.read_int(cmd, &k))
            p_missi->MapNo = r.field<u8>(cmd, k);
        break;
    case MCmd_LevelNo:
    case MCmd_ReLevelNo: {
        s32 level = 0, variant = 0;
        // The file writes a level as level.variant, and one byte holds both: 2.3 is stored as 3 *
        // 15 + 2 = 47, which fold_level brings back to 2.
        if (ApIniValueGetIntDotInt(&r.parser, &level, &variant) <= 0) {
            r.warn_could_not_read(cmd);
            break;
        }
        u8 value = r.field<u8>(cmd, variant * 15 + level);
        if (cmd == MCmd_LevelNo)
            p_missi->LevelNo = value;
        else
            p_missi->ReLevelNo = value;
        break;
    }
    case MCmd_BankTestFail:
        if (r.read_int(cmd, &k))
            p_missi->BankTestFail = r.field<u8>(cmd, k);
        break;
    case MCmd_Complete:
        if (r.read_int(cmd, &k))
            p_missi->Complete = r.field<s8>(cmd, k);
        break;
    case MCmd_MissionCond:
        r.read_byte_list(cmd, p_missi->MissionCond, 5);
        break;
    case MCmd_CashReward:
        // This is the one key that passes a divisor to the field conversion.
        if (r.read_int(cmd, &k))
            p_missi->CashReward = r.field<u16>(cmd, k, 1000);
        break;
    case MCmd_PANStart:
        if (r.read_int(cmd, &k))
            p_missi->PANStart = r.field<u8>(cmd, k);
        break;
    case MCmd_PANEnd:
        if (r.read_int(cmd, &k))
            p_missi->PANEnd = r.field<u8>(cmd, k);
        break;
    case MCmd_WaitToFade: {
        int v = LqIniValueGetNamedEnum(&r.parser, missions_conf_wait_to_fade);
        if (v <= 0) {
            LqWarnLog("KRVN: %s: %s(line %lu): Could not recognize \"%s\" command 1st parameter.\n", r.func,
                r.fname, r.line(), r.key_name(cmd));
            break;
        }
        // The line needs both a fade word and a number of turns. If either is missing the field
        // keeps its former value, because it is written after both have been read.
        if (LqIniValueGetLongInt(&r.parser, &k) <= 0) {
            LqWarnLog("KRVN: %s: %s(line %lu): Could not read \"%s\" command 2nd parameter.\n", r.func, r.fname,
                r.line(), r.key_name(cmd));
            break;
        }
        if (k < 0 || k > MisWtF_TURNS)
            conf_warn_number_cut(r.place(), r.key_name(cmd), k, 1, 13, false, k & MisWtF_TURNS);
        // The word supplies the bits under MisWtF_BITS and the number those under MisWtF_TURNS.
        // Masking keeps a number that is negative or too large from changing the bits of the fade
        // choice.
        p_missi->WaitToFade = (u16)(((u32)v & MisWtF_BITS) | ((u32)k & MisWtF_TURNS));
        break;
    }
    case MCmd_ImmediateNextOnSuccess:
        r.read_flag_bool(cmd, &p_missi->Flags, MisF_ImmediateNextOnSuccess);
        break;
    case MCmd_RemainUntilSuccess:
        r.read_flag_bool(cmd, &p_missi->Flags, MisF_RemainUntilSuccess);
        break;
    case MCmd_IsFinalMission:
        r.read_flag_bool(cmd, &p_missi->Flags, MisF_IsFinalMission);
        break;
    case MCmd_PreProcess:
        if (r.read_int(cmd, &k))
            p_missi->PreProcess = r.field<u16>(cmd, k);
        break;
    case MCmd_Atmosphere: {
        int atmo = LqIniValueGetNamedEnum(&r.parser, missions_conf_atmospheres);
        if (atmo <= 0) {
            r.warn_could_not_recognize(cmd);
            break;
        }
        // The atmosphere takes the low four bits and the weather the high four, so values 2 and 3
        // pack into 0x32. This assignment also clears the weather of an earlier line.
        p_missi->Atmosphere = (u8)(atmo & 0x0F);
        // The weather word may be left out: a result of 0 leaves the high bits 0 and logs nothing.
        int weather = LqIniValueGetNamedEnum(&r.parser, missions_conf_weathers);
        if (weather > 0)
            p_missi->Atmosphere |= (u8)((weather & 0x0F) << 4);
        else if (weather < 0)
            r.warn_could_not_recognize(cmd);
        break;
    }
    default:
        break;
    }
}

// The key of an objective line: true when it is the letter and a digit,
// with the number that follows the letter.
bool objective_key_number(const char *key, char letter, long *p_num)
{
    // The cast matters because isdigit is undefined for a negative char. P12 gives 12, while P
    // alone or Px is refused.
    if (key[0] != letter || !std::isdigit((unsigned char)key[1]))
        return false;
    *p_num = std::strtol(key + 1, nullptr, 10);
    return true;
}

// The lines of [missuccess%d] or [misfail%d] put in front of a chain.
void read_objective_chain(CampaignReader &r, const char *section, const Mission *p_missi, u16 *p_head)
{
    for (;;) {
        char key[16];
        // The next section or the end of the text stops the loop. Other results that are not
        // positive carry no key, so the line is passed over.
        int ret = LqIniGetKey(&r.parser, key, sizeof(key));
        if (ret == LQ_INI_END_OF_TEXT || ret == LQ_INI_NEXT_SECTION)
            break;
        long bank = 0;
        if (ret > 0) {
            if (!objective_key_number(key, 'P', &bank)) {
                LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized key in \"%s\" section.\n", r.func, r.fname, r.line(),
                    section);
            } else {
                char value[OBJECTIVE_LINE_LEN];
                if (LqIniValueGetStrWhole(&r.parser, value, sizeof(value)) <= 0) {
                    LqWarnLog("KRVN: %s: %s(line %lu): Could not read the latter of key-value pair in \"%s\" "
                              "section.\n",
                        r.func, r.fname, r.line(), section);
                } else {
                    // The objective parser is given the mission's map and level, so the
                    // [mission%d] section has to be read before its chains.
                    int objectv = parse_next_used_objective(value, sizeof(value), (u16)bank, p_missi->MapNo,
                        p_missi->LevelNo);
                    if (objectv > 0) {
                        // Each objective becomes the new head, so the chain runs against the order
                        // of the lines: three lines A, B, C are walked as C, B, A. Index 0 ends a
                        // chain, which is why a result must be above 0 to be linked.
                        game_used_objectives[objectv].Next = *p_head;
                        *p_head = (u16)objectv;
                    } else {
                        LqWarnLog("KRVN: %s: %s(line %lu): Could parse objective command in \"%s\" section.\n",
                            r.func, r.fname, r.line(), section);
                    }
                }
            }
        }
        if (!LqIniSkipToNextLine(&r.parser))
            break;
    }
}

// The lines of [missnetscan%d]: the mission's run of netscan records.
void read_netscan_run(CampaignReader &r, const char *section, Mission *p_missi)
{
    // The run starts at the first free record. Its length is counted apart and the global counter
    // moves at the end, so record numbers within the run stay relative to this head.
    u16 head = next_mission_netscan_objective;
    // Records the run may use: the table's rest, and no more than the count byte holds.
    u32 room = (head < MISSION_NETSCAN_OBJECTIVES_COUNT) ? (u32)(MISSION_NETSCAN_OBJECTIVES_COUNT - head) : 0;
    if (room > 255)
        room = 255;
    u32 run = 0;
    for (;;) {
        char key[16];
        int ret = LqIniGetKey(&r.parser, key, sizeof(key));
        if (ret == LQ_INI_END_OF_TEXT || ret == LQ_INI_NEXT_SECTION)
            break;
        long n = 0;
        if (ret > 0) {
            // The number after N is a place within the run, not a table index, so the lines may
            // come in any order. Digits too long for a long make strtol return the largest long,
            // which this test refuses as well.
            if (!objective_key_number(key, 'N', &n) || (unsigned long)n >= room) {
                LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized key in \"%s\" section.\n", r.func, r.fname, r.line(),
                    section);
            } else {
                // The run reaches up to the highest number seen, even if the value then fails to
                // parse. N0 and N3 alone make a run of 4, whose places 1 and 2 stay cleared.
                if (run < (u32)n + 1)
                    run = (u32)n + 1;
                char value[OBJECTIVE_LINE_LEN];
                if (LqIniValueGetStrWhole(&r.parser, value, sizeof(value)) <= 0) {
                    LqWarnLog("KRVN: %s: %s(line %lu): Could not read the latter of key-value pair in \"%s\" "
                              "section.\n",
                        r.func, r.fname, r.line(), section);
                } else if (parse_next_netscan_objective(value, sizeof(value), (u16)(head + n)) < 0) {
                    LqWarnLog("KRVN: %s: %s(line %lu): Could parse objective command in \"%s\" section.\n", r.func,
                        r.fname, r.line(), section);
                }
            }
        }
        if (!LqIniSkipToNextLine(&r.parser))
            break;
    }
    p_missi->NetscanHead = head;
    p_missi->NetscanCount = (u8)run;
    // The next mission's run begins behind this one: a head of 10 with a run of 4 moves it to 14.
    next_mission_netscan_objective = (u16)(head + run);
}

void read_mission(CampaignReader &r, u16 missi)
{
    Mission *p_missi = &mission_list[missi];
    // Clearing the record gives 0 to the keys that the file leaves out, and it empties both
    // objective chains and the netscan count.
    std::memset(p_missi, 0, sizeof(Mission));
    char section[32];
    std::snprintf(section, sizeof(section), "mission%d", (int)missi);
    // Without its section a mission stays an all-zero entry, and its objective and netscan
    // sections are not looked for. The missions after it keep their numbers.
    if (LqIniFindSection(&r.parser, section) != 1) {
        r.warn_no_section(section);
        return;
    }
    r.keys = missions_conf_mission_cmds;
    for (;;) {
        int cmd = LqIniRecognizeKey(&r.parser, missions_conf_mission_cmds);
        if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
            break;
        if (cmd == LQ_INI_UNRECOGNISED)
            r.warn_unrecognized();
        else if (cmd > 0)
            read_mission_key(r, cmd, p_missi);
        if (!LqIniSkipToNextLine(&r.parser))
            break;
    }
    // A ReLevelNo of 0 means that none was given. Otherwise both must be variants of one level: 47
    // and 32 both fold to 2 and agree.
    if (p_missi->ReLevelNo != 0 && fold_level(p_missi->ReLevelNo) != fold_level(p_missi->LevelNo))
        LqWarnLog("KRVN: %s: %s(line %lu): ReLevelNo of different strain than LevelNo in \"%s\" section.\n", r.func,
            r.fname, r.line(), section);

    std::snprintf(section, sizeof(section), "missuccess%d", (int)missi);
    // Success objectives are expected, so a missing section is logged. The fail and netscan
    // sections are optional and may be absent without a log line.
    if (LqIniFindSection(&r.parser, section) != 1)
        r.warn_no_section(section);
    else
        read_objective_chain(r, section, p_missi, &p_missi->SuccessHead);

    std::snprintf(section, sizeof(section), "misfail%d", (int)missi);
    if (LqIniFindSection(&r.parser, section) == 1)
        read_objective_chain(r, section, p_missi, &p_missi->FailHead);

    std::snprintf(section, sizeof(section), "missnetscan%d", (int)missi);
    // With no section the count stays 0 from the clearing above, and the head points to where the
    // next run will start.
    if (LqIniFindSection(&r.parser, section) == 1)
        read_netscan_run(r, section, p_missi);
    else
        p_missi->NetscanHead = next_mission_netscan_objective;
}

// [common] of the mission reader: the count and the four masks.
void read_missions_common(CampaignReader &r, Campaign *p_campgn)
{
    r.keys = missions_conf_common_cmds;
    for (;;) {
        int cmd = LqIniRecognizeKey(&r.parser, missions_conf_common_cmds);
        if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
            break;
        s32 k = 0;
        switch (cmd) {
        case LQ_INI_UNRECOGNISED:
            r.warn_unrecognized();
            break;
        case CCCmd_MissionsCount:
            // This break leaves the switch and not the loop, so an unreadable count keeps the
            // former value and the other keys are still read.
            if (!r.read_int(cmd, &k))
                break;
            // This count decides how many [mission%d] sections are read afterwards, and the cap
            // below keeps read_mission inside mission_list. If the key comes twice, the last one
            // counts.
            next_mission = r.field<u16>(cmd, k);
            if (next_mission > MISSIONS_MAX_COUNT) {
                LqErrorLog("KRVN: %s: %s(line %lu): \"%s\" of %u is above the %d missions of the list; only %d "
                           "are read.\n",
                    r.func, r.fname, r.line(), r.key_name(cmd), (unsigned)next_mission, (int)MISSIONS_MAX_COUNT,
                    (int)MISSIONS_MAX_COUNT);
                next_mission = MISSIONS_MAX_COUNT;
            }
            break;
        case CCCmd_ResearchWeapons:
        case CCCmd_StandardWeapons: {
            // The names are read even when there is no campaign record to take the mask, so bad
            // words still reach the log.
            u32 mask = r.read_names_mask(cmd, weapon_names);
            if (p_campgn != nullptr)
                (cmd == CCCmd_ResearchWeapons ? p_campgn->ResearchWeapons : p_campgn->StandardWeapons) = mask;
            break;
        }
        case CCCmd_ResearchMods:
        case CCCmd_StandardMods: {
            u32 mask = r.read_names_mask(cmd, mod_names);
            if (p_campgn != nullptr)
                (cmd == CCCmd_ResearchMods ? p_campgn->ResearchMods : p_campgn->StandardMods) = mask;
            break;
        }
        default:
            // Comments and the keys of the campaign list.
            break;
        }
        if (!LqIniSkipToNextLine(&r.parser))
            break;
    }
}

} // namespace

// The checked way from a mission number to its record. A negative number passed in turns into a
// large unsigned one and gets null like other numbers beyond the list.
Mission *mission_in_list(u32 missi)
{
    return (missi < next_mission && missi < MISSIONS_MAX_COUNT) ? &mission_list[missi] : nullptr;
}

void campaign_conf_fname(char *fname, size_t size, u16 campgn)
{
    // The number is padded to three digits, so campaign 1 is read from miss001.ini.
    std::snprintf(fname, size, "%s/miss%03d.ini", game_dirs[DirPlace_Config].path, (int)campgn);
}

// --- The string pool.

char *campaign_strings_pool()
{
    // The pool has no allocation of its own: it is the last part of the engine's memory block. If
    // the block is absent or too small the result is null, and strings are then refused.
    if (engine_mem_alloc_ptr == nullptr || engine_mem_alloc_size < (u32)CAMPAIGN_STRINGS_POOL_SIZE)
        return nullptr;
    return (char *)engine_mem_alloc_ptr + engine_mem_alloc_size - CAMPAIGN_STRINGS_POOL_SIZE;
}

const char *campaign_strings_put(u16 *p_used, const char *text)
{
    char *pool = campaign_strings_pool();
    size_t len = std::strlen(text) + 1;
    // The counter is compared with the pool size first, because a negative difference would turn
    // into a huge size_t and pass the length test. len includes the NUL, so a text that fills the
    // rest exactly still fits.
    if (pool == nullptr || *p_used > CAMPAIGN_STRINGS_POOL_SIZE || len > (size_t)(CAMPAIGN_STRINGS_POOL_SIZE - *p_used))
        return nullptr;
    char *stored = pool + *p_used;
    std::memcpy(stored, text, len);
    *p_used = (u16)(*p_used + len);
    return stored;
}

// --- The campaign list.

TqBool read_missions_conf_info(u16 campgn)
{
    if (campgn >= CAMPAIGNS_MAX_COUNT)
        return false;
    Campaign *p_campgn = &campaigns[campgn];
    char fname[KV_FNAME_SIZE];
    campaign_conf_fname(fname, sizeof(fname), campgn);
    // A missing file is the usual end of the campaign list, so it is not logged here. The entry is
    // cleared and load_campaigns stops.
    if (!LqFileExists(fname)) {
        std::memset(p_campgn, 0, sizeof(Campaign));
        return false;
    }
    ConfText ct = conf_text_load(fname, CAMPAIGN_CONF_MAX_LEN);
    if (ct.Text == nullptr)
        return false;
    std::memset(p_campgn, 0, sizeof(Campaign));
    CampaignReader r{"read_missions_conf_info", fname, {}, missions_conf_common_cmds};
    LqIniParseStart(&r.parser, ct.Text, ct.Len);
    if (LqIniFindSection(&r.parser, "common") != 1) {
        LqMemoryFree(ct.Text);
        return false;
    }
    // The counter is worked on as a copy and written back after the whole section is read, so the
    // mission strings later start behind this campaign's last one.
    u16 used = campaign_strings_len;
    for (;;) {
        int cmd = LqIniRecognizeKey(&r.parser, missions_conf_common_cmds);
        if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
            break;
        if (cmd == LQ_INI_UNRECOGNISED)
            r.warn_unrecognized();
        else if (cmd > 0)
            read_campaign_common_key(r, cmd, p_campgn, &used);
        if (!LqIniSkipToNextLine(&r.parser))
            break;
    }
    LqIniParseEnd(&r.parser);
    LqMemoryFree(ct.Text);
    campaign_strings_len = used;
    return true;
}

void load_campaigns()
{
    // Both lengths go to 0 and the pool is filled again from its start. String pointers from an
    // earlier load then point at reused bytes, so the missions have to be loaded again after this.
    campaign_strings_len = 0;
    mission_strings_len = 0;
    for (u16 campgn = 0; campgn < CAMPAIGNS_MAX_COUNT; campgn++) {
        // The list ends at the first number that does not read. With files 0, 1 and 3 present,
        // campaign 3 is not looked at and its entry is cleared with the rest.
        if (!read_missions_conf_info(campgn)) {
            for (u16 rest = campgn + 1; rest < CAMPAIGNS_MAX_COUNT; rest++)
                std::memset(&campaigns[rest], 0, sizeof(Campaign));
            break;
        }
    }
}

u16 selectable_campaigns_count()
{
    // Both flags are required, so a multiplayer campaign is not counted even when it is marked
    // selectable.
    u16 count = 0;
    for (const Campaign &c : campaigns)
        if ((c.Flags & (CmpgF_IsSinglePlayer | CmpgF_IsSelectable)) == (CmpgF_IsSinglePlayer | CmpgF_IsSelectable))
            count++;
    return count;
}

const char *current_campaign_text_mark()
{
    // A background type beyond the list, or a campaign without a mark, gives an empty string, so
    // callers need no null check.
    if (background_type >= CAMPAIGNS_MAX_COUNT || campaigns[background_type].TextFnMk == nullptr)
        return "";
    return campaigns[background_type].TextFnMk;
}

// --- The missions of a campaign.

int ApIniValueGetIntDotInt(TqIniParser *parser, s32 *first, s32 *second)
{
    char word[64];
    if (LqIniValueGetStrWord(parser, word, sizeof(word)) <= 0)
        return 0;
    char *end = nullptr;
    // Base 0 lets strtol accept hexadecimal after 0x, and it reads a leading 0 as octal: 010 is 8.
    // Level numbers in the file should have no padding zeros.
    long a = std::strtol(word, &end, 0);
    // A number without a dot is refused before either output is written.
    if (end == word || *end != '.')
        return 0;
    *first = (s32)a;
    char *second_start = end + 1;
    long b = std::strtol(second_start, &end, 0);
    *second = (s32)b;
    // The result is the count of characters used, which is above 0 here, so callers test for <= 0
    // as with the other value readers.
    return (int)(end - word);
}

// Replaces the whole mission list. Objectives, netscan records and mission strings of the former
// campaign are dropped before the file's contents are looked at, so a failed load leaves an empty
// list and not the old one.
void read_missions_conf_file(u16 campgn)
{
    char fname[KV_FNAME_SIZE];
    campaign_conf_fname(fname, sizeof(fname), campgn);
    ConfText ct = conf_text_load(fname, CAMPAIGN_CONF_MAX_LEN);
    // A file that was opened but gave no text is not logged here, though it ends in the same empty
    // list.
    const TqBool opened = ct.Opened;
    if (!opened)
        LqErrorLog("KRVN: %s: Could not open '%s' file, mission list empty.\n", "read_missions_conf_file", fname);

    next_mission = 0;
    std::memset(mission_list, 0, sizeof(mission_list));
    next_used_objective = 0;
    // Record 0 is taken up front, because index 0 marks the end of an objective chain and must not
    // be handed to a real objective.
    add_used_objective(0, 0);
    // Netscan records are given out from 1, and the table is cleared so that gaps within a run
    // read as zeros.
    next_mission_netscan_objective = 1;
    std::memset(mission_netscan_objectives, 0, sizeof(mission_netscan_objectives));
    // The mission strings go behind the campaign strings and overwrite those of the missions
    // loaded before.
    mission_strings_len = campaign_strings_len;
    if (ct.Text == nullptr) {
        mission_strings_len = 0;
        return;
    }

    CampaignReader r{"read_missions_conf_file", fname, {}, missions_conf_common_cmds};
    LqIniParseStart(&r.parser, ct.Text, ct.Len);
    if (LqIniFindSection(&r.parser, "common") != 1) {
        LqWarnLog("KRVN: %s: %s(line %lu): Could not find \"[%s]\" section, file skipped.\n", r.func, fname, r.line(),
            "common");
        LqMemoryFree(ct.Text);
        mission_strings_len = 0;
        return;
    }
    // This has to come before the loop, which takes the number of missions from it. A campaign
    // number beyond the list still gets its missions read, but its masks have nowhere to go.
    read_missions_common(r, (campgn < CAMPAIGNS_MAX_COUNT) ? &campaigns[campgn] : nullptr);
    for (u16 missi = 0; missi < next_mission; missi++)
        read_mission(r, missi);
    LqIniParseEnd(&r.parser);
    LqMemoryFree(ct.Text);
    // Turns the absolute pool offset into a length: campaign strings up to 300 and a last offset
    // of 450 leave 150.
    mission_strings_len = (u16)(mission_strings_len - campaign_strings_len);
}

// Works on the finished list, because a mission may name one with a higher number. References past
// the end become 0, meaning no trigger, which also makes the indexing by trigger further down stay
// in range.
u16 apply_missions_fixups()
{
    const char *func = "apply_missions_fixups";
    for (u16 missi = 0; missi < next_mission; missi++) {
        Mission *p_missi = &mission_list[missi];
        for (u8 &trig : p_missi->SpecialTrigger) {
            if (trig >= next_mission) {
                LqWarnLog("KRVN: %s: Reference to invalid mission %d within mission %d %s; cleared\n", func,
                    (int)trig, (int)missi, "SpecialTrigger");
                trig = 0;
            }
        }
        for (u8 &trig : p_missi->SuccessTrigger) {
            if (trig >= next_mission) {
                LqWarnLog("KRVN: %s: Reference to invalid mission %d within mission %d %s; cleared\n", func,
                    (int)trig, (int)missi, "SuccessTrigger");
                trig = 0;
            }
        }
        for (u8 &trig : p_missi->FailTrigger) {
            if (trig >= next_mission) {
                LqWarnLog("KRVN: %s: Reference to invalid mission %d within  mission %d%s; cleared\n", func,
                    (int)trig, (int)missi, "FailTrigger");
                trig = 0;
            }
        }
        for (u8 trig : p_missi->SuccessTrigger) {
            if (trig == 0)
                continue;
            // The flag is put on the mission that follows, so it can tell that it is entered
            // directly from another one. If missions 3 and 7 both lead to 9, mission 7 is handled
            // last and its setting stays.
            if (p_missi->Flags & MisF_ImmediateNextOnSuccess)
                mission_list[trig].Flags |= MisF_ImmediatePrevious;
            else
                mission_list[trig].Flags &= (u16)~MisF_ImmediatePrevious;
        }
    }
    return next_mission;
}

u16 load_missions(u16 campgn)
{
    read_missions_conf_file(campgn);
    return apply_missions_fixups();
}

// --- Lookups and predicates.

void fix_mission_used_objectives(s16 missi)
{
    if (missi < 0)
        return;
    const Mission *p_missi = mission_in_list((u16)missi);
    if (p_missi == nullptr || game_used_objectives == nullptr)
        return;
    // Both chains of the mission get the same treatment; a head of 0 is an empty chain and ends at
    // once.
    for (u16 head : {p_missi->SuccessHead, p_missi->FailHead}) {
        u16 objectv = head;
        // The step limit ends the walk even if the Next links form a circle.
        for (int n = 0; n < MISSION_CHAIN_WALK_LIMIT && objectv != 0; n++) {
            const Objective *p_objectv = used_objective_at(objectv);
            if (p_objectv == nullptr)
                break;
            fix_used_objective(objectv);
            objectv = p_objectv->Next;
        }
    }
}

// levelno is compared with the stored byte, variant included, so level 2.3 has to be asked for as
// 47. Either level number of a mission may match, and the lowest mission number wins.
u16 find_mission_with_map_and_level(u16 mapno, u16 levelno)
{
    for (u16 missi = 1; missi < next_mission && missi < MISSIONS_MAX_COUNT; missi++) {
        const Mission &m = mission_list[missi];
        if (m.MapNo == mapno && (m.LevelNo == levelno || m.ReLevelNo == levelno))
            return missi;
    }
    return 0;
}

u16 find_first_mission_with_map(u16 mapno)
{
    for (u16 missi = 1; missi < next_mission && missi < MISSIONS_MAX_COUNT; missi++)
        if (mission_list[missi].MapNo == mapno)
            return missi;
    return 0;
}

// An unknown mission gives head 0 and count 0, an empty range, so callers can loop over it without
// a test.
void mission_netscan_range(u16 missi, u16 *p_head, u8 *p_count)
{
    const Mission *p_missi = mission_in_list(missi);
    *p_head = (p_missi != nullptr) ? p_missi->NetscanHead : 0;
    *p_count = (p_missi != nullptr) ? p_missi->NetscanCount : 0;
}

// A mission number outside the list counts as not having the flag.
static TqBool mission_has_flag(u16 missi, u16 flag)
{
    const Mission *p_missi = mission_in_list(missi);
    return p_missi != nullptr && (p_missi->Flags & flag) != 0;
}

TqBool mission_remain_until_success(u16 missi) { return mission_has_flag(missi, MisF_RemainUntilSuccess); }
TqBool mission_has_immediate_next_on_success(u16 missi) { return mission_has_flag(missi, MisF_ImmediateNextOnSuccess); }
TqBool mission_has_immediate_previous(u16 missi) { return mission_has_flag(missi, MisF_ImmediatePrevious); }
TqBool mission_is_final_at_game_end(u16 missi) { return mission_has_flag(missi, MisF_IsFinalMission); }

TqBool mission_has_fail_email_or_triggers(u16 missi)
{
    const Mission *p_missi = mission_in_list(missi);
    if (p_missi == nullptr)
        return false;
    // One failure mail or one fail trigger is enough; the three triggers are tested singly because
    // the file may fill a later place and leave the first 0.
    return p_missi->FailID != 0 || p_missi->FailTrigger[0] != 0 || p_missi->FailTrigger[1] != 0
        || p_missi->FailTrigger[2] != 0;
}

// Goes by fixed mission numbers and does not look at the loaded campaign, so renumbering missions
// in a file means changing this list too.
TqBool is_a_scientist_mission(u16 missi)
{
    switch (missi) {
    case 4: case 25: case 26: case 29: case 37: case 38: case 50:
        return true;
    default:
        return false;
    }
}

// Zeroes both bank test fields in the loaded list. The values come back when the mission file is
// read again.
void missions_clear_bank_tests()
{
    for (u16 missi = 1; missi < next_mission && missi < MISSIONS_MAX_COUNT; missi++) {
        mission_list[missi].BankTest = 0;
        mission_list[missi].BankTestFail = 0;
    }
}

// --- Texts of the campaign's archive.

// Loads an archive entry into a front-end text buffer, at most its size
// less one byte, and ends it with a NUL; the bytes loaded or -1.
static s32 load_campaign_text(const char *name, char *buf, const char *func, const char *bufname)
{
    if (buf == nullptr)
        return -1;
    u32 entry_len = 0;
    // One byte less than the buffer is asked for, which leaves room for the closing NUL at the
    // highest possible length.
    s32 got = load_file_alltext(name, buf, CAMPAIGN_TEXT_BUF_SIZE - 1, &entry_len);
    if (got < 0)
        return -1;
    // An entry that is too long is a warning and not a failure: the part that fits is used, and
    // texts near its end may be cut or absent.
    if (entry_len > CAMPAIGN_TEXT_BUF_SIZE - 1)
        LqWarnLog("KRVN: %s: Insufficient memory for %s - %d instead of %d\n", func, bufname,
            (int)CAMPAIGN_TEXT_BUF_SIZE, (int)entry_len);
    buf[got] = '\0';
    return got;
}

// Finds the block of a map and level and ties its lines, in order, to the netscan objectives.
// Returns -1 when the text does not load, 0 when there is no such block, and 1 when the lines were
// assigned.
int load_netscan_text_data(u16 mapno, u16 levelno)
{
    char *text = memload_netscan_text;
    s32 len = load_campaign_text("textdata/netscan.txt", text, "load_netscan_text_data", "netscan_text");
    if (len < 0)
        return -1;
    s32 pos = 0;
    for (;;) {
        while (pos < len && text[pos] != '[')
            pos++;
        if (pos >= len)
            return 0;
        char digits[5];
        int n = 0;
        // Up to four characters after the bracket are taken, and strtol stops at the first that is
        // no digit, so a shorter number followed by the closing bracket also reads.
        for (; n < 4 && pos + 1 + n < len; n++)
            digits[n] = text[pos + 1 + n];
        digits[n] = '\0';
        long num = std::strtol(digits, nullptr, 10);
        while (pos < len && text[pos] != '\n')
            pos++;
        if (pos < len)
            pos++;
        // The header number is map * 100 + level: 1203 stands for map 12, level 3, and 305 for map
        // 3, level 5. The position is already on the line below, so a match leaves it at the first
        // text.
        if (num / 100 == mapno && num % 100 == levelno)
            break;
    }
    u8 count = netscan_objectives_count;
    if (count > NETSCAN_OBJECTIVES_COUNT)
        count = NETSCAN_OBJECTIVES_COUNT;
    // If the text runs out early, the remaining objectives keep the offsets they had.
    for (u8 j = 0; j < count && pos < len; j++) {
        s32 end = pos;
        while (end < len && text[end] != '\r' && text[end] != '\n')
            end++;
        // The start of the next line is worked out before the line end is overwritten with a NUL.
        // A carriage return, a newline or the pair of them counts as one line end.
        s32 next = end;
        if (next < len && text[next] == '\r')
            next++;
        if (next < len && text[next] == '\n')
            next++;
        text[end] = '\0';
        NetscanObjective *p_nsobv = &netscan_objectives[j];
        // An offset into memload_netscan_text is kept instead of a pointer, so it holds while that
        // buffer has this text loaded.
        p_nsobv->TextOffset = (u16)pos;
        // The markup is rewritten within the line: a login name that does not
        // fit is cut.
        my_preprocess_text(text + pos, (u32)(end - pos + 1));
        // Counted after the markup is rewritten, since that can change the text.
        p_nsobv->TextLines = (u8)my_count_lines(text + pos);
        pos = next;
    }
    return 1;
}

// Looks for the numbered line of the mission and copies what follows its dot into mission_name. A
// mission that is not listed leaves the name empty and still returns 1; -1 means the text could
// not be loaded.
int load_mission_name_text(u16 missi)
{
    // A single-mission start has no front end and so no scratch lists: the
    // name is then read through a buffer of the module's own.
    static char own_text[CAMPAIGN_TEXT_BUF_SIZE];
    char *text = memload_city_prop_text != nullptr ? memload_city_prop_text : own_text;
    s32 len = load_campaign_text("textdata/names.txt", text, "load_mission_name_text", "city_prop_text");
    if (len < 0) {
        mission_name[0] = '\0';
        return -1;
    }
    s32 pos = 0;
    long current = -1;
    while (pos < len) {
        // The number is taken at the start of a line. A line that does not begin with a digit
        // leaves the last number standing, which cannot match the wanted one because the loop
        // would have ended there.
        if (text[pos] != '#' && text[pos] != '\r' && std::isdigit((unsigned char)text[pos]))
            current = std::strtol(text + pos, nullptr, 10);
        if (current == (long)missi)
            break;
        while (pos < len && text[pos] != '\n')
            pos++;
        if (pos < len)
            pos++;
    }
    while (pos < len && text[pos] != '.' && text[pos] != '\n')
        pos++;
    if (pos < len)
        pos++;
    int n = 0;
    // At most 49 characters are copied, each through the font's own upper-case conversion, and the
    // NUL follows.
    for (; n < 49 && pos + n < len && text[pos + n] != '\r' && text[pos + n] != '\0'; n++)
        mission_name[n] = (char)fontchrtoupper((u8)text[pos + n]);
    mission_name[n] = '\0';
    return 1;
}

// --- The mission count for save games: the last "MissionsCount" of the
// file's [common], limited to the list as the reader limits it.
u16 campaign_missions_count(u16 campgn)
{
    char fname[KV_FNAME_SIZE];
    campaign_conf_fname(fname, sizeof(fname), campgn);
    ConfText ct = conf_text_load(fname, CAMPAIGN_CONF_MAX_LEN);
    if (ct.Text == nullptr)
        return 0;
    // The file is scanned apart from the loaded list, so the count of another campaign can be
    // asked for without disturbing next_mission or the string pool.
    u16 count = 0;
    TqIniParser parser;
    LqIniParseStart(&parser, ct.Text, ct.Len);
    if (LqIniFindSection(&parser, "common") == 1) {
        for (;;) {
            int cmd = LqIniRecognizeKey(&parser, missions_conf_common_cmds);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            s32 k = 0;
            // The loop goes on after a hit, so a later line replaces the count. A value that does
            // not read leaves the earlier count, or 0.
            if (cmd == CCCmd_MissionsCount && LqIniValueGetLongInt(&parser, &k) > 0)
                count = ((u16)k > MISSIONS_MAX_COUNT) ? (u16)MISSIONS_MAX_COUNT : (u16)k;
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
    }
    LqIniParseEnd(&parser);
    LqMemoryFree(ct.Text);
    return count;
}
