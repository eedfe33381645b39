// Cyborg mods (the mods word, the mod definitions and "cybmods.ini") and the
// rules file "rules.ini": table tests of their edge cases and faults, and the
// sample installation read through the real readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "kv_log_env.h"

#include "cybmods.h"
#include "engincam.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "hud.h"
#include "renderer.h"
#include "rules.h"
#include "weapon.h"

namespace {

::testing::Environment *const mods_env = add_temp_dir_log_env("cybmods");

// Creates the folders above the path first, since an output stream does not create them itself.
// Binary mode keeps the \r\n endings in the test texts as written on platforms that translate line
// ends, and trunc replaces an earlier file of the same name.
void write_file(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The reader's log lines for one text.
std::string read_mods(const std::string &text)
{
    // The mark is taken before the read, so the string returned holds just what this one text
    // caused to be logged, however much earlier tests logged.
    size_t mark = log_mark();
    read_cybmods_conf_text("cybmods.ini", text.data(), (s32)text.size());
    return log_since(mark);
}

// Counterpart of read_mods for the rules reader. The text is passed from memory with its length,
// so no file is opened, and "rules.ini" serves as the name the messages quote.
std::string read_rules(const std::string &text)
{
    size_t mark = log_mark();
    read_rules_text("rules.ini", text.data(), (s32)text.size());
    return log_since(mark);
}

// Packs five levels into three bits each: legs in bits 0-2, arms 3-5, chest 6-8, brain 9-11, skin
// 12-14. Bit 15 stays clear, and tests that want it set add 0x8000 themselves. word(2, 0, 1, 0, 0)
// is 2 | 1 << 6, or 0x42. Nothing is masked, so a level above 7 would spill into the next group.
u16 word(u8 legs, u8 arms, u8 chest, u8 brain, u8 skin)
{
    return (u16)(legs | arms << 3 | chest << 6 | brain << 9 | skin << 12);
}

} // namespace

// The mods word -----------------------------------------------------------------

TEST(CybMods, NumbersGroupsAndVersions)
{
    struct Case {
        u8 Mod, Group, Version;
    };
    // Mods are numbered from 1 in threes: legs 1-3, arms 4-6, chest 7-9, brain 10-12, then skin
    // with four, 13-16. Mod 9 is the third of the chest mods. Mod 16 is the awkward one, as plain
    // division, (16 - 1) / 3, gives 5 and not the skin group. The two numbers outside the range, 0
    // and 17, both come out as legs with version 0.
    const Case cases[] = {
        {0, MODGRP_LEGS, 0}, {1, MODGRP_LEGS, 1}, {3, MODGRP_LEGS, 3}, {4, MODGRP_ARMS, 1}, {9, MODGRP_CHEST, 3},
        {12, MODGRP_BRAIN, 3}, {13, MODGRP_SKIN, 1}, {16, MODGRP_SKIN, 4}, {17, MODGRP_LEGS, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Mod));
        EXPECT_EQ(cybmod_group_type(c.Mod), c.Group);
        EXPECT_EQ(cybmod_version(c.Mod), c.Version);
        // Version 0 means no mod. Both 0 and 17 yield the same group and version, so that pair
        // cannot lead back to one number and is left out of the round trip.
        if (c.Version != 0) {
            EXPECT_EQ(cybmod_type(c.Group, c.Version), c.Mod) << "back from group and version";
        }
    }
    // Skin alone has a fourth version. For brain, version 4 must give 0 and not run on into 13,
    // the first skin mod.
    EXPECT_EQ(cybmod_type(MODGRP_SKIN, 4), 16);
    EXPECT_EQ(cybmod_type(MODGRP_BRAIN, 4), 0) << "brain has three versions";
    EXPECT_EQ(cybmod_type(5, 1), 0);
}

TEST(CybMods, LevelAccessorsTouchOnlyTheirGroup)
{
    // Both tables are indexed by group number, so their order has to follow the order of the
    // fields in the word: legs, arms, chest, brain, skin.
    u8 (*const get[])(const u16 *) = {cybmod_legs_level, cybmod_arms_level, cybmod_chest_level, cybmod_brain_level,
        cybmod_skin_level};
    void (*const set[])(u16 *, u8) = {set_cybmod_legs_level, set_cybmod_arms_level, set_cybmod_chest_level,
        set_cybmod_brain_level, set_cybmod_skin_level};
    for (u8 g = 0; g < MODGRP_COUNT; g++) {
        SCOPED_TRACE(int(g));
        // Starting from all ones shows whether a setter clears a bit outside its field, bit 15
        // included. For arms (g = 1) the field mask is 0x38 and the new level 0x10, so the word
        // must become 0xFFD7.
        u16 w = 0xFFFF;
        set[g](&w, 2);
        EXPECT_EQ(w, (u16)((0xFFFF & ~(7u << (3 * g))) | (2u << (3 * g))));
        EXPECT_EQ(get[g](&w), 2);
        EXPECT_EQ(cybmod_level(&w, g), 2);
        // Starting from zero shows the opposite fault, a stray bit being set. Level 4 uses the top
        // bit of the three-bit field; for skin it gives 0x4000.
        u16 z = 0;
        set[g](&z, 4);
        EXPECT_EQ(z, (u16)(4u << (3 * g)));
    }
    u16 w = 0x7FFF;
    EXPECT_EQ(cybmod_level(&w, 5), 0) << "no such group";
}

TEST(CybMods, FittingRules)
{
    struct Case {
        const char *What;
        u16 Word;
        u8 Mod;
        bool Allowed;
    };
    // The rows pin down three rules. A limb or brain mod needs a chest and may be at most one
    // version above it: chest 1 takes legs v2 but not v3. A chest may likewise be at most one
    // version below what is fitted, so v1 fails under legs 3 while v2 passes under arms 3. Skin
    // does not depend on the chest. Refitting the same version is refused, but going down a
    // version is allowed.
    const Case cases[] = {
        {"chest v1 already fitted", word(2, 0, 1, 0, 0), 7, false},
        {"chest v2 under legs 2", word(2, 0, 1, 0, 0), 8, true},
        {"chest v3 under legs 2", word(2, 0, 1, 0, 0), 9, true},
        {"chest v1 under legs 3: two versions below", word(3, 0, 0, 0, 0), 7, false},
        {"chest v1 under brain 3", word(0, 0, 0, 3, 0), 7, false},
        {"chest v2 under arms 3", word(0, 3, 0, 0, 0), 8, true},
        {"no chest: no legs", word(0, 0, 0, 0, 0), 1, false},
        {"no chest: no arms", word(0, 0, 0, 0, 0), 4, false},
        {"no chest: no brain", word(0, 0, 0, 0, 0), 10, false},
        {"chest 1: legs v1", word(0, 0, 1, 0, 0), 1, true},
        {"chest 1: legs v2", word(0, 0, 1, 0, 0), 2, true},
        {"chest 1: legs v3", word(0, 0, 1, 0, 0), 3, false},
        {"chest 1: brain v2", word(0, 0, 1, 0, 0), 11, true},
        {"legs v2 already fitted", word(2, 0, 2, 0, 0), 2, false},
        {"chest 3: legs v1 below it", word(3, 0, 3, 0, 0), 1, true},
        {"skin v1 on none", word(0, 0, 0, 0, 0), 13, true},
        {"skin v4 fitted", word(0, 0, 0, 0, 4), 16, false},
        {"skin v3 over v4", word(0, 0, 0, 0, 4), 15, true},
        {"no mod", word(0, 0, 1, 0, 0), 0, false},
        {"beyond the mods", word(0, 0, 1, 0, 0), 17, false},
    };
    for (const Case &c : cases) {
        // The check takes a pointer to the word, so it gets a copy; comparing the copy with the
        // row afterwards proves the check is read-only.
        u16 w = c.Word;
        EXPECT_EQ(check_mod_allowed_to_flags(&w, c.Mod), c.Allowed) << c.What;
        EXPECT_EQ(w, c.Word) << c.What << ": the check changes nothing";
    }
}

TEST(CybMods, AddingMods)
{
    // Bit 15 belongs to no group and is set here to show that adding mods leaves it alone. The
    // word starts as legs 1, arms 2, chest 3; mod 5 changes nothing, mod 10 sets brain 1, mod 3
    // raises legs to 3, and the numbers 0 and 40, which name no mod, are ignored.
    u16 w = (u16)(word(1, 2, 3, 0, 0) | 0x8000);
    add_mod_to_flags(&w, 5);  // arms v2 over arms v2
    add_mod_to_flags(&w, 10);  // brain v1
    add_mod_to_flags(&w, 3);  // legs v3 replacing v1
    add_mod_to_flags(&w, 0);
    add_mod_to_flags(&w, 40);
    EXPECT_EQ(w, word(3, 2, 3, 1, 0) | 0x8000);
    // The no-replace variant reports whether it fitted the mod. Legs already hold level 3, so mod
    // 1 is refused and the level stays; skin is empty, so mod 14 goes in as skin version 2.
    EXPECT_FALSE(add_mod_to_flags_no_replace(&w, 1)) << "legs are fitted";
    EXPECT_EQ(cybmod_legs_level(&w), 3);
    EXPECT_TRUE(add_mod_to_flags_no_replace(&w, 14));
    EXPECT_EQ(cybmod_skin_level(&w), 2);
    EXPECT_FALSE(add_mod_to_flags_no_replace(&w, 0));
}

TEST(CybMods, RepairOldWordAndPreviousMod)
{
    struct Fix {
        u16 In, Out;
        bool Changed;
    };
    // A level above its group's last version falls back to 1 and is not clamped to the highest. In
    // word(3, 4, 4, 5, 5) legs 3 is valid and stays, and the other four become 1. Skin level 4 is
    // valid, as the fourth row shows. Bit 15 is cleared, and that alone counts as a change, as in
    // the first row.
    const Fix fixes[] = {
        {0x8000, 0x0000, true},
        {word(7, 0, 0, 0, 0), word(1, 0, 0, 0, 0), true},
        {word(3, 4, 4, 5, 5), word(3, 1, 1, 1, 1), true},
        {word(3, 3, 3, 3, 4), word(3, 3, 3, 3, 4), false},
        {(u16)(word(0, 0, 7, 0, 7) | 0x8000), word(0, 0, 1, 0, 1), true},
    };
    for (const Fix &f : fixes) {
        u16 w = f.In;
        EXPECT_EQ(cybmod_fix_all(&w), f.Changed) << std::hex << f.In;
        EXPECT_EQ(w, f.Out) << std::hex << f.In;
    }

    struct Old {
        u16 In, Out;
    };
    // The old word has one bit per version where the new one has a three-bit level per group: legs
    // in bits 0-2, arms 3-5, chest 6-8, brain 9-11, skin 12-15. The highest set bit of a group
    // gives its level, so 0x0010, bit 4, is arms v2. In the first row bit 15 yields skin level 4,
    // 0x4000, and is also kept, which with legs 3 makes 0xC003.
    const Old olds[] = {
        {0x8007, 0xC003},  // legs bits 0-2: level 3; bit 15: skin 4, kept
        {0x0000, 0x0000},
        {0x0001 | 0x0010 | 0x0040, word(1, 2, 1, 0, 0)},  // legs v1, arms v2, chest v1
        {0x0E00, word(0, 0, 0, 3, 0)},  // brain bits 9-11: the highest wins
        {0x1000, word(0, 0, 0, 0, 1)},
        {0x3000, word(0, 0, 0, 0, 2)},
        {0x4000, word(0, 0, 0, 0, 3)},
        {0x0180, word(0, 0, 3, 0, 0)},  // chest bits 7 and 8
    };
    for (const Old &o : olds)
        EXPECT_EQ(sanitize_cybmods_fmtver11_flags(o.In), o.Out) << std::hex << o.In;

    struct Prev {
        u32 Mask;
        u8 Mod, Out;
    };
    // Bit n - 1 of the mask stands for mod n, and the result is the highest mod in the mask
    // strictly below the given one, or 0 if there is none. Mask 0x5 holds mods 1 and 3: below 4
    // comes 3, below 3 comes 1, below 1 nothing. A start beyond the 32 bits, such as 255, still
    // ends at mod 32.
    const Prev prevs[] = {
        {0x5, 3, 1}, {0x5, 4, 3}, {0x5, 1, 0}, {0x5, 0, 0}, {0x4, 3, 0}, {0xFFFFFFFF, 255, 32}, {0x80000000, 33, 32},
        {0x8000, 17, 16},
    };
    for (const Prev &p : prevs)
        EXPECT_EQ(cybmodflags_prev_mod(p.Mask, p.Mod), p.Out) << std::hex << p.Mask << " " << int(p.Mod);
}

// "cybmods.ini" -----------------------------------------------------------------

TEST(CybModsConf, TextsAndFaults)
{
    // The count written under [common] and the number of sections that follow are separate
    // arguments, so a text can claim more or fewer mods than it holds. The body is repeated in
    // each section.
    auto sections = [](int count, int rows, const std::string &body) {
        std::string t = "[common]\nModsCount = " + std::to_string(count) + "\n";
        for (int i = 0; i < rows; i++)
            t += "[mod" + std::to_string(i) + "]\nName = M" + std::to_string(i) + "\n" + body;
        return t;
    };
    struct Case {
        const char *What;
        std::string Text;
        const char *Logged;  // expected in the log; null for a quiet read
        void (*Check)();
    };
    // Logged is looked up as a part of the log, while a null demands an empty log. The checks
    // capture nothing, which lets them be plain function pointers; they look at the global tables
    // the reader fills.
    const Case cases[] = {
        {"values", "[common]\nModsCount = 3\n[mod0]\n[mod1]\n[mod2]\nName = LEGS2\nPowerOutput = 70000\nResilience = 9\n"
                   "AdditProp = 300\nSprite = 44\nCost = 1234\nResearchFunding = 25099\nResearchPercentPerDay = 12\n",
            "cybmods.ini(line 7): Value 70000 of \"PowerOutput\" command parameter does not fit its unsigned 16-bit "
            "field; 4464 is stored.\nWarning: KRVN: read_cybmods_conf_file: cybmods.ini(line 9): Value 300 of "
            "\"AdditProp\" command parameter does not fit its unsigned 8-bit field; 44 is stored.\n",
            [] {
                const ModDef &d = mod_defs[2];
                EXPECT_EQ(d.PowerOutput, 4464) << "the low 16 bits of 70000";
                EXPECT_EQ(d.Resilience, 9);
                EXPECT_EQ(d.AdditProp, 44) << "the low byte of 300";
                EXPECT_EQ(d.Sprite, 44);
                // Money is stored in coarser units and the remainder is dropped: 1234 / 10 gives
                // 123 here, and 25099 / 100 gives 250 for the funding below.
                EXPECT_EQ(d.Cost, 123) << "tens of credits";
                EXPECT_EQ(d.Funding, 250) << "hundreds of credits";
                EXPECT_EQ(d.PercentPerDay, 12);
                EXPECT_EQ(mod_defs[1].Cost, 300) << "a section without keys keeps the row";
                EXPECT_STREQ(cybmod_codename(2), "LEGS2");
                // The names list is packed and not indexed by mod number. Mods 0 and 1 were given
                // no name, so mod 2 takes the first entry and num tells which mod it is. An entry
                // with a null name ends the list.
                EXPECT_STREQ(mod_names[0].name, "LEGS2");
                EXPECT_EQ(mod_names[0].num, 2);
                EXPECT_EQ(mod_names[1].name, nullptr);
            }},
        {"missing section logged", "[common]\nModsCount = 2\n[mod0]\n", "Could not find \"[mod1]\" section.", [] {
             // The funding of 30 is the value from the reset: a section that cannot be found is
             // logged and its row stays as it was.
             EXPECT_EQ(mod_defs[1].Funding, 30);
         }},
        {"no [common]", "[mod1]\nName = X\nCost = 5\n",
            "KRVN: read_cybmods_conf_file: cybmods.ini(line 4): Could not find \"[common]\" section, file skipped.",
            [] {
                // Without [common] there is no count to go by, so the [mod1] section is not
                // applied even though it is present: the cost stays 300, and neither the codename
                // nor the list is filled.
                EXPECT_EQ(mod_defs[1].Cost, 300);
                EXPECT_STREQ(cybmod_codename(1), "");
                EXPECT_EQ(mod_names[0].name, nullptr);
            }},
        {"count above the rows", sections(40, 20, "Cost = 70\n"),
            "ModsCount 40 is above the 17 mod rows; only 17 are read.", [] {
                // The text holds 20 sections and claims 40 mods, but the rows end at 16. The last
                // row is still read in full, 70 / 10 giving 7.
                EXPECT_EQ(mod_defs[16].Cost, 7);
                EXPECT_STREQ(cybmod_codename(16), "M16");
                EXPECT_STREQ(cybmod_codename(17), "") << "beyond the rows";
                // Row 0 stays out of the list, so mod 16 sits at entry 15 and the null end mark at
                // entry 16. The list therefore needs room for one entry more than there are listed
                // mods.
                EXPECT_EQ(mod_names[15].num, 16);
                EXPECT_EQ(mod_names[16].name, nullptr);
            }},
        {"row 0 and rows past the count stay out of the names", sections(2, 4, ""), nullptr, [] {
             // A count of 2 covers [mod0] and [mod1]; [mod2] and [mod3] are in the text but are
             // not read. Row 0 does get a codename, yet the list begins with mod 1.
             EXPECT_STREQ(cybmod_codename(0), "M0");
             EXPECT_STREQ(mod_names[0].name, "M1");
             EXPECT_EQ(mod_names[1].name, nullptr);
             EXPECT_STREQ(cybmod_codename(2), "");
         }},
        {"bad number", "[common]\nModsCount = 2\n[mod0]\n[mod1]\nCost = lots\nSprite = 0x20\n",
            "cybmods.ini(line 5): Could not read \"Cost\" command parameter.", [] {
                // A value that cannot be read costs just its own key. Cost keeps 300, and the next
                // line is still taken, with 0x20 read as hexadecimal 32.
                EXPECT_EQ(mod_defs[1].Cost, 300);
                EXPECT_EQ(mod_defs[1].Sprite, 32);
            }},
        {"bad count", "[common]\nModsCount = x\n[mod1]\nCost = 50\n",
            "cybmods.ini(line 2): Could not read \"ModsCount\" command parameter.",
            [] { EXPECT_EQ(mod_defs[1].Cost, 300); }},
        {"unknown keys", "[common]\nModsCount = 2\nColour = red\n[mod1]\nHue = 3\nCost = 50\n",
            "cybmods.ini(line 3): Unrecognized command.", [] { EXPECT_EQ(mod_defs[1].Cost, 5); }},
        {"empty name", "[common]\nModsCount = 2\n[mod0]\n[mod1]\nName =\n",
            "cybmods.ini(line 5): Couldn't read \"Name\" command parameter.",
            [] { EXPECT_EQ(mod_names[0].name, nullptr); }},
        {"long name cut to its slot", "[common]\nModsCount = 2\n[mod0]\n[mod1]\nName = ABCDEFGHIJKLMNOP\n", nullptr,
            [] { EXPECT_STREQ(cybmod_codename(1), "ABCDEFGHIJK"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from the built-in rows, which is where expected values such as a cost
        // of 300 come from. Without the reset, a cost set by one case would show up in the next.
        reset_mod_defs();
        std::string logged = read_mods(c.Text);
        if (c.Logged != nullptr)
            EXPECT_NE(logged.find(c.Logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
        c.Check();
    }
    // The tables are global, so the built-in rows are put back for the tests that run after this
    // one.
    reset_mod_defs();
}

// "rules.ini" -------------------------------------------------------------------

TEST(RulesConf, TextsAndFaults)
{
    struct Case {
        const char *What;
        std::string Text;
        const char *Logged;
        void (*Check)();
    };
    // Every section, with one line in one of them.
    auto with_line = [](const char *section, const char *line) {
        std::string t;
        for (const char *name : rules_sections) {
            t += std::string("[") + name + "]\n";
            if (std::string(name) == section)
                t += std::string(line) + "\n";
        }
        return t + "; end\n";
    };
    // A refused value leaves its variable at the default, so those rows expect the built-in
    // numbers: 127 for ZoomMin, 4 scientists per group, a death chance of 20 permil. The limits
    // show in the rows: a chance may not exceed 1000 permil, a zoom and a group size may not be 0,
    // and a size may not be negative.
    const Case cases[] = {
        {"values", "[engine]\nZoomMin = 100\nZoomMax = 300\n[scanner]\nBaseZoomFactor = 170\nUserZoomFactor = 190\n"
                   "ScaleDotsCircles = False\n[interface]\nShowTargetHealth = True\n[research]\n"
                   "DailyScientistDeathChancePermil = 5\nScientistsPerGroup = 6\nWeaponDonateResearchIncrPermil = 200\n"
                   "DailyProgressRtcMinutes = 15\n[revenue]\nPersuadedPersonWeaponsSellCostPermil = 300\n"
                   "[atmospheric]\nRainDropMaxWidth = 3\nSnowFlakeMaxSize = 4\nStarMaxSize = 5\n",
            nullptr, [] {
                EXPECT_EQ(user_zoom_min, 100);
                EXPECT_EQ(user_zoom_max, 300);
                EXPECT_EQ(SCANNER_base_zoom_factor, 170);
                EXPECT_EQ(SCANNER_user_zoom_factor, 190);
                // The words True and False are stored as 1 and 0. The default here is 1, so False
                // is the word that proves the key was read.
                EXPECT_EQ(SCANNER_scale_dots, 0);
                EXPECT_EQ(hud_show_target_health, 1);
                EXPECT_EQ(daily_scientist_death_chance_permil, 5);
                EXPECT_EQ(scientists_per_group, 6);
                EXPECT_EQ(weapon_donate_research_incr_permil, 200);
                EXPECT_EQ(research_progress_rtc_minutes, 15);
                EXPECT_EQ(persuaded_person_weapons_sell_cost_permil, 300);
                EXPECT_EQ(rain_drop_max_width, 3);
                EXPECT_EQ(snow_flake_max_size, 4);
                EXPECT_EQ(star_max_size, 5);
            }},
        {"missing section", "[engine]\nZoomMin = 120\n",
            "KRVN: read_rules_file: rules.ini(line 3): Could not find \"[scanner]\" section.", [] {
                // Sections that are found still count when others are missing: ZoomMin comes from
                // the text, while ZoomMax and the scanner factor keep their defaults.
                EXPECT_EQ(user_zoom_min, 120);
                EXPECT_EQ(user_zoom_max, 260);
                EXPECT_EQ(SCANNER_base_zoom_factor, 180);
            }},
        {"a word that is neither True nor False", with_line("scanner", "ScaleDotsCircles = Maybe"),
            "rules.ini(line 3): Could not recognize \"ScaleDotsCircles\" command parameter.",
            [] { EXPECT_EQ(SCANNER_scale_dots, 1); }},
        {"a key of another section", "[engine]\n[scanner]\n[interface]\n[research]\nZoomMin = 50\n[revenue]\n"
                                     "[atmospheric]\n",
            "rules.ini(line 5): Unrecognized command.", [] { EXPECT_EQ(user_zoom_min, 127); }},
        {"values above 65535 keep their low 16 bits",
            "[engine]\nZoomMax = 65836\n[scanner]\n[interface]\n[research]\nScientistsPerGroup = 65541\n"
            "[revenue]\n[atmospheric]\nStarMaxSize = 131079\n",
            "rules.ini(line 2): Value 65836 of \"ZoomMax\" command parameter does not fit its signed 16-bit field; 300 "
            "is stored.\nWarning: KRVN: read_rules_file: rules.ini(line 6): Value 65541 of \"ScientistsPerGroup\" "
            "command parameter does not fit its signed 16-bit field; 5 is stored.\nWarning: KRVN: read_rules_file: "
            "rules.ini(line 9): Value 131079 of \"StarMaxSize\" command parameter does not fit its signed 16-bit "
            "field; 7 is stored.\n",
            [] {
                // What is left after cutting to 16 bits is stored: 65836 - 65536 = 300, 65541 -
                // 65536 = 5 and 131079 - 2 * 65536 = 7. The range check looks at the cut value
                // too, which is why 65536 scientists per group, cut to 0, is refused in a later
                // row.
                EXPECT_EQ(user_zoom_max, 300);
                EXPECT_EQ(scientists_per_group, 5);
                EXPECT_EQ(star_max_size, 7);
            }},
        {"no scientists per group", with_line("research", "ScientistsPerGroup = 0"),
            "rules.ini(line 5): Could not read \"ScientistsPerGroup\" command parameter.",
            [] { EXPECT_EQ(scientists_per_group, 4); }},
        {"negative scientists per group", with_line("research", "ScientistsPerGroup = -3"),
            "Could not read \"ScientistsPerGroup\" command parameter.", [] { EXPECT_EQ(scientists_per_group, 4); }},
        {"65536 is 0 scientists per group", with_line("research", "ScientistsPerGroup = 65536"),
            "Could not read \"ScientistsPerGroup\" command parameter.", [] { EXPECT_EQ(scientists_per_group, 4); }},
        {"a chance above certainty", with_line("research", "DailyScientistDeathChancePermil = 1001"),
            "Could not read \"DailyScientistDeathChancePermil\" command parameter.",
            [] { EXPECT_EQ(daily_scientist_death_chance_permil, 20); }},
        {"a zoom of 0", with_line("engine", "ZoomMin = 0"), "Could not read \"ZoomMin\" command parameter.",
            [] { EXPECT_EQ(user_zoom_min, 127); }},
        {"negative sizes", with_line("atmospheric", "RainDropMaxWidth = -1"),
            "Could not read \"RainDropMaxWidth\" command parameter.", [] { EXPECT_EQ(rain_drop_max_width, 0); }},
        {"not a number", with_line("revenue", "PersuadedPersonWeaponsSellCostPermil = half"),
            "Could not read \"PersuadedPersonWeaponsSellCostPermil\" command parameter.",
            [] { EXPECT_EQ(persuaded_person_weapons_sell_cost_permil, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The rules live in globals, so each case begins from the defaults; otherwise a refused
        // key would show the value an earlier case had stored.
        reset_rules_defaults();
        std::string logged = read_rules(c.Text);
        if (c.Logged != nullptr)
            EXPECT_NE(logged.find(c.Logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
        c.Check();
    }
    reset_rules_defaults();
}

TEST(RulesConf, MissingFileRebuildsTheZoomTableWithDefaults)
{
    reset_rules_defaults();
    // Samples the zoom table at ranges 0 and 27 while it is built from the defaults, as the
    // reference for the comparison at the end.
    const s16 zoom_low = get_zoom_from_range_bloks(0), zoom_high = get_zoom_from_range_bloks(27);
    zoom_update(200, 210);
    // Stops the test if the other limits did not change the table, since finding the old value
    // again later would then prove nothing.
    ASSERT_NE(get_zoom_from_range_bloks(0), zoom_low);
    // The limits at their built-in values, the table not yet rebuilt.
    user_zoom_min = 127, user_zoom_max = 260;
    // With conf gone the reader has nothing to open. The limits already hold their defaults but
    // the table does not match them, so the values checked below can come back only if the reader
    // rebuilds the table without a file.
    std::filesystem::remove_all("conf");
    size_t mark = log_mark();
    // A missing file is logged as an error but still returns true: the game can go on with the
    // defaults.
    EXPECT_TRUE(read_rules_file());
    std::string logged = log_since(mark);
    EXPECT_NE(logged.find("Error: KRVN: read_rules_file: Could not open 'conf/rules.ini' file, rules left at default."),
        std::string::npos)
        << logged;
    EXPECT_EQ(get_zoom_from_range_bloks(0), zoom_low) << "the table is rebuilt from 127 and 260";
    EXPECT_EQ(get_zoom_from_range_bloks(27), zoom_high);
    EXPECT_EQ(research_progress_rtc_minutes, 0) << "research days stay off";
}

TEST(RulesConf, ReadsTheFileUnderConf)
{
    reset_rules_defaults();
    reset_mod_defs();
    // The value is followed by \r\n while the line above ends in a bare \n, so the number has to
    // be read correctly with a carriage return behind it. The other sections are left out on
    // purpose, to be reported as missing.
    write_file("conf/rules.ini", "[research]\nScientistsPerGroup = 7\r\n");
    write_file("conf/cybmods.ini", "[common]\r\nModsCount = 2\r\n[mod0]\r\n[mod1]\r\nName = FAST\r\nCost = 990\r\n");
    size_t mark = log_mark();
    EXPECT_TRUE(read_rules_file());
    EXPECT_TRUE(read_cybmods_conf_file());
    std::string logged = log_since(mark);
    EXPECT_EQ(scientists_per_group, 7);
    EXPECT_EQ(mod_defs[1].Cost, 99);
    EXPECT_STREQ(mod_names[0].name, "FAST");
    EXPECT_NE(logged.find("KRVN: read_rules_file: conf/rules.ini(line 3): Could not find \"[engine]\" section."),
        std::string::npos)
        << logged;
    // The section that is present must not be among those reported missing, and the complete mods
    // file must add nothing to the log.
    EXPECT_EQ(logged.find("[research]"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("cybmods.ini"), std::string::npos) << logged;

    // Now the mods file alone is taken away. Its reader also returns true and logs that it goes
    // with the defaults.
    std::filesystem::remove("conf/cybmods.ini");
    mark = log_mark();
    EXPECT_TRUE(read_cybmods_conf_file());
    EXPECT_NE(log_since(mark).find(
                  "Error: KRVN: read_cybmods_conf_file: Could not open cyb mods config file, going with defaults."),
        std::string::npos);
    std::filesystem::remove_all("conf");
    reset_rules_defaults();
    reset_mod_defs();
}

TEST(RulesConf, SampleInstallationReadsQuietly)
{
    reset_rules_defaults();
    reset_mod_defs();
    // The starting folder is kept as a full path, so the way back does not depend on where the
    // test has moved to.
    const std::string cwd = std::filesystem::current_path();
    ASSERT_GT(fx_write_sample_installation("inst"), 0);
    ASSERT_EQ(chdir("inst"), 0);
    // Values the sample does not hold must come back to it from the file.
    scientists_per_group = 9;
    // Unlike the default of 1, so that finding 1 afterwards shows the sample file set it and it
    // was not simply left over from the reset.
    SCANNER_scale_dots = 0;
    zoom_update(200, 210);
    // The log follows the working directory.
    size_t mark = log_mark();
    read_rules_file();
    read_cybmods_conf_file();
    // The new log lines have to be fetched while still inside "inst", because the log is found
    // relative to the working directory; after the chdir back, another log would be read.
    const std::string logged = log_since(mark);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(logged, "") << "the sample reads without a line";
    // Ties the sample to the reader's key table: a key added to rules_keys without a mention in
    // the sample rules text fails here under its own name.
    for (int key = 0; key < RulesK_COUNT; key++)
        EXPECT_NE(fx_rules_ini_text().find(rules_keys[key].Name), std::string::npos) << rules_keys[key].Name;
    EXPECT_EQ(scientists_per_group, 4);
    EXPECT_EQ(SCANNER_scale_dots, 1);
    EXPECT_EQ(user_zoom_min, 127);
    EXPECT_EQ(user_zoom_max, 260);
    // Listed in mod order from 1 to 16, so mod n is at index n - 1, the same shift the packed
    // names list has when each mod from 1 up is named.
    const char *const names[] = {"LEGS1", "LEGS2", "LEGS3", "ARMS1", "ARMS2", "ARMS3", "CHEST1", "CHEST2",
        "CHEST3", "BRAIN1", "BRAIN2", "BRAIN3", "SKIN1", "SKIN2", "SKIN3", "SKIN4"};
    for (int mod = 1; mod <= MOD_LAST; mod++) {
        EXPECT_STREQ(cybmod_codename((u8)mod), names[mod - 1]);
        EXPECT_EQ(mod_names[mod - 1].num, mod);
        // The sample spells out values that should equal the built-in ones. Comparing the loaded
        // row with mod_defs_default catches a sample value that has drifted, or one that changes
        // when scaled and stored.
        const ModDef &d = mod_defs[mod], &b = mod_defs_default[mod];
        EXPECT_TRUE(d.PowerOutput == b.PowerOutput && d.Resilience == b.Resilience && d.Funding == b.Funding
            && d.AdditProp == b.AdditProp && d.Sprite == b.Sprite && d.Cost == b.Cost
            && d.PercentPerDay == b.PercentPerDay)
            << "mod " << mod << " keeps its built-in values";
    }
    // With all 16 mods named, entries 0 to 15 are taken and the null end mark falls at index
    // MOD_LAST.
    EXPECT_EQ(mod_names[MOD_LAST].name, nullptr);
    std::filesystem::remove_all("inst");
    reset_mod_defs();
}
