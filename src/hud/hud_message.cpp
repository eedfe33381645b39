// The players' message lines of a network mission. A player's name is
// 16 bytes that need not end in a NUL: it is always taken through the
// bounded copy, and every line is built by a bounded formatter.
#include "hud_message.h"

#include <cstdarg>
#include <cstdio>

#include "calendar.h"
#include "control.h"
#include "game.h"
#include "hud.h"
#include "lvfiles.h"
#include "lvtrains.h"
#include "people.h"
#include "renderer.h"
#include "user_input.h"

#include "lqscreen.h"
#include "lqmaths.h"

// Keeps one chat line and one countdown per player, and builds the score ticker of a network game.
// player_message_fmt writes a line and restarts its timer, players_chat_talk_process_turn counts
// the timers down and empties a line that reaches 0, and draw_players_chat shows the lines whose
// timer still runs. The ticker is rebuilt whole on each call in panel_objective_text, to which
// scrollinfo_text is pointed. A timer of 0 is what marks a line as gone, so text and timer must
// change together.
char player_message_text[PLAYERS_LIMIT][PLAYER_MESSAGE_LEN];
char panel_objective_text[PANEL_OBJECTIVE_TEXT_LEN];
u8 player_message_timer[PLAYERS_LIMIT];

void player_message_clear(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    player_message_timer[plyr] = 0;
    player_message_text[plyr][0] = '\0';
}

void player_chat_clear(void)
{
    for (u8 p = 0; p < PLAYERS_LIMIT; p++)
        player_message_clear(p);
}

// Longer text is cut at 127 characters and still ends in a NUL. An empty text also starts the
// timer, and such a line is later drawn as "said nothing".
void player_message_fmt(u8 plyr, const char *fmt, ...)
{
    if (plyr >= PLAYERS_LIMIT || fmt == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(player_message_text[plyr], PLAYER_MESSAGE_LEN, fmt, ap);
    va_end(ap);
    player_message_timer[plyr] = PLAYER_MESSAGE_TIME;
}

// The text goes through %s so that a percent sign typed by a player is shown and not read as a
// format.
void player_message_text_set(u8 plyr, const char *text) { player_message_fmt(plyr, "%s", text ? text : ""); }

TqBool player_message_add_allowed(u8 plyr)
{
    // The timer starts at 150 and must fall below 141, so a fresh line is protected for its first
    // 9 ticks and may be replaced from the 10th, at 140.
    return plyr < PLAYERS_LIMIT && player_message_timer[plyr] < PLAYER_MESSAGE_REPLACE_BELOW;
}

void player_message_timer_tick(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT || player_message_timer[plyr] == 0)
        return;
    if (--player_message_timer[plyr] == 0)
        player_message_text[plyr][0] = '\0';
}

void players_chat_talk_process_turn(void)
{
    for (u8 p = 0; p < PLAYERS_LIMIT; p++)
        if (player_message_timer[p] != 0)
            player_message_timer_tick(p);
}

void player_chat_line_text(char *buf, u32 buflen, u8 plyr)
{
    if (buflen == 0)
        return;
    buf[0] = '\0';
    if (plyr >= PLAYERS_LIMIT)
        return;
    char name[NET_PLAYER_NAME_LEN + 1];
    net_player_name_copy(name, sizeof(name), plyr);
    // The drawn line: at most 163 characters whatever the buffer.
    const u32 len = (buflen < PLAYER_CHAT_LINE_LEN) ? buflen : (u32)PLAYER_CHAT_LINE_LEN;
    const char *line = player_message_text[plyr];
    if (line[0] == '\0')
        snprintf(buf, len, "%s said nothing.", name);
    else if (name[0] != '\0')
        snprintf(buf, len, "%s: %.*s", name, PLAYER_MESSAGE_LEN - 1, line);
    else
        snprintf(buf, len, "%.*s", PLAYER_MESSAGE_LEN - 1, line);
    LqStringToUpper(buf);
}

void draw_players_chat_talk(s32 x, s32 y)
{
    for (u8 p = 0; p < PLAYERS_LIMIT; p++) {
        if (player_message_timer[p] == 0)
            continue;
        char text[PLAYER_CHAT_LINE_LEN];
        player_chat_line_text(text, sizeof(text), p);
        lqDisplay.DrawColour = net_player_colours[p];
        // y goes by address, so the draw call can move it on for the next player's line.
        AppTextDrawMissionChatMessage(x, &y, p, player_message_timer[p], text);
    }
}

void draw_players_chat(void)
{
    if (!in_network_game)
        return;
    if (lqDisplay.GraphicsScreenHeight < 400)
        draw_players_chat_talk(11, 26);
    else
        draw_players_chat_talk(22, 51);
}

// --- The network score line.

// The panel state of a chat line being typed.
#define PANEL_STATE_CHAT 17
// Colour-change byte of the ticker's text.
#define TEXT_COLOUR_CHANGE 1
// Bit of net_game_play_flags that keeps a dead player's score from blinking.
#define NGPF_NO_SCORE_BLINK 0x4

// Appends to the line without passing its end.
static void score_line_add(u32 *len, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void score_line_add(u32 *len, const char *fmt, ...)
{
    if (*len >= PANEL_OBJECTIVE_TEXT_LEN - 1)
        return;
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(panel_objective_text + *len, PANEL_OBJECTIVE_TEXT_LEN - *len, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the text would have had, so a cut piece can push len past the
    // buffer. The clamp to 359 keeps the next write inside and makes later calls return early.
    if (n > 0)
        *len += (u32)n;
    if (*len > PANEL_OBJECTIVE_TEXT_LEN - 1)
        *len = PANEL_OBJECTIVE_TEXT_LEN - 1;
}

// A player's score: its kills of players of another colour less those of its
// own colour.
static s32 net_player_score(u8 plyr)
{
    s32 score = 0;
    for (u8 j = 0; j < PLAYERS_LIMIT; j++) {
        // A player's own entry has its own colour, so it is subtracted: 5 kills of other colours
        // and 1 of its own give 4.
        const s32 kills = mission_status[plyr].AgentsKilled[j];
        score += (net_player_colours[plyr] != net_player_colours[j]) ? kills : -kills;
    }
    return score;
}

void SCANNER_unkn_func_205(void) { ASM_SCANNER_unkn_func_205(); }

void ASM_SCANNER_unkn_func_205(void)
{
    u32 len = 0;
    panel_objective_text[0] = '\0';
    scrollinfo_text = panel_objective_text;
    const u8 plyr = local_player_no;
    if (plyr < PLAYERS_LIMIT && mouser < LOCAL_USERS_MAX_COUNT && players[plyr].PanelMode[mouser] == PANEL_STATE_CHAT) {
        // The cursor is a dash on odd turns and a blank on even ones, which keeps the line's
        // length steady.
        score_line_add(&len, "%c%c%.*s%c", TEXT_COLOUR_CHANGE, net_player_colours[plyr], PLAYER_MESSAGE_LEN - 1,
            player_message_text[plyr], (gameturn & 1) ? '-' : ' ');
        return;
    }
    s32 scores[PLAYERS_LIMIT] = {};
    s16 team_totals[256] = {};
    // Team totals need a full pass of their own, since the first name printed already shows a
    // total that includes teammates who come later.
    for (u8 i = 0; i < PLAYERS_LIMIT; i++) {
        if (!(ingame.PlayersMask & (1u << i)))
            continue;
        scores[i] = net_player_score(i);
        if (net_player_teams[i] != 0)
            team_totals[net_player_teams[i]] = (s16)(team_totals[net_player_teams[i]] + scores[i]);
    }
    // Turns 8 to 15 of each 16 hide the score of a player with no one alive, unless the flag is
    // set. Each character becomes a dash, so "12" turns into "--" and the ticker keeps its length.
    const TqBool blink_off = !(net_game_play_flags & NGPF_NO_SCORE_BLINK) && (gameturn & 8);
    score_line_add(&len, " - ");
    for (u8 i = 0; i < PLAYERS_LIMIT; i++) {
        if (!(ingame.PlayersMask & (1u << i)))
            continue;
        char name[NET_PLAYER_NAME_LEN + 1];
        net_player_name_copy(name, sizeof(name), i);
        if (name[0] == '\0')
            continue;
        char score[32];
        if (net_player_teams[i] != 0)
            snprintf(score, sizeof(score), "[%d/%d]", (int)scores[i], (int)team_totals[net_player_teams[i]]);
        else
            snprintf(score, sizeof(score), "%d", (int)scores[i]);
        if (blink_off && group_alive_count(level_def.PlayableGroups[i]) <= 0)
            for (char *c = score; *c != '\0'; c++)
                *c = '-';
        score_line_add(&len, "%c%c%s %s%c%c - ", TEXT_COLOUR_CHANGE, net_player_colours[i], name, score,
            TEXT_COLOUR_CHANGE, SCANNER_colour[0]);
    }
}
