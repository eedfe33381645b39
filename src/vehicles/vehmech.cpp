// Mechs: a walking vehicle seen as twelve part things hung on a skeleton,
// posed by the animations of "data/mech.dat". Each turn the two animation
// tracks step on and the parts ease toward the current pose; drawing walks
// the skeleton from the root to place, orient and draw every part and to
// record the rocket launch points; a destroyed mech falls apart.
#include "vehmech.h"

#include <cstring>

#include "engine_records.h"
#include "enginprim.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "thing.h"
#include "tngobjdrw.h"
#include "vehicle.h"
#include "vehtraffic.h"
#include "pathtrig.h"
#include "vehnav.h"
#include "engincam.h"

// Keeps every mech's state in one zeroed block behind the map and drives it from there. Control
// starts at init_mech, which carves the block into six arrays and loads the animation library.
// mech_unkn_func_09 then builds a mech by taking the next mech slot and twelve consecutive parts,
// and stores the slot in the thing's Owner. Each turn process_mech_unknown1 steps the tracks,
// eases the parts toward a pose and walks the skeleton. ASM_mech_unkn_func_05 starts an animation,
// and init_mech_explode ends a mech.
Mech *unkn_mech_arr3;
MechPart *unkn_mech_arr4;
MechPose *unkn_mech_arr5;
MechFrame *unkn_mech_arr1;
u8 *unkn_mech_arr6;
MechAnim *unkn_mech_arr2;
// Parts built so far, which is also the index of the next free part in unkn_mech_arr4.
u32 unkn_mech_var10;
// Mechs built so far. mech_slot_of accepts only slots below this count.
u32 unkn_mech_var11;
// The unit matrix with 16384 as 1, copied into each new mech as its starting orientation.
s32 unkn_mech_mat8[9];
// True only after a whole library passed its checks. ASM_mech_unkn_func_05 starts no animation
// without it.
TqBool mech_dat_loaded;

// X and Z here are map units (a thing's fine X and Z shifted right by 8), while Y is in eighths of
// a map unit.
s32 mech_rocket1_launch_cor_x, mech_rocket1_launch_cor_y, mech_rocket1_launch_cor_z;
s32 mech_rocket2_launch_cor_x, mech_rocket2_launch_cor_y, mech_rocket2_launch_cor_z;
s32 mech_last_cor_x, mech_last_cor_y, mech_last_cor_z;

namespace {

// Rounds up to a multiple of 8: 13 gives 20, which masks down to 16, and 16 stays 16.
constexpr size_t align8(size_t n) { return (n + 7) & ~(size_t)7; }

// Offsets of the arrays in the block, in their order.
constexpr size_t MECH_OFS_MECHS = 0;
// Each array starts where the one before it ends, rounded up to 8 bytes. init_mech casts these
// same offsets to typed pointers, so a changed order or size must go through these constants.
constexpr size_t MECH_OFS_PARTS = align8(MECH_OFS_MECHS + MECH_SLOTS * sizeof(Mech));
constexpr size_t MECH_OFS_POSES = align8(MECH_OFS_PARTS + MECH_PARTS_LIMIT * sizeof(MechPart));
constexpr size_t MECH_OFS_FRAMES = align8(MECH_OFS_POSES + MECH_POSES * sizeof(MechPose));
constexpr size_t MECH_OFS_ARR6 = align8(MECH_OFS_FRAMES + MECH_FRAMES * sizeof(MechFrame));
constexpr size_t MECH_OFS_ANIMS = align8(MECH_OFS_ARR6 + 8);
constexpr size_t MECH_BLOCK_SIZE = align8(MECH_OFS_ANIMS + MECH_ANIMS * sizeof(MechAnim));
static_assert(MECH_BLOCK_SIZE <= MAD_MECH_ROOM, "the mech block must fit the room kept behind the map");

// The value 1 in the mech matrices. A product with one matrix element is brought back to scale by
// a shift of 14.
constexpr int MECH_UNIT = 16384;
// Upper bound on the passengers taken from one mech, so that a chain linked in a circle cannot
// hang the explosion.
constexpr s32 MECH_EXPLODE_PASSENGERS = 1000;
// In eighths of a map unit, so the root hangs 75 map units above the mech's own height.
constexpr s32 MECH_DRAW_Y_RAISE = 600;

// One skeleton part: pose slot, template object (0: none, not drawn),
// children (relative part numbers, -1 none) and joint in file units.
struct MechSkelRow {
    u16 PoseSlot;
    u16 Template;
    s8 Child[4];
    s16 JointX, JointY, JointZ;
};
// Child holds row numbers, so rows cannot be moved without renumbering. Row 0 carries rows 1, 6
// and 11. Rows 1 and 6 have no template and serve only as joints that pass their turn on to their
// children. The longest chain is 0, 1, 2, 3.
constexpr MechSkelRow mech_skeleton[MECH_SKELETON_PARTS] = {
    {0, 26, {1, 6, 11, -1}, 0, 0, 0},
    {1, 0, {2, 4, -1, -1}, 0, -10, 0},
    {3, 36, {3, -1, -1, -1}, -70, 0, 0},
    {5, 38, {-1, -1, -1, -1}, -10, 75, 10},
    {4, 37, {5, -1, -1, -1}, 70, 0, 0},
    {6, 39, {-1, -1, -1, -1}, 10, 75, 10},
    {2, 0, {7, 8, 9, 10}, 0, 70, -10},
    {7, 34, {-1, -1, -1, -1}, -40, 20, -40},
    {8, 35, {-1, -1, -1, -1}, 40, 20, -40},
    {9, 33, {-1, -1, -1, -1}, 40, 20, 40},
    {10, 32, {-1, -1, -1, -1}, -40, 20, 40},
    {11, 27, {-1, -1, -1, -1}, 0, 65, -10},
};

// These are pose slots, not row numbers: slots 5 and 6 belong to skeleton rows 3 and 5, the ends
// of the two arm chains.
enum : u16 { MECH_ROCKET1_SLOT = 5, MECH_ROCKET2_SLOT = 6 };

// Each error is logged once. init_mech clears the owner mark on every call, but the block mark
// only goes with mech_reset_log, so a missing block is not logged again at each init_mech.
TqBool mech_logged_owner, mech_logged_block;

// Reads a little-endian word byte by byte, so the address needs no alignment; the frame records
// keep their words at offsets 1, 5, 9 and 13. The casts to u32 keep a high byte of 0x80 or more
// from shifting into a sign bit.
inline s32 rd_s32(const u8 *p) { return (s32)((u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24)); }

// The file image's records, converted, before they are accepted.
MechPose load_poses[MECH_POSES];
MechAnim load_anims[MECH_ANIMS];
MechFrame load_frames[MECH_FRAMES];
u8 load_image[MECH_DAT_SIZE];

// One pointer stands for all six, because init_mech sets or clears them together.
TqBool mech_block_ready(void) { return unkn_mech_arr3 != nullptr; }

// The mech slot of a mech thing, -1 when its Owner is no built slot.
s32 mech_slot_of(const Thing *p_mech)
{
    // Owner is an ordinary thing field, so it is checked against both the built count and the
    // array size before it may index anything. Callers take -1 as "leave the animation out".
    const s32 slot = p_mech->Owner;
    if (!mech_block_ready() || slot < 0 || (u32)slot >= unkn_mech_var11 || slot >= MECH_SLOTS) {
        if (!mech_logged_owner) {
            mech_logged_owner = true;
            LqErrorLog("KRVN: %s: Mech Thing(%hd) owner %d is no built mech slot; not animated\n", __func__,
                p_mech->SelfIndex, (int)slot);
        }
        return -1;
    }
    return slot;
}

// The part thing of a node, null when it has none or it is no longer a part.
Thing *part_thing(const MechPart *p_part)
{
    // Index 0 means no thing: a part gets it when its thing could not be made, or after a mech has
    // exploded.
    const s32 i = p_part->Thing;
    if (i <= 0 || i >= THINGS_LIMIT || things == nullptr)
        return nullptr;
    Thing *p = &things[i];
    // The slot may have been freed and given to another thing since, so the type decides whether
    // it is still a part.
    return p->Type == TT_UNKN35 ? p : nullptr;
}

// Multiplies by a factor in which 65536 is 1, with a 64-bit product: 16384 times 65536 gives 16384
// again.
inline s32 mul16(s64 a, s64 b) { return (s32)((a * b) >> 16); }

// Brings a row of three to length 16384.
void normalise_row(s32 *r)
{
    // Squared length shifted right by 14, so a row of length 16384 measures exactly 16384. Each
    // square is shifted on its own and loses its low bits.
    auto len = [r]() {
        s64 l = 0;
        for (int k = 0; k < 3; k++)
            l += ((s64)r[k] * r[k]) >> 14;
        return l;
    };
    s64 l = len();
    // Zero does not prove an empty row: a component below 128 has a square under 16384, which the
    // shift drops. Scaling by 65536 tells such small rows from truly empty ones.
    if (l == 0) {
        for (int k = 0; k < 3; k++)
            r[k] = (s32)((s64)r[k] * 65536);
        l = len();
        if (l == 0) {
            // An empty row has no direction to keep, so it becomes the unit Z row.
            r[0] = r[1] = 0;
            r[2] = MECH_UNIT;
            return;
        }
    }
    // Halving the row quarters its squared length, so l follows without being measured again. This
    // loop and the next bring the length to between 8192 and 32768, half to twice the goal, which
    // is the span the steps below can cover.
    for (int k = 0; k < 64 && l > 65536; k++) {
        for (int j = 0; j < 3; j++)
            r[j] >>= 1;
        l /= 4;
    }
    for (int k = 0; k < 64 && l < 4096 && l > 0; k++) {
        for (int j = 0; j < 3; j++)
            r[j] *= 2;
        l *= 4;
    }
    // Closes in on the goal by halving steps along the row's own direction. A row (12288, 0, 0)
    // measures 9216, so 6144 is added; 18432 measures 20736, so 3072 is taken off; 15360 measures
    // 14400, so 1536 is added, and so on until l is within 1 of 16384 or ten steps are done.
    s32 step[3] = {r[0] >> 1, r[1] >> 1, r[2] >> 1};
    for (int k = 0; k < 10; k++) {
        if (l > MECH_UNIT + 1) {
            for (int j = 0; j < 3; j++)
                r[j] -= step[j];
        } else if (l < MECH_UNIT - 1) {
            for (int j = 0; j < 3; j++)
                r[j] += step[j];
        } else {
            break;
        }
        for (int j = 0; j < 3; j++)
            step[j] >>= 1;
        l = len();
    }
}

TqBool row_is_zero(const s32 *r) { return r[0] == 0 && r[1] == 0 && r[2] == 0; }

// Cosine and sine (65536 = 1) of the angle of (x, y); 65536 and 0 when the
// length is below 1.
void angle_of(s64 x, s64 y, s64 len, s32 *c, s32 *s)
{
    // Otherwise the ratios are taken in 64 bits before the cast: (3, 4) with length 5 gives 39321
    // and 52428.
    if (len < 1) {
        *c = 65536;
        *s = 0;
        return;
    }
    *c = (s32)(x * 65536 / len);
    *s = (s32)(y * 65536 / len);
}

// What a skeleton walk does: place the part things and the launch points
// (game state, in the mech's turn), draw the parts, or both.
enum : u32 { MECH_WALK_PLACE = 0x1, MECH_WALK_DRAW = 0x2 };
void mech_walk(MechPart *p_part, const MechPoint &pos, const s32 *mat, int depth, u32 mode);
void mech_walk_from(const Thing *p_mech, const Mech &m, u32 mode);

} // namespace

size_t mech_data_size(void) { return MECH_BLOCK_SIZE; }

// Loading ---------------------------------------------------------------------------------------------

int mech_dat_parse(std::span<const u8> data, const char *name)
{
    // Cleared first, so that each early return below leaves the library marked as not loaded.
    mech_dat_loaded = false;
    if (data.size() < (size_t)MECH_DAT_SIZE) {
        LqErrorLog("KRVN: %s: %s: %zu bytes, fewer than the %d of the animation library; mechs stay unanimated\n",
            __func__, name, data.size(), (int)MECH_DAT_SIZE);
        return 0;
    }
    const u8 *b = data.data();
    for (int i = 0; i < MECH_POSES; i++) {
        MechPose &pose = load_poses[i];
        const u8 *p = b + (size_t)i * sizeof(MechPose);
        for (int k = 0; k < MECH_POSE_SLOTS; k++) {
            MechPartPose &e = pose.Part[k];
            const u8 *q = p + k * sizeof(MechPartPose);
            e.X = rd_s32(q);
            // The file's Y axis points the other way. Negating Y mirrors the pose, so turns about
            // X and Z (AngleA and AngleC) change direction while the turn about Y stays: 512
            // becomes 1536. The mask brings 2048 back to 0.
            e.Y = -rd_s32(q + 4);
            e.Z = rd_s32(q + 8);
            e.AngleA = (2048 - rd_s32(q + 12)) & 0x7FF;
            e.AngleB = rd_s32(q + 16) & 0x7FF;
            e.AngleC = (2048 - rd_s32(q + 20)) & 0x7FF;
            pose.PartUsed[k] = p[offsetof(MechPose, PartUsed) + k];
        }
    }
    for (int i = 0; i < MECH_ANIMS; i++) {
        const u8 *p = b + MECH_DAT_ANIMS_OFFSET + (size_t)i * sizeof(MechAnim);
        MechAnim &a = load_anims[i];
        a.FirstFrame = rd_s32(p);
        std::memcpy(a.Unkn4, p + 4, sizeof(a.Unkn4));
        a.Loop = p[8];
        std::memcpy(a.Unkn9, p + 9, sizeof(a.Unkn9));
    }
    for (int i = 0; i < MECH_FRAMES; i++) {
        const u8 *p = b + MECH_DAT_FRAMES_OFFSET + (size_t)i * sizeof(MechFrame);
        MechFrame &f = load_frames[i];
        f.Unkn0 = p[0];
        f.PrevFrame = rd_s32(p + 1);
        f.NextFrame = rd_s32(p + 5);
        f.Pose = rd_s32(p + 9);
        f.Turns = rd_s32(p + 13);
    }
    // Every frame an animation can reach, and its pose, must be in range.
    for (int i = 0; i < MECH_ANIMS; i++) {
        // The arrays in the block are still untouched here, so a rejected file leaves nothing half
        // copied.
        const s32 first = load_anims[i].FirstFrame;
        if (first < 0 || first >= MECH_FRAMES) {
            LqErrorLog("KRVN: %s: %s: animation %d starts at frame %d, outside 0..%d; mechs stay unanimated\n",
                __func__, name, i, (int)first, MECH_FRAMES - 1);
            return 0;
        }
        s32 f = first;
        // Follows the chain until it returns to its first frame. A chain may instead circle among
        // later frames; after MECH_FRAMES steps each frame it can reach has been seen, so the
        // bound loses no check.
        for (int k = 0; k < MECH_FRAMES; k++) {
            const MechFrame &fr = load_frames[f];
            if (fr.Pose < 0 || fr.Pose >= MECH_POSES) {
                LqErrorLog("KRVN: %s: %s: animation %d frame %d shows pose %d, outside 0..%d; mechs stay "
                           "unanimated\n", __func__, name, i, (int)f, (int)fr.Pose, MECH_POSES - 1);
                return 0;
            }
            if (fr.NextFrame < 0 || fr.NextFrame >= MECH_FRAMES) {
                LqErrorLog("KRVN: %s: %s: animation %d frame %d leads to frame %d, outside 0..%d; mechs stay "
                           "unanimated\n", __func__, name, i, (int)f, (int)fr.NextFrame, MECH_FRAMES - 1);
                return 0;
            }
            f = fr.NextFrame;
            if (f == first)
                break;
        }
    }
    // Without a block there is nowhere to copy to, yet the file still counts as loaded. The
    // functions that use the arrays test the block separately.
    if (unkn_mech_arr5 != nullptr) {
        std::memcpy(unkn_mech_arr5, load_poses, sizeof(load_poses));
        std::memcpy(unkn_mech_arr2, load_anims, sizeof(load_anims));
        std::memcpy(unkn_mech_arr1, load_frames, sizeof(load_frames));
    }
    mech_dat_loaded = true;
    return 1;
}

// Returns 1 when the library was loaded, 0 when the file could not be opened and -1 when its
// contents were rejected.
int load_mech_dat(const char *path)
{
    TqFileHandle fh = LqFileOpen(path, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID) {
        // The parser, which otherwise clears the mark, is not reached on this path.
        mech_dat_loaded = false;
        return 0;
    }
    // A longer file is read up to the library's end.
    const s32 got = LqFileRead(fh, load_image, MECH_DAT_SIZE);
    LqFileClose(fh);
    // A failed read counts as zero bytes, which the parser then rejects for its size.
    const size_t n = got > 0 ? (size_t)got : 0;
    return mech_dat_parse(std::span<const u8>(load_image, n), path) ? 1 : -1;
}

// Level start -----------------------------------------------------------------------------------------

void mech_reset_log(void) { mech_logged_block = false; }

// Must run before any mech is built, since it wipes every mech and part record. It does not touch
// the counts of built parts and mechs; mech_level_reset and mech_unkn_func_02 set those to zero.
void init_mech(void)
{
    mech_logged_owner = false;
    mech_dat_loaded = false;
    u8 *b = unkn_mech_stct7;
    if (b == nullptr) {
        unkn_mech_arr3 = nullptr;
        unkn_mech_arr4 = nullptr;
        unkn_mech_arr5 = nullptr;
        unkn_mech_arr1 = nullptr;
        unkn_mech_arr6 = nullptr;
        unkn_mech_arr2 = nullptr;
        if (!mech_logged_block) {
            mech_logged_block = true;
            LqErrorLog("KRVN: %s: No mech block behind the map; mechs stay plain vehicles\n", __func__);
        }
        return;
    }
    unkn_mech_arr3 = (Mech *)(b + MECH_OFS_MECHS);
    unkn_mech_arr4 = (MechPart *)(b + MECH_OFS_PARTS);
    unkn_mech_arr5 = (MechPose *)(b + MECH_OFS_POSES);
    unkn_mech_arr1 = (MechFrame *)(b + MECH_OFS_FRAMES);
    unkn_mech_arr6 = b + MECH_OFS_ARR6;
    unkn_mech_arr2 = (MechAnim *)(b + MECH_OFS_ANIMS);
    // Has to come before the load, which copies the library into this same block.
    std::memset(b, 0, MECH_BLOCK_SIZE);
    std::memset(unkn_mech_mat8, 0, sizeof(unkn_mech_mat8));
    unkn_mech_mat8[0] = unkn_mech_mat8[4] = unkn_mech_mat8[8] = MECH_UNIT;
    // The result needs no test. If the load fails, the zeroed arrays remain, where frame 0 and
    // pose 0 are valid indices, and no animation can be started.
    load_mech_dat("data/mech.dat");
    for (int s = 0; s < MECH_SLOTS; s++)
        unkn_mech_arr3[s].Active[0] = unkn_mech_arr3[s].Active[1] = 0;
    Mech &m = unkn_mech_arr3[0];
    m.Anim[0] = 0;
    // The track stays inactive, but mech_unkn_func_19 eases toward Pose[0] even then, so this is
    // the stance of the first mech until an animation starts. Other slots keep pose 0 from the
    // cleared block.
    m.Frame[0] = unkn_mech_arr2[0].FirstFrame;
    m.Pose[0] = unkn_mech_arr1[m.Frame[0]].Pose;
}

// Stops both tracks of every mech.
void mech_clear_all_fld72(void)
{
    if (!mech_block_ready())
        return;
    // Frame and Pose stay as they are, so the parts hold or finish easing into the last pose.
    for (int s = 0; s < MECH_SLOTS; s++)
        unkn_mech_arr3[s].Active[0] = unkn_mech_arr3[s].Active[1] = 0;
}

void mech_level_reset(void)
{
    unkn_mech_var10 = 0;
    unkn_mech_var11 = 0;
    std::memset(unkn_mech_mat8, 0, sizeof(unkn_mech_mat8));
    unkn_mech_mat8[0] = unkn_mech_mat8[4] = unkn_mech_mat8[8] = MECH_UNIT;
    mech_last_cor_x = mech_last_cor_y = mech_last_cor_z = 0;
    // Copies mech_last_cor into both launch points, so it has to follow the line that zeroes it.
    mech_gameturn_reinit();
}

// Forgets the built mechs and stops their tracks, but unlike mech_level_reset leaves the launch
// points and the unit matrix alone.
void mech_unkn_func_02(void)
{
    unkn_mech_var10 = 0;
    unkn_mech_var11 = 0;
    mech_clear_all_fld72();
}

// Makes one part thing with its own copy of the matrix and, for a nonzero template, its own
// object. Returns the thing's index, or 0 when no matrix or thing slot is free.
s16 init_unkn1thing(const LocalMat *p_mat, s32 x, EighthHeight y, s32 z, u16 a, u16 b, u16 c, u16 tpl)
{
    // Tested before a thing is taken, so that a shortage of matrices does not use up a thing slot.
    if (next_local_mat >= LOCAL_MATS_COUNT) {
        LqErrorLog("KRVN: %s: No free matrix for a mech part\n", __func__);
        return 0;
    }
    const s16 i = get_new_thing();
    if (i == 0) {
        LqErrorLog("KRVN: %s: No free thing slot for a mech part\n", __func__);
        return 0;
    }
    Thing *p = &things[i];
    clear_thing_record(p);
    auto &v = p->U.UVehicle;
    p->VX = p->VY = p->VZ = 0;
    v.Pitch = v.Heading = v.Bank = 0;
    p->Type = TT_UNKN35;
    p->Radius = 150;
    p->MapwhoPrev = p->MapwhoNext = 0;
    p->Speed = 0;
    p->StartFrame = 0;
    p->State = 0;
    p->Flag = 0;
    p->X = x;
    set_mech_part_eighths_y(p, y);
    p->Z = z;
    v.ObjectIndex = 0;
    // Each part needs a matrix of its own, because the skeleton walk writes a different
    // orientation into each.
    const u16 mat = next_local_mat++;
    v.MatrixIndex = mat;
    local_mats[mat] = *p_mat;
    p->Flag |= MECH_THING_FLAG;
    set_thing_unique_id(i, game_level_unique_id++);
    unkn2_pos_x = a;
    unkn2_pos_y = b;
    unkn2_pos_z = c;
    // Parts without a template have no object of their own.
    if (tpl != 0) {
        // When no object comes back, ObjectIndex stays 0 and the part is still placed by the walk
        // but not drawn.
        const u16 obj = copy_prim_obj_to_game_object((s16)(x >> 8), (s16)(z >> 8), (s16)(prim_unknprop01 + tpl),
            eighths_to_alt(y));
        if (obj > 0) {
            unkn_object_shift_03(obj);
            // Links the object back to its thing, so that each can be found from the other.
            if (game_objects != nullptr && obj < game_objects_limit)
                game_objects[obj].ThingIndex = i;
            v.ObjectIndex = (s16)obj;
        }
    }
    return i;
}

// Gives the part things new ids in the order of the part array, from the same counter that
// init_unkn1thing uses.
void mech_parts_take_unique_ids(void)
{
    if (!mech_block_ready())
        return;
    for (u32 p = 0; p < unkn_mech_var10 && p < MECH_PARTS_LIMIT; p++) {
        const s16 part = (s16)unkn_mech_arr4[p].Thing;
        if (thing_in_pool(part) != nullptr)
            set_thing_unique_id(part, game_level_unique_id++);
    }
}

// Turns a plain vehicle into a mech. The checks all come before the first write, so a vehicle that
// fails one is left exactly as it was.
void mech_unkn_func_09(s16 tng_idx)
{
    Thing *p_mech = thing_in_pool(tng_idx);
    if (p_mech == nullptr)
        return;
    if (!mech_block_ready()) {
        LqErrorLog("KRVN: %s: Mech Thing(%hd) built without the mech block; it stays a plain vehicle\n", __func__,
            tng_idx);
        return;
    }
    const u32 s = unkn_mech_var11;
    const u32 p = unkn_mech_var10;
    // A mech's parts are consecutive in the array, so the whole run of twelve has to fit.
    if (s >= MECH_SLOTS || p + MECH_SKELETON_PARTS > MECH_PARTS_LIMIT) {
        LqErrorLog("KRVN: %s: Mech Thing(%hd) is mech %u; only %d fit a level, it stays a plain vehicle\n",
            __func__, tng_idx, (unsigned)s + 1, (int)MECH_SLOTS);
        return;
    }
    // All twelve parts are made or none: a thing slot and a matrix each.
    if ((u32)things_used + MECH_SKELETON_PARTS > THINGS_TAKE_LIMIT
        || (u32)next_local_mat + MECH_SKELETON_PARTS > LOCAL_MATS_COUNT) {
        LqErrorLog("KRVN: %s: Mech Thing(%hd): no room for its %d parts (things %u, matrices %u); it stays a plain "
                   "vehicle\n", __func__, tng_idx, (int)MECH_SKELETON_PARTS, (unsigned)things_used,
            (unsigned)next_local_mat);
        return;
    }
    const u16 mat = p_mech->U.UVehicle.MatrixIndex;
    if (mat >= next_local_mat) {
        LqErrorLog("KRVN: %s: Mech Thing(%hd) matrix %hu is not in use; it stays a plain vehicle\n", __func__,
            tng_idx, mat);
        return;
    }
    Mech &m = unkn_mech_arr3[s];
    m.RootPart = &unkn_mech_arr4[p];
    m.FirstPart = p;
    std::memcpy(m.Matrix, unkn_mech_mat8, sizeof(m.Matrix));
    std::memset(m.Unkn, 0, sizeof(m.Unkn));
    m.PosX = p_mech->X;
    m.PosY = thing_fine_y(p_mech).raw();
    m.PosZ = p_mech->Z;

    // The vehicle's own matrix is reset to unit before the loop, since each part starts with a
    // copy of it.
    LocalMat &lm = local_mats[mat];
    std::memset(&lm, 0, sizeof(lm));
    lm.R[0][0] = lm.R[1][1] = lm.R[2][2] = MECH_UNIT;
    // Assigned, not added: flags the vehicle had before are dropped.
    p_mech->Flag = MECH_THING_FLAG;
    p_mech->U.UVehicle.MechFlags = MechEv_IDLE;
    p_mech->Owner = (s16)s;
    VNAV_unkn_func_207(p_mech);

    for (int k = 0; k < MECH_SKELETON_PARTS; k++) {
        const MechSkelRow &row = mech_skeleton[k];
        // The position is only a placeholder; the first place walk in the mech's turn sets the
        // real one.
        const s16 t = init_unkn1thing(&local_mats[mat], 0, EighthHeight(), 0, 64, 64, 64, row.Template);
        MechPart &part = unkn_mech_arr4[unkn_mech_var10];
        std::memset(&part, 0, sizeof(part));
        part.Thing = (u16)t;
        part.PoseSlot = row.PoseSlot;
        part.Drawn = row.Template != 0;
        part.Joint[0] = row.JointX * 4;
        // Joints are scaled by 4 and Y is negated, as the poses' Y is at load, so a joint of (-10,
        // 75, 10) becomes (-40, -300, 40).
        part.Joint[1] = -row.JointY * 4;
        part.Joint[2] = row.JointZ * 4;
        // The child list ends at the first -1. The pointers may name parts that later rounds have
        // yet to fill, which works because those records are filled in place and do not move.
        for (int c = 0; c < 4 && row.Child[c] >= 0; c++)
            part.Child[part.ChildCount++] = &unkn_mech_arr4[p + row.Child[c]];
        unkn_mech_var10++;
    }
    m.PartCount = MECH_SKELETON_PARTS;
    // Raised last, so mech_slot_of accepts the new slot only once its parts are complete.
    unkn_mech_var11++;
}

// Animation -------------------------------------------------------------------------------------------

void ASM_mech_unkn_func_05(u32 slot, u32 track, u32 anim)
{
    // Starts an animation at its first frame, or restarts it if it is already running. A request
    // out of range, or made without a loaded library, is ignored.
    if (!mech_block_ready() || !mech_dat_loaded || slot >= MECH_SLOTS || track >= MECH_TRACKS
        || anim >= MECH_ANIMS)
        return;
    Mech &m = unkn_mech_arr3[slot];
    const s32 f = unkn_mech_arr2[anim].FirstFrame;
    m.Anim[track] = (s32)anim;
    m.Frame[track] = f;
    // Counts down the turns left in the frame. mech_unkn_func_08 moves on in the turn after the
    // count has reached 0.
    m.FrameTurns[track] = unkn_mech_arr1[f].Turns;
    m.Pose[track] = unkn_mech_arr1[f].Pose;
    m.Active[track] = 1;
}

s32 mech_unkn_func_08(u32 slot)
{
    // Means that no pose was entered this turn, and matches no case in process_mech_unknown1.
    s32 entered = 0x7FFFFFFF;
    if (!mech_block_ready() || slot >= MECH_SLOTS)
        return entered;
    Mech &m = unkn_mech_arr3[slot];
    // Runs from the last track to the first, so when several enter a pose in one turn, track 0's
    // is the one returned.
    for (int t = MECH_TRACKS - 1; t >= 0; t--) {
        if (!m.Active[t])
            continue;
        if (m.FrameTurns[t] > 0) {
            m.FrameTurns[t]--;
            continue;
        }
        // Frames and animations were range-checked at load; the track's
        // own words are checked again as the library may have been
        // replaced.
        if ((u32)m.Frame[t] >= MECH_FRAMES || (u32)m.Anim[t] >= MECH_ANIMS) {
            m.Active[t] = 0;
            continue;
        }
        const s32 f = unkn_mech_arr1[m.Frame[t]].NextFrame;
        const MechAnim &a = unkn_mech_arr2[m.Anim[t]];
        // An animation that does not loop stops on its last frame instead of returning to the
        // first. The track keeps that frame's pose, and the zero count lets the easing complete it
        // at once.
        if ((u32)f >= MECH_FRAMES || (f == a.FirstFrame && a.Loop == 0)) {
            m.Active[t] = 0;
            m.FrameTurns[t] = 0;
            continue;
        }
        m.Frame[t] = f;
        m.FrameTurns[t] = unkn_mech_arr1[f].Turns;
        m.Pose[t] = unkn_mech_arr1[f].Pose;
        entered = m.Pose[t];
    }
    // Called even when no track is active, so that parts still reach the last pose.
    mech_unkn_func_19(slot);
    return entered;
}

// Turns each angle toward its target by the shorter way round a circle of 2048. From 100 to 2000
// the direct way is 1900 and the other is -148; over 4 turns that is a step of -37, giving 63. At
// exactly 1024 the two are equal and the direct way is kept.
void mech_unkn_func_20(const s32 *cur, const s32 *target, s32 turns, s32 *result)
{
    for (int k = 0; k < 3; k++) {
        s32 d = target[k] - cur[k];
        const s32 ad = d < 0 ? -d : d;
        const s32 e = (d > 0 ? -1 : d < 0 ? 1 : 0) * (2048 - ad);
        const s32 ae = e < 0 ? -e : e;
        if (ae < ad)
            d = e;
        // With no turns left the whole difference is applied at once.
        if (turns != 0)
            d /= turns;
        // The mask wraps both ends: 2040 plus 28 gives 20, and a negative sum comes back as a
        // positive angle.
        result[k] = (cur[k] + d) & 0x7FF;
    }
}

// Eases the parts toward the pose of track 0. Track 1 moves no part; it only runs its frames and
// can report a pose as entered.
void mech_unkn_func_19(u32 slot)
{
    if (!mech_block_ready() || slot >= MECH_SLOTS)
        return;
    const Mech &m = unkn_mech_arr3[slot];
    if ((u32)m.Pose[0] >= MECH_POSES)
        return;
    const MechPose &pose = unkn_mech_arr5[m.Pose[0]];
    const s32 t = m.FrameTurns[0];
    for (u32 k = 0; k < m.PartCount && m.FirstPart + k < MECH_PARTS_LIMIT; k++) {
        MechPart &part = unkn_mech_arr4[m.FirstPart + k];
        // A part the pose does not use keeps the angle and offset it has.
        if (part.PoseSlot >= MECH_POSE_SLOTS || pose.PartUsed[part.PoseSlot] == 0)
            continue;
        const MechPartPose &e = pose.Part[part.PoseSlot];
        const s32 target[3] = {e.AngleA, e.AngleB, e.AngleC};
        s32 out[3];
        mech_unkn_func_20(part.Angle, target, t, out);
        std::memcpy(part.Angle, out, sizeof(out));
        const s32 to[3] = {e.X, e.Y, e.Z};
        for (int j = 0; j < 3; j++) {
            s32 d = to[j] - part.Offset[j];
            // Dividing what remains by the turns that remain ends exactly on the target. A
            // distance of 100 with 3 turns left goes 33, then 67 / 2 = 33, then the last 34.
            if (t != 0)
                d /= t;
            part.Offset[j] += d;
        }
    }
}

void process_mech_unknown1(Thing *p_mech)
{
    // The fallback launch point is the mech's centre, its height in the
    // launch points' unit (the drawing unit, `Y` >> 5), which the rocket
    // divides by 8.
    mech_last_cor_x = p_mech->X >> 8;
    mech_last_cor_y = fine_to_eighths(thing_fine_y(p_mech)).raw();
    mech_last_cor_z = p_mech->Z >> 8;
    // The launch points start the mech's turn at its centre; its place walk
    // below moves them to the arm tips. Drawing leaves them alone, so a
    // mech's rockets start from the same points on every machine.
    mech_gameturn_reinit();
    const s32 slot = mech_slot_of(p_mech);
    if (slot >= 0) {
        Mech &m = unkn_mech_arr3[slot];
        const u16 mat = p_mech->U.UVehicle.MatrixIndex;
        // LocalMat and the skeleton matrices hold rows and columns the other way round;
        // mech_unkn_func_14 swaps them back for each part.
        if (mat < next_local_mat)
            matrix_transpose_cp(m.Matrix, &local_mats[mat].R[0][0]);
        const s32 e = mech_unkn_func_08((u32)slot);
        s16 &f = p_mech->U.UVehicle.MechFlags;
        // Entering one of these poses raises its event bit. Poses 6, 8 and 14 also end the idle
        // state, while pose 0 adds idle without clearing the others.
        switch (e) {
        case 0:
            f |= MechEv_IDLE;
            break;
        case 6:
            f = (s16)((f | MechEv_POSE6) & ~MechEv_IDLE);
            break;
        case 8:
            f = (s16)((f | MechEv_POSE8) & ~MechEv_IDLE);
            break;
        case 14:
            f = (s16)((f | MechEv_POSE14) & ~MechEv_IDLE);
            break;
        default:
            break;
        }
        // The parts and the rocket launch points follow the new pose in
        // every turn, whether or not the mech is seen.
        if (!(p_mech->Flag & TngF_Destroyed))
            mech_walk_from(p_mech, m, MECH_WALK_PLACE);
    }
    auto &v = p_mech->U.UVehicle;
    // PedWaitHealth holds the mech's health from its previous turn. Any change while it is on its
    // way to a place drops the path and moves it to the last-link state.
    if (p_mech->State == VehSt_GOTO_LOC && v.PedWaitHealth != p_mech->Health) {
        remove_path(p_mech);
        v.PathIndex = 0;
        p_mech->State = VehSt_ROUTE_LAST_LINK;
    }
    // Stored after the test above, which needs the old value.
    v.PedWaitHealth = p_mech->Health;
}

// All mechs share these points, so they hold the values of whichever mech had its turn last.
void mech_gameturn_reinit()
{
    mech_rocket1_launch_cor_x = mech_rocket2_launch_cor_x = mech_last_cor_x;
    mech_rocket1_launch_cor_y = mech_rocket2_launch_cor_y = mech_last_cor_y;
    mech_rocket1_launch_cor_z = mech_rocket2_launch_cor_z = mech_last_cor_z;
}

// Skeleton walk ---------------------------------------------------------------------------------------

void matrix_transpose_cp(s32 *dst, const s32 *src)
{
    // Source and destination must be different arrays; in place, elements would be overwritten
    // before they are read.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            dst[3 * r + c] = src[3 * c + r];
}

void mech_unkn_func_14(const s32 *mat, LocalMat *p_local) { matrix_transpose_cp(&p_local->R[0][0], mat); }

// Treats each vector as a row and multiplies it by the matrix. The result stays scaled by 16384,
// and the caller shifts it: 40 through a unit matrix gives 655360, and a shift of 14 gives 40.
// Lengths of 131072 and more no longer fit the result.
void mech_unkn_func_18(u32 count, const s32 *m, const s32 *in, s32 *out)
{
    for (u32 i = 0; i < count; i++) {
        const s64 x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
        out[3 * i] = (s32)(m[0] * x + m[3] * y + m[6] * z);
        out[3 * i + 1] = (s32)(m[1] * x + m[4] * y + m[7] * z);
        out[3 * i + 2] = (s32)(m[2] * x + m[5] * y + m[8] * z);
    }
}

// Turns the matrix about one of its own axes by mixing the two other rows, with 65536 as 1 for
// sine and cosine. A quarter turn about axis 0 puts the old row 2 into row 1 and the negated old
// row 1 into row 2.
void mech_unkn_func_12(s32 *mat, s32 *scratch, s32 sine, s32 cosine, u32 axis)
{
    (void)scratch;
    if (sine == -65536)
        sine = -65535;
    s32 *r0 = mat, *r1 = mat + 3, *r2 = mat + 6;
    s32 *a, *b;
    // Both new rows need both old ones, so they are built aside and copied afterwards.
    s32 na[3], nb[3];
    switch (axis) {
    case 0:
        a = r1, b = r2;
        for (int k = 0; k < 3; k++) {
            na[k] = mul16(r1[k], cosine) + mul16(r2[k], sine);
            nb[k] = mul16(r2[k], cosine) - mul16(r1[k], sine);
        }
        break;
    case 1:
        // The signs look swapped against the other cases because the cyclic pair for this axis is
        // row 2, then row 0.
        a = r0, b = r2;
        for (int k = 0; k < 3; k++) {
            na[k] = mul16(r0[k], cosine) - mul16(r2[k], sine);
            nb[k] = mul16(r0[k], sine) + mul16(r2[k], cosine);
        }
        break;
    default:
        a = r0, b = r1;
        for (int k = 0; k < 3; k++) {
            na[k] = mul16(r0[k], cosine) + mul16(r1[k], sine);
            nb[k] = mul16(r1[k], cosine) - mul16(r0[k], sine);
        }
        break;
    }
    std::memcpy(a, na, sizeof(na));
    std::memcpy(b, nb, sizeof(nb));
    // The shifts in mul16 cut off fractions, so the two mixed rows are brought back to unit
    // length.
    normalise_row(a);
    normalise_row(b);
}

// Removes the skew that repeated rounding leaves: it reads yaw and pitch from row 0 and roll from
// row 1, then builds a new matrix from those angles alone. Row 2 is not read, and comes out
// perpendicular to the others.
void mech_unkn_func_13(s32 *mat, s32 *scratch)
{
    (void)scratch;
    const s64 a = mat[0], b = mat[1], c = mat[2];
    // The length of row 0 in the XZ plane. When that row points straight up or down it is 0, the
    // yaw is taken as 0 and the roll carries the remaining turn.
    const s64 h = (s64)LqSqrLL((u64)(a * a + c * c));
    const s64 len = (s64)LqSqrLL((u64)(a * a + b * b + c * c));
    s32 cy, sy, cp, sp, cr, sr;
    angle_of(a, c, h, &cy, &sy);
    angle_of(h, b, len, &cp, &sp);
    // Row 1 with the yaw and pitch undone gives the roll.
    s32 x = mat[3], y = mat[4], z = mat[5];
    const s32 x1 = mul16(x, cy) + mul16(z, sy);
    const s32 z1 = mul16(z, cy) - mul16(x, sy);
    const s32 y2 = mul16(y, cp) - mul16(x1, sp);
    const s64 hr = (s64)LqSqrLL((u64)((s64)y2 * y2 + (s64)z1 * z1));
    angle_of(y2, z1, hr, &cr, &sr);
    // The identity turned by the roll, the pitch and the yaw.
    for (int r = 0; r < 3; r++) {
        // From here x, y and z hold row r of the unit matrix, no longer row 1 of the input.
        x = r == 0 ? MECH_UNIT : 0;
        y = r == 1 ? MECH_UNIT : 0;
        z = r == 2 ? MECH_UNIT : 0;
        const s32 ry = mul16(y, cr) - mul16(z, sr);
        const s32 rz = mul16(y, sr) + mul16(z, cr);
        const s32 px = mul16(x, cp) - mul16(ry, sp);
        const s32 py = mul16(ry, cp) + mul16(x, sp);
        mat[3 * r] = mul16(px, cy) - mul16(rz, sy);
        mat[3 * r + 1] = py;
        mat[3 * r + 2] = mul16(rz, cy) + mul16(px, sy);
    }
}

namespace {

void mech_walk(MechPart *p_part, const MechPoint &pos, const s32 *mat, int depth, u32 mode)
{
    // The skeleton is only three levels deep below its root; the limit ends the recursion if child
    // pointers ever formed a circle.
    if (p_part == nullptr || depth > MECH_SKELETON_PARTS)
        return;
    // The joint and the eased offset are turned by the parent's matrix, so a part's own angles
    // turn the part and its children about its position but do not move it.
    const s32 v[3] = {p_part->Joint[0] + p_part->Offset[0], p_part->Joint[1] + p_part->Offset[1],
        p_part->Joint[2] + p_part->Offset[2]};
    s32 w[3];
    mech_unkn_func_18(1, mat, v, w);
    // The part's offset from its joint, turned, in the walk's units (its
    // height in eighths, as the pose records keep it).
    const MechPoint q = {pos.x + (w[0] >> 14), pos.y + EighthHeight(w[1] >> 14), pos.z + (w[2] >> 14)};
    // Starts from the parent's orientation and adds the part's own turns about axes 0, 1 and 2, in
    // that order.
    std::memcpy(p_part->Matrix, mat, sizeof(p_part->Matrix));
    TqBool turned = false;
    s32 scratch[9];
    for (u32 k = 0; k < 3; k++) {
        const s32 ang = p_part->Angle[k];
        // A matrix with an empty row is left unturned, because normalising would give that row an
        // arbitrary direction.
        if (ang != 0 && !row_is_zero(p_part->Matrix) && !row_is_zero(p_part->Matrix + 3)
            && !row_is_zero(p_part->Matrix + 6)) {
            mech_unkn_func_12(p_part->Matrix, scratch, lq_sin(ang), lq_cos(ang), k);
            turned = true;
        }
    }
    // Skipped when no angle was applied, since the copied matrix has gathered no new rounding.
    if (turned)
        mech_unkn_func_13(p_part->Matrix, scratch);
    Thing *p_thing = part_thing(p_part);
    if (p_thing != nullptr) {
        const u16 mi = p_thing->U.UVehicle.MatrixIndex;
        if (mi < next_local_mat)
            mech_unkn_func_14(p_part->Matrix, &local_mats[mi]);
        if (mode & MECH_WALK_PLACE) {
            // A standing part holds map units in X and Z instead of fine units. init_mech_explode
            // relies on this when it converts them.
            p_thing->X = q.x;
            set_mech_part_eighths_y(p_thing, q.y);
            p_thing->Z = q.z;
        }
    }
    // Does not depend on the part's thing, so the launch points follow the pose even when the
    // thing is gone.
    if ((mode & MECH_WALK_PLACE) && p_part->PoseSlot == MECH_ROCKET1_SLOT) {
        mech_rocket1_launch_cor_x = q.x;
        mech_rocket1_launch_cor_y = q.y.raw();
        mech_rocket1_launch_cor_z = q.z;
    } else if ((mode & MECH_WALK_PLACE) && p_part->PoseSlot == MECH_ROCKET2_SLOT) {
        mech_rocket2_launch_cor_x = q.x;
        mech_rocket2_launch_cor_y = q.y.raw();
        mech_rocket2_launch_cor_z = q.z;
    }
    // X and Z are passed relative to the engine's centre, while the height is passed as it is.
    if ((mode & MECH_WALK_DRAW) && p_thing != nullptr && p_part->Drawn == 1 && p_thing->U.UVehicle.ObjectIndex > 0)
        thing_draw_hooks.draw_rot_object(q.x - engn_xc, q.y, q.z - engn_zc,
            (u16)p_thing->U.UVehicle.ObjectIndex, p_thing);
    for (int c = 0; c < p_part->ChildCount && c < 4; c++)
        mech_walk(p_part->Child[c], q, p_part->Matrix, depth + 1, mode);
}

// The skeleton hangs from a point above the mech.
void mech_walk_from(const Thing *p_mech, const Mech &m, u32 mode)
{
    const MechPoint pos = {p_mech->X >> 8, fine_to_eighths(thing_fine_y(p_mech)) + EighthHeight(MECH_DRAW_Y_RAISE),
        p_mech->Z >> 8};
    mech_walk(m.RootPart, pos, m.Matrix, 0, mode);
}

} // namespace

// Places and draws in one pass from any node, so unlike mech_unkn_func_03 it moves part things and
// launch points.
void mech_unkn_func_11(MechPart *p_part, const MechPoint &pos, const s32 *mat)
{
    mech_walk(p_part, pos, mat, 0, MECH_WALK_PLACE | MECH_WALK_DRAW);
}

void mech_unkn_func_03(Thing *p_mech)
{
    const s32 slot = mech_slot_of(p_mech);
    if (slot < 0)
        return;
    // The parts and launch points were placed in the mech's turn: drawing
    // changes no game state, so that machines whose views differ keep
    // computing the same turns.
    mech_walk_from(p_mech, unkn_mech_arr3[slot], MECH_WALK_DRAW);
}

// Explosion -------------------------------------------------------------------------------------------

void init_mech_explode(Thing *p_mech)
{
    if (p_mech->Type != TT_VEHICLE || p_mech->SubType != SubTT_VEH_MECH)
        return;
    const VehicleHooks &h = vehicle_hooks;
    // Kept apart from the thing, because the parts are thrown outward from this point after the
    // mech has been removed.
    const s32 cx = p_mech->X, cz = p_mech->Z;
    auto &v = p_mech->U.UVehicle;
    for (s32 k = 0; v.PassengerHead != 0; k++) {
        const s16 i = v.PassengerHead;
        if (k >= MECH_EXPLODE_PASSENGERS || i <= 0 || i >= THINGS_LIMIT) {
            LqErrorLog("KRVN: %s: Mech Thing(%hd) passenger %hd after %d is no thing; chain cut\n", __func__,
                p_mech->SelfIndex, i, (int)k);
            v.PassengerHead = 0;
            break;
        }
        Thing *p_person = &things[i];
        // The head moves to the next passenger before the person is changed, so the rest of the
        // chain stays reachable whatever the calls below do to this one.
        v.PassengerHead = p_person->U.UPerson.LinkPassenger;
        // The person has to stop counting as a passenger before going back onto the map and dying
        // there.
        p_person->Flag &= ~(0x2000000u | TngF_InVehicle);
        add_node_thing(i);
        set_person_dead(p_person, 12);
    }
    h.bang_new4(p_mech->X, thing_fine_y(p_mech), p_mech->Z, 10);
    h.bang_new4(p_mech->X, thing_fine_y(p_mech), p_mech->Z, 115);
    h.bang_new4(p_mech->X, thing_fine_y(p_mech), p_mech->Z, 45);
    // A tile is 256 map units, or 65536 fine units: X of 0x30000 is tile 3.
    h.quick_crater(p_mech->X >> 16, p_mech->Z >> 16, 2);
    p_mech->Flag = TngF_Destroyed;
    p_mech->State = VehSt_WRECKED;
    // The freed slot's path records go back to the pool with it.
    path_free_linked_list(v.PathIndex);
    v.PathIndex = 0;
    remove_thing(p_mech->SelfIndex);
    delete_node(p_mech);
    // Every part of every mech falls; the skeletons forget them, so that a
    // living mech's walk neither places nor draws things freed and reused.
    // A part already falling from an earlier break-up holds fine units and
    // its own flight: it falls on as it was.
    for_each_used_thing([cx, cz](s16 i) {
        Thing *p = &things[i];
        if (p->Type != TT_UNKN35 || p->State == VehSt_WRECKED)
            return true;
        p->State = VehSt_WRECKED;
        p->Flag |= TngF_Destroyed;
        p->VY = 1000;
        // Placed by the skeleton walk, a part holds map X and Z and its
        // height in the drawing unit, eighths of a map unit (`Thing.Y` >> 5):
        // each into the fine unit of a thing kept x8.
        p->X *= 256;
        set_thing_fine_y(p, eighths_to_fine(mech_part_eighths_y(p)));
        p->Z *= 256;
        // Flies away from the explosion at a sixteenth of the distance. The conversion above must
        // come first, since cx and cz are in fine units: a part 4 map units away is 1024 off and
        // gets 64.
        p->VX = (p->X - cx) >> 4;
        p->VZ = (p->Z - cz) >> 4;
        // The part joins the map only now, when X and Z are in the units that other things use.
        add_node_thing(i);
        return true;
    });
    // The counts are not lowered, so the slots of a destroyed mech are not used again until the
    // counts are reset.
    if (mech_block_ready())
        for (u32 k = 0; k < unkn_mech_var10 && k < MECH_PARTS_LIMIT; k++)
            unkn_mech_arr4[k].Thing = 0;
}
