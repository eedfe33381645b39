// The purple draw list: every box, line, sprite, text and triangle of a menu
// frame is queued here with the draw flags current when it was queued, and
// drawn once at the end of the frame over the back-buffer copy. The list also
// collects the frame's hotspots, to which the joystick moves the pointer, and
// owns the layout of the front end's scratch memory.
#pragma once
#include "lqtypes.h"

struct TqSprite;
struct TqSpriteSet;

enum PurpleDrawLimits {
    PURPLE_DRAW_ITEMS_MAX = 750,
    PURPLE_HOTSPOTS_MAX = 128,
    // The scratch areas in front of the draw list, in their order.
    PURPLE_HOTSPOT_BUFFER_SIZE = 512,
    PURPLE_BRIEFING_TEXT_SIZE = 16384,
    PURPLE_NETSCAN_TEXT_SIZE = 16384,
    PURPLE_WEP_MOD_DESC_TEXT_SIZE = 32768,
    PURPLE_CITY_PROP_TEXT_SIZE = 16384,
};

// Kinds of queued item.
enum PurpleDrawType : u8 {
    PuDT_NONE = 0,
    PuDT_BOX = 1,
    PuDT_TEXT = 2,
    PuDT_UNUSED3 = 3,
    PuDT_COPYBOX = 4,
    PuDT_SPRITE = 5,
    PuDT_POTRIG = 6,
    PuDT_FLIC = 7,
    PuDT_NOISEBOX = 8,
    PuDT_LINE = 9,
    PuDT_HVLINE = 10,
    PuDT_TRIANGLE = 11,
    PuDT_HOTSPOT = 12,
};

// Draw flag of an item that also marks a hotspot at its middle.
enum PurpleDrawFlags : u16 {
    PDF_HOTSPOT = 0x8000,
};

typedef void (*PurpleFlicFn)(void);

struct PurpleBox {
    s16 X, Y, Width, Height;
    u8 Colour;
};
struct PurpleText {
    u16 WindowX, WindowY, Width, Height;
    s16 X, Y;
    const char *Text;
    const TqSpriteSet *Font;
    u16 Line;
    u8 Colour;
    // Extra pixels between lines when queued: the drawer reads it at
    // rendering time, when another box may have set its own.
    u8 LineSpacing;
};
struct PurpleCopyBox {
    s16 X, Y, Width, Height;
    u8 Zero;
};
struct PurpleSprite {
    s16 X, Y;
    const TqSprite *Sprite;
    u8 Colour;
};
struct PurpleTrig {
    s16 X1, Y1, X2, Y2;
    u8 Colour;
};
struct PurpleFlic {
    PurpleFlicFn Function;
    u8 Colour;
};
struct PurpleLine {
    s16 X1, Y1, X2, Y2;
    u8 Colour;
};
struct PurpleTriangle {
    s16 X1, Y1, X2, Y2, X3, Y3;
    u8 Colour;
};
struct PurpleHotspotItem {
    s16 X, Y;
};

struct PurpleDrawItem {
    union {
        PurpleBox Box;
        PurpleText Text;
        PurpleCopyBox CopyBox;
        PurpleSprite Sprite;
        PurpleTrig Trig;
        PurpleFlic Flic;
        PurpleLine Line;
        PurpleTriangle Triangle;
        PurpleHotspotItem Hotspot;
    } U;
    u8 Type;
    u16 Flags;
};

struct PurpleHotspot {
    s16 X;
    s16 Y;
};
KV_RECORD_SIZE(PurpleHotspot, 4);

extern PurpleDrawItem *purple_draw_list;
extern u16 purple_draw_index;
extern PurpleHotspot *hotspot_buffer;
extern u16 hotspot_next;
extern u8 purple_joy_move;
// Projector origin of the widgets' opening beams (x, y).
extern s16 proj_origin[2];

// Carves the hotspots, the reserved text areas and the draw list from the
// start of the engine's scratch block. Returns the first byte behind the
// draw list (where the front end's sprite sets go), or null when the block
// is missing or too small (logged).
u8 *setup_purple_scratch(void);
// Checks that a back buffer (screen image and text scratch) placed at
// `place` still fits the scratch block; 1, or 0 with a log line.
TqBool purple_back_buffer_fits(const u8 *place);

// Queueing; each returns the new item, or null when the list is full or
// missing (one warning per frame). Coordinates are relative to the graphics
// window (text: to the text window).
PurpleDrawItem *draw_box_purple_list(s32 x, s32 y, u32 width, u32 height, u8 colour);
PurpleDrawItem *draw_text_purple_list2(s32 x, s32 y, const char *text, u16 top_line);
PurpleDrawItem *copy_box_purple_list(s32 x, s32 y, u32 width, u32 height);
PurpleDrawItem *draw_sprite_purple_list(s32 x, s32 y, const TqSprite *sprite);
PurpleDrawItem *draw_trig_purple_list(s32 x1, s32 y1, s32 x2, s32 y2);
PurpleDrawItem *draw_flic_purple_list(PurpleFlicFn fn);
PurpleDrawItem *draw_noise_box_purple_list(s32 x, s32 y, u32 width, u32 height);
PurpleDrawItem *draw_line_purple_list(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
PurpleDrawItem *draw_triangle_purple_list(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, u8 colour);
PurpleDrawItem *draw_hotspot_purple_list(s32 x, s32 y);

// Renders and empties the list, then moves the pointer with the joystick.
void draw_purple_screen(void);
void draw_purple_drawitems(void);

void screen_hotspots_clear(void);
void screen_hotspot_add(s32 x, s32 y);
void input_screen_hotspots(void);
// Index of the best hotspot in that direction from the pointer, 0 for none.
u16 find_closest_hotspot_down(void);
u16 find_closest_hotspot_up(void);
u16 find_closest_hotspot_right(void);
u16 find_closest_hotspot_left(void);
