// The bat-and-ball game on the city's billboard: it starts when one of the
// player's agents stands in the map's game zone holding weapon kind 7, runs
// one step per drawn frame of the mission view, and draws itself into a
// 96 x 64 area of texture page 4, which a billboard of the city shows.
#pragma once
#include "lqtypes.h"

struct SampleInfo;

enum BatState : s32 {
    BAT_IDLE = 0,
    BAT_INTRO = 1,
    BAT_PLAYING = 2,
    BAT_BALL_LOST = 3,
    BAT_GAME_OVER = 4,
    BAT_WON = 5,
};

enum BatConsts : s32 {
    BAT_WIDTH = 96,
    BAT_HEIGHT = 64,
    BAT_STRIDE = 256,               // bytes per row of the texture page
    BAT_SCREEN_PAGE = 4,            // the texture page of the billboard area
    BAT_SCREEN_OFFSET = 41024,      // row 160, column 64 of texture page 4
    BAT_BALLS_MAX = 32,
    BAT_BONUSES_MAX = 16,
    BAT_BRICK_ROWS = 10,
    BAT_BRICK_COLUMNS = 12,
    BAT_LEVELS = 10,
    BAT_BRICK_COLOURS = 9,
    BAT_BONUS_KINDS = 7,
    BAT_ZONE_WEAPON = 7,            // the weapon that opens the game
    BAT_ZONE_FLAG = 0x400000,       // `ingame` Flags bit while an agent is in the zone
    BAT_WON_USER_FLAG = 0x1,        // `ingame` UserFlags bit once the game was won
};

// Brick bytes.
enum BatBrickBits : u8 {
    BAT_BRICK_NONE = 0x80,
    BAT_BRICK_HIT = 0x40,           // hit this frame: drawn white once
    BAT_BRICK_HITS_MASK = 0x30,     // further hits needed, 0..3
    BAT_BRICK_HITS_ONE = 0x10,
    BAT_BRICK_COLOUR_MASK = 0x0F,
    BAT_BRICK_UNBREAKABLE = 0x35,
};

enum BatBonusKind : s32 {
    BAT_BONUS_WIDE = 0,    // W
    BAT_BONUS_THIN = 1,    // T
    BAT_BONUS_SLOW = 2,    // S
    BAT_BONUS_DOUBLE = 3,  // D
    BAT_BONUS_QUAD = 4,    // Q
    BAT_BONUS_LIFE = 5,    // X
    BAT_BONUS_NEXT = 6,    // N
};

// Positions and speeds are in 8.8 fixed point.
struct BatBall {
    s32 X, Y;
    s32 OldX, OldY;
    s32 NewX, NewY;
    s32 VX, VY;
    BatBall *Next;
    BatBall **PrevLink;  // the link that points at this ball
};

struct BatBonus {
    s32 Kind;
    s32 X, Y;
    s32 VY;
    BatBonus *Next;
    BatBonus **PrevLink;
};

struct BatLevel {
    const char *Title;
    u8 Bricks[BAT_BRICK_ROWS][BAT_BRICK_COLUMNS];
};

extern s32 BAT_state;
extern s32 BAT_levelno;
extern s32 BAT_num_lives;
extern s32 BAT_score;
extern s32 BAT_bricks_remain;
extern s32 BAT_level_intro_timer;
extern s32 BAT_ball_lost_timer;
extern s32 BAT_game_over_timer;
extern s32 BAT_game_won_timer;
extern s32 BAT_paddle_x;
extern s32 BAT_paddle_half_width;         // whole pixels
extern s32 BAT_paddle_anim_half_width;    // 8.8 pixels
extern s32 BAT_paddle_target_half_width;  // 8.8 pixels
extern s32 BAT_bonus_timer;
extern u8 BAT_ball_colour;
extern u8 BAT_lives_colour;
extern u8 BAT_brick_colours[BAT_BRICK_COLOURS];
extern u8 BAT_bricks[BAT_BRICK_ROWS][BAT_BRICK_COLUMNS];
extern s32 bat_unknvalA_min, bat_unknvalB_min, bat_unknvalA_max, bat_unknvalB_max;
extern u8 *BAT_screen;
extern BatBall BAT_balls_store[BAT_BALLS_MAX];
extern BatBall *BAT_free_balls;
extern BatBall *BAT_balls_head;
extern BatBonus BAT_bonus_store[BAT_BONUSES_MAX];
extern BatBonus *BAT_free_bonuses;
extern BatBonus *BAT_bonuses_head;
extern const BatLevel BAT_levels[BAT_LEVELS];

// The zone test the game asks each frame (BAT_unknsub_27 unless a test puts
// a stand-in there) and the samples it plays.
extern TqBool (*bat_zone_test_fn)(void);
extern SampleInfo *(*bat_play_sample_fn)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);

// Set-up after start-up and after each map load: the zone in map cells
// (limited to the map), empty bricks, free pools, idle. The screen argument
// is ignored: the game draws into texture page 4 when there is one.
void BAT_unknsub_20(s16 a_min, s16 b_min, s16 a_max, s16 b_max, u8 *screen);
// One frame of the game.
void BAT_play();
// Whether a won game's reward is still to be handed out; true once per win,
// in a network game too. The caller puts the reward into a packet.
TqBool BAT_take_reward();
// Whether a player agent holding weapon kind 7 stands in the zone; sets or
// clears BAT_ZONE_FLAG in `ingame` Flags.
TqBool BAT_unknsub_27();

// The game's own random numbers, 0..32767, and their seed (set-up seeds
// them, so that a recorded mission plays the same game).
void BAT_seed(u32 seed);
s32 BAT_rand();

// Steps of a frame, for the tests.
void BAT_start_new_game();
void BAT_bricks_load(s32 level);
void BAT_bricks_clear();
void BAT_reset_free_balls();
void BAT_reset_free_bonuses();
BatBall *new_ball();
void BAT_create_starting_ball();
void BAT_input_paddle();
void BAT_unknsub_22();
void breakout_play_sub1();
void BAT_unknsub_28(s32 x, s32 y);
void BAT_print(s32 x, s32 y, const char *text, s32 colour_index);
s32 BAT_balls_count();
s32 BAT_bonuses_count();
// Puts a falling bonus of the kind at the position; null without a free one.
BatBonus *BAT_bonus_add(s32 kind, s32 x, s32 y, s32 vy);
// The octagonal estimate of a velocity's length.
s32 BAT_speed(s32 vx, s32 vy);
