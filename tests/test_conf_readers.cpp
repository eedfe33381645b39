// What every configuration reader shares: the sections it looks up (an empty
// last section that ends the text is there too).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "campaign.h"
#include "cities.h"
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

void write_file(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The readers as the game calls them, on a text; each gives what it logged.
struct Reader {
    const char *Name;
    std::function<void(const std::string &)> Read;
};

const Reader weapons{"weapons",
    [](const std::string &t) { read_weapons_conf_text("weapons.ini", t.data(), (s32)t.size()); }};
const Reader people{"people",
    [](const std::string &t) { read_people_conf_text("people.ini", t.data(), (s32)t.size()); }};
const Reader mods{"mods", [](const std::string &t) { read_cybmods_conf_text("cybmods.ini", t.data(), (s32)t.size()); }};
const Reader rules{"rules", [](const std::string &t) { read_rules_text("rules.ini", t.data(), (s32)t.size()); }};
const Reader cities_file{"cities", [](const std::string &t) {
                             write_file("conf/cities.ini", t);
                             load_city_data();
                         }};
const Reader hud_panel{"hud panel", [](const std::string &t) {
                           write_file("conf/pop1-1.ini", t);
                           read_panel_config("pop", 1, 1);
                       }};
const Reader missions{"missions", [](const std::string &t) {
                          write_file("conf/miss000.ini", t);
                          read_missions_conf_file(0);
                      }};
const Reader campaign_list{"campaign list", [](const std::string &t) {
                               write_file("conf/miss000.ini", t);
                               // A missing [common] is told by the result alone.
                               if (!read_missions_conf_info(0))
                                   LqWarnLog("test: Could not find \"[common]\" section.\n");
                           }};

class ConfReaders : public ::testing::Test {
protected:
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);

    void SetUp() override { game_used_objectives = used.data(); }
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
        const char *Section;
        std::string Text;
    };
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
        EXPECT_EQ(read(c.R, c.Text).find(missing), std::string::npos) << read(c.R, c.Text);
        const std::string header = std::string("[") + c.Section + "]\n";
        ASSERT_EQ(c.Text.substr(c.Text.size() - header.size()), header);
        const std::string without = c.Text.substr(0, c.Text.size() - header.size());
        EXPECT_NE(read(c.R, without).find(missing), std::string::npos) << read(c.R, without);
    }
}
