// Trains: carriages shuttle along a chain of track buildings between the two
// ends of the line, keep their spacing, brake and reverse at the ends, put
// their passengers down on the station's exit face and take on the people
// waiting on or around its boarding face.
#include "vehtrain.h"
#include "vehicle.h"

#include "building.h"
#include "engine_records.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "thing.h"
#include "thing_face.h"
#include "vehtraffic.h"

namespace {

enum : s16 {
    TRAIN_SPEED = 1350,
    TRAIN_SPACING_STEP = 200,
    TRAIN_BOARD_WAIT = 100,
    TRAIN_BACK_TURN_RATE = 480,
    TRAIN_REVERSE_STEPS = 5,
};
enum : s32 {
    TRAIN_NEAR_NODE = 0x40000,   // squared map units: 512
    TRAIN_PITCH_FROM = 0x4000,   // squared map units: 128
    TRAIN_PITCH_LIMIT = 100,
    TRAIN_HEIGHT_RAISE = 3840,
};
enum : u16 {
    SMP_TRAIN_ARRIVE = 225,   // to 228
    SMP_TRAIN_DEPART = 97,
    SMP_TRAIN_REVERSE = 98,
};
enum : u32 {
    // Walk bounds: boardings and put-downs per turn, persons on the list.
    TRAIN_PASSENGER_LIMIT = 999,
    TRAIN_PERSON_WALK_LIMIT = THINGS_LIMIT,
    // A person put down by a train: a bit of its own person flags.
    TRAIN_PUT_DOWN_FLAG = 0x00000004,
    PERSON_STATE_PROTECT = 43,
    PB_LEFT_TRAIN = 0x80,
};

inline TqBool thing_slot_valid(s32 i) { return i > 0 && i < THINGS_LIMIT; }

inline TqBool is_building_thing(s32 i) { return thing_slot_valid(i) && things[i].Type == TT_BUILDING; }

inline TqBool is_person_thing(s32 i) { return thing_slot_valid(i) && things[i].Type == TT_PERSON; }

inline TqBool is_carriage(s32 i)
{
    return thing_slot_valid(i) && things[i].Type == TT_VEHICLE && things[i].SubType == SubTT_VEH_TRAIN;
}

inline s32 iabs(s32 v) { return v < 0 ? -v : v; }

void train_sample(Thing *p_vehicle, u16 sample) { vehicle_hooks.play_dist_sample(p_vehicle, (s16)sample, 127, 64, 100, 0, 1); }

// The track ahead is gone or was never a building: the carriage is lost.
void train_crash(Thing *p_vehicle)
{
    p_vehicle->Flag |= TngF_Destroyed;
    start_crashing(p_vehicle);
    p_vehicle->U.UVehicle.ReqdSpeed = 0;
}

// A chain link that is neither the end (0) nor a building cannot be run
// to: the carriage crashes rather than read a thing with it.
TqBool track_link_good(Thing *p_vehicle, s16 from, s16 link)
{
    if (link == 0 || is_building_thing(link))
        return true;
    LqErrorLog("KRVN: %s: Carriage Thing(%hd) track Thing(%hd) links to %hd, not a building; the carriage crashes\n",
        __func__, p_vehicle->SelfIndex, from, link);
    train_crash(p_vehicle);
    return false;
}

// The building up to five steps from `from` along one direction of the
// line; the walk stops at the line's end, so a short line reverses at its
// far end. 0 when a link was broken (the carriage crashed).
s16 track_steps(Thing *p_vehicle, s16 from, TqBool forward)
{
    s16 at = from;
    for (int k = 0; k < TRAIN_REVERSE_STEPS; k++) {
        const Thing *p_b = &things[at];
        const s16 next = forward ? bld_chain_next(p_b) : bld_chain_prev(p_b);
        if (!track_link_good(p_vehicle, at, next))
            return 0;
        if (next == 0)
            break;
        at = next;
    }
    return at;
}

// A carriage link from the record (`Owner`, `NextCarriage`) that does not
// name a carriage is cut, with a line.
Thing *linked_carriage(Thing *p_vehicle, s16 *p_link)
{
    const s16 c = *p_link;
    if (c == 0)
        return nullptr;
    if (is_carriage(c) && c != p_vehicle->SelfIndex)
        return &things[c];
    LqErrorLog("KRVN: %s: Carriage Thing(%hd) linked to %hd, not a carriage; link cut\n", __func__,
        p_vehicle->SelfIndex, c);
    *p_link = 0;
    return nullptr;
}

// Whether a quad face and its first three corners are in use.
TqBool face_usable(s32 face)
{
    if (face <= 0 || game_object_faces4 == nullptr || (u32)face >= next_object_face4
        || (u32)face >= game_object_faces4_limit)
        return false;
    const ObjectFace4 *p_face = &game_object_faces4[face];
    if (game_objects == nullptr || p_face->Object >= next_object || p_face->Object >= game_objects_limit)
        return false;
    for (int k = 0; k < 3; k++)
        if (game_object_points == nullptr || p_face->PointNo[k] >= next_object_point
            || p_face->PointNo[k] >= game_object_points_limit)
            return false;
    return true;
}

// A face's walk list items [*p_start, *p_start + *p_count): false when its
// header or items lie outside the lists made. Header 0 is an empty list.
TqBool face_walk_list(s32 face, u32 *p_start, u32 *p_count)
{
    *p_start = *p_count = 0;
    const u16 head = game_object_faces4[face].Dim;
    if (head == 0)
        return true;
    if (game_walk_headers == nullptr || game_walk_items == nullptr || head >= next_walk_header)
        return false;
    const WalkHeader &h = game_walk_headers[head];
    if ((u32)h.StartItem + h.Count > next_walk_item)
        return false;
    *p_start = h.StartItem;
    *p_count = h.Count;
    return true;
}

// A walk item names a neighbouring quad face as its negative number.
TqBool item_face(u32 item, s32 *p_face)
{
    *p_face = -(s32)game_walk_items[item];
    return face_usable(*p_face);
}

// Whether people can be put down on `exit_face` and looked for around
// `board_face` (0 for either: none there).
TqBool station_faces_usable(s16 board_face, s16 exit_face)
{
    if (exit_face != 0 && !face_usable(exit_face))
        return false;
    if (board_face == 0)
        return true;
    if (!face_usable(board_face))
        return false;
    u32 start, count;
    if (!face_walk_list(board_face, &start, &count))
        return false;
    for (u32 k = 0; k < count; k++) {
        s32 f;
        u32 s2, c2;
        if (!item_face(start + k, &f) || !face_walk_list(f, &s2, &c2))
            return false;
    }
    return true;
}

// Takes the station faces of the end piece B; faces the map data gets
// wrong are not used: no boarding or unloading at that end.
void take_station_faces(Thing *p_vehicle, const Thing *p_b)
{
    auto &v = p_vehicle->U.UVehicle;
    v.TrainBoardFace = p_b->U.UObject.StationFace1;
    v.TrainExitFace = p_b->U.UObject.StationFace2;
    if (!station_faces_usable(v.TrainBoardFace, v.TrainExitFace)) {
        LqErrorLog("KRVN: %s: Station of track Thing(%hd) has faces %hd and %hd out of range; no boarding or "
                   "unloading there\n",
            __func__, p_b->SelfIndex, v.TrainBoardFace, v.TrainExitFace);
        v.TrainBoardFace = 0;
        v.TrainExitFace = 0;
    }
}

// Heading error wrapped into -1024..1024.
s32 heading_error(s32 heading, s32 toward)
{
    s32 e = heading - toward;
    if (e < -1024)
        e += 2048;
    else if (e > 1024)
        e -= 2048;
    return e;
}

struct TrackTarget {
    s64 dx, dz, d;
    FineHeight height;
};

TrackTarget target_of(const Thing *p_vehicle, const Thing *p_b)
{
    TrackTarget t;
    t.dx = (s64)(p_b->X >> 8) - (p_vehicle->X >> 8);
    t.dz = (s64)(p_b->Z >> 8) - (p_vehicle->Z >> 8);
    t.d = t.dx * t.dx + t.dz * t.dz;
    // A track piece keeps its height eightfold, as every building.
    t.height = fine8_to_fine(building_fine8_y(p_b) + Fine8Height(TRAIN_HEIGHT_RAISE));
    return t;
}

// Pitch toward the target's height: positive when it rises ahead (running
// forward) or behind (running backward).
void pitch_toward(Thing *p_vehicle, const TrackTarget &t, TqBool backward)
{
    if (t.d <= TRAIN_PITCH_FROM)
        return;
    const s64 dy = (s64)(t.height.raw() >> 6) - (thing_fine_y(p_vehicle).raw() >> 6);
    s32 a = (s32)vehicle_arctan_wide(dy * dy, t.d) - 1024;
    if (a < -TRAIN_PITCH_LIMIT)
        a = -TRAIN_PITCH_LIMIT;
    if (a > TRAIN_PITCH_LIMIT)
        a = TRAIN_PITCH_LIMIT;
    const TqBool keep = backward ? dy <= 0 : dy >= 0;
    p_vehicle->U.UVehicle.Pitch = (s16)(keep ? a : -a);
}

void steer_toward(Thing *p_vehicle, const TrackTarget &t, TqBool backward)
{
    auto &v = p_vehicle->U.UVehicle;
    s32 toward = vehicle_arctan_wide(t.dx, t.dz);
    if (backward)
        toward = (toward + 1024) & 0x7FF;
    const s32 e = heading_error(v.Heading, toward);
    if (iabs(e) > 100)
        p_vehicle->Speed = 0;
    if (e == 0)
        return;
    if (iabs(e) < 50) {
        v.TurnRate = (s16)(-2 * e);
        return;
    }
    const s32 rate = backward ? TRAIN_BACK_TURN_RATE : (2048 - (p_vehicle->Speed >> 3)) >> 2;
    v.TurnRate = (s16)(e > 0 ? -rate : rate);
}

// Running one way along the line: forward along `ChainNext` behind the
// carriage in `Owner`, or backward along `ChainPrev` behind `NextCarriage`.
void train_run(Thing *p_vehicle, TqBool backward)
{
    auto &v = p_vehicle->U.UVehicle;
    const Thing *p_b = &things[v.TNode];
    const TrackTarget t = target_of(p_vehicle, p_b);
    v.ReqdSpeed = backward ? -TRAIN_SPEED : TRAIN_SPEED;
    Thing *p_lead = backward ? linked_carriage(p_vehicle, &v.NextCarriage) : linked_carriage(p_vehicle, &p_vehicle->Owner);
    if (p_lead != nullptr) {
        v.ReqdSpeed = p_lead->U.UVehicle.ReqdSpeed;
        if ((p_lead->Flag & VehF_CHAIN_BACKWARD) != (p_vehicle->Flag & VehF_CHAIN_BACKWARD)) {
            // The carriage ahead has reversed: reverse behind it.
            p_vehicle->Flag ^= VehF_CHAIN_BACKWARD;
            const s16 target = track_steps(p_vehicle, v.TNode, backward);
            if (target == 0)
                return;
            v.TNode = target;
            p_vehicle->State = VehSt_TRAIN_WAIT;
            if (v.TrainBoardFace != 0)
                train_sample(p_vehicle, SMP_TRAIN_REVERSE);
            v.TrainBoardFace = p_lead->U.UVehicle.TrainBoardFace;
            v.TrainExitFace = p_lead->U.UVehicle.TrainExitFace;
            v.ReqdSpeed = 0;
        } else {
            thing_unkn_change_speed(p_vehicle, p_lead, backward ? -TRAIN_SPACING_STEP : TRAIN_SPACING_STEP);
        }
    }
    if (p_vehicle->State != VehSt_TRAIN_WAIT && t.d < TRAIN_NEAR_NODE) {
        const s16 next = backward ? bld_chain_prev(p_b) : bld_chain_next(p_b);
        if (!track_link_good(p_vehicle, v.TNode, next))
            return;
        if (next != 0) {
            v.TNode = next;
        } else if (p_vehicle->Speed != 0) {
            v.ReqdSpeed = 0;
        } else {
            // Stopped at the end of the line: reverse and serve the station.
            p_vehicle->Flag ^= VehF_CHAIN_BACKWARD;
            const s16 target = track_steps(p_vehicle, v.TNode, backward);
            if (target == 0)
                return;
            v.TNode = target;
            p_vehicle->State = VehSt_TRAIN_ARRIVED;
            take_station_faces(p_vehicle, p_b);
            v.ReqdSpeed = 0;
        }
    }
    pitch_toward(p_vehicle, t, backward);
    steer_toward(p_vehicle, t, backward);
}

// Whether a person rides in a train.
TqBool rides_a_train(const Thing *p_person)
{
    if ((p_person->Flag & TngF_InVehicle) == 0)
        return false;
    return is_carriage(p_person->U.UPerson.Vehicle);
}

// Whether a person standing on the face may board.
TqBool may_board(const Thing *p_person)
{
    const auto &u = p_person->U.UPerson;
    if (p_person->Flag & PF_PERSUADED) {
        const s16 persuader = p_person->Owner;
        return is_person_thing(persuader) && rides_a_train(&things[persuader]);
    }
    if (is_agent(p_person)) {
        if (u.BoardBits & VehPB_SENT_TO_ENTER)
            return true;
        if (p_person->State != PERSON_STATE_PROTECT)
            return false;
        const s16 protectee = p_person->Owner;
        if (!is_person_thing(protectee))
            return false;
        const Thing *p_prot = &things[protectee];
        return (p_prot->U.UPerson.BoardBits & VehPB_SENT_TO_ENTER) || rides_a_train(p_prot);
    }
    return (u.BoardBits & PB_LEFT_TRAIN) == 0;
}

// The first boarder on the boarding face, its walk-list neighbours or
// theirs; 0 none.
s16 find_boarder(s16 board_face)
{
    u32 start, count;
    if (!face_usable(board_face) || !face_walk_list(board_face, &start, &count))
        return 0;
    for (u32 k = 0; k < count; k++) {
        s32 f;
        if (!item_face(start + k, &f))
            continue;
        s16 p = train_unkn_func_02((s16)f);
        if (p != 0)
            return p;
        u32 s2, c2;
        if (!face_walk_list(f, &s2, &c2))
            continue;
        for (u32 j = 0; j < c2; j++) {
            s32 g;
            if (!item_face(s2 + j, &g))
                continue;
            p = train_unkn_func_02((s16)g);
            if (p != 0)
                return p;
        }
    }
    return train_unkn_func_02(board_face);
}

} // namespace

void thing_unkn_change_speed(Thing *p_vehicle, Thing *p_other, s16 step)
{
    const s64 s = (((s64)(u16)p_vehicle->Radius * 386) >> 8) + (((s64)(u16)p_other->Radius * 386) >> 8) + 64;
    const s64 dx = (s64)(p_vehicle->X - p_other->X) >> 8, dz = (s64)(p_vehicle->Z - p_other->Z) >> 8;
    const s64 q = dx * dx + dz * dz;
    if (q > s * s + 256)
        p_vehicle->Speed = (s16)(p_vehicle->Speed + step);
    else if (q < s * s - 256)
        p_vehicle->Speed = (s16)(p_vehicle->Speed - step);
}

void train_unkn_st18_func_2(Thing *p_vehicle) { train_run(p_vehicle, false); }

void train_unkn_st18_func_1(Thing *p_vehicle) { train_run(p_vehicle, true); }

void set_xz_for_unkn3(s16 face, s32 *p_x, s32 *p_z)
{
    const s32 r1 = LqRandomAnyShort() & 15;
    const s32 r2 = LqRandomAnyShort() & 15;
    if (!face_usable(face)) {
        *p_x = *p_z = 0;
        return;
    }
    const ObjectFace4 *p_face = &game_object_faces4[face];
    const Object *p_obj = &game_objects[p_face->Object];
    const ObjectPoint &a = game_object_points[p_face->PointNo[0]];
    const ObjectPoint &b = game_object_points[p_face->PointNo[1]];
    const ObjectPoint &c = game_object_points[p_face->PointNo[2]];
    // The weighted sums are 16-bit values: they wrap before the shift.
    const s16 wx = (s16)((b.X - a.X) * r1 + (c.X - a.X) * (16 - r1));
    const s16 wz = (s16)((b.Z - a.Z) * r2 + (c.Z - a.Z) * (16 - r2));
    *p_x = a.X + (wx >> 4) + p_obj->MapX;
    *p_z = a.Z + (wz >> 4) + p_obj->MapZ;
}

s32 train_unkn_st21_exit_func_1(Thing *p_vehicle)
{
    auto &v = p_vehicle->U.UVehicle;
    const s16 face = v.TrainExitFace;
    if (!face_usable(face))
        return 0;
    for (u32 k = 0; k < TRAIN_PASSENGER_LIMIT && v.PassengerHead != 0; k++) {
        const s16 p = v.PassengerHead;
        if (!is_person_thing(p)) {
            LqErrorLog("KRVN: %s: Carriage Thing(%hd) passenger %hd is not a person; unloading ends\n", __func__,
                p_vehicle->SelfIndex, p);
            v.PassengerHead = 0;
            break;
        }
        Thing *p_person = &things[p];
        p_person->Flag &= ~((u32)TngF_InVehicle | (u32)VehPF_QUARTER_TURN);
        v.PassengerHead = p_person->U.UPerson.LinkPassenger;
        s32 x, z;
        set_xz_for_unkn3(face, &x, &z);
        p_person->X = x * 256;
        p_person->Z = z * 256;
        p_person->U.UPerson.OnFace = (s16)-face;
        set_thing_height_on_face_quad(p_person, x * 256, z * 256, face);
        p_person->Flag |= TRAIN_PUT_DOWN_FLAG;
        add_node_thing(p);
        p_person->U.UPerson.BoardBits |= PB_LEFT_TRAIN;
        // The person's own mark, which ends its wait for a train.
        p_person->U.UPerson.Flag3 |= PF3_LEFT_TRAIN;
    }
    return 0;
}

s16 train_unkn_func_02(s16 face)
{
    s16 found = 0;
    walk_thing_list(
        same_type_head[STH_PEOPLE], TRAIN_PERSON_WALK_LIMIT, [](s16 i) { return thing_slot_valid(i); },
        [](s16 i) { return things[i].SameTypeNext; },
        [&](s16 i) {
            const Thing *p = &things[i];
            if (p->U.UPerson.OnFace != -face || (p->Flag & TngF_InVehicle))
                return true;
            if (!may_board(p))
                return true;
            found = i;
            return false;
        });
    return found;
}

void train_unkn_st20_func_1(Thing *p_vehicle)
{
    auto &v = p_vehicle->U.UVehicle;
    if (v.TrainBoardFace != 0) {
        for (u32 k = 0; k < TRAIN_PASSENGER_LIMIT; k++) {
            const s16 p = find_boarder(v.TrainBoardFace);
            if (p == 0)
                break;
            person_clear_route_and_teleport_to_vehicle(p_vehicle, &things[p]);
            v.BoardTimer = TRAIN_BOARD_WAIT;
        }
    }
    v.BoardTimer--;
    if (v.BoardTimer <= 0) {
        p_vehicle->State = VehSt_TRAIN_RUN;
        train_sample(p_vehicle, SMP_TRAIN_DEPART);
    }
}

void process_train(Thing *p_vehicle)
{
    auto &v = p_vehicle->U.UVehicle;
    const s32 g = v.ReqdSpeed - p_vehicle->Speed;
    if (iabs(g) > 3)
        p_vehicle->Speed = (s16)(p_vehicle->Speed + (g >> 1));
    else
        p_vehicle->Speed = v.ReqdSpeed;

    if (p_vehicle->State == VehSt_CRASHING) {
        vehicle_enter_flight_unit(p_vehicle);
        const s32 falling = process_my_crashing_vehicle(p_vehicle);
        if (falling)
            move_flying_vehicle(p_vehicle);
        vehicle_leave_flight_unit(p_vehicle);
        if (falling)
            set_passengers_location(p_vehicle);
        return;
    }
    if (v.TNode != 0) {
        if (!thing_slot_valid(v.TNode)) {
            LqErrorLog("KRVN: %s: Carriage Thing(%hd) runs to %hd, not a thing; the carriage crashes\n", __func__,
                p_vehicle->SelfIndex, v.TNode);
            train_crash(p_vehicle);
            return;
        }
        if (things[v.TNode].Type != TT_BUILDING || (things[v.TNode].Flag & TngF_Destroyed)) {
            train_crash(p_vehicle);
            return;
        }
    }
    switch (p_vehicle->State) {
    case VehSt_TRAIN_RUN:
        if (v.TNode != 0) {
            if (p_vehicle->Flag & VehF_CHAIN_BACKWARD)
                train_unkn_st18_func_1(p_vehicle);
            else
                train_unkn_st18_func_2(p_vehicle);
        }
        set_passengers_location(p_vehicle);
        move_vehicle(p_vehicle);
        break;
    case VehSt_TRAIN_ARRIVED:
        train_unkn_st21_exit_func_1(p_vehicle);
        p_vehicle->State = VehSt_TRAIN_BOARD;
        v.BoardTimer = TRAIN_BOARD_WAIT;
        train_sample(p_vehicle, (u16)(SMP_TRAIN_ARRIVE + (LqRandomAnyShort() & 3)));
        break;
    case VehSt_TRAIN_BOARD:
        train_unkn_st20_func_1(p_vehicle);
        set_passengers_location(p_vehicle);
        break;
    case VehSt_TRAIN_WAIT: {
        train_unkn_st21_exit_func_1(p_vehicle);
        // Either neighbour running again takes this carriage along.
        const s16 next = v.NextCarriage, front = p_vehicle->Owner;
        if ((is_carriage(next) && things[next].State == VehSt_TRAIN_RUN)
            || (is_carriage(front) && things[front].State == VehSt_TRAIN_RUN))
            p_vehicle->State = VehSt_TRAIN_RUN;
        set_passengers_location(p_vehicle);
        break;
    }
    default:
        LqErrorLog("KRVN: %s: Shagged %s %d state %d\n", __func__, vehicle_type_name(p_vehicle->SubType),
            (int)p_vehicle->SelfIndex, (int)p_vehicle->State);
        break;
    }
}

void preprogress_trains_turns(s32 turns)
{
    for (s32 n = 0; n < turns; n++) {
        for_each_used_thing([](s16 i) {
            Thing *p = &things[i];
            if (p->Type == TT_VEHICLE && p->SubType == SubTT_VEH_TRAIN)
                process_vehicle(p);
            return true;
        });
    }
}
