// The world map page. The landmasses are projected into the map box outline
// by outline from both ends toward the middle, then the inner borders; then
// the cities show with their names and marks and a crosshair moves to the
// highlighted city, whose properties the box beside it lists.
#include "feworld.h"

#include <cstdio>
#include <cstring>

#include "cities.h"
#include "confini.h"
#include "display.h"
#include "femain.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "menus.h"
#include "mydraw.h"
#include "netplayer.h"
#include "purpldrw.h"
#include "poly.h"
#include "purpldrwlst.h"

// Loads the outline points of a world map, plays its opening drawing and then runs it as a city
// picker. load_mapout fills the outline and border pointers; show_worldmap_screen draws the
// heading, the map and the info box in turn, each held back until the one before it returns
// non-zero. The map box steps world_map_stage from the beams through outlines and borders to the
// steady state, where marks, crosshair and clicks are handled. A pick goes through
// select_world_city, which sets map_hl_city_id, the index shared by crosshair, property texts and
// ACCEPT. The heading box must be set up before these boxes are.
const u16 world_landmass_values[WORLD_LANDMASSES] = {260, 110, 292, 160, 326, 192};
const u8 *world_landmass[WORLD_LANDMASSES];
const u8 *world_borders;

// Joins two bytes, low byte first, so an outline at an odd address reads correctly. k counts
// values and not points: point p has its x at 2 * p and its y at 2 * p + 1.
s16 world_outline_value(const u8 *outline, s32 k)
{
    return (s16)(outline[2 * k] | outline[2 * k + 1] << 8);
}

u8 map_from_mission;
u8 world_map_stage;
s16 world_crosshair_x = -1, world_crosshair_y = -1;
u8 world_crosshair_arrived;
ScreenBox world_landmap_box;
ScreenTextBox world_city_info_box;
ScreenButton world_info_ACCEPT_button;
ScreenButton world_info_CANCEL_button;

namespace {

enum WorldColours : u8 {
    WM_COLOUR_COAST = 174,
    WM_COLOUR_BORDER = 247,
    WM_COLOUR_CROSSHAIR = 87,
    WM_COLOUR_NAME = 50,
};
enum WorldStrings : u16 {
    GSTR_WM_PROPERTY0 = 404,
    GSTR_WM_PROPERTY_BASE = 489,
    GSTR_WM_NO_MISSION = 569,
};
enum WorldSprites : u16 {
    WM_SPR_BEAM_END = 12,
    WM_SPR_CITY_ICON = 169,
};
enum WorldSamples : u16 {
    SMP_WM_ARRIVED = 124,
    SMP_WM_CITY_HOVER = 128,
};
constexpr s32 WM_CITY_NAME_MAX = 39;
constexpr s32 WM_PROPERTIES = 6;

// Pens of each landmass (start and end point, box-relative), and the point
// each pen came from: the projector lights the newest segment between them.
s16 pen_start[WORLD_LANDMASSES][2];
s16 pen_end[WORLD_LANDMASSES][2];
s16 pen_start_from[WORLD_LANDMASSES][2];
s16 pen_end_from[WORLD_LANDMASSES][2];
// How far each property text has been revealed. The counters are passed by address to
// flashy_draw_text and so last between frames; -5 starts a text again, and its full length shows
// it whole.
s16 info_reveal[WM_PROPERTIES];

// Segments of the borders' translucent sea line.
constexpr s16 sea_line[][2] = {{1, 70}, {109, 247}, {352, 404}, {410, 436}, {446, 482}, {490, -2}};
constexpr s32 SEA_LINE_Y = 181;

TqBool city_is_active(u8 city) { return (cities[city].Flags & (CitF_MissionOnOffer | CitF_RemainUntilSuccess)) != 0; }

TqBool in_lobby() { return login_control.State == LOGIN_STATE_NETWORK; }

const TqSprite *mouseptr_sprite(u32 n) { return sprite_set_entry(fe_mouseptr_sprites_set(), n); }

// Puts both pens on the outermost points of each outline, so the startup beams have targets before
// any outline is walked. With 260 values the last point is at values 258 and 259. Each "from"
// point equals its pen, as no segment exists yet.
void put_pens_on_ends()
{
    for (s32 i = 0; i < WORLD_LANDMASSES; i++) {
        const u8 *v = world_landmass[i];
        const u16 n = world_landmass_values[i];
        if (v == nullptr)
            continue;
        pen_start[i][0] = world_outline_value(v, 0);
        pen_start[i][1] = world_outline_value(v, 1);
        pen_end[i][0] = world_outline_value(v, n - 2);
        pen_end[i][1] = world_outline_value(v, n - 1);
        for (s32 c = 0; c < 2; c++) {
            pen_start_from[i][c] = pen_start[i][c];
            pen_end_from[i][c] = pen_end[i][c];
        }
    }
}

// Moves a pen to the point (x, y), the point it leaves becoming where it
// came from; the first point of a walk is both.
void move_pen(s16 *pen, s16 *from, s32 x, s32 y, TqBool first)
{
    from[0] = first ? (s16)x : pen[0];
    from[1] = first ? (s16)y : pen[1];
    pen[0] = (s16)x;
    pen[1] = (s16)y;
}

void queue_beam_end(s32 x, s32 y)
{
    const TqSprite *spr = mouseptr_sprite(WM_SPR_BEAM_END);
    if (spr != nullptr)
        draw_sprite_purple_list(x, y, spr);
}

// Grows a beam from the projector origin to both pens of each landmass. SpecialTimer is the length
// in 24ths: at 12 the beam ends halfway to its pen.
void draw_world_landmass_projector_startup(ScreenBox *box)
{
    for (s32 i = 0; i < WORLD_LANDMASSES; i++) {
        for (const s16 *pen : {pen_start[i], pen_end[i]}) {
            const s32 tx = box->X + pen[0], ty = box->Y + pen[1];
            const s32 ex = proj_origin[0] + (tx - proj_origin[0]) * box->SpecialTimer / 24;
            const s32 ey = proj_origin[1] + (ty - proj_origin[1]) * box->SpecialTimer / 24;
            lqDisplay.DrawFlags = DRAW_TRANS1;
            draw_line_purple_list(proj_origin[0], proj_origin[1], ex, ey, WM_COLOUR_COAST);
            lqDisplay.DrawFlags = 0;
            queue_beam_end(ex, ey);
        }
    }
    box->SpecialTimer = (s16)(box->SpecialTimer + box->DrawSpeed);
    // With the draw speed of 6 given at initialisation the beams are drawn at 0, 6, 12 and 18; the
    // step to 24 then hands over to the outlines. The timer has to go back to 0 because that stage
    // reuses it as the number of outline values to show.
    if (box->SpecialTimer > 23) {
        world_map_stage = WMS_OUTLINES;
        box->SpecialTimer = 0;
    }
}

// Draws landmass i up to value t from both ends; true when both ends have
// reached the middle.
TqBool draw_world_landmass_shape(ScreenBox *box, s32 i, s32 t)
{
    const u8 *v = world_landmass[i];
    const s32 n = world_landmass_values[i];
    // An outline that was not loaded counts as finished; otherwise it would hold the map in the
    // outline stage for good.
    if (v == nullptr)
        return true;
    // Each end walks up to and including half the values, so the two walks meet or overlap. With
    // 260 values the front covers 0 to 130 and the back 258 down to 128, which leaves no gap in
    // the coast.
    const s32 half = n / 2;
    s32 px = 0, py = 0;
    TqBool have = false;
    for (s32 p = 0; p < t && p <= half && p + 1 < n; p += 2) {
        const s32 x = world_outline_value(v, p), y = world_outline_value(v, p + 1);
        // An x of 0 is a pen lift, so a segment is drawn only when both of its points are real.
        // The lift is still passed to move_pen, which is how the projector learns that there is
        // nothing to light.
        if (have && x != 0 && px != 0)
            draw_line_purple_list(box->X + px, box->Y + py, box->X + x, box->Y + y, WM_COLOUR_COAST);
        move_pen(pen_start[i], pen_start_from[i], x, y, !have);
        px = x;
        py = y;
        have = true;
    }
    have = false;
    // q is the value index going down from the last point, while k counts the values covered so
    // far, so this end advances at the same pace as the other one.
    for (s32 q = n - 2, k = 0; k < t && k <= half && q >= 0; q -= 2, k += 2) {
        const s32 x = world_outline_value(v, q), y = world_outline_value(v, q + 1);
        if (have && x != 0 && px != 0)
            draw_line_purple_list(box->X + px, box->Y + py, box->X + x, box->Y + y, WM_COLOUR_COAST);
        move_pen(pen_end[i], pen_end_from[i], x, y, !have);
        px = x;
        py = y;
        have = true;
    }
    // The margin of one makes sure the last point of both walks has been drawn. The longest
    // outline has 326 values and a half of 163; as t grows by 4, it finishes at 168.
    return t > half + 1;
}

// Relies on draw_world_landmass_shape having moved the pens in the same frame, since it lights
// only the segment between each pen and the point it came from.
void draw_world_landmass_projector(ScreenBox *box)
{
    vec_colour = WM_COLOUR_COAST;
    for (s32 i = 0; i < WORLD_LANDMASSES; i++) {
        const s16 *ends[2][2] = {{pen_start[i], pen_start_from[i]}, {pen_end[i], pen_end_from[i]}};
        for (const auto &end : ends) {
            const s16 *pen = end[0];
            // A pen resting on a lift has no point on the map to light.
            if (pen[0] == 0)
                continue;
            // A pen that came from a lift lights its newest point alone.
            const s16 *from = end[1][0] != 0 ? end[1] : pen;
            lqDisplay.DrawFlags = DRAW_TRANS1;
            draw_trig_purple_list(box->X + from[0], box->Y + from[1], box->X + pen[0], box->Y + pen[1]);
            lqDisplay.DrawFlags = 0;
            queue_beam_end(box->X + pen[0], box->Y + pen[1]);
        }
    }
}

// Draws the borders from one point list in which an x of 0 separates the lines. The stage machine
// runs it twice, first translucent and then solid; the sea line is translucent in both passes and
// does not depend on the border data.
void draw_world_country_borders(ScreenBox *box, TqBool translucent)
{
    lqDisplay.DrawFlags = translucent ? DRAW_TRANS1 : 0;
    if (world_borders != nullptr) {
        TqBool have = false;
        s32 px = 0, py = 0;
        for (s32 k = 0; k < WORLD_BORDER_POINTS; k++) {
            const s32 x = world_outline_value(world_borders, 2 * k), y = world_outline_value(world_borders, 2 * k + 1);
            if (x == 0) {
                // Forgetting the previous point keeps the end of one border from being joined to
                // the start of the next.
                have = false;
                continue;
            }
            if (have) {
                draw_line_purple_list(box->X + px, box->Y + py, box->X + x, box->Y + y, WM_COLOUR_BORDER);
                lqDisplay.DrawFlags = translucent ? DRAW_TRANS1 : 0;
            }
            px = x;
            py = y;
            have = true;
        }
    }
    for (const auto &seg : sea_line) {
        // A negative end counts back from the right edge of the box: -2 in a box 518 wide ends the
        // last segment at 516.
        const s32 x2 = seg[1] < 0 ? box->Width + seg[1] : seg[1];
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_line_purple_list(box->X + seg[0], box->Y + SEA_LINE_Y, box->X + x2, box->Y + SEA_LINE_Y,
            WM_COLOUR_BORDER);
    }
    lqDisplay.DrawFlags = 0;
}

// Gives the current pointer, or with press the place where the button went down. On screens lower
// than 400 lines the position is doubled to match the coordinates the boxes use, so (160, 100)
// becomes (320, 200).
void pointer_position(s32 *p_x, s32 *p_y, TqBool press)
{
    s32 x = press ? lqDisplay.MousePressX : lqDisplay.MouseX;
    s32 y = press ? lqDisplay.MousePressY : lqDisplay.MouseY;
    if (lqDisplay.GraphicsScreenHeight < 400) {
        x *= 2;
        y *= 2;
    }
    *p_x = x;
    *p_y = y;
}

// Draws the marks of each city, then the names of those that are active, highlighted or under the
// pointer. City positions count from the map window that draw_world_steady sets, hence the pointer
// is made relative to the box before it is compared with them.
void draw_world_cities_names(ScreenBox *box)
{
    s32 mx, my;
    pointer_position(&mx, &my, false);
    mx -= box->X;
    my -= box->Y;
    lqFontPtr = small2_font_set();
    const u8 count = num_cities < CITIES_MAX_COUNT ? num_cities : (u8)CITIES_MAX_COUNT;
    for (u8 city = 0; city < count; city++) {
        City *p_city = &cities[city];
        const s32 x = p_city->X, y = p_city->Y;
        const TqSprite *spr = mouseptr_sprite(WM_SPR_BEAM_END);
        if (spr != nullptr)
            draw_sprite_purple_list(x, y, spr);
        if (p_city->Flags & CitF_HighReward) {
            const TqSprite *icon = sprite_set_entry(fe_icons_sprites_set(), WM_SPR_CITY_ICON);
            if (icon != nullptr)
                draw_sprite_purple_list(x - 4, y - 14, icon);
        }
        // The square pulses with the game turn: e runs 4, 3, 2, 1, giving sides of 9, 7, 5 and 3
        // pixels around the city point.
        const s32 e = 4 - (gameturn & 3);
        lqDisplay.DrawFlags = (u16)((u16)DRAW_OUTLINE | (u16)PDF_HOTSPOT);
        if (p_city->Flags & CitF_MissionOnOffer)
            draw_box_purple_list(x - e, y - e, (u32)(2 * e + 1), (u32)(2 * e + 1), WM_COLOUR_COAST);
        else if ((p_city->Flags & CitF_RemainUntilSuccess) && (gameturn & 8))
            draw_box_purple_list(x - e, y - e, (u32)(2 * e + 1), (u32)(2 * e + 1), WM_COLOUR_CROSSHAIR);
        lqDisplay.DrawFlags = 0;
        const TqBool over = mx >= x && mx <= x + 3 && my >= y && my <= y + 3;
        // The flag remembers that the pointer is already here, so the sample plays once on entry
        // and not in each frame. It is cleared when the pointer leaves the 4 by 4 pixel spot,
        // which arms the sound again.
        if (over && !(p_city->Flags & CitF_PointerOver)) {
            gui_play_sample(SMP_WM_CITY_HOVER, 1);
            p_city->Flags |= CitF_PointerOver;
        } else if (!over) {
            p_city->Flags &= (u8)~CitF_PointerOver;
        }
        // This test has to stay below the marks and the hover handling, because cities without a
        // name on show still need both.
        if (!city_is_active(city) && city != map_hl_city_id && !over)
            continue;
        char name[WM_CITY_NAME_MAX + 1];
        const char *full = city_full_name(city);
        s32 k = 0;
        // The copy is cut at 39 characters to leave room for the terminator, and upper-casing it
        // leaves the city's own name untouched.
        for (; k < WM_CITY_NAME_MAX && full[k] != '\0'; k++)
            name[k] = (char)my_char_to_upper((u8)full[k]);
        name[k] = '\0';
        u8 colour = WM_COLOUR_NAME;
        if (p_city->Flags & CitF_MissionOnOffer)
            colour = WM_COLOUR_COAST;
        else if (p_city->Flags & CitF_RemainUntilSuccess)
            colour = WM_COLOUR_CROSSHAIR;
        const s32 w = my_string_width(name);
        s32 nx = x + 5;
        // A name that would cross the right edge goes to the left of its city. In a box 518 wide,
        // a 40 pixel name at x 480 would end at 525, beyond 516, so it starts at 437 instead.
        if (nx + w > box->Width - 2)
            nx = x - 3 - w;
        lqDisplay.DrawFlags = TXTDF_ONE_COLOUR;
        lqDisplay.DrawColour = colour;
        my_set_text_window((u16)(box->X + 1), (u16)(box->Y + 1), (u16)(box->Width - 2), (u16)(box->Height - 2));
        // Lifts the name by one character height and 3 pixels, so that it stands above the city
        // point.
        PurpleDrawItem *it = draw_text_purple_list2(nx, y - 3 - my_char_height('A'), loctext_to_gtext(name), 0);
        if (it != nullptr)
            it->U.Text.Colour = colour;
        lqDisplay.DrawFlags = 0;
    }
}

// Turns a press inside the map box into a city choice. It uses the press position and not the
// current pointer, so moving the mouse after the press does not change which city is taken.
void input_world_cities(ScreenBox *box)
{
    if (!lqDisplay.LeftPressed || !mouse_down_over_box_base(box))
        return;
    // The press is consumed before the lookup, so a click on the map that finds no city is used up
    // as well.
    lqDisplay.LeftPressed = 0;
    s32 x, y;
    pointer_position(&x, &y, true);
    x -= box->X;
    y -= box->Y;
    // Clamping before the cast matters: -1 as a u16 would be 65535, a place far outside the map.
    const u8 city = find_closest_city((u16)(x < 0 ? 0 : x), (u16)(y < 0 ? 0 : y));
    if (city == CITY_NONE)
        return;
    // Every click that lands on a city is logged, the city already chosen too.
    LqSyncLog("KRVN: %s: City %d \"%s\"\n", __func__, (int)city, city_full_name(city));
    if (city != map_hl_city_id)
        select_world_city(city);
}

// The detached city is framed only where the campaign has it.
void draw_world_detached_city_square()
{
    if ((s32)WORLD_FRAMED_CITY < num_cities && (s32)WORLD_FRAMED_CITY < (s32)CITIES_MAX_COUNT) {
        const s32 x = cities[WORLD_FRAMED_CITY].X, y = cities[WORLD_FRAMED_CITY].Y;
        lqDisplay.DrawFlags = DRAW_OUTLINE;
        draw_box_purple_list(x - 8, y - 8, 17, 17, WM_COLOUR_COAST);
        lqDisplay.DrawFlags = 0;
    }
}

// One frame of the finished map. The graphics window is set one pixel inside the frame, so the
// crosshair, the framed city and the names can be given in map coordinates. The crosshair is
// queued before the cities, and clicks are read after the full-screen window is back.
void draw_world_steady(ScreenBox *box)
{
    LqScreenSetGraphicsWindow((u32)(box->X + 1), (u32)(box->Y + 1), (u32)(box->Width - 2), (u32)(box->Height - 2));
    if (map_hl_city_id < num_cities && map_hl_city_id < CITIES_MAX_COUNT) {
        const s16 cx = cities[map_hl_city_id].X, cy = cities[map_hl_city_id].Y;
        // The crosshair moves one step a frame until it equals the city position. Arrival is
        // noticed in the frame after the last step, and world_crosshair_arrived lets its sample
        // play once.
        if (world_crosshair_x != cx || world_crosshair_y != cy) {
            world_crosshair_arrived = 0;
            gui_play_sample(SMP_FE_WIDGET_OPEN, 1);
            world_crosshair_step(cx, cy);
        } else if (!world_crosshair_arrived) {
            world_crosshair_arrived = 1;
            gui_play_sample(SMP_WM_ARRIVED, 1);
        }
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_line_purple_list(0, world_crosshair_y, box->Width, world_crosshair_y, WM_COLOUR_CROSSHAIR);
        lqDisplay.DrawFlags = DRAW_TRANS1;
        draw_line_purple_list(world_crosshair_x, 0, world_crosshair_x, box->Height, WM_COLOUR_CROSSHAIR);
        lqDisplay.DrawFlags = 0;
    }
    draw_world_detached_city_square();
    draw_world_cities_names(box);
    LqScreenSetGraphicsWindow(0, 0, (u32)lqDisplay.GraphicsScreenWidth, (u32)lqDisplay.GraphicsScreenHeight);
    input_world_cities(box);
}

// Points that would draw outside the map box lift the pen instead.
void lift_points_outside_map(u8 *points, u32 size, const char *path)
{
    s32 outside = 0;
    for (u32 k = 0; k + 4 <= size; k += 4) {
        const s32 x = world_outline_value(points, (s32)(k / 2)), y = world_outline_value(points, (s32)(k / 2 + 1));
        if (x >= 0 && x < WORLD_MAP_WIDTH && y >= 0 && y < WORLD_MAP_HEIGHT)
            continue;
        std::memset(points + k, 0, 4);
        outside++;
    }
    if (outside > 0)
        LqWarnLog("KRVN: load_mapout: File '%s' has %d points outside the map; each lifts the pen.\n", path,
            (int)outside);
}

} // namespace

TqBool page_skip_key_pressed()
{
    // edit_flag is tested first, so a space typed into a text field is left for that field.
    if (edit_flag || !is_key_pressed(KC_SPACE, KMod_DONTCARE))
        return false;
    clear_key_pressed(KC_SPACE);
    return true;
}

// Lays the six outlines and then the borders end to end, so the buffer needs room for 1340 values
// and 209 points, 2680 + 836 = 3516 bytes. The pointers kept here refer into that buffer, which
// must outlive the map's use. A short file only warns; -1 is returned for a file that could not be
// read.
s32 load_mapout(u8 **pp_buf, const char *dir)
{
    s32 ret = 0;
    u8 *p = *pp_buf;
    // The extra pass, with i equal to WORLD_LANDMASSES, loads the borders. A failure does not end
    // the loop: the remaining files still load, and the failed part becomes pen lifts that draw
    // nothing.
    for (s32 i = 0; i <= WORLD_LANDMASSES; i++) {
        char path[96];
        u32 size;
        if (i < WORLD_LANDMASSES) {
            std::snprintf(path, sizeof(path), "%s/mapout%02d.dat", dir, (int)i);
            size = world_landmass_values[i] * 2u;
        } else {
            std::snprintf(path, sizeof(path), "%s/mapinsid.dat", dir);
            size = WORLD_BORDER_POINTS * 4u;
        }
        std::memset(p, 0, size);
        const s32 got = LqFileLoadAtMax(path, p, size);
        if (got < 0) {
            LqErrorLog("KRVN: %s: Could not read file '%s'\n", __func__, path);
            // Cleared again because a failed read may have left part of its data behind.
            std::memset(p, 0, size);
            ret = -1;
        } else if ((u32)got < size) {
            LqWarnLog("KRVN: %s: File '%s' holds %d of its %u bytes; the rest lifts the pen.\n", __func__, path,
                (int)got, (unsigned)size);
            std::memset(p + got, 0, size - (u32)got);
        } else if ((u32)got > size) {
            LqWarnLog("KRVN: %s: File '%s' holds %d bytes; the first %u are used.\n", __func__, path, (int)got,
                (unsigned)size);
        }
        // Runs before the pointer is published, so the drawing code can use the points without
        // checking them against the map size.
        lift_points_outside_map(p, size, path);
        if (i < WORLD_LANDMASSES)
            world_landmass[i] = p;
        else
            world_borders = p;
        p += size;
    }
    *pp_buf = p;
    return ret;
}

// Moves each axis on its own by at most 10 and snaps when less than that remains, so it cannot
// overshoot. From 0 to 25 an axis goes 10, 20, 25; an axis that arrives first waits for the other.
void world_crosshair_step(s16 x, s16 y)
{
    s16 *coords[2] = {&world_crosshair_x, &world_crosshair_y};
    const s16 target[2] = {x, y};
    for (s32 k = 0; k < 2; k++) {
        const s32 d = target[k] - *coords[k];
        if (d > -WORLD_CROSSHAIR_STEP && d < WORLD_CROSSHAIR_STEP)
            *coords[k] = target[k];
        else
            *coords[k] = (s16)(*coords[k] + (d > 0 ? WORLD_CROSSHAIR_STEP : -WORLD_CROSSHAIR_STEP));
    }
}

void select_world_city(u8 city)
{
    map_hl_city_id = city;
    // The lobby's city is the host's choice, which the network page sends
    // to the others; a client's would stay its own and is not taken.
    if (in_lobby() && net_local_player_hosts_the_game())
        login_control.City = city;
    // Clearing this makes the arrival sample play again, even when the crosshair already stands on
    // the city.
    world_crosshair_arrived = 0;
    // Asks the info box to start its text again, which show_world_city_info_box carries on to the
    // six properties and the buttons.
    world_city_info_box.Flags |= GBxFlg_AnimRestarted;
}

u8 world_city_find_first_active()
{
    const u8 count = num_cities < CITIES_MAX_COUNT ? num_cities : (u8)CITIES_MAX_COUNT;
    for (u8 city = 0; city < count; city++)
        if (city_is_active(city))
            return city;
    return CITY_NONE;
}

// Searches upward from the city after `from` and wraps round. With 5 cities and `from` 3 the order
// is 4, 0, 1, 2, 3; `from` comes last, so it is returned when it is the only active one.
u8 world_city_find_next_active(u8 from)
{
    const u8 count = num_cities < CITIES_MAX_COUNT ? num_cities : (u8)CITIES_MAX_COUNT;
    // Also catches an empty city list, which would otherwise divide by zero in the remainder
    // below.
    if (from >= count)
        return world_city_find_first_active();
    for (u8 k = 1; k <= count; k++) {
        const u8 city = (u8)((from + k) % count);
        if (city_is_active(city))
            return city;
    }
    return CITY_NONE;
}

// Starts the mission only from an active city; another valid city gets an alert and still returns
// 1. With no valid city it returns 0 and changes nothing.
u8 do_unkn2_ACCEPT(u8 click)
{
    (void)click;
    if (map_hl_city_id == CITY_NONE || map_hl_city_id >= CITIES_MAX_COUNT)
        return 0;
    if (city_is_active(map_hl_city_id)) {
        map_from_mission = 0;
        start_into_mission = 1;
    } else {
        alert_box_text_fmt("%s", gui_string(GSTR_WM_NO_MISSION));
    }
    return 1;
}

// Where CANCEL leads depends on map_from_mission: when set, a change to screen 7 is requested;
// otherwise the page closes and the background is marked for reloading.
u8 do_unkn2_CANCEL(u8 click)
{
    (void)click;
    if (map_from_mission) {
        change_screen = 7;
    } else {
        reload_background_flag = 1;
        screentype = ST_NONE;
    }
    return 0;
}

// Runs one frame of the map's stage machine and returns the stage reached. Restart and skip
// requests are taken first, so the switch below already acts on the new stage. The C key works in
// all stages and steps through the active cities.
u8 show_world_landmap_box(ScreenBox *box)
{
    if (box->SpecialTimer == -1) {
        put_pens_on_ends();
        world_map_stage = WMS_OUTLINES;
        box->SpecialTimer = 0;
        box->Flags &= (u16)~GBxFlg_AnimRestarted;
        // Skipped: every outline at once.
        box->SpecialTimer = 0x7FFF;
    } else if (box->Flags & GBxFlg_AnimRestarted) {
        put_pens_on_ends();
        world_map_stage = WMS_PROJECTOR;
        box->Flags &= (u16)~GBxFlg_AnimRestarted;
    }
    if (!edit_flag && is_key_pressed(KC_C, KMod_DONTCARE)) {
        clear_key_pressed(KC_C);
        const u8 city = (map_hl_city_id == CITY_NONE) ? world_city_find_first_active()
                                                      : world_city_find_next_active(map_hl_city_id);
        // world_city_find_next_active returns the same city when no other is active; ignoring it
        // avoids restarting the texts for nothing.
        if (city != CITY_NONE && city != map_hl_city_id)
            select_world_city(city);
    }
    switch (world_map_stage) {
    case WMS_PROJECTOR:
        draw_world_landmass_projector_startup(box);
        break;
    case WMS_OUTLINES: {
        if (!gui_sample_playing(SMP_FE_REDRAW))
            gui_play_sample(SMP_FE_WIDGET_OPEN, 1);
        TqBool all = true;
        // The draw call must stand to the left of &&. The other way round, one unfinished outline
        // would stop the later ones from being drawn in that frame.
        for (s32 i = 0; i < WORLD_LANDMASSES; i++)
            all = draw_world_landmass_shape(box, i, box->SpecialTimer) && all;
        if (all) {
            world_map_stage = WMS_BORDERS_TRANSLUCENT;
            box->SpecialTimer = 0;
            // Covers the box with a margin of 3 pixels on each side. It is queued in the frame
            // that draws all outlines complete, because the following stages do not draw them
            // again.
            copy_box_purple_list(box->X - 3, box->Y - 3, box->Width + 6u, box->Height + 6u);
        } else {
            draw_world_landmass_projector(box);
            // Four values are two points, so each outline grows by two points at both ends per
            // frame.
            box->SpecialTimer = (s16)(box->SpecialTimer + 4);
        }
        break;
    }
    case WMS_BORDERS_TRANSLUCENT:
        draw_world_country_borders(box, true);
        world_map_stage = WMS_BORDERS_SOLID;
        break;
    case WMS_BORDERS_SOLID:
        draw_world_country_borders(box, false);
        copy_box_purple_list(box->X - 3, box->Y - 3, box->Width + 6u, box->Height + 6u);
        world_map_stage = WMS_STEADY;
        break;
    default:
        draw_world_steady(box);
        break;
    }
    return world_map_stage;
}

TqBool world_city_property_shown(s32 i, const char *lang)
{
    if (i != 4)
        return true;
    if (lang[0] == 'f' || lang[0] == 'F')
        return false;
    if ((lang[0] == 's' || lang[0] == 'S') && lang[1] != 'w' && lang[1] != 'W')
        return false;
    return true;
}

u8 show_world_city_info_box(ScreenTextBox *box)
{
    if (map_hl_city_id == CITY_NONE || map_hl_city_id >= CITIES_MAX_COUNT)
        return 0;
    // The text box takes a restart of its text (0x80) before this runs and
    // leaves its own reveal counter at -5: the six texts and the buttons
    // start again with it. A skipped box shows them whole once.
    if (box->Timer == GBX_TIMER_SKIPPED) {
        for (s32 i = 0; i < WM_PROPERTIES; i++)
            info_reveal[i] = (s16)my_str_len(city_property_text(map_hl_city_id, (u8)i));
        world_info_ACCEPT_button.Flags |= GBxFlg_SkipAnim;
        world_info_CANCEL_button.Flags |= GBxFlg_SkipAnim;
        // Replaces the skipped marker so that this branch runs once; left in place, it would set
        // the counters and button flags again in each frame.
        box->Timer = 254;
        box->TextFadePos = 0;
    } else if (box->TextFadePos < 0) {
        for (s16 &p : info_reveal)
            p = -5;
        world_info_ACCEPT_button.Flags |= GBxFlg_RestartAnim;
        world_info_CANCEL_button.Flags |= GBxFlg_RestartAnim;
        box->TextFadePos = 0;
    }
    lqFontPtr = small_med_font_set();
    my_set_text_window((u16)(box->X + 3), (u16)(box->Y + 4), (u16)(box->Width - 6), (u16)(box->Height - 8));
    const s32 fh = my_char_height('A');
    s32 y = 4;
    for (s32 i = 0; i < WM_PROPERTIES; i++) {
        // Skipping before y advances closes the gap that a hidden property would leave.
        if (!world_city_property_shown(i, language_3str))
            continue;
        // Label 0 has a number of its own, 404; labels 1 to 5 follow from the base as 490 to 494.
        const char *label = gui_string(i == 0 ? GSTR_WM_PROPERTY0 : GSTR_WM_PROPERTY_BASE + i);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        draw_text_purple_list2(0, y, label, 0);
        s32 lines = my_count_lines(label);
        y += (lines > 0 ? lines : 1) * fh;
        const char *text = city_property_text(map_hl_city_id, (u8)i);
        lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
        flashy_draw_text(0, y, text, box->TextSpeed, 0, &info_reveal[i], FLASHY_RUN_NONE);
        lines = my_count_lines(text);
        // An empty text still takes one line, and a blank line follows each property. With a
        // one-line label and a two-line text, y moves on by four character heights in all.
        y += (lines > 0 ? lines : 1) * fh + fh;
    }
    lqDisplay.DrawFlags = 0;
    // In the network lobby, or on a page other than the world map, the box shows the properties
    // without its buttons.
    if (!in_lobby() && screentype == ST_WORLDMAP) {
        world_info_ACCEPT_button.DrawFn(&world_info_ACCEPT_button);
        world_info_CANCEL_button.DrawFn(&world_info_CANCEL_button);
    }
    return 0;
}

// Lays out the page from the heading box, whose position and size must already be set. The hooks
// and the extra flag are assigned after each init call because those calls overwrite them.
void init_world_screen_boxes()
{
    const s32 top = heading_box.Y + heading_box.Height;
    const s16 y = (s16)(top + (435 - top - 354) / 2);
    init_screen_box(&world_landmap_box, heading_box.X, y, WORLD_MAP_WIDTH, WORLD_MAP_HEIGHT, 6);
    world_landmap_box.SpecialDrawFn = show_world_landmap_box;
    init_screen_text_box(&world_city_info_box, 534, y, 99, WORLD_MAP_HEIGHT, 6, small_med_font_set(), 3);
    // Replaces the x of 534 given above, lining up the right edge of the box with that of the
    // heading.
    world_city_info_box.X = (s16)(heading_box.X + heading_box.Width - world_city_info_box.Width);
    world_city_info_box.DrawTextFn = show_world_city_info_box;
    world_city_info_box.Flags |= GBxFlg_TextCenter;
    init_screen_button(&world_info_CANCEL_button, 0, 0, gui_string(GSTR_CANCEL), 6, med2_font_set(), 1, 0);
    init_screen_button(&world_info_ACCEPT_button, 0, 0, gui_string(GSTR_ACCEPT), 6, med2_font_set(), 1, 0);
    world_info_CANCEL_button.CallBackFn = do_unkn2_CANCEL;
    world_info_ACCEPT_button.CallBackFn = do_unkn2_ACCEPT;
    const s32 bx = world_city_info_box.X, bw = world_city_info_box.Width;
    // The buttons are placed last because their sizes are known only once their texts have been
    // measured. ACCEPT is stacked on CANCEL, so CANCEL needs its Y first.
    world_info_CANCEL_button.X = (s16)(bx + (bw - world_info_CANCEL_button.Width) / 2);
    world_info_CANCEL_button.Y =
        (s16)(world_city_info_box.Y + world_city_info_box.Height - world_info_CANCEL_button.Height - 5);
    world_info_ACCEPT_button.X = (s16)(bx + (bw - world_info_ACCEPT_button.Width) / 2);
    world_info_ACCEPT_button.Y = (s16)(world_info_CANCEL_button.Y - world_info_ACCEPT_button.Height - 5);
}

// Leaves no city highlighted and the crosshair in the top left corner, from where it travels to
// the first city chosen.
void reset_world_screen_player_state()
{
    map_hl_city_id = CITY_NONE;
    world_crosshair_x = 0;
    world_crosshair_y = 0;
    world_crosshair_arrived = 0;
    map_from_mission = 0;
}

// Assigns the flags outright, which drops a pending skip or text restart; the centring flag has to
// be given again or it would be lost.
void reset_world_screen_boxes_flags()
{
    world_landmap_box.Flags = GBxFlg_RestartAnim;
    world_city_info_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextCenter);
}

void set_flag01_world_screen_boxes()
{
    world_info_ACCEPT_button.Flags |= GBxFlg_RestartAnim;
    world_info_CANCEL_button.Flags |= GBxFlg_RestartAnim;
}

void skip_flashy_draw_world_screen_boxes()
{
    world_landmap_box.Flags |= GBxFlg_SkipAnim;
    world_city_info_box.Flags |= GBxFlg_SkipAnim;
}

void show_worldmap_screen()
{
    if (world_landmap_box.DrawFn == nullptr)
        return;
    // The fast projector skips the opening once: skipped again every frame
    // the map would start its outlines anew and never take a city.
    if (page_skip_key_pressed() || (game_projector_speed && (world_landmap_box.Flags & GBxFlg_RestartAnim))) {
        skip_flashy_draw_heading_screen_boxes();
        skip_flashy_draw_world_screen_boxes();
    }
    if (draw_heading_box() == 0)
        return;
    // Zero means the map is not far enough along, and the info box waits. In that time its buttons
    // are not drawn either, as the box draws them.
    if (world_landmap_box.DrawFn(&world_landmap_box) == 0)
        return;
    world_city_info_box.DrawFn(&world_city_info_box);
}
