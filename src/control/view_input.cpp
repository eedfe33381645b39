// The mission view's input: scrolling, turning, tilting and zooming the
// camera, following the controlled agent, the scanner zoom, and the map point
// and vehicle under the pointer. View state reaches the world only through
// the orders built from it.
#include "view_input.h"

#include "camera_height.h"

#include "engincam.h"
#include "engindrw.h"
#include "game.h"
#include "hud.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "map.h"
#include "thing.h"
#include "user_input.h"
#include "vehicle.h"
#include "weapon.h"

s32 dword_153194 = VIEW_SCROLL_SPEED_START;
s32 mouse_map_x, mouse_map_y, mouse_map_z;

static s32 gamekey_held(u16 gkey) { return is_gamekey_pressed(gkey) ? 1 : 0; }
static s32 gamekey_kbd_held(u16 gkey) { return is_gamekey_kbd_pressed(gkey) ? 1 : 0; }

// The ground height; 0 off the map and before a map is set up.
static FineHeight ground_alt(s32 x, s32 z)
{
    if (game_my_big_map == nullptr || x < 0 || z < 0 || x > MAP_COORD_MAX || z > MAP_COORD_MAX)
        return FineHeight();
    return alt_at_point((s16)x, (s16)z);
}

// The same in altitude units, the camera's.
static s32 ground_alt_units(s32 x, s32 z) { return fine_to_alt(ground_alt(x, z)).raw(); }

static s32 clamp_map_coord(s32 v)
{
    if (v < 0)
        return 0;
    if (v > MAP_COORD_MAX)
        return MAP_COORD_MAX;
    return v;
}

// Scrolling -------------------------------------------------------------------------

void scroll_map_input(s32 *p_x, s32 *p_z)
{
    s32 x = 0, z = 0;
    const Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    if (p_player->DoubleMode == 0 && !is_gamekey_pressed(GAMEKEY_CHANGE_MOOD)) {
        x = gamekey_kbd_held(GAMEKEY_RIGHT) - gamekey_kbd_held(GAMEKEY_LEFT);
        z = gamekey_kbd_held(GAMEKEY_DOWN) - gamekey_kbd_held(GAMEKEY_UP);
    }
    const s32 margin = (lqDisplay.GraphicsScreenWidth >= VIEW_EDGE_WIDE_SCREEN) ? VIEW_EDGE_MARGIN_WIDE
                                                                                : VIEW_EDGE_MARGIN_NARROW;
    if (x == 0) {
        if (lqDisplay.MouseX < margin)
            x = -1;
        else if (lqDisplay.MouseX >= lqDisplay.GraphicsScreenWidth - margin)
            x = 1;
    }
    if (z == 0) {
        if (lqDisplay.MouseY < margin)
            z = -1;
        else if (lqDisplay.MouseY >= lqDisplay.GraphicsScreenHeight - margin)
            z = 1;
    }
    *p_x = x;
    *p_z = z;
}

void scroll_map_update_alt()
{
    const s32 x = engn_xc, z = engn_zc, d = VIEW_ALT_PROBE_OFFSET;
    const s32 sum = ground_alt_units(x, z) + ground_alt_units(x + d, z + d) + ground_alt_units(x + d, z - d)
        + ground_alt_units(x - d, z + d) + ground_alt_units(x - d, z - d);
    track_y(AltHeight(sum / 5));
}

// Moves the view centre and the tracked point one step along a map angle.
static void scroll_along(s32 angle)
{
    const s32 s = ((lqSinTable[angle] * dword_153194) >> 8) >> 9;
    const s32 c = ((lqSinTable[angle + 512] * dword_153194) >> 8) >> 9;
    ingame.TrackX = (s16)(ingame.TrackX - s);
    engn_xc -= s;
    ingame.TrackZ = (s16)(ingame.TrackZ + c);
    engn_zc += c;
}

// A tracked point is kept on the map; one that went below 0 (a u16 above
// 0xC000) comes back to 0.
static s16 wrap_track_coord(s16 v)
{
    const u16 u = (u16)v;
    if (u > VIEW_TRACK_WRAPPED_MIN)
        return 0;
    if (u > MAP_COORD_MAX)
        return MAP_COORD_MAX;
    return v;
}

void do_scroll_map()
{
    const u8 plyr = local_player_no % PLAYERS_LIMIT;
    Player *p_player = &players[plyr];
    if (ingame.TrackAngle != 0)
        track_angle();
    const s32 old_xc = engn_xc, old_zc = engn_zc;

    if (p_player->SendArmed[0] == 1) {
        // The user steers the point the agent will be sent to.
        const UserInput *p_usrinp = &p_player->UserInputs[0];
        s32 dx = (s32)get_agent_move_direction_delta_x(p_usrinp) << 8;
        s32 dy = 0;
        s32 dz = (s32)get_agent_move_direction_delta_z(p_usrinp) << 8;
        local_to_worldr(&dx, &dy, &dz);
        engn_xc += dx;
        engn_zc += dz;
    } else {
        const s16 thing = direct_control_thing_for_player(plyr);
        if (p_player->DoubleMode != 0) {
            track_player(thing);
            return;
        }
        if (thing != 0) {
            if (user_input_control_mode_get(plyr, 0) == UInpCtr_MOUSE || PacketRecord_IsPlayback())
                move_camera(ingame.TrackX, camera_alt(), ingame.TrackZ);
            else
                track_player(thing);
        }
    }

    s32 x = 0, z = 0;
    const u8 chosen = (byte_153198 >= 1 && byte_153198 <= LOCAL_USERS_MAX_COUNT) ? byte_153198 - 1 : 0;
    if ((user_input_control_mode_get(plyr, chosen) == UInpCtr_MOUSE || PacketRecord_IsPlayback())
        && p_player->PanelMode[mouser % LOCAL_USERS_MAX_COUNT] == 0) {
        scroll_map_input(&x, &z);
        scroll_map_update_alt();
    }

    const s32 h = (-engn_cam_yaw) >> 5;
    if (x < 0)
        scroll_along((h + 511) & 0x7FF);
    else if (x > 0)
        scroll_along((h + 1535) & 0x7FF);
    if (z < 0)
        scroll_along((h + 2047) & 0x7FF);
    else if (z > 0)
        scroll_along((h + 1023) & 0x7FF);

    engn_xc = clamp_map_coord(engn_xc);
    engn_zc = clamp_map_coord(engn_zc);
    ingame.TrackX = wrap_track_coord(ingame.TrackX);
    ingame.TrackZ = wrap_track_coord(ingame.TrackZ);

    if (x != 0) {
        dword_153194 += ((dword_153194 - VIEW_SCROLL_SPEED_ACCEL_BASE) >> 5) + VIEW_SCROLL_SPEED_ACCEL_STEP;
        if (dword_153194 > VIEW_SCROLL_SPEED_MAX)
            dword_153194 = VIEW_SCROLL_SPEED_MAX;
    } else {
        dword_153194 -= (dword_153194 - VIEW_SCROLL_SPEED_START) >> 2;
    }

    if (engn_xc != old_xc || engn_zc != old_zc) {
        engn_x_vel = engn_xc - old_xc;
        engn_z_vel = engn_zc - old_zc;
    } else {
        const s32 x_vel_before = engn_x_vel;
        engn_x_vel >>= 2;
        if (x_vel_before >= -16 && x_vel_before <= 19)
            engn_x_vel = 0;
        engn_z_vel >>= 2;
        if (engn_z_vel >= -4 && engn_z_vel <= 4)
            engn_z_vel = 0;
        // The drift stays on the map as the scroll does.
        engn_xc = clamp_map_coord(engn_xc + engn_x_vel);
        engn_zc = clamp_map_coord(engn_zc + engn_z_vel);
    }
}

// Turning, tilting and zooming ---------------------------------------------------------

void reset_view_motion()
{
    engn_x_vel = 0;
    engn_z_vel = 0;
    engn_cam_yaw_vel = 0;
    dword_153194 = VIEW_SCROLL_SPEED_START;
}

void reset_view_zoom_and_tilt()
{
    ingame.UserZoom = 0;
    engn_cam_tilt = ENGN_CAM_TILT_START;
    // The view eases in from the scale that a mission prepared for the
    // screen mode starts with, not from what the last attempt was zoomed to.
    overall_scale = (u16)((get_overall_scale_min() * 295) >> 8);
}

void do_rotate_map()
{
    s32 r = gamekey_held(GAMEKEY_TURN_RIGHT) - gamekey_held(GAMEKEY_TURN_LEFT);
    if (r == 0) {
        r = (is_key_pressed(kbkeys[GAMEKEY_RIGHT], KMod_SHIFT) ? 1 : 0)
            - (is_key_pressed(kbkeys[GAMEKEY_LEFT], KMod_SHIFT) ? 1 : 0);
    }
    const s32 e = gamekey_held(GAMEKEY_ZOOM_IN) - gamekey_held(GAMEKEY_ZOOM_OUT);
    if (e != 0) {
        const s32 z = ingame.UserZoom + VIEW_ZOOM_KEY_STEP * e;
        if (z >= VIEW_USER_ZOOM_MIN || PacketRecord_IsPlayback())
            ingame.UserZoom = (s16)((z > VIEW_USER_ZOOM_MAX) ? VIEW_USER_ZOOM_MAX : z);
        else
            ingame.UserZoom = VIEW_USER_ZOOM_MIN;
    }
    const s32 g = gamekey_held(GAMEKEY_TILT_UP) - gamekey_held(GAMEKEY_TILT_DOWN);
    if (g != 0) {
        s32 tilt = engn_cam_tilt + VIEW_TILT_KEY_STEP * g;
        if (tilt < VIEW_TILT_MIN)
            tilt = VIEW_TILT_MIN;
        if (tilt > VIEW_TILT_MAX)
            tilt = VIEW_TILT_MAX;
        engn_cam_tilt = tilt;
    }
    engn_cam_yaw_vel = (3 * engn_cam_yaw_vel + VIEW_YAW_KEY_SPEED * r) / 4;
}

s32 process_overall_scale(s32 zoom)
{
    const s32 d = get_scaled_zoom(zoom) - (s32)overall_scale;
    s32 step;
    if (d > 0 && d <= 7)
        step = 1;
    else if (d < 0 && d >= -7)
        step = -1;
    else
        step = d >> 3;
    s32 scale = (s32)overall_scale + step;
    const s32 lo = get_overall_scale_min(), hi = get_overall_scale_max();
    if (scale < lo)
        scale = lo;
    if (scale > hi)
        scale = hi;
    overall_scale = (u16)scale;
    return scale;
}

void process_view_inputs(s32 thing)
{
    if (thing > 0 && thing < THINGS_LIMIT && things[thing].Type == TT_PERSON) {
        const u8 weapon = things[thing].U.UPerson.CurrentWeapon;
        if (weapon != 0) {
            const s32 zoom_min = get_weapon_zoom_min(weapon);
            if (ingame.UserZoom < zoom_min)
                ingame.UserZoom = (s16)zoom_min;
        }
    }
    process_overall_scale(ingame.UserZoom);
}

void compute_scanner_zoom()
{
    s32 base = SCANNER_base_zoom_factor;
    const s32 width = ingame.Scanner.X2 - ingame.Scanner.X1;
    if (width > 0)
        base = base * VIEW_SCANNER_BASE_WIDTH / width;
    const s32 hi = get_overall_scale_max();
    s32 lo = get_overall_scale_min();
    if (lo >= hi)
        lo = hi - 1;
    SCANNER_set_zoom(SCANNER_user_zoom_factor * (user_zoom_max - get_unscaled_zoom(overall_scale)) / (hi - lo) + base);
}

// The pointer on the map -----------------------------------------------------------------

void prepare_mouse_on_map()
{
    // The inverse projection gives the point at the camera's own height under
    // the pointer; the mission view follows the view ray down from there.
    s32 ox, oz;
    transform_screen_to_map_isometric(&ox, &oz, lqDisplay.MouseX, lqDisplay.MouseY);
    mouse_map_x = engn_xc + ox;
    mouse_map_z = engn_zc + oz;
    if (ingame.DisplayMode == DpM_ENGINEPLY)
        recalc_mouse_pos();
}

void recalc_mouse_pos()
{
    // One step deeper into the view, in 16.16 map units and view height
    // units (8 per map height unit): the forward yaw vector tilted down.
    const s64 step_x = ((s64)transf_vec_yaw_x * transf_vec_tlt_xz >> 16) * VIEW_RAY_STEP_LEN;
    const s64 step_z = ((s64)transf_vec_yaw_z * transf_vec_tlt_xz >> 16) * VIEW_RAY_STEP_LEN;
    const s64 step_y = (s64)transf_vec_tlt_y * VIEW_RAY_STEP_LEN;
    // A view that does not look down meets no ground.
    if (step_y >= 0)
        return;
    // The pointer's point lies at the camera's height; the ray reaches
    // height 0 this many steps (16.16) deeper, and is walked around there.
    const s64 to_ground = (s64)alt_to_eighths(camera_alt()).raw() * 0x100000000LL / -step_y;
    const s64 px = ((s64)mouse_map_x << 16) + (to_ground * step_x >> 16);
    const s64 pz = ((s64)mouse_map_z << 16) + (to_ground * step_z >> 16);
    // Below the ground (or on it) at k fine steps from the point at height 0;
    // the map point is the nearest whole one.
    auto below = [&](s64 k_fine, s32 *x, s32 *z) {
        *x = (s32)((px + k_fine * step_x / VIEW_RAY_STEP_FINE + 0x8000) >> 16);
        *z = (s32)((pz + k_fine * step_z / VIEW_RAY_STEP_FINE + 0x8000) >> 16);
        const s64 y = k_fine * step_y / VIEW_RAY_STEP_FINE;
        return y <= (s64)fine_to_eighths(ground_alt(*x, *z)).raw() << 16;
    };
    s32 found = -1, x, z;
    for (s32 i = 0; i < VIEW_RAY_STEPS; i++) {
        if (below((s64)(VIEW_RAY_STEPS_BEYOND - i) * VIEW_RAY_STEP_FINE, &x, &z))
            found = i;
    }
    if (found < 0) {
        // No ground on the ray: the point at height 0 under the pointer.
        mouse_map_x = (s32)((px + 0x8000) >> 16);
        mouse_map_z = (s32)((pz + 0x8000) >> 16);
        return;
    }
    // The ground is met between the step found and the next one nearer the
    // camera: halving that step keeps the point at the crossing.
    s64 under = (s64)(VIEW_RAY_STEPS_BEYOND - found) * VIEW_RAY_STEP_FINE, over = under - VIEW_RAY_STEP_FINE;
    while (under - over > 1) {
        const s64 mid = (under + over) / 2;
        if (below(mid, &x, &z))
            under = mid;
        else
            over = mid;
    }
    below(under, &x, &z);
    mouse_map_x = x;
    mouse_map_z = z;
    mouse_map_y = ground_alt_units(x, z);
}

void check_mouse_overvehicle(Thing *p_vehicle, u8 kind)
{
    ShEnginePoint sp;
    transform_shpoint(&sp, (p_vehicle->X >> 8) - engn_xc, eighths_from_camera(thing_map_height(p_vehicle)),
        (p_vehicle->Z >> 8) - engn_zc);
    const s64 radius = ((s64)(p_vehicle->Radius >> 3) * overall_scale) >> 8;
    const s64 dx = lqDisplay.MouseX - sp.X, dy = lqDisplay.MouseY - sp.Y;
    if (dx * dx + dy * dy >= radius * radius)
        return;
    Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    p_player->PointedThing = p_vehicle->SelfIndex;
    p_player->TargetKind = kind;
}
