// The per-turn input around a mission's end, each case the whole program in a
// child process on the sample installation with keys given between turns:
// the end delay and its fade, the banner and its keys, the abort keys, and
// a chat turn left out of the recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>
#include <unistd.h>

#include "campaign.h"
#include "control.h"
#include "fx_install.h"
#include "fx_textarchive.h"
#include "game.h"
#include "ingame_input.h"
#include "gameloop.h"
#include "hud.h"
#include "keyboard.h"
#include "kv_process.h"
#include "lqkeyboard.h"
#include "packet_input.h"
#include "renderer.h"
#include "user_input.h"

namespace {

// One turn of the child: its number (from 1), and the keys to hold for the
// next turn; the trace line is written after it.
using Script = std::function<void(size_t turn)>;
Script script;
std::string trace_path;
size_t turn_limit = 400;
std::vector<std::string> trace;

void write_trace() { write_lines(trace_path, trace); }

// The keys the script held for the last turn; the game's own (a simulated
// key press) stay.
std::vector<u16> held;

void press_key(u16 key)
{
    lqKeyOn[key] = 1;
    held.push_back(key);
}

void on_turn(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY) {
        // The mission left for the menus (a network game's abort).
        if (!trace.empty()) {
            write_trace();
            _exit(0);
        }
        return;
    }
    trace.push_back(std::to_string(trace.size() + 1) + " state " + std::to_string((s16)ingame.CurrentMissionState)
        + " countdown " + std::to_string(ingame.MissionEndCountdown) + " bright " + std::to_string(momentary_brightness)
        + " ticker " + scrollinfo_text + " status " + mission_status_text);
    for (u16 key : held)
        lqKeyOn[key] = 0;
    held.clear();
    script(trace.size());
    if (trace.size() >= turn_limit) {
        write_trace();
        _exit(0);
    }
}

void at_exit()
{
    write_trace();
    _exit(0);
}

[[noreturn]] void run_game(const std::string &dir, std::vector<std::string> extra)
{
    enter_installation(dir);
    game_sleep_until = on_turn;
    std::atexit(at_exit);
    std::vector<std::string> args = {"korvath", "-W", "-q", "-m", "0,1", "-l", "p"};
    args.insert(args.end(), extra.begin(), extra.end());
    run_game_main(args);
    _exit(0);
}

class MissionEndInput : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "fast");
        dir = make_temp_dir("mission_end_input");
        ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
        turn_limit = 400;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::vector<std::string> run(const Script &s, std::vector<std::string> extra = {})
    {
        script = s;
        trace_path = dir + "/trace.txt";
        EXPECT_EXIT(run_game(dir, extra), ::testing::ExitedWithCode(0), "");
        return read_lines(trace_path);
    }
    std::string log() const { return read_text_file(dir + "/error.log"); }
};

int field(const std::string &line, const char *name)
{
    const size_t at = line.find(name);
    return (at == std::string::npos) ? -9999 : std::atoi(line.c_str() + at + std::strlen(name));
}

// The first turn whose line holds the state.
size_t first_turn_with_state(const std::vector<std::string> &t, int state)
{
    for (size_t i = 0; i < t.size(); i++)
        if (field(t[i], " state ") == state)
            return i + 1;
    return 0;
}

void press_with(u16 key, u8 mods)
{
    press_key(key);
    if (mods & KMod_SHIFT)
        press_key(KC_LSHIFT);
    if (mods & KMod_CONTROL)
        press_key(KC_LCONTROL);
    if (mods & KMod_ALT)
        press_key(KC_LALT);
}

// The camera follows the guard of the level's script until turn 16, and the
// user's orders and cheat keys wait for it: keys are given from turn T0.
constexpr size_t T0 = 17;

// A single mission from the command line turns the cheat keys on; these
// runs turn them off at the first turn.
void no_cheats(size_t turn)
{
    if (turn == 1)
        ingame.UserFlags &= ~UsrF_Cheats;
}

// Cheats on and the mission's end delay set, at the first turn.
void cheats_and_delay(size_t turn, u16 wait)
{
    if (turn != 1)
        return;
    ingame.UserFlags |= UsrF_Cheats;
    mission_list[ingame.CurrentMission].WaitToFade = wait;
}

TEST_F(MissionEndInput, EndDelayOf48TurnsFadesDuringItsLast29)
{
    const std::vector<std::string> t = run([](size_t turn) {
        cheats_and_delay(turn, MisWtF_ON_SUCCESS | 48);
        if (turn == T0 + 3)
            press_with(KC_C, KMod_ALT);  // the mission counts as succeeded
    });
    const size_t won = first_turn_with_state(t, 1);
    ASSERT_GT(won, 0u) << t.back();
    EXPECT_EQ(field(t[won - 1], " countdown "), 47) << "set to 48 and counted once in the turn";
    // Turns won .. won + 46 show 47 down to 1; the mission ends in the next,
    // the 48th turn after its success.
    EXPECT_EQ(t.size(), won + 46) << t.back();
    EXPECT_EQ(field(t.back(), " countdown "), 1);
    // The picture darkens by 2 a turn in the countdown's last 29 turns.
    const int before = field(t[won - 1], " bright ");
    int steps = 0;
    for (size_t i = won; i < t.size(); i++)
        if (field(t[i], " bright ") < field(t[i - 1], " bright "))
            steps++;
    EXPECT_GE(steps, 27);
    EXPECT_LE(steps, 29);
    EXPECT_LT(field(t.back(), " bright "), before - 40);
    // The banner: "<638> <636> <639> <632> hh:mm:ss" in the sample's words,
    // upper-cased.
    const std::string banner = t.back().substr(t.back().find(" status ") + 8);
    EXPECT_TRUE(std::regex_match(banner, std::regex("MISSION SUCCEEDED IN A TIME OF 00:[0-5][0-9]:[0-5][0-9]")))
        << banner;
}

// Mission 1 waits for the player: without orders it is still undecided
// hundreds of turns in (it used to end by a timer some fifty turns in).
TEST_F(MissionEndInput, MissionOneWaitsForThePlayer)
{
    turn_limit = 300;
    const std::vector<std::string> t = run(no_cheats);
    ASSERT_EQ(t.size(), 300u) << "the mission ended: " << t.back();
    for (const std::string &l : t)
        ASSERT_EQ(field(l, " state "), 0) << l;
    // The ticker names the objective in words, the sample's own.
    EXPECT_NE(t.back().find(std::string(" ticker ") + fx_sample_objective_text(FX_SAMPLE_OBJ_TEXT_EVACUATE) + " status "),
        std::string::npos) << t.back();
}

TEST_F(MissionEndInput, NetworkGameShowsNoBannerAndStartsNoCountdown)
{
    turn_limit = T0 + 40;
    const std::vector<std::string> t = run([](size_t turn) {
        cheats_and_delay(turn, MisWtF_ON_SUCCESS | 5);
        if (turn == 2)
            in_network_game = 1;
        if (turn == T0 + 3)
            press_with(KC_C, KMod_ALT);
    });
    ASSERT_EQ(t.size(), T0 + 40) << "the mission did not end";
    EXPECT_GT(first_turn_with_state(t, 1), 0u);
    for (const std::string &l : t) {
        EXPECT_EQ(field(l, " countdown "), 0) << l;
        EXPECT_EQ(l.find(" status ") + 8, l.size()) << "no banner text: " << l;
    }
}

TEST_F(MissionEndInput, AfterAFailureEnterRestartsAndEscapeEnds)
{
    // Enter after the failure restarts the mission: its state goes back to
    // running and the game goes on.
    turn_limit = T0 + 30;
    std::vector<std::string> t = run([](size_t turn) {
        cheats_and_delay(turn, 0);
        if (turn == T0 + 3)
            press_with(KC_F, KMod_ALT);
        if (turn == T0 + 6)
            press_with(KC_RETURN, 0);
    });
    const size_t failed = first_turn_with_state(t, -1);
    ASSERT_GT(failed, 0u);
    ASSERT_EQ(t.size(), T0 + 30);
    EXPECT_EQ(field(t[T0 + 9], " state "), 0) << "restarted: " << t[T0 + 9];
    // Escape ends it the next turn.
    turn_limit = 400;
    t = run([](size_t turn) {
        cheats_and_delay(turn, 0);
        if (turn == T0 + 3)
            press_with(KC_F, KMod_ALT);
        if (turn == T0 + 6)
            press_with(KC_ESCAPE, 0);
    });
    EXPECT_EQ(t.size(), T0 + 6) << "the mission ended in the next turn: " << t.back();
}

TEST_F(MissionEndInput, SuccessBannerConfirmedWithSpaceEndsTheMission)
{
    const std::vector<std::string> t = run([](size_t turn) {
        cheats_and_delay(turn, 0);
        if (turn == T0 + 3)
            press_with(KC_C, KMod_ALT);
        if (turn == T0 + 8)
            press_with(KC_SPACE, KMod_SHIFT);
    });
    EXPECT_EQ(t.size(), T0 + 8) << "the mission ended in the next turn: " << t.back();
}

TEST_F(MissionEndInput, ShiftEscapeAbortsOnlyWithCheatsOrInNetworkGames)
{
    // Without cheats in a single game: nothing, the mission runs to its end.
    std::vector<std::string> t = run([](size_t turn) {
        no_cheats(turn);
        if (turn == T0 + 3)
            press_with(KC_ESCAPE, KMod_SHIFT);
    });
    EXPECT_GT(t.size(), 60u);
    EXPECT_EQ(log().find("MISSN_ABORT"), std::string::npos);
    // With cheats the critical action prompt asks; Y confirms and the
    // mission is aborted.
    t = run([](size_t turn) {
        cheats_and_delay(turn, 0);
        if (turn == T0 + 3)
            press_with(KC_ESCAPE, KMod_SHIFT);
        if (turn == T0 + 5)
            press_with(KC_Y, 0);
    });
    EXPECT_LT(t.size(), T0 + 10);
    EXPECT_NE(log().find("process_packet: Player 0 packet MISSN_ABORT"), std::string::npos) << log();
    // N refuses.
    turn_limit = T0 + 20;
    t = run([](size_t turn) {
        cheats_and_delay(turn, 0);
        if (turn == T0 + 3)
            press_with(KC_ESCAPE, KMod_SHIFT);
        if (turn == T0 + 5)
            press_with(KC_N, 0);
    });
    EXPECT_EQ(log().find("MISSN_ABORT"), std::string::npos);
    // In a network game it aborts without asking.
    t = run([](size_t turn) {
        if (turn == 2)
            in_network_game = 1;
        if (turn == T0 + 3)
            press_with(KC_ESCAPE, KMod_SHIFT);
    });
    EXPECT_NE(log().find("process_packet: Player 0 packet MISSN_ABORT"), std::string::npos) << log();
}

TEST_F(MissionEndInput, CtrlEscapeEndsTheGameOnlyWithCheats)
{
    std::vector<std::string> t = run([](size_t turn) {
        no_cheats(turn);
        if (turn == T0 + 3)
            press_with(KC_ESCAPE, KMod_CONTROL);
    });
    EXPECT_GT(t.size(), 60u) << "without cheats the mission runs to its end";
    t = run([](size_t turn) {
        cheats_and_delay(turn, 0);
        if (turn == T0 + 3)
            press_with(KC_ESCAPE, KMod_CONTROL);
    });
    EXPECT_EQ(t.size(), T0 + 4) << "the game ends with the next turn";
}

TEST_F(MissionEndInput, ChatTurnsAreNotRecorded)
{
    // The mission is won by the cheat key and runs to its end, so that the
    // recording is closed.
    auto recorded_bytes = [&](bool chat) {
        std::filesystem::remove_all(dir + "/user/korvath/qdata/savegame");
        run([chat](size_t turn) {
            if (chat && turn >= T0 + 3 && turn < T0 + 8)
                players[local_player_no].PanelMode[mouser] = PANEL_STATE_CHAT;
            else
                players[local_player_no].PanelMode[mouser] = 0;
            if (turn == T0 + 12)
                press_with(KC_C, KMod_ALT);
        }, {"-r"});
        return std::filesystem::file_size(dir + "/user/korvath/qdata/savegame/rc00m001.s01");
    };
    const auto plain = recorded_bytes(false);
    const auto chat = recorded_bytes(true);
    ASSERT_GT(plain, chat) << "the chat turns were left out";
    EXPECT_EQ(plain - chat, 5u * 4u) << "five turns of a slot without an order: its code and the seed";
}

} // namespace
