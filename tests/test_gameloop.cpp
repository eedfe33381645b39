// The turn clock: pacing, the person-timer rate and frame skip.
#include <gtest/gtest.h>

#include <vector>

#include "display.h"
#include "game.h"
#include "thing_process.h"
#include "lqpalette.h"
#include "control.h"
#include "gameloop.h"
#include "kv_log_env.h"
#include "lqlog.h"
#include "window_test_env.h"

namespace {

s64 fake_now;
s64 slept_until;
int sleeps;

s64 fake_clock() { return fake_now; }
void fake_sleep_until(s64 target)
{
    slept_until = target;
    sleeps++;
    if (target > fake_now)
        fake_now = target;
}

struct TurnClock : ::testing::Test {
    void SetUp() override
    {
        game_clock = fake_clock;
        game_sleep_until = fake_sleep_until;
        fake_now = 100000;
        last_loop_time = fake_now;
        slept_until = -1;
        sleeps = 0;
        frameskip = 0;
        game_num_fps = 16;
        in_network_game = 0;
        gameturn = 0;
        prev_gameturn = 0;
        prev_tick_time = 0;
        turns_delta = 0;
    }
};

TEST_F(TurnClock, KeepsA62msRhythmWhileTheTurnsKeepUp)
{
    fake_now += 20;  // a turn that took 20 ms
    EXPECT_EQ(wait_next_gameturn(), 100062);
    EXPECT_EQ(slept_until, 100062);
    fake_now += 30;
    EXPECT_EQ(wait_next_gameturn(), 100124);
}

TEST_F(TurnClock, SlowTurnAimsAtNowAndDoesNotCatchUp)
{
    fake_now += 200;  // a turn of 200 ms
    EXPECT_EQ(wait_next_gameturn(), 100200);
    // The next turn is paced from the late time, not from the lost ones.
    fake_now += 10;
    EXPECT_EQ(wait_next_gameturn(), 100262);
}

TEST_F(TurnClock, ClockJumpingBackwardsResynchronises)
{
    fake_now -= 1000;
    EXPECT_EQ(wait_next_gameturn(), fake_now);
    EXPECT_EQ(last_loop_time, fake_now);
}

TEST_F(TurnClock, TargetExactlyOnePeriodAheadIsKept)
{
    // now + period is still allowed; only a target beyond it resets.
    last_loop_time = fake_now;
    EXPECT_EQ(wait_next_gameturn(), 100062);
    last_loop_time = fake_now + 1;
    EXPECT_EQ(wait_next_gameturn(), fake_now);
}

TEST_F(TurnClock, FrameSkipRemovesTheWait)
{
    frameskip = 3;
    fake_now += 5;
    EXPECT_EQ(wait_next_gameturn(), 100005);
    EXPECT_EQ(fake_now, 100005);
}

// The rate is 800 over the turns of the last 100 ms tick of turn time (at
// most 400; 80 in a network game), whatever the wall clock does: a stalled,
// a jumping or a steady clock give the same rates turn for turn, and within
// a tick the rate of the last completed tick holds.
TEST_F(TurnClock, FiftiesPerGameturnFollowTheTurnsNotTheWallClock)
{
    struct Case {
        u16 fps;
        u8 network;
        std::vector<u16> expected;  // after turns 1..8
    } cases[] = {
        {16, 0, {50, 400, 400, 400, 400, 400, 400, 400}},
        {40, 0, {50, 50, 50, 200, 200, 200, 200, 200}},
        {30, 0, {50, 50, 50, 200, 200, 200, 266, 266}},
        {16, 1, {80, 80, 80, 80, 80, 80, 80, 80}},
    };
    for (const Case &c : cases) {
        for (int clock = 0; clock < 3; clock++) {
            SCOPED_TRACE(testing::Message() << c.fps << " turns/s, network " << (int)c.network << ", clock " << clock);
            SetUp();
            game_num_fps = c.fps;
            in_network_game = c.network;
            update_tick_time();
            std::vector<u16> rates;
            for (int t = 0; t < 8; t++) {
                gameturn++;
                fake_now += clock == 0 ? 0 : clock == 1 ? 1000 * t : 62;
                update_tick_time();
                rates.push_back(fifties_per_gameturn);
            }
            EXPECT_EQ(rates, c.expected);
        }
    }
}

TEST(FrameSkip, IncreaseDecreaseAndClip)
{
    struct Case {
        s16 from;
        bool increase;
        s16 expected;
    } cases[] = {
        {0, true, 1},    {1, true, 2},   {2, true, 4},    {15, true, 17},  {16, true, 21},
        {511, true, 512}, {512, true, 512}, {1, false, 0}, {0, false, 0},  {2, false, 1},
        {3, false, 1},   {16, false, 14}, {17, false, 13}, {512, false, 384},
    };
    for (const Case &c : cases) {
        frameskip = c.from;
        if (c.increase)
            frameskip_increase();
        else
            frameskip_decrease();
        EXPECT_EQ(frameskip, c.expected) << c.from << (c.increase ? " up" : " down");
    }
    frameskip = 0;
}

TEST(RenderClock, TurnAndFrameSteps)
{
    render_clock_set_turn(0x1234567);
    EXPECT_EQ(render_anim_turn, 0x234567 << 8);
    u32 drawn = drawturn;
    render_clock_next_frame(256);
    EXPECT_EQ(drawturn, drawn + 1);
    EXPECT_EQ(render_anim_turn, (0x234567 << 8) + 256);
}

TEST(SkipRedraw, OnlyEvery16thTurnWithTheFlag)
{
    ingame.Flags = 0;
    gameturn = 5;
    EXPECT_FALSE(skip_redraw_this_turn());
    ingame.Flags = GamF_SkipDraw16;
    EXPECT_TRUE(skip_redraw_this_turn());
    gameturn = 32;
    EXPECT_FALSE(skip_redraw_this_turn());
    ingame.Flags = 0;
    gameturn = 0;
}

TEST(DrawGame, ModesWithoutAScreenLogOneLinePerFrame)
{
    struct Case {
        u16 mode;
        bool logged;
    } cases[] = {
        {DpM_TRANSITION, false}, {DpM_ENGINEPLY, false}, {DpM_MENUS, false}, {DpM_UNKN_3A, false},
        {DpM_UNKN_3B, true}, {0, true}, {57, true},
    };
    for (const Case &c : cases) {
        ingame.DisplayMode = c.mode;
        u32 drawn = drawturn;
        s32 anim = render_anim_turn;
        size_t mark = log_mark();
        draw_game();
        std::string line = "KRVN: draw_game: DisplayMode " + std::to_string(c.mode) + " empty\n\n";
        std::string logged = log_since(mark);
        EXPECT_EQ(logged.find(line) != std::string::npos, c.logged) << c.mode << ": " << logged;
        if (c.logged) {
            EXPECT_EQ(logged.find("KRVN", logged.find(line) + 1), std::string::npos) << "one line only";
        }
        EXPECT_EQ(drawturn, drawn + 1);
        EXPECT_EQ(render_anim_turn, anim + 256);
    }
    ingame.DisplayMode = 0;
}

// Whole turns of the loop outside a mission, on a small screen, with the
// fake clock: how often a run of turns waits, and where the waits aim.
struct LoopTurns : TurnClock {
    u8 wscreen[320 * 200];
    void SetUp() override
    {
        TurnClock::SetUp();
        window_test_reset();
        lqDisplay.WScreen = wscreen;
        u8 pal[768] = {};
        u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
        ASSERT_NE(mode, 0);
        ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal), 1);
    }
    void TearDown() override
    {
        LqScreenReset();
        lqDisplay.WScreen = nullptr;
        ingame.DisplayMode = 0;
        ingame.Flags = 0;
        gameturn = 0;
    }
};

TEST_F(LoopTurns, EveryTurnWaitsOnceForItsSlot)
{
    struct Case {
        u16 mode;
        u32 flags;
        int waits;  // in 32 turns
    } cases[] = {
        {DpM_MENUS, 0, 32},
        {DpM_MENUS, GamF_SkipDraw16, 32},  // the menus always present
        {DpM_UNKN_3A, 0, 32},
        {DpM_UNKN_3A, GamF_SkipDraw16, 2},  // only turns 0 and 16
    };
    for (const Case &c : cases) {
        TurnClock::SetUp();
        ingame.DisplayMode = c.mode;
        ingame.Flags = c.flags;
        active_flags_general_unkn01 = c.flags;
        for (int turn = 0; turn < 32; turn++)
            game_process_turn();
        EXPECT_EQ(gameturn, 32u);
        EXPECT_EQ(sleeps, c.waits) << c.mode << " flags " << c.flags;
        EXPECT_EQ(slept_until, 100000 + 62 * c.waits) << c.mode << " flags " << c.flags;
    }
}

int world_turns, packet_turns;
void count_world() { world_turns++; }
void count_packets() { packet_turns++; }

TEST_F(LoopTurns, WorldAndPacketsRunByDisplayMode)
{
    struct Case {
        u16 mode;
        bool world;
        bool packets;
    } cases[] = {
        {DpM_ENGINEPLY, true, true}, {DpM_TRANSITION, true, true}, {DpM_UNKN_3B, true, true},
        {DpM_MENUS, false, false},   {DpM_UNKN_3A, false, true},   {0, false, true},
    };
    game_turn_world = count_world;
    game_turn_packets = count_packets;
    for (const Case &c : cases) {
        ingame.DisplayMode = c.mode;
        world_turns = packet_turns = 0;
        game_process_turn();
        game_process_turn();
        EXPECT_EQ(world_turns, c.world ? 2 : 0) << "mode " << c.mode;
        EXPECT_EQ(packet_turns, c.packets ? 2 : 0) << "mode " << c.mode;
    }
    game_turn_world = process_things;
    game_turn_packets = process_packets;
}

TEST_F(LoopTurns, ThermalViewChangeSetsTheDisplayPaletteAgain)
{
    std::vector<u8> shown(768), pal(768), now(768);
    for (int i = 0; i < 768; i++) {
        pal[i] = (u8)(i % 64);
        shown[i] = (u8)(63 - i % 64);
    }
    display_palette = pal.data();
    ingame.DisplayMode = DpM_MENUS;
    struct Case {
        u32 flags, before;
        bool set;
    } cases[] = {
        {GamF_ThermalView, 0, true},
        {0, GamF_ThermalView, true},
        {GamF_ThermalView, GamF_ThermalView, false},
        {GamF_SkipDraw16, 0, false},  // another bit changing does not count
    };
    for (const Case &c : cases) {
        ASSERT_EQ(LqPaletteSet(shown.data()), 1);
        ingame.Flags = c.flags;
        active_flags_general_unkn01 = c.before;
        game_process_turn();
        ASSERT_EQ(LqPaletteGet(now.data()), 1);
        EXPECT_EQ(now == pal, c.set) << "flags " << c.flags << " before " << c.before;
        EXPECT_EQ(active_flags_general_unkn01, c.flags);
    }
    display_palette = nullptr;
}

TEST_F(LoopTurns, WindowIsCopiedOncePerTurnThatChangedThePicture)
{
    // The idle presentation runs in every pump and the turn presents again
    // at its end: a turn that drew something new is copied once, a turn that
    // left the picture as it was is not copied at all.
    ASSERT_EQ(screen_idle_update_initialize(), 1);
    for (u16 mode : {DpM_TRANSITION, DpM_MENUS}) {
        ingame.DisplayMode = mode;
        game_process_turn();
        game_process_turn();
        u32 before = LqIScreenPresentCount();
        for (int turn = 0; turn < 8; turn++)
            game_process_turn();
        EXPECT_EQ(LqIScreenPresentCount() - before, 0u) << mode;
        if (mode == DpM_MENUS)
            continue;  // the menus draw the same screen every turn
        before = LqIScreenPresentCount();
        for (int turn = 0; turn < 8; turn++) {
            wscreen[100 + turn] = (u8)(turn + 1);
            game_process_turn();
        }
        EXPECT_EQ(LqIScreenPresentCount() - before, 8u) << mode;
    }
    for (auto &h : lqIdleHandlers)
        h = nullptr;
}

}  // namespace

::testing::Environment *const gameloop_env = add_temp_dir_log_env("gameloop");
