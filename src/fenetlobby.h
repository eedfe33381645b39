// The network lobby's boxes: the shared paint canvas (the settings, faction,
// team and chat boxes come later).
#pragma once
#include "lqtypes.h"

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
