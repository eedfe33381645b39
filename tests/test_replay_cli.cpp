// A recording made from the command line plays back to its end by itself:
// "-r" records a mission played to its automatic end, "-p 1" plays it back,
// logs every line the recorded run logged, its thing-state lines ("-l s")
// among them, and exits 0. The
// orders mission (scripts, boarding, a tank's gunner firing its launcher)
// runs a few hundred turns at the game's own pace, each run under a time
// limit after which the game is killed and waited for.
// "-p 1" without a mission opens the menus as a plain start does: their
// keys act as without "-p", and the playback begins with the mission a
// player starts there; a mission with no recording 1 ends the program with
// a line on standard error.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <fstream>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "febrief.h"
#include "feworld.h"
#include "fx_conf.h"
#include "fx_level.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "guiboxes.h"
#include "kv_process.h"
#include "lqscreen.h"
#include "menus.h"
#include "sdl_push.h"

namespace {

// The thing-state lines of a log, in order.
std::vector<std::string> state_lines(const std::string &log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Debug: KRVN: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Every line of a log, in order, the time stamp of its header cut off. In a
// clean run no line names the recording or the playback: the packet file is
// named only when it cannot be used.
std::vector<std::string> log_lines(const std::string &log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("LOG CREATED", 0) == 0)
            line = "LOG CREATED";
        lines.push_back(line);
    }
    return lines;
}

struct GameRun {
    ProcessResult res;
    std::string log;
};

// The recorded mission is won this many turns after its opening scripts let
// the view go: while a script holds the view, the mission's objectives and
// their clock wait.
constexpr int REPLAYED_TURNS = 16;

// Plays the game in dir with the arguments; the log of this run alone.
GameRun play(const std::string &dir, const std::vector<std::string> &args)
{
    const std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
        "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    std::error_code ec;
    std::filesystem::remove(dir + "/error.log", ec);
    GameRun r;
    // The mission runs about 500 turns at 16 a second: 32 s, on a loaded
    // machine rather more.
    r.res = run_program(built_program("korvath"), args, dir, env, 0, 120000);
    r.log = read_text_file(dir + "/error.log");
    return r;
}

TEST(CommandLineReplay, RecordedMissionPlaysBackToItsEndAndExits)
{
    const std::string dir = make_temp_dir("replay_cli");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The mission waits for the player: a copy of the campaign has it won
    // once its scripts have played.
    std::ofstream(dir + "/conf/miss000.ini") << fx_campaign_ini_text_timed(FX_ORDERS_MISSION, REPLAYED_TURNS);
    const std::string mission = "0," + std::to_string(FX_ORDERS_MISSION);

    const GameRun rec = play(dir, {"-W", "-q", "-m", mission, "-r", "-l", "s"});
    ASSERT_FALSE(rec.res.timed_out) << rec.res.out;
    ASSERT_EQ(rec.res.exit_code, 0) << rec.res.out << rec.log;
    const std::string file = dir + "/user/korvath/qdata/savegame/rc00m00" + std::to_string(FX_ORDERS_MISSION) + ".s01";
    ASSERT_TRUE(std::filesystem::exists(file)) << rec.log;
    const std::vector<std::string> recorded = state_lines(rec.log);
    ASSERT_GT(recorded.size(), 10u) << rec.log;

    const GameRun back = play(dir, {"-W", "-q", "-m", mission, "-p", "1", "-l", "s"});
    ASSERT_FALSE(back.res.timed_out) << "the replay ended by itself\n" << back.log;
    EXPECT_EQ(back.res.exit_code, 0) << back.res.out << back.log;
    EXPECT_EQ(state_lines(back.log), recorded);
    EXPECT_EQ(log_lines(back.log), log_lines(rec.log));
    EXPECT_EQ(back.log.find("Start position for LAUNCHER shot is beyond map area"), std::string::npos) << back.log;
    EXPECT_EQ(back.log.find("Error: "), std::string::npos) << back.log;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// --- "-p" without a mission: the menus, then the mission started there.

// The playback's line at the end of its recording.
constexpr const char *PLAYBACK_ENDS = "has no more turns; the playback ends";
// Turns of the recorded run; the menus' steps, in menu turns (each page has
// stood some turns before it is clicked); the most menu turns before the
// mission starts.
constexpr int RECORDED_TURNS = 25;
constexpr int MENU_TURNS_MAX = 900;

std::string notes_path;
std::vector<std::string> notes;
int menu_turns, mission_turns;
int playback_lines_in_menus = -1;

int count_in_log(const char *what)
{
    const std::string log = read_text_file("error.log");
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        n++;
    return n;
}

// The recorded run: mission 1 from the command line, left after its turns.
void record_turns(s64)
{
    if (ingame.DisplayMode == DpM_ENGINEPLY && ++mission_turns == RECORDED_TURNS)
        exit_game = 1;
}

// LOG IN with a name, the mail's brief, Escape on the brief's page (which
// does not use it), the brief's ACCEPT and the world map's ACCEPT; then the
// mission's turns are counted.
void menus_then_mission(s64)
{
    if (ingame.DisplayMode == DpM_ENGINEPLY) {
        mission_turns++;
        return;
    }
    if (ingame.DisplayMode != DpM_MENUS)
        return;
    const int t = ++menu_turns;
    const int x = lqDisplay.GraphicsScreenWidth / 2;
    constexpr SDL_Keycode name[] = {SDLK_n, SDLK_o, SDLK_v, SDLK_a};
    if (t == 120 || t == 122) {
        if (t == 120)
            sdl_push::motion(x, 306);
        sdl_push::button(t == 120, SDL_BUTTON_LEFT, x, 306);
    } else if (t >= 160 && t < 168) {
        sdl_push::key(t % 2 == 0, name[(t - 160) / 2], KMOD_NONE);
    } else if (t == 172 || t == 174 || t == 180 || t == 182) {
        sdl_push::key(t == 172 || t == 180, SDLK_RETURN, KMOD_NONE);
    } else if (t == 200) {
        notes.push_back("page before escape " + std::to_string(screentype));
        sdl_push::key(true, SDLK_ESCAPE, KMOD_NONE);
    } else if (t == 202) {
        sdl_push::key(false, SDLK_ESCAPE, KMOD_NONE);
    } else if (t == 240) {
        notes.push_back("page after escape " + std::to_string(screentype));
        notes.push_back("exit after escape " + std::to_string(exit_game));
        playback_lines_in_menus = count_in_log(PLAYBACK_ENDS);
    } else if (t == 300 || t == 302) {
        sdl_push::left_button_in_middle(unkn1_ACCEPT_button, t == 300);
    } else if (t == 450 || t == 452) {
        sdl_push::left_button_in_middle(world_info_ACCEPT_button, t == 450);
    } else if (t > MENU_TURNS_MAX) {
        notes.push_back("the mission did not start");
        exit_game = 1;
    }
}

// The notes, written when the game's end ends the child.
void write_notes()
{
    notes.push_back(std::string("menus reached the mission ") + (menu_turns > 452 && menu_turns <= MENU_TURNS_MAX ? "yes" : "no"));
    notes.push_back("mission turns " + std::to_string(mission_turns));
    notes.push_back("playback lines in the menus " + std::to_string(playback_lines_in_menus));
    notes.push_back("playback lines " + std::to_string(count_in_log(PLAYBACK_ENDS)));
    write_lines(notes_path, notes);
    std::fflush(stderr);
}

[[noreturn]] void run_child(const std::string &dir, void (*hook)(s64), std::vector<std::string> args)
{
    enter_installation(dir);
    game_sleep_until = hook;
    std::atexit(write_notes);
    args.insert(args.begin(), "korvath");
    const int code = run_game_main(args);
    std::exit(code);
}

// "-p 1" alone: Escape on the brief's page leaves it as it is, no playback
// line is logged in the menus, and the mission started there plays its
// recording back to the recording's end, where the program ends.
TEST(CommandLineReplay, WithoutAMissionTheMenusRunAsUsualAndTheirMissionPlaysBack)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("replay_menus");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    notes_path = dir + "/notes_record.txt";
    EXPECT_EXIT(run_child(dir, record_turns, {"-W", "-q", "-m", "0,1", "-r"}), ::testing::ExitedWithCode(0), "");
    ASSERT_TRUE(std::filesystem::exists(dir + "/user/korvath/qdata/savegame/rc00m001.s01"));

    // Without "-m", and with "-m" naming no mission (mission 0), which opens
    // the menus too. The playback's turns are the recorded ones and the one
    // that finds the recording's end.
    const std::vector<std::vector<std::string>> starts = {{"-W", "-q", "-p", "1"}, {"-W", "-q", "-m", "0,0", "-p", "1"}};
    for (const std::vector<std::string> &args : starts) {
        notes_path = dir + "/notes_playback.txt";
        EXPECT_EXIT(run_child(dir, menus_then_mission, args), ::testing::ExitedWithCode(0), "");
        const std::vector<std::string> lines = read_lines(notes_path);
        const std::string mission_page = std::to_string(ST_MISSION);
        const std::vector<std::string> expected = {"page before escape " + mission_page,
            "page after escape " + mission_page, "exit after escape 0", "menus reached the mission yes",
            "mission turns " + std::to_string(RECORDED_TURNS + 1), "playback lines in the menus 0", "playback lines 1"};
        EXPECT_EQ(lines, expected) << args[2] << " " << args[3] << "\n" << read_text_file(dir + "/error.log");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// "-p 1" alone, on a mission that has no recording 1: the start is refused
// as a missing recording given with "-m" is, and the program ends.
TEST(CommandLineReplay, WithoutAMissionAMissionWithoutTheRecordingEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("replay_menus_none");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    notes_path = dir + "/notes_playback.txt";
    EXPECT_EXIT(run_child(dir, menus_then_mission, {"-W", "-q", "-p", "1"}), ::testing::ExitedWithCode(1),
        "korvath: -p 1: \"[^\"]*rc00m001\\.s01\": no such recording");
    const std::vector<std::string> lines = read_lines(notes_path);
    ASSERT_GE(lines.size(), 4u) << read_text_file(dir + "/error.log");
    EXPECT_EQ(lines[2], "exit after escape 0");
    EXPECT_EQ(lines[3], "menus reached the mission yes") << "the world map's ACCEPT ended the program";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
