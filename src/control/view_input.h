// The mission view's input: scrolling with keys and the pointer at the screen
// edges (with acceleration and inertia), turning, tilting and zooming with
// keys, following the controlled agent, easing the drawing scale to the zoom,
// the scanner zoom, the map point under the pointer and a vehicle under it.
#pragma once
#include "control.h"
#include "lqtypes.h"

enum ViewInputLimits {
    // Scroll speed: at start, the top, and the acceleration's base.
    VIEW_SCROLL_SPEED_START = 256,
    VIEW_SCROLL_SPEED_MAX = 800,
    VIEW_SCROLL_SPEED_ACCEL_BASE = 252,
    VIEW_SCROLL_SPEED_ACCEL_STEP = 4,
    // A tracked point beyond this went below 0.
    VIEW_TRACK_WRAPPED_MIN = 0xC000,
    // Edge scrolling margins in pixels, the wider one from this screen width.
    VIEW_EDGE_MARGIN_WIDE = 3,
    VIEW_EDGE_MARGIN_NARROW = 2,
    VIEW_EDGE_WIDE_SCREEN = 640,
    // The four points around the view centre that set the camera height.
    VIEW_ALT_PROBE_OFFSET = 2048,
    // The zoom target: the key step and its bounds in a live game.
    VIEW_ZOOM_KEY_STEP = 8,
    VIEW_USER_ZOOM_MIN = 120,
    VIEW_USER_ZOOM_MAX = 256,
    // Tilt: the key step and its bounds.
    VIEW_TILT_KEY_STEP = 4,
    VIEW_TILT_MIN = -192,
    VIEW_TILT_MAX = -152,
    // Yaw velocity the turn keys aim at (65536 per turn).
    VIEW_YAW_KEY_SPEED = 768,
    // The scanner zoom's box width of reference.
    VIEW_SCANNER_BASE_WIDTH = 128,
    // The pointer ray: steps each way from the point, and a step's length in
    // the view's units (a height unit is 8 of them).
    VIEW_RAY_STEPS_BEYOND = 200,
    VIEW_RAY_STEPS = 400,
    VIEW_RAY_STEP_LEN = 16,
    // The step is halved down to this fraction where the ray meets the ground.
    VIEW_RAY_STEP_FINE = 32,
    // Kinds of a thing under the pointer set by the vehicle test.
    POINTED_KIND_MOUNTED_GUN = 2,
    POINTED_KIND_VEHICLE = 4,
};

// The scroll speed (256 at start, up to 800).
extern s32 dword_153194;
extern s32 mouse_map_y;

void do_scroll_map();
void do_rotate_map();
// The view stands still, with the scroll speed at its start: a mission does
// not go on sliding or turning the way the last one's view was moving.
void reset_view_motion();
// The zoom target and the tilt as the program's first mission opens with
// them: the keys and a weapon's zoom of the last mission do not carry over.
void reset_view_zoom_and_tilt();
// This turn's scroll direction, each -1, 0 or +1.
void scroll_map_input(s32 *p_x, s32 *p_z);
// Eases the camera height to the ground under the view.
void scroll_map_update_alt();
// Eases the drawing scale towards the zoom; the new scale.
s32 process_overall_scale(s32 zoom);
void recalc_mouse_pos();
void check_mouse_overvehicle(Thing *p_vehicle, u8 kind);

extern s32 mouse_map_x, mouse_map_z;

void process_view_inputs(s32 thing);
void compute_scanner_zoom();
void prepare_mouse_on_map();
