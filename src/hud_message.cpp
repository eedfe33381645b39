// The players' message lines of a network mission. A player's name is
// 16 bytes that need not end in a NUL: it is always taken through the
// bounded copy, and every line is built by a bounded formatter.
#include "hud_message.h"

#include <cstdarg>
#include <cstdio>

#include "control.h"
#include "game.h"
#include "lvtrains.h"
#include "renderer.h"

#include "lqscreen.h"
#include "lqmaths.h"

// Holds one chat line per player in two parallel arrays, the text and a countdown. A nonzero timer
// is what makes a line show: setting a message starts it, the turn step counts it down and empties
// the text at 0, and drawing skips players whose timer is 0. Player numbers are checked before
// either array is touched.
char player_message_text[PLAYERS_LIMIT][PLAYER_MESSAGE_LEN];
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

void player_message_fmt(u8 plyr, const char *fmt, ...)
{
    if (plyr >= PLAYERS_LIMIT || fmt == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    // A message longer than the buffer is cut, and vsnprintf still ends it with a NUL.
    vsnprintf(player_message_text[plyr], PLAYER_MESSAGE_LEN, fmt, ap);
    va_end(ap);
    player_message_timer[plyr] = PLAYER_MESSAGE_TIME;
}

void player_message_text_set(u8 plyr, const char *text) { player_message_fmt(plyr, "%s", text ? text : ""); }

TqBool player_message_add_allowed(u8 plyr)
{
    // A line that is still fresh may not be replaced; once its timer drops below the threshold it
    // may.
    return plyr < PLAYERS_LIMIT && player_message_timer[plyr] < PLAYER_MESSAGE_REPLACE_BELOW;
}

void player_message_timer_tick(u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT || player_message_timer[plyr] == 0)
        return;
    // The text goes together with the last tick, so a timer of 0 and an empty line stay in step.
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
    const u32 len = (buflen < PLAYER_CHAT_LINE_LEN) ? buflen : PLAYER_CHAT_LINE_LEN;
    const char *line = player_message_text[plyr];
    if (line[0] == '\0')
        snprintf(buf, len, "%s said nothing.", name);
    else if (name[0] != '\0')
        snprintf(buf, len, "%s: %.*s", name, PLAYER_MESSAGE_LEN - 1, line);
    else
        snprintf(buf, len, "%.*s", PLAYER_MESSAGE_LEN - 1, line);
    // Done on the finished line, so the player's name becomes upper case too.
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
        // y is passed by address, so the next player's line starts wherever this call leaves it.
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
