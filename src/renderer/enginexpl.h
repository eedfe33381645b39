// Exploding faces, fire flames, explosion puffs and shrapnel: the debris
// and effect records that the explosion and fire code moves every turn and
// the renderer enlists and draws. Record 0 of each pool is never used, so an
// index of 0 ends a chain.
#pragma once
#include <cstddef>
#include "heights.h"
#include "lqtypes.h"
#include "renderer.h"

enum ExplodeLimits {
    EX_FACES_COUNT = 1024,   // record 0 never used
    SHRAPNEL_COUNT = 512,
    FIRE_FLAMES_COUNT = 512,
    PHWOARS_COUNT = 1024,
};

// One debris face. In memory only.
struct ExFacePoint {
    s16 X, Y, Z;
};
struct ExFace {
    u16 Texture;       // floor texture (quads) or face texture (triangles)
    u16 DrawMode;      // low byte the vec_mode; the next free record while free
    u8 Type;           // 1, 3, 5 triangles; 2, 4, 6 quads
    u8 Colour;
    ExFacePoint Points[4];
    u16 PointOffset;   // first of its 3 or 4 consecutive screen points this frame
    s16 Timer;         // 0 free or inactive
    s16 X, Y, Z;
    s8 VX, VY, VZ;
    s8 SpinA, SpinB;
};
KV_RECORD_SIZE(ExFacePoint, 6);
KV_RECORD_SIZE(ExFace, 46);
KV_RECORD_OFFSET(ExFace, DrawMode, 2);
KV_RECORD_OFFSET(ExFace, Type, 4);
KV_RECORD_OFFSET(ExFace, Colour, 5);
KV_RECORD_OFFSET(ExFace, Points, 6);
KV_RECORD_OFFSET(ExFace, PointOffset, 30);
KV_RECORD_OFFSET(ExFace, Timer, 32);
KV_RECORD_OFFSET(ExFace, X, 34);
KV_RECORD_OFFSET(ExFace, VX, 40);
KV_RECORD_OFFSET(ExFace, SpinA, 43);

// Kinds of a shrapnel fragment (`Shrapnel.Type`).
enum ShrapnelKinds : u8 {
    SHRAPNEL_PLAIN = 1,
    SHRAPNEL_SMOKE_TRAIL = 2,  // ends in a shockwave
    SHRAPNEL_FIRE_TRAIL = 3,
    SHRAPNEL_FLARE = 4,        // a rising flare, not drawn as a fragment
};

// One flying fragment of a bang, drawn as a tumbling triangle. In memory only.
struct Shrapnel {
    s32 X, Y, Z;       // fine units (Y in the stored height units)
    s8 VX, VY, VZ;     // per turn X, Z move by V * 256 and Y by VY * 32
    u8 Pitch, Yaw;     // orientation in 1/256 turns
    u8 PitchSpin, YawSpin;
    u8 Type;           // ShrapnelKinds
    u16 PointOffset;   // first of its 3 consecutive screen points this frame
    u16 Next;          // next fragment of the bang's chain or of the free list
};
KV_RECORD_SIZE(Shrapnel, 24);
inline FineHeight shrapnel_fine_y(const Shrapnel &f) { return FineHeight(f.Y); }
KV_RECORD_OFFSET(Shrapnel, VX, 12);
KV_RECORD_OFFSET(Shrapnel, Pitch, 15);
KV_RECORD_OFFSET(Shrapnel, Type, 19);
KV_RECORD_OFFSET(Shrapnel, PointOffset, 20);
KV_RECORD_OFFSET(Shrapnel, Next, 22);

// One flame puff of a bang. In memory only.
struct Phwoar {
    s32 X, Y, Z;       // fine units (Y in the stored height units)
    s8 VX, VY, VZ;     // per turn X, Z move by V * 1024 and Y by VY * 128
    u8 Type;           // puff type; its children get Type - 1
    u8 Burst;          // how the puff spawns children
    u8 BurstDelay;
    s8 Life;           // animation frames left
    u8 Motion;         // animation speed and velocity damping
    u16 Frame;         // current animation frame
    u16 PointOffset;   // its screen point this frame
    u16 Next;          // next puff of the bang's chain or of the free list
    u8 FrameFraction;  // eighths of a frame towards the next one
    u8 Pad27;
};
KV_RECORD_SIZE(Phwoar, 28);
inline FineHeight phwoar_fine_y(const Phwoar &p) { return FineHeight(p.Y); }
KV_RECORD_OFFSET(Phwoar, VX, 12);
KV_RECORD_OFFSET(Phwoar, Type, 15);
KV_RECORD_OFFSET(Phwoar, Frame, 20);
KV_RECORD_OFFSET(Phwoar, PointOffset, 22);
KV_RECORD_OFFSET(Phwoar, Next, 24);
KV_RECORD_OFFSET(Phwoar, FrameFraction, 26);

// One flame of a fire. In memory only.
struct FireFlame {
    u8 Type;           // flame type
    u8 StepTimer;      // turns until the type's step
    u8 AnimSpeed;
    s8 AnimTimer;
    s8 Size;           // 0 unscaled, else drawn at (Size + 128) / 128
    s8 SizeSpeed;      // 0 at creation
    s8 SizeAccel;      // -1 at creation
    u8 Life;           // turns left
    u16 Frame;         // current animation frame
    s16 X, Y, Z;       // X, Z map units; Y in eighths
    u16 PointOffset;   // its screen point this frame
    u16 Next;          // next flame of the fire's chain or of the free list
};
KV_RECORD_SIZE(FireFlame, 20);
inline EighthHeight flame_eighths_y(const FireFlame &f) { return EighthHeight(f.Y); }
KV_RECORD_OFFSET(FireFlame, StepTimer, 1);
KV_RECORD_OFFSET(FireFlame, AnimSpeed, 2);
KV_RECORD_OFFSET(FireFlame, AnimTimer, 3);
KV_RECORD_OFFSET(FireFlame, Size, 4);
KV_RECORD_OFFSET(FireFlame, Life, 7);
KV_RECORD_OFFSET(FireFlame, Frame, 8);
KV_RECORD_OFFSET(FireFlame, X, 10);
KV_RECORD_OFFSET(FireFlame, PointOffset, 16);
KV_RECORD_OFFSET(FireFlame, Next, 18);

extern ExFace ex_faces[EX_FACES_COUNT];
extern Shrapnel shrapnel[SHRAPNEL_COUNT];
extern Phwoar phwoar[PHWOARS_COUNT];
extern FireFlame FIRE_flame[FIRE_FLAMES_COUNT];

// Free lists of the fragment and puff pools: they run through `Next`, 0 ends.
// The two puff counters are bookkeeping only (used + free = 1023).
extern u16 shrapnel_free;
extern u16 phwoar_free;
extern s32 phwoar_num_used;
extern s32 phwoar_num_free;

// Clear a pool and chain all its usable records into its free list in index
// order (1 to 2 to ... to the last, whose Next is 0).
void shrapnel_init(void);
void phwoar_init(void);

// Head of the debris free list (through DrawMode; 0: the pool is empty).
extern u16 free_ex_face;
// Head of the flame free list (through Next) and the flames taken.
extern u16 word_1E08B8;
extern s32 dword_1E08BC;
// Sines and cosines (16.16) of the two debris rotation angles.
extern s32 dword_1AA5D8, dword_1AA5DC, dword_1AA5E0, dword_1AA5E4;

// Debris: clear the pool and chain records 1 to 1023; take the free head (0
// when none; nothing else is set); give a record back (its Timer becomes 0).
void init_explode_faces(void);
u16 explode_face_alloc(void);
void explode_face_delete(u16 face);
// The angles (2048 a turn, taken modulo 2048) that explode_face_point_rotate
// turns by: a about the vertical, then b about the X axis.
void set_explode_face_rotate_angle(s32 a, s32 b);
void explode_face_point_rotate(s16 *x, s16 *y, s16 *z);
// Project a debris face of 3 or 4 points into `next_screen_point` onwards
// and enlist it unless all points lie beyond one edge of the view. Type 1
// (and 5) add the centre to the corners; type 3 takes them as map positions.
void enlist_draw_explode_type1(u16 face, u16 points);
void enlist_draw_explode_type3(u16 face, u16 points);
void enlist_draw_explode_type5(u16 face, u16 points);

// Flames: clear the pool and chain records 1 to 511. A flame of a fire at a
// map point, its X and Z spread by a random part of `spread`; its index, or
// 0 when the pool is empty or the type is unknown (logged).
u16 FIRE_spawn_flame(s16 x, EighthHeight y, s16 z, s16 spread, s8 size, u8 type, u8 timer);
void FIRE_init();
