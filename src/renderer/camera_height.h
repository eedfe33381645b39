// The camera's height as a typed height. The camera keeps it in `engn_yc`, in
// altitude units; the projection of a point (`transform_point`) takes a world
// height in eighths and takes 8 x `engn_yc` off itself, while the projection
// of a camera-relative point (`transform_shpoint`) takes a height from which
// the camera's height is already taken. That taking off is done here, once:
// a caller of `transform_shpoint` hands `eighths_from_camera` of a world
// height, never the camera's height in another unit nor twice.
#pragma once
#include "engincam.h"
#include "heights.h"

// The one reading of `engn_yc` as a height, and its one writing.
inline AltHeight camera_alt() { return AltHeight(engn_yc); }
inline void set_camera_alt(AltHeight h) { engn_yc = h.raw(); }

// A world height in eighths less the camera's height, in eighths: the height
// `transform_shpoint` takes.
inline s32 eighths_from_camera(EighthHeight y) { return (y - alt_to_eighths(camera_alt())).raw(); }
