// The plainest view of the 3D world: a 640 x 480 view window, the camera at
// a map point looking along +z, not turned, at scale 256 and without
// perspective; level unless given a tilt (the game's usual view looks down
// at -172). Tests that project points set it up with this.
#pragma once

#include "engincam.h"
#include "poly.h"

inline void plain_view_camera(s32 x, s32 y, s32 z, s32 tilt = 0)
{
    vec_window_width = 640;
    vec_window_height = 480;
    engn_xc = x;
    engn_yc = y;
    engn_zc = z;
    engn_cam_yaw = 0;
    engn_cam_tilt = tilt;
    overall_scale = 256;
    game_perspective = 0;
    transform_reinit_camera();
    transform_reinit_vec_window();
}
