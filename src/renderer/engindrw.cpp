// The frame driver of the 3D view.
#include "engindrw.h"
#include "camera_height.h"

#include <cstring>

#include "bat.h"
#include "collision.h"
#include "control.h"
#include "embanim.h"
#include "enginbckt.h"
#include "engincam.h"
#include "enginface.h"
#include "enginfloor.h"
#include "enginflyby.h"
#include "engintxtr.h"
#include "game.h"
#include "hud.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "map.h"
#include "memory_table.h"
#include "options.h"
#include "poly.h"
#include "renderer.h"
#include "thing.h"
#include "game_options.h"
#include "user_settings.h"
#include "weapon.h"
#include "enginobjt.h"
#include "tngobjdrw.h"
#include "crater.h"
#include "explode.h"

// Drives a frame of the 3D view from input and camera setup to the drawn screen. The top-down path
// walks the map cells around the camera, then adds floor, explosions and HUD; the fly-by path
// walks per-row ranges and draws only owning buildings and floor. Both empty the draw list first,
// fill it through engine_frame_calls and end the 3D part with DrawScreen, which draws and empties
// it again. Buildings reachable from several cells are kept to one drawing by comparing
// things_drawn_turn with drawturn. The picture-in-picture view borrows the fly-by path, so it
// saves the global camera and flags and restores them afterwards.
PipCamera pip_camera = PIP_CAMERA_START;
s32 dword_176CBC;

namespace {

constexpr u32 BILLBOARD_TALL_SIZE = 1400;
constexpr s32 BILLBOARD_STEP_FIFTIES = 80;
// The picture-in-picture view renders into the billboard area of
// src/hud/bat.h (`BAT_SCREEN_PAGE`, `BAT_SCREEN_OFFSET`, `BAT_WIDTH`...).
constexpr s32 PIP_RENDER_AREA = 24;
constexpr u16 PIP_SCALE = 18;

// Indexed by positive thing numbers only; an entry equal to drawturn means already drawn in this
// turn.
u32 things_drawn_turn[THINGS_LIMIT];
bool logged_no_page1;

void draw_screen_real() { draw_screen(); }

inline TqBool thing_index_valid(s32 idx)
{
    // Positive indices belong to things and negative ones to sthings, whose lowest index
    // -STHINGS_LIMIT is included; 0 ends a list and is never valid.
    return (idx > 0 && idx < THINGS_LIMIT && things != nullptr) ||
        (idx < 0 && idx >= -STHINGS_LIMIT && sthings != nullptr);
}

inline s16 thing_own_next(s16 idx)
{
    return (idx > 0) ? things[idx].MapwhoNext : sthings[idx].MapwhoNext;
}

inline s32 local_direct_control_thing()
{
    if (local_player_no >= PLAYERS_LIMIT)
        return 0;
    // The low 16 bits are read as signed, so a stored 0xFFFF comes out as -1.
    return (s16)(players[local_player_no].ControlledThing[0] & 0xFFFF);
}

// The building owning a cell's first collision-list entry, or 0.
s16 cell_owner_building(const MapElement *p_cell)
{
    // The entry number is checked against the list limit and the owner against the thing pool, so
    // a caller may index things with any result above 0.
    s16 e = p_cell->ColHead;
    if (e <= 0 || game_col_vects_list == nullptr || (u32)e >= game_col_vects_list_limit)
        return 0;
    s16 owner = game_col_vects_list[e].Owner;
    return (owner > 0 && owner < THINGS_LIMIT && things != nullptr) ? owner : 0;
}

inline TqBool building_tall(const Thing &t) { return (u32)t.U.UObject.Height > BILLBOARD_TALL_SIZE; }

inline TqBool building_to_draw(s16 idx)
{
    return things[idx].Type == TT_BUILDING && things_drawn_turn[idx] != drawturn;
}

// The end of every frame: the textures and tinted colours for the walk.
void frame_finish_textures()
{
    // Without page 1 vec_map keeps its earlier value, and the error is logged once rather than
    // every frame.
    if (vec_tmap[1] != nullptr) {
        vec_map = vec_tmap[1];
    } else if (!logged_no_page1) {
        logged_no_page1 = true;
        LqErrorLog("KRVN: %s: Texture page 1 not loaded\n", "engine_draw_whole_screen");
    }
    face_transp_tinted_surface_col = deep_radar_surface_col;
    face_transp_tinted_line_col = deep_radar_line_col;
}

}  // namespace

void engine_frame_calls_reset()
{
    engine_frame_calls.DrawThingObject = draw_thing_object;
    engine_frame_calls.DrawBackgroundStars = draw_background_stars;
    engine_frame_calls.DrawFloor = lvdraw_do_floor;
    engine_frame_calls.DrawExplode = draw_explode;
    engine_frame_calls.DrawScreen = draw_screen_real;
    engine_frame_calls.DrawHud = draw_hud;
    engine_frame_calls.DrawEngineNetText = draw_engine_net_text;
}

// The same operations as in engine_frame_calls_reset; a change to one list has to be made in the
// other too.
EngineFrameCalls engine_frame_calls = {draw_thing_object, draw_background_stars, lvdraw_do_floor, draw_explode,
    draw_screen_real, draw_hud, draw_engine_net_text};

u32 thing_last_drawn(s16 tng_idx)
{
    // Simple things, with negative indices, have no entry here: reading one gives 0 and setting
    // one does nothing.
    return (tng_idx > 0 && tng_idx < THINGS_LIMIT) ? things_drawn_turn[tng_idx] : 0;
}

void thing_set_last_drawn(s16 tng_idx, u32 turn)
{
    if (tng_idx > 0 && tng_idx < THINGS_LIMIT)
        things_drawn_turn[tng_idx] = turn;
}

void show_game_engine()
{
    process_view_inputs(local_direct_control_thing());
    compute_scanner_zoom();
    // The velocity is applied before prepare_drawlist, which sets up the transform from the
    // camera.
    camera_apply_velocity();
    prepare_drawlist();
    prepare_mouse_on_map();
    process_engine_unk3();
}

// The frame's engine work of the top-down view.
void process_engine_unk3()
{
    get_engine_inputs();
    process_map_craters();
    engine_draw_whole_screen_top_down();
    animate_textures();
}

void prepare_drawlist()
{
    reset_drawlist_stats();
    transform_reinit_vec_window();
    transform_reinit_camera();
}

void draw_screen()
{
    if (nuclear_overexposure)
        draw_drawlist_1();
    else
        draw_drawlist_2();
    // Emptied right after drawing, so nothing queued for this view is drawn again by the next one.
    reset_drawlist();
    ingame.RocketObjectsDrawn = 0;
}

void engine_check_draw_billboard_frame()
{
    if ((ingame.Flags & GamF_Unkn400000) || !(ingame.Flags & GamF_BillboardMovies))
        return;
    // Time gathers until it exceeds 80 fiftieths: at 5 per turn the 17th call, with 85, passes.
    // The rest is dropped, and the sum restarts even if no movie frame follows.
    dword_176CBC += fifties_per_gameturn;
    if (dword_176CBC <= BILLBOARD_STEP_FIFTIES)
        return;
    dword_176CBC = 0;
    // The movie advances only if a billboard was drawn since the last step; clearing the flag
    // makes the next step wait for another drawing.
    if (!in_network_game && (ingame.Flags & GamF_BillboardsDrawn)) {
        ingame.Flags &= ~GamF_BillboardsDrawn;
        embanim_do_next_frame(AniSl_BILLBOARD);
    }
}

void engine_draw_things(s32 x_start, s32 z_start, s32 x_edge, s32 z_edge, s16 columns, s16 rows)
{
    if (game_my_big_map == nullptr || things == nullptr || sthings == nullptr)
        return;
    // The inner window reaches two cells (512 units) past the render area. With x_edge = 10000 and
    // render_area_a = 24 it spans x from 10000 - 6144 - 512 = 3344 to 10512. Outside it only tall
    // buildings are drawn, as they can still reach into view.
    const s32 win_x0 = x_edge - (s32)render_area_a * 256 - 512, win_x1 = x_edge + 512;
    const s32 win_z0 = z_edge - 512, win_z1 = z_edge + (s32)render_area_b * 256 + 512;
    for (s32 i = 0; i < columns; i++) {
        const s32 x = x_start - 256 * i;
        if (x <= 0 || x > MAP_COORD_MAX)
            continue;
        for (s32 j = 0; j < rows; j++) {
            const s32 z = z_start + 256 * j;
            if (z <= 0 || z > MAP_COORD_MAX)
                continue;
            const MapElement *p_cell = map_element(x >> 8, z >> 8);
            const TqBool inner = x >= win_x0 && x <= win_x1 && z >= win_z0 && z <= win_z1;
            s16 owner = cell_owner_building(p_cell);
            // A building can own collision lines in a cell whose thing list does not hold it, so
            // it is looked up here as well as in the walk below.
            if (owner > 0 && building_to_draw(owner) && (inner || building_tall(things[owner])))
                engine_frame_calls.DrawThingObject(owner);
            // Each walk ends at 0, at any index outside the pools, and after
            // as many steps as both pools hold.
            s16 idx = p_cell->MapwhoHead;
            for (s32 steps = 0; idx != 0 && thing_index_valid(idx) && steps < THINGS_LIMIT + STHINGS_LIMIT; steps++) {
                if (inner) {
                    // The draw call returns the next index of the list, so it also advances the
                    // walk; a replacement put into engine_frame_calls must do the same.
                    idx = engine_frame_calls.DrawThingObject(idx);
                } else if (idx > 0 && things[idx].Type == TT_BUILDING && building_tall(things[idx]) &&
                    things_drawn_turn[idx] != drawturn) {
                    idx = engine_frame_calls.DrawThingObject(idx);
                } else {
                    idx = thing_own_next(idx);
                }
            }
        }
    }
}

void engine_draw_whole_screen_top_down()
{
    reset_drawlist();
    ingame.RocketObjectsDrawn = 0;
    screen_position_face_render_cb = screen_position_face_render_callback;
    screen_sorted_sprite_statc_render_cb = screen_sorted_sprite_statc_render_callback;
    screen_sorted_sprite_persn_render_cb = screen_sorted_sprite_persn_render_callback;
    player_target_clear(local_player_no);
    engine_check_draw_billboard_frame();
    s32 x_start, z_start, x_edge, z_edge, columns, rows;
    // Gives the cell range and window edges that engine_draw_things needs, so it comes before any
    // drawing.
    camera_setup_view(&x_start, &z_start, &x_edge, &z_edge, &columns, &rows);
    const TqBool world = (ingame.Flags & GamF_Unkn0040) != 0;
    if (world)
        engine_draw_things(x_start, z_start, x_edge, z_edge, (s16)columns, (s16)rows);
    if (world) {
        if (gamep_scene_effect_type == SEfT_STARS && engine_render_lights)
            engine_frame_calls.DrawBackgroundStars();
        // Perspective 6 has the star background in place of the floor.
        if (game_perspective == 6)
            engine_frame_calls.DrawBackgroundStars();
        else
            engine_frame_calls.DrawFloor();
    }
    clear_super_quick_lights();
    // Has to come before DrawScreen, since it selects the texture page and tinted colours used
    // when the list is drawn.
    frame_finish_textures();
    const s32 thing = local_direct_control_thing();
    if (world) {
        engine_frame_calls.DrawExplode();
        engine_frame_calls.DrawScreen();
        engine_frame_calls.DrawHud(thing);
        if (in_network_game)
            engine_frame_calls.DrawEngineNetText();
        if (debug_hud_collision)
            draw_engine_unk3_last(engn_xc, engn_zc);
    } else {
        engine_frame_calls.DrawHud(thing);
    }
}

void lvdraw_do_objects(s32 z_first, s32 count, const FloorRange *ranges)
{
    if (game_my_big_map == nullptr || things == nullptr)
        return;
    // The ranges count from 1: row k lies at z_first + 256 * (k - 1), and ranges[0] is not read.
    for (s32 k = 1; k <= count; k++) {
        const s32 z = z_first + 256 * (k - 1);
        if (z <= 0 || z > MAP_COORD_MAX)
            continue;
        for (s32 x = ranges[k].From; x <= ranges[k].To; x += 256) {
            if (x <= 0 || x > MAP_COORD_MAX)
                continue;
            s16 owner = cell_owner_building(map_element(x >> 8, z >> 8));
            // The mark is only tested here; a building with lines in many cells is drawn once only
            // if the draw call records the turn.
            if (owner > 0 && things_drawn_turn[owner] != drawturn)
                engine_frame_calls.DrawThingObject(owner);
        }
    }
}

void engine_draw_whole_screen_flyby()
{
    reset_drawlist();
    ingame.RocketObjectsDrawn = 0;
    // The null callbacks replace those of the top-down view, which sets its own again at the start
    // of each of its frames.
    screen_position_face_render_cb = screen_position_face_render_null_callback;
    screen_sorted_sprite_statc_render_cb = screen_sorted_sprite_render_null_callback;
    screen_sorted_sprite_persn_render_cb = screen_sorted_sprite_render_null_callback;
    FlybyCorner corners[4];
    const s32 first = lvdraw_fill_bound_points(corners);
    // The corners are in cells; 256 map units make one.
    const s32 z_first = corners[first].Z * 256;
    FloorRange ranges[FLYBY_ROWS_MAX + 2], floor_ranges[FLYBY_ROWS_MAX + 2];
    const s32 count = lvdraw_fill_ranges_x(first, ranges, corners);
    // The floor gets its own ranges derived from the first set, while the objects use that set
    // unchanged.
    filter_ranges_max_of_two(count, floor_ranges, ranges);
    player_target_clear(local_player_no);
    engine_check_draw_billboard_frame();
    camera_setup_angle_fractions();
    lvdraw_do_objects(z_first, count, ranges);
    lvdraw_do_floor_flyby(z_first, count, floor_ranges, ranges);
    frame_finish_textures();
    engine_frame_calls.DrawScreen();
}

s32 clear_vecs_screen(u8 colour)
{
    if (vec_screen == nullptr)
        return -1;
    // Rows are vec_screen_width bytes apart but only vec_window_width of each is filled, so pixels
    // beside the window stay as they are.
    for (s32 y = 0; y < vec_window_height; y++)
        std::memset(vec_screen + (ptrdiff_t)y * vec_screen_width, colour, (size_t)vec_window_width);
    return 1;
}

void gproc3_unknsub2()
{
    // Cleared before the flags are saved, so the bit remains off after they are restored at the
    // end.
    ingame.Flags &= ~GamF_BillboardMovies;
    if (is_key_pressed(KC_Q, KMod_DONTCARE))
        pip_camera = PIP_CAMERA_START;
    const u32 flags_bkp = ingame.Flags;
    const u8 flyby_bkp = unkn_flags_01;
    CameraBackup cam_bkp;
    // Must come before the render area, scale and camera are overwritten below.
    camera_save_backup_state(&cam_bkp);
    render_area_a = render_area_b = PIP_RENDER_AREA;
    overall_scale = PIP_SCALE;
    unkn_flags_01 = 1;
    // With no flags set, the billboard step in the fly-by returns at once. Flags raised while this
    // view is drawn are lost when the saved ones return.
    ingame.Flags = 0;

    PipCamera &c = pip_camera;
    const s32 wx = lqDisplay.MouseWindowX, ww = lqDisplay.MouseWindowWidth;
    const s32 wy = lqDisplay.MouseWindowY, wh = lqDisplay.MouseWindowHeight;
    const s32 x1 = wx + ww / 3, x2 = wx + 2 * ww / 3;
    const s32 y1 = wy + wh / 3, y2 = wy + 2 * wh / 3;
    // The outer thirds of the mouse window turn the camera, and the middle third leaves it. The
    // mask wraps the 2048 steps: 0 - 16 becomes 2032.
    if (lqDisplay.MouseX < x1)
        c.Yaw -= 16;
    else if (lqDisplay.MouseX > x2)
        c.Yaw += 16;
    c.Yaw &= 0x7FF;
    // The camera flies forward on its own; holding the right button stops it.
    if (!lqDisplay.RightHeld) {
        c.X += lq_sin(c.Yaw) >> 9;
        c.Z += lq_cos(c.Yaw) >> 9;
    }
    // Tilt speed grows with the distance from the middle third: with y1 = 160 a mouse at 0 takes
    // 160 >> 5 = 5 steps off. Below y2 the difference is negative, so the tilt rises.
    if (lqDisplay.MouseY < y1)
        c.Tilt -= (y1 - lqDisplay.MouseY) >> 5;
    else if (lqDisplay.MouseY > y2)
        c.Tilt -= (y2 - lqDisplay.MouseY) >> 5;
    if (c.Tilt < -300)
        c.Tilt = -300;
    if (c.Tilt > 300)
        c.Tilt = 300;
    if (game_my_big_map != nullptr) {
        const AltHeight ground = fine_to_alt(alt_at_point((s16)c.X, (s16)c.Z)) - AltHeight(50);
        // The height is only ever raised here, so after high ground the camera stays up until Q
        // resets it.
        if (pip_camera_alt(c) < ground)
            c.Height = ground.raw();
    }
    // Leaving the map on one side brings the camera in at the opposite edge; the overshoot is
    // dropped.
    if (c.X < 0)
        c.X = 0x8000;
    else if (c.X > 0x8000)
        c.X = 0;
    if (c.Z < 0)
        c.Z = 0x8000;
    else if (c.Z > 0x8000)
        c.Z = 0;
    engn_cam_tilt = c.Tilt;
    engn_xc = c.X;
    set_camera_alt(pip_camera_alt(c));
    engn_zc = c.Z;
    // From 2048 steps to 65536 per turn: 512 becomes 16384.
    engn_cam_yaw = c.Yaw << 5;

    // The view renders into texture page 4; without that page there is none.
    if (vec_tmap[BAT_SCREEN_PAGE] != nullptr) {
        setup_vecs(vec_tmap[BAT_SCREEN_PAGE] + BAT_SCREEN_OFFSET, vec_tmap[0], BAT_STRIDE, BAT_WIDTH, BAT_HEIGHT);
        prepare_drawlist();
        clear_vecs_screen(0);
        // With the turn lowered, buildings already marked in the real turn do not count as drawn
        // and can appear in this view too. Marks made here carry the lowered turn, so they do not
        // hide buildings from the main view.
        drawturn -= 10;
        engine_draw_whole_screen_flyby();
        drawturn += 10;
        // Points drawing back at the real screen; without this the main view would go into the
        // texture page.
        setup_vecs(lqDisplay.WScreen, vec_tmap[0], lqDisplay.PhysicalScreenWidth, lqDisplay.PhysicalScreenWidth,
            lqDisplay.PhysicalScreenHeight);
    }
    transform_reinit_vec_window();
    camera_load_backup_state(&cam_bkp);
    ingame.Flags = flags_bkp;
    unkn_flags_01 = flyby_bkp;
    // Runs after the camera is restored, so the transform is rebuilt for the main view and not for
    // this one.
    prepare_drawlist();
}
