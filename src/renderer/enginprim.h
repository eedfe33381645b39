// Template objects ("qdata/primveh.obj"), their copies into the world arrays,
// and face and point normals.
#pragma once
#include <span>
#include "engine_records.h"

#define PRIMVEH_HEADER_SIZE 18
#define PRIMVEH_VERSION_EMPTY 1

extern u16 prim_unknprop01;
extern u16 unkn2_pos_x, unkn2_pos_y, unkn2_pos_z;
// Floor texture made for each animated template texture (0 not yet), filled as quads are copied.
extern u16 word_19CB58[PRIM_ANIM_TEXTURES_COUNT];

// Loads the template file; 1 when loaded, 0 when it holds nothing more than
// its version, -1 when missing or refused (the templates stay as they were).
// In every case the world copies of animated textures are forgotten: it runs
// at each level load, after the map load.
int read_primveh_obj(const char *fname);
// The same on a file image already in memory; name is for the log lines.
int primveh_parse(std::span<const u8> data, const char *name);
// A world object made from a template at map point (x, z) and map height y;
// the object keeps the height in eighths, the unit of its points.
u16 copy_prim_obj_to_game_object(s16 x, s16 z, s16 tpl_arg, AltHeight y);
void point_unkn_func_03(ObjectPoint *p_pt);
void calc_normal(u16 face, Normal *p_out);
void calc_normal4(u16 face, Normal *p_out);
u16 obj_face3_create_normal(u16 face);
u16 obj_face4_create_normal(u16 face);
TqBool normals_equal(const Normal *a, const Normal *b);
u16 find_normal(const Normal *p_nrml);
void unkn_object_shift_03(u16 object);
void unkn_object_shift_02(u16 to, u16 from, u16 object);
extern s32 data_1c8428;
extern u8 engine_render_lights;
extern const char *primvehobj_fname;
extern u32 unkn_flags_01;
