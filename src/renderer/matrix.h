// Fixed-point 3 by 3 matrices (0x4000 = 1.0) that turn objects and vehicles.
#pragma once
#include "engine_records.h"

struct MatVec3 {
    s32 X, Y, Z;
};

LocalMat *matrix_identity_fill(LocalMat *m);
// m = Rx(a1) Ry(a2) Rz(a3), angles in 2048 steps.
void rotate_obj(s16 a1, s16 a2, s16 a3, LocalMat *m);
// Turns m by small steps in 1/512 and makes it orthonormal again.
void rotate_object_axis(LocalMat *m, s16 a, s16 b, s16 c);
void vec_cross_prod(MatVec3 *out, const MatVec3 *u, const MatVec3 *v);
// Scales column 0, 1 or 2 to length 0x4000.
void object_vec_normalisation(LocalMat *m, int column);
MatVec3 *matrix_transform(MatVec3 *out, const LocalMat *m, const MatVec3 *v);
