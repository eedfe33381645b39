// The scanner: the small rotating map of the city in the HUD's scanner panel
// and the briefing's city map. scanner.cpp keeps its state, the 256 x 256
// map bitmap, the objective and netscan signals and its own input;
// scandraw.cpp draws the bitmap rotated and zoomed into the screen box, with
// the signals, arcs and things on top, and the ground marks of the 3D view.
#pragma once
#include "lqtypes.h"

struct Objective;
struct NetscanObjective;

enum ScannerConsts {
    SCANNER_DATA_SIZE = 65536,
    SCANNER_DATA_SIDE = 256,
    SCANNER_ZOOM_MIN = 8,
    SCANNER_ZOOM_MAX = 556,
    SCANNER_RING_POINTS = 16,
    SCANNER_ARC_POINTS = 5,
    SCANNER_PEOPLE_COLOURS = 16,
    SCANNER_BLIP_PERIOD = 32,
    SCANNER_BLIP_SPEED = 4,
    SCANNER_NETSCAN_COLOUR = 87,     // palette colour of the netscan targets
    SCANNER_DIM_COLOUR = 73,         // palette colour of the dimmed outside
    SCANNER_CUT = 24,                // the HUD box's cut top-right corner
    SCANNER_ARROW_KEYS_END = 9999,   // ends the arrow-mode key sequence
    SCANNER_ARROW_KEYS_COUNT = 12,
    SCANNER_TURN_NONE = 999,         // `turn_last` before any signal
};

// Indices of SCANNER_colour.
enum ScannerColourIndex {
    ScCol_GROUND = 0,
    ScCol_ROAD = 1,
    ScCol_LIQUID = 2,
    ScCol_BUILDING = 3,
    ScCol_FRAME = 4,
};

// A ring point of a blip and a point of an arc, fine units.
struct ScannerRingPoint {
    s32 Z;
    s32 X;
};
struct ScannerArcPoint {
    s32 Z;
    s32 X;
    s32 StepZ;
    s32 StepX;
};

// --- State and bitmap.
extern u8 SCANNER_data[SCANNER_DATA_SIZE];
// The five scanner colours from the panel style: text, roadway, liquid (at
// fade level 10), outline, frame.
extern u8 SCANNER_colour[5];
extern u8 SCANNER_people_colours[SCANNER_PEOPLE_COLOURS];
// The per-row widths in use: the scanner record's own table.
extern s32 *SCANNER_width;
// "rules.ini" [scanner].
extern s16 SCANNER_base_zoom_factor, SCANNER_user_zoom_factor;
extern u8 SCANNER_scale_dots;

// The level start's scanner: colours, bitmap, defaults, box, and no signals.
void init_scanner(void);
// The blips with their rings and counters, the arcs, the signalled groups
// and a half-typed arrow-mode sequence go; a mission starts with none of the
// last one's. The arrow mode itself is kept.
void SCANNER_forget_signals();
void SCANNER_init();
void SCANNER_set_colours(u8 text, u8 roadway, u8 liquid, u8 outline, u8 frame_colour);
void SCANNER_clear();
void SCANNER_fill_in();
// Recomputes the ground of rows row1..row2 and columns col1..col2.
void SCANNER_fill_in_a_little_bit(s32 row1, s32 col1, s32 row2, s32 col2);
// The ground class (0 plain, 1 road, 2 liquid) of the texel at (z, x), map units.
u8 SCANNER_find_colour(s32 z, s32 x);
// Fills the triangle given in texels (row, column pairs); false (logged)
// when a corner lies outside the bitmap.
TqBool SCANNER_scanconvert(s32 r0, s32 c0, s32 r1, s32 c1, s32 r2, s32 c2, u8 colour);
void SCANNER_outline();
void SCANNER_set_screen_box(s32 x, s32 y, s32 width, s32 height, s32 cut);
void SCANNER_set_zoom(s32 zoom);
void SCANNER_set_center_point(s32 x, s32 z, s32 angle);
void SCANNER_shift_center_point(s16 dx, s16 dz);

// --- Signals and arcs.
extern ScannerRingPoint SCANNER_bbpoint[16][SCANNER_RING_POINTS];
extern ScannerRingPoint SCANNER_bbpadds[SCANNER_RING_POINTS];
extern ScannerArcPoint SCANNER_arcpoint[4][SCANNER_ARC_POINTS];
extern s32 SCANNER_keep_arcs;
extern s32 SCANNER_arcs_running;
extern u16 signal_count;
extern s32 turn_last;
extern s32 scanner_arrow_mode;
extern s32 scanner_next_key_no;
extern const u16 scanner_arrow_mode_code_keys[SCANNER_ARROW_KEYS_COUNT + 1];

void add_signal_to_scanner(const Objective *p_objectv, u8 clear);
void add_netscan_signal_to_scanner(const NetscanObjective *p_nsobv, u8 clear);
void clear_all_scanner_signals();
void SCANNER_init_bbpoints();
void SCANNER_init_blippoint(s32 index, s32 x, s32 z, u8 colour);
void fill_blippoint_scanner(s32 x, s32 z, u8 colour, s32 index);
s32 SCANNER_init_arcpoint(s32 from_z, s32 from_x, s32 to_z, s32 to_x);
void SCANNER_update_arcpoint(s32 slot, s32 from_z, s32 from_x, s32 to_z, s32 to_x);
void SCANNER_arcpoint_restart(s32 slot);
void SCANNER_process_arcpoints();
void SCANNER_process_bbpoints();
void SCANNER_process_special_input();
void SCANNER_process_turn();
void SCANNER_fe_process_turn();

// Drawing, and the 3D view's ground marks: scandraw.h.

// Whether the pointer is over the scanner's box, and a screen point as a map
// point (map units; false when it lies off the map).
TqBool mouse_move_over_scanner();
TqBool SCANNER_find_position(s32 x, s32 y, s32 *p_map_x, s32 *p_map_z);
