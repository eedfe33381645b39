// Stand-in for the parts of the in-game interface not written yet (the
// scanner, the map overlays): each does the least.
#include "hud.h"
#include "game.h"
#include "guiboxes.h"
#include "hud_input.h"

#include "lqdraw.h"
#include "lqlog.h"
#include "lqmouse.h"
#include "lqscreen.h"


// --- Needed by the people.
void draw_map_flat_circle(s32 x, s32 y, s32 z, s32 radius, u8 colour) { (void)x, (void)y, (void)z, (void)radius, (void)colour; }

// --- Needed by player control.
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
void draw_objective_point(s32 x, s32 y, s16 thing, u8 flag, u8 colour) { (void)x, (void)y, (void)thing, (void)flag, (void)colour; }
// --- Needed by the rules file.
s16 SCANNER_base_zoom_factor = 180;
s16 SCANNER_user_zoom_factor = 192;
u8 SCANNER_scale_dots = 1;

// --- Needed by level start.
// The HUD's translucent drawing takes the scanner's brightness and
// contrast; the colours and the box follow the layout.
void init_scanner(void)
{
    ingame.Scanner.Brightness = 8;
    ingame.Scanner.Contrast = 5;
    init_scanner_colour();
    srm_scanner_size_update();
}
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
// --- Needed by the HUD panels: the scanner keeps its box and colours and
// draws nothing.
u8 SCANNER_colour[5];
void SCANNER_set_colours(u8 text, u8 roadway, u8 liquid, u8 outline, u8 frame_colour)
{
    SCANNER_colour[0] = text;
    SCANNER_colour[1] = roadway;
    SCANNER_colour[2] = liquid;
    SCANNER_colour[3] = outline;
    SCANNER_colour[4] = frame_colour;
}
void SCANNER_fill_in() {}
void SCANNER_set_screen_box(s32 x, s32 y, s32 w, s32 h, s32 cutout)
{
    (void)cutout;
    ingame.Scanner.X1 = (s16)x;
    ingame.Scanner.Y1 = (s16)y;
    ingame.Scanner.X2 = (s16)(x + w - 1);
    ingame.Scanner.Y2 = (s16)(y + h - 1);
}
void SCANNER_process_turn() {}
void SCANNER_draw_new_transparent() {}
// --- Needed by the brief page's city map: the scanner keeps its centre,
// angle, zoom and screen box, and its map bitmap; it draws nothing yet.
u8 SCANNER_data[SCANNER_DATA_SIZE];
void SCANNER_set_center_point(s32 x, s32 z, s32 angle)
{
    ingame.Scanner.MX = x;
    ingame.Scanner.MZ = z;
    ingame.Scanner.Angle = angle & 2047;
}
void SCANNER_shift_center_point(s16 dx, s16 dz)
{
    ingame.Scanner.MX += dx;
    ingame.Scanner.MZ += dz;
}
void SCANNER_init() {}
void SCANNER_data_to_screen() {}
void add_netscan_signal_to_scanner(const NetscanObjective *p_nsobv, u8 flag)
{
    (void)p_nsobv;
    (void)flag;
}
// --- Needed by the panel input and the station blast: the scanner takes no
// clicks yet (it finds no map point); its bitmap can be cleared.
TqBool mouse_move_over_scanner()
{
    return over_box_coords(lqDisplay.MouseX, lqDisplay.MouseY, ingame.Scanner.X1, ingame.Scanner.Y1,
        ingame.Scanner.X2, ingame.Scanner.Y2);
}
TqBool SCANNER_find_position(s32 x, s32 y, s32 *p_map_x, s32 *p_map_z)
{
    (void)x, (void)y;
    *p_map_x = -1;
    *p_map_z = -1;
    return false;
}
TqBool check_scanner_input()
{
    s32 map_x, map_z;
    SCANNER_find_position(lqDisplay.MousePressX, lqDisplay.MousePressY, &map_x, &map_z);
    return false;
}
void SCANNER_clear()
{
    for (u8 &texel : SCANNER_data)
        texel = SCANNER_colour[0];
}
