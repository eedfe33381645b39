// The storage, controls, audio and graphics pages of the system menu on the
// sample installation: slot rows and their names, the typed name, SAVE and
// LOAD through the pages' buttons, the key sheet's moves, edits and refusals,
// the local users' count and control modes, the calibration prompts, SAVE's
// alert, the pro-sliders, the panel style captions, the selector arrows and
// the labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calendar.h"
#include "campaign.h"
#include "control.h"
#include "dirs.h"
#include "display.h"
#include "fe_sample_setup.h"
#include "fecontrols.h"
#include "feoptions.h"
#include "felogin.h"
#include "femain.h"
#include "feresearch.h"
#include "festorage.h"
#include "fetext.h"
#include "fx_bytes.h"
#include "game_sprts.h"
#include "game.h"
#include "game_options.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "kv_log_env.h"
#include "lqfile.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "menus.h"
#include "mydraw.h"
#include "network.h"
#include "options.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "research.h"
#include "savegame.h"
#include "sound.h"
#include "user_input.h"
#include "user_settings.h"

namespace fs = std::filesystem;

namespace {

::testing::Environment *const options_env = add_temp_dir_log_env("fe_options");

constexpr int W = 640, H = 480;
const std::string SAVE_DIR = "qdata/savegame";

std::vector<u16> samples;
SampleInfo *record_sample(s16, s16 sample, u16, u16, u16, s8, u8) { samples.push_back(sample); return nullptr; }
TqBool nothing_playing(s32, s16, SNDSAMPLE *) { return false; }
s32 failing_write(TqFileHandle, const void *, u32) { return -1; }

void write_slot_file(u16 slot, const char *desc)
{
    char fname[KV_FNAME_SIZE];
    get_saved_game_fname(fname, sizeof(fname), slot);
    FxBytes bytes(SAVE_HEADER_LEN, 0);
    std::memcpy(bytes.data(), desc, std::strlen(desc));
    ASSERT_EQ(fx_write_file(".", fname, bytes), 1);
}

class FeOptions : public ::testing::Test {
protected:
    static std::vector<u8> scratch, small_font_area, engine_mem, save_buf;
    static u8 wscreen[W * H];

    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen, W, H, small_font_area, scratch));
        engine_mem.assign(1u << 20, 0);
        engine_mem_alloc_ptr = engine_mem.data();
        engine_mem_alloc_size = (u32)engine_mem.size();
        load_campaigns();
        background_type = 0;
        ASSERT_GT(load_missions(0), 0) << log_since(0);
        save_buf.assign(SAVE_GAME_BUFFER_SIZE, 0);
        save_game_buffer = save_buf.data();
        game_dirs[DirPlace_Savegame].path = "qdata/savegame";
        gui_play_sample_fn = record_sample;
        gui_sample_playing_fn = nothing_playing;
        init_screen_boxes();
    }
    static void TearDownTestSuite()
    {
        fe_sample_teardown();
        save_game_buffer = nullptr;
        engine_mem_alloc_ptr = nullptr;
        engine_mem_alloc_size = 0;
    }
    void SetUp() override
    {
        fs::remove_all("qdata/savegame");
        fs::create_directories(SAVE_DIR);
        samples.clear();
        show_alert = 0;
        alert_text[0] = '\0';
        purple_draw_index = 0;
        text_buf_pos = W * H;
        lqDisplay.DrawFlags = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        lqDisplay.MousePressX = lqDisplay.MousePressY = -100;
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        lqDisplay.LeftHeld = 0;
        lqShift = 0;
        lqInkey = 0;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        std::memset(&joy.Buttons, 0, sizeof(joy.Buttons));
        std::memset(&joy.Enabled, 0, sizeof(joy.Enabled));
        reset_buffered_keys();
        login_control = LoginControl{};
        login_control.State = LOGIN_STATE_SINGLE;
        std::strcpy(login_name, "NOVA ONE");
        ingame.Flags &= ~GamF_MortalGame;
        restore_savegame = 0;
        edit_flag = 0;
        save_slot = -1;
        save_slot_base = 0;
        save_slot_name[0] = '\0';
        std::memset(save_slot_names, 0, sizeof(save_slot_names));
        save_file_write = LqFileWrite;
        screentype = ST_SYSMENU;
        controls_hlight_gkey = 1;
        controls_edited_gkey = 0;
        controls_enter_latch = 0;
        controls_joy_latch = 0;
        net_unkn_pos_02 = 0;
        set_default_game_keys();
        local_player_no = 0;
        players[0].DoubleMode = 0;
    }
    void TearDown() override { save_file_write = LqFileWrite; }

    // The controls list opened and drawn for three frames.
    static void open_controls_list()
    {
        reset_controls_screen_boxes_flags();
        skip_flashy_draw_controls_screen_boxes();
        for (int f = 0; f < 3; f++) {
            purple_draw_index = 0;
            text_buf_pos = W * H;
            controls_list_box.DrawFn(&controls_list_box);
        }
    }
    // The press of the left button at (x, y).
    static void click_at(s32 x, s32 y)
    {
        lqDisplay.MouseX = lqDisplay.MousePressX = x;
        lqDisplay.MouseY = lqDisplay.MousePressY = y;
        lqDisplay.LeftPressed = 1;
    }
    // The storage box, open and drawn once with its names loaded.
    static void storage_frame()
    {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_menu_storage_slots_box(&storage_slots_box);
    }
    static s32 storage_row_y(s32 row)
    {
        return storage_slots_box.Y + storage_slots_box.ScrollWindowOffset + 3 + row * STORAGE_ROW_PITCH + 10;
    }

    // The menus' loop as the game runs it, a frame at a time, from the page.
    static void enter_menus(u8 page)
    {
        menu_entry_state = 1;
        lqDisplay.ScreenMode = screen_mode_menu;
        reload_menu_flags = 0;
        screentype = page;
        game_system_screen = 0;
        change_screen = 0;
    }
    static void frame() { show_menu_screen(); }
    static void frames(int n)
    {
        for (int f = 0; f < n; f++)
            frame();
    }
    // A press of the left button at (x, y), taken by the next frame.
    static void click(s32 x, s32 y)
    {
        click_at(x, y);
        frame();
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    }
    static void click_button(const ScreenButton &b) { click(b.X + b.Width / 2, b.Y + b.Height / 2); }
    // The system menu's STORAGE, once its buttons have opened, and frames
    // until the page has opened.
    static void open_storage_page()
    {
        frames(120);
        click_button(sysmnu_buttons[SYSSCR_STORAGE - 1]);
        ASSERT_EQ(game_system_screen, SYSSCR_STORAGE);
        frames(120);
    }
    // The alert showing `text` closed by Enter, back on the system menu.
    static void close_alert(u16 text)
    {
        EXPECT_EQ(screentype, ST_ALERT_BOX);
        EXPECT_STREQ(alert_text, gui_string(text));
        frames(30);
        lqKeyOn[KC_RETURN] = 1;
        frames(2);
        lqKeyOn[KC_RETURN] = 0;
        ASSERT_EQ(screentype, ST_SYSMENU);
        frames(60);
    }
};
std::vector<u8> FeOptions::scratch, FeOptions::small_font_area, FeOptions::engine_mem, FeOptions::save_buf;
u8 FeOptions::wscreen[W * H];

// --- Storage.

TEST_F(FeOptions, ScrollingOneLineReloadsTheNamesOfSlots2To9)
{
    for (u16 slot = 1; slot <= 10; slot++)
        write_slot_file(slot, ("GAME " + std::to_string(slot)).c_str());
    storage_slots_box.TextTopLine = 0;
    load_save_slot_names();
    storage_frame();
    EXPECT_STREQ(save_slot_names[0], "GAME 1");
    storage_slots_box.TextTopLine = 1;
    storage_frame();
    EXPECT_EQ(save_slot_base, 1);
    for (s32 row = 0; row < STORAGE_ROWS; row++)
        EXPECT_EQ(std::string(save_slot_names[row]), "GAME " + std::to_string(row + 2)) << row;
    storage_slots_box.TextTopLine = 0;
}

TEST_F(FeOptions, TheMortalRowIsThereOnlyWithAMortalGame)
{
    const s32 x = storage_slots_box.X + 100, y = storage_slots_box.Y + storage_slots_box.ScrollWindowOffset + 3 + 237 + 10;
    storage_frame();
    click_at(x, y);
    storage_frame();
    EXPECT_EQ(save_slot, -1) << "no ninth row without a mortal game";
    std::strcpy(save_active_desc, "MORTAL");
    click_at(x, y);
    storage_frame();
    EXPECT_EQ(save_slot, 0);
    EXPECT_EQ(edit_flag, 0) << "the mortal game's name is not typed";
    // Its row sounds like the others when the pointer enters it, once.
    lqDisplay.LeftPressed = 0;
    lqDisplay.MouseX = x, lqDisplay.MouseY = y - 100;
    storage_frame();
    samples.clear();
    lqDisplay.MouseY = y;
    for (int f = 0; f < 3; f++)
        storage_frame();
    EXPECT_EQ(std::count(samples.begin(), samples.end(), (u16)SMP_FE_HOVER), 1);
    // Row 3 chooses slot 3 and starts the name's editing.
    click_at(x, storage_row_y(2));
    storage_frame();
    EXPECT_EQ(save_slot, 3);
    EXPECT_EQ(edit_flag, 1);
}

TEST_F(FeOptions, SaveIsMissingWhileRestoring)
{
    for (u8 restoring : {0, 1}) {
        restore_savegame = restoring;
        for (ScreenButton *b : {&storage_LOAD_button, &storage_SAVE_button})
            b->Flags = GBxFlg_RestartAnim, b->Timer = 0;
        for (int f = 0; f < 3; f++)
            storage_frame();
        EXPECT_GT(storage_LOAD_button.Timer, 0) << (int)restoring;
        EXPECT_EQ(storage_SAVE_button.Timer > 0, restoring == 0) << (int)restoring;
    }
    restore_savegame = 0;
}

TEST_F(FeOptions, ATypedNameHoldsAtMost23Capitals)
{
    click_at(storage_slots_box.X + 100, storage_row_y(0));
    storage_frame();
    ASSERT_EQ(save_slot, 1);
    for (int k = 0; k < 30; k++) {
        add_key_to_buffer(KC_A);
        storage_frame();
    }
    EXPECT_EQ(std::string(save_slot_name), std::string(23, 'A'));
    add_key_to_buffer(KC_RETURN);
    lqKeyOn[KC_RETURN] = 1;
    storage_frame();
    EXPECT_EQ(edit_flag, 0);
    EXPECT_EQ(lqKeyOn[KC_RETURN], 0) << "the Enter that ends the name goes no further";
}

TEST_F(FeOptions, AutosaveWritesSlot0OnlyInAMortalGame)
{
    char fname[KV_FNAME_SIZE];
    get_saved_game_fname(fname, sizeof(fname), 0);
    EXPECT_EQ(autosave_game(), 1);
    EXPECT_FALSE(fs::exists(fname));
    ingame.Flags |= GamF_MortalGame;
    EXPECT_EQ(autosave_game(), 0) << log_since(0);
    EXPECT_TRUE(fs::exists(fname));
    // A lost mortal game takes its file with it.
    delete_saved_game(0);
    EXPECT_FALSE(fs::exists(fname));
    ingame.Flags &= ~GamF_MortalGame;
}

TEST_F(FeOptions, SaveAndLoadThroughThePageGiveBackTheGame)
{
    ingame.Credits = 43210;
    cryo_agents.NumAgents = 3;
    research.Scientists = 17;
    global_date = GameDate{5, 6, 7, 8, 79};
    next_email = 1;
    email_store[0] = EmailItem{3, 4, 5, 79, 2};
    click_at(storage_slots_box.X + 100, storage_row_y(0));
    storage_frame();
    std::strcpy(save_slot_name, "FIRST RUN");
    edit_flag = 0;
    ASSERT_EQ(storage_SAVE_button.CallBackFn(0), 1);
    EXPECT_STREQ(alert_text, gui_string(571)) << log_since(0);
    char fname[KV_FNAME_SIZE];
    get_saved_game_fname(fname, sizeof(fname), 1);
    ASSERT_TRUE(fs::exists(fname));
    ingame.Credits = 50000;
    cryo_agents.NumAgents = 1;
    research.Scientists = 2;
    global_date = GameDate{};
    next_email = 0;
    email_store[0] = EmailItem{};
    save_slot_names[0][0] = '\0';
    load_save_slot_names();
    EXPECT_STREQ(save_slot_names[0], "FIRST RUN");
    save_slot = 1;
    ASSERT_EQ(storage_LOAD_button.CallBackFn(0), 1);
    EXPECT_STREQ(alert_text, gui_string(572)) << log_since(0);
    EXPECT_EQ(ingame.Credits, 43210);
    EXPECT_EQ(cryo_agents.NumAgents, 3);
    EXPECT_EQ(research.Scientists, 17);
    EXPECT_EQ(global_date.Day, 7);
    EXPECT_EQ(global_date.Year, 79);
    EXPECT_EQ(next_email, 1);
    EXPECT_EQ(email_store[0].Mission, 2);
}

// The description a slot's file holds.
std::string slot_file_desc(u16 slot)
{
    char fname[KV_FNAME_SIZE];
    get_saved_game_fname(fname, sizeof(fname), slot);
    const FxBytes bytes = fx_read_file(fname);
    if (bytes.size() < SAVE_DESC_LEN)
        return "";
    return std::string((const char *)bytes.data(), strnlen((const char *)bytes.data(), SAVE_DESC_LEN));
}

// The storage page through the menus' frames: a slot chosen and its name
// typed, then the list scrolled. While the chosen slot is in the list it
// stays chosen with the name typed for it, which the typing goes on with and
// SAVE writes; scrolled out of the list it is not what LOAD or SAVE act on
// (the page shows no slot chosen) and its name is not typed, and scrolled
// back it shows again with its name.
TEST_F(FeOptions, TheChosenSlotAndItsTypedNameFollowTheScrolledList)
{
    for (u16 slot = 1; slot <= 12; slot++)
        write_slot_file(slot, ("GAME " + std::to_string(slot)).c_str());
    enter_menus(ST_SYSMENU);
    // The wheel over the list, n lines down (up when negative).
    auto wheel = [&](int n) {
        lqDisplay.MouseX = (s16)(storage_slots_box.X + storage_slots_box.Width / 2);
        lqDisplay.MouseY = (s16)(storage_slots_box.Y + storage_slots_box.Height / 2);
        (n > 0 ? lqDisplay.WheelDownCount : lqDisplay.WheelUpCount) = (u16)(n > 0 ? n : -n);
        frames(2);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    };
    auto type = [&](u16 key) {
        add_key_to_buffer(key);
        frame();
    };
    // What the list shows: the texts its frame queues.
    auto shown = [&](const std::string &text) {
        purple_draw_index = 0;
        show_menu_storage_slots_box(&storage_slots_box);
        bool found = false;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            found = found || (it.Type == PuDT_TEXT && it.U.Text.Text != nullptr && text == it.U.Text.Text);
        }
        purple_draw_index = 0;
        return found;
    };
    ASSERT_NO_FATAL_FAILURE(open_storage_page());

    // Slot 2 chosen and a letter typed; three lines down it leaves the list.
    click(storage_slots_box.X + 100, storage_row_y(1));
    ASSERT_EQ(save_slot, 2);
    type(KC_Z);
    ASSERT_TRUE(shown("GAME 2Z"));
    wheel(3);
    ASSERT_EQ(save_slot_base, 3);
    EXPECT_EQ(edit_flag, 0) << "no name is typed into a row out of the list";
    type(KC_Q);
    EXPECT_FALSE(shown("GAME 2Z"));
    // Back in the list, the slot shows chosen with its name.
    wheel(-3);
    ASSERT_EQ(save_slot_base, 0);
    EXPECT_EQ(save_slot, 2);
    EXPECT_TRUE(shown("GAME 2Z"));
    // Out of the list again, LOAD loads nothing: no slot is shown chosen.
    wheel(3);
    click_button(storage_LOAD_button);
    ASSERT_NO_FATAL_FAILURE(close_alert(564));

    // Slot 3 chosen and typed; one line down it is the list's second row,
    // with its name, which the typing goes on with and SAVE writes.
    click(storage_slots_box.X + 100, storage_row_y(2));
    ASSERT_EQ(save_slot, 3);
    type(KC_X);
    wheel(1);
    ASSERT_EQ(save_slot_base, 1);
    EXPECT_EQ(save_slot, 3);
    EXPECT_EQ(edit_flag, 1);
    type(KC_Y);
    EXPECT_TRUE(shown("GAME 3XY")) << "the chosen slot's row shows the name typed for it";
    lqKeyOn[KC_RETURN] = 1;
    add_key_to_buffer(KC_RETURN);
    frame();
    lqKeyOn[KC_RETURN] = 0;
    ASSERT_EQ(edit_flag, 0);
    click_button(storage_SAVE_button);
    ASSERT_NO_FATAL_FAILURE(close_alert(571));
    EXPECT_EQ(slot_file_desc(3), "GAME 3XY");
    for (u16 slot : {1, 2, 4, 5})
        EXPECT_EQ(slot_file_desc(slot), "GAME " + std::to_string(slot));
    screentype = ST_SYSMENU;
    game_system_screen = 0;
}

// The research page through the menus' frames, with the storage page's SAVE
// and LOAD: its button says SUBMIT or SUSPEND by the project running now, at
// a session's first game (the project as the program starts it), at a new
// game after a game with a project and after a load of a game saved with
// one, whose project runs on; and a chosen row whose item leaves the list
// (a reward, or its research finishing) is no longer SUBMIT's choice.
TEST_F(FeOptions, TheResearchButtonFollowsTheRunningProject)
{
    const std::string submit = gui_string(417), suspend = gui_string(418);
    auto button = [] { return std::string(research_submit_button.Text); };
    auto research_page = [] {
        change_screen = 6;
        frames(60);
        ASSERT_EQ(screentype, ST_RESEARCH);
    };
    // Weapons 2 and 3 on the list, its rows counted again.
    auto list_two_weapons = [] {
        research.WeaponsAllowed = 0x6;
        research.WeaponsCompleted &= ~0x6u;
        clear_research_screen();
        frames(5);
    };
    auto click_row = [](s32 row) {
        lqFontPtr = research_unkn21_box.Font;
        const s32 lh = my_char_height('A');
        click(research_unkn21_box.X + 50,
            research_unkn21_box.Y + research_unkn21_box.ScrollWindowOffset + 4 + 3 + row * (lh + 4) + 2);
    };
    auto storage_slot_1 = [] {
        change_screen = 1;
        ASSERT_NO_FATAL_FAILURE(open_storage_page());
        click(storage_slots_box.X + 100, storage_row_y(0));
        ASSERT_EQ(save_slot, 1);
    };
    const Research research_before = research;
    research = Research{};
    enter_menus(ST_MAIN);
    ASSERT_EQ(do_login_2(), 1);
    ASSERT_NO_FATAL_FAILURE(research_page());
    EXPECT_EQ(button(), submit) << "a session's first game";

    // Weapon 2 researched by a lab's scientists, and the game saved.
    research.Scientists = 5;
    research.NumLabs = 1;
    research.WeaponFunding = 1000;
    list_two_weapons();
    click_row(0);
    ASSERT_EQ(research_selected_wep, 2);
    click_button(research_submit_button);
    ASSERT_EQ(research.CurrentWeapon, 1);
    EXPECT_EQ(button(), suspend);
    ASSERT_NO_FATAL_FAILURE(storage_slot_1());
    click_button(storage_SAVE_button);
    ASSERT_NO_FATAL_FAILURE(close_alert(571));

    // A new game has no project.
    ASSERT_EQ(do_login_2(), 1);
    ASSERT_NO_FATAL_FAILURE(research_page());
    EXPECT_EQ(research.CurrentWeapon, RESEARCH_NONE);
    EXPECT_EQ(button(), submit) << "a new game after a game with a project";

    // The load gives the project back, and it runs on.
    ASSERT_NO_FATAL_FAILURE(storage_slot_1());
    click_button(storage_LOAD_button);
    EXPECT_STREQ(alert_text, gui_string(572));
    frames(30);
    lqKeyOn[KC_RETURN] = 1;
    frames(2);
    lqKeyOn[KC_RETURN] = 0;
    ASSERT_NO_FATAL_FAILURE(research_page());
    EXPECT_EQ(research.CurrentWeapon, 1);
    EXPECT_EQ(button(), suspend) << "after the load";
    const u8 days = research.WeaponDaysDone[1];
    research_weapon_daily_progress();
    EXPECT_EQ(research.WeaponDaysDone[1], days + 1) << "the loaded project runs on";

    // Weapon 3 chosen, then given by a mission's reward: no longer chosen,
    // and the button is the running project's.
    list_two_weapons();
    click_row(1);
    ASSERT_EQ(research_selected_wep, 3);
    EXPECT_EQ(button(), submit);
    research_weapon_complete(3);
    frames(2);
    EXPECT_EQ(research_selected_wep, 0);
    EXPECT_EQ(button(), suspend) << "weapon 2 runs";
    // Weapon 2 chosen as it finishes: no longer chosen, and nothing runs.
    click_row(0);
    ASSERT_EQ(research_selected_wep, 2);
    EXPECT_EQ(button(), suspend);
    research_current_weapon_complete();
    frames(2);
    EXPECT_EQ(research_selected_wep, 0);
    EXPECT_EQ(button(), submit);
    click_button(research_submit_button);
    EXPECT_EQ(research.CurrentWeapon, RESEARCH_NONE) << "SUBMIT has no choice";
    // A chosen row scrolled out of a long list is chosen no more.
    research.WeaponsAllowed = 0x3FFFFFFE;
    research.WeaponsCompleted = 0;
    clear_research_screen();
    frames(5);
    click_row(0);
    ASSERT_EQ(research_selected_wep, 2);
    lqDisplay.MouseX = (s16)(research_unkn21_box.X + research_unkn21_box.Width / 2);
    lqDisplay.MouseY = (s16)(research_unkn21_box.Y + research_unkn21_box.Height / 2);
    lqDisplay.WheelDownCount = 5;
    frames(2);
    lqDisplay.MouseX = lqDisplay.MouseY = -100;
    ASSERT_GT(research_unkn21_box.TextTopLine, 0);
    EXPECT_EQ(research_selected_wep, 0);
    click_button(research_submit_button);
    EXPECT_EQ(research.CurrentWeapon, RESEARCH_NONE) << "SUBMIT acts on no row out of the list";

    research = research_before;
    screentype = ST_SYSMENU;
    game_system_screen = 0;
}

// LOG OFF through the menus' frames, then LOG IN on the main page: the
// login box opens empty for the next player, who types a name of their own.
TEST_F(FeOptions, TheLoginBoxOpensEmptyAfterLogOff)
{
    enter_menus(ST_SYSMENU);
    frames(120);
    click_button(sysmnu_buttons[SYSSCR_LOGOUT - 1]);
    ASSERT_EQ(screentype, ST_MAIN);
    frames(60);
    click_button(main_login_button);
    ASSERT_EQ(screentype, ST_LOGIN);
    frames(60);
    EXPECT_STREQ(login_name, "");
    add_key_to_buffer(KC_B);
    frames(2);
    EXPECT_STREQ(login_name, "B");
    edit_flag = 0;
    screentype = ST_SYSMENU;
}

// --- Controls.

TEST_F(FeOptions, ArrowsWrapAndSwitchColumns)
{
    struct Case {
        u8 from;
        u16 key;
        u8 to;
    } cases[] = {{1, KC_UP, 102}, {102, KC_DOWN, 1}, {5, KC_DOWN, 6}, {5, KC_RIGHT, 56}, {56, KC_LEFT, 5},
        {56, KC_RIGHT, 5}, {5, KC_LEFT, 56}, {51, KC_DOWN, 52}};
    for (const Case &c : cases) {
        controls_hlight_gkey = c.from;
        lqKeyOn[c.key] = 1;
        EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_MOVED) << (int)c.from;
        EXPECT_EQ(controls_hlight_gkey, c.to) << (int)c.from << " key " << c.key;
        EXPECT_EQ(lqKeyOn[c.key], 0) << "the press is consumed";
    }
}

TEST_F(FeOptions, HardwiredCellsRefuseEnterAndBackspace)
{
    for (u8 cell = CONTROLS_HARDWIRED_FIRST; cell <= CONTROLS_HARDWIRED_LAST; cell++) {
        for (u16 key : {(u16)KC_BACK, (u16)KC_RETURN}) {
            const u32 before = jskeys[cell - CONTROLS_KEYS];
            controls_hlight_gkey = cell;
            samples.clear();
            lqKeyOn[key] = 1;
            menu_controls_inputs(0, 10);
            EXPECT_EQ(samples, std::vector<u16>{SMP_FE_BUTTON_REFUSED}) << (int)cell << " key " << key;
            EXPECT_EQ(jskeys[cell - CONTROLS_KEYS], before);
            EXPECT_EQ(controls_enter_latch, 0);
            EXPECT_EQ(controls_edited_gkey, 0);
        }
    }
    // Elsewhere Backspace clears the binding and the column shows "...".
    controls_hlight_gkey = GAMEKEY_FIRE;
    ASSERT_NE(kbkeys[GAMEKEY_FIRE], 0);
    lqKeyOn[KC_BACK] = 1;
    EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_CHANGED);
    EXPECT_EQ(kbkeys[GAMEKEY_FIRE], 0);
    EXPECT_STREQ(gamekey_text_kbkey_name_for_draw(GAMEKEY_FIRE), "...");
    jskeys[GAMEKEY_DROP] = 0;
    EXPECT_STREQ(gamekey_text_jskey_name_for_draw(GAMEKEY_DROP), "...");
}

TEST_F(FeOptions, EnterThenAKeyRebindsTheCellUntilEscape)
{
    controls_hlight_gkey = GAMEKEY_FIRE;
    lqKeyOn[KC_RETURN] = 1;
    EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_CHANGED);
    EXPECT_EQ(controls_edited_gkey, 0) << "editing starts once Enter is released";
    EXPECT_TRUE(is_defining_control_key() == false);
    lqKeyOn[KC_RETURN] = 0;
    EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_CHANGED);
    EXPECT_EQ(controls_edited_gkey, GAMEKEY_FIRE);
    EXPECT_TRUE(is_defining_control_key());
    lqInkey = KC_X;
    lqKeyOn[KC_X] = 1;
    EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_CHANGED);
    EXPECT_EQ(kbkeys[GAMEKEY_FIRE], KC_X);
    EXPECT_EQ(controls_edited_gkey, GAMEKEY_FIRE) << "the next key rebinds the same cell";
    lqKeyOn[KC_ESCAPE] = 1;
    menu_controls_inputs(0, 10);
    EXPECT_EQ(controls_edited_gkey, 0);
    // DEFAULTS brings the default binding back.
    set_default_game_keys();
    const u16 fire_default = kbkeys[GAMEKEY_FIRE];
    set_gamekey_kbd(GAMEKEY_FIRE, KC_X);
    EXPECT_EQ(do_controls_defaults(0), 1);
    EXPECT_EQ(kbkeys[GAMEKEY_FIRE], fire_default);
}

// A controller cell being edited takes the buttons pressed as its binding,
// and only a press it can name: a controller not set up for the game (no
// buttons counted, as before the settings set one up) leaves the binding
// as it was and the cell waiting.
TEST_F(FeOptions, AControllerCellBindsOnlyAPressItCanName)
{
    const u8 cell = (u8)((int)GAMEKEY_FIRE + (int)CONTROLS_KEYS);
    const u32 bound = jskeys[GAMEKEY_FIRE];
    ASSERT_NE(bound, 0u);
    devinput_clear(&joy);
    controls_hlight_gkey = cell;
    lqKeyOn[KC_RETURN] = 1;
    menu_controls_inputs(0, 10);
    lqKeyOn[KC_RETURN] = 0;
    menu_controls_inputs(0, 10);
    ASSERT_EQ(controls_edited_gkey, cell);
    joy.Buttons[0] = 1u << 3;
    EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_NONE);
    EXPECT_EQ(jskeys[GAMEKEY_FIRE], bound) << "the binding stays";
    EXPECT_EQ(controls_edited_gkey, cell) << "the cell still waits for a button";
    joy.Buttons[0] = 0;
    menu_controls_inputs(0, 10);
    joy.NumberOfButtons[0] = LQ_JOY_BUTTONS;
    joy.Buttons[0] = 1u << 3;
    EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_CHANGED);
    EXPECT_EQ(jskeys[GAMEKEY_FIRE], 1u << 3);
    devinput_clear(&joy);
}

// A controller button acts on the list as a click does, once per press: on
// a cell it selects it, elsewhere over the list it ends the editing.
TEST_F(FeOptions, AControllerButtonSelectsOrCancelsOncePerPress)
{
    ScreenTextBox *box = &controls_list_box;
    my_set_text_window((u16)(box->X + 4), (u16)(box->Y + 4), (u16)(box->Width - 8), (u16)(box->Height - 8));
    const s32 lh = box->LineHeight > 0 ? box->LineHeight : 1;
    const s32 row_y = text_window_y1 + box->ScrollWindowOffset + 1 + (GAMEKEY_FIRE - 1) * lh + lh / 2;
    // The pointer on the keyboard cell of the fire key.
    click_at(text_window_x1 + sheet_columns_x[1] + 2, row_y);
    lqDisplay.LeftPressed = 0;
    joy.Buttons[0] = 1;
    EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_CHANGED);
    EXPECT_EQ(controls_edited_gkey, GAMEKEY_FIRE);
    EXPECT_EQ(menu_controls_inputs(0, 10), CtlIn_NONE) << "a held button does not select the cell again";
    EXPECT_EQ(controls_edited_gkey, GAMEKEY_FIRE);
    joy.Buttons[0] = 0;
    menu_controls_inputs(0, 10);
    // The pointer on the action names' column: inside the list, on no cell.
    click_at(text_window_x1 + sheet_columns_x[0] + 2, row_y);
    lqDisplay.LeftPressed = 0;
    joy.Buttons[0] = 2;
    menu_controls_inputs(0, 10);
    EXPECT_EQ(controls_edited_gkey, 0) << "a button over the list ends the editing";
    joy.Buttons[0] = 0;
}

TEST_F(FeOptions, TheListScrollsWhenTheHighlightPassesTheLastRow)
{
    open_controls_list();
    ASSERT_EQ(controls_list_box.TextTopLine, 0);
    const s32 visible = get_text_box_lines_visible(&controls_list_box);
    ASSERT_GT(visible, 3);
    ASSERT_LT(visible, CONTROLS_KEYS);
    controls_hlight_gkey = (u8)visible;
    lqKeyOn[KC_DOWN] = 1;
    purple_draw_index = 0;
    text_buf_pos = W * H;
    controls_list_box.DrawFn(&controls_list_box);
    EXPECT_EQ(controls_hlight_gkey, visible + 1);
    EXPECT_EQ(controls_list_box.TextTopLine, 1);
    controls_list_box.TextTopLine = 0;
}

TEST_F(FeOptions, ScrollKeysOverTheListMoveOnlyTheHighlight)
{
    open_controls_list();
    ASSERT_EQ(controls_list_box.TextTopLine, 0);
    lqDisplay.MouseX = (s16)(controls_list_box.X + controls_list_box.Width / 2);
    lqDisplay.MouseY = (s16)(controls_list_box.Y + controls_list_box.Height / 2);
    controls_hlight_gkey = 1;
    for (u16 key : {(u16)KC_PGDOWN, (u16)KC_DOWN}) {
        lqKeyOn[key] = 1;
        purple_draw_index = 0;
        text_buf_pos = W * H;
        controls_list_box.DrawFn(&controls_list_box);
        EXPECT_EQ(controls_list_box.TextTopLine, 0) << "key " << key;
        lqKeyOn[key] = 0;
    }
    EXPECT_EQ(controls_hlight_gkey, 2);
    lqDisplay.MouseX = 0;
    lqDisplay.MouseY = 0;
    controls_list_box.TextTopLine = 0;
}

TEST_F(FeOptions, ControlModesCycleOverTheEnabledControllers)
{
    struct Case {
        u8 joystick_type;
        u8 controllers;
        std::vector<u16> modes;
    } cases[] = {{1, 1, {1, 2, 0, 1}}, {0, 1, {1, 0, 1}}, {1, 0, {1, 0}}};
    for (const Case &c : cases) {
        ctl_joystick_type = c.joystick_type;
        std::memset(&joy.Enabled, 0, sizeof(joy.Enabled));
        for (u8 k = 0; k < c.controllers; k++)
            joy.Enabled[3 + k] = 1;
        user_input_control_mode_set(0, 0, UInpCtr_KEYBOARD);
        for (u16 want : c.modes) {
            controls_user_mode_click(0);
            EXPECT_EQ(user_input_control_mode_get(0, 0), want) << (int)c.joystick_type;
        }
    }
    // A controller mode names the controller's slot.
    joy.Enabled[3] = 1;
    EXPECT_EQ(controls_enabled_controller_slot(0), 3);
    ctl_joystick_type = 0;
    std::memset(&joy.Enabled, 0, sizeof(joy.Enabled));
}

TEST_F(FeOptions, LocalUsersCountWrapsAndSetsTheOthersToTheMouse)
{
    for (u8 want : {1, 2, 3, 0}) {
        controls_local_users_click();
        EXPECT_EQ(players[0].DoubleMode, want);
    }
    players[0].DoubleMode = 2;
    user_input_control_mode_set(0, 3, UInpCtr_KEYBOARD);
    controls_local_users_click();
    controls_local_users_click();
    EXPECT_EQ(players[0].DoubleMode, 0);
    for (u8 u = 1; u < LOCAL_USERS_MAX_COUNT; u++)
        EXPECT_EQ(user_input_control_mode_get(0, u), UInpCtr_MOUSE) << (int)u;
}

// In a network game a service that cannot carry several clients per machine
// keeps one local user: a click on the count shows "1" again.
TEST_F(FeOptions, TheLocalUsersCountFollowsTheNetworkService)
{
    struct Case {
        u8 state;
        u16 service;
        u8 from;
        const char *shown;
    } cases[] = {{LOGIN_STATE_NETWORK, NetSvc_COM1, 0, "1"}, {LOGIN_STATE_NETWORK, NetSvc_COM1 + 2, 2, "1"},
        {LOGIN_STATE_NETWORK, NetSvc_IPX, 0, "2"}, {LOGIN_STATE_NETWORK, NetSvc_CABLE, 2, "1"},
        {LOGIN_STATE_SINGLE, NetSvc_COM1, 0, "2"}};
    ScreenBox *box = &controls_joystick_box;
    // The count's text, queued at (140, 10) of the box's text window.
    auto count_shown = [box]() -> std::string {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_controls_joystick_box(box);
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type == PuDT_TEXT && it.U.Text.X == 140 && it.U.Text.Y == 10 && it.U.Text.Text != nullptr)
                return it.U.Text.Text;
        }
        return "";
    };
    for (const Case &c : cases) {
        login_control.State = c.state;
        net_ctx->Service.Type = c.service;
        players[0].DoubleMode = c.from;
        reset_controls_screen_boxes_flags();
        ASSERT_EQ(count_shown(), std::to_string(c.from + 1));
        click_at(box->X + 4 + 141, box->Y + 4 + 11);
        count_shown();
        EXPECT_EQ(lqDisplay.LeftPressed, 0) << "the click is taken";
        EXPECT_EQ(count_shown(), c.shown) << "service " << c.service << " state " << (int)c.state;
    }
    net_ctx->Service.Type = NetSvc_NONE;
}

TEST_F(FeOptions, CalibrationStepsFollowTheButtons)
{
    EXPECT_EQ(do_controls_calibrate(0), 1);
    EXPECT_EQ(net_unkn_pos_02, 1);
    EXPECT_TRUE(controls_calibration_in_progress());
    EXPECT_STREQ(alert_text, gui_string(574));
    screentype = ST_ALERT_BOX;
    show_alert = 0;
    struct Step {
        u32 buttons;
        u8 step;
        int alert;  // the new alert's text, or 0
    } steps[] = {{0, 1, 0}, {1, 2, 0}, {1, 2, 0}, {0, 3, 575}, {2, 4, 0}, {0, 5, 576}, {1, 6, 0}, {1, 6, 0}, {0, 0, 0}};
    for (const Step &s : steps) {
        alert_text[0] = '\0';
        joy.Buttons[0] = s.buttons;
        update_settings_controls_alert();
        EXPECT_EQ(net_unkn_pos_02, s.step);
        if (s.alert != 0) {
            EXPECT_STREQ(alert_text, gui_string(s.alert));
        }
    }
    // A closed alert cancels the prompt.
    do_controls_calibrate(0);
    screentype = ST_SYSMENU;
    show_alert = 0;
    update_settings_controls_alert();
    EXPECT_EQ(net_unkn_pos_02, 0);
}

// CALIBRATE through the menus' frames as the game runs them: its prompts
// follow one another in the alert, each raised while the alert is on top,
// and the last release of the controller's button ends back on the controls
// page.
TEST_F(FeOptions, CalibrateEndsBackOnTheControlsPage)
{
    menu_entry_state = 1;
    lqDisplay.ScreenMode = screen_mode_menu;
    reload_menu_flags = 0;
    screentype = ST_SYSMENU;
    game_system_screen = 0;
    auto frame = [] {
        show_menu_screen();
        purple_draw_index = 0;
    };
    // The page's widgets open within some frames.
    auto open_frames = [&] {
        for (int f = 0; f < 120; f++)
            frame();
    };
    const ScreenButton &controls = sysmnu_buttons[SYSSCR_CONTROLS - 1];
    open_frames();
    click_at(controls.X + controls.Width / 2, controls.Y + controls.Height / 2);
    frame();
    ASSERT_EQ(game_system_screen, SYSSCR_CONTROLS);
    open_frames();
    ASSERT_EQ(screentype, ST_SYSMENU);
    click_at(controls_calibrate_button.X + controls_calibrate_button.Width / 2,
        controls_calibrate_button.Y + controls_calibrate_button.Height / 2);
    frame();
    EXPECT_EQ(screentype, ST_ALERT_BOX);
    EXPECT_STREQ(alert_text, gui_string(574));
    // Press, release, press, release, press, release: the prompts of the
    // second and third steps, then the controls page again.
    for (u32 buttons : {1u, 0u, 2u, 0u, 1u, 0u}) {
        joy.Buttons[0] = buttons;
        for (int f = 0; f < 3; f++)
            frame();
        EXPECT_EQ(screentype, buttons == 0 && net_unkn_pos_02 == 0 ? ST_SYSMENU : ST_ALERT_BOX)
            << "step " << (int)net_unkn_pos_02;
    }
    EXPECT_EQ(net_unkn_pos_02, 0);
    EXPECT_EQ(screentype, ST_SYSMENU) << "the calibration ends on the page beneath its alert";
    EXPECT_EQ(game_system_screen, SYSSCR_CONTROLS);
    joy.Buttons[0] = 0;
}

// The graphics page's selectors as the menus' frames show them: a trenchcoat
// and a panel style chosen there, DEFAULTS on the controls page, and the
// graphics page opened again shows the default captions, not the ones chosen.
TEST_F(FeOptions, DefaultsOnTheControlsPageRenewTheGraphicsCaptions)
{
    menu_entry_state = 1;
    lqDisplay.ScreenMode = screen_mode_menu;
    reload_menu_flags = 0;
    screentype = ST_SYSMENU;
    game_system_screen = 0;
    ingame.PanelPermutation = -2;
    ingame.TrenchcoatPreference = 0;
    update_options_gfx_state();
    auto frame = [] {
        show_menu_screen();
        purple_draw_index = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    };
    auto open_frames = [&] {
        for (int f = 0; f < 120; f++)
            frame();
    };
    auto click_button = [&](const ScreenButton &b) {
        click_at(b.X + b.Width / 2, b.Y + b.Height / 2);
        frame();
    };
    // The captions the selectors draw.
    const ScreenButton &panel = options_gfx_buttons[14], &coat = options_gfx_buttons[15];
    open_frames();
    click_button(sysmnu_buttons[SYSSCR_GRAPHICS - 1]);
    ASSERT_EQ(game_system_screen, SYSSCR_GRAPHICS);
    open_frames();
    // A left click on each selector steps it on.
    click_button(options_gfx_buttons[14]);
    click_button(options_gfx_buttons[15]);
    open_frames();
    ASSERT_EQ(ingame.TrenchcoatPreference, 1);
    ASSERT_NE(ingame.PanelPermutation, -2);
    const std::string chosen_panel = panel_permutation_caption(ingame.PanelPermutation);
    ASSERT_STREQ(coat.Text, gui_string(584));
    ASSERT_EQ(panel.Text, chosen_panel);
    click_button(sysmnu_buttons[SYSSCR_CONTROLS - 1]);
    ASSERT_EQ(game_system_screen, SYSSCR_CONTROLS);
    open_frames();
    click_button(controls_defaults_button);
    EXPECT_EQ(ingame.TrenchcoatPreference, 0);
    EXPECT_EQ(ingame.PanelPermutation, -2);
    click_button(sysmnu_buttons[SYSSCR_GRAPHICS - 1]);
    ASSERT_EQ(game_system_screen, SYSSCR_GRAPHICS);
    open_frames();
    EXPECT_STREQ(coat.Text, gui_string(583)) << "the default trenchcoat";
    EXPECT_STREQ(panel.Text, panel_permutation_caption(-2)) << "the default panel style";
    game_system_screen = 0;
    set_default_game_keys();
}

TEST_F(FeOptions, SaveShowsTheFailureForEveryFailedWrite)
{
    EXPECT_EQ(do_controls_save(0), 1);
    EXPECT_STREQ(alert_text, gui_string(577)) << log_since(0);
    char fname[KV_FNAME_SIZE];
    get_user_settings_fname(fname, sizeof(fname), login_name);
    EXPECT_TRUE(fs::exists(fname));
    // The file opens but its write fails: still the failure.
    save_file_write = failing_write;
    EXPECT_EQ(do_controls_save(0), 1);
    EXPECT_STREQ(alert_text, gui_string(578));
}

// --- The lists' scroll bars.

// The storage and controls lists as a player meets them: a quick click (press
// and release between two frames) in the middle of each drawn arrow moves the
// list one line; both arrows stay drawn, inside the box, as the frames go on;
// after a wheel scroll the track shows one thumb, where the list stands (the
// back buffer keeps none).
TEST_F(FeOptions, ListArrowsAnswerOnTheirPicturesAndShowOneThumb)
{
    // A ghost table that keeps the screen's pixel: whatever lies under the
    // translucent track shows as it is.
    std::vector<u8> keep_screen(256 * 256);
    for (u32 i = 0; i < keep_screen.size(); i++)
        keep_screen[i] = (u8)(i & 0xFF);
    u8 *const saved_ghost = lqDisplay.GhostTable;
    lqDisplay.GhostTable = keep_screen.data();
    struct Page {
        const char *name;
        ScreenTextBox *box;
        void (*reset)();
        void (*skip)();
    };
    const Page pages[] = {
        {"storage", &storage_slots_box, reset_storage_screen_boxes_flags, skip_flashy_draw_storage_screen_boxes},
        {"controls", &controls_list_box, reset_controls_screen_boxes_flags, skip_flashy_draw_controls_screen_boxes},
    };
    const TqSprite *arrow_pic[2] = {sprite_set_entry(fe_mouseptr_sprites_set(), FEPTR_ARROW_UP),
        sprite_set_entry(fe_mouseptr_sprites_set(), FEPTR_ARROW_DOWN)};
    ASSERT_NE(arrow_pic[0], nullptr);
    ASSERT_NE(arrow_pic[1], nullptr);
    for (const Page &pg : pages) {
        SCOPED_TRACE(pg.name);
        ScreenTextBox *box = pg.box;
        std::memset(back_buffer, 0, (size_t)W * H);
        // One frame: the back buffer opens it, the list queues; the arrows'
        // pictures as queued; then the list is rendered.
        const PurpleSprite *queued[2] = {};
        PurpleSprite pics[2] = {};
        auto frame = [&] {
            std::memcpy(wscreen, back_buffer, (size_t)W * H);
            purple_draw_index = 0;
            text_buf_pos = W * H;
            box->DrawFn(box);
            queued[0] = queued[1] = nullptr;
            for (u16 i = 0; i < purple_draw_index; i++)
                for (int a = 0; a < 2; a++)
                    if (purple_draw_list[i].Type == PuDT_SPRITE && purple_draw_list[i].U.Sprite.Sprite == arrow_pic[a]) {
                        pics[a] = purple_draw_list[i].U.Sprite;
                        queued[a] = &pics[a];
                    }
            draw_purple_screen();
        };
        pg.reset();
        pg.skip();
        box->TextTopLine = 0;
        for (int f = 0; f < 3; f++)
            frame();
        ASSERT_EQ(box->TextTopLine, 0);
        for (int a : {1, 0}) {
            SCOPED_TRACE(a == 0 ? "up" : "down");
            ASSERT_NE(queued[a], nullptr);
            const s32 cx = queued[a]->X + arrow_pic[a]->Width / 2, cy = queued[a]->Y + arrow_pic[a]->Height / 2;
            click_at(cx, cy);
            frame();
            EXPECT_EQ(lqDisplay.LeftPressed, 0) << "the click was taken";
            EXPECT_EQ(box->TextTopLine, a == 0 ? 0 : 1);
            lqDisplay.MouseX = lqDisplay.MouseY = -100;
        }
        for (int f = 0; f < 30; f++)
            frame();
        for (int a = 0; a < 2; a++) {
            ASSERT_NE(queued[a], nullptr) << "arrow " << a << " still drawn";
            EXPECT_GE(queued[a]->X, box->X);
            EXPECT_GE(queued[a]->Y, box->Y);
            EXPECT_LE(queued[a]->X + arrow_pic[a]->Width, box->X + box->Width);
            EXPECT_LE(queued[a]->Y + arrow_pic[a]->Height, box->Y + box->Height);
        }
        // Three notches of the wheel over the list, then a few frames.
        lqDisplay.MouseX = (s16)(box->X + box->Width / 2);
        lqDisplay.MouseY = (s16)(box->Y + box->Height / 2);
        lqDisplay.WheelDownCount = 3;
        frame();
        EXPECT_EQ(box->TextTopLine, 3);
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        for (int f = 0; f < 3; f++)
            frame();
        const s32 track_x = box->X + box->Width - 12, track_top = box->Y + box->ScrollWindowOffset + 5;
        const s32 pos = (s16)box->ScrollBarPos;
        ASSERT_GT(pos, 0);
        for (s32 y = track_top; y < track_top + box->ScrollWindowHeight; y++) {
            const bool thumb = y >= track_top + pos && y < track_top + pos + box->ScrollBarSize;
            EXPECT_EQ(wscreen[y * W + track_x + 2] == 174, thumb) << "row " << y - track_top;
            EXPECT_NE(back_buffer[y * W + track_x + 2], 174) << "row " << y - track_top;
        }
        box->TextTopLine = 0;
        box->ScrollBarPos = 0;
    }
    lqDisplay.GhostTable = saved_ghost;
}

// --- Audio and graphics.

TEST_F(FeOptions, SliderTable)
{
    const ScreenShape *left = &audio_volume_sliders[0], *body = &audio_volume_sliders[1];
    const ScreenShape *right = &audio_volume_sliders[2];
    auto over_arrow = [](const ScreenShape *s) {
        lqDisplay.MouseX = (s->PtX[0] + s->PtX[2]) / 2;
        lqDisplay.MouseY = s->PtY[0] - 4;
    };
    struct Case {
        const char *what;
        s16 from;
        u8 shift;
        const ScreenShape *arrow;
        s16 to;
    } cases[] = {{"shift right on 321", 321, KMod_SHIFT, right, 322}, {"right on 315", 315, 0, right, 322},
        {"right on 100", 100, 0, right, 110}, {"left on 5", 5, 0, left, 0}, {"shift left on 1", 1, KMod_SHIFT, left, 0}};
    for (const Case &c : cases) {
        over_arrow(c.arrow);
        lqDisplay.LeftHeld = 1;
        lqShift = c.shift;
        s16 v = c.from;
        const TqBool acted = c.arrow == right ? input_horiz_proslider_right_arrow(c.arrow, &v)
                                              : input_horiz_proslider_left_arrow(c.arrow, &v);
        EXPECT_TRUE(acted) << c.what;
        EXPECT_EQ(v, c.to) << c.what;
    }
    lqShift = 0;
    // Drags on the band: X + Y - 23 along the slant, clamped at both ends.
    const s32 x = body->PtX[0] + 6, y = body->PtY[3];
    struct Drag {
        s32 dx, dy;
        s16 to;
    } drags[] = {{PROSLIDER_TRACK - 1, 26, 322}, {1, 1, 0}, {100, 23, 100}, {200, 13, 190}};
    for (const Drag &d : drags) {
        lqDisplay.MouseX = x + d.dx;
        lqDisplay.MouseY = y + d.dy;
        s16 v = 50;
        EXPECT_TRUE(input_horiz_proslider_main_body(body, &v)) << d.dx;
        EXPECT_EQ(v, d.to) << d.dx << "," << d.dy;
    }
    lqDisplay.LeftHeld = 0;
    s16 v = 50;
    EXPECT_FALSE(input_horiz_proslider_main_body(body, &v));
    EXPECT_EQ(v, 50);
}

// The band shows the volume: the highest fills every strip solid, none
// leaves them all translucent, half shows both.
TEST_F(FeOptions, TheBandIsFullAtTheHighestVolumeAndEmptyAtNone)
{
    struct Case {
        s16 value;
        bool solid, translucent;
    };
    const Case cases[] = {{0, false, true}, {GAME_OPTION_VOLUME_MAX / 2, true, true}, {GAME_OPTION_VOLUME_MAX, true, false}};
    for (const Case &c : cases) {
        purple_draw_index = 0;
        draw_horiz_proslider_main_body(&audio_volume_sliders[1], c.value);
        bool solid = false, translucent = false;
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type != PuDT_BOX && it.Type != PuDT_TRIANGLE && it.Type != PuDT_LINE && it.Type != PuDT_HVLINE)
                continue;
            ((it.Flags & DRAW_TRANS1) ? translucent : solid) = true;
        }
        EXPECT_EQ(solid, c.solid) << c.value;
        EXPECT_EQ(translucent, c.translucent) << c.value;
    }
}

TEST_F(FeOptions, PanelStylesMinusOneAndZeroShareCaption580)
{
    EXPECT_STREQ(panel_permutation_caption(-1), gui_string(580));
    EXPECT_STREQ(panel_permutation_caption(0), gui_string(580));
    EXPECT_STREQ(panel_permutation_caption(-3), gui_string(582));
    EXPECT_STREQ(panel_permutation_caption(2), gui_string(582));
}

// The sample's panel styles (-3, -2 and -1, -2 the default) step through
// their captions in order: the right arrow from STYLE ONE to TWO to THREE
// and round again, the left arrow back.
TEST_F(FeOptions, ThePanelArrowsStepTheCaptionsInOrder)
{
    reset_options_gfx_boxes_flags();
    skip_flashy_draw_gfx_screen_boxes();
    const ScreenButton *b = &options_gfx_buttons[14];
    struct Case {
        bool right;
        std::vector<std::string> captions;
    } const cases[] = {
        {true, {"STYLE ONE", "STYLE TWO", "STYLE THREE", "STYLE ONE"}},
        {false, {"STYLE ONE", "STYLE THREE", "STYLE TWO", "STYLE ONE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.right ? "right" : "left");
        ingame.PanelPermutation = -3;
        update_options_gfx_state();
        std::vector<std::string> seen = {b->Text};
        for (int click = 0; click < 3; click++) {
            click_at(c.right ? b->X + b->Width + 15 : b->X - 15, b->Y + 8);
            lqDisplay.LeftHeld = 1;
            purple_draw_index = 0;
            show_options_visual_main_box(&options_gfx_box);
            seen.emplace_back(b->Text);
            lqDisplay.LeftHeld = 0;
        }
        EXPECT_EQ(seen, c.captions);
    }
    ingame.PanelPermutation = -2;
    update_options_gfx_state();
}

// Text 579, the text before the panel captions, is the network page's
// failure alert: no panel style shows it, and it speaks of the network.
TEST_F(FeOptions, TheTextBeforeThePanelCaptionsIsTheNetworkFailureAlert)
{
    const std::string alert = gui_string(579);
    EXPECT_NE(alert.find("NETWORK"), std::string::npos) << alert;
    for (s8 perm = -3; perm <= 2; perm++)
        EXPECT_STRNE(panel_permutation_caption(perm), alert.c_str()) << (int)perm;
}

// A selector arrow steps once on its press, however many frames the button
// stays down within the pause; held on, it steps again after the pause and
// then at a steady pace; let go and pressed again, it steps at once.
TEST_F(FeOptions, AHeldSelectorArrowStepsOnceThenRepeatsAfterAPause)
{
    reset_options_gfx_boxes_flags();
    skip_flashy_draw_gfx_screen_boxes();
    const ScreenButton *b = &options_gfx_buttons[15];
    ingame.TrenchcoatPreference = 0;
    update_options_gfx_state();
    auto frame = [&]() {
        const u8 before = ingame.TrenchcoatPreference;
        purple_draw_index = 0;
        show_options_visual_main_box(&options_gfx_box);
        return ingame.TrenchcoatPreference != before;
    };
    const int frames = GFX_ARROW_REPEAT_PAUSE_FRAMES + 2 * GFX_ARROW_REPEAT_FRAMES + 1;
    std::vector<int> expected = {0};
    for (int f = GFX_ARROW_REPEAT_PAUSE_FRAMES; f < frames; f += GFX_ARROW_REPEAT_FRAMES)
        expected.push_back(f);
    ASSERT_GT(GFX_ARROW_REPEAT_PAUSE_FRAMES, 2);
    for (int press = 0; press < 2; press++) {
        SCOPED_TRACE(press);
        click_at(b->X + b->Width + 15, b->Y + 8);
        lqDisplay.LeftHeld = 1;
        std::vector<int> stepped;
        for (int f = 0; f < frames; f++)
            if (frame())
                stepped.push_back(f);
        EXPECT_EQ(stepped, expected);
        EXPECT_STREQ(b->Text, gui_string(583 + ingame.TrenchcoatPreference));
        lqDisplay.LeftHeld = 0;
        EXPECT_FALSE(frame()) << "let go";
    }
    // Held on from one arrow onto the other: the other steps at once.
    click_at(b->X + b->Width + 15, b->Y + 8);
    lqDisplay.LeftHeld = 1;
    EXPECT_TRUE(frame());
    lqDisplay.MouseX = (s16)(b->X - 15);
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    lqDisplay.LeftHeld = 0;
    ingame.TrenchcoatPreference = 0;
    update_options_gfx_state();
}

// A quick click (pressed and let go before the frame, never seen held) in
// the middle of each arrow's drawn picture steps its value once, as a frame
// of holding does; on the band it sets the value there.
TEST_F(FeOptions, AQuickClickOnAnArrowsPictureOrTheBandActs)
{
    const TqSprite *arrow_l = sprite_set_entry(fe_icons_sprites_set(), 108);
    const TqSprite *arrow_r = sprite_set_entry(fe_icons_sprites_set(), 109);
    // Where each arrow picture is queued when its control is drawn.
    auto queued_at = [](const TqSprite *spr, int nth, s32 *p_x, s32 *p_y) {
        for (u16 i = 0; i < purple_draw_index; i++) {
            const PurpleDrawItem &it = purple_draw_list[i];
            if (it.Type == PuDT_SPRITE && it.U.Sprite.Sprite == spr && nth-- == 0) {
                *p_x = it.U.Sprite.X, *p_y = it.U.Sprite.Y;
                return true;
            }
        }
        return false;
    };
    auto quick_click = [&](s32 x, s32 y) {
        click_at(x, y);
        lqDisplay.LeftHeld = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
    };
    // The volume slider's arrows.
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "volume right arrow" : "volume left arrow");
        const ScreenShape *shape = &audio_volume_sliders[right ? 2 : 0];
        purple_draw_index = 0;
        (right ? draw_horiz_proslider_right_arrow : draw_horiz_proslider_left_arrow)(shape);
        s32 x = 0, y = 0, cx = 0, cy = 0;
        ASSERT_TRUE(queued_at(right ? arrow_r : arrow_l, 0, &x, &y));
        ASSERT_NO_FATAL_FAILURE(fe_picture_middle(right ? arrow_r : arrow_l, x, y, &cx, &cy));
        s16 v = 100;
        quick_click(cx, cy);
        EXPECT_TRUE((right ? input_horiz_proslider_right_arrow : input_horiz_proslider_left_arrow)(shape, &v));
        EXPECT_EQ(v, right ? 110 : 90);
        EXPECT_EQ(lqDisplay.LeftPressed, 0) << "the click is taken";
        EXPECT_FALSE((right ? input_horiz_proslider_right_arrow : input_horiz_proslider_left_arrow)(shape, &v));
        EXPECT_EQ(v, right ? 110 : 90) << "once";
    }
    // The band: X + Y - 23 of the press along the slant.
    {
        const ScreenShape *body = &audio_volume_sliders[1];
        const s32 x = body->PtX[0] + 6, y = body->PtY[3];
        s16 v = 50;
        quick_click(x + 200, y + 13);
        EXPECT_TRUE(input_horiz_proslider_main_body(body, &v));
        EXPECT_EQ(v, 190);
    }
    // The graphics page's selectors: the trenchcoat's (button 15) pair.
    reset_options_gfx_boxes_flags();
    skip_flashy_draw_gfx_screen_boxes();
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "selector right arrow" : "selector left arrow");
        ingame.TrenchcoatPreference = 1;
        update_options_gfx_state();
        purple_draw_index = 0;
        show_options_visual_main_box(&options_gfx_box);
        s32 x = 0, y = 0, cx = 0, cy = 0;
        ASSERT_TRUE(queued_at(right ? arrow_r : arrow_l, 1, &x, &y));
        ASSERT_NO_FATAL_FAILURE(fe_picture_middle(right ? arrow_r : arrow_l, x, y, &cx, &cy));
        quick_click(cx, cy);
        purple_draw_index = 0;
        show_options_visual_main_box(&options_gfx_box);
        EXPECT_EQ(ingame.TrenchcoatPreference, right ? 2 : 0);
        purple_draw_index = 0;
        show_options_visual_main_box(&options_gfx_box);
        EXPECT_EQ(ingame.TrenchcoatPreference, right ? 2 : 0) << "once";
    }
    ingame.TrenchcoatPreference = 0;
    update_options_gfx_state();
}

TEST_F(FeOptions, LabelsAppearOneAfterAnother)
{
    reset_options_gfx_boxes_flags();
    // As on the page's first showing: no label has been drawn.
    for (ScreenButton &l : options_gfx_labels)
        l.Timer = 0;
    for (int frame = 1; frame <= 4; frame++) {
        purple_draw_index = 0;
        show_options_visual_main_box(&options_gfx_box);
        for (int i = 0; i < GFX_LABELS; i++)
            EXPECT_EQ(options_gfx_labels[i].Timer > 0, i < frame) << "frame " << frame << " label " << i;
    }
}

// Each sub-screen left half way through something and selected again shows
// what its first selection shows: the storage list from its first slot with
// the names as the files hold them and no name being typed, the key sheet
// from its top with no key awaited, the sliders and buttons opening again.
TEST_F(FeOptions, ASubScreenSelectedAgainIsAsSelectedFirst)
{
    struct Snapshot {
        std::vector<s32> values;
        std::vector<std::string> names;
        bool operator==(const Snapshot &) const = default;
    };
    auto frame = [] {
        purple_draw_index = 0;
        text_buf_pos = W * H;
        show_sysmenu_screen();
        lqDisplay.LeftPressed = 0;
    };
    // A click on the system menu's button of the sub-screen.
    auto select = [&](u8 screen) {
        const ScreenButton &b = sysmnu_buttons[screen - 1];
        click_at(b.X + 20, b.Y + 8);
        frame();
        lqDisplay.MouseX = lqDisplay.MouseY = -100;
        ASSERT_EQ(game_system_screen, screen);
        for (int f = 0; f < 30; f++)
            frame();
    };
    // The sub-screen's own widgets and state.
    auto snapshot = [] {
        Snapshot s;
        auto text_box = [&](const ScreenTextBox &b) {
            s.values.insert(s.values.end(), {b.TextTopLine, b.ScrollBarPos, b.Flags});
        };
        switch (game_system_screen) {
        case SYSSCR_STORAGE:
            text_box(storage_slots_box);
            for (const ScreenButton *b : {&storage_LOAD_button, &storage_SAVE_button, &storage_NEW_MORTAL_button})
                s.values.push_back(b->Flags);
            s.values.insert(s.values.end(), {save_slot_base, save_slot, edit_flag});
            for (const char *n : save_slot_names)
                s.names.emplace_back(n);
            break;
        case SYSSCR_CONTROLS:
            text_box(controls_list_box);
            for (const ScreenButton *b : {&controls_defaults_button, &controls_save_button})
                s.values.push_back(b->Flags);
            s.values.insert(s.values.end(), {controls_edited_gkey, controls_enter_latch, is_defining_control_key(),
                                                edit_flag});
            break;
        default:
            for (const ScreenBox &b : audio_volume_boxes)
                s.values.push_back(b.Flags);
            for (const ScreenShape &sh : audio_volume_sliders)
                s.values.push_back(sh.Flags);
            for (u8 st : audio_volume_sliders_draw_state)
                s.values.push_back(st);
            for (const ScreenButton &b : options_audio_buttons)
                s.values.push_back(b.Flags);
            break;
        }
        return s;
    };
    auto type = [&](const char *text) {
        for (const char *c = text; *c != '\0'; c++) {
            add_key_to_buffer(*c == 'X' ? KC_X : KC_Y);
            frame();
        }
    };
    struct Case {
        const char *what;
        u8 screen;
        std::function<void()> half_done;
    };
    const Case cases[] = {
        {"storage scrolled, a name half typed", SYSSCR_STORAGE,
            [&] {
                lqDisplay.MouseX = (s16)(storage_slots_box.X + 100);
                lqDisplay.MouseY = (s16)(storage_slots_box.Y + storage_slots_box.Height / 2);
                lqDisplay.WheelDownCount = 2;
                frame();
                frame();
                ASSERT_EQ(save_slot_base, 2);
                click_at(storage_slots_box.X + 100, storage_row_y(7));
                frame();
                ASSERT_EQ(save_slot, 10);
                ASSERT_EQ(edit_flag, 1);
                type("XY");
                lqDisplay.MouseX = lqDisplay.MouseY = -100;
            }},
        {"key sheet scrolled, a key awaited", SYSSCR_CONTROLS,
            [&] {
                controls_hlight_gkey = 1;
                for (int k = 0; k < 30; k++) {
                    lqKeyOn[KC_DOWN] = 1;
                    frame();
                }
                lqKeyOn[KC_DOWN] = 0;
                ASSERT_GT(controls_list_box.TextTopLine, 0);
                lqKeyOn[KC_RETURN] = 1;
                frame();
                lqKeyOn[KC_RETURN] = 0;
                frame();
                ASSERT_TRUE(is_defining_control_key());
                controls_hlight_gkey = 1;
            }},
        {"a volume slider held", SYSSCR_AUDIO,
            [&] {
                const ScreenShape &sh = audio_volume_sliders[0];
                click_at(sh.PtX[0] + 10, sh.PtY[0] + 5);
                lqDisplay.LeftHeld = 1;
                frame();
                lqDisplay.LeftHeld = 0;
            }},
    };
    for (u16 slot = 1; slot <= 12; slot++)
        write_slot_file(slot, ("GAME " + std::to_string(slot)).c_str());
    game_projector_speed = 1;  // the widgets open at once
    const u16 startscr_kept[3] = {startscr_samplevol, startscr_midivol, startscr_cdvolume};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        game_projector_speed = 1;
        screentype = ST_SYSMENU;
        game_system_screen = 0;
        reset_system_menu_boxes_flags();
        skip_flashy_draw_sysmenu_boxes();
        frame();
        select(c.screen);
        const Snapshot first = snapshot();
        c.half_done();
        select(c.screen == SYSSCR_GRAPHICS ? SYSSCR_AUDIO : SYSSCR_GRAPHICS);
        select(c.screen);
        const Snapshot again = snapshot();
        EXPECT_EQ(again.values, first.values);
        EXPECT_EQ(again.names, first.names);
        startscr_samplevol = startscr_kept[0];
        startscr_midivol = startscr_kept[1];
        startscr_cdvolume = startscr_kept[2];
    }
    end_controls_key_editing();
    set_default_game_keys();
    game_projector_speed = 0;
    game_system_screen = 0;
}

} // namespace
