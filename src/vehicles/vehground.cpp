// Road cars and flyers: the per-turn handler with its speed easing and
// ground fitting, the flyer states (parked bob, take-off, flight, hover,
// wander across the map, landing), flight layers, go-to orders by route
// method and the passing sound.
#include "vehground.h"
#include "vehtraffic.h"

#include "engincam.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "pathfind.h"
#include "people.h"
#include "sound.h"
#include "thing.h"
#include "pathtrig.h"
#include "vehnav.h"
#include "vehpark.h"
#include "vehship.h"

// Runs road cars and flyers for one turn and takes their go-to orders. process_veh_ground eases
// the speed and then picks a handler by State; the handler sets the wanted speed, turn rate,
// height and often the next State, after which the vehicle and its passengers are moved. Orders
// enter through ASM_start_goto_vehicle, which finds a route by sub-type and sets the State that
// later turns carry out. Flyers in the air are handled between vehicle_enter_flight_unit and
// vehicle_leave_flight_unit, while Y is in the eight-times unit; the parked bob works in plain
// fine units. The passing sound stands apart and shares only the last vehicle heard and its turn.
s16 last_swoosh_thing;
u32 last_swoosh_turn;

// With thing 0 remembered, the repeat delay in swoosh_veh holds back no vehicle that has a nonzero
// SelfIndex.
void swoosh_reset(void)
{
    last_swoosh_thing = 0;
    last_swoosh_turn = 0;
}

// Height steps, not heights: each entry is added to the current Y. Entries 0 to 32 are a lead-in
// played once, and 33 to 58 repeat. The repeating part rises by 113 in all and falls by 113, so a
// flyer can bob for ever without drifting; keep that sum at zero when editing. The 99 at index 59
// is the end mark.
const s8 quiver[60] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    -1, 0, 1, 0, -1, -3, -1, 0, 1, 3,
    4, 3, 1, 0, -2, -5, -7, -8, -7, -5, -2, 0,
    2, 5, 8, 10, 12, 13, 13, 13, 12, 10, 8, 5, 2,
    -2, -5, -8, -10, -12, -13, -13, -13, -12, -10, -8, -5, -2,
    99,
};

namespace {

// Heights here are in two units: the CRUISE and LIFTOFF values are in the eight-times unit, while
// PARK_HOVER is in fine units and equals 24000 in the other.
enum : s32 {
    QUIVER_END = 99,
    // Length of the repeating part of the table. The end mark's index less this must give its
    // first entry: 59 - 26 = 33.
    QUIVER_CYCLE = 26,
    CRUISE_BASE = 204800,
    CRUISE_LAYER = 106496,
    PARK_HOVER = 3000,
    LIFTOFF_HEIGHT = 102399,
    LIFTOFF_STEP = 2048,
    WANDER_TRIES = 32,
    SMP_SWOOSH = 17,
    SWOOSH_TURNS = 150,
};

// Returns the step at the index and leaves the index on the next one, wrapping before the end mark
// is ever read as a step. The index left behind is never 0, which lets process_parked_flyer use 0
// to mean that the bob has not started.
s32 quiver_step(Thing *p_vehicle)
{
    u16 &qi = p_vehicle->U.UVehicle.QuiverIndex;
    // An index past the last bob (a level's or a save's) starts the cycle:
    // the table's end mark is no bob.
    if (qi >= 60 || quiver[qi] == QUIVER_END)
        qi = 33;
    s32 v = quiver[qi];
    qi++;
    if (qi >= 60 || quiver[qi] == QUIVER_END)
        qi = (u16)(qi - QUIVER_CYCLE);
    return v;
}

// Sets the turn rate from the angle still to turn, or snaps the heading to the destination once it
// is less than 15 off. The difference is brought to the short way round: from heading 100 to angle
// 2000 it is 1900, which becomes -147 and gives a turn rate of -157. The extra 10 keeps small
// corrections from fading out.
void steer_to_dest(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s32 a = arctan(u.DestX - (p_vehicle->X >> 8), u.DestZ - (p_vehicle->Z >> 8));
    s32 diff = a - u.Heading;
    if (diff > 1024)
        diff -= 2047;
    if (diff < -1024)
        diff += 2047;
    if (diff > -15 && diff < 15) {
        u.TurnRate = 0;
        u.Heading = (s16)a;
    } else {
        u.TurnRate = (s16)(diff > 0 ? diff + 10 : diff - 10);
    }
}

// Copies the current waypoint of the vehicle's path into its destination. PathOffset picks one of
// four slots in the path record by its low two bits. With no path, or an index outside the pool,
// the old destination stays.
void dest_first_waypoint(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    s32 pi = u.PathIndex;
    if (pi <= 0 || pi >= MY_PATHS_COUNT)
        return;
    u32 slot = p_vehicle->PathOffset & 3;
    u.DestX = my_paths[pi].X[slot];
    u.DestZ = my_paths[pi].Z[slot];
}

// Passengers are placed after the move, so that they get the vehicle's new position.
void moved(Thing *p_vehicle)
{
    move_vehicle(p_vehicle);
    set_passengers_location(p_vehicle);
}

void flown(Thing *p_vehicle)
{
    move_flying_vehicle(p_vehicle);
    set_passengers_location(p_vehicle);
}

// The handler and the move both run while Y is in the eight-times unit. Enter and leave must stay
// paired, or the height would be read at the wrong scale afterwards.
template <typename Fn>
void in_flight_unit(Thing *p_vehicle, Fn handler)
{
    vehicle_enter_flight_unit(p_vehicle);
    handler(p_vehicle);
    flown(p_vehicle);
    vehicle_leave_flight_unit(p_vehicle);
}

// A bob step in the unit of the vehicle's `Y`: `scale` times the table's
// step.
s32 quiver_rise(Thing *p_vehicle, s32 scale) { return quiver_step(p_vehicle) * scale; }

void drive_state17(Thing *p_vehicle)
{
    if (p_vehicle->U.UVehicle.TNode != 0)
        process_next_tnode(p_vehicle);
    moved(p_vehicle);
}

} // namespace

// Flight heights --------------------------------------------------------------------

Fine8Height flying_alt(Thing *p_vehicle)
{
    Fine8Height h(CRUISE_BASE);
    s32 tx = p_vehicle->X >> 16, tz = p_vehicle->Z >> 16;
    if (!map_tile_in_range(tx, tz))
        return h;
    const MapElement *p_mapel = map_element(tx, tz);
    if ((p_mapel->ColumnHead & 0xFFF) == 0 && !(p_mapel->Flags2 & 0x08))
        h += fine_to_fine8(alt_to_fine(cell_alt(p_mapel)));
    for (s32 i = tx - 2; i <= tx + 2; i++)
        for (s32 j = tz - 2; j <= tz + 2; j++) {
            // The square around a flyer near the border reaches past the map, so those tiles are
            // skipped.
            if (i < 1 || i > 127 || j < 1 || j > 127)
                continue;
            for_each_thing_on_mapwho(map_element(i, j)->MapwhoHead, THINGS_LIMIT + STHINGS_LIMIT, [&](s16 k) {
                if (k > 0 && things[k].Type == TT_VEHICLE && things[k].SubType == SubTT_VEH_FLYING
                    && things[k].SelfIndex < p_vehicle->SelfIndex)
                    h += Fine8Height(CRUISE_LAYER);
                return true;
            });
        }
    return h;
}

// Flyer states ----------------------------------------------------------------------

void process_parked_flyer(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    // Index 0 means the flyer has just been parked: it is put at its resting height once, and from
    // then on only bob steps are added. Whatever parks a flyer must therefore clear QuiverIndex,
    // as process_my_land_vehicle does.
    if (u.QuiverIndex == 0) {
        set_thing_fine_y(p_vehicle, alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8)) + FineHeight(PARK_HOVER));
        u.QuiverIndex = 1;
    } else {
        set_thing_fine_y(p_vehicle, thing_fine_y(p_vehicle) + FineHeight(quiver_rise(p_vehicle, 16)));
    }
}

void process_hovering_vehicle(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    u.ReqdSpeed = 0;
    u.TurnRate = 0;
    const Fine8Height fa = flying_alt(p_vehicle);
    const Fine8Height y = vehicle_fine8_y(p_vehicle);
    const s32 diff = (y - fa).raw();
    // Far from the wanted height the flyer closes an eighth of the gap each turn, so 40000 too
    // high means 5000 down. Within the band it only bobs. The bob's swing of 113 * 128 = 14464
    // fits inside the band, and 128 is the parked scale of 16 in the eight-times unit.
    if (diff >= 24576 || diff <= -24576)
        set_vehicle_fine8_y(p_vehicle, y + Fine8Height((fa - y).raw() >> 3));
    else
        set_vehicle_fine8_y(p_vehicle, y + Fine8Height(quiver_rise(p_vehicle, 128)));
}

// Climbs to the flying height in stages. With a target of 204800, it starts to steer above 102400,
// may ask for forward speed above 192000, and goes over to the route once less than 4000 is left.
void process_my_takeoff(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    const s32 fa = flying_alt(p_vehicle).raw();
    s32 y = vehicle_fine8_y(p_vehicle).raw();
    if (y > (fa >> 1))
        steer_to_dest(p_vehicle);
    s32 c = (fa - y) >> 3;
    if (c < 1000)
        c = 1000;
    if (c > 10000)
        c = 10000;
    // The rate moves in steps of 1000, and both tests may act in one turn: at 5000 with 5400
    // wanted it goes to 6000 and straight back to 5000. It thus settles on a step near the wanted
    // rate instead of reaching it exactly.
    if (u.ClimbRate < c)
        u.ClimbRate = (s16)(u.ClimbRate + 1000);
    if (u.ClimbRate > c)
        u.ClimbRate = (s16)(u.ClimbRate - 1000);
    y += u.ClimbRate;
    set_vehicle_fine8_y(p_vehicle, Fine8Height(y));
    if (fa - y < 4000) {
        p_vehicle->State = p_vehicle->State == VehSt_FLY_WANDER_START ? VehSt_FLY_WANDER_ROUTE : VehSt_FLY_ROUTE;
        u.TurnRate = 0;
        return;
    }
    u.ReqdSpeed = (y > fa - (fa >> 4) && u.TurnRate < 15) ? 1000 : 0;
}

// Moves a wandering flyer to a random point near one map edge and gives it a route to the opposite
// edge. Returns 1 on success; after 32 failed tries the flyer hovers where it is and the result is
// 0.
s32 continue_flying_wander(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    for (s32 t = 0; t < WANDER_TRIES; t++) {
        u16 r = LqRandomAnyShort();
        s32 a = r & 127, b = (r >> 8) & 127;
        s32 sx, sz, dx, dz;
        // Bits 7 and 15 choose the edge, and the two 7-bit values place the start and the end
        // along it. For 0x0A05 the start is tile 5, 125 and the destination is 2560, 768, which is
        // tile 10, 3.
        if (r & 0x80) {
            if (r & 0x8000) {
                sx = 3, sz = a, dx = 125 * 256, dz = b * 256;
            } else {
                sx = 125, sz = a, dx = 3 * 256, dz = b * 256;
            }
        } else if (r & 0x8000) {
            sx = a, sz = 3, dx = b * 256, dz = 125 * 256;
        } else {
            sx = a, sz = 125, dx = b * 256, dz = 3 * 256;
        }
        // The route is built from the vehicle's own position, so the start point is lent to X and
        // Z for the call. They are put back at once, since move_mapwho makes the real move and a
        // failed try must leave the flyer in place.
        s32 ox = p_vehicle->X, oz = p_vehicle->Z;
        p_vehicle->X = sx * 65536;
        p_vehicle->Z = sz * 65536;
        s32 res = lumivor_initialise_route(p_vehicle, dx, dz);
        p_vehicle->X = ox;
        p_vehicle->Z = oz;
        if (res > 0) {
            vehicle_hooks.unkn_path_func_001(p_vehicle, 1);
            move_mapwho(p_vehicle, sx * 65536, vehicle_fine8_y(p_vehicle).raw(), sz * 65536);
            dest_first_waypoint(p_vehicle);
            p_vehicle->State = VehSt_FLY_WANDER_ROUTE;
            u.ClimbRate = 0;
            u.Heading = (s16)arctan(u.DestX - (p_vehicle->X >> 8), u.DestZ - (p_vehicle->Z >> 8));
            return 1;
        }
    }
    p_vehicle->State = VehSt_HOVER;
    return 0;
}

void process_my_flying_vehicle(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    vehicle_hooks.unkn_path_func_001(p_vehicle, 1);
    const Fine8Height fa = flying_alt(p_vehicle);
    const Fine8Height y = vehicle_fine8_y(p_vehicle);
    // Climbing closes a quarter of the gap each turn and sinking only a sixteenth, so a flyer gets
    // over rising ground quickly and comes down gently.
    set_vehicle_fine8_y(p_vehicle, y + Fine8Height((fa - y).raw() >> (fa > y ? 2 : 4)));
    steer_to_dest(p_vehicle);
    s32 dx = u.DestX - (p_vehicle->X >> 8), dz = u.DestZ - (p_vehicle->Z >> 8);
    // A waypoint counts as reached within 512 map units, which is two tiles. What follows depends
    // on State: a flyer at the edge starts a new crossing, one with waypoints left takes the next,
    // and one at its path's end leaves the map or hovers.
    if (dx * dx + dz * dz < 0x40000) {
        if (p_vehicle->State == VehSt_FLY_WANDER_EDGE) {
            continue_flying_wander(p_vehicle);
        } else if (do_next_navigate_index(p_vehicle) == 0) {
            dest_first_waypoint(p_vehicle);
        } else if (p_vehicle->State == VehSt_FLY_WANDER_ROUTE) {
            // A wanderer at the end of its path heads for the nearest edge. The four distances are
            // to low X, high X, low Z and high Z, on a map 0x800000 wide; only the coordinate
            // across that edge is changed, so the other stays that of the last waypoint.
            s32 d[4] = {p_vehicle->X, 0x800000 - p_vehicle->X, p_vehicle->Z, 0x800000 - p_vehicle->Z};
            int best = 0;
            for (int i = 1; i < 4; i++)
                if (d[i] < d[best])
                    best = i;
            if (best == 0)
                u.DestX = 1;
            else if (best == 1)
                u.DestX = 0x7E00;
            else if (best == 2)
                u.DestZ = 1;
            else
                u.DestZ = 0x7E00;
            p_vehicle->State = VehSt_FLY_WANDER_EDGE;
        } else {
            u.PathIndex = 0;
            p_vehicle->State = VehSt_HOVER;
            u.ClimbRate = 0;
            u.ReqdSpeed = 0;
            u.TurnRate = 0;
            u.QuiverIndex = 0;
        }
    }
    s32 tr = u.TurnRate * 4;
    // Turning costs speed: a turn rate of 100 either way brings the wanted speed down from 2000 to
    // 1600.
    u.ReqdSpeed = (s16)(2000 - (tr < 0 ? -tr : tr));
}

// Sinks at an eighth of the remaining height per turn, kept between 500 and 10000 and approached
// in steps of 1500. The lower limit keeps the flyer sinking near the ground, where an eighth of
// the gap would shrink to nothing and the parked height would not be passed.
void process_my_land_vehicle(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    u.ReqdSpeed = 0;
    // Down to the parked bob's height, ground + 3000 in fine units.
    const Fine8Height t = fine_to_fine8(alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8))
        + FineHeight(PARK_HOVER));
    s32 d = (t - vehicle_fine8_y(p_vehicle)).raw() >> 3;
    if (d < -10000)
        d = -10000;
    if (d > -500)
        d = -500;
    if (u.ClimbRate < d)
        u.ClimbRate = (s16)(u.ClimbRate + 1500);
    if (u.ClimbRate > d)
        u.ClimbRate = (s16)(u.ClimbRate - 1500);
    set_vehicle_fine8_y(p_vehicle, vehicle_fine8_y(p_vehicle) + Fine8Height(u.ClimbRate));
    u.TurnRate = (s16)(u.TurnRate - (u.TurnRate >> 3));
    // The decay alone cannot finish, because 7 >> 3 is 0 and a small positive rate would stay for
    // ever.
    if (u.TurnRate > -8 && u.TurnRate < 8)
        u.TurnRate = 0;
    if (vehicle_fine8_y(p_vehicle) < t) {
        p_vehicle->State = VehSt_PARKED_PARAL;
        // Makes the parked handler set the exact resting height on its next turn, which corrects
        // the overshoot below it.
        u.QuiverIndex = 0;
    }
}

// Returns 1 when the landing begins, and 0 when the flyer is already landing or the spot is
// refused; a refusal changes nothing here. The climb rate is cleared so that the descent builds up
// from rest.
s32 start_landing(Thing *p_vehicle)
{
    if (p_vehicle->State == VehSt_FLY_LANDING)
        return 0;
    if (!is_this_a_nice_place_for_a_picnic(p_vehicle->X, p_vehicle->Z))
        return 0;
    // The path flown so far is given back to the pool, not dropped.
    remove_path(p_vehicle);
    p_vehicle->State = VehSt_FLY_LANDING;
    p_vehicle->U.UVehicle.ClimbRate = 0;
    return 1;
}

// Works in the eight-times height unit like the other go-to phases.
void process_vehicle_goto_point_liftoff(Thing *p_vehicle)
{
    set_passengers_location(p_vehicle);
    const Fine8Height g = fine_to_fine8(alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8)));
    const Fine8Height y = vehicle_fine8_y(p_vehicle);
    // Rises straight up by 2048 a turn. From ground level, 50 turns give 102400, which is just
    // over the limit, so the 51st call changes to the flying phase.
    if (y > g + Fine8Height(LIFTOFF_HEIGHT)) {
        p_vehicle->SubState = VehSSt_GOTO_FLY;
    } else {
        p_vehicle->Speed = 0;
        set_vehicle_fine8_y(p_vehicle, y + Fine8Height(LIFTOFF_STEP));
    }
}

// The per-turn handler ------------------------------------------------------------

void process_veh_ground(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    // Speed gains at most 100 a turn and loses at most 400, so reaching 2000 from rest takes 20
    // turns and stopping from it takes 5. This runs before the handler, so a wanted speed set
    // there is first felt on the next turn.
    s32 d = u.ReqdSpeed - p_vehicle->Speed;
    if (d > 100)
        p_vehicle->Speed += 100;
    else if (d < -400)
        p_vehicle->Speed -= 400;
    else
        p_vehicle->Speed = u.ReqdSpeed;
    TqBool flyer = p_vehicle->SubType == SubTT_VEH_FLYING;
    switch (p_vehicle->State) {
    case VehSt_NONE_STATE:
    case VehSt_PARKED_PARAL:
    case VehSt_PARKED_PERPN:
        if (flyer)
            process_parked_flyer(p_vehicle);
        break;
    case VehSt_WANDER:
    case VehSt_GOTO_LOC:
    case VehSt_ROUTE_LAST_LINK:
    case VehSt_DRIVE_LEVEL:
        drive_state17(p_vehicle);
        break;
    case VehSt_GOTO_POINT_AIR:
        // The go-to phases work in the eight-times height unit.
        vehicle_enter_flight_unit(p_vehicle);
        if (p_vehicle->SubState == VehSSt_GOTO_LIFTOFF)
            process_vehicle_goto_point_liftoff(p_vehicle);
        else if (p_vehicle->SubState == VehSSt_GOTO_FLY)
            process_vehicle_goto_point_fly(p_vehicle);
        else if (p_vehicle->SubState == VehSSt_GOTO_LAND)
            process_vehicle_goto_point_land(p_vehicle);
        moved(p_vehicle);
        vehicle_leave_flight_unit(p_vehicle);
        break;
    case VehSt_PULLING_IN:
        process_stopping(p_vehicle);
        moved(p_vehicle);
        break;
    case VehSt_PULLING_OUT:
        process_unstopping(p_vehicle);
        moved(p_vehicle);
        break;
    case VehSt_FLY_TAKEOFF:
    case VehSt_FLY_WANDER_START:
        in_flight_unit(p_vehicle, process_my_takeoff);
        break;
    case VehSt_FLY_ROUTE:
    case VehSt_FLY_WANDER_ROUTE:
    case VehSt_FLY_WANDER_EDGE:
        in_flight_unit(p_vehicle, process_my_flying_vehicle);
        break;
    case VehSt_FLY_LANDING:
        in_flight_unit(p_vehicle, process_my_land_vehicle);
        break;
    case VehSt_STOP_SOON:
        // The drive runs under the plain wander state, and the stopping state is put back
        // afterwards only if the drive left State alone.
        p_vehicle->State = VehSt_WANDER;
        drive_state17(p_vehicle);
        // Only a car still driving looks for its place to stop: one that
        // crashed, or pulled in, during its drive keeps what the drive made it.
        if (p_vehicle->State == VehSt_WANDER)
            p_vehicle->State = VehSt_STOP_SOON;
        if (p_vehicle->State == VehSt_STOP_SOON)
            process_stop_as_soon_as_you_can(p_vehicle);
        break;
    case VehSt_UNPLACING:
        process_unplacing(p_vehicle);
        moved(p_vehicle);
        break;
    case VehSt_HOVER:
        u.ReqdSpeed = 0;
        u.TurnRate = 0;
        in_flight_unit(p_vehicle, process_hovering_vehicle);
        break;
    case VehSt_CRASHING:
        vehicle_enter_flight_unit(p_vehicle);
        // A zero result skips the move, but the flight unit is left either way so that Y returns
        // to its normal scale.
        if (process_my_crashing_vehicle(p_vehicle))
            flown(p_vehicle);
        vehicle_leave_flight_unit(p_vehicle);
        break;
    default:
        LqErrorLog("KRVN: %s: Unexpected %s %d state %d\n", __func__, vehicle_type_name(p_vehicle->SubType),
            (int)p_vehicle->SelfIndex, (int)p_vehicle->State);
        break;
    }
    // Ground vehicles are fitted to the terrain last, after their handler has moved them. Flyers
    // are left out because their own handlers set the height.
    if (!flyer && !(p_vehicle->Flag & 0x2))
        set_vehicle_alt(p_vehicle);
}

// Orders --------------------------------------------------------------------------

static s32 clamp_coord(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Returns 1 when the order is taken up directly. A parked or stopping car and a ship give 0 even
// when they have been sent on their way, so 0 does not mean that nothing changed. A crashing
// vehicle takes no orders.
s32 ASM_start_goto_vehicle(Thing *p_vehicle, s32 x, s32 z)
{
    if (p_vehicle->State == VehSt_CRASHING)
        return 0;
    // Points off the map are pulled to half a tile inside it, which also keeps them within the
    // 16-bit destination fields. Road cars are then held further in: an x of -5 becomes 128 and
    // then 512.
    if (x < 0)
        x = 128;
    else if (x >= 0x8000)
        x = 0x7F80;
    if (z < 0)
        z = 128;
    else if (z >= 0x8000)
        z = 0x7F80;
    TngUVehicle &u = p_vehicle->U.UVehicle;
    switch (p_vehicle->SubType) {
    case SubTT_VEH_GROUND: {
        x = clamp_coord(x, 0x200, 0x7E00);
        z = clamp_coord(z, 0x200, 0x7E00);
        if (u.TNode >= 0)
            return 0;
        // A place found taken at an earlier destination says nothing of the
        // next one: there the kerb is tested again.
        u.TrafficFlags &= (u16)~VehTF_PARKING_TAKEN;
        // A standing car must first leave its place, and each way of standing has its own routine
        // for that. Reachability is tested first, so a car that cannot get there stays parked.
        s32 (*unpark)(Thing *, s32, s32) = nullptr;
        if (p_vehicle->State == VehSt_PARKED_PARAL)
            unpark = VNAV_goto_and_unpark;
        else if (p_vehicle->State == VehSt_PULLING_IN)
            unpark = VNAV_goto_and_unstop;
        else if (p_vehicle->State == VehSt_PARKED_PERPN)
            unpark = VNAV_goto_and_unplace;
        if (unpark != nullptr) {
            if (VNAV_can_i_get_there(p_vehicle, x, z)) {
                unpark(p_vehicle, x, z);
                p_vehicle->Flag &= ~(u32)VehF_OFF_TRAFFIC;
            }
            return 0;
        }
        s32 r = VNAV_goto(p_vehicle, x, z);
        if (r == 1) {
            p_vehicle->State = VehSt_GOTO_LOC;
            u.DestX = (s16)x;
            u.DestZ = (s16)z;
            p_vehicle->Flag &= ~(u32)VehF_OFF_TRAFFIC;
            return 1;
        }
        if (r == 2)
            return 1;
        p_vehicle->State = VehSt_STOP_SOON;
        return 0;
    }
    case SubTT_VEH_FLYING:
        // The old path is given up before the new route is sought, so it is gone even if the
        // search fails.
        remove_path(p_vehicle);
        if (lumivor_initialise_route(p_vehicle, x, z) > 0) {
            vehicle_hooks.unkn_path_func_001(p_vehicle, 1);
            dest_first_waypoint(p_vehicle);
            p_vehicle->State = VehSt_FLY_TAKEOFF;
            u.ClimbRate = 0;
            return 1;
        }
        return 0;
    case SubTT_VEH_TANK:
    case SubTT_VEH_MECH:
        remove_path(p_vehicle);
        if (build_tank_path(p_vehicle, x, z) != 0) {
            dest_first_waypoint(p_vehicle);
            p_vehicle->State = VehSt_GOTO_LOC;
            return 1;
        }
        return 0;
    case SubTT_VEH_SHIP:
        send_ship_to(p_vehicle, x, z);
        return 0;
    default:
        return 0;
    }
}

// Plays the passing sound for a vehicle near the camera, except the tracked one. Only the latest
// vehicle is remembered, so the 150-turn delay applies to it alone and ends early if another
// vehicle sounds in between.
void swoosh_veh(Thing *p_vehicle)
{
    if (p_vehicle->SelfIndex == last_swoosh_thing && gameturn - last_swoosh_turn < SWOOSH_TURNS)
        return;
    if (p_vehicle->SelfIndex == ingame.TrackThing)
        return;
    if (p_vehicle->SubType != SubTT_VEH_GROUND && p_vehicle->SubType != SubTT_VEH_UNNAMED
        && p_vehicle->SubType != SubTT_VEH_FLYING)
        return;
    s32 dx = (p_vehicle->X >> 8) - engn_xc, dz = (p_vehicle->Z >> 8) - engn_zc;
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    // Estimates the distance without a square root, as the longer side plus half the shorter.
    // Offsets of 800 and 400 give 1000 and are heard; 800 and 500 give 1050 and are not.
    s32 d = dx > dz ? dx + dz / 2 : dz + dx / 2;
    if (d >= 1024 || IsSamplePlaying(p_vehicle->SelfIndex, SMP_SWOOSH, nullptr))
        return;
    last_swoosh_thing = p_vehicle->SelfIndex;
    last_swoosh_turn = gameturn;
    vehicle_hooks.play_dist_sample(p_vehicle, SMP_SWOOSH, 127, 64, 100, 0, 1);
}

TqBool start_goto_vehicle(Thing *p_vehicle, s32 x, s32 z) { return ASM_start_goto_vehicle(p_vehicle, x, z) != 0; }
