// Command line and "config.ini".
#include <gtest/gtest.h>

#include "kv_process.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "confini.h"
#include "dirs.h"
#include "game.h"
#include "lqfile.h"
#include "kv_log_env.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "fx_install.h"
#include "network.h"
#include "options.h"

namespace {

// Routes the error log into a fresh file of the current directory.
struct LogCapture {
    // Being a member, this is built before the constructor body touches the log and destroyed
    // after the destructor body has reset it, so the log that was active before is put back last.
    ErrorLogKeeper kept;  // the captured log, then the one found
    std::string name;
    // The earlier log is closed first, then the file is emptied, and only then does the error log
    // open it, so nothing written before this point can end up in the capture.
    explicit LogCapture(const char *fname) : name(fname)
    {
        LqErrorLogReset();
        // Several tests and loop rounds reuse one file name. Without the truncation a line left by
        // an earlier round could satisfy a later search.
        std::ofstream(name, std::ios::trunc).close();
        LqErrorLogSetup(nullptr, name.c_str(), 1);
    }
    ~LogCapture() { LqErrorLogReset(); }
    // Reads the file from its start on each call. The tests call it while the capture is still
    // active, so it returns what the log has written out to the file by then.
    std::string text() const
    {
        std::ifstream f(name);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

// Runs process_options on a copy of the arguments (the parser may reorder them).
TqBool parse(std::vector<std::string> args)
{
    // The parser expects the program name in front, as main() gets it, so `parse({"-h"})` becomes
    // two arguments, "korvath" and "-h".
    args.insert(args.begin(), "korvath");
    std::vector<char *> argv;
    // The loop variable must be a reference: the pointers go into the strings held by `args`, and
    // a pointer into a per-round copy would dangle. For the same reason `args` must not grow or
    // shrink from here on.
    for (std::string &a : args)
        argv.push_back(a.data());
    // C promises main() a null pointer after the last argument, and option parsers may rely on it.
    // The count passed below comes from `args`, so this entry isn't counted.
    argv.push_back(nullptr);
    // The strings die when this returns, so an option value that is read later, such as the user
    // name, has to have been copied by the parser.
    return process_options((int)args.size(), argv.data());
}

// The option settings are globals that outlive a parse. Call this before each parse whose result
// is checked against defaults, also between two parses in one test, or switches from the earlier
// command line still show.
void reset_start_state()
{
    reset_options();
    ingame = InGame{};
}

const char expected_help[] =
    "Usage: korvath [OPTIONS]\n"
    "\n"
    "Available options:\n"
    "                -A        Enter game mode 1; not sure what this mode should be\n"
    "                -B        Test scenario 99?\n"
    "                -C        Test scenario 100?\n"
    "                -D        Direct keyboard mode; queries kb rather than use\n"
    "                          events/interrupts\n"
    "                -d <str>  Activate debug functions; t - things debug HUD,\n"
    "                          o - objectives debug HUD, c - collision debug HUD\n"
    "                          v - navigation perf HUD, m - walk mesh dumps\n"
    "                -E <num>  Enable Joystick support from external driver, using\n"
    "                          given IRQ for communication (DOS only)\n"
    "                -F        Re-compute and re-save `tables.dat` colour tables\n"
    "                          file, using `fade.dat` as input\n"
    "                -g        Enter normal gameplay mode; to be used when playing\n"
    "                          the normal campaigns\n"
    "                -H        Initially enter high resolution mode\n"
    "  --help        -h        Display the help message\n"
    "                -I <num>  Multiplayer connect through IPX using given IPX\n"
    "                          network address\n"
    "                -l <str>  Activate additional logging; s - thing states and\n"
    "                          commands; p - player actions and packets; w - weapon\n"
    "                          shooting and projectiles; t - turns shown\n"
    "                -m <n>,<n> Load campaign with given index, from which load\n"
    "                          mission with given index in single map mode\n"
    "                -p <num>  Play replay packets from file of given index;\n"
    "                          use '-m' to specify mission on which to play\n"
    "                -q        Skip intro movie\n"
    "                -r        Record replay packets to file in savegame dir;\n"
    "                          next unused filename for selected map will be used\n"
    "  --level-deep-fix -L     Perform deeper fixes to the loaded levels; this may\n"
    "                          fix some glitches, but such autamatic rework may\n"
    "                          also break stuff; non-damaging fixes are applied\n"
    "                          even without this option\n"
    "  --no-stretch  -S        Do not stretch 320x200 graphics to high res display\n"
    "                -s <str>  Set multiplayer session name string\n"
    "                -T        Re-compute and re-save `tables.dat` colour tables\n"
    "                          file, using palette file as input\n"
    "  --self-test   -t        Execute build self tests\n"
    "                -u <str>  Set user name (login / network name) string\n"
    "  --windowed    -W        Run in windowed mode\n"
    "                -w        Lower memory use; decreases size of static arrays\n";

}  // namespace

// Checks the same text by two routes, formatted into a buffer and printed to standard output, so a
// change to the usage text must also be made in `expected_help`.
TEST(Options, UsageTextHasItsColumnsAndLineBreaks)
{
    // Has to hold the whole text with its terminator, because the comparison below expects nothing
    // to be cut.
    char buf[4096];
    size_t len = format_help(buf, sizeof(buf), "korvath");
    EXPECT_EQ(std::string(buf), std::string(expected_help));
    // sizeof counts the terminating zero of the array, the returned length does not, hence the
    // minus one.
    EXPECT_EQ(len, sizeof(expected_help) - 1);
    // A short buffer gets a cut, terminated text and the whole length.
    char small[20];
    // The return value follows the snprintf convention: the length the full text needs, not what
    // was stored. With 20 bytes, 19 characters and the terminator fit, which is why the next check
    // takes 19 characters of the expected text.
    EXPECT_EQ(format_help(small, sizeof(small), "korvath"), len);
    EXPECT_EQ(std::string(small), std::string(expected_help, 19));

    testing::internal::CaptureStdout();
    print_help("korvath");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(expected_help));

    // A program run by a long path still gets its whole name and every entry.
    const std::string long_name = "/" + std::string(600, 'p') + "/korvath";
    std::string long_help = expected_help;
    // Only the first "korvath", the one in the "Usage:" line, is replaced; 7 is its length. The
    // long name has 1 + 600 + 8 = 609 characters, so the expected text grows by 602 and a fixed
    // small line buffer in the printer would show up as a difference.
    long_help.replace(long_help.find("korvath"), 7, long_name);
    testing::internal::CaptureStdout();
    print_help(long_name.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), long_help);
}

// These options end the process inside the parser, so each parse runs in a child process through
// EXPECT_EXIT; called directly, it would end the whole test run. The suite name ends in
// "DeathTest" so that GoogleTest runs it ahead of the ordinary suites.
TEST(OptionsDeathTest, HelpAndSelfTestEndWithCodeZero)
{
    for (const char *opt : {"-h", "--help", "-t", "--self-test"}) {
        SCOPED_TRACE(opt);
        EXPECT_EXIT(parse({opt}), testing::ExitedWithCode(0), "");
    }
    // The parser stops at "-h": a bad option after it does not matter.
    EXPECT_EXIT(parse({"-h", "-x"}), testing::ExitedWithCode(0), "");
}

// Pins the state of a start without arguments. Both steps are needed to get there:
// `process_options` reads the command line, then `fixup_options` settles what follows from the
// combination of options.
TEST(Options, PlainStartIsCampaignPlay)
{
    reset_start_state();
    ASSERT_TRUE(parse({}));
    fixup_options();
    EXPECT_EQ(cmdln_param_bcg, 1);
    EXPECT_EQ(is_single_game, 0);
    EXPECT_EQ(ingame.GameMode, GamM_Campaign);
    // Compares the whole flag word, so any additional flag set by a plain start fails the test.
    // The single mission test masks one flag instead and tolerates others.
    EXPECT_EQ(ingame.Flags, (u32)GamF_CampaignPlay);
    EXPECT_EQ(cmdln_fullscreen, 1);
    EXPECT_EQ(cmdln_lores_stretch, 1);
    EXPECT_STREQ(session_name, "KOLVA");
    EXPECT_STREQ(user_name, "TEMP");
    EXPECT_STREQ(login_name, "");
}

// The first number after "-m" lands in `background_type` and the second in
// `ingame.CurrentMission`. Giving a mission also switches the game mode to single mission and
// turns cheats on, while the campaign flag stays set.
TEST(Options, SingleMissionWithCheats)
{
    reset_start_state();
    ASSERT_TRUE(parse({"-m", "2,7"}));
    fixup_options();
    EXPECT_EQ(is_single_game, 1);
    EXPECT_EQ(background_type, 2);
    EXPECT_EQ(ingame.CurrentMission, 7);
    EXPECT_EQ(ingame.GameMode, GamM_SingleMission);
    EXPECT_EQ(ingame.Flags & GamF_CampaignPlay, (u32)GamF_CampaignPlay);
    EXPECT_EQ(ingame.UserFlags & UsrF_Cheats, UsrF_Cheats);
    EXPECT_EQ(cmdln_param_bcg, 0);
    // The edges of the campaign and mission lists.
    reset_start_state();
    // Here the value is attached to its option, so this also covers the form without a space. 5
    // and 119 are the highest values taken; 6 and 120 are refused in
    // `BadArgumentsFailWithTheirLine`.
    ASSERT_TRUE(parse({"-m5,119"}));
    EXPECT_EQ(background_type, 5);
    EXPECT_EQ(ingame.CurrentMission, 119);
}

// Sets many switches in one command line to show that they don't disturb each other, then uses a
// second command line for the options that compete for the same setting.
TEST(Options, ReplayAndSwitches)
{
    reset_start_state();
    // "-p" takes its value from the next argument, and "-d" and "-l" each take a string of letters
    // where every letter switches on its own output. "-T" and "-B" are paired with "-F" and "-C"
    // further down, which write other values to the same settings.
    ASSERT_TRUE(parse({"-p", "12", "-W", "--no-stretch", "-w", "-H", "-q", "-D", "--level-deep-fix", "-T", "-B",
                       "-d", "tocv", "-l", "spwt"}));
    fixup_options();
    // No "-m" was given, so it is the replay option that makes this a single game. The game mode
    // checked at the end of this part nevertheless stays campaign.
    EXPECT_EQ(is_single_game, 1);
    EXPECT_EQ(pktrec_mode, 2);
    EXPECT_EQ(packet_rec_no, 12);
    EXPECT_EQ(cmdln_fullscreen, 0);
    EXPECT_EQ(cmdln_lores_stretch, 0);
    EXPECT_EQ(ingame.LowerMemoryUse, 1);
    EXPECT_EQ(game_high_resolution, 1);
    EXPECT_EQ(keyboard_mode_direct, 1);
    EXPECT_EQ(level_deep_fix, 1);
    EXPECT_EQ(cmdln_colour_tables, 1);
    EXPECT_EQ(cmdln_param_bcg, 'c');
    EXPECT_EQ(debug_hud_things, 1);
    EXPECT_EQ(byte_1C844F, 1);
    EXPECT_EQ(debug_hud_collision, 1);
    // The letters of "-l" have to accumulate. If one replaced the value instead of adding to it,
    // only the bits of the last letter, "t", would remain.
    EXPECT_EQ(debug_log_things, 7 | DEBUG_LOG_TURNS);
    EXPECT_EQ(ingame.Flags, (u32)(GamF_NavDisplay | GamF_SkipIntro | GamF_CampaignPlay));
    EXPECT_EQ(ingame.GameMode, GamM_Campaign);

    // A later option overrides an earlier one.
    reset_start_state();
    // "-g" and "-A" both choose the game mode, and the later one wins. The state is checked
    // directly after parsing, without `fixup_options`, so these values come from the parser alone.
    // Recording gives `pktrec_mode` 1, where playing gave 2.
    ASSERT_TRUE(parse({"-g", "-A", "-F", "-C", "-r", "--windowed"}));
    EXPECT_EQ(ingame.GameMode, GamM_Unkn1);
    EXPECT_EQ(cmdln_param_bcg, 'd');
    EXPECT_EQ(cmdln_colour_tables, 2);
    EXPECT_EQ(pktrec_mode, 1);
    EXPECT_EQ(cmdln_fullscreen, 0);
}

// Names that are too long are shortened, not refused: the parse succeeds and each buffer keeps as
// much of the front as it has room for, still terminated.
TEST(Options, NamesAreCut)
{
    reset_start_state();
    std::string name60(60, 'n');
    // A first letter unlike the rest shows that the copy begins at the start of the name; with
    // sixty equal letters a shifted copy would look the same.
    name60[0] = 'A';
    std::string session40(40, 's');
    ASSERT_TRUE(parse({"-u", name60, "-s", session40}));
    EXPECT_EQ(std::string(user_name), name60.substr(0, 51));
    // One "-u" value fills two buffers of different size, so the same 60 characters are cut to 51
    // for the user name and to 27 for the login name.
    EXPECT_EQ(std::string(login_name), name60.substr(0, 27));
    EXPECT_EQ(std::string(session_name), session40.substr(0, 31));
}

// Each refused command line must make the parser return false and leave its exact line in the
// error log.
TEST(Options, BadArgumentsFailWithTheirLine)
{
    struct Case {
        std::vector<std::string> args;
        const char *line;
    };
    // The wording tells which check refused the value. For "-m", "3" and "3,4x" fail as not being
    // two ints, while "6,1" and "1,120" are well formed but out of range. A number of twenty nines
    // exceeds 64 bits and must count as out of range, not wrap into it. "-p" and "-I" use one
    // message for bad form and bad range. An unknown option, or an option lacking its value, gets
    // the general parser error.
    const Case cases[] = {
        {{"-d", "tx"}, "Error: KRVN: process_options: Invalid value after '-d' parameter. Unexpected char 'x'.\n"},
        {{"-l", "q"}, "Error: KRVN: process_options: Invalid value after '-l' parameter. Unexpected char 'q'.\n"},
        {{"-m", "3"}, "Error: KRVN: process_options: Invalid value after '-m' parameter. Required two comma separated ints.\n"},
        {{"-m", "3,4x"}, "Error: KRVN: process_options: Invalid value after '-m' parameter. Required two comma separated ints.\n"},
        {{"-m", "6,1"}, "Error: KRVN: process_options: Invalid value after '-m' parameter. Required campaign 0..5 and mission 0..119.\n"},
        {{"-m", "300,1"}, "Error: KRVN: process_options: Invalid value after '-m' parameter. Required campaign 0..5 and mission 0..119.\n"},
        {{"-m", "-1,1"}, "Error: KRVN: process_options: Invalid value after '-m' parameter. Required campaign 0..5 and mission 0..119.\n"},
        {{"-m", "99999999999999999999,1"}, "Error: KRVN: process_options: Invalid value after '-m' parameter. Required campaign 0..5 and mission 0..119.\n"},
        {{"-m", "1,120"}, "Error: KRVN: process_options: Invalid value after '-m' parameter. Required campaign 0..5 and mission 0..119.\n"},
        {{"-p", "1000"}, "Error: KRVN: process_options: Invalid value after '-p' parameter. Required int 0..999.\n"},
        {{"-p", "-1"}, "Error: KRVN: process_options: Invalid value after '-p' parameter. Required int 0..999.\n"},
        {{"-p", "7x"}, "Error: KRVN: process_options: Invalid value after '-p' parameter. Required int 0..999.\n"},
        {{"-I", "abc"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", "12x"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", "-"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", "--5"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", "-32769"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", "+5"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", " 5"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", ""}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", "32768"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-I", "99999999999999999999"}, "Error: KRVN: process_options: Invalid value after '-I' parameter. Required digits, int -32768..32767.\n"},
        {{"-x"}, "Error: KRVN: process_options: Command line parser error\n"},
        {{"--self-tests"}, "Error: KRVN: process_options: Command line parser error\n"},
        {{"-d"}, "Error: KRVN: process_options: Command line parser error\n"},
    };
    for (const Case &c : cases) {
        // The second argument is looked up only when there is one, since cases such as "-x" have a
        // single entry.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        reset_start_state();
        // A new capture in each round empties the file. Many neighbouring cases expect the same
        // line, so with a shared log the first would hide a missing line in the next.
        LogCapture log("test_options.log");
        EXPECT_FALSE(parse(c.args));
        // Searches for the line instead of comparing the whole log, so other messages may surround
        // it. The log is printed if the line is absent.
        EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
    }
    // Letters before the bad one took effect.
    reset_start_state();
    // "t" is handled before "x" is found to be bad, so the parse fails with the things HUD already
    // on. A caller must not take a failed parse to mean that nothing changed.
    EXPECT_FALSE(parse({"-d", "tx"}));
    EXPECT_EQ(debug_hud_things, 1);
    // A rejected number leaves the index alone.
    reset_start_state();
    // Both numbers are outside their ranges (0..5 and 0..119). Neither may be stored, so both
    // fields still hold the 0 they had after the reset.
    EXPECT_FALSE(parse({"-m", "9,300"}));
    EXPECT_EQ(background_type, 0);
    EXPECT_EQ(ingame.CurrentMission, 0);
}

// "-I" takes the IPX socket offset in decimal digits, with a minus sign for
// the sockets below the first, within the field's 16 bits; a refused value
// leaves the offset alone.
TEST(Options, IpxSocketOffsetIsDigitsOnly)
{
    // The offset lives in the shared network context, which outlives this test, so the value found
    // here is written back at the end.
    const s16 kept = net_ctx->Service.IPXSocketOffset;
    reset_start_state();
    const struct {
        const char *text;
        // "0042" must give 42: leading zeros don't make the number octal, which would give 34.
        // 32767 and -32768 are the two ends of a signed 16-bit field.
        s16 offset;
    } taken[] = {{"0042", 42}, {"32767", 32767}, {"-17000", -17000}, {"-32768", -32768}};
    for (const auto &t : taken) {
        ASSERT_TRUE(parse({"-I", t.text})) << t.text;
        EXPECT_EQ(net_ctx->Service.IPXSocketOffset, t.offset) << t.text;
    }
    EXPECT_FALSE(parse({"-I", "7a"}));
    // The offset is still the last one accepted in the loop. Had the digits before the "a" been
    // stored, it would be 7.
    EXPECT_EQ(net_ctx->Service.IPXSocketOffset, -32768);
    net_ctx->Service.IPXSocketOffset = kept;
}

// The built program, run as a user would run it.
TEST(OptionsProgram, ExitCodesAndUsageText)
{
    const std::string exe = built_program("korvath");
    const std::string dir = make_temp_dir("options");
    // Returns the exit code and hands over the program's output only when the caller passes a
    // place for it, so the checks that need just the code pass nullptr.
    auto run = [&](std::vector<std::string> args, std::string *out) {
        ProcessResult res = run_program(exe, args, dir, {}, 0, 20000);
        if (out != nullptr)
            *out = res.out;
        return res.exit_code;
    };
    std::string out;
    EXPECT_EQ(run({"-h"}, &out), 0);
    std::string usage = expected_help;
    // The usage line names the program as it was started, here by its full path, so the expected
    // text gets that path in place of the short name.
    usage.replace(usage.find("korvath"), 7, exe);
    // Must stop the test if the output is too short: the subtraction in the next check is unsigned
    // and would wrap, and substr throws on a start position past the end. Only the end of the
    // output is compared, so text printed ahead of the usage is allowed.
    ASSERT_GE(out.size(), usage.size());
    EXPECT_EQ(out.substr(out.size() - usage.size()), usage);
    EXPECT_EQ(run({"-t"}, nullptr), 0);
    EXPECT_EQ(run({"--self-test"}, nullptr), 0);
    // The same kinds of refusal that the in-process test sees as a false return must reach the
    // user as exit code 1.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"-x"}, {"-d", "tx"}, {"-l", "q"}, {"-m", "3"}, {"--self-tests"}})
        EXPECT_EQ(run(bad, nullptr), 1) << bad[0];
}

// Every refusal of a value given at the start is told on standard error in
// one line naming the value (the error log keeps its own line), and the
// program ends as it always did: with exit code 1, or, for a mission the
// campaign does not have, in the menus (asked to quit here once the line is
// out). An unknown option is told by the option parser itself.
TEST(OptionsProgram, RefusalsAreToldInOneLineOnStandardError)
{
    const std::string exe = built_program("korvath");
    const std::string dir = make_temp_dir("refusals");
    // The cases below count on a complete sample installation, so the test stops here unless every
    // file of the list was written.
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    const std::string missing = dir + "/no_such_install";
    // The name is built from the numbers of the case that uses it: "-m 0,9 -p 9" gives campaign
    // 00, mission 009 and recording 09. The folder lies below the XDG_DATA_HOME that is handed to
    // the program.
    const std::string recording = dir + "/user/korvath/qdata/savegame/rc00m009.s09";
    // Not installations: a plain file, an empty directory (also as the
    // current directory with no KORVATH_INSTALL_DIR).
    const std::string plain = dir + "/plain_file";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // any program is started.
    std::ofstream(plain) << "not a directory\n";
    // canonical() resolves symbolic links in the temporary path. When KORVATH_INSTALL_DIR is not
    // set, the message is expected to name the current directory by this real path, so an
    // unresolved one might not match.
    const std::string empty = std::filesystem::canonical(make_temp_dir("empty_install")).string();
    const std::string no_install = " (no config.ini, conf, data or language in it)";
    struct Case {
        std::vector<std::string> args;
        std::string install;   // empty: KORVATH_INSTALL_DIR not set, started in the empty directory
        std::string err;       // the whole of standard error
        std::string log_line;  // the error log's line
        int exit_code;
        bool goes_on;          // starts anyway: stopped once its line is out
    };
    // Each case pairs what the user sees with what the log keeps, and the two are worded
    // differently. Messages start with "korvath:" except for "-x", which the option parser reports
    // under the path the program was started by. "-m 0,99" passes the parser's range of 0..119 and
    // is caught later, when the campaign turns out to have no such mission; it therefore opens the
    // menus and ends with 0 instead of 1.
    const Case cases[] = {
        {{"-m", "3"}, dir, "korvath: -m 3: required two comma separated ints\n",
            "Invalid value after '-m' parameter. Required two comma separated ints.", 1, false},
        {{"-m", "6,1"}, dir, "korvath: -m 6,1: required campaign 0..5 and mission 0..119\n",
            "Invalid value after '-m' parameter. Required campaign 0..5 and mission 0..119.", 1, false},
        {{"-l", "sq"}, dir, "korvath: -l sq: unexpected char 'q'\n",
            "Invalid value after '-l' parameter. Unexpected char 'q'.", 1, false},
        {{"-d", "tx"}, dir, "korvath: -d tx: unexpected char 'x'\n",
            "Invalid value after '-d' parameter. Unexpected char 'x'.", 1, false},
        {{"-p", "1000"}, dir, "korvath: -p 1000: required int 0..999\n",
            "Invalid value after '-p' parameter. Required int 0..999.", 1, false},
        {{"-I", "abc"}, dir, "korvath: -I abc: required digits, int -32768..32767\n",
            "Invalid value after '-I' parameter. Required digits, int -32768..32767.", 1, false},
        {{"-x"}, dir, exe + ": invalid option -- 'x'\n", "Command line parser error", 1, false},
        {{"-W", "-q", "-m", "0,9", "-p", "9"}, dir, "korvath: -p 9: \"" + recording + "\": no such recording\n",
            "PacketRecord_OpenRead: Packet file open failed", 1, false},
        {{"-W", "-q", "-m", "0,99"}, dir, "korvath: -m 0,99: no mission 99 in campaign 0; the menus open instead\n",
            "prep_single_mission: Mission 99 not among the", 0, true},
        {{"-W", "-q"}, missing, "korvath: KORVATH_INSTALL_DIR=" + missing + ": no such directory\n",
            "GetDirectoryHdd: Installation directory '" + missing + "' does not exist", 1, false},
        {{"-W", "-q"}, plain, "korvath: KORVATH_INSTALL_DIR=" + plain + ": not a directory\n",
            "GetDirectoryHdd: Installation directory '" + plain + "' is not a directory", 1, false},
        {{"-W", "-q"}, empty, "korvath: KORVATH_INSTALL_DIR=" + empty + ": not an installation" + no_install + "\n",
            "GetDirectoryHdd: Installation directory '" + empty + "' holds no config.ini, conf, data or language", 1,
            false},
        {{"-W", "-q"}, "",
            "korvath: installation directory " + empty + " (KORVATH_INSTALL_DIR not set): not an installation" + no_install
                + "\n",
            "GetDirectoryHdd: Installation directory '.' holds no config.ini, conf, data or language", 1, false},
        {{"-W", "-q", "-m", "0,0"}, dir, "korvath: -m 0,0: no mission 0 (missions count from 1); the menus open instead\n",
            "fixup_options: Mission 0 after '-m' is no mission, the menus open", 0, true},
        {{"-W", "-q", "-p", "5"}, dir,
            "korvath: -p 5: no mission given with -m; the menus open, and the recording plays on the mission started "
            "there\n",
            "fixup_options: Recording 5 asked for without '-m', it plays on the mission started from the menus", 0, true},
        {{"-W", "-q", "-m", "5,1"}, dir, "korvath: -m 5,1: no campaign 5 (no conf/miss005.ini); the menus open instead\n",
            "prep_single_mission: Campaign 5 has no 'conf/miss005.ini', start skipped, the menus take campaign 0", 0,
            true},
        // Mission 0 of a campaign the installation lacks: the campaign is told.
        {{"-W", "-q", "-m", "5,0"}, dir, "korvath: -m 5,0: no campaign 5 (no conf/miss005.ini); the menus open instead\n",
            "prep_single_mission: Campaign 5 has no 'conf/miss005.ini', start skipped, the menus take campaign 0", 0,
            true},
        {{"-W", "-q", "-m", "1,0"}, dir, "korvath: -m 1,0: no campaign 1 (no conf/miss001.ini); the menus open instead\n",
            "prep_single_mission: Campaign 1 has no 'conf/miss001.ini', start skipped, the menus take campaign 0", 0,
            true},
    };
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &a : c.args)
            what += a + " ";
        SCOPED_TRACE(what + "in " + c.install);
        // With no installation given, the first entry has nothing after its "=", and the program
        // has to report the variable as not set. The dummy video and audio drivers and the null
        // OpenAL backend let cases that go on to the menus run on a machine with neither screen
        // nor sound. HOME and XDG_DATA_HOME keep user files inside the temporary directory.
        const std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + c.install, "HOME=" + dir,
            "XDG_DATA_HOME=" + dir + "/user", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
        // The program writes error.log into its current directory, so this is also where the log
        // is read back from.
        const std::string run_dir = c.install.empty() ? empty : dir;
        std::error_code ec;
        // Nearly all cases run in the same directory, and a log left by the previous one could
        // satisfy the search for this one's line. The error_code form reports a failure without
        // throwing.
        std::filesystem::remove(run_dir + "/error.log", ec);
        // For a case that goes on, the expected text is passed as the one to wait for, after which
        // the program is asked to quit. An empty text means that the program has to end by itself.
        const ProcessResult res =
            run_program_stderr_apart(exe, c.args, run_dir, env, c.goes_on ? c.err : std::string(), 60000);
        const std::string log = read_text_file(run_dir + "/error.log");
        EXPECT_EQ(log.find("alltext-."), std::string::npos) << "a text archive with an empty name part\n" << log;
        EXPECT_FALSE(res.timed_out);
        EXPECT_EQ(res.exit_code, c.exit_code) << res.out << res.err << log;
        // Compares all of standard error, so a second line, or a complaint printed by a library,
        // fails the case as surely as a wrong message does.
        EXPECT_EQ(res.err, c.err) << log;
        EXPECT_EQ(res.err.find("device not closed"), std::string::npos);
        EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
    }
    std::error_code ec;
    // The sample installation, the plain file and the user folder all lie inside `dir`; only the
    // empty directory was made apart from it and needs its own removal.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::remove_all(empty, ec);
}

// An installation directory the user may not read: one line on standard
// error, and the log says "cannot read" where a file exists but cannot be
// read. Permissions do not stop root, so the case runs for other users only.
TEST(OptionsProgram, UnreadableInstallationIsToldAndLoggedAsUnreadable)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    const std::string exe = built_program("korvath");
    const std::string dir = make_temp_dir("unreadable");
    const std::string install = dir + "/install";
    ASSERT_TRUE(std::filesystem::create_directory(install));
    // Has to be written before the permissions are taken away. The file exists but can't be
    // reached, which is the very difference the log messages are checked for.
    std::ofstream(install + "/config.ini") << "Language = eng\n";
    // Taking all rights from the directory also removes the search right, so opening config.ini
    // inside it fails with "Permission denied" although the file's own permissions are untouched.
    std::filesystem::permissions(install, std::filesystem::perms::none);
    const std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + install, "HOME=" + dir,
        "XDG_DATA_HOME=" + dir + "/user", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    // Starts in the parent directory, which is still writable, because error.log is created in the
    // current directory.
    const ProcessResult res = run_program_stderr_apart(exe, {"-W", "-q"}, dir, env, std::string(), 60000);
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(res.exit_code, 1) << res.err << log;
    EXPECT_EQ(res.err, "korvath: KORVATH_INSTALL_DIR=" + install + ": cannot read the directory (Permission denied)\n");
    EXPECT_NE(log.find("GetDirectoryHdd: Installation directory '" + install + "': cannot read (Permission denied)"),
        std::string::npos) << log;
    EXPECT_NE(log.find("LqFileOpen: cannot read: \"config.ini\" (Permission denied)"), std::string::npos) << log;
    // The opposite check to the one above: a file that can't be read must not be logged as one
    // that doesn't exist.
    EXPECT_EQ(log.find("file does not exist: \"config.ini\""), std::string::npos) << log;
    // The owner needs the rights back before the clean-up, since remove_all can't list or empty a
    // directory without them.
    std::filesystem::permissions(install, std::filesystem::perms::owner_all);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A window that cannot be opened (here: a video driver SDL does not have)
// ends the start with one line on standard error that says why.
TEST(OptionsProgram, WindowThatCannotOpenIsTold)
{
    // An empty directory is enough as installation. The window is opened before the installation
    // is checked, so its failure is the only thing reported; with a usable driver the same kind of
    // directory would be refused as "not an installation".
    const std::string dir = make_temp_dir("no_window");
    const std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
        "SDL_VIDEODRIVER=no_such_driver", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    const ProcessResult res = run_program_stderr_apart(built_program("korvath"), {"-W", "-q"}, dir, env,
        std::string(), 60000);
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_EQ(res.exit_code, 1) << res.err << log;
    const std::string told = "korvath: cannot open the window: SDL init: ";
    // Only the beginning is fixed, because the rest of the line is the reason supplied by SDL. The
    // newline count that follows makes sure the reason stays on the same line and nothing else is
    // printed.
    EXPECT_EQ(res.err.compare(0, told.size(), told), 0) << res.err;
    EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << res.err;
    EXPECT_NE(log.find("KRVN: game_initialise: Quorvel Library initialization failed"), std::string::npos) << log;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// With no display at all SDL would fall back to drawing into memory, and the
// game would run where nobody sees it: the start is refused in one line
// instead, unless that driver was asked for by name.
TEST(OptionsProgram, StartWithNoDisplayIsTold)
{
    const std::string dir = make_temp_dir("no_display");
    const std::string runtime = dir + "/run";
    ASSERT_TRUE(std::filesystem::create_directory(runtime));
    // No X or Wayland display; a runtime folder without a compositor in it,
    // as a login with no desktop has, or no runtime folder at all (a plain
    // remote shell), where the display libraries SDL probes have their own
    // complaint, which goes to the log.
    for (const std::string &runtime_env : {"XDG_RUNTIME_DIR=" + runtime, std::string("XDG_RUNTIME_DIR")}) {
        SCOPED_TRACE(runtime_env);
        // An entry that is a bare name without "=" stands for a variable the program must not
        // have, as opposed to one with an empty value. SDL_VIDEODRIVER is among them because a
        // driver asked for by name would lift the refusal tested here.
        const std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir,
            "XDG_DATA_HOME=" + dir + "/user", runtime_env, "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
            "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
        const ProcessResult res = run_program_stderr_apart(built_program("korvath"), {"-W", "-q"}, dir, env,
            std::string(), 60000);
        const std::string log = read_text_file(dir + "/error.log");
        EXPECT_EQ(res.exit_code, 1) << res.err << log;
        const std::string told = "korvath: cannot open the window: no display to show it on";
        EXPECT_EQ(res.err.compare(0, told.size(), told), 0) << res.err;
        // One line in both rounds: what the display libraries print themselves while being probed
        // must not show up on standard error.
        EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << res.err;
        EXPECT_NE(log.find("LqBaseInitialise: no display to show it on"), std::string::npos) << log;
    }

    // Asked for by name, the same driver runs the game without a window.
    const std::vector<std::string> asked = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir,
        "XDG_DATA_HOME=" + dir + "/user", "XDG_RUNTIME_DIR=" + runtime, "DISPLAY", "WAYLAND_DISPLAY",
        "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    const ProcessResult named = run_program_stderr_apart(built_program("korvath"), {"-W", "-q"}, dir, asked,
        std::string(), 60000);
    EXPECT_EQ(named.err.find("cannot open the window"), std::string::npos) << named.err;
    // `dir` holds no installation, and that check comes after the window is opened. Getting this
    // message therefore proves that the start got past the display check.
    EXPECT_NE(named.err.find("not an installation"), std::string::npos) << named.err;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// config.ini

namespace {

// The settings and directory places are globals. They are reset before each test so that it starts
// from the defaults, and again afterwards so that values read here don't leak into tests that
// don't use this fixture.
struct ConfFixture : testing::Test {
    void SetUp() override
    {
        reset_conf_settings();
        reset_dir_places();
    }
    void TearDown() override
    {
        reset_conf_settings();
        reset_dir_places();
    }
};

void read_text(const std::string &text)
{
    read_conf_text("config.ini", text.data(), (s32)text.size());
}

}  // namespace

using ConfIni = ConfFixture;

// A text of good lines only, with variations the parser must accept: a comment line, values in
// different letter case, and "Maps=Min" without spaces around the sign.
TEST_F(ConfIni, KeysSetTheirSettings)
{
    LogCapture log("test_options.log");
    read_text("; the installation\n"
              "CD = /media/cdrom/game\n"
              "InstallDrive = C:\n"
              "Language = FRE\n"
              "Data = Max\n"
              "Intro = max\n"
              "Anims = Max\n"
              "Maps=Min\n"
              "Levels = Max\n"
              "Sound = Max\n"
              "DOS = Min\n"
              "MouseCapture = Always\n");
    EXPECT_STREQ(cd_drive, "/media/cdrom/game");
    // "FRE" is stored in lower case, the form in which the code later becomes part of the language
    // folder name.
    EXPECT_STREQ(language_3str, "fre");
    // "Max" means the files are on the hard disk and clears `use_cd`; "Min" sets it. The key
    // "Anims" controls the place `DirPlace_DataEquip`.
    EXPECT_EQ(game_dirs[DirPlace_Data].use_cd, 0);
    EXPECT_EQ(game_dirs[DirPlace_Intro].use_cd, 0);
    EXPECT_EQ(game_dirs[DirPlace_DataEquip].use_cd, 0);
    EXPECT_EQ(game_dirs[DirPlace_Maps].use_cd, 1);
    EXPECT_EQ(game_dirs[DirPlace_Levels].use_cd, 0);
    EXPECT_EQ(game_dirs[DirPlace_Sound].use_cd, 0);
    EXPECT_EQ(conf_mouse_capture, CONF_MOUSE_CAPTURE_ALWAYS);
    // Looks for the tag carried by the parser's messages, so it also proves that the keys without
    // a check of their own here, "InstallDrive" and "DOS", are accepted without a warning.
    EXPECT_EQ(log.text().find("KRVN"), std::string::npos) << log.text();
}

TEST_F(ConfIni, ProblemsAreWarningsWithLineNumbers)
{
    LogCapture log("test_options.log");
    // Each of the first seven lines has one problem, and their order matters because the warnings
    // quote line numbers counted from 1. A section header isn't skipped but reported as an
    // unrecognised command. "../" is refused as a language, which keeps path characters out of the
    // folder name made from it.
    read_text("Language = e1\n"
              "Data = Mid\n"
              "[section]\n"
              "Colour = 3\n"
              "MouseCapture =\n"
              "ResGameHi = huge\n"
              "Language = ../\n"
              "Sound = Max\n");
    const std::string t = log.text();
    const char *lines[] = {
        "Warning: KRVN: read_conf_file: config.ini(line 1): Couldn't read \"Language\" command parameter.\n",
        "Warning: KRVN: read_conf_file: config.ini(line 2): Couldn't recognize \"Data\" command parameter.\n",
        "Warning: KRVN: read_conf_file: config.ini(line 3): Unrecognized command.\n",
        "Warning: KRVN: read_conf_file: config.ini(line 4): Unrecognized command.\n",
        "Warning: KRVN: read_conf_file: config.ini(line 5): Couldn't read \"MouseCapture\" command parameter.\n",
        "Warning: KRVN: read_conf_file: config.ini(line 6): Couldn't register \"ResGameHi\" mode \"huge\".\n",
        "Warning: KRVN: read_conf_file: config.ini(line 7): Couldn't read \"Language\" command parameter.\n",
    };
    for (const char *line : lines)
        EXPECT_NE(t.find(line), std::string::npos) << line << "\nin:\n" << t;
    // Every problem kept the default; the good line after them still counts.
    EXPECT_STREQ(language_3str, "eng");
    // 1 is the default for this place, as "Max" would have set 0. The last line of the text did
    // that for the sound, which shows that reading went on after seven bad lines.
    EXPECT_EQ(game_dirs[DirPlace_Data].use_cd, 1);
    EXPECT_EQ(conf_mouse_capture, CONF_MOUSE_CAPTURE_FULLSCREEN);
    EXPECT_EQ(screen_mode_game_hi, 13);
    EXPECT_EQ(game_dirs[DirPlace_Sound].use_cd, 0);
}

TEST_F(ConfIni, LanguageOfTwoLettersAndModes)
{
    // The separator before the colour depth selects the kind of mode: "w" registers a windowed
    // one, "x" one without the windowed flag.
    read_text("Language = de\nResMenu = 640 x 480 w 8\nResGameLo = 320 x 200 x 8\n");
    EXPECT_STREQ(language_3str, "de");
    // The setting holds a mode number, and 0 would mean that none was registered. This check and
    // the null check below stop the test before the mode's details are read through a bad pointer.
    ASSERT_NE(screen_mode_menu, 0);
    TqScreenModeInfo *info = LqScreenGetModeInfo((u16)screen_mode_menu);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Width, 640);
    EXPECT_EQ(info->Height, 480);
    EXPECT_NE(info->ModeFlags & LQ_VMF_WINDOWED, 0u);
    TqScreenModeInfo *lo = LqScreenGetModeInfo((u16)screen_mode_game_lo);
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(lo->Width, 320);
    EXPECT_EQ(lo->ModeFlags & LQ_VMF_WINDOWED, 0u);
    // Derives the folder from the language read above, so it has to be called after the text. A
    // two-letter code is used as it is, without padding to three.
    setup_language_file_names();
    EXPECT_STREQ(game_dir_language, "language/de");
}

TEST_F(ConfIni, FileIsReadUpToItsFirst1024Bytes)
{
    namespace fs = std::filesystem;
    fs::path inst = fs::absolute("test_options_inst");
    fs::remove_all(inst);
    fs::create_directories(inst);
    // Points the file name transform installed below at this test's own folder. Both variables and
    // the transform apply to the whole process and are put back at the end.
    setenv(KV_INSTALL_DIR_ENV, inst.c_str(), 1);
    setenv("XDG_DATA_HOME", (inst / "xdg").c_str(), 1);
    TqFileNameTransform old_transform = lqFileNameTransform;
    lqFileNameTransform = KorvFileNameTransform;

    // Comment lines up to byte 1011, then a line cut after "Language = de"
    // (byte 1024), then settings the reader must not see.
    std::string text;
    // Stops short of the target, so that the filler line after the loop can make up the exact
    // difference; its length is 1011 less the size so far, less one for the newline.
    while (text.size() < 1011 - 40)
        text += "; ---------------------------------------\n";
    text += std::string(1011 - text.size() - 1, ';') + "\n";
    ASSERT_EQ(text.size(), 1011u);
    // "Language = de" has 13 characters and 1011 + 13 = 1024, so the limit falls between the "e"
    // and the "u". If this line changes length, the 1011 has to change with it.
    text += "Language = deu\n";
    text += "MouseCapture = Never\n";
    while (text.size() < 2000)
        text += "; padding\n";
    // Binary mode keeps each newline one byte, which the positions worked out above depend on. The
    // stream closes at the end of the statement, before the file is read.
    std::ofstream(inst / "config.ini", std::ios::binary) << text;
    {
        LogCapture log("test_options.log");
        read_conf_file();
        EXPECT_EQ(log.text().find("Could not open"), std::string::npos);
    }
    // The cut line still counts: the end of the text read ends the value too, giving "de" where
    // the whole file would give "deu". The mouse setting after it was never reached and keeps its
    // default.
    EXPECT_STREQ(language_3str, "de");
    EXPECT_EQ(conf_mouse_capture, CONF_MOUSE_CAPTURE_FULLSCREEN);

    // A missing file keeps the defaults and says so.
    fs::remove(inst / "config.ini");
    // The first read left the language at "de". Without this reset the check for "eng" below would
    // fail, because a missing file leaves the settings as they are.
    reset_conf_settings();
    {
        LogCapture log("test_options.log");
        read_conf_file();
        EXPECT_NE(log.text().find(
                      "KRVN: read_conf_file: Could not open installation config file, going with defaults.\n"),
                  std::string::npos)
            << log.text();
    }
    EXPECT_STREQ(language_3str, "eng");
    EXPECT_STREQ(cd_drive, "");

    lqFileNameTransform = old_transform;
    unsetenv(KV_INSTALL_DIR_ENV);
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(inst);
}
