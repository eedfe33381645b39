// Objective display: the objective texts read from the campaign's archive,
// the panel's objective line and failure text, and the debug overlay's list
// line and markers drawn through recording calls.
#include "thing_world_fixture.h"

#include <cstring>

#include "campaign.h"
#include "fx_textarchive.h"
#include "hud.h"
#include "lvobjctv.h"
#include "lvobjdisp.h"
#include "people.h"

namespace {

// Holds one string per recorded call, in call order, so comparing it checks the order of the draws
// as well as their arguments. It sits at namespace scope and outlives a test, which is why SetUp
// empties it.
std::vector<std::string> drawn;
// Returned for whichever group is asked about; it is the [7] in the overlay lines expected below.
s16 alive_count = 7;
std::vector<u16> alive_asked;

// Joins the arguments with commas: k++ yields 0 for the first one, which therefore gets no comma.
// "text" with 200, 10 and 100 becomes text(200,10,100).
std::string call_text(const char *name, std::initializer_list<int> args)
{
    std::string s = name;
    s += "(";
    int k = 0;
    for (int a : args)
        s += (k++ ? "," : "") + std::to_string(a);
    return s + ")";
}

// The lambdas are matched to the members by position, so they must follow the member order of
// ObjectiveDisplayCalls. The text entry appends the drawn string straight after the closing
// bracket.
const ObjectiveDisplayCalls recording_calls = {
    [](s16 x, s16 y, const char *text, u8 colour) {
        drawn.push_back(call_text("text", {x, y, colour}) + text);
    },
    [](s32 x, s32 y, s16 thing, u8 flag, u8 colour) {
        drawn.push_back(call_text("point", {x, y, thing, flag, colour}));
    },
    [](s32 x, AltHeight y, s32 z, s32 radius, u8 colour) {
        // call_text takes plain ints, so the height is unwrapped with raw(); an objective with Y
        // 20 shows up as 20.
        drawn.push_back(call_text("circle", {x, y.raw(), z, radius, colour}));
    },
    [](s32 sx, s32 sy, s32 x, AltHeight y, s32 z, u8 colour) {
        drawn.push_back(call_text("line", {sx, sy, x, y.raw(), z, colour}));
    },
};

// Swaps the global tables, call sets and working directory used by the display code for test-owned
// ones, and puts them back afterwards. Tests add objectives with add, draw them, then read
// scrollinfo_text or drawn.
class ObjectiveDisplay : public ThingWorld {
protected:
    // Backs game_used_objectives during a test. The fixture owns it, so TearDown clears the global
    // pointer before this storage goes away.
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    // The engine block's text region with guard bytes behind it.
    std::vector<u8> region = std::vector<u8>(OBJECTIVE_TEXT_BUF_SIZE + 64, 0xA5);
    std::filesystem::path old_cwd;
    const char *old_scroll = nullptr;

    void SetUp() override
    {
        ThingWorld::SetUp();
        game_used_objectives = used.data();
        // Slot 0 is left out: the first add returns index 1.
        next_used_objective = 1;
        objdisp_calls = recording_calls;
        // Replaces this one predicate and notes the group number it was asked for, which
        // OverlayLineNamesGroupCount checks.
        objv_preds.group_alive_count = [](u16 g) {
            alive_asked.push_back(g);
            return alive_count;
        };
        drawn.clear();
        alive_asked.clear();
        // With zero here an objective's text goes to scrollinfo_text; the overlay tests set 1 and
        // get the recorded drawing calls instead.
        byte_1C844F = 0;
        // Makes an expected colour readable as a table index: 100 is entry 0, 102 is entry 2.
        for (int i = 0; i < COLOUR_LOOKUP_LEN; i++)
            colour_lookup[i] = (u8)(100 + i);
        old_scroll = scrollinfo_text;
        old_cwd = std::filesystem::current_path();
        // write_archive puts its files below log_dir, so from here the relative path language/eng
        // leads to them.
        std::filesystem::current_path(log_dir);
        // Index 0 with a second argument of 1 restarts the list, putting draw_objectv_y back to 10
        // and dword_1C8460 to 0, so positions do not carry over between tests.
        draw_objective(0, 1);
    }

    void TearDown() override
    {
        std::filesystem::current_path(old_cwd);
        objdisp_calls = objdisp_calls_default;
        objv_preds = objv_preds_default;
        game_used_objectives = nullptr;
        engine_mem_alloc_ptr = nullptr;
        byte_1C844F = 0;
        scrollinfo_text = old_scroll;
        // The entries point into buffers owned by the finished test, so they are cleared rather
        // than left dangling.
        for (const char *&p : objective_text)
            p = nullptr;
        ThingWorld::TearDown();
    }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }

    // The campaign's archive with an objective text entry.
    void write_archive(const std::string &obj_txt)
    {
        // OBJ.TXT is the second entry, so a reader that simply took the first one would get the
        // four filler bytes.
        std::vector<FxTextEntry> entries = {{"CITY.TXT", FxBytes(4, 'c')},
            {"OBJ.TXT", FxBytes(obj_txt.begin(), obj_txt.end())}};
        FxTextArchive a = fx_text_archive(entries);
        std::string base = std::string("language/eng/alltext-") + current_campaign_text_mark();
        // ASSERT needs a function returning void and leaves only this helper, not the calling
        // test; after a failed write the test goes on and fails at its own checks.
        ASSERT_EQ(fx_write_file(log_dir, base + ".idx", a.Idx), 1);
        ASSERT_EQ(fx_write_file(log_dir, base + ".wad", a.Wad), 1);
    }

    // Takes the next slot and returns its index. The record is zeroed first, so fields not passed
    // in, such as UniqueID, are 0. Callers must stay below USED_OBJECTIVES_COUNT, as there is no
    // check here.
    u16 add(u16 type, s16 thing = 0, u8 textid = 0, u8 arg2 = 0)
    {
        u16 i = next_used_objective++;
        Objective &o = game_used_objectives[i];
        o = Objective{};
        o.Type = type;
        o.Thing = thing;
        o.TextId = textid;
        o.Arg2 = arg2;
        return i;
    }

    // Makes a person of the given group but does not link it to the other members. Call
    // build_same_type_headers after the last member, or the group walk will not find them.
    s16 member(u8 group, u32 flag = 0, s16 owner = 0)
    {
        s16 p = make_thing(TT_PERSON, 1, 40, 40);
        things[p].U.UPerson.Group = group;
        things[p].Flag = flag;
        things[p].Owner = owner;
        return p;
    }

    // Turns a null entry into "<null>", because a std::string must not be built from a null
    // pointer.
    static std::string text_of(int n) { return objective_text[n] ? objective_text[n] : "<null>"; }
};

TEST_F(ObjectiveDisplay, TextLinesNumbered)
{
    struct Row {
        const char *text;
        std::vector<std::string> lines;   // entries 1.. ; the next one is null
    };
    const Row rows[] = {
        {"ONE\r\nTWO\r\nTHREE\r\n", {"ONE", "TWO", "THREE"}},
        // A pair of LFs is one line end: the empty line takes no number.
        {"ONE\n\nTWO\n", {"ONE", "TWO"}},
        // Two CR LF pairs are two line ends: the empty line is line 2.
        {"ONE\r\n\r\nTWO", {"ONE", "", "TWO"}},
        {"ONE\rTWO\n\rTHREE\n\n\nFOUR", {"ONE", "TWO", "THREE", "", "FOUR"}},
        {"ONLY", {"ONLY"}},
        {"", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        // The entries point into this buffer, so it must be writable and outlive the checks. Its
        // size leaves one zero byte after the text, which ends a last line that has no line end,
        // such as TWO in the third row.
        std::vector<u8> buf(r.lines.empty() ? 1 : std::strlen(r.text) + 1);
        std::memcpy(buf.data(), r.text, std::strlen(r.text));
        EXPECT_EQ(split_objectives_text(buf.data(), (u32)std::strlen(r.text)), (s32)r.lines.size());
        EXPECT_EQ(objective_text[0], nullptr);
        for (size_t i = 0; i < r.lines.size(); i++)
            EXPECT_EQ(text_of((int)i + 1), r.lines[i]);
        // The first entry after the last line must be null; the display relies on that to
        // recognise a missing line number.
        EXPECT_EQ(objective_text[r.lines.size() + 1], nullptr);
    }
}

TEST_F(ObjectiveDisplay, MoreLinesThanTheTableAreCut)
{
    std::string text;
    for (int i = 1; i <= 320; i++)
        text += "L" + std::to_string(i) + "\r\n";
    std::vector<u8> buf(text.begin(), text.end());
    buf.push_back(0);
    EXPECT_EQ(split_objectives_text(buf.data(), (u32)text.size()), OBJECTIVE_TEXT_MAX - 1);
    EXPECT_EQ(text_of(1), "L1");
    EXPECT_EQ(text_of(OBJECTIVE_TEXT_MAX - 1), "L299");
    EXPECT_TRUE(logged("Objective text has more than 299 lines, cut after line 299"));
}

TEST_F(ObjectiveDisplay, TextsReadFromTheArchive)
{
    engine_mem_alloc_ptr = region.data();
    // The sample campaign's texts.
    {
        std::vector<FxTextEntry> sample = fx_sample_alltext_entries();
        ASSERT_GE(sample.size(), 1u);
        ASSERT_EQ(sample[0].Name, "OBJ.TXT");
        std::string obj(sample[0].Bytes.begin(), sample[0].Bytes.end());
        write_archive(obj);
        // The reported size is the text plus two bytes, rounded up to a multiple of four: 8190
        // gives 8192, while 8191 gives 8196.
        EXPECT_EQ(read_objectives_text(region.data()), (s32)((obj.size() + 5) & ~3u));
        EXPECT_EQ(text_of(FX_SAMPLE_OBJ_TEXT_DESTROY_CAR), "DESTROY THE CAR");
        EXPECT_EQ(load_objectives_text(), 1);
        EXPECT_EQ((const u8 *)objective_text[1], region.data());
    }
    // The region's limit: a text of 8190 bytes uses all 8192; one more byte
    // is refused before anything is read, and the table is emptied.
    struct Row {
        u32 len;
        s32 used;
        int result;
    };
    for (const Row &r : {Row{8190, 8192, 1}, Row{8191, 8196, -1}, Row{20000, 20004, -1}}) {
        SCOPED_TRACE(r.len);
        std::string obj(r.len, 'x');
        std::memcpy(obj.data(), "FIRST\r\n", 7);
        write_archive(obj);
        // Wipes what the previous row loaded, so an untouched first byte later proves that a
        // refused text was not read in at all.
        std::fill(region.begin(), region.end(), 0xA5);
        // The needed size is returned even when it exceeds the region, and load_objectives_text
        // turns that into -1.
        EXPECT_EQ(read_objectives_text(region.data()), r.used);
        EXPECT_EQ(load_objectives_text(), r.result);
        for (size_t i = OBJECTIVE_TEXT_BUF_SIZE; i < region.size(); i++)
            ASSERT_EQ(region[i], 0xA5) << i;
        if (r.result == 1) {
            EXPECT_EQ(text_of(1), "FIRST");
            EXPECT_EQ(std::strlen(objective_text[2]), r.len - 7);
        } else {
            EXPECT_EQ(region[0], 0xA5);
            EXPECT_EQ(objective_text[1], nullptr);
        }
    }
    EXPECT_TRUE(logged("KRVN: load_objectives_text: Objective text exceeded assigned max size."));
    // No entry, and an empty one.
    std::filesystem::remove_all(log_dir / "language");
    // A missing entry gives size 0 here, and loading treats that as a failed read.
    EXPECT_EQ(read_objectives_text(region.data()), 0);
    EXPECT_EQ(load_objectives_text(), -1);
    EXPECT_TRUE(logged("KRVN: load_objectives_text: Objective text read failed."));
    write_archive("");
    EXPECT_EQ(load_objectives_text(), -1);
    // No engine block.
    write_archive("A\r\n");
    // The archive just written is valid, so only the missing block can cause this failure. The
    // table must end up empty here too.
    engine_mem_alloc_ptr = nullptr;
    EXPECT_EQ(load_objectives_text(), -1);
    EXPECT_EQ(objective_text[1], nullptr);
}

// A TextId that names an existing line wins over the kind's own text, even for a kind out of
// range: 0xFFFF with TextId 2 shows TWO. TextId 0 means that no line was chosen.
TEST_F(ObjectiveDisplay, PanelTextAndListState)
{
    std::string obj = "ONE\r\nTWO\r\nTHREE\r\nFOUR\r\nFIVE\r\n";
    std::vector<u8> buf(obj.begin(), obj.end());
    buf.push_back(0);
    split_objectives_text(buf.data(), (u32)obj.size());
    struct Row {
        u16 type;
        u8 textid;
        const char *shown;
    };
    const Row rows[] = {
        {GAME_OBJ_P_DEAD, 0, "ASSASSINATE"},
        {GAME_OBJ_P_DEAD, 5, "FIVE"},
        // A line the texts do not have: the kind's own text.
        {GAME_OBJ_PROTECT_G, 6, "PROTECT GROUP"},
        {GAME_OBJ_PROTECT_G, 255, "PROTECT GROUP"},
        {GAME_OBJ_ITEM_ARRIVES, 0, "BRING TO LOCATION"},
        // Kinds past the table's named rows show as kind 0.
        {GAME_OBJ_TYPES_COUNT, 0, "DO NOTHING"},
        {40, 0, "DO NOTHING"},
        {0xFFFF, 2, "TWO"},
    };
    EXPECT_EQ(draw_objectv_x, 200);
    EXPECT_EQ(draw_objectv_y, 10);
    int shown = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.shown);
        draw_objective(add(r.type, 1, r.textid), 0);
        shown++;
        ASSERT_NE(scrollinfo_text, nullptr);
        EXPECT_STREQ(scrollinfo_text, r.shown);
        // Each objective shown moves the list down 8 and counts one step, so after the eight rows
        // y is 74.
        EXPECT_EQ(draw_objectv_y, 10 + 8 * shown);
        EXPECT_EQ(dword_1C8460, shown);
    }
    // Panel mode sets only the text and position; it makes no drawing call.
    EXPECT_TRUE(drawn.empty());
    // An index past the used objectives shows nothing.
    draw_objective(next_used_objective, 0);
    EXPECT_EQ(dword_1C8460, shown);
    draw_objective(0, 1);
    EXPECT_EQ(draw_objectv_y, 10);
    EXPECT_EQ(dword_1C8460, 0);
}

TEST_F(ObjectiveDisplay, FailureText)
{
    std::string obj = "ONE\r\nTWO\r\nTHREE\r\n";
    std::vector<u8> buf(obj.begin(), obj.end());
    buf.push_back(0);
    split_objectives_text(buf.data(), (u32)obj.size());
    scrollinfo_text = "BEFORE";
    // Ids below 1, the null entry after the last line, the table's last entry and the index just
    // past the table must each return 0 and leave the current text alone.
    for (s16 id : {0, -4, 4, 299, 300}) {
        ingame.FailedObjectiveText = id;
        EXPECT_EQ(screen_objective_text_set_failed(), 0) << id;
        EXPECT_STREQ(scrollinfo_text, "BEFORE");
    }
    ingame.FailedObjectiveText = 3;
    EXPECT_EQ(screen_objective_text_set_failed(), 1);
    EXPECT_STREQ(scrollinfo_text, "THREE");
}

TEST_F(ObjectiveDisplay, OverlayLineNamesGroupCount)
{
    byte_1C844F = 1;
    scrollinfo_text = "BEFORE";
    struct Row {
        s16 thing;
        u16 group_asked;
    };
    // Only group numbers below 32 are passed on; 40, -5 and 32 are counted as group 0, while the
    // printed line still shows the objective's own number.
    for (const Row &r : {Row{40, 0}, Row{-5, 0}, Row{31, 31}, Row{32, 0}}) {
        drawn.clear();
        alive_asked.clear();
        draw_objective(0, 1);
        Objective &o = game_used_objectives[add(GAME_OBJ_TIME, r.thing)];
        o.UniqueID = 77;
        gameturn = 4;
        draw_objective(next_used_objective - 1, 0);
        ASSERT_EQ(alive_asked.size(), 1u);
        EXPECT_EQ(alive_asked[0], r.group_asked);
        ASSERT_EQ(drawn.size(), 1u);
        char want[96];
        // The name is right-aligned in 20 columns, so GAME_OBJ_TIME, 13 characters long, gets
        // seven extra spaces before it.
        std::snprintf(want, sizeof(want), "text(200,10,100)[7] %20s t %d id 77", "GAME_OBJ_TIME", r.thing);
        EXPECT_EQ(drawn[0], want);
    }
    // Colour: the list step's entry on turns with bit 0x4, else white.
    drawn.clear();
    gameturn = 3;
    draw_objective(add(GAME_OBJ_TIME, 1), 0);
    ASSERT_EQ(drawn.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks place and colour and leaves
    // the rest of the line open.
    EXPECT_EQ(drawn[0].rfind("text(200,18,101)", 0), 0u) << drawn[0];
    // 12 has bit 0x4 set. This is the third line since the restart, step 2, so the colour is 100 +
    // 2 and y is 10 + 2 * 8.
    gameturn = 12;
    draw_objective(add(40, 1), 0);
    char want[96];
    std::snprintf(want, sizeof(want), "text(200,26,102)[7] %20s t 1 id 0", "GAME_OBJ_NONE");
    EXPECT_EQ(drawn.back(), want);
    EXPECT_STREQ(scrollinfo_text, "BEFORE");
}

TEST_F(ObjectiveDisplay, OverlayMarkers)
{
    byte_1C844F = 1;
    gameturn = 0;
    // Group 3: living, destroyed, persuaded by the player's group, persuaded
    // by someone else, persuaded by the person the objective names.
    s16 agent = member(1);
    // Makes agent the local player's person, so a persuaded member owned by agent counts as
    // persuaded by the player.
    players[0].ControlledThing[0] = (u32)agent;
    local_player_no = 0;
    s16 stranger = member(9);
    s16 living = member(3);
    s16 dead = member(3, TngF_Destroyed);
    s16 by_player = member(3, TngF_Persuaded, agent);
    s16 by_stranger = member(3, TngF_Persuaded, stranger);
    // Has an owner but no persuaded flag; this tells apart the kinds that look at the flag from
    // GAME_OBJ_P_PERS_G, which leaves this member out.
    s16 owned_alive = member(3, 0, stranger);
    // Must follow the last member call: it links group 3 in the order the expected marks use.
    build_same_type_headers();

    // Points start 10 left of the text, at the y and colour of their list step.
    auto pt = [](s16 thing, int y = 10, int colour = 100) { return call_text("point", {190, y, thing, 0, colour}); };
    // The objective's Radius is in units of 64, so 5 is drawn as 320.
    const std::string circle = call_text("circle", {100, 20, 300, 5 * 64, 102});
    const std::string line = call_text("line", {190, 10, 100, 20, 300, 100});
    struct Row {
        u16 type;
        std::vector<std::string> marks;
        s16 y_after;   // draw_objectv_y after the objective
    };
    // Each kind marks what is still to be done. ALL_G_DEAD skips only the destroyed member,
    // PERSUADE_ALL_G skips only the persuaded ones, and PKILL_ALL_G skips the destroyed one and
    // the one the player persuaded. ALL_G_USE_V marks the whole group, then the vehicle on a
    // second list step, hence y 18, colour 101 and an end at 26.
    const Row rows[] = {
        {GAME_OBJ_P_DEAD, {pt(3)}, 18},
        {GAME_OBJ_DESTROY_V, {pt(3)}, 18},
        {GAME_OBJ_ALL_G_DEAD, {pt(living), pt(by_player), pt(by_stranger), pt(owned_alive)}, 18},
        {GAME_OBJ_MEM_G_ARRIVES, {circle, line}, 18},
        {GAME_OBJ_V_ARRIVES, {pt(3), circle, line}, 18},
        {GAME_OBJ_PERSUADE_ALL_G, {pt(living), pt(dead), pt(owned_alive)}, 18},
        {GAME_OBJ_PKILL_ALL_G, {pt(living), pt(by_stranger), pt(owned_alive)}, 26},
        {GAME_OBJ_P_PERS_G, {pt(living)}, 18},
        {GAME_OBJ_ALL_G_USE_V, {pt(living), pt(dead), pt(by_player), pt(by_stranger), pt(owned_alive), pt(3, 18, 101)}, 26},
        {GAME_OBJ_TIME, {}, 18},
        {GAME_OBJ_TYPES_COUNT, {}, 18},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(objective_type_name(r.type));
        draw_objective(0, 1);
        drawn.clear();
        // The 3 is a thing index or a group number depending on the kind. The last argument lands
        // in Arg2, which for GAME_OBJ_P_PERS_G names the persuading person.
        u16 i = add(r.type, 3, 0, (u8)stranger);
        Objective &o = game_used_objectives[i];
        o.X = 100;
        o.Y = 20;
        o.Z = 300;
        o.Radius = 5;
        // For this kind Thing is the vehicle, and Arg2 has to hold the group instead of the
        // person.
        if (r.type == GAME_OBJ_ALL_G_USE_V)
            o.Arg2 = 3;
        draw_objective(i, 0);
        ASSERT_FALSE(drawn.empty());
        // Drops the list text line, which each objective draws before its markers.
        std::vector<std::string> marks(drawn.begin() + 1, drawn.end());
        EXPECT_EQ(marks, r.marks);
        EXPECT_EQ(draw_objectv_y, r.y_after);
    }
    // A group number past the bound draws no member.
    draw_objective(0, 1);
    drawn.clear();
    draw_objective(add(GAME_OBJ_ALL_G_DEAD, 40), 0);
    EXPECT_EQ(drawn.size(), 1u);
    // A circular member list stops at the guard with its line.
    things[owned_alive].SameGroupNext = living;
    draw_objective_group_whole_on_engine_scene(3);
    EXPECT_TRUE(logged("draw_objective_group_whole_on_engine_scene: Infinite loop in same group things list"));
}

} // namespace
