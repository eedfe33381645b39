// Stand-in for the in-game interface until its modules are written: it does
// nothing.
#include "hud.h"
#include "game.h"

#include "lqdraw.h"
#include "lqlog.h"
#include "lqmouse.h"
#include "lqscreen.h"

void BAT_unknsub_20(s16 x1, s16 z1, s16 x2, s16 z2, u8 *draw_place)
{
    (void)x1;
    (void)z1;
    (void)x2;
    (void)z2;
    (void)draw_place;
}

void BAT_play() {}

// --- Needed by the display glue.
void init_scanner_colour() {}
void srm_scanner_size_update() {}

// --- Needed by the people.
void draw_map_flat_circle(s32 x, s32 y, s32 z, s32 radius, u8 colour) { (void)x, (void)y, (void)z, (void)radius, (void)colour; }

// --- Needed by player control.
void show_goto_point(u16 flag) { (void)flag; }
void player_message_fmt(u8 plyr, const char *text) { (void)plyr, (void)text; }
// --- Needed by the objectives: the scanner shows no objective blips yet.
struct Objective;
void add_signal_to_scanner(const Objective *p_objectv, u8 flag)
{
    (void)p_objectv;
    (void)flag;
}

// --- Needed by the thing debug panel.
void draw_map_flat_rect(s32 x, s32 y, s32 z, s32 dx, s32 dz, u8 colour)
{
    (void)x, (void)y, (void)z, (void)dx, (void)dz, (void)colour;
}
void unkn_draw_transformed_point(s32 scr_x, s32 scr_y, s32 x, s32 y, s32 z, u8 colour)
{
    (void)scr_x, (void)scr_y, (void)x, (void)y, (void)z, (void)colour;
}

// --- Needed by the objective display.
const char *scrollinfo_text = "NO OBJECTIVE";
void draw_objective_point(s32 x, s32 y, s16 thing, u8 flag, u8 colour) { (void)x, (void)y, (void)thing, (void)flag, (void)colour; }
// --- Needed by the rules file.
s16 SCANNER_base_zoom_factor = 180;
s16 SCANNER_user_zoom_factor = 192;
u8 SCANNER_scale_dots = 1;
u8 hud_show_target_health;

// --- Needed by level start.
void init_scanner(void) {}
void player_chat_clear(void) {}
// --- Needed by the mission view's frame: no HUD is drawn yet.
void draw_hud(s32 thing) { (void)thing; }
void draw_engine_net_text() {}
// --- Needed by the mission view's input. The scanner zoom is kept within
// its bounds; the camera does not follow anything yet.
void SCANNER_set_zoom(s32 zoom)
{
    if (zoom < 8)
        zoom = 8;
    if (zoom > 556)
        zoom = 556;
    ingame.Scanner.Zoom = zoom;
}
// --- Needed by the front end's player reset: no signals are kept yet.
void clear_all_scanner_signals() {}
// --- Needed by the mouse picking: the network agent under the mouse.
s16 mouse_over_unkn2_tng;
s32 mouse_over_unkn2_x, mouse_over_unkn2_y;
