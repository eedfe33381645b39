// The camera, the projection and the zoom.
#include "engincam.h"

#include "lqmaths.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "poly.h"

// Keeps the camera in globals and turns points around it into screen positions, and screen
// positions back into ground offsets. The point projections use cached values:
// transform_reinit_camera must run after yaw or tilt changes and transform_reinit_vec_window after
// the window size changes, or they work with stale sines and a stale centre. Sines are 16.16 fixed
// point, so products are made in 64 bits and shifted right by 16. The zoom functions turn a range
// or screen size into a scale and a render area, which camera_setup_view lays around the camera's
// tile.
s32 engn_xc = 12928, engn_yc = 0, engn_zc = 12928;
s32 engn_cam_yaw = 0, engn_cam_tilt = ENGN_CAM_TILT_START;
s32 engn_x_vel, engn_z_vel, engn_cam_yaw_vel;
u16 overall_scale = 256;
u8 game_perspective;
u16 render_area_a = 24, render_area_b = 24;

s32 transf_vec_yaw_x, transf_vec_yaw_z, transf_vec_tlt_y, transf_vec_tlt_xz;
s32 transf_scr_center_x, transf_scr_center_y;
u8 byte_176D49, byte_176D4A;

// Equals what zoom_update(127, 260) fills in, so the table and the two limits below agree before
// the first call; entry 0 is range 0 and has the largest zoom.
s16 zoom_levels[ZOOM_LEVELS_COUNT] = {
    256, 256, 256, 256, 256, 251, 240, 229, 218, 207, 196, 185, 175, 171,
    166, 162, 158, 154, 150, 146, 142, 141, 140, 139, 138, 137, 136, 135,
};
s16 user_zoom_min = 127, user_zoom_max = 260;

namespace {

// Reduces yaw, 65536 to the full turn, to a table angle of 2048 steps. The mask wraps it, so
// engn_cam_yaw may grow or go negative: 16384 gives 512, a quarter turn.
inline s32 cam_yaw_angle() { return (engn_cam_yaw >> 5) & 0x7FF; }

// Screen x or y with its clip bits and clamps.
inline s32 clip_axis(s32 v, s32 limit, u8 low_flag, u8 high_flag, u8 *p_flags)
{
    // Outside points are flagged but keep their position up to the clamps: -100 stays -100 with
    // low_flag, -3000 becomes -2560.
    if (v < 0) {
        *p_flags |= low_flag;
        if (v < ENGINE_SCREEN_CLAMP_MIN)
            v = ENGINE_SCREEN_CLAMP_MIN;
    } else if (v >= limit) {
        *p_flags |= high_flag;
        if (v > ENGINE_SCREEN_CLAMP_MAX)
            v = ENGINE_SCREEN_CLAMP_MAX;
    }
    return v;
}

// The shorter and the longer side of the work screen.
inline void screen_sides(s32 *p_short, s32 *p_long)
{
    s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    *p_short = (w < h) ? w : h;
    *p_long = (w < h) ? h : w;
}

}  // namespace

void camera_setup_angle_fractions()
{
    s32 a = cam_yaw_angle();
    byte_176D49 = (u8)(((a + 128) >> 8) & 7);
    byte_176D4A = (u8)(((a + 85) / 170) % 12);
}

void camera_setup_view(s32 *x_start, s32 *z_start, s32 *x_edge, s32 *z_edge, s32 *columns, s32 *rows)
{
    s32 a = cam_yaw_angle();
    s32 s = lq_sin(a), c = lq_cos(a);
    s32 A = render_area_a, B = render_area_b;
    *x_edge = (engn_xc & 0xFF00) + 128 * A;
    // The grid is widened on one side only, by up to 24 tiles at a sine of 65536 (8 + 16). A
    // positive shift moves the start away from the edge and adds as many columns; a negative one
    // leaves the start and only adds columns. The z axis does the same with the cosine.
    s32 ex = ((-s) >> 13) + ((-s) >> 12);
    if (ex > 0) {
        *x_start = *x_edge + 256 * ex;
        *columns = A + ex;
    } else {
        *x_start = *x_edge;
        *columns = A - ex;
    }
    *z_edge = (engn_zc & 0xFF00) - 128 * B;
    s32 ez = (c >> 12) + (c >> 13);
    if (ez > 0) {
        *z_start = *z_edge - 256 * ez;
        *rows = B + ez;
    } else {
        *z_start = *z_edge;
        *rows = B - ez;
    }
    camera_setup_angle_fractions();
}

void camera_apply_velocity() { engn_cam_yaw += engn_cam_yaw_vel; }

CameraBackup *camera_save_backup_state(CameraBackup *p_bkp)
{
    p_bkp->X = engn_xc;
    p_bkp->Y = engn_yc;
    p_bkp->Z = engn_zc;
    p_bkp->Yaw = engn_cam_yaw;
    p_bkp->Tilt = engn_cam_tilt;
    p_bkp->XVel = engn_x_vel;
    p_bkp->ZVel = engn_z_vel;
    p_bkp->YawVel = engn_cam_yaw_vel;
    p_bkp->OverallScale = overall_scale;
    p_bkp->Perspective = game_perspective;
    p_bkp->RenderAreaA = render_area_a;
    p_bkp->RenderAreaB = render_area_b;
    return p_bkp;
}

// The transf_vec values are not part of the backup, so projections use the old angles until
// transform_reinit_camera runs.
void camera_load_backup_state(const CameraBackup *p_bkp)
{
    engn_xc = p_bkp->X;
    engn_yc = p_bkp->Y;
    engn_zc = p_bkp->Z;
    engn_cam_yaw = p_bkp->Yaw;
    engn_cam_tilt = p_bkp->Tilt;
    engn_x_vel = p_bkp->XVel;
    engn_z_vel = p_bkp->ZVel;
    engn_cam_yaw_vel = p_bkp->YawVel;
    overall_scale = p_bkp->OverallScale;
    game_perspective = p_bkp->Perspective;
    render_area_a = p_bkp->RenderAreaA;
    render_area_b = p_bkp->RenderAreaB;
}

TqBool area_overlaps_render_area(s32 x, s32 z, s32 margin)
{
    s32 X = engn_xc & 0xFF00, Z = engn_zc & 0xFF00;
    s32 ha = 128 * (s32)render_area_a, hb = 128 * (s32)render_area_b;
    // The margin extends the area only toward larger x and smaller z. With area 24 and X at 12800,
    // x passes from 9728 to 15872 + margin, both ends included.
    return x <= X + ha + margin && x >= X - ha && z >= Z - hb - margin && z <= Z + hb;
}

void transform_reinit_camera()
{
    s32 yaw = cam_yaw_angle(), tilt = engn_cam_tilt & 0x7FF;
    transf_vec_yaw_x = lq_sin(yaw);
    transf_vec_yaw_z = lq_cos(yaw);
    transf_vec_tlt_y = lq_sin(tilt);
    transf_vec_tlt_xz = lq_cos(tilt);
}

void transform_reinit_vec_window()
{
    transf_scr_center_x = vec_window_width / 2;
    transf_scr_center_y = vec_window_height / 2;
}

EnginePoint *transform_point(EnginePoint *p_point)
{
    s32 y = p_point->Y3d - 8 * engn_yc;
    s32 h = (s32)(((s64)p_point->Z3d * transf_vec_yaw_z + (s64)p_point->X3d * transf_vec_yaw_x) >> 16);
    s32 depth = (s32)(((s64)h * transf_vec_tlt_xz + (s64)y * transf_vec_tlt_y) >> 16);
    s32 vx = (s32)(((s64)p_point->X3d * transf_vec_yaw_z - (s64)p_point->Z3d * transf_vec_yaw_x) >> 16) *
        (s32)overall_scale;
    s32 vy = (s32)(((s64)y * transf_vec_tlt_xz - (s64)h * transf_vec_tlt_y) >> 16) * (s32)overall_scale;
    // Bends large depths so that they stay below 0x4000 and the factor 0x4000 - depth further down
    // stays positive: 16384 becomes 8192, which halves the offset from the centre.
    if (game_perspective == 5 && depth > 1024)
        depth = (s32)((s64)depth * 0x4000 / (depth + 0x4000));
    p_point->X3d = vx;
    p_point->Y3d = vy;
    p_point->Z3d = depth;
    s32 sx = vx >> 11, sy = vy >> 11;
    if (game_perspective == 5) {
        sx = (s32)(((s64)sx * (0x4000 - depth)) >> 14);
        sy = (s32)(((s64)sy * (0x4000 - depth)) >> 14);
    }
    p_point->X = clip_axis(sx + transf_scr_center_x, vec_window_width, EPF_LEFT, EPF_RIGHT, &p_point->Flags);
    p_point->Y = clip_axis(transf_scr_center_y - sy, vec_window_height, EPF_ABOVE, EPF_BELOW, &p_point->Flags);
    p_point->Flags |= EPF_PROJECTED;
    return p_point;
}

ShEnginePoint *transform_shpoint(ShEnginePoint *p_out, s32 x, s32 y, s32 z)
{
    s32 h = (s32)(((s64)z * transf_vec_yaw_z + (s64)x * transf_vec_yaw_x) >> 16);
    s32 depth = (s32)(((s64)h * transf_vec_tlt_xz + (s64)y * transf_vec_tlt_y) >> 16);
    s32 vx = ((s32)(((s64)x * transf_vec_yaw_z - (s64)z * transf_vec_yaw_x) >> 16) * (s32)overall_scale) >> 11;
    s32 vy = ((s32)(((s64)y * transf_vec_tlt_xz - (s64)h * transf_vec_tlt_y) >> 16) * (s32)overall_scale) >> 11;
    if (game_perspective == 5 && depth > 1024)
        depth = (s32)((s64)depth * 0x4000 / (depth + 0x4000));
    if (game_perspective == 5) {
        vx = (s32)(((s64)vx * (0x4000 - depth)) >> 14);
        vy = (s32)(((s64)vy * (0x4000 - depth)) >> 14);
    }
    u8 flags = 0;
    p_out->X = (s16)clip_axis(vx + transf_scr_center_x, vec_window_width, EPF_LEFT, EPF_RIGHT, &flags);
    p_out->Y = (s16)clip_axis(transf_scr_center_y - vy, vec_window_height, EPF_ABOVE, EPF_BELOW, &flags);
    p_out->Z = depth;
    p_out->Flags = flags | EPF_PROJECTED;
    return p_out;
}

s32 transform_shpoint_y(s32 x, s32 y, s32 z)
{
    ShEnginePoint sp;
    transform_shpoint(&sp, x, y, z);
    return sp.Y;
}

ShEnginePoint *transform_shpoint_fpv(ShEnginePoint *p_out, s32 x, s32 y, s32 z)
{
    s32 h = (s32)(((s64)x * transf_vec_yaw_x + (s64)z * transf_vec_yaw_z) >> 16);
    s64 d = (s64)y * transf_vec_tlt_y + (s64)h * transf_vec_tlt_xz;
    s32 vy = (s32)(((s64)y * transf_vec_tlt_xz - (s64)h * transf_vec_tlt_y) >> 16) * (s32)overall_scale;
    s32 vx = (s32)(((s64)x * transf_vec_yaw_z - (s64)z * transf_vec_yaw_x) >> 16) * (s32)overall_scale;
    s32 r = (s32)(d >> 16);
    u8 flags;
    // The limit is a depth of -500 in 16.16. From there on the divisor t is at least -125 + 500 =
    // 375, so the sign never flips; points further behind go without EPF_PROJECTED.
    if (d < -32768000) {
        flags = EPF_BEHIND;
        vx >>= 8;
        vy >>= 8;
    } else {
        s32 t = (r >> 2) + 500;
        if (t == 0)
            t = 1;
        flags = EPF_PROJECTED;
        vy = (s32)((-((s64)vy * 1500 / t)) >> 9);
        vx = (s32)(((s64)vx * 1500 / t) >> 9);
        r = r / (render_area_a / 20 + 1);
    }
    p_out->X = (s16)clip_axis(vx + transf_scr_center_x, vec_window_width, EPF_LEFT, EPF_RIGHT, &flags);
    p_out->Y = (s16)clip_axis(vy + transf_scr_center_y, vec_window_height, EPF_ABOVE, EPF_BELOW, &flags);
    p_out->Z = r;
    p_out->Flags = flags;
    return p_out;
}

// Inverts the projection for the plane at the camera's height, leaving out the perspective of mode
// 5; the result is relative to the camera. With yaw 0 and scale 256, 32 pixels right of the centre
// is 32 * 2048 / 256 = 256 units of x.
void transform_screen_to_map_isometric(s32 *out_x, s32 *out_z, s32 screen_x, s32 screen_y)
{
    // A scale of 0 has no inverse either: the camera itself.
    if (transf_vec_tlt_y == 0 || overall_scale == 0) {
        *out_x = 0;
        *out_z = 0;
        return;
    }
    s32 sx = screen_x & 0xFFFFFF, sy = screen_y & 0xFFFFFF;
    s64 e = ((s64)(transf_scr_center_y - sy) << 11) / overall_scale * 65536 / transf_vec_tlt_y;
    s64 d = ((s64)(sx - transf_scr_center_x) << 11) / overall_scale;
    *out_x = (s32)((d * transf_vec_yaw_z - e * transf_vec_yaw_x) >> 16);
    *out_z = (s32)(-((d * transf_vec_yaw_x + e * transf_vec_yaw_z) >> 16));
}

void local_to_worldr(s32 *x, s32 *unused, s32 *z)
{
    (void)unused;
    s32 s = lq_sin(cam_yaw_angle()), c = lq_cos(cam_yaw_angle());
    // Both results are formed before either is stored, since nz still needs the old *x. At a
    // quarter turn (0, z) becomes (z, 0).
    s32 nx = (s32)(((s64)*z * s + (s64)*x * c) >> 16);
    s32 nz = (s32)(((s64)*z * c - (s64)*x * s) >> 16);
    *x = nx;
    *z = nz;
}

u16 angle_between_points(s32 x1, s32 z1, s32 x2, s32 z2) { return LqArcTanAngle(x2 - x1, z1 - z2); }

s32 mul_shift16_sign_pad_lo(s32 a, s32 b) { return (s32)(((s64)a * b) >> 16); }

void zoom_update(s16 min, s16 max)
{
    s32 d = max - min;
    s32 base = min + ((16 * d) >> 8);
    s32 top = max - ((8 * d) >> 8);
    // Fills from the far end: i = 0 is the longest range. The zoom rises slowly, then faster past
    // i = 7 and i = 15, until top caps it. With 127 and 260, base is 127 + 8 = 135 and top is 260
    // - 4 = 256.
    for (s32 i = 0; i < ZOOM_LEVELS_COUNT; i++) {
        s32 v = base;
        if (i > 0)
            v += (d * (i <= 6 ? 2 * i : 14)) >> 8;
        if (i > 7)
            v += (d * (i <= 14 ? 8 * (i - 7) : 64)) >> 8;
        if (i > 15)
            v += (d * 21 * (i - 15)) >> 8;
        zoom_levels[ZOOM_LEVELS_COUNT - 1 - i] = (s16)(v < top ? v : top);
    }
    user_zoom_min = min;
    user_zoom_max = max;
}

s16 get_zoom_from_range_bloks(s32 range)
{
    if (range < 0)
        range = 0;
    if (range >= ZOOM_LEVELS_COUNT)
        range = ZOOM_LEVELS_COUNT - 1;
    s16 z = zoom_levels[range];
    if (z < user_zoom_min)
        z = user_zoom_min;
    if (z > user_zoom_max)
        z = user_zoom_max;
    return z;
}

s32 get_scaled_zoom(s32 zoom)
{
    s32 m, l;
    screen_sides(&m, &l);
    return (m >= 400) ? zoom * m / 240 : zoom;
}

// Rounding down makes the round trip lossy: on a short side of 600, 127 scales to 317 and comes
// back as 126.
s32 get_unscaled_zoom(s32 zoom)
{
    s32 m, l;
    screen_sides(&m, &l);
    return (m >= 400) ? zoom * 240 / m : zoom;
}

s32 get_overall_scale_min() { return get_scaled_zoom(user_zoom_min); }
s32 get_overall_scale_max() { return get_scaled_zoom(user_zoom_max); }

s32 get_render_area_for_zoom(s16 zoom)
{
    s32 S, L;
    screen_sides(&S, &L);
    s32 divisor = 14;
    if (S != 0)
        divisor += (10 * (L - 4 * S / 3)) / (4 * S);
    if (divisor == 0)
        divisor = 1;
    // At 640x480 the divisor stays 14, so zoom 127 gives 976 / 14 = 69, bounded to 70; a zoom of
    // 371 or more ends at the minimum.
    s32 size = (s16)((4 * (371 - zoom)) / divisor);
    if (S < 400)
        size = 4 * size / 5;
    return bound_render_area(size);
}

s32 bound_render_area(s32 size)
{
    if (size <= 1)
        return RENDER_AREA_MIN;
    if (size >= RENDER_AREA_MAX + 1)
        return RENDER_AREA_MAX;
    // An even size makes half of it a whole number of tiles, which keeps the edges from
    // camera_setup_view on tile borders.
    return (size & 1) ? size + 1 : size;
}
