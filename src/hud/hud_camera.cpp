// The mission view's camera tracking and the overlay drawn at world points.
#include "hud_camera.h"

#include <cstddef>

#include "camera_height.h"
#include "control.h"
#include "engincam.h"
#include "engine_records.h"
#include "game.h"
#include "game_sprts.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqdraw.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "renderer.h"
#include "thing.h"
#include "vehicle.h"

s8 bul_starts[BUL_STARTS_COUNT][2];

// Records of the animation tables as they lie in the loaded files
// (little-endian): a frame names its first element; an element its sprite
// (a byte offset into the sprite table), its offset in half pixels, its
// flags and the next element of the frame (0 ends the chain).
enum AnimRecordLayout : u32 {
    ANIM_FRAME_SIZE = 8,
    ANIM_FRAME_FIRST_ELEMENT = 0,
    ANIM_ELEMENT_SIZE = 10,
    ANIM_ELEMENT_SPRITE = 0,
    ANIM_ELEMENT_X = 2,
    ANIM_ELEMENT_Y = 4,
    ANIM_ELEMENT_FLAGS = 6,
    ANIM_ELEMENT_NEXT = 8,
    SPRITE_RECORD_SIZE = 6,
    SPRITE_RECORD_WIDTH = 4,
    SPRITE_RECORD_HEIGHT = 5,
};

// Element flags: the draw flags, the version slot and number. The muzzle
// is the element in version slot 4 showing version 2.
enum AnimElementFlags : u16 {
    AEF_DRAW_FLAGS = 0x0007,
    AEF_SLOT_MASK = 0x01F0,
    AEF_SLOT_MUZZLE = 0x0040,
    AEF_VERSION_MASK = 0xFE00,
    AEF_VERSION_MUZZLE = 0x0400,
};

// Camera move: no move within this distance; the step is an eighth of the
// distance, kept within these bounds.
enum CameraMove : s32 {
    CAM_MOVE_DEAD_ZONE = 16,
    CAM_STEP_MIN = 5,
    CAM_STEP_MAX = 512,
};
// Camera turn: the yaw keeps 2048 steps of 32 units each.
#define CAM_YAW_UNITS_PER_STEP 32
#define CAM_YAW_MASK 0xFFE0
#define CAM_HALF_TURN 1024

// The command line's recording mode while a recording is played back.
#define PKTREC_MODE_PLAYBACK 2

// Corner bracket arms, in pixels, in the low-resolution mode and otherwise.
#define CORNER_ARM_LOW_RES 4
#define CORNER_ARM 8

// --- The loaded animation tables, read through checks.

struct AnimElement {
    u16 Sprite;
    s16 X, Y;
    u16 Flags;
    u16 Next;
};

static u32 anim_start_count()
{
    if (nstart_ani == nullptr || nstart_ani_end <= nstart_ani)
        return 0;
    return (u32)((nstart_ani_end - nstart_ani) / 2);
}
static u32 anim_frame_count()
{
    if (frame == nullptr || frame_end <= frame)
        return 0;
    return (u32)((frame_end - frame) / ANIM_FRAME_SIZE);
}
static u32 anim_element_count()
{
    if (melement_ani == nullptr || mele_ani_end <= melement_ani)
        return 0;
    return (u32)((mele_ani_end - melement_ani) / ANIM_ELEMENT_SIZE);
}

static AnimElement anim_element(u32 idx)
{
    const u8 *p = melement_ani + (size_t)idx * ANIM_ELEMENT_SIZE;
    return AnimElement{lword(p + ANIM_ELEMENT_SPRITE), (s16)lword(p + ANIM_ELEMENT_X), (s16)lword(p + ANIM_ELEMENT_Y),
        lword(p + ANIM_ELEMENT_FLAGS), lword(p + ANIM_ELEMENT_NEXT)};
}

// The raw sprite record at a byte offset of the multicolour sprite table;
// null for offset 0 (no sprite) and for one that is not a whole record
// inside the table.
static const u8 *m_sprite_record(u16 offset)
{
    if (offset == 0 || m_sprites == nullptr || m_sprites_end <= m_sprites || offset % SPRITE_RECORD_SIZE != 0)
        return nullptr;
    if ((size_t)offset + SPRITE_RECORD_SIZE > (size_t)(m_sprites_end - m_sprites))
        return nullptr;
    return m_sprites + offset;
}

// Walks the elements of a frame, calling visit for each; stops at the end of
// the chain, at an element outside the table, or after as many steps as the
// table has elements (a ring). False when the walk was cut short.
template <typename Visit>
static bool walk_frame_elements(u32 frame_idx, Visit visit)
{
    const u32 elements = anim_element_count();
    if (frame_idx >= anim_frame_count())
        return false;
    u32 idx = lword(frame + (size_t)frame_idx * ANIM_FRAME_SIZE + ANIM_FRAME_FIRST_ELEMENT);
    for (u32 steps = 0; idx != 0; steps++) {
        if (idx >= elements || steps >= elements)
            return false;
        const AnimElement el = anim_element(idx);
        visit(el);
        idx = el.Next;
    }
    return true;
}

// --- Camera tracking.

// A followed height in altitude units, divided towards zero as the tracking
// always took it.
static AltHeight tracked_alt(FineHeight y) { return AltHeight(y.raw() / 256); }

// The followed thing's position in map units, when the index names a slot.
static bool tracked_thing_point(s16 tng, s32 *x, AltHeight *y, s32 *z)
{
    if (tng > 0 && tng < THINGS_LIMIT) {
        const Thing *p = &things[tng];
        *x = p->X / 256, *y = tracked_alt(thing_height_fine(p)), *z = p->Z / 256;
        return true;
    }
    if (tng < 0 && tng >= -STHINGS_LIMIT) {
        const SimpleThing *p = &sthings[tng];
        *x = p->X / 256, *y = tracked_alt(thing_fine_y(p)), *z = p->Z / 256;
        return true;
    }
    return false;
}

void move_camera(s32 x, AltHeight y, s32 z)
{
    if (ingame.TrackThing != 0)
        tracked_thing_point(ingame.TrackThing, &x, &y, &z);
    const s32 dx = x - engn_xc, dy = (y - camera_alt()).raw(), dz = z - engn_zc;
    const u32 ax = (u32)(dx < 0 ? -dx : dx), ay = (u32)(dy < 0 ? -dy : dy), az = (u32)(dz < 0 ? -dz : dz);
    const s32 dist = (s32)LqSqrL(ax * ax + ay * ay + az * az);
    if (dist <= CAM_MOVE_DEAD_ZONE)
        return;
    s32 step = dist / 8;
    if (step < CAM_STEP_MIN)
        step = CAM_STEP_MIN;
    if (step > CAM_STEP_MAX)
        step = CAM_STEP_MAX;
    engn_xc += dx * step / dist;
    set_camera_alt(camera_alt() + AltHeight(dy * step / dist));
    engn_zc += dz * step / dist;
}

void track_player(s16 thing)
{
    // A replay steers the view by its own input: the followed point starts
    // at the camera. The followed thing stays as the world left it.
    if (pktrec_mode == PKTREC_MODE_PLAYBACK) {
        ingame.TrackX = (s16)engn_xc;
        ingame.TrackZ = (s16)engn_zc;
    }
    const Thing *p_thing = thing_in_pool(thing);
    if (p_thing == nullptr)
        return;
    AltHeight y = tracked_alt(thing_fine_y(p_thing));
    // A passenger is followed through its vehicle, whose height is read in
    // whichever unit the vehicle keeps it now.
    if (p_thing->Flag & (PF_SUSPENDED | PF_IN_VEHICLE)) {
        const s16 veh = p_thing->U.UPerson.Vehicle;
        if (veh > 0 && veh < THINGS_LIMIT) {
            p_thing = &things[veh];
            y = tracked_alt(vehicle_fine_y(p_thing));
        }
    }
    ingame.TrackX = (s16)(p_thing->X / 256);
    ingame.TrackZ = (s16)(p_thing->Z / 256);
    move_camera(ingame.TrackX, y, ingame.TrackZ);
}

void track_angle(void)
{
    const s32 d = (s32)ingame.TrackAngle - engn_cam_yaw / CAM_YAW_UNITS_PER_STEP;
    if (d == 0)
        return;
    const s32 step = ingame.TrackAngleSpeed;
    s32 turn;
    if (d < -CAM_HALF_TURN)
        turn = 1;
    else if (d > CAM_HALF_TURN)
        turn = -1;
    else if ((d < 0 ? -d : d) < step / 16) {
        engn_cam_yaw = (s32)ingame.TrackAngle * CAM_YAW_UNITS_PER_STEP;
        turn = 0;
    } else
        turn = (d > 0) ? 1 : -1;
    engn_cam_yaw = (engn_cam_yaw + turn * step) & CAM_YAW_MASK;
}

AltHeight track_y(AltHeight target)
{
    // Divided towards zero: the camera stops within 7 of the ground both
    // ways, never creeping a unit a turn down to it while it stops short of
    // rising ground.
    set_camera_alt(camera_alt() + (target - camera_alt()) / 8);
    return camera_alt();
}

// --- Muzzle offsets.

void calc_bul_offsets(void)
{
    const u32 starts = anim_start_count();
    u32 broken = 0, first_broken = 0;
    for (u32 n = 1; n + 1 < starts && n < BUL_STARTS_COUNT; n++) {
        s8 *entry = bul_starts[n];
        entry[0] = entry[1] = 0;
        const u16 first_frame = lword(nstart_ani + 2 * (size_t)n);
        const bool whole = walk_frame_elements(first_frame, [entry](const AnimElement &el) {
            const u8 *spr = m_sprite_record(el.Sprite);
            if (spr == nullptr || (el.Flags & AEF_SLOT_MASK) != AEF_SLOT_MUZZLE ||
                (el.Flags & AEF_VERSION_MASK) != AEF_VERSION_MUZZLE)
                return;
            entry[0] = (s8)(el.X + spr[SPRITE_RECORD_WIDTH]);
            entry[1] = (s8)(el.Y + spr[SPRITE_RECORD_HEIGHT]);
        });
        if (!whole && broken++ == 0)
            first_broken = n;
        if (entry[0] == 0 && entry[1] == 0)
            entry[1] = BUL_START_NONE_Y;
    }
    if (broken != 0)
        LqErrorLog("KRVN: %s: %u animations of \"%s\" have a first frame outside \"%s\" or an element chain that "
                   "leaves \"%s\" or does not end, the first %u; their walks were cut short\n",
            __func__, (unsigned)broken, "data/nsta-0.ani", "data/nfra-0.ani", "data/mele-0.ani",
            (unsigned)first_broken);
}

// --- Overlay drawing.

// The screen point of a point given relative to the camera across the map and
// at its own height in eighths (the projection takes the camera's off).
static EnginePoint project(s32 x, s32 y, s32 z)
{
    EnginePoint p{};
    p.X3d = x;
    p.Y3d = y;
    p.Z3d = z;
    p.Flags = 0;
    transform_point(&p);
    return p;
}

static EnginePoint project_world(s32 x, EighthHeight y, s32 z)
{
    return project(x - engn_xc, y.raw(), z - engn_zc);
}

void func_6fd1c(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, u8 colour)
{
    const EnginePoint a = project_world(x1, y1, z1), b = project_world(x2, y2, z2);
    LqDrawLine(a.X, a.Y, b.X, b.Y, colour);
}

void func_702c0(s32 x, EighthHeight y, s32 z, s32 w, s32 d, u8 colour)
{
    const EnginePoint c[4] = {project_world(x - w, y, z - d), project_world(x + w, y, z - d),
        project_world(x + w, y, z + d), project_world(x - w, y, z + d)};
    for (s32 i = 0; i < 4; i++)
        LqDrawLine(c[i].X, c[i].Y, c[(i + 1) % 4].X, c[(i + 1) % 4].Y, colour);
}

void draw_3d_map_corn_square(s32 x, EighthHeight y, s32 z, s32 w, s32 h, u8 colour)
{
    const EnginePoint p = project_world(x, y, z);
    const s32 arm = (lqDisplay.ScreenMode == 1) ? CORNER_ARM_LOW_RES : CORNER_ARM;
    for (s32 sx = -1; sx <= 1; sx += 2) {
        for (s32 sy = -1; sy <= 1; sy += 2) {
            const s32 cx = p.X + sx * w, cy = p.Y + sy * h;
            LqDrawLine(cx, cy, cx - sx * arm, cy, colour);
            LqDrawLine(cx, cy, cx, cy - sy * arm, colour);
        }
    }
}

void func_70a88(s32 *x, s32 *y, s32 z, u16 frame_idx, u8 colour)
{
    const EnginePoint p = project(*x - engn_xc, alt_to_eighths(AltHeight(*y)).raw(), z - engn_zc);
    *x = p.X;
    *y = p.Y;
    const TqSpriteSet *set = m_sprites_set();
    walk_frame_elements(frame_idx, [&](const AnimElement &el) {
        if (m_sprite_record(el.Sprite) == nullptr || (el.Flags >> 8) > 1)
            return;
        const TqSprite *spr = sprite_set_entry(set, el.Sprite / SPRITE_RECORD_SIZE);
        if (spr == nullptr)
            return;
        lqDisplay.DrawFlags = el.Flags & AEF_DRAW_FLAGS;
        const s32 dx = p.X + (el.X >> 1), dy = p.Y + (el.Y >> 1);
        if (colour != 0)
            LqSpriteDrawOneColour(dx, dy, spr, colour);
        else
            LqSpriteDraw(dx, dy, spr);
    });
    lqDisplay.DrawFlags = 0;
}

// --- The face watch.

static bool face_watch_on;
static u16 face_watch_word;

static_assert(offsetof(ObjectFace4, PointNo) == 0 && sizeof(ObjectFace4::PointNo[0]) == 2,
    "the watched word is the third point of the face");

// The watched word, when the map has the face.
static bool face_watch_read(u16 *word)
{
    if (game_object_faces4 == nullptr || FACE_WATCH_FACE4 >= next_object_face4 ||
        FACE_WATCH_FACE4 >= game_object_faces4_limit)
        return false;
    // The word at byte 4 of the face record.
    *word = game_object_faces4[FACE_WATCH_FACE4].PointNo[2];
    return true;
}

s32 ASM_sub_73C64(const char *name, u8 arm)
{
    (void)name;
    u16 word;
    if (arm) {
        face_watch_on = face_watch_read(&word);
        face_watch_word = face_watch_on ? word : 0;
        return 0;
    }
    if (!face_watch_on || !face_watch_read(&word) || word == face_watch_word)
        return 0;
    face_watch_word = word;
    return 1;
}

s32 sub_73C64(u8 arm)
{
    return ASM_sub_73C64(__func__, arm);
}
