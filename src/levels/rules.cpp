// The rules file "conf/rules.ini".
#include "rules.h"

#include <array>
#include <cstdio>

#include "conf_reader.h"
#include "confini.h"
#include "dirs.h"
#include "hud.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "renderer.h"
#include "weapon.h"

// Reads tunable rules from an INI text and stores each accepted number or flag in the global it
// governs. The key table is turned at compile time into one lexer table per section; a recognised
// key number leads through KeyIndex back to its table row, which supplies kind, range and
// destination. A value that cannot be read or lies out of range leaves its destination untouched.
// Reading therefore builds on the values already in place, and only reset_rules_defaults returns
// them to the built-in ones. The two zoom limits are gathered in a local pair and handed over
// together at the end.
s16 daily_scientist_death_chance_permil = rules_keys[RulesK_DailyScientistDeathChancePermil].Default;
s16 scientists_per_group = rules_keys[RulesK_ScientistsPerGroup].Default;
s16 weapon_donate_research_incr_permil = rules_keys[RulesK_WeaponDonateResearchIncrPermil].Default;
s16 research_progress_rtc_minutes = rules_keys[RulesK_DailyProgressRtcMinutes].Default;

namespace {

// The key tables of the lexer, one per section, built from rules_keys.
constexpr int RULES_SECTIONS = sizeof(rules_sections) / sizeof(rules_sections[0]);
// The research section already fills this with its four keys. A fifth key in one section would
// write past KeyIndex while the tables are built as constants, which stops the build until this
// number is raised.
constexpr int RULES_KEYS_PER_SECTION_MAX = 4;

// A hand-written comparison because strcmp cannot be used in a constant expression. The loop stops
// at the first difference or at the end of a, so the final test is true only when both strings end
// together.
constexpr bool same_text(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b)
        a++, b++;
    return *a == *b;
}

struct SectionKeys {
    // The extra entry leaves room for the null name that ends the list for the lexer.
    TqNamedEnum Keys[RULES_KEYS_PER_SECTION_MAX + 1];
    // Indexed by the key number itself, which starts at 1, so entry 0 is not used.
    int KeyIndex[RULES_KEYS_PER_SECTION_MAX + 1];  // rules_keys row by key number
};

constexpr std::array<SectionKeys, RULES_SECTIONS> make_section_keys()
{
    std::array<SectionKeys, RULES_SECTIONS> out{};
    for (int s = 0; s < RULES_SECTIONS; s++) {
        int n = 0;
        for (int k = 0; k < RulesK_COUNT; k++) {
            if (!same_text(rules_keys[k].Section, rules_sections[s]))
                continue;
            out[s].Keys[n] = TqNamedEnum{rules_keys[k].Name, rules_keys[k].KeyNo};
            // For example, DailyProgressRtcMinutes is key 4 of "research" and row 9 of rules_keys,
            // so entry 4 of that section holds 9.
            out[s].KeyIndex[rules_keys[k].KeyNo] = k;
            n++;
        }
        out[s].Keys[n] = TqNamedEnum{nullptr, 0};
    }
    return out;
}

constexpr std::array<SectionKeys, RULES_SECTIONS> section_keys = make_section_keys();

// Every key sits in a section of the list and is numbered from 1 in order.
constexpr bool keys_are_numbered()
{
    for (int s = 0; s < RULES_SECTIONS; s++) {
        for (int n = 0; section_keys[s].Keys[n].name != nullptr; n++) {
            if (section_keys[s].Keys[n].num != n + 1 || n >= RULES_KEYS_PER_SECTION_MAX)
                return false;
        }
    }
    // A row whose section name is missing from rules_sections lands in no table, so it shows up
    // here as a count below RulesK_COUNT.
    int found = 0;
    for (const SectionKeys &s : section_keys)
        for (int n = 0; s.Keys[n].name != nullptr; n++)
            found++;
    return found == RulesK_COUNT;
}
static_assert(keys_are_numbered());

struct RulesZoom {
    s16 Min, Max;
};

// Where a key's value goes: the zoom keys into the reading's own values.
s16 *number_target(int key, RulesZoom *p_zoom)
{
    // The row number in rules_keys doubles as the RulesKeyIndex value, so the table rows must stay
    // in the order of that enum.
    switch (key) {
    case RulesK_ZoomMin: return &p_zoom->Min;
    case RulesK_ZoomMax: return &p_zoom->Max;
    case RulesK_BaseZoomFactor: return &SCANNER_base_zoom_factor;
    case RulesK_UserZoomFactor: return &SCANNER_user_zoom_factor;
    case RulesK_DailyScientistDeathChancePermil: return &daily_scientist_death_chance_permil;
    case RulesK_ScientistsPerGroup: return &scientists_per_group;
    case RulesK_WeaponDonateResearchIncrPermil: return &weapon_donate_research_incr_permil;
    case RulesK_DailyProgressRtcMinutes: return &research_progress_rtc_minutes;
    case RulesK_PersuadedPersonWeaponsSellCostPermil: return &persuaded_person_weapons_sell_cost_permil;
    case RulesK_RainDropMaxWidth: return &rain_drop_max_width;
    case RulesK_SnowFlakeMaxSize: return &snow_flake_max_size;
    case RulesK_StarMaxSize: return &star_max_size;
    default: return nullptr;
    }
}

// Callers write through the result without testing it. Each True/False key therefore needs a case
// here, and each number key one in number_target.
u8 *flag_target(int key)
{
    switch (key) {
    case RulesK_ScaleDotsCircles: return &SCANNER_scale_dots;
    case RulesK_ShowTargetHealth: return &hud_show_target_health;
    default: return nullptr;
    }
}

struct RulesReader {
    const char *fname;
    TqIniParser parser;
    RulesZoom zoom;

    unsigned long line() const { return (unsigned long)parser.LineNum; }
    ConfPlace place() const { return ConfPlace{"read_rules_file", fname, line()}; }

    void read_key(int key)
    {
        const RulesKeyDef &def = rules_keys[key];
        if (def.Kind == RulesV_TrueFalse) {
            s32 v = LqIniValueGetNamedEnum(&parser, rules_true_false_names);
            if (v != RulesTF_True && v != RulesTF_False) {
                LqWarnLog("KRVN: %s: %s(line %lu): Could not recognize \"%s\" command parameter.\n",
                    "read_rules_file", fname, line(), def.Name);
                return;
            }
            *flag_target(key) = (v == RulesTF_True) ? 1 : 0;
            return;
        }
        s32 k = 0;
        const bool read = LqIniValueGetLongInt(&parser, &k) > 0;
        // The number is narrowed to 16 bits first, and the range test below looks at the narrowed
        // value.
        const s16 value = read ? conf_field_number<s16>(place(), def.Name, k) : 0;
        // A value outside the key's range (a group of no scientists, a
        // chance above certainty...) keeps the previous one.
        if (!read || value < def.Min || value > def.Max) {
            LqWarnLog("KRVN: %s: %s(line %lu): Could not read \"%s\" command parameter.\n", "read_rules_file",
                fname, line(), def.Name);
            return;
        }
        *number_target(key, &zoom) = value;
    }

    void read_section(int s)
    {
        // A missing section is only a warning: its keys keep their values and the next section is
        // still tried.
        if (LqIniFindSection(&parser, rules_sections[s]) != 1) {
            LqWarnLog("KRVN: %s: %s(line %lu): Could not find \"[%s]\" section.\n", "read_rules_file", fname,
                line(), rules_sections[s]);
            return;
        }
        const SectionKeys &keys = section_keys[s];
        for (;;) {
            // Codes that are neither an end, an unrecognised key nor a key number fall through
            // silently to the next line. The upper bound on the key number keeps KeyIndex within
            // its array.
            s32 cmd = LqIniRecognizeKey(&parser, keys.Keys);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            if (cmd == LQ_INI_UNRECOGNISED)
                LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized command.\n", "read_rules_file", fname, line());
            else if (cmd > 0 && cmd <= RULES_KEYS_PER_SECTION_MAX)
                read_key(keys.KeyIndex[cmd]);
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
    }

    void run(const char *text, s32 len)
    {
        // Starts from the limits in force, so a text that sets only one zoom key passes the other
        // on unchanged.
        zoom = RulesZoom{user_zoom_min, user_zoom_max};
        LqIniParseStart(&parser, text, len);
        for (int s = 0; s < RULES_SECTIONS; s++)
            read_section(s);
        zoom_update(zoom.Min, zoom.Max);
        LqIniParseEnd(&parser);
    }
};

} // namespace

void reset_rules_defaults()
{
    // Zeros are enough here because the table holds both zoom keys and the loop overwrites both
    // before zoom_update.
    RulesZoom zoom{};
    for (int key = 0; key < RulesK_COUNT; key++) {
        if (rules_keys[key].Kind == RulesV_TrueFalse)
            *flag_target(key) = (u8)rules_keys[key].Default;
        else
            *number_target(key, &zoom) = rules_keys[key].Default;
    }
    zoom_update(zoom.Min, zoom.Max);
}

void read_rules_text(const char *fname, const char *text, s32 len)
{
    if (text == nullptr || len < 0)
        len = 0;
    // Anything beyond the limit is cut off, even in the middle of a line.
    if (len > RULES_CONF_MAX_LEN)
        len = RULES_CONF_MAX_LEN;
    RulesReader reader{fname, {}, {}};
    reader.run(text != nullptr ? text : "", len);
}

TqBool read_rules_file()
{
    char fname[KV_FNAME_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/rules.ini", game_dirs[DirPlace_Config].path);
    ConfText ct = conf_text_load(fname, RULES_CONF_MAX_LEN);
    // A failed open is only logged; whether there is anything to parse is decided by the test of
    // Text below.
    if (!ct.Opened)
        LqErrorLog("KRVN: %s: Could not open '%s' file, rules left at default.\n", __func__, fname);
    if (ct.Text == nullptr) {
        LqErrorLog("KRVN: %s: Could not allocate %d bytes for \"%s\", rules left at default.\n", __func__,
            (int)ct.Len + 16, fname);
        read_rules_text(fname, "", 0);
        return true;
    }
    read_rules_text(fname, ct.Text, ct.Len);
    // The loaded text belongs to this function, and the reader is done with it by now.
    LqMemoryFree(ct.Text);
    return true;
}
