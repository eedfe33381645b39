// People going to points and things: the walking states GOTO_POINT,
// GOTO_POINT_REL and GOTO_PERSON along the waypoints of a person's path, the
// side-steps around obstacles, the return to a stored spot, and the movement
// orders players give their agents.
#include "people_goto.h"
#include "people_script.h"

#include <cstring>

#include "building.h"
#include "command.h"
#include "control.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "people.h"
#include "person_move.h"
#include "renderer.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "pathtrig.h"
#include "vehground.h"
#include "razor.h"

// Walks people along the waypoints of a path, one step a turn, and takes the orders that start
// such walks. An order checks that the person may move, stores the destination in GotoX and GotoZ,
// sets the State and replaces the path; the walking state then tests arrival, renews the heading
// when due, moves, and side-steps if the step was refused. ComTimer links these steps: while not
// negative it counts down to the next heading, and below zero it asks for one at once. PathIndex 0
// means there is no path. For a person in a vehicle, a destination is handed to the vehicle
// instead.
s16 goto_vehicle_health_seen[THINGS_LIMIT];

// The table holds, by the person's index, the health its vehicle had on the last turn of a chase;
// person_goto_person_nav compares against it to notice a change.
void goto_vehicle_health_reset(void) { std::memset(goto_vehicle_health_seen, 0, sizeof(goto_vehicle_health_seen)); }

void goto_chase_forget_vehicle_health(const Thing *p_person)
{
    // With 0 stored, a flying vehicle that has health left counts as changed on the next chase
    // turn, which brings its next drive order forward. Indexes outside the table are ignored.
    if (p_person->SelfIndex > 0 && p_person->SelfIndex < THINGS_LIMIT)
        goto_vehicle_health_seen[p_person->SelfIndex] = 0;
}

namespace {

enum GotoConsts : s32 {
    // Any negative ComTimer renews the heading, but this value also moves on to the next waypoint.
    GOTO_WAYPOINT_REACHED = -100,   // ComTimer: the current waypoint is reached
    // Larger than the distances compared with it, so the first test after a reset cannot find the
    // person "no nearer".
    GOTO_LAST_DIST_UNKNOWN = 32000,
    GOTO_POINT_ARRIVAL = 30,        // map units, to any waypoint of a GOTO_POINT
    GOTO_THING_ARRIVAL = 20,        // map units, to a waypoint when following a thing
    // The root is about 2896 map units, some 11 tiles.
    GOTO_FAR_AWAY_SQ = 0x800000,    // squared distance given to an unreachable target
    // The root is 2048 map units, or 8 tiles.
    GOTO_DEAD_TARGET_SQ = 0x400000, // a destroyed target nearer than this ends the walk
    // The root is 512 map units, or 2 tiles.
    GOTO_TARGET_MOVED_SQ = 0x40000, // the target left the destination by this much
    GOTO_WALK_TIMER = 48,
    FRAME_REC_SIZE = 8,
    FRAME_REC_NEXT = 6,
};


// Spreads costly work over the turns. The mask must be a power of two less one: with 7, person 5
// is served on turns 3, 11, 19 and so on.
inline TqBool person_turn_of(const Thing *p_person, u32 period_mask)
{
    return (((u32)(s32)p_person->SelfIndex + gameturn) & period_mask) == 0;
}

// Map distance estimate: the larger offset plus half the smaller.
s32 map_distance_estimate(s32 dx, s32 dz)
{
    // Offsets of 300 and -400 give 400 + 150 = 550 where the true distance is 500, so on a slant a
    // person has to come a little nearer to count as arrived.
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    return dx > dz ? dx + (dz >> 1) : dz + (dx >> 1);
}

u16 people_frames_entry(const Thing *p_person, u8 mode)
{
    // A type or mode outside the table falls back to the first entry, so callers always get one
    // that exists.
    if (p_person->SubType >= PEOPLE_FRAMES_TYPES || mode >= PEOPLE_FRAMES_MODES)
        return people_frames[0][0];
    return people_frames[p_person->SubType][mode];
}

// The person faces its heading; the animation keeps its phase when the
// facing changes.
void person_face_heading(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    u16 a = arctan(p_person->VX, -p_person->VZ);
    // Adding 128, half a facing, rounds to the nearest of eight, and the mask wraps the top: 1950
    // + 128 = 2078 becomes 30, which is facing 0.
    u8 facing = (u8)(((a + 128) & 2047) >> 8);
    if (facing == u.Angle)
        return;
    u16 entry = people_frames_entry(p_person, u.AnimMode);
    // The phase is how far the animation has come from the start frame of the old facing. If that
    // starts at 100 and the frame is 103, a new facing starting at 140 continues at 143. This
    // needs the old Angle, so it is worked out before Angle changes.
    s32 phase = (s32)p_person->Frame - (s32)nstart_ani_entry(entry + (u.Angle & 7));
    u.Angle = facing;
    p_person->Frame = (u16)(nstart_ani_entry(entry + facing) + phase);
    p_person->StartFrame = (u16)(entry - 1);
}

// Standing with the weapon ready becomes walking with it.
void person_walk_if_standing_ready(Thing *p_person)
{
    u8 mode = p_person->U.UPerson.AnimMode;
    if (mode == 14 || mode == 15)
        set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
}

// Running persons run, walking ones leave the running mode.
void person_run_or_walk_mode(Thing *p_person)
{
    if (p_person->Flag2 & PF2_RUNNING)
        set_person_anim_mode(p_person, 19);
    else if (p_person->U.UPerson.AnimMode == 19)
        set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
}

TqBool path_is_at_last_waypoint(const Thing *p_person)
{
    s16 first = p_person->U.UPerson.PathIndex;
    // Without a valid path the person counts as being at the last waypoint.
    if (first <= 0 || first >= MY_PATHS_COUNT)
        return true;
    // PathOffset counts from 0: with three waypoints, offset 2 is the last.
    return p_person->PathOffset + 1 >= my_paths[first].WayPointCount;
}

// The arrival test to the current waypoint: `ComTimer` becomes "reached"
// when near enough, or when the person came no nearer (`strictly`: only when
// it went farther).
void test_waypoint_arrival(Thing *p_person, s32 arrival, TqBool strictly)
{
    TngUPerson &u = p_person->U.UPerson;
    s32 wx, wz;
    if (!path_current_waypoint(p_person, &wx, &wz))
        return;
    s32 m = map_distance_estimate(wx - (p_person->X >> 8), wz - (p_person->Z >> 8));
    // The command's range widens the final arrival alone, at 64 map units a step: range 1 makes it
    // 64 instead of 30. Waypoints on the way keep the narrow limit so that corners are not cut.
    if (path_is_at_last_waypoint(p_person) && u.ComRange * 64 > arrival)
        arrival = u.ComRange * 64;
    // Growing distance means the person has gone past the waypoint; without this test it would
    // walk on, away from a point it narrowly missed.
    TqBool no_nearer = strictly ? m > u.LastDist : m >= u.LastDist;
    // A standing person never comes nearer, so Speed must be above 0 for that to count; otherwise
    // it would tick off waypoints without moving.
    if (m < arrival || (p_person->Speed > 0 && no_nearer))
        u.ComTimer = GOTO_WAYPOINT_REACHED;
    u.LastDist = (u16)m;
}

// Heading towards a map point and the turns until it is recomputed.
void head_for_point(Thing *p_person, s32 wx, s32 wz)
{
    s32 dx = wx - (p_person->X >> 8), dz = wz - (p_person->Z >> 8);
    s32 d = (s32)LqSqrL((u32)((s64)dx * dx + (s64)dz * dz));
    // Standing exactly on the point gives 0, by which the lines below would divide.
    if (d < 1)
        d = 1;
    // The heading has a length of about 256: offsets of 30 and 40 give d = 50 and a heading of
    // (153, 204).
    p_person->VX = dx * 256 / d;
    p_person->VZ = dz * 256 / d;
    TngUPerson &u = p_person->U.UPerson;
    // Below 16 the division in the other branch would be by zero, so a slow person gets a fixed 10
    // turns. Otherwise the count is roughly the turns to the point: 50 units at speed 256 give 50
    // / 16 = 3.
    if (p_person->Speed < 16)
        u.ComTimer = 10;
    else
        u.ComTimer = (s16)(d / (p_person->Speed / 16));
}

// Takes the next waypoint after a reached one; true when the path is done
// (the walk is over).
TqBool take_next_waypoint(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // The next waypoint usually lies farther off than the one just reached; measured against the
    // old distance it would count as reached too.
    u.LastDist = GOTO_LAST_DIST_UNKNOWN;
    if (do_next_navigate_index(p_person)) {
        u.PathIndex = 0;
        p_person->State = NONE_STATE;
        return true;
    }
    return false;
}

// Heads along the path from its current waypoint (wx, wz): once that one was
// reached the next is taken. The last one reached ends the walk, and the
// person still takes this turn's step toward it: the "reached" mark must not
// outlive the path, or the next path's first waypoint would count as reached
// at once and the person would never set off.
void head_along_path(Thing *p_person, s32 wx, s32 wz)
{
    if (p_person->U.UPerson.ComTimer == GOTO_WAYPOINT_REACHED && !take_next_waypoint(p_person))
        path_current_waypoint(p_person, &wx, &wz);
    // This also overwrites ComTimer, which is how the "reached" mark goes away.
    head_for_point(p_person, wx, wz);
}

// The quarter turn to the right of the heading; a quarter of the length
// when a static blocked the step. -VX is taken from its low 16 bits.
void turn_a_quarter(Thing *p_person, s32 refusal)
{
    s32 neg_vx = (s32)(s16)(-p_person->VX);
    s32 vz = p_person->VZ;
    // A heading of (256, 0) becomes (0, -256), or (0, -64) when the refusal is negative.
    if (refusal < 0) {
        p_person->VX = vz >> 2;
        p_person->VZ = neg_vx >> 2;
    } else {
        p_person->VX = vz;
        p_person->VZ = neg_vx;
    }
}

void reverse_heading(Thing *p_person)
{
    p_person->VX = -p_person->VX;
    p_person->VZ = -p_person->VZ;
}

// What a refused step (`refusal` from person_move) does to the heading;
// `vehicle_case` adds the odd-turn rules for a person standing on a vehicle.
void side_step_after_refusal(Thing *p_person, s32 refusal, TqBool vehicle_case)
{
    TngUPerson &u = p_person->U.UPerson;
    const TqBool on_vehicle_odd = vehicle_case && (p_person->Flag & PF_ON_VEHICLE) && (gameturn & 1);
    // Refused again during a side-step: the person tries the opposite way. BumpCount is not
    // raised, as it counts side-steps begun.
    if (p_person->Flag & PF_SIDESTEP) {
        if (on_vehicle_odd) {
            p_person->VX *= 2;
            p_person->VZ *= 2;
            u.ComTimer = 2;
        } else {
            reverse_heading(p_person);
            u.ComTimer = 3;
        }
        return;
    }
    // No side-step is started here: the heading stays, and the same step is tried again next turn.
    if (word_1AA392 != 0 || (p_person->Flag2 & PF2_AREA_EDGE))
        return;
    p_person->Flag |= PF_SIDESTEP;
    // The countdown runs 3, 2, 1, 0, so the side-step lasts four more turns unless cut short. Then
    // ComTimer is negative, and the walking state clears the flag and heads for the waypoint
    // again.
    u.ComTimer = 3;
    u.BumpCount++;
    if (on_vehicle_odd) {
        reverse_heading(p_person);
        u.ComTimer = 5;
    } else {
        turn_a_quarter(p_person, refusal);
    }
}

// A vehicle the person sits in takes the order to drive to a point.
void send_vehicle_to(Thing *p_person, s32 x, s32 z)
{
    Thing *p_vehicle = thing_in_pool(p_person->U.UPerson.Vehicle);
    if (p_vehicle == nullptr || !start_goto_vehicle(p_vehicle, x, z)) {
        // fast_order_runs reads this mark after the order and then leaves the person and its
        // protectors as they were.
        p_person->Flag2 |= PF2_NO_ROUTE;
        return;
    }
    p_person->U.UPerson.GotoX = (s16)x;
    p_person->U.UPerson.GotoZ = (s16)z;
}

// The face the player's go-to marker stands on (0 the ground), kept for the
// orders of a player agent its player commands.
void set_goto_marker_face(const Thing *p_person, s16 face)
{
    if (agent_commanding_player(p_person) < 0)
        return;
    players[agent_commanding_player(p_person)].ShotFace = face;
}

TqBool state_takes_goto_order(s16 state)
{
    // The top bit of State is a separate mark, so it is masked off before the comparison.
    switch (state & 0x7FFF) {
    case NONE_STATE:
    case GOTO_POINT:
    case WAIT:
    case GOTO_PERSON:
    case GET_ITEM:
    case USE_VEHICLE:
        return true;
    default:
        return false;
    }
}

// The building owning the object of a face (positive a triangle, negative a
// quadrilateral), or null.
Thing *face_owner_building(s32 face)
{
    u16 object;
    // The sign picks the table and the size is the index, so -5 is quadrilateral 5. Face 0 and
    // indexes past either table have no owner.
    if (face > 0 && game_object_faces3 != nullptr && (u32)face < game_object_faces3_limit)
        object = game_object_faces3[face].Object;
    else if (face < 0 && game_object_faces4 != nullptr && (u32)-face < game_object_faces4_limit)
        object = game_object_faces4[-face].Object;
    else
        return nullptr;
    // Object 0 means no object.
    if (game_objects == nullptr || object == 0 || object >= game_objects_limit)
        return nullptr;
    Thing *p_bldng = thing_in_pool(game_objects[object].ThingIndex);
    if (p_bldng == nullptr || p_bldng->Type != TT_BUILDING)
        return nullptr;
    return p_bldng;
}

// The last road building along one chain link (A or B); a link of 0 or
// below ends the chain, and a chain that does not end within the pool's
// size stops at the building reached last.
const Thing *road_chain_end(const Thing *p_start, TqBool link_b)
{
    const Thing *p = p_start;
    for (u32 steps = 0; steps < THINGS_LIMIT; steps++) {
        s16 link = link_b ? p->U.UObject.ChainLinkB : p->U.UObject.ChainLinkA;
        const Thing *p_next = thing_in_pool(link);
        if (p_next == nullptr)
            break;
        p = p_next;
    }
    return p;
}

} // namespace

// --- Animation.

void person_frame_next(Thing *p_person)
{
    if (frame == nullptr || frame_end <= frame)
        return;
    u32 count = (u32)((frame_end - frame) / FRAME_REC_SIZE);
    // A frame past the table is left alone, so nothing is read outside it.
    if (p_person->Frame >= count)
        return;
    const u8 *rec = frame + (size_t)p_person->Frame * FRAME_REC_SIZE;
    // The next frame's number is stored low byte first; putting it together from bytes works at
    // any alignment.
    p_person->Frame = (u16)(rec[FRAME_REC_NEXT] | (rec[FRAME_REC_NEXT + 1] << 8));
}

void person_animation_step(Thing *p_person)
{
    p_person->Timer1 -= (s16)fifties_per_gameturn;
    // The frame changes once the timer falls below zero, not at zero.
    if (p_person->Timer1 < 0) {
        p_person->Timer1 = p_person->StartTimer1;
        person_frame_next(p_person);
    }
}

// --- Walking states.

void person_goto_point(Thing *p_person) { ASM_person_goto_point(p_person); }

void ASM_person_goto_point(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // A side-step leads away from the waypoint for a while. With the old distance kept, that would
    // pass for having gone past it.
    if (p_person->Flag & PF_SIDESTEP)
        u.LastDist = GOTO_LAST_DIST_UNKNOWN;
    person_walk_if_standing_ready(p_person);
    if (u.PathIndex != 0)
        test_waypoint_arrival(p_person, GOTO_POINT_ARRIVAL, false);
    // Three cases arrive here: an order's or a replan's -1, a reached waypoint, and a countdown
    // that ran out.
    if (u.ComTimer < 0) {
        p_person->Flag &= ~PF_SIDESTEP;
        // Covers orders that only stored the destination, such as peep_return_to_point, and paths
        // that were removed during the walk.
        if (u.PathIndex == 0)
            build_navigate_path(p_person, u.GotoX, u.GotoZ, 0);
        s32 wx, wz;
        if (!path_current_waypoint(p_person, &wx, &wz)) {
            // No waypoint to head for: the route is gone, the walk is over.
            u.PathIndex = 0;
            p_person->State = NONE_STATE;
            if (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE)
                finalise_razor_wire(p_person);
            return;
        }
        head_along_path(p_person, wx, wz);
        // Comes after the new heading is set, since the facing is derived from VX and VZ.
        person_face_heading(p_person);
    }
    u.ComTimer--;
    s32 refusal = person_move(p_person);
    if (refusal != 0) {
        // The step itself may have killed the person; nothing more may be changed then, least of
        // all its animation.
        if (p_person->Flag & PF_DESTROYED)
            return;
        side_step_after_refusal(p_person, refusal, true);
    }
    person_animation_step(p_person);
    // Reaching the last waypoint ended the walk earlier in this turn, but the final step was still
    // taken, so the wire is closed after that step and not before.
    if (p_person->State == NONE_STATE && (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE))
        finalise_razor_wire(p_person);
}

void person_goto_point_rel(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    person_walk_if_standing_ready(p_person);
    // VX and VZ come straight from the order here; there is no path and no waypoint.
    person_face_heading(p_person);
    if (p_person->Flag & PF_IN_VEHICLE)
        return;
    person_move(p_person);
    if (!(p_person->Flag & PF_DESTROYED))
        person_animation_step(p_person);
    if (is_agent(p_person)) {
        // One order moves an agent one step. It then waits, a state from which the next relative
        // order is accepted.
        p_person->State = WAIT;
        return;
    }
    const Command *p_cmd = person_command_checked(p_person, person_current_command(p_person), __func__);
    // Others go on to their next command, or to 0 if the current one cannot be read.
    u.ComCur = p_cmd != nullptr ? (s16)p_cmd->Next : 0;
    person_init_command(p_person);
}

void do_person_gotothingindex(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    Thing *p_target = thing_in_pool(p_person->GotoThingIndex);
    if (p_target == nullptr) {
        p_person->State = NONE_STATE;
        return;
    }
    // In this mode the person heads for the target's own destination rather than for the target.
    const TqBool follow = (p_person->Flag2 & PF2_FOLLOW_GOTO) != 0;
    if (p_person->Flag & PF_SIDESTEP)
        u.LastDist = GOTO_LAST_DIST_UNKNOWN;
    person_walk_if_standing_ready(p_person);
    if (u.PathIndex != 0) {
        // Arrival is not tested when following, so waypoints are not ticked off here; the distance
        // is reset so that a later test starts afresh.
        if (follow)
            u.LastDist = GOTO_LAST_DIST_UNKNOWN;
        else
            test_waypoint_arrival(p_person, GOTO_THING_ARRIVAL, true);
    }
    // Once in eight turns: when both stand in the same region, numbered other than 0, the path is
    // dropped so that a new one to the target is planned at once below.
    if (!follow && person_turn_of(p_person, 7)) {
        s32 px = p_person->X >> 16, pz = p_person->Z >> 16;
        s32 tx = p_target->X >> 16, tz = p_target->Z >> 16;
        if (map_tile_in_range(px, pz) && map_tile_in_range(tx, tz)) {
            u8 region = map_element(px, pz)->Flags;
            if (region != 0 && region == map_element(tx, tz)->Flags) {
                u.ComTimer = -1;
                remove_path(p_person);
            }
        }
    }
    if (u.ComTimer < 0) {
        p_person->Flag &= ~PF_SIDESTEP;
        if (u.PathIndex == 0) {
            // A suspended target is sought at the place it is going to and not where it stands.
            if ((p_target->Flag & PF_SUSPENDED) || follow)
                build_navigate_path(p_person, p_target->U.UPerson.GotoX, p_target->U.UPerson.GotoZ, 0);
            else
                build_navigate_path_to_person(p_person, p_target);
            // No path was found: the person stands still this turn and, as ComTimer is still
            // negative, tries again on the next.
            if (u.PathIndex == 0)
                return;
        }
        s32 wx, wz;
        if (!path_current_waypoint(p_person, &wx, &wz))
            return;
        head_along_path(p_person, wx, wz);
        // People with someone to aim at keep facing that way while they walk; the rest turn to
        // their heading.
        const TqBool faces_target
            = (is_agent(p_person) && p_person->State == PROTECT_PERSON
                  && (p_person->PTarget != 0 || (p_person->Flag & PF_SAP)))
            || ((p_person->Flag & PF_PERSUADED)
                && (p_person->PTarget != 0 || ((p_person->Flag & PF_SAP) && (p_person->Flag & PF_TRIGGER))));
        if (!faces_target)
            person_face_heading(p_person);
    }
    u.ComTimer--;
    s32 refusal = person_move(p_person);
    if (refusal != 0) {
        if (p_person->Flag & PF_DESTROYED)
            return;
        side_step_after_refusal(p_person, refusal, false);
    }
    person_animation_step(p_person);
}

static s64 squared_map_distance(const Thing *p1, const Thing *p2)
{
    // Taken in map units and widened to 64 bits before squaring, so that far offsets do not
    // overflow.
    s64 dx = (p1->X >> 8) - (p2->X >> 8), dz = (p1->Z >> 8) - (p2->Z >> 8);
    return dx * dx + dz * dz;
}

s32 person_goto_person_nav(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    Thing *p_target = thing_in_pool(p_person->GotoThingIndex);
    if (p_target == nullptr) {
        // Nobody to follow: the walk ends as at a target gone nearby.
        p_person->State = NONE_STATE;
        remove_path(p_person);
        return 1;
    }
    // The function returns the squared distance, cut to what an s32 holds, or 1 when the walk has
    // ended.
    s64 d2 = squared_map_distance(p_person, p_target);
    if (p_target->Flag & PF_SUSPENDED) {
        d2 = GOTO_FAR_AWAY_SQ;
        p_person->Flag |= PF_PASS_THROUGH;
    } else if ((p_person->Flag & PF_PERSUADED) && ((u.OnFace != 0) != (p_target->U.UPerson.OnFace != 0))) {
        // A persuaded person and its target with one on a face and the other on the ground may be
        // close on the map yet out of reach, so they are treated as far apart.
        d2 = GOTO_FAR_AWAY_SQ;
    }
    const s32 d2_result = d2 > 0x7FFFFFFF ? 0x7FFFFFFF : (s32)d2;
    if (p_person->Flag2 & PF2_TEMP_PATH)
        return d2_result;
    // The replaced distance counts here, so a suspended target that is destroyed does not end the
    // walk by being near.
    if (thing_is_destroyed(p_target->SelfIndex) && d2 < GOTO_DEAD_TARGET_SQ) {
        p_person->State = NONE_STATE;
        remove_path(p_person);
        return 1;
    }
    const s64 range = (s64)u.ComRange * 64;
    // Near enough to stop. A range of 2 means 128 map units, a squared distance under 16384.
    if (d2 < range * range) {
        // Aiming GotoX and GotoZ at the target and dropping the path makes the walk start from
        // fresh data once the target moves off.
        if (!(p_person->Flag2 & PF2_MOVED)) {
            u.GotoX = (s16)(p_target->X >> 8);
            u.GotoZ = (s16)(p_target->Z >> 8);
            remove_path(p_person);
            u.ComTimer = -1;
        }
        if (u.AnimMode != 14 && u.AnimMode != 15)
            set_person_anim_mode(p_person, gun_out_anim(p_person, 1));
        return d2_result;
    }
    person_walk_if_standing_ready(p_person);
    p_person->Speed = calc_person_speed(p_person);
    Thing *p_vehicle = (p_person->Flag & PF_IN_VEHICLE) ? thing_in_pool(u.Vehicle) : nullptr;
    if (p_vehicle != nullptr) {
        // A flying vehicle whose health has changed gets its next order early: a countdown of 20
        // falls to -5, and the test below passes this turn.
        s16 &seen = goto_vehicle_health_seen[p_person->SelfIndex];
        if (p_vehicle->SubType == SubTT_VEH_FLYING && p_vehicle->Health != seen)
            u.ComTimer -= 25;
        seen = p_vehicle->Health;
        // The test uses the value before the decrement, so a countdown at 0 still waits one more
        // turn.
        s16 before = u.ComTimer;
        u.ComTimer--;
        if (before < 0) {
            // A random angle on the 2048 scale picks a point on a circle around the target, the
            // entry 512 further on being the cosine. The vehicle thus circles instead of driving
            // onto the target.
            s32 r = LqRandomAnyShort() & 2047;
            if (p_vehicle->SubType == SubTT_VEH_MECH)
                u.ComTimer = (s16)(90 + (LqRandomAnyShort() & 63));
            else
                u.ComTimer = 20;
            start_goto_vehicle(p_vehicle, (p_target->X >> 8) + (lqSinTable[r + 512] >> 6),
                (p_target->Z >> 8) + (lqSinTable[r] >> 6));
        }
        return d2_result;
    }
    // The first turn of a pursuit notes where the target stood, as the reference for the check on
    // its movement below.
    if (p_person->SubState == 0) {
        p_person->SubState = 1;
        u.GotoX = (s16)(p_target->X >> 8);
        u.GotoZ = (s16)(p_target->Z >> 8);
    }
    do_person_gotothingindex(p_person);
    if (p_person->State == NONE_STATE) {
        // The path has ended but the target is still out of range, so the pursuit begins anew.
        // Agents keep following even when they are in range.
        if (squared_map_distance(p_person, p_target) >= range * range || is_agent(p_person)) {
            p_person->State = GOTO_PERSON;
            p_person->SubState = 0;
        }
    } else if (u.ComTimer == 1) {
        s64 dx = (p_target->X >> 8) - u.GotoX, dz = (p_target->Z >> 8) - u.GotoZ;
        if (dx * dx + dz * dz > GOTO_TARGET_MOVED_SQ) {
            u.GotoX = (s16)(p_target->X >> 8);
            u.GotoZ = (s16)(p_target->Z >> 8);
            remove_path(p_person);
            u.ComTimer = -1;
        }
    }
    return d2_result;
}

void peep_return_to_point(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    p_person->Flag &= ~PF_RETURN_POINT;
    remove_path(p_person);
    // Agents lose the mark and their path but are not sent back.
    if (is_agent(p_person))
        return;
    p_person->State = GOTO_POINT;
    // No path is built here; with -1 person_goto_point does it on its next turn.
    u.ComTimer = -1;
    p_person->SubState = 0;
    u.ComRange = 1;
    p_person->Timer1 = GOTO_WALK_TIMER;
    p_person->StartTimer1 = GOTO_WALK_TIMER;
    p_person->Flag |= PF_INIT_COMMAND;
    // VY carries the stored spot, x in the upper 16 bits and z in the lower: 19661300 is x 300 and
    // z 500.
    u.GotoX = (s16)((u32)p_person->VY >> 16);
    u.GotoZ = (s16)((u32)p_person->VY & 0xFFFF);
}

void find_bezier_nav_point(s32 face, Thing *p_vehicle, s32 *p_x, s32 *p_z)
{
    const Thing *p_road = face_owner_building(face);
    // The outputs stay untouched on this exit, so the caller has to fill them with a usable point
    // beforehand.
    if (p_road == nullptr || p_vehicle == nullptr)
        return;
    const Thing *p_end_a = road_chain_end(p_road, false);
    const Thing *p_end_b = road_chain_end(p_road, true);
    auto dist_sq = [p_vehicle](const Thing *p_end) {
        s64 dx = (p_end->X - p_vehicle->X) >> 9, dz = (p_end->Z - p_vehicle->Z) >> 9;
        return dx * dx + dz * dz;
    };
    // The vehicle is sent to the farther end of the road, which takes it along the whole stretch.
    // At equal distance end B is taken.
    const Thing *p_far = dist_sq(p_end_a) > dist_sq(p_end_b) ? p_end_a : p_end_b;
    *p_x = p_far->X >> 8;
    *p_z = p_far->Z >> 8;
}

// --- Players' orders.

void clear_player_protectors_paths(Thing *p_person)
{
    const s32 plyr = agent_owner_player(p_person);
    if (plyr < 0)
        return;
    const Player *p_player = &players[plyr];
    for (u32 i = 0; i < AGENTS_PER_PLAYER; i++) {
        Thing *p_agent = thing_in_pool((s16)p_player->Agents[i]);
        // Just the agents protecting this person are touched: their paths lead to where it was
        // going before the new order.
        if (p_agent == nullptr || p_agent->State != PROTECT_PERSON || p_agent->GotoThingIndex != p_person->SelfIndex)
            continue;
        remove_path(p_agent);
        p_agent->U.UPerson.ComTimer = -1;
    }
}

void set_player_peeps_to_run(Thing *p_person, u8 plyr)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    const Player *p_player = &players[plyr];
    u32 slots = playable_agents < (u32)AGENTS_PER_PLAYER ? (u32)playable_agents : (u32)AGENTS_PER_PLAYER;
    for (u32 i = 0; i < slots; i++) {
        Thing *p_agent = thing_in_pool((s16)p_player->Agents[i]);
        if (p_agent == nullptr || p_agent == p_person || (p_agent->Flag & PF_DESTROYED))
            continue;
        if (p_agent->State != PROTECT_PERSON || p_agent->GotoThingIndex != p_person->SelfIndex)
            continue;
        TngUPerson &a = p_agent->U.UPerson;
        // Protectors need more than a quarter of their stamina plus 64 to join the run: with a
        // maximum of 400, more than 164.
        if (a.Stamina <= a.MaxStamina / 4 + 64)
            continue;
        // Targets and trigger are dropped so that the protectors run along instead of staying to
        // fight.
        a.Target2 = 0;
        p_agent->Flag &= ~PF_TRIGGER;
        p_agent->PTarget = 0;
        set_person_animmode_run(p_agent);
        p_agent->Flag2 |= PF2_IGNORE_ENEMIES;
    }
}

void ASM_thing_goto_point(Thing *p_person, s32 x, s32 y, s32 z)
{
    (void)y;
    TngUPerson &u = p_person->U.UPerson;
    if ((p_person->Flag & (PF_IMMUNE | PF_WEAPON_CHARGED | PF_DESTROYED | PF_SLEEPING)) || p_person->State == DEAD)
        return;
    // Old results are cleared before the order is tried; send_vehicle_to may set PF2_NO_ROUTE
    // again, and the fast orders look at it afterwards.
    p_person->Flag2 &= ~(PF2_TEMP_PATH | PF2_NO_ROUTE);
    if (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE)
        finalise_razor_wire(p_person);
    if (p_person->Flag & PF_IN_VEHICLE) {
        send_vehicle_to(p_person, x, z);
        return;
    }
    // Done before the state check below, so the protectors plan anew even if this order is then
    // refused.
    if (p_person->Flag & PF_CONTROLLED)
        clear_player_protectors_paths(p_person);
    set_goto_marker_face(p_person, 0);
    if ((p_person->State & 0x7FFF) == DRIVING_VEHICLE) {
        send_vehicle_to(p_person, x, z);
        return;
    }
    if (!state_takes_goto_order(p_person->State))
        return;
    u.ComTimer = -1;
    p_person->Timer1 = GOTO_WALK_TIMER;
    p_person->StartTimer1 = GOTO_WALK_TIMER;
    p_person->SubState = 0;
    u.Target2 = 0;
    u.GotoX = (s16)x;
    u.GotoZ = (s16)z;
    // The mark in the top bit survives the change of state.
    p_person->State = (s16)(GOTO_POINT | (p_person->State & 0x8000));
    u.ComRange = 1;
    // The old path has to go before the new one is built. Building it here and not on the next
    // turn leaves just the heading to be set, which ComTimer -1 asks for.
    remove_path(p_person);
    build_navigate_path(p_person, x, z, 0);
    person_run_or_walk_mode(p_person);
}

void ASM_thing_goto_point_on_face(Thing *p_person, s32 x, s32 z, s32 face)
{
    TngUPerson &u = p_person->U.UPerson;
    if (p_person->Flag & (PF_IMMUNE | PF_SLEEPING | PF_DESTROYED | PF_WEAPON_CHARGED))
        return;
    if (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE)
        finalise_razor_wire(p_person);
    if (p_person->Flag & PF_IN_VEHICLE) {
        Thing *p_vehicle = thing_in_pool(u.Vehicle);
        if (face == 0 || p_vehicle == nullptr)
            return;
        // Filled with the ordered point first, since find_bezier_nav_point changes nothing when it
        // finds no road.
        s32 tx = x, tz = z;
        const Thing *p_bldng = face < 0 ? face_owner_building(face) : nullptr;
        if (p_bldng != nullptr && p_bldng->SubType == SubTT_BLD_BEZIER_ROAD)
            find_bezier_nav_point(face, p_vehicle, &tx, &tz);
        p_vehicle->Flag &= ~0x2000u;
        start_goto_vehicle(p_vehicle, tx, tz);
        return;
    }
    if (!state_takes_goto_order(p_person->State))
        return;
    u.ComTimer = -1;
    p_person->Timer1 = GOTO_WALK_TIMER;
    p_person->StartTimer1 = GOTO_WALK_TIMER;
    p_person->SubState = 0;
    u.GotoX = (s16)x;
    u.GotoZ = (s16)z;
    p_person->State = GOTO_POINT;
    u.ComRange = 1;
    set_goto_marker_face(p_person, (s16)face);
    remove_path(p_person);
    // The path builder is given the face with its sign reversed.
    build_navigate_path_to_face_xz(p_person, -face, x, z);
    person_run_or_walk_mode(p_person);
}

void ASM_thing_goto_point_rel(Thing *p_person, s32 dx, s32 dy, s32 dz)
{
    (void)dy;
    if ((p_person->Flag & (PF_IMMUNE | PF_DESTROYED | PF_SLEEPING)) || (p_person->Flag2 & PF2_KNOCKED_OUT))
        return;
    p_person->Flag2 &= ~(PF2_TEMP_PATH | PF2_NO_ROUTE);
    // With a charged weapon the person cannot walk, so the order merely turns it on the spot
    // towards the given direction.
    if (p_person->Flag & PF_WEAPON_CHARGED) {
        u16 a = arctan(dx, -dz);
        change_person_angle(p_person, (u8)((((a + 128) >> 8) + 8) & 7));
        return;
    }
    // While the trigger is held the wire goes on being laid across successive steps; releasing it
    // ends the wire with the next order.
    if ((p_person->Flag2 & PF2_LAYING_RAZOR_WIRE) && !(p_person->Flag & PF_TRIGGER))
        finalise_razor_wire(p_person);
    if (p_person->Flag & PF_IN_VEHICLE)
        return;
    set_goto_marker_face(p_person, 0);
    s16 state = (s16)(p_person->State & 0x7FFF);
    if (state != GOTO_POINT && state != GOTO_POINT_REL && state != WAIT)
        return;
    p_person->StartTimer1 = GOTO_WALK_TIMER;
    p_person->Flag2 &= ~PF2_TEMP_PATH;
    p_person->State = (s16)(GOTO_POINT_REL | (p_person->State & 0x8000));
    // The offset itself becomes the heading, and person_goto_point_rel takes one step along it.
    p_person->VX = dx;
    p_person->VZ = dz;
    remove_path(p_person);
    person_run_or_walk_mode(p_person);
}

static TqBool order_refused_fast(const Thing *p_person)
{
    return (p_person->Flag & (PF_IMMUNE | PF_DESTROYED | PF_SLEEPING)) != 0;
}

static void fast_order_runs(Thing *p_person, u8 plyr)
{
    // An order that found no route must not set anyone running.
    if (p_person->Flag2 & PF2_NO_ROUTE)
        return;
    set_person_animmode_run(p_person);
    set_player_peeps_to_run(p_person, plyr);
}

void ASM_thing_goto_point_fast(Thing *p_person, s32 x, s32 y, s32 z, u8 plyr)
{
    (void)y;
    if (order_refused_fast(p_person))
        return;
    p_person->Flag2 &= ~(PF2_NO_ROUTE | PF2_TEMP_PATH | PF2_RUNNING);
    // Set before the plain order, which picks the running or walking animation by this flag.
    p_person->Flag2 |= PF2_RUNNING;
    thing_goto_point(p_person, x, z);
    fast_order_runs(p_person, plyr);
}

void ASM_thing_goto_point_on_face_fast(Thing *p_person, s32 x, s32 z, s32 face, u8 plyr)
{
    if (order_refused_fast(p_person))
        return;
    // Here too the flag precedes the order, because person_run_or_walk_mode reads it at the end.
    p_person->Flag2 |= PF2_RUNNING;
    thing_goto_point_on_face(p_person, x, z, face);
    fast_order_runs(p_person, plyr);
}

void ASM_thing_goto_point_rel_fast(Thing *p_person, s32 dx, s32 dy, s32 dz, u8 plyr)
{
    (void)dy;
    if (order_refused_fast(p_person))
        return;
    p_person->Flag2 &= ~(PF2_NO_ROUTE | PF2_TEMP_PATH | PF2_RUNNING);
    p_person->Flag2 |= PF2_RUNNING;
    thing_goto_point_rel(p_person, dx, dz);
    // Runs after the order, so PF2_NO_ROUTE already tells how it went; the person's protectors are
    // then made to keep up.
    fast_order_runs(p_person, plyr);
}

// The one-line entries over the bodies above; the orders ignore the height
// that player packets carry.
void thing_goto_point(Thing *p_person, s32 x, s32 z) { ASM_thing_goto_point(p_person, x, 0, z); }
void thing_goto_point_rel(Thing *p_person, s32 dx, s32 dz) { ASM_thing_goto_point_rel(p_person, dx, 0, dz); }
void thing_goto_point_rel_fast(Thing *p_person, s32 dx, s32 dz, u8 plyr)
{
    ASM_thing_goto_point_rel_fast(p_person, dx, 0, dz, plyr);
}
void thing_goto_point_fast(Thing *p_person, s32 x, s32 z, u8 plyr)
{
    ASM_thing_goto_point_fast(p_person, x, 0, z, plyr);
}
void thing_goto_point_on_face(Thing *p_person, s32 x, s32 z, s32 face)
{
    ASM_thing_goto_point_on_face(p_person, x, z, face);
}
void thing_goto_point_on_face_fast(Thing *p_person, s32 x, s32 z, s32 face, u8 plyr)
{
    ASM_thing_goto_point_on_face_fast(p_person, x, z, face, plyr);
}
