// The 3D world's stored records: objects, their points, triangle and quad
// faces, and the local rotation matrices. Map files hold these arrays as they
// lie in memory; the map loader fills them, the renderer draws them and the
// thing world reads faces for walking and collision.
#pragma once
#include <cstddef>
#include "lqtypes.h"

enum EngineRecordLimits {
    LOCAL_MATS_COUNT = 100,
};

// Bits of a face's `Flags` byte.
enum ObjectFaceFlags : u8 {
    FACE_FLAG_TWO_SIDED = 0x01,
    FACE_FLAG_WALKABLE = 0x04,
    FACE_FLAG_POLE = 0x08,
    FACE_FLAG_DOOR = 0x10,  // quads of static objects: a door, `Dim` names its simple thing
    FACE_FLAG_ANIMATED = 0x20,
    FACE_FLAG_FLICKER = 0x40,
    FACE_FLAG_REFLECTIVE = 0x80,
};

// One 3D object: ranges of its faces and points, and its place on the map.
struct Object {
    u16 StartFace;    // first triangle face
    s16 NumbFaces;    // number of triangle faces
    u8 Unkn4[2];
    u16 StartFace4;   // first quad face
    s16 NumbFaces4;   // number of quad faces
    s16 ThingIndex;   // building owning a static object
    s16 OffsetX;
    s16 OffsetY;      // height base of a static object (Thing Y >> 5)
    s16 OffsetZ;
    u8 Unkn18[2];
    s16 MapX;         // map position of a static object
    s16 MapZ;
    u16 StartPoint;   // first point
    u16 EndPoint;     // last point, inclusive
    u16 ObjFlags;
    s16 DepthBias;
    u8 Unkn32[4];
};
KV_RECORD_SIZE(Object, 36);
KV_RECORD_OFFSET(Object, StartFace, 0);
KV_RECORD_OFFSET(Object, NumbFaces, 2);
KV_RECORD_OFFSET(Object, StartFace4, 6);
KV_RECORD_OFFSET(Object, NumbFaces4, 8);
KV_RECORD_OFFSET(Object, ThingIndex, 10);
KV_RECORD_OFFSET(Object, OffsetX, 12);
KV_RECORD_OFFSET(Object, OffsetY, 14);
KV_RECORD_OFFSET(Object, OffsetZ, 16);
KV_RECORD_OFFSET(Object, MapX, 20);
KV_RECORD_OFFSET(Object, MapZ, 22);
KV_RECORD_OFFSET(Object, StartPoint, 24);
KV_RECORD_OFFSET(Object, EndPoint, 26);
KV_RECORD_OFFSET(Object, ObjFlags, 28);
KV_RECORD_OFFSET(Object, DepthBias, 30);

// One point of an object, relative to it.
struct ObjectPoint {
    u16 PointOffset;  // this frame's screen point
    s16 X;
    s16 Y;
    s16 Z;
    u8 Unkn8;
    u8 Flags;         // projection clip flags
};
KV_RECORD_SIZE(ObjectPoint, 10);
KV_RECORD_OFFSET(ObjectPoint, PointOffset, 0);
KV_RECORD_OFFSET(ObjectPoint, X, 2);
KV_RECORD_OFFSET(ObjectPoint, Y, 4);
KV_RECORD_OFFSET(ObjectPoint, Z, 6);
KV_RECORD_OFFSET(ObjectPoint, Unkn8, 8);
KV_RECORD_OFFSET(ObjectPoint, Flags, 9);

// A triangle face.
struct ObjectFace3 {
    u16 PointNo[3];
    u16 Texture;
    u8 Flags;
    u8 DrawMode;
    s16 Colour;
    u16 Object;
    u16 PointNormal[3];
    u16 Light[3];
    u16 FaceNormal;
    u16 Dim;          // static faces: the walk list header
    s16 WalkTri;      // ground mesh triangle standing for the face, -1 none
};
KV_RECORD_SIZE(ObjectFace3, 32);
KV_RECORD_OFFSET(ObjectFace3, PointNo, 0);
KV_RECORD_OFFSET(ObjectFace3, Texture, 6);
KV_RECORD_OFFSET(ObjectFace3, Flags, 8);
KV_RECORD_OFFSET(ObjectFace3, DrawMode, 9);
KV_RECORD_OFFSET(ObjectFace3, Colour, 10);
KV_RECORD_OFFSET(ObjectFace3, Object, 12);
KV_RECORD_OFFSET(ObjectFace3, PointNormal, 14);
KV_RECORD_OFFSET(ObjectFace3, Light, 20);
KV_RECORD_OFFSET(ObjectFace3, FaceNormal, 26);
KV_RECORD_OFFSET(ObjectFace3, Dim, 28);
KV_RECORD_OFFSET(ObjectFace3, WalkTri, 30);

// A quad face.
struct ObjectFace4 {
    u16 PointNo[4];
    u16 Texture;
    u8 Flags;
    u8 DrawMode;      // also the kind byte that searches match
    s16 Colour;
    u16 Object;
    u16 PointNormal[4];
    u16 Light[4];
    u16 FaceNormal;
    u16 Dim;          // static faces: the walk list header; doors: the simple thing
    s16 WalkTriA;     // ground mesh triangles of the halves 0-1-2 and 1-2-3
    s16 WalkTriB;
};
KV_RECORD_SIZE(ObjectFace4, 40);
KV_RECORD_OFFSET(ObjectFace4, PointNo, 0);
KV_RECORD_OFFSET(ObjectFace4, Texture, 8);
KV_RECORD_OFFSET(ObjectFace4, Flags, 10);
KV_RECORD_OFFSET(ObjectFace4, DrawMode, 11);
KV_RECORD_OFFSET(ObjectFace4, Colour, 12);
KV_RECORD_OFFSET(ObjectFace4, Object, 14);
KV_RECORD_OFFSET(ObjectFace4, PointNormal, 16);
KV_RECORD_OFFSET(ObjectFace4, Light, 24);
KV_RECORD_OFFSET(ObjectFace4, FaceNormal, 32);
KV_RECORD_OFFSET(ObjectFace4, Dim, 34);
KV_RECORD_OFFSET(ObjectFace4, WalkTriA, 36);
KV_RECORD_OFFSET(ObjectFace4, WalkTriB, 38);

// A 3 by 3 rotation in 2.14 fixed point, row-major.
struct LocalMat {
    s32 R[3][3];
};
KV_RECORD_SIZE(LocalMat, 36);

// Fill marks of the world arrays (the arrays are carved by the memory table).
extern u16 next_object;
extern u16 next_object_point;
extern u16 next_object_face3;
extern u16 next_object_face4;

extern LocalMat local_mats[LOCAL_MATS_COUNT];
extern u16 next_local_mat;
