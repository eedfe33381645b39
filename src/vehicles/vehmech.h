// Mechs: the animation library of "data/mech.dat", the twelve-part skeleton
// of each mech, its two animation tracks, the posing and drawing of the
// parts, the rocket launch points and the mech's explosion.
#pragma once
#include <cstddef>
#include <span>

#include "heights.h"
#include "lqtypes.h"
#include "thing.h"

struct LocalMat;

enum MechLimits {
    MECH_SLOTS = 8,
    MECH_PARTS_LIMIT = 256,
    MECH_SKELETON_PARTS = 12,
    MECH_POSE_SLOTS = 17,
    MECH_POSES = 64,
    MECH_ANIMS = 16,
    MECH_FRAMES = 1024,
    MECH_TRACKS = 2,
    MECH_DAT_SIZE = 46800,
    MECH_DAT_ANIMS_OFFSET = 27200,
    MECH_DAT_FRAMES_OFFSET = 29392,
};

// Event bits of a mech thing's MechFlags.
enum MechEventFlags : s16 {
    MechEv_POSE8 = 0x1,
    MechEv_POSE6 = 0x2,
    MechEv_IDLE = 0x4,
    MechEv_POSE14 = 0x8,
};

// Flag given to a mech thing and to its part things.
enum : u32 { MECH_THING_FLAG = 0x4000000 };

// Records of the file, held in its layout.
#pragma pack(push, 1)
struct MechPartPose {
    s32 X, Y, Z;               // offset from the joint
    s32 AngleA, AngleB, AngleC; // 2048 steps a turn about the part's axes
};
struct MechPose {
    MechPartPose Part[MECH_POSE_SLOTS];
    u8 PartUsed[MECH_POSE_SLOTS];
};
struct MechAnim {
    s32 FirstFrame;
    u8 Unkn4[4];
    u8 Loop;
    u8 Unkn9[128];
};
struct MechFrame {
    u8 Unkn0;
    s32 PrevFrame;
    s32 NextFrame;
    s32 Pose;
    s32 Turns;
};
#pragma pack(pop)
KV_RECORD_SIZE(MechPartPose, 24);
KV_RECORD_SIZE(MechPose, 425);
KV_RECORD_OFFSET(MechPose, PartUsed, 408);
KV_RECORD_SIZE(MechAnim, 137);
KV_RECORD_OFFSET(MechAnim, Loop, 8);
KV_RECORD_SIZE(MechFrame, 17);
KV_RECORD_OFFSET(MechFrame, PrevFrame, 1);
KV_RECORD_OFFSET(MechFrame, NextFrame, 5);
KV_RECORD_OFFSET(MechFrame, Pose, 9);
KV_RECORD_OFFSET(MechFrame, Turns, 13);

// One skeleton node.
struct MechPart {
    u16 Thing;           // its part thing (Type 35), 0 once gone
    u8 ChildCount;
    u8 Drawn;            // 1 when it has its own 3D object
    MechPart *Child[4];
    u16 PoseSlot;        // the pose entry that drives it, 0..16
    s32 Matrix[9];       // orientation in the last walk, unit 16384
    s32 Angle[3];        // current angles A, B, C, 0..2047
    s32 Joint[3];        // fixed offset from the parent
    s32 Offset[3];       // current animated offset added to Joint
};

// The animation state of one mech; a mech thing's Owner holds its slot.
struct Mech {
    MechPart *RootPart;
    u32 FirstPart;
    u32 PartCount;
    s32 Matrix[9];
    s32 PosX, PosY, PosZ;
    s32 Unkn[6];
    s32 FrameTurns[MECH_TRACKS];
    s32 Pose[MECH_TRACKS];
    s32 Frame[MECH_TRACKS];
    s32 Anim[MECH_TRACKS];
    u8 Active[MECH_TRACKS];
};

// The arrays of the mech block behind the map (null until init_mech lays
// it out, and when the map buffer has no room for it).
extern Mech *unkn_mech_arr3;
extern MechPart *unkn_mech_arr4;
extern MechPose *unkn_mech_arr5;
extern MechFrame *unkn_mech_arr1;
extern u8 *unkn_mech_arr6;
extern MechAnim *unkn_mech_arr2;
extern u32 unkn_mech_var10; // next free MechPart
extern u32 unkn_mech_var11; // next free mech slot
extern s32 unkn_mech_mat8[9];
// True when the last load of "data/mech.dat" was accepted.
extern TqBool mech_dat_loaded;

// Rocket launch points of the mech handled last, and their fallback.
extern s32 mech_rocket1_launch_cor_x, mech_rocket1_launch_cor_y, mech_rocket1_launch_cor_z;
extern s32 mech_rocket2_launch_cor_x, mech_rocket2_launch_cor_y, mech_rocket2_launch_cor_z;
extern s32 mech_last_cor_x, mech_last_cor_y, mech_last_cor_z;
// The height of rocket launch point 1 or 2, kept in eighths as the parts'.
inline EighthHeight mech_rocket_launch_eighths_y(int rocket)
{
    return EighthHeight(rocket == 1 ? mech_rocket1_launch_cor_y : mech_rocket2_launch_cor_y);
}

// Bytes the block takes behind the map.
size_t mech_data_size(void);

// Reads a file image into the pose, animation and frame arrays: 1 when
// accepted; 0 when short or when an animation's ring leaves the frames or
// poses (log line naming `name`, the arrays stay zeroed).
int mech_dat_parse(std::span<const u8> data, const char *name);
// 1 when read and accepted, 0 when it cannot be opened, -1 when refused.
int load_mech_dat(const char *path);

// Level start: lays out and clears the block and loads the library;
// resets the slot and part counters; builds the skeleton of one mech.
void init_mech(void);
// Forgets that a missing mech block was logged (a run logs it once).
void mech_reset_log(void);
void mech_clear_all_fld72(void);
void mech_unkn_func_02(void);
// Level load, before its things: no mech of the last level is counted, and
// the launch points and starting matrix are those of a program just started,
// whether or not the new level has mechs.
void mech_level_reset(void);
void mech_unkn_func_09(s16 tng_idx);
// Gives the parts of the level's mechs, in the order they were made, the
// next unique ids of the level's counter: the level reader builds them before
// it reads the counter.
void mech_parts_take_unique_ids(void);
// While its mech lives a part thing holds its place as the skeleton walk
// leaves it: map X and Z and its height in eighths (the drawing unit); when
// the mech falls apart the part turns fine units as every falling thing.
// (`mech_part_eighths_y` and `set_mech_part_eighths_y` are with the other
// readers of `Y` in thing.h.)
// A point of the skeleton walk: map X and Z, the height in eighths.
struct MechPoint {
    s32 x;
    EighthHeight y;
    s32 z;
};
// A new part thing at a place in its own units: its index, 0 when no thing
// slot or matrix is free.
s16 init_unkn1thing(const LocalMat *p_mat, s32 x, EighthHeight y, s32 z, u16 a, u16 b, u16 c, u16 tpl);

// Animation.
void ASM_mech_unkn_func_05(u32 slot, u32 track, u32 anim);
s32 mech_unkn_func_08(u32 slot);
void mech_unkn_func_19(u32 slot);
void mech_unkn_func_20(const s32 *cur, const s32 *target, s32 turns, s32 *result);

// Skeleton walk and its matrix helpers.
void mech_unkn_func_11(MechPart *p_part, const MechPoint &pos, const s32 *mat);
void mech_unkn_func_12(s32 *mat, s32 *scratch, s32 sine, s32 cosine, u32 axis);
void mech_unkn_func_13(s32 *mat, s32 *scratch);
void mech_unkn_func_18(u32 count, const s32 *mat, const s32 *in, s32 *out);
void mech_unkn_func_14(const s32 *mat, LocalMat *p_local);
void matrix_transpose_cp(s32 *dst, const s32 *src);

// Draws a mech part by part on its skeleton.
void mech_unkn_func_03(Thing *p_vehicle);
void process_mech_unknown1(Thing *p_vehicle);
void init_mech_explode(Thing *p_vehicle);
// The mech's turn starts its rocket launch points from its centre.
void mech_gameturn_reinit();
