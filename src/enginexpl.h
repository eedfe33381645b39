// Exploding faces and shrapnel: the debris records that the explosion code
// moves every turn and the draw list draws (only what the drawers read is
// named here so far).
#pragma once
#include "lqtypes.h"

enum ExplodeLimits {
    EX_FACES_COUNT = 1024,   // record 0 never used
    SHRAPNEL_COUNT = 512,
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

// One shrapnel triangle: its screen points this frame; the motion fields
// belong to the explosion code.
struct Shrapnel {
    u16 PointOffset;   // first of its 3 consecutive screen points
    u16 NextFree;
};

extern ExFace ex_faces[EX_FACES_COUNT];
extern Shrapnel shrapnel[SHRAPNEL_COUNT];
