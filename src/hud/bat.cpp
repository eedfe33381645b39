// The bat-and-ball game on the city's billboard: state machine, ball
// physics in 8.8 fixed point, bonuses, the ten levels and the drawing into
// the 96 x 64 area of texture page 4.
#include "bat.h"

#include <cstdio>
#include <cstring>

#include "control.h"
#include "engintxtr.h"
#include "game.h"
#include "keyboard.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "map.h"
#include "people.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"

// BAT_play advances the game by one frame: a state machine picks the frame's work, moves paddle,
// balls and bonuses, then redraws the whole field through bat_pixel. BAT_unknsub_20 has to run
// first, since it builds the pools, derives the colours, caches the drawing address and sets the
// map rectangle whose occupancy starts and stops play. Balls and bonuses sit in fixed arrays and
// move between a free list and an active list. Bricks are bytes in one grid that physics changes
// and drawing reads. A win leaves a pending reward that BAT_take_reward collects.
s32 BAT_state;
s32 BAT_levelno;
s32 BAT_num_lives;
s32 BAT_score;
s32 BAT_bricks_remain;
s32 BAT_level_intro_timer;
s32 BAT_ball_lost_timer;
s32 BAT_game_over_timer;
s32 BAT_game_won_timer;
// Paddle centre and BAT_paddle_half_width are whole pixels, while the anim and target half widths
// are 8.8 fixed point. breakout_play_sub1 moves the anim value towards the target and derives the
// pixel half width from it.
s32 BAT_paddle_x;
s32 BAT_paddle_half_width;
s32 BAT_paddle_anim_half_width;
s32 BAT_paddle_target_half_width;
s32 BAT_bonus_timer;
u8 BAT_ball_colour;
u8 BAT_lives_colour;
u8 BAT_brick_colours[BAT_BRICK_COLOURS];
u8 BAT_bricks[BAT_BRICK_ROWS][BAT_BRICK_COLUMNS];
// Inclusive tile bounds of the zone, A along x and B along z, clamped to the map by
// BAT_unknsub_20.
s32 bat_unknvalA_min, bat_unknvalB_min, bat_unknvalA_max, bat_unknvalB_max;
// Points at the field's top left pixel inside the texture page, or is null when the page is not
// loaded; bat_pixel and BAT_screen_clear then do nothing.
u8 *BAT_screen;
BatBall BAT_balls_store[BAT_BALLS_MAX];
// Once the pools are reset, a ball is on the free list or the active list, and the head pointers
// take part in the links: the first entry's PrevLink is the address of the head.
BatBall *BAT_free_balls;
BatBall *BAT_balls_head;
BatBonus BAT_bonus_store[BAT_BONUSES_MAX];
BatBonus *BAT_free_bonuses;
BatBonus *BAT_bonuses_head;

// Replaceable hooks. A null zone test keeps the game idle and ends a running one; a null sample
// function silences it.
TqBool (*bat_zone_test_fn)(void) = BAT_unknsub_27;
SampleInfo *(*bat_play_sample_fn)(s16, s16, u16, u16, u16, s8, u8) = play_sample_using_heap;

namespace {

// A level's rows as text: two hexadecimal digits per brick, ".." for none.
struct LevelText {
    const char *Title;
    const char *Rows[BAT_BRICK_ROWS];
};

constexpr u8 hex_digit(char c)
{
    // Does no checking of its input, so level texts must keep to hexadecimal digits and dots.
    return (u8)(c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10);
}

constexpr BatLevel level_from_text(const LevelText &t)
{
    BatLevel lv{t.Title, {}};
    for (s32 r = 0; r < BAT_BRICK_ROWS; r++)
        for (s32 c = 0; c < BAT_BRICK_COLUMNS; c++) {
            // Brick c occupies characters 2c and 2c + 1, and a dot in the first is enough to mean
            // no brick. "35" becomes 0x35: high digit the hits field, low digit the colour.
            const char hi = t.Rows[r][2 * c], lo = t.Rows[r][2 * c + 1];
            lv.Bricks[r][c] = (hi == '.') ? (u8)BAT_BRICK_NONE : (u8)(hex_digit(hi) << 4 | hex_digit(lo));
        }
    return lv;
}

constexpr const char *EMPTY_ROW = "........................";

// Ordered by play: entry 0 is level 1. A text added here also needs its line in BAT_levels.
constexpr LevelText level_texts[BAT_LEVELS] = {
    {"DESTROY THE BRICKS",
        {EMPTY_ROW, EMPTY_ROW, "000000000000000000000000", "010101010101010101010101", "020202020202020202020202",
            "030303030303030303030303", EMPTY_ROW, EMPTY_ROW, EMPTY_ROW, EMPTY_ROW}},
    {"FORTIFICATION",
        {EMPTY_ROW, "350707070707070707070735", "350707070707070707070735", "351616161616161616161635",
            "350505050505050505050535", "350505050505050505050535", "351616161616161616161635", EMPTY_ROW, EMPTY_ROW,
            EMPTY_ROW}},
    {"QUORVEL FOREVER",
        {"350016020216001602021600", "351600160216001602160016", "350216001616001616001602",
            "350202160016001600160202", "350000000000000000000000", "350202160016001600160202",
            "350216001616001616001602", "351600160216001602160016", "350016020216001602021600",
            "35......................"}},
    {"BRICKY",
        {"16161616........16161616", "24000024........24050524", "35353535........35353535",
            "..........1616..........", "........24030324........", "..........2424..........",
            "16161616........16161616", "24020224........24070724", "35353535........35353535", EMPTY_ROW}},
    {"STIFF UPPER LIP",
        {EMPTY_ROW, "......2424....2424......", "..24240000242400002424..", "240000000000000000000024",
            "..03000000000000000003..", "....0303000000000303....", "........03030303........", EMPTY_ROW,
            EMPTY_ROW, EMPTY_ROW}},
    {"RAINDROPS KEEP...",
        {"....35....242424........", "..353535242424242424....", "..24242424242424243838..",
            "24242424242438383838....", "..3838383838383838..02..", "..02..02..3535....02....",
            "02..02..02..353502..02..", "..02..02..02..35..02....", "02..02..02..35..02..02..", EMPTY_ROW}},
    {"DOWN THE SPOUT",
        {"35....................35", "35....................35", "35..35............35..35",
            "350535............350535", "350535..35....35..350535", "3505350535....3505350535",
            "350135053505053505350135", "350135013505053501350135", "350135013501013501350135",
            "353835383501013538353835"}},
    {"UP THE TUBE",
        {"........06....06........", "020202022400002402020202", "020202022400002402020202",
            "020202023801013802020202", "020202023801013802020202", "020202023501013502020202",
            "020202023501013502020202", "020202023501013502020202", "353535353501013535353535", EMPTY_ROW}},
    {"HELMGARD",
        {"353535353535353535353535", "353502020202020202020202", "353502353535353535353502",
            "353502020202020202020202", "353502353535353502020202", "353502020202020202020202",
            "353502353535353535353502", "353502020202020202020202", "353535353535353535353524", EMPTY_ROW}},
    {"THE QUORVEL CHALLENGE",
        {"....05....0505....05..05", "..0505..05030305..0505..", "050505..05030305..050505",
            "....0535030303033505....", "......351616161635......", "..35..351616161635..35..",
            "353535351616161635353535", "..35353524242424353535..", "....3535353838353535....",
            "353535353505053535353535"}},
};

// level_from_text reads 24 characters from each row without looking for the end, so a short row
// would be read past its terminator and a long one would silently lose bricks. The static_assert
// turns either into a build error.
constexpr bool level_rows_are_whole()
{
    for (const LevelText &t : level_texts)
        for (const char *row : t.Rows) {
            s32 n = 0;
            while (row[n] != '\0')
                n++;
            if (n != 2 * BAT_BRICK_COLUMNS)
                return false;
        }
    return true;
}
static_assert(level_rows_are_whole(), "every level row holds twelve bricks");

// The 3 x 5 font: five rows per glyph, bit 2 the left column.
struct Glyph {
    char Char;
    u8 Rows[5];
};
// Characters missing from this table, lower case included, are skipped by BAT_draw_char and leave
// a gap in the text.
constexpr Glyph bat_font[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {6, 2, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 1}},
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 7, 4, 7}}, {'F', {7, 4, 7, 4, 4}}, {'G', {3, 4, 5, 5, 7}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {7, 1, 1, 1, 6}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 5, 5, 5}}, {'N', {5, 7, 7, 7, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 5, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 5, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'!', {4, 4, 4, 0, 4}}, {'.', {0, 0, 0, 0, 4}}, {':', {0, 4, 0, 4, 0}}, {'?', {7, 1, 3, 0, 2}},
};

// Bonus letters and their `colour_lookup` entries.
constexpr char bonus_letters[BAT_BONUS_KINDS] = {'W', 'T', 'S', 'D', 'Q', 'X', 'N'};
constexpr u8 bonus_colours[BAT_BONUS_KINDS] = {4, 4, 3, 5, 5, 2, 1};

// Brick colours: `colour_lookup` entry and fade level.
constexpr u8 brick_colour_entries[BAT_BRICK_COLOURS] = {2, 3, 4, 1, 9, 5, 8, 7, 10};
constexpr u8 brick_colour_levels[BAT_BRICK_COLOURS] = {32, 32, 32, 32, 32, 32, 32, 32, 48};

// A bonus drop's kind from a draw 0..31.
constexpr s32 bonus_kind_from_draw(s32 r)
{
    // Out of 32 draws, WIDE and THIN get 7 each, DOUBLE 6, SLOW 5, QUAD 4, LIFE 2 and NEXT 1. A
    // draw of 15, for example, gives DOUBLE.
    return r <= 6 ? BAT_BONUS_WIDE : r <= 13 ? BAT_BONUS_THIN : r <= 19 ? BAT_BONUS_DOUBLE : r <= 24 ? BAT_BONUS_SLOW
        : r <= 28 ? BAT_BONUS_QUAD : r <= 30 ? BAT_BONUS_LIFE : BAT_BONUS_NEXT;
}

// Half widths in 8.8 pixels: the paddle is 12 pixels wide normally, 22 when wide and 8 when thin.
constexpr s32 HALF_WIDTH_NORMAL = 6 * 256;
constexpr s32 HALF_WIDTH_WIDE = 11 * 256;
constexpr s32 HALF_WIDTH_THIN = 4 * 256;
constexpr s32 BONUS_FRAMES = 164;
constexpr s32 INTRO_FRAMES = 90;
// The value of the falling intro timer at which the bricks are loaded and the new ball is placed,
// 30 frames into the intro.
constexpr s32 INTRO_BALL_AT = 60;
constexpr s32 LOST_FRAMES = 80;
constexpr s32 GAME_OVER_FRAMES = 100;
constexpr s32 WON_FRAMES = 150;

enum BatSamples : s16 {
    BAT_SMP_LEVEL_CLEARED = 70,
    BAT_SMP_LIFE_FALLING = 71,
    BAT_SMP_BRICK_DAMAGED = 72,
    BAT_SMP_LAST_BALL_LOST = 73,
    BAT_SMP_UNBREAKABLE = 74,
    BAT_SMP_BRICK_DESTROYED = 75,
    BAT_SMP_PADDLE = 76,
};

// One sequence serves both physics and drawing: breakout_play_sub2 draws from it for each letter's
// flicker. Adding or removing a draw anywhere changes the play that follows.
u32 bat_rand_state = 1;
// A won game's reward waits here for the next turn's packet.
TqBool reward_due;

void play(s16 sample)
{
    if (bat_play_sample_fn != nullptr)
        bat_play_sample_fn(0, sample, 127, 64, 100, 0, 3);
}

u8 fade(s32 level, u8 colour)
{
    // The level is clamped because callers pass computed or random ones; the table holds 256
    // colours per level.
    if (level < 0)
        level = 0;
    if (level >= LQ_FADE_LEVELS)
        level = LQ_FADE_LEVELS - 1;
    return pixmap.fade_table[level * 256 + colour];
}

// The cast to unsigned turns a negative index into a large one, so the remainder stays inside the
// table.
u8 lookup(s32 index) { return colour_lookup[(u32)index % COLOUR_LOOKUP_LEN]; }

s32 abs32(s32 v) { return v < 0 ? -v : v; }

// Every drawn pixel goes through here: nothing outside the 96 x 64 area.
void bat_pixel(s32 x, s32 y, u8 colour)
{
    if (BAT_screen == nullptr || x < 0 || x >= BAT_WIDTH || y < 0 || y >= BAT_HEIGHT)
        return;
    BAT_screen[y * BAT_STRIDE + x] = colour;
}

// Velocities are 1/256 of a position unit per physics step, so 65536 is one pixel per step. Level
// 1 gives 36 * 1024 = 36864, about 0.56 pixel per step; level 10 gives 92160, about 1.4.
s32 speed_limit() { return (6 * BAT_levelno + 30) * 1024; }
// Gravity added to VY per step, growing with the level: 220 on level 1, 508 on level 10.
s32 pull() { return 32 * BAT_levelno + 188; }

// Needs both a low part of 5 and a nonzero hits field: 0x35 cannot be broken, while 0x05 is an
// ordinary brick that goes at the first hit.
TqBool brick_unbreakable(u8 b) { return (b & 0x07) == 5 && (b & BAT_BRICK_HITS_MASK) != 0; }

// --- Pools.

template <typename T>
void list_remove(T *p)
{
    *p->PrevLink = p->Next;
    if (p->Next != nullptr)
        p->Next->PrevLink = p->PrevLink;
    p->Next = nullptr;
    p->PrevLink = nullptr;
}

template <typename T>
void list_push(T **head, T *p)
{
    p->Next = *head;
    if (*head != nullptr)
        (*head)->PrevLink = &p->Next;
    *head = p;
    p->PrevLink = head;
}

template <typename T>
T *list_take(T **free_head)
{
    // The entry returned is on no list, so the caller has to push it onto one or the pool loses it
    // for good.
    T *p = *free_head;
    if (p != nullptr)
        list_remove(p);
    return p;
}

// After this p->Next leads into the free list, so a loop over the active balls must fetch its next
// entry beforehand.
void free_ball(BatBall *p)
{
    list_remove(p);
    list_push(&BAT_free_balls, p);
}

void free_bonus(BatBonus *p)
{
    list_remove(p);
    list_push(&BAT_free_bonuses, p);
}

// A free ball placed at the head of the active list; null without one.
BatBall *take_ball()
{
    // The ball keeps the values of its previous use; callers have to set its position and velocity
    // themselves.
    BatBall *p = list_take(&BAT_free_balls);
    if (p != nullptr)
        list_push(&BAT_balls_head, p);
    return p;
}

// --- Bonuses.

void split_balls()
{
    // The balls in play now; the new ones go to the head and are not split
    // again.
    BatBall *first = BAT_balls_head;
    for (BatBall *p = first; p != nullptr; p = p->Next) {
        BatBall *b = take_ball();
        // With the pool empty the remaining balls stay unsplit, while the copies already made stay
        // in play.
        if (b == nullptr)
            return;
        b->X = b->OldX = b->NewX = p->X;
        b->Y = b->OldY = b->NewY = p->Y;
        b->VX = p->VX + (BAT_rand() & 65535) - 32767;
        b->VY = p->VY + (BAT_rand() & 65535) - 32767;
    }
}

void bonus_caught(s32 kind)
{
    switch (kind) {
    case BAT_BONUS_WIDE:
        // The target and timer are shared by WIDE and THIN, so catching one while the other runs
        // replaces it and restarts the full time.
        BAT_paddle_target_half_width = HALF_WIDTH_WIDE;
        BAT_bonus_timer = BONUS_FRAMES;
        break;
    case BAT_BONUS_THIN:
        BAT_paddle_target_half_width = HALF_WIDTH_THIN;
        BAT_bonus_timer = BONUS_FRAMES;
        break;
    case BAT_BONUS_SLOW:
        for (BatBall *p = BAT_balls_head; p != nullptr; p = p->Next) {
            // Cuts the speed to a quarter; the shift rounds towards minus infinity, so -5 becomes
            // -2.
            p->VX >>= 2;
            p->VY >>= 2;
        }
        break;
    case BAT_BONUS_DOUBLE:
        split_balls();
        break;
    case BAT_BONUS_QUAD:
        // Each pass doubles the balls, the second including the first's copies: one ball becomes
        // four, as far as the pool allows.
        split_balls();
        split_balls();
        break;
    case BAT_BONUS_LIFE:
        BAT_num_lives++;
        break;
    case BAT_BONUS_NEXT:
        // Has no effect here by itself: BAT_play finds the zero count while in BAT_PLAYING and
        // clears the level.
        BAT_bricks_remain = 0;
        break;
    }
}

// --- A brick hit by a ball in a physics step.

void ball_hits_brick(BatBall *p, s32 row, s32 col)
{
    // A reference, so the changes below go straight into the grid. The caller has checked that a
    // brick is there.
    u8 &b = BAT_bricks[row][col];
    // The brick's box in 8.8 units: 8 pixels wide, 4 high, with the first row starting at pixel 7.
    // Row 2, column 3 spans x 6144 to 8192 and y 3840 to 4864.
    const s32 left = 2048 * col, right = left + 2048;
    const s32 top = 1024 * row + 1792, bottom = top + 1024;
    const TqBool unbreakable = brick_unbreakable(b);
    // A sideways change of -512, 0, 0 or 512, so half the hits leave VX as it is before the
    // bounce.
    constexpr s32 nudge[4] = {-2, 0, 0, 2};
    BAT_score += 10;
    // Marks the brick for draw_brick, which shows it in another colour once and removes the mark.
    b |= BAT_BRICK_HIT;
    p->VX += 256 * nudge[BAT_rand() & 3];
    // The side hit is judged from where the ball was before this step, top first, so a ball coming
    // diagonally from above the brick bounces off its top. A ball that started the step inside the
    // box matches no branch and keeps its direction, which lets it leave a brick it has already
    // bounced off.
    if (p->OldY <= top) {
        p->VY = -p->VY;
        if (unbreakable && ((b & BAT_BRICK_HITS_MASK) >> 4) > 1) {
            // Landing on such a brick adds a random sideways kick of up to about half of r either
            // way, with r at least 4095 so that a slow ball is moved too. Below the speed limit
            // the ball also gains half its speed instead of losing an eighth.
            s32 r = 2 * abs32(p->VY);
            if (r < 4095)
                r = 4095;
            p->VX += ((BAT_rand() << 8) % r) - r / 2;
            if (BAT_speed(p->VX, p->VY) < speed_limit()) {
                p->VX += p->VX >> 1;
                p->VY += p->VY >> 1;
            }
        } else {
            p->VX -= p->VX >> 3;
            p->VY -= p->VY >> 3;
        }
    } else if (bottom <= p->OldY) {
        p->VY = -p->VY;
        p->VX -= p->VX >> 2;
        p->VY -= p->VY >> 2;
    } else if (p->OldX <= left || p->OldX >= right) {
        p->VX = -p->VX;
        p->VX -= p->VX >> 2;
        p->VY -= p->VY >> 2;
    }
    if (unbreakable) {
        // Takes back the 10 points given above: an unbreakable brick scores nothing, a damaging
        // hit 10 and a destroying hit 30.
        BAT_score -= 10;
        play(BAT_SMP_UNBREAKABLE);
    } else if ((b & BAT_BRICK_HITS_MASK) != 0) {
        // The hits field counts the hits a brick survives: with 2 in it, two hits count it down
        // and the third destroys it.
        b = (u8)(b - BAT_BRICK_HITS_ONE);
        play(BAT_SMP_BRICK_DAMAGED);
    } else {
        b = BAT_BRICK_NONE;
        BAT_score += 20;
        BAT_bricks_remain--;
        play(BAT_SMP_BRICK_DESTROYED);
        BAT_unknsub_28((left + right) / 2, (top + bottom) / 2);
    }
}

// --- Drawing.

void BAT_draw_char(s32 x, s32 y, char c, u8 colour)
{
    for (const Glyph &g : bat_font) {
        if (g.Char != c)
            continue;
        // Bit 4 >> col selects the column: a row value of 6 lights the left and middle pixels.
        for (s32 row = 0; row < 5; row++)
            for (s32 col = 0; col < 3; col++)
                if (g.Rows[row] & (4 >> col))
                    bat_pixel(x + col, y + row, colour);
        return;
    }
}

s32 text_length(const char *text)
{
    return (s32)std::strlen(text);
}

void BAT_screen_clear()
{
    if (BAT_screen == nullptr)
        return;
    // Cleared row by row, since the field is a window in a wider page and the bytes between rows
    // belong to the rest of it.
    for (s32 y = 0; y < BAT_HEIGHT; y++)
        std::memset(BAT_screen + y * BAT_STRIDE, 0, BAT_WIDTH);
}

void BAT_draw_score_and_level()
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", (int)BAT_score);
    BAT_print(1, 1, buf, 1);
    std::snprintf(buf, sizeof(buf), "%d", (int)BAT_levelno);
    // A character advances 4 pixels, so stepping back 2 per character centres the number on pixel
    // 48.
    BAT_print(48 - 2 * text_length(buf), 1, buf, 1);
}

void BAT_draw_remainig_lives()
{
    // More lives than the row holds leave the rest off the screen.
    const s32 shown = BAT_num_lives < 20 ? BAT_num_lives : 20;
    for (s32 k = 0; k < shown; k++)
        for (s32 x = 91 - 5 * k; x <= 94 - 5 * k; x++)
            bat_pixel(x, 2, BAT_lives_colour);
}

void draw_brick(s32 row, s32 col)
{
    u8 &b = BAT_bricks[row][col];
    if (b & BAT_BRICK_NONE)
        return;
    const u8 index = b & BAT_BRICK_COLOUR_MASK;
    u8 colour = BAT_brick_colours[index < BAT_BRICK_COLOURS ? index : 0];
    if (b & BAT_BRICK_HIT) {
        colour = lookup(1);
        // Drawing changes the grid here: removing the mark limits the flash to one drawn frame.
        b = (u8)(b & ~BAT_BRICK_HIT);
    }
    // The drawn brick is 7 by 3 pixels in a cell of 8 by 4, leaving a one pixel gap between
    // neighbours.
    const s32 x0 = 8 * col, y0 = 7 + 4 * row;
    // Bricks with hits left get a light top and left edge and a dark right edge, and look flat
    // once the count has run out.
    const TqBool shaded = (b & BAT_BRICK_HITS_MASK) != 0;
    const u8 light = pixmap.ghost_table[colour], dark = fade(24, colour);
    for (s32 y = y0; y <= y0 + 2; y++)
        for (s32 x = x0; x <= x0 + 6; x++) {
            u8 c = colour;
            if (shaded) {
                if (y == y0 || x == x0)
                    c = light;
                else if (x == x0 + 6)
                    c = dark;
            }
            bat_pixel(x, y, c);
        }
}

void BAT_unknsub_21()
{
    for (s32 r = 0; r < BAT_BRICK_ROWS; r++)
        for (s32 c = 0; c < BAT_BRICK_COLUMNS; c++)
            draw_brick(r, c);
    const u8 diagonal = fade(20, BAT_ball_colour);
    for (const BatBall *p = BAT_balls_head; p != nullptr; p = p->Next) {
        const s32 x = p->X >> 8, y = p->Y >> 8;
        bat_pixel(x, y, BAT_ball_colour);
        bat_pixel(x - 1, y, BAT_ball_colour);
        bat_pixel(x + 1, y, BAT_ball_colour);
        bat_pixel(x, y - 1, BAT_ball_colour);
        bat_pixel(x, y + 1, BAT_ball_colour);
        bat_pixel(x - 1, y - 1, diagonal);
        bat_pixel(x + 1, y - 1, diagonal);
        bat_pixel(x - 1, y + 1, diagonal);
        bat_pixel(x + 1, y + 1, diagonal);
    }
    const u8 lower = fade(20, BAT_lives_colour);
    // The right end is excluded, so a half width of 6 covers 12 pixels; the drawn rows lie just
    // below the contact height of 60 used by BAT_unknsub_22.
    for (s32 x = BAT_paddle_x - BAT_paddle_half_width; x < BAT_paddle_x + BAT_paddle_half_width; x++) {
        bat_pixel(x, 61, BAT_lives_colour);
        bat_pixel(x, 62, lower);
    }
}

void breakout_play_sub2()
{
    for (const BatBonus *p = BAT_bonuses_head; p != nullptr; p = p->Next) {
        const s32 kind = (u32)p->Kind < BAT_BONUS_KINDS ? p->Kind : 0;
        const u8 colour = fade(BAT_rand() & 63, lookup(bonus_colours[kind]));
        // Shifts the 3 by 5 letter one pixel left and two up, so that the bonus position is its
        // middle.
        BAT_draw_char((p->X - 256) >> 8, (p->Y - 512) >> 8, bonus_letters[kind], colour);
    }
}

void BAT_draw_level_intro_text()
{
    char buf[48];
    if (BAT_level_intro_timer > 59) {
        std::snprintf(buf, sizeof(buf), "ENTERING LEVEL : %d", (int)BAT_levelno);
    } else {
        const s32 n = BAT_levelno - 1;
        std::snprintf(buf, sizeof(buf), "%s", (n >= 0 && n < BAT_LEVELS) ? BAT_levels[n].Title : "");
    }
    // Centres the text: "BRICKY" has 6 characters and starts at 49 - 12 = 37. Up to 24 characters
    // fit; a longer title would be clipped at the edges.
    BAT_print(49 - 2 * text_length(buf), 52, buf, 8);
}

void BAT_draw_win_message()
{
    BAT_print(18, 10, "CONGRATULATIONS", 5);
    BAT_print(10, 16, "BONUS GAME COMPLETE", 5);
    BAT_print(28, 30, "BONUS ITEM", 1);
    BAT_print(34, 38, "AWARDED", 1);
}

// --- Frames.

void BAT_draw_lost_life_message() { BAT_print(30, 52, "BAD LUCK!", 8); }

void BAT_draw_game_over_message() { BAT_print(30, 52, "GAME OVER", 8); }

void BAT_ball_colour_fade()
{
    if (BAT_level_intro_timer > INTRO_BALL_AT) {
        // Balls left from the previous level keep moving while their fade level falls from 30 at
        // timer 89 to 0 at 74. From 60 on no steps run, so the new starting ball waits in full
        // colour until play begins.
        const s32 level = 2 * (BAT_level_intro_timer - 74);
        BAT_ball_colour = fade(level > 0 ? level : 0, lookup(1));
        for (s32 i = 0; i < 4; i++)
            BAT_unknsub_22();
    } else {
        BAT_ball_colour = lookup(1);
    }
}

// The frame's common part: the paddle, the bonuses, the score, the lives,
// the bricks, balls and paddle, the bonus letters (drawn under the bricks
// when the game is over).
void common_frame(s32 physics_steps, TqBool bonuses_first)
{
    BAT_screen_clear();
    // The paddle is moved before the physics so that the balls meet it where this frame draws it.
    BAT_input_paddle();
    for (s32 i = 0; i < physics_steps; i++)
        BAT_unknsub_22();
    breakout_play_sub1();
    BAT_draw_score_and_level();
    BAT_draw_remainig_lives();
    if (bonuses_first)
        breakout_play_sub2();
    BAT_unknsub_21();
    if (!bonuses_first)
        breakout_play_sub2();
}

void give_reward()
{
    // The game runs in drawn frames, which differ between machines and
    // between a recording and its playback: the agents' skins change at a
    // turn, through the local player's packet (load_packet), which every
    // machine of a network game executes at the same turn.
    reward_due = true;
}

} // namespace

// --- Generator, pools and set-up.

void BAT_seed(u32 seed) { bat_rand_state = seed; }

s32 BAT_rand()
{
    // A linear congruential generator relying on unsigned wraparound. The result is 0 to 32767,
    // taken from the upper bits because the low ones repeat quickly; state 1 yields 16838 first.
    bat_rand_state = bat_rand_state * 1103515245u + 12345u;
    return (s32)((bat_rand_state >> 16) & 0x7FFF);
}

s32 BAT_speed(s32 vx, s32 vy)
{
    // Approximates the vector's length without a square root, as about 0.96 of the larger
    // component plus 0.40 of the smaller. For 3000 and 4000 it gives 3844 + 1194 = 5038, where the
    // exact length is 5000.
    const s32 a = abs32(vx), b = abs32(vy);
    const s32 big = a > b ? a : b, small = a > b ? b : a;
    return big - (big >> 5) - (big >> 7) + (small >> 2) + (small >> 3) + (small >> 6) + (small >> 7);
}

void BAT_reset_free_balls()
{
    // Dropping both heads and relinking the whole array works whatever list a ball was on.
    // Counting down leaves entry 0 at the head of the free list.
    BAT_balls_head = nullptr;
    BAT_free_balls = nullptr;
    for (s32 i = BAT_BALLS_MAX - 1; i >= 0; i--) {
        BAT_balls_store[i] = BatBall{};
        list_push(&BAT_free_balls, &BAT_balls_store[i]);
    }
}

void BAT_reset_free_bonuses()
{
    BAT_bonuses_head = nullptr;
    BAT_free_bonuses = nullptr;
    for (s32 i = BAT_BONUSES_MAX - 1; i >= 0; i--) {
        BAT_bonus_store[i] = BatBonus{};
        list_push(&BAT_free_bonuses, &BAT_bonus_store[i]);
    }
}

s32 BAT_balls_count()
{
    s32 n = 0;
    // The bound ends the walk even if the links form a ring; the result is then BAT_BALLS_MAX + 1.
    for (const BatBall *p = BAT_balls_head; p != nullptr && n <= BAT_BALLS_MAX; p = p->Next)
        n++;
    return n;
}

s32 BAT_bonuses_count()
{
    s32 n = 0;
    for (const BatBonus *p = BAT_bonuses_head; p != nullptr && n <= BAT_BONUSES_MAX; p = p->Next)
        n++;
    return n;
}

// Sets up the game for a zone given in map tiles; the screen argument is ignored, the field's
// place being fixed by constants. The palette tables and the texture page must be loaded
// beforehand, because the colours and the address are worked out once here and kept.
void BAT_unknsub_20(s16 a_min, s16 b_min, s16 a_max, s16 b_max, u8 *screen)
{
    (void)screen;
    auto limit = [](s16 v) -> s32 { return v < 0 ? 0 : v > MAP_TILE_WIDTH - 1 ? MAP_TILE_WIDTH - 1 : v; };
    bat_unknvalA_min = limit(a_min);
    bat_unknvalB_min = limit(b_min);
    bat_unknvalA_max = limit(a_max);
    bat_unknvalB_max = limit(b_max);
    for (s32 i = 0; i < BAT_BRICK_COLOURS; i++)
        BAT_brick_colours[i] = fade(brick_colour_levels[i], lookup(brick_colour_entries[i]));
    BAT_lives_colour = lookup(1);
    BAT_ball_colour = lookup(1);
    BAT_bricks_clear();
    BAT_reset_free_balls();
    BAT_reset_free_bonuses();
    BAT_screen = (vec_tmap[BAT_SCREEN_PAGE] != nullptr) ? vec_tmap[BAT_SCREEN_PAGE] + BAT_SCREEN_OFFSET : nullptr;
    BAT_state = BAT_IDLE;
    BAT_paddle_anim_half_width = BAT_paddle_target_half_width = HALF_WIDTH_NORMAL;
    BAT_paddle_half_width = HALF_WIDTH_NORMAL >> 8;
    BAT_bonus_timer = 0;
    BAT_paddle_x = BAT_WIDTH / 2;
    // A fixed seed makes the random sequence the same after each set-up.
    BAT_seed(1);
    reward_due = false;
}

TqBool BAT_take_reward()
{
    const TqBool due = reward_due;
    // Reading clears the flag, so one win is handed out once.
    reward_due = false;
    return due;
}

void BAT_bricks_clear()
{
    std::memset(BAT_bricks, BAT_BRICK_NONE, sizeof(BAT_bricks));
}

void BAT_bricks_load(s32 level)
{
    // Levels count from 1; a number outside the range loads level 1.
    const s32 n = (level >= 1 && level <= BAT_LEVELS) ? level - 1 : 0;
    std::memcpy(BAT_bricks, BAT_levels[n].Bricks, sizeof(BAT_bricks));
    BAT_bricks_remain = 0;
    for (s32 r = 0; r < BAT_BRICK_ROWS; r++)
        for (s32 c = 0; c < BAT_BRICK_COLUMNS; c++) {
            const u8 b = BAT_bricks[r][c];
            // Unbreakable bricks are left out, as the count could otherwise not reach zero by
            // play. Level 1, with four full rows, gives 48.
            if (!(b & BAT_BRICK_NONE) && b != BAT_BRICK_UNBREAKABLE)
                BAT_bricks_remain++;
        }
}

void BAT_start_new_game()
{
    BAT_state = BAT_INTRO;
    BAT_levelno = 1;
    BAT_score = 0;
    // Spare lives: the game ends when a ball is lost with none left, so without bonuses a game has
    // three balls. Bricks and balls are not touched here; the callers clear the bricks, and the
    // intro resets the balls.
    BAT_num_lives = 2;
    BAT_level_intro_timer = INTRO_FRAMES;
}

BatBall *new_ball()
{
    // take_ball has already linked the ball into the active list, so the zeroing below must carry
    // Next and PrevLink over, or the list would be cut.
    BatBall *p = take_ball();
    if (p == nullptr) {
        LqErrorLog("KRVN: %s: BAT: no more free balls\n", "new_ball");
        return nullptr;
    }
    *p = BatBall{0, 0, 0, 0, 0, 0, 0, 0, p->Next, p->PrevLink};
    return p;
}

void BAT_create_starting_ball()
{
    BatBall *p = new_ball();
    if (p == nullptr)
        return;
    p->X = p->OldX = p->NewX = 48 * 256;
    p->Y = p->OldY = p->NewY = 49 * 256;
    p->VY = 0;
    // Starts with no vertical speed and a sideways one of -768 to 1024 in steps of 256; gravity
    // does the rest.
    p->VX = (BAT_rand() & 7) * 256 - 768;
}

void BAT_input_paddle()
{
    // The middle half of the screen spans the field. On a 640 wide screen half is 320: mouse x 160
    // gives 0, 320 gives 48 and 480 gives 96, before the clamping that keeps the paddle inside the
    // field.
    const s32 half = lqDisplay.GraphicsScreenWidth / 2;
    s32 px = BAT_WIDTH / 2;
    if (half > 0)
        px = (lqDisplay.MouseX - half) * BAT_WIDTH / half + BAT_WIDTH / 2;
    if (BAT_paddle_half_width >= px)
        px = BAT_paddle_half_width + 1;
    if (px + BAT_paddle_half_width > BAT_WIDTH - 1)
        px = BAT_WIDTH - 1 - BAT_paddle_half_width;
    BAT_paddle_x = px;
}

// One physics step for all active balls, run in passes: New holds the proposed position, which
// bricks, walls and paddle inspect, and the last pass makes it the current one. Bounces mostly
// change the velocity, so they show from the following step.
void BAT_unknsub_22()
{
    const s32 limit = speed_limit(), g = pull();
    // 1: drag and gravity.
    for (BatBall *p = BAT_balls_head; p != nullptr; p = p->Next) {
        p->VX -= p->VX >> 9;
        // A rising ball is pulled whatever its speed; a falling one gains no more once it has
        // reached the limit.
        if (p->VY < 0 || BAT_speed(p->VX, p->VY) < limit)
            p->VY += g;
    }
    // 2: the proposed move.
    for (BatBall *p = BAT_balls_head; p != nullptr; p = p->Next) {
        p->OldX = p->X;
        p->OldY = p->Y;
        p->NewX = p->X + (p->VX >> 8);
        p->NewY = p->Y + (p->VY >> 8);
    }
    // 3: bricks.
    for (BatBall *p = BAT_balls_head; p != nullptr; p = p->Next) {
        // Division rounds towards zero, so a point just above the first row or left of the field
        // also yields index 0. With NewY 1000, (1000 - 1792) / 1024 is 0; the box test below
        // rejects it.
        const s32 col = p->NewX / 2048, row = (p->NewY - 1792) / 1024;
        if (col < 0 || col >= BAT_BRICK_COLUMNS || row < 0 || row >= BAT_BRICK_ROWS)
            continue;
        if (BAT_bricks[row][col] & BAT_BRICK_NONE)
            continue;
        const s32 left = 2048 * col, top = 1024 * row + 1792;
        if (left <= p->NewX && p->NewX <= left + 2048 && top <= p->NewY && p->NewY <= top + 1024)
            ball_hits_brick(p, row, col);
    }
    // 4: walls; a ball below the paddle is lost.
    for (BatBall *p = BAT_balls_head; p != nullptr;) {
        // Taken before free_ball relinks p, or the walk would go on into the free list.
        BatBall *next = p->Next;
        if (p->NewX < 256)
            p->VX = abs32(p->VX);
        if (p->NewX > 24320)
            p->VX = -abs32(p->VX);
        if (p->NewY < 256)
            p->VY = abs32(p->VY);
        if (p->NewY > 15872)
            free_ball(p);
        p = next;
    }
    // 5: the paddle.
    const s32 hw = BAT_paddle_half_width > 0 ? BAT_paddle_half_width : 1;
    for (BatBall *p = BAT_balls_head; p != nullptr; p = p->Next) {
        // Contact starts at pixel 60 and reaches one pixel past each end of the paddle.
        if (p->NewY < 15360 || p->NewX < (BAT_paddle_x - hw) * 256 - 256 || p->NewX > (BAT_paddle_x + hw) * 256 + 256)
            continue;
        const s32 s = BAT_speed(p->VX, p->VY);
        p->VY = -abs32(p->VY);
        // The contact point sets the angle: the centre sends the ball straight up, the end of the
        // paddle at about 45 degrees.
        p->VX = (p->NewX - 256 * BAT_paddle_x) * abs32(p->VY) / (256 * hw);
        p->VX += (BAT_rand() & 255) - 127;
        // Each contact scales the velocity by s2 / s, an eighth faster up to the limit, and slower
        // for a ball above it. With s 32000 on level 1, s2 is 36000 and the factor 562 / 500. The
        // shifts by 6 keep the products small, and d is held at 1 or more for a nearly still ball.
        s32 s2 = s + s / 8;
        if (s2 > limit)
            s2 = limit;
        s32 d = s >> 6;
        if (d < 1)
            d = 1;
        p->VX = p->VX * (s2 >> 6) / d;
        p->VY = p->VY * (s2 >> 6) / d;
        play(BAT_SMP_PADDLE);
        // Puts the ball at the contact height, so it does not start the next step below the
        // paddle's top.
        p->NewY = 15360;
    }
    // 6: the move.
    for (BatBall *p = BAT_balls_head; p != nullptr; p = p->Next) {
        p->X = p->NewX;
        p->Y = p->NewY;
    }
}

BatBonus *BAT_bonus_add(s32 kind, s32 x, s32 y, s32 vy)
{
    BatBonus *p = list_take(&BAT_free_bonuses);
    if (p == nullptr)
        return nullptr;
    list_push(&BAT_bonuses_head, p);
    // An unknown kind becomes WIDE, which keeps later uses of Kind as a table index in range.
    p->Kind = (u32)kind < BAT_BONUS_KINDS ? kind : BAT_BONUS_WIDE;
    p->X = x;
    p->Y = y;
    p->VY = vy;
    return p;
}

void BAT_unknsub_28(s32 x, s32 y)
{
    // Lets 43 of 256 draws through, so about one destroyed brick in six drops a bonus.
    if ((BAT_rand() & 255) > 42)
        return;
    const s32 kind = bonus_kind_from_draw(BAT_rand() % 32);
    // Checked first because the result of BAT_bonus_add is used below without a null test.
    if (BAT_free_bonuses == nullptr)
        return;
    BatBonus *p = BAT_bonus_add(kind, x, y, 0);
    // Unlike a ball's, this speed is in position units per frame: 95 to 158, or roughly 0.4 to 0.6
    // pixel.
    p->VY = (BAT_rand() & 63) + 95;
}

void breakout_play_sub1()
{
    for (BatBonus *p = BAT_bonuses_head; p != nullptr;) {
        BatBonus *next = p->Next;
        p->Y += p->VY;
        if (p->Kind == BAT_BONUS_LIFE)
            play(BAT_SMP_LIFE_FALLING);
        // Can be caught from pixel 59 down to 62, up to 3 pixels beyond either end of the paddle;
        // one that misses stays catchable until it reaches 62.
        if (p->Y >= 15104) {
            const s32 lo = (BAT_paddle_x - BAT_paddle_half_width) * 256 - 768;
            const s32 hi = (BAT_paddle_x + BAT_paddle_half_width) * 256 + 768;
            if (lo <= p->X && p->X <= hi) {
                const s32 kind = p->Kind;
                free_bonus(p);
                bonus_caught(kind);
            } else if (p->Y >= 15872) {
                free_bonus(p);
            }
        }
        p = next;
    }
    if (BAT_bonus_timer == 0)
        BAT_paddle_target_half_width = HALF_WIDTH_NORMAL;
    else
        BAT_bonus_timer--;
    const s32 diff = BAT_paddle_target_half_width - BAT_paddle_anim_half_width;
    // Closes an eighth of the gap per frame: from 1536 towards 2816 the first step is 160. A
    // positive gap below 8 would shift to zero and stall, hence the snap to the target.
    BAT_paddle_anim_half_width += diff >> 3;
    if (abs32(BAT_paddle_target_half_width - BAT_paddle_anim_half_width) < 8)
        BAT_paddle_anim_half_width = BAT_paddle_target_half_width;
    BAT_paddle_half_width = BAT_paddle_anim_half_width >> 8;
}

void BAT_print(s32 x, s32 y, const char *text, s32 colour_index)
{
    const u8 colour = lookup(colour_index);
    for (const char *p = text; *p != '\0'; p++, x += 4) {
        // A space draws nothing, but the loop header still advances x.
        if (*p == ' ')
            continue;
        BAT_draw_char(x, y, *p, colour);
    }
}

// Looks for a live agent holding the weapon BAT_ZONE_WEAPON on the zone's tiles and mirrors the
// answer in ingame.Flags. Without a map the answer is no and the flag is cleared.
TqBool BAT_unknsub_27()
{
    TqBool found = false;
    if (game_my_big_map != nullptr) {
        for (s32 z = bat_unknvalB_min; z <= bat_unknvalB_max && !found; z++)
            for (s32 x = bat_unknvalA_min; x <= bat_unknvalA_max && !found; x++) {
                s16 idx = get_mapwho_thing_index((s16)x, (s16)z);
                // Walks the tile's chain of things: 0 ends it, a negative index belongs to sthings
                // and a positive one to things. The step limit stops a chain that loops.
                for (s32 steps = 0; idx != 0 && steps < THINGS_LIMIT + STHINGS_LIMIT; steps++) {
                    if (!thing_index_is_valid(idx))
                        break;
                    if (idx < 0) {
                        idx = sthings[idx].MapwhoNext;
                        continue;
                    }
                    const Thing *p = &things[idx];
                    if (p->Type == TT_PERSON && is_agent(p) && !(p->Flag & TngF_Destroyed)
                        && p->U.UPerson.CurrentWeapon == BAT_ZONE_WEAPON) {
                        found = true;
                        break;
                    }
                    idx = p->MapwhoNext;
                }
            }
    }
    if (found)
        ingame.Flags |= BAT_ZONE_FLAG;
    else
        ingame.Flags &= ~(u32)BAT_ZONE_FLAG;
    return found;
}

void BAT_play()
{
    switch (BAT_state) {
    case BAT_IDLE:
        if (bat_zone_test_fn != nullptr && bat_zone_test_fn()) {
            BAT_start_new_game();
            BAT_bricks_clear();
        }
        // Returns before the zone test at the end, so the first intro frame comes with the next
        // call.
        return;
    case BAT_INTRO:
        BAT_screen_clear();
        BAT_level_intro_timer--;
        BAT_input_paddle();
        BAT_ball_colour_fade();
        breakout_play_sub1();
        BAT_draw_score_and_level();
        BAT_draw_remainig_lives();
        BAT_unknsub_21();
        breakout_play_sub2();
        BAT_draw_level_intro_text();
        // Runs after the drawing, so the new bricks and ball first appear in the next frame, along
        // with the level's title.
        if (BAT_level_intro_timer == INTRO_BALL_AT) {
            BAT_bricks_load(BAT_levelno);
            BAT_reset_free_balls();
            BAT_create_starting_ball();
        }
        if (BAT_level_intro_timer == 0)
            BAT_state = BAT_PLAYING;
        break;
    case BAT_PLAYING:
        common_frame(4, false);
        if (BAT_balls_head == nullptr) {
            BAT_state = BAT_BALL_LOST;
            BAT_ball_lost_timer = LOST_FRAMES;
            play(BAT_SMP_LAST_BALL_LOST);
        }
        // Shift+N skips the level and adds a life.
        if (is_key_pressed(KC_N, KMod_SHIFT)) {
            BAT_bricks_remain = 0;
            BAT_num_lives++;
        }
        // Comes after the lost ball test and overrides it: if the last brick and the last ball go
        // in the same frame, the level counts as cleared and no life is taken.
        if (BAT_bricks_remain == 0) {
            if (BAT_levelno == BAT_LEVELS) {
                BAT_state = BAT_WON;
                BAT_game_won_timer = WON_FRAMES;
                give_reward();
            } else {
                BAT_state = BAT_INTRO;
                BAT_level_intro_timer = INTRO_FRAMES;
            }
            BAT_bricks_clear();
            // Also runs after the last level, leaving 11 until BAT_start_new_game sets 1 again.
            BAT_levelno++;
            play(BAT_SMP_LEVEL_CLEARED);
        }
        break;
    case BAT_BALL_LOST:
        BAT_ball_lost_timer--;
        // No physics steps while waiting, but bonuses keep falling and can be caught, so a life
        // caught before the timer reaches 50 still counts.
        common_frame(0, false);
        BAT_draw_lost_life_message();
        if (BAT_ball_lost_timer == 50) {
            if (BAT_num_lives > 0) {
                BAT_num_lives--;
            } else {
                BAT_state = BAT_GAME_OVER;
                BAT_game_over_timer = GAME_OVER_FRAMES;
            }
        }
        // The state is tested again because the block above may have ended the game. The new ball
        // hangs still for 40 frames before play resumes.
        if (BAT_state == BAT_BALL_LOST && BAT_ball_lost_timer == 40)
            BAT_create_starting_ball();
        if (BAT_state == BAT_BALL_LOST && BAT_ball_lost_timer == 0)
            BAT_state = BAT_PLAYING;
        break;
    case BAT_GAME_OVER:
        BAT_game_over_timer--;
        common_frame(0, true);
        BAT_draw_game_over_message();
        if (BAT_game_over_timer == 0) {
            BAT_bricks_clear();
            BAT_start_new_game();
        }
        break;
    case BAT_WON:
        BAT_game_won_timer--;
        BAT_screen_clear();
        BAT_draw_win_message();
        if (BAT_game_won_timer == 0) {
            BAT_bricks_clear();
            BAT_reset_free_balls();
            BAT_start_new_game();
            // Set when the message has run its time, whereas the reward was already noted on
            // entering BAT_WON; leaving the zone during the message keeps the reward but does not
            // set this flag.
            ingame.UserFlags |= BAT_WON_USER_FLAG;
        }
        break;
    default:
        BAT_state = BAT_IDLE;
        return;
    }
    // Tested each frame once a game runs: when the zone test fails, level, score and lives are
    // given up, and the next game starts from level 1.
    if (bat_zone_test_fn == nullptr || !bat_zone_test_fn()) {
        BAT_state = BAT_IDLE;
        BAT_bricks_clear();
        BAT_screen_clear();
        BAT_reset_free_balls();
        BAT_reset_free_bonuses();
    }
}

// Built from the texts entry by entry; an entry left out would be value-initialised instead,
// without a title or its bricks.
const BatLevel BAT_levels[BAT_LEVELS] = {
    level_from_text(level_texts[0]), level_from_text(level_texts[1]), level_from_text(level_texts[2]),
    level_from_text(level_texts[3]), level_from_text(level_texts[4]), level_from_text(level_texts[5]),
    level_from_text(level_texts[6]), level_from_text(level_texts[7]), level_from_text(level_texts[8]),
    level_from_text(level_texts[9]),
};
