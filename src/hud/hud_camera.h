// The mission view's camera tracking and the overlay drawn at world points:
// the camera eases toward a point or a followed thing and turns toward a
// requested angle; lines, flat rectangles, corner brackets and animation
// frames are drawn where world points fall on the screen; the muzzle offset
// of every person animation is worked out once; and one map face is watched
// for changes.
#pragma once
#include "heights.h"
#include "lqtypes.h"

// Animations that get a muzzle offset (entry 0 is never set).
#define BUL_STARTS_COUNT 2000
// Muzzle height given to an animation that has no muzzle element.
#define BUL_START_NONE_Y (-30)
// The quad face whose word the face watch records.
#define FACE_WATCH_FACE4 759

// Per animation, the screen offset (x, y) of the gun muzzle from the
// person's drawing point in the animation's first frame.
extern s8 bul_starts[BUL_STARTS_COUNT][2];

// Camera tracking. Positions in map units; heights in altitude units, as
// the camera keeps its own (`camera_alt`).
void move_camera(s32 x, AltHeight y, s32 z);
void track_player(s16 thing);
void track_angle(void);
// The camera's height moves an eighth of the way to the target; the new
// height.
AltHeight track_y(AltHeight target);

// Muzzle offsets of every animation (engine set-up).
void calc_bul_offsets(void);

// Overlay drawing at world points (X and Z in map units, Y a world height in
// eighths; func_70a88 takes a map height in *y and returns the screen point
// in x and y).
void func_6fd1c(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, u8 colour);
// A square of half sides w and d around a map point at a height in eighths.
void func_702c0(s32 x, EighthHeight y, s32 z, s32 w, s32 d, u8 colour);
void draw_3d_map_corn_square(s32 x, EighthHeight y, s32 z, s32 w, s32 h, u8 colour);
void func_70a88(s32 *x, s32 *y, s32 z, u16 frame, u8 colour);

// The face watch: armed, it records the watched word and returns 0; asked,
// 1 once each time the word changed since, else 0. It watches nothing while
// the map has no such face.
s32 ASM_sub_73C64(const char *name, u8 arm);
s32 sub_73C64(u8 arm);
