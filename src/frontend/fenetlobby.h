// The network lobby's boxes: the host's game options, the tech level and
// starting cash, factions, teams, the chat and the shared paint canvas.
#pragma once
#include <cstddef>

#include "lqtypes.h"

struct ScreenBox;

enum NetLobbyCanvas {
    NET_CANVAS_WIDTH = 255,
    NET_CANVAS_HEIGHT = 96,
    NET_CANVAS_COLOURS = 4,
};

extern s16 grpaint_last_pt_x[8];
extern s16 grpaint_last_pt_y[8];
// The local paint colour index, 0..3.
extern u8 net_paint_colour;
extern const u8 grpaint_palette[NET_CANVAS_COLOURS];

// Applies one paint op of a player with a colour index: 0 a point, 1 a line
// from the player's last point, 2 a move; every op moves the player's point.
// Points and lines are clipped to the canvas; colour indices of 4 or more and
// player numbers of 8 or more are refused with a log line.
void net_grpaint_draw_op(s16 x, s16 y, u8 colour, u8 op, u8 plyr);
// The blank picture copied over the canvas.
void net_grpaint_clear_op();

enum NetLobbyLimits {
    NET_CASH_LEVELS = 8,
    NET_CHAT_INPUT_MAX = 20,
};

// The chat input and its sent latch (the input empties on the next frame).
extern char net_unkn1_text[NET_CHAT_INPUT_MAX + 1];
extern u8 net_chat_sent;

// The host in the lobby locks the cash (SET) or the tech level (SET2) and
// sends the options; 0 for anybody else.
u8 do_net_SET();
u8 do_net_SET2();
// The index of the starting cash in the table, 8 when it is not there.
s32 get_current_starting_cash_level();
// One level up or down from the current one, clamped to the table.
void reinit_starting_credits(s8 delta);
// The slanted hit test of the scales' sprites on the last press.
TqBool mouse_down_over_unkn1(s32 x, s32 y, s32 w, s32 h);
// A lobby entered starts as the first one: no half-typed chat line and no
// pen points of the players of a lobby before.
void reset_net_lobby_player_state();
// The text of chat line `line` as the box shows it ("NAME: text"); false
// for an empty line or a writer whose name cannot be read.
TqBool net_chat_line_text(char *dst, size_t size, s32 line);

u8 show_net_game_options(ScreenBox *box);
u8 show_net_benefits_box(ScreenBox *box);
u8 show_net_faction_box(ScreenBox *box);
u8 show_net_team_box(ScreenBox *box);
u8 show_net_comms_box(ScreenBox *box);
u8 show_net_grpaint(ScreenBox *box);
// Deferred drawers of the canvas: the blank picture copied over the canvas,
// the blank picture drawn, the canvas drawn (at the paint box's X + 4, Y + 4).
void purple_unkn1_data_to_screen();
void purple_unkn3_data_to_screen();
void purple_unkn4_data_to_screen();
