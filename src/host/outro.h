// The end-of-game sequence after the outro movie: a dark curtain falling
// over the last picture, the typewriter text, and the credits over a camera
// flight along the traffic nodes of the closing city map.
#pragma once
#include "lqtypes.h"

#define OUTRO_MAP 51
#define OUTRO_AREA_WIDTH 320
#define OUTRO_HOT_CHARS 8
#define CURTAIN_COLUMNS 320
#define CURTAIN_SPEED_MAX 5760
#define CURTAIN_FADE_ROW 16

// One glyph of the typewriter's trail; Char 0 is an empty record. Font 1 is
// the big font, 2 the second medium one.
struct OutroHotChar {
    s32 X;
    s32 Y;
    u8 Char;
    u8 Row;
    u8 Font;
};

// A column of the curtain: its position (rows times the turn rate) and speed.
struct CurtainColumn {
    s32 Position;
    s32 Speed;
};

// The fly-by camera over the traffic nodes. Node 0: not started.
struct FlybyCamera {
    s16 Node;
    s32 X, Y, Z;
    s32 VelX, VelY, VelZ;
    s32 Speed;
    s32 Yaw, YawTarget, YawSpeed;    // 1/65536 turns
    s32 Tilt, TiltTarget, TiltSpeed; // 1/2048 turns
    TqBool Started;
};

extern TqBool outro_credits_enabled;
extern s32 outro_unkn02;      // frames the current group has been shown
extern s32 outro_unkn03;      // current group
extern s32 dword_1DDB68;      // characters revealed in the current frame
extern s16 data_155704;       // typing sound playing, -1 none
extern OutroHotChar outro_hot_chars[OUTRO_HOT_CHARS];
extern FlybyCamera flyby_camera;

// The curtain's columns from six random draws (three steps, three phases).
void curtain_columns_init(CurtainColumn *cols);
// One frame of the curtain over a screen of `pitch` bytes a row: every
// column not yet below `height` has its next rows replaced through fade_row.
// Returns the columns still unfinished (0: the curtain is down).
s32 curtain_frame(CurtainColumn *cols, u8 *screen, s32 pitch, s32 width, s32 height, const u8 *fade_row, s32 fps);
void screen_dark_curtain_down();

// The three fonts, the outro text and the credits into the outro's room at
// the end of the engine block; 1, or the first failing font load's result.
s32 load_outro_sprites();

// The typewriter trail: empties it; one animation step (draws the trail,
// presents, waits two ticks of the 100 Hz clock, shifts and cools it).
void outro_hot_chars_clear();
void outro_hot_chars_step();
// Shifts the trail one record toward the oldest, cooling the shifted ones.
void outro_hot_chars_shift_cool();
void func_cc638(const char *title, const char *text);
void screen_animate_draw_outro_text();
// One credits frame of group g.
void func_cc0d4(s32 group);

// One step of the fly-by camera (a start when no node is current).
void flyby_camera_reset();
// Camera length estimate of a vector (never 0).
s32 flyby_length_estimate(s32 dx, s32 dy, s32 dz);

// The end-of-game sequence (outro.cpp).
void init_outro();
void ASM_traffic_unkn_func_01(void);
