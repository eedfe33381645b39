// The front end's shared pieces on the sample installation's sprites and
// fonts: the status and application bars, the system menu's buttons, the
// alert box, the projector background, mail, the login page, charts and
// the special blits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "confini.h"
#include "control.h"
#include "dirs.h"
#include "display.h"
#include "enginapp.h"
#include "feapp.h"
#include "fe_sample_setup.h"
#include "fechart.h"
#include "fecontrols.h"
#include "felogin.h"
#include "femail.h"
#include "femain.h"
#include "fenet.h"
#include "feoptions.h"
#include "festorage.h"
#include "fetext.h"
#include "fx_install.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "kv_log_env.h"
#include "lqdraw.h"
#include "lqfont.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lqtime.h"
#include "memory_table.h"
#include "mydraw.h"
#include "menus.h"
#include "netplayer.h"
#include "network.h"
#include "options.h"
#include "purpldrwlst.h"
#include "research.h"

namespace {

::testing::Environment *const fe_env = add_temp_dir_log_env("fe_menus");

constexpr int W = 640, H = 480;

std::vector<u16> samples;
SampleInfo *record_sample(s16, s16 sample, u16, u16, u16, s8, u8) { samples.push_back(sample); return nullptr; }
TqBool nothing_playing(s32, s16, SNDSAMPLE *) { return false; }

int count_samples(u16 sample) { return (int)std::count(samples.begin(), samples.end(), sample); }

int count_in(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The texts queued on the draw list since it was emptied.
std::vector<std::string> queued_texts()
{
    std::vector<std::string> out;
    for (u16 i = 0; i < purple_draw_index; i++)
        if (purple_draw_list[i].Type == PuDT_TEXT && purple_draw_list[i].U.Text.Text != nullptr)
            out.emplace_back(purple_draw_list[i].U.Text.Text);
    return out;
}

bool queued(const std::string &text)
{
    const std::vector<std::string> t = queued_texts();
    return std::find(t.begin(), t.end(), text) != t.end();
}

class FeMenus : public ::testing::Test {
protected:
    static std::vector<u8> scratch, small_font_area;
    static u8 wscreen[W * H];

    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen, W, H, small_font_area, scratch));
        ASSERT_NE(back_buffer, nullptr);
        load_campaigns();
        gui_play_sample_fn = record_sample;
        gui_sample_playing_fn = nothing_playing;
        init_screen_boxes();
    }
    static void TearDownTestSuite()
    {
        fe_sample_teardown();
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
        lqDisplay.LeftPressed = lqDisplay.RightPressed = lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        reset_buffered_keys();
        login_control = LoginControl{};
        login_control.State = LOGIN_STATE_SINGLE;
        login_control.City = CITY_NONE;
        in_network_game = 0;
        ingame.Flags = 0;
        ingame.UserFlags = 0;
        restore_savegame = 0;
        screentype = ST_NONE;
        edit_flag = 0;
        reset_app_bar_player_state();
        research_scientists_add(-research_scientists_count());
        sysmnu_button_enable(0, SYSMNU_BUTTONS_COUNT);
    }
    // A frame of the system menu, with the pointer off the page and the
    // button up again.
    static void sysmenu_frame(bool draw_list = false)
    {
        if (draw_list)
            std::memcpy(lqDisplay.WScreen, back_buffer, (size_t)W * H);
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_sysmenu_screen();
        if (draw_list)
            draw_purple_screen();
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        lqDisplay.LeftPressed = 0;
    }
    // The system menu opened at once, two frames shown.
    static void open_sysmenu(bool draw_list = false)
    {
        game_projector_speed = 0;
        screentype = ST_SYSMENU;
        game_system_screen = 0;
        reset_system_menu_boxes_flags();
        skip_flashy_draw_sysmenu_boxes();
        sysmenu_frame(draw_list);
        sysmenu_frame(draw_list);
    }
    // A click on the system menu's button of a sub-screen.
    static void select_sub_screen(u8 screen, bool draw_list = false)
    {
        ScreenButton *b = &sysmnu_buttons[screen - 1];
        lqDisplay.MouseX = lqDisplay.MousePressX = (s16)(b->X + 20);
        lqDisplay.MouseY = lqDisplay.MousePressY = (s16)(b->Y + 8);
        lqDisplay.LeftPressed = 1;
        sysmenu_frame(draw_list);
        ASSERT_EQ(game_system_screen, screen);
    }
};
std::vector<u8> FeMenus::scratch, FeMenus::small_font_area;
u8 FeMenus::wscreen[W * H];

// Status bar ------------------------------------------------------------------------------

TEST_F(FeMenus, CreditsAreTwelveCharactersWithTranslucentLeadingZeros)
{
    struct Case {
        s32 credits;
        const char *text;
        s32 zeros;
    };
    constexpr Case cases[] = {
        {0, "000000000000", 11}, {50000, "000000050000", 7}, {-5, "0000000000-5", 10},
        {2147483647, "002147483647", 2},
    };
    for (const Case &c : cases) {
        char buf[32];
        s32 zeros = -1;
        main_gtext_format_credits(buf, sizeof(buf), c.credits, &zeros);
        EXPECT_STREQ(buf, c.text) << c.credits;
        EXPECT_EQ(zeros, c.zeros) << c.credits;
    }
    // On the bar: the zeros queued translucent, the digits solid.
    ingame.Credits = 50000;
    show_purple_status_top_bar();
    bool zeros_seen = false, digits_seen = false;
    for (u16 i = 0; i < purple_draw_index; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        if (it.Type != PuDT_TEXT)
            continue;
        if (std::string(it.U.Text.Text) == "0000000") {
            zeros_seen = true;
            EXPECT_TRUE(it.Flags & DRAW_TRANS1);
        }
        if (std::string(it.U.Text.Text) == "50000") {
            digits_seen = true;
            EXPECT_FALSE(it.Flags & DRAW_TRANS1);
        }
    }
    EXPECT_TRUE(zeros_seen && digits_seen);
}

TEST_F(FeMenus, TimeIsInTwelveHourFormAndTheDateInDays)
{
    struct Case {
        u8 hour, minute;
        const char *text, *part;
    };
    constexpr Case cases[] = {{0, 5, "12:05", "AM"}, {12, 0, "12:00", "PM"}, {13, 30, "01:30", "PM"}};
    for (const Case &c : cases) {
        char buf[16];
        main_gtext_format_time(buf, sizeof(buf), c.hour, c.minute);
        EXPECT_STREQ(buf, c.text);
        EXPECT_STREQ(main_gtext_part_of_day(c.hour), c.part);
    }
    global_date_new_game_reset();
    ingame.Credits = 50000;
    show_purple_status_top_bar();
    EXPECT_TRUE(queued("02:06:74"));
    EXPECT_TRUE(queued("NC"));
    EXPECT_TRUE(queued("C"));
    EXPECT_FALSE(queued(std::string(gui_string(446)) + ": ")) << "the city only in a network lobby";
}

// A lobby city from the network that names no city: no name, not
// highlighted, one warning per value and lobby. The host's "no city yet"
// (19) is no city, not a bad value; entering a lobby starts the warnings
// again.
TEST_F(FeMenus, LobbyCityOutsideTheCitiesIsWarnedOnceAndNotHighlighted)
{
    num_cities = 3;
    login_control.State = LOGIN_STATE_NETWORK;
    map_hl_city_id = CITY_NONE;
    const auto show = [&](const std::vector<u8> &cities) {
        for (u8 city : cities) {
            purple_draw_index = 0;
            text_buf_pos = W * H;
            login_control.City = city;
            show_purple_status_top_bar();
            EXPECT_TRUE(queued(std::string(gui_string(446)) + ": ")) << (int)city;
            EXPECT_EQ(map_hl_city_id, CITY_NONE);
        }
    };
    size_t mark = log_mark();
    show({CITY_NEW_GAME, 20, 20, 20, CITY_NEW_GAME, 21, CITY_NONE});
    std::string log = log_since(mark);
    EXPECT_EQ(count_in(log, "Lobby city"), 2) << log;
    EXPECT_EQ(count_in(log, "Lobby city 20 is not among"), 1) << log;
    EXPECT_EQ(count_in(log, "Lobby city 21 is not among"), 1) << log;
    // A new lobby: the same bad value is warned about once more.
    mark = log_mark();
    show({21});
    EXPECT_EQ(count_in(log_since(mark), "Lobby city"), 0);
    netgame_state_enter_5();
    login_control.State = LOGIN_STATE_NETWORK;
    mark = log_mark();
    show({21, 21});
    EXPECT_EQ(count_in(log_since(mark), "Lobby city 21 is not among"), 1);
    login_control.City = 1;
    show_purple_status_top_bar();
    EXPECT_EQ(map_hl_city_id, 1);
    num_cities = 0;
}

// The new game's city number: no city in a world too small to have it (no
// name, no highlight, no warning), a city with its name and highlight in a
// world that has it.
TEST_F(FeMenus, NewGameCityNumberIsACityWhereTheWorldHasIt)
{
    static char names[] = "Alpha\0Nineteen";
    char *const saved_text = memload_city_prop_text;
    const u16 saved_text_id = cities[CITY_NEW_GAME].TextId;
    memload_city_prop_text = names;
    cities[CITY_NEW_GAME].TextId = 6;
    struct Case {
        u8 cities;
        const char *shown;
        u8 highlight;
    };
    constexpr Case cases[] = {{3, "", CITY_NONE}, {25, "Nineteen", CITY_NEW_GAME}};
    for (const Case &c : cases) {
        num_cities = c.cities;
        login_control.State = LOGIN_STATE_NETWORK;
        login_control.City = CITY_NEW_GAME;
        map_hl_city_id = CITY_NONE;
        purple_draw_index = 0;
        text_buf_pos = W * H;
        const size_t mark = log_mark();
        show_purple_status_top_bar();
        EXPECT_TRUE(queued(std::string(gui_string(446)) + ": " + c.shown)) << (int)c.cities;
        EXPECT_EQ(map_hl_city_id, c.highlight) << (int)c.cities;
        EXPECT_EQ(count_in(log_since(mark), "Lobby city"), 0) << (int)c.cities;
    }
    cities[CITY_NEW_GAME].TextId = saved_text_id;
    memload_city_prop_text = saved_text;
    num_cities = 0;
}

// Application bar --------------------------------------------------------------------------

TEST_F(FeMenus, PageIconsShowByLobbyRoleFlagsAndScientists)
{
    struct Case {
        u8 lobby, host, flags;
        s32 scientists;
        u8 visible; // bit i: icon i
    };
    constexpr Case cases[] = {
        {0, 0, 0x00, 0, 0b011101}, {0, 0, 0x00, 4, 0b111101},
        {1, 1, 0x03, 4, 0b011101}, {1, 1, 0x03, 0, 0b011101},
        {1, 0, 0x03, 4, 0b011001}, {1, 1, 0x01, 4, 0b000001},
        {1, 0, 0x02, 4, 0b000001}, {1, 1, 0x3C, 0, 0b000001},
    };
    // The role is the session's: in the lobby every machine's local player
    // number is still 0, and a serial link's creator is player 0, the host.
    for (const Case &c : cases) {
        login_control.State = c.lobby ? LOGIN_STATE_NETWORK : LOGIN_STATE_SINGLE;
        net_host_player_no = 0;
        local_player_no = 0;
        net_ctx->Service.Type = NetSvc_COM1;
        net_ctx->CommCreated = c.host;
        net_game_play_flags = c.flags;
        research_scientists_add(c.scientists - research_scientists_count());
        u8 got = 0;
        for (int i = 0; i < APP_PAGE_ICONS; i++)
            got |= is_purple_apps_utility_visible(i) ? (u8)(1 << i) : 0;
        EXPECT_EQ(got, c.visible) << (int)c.lobby << (int)c.host << " flags " << (int)c.flags << " sci "
                                  << c.scientists;
    }
    net_ctx->Service.Type = NetSvc_NONE;
    net_ctx->CommCreated = 0;
}

// The bar's page keys through the menus' frames: in a lobby a client's keys
// open only the pages whose icons its bar shows, so its F2 opens no world
// map (where its click would choose a city only it starts); the host's keys
// are as outside a lobby.
TEST_F(FeMenus, PageKeysOpenOnlyThePagesTheirIconsShow)
{
    menu_entry_state = 1;
    lqDisplay.ScreenMode = screen_mode_menu;
    reload_menu_flags = 0;
    game_projector_speed = 1;
    research_scientists_add(4 - research_scientists_count());
    net_host_player_no = 0;
    local_player_no = 0;
    net_ctx->Service.Type = NetSvc_COM1;
    struct Key {
        u8 code;
        u8 page;
    } const keys[] = {{KC_F1, ST_SYSMENU}, {KC_F2, ST_WORLDMAP}, {KC_F3, ST_CRYO_CHAMBER}, {KC_F4, ST_EQUIPMENT},
        {KC_F5, ST_RESEARCH}};
    struct Case {
        const char *who;
        u8 lobby, host;
        u8 opened;  // bit i: keys[i] opens its page
    } const cases[] = {
        {"alone", 0, 1, 0b11111},
        {"host", 1, 1, 0b11111},
        {"client", 1, 0, 0b01101},
    };
    for (const Case &c : cases) {
        login_control.State = c.lobby ? LOGIN_STATE_NETWORK : LOGIN_STATE_SINGLE;
        net_game_play_flags = 0x03;
        net_ctx->CommCreated = c.host;
        u8 opened = 0;
        for (int k = 0; k < 5; k++) {
            // From an empty page: the key's frame, then it is let go.
            screentype = ST_NONE;
            change_screen = 0;
            lqKeyOn[keys[k].code] = 1;
            show_menu_screen();
            lqKeyOn[keys[k].code] = 0;
            purple_draw_index = 0;
            if (screentype == keys[k].page)
                opened |= (u8)(1 << k);
            else
                EXPECT_EQ(screentype, ST_NONE) << c.who << " key " << k;
        }
        EXPECT_EQ(opened, c.opened) << c.who;
    }
    screentype = ST_NONE;
    game_projector_speed = 0;
    net_game_play_flags = 0;
    net_ctx->Service.Type = NetSvc_NONE;
    net_ctx->CommCreated = 0;
    research_scientists_add(-research_scientists_count());
}

TEST_F(FeMenus, IconRectanglesSkipOnlyTheNetworkIcon)
{
    // The sample's page icons are 32 x 44; the bar starts at x 3, y 432.
    const TqSprite *unread = sprite_set_entry(fe_icons_sprites_set(), APP_SPR_UNREAD_IDLE);
    ASSERT_NE(unread, nullptr);
    struct Case {
        s32 icon;
        bool shown;
        s32 left;
    };
    constexpr Case cases[] = {{0, true, 3}, {1, false, 0}, {2, true, 38}, {3, true, 73}, {4, true, 108},
        {5, false, 0}, {6, true, 178}};
    for (const Case &c : cases) {
        TqRect r{1, 1, 1, 1};
        EXPECT_EQ(get_purple_apps_icon_rect(&r, c.icon), c.shown) << c.icon;
        EXPECT_EQ(r.left, c.left) << c.icon;
        EXPECT_EQ(r.top, c.shown ? 432 : 0) << c.icon;
        if (c.shown) {
            EXPECT_EQ(r.right - r.left + 1, c.icon == 6 ? unread->Width : 32) << c.icon;
        }
    }
    // With scientists icon 5 takes the room it kept.
    research_scientists_add(4);
    TqRect r;
    ASSERT_TRUE(get_purple_apps_icon_rect(&r, 5));
    EXPECT_EQ(r.left, 143);
}

TEST_F(FeMenus, EnterDeliversTheBriefAndItsIconShowsItsReference)
{
    screentype = ST_NONE;
    next_mission = 2;
    mission_list[1].SourceID = 1;
    ASSERT_EQ(queue_up_new_mail(1, 1), 1);
    lqKeyOn[KC_RETURN] = 1;
    input_purple_apps_selection_bar();
    EXPECT_EQ(change_screen, 7);
    EXPECT_EQ(open_brief, 1);
    EXPECT_EQ(next_brief, 1);
    EXPECT_EQ(new_mail, 0);
    EXPECT_STREQ(options_title_text, gui_string(372));
    change_screen = 0;
    purple_draw_index = 0;
    show_purple_apps_selection_bar();
    EXPECT_TRUE(queued("REF:"));
    EXPECT_TRUE(queued("0"));
    // The icon at the bar's right end.
    s32 x, y;
    get_purple_apps_brief_icon_pos(0, &x, &y);
    EXPECT_EQ(x, 3 + 634 - 48);
    EXPECT_EQ(y, 432);
}

// Six briefs delivered by Enter, a frame each, then the first one's mission
// won (the return from it deletes its brief): the five left keep their icons,
// and the first icon opens the first brief.
TEST_F(FeMenus, BriefsLeftAfterAWonMissionKeepTheirIcons)
{
    screentype = ST_NONE;
    next_mission = 2;
    mission_list[1].SourceID = 1;
    auto bar_frame = [] {
        purple_draw_index = 0;
        show_purple_apps_selection_bar();
        input_purple_apps_selection_bar();
        change_screen = 0;
    };
    for (int i = 0; i < 6; i++) {
        ASSERT_EQ(queue_up_new_mail(1, 1), 1);
        lqKeyOn[KC_RETURN] = 1;
        bar_frame();
        bar_frame();
    }
    ASSERT_EQ(next_brief, 6);
    delete_mail(0, 1);
    bar_frame();
    int icons = 0;
    for (const std::string &t : queued_texts())
        icons += t == "REF:";
    EXPECT_EQ(icons, 5);
    s32 x, y;
    get_purple_apps_brief_icon_pos(0, &x, &y);
    lqDisplay.MouseX = lqDisplay.MousePressX = (s16)(x + 10);
    lqDisplay.MouseY = lqDisplay.MousePressY = (s16)(y + 10);
    lqDisplay.LeftPressed = 1;
    lqDisplay.LeftHeld = 1;
    bar_frame();
    lqDisplay.LeftHeld = 0;
    bar_frame();
    EXPECT_EQ(open_brief, 1);
    lqDisplay.MouseX = lqDisplay.MouseY = -100;
    reset_app_bar_player_state();
}

// System menu ------------------------------------------------------------------------------

// The buttons' tops after a sequence of the calls; every sequence the game
// makes in pairs gives the layout its hidden buttons call for, and an
// enable of buttons never hidden moves nothing.
TEST_F(FeMenus, SystemMenuButtonsStandThirtyPixelsApartFromTheMask)
{
    struct Step {
        bool enable;
        int first, count;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::array<s16, 6> tops;
    };
    const Case cases[] = {
        {"fresh", {}, {72, 102, 132, 162, 192, 222}},
        {"unpaired enable", {{true, 0, 5}}, {72, 102, 132, 162, 192, 222}},
        {"mortal", {{true, 0, 5}, {false, 1, 2}}, {72, 102, 102, 102, 132, 162}},
        {"restoring", {{false, 0, 5}}, {72, 72, 72, 72, 72, 72}},
        {"logout after restoring", {{false, 0, 5}, {true, 0, 5}}, {72, 102, 132, 162, 192, 222}},
        {"login after mortal", {{true, 0, 5}, {false, 1, 2}, {true, 1, 2}}, {72, 102, 132, 162, 192, 222}},
    };
    for (const Case &c : cases) {
        sysmnu_button_enable(0, 6);
        for (const Step &s : c.steps)
            (s.enable ? sysmnu_button_enable : sysmnu_button_disable)(s.first, s.count);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(sysmnu_buttons[i].Y, c.tops[(size_t)i]) << c.name << " button " << i;
    }
}

// While a game is restored only LOG OFF shows, in the first button's place;
// logging off returns to the main page with the buttons back in theirs.
TEST_F(FeMenus, LogOffWhileRestoringPutsTheButtonsBack)
{
    screentype = ST_SYSMENU;
    game_system_screen = 0;
    restore_savegame = 1;
    sysmnu_button_disable(0, 5);
    ASSERT_EQ(sysmnu_buttons[5].Y, 72);
    reset_system_menu_boxes_flags();
    skip_flashy_draw_sysmenu_boxes();
    for (int frame = 0; frame < 3; frame++) {
        purple_draw_index = 0;
        show_sysmenu_screen();
    }
    lqDisplay.MouseX = lqDisplay.MousePressX = sysmnu_buttons[5].X + 20;
    lqDisplay.MouseY = lqDisplay.MousePressY = sysmnu_buttons[5].Y + 8;
    lqDisplay.LeftPressed = 1;
    const size_t mark = log_mark();
    purple_draw_index = 0;
    show_sysmenu_screen();
    EXPECT_NE(log_since(mark).find("KRVN: show_sysmenu_screen: Sub-screen 6\n"), std::string::npos);
    EXPECT_EQ(screentype, ST_MAIN);
    EXPECT_EQ(restore_savegame, 0);
    EXPECT_EQ(game_system_screen, 0);
    EXPECT_EQ(reload_background_flag, 1);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(sysmnu_buttons[i].Y, 72 + 30 * i) << i;
}

// The sub-screen header shows the title of the screen it was given; with its
// animation skipped it is complete at once.
TEST_F(FeMenus, SubScreenHeaderShowsTheGivenTitle)
{
    for (u8 n : {1, 3, 5}) {
        reset_sys_scr_shared_boxes_flags();
        update_sys_scr_shared_header(n);
        skip_flashy_draw_sys_scr_shared_boxes();
        purple_draw_index = 0;
        EXPECT_NE(show_sys_scr_shared_header(), 0) << (int)n;
        EXPECT_TRUE(queued(gui_string(377 + n))) << (int)n;
        EXPECT_FALSE(queued(gui_string(377 + (n + 1)))) << (int)n;
    }
}

// Space while a sub-screen opens skips the system menu's animations and the
// sub-screen's own in the same frame: its first box is open at once.
TEST_F(FeMenus, SpaceSkipsTheOpeningSubScreenToo)
{
    struct Case {
        u8 screen;
        const u8 *first_timer; // the Timer of the page's first box
    };
    const Case cases[] = {
        {2, &storage_slots_box.Timer},
        {3, &controls_list_box.Timer},
        {4, &audio_tracks_box.Timer},
        {5, &options_gfx_box.Timer},
    };
    game_projector_speed = 0;
    screentype = ST_SYSMENU;
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.screen);
        game_system_screen = 0;
        reset_system_menu_boxes_flags();
        skip_flashy_draw_sysmenu_boxes();
        for (int frame = 0; frame < 2; frame++) {
            purple_draw_index = 0;
            text_buf_pos = W * H;
            show_sysmenu_screen();
        }
        // The button's press selects the sub-screen; two frames of its opening.
        ScreenButton *b = &sysmnu_buttons[c.screen - 1];
        lqDisplay.MouseX = lqDisplay.MousePressX = (s16)(b->X + 20);
        lqDisplay.MouseY = lqDisplay.MousePressY = (s16)(b->Y + 8);
        lqDisplay.LeftPressed = 1;
        for (int frame = 0; frame < 3; frame++) {
            purple_draw_index = 0;
            text_buf_pos = W * H;
            show_sysmenu_screen();
            lqDisplay.MouseX = lqDisplay.MouseY = -100;
        }
        ASSERT_EQ(game_system_screen, c.screen);
        ASSERT_LT(system_screen_shared_header_box.Timer, 72) << "the header still opens";
        lqKeyOn[KC_SPACE] = 1;
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_sysmenu_screen();
        EXPECT_EQ(lqKeyOn[KC_SPACE], 0) << "the Space is taken";
        EXPECT_EQ(system_screen_shared_header_box.Timer, GBX_TIMER_SKIPPED);
        EXPECT_EQ(*c.first_timer, GBX_TIMER_SKIPPED);
    }
    game_system_screen = 0;
    screentype = ST_NONE;
}

// A key binding left waiting ends with the controls page, however the page
// is left: F2 then opens the world map, and back on the page the first key
// typed rebinds nothing.
TEST_F(FeMenus, AKeyBindingLeftWaitingEndsWithThePage)
{
    auto frame = [] {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_sysmenu_screen();
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        lqDisplay.LeftPressed = 0;
    };
    auto press_sysmnu_button = [&](s32 i) {
        ScreenButton *b = &sysmnu_buttons[i];
        lqDisplay.MouseX = lqDisplay.MousePressX = (s16)(b->X + 20);
        lqDisplay.MouseY = lqDisplay.MousePressY = (s16)(b->Y + 8);
        lqDisplay.LeftPressed = 1;
        frame();
        frame();
    };
    auto open_controls = [&] {
        press_sysmnu_button(SYSSCR_CONTROLS - 1);
        ASSERT_EQ(game_system_screen, SYSSCR_CONTROLS);
    };
    auto leave_for_audio = [&] { press_sysmnu_button(SYSSCR_AUDIO - 1); };
    auto leave_for_world_map = [] {
        change_screen = 3;
        apply_change_screen();
        menu_screen_redraw();
    };
    auto back_for_audio = [&] { open_controls(); };
    auto back_for_world_map = [&] {
        change_screen = 1;
        apply_change_screen();
        menu_screen_redraw();
        frame();
        frame();
    };
    struct Case {
        const char *how;
        std::function<void()> leave, come_back;
    } const cases[] = {
        {"another sub-screen", leave_for_audio, back_for_audio},
        {"another page", leave_for_world_map, back_for_world_map},
    };
    game_projector_speed = 1;  // the widgets open at once
    set_default_game_keys();
    const u16 fire = kbkeys[GAMEKEY_FIRE];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        screentype = ST_SYSMENU;
        game_system_screen = 0;
        reset_system_menu_boxes_flags();
        skip_flashy_draw_sysmenu_boxes();
        frame();
        frame();
        ASSERT_NO_FATAL_FAILURE(open_controls());
        // Enter on FIRE's keyboard cell, then let go: the cell waits for a key.
        controls_hlight_gkey = GAMEKEY_FIRE;
        lqKeyOn[KC_RETURN] = 1;
        frame();
        lqKeyOn[KC_RETURN] = 0;
        frame();
        ASSERT_TRUE(is_defining_control_key());
        c.leave();
        EXPECT_FALSE(is_defining_control_key());
        change_screen = 0;
        lqKeyOn[KC_F2] = 1;
        input_purple_apps_selection_bar();
        EXPECT_EQ(change_screen, 3) << "F2 opens the world map";
        lqKeyOn[KC_F2] = 0;
        change_screen = 0;
        c.come_back();
        ASSERT_EQ(game_system_screen, SYSSCR_CONTROLS);
        ASSERT_EQ(screentype, ST_SYSMENU);
        lqInkey = KC_X;
        lqKeyOn[KC_X] = 1;
        frame();
        frame();
        lqKeyOn[KC_X] = 0;
        lqInkey = 0;
        EXPECT_EQ(kbkeys[GAMEKEY_FIRE], fire) << "no silent rebinding";
        set_default_game_keys();
    }
    game_projector_speed = 0;
    game_system_screen = 0;
    screentype = ST_NONE;
    end_controls_key_editing();
    controls_hlight_gkey = 1;
}

// The storage sub-screen entered again opens LOAD, SAVE and NEW MORTAL
// again with its list, as it did the first time.
TEST_F(FeMenus, TheStorageButtonsOpenAgainWithTheirPage)
{
    ScreenButton *const buttons[] = {&storage_LOAD_button, &storage_SAVE_button, &storage_NEW_MORTAL_button};
    open_sysmenu();
    for (int visit = 0; visit < 2; visit++) {
        SCOPED_TRACE(visit);
        ASSERT_NO_FATAL_FAILURE(select_sub_screen(SYSSCR_STORAGE));
        u8 lowest[3] = {GBX_TIMER_SKIPPED, GBX_TIMER_SKIPPED, GBX_TIMER_SKIPPED};
        for (int f = 0; f < 80; f++) {
            sysmenu_frame();
            for (int i = 0; i < 3; i++)
                lowest[i] = std::min(lowest[i], buttons[i]->Timer);
        }
        for (int i = 0; i < 3; i++) {
            EXPECT_LT(lowest[i], GBX_TIMER_BEAMS_END) << i << ": the button plays its opening";
            EXPECT_GT(buttons[i]->Timer, GBX_TIMER_VERT_END) << i << ": and is open";
        }
        ASSERT_NO_FATAL_FAILURE(select_sub_screen(SYSSCR_CONTROLS));
        for (int f = 0; f < 3; f++)
            sysmenu_frame();
    }
    game_system_screen = 0;
    screentype = ST_NONE;
}

// The audio page's boxes keep only themselves in the background: the
// volume sliders open from the projector's origin, inside the third box,
// and the ends of their first beams are not kept there, the first time the
// page opens or when it is opened again. Translucency keeps what lies
// under it here, so that anything drawn into the boxes before they were
// copied shows in the background.
TEST_F(FeMenus, TheAudioBoxesKeepNoBeamEndsInTheBackground)
{
    std::vector<u8> keep_under((size_t)256 * 256);
    for (size_t i = 0; i < keep_under.size(); i++)
        keep_under[i] = (u8)(i & 0xFF);
    u8 *const ghost = lqDisplay.GhostTable;
    lqDisplay.GhostTable = keep_under.data();
    // Where the menus' background puts the projector.
    proj_origin[0] = (s16)(W / 2 - 1);
    proj_origin[1] = 269;
    open_sysmenu(true);
    for (int visit = 0; visit < 2; visit++) {
        SCOPED_TRACE(visit);
        // The page's picture: all colour 0.
        std::memset(back_buffer, 0, (size_t)W * H);
        ASSERT_NO_FATAL_FAILURE(select_sub_screen(SYSSCR_AUDIO, true));
        for (int f = 0; f < 120; f++)
            sysmenu_frame(true);
        for (u8 state : audio_volume_sliders_draw_state)
            ASSERT_EQ(state, 1) << "the sliders are open";
        for (const ScreenBox &b : audio_volume_boxes) {
            ASSERT_TRUE(b.Flags & GBxFlg_BkCopied);
            size_t kept = 0;
            for (s32 y = b.Y + 1; y < b.Y + b.Height - 1; y++)
                for (s32 x = b.X + 1; x < b.X + b.Width - 1; x++)
                    kept += back_buffer[(size_t)y * W + x] != 0;
            EXPECT_EQ(kept, 0u) << "pixels kept inside the box at " << b.Y;
        }
        ASSERT_NO_FATAL_FAILURE(select_sub_screen(SYSSCR_GRAPHICS, true));
        for (int f = 0; f < 3; f++)
            sysmenu_frame(true);
    }
    lqDisplay.GhostTable = ghost;
    game_system_screen = 0;
    screentype = ST_NONE;
}

// Alert ------------------------------------------------------------------------------------

TEST_F(FeMenus, AlertBoxEndsFourPixelsBelowItsButton)
{
    lqFontPtr = small_med_font_set();
    const s32 h = my_char_height('A');
    s16 top1 = 0;
    for (const char *text : {"ONE LINE", "ONE\\nTWO\\nTHREE"}) {
        alert_box_text_fmt("%s", text);
        show_alert = 0;
        reset_alert_screen_boxes_flags();
        show_alert_box();
        const bool three = std::strchr(text, '\\') != nullptr;
        EXPECT_EQ(alert_box.Y + alert_box.Height, alert_OK_button.Y + alert_OK_button.Height + 4) << text;
        if (!three)
            top1 = alert_box.Y;
        else
            EXPECT_EQ(alert_box.Y, top1 - 2 * (h + 4)) << "two lines higher";
    }
    EXPECT_EQ(alert_box_text_fmt("%0300d", 1), ALERT_TEXT_MAX);
    EXPECT_EQ(std::strlen(alert_text), (size_t)ALERT_TEXT_MAX);
}

TEST_F(FeMenus, AlertBoxReportsItsOKButtonOnceOpen)
{
    alert_box_text_fmt("%s", "ONE LINE");
    show_alert = 0;
    reset_alert_screen_boxes_flags();
    set_flag01_alert_screen_boxes();
    EXPECT_EQ(show_alert_box(), 0) << "the box starts opening";
    alert_box.Flags |= GBxFlg_SkipAnim;
    alert_OK_button.Flags |= GBxFlg_SkipAnim;
    purple_draw_index = 0;
    EXPECT_EQ(show_alert_box(), GBXR_OPEN);
    purple_draw_index = 0;
}

// Background -------------------------------------------------------------------------------

// The menus' colours: the translucent grey tables are worked out from the
// menus' own palette, as it is loaded.
TEST_F(FeMenus, TheGreyTablesFollowTheMenusPalette)
{
    std::vector<u8> pal(768, 0);
    u8 *const saved = display_palette;
    display_palette = pal.data();
    std::memset(low_trans_grey_pal_bright, 0xEE, sizeof(low_trans_grey_pal_bright));
    std::memset(low_trans_grey_bright_limit, 0xEE, sizeof(low_trans_grey_bright_limit));
    init_purple_mode_colors_and_sprites();
    std::ifstream f("data/s-proj.pal", std::ios::binary);
    std::vector<u8> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file, pal) << "the menus' palette is loaded";
    for (int c = 0; c < 256; c++) {
        const int r = pal[(size_t)c * 3], g = pal[(size_t)c * 3 + 1], b = pal[(size_t)c * 3 + 2];
        EXPECT_EQ(low_trans_grey_pal_bright[c], (std::max({r, g, b}) + ((r + g + b) >> 1)) / 3) << c;
        EXPECT_EQ(low_trans_grey_bright_limit[c], std::min(c, 63)) << c;
    }
    display_palette = saved;
}

TEST_F(FeMenus, ProjectorDetailFollowsTheScreen)
{
    struct Case {
        s32 w, h;
        u8 d;
    };
    constexpr Case cases[] = {{320, 200, 0}, {640, 480, 1}, {800, 600, 1}, {1280, 960, 3}, {4000, 3000, 8}};
    for (const Case &c : cases) {
        lqDisplay.GraphicsScreenWidth = c.w;
        lqDisplay.GraphicsScreenHeight = c.h;
        EXPECT_EQ(get_fe_max_detail_for_screen_res(), c.d) << c.w;
    }
    lqDisplay.GraphicsScreenWidth = W;
    lqDisplay.GraphicsScreenHeight = H;
}

void write_raw(const std::string &name, size_t size, u8 first)
{
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = (u8)(first + i * 7 % 251);
    std::ofstream(name, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// A 1024 x 768 picture centred on a 640 x 480 buffer starts outside it: it
// is cut to the buffer, and the guard bands around the buffer stay.
TEST_F(FeMenus, ALargerPictureIsCutToTheBuffer)
{
    write_raw("big.raw", 1024 * 768, 0);
    std::vector<u8> mem(W * H + 2 * 4096, 0xEE);
    u8 *buf = mem.data() + 4096;
    ASSERT_EQ(load_raw_to_buffer_centred("big.raw", 1024, 768, buf, W, H), 1);
    for (size_t i = 0; i < 4096; i++) {
        ASSERT_EQ(mem[i], 0xEE) << "guard before, byte " << i;
        ASSERT_EQ(mem[4096 + W * H + i], 0xEE) << "guard after, byte " << i;
    }
    for (int y : {0, 239, 479})
        for (int x : {0, 320, 639})
            EXPECT_EQ(buf[y * W + x], (u8)(((size_t)(y + 144) * 1024 + (size_t)(x + 192)) * 7 % 251)) << x << "," << y;
    // A smaller picture stands centred, the rest untouched.
    write_raw("small.raw", 512 * 384, 0);
    std::fill(mem.begin(), mem.end(), 0xEE);
    ASSERT_EQ(load_raw_to_buffer_centred("small.raw", 512, 384, buf, W, H), 1);
    EXPECT_EQ(buf[47 * W + 63], 0xEE);
    EXPECT_EQ(buf[48 * W + 64], 0);
    EXPECT_EQ(buf[(48 + 383) * W + 64 + 511], (u8)((383 * 512 + 511) * 7 % 251));
    EXPECT_EQ(buf[(48 + 384) * W + 64], 0xEE);
}

TEST_F(FeMenus, ShortPicturesFailAndLongOnesReadOnlyThePicture)
{
    std::vector<u8> buf(W * H, 0xEE);
    write_raw("short.raw", 512 * 384 - 1, 0);
    const size_t mark = log_mark();
    EXPECT_EQ(load_raw_to_buffer_centred("short.raw", 512, 384, buf.data(), W, H), -1);
    EXPECT_NE(log_since(mark).find("short.raw"), std::string::npos) << "a line names the file";
    EXPECT_EQ(buf[240 * W + 320], 0xEE);
    write_raw("long.raw", 512 * 384 + 1000, 0);
    EXPECT_EQ(load_raw_to_buffer_centred("long.raw", 512, 384, buf.data(), W, H), 1);
    EXPECT_EQ(buf[(48 + 383) * W + 64 + 511], (u8)((383 * 512 + 511) * 7 % 251));
    EXPECT_EQ(load_raw_to_buffer_centred("missing.raw", 512, 384, buf.data(), W, H), -1);
}

// Detail 1 missing falls back to detail 0 without a log line; without
// either, one line.
TEST_F(FeMenus, MissingPicturesFallBackToLowerDetails)
{
    namespace fs = std::filesystem;
    fs::rename("qdata/proj-sample0-1.raw", "qdata/hidden1.raw");
    size_t mark = log_mark();
    std::memset(back_buffer, 0xEE, W * H);
    EXPECT_EQ(load_fe_background_up_to("proj-sample", 0, 1), 1);
    EXPECT_EQ(log_since(mark), "");
    EXPECT_NE(back_buffer[240 * W + 320], 0xEE) << "detail 0 loaded";
    EXPECT_EQ(back_buffer[0], 0xEE) << "detail 0 is smaller than the screen";
    fs::rename("qdata/proj-sample0-0.raw", "qdata/hidden0.raw");
    mark = log_mark();
    EXPECT_EQ(load_fe_background_up_to("proj-sample", 0, 1), -1);
    const std::string log = log_since(mark);
    EXPECT_EQ(count_in(log, "Some 'proj-sample0' raw images not loaded, tried detail 1..0"), 1) << log;
    fs::rename("qdata/hidden0.raw", "qdata/proj-sample0-0.raw");
    fs::rename("qdata/hidden1.raw", "qdata/proj-sample0-1.raw");
    EXPECT_EQ(load_fe_background_up_to("proj-sample", 0, 1), 1);
    EXPECT_NE(back_buffer[0], 0xEE) << "detail 1 covers the screen";
}

// Mail -------------------------------------------------------------------------------------

TEST_F(FeMenus, BriefsTakeTheReferenceBeforeEmailsAfter)
{
    next_mission = 3;
    mission_list[1].SourceID = 1;
    mission_list[2].SourceID = 0;
    EXPECT_EQ(queue_up_new_mail(1, 2), 0) << "no source brief";
    EXPECT_EQ(new_mail, 0);
    EXPECT_EQ(queue_up_new_mail(1, 1), 1);
    EXPECT_EQ(queue_up_new_mail(0, -7), 2);
    EXPECT_EQ(newmail_store[1].Kind, MAIL_KIND_EMAIL);
    EXPECT_EQ(newmail_store[1].Mission, 7);
    EXPECT_EQ(activate_queued_mail(), MAIL_DELIVERED_BRIEF);
    EXPECT_EQ(activate_queued_mail(), MAIL_DELIVERED_EMAIL);
    EXPECT_EQ(brief_store[0].RefNum, 0);
    EXPECT_EQ(email_store[0].RefNum, 2);
    EXPECT_EQ(email_store[0].Mission, 7);
    EXPECT_EQ(activate_queued_mail(), MAIL_DELIVERED_NONE);
}

TEST_F(FeMenus, DeletingTheFirstBriefKeepsTheOthersStatistics)
{
    next_mission = 2;
    mission_list[1].SourceID = 1;
    for (int i = 0; i < 3; i++) {
        queue_up_new_mail(1, 1);
        activate_queued_mail();
        brief_store[i].Mission = (u8)(10 + i);
        mission_status[i + 1].CityDays = 100 + i;
    }
    EXPECT_EQ(delete_mail(0, 1), 2);
    EXPECT_EQ(brief_store[0].Mission, 11);
    EXPECT_EQ(brief_store[1].Mission, 12);
    EXPECT_EQ(mission_status[1].CityDays, 101);
    EXPECT_EQ(mission_status[2].CityDays, 102);
}

TEST_F(FeMenus, ACheatKeyAddsCreditsOnlyWithCheats)
{
    for (bool cheats : {false, true}) {
        ingame.Credits = 100;
        ingame.UserFlags = cheats ? UsrF_Cheats : 0;
        lqKeyOn[KC_PERIOD] = 1;
        input_date_time();
        EXPECT_EQ(ingame.Credits, cheats ? 100 + CHEAT_CREDITS_STEP : 100);
        EXPECT_EQ(lqKeyOn[KC_PERIOD] == 0, cheats);
    }
    // At the top of the field the key adds nothing more.
    ingame.Credits = INT32_MAX - 1;
    lqKeyOn[KC_PERIOD] = 1;
    input_date_time();
    EXPECT_EQ(ingame.Credits, INT32_MAX);
}

// The queue holds 29 items: the 30th is refused with a line.
TEST_F(FeMenus, AFullMailQueueRefusesTheNextItem)
{
    for (int i = 1; i <= NEWMAILS_MAX_COUNT; i++)
        ASSERT_EQ(queue_up_new_mail(0, (s16)-i), i);
    const size_t mark = log_mark();
    EXPECT_EQ(queue_up_new_mail(0, -30), 0);
    EXPECT_EQ(new_mail, NEWMAILS_MAX_COUNT);
    EXPECT_EQ(count_in(log_since(mark), "Mail queue full"), 1);
}

// A brief arriving at a full brief list waits in the queue (sample 129, one
// line) until a finished mission frees a row.
TEST_F(FeMenus, ABriefWaitsForARowInTheFullList)
{
    next_mission = 2;
    mission_list[1].SourceID = 1;
    for (int i = 0; i < BRIEFS_MAX_COUNT; i++) {
        queue_up_new_mail(1, 1);
        ASSERT_EQ(activate_queued_mail(), MAIL_DELIVERED_BRIEF);
    }
    queue_up_new_mail(1, 1);
    const size_t mark = log_mark();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(activate_queued_mail(), MAIL_DELIVERED_NONE);
    EXPECT_EQ(new_mail, 1);
    EXPECT_EQ(next_brief, BRIEFS_MAX_COUNT);
    EXPECT_EQ(count_samples(SMP_FE_BUTTON_REFUSED), 3);
    EXPECT_EQ(count_in(log_since(mark), "Brief list full"), 1);
    delete_mail(0, 1);
    EXPECT_EQ(activate_queued_mail(), MAIL_DELIVERED_BRIEF);
    EXPECT_EQ(new_mail, 0);
}

// A full e-mail list gives up its oldest e-mail, so that the briefs behind
// the new one still arrive.
TEST_F(FeMenus, AFullEmailListDropsItsOldest)
{
    for (int i = 1; i <= EMAILS_MAX_COUNT; i++) {
        queue_up_new_mail(0, (s16)-i);
        ASSERT_EQ(activate_queued_mail(), MAIL_DELIVERED_EMAIL);
    }
    next_mission = 2;
    mission_list[1].SourceID = 1;
    queue_up_new_mail(0, -99);
    queue_up_new_mail(1, 1);
    const size_t mark = log_mark();
    EXPECT_EQ(activate_queued_mail(), MAIL_DELIVERED_EMAIL);
    EXPECT_EQ(activate_queued_mail(), MAIL_DELIVERED_BRIEF);
    EXPECT_EQ(next_email, EMAILS_MAX_COUNT);
    EXPECT_EQ(email_store[0].Mission, 2);
    EXPECT_EQ(email_store[EMAILS_MAX_COUNT - 1].Mission, 99);
    EXPECT_EQ(count_in(log_since(mark), "E-mail list full"), 1);
}

// Login ------------------------------------------------------------------------------------

void type_keys(const std::vector<u8> &keys)
{
    for (u8 k : keys) {
        add_key_to_buffer(k);
        show_login_name(&login_name_box);
    }
}

TEST_F(FeMenus, TheNameTakesFifteenCapitalsAndSpacesAfterTheFirst)
{
    login_name[0] = '\0';
    login_name_box.Flags = GBxFlg_RestartAnim;
    show_login_name(&login_name_box);
    type_keys({KC_SPACE, KC_N, KC_O, KC_SPACE, KC_V});
    EXPECT_STREQ(login_name, "NO V");
    std::vector<u8> many(20, KC_A);
    type_keys(many);
    EXPECT_EQ(std::strlen(login_name), 15u);
    EXPECT_TRUE(queued(login_name));
    login_name_capitalise(login_name);
    EXPECT_STREQ(login_name, "No Vaaaaaaaaaaa");
    // A word's first letter is its first capital even after digits.
    std::strcpy(login_name, "7UP AGENT 00X");
    login_name_capitalise(login_name);
    EXPECT_STREQ(login_name, "7Up Agent 00X");
}

TEST_F(FeMenus, AnEmptyNameIsRefused)
{
    login_name[0] = '\0';
    screentype = ST_LOGIN;
    EXPECT_EQ(do_login_2(), 0);
    EXPECT_EQ(screentype, ST_LOGIN);
    // The button plays the refusal.
    login_continue_button.CallBackFn(0);
    EXPECT_EQ(login_continue_button.CallBackFn(0), 0);
}

TEST_F(FeMenus, OnlyAClickOnACampaignsLinesSelectsIt)
{
    ASSERT_GE(selectable_campaigns_count(), 1);
    const ScreenBox &box = login_campaigns_box;
    const s32 n = selectable_campaigns_count();
    const s32 pitch = (box.Height - 8) / (n + 1);
    lqFontPtr = small_med_font_set();
    const s32 h = my_char_height('A');
    const s32 row_top = box.Y + 4 + pitch - h / 2;
    struct Case {
        s32 y;
        u8 selected;
    };
    const Case cases[] = {{row_top + h / 2, 0}, {row_top - 3, 7}, {row_top + h + 3, 7}};
    for (const Case &c : cases) {
        background_type = 7;
        lqDisplay.LeftPressed = 1;
        lqDisplay.MousePressX = box.X + box.Width / 2;
        lqDisplay.MousePressY = c.y;
        show_campaigns_list(&login_campaigns_box);
        EXPECT_EQ(background_type, c.selected) << c.y;
        EXPECT_EQ(lqDisplay.LeftPressed, c.selected == 0 ? 0 : 1) << c.y;
    }
    background_type = 0;
    lqDisplay.LeftPressed = 0;
    purple_draw_index = 0;
    show_campaigns_list(&login_campaigns_box);
    EXPECT_TRUE(queued("SAMPLE CAMPAIGN"));
}

TEST_F(FeMenus, TheCheatNameComesFromTheConfiguration)
{
    struct Case {
        const char *conf;
        const char *name;
        bool cheat;
    };
    const Case cases[] = {
        {"", "KORVATHX", false},
        {"CheatLogin = KORVATHX\n", "KORVATHX", true},
        {"CheatLogin = KORVATHX\n", "KORVATH", false},
        {"CheatLogin = KORVATH\n", "KORVATH", false},
        {"CheatLogin = KORVATHXY\n", "KORVATHXY", false},
        {"CheatLogin = korvathx\n", "korvathx", false},
    };
    for (const Case &c : cases) {
        reset_conf_settings();
        read_conf_text("config.ini", c.conf, (s32)std::strlen(c.conf));
        EXPECT_EQ(login_name_is_cheat(c.name), c.cheat) << c.conf << c.name;
    }
    // On the page: the flag and its sample, not in a network game.
    for (u8 net : {0, 1}) {
        reset_conf_settings();
        read_conf_text("config.ini", "CheatLogin = KORVATHX\n", 22);
        in_network_game = net;
        ingame.UserFlags = 0;
        samples.clear();
        std::snprintf(login_name, LOGIN_NAME_SIZE, "%s", "KORVATHX");
        show_login_name(&login_name_box);
        EXPECT_EQ((ingame.UserFlags & UsrF_Cheats) != 0, net == 0);
        EXPECT_EQ(count_samples(71), net == 0 ? 1 : 0);
    }
    reset_conf_settings();
    in_network_game = 0;
}

// Loading screen ---------------------------------------------------------------------------

TqBool always_playing(s32, s16, SNDSAMPLE *) { return true; }

TEST_F(FeMenus, TheLoadingSampleIsAwaitedAtMostTwoSeconds)
{
    gui_sample_playing_fn = always_playing;
    const s64 start = LqTimerClock();
    fe_wait_for_sample(SMP_FE_LOADING, 2000);
    const s64 waited = LqTimerClock() - start;
    gui_sample_playing_fn = nothing_playing;
    EXPECT_GE(waited, 1900);
    EXPECT_LT(waited, 4000);
}

// Charts -----------------------------------------------------------------------------------

// A thick line is six lines, three of them (the line and its nearest
// copies) in the curve's colour.
bool is_line(const PurpleDrawItem &it) { return it.Type == PuDT_LINE || it.Type == PuDT_HVLINE; }

s32 thick_lines()
{
    s32 n = 0;
    for (u16 i = 0; i < purple_draw_index; i++)
        n += is_line(purple_draw_list[i]) && purple_draw_list[i].U.Line.Colour == 87;
    return n / 3;
}

TEST_F(FeMenus, ElevenValuesDrawTenSegmentsAndAnEmptyProjection)
{
    const s32 values[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(draw_chartxy_curve(40, 20, 200, 100, values, 11, 10, 1, 10), 11);
    EXPECT_EQ(thick_lines(), 11);
    const PurpleDrawItem &last = purple_draw_list[purple_draw_index - 6];
    ASSERT_TRUE(is_line(last));
    EXPECT_EQ(last.U.Line.X1, last.U.Line.X2) << "a projection of length 0";
    EXPECT_EQ(last.U.Line.Y1, last.U.Line.Y2);
    EXPECT_TRUE(last.Flags & DRAW_TRANS1);
}

// With the curve above the plot and no trend the projection never reaches
// the plot's top edge: none is drawn (the end x divided by zero).
TEST_F(FeMenus, ACurveAboveThePlotWithoutTrendHasNoProjection)
{
    const s32 values[3] = {200, 210, 220};
    EXPECT_EQ(draw_chartxy_curve(40, 20, 200, 100, values, 3, 100, 0, 10), 2);
    EXPECT_EQ(thick_lines(), 2);
}

// A trend that rises out of the plot ends where it crosses the plot's top
// edge, on the line from the curve's last point toward the end of the last
// day: on a plot at the screen's left and at x 300, where the plot's width
// is smaller than the screen x.
TEST_F(FeMenus, ATrendLeavingThePlotEndsOnItsTopEdge)
{
    LqScreenSetGraphicsWindow(0, 0, W, H);
    struct Case {
        s32 x, y;
        s32 end_x;
    } const cases[] = {
        // From (60, 60), 9 days of 20 pixels to (240, -120): y 20 at x 100.
        {40, 20, 100},
        // From (320, 140) to (500, -40): y 100 at x 360.
        {300, 100, 360},
    };
    const s32 values[2] = {50, 60};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        purple_draw_index = 0;
        ASSERT_EQ(draw_chartxy_curve(c.x, c.y, 200, 100, values, 2, 100, 20, 10), 2);
        // The projection's own line: the first of its six, in the curve's
        // colour.
        const PurpleDrawItem &p = purple_draw_list[purple_draw_index - 6];
        ASSERT_TRUE(is_line(p));
        ASSERT_TRUE(p.Flags & DRAW_TRANS1);
        EXPECT_EQ(p.U.Line.X1, c.x + 20);
        EXPECT_EQ(p.U.Line.X2, c.end_x);
        EXPECT_EQ(p.U.Line.Y2, c.y);
        EXPECT_GT(p.U.Line.X2, p.U.Line.X1) << "drawn forwards";
    }
}

TEST_F(FeMenus, BlitsOfTheEdgeList)
{
    LqScreenSetGraphicsWindow(0, 0, 8, 2);
    const u8 src[16] = {5, 5, 5, 5, 5, 5, 5, 5, 1, 2, 5, 3, 5, 4, 5, 6};
    std::vector<u8> dst(W * 2, 9);
    ApScreenCopyColorKey(src, dst.data(), 1, 5);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](u8 b) { return b == 9; })) << "all keyed";
    ApScreenCopyColorKey(src + 8, dst.data(), 1, 5);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[2], 9);
    EXPECT_EQ(dst[7], 6);
    // Remap with mirror-x: nothing.
    std::vector<u8> table(65536);
    for (size_t i = 0; i < table.size(); i++)
        table[i] = (u8)(i >> 8);
    std::fill(dst.begin(), dst.end(), 9);
    lqDisplay.DrawFlags = DRAW_MIRROR_X;
    ApScreenCopyRemap(src + 8, dst.data(), 1, table.data());
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](u8 b) { return b == 9; }));
    // Trans1: table[src + 256 dst] (the high byte: dst); Trans2:
    // table[256 src + dst] (src).
    lqDisplay.DrawFlags = DRAW_TRANS1;
    ApScreenCopyRemap(src + 8, dst.data(), 1, table.data());
    EXPECT_EQ(dst[0], 9);
    lqDisplay.DrawFlags = DRAW_TRANS2;
    ApScreenCopyRemap(src + 8, dst.data(), 1, table.data());
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[1], 2);
    EXPECT_EQ(dst[8], 9) << "one row of the window's width";
    lqDisplay.DrawFlags = 0;
    LqScreenSetGraphicsWindow(0, 0, W, H);
}

// The login page left with a name half typed (ABORT, then LOG IN again)
// opens as it first did: its boxes and buttons open again, the name box
// draws its field anew and takes no key pressed before it opened. The name
// itself is the player's and stays.
TEST_F(FeMenus, TheLoginPageOpenedAgainIsAsOpenedFirst)
{
    auto frame = [] {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        if (screentype == ST_LOGIN)
            show_login_screen();
        else
            show_main_screen();
        lqDisplay.LeftPressed = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        if (redraw_screen_flag && !edit_flag) {
            redraw_screen_flag = 0;
            menu_screen_redraw();
        }
    };
    auto press = [&](const ScreenButton &b) {
        lqDisplay.MouseX = lqDisplay.MousePressX = (s16)(b.X + b.Width / 2);
        lqDisplay.MouseY = lqDisplay.MousePressY = (s16)(b.Y + b.Height / 2);
        lqDisplay.LeftPressed = 1;
        frame();
    };
    auto snapshot = [] {
        return std::vector<s32>{login_name_box.Flags, login_campaigns_box.Flags, login_continue_button.Flags,
            login_abort_button.Flags, edit_flag, screentype};
    };
    auto open_login = [&] {
        for (int f = 0; f < 40; f++)
            frame();
        press(main_login_button);
        ASSERT_EQ(screentype, ST_LOGIN);
        // A key left in the buffer from before the page opened.
        add_key_to_buffer(KC_Q);
        for (int f = 0; f < 40; f++)
            frame();
    };
    game_projector_speed = 1;  // the widgets open at once
    login_name[0] = '\0';
    screentype = ST_MAIN;
    redraw_screen_flag = 1;
    edit_flag = 0;
    frame();
    ASSERT_NO_FATAL_FAILURE(open_login());
    const std::vector<s32> first = snapshot();
    EXPECT_STREQ(login_name, "") << "the key from before is not typed";
    add_key_to_buffer(KC_A);
    frame();
    add_key_to_buffer(KC_C);
    frame();
    ASSERT_STREQ(login_name, "AC");
    press(login_abort_button);
    ASSERT_EQ(screentype, ST_MAIN);
    ASSERT_NO_FATAL_FAILURE(open_login());
    EXPECT_EQ(snapshot(), first);
    EXPECT_STREQ(login_name, "AC") << "the player's name stays, the key from before is not typed";
    game_projector_speed = 0;
    screentype = ST_NONE;
    edit_flag = 0;
    reset_buffered_keys();
}

} // namespace
