// Mouse pointers of the mission view: installing the mouse with a pointer
// sprite, choosing pointer sprites with their hot spots, and loading the
// pointer set for the screen mode.
#pragma once
#include "lqtypes.h"

// Rows of the hot-spot table, one per pointer sprite number.
#define POINTER_HOTSPOT_ROWS 16

// Hot spot of a pointer sprite: offsets of the sprite from the pointer
// position; the third byte is always 0.
#pragma pack(push, 1)
struct PointerHotspot {
    s8 X;
    s8 Y;
    u8 Spare;
};
#pragma pack(pop)
KV_RECORD_SIZE(PointerHotspot, 3);
KV_RECORD_OFFSET(PointerHotspot, Y, 1);

extern const PointerHotspot pointer_hotspot[POINTER_HOTSPOT_ROWS];

// Pointer numbers with a meaning of their own.
enum PointerSprite : s32 {
    POINTER_BLANK = 1, // the mission set's pointer 1 shows nothing
};

// Loads "pointr" for the screen in use, sets it up and blanks pointer 1.
int load_mouse_pointers_sprites_for_current_mode();
// Installs the mouse with pointer 1 (none when with_pointer is 0), moving
// 1:1 on screens 400 or more pixels high and 2:1 below.
int mouse_setup(int with_pointer);
void mouse_update_on_screen_mode_change(int with_pointer);
// Makes pointer n current with its hot spot; 1, or 0 when there is no such
// pointer (none is shown then).
int do_change_mouse(s32 n);
