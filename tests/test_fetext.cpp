// Interface texts: the caption list, the weapon and mod descriptions, the
// text preprocessor, the text scratch and the duration texts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign_mark.h"
#include "cybmods.h"
#include "dirs.h"
#include "fetext.h"
#include "fx_conf.h"
#include "fx_guitext.h"
#include "fx_textarchive.h"
#include "game.h"
#include "kv_log_env.h"
#include "lqscreen.h"
#include "options.h"
#include "weapon.h"

namespace {

::testing::Environment *const log_env = add_temp_dir_log_env("fetext");

std::string bytes_text(const FxBytes &b)
{
    return std::string(b.begin(), b.end());
}

// Copies by iterator range, so NUL bytes inside the text reach the file; the strings file tests
// depend on that.
FxBytes text_bytes(const std::string &s)
{
    return FxBytes(s.begin(), s.end());
}

// The code names the game knows; the descriptions are written with them.
std::string weapon_name(int kind)
{
    return weapon_codename((u16)kind);
}

std::string mod_name(int kind)
{
    return cybmod_codename((u16)kind);
}

// Gives each test a language folder of its own and configured code names. The write helpers only
// put files there; a test must still call read_strings_file or load_wep_mod_desc_text to load
// them. setup_wms skips the files and hands the text straight to the parser.
class FeText : public ::testing::Test {
protected:
    // The mark is the same "c0" that write_wms puts into its file names, so the two have to change
    // together.
    ScopedCampaignTextMark campaign_mark{"c0"};

    void SetUp() override
    {
        // The folder carries the running test's name, so files written by one test are not picked
        // up by another.
        std::snprintf(game_dir_language, sizeof(game_dir_language), "lang_%s",
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The test's own language folder starts empty (a repeat finds its files).
        std::filesystem::remove_all(game_dir_language);
        // The weapons and mods take their code names from the sample's configuration.
        const std::string weapons = fx_weapons_ini_text();
        // Has to run before the first weapon_name or mod_name call, since the description texts
        // are built from the configured code names.
        read_weapons_conf_text("conf/weapons.ini", weapons.c_str(), (s32)weapons.size());
        const std::string mods = fx_cybmods_ini_text();
        read_cybmods_conf_text("conf/cybmods.ini", mods.c_str(), (s32)mods.size());
        // A fatal failure in SetUp keeps the test body from running. Without names the texts would
        // hold empty name lines and the later checks would fail for a misleading reason.
        ASSERT_FALSE(weapon_name(1).empty()) << "the weapons give no code names";
        ASSERT_FALSE(mod_name(1).empty()) << "the mods give no code names";
    }
    void TearDown() override
    {
        // game_dir_language is global, so it is put back for tests outside this fixture.
        std::snprintf(game_dir_language, sizeof(game_dir_language), "language/eng");
    }
    void write_strings(const std::string &text)
    {
        // An ASSERT in a helper returns from the helper alone: the test is marked failed but its
        // body goes on.
        ASSERT_EQ(fx_write_file(".", std::string(game_dir_language) + "/guitext.dat", text_bytes(text)), 1);
    }
    void write_wms(const std::string &text)
    {
        // WMS.TXT is the second entry, so a loader that just took the start of the archive would
        // get the text of OBJ.TXT instead.
        FxTextArchive a = fx_text_archive({{"OBJ.TXT", text_bytes("x\r\n")}, {"WMS.TXT", text_bytes(text)}});
        ASSERT_EQ(fx_write_file(".", std::string(game_dir_language) + "/alltext-c0.idx", a.Idx), 1);
        ASSERT_EQ(fx_write_file(".", std::string(game_dir_language) + "/alltext-c0.wad", a.Wad), 1);
    }
    // Sets the descriptions up from a text given in memory.
    static void setup_wms(const std::string &text)
    {
        // One byte of the buffer is left free for a terminator. No NUL is copied here, so the
        // parser has to go by the length n.
        size_t n = std::min(text.size(), size_t(WEP_MOD_DESC_TEXT_SIZE - 1));
        std::memcpy(memload_wep_mod_desc_text, text.data(), n);
        wep_mod_desc_text_setup((u32)n);
    }
};

// Every weapon kind 1..31 and mod kind 1..16 with a description naming it.
std::string full_wms(const char *eol)
{
    std::string t = std::string("Descriptions") + eol + "[WEAPONS]" + eol;
    for (int k = 1; k <= 31; k++)
        t += weapon_name(k) + eol + "Weapon " + std::to_string(k) + "." + eol;
    t += std::string("[MODS]") + eol;
    // The mod text holds a backslash and an n, not a real line break, so it stays one line of the
    // file until the preprocessor turns the code into a newline.
    for (int k = 1; k <= 16; k++)
        t += mod_name(k) + eol + "Mod " + std::to_string(k) + ".\\nNext line" + eol;
    return t;
}

TEST_F(FeText, TwoThousandFiveHundredStringsKeepTheFirstTwoThousand)
{
    // Entries 0 to 2499, each closed by its own NUL. The listing must report failure for the 500
    // too many and still leave slots 0 to 1999 usable.
    std::string text;
    for (int i = 0; i < 2500; i++)
        text += "S" + std::to_string(i) + '\0';
    write_strings(text);
    read_strings_file();
    ASSERT_NE(gui_strings_data, nullptr);
    size_t mark = log_mark();
    EXPECT_FALSE(create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end));
    EXPECT_NE(log_since(mark).find("Error: KRVN: create_strings_list: Listing strings found more than 2000"),
        std::string::npos)
        << log_since(mark);
    EXPECT_STREQ(gui_strings[0], "S0");
    EXPECT_STREQ(gui_strings[1999], "S1999");
}

TEST_F(FeText, StringsFileWithoutFinalNulIsEndedAndEmptySlotsShareOneText)
{
    // The length is given because the literal would otherwise end at its first NUL: 3 + 2 + 5 = 10
    // bytes, with none after THREE.
    write_strings(std::string("ONE\0\0THREE", 10));
    size_t mark = log_mark();
    read_strings_file();
    ASSERT_NE(gui_strings_data, nullptr);
    // The end pointer still marks the 10 bytes of the file; the NUL that ends THREE is not
    // counted.
    EXPECT_EQ(gui_strings_data_end - gui_strings_data, 10);
    EXPECT_NE(log_since(mark).find("does not end with a NUL byte"), std::string::npos);
    ASSERT_TRUE(create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end));
    EXPECT_STREQ(gui_strings[0], "ONE");
    EXPECT_STREQ(gui_strings[1], "");
    EXPECT_STREQ(gui_strings[2], "THREE");
    ASSERT_NE(gui_strings[3], nullptr);
    EXPECT_STREQ(gui_strings[3], "");
    // Compares addresses, not contents: slots beyond the last entry point at one shared empty
    // text.
    EXPECT_EQ(gui_strings[3], gui_strings[1999]);
    // The accessor answers an index outside 0..1999 with an empty text, so callers need no range
    // check.
    EXPECT_STREQ(gui_string(-1), "");
    EXPECT_STREQ(gui_string(2000), "");
    EXPECT_STREQ(gui_string(2), "THREE");
}

TEST_F(FeText, EmptyOrMissingStringsFileLeavesEmptyCaptions)
{
    // The missing file has to come first, as write_strings creates it for the second round. The
    // log tells the two apart by size: -1 for missing, 0 for empty.
    for (bool present : {false, true}) {
        if (present)
            write_strings("");
        size_t mark = log_mark();
        read_strings_file();
        EXPECT_EQ(gui_strings_data, nullptr);
        EXPECT_EQ(gui_strings_data_end, nullptr);
        std::string want = std::string("KRVN: read_strings_file: Failed checking strings file '") + game_dir_language
            + "/guitext.dat', size=" + (present ? "0" : "-1");
        EXPECT_NE(log_since(mark).find(want), std::string::npos) << log_since(mark);
        // Called with two null pointers: it must fail, yet still put an empty text in the slots so
        // that captions can be read without a null check.
        EXPECT_FALSE(create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end));
        EXPECT_NE(log_since(mark).find("Listing strings found no text entries"), std::string::npos);
        for (int i : {0, 625, 1999}) {
            ASSERT_NE(gui_strings[i], nullptr);
            EXPECT_STREQ(gui_strings[i], "");
        }
    }
}

TEST_F(FeText, SampleStringsFillEverySlot)
{
    write_strings(bytes_text(fx_guitext_bytes(fx_guitext_strings())));
    read_strings_file();
    size_t mark = log_mark();
    ASSERT_TRUE(create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end));
    EXPECT_EQ(log_since(mark), "");
    EXPECT_STREQ(gui_strings[0], "TEXT 0");
    EXPECT_STREQ(gui_strings[1999], "TEXT 1999");
    EXPECT_STREQ(gui_strings[GUI_STRING_DAYS], "DAYS");
}

TEST_F(FeText, DescriptionsInCrLfAndBareLfLines)
{
    for (const char *eol : {"\r\n", "\n"}) {
        write_wms(full_wms(eol));
        size_t mark = log_mark();
        load_wep_mod_desc_text();
        // An empty log shows that all 47 names were recognized with both line endings, and that no
        // CR was left stuck to a name.
        EXPECT_EQ(log_since(mark), "") << "eol " << (eol[0] == '\r' ? "CR LF" : "LF");
        for (int k = 1; k <= 31; k++)
            EXPECT_EQ(std::string(weapon_description_text(k)), "Weapon " + std::to_string(k) + ".") << k;
        // The two characters of the code become a newline and the filler 0x1f, so the text keeps
        // its length.
        for (int k = 1; k <= 16; k++)
            EXPECT_EQ(std::string(cybmod_description_text(k)), "Mod " + std::to_string(k) + ".\n\x1fNext line") << k;
        // Kind 0 has no description, and 32 is the first past the last weapon; such kinds give an
        // empty text, not null.
        for (int k : {-1, 0, 32, 40})
            EXPECT_STREQ(weapon_description_text(k), "") << k;
        for (int k : {-1, 0, 17, 40})
            EXPECT_STREQ(cybmod_description_text(k), "") << k;
    }
}

TEST_F(FeText, UnknownNamesAreLoggedAndTheirDescriptionsSkipped)
{
    // Weapon 2 stands before weapon 1, so descriptions must be assigned by name and not by their
    // order in the file.
    const std::string text = "[W]\r\nNOSUCHGUN\r\nLost weapon text\r\n" + weapon_name(2) + "\r\nSecond\r\n"
        + weapon_name(1) + "\r\nFirst\r\n[M]\r\nNOSUCHMOD\r\nLost mod text\r\n" + mod_name(3) + "\r\nThird mod\r\n";
    size_t mark = log_mark();
    setup_wms(text);
    std::string log = log_since(mark);
    EXPECT_NE(log.find("KRVN: load_wep_mod_desc_text: Weapon name not recognized: \"NOSUCHGUN\""), std::string::npos)
        << log;
    EXPECT_NE(log.find("KRVN: load_wep_mod_desc_text: Cyb Mod name not recognized: \"NOSUCHMOD\""),
        std::string::npos)
        << log;
    EXPECT_STREQ(weapon_description_text(1), "First");
    EXPECT_STREQ(weapon_description_text(2), "Second");
    EXPECT_STREQ(cybmod_description_text(3), "Third mod");
    // Skipping an unknown name must drop its description line too; otherwise the lost text would
    // land on some other kind or be read as a name.
    for (int k = 0; k < WEP_MOD_DESC_WEAPON_KINDS; k++)
        EXPECT_EQ(std::string(weapon_description_text(k)).find("Lost"), std::string::npos) << k;
    for (int k = 0; k < WEP_MOD_DESC_CYBMOD_KINDS; k++) {
        EXPECT_EQ(std::string(cybmod_description_text(k)).find("Lost"), std::string::npos) << k;
        if (k != 3) {
            EXPECT_STREQ(cybmod_description_text(k), "") << k;
        }
    }
}

TEST_F(FeText, CorruptDescriptionTextsStopAtTheirEnd)
{
    const std::string w1 = weapon_name(1), m1 = mod_name(1);
    // Lines after a header are read in pairs of name and description. Two blank lines after [W]
    // make one empty pair and the weapon is still found; a single blank line shifts the pairing,
    // so the weapon's name is taken for a description and weapon 1 stays empty. A NUL ends the
    // whole text: "Cut" is kept and the [M] part behind it is not read.
    struct Case {
        std::string text;
        const char *weapon1;
        const char *mod1;
    } cases[] = {
        {"[W]\n" + w1 + "\nLast line", "Last line", ""},
        {"[W]\n" + w1, "", ""},
        {"[W]\r\n" + w1 + "\r", "", ""},
        {w1 + "\nNo header\n", "", ""},
        {"[W\n" + w1 + "\nNo closing bracket\n", "", ""},
        {"[W]", "", ""},
        {"[W]\n" + w1 + "\nCut" + std::string(1, '\0') + "here\n[M]\n" + m1 + "\nMod\n", "Cut", ""},
        {"[W]\n" + w1 + "\nGun\n[M]", "Gun", ""},
        {"[W]\n" + w1 + "\nGun\n[M]\n" + m1, "Gun", ""},
        {"[W]\n" + w1 + "\nGun\n[M]\n" + m1 + "\nMod\n[END]\n" + mod_name(2) + "\nNot read\n", "Gun", "Mod"},
        {"\n\n[W]junk\n\n\n" + w1 + "\nAfter blank lines\n", "After blank lines", ""},
        {"[W]\n\n" + w1 + "\nEmpty name first\n", "", ""},
    };
    for (const Case &c : cases) {
        // The cases share one buffer and table, so each setup must also clear the results of the
        // case before: "Last line" may not show up in the second case.
        setup_wms(c.text);
        EXPECT_STREQ(weapon_description_text(1), c.weapon1) << c.text;
        EXPECT_STREQ(cybmod_description_text(1), c.mod1) << c.text;
        EXPECT_STREQ(cybmod_description_text(2), "") << c.text;
    }
}

TEST_F(FeText, LongDescriptionFileKeepsItsStartAndReadFailureKeepsThePrevious)
{
    std::string text = "[W]\r\n" + weapon_name(1) + "\r\nKept\r\n" + weapon_name(2) + "\r\n";
    // The size is taken before the append, so the x run fills the file to exactly 40000 bytes and
    // makes up the whole description of weapon 2.
    text += std::string(40000 - text.size(), 'x');
    ASSERT_EQ(text.size(), 40000u);
    write_wms(text);
    size_t mark = log_mark();
    load_wep_mod_desc_text();
    EXPECT_NE(log_since(mark).find(
                  "KRVN: load_wep_mod_desc_text: Insufficient memory for wep_mod_desc_text - 32768 instead of 40000"),
        std::string::npos)
        << log_since(mark);
    EXPECT_STREQ(weapon_description_text(1), "Kept");
    // Of the 32768 bytes one goes to the terminator, so 32767 bytes of text stay. The description
    // runs from the first x to that cut.
    EXPECT_EQ(std::strlen(weapon_description_text(2)), 32767u - text.find("xxx"));

    // No test here writes this folder, so the read fails. The failure must leave the buffer and
    // the parsed descriptions as they were.
    std::snprintf(game_dir_language, sizeof(game_dir_language), "lang_none");
    mark = log_mark();
    load_wep_mod_desc_text();
    EXPECT_NE(log_since(mark).find("Could not read \"textdata/wms.txt\""), std::string::npos);
    EXPECT_STREQ(weapon_description_text(1), "Kept");
}

TEST_F(FeText, LoginNameInADescriptionLeavesTheNextOneWhole)
{
    // The description may grow over the lines already read, never into the
    // next pair.
    std::snprintf(login_name, sizeof(login_name), "AGENT_WITH_A_LONG_NAME");
    // Three times 22 characters is 66, while the three codes take up 6 bytes in the text, so the
    // result must be cut somewhere between.
    const std::string names = std::string(login_name) + login_name + login_name;
    size_t mark = log_mark();
    setup_wms("[W]\n" + weapon_name(1) + "\n\\l\\l\\l\n" + weapon_name(2) + "\nNext\n");
    std::string first = weapon_description_text(1);
    EXPECT_GE(first.size(), 6u);   // at least the room of the three codes
    EXPECT_LT(first.size(), names.size());
    // Checks that the cut text is a plain prefix of the full one, without fixing the exact room,
    // which depends on the length of the weapon's code name.
    EXPECT_EQ(names.compare(0, first.size(), first), 0) << first;
    EXPECT_NE(log_since(mark).find("my_preprocess_text: Text cut to"), std::string::npos);
    EXPECT_STREQ(weapon_description_text(2), "Next");
    // With room enough the whole names are kept.
    std::snprintf(login_name, sizeof(login_name), "BOB");
    // The 9 characters of the line grow to 11, which the room of the lines already read can take.
    setup_wms("[W]\n" + weapon_name(1) + "\n\\l and \\l\n" + weapon_name(2) + "\nNext\n");
    EXPECT_STREQ(weapon_description_text(1), "BOB and BOB");
    EXPECT_STREQ(weapon_description_text(2), "Next");
    login_name[0] = '\0';
}

TEST_F(FeText, PreprocessTable)
{
    // Codes are rewritten in place, with 0x1f filling the bytes left over, so only \l can change
    // the length. Colour digits become their value, as \c5 gives 0x0e 0x05 0x1f; digit 0 is
    // refused, as it would put a NUL into the text. An inserted login name is not searched for
    // codes again. Literals are split after \x1f where the next letter would be read as another
    // hex digit.
    struct Case {
        std::string in;
        const char *login;
        u32 size;   // 0: room for the text as it is
        std::string want;
    } cases[] = {
        {"A\\nB", "", 0, "A\x0a\x1f" "B"},
        {"A\\NB", "", 0, "A\x0a\x1f" "B"},
        {"end.\r\nNext", "", 0, "end. \x1fNext"},
        {"\r\nX", "", 0, "\x1f\x1fX"},
        {"a\\\\b", "", 0, "a\\\x1f" "b"},
        {"\\hHi\\H", "", 0, "\x0c\x1fHi\x0c\x1f"},
        {"\\c5red\\C9", "", 0, "\x0e\x05\x1fred\x0e\x09\x1f"},
        {"\\c0x", "", 0, "\x1f\x1f\x1fx"},
        {"\\cx", "", 0, "\x1f\x1fx"},
        {"\\c", "", 0, "\x1f\x1f"},
        {"\\q!", "", 0, "\x1f\x1f!"},
        {"ab\\", "", 0, "ab\x1f"},
        {"\x01\x09\x1e", "", 0, "\x1f\x1f\x1f"},
        {"\xe9t\xe9", "", 0, "\xe9t\xe9"},
        {"\xe9\r", "", 0, "\xe9\x1f"},
        {"Hi \\l, \\L!", "BOB", 0, "Hi BOB, BOB!"},
        {"\\l\\n", "BOB", 0, "BOB\x0a\x1f"},
        {"<\\l>", "A\\nB", 0, "<A\\nB>"},
        {"<\\l>", "", 0, "<>"},
        {"x\\ly", "LONGNAME", 8, "xLONGNA"},
        {"x\\lyz", "AB", 6, "xAByz"},
        {"x\\lyzw", "ABC", 7, "xABCyz"},
        {"x\\ly", "AB", 5, "xABy"},
        {"x\\ly", "ABC", 5, "xABC"},
        {"abcdef", "", 4, "abc"},
    };
    for (const Case &c : cases) {
        std::snprintf(login_name, sizeof(login_name), "%s", c.login);
        u32 size = c.size ? c.size : u32(c.in.size() + 64);
        // Eight bytes of '#' behind the stated size show any write past it.
        std::vector<char> buf(size + 8, '#');
        // Copies the NUL as well when it fits. For "abcdef" with size 4 the buffer gets "abcd"
        // without an end, and the function must close it itself as "abc".
        std::memcpy(buf.data(), c.in.c_str(), std::min<size_t>(c.in.size() + 1, size));
        size_t mark = log_mark();
        u32 len = my_preprocess_text(buf.data(), size);
        EXPECT_EQ(std::string(buf.data()), c.want) << c.in;
        EXPECT_EQ(len, c.want.size()) << c.in;
        for (u32 i = size; i < size + 8; i++)
            EXPECT_EQ(buf[i], '#') << c.in << " byte " << i;
        // The cut is logged when the text with the name in place of the two-character code leaves
        // no byte for the NUL. "x\lyz" with AB needs 5 - 2 + 2 = 5 of 6 bytes and fits; "x\lyzw"
        // with ABC needs 7 of 7 and is cut. A text too long without \l is shortened with no log
        // line.
        bool cut = c.size != 0 && std::string(c.in).find("\\l") != std::string::npos
            && c.in.size() - 2 + std::strlen(c.login) >= c.size;
        EXPECT_EQ(log_since(mark).find("Text cut to") != std::string::npos, cut) << c.in;
    }
    login_name[0] = '\0';
}

// One buffer holds the screen image of 64 x 32 = 2048 bytes, the text scratch right behind it and
// 16 guard bytes, all preset to 0xAA so that stray writes show.
class TextScratch : public ::testing::Test {
protected:
    static constexpr s32 W = 64, H = 32;
    static constexpr size_t GUARD = 16;
    std::vector<u8> buffer;
    s32 old_w = 0, old_h = 0;
    void SetUp() override
    {
        old_w = lqDisplay.GraphicsScreenWidth;
        old_h = lqDisplay.GraphicsScreenHeight;
        lqDisplay.GraphicsScreenWidth = W;
        lqDisplay.GraphicsScreenHeight = H;
        buffer.assign(W * H + TEXT_SCRATCH_SIZE + GUARD, 0xAA);
        back_buffer = buffer.data();
        // Comes after the screen size is set, because the reset puts the write position at width
        // times height.
        text_scratch_reset();
    }
    void TearDown() override
    {
        // The buffer dies with the fixture, so the global pointer must not outlive it.
        back_buffer = nullptr;
        lqDisplay.GraphicsScreenWidth = old_w;
        lqDisplay.GraphicsScreenHeight = old_h;
    }
};

TEST_F(TextScratch, CopiesLiveBehindTheScreenUntilTheScratchIsFull)
{
    EXPECT_EQ(text_buf_pos, W * H);
    char *a = loctext_to_gtext("first");
    char *b = loctext_to_gtext("second");
    EXPECT_EQ((u8 *)a, buffer.data() + W * H);
    // "first" takes 6 bytes with its NUL and "second" 7, so 13 bytes are used before the big text
    // below; that one's NUL is the 1 also subtracted there.
    EXPECT_EQ(b, a + 6);
    EXPECT_STREQ(a, "first");
    EXPECT_STREQ(b, "second");
    // Fill the scratch to its last byte exactly.
    std::string big(size_t(TEXT_SCRATCH_SIZE - 13 - 1), 'z');
    char *c = loctext_to_gtext(big.c_str());
    EXPECT_EQ(std::string(c), big);
    EXPECT_EQ(text_buf_pos, W * H + TEXT_SCRATCH_SIZE);
    // Past it: an empty text and one log line per frame.
    gameturn++;
    size_t mark = log_mark();
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(loctext_to_gtext("x"), "");
    // The next turn may log again. Even an empty text needs a byte for its NUL, so it counts as
    // not fitting, and the log ends up with exactly two lines for four calls.
    gameturn++;
    EXPECT_STREQ(loctext_to_gtext(""), "");
    std::string log = log_since(mark);
    size_t first = log.find("loctext_to_gtext: Text scratch full");
    ASSERT_NE(first, std::string::npos) << log;
    size_t second = log.find("loctext_to_gtext: Text scratch full", first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find("loctext_to_gtext", second + 1), std::string::npos) << log;
    for (size_t i = W * H + TEXT_SCRATCH_SIZE; i < buffer.size(); i++)
        EXPECT_EQ(buffer[i], 0xAA) << i;
    // A new frame starts empty.
    text_scratch_reset();
    EXPECT_EQ((u8 *)loctext_to_gtext("again"), buffer.data() + W * H);
}

TEST_F(TextScratch, NoBackBufferOrABadPositionGivesEmptyTexts)
{
    back_buffer = nullptr;
    // A fresh turn, so that a message already logged in the current one cannot hold back the line
    // expected here.
    gameturn++;
    size_t mark = log_mark();
    EXPECT_STREQ(loctext_to_gtext("text"), "");
    EXPECT_NE(log_since(mark).find("No text scratch"), std::string::npos);
    back_buffer = buffer.data();
    // Anything below 2048 lies in the picture; a copy made there would paint text bytes over it,
    // and a negative position would write before the buffer.
    text_buf_pos = 5;   // inside the screen image
    EXPECT_STREQ(loctext_to_gtext("text"), "");
    text_buf_pos = -100;
    EXPECT_STREQ(loctext_to_gtext("text"), "");
    for (size_t i = 0; i < buffer.size(); i++)
        ASSERT_EQ(buffer[i], 0xAA) << i;
}

TEST(DurationText, DaysAndHoursTakeTheirSingularOrPlural)
{
    // The caption table gets pointers into these local strings, so its four slots must be cleared
    // again before the test returns.
    std::string day = "DAY", days = "DAYS", hour = "HOUR", hours = "HOURS";
    gui_strings[GUI_STRING_DAY] = day.data();
    gui_strings[GUI_STRING_DAYS] = days.data();
    gui_strings[GUI_STRING_HOUR] = hour.data();
    gui_strings[GUI_STRING_HOURS] = hours.data();
    // The singular goes with exactly 1; 0, -1 and the rest take the plural.
    struct Case { s32 days; s16 hours; const char *want; } cases[] = {
        {1, 1, "1 DAY 1 HOUR"}, {2, 0, "2 DAYS 0 HOURS"}, {0, 1, "0 DAYS 1 HOUR"}, {-1, 23, "-1 DAYS 23 HOURS"},
        {123456, -1, "123456 DAYS -1 HOURS"},
    };
    char buf[40];
    for (const Case &c : cases) {
        EXPECT_EQ(snprint_dh_time_duration(buf, sizeof(buf), c.days, c.hours), (int)std::strlen(c.want));
        EXPECT_STREQ(buf, c.want);
    }
    char small[8] = "#######";
    // The limit of 6 is less than the 8 bytes of the array: 5 characters and the NUL are written,
    // and byte 6 must keep its '#'.
    snprint_dh_time_duration(small, 6, 10, 10);
    EXPECT_STREQ(small, "10 DA");
    EXPECT_EQ(small[6], '#');
    // A null caption prints as nothing, which leaves the two spaces around it side by side.
    gui_strings[GUI_STRING_DAYS] = nullptr;
    snprint_dh_time_duration(buf, sizeof(buf), 3, 1);
    EXPECT_STREQ(buf, "3  1 HOUR");
    for (int n : {GUI_STRING_DAY, GUI_STRING_HOUR, GUI_STRING_HOURS})
        gui_strings[n] = nullptr;
}

} // namespace
