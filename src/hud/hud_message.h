// The players' message lines of a network mission: one line and one timer
// per player, formatting, the timers and the drawing in the view's corner.
#pragma once
#include "lqtypes.h"

enum PlayerMessageLimits {
    PLAYER_MESSAGE_LEN = 128,          // a line with its NUL
    PLAYER_MESSAGE_TIME = 150,         // HUD frames a line is shown
    PLAYER_MESSAGE_REPLACE_BELOW = 141,
    PLAYER_CHAT_LINE_LEN = 164,        // a drawn line with its NUL
    PANEL_OBJECTIVE_TEXT_LEN = 360,    // the network score line with its NUL
};

extern char player_message_text[8][PLAYER_MESSAGE_LEN];
extern u8 player_message_timer[8];

void player_message_clear(u8 plyr);
void player_chat_clear(void);
void player_message_fmt(u8 plyr, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The same with a ready text; what the packet execution calls.
void player_message_text_set(u8 plyr, const char *text);
TqBool player_message_add_allowed(u8 plyr);
void player_message_timer_tick(u8 plyr);
void players_chat_talk_process_turn(void);
void draw_players_chat(void);
void draw_players_chat_talk(s32 x, s32 y);
// The text a player's line is drawn with (name and line, upper-cased), into
// buf of buflen bytes; at most 163 characters.
void player_chat_line_text(char *buf, u32 buflen, u8 plyr);

// The objective ticker's text in a network game: the line the mouse user is
// typing with its cursor, or every player's name and score (blinking while
// the player has no one left alive). Built into panel_objective_text, which
// scrollinfo_text then shows.
extern char panel_objective_text[PANEL_OBJECTIVE_TEXT_LEN];
void SCANNER_unkn_func_205(void);
void ASM_SCANNER_unkn_func_205(void);
