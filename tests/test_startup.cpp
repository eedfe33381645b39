// Start-up and shut-down of the whole program, run on generated installations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kv_log_env.h"
#include "kv_process.h"
#include "rnc_pack.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gameloop.h"
#include "fx_install.h"
#include "fx_conf.h"
#include <unistd.h>
#include <algorithm>
#include "dirs.h"
#include "display.h"
#include "game.h"
#include "hud.h"
#include "lqmemory.h"
#include "lqmouse.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "menus.h"
#include "renderer.h"
#include "fx_primveh.h"
#include "fetext.h"

namespace {

// The program prints its name with a capital N on its output, while the log spells it "nimbrel";
// the searches are case-sensitive, so one text cannot stand in for the other.
const char banner[] = "Nimbrel ver 0.3.8.4358 (standard release)";

// What one child run leaves behind: the process result, the text of its error.log, and the wall
// time it took. The log is read once the process has ended, so it holds the shut-down lines too.
struct GameRun {
    ProcessResult res;
    std::string log;
    // Wall time of the whole child run, process start and shut-down included, so the tests compare
    // it with loose bounds.
    long ms = 0;
};

// Runs mksample with a fresh temporary directory as both its argument and its working directory. A
// non-void function cannot use ASSERT, so a failed generator is recorded with its output and the
// directory is returned all the same; the test then goes on and may fail again further down.
std::string make_installation(const char *tag)
{
    std::string dir = make_temp_dir(tag);
    ProcessResult gen = run_program(built_program("mksample"), {dir}, dir, {}, 0, 60000);
    EXPECT_EQ(gen.exit_code, 0) << gen.out;
    return dir;
}

// Runs the game; it is asked to quit stop_after_ms after the start, or as soon
// as its log holds stop_log_line when that is given.
GameRun run_game(const std::string &dir, std::vector<std::string> args, int stop_after_ms,
                 std::vector<std::string> more_env = {}, const std::string &stop_log_line = std::string())
{
    GameRun run;
    auto start = std::chrono::steady_clock::now();
    // Home and user data are pointed into the installation, so a run reads and writes below dir
    // and the test can find its saves there. The dummy and null drivers let it run without a
    // display or a sound device.
    std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
                                    "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    env.insert(env.end(), more_env.begin(), more_env.end());
    // With a stop line the quit depends on the log alone and stop_after_ms is not used. Both ways
    // pass the same 30000 ms limit.
    if (stop_log_line.empty())
        run.res = run_program(built_program("korvath"), args, dir, env, stop_after_ms, 30000);
    else
        run.res = run_program_until_log(built_program("korvath"), args, dir, env, dir + "/error.log", stop_log_line,
                                        30000);
    // Taken before the log is read, so reading a long log does not count as running time.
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
        // Searching from the previous match makes a line that was logged too early count as
        // missing, even though the text is in the log.
        size_t at = log.find(t, pos);
        // ASSERT leaves this helper only, and the calling test carries on with its next check.
        // Stopping here also keeps npos from becoming the next search position.
        ASSERT_NE(at, std::string::npos) << "missing or out of order: \"" << t << "\" in\n" << log;
        pos = at;
    }
}

TEST(Startup, SampleInstallationRunsUntilQuitWithExitCodeZero)
{
    std::string dir = make_installation("start");
    // The quit comes after 2.5 seconds, so the zero exit code covers a normal start, some running
    // time and an orderly close on request.
    GameRun run = run_game(dir, {}, 2500);
    EXPECT_FALSE(run.res.timed_out);
    EXPECT_EQ(run.res.exit_code, 0) << run.res.out << run.log;
    EXPECT_NE(run.res.out.find(banner), std::string::npos) << run.res.out;
    EXPECT_NE(run.log.find("Sync: Application: nimbrel ver 0.3.8.4358 (standard release)"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("startup has failed"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Error: "), std::string::npos) << run.log;
    // The screen modes go to the log with the other lines, not to the output.
    EXPECT_NE(run.log.find("Sync: KRVN: setup_simple_screen_mode: Mode "), std::string::npos) << run.log;
    EXPECT_EQ(run.res.out.find("setup_"), std::string::npos) << run.res.out;
    // Log lines carry the name of the function that wrote them, so the absence of the reader's
    // name shows that it logged nothing, not even a warning.
    EXPECT_EQ(run.log.find("read_people_conf_file"), std::string::npos) << "conf/people.ini reads quietly\n"
                                                                         << run.log;
    EXPECT_EQ(run.log.find("read_weapons_conf_file"), std::string::npos) << "conf/weapons.ini reads quietly\n"
                                                                          << run.log;
    EXPECT_EQ(run.log.find("panel"), std::string::npos) << "the HUD layout reads and fits quietly\n" << run.log;
}

// "-m 0,9" and "-m 0,2" play sample missions to their end without input:
// the quick look through its timers, the second through its fail timer
// (here shortened to 64 turns); the program then closes by itself. (The
// other missions wait for the player: see MissionEndInput and MissionRun.)
TEST(Startup, SingleMissionRunsEndByThemselves)
{
    std::string dir = make_installation("single_mission");
    // Written before the first run, so both missions start from this file. The temporary stream is
    // destroyed at the end of the statement, which closes the file before the game opens it.
    std::ofstream(dir + "/conf/miss000.ini") << fx_campaign_ini_text_mission2_clock(64);
    for (const char *mission : {"0,9", "0,2"}) {
        // The 0 asks for no quit: the mission has to end the program by itself, or the run hits
        // its time limit and timed_out is set.
        GameRun run = run_game(dir, {"-W", "-q", "-m", mission}, 0);
        EXPECT_FALSE(run.res.timed_out) << mission;
        EXPECT_EQ(run.res.exit_code, 0) << mission << run.res.out << run.log;
        // Well under the 30000 ms limit of run_game, so a mission that ends much too late fails
        // here even if it does not time out.
        EXPECT_LT(run.ms, 20000) << mission;
        // mission[2] is the digit after the comma: '9' in "0,9" and '2' in "0,2". It selects the
        // line for the mission that was asked for.
        expect_in_order(run.log,
            {"Sync: Application: nimbrel ver 0.3.8.4358 (standard release)",
             mission[2] == '9' ? "Mission 9 has no slot; initing anyway" : "Mission 2 has no slot; initing anyway",
             "Sync: Application: nimbrel ver 0.3.8.4358 closing"});
        EXPECT_EQ(run.log.find("Error: "), std::string::npos) << mission << run.log;
    }
}

// The sound library starts with the game on the null backend: sound is
// installed, music switches itself off with its lines, and the call log runs
// from the interface's start to its shut-down.
TEST(Startup, SoundLibraryStartsAndStopsWithTheGame)
{
    std::string dir = make_installation("sound_start");
    // AIL_DEBUG names the file that receives the call log; it is put in the installation directory
    // and read back below.
    GameRun run = run_game(dir, {"-W", "-q", "-m", "0,9"}, 0, {"DEBUG_QV_AUDIO=1", "AIL_DEBUG=" + dir + "/ail.log"});
    EXPECT_EQ(run.res.exit_code, 0) << run.res.out << run.log;
    expect_in_order(run.log, {"Qvsnd: Init audio - initial SA   1\n", "Qvsnd: Sound init - init completed\n",
                              "Qvsnd: Music init - init completed\n",
                              "Qvsnd: Init audio - SA   1\n", "Qvsnd: Init audio - sound driver = sb16.dig\n"});
    std::string ail = read_text_file(dir + "/ail.log");
    // The parentheses matter: with braces the string would be built from the two characters 79 and
    // '-' instead of 79 dashes.
    const std::string rule(79, '-');
    // rfind with position 0 can match only at the very start, so this is a "begins with" test:
    // nothing may come before the heading.
    EXPECT_EQ(ail.rfind(rule + "\nMiles Sound System API reimplementation call log\n", 0), 0u) << ail;
    EXPECT_NE(ail.find(rule + "\n\nResult = 1\n"), std::string::npos) << ail;
    const std::string end = "AIL_shutdown()\nFinished\n";
    // Guards the subtraction below: for a log shorter than the ending the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GE(ail.size(), end.size());
    // Comparing the tail, not just searching for it, shows that no call was logged after the
    // shut-down.
    EXPECT_EQ(ail.substr(ail.size() - end.size()), end) << ail;
}

// "-r" records the mission into the next numbered file of the save
// directory; "-p" replays one until the program is closed; a missing
// recording ends the program with 1.
TEST(Startup, RecordingsAreNumberedAndPlayedBack)
{
    std::string dir = make_installation("recording");
    // run_game sets XDG_DATA_HOME to dir/user, which is why the saves are found below it.
    const std::string saves = dir + "/user/korvath/qdata/savegame/";
    // Both runs share one installation. The first finds no recording and writes s01; the second
    // finds that one in place and has to move on to s02 rather than overwrite it.
    for (const char *name : {"rc00m009.s01", "rc00m009.s02"}) {
        GameRun run = run_game(dir, {"-W", "-q", "-m", "0,9", "-r"}, 0);
        EXPECT_FALSE(run.res.timed_out);
        EXPECT_EQ(run.res.exit_code, 0) << run.res.out << run.log;
        EXPECT_TRUE(std::filesystem::exists(saves + name)) << name;
        EXPECT_EQ(run.log.find("Error: "), std::string::npos) << run.log;
    }
    // Two runs of the same mission without input should record the same number of turns. Only the
    // lengths are compared, not the bytes.
    EXPECT_EQ(std::filesystem::file_size(saves + "rc00m009.s01"), std::filesystem::file_size(saves + "rc00m009.s02"));

    // The replay does not end by itself: it runs until the window closes.
    GameRun play = run_game(dir, {"-W", "-q", "-m", "0,9", "-p", "1"}, 2500);
    EXPECT_FALSE(play.res.timed_out);
    EXPECT_EQ(play.res.exit_code, 0) << play.res.out << play.log;
    EXPECT_EQ(play.log.find("Error: "), std::string::npos) << play.log;
    // The packet code names itself in its messages, as in the failed open below, so any complaint
    // about the recording would show up here.
    EXPECT_EQ(play.log.find("Packet"), std::string::npos) << play.log;

    // Only recordings 1 and 2 were made above, so number 9 has no file. No quit is requested: the
    // program must give up by itself.
    GameRun missing = run_game(dir, {"-W", "-q", "-m", "0,9", "-p", "9"}, 0);
    EXPECT_FALSE(missing.res.timed_out);
    EXPECT_EQ(missing.res.exit_code, 1) << missing.res.out << missing.log;
    EXPECT_NE(missing.log.find("Error: KRVN: PacketRecord_OpenRead: Packet file open failed\n"), std::string::npos)
        << missing.log;
    // A failed open for reading must not leave an empty file behind, which a later run could take
    // for a recording.
    EXPECT_FALSE(std::filesystem::exists(saves + "rc00m009.s09"));
}

// 80 turns of 62 ms make 4960 ms; the lower bound of 4500 leaves some room for timing and still
// fails if the screen is skipped or cut short.
TEST(Startup, MissingPaletteShowsFailureScreenFor80TurnsAndExitsOne)
{
    std::string dir = make_installation("nopal");
    // Removed after the installation was generated, so the palette is the one thing missing and
    // the failures logged below follow from it.
    std::remove((dir + "/qdata/pal.pal").c_str());
    GameRun run = run_game(dir, {}, 0);
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    // 80 paced turns of 62 ms.
    EXPECT_GE(run.ms, 4500);
    // The order shows that start-up does not stop at the first failure: the sprite step fails, the
    // misc step still runs with dummy colours and fails in turn, and the summary comes after both.
    expect_in_order(run.log, {
        "Sync: Application: nimbrel ver",
        "LqDataLoadAll: qdata/pal.pal: cannot load file",
        "KRVN: game_setup: Initial loading of mission sprite files failed.",
        "KRVN: game_setup_stuff: Display palette not set, using dummies",
        "KRVN: game_setup: Setting up some misc stuff failed.",
        "KRVN: game_setup: Part of the game startup has failed. See the log lines above for a cause.",
        // Then the shut-down of a finished game (the sound device closed).
        "Sync: Application: nimbrel ver 0.3.8.4358 closing",
    });
    EXPECT_EQ(run.res.out.find("device not closed"), std::string::npos) << run.res.out;
}

TEST(Startup, ClosingTheWindowDuringTheFailureScreenStillExitsOne)
{
    std::string dir = make_installation("closefail");
    std::remove((dir + "/qdata/pal.pal").c_str());
    // Asked to quit once the failure screen starts waiting its five seconds
    // (the line is logged just before it).
    GameRun run = run_game(dir, {}, 0, {}, "Part of the game startup has failed");
    // If the quit were ignored and the program hung, the run would end through the time limit
    // instead.
    EXPECT_FALSE(run.res.timed_out);
    // Makes sure the failure screen was really reached; without this an exit code of 1 from some
    // earlier end would pass as well.
    EXPECT_NE(run.log.find("Part of the game startup has failed"), std::string::npos) << run.log;
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    // The quit ended the screen: a screen that runs out ends through the
    // shut-down that logs the closing line.
    EXPECT_EQ(run.log.find("Sync: Application: nimbrel ver 0.3.8.4358 closing"), std::string::npos) << run.log;
}

// Reads the bytes unchanged, with no white space skipped. A file that cannot be opened gives an
// empty vector, so callers check the size before they index into it.
std::vector<u8> read_bytes(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A start that ran cleanly until it was asked to quit.
void expect_clean_start(const GameRun &run)
{
    // Such a run is ended by the quit request, so reaching the time limit means that the request
    // was not followed.
    EXPECT_FALSE(run.res.timed_out);
    EXPECT_EQ(run.res.exit_code, 0) << run.res.out << run.log;
    EXPECT_EQ(run.log.find("startup has failed"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Error: "), std::string::npos) << run.log;
}

TEST(Startup, ColourTablesRebuiltFromThePaletteThenTheGameRuns)
{
    std::string dir = make_installation("opt_T");
    {
        // Zeros replace the generated tables, so the values checked later cannot be left over from
        // the sample file. The enclosing block closes the stream, and so writes it out, before the
        // game starts.
        std::ofstream out(dir + "/data/tables.dat", std::ios::binary | std::ios::trunc);
        std::vector<char> zeros(LQ_PIXMAP_SIZE, 0);
        out.write(zeros.data(), (std::streamsize)zeros.size());
    }
    std::vector<u8> pal = read_bytes(dir + "/qdata/pal.pal");
    // 256 colours of three components each; the black test below reads up to pal[3 * 255 + 2],
    // which is byte 767.
    ASSERT_EQ(pal.size(), 768u);
    // "-q": the intro, played before the tables are made, would take most of
    // the run's time.
    GameRun run = run_game(dir, {"-T", "-q"}, 2500);
    expect_clean_start(run);
    std::vector<u8> tables = read_bytes(dir + "/data/tables.dat");
    ASSERT_EQ(tables.size(), (size_t)LQ_PIXMAP_SIZE);
    // Fading leaves exactly these colours alone at every level: 1, 2, 3,
    // 128 to 143, 224 to 231, 240 to 246, 254 and 255.
    std::vector<bool> kept(256, false);
    for (int c : {1, 2, 3, 254, 255})
        kept[c] = true;
    for (int c = 128; c <= 143; c++)
        kept[c] = true;
    for (int c = 224; c <= 231; c++)
        kept[c] = true;
    for (int c = 240; c <= 246; c++)
        kept[c] = true;
    for (int c = 0; c < 256; c++) {
        // The table holds one row of 256 entries for each of the 64 levels, so colour 5 at level 2
        // is entry 517. A colour counts as kept when each level maps it to itself; one differing
        // level is enough to clear the flag.
        bool all_kept = true;
        for (int level = 0; level < 64; level++)
            all_kept = all_kept && tables[256 * level + c] == c;
        // Black fades to itself anyway.
        bool black = pal[3 * c] == 0 && pal[3 * c + 1] == 0 && pal[3 * c + 2] == 0;
        // Black colours are left out because they can map to themselves without being on the kept
        // list, which would look like a mismatch.
        if (!black) {
            EXPECT_EQ(all_kept, kept[c]) << "colour " << c;
        }
    }
}

TEST(Startup, ColourTablesRebuiltFromTheFadeFileThenTheGameRuns)
{
    std::string dir = make_installation("opt_F");
    // The file's rows are longer than the 256 colours: the last 64 bytes of each row must not
    // reach the tables.
    const int rows = 64, row_len = 320;
    std::vector<u8> fade((size_t)rows * row_len);
    // Row and column both change the value, so a wrong row length is noticed. Row 1, colour 0
    // holds 5; a reader that stepped by 256 bytes would take row 0, column 256 instead, which is
    // 768 cut to a byte, or 0.
    for (size_t i = 0; i < fade.size(); i++)
        fade[i] = (u8)((i / row_len) * 5 + (i % row_len) * 3);
    {
        std::ofstream out(dir + "/data/fade.dat", std::ios::binary | std::ios::trunc);
        out.write((const char *)fade.data(), (std::streamsize)fade.size());
    }
    // Taken before the run, because the game rewrites the same file and the part behind the fade
    // table is compared with this copy.
    std::vector<u8> before = read_bytes(dir + "/data/tables.dat");
    ASSERT_EQ(before.size(), (size_t)LQ_PIXMAP_SIZE);
    GameRun run = run_game(dir, {"-F", "-q"}, 2500);
    expect_clean_start(run);
    std::vector<u8> tables = read_bytes(dir + "/data/tables.dat");
    // The loops and the comparison below index by this size, so a short file has to stop the test
    // here.
    ASSERT_EQ(tables.size(), (size_t)LQ_PIXMAP_SIZE);
    // Table entry 256 * j + i comes from file byte 320 * j + i: row 2, colour 10 is entry 522,
    // taken from byte 650.
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(tables[256 * j + i], fade[(size_t)row_len * j + i]) << "row " << j << " colour " << i;
    // The ghost table and the rest are kept as they were loaded.
    EXPECT_TRUE(std::equal(tables.begin() + LQ_FADE_TABLE_SIZE, tables.end(), before.begin() + LQ_FADE_TABLE_SIZE));
}

TEST(Startup, MissingTexturePagesAreAFailedStep)
{
    std::string dir = make_installation("notex");
    // Page 0 is the first texture file, and pages are counted up to the first gap, so without it
    // there are none to allocate for.
    std::remove((dir + "/data/tex00.dat").c_str());
    GameRun run = run_game(dir, {}, 0);
    EXPECT_EQ(run.res.exit_code, 1) << run.res.out << run.log;
    expect_in_order(run.log, {
        "KRVN: game_setup: Allocating texture pages failed.",
        "KRVN: game_setup: Part of the game startup has failed.",
    });
    // The sprite files are still in place, so the failed texture step must not be reported as a
    // failure of the sprite step too.
    EXPECT_EQ(run.log.find("Initial loading of mission sprite files failed"), std::string::npos) << run.log;
}

TEST(Startup, EmptyDirectoryLogsEveryFailedStepInOrder)
{
    // The generator is not run here, so the steps find none of their files. Each failure is logged
    // and the next step is still tried, up to the closing summary.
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

// The in-process tests below run in the log environment's fresh directory,
// with no file-name transform: "data/..." names lie below it.
void write_file(const std::string &name, const std::vector<u8> &bytes)
{
    std::filesystem::path p(name);
    // A bare file name has an empty parent path, and there is no directory to create for it.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// A missing file reads as an empty vector, which the fade file test uses to tell that no tables
// were written.
std::vector<u8> read_file(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(StartupFiles, WithoutAPaletteTheNamedColoursAreTheDummies)
{
    // The palette pointer is a global shared with the other tests of this process, so it is kept
    // here and put back at the end.
    u8 *saved = display_palette;
    display_palette = nullptr;
    // The value 7 differs from each dummy (60, 61 and 62), so colours that were not set would be
    // noticed.
    colour_brown2 = colour_grey2 = colour_grey1 = 7;
    size_t mark = log_mark();
    EXPECT_FALSE(game_setup_stuff());
    EXPECT_EQ(colour_brown2, 60);
    EXPECT_EQ(colour_grey2, 61);
    EXPECT_EQ(colour_grey1, 62);
    EXPECT_NE(log_since(mark).find("KRVN: game_setup_stuff: Display palette not set, using dummies"), std::string::npos);
    // Without a palette the mapping table is the linear one, in which each colour stands for
    // itself.
    EXPECT_EQ(vec_pal, linear_vec_pal);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(linear_vec_pal[i], i);
    // With one, the nearest colours are found.
    std::vector<u8> pal(768, 0);
    // Entries 9, 17 and 23 get a brown, a lighter grey and a darker grey. The rest of the palette
    // is black, so the indices found show which entry each search settled on.
    pal[3 * 9 + 0] = 42, pal[3 * 9 + 1] = 37, pal[3 * 9 + 2] = 30;
    pal[3 * 17 + 0] = pal[3 * 17 + 1] = pal[3 * 17 + 2] = 32;
    pal[3 * 23 + 0] = pal[3 * 23 + 1] = pal[3 * 23 + 2] = 16;
    display_palette = pal.data();
    EXPECT_TRUE(game_setup_stuff());
    EXPECT_EQ(colour_brown2, 9);
    EXPECT_EQ(colour_grey2, 17);
    EXPECT_EQ(colour_grey1, 23);
    // pal is a local vector; the global must stop pointing into it before the test returns.
    display_palette = saved;
}

// Ends the forked start-up at its first paced wait, reporting what the
// template-object step left in the renderer's fields.
[[noreturn]] void exit_with_template_fields(s64)
{
    // The host sets 1000 before the read; the sample file's own value replaces it.
    FxPrimFile sample = fx_primveh_sample();
    // The counters must match the sample file's own numbers, and the remaining fields must hold
    // values that differ from those start_until_first_wait put there.
    bool set = prim_unknprop01 == sample.unknprop01 && next_prim_object == sample.objects.size() &&
        next_prim_object_face4 == sample.faces4.size() && unkn2_pos_x == 64 && unkn2_pos_y == 64 &&
        unkn2_pos_z == 64 && data_1c8428 == 0 && engine_render_lights == 1;
    // _exit ends the child at once, without static destructors or exit handlers, in the middle of
    // start-up. 42 means that each field was as expected, 43 that at least one was not.
    _exit(set ? 42 : 43);
}

// The whole start-up of the program in this (forked) process.
[[noreturn]] void start_until_first_wait(const std::string &dir)
{
    enter_installation(dir, 44);
    // These starting values differ from the ones expected later, so the check passes only if
    // start-up has really written the fields.
    prim_unknprop01 = 7;
    unkn2_pos_x = unkn2_pos_y = unkn2_pos_z = 7;
    data_1c8428 = 7;
    engine_render_lights = 0;
    // The wait is called through this pointer, so replacing it before the program starts turns the
    // first paced wait into the end of the process.
    game_sleep_until = exit_with_template_fields;
    run_game_main({"korvath"});
    // Reached only if the program returned without a paced wait, for instance after an early
    // failure; the separate code tells that apart from wrong fields.
    _exit(45);
}

TEST(StartupFiles, OrdinaryStartLoadsTheTemplateObjects)
{
    // In this style the child runs the test program again from its beginning rather than going on
    // from a plain fork, so the lines before EXPECT_EXIT are executed in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("prim");
    // The writer returns the number of files it wrote; a smaller number would leave an incomplete
    // installation and make the exit code misleading.
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(start_until_first_wait(dir),
        ::testing::ExitedWithCode(42), "");
}

// One start-up file changed before the load: what the checks make of it.
struct StartupFileCase {
    const char *what;
    // Path as the sample installation names it, relative to the working directory; nullptr changes
    // no file.
    const char *file;
    // Called on a copy of the file's bytes, and only for the file named above, so the case without
    // a file can leave it null.
    void (*damage)(std::vector<u8> &bytes);
    // The expected result of the check, and also whether the file stays loaded. True together with
    // a line means a warning: the file is reported but kept.
    bool ok;
    const char *line;  // expected in the log; nullptr: no line at all
};

// Stores the low byte first: 48 at offset 20 becomes 0x30 at 20 and 0 at 21. The caller must make
// sure that at + 1 lies inside the vector.
void set_u16(std::vector<u8> &b, size_t at, u16 v)
{
    b[at] = (u8)v;
    b[at + 1] = (u8)(v >> 8);
}

// The offsets follow the record sizes. Sprite entries take 6 bytes, so byte 6 + 3 is the top byte
// of sprite 1's data offset. Animation starts take 2 (byte 20 is record 10), frames 8 and elements
// 10. With 48 records the last valid index is 47, so 48 is the smallest bad one. Element sprite
// offset 7 falls between the entries at 6 and 12.
const StartupFileCase startup_file_cases[] = {
    {"sample files", nullptr, nullptr, true, nullptr},
    {"palette of 2 bytes", "qdata/pal.pal", [](std::vector<u8> &b) { b.resize(2); }, false,
        "KRVN: check_display_palette_file: Palette file \"qdata/pal.pal\" has 2 bytes, expected 768"},
    {"palette of 769 bytes", "qdata/pal.pal", [](std::vector<u8> &b) { b.push_back(0); }, false,
        "has 769 bytes, expected 768"},
    {"palette component 64", "qdata/pal.pal", [](std::vector<u8> &b) { b[100] = 64; }, false,
        "holds 64 at byte 100, above the highest component 63"},
    {"sprite table cut inside an entry", "data/pop2-3.tab", [](std::vector<u8> &b) { b.erase(b.end() - 1, b.end()); },
        false, "KRVN: check_sprite_set: Sprite table \"data/pop2-3.tab\" has 899 bytes"},
    {"sprite offset past the data", "data/pointr0-3.tab", [](std::vector<u8> &b) { b[6 + 3] = 0x40; }, false,
        "KRVN: check_sprite_set: Sprite 1 of \"data/pointr0-3.tab\""},
    {"sprite rows past the data", "data/fontc0-7.dat", [](std::vector<u8> &b) { b.erase(b.end() - 3, b.end()); }, false,
        "does not fit the"},
    {"sprite row wider than the sprite", "data/mspr-0.dat", [](std::vector<u8> &b) { b[0] = 127; }, false,
        "\"data/mspr-0.tab\""},
    {"sprite table losing entries", "data/pop2-3.tab", [](std::vector<u8> &b) { b.erase(b.end() - 6, b.end()); }, true,
        "Warning: KRVN: check_sprite_set: Sprite table \"data/pop2-3.tab\" uses"},
    {"animation start past the frames", "data/nsta-0.ani", [](std::vector<u8> &b) { set_u16(b, 20, 48); }, false,
        "KRVN: check_anim_tables: Record 10 of \"data/nsta-0.ani\" names record 48 of \"data/nfra-0.ani\", which holds 48"},
    {"frame linking past the frames", "data/nfra-0.ani", [](std::vector<u8> &b) { set_u16(b, 8 + 6, 99); }, false,
        "Record 1 of \"data/nfra-0.ani\" names record 99 of \"data/nfra-0.ani\""},
    {"frame element past the elements", "data/nfra-0.ani", [](std::vector<u8> &b) { set_u16(b, 8, 48); }, false,
        "Record 1 of \"data/nfra-0.ani\" names record 48 of \"data/mele-0.ani\""},
    {"element sprite between entries", "data/mele-0.ani", [](std::vector<u8> &b) { set_u16(b, 10, 7); }, false,
        "Record 1 of \"data/mele-0.ani\" names sprite offset 7 outside"},
    {"element table cut inside a record", "data/mele-0.ani", [](std::vector<u8> &b) { b.erase(b.end() - 4, b.end()); },
        false, "Animation table \"data/mele-0.ani\" has 476 bytes"},
    {"fewer animation starts", "data/nsta-0.ani", [](std::vector<u8> &b) { b.resize(1000); }, true,
        "Warning: KRVN: check_anim_tables: \"data/nsta-0.ani\" holds 500 animation starts"},
};

TEST(StartupFiles, LoadedFilesAreCheckedForWhatTheyMustHold)
{
    std::vector<FxInstallFile> files = fx_sample_installation_files();
    for (const StartupFileCase &c : startup_file_cases) {
        SCOPED_TRACE(c.what);
        for (const FxInstallFile &f : files) {
            // The installation also has files that this load list does not name; they play no part
            // in the check.
            if (LqDataFindNameIndex(missionspr_load_files, f.Path.c_str()) < 0)
                continue;
            // Damage is done to a copy, and each listed file is written anew for each case, so the
            // change of one case is gone in the next.
            std::vector<u8> bytes = f.Bytes;
            if (c.file != nullptr && f.Path == c.file)
                c.damage(bytes);
            write_file(f.Path, bytes);
        }
        // Loading must succeed even for damaged files: finding the damage is the job of the check
        // that follows, not of the loader.
        ASSERT_EQ(LqDataLoadAll(missionspr_load_files), 0);
        size_t mark = log_mark();
        EXPECT_EQ(check_mission_sprite_files(), c.ok);
        std::string logged = log_since(mark);
        if (c.line == nullptr) {
            // Undamaged files must pass without a single line, warnings included.
            EXPECT_EQ(logged, "");
        } else {
            EXPECT_NE(logged.find(c.line), std::string::npos) << logged;
            // What failed is not kept for the game to use.
            int idx = LqDataFindNameIndex(missionspr_load_files, c.file);
            ASSERT_GE(idx, 0);
            // Start points at the global that holds the file's memory: null after a failed check,
            // still set after a mere warning.
            EXPECT_EQ(*missionspr_load_files[idx].Start == nullptr, !c.ok);
        }
        // Frees what is still loaded, so the next case starts without buffers from this one.
        LqDataFreeAll(missionspr_load_files);
    }
}

TEST(StartupFiles, PackedInterfaceStringsAreLoadedUnpacked)
{
    // Many short strings pack well: the packed file is far shorter than the
    // text it holds.
    std::vector<u8> text;
    // Each string takes 9 bytes with its closing zero, so the text is 5400 bytes long and must
    // pack to fewer than 2700.
    for (int i = 0; i < 600; i++) {
        std::string line = "STRING " + std::to_string(i % 10);
        text.insert(text.end(), line.begin(), line.end());
        text.push_back(0);
    }
    std::vector<u8> packed = rnc_test::rnc_pack(text);
    ASSERT_LT(packed.size(), text.size() / 2);
    std::snprintf(game_dir_language, sizeof(game_dir_language), "lang_packed");
    write_file("lang_packed/guitext.dat", packed);

    read_strings_file();
    ASSERT_NE(gui_strings_data, nullptr);
    // The end pointer must follow the unpacked length. If it were derived from the file's size,
    // more than half of the strings would be cut off.
    ASSERT_EQ(gui_strings_data_end - gui_strings_data, (ptrdiff_t)text.size());
    EXPECT_EQ(std::memcmp(gui_strings_data, text.data(), text.size()), 0);
    ASSERT_TRUE(create_strings_list(gui_strings, gui_strings_data, gui_strings_data_end));
    EXPECT_STREQ(gui_strings[0], "STRING 0");
    // Strings are numbered by i % 10, so the last one, 599, ends in 9. The entry after it must
    // read as an empty string.
    EXPECT_STREQ(gui_strings[599], "STRING 9");
    EXPECT_STREQ(gui_strings[600], "");
}

TEST(StartupFiles, ColourTablesFromFadeFileNeedExactly64Rows)
{
    const int rows = 64, row_len = 320;
    // One length of data/fade.dat and its outcome. The right length is 64 * 320 = 20480 bytes; one
    // byte less and one byte more must both be refused, so the check is for equality and not for a
    // minimum.
    struct Case {
        int length;  // -1: no file
        bool written;
        const char *line;
    } cases[] = {
        {rows * row_len, true, nullptr},
        {rows * row_len - 1, false, "KRVN: create_tables_file_from_fade: Input file \"data/fade.dat\" has 20479 bytes"},
        {rows * row_len + 1, false, "KRVN: create_tables_file_from_fade: Input file \"data/fade.dat\" has 20481 bytes"},
        {-1, false, "KRVN: create_tables_file_from_fade: Cannot find input file for tables update"},
    };
    for (const Case &c : cases) {
        // Both files are removed first, so neither the input nor the tables of the previous case
        // can be mistaken for this one's.
        std::filesystem::remove("data/fade.dat");
        std::filesystem::remove("data/tables.dat");
        // A marker for the part of the tables that does not come from the fade file; the two
        // checks at the end of the loop look for it.
        std::memset(&pixmap, 0xA5, sizeof(pixmap));
        std::vector<u8> fade;
        if (c.length >= 0) {
            fade.resize((size_t)c.length);
            // The first 256 bytes of a row hold row * 3 + column, so row 2, column 10 is 16. The
            // 64 bytes behind them hold 0xEE: a reader that took rows of 256 bytes would find 0xEE
            // at row 1, colour 0, where 3 belongs.
            for (size_t i = 0; i < fade.size(); i++)
                fade[i] = (u8)((i % row_len) < 256 ? (i / row_len) * 3 + (i % row_len) : 0xEE);
            write_file("data/fade.dat", fade);
        }
        size_t mark = log_mark();
        create_tables_file_from_fade();
        std::string logged = log_since(mark);
        std::vector<u8> tables = read_file("data/tables.dat");
        if (!c.written) {
            // A refused input must leave no tables file with any content, not even a partly
            // written one.
            EXPECT_TRUE(tables.empty()) << c.length;
            EXPECT_NE(logged.find(c.line), std::string::npos) << logged;
            continue;
        }
        ASSERT_EQ(tables.size(), (size_t)LQ_PIXMAP_SIZE);
        for (int j = 0; j < rows; j++)
            for (int i = 0; i < 256; i++)
                ASSERT_EQ(tables[256 * j + i], fade[row_len * j + i]) << "row " << j << " colour " << i;
        // The rest of the tables is kept as it was loaded.
        EXPECT_EQ(tables[LQ_FADE_TABLE_SIZE], 0xA5);
        EXPECT_EQ(tables[LQ_PIXMAP_SIZE - 1], 0xA5);
    }
}

TEST(StartupFiles, TexturePagesCountedAndLoaded)
{
    // Pages and files left by an earlier test would change the counts below, so both are cleared
    // first.
    free_texturemaps();
    std::filesystem::remove_all("data");
    // The pattern starts with 1 and changes from byte to byte, so a blank or shifted page does not
    // compare equal.
    std::vector<u8> page(TEXTURE_PAGE_SIZE);
    for (size_t i = 0; i < page.size(); i++)
        page[i] = (u8)(i * 7 + 1);
    std::vector<u8> packed = rnc_test::rnc_pack(page);
    // Two bytes in the middle are changed, which leaves the length and the start of the packed
    // file as they were; the damage shows only on unpacking.
    std::vector<u8> corrupt = packed;
    corrupt[packed.size() / 2] ^= 0xFF;
    corrupt[packed.size() / 2 + 1] ^= 0x5A;
    write_file("data/tex00.dat", page);
    write_file("data/tex01.dat", packed);
    write_file("data/tex02.dat", std::vector<u8>(TEXTURE_PAGE_SIZE + 1, 9));  // too long
    write_file("data/tex03.dat", corrupt);
    write_file("data/tex05.dat", page);  // after the gap: not counted
    // Counting goes by file presence alone: tex00 to tex03 count although two of them are bad, and
    // the missing tex04 ends the count.
    ASSERT_EQ(existing_texturemaps(), 4);

    ASSERT_EQ(alloc_texturemaps(4), 1);
    size_t mark = log_mark();
    // Pages 0 and 1 load; the overlong and the broken one do not count.
    EXPECT_EQ(reload_texturemaps(), 2);
    // The plain file and the packed one must give the same page in memory.
    EXPECT_EQ(std::memcmp(vec_tmap[0], page.data(), page.size()), 0);
    EXPECT_EQ(std::memcmp(vec_tmap[1], page.data(), page.size()), 0);
    // The file is filled with 9, so a 0 here shows that none of it was copied to the start of the
    // page.
    EXPECT_EQ(vec_tmap[2][0], 0);
    EXPECT_NE(log_since(mark).find("KRVN: reload_texturemaps: Texture page \"data/tex02.dat\" has bad length 65537"),
        std::string::npos);
    free_texturemaps();
}

// A pointer set of two sprites; the second one's rows as given.
struct PointerSet {
    // The test hands out raw pointers into these vectors, so the object has to outlive their use.
    std::vector<u8> tab, data;
    explicit PointerSet(const std::vector<u8> &second_rows, u8 second_height)
    {
        // Each row is a count, that many pixels, and a 0 that closes the row. Sprite 0 takes 8
        // bytes, which puts sprite 1 at offset 8.
        data = {2, 7, 7, 0, 2, 7, 7, 0};  // sprite 0: 2 x 2
        u32 offs = (u32)data.size();
        data.insert(data.end(), second_rows.begin(), second_rows.end());
        // Two entries of 6 bytes: a 4-byte offset with the low byte first, then width and height.
        // Sprite 1 is 3 pixels wide; its height comes from the caller, so it can promise more rows
        // than the data holds.
        tab = {0, 0, 0, 0, 2, 2, (u8)offs, (u8)(offs >> 8), 0, 0, 3, second_height};
    }
};

TEST(StartupFiles, PointerSpritesWhoseRowsRunPastTheDataAreLeftEmpty)
{
    // Static, so the buffer stays valid for as long as the display points at it; 320 x 200 at one
    // byte a pixel.
    static u8 wscreen[320 * 200];
    lqDisplay.WScreen = wscreen;
    u8 pal[768] = {};
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_NE(mode, 0);
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal), 1);
    // The rows of sprite 1 and whether they may be used. The first case holds two closed rows in 9
    // bytes; dropping just the last byte, the closing 0, must already be enough to refuse the
    // sprite.
    struct Case {
        std::vector<u8> rows;
        u8 height;
        bool usable;
    } cases[] = {
        {{3, 1, 2, 3, 0, (u8)-1, 1, 4, 0}, 2, true},
        {{3, 1, 2, 3, 0, (u8)-1, 1, 4}, 2, false},    // the last row never ends
        {{3, 1, 2, 3, 0, 5, 1, 2}, 2, false},         // a run longer than the data left
        {{3, 1, 2, 3, 0}, 2, false},                  // a row missing
    };
    for (const Case &c : cases) {
        PointerSet set(c.rows, c.height);
        // Start and end are set as pairs because the end bounds how far the rows may be followed.
        // They have to be in place before setup_mouse_pointers is called.
        pointer_sprites = set.tab.data();
        pointer_sprites_end = set.tab.data() + set.tab.size();
        pointer_data = set.data.data();
        pointer_data_end = set.data.data() + set.data.size();
        setup_mouse_pointers();
        size_t mark = log_mark();
        // Setting up the mouse succeeds in the refused cases too: a bad pointer sprite leaves the
        // mouse without a pointer but is no failure of the set-up.
        ASSERT_EQ(mouse_setup(1), 1);
        bool none = log_since(mark).find("KRVN: mouse_setup: Pointer sprite not allocated, using none") !=
            std::string::npos;
        if (c.usable) {
            ASSERT_NE(lqDisplay.MouseSprite, nullptr);
            // Offset 8 is the first byte after sprite 0, so the pointer in use is sprite 1, the
            // one whose rows this case supplies.
            EXPECT_EQ(lqDisplay.MouseSprite->Data, set.data.data() + 8);
            EXPECT_EQ(lqDisplay.MouseSprite->Height, c.height);
            EXPECT_FALSE(none);
        } else {
            EXPECT_EQ(lqDisplay.MouseSprite, nullptr);
            EXPECT_TRUE(none);
        }
        // Done inside the loop, while set still owns the bytes the pointer sprite refers to; the
        // vectors are gone once the iteration ends.
        LqMouseReset();
    }
    // The last set has been destroyed by now, so these globals are cleared before other code can
    // follow them into freed memory.
    pointer_sprites = pointer_sprites_end = pointer_data = pointer_data_end = nullptr;
    reset_mouse_pointers();
    LqScreenReset();
    lqDisplay.WScreen = nullptr;
}

}  // namespace

::testing::Environment *const startup_env = add_temp_dir_log_env("startup");
