// Scanner drawing: the map rows, marks, things, rings, arcs and arrow, and
// the 3D view's ground marks.
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "scanner.h"

extern s32 SCANNER_brig, SCANNER_cont;
void SCANNER_update_shifts(s32 *p_s, s32 *p_c);
void SCANNER_draw_new_transparent();
void SCANNER_data_to_screen();
void SCANNER_fe_draw_solid();
void SCANNER_draw_solid_map();
void SCANNER_draw_new_transparent_map();
void SCANNER_draw_area_frame();
void map_coords_to_scanner(s32 *p_px, s32 *p_py, s32 a, s32 b, s32 u, s32 v);
void scanner_coords_line_clip(s32 *p_x1, s32 *p_y1, s32 *p_x2, s32 *p_y2, s32 k);
void SCANNER_draw_signals();
void SCANNER_draw_solid_signals();
s32 SCANNER_scale_size(s32 n);

// Marks at a screen point, drawn only strictly inside the box.
void SCANNER_draw_mark_point3_blink2_filled(s32 x, s32 y, u8 colour);
void SCANNER_draw_mark_point5_blink4(s32 x, s32 y, u8 colour);
void SCANNER_draw_mark_point7(s32 x, s32 y, u8 colour);
void SCANNER_draw_circle_line(s32 x, s32 y, s32 size, u8 colour, TqBool filled);
void SCANNER_draw_circle_dotted(s32 x, s32 y, s32 size, u8 colour);
void SCANNER_draw_circle_arc_line(s32 x, s32 y, s32 size, s32 start, s32 length, u8 colour);
void SCANNER_draw_things_dots(s32 x0, s32 z0, s32 a, s32 b, s32 cx, s32 cy, s32 r);
void SCANNER_draw_orientation_arrow(s32 cx, s32 cy, s32 r, s32 angle);
// Ground marks at map points, their heights in altitude units.
void draw_map_flat_circle(s32 x, AltHeight y, s32 z, s32 radius, u8 colour);
void draw_map_flat_rect(s32 x, AltHeight y, s32 z, s32 w, s32 d, u8 colour);
void unkn_draw_transformed_point(s32 scr_x, s32 scr_y, s32 x, AltHeight y, s32 z, u8 colour);
void draw_objective_point(s32 scr_x, s32 scr_y, s16 thing, u8 flag, u8 colour);
