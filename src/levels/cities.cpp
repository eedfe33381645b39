// World cities: "conf/cities.ini", the city texts, the rewards and the
// marks of the cities that have missions on offer.
#include "cities.h"

#include <cstdio>
#include <cstring>

#include "campaign.h"
#include "dirs.h"
#include "conf_reader.h"
#include "confini.h"
#include "fetext.h"
#include "hud.h"
#include "mydraw.h"
#include "lqfile.h"
#include "lqini.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqmemory.h"
#include "lvobjctv.h"
#include "menus.h"
#include "wadfile.h"

// Builds the table of world cities from the ini file, ties each city to its lines of the
// campaign's city text, and keeps its marks, offered level and reward in step with the briefs. The
// ini has to be read before the text, because the text loop runs over num_cities and reading a
// city zeroes its text offsets. Marks come from walking a brief's chain of missions and matching
// their maps to the cities. The high-reward mark is worked out from CreditReward, so a recount has
// to come before the marks are set.
City cities[CITIES_MAX_COUNT];
u8 num_cities;

namespace {

enum CitiesCommonCmd {
    CtCCmd_CityCount = 1,
};

constexpr TqNamedEnum cities_conf_common_cmds[] = {
    {"CityCount", CtCCmd_CityCount},
    {nullptr, 0},
};

enum CityCmd {
    CtCmd_Name = 1,
    CtCmd_Coord,
    CtCmd_MapsNo,
    CtCmd_Flags,
};

constexpr TqNamedEnum cities_conf_city_cmds[] = {
    {"Name", CtCmd_Name},
    {"Coord", CtCmd_Coord},
    {"MapsNo", CtCmd_MapsNo},
    {"Flags", CtCmd_Flags},
    {nullptr, 0},
};

constexpr s32 CITIES_CONF_MAX_LEN = 1048576;
// GUI texts pointed at the headings of the city text.
constexpr int GUI_CITY_HEADING_NAME = 404;
// The five property headings fill this slot and the four after it, 490 to 494.
constexpr int GUI_CITY_HEADING_PROPS = 490;
// Brief rows follow a mission's chain of special triggers at most this far.
constexpr u16 CITY_CHAIN_STEPS_MAX = MISSIONS_MAX_COUNT;

const char *const fn_read = "read_cities_conf_file";

struct CitiesReader {
    const char *fname;
    TqIniParser parser;

    unsigned long line() const { return (unsigned long)parser.LineNum; }
    ConfPlace place() const { return ConfPlace{fn_read, fname, line()}; }
    const char *key_name(int cmd) const { return LqNamedEnumGetName(cities_conf_city_cmds, cmd); }

    void warn(const char *what, const TqNamedEnum *keys, int cmd, const char *tail)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): %s \"%s\" command parameter%s.\n", fn_read, fname, line(), what,
            LqNamedEnumGetName(keys, cmd), tail);
    }

    // The entry is zeroed before its section is looked for, so a city without a section still
    // counts in num_cities, with zero coordinates and maps. Zeroing also drops Info, Flags and the
    // text offsets, which other routines fill in later.
    void read_city(u8 city)
    {
        City *p_city = &cities[city];
        std::memset(p_city, 0, sizeof(City));
        char section[16];
        std::snprintf(section, sizeof(section), "city%d", (int)city);
        if (LqIniFindSection(&parser, section) != 1) {
            LqWarnLog("KRVN: %s: %s(line %lu): Could not find \"[%s]\" section.\n", fn_read, fname, line(), section);
            return;
        }
        for (;;) {
            int cmd = LqIniRecognizeKey(&parser, cities_conf_city_cmds);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            s32 k = 0;
            switch (cmd) {
            case LQ_INI_UNRECOGNISED:
                LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized command.\n", fn_read, fname, line());
                break;
            // X is stored before Y is read, so a line with one good number sets X and leaves Y as
            // it was. The break leaves only the switch, and the skip to the next line still runs.
            case CtCmd_Coord:
                if (LqIniValueGetLongInt(&parser, &k) <= 0) {
                    warn("Could not read", cities_conf_city_cmds, cmd, " X");
                    break;
                }
                p_city->X = conf_field_number<s16>(place(), key_name(cmd), k);
                if (LqIniValueGetLongInt(&parser, &k) <= 0) {
                    warn("Could not read", cities_conf_city_cmds, cmd, " Y");
                    break;
                }
                p_city->Y = conf_field_number<s16>(place(), key_name(cmd), k);
                break;
            // One to three maps are accepted, and only a missing first one is worth a warning. "12
            // 40" gives MapsNo 12, 40, 0 and MapNo 12.
            case CtCmd_MapsNo:
                for (int i = 0; i < 3; i++) {
                    if (LqIniValueGetLongInt(&parser, &k) <= 0) {
                        if (i == 0)
                            warn("Could not read", cities_conf_city_cmds, cmd, "");
                        break;
                    }
                    p_city->MapsNo[i] = conf_field_number<u8>(place(), key_name(cmd), k);
                }
                p_city->MapNo = p_city->MapsNo[0];
                break;
            case CtCmd_Flags:
                if (LqIniValueGetLongInt(&parser, &k) <= 0)
                    warn("Could not read", cities_conf_city_cmds, cmd, "");
                else
                    p_city->Flags = conf_field_number<u8>(place(), key_name(cmd), k);
                break;
            default:
                // Name is accepted and changes nothing; comments.
                break;
            }
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
    }

    void run(const char *text, s32 len)
    {
        LqIniParseStart(&parser, text, len);
        // Set to 0 before anything can fail, so a text without [common] leaves an empty list and
        // not the previous one.
        num_cities = 0;
        if (LqIniFindSection(&parser, "common") != 1) {
            LqWarnLog("KRVN: %s: %s(line %lu): Could not find \"[%s]\" section, file skipped.\n", fn_read, fname,
                line(), "common");
            return;
        }
        s32 count = 0;
        for (;;) {
            int cmd = LqIniRecognizeKey(&parser, cities_conf_common_cmds);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            s32 k = 0;
            if (cmd == LQ_INI_UNRECOGNISED) {
                LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized command.\n", fn_read, fname, line());
            } else if (cmd == CtCCmd_CityCount) {
                if (LqIniValueGetLongInt(&parser, &k) <= 0) {
                    warn("Could not read", cities_conf_common_cmds, cmd, "");
                } else if (k < 0 || k > CITIES_MAX_COUNT) {
                    // A count out of range is cut and not refused: 60 gives 50 cities and -3 gives
                    // none. This keeps the loop below inside the cities array.
                    s32 cut = (k < 0) ? 0 : CITIES_MAX_COUNT;
                    LqErrorLog("KRVN: %s: %s(line %lu): \"%s\" of %d is outside the %d cities of the list; %d "
                               "are read.\n",
                        fn_read, fname, line(), "CityCount", (int)k, (int)CITIES_MAX_COUNT, (int)cut);
                    count = cut;
                } else {
                    count = k;
                }
            }
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
        num_cities = (u8)count;
        for (u8 city = 0; city < num_cities; city++)
            read_city(city);
        LqIniParseEnd(&parser);
    }
};

// 64-bit integer square root, for sums of squares beyond 32 bits.
u32 sqrt_u64(u64 value)
{
    // Values that fit 32 bits go to the library root; larger ones are solved by Newton steps
    // below.
    if (value <= 0xFFFFFFFFull)
        return LqSqrL((u32)value);
    // The root of a 64-bit value is below 2^32, so the start lies above it and the estimates fall
    // until they stop improving. The first step already brings est under 2^32, so est * est below
    // cannot overflow.
    u64 est = (u64)1 << 32;
    for (;;) {
        u64 next = (est + value / est) >> 1;
        if (next >= est)
            break;
        est = next;
    }
    while (est * est > value)
        est--;
    return (u32)est;
}

// The mission of a brief row; 0 for a row outside the store.
u16 brief_mission(u16 brief)
{
    // The 0 returned here also means "no mission", which ends a chain walk before its first step.
    if (brief >= BRIEFS_MAX_COUNT)
        return 0;
    return brief_store[brief].Mission;
}

// Visits the chain of first special triggers from a brief's mission: at most
// `next_mission` steps, stopping at 0 or at a number outside the list.
template <typename Fn> void walk_brief_chain(u16 brief, Fn fn)
{
    u16 missi = brief_mission(brief);
    // The step limits end a chain that loops. If mission 7 names itself as its first trigger and
    // next_mission is 30, fn sees mission 7 thirty times, so a visitor must bear repeated calls
    // for one mission.
    for (u16 steps = 0; missi != 0 && missi < next_mission && steps < next_mission && steps < CITY_CHAIN_STEPS_MAX;
         steps++) {
        // A visitor returns false to end the walk early, as the searches do once they have a
        // match.
        if (!fn(missi))
            return;
        missi = mission_list[missi].SpecialTrigger[0];
    }
}

} // namespace

void read_cities_conf_file()
{
    char fname[KV_FNAME_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/cities.ini", game_dirs[DirPlace_Config].path);
    CitiesReader reader{fname, {}};
    ConfText ct = conf_text_load(fname, CITIES_CONF_MAX_LEN);
    if (!ct.Opened)
        LqErrorLog("KRVN: %s: Could not open '%s' file, cities list empty.\n", fn_read, fname);
    // The reader runs even without a text, since that is what resets num_cities to 0.
    reader.run(ct.Text != nullptr ? ct.Text : "", ct.Text != nullptr ? ct.Len : 0);
    if (ct.Text != nullptr)
        LqMemoryFree(ct.Text);
}

void load_city_data()
{
    read_cities_conf_file();
}

void load_city_prop_text()
{
    char *text = memload_city_prop_text;
    if (text == nullptr)
        return;
    u32 entry_len = 0;
    // One byte of the buffer is held back for the NUL written at text[len]. A longer entry is cut,
    // reported, and still parsed as far as it goes.
    s32 len = load_file_alltext("textdata/city.txt", text, MEMLOAD_TEXT_BUF_SIZE - 1, &entry_len);
    if (len < 0)
        return;
    if (entry_len > MEMLOAD_TEXT_BUF_SIZE - 1)
        LqWarnLog("KRVN: %s: Insufficient memory for city_prop_text - %d instead of %d\n", "load_city_prop_text",
            (int)MEMLOAD_TEXT_BUF_SIZE, (int)entry_len);
    text[len] = '\0';

    // The next line that is not a comment or empty, ended with a NUL in
    // place; past the end of the text, the empty text at its end.
    s32 pos = 0;
    // Works on lines ended by CR LF. In "#c\r\nOslo\r\n" the comment is skipped to offset 4, the
    // CR at 8 becomes the NUL, and pos moves on to 10. The result is an offset into the buffer,
    // which is what the cities store.
    auto next_line = [&]() -> s32 {
        while (pos < len && (text[pos] == '#' || text[pos] == '\r')) {
            while (pos < len && text[pos] != '\n')
                pos++;
            if (pos < len)
                pos++;
        }
        s32 start = pos;
        while (pos < len && text[pos] != '\r')
            pos++;
        if (pos < len) {
            text[pos] = '\0';
            pos += 2;
            // A CR as the very last byte would put pos one past the end; pulled back to len, later
            // calls return the offset of the final NUL.
            if (pos > len)
                pos = len;
        }
        return start;
    };
    s32 heading = next_line();
    // The headings come first in the text: one for the name, then five for the properties. Every
    // call of next_line consumes a line, so the order of these reads is the layout of the file.
    gui_strings[GUI_CITY_HEADING_NAME] = fontstrtoupper(text + heading);
    for (int i = 0; i < CITY_TEXT_LINES - 1; i++) {
        heading = next_line();
        gui_strings[GUI_CITY_HEADING_PROPS + i] = fontstrtoupper(text + heading);
    }
    // The text carries no city numbers, so cities must stand in the order of the ini, six lines
    // each. Counting used lines from 0, the headings are 0 to 5 and city 2 has 18 to 23.
    for (u8 city = 0; city < num_cities && city < CITIES_MAX_COUNT; city++) {
        City *p_city = &cities[city];
        for (int i = 0; i < CITY_TEXT_LINES; i++) {
            s32 at = next_line();
            if (i == 0)
                p_city->TextId = (u16)at;
            else
                p_city->PropTextId[i - 1] = (u16)at;
            // The length handed over includes the closing NUL.
            my_preprocess_text(text + at, (u32)std::strlen(text + at) + 1);
        }
    }
}

const char *city_property_text(u8 city, u8 line)
{
    // A bad city or line, or a text buffer that is not there, gives an empty string, so callers
    // get a usable pointer in each of these cases.
    if ((city & 0x80) != 0 || city >= num_cities || city >= CITIES_MAX_COUNT || line >= CITY_TEXT_LINES
        || memload_city_prop_text == nullptr)
        return "";
    u16 offset = (line == 0) ? cities[city].TextId : cities[city].PropTextId[line - 1];
    if (offset >= MEMLOAD_TEXT_BUF_SIZE)
        return "";
    return memload_city_prop_text + offset;
}

const char *city_full_name(u8 city)
{
    return city_property_text(city, 0);
}

namespace {

// The reward of the first `Info` of a mission's objectives, the ones the
// city has bought.
void set_city_credit_reward(City *p_city, const NetscanObjective *p_rows, u32 rows)
{
    // Info is the number of objectives bought, and they are taken from the front of the rows.
    // Limiting by rows as well keeps the sum inside the given table.
    if (rows > p_city->Info)
        rows = p_city->Info;
    u32 sum = 0;
    for (u32 i = 0; i < rows; i++)
        sum += p_rows[i].Reward;
    // The sum is held in 32 bits and capped to fit CreditReward: 40000 plus 30000 is stored as
    // 65535, not wrapped to 4464.
    p_city->CreditReward = (u16)(sum > 0xFFFF ? 0xFFFF : sum);
}

} // namespace

void recount_city_credit_reward(u8 city)
{
    if (city >= CITIES_MAX_COUNT)
        return;
    // Sums the rows now in netscan_objectives, so those must belong to this city when it is
    // called. The briefs variant below finds its rows through the city's mission instead.
    set_city_credit_reward(&cities[city], netscan_objectives, NETSCAN_OBJECTIVES_COUNT);
}

void recount_city_credit_reward_of_briefs(u8 city)
{
    if (city >= CITIES_MAX_COUNT)
        return;
    City *p_city = &cities[city];
    // The mission the briefs offer in the city, whose objectives its brief
    // page loads and whose first `Info` ones the city has bought.
    u16 offered = 0;
    const u16 briefs = next_brief < BRIEFS_MAX_COUNT ? next_brief : (u16)BRIEFS_MAX_COUNT;
    // Rows are tried in order, and the first mission in a chain that lies on one of the city's
    // maps wins. The visitor's false ends that chain and the non-zero offered ends the loop.
    for (u16 row = 0; row < briefs && offered == 0; row++)
        walk_brief_chain(row, [&offered, city](u16 missi) {
            if (!mission_is_within_city(city, missi))
                return true;
            offered = missi;
            return false;
        });
    u16 head = 0;
    // Without an offered mission rows is 0 and head stays 0, so the city's reward becomes 0.
    const u32 rows = (offered == 0) ? 0
        : netscan_objectives_rows((u8)mission_list[offered].MapNo, (u8)mission_list[offered].LevelNo, &head, false);
    set_city_credit_reward(p_city, &mission_netscan_objectives[head], rows);
}

void clear_city_netscan(u8 city)
{
    // Only the count of bought objectives is cleared; CreditReward keeps its sum until a recount
    // runs.
    if (city < CITIES_MAX_COUNT)
        cities[city].Info = 0;
}

TqBool is_mission_active_in_city(u16 missi, u8 city)
{
    if (missi >= MISSIONS_MAX_COUNT || city >= CITIES_MAX_COUNT)
        return false;
    // Cash counts in thousands and credits in hundreds. CashReward 90 with CreditReward 90 gives
    // 99000 and passes, while 90 with 89 gives 98900 and does not. The largest sum, about 72
    // million, fits 32 bits.
    u32 reward = (u32)mission_list[missi].CashReward * 1000 + (u32)cities[city].CreditReward * 100;
    return reward > 98999;
}

TqBool mission_is_within_city(u8 city, u16 missi)
{
    if (missi >= MISSIONS_MAX_COUNT || city >= CITIES_MAX_COUNT)
        return false;
    // Compared with the fixed MapsNo and not with MapNo, because update_city_to_mission overwrites
    // MapNo with the map of the mission on offer.
    u8 mapno = mission_list[missi].MapNo;
    for (u8 m : cities[city].MapsNo)
        if (m == mapno)
            return true;
    return false;
}

void update_city_to_mission(u8 city, u16 missi, TqBool reward_test, u8 flags)
{
    if (missi >= MISSIONS_MAX_COUNT || city >= CITIES_MAX_COUNT)
        return;
    City *p_city = &cities[city];
    // Map and level are overwritten while flags add up, so with several missions in one city the
    // last one applied decides the level, and the marks of all of them remain.
    p_city->MapNo = mission_list[missi].MapNo;
    p_city->LevelNo = mission_list[missi].LevelNo;
    p_city->Flags |= flags;
    if (reward_test && is_mission_active_in_city(missi, city))
        p_city->Flags |= CitF_HighReward;
}

void update_cities_to_mission(u16 missi, TqBool reward_test, u8 flags)
{
    // There is no stop at the first match, since more than one city may list the same map.
    for (u8 city = 0; city < num_cities && city < CITIES_MAX_COUNT; city++)
        if (mission_is_within_city(city, missi))
            update_city_to_mission(city, missi, reward_test, flags);
}

void update_cities_decor_to_brief(u16 brief, u8 flags)
{
    // The visitor always continues, so every mission along the chain marks its cities.
    walk_brief_chain(brief, [flags](u16 missi) {
        update_cities_to_mission(missi, true, flags);
        return true;
    });
}

void clear_cities_decor(u8 flags)
{
    // Sets the given flags on the cities of all listed missions, without the high-reward test. It
    // starts at 1 because 0 stands for no mission.
    for (u16 missi = 1; missi < next_mission && missi < MISSIONS_MAX_COUNT; missi++)
        update_cities_to_mission(missi, false, flags);
}

void deactivate_cities()
{
    // The mask 0x31 covers the three mission marks and spares the others: Flags 0x39 becomes 0x08,
    // which keeps the pointer-over latch. MapNo and LevelNo stay as they are.
    for (City &c : cities)
        c.Flags &= (u8)~CitF_MISSION_MARKS;
}

void cities_forget_briefs_marks()
{
    for (City &c : cities) {
        c.Flags &= (u8)~CitF_MISSION_MARKS;
        c.LevelNo = 0;
    }
}

void activate_cities(u16 brief)
{
    // Marks are only ever added by the updates, so old ones must go first or cities of past briefs
    // would stay lit.
    deactivate_cities();
    if (login_control.State == 5) {
        clear_cities_decor(CitF_MissionOnOffer);
        return;
    }
    u16 briefs = next_brief < BRIEFS_MAX_COUNT ? next_brief : (u16)BRIEFS_MAX_COUNT;
    // This pass comes before the offers because both write the city's map and level, and the
    // offered mission, written later, should be the one that stays.
    for (u16 row = 0; row < briefs; row++)
        if (mission_remain_until_success(brief_mission(row)))
            update_cities_decor_to_brief(row, CitF_RemainUntilSuccess);
    if (brief != 0) {
        // The argument is a row plus 1, leaving 0 free to mean all rows; brief 3 marks row 2.
        update_cities_decor_to_brief((u16)(brief - 1), CitF_MissionOnOffer);
        return;
    }
    for (u16 row = 0; row < briefs; row++) {
        u16 missi = brief_mission(row);
        // Rows marked by the first pass are left out, and the bound check must precede the read of
        // mission_list below.
        if (mission_remain_until_success(missi) || missi >= next_mission)
            continue;
        // A third trigger naming some other mission keeps the row off the map: mission 12 is
        // offered with 0 or 12 here, but not with 15.
        u8 third = mission_list[missi].SpecialTrigger[2];
        if (third == 0 || third == missi)
            update_cities_decor_to_brief(row, CitF_MissionOnOffer);
    }
}

u16 find_mission_for_city_in_brief(u16 brief, u8 city)
{
    if (city >= CITIES_MAX_COUNT)
        return 0;
    u16 found = 0;
    walk_brief_chain(brief, [&found, city](u16 missi) {
        // Matches the city's current MapNo, so the answer depends on the marks having been set
        // before. The first match in the chain is returned, or 0.
        if (mission_list[missi].MapNo != cities[city].MapNo)
            return true;
        found = missi;
        return false;
    });
    return found;
}

u8 find_closest_city(u16 x, u16 y)
{
    u8 best = CITY_NONE;
    u32 best_dist = 0xFFFFFFFFu;
    for (u8 city = 0; city < num_cities && city < CITIES_MAX_COUNT; city++) {
        // Signed and unsigned coordinates can differ by up to 98303, whose square is beyond 32
        // bits, hence the 64-bit differences and root.
        s64 dx = (s64)cities[city].X - (s64)x;
        s64 dy = (s64)cities[city].Y - (s64)y;
        u32 dist = sqrt_u64((u64)(dx * dx) + (u64)(dy * dy));
        // The strict comparison gives a tie to the city with the lower number.
        if (dist < best_dist) {
            best_dist = dist;
            best = city;
        }
    }
    return best;
}
