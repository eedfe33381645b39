// The bat-and-ball game on the billboard: its timings, bricks, bonuses,
// lives, the win and its reward, the zone test over the map's things, the
// drawing kept inside its 96 x 64 area (goldens of our own with a guard band
// around the area) and no allocation while it plays.
#include "thing_world_fixture.h"

#include <cstring>
#include <vector>

#include "alloc_count.h"
#include "bat.h"
#include "display.h"
#include "engintxtr.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "golden.h"
#include "lqkeyboard.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "people.h"
#include "sound.h"


namespace {

constexpr u8 GUARD = 0xEE;
constexpr s32 AREA_X = 64, AREA_Y = 160;

bool zone_open = true;
TqBool zone_stand_in() { return zone_open; }
std::vector<s16> samples;
SampleInfo *record_sample(s16, s16 sample, u16, u16, u16, s8, u8)
{
    samples.push_back(sample);
    return nullptr;
}

class Bat : public ThingWorld {
protected:
    std::vector<u8> page = std::vector<u8>(TEXTURE_PAGE_SIZE, GUARD);
    std::vector<u8> palette = std::vector<u8>(LQ_PALETTE_SIZE);
    u8 *kept_page = nullptr;

    void SetUp() override
    {
        ThingWorld::SetUp();
        kept_page = vec_tmap[4];
        vec_tmap[4] = page.data();
        const FxPalette pal = fx_make_sample_palette();
        const FxBytes tables = fx_colour_tables(pal);
        std::memcpy(&pixmap, tables.data(), sizeof(pixmap));
        for (int i = 0; i < 256; i++) {
            palette[3 * i] = pal[i].r;
            palette[3 * i + 1] = pal[i].g;
            palette[3 * i + 2] = pal[i].b;
        }
        display_palette = palette.data();
        setup_color_lookups();
        bat_zone_test_fn = zone_stand_in;
        bat_play_sample_fn = record_sample;
        zone_open = true;
        samples.clear();
        lqDisplay.GraphicsScreenWidth = 640;
        lqDisplay.MouseX = 320;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        BAT_unknsub_20(0, 0, 0, 0, nullptr);
    }
    void TearDown() override
    {
        vec_tmap[4] = kept_page;
        display_palette = nullptr;
        bat_zone_test_fn = BAT_unknsub_27;
        bat_play_sample_fn = play_sample_using_heap;
        ThingWorld::TearDown();
    }

    u8 at(s32 x, s32 y) const { return page[(size_t)(AREA_Y + y) * 256 + AREA_X + x]; }
    // Bytes of the page outside the game's area that the game changed.
    size_t outside_touched() const
    {
        size_t n = 0;
        for (s32 y = 0; y < 256; y++)
            for (s32 x = 0; x < 256; x++) {
                const bool inside = x >= AREA_X && x < AREA_X + BAT_WIDTH && y >= AREA_Y && y < AREA_Y + BAT_HEIGHT;
                n += !inside && page[(size_t)y * 256 + x] != GUARD;
            }
        return n;
    }
    // Pixels of the area's rows y0..y1 that are not background.
    size_t inked(s32 y0, s32 y1) const
    {
        size_t n = 0;
        for (s32 y = y0; y <= y1; y++)
            for (s32 x = 0; x < BAT_WIDTH; x++)
                n += at(x, y) != 0;
        return n;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            BAT_play();
    }
    // A level in play with its bricks, no balls.
    void playing(s32 level)
    {
        BAT_start_new_game();
        BAT_levelno = level;
        BAT_bricks_load(level);
        BAT_reset_free_balls();
        BAT_state = BAT_PLAYING;
    }
};

TEST_F(Bat, IntroCreatesTheFirstBallAt60AndItMovesOncePlayBegins)
{
    BAT_play();
    ASSERT_EQ(BAT_state, BAT_INTRO) << "an agent in the zone starts a game";
    EXPECT_EQ(BAT_level_intro_timer, 90);
    EXPECT_EQ(BAT_num_lives, 2);
    EXPECT_EQ(BAT_levelno, 1);
    for (int f = 1; f <= 29; f++)
        BAT_play();
    EXPECT_EQ(BAT_balls_count(), 0) << "no ball before the timer reaches 60";
    EXPECT_GE(inked(52, 56), 20u) << "ENTERING LEVEL : 1";
    BAT_play();
    EXPECT_EQ(BAT_level_intro_timer, 60);
    ASSERT_EQ(BAT_balls_count(), 1);
    EXPECT_EQ(BAT_balls_head->X, 48 * 256);
    EXPECT_EQ(BAT_balls_head->Y, 49 * 256);
    EXPECT_EQ(BAT_bricks_remain, 48) << "level 1's four rows";
    for (int f = 31; f <= 89; f++)
        BAT_play();
    EXPECT_EQ(BAT_state, BAT_INTRO);
    EXPECT_EQ(BAT_balls_head->Y, 49 * 256) << "the ball waits through the intro";
    BAT_play();
    EXPECT_EQ(BAT_state, BAT_PLAYING) << "the 90th frame ends the intro";
    EXPECT_EQ(BAT_balls_head->Y, 49 * 256);
    BAT_play();
    EXPECT_GT(BAT_balls_head->Y, 49 * 256) << "the ball falls in the first frame of play";
    EXPECT_EQ(outside_touched(), 0u);
}

// The last ball lost with no spare life: "BAD LUCK!" for 30 frames, then
// "GAME OVER" for 100, then level 1 again; with a spare life a new ball comes
// at lost timer 40 and play goes on at 0.
TEST_F(Bat, LostLastBallShowsBadLuckThenGameOverThenANewGame)
{
    struct Case {
        const char *Name;
        s32 Lives;
    } cases[] = {{"no spare life", 0}, {"one spare life", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        playing(3);
        BAT_num_lives = c.Lives;
        samples.clear();
        BAT_play();
        ASSERT_EQ(BAT_state, BAT_BALL_LOST);
        EXPECT_EQ(samples, std::vector<s16>{73});
        int bad_luck = 0;
        for (int f = 0; f < 200 && BAT_state == BAT_BALL_LOST; f++) {
            BAT_play();
            bad_luck++;
            EXPECT_GE(inked(52, 56), 20u) << "the message at frame " << f;
        }
        if (c.Lives == 0) {
            EXPECT_EQ(bad_luck, 30);
            ASSERT_EQ(BAT_state, BAT_GAME_OVER);
            int game_over = 0;
            for (int f = 0; f < 200 && BAT_state == BAT_GAME_OVER; f++) {
                BAT_play();
                game_over++;
            }
            EXPECT_EQ(game_over, 100);
            EXPECT_EQ(BAT_state, BAT_INTRO);
            EXPECT_EQ(BAT_levelno, 1);
            EXPECT_EQ(BAT_num_lives, 2);
            EXPECT_EQ(BAT_score, 0);
        } else {
            EXPECT_EQ(bad_luck, 80);
            EXPECT_EQ(BAT_state, BAT_PLAYING);
            EXPECT_EQ(BAT_num_lives, 0);
            EXPECT_EQ(BAT_balls_count(), 1) << "the new ball of lost timer 40";
        }
    }
    EXPECT_EQ(outside_touched(), 0u);
}

// Bonuses caught at the paddle, one ball in play.
TEST_F(Bat, CaughtBonusesTakeEffect)
{
    struct Case {
        s32 Kind;
        s32 Balls, Lives, Target, Timer, Remain;
        s32 SpeedDivisor;
    } cases[] = {
        {BAT_BONUS_WIDE, 1, 2, 11 * 256, 163, 48, 1},
        {BAT_BONUS_THIN, 1, 2, 4 * 256, 163, 48, 1},
        {BAT_BONUS_SLOW, 1, 2, 6 * 256, 0, 48, 4},
        {BAT_BONUS_DOUBLE, 2, 2, 6 * 256, 0, 48, 1},
        {BAT_BONUS_QUAD, 4, 2, 6 * 256, 0, 48, 1},
        {BAT_BONUS_LIFE, 1, 3, 6 * 256, 0, 48, 1},
        {BAT_BONUS_NEXT, 1, 2, 6 * 256, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Kind);
        BAT_unknsub_20(0, 0, 0, 0, nullptr);
        playing(1);
        BatBall *b = new_ball();
        ASSERT_NE(b, nullptr);
        b->X = 20 * 256, b->Y = 40 * 256, b->VX = 4096, b->VY = -8192;
        ASSERT_NE(BAT_bonus_add(c.Kind, BAT_paddle_x * 256, 15104, 0), nullptr);
        breakout_play_sub1();
        EXPECT_EQ(BAT_bonuses_count(), 0) << "caught";
        EXPECT_EQ(BAT_balls_count(), c.Balls);
        EXPECT_EQ(BAT_num_lives, c.Lives);
        EXPECT_EQ(BAT_paddle_target_half_width, c.Target);
        EXPECT_EQ(BAT_bonus_timer, c.Timer);
        EXPECT_EQ(BAT_bricks_remain, c.Remain);
        EXPECT_EQ(b->VX, 4096 / c.SpeedDivisor);
        EXPECT_EQ(b->VY, -8192 / c.SpeedDivisor);
    }
    // Beside the paddle a bonus falls on and is lost at the bottom.
    BAT_bonus_add(BAT_BONUS_LIFE, (BAT_paddle_x + 20) * 256, 15104, 300);
    samples.clear();
    breakout_play_sub1();
    breakout_play_sub1();
    EXPECT_EQ(BAT_bonuses_count(), 1);
    EXPECT_EQ(samples, (std::vector<s16>{71, 71})) << "the falling life plays its sample";
    breakout_play_sub1();
    EXPECT_EQ(BAT_bonuses_count(), 0);
    EXPECT_EQ(BAT_num_lives, 2);
}

// The paddle widens to 11 pixels in 43 frames after a "W"; 164 frames after
// the catch it narrows, back to 6 pixels 36 frames later.
TEST_F(Bat, WideBonusTimings)
{
    playing(1);
    BAT_bonus_add(BAT_BONUS_WIDE, BAT_paddle_x * 256, 15104, 0);
    std::vector<s32> widths;  // the animated half-width after each frame
    for (int f = 0; f < 260; f++) {
        breakout_play_sub1();
        widths.push_back(BAT_paddle_anim_half_width);
    }
    auto first = [&](size_t from, auto pred) {
        while (from < widths.size() && !pred(widths[from]))
            from++;
        return from;
    };
    const size_t wide = first(0, [](s32 w) { return w == 11 * 256; });
    EXPECT_EQ(wide + 1, 43u) << "frames to 11 pixels";
    const size_t back = first(wide, [](s32 w) { return w < 11 * 256; });
    EXPECT_EQ(back, 164u) << "the frame after the catch's 164th narrows";
    const size_t normal = first(back, [](s32 w) { return w == 6 * 256; });
    EXPECT_EQ(normal - back + 1, 36u) << "frames back to 6 pixels";
    EXPECT_EQ(BAT_paddle_half_width, 6);
}

// A ball falling onto a brick from above: the score, the brick and the
// sample by the brick's kind.
TEST_F(Bat, BrickHitsScoreByKind)
{
    struct Case {
        const char *Name;
        u8 Brick;
        s32 Score;
        u8 After;
        s32 RemainChange;
        s16 Sample;
    } cases[] = {
        {"one hit", 0x02, 30, BAT_BRICK_NONE, -1, 75},
        {"two hits", 0x12, 10, 0x02 | BAT_BRICK_HIT, 0, 72},
        {"unbreakable", BAT_BRICK_UNBREAKABLE, 0, BAT_BRICK_UNBREAKABLE | BAT_BRICK_HIT, 0, 74},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        playing(1);
        BAT_bricks_clear();
        BAT_bricks[5][4] = c.Brick;
        BAT_bricks_remain = 10;
        BAT_score = 100;
        BatBall *b = new_ball();
        const s32 top = 1024 * 5 + 1792;
        b->X = 4 * 2048 + 1024;
        b->Y = top - 256;
        b->VX = 0;
        b->VY = 512 * 256;
        samples.clear();
        BAT_unknsub_22();
        EXPECT_EQ(BAT_score, 100 + c.Score);
        EXPECT_EQ(BAT_bricks[5][4], c.After);
        EXPECT_EQ(BAT_bricks_remain, 10 + c.RemainChange);
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples[0], c.Sample);
        EXPECT_LT(b->VY, 0) << "the ball bounces back up";
    }
}

// The tenth level finished: the win message for 150 frames, one reward
// handed on to the turn's packet, then level 1 again and the won flag in the
// user settings. Frames change no agent: the reward order gives the skins at
// a turn. A network game hands it on alike: the order goes to every machine.
TEST_F(Bat, TenthLevelWonRewardsAgentsOnceThenLevelOneAgain)
{
    Player &pl = players[local_player_no];
    s16 agents[4];
    for (int i = 0; i < 4; i++) {
        agents[i] = make_thing(TT_PERSON, 1, 16384 + 256 * i, 16384);
        pl.Agents[i] = (u32)agents[i];
    }
    playable_agents = 4;
    set_person_mod_skin_level(&things[agents[2]], 3);
    for (int network = 0; network < 2; network++) {
        SCOPED_TRACE(network ? "network game" : "single player");
        in_network_game = (u8)network;
        for (int i = 0; i < 4; i++)
            if (i != 2)
                set_person_mod_skin_level(&things[agents[i]], 0);
        ingame.UserFlags = 0;
        playing(10);
        BAT_bricks_remain = 0;
        const u32 seed = lqSeed;
        BAT_play();
        ASSERT_EQ(BAT_state, BAT_WON);
        EXPECT_EQ(BAT_game_won_timer, 150);
        EXPECT_TRUE(BAT_take_reward()) << "one reward";
        EXPECT_FALSE(BAT_take_reward());
        BAT_play();
        int frames_won = 1;
        while (BAT_state == BAT_WON && frames_won < 400) {
            BAT_play();
            frames_won++;
            EXPECT_GE(inked(10, 20), 100u);
        }
        EXPECT_FALSE(BAT_take_reward()) << "the later frames of the win add none";
        EXPECT_EQ(lqSeed, seed) << "the frames draw nothing from the game's generator";
        EXPECT_EQ(frames_won, 150);
        EXPECT_EQ(BAT_state, BAT_INTRO);
        EXPECT_EQ(BAT_levelno, 1);
        EXPECT_EQ(ingame.UserFlags & BAT_WON_USER_FLAG, BAT_WON_USER_FLAG);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(person_mod_skin_level(&things[agents[i]]), i == 2 ? 3 : 0) << "agent " << i;
    }
    in_network_game = 0;
}

// Leaving the zone at any time: idle, empty bricks, a cleared area, free
// pools.
TEST_F(Bat, LeavingTheZoneResetsToIdle)
{
    frames(40);
    ASSERT_EQ(BAT_state, BAT_INTRO);
    BAT_bonus_add(BAT_BONUS_WIDE, 2000, 2000, 100);
    ASSERT_GT(inked(0, 63), 0u);
    zone_open = false;
    BAT_play();
    EXPECT_EQ(BAT_state, BAT_IDLE);
    EXPECT_EQ(BAT_balls_count(), 0);
    EXPECT_EQ(BAT_bonuses_count(), 0);
    EXPECT_EQ(inked(0, 63), 0u);
    for (const auto &row : BAT_bricks)
        for (u8 b : row)
            EXPECT_EQ(b, BAT_BRICK_NONE);
    frames(5);
    EXPECT_EQ(BAT_state, BAT_IDLE) << "idle while nobody stands there";
}

// Balls at the edges, a bonus letter left of the area and texts far too long
// for it: nothing is written outside the 96 x 64 area.
TEST_F(Bat, DrawingStaysInsideTheArea)
{
    playing(1);
    for (s32 x : {0, 95 * 256, 24575})
        for (s32 y : {0, 63 * 256}) {
            BatBall *b = new_ball();
            ASSERT_NE(b, nullptr);
            b->X = x, b->Y = y;
        }
    BAT_bonus_add(BAT_BONUS_QUAD, 0, 0, 0);
    BAT_bonus_add(BAT_BONUS_LIFE, 24575, 16000, 0);
    BAT_num_lives = 30;
    BAT_score = -2000000000;
    frames(3);
    EXPECT_EQ(outside_touched(), 0u);
    BAT_print(-10, -3, "A LONG TEXT THAT RUNS FAR PAST THE RIGHT EDGE OF THE AREA", 1);
    BAT_print(50, 61, "BELOW", 1);
    BAT_state = BAT_INTRO;
    BAT_level_intro_timer = 80;
    BAT_levelno = 2000000000;
    frames(2);
    EXPECT_EQ(outside_touched(), 0u);
}

// The picture of the area with a guard band: level 1's intro with its title
// and the first ball, and a frame of play from the seeded generator.
TEST_F(Bat, GoldenIntroAndPlay)
{
    frames(50);
    ASSERT_EQ(BAT_state, BAT_INTRO);
    const u8 *band = page.data() + (size_t)(AREA_Y - 4) * 256 + AREA_X - 4;
    EXPECT_TRUE(golden_matches("bat_level1_intro", band, BAT_WIDTH + 8, BAT_HEIGHT + 8, 256, golden_palette().data()));
    lqDisplay.MouseX = 330;
    frames(70);
    ASSERT_EQ(BAT_state, BAT_PLAYING);
    EXPECT_TRUE(golden_matches("bat_level1_play", band, BAT_WIDTH + 8, BAT_HEIGHT + 8, 256, golden_palette().data()));
}

// A thousand frames with balls, bonuses and the reward: no allocation.
TEST_F(Bat, NoAllocationWhilePlaying)
{
    playing(2);
    for (int i = 0; i < 8; i++)
        BAT_create_starting_ball();
    for (int i = 0; i < 8; i++)
        BAT_bonus_add(i % BAT_BONUS_KINDS, 256 * (10 * i + 5), 256 * 20, 50);
    bat_play_sample_fn = [](s16, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
    const long before = kv_allocation_count();
    for (int f = 0; f < 1000; f++) {
        lqDisplay.MouseX = (f * 37) % 640;
        BAT_play();
    }
    EXPECT_EQ(kv_allocation_count(), before);
}

// The zone test over the map: a player agent holding weapon kind 7 in one of
// the zone's cells; any other weapon, a destroyed agent or a person who is
// no agent does not count. The zone is limited to the map.
TEST_F(Bat, ZoneTestFindsAnAgentHoldingWeaponSeven)
{
    BAT_unknsub_20(10, 20, 12, 300, nullptr);
    EXPECT_EQ(bat_unknvalB_max, 127) << "limited to the map";
    const s16 p = make_thing(TT_PERSON, 1, 11 * 256 + 128, 25 * 256 + 128);
    Thing *t = &things[p];
    struct Case {
        const char *Name;
        u32 Flag;
        u8 Weapon;
        bool Found;
    } cases[] = {
        {"agent with weapon 7", TngF_PlayerAgent, 7, true},
        {"agent with another weapon", TngF_PlayerAgent, 6, false},
        {"destroyed agent", TngF_PlayerAgent | TngF_Destroyed, 7, false},
        {"no agent", 0, 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        t->Flag = c.Flag;
        t->U.UPerson.CurrentWeapon = c.Weapon;
        EXPECT_EQ((bool)BAT_unknsub_27(), c.Found);
        EXPECT_EQ((ingame.Flags & BAT_ZONE_FLAG) != 0, c.Found);
    }
    t->Flag = TngF_PlayerAgent;
    t->U.UPerson.CurrentWeapon = 7;
    BAT_unknsub_20(0, 0, 0, 0, nullptr);
    EXPECT_FALSE(BAT_unknsub_27()) << "outside the zone of cell (0, 0)";
    move_mapwho(t, 128 << 8, 0, 128 << 8);
    EXPECT_TRUE(BAT_unknsub_27()) << "in cell (0, 0)";
}

} // namespace
