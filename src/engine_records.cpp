// Fill marks of the 3D world arrays and the local matrices.
#include "engine_records.h"

u16 next_object;
u16 next_object_point;
u16 next_object_face3;
u16 next_object_face4;
u16 next_floor_texture;
u16 next_face_texture;
u16 next_quick_light;
u16 next_normal;
u16 next_anim_tmap;
u16 next_light_command;
u16 prim4_textures_count;

LocalMat local_mats[LOCAL_MATS_COUNT];
u16 next_local_mat;
