// Things from stored records: the older 216-byte thing record of early level
// files, and the map file's simple things and buildings made live.
#include <cstring>

#include "thing_clone.h"
#include "building.h"
#include "engine_records.h"
#include "lqlog.h"
#include "lvfiles_map.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "statics.h"
#include "thing.h"

namespace {

// One field moved from the older record: new offset, old offset, width in
// the new record and width in the old one (a narrower old field is widened
// without sign).
struct OldFieldMove {
    // Offsets are bytes, which is enough for records up to 256 bytes long. Both are counted from
    // the start of their record.
    u8 NewOff;
    u8 OldOff;
    u8 Width;
    u8 OldWidth;
};

constexpr OldFieldMove mv(u8 new_off, u8 old_off, u8 width) { return OldFieldMove{new_off, old_off, width, width}; }
constexpr OldFieldMove mv_widen(u8 new_off, u8 old_off, u8 width, u8 old_width)
{
    return OldFieldMove{new_off, old_off, width, old_width};
}

// Upper bound for what the old offsets may reach; moves_fit holds the tables to it at compile
// time.
constexpr u32 OLD_THING_SIZE = 216;

// Every kind: bytes 0 to 43 in place, except the words at 18 and 22.
constexpr OldFieldMove old_common_moves[] = {
    mv(0, 0, 2), mv(2, 2, 2), mv(4, 4, 2), mv(6, 6, 2), mv(8, 8, 1), mv(9, 9, 1), mv(10, 10, 2),
    mv(12, 12, 4), mv(16, 16, 2), mv(20, 20, 2), mv(24, 24, 4), mv(28, 28, 4), mv(32, 32, 4),
    mv(36, 36, 2), mv(38, 38, 2), mv(40, 40, 2), mv(42, 42, 2),
    mv(18, 70, 2),   // SameGroupNext
    mv(22, 50, 2),   // SelfIndex
    mv(44, 52, 4), mv(48, 56, 4), mv(52, 60, 4), // VX, VY, VZ
    mv(56, 76, 2),   // Speed
    mv(58, 78, 2),   // Health
    mv(60, 100, 2),  // Owner
    mv(62, 111, 1),  // PathOffset
    mv(63, 162, 1),  // SubState
    mv(72, 194, 2),  // GotoThingIndex
};

// Applied on top of the common moves. New bytes with no entry here, such as 116, keep the zero
// from the initial clear, and refresh_old_thing_format relies on that.
constexpr OldFieldMove old_person_moves[] = {
    mv(76, 114, 2), mv(78, 128, 2), mv(80, 86, 1), mv(81, 75, 1), mv(82, 92, 2), mv(84, 94, 2),
    mv(86, 134, 1), mv(87, 74, 1), mv(88, 106, 2), mv(90, 110, 1), mv(91, 163, 1), mv(92, 140, 1),
    mv(93, 141, 1), mv(94, 142, 2), mv(96, 144, 2), mv(98, 146, 2), mv(100, 148, 2), mv(102, 96, 2),
    mv(104, 44, 2), mv(106, 46, 2), mv(108, 48, 1), mv(109, 49, 1), mv(110, 158, 2),
    mv(121, 185, 1), mv(122, 186, 1), mv(123, 187, 1), mv(124, 188, 1), mv(125, 189, 1),
    mv(126, 190, 2), mv(130, 132, 2), mv(140, 166, 2), mv(144, 116, 2), mv(148, 176, 2), mv(150, 178, 2),
    mv(152, 192, 1),
    mv(153, 102, 1), // CurrentWeapon: the low byte of the old word
    mv(154, 80, 2), mv(156, 84, 2), mv(164, 88, 4),
};

// People of files above version 11.
constexpr OldFieldMove old_person_v12_moves[] = {
    mv(160, 64, 2), mv(162, 66, 2),
};

// Old words 18 and 22, which the common table leaves out, end up here at 82 and 86. Some old
// fields feed two new ones: byte 75 fills 80 and 81, and word 164 fills 90 and 92. The last entry
// reads one byte and writes two, so its high byte becomes zero.
constexpr OldFieldMove old_vehicle_moves[] = {
    mv(78, 166, 2), mv(80, 75, 1), mv(81, 75, 1), mv(82, 18, 2), mv(84, 108, 2), mv(86, 22, 1),
    mv(90, 164, 2), mv(92, 164, 2), mv(94, 168, 2), mv(96, 170, 2), mv(98, 172, 2),
    mv(100, 64, 2), mv(102, 66, 2), mv(104, 68, 2), mv(106, 80, 2), mv(108, 82, 2), mv(110, 84, 2),
    mv(130, 44, 2), mv_widen(132, 189, 2, 1),
};

constexpr OldFieldMove old_building_moves[] = {
    mv(82, 18, 2), mv(86, 22, 1), mv(87, 74, 1), mv(92, 146, 2), mv(94, 148, 2), mv(96, 150, 2),
    mv(122, 44, 2), mv(124, 46, 2), mv(80, 75, 1), mv(81, 75, 1),
};

// Applied after the building moves. Old bytes 52 to 55 are the same ones the common table has
// already put into VX, so the gate case has to clear the velocity fields afterwards.
constexpr OldFieldMove old_gate_moves[] = {
    mv(110, 52, 2), mv(112, 54, 2), mv(118, 36, 2), mv(116, 38, 2),
};

constexpr OldFieldMove old_mgun_moves[] = {
    mv(100, 64, 2), mv(102, 66, 2), mv(104, 68, 2), mv(106, 80, 2), mv(108, 82, 2), mv(110, 84, 2),
    mv(78, 128, 2),
};

// Checks that each move ends inside both records. apply_moves has no bounds check of its own, so a
// new table needs a matching static_assert below.
template <size_t N>
constexpr bool moves_fit(const OldFieldMove (&moves)[N])
{
    for (const OldFieldMove &m : moves)
        if ((u32)m.NewOff + m.Width > sizeof(Thing) || (u32)m.OldOff + m.OldWidth > OLD_THING_SIZE)
            return false;
    return true;
}
static_assert(moves_fit(old_common_moves) && moves_fit(old_person_moves) && moves_fit(old_person_v12_moves));
static_assert(moves_fit(old_vehicle_moves) && moves_fit(old_building_moves) && moves_fit(old_gate_moves));
static_assert(moves_fit(old_mgun_moves));

// Builds the value byte by byte, lowest first, so the offset needs no alignment: bytes 34 12 (hex)
// give 0x1234. The result holds at most four bytes.
u32 rd_le(const u8 *p, u8 width)
{
    u32 v = 0;
    for (u8 k = 0; k < width; k++)
        v |= (u32)p[k] << (8 * k);
    return v;
}

// Bytes of the value above the width are dropped, and a width larger than the value read is filled
// with zeros.
void wr_le(u8 *p, u32 v, u8 width)
{
    for (u8 k = 0; k < width; k++)
        p[k] = (u8)(v >> (8 * k));
}

template <size_t N>
void apply_moves(u8 *p_new, const u8 *p_old, const OldFieldMove (&moves)[N])
{
    // Entries run in table order, so if two wrote the same new bytes the later one would win.
    for (const OldFieldMove &m : moves)
        wr_le(p_new + m.NewOff, rd_le(p_old + m.OldOff, m.OldWidth), m.Width);
}

u16 rd_u16(const u8 *p) { return (u16)rd_le(p, 2); }

// Copies the listed bytes of one record into the other at the same offsets.
void copy_at(Thing *p_dst, const Thing *p_src, u32 off, u32 len)
{
    std::memcpy(reinterpret_cast<u8 *>(p_dst) + off, reinterpret_cast<const u8 *>(p_src) + off, len);
}

// The next rotation matrix for a building, filled from the given one or the
// identity; 0 when the table is full (logged: the building has none).
u16 take_building_matrix(const LocalMat *p_mat, s16 bldng)
{
    // The counter is the next free slot, and reaching the count means the table is full. Callers
    // store the result as MatrixIndex, so 0 stands for no matrix there.
    if (next_local_mat >= LOCAL_MATS_COUNT) {
        LqErrorLog("KRVN: %s: No room for more than %d rotation matrices; building %hd made without one\n",
            "new_thing_building_clone", (int)LOCAL_MATS_COUNT, bldng);
        return 0;
    }
    u16 m = next_local_mat++;
    if (p_mat != nullptr)
        local_mats[m] = *p_mat;
    else
        matrix_identity_fill(&local_mats[m]);
    return m;
}

} // namespace

// Clears the new record first, so p_old must not overlap p_thing. The common moves have to come
// before the switch, because they fill the Type and SubType it tests.
void refresh_old_thing_format(Thing *p_thing, const u8 *p_old, u32 fmtver)
{
    std::memset(p_thing, 0, sizeof(Thing));
    u8 *p_new = reinterpret_cast<u8 *>(p_thing);
    apply_moves(p_new, p_old, old_common_moves);
    p_thing->PTarget = 0;
    switch (p_thing->Type) {
    case TT_PERSON: {
        apply_moves(p_new, p_old, old_person_moves);
        // For version 11 and below the words at 160 and 162 stay zero.
        if (fmtver > 11)
            apply_moves(p_new, p_old, old_person_v12_moves);
        if (p_thing->SubType == 3) {
            // Picks a variant from the low four bits of the index XOR the word at 78, which the
            // person moves have just filled. 0 to 3 gives 1, 4 to 7 gives 2, and 8 to 15 leaves
            // the byte at 0. For example, index 0x25 with word 0x12 gives 0x37, so d is 7 and the
            // byte becomes 2.
            u16 d = (u16)((p_thing->SelfIndex ^ rd_u16(p_new + 78)) & 15);
            if (d <= 3)
                p_new[116] = 1;
            else if (d <= 7)
                p_new[116] = 2;
        }
        TngUPerson &u = p_thing->U.UPerson;
        // In files up to version 7 a zero Group is replaced by EffectiveGroup; a nonzero one is
        // kept.
        if (fmtver <= 7 && u.Group == 0)
            u.Group = u.EffectiveGroup;
        // Makes sure the weapon in hand is also among those carried. Weapon n sets bit n - 1, so
        // weapon 5 sets 0x10; the mask keeps the shift below 32. Zero sets no bit.
        if (u.CurrentWeapon != 0)
            u.WeaponsCarried |= 1u << ((u.CurrentWeapon - 1) & 31);
        break;
    }
    case TT_VEHICLE:
        apply_moves(p_new, p_old, old_vehicle_moves);
        break;
    case TT_BUILDING:
        apply_moves(p_new, p_old, old_building_moves);
        if (p_thing->SubType == SubTT_BLD_GATE) {
            apply_moves(p_new, p_old, old_gate_moves);
            // Undoes the common moves for gates: their old bytes at the velocity offsets have gone
            // to 110 and 112 instead.
            p_thing->VX = p_thing->VY = p_thing->VZ = 0;
            p_thing->Frame = 0;
            p_thing->StartFrame = 0;
        } else if (p_thing->SubType == SubTT_BLD_MGUN) {
            apply_moves(p_new, p_old, old_mgun_moves);
        }
        break;
    default:
        break;
    }
}

// Map-file simple things -------------------------------------------------------

s16 new_thing_static_clone(const SimpleThing *p_rec)
{
    // A result of 0 from add_static means no thing was made, and it is passed on to the caller.
    s16 idx = add_static(p_rec->X >> 8, thing_fine_y(p_rec), p_rec->Z >> 8, (u32)p_rec->StartFrame + 1, p_rec->Timer1);
    if (idx == 0)
        return 0;
    SimpleThing *p = &sthings[idx];
    p->U.UEffect.W2 = p_rec->U.UEffect.W2;
    // Tests the StartFrame of the new thing, not that of the record. Flare frames get SubType 1
    // and a radius of 128; others get SubType 2 and keep the radius they have.
    switch (p->StartFrame) {
    case STATIC_FLARE_HIGH_1: case STATIC_FLARE_HIGH_2: case STATIC_FLARE_LOW_1: case STATIC_FLARE_HIGH_3:
    case STATIC_FLARE_HIGH_4: case STATIC_FLARE_HIGH_5: case STATIC_FLARE_LOW_2: case STATIC_FLARE_HIGH_6:
        p->SubType = 1;
        p->Radius = 128;
        break;
    default:
        p->SubType = 2;
        break;
    }
    return idx;
}

// Makes an ordinary static first, then changes its Type and copies bytes 42 to 55 of the record
// over it. The copy must follow add_static, or the values set there could replace it.
s16 new_thing_smoke_gen_clone(const SimpleThing *p_rec)
{
    s16 idx = add_static(p_rec->X >> 8, thing_fine_y(p_rec), p_rec->Z >> 8, 0, p_rec->Timer1);
    if (idx == 0)
        return 0;
    SimpleThing *p = &sthings[idx];
    p->Type = TT_SMOKE_GENERTR;
    std::memcpy(reinterpret_cast<u8 *>(p) + 42, reinterpret_cast<const u8 *>(p_rec) + 42, 14);
    return idx;
}

s16 new_thing_traffic_clone(const SimpleThing *p_rec) { return ASM_new_thing_traffic_clone(p_rec); }

// Map-file buildings -------------------------------------------------------------

s16 new_thing_building_clone(const Thing *p_rec, const LocalMat *p_mat, u16 fmtver)
{
    const TngUObject &r = p_rec->U.UObject;
    // Creates the building from position, object and index, then lays the stored fields over it.
    // The steps below depend on this order, since they read the Flag and SubType copied from the
    // record.
    s16 idx = create_building_thing(p_rec->X >> 8, thing_y_stored(p_rec), p_rec->Z >> 8, (u16)r.Object, r.NumbObjects,
        p_rec->SelfIndex);
    if (idx == 0)
        return 0;
    Thing *p = &things[idx];
    TngUObject &u = p->U.UObject;
    p->Flag = p_rec->Flag;
    p->VX = p_rec->VX;
    p->VY = p_rec->VY;
    p->VZ = p_rec->VZ;
    p->SubType = p_rec->SubType;

    // The byte ranges kept from the record depend on the subtype: a MGUN takes 76 to 79, 90 to 97
    // and 136, others take 76 to 79, 88 to 91, 98 to 101 and 140 to 165.
    if (p->SubType == SubTT_BLD_MGUN) {
        copy_at(p, p_rec, 76, 4);
        copy_at(p, p_rec, 90, 6);
        copy_at(p, p_rec, 96, 2);
        copy_at(p, p_rec, 136, 1);
    } else {
        copy_at(p, p_rec, 88, 2);
        copy_at(p, p_rec, 76, 4);
        copy_at(p, p_rec, 90, 2);
        copy_at(p, p_rec, 98, 4);
        copy_at(p, p_rec, 140, 12);
        copy_at(p, p_rec, 152, 2);
        copy_at(p, p_rec, 154, 4);
        copy_at(p, p_rec, 158, 8);
    }

    s16 obj_y = 0;
    // Object 0 and indexes past either limit are refused. The building is still made, with a base
    // height of 0.
    if (game_objects != nullptr && r.Object > 0 && r.Object < (s32)next_object
        && (u32)r.Object < game_objects_limit)
        obj_y = (s16)object_height_base(game_objects[r.Object]).raw();
    else
        LqErrorLog("KRVN: %s: Building %hd object %hd outside the %hu in use\n", __func__, idx, r.Object,
            next_object);
    // LeafBase sits 500 below the object's base height: a height of 1200 gives 700.
    u.LeafBase = (s16)(obj_y - 500);
    u.ObjectY = obj_y;

    switch (p->SubType) {
    case SubTT_BLD_SHUTTLE_LOADER:
        // The loader's cell is the thing's position shifted down by 16, kept in VX and VZ. A
        // record that already has the flag keeps its stored values.
        if (!(p->Flag & BldF_LoaderCellSet) && (u.ChainLinkA == 0 || u.ChainLinkB == 0)) {
            p->VX = p->X >> 16;
            p->VZ = p->Z >> 16;
            p->Flag |= BldF_LoaderCellSet;
        }
        // Heights in files up to version 14 are scaled down by 8, so 800 becomes 100.
        if (fmtver <= 14)
            set_thing_y_stored(p, thing_y_stored(p) >> 3);
        break;
    case SubTT_BLD_MGUN:
        // Health, angles and radius start from fixed values here, whatever the record holds.
        u.MatrixIndex = take_building_matrix(p_mat, idx);
        u.AngleX = 1024;
        u.AngleY = 0;
        p->Radius = 256;
        u.MaxHealth = MGUN_HEALTH;
        p->Health = MGUN_HEALTH;
        u.HitTimer = 0;
        break;
    case SubTT_BLD_ROTOR:
    case SubTT_BLD_ROTOR2:
        u.MatrixIndex = take_building_matrix(p_mat, idx);
        p->Flag |= BldF_Rotating;
        break;
    default:
        break;
    }

    p->SubState = p_rec->SubState;
    p->Timer1 = p_rec->Timer1;
    if (p->SubType == SubTT_BLD_GATE || p->SubType == SubTT_BLD_GATE2) {
        // The record's word at 80 is compared as unsigned with LeafBase, so a LeafBase of -200
        // matches 65336. On a match the gate is treated as having a base height of 0, which gives
        // the -500 below.
        u16 mark = rd_u16(reinterpret_cast<const u8 *>(p_rec) + 80);
        if ((u16)u.LeafBase == mark) {
            u.LeafBase = -500;
            u.ObjectY = 0;
        }
    }
    // A building stored while collapsing starts in state 0; other states are kept.
    p->State = (p_rec->State == BldSt_COLLAPSE) ? 0 : p_rec->State;
    p->Frame = p_rec->Frame;
    return idx;
}
