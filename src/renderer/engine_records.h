// The 3D world's stored records: objects, their points, triangle and quad
// faces, and the local rotation matrices. Map files hold these arrays as they
// lie in memory; the map loader fills them, the renderer draws them and the
// thing world reads faces for walking and collision.
#pragma once
#include <cstddef>
#include <type_traits>
#include "heights.h"
#include "lqtypes.h"

enum EngineRecordLimits {
    LOCAL_MATS_COUNT = 100,
    // Animated texture numbers of the templates, one world copy each.
    PRIM_ANIM_TEXTURES_COUNT = 66,
    // Records of `game_anim_tmaps` below this are never animated.
    ANIM_TMAP_FIRST_ANIMATED = 10,
    ANIM_TMAP_FRAMES = 10,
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

// An object's `OffsetY` word: a static object's height base in eighths
// until its per-point normals are made, then the end of their range (or, as
// a map file or a copy gives it, the plain word). The word cannot be read or
// written as an integer: only the accessors below the records do, each
// naming what it means.
struct Object;
class ObjectOffsetY {
    s16 bits;
    friend EighthHeight object_height_base(const Object &o);
    friend void set_object_height_base(Object &o, EighthHeight y);
    friend u16 object_end_point_normal(const Object &o);
    friend void set_object_end_point_normal(Object &o, u16 n);
    friend s16 object_offset_y_stored(const Object &o);
    friend void set_object_offset_y_stored(Object &o, s16 word);
};
static_assert(sizeof(ObjectOffsetY) == 2 && alignof(ObjectOffsetY) == alignof(s16));

// One 3D object: ranges of its faces and points, and its place on the map.
struct Object {
    u16 StartFace;    // first triangle face
    s16 NumbFaces;    // number of triangle faces
    u8 Unkn4[2];
    u16 StartFace4;   // first quad face
    s16 NumbFaces4;   // number of quad faces
    s16 ThingIndex;   // building owning a static object
    s16 OffsetX;
    ObjectOffsetY OffsetY; // height base of a static object (Thing Y >> 5)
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
static_assert(std::is_trivially_copyable_v<Object> && std::is_standard_layout_v<Object>);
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

// A 3 by 3 rotation in 2.14 fixed point (0x4000 = 1.0), row-major (m0 m1 m2 /
// m3 m4 m5 / m6 m7 m8); its columns are the object's axes.
struct LocalMat {
    s32 R[3][3];
};
KV_RECORD_SIZE(LocalMat, 36);
KV_RECORD_OFFSET(LocalMat, R, 0);

// A face or point normal: unit length 256; the light ratio of its last drawing.
// Map files hold normals in place at any even offset: byte alignment.
#pragma pack(push, 1)
struct Normal {
    s32 X;
    s32 Y;
    s32 Z;
    u32 LightRatio;
};
#pragma pack(pop)
KV_RECORD_SIZE(Normal, 16);
KV_RECORD_OFFSET(Normal, X, 0);
KV_RECORD_OFFSET(Normal, Y, 4);
KV_RECORD_OFFSET(Normal, Z, 8);
KV_RECORD_OFFSET(Normal, LightRatio, 12);

// Texture of a triangle: texel coordinates of its corners on a page.
struct FaceTexture {
    u8 U0, V0, U1, V1, U2, V2;
    u8 Page;
    u8 Unkn7[9];
};
KV_RECORD_SIZE(FaceTexture, 16);
KV_RECORD_OFFSET(FaceTexture, U0, 0);
KV_RECORD_OFFSET(FaceTexture, V2, 5);
KV_RECORD_OFFSET(FaceTexture, Page, 6);

// Texture of a quad or a floor tile: four corners in order around the quad.
struct FloorTexture {
    u8 U0, V0, U1, V1, U2, V2, U3, V3;
    u8 Page;
    u8 Unkn9[9];
};
KV_RECORD_SIZE(FloorTexture, 18);
KV_RECORD_OFFSET(FloorTexture, U0, 0);
KV_RECORD_OFFSET(FloorTexture, V3, 7);
KV_RECORD_OFFSET(FloorTexture, Page, 8);

// An animated texture: its frames and their times; `Texture` shows the
// current frame.
#pragma pack(push, 1)
struct AnimTmap {
    u16 Texture;
    u16 Frames[ANIM_TMAP_FRAMES];
    u8 FrameDelays[12];
    u8 CurrentFrame;
    u8 LastFrame;
    u16 Timer;
    u8 Unkn38[16];
};
#pragma pack(pop)
KV_RECORD_SIZE(AnimTmap, 54);
KV_RECORD_OFFSET(AnimTmap, Texture, 0);
KV_RECORD_OFFSET(AnimTmap, Frames, 2);
KV_RECORD_OFFSET(AnimTmap, FrameDelays, 22);
KV_RECORD_OFFSET(AnimTmap, CurrentFrame, 34);
KV_RECORD_OFFSET(AnimTmap, LastFrame, 35);
KV_RECORD_OFFSET(AnimTmap, Timer, 36);

// Dual-use fields, named by what they hold.
// On rotated objects the corner's normal; on static map faces its base shade.
inline u16 face_point_normal(const ObjectFace3 &f, int k) { return f.PointNormal[k]; }
inline s16 face_point_shade(const ObjectFace3 &f, int k) { return (s16)f.PointNormal[k]; }
inline u16 face4_point_normal(const ObjectFace4 &f, int k) { return f.PointNormal[k]; }
inline s16 face4_point_shade(const ObjectFace4 &f, int k) { return (s16)f.PointNormal[k]; }
// `Dim`: a static face's walk header, a rotated face's last dimming, a door
// quad's (flag 0x10) simple thing.
inline u16 face_walk_header(const ObjectFace3 &f) { return f.Dim; }
inline u16 face4_walk_header(const ObjectFace4 &f) { return f.Dim; }
inline u16 face_dimming(const ObjectFace3 &f) { return f.Dim; }
inline u16 face4_dimming(const ObjectFace4 &f) { return f.Dim; }
inline s16 face4_door_thing(const ObjectFace4 &f) { return (s16)f.Dim; }
// A pole quad (flag 0x08): half widths at its two ends in the third and
// fourth point words.
inline s16 pole_half_width(const ObjectFace4 &f, int end) { return (s16)f.PointNo[2 + (end & 1)]; }
inline void set_pole_half_width(ObjectFace4 &f, int end, s16 w) { f.PointNo[2 + (end & 1)] = (u16)w; }
// `OffsetX`, `OffsetY`: position given at the copy, or, once the per-point
// normals are made, their range (first, end exclusive).
inline u16 object_first_point_normal(const Object &o) { return (u16)o.OffsetX; }
inline u16 object_end_point_normal(const Object &o) { return (u16)o.OffsetY.bits; }
inline void set_object_end_point_normal(Object &o, u16 n) { o.OffsetY.bits = (s16)n; }
// A static object's height base, in eighths (kept in 16 bits).
inline EighthHeight object_height_base(const Object &o) { return EighthHeight(o.OffsetY.bits); }
inline void set_object_height_base(Object &o, EighthHeight y) { o.OffsetY.bits = (s16)y.raw(); }
// The word as stored, for the map-file readers and writers only.
inline s16 object_offset_y_stored(const Object &o) { return o.OffsetY.bits; }
inline void set_object_offset_y_stored(Object &o, s16 word) { o.OffsetY.bits = word; }

// Map-file records of the renderer's arrays. Map files hold them as they lie
// in memory and the loaded image is used in place, at any even offset, so
// they are packed to byte alignment; only the fields the map loader touches
// are named.
#pragma pack(push, 1)
struct QuickLight {
    u16 Ratio;        // how strongly the light reaches the point (unsigned)
    u16 Light;        // the full light; 0 once the link is removed
    u16 Next;         // next link of the chain, 0 at the end
};
struct FullLight {
    s16 Intensity;    // current brightness, what the chain sums use
    s16 BaseIntensity; // brightness the level gave the light
    u16 Command;      // light command driving it, 0 none
    u16 NextLight;    // next light of the same simple thing, 0 at the end
    s16 X;            // position in map units; Y on the scale of 8 x Alt
    s16 Y;
    s16 Z;
    s16 TempWord[3];  // a temporary light sets (its intensity, 0, 0)
    u8 Unkn20[12];
};
// Bits of `LightCommand.Flags`.
enum LightCommandFlags : u8 {
    LCmdF_OnPhase = 0x02,
    LCmdF_OffPhase = 0x04,
    LCmdF_Rising = 0x08,
    LCmdF_PersonArea = 0x10,
    LCmdF_ForcedOff = 0x20,
};
enum LightCommandKinds : u8 {
    LCmdK_FLICKER = 1,
    LCmdK_RAMP = 2,
    LCmdK_IDLE_3 = 3,      // kinds 3 and 4 leave the light as it is, like LCmdK_IDLE
    LCmdK_IDLE_4 = 4,
    LCmdK_ON_FIRE = 5,
    LCmdK_BLINK = 6,
    LCmdK_ANIM_TEXTURE = 7,
    LCmdK_IDLE = 8,
};
struct LightCommand {
    u8 Flags;
    u8 Kind;
    s8 Counter;       // turns left in the current phase
    u8 OnValue;       // ramp: its top
    u8 OffValue;      // ramp: its bottom
    u8 ParamC;        // flicker: top of the on-time; ramp: step down; blink: off-time
    u8 ParamD;        // flicker: bottom of the on-time; ramp: step up; blink: on-time
    u8 LastOffTime;
    u8 LastOnTime;
    u8 Unkn9;         // cleared by the person test
    s16 Level;        // ramp: current value
    u8 AreaX0;        // tiles watched for people, X0,Z0 up to X1,Z1 exclusive
    u8 AreaZ0;
    u8 AreaX1;
    u8 AreaZ1;
    s16 AnimTmap;     // animated texture followed, 0 before it is found
    union {
        s16 Light;    // > 0 a full light; -1500..-1 a simple thing carrying a chain
        s16 Ref;
    };
    s8 DetectTimer;   // turns until the next person test
    u8 Unkn21[15];
};
#pragma pack(pop)
KV_RECORD_SIZE(QuickLight, 6);
KV_RECORD_SIZE(FullLight, 32);
KV_RECORD_OFFSET(FullLight, Command, 4);
KV_RECORD_SIZE(LightCommand, 36);
KV_RECORD_OFFSET(LightCommand, Ref, 18);
KV_RECORD_OFFSET(QuickLight, Light, 2);
KV_RECORD_OFFSET(QuickLight, Next, 4);
KV_RECORD_OFFSET(FullLight, BaseIntensity, 2);
KV_RECORD_OFFSET(FullLight, NextLight, 6);
KV_RECORD_OFFSET(FullLight, X, 8);
KV_RECORD_OFFSET(FullLight, Z, 12);
KV_RECORD_OFFSET(FullLight, TempWord, 14);
KV_RECORD_OFFSET(LightCommand, Level, 10);
KV_RECORD_OFFSET(LightCommand, AreaX0, 12);
KV_RECORD_OFFSET(LightCommand, AnimTmap, 16);
KV_RECORD_OFFSET(LightCommand, Light, 18);
KV_RECORD_OFFSET(LightCommand, DetectTimer, 20);
static_assert(alignof(FullLight) == 1 && alignof(Normal) == 1 && alignof(LightCommand) == 1);

// Fill marks of the world arrays (the arrays are carved by the memory table).
extern u16 next_floor_texture;
extern u16 next_face_texture;
extern u16 next_quick_light;
extern u16 next_normal;
extern u16 next_anim_tmap;
extern u16 next_light_command;
// Used quad textures of the template objects.
extern u16 prim4_textures_count;
extern u16 next_object;
extern u16 next_object_point;
extern u16 next_object_face3;
extern u16 next_object_face4;
// Template counts, as read from the template file.
extern u16 next_prim_object;
extern u16 next_prim_object_point;
extern u16 next_prim_object_face3;
extern u16 next_prim_object_face4;
extern u16 prim_face_textures_count;

extern LocalMat local_mats[LOCAL_MATS_COUNT];
extern u16 next_local_mat;
