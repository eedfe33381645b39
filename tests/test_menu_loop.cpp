// The front end's frame: page switches, the frame's input latches, and the
// whole loop on the sample installation, from first entry through the login,
// the first brief's delivery and its ACCEPT, and a mission back to the
// menus, whose debrief page Escape leaves; the won mission's game, saved
// from the world map through the storage page, loads again.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cities.h"
#include "control.h"
#include "febrief.h"
#include "fedebrief.h"
#include "femain.h"
#include "festorage.h"
#include "fetext.h"
#include "feworld.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "guiboxes.h"
#include "kv_process.h"
#include "level.h"
#include "lvobjctv.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lqtime.h"
#include "menus.h"
#include "options.h"
#include "savegame.h"
#include "mission.h"
#include "sdl_push.h"
#include "smack_av.h"

namespace {

// apply_change_screen ------------------------------------------------------------------

struct ChangeCase {
    u8 change;
    u8 page;
};

TEST(MenuLoop, ChangeScreenSwitchesPagesAtTheFrameEnd)
{
    constexpr ChangeCase cases[] = {
        {1, ST_SYSMENU}, {2, ST_PANET}, {3, ST_WORLDMAP}, {4, ST_CRYO_CHAMBER},
        {5, ST_EQUIPMENT}, {6, ST_RESEARCH}, {7, ST_MISSION},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE((int)c.change);
        screentype = ST_MAIN;
        edit_flag = 1;
        redraw_screen_flag = 0;
        selected_city_id = 4;
        map_hl_city_id = 2;
        change_screen = c.change;
        apply_change_screen();
        EXPECT_EQ(screentype, c.page);
        EXPECT_EQ(change_screen, 0);
        EXPECT_EQ(edit_flag, 0);
        EXPECT_EQ(redraw_screen_flag, 1);
        // The world map takes the selected city as its highlighted one; the
        // brief forgets the selection.
        EXPECT_EQ(map_hl_city_id, c.change == 3 ? 4 : 2);
        EXPECT_EQ(selected_city_id, c.change == 7 ? CITY_NONE : 4);
    }
    screentype = ST_MAIN;
    change_screen = 0;
    edit_flag = 1;
    apply_change_screen();
    EXPECT_EQ(screentype, ST_MAIN) << "no request, no switch";
    EXPECT_EQ(edit_flag, 1);
}

// Input latches ----------------------------------------------------------------------------

struct Latches : testing::Test {
    void SetUp() override
    {
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        lqDisplay.WheelUpCount = lqDisplay.WheelDownCount = 0;
        joy.Buttons[0] = 0;
        input_processing_beg();
        input_processing_end();
        simulated_mouse_click = 0;
    }
    void TearDown() override { joy.Buttons[0] = 0; }
};

TEST_F(Latches, AClickSeenAtTheFrameStartIsDroppedAtItsEnd)
{
    lqDisplay.LeftPressed = 1;
    lqDisplay.WheelUpCount = 2;
    input_processing_beg();
    // Arriving during the frame: kept for the next one.
    lqDisplay.RightPressed = 1;
    lqDisplay.WheelDownCount = 1;
    input_processing_end();
    EXPECT_EQ(lqDisplay.LeftPressed, 0);
    EXPECT_EQ(lqDisplay.WheelUpCount, 0);
    EXPECT_EQ(lqDisplay.RightPressed, 1);
    EXPECT_EQ(lqDisplay.WheelDownCount, 1);
    input_processing_beg();
    input_processing_end();
    EXPECT_EQ(lqDisplay.RightPressed, 0);
    EXPECT_EQ(lqDisplay.WheelDownCount, 0);
}

TEST_F(Latches, HoldingTheJoystickFireButtonClicksOnce)
{
    lqDisplay.GraphicsScreenWidth = 640;
    lqDisplay.GraphicsScreenHeight = 480;
    lqDisplay.MouseX = 100;
    lqDisplay.MouseY = 50;
    joy.Buttons[0] = 1;
    input_processing_beg();
    EXPECT_EQ(simulated_mouse_click, 1);
    EXPECT_EQ(lqDisplay.LeftPressed, 1);
    EXPECT_EQ(lqDisplay.MousePressX, 100) << "the press lands at the pointer";
    EXPECT_EQ(lqDisplay.MousePressY, 50);
    input_processing_end();
    EXPECT_EQ(lqDisplay.LeftPressed, 0);
    for (int frame = 0; frame < 5; frame++) {
        input_processing_beg();
        EXPECT_EQ(lqDisplay.LeftPressed, 0) << "still held: no new click";
        input_processing_end();
    }
    joy.Buttons[0] = 0;
    input_processing_beg();
    input_processing_end();
    joy.Buttons[0] = 1;
    input_processing_beg();
    EXPECT_EQ(lqDisplay.LeftPressed, 1) << "pressed again: a new click";
    input_processing_end();
}

// The whole loop ----------------------------------------------------------------------------

enum class Phase { Idle, ClickStart, InMission, Back, Done };

Phase phase;
u32 phase_turn;
u32 idle_frames_on_main;
std::vector<u16> samples;
std::vector<std::string> failures;
bool saw_first_entry;
// Menu frames spent beyond the script's own before the login, and the turn
// checksums of the mission played, written beside the installation.
int extra_menu_frames;
std::vector<u32> mission_sums;
std::string sums_path;
int redraw_before;
s64 quit_asked_at;
// FFmpeg's libraries were opened by the time the menus came back after the
// idle limit: the intro played.
bool intro_played;
// The most frames the main page counted before the intro played again.
u16 intro_wait_frames;

TqBool quit_sample_never_ends(s32, s16 sample, SNDSAMPLE *)
{
    return sample == SMP_FE_QUIT;
}

int count_screenshots()
{
    int n = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator("."))
        n += e.path().filename().string().rfind("korII", 0) == 0;
    return n;
}
u16 played_mission;
bool saw_debrief;
s32 credits_before_netscan;

void check(bool ok, const std::string &what)
{
    if (!ok)
        failures.push_back(what);
}

// Presses (or releases) the left button over a widget's inside.
template <typename W>
void click_button_at(const W &w, bool press)
{
    const int x = w.X + w.Width / 2, y = w.Y + w.Height / 2;
    if (press)
        sdl_push::motion(x, y);
    sdl_push::button(press, SDL_BUTTON_LEFT, x, y);
}

SampleInfo *record_sample(s16, s16 sample, u16, u16, u16, s8, u8)
{
    samples.push_back(sample);
    return nullptr;
}

int count_samples(u16 sample)
{
    int n = 0;
    for (u16 s : samples)
        n += s == sample;
    return n;
}

// Once a turn, instead of the loop's wait: the script of the run.
void menu_script(s64)
{
    phase_turn++;
    switch (phase) {
    case Phase::Idle:
        if (!saw_first_entry && ingame.DisplayMode == DpM_MENUS && menu_entry_state == 1) {
            saw_first_entry = true;
            check(ingame.Credits == 50000, "first entry gives 50000 credits");
            check(login_control.State == LOGIN_STATE_SINGLE, "first entry sets the login state");
            check(screentype == ST_MAIN, "first entry shows the main page");
            check(count_samples(SMP_FE_BACKGROUND) == 1, "the background sound starts");
        }
        if (screentype == ST_MAIN)
            idle_frames_on_main++;
        intro_wait_frames = std::max(intro_wait_frames, replay_intro_timer);
        // F12 asks for one screenshot per press.
        if (idle_frames_on_main == 50)
            lqKeyOn[KC_F12] = 1;
        if (idle_frames_on_main == 53)
            check(count_screenshots() == 1 && lqKeyOn[KC_F12] == 0, "F12 saved one screenshot");
        // A redraw waits while a text is being edited.
        if (idle_frames_on_main == 60) {
            redraw_before = count_samples(SMP_FE_REDRAW);
            edit_flag = 1;
            redraw_screen_flag = 1;
        }
        if (idle_frames_on_main == 63) {
            check(redraw_screen_flag == 1 && count_samples(SMP_FE_REDRAW) == redraw_before,
                "the redraw waits for the editing to end");
            edit_flag = 0;
        }
        if (idle_frames_on_main == 65)
            check(redraw_screen_flag == 0 && count_samples(SMP_FE_REDRAW) == redraw_before + 1,
                "the redraw ran once the editing ended");
        // Past the idle limit the intro plays and the menus start again.
        if (idle_frames_on_main > (u32)(1150 + extra_menu_frames)) {
            check(count_samples(SMP_FE_BACKGROUND) == 2, "the intro's return enters the menus again");
            intro_played = smack_av_loaded() != 0;
            phase = Phase::ClickStart;
            phase_turn = 0;
        }
        break;
    case Phase::ClickStart: {
        // The page's widgets have opened by now: LOG IN, a name typed, Enter
        // logs in and Enter again opens the mail, whose brief's ACCEPT
        // starts the mission.
        const int x = lqDisplay.GraphicsScreenWidth / 2;
        constexpr SDL_Keycode name[] = {SDLK_n, SDLK_o, SDLK_v, SDLK_a};
        if (phase_turn == 120) {
            sdl_push::motion(x, 306);
            sdl_push::button(true, SDL_BUTTON_LEFT, x, 306);
        } else if (phase_turn == 122) {
            sdl_push::button(false, SDL_BUTTON_LEFT, x, 306);
        } else if (phase_turn == 126) {
            check(screentype == ST_LOGIN, "LOG IN opened the login page");
        } else if (phase_turn >= 160 && phase_turn < 168) {
            sdl_push::key(phase_turn % 2 == 0, name[(phase_turn - 160) / 2], KMOD_NONE);
        } else if (phase_turn == 172) {
            check(std::string(login_name) == "NOVA", "the name was typed, got \"" + std::string(login_name) + "\"");
            sdl_push::key(true, SDLK_RETURN, KMOD_NONE);
        } else if (phase_turn == 174) {
            sdl_push::key(false, SDLK_RETURN, KMOD_NONE);
        } else if (phase_turn == 180) {
            check(screentype == ST_NONE && new_mail == 1, "Enter logged in with the first brief queued");
            sdl_push::key(true, SDLK_RETURN, KMOD_NONE);
        } else if (phase_turn == 182) {
            sdl_push::key(false, SDLK_RETURN, KMOD_NONE);
        } else if (phase_turn == 188) {
            check(screentype == ST_MISSION && next_brief == 1 && open_brief == 1, "Enter delivered the brief");
        } else if (phase_turn == 250) {
            // The brief shows its text; NORTHPORT, the one city with the
            // mission, is chosen without a list and has its free objective.
            check(std::string(mission_briefing_text).find("FIRST STEPS") != std::string::npos,
                "the brief's text is mission 1's");
            check(selected_city_id == 0 && brief_bought_objectives(0) == 1, "the single city came with its free objective");
            credits_before_netscan = ingame.Credits;
            click_button_at(brief_NETSCAN_button, true);
        } else if (phase_turn == 252) {
            click_button_at(brief_NETSCAN_button, false);
        } else if (phase_turn == 260) {
            check(brief_bought_objectives(0) == 2 &&
                    ingame.Credits == credits_before_netscan - netscan_objectives[1].Cost * 100,
                "NETSCAN bought the next objective for its cost");
        } else if (phase_turn == 300 || phase_turn == 302) {
            // The brief's ACCEPT leads to the world map, whose ACCEPT
            // starts the mission in the highlighted city.
            click_button_at(unkn1_ACCEPT_button, phase_turn == 300);
        } else if (phase_turn == 330) {
            check(screentype == ST_WORLDMAP && map_hl_city_id == 0, "the brief's ACCEPT opened the world map on its city");
        } else if (phase_turn == 450 || phase_turn == 452) {
            click_button_at(world_info_ACCEPT_button, phase_turn == 450);
        } else if (ingame.DisplayMode == DpM_ENGINEPLY) {
            played_mission = ingame.CurrentMission;
            phase = Phase::InMission;
            phase_turn = 0;
        } else if (phase_turn > 600) {
            check(false, "ACCEPT led to the mission view");
            exit_game = 1;
        }
        break;
    }
    case Phase::InMission:
        if (ingame.DisplayMode == DpM_ENGINEPLY)
            mission_sums.push_back(ingame.TurnChecksum);
        if (ingame.DisplayMode == DpM_MENUS) {
            phase = Phase::Back;
            phase_turn = 0;
        } else if (phase_turn > 3000) {
            check(false, "the mission ended by itself");
            exit_game = 1;
        }
        break;
    case Phase::Back:
        if (phase_turn == 5) {
            check(menu_entry_state == 1, "the return was served");
            check(screentype == (ingame.GameOver ? ST_MAIN : ST_DEBRIEF), "the return shows the debrief or, at game over, the main page");
            check(count_samples(SMP_FE_BACKGROUND) == 3, "the background sound starts again");
            check(count_samples(SMP_FE_REDRAW) >= 1, "the redraw sample played");
            check(exit_game == 0, "the menus run on");
            saw_debrief = screentype == ST_DEBRIEF;
        } else if (phase_turn == 40) {
            check(!saw_debrief || (curr_report.RefNum == 0 && curr_report.Status == 1),
                "the debrief reports REF 0 and the success");
        } else if (phase_turn == 60 || phase_turn == 62) {
            // The mission's scientists open the research page's icon: F5.
            sdl_push::key(phase_turn == 60, SDLK_F5, KMOD_NONE);
        } else if (phase_turn == 80) {
            check(ingame.GameOver || screentype == ST_RESEARCH, "F5 opened the research page");
        } else if (phase_turn == 90 || phase_turn == 92) {
            // The won mission's brief is gone: F2's world map, the storage
            // page's SAVE and then its LOAD give the game back.
            sdl_push::key(phase_turn == 90, SDLK_F2, KMOD_NONE);
        } else if (phase_turn == 110) {
            check(ingame.GameOver || screentype == ST_WORLDMAP, "F2 opened the world map");
            check(open_brief >= -(int)next_email && open_brief <= (int)next_brief,
                "the world map opens no mail beyond the lists, got " + std::to_string(open_brief));
        } else if (phase_turn == 112 || phase_turn == 114) {
            sdl_push::key(phase_turn == 112, SDLK_F1, KMOD_NONE);
        } else if (phase_turn == 150 || phase_turn == 152) {
            click_button_at(sysmnu_buttons[SYSSCR_STORAGE - 1], phase_turn == 150);
        } else if (phase_turn == 190) {
            check(screentype == ST_SYSMENU && game_system_screen == SYSSCR_STORAGE, "the system menu's STORAGE opened the storage page");
            // As a click on the first row chooses slot 1.
            save_slot = 1;
        } else if (phase_turn == 192 || phase_turn == 194) {
            click_button_at(storage_SAVE_button, phase_turn == 192);
        } else if (phase_turn == 210) {
            check(screentype == ST_ALERT_BOX && std::string(alert_text) == gui_string(571), "SAVE saved the game");
        } else if (phase_turn == 240 || phase_turn == 242) {
            sdl_push::key(phase_turn == 240, SDLK_RETURN, KMOD_NONE);
        } else if (phase_turn == 290 || phase_turn == 292) {
            // The alert's end opens the page again, with no slot chosen: a
            // click on the first row chooses slot 1 again.
            const int x = storage_slots_box.X + 100;
            const int y = storage_slots_box.Y + storage_slots_box.ScrollWindowOffset + 3 + 10;
            if (phase_turn == 290)
                sdl_push::motion(x, y);
            sdl_push::button(phase_turn == 290, SDL_BUTTON_LEFT, x, y);
        } else if (phase_turn == 300 || phase_turn == 302) {
            click_button_at(storage_LOAD_button, phase_turn == 300);
        } else if (phase_turn == 320) {
            check(screentype == ST_ALERT_BOX && std::string(alert_text) == gui_string(572),
                "LOAD loaded the game SAVE saved, got \"" + std::string(alert_text) + "\"");
        } else if (phase_turn == 350 || phase_turn == 352) {
            sdl_push::key(phase_turn == 350, SDLK_RETURN, KMOD_NONE);
        } else if (phase_turn == 420 || phase_turn == 422) {
            // F1 opens the system menu, whose LOGOUT leads back to the main
            // page, whose QUIT ends the game.
            sdl_push::key(phase_turn == 420, SDLK_F1, KMOD_NONE);
        } else if (phase_turn == 470 || phase_turn == 472) {
            click_button_at(sysmnu_buttons[5], phase_turn == 470);
        } else if (phase_turn == 500) {
            check(screentype == ST_MAIN, "LOGOUT left the system menu for the main page");
        } else if (phase_turn == 550 || phase_turn == 552) {
            const int x = lqDisplay.GraphicsScreenWidth / 2;
            const int y = 337;
            if (phase_turn == 550)
                sdl_push::motion(x, y);
            sdl_push::button(phase_turn == 550, SDL_BUTTON_LEFT, x, y);
            // The quit sample never ends here: the wait gives up.
            quit_asked_at = LqTimerClock();
            if (phase_turn == 552) {
                phase = Phase::Done;
                phase_turn = 0;
            }
        }
        break;
    case Phase::Done:
        if (phase_turn > 150) {
            check(false, "QUIT ended the game");
            exit_game = 1;
        }
        break;
    }
}

void check_run()
{
    check(phase == Phase::Done, "the script reached its end");
    const s64 waited = LqTimerClock() - quit_asked_at;
    check(waited >= 1900 && waited < 6000, "quitting waits about two seconds for the sample, waited " +
        std::to_string(waited) + " ms");
    check(played_mission == 1, "ACCEPT played the campaign's first mission, got " + std::to_string(played_mission));
    check(saw_debrief, "the mission's end opened the debrief page");
    const std::string log = read_text_file("error.log");
    check(intro_played, "the idle menu played the intro");
    // README tells a player how long the main page waits before the intro
    // plays again: within a tenth of the menus' frames at their pace.
    {
        const std::string readme = read_text_file(source_dir() + "/README.md");
        std::smatch m;
        const std::regex said("After about ([0-9]+) seconds on\\s+the main page");
        const bool found = std::regex_search(readme, m, said);
        check(found, "README tells how long the main page waits before the intro");
        const double seconds = (double)(intro_wait_frames + 1) / (game_num_fps > 0 ? game_num_fps : 1);
        if (found) {
            const double told = std::stod(m[1].str());
            check(told > seconds * 0.9 && told < seconds * 1.1, "README's " + m[1].str() + " seconds before the intro, "
                "the main page waits " + std::to_string(seconds) + " s");
        }
    }
    check(log.find("Smack: ") == std::string::npos, "the movies played without a log line");
    size_t at = 0;
    for (const char *page : {"Page 6\n", "Page 10\n", "Page 99\n", "Page 1\n", "Page 3\n", "Page 9\n", "Page 8\n", "Page 6\n"}) {
        at = log.find(std::string("KRVN: show_menu_screen: ") + page, at);
        check(at != std::string::npos, std::string("the log names the pages in order, up to ") + page);
        if (at == std::string::npos)
            break;
    }
    if (FILE *f = std::fopen(sums_path.c_str(), "w")) {
        for (u32 sum : mission_sums)
            std::fprintf(f, "%u\n", sum);
        std::fclose(f);
    }
    for (const std::string &f : failures)
        std::fprintf(stderr, "FAILED: %s\n", f.c_str());
    std::fprintf(stderr, failures.empty() ? "MENU RUN CHECKS PASSED\n" : "MENU RUN CHECKS FAILED\n");
    std::fflush(stderr);
    _exit(failures.empty() ? 0 : 1);
}

u32 fixed_seed()
{
    return 0x5EED;
}

// The first mission waits for its agents at the evacuation point: in its
// first turns each agent is sent there, one order a turn, as a click on the
// ground there would send it.
int walk_orders_sent;

void walk_to_evacuation()
{
    if (phase == Phase::InMission && ingame.DisplayMode == DpM_ENGINEPLY && walk_orders_sent < 4) {
        const u8 plyr = local_player_no % PLAYERS_LIMIT;
        build_packet(&packets[plyr], PAct_AGENT_GOTO_GND_PT_ABS, (u16)players[plyr].Agents[walk_orders_sent], 12288,
            0, (s16)(16384 + 256 * walk_orders_sent));
        walk_orders_sent++;
    }
    process_packets();
}

[[noreturn]] void run_menus(const std::string &dir, int extra_frames)
{
    extra_menu_frames = extra_frames;
    sums_path = dir + "/mission_sums.txt";
    game_time_of_day_seed = fixed_seed;
    enter_installation(dir);
    game_sleep_until = menu_script;
    game_turn_packets = walk_to_evacuation;
    gui_play_sample_fn = record_sample;
    gui_sample_playing_fn = quit_sample_never_ends;
    std::atexit(check_run);
    run_game_main({"korvath", "-W", "-q"});
    std::exit(0);
}

std::string mission_sums_of_run(int extra_frames)
{
    std::string dir = make_temp_dir("menu_loop");
    EXPECT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(run_menus(dir, extra_frames), ::testing::ExitedWithCode(0), "MENU RUN CHECKS PASSED");
    std::string sums = read_text_file(dir + "/mission_sums.txt");
    std::filesystem::remove_all(dir);
    return sums;
}

// With the seed fixed, the mission's turns do not depend on how long the
// menus ran before it.
TEST(MenuLoop, StartPlaysTheFirstMissionAndComesBackToTheMenus)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string a = mission_sums_of_run(0);
    const std::string b = mission_sums_of_run(37);
    EXPECT_GT(std::count(a.begin(), a.end(), '\n'), 40) << "the mission ran its turns";
    EXPECT_EQ(a, b);
}

} // namespace
