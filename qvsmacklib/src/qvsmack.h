// The movie player: plays a Smacker file into the work screen with its
// palette and sound, pacing frames by the decoder's timer and letting the
// user skip.
#pragma once
#include "lqtypes.h"

enum SmackPlayFlags {
    SMK_NO_SOUND = 0x0001,
    SMK_NO_SKIP = 0x0002,
    SMK_DOUBLE_HEIGHT = 0x0004,
    SMK_DOUBLE_WIDTH = 0x0080,
    SMK_HARDWARE_BUFFER = 0x0100,
    SMK_LOOP = 0x0400,
};

// Pumps events while a frame waits (the game points it at its event pump).
extern int (*smack_pump)(void);
// Called with the work screen, its width and height after each buffered frame.
extern void (*smack_draw_callback)(u8 *screen, s32 width, s32 height);

// Returns 1 when the movie played, -1 when it did not open.
s32 play_smk(const char *name, u32 ignored, u16 flags);
s32 play_smk_direct(const char *name, u32 ignored, u16 flags, u32 ignored2);
// Decodes into an off-screen surface of the movie's size and blits it to the
// top left of the screen, doubled in width and height by the flags.
s32 play_smk_via_buffer(const char *name, u32 ignored, u16 flags, void (*callback)(u8 *, s32, s32));
struct TqScreenSurface;
void blit_to_screen_smk(TqScreenSurface *surface, u32 width, u32 height, u16 flags);
// Copies a decoded frame (width x height bytes) centred onto the work screen,
// each pixel doubled in width and height by the flags and cut to the screen,
// and presents it (the draw callback sees the screen first). The work screen
// is the display memory here, in the 320 x 200 mode as in any other.
void copy_to_screen_smk(const u8 *frame, u32 width, u32 height, u16 flags);
