// The debris, flame, fragment and puff pools of explosions and fires: the
// effect code takes their records from here and the renderer draws them from
// the same records; the rotation of tumbling debris, the projection of debris
// faces into the draw list and the making of flames.
#include "enginexpl.h"
#include "camera_height.h"

#include <cstring>

// Keeps fixed pools of effect records as free lists threaded through the records themselves, with
// index 0 as the end mark. A pool must be initialised before use, since a zero list head means
// that no record is left. For debris, the angle setter stores sines and cosines in globals that
// the point rotation reads; enlisting a face projects its corners into the shared screen point
// pool and adds it to the draw list. Making a flame takes a record and fills it with partly random
// values.
Shrapnel shrapnel[SHRAPNEL_COUNT];
Phwoar phwoar[PHWOARS_COUNT];
u16 shrapnel_free;
u16 phwoar_free;
s32 phwoar_num_used;
s32 phwoar_num_free;

void shrapnel_init(void)
{
    std::memset(shrapnel, 0, sizeof(shrapnel));
    // The loop stops one record short, so the last one keeps the zero Next from the memset and
    // ends the list.
    for (u16 i = 1; i < SHRAPNEL_COUNT - 1; i++)
        shrapnel[i].Next = (u16)(i + 1);
    shrapnel_free = 1;
}

void phwoar_init(void)
{
    std::memset(phwoar, 0, sizeof(phwoar));
    for (u16 i = 1; i < PHWOARS_COUNT - 1; i++)
        phwoar[i].Next = (u16)(i + 1);
    phwoar_free = 1;
    phwoar_num_used = 0;
    phwoar_num_free = PHWOARS_COUNT - 1;
}

#include "enginbckt.h"
#include "engincam.h"
#include "enginsprt.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "enginobjt.h"

ExFace ex_faces[EX_FACES_COUNT];
FireFlame FIRE_flame[FIRE_FLAMES_COUNT];
u16 free_ex_face;
u16 word_1E08B8;
s32 dword_1E08BC;
s32 dword_1AA5D8, dword_1AA5DC, dword_1AA5E0, dword_1AA5E4;


/******************************************************************************/
// Debris faces

void init_explode_faces(void)
{
    std::memset(ex_faces, 0, sizeof(ex_faces));
    for (u16 i = 1; i < EX_FACES_COUNT - 1; i++)
        ex_faces[i].DrawMode = (u16)(i + 1);
    free_ex_face = 1;
}

u16 explode_face_alloc(void)
{
    const u16 face = free_ex_face;
    if (face == 0 || face >= EX_FACES_COUNT)
        return 0;
    // The link stays behind in DrawMode, so the caller must write a real draw mode before the face
    // is drawn.
    free_ex_face = ex_faces[face].DrawMode;
    return face;
}

void explode_face_delete(u16 face)
{
    if (face == 0 || face >= EX_FACES_COUNT) {
        LqErrorLog("KRVN: %s: Debris face %d outside the pool\n", __func__, (int)face);
        return;
    }
    // A face must be given back only once: deleting face 5 twice in a row would store 5 in its own
    // DrawMode, and the list would never end.
    ex_faces[face].DrawMode = free_ex_face;
    ex_faces[face].Timer = 0;
    free_ex_face = face;
}

void set_explode_face_rotate_angle(s32 a, s32 b)
{
    a &= LQ_ANGLE_MASK;
    b &= LQ_ANGLE_MASK;
    dword_1AA5D8 = lq_sin(a);
    dword_1AA5DC = lq_cos(a);
    dword_1AA5E0 = lq_sin(b);
    dword_1AA5E4 = lq_cos(b);
}

void explode_face_point_rotate(s16 *x, s16 *y, s16 *z)
{
    const s32 sa = dword_1AA5D8, ca = dword_1AA5DC, sb = dword_1AA5E0, cb = dword_1AA5E4;
    const s32 ox = *x, oy = *y, oz = *z;
    // The Z after the first turn, which the second turn needs. With a = 512 and b = 0, the point
    // (100, 0, 0) gives t = 100 and becomes (0, 0, 100). The sums are made in 64 bits because two
    // s16 by 16.16 products can pass 32 bits.
    const s32 t = (s32)(((s64)ca * oz + (s64)sa * ox) >> 16);
    *x = (s16)(((s64)ca * ox - (s64)sa * oz) >> 16);
    *y = (s16)(((s64)cb * oy - (s64)sb * t) >> 16);
    *z = (s16)(((s64)sb * oy + (s64)cb * t) >> 16);
}

static void enlist_draw_explode(u16 face, u16 points, TqBool from_centre)
{
    if (face == 0 || face >= EX_FACES_COUNT || points < 3 || points > 4)
        return;
    // Each face takes its points even when it is not enlisted; a pool
    // without room for them takes nothing.
    if (game_screen_point_pool == nullptr || (u32)next_screen_point + points > screen_points_limit)
        return;
    ExFace &f = ex_faces[face];
    f.PointOffset = next_screen_point;
    next_screen_point = (u16)(next_screen_point + points);
    s32 depth = -32768;
    // All bits start set and each point ANDs its flags in, so a bit survives only if every corner
    // lies beyond that same edge. One corner off the left and another off the right leave 0, and
    // the face is enlisted.
    u8 clip = 0xFF;
    for (u16 i = 0; i < points; i++) {
        s32 x = f.Points[i].X, y = f.Points[i].Y, z = f.Points[i].Z;
        if (from_centre) {
            x += f.X;
            y += f.Y;
            z += f.Z;
        }
        ShEnginePoint sp;
        transform_shpoint(&sp, x - engn_xc, eighths_from_camera(EighthHeight(y)), z - engn_zc);
        ScreenPoint &p = game_screen_point_pool[f.PointOffset + i];
        p.X = sp.X;
        p.Y = sp.Y;
        if (sp.Z > depth)
            depth = sp.Z;
        clip &= sp.Flags;
    }
    if ((clip & (EPF_LEFT | EPF_RIGHT | EPF_ABOVE | EPF_BELOW)) != 0)
        return;
    stat_drawlist_faces++;
    draw_item_add(DrIT_EX_FACE, face, depth + BUCKET_DEPTH_BIAS);
}

void enlist_draw_explode_type1(u16 face, u16 points) { enlist_draw_explode(face, points, true); }
void enlist_draw_explode_type3(u16 face, u16 points) { enlist_draw_explode(face, points, false); }
void enlist_draw_explode_type5(u16 face, u16 points) { enlist_draw_explode(face, points, true); }

/******************************************************************************/
// Fire flames

void FIRE_init()
{
    std::memset(FIRE_flame, 0, sizeof(FIRE_flame));
    for (u16 i = 1; i < FIRE_FLAMES_COUNT - 1; i++)
        FIRE_flame[i].Next = (u16)(i + 1);
    word_1E08B8 = 1;
    dword_1E08BC = 0;
}

namespace {
// The animation start of a flame type and its base life.
struct FlameKind {
    u16 Anim;
    u8 Life;
};
constexpr u16 FLAME_ANIM_SMALL = 923;
constexpr u16 FLAME_ANIM_LARGE = 924;
// A start frame ring longer than the frame table is walked no further.
constexpr s32 FLAME_START_STEPS_MAX = 4096;

TqBool flame_kind(u8 type, FlameKind *p_kind)
{
    switch (type) {
    case 4: case 6: case 7: *p_kind = FlameKind{FLAME_ANIM_SMALL, 43}; return true;
    case 5: case 8: case 9: *p_kind = FlameKind{FLAME_ANIM_LARGE, 53}; return true;
    case 10: case 21: *p_kind = FlameKind{FLAME_ANIM_SMALL, 53}; return true;
    default: return false;
    }
}
} // namespace

u16 FIRE_spawn_flame(s16 x, EighthHeight y, s16 z, s16 spread, s8 size, u8 type, u8 timer)
{
    FlameKind kind;
    if (!flame_kind(type, &kind)) {
        LqErrorLog("KRVN: %s: Bad flame type %d, no flame made\n", __func__, (int)type);
        return 0;
    }
    // These four are drawn before the pool is checked, so the random sequence moves on even when
    // the pool is empty.
    const u16 r1 = LqRandomAnyShort();
    const u16 r2 = LqRandomAnyShort();
    const u16 r3 = LqRandomAnyShort();
    const u16 r4 = LqRandomAnyShort();
    const u16 flame = word_1E08B8;
    if (flame == 0 || flame >= FIRE_FLAMES_COUNT)
        return 0;
    FireFlame &f = FIRE_flame[flame];
    word_1E08B8 = f.Next;
    dword_1E08BC++;
    // The spread works as a bit mask: 15 gives 0 to 15, less 7, so an offset of -7 to 8.
    f.X = (s16)(x + (r3 & spread) - (spread >> 1));
    f.Z = (s16)(z + (r2 & spread) - (spread >> 1));
    f.Y = (s16)y.raw();
    f.Type = type;
    f.Size = size;
    f.SizeSpeed = 0;
    f.SizeAccel = -1;
    f.StepTimer = timer;
    u16 frm = nstart_ani_entry(kind.Anim);
    // Each step stops with a chance of one in four, so flames of one kind start on different
    // frames.
    for (s32 steps = 0; steps < FLAME_START_STEPS_MAX; steps++) {
        f.Frame = frm;
        const u16 r = LqRandomAnyShort();
        if ((r & 3) == 0)
            break;
        frm = anim_frame_next(frm);
    }
    f.Life = (u8)((r1 & 15) + kind.Life);
    f.AnimSpeed = (u8)((r4 & 63) + 50);
    const u16 r5 = LqRandomAnyShort();
    f.AnimTimer = (s8)(r5 & 127);
    // Next still holds the free-list link here; the caller must overwrite it before using it as a
    // chain.
    return flame;
}
