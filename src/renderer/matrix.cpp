// Rotation matrices of objects and vehicles.
#include "matrix.h"

#include "lqmaths.h"
#include "lqsintab.h"

// Builds fixed-point rotation matrices, turns them in small steps and applies them to vectors. A
// matrix starts as the identity or from three angles; later turns mix its columns and then rebuild
// them at right angles through cross products and normalisation. Nothing is shared between calls:
// the caller owns each matrix.
LocalMat *matrix_identity_fill(LocalMat *m)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m->R[r][c] = (r == c) ? 0x4000 : 0;
    return m;
}

void rotate_obj(s16 a1, s16 a2, s16 a3, LocalMat *m)
{
    // Halved, 1.0 is 0x8000, so a product of two is 2^30 and >> 16 gives 0x4000. Triple products
    // drop 15 bits midway to keep that scale.
    s64 s1 = lq_sin(a1) >> 1, c1 = lq_cos(a1) >> 1;
    s64 s2 = lq_sin(a2) >> 1, c2 = lq_cos(a2) >> 1;
    s64 s3 = lq_sin(a3) >> 1, c3 = lq_cos(a3) >> 1;
    m->R[0][0] = (s32)((c3 * c2) >> 16);
    m->R[0][1] = (s32)((-(c2 * s3)) >> 16);
    m->R[0][2] = lq_sin(a2) >> 2;
    m->R[1][0] = (s32)((c1 * s3 + ((c3 * s1) >> 15) * s2) >> 16);
    m->R[1][1] = (s32)((c1 * c3 - ((s1 * s3) >> 15) * s2) >> 16);
    m->R[1][2] = (s32)((-(s1 * c2)) >> 16);
    m->R[2][0] = (s32)((s1 * s3 - ((c1 * c3) >> 15) * s2) >> 16);
    m->R[2][1] = (s32)((c3 * s1 + ((c1 * s2) >> 15) * s3) >> 16);
    m->R[2][2] = (s32)((c1 * c2) >> 16);
}

namespace {

inline MatVec3 column(const LocalMat *m, int k) { return {m->R[0][k], m->R[1][k], m->R[2][k]}; }
inline void set_column(LocalMat *m, int k, const MatVec3 &v)
{
    m->R[0][k] = v.X;
    m->R[1][k] = v.Y;
    m->R[2][k] = v.Z;
}

// Column dst moves toward column src by step / 512.
void blend_column(LocalMat *m, int dst, int src, s32 step)
{
    // With step 8, a gap of 0x4000 adds 16384 * 8 / 512 = 256; a negative step moves away.
    for (int r = 0; r < 3; r++)
        m->R[r][dst] += (s32)((s64)(m->R[r][src] - m->R[r][dst]) * step / 512);
}

MatVec3 cross_shift14(const MatVec3 &u, const MatVec3 &v)
{
    return {(s32)(((s64)u.Y * v.Z - (s64)u.Z * v.Y) >> 14), (s32)(((s64)u.Z * v.X - (s64)u.X * v.Z) >> 14),
        (s32)(((s64)u.X * v.Y - (s64)u.Y * v.X) >> 14)};
}

}  // namespace

void rotate_object_axis(LocalMat *m, s16 a, s16 b, s16 c)
{
    if (a == 0 && b == 0 && c == 0)
        return;
    if (a)
        blend_column(m, 2, 0, a);
    if (b)
        blend_column(m, 2, 1, b);
    if (c)
        blend_column(m, 0, 1, c);
    // Column 2 keeps its direction; column 1, then column 0, are rebuilt square to it, so this
    // order matters.
    object_vec_normalisation(m, 2);
    set_column(m, 1, cross_shift14(column(m, 2), column(m, 0)));
    object_vec_normalisation(m, 1);
    set_column(m, 0, cross_shift14(column(m, 1), column(m, 2)));
    object_vec_normalisation(m, 0);
}

void vec_cross_prod(MatVec3 *out, const MatVec3 *u, const MatVec3 *v)
{
    // Products stay 32-bit and unshifted, so the caller rescales; the temporary lets out alias an
    // input.
    MatVec3 r{u->Y * v->Z - u->Z * v->Y, u->Z * v->X - u->X * v->Z, u->X * v->Y - u->Y * v->X};
    *out = r;
}

void object_vec_normalisation(LocalMat *m, int k)
{
    if (k < 0 || k > 2)
        return;
    s64 x = m->R[0][k], y = m->R[1][k], z = m->R[2][k];
    u64 sq = (u64)(x * x + y * y + z * z);
    // The square root works on 32 bits: a longer column is reduced first
    // and the root scaled back.
    u32 shift = 0;
    // Steps of two keep the root's scale whole: 2^34 needs shift 4, and root 2^15 becomes 2^17.
    while ((sq >> shift) > 0xFFFFFFFFull)
        shift += 2;
    // The added 1 keeps a zero column from dividing by zero.
    s64 n = ((s64)LqSqrL((u32)(sq >> shift)) << (shift / 2)) + 1;
    m->R[0][k] = (s32)(x * 0x4000 / n);
    m->R[1][k] = (s32)(y * 0x4000 / n);
    m->R[2][k] = (s32)(z * 0x4000 / n);
}

MatVec3 *matrix_transform(MatVec3 *out, const LocalMat *m, const MatVec3 *v)
{
    // The result still carries the 0x4000 scale.
    MatVec3 r{m->R[0][0] * v->X + m->R[0][1] * v->Y + m->R[0][2] * v->Z,
        m->R[1][0] * v->X + m->R[1][1] * v->Y + m->R[1][2] * v->Z,
        m->R[2][0] * v->X + m->R[2][1] * v->Y + m->R[2][2] * v->Z};
    *out = r;
    return out;
}
