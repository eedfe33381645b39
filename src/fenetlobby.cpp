// The network lobby's boxes: the shared paint canvas. Every player's strokes
// arrive through the lobby exchange, in player order, and are applied here.
#include "fenetlobby.h"

#include <cstring>

#include "display.h"
#include "femain.h"
#include "lqdraw.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "menus.h"

// Applies paint strokes to one byte-per-pixel picture: a point is stored straight into the buffer,
// while a line goes through the general line drawer with the screen redirected to the canvas. The
// only state kept between strokes is each player's last point, so one player's ops must be applied
// in the order they were made. Clearing copies the whole blank buffer, hence the check that 255 *
// 96 equals its size.
static_assert(NET_CANVAS_WIDTH * NET_CANVAS_HEIGHT == FE_PAINT_BUFFER_SIZE);

s16 grpaint_last_pt_x[8];
s16 grpaint_last_pt_y[8];
u8 net_paint_colour;
const u8 grpaint_palette[NET_CANVAS_COLOURS] = {50, 174, 87, 244};

// The canvas and its blank copy: the front end's two paint buffers.
static u8 *grpaint_canvas() { return purple_paint_buffers[0]; }
static u8 *grpaint_blank() { return purple_paint_buffers[1]; }

static void grpaint_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    ScreenBufBkp bkp;
    screen_switch_to_custom_buffer(&bkp, grpaint_canvas(), NET_CANVAS_WIDTH, NET_CANVAS_HEIGHT);
    // The line must be drawn with plain flags; the caller's flags and screen are put back
    // afterwards, or later drawing would land in the canvas.
    const u16 flags = lqDisplay.DrawFlags;
    lqDisplay.DrawFlags = 0;
    LqDrawLine(x1, y1, x2, y2, colour);
    lqDisplay.DrawFlags = flags;
    screen_load_backup_buffer(&bkp);
}

void net_grpaint_draw_op(s16 x, s16 y, u8 colour, u8 op, u8 plyr)
{
    if (plyr >= 8) {
        LqWarnLog("KRVN: %s: Player %d out of range, op ignored\n", "net_grpaint_draw_op", (int)plyr);
        return;
    }
    if (colour >= NET_CANVAS_COLOURS) {
        LqWarnLog("KRVN: %s: Player %d colour %d out of range, op ignored\n", "net_grpaint_draw_op", (int)plyr,
            (int)colour);
        return;
    }
    const u8 pal = grpaint_palette[colour];
    u8 *canvas = grpaint_canvas();
    switch (op) {
    case 0:
        if (canvas != nullptr && x >= 0 && x < NET_CANVAS_WIDTH && y >= 0 && y < NET_CANVAS_HEIGHT)
            canvas[(s32)y * NET_CANVAS_WIDTH + x] = pal;
        break;
    case 1:
        if (canvas != nullptr)
            grpaint_line(grpaint_last_pt_x[plyr], grpaint_last_pt_y[plyr], x, y, pal);
        break;
    case 2:
        break;
    default:
        LqErrorLog("KRVN: %s: unexpected op=%d\n", "net_grpaint_draw_op", (int)op);
        break;
    }
    // Reached for point, line, move and unknown ops alike, even with no canvas. A move to (5, 5)
    // followed by a line to (9, 5) therefore draws from (5, 5).
    grpaint_last_pt_x[plyr] = x;
    grpaint_last_pt_y[plyr] = y;
}

void net_grpaint_clear_op()
{
    if (grpaint_canvas() == nullptr || grpaint_blank() == nullptr)
        return;
    std::memcpy(grpaint_canvas(), grpaint_blank(), FE_PAINT_BUFFER_SIZE);
}
