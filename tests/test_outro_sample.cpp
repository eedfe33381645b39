// The end-of-game sequence on the sample installation, in the whole program
// (a child process): started from the first mission, the outro movie and its
// closing picture, the curtain darkening that picture, the closing words,
// then the credits over the flight through map 51 until a scripted Escape;
// and a mission started after it, which opens with the view of one before it.
// The keys that pass the closing words do not end the credits: only a key
// pressed in them does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include "campaign.h"
#include "control.h"
#include "display.h"
#include "dos.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engincolr.h"
#include "engindrw.h"
#include "fx_conf.h"
#include "fx_images.h"
#include "fx_install.h"
#include "fx_outro.h"
#include "game.h"
#include "gameloop.h"
#include "kv_process.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "level.h"
#include "lvfiles.h"
#include "mission.h"
#include "mission_end.h"
#include "renderer.h"
#include "outro.h"
#include "outro_text.h"
#include "sdl_push.h"

namespace {

constexpr u32 ESCAPE_TURN = 400;

std::string report_path;
std::vector<std::string> report;
int phase = 0; // 0 in the mission, 1 in the outro
int curtain_calls = 0, wait_calls = 0;
std::set<s16> nodes_seen;
s32 max_group = 0, max_revealed = 0;
std::vector<u32> building_stamps; // each thing's last-drawn stamp, the frame before the count
s64 fake_ms = 0;

s64 fake_clock() { return fake_ms += 10; }

void put(const std::string &line) { report.push_back(line); }

void write_report()
{
    std::ofstream out(report_path);
    for (const std::string &l : report)
        out << l << "\n";
}

u8 pixel(s32 x, s32 y) { return lqDisplay.WScreen[(size_t)y * (size_t)lqDisplay.GraphicsScreenWidth + (size_t)x]; }

// The first turn of the closing words: the curtain has passed over the whole
// picture once (every pixel through fade row 16 of what the picture put there),
// and the words stand in the top rows.
void check_words_screen()
{
    const u8 *fade = lqDisplay.FadeTable + CURTAIN_FADE_ROW * 256;
    const std::vector<u8> picture = fx_raw_picture(300, 150);
    const s32 px = (lqDisplay.GraphicsScreenWidth - 300) / 2, py = (lqDisplay.GraphicsScreenHeight - 150) / 2 - 1;
    s32 wrong = 0, text = 0;
    for (s32 y = 0; y < 200; y++)
        for (s32 x = 0; x < 320; x++) {
            const bool in_pic = x >= px && x < px + 300 && y >= py && y < py + 150;
            const u8 under = in_pic ? picture[(size_t)((y - py) * 300 + (x - px))] : 0;
            if (pixel(x, y) == fade[under])
                continue;
            if (y < 100)
                text++;
            else
                wrong++;
        }
    put("screen " + std::to_string(lqDisplay.GraphicsScreenWidth) + "x" + std::to_string(lqDisplay.GraphicsScreenHeight));
    put("darkened_wrong " + std::to_string(wrong));
    put("text_pixels " + std::to_string(text));
    put("text " + std::string(outro_text_s != nullptr ? outro_text_s : "(none)").substr(0, 20));
}

void on_sleep(s64)
{
    if (phase == 0) {
        if (ingame.DisplayMode != DpM_ENGINEPLY || gameturn < 3)
            return;
        phase = 1;
        dos_clock_ms_source = fake_clock;
        // The mission's last frames were lit by a bomb's flash.
        nuclear_overexposure = 1;
        init_outro();
        put("returned_at " + std::to_string(gameturn));
        put("escape_down " + std::to_string(lqKeyOn[KC_ESCAPE]));
        put("nodes_seen " + std::to_string(nodes_seen.size()));
        put("max_group " + std::to_string(max_group));
        put("max_revealed " + std::to_string(max_revealed));
        put("curtain_calls " + std::to_string(curtain_calls));
        put("wait_calls " + std::to_string(wait_calls));
        write_report();
        _exit(0);
    }
    if (current_map != FX_OUTRO_MAP) {
        curtain_calls++;
        return;
    }
    if (gameturn == 0) {
        // The closing words wait for a key (the turn counter restarts when
        // the credits begin): the first turn checks them and presses space.
        if (wait_calls++ == 0) {
            check_words_screen();
            lqKeyOn[KC_SPACE] = 1;
        }
        return;
    }
    nodes_seen.insert(flyby_camera.Node);
    if (outro_unkn03 > max_group)
        max_group = outro_unkn03;
    if (dword_1DDB68 > max_revealed)
        max_revealed = dword_1DDB68;
    // The hook runs after the turn counter's step: the turn that began at
    // 127 switched the credits on.
    if (gameturn == 127 || gameturn == 128)
        put("credits_at_" + std::to_string(gameturn) + " " + std::to_string(outro_credits_enabled));
    if (gameturn == 100) {
        put("flight_y " + std::to_string(engn_yc));
        put("overexposed " + std::to_string(nuclear_overexposure));
    }
    // A building covering many cells is drawn once a frame: its stamp tells
    // which were drawn. Every frame of the flight draws the houses in view,
    // not only its first.
    if (gameturn == 299) {
        building_stamps.assign(THINGS_LIMIT, 0);
        for (s16 i = 1; i < THINGS_LIMIT; i++)
            building_stamps[(size_t)i] = thing_last_drawn(i);
    }
    if (gameturn == 300) {
        s32 buildings = 0;
        for (s16 i = 1; i < THINGS_LIMIT; i++)
            buildings += things[i].Type == TT_BUILDING && thing_last_drawn(i) != building_stamps[(size_t)i];
        put("buildings_drawn " + std::to_string(buildings));
        // The city fills the lower half of the picture under the credits.
        s32 drawn = 0;
        for (s32 y = 100; y < 200; y++)
            for (s32 x = 0; x < 320; x++)
                drawn += pixel(x, y) != 0;
        put("city_pixels " + std::to_string(drawn));
    }
    if (gameturn == ESCAPE_TURN)
        lqKeyOn[KC_ESCAPE] = 1;
    if (gameturn > ESCAPE_TURN + 50) {
        put("escape not seen");
        write_report();
        _exit(3);
    }
}

// The first mission of the sample, each turn through the hook given.
[[noreturn]] void run_game(const std::string &dir, void (*hook)(s64) = on_sleep)
{
    enter_installation(dir);
    game_sleep_until = hook;
    std::vector<std::string> args = {"korvath", "-W", "-q", "-m", "0,1"};
    run_game_main(args);
    _exit(4);
}

std::string value(const std::vector<std::string> &lines, const std::string &key)
{
    for (const std::string &l : lines)
        if (l.rfind(key + " ", 0) == 0)
            return l.substr(key.size() + 1);
    return "";
}

TEST(OutroSample, CurtainWordsAndCreditsOverMap51UntilAKey)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("outro_sample");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    report_path = dir + "/outro_report.txt";
    EXPECT_EXIT(run_game(dir), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = read_lines(report_path);
    std::string all;
    for (const std::string &l : lines)
        all += l + "\n";
    const std::string log = read_text_file(dir + "/error.log");
    SCOPED_TRACE(all + "--- error.log:\n" + log);
    EXPECT_EQ(value(lines, "screen"), "320x200");
    EXPECT_EQ(value(lines, "darkened_wrong"), "0") << "every pixel below the words darkened once";
    EXPECT_GT(std::atoi(value(lines, "text_pixels").c_str()), 200) << "the closing words are typed";
    // The curtain turns at least once per frame until its slowest column is down.
    EXPECT_GT(std::atoi(value(lines, "curtain_calls").c_str()), 10);
    EXPECT_EQ(value(lines, "wait_calls"), "1") << "space ends the wait at once";
    EXPECT_EQ(value(lines, "credits_at_127"), "0");
    EXPECT_EQ(value(lines, "credits_at_128"), "1");
    EXPECT_EQ(value(lines, "flight_y").empty(), false);
    EXPECT_EQ(value(lines, "overexposed"), "0") << "a flash of the mission does not light the fly-by";
    EXPECT_GT(std::atoi(value(lines, "city_pixels").c_str()), 320 * 100 * 9 / 10);
    EXPECT_GE(std::atoi(value(lines, "buildings_drawn").c_str()), 3) << "houses stand along the late flight";
    EXPECT_GE(std::atoi(value(lines, "nodes_seen").c_str()), 3) << "the camera flies on along the nodes";
    EXPECT_GE(std::atoi(value(lines, "max_group").c_str()), 1) << "the first group gave way to the next";
    EXPECT_GT(std::atoi(value(lines, "max_revealed").c_str()), 20);
    EXPECT_EQ(value(lines, "returned_at"), std::to_string(ESCAPE_TURN));
    EXPECT_EQ(value(lines, "escape_down"), "0") << "the key is cleared";
    EXPECT_EQ(log.find("Some files were not loaded"), std::string::npos);
    EXPECT_EQ(log.find("does not fit"), std::string::npos);
    EXPECT_EQ(log.find("Error: "), std::string::npos);
}

// --- The view of a mission started after the outro.

// The first mission is started again twice in one run, once before the game's
// end and once after it: three turns into each, the camera is written down.
// The outro's fly-by must leave nothing of its own view behind.
int view_phase = 0; // 0 first start, 1 started again, 2 in the outro, 3 started after it
int view_turns = 0;

std::string camera_line()
{
    // Rows at the top of the view left black (beyond the drawn area).
    s32 black = 0;
    for (s32 y = 0; y < lqDisplay.GraphicsScreenHeight; y++) {
        bool all = true;
        for (s32 x = 0; x < lqDisplay.GraphicsScreenWidth && all; x++)
            all = pixel(x, y) == 0;
        if (!all)
            break;
        black++;
    }
    // The view's centre is left out: it eases from wherever the last view
    // left it towards the agents.
    char line[256];
    std::snprintf(line, sizeof(line), "height %d yaw %d tilt %d area %d,%d perspective %d flyby %u black_rows %d",
        (int)engn_yc, (int)engn_cam_yaw, (int)engn_cam_tilt, (int)render_area_a, (int)render_area_b,
        (int)game_perspective, (unsigned)unkn_flags_01, (int)black);
    return line;
}

void view_on_sleep(s64)
{
    if (view_phase == 2) {
        // The outro: space passes the closing words, Escape ends the credits.
        if (current_map != FX_OUTRO_MAP)
            return;
        dos_clock_ms_source = fake_clock;
        if (gameturn == 0)
            lqKeyOn[KC_SPACE] = 1;
        if (gameturn == 150)
            lqKeyOn[KC_ESCAPE] = 1;
        if (gameturn > 300) {
            std::fprintf(stderr, "escape not seen\n");
            _exit(3);
        }
        return;
    }
    if (ingame.DisplayMode != DpM_ENGINEPLY || ++view_turns < 3)
        return;
    view_turns = 0;
    if (view_phase == 0) {
        view_phase = 1;
        restart_back_into_mission(ingame.CurrentMission);
        return;
    }
    put(camera_line());
    if (view_phase == 1) {
        view_phase = 2;
        play_post_mission_fmv(MOut_FINAL_MISSION);
        view_phase = 3;
        restart_back_into_mission(ingame.CurrentMission);
        return;
    }
    write_report();
    _exit(0);
}

TEST(OutroSample, MissionAfterTheOutroOpensWithTheViewOfOneBeforeIt)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("outro_view");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    report_path = dir + "/view_report.txt";
    EXPECT_EXIT(run_game(dir, view_on_sleep), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = read_lines(report_path);
    const std::string log = read_text_file(dir + "/error.log");
    SCOPED_TRACE(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], lines[0]) << "before the outro, then after it";
    EXPECT_NE(log.find("init_outro: The credits ended by a key"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// --- The keys of the closing words and of the credits.

// Space passes the closing words and is let go in the credits' first turn;
// Return, pressed with it, is held on (its auto-repeat comes twice) and let
// go later; then Escape, pressed in the credits, ends them.
constexpr u32 HELD_REPEAT_TURN_A = 10, HELD_REPEAT_TURN_B = 20, HELD_RELEASE_TURN = 30, CREDITS_ESCAPE_TURN = 60;
bool keys_words_pressed = false;
int keys_phase = 0; // 0 in the mission, 1 in the outro

void repeat_key(SDL_Keycode sym)
{
    SDL_Event ev = {};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = sym;
    ev.key.state = SDL_PRESSED;
    ev.key.repeat = 1;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void keys_on_sleep(s64)
{
    if (keys_phase == 0) {
        if (ingame.DisplayMode != DpM_ENGINEPLY || gameturn < 3)
            return;
        keys_phase = 1;
        dos_clock_ms_source = fake_clock;
        init_outro();
        put("returned_at " + std::to_string(gameturn));
        write_report();
        _exit(0);
    }
    if (current_map != FX_OUTRO_MAP)
        return;
    if (gameturn == 0) {
        if (!keys_words_pressed) {
            keys_words_pressed = true;
            sdl_push::key(true, SDLK_SPACE, KMOD_NONE);
            sdl_push::key(true, SDLK_RETURN, KMOD_NONE);
        }
        return;
    }
    if (gameturn == 1)
        sdl_push::key(false, SDLK_SPACE, KMOD_NONE);
    if (gameturn == HELD_REPEAT_TURN_A || gameturn == HELD_REPEAT_TURN_B)
        repeat_key(SDLK_RETURN);
    if (gameturn == HELD_RELEASE_TURN)
        sdl_push::key(false, SDLK_RETURN, KMOD_NONE);
    if (gameturn == CREDITS_ESCAPE_TURN)
        sdl_push::key(true, SDLK_ESCAPE, KMOD_NONE);
    if (gameturn == CREDITS_ESCAPE_TURN + 2)
        sdl_push::key(false, SDLK_ESCAPE, KMOD_NONE);
    if (gameturn > CREDITS_ESCAPE_TURN + 50) {
        put("escape not seen");
        write_report();
        _exit(3);
    }
}

TEST(OutroSample, TheKeysThatPassTheClosingWordsDoNotEndTheCredits)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("outro_keys");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    report_path = dir + "/keys_report.txt";
    EXPECT_EXIT(run_game(dir, keys_on_sleep), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = read_lines(report_path);
    const std::string log = read_text_file(dir + "/error.log");
    SCOPED_TRACE(log);
    // Escape's press, pushed in the hook of its turn, is read in the next
    // turn's events and ends the loop before the turn after.
    EXPECT_EQ(value(lines, "returned_at"), std::to_string(CREDITS_ESCAPE_TURN + 1));
    EXPECT_NE(log.find("The credits ended by a key after " + std::to_string(CREDITS_ESCAPE_TURN + 1) + " turns"),
        std::string::npos);
}

// --- The sample campaign's last mission, played as a player would.

// The agents are sent to the evacuation point as clicks on the ground there
// would send them; the mission's success ends the game with the outro: the
// closing words are passed with space, the credits with Escape.
constexpr u32 FINAL_ESCAPE_TURN = 140;
constexpr s16 EVACUATION_X = 12288, EVACUATION_Z = 16384;
int final_orders_sent = 0;
u32 final_mission_turns = 0;
bool final_words_passed = false, final_credits_shown = false, final_escaped = false;

// With the thermal view wanted, the player switches it on once the orders
// are given, and on again whenever it has gone off, until the mission ends.
bool final_thermal = false;
bool thermal_at_mission_end = false, thermal_in_outro = false;
int credits_palette = -1;  // at the credits: 0 the mission's colours, 3 the thermal ones, -1 neither

void final_orders()
{
    Packet *k = &packets[local_player_no % PLAYERS_LIMIT];
    if (ingame.DisplayMode == DpM_ENGINEPLY && current_map != FX_OUTRO_MAP && final_orders_sent < 4) {
        const u32 agent = players[local_player_no % PLAYERS_LIMIT].Agents[final_orders_sent];
        build_packet(k, PAct_AGENT_GOTO_GND_PT_ABS, (u16)agent, EVACUATION_X, 0,
            (s16)(EVACUATION_Z + 256 * final_orders_sent));
        final_orders_sent++;
    } else if (final_thermal && ingame.DisplayMode == DpM_ENGINEPLY && current_map != FX_OUTRO_MAP &&
        !(ingame.Flags & GamF_ThermalView)) {
        build_packet(k, PAct_THERMAL_TOGGLE, (u16)players[local_player_no % PLAYERS_LIMIT].Agents[0], 0, 0, 0);
    }
    process_packets();
}

// Which palette file, brightened as the game brightens it, the screen's
// palette is: 0 or 3, or -1.
int palette_shown()
{
    for (int id : {0, 3}) {
        std::ifstream in("qdata/pal" + std::to_string(id) + ".dat", std::ios::binary);
        std::vector<u8> pal(768);
        if (!in.read((char *)pal.data(), (std::streamsize)pal.size()) || display_palette == nullptr)
            continue;
        palette_apply_brightness(pal.data());
        if (std::memcmp(pal.data(), display_palette, pal.size()) == 0)
            return id;
    }
    return -1;
}

void final_on_sleep(s64)
{
    if (current_map != FX_OUTRO_MAP) {
        if (ingame.DisplayMode == DpM_ENGINEPLY)
            thermal_at_mission_end = (ingame.Flags & GamF_ThermalView) != 0;
        // Bounded: the walk takes about a hundred turns, the time limit
        // FX_FINAL_MISSION_TURNS.
        if (ingame.DisplayMode == DpM_ENGINEPLY && ++final_mission_turns > (u32)FX_FINAL_MISSION_TURNS + 200) {
            std::fprintf(stderr, "the mission did not end\n");
            _exit(3);
        }
        return;
    }
    dos_clock_ms_source = fake_clock;
    if (gameturn == 0 && !final_words_passed) {
        final_words_passed = true;
        lqKeyOn[KC_SPACE] = 1;
    }
    if (outro_credits_enabled)
        final_credits_shown = true;
    thermal_in_outro |= (ingame.Flags & GamF_ThermalView) != 0;
    if (gameturn == FINAL_ESCAPE_TURN - 1)
        credits_palette = palette_shown();
    if (gameturn == FINAL_ESCAPE_TURN && !final_escaped) {
        final_escaped = true;
        lqKeyOn[KC_ESCAPE] = 1;
    }
    if (gameturn > FINAL_ESCAPE_TURN + 50) {
        std::fprintf(stderr, "escape not seen\n");
        _exit(3);
    }
}

void final_check_at_exit()
{
    const Mission &m = mission_list[FX_FINAL_MISSION];
    const bool ok = final_orders_sent == 4 && m.Complete == 1 && final_words_passed && final_credits_shown
        && final_escaped && (!final_thermal || thermal_at_mission_end) && !thermal_in_outro && credits_palette == 0;
    std::fprintf(stderr, "orders %d complete %d words %d credits %d escaped %d\n", final_orders_sent,
        (int)m.Complete, (int)final_words_passed, (int)final_credits_shown, (int)final_escaped);
    std::fprintf(stderr, "thermal view wanted %d, on at the mission's end %d, on in the outro %d; credits palette %d\n",
        (int)final_thermal, (int)thermal_at_mission_end, (int)thermal_in_outro, credits_palette);
    std::fprintf(stderr, ok ? "FINAL MISSION CHECKS PASSED\n" : "FINAL MISSION CHECKS FAILED\n");
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

[[noreturn]] void play_final_mission(const std::string &dir, bool thermal = false)
{
    final_thermal = thermal;
    enter_installation(dir);
    game_sleep_until = final_on_sleep;
    game_turn_packets = final_orders;
    std::atexit(final_check_at_exit);
    std::vector<std::string> args = {"korvath", "-W", "-q", "-m", "0," + std::to_string(FX_FINAL_MISSION)};
    run_game_main(args);
    std::exit(0);
}

TEST(OutroSample, FinalCampaignMissionEndsInTheOutro)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("outro_final");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(play_final_mission(dir), ::testing::ExitedWithCode(0), "FINAL MISSION CHECKS PASSED");
    const std::string log = read_text_file(dir + "/error.log");
    SCOPED_TRACE(log);
    // The mission's own end started the outro, which ran to its end.
    const size_t start = log.find("init_outro: The game's end");
    const size_t end = log.find("init_outro: The credits ended by a key after " + std::to_string(FINAL_ESCAPE_TURN));
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    EXPECT_LT(start, end);
    EXPECT_EQ(log.find("Some files were not loaded"), std::string::npos);
    EXPECT_EQ(log.find("Error: "), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Won with the thermal view on, the game's end flies over the city in the
// mission's own colours: the outro starts with the thermal view off.
TEST(OutroSample, AWinWithTheThermalViewOnShowsTheCreditsInTheMissionsColours)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("outro_thermal");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(play_final_mission(dir, true), ::testing::ExitedWithCode(0), "FINAL MISSION CHECKS PASSED");
    std::filesystem::remove_all(dir);
}

} // namespace
