// A recording made from the command line plays back to its end by itself:
// "-r" records a mission played to its automatic end, "-p 1" plays it back,
// logs every line the recorded run logged, its thing-state lines ("-l s")
// among them, and exits 0. The
// orders mission (scripts, boarding, a tank's gunner firing its launcher)
// runs a few hundred turns at the game's own pace, each run under a time
// limit after which the game is killed and waited for.
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fx_conf.h"
#include "fx_level.h"
#include "fx_install.h"
#include "kv_process.h"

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

} // namespace
