// Campaigns and missions, their texts, and the world cities: files written
// into the log environment's directory and read through the real readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "campaign.h"
#include "cities.h"
#include "cybmods.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "fx_textarchive.h"
#include "game.h"
#include "gameloop.h"
#include "kv_log_env.h"
#include "kv_process.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "menus.h"
#include "options.h"
#include "weapon.h"

namespace {

::testing::Environment *const campaign_env = add_temp_dir_log_env("campaign");

// Writes the text in binary mode, so the "\r\n" ends of the text entries reach the file unchanged.
// An earlier file of the same name is truncated, which lets a table test rewrite one path for case
// after case. Paths are relative to the current directory.
void put_file(const std::string &path, const std::string &text)
{
    std::filesystem::path p(path);
    // A bare file name has an empty parent path, which is no directory to create.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Packs the entries into an index and a data file and writes both, since the two come from one
// build and belong together. The "c0" in the file names is the text mark that SetUp gives campaign
// 0, so the text readers look for exactly this pair.
void put_archive(const std::vector<FxTextEntry> &entries)
{
    FxTextArchive a = fx_text_archive(entries);
    put_file("language/eng/alltext-c0.idx", std::string(a.Idx.begin(), a.Idx.end()));
    put_file("language/eng/alltext-c0.wad", std::string(a.Wad.begin(), a.Wad.end()));
}

// The bytes are taken without a terminating zero. The sizes expected in the log are therefore
// plain text lengths: "[0101]\r\n" and 20000 letters make 20008.
FxTextEntry text_entry(const char *name, const std::string &text)
{
    return {name, FxBytes(text.begin(), text.end())};
}

// A campaign file of the given missions: [common] with the count, then each
// mission's sections as given (an empty [missuccess%d] when none is given).
std::string missions_file(const std::vector<std::string> &missions, const std::string &common = "")
{
    std::string t = "[common]\nMissionsCount = " + std::to_string(missions.size()) + "\n" + common;
    for (size_t i = 0; i < missions.size(); i++) {
        std::string n = std::to_string(i);
        t += "\n[mission" + n + "]\n" + missions[i];
        // This is a plain text search, so a comment that holds "[missuccess" also suppresses the
        // empty section. ChainsAndSections uses that to leave mission 3 without one.
        if (missions[i].find("[missuccess") == std::string::npos)
            t += "\n[missuccess" + n + "]\n";
    }
    return t + "\n";
}

// Owns the memory behind the engine's global pointers for the length of one test. SetUp points the
// globals at these vectors and empties the campaign, city and brief state; TearDown checks the
// guard bytes and puts the former pointers back. Globals that SetUp does not reset, such as the
// netscan count and records, have to be cleared by the test that changes them.
class Campaigns : public ::testing::Test {
protected:
    std::vector<u8> engine = std::vector<u8>(CAMPAIGN_STRINGS_POOL_SIZE + 4096);
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    // The last 64 bytes lie beyond the size the readers may use. They are filled with a known byte
    // so that TearDown can tell whether a reader wrote past its buffer.
    std::vector<char> netscan_buf = std::vector<char>(MEMLOAD_TEXT_BUF_SIZE + 64, '\x5A');
    std::vector<char> city_buf = std::vector<char>(MEMLOAD_TEXT_BUF_SIZE + 64, '\x5A');
    // Log position from which logged() reads; a table test moves it forward before each case so
    // that one case's lines are not taken for the next one's.
    size_t mark = 0;
    u8 *saved_engine = nullptr;
    u32 saved_engine_size = 0;
    char *saved_netscan = nullptr, *saved_city = nullptr;

    void SetUp() override
    {
        // Files left by an earlier test would change the result: a remaining miss001.ini, for
        // example, would lengthen the campaign list of a test that writes miss000.ini alone.
        std::filesystem::remove_all("conf");
        std::filesystem::remove_all("language");
        saved_engine = engine_mem_alloc_ptr;
        saved_engine_size = engine_mem_alloc_size;
        engine_mem_alloc_ptr = engine.data();
        engine_mem_alloc_size = (u32)engine.size();
        game_used_objectives = used.data();
        saved_netscan = memload_netscan_text;
        saved_city = memload_city_prop_text;
        memload_netscan_text = netscan_buf.data();
        memload_city_prop_text = city_buf.data();
        // The numbers deliberately differ from the positions in the table: LASER is the second
        // entry but has the value 3. A reader that stored the position instead of the value would
        // fail. The entry with the null name ends each table.
        static const TqNamedEnum weapons[] = {{"SMG", 1}, {"LASER", 3}, {"RIFLE", 15}, {"MEDIKIT", 27}, {nullptr, 0}};
        static const TqNamedEnum mods[] = {{"LEGS1", 1}, {"BRAIN2", 11}, {"SKIN4", 16}, {nullptr, 0}};
        std::copy(std::begin(weapons), std::end(weapons), weapon_names);
        std::copy(std::begin(mods), std::end(mods), mod_names);
        for (Campaign &c : campaigns)
            c = Campaign{};
        campaign_strings_len = 0;
        mission_strings_len = 0;
        background_type = 0;
        // Campaign 0 gets its text mark here, so tests can call the mission and text readers
        // without reading a campaign file first. The mark takes the first bytes of the pool, and
        // campaign_strings_len must count them or the mission strings would be placed over it.
        u16 used_bytes = 0;
        campaigns[0].TextFnMk = campaign_strings_put(&used_bytes, "c0");
        campaign_strings_len = used_bytes;
        num_cities = 0;
        next_brief = 0;
        login_control = LoginControl{};
        // Taken last, so that lines logged before or during the preparation do not count against a
        // test that expects a quiet read.
        mark = log_mark();
    }

    void TearDown() override
    {
        // The loop starts at the size the readers are given, so it covers just the guard bytes;
        // the index in the message tells how far a write went.
        for (size_t i = MEMLOAD_TEXT_BUF_SIZE; i < netscan_buf.size(); i++)
            ASSERT_EQ(netscan_buf[i], '\x5A') << "netscan buffer overrun at " << i;
        for (size_t i = MEMLOAD_TEXT_BUF_SIZE; i < city_buf.size(); i++)
            ASSERT_EQ(city_buf[i], '\x5A') << "city text buffer overrun at " << i;
        // The vectors are destroyed together with the fixture after this method, so the globals
        // must be moved off them first or they would dangle into the next test.
        memload_netscan_text = saved_netscan;
        memload_city_prop_text = saved_city;
        engine_mem_alloc_ptr = saved_engine;
        engine_mem_alloc_size = saved_engine_size;
        game_used_objectives = nullptr;
        next_mission = 0;
        for (Campaign &c : campaigns)
            c = Campaign{};
        // A null name in the first entry makes the whole table empty for a lookup that stops at
        // the terminator; the entries behind it need no clearing.
        weapon_names[0] = TqNamedEnum{nullptr, 0};
        mod_names[0] = TqNamedEnum{nullptr, 0};
    }

    std::string logged() { return log_since(mark); }
    void reset_log() { mark = log_mark(); }

    // Banks along a chain from its head.
    std::vector<int> chain_banks(u16 head)
    {
        std::vector<int> banks;
        // Index 0 ends a chain, so slot 0 is not collected. The limit of 200 ends the walk when
        // records are linked into a ring, and the test then fails on the comparison instead of
        // hanging.
        for (u16 o = head; o != 0 && banks.size() < 200; o = used[o].Next)
            banks.push_back(used[o].Bank);
        return banks;
    }
};

// --- Campaign files.

TEST_F(Campaigns, CampaignListStopsAtTheFirstGap)
{
    // Files 0, 1 and 3 are written and 2 is left out. The list must end after two campaigns even
    // though a valid file follows the gap.
    put_file("conf/miss000.ini", "[common]\nTextName = First one\nType = SP\nSelectable = True\nTextFnMk = c0\n"
                                 "TextId = 0x10\nFirstTrigger = 4\n\n");
    put_file("conf/miss001.ini", "[common]\nTextName = Second one\nType = MP\nSelectable = True\nTextId = 12\n\n");
    put_file("conf/miss003.ini", "[common]\nTextName = Beyond the gap\nType = SP\nSelectable = True\n\n");
    load_campaigns();
    EXPECT_EQ(logged(), "");
    ASSERT_NE(campaigns[0].TextName, nullptr);
    EXPECT_STREQ(campaigns[0].TextName, "First one");
    // Given as 0x10 in the file: numbers may be hexadecimal, while the second campaign writes its
    // own in decimal.
    EXPECT_EQ(campaigns[0].TextId, 16);
    EXPECT_EQ(campaigns[0].FirstTrigger, 4);
    EXPECT_STREQ(current_campaign_text_mark(), "c0");
    ASSERT_NE(campaigns[1].TextName, nullptr);
    EXPECT_STREQ(campaigns[1].TextName, "Second one");
    // Type MP leaves the selectable bit alone set, and a campaign needs the other bit as well to
    // be counted. That is why two campaigns are loaded but the count below is 1.
    EXPECT_EQ(campaigns[1].Flags, CmpgF_IsSelectable);
    for (int c = 2; c < CAMPAIGNS_MAX_COUNT; c++) {
        EXPECT_EQ(campaigns[c].TextName, nullptr) << c;
        EXPECT_EQ(campaigns[c].Flags, 0) << c;
    }
    EXPECT_EQ(selectable_campaigns_count(), 1);
    // The strings lie one after another at the start of the pool.
    EXPECT_EQ(campaigns[0].TextName, campaign_strings_pool());
    // The terminators count: 10 bytes for "First one", 3 for "c0" and 11 for "Second one" give 24.
    EXPECT_EQ(campaign_strings_len, std::string("First one").size() + 1 + 3 + std::string("Second one").size() + 1);
    // The mark is looked up for the campaign that background_type selects. Campaign 1 has no
    // TextFnMk line, and the answer is then an empty string, not a null pointer.
    background_type = 1;
    EXPECT_STREQ(current_campaign_text_mark(), "") << "a campaign without a mark";
}

// Type = SP sets bit 0x1 and Selectable = True sets bit 0x2, and the words are read in either
// case. Lines act in order, so a later one overrides an earlier one: a final Type = XP takes 0x1
// away again, without a log line, whereas a Type with no value is logged. A faulty line does not
// stop the lines after it, nor undo those before it.
TEST_F(Campaigns, TypeAndSelectableTable)
{
    struct Case {
        const char *Lines;
        u16 Flags;
        // Null demands an empty log for the case; otherwise the text must occur somewhere in what
        // was logged.
        const char *Logged;
    } cases[] = {
        {"Type = SP\nSelectable = True\n", 0x3, nullptr},
        {"Type = sp\nSelectable = true\n", 0x3, nullptr},
        {"Type = MP\nSelectable = True\n", 0x2, nullptr},
        {"Type = SP\n", 0x1, nullptr},
        {"Type = SP\nSelectable = True\nSelectable = False\n", 0x1, nullptr},
        {"Type = SP\nSelectable = True\nType = XP\n", 0x2, nullptr},
        {"Type =\nSelectable = True\n", 0x2, "miss000.ini(line 2): Could not recognize \"Type\" command parameter."},
        {"Type = SP\nSelectable = True\nTextId = many\n", 0x3,
            "miss000.ini(line 4): Could not read \"TextId\" command parameter."},
        {"Type = SP\nSelectable = True\nTextName =\n", 0x3, "Couldn't read \"TextName\" command parameter."},
        {"Type = SP\nSelectable = True\nColour = red\n", 0x3,
            "read_missions_conf_info: conf/miss000.ini(line 4): Unrecognized command."},
        {"; only a comment\nMissionsCount = 4\nStandardMods = LEGS1\nSelectable = True\nType = SP\n", 0x3,
            nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Lines);
        put_file("conf/miss000.ini", std::string("[common]\n") + c.Lines + "\n");
        reset_log();
        load_campaigns();
        EXPECT_EQ(campaigns[0].Flags, c.Flags);
        // A campaign is offered when both bits are set; 0x1 or 0x2 alone is not enough.
        EXPECT_EQ(selectable_campaigns_count(), c.Flags == 0x3 ? 1 : 0);
        if (c.Logged == nullptr) {
            EXPECT_EQ(logged(), "");
        } else {
            EXPECT_NE(logged().find(c.Logged), std::string::npos) << logged();
        }
    }
    // A file without [common] ends the list quietly.
    put_file("conf/miss000.ini", "[mission0]\nName = x\n\n");
    reset_log();
    load_campaigns();
    EXPECT_EQ(selectable_campaigns_count(), 0);
    EXPECT_EQ(logged(), "");
}

// --- Mission values.

TEST_F(Campaigns, MissionValuesTable)
{
    struct Case {
        const char *Lines;
        const char *Logged;  // null: a quiet read
        std::function<void(const Mission &)> Check;
    };
    // A level "a.b" is stored as a + 15 * b: 3.1 gives 18, 3.2 gives 33 and 4.1 gives 19.
    // WaitToFade keeps its number in the low 13 bits and the condition above them, 0x4000 for
    // ON_FAIL and 0xC000 for ALWAYS, so 0x2010 loses its bit 13 and becomes 0xC010.
    // ResearchWeapons sets bit value - 1 for each name: SMG (1) and LASER (3) give 0x5. CashReward
    // is kept in whole thousands, 25500 becoming 25.
    const Case cases[] = {
        {"LevelNo = 3.1\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.LevelNo, 18); }},
        {"LevelNo = 3.0\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.LevelNo, 3); }},
        {"LevelNo = 3\n", "(line 9): Could not read \"LevelNo\" command parameter.",
            [](const Mission &m) { EXPECT_EQ(m.LevelNo, 0); }},
        {"LevelNo = 3.1\nReLevelNo = 4.1\n", "ReLevelNo of different strain than LevelNo in \"mission1\" section.",
            [](const Mission &m) { EXPECT_EQ(m.ReLevelNo, 19); }},
        {"LevelNo = 3.1\nReLevelNo = 3.2\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.ReLevelNo, 33); }},
        {"SpecialTrigger = 5\n", "Could not read \"SpecialTrigger\" command parameter 1.", [](const Mission &m) {
             // The message counts parameters from 0, so "parameter 1" is the second trigger. The
             // number read before it stays stored, and the two after it keep their zero.
             EXPECT_EQ(m.SpecialTrigger[0], 5);
             EXPECT_EQ(m.SpecialTrigger[1], 0);
             EXPECT_EQ(m.SpecialTrigger[2], 0);
         }},
        {"MissionCond = 1 2\n", "Could not read \"MissionCond\" command parameter 2.", [](const Mission &m) {
             EXPECT_EQ(m.MissionCond[1], 2);
             EXPECT_EQ(m.MissionCond[2], 0);
         }},
        {"CashReward = 25500\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.CashReward, 25); }},
        {"WaitToFade = ON_FAIL 40\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.WaitToFade, 0x4028); }},
        {"WaitToFade = NEVER 40\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.WaitToFade, 40); }},
        {"WaitToFade = always 0x1FFF\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.WaitToFade, 0xDFFF); }},
        {"WaitToFade = always 0x2010\n",
            "(line 9): Value 8208 of \"WaitToFade\" command parameter does not fit its unsigned 13-bit field; 16 is "
            "stored.",
            [](const Mission &m) { EXPECT_EQ(m.WaitToFade, 0xC010); }},
        {"WaitToFade = ALWAYS\n", "Could not read \"WaitToFade\" command 2nd parameter.",
            [](const Mission &m) { EXPECT_EQ(m.WaitToFade, 0); }},
        {"WaitToFade = SOMETIMES 4\n", "Could not recognize \"WaitToFade\" command 1st parameter.",
            [](const Mission &m) { EXPECT_EQ(m.WaitToFade, 0); }},
        {"Atmosphere = MOON SNOWY\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.Atmosphere, 0x33); }},
        {"Atmosphere = SPACE\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.Atmosphere, 0x02); }},
        {"Atmosphere = MARS\n", "Could not recognize \"Atmosphere\" command parameter.",
            [](const Mission &m) { EXPECT_EQ(m.Atmosphere, 0); }},
        {"ExtraReward = Scientists 4\n", nullptr, [](const Mission &m) {
             EXPECT_EQ(m.ExtraReward, MEReward_Scientists);
             EXPECT_EQ(m.ExtraRewardParam, 4);
         }},
        {"ExtraReward = WeaponSingle LASER\n", nullptr, [](const Mission &m) {
             // The parameter is looked up by name in the table that belongs to the kind: LASER is
             // found among the weapons, and BRAIN2 in the case below among the mods. A mod name
             // after a weapon kind is therefore refused.
             EXPECT_EQ(m.ExtraReward, MEReward_WeaponSingle);
             EXPECT_EQ(m.ExtraRewardParam, 3);
         }},
        {"ExtraReward = CybModResearched BRAIN2\n", nullptr, [](const Mission &m) {
             EXPECT_EQ(m.ExtraReward, MEReward_CybModResearched);
             EXPECT_EQ(m.ExtraRewardParam, 11);
         }},
        {"ExtraReward = WeaponSingle BRAIN2\n", "Could not recognize \"ExtraReward\" command parameter.",
            [](const Mission &m) {
                EXPECT_EQ(m.ExtraReward, MEReward_WeaponSingle) << "the kind is stored first";
                EXPECT_EQ(m.ExtraRewardParam, 0);
            }},
        {"ImmediateNextOnSuccess = True\nRemainUntilSuccess = True\nIsFinalMission = True\nIsFinalMission = False\n",
            nullptr, [](const Mission &m) { EXPECT_EQ(m.Flags, MisF_ImmediateNextOnSuccess | MisF_RemainUntilSuccess); }},
        {"RemainUntilSuccess = Maybe\n", "Could not recognize \"RemainUntilSuccess\" command parameter.",
            [](const Mission &m) { EXPECT_EQ(m.Flags, 0); }},
        {"ResearchWeapons = SMG LASER\n", nullptr, [](const Mission &m) { EXPECT_EQ(m.ResearchWeapons, 0x5u); }},
        {"ResearchWeapons = SMG BOGUS LASER\n", "Could not recognize \"ResearchWeapons\" command parameter.",
            [](const Mission &m) { EXPECT_EQ(m.ResearchWeapons, 0x1u) << "the names before the bad word"; }},
        {"Name = First steps\n", nullptr, [](const Mission &m) {
             ASSERT_NE(m.Name, nullptr);
             EXPECT_STREQ(m.Name, "First steps");
             // Mission strings start where the campaign strings end in the same pool. Loading a
             // mission list with a wrong campaign_strings_len would overwrite campaign names.
             EXPECT_EQ(m.Name, campaign_strings_pool() + campaign_strings_len) << "after the campaign strings";
             EXPECT_EQ(mission_strings_len, 12);
         }},
        {"Name =\n", "Couldn't read \"Name\" command parameter.", [](const Mission &m) { EXPECT_EQ(m.Name, nullptr); }},
        {"Complete = -1\nPreProcess = 70000\nMapNo = 0x10\n",
            "(line 10): Value 70000 of \"PreProcess\" command parameter does not fit its unsigned 16-bit field; "
            "4464 is stored.",
            [](const Mission &m) {
                // A value too large for its field is logged but still stored in part: 70000 -
                // 65536 = 4464. The lines after it are read as usual, as MapNo shows.
                EXPECT_EQ(m.Complete, -1);
                EXPECT_EQ(m.PreProcess, 70000 & 0xFFFF) << "stored truncated to the field";
                EXPECT_EQ(m.MapNo, 16);
            }},
        {"Colour = red\n", "read_missions_conf_file: conf/miss000.ini(line 9): Unrecognized command.",
            [](const Mission &m) { EXPECT_EQ(m.MapNo, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Lines);
        put_file("conf/miss000.ini", missions_file({"", c.Lines}));
        reset_log();
        read_missions_conf_file(0);
        // The count comes from MissionsCount, so a faulty line in a mission does not shorten the
        // list.
        EXPECT_EQ(next_mission, 2);
        if (c.Logged == nullptr) {
            EXPECT_EQ(logged(), "");
        } else {
            EXPECT_NE(logged().find(c.Logged), std::string::npos) << logged();
        }
        // The record must start from zero on every read. The "LevelNo = 3" case expects 0 although
        // the case before it left a 3 in the same record.
        c.Check(mission_list[1]);
    }
}

// --- Chains, sections and fix-ups.

TEST_F(Campaigns, ChainsAndSections)
{
    put_file("conf/miss000.ini",
        missions_file({"", "MapNo = 2\nLevelNo = 3.1\n"
                           "[missuccess1]\n"
                           "P00 = GAME_OBJ_TIME( Count(10) )\n"
                           "; a comment line\n"
                           "P01 = GAME_OBJ_TIME( Count(11) )\n"
                           "p00 = GAME_OBJ_TIME( Count(12) )\n"
                           "P02 = GAME_OBJ_TIME( Count(13) )\n"
                           "P03 =\n"
                           "P04 = GAME_OBJ_BOGUS( )\n"
                           "[misfail1]\n"
                           "P07 = GAME_OBJ_PROTECT_G( Group(3) )\n",
                          "[missuccess2]\n"
                          "P00 = GAME_OBJ_NONE( )\n"
                          "[missnetscan2]\n"
                          "N00 = NETSCAN_OBJ_TARGET( Cost(1000), Reward(500) )\n"
                          "N02 = NETSCAN_OBJ_VIDEO( Anim(2), Reward(700) )\n",
                          "; [missuccess3] is left out\n[missnetscan3]\nN01 = NETSCAN_OBJ_TARGET( Reward(100) )\n"}));
    EXPECT_EQ(load_missions(0), 4);
    const std::string log = logged();
    EXPECT_NE(log.find("conf/miss000.ini(line 15): Unrecognized key in \"missuccess1\" section."), std::string::npos)
        << log;
    EXPECT_NE(log.find("(line 17): Could not read the latter of key-value pair in \"missuccess1\" section."),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("(line 18): Could parse objective command in \"missuccess1\" section."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Could not find \"[missuccess3]\" section."), std::string::npos) << log;
    EXPECT_EQ(log.find("misfail"), std::string::npos) << "a missing fail section is not reported";

    const Mission &m1 = mission_list[1];
    // Each objective read is put in front of the chain, so the head is P02, the last valid line.
    // The number in the key becomes the bank.
    EXPECT_EQ(chain_banks(m1.SuccessHead), (std::vector<int>{2, 1, 0})) << "last line first";
    EXPECT_EQ(used[m1.SuccessHead].Radius, 0);
    // The Count argument of a time objective is kept in Thing: this is the 13 of P02.
    EXPECT_EQ(used[m1.SuccessHead].Thing, 13);
    // Map and level are taken over from the mission that owns the chain. Its level is stored as 18
    // for "3.1", and the objective gets that value folded back to 3.
    EXPECT_EQ(used[m1.SuccessHead].Map, 2);
    EXPECT_EQ(used[m1.SuccessHead].Level, 3) << "the folded level";
    EXPECT_EQ(chain_banks(m1.FailHead), (std::vector<int>{7}));
    EXPECT_EQ(used[0].Type, 0) << "slot 0 is the blank";

    const Mission &m2 = mission_list[2];
    // Netscan records are addressed by key: N00 and N02 take head + 0 and head + 2, and the count
    // is the highest key plus one, 3 here, with the gap included. Slot 0 stays free, so mission 2
    // has 1 to 3 and mission 3, whose highest key is N01, has 4 and 5, which leaves 6 as the next
    // free record.
    EXPECT_EQ(m2.NetscanHead, 1);
    EXPECT_EQ(m2.NetscanCount, 3);
    // Costs and rewards are stored in hundreds: Cost(1000) becomes 10.
    EXPECT_EQ((int)mission_netscan_objectives[1].Cost, 10);
    EXPECT_EQ((int)mission_netscan_objectives[2].Reward, 0) << "the left-out record stays zeroed";
    EXPECT_EQ((int)mission_netscan_objectives[3].Anim, 2);
    EXPECT_EQ(mission_list[3].NetscanHead, 4);
    EXPECT_EQ(mission_list[3].NetscanCount, 2);
    EXPECT_EQ(next_mission_netscan_objective, 6);
    u16 head = 0;
    u8 count = 0;
    mission_netscan_range(2, &head, &count);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(count, 3);
    // The search compares the level as stored, 18 for "3.1". The folded 3 finds nothing, and 0 is
    // the answer for no match.
    EXPECT_EQ(find_mission_with_map_and_level(2, 18), 1);
    EXPECT_EQ(find_mission_with_map_and_level(2, 3), 0);
    EXPECT_EQ(find_first_mission_with_map(2), 1);
    // Mission 0 has no map either, so an answer of 2 also shows that the search passes over
    // mission 0.
    EXPECT_EQ(find_first_mission_with_map(0), 2) << "missions 2 and 3 have no map";
}

// Loading a campaign also checks its triggers. References outside the list are cleared and logged,
// and bit 0x2 is then kept on missions that follow at once on another. That bit depends on the
// order of the missions, because a later mission naming the same successor without the flag takes
// it away again.
TEST_F(Campaigns, TriggerFixups)
{
    // Forty missions have the numbers 0 to 39, so 39 is the last valid trigger and 40 the first
    // invalid one.
    std::vector<std::string> missions(40, "");
    missions[3] = "SuccessTrigger = 200 0 0\nFailTrigger = 40 39 0\nSpecialTrigger = 0 0 41\n";
    // Mission 5 marks 7 and 9, then mission 6, which lacks the flag, names the same two in the
    // other order and unmarks them. Mission 8 marks 10, and no later mission names it.
    missions[5] = "ImmediateNextOnSuccess = True\nSuccessTrigger = 7 9 0\n";
    missions[6] = "SuccessTrigger = 9 7 0\n";
    missions[8] = "ImmediateNextOnSuccess = True\nSuccessTrigger = 10 0 0\n";
    put_file("conf/miss000.ini", missions_file(missions));
    EXPECT_EQ(load_missions(0), 40);
    const std::string log = logged();
    EXPECT_NE(log.find("KRVN: apply_missions_fixups: Reference to invalid mission 200 within mission 3 SuccessTrigger; "
                       "cleared"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("Reference to invalid mission 40 within  mission 3FailTrigger; cleared"), std::string::npos)
        << "an entry equal to the mission count is cleared too\n"
        << log;
    EXPECT_NE(log.find("Reference to invalid mission 41 within mission 3 SpecialTrigger; cleared"), std::string::npos)
        << log;
    EXPECT_EQ(mission_list[3].SuccessTrigger[0], 0);
    // A valid trigger is left in place; the pass over mission 6 changes the mark of mission 7, not
    // the reference to it.
    EXPECT_EQ(mission_list[6].SuccessTrigger[1], 7);
    EXPECT_EQ(mission_list[3].FailTrigger[0], 0);
    EXPECT_EQ(mission_list[3].FailTrigger[1], 39);
    EXPECT_EQ(mission_list[3].SpecialTrigger[2], 0);
    EXPECT_FALSE(mission_has_immediate_previous(7)) << "mission 5 set it, a later one without the flag cleared it";
    EXPECT_FALSE(mission_has_immediate_previous(9)) << "mission 6 cleared what mission 5 set too";
    EXPECT_TRUE(mission_has_immediate_previous(10));
    EXPECT_TRUE(mission_has_immediate_next_on_success(5));
    // The valid 39 in the second place is enough, although the first fail trigger was cleared.
    EXPECT_TRUE(mission_has_fail_email_or_triggers(3));
    EXPECT_FALSE(mission_has_fail_email_or_triggers(4));
    EXPECT_FALSE(mission_has_immediate_previous(200)) << "outside the list";

    // Mission 7 named only by a mission with the flag keeps bit 0x2.
    missions.assign(40, "");
    missions[5] = "ImmediateNextOnSuccess = True\nSuccessTrigger = 7 0 0\n";
    put_file("conf/miss000.ini", missions_file(missions));
    reset_log();
    load_missions(0);
    EXPECT_EQ(logged(), "");
    EXPECT_TRUE(mission_has_immediate_previous(7));
    // Both fields are set by hand to show that clearing covers the success and the fail side.
    mission_list[2].BankTest = 3;
    mission_list[2].BankTestFail = 1;
    missions_clear_bank_tests();
    EXPECT_EQ(mission_list[2].BankTest, 0);
    EXPECT_EQ(mission_list[2].BankTestFail, 0);
}

TEST_F(Campaigns, MissingFilesAndSections)
{
    reset_log();
    // No miss004.ini exists. An unopened file gives an empty list and an error line, not the
    // missions of an earlier load.
    EXPECT_EQ(load_missions(4), 0);
    EXPECT_NE(logged().find("Error: KRVN: read_missions_conf_file: Could not open 'conf/miss004.ini' file, mission "
                            "list empty."),
        std::string::npos)
        << logged();
    put_file("conf/miss000.ini", "[mission0]\nName = A\n\n");
    reset_log();
    EXPECT_EQ(load_missions(0), 0);
    // Without [common] there is no mission count, so the [mission0] that the file does hold is not
    // read.
    EXPECT_NE(logged().find("Could not find \"[common]\" section, file skipped."), std::string::npos) << logged();
    // A missing mission section leaves the mission zeroed and its chains unread.
    put_file("conf/miss000.ini",
        "[common]\nMissionsCount = 3\n[mission0]\n[missuccess0]\n[mission2]\nMapNo = 9\n[missuccess2]\n\n"
        "[missuccess1]\nP00 = GAME_OBJ_NONE( )\n\n");
    reset_log();
    EXPECT_EQ(load_missions(0), 3);
    EXPECT_NE(logged().find("Could not find \"[mission1]\" section."), std::string::npos) << logged();
    // The file has a [missuccess1] section with a valid objective, but it belongs to a mission
    // without its own section and is passed over.
    EXPECT_EQ(mission_list[1].SuccessHead, 0);
    // A gap does not end the reading: the missions after it keep their numbers, so a trigger to
    // mission 2 still means the same one.
    EXPECT_EQ(mission_list[2].MapNo, 9);
}

// Each fault of a damaged file is logged and stays within its table.
TEST_F(Campaigns, DamagedCampaignFiles)
{
    // A mission count above the list.
    put_file("conf/miss000.ini", "[common]\nMissionsCount = 500\n[mission119]\nMapNo = 4\n[missuccess119]\n\n");
    // The count is cut to the list's 120 entries, numbered 0 to 119. The file therefore fills
    // mission 119, the last one, to show that the cut list is still read to its end.
    EXPECT_EQ(load_missions(0), MISSIONS_MAX_COUNT);
    EXPECT_NE(logged().find("\"MissionsCount\" of 500 is above the 120 missions of the list; only 120 are read."),
        std::string::npos);
    EXPECT_EQ(mission_list[119].MapNo, 4);
    put_file("conf/miss000.ini", "[common]\nMissionsCount = -1\n");
    reset_log();
    // The count is held in an unsigned 16-bit value, where -1 reads as 65535. It then meets the
    // same upper bound as any count that is too large.
    EXPECT_EQ(load_missions(0), MISSIONS_MAX_COUNT);
    EXPECT_NE(logged().find("\"MissionsCount\" of 65535 is above the 120 missions"), std::string::npos) << logged();

    // Strings that do not fit the pool are refused.
    put_file("conf/miss000.ini", missions_file({"", "Name = A name that does not fit\n"}));
    // Leaves 10 bytes free, while the name needs 24 characters and its terminator. The string is
    // refused whole: the pointer stays null and the mission strings stay empty.
    campaign_strings_len = CAMPAIGN_STRINGS_POOL_SIZE - 10;
    reset_log();
    load_missions(0);
    EXPECT_EQ(mission_list[1].Name, nullptr);
    EXPECT_NE(logged().find("No room in the string pool for \"Name\" value (63990 of 64000 bytes used); refused."),
        std::string::npos)
        << logged();
    EXPECT_EQ(mission_strings_len, 0);
    campaign_strings_len = 2;

    // Netscan keys beyond the count byte and beyond the table.
    std::vector<std::string> missions(6, "");
    for (int i = 1; i <= 4; i++)
        missions[i] = "[missuccess" + std::to_string(i) + "]\n[missnetscan" + std::to_string(i)
            + "]\nN254 = NETSCAN_OBJ_TARGET( Reward(100) )\n";
    // The count is a byte and is the highest key plus one, so N254 is the last usable key: N255
    // would need a count of 256. The key of twenty digits must be refused as too large, not wrap
    // round to a valid one.
    missions[1] += "N255 = NETSCAN_OBJ_TARGET( Reward(100) )\nN99999999999999999999 = NETSCAN_OBJ_TARGET( )\n";
    // Missions 1 to 3 take 255 records each, starting at 1, 256 and 511, so mission 4 starts at
    // 766. N233 then lands in 766 + 233 = 999, the last record, and N234 would need 1000 and is
    // refused.
    missions[4] = "[missuccess4]\n[missnetscan4]\nN233 = NETSCAN_OBJ_TARGET( Reward(700) )\n"
                  "N234 = NETSCAN_OBJ_TARGET( Reward(800) )\n";
    // By now the table has no free record, so even the lowest key is refused and the count stays
    // 0.
    missions[5] = "[missuccess5]\n[missnetscan5]\nN0 = NETSCAN_OBJ_TARGET( Reward(9) )\n";
    put_file("conf/miss000.ini", missions_file(missions));
    reset_log();
    load_missions(0);
    const std::string log = logged();
    EXPECT_NE(log.find("(line 12): Unrecognized key in \"missnetscan1\" section."), std::string::npos) << log;
    EXPECT_NE(log.find("(line 13): Unrecognized key in \"missnetscan1\" section."), std::string::npos) << log;
    EXPECT_NE(log.find("Unrecognized key in \"missnetscan4\" section."), std::string::npos) << log;
    EXPECT_NE(log.find("Unrecognized key in \"missnetscan5\" section."), std::string::npos) << log;
    EXPECT_EQ(mission_list[1].NetscanCount, 255);
    EXPECT_EQ(mission_list[4].NetscanHead, 766);
    EXPECT_EQ(mission_list[4].NetscanCount, 234) << "the last record of the table is 999";
    EXPECT_EQ((int)mission_netscan_objectives[999].Reward, 7) << "N233 of the run at 766";
    EXPECT_EQ((int)mission_netscan_objectives[1 + 254].Reward, 1);
    EXPECT_EQ(next_mission_netscan_objective, MISSION_NETSCAN_OBJECTIVES_COUNT);
    EXPECT_EQ(mission_list[5].NetscanCount, 0) << "the table is full";
}

// --- Texts.

TEST_F(Campaigns, MissionNamesWithCommentsAndSkippedNumbers)
{
    // A name line is a number, a dot and the name. Number 2 occurs in a comment line alone and
    // must not be found, 3 is followed by a line without a number, the space after "7." belongs to
    // the name, and the last line lacks a line end. Names are turned to upper case.
    put_archive({text_entry("NAMES.TXT", "# names\r\n1.Alpha\r\n# 2.Not this\r\n3.Gamma run\r\n"
                                         "a line that belongs to 3\r\n\r\n7. Eta\r\n12.Last")});
    struct Case {
        u16 Mission;
        const char *Name;
    } cases[] = {{1, "ALPHA"}, {3, "GAMMA RUN"}, {7, " ETA"}, {12, "LAST"}, {2, ""}, {99, ""}};
    for (const Case &c : cases) {
        // A number that is not in the text still returns 1 and leaves the name empty; -1 is kept
        // for a text that cannot be read, as checked below.
        EXPECT_EQ(load_mission_name_text(c.Mission), 1);
        EXPECT_STREQ(mission_name, c.Name) << c.Mission;
    }
    EXPECT_EQ(logged(), "");
    std::filesystem::remove_all("language");
    EXPECT_EQ(load_mission_name_text(1), -1);
    EXPECT_STREQ(mission_name, "");
}

// A section is headed by two numbers of two digits, [0301] for the arguments 3 and 1, and its
// lines go to the records in order. The result is 1 for a section found, 0 for one that is not in
// the text and -1 when the text cannot be read.
TEST_F(Campaigns, NetscanTextSections)
{
    const std::string text = "[0101]\r\nfirst of 1.1\r\nsecond of 1.1\r\n"
                             "[0301]\r\nfirst of 3.1\r\nsecond of 3.1\r\nthird of 3.1\r\n";
    put_archive({text_entry("NETSCAN.TXT", text)});
    netscan_objectives_count = 2;
    EXPECT_EQ(load_netscan_text_data(3, 1), 1);
    // A record holds an offset into the text buffer, not a pointer, and each line must be ended by
    // a zero there for the comparison to work.
    EXPECT_STREQ(memload_netscan_text + netscan_objectives[0].TextOffset, "first of 3.1");
    EXPECT_STREQ(memload_netscan_text + netscan_objectives[1].TextOffset, "second of 3.1");
    EXPECT_EQ(load_netscan_text_data(3, 2), 0);
    // More records than lines: the walk stops at the end of the text.
    netscan_objectives[4].TextOffset = 0;
    // The section has three lines for five records. The offset of the last record was set to 0
    // above to show that the reader leaves it alone.
    netscan_objectives_count = 5;
    EXPECT_EQ(load_netscan_text_data(3, 1), 1);
    EXPECT_STREQ(memload_netscan_text + netscan_objectives[2].TextOffset, "third of 3.1");
    EXPECT_EQ((int)netscan_objectives[4].TextOffset, 0);
    // More records than the table holds.
    netscan_objectives_count = 200;
    EXPECT_EQ(load_netscan_text_data(1, 1), 1);
    EXPECT_STREQ(memload_netscan_text + netscan_objectives[0].TextOffset, "first of 1.1");
    // SetUp does not reset this count, so it is cleared here for the tests that follow.
    netscan_objectives_count = 0;
    EXPECT_EQ(logged(), "");
    std::filesystem::remove_all("language");
    EXPECT_EQ(load_netscan_text_data(1, 1), -1);
}

// Three texts of more than 20000 bytes meet buffers of 16384. Each is cut with a log line naming
// both sizes, and one byte is kept for the terminator, leaving 16383 characters. The guard bytes
// checked in TearDown show that nothing was written past the end.
TEST_F(Campaigns, LongTextsAreCutToTheBuffers)
{
    std::string big = "[0101]\r\n" + std::string(20000, 'n');
    std::string names = "1." + std::string(20000, 'x');
    std::string city(20000, 'c');
    put_archive({text_entry("NETSCAN.TXT", big), text_entry("NAMES.TXT", names), text_entry("CITY.TXT", city)});
    netscan_objectives_count = 1;
    EXPECT_EQ(load_netscan_text_data(1, 1), 1);
    // The line starts after the 8 bytes of the "[0101]" heading and its line end, so 16375 of the
    // 16383 characters belong to it.
    EXPECT_EQ(std::strlen(memload_netscan_text + netscan_objectives[0].TextOffset), 16383u - 8);
    EXPECT_NE(logged().find("KRVN: load_netscan_text_data: Insufficient memory for netscan_text - 16384 instead of "
                            "20008"),
        std::string::npos)
        << logged();
    EXPECT_EQ(load_mission_name_text(1), 1);
    // The name is cut a second time, to the 49 characters that mission_name takes, and is in upper
    // case.
    EXPECT_EQ(std::string(mission_name), std::string(49, 'X'));
    EXPECT_NE(logged().find("KRVN: load_mission_name_text: Insufficient memory for city_prop_text - 16384 instead of "
                            "20002"),
        std::string::npos);
    num_cities = 1;
    load_city_prop_text();
    EXPECT_NE(logged().find("KRVN: load_city_prop_text: Insufficient memory for city_prop_text - 16384 instead of "
                            "20000"),
        std::string::npos);
    // The text has no line end, so all that fits becomes the first heading and nothing is left for
    // the city's own lines.
    EXPECT_EQ(std::strlen(gui_strings[404]), 16383u);
    EXPECT_STREQ(city_full_name(0), "") << "lines beyond the text are empty";
    netscan_objectives_count = 0;
}

// --- Cities.

TEST_F(Campaigns, CitiesFileTable)
{
    struct Case {
        const char *Text;
        u8 Count;
        const char *Logged;
        std::function<void()> Check;
    };
    const Case cases[] = {
        {"[common]\nCityCount = 2\n[city0]\nName = A\nCoord = 10 -20\nMapsNo = 7\nFlags = 0x40\n"
         "[city1]\nMapsNo = 1 2 3\n\n",
            2, nullptr, [] {
                EXPECT_EQ(cities[0].X, 10);
                EXPECT_EQ(cities[0].Y, -20);
                EXPECT_EQ(cities[0].MapsNo[0], 7);
                EXPECT_EQ(cities[0].MapsNo[1], 0) << "one number leaves the others 0";
                // MapNo is not in the file; it takes the first number of MapsNo.
                EXPECT_EQ(cities[0].MapNo, 7);
                EXPECT_EQ(cities[0].Flags, 0x40);
                EXPECT_EQ(cities[1].MapsNo[2], 3);
            }},
        {"[common]\nCityCount = 1\n[city0]\nCoord = 5\n\n", 1, "(line 4): Could not read \"Coord\" command parameter Y.",
            [] { EXPECT_EQ(cities[0].X, 5); }},
        {"[common]\nCityCount = 1\n[city0]\nCoord = x\nMapsNo =\nColour = 1\n\n", 1,
            "(line 4): Could not read \"Coord\" command parameter X.", [] {}},
        {"[common]\nCityCount = 2\n[city1]\nMapsNo = 4\n\n", 2, "Could not find \"[city0]\" section.",
            [] { EXPECT_EQ(cities[1].MapNo, 4); }},
        {"[city0]\nMapsNo = 4\n\n", 0, "Could not find \"[common]\" section, file skipped.", [] {}},
        {"[common]\nCityCount = 60\n[city49]\nMapsNo = 9\n\n", CITIES_MAX_COUNT,
            "\"CityCount\" of 60 is outside the 50 cities of the list; 50 are read.",
            [] { EXPECT_EQ(cities[49].MapNo, 9); }},
        {"[common]\nCityCount = -3\nTowns = 2\n\n", 0, "cities.ini(line 3): Unrecognized command.", [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        put_file("conf/cities.ini", c.Text);
        reset_log();
        load_city_data();
        // A missing city section does not lower the count. The city keeps its place in the list,
        // so later cities keep their numbers.
        EXPECT_EQ(num_cities, c.Count);
        if (c.Logged == nullptr) {
            EXPECT_EQ(logged(), "");
        } else {
            EXPECT_NE(logged().find(c.Logged), std::string::npos) << logged();
        }
        c.Check();
    }
    std::filesystem::remove("conf/cities.ini");
    reset_log();
    load_city_data();
    EXPECT_EQ(num_cities, 0);
    EXPECT_NE(logged().find("Error: KRVN: read_cities_conf_file: Could not open 'conf/cities.ini' file, cities list "
                            "empty."),
        std::string::npos);
}

TEST_F(Campaigns, CityTextsAndRewards)
{
    num_cities = 2;
    cities[0] = City{};
    cities[1] = City{};
    // A comment, an empty line, then headings; the last line has no line end.
    put_archive({text_entry("CITY.TXT", "# c\r\n\r\nName\r\nPop\r\nTax\r\nGov\r\nClimate\r\nNotes\r\n"
                                        "North\r\np1\r\np2\r\np3\r\np4\r\np5\r\nSouth\r\nq1")});
    // After the comment and the empty line come six headings, then six lines for each city: the
    // full name as property 0 and five more. The second city has just two of its lines, which
    // tests the end of the text.
    load_city_prop_text();
    // Headings are turned to upper case, while the city lines below keep their spelling.
    EXPECT_STREQ(gui_strings[404], "NAME");
    EXPECT_STREQ(gui_strings[494], "NOTES");
    EXPECT_STREQ(city_full_name(0), "North");
    EXPECT_STREQ(city_property_text(0, 5), "p5");
    EXPECT_STREQ(city_full_name(1), "South");
    EXPECT_STREQ(city_property_text(1, 1), "q1");
    EXPECT_STREQ(city_property_text(1, 2), "") << "missing lines are empty";
    EXPECT_STREQ(city_property_text(1, 5), "");
    EXPECT_STREQ(city_property_text(200, 0), "") << "bit 7";
    EXPECT_STREQ(city_property_text(2, 0), "") << "not below num_cities";
    // Properties run from 0 to 5, so 6 is the first index outside and gives an empty text.
    EXPECT_STREQ(city_property_text(0, 6), "");

    // The reward threshold.
    next_mission = 4;
    mission_list[1] = Mission{};
    mission_list[1].MapNo = 3;
    // The mission's map is the city's second one, so the match has to look beyond the first entry
    // of MapsNo.
    cities[0].MapsNo[1] = 3;
    // The cases fit a sum of 10 * Cash + Credit that counts as high from 990 on: 98 and 10 give
    // 990 and pass, 98 and 9 give 989 and do not. Either part can reach the limit without the
    // other.
    struct Reward {
        u16 Cash;
        u16 Credit;
        bool High;
    } rewards[] = {{99, 0, true}, {98, 10, true}, {98, 9, false}, {98, 0, false}, {0, 990, true}};
    for (const Reward &r : rewards) {
        mission_list[1].CashReward = r.Cash;
        cities[0].CreditReward = r.Credit;
        cities[0].Flags = 0;
        update_city_to_mission(0, 1, true, 0x01);
        // The mark passed in, 0x01, is set in both cases, and a high reward adds 0x20 to it.
        EXPECT_EQ(cities[0].Flags, r.High ? 0x21 : 0x01) << r.Cash << " " << r.Credit;
        EXPECT_EQ(is_mission_active_in_city(1, 0), r.High);
    }
    // The city was cleared at the start of the test, so this 3 was set by the update from the
    // mission's map.
    EXPECT_EQ(cities[0].MapNo, 3);
    cities[0].Flags = 0;
    update_city_to_mission(0, 1, false, 0x10);
    EXPECT_EQ(cities[0].Flags, 0x10) << "no reward test";

    // Rewards summed over the first Info rows, at most the table's 10.
    for (int i = 0; i < NETSCAN_OBJECTIVES_COUNT; i++)
        netscan_objectives[i].Reward = 7000;
    // Info is the number of rows to add: 3 * 7000 = 21000. Ten rows would give 70000, which is
    // held at 65535 instead of wrapping to 4464.
    cities[1].Info = 3;
    recount_city_credit_reward(1);
    EXPECT_EQ(cities[1].CreditReward, 21000);
    cities[1].Info = 10;
    recount_city_credit_reward(1);
    EXPECT_EQ(cities[1].CreditReward, 65535);
    cities[1].Info = 255;
    // The first row counts 100 and the nine others 1 each, so 109 means that exactly ten rows were
    // added although Info says 255.
    netscan_objectives[0].Reward = 100;
    for (int i = 1; i < NETSCAN_OBJECTIVES_COUNT; i++)
        netscan_objectives[i].Reward = 1;
    recount_city_credit_reward(1);
    EXPECT_EQ(cities[1].CreditReward, 109) << "an Info from a saved game beyond the table";
    clear_city_netscan(1);
    EXPECT_EQ(cities[1].Info, 0);
    // The records are globals that SetUp leaves as they are, so the rewards are removed here.
    for (NetscanObjective &n : netscan_objectives)
        n = NetscanObjective{};
}

// The points are chosen for the edges of the search: an empty list, a tie, and distances whose
// squares do not fit 32 bits.
TEST_F(Campaigns, ClosestCity)
{
    num_cities = 0;
    EXPECT_EQ(find_closest_city(10, 10), CITY_NONE);
    num_cities = 3;
    cities[0] = City{};
    cities[0].X = 100, cities[0].Y = 100;
    cities[1] = City{};
    cities[1].X = 100, cities[1].Y = 120;
    cities[2] = City{};
    cities[2].X = -32768, cities[2].Y = -32768;
    EXPECT_EQ(find_closest_city(100, 110), 0) << "a tie goes to the lower number";
    EXPECT_EQ(find_closest_city(100, 119), 1);
    // City 1 is 65435 and 65415 away, city 0 is 65435 on both axes. Each sum of squares is about
    // 8.56 billion, more than 32 bits hold, and city 2, 98303 away on each axis, would win if its
    // sum wrapped to a small number.
    EXPECT_EQ(find_closest_city(65535, 65535), 1) << "the far corner with no overflow of the squares";
    // City 0 has 10000 + 10000 = 20000 against 10000 + 14400 = 24400 for city 1.
    EXPECT_EQ(find_closest_city(0, 0), 0);
}

TEST_F(Campaigns, CityMarksFollowBriefChains)
{
    // Every city gets one map of its own, so a mark on a city tells which map, and so which
    // missions, led to it.
    num_cities = 3;
    for (City &c : cities)
        c = City{};
    cities[0].MapsNo[0] = cities[0].MapNo = 1;
    cities[1].MapsNo[0] = cities[1].MapNo = 2;
    cities[2].MapsNo[0] = cities[2].MapNo = 3;
    next_mission = 6;
    for (u16 i = 0; i < MISSIONS_MAX_COUNT; i++)
        mission_list[i] = Mission{};
    mission_list[1].MapNo = 1;
    mission_list[1].SpecialTrigger[0] = 2;
    mission_list[2].MapNo = 2;
    mission_list[2].SpecialTrigger[0] = 1;  // a cycle
    mission_list[3].MapNo = 3;
    mission_list[3].Flags = MisF_RemainUntilSuccess;
    mission_list[3].SpecialTrigger[0] = 200;  // outside the list
    mission_list[4].MapNo = 3;
    mission_list[4].SpecialTrigger[2] = 5;
    next_brief = 3;
    // The briefs name missions 1, 3 and 4. Mission 2 is in none of them, so city 1 can be marked
    // through mission 1's special trigger alone. Missions 1 and 2 point at each other, and the
    // walk has to end all the same.
    brief_store[0].Mission = 1;
    brief_store[1].Mission = 3;
    brief_store[2].Mission = 4;
    activate_cities(0);
    EXPECT_EQ(cities[0].Flags, 0x01);
    EXPECT_EQ(cities[1].Flags, 0x01) << "reached through the chain";
    EXPECT_EQ(cities[2].Flags, 0x10) << "mission 4's third trigger names another mission";
    EXPECT_EQ(find_mission_for_city_in_brief(0, 1), 2);
    EXPECT_EQ(find_mission_for_city_in_brief(0, 2), 0) << "the cycle ends without a find";
    activate_cities(1);
    EXPECT_EQ(cities[0].Flags, 0x01);
    EXPECT_EQ(cities[2].Flags, 0x10);
    // A bit that is no mission mark is added to show that taking the marks away leaves it in
    // place.
    cities[0].Flags |= 0x40;
    deactivate_cities();
    EXPECT_EQ(cities[0].Flags, 0x40);
    login_control.State = 5;
    activate_cities(0);
    EXPECT_EQ(cities[2].Flags, 0x01) << "a network game marks every mission";
    // A brief can name a mission outside the list. Marking the cities must survive that, and the
    // search answers 0, as it does for brief 40, which is beyond the three in use.
    brief_store[0].Mission = 250;
    login_control.State = 6;
    activate_cities(1);
    EXPECT_EQ(find_mission_for_city_in_brief(0, 0), 0);
    EXPECT_EQ(find_mission_for_city_in_brief(40, 0), 0);
    // SetUp resets next_brief but not the briefs themselves, so they are cleared here.
    for (EmailItem &b : brief_store)
        b = EmailItem{};
    next_brief = 0;
}

// --- The sample installation.

TEST_F(Campaigns, SampleInstallationReadsQuietly)
{
    std::vector<FxInstallFile> files = fx_sample_installation_files();
    // The readers tested here need these two directories alone; rfind with position 0 is a test
    // for the prefix.
    for (const FxInstallFile &f : files)
        if (f.Path.rfind("conf/", 0) == 0 || f.Path.rfind("language/", 0) == 0) {
            ASSERT_EQ(fx_write_file(".", f.Path, f.Bytes), 1);
        }
    // The short name tables of SetUp lack most names the sample may use, and unknown names would
    // be logged. They are replaced by the complete lists, from kind 1 on, each closed by a null
    // entry again.
    int k = 0;
    for (int w = 1; w < FX_WEAPON_KINDS; w++)
        weapon_names[k++] = TqNamedEnum{fx_weapon_name(w), w};
    weapon_names[k] = TqNamedEnum{nullptr, 0};
    k = 0;
    for (int m = 1; m < FX_CYBMOD_KINDS; m++)
        mod_names[k++] = TqNamedEnum{fx_cybmod_name(m), m};
    mod_names[k] = TqNamedEnum{nullptr, 0};

    // The campaigns come before the missions, because mission names are stored behind the campaign
    // strings in the pool.
    load_campaigns();
    EXPECT_EQ(selectable_campaigns_count(), 1);
    EXPECT_STREQ(campaigns[0].TextName, "SAMPLE CAMPAIGN");
    EXPECT_STREQ(current_campaign_text_mark(), "c0");
    EXPECT_EQ(campaigns[0].FirstTrigger, 1);
    EXPECT_EQ(campaigns[1].Flags, 0);

    EXPECT_EQ(load_missions(0), FX_CAMPAIGN_MISSIONS);
    EXPECT_NE(campaigns[0].StandardWeapons, 0u);
    EXPECT_NE(campaigns[0].ResearchMods, 0u);
    const Mission &m1 = mission_list[1];
    EXPECT_STREQ(m1.Name, "FIRST STEPS");
    // In bank 0 the walk to the evacuation point and two always-done
    // signals; no fail chain: the first mission waits for the player.
    EXPECT_EQ(chain_banks(m1.SuccessHead), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(used[m1.SuccessHead].Type, GAME_OBJ_DESTROY_V);
    EXPECT_EQ(chain_banks(m1.FailHead), (std::vector<int>{}));
    // The last mission's walk has the clock.
    const Mission &last = mission_list[FX_FINAL_MISSION];
    EXPECT_EQ(chain_banks(last.FailHead), (std::vector<int>{0}));
    EXPECT_EQ(used[last.FailHead].Type, GAME_OBJ_TIME);
    EXPECT_EQ(used[last.FailHead].Thing, FX_FINAL_MISSION_TURNS);
    // The quick look keeps the timers of banks 0 and 1.
    const Mission &quick = mission_list[FX_QUICK_MISSION];
    EXPECT_EQ(chain_banks(quick.SuccessHead), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(used[quick.SuccessHead].Type, GAME_OBJ_TIME);
    EXPECT_EQ(used[quick.SuccessHead].Thing, 16);
    EXPECT_EQ(m1.CashReward, FX_MISSION1_CASH / 1000);
    // ALWAYS with 16: 0xC000 for the condition and 0x10 in the low 13 bits.
    EXPECT_EQ(m1.WaitToFade, 0xC010);
    EXPECT_EQ(m1.SuccessTrigger[0], 2);
    EXPECT_EQ(m1.NetscanCount, 4);
    EXPECT_EQ(m1.SuccessID, 1);
    const Mission &m2 = mission_list[2];
    EXPECT_EQ(chain_banks(m2.FailHead), (std::vector<int>{0}));
    EXPECT_EQ(used[m2.FailHead].Thing, FX_MISSION2_TURNS);
    // Every mission but the quick look waits for the player: won by an
    // agent within two tiles (radius 8) of its evacuation point, and ended
    // by no timer but the time limits of the walks of mission 2 and the
    // last; the first has none.
    for (int missi = 1; missi < FX_CAMPAIGN_MISSIONS; missi++) {
        if (missi == FX_QUICK_MISSION)
            continue;
        const Mission &m = mission_list[missi];
        bool walk = false, timer = false;
        // Walks the chain by index until 0; k bounds it to 16 steps should the records form a
        // ring.
        for (u16 o = m.SuccessHead, k = 0; o != 0 && k < 16; o = used[o].Next, k++) {
            if (used[o].Type == GAME_OBJ_MEM_G_ARRIVES) {
                walk = true;
                EXPECT_EQ(used[o].Radius, 8) << "mission " << missi;
            }
            timer |= used[o].Type == GAME_OBJ_TIME;
        }
        // Just these two missions have a fail chain, which holds their time limit. For the others
        // the chain must be empty, so that no clock can end them.
        const bool limited = missi == 2 || missi == FX_FINAL_MISSION;
        EXPECT_TRUE(walk && !timer) << "mission " << missi;
        EXPECT_EQ(m.FailHead != 0, limited) << "mission " << missi;
    }
    EXPECT_EQ(find_mission_with_map_and_level(1, 1), 1);

    // The objectives are loaded first, because their count decides how many text lines are handed
    // out.
    load_netscan_objectives(1, 1);
    EXPECT_EQ(netscan_objectives_count, 4);
    EXPECT_EQ(load_netscan_text_data(1, 1), 1);
    EXPECT_EQ(load_mission_name_text(2), 1);
    EXPECT_STREQ(mission_name, "SECOND STEP");

    load_city_data();
    EXPECT_EQ(num_cities, FX_CITIES);
    load_city_prop_text();
    EXPECT_STREQ(city_full_name(0), "Northport");
    EXPECT_STREQ(city_property_text(2, 5), "The old wall");
    EXPECT_TRUE(mission_is_within_city(0, 1));
    // The log is compared once after all readers have run, so a line from any of them fails here.
    EXPECT_EQ(logged(), "") << "the sample reads without a line";
    netscan_objectives_count = 0;
}

// Every mission of the sample campaign has its own name in the names text,
// the one its campaign file gives; a single-mission start (no front end, so
// no text buffer of its own) reads it too.
TEST_F(Campaigns, SampleMissionsHaveTheirNamesWithoutTheFrontEnd)
{
    for (const FxInstallFile &f : fx_sample_installation_files())
        if (f.Path.rfind("conf/", 0) == 0 || f.Path.rfind("language/", 0) == 0) {
            ASSERT_EQ(fx_write_file(".", f.Path, f.Bytes), 1);
        }
    int k = 0;
    for (int w = 1; w < FX_WEAPON_KINDS; w++)
        weapon_names[k++] = TqNamedEnum{fx_weapon_name(w), w};
    weapon_names[k] = TqNamedEnum{nullptr, 0};
    k = 0;
    for (int m = 1; m < FX_CYBMOD_KINDS; m++)
        mod_names[k++] = TqNamedEnum{fx_cybmod_name(m), m};
    mod_names[k] = TqNamedEnum{nullptr, 0};
    load_campaigns();
    ASSERT_EQ(load_missions(0), FX_CAMPAIGN_MISSIONS);
    // Stands for a start without the front end. TearDown restores the pointer saved in SetUp, so
    // the null does not outlast the test.
    memload_city_prop_text = nullptr;
    for (u16 m = 1; m < next_mission; m++) {
        ASSERT_NE(mission_list[m].Name, nullptr) << m;
        EXPECT_EQ(load_mission_name_text(m), 1) << m;
        // The name read from the text is in upper case and at most 49 characters, so names in the
        // sample's campaign file must keep to both or this comparison fails.
        EXPECT_STREQ(mission_name, mission_list[m].Name) << m;
    }
    EXPECT_EQ(logged(), "");
}

// The whole start-up in a forked process, ended at its first paced wait:
// campaign 0 of the sample is read, the list stops at the missing second
// file, and nothing of it is logged.
[[noreturn]] void exit_with_campaign_list(s64)
{
    // Relative to the installation directory entered before the start, so it is the log of this
    // process and not that of the test run.
    std::string log = read_text_file("error.log");
    bool quiet = log.find("miss00") == std::string::npos && log.find("Error: ") == std::string::npos;
    bool read = selectable_campaigns_count() == 1 && campaigns[0].TextName != nullptr
        && std::string(current_campaign_text_mark()) == "c0" && campaigns[1].TextName == nullptr;
    // The exit code carries the result to the parent: 42 read and quiet, 43 read but with lines in
    // the log, 44 not read as expected. _exit leaves at once, without the exit handlers of a game
    // that is still in the middle of its start.
    _exit(read ? (quiet ? 42 : 43) : 44);
}

// Runs in the child process. The wait function is replaced before the game starts, so the first
// paced wait ends the process with the result; code 46 means that the game returned without
// reaching one.
[[noreturn]] void start_until_first_wait(const std::string &dir)
{
    enter_installation(dir);
    game_sleep_until = exit_with_campaign_list;
    run_game_main({"korvath"});
    _exit(46);
}

TEST(CampaignStartup, SampleStartReadsCampaignZeroQuietly)
{
    // In this style the child starts the test program afresh instead of going on from a fork, so
    // the game starts with globals that no earlier test has touched. The lines before EXPECT_EXIT
    // run again in that child and must bear being run twice.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("campaign_start");
    // The writer returns the number of files written; a partial installation would make the start
    // fail for the wrong reason.
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(start_until_first_wait(dir), ::testing::ExitedWithCode(42), "");
    std::filesystem::remove_all(dir);
}

} // namespace
