// The camera of the 3D view: its globals, the render area around it, the
// projection of points onto the rasteriser window, the ground under a screen
// position and the zoom table.
#pragma once
#include "lqtypes.h"

// Clip flags of a projected point.
enum EngineClipFlags : u8 {
    EPF_LEFT = 0x01,
    EPF_RIGHT = 0x02,
    EPF_ABOVE = 0x04,
    EPF_BELOW = 0x08,
    EPF_BEHIND = 0x20,
    EPF_PROJECTED = 0x40,
};

#define ENGINE_SCREEN_CLAMP_MIN (-2560)
#define ENGINE_SCREEN_CLAMP_MAX 5120
#define ZOOM_LEVELS_COUNT 28
#define RENDER_AREA_MIN 2
#define RENDER_AREA_MAX 88
// The camera's tilt when the program starts.
#define ENGN_CAM_TILT_START (-172)

// A point to project: X3d and Z3d relative to the camera, Y3d the height in
// eighths (a camera height x 8) as it stands in the world: the projection
// takes the camera's height, 8 x `engn_yc`, off itself, so no caller does;
// the screen position X, Y, the depth in Z3d and the clip flags on output.
// The caller clears Flags.
struct EnginePoint {
    s32 X;
    s32 Y;
    s32 X3d;
    s32 Y3d;
    s32 Z3d;
    u8 Flags;
};

// A projected floor grid point; the projection fills X, Y, Z and Flags, the
// floor its wobble shade offset and its shade (-1 while not computed).
struct ShEnginePoint {
    s16 X;
    s16 Y;
    s32 Z;
    u8 Flags;
    s16 WobbleShade;
    s16 Shade;
};

struct CameraBackup {
    s32 X, Y, Z;
    s32 Yaw, Tilt;
    s32 XVel, ZVel, YawVel;
    u16 OverallScale;
    u8 Perspective;
    u16 RenderAreaA, RenderAreaB;
};

extern s32 engn_xc, engn_yc, engn_zc;
extern s32 engn_cam_yaw, engn_cam_tilt;
extern s32 engn_x_vel, engn_z_vel, engn_cam_yaw_vel;
extern u16 overall_scale;
extern u8 game_perspective;
extern u16 render_area_a, render_area_b;

extern s32 transf_vec_yaw_x, transf_vec_yaw_z, transf_vec_tlt_y, transf_vec_tlt_xz;
extern s32 transf_scr_center_x, transf_scr_center_y;
// Camera yaw in eighths and in twelfths, set by `camera_setup_angle_fractions` for sprite facing.
extern u8 byte_176D49, byte_176D4A;

extern s16 zoom_levels[ZOOM_LEVELS_COUNT];
extern s16 user_zoom_min, user_zoom_max;

void camera_setup_view(s32 *x_start, s32 *z_start, s32 *x_edge, s32 *z_edge, s32 *columns, s32 *rows);
void camera_setup_angle_fractions();
void camera_apply_velocity();
CameraBackup *camera_save_backup_state(CameraBackup *p_bkp);
void camera_load_backup_state(const CameraBackup *p_bkp);
TqBool area_overlaps_render_area(s32 x, s32 z, s32 margin);

void transform_reinit_camera();
void transform_reinit_vec_window();
EnginePoint *transform_point(EnginePoint *p_point);
// A point wholly relative to the camera: its callers take the camera's
// height off the height in eighths themselves, once (y - 8 x `engn_yc`).
ShEnginePoint *transform_shpoint(ShEnginePoint *p_out, s32 x, s32 y, s32 z);
ShEnginePoint *transform_shpoint_fpv(ShEnginePoint *p_out, s32 x, s32 y, s32 z);
s32 transform_shpoint_y(s32 x, s32 y, s32 z);
void transform_screen_to_map_isometric(s32 *out_x, s32 *out_z, s32 screen_x, s32 screen_y);
void local_to_worldr(s32 *x, s32 *unused, s32 *z);
u16 angle_between_points(s32 x1, s32 z1, s32 x2, s32 z2);
s32 mul_shift16_sign_pad_lo(s32 a, s32 b);

void zoom_update(s16 min, s16 max);
s16 get_zoom_from_range_bloks(s32 range);
s32 get_scaled_zoom(s32 zoom);
s32 get_unscaled_zoom(s32 zoom);
s32 get_overall_scale_min();
s32 get_overall_scale_max();
s32 get_render_area_for_zoom(s16 zoom);
s32 bound_render_area(s32 size);
