// Buildings and mounted guns: kind names, the per-turn step of the moving
// kinds, bullet damage and collapse.
//
// Map and level files name objects, points, collision list entries, traffic
// nodes, matrices and other buildings by index; each reference is checked
// where it is used, and a bad one skips its step with a log line. A building
// logs each kind of fault once for as long as it holds its slot, so that a
// broken building does not fill the log every turn.
#include "building.h"

#include <cstdint>

#include "collision.h"
#include "engine_records.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "lvfiles_map.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "packet_input.h"
#include "people.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"
#include "weapon.h"
#include "bang.h"
#include "crater.h"
#include "explode.h"
#include "weapon_laser.h"

// Runs buildings and mounted guns turn by turn and takes them apart when they fall.
// process_building serves a requested collapse first, then picks a step by SubType. Domes and
// gates are state machines driven by request bits in Flag and move by rewriting points or heights
// in the global object arrays; guns go from searching to tracking to firing. Bullets and collapse
// requests lead to collapse_building, which rewires traffic nodes, brings down chained pieces and
// sets BldF_Destroyed, the mark that stops a second explosion. Shots, bangs and craters go out
// through building_hooks.
u8 dome_open_speed = 4;

namespace {

void explode_building_default(s16 bldng, s32 x, AltHeight y, s32 z) { ASM_explode_thing_building(bldng, x, y, z); }

} // namespace

const BuildingHooks building_hooks_default = {
    play_dist_sample, init_mgun_laser, bang_new4, do_shockwave, explode_building_default, quick_crater,
};
BuildingHooks building_hooks = building_hooks_default;

namespace {

// Faults logged once per building slot.
enum BuildingFault : u8 {
    BFLT_OBJECT = 0x01,
    BFLT_POINTS = 0x02,
    BFLT_COLLIST = 0x04,
    BFLT_MATRIX = 0x08,
    BFLT_WEAPON = 0x10,
    BFLT_FACES = 0x20,
};
// One byte of BuildingFault bits per slot of things. create_building_thing zeroes the byte, so the
// next building in a slot logs its faults afresh.
u8 building_faults_logged[THINGS_LIMIT];

s16 thing_index_of(const Thing *p_thing) { return (s16)(p_thing - things); }

// True the first time the fault is met for this building's slot.
TqBool first_fault(const Thing *p_bldng, u8 fault)
{
    s16 idx = thing_index_of(p_bldng);
    if (idx <= 0 || idx >= THINGS_LIMIT)
        return true;
    if (building_faults_logged[idx] & fault)
        return false;
    building_faults_logged[idx] |= fault;
    return true;
}

void play_at(Thing *p_thing, s16 sample, s8 loop, u8 policy)
{
    building_hooks.PlaySample(p_thing, sample, 127, 64, 100, loop, policy);
}

// Objects first to first + count - 1 exist in the world arrays.
TqBool objects_in_use(s32 first, s32 count)
{
    // Object 0 stands for none and is refused. The end is exclusive: with next_object at 10, first
    // 8 and count 2 pass, count 3 does not.
    return game_objects != nullptr && first > 0 && count >= 0 && first + count <= (s32)next_object
        && first + count <= (s32)game_objects_limit;
}

TqBool building_objects_ok(Thing *p_bldng, s32 count, const char *func)
{
    s32 first = p_bldng->U.UObject.Object;
    if (objects_in_use(first, count))
        return true;
    if (first_fault(p_bldng, BFLT_OBJECT))
        LqErrorLog("KRVN: %s: Building %hd objects %d to %d outside the %hu in use; step skipped\n", func,
            thing_index_of(p_bldng), (int)first, (int)(first + count - 1), next_object);
    return false;
}

// The points first to first + count - 1 of an object lie inside it and
// inside the points in use.
TqBool object_points_ok(u16 object, u32 count)
{
    if (game_object_points == nullptr || !objects_in_use(object, 1))
        return false;
    const Object &o = game_objects[object];
    if (count == 0)
        return true;
    // EndPoint is inclusive: an object from 40 to 49 holds ten points, so count 10 gives last 49
    // and passes, while 11 gives 50 and fails.
    u32 last = (u32)o.StartPoint + count - 1;
    return o.EndPoint >= o.StartPoint && last <= o.EndPoint && last < next_object_point
        && last < game_object_points_limit;
}

// The building's rotation matrix, or null (none, or an index past the
// matrices in use: logged).
LocalMat *building_matrix(Thing *p_bldng, const char *func)
{
    u16 m = p_bldng->U.UObject.MatrixIndex;
    if (m == 0)
        return nullptr;
    if (m >= next_local_mat || m >= LOCAL_MATS_COUNT) {
        if (first_fault(p_bldng, BFLT_MATRIX))
            LqErrorLog("KRVN: %s: Building %hd matrix %hu not below next_local_mat %hu; rotation skipped\n", func,
                thing_index_of(p_bldng), m, next_local_mat);
        return nullptr;
    }
    return &local_mats[m];
}

// A full turn is 2048 units; the result lies from -1024 to 1023, so that its sign tells the
// shorter way round. 1500 becomes -548.
s32 wrap_angle(s32 a) { return ((a + 1024) & 2047) - 1024; }

// The game's arc tangent takes magnitudes below 2^23: larger pairs are
// scaled down together.
u16 arctan_scaled(s64 dx, s64 dy)
{
    while (dx >= (1 << 23) || dx <= -(1 << 23) || dy >= (1 << 23) || dy <= -(1 << 23)) {
        dx /= 2;
        dy /= 2;
    }
    return arctan((s32)dx, (s32)dy);
}

} // namespace

const char *building_type_name(u16 btype)
{
    if (btype >= BUILDING_TYPES_COUNT)
        return "OUTRNG_BLDNG";
    return bldng_type_stats[btype].Name;
}

TqBool building_can_transform_open(s16 tng_idx)
{
    const Thing *p = thing_in_pool(tng_idx);
    if (p == nullptr)
        return false;
    return p->Type == TT_BUILDING && p->SubType == SubTT_BLD_DOME && !(p->Flag & BldF_Destroyed);
}

// Returns the new building's index, or 0 when no slot is free. A slot of 0 or more is only a wish:
// if func_75ef8 turns it down, another slot is taken. x and z come in map units and are stored
// shifted up by 8.
s16 create_building_thing(s32 x, s32 y, s32 z, u16 obj, u16 nobj, s16 slot)
{
    s16 idx = 0;
    if (slot >= 0 && func_75ef8(slot))
        idx = slot;
    else
        idx = get_new_thing();
    if (idx == 0)
        return 0;
    building_faults_logged[idx] = 0;
    Thing *p = &things[idx];
    clear_thing_record(p);
    p->Type = TT_BUILDING;
    p->X = x << 8;
    set_thing_y_stored(p, y);  // in the unit the map file keeps for its kind
    p->Z = z << 8;
    p->SelfIndex = idx;
    p->U.UObject.Object = (s16)obj;
    // The count is kept in a byte; 0 and anything above 250 become 1, so 250 stays 250 and 251
    // turns into 1.
    p->U.UObject.NumbObjects = (nobj == 0 || nobj > 250) ? 1 : (u8)nobj;
    p->Health = 8024;
    p->U.UObject.ShotTurn = 0;
    p->U.UObject.MatrixIndex = 0;
    for (u32 k = 0; k < p->U.UObject.NumbObjects; k++) {
        u32 o = (u32)obj + k;
        if (game_objects == nullptr || o == 0 || o >= next_object || o >= game_objects_limit)
            break;
        game_objects[o].ThingIndex = idx;
    }
    p->MapwhoPrev = p->MapwhoNext = 0;
    add_node_thing(idx);
    nullsub_7();
    return idx;
}

// Rotors -----------------------------------------------------------------

void process_bld36(Thing *p_rotor)
{
    LocalMat *m = building_matrix(p_rotor, __func__);
    if (m != nullptr)
        rotate_object_axis(m, 0, 0, 32);
}

// Shuttle loaders ------------------------------------------------------------

s16 create_a_pod(Thing *p_person, Thing *p_loader)
{
    s16 next = 0;
    if (p_person != nullptr) {
        // Read before delete_node takes the person out of the cell's chain, and before the same
        // field is reused below as the passenger link.
        next = p_person->MapwhoNext;
        delete_node(p_person);
    }
    s16 pod = get_new_thing();
    if (pod == 0) {
        // Put the person back where it stood rather than lose it.
        if (p_person != nullptr) {
            p_person->MapwhoPrev = p_person->MapwhoNext = 0;
            add_node_thing(thing_index_of(p_person));
        }
        return 0;
    }
    Thing *p_pod = &things[pod];
    // A reused slot, a freed body's in a network game, would bring a
    // burning bit and a health below 0 along: the pod would crash.
    clear_thing_record(p_pod);
    p_pod->Type = TT_VEHICLE;
    p_pod->SubType = POD_VEHICLE_KIND;
    p_pod->SelfIndex = pod;
    // The loader keeps its pod cell in VX and VZ. Shifting by 16 and adding 0x8000 gives the
    // middle of the cell: cell 5 becomes map unit 5 * 256 + 128 = 1408.
    p_pod->X = ((s32)p_loader->VX << 16) + 0x8000;
    p_pod->Z = ((s32)p_loader->VZ << 16) + 0x8000;
    p_pod->U.UVehicle.TNode = thing_index_of(p_loader);
    p_pod->U.UVehicle.PassengerHead = 0;
    veh_add(p_pod, POD_VEHICLE_KIND);
    if (p_person == nullptr)
        return 0;
    if (p_person->Flag & BldPF_PlayerAgent)
        play_at(p_pod, SMP_POD_BOARD, -1, 1);
    // The person is pushed onto the front of the pod's passenger list. MapwhoNext serves as the
    // link, which is possible only because the person has left the map chain.
    p_person->MapwhoNext = p_pod->U.UVehicle.PassengerHead;
    p_pod->U.UVehicle.PassengerHead = thing_index_of(p_person);
    p_person->U.UPerson.Vehicle = pod;
    p_person->U.UPerson.GotoX = (s16)(((p_person->X >> 8) & ~255) + 128);
    p_person->U.UPerson.GotoZ = (s16)(((p_person->Z >> 8) & ~255) + 128);
    p_person->Flag |= BldPF_RidesPod;
    return next;
}

void process_shuttle_loader(Thing *p_loader)
{
    if (p_loader->U.UObject.ChainLinkB != 0)
        return;
    if (p_loader->Flag & BldF_LoaderEmptyPods) {
        // The random number is drawn on each such turn, used or not, so the sequence does not
        // depend on the turn test. A pod then leaves on one turn in eight, shifted by SelfIndex so
        // that neighbouring loaders differ, and with one chance in four: about once in 32 turns.
        u16 r = LqRandomAnyShort();
        if ((r & 3) == 0 && ((u32)(p_loader->SelfIndex + gameturn) & 7) == 0)
            create_a_pod(nullptr, p_loader);
        return;
    }
    s32 cx = p_loader->VX, cz = p_loader->VZ;
    if (!map_tile_in_range(cx, cz) || game_my_big_map == nullptr)
        return;
    // Each person boarding leaves the cell's chain; with no slot left for a
    // pod the loader waits for its next turn.
    for_each_thing_on_mapwho(map_element(cx, cz)->MapwhoHead, 2500, [&](s16 i) {
        if (i < 0)
            return true;
        Thing *p = &things[i];
        if (p->Type != TT_PERSON || (p->Flag & BldPF_RidesPod))
            return true;
        create_a_pod(p, p_loader);
        // create_a_pod sets BldPF_RidesPod only when it got a slot, so a person left without a pod
        // ends the walk instead of being tried again.
        return (p->Flag & BldPF_RidesPod) != 0;
    });
}

// Domes ----------------------------------------------------------------------

namespace {

void dome_set_col(Thing *p_dome, TqBool off)
{
    s32 first = p_dome->U.UObject.ColListStart;
    s32 count = p_dome->U.UObject.ColListCount;
    if (count < 0 || first < 0 || (count > 0 && (first == 0 || first + count > (s32)next_vects_list))) {
        if (first_fault(p_dome, BFLT_COLLIST))
            LqErrorLog("KRVN: %s: Building %hd collision list %d count %d outside the %hu entries in use; skipped\n",
                "process_dome1", thing_index_of(p_dome), (int)first, (int)count, next_vects_list);
        return;
    }
    set_dome_col(p_dome, off);
}

} // namespace

void do_dome_rotate1(Thing *p_dome)
{
    // The building's first object is the template and the next DOME_SEGMENTS objects are the roof.
    // All of them are checked before a point is written, so a bad segment does not leave the roof
    // half turned.
    if (!building_objects_ok(p_dome, 1 + DOME_SEGMENTS, __func__))
        return;
    u16 tpl = (u16)p_dome->U.UObject.Object;
    const Object &t = game_objects[tpl];
    if (t.EndPoint < t.StartPoint || !object_points_ok(tpl, (u32)t.EndPoint - t.StartPoint + 1))
        return;
    u32 n = (u32)t.EndPoint - t.StartPoint + 1;
    for (int k = 1; k <= DOME_SEGMENTS; k++) {
        if (!object_points_ok((u16)(tpl + k), n)) {
            if (first_fault(p_dome, BFLT_POINTS))
                LqErrorLog("KRVN: %s: Building %hd roof segment %d holds fewer than %u points; skipped\n", __func__,
                    thing_index_of(p_dome), (int)(tpl + k), n);
            return;
        }
    }
    for (int k = 1; k <= DOME_SEGMENTS; k++) {
        // Segment k turns k times as far as segment 1: at SubState 100 segment 3 stands at 300.
        // Each call starts from the unturned template, so rounding does not build up over the
        // turns.
        s32 angle = p_dome->SubState * k;
        s64 sn = lq_sin(angle), cs = lq_cos(angle);
        const Object &seg = game_objects[tpl + k];
        for (u32 i = 0; i < n; i++) {
            const ObjectPoint &src = game_object_points[t.StartPoint + i];
            ObjectPoint &dst = game_object_points[seg.StartPoint + i];
            // A rotation about the X axis, so X is not written. The sine and cosine carry 16
            // fraction bits, which the shift removes; 64-bit products keep the sum from
            // overflowing.
            dst.Y = (s16)((cs * src.Y - sn * src.Z) >> 16);
            dst.Z = (s16)((cs * src.Z + sn * src.Y) >> 16);
        }
    }
}

// SubState is the roof's angle, 127 closed and 0 open, and moves by dome_open_speed per call.
// Requests are read and cleared only at rest, so one made while the roof moves waits until it
// stops.
void process_dome1(Thing *p_dome)
{
    s32 s;
    switch (p_dome->State) {
    case BldSt_DOME_OPENING:
        s = (s32)p_dome->SubState - dome_open_speed;
        if (s < 0) {
            play_at(p_dome, SMP_DOME_STOP, 0, 3);
            p_dome->SubState = 0;
            p_dome->Timer1 = 100;
            p_dome->State = BldSt_DOME_OPEN;
            break;
        }
        p_dome->SubState = (u8)s;
        // The window is as wide as one step, so the collision switches off once on the way: at
        // speed 4 from 127, the angle 111 falls into 111 to 114, while 115 and 107 fall outside.
        // Closing has its own window of the same width.
        if (s >= 111 && s <= 110 + dome_open_speed)
            dome_set_col(p_dome, true);
        do_dome_rotate1(p_dome);
        break;
    case BldSt_DOME_CLOSING:
        s = (s32)p_dome->SubState + dome_open_speed;
        if (s > 127) {
            play_at(p_dome, SMP_DOME_STOP, 0, 3);
            p_dome->SubState = 127;
            p_dome->Timer1 = 100;
            p_dome->State = BldSt_DOME_CLOSED;
            break;
        }
        p_dome->SubState = (u8)s;
        if (s >= 112 && s <= 111 + dome_open_speed)
            dome_set_col(p_dome, false);
        do_dome_rotate1(p_dome);
        break;
    case BldSt_DOME_OPEN:
        if (p_dome->Flag & BldF_DomeCloseReq) {
            play_at(p_dome, SMP_DOME_START, 0, 3);
            p_dome->State = BldSt_DOME_CLOSING;
        }
        p_dome->Flag &= ~(BldF_DomeOpenReq | BldF_DomeCloseReq);
        break;
    case BldSt_DOME_CLOSED:
        if (p_dome->Flag & BldF_DomeOpenReq) {
            play_at(p_dome, SMP_DOME_START, 0, 3);
            p_dome->State = BldSt_DOME_OPENING;
        }
        p_dome->Flag &= ~(BldF_DomeOpenReq | BldF_DomeCloseReq);
        break;
    default:
        p_dome->SubState = 127;
        p_dome->Timer1 = 100;
        p_dome->State = BldSt_DOME_CLOSED;
        break;
    }
}

// Gates ----------------------------------------------------------------------

TqBool apply_object_morph(u16 object, s16 dx, s16 dz, u8 side)
{
    // The two tables split points 0 to 9 of a gate leaf object into two sides of five without
    // overlap. Moving only one side stretches or shrinks the object.
    static constexpr u8 side1[5] = {0, 3, 4, 7, 9};
    static constexpr u8 side0[5] = {1, 2, 5, 6, 8};
    if (!object_points_ok(object, GATE_LEAF_POINTS))
        return false;
    const u8 *ranks = side ? side1 : side0;
    u32 first = game_objects[object].StartPoint;
    for (int k = 0; k < 5; k++) {
        ObjectPoint &pt = game_object_points[first + ranks[k]];
        if (dx != 0)
            pt.X = (s16)(pt.X + dx);
        else
            pt.Z = (s16)(pt.Z + dz);
    }
    return true;
}

namespace {

// Leaf 2 sets off at once and leaf 1 waits three turns; closing reverses that order. The leaf
// positions are not reset, so a gate caught while closing turns back from where it stands. Flag is
// emptied to drop the request.
void gate_start_opening(Thing *p_gate)
{
    p_gate->State = BldSt_GATE_OPENING;
    p_gate->Flag = 0;
    p_gate->U.UObject.LeafDelay1 = 3;
    p_gate->U.UObject.LeafDelay2 = 0;
    p_gate->U.UObject.LeafSpeed1 = -50;
    p_gate->U.UObject.LeafSpeed2 = -50;
}

void gate_start_closing(Thing *p_gate)
{
    p_gate->State = BldSt_GATE_CLOSING;
    p_gate->Flag = 0;
    p_gate->U.UObject.LeafDelay1 = 0;
    p_gate->U.UObject.LeafDelay2 = 3;
    p_gate->U.UObject.LeafSpeed1 = 50;
    p_gate->U.UObject.LeafSpeed2 = 50;
}

void set_position_word(u16 object, s32 value) { set_object_height_base(game_objects[object], EighthHeight(value)); }

// One leaf's turn: leaf 1 moves objects +1 (side 1) and +3 (side 0), leaf 2
// objects +2 (side 0) and +4 (side 1). sign -1 opens, +1 closes.
void gate_leaf_step(Thing *p_gate, int leaf, int sign)
{
    TngUObject &u = p_gate->U.UObject;
    s16 &delay = (leaf == 1) ? u.LeafDelay1 : u.LeafDelay2;
    s16 &pos = (leaf == 1) ? u.LeafPos1 : u.LeafPos2;
    s16 speed = (leaf == 1) ? u.LeafSpeed1 : u.LeafSpeed2;
    u16 oa = (u16)(u.Object + leaf), ob = (u16)(u.Object + leaf + 2);
    if (delay > 0) {
        delay--;
        return;
    }
    // Open is -500 and closed is 0, so at 50 per turn a leaf needs ten moves. A leaf that arrives
    // first only has its height held while it waits for the other.
    TqBool moving = (sign < 0) ? (pos > -500) : (pos < 0);
    if (!moving) {
        s32 word = (sign < 0) ? u.LeafBase : u.LeafBase + 500;
        set_position_word(oa, word);
        set_position_word(ob, word);
        return;
    }
    // The first object of the pair moves against the steps when opening.
    s16 dx = (s16)(sign * u.MorphDX), dz = (s16)(sign * u.MorphDZ);
    u8 side_a = (leaf == 1) ? 1 : 0;
    TqBool ok = apply_object_morph(oa, dx, dz, side_a);
    // The partner object has its opposite side moved the opposite way. The call stands before `&&
    // ok` so that it runs even if the first one failed.
    ok = apply_object_morph(ob, (s16)-dx, (s16)-dz, (u8)(1 - side_a)) && ok;
    if (!ok && first_fault(p_gate, BFLT_POINTS))
        LqErrorLog("KRVN: %s: Building %hd leaf objects %hu, %hu hold fewer than %d points; not moved\n",
            "process_gate1", thing_index_of(p_gate), oa, ob, (int)GATE_LEAF_POINTS);
    set_position_word(oa, pos + u.LeafBase + 500);
    set_position_word(ob, pos + u.LeafBase + 500);
    // The position advances even when the morph was refused, so that the gate still reaches its
    // end and comes to rest.
    pos = (s16)(pos + speed);
}

} // namespace

void process_gate1(Thing *p_gate)
{
    TngUObject &u = p_gate->U.UObject;
    switch (p_gate->State) {
    case BldSt_GATE_REST:
        if (p_gate->Flag & BldF_GateOpenReq)
            gate_start_opening(p_gate);
        else if (p_gate->Flag & BldF_GateCloseReq)
            gate_start_closing(p_gate);
        break;
    case BldSt_GATE_OPENING:
        if (!building_objects_ok(p_gate, 1 + GATE_LEAVES, __func__))
            break;
        gate_leaf_step(p_gate, 1, -1);
        gate_leaf_step(p_gate, 2, -1);
        if (u.LeafPos1 <= -500 && u.LeafPos2 <= -500) {
            p_gate->Flag = BldF_DomeOpenReq;
            p_gate->State = BldSt_GATE_REST;
        }
        break;
    case BldSt_GATE_CLOSING:
        if (p_gate->Flag & BldF_GateOpenReq) {
            gate_start_opening(p_gate);
            break;
        }
        if (!building_objects_ok(p_gate, 1 + GATE_LEAVES, __func__))
            break;
        gate_leaf_step(p_gate, 1, 1);
        gate_leaf_step(p_gate, 2, 1);
        if (u.LeafPos1 >= 0 && u.LeafPos2 >= 0) {
            u.LeafPos1 = 0;
            u.LeafPos2 = 0;
            // The later leaf's last move started at -50 and left its objects at LeafBase + 450, so
            // all of them are now set to the closed height of LeafBase + 500.
            for (int k = 1; k <= GATE_LEAVES; k++)
                set_position_word((u16)(u.Object + k), u.LeafBase + 500);
            p_gate->Flag = BldF_DomeCloseReq;
            p_gate->State = BldSt_GATE_REST;
        }
        break;
    default:
        break;
    }
}

// Mounted guns ---------------------------------------------------------------

s16 aquire_target(Thing *p_gun)
{
    s32 gx = p_gun->X >> 8, gz = p_gun->Z >> 8;
    s32 cx = p_gun->X >> 16, cz = p_gun->Z >> 16;
    s16 best = 0;
    s32 best_dist = INT32_MAX;
    if (game_my_big_map != nullptr) {
        for (s32 tz = cz - 8; tz < cz + 8; tz++) {
            for (s32 tx = cx - 8; tx < cx + 8; tx++) {
                if (!map_tile_in_range(tx, tz) || (tx == 0 && tz == 0))
                    continue;
                for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, 2500, [&](s16 i) {
                    if (i <= 0)
                        return true;
                    const Thing *p = &things[i];
                    if (p->Type != TT_PERSON || (p->Flag & TngF_Destroyed) || !kill_flags(p_gun, p))
                        return true;
                    s32 dx = (p->X >> 8) - gx, dz = (p->Z >> 8) - gz;
                    dx = dx < 0 ? -dx : dx;
                    dz = dz < 0 ? -dz : dz;
                    // Distance is estimated as the longer side plus half the shorter: 300 and 400
                    // give 550 where the true value is 500. On a tie the person found first stays.
                    s32 dist = (dx > dz) ? dx + dz / 2 : dz + dx / 2;
                    if (dist < best_dist) {
                        best_dist = dist;
                        best = i;
                    }
                    return true;
                });
            }
        }
    }
    // Written even when nobody was found: the 0 clears the old target, and process_mounted_gun
    // goes back to searching on it.
    p_gun->PTarget = (u32)best;
    return best;
}

// Turns the gun's aim toward PTarget and tells whether it is close enough to fire, within 200
// units in both yaw and pitch. The weapon's wait is counted down here, so it stands still while
// the gun is searching.
TqBool track_target(Thing *p_gun)
{
    TngUObject &u = p_gun->U.UObject;
    if (u.WeaponTimer > 0)
        u.WeaponTimer--;
    // A reference outside the pool counts as aligned: the caller drops it.
    if (p_gun->PTarget >= THINGS_LIMIT)
        return true;
    const Thing *p_tgt = &things[p_gun->PTarget];
    s32 dx = (p_tgt->X >> 8) - (p_gun->X >> 8);
    s32 dz = (p_tgt->Z >> 8) - (p_gun->Z >> 8);
    s32 d = wrap_angle(u.AngleY - arctan(dx, dz));
    // d is the gun's angle minus the bearing, so the turn gets the opposite sign. rotate_object
    // adds an eighth of AngleDY: 256 means 32 units a turn, and an error of -300 is down to -172
    // after four turns, inside the limit. An error under 20 is left alone, as a whole step would
    // overshoot it.
    if (d < 0)
        u.AngleDY = (d <= -20) ? 256 : 0;
    else if (d > 0)
        u.AngleDY = (d >= 20) ? -256 : 0;
    if (d >= 200 || d <= -200)
        return false;
    // The barrel pitches at the height between the gun and its target, both
    // in eighths, so the same gun and target pitch alike on any ground.
    s64 dy = (thing_map_height(p_tgt) - thing_map_height(p_gun)).raw();
    s64 elev = (s64)arctan_scaled(dy * dy, (s64)dx * dx + (s64)dz * dz) - 1024;
    s32 p = wrap_angle((s32)(u.AngleX - elev));
    // Half the pitch error is removed per turn: an error of 300 takes 150 off. The test below uses
    // the error from before this step.
    u.AngleX = (s16)((u.AngleX - p / 2) & 2047);
    return p < 200 && p > -200;
}

void rotate_object(Thing *p_gun)
{
    TngUObject &u = p_gun->U.UObject;
    u.AngleY = (s16)((u.AngleY + u.AngleDY / 8) & 2047);
    if (u.AngleX > 1024)
        u.AngleX = (s16)(u.AngleX - 2048);
    LocalMat *m = building_matrix(p_gun, __func__);
    if (m == nullptr)
        return;
    rotate_obj(0, (s16)-u.AngleY, 0, m);
    rotate_object_axis(m, 0, (s16)-u.AngleX, 0);
}

// Walks the straight line from the gun to its target in steps of about 128 units and reports false
// at the first collision. It also says false when the target is farther than MGUN_LOS_MAX or so
// near that not one step fits.
TqBool mounted_los(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2)
{
    s32 dx = x2 - x1, dy = (y2 - y1).raw(), dz = z2 - z1;
    s32 ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy, az = dz < 0 ? -dz : dz;
    s32 big = ax, sum;
    if (ay > big)
        big = ay;
    if (az > big)
        big = az;
    sum = ax + ay + az - big;
    // A length without a square root, about 15/16 of the longest side plus 3/8 of the other two:
    // 800, 0 and 600 give 975 for a true 1000, and 975 >> 7 then makes 7 steps.
    s32 est = big - big / 16 + sum / 2 - sum / 8;
    if (est > MGUN_LOS_MAX)
        return false;
    s32 n = est >> 7;
    if (n == 0)
        return false;
    s32 sx = dx / n, sz = dz / n;
    const AltHeight sy = (y2 - y1) / n;
    s32 x = x1, z = z1;
    AltHeight y = y1;
    for (s32 k = 0; k < n; k++) {
        x += sx;
        y += sy;
        z += sz;
        if (check_col_collision(x, y, z) != 0)
            return false;
    }
    return true;
}

void mgun_shoot_at_target(Thing *p_gun)
{
    TngUObject &u = p_gun->U.UObject;
    if (u.WeaponTimer != 0)
        return;
    u.ShotTurn ^= 1;
    // track_target counts this down by one per call, so shots are at least 8 turns apart.
    u.WeaponTimer = 8;
    if (u.MGunWeapon != MGUN_WEAPON_LASER && first_fault(p_gun, BFLT_WEAPON))
        LqWarnLog("KRVN: %s: Mounted gun weapon %d not supported, using laser\n", __func__, (int)u.MGunWeapon);
    building_hooks.MgunLaser(p_gun, 7);
}

void process_mounted_gun(Thing *p_gun)
{
    if (p_gun->U.UObject.HitTimer > 0)
        p_gun->U.UObject.HitTimer--;
    if (p_gun->PTarget == 0)
        p_gun->State = BldSt_MGUN_SEARCH;
    // Adding SelfIndex spreads the searches of several guns over different turns: one search in 8
    // turns while idle, one in 32 while tracking, so that a nearer person can replace the target.
    u32 turn = (u32)(p_gun->SelfIndex + gameturn);
    if (p_gun->State == BldSt_MGUN_SEARCH) {
        if ((turn & 7) == 0 && aquire_target(p_gun) != 0)
            p_gun->State = BldSt_MGUN_TRACK;
        return;
    }
    if (p_gun->State != BldSt_MGUN_TRACK)
        return;
    if ((turn & 31) == 0 && aquire_target(p_gun) == 0)
        p_gun->State = BldSt_MGUN_SEARCH;
    if (!track_target(p_gun)) {
        rotate_object(p_gun);
        return;
    }
    u32 tgt = p_gun->PTarget;
    if (tgt == 0 || tgt >= THINGS_LIMIT) {
        LqErrorLog("KRVN: %s: Tried to shoot at invalid target 0x%p\n", __func__, (void *)(uintptr_t)tgt);
        p_gun->PTarget = 0;
        return;
    }
    const Thing *p_tgt = &things[tgt];
    const AltHeight ty = fine_to_alt(thing_fine_y(p_tgt)) + AltHeight(p_tgt->Type == TT_PERSON ? 20 : 0);
    if (mounted_los(p_gun->X >> 8, fine_to_alt(thing_fine_y(p_gun)) + AltHeight(40), p_gun->Z >> 8, p_tgt->X >> 8, ty,
            p_tgt->Z >> 8))
        mgun_shoot_at_target(p_gun);
    rotate_object(p_gun);
}

void init_mgun_explode(Thing *p_gun)
{
    if (p_gun->Flag & BldF_Destroyed)
        return;
    p_gun->Flag |= BldF_Destroyed;
    play_at(p_gun, SMP_MGUN_EXPLODE, 0, 3);
    p_gun->State = BldSt_MGUN_EXPLODED;
    s16 mx, mz;
    EighthHeight my;
    s16 idx = thing_index_of(p_gun);
    // The position is read while the thing still exists, and so is the radius below; after
    // remove_thing only the local copies are used.
    get_thing_position_mapcoords(&mx, &my, &mz, idx);
    s32 fx = p_gun->X >> 8, fz = p_gun->Z >> 8;
    if (fx < 0 || fx > MAP_COORD_MAX || fz < 0 || fz > MAP_COORD_MAX)
        return;
    s32 radius = 4 * p_gun->Radius;
    building_hooks.Bang(p_gun->X, thing_fine_y(p_gun), p_gun->Z, 15);
    delete_node(p_gun);
    remove_thing(idx);
    // The shockwave compares its height with `Thing.Y` >> 8: an eighth of
    // the gun's map height.
    building_hooks.Shockwave(mx, eighths_to_alt(my), mz, radius, 5000, nullptr);
}

// Damage and collapse --------------------------------------------------------

s32 building_hit_by_bullet(Thing *p_building, s16 damage, s32 a3, s32 a4, s32 a5, s16 shooter)
{
    (void)a3, (void)a4, (void)a5;
    if (Thing *p_shooter = get_thing_safe(shooter, TT_PERSON))
        p_shooter->U.UPerson.Flag3 |= 0x40;
    if (p_building->SubType == SubTT_BLD_MGUN) {
        p_building->Flag |= BldF_MgunHit;
        if (p_building->Flag & BldF_Destroyed)
            return 0;
        // A gun takes a quarter of the damage. When it dies it returns what it absorbed: with
        // health 30 and damage 400 it takes 100, ends at -70 and returns 100 - 70 = 30. A gun that
        // survives or is already destroyed returns 0.
        p_building->Health = (s16)(p_building->Health - (damage >> 2));
        p_building->U.UObject.HitTimer = 5;
        if (p_building->Health <= 0) {
            s32 left = p_building->Health;
            init_mgun_explode(p_building);
            return (damage >> 2) + left;
        }
        return 0;
    }
    if (p_building->Flag & BldF_Destroyed)
        return damage;
    play_at(p_building, SMP_BULLET_HITS_BUILDING, 0, 1);
    // Other buildings take half the damage and fall below 0, not at 0. From the starting 8024,
    // hits of 100 leave 24 after 160, and the next one brings the collapse. The difference is kept
    // in 32 bits until after the test.
    s32 health = p_building->Health - (damage >> 1);
    if (health < 0)
        collapse_building(p_building->X >> 8, eighths_to_alt(thing_map_height(p_building)), p_building->Z >> 8,
            p_building);
    p_building->Health = (s16)health;
    return damage;
}


void explode_thing_building(s16 bldng, s32 x, AltHeight y, s32 z) { building_hooks.ExplodeBuilding(bldng, x, y, z); }

namespace {

TrafficNode *checked_tnode(Thing *p_bldng, int k)
{
    s16 t = p_bldng->U.UObject.TrafficNodes[k];
    if (t == 0)
        return nullptr;
    if (game_traffic_nodes == nullptr || t < 0 || t >= (s32)next_traffic_node) {
        LqErrorLog("KRVN: %s: Building %hd traffic node T%d %hd outside the %hu in use; skipped\n",
            "collapse_building_process_tnodes", thing_index_of(p_bldng), k, t, next_traffic_node);
        return nullptr;
    }
    return &game_traffic_nodes[t];
}

// Links are stored as negated node numbers, so node 12 is kept as -12, and 0 marks a free place.
// If all four places hold other nodes, no link is made.
void tnode_link_to(TrafficNode *p_from, s16 to)
{
    for (int k = 0; k < 4; k++) {
        if (p_from->Link[k] == -to)
            return;
        if (p_from->Link[k] == 0) {
            p_from->Link[k] = (s16)-to;
            p_from->LinkFlags[k] = 0x40;
            return;
        }
    }
}

void tnode_unlink_from(TrafficNode *p_from, s16 to)
{
    for (int k = 0; k < 4; k++) {
        if (p_from->Link[k] == -to) {
            p_from->Link[k] = 0;
            return;
        }
    }
}

} // namespace

void collapse_building_process_tnodes(Thing *p_building)
{
    TrafficNode *n[4];
    s16 t[4];
    for (int k = 0; k < 4; k++) {
        n[k] = checked_tnode(p_building, k);
        t[k] = n[k] ? p_building->U.UObject.TrafficNodes[k] : 0;
        if (n[k])
            n[k]->Flags |= 0x3000;
    }
    // Node 0 gains a link to 1 and loses the one to 3; node 2 gains one to 3 and loses the one to
    // 1. Each change needs both of its nodes, so a missing one skips just the changes it takes
    // part in.
    if (n[0] && n[1])
        tnode_link_to(n[0], t[1]);
    if (n[2] && n[3])
        tnode_link_to(n[2], t[3]);
    if (n[0] && n[3])
        tnode_unlink_from(n[0], t[3]);
    if (n[2] && n[1])
        tnode_unlink_from(n[2], t[1]);
}

// Brings down the train tracks within 8 cells of a station. Each cell's walk only remembers the
// first standing track, and the collapse starts after the walk, as it changes the things being
// walked over. That track takes its chain along, so later cells can meet pieces already destroyed.
void collapse_building_station(Thing *p_building)
{
    if (game_my_big_map == nullptr)
        return;
    s32 cx = p_building->X >> 16, cz = p_building->Z >> 16;
    for (s32 tz = cz - 8; tz <= cz + 8; tz++) {
        for (s32 tx = cx - 8; tx <= cx + 8; tx++) {
            if (!map_tile_in_range(tx, tz))
                continue;
            s16 found = 0;
            for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, 2500, [&](s16 i) {
                if (i <= 0)
                    return true;
                const Thing *p = &things[i];
                if (p->Type == TT_BUILDING && p->SubType == SubTT_BLD_TRAIN_TRACK && !(p->Flag & BldF_Destroyed)) {
                    found = i;
                    return false;
                }
                return true;
            });
            if (found != 0)
                collapse_building(tx * 256, AltHeight(0), tz * 256, &things[found]);
        }
    }
}

// Follows the building's two chains, first along ChainLinkA and then along ChainLinkB, and blows
// up each piece with the same x, y, z. BldF_Destroyed stops a walk that meets a fallen piece, and
// BLD_CHAIN_STEPS_LIMIT bounds it in any case.
void collapse_building_shuttle_loader(s32 x, AltHeight y, s32 z, Thing *p_building)
{
    for (int chain = 0; chain < 2; chain++) {
        s16 prev = thing_index_of(p_building);
        s16 cur = chain == 0 ? p_building->U.UObject.ChainLinkA : p_building->U.UObject.ChainLinkB;
        for (int k = 0; k < BLD_CHAIN_STEPS_LIMIT; k++) {
            if (cur <= 0) {
                // At the end of a road chain prev is the last piece, or the building itself if the
                // chain is empty, and that thing is unlinked from the traffic nodes.
                if (p_building->SubType == SubTT_BLD_BEZIER_ROAD)
                    tnode_all_unlink_thing(prev);
                break;
            }
            if (cur >= THINGS_LIMIT || things[cur].Type != TT_BUILDING) {
                LqErrorLog("KRVN: %s: Building %hd chain link %hd names no building; chain ended\n", __func__, prev,
                    cur);
                break;
            }
            Thing *p = &things[cur];
            if (p->Flag & BldF_Destroyed)
                break;
            p->Flag |= BldF_Destroyed;
            explode_thing_building(cur, x, y, z);
            p->Type = TT_UNKN55;
            prev = cur;
            // Read after the explosion and the change of Type, so both must leave the links in the
            // record alone.
            cur = chain == 0 ? p->U.UObject.ChainLinkA : p->U.UObject.ChainLinkB;
        }
    }
}

void collapse_building(s32 x, AltHeight y, s32 z, Thing *p_building)
{
    s16 idx = thing_index_of(p_building);
    // One rumble serves for several collapses: if the effect is still there it is moved to this
    // building, otherwise a new one is made. Its index is negative, as sthings is addressed below
    // zero.
    s16 sfx = ingame.CollapsingBuilding;
    if (sfx < 0 && sfx >= -STHINGS_LIMIT && sthings[sfx].Type == TT_SFX) {
        SimpleThing *p_sfx = &sthings[sfx];
        p_sfx->X = p_building->X;
        set_thing_fine_y(p_sfx, eighths_to_fine(thing_map_height(p_building)));
        p_sfx->Z = p_building->Z;
        p_sfx->State = 1;
    } else {
        play_at(p_building, SMP_BUILDING_COLLAPSE, 0, 3);
        s16 mx, mz;
        EighthHeight my;
        get_thing_position_mapcoords(&mx, &my, &mz, idx);
        SimpleThing *p_sfx = create_sound_effect(mx, eighths_to_alt(my), mz, SMP_COLLAPSE_RUMBLE, 127, -1);
        if (p_sfx != nullptr) {
            p_sfx->State = 1;
            ingame.CollapsingBuilding = (s16)(p_sfx - sthings);
        }
    }
    collapse_building_process_tnodes(p_building);
    if (p_building->SubType == SubTT_BLD_TRAIN_STATION)
        collapse_building_station(p_building);
    switch (p_building->SubType) {
    case SubTT_BLD_SHUTTLE_LOADER:
    case SubTT_BLD_BEZIER_ROAD:
    case SubTT_BLD_TRAIN_TRACK:
    case SubTT_BLD_TRACK_29:
        collapse_building_shuttle_loader(x, y, z, p_building);
        break;
    default:
        break;
    }
    // Tested only here, since a chain that closes into a ring can have destroyed this very
    // building in the call above; it must not explode twice.
    if (p_building->Flag & BldF_Destroyed)
        return;
    TqBool no_crater = false;
    s32 obj = p_building->U.UObject.Object;
    if (objects_in_use(obj, 1))
        no_crater = (game_objects[obj].ObjFlags & 0x100) && !(render_floor_flags & 0x2);
    if (!no_crater) {
        building_hooks.Crater(p_building->X >> 16, p_building->Z >> 16, 3);
        for (int k = 0; k < 32; k++) {
            // Each offset lies from -127 to 128. Drawing them in separate statements fixes the
            // order of the random numbers, which two draws among the arguments of one call would
            // not.
            s32 oz = (LqRandomAnyShort() & 255) - 127;
            s32 ox = (LqRandomAnyShort() & 255) - 127;
            building_hooks.Bang((x + ox) << 8, FineHeight(0), (z + oz) << 8, 65);
        }
    }
    p_building->Flag |= BldF_Destroyed;
    explode_thing_building(idx, x, y, z);
    // The new Type takes the wreck out of later tests for TT_BUILDING, such as the track search
    // and the chain walk.
    p_building->Type = TT_UNKN55;
}

// The per-turn step ----------------------------------------------------------

void process_building(Thing *p_building)
{
    // A request goes before the kind's own step. collapse_building leaves the request bit set, so
    // a later call finds the building destroyed and clears it.
    if (p_building->Flag & BldF_CollapseReq) {
        if (p_building->Flag & BldF_Destroyed)
            p_building->Flag &= ~BldF_CollapseReq;
        else
            collapse_building(p_building->X >> 8, eighths_to_alt(thing_map_height(p_building)), p_building->Z >> 8,
            p_building);
        return;
    }
    TqBool destroyed = (p_building->Flag & BldF_Destroyed) != 0;
    switch (p_building->SubType) {
    case SubTT_BLD_SHUTTLE_LOADER:
        if (!destroyed)
            process_shuttle_loader(p_building);
        break;
    case SubTT_BLD_DOME:
        if (!destroyed)
            process_dome1(p_building);
        break;
    case SubTT_BLD_MGUN:
        if (!destroyed)
            process_mounted_gun(p_building);
        break;
    case SubTT_BLD_GATE:
        process_gate1(p_building);
        break;
    case SubTT_BLD_ROTOR:
        process_bld36(p_building);
        break;
    default:
        // Only kinds without a step of their own collapse through State; for domes, gates and guns
        // State holds their own phases.
        if (p_building->State == BldSt_COLLAPSE)
            collapse_building(p_building->X >> 8, eighths_to_alt(thing_map_height(p_building)), p_building->Z >> 8,
            p_building);
        break;
    }
}

// Shuttle pod faces ------------------------------------------------------------

void set_object_flag(u16 object, u8 value)
{
    if (!objects_in_use(object, 1))
        return;
    const Object &o = game_objects[object];
    for (s32 f = o.StartFace; f < (s32)o.StartFace + o.NumbFaces; f++) {
        if (game_object_faces3 == nullptr || f >= (s32)next_object_face3 || f >= (s32)game_object_faces3_limit)
            break;
        game_object_faces3[f].DrawMode = value;
    }
    for (s32 f = o.StartFace4; f < (s32)o.StartFace4 + o.NumbFaces4; f++) {
        if (game_object_faces4 == nullptr || f >= (s32)next_object_face4 || f >= (s32)game_object_faces4_limit)
            break;
        ObjectFace4 &q = game_object_faces4[f];
        q.DrawMode = value;
        // Only the four-cornered faces get new PointNormal values: two and two for draw mode 5,
        // and 32 at all four corners for any other mode, which replaces what an earlier 5 wrote.
        if (value == 5) {
            q.PointNormal[0] = 128;
            q.PointNormal[1] = 128;
            q.PointNormal[2] = 63;
            q.PointNormal[3] = 63;
        } else {
            for (int k = 0; k < 4; k++)
                q.PointNormal[k] = 32;
        }
    }
}
