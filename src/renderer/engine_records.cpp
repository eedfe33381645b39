// Fill marks of the 3D world arrays and the local matrices.
#include "engine_records.h"

u16 next_object;
u16 next_object_point;
u16 next_object_face3;
u16 next_object_face4;
u16 next_quick_light;
u16 next_light_command;

LocalMat local_mats[LOCAL_MATS_COUNT];
u16 next_local_mat;
