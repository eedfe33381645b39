// Drawing the HUD changes nothing of the world: the sample mission run with
// the HUD shown and with it hidden gives the same turn checksums and random
// seeds, turn for turn (each run the whole program in a child process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "hud.h"
#include "kv_process.h"
#include "lqmaths.h"

namespace {

// Upper limit on the lines one run records; a run whose game exits sooner leaves a shorter trace.
constexpr size_t TURNS = 200;
// Set in the parent before the fork, so the child inherits them. Only the child appends to trace,
// so the parent's copy stays empty and the second run starts clean.
bool hide_hud;
std::string trace_path;
std::vector<std::string> trace;

void write_trace() { write_lines(trace_path, trace); }

// Stands in for the game's sleep call and ignores the time passed, so turns run without waiting.
void on_turn(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    // Cleared on every recorded call, not just once, so the panels stay hidden even if the flag
    // gets set again mid-run.
    if (hide_hud)
        ingame.Flags &= ~GamF_PanelsShown;
    std::ostringstream s;
    s << gameturn << " sum " << ingame.TurnChecksum << " state " << (s16)ingame.CurrentMissionState << " seed "
      << lqSeed;
    trace.push_back(s.str());
    if (trace.size() >= TURNS) {
        // _exit skips atexit handlers, so at_exit does not write the file a second time.
        write_trace();
        _exit(0);
    }
}

// Covers a game that calls exit() before the limit: the turns so far are saved and the status
// becomes the 0 that EXPECT_EXIT wants.
void at_exit()
{
    write_trace();
    _exit(0);
}

[[noreturn]] void run_game(const std::string &dir, u16 mission)
{
    enter_installation(dir);
    game_sleep_until = on_turn;
    std::atexit(at_exit);
    std::vector<std::string> args = {"korvath", "-W", "-q", "-m", "0," + std::to_string(mission)};
    run_game_main(args);
    _exit(0);
}

std::vector<std::string> traced_run(const std::string &dir, u16 mission, bool hidden)
{
    hide_hud = hidden;
    trace_path = dir + "/trace_" + std::to_string(mission) + (hidden ? "_hidden" : "_shown") + ".txt";
    EXPECT_EXIT(run_game(dir, mission), ::testing::ExitedWithCode(0), "");
    return read_lines(trace_path);
}

TEST(HudTurns, ShownAndHiddenHudGiveTheSameTurns)
{
    // The fast style forks without re-running the test, so the child keeps the parent's globals
    // and temporary directory.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (u16 mission : {1, 3}) {
        std::string dir = make_temp_dir("hud_turns");
        ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
        std::vector<std::string> shown = traced_run(dir, mission, false);
        std::vector<std::string> hidden = traced_run(dir, mission, true);
        // Without a minimum, two empty traces would compare equal and pass.
        ASSERT_GT(shown.size(), 40u) << "mission " << mission << " ran its turns";
        ASSERT_EQ(shown.size(), hidden.size()) << "mission " << mission;
        for (size_t t = 0; t < shown.size(); t++)
            ASSERT_EQ(shown[t], hidden[t]) << "mission " << mission << " turn " << t + 1;
        printf("mission %d: %zu turns alike\n", (int)mission, shown.size());
        std::filesystem::remove_all(dir);
    }
}

} // namespace
