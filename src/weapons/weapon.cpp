// Weapons: the weapon definitions and "conf/weapons.ini", the kinds' side
// tables, predicates and ranges; the carried weapon sets and the four-pack
// counts of the agents.
#include "weapon.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "conf_reader.h"
#include "campaign.h"
#include "confini.h"
#include "control.h"
#include "cybmods.h"
#include "dirs.h"
#include "engincam.h"
#include "fetext.h"
#include "game.h"
#include "lqini.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqmemory.h"
#include "options.h"
#include "people.h"
#include "thing.h"
#include "vehicle.h"

// Keeps the table of weapon definitions and answers questions about weapon kinds, their ranges and
// the weapons a person carries. The definitions start from built-in rows, weapons.ini may
// overwrite fields, and the cost ranks are worked out again after each load or reset. A carried
// set is a 32-bit mask in which kind n owns bit n - 1, and five of the kinds also have a count in
// a four-pack slot. Adding and removing go through one pair of helpers that keep mask and count in
// step for either layout of the counts. The last functions copy a player agent's counts between
// the player's table, the network store and the agent roster.
static_assert((int)WEAPON_FOURPACK_SLOTS == (int)FOURPACK_KINDS, "one four-pack count per slot of the player records");
// net_count indexes the store by player times AGENTS_PER_PLAYER plus the agent's slot, so a
// smaller store would be overrun by the last player.
static_assert((int)NET_AGENTS_COUNT == PLAYERS_LIMIT * (int)AGENTS_PER_PLAYER,
    "the network store holds every player's agents");

// Weapon definitions -------------------------------------------------------------

// Built-in definitions by kind: RangeBlocks, HitDamage, ReFireDelay, Weight,
// EnergyUsed, Accuracy, TargetType, TargetMode, Flags, Sprite, Category,
// Cost, ResearchFunding (both in hundreds of credits), ResearchPercentPerDay.
#define WEAPON_DEFS_BUILTIN \
    {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0}, \
    {5, 50, 4, 5, 8, 10, 1, 1, 0x10, 16, 1, 40, 40, 10}, \
    {8, 100, 3, 8, 20, 10, 1, 1, 0x10, 17, 1, 120, 120, 10}, \
    {9, 200, 5, 8, 2, 10, 2, 2, 0x13, 19, 7, 370, 370, 10}, \
    {9, 200, 5, 8, 2, 10, 2, 2, 0x13, 20, 7, 420, 420, 10}, \
    {12, 800, 30, 8, 300, 10, 1, 1, 0x10, 24, 1, 750, 750, 10}, \
    {6, 800, 40, 8, 600, 10, 1, 1, 0x10, 21, 3, 1000, 1000, 10}, \
    {1, 0, 10, 8, 2, 10, 1, 1, 0x10, 15, 9, 150, 150, 10}, \
    {4, 80, 1, 16, 6, 5, 0, 0, 0x10, 23, 2, 160, 160, 10}, \
    {0, 9999, 3, 16, 4, 5, 0, 0, 0x10, 29, 7, 200, 200, 10}, \
    {6, 800, 40, 8, 600, 10, 0, 0, 0x10, 33, 2, 100, 100, 10}, \
    {6, 800, 40, 8, 600, 10, 0, 0, 0x10, 30, 2, 80, 80, 10}, \
    {4, 300, 5, 16, 4, 5, 0, 0, 0x10, 25, 7, 620, 620, 10}, \
    {4, 9999, 40, 16, 200, 5, 0, 0, 0x10, 27, 1, 480, 480, 10}, \
    {4, 9999, 5, 16, 4, 5, 0, 0, 0x00, 25, 2, 400, 400, 10}, \
    {16, 1300, 80, 8, 200, 10, 1, 1, 0x10, 28, 1, 300, 300, 10}, \
    {4, 9999, 5, 16, 4, 5, 0, 0, 0x10, 35, 3, 1050, 1050, 10}, \
    {10, 550, 2, 16, 4, 5, 0, 0, 0x10, 26, 10, 2000, 2000, 10}, \
    {10, 50, 1, 8, 4, 5, 0, 0, 0x10, 18, 1, 100, 100, 10}, \
    {4, 9999, 1, 16, 4, 5, 0, 0, 0x00, 24, 6, 850, 850, 10}, \
    {11, 1500, 10, 16, 4, 5, 0, 0, 0x10, 38, 6, -1, -1, 10}, \
    {2, 0, 10, 8, 2, 10, 1, 1, 0x10, 41, 9, 450, 450, 10}, \
    {8, 9999, 20, 16, 200, 5, 0, 0, 0x10, 39, 6, 1100, 1100, 10}, \
    {0, 9999, 1, 16, 4, 5, 0, 0, 0x00, 14, 10, 80, 80, 10}, \
    {4, 9999, 1, 16, 200, 5, 0, 0, 0x10, 37, 6, 1200, 1200, 10}, \
    {8, 25, 80, 16, 600, 5, 0, 0, 0x10, 40, 6, 1300, 1300, 10}, \
    {2, 500, 50, 16, 600, 5, 0, 0, 0x10, 36, 6, 650, 650, 10}, \
    {1, 9999, 1, 16, 60, 5, 0, 0, 0x10, 22, 5, 30, 30, 10}, \
    {1, 9999, 1, 16, 60, 5, 0, 0, 0x10, 31, 5, 130, 130, 10}, \
    {10, 50, 1, 8, 4, 5, 0, 0, 0x10, 32, 1, 950, 950, 10}, \
    {4, 9999, 1, 16, 4, 5, 0, 0, 0x10, 34, 5, 1000, 1000, 10}, \
    {0, 0, 0, 16, 4, 5, 0, 0, 0x00, 72, 5, 3000, 10, 8}, \
    {0, 0, 0, 16, 4, 5, 0, 0, 0x00, 72, 5, 3000, 10, 8},

// The untouched copy that reset_weapon_defs restores from. Both tables expand the same macro, so a
// changed row reaches the two together.
static constexpr WeaponDef weapon_defs_builtin[WEAPON_DEFS_COUNT] = {WEAPON_DEFS_BUILTIN};
WeaponDef weapon_defs[WEAPON_DEFS_COUNT] = {WEAPON_DEFS_BUILTIN};
char weapon_defs_a[WEAPON_DEFS_COUNT][WEAPON_NAME_LEN];
TqNamedEnum weapon_names[WEAPON_TYPES_COUNT + 1];
// Each weapon kind's rank, its place in the order of the real weapons' costs
// (filled with the definitions), and the per mil a persuaded person's weapons
// fetch when sold (a rules setting).
u8 data_155d54[WEAPON_TYPES_COUNT];
// Applied to each weapon on its own in person_carried_weapons_pesuaded_sell_value: 500 gives half
// of the cost.
s16 persuaded_person_weapons_sell_cost_permil;

// Indexed by kind. The value 255 stands at kinds 14, 19, 23, 31 and 32, which are the nonzero
// kinds whose built-in Flags are 0.
constexpr u8 weapon_tech_level[WEAPON_DEFS_COUNT] = {
    0, 1, 1, 3, 3, 5, 6, 2, 4, 3, 3, 2, 4, 4, 255, 5, 7, 8, 1, 255, 9, 6, 6, 255, 8, 7, 5, 2, 6, 7, 5, 255, 255,
};
// This table and the ones after it have WEAPON_TYPES_COUNT entries, one fewer than the
// definitions, so the last definition row has no entry here and must not be used as an index.
constexpr u16 weapon_damage[WEAPON_TYPES_COUNT] = {
    0, 1, 3, 4, 4, 5, 7, 0, 2, 0, 0, 0, 1, 7, 0, 7, 8, 6, 2, 0, 8, 0, 0, 0, 0, 0, 5, 0, 0, 6, 0, 0,
};
constexpr u16 weapon_range[WEAPON_TYPES_COUNT] = {
    0, 3, 4, 5, 5, 6, 3, 1, 2, 0, 3, 3, 2, 2, 2, 8, 7, 5, 0, 0, 6, 1, 3, 0, 2, 3, 5, 0, 0, 0, 0, 0,
};
constexpr u16 weapon_nrg[WEAPON_TYPES_COUNT] = {
    0, 2, 4, 1, 1, 6, 7, 0, 2, 1, 6, 6, 3, 3, 0, 3, 1, 2, 2, 0, 2, 1, 4, 0, 3, 5, 5, 1, 1, 2, 3, 0,
};
constexpr u8 weapon_sound[WEAPON_TYPES_COUNT] = {
    0, 10, 11, 14, 13, 16, 37, 12, 36, 17, 18, 19, 20, 22, 22, 21, 23, 15, 25, 0, 24, 26, 27, 0, 28, 29, 30, 31, 32,
    33, 34, 0,
};
// Differs from weapon_sound only at kinds 7 and 21, which both have 35 here;
// weapon_sound_name_speech_index picks this table when background_type is 1.
constexpr u8 weapon_sound_z[WEAPON_TYPES_COUNT] = {
    0, 10, 11, 14, 13, 16, 37, 35, 36, 17, 18, 19, 20, 22, 22, 21, 23, 15, 25, 0, 24, 35, 27, 0, 28, 29, 30, 31, 32,
    33, 34, 0,
};
constexpr s16 low_energy_alarm_level = 50;
// Loaded into the rider's WeaponTurn after a tank rocket, and the next rocket waits until that is
// 0 again. It is fixed here, apart from the ReFireDelay of the definitions.
constexpr s16 weapon_tank_rocket_ReFireDelay = 20;

namespace {

constexpr const char *WEAPONS_CONF_FUNC = "read_weapons_conf_file";

// Numbering starts at 1 because 0 closes the key tables, and read_weapon takes only commands above
// 0 as number keys.
enum WeaponsConfCmd : s32 {
    WCCmd_WeaponsCount = 1,
    WCCmd_Name = 2,
    WCCmd_Category = 3,
    WCCmd_RangeBlocks = 4,
    WCCmd_HitDamage = 5,
    WCCmd_ReFireDelay = 6,
    WCCmd_Weight = 7,
    WCCmd_EnergyUsed = 8,
    WCCmd_Accuracy = 9,
    WCCmd_TargetType = 10,
    WCCmd_TargetMode = 11,
    WCCmd_Sprite = 12,
    WCCmd_Cost = 13,
    WCCmd_ResearchFunding = 14,
    WCCmd_ResearchPercentPerDay = 15,
};

const TqNamedEnum weapons_conf_common_cmds[] = {
    {"WeaponsCount", WCCmd_WeaponsCount},
    {nullptr, 0},
};

// The names serve twice: to recognise a key in a weapon section and to name it again in warnings.
// A new key needs a row here, a command number and a case in weapon_def_store.
const TqNamedEnum weapons_conf_weapon_cmds[] = {
    {"Name", WCCmd_Name},
    {"Category", WCCmd_Category},
    {"RangeBlocks", WCCmd_RangeBlocks},
    {"HitDamage", WCCmd_HitDamage},
    {"ReFireDelay", WCCmd_ReFireDelay},
    {"Weight", WCCmd_Weight},
    {"EnergyUsed", WCCmd_EnergyUsed},
    {"Accuracy", WCCmd_Accuracy},
    {"TargetType", WCCmd_TargetType},
    {"TargetMode", WCCmd_TargetMode},
    {"Sprite", WCCmd_Sprite},
    {"Cost", WCCmd_Cost},
    {"ResearchFunding", WCCmd_ResearchFunding},
    {"ResearchPercentPerDay", WCCmd_ResearchPercentPerDay},
    {nullptr, 0},
};

// Stores a value read for a key of a weapon section into its field, at the
// field's width.
void weapon_def_store(WeaponDef *p_def, s32 cmd, s32 k, const ConfPlace &at)
{
    const char *key = LqNamedEnumGetName(weapons_conf_weapon_cmds, cmd);
    switch (cmd) {
    case WCCmd_Category: p_def->Category = conf_field_number<u8>(at, key, k); break;
    case WCCmd_RangeBlocks: p_def->RangeBlocks = conf_field_number<s16>(at, key, k); break;
    case WCCmd_HitDamage: p_def->HitDamage = conf_field_number<s16>(at, key, k); break;
    case WCCmd_ReFireDelay: p_def->ReFireDelay = conf_field_number<s16>(at, key, k); break;
    case WCCmd_Weight: p_def->Weight = conf_field_number<s16>(at, key, k); break;
    case WCCmd_EnergyUsed: p_def->EnergyUsed = conf_field_number<s16>(at, key, k); break;
    case WCCmd_Accuracy: p_def->Accuracy = conf_field_number<s16>(at, key, k); break;
    case WCCmd_TargetType: p_def->TargetType = conf_field_number<s16>(at, key, k); break;
    case WCCmd_TargetMode: p_def->TargetMode = conf_field_number<s16>(at, key, k); break;
    case WCCmd_Sprite: p_def->Sprite = conf_field_number<u8>(at, key, k); break;
    // The two money fields pass an extra 100 because they are held in hundreds of credits: a
    // stored 40 means 4000 credits.
    case WCCmd_Cost: p_def->Cost = conf_field_number<s16>(at, key, k, 100); break;
    case WCCmd_ResearchFunding: p_def->ResearchFunding = conf_field_number<s16>(at, key, k, 100); break;
    case WCCmd_ResearchPercentPerDay: p_def->ResearchPercentPerDay = conf_field_number<u8>(at, key, k); break;
    default: break;
    }
}

// Reads the text section by section straight into weapon_defs and weapon_defs_a. A field whose key
// is not read keeps the value it had before.
struct WeaponsConfReader : ConfFileReader {
    void warn_outranged(s32 cmd)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Outranged value of \"%s\" command parameter.\n", WEAPONS_CONF_FUNC, fname,
            line(), LqNamedEnumGetName(weapons_conf_weapon_cmds, cmd));
    }

    // The [common] section: the number of weapon sections, -1 when absent.
    s32 read_common()
    {
        if (!find_common_section())
            return -1;
        // Stays 0 when the section exists but gives no usable WeaponsCount, which is a different
        // result from the -1 of a missing section.
        u8 count = 0;
        read_section_keys(weapons_conf_common_cmds, [&](s32 cmd) {
            s32 k = 0;
            if (cmd != WCCmd_WeaponsCount || !read_number(weapons_conf_common_cmds, cmd, &k))
                return;
            // The count is kept in 8 bits; the table has no room beyond its
            // 33 rows.
            count = conf_field_number<u8>(place(), LqNamedEnumGetName(weapons_conf_common_cmds, cmd), k);
            // Tested after the value has been brought to 8 bits, so the warning shows the narrowed
            // number. Without this cap a larger count would lead read_weapon past the end of the
            // table.
            if (count > WEAPON_DEFS_COUNT) {
                LqWarnLog("KRVN: %s: %s(line %lu): WeaponsCount %d is above the %d weapon kinds; only %d are read.\n",
                    WEAPONS_CONF_FUNC, fname, line(), (int)count, (int)WEAPON_DEFS_COUNT, (int)WEAPON_DEFS_COUNT);
                count = WEAPON_DEFS_COUNT;
            }
        });
        return count;
    }

    void read_weapon(s32 wtype)
    {
        if (!find_numbered_section("weapon", wtype))
            return;
        WeaponDef *p_def = &weapon_defs[wtype];
        read_section_keys(weapons_conf_weapon_cmds, [&](s32 cmd) {
            s32 k = 0;
            // The name is text and goes to its own table, so it is taken out before read_number
            // would try to parse it.
            if (cmd == WCCmd_Name) {
                read_name(weapons_conf_weapon_cmds, cmd, weapon_defs_a[wtype]);
            } else if (cmd > 0 && read_number(weapons_conf_weapon_cmds, cmd, &k)) {
                // A bad value becomes the maximum on either side of the range: a Category of -1
                // ends as WEAPON_CATEGORY_MAX, not as 0. Other keys get no range test here and
                // rely on the fitting to field width in weapon_def_store.
                if (cmd == WCCmd_Category && (k < 0 || k > WEAPON_CATEGORY_MAX)) {
                    warn_outranged(cmd);
                    k = WEAPON_CATEGORY_MAX;
                } else if (cmd == WCCmd_RangeBlocks && (k < 0 || k > WEAPON_RANGE_BLOCKS_MAX)) {
                    warn_outranged(cmd);
                    k = WEAPON_RANGE_BLOCKS_MAX;
                }
                weapon_def_store(p_def, cmd, k, place());
            }
        });
    }

    void run(const char *text, s32 len)
    {
        // A count of -1 leaves weapon_names as it was, while a count of 0 still runs the fill.
        const s32 count = read_text(text, len, [&] { return read_common(); }, [&](s32 n) { read_weapon(n); });
        // Kind 0 names no weapon and never enters the list.
        if (count >= 0)
            conf_fill_named_list(weapon_names, weapon_defs_a, count);
    }
};

// Ranks the kinds by the definitions' Cost: 1 for the cheapest real weapon,
// one more for each higher cost, equal costs the same rank. Cost is taken
// unsigned, as the sale of a persuaded person's weapons takes it, so a kind
// priced -1 (never sold) ranks above every other. Kind 0, the kinds that are
// no real weapon and those without a price rank 0.
void fill_weapon_ranks(void)
{
    // The cast turns a Cost of -1 into 65535, which puts that kind at the top. A result of 0 means
    // the kind gets no rank.
    auto ranked_cost = [](u16 wtype) -> u16 {
        const WeaponDef &def = weapon_defs[wtype];
        return (wtype != 0 && (def.Flags & WEPDFLG_AVAILABLE) != 0) ? (u16)def.Cost : (u16)0;
    };
    // The distinct costs in rising order.
    u16 costs[WEAPON_TYPES_COUNT];
    s32 ncosts = 0;
    // Builds the sorted list by insertion. With costs 40, 30, 80 and 40 it grows as 40; 30, 40;
    // 30, 40, 80; and the second 40 is skipped as a duplicate. Each kind adds at most one entry,
    // so the array cannot overflow.
    for (u16 wtype = 0; wtype < WEAPON_TYPES_COUNT; wtype++) {
        const u16 cost = ranked_cost(wtype);
        s32 at = 0;
        while (at < ncosts && costs[at] < cost)
            at++;
        if (cost == 0 || (at < ncosts && costs[at] == cost))
            continue;
        // Shifts the higher costs up by one, starting from the end so that none is overwritten
        // before it has been moved.
        for (s32 n = ncosts; n > at; n--)
            costs[n] = costs[n - 1];
        costs[at] = cost;
        ncosts++;
    }
    for (u16 wtype = 0; wtype < WEAPON_TYPES_COUNT; wtype++) {
        const u16 cost = ranked_cost(wtype);
        u8 rank = 0;
        // Needs no end test because every nonzero cost was put into the list above. In the list
        // 30, 40, 80 a cost of 40 is found at index 1 and gets rank 2.
        while (cost != 0 && costs[rank] != cost)
            rank++;
        data_155d54[wtype] = (cost != 0) ? (u8)(rank + 1) : (u8)0;
    }
}

} // namespace

// A kind beyond the table reads row 0, which is all zeros in the built-in definitions, so callers
// can pass an unchecked kind and need no null test.
const WeaponDef &weapon_def(u16 wtype)
{
    return weapon_defs[wtype < WEAPON_DEFS_COUNT ? wtype : 0];
}

// Names are emptied as well as values, since the built-in rows carry none. The ranks are filled
// last because they depend on the restored costs.
void reset_weapon_defs(void)
{
    std::memcpy(weapon_defs, weapon_defs_builtin, sizeof(weapon_defs));
    std::memset(weapon_defs_a, 0, sizeof(weapon_defs_a));
    for (TqNamedEnum &e : weapon_names)
        e = TqNamedEnum{nullptr, 0};
    fill_weapon_ranks();
}

// Null text or a negative length is read as empty text, and anything past WEAPONS_CONF_MAX_LEN is
// cut off. The built-in values are not put back first, so call reset_weapon_defs before this if
// fields the text does not set must return to their defaults.
void read_weapons_conf_text(const char *fname, const char *text, s32 len)
{
    if (text == nullptr || len < 0)
        len = 0;
    if (len > WEAPONS_CONF_MAX_LEN)
        len = WEAPONS_CONF_MAX_LEN;
    WeaponsConfReader reader{{WEAPONS_CONF_FUNC, fname, {}}};
    reader.run(text != nullptr ? text : "", len);
    // Costs may have changed in the run, so the ranks must follow it.
    fill_weapon_ranks();
}

// A file that cannot be opened, or whose text could not be allocated, leaves the definitions at
// their present values; the ranks are filled on each of these ways out.
void read_weapons_conf_file(void)
{
    // The configuration directory may be of any length.
    const char *dir = game_dirs[DirPlace_Config].path;
    // The null test is needed because building a std::string from a null pointer is undefined.
    const std::string path = std::string(dir != nullptr ? dir : "") + "/weapons.ini";
    ConfText ct = conf_text_load(path.c_str(), WEAPONS_CONF_MAX_LEN);
    // The empty text still goes through the reader, so this path ends with the same ranking step
    // as a real file. A buffer that came back with the failed open is freed here too.
    if (!ct.Opened) {
        LqErrorLog("KRVN: %s: Could not open weapons config file, going with defaults.\n", __func__);
        read_weapons_conf_text(path.c_str(), "", 0);
        if (ct.Text != nullptr)
            LqMemoryFree(ct.Text);
        return;
    }
    if (ct.Text == nullptr) {
        LqErrorLog("KRVN: %s: Could not allocate %d bytes for \"%s\", going with defaults.\n", __func__,
            (int)ct.Len + 16, path.c_str());
        fill_weapon_ranks();
        return;
    }
    // This function owns the loaded buffer. It can be released right after the call because values
    // and names have been stored in the tables by then.
    read_weapons_conf_text(path.c_str(), ct.Text, ct.Len);
    LqMemoryFree(ct.Text);
}

// Gives the name read from weapons.ini, which is empty until a Name key has been read for the kind
// and after a reset.
const char *weapon_codename(u16 wtype)
{
    if (wtype >= WEAPON_TYPES_COUNT)
        return "";
    return weapon_defs_a[wtype];
}

// Looks the name up among the texts of the current campaign. Kind 1 sits at the campaign's shift
// itself, so with a shift of 500 kind 3 reads text 502. An unknown kind or campaign gives an empty
// text.
const char *weapon_full_name(u16 wtype)
{
    if (wtype >= WEAPON_TYPES_COUNT || background_type >= CAMPAIGNS_MAX_COUNT)
        return "";
    // The shift comes from a campaign file: gui_string gives "" outside the texts.
    s32 n = (s32)campaigns[background_type].WeaponsTextIdShift + (s32)wtype - 1;
    return gui_string(n);
}

// Large sprites are found by an offset from the small ones: sprite 16 becomes 43 and 41 becomes
// 68, while numbers above 41 move by one, so 72 becomes 73. The split follows the sprite number
// and not the kind, so a Sprite set in weapons.ini must fit it as well.
u16 weapon_sprite_index(u16 wtype, TqBool large)
{
    if (wtype >= WEAPON_TYPES_COUNT)
        return 0;
    u16 sprite = weapon_defs[wtype].Sprite;
    if (!large)
        return sprite;
    return sprite <= 41 ? sprite + 27 : sprite + 1;
}

u8 weapon_sound_name_speech_index(u16 wtype)
{
    if (wtype >= WEAPON_TYPES_COUNT)
        return 0;
    return background_type == 1 ? weapon_sound_z[wtype] : weapon_sound[wtype];
}

TqBool weapon_is_for_throwing(u8 wtype)
{
    return wtype == WEP_GRENADE || wtype == WEP_THROWN_B || wtype == WEP_THROWN_C;
}

TqBool weapon_is_for_planting(u8 wtype) { return wtype == WEP_PLANTED_A || wtype == WEP_PLANTED_B; }
TqBool weapon_is_for_deploying(u8 wtype) { return wtype == WEP_AIR_STRIKE || wtype == WEP_C_IFF; }
TqBool weapon_is_for_spreading_on_ground(u8 wtype) { return wtype == WEP_RAZOR_WIRE || wtype == WEP_RAZOR_WIRE_2; }

TqBool weapon_is_deployed_at_wielder_pos(u8 wtype)
{
    return weapon_is_for_planting(wtype) || weapon_is_for_deploying(wtype) || weapon_is_for_spreading_on_ground(wtype);
}

TqBool weapon_is_breaking_will(u8 wtype) { return wtype == WEP_PERSUADER || wtype == WEP_PERSUADER_2; }
TqBool weapon_is_for_restoration(u8 wtype) { return wtype == WEP_MEDIKIT || wtype == WEP_AUTO_MEDIKIT; }

TqBool weapon_is_self_affecting(u8 wtype)
{
    return wtype == WEP_MEDIKIT || wtype == WEP_AUTO_MEDIKIT || wtype == WEP_CLONE_DISGUISE;
}

TqBool weapon_has_unstackable_effect(u8 wtype) { return wtype == WEP_STASIS_GUN || wtype == WEP_TIME_GUN; }

// Covers kinds that are used up: deployed ones, medikits, and the planted and thrown kinds, which
// are recognised by having a four-pack slot.
TqBool weapon_is_consumable(u8 wtype)
{
    return weapon_is_for_deploying(wtype) || weapon_is_for_restoration(wtype)
        || weapon_fourpack_index(wtype) < WEAPON_FOURPACK_SLOTS;
}

TqBool weapon_has_targetting(u8 wtype) { return wtype == WEP_ROCKET_LAUNCHER; }

TqBool weapon_can_be_charged(u8 wtype)
{
    return wtype == WEP_LASER || wtype == WEP_ELEC_LASER || wtype == WEP_CHARGED_BEAM || wtype == WEP_GUIDED_BEAM;
}

// The slot numbers are positions in the stored count arrays of players, network store and roster,
// so reordering them would mix up existing counts. WEAPON_FOURPACK_SLOTS is the answer for a kind
// without a count, and it must be tested before the result is used as an index.
u8 weapon_fourpack_index(u16 wtype)
{
    switch (wtype) {
    case WEP_PLANTED_A: return 0;
    case WEP_PLANTED_B: return 1;
    case WEP_GRENADE: return 2;
    case WEP_THROWN_B: return 3;
    case WEP_THROWN_C: return 4;
    default: return WEAPON_FOURPACK_SLOTS;
    }
}

// The other kind matters only for the unstackable kinds and WEP_C_IFF. A stasis gun beside a
// second stasis gun gives 3 and beside another weapon 1; WEP_C_IFF beside itself gives 1 and
// otherwise 0. Ordinary weapons fall through to 1.
u8 weapon_simultaneous_fire_in_group(u8 wtype, u8 other_wtype)
{
    if (weapon_is_for_spreading_on_ground(wtype) || weapon_is_for_planting(wtype))
        return 0;
    if (weapon_is_for_restoration(wtype) && weapon_is_self_affecting(wtype))
        return 0;
    if (weapon_has_unstackable_effect(wtype))
        return other_wtype == wtype ? 3 : 1;
    if (weapon_is_for_deploying(wtype)) {
        if (wtype == WEP_C_IFF)
            return other_wtype == WEP_C_IFF ? 1 : 0;
        return 0;
    }
    return 1;
}

// Goes through weapon_def, so a kind outside the table is judged by row 0.
TqBool weapon_is_sold_in_shop(u16 wtype)
{
    return (weapon_def(wtype).Flags & WEPDFLG_AVAILABLE) != 0;
}

// Ranges ------------------------------------------------------------------------

namespace {

// Accepts null, which counts as neither, so the result of thing_in_pool can be passed in directly.
TqBool vehicle_is_tank_or_mech(const Thing *p_vehicle)
{
    return p_vehicle != nullptr && (p_vehicle->SubType == SubTT_VEH_TANK || p_vehicle->SubType == SubTT_VEH_MECH);
}

// A range grown by one third per mod level above level 0.
s32 range_with_mod_level(s32 range, u8 level)
{
    // Works in 256ths: the factor is 1 + 85 * (level + 3), which is 256 at level 0 and leaves the
    // range unchanged. For a range of 1024, level 1 gives 1364, level 2 gives 1704 and level 3
    // gives 2044, so the thirds are slightly rounded down.
    return (range + (level + 3) * range * 85) >> 8;
}

} // namespace

u16 get_hand_weapon_range(const Thing *p_person, u8 wtype)
{
    if (wtype >= WEAPON_TYPES_COUNT)
        return 0;
    // One block is 256 map units, so 8 blocks make 2048. Arm mods lengthen throws and brain mods
    // lengthen the persuaders; other kinds keep the plain range.
    s32 range = weapon_defs[wtype].RangeBlocks * 256;
    const u16 *p_umod = &p_person->U.UPerson.UMod;
    if (weapon_is_for_throwing(wtype))
        range = range_with_mod_level(range, cybmod_arms_level(p_umod));
    else if (weapon_is_breaking_will(wtype))
        range = range_with_mod_level(range, cybmod_brain_level(p_umod));
    return (u16)range;
}

// In a tank or mech only the rocket launcher has a range, and it is twice the hand range: 512
// units per block in place of 256. Riders of other vehicles keep their hand ranges.
u16 get_vehicle_weapon_range(const Thing *p_person, u8 wtype)
{
    if (wtype >= WEAPON_TYPES_COUNT)
        return 0;
    if (vehicle_is_tank_or_mech(thing_in_pool(p_person->U.UPerson.Vehicle))) {
        if (wtype == WEP_ROCKET_LAUNCHER)
            return (u16)(weapon_defs[wtype].RangeBlocks * 512);
        return 0;
    }
    return get_hand_weapon_range(p_person, wtype);
}

u16 get_persons_weapon_range(const Thing *p_person, u8 wtype)
{
    if (p_person->Flag & PF_IN_VEHICLE)
        return get_vehicle_weapon_range(p_person, wtype);
    return get_hand_weapon_range(p_person, wtype);
}

// Inside a tank or mech the carried weapon is replaced by the rocket launcher, because
// get_vehicle_weapon_range would give 0 for any other kind.
s32 get_weapon_range(Thing *p_person)
{
    u8 wtype = p_person->U.UPerson.CurrentWeapon;
    if ((p_person->Flag & PF_IN_VEHICLE) && vehicle_is_tank_or_mech(thing_in_pool(p_person->U.UPerson.Vehicle)))
        wtype = WEP_ROCKET_LAUNCHER;
    return get_persons_weapon_range(p_person, wtype);
}

// Ignores any vehicle the person sits in, unlike get_weapon_range.
u16 current_hand_weapon_range(const Thing *p_person)
{
    return get_hand_weapon_range(p_person, p_person->U.UPerson.CurrentWeapon);
}

TqBool current_weapon_has_targetting(const Thing *p_person)
{
    u8 wtype = p_person->U.UPerson.CurrentWeapon;
    if (wtype >= WEAPON_TYPES_COUNT)
        return false;
    return weapon_has_targetting(wtype);
}

s16 get_weapon_zoom_min(u16 wtype)
{
    return get_zoom_from_range_bloks(weapon_def(wtype).RangeBlocks);
}

// Carried weapons -------------------------------------------------------------------

namespace {

// Kinds that have a bit in a set: 1..32.
inline TqBool weapon_kind_has_bit(u16 wtype) { return wtype >= 1 && wtype <= WEAPON_TYPES_COUNT; }
// The kind must have passed weapon_kind_has_bit or come from a loop within 1..32. Kind 1 is bit 0
// and kind 32 is bit 31; kind 0 would shift by an invalid amount.
inline u32 weapon_bit(u16 wtype) { return 1u << (wtype - 1); }

// Four-pack counts of one agent: the count of slot s at p_counts[s * stride].
struct FourPackCounts {
    // Points to the count of slot 0 for this agent and is borrowed from the caller's array.
    u8 *p_counts;
    // Distance between two slots of the same agent: 1 in an agent's own array, AGENTS_PER_PLAYER
    // in a player's table, where the counts of all agents for one slot lie together. With a stride
    // of 4, slot 2 is 8 bytes on.
    s32 stride;
    u8 &at(u8 slot) const { return p_counts[slot * stride]; }
};

// On a false result neither the mask nor a count has changed, because all tests come before the
// writes.
TqBool add_one(u32 *p_weapons, FourPackCounts fp, u16 wtype)
{
    if (!weapon_kind_has_bit(wtype))
        return false;
    u32 bit = weapon_bit(wtype);
    u8 slot = weapon_fourpack_index(wtype);
    if (!(*p_weapons & bit)) {
        // The limit applies to new kinds only; one more piece of a held four-pack kind takes no
        // further slot.
        if (weapons_count_used_slots(*p_weapons) >= WEAPONS_CARRIED_MAX)
            return false;
        // Sets the count outright, so a number left over from an earlier carry is not added to.
        if (slot < WEAPON_FOURPACK_SLOTS)
            fp.at(slot) = 1;
    } else {
        // A second piece of a kind without a count is refused, and so is one beyond
        // WEAPON_FOURPACK_MAX.
        if (slot >= WEAPON_FOURPACK_SLOTS || fp.at(slot) >= WEAPON_FOURPACK_MAX)
            return false;
        fp.at(slot)++;
    }
    *p_weapons |= bit;
    return true;
}

TqBool remove_one(u32 *p_weapons, FourPackCounts fp, u16 wtype)
{
    if (!weapon_kind_has_bit(wtype) || !(*p_weapons & weapon_bit(wtype)))
        return false;
    u8 slot = weapon_fourpack_index(wtype);
    if (slot < WEAPON_FOURPACK_SLOTS) {
        // Holds the count from before the removal, which the test below relies on: 3 becomes 2 and
        // the kind stays, 1 becomes 0 and the kind leaves the set. A stale 0 also drops the kind.
        u8 count = fp.at(slot);
        // A count of 0 beside a held kind is a stale record: it stays 0.
        if (count > 0)
            fp.at(slot) = count - 1;
        if (count < 2)
            *p_weapons &= ~weapon_bit(wtype);
    } else {
        *p_weapons &= ~weapon_bit(wtype);
    }
    return true;
}

inline FourPackCounts agent_counts(u8 *p_fourpacks) { return FourPackCounts{p_fourpacks, 1}; }
// Starts at the agent's own column, so the slot steps stay in it. The callers check that plagent
// is below AGENTS_PER_PLAYER.
inline FourPackCounts player_counts(u8 *p_plfourpacks, u8 plagent)
{
    return FourPackCounts{p_plfourpacks + plagent, AGENTS_PER_PLAYER};
}

} // namespace

// Has no range check: kind 33 reads the bit of kind 1. The mask keeps the shift below 32, where it
// is defined.
TqBool weapons_has_weapon(u32 weapons, u16 wtype)
{
    // Read modulo 32: kind 0 tests the last bit.
    return ((weapons >> ((wtype - 1u) & 31u)) & 1u) != 0;
}

// Finds the highest held kind below wtype, or 0 if there is none; it does not wrap round to the
// top. With kinds 2 and 5 held, 5 gives 2 and 2 gives 0.
u8 weapons_prev_weapon(u32 weapons, u16 wtype)
{
    // Capped so that the first kind tried is at most WEAPON_TYPES_COUNT, which keeps the shift in
    // weapon_bit valid. A large wtype therefore starts the search at the top.
    u16 top = wtype > WEAPON_TYPES_COUNT + 1 ? WEAPON_TYPES_COUNT + 1 : wtype;
    // The decrement happens after the test, so the body sees top - 1 down to 1 and wtype itself is
    // never tried. A wtype of 0 or 1 skips the loop.
    for (u16 k = top; k-- > 1;) {
        if (weapons & weapon_bit(k))
            return (u8)k;
    }
    return 0;
}

s32 weapons_count_used_slots(u32 weapons)
{
    // Kinds 1..31; the last bit is no carried kind.
    weapons &= 0x7FFFFFFFu;
    s32 n = 0;
    // Each step clears the lowest set bit, so the loop runs once per held kind: binary 1010
    // becomes 1000, then 0, and n is 2.
    for (; weapons != 0; weapons &= weapons - 1)
        n++;
    return n;
}

TqBool weapons_add_one(u32 *p_weapons, u8 *p_fourpacks, u16 wtype)
{
    return add_one(p_weapons, agent_counts(p_fourpacks), wtype);
}

// Refuses a plagent outside the player's table, since its column would land on the counts of
// another agent.
TqBool weapons_add_one_for_player(u32 *p_weapons, u8 *p_plfourpacks, u8 plagent, u16 wtype)
{
    if (plagent >= AGENTS_PER_PLAYER)
        return false;
    return add_one(p_weapons, player_counts(p_plfourpacks, plagent), wtype);
}

TqBool weapons_remove_one(u32 *p_weapons, u8 *p_fourpacks, u16 wtype)
{
    return remove_one(p_weapons, agent_counts(p_fourpacks), wtype);
}

TqBool weapons_remove_one_for_player(u32 *p_weapons, u8 *p_plfourpacks, u8 plagent, u16 wtype)
{
    if (plagent >= AGENTS_PER_PLAYER)
        return false;
    return remove_one(p_weapons, player_counts(p_plfourpacks, plagent), wtype);
}

// True means that the person held the kind, not that the set has changed: a four-pack kind stays
// in the mask.
TqBool weapons_remove_one_from_npc(u32 *p_weapons, u16 wtype)
{
    if (!weapon_kind_has_bit(wtype) || !(*p_weapons & weapon_bit(wtype)))
        return false;
    // Nobody counts a person's four-pack kinds: their supply never runs out.
    if (weapon_fourpack_index(wtype) >= WEAPON_FOURPACK_SLOTS)
        *p_weapons &= ~weapon_bit(wtype);
    return true;
}

// Drops the kind with all its pieces at once, where weapons_remove_one takes a single piece. The
// count is zeroed even if the kind was not held.
void weapons_remove_weapon(u32 *p_weapons, u8 *p_fourpacks, u16 wtype)
{
    if (!weapon_kind_has_bit(wtype))
        return;
    *p_weapons &= ~weapon_bit(wtype);
    u8 slot = weapon_fourpack_index(wtype);
    if (slot < WEAPON_FOURPACK_SLOTS)
        p_fourpacks[slot] = 0;
}

// Brings the counts in line with the mask, which is taken as right: a kind not carried gets 0, and
// a carried one is brought into 1..WEAPON_FOURPACK_MAX, so a stored 0 becomes 1.
void sanitize_weapon_quantities(u32 *p_weapons, u8 *p_fourpacks)
{
    for (u16 wtype = WEAPON_TYPES_COUNT - 1; wtype > 0; wtype--) {
        u8 slot = weapon_fourpack_index(wtype);
        if (slot >= WEAPON_FOURPACK_SLOTS)
            continue;
        u8 *p_count = &p_fourpacks[slot];
        if (!weapons_has_weapon(*p_weapons, wtype))
            *p_count = 0;
        else if (*p_count == 0)
            *p_count = 1;
        else if (*p_count > WEAPON_FOURPACK_MAX)
            *p_count = WEAPON_FOURPACK_MAX;
    }
}

// Counts from 1 in rising order of kinds: with kinds 2, 5 and 9 held, n = 2 gives 5. Returns 0 for
// a bad index, for a burning or destroyed person and when fewer than n are held.
u8 find_nth_weapon_held(s16 tng_idx, u8 n)
{
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT || n == 0)
        return 0;
    const Thing *p_person = &things[tng_idx];
    if (p_person->State == PERSON_BURNING || (p_person->Flag & PF_DESTROYED))
        return 0;
    // The kind everyone holds is masked out so that it does not use up a number.
    u32 weapons = p_person->U.UPerson.WeaponsCarried & ~weapon_bit(WEP_ALWAYS_HELD);
    u8 count = 0;
    for (u16 wtype = 1; wtype < WEAPON_TYPES_COUNT; wtype++) {
        if (!(weapons & weapon_bit(wtype)))
            continue;
        if (++count == n)
            return (u8)wtype;
    }
    return 0;
}

namespace {

// A player agent's counts live at its player and slot, also while it runs
// its script; a person no agent table holds has none there.
inline TqBool has_agent_counts(const Thing *p_person) { return agent_owner_player(p_person) >= 0; }


// Writes every four-pack count of a player agent's slot in its player's
// table, or of the network store, with what count_of gives for a carried
// kind and 0 for a kind not carried.
template <typename CountOf>
void for_each_fourpack_kind(const Thing *p_person, CountOf count_of)
{
    // Kinds that are not carried are passed on too, with false, so that the callbacks can write 0
    // over old counts.
    for (u16 wtype = WEAPON_TYPES_COUNT - 1; wtype > 0; wtype--) {
        u8 slot = weapon_fourpack_index(wtype);
        if (slot >= WEAPON_FOURPACK_SLOTS)
            continue;
        count_of(slot, weapons_has_weapon(p_person->U.UPerson.WeaponsCarried, wtype));
    }
}

// Valid only after has_agent_counts, since a negative owner would index before the array. The
// table runs slot first and then agent, as player_counts expects.
inline u8 &player_count(const Thing *p_person, u8 slot)
{
    return players[agent_owner_player(p_person)].AgentFourPacks[slot * AGENTS_PER_PLAYER + agent_owner_slot(p_person)];
}

// Here the order is the other way round, agent first and then slot, so the two stores cannot be
// copied as blocks. It has the same precondition as player_count.
inline u8 &net_count(const Thing *p_person, u8 slot)
{
    return net_agents__FourPacks[agent_owner_player(p_person) * AGENTS_PER_PLAYER + agent_owner_slot(p_person)][slot];
}

} // namespace

TqBool person_weapons_remove_one(Thing *p_person, u16 wtype)
{
    TngUPerson &u = p_person->U.UPerson;
    TqBool done;
    // Only agents in a player's table have counts to lower; everyone else goes by the mask alone.
    if (has_agent_counts(p_person))
        done = weapons_remove_one_for_player(&u.WeaponsCarried, players[agent_owner_player(p_person)].AgentFourPacks,
            (u8)agent_owner_slot(p_person), wtype);
    else
        done = weapons_remove_one_from_npc(&u.WeaponsCarried, wtype);
    // Tested on the mask after the removal and not on `done`, so a four-pack kind with pieces left
    // stays in hand. Once the kind is gone, neither the current nor the remembered previous weapon
    // may name it.
    if (!weapons_has_weapon(u.WeaponsCarried, wtype)) {
        if (u.CurrentWeapon == wtype)
            u.CurrentWeapon = 0;
        if (has_agent_counts(p_person)
            && players[agent_owner_player(p_person)].PreviousWeapon[agent_owner_slot(p_person)] == wtype)
            person_weapons_reset_previous(p_person);
    }
    return done;
}

// The result is in the unit of Cost, and the division is done per weapon, so fractions are dropped
// each time: a cost of 30 at 250 per mil adds 7. The largest product, 65535 times 32767, still
// fits in 32 bits.
s32 person_carried_weapons_pesuaded_sell_value(const Thing *p_person)
{
    s32 value = 0;
    for (u16 wtype = WEAPON_TYPES_COUNT - 1; wtype > 0; wtype--) {
        if (!weapons_has_weapon(p_person->U.UPerson.WeaponsCarried, wtype))
            continue;
        // The cost is read unsigned: kind 20's -1 counts as 65535.
        value += (s32)(u16)weapon_defs[wtype].Cost * (s32)persuaded_person_weapons_sell_cost_permil / 1000;
    }
    return value;
}

// WeaponsCarried must be up to date before this and the copies below, because a kind missing from
// it has its count set to 0 whatever the source holds.
void do_weapon_quantities_net_to_player(Thing *p_person)
{
    if (!has_agent_counts(p_person))
        return;
    for_each_fourpack_kind(p_person, [p_person](u8 slot, TqBool carried) {
        player_count(p_person, slot) = carried ? net_count(p_person, slot) : 0;
    });
}

void do_weapon_quantities_player_to_net(Thing *p_person)
{
    if (!has_agent_counts(p_person))
        return;
    for_each_fourpack_kind(p_person, [p_person](u8 slot, TqBool carried) {
        net_count(p_person, slot) = carried ? player_count(p_person, slot) : 0;
    });
}

void do_weapon_quantities_cryo_to_player(Thing *p_person)
{
    if (!has_agent_counts(p_person))
        return;
    // The roster's agent of the same number as the slot.
    const u8 *p_cryo = &cryo_agents.FourPacks[agent_owner_slot(p_person) * WEAPON_FOURPACK_SLOTS];
    // The roster holds each agent's slots side by side, so p_cryo is indexed by slot alone.
    for_each_fourpack_kind(p_person, [p_person, p_cryo](u8 slot, TqBool carried) {
        player_count(p_person, slot) = carried ? p_cryo[slot] : 0;
    });
}

void do_weapon_quantities_max_to_player(Thing *p_person)
{
    if (!has_agent_counts(p_person))
        return;
    for_each_fourpack_kind(p_person, [p_person](u8 slot, TqBool carried) {
        player_count(p_person, slot) = carried ? WEAPON_FOURPACK_MAX : 0;
    });
}

// Leaves the counts alone in a network game, and does nothing for persons outside the players'
// tables.
void player_agent_set_weapon_quantities_max(Thing *p_person)
{
    if (in_network_game)
        return;
    if (has_agent_counts(p_person))
        do_weapon_quantities_max_to_player(p_person);
}

// The direction depends on the game: in a network game the player's counts are written out to the
// network store, otherwise they are filled from the roster.
void player_agent_set_weapon_quantities_proper(Thing *p_person)
{
    if (!has_agent_counts(p_person))
        return;
    if (in_network_game)
        do_weapon_quantities_player_to_net(p_person);
    else
        do_weapon_quantities_cryo_to_player(p_person);
}
