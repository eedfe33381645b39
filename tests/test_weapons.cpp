// Weapon definitions and "weapons.ini", the kinds' predicates and ranges, the
// carried weapon sets with their four-pack counts and the copies of those
// counts between an agent, its player, the network store and the roster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kv_log_env.h"

#include "campaign.h"
#include "control.h"
#include "cybmods.h"
#include "dirs.h"
#include "engincam.h"
#include "lqlog.h"
#include "fx_conf.h"
#include "game.h"
#include "menus.h"
#include "options.h"
#include "people.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"

namespace {

::testing::Environment *const log_env = add_temp_dir_log_env("weapons");

const char *const CONF = "conf/weapons.ini";

// Builds the complete log line for a warning, line number and newline included, so the tests can
// compare the whole log and notice an extra message.
std::string warn(int line, const std::string &what)
{
    return "Warning: KRVN: read_weapons_conf_file: conf/weapons.ini(line " + std::to_string(line) + "): " + what
        + "\n";
}

// The built-in table as the sample's file gives it, in the game's units.
WeaponDef fixture_def(int kind, u16 flags)
{
    const FxWeaponKind &k = fx_weapon_kinds()[kind];
    // The values follow the field order of WeaponDef. Cost and funding are divided by 100 because
    // the table keeps them in hundreds, and the flags come from the caller because the file has
    // none.
    return WeaponDef{(s16)k.RangeBlocks, (s16)k.HitDamage, (s16)k.ReFireDelay, (s16)k.Weight, (s16)k.EnergyUsed,
        (s16)k.Accuracy, (s16)k.TargetType, (s16)k.TargetMode, flags, (u8)k.Sprite, (u8)k.Category,
        (s16)(k.Cost / 100), (s16)(k.ResearchFunding / 100), (u8)k.ResearchPercentPerDay};
}

void expect_def_eq(const WeaponDef &a, const WeaponDef &b, int kind)
{
    // The records are compared byte by byte, so a difference in a field that the message does not
    // print fails as well.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(WeaponDef)), 0)
        << "kind " << kind << ": range " << a.RangeBlocks << "/" << b.RangeBlocks << " damage " << a.HitDamage << "/"
        << b.HitDamage << " cost " << a.Cost << "/" << b.Cost << " funding " << a.ResearchFunding << "/"
        << b.ResearchFunding << " sprite " << (int)a.Sprite << "/" << (int)b.Sprite << " flags " << a.Flags << "/"
        << b.Flags;
}

// Fixture that runs on its own pool of things and a freshly reset weapon table. Tests write
// straight into pool slots, players and the roster, so the set-up clears those and the tear-down
// puts the pool pointer and the table back.
class Weapons : public ::testing::Test {
protected:
    // The log's header is written with its first line.
    static void SetUpTestSuite() { LqSyncLog("weapons tests\n"); }

    // The pool has its full size, so each valid index can be used. It belongs to the test object
    // and is zeroed anew for each test.
    std::vector<Thing> pool = std::vector<Thing>(THINGS_LIMIT);
    Thing *saved_things = nullptr;
    WeaponDef builtin[WEAPON_DEFS_COUNT];

    void SetUp() override
    {
        reset_weapon_defs();
        // The snapshot follows the reset, so it holds the built-in values that a failed read must
        // leave alone.
        std::memcpy(builtin, weapon_defs, sizeof(builtin));
        // The global pointer is kept before it is redirected, as nothing else remembers the real
        // pool.
        saved_things = things;
        things = pool.data();
        for (auto &p : players)
            p = Player{};
        cryo_agents = CryoAgents{};
        std::memset(net_agents__FourPacks, 0, sizeof(net_agents__FourPacks));
        in_network_game = 0;
        playable_agents = 4;
        background_type = 0;
        persuaded_person_weapons_sell_cost_permil = 0;
    }

    void TearDown() override
    {
        // The pool is destroyed with the test object, so the global pointer must not go on
        // pointing at it.
        things = saved_things;
        reset_weapon_defs();
        persuaded_person_weapons_sell_cost_permil = 0;
    }

    // Fills a slot directly, without the pool's allocator. A second call with the same index
    // discards the person that was there.
    Thing *person(s16 idx, u32 weapons)
    {
        Thing *p = &things[idx];
        *p = Thing{};
        p->SelfIndex = idx;
        p->Type = TT_PERSON;
        p->SubType = 1;
        p->U.UPerson.WeaponsCarried = weapons;
        return p;
    }

    // A player agent of player plyr in slot plagent.
    Thing *agent(s16 idx, u8 plyr, u8 plagent, u32 weapons)
    {
        Thing *p = person(idx, weapons);
        p->Flag |= PF_PLAYER_AGENT;
        // ComCur packs the player and the agent slot into one number: player 1, slot 2 gives 1 x 4
        // + 2 = 6. The network store uses the same number as its row.
        p->U.UPerson.ComCur = (s16)(plyr * 4 + plagent);
        players[plyr].Agents[plagent] = (u32)idx;
        return p;
    }

    // Kind k has bit k - 1, so kind 1 is the lowest bit and kind 32 the top one. Kind 0 has no bit
    // and must not be passed, as the shift would be negative.
    static u32 set_of(std::initializer_list<int> kinds)
    {
        u32 s = 0;
        for (int k : kinds)
            s |= 1u << (k - 1);
        return s;
    }

    // Hands a text to the parser without a file. CONF serves as the name shown in its warnings.
    static void read_text(const std::string &text) { read_weapons_conf_text(CONF, text.data(), (s32)text.size()); }
};

// Reading "weapons.ini" ---------------------------------------------------------------

TEST_F(Weapons, BuiltInTableIsWhatTheSampleFileWrites)
{
    // The flags are passed back from the table itself, so this loop checks the other fields. The
    // next one checks the flags.
    for (int kind = 0; kind < WEAPON_DEFS_COUNT; kind++)
        expect_def_eq(weapon_defs[kind], fixture_def(kind, weapon_defs[kind].Flags), kind);
    // The flags are not in the file: the real weapons and the two charged lasers.
    for (int kind = 0; kind < WEAPON_DEFS_COUNT; kind++) {
        u16 flags = (kind == 0 || kind == 14 || kind == 19 || kind == 23 || kind >= 31) ? 0x00 : 0x10;
        if (kind == 3 || kind == 4)
            flags = 0x13;
        // The unary plus makes a plain value of the field, so EXPECT_EQ does not bind a reference
        // to the field itself.
        EXPECT_EQ((u16)+weapon_defs[kind].Flags, flags) << kind;
        EXPECT_EQ(weapon_is_sold_in_shop((u16)kind), flags != 0) << kind;
    }
    EXPECT_FALSE(weapon_is_sold_in_shop(33));
    EXPECT_EQ(+weapon_defs[20].Cost, -1);
    EXPECT_EQ(+weapon_defs[31].ResearchFunding, 10);
    EXPECT_EQ(+weapon_defs[32].ResearchPercentPerDay, 8);
    EXPECT_EQ(weapon_tech_level[14], 255);
    EXPECT_EQ(weapon_tech_level[20], 9);
    EXPECT_EQ(low_energy_alarm_level, 50);
    EXPECT_EQ(weapon_tank_rocket_ReFireDelay, 20);
}

TEST_F(Weapons, DefinitionByKindReadsRowZeroAboveThirtyTwo)
{
    // Row 0 gets a damage of its own, which shows below that a kind past the table really reads
    // this row.
    weapon_defs[0].HitDamage = 11;
    EXPECT_EQ(&weapon_def(32), &weapon_defs[32]);
    for (u16 kind : {33, 34, 200, 255, 256, 65535})
        EXPECT_EQ(&weapon_def(kind), &weapon_defs[0]) << kind;
    EXPECT_EQ(weapon_def(300).HitDamage, 11);
}

TEST_F(Weapons, CorruptTexts)
{
    // The announced count and the number of sections are separate, so a text can hold more
    // sections than it announces. The body is repeated in each section.
    auto sections = [](int count, int sections, const std::string &body) {
        std::string t = "[common]\nWeaponsCount = " + std::to_string(count) + "\n";
        for (int i = 0; i < sections; i++)
            t += "[weapon" + std::to_string(i) + "]\nName = W" + std::to_string(i) + "\n" + body;
        return t;
    };
    // One past 1 MiB: a section that starts beyond it is never seen.
    std::string big = "[common]\nWeaponsCount = 3\n[weapon0]\n[weapon1]\nName = NEAR\n";
    // The semicolons fill the text to one byte under the limit and the newline after them uses
    // that byte, so [weapon2] starts exactly at the limit. The padding is a single comment line
    // and moves the line count by one.
    big += std::string(WEAPONS_CONF_MAX_LEN - big.size() - 1, ';');
    big += "\n[weapon2]\nName = FAR\n";
    // Logged is compared with the entire log of the read, so an empty text there demands that
    // nothing is logged at all.
    struct Case {
        const char *What;
        std::string Text;
        std::string Logged;  // the whole log of the read
        std::function<void()> Check;
    };
    // A missing section is reported at the line after the end of the text: the first case has
    // three lines and warns at 4. Several texts carry a short [weapon0] just to avoid that
    // warning.
    const Case cases[] = {
        {"no [common]", "[weapon1]\nName = SMG\nRangeBlocks = 3\n",
            warn(4, "Could not find \"[common]\" section, file skipped."), [] {
                // The built-in 5 stays although the text gives 3, because without [common] the
                // weapon sections are not read either.
                EXPECT_EQ((s16)+weapon_defs[1].RangeBlocks, 5);
                EXPECT_STREQ(weapon_codename(1), "");
                EXPECT_EQ(weapon_names[0].name, nullptr);
            }},
        {"count 0", "[common]\nWeaponsCount = 0\n[weapon0]\nName = NONE\nHitDamage = 5\n", "", [] {
             // A count of 0 leaves out even weapon0, so its damage of 5 is not taken.
             EXPECT_EQ(+weapon_defs[0].HitDamage, 0);
             EXPECT_STREQ(weapon_codename(0), "");
             EXPECT_EQ(weapon_names[0].name, nullptr);
         }},
        {"count 3", sections(3, 5, "HitDamage = 7\n"), "", [] {
             EXPECT_STREQ(weapon_codename(0), "W0") << "weapon0's name is stored";
             EXPECT_STREQ(weapon_codename(2), "W2");
             EXPECT_STREQ(weapon_codename(3), "") << "weapon3 is not read";
             EXPECT_EQ(+weapon_defs[2].HitDamage, 7);
             // The section of weapon3 is in the text and gives 7, but it lies past the count, so
             // the built-in 200 stays.
             EXPECT_EQ(+weapon_defs[3].HitDamage, 200);
             ASSERT_STREQ(weapon_names[0].name, "W1");
             // The list starts with kind 1 at index 0, and num carries the kind.
             EXPECT_EQ(weapon_names[0].num, 1);
             ASSERT_STREQ(weapon_names[1].name, "W2");
             EXPECT_EQ(weapon_names[1].num, 2);
             EXPECT_EQ(weapon_names[2].name, nullptr) << "kind 0 never enters the list";
         }},
        {"count 34", sections(34, 34, "Weight = 3\n"),
            warn(2, "WeaponsCount 34 is above the 33 weapon kinds; only 33 are read."), [] {
                EXPECT_STREQ(weapon_defs_a[32], "W32");
                EXPECT_EQ(+weapon_defs[32].Weight, 3);
                EXPECT_STREQ(weapon_codename(32), "") << "above kind 31";
                // Of the 33 kinds all but kind 0 are listed. That makes 32 entries, the last at
                // index 31, with the closing null name after it.
                EXPECT_EQ(weapon_names[31].num, 32);
                EXPECT_EQ(weapon_names[32].name, nullptr);
            }},
        {"count 255", sections(255, 33, ""),
            warn(2, "WeaponsCount 255 is above the 33 weapon kinds; only 33 are read."),
            [] { EXPECT_EQ(weapon_names[31].num, 32); }},
        {"count 256: 0 in eight bits", sections(256, 33, "Weight = 3\n"),
            warn(2, "Value 256 of \"WeaponsCount\" command parameter does not fit its unsigned 8-bit field; 0 is "
                    "stored."),
            [] {
                // 256 keeps 0 in its low eight bits, so no section is read and the weight of 3 in
                // the text is ignored.
                EXPECT_EQ(+weapon_defs[1].Weight, 5);
                EXPECT_STREQ(weapon_codename(1), "");
                EXPECT_EQ(weapon_names[0].name, nullptr);
            }},
        {"count -1: 255 in eight bits", sections(-1, 33, ""),
            warn(2, "Value -1 of \"WeaponsCount\" command parameter does not fit its unsigned 8-bit field; 255 is "
                    "stored.")
                + warn(2, "WeaponsCount 255 is above the 33 weapon kinds; only 33 are read."),
            [] { EXPECT_STREQ(weapon_codename(31), "W31"); }},
        {"letters as values",
            "[common]\nWeaponsCount = many\nWeaponsCount = 2\n[weapon1]\nHitDamage = x1\nAccuracy = 0x20\n"
            "[weapon0]\nWeight = 8\n",
            warn(2, "Could not read \"WeaponsCount\" command parameter.")
                + warn(5, "Could not read \"HitDamage\" command parameter."),
            [] {
                EXPECT_EQ(+weapon_defs[1].HitDamage, 50) << "the old value is kept";
                // Values may be written in hexadecimal: 0x20 is 32. That this section is read at
                // all shows that the second WeaponsCount line replaced the unreadable first one.
                EXPECT_EQ(+weapon_defs[1].Accuracy, 32);
            }},
        {"long and quoted names",
            "[common]\nWeaponsCount = 4\n[weapon1]\nName = ABCDEFGHIJKLMNOP\n[weapon2]\nName = \"Big Gun\"\n"
            "[weapon3]\nName =\n[weapon0]\nName = ZERO\n",
            warn(8, "Couldn't read \"Name\" command parameter."), [] {
                // Sixteen letters are cut to eleven, without a warning. In the next name the
                // quotes are taken off and the space inside them is kept.
                EXPECT_STREQ(weapon_codename(1), "ABCDEFGHIJK");
                EXPECT_STREQ(weapon_codename(2), "Big Gun");
                EXPECT_STREQ(weapon_codename(3), "");
                EXPECT_STREQ(weapon_codename(0), "ZERO");
                EXPECT_EQ(weapon_names[2].name, nullptr) << "an empty name is not listed";
            }},
        {"missing sections", "[common]\nWeaponsCount = 3\n[weapon0]\nName = A\n[weapon2]\nName = C\nHitDamage = 9\n",
            warn(8, "Could not find \"[weapon1]\" section."), [] {
                EXPECT_EQ(+weapon_defs[1].HitDamage, 50);
                EXPECT_EQ(+weapon_defs[2].HitDamage, 9);
                // Kind 1 has no name here, so kind 2 moves up to the first entry. The kind has to
                // be read from num and cannot be worked out from the position.
                ASSERT_STREQ(weapon_names[0].name, "C");
                EXPECT_EQ(weapon_names[1].name, nullptr);
            }},
        {"unknown keys",
            "[common]\nWeaponsCount = 2\nColour = red\n[weapon1]\nHair = long\nWeight = 7\n[weapon0]\nWeight = 8\n",
            warn(3, "Unrecognized command.") + warn(5, "Unrecognized command."),
            [] { EXPECT_EQ(+weapon_defs[1].Weight, 7); }},
        {"categories 12, -1 and 11",
            "[common]\nWeaponsCount = 4\n[weapon1]\nCategory = 12\n[weapon2]\nCategory = -1\n[weapon3]\nCategory = 11\n"
            "[weapon0]\nWeight = 8\n",
            warn(4, "Outranged value of \"Category\" command parameter.")
                + warn(6, "Outranged value of \"Category\" command parameter."),
            [] {
                // 12 and -1 are both stored as 11, so a value that is too low goes to the largest
                // category as well. 11 itself passes without a warning.
                EXPECT_EQ(+weapon_defs[1].Category, 11);
                EXPECT_EQ(+weapon_defs[2].Category, 11);
                EXPECT_EQ(+weapon_defs[3].Category, 11);
            }},
        {"ranges -3, 28, 0 and 27",
            "[common]\nWeaponsCount = 5\n[weapon1]\nRangeBlocks = -3\n[weapon2]\nRangeBlocks = 28\n"
            "[weapon3]\nRangeBlocks = 0\n[weapon4]\nRangeBlocks = 27\n[weapon0]\nWeight = 8\n",
            warn(4, "Outranged value of \"RangeBlocks\" command parameter.")
                + warn(6, "Outranged value of \"RangeBlocks\" command parameter."),
            [] {
                // -3 and 28 both become 27, not the nearest bound, while 0 and 27 are accepted as
                // they are.
                EXPECT_EQ(+weapon_defs[1].RangeBlocks, 27);
                EXPECT_EQ(+weapon_defs[2].RangeBlocks, 27);
                EXPECT_EQ(+weapon_defs[3].RangeBlocks, 0);
                EXPECT_EQ(+weapon_defs[4].RangeBlocks, 27);
            }},
        {"costs and field widths",
            "[common]\nWeaponsCount = 3\n[weapon1]\nCost = 4050\nResearchFunding = 99\nHitDamage = 70000\n"
            "Sprite = 300\nResearchPercentPerDay = 257\n[weapon2]\nCost = -150\nResearchFunding = -4050\n"
            "[weapon0]\nWeight = 8\n",
            warn(6, "Value 70000 of \"HitDamage\" command parameter does not fit its signed 16-bit field; 4464 is "
                    "stored.")
                + warn(7, "Value 300 of \"Sprite\" command parameter does not fit its unsigned 8-bit field; 44 is "
                          "stored.")
                + warn(8, "Value 257 of \"ResearchPercentPerDay\" command parameter does not fit its unsigned 8-bit "
                          "field; 1 is stored."),
            [] {
                // 4050 / 100 is 40 and 99 / 100 is 0, as the rest of the division is dropped. The
                // other fields keep their low bits: 70000 - 65536 = 4464, 300 - 256 = 44 and 257 -
                // 256 = 1.
                EXPECT_EQ(+weapon_defs[1].Cost, 40);
                EXPECT_EQ(+weapon_defs[1].ResearchFunding, 0);
                EXPECT_EQ(+weapon_defs[1].HitDamage, 4464) << "the low 16 bits of 70000";
                EXPECT_EQ(+weapon_defs[1].Sprite, 44);
                EXPECT_EQ(+weapon_defs[1].ResearchPercentPerDay, 1);
                EXPECT_EQ(+weapon_defs[2].Cost, -1) << "divided toward zero";
                EXPECT_EQ(+weapon_defs[2].ResearchFunding, -40);
                EXPECT_EQ(+weapon_defs[1].Flags, 0x10) << "no key sets the flags";
            }},
        {"costs at and beyond their fields in hundreds",
            "[common]\nWeaponsCount = 3\n[weapon0]\n[weapon1]\nCost = 3276799\nResearchFunding = 3276800\n"
            "[weapon2]\nCost = -3276899\nResearchFunding = -3276900\n",
            warn(6, "Value 3276800 of \"ResearchFunding\" command parameter does not fit its signed 16-bit field as "
                    "32768; -32768 is stored.")
                + warn(9, "Value -3276900 of \"ResearchFunding\" command parameter does not fit its signed 16-bit "
                          "field as -32769; 32767 is stored."),
            [] {
                // The fit is judged after the division by 100: 3276799 still gives 32767, while
                // one more gives 32768 and wraps to -32768. On the negative side -3276899 gives
                // -32768, and -3276900 gives -32769, which wraps to 32767.
                EXPECT_EQ(+weapon_defs[1].Cost, 32767);
                EXPECT_EQ(+weapon_defs[1].ResearchFunding, -32768);
                EXPECT_EQ(+weapon_defs[2].Cost, -32768);
                EXPECT_EQ(+weapon_defs[2].ResearchFunding, 32767);
            }},
        {"a text over 1 MiB", big, warn(7, "Could not find \"[weapon2]\" section."), [] {
             // The part of the text before the limit is still read in full.
             EXPECT_STREQ(weapon_codename(1), "NEAR");
             EXPECT_STREQ(weapon_codename(2), "");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The reset comes before the log mark, so a case starts from the built-in values and its
        // log holds the messages of the read alone.
        reset_weapon_defs();
        size_t mark = log_mark();
        read_text(c.Text);
        EXPECT_EQ(log_since(mark), c.Logged);
        c.Check();
        // Each name field must hold its closing zero byte, also for kinds that were not read, or a
        // reader of the name would run on into the next one.
        for (int k = 0; k < WEAPON_DEFS_COUNT; k++)
            ASSERT_NE(std::memchr(weapon_defs_a[k], '\0', WEAPON_NAME_LEN), nullptr) << k;
    }
}

TEST_F(Weapons, NoFileKeepsTheBuiltInTableAndTheSampleFileGivesIt)
{
    // The directory may be left from another test, and the first half needs the opening of the
    // file to fail.
    std::filesystem::remove_all("conf");
    size_t mark = log_mark();
    read_weapons_conf_file();
    std::string logged = log_since(mark);
    EXPECT_NE(logged.find("Error: KRVN: read_weapons_conf_file: Could not open weapons config file, going with "
                          "defaults.\n"),
        std::string::npos)
        << logged;
    EXPECT_NE(logged.find(warn(1, "Could not find \"[common]\" section, file skipped.")), std::string::npos)
        << logged;
    EXPECT_EQ(std::memcmp(weapon_defs, builtin, sizeof(builtin)), 0);
    EXPECT_EQ(weapon_names[0].name, nullptr);
    for (u16 kind = 0; kind < 40; kind++)
        EXPECT_STREQ(weapon_codename(kind), "") << kind;

    // The sample installation's file sets every key to the built-in value.
    std::filesystem::create_directories("conf");
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the read.
    std::ofstream(CONF) << fx_weapons_ini_text();
    mark = log_mark();
    read_weapons_conf_file();
    EXPECT_EQ(log_since(mark), "") << "the sample reads without a warning";
    EXPECT_EQ(std::memcmp(weapon_defs, builtin, sizeof(builtin)), 0);
    for (int kind = 0; kind < WEAPON_DEFS_COUNT; kind++)
        EXPECT_STREQ(weapon_defs_a[kind], fx_weapon_name(kind)) << kind;
    for (int k = 0; k < WEAPON_TYPES_COUNT; k++) {
        EXPECT_EQ(weapon_names[k].num, k + 1);
        EXPECT_STREQ(weapon_names[k].name, fx_weapon_name(k + 1));
    }
    // The null name ends the list, and the search loop below relies on it to stop.
    EXPECT_EQ(weapon_names[WEAPON_TYPES_COUNT].name, nullptr);
    // The campaign's weapon names resolve to their kinds.
    const std::pair<const char *, int> campaign_weapons[] = {
        {"LASER", 3}, {"RIFLE", 15}, {"SMG", 1}, {"GRENADE", 6}, {"PERSUADER", 7}, {"MEDIKIT", 27}};
    for (const auto &[name, kind] : campaign_weapons) {
        // The name must occur in the campaign text as well, so this table cannot name weapons that
        // the campaign does not use.
        ASSERT_NE(fx_campaign_ini_text().find(name), std::string::npos) << name;
        int found = 0;
        for (const TqNamedEnum *e = weapon_names; e->name != nullptr; e++)
            if (std::strcmp(e->name, name) == 0)
                found = e->num;
        EXPECT_EQ(found, kind) << name;
    }
    std::filesystem::remove_all("conf");
}

TEST_F(Weapons, ConfigurationDirectoryOfAnyLength)
{
    // Longer than any fixed name buffer of the configuration readers.
    std::string dir = "conf";
    // Each pass adds 24 characters to the 4 of the first part, so the loop ends at 220.
    while (dir.size() < 200)
        dir += "/configuration_directory";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/weapons.ini")
        << "[common]\nWeaponsCount = 2\n[weapon0]\n[weapon1]\nName = LONGPATH\nHitDamage = 3\n";
    const char *saved = game_dirs[DirPlace_Config].path;
    // The directory table keeps a bare pointer into the local string. It is put back right after
    // the read, before the string goes away.
    game_dirs[DirPlace_Config].path = dir.c_str();
    size_t mark = log_mark();
    read_weapons_conf_file();
    game_dirs[DirPlace_Config].path = saved;
    EXPECT_EQ(log_since(mark), "");
    EXPECT_STREQ(weapon_codename(1), "LONGPATH");
    EXPECT_EQ(+weapon_defs[1].HitDamage, 3);
    std::filesystem::remove_all("conf");
}

// Names, icons, speech ------------------------------------------------------------------

TEST_F(Weapons, FullNamesIconsAndSpeech)
{
    char *saved[3] = {gui_strings[1400], gui_strings[1410], gui_strings[1999]};
    // The text table takes pointers to writable characters, so the sample texts are local arrays
    // and not literals.
    char uzi[] = "Uzi", kind11[] = "Gas", last[] = "Last";
    gui_strings[1400] = uzi;
    gui_strings[1410] = kind11;
    gui_strings[1999] = last;
    const Campaign saved_campaign = campaigns[0];
    // A kind's text is found at the shift plus the kind minus 1, so kind 11 reads 1400 + 11 - 1 =
    // 1410.
    campaigns[0].WeaponsTextIdShift = 1400;
    EXPECT_STREQ(weapon_full_name(1), "Uzi");
    EXPECT_STREQ(weapon_full_name(11), "Gas");
    EXPECT_STREQ(weapon_full_name(2), "") << "no text there";
    EXPECT_STREQ(weapon_full_name(32), "");
    // Kind 11 now reads 1989 + 10 = 1999, the last text, and kind 12 would need number 2000.
    campaigns[0].WeaponsTextIdShift = 1989;
    EXPECT_STREQ(weapon_full_name(11), "Last");
    EXPECT_STREQ(weapon_full_name(12), "") << "past the texts";
    // With a shift of 0, kind 0 would read text -1.
    campaigns[0].WeaponsTextIdShift = 0;
    EXPECT_STREQ(weapon_full_name(0), "") << "before the texts";
    // background_type picks the campaign, and this value is the first one past the campaign table.
    background_type = CAMPAIGNS_MAX_COUNT;
    EXPECT_STREQ(weapon_full_name(1), "");
    background_type = 0;
    campaigns[0] = saved_campaign;
    // The texts put in above are local arrays, so the table must not keep pointers to them after
    // the test.
    gui_strings[1400] = saved[0];
    gui_strings[1410] = saved[1];
    gui_strings[1999] = saved[2];

    EXPECT_EQ(+weapon_defs[21].Sprite, 41);
    // With the flag set the icon is normally the next sprite, as 42 gives 43 below. Sprite 41 is
    // the exception and gives 68.
    EXPECT_EQ(weapon_sprite_index(21, true), 68);
    EXPECT_EQ(weapon_sprite_index(21, false), 41);
    weapon_defs[21].Sprite = 42;
    EXPECT_EQ(weapon_sprite_index(21, true), 43);
    EXPECT_EQ(weapon_sprite_index(31, true), 73);
    // Kind 32 has a row in the table but gets no icon, whichever way the flag is set.
    EXPECT_EQ(weapon_sprite_index(32, true), 0);
    EXPECT_EQ(weapon_sprite_index(32, false), 0);

    // In campaign 0 the speech index is the kind plus 5: 7 gives 12 and 21 gives 26.
    EXPECT_EQ(weapon_sound_name_speech_index(7), 12);
    EXPECT_EQ(weapon_sound_name_speech_index(21), 26);
    EXPECT_EQ(weapon_sound_name_speech_index(32), 0);
    // With the other campaign, kinds 7 and 21 share one speech index instead of having one each.
    background_type = 1;
    EXPECT_EQ(weapon_sound_name_speech_index(7), 35);
    EXPECT_EQ(weapon_sound_name_speech_index(21), 35);
    EXPECT_EQ(weapon_sound_name_speech_index(5), 16);
    background_type = 0;
}

// Predicates ------------------------------------------------------------------------------

TEST_F(Weapons, KindPredicates)
{
    struct Pred {
        const char *Name;
        TqBool (*Fn)(u8);
        std::vector<int> Kinds;
    };
    const Pred preds[] = {
        {"throwing", weapon_is_for_throwing, {6, 10, 11}},
        {"planting", weapon_is_for_planting, {12, 13}},
        {"deploying", weapon_is_for_deploying, {16, 26}},
        {"spreading", weapon_is_for_spreading_on_ground, {18, 29}},
        {"at wielder", weapon_is_deployed_at_wielder_pos, {12, 13, 16, 18, 26, 29}},
        {"breaking will", weapon_is_breaking_will, {7, 21}},
        {"restoration", weapon_is_for_restoration, {27, 28}},
        {"self affecting", weapon_is_self_affecting, {27, 28, 30}},
        {"unstackable", weapon_has_unstackable_effect, {22, 25}},
        {"consumable", weapon_is_consumable, {6, 10, 11, 12, 13, 16, 26, 27, 28}},
        {"targetting", weapon_has_targetting, {5}},
        {"charged", weapon_can_be_charged, {3, 4, 17, 20}},
    };
    for (const Pred &p : preds) {
        // Every value of the 8-bit kind is tried. A predicate that shifted a bit mask without a
        // range check could take kind 38 for kind 6, as the two are 32 apart.
        for (int kind = 0; kind < 256; kind++) {
            bool want = std::find(p.Kinds.begin(), p.Kinds.end(), kind) != p.Kinds.end();
            EXPECT_EQ((bool)p.Fn((u8)kind), want) << p.Name << " " << kind;
        }
    }
    // The pairs give a kind and its four-pack slot. Each other kind gets 5, one past the last
    // slot.
    const int slots[][2] = {{12, 0}, {13, 1}, {6, 2}, {10, 3}, {11, 4}};
    // The kind has 16 bits here, so the loop goes past 255: if 262 were cut to eight bits it would
    // look like 6 and give slot 2.
    for (int kind = 0; kind < 300; kind++) {
        int want = 5;
        for (const auto &s : slots)
            if (s[0] == kind)
                want = s[1];
        EXPECT_EQ(weapon_fourpack_index((u16)kind), want) << kind;
    }
}

TEST_F(Weapons, SimultaneousFireInGroup)
{
    // Each row holds the two kinds passed and the expected result. Kinds 22 and 25 give 3 beside
    // their own kind and 1 otherwise. Kinds 16 and 26 differ from each other: 26 with 26 gives 1,
    // but 16 with 16 gives 0.
    const int rows[][3] = {
        {18, 18, 0}, {29, 1, 0}, {12, 12, 0}, {13, 0, 0}, {27, 27, 0}, {28, 1, 0},
        {22, 22, 3}, {22, 25, 1}, {25, 25, 3}, {25, 0, 1},
        {16, 16, 0}, {16, 26, 0}, {26, 26, 1}, {26, 16, 0},
        {30, 30, 1}, {1, 1, 1}, {6, 6, 1}, {0, 0, 1}, {5, 9, 1}, {200, 200, 1},
    };
    for (const auto &r : rows)
        EXPECT_EQ(weapon_simultaneous_fire_in_group((u8)r[0], (u8)r[1]), r[2]) << r[0] << " with " << r[1];
}

// Ranges ------------------------------------------------------------------------------------

TEST_F(Weapons, HandRangesGrowWithMods)
{
    struct Row {
        int Kind, Arms, Brain, Range;
    };
    // A block is 256 long, and each mod level adds 85 to every block. Arms count for the thrown
    // kinds, 6 x (256 + 85) = 2046, and the brain for kinds 7 and 21, 2 x 341 = 682. Kind 1 gains
    // from neither and stays at 5 x 256 = 1280.
    const Row rows[] = {
        {6, 0, 0, 1536}, {6, 1, 0, 2046}, {6, 0, 3, 1536}, {10, 2, 0, 2556},
        {7, 0, 0, 256}, {7, 0, 2, 426}, {7, 3, 0, 256}, {21, 0, 1, 682},
        {1, 3, 3, 1280}, {5, 0, 0, 3072}, {9, 0, 0, 0}, {31, 0, 0, 0}, {32, 0, 0, 0}, {200, 0, 0, 0},
    };
    Thing *p = person(5, 0);
    for (const Row &r : rows) {
        // The mods share one field and the setters write one level each, so it is cleared before
        // every row.
        p->U.UPerson.UMod = 0;
        set_cybmod_arms_level(&p->U.UPerson.UMod, (u8)r.Arms);
        set_cybmod_brain_level(&p->U.UPerson.UMod, (u8)r.Brain);
        EXPECT_EQ(get_hand_weapon_range(p, (u8)r.Kind), r.Range)
            << r.Kind << " arms " << r.Arms << " brain " << r.Brain;
        EXPECT_EQ(get_persons_weapon_range(p, (u8)r.Kind), r.Range) << "on foot, " << r.Kind;
        p->U.UPerson.CurrentWeapon = (u8)r.Kind;
        // This one takes the kind from the weapon in hand, and on foot it must agree with the two
        // functions that are given the kind.
        EXPECT_EQ(current_hand_weapon_range(p), r.Range) << r.Kind;
    }
    // The zoom that shows a kind's range; row 0 above kind 32.
    EXPECT_EQ(get_weapon_zoom_min(5), get_zoom_from_range_bloks(12));
    // Kind 40 falls back to row 0, whose range is 0 blocks.
    EXPECT_EQ(get_weapon_zoom_min(40), get_zoom_from_range_bloks(0));
}

TEST_F(Weapons, RangesInVehicles)
{
    Thing *tank = &things[50];
    tank->Type = TT_VEHICLE;
    tank->SubType = SubTT_VEH_TANK;
    Thing *mech = &things[51];
    mech->Type = TT_VEHICLE;
    mech->SubType = SubTT_VEH_MECH;
    Thing *car = &things[52];
    car->Type = TT_VEHICLE;
    car->SubType = 1;
    // The range functions do not ask whether a kind is carried: the set has no kind 5, yet its
    // range is checked below.
    Thing *p = person(5, set_of({1, 6, 23}));
    p->U.UPerson.CurrentWeapon = 1;
    struct Row {
        const char *What;
        u32 Flag;
        s16 Vehicle;
        s32 Range;  // get_weapon_range
        u16 Held;   // get_persons_weapon_range of the uzi
        u16 Rocket; // get_persons_weapon_range of the rocket launcher
    };
    // A tank or a mech replaces the hand weapons, so the uzi gets 0 and the rocket launcher 6144,
    // which is 24 blocks. A car leaves the hand ranges as they are, and so does a vehicle index
    // that names no usable vehicle.
    const Row rows[] = {
        {"in a tank", PF_IN_VEHICLE, 50, 6144, 0, 6144},
        {"in a mech", PF_IN_VEHICLE, 51, 6144, 0, 6144},
        {"in a car", PF_IN_VEHICLE, 52, 1280, 1280, 3072},
        {"beside a tank", 0, 50, 1280, 1280, 3072},
        {"in a vehicle outside the pool", PF_IN_VEHICLE, -5, 1280, 1280, 3072},
        {"in the null thing", PF_IN_VEHICLE, 0, 1280, 1280, 3072},
    };
    for (const Row &r : rows) {
        // The flag decides whether the person is inside. The row beside a tank keeps the tank's
        // index but has no flag, and gets the ranges on foot.
        p->Flag = r.Flag;
        p->U.UPerson.Vehicle = r.Vehicle;
        EXPECT_EQ(get_weapon_range(p), r.Range) << r.What;
        EXPECT_EQ(get_persons_weapon_range(p, 1), r.Held) << r.What;
        EXPECT_EQ(get_persons_weapon_range(p, 5), r.Rocket) << r.What;
        EXPECT_EQ(get_vehicle_weapon_range(p, 32), 0) << r.What;
        // The hand range ignores the vehicle, so it stays at 5 x 256 = 1280 in each row.
        EXPECT_EQ(current_hand_weapon_range(p), 1280) << r.What;
    }
    // 37 is 5 + 32 and must not be taken for the rocket launcher.
    for (int kind : {5, 1, 0, 31, 32, 37}) {
        p->U.UPerson.CurrentWeapon = (u8)kind;
        EXPECT_EQ((bool)current_weapon_has_targetting(p), kind == 5) << kind;
    }
}

// Carried weapon sets ----------------------------------------------------------------

TEST_F(Weapons, SetQueries)
{
    const u32 top = 0x80000000u;
    struct Has {
        u32 Set;
        u16 Kind;
        bool Want;
    };
    // The bit looked at is the kind minus 1, wrapped at 32. Kind 0 therefore reads the top bit
    // like kind 32, and kind 33 reads the bit of kind 1. A caller that needs a real kind has to
    // check the range itself.
    const Has has[] = {
        {top, 0, true}, {top, 32, true}, {1, 1, true}, {1, 33, true}, {set_of({5}), 5, true}, {set_of({5}), 4, false},
        {0xFFFFFFFEu, 1, false}, {0x7FFFFFFFu, 0, false},
    };
    for (const Has &h : has)
        EXPECT_EQ((bool)weapons_has_weapon(h.Set, h.Kind), h.Want) << std::hex << h.Set << std::dec << " " << h.Kind;

    // The result is the highest kind held below the given one, which need not be held itself. It
    // is 0 when there is none, and the search does not wrap round to the top.
    EXPECT_EQ(weapons_prev_weapon(set_of({3, 7}), 7), 3);
    EXPECT_EQ(weapons_prev_weapon(set_of({3, 7}), 3), 0);
    EXPECT_EQ(weapons_prev_weapon(set_of({3, 7}), 8), 7);
    EXPECT_EQ(weapons_prev_weapon(set_of({1, 7}), 1), 0);
    EXPECT_EQ(weapons_prev_weapon(set_of({1, 7}), 0), 0);
    EXPECT_EQ(weapons_prev_weapon(set_of({3, 32}), 33), 32);
    EXPECT_EQ(weapons_prev_weapon(set_of({3, 32}), 200), 32) << "only kinds 1..32 are looked at";
    EXPECT_EQ(weapons_prev_weapon(0xFFFFFFFFu, 65535), 32);

    EXPECT_EQ(weapons_count_used_slots(0), 0);
    EXPECT_EQ(weapons_count_used_slots(set_of({1, 23, 31})), 3);
    EXPECT_EQ(weapons_count_used_slots(top | set_of({2})), 1) << "the last bit is no carried kind";
}

TEST_F(Weapons, AddAndRemoveOne)
{
    // Six kinds are as many as can be carried, and kind 23 counts as one of them.
    const u32 six = set_of({1, 2, 3, 4, 5, 23});
    struct Row {
        const char *What;
        bool Add;
        u32 Set;
        std::vector<u8> Counts;
        u16 Kind;
        bool Result;
        u32 SetAfter;
        std::vector<u8> CountsAfter;
    };
    // A kind already held takes no new place, so one more grenade fits beside five other kinds as
    // long as its count is under 4. A kind without a count cannot be added twice. Removing at
    // count 1 or at 0 takes the kind out of the set, so a count does not fall below 0.
    const Row rows[] = {
        {"a seventh kind", true, six, {0, 0, 0, 0, 0}, 7, false, six, {0, 0, 0, 0, 0}},
        {"a seventh kind, a grenade", true, six, {0, 0, 0, 0, 0}, 6, false, six, {0, 0, 0, 0, 0}},
        {"a fifth grenade", true, set_of({6}), {0, 0, 4, 0, 0}, 6, false, set_of({6}), {0, 0, 4, 0, 0}},
        {"a fourth grenade", true, set_of({6}), {0, 0, 3, 0, 0}, 6, true, set_of({6}), {0, 0, 4, 0, 0}},
        {"another grenade with six kinds", true, set_of({1, 2, 3, 4, 6, 23}), {0, 0, 2, 0, 0}, 6, true,
            set_of({1, 2, 3, 4, 6, 23}), {0, 0, 3, 0, 0}},
        {"a second uzi", true, set_of({1}), {0, 0, 0, 0, 0}, 1, false, set_of({1}), {0, 0, 0, 0, 0}},
        {"a first planted explosive", true, set_of({23}), {0, 0, 0, 0, 0}, 12, true, set_of({12, 23}),
            {1, 0, 0, 0, 0}},
        {"a first uzi", true, set_of({23}), {0, 0, 0, 0, 0}, 1, true, set_of({1, 23}), {0, 0, 0, 0, 0}},
        {"kind 0", true, 0, {0, 0, 0, 0, 0}, 0, false, 0, {0, 0, 0, 0, 0}},
        {"kind 33", true, 0, {0, 0, 0, 0, 0}, 33, false, 0, {0, 0, 0, 0, 0}},
        {"kind 255", true, 0, {0, 0, 0, 0, 0}, 255, false, 0, {0, 0, 0, 0, 0}},
        {"the last of four grenades", false, set_of({6}), {0, 0, 1, 0, 0}, 6, true, 0, {0, 0, 0, 0, 0}},
        {"one of three grenades", false, set_of({6}), {0, 0, 3, 0, 0}, 6, true, set_of({6}), {0, 0, 2, 0, 0}},
        {"a grenade counted 0", false, set_of({6}), {0, 0, 0, 0, 0}, 6, true, 0, {0, 0, 0, 0, 0}},
        {"an uzi", false, set_of({1, 6}), {0, 0, 2, 0, 0}, 1, true, set_of({6}), {0, 0, 2, 0, 0}},
        {"a kind not held", false, set_of({1}), {0, 0, 0, 0, 0}, 6, false, set_of({1}), {0, 0, 0, 0, 0}},
        {"remove kind 0", false, 0x80000000u, {0, 0, 0, 0, 0}, 0, false, 0x80000000u, {0, 0, 0, 0, 0}},
        {"remove kind 33", false, 1, {0, 0, 0, 0, 0}, 33, false, 1, {0, 0, 0, 0, 0}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.What);
        // An agent's own counts.
        u32 set = r.Set;
        // The functions change the set and the counts in place, so each run works on fresh copies
        // of the row.
        std::vector<u8> counts = r.Counts;
        TqBool got = r.Add ? weapons_add_one(&set, counts.data(), r.Kind)
                           : weapons_remove_one(&set, counts.data(), r.Kind);
        EXPECT_EQ((bool)got, r.Result);
        EXPECT_EQ(set, r.SetAfter);
        EXPECT_EQ(counts, r.CountsAfter);
        // The same in column 2 of a player's table; the other agents' counts stay.
        for (u8 plagent : {0, 2, 3}) {
            set = r.Set;
            u8 table[20];
            // The table holds five slots of four agents each. The filler 9 lies above any valid
            // count, so a write to the wrong column shows up.
            std::memset(table, 9, sizeof(table));
            for (int s = 0; s < 5; s++)
                table[s * 4 + plagent] = r.Counts[(size_t)s];
            // The player's version must give the same result as the plain one for the same row,
            // whichever agent column it works on.
            got = r.Add ? weapons_add_one_for_player(&set, table, plagent, r.Kind)
                        : weapons_remove_one_for_player(&set, table, plagent, r.Kind);
            EXPECT_EQ((bool)got, r.Result) << (int)plagent;
            EXPECT_EQ(set, r.SetAfter) << (int)plagent;
            for (int s = 0; s < 5; s++)
                for (int a = 0; a < 4; a++)
                    EXPECT_EQ(table[s * 4 + a], a == plagent ? r.CountsAfter[(size_t)s] : 9) << s << " " << a;
        }
    }
    u32 set = 0;
    u8 table[20] = {};
    EXPECT_FALSE(weapons_add_one_for_player(&set, table, 4, 1)) << "no agent slot 4";
    // The refusal must come before the set is touched, although kind 1 would have been free to
    // add.
    EXPECT_EQ(set, 0u);
}

TEST_F(Weapons, RemovalsWithoutCountsAndSanitizing)
{
    u32 set = set_of({1, 6, 12});
    // The call reports success because the grenade is held, even though the set stays the same.
    EXPECT_TRUE(weapons_remove_one_from_npc(&set, 6));
    EXPECT_EQ(set, set_of({1, 6, 12})) << "a person's grenades never run out";
    EXPECT_TRUE(weapons_remove_one_from_npc(&set, 1));
    EXPECT_EQ(set, set_of({6, 12}));
    EXPECT_FALSE(weapons_remove_one_from_npc(&set, 1));
    EXPECT_FALSE(weapons_remove_one_from_npc(&set, 0));

    u8 counts[5] = {3, 0, 4, 0, 0};
    // This takes out the whole kind at once: the count goes from 3 to 0, where removing one would
    // leave 2.
    weapons_remove_weapon(&set, counts, 12);
    EXPECT_EQ(set, set_of({6}));
    EXPECT_EQ(counts[0], 0);
    // Kinds 0 and 40 lie outside the set's 32 bits and must change nothing.
    weapons_remove_weapon(&set, counts, 0);
    weapons_remove_weapon(&set, counts, 40);
    EXPECT_EQ(set, set_of({6}));

    struct Row {
        u32 Set;
        u8 Counts[5];
        u8 After[5];
    };
    // The count slots belong to kinds 12, 13, 6, 10 and 11 in that order. A kind held gets at
    // least 1 and at most 4, so 0 becomes 1 while 9 and 200 become 4. A kind not held gets 0, as
    // the 2 in the second row shows.
    const Row rows[] = {
        {set_of({10}), {0, 0, 0, 9, 0}, {0, 0, 0, 4, 0}},
        {set_of({1}), {2, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {set_of({13, 6, 11}), {0, 0, 2, 0, 200}, {0, 1, 2, 0, 4}},
    };
    for (const Row &r : rows) {
        u32 s = r.Set;
        u8 c[5];
        std::memcpy(c, r.Counts, 5);
        sanitize_weapon_quantities(&s, c);
        EXPECT_EQ(s, r.Set) << "only the counts change";
        EXPECT_EQ(std::memcmp(c, r.After, 5), 0) << std::hex << r.Set;
    }
}

TEST_F(Weapons, NthWeaponHeld)
{
    // Kind 23 is passed over in the count, so this person has no first weapon and person 6 has
    // just two.
    person(5, set_of({23}));
    person(6, set_of({2, 5, 23}));
    // A burning person counts as holding nothing, and so does a destroyed one, whatever is in the
    // set.
    person(7, set_of({2, 5}))->State = PERSON_BURNING;
    person(8, set_of({2, 5}))->Flag |= PF_DESTROYED;
    // The top bit is not counted: the first weapon is kind 31 and there is no second.
    person(9, set_of({31}) | 0x80000000u);
    struct Row {
        s16 Idx;
        u8 N;
        u8 Kind;
    };
    // Counting starts at 1, so n = 0 finds nothing. The null thing and indices outside the pool
    // also give 0, and the pool must not be read for them.
    const Row rows[] = {
        {5, 1, 0}, {6, 1, 2}, {6, 2, 5}, {6, 3, 0}, {6, 0, 0}, {7, 1, 0}, {8, 1, 0}, {9, 1, 31}, {9, 2, 0},
        {0, 1, 0}, {-1, 1, 0}, {THINGS_LIMIT, 1, 0}, {32767, 1, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(find_nth_weapon_held(r.Idx, r.N), r.Kind) << r.Idx << " n " << (int)r.N;
}

TEST_F(Weapons, PersonRemovesOne)
{
    // Not a player agent: grenades stay, the uzi in hand goes and empties the hand.
    Thing *p = person(5, set_of({1, 6, 23}));
    p->U.UPerson.CurrentWeapon = 6;
    EXPECT_TRUE(person_weapons_remove_one(p, 6));
    EXPECT_EQ(p->U.UPerson.WeaponsCarried, set_of({1, 6, 23}));
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, 6);
    p->U.UPerson.CurrentWeapon = 1;
    EXPECT_TRUE(person_weapons_remove_one(p, 1));
    EXPECT_EQ(p->U.UPerson.WeaponsCarried, set_of({6, 23}));
    // The hand is emptied because the kind has left the set. After the grenade above, which stayed
    // in the set, the hand kept its weapon.
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, 0);
    EXPECT_FALSE(person_weapons_remove_one(p, 1));

    // A player agent counts down its player's table; the last grenade leaves
    // the hand and the remembered previous weapon.
    Thing *a = agent(6, 1, 2, set_of({1, 6, 23}));
    // Grenades have slot 2 and the agent is in column 2, so the count lies at 2 x 4 + 2 = 10.
    players[1].AgentFourPacks[2 * 4 + 2] = 2;
    players[1].PreviousWeapon[2] = 6;
    a->U.UPerson.CurrentWeapon = 6;
    EXPECT_TRUE(person_weapons_remove_one(a, 6));
    // One grenade is left, so the hand and the remembered weapon must stay as they are until the
    // next removal.
    EXPECT_EQ(players[1].AgentFourPacks[2 * 4 + 2], 1);
    EXPECT_EQ(a->U.UPerson.CurrentWeapon, 6);
    EXPECT_EQ(players[1].PreviousWeapon[2], 6);
    EXPECT_TRUE(person_weapons_remove_one(a, 6));
    EXPECT_EQ(players[1].AgentFourPacks[2 * 4 + 2], 0);
    EXPECT_EQ(a->U.UPerson.WeaponsCarried, set_of({1, 23}));
    EXPECT_EQ(a->U.UPerson.CurrentWeapon, 0);
    EXPECT_EQ(players[1].PreviousWeapon[2], 1) << "reset to the first weapon held";
}

TEST_F(Weapons, PersuadedPersonSellValue)
{
    // Kind 1 costs 40, kind 20 -1 (read as 65535), kind 23 80.
    Thing *p = person(5, set_of({1, 20, 23}));
    // Each weapon's share is worked out and cut on its own before adding: at 300 permil 40 gives
    // 12, 65535 gives 19660.5 cut to 19660, and 80 gives 24. At -500 the cut goes toward zero, so
    // -32767.5 becomes -32767.
    const int rows[][2] = {{0, 0}, {300, 12 + 19660 + 24}, {1000, 40 + 65535 + 80}, {-500, -20 - 32767 - 40}};
    for (const auto &r : rows) {
        persuaded_person_weapons_sell_cost_permil = (s16)r[0];
        EXPECT_EQ(person_carried_weapons_pesuaded_sell_value(p), r[1]) << r[0];
    }
    persuaded_person_weapons_sell_cost_permil = 1000;
    p->U.UPerson.WeaponsCarried = 0x80000000u;
    EXPECT_EQ(person_carried_weapons_pesuaded_sell_value(p), 0) << "kind 32 is never sold";
}

TEST_F(Weapons, FourPackCopies)
{
    // Player 1, agent slot 2 (network store row 6): grenades and planted explosives A.
    Thing *a = agent(6, 1, 2, set_of({6, 12, 23}));
    // The three sources hold different counts for the two kinds carried, so a copy from the wrong
    // place is noticed. They also hold counts for kinds not carried, which a copy has to clear.
    const u8 net_row[5] = {1, 2, 3, 4, 4};
    const u8 cryo_row[5] = {2, 3, 1, 4, 4};
    const u8 plyr_col[5] = {4, 4, 2, 4, 4};
    auto column = [](u8 plyr, u8 plagent) {
        std::vector<u8> c;
        // A player's table is stored slot by slot with four agents in each, so one agent's counts
        // lie four apart.
        for (int s = 0; s < 5; s++)
            c.push_back(players[plyr].AgentFourPacks[s * 4 + plagent]);
        return c;
    };
    // Puts all three stores back to known values. The fillers 9, 7 and 5 mark what belongs to
    // other agents.
    auto fill = [&]() {
        for (auto &p : players)
            std::memset(p.AgentFourPacks, 9, sizeof(p.AgentFourPacks));
        for (int s = 0; s < 5; s++)
            players[1].AgentFourPacks[s * 4 + 2] = plyr_col[s];
        std::memset(net_agents__FourPacks, 7, sizeof(net_agents__FourPacks));
        std::memcpy(net_agents__FourPacks[6], net_row, 5);
        std::memset(cryo_agents.FourPacks, 5, sizeof(cryo_agents.FourPacks));
        // The roster keeps five counts together for each agent, so slot 2 starts at 2 x 5 = 10,
        // unlike the player's table.
        std::memcpy(&cryo_agents.FourPacks[2 * 5], cryo_row, 5);
    };
    struct Row {
        const char *What;
        void (*Op)(Thing *);
        u8 NetGame;
        std::vector<u8> Player;  // column 2 of player 1 after
        std::vector<u8> Net;     // store row 6 after
    };
    const std::vector<u8> plyr_before(plyr_col, plyr_col + 5), net_before(net_row, net_row + 5);
    // The person carries kinds 6 and 12, so just slots 2 and 0 survive a copy: {1, 2, 3, 4, 4}
    // arrives as {1, 0, 3, 0, 0}. In a network game the max call changes nothing, and the proper
    // call writes the player's counts to the store instead of reading the roster.
    const Row rows[] = {
        {"net to player", do_weapon_quantities_net_to_player, 0, {1, 0, 3, 0, 0}, net_before},
        {"player to net", do_weapon_quantities_player_to_net, 0, plyr_before, {4, 0, 2, 0, 0}},
        {"cryo to player", do_weapon_quantities_cryo_to_player, 0, {2, 0, 1, 0, 0}, net_before},
        {"max to player", do_weapon_quantities_max_to_player, 0, {4, 0, 4, 0, 0}, net_before},
        {"max, single player", player_agent_set_weapon_quantities_max, 0, {4, 0, 4, 0, 0}, net_before},
        {"max, network game", player_agent_set_weapon_quantities_max, 1, plyr_before, net_before},
        {"proper, single player", player_agent_set_weapon_quantities_proper, 0, {2, 0, 1, 0, 0}, net_before},
        {"proper, network game", player_agent_set_weapon_quantities_proper, 1, plyr_before, {4, 0, 2, 0, 0}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.What);
        // The previous operation may have written to the player or the store, so both are filled
        // again for each row.
        fill();
        in_network_game = r.NetGame;
        r.Op(a);
        EXPECT_EQ(column(1, 2), r.Player);
        EXPECT_EQ(std::vector<u8>(net_agents__FourPacks[6], net_agents__FourPacks[6] + 5), r.Net);
        EXPECT_EQ(column(1, 1), std::vector<u8>(5, 9)) << "another agent's counts stay";
        EXPECT_EQ(column(0, 2), std::vector<u8>(5, 9)) << "another player's counts stay";
        // The neighbouring row of the store must still hold its filler, which shows that the copy
        // kept to row 6.
        EXPECT_EQ(std::vector<u8>(net_agents__FourPacks[5], net_agents__FourPacks[5] + 5), std::vector<u8>(5, 7));
        EXPECT_EQ(cryo_agents.FourPacks[2 * 5 + 2], cryo_row[2]) << "the roster is only read";
    }
    in_network_game = 0;

    // A person that is no player agent has no counts to copy.
    Thing *p = person(7, set_of({6}));
    // This is the same number as the agent's, but without PF_PLAYER_AGENT. A copy that looked at
    // ComCur alone would change player 1's counts.
    p->U.UPerson.ComCur = 6;
    for (void (*op)(Thing *) : {do_weapon_quantities_net_to_player, do_weapon_quantities_player_to_net,
             do_weapon_quantities_cryo_to_player, do_weapon_quantities_max_to_player,
             player_agent_set_weapon_quantities_max, player_agent_set_weapon_quantities_proper}) {
        fill();
        op(p);
        EXPECT_EQ(column(1, 2), plyr_before);
        EXPECT_EQ(std::vector<u8>(net_agents__FourPacks[6], net_agents__FourPacks[6] + 5), net_before);
    }
}

} // namespace
