// Tanks and mechs: driving a waypoint path at a hover height, braking and
// standing, the tank's turret turning toward its aim, running over street
// furniture, squashing cars and giving way to other tanks.
#include "vehtank.h"
#include "vehicle.h"

#include "engine_records.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "pathfind.h"
#include "statics.h"
#include "thing.h"
#include "vehtraffic.h"
#include "weapon.h"

namespace {

enum : s32 {
    MAPWHO_STEPS = THINGS_LIMIT + STHINGS_LIMIT,
    HOVER_HEIGHT = 3500,
    WAYPOINT_NEAR_D2 = 0x30000,
    TANK_TURN_MAX = 300,
    TANK_SPEED_UP = 12,
    TANK_SLOW_DOWN = 38,
    TANK_BRAKE_TURN = 8,
    TANK_REACH = 79872,
    TANK_SAME_LEVEL = 4096,
    TANK_COLLIDE_TILES = 3,
    TURRET_STEP_MAX = 60,
    TURRET_QUIET_STEP = 12,
    MECH_TURN_MAX = 390,
    MECH_SPEED_STEP = 48,
    MECH_STOP_SPEED = 50,
    ATTACKER_NO_TURRET = 1025,
    ATTACKER_NO_TARGET = 20000,
    BLOCKED_BITS = 0x05,
    OPEN_BIT = 0x08,
    PERSON_GIVE_WAY = 0x2000,
    TURRET_TURNING = 0x200,
};
enum : s16 {
    SMP_TURRET_STOP = 47,
    SMP_TURRET_TURN = 48,
    SMP_MECH = 99,
};

inline s32 iabs(s32 v) { return v < 0 ? -v : v; }
// Estimates a length without a square root, as the longer side plus half the shorter. It errs on
// the long side: 300 and 400 give 550 where the true length is 500.
inline s32 near_dist(s32 a, s32 b)
{
    a = iabs(a);
    b = iabs(b);
    return a > b ? a + (b >> 1) : b + (a >> 1);
}

Thing *tank_turret_thing(const Thing *p_tank)
{
    return get_thing_safe(p_tank->U.UVehicle.Turret, TT_VEH_TURRET);
}

// Impassable for a tank. The cell under the tank reads as open ground off the
// map; the cell it is about to enter reads as blocked there.
TqBool cell_blocked(s32 x, s32 z, TqBool off_map_blocked)
{
    const s32 tx = x >> 16, tz = z >> 16;
    if (x < 0 || z < 0 || !map_tile_in_range(tx, tz))
        return off_map_blocked;
    const u8 f = map_element(tx, tz)->Flags2;
    // The open bit outweighs the blocked bits: flags 0x01 block the cell, 0x09 do not.
    return (f & BLOCKED_BITS) != 0 && (f & OPEN_BIT) == 0;
}

// Eases the height toward HOVER_HEIGHT above the ground, by a sixteenth of the gap plus 64 each
// call. A gap of 1600 closes by 164. Over cells with the open bit the height is left as it is.
void hover(Thing *p_vehicle)
{
    const s32 tx = p_vehicle->X >> 16, tz = p_vehicle->Z >> 16;
    if (p_vehicle->X >= 0 && p_vehicle->Z >= 0 && map_tile_in_range(tx, tz) && (map_element(tx, tz)->Flags2 & OPEN_BIT))
        return;
    const FineHeight g = alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8)) + FineHeight(HOVER_HEIGHT);
    if (g > thing_fine_y(p_vehicle))
        set_thing_fine_y(p_vehicle, thing_fine_y(p_vehicle) + FineHeight(((g - thing_fine_y(p_vehicle)).raw() >> 4) + 64));
    // This reads the height the step above may just have raised, so a small climb that overshoots
    // is pulled back in the same call.
    if (g < thing_fine_y(p_vehicle))
        set_thing_fine_y(p_vehicle, thing_fine_y(p_vehicle) - FineHeight(((thing_fine_y(p_vehicle) - g).raw() >> 4) + 64));
}

void tank_engine_sound(Thing *p_tank)
{
    const VehicleHooks &h = vehicle_hooks;
    // Looked at on one game turn in eight, so the engine sound can start or stop a few turns after
    // the crew changes.
    if ((gameturn & 7) != 0)
        return;
    const TqBool playing = h.sample_playing(p_tank->SelfIndex, SMP_TANK_ENGINE);
    const TqBool crewed = p_tank->U.UVehicle.PassengerHead != 0;
    if (!playing && crewed)
        h.play_dist_sample(p_tank, SMP_TANK_ENGINE, 127, 64, 100, -1, 1);
    else if (playing && !crewed)
        h.stop_sample_using_heap(p_tank->SelfIndex, SMP_TANK_ENGINE);
}

// Reached the waypoint: on to the next, or brake at the path's end.
void next_waypoint(Thing *p_vehicle)
{
    TngUVehicle &u = p_vehicle->U.UVehicle;
    // Zero means the path goes on. If no current waypoint can be read, the old destination stays.
    if (do_next_navigate_index(p_vehicle) == 0) {
        s32 x, z;
        if (path_current_waypoint(p_vehicle, &x, &z)) {
            u.DestX = (s16)x;
            u.DestZ = (s16)z;
        }
        return;
    }
    // With the path used up, this state makes process_tank and process_mech ask for speed 0 and
    // park once they have slowed.
    u.PathIndex = 0;
    p_vehicle->State = VehSt_ROUTE_LAST_LINK;
}

// The turret's matrix takes its heading as it stands, while hulls are built from the negated
// heading. The two headings run in different senses, so one can't be copied into the other.
void turn_turret_matrix(Thing *p_tank)
{
    Thing *p_turret = tank_turret_thing(p_tank);
    if (p_turret == nullptr)
        return;
    LocalMat *p_mat = mover_matrix(p_turret, __func__);
    if (p_mat != nullptr)
        rotate_obj(0, p_turret->U.UVehicle.Heading, 0, p_mat);
}

} // namespace

// The matrix of a tank, mech or turret; null (with a log line) when its index
// names no matrix in use.
LocalMat *mover_matrix(const Thing *p_thing, const char *func)
{
    const u16 m = p_thing->U.UVehicle.MatrixIndex;
    // The first limit is the count of matrices in use, the second the size of the array, so a
    // count that ran past the array still can't cause a read beyond its end.
    if (m < next_local_mat && m < LOCAL_MATS_COUNT)
        return &local_mats[m];
    LqErrorLog("KRVN: %s: Thing(%hd) matrix %u not below %u; not turned\n", func, p_thing->SelfIndex, (unsigned)m,
        (unsigned)next_local_mat);
    return nullptr;
}

// Wraps a heading difference into -1024..1024 the way the movers do (by 2047).
s32 wrap_2047(s32 diff)
{
    // One correction is enough for two headings in 0..2047. A difference of 1500 becomes -547, so
    // the mover turns the shorter way; 1024 itself is left alone.
    if (diff > 1024)
        diff -= 2047;
    else if (diff < -1024)
        diff += 2047;
    return diff;
}

// Takes the direction from the matrix, not from Heading, so rotate_obj has to run first in the
// turn or the mover slides along its old heading.
void velocity_from_matrix(Thing *p_vehicle, const LocalMat *p_mat)
{
    p_vehicle->VX = (-p_mat->R[0][2] * p_vehicle->Speed) >> 10;
    p_vehicle->VY = (-p_mat->R[1][2] * p_vehicle->Speed) >> 10;
    p_vehicle->VZ = (-p_mat->R[2][2] * p_vehicle->Speed) >> 10;
}

// Chooses by the static's StartFrame. check_tank_collision sets fire to those listed here and
// leaves other statics alone.
TqBool can_the_tank_run_over(const SimpleThing *p_sthing)
{
    switch (p_sthing->StartFrame) {
    case STATIC_FLARE_HIGH_1: case STATIC_FIRE_PAIR_A: case STATIC_FLARE_HIGH_2: case STATIC_FLARE_LOW_1:
    case STATIC_FLAME_FIRST: case STATIC_FLAME_FIRST + 1: case STATIC_FLAME_LAST: case STATIC_FLARE_HIGH_3:
    case STATIC_GAS_INSANITY: case STATIC_GAS_SLEEP: case STATIC_BOMB: case STATIC_BLAST: case STATIC_QUIET:
    case STATIC_FLARE_HIGH_4: case STATIC_FIRE_COLUMN_A: case STATIC_FIRE_COLUMN_B: case STATIC_FLARE_HIGH_5:
    case STATIC_FLARE_LOW_2: case STATIC_FIRE_COLUMN_C: case STATIC_FIRE_PAIR_B: case STATIC_FLARE_HIGH_6:
        return true;
    default:
        return false;
    }
}

// Presses a parked ground car down by a sixteenth per call, so a tank resting on it flattens it
// further each turn. A point at height 160 goes to 150, then to 141. Cars in other states keep
// their shape.
void flatten_vehicle(Thing *p_vehicle)
{
    if (p_vehicle->SubType != SubTT_VEH_GROUND
        || (p_vehicle->State != VehSt_PARKED_PARAL && p_vehicle->State != VehSt_PARKED_PERPN))
        return;
    const s16 o = p_vehicle->U.UVehicle.Object;
    if (game_objects != nullptr && o > 0 && (u32)o < game_objects_limit) {
        const Object &obj = game_objects[o];
        // EndPoint belongs to the object, hence the inclusive test; the second limit keeps a bad
        // range inside the point array.
        for (u32 i = obj.StartPoint; i <= obj.EndPoint && i < game_object_points_limit; i++)
            game_object_points[i].Y = (s16)(game_object_points[i].Y - (game_object_points[i].Y >> 4));
    }
    const FineHeight y = thing_fine_y(p_vehicle);
    if (y > FineHeight())
        set_thing_fine_y(p_vehicle, y - FineHeight(y.raw() >> 4));
}

// Tests the tank as two circles, one toward the front and one toward the rear, against what stands
// on the 7 by 7 tiles around it. It can lower ReqdSpeed, damage both sides and start the tank
// crashing.
void check_tank_collision(Thing *p_tank)
{
    LocalMat *p_mat = mover_matrix(p_tank, __func__);
    if (p_mat == nullptr)
        return;
    // The offset comes from the matrix column that gives the direction of travel. Both centres are
    // also shifted forward by a sixteenth of it.
    const s32 a = -4 * p_mat->R[0][2], b = -4 * p_mat->R[2][2];
    const s32 fx = p_tank->X + a + (a >> 4), fz = p_tank->Z + b + (b >> 4);
    const s32 rx = p_tank->X - a + (a >> 4), rz = p_tank->Z - b + (b >> 4);
    auto touched = [&](s32 x, s32 z, s32 radius) {
        const s32 reach = radius * 256 + TANK_REACH;
        return near_dist(x - fx, z - fz) < reach || near_dist(x - rx, z - rz) < reach;
    };
    const s32 tx = p_tank->X >> 16, tz = p_tank->Z >> 16;
    for (s32 i = tx - TANK_COLLIDE_TILES; i <= tx + TANK_COLLIDE_TILES; i++)
        for (s32 j = tz - TANK_COLLIDE_TILES; j <= tz + TANK_COLLIDE_TILES; j++) {
            if (!map_tile_in_range(i, j))
                continue;
            for_each_thing_on_mapwho(map_element(i, j)->MapwhoHead, MAPWHO_STEPS, [&](s16 k) {
                // Negative indexes on a tile's list are simple things, positive ones are full
                // things. Returning true carries the walk on to the next entry.
                if (k < 0) {
                    SimpleThing *p_s = &sthings[k];
                    if ((p_s->Flag & TngF_Destroyed) == 0 && touched(p_s->X, p_s->Z, p_s->Radius)
                        && can_the_tank_run_over(p_s))
                        set_static_on_fire(p_s);
                    return true;
                }
                Thing *p = &things[k];
                if (k == 0 || p == p_tank || p->Type != TT_VEHICLE || iabs((vehicle_fine_y(p) - thing_fine_y(p_tank)).raw()) >= TANK_SAME_LEVEL
                    || !touched(p->X, p->Z, p->Radius))
                    return true;
                if (p->SubType == SubTT_VEH_TANK) {
                    const s16 ph = p_tank->U.UVehicle.PassengerHead;
                    const TqBool gives_way = ph > 0 && ph < THINGS_LIMIT && (things[ph].Flag & PERSON_GIVE_WAY);
                    // When two tanks touch, the one with the lower index stops: of tanks 12 and
                    // 40, tank 12 waits and 40 drives on. A tank whose first passenger has the
                    // give-way flag stops whatever its index, so both may stop.
                    if (gives_way || p_tank->SelfIndex < p->SelfIndex)
                        p_tank->U.UVehicle.ReqdSpeed = 0;
                    return true;
                }
                const s16 h = p->Health;
                // Each turn of contact costs a quarter of the health and 16 more, so 400 drops to
                // 284. The fixed part makes sure that a nearly wrecked vehicle still reaches zero.
                p->Health = (s16)(h - (h >> 2) - 16);
                p->U.UVehicle.HitTimer = 5;
                // A mech run down breaks up and gives its slot back: the
                // free slot is touched no more.
                TqBool broken_up = false;
                if (p->Health <= 0) {
                    init_vehicle_explode(p);
                    broken_up = !thing_slot_in_use(k);
                    if (!broken_up)
                        p->Flag |= TngF_Destroyed;
                }
                p_tank->Health--;
                p_tank->U.UVehicle.HitTimer = 5;
                if (p_tank->Health <= 0)
                    start_crashing(p_tank);
                if (!broken_up)
                    flatten_vehicle(p);
                return true;
            });
        }
}

// Runs one turn of a driving tank. The wanted speed is set first, the collision check may then cut
// it to 0, and after that the real speed, heading, matrix, velocity and position follow in that
// order, each built on the one before.
void process_tank(Thing *p_tank)
{
    TngUVehicle &u = p_tank->U.UVehicle;
    tank_engine_sound(p_tank);
    hover(p_tank);
    const s32 dx = u.DestX - (p_tank->X >> 8), dz = u.DestZ - (p_tank->Z >> 8);
    s32 diff = wrap_2047((s32)arctan(dx, dz) - u.Heading);
    // Half the difference is the turn rate, and an eighth of that rate is added to the heading
    // below. A difference of 400 gives rate 200 and a turn of 25; the limit of 300 gives 37.
    s32 turn = diff >> 1;
    if (turn > TANK_TURN_MAX)
        turn = TANK_TURN_MAX;
    else if (turn < -TANK_TURN_MAX)
        turn = -TANK_TURN_MAX;
    u.TurnRate = (s16)turn;
    // Sharp turns cost speed: rate 100 asks for 200, while the full rate of 300 asks for -400, so
    // the tank slows through zero and backs while it swings round.
    u.ReqdSpeed = (s16)(500 - 3 * iabs(u.TurnRate));
    if (p_tank->State == VehSt_ROUTE_LAST_LINK) {
        u.ReqdSpeed = 0;
        if (u.TurnRate > 0)
            u.TurnRate -= TANK_BRAKE_TURN;
        else if (u.TurnRate < 0)
            u.TurnRate += TANK_BRAKE_TURN;
        if (iabs(u.TurnRate) <= TANK_BRAKE_TURN)
            u.TurnRate = 0;
        // Parking waits for a speed of exactly 0. The steps of 12 up and 38 down can carry it
        // across zero several times first: from 12 it goes to -26, -14, -2, then to 10 and -28
        // within one turn.
        if (p_tank->Speed == 0)
            p_tank->State = VehSt_PARKED_PARAL;
    } else if (dx * dx + dz * dz < WAYPOINT_NEAR_D2) {
        next_waypoint(p_tank);
    }
    // Has to stand between setting ReqdSpeed and using it, or giving way to another tank would
    // have no effect.
    check_tank_collision(p_tank);
    if (p_tank->Speed < u.ReqdSpeed)
        p_tank->Speed += TANK_SPEED_UP;
    if (p_tank->Speed > u.ReqdSpeed)
        p_tank->Speed -= TANK_SLOW_DOWN;
    u.Heading = (s16)((u.Heading + (u.TurnRate >> 3)) & 0x7FF);
    turn_turret_matrix(p_tank);
    LocalMat *p_mat = mover_matrix(p_tank, __func__);
    if (p_mat == nullptr)
        return;
    rotate_obj(0, (s16)-u.Heading, 0, p_mat);
    velocity_from_matrix(p_tank, p_mat);
    // Standing on a blocked cell destroys the tank, but a blocked cell ahead just holds it in
    // place. Off the map the first test reads open and the second blocked, so it stops at the
    // edge.
    if (cell_blocked(p_tank->X, p_tank->Z, false))
        init_vehicle_explode(p_tank);
    else if (!cell_blocked(p_tank->X + p_tank->VX, p_tank->Z + p_tank->VZ, true))
        move_mapwho(p_tank, p_tank->X + p_tank->VX, thing_fine_y(p_tank).raw() + p_tank->VY, p_tank->Z + p_tank->VZ);
}

void process_tank_stationary(Thing *p_tank)
{
    // process_tank_turret changes the turret's heading but not its matrix, so a standing tank has
    // to refresh the matrix here for the turret to be seen turning.
    turn_turret_matrix(p_tank);
    tank_engine_sound(p_tank);
    check_tank_collision(p_tank);
    if (cell_blocked(p_tank->X, p_tank->Z, false))
        init_vehicle_explode(p_tank);
}

void process_tank_turret(Thing *p_tank)
{
    const VehicleHooks &h = vehicle_hooks;
    Thing *p_turret = tank_turret_thing(p_tank);
    if (p_turret == nullptr) {
        // Wrapped errors reach at most 1024, so this value and ATTACKER_NO_TARGET both lie outside
        // what a real aim can report.
        vehicle_set_aim_error(p_tank, ATTACKER_NO_TURRET);
        return;
    }
    s32 ax, az;
    // A set aim point goes before the target here; the mech functions ask in the opposite order.
    if (p_tank->Flag & VehF_AIM_POINT) {
        ax = p_tank->U.UVehicle.AimX;
        az = p_tank->U.UVehicle.AimZ;
    } else if (p_tank->PTarget > 0 && p_tank->PTarget < THINGS_LIMIT) {
        ax = things[p_tank->PTarget].X >> 8;
        az = things[p_tank->PTarget].Z >> 8;
    } else {
        vehicle_set_aim_error(p_tank, ATTACKER_NO_TARGET);
        return;
    }
    // The direction from the aim point to the tank, 0 toward +Z.
    const s32 toward = LqArcTanAngle((p_tank->X >> 8) - ax, az - (p_tank->Z >> 8));
    s32 e = (s16)(p_turret->U.UVehicle.Heading - toward);
    if (e < -1024)
        e += 2048;
    else if (e > 1024)
        e -= 2048;
    // The step is an eighth of the error, held to 60: an error of 400 turns it by 50, one of 800
    // by 60. Errors under 8 would round to nothing, so they get a step of 1 and the turret still
    // arrives.
    s32 f = e / 8;
    if (f > TURRET_STEP_MAX)
        f = TURRET_STEP_MAX;
    else if (f < -TURRET_STEP_MAX)
        f = -TURRET_STEP_MAX;
    if (f == 0)
        f = e > 0 ? 1 : (e < 0 ? -1 : 0);
    // The turning flag drops at a step of 1 and is set above 12. The gap between the two keeps
    // small corrections from starting and stopping the sounds over and over.
    if ((p_turret->Flag2 & TURRET_TURNING) && iabs(f) <= 1) {
        if (!h.sample_playing(p_tank->SelfIndex, SMP_TURRET_STOP))
            h.play_dist_sample(p_tank, SMP_TURRET_STOP, 127, 64, 100, 0, 1);
        p_turret->Flag2 &= ~(u32)TURRET_TURNING;
    }
    if ((p_turret->Flag2 & TURRET_TURNING) == 0 && iabs(f) > TURRET_QUIET_STEP) {
        if (!h.sample_playing(p_tank->SelfIndex, SMP_TURRET_TURN))
            h.play_dist_sample(p_tank, SMP_TURRET_TURN, 127, 64, 100, 0, 1);
        p_turret->Flag2 |= TURRET_TURNING;
    }
    p_turret->U.UVehicle.Heading = (s16)((p_turret->U.UVehicle.Heading - f) & 0x7FF);
    // Reports the error as it was before this turn's step.
    vehicle_set_aim_error(p_tank, (s16)iabs(e));
}

void process_mech_stationary(Thing *p_mech)
{
    TngUVehicle &u = p_mech->U.UVehicle;
    TqBool aim = true;
    s32 ax = 0, az = 0;
    if (p_mech->PTarget > 0 && p_mech->PTarget < THINGS_LIMIT) {
        ax = things[p_mech->PTarget].X >> 8;
        az = things[p_mech->PTarget].Z >> 8;
    } else if (p_mech->Flag & VehF_AIM_POINT) {
        ax = u.AimX;
        az = u.AimZ;
    } else {
        aim = false;
    }
    if (aim) {
        s32 diff = (s32)arctan(ax - (p_mech->X >> 8), az - (p_mech->Z >> 8)) - u.Heading;
        vehicle_set_aim_error(p_mech, (s16)iabs(diff));
        diff = wrap_2047(diff);
        // At the limit of 390 a standing mech turns by 97 a turn, since a quarter of the rate is
        // applied; process_mech applies an eighth, at most 48.
        u.TurnRate = (s16)(diff > MECH_TURN_MAX ? MECH_TURN_MAX : (diff < -MECH_TURN_MAX ? -MECH_TURN_MAX : diff));
    } else {
        // With nothing to aim at, the leftover turn dies away by a sixteenth a turn and is cut to
        // 0 below 16, where the shift would no longer lower a positive rate.
        u.TurnRate = (s16)(u.TurnRate - (u.TurnRate >> 4));
        if (iabs(u.TurnRate) < 16)
            u.TurnRate = 0;
    }
    u.Heading = (s16)((u.Heading + (u.TurnRate >> 2)) & 0x7FF);
    LocalMat *p_mat = mover_matrix(p_mech, __func__);
    if (p_mat != nullptr)
        rotate_obj(0, (s16)-u.Heading, 0, p_mat);
}

void process_mech(Thing *p_mech)
{
    TngUVehicle &u = p_mech->U.UVehicle;
    // Adding the index spreads the sound out, so mechs with different indexes mostly play it on
    // different turns of the 128.
    if (((p_mech->SelfIndex + gameturn) & 127) == 0)
        vehicle_hooks.play_dist_sample(p_mech, SMP_MECH, 127, 64, 100, 0, 3);
    hover(p_mech);
    s32 ax = u.DestX, az = u.DestZ;
    // While braking at the path's end the mech already turns to its target or aim point; with
    // neither it keeps facing the destination.
    if (p_mech->State == VehSt_ROUTE_LAST_LINK) {
        if (p_mech->PTarget > 0 && p_mech->PTarget < THINGS_LIMIT) {
            ax = things[p_mech->PTarget].X >> 8;
            az = things[p_mech->PTarget].Z >> 8;
        } else if (p_mech->Flag & VehF_AIM_POINT) {
            ax = u.AimX;
            az = u.AimZ;
        }
    }
    s32 diff = wrap_2047((s32)arctan(ax - (p_mech->X >> 8), az - (p_mech->Z >> 8)) - u.Heading);
    u.TurnRate = (s16)(diff > MECH_TURN_MAX ? MECH_TURN_MAX : (diff < -MECH_TURN_MAX ? -MECH_TURN_MAX : diff));
    // Even at the full rate of 390 this asks for 120, so a walking mech keeps going forward
    // through its turns.
    u.ReqdSpeed = (s16)(900 - 2 * iabs(u.TurnRate));
    if (p_mech->State == VehSt_ROUTE_LAST_LINK) {
        u.ReqdSpeed = 0;
        // The band below 50 is wider than one speed step of 48, so the falling speed can't jump
        // across it, and the remainder is then set to 0.
        if (iabs(p_mech->Speed) < MECH_STOP_SPEED) {
            p_mech->State = VehSt_PARKED_PARAL;
            p_mech->Speed = 0;
        }
    } else {
        const s32 dx = u.DestX - (p_mech->X >> 8), dz = u.DestZ - (p_mech->Z >> 8);
        if (dx * dx + dz * dz < WAYPOINT_NEAR_D2)
            next_waypoint(p_mech);
    }
    if (p_mech->Speed < u.ReqdSpeed)
        p_mech->Speed += MECH_SPEED_STEP;
    if (p_mech->Speed > u.ReqdSpeed)
        p_mech->Speed -= MECH_SPEED_STEP;
    u.Heading = (s16)((u.Heading + (u.TurnRate >> 3)) & 0x7FF);
    LocalMat *p_mat = mover_matrix(p_mech, __func__);
    if (p_mat == nullptr)
        return;
    rotate_obj(0, (s16)-u.Heading, 0, p_mat);
    velocity_from_matrix(p_mech, p_mat);
    move_mapwho(p_mech, p_mech->X + p_mech->VX, thing_fine_y(p_mech).raw() + p_mech->VY, p_mech->Z + p_mech->VZ);
}
