// Intelligent doors: a door thing made the first time a person walks into a
// door face, sliding the face's texture open and shut and freed once shut;
// and the dome and building-lock commands of level scripts.
#include "door.h"

#include <cstring>

#include "building.h"
#include "engine_records.h"
#include "lqlog.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "person_move.h"
#include "sound.h"

const DoorAnim door_anim_page[DOOR_ANIM_TYPES] = {
    {2, 0, 32, 32, 32, 5},
};

const DoorHooks door_hooks_default = {
    play_dist_ssample,
    check_for_people,
};
// Calls here go through this copy, so either function can be replaced while door_hooks_default
// keeps the pair to restore.
DoorHooks door_hooks = door_hooks_default;

namespace {

// Faces whose bad door data was logged, one bit per face word: a person
// pushing at a broken door every turn gets one line.
u8 door_face_warned[65536 / 8];

// True the first time a face is asked about since the level started.
TqBool door_face_first_warning(s32 face)
{
    // The cast folds negative faces into the table: -12 becomes 65524, which is byte 8190, bit 4.
    const u16 bit = (u16)face;
    u8 &cell = door_face_warned[bit >> 3];
    const u8 mask = (u8)(1u << (bit & 7));
    if (cell & mask)
        return false;
    cell |= mask;
    return true;
}

// The quad face of a door face index, null outside the faces in use.
ObjectFace4 *door_quad(s32 face)
{
    // The sign is tested before the cast to u32, and the index must lie below both the count in
    // use and the table's limit.
    if (face <= 0 || face >= next_object_face4 || game_object_faces4 == nullptr
        || (u32)face >= game_object_faces4_limit)
        return nullptr;
    return &game_object_faces4[face];
}

// The live door thing of a face index, null for any other simple thing.
SimpleThing *live_door(s16 door, s32 face)
{
    // Simple things have negative indices, from -1 down to -STHINGS_LIMIT; 0 means none.
    if (door >= 0 || door < -STHINGS_LIMIT)
        return nullptr;
    SimpleThing *p = &sthings[door];
    // The record must name the face in return. A slot that was freed and reused for another door
    // or another kind of thing fails here.
    if (p->Type != TT_INTELLIG_DOOR || p->MapwhoPrev != face)
        return nullptr;
    return p;
}

void door_sample(SimpleThing *p_door, s16 sample)
{
    door_hooks.play_dist_ssample(p_door, sample, 127, 64, 100, 0, 1);
}

// The building owning the collision-vector entry the move met, 0 none.
s16 door_owner_building(void)
{
    if (game_col_vects_list == nullptr || word_1AA390 <= 0 || (u32)word_1AA390 >= game_col_vects_list_limit)
        return 0;
    const s16 owner = game_col_vects_list[word_1AA390].Owner;
    return get_thing_safe(owner, TT_BUILDING) != nullptr ? owner : 0;
}

// The face lets go of the door before the record is freed; otherwise it would go on naming a dead
// slot. With the link at 0, the next push makes a new door.
void shut(SimpleThing *p_door)
{
    ObjectFace4 *p_face = door_quad(door_face(p_door));
    if (p_face != nullptr)
        set_face_door_thing(p_face, 0);
    remove_sthing(p_door->SelfIndex);
}

} // namespace

void door_reset_warnings() { std::memset(door_face_warned, 0, sizeof(door_face_warned)); }

// The face's Dim word holds the index of its door thing, 0 for none. Negative indices survive the
// trip through u16: -3 is kept as 65533 and read back as -3.
s16 face_door_thing(const ObjectFace4 *p_face) { return (s16)p_face->Dim; }
void set_face_door_thing(ObjectFace4 *p_face, s16 door) { p_face->Dim = (u16)door; }

// Answers 1 only when the face already has a live door that is passable. The first push makes the
// door and gets 0; later pushes mark it touched and get 0 until process_intelligent_door has
// opened it.
s32 create_intelligent_door(s16 vect)
{
    const s16 building = door_owner_building();
    // Tested before the door is looked up, so a locked building also stops people at a door that
    // already stands open, and their push does not mark it touched.
    if (building != 0 && (things[building].Flag & BldF_Locked))
        return 0;
    if (game_col_vects == nullptr || vect <= 0 || (u32)vect >= game_col_vects_limit)
        return 0;
    const ColVect *p_vect = &game_col_vects[vect];
    // Door vectors store the face negated: -12 means quad 12. A zero or positive Face gives an
    // index that door_quad rejects.
    const s32 face = -p_vect->Face;
    ObjectFace4 *p_face = door_quad(face);
    if (p_face == nullptr) {
        if (door_face_first_warning(p_vect->Face))
            LqWarnLog("KRVN: %s: Door vector %d names face %d, which is no quad in use; nothing opens\n", __func__,
                (int)vect, (int)p_vect->Face);
        return 0;
    }
    const s16 known = face_door_thing(p_face);
    if (known != 0) {
        SimpleThing *p_door = live_door(known, face);
        if (p_door != nullptr) {
            p_door->Flag |= DOOR_TOUCHED;
            return (p_door->Flag & DOOR_PASSABLE) ? 1 : 0;
        }
        LqWarnLog("KRVN: %s: Door face %d names door thing %d, which is no door of it; a new one is made\n",
            __func__, (int)face, (int)known);
        set_face_door_thing(p_face, 0);
    }
    // Leaves the remaining simple things to other users. Nothing has been changed yet, so a later
    // push simply tries again.
    if (sthings_used > DOOR_STHINGS_MAX)
        return 0;
    const s16 idx = get_new_sthing();
    if (idx == 0)
        return 0;
    SimpleThing *p_door = &sthings[idx];
    clear_sthing_record(p_door);
    p_door->SelfIndex = idx;
    // The sum of the ends times 128 is the midpoint times 256: ends 1000 and 1064 give 264192,
    // which is 1032 * 256.
    p_door->X = ((s32)p_vect->X1 + p_vect->X2) * 128;
    // The vector's heights are in eighths of the ground's altitude unit;
    // the door stands at their middle in the fine height of the people who
    // walk through it (altitude x 256), as `check_for_people` compares.
    set_thing_fine_y(p_door, FineHeight(((s32)p_vect->Y1 + p_vect->Y2) * 16));
    p_door->Z = ((s32)p_vect->Z1 + p_vect->Z2) * 128;
    p_door->Frame = 0;
    p_door->StartFrame = 0;
    p_door->MapwhoNext = 0;
    p_door->Type = TT_INTELLIG_DOOR;
    p_door->SubType = 0;
    p_door->Flag = 0;
    p_door->Timer1 = 0;
    door_face(p_door) = (s16)face;
    p_door->State = DOOR_OPENING;
    // Closes the link in both directions; live_door accepts the door only if face and record name
    // each other.
    set_face_door_thing(p_face, idx);
    door_sample(p_door, SMP_DOOR_OPEN);
    return 0;
}

void apply_texture_to_face(s32 step, s32 type, s32 face)
{
    const ObjectFace4 *p_face = door_quad(face);
    if (p_face == nullptr || type < 0 || type >= DOOR_ANIM_TYPES)
        return;
    if (game_textures == nullptr || p_face->Texture >= game_textures_limit) {
        // The negated face picks the same bit that create_intelligent_door uses for this face, so
        // the two warnings share one line per level.
        if (door_face_first_warning(-face))
            LqWarnLog("KRVN: %s: Door face %d has texture %d outside the %u loaded; not animated\n", __func__,
                (int)face, (int)p_face->Texture, (unsigned)game_textures_limit);
        return;
    }
    const DoorAnim &r = door_anim_page[type];
    // The texture record itself is rewritten, so any other face with the same Texture index shows
    // the door's frame as well.
    FloorTexture *p_tex = &game_textures[p_face->Texture];
    const u8 u = (u8)(r.U + step * r.Width);
    p_tex->Page = r.Page;
    p_tex->U0 = u, p_tex->V0 = (u8)(r.V + r.Height);
    p_tex->U1 = u, p_tex->V1 = r.V;
    p_tex->U2 = (u8)(u + r.Width), p_tex->V2 = (u8)(r.V + r.Height);
    p_tex->U3 = (u8)(u + r.Width), p_tex->V3 = r.V;
}

void process_intelligent_door(SimpleThing *p_door)
{
    const s32 type = p_door->StartFrame < DOOR_ANIM_TYPES ? p_door->StartFrame : 0;
    const DoorAnim &r = door_anim_page[type];
    // Only a closing door gets past these tests. It turns back from its present Frame, not from
    // the start, and the switch below already takes the first opening step in this same call.
    if ((p_door->Flag & DOOR_TOUCHED) && p_door->State != DOOR_OPENING && p_door->State != DOOR_OPEN) {
        p_door->State = DOOR_OPENING;
        p_door->Flag &= ~DOOR_TOUCHED;
    }
    switch (p_door->State) {
    case DOOR_OPENING: {
        p_door->Flag &= ~DOOR_TOUCHED;
        // With 5 steps, a new door shows frames 1 to 4 in four calls; the fifth finds step 5,
        // leaves Frame at 4 and opens the way.
        const s32 step = p_door->Frame + 1;
        if (step < r.Steps) {
            p_door->Frame = (u16)step;
            apply_texture_to_face(step, type, door_face(p_door));
        } else {
            p_door->State = DOOR_OPEN;
            p_door->Timer1 = DOOR_OPEN_TURNS;
            p_door->Flag |= DOOR_PASSABLE;
        }
        break;
    }
    case DOOR_OPEN:
        p_door->Flag &= ~DOOR_TOUCHED;
        if (p_door->Timer1 != 0) {
            p_door->Timer1--;
            break;
        }
        // Reached once the timer is at 0, and repeated each turn while somebody is near, so the
        // door does not start to close on a person.
        if (door_hooks.check_for_people(p_door->X, thing_fine_y(p_door), p_door->Z, DOOR_NEAR) == 0) {
            p_door->State = DOOR_CLOSING;
            door_sample(p_door, SMP_DOOR_CLOSE);
        }
        break;
    case DOOR_CLOSING:
        // From 4 the frames go 3, 2, 1, 0; one more step wraps to 65535, which is not below Steps,
        // and the door is freed.
        p_door->Frame = (u16)(p_door->Frame - 1);
        if (p_door->Frame < r.Steps) {
            apply_texture_to_face(p_door->Frame, type, door_face(p_door));
            break;
        }
        shut(p_door);
        break;
    default:
        break;
    }
}

// --- Domes and locks.

s32 person_open_dome(Thing *p_person, s16 building)
{
    p_person->State = NONE_STATE;
    Thing *p_bld = get_thing_safe(building, TT_BUILDING);
    if (p_bld == nullptr || !building_can_transform_open(building))
        return StCh_UNATTAIN;
    // Only a request is recorded here; StCh_ACCEPTED does not mean that the dome has opened.
    if (p_bld->SubType == SubTT_BLD_DOME)
        p_bld->Flag |= BldF_DomeOpenReq;
    return StCh_ACCEPTED;
}

s32 person_close_dome(Thing *p_person, s16 building)
{
    p_person->State = NONE_STATE;
    Thing *p_bld = get_thing_safe(building, TT_BUILDING);
    if (p_bld == nullptr || !building_can_transform_open(building))
        return StCh_UNATTAIN;
    p_bld->Flag |= BldF_DomeCloseReq;
    return StCh_ACCEPTED;
}

s32 person_lock_building(Thing *p_person, s16 building)
{
    p_person->State = NONE_STATE;
    Thing *p_bld = get_thing_safe(building, TT_BUILDING);
    if (p_bld == nullptr)
        return StCh_UNATTAIN;
    // create_intelligent_door reads this flag at every push. A door already open still runs its
    // timer and closes as usual.
    p_bld->Flag |= BldF_Locked;
    return StCh_ACCEPTED;
}

s32 person_unlock_building(Thing *p_person, s16 building)
{
    p_person->State = NONE_STATE;
    Thing *p_bld = get_thing_safe(building, TT_BUILDING);
    if (p_bld == nullptr)
        return StCh_UNATTAIN;
    p_bld->Flag &= ~BldF_Locked;
    return StCh_ACCEPTED;
}
