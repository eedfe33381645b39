// Start-up and shut-down of the whole program, run on generated installations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kv_process.h"

namespace {

const char banner[] = "Nimbrel ver 0.3.8.4358 (standard release)";

struct GameRun {
    ProcessResult res;
    std::string log;
    long ms = 0;
};

std::string make_installation(const char *tag)
{
    std::string dir = make_temp_dir(tag);
    ProcessResult gen = run_program(built_program("mksample"), {dir}, dir, {}, 0, 60000);
    EXPECT_EQ(gen.exit_code, 0) << gen.out;
    return dir;
}

GameRun run_game(const std::string &dir, std::vector<std::string> args, int stop_after_ms)
{
    GameRun run;
    auto start = std::chrono::steady_clock::now();
    run.res = run_program(built_program("korvath"), args, dir,
        {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
         "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"},
        stop_after_ms, 30000);
    run.ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start).count();
    run.log = read_text_file(dir + "/error.log");
    return run;
}

// Every text appears in the log, each after the one before.
void expect_in_order(const std::string &log, std::initializer_list<const char *> texts)
{
    size_t pos = 0;
    for (const char *t : texts) {
        size_t at = log.find(t, pos);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: \"" << t << "\" in\n" << log;
        pos = at;
    }
}

TEST(Startup, SampleInstallationRunsUntilQuitWithExitCodeZero)
{
    std::string dir = make_installation("start");
    GameRun run = run_game(dir, {}, 2500);
    EXPECT_FALSE(run.res.timed_out);
    EXPECT_EQ(run.res.exit_code, 0) << run.res.out << run.log;
    EXPECT_NE(run.res.out.find(banner), std::string::npos) << run.res.out;
    EXPECT_NE(run.log.find("Sync: Application: nimbrel ver 0.3.8.4358 (standard release)"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("startup has failed"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Error: "), std::string::npos) << run.log;
}

TEST(Startup, MissingPaletteShowsFailureScreenFor80TurnsAndExitsOne)
{
    std::string dir = make_installation("nopal");
    std::remove((dir + "/qdata/pal.pal").c_str());
    GameRun run = run_game(dir, {}, 0);
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    // 80 paced turns of 62 ms.
    EXPECT_GE(run.ms, 4500);
    expect_in_order(run.log, {
        "Sync: Application: nimbrel ver",
        "LqDataLoadAll: qdata/pal.pal: cannot load file",
        "KRVN: game_setup: Initial loading of mission sprite files failed.",
        "KRVN: game_setup_stuff: Display palette not set, using dummies",
        "KRVN: game_setup: Setting up some misc stuff failed.",
        "KRVN: game_setup: Part of the game startup has failed. See the log lines above for a cause.",
    });
}

TEST(Startup, MissingTexturePagesAreAFailedStep)
{
    std::string dir = make_installation("notex");
    std::remove((dir + "/data/tex00.dat").c_str());
    GameRun run = run_game(dir, {}, 0);
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    expect_in_order(run.log, {
        "KRVN: game_setup: Allocating texture pages failed.",
        "KRVN: game_setup: Part of the game startup has failed.",
    });
    EXPECT_EQ(run.log.find("Initial loading of mission sprite files failed"), std::string::npos) << run.log;
}

TEST(Startup, EmptyDirectoryLogsEveryFailedStepInOrder)
{
    std::string dir = make_temp_dir("empty");
    GameRun run = run_game(dir, {}, 0);
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    expect_in_order(run.log, {
        "Sync: Application: nimbrel ver",
        "KRVN: game_setup: Allocating texture pages failed.",
        "KRVN: game_setup: Initial loading of mission sprite files failed.",
        "KRVN: game_setup_stuff: Display palette not set, using dummies",
        "KRVN: game_setup: Setting up some misc stuff failed.",
        "KRVN: game_setup: National strings list creation failed.",
        "KRVN: game_setup: Part of the game startup has failed.",
    });
}

}  // namespace
