// The turn clock: pacing, the person-timer rate and frame skip.
#include <gtest/gtest.h>

#include "game.h"
#include "gameloop.h"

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

TEST_F(TurnClock, FiftiesPerGameturnFromTurnsOfTheLastTick)
{
    struct Case {
        u32 turns;
        u8 network;
        u16 expected;
    } cases[] = {
        {1, 0, 400}, {2, 0, 400}, {3, 0, 266}, {0, 0, 50}, {8, 0, 100}, {2, 1, 80}, {0, 1, 80},
    };
    for (const Case &c : cases) {
        SetUp();
        in_network_game = c.network;
        fake_now = 100000;
        update_tick_time();  // start of a tick
        gameturn += c.turns;
        fake_now += 100;  // the next tick
        update_tick_time();
        EXPECT_EQ(fifties_per_gameturn, c.expected) << "turns " << c.turns << " network " << (int)c.network;
    }
}

TEST_F(TurnClock, RateIsKeptWithinATick)
{
    update_tick_time();
    gameturn += 3;
    fake_now += 100;
    update_tick_time();
    ASSERT_EQ(fifties_per_gameturn, 266);
    gameturn += 5;
    fake_now += 50;  // same tick: the turns of the last completed tick still count
    update_tick_time();
    EXPECT_EQ(fifties_per_gameturn, 266);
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

}  // namespace
