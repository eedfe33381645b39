// The outro's credits from "data/people.txt" and its two texts: entries and
// groups by their "#" numbers, lists of entry numbers as bytes ended by 100,
// numbers and files out of bounds left out, nothing read or written past the
// text or the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "campaign_mark.h"
#include "dirs.h"
#include "fx_bytes.h"
#include "fx_textarchive.h"
#include "kv_log_env.h"
#include "outro_text.h"
#include "rnc_pack.h"

namespace {

::testing::Environment *const outro_env = add_temp_dir_log_env("outro_text");

std::vector<u8> list_of(s32 group)
{
    std::vector<u8> v;
    const u8 *l = dev_credits_groups[group].List;
    if (l == nullptr)
        return v;
    while (v.size() < 256 && *l != OUTRO_LIST_END)
        v.push_back(*l++);
    return v;
}

} // namespace

TEST(OutroText, PeopleTextCases)
{
    struct Case {
        const char *what;
        std::string text;
        u32 extra_room; // bytes of room past the text's end mark
        s32 groups;
        std::vector<std::vector<u8>> lists;
        const char *entry3_heading, *entry3_body;
    } cases[] = {
        {"plain", "#0 [Code][Ann] #3 [Art][Bob] [END] #0 [Team][3, 7, 12] #1 [More][0] [END]", 64, 2,
         {{3, 7, 12}, {0}}, "Art", "Bob"},
        // Entry and group numbers past the tables select nothing.
        {"numbers past the tables", "#3 [A][B] #50 [X][Y] #99999 [X][Y] [END] #1 [G][3] #20 [H][4] [END]", 64, 2,
         {{}, {3}}, "A", "B"},
        // A list keeps entry numbers only: 50..99 and numbers above 255 left out.
        {"list numbers past the entries", "[END] #0 [G][3, 55, 300, 256, 7, 49]", 64, 1, {{3, 7, 49}}, "", ""},
        // No "END" at all: the text's end ends both parts.
        {"no end marks", "#3 [A][B", 64, 0, {}, "A", "B"},
        {"entries only", "#3 [A][B] [END] #0 [G][1, 2", 64, 1, {{1, 2}}, "A", "B"},
        // The room ends the lists: what fits, then the end mark.
        {"room ends the list", "[END] #0 [G][1 2 3 4 5 6 7 8]", 4, 1, {{1, 2, 3}}, "", ""},
        {"no room for a list", "[END] #0 [G][1 2 3]", 0, 1, {{}}, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const u32 len = (u32)c.text.size(), room = len + 1 + c.extra_room;
        // The room exactly, so that the sanitizer sees any access past it.
        std::vector<u8> buf(c.text.begin(), c.text.end());
        buf.resize(room, 0xEE);
        const u32 used = people_text_setup(buf.data(), len, room);
        EXPECT_LE(used, room);
        EXPECT_EQ(dev_credits_groups_count, c.groups);
        for (size_t g = 0; g < c.lists.size(); g++)
            EXPECT_EQ(list_of((s32)g), c.lists[g]) << "group " << g;
        EXPECT_STREQ(dev_credits_desc[3].Heading, c.entry3_heading);
        EXPECT_STREQ(dev_credits_desc[3].Body, c.entry3_body);
        for (const DevCreditGroup &g : dev_credits_groups)
            if (g.List != nullptr) {
                EXPECT_GE(g.List, buf.data() + len + 1);
                EXPECT_LT(g.List, buf.data() + room);
            }
    }
    // The stored bytes of the first case: 3, 7, 12, 100 behind the text.
    std::string text = "[END] #0 [G][3, 7, 12]";
    std::vector<u8> buf(text.begin(), text.end());
    buf.resize(text.size() + 1 + 8, 0xEE);
    EXPECT_EQ(people_text_setup(buf.data(), (u32)text.size(), (u32)buf.size()), text.size() + 1 + 4);
    EXPECT_EQ(std::vector<u8>(buf.begin() + (long)text.size() + 1, buf.begin() + (long)text.size() + 5),
              (std::vector<u8>{3, 7, 12, 100}));
}

// A people file that would not fit the room is refused before it is read,
// with a log line; one that fits is read and set up.
TEST(OutroText, PeopleFileMustFitTheRoom)
{
    const std::string text = "#1 [Sound][Cy] [END] #0 [Crew][1] [END]";
    ASSERT_EQ(fx_write_file(".", "data/people.txt", FxBytes(text.begin(), text.end())), 1);
    std::vector<u8> buf(text.size(), 0xEE);
    const size_t mark = log_mark();
    EXPECT_EQ(load_people_text(buf.data(), (u32)buf.size()), 0u);
    EXPECT_EQ(buf, std::vector<u8>(text.size(), 0xEE)) << "nothing read";
    EXPECT_EQ(dev_credits_groups_count, 0);
    EXPECT_NE(log_since(mark).find("\"data/people.txt\" of 39 bytes does not fit the 39 bytes left"),
              std::string::npos)
        << log_since(mark);
    buf.assign(text.size() + 4, 0xEE);
    EXPECT_EQ(load_people_text(buf.data(), (u32)buf.size()), text.size() + 3);
    EXPECT_EQ(dev_credits_groups_count, 1);
    EXPECT_STREQ(dev_credits_desc[1].Body, "Cy");
    EXPECT_EQ(list_of(0), (std::vector<u8>{1}));
    // A missing file: no credits, no line.
    ASSERT_EQ(std::remove("data/people.txt"), 0);
    const size_t mark2 = log_mark();
    EXPECT_EQ(load_people_text(buf.data(), (u32)buf.size()), 0u);
    EXPECT_EQ(dev_credits_groups_count, 0);
    EXPECT_EQ(log_since(mark2), "");
}

// The outro text in upper case, its two texts behind the first and second ']'.
// A packed people file is measured unpacked: one whose unpacked text passes
// the room is refused, though its packed bytes would fit; one that fits is
// read and set up.
TEST(OutroText, PackedPeopleFileIsMeasuredUnpacked)
{
    std::string text = "#1 [Sound][Cy] [END] #0 [Crew][1] [END]";
    text += std::string(400, ' ');
    const std::vector<uint8_t> packed = rnc_test::rnc_pack(std::span<const uint8_t>((const uint8_t *)text.data(), text.size()));
    ASSERT_LT(packed.size() + 100, text.size()) << "the text packs small";
    ASSERT_EQ(fx_write_file(".", "data/people.txt", FxBytes(packed.begin(), packed.end())), 1);
    // The room: larger than the packed file, smaller than the text; guard
    // bytes behind it.
    const u32 room = (u32)packed.size() + 50;
    std::vector<u8> buf(room + text.size(), 0xEE);
    const size_t mark = log_mark();
    EXPECT_EQ(load_people_text(buf.data(), room), 0u);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), (u8)0xEE), (long)buf.size()) << "nothing read";
    EXPECT_EQ(dev_credits_groups_count, 0);
    EXPECT_NE(log_since(mark).find("\"data/people.txt\" of " + std::to_string(text.size()) + " bytes does not fit"),
        std::string::npos) << log_since(mark);
    buf.assign(text.size() + 4, 0xEE);
    EXPECT_GT(load_people_text(buf.data(), (u32)buf.size()), text.size());
    EXPECT_EQ(dev_credits_groups_count, 1);
    EXPECT_STREQ(dev_credits_desc[1].Body, "Cy");
    ASSERT_EQ(std::remove("data/people.txt"), 0);
}

TEST(OutroText, TwoTextsBehindTheirTags)
{
    struct Case {
        std::string text, s, z;
    } cases[] = {
        {"[one]The end.[two]Thanks", "THE END.[TWO]THANKS", "THANKS"},
        {"[one]only", "ONLY", ""},
        {"no tags", "", ""},
    };
    for (const Case &c : cases) {
        std::vector<u8> buf(c.text.begin(), c.text.end());
        buf.push_back(0xEE);
        EXPECT_EQ(outro_text_setup(buf.data(), (u32)c.text.size()), c.text.size() + 1);
        EXPECT_STREQ(outro_text_s, c.s.c_str()) << c.text;
        EXPECT_STREQ(outro_text_z, c.z.c_str()) << c.text;
    }
}

// "outtro.txt" is found in the campaign's archive under its entry name, and
// refused before it is read when the room cannot hold it.
TEST(OutroText, ArchiveTextIsFoundAndMustFitTheRoom)
{
    ScopedCampaignTextMark mark("c0");
    const std::string text = "[a]Bye.[b]Thanks";
    FxTextArchive a = fx_text_archive({{"OBJ.TXT", FxBytes(4, 'x')}, {"OUTTRO.TXT", FxBytes(text.begin(), text.end())}});
    const std::string base = std::string(game_dir_language) + "/alltext-c0";
    ASSERT_EQ(fx_write_file(".", base + ".idx", a.Idx), 1);
    ASSERT_EQ(fx_write_file(".", base + ".wad", a.Wad), 1);
    std::vector<u8> buf(text.size() + 1, 0xEE);
    EXPECT_EQ(load_outro_text(buf.data(), (u32)buf.size()), text.size() + 1);
    EXPECT_STREQ(outro_text_s, "BYE.[B]THANKS");
    EXPECT_STREQ(outro_text_z, "THANKS");
    buf.assign(text.size(), 0xEE);
    const size_t at = log_mark();
    EXPECT_EQ(load_outro_text(buf.data(), (u32)buf.size()), 0u);
    EXPECT_STREQ(outro_text_s, "");
    EXPECT_EQ(buf, std::vector<u8>(text.size(), 0xEE)) << "nothing read";
    EXPECT_NE(log_since(at).find("\"outtro.txt\" of 16 bytes does not fit the 16 bytes left"), std::string::npos)
        << log_since(at);
}
