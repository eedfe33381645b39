// The brief, world map, debrief and research pages on the sample
// installation: the files they read (mail texts, the scanner map, the world
// outlines), the netscan purchases, the world map's stages, crosshair and
// city choice, the debrief's rows and the research page and days.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "confini.h"
#include "control.h"
#include "dirs.h"
#include "display.h"
#include "fe_sample_setup.h"
#include "engintxtr.h"
#include "feapp.h"
#include "febrief.h"
#include "fecryo.h"
#include "fedebrief.h"
#include "femain.h"
#include "feequip.h"
#include "felogin.h"
#include "fenet.h"
#include "feresearch.h"
#include "fetext.h"
#include "feworld.h"
#include "fx_bytes.h"
#include "fx_install.h"
#include "fx_textarchive.h"
#include "fx_worldmap.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "hud.h"
#include "keyboard.h"
#include "kv_log_env.h"
#include "lqdraw.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "mission_end.h"
#include "menus.h"
#include "mydraw.h"
#include "network.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "research.h"
#include "savegame.h"
#include "rules.h"
#include "weapon.h"
#include "scandraw.h"

namespace {

::testing::Environment *const pages_env = add_temp_dir_log_env("fe_pages");

constexpr int W = 640, H = 480;

std::vector<u16> samples;
SampleInfo *record_sample(s16, s16 sample, u16, u16, u16, s8, u8) { samples.push_back(sample); return nullptr; }
TqBool nothing_playing(s32, s16, SNDSAMPLE *) { return false; }

int count_in(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// Boxes queued with the given size and colour.
int queued_boxes(s16 w, s16 h, u8 colour)
{
    int n = 0;
    for (u16 i = 0; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        if (it.Type == PuDT_BOX && it.U.Box.Width == w && it.U.Box.Height == h && it.U.Box.Colour == colour)
            n++;
    }
    return n;
}

int queued_of_type(u8 type)
{
    int n = 0;
    for (u16 i = 0; i < purple_draw_index; i++)
        if (purple_draw_list[i].Type == type)
            n++;
    return n;
}

void write_alltext(const std::vector<FxTextEntry> &extra)
{
    std::vector<FxTextEntry> entries = fx_sample_alltext_entries();
    for (const FxTextEntry &e : extra)
        entries.push_back(e);
    FxTextArchive a = fx_text_archive(entries);
    ASSERT_EQ(fx_write_file(".", "language/eng/alltext-c0.idx", a.Idx), 1);
    ASSERT_EQ(fx_write_file(".", "language/eng/alltext-c0.wad", a.Wad), 1);
}

class FePages : public ::testing::Test {
protected:
    static std::vector<u8> scratch, small_font_area, engine_mem;
    static u8 wscreen[W * H];

    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen, W, H, small_font_area, scratch));
        // The campaign's strings live at the end of the engine's memory.
        engine_mem.assign(1u << 20, 0);
        engine_mem_alloc_ptr = engine_mem.data();
        engine_mem_alloc_size = (u32)engine_mem.size();
        load_campaigns();
        background_type = 0;
        ASSERT_GT(load_missions(0), 0) << log_since(0);
        read_cities_conf_file();
        load_city_prop_text();
        gui_play_sample_fn = record_sample;
        gui_sample_playing_fn = nothing_playing;
        init_screen_boxes();
    }
    static void TearDownTestSuite()
    {
        fe_sample_teardown();
        engine_mem_alloc_ptr = nullptr;
        engine_mem_alloc_size = 0;
    }
    void SetUp() override
    {
        samples.clear();
        show_alert = 0;
        purple_draw_index = 0;
        text_buf_pos = W * H;
        lqDisplay.DrawFlags = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        lqDisplay.MousePressX = lqDisplay.MousePressY = -100;
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        login_control = LoginControl{};
        login_control.State = LOGIN_STATE_SINGLE;
        num_cities = 3;
        for (u8 c = 0; c < CITIES_MAX_COUNT; c++) {
            cities[c].Flags = 0;
            cities[c].Info = 0;
        }
        // NORTHPORT offers mission 1 (map 1, level 1), as the mail's brief
        // marks it.
        update_city_to_mission(0, 1, false, 0);
        cities[0].Flags = 0;
        map_hl_city_id = CITY_NONE;
        selected_city_id = CITY_NONE;
        change_screen = 0;
        start_into_mission = 0;
        screentype = ST_WORLDMAP;
        open_brief = 1;
        ingame.Credits = 100000;
        ingame.Expenditure = 0;
        ingame.CashAtStart = 0;
    }
};
std::vector<u8> FePages::scratch, FePages::small_font_area, FePages::engine_mem;
u8 FePages::wscreen[W * H];

// --- Brief page.

TEST_F(FePages, MailTextOf20000BytesIsCutTo16380AndLogged)
{
    write_alltext({{"MAIL009.TXT", FxBytes(20000, 'a')}, {"MAIL008.TXT", FxBytes(100, 'b')}});
    const size_t mark = log_since(0).size();
    ASSERT_EQ(load_mail_text("textdata/mail009.txt"), 1) << log_since(mark);
    EXPECT_EQ(std::strlen(mission_briefing_text), 3u + BRIEF_TEXT_STORED_MAX - 0u) << "colour code, then 16380 bytes";
    EXPECT_EQ(count_in(log_since(mark), "Insufficient memory for mission_briefing_text - 16384 instead of 20003"), 1);
    const size_t mark2 = log_since(0).size();
    ASSERT_EQ(load_mail_text("textdata/mail008.txt"), 1);
    EXPECT_EQ(std::strlen(mission_briefing_text), 103u);
    EXPECT_EQ(count_in(log_since(mark2), "Insufficient memory"), 0);
    EXPECT_EQ(load_mail_text("textdata/mail007.txt"), 0);
    write_alltext({});
}

TEST_F(FePages, BriefLoadsTheMissionsTextAndAnEmailsText)
{
    next_brief = 1;
    brief_store[0].Mission = 1;
    open_brief = 1;
    brief_load_mission_info();
    EXPECT_NE(std::strstr(mission_briefing_text, "FIRST STEPS"), nullptr);
    next_email = 1;
    email_store[0].Mission = 1;
    open_brief = -1;
    brief_load_mission_info();
    EXPECT_NE(std::strstr(mission_briefing_text, "WELL DONE"), nullptr);
    // An e-mail: ACCEPT does nothing, the netscan box is a noise box.
    EXPECT_EQ(accept_mission(0), 0);
    EXPECT_EQ(change_screen, 0);
    purple_draw_index = 0;
    show_brief_netscan_box(&brief_netscan_box);
    EXPECT_EQ(queued_of_type(PuDT_NOISEBOX), 1);
    EXPECT_EQ(purple_draw_index, 1);
}

// The whole e-mail page over several frames: the netscan box's inside is
// static and nothing else, the netscan texts the map box loaded for its city
// are never queued, and a click on ACCEPT leaves the page, the mail and the
// screen change as they were.
TEST_F(FePages, EmailPageShowsOnlyStaticInTheNetscanBoxAndAcceptStays)
{
    next_email = 1;
    email_store[0].Mission = 1;
    open_brief = -1;
    screentype = ST_MISSION;
    // A city on offer: the map box chooses it and loads its netscan texts
    // with the free objective bought.
    cities[0].Flags = CitF_MissionOnOffer;
    brief_state_city_selected = 0;
    brief_load_mission_info();
    reset_brief_screen_boxes_flags();
    game_projector_speed = 1;
    const u8 marker = 0xC9;
    const ScreenTextBox &b = brief_netscan_box;
    for (int frame = 0; frame < 4; frame++) {
        if (frame == 3) {
            // ACCEPT is pressed on the last frame.
            lqDisplay.LeftPressed = 1;
            lqDisplay.MousePressX = lqDisplay.MouseX = unkn1_ACCEPT_button.X + unkn1_ACCEPT_button.Width / 2;
            lqDisplay.MousePressY = lqDisplay.MouseY = unkn1_ACCEPT_button.Y + unkn1_ACCEPT_button.Height / 2;
        }
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_mission_screen();
        EXPECT_EQ(queued_of_type(PuDT_NOISEBOX), 1) << "frame " << frame;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type != PuDT_TEXT || it.U.Text.Text == nullptr)
                continue;
            const bool in_netscan = it.U.Text.Text >= memload_netscan_text &&
                it.U.Text.Text < memload_netscan_text + MEMLOAD_TEXT_BUF_SIZE;
            EXPECT_FALSE(in_netscan) << "frame " << frame << ": netscan text queued on an e-mail";
        }
        std::memset(wscreen, marker, sizeof(wscreen));
        draw_purple_screen();
        int other = 0;
        for (int y = b.Y + 1; y < b.Y + b.Height - 1; y++)
            for (int x = b.X + 1; x < b.X + b.Width - 1; x++) {
                const u8 px = wscreen[y * W + x];
                if (px != 0 && px != 247)
                    other++;
            }
        EXPECT_EQ(other, 0) << "frame " << frame << ": the box's inside holds more than static";
    }
    EXPECT_EQ(change_screen, 0);
    EXPECT_EQ(screentype, ST_MISSION);
    EXPECT_EQ(open_brief, -1);
    EXPECT_EQ(next_email, 1);
    EXPECT_EQ(brief_bought_objectives(0), 1) << "the city was chosen and its texts loaded";
    game_projector_speed = 0;
    lqDisplay.LeftPressed = 0;
}

TEST_F(FePages, NetscanMapReadsAtMostTheMapShortAndMissingFilesLeaveZeros)
{
    struct Case {
        const char *name;
        int size;  // -1: no file
        int ret;
        int logs;
    } cases[] = {{"whole", 65536, 1, 0}, {"short", 1000, 0, 1}, {"long", 70000, 1, 0}, {"missing", -1, 0, 0}};
    for (const Case &c : cases) {
        std::remove("maps/map077.scn");
        if (c.size >= 0) {
            FxBytes bytes((size_t)c.size);
            for (size_t i = 0; i < bytes.size(); i++)
                bytes[i] = (u8)(1 + i % 200);
            ASSERT_EQ(fx_write_file(".", "maps/map077.scn", bytes), 1);
        }
        std::memset(SCANNER_data, 0xEE, sizeof(SCANNER_data));
        const size_t mark = log_since(0).size();
        EXPECT_EQ(load_netscan_map(77), c.ret) << c.name;
        EXPECT_EQ(count_in(log_since(mark), "load_netscan_map: File"), c.logs) << c.name;
        const int kept = c.size < 0 ? 0 : std::min(c.size, 65536);
        for (int i = 0; i < 65536; i += 97)
            ASSERT_EQ(SCANNER_data[i], i < kept ? (u8)(1 + i % 200) : 0) << c.name << " byte " << i;
    }
    std::remove("maps/map077.scn");
}

// Chooses NORTHPORT (the only city with a mission) for mission 1's
// objectives.
void choose_northport()
{
    cities[0].Flags = CitF_MissionOnOffer;
    brief_choose_city(0);
}

TEST_F(FePages, SingleActiveCityIsChosenWithoutAListAndNetscanBuys)
{
    cities[0].Flags = CitF_MissionOnOffer;
    brief_state_city_selected = 0;
    purple_draw_index = 0;
    show_citymap_box(&brief_graphical_box);
    EXPECT_EQ(selected_city_id, 0);
    EXPECT_EQ(brief_state_city_selected, 1);
    // Mission 1's objectives: a free one, which the city has at once, one
    // the starting credits buy, a video and one they cannot buy.
    ASSERT_EQ(netscan_objectives_count, 4);
    EXPECT_EQ(netscan_objectives[0].Cost, 0);
    EXPECT_EQ(brief_bought_objectives(0), 1);
    EXPECT_EQ(brief_netscan_box.Lines, netscan_objective_lines(0));
    EXPECT_EQ(selected_netscan_objective, 0);
    // The next one's cost in hundreds: the credits fall by it when they
    // suffice, and nothing changes (refusal) when they do not.
    const s32 cost1 = netscan_objectives[1].Cost * 100, cost2 = netscan_objectives[2].Cost * 100;
    ASSERT_GT(cost1, 0);
    ingame.Credits = cost1 - 1;
    EXPECT_EQ(brief_do_netscan_enhance(0), 0);
    EXPECT_EQ(ingame.Credits, cost1 - 1);
    EXPECT_EQ(cities[0].Info, 1);
    ingame.Credits = cost1 + 10;
    EXPECT_EQ(brief_do_netscan_enhance(0), 1);
    EXPECT_EQ(ingame.Credits, 10);
    EXPECT_EQ(ingame.Expenditure, cost1);
    EXPECT_EQ(cities[0].Info, 2);
    EXPECT_EQ(selected_netscan_objective, 1);
    EXPECT_EQ(brief_netscan_cost_text, std::to_string(cost2));
    EXPECT_EQ(brief_netscan_box.Lines, netscan_objective_lines(0) + netscan_objective_lines(1));
}

// A game saved once the brief page counted NORTHPORT's bought objectives
// and loaded in a program that has shown no brief yet: the city keeps its
// reward, and the world map its high-reward mark (for a mission whose own
// pay falls just short of it).
TEST_F(FePages, ALoadKeepsTheCitysRewardAndItsMark)
{
    std::vector<u8> save_buf(SAVE_GAME_BUFFER_SIZE, 0);
    save_game_buffer = save_buf.data();
    game_dirs[DirPlace_Savegame].path = "qdata/savegame";
    std::filesystem::create_directories("qdata/savegame");
    next_brief = 1;
    brief_store[0] = EmailItem{0, 2, 6, 74, 1};
    choose_northport();
    ASSERT_EQ(cities[0].Info, 1);
    const u16 reward = cities[0].CreditReward;
    ASSERT_GT(reward, 0);
    auto marked = [] {
        mission_list[1].CashReward = 98;
        activate_cities(0);
        return (cities[0].Flags & CitF_HighReward) != 0;
    };
    ASSERT_TRUE(marked());
    char desc[SAVE_DESC_LEN] = "NORTHPORT";
    ASSERT_EQ(save_game_write(1, desc), 0) << log_since(0);
    // A program just started holds no mission's objectives.
    for (NetscanObjective &n : netscan_objectives)
        n = NetscanObjective{};
    netscan_objectives_count = 0;
    cities[0].CreditReward = 0;
    ASSERT_EQ(load_game(1, desc), 0) << log_since(0);
    EXPECT_EQ(cities[0].CreditReward, reward);
    EXPECT_TRUE(marked());
    save_game_buffer = nullptr;
    next_brief = 0;
    brief_store[0] = EmailItem{};
    ASSERT_GT(load_missions(0), 0);
}

// A press on NETSCAN: the button's sample tells whether the buy was taken,
// 111, or refused for want of credits, 129 (nothing changes then).
TEST_F(FePages, NetscanPressWithTooFewCreditsPlaysTheRefusal)
{
    choose_northport();
    const s32 cost1 = netscan_objectives[1].Cost * 100;
    ASSERT_GT(cost1, 0);
    struct Case {
        const char *Name;
        s32 Credits;
        u16 Sample;
        u8 Info;
    } cases[] = {
        {"too few credits", cost1 - 1, SMP_FE_BUTTON_REFUSED, 1},
        {"enough credits", cost1, SMP_FE_BUTTON_ACCEPTED, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        cities[0].Info = 1;
        ingame.Credits = c.Credits;
        ScreenButton *b = &brief_NETSCAN_button;
        b->Flags |= GBxFlg_SkipAnim;
        lqDisplay.MouseX = lqDisplay.MousePressX = b->X + b->Width / 2;
        lqDisplay.MouseY = lqDisplay.MousePressY = b->Y + b->Height / 2;
        lqDisplay.LeftPressed = 1;
        lqDisplay.LeftHeld = 0;
        samples.clear();
        purple_draw_index = 0;
        b->DrawFn(b);
        EXPECT_EQ(std::count(samples.begin(), samples.end(), c.Sample), 1);
        EXPECT_EQ(cities[0].Info, c.Info);
        EXPECT_EQ(ingame.Credits, c.Credits - (c.Info == 2 ? cost1 : 0));
    }
}

// A purchase starts the netscan list from its top and sizes its scroll bar
// for the longer list; the open box does not play its opening again.
TEST_F(FePages, NetscanPurchaseRestartsTheListNotTheBox)
{
    choose_northport();
    ScreenTextBox &b = brief_netscan_box;
    b.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_SkipAnim | GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
    purple_draw_index = 0;
    b.DrawFn(&b);
    ASSERT_GT(b.Timer, GBX_TIMER_VERT_END);
    const u16 size_before = b.ScrollBarSize;
    b.TextTopLine = 1;
    ingame.Credits = netscan_objectives[1].Cost * 100;
    ASSERT_EQ(brief_do_netscan_enhance(0), 1);
    purple_draw_index = 0;
    b.DrawFn(&b);
    EXPECT_GT(b.Timer, GBX_TIMER_VERT_END);
    EXPECT_EQ(b.TextTopLine, 0);
    const s32 visible = get_text_box_lines_visible(&b);
    EXPECT_EQ(b.ScrollBarSize, std::min<s32>(b.ScrollWindowHeight, b.ScrollWindowHeight * visible / b.Lines));
    EXPECT_LE(b.ScrollBarSize, size_before);
    purple_draw_index = 0;
}

// The city map plays the selected objective's video; a click over the map
// dismisses it for the map, the next click plays it again, and its end
// gives the map back.
TEST_F(FePages, CityMapSwitchesBetweenVideoAndMapOnClicks)
{
    choose_northport();
    u8 video = NETSCAN_NONE;
    for (u8 i = 0; i < netscan_objectives_count && video == NETSCAN_NONE; i++)
        if (netscan_objectives[i].Anim != 0)
            video = i;
    ASSERT_NE(video, NETSCAN_NONE);
    cities[0].Info = (u8)(video + 1);
    selected_netscan_objective = video;
    // The videos play into the texture pages and decode in the first
    // scratch buffer, which the game holds throughout.
    std::vector<u8> pages(2 * TEXTURE_PAGE_SIZE, 0), decode(1u << 16, 0);
    u8 *const kept[2] = {vec_tmap[4], vec_tmap[5]};
    u8 *const kept_scratch = scratch_buf1;
    const u32 kept_scratch_size = scratch_buf1_size;
    vec_tmap[4] = pages.data();
    vec_tmap[5] = pages.data() + TEXTURE_PAGE_SIZE;
    scratch_buf1 = decode.data();
    scratch_buf1_size = (u32)decode.size();
    ScreenBox *box = &brief_graphical_box;
    // One frame of the box, clicked or not: what it queued to draw.
    auto frame = [&](bool click) {
        purple_draw_index = 0;
        lqDisplay.MouseX = lqDisplay.MousePressX = box->X + box->Width / 2;
        lqDisplay.MouseY = lqDisplay.MousePressY = box->Y + box->Height / 2;
        lqDisplay.LeftPressed = click;
        show_citymap_box(box);
        PurpleFlicFn drawn = nullptr;
        for (u16 i = 0; i < purple_draw_index; i++)
            if (purple_draw_list[i].Type == PuDT_FLIC)
                drawn = purple_draw_list[i].U.Flic.Function;
        return drawn;
    };
    const PurpleFlicFn video_fn = purple_unkn2_data_to_screen, map_fn = SCANNER_data_to_screen;
    EXPECT_EQ(frame(false), video_fn);
    EXPECT_EQ(brief_citymap_content, BCC_VIDEO);
    EXPECT_EQ(frame(false), video_fn);
    EXPECT_EQ(frame(true), nullptr);
    EXPECT_EQ(brief_citymap_content, BCC_VIDEO_DISMISSED);
    EXPECT_EQ(lqDisplay.LeftPressed, 0) << "the click is taken";
    EXPECT_EQ(frame(false), map_fn);
    EXPECT_EQ(frame(false), map_fn);
    EXPECT_EQ(frame(true), map_fn);
    EXPECT_EQ(brief_citymap_content, BCC_MAP);
    EXPECT_EQ(frame(false), video_fn);
    EXPECT_EQ(brief_citymap_content, BCC_VIDEO);
    // Left to play, the video ends within its frames and the map is back.
    int frames = 1;
    while (brief_citymap_content == BCC_VIDEO && frames < 100) {
        frame(false);
        frames++;
    }
    EXPECT_EQ(brief_citymap_content, BCC_MAP);
    EXPECT_LT(frames, 100);
    lqDisplay.LeftPressed = 0;
    selected_netscan_objective = NETSCAN_NONE;
    vec_tmap[4] = kept[0];
    vec_tmap[5] = kept[1];
    scratch_buf1 = kept_scratch;
    scratch_buf1_size = kept_scratch_size;
}

TEST_F(FePages, BoughtCountFromAnotherCampaignIsClampedToTheObjectives)
{
    choose_northport();
    cities[0].Info = 9;
    EXPECT_EQ(brief_bought_objectives(0), 4);
    // Nothing left to buy: NETSCAN refuses, the cost box says so.
    EXPECT_EQ(brief_do_netscan_enhance(0), 0);
    update_netscan_cost_button(0);
    EXPECT_STREQ(brief_netscan_cost_text, "");
    purple_draw_index = 0;
    open_brief = 1;
    brief_netscan_box.TextTopLine = 0;
    show_brief_netscan_box(&brief_netscan_box);
    SUCCEED();
}

TEST_F(FePages, ObjectiveTextOutsideTheLoadedTextsShowsNothing)
{
    choose_northport();
    ASSERT_NE(netscan_objective_text(0), nullptr);
    const u16 offset = netscan_objectives[0].TextOffset;
    const u8 lines = netscan_objectives[0].TextLines;
    netscan_objectives[0].TextOffset = 16000;
    EXPECT_EQ(netscan_objective_text(0), nullptr);
    EXPECT_EQ(netscan_objective_lines(0), 0);
    netscan_objectives[0].TextOffset = offset;
    netscan_objectives[0].TextLines = 200;
    EXPECT_EQ(netscan_objective_text(0), nullptr);
    netscan_objectives[0].TextLines = lines;
    EXPECT_EQ(netscan_objective_text(5), nullptr);
}

TEST_F(FePages, ScannerInputTurnsDecaysWrapsAndPans)
{
    struct Case {
        const char *name;
        u16 key;
        s32 v_before, v_after;
    } cases[] = {
        {"page down from rest", KC_PGDOWN, 0, -2},
        {"page down builds up", KC_PGDOWN, -100, -127},
        {"page down clamps", KC_PGDOWN, -250, -256},
        {"delete from rest", KC_DELETE, 0, 1},
        {"delete clamps", KC_DELETE, 240, 256},
        {"decay", 0, 100, 75},
        {"decay to rest from above", 0, 3, 2},
        {"decay to rest from below", 0, -3, -1},
    };
    for (const Case &c : cases) {
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        if (c.key != 0)
            lqKeyOn[c.key] = 1;
        brief_scanner_rotation_speed = c.v_before;
        ingame.Scanner.Angle = 2040;
        input_citymap_scanner();
        EXPECT_EQ(brief_scanner_rotation_speed, c.v_after) << c.name;
        EXPECT_EQ(ingame.Scanner.Angle, (2040 + (c.v_after >> 2)) & 2047) << c.name;
    }
    // Panning: Down at angle 0 moves along -Z by cos, at 512 along +X; the
    // centre is in texels (128 map units), the shift in map units.
    struct Pan {
        s32 angle;
        s32 dx, dz;
    } pans[] = {{0, 0, -(65536 >> 6)}, {512, 65536 >> 6, 0}};
    for (const Pan &p : pans) {
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqKeyOn[KC_DOWN] = 1;
        brief_scanner_rotation_speed = 0;
        SCANNER_set_center_point(16384, 16384, p.angle);
        input_citymap_scanner();
        EXPECT_EQ(ingame.Scanner.MX - 128, p.dx >> 7) << p.angle;
        EXPECT_EQ(ingame.Scanner.MZ - 128, p.dz >> 7) << p.angle;
    }
}

TEST_F(FePages, FontKeyCyclesTheTextBoxFontsWhileThePointerIsOverIt)
{
    ScreenTextBox *box = &brief_mission_text_box;
    box->Font = small_font_set();
    box->Flags = 0;
    lqDisplay.MouseX = box->X + 10;
    lqDisplay.MouseY = box->Y + 10;
    const TqSpriteSet *expect[] = {small_med_font_set(), med_font_set(), small_font_set()};
    for (const TqSpriteSet *f : expect) {
        lqKeyOn[KC_F] = 1;
        input_brief_mission_text_box(box);
        EXPECT_EQ(box->Font, f);
        EXPECT_EQ(lqKeyOn[KC_F], 0);
    }
    lqDisplay.MouseX = -100;
    lqKeyOn[KC_F] = 1;
    input_brief_mission_text_box(box);
    EXPECT_EQ(box->Font, small_font_set());
}

TEST_F(FePages, NetscanWindowStopsAboveItsButton)
{
    my_set_text_window_for_text_box(&brief_netscan_box);
    EXPECT_EQ(text_window_y2 - text_window_y1 + 1, brief_netscan_box.ScrollWindowHeight + 2);
}

TEST_F(FePages, InfoBoxesWithoutScrollBarKeepTheirTrackColumn)
{
    for (ScreenTextBox *box : {&world_city_info_box, &equip_display_box, &cryo_cybmod_list_box}) {
        const ScreenTextBox saved = *box;
        box->Flags = GBxFlg_BkCopied;
        box->Timer = 255;
        box->DrawTextFn = nullptr;
        box->Text = nullptr;
        purple_draw_index = 0;
        text_buf_pos = W * H;
        flashy_draw_purple_text_box(box);
        bool found = false;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type == PuDT_BOX && it.U.Box.X == box->X + box->Width - 13 && it.U.Box.Width == 8 &&
                it.U.Box.Height == box->ScrollWindowHeight + 2)
                found = true;
        }
        EXPECT_TRUE(found) << box->X << "," << box->Y;
        *box = saved;
    }
    purple_draw_index = 0;
}

// --- World map.

TEST_F(FePages, OutlinesLoadExactlyTheirCountsShortAndMissingFilesTakeZeros)
{
    // The area with guard bands on both sides.
    std::vector<u8> area(FE_WORLD_MAP_OUTLINES_SIZE + 64, 0xAB);
    u8 *p = area.data() + 32;
    // Landmass 0 longer than its place, landmass 1 short, landmass 2 missing.
    FxBytes longer = fx_world_landmass(0);
    longer.resize(longer.size() + 300, 0x77);
    ASSERT_EQ(fx_write_file(".", "data/mapout00.dat", longer), 1);
    FxBytes shorter = fx_world_landmass(1);
    shorter.resize(40);
    ASSERT_EQ(fx_write_file(".", "data/mapout01.dat", shorter), 1);
    std::remove("data/mapout02.dat");
    const size_t mark = log_since(0).size();
    EXPECT_EQ(load_mapout(&p, "data"), -1);
    EXPECT_EQ(p, area.data() + 32 + FE_WORLD_MAP_OUTLINES_SIZE);
    for (int i = 0; i < 32; i++) {
        ASSERT_EQ(area[(size_t)i], 0xAB) << i;
        ASSERT_EQ(area[32 + FE_WORLD_MAP_OUTLINES_SIZE + (size_t)i], 0xAB) << i;
    }
    EXPECT_EQ(count_in(log_since(mark), "KRVN: load_mapout: Could not read file 'data/mapout02.dat'"), 1);
    // Landmass 1 starts right behind landmass 0's 520 bytes, untouched by
    // its longer file; its 40 bytes are followed by zeros.
    EXPECT_EQ(world_landmass[1], area.data() + 32 + 520);
    EXPECT_EQ(std::memcmp(world_landmass[1], shorter.data(), 40), 0);
    for (int k = 20; k < 110; k++)
        ASSERT_EQ(world_outline_value(world_landmass[1], k), 0) << k;
    for (int k = 0; k < 292; k++)
        ASSERT_EQ(world_outline_value(world_landmass[2], k), 0) << k;
    EXPECT_EQ(world_outline_value(world_landmass[0], 0), (s16)FX_COAST0_X);
    EXPECT_EQ(world_outline_value(world_landmass[0], 1), (s16)FX_COAST0_Y);
    // Put back the sample's files and the page's outlines.
    ASSERT_EQ(fx_write_file(".", "data/mapout00.dat", fx_world_landmass(0)), 1);
    ASSERT_EQ(fx_write_file(".", "data/mapout01.dat", fx_world_landmass(1)), 1);
    ASSERT_EQ(fx_write_file(".", "data/mapout02.dat", fx_world_landmass(2)), 1);
    u8 *q = world_map_outlines_area;
    ASSERT_EQ(load_mapout(&q, "data"), 0);
}

// A point the map box cannot hold would draw a line across the page: it
// lifts the pen, as a point at x = 0 does; the points on the box's last
// column and row stay.
TEST_F(FePages, OutlinePointsOutsideTheMapLiftThePen)
{
    FxBytes file = fx_world_landmass(3);
    const s16 points[][2] = {{-5, 10}, {WORLD_MAP_WIDTH, 10}, {10, -1}, {10, WORLD_MAP_HEIGHT}, {700, 900},
        {WORLD_MAP_WIDTH - 1, WORLD_MAP_HEIGHT - 1}, {1, 0}};
    for (size_t i = 0; i < std::size(points); i++)
        for (int c = 0; c < 2; c++) {
            file[i * 4 + (size_t)c * 2] = (u8)(points[i][c] & 0xFF);
            file[i * 4 + (size_t)c * 2 + 1] = (u8)((u16)points[i][c] >> 8);
        }
    ASSERT_EQ(fx_write_file(".", "data/mapout03.dat", file), 1);
    std::vector<u8> area(FE_WORLD_MAP_OUTLINES_SIZE, 0);
    u8 *p = area.data();
    const size_t mark = log_since(0).size();
    EXPECT_EQ(load_mapout(&p, "data"), 0);
    EXPECT_EQ(count_in(log_since(mark), "KRVN: load_mapout: File 'data/mapout03.dat' has 5 points outside the map"), 1)
        << log_since(mark);
    for (size_t i = 0; i < std::size(points); i++) {
        const bool inside = i >= 5;
        EXPECT_EQ(world_outline_value(world_landmass[3], (s32)i * 2), inside ? points[i][0] : 0) << i;
        EXPECT_EQ(world_outline_value(world_landmass[3], (s32)i * 2 + 1), inside ? points[i][1] : 0) << i;
    }
    EXPECT_EQ(std::memcmp(world_landmass[3] + 28, fx_world_landmass(3).data() + 28, file.size() - 28), 0);
    ASSERT_EQ(fx_write_file(".", "data/mapout03.dat", fx_world_landmass(3)), 1);
    u8 *q = world_map_outlines_area;
    ASSERT_EQ(load_mapout(&q, "data"), 0);
}

// A mission loads its map over the front end's scratch block; the menus
// that follow lay out their sprites again, and the outlines with them.
TEST_F(FePages, OutlinesAreReadAgainWhenTheMenusReturn)
{
    ASSERT_NE(world_map_outlines_area, nullptr);
    std::memset(world_map_outlines_area, 0x5A, FE_WORLD_MAP_OUTLINES_SIZE);
    ASSERT_TRUE(load_all_sprites_purple_mode()) << log_since(0);
    for (int i = 0; i < FX_LANDMASSES; i++) {
        const FxBytes file = fx_world_landmass(i);
        ASSERT_NE(world_landmass[i], nullptr) << i;
        ASSERT_EQ(file.size(), world_landmass_values[i] * 2u) << i;
        EXPECT_EQ(std::memcmp(world_landmass[i], file.data(), file.size()), 0) << "landmass " << i;
    }
    const FxBytes borders = fx_world_borders();
    ASSERT_GE(borders.size(), (size_t)WORLD_BORDER_POINTS * 4);
    EXPECT_EQ(std::memcmp(world_borders, borders.data(), WORLD_BORDER_POINTS * 4), 0);
}

TEST_F(FePages, CrosshairCovers95PixelsIn10Frames)
{
    world_crosshair_x = 0;
    world_crosshair_y = 200;
    int frames = 0;
    while ((world_crosshair_x != 95 || world_crosshair_y != 120) && frames < 50) {
        world_crosshair_step(95, 120);
        frames++;
    }
    EXPECT_EQ(frames, 10);
}

TEST_F(FePages, CKeyHighlightsActiveCitiesInTurnAndWraps)
{
    lqKeyOn[KC_C] = 1;
    show_world_landmap_box(&world_landmap_box);
    EXPECT_EQ(map_hl_city_id, CITY_NONE) << "no active city";
    cities[0].Flags = CitF_MissionOnOffer;
    cities[2].Flags = CitF_RemainUntilSuccess;
    const u8 expect[] = {0, 2, 0};
    for (u8 e : expect) {
        lqKeyOn[KC_C] = 1;
        show_world_landmap_box(&world_landmap_box);
        EXPECT_EQ(map_hl_city_id, e);
    }
}

TEST_F(FePages, AcceptWithoutAMissionRaisesTheAlertAndCancelGoesBack)
{
    EXPECT_EQ(do_unkn2_ACCEPT(0), 0) << "no city highlighted";
    select_world_city(1);
    EXPECT_EQ(do_unkn2_ACCEPT(0), 1);
    EXPECT_EQ(start_into_mission, 0);
    EXPECT_EQ(screentype, ST_WORLDMAP);
    EXPECT_STREQ(alert_text, gui_string(569));
    cities[1].Flags = CitF_MissionOnOffer;
    map_from_mission = 1;
    EXPECT_EQ(do_unkn2_ACCEPT(0), 1);
    EXPECT_EQ(start_into_mission, 1);
    EXPECT_EQ(map_from_mission, 0);
    // CANCEL: back to the brief it came from, or an empty page.
    map_from_mission = 1;
    EXPECT_EQ(do_unkn2_CANCEL(0), 0);
    EXPECT_EQ(change_screen, 7);
    map_from_mission = 0;
    change_screen = 0;
    EXPECT_EQ(do_unkn2_CANCEL(0), 0);
    EXPECT_EQ(screentype, ST_NONE);
    EXPECT_EQ(change_screen, 0);
}

// The world map through the menus' frames, reached by real clicks: opened by
// the brief's ACCEPT its CANCEL goes back to that brief; opened later from
// the bar's icon, after another page, its CANCEL empties the page.
TEST_F(FePages, TheWorldMapOpenedFromTheBarCancelsToAnEmptyPage)
{
    menu_entry_state = 1;
    lqDisplay.ScreenMode = screen_mode_menu;
    reload_menu_flags = 0;
    game_projector_speed = 1;  // the pages open at once
    next_brief = 1;
    brief_store[0].Mission = 1;
    cities[0].Flags = CitF_MissionOnOffer;
    auto frame = [] {
        show_menu_screen();
        purple_draw_index = 0;
        lqDisplay.LeftPressed = 0;
    };
    auto frames = [&](int n) {
        for (int f = 0; f < n; f++)
            frame();
    };
    // Pressed in one frame, let go in the next, at the same place.
    auto click = [&](s32 x, s32 y) {
        lqDisplay.MouseX = lqDisplay.MousePressX = (s16)x;
        lqDisplay.MouseY = lqDisplay.MousePressY = (s16)y;
        lqDisplay.LeftPressed = 1;
        lqDisplay.LeftHeld = 1;
        frame();
        lqDisplay.LeftHeld = 0;
        frame();
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        frames(30);
    };
    auto click_button = [&](const ScreenButton &b) { click(b.X + b.Width / 2, b.Y + b.Height / 2); };
    auto click_icon = [&](s32 icon) {
        TqRect r;
        ASSERT_TRUE(get_purple_apps_icon_rect(&r, icon)) << icon;
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    struct Case {
        const char *how;
        bool other_page_first;
        u8 after_cancel;
    } const cases[] = {
        {"from the brief", false, ST_MISSION},
        {"from the bar after the brief", true, ST_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        screentype = ST_NONE;
        open_brief = 1;
        lqKeyOn[KC_F6] = 1;
        frame();
        lqKeyOn[KC_F6] = 0;
        frames(30);
        ASSERT_EQ(screentype, ST_MISSION);
        click_button(unkn1_ACCEPT_button);
        ASSERT_EQ(screentype, ST_WORLDMAP);
        if (c.other_page_first) {
            click_icon(0);
            ASSERT_EQ(screentype, ST_SYSMENU);
            click_icon(2);
            ASSERT_EQ(screentype, ST_WORLDMAP);
        }
        // NORTHPORT chosen on the map, then CANCEL.
        click(world_landmap_box.X + cities[0].X, world_landmap_box.Y + cities[0].Y);
        ASSERT_EQ(map_hl_city_id, 0);
        click_button(world_info_CANCEL_button);
        EXPECT_EQ(screentype, c.after_cancel);
    }
    game_projector_speed = 0;
    screentype = ST_NONE;
    next_brief = 0;
    brief_store[0] = EmailItem{};
}

// In a lobby a city clicked on the world map, through the menus' frames,
// becomes the lobby's city on the host's machine only: a client's machine
// keeps the host's, which the game starts.
TEST_F(FePages, OnlyTheHostsWorldMapChoosesTheLobbysCity)
{
    menu_entry_state = 1;
    lqDisplay.ScreenMode = screen_mode_menu;
    reload_menu_flags = 0;
    game_projector_speed = 1;
    net_host_player_no = 0;
    net_ctx->Service.Type = NetSvc_COM1;
    for (u8 host : {1, 0}) {
        SCOPED_TRACE(host ? "host" : "client");
        login_control.State = LOGIN_STATE_NETWORK;
        login_control.City = 0;
        net_ctx->CommCreated = host;  // a serial link's creator is player 0
        screentype = ST_WORLDMAP;
        map_hl_city_id = CITY_NONE;
        reset_world_screen_boxes_flags();
        for (int f = 0; f < 30; f++) {
            show_menu_screen();
            purple_draw_index = 0;
        }
        lqDisplay.MouseX = lqDisplay.MousePressX = (s16)(world_landmap_box.X + cities[2].X);
        lqDisplay.MouseY = lqDisplay.MousePressY = (s16)(world_landmap_box.Y + cities[2].Y);
        lqDisplay.LeftPressed = 1;
        show_menu_screen();
        purple_draw_index = 0;
        EXPECT_EQ(map_hl_city_id, 2);
        EXPECT_EQ(login_control.City, host ? 2 : 0);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    }
    net_ctx->Service.Type = NetSvc_NONE;
    net_ctx->CommCreated = 0;
    login_control = LoginControl{};
    game_projector_speed = 0;
    screentype = ST_NONE;
}

TEST_F(FePages, SkippedMapGoesStraightToTheBordersThenSteady)
{
    world_landmap_box.Flags = GBxFlg_SkipAnim;
    world_landmap_box.DrawFn(&world_landmap_box);
    EXPECT_EQ(world_map_stage, WMS_BORDERS_TRANSLUCENT);
    const u8 expect[] = {WMS_BORDERS_SOLID, WMS_STEADY, WMS_STEADY};
    for (u8 e : expect) {
        world_landmap_box.DrawFn(&world_landmap_box);
        EXPECT_EQ(world_map_stage, e);
    }
    // Restarted, the map is drawn outline by outline: the projector, then
    // every landmass growing four values a frame until all reach the middle
    // (326 values: about 41 frames).
    world_landmap_box.Flags = GBxFlg_AnimRestarted;
    world_landmap_box.SpecialTimer = 0;
    int frames = 0, outline_frames = 0;
    while ((frames == 0 || world_map_stage != WMS_STEADY) && frames < 400) {
        purple_draw_index = 0;
        show_world_landmap_box(&world_landmap_box);
        if (world_map_stage == WMS_OUTLINES)
            outline_frames++;
        frames++;
    }
    EXPECT_EQ(world_map_stage, WMS_STEADY);
    EXPECT_GE(outline_frames, 326 / 2 / 4);
    EXPECT_LE(outline_frames, 326 / 2 / 4 + 3);
}

// Choosing a city starts the info box's texts and buttons again; the open
// box does not play its opening again.
TEST_F(FePages, ChoosingACityRestartsTheInfoTextsNotTheBox)
{
    ScreenTextBox &b = world_city_info_box;
    b.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_SkipAnim | GBxFlg_TextCenter);
    select_world_city(0);
    for (int i = 0; i < 3; i++) {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        b.DrawFn(&b);
    }
    ASSERT_GT(b.Timer, GBX_TIMER_VERT_END);
    // Whether the frame queues the first property's text whole.
    auto city_text_whole = [&](u8 city) {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        b.DrawFn(&b);
        bool whole = false;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            whole |= it.Type == PuDT_TEXT && it.U.Text.Text != nullptr &&
                std::strcmp(it.U.Text.Text, city_property_text(city, 0)) == 0;
        }
        return whole;
    };
    EXPECT_TRUE(city_text_whole(0));
    select_world_city(1);
    EXPECT_FALSE(city_text_whole(1)) << "the text is revealed again";
    EXPECT_GT(b.Timer, GBX_TIMER_VERT_END);
    EXPECT_LE(world_info_ACCEPT_button.Timer, GBX_TIMER_VERT_END) << "the buttons open again";
    for (int i = 0; i < 30; i++)
        city_text_whole(1);
    EXPECT_TRUE(city_text_whole(1));
    purple_draw_index = 0;
}

// While the outlines grow, the projector lights the newest coast segment of
// each growing end: every beam runs across two neighbouring outline points.
TEST_F(FePages, ProjectorBeamsCrossTheNewestCoastSegments)
{
    const ScreenBox &b = world_landmap_box;
    // The outline point k (in values) of a landmass, on the screen.
    auto point_at = [&](s32 i, s32 k) {
        return std::pair<s32, s32>{b.X + world_outline_value(world_landmass[i], k),
            b.Y + world_outline_value(world_landmass[i], k + 1)};
    };
    // Two neighbouring points; or one point beside a lift of the pen, where
    // the newest segment is that point alone.
    auto neighbours = [&](std::pair<s32, s32> p, std::pair<s32, s32> q) {
        for (s32 i = 0; i < WORLD_LANDMASSES; i++)
            for (s32 k = 0; k + 3 < world_landmass_values[i]; k += 2) {
                const std::pair<s32, s32> a = point_at(i, k), c = point_at(i, k + 2);
                if ((a == p && c == q) || (a == q && c == p))
                    return true;
                if (p == q && ((a == p && c.first == b.X) || (c == p && a.first == b.X)))
                    return true;
            }
        return false;
    };
    world_landmap_box.Flags = GBxFlg_AnimRestarted;
    world_landmap_box.SpecialTimer = 0;
    int beams = 0, frames = 0;
    for (; frames < 200 && (frames == 0 || world_map_stage <= WMS_OUTLINES); frames++) {
        purple_draw_index = 0;
        const bool outlines = world_map_stage == WMS_OUTLINES && world_landmap_box.SpecialTimer > 2;
        show_world_landmap_box(&world_landmap_box);
        for (u16 n = 0; outlines && n < purple_draw_index; n++) {
            const PurpleDrawItem &it = purple_draw_list[n];
            if (it.Type != PuDT_POTRIG)
                continue;
            beams++;
            const std::pair<s32, s32> p{it.U.Trig.X1, it.U.Trig.Y1}, q{it.U.Trig.X2, it.U.Trig.Y2};
            EXPECT_TRUE(neighbours(p, q)) << "frame " << frames << ": beam to (" << p.first << "," << p.second
                                          << ")-(" << q.first << "," << q.second << ")";
        }
    }
    EXPECT_GT(beams, 2 * WORLD_LANDMASSES);
    purple_draw_index = 0;
}

// When the outlines are complete (drawn one by one or all at once), every
// coast is closed: each two neighbouring points of a landmass, neither a lift
// of the pen, are joined by a line in the frame that finishes the outlines.
TEST_F(FePages, EveryCoastSegmentIsDrawnWhenTheOutlinesAreComplete)
{
    const ScreenBox &b = world_landmap_box;
    for (const u16 start : {(u16)GBxFlg_AnimRestarted, (u16)GBxFlg_SkipAnim}) {
        world_landmap_box.Flags = start;
        world_landmap_box.SpecialTimer = start == GBxFlg_SkipAnim ? -1 : 0;
        world_map_stage = WMS_PROJECTOR;
        std::set<std::array<s32, 4>> lines;
        for (int frames = 0; frames < 400 && world_map_stage <= WMS_OUTLINES; frames++) {
            purple_draw_index = 0;
            show_world_landmap_box(&world_landmap_box);
            if (world_map_stage != WMS_BORDERS_TRANSLUCENT)
                continue;
            for (u16 n = 0; n < purple_draw_index; n++) {
                const PurpleDrawItem &it = purple_draw_list[n];
                if (it.Type == PuDT_LINE || it.Type == PuDT_HVLINE)
                    lines.insert({it.U.Line.X1, it.U.Line.Y1, it.U.Line.X2, it.U.Line.Y2});
            }
        }
        ASSERT_EQ(world_map_stage, WMS_BORDERS_TRANSLUCENT) << start;
        for (s32 i = 0; i < WORLD_LANDMASSES; i++) {
            const u8 *v = world_landmass[i];
            for (s32 k = 0; k + 3 < world_landmass_values[i]; k += 2) {
                const s32 x1 = world_outline_value(v, k), y1 = world_outline_value(v, k + 1);
                const s32 x2 = world_outline_value(v, k + 2), y2 = world_outline_value(v, k + 3);
                if (x1 == 0 || x2 == 0)
                    continue;
                const std::array<s32, 4> a{b.X + x1, b.Y + y1, b.X + x2, b.Y + y2},
                    c{b.X + x2, b.Y + y2, b.X + x1, b.Y + y1};
                EXPECT_TRUE(lines.count(a) != 0 || lines.count(c) != 0)
                    << "start " << start << ", landmass " << i << " (" << world_landmass_values[i]
                    << " values): no line from (" << a[0] << "," << a[1] << ") to (" << a[2] << "," << a[3] << ")";
            }
        }
    }
    purple_draw_index = 0;
}

TEST_F(FePages, DetachedCityIsFramedOnlyWhereItExists)
{
    world_map_stage = WMS_STEADY;
    world_landmap_box.SpecialTimer = 0;
    world_landmap_box.Flags = 0;
    for (u8 n : {3, 30}) {
        num_cities = n;
        cities[29].X = 100;
        cities[29].Y = 100;
        purple_draw_index = 0;
        show_world_landmap_box(&world_landmap_box);
        EXPECT_EQ(queued_boxes(17, 17, 174), n > 29 ? 1 : 0) << (int)n << " cities";
    }
}

TEST_F(FePages, CityNamesStandBesideThePointOrLeftOfItAtTheRightEdge)
{
    world_map_stage = WMS_STEADY;
    world_landmap_box.Flags = 0;
    cities[0].Flags = CitF_MissionOnOffer;
    const s16 x0 = cities[0].X;
    for (s16 x : {(s16)100, (s16)(world_landmap_box.Width - 10)}) {
        cities[0].X = x;
        purple_draw_index = 0;
        show_world_landmap_box(&world_landmap_box);
        bool found = false;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type != PuDT_TEXT || std::strcmp(it.U.Text.Text, "NORTHPORT") != 0)
                continue;
            found = true;
            lqFontPtr = small2_font_set();
            const s32 w = my_string_width("NORTHPORT");
            const s32 expect = x + 5 + w > world_landmap_box.Width - 2 ? x - 3 - w : x + 5;
            EXPECT_EQ(it.U.Text.X, expect) << x;
        }
        EXPECT_TRUE(found) << x;
    }
    cities[0].X = x0;
}

TEST_F(FePages, PropertyFourFollowsTheLanguage)
{
    struct Case {
        const char *lang;
        bool shown;
    } cases[] = {{"eng", true}, {"fre", false}, {"spa", false}, {"swe", true}, {"ger", true}};
    for (const Case &c : cases) {
        EXPECT_EQ((bool)world_city_property_shown(4, c.lang), c.shown) << c.lang;
        EXPECT_TRUE(world_city_property_shown(3, c.lang)) << c.lang;
    }
}

// --- Debrief.

TEST_F(FePages, DebriefRowsFollowTheResults)
{
    DebriefReport rep{};
    u16 labels[8];
    EXPECT_EQ(debrief_mission_rows(&rep, 518, labels, 8), 6) << "no results: six rows";
    s32 a = 0, b = 0;
    debrief_extra_rows(&rep, 518, &a, &b);
    EXPECT_EQ(a + b, 0);
    rep.WeaponsResearched = 1u << 1;
    EXPECT_EQ(debrief_mission_rows(&rep, 518, labels, 8), 7);
    EXPECT_EQ(labels[6], 921);
    debrief_extra_rows(&rep, 518, &a, &b);
    EXPECT_FALSE(debrief_research_list_small(&rep, 518, a));
    // A long list is drawn in the smaller font.
    rep.WeaponsResearched = 0x7FFFFFFE;
    rep.ModsResearched = 0xFFFF;
    char buf[160];
    snprint_debrief_research_list(buf, sizeof(buf), &rep);
    EXPECT_LE(std::strlen(buf), 76u + 2 + 24);
    // The box is narrowed until the list overflows its three rows in the
    // sample's menu font.
    s32 box_width = 518;
    lqFontPtr = med_font_set();
    while (box_width > 320 && my_string_width(buf) <= 3 * (box_width - 308))
        box_width--;
    debrief_extra_rows(&rep, box_width, &a, &b);
    EXPECT_EQ(a, 3);
    EXPECT_TRUE(debrief_research_list_small(&rep, box_width, a)) << buf;
    rep.ScientistsLost = 2;
    EXPECT_EQ(debrief_mission_rows(&rep, 518, labels, 8), 8);
    EXPECT_EQ(labels[7], 537);
}

TEST_F(FePages, DebriefResearchListRunsWeaponsThenModsHighestFirst)
{
    char m1[CYBMOD_LONG_NAME_MAX + 1];
    snprint_cybmod_type_long_name(m1, sizeof(m1), 1);
    const std::string w4 = weapon_full_name(4), w2 = weapon_full_name(2);
    ASSERT_FALSE(w4.empty() || w2.empty() || m1[0] == '\0');
    DebriefReport rep{};
    rep.WeaponsResearched = (1u << 1) | (1u << 3);
    rep.ModsResearched = 1u << 0;
    char buf[160];
    snprint_debrief_research_list(buf, sizeof(buf), &rep);
    EXPECT_EQ(std::string(buf), w4 + ", " + w2 + ", " + m1);
    // Each part adds to the text already there; an empty set adds nothing.
    std::strcpy(buf, "X");
    snprint_concat_comma_separated_cybmods_list(buf, sizeof(buf), 1u << 0);
    snprint_concat_comma_separated_weapons_list(buf, sizeof(buf), 0);
    EXPECT_EQ(std::string(buf), std::string("X, ") + m1);
}

TEST_F(FePages, DebriefReportSetsTheNextMissionsMoney)
{
    ingame.Credits = 5000;
    ingame.Expenditure = 700;
    ingame.CashAtStart = 3000;
    ingame.CurrentMissionState = 1;
    debrief_mission_box.Flags = 0;
    show_mission_stats(&debrief_mission_box);
    EXPECT_EQ(curr_report.Income, 2700);
    EXPECT_EQ(curr_report.Expenditure, 700);
    EXPECT_EQ(curr_report.Status, 1);
    EXPECT_LT(curr_report.LostReason, 20);
    EXPECT_EQ(ingame.CashAtStart, 5000);
    EXPECT_EQ(ingame.Expenditure, 0);
}

// The debrief page's frames in the menus' order: the top bar and the
// application bar queue their texts, then the page. Each frame's texts as
// queued before the page drew, and as they stand once it has.
struct DebriefFrame {
    std::vector<std::string> BarsQueued, BarsAfterPage, All;
};
DebriefFrame debrief_menu_frame()
{
    DebriefFrame f;
    purple_draw_index = 0;
    text_buf_pos = W * H;
    show_purple_status_top_bar();
    if (is_purple_apps_selection_bar_visible())
        show_purple_apps_selection_bar();
    const u16 bars = purple_draw_index;
    auto text_of = [](u16 i) {
        const PurpleDrawItem &it = purple_draw_list[i];
        return it.Type == PuDT_TEXT && it.U.Text.Text != nullptr ? std::string(it.U.Text.Text) : std::string();
    };
    for (u16 i = 0; i < bars; i++)
        f.BarsQueued.push_back(text_of(i));
    show_debrief_screen();
    for (u16 i = 0; i < purple_draw_index; i++)
        (i < bars ? f.BarsAfterPage : f.All).push_back(text_of(i));
    draw_purple_screen();
    return f;
}

// Enters the debrief page after a mission in which scientists were lost.
void enter_debrief_with_scientists_lost()
{
    scientists_lost = 2;
    ingame.CurrentMissionState = 1;
    game_projector_speed = 1;
    screentype = ST_DEBRIEF;
    set_heading_box_text(gui_string(374));  // the debriefing's heading
    menu_screen_redraw();
    reload_background_flag = 0;
}

// The frame that opens the debrief page loads the loss text: the texts the
// bars queued before it are drawn as they were queued.
TEST_F(FePages, DebriefLossTextLeavesTheBarsTextsWhole)
{
    enter_debrief_with_scientists_lost();
    bool filled = false;
    for (int frame = 0; frame < 10; frame++) {
        const bool before = (debrief_mission_box.Flags & 0x8000) != 0;
        const DebriefFrame f = debrief_menu_frame();
        filled |= !before && (debrief_mission_box.Flags & 0x8000) != 0;
        ASSERT_FALSE(f.BarsQueued.empty());
        EXPECT_EQ(f.BarsAfterPage, f.BarsQueued) << "frame " << frame;
    }
    EXPECT_TRUE(filled) << "the report was filled in one of the frames";
    EXPECT_EQ(curr_report.ScientistsLost, 2);
    scientists_lost = 0;
    game_projector_speed = 0;
    screentype = ST_WORLDMAP;
}

// Whatever reason the report draws, the sample's debriefing explains the
// loss: the scientists' row shows a reason of its own for each.
TEST_F(FePages, DebriefShowsAReasonForEveryLoss)
{
    std::map<int, std::string> reasons;
    for (int visit = 0; visit < 400 && reasons.size() < DEBRIEF_LOST_REASONS; visit++) {
        enter_debrief_with_scientists_lost();
        std::strcpy(scientist_lost_reason, "");
        DebriefFrame f;
        for (int frame = 0; frame < 10 && !(debrief_mission_box.Flags & 0x8000); frame++)
            f = debrief_menu_frame();
        f = debrief_menu_frame();
        ASSERT_LT(curr_report.LostReason, DEBRIEF_LOST_REASONS);
        const std::string reason = scientist_lost_reason;
        EXPECT_NE(reason, "") << "reason " << (int)curr_report.LostReason;
        // The row reads "2: " and the reason, or, split at its first space,
        // "2:" and the reason beside it.
        const std::string shown = loctext_to_gtext(reason.c_str());
        const bool row = std::find(f.All.begin(), f.All.end(), loctext_to_gtext(("2: " + reason).c_str())) != f.All.end() ||
            (std::find(f.All.begin(), f.All.end(), "2:") != f.All.end() &&
                std::find(f.All.begin(), f.All.end(), shown) != f.All.end());
        EXPECT_TRUE(row) << "reason " << (int)curr_report.LostReason << ": \"" << reason << "\" not on the page";
        reasons[curr_report.LostReason] = reason;
    }
    EXPECT_EQ(reasons.size(), (size_t)DEBRIEF_LOST_REASONS) << "every reason was drawn";
    std::set<std::string> texts;
    for (const auto &r : reasons)
        texts.insert(r.second);
    EXPECT_EQ(texts.size(), reasons.size()) << "each reason has a text of its own";
    scientists_lost = 0;
    game_projector_speed = 0;
    screentype = ST_WORLDMAP;
}

// The income is credits plus expenditure less the starting cash, kept
// within its field where the sum passes it.
TEST_F(FePages, DebriefIncomeStaysWithinItsFieldAtFullCredits)
{
    constexpr s32 MAX = INT32_MAX, MIN = INT32_MIN;
    const struct {
        s32 credits, expenditure, cash_at_start, income;
    } rows[] = {
        {MAX, 1000, 500, MAX},
        {MAX, 1000, 5000, MAX - 4000},
        {MAX - 10, 20, 0, MAX},
        {0, -2000000000, 2000000000, MIN},
        {100, -50, 0, 50},
    };
    for (const auto &row : rows) {
        ingame.Credits = row.credits;
        ingame.Expenditure = row.expenditure;
        ingame.CashAtStart = row.cash_at_start;
        DebriefReport rep{};
        debrief_report_fill(&rep);
        EXPECT_EQ(rep.Income, row.income) << row.credits << " + " << row.expenditure << " - " << row.cash_at_start;
        EXPECT_EQ(rep.Expenditure, row.expenditure);
    }
}

TEST_F(FePages, NetworkTableHasAColumnAndRowPerPresentPlayer)
{
    std::memset(net_player_names, 0, sizeof(net_player_names));
    for (int p : {0, 2, 5})
        std::snprintf(net_player_names[p], NET_PLAYER_NAME_LEN, "P%d", p);
    u8 present[8];
    ASSERT_EQ(debrief_net_players(present, 8), 3);
    EXPECT_EQ(present[2], 5);
    screentype = ST_NET_DEBRIEF;
    debrief_people_box.Flags = 0;
    purple_draw_index = 0;
    show_mission_people_stats(&debrief_people_box);
    // Names and numbers once: 3 row numbers, 3 names, 3 column headers;
    // then 3 x 3 cells, 3 totals and 3 losses.
    EXPECT_EQ(queued_of_type(PuDT_TEXT), 9 + 9 + 3 + 3);
    std::memset(net_player_names, 0, sizeof(net_player_names));
}

// --- Research.

class FeResearch : public FePages {
protected:
    WeaponDef saved_defs[WEAPON_DEFS_COUNT];
    void SetUp() override
    {
        FePages::SetUp();
        std::memcpy(saved_defs, weapon_defs, sizeof(weapon_defs));
        reset_rules_defaults();
        std::memset(&research, 0, sizeof(research));
        research.CurrentWeapon = RESEARCH_NONE;
        research.CurrentMod = RESEARCH_NONE;
        research.Scientists = 10;
        research.NumLabs = 1;
        research_clear_fault_log();
        reset_research_screen_player_state();
    }
    void TearDown() override
    {
        std::memcpy(weapon_defs, saved_defs, sizeof(weapon_defs));
        game_projector_speed = 0;
    }
    // The page as the menus open it, over a plain background; the widgets
    // open at once.
    void enter_research_page()
    {
        std::memset(back_buffer, 0, (size_t)W * H);
        game_projector_speed = 1;
        change_screen = 6;
        apply_change_screen();
        menu_screen_redraw();
        reload_background_flag = 0;
    }
    // Frames until the list box has drawn its fields; false when it never
    // does.
    static bool open_research_page()
    {
        for (int i = 0; i < 40 && !(research_unkn21_box.Flags & 0x8000); i++)
            research_frame();
        return (research_unkn21_box.Flags & 0x8000) != 0;
    }
    // One menu frame: the screen starts from the back buffer.
    static void research_frame()
    {
        std::memcpy(wscreen, back_buffer, (size_t)W * H);
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_research_screen();
        draw_purple_screen();
    }
};

// The chart's side caption: a character under the other, each centred on
// the column, lower case raised where the font writes upper case only, a
// space three gaps high.
TEST_F(FeResearch, VerticalTextStandsOneCharacterUnderTheOther)
{
    lqFontPtr = med_font_set();
    my_set_text_window(0, 0, W, H);
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    purple_draw_index = 0;
    draw_unkn20_subfunc_01(40, 10, "Ab c", 3);
    ASSERT_EQ(purple_draw_index, 3);
    const char expect[] = {'A', my_font_prefer_upper_case(lqFontPtr) ? 'B' : 'b', my_font_prefer_upper_case(lqFontPtr) ? 'C' : 'c'};
    s32 y = 10;
    for (int i = 0; i < 3; i++) {
        const PurpleText &t = purple_draw_list[i].U.Text;
        ASSERT_EQ(purple_draw_list[i].Type, PuDT_TEXT);
        EXPECT_EQ(t.Text[0], expect[i]) << i;
        EXPECT_EQ(t.Text[1], '\0') << i;
        const u8 c = (u8)expect[i];
        EXPECT_EQ(t.X, 40 - my_char_width(c) / 2) << i;
        EXPECT_EQ(t.Y, y) << i;
        y += my_char_height(c) + 3 + (i == 1 ? 3 * 3 : 0);
    }
    EXPECT_EQ(lqDisplay.DrawFlags, TXTDF_ALIGN_CENTRE) << "the caller's flags stay";
    lqDisplay.DrawFlags = 0;
}

// The list box's fields, captions and project strip are drawn once and kept
// in the background: every frame after shows the funding and scientists
// fields filled with their outlines inside.
TEST_F(FeResearch, ListBoxFieldsStayOnEveryFrame)
{
    constexpr u8 FIELD = 243, OUTLINE = 174;
    research.WeaponsAllowed = 0x3F;
    enter_research_page();
    const s32 X = research_unkn21_box.X, Y = research_unkn21_box.Y;
    int open_frames = 0;
    for (int i = 0; i < 20; i++) {
        research_frame();
        if (research_unkn21_box.Flags & 0x8000)
            open_frames++;
        if (open_frames < 2)
            continue;
        for (s32 fy : {263, 297}) {
            EXPECT_EQ(wscreen[(Y + fy + 14) * W + X + 8], FIELD) << "inside field " << fy << ", frame " << i;
            EXPECT_EQ(wscreen[(Y + fy + 8) * W + X + 5], OUTLINE) << "outline of field " << fy << ", frame " << i;
            EXPECT_EQ(wscreen[(Y + fy + 8) * W + X + 4], FIELD) << "rim of field " << fy << ", frame " << i;
        }
    }
    EXPECT_GE(open_frames, 10);
}

// With a project, each funding figure is followed by the currency sign in
// the small font, five pixels lower, where the centred figure ends.
TEST_F(FeResearch, FundingFiguresEndWithTheCurrencySign)
{
    research.WeaponsAllowed = 0x3F;
    research.CurrentWeapon = 0;
    research.WeaponFunding = 2500;
    weapon_defs[1].ResearchFunding = 40;
    enter_research_page();
    ASSERT_TRUE(open_research_page());
    purple_draw_index = 0;
    text_buf_pos = W * H;
    show_research_screen();
    const s32 X = research_unkn21_box.X;
    struct Case {
        const char *figure;
        s32 window_x;
    } const cases[] = {{"2500", X}, {"4000", X + 100}};
    for (const Case &c : cases) {
        const PurpleText *figure = nullptr, *sign = nullptr;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type != PuDT_TEXT || it.U.Text.WindowX != c.window_x || it.U.Text.Text == nullptr)
                continue;
            if (std::strcmp(it.U.Text.Text, c.figure) == 0)
                figure = &it.U.Text;
            else if (std::strcmp(it.U.Text.Text, "C") == 0)
                sign = &it.U.Text;
        }
        ASSERT_NE(figure, nullptr) << c.figure;
        ASSERT_NE(sign, nullptr) << "no sign after " << c.figure;
        lqFontPtr = figure->Font;
        const s32 w = my_string_width(c.figure);
        EXPECT_EQ(sign->X, (figure->Width - w) / 2 + w) << c.figure;
        EXPECT_EQ(sign->Y, figure->Y + 5) << c.figure;
        EXPECT_EQ(sign->Font, small_font_set()) << c.figure;
    }
    draw_purple_screen();
}

// SUBMIT and WEAPONS/MODS count the list again and start its rows from the
// top; the open box does not play its opening again.
TEST_F(FeResearch, ListRecountRestartsTheRowsNotTheBox)
{
    research.WeaponsAllowed = 0x3F;
    research.ModsAllowed = 0x3F;
    enter_research_page();
    ASSERT_TRUE(open_research_page());
    for (int i = 0; i < 20; i++)
        research_frame();
    ASSERT_GT(research_unkn21_box.Timer, GBX_TIMER_VERT_END);
    struct Case {
        const char *name;
        u8 (*action)(u8);
    } const cases[] = {{"submit", do_research_submit}, {"weapons/mods", do_unkn12_WEAPONS_MODS}};
    for (const Case &c : cases) {
        research_selected_wep = research_selected_mod = 2;
        research_unkn21_box.TextTopLine = 3;
        samples.clear();
        ASSERT_EQ(c.action(0), 1) << c.name;
        research_frame();
        EXPECT_GT(research_unkn21_box.Timer, GBX_TIMER_VERT_END) << c.name;
        EXPECT_EQ(research_unkn21_box.TextTopLine, 0) << c.name;
        EXPECT_EQ(research_unkn21_box.Lines, 6) << c.name;
        EXPECT_EQ(std::count(samples.begin(), samples.end(), (u16)110), 0) << c.name << ": no opening sound";
    }
}

// The selected row is drawn in one colour, 87, whatever colour was drawn
// last.
TEST_F(FeResearch, SelectedRowIsDrawnInItsOwnColour)
{
    research.WeaponsAllowed = 0x3F;
    research.ModsAllowed = 0x3F;
    enter_research_page();
    ASSERT_TRUE(open_research_page());
    for (u8 weapons : {1, 0}) {
        research_on_weapons = weapons;
        research_selected_wep = research_selected_mod = 3;
        lqDisplay.DrawColour = 1;
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_unkn21_box(&research_unkn21_box);
        int selected = 0;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type != PuDT_TEXT || !(it.Flags & TXTDF_ONE_COLOUR))
                continue;
            selected++;
            EXPECT_EQ(it.U.Text.Colour, 87) << (weapons ? "weapons" : "mods");
        }
        EXPECT_EQ(selected, weapons ? 1 : 2) << "name, or group and level";
    }
    purple_draw_index = 0;
}

// The list's fields are kept in the background beside its scroll column,
// never with the thumb: after a scroll no second thumb shows through the
// track.
TEST_F(FeResearch, AScrolledListShowsOneThumb)
{
    research.WeaponsAllowed = 0x7FFFFFFF;
    enter_research_page();
    ASSERT_TRUE(open_research_page());
    ScreenTextBox *box = &research_unkn21_box;
    ASSERT_TRUE(box->Flags & GBxFlg_TextBoxScrollBar);
    ASSERT_LT(box->ScrollBarSize, box->ScrollWindowHeight) << "the thumb can move";
    lqDisplay.MouseX = (s16)(box->X + box->Width / 2);
    lqDisplay.MouseY = (s16)(box->Y + box->Height / 2);
    lqDisplay.WheelDownCount = 3;
    research_frame();
    research_frame();
    ASSERT_GT(box->ScrollBarPos, 0);
    const s32 track_x = box->X + box->Width - 12, track_top = box->Y + box->ScrollWindowOffset + 5;
    for (s32 y = track_top; y < track_top + box->ScrollWindowHeight; y++)
        EXPECT_NE(back_buffer[y * W + track_x + 2], 174) << "row " << y - track_top;
    lqDisplay.MouseX = lqDisplay.MouseY = -100;
    lqDisplay.WheelDownCount = 0;
}

// Space shows the whole page at once, its heading too.
TEST_F(FeResearch, SpaceShowsThePageAtOnce)
{
    research.WeaponsAllowed = 0x3F;
    enter_research_page();
    game_projector_speed = 0;
    lqKeyOn[KC_SPACE] = 1;
    research_frame();
    EXPECT_EQ(lqKeyOn[KC_SPACE], 0) << "the key is taken";
    EXPECT_GT(heading_box.Timer, GBX_TIMER_VERT_END);
    EXPECT_NE(research_unkn21_box.Flags & 0x8000, 0) << "the list drew its fields in the same frame";
}

TEST_F(FeResearch, SubmitWithNothingSelectedDoesNothing)
{
    EXPECT_EQ(do_research_submit(0), 0);
    EXPECT_EQ(research.CurrentWeapon, RESEARCH_NONE);
    research.WeaponsAllowed = 1u << 2;
    research_selected_wep = 3;
    global_date = GameDate{0, 10, 5, 6, 74};
    EXPECT_EQ(do_research_submit(0), 1);
    EXPECT_EQ(research.CurrentWeapon, 2);
    EXPECT_EQ(research_selected_wep, 0);
    EXPECT_EQ(research_curr_wep_date.Minute, 59);
    EXPECT_EQ(research_curr_wep_date.Hour, 9);
}

TEST_F(FeResearch, FundingClicksStepByAThousandNotBelowZero)
{
    struct Case {
        s32 before;
        bool right;
        s32 after;
    } cases[] = {{500, true, 0}, {2500, true, 1500}, {0, true, 0}, {500, false, 1500}};
    for (const Case &c : cases) {
        research.WeaponFunding = c.before;
        research_funding_click(c.right);
        EXPECT_EQ(research.WeaponFunding, c.after) << c.before << (c.right ? " right" : " left");
    }
}

TEST_F(FeResearch, ChartShowsASlidingWindowOfTenDays)
{
    struct Case {
        u8 days;
        s32 first, count;
    } cases[] = {{0, 0, 1}, {5, 0, 6}, {9, 0, 10}, {15, 6, 10}};
    for (const Case &c : cases) {
        s32 first = -1, count = -1;
        research_graph_window(c.days, &first, &count);
        EXPECT_EQ(first, c.first) << (int)c.days;
        EXPECT_EQ(count, c.count) << (int)c.days;
    }
}

TEST_F(FeResearch, SwitchingClearsBothSelections)
{
    research_selected_wep = 2;
    research_selected_mod = 3;
    do_unkn12_WEAPONS_MODS(0);
    EXPECT_EQ(research_on_weapons, 0);
    EXPECT_EQ(research_selected_wep, 0);
    EXPECT_EQ(research_selected_mod, 0);
}

// A new game by LOG IN, the lobby's and the main page's LOAD GAME start the
// page in its weapons mode with nothing chosen, as at the program's start.
TEST_F(FeResearch, ANewGameTheLobbyAndTheLoadPageForgetThePagesChoices)
{
    const struct {
        const char *what;
        void (*start)();
    } cases[] = {
        {"LOG IN", [] {
             std::strcpy(login_name, "NOVA");
             do_login_2();
         }},
        {"the lobby", netgame_state_enter_5},
        {"LOAD GAME", [] { goto_savegame(); }},
    };
    const char *const weapons_caption = unkn12_WEAPONS_MODS_button.Text;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        enter_research_page();
        do_unkn12_WEAPONS_MODS(0);
        research_selected_mod = 3;
        ASSERT_EQ(research_on_weapons, 0);
        c.start();
        EXPECT_EQ(research_on_weapons, 1);
        EXPECT_EQ(research_selected_wep, 0);
        EXPECT_EQ(research_selected_mod, 0);
        EXPECT_STREQ(unkn12_WEAPONS_MODS_button.Text, weapons_caption);
    }
    login_control = LoginControl{};
    login_control.State = LOGIN_STATE_SINGLE;
    restore_savegame = 0;
}

TEST_F(FeResearch, ProjectPastTheLastItemIsShownAsNone)
{
    struct Case {
        u8 weapon, mod;
        u8 shown_weapon, shown_mod;
    } cases[] = {{31, 15, 31, 15}, {32, 16, RESEARCH_NONE, RESEARCH_NONE}, {200, 254, RESEARCH_NONE, RESEARCH_NONE}};
    for (const Case &c : cases) {
        research.CurrentWeapon = c.weapon;
        research.CurrentMod = c.mod;
        EXPECT_EQ(research_current_weapon_shown(), c.shown_weapon) << (int)c.weapon;
        EXPECT_EQ(research_current_mod_shown(), c.shown_mod) << (int)c.mod;
        // The page draws without reading past the tables: no curve.
        research_on_weapons = 1;
        research_graph_box.Flags = 0x8000;
        purple_draw_index = 0;
        show_research_graph(&research_graph_box);
        const int lines = queued_of_type(PuDT_LINE);
        if (c.shown_weapon == RESEARCH_NONE) {
            EXPECT_LT(lines, 5) << "axes only, " << (int)c.weapon;
        }
    }
}

TEST_F(FeResearch, DailyStepsCollectFinishedItemsAndLostScientists)
{
    const u8 kind = 2;
    research.CurrentWeapon = kind - 1;
    research.WeaponFunding = 100000;
    ingame.Credits = 10000000;
    weapon_defs[kind].ResearchFunding = 10;
    weapon_defs[kind].ResearchPercentPerDay = 50;
    daily_scientist_death_chance_permil = 1000;
    new_weapons_researched = 0;
    scientists_lost = 0;
    int days = 0;
    while (research.CurrentWeapon != RESEARCH_NONE && days < 100) {
        research_weapon_daily_progress();
        days++;
    }
    EXPECT_LT(days, 100);
    EXPECT_EQ(new_weapons_researched, 1u << (kind - 1));
    EXPECT_GT(scientists_lost, 0);
    EXPECT_EQ(research.Scientists, 10 - scientists_lost);
}

TEST_F(FeResearch, DaysAfterAMissionRunAndCryoWeaponsOpen)
{
    const u8 kind = 3;
    research.CurrentWeapon = kind - 1;
    research.WeaponFunding = 1000;
    ingame.Credits = 10000000;
    weapon_defs[kind].ResearchFunding = 10;
    weapon_defs[kind].ResearchPercentPerDay = 1;
    research.NumLabs = 1;
    daily_scientist_death_chance_permil = 0;
    new_weapons_researched = 5;
    std::memset(&cryo_agents, 0, sizeof(cryo_agents));
    cryo_agents.Weapons[1] = 1u << 6;   // kind 7
    cryo_agents.Weapons[5] = 1u << 8;   // kind 9, not one of the first four
    forward_research_progress_after_mission(4);
    EXPECT_EQ(new_weapons_researched, 0u);
    EXPECT_EQ(research.WeaponDaysDone[kind - 1], 4);
    EXPECT_TRUE(is_research_weapon_allowed(7));
    EXPECT_FALSE(is_research_weapon_allowed(9));
}

// The research, world map and brief pages left half way through something
// and entered again show what a first entry shows: their lists and texts
// from the top, the map drawn again from the projector's start.
TEST_F(FeResearch, APageEnteredAgainIsAsEnteredFirst)
{
    auto frame = [] {
        std::memcpy(wscreen, back_buffer, (size_t)W * H);
        purple_draw_index = 0;
        text_buf_pos = W * H;
        switch (screentype) {
        case ST_RESEARCH:
            show_research_screen();
            break;
        case ST_WORLDMAP:
            show_worldmap_screen();
            break;
        default:
            show_mission_screen();
            break;
        }
        draw_purple_screen();
        lqDisplay.LeftPressed = 0;
    };
    auto enter = [&](u8 change, u8 projector) {
        std::memset(back_buffer, 0, (size_t)W * H);
        game_projector_speed = projector;
        change_screen = change;
        apply_change_screen();
        menu_screen_redraw();
        reload_background_flag = 0;
        for (int f = 0; f < 12; f++)
            frame();
    };
    auto snapshot = [] {
        std::vector<s32> v;
        auto text_box = [&](const ScreenTextBox &b) { v.insert(v.end(), {b.TextTopLine, b.ScrollBarPos, b.Flags}); };
        switch (screentype) {
        case ST_RESEARCH:
            text_box(research_unkn21_box);
            v.insert(v.end(), {research_graph_box.Flags, research_on_weapons, research_selected_wep});
            break;
        case ST_WORLDMAP:
            v.insert(v.end(), {world_landmap_box.Flags, world_landmap_box.SpecialTimer, world_map_stage,
                                  world_city_info_box.Flags});
            break;
        default:
            text_box(brief_mission_text_box);
            text_box(brief_netscan_box);
            v.push_back(brief_graphical_box.Flags);
            break;
        }
        return v;
    };
    auto wheel_over = [&](const ScreenTextBox &b) {
        lqDisplay.MouseX = (s16)(b.X + b.Width / 2);
        lqDisplay.MouseY = (s16)(b.Y + b.Height / 2);
        lqDisplay.WheelDownCount = 3;
        frame();
        frame();
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        lqDisplay.WheelDownCount = 0;
        ASSERT_GT(b.TextTopLine, 0) << "scrolled";
    };
    struct Case {
        const char *what;
        u8 change, projector;
        std::function<void()> half_done;
    };
    const Case cases[] = {
        {"research list scrolled", 6, 1, [&] { wheel_over(research_unkn21_box); }},
        {"world map left while it is drawn", 3, 0, [&] { frame(); }},
        {"brief text scrolled", 7, 1, [&] { wheel_over(brief_mission_text_box); }},
    };
    research.WeaponsAllowed = 0x7FFFFFFF;
    // A brief longer than its box.
    std::string long_text;
    for (int i = 0; i < 200; i++)
        long_text += "WORD" + std::to_string(i) + " ";
    {
        std::vector<FxTextEntry> entries = fx_sample_alltext_entries();
        bool found = false;
        for (FxTextEntry &e : entries)
            if (e.Name == "MISS001.TXT") {
                e.Bytes = FxBytes(long_text.begin(), long_text.end());
                found = true;
            }
        ASSERT_TRUE(found) << "the sample's first mission text";
        FxTextArchive a = fx_text_archive(entries);
        ASSERT_EQ(fx_write_file(".", "language/eng/alltext-c0.idx", a.Idx), 1);
        ASSERT_EQ(fx_write_file(".", "language/eng/alltext-c0.wad", a.Wad), 1);
    }
    next_brief = 1;
    brief_store[0].Mission = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open_brief = 1;
        enter(c.change, c.projector);
        const std::vector<s32> first = snapshot();
        c.half_done();
        enter(c.change == 6 ? 3 : 6, 1);
        open_brief = 1;
        enter(c.change, c.projector);
        EXPECT_EQ(snapshot(), first);
    }
    write_alltext({});
    screentype = ST_NONE;
}

} // namespace
