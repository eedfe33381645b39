// What every configuration reader shares: the sections it looks up (an empty
// last section that ends the text is there too) and the numbers it stores
// into record fields (one that does not fit its field is logged with the
// file and the line).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "campaign.h"
#include "cities.h"
#include "conf_reader.h"
#include "cybmods.h"
#include "hud_panel.h"
#include "kv_log_env.h"
#include "lqlog.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "people.h"
#include "rules.h"
#include "weapon.h"

namespace {

::testing::Environment *const conf_readers_env = add_temp_dir_log_env("conf_readers");

// Binary mode keeps each "\n" a single byte, so the reader sees the same text as the test wrote.
// The stream is a temporary that closes at the end of the statement, so the whole text is in the
// file before a reader opens it.
void write_file(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The readers as the game calls them, on a text; each gives what it logged.
struct Reader {
    // Used in the trace of a failing case.
    const char *Name;
    std::function<void(const std::string &)> Read;
};

// The first four readers take the text and its length directly. The file name passed along is not
// opened here; it is the one their warnings must quote.
const Reader weapons{"weapons",
    [](const std::string &t) { read_weapons_conf_text("weapons.ini", t.data(), (s32)t.size()); }};
const Reader people{"people",
    [](const std::string &t) { read_people_conf_text("people.ini", t.data(), (s32)t.size()); }};
const Reader mods{"mods", [](const std::string &t) { read_cybmods_conf_text("cybmods.ini", t.data(), (s32)t.size()); }};
const Reader rules{"rules", [](const std::string &t) { read_rules_text("rules.ini", t.data(), (s32)t.size()); }};
// This reader and the ones below it load from a path of their own, so the text is first written to
// that file. The same path then appears in their warnings.
const Reader cities_file{"cities", [](const std::string &t) {
                             write_file("conf/cities.ini", t);
                             load_city_data();
                         }};
// The arguments "pop", 1 and 1 select conf/pop1-1.ini.
const Reader hud_panel{"hud panel", [](const std::string &t) {
                           write_file("conf/pop1-1.ini", t);
                           read_panel_config("pop", 1, 1);
                       }};
// Mission file 0 is conf/miss000.ini, which the campaign list reader below uses as well; each
// write replaces the text of the one before.
const Reader missions{"missions", [](const std::string &t) {
                          write_file("conf/miss000.ini", t);
                          read_missions_conf_file(0);
                      }};
// The warning has the same wording as the other readers' messages, so this reader can share their
// table of cases.
const Reader campaign_list{"campaign list", [](const std::string &t) {
                               write_file("conf/miss000.ini", t);
                               // A missing [common] is told by the result alone.
                               if (!read_missions_conf_info(0))
                                   LqWarnLog("test: Could not find \"[common]\" section.\n");
                           }};

// The readers write into global tables. The fixture lends the mission reader an objectives array
// and puts everything back to its defaults after each test, so no test sees records read by
// another.
class ConfReaders : public ::testing::Test {
protected:
    // game_used_objectives points here while a test runs, so the vector must keep its size.
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);

    void SetUp() override { game_used_objectives = used.data(); }
    // Clears the pointer before its vector is destroyed, resets each table that the readers may
    // have filled, and removes the conf directory with the files written for them.
    void TearDown() override
    {
        game_used_objectives = nullptr;
        next_mission = 0;
        for (Campaign &c : campaigns)
            c = Campaign{};
        reset_weapon_defs();
        reset_peep_type_stats();
        reset_mod_defs();
        reset_rules_defaults();
        std::filesystem::remove_all("conf");
    }

    // Takes a mark before the read and returns what was logged after it, so lines from earlier
    // cases cannot satisfy or spoil a check.
    static std::string read(const Reader &r, const std::string &text)
    {
        size_t mark = log_mark();
        r.Read(text);
        return log_since(mark);
    }
};

} // namespace

TEST_F(ConfReaders, AnEmptyLastSectionThatEndsTheTextIsRead)
{
    // Each text ends right after the "]\n" of its last section, which has no
    // keys; without that header line the reader reports the section missing.
    struct Case {
        const Reader &R;
        // The last section of Text, and the one that the message must name once its header is cut
        // off.
        const char *Section;
        std::string Text;
    };
    // The counts make the last section a required one: with WeaponsCount = 2 the reader must look
    // for [weapon1], and with MissionsCount = 1 for [missuccess0]. The rules text needs no count,
    // as its sections are fixed.
    const Case cases[] = {
        {weapons, "weapon1", "[common]\nWeaponsCount = 2\n[weapon0]\nName = A\n[weapon1]\n"},
        {people, "person1", "[common]\nPersonTypesCount = 2\n[person0]\nName = A\n[person1]\n"},
        {mods, "mod1", "[common]\nModsCount = 2\n[mod0]\nName = A\n[mod1]\n"},
        {rules, "atmospheric", "[engine]\n[scanner]\n[interface]\n[research]\n[revenue]\n[atmospheric]\n"},
        {cities_file, "city1", "[common]\nCityCount = 2\n[city0]\nMapsNo = 4\n[city1]\n"},
        {hud_panel, "panel0", "[common]\nPanelsCount = 1\n[shifts]\n[colour]\n[panel0]\n"},
        {missions, "missuccess0", "[common]\nMissionsCount = 1\n[mission0]\nMapNo = 2\n[missuccess0]\n"},
        {campaign_list, "common", "; the campaign list\n[common]\n"},
        {weapons, "common", "; no weapons\n[common]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.R.Name) + " " + c.Section);
        const std::string missing = std::string("Could not find \"[") + c.Section + "]\" section";
        // The read after << runs only if the check fails; it reads the text again to show the log.
        EXPECT_EQ(read(c.R, c.Text).find(missing), std::string::npos) << read(c.R, c.Text);
        const std::string header = std::string("[") + c.Section + "]\n";
        // Guards the table itself: if a text did not end with this header, the cut below would
        // remove something else.
        ASSERT_EQ(c.Text.substr(c.Text.size() - header.size()), header);
        // The second half is the control. With the header gone, the same message must appear,
        // which shows that the first check looks for wording the reader really uses.
        const std::string without = c.Text.substr(0, c.Text.size() - header.size());
        EXPECT_NE(read(c.R, without).find(missing), std::string::npos) << read(c.R, without);
    }
}

TEST_F(ConfReaders, NumbersThatDoNotFitTheirFieldsAreLogged)
{
    // One text for each reader; the lines it must log, in order.
    auto warn = [](const char *func, const char *file, int line, const std::string &what) {
        // Stops just before the kind of field. Each case adds the rest, such as "unsigned 8-bit
        // field; 0 is stored.", so the full line is compared up to its line end.
        return std::string("Warning: KRVN: ") + func + ": " + file + "(line " + std::to_string(line)
            + "): Value " + what + " command parameter does not fit its ";
    };
    // Logged must be complete and in order, as surplus warnings fail the case too. Check then
    // looks at the stored records.
    struct Case {
        const Reader &R;
        std::string Text;
        std::vector<std::string> Logged;  // whole lines
        std::function<void()> Check;
    };
    // The text readers log under the name of the file reader, so the warnings say
    // read_weapons_conf_file although read_weapons_conf_text is called.
    const char *const fw = "read_weapons_conf_file";
    const char *const fm = "read_missions_conf_file";
    // Most fields keep the low bits of a number that does not fit: 256 becomes 0 in 8 bits, and
    // ZoomMax 65836 becomes 65836 - 65536 = 300. ScreenPos is held at the nearest end instead, so
    // 40000 gives 32767, where the same number wraps to -25536 in a city's Coord. A scaled value
    // is tested after scaling, and the warning gives both numbers: weapon Cost 3276900 is 32769
    // after division by 100, which wraps to -32767.
    const Case cases[] = {
        {weapons, "[common]\nWeaponsCount = 256\n[weapon0]\n[weapon1]\nName = LASER\n",
            {warn(fw, "weapons.ini", 2, "256 of \"WeaponsCount\"") + "unsigned 8-bit field; 0 is stored.\n"},
            [] { EXPECT_EQ(weapon_names[0].name, nullptr) << "a count of 0: no name is read"; }},
        {weapons,
            "[common]\nWeaponsCount = 2\n[weapon0]\n[weapon1]\nHitDamage = 32767\nWeight = 32768\nCost = 3276900\n",
            {warn(fw, "weapons.ini", 6, "32768 of \"Weight\"") + "signed 16-bit field; -32768 is stored.\n",
                warn(fw, "weapons.ini", 7, "3276900 of \"Cost\"")
                    + "signed 16-bit field as 32769; -32767 is stored.\n"},
            [] {
                // 32767 is the largest value that fits, so it is stored as it is and has no line
                // in Logged. The unary plus passes a copy of the value instead of a reference to
                // the field.
                EXPECT_EQ(+weapon_defs[1].HitDamage, 32767);
                EXPECT_EQ(+weapon_defs[1].Weight, -32768);
            }},
        {people, "[common]\nPersonTypesCount = 1\n[person0]\nMaxHealth = -32768\nSpeed = -32769\n",
            {warn("read_people_conf_file", "people.ini", 5, "-32769 of \"Speed\"")
                + "signed 16-bit field; 32767 is stored.\n"},
            [] { EXPECT_EQ(peep_type_stats[0].MaxHealth, -32768); }},
        {mods, "[common]\nModsCount = 1\n[mod0]\nCost = 655359\nResilience = 65536\nAdditProp = -1\n",
            {warn("read_cybmods_conf_file", "cybmods.ini", 5, "65536 of \"Resilience\"")
                    + "unsigned 16-bit field; 0 is stored.\n",
                warn("read_cybmods_conf_file", "cybmods.ini", 6, "-1 of \"AdditProp\"")
                    + "unsigned 8-bit field; 255 is stored.\n"},
            [] { EXPECT_EQ(mod_defs[0].Cost, 65535); }},
        {rules, "[engine]\nZoomMax = 65836\n[scanner]\n[interface]\n[research]\n[revenue]\n[atmospheric]\n",
            {warn("read_rules_file", "rules.ini", 2, "65836 of \"ZoomMax\"") + "signed 16-bit field; 300 is stored.\n"},
            [] {}},
        {cities_file, "[common]\nCityCount = 1\n[city0]\nCoord = 40000 -32768\nMapsNo = 255 256\nFlags = -1\n",
            {warn("read_cities_conf_file", "conf/cities.ini", 4, "40000 of \"Coord\"")
                    + "signed 16-bit field; -25536 is stored.\n",
                warn("read_cities_conf_file", "conf/cities.ini", 5, "256 of \"MapsNo\"")
                    + "unsigned 8-bit field; 0 is stored.\n",
                warn("read_cities_conf_file", "conf/cities.ini", 6, "-1 of \"Flags\"")
                    + "unsigned 8-bit field; 255 is stored.\n"},
            [] {
                // The second number of Coord fits exactly, so just the first one is logged; the
                // same holds for 255 in MapsNo.
                EXPECT_EQ(cities[0].Y, -32768);
                EXPECT_EQ(cities[0].MapNo, 255);
            }},
        {hud_panel, "[common]\nPanelsCount = 1\n[shifts]\n[colour]\n[panel0]\nScreenPos = 40000 -40000\n",
            {warn("read_panel_config", "conf/pop1-1.ini", 6, "40000 of \"ScreenPos\"")
                    + "signed 16-bit field; 32767 is stored.\n",
                warn("read_panel_config", "conf/pop1-1.ini", 6, "-40000 of \"ScreenPos\"")
                    + "signed 16-bit field; -32768 is stored.\n"},
            [] {}},
        {campaign_list, "[common]\nTextId = 65536\nFirstTrigger = 65535\n",
            {warn("read_missions_conf_info", "conf/miss000.ini", 2, "65536 of \"TextId\"")
                + "unsigned 16-bit field; 0 is stored.\n"},
            [] { EXPECT_EQ(campaigns[0].FirstTrigger, 65535); }},
        {missions,
            "[common]\nMissionsCount = 65537\n[mission0]\nComplete = 128\nSuccessLevel = 1 -1\nCashReward = 65536000\n"
            "LevelNo = 2.17\nPANStart = 255\n[missuccess0]\n",
            {warn(fm, "conf/miss000.ini", 2, "65537 of \"MissionsCount\"") + "unsigned 16-bit field; 1 is stored.\n",
                warn(fm, "conf/miss000.ini", 4, "128 of \"Complete\"") + "signed 8-bit field; -128 is stored.\n",
                warn(fm, "conf/miss000.ini", 5, "-1 of \"SuccessLevel\"") + "unsigned 8-bit field; 255 is stored.\n",
                warn(fm, "conf/miss000.ini", 6, "65536000 of \"CashReward\"")
                    + "unsigned 16-bit field as 65536; 0 is stored.\n",
                warn(fm, "conf/miss000.ini", 7, "257 of \"LevelNo\"") + "unsigned 8-bit field; 1 is stored.\n"},
            [] {
                // The wrapped count is the one in use: 65537 - 65536 leaves 1 mission, which
                // matches the single section in the text.
                EXPECT_EQ(next_mission, 1);
                EXPECT_EQ(mission_list[0].PANStart, 255);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.R.Name) + ": " + c.Text);
        const std::string logged = read(c.R, c.Text);
        size_t at = 0;
        for (const std::string &line : c.Logged) {
            // Each search starts where the last line was found, so the warnings must come in the
            // listed order.
            at = logged.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << "in:\n" << logged;
            // Once a line is missing there is no position to go on from, and the remaining lines
            // would only repeat the failure.
            if (at == std::string::npos)
                break;
        }
        // Counts every such warning, so one that the case does not list fails the test, even when
        // all the listed ones were found.
        size_t count = 0;
        for (size_t p = logged.find("does not fit"); p != std::string::npos; p = logged.find("does not fit", p + 1))
            count++;
        EXPECT_EQ(count, c.Logged.size()) << logged;
        // Runs last, on the records that the read above has just filled.
        c.Check();
    }
}

TEST(ConfFieldNumbers, EndsOfEachFieldWidth)
{
    // The function, file and line that the warning must quote.
    const ConfPlace at{"read_x", "x.ini", 3};
    struct Case {
        s32 Value;
        s32 Stored;
        const char *Field;  // the field as the warning names it; null: no warning
        // Makes the call when the loop runs it, not while the table is built, so that its warning
        // falls after the log mark.
        std::function<s32()> Store;
    };
    // The template type is fixed in each helper, so one table can mix field types. The inner
    // lambda copies v, because the parameter is gone by the time Store is called.
    auto u8_of = [&](s32 v) { return [=] { return (s32)conf_field_number<u8>(at, "K", v); }; };
    auto s8_of = [&](s32 v) { return [=] { return (s32)conf_field_number<s8>(at, "K", v); }; };
    auto u16_of = [&](s32 v) { return [=] { return (s32)conf_field_number<u16>(at, "K", v); }; };
    auto s16_of = [&](s32 v) { return [=] { return (s32)conf_field_number<s16>(at, "K", v); }; };
    // The held form stores the nearest end of the range instead of the wrapped value.
    auto held_u16 = [&](s32 v) { return [=] { return (s32)conf_field_number_held<u16>(at, "K", v); }; };
    auto held_s8 = [&](s32 v) { return [=] { return (s32)conf_field_number_held<s8>(at, "K", v); }; };
    // Each type is tried at the ends of its range and one step beyond: for s8, 127 fits and 128
    // wraps to -128, while -129 wraps to 127. INT32_MIN has only zeros in its low 16 bits, so 0 is
    // stored, but the warning is still due. Held as u16, 70000 gives 65535; wrapping would give
    // 4464.
    const Case cases[] = {
        {0, 0, nullptr, u8_of(0)},
        {255, 255, nullptr, u8_of(255)},
        {256, 0, "unsigned 8-bit", u8_of(256)},
        {-1, 255, "unsigned 8-bit", u8_of(-1)},
        {-128, -128, nullptr, s8_of(-128)},
        {127, 127, nullptr, s8_of(127)},
        {128, -128, "signed 8-bit", s8_of(128)},
        {-129, 127, "signed 8-bit", s8_of(-129)},
        {65535, 65535, nullptr, u16_of(65535)},
        {65536, 0, "unsigned 16-bit", u16_of(65536)},
        {-1, 65535, "unsigned 16-bit", u16_of(-1)},
        {-32768, -32768, nullptr, s16_of(-32768)},
        {32767, 32767, nullptr, s16_of(32767)},
        {32768, -32768, "signed 16-bit", s16_of(32768)},
        {INT32_MIN, 0, "signed 16-bit", s16_of(INT32_MIN)},
        {-1, 0, "unsigned 16-bit", held_u16(-1)},
        {70000, 65535, "unsigned 16-bit", held_u16(70000)},
        {65535, 65535, nullptr, held_u16(65535)},
        {-129, -128, "signed 8-bit", held_s8(-129)},
        {-128, -128, nullptr, held_s8(-128)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        size_t mark = log_mark();
        EXPECT_EQ(c.Store(), c.Stored);
        // The game's lines, without the header of a log that starts here.
        std::string logged = log_since(mark);
        // If there is no warning, find() gives npos, which min() cuts to the length; all the text
        // is erased and compares equal to "".
        logged.erase(0, std::min(logged.find("Warning: "), logged.size()));
        if (c.Field != nullptr)
            EXPECT_EQ(logged, "Warning: KRVN: read_x: x.ini(line 3): Value " + std::to_string(c.Value)
                    + " of \"K\" command parameter does not fit its " + c.Field + " field; "
                    + std::to_string(c.Stored) + " is stored.\n");
        else
            EXPECT_EQ(logged, "");
    }
}
