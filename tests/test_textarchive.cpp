// Language text archives and the string helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "campaign.h"
#include "campaign_mark.h"
#include "dirs.h"
#include "memory_table.h"
#include "options.h"
#include "fx_textarchive.h"
#include "wadfile.h"

namespace {

// Checks lookups in archives made of an ".idx" and a ".wad" file, then the helpers for entry
// names, capitals, paths and font characters. For the archive tests, SetUp makes a directory,
// write() stores the pair there as "arch", and lookups get that base path without an extension.
// TearDown removes the directory, so each test starts with no archive. The TextHelpers tests work
// on memory alone.
class TextArchive : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string base;

    void SetUp() override
    {
        // Process id plus test name keeps test programs running at the same time out of each
        // other's files.
        dir = std::filesystem::temp_directory_path()
            / ("kv_wad_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        base = (dir / "arch").string();
    }
    void TearDown() override
    {
        // With an error code passed in, a failed removal is not thrown out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A failed ASSERT here returns from this helper only; the calling test runs on.
    void write(const FxBytes &idx, const FxBytes &wad)
    {
        ASSERT_EQ(fx_write_file(dir, "arch.idx", idx), 1);
        ASSERT_EQ(fx_write_file(dir, "arch.wad", wad), 1);
    }
    static FxBytes text(const std::string &s) { return FxBytes(s.begin(), s.end()); }
};

TEST_F(TextArchive, EntriesFoundByFileName)
{
    FxTextArchive a = fx_text_archive({{"MAIL.TXT", text("mail")}, {"CITY.TXT", text("city text")},
        {"ABCDEFGH.TXT", text("twelve")}});
    write(a.Idx, a.Wad);
    char buf[64];
    u32 full = 0;
    EXPECT_EQ(load_file_wad("textdata/city.txt", base.c_str(), buf, sizeof(buf), &full), 9);
    EXPECT_EQ(std::string(buf, 9), "city text");
    EXPECT_EQ(full, 9u);
    // A 12-character name fills the field without a NUL and is still found.
    EXPECT_EQ(load_file_wad("abcdefgh.txt", base.c_str(), buf, sizeof(buf), &full), 6);
    EXPECT_EQ(std::string(buf, 6), "twelve");
    // 13 characters fail at once, leaving the buffer alone.
    std::memset(buf, '#', sizeof(buf));
    EXPECT_EQ(load_file_wad("abcdefghi.txt", base.c_str(), buf, sizeof(buf), &full), -1);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(load_file_wad("none.txt", base.c_str(), buf, sizeof(buf), &full), -1);
    EXPECT_EQ(load_file_wad("city.txt", (dir / "missing").string().c_str(), buf, sizeof(buf), &full), -1);
    // Still the filler after three failed lookups: name too long, entry absent, archive absent.
    EXPECT_EQ(buf[0], '#');
    // A short buffer gets the start of the entry and learns its full length.
    EXPECT_EQ(load_file_wad("city.txt", base.c_str(), buf, 4, &full), 4);
    EXPECT_EQ(std::string(buf, 4), "city");
    EXPECT_EQ(full, 9u);
    TqFileHandle h = open_file_from_wad("CITY.TXT", base.c_str());
    ASSERT_NE(h, LQ_FILE_INVALID);
    // The handle stands at the entry's first byte: the 4 bytes of "mail" come before it.
    EXPECT_EQ(LqFilePosition(h), 4);
    LqFileClose(h);
}

TEST_F(TextArchive, CutRowsAndEntriesPastTheEndFail)
{
    FxTextArchive a = fx_text_archive({{"A.TXT", text("aaaa")}, {"B.TXT", text("bbbb")}});
    FxBytes idx = a.Idx;
    // Losing one byte spoils only B.TXT's row; A.TXT's is whole and still loads.
    idx.resize(idx.size() - 1); // last row cut short
    write(idx, a.Wad);
    char buf[16];
    std::memset(buf, '#', sizeof(buf));
    EXPECT_EQ(load_file_wad("a.txt", base.c_str(), buf, sizeof(buf), nullptr), 4);
    EXPECT_EQ(load_file_wad("b.txt", base.c_str(), buf + 8, 8, nullptr), -1);
    EXPECT_EQ(buf[8], '#');
    // Rows naming bytes past the end of the ".wad".
    FxBytes rows;
    // 6 + 4 = 10, past the 8 bytes stored.
    fx_text_archive_row(rows, "C.TXT", 6, 4);
    // This sum overflows 32 bits: 0xFFFFFFF0 + 0x20 wraps to 0x10.
    fx_text_archive_row(rows, "D.TXT", 0xFFFFFFF0u, 0x20);
    write(rows, a.Wad);
    EXPECT_EQ(load_file_wad("c.txt", base.c_str(), buf, sizeof(buf), nullptr), -1);
    EXPECT_EQ(load_file_wad("d.txt", base.c_str(), buf, sizeof(buf), nullptr), -1);
    EXPECT_EQ(buf[0], 'a');
}

TEST_F(TextArchive, CampaignArchiveBase)
{
    ScopedCampaignTextMark mark("c0");
    char out[WAD_BASE_NAME_SIZE];
    ASSERT_EQ(wadfile_alltext_base(out, sizeof(out)), 1);
    EXPECT_EQ(std::string(out), std::string(game_dir_language) + "/alltext-c0");
}

TEST(TextHelpers, EntryNames)
{
    char out[WAD_ENTRY_NAME_LEN + 1];
    EXPECT_EQ(wadfile_format_entfile_name(out, "textdata/city.txt"), 1);
    EXPECT_STREQ(out, "CITY.TXT");
    EXPECT_EQ(wadfile_format_entfile_name(out, "a/b/abcdefgh.txt"), 1);
    EXPECT_STREQ(out, "ABCDEFGH.TXT");
    EXPECT_EQ(wadfile_format_entfile_name(out, "abcdefghi.txt"), -1);
    // The refused name still leaves its first 11 characters in the buffer, so only the result
    // tells failure.
    EXPECT_STREQ(out, "ABCDEFGHI.T");
}

TEST(TextHelpers, CapWords)
{
    // A capital is due at the start and after a space, and waits for the first letter, hence
    // "1St". Hyphen and tab start no new word.
    struct Case {
        const char *in, *out;
    } cases[] = {{"hello WORLD", "Hello World"}, {"  jean-PAUL smith", "  Jean-paul Smith"},
        {"1st place", "1St Place"}, {"", ""}, {"a\tb c", "A\tb C"}};
    for (const Case &c : cases) {
        std::string s = c.in;
        strtocapwords(s.data());
        EXPECT_EQ(s, c.out) << c.in;
    }
    std::string s = "MiXeD";
    EXPECT_EQ(std::string(strtolower(s.data())), "mixed");
}

TEST(TextHelpers, PathSegments)
{
    char out[8];
    const char *p = "DATA\\FILE.DAT";
    // The result points at the separator, not past it; a leading separator is a segment of its
    // own.
    EXPECT_EQ(extract_path_segment(p, out, sizeof(out)), p + 4);
    EXPECT_STREQ(out, "DATA");
    p = "\\ROOT";
    EXPECT_EQ(extract_path_segment(p, out, sizeof(out)), p + 1);
    EXPECT_STREQ(out, "\\");
    p = "FILE.DAT";
    // Null marks the last segment. Eight bytes hold seven characters and the NUL.
    EXPECT_EQ(extract_path_segment(p, out, sizeof(out)), nullptr);
    EXPECT_STREQ(out, "FILE.DA");
    p = "LONGDIRNAME\\X";
    // The text is cut to fit, but the result still passes all 11 characters of the name.
    EXPECT_EQ(extract_path_segment(p, out, sizeof(out)), p + 11);
    EXPECT_STREQ(out, "LONGDIR");
}

TEST(TextHelpers, FontUpperCase)
{
    // 128 and 253 are capitals already, the results for 135 and 252, so they must map to
    // themselves.
    const u8 pairs[][2] = {{'a', 'A'}, {'z', 'Z'}, {129, 154}, {135, 128}, {141, 222}, {164, 165}, {252, 253},
        {'A', 'A'}, {'0', '0'}, {128, 128}, {253, 253}, {255, 255}};
    for (const auto &pr : pairs)
        EXPECT_EQ(fontchrtoupper(pr[0]), pr[1]) << (int)pr[0];
    int changed = 0;
    for (int c = 0; c < 256; c++)
        changed += (fontCharToUpper[c] != c);
    // The total catches stray table changes the pairs miss: 26 plain letters and 34 others.
    EXPECT_EQ(changed, 26 + 34);
    // 0x81 is 129, negative where char is signed, so the table needs an unsigned index to give 154
    // (0x9A).
    char s[] = "abc\x81";
    fontstrtoupper(s);
    EXPECT_STREQ(s, "ABC\x9A");
}

} // namespace
