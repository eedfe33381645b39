// Research: the daily step of weapons and mods, its progress rules, the
// history of running totals, completion and the next choice, the scientists'
// losses and the faults of the research data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kv_log_env.h"

#include "campaign_mark.h"
#include "cybmods.h"
#include "fx_textarchive.h"
#include "game.h"
#include "lqmaths.h"
#include "menus.h"
#include "research.h"
#include "rules.h"
#include "weapon.h"

namespace {

::testing::Environment *const research_env = add_temp_dir_log_env("research");

// Weapon kind 1: 10 % a day (2560 points) for 40 hundreds of credits.
constexpr u8 KIND = 1;
// The whole daily budget of this kind in credits; its definition holds the same sum in hundreds,
// 40.
constexpr s32 KIND_FUNDING = 4000;
// A percent is 256 points, so completion stands at 25600 points and a kind at this rate needs ten
// full days.
constexpr s32 FULL_DAY = 10 * 256;

// The weapon definitions as the program started.
WeaponDef pristine_weapon_defs[WEAPON_DEFS_COUNT];

// The tests also call SetUp themselves to begin a new case, so it has to set every value a case
// may have changed, not count on a fresh process.
class ResearchDays : public ::testing::Test {
protected:
    // The copy is taken before the first test runs, because the tests write their rates and
    // funding straight into weapon_defs.
    static void SetUpTestSuite() { std::memcpy(pristine_weapon_defs, weapon_defs, sizeof(weapon_defs)); }

    void SetUp() override
    {
        std::memcpy(weapon_defs, pristine_weapon_defs, sizeof(weapon_defs));
        reset_rules_defaults();
        reset_mod_defs();
        research_clear_fault_log();
        research = Research{};
        // CurrentWeapon, the progress rows and the day counters count from 0, while weapon_defs
        // and the completed/allowed queries use the kind's own number, from 1. Kind 1 is thus
        // index 0 here and weapon_defs[1] there.
        research.CurrentWeapon = KIND - 1;
        research.CurrentMod = RESEARCH_NONE;
        research.WeaponFunding = KIND_FUNDING;
        research.ModFunding = 0;
        // Four scientists are one full group under the default rules, so with the whole budget a
        // day yields exactly FULL_DAY.
        research.Scientists = 4;
        research.NumLabs = 1;
        research.WeaponsAllowed = 1u << (KIND - 1);
        ingame.Credits = 1000000;
        ingame.Expenditure = 0;
        ingame.AutoResearch = 0;
        // With a chance of 0 no draw can kill a scientist, so a day returns 0 losses unless a test
        // raises the chance.
        daily_scientist_death_chance_permil = 0;
        refresh_equip_list = 0;
        lqSeed = 0x1234;
    }

    // Later suites in the same program get the definitions and rules back as they were; research
    // and ingame keep what the last test left.
    void TearDown() override
    {
        std::memcpy(weapon_defs, pristine_weapon_defs, sizeof(weapon_defs));
        reset_rules_defaults();
        reset_mod_defs();
    }

    // Returns the scientists lost that day, not the points gained; those are read with
    // weapon_progress().
    static s32 weapon_day() { return research_daily_progress_for_type(RsType_Weapons); }
    static u16 weapon_progress() { return research_wep_get_progress(KIND - 1); }
};

// Scientists and money follow the same rule: each further full share adds half of what the one
// before added, and a part of a share counts in proportion. Six scientists are a group and a half:
// 1 + 1/2 * 1/2 = 5/4, or 3200 points. The two factors are multiplied.
TEST_F(ResearchDays, DayProgressByScientistsAndMoney)
{
    struct Case {
        s8 Scientists;
        s32 Spent;
        s32 Points;
    };
    const Case cases[] = {
        {4, KIND_FUNDING, FULL_DAY},  // a full group: the full rate
        {8, KIND_FUNDING, FULL_DAY * 3 / 2},  // a second group: half again
        {6, KIND_FUNDING, FULL_DAY * 5 / 4},  // half a second group
        {2, KIND_FUNDING, FULL_DAY / 2},  // half a group
        {12, KIND_FUNDING, FULL_DAY * 7 / 4},  // a third group: a quarter
        {0, KIND_FUNDING, 0},
        {4, 2 * KIND_FUNDING, FULL_DAY * 3 / 2},  // twice the money: 1.5 times
        {4, KIND_FUNDING * 3 / 2, FULL_DAY * 5 / 4},
        {4, 0, 0},  // no money, no progress
        {4, KIND_FUNDING / 4, FULL_DAY / 4},
        {4, -500, 0},
    };
    for (const Case &c : cases) {
        research.Scientists = c.Scientists;
        // The second argument is the budget in hundreds of credits, as in the definitions, but the
        // third is in single credits: 40 against 4000 is the full rate.
        EXPECT_EQ(research_unkn_func_004(10, KIND_FUNDING / 100, c.Spent), c.Points)
            << int(c.Scientists) << " scientists, " << c.Spent << " credits";
    }
    // A long row of groups and of money ends below twice the rate.
    research.Scientists = 127;
    // With groups of one, 127 scientists are 127 groups. Their factor nears 2, and so does that of
    // the money against a budget of 100 credits, so the product must lie between 3 and 4 times the
    // plain rate of 255 * 256.
    scientists_per_group = 1;
    const s32 most = research_unkn_func_004(255, 1, 0x7FFFFFFF);
    EXPECT_GT(most, 255 * 256 * 3);
    EXPECT_LT(most, 255 * 256 * 4);
}

// A day is paid from the credits at hand, up to the funding set. With 2000 credits for a budget of
// 4000, half the points are made and the credits end at 0. A day without credits still counts as
// done, but one without a budget or without scientists does not, and neither costs anything.
TEST_F(ResearchDays, OneDaySpendsAndCounts)
{
    struct Case {
        const char *What;
        s32 Funding, Credits;
        s8 Scientists;
        u8 Labs;
        u16 Progress;
        s32 CreditsAfter;
        u8 DaysDone;
    };
    const Case cases[] = {
        {"full budget", KIND_FUNDING, 10000, 4, 1, FULL_DAY, 6000, 1},
        {"twice the budget", 2 * KIND_FUNDING, 10000, 4, 1, FULL_DAY * 3 / 2, 2000, 1},
        {"credits short of the budget", KIND_FUNDING, 2000, 4, 1, FULL_DAY / 2, 0, 1},
        {"no budget", 0, 10000, 4, 1, 0, 10000, 0},
        {"no credits", KIND_FUNDING, 0, 4, 1, 0, 0, 1},
        {"credits in debt", KIND_FUNDING, -3000, 4, 1, 0, -3000, 1},
        {"no scientists", KIND_FUNDING, 10000, 0, 1, 0, 10000, 0},
        {"no labs: progress, not counted", KIND_FUNDING, 10000, 4, 0, FULL_DAY, 6000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        research = Research{};
        research.CurrentWeapon = KIND - 1;
        research.CurrentMod = RESEARCH_NONE;
        research.WeaponFunding = c.Funding;
        research.Scientists = c.Scientists;
        research.NumLabs = c.Labs;
        ingame.Credits = c.Credits;
        // Starting at 100 shows that the cost is added to the expenditure: the full budget gives
        // 100 + 4000 = 4100.
        ingame.Expenditure = 100;
        // The seed is not set anew for each case, so it is read just before the day to tell
        // whether the day drew from it.
        const u32 seed = lqSeed;
        EXPECT_EQ(weapon_day(), 0);
        EXPECT_EQ(weapon_progress(), c.Progress);
        EXPECT_EQ(ingame.Credits, c.CreditsAfter);
        EXPECT_EQ(ingame.Expenditure, 100 + (c.Credits - c.CreditsAfter));
        EXPECT_EQ(research.WeaponDaysDone[KIND - 1], c.DaysDone);
        if (c.Progress == 0) {
            EXPECT_EQ(lqSeed, seed) << "a day without progress draws nothing";
        }
    }
    // With nothing under research, both types return at once with no losses.
    research = Research{};
    research.CurrentWeapon = RESEARCH_NONE;
    research.CurrentMod = RESEARCH_NONE;
    EXPECT_EQ(weapon_day(), 0);
    EXPECT_EQ(research_daily_progress_for_type(RsType_Mods), 0);
}

// One point decides: 23039 + 2560 = 25599 leaves the weapon under research, 23040 + 2560 = 25600
// completes it. A start of 65000 would wrap to 2024 in 16 bits and miss completion, so the total
// has to stop at the top instead.
TEST_F(ResearchDays, CompletionAtFullProgressAndTheNextChoice)
{
    struct Case {
        u16 Before;
        u8 Auto;
        bool Completed;
        u8 CurrentAfter;
    };
    const Case cases[] = {
        {25599 - FULL_DAY, 0, false, KIND - 1},
        {25600 - FULL_DAY, 0, true, RESEARCH_NONE},
        {25600 - FULL_DAY, 1, true, 2},  // kind 3 is the lowest allowed one left
        {65000, 1, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Before);
        // A completed weapon changes the masks and the current choice, so each case needs the
        // whole state afresh.
        SetUp();
        ingame.AutoResearch = c.Auto;
        // Kinds 1, 3 and 10 are allowed; completion takes kind 1 out and leaves the other two to
        // choose from.
        research.WeaponsAllowed = (1u << (KIND - 1)) | (1u << 2) | (1u << 9);
        research.WeaponProgress[KIND - 1][0] = c.Before;
        weapon_day();
        EXPECT_EQ(is_research_weapon_completed(KIND), c.Completed);
        EXPECT_EQ(is_research_weapon_allowed(KIND), !c.Completed);
        EXPECT_EQ(research.CurrentWeapon, c.CurrentAfter);
        EXPECT_EQ(refresh_equip_list, c.Completed ? 1 : 0);
        EXPECT_EQ(research.WeaponDaysDone[KIND - 1], c.Completed ? 0 : 1) << "a completing day is not counted";
    }
}

TEST_F(ResearchDays, HistoryKeepsTheRunningTotal)
{
    // 5 % a day: twelve days stay below completion.
    weapon_defs[KIND].ResearchPercentPerDay = 5;
    // Twelve days come to 12 * 1280 = 15360 points, well under 25600.
    const s32 step = 5 * 256;
    for (int day = 1; day <= 12; day++) {
        weapon_day();
        ASSERT_EQ(weapon_progress(), day * step) << day;
    }
    EXPECT_EQ(research.WeaponDaysDone[KIND - 1], 12);
    const u16 *entries = research.WeaponProgress[KIND - 1];
    // The history holds ten totals, oldest first. After twelve days, entry 0 is the total of day 3
    // (3840) and entry 9 that of day 12 (15360); days 1 and 2 have been shifted out.
    for (int i = 0; i < RESEARCH_HISTORY; i++)
        EXPECT_EQ(entries[i], (12 - 9 + i) * step) << "entry " << i;

    // Days that are not counted overwrite each other.
    SetUp();
    // Without a lab the day counter stays at 0, so the second day starts from the same total as
    // the first and ends at 2560, not at 5120.
    research.NumLabs = 0;
    weapon_day();
    weapon_day();
    EXPECT_EQ(weapon_progress(), FULL_DAY);
    EXPECT_EQ(research.WeaponDaysDone[KIND - 1], 0);

    // The days counter stays at its top instead of starting the history over.
    SetUp();
    // 255 is the most a byte holds. If the counter wrapped to 0, the next day would build on the
    // start of the history and lose the total in its last entry.
    research.WeaponDaysDone[KIND - 1] = 255;
    research.WeaponProgress[KIND - 1][9] = 1000;
    weapon_day();
    EXPECT_EQ(research.WeaponDaysDone[KIND - 1], 255);
    EXPECT_EQ(weapon_progress(), 1000 + FULL_DAY);
}

// The test makes the same draws beforehand and winds the seed back, so it knows the result for
// each seed. The first draw decides whether there is a loss (20 in 1000), the low bit of the
// second whether it is one or two.
TEST_F(ResearchDays, ScientistsDieByTheDraws)
{
    daily_scientist_death_chance_permil = 20;
    int seen[3] = {0, 0, 0};
    for (u32 seed = 1; seed < 400; seed++) {
        SetUp();
        // This has to follow SetUp, which puts the chance back to 0; the seed is set after it for
        // the same reason.
        daily_scientist_death_chance_permil = 20;
        research.Scientists = 9;
        lqSeed = seed;
        const u16 r1 = LqRandomAnyShort();
        const u32 after_one = lqSeed;
        const u16 r2 = LqRandomAnyShort();
        const u32 after_two = lqSeed;
        lqSeed = seed;
        const s32 expected = (r1 % 1000 < 20) ? ((r2 & 1) ? 2 : 1) : 0;
        EXPECT_EQ(weapon_day(), expected) << seed;
        EXPECT_EQ(research.Scientists, 9 - expected);
        // The seed left behind tells how many draws were made. One draw too many would shift every
        // later random result of the game.
        EXPECT_EQ(lqSeed, expected ? after_two : after_one) << "the second draw only after a hit";
        seen[expected]++;
    }
    // All three outcomes must have come up among the seeds, or the comparison above would have
    // left a case untried.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);

    // No more die than there are.
    for (u32 seed = 1;; seed++) {
        lqSeed = seed;
        const u16 r1 = LqRandomAnyShort();
        const u16 r2 = LqRandomAnyShort();
        // Looks for a seed whose draws would kill two; the loop ends with the first one found.
        if (r1 % 1000 >= 20 || !(r2 & 1))
            continue;
        SetUp();
        daily_scientist_death_chance_permil = 20;
        research.Scientists = 1;
        // The lone scientist is then a full group and the day makes progress, which it must before
        // any loss is drawn.
        scientists_per_group = 1;
        lqSeed = seed;
        // Two are drawn but one is there: the return value is the number really lost, not the
        // number drawn.
        EXPECT_EQ(weapon_day(), 1);
        EXPECT_EQ(research.Scientists, 0);
        EXPECT_EQ(weapon_day(), 0) << "without scientists no progress and no cost";
        break;
    }
}

TEST_F(ResearchDays, ModsResearchAndOpenTheNextVersion)
{
    research.CurrentWeapon = RESEARCH_NONE;
    research.ModFunding = 3000;  // mod 1: 30 hundreds of credits, 10 % a day
    research.CurrentMod = 0;
    research.ModsAllowed = 1u << 0;
    // One full day short of completion, so a single step finishes mod 1 and leads to its
    // successor.
    research.ModProgress[0][0] = 25600 - FULL_DAY;
    research_daily_progress_for_type(RsType_Mods);
    EXPECT_TRUE(is_research_cymod_completed(1));
    EXPECT_TRUE(is_research_cymod_allowed(2)) << "legs version 2 opens";
    EXPECT_EQ(research.CurrentMod, RESEARCH_NONE);
    EXPECT_EQ(ingame.Credits, 1000000 - 3000);

    struct Next {
        u8 Mod;
        u8 Opens;
    };
    // Opens is the mod that completing Mod allows, 0 for none. Both are mod numbers from 1, so
    // completing mod 2 sets bit 2 of the mask for mod 3.
    const Next nexts[] = {{2, 3}, {3, 0}, {12, 0}, {13, 0}, {16, 0}, {10, 11}};
    for (const Next &n : nexts) {
        // Clearing the mask first leaves in it just what this completion opens.
        research.ModsAllowed = 0;
        research.CurrentMod = (u8)(n.Mod - 1);
        research_current_cymod_complete();
        EXPECT_EQ(research.ModsAllowed, n.Opens ? 1u << (n.Opens - 1) : 0u) << int(n.Mod);
    }

    // The next mod: mods 1..16 only, in tech order.
    struct Choice {
        u32 Allowed;
        u8 Current, CurrentAfter;
        s32 Result;
    };
    // A choice is returned as an index from 0, and -1 means that the current one stays. To replace
    // it, an allowed mod needs a higher tech than the current mod.
    const Choice choices[] = {
        {1u << 16, RESEARCH_NONE, RESEARCH_NONE, -1},  // a 17th mod bit names no mod
        {1u << 15, RESEARCH_NONE, 15, 15},
        {1u << 1, 12, 1, 1},  // mod 13 (tech 2) gives way to mod 2 (tech 3)
        {1u << 0, 12, 12, -1},  // but not to mod 1 (tech 1)
        {0, 3, 3, -1},
    };
    for (const Choice &c : choices) {
        research.ModsAllowed = c.Allowed;
        research.CurrentMod = c.Current;
        EXPECT_EQ(research_cymod_next_type(), c.Result) << std::hex << c.Allowed;
        EXPECT_EQ(research.CurrentMod, c.CurrentAfter);
    }
    // The next weapon: kinds 1..31 in tech order.
    research.WeaponsAllowed = 1u << 31;
    research.CurrentWeapon = RESEARCH_NONE;
    EXPECT_EQ(research_wep_next_type(), -1);
    // Kind 7 is passed over because its tech 2 lies below the current weapon's 5; kind 6 with tech
    // 6 is next, returned as index 5.
    research.WeaponsAllowed = (1u << 5) | (1u << 6);  // kinds 6 (tech 6) and 7 (tech 2)
    research.CurrentWeapon = 4;  // kind 5, tech 5
    EXPECT_EQ(research_wep_next_type(), 5);
    EXPECT_EQ(research.CurrentWeapon, 5);
}

TEST_F(ResearchDays, MasksAndDonations)
{
    research.WeaponsAllowed = 0;
    research.WeaponsCompleted = 1u << 1;
    research_weapon_flags_allow((1u << 0) | (1u << 1) | (1u << 31));
    EXPECT_EQ(research.WeaponsAllowed, 1u << 0) << "kind 2 is done, kind 32 is not offered";
    // Numbers outside the range must change nothing: 0 and 33 for weapons, 17 for mods. As shifts
    // they would be -1 and 32, which are undefined for a 32-bit mask.
    research_weapon_complete(0);
    research_weapon_complete(33);
    research_cymod_complete(17);
    research_cymod_allow(17);
    EXPECT_EQ(research.WeaponsCompleted, 1u << 1);
    EXPECT_EQ(research.ModsAllowed | research.ModsCompleted, 0u);
    // Index 1 is kind 2, so completing kind 2 also ends the research under way on it.
    research.CurrentWeapon = 1;
    research_weapon_complete(2);
    EXPECT_EQ(research.CurrentWeapon, RESEARCH_NONE);

    // A donation raises the rate by 125 per mille, never past a byte.
    struct Donation {
        u8 Rate, After;
    };
    // Fractions are dropped: 10 * 1.125 = 11.25 gives 11. 250 would become 281 and is held at 255,
    // since wrapping would turn a donation into a loss.
    const Donation donations[] = {{10, 11}, {80, 90}, {250, 255}, {255, 255}};
    for (const Donation &d : donations) {
        research.CurrentWeapon = KIND - 1;
        weapon_defs[KIND].ResearchPercentPerDay = d.Rate;
        research_unkn_func_003();
        EXPECT_EQ(weapon_defs[KIND].ResearchPercentPerDay, d.After) << int(d.Rate);
    }
}

TEST_F(ResearchDays, FaultsMakeNoProgressAndLogOnce)
{
    struct Case {
        const char *What;
        // The lambdas capture nothing, so they convert to plain function pointers and work on the
        // globals that SetUp has just reset.
        void (*Arrange)();
        u8 Type;
        const char *Logged;
    };
    const Case cases[] = {
        {"no scientists per group", [] { scientists_per_group = 0; }, RsType_Weapons,
            "Scientists per group is 0; research days make no progress."},
        {"a mod without funding",
            [] {
                // The definition is indexed by the mod's number, CurrentMod from 0: both lines
                // mean mod 3.
                mod_defs[3].Funding = 0;
                research.CurrentMod = 2;
                research.ModFunding = 1000;
            },
            RsType_Mods, "The mod under research, 3, has no research funding; no progress."},
        {"a weapon without funding", [] { weapon_defs[KIND].ResearchFunding = 0; }, RsType_Weapons,
            "The weapon under research, 1, has no research funding; no progress."},
        {"a mod beyond the mods",
            [] {
                research.CurrentMod = 20;
                research.ModFunding = 1000;
            },
            RsType_Mods, "The mod under research, 21, is none of the 16; no progress."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // SetUp also clears the record of faults already logged, so each case can log its own line
        // once more.
        SetUp();
        c.Arrange();
        const size_t mark = log_mark();
        const s32 credits = ingame.Credits;
        // Two days in a row with the same fault: both make no progress, and the second must not
        // log it again.
        EXPECT_EQ(research_daily_progress_for_type(c.Type), 0);
        EXPECT_EQ(research_daily_progress_for_type(c.Type), 0);
        const std::string logged = log_since(mark);
        const size_t at = logged.find(c.Logged);
        EXPECT_NE(at, std::string::npos) << logged;
        EXPECT_EQ(logged.find(c.Logged, at + 1), std::string::npos) << "logged once";
        EXPECT_EQ(ingame.Credits, credits) << "no progress costs nothing";
        // Progress totals are unsigned, so the sum is 0 just when neither the weapon nor the mod
        // has moved.
        EXPECT_EQ(research_wep_get_progress(KIND - 1) + research_cymod_get_progress(2), 0);
    }
}

TEST_F(ResearchDays, ClampsKeepValuesInTheirFields)
{
    // A huge day is kept at 32767; the running total stops at 65535.
    weapon_defs[KIND].ResearchPercentPerDay = 255;
    weapon_defs[KIND].ResearchFunding = 1;
    scientists_per_group = 1;
    research.Scientists = 127;
    // The funding is cut to the 1000000 credits at hand, still 10000 times the budget of 100, so
    // the day's points run far past 32767.
    research.WeaponFunding = 2000000000;
    research.WeaponProgress[KIND - 1][0] = 10;
    research.WeaponsAllowed = 0;
    weapon_day();
    // The new total goes into the entry after the one it started from: 10 + 32767 = 32777, which
    // is past 25600 and completes the weapon.
    EXPECT_EQ(research.WeaponProgress[KIND - 1][1], 10 + 32767);
    EXPECT_TRUE(is_research_weapon_completed(KIND));

    SetUp();
    research.WeaponProgress[KIND - 1][9] = 65000;
    // With nine days done the last entry is in use, so storing another day shifts the history:
    // 65000 moves to entry 8, and 65000 + 32767 = 97767 is held at 65535 in entry 9.
    research.WeaponDaysDone[KIND - 1] = 9;
    research.WeaponProgress[KIND - 1][8] = 25000;  // a total that never completed
    research_wep_store_daily_progress(32767);
    EXPECT_EQ(research.WeaponProgress[KIND - 1][9], 65535);
    EXPECT_EQ(research.WeaponProgress[KIND - 1][8], 65000);

    // A count that overflowed the signed byte stays at the top.
    SetUp();
    const size_t mark = log_mark();
    // The byte -56 is what a count of 200 turns into, so a negative count is read as too many
    // scientists, not as none.
    research.Scientists = (s8)-56;
    EXPECT_EQ(research_scientists_count(), 127);
    research.Scientists = (s8)-1;
    EXPECT_EQ(research_scientists_count(), 127);
    // The second bad value, -1, must not log again: another message would move the last
    // "Scientists" past the first one.
    EXPECT_EQ(log_since(mark).find("Scientists count -56 out of range; kept at 127."), log_since(mark).rfind("Scientists"));
    research_scientists_add(10);
    EXPECT_EQ(research.Scientists, 127);
    // 127 - 200 would be -73, which would next be read as an overflow; the count stops at 0
    // instead.
    research_scientists_add(-200);
    EXPECT_EQ(research.Scientists, 0);
    research_scientists_add(5);
    EXPECT_EQ(research.Scientists, 5);
}

TEST(ScientistLoss, ReasonFromTheCampaignTexts)
{
    // The mark "c0" is also the ending of the archive's file names below, and the loader finds the
    // campaign's texts by it.
    ScopedCampaignTextMark mark("c0");
    std::filesystem::create_directories("language/eng");
    // The lines end in "\r\n", in a bare "\n" and, for the last, in nothing; none of these may
    // show up in the reason.
    const std::string lost = "First loss\r\nSecond loss, a line far longer than the sixty bytes the reason holds\r\n"
                             "Third loss\nFourth";
    FxTextArchive archive = fx_text_archive({{"LOST.TXT", FxBytes(lost.begin(), lost.end())}});
    std::ofstream("language/eng/alltext-c0.idx", std::ios::binary)
        .write((const char *)archive.Idx.data(), (std::streamsize)archive.Idx.size());
    std::ofstream("language/eng/alltext-c0.wad", std::ios::binary)
        .write((const char *)archive.Wad.data(), (std::streamsize)archive.Wad.size());
    char buf[256];
    struct Case {
        s32 Line;
        const char *Reason;
    };
    // Lines count from 0. The second is cut to 59 characters, which with the closing zero fill the
    // 60 bytes; a line past the end of the text gives an empty reason.
    const Case cases[] = {
        {0, "First loss"},
        {1, "Second loss, a line far longer than the sixty bytes the rea"},
        {2, "Third loss"},
        {3, "Fourth"},
        {9, ""},
    };
    for (const Case &c : cases) {
        load_scientist_lost_reason(c.Line, buf, sizeof(buf));
        EXPECT_STREQ(scientist_lost_reason, c.Reason) << c.Line;
    }
    // A file longer than the buffer is read as far as it holds, and logged.
    const size_t cut_mark = log_mark();
    // The first line has 10 characters and so is whole within 16 bytes, even though the rest of
    // the text is cut off.
    load_scientist_lost_reason(0, buf, 16);
    EXPECT_STREQ(scientist_lost_reason, "First loss");
    EXPECT_NE(log_since(cut_mark).find("lost.txt of " + std::to_string(lost.size()) + " bytes read to the buffer's 16"),
        std::string::npos) << log_since(cut_mark);
    const size_t whole_mark = log_mark();
    load_scientist_lost_reason(0, buf, sizeof(buf));
    EXPECT_EQ(log_since(whole_mark).find("lost.txt"), std::string::npos);
    load_scientist_lost_reason(0, buf, sizeof(buf));
    std::filesystem::remove_all("language");
    load_scientist_lost_reason(2, buf, sizeof(buf));
    EXPECT_STREQ(scientist_lost_reason, "First loss") << "a missing text keeps the reason";
}

} // namespace
