// One frame of the 3D view: the mission view over the rectangular render
// area around the camera, the fly-by view over a trapezoid for the outro and
// the picture-in-picture camera, and the order in which a frame is prepared,
// filled and drawn.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct FloorRange;

// The calls a frame makes outside the frame driver. They start as the real
// operations; a test or a tool may put recorders here.
struct EngineFrameCalls {
    s16 (*DrawThingObject)(s16 tng_idx);
    void (*DrawBackgroundStars)();
    void (*DrawFloor)();
    void (*DrawExplode)();
    void (*DrawScreen)();
    void (*DrawHud)(s32 thing);
    void (*DrawEngineNetText)();
};
extern EngineFrameCalls engine_frame_calls;
// Puts the real operations back.
void engine_frame_calls_reset();

// The picture-in-picture camera, kept between frames (map units, 2048 steps).
struct PipCamera {
    s32 X, Z;
    s32 Height;
    s32 Yaw;
    s32 Tilt;
};
#define PIP_CAMERA_START {0x4000, 0x4000, 50, 0, 0}
// The picture-in-picture camera's height, in altitude units as the camera's.
inline AltHeight pip_camera_alt(const PipCamera &c) { return AltHeight(c.Height); }
extern PipCamera pip_camera;

// Fiftieths of a second gathered for the billboard animation.
extern s32 dword_176CBC;

void show_game_engine();
// The frame's engine work of the top-down view: the game keys, the craters,
// the whole screen drawn and the textures animated.
void process_engine_unk3();
void prepare_drawlist();
void engine_draw_whole_screen_top_down();
void engine_draw_whole_screen_flyby();
void draw_screen();
void engine_draw_things(s32 x_start, s32 z_start, s32 x_edge, s32 z_edge, s16 columns, s16 rows);
void engine_check_draw_billboard_frame();
s32 clear_vecs_screen(u8 colour);
void gproc3_unknsub2();
void lvdraw_do_objects(s32 z_first, s32 count, const FloorRange *ranges);

// The draw turn a building was last drawn in (buildings span many cells and
// are drawn once per frame).
u32 thing_last_drawn(s16 tng_idx);
void thing_set_last_drawn(s16 tng_idx, u32 turn);
