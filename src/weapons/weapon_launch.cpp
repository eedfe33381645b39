// Rockets, grenades, the air strike and the pod guns leave their holder.
// The new things' flight is elsewhere: rockets in weapon_flight.cpp,
// grenades and pods in the thing world.
#include "weapon_launch.h"

#include "collision.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "people.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "weapon_laser.h"
#include "pods.h"

namespace {

// Turns a shot order into a flying thing or a pod. Rockets and grenades take a free thing, work
// out start and end points, fill in target, direction and timers, and only then link the thing
// into the map; if no start position is found the thing is given back. Persons' shots share
// person_shot_end, tank and mech rockets vehicle_rocket_end. The pod guns trace to an end point,
// create a pod there and fire a marker laser at it.
Thing *live_thing(s32 idx)
{
    Thing *p = thing_in_pool(idx);
    if (p == nullptr)
        return nullptr;
    return (p->Type == TT_NONE) ? nullptr : p;
}

// Where a person's rocket or grenade ends; *p_target receives the target it
// reaches (0 none). A marked spot is used up.
TqBool person_shot_end(ShotPos *p_end, const ShotPos *p_start, Thing *p_person, u8 kind, s16 *p_target)
{
    *p_target = 0;
    Thing *p_target_thing = live_thing((s32)p_person->PTarget);
    if (p_person->Flag & PF_SAP) {
        thing_fire_shot_finish_position_at_marked_spot(p_end, p_start, p_person, kind);
        // The flag is cleared here so that the next shot does not go to the same spot again;
        // pod_marker_laser has to set it anew for this reason.
        p_person->Flag &= ~PF_SAP;
        return true;
    }
    if (p_target_thing != nullptr)
        *p_target = thing_fire_shot_finish_position_toward_target(p_end, p_start, p_person, p_target_thing, kind);
    else
        thing_fire_shot_finish_position_straight_forward(p_end, p_start, p_person, kind);
    return false;
}

void set_target_point(Thing *p_shot, s32 x, AltHeight y, s32 z)
{
    p_shot->U.UWeapon.TargetX = (s16)x;
    set_shot_target_alt(p_shot, y);
    p_shot->U.UWeapon.TargetZ = (s16)z;
}

// The direction of a vehicle's rocket toward its target point, scaled to 256.
void set_vehicle_rocket_direction(Thing *p_shot, s32 dx, s32 dy, s32 dz)
{
    // The three parts are scaled by 256 and divided by the length: for dx 300, dz 400 and a length
    // of 500 they come to 153, 0 and 204, the fractions cut off. A length of 0, when start and aim
    // coincide, is raised to 1 to avoid a division by zero.
    s32 len = map_distance_deltas_fast(dx, dy, dz);
    if (len == 0)
        len = 1;
    p_shot->VX = dx * 256 / len;
    p_shot->VY = dy * 256 / len;
    p_shot->VZ = dz * 256 / len;
}

// Callers must have set the position first, because add_node_thing gets only the index and has to
// find out from the record where the thing is.
void launch_rocket(Thing *p_shot, Thing *p_owner, s16 speed, s16 timer)
{
    p_shot->Speed = speed;
    p_shot->Timer1 = timer;
    p_shot->StartTimer1 = ROCKET_START_TIMER;
    p_shot->Frame = 0;
    p_shot->StartFrame = 0;
    p_shot->Owner = p_owner->SelfIndex;
    // Or-ed in, not assigned, so that a TF_SHOT_AT_SPOT set by the caller survives.
    p_shot->Flag |= TngF_Unkn0004;
    p_shot->Type = TT_ROCKET;
    p_shot->SubType = 0;
    p_shot->Radius = SHOT_THING_RADIUS;
    add_node_thing(p_shot->SelfIndex);
    weapon_fire_hooks.play_dist_sample(p_shot, SMP_ROCKET_FLIGHT, 127, 64, 100, 0, 1);
    shot_alerts_peeps(p_shot);
}

// Where a vehicle's rocket flies: its aim point, or its target thing.
void vehicle_rocket_end(Thing *p_shot, Thing *p_vehicle, TqBool at_point, s32 *p_x, s32 *p_y, s32 *p_z)
{
    // With an aim point requested, or a target whose slot is empty, the vehicle's stored aim point
    // is used and the shot's PTarget is left as it was. A target's X and Z are shifted down by 8
    // to give map units.
    Thing *p_target = at_point ? nullptr : live_thing((s32)p_vehicle->PTarget);
    if (p_target != nullptr) {
        *p_x = p_target->X >> 8, *p_y = fine_to_alt(thing_height_fine(p_target)).raw(), *p_z = p_target->Z >> 8;
        p_shot->PTarget = (u32)p_target->SelfIndex;
        p_shot->Flag &= ~TF_SHOT_AT_SPOT;
    } else {
        *p_x = p_vehicle->U.UVehicle.AimX, *p_y = vehicle_aim_alt(p_vehicle).raw(), *p_z = p_vehicle->U.UVehicle.AimZ;
    }
}

// A pod gun's end point, traced to the first wall, thing or ground. False
// when the shot cannot start.
TqBool pod_gun_end(Thing *p_person, u8 kind, s32 *p_x, AltHeight *p_y, s32 *p_z)
{
    ShotPos start, end;
    if (!thing_fire_shot_start_position(&start, p_person, kind, 0))
        return false;
    s16 target = 0;
    person_shot_end(&end, &start, p_person, kind, &target);
    // The end is raised by 30 before the trace and the same 30 is taken off the result: an end at
    // height 100 is traced toward 130, and if nothing stops it the pod lands at 100 again.
    const AltHeight lift(POD_TRACE_LIFT);
    s32 ex = end.X >> 8, ez = end.Z >> 8;
    AltHeight ey = fine_to_alt(shot_fine_y(end)) + lift;
    u8 hit_kind = 0;
    bul_path_end(start.X >> 8, fine_to_alt(shot_fine_y(start)), start.Z >> 8, &ex, &ey, &ez, SHOT_THING_RADIUS,
        p_person, &hit_kind);
    *p_x = ex, *p_y = ey - lift, *p_z = ez;
    return true;
}

// The marker laser a pod gun fires at its pod.
void pod_marker_laser(Thing *p_person, s32 x, s32 y, s32 z, TqBool time_gun)
{
    // The laser is made to shoot at a point: PF_SAP is set, the point goes into the person's VX,
    // VY and VZ, and PTarget is emptied for the length of the call. The old target is put back
    // afterwards.
    const u32 target = p_person->PTarget;
    p_person->Flag |= PF_SAP;
    p_person->PTarget = 0;
    p_person->VX = x;
    p_person->VY = y;
    p_person->VZ = z;
    if (time_gun)
        byte_1DD8F8 |= 1;
    weapon_fire_hooks.init_laser(p_person, 1);
    if (time_gun)
        byte_1DD8F8 &= ~1;
    p_person->PTarget = target;
}

} // namespace

void init_rocket(Thing *p_person)
{
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return;
    ShotPos start, end;
    if (!thing_fire_shot_start_position(&start, p_person, WEP_ROCKET_LAUNCHER, 0)) {
        remove_thing(p_shot->SelfIndex);
        return;
    }
    p_shot->PTarget = 0;
    p_shot->Flag = 0;
    p_shot->U.UWeapon.Angle = p_person->U.UPerson.Angle;
    s16 target = 0;
    // Set after Flag was zeroed above, or the mark would be lost.
    if (person_shot_end(&end, &start, p_person, WEP_ROCKET_LAUNCHER, &target))
        p_shot->Flag |= TF_SHOT_AT_SPOT;
    p_shot->PTarget = (u32)target;
    set_target_point(p_shot, end.X >> 8, fine_to_alt(shot_fine_y(end)), end.Z >> 8);
    const s32 dx = (end.X >> 8) - (start.X >> 8);
    const s32 dy = (end.Y >> 8) - (start.Y >> 8);
    const s32 dz = (end.Z >> 8) - (start.Z >> 8);
    s32 len = (s32)LqSqrL((u32)(dx * dx + dy * dy + dz * dz));
    if (len == 0)
        len = 1;
    p_shot->VX = dx * 256 / len;
    p_shot->VY = dy * 256 / len;
    p_shot->VZ = dz * 256 / len;
    init_shoot_recoil(p_person, -p_shot->VX, -p_shot->VZ);
    p_shot->X = start.X;
    set_thing_fine_y(p_shot, FineHeight(start.Y));
    p_shot->Z = start.Z;
    // A charge of 14 still gives the plain rocket, speed 700 and timer 20; 15 gives the homing
    // one, slower at 400 but with timer 32.
    const TqBool homing = p_person->U.UPerson.WeaponTimer > ROCKET_HOMING_CHARGE;
    launch_rocket(p_shot, p_person, homing ? ROCKET_SPEED_HOMING : ROCKET_SPEED_PLAIN,
        homing ? ROCKET_TIMER_HOMING : ROCKET_TIMER_PLAIN);
    // launch_rocket sets SubType to 0, so the homing mark can only be written after it.
    p_shot->SubType = homing ? ROCKET_SUBTYPE_HOMING : 0;
}

void init_v_rocket(Thing *p_person)
{
    // The tank and its turret are checked before a shot thing is taken, so this early return has
    // nothing to give back.
    Thing *p_tank = live_thing(p_person->U.UPerson.Vehicle);
    Thing *p_turret = (p_tank == nullptr) ? nullptr : live_thing(p_tank->U.UVehicle.Turret);
    if (p_turret == nullptr) {
        LqErrorLog("KRVN: %s: Person %d drives no tank with a turret (vehicle %d)\n", __func__,
            p_person->SelfIndex, p_person->U.UPerson.Vehicle);
        return;
    }
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return;
    ShotPos start;
    if (!thing_fire_shot_start_position(&start, p_tank, WEP_ROCKET_LAUNCHER, p_turret->U.UObject.ShotTurn)) {
        remove_thing(p_shot->SelfIndex);
        return;
    }
    const TqBool at_point = (p_person->Flag & PF_SAP) != 0;
    if (at_point) {
        p_person->Flag &= ~PF_SAP;
        p_shot->Flag |= TF_SHOT_AT_SPOT;
    }
    s32 tx = 0, ty = 0, tz = 0;
    vehicle_rocket_end(p_shot, p_tank, at_point, &tx, &ty, &tz);
    set_target_point(p_shot, tx, AltHeight(ty), tz);
    set_vehicle_rocket_direction(p_shot, tx - (start.X >> 8), ty - (start.Y >> 8), tz - (start.Z >> 8));
    p_shot->X = start.X;
    set_thing_fine_y(p_shot, FineHeight(start.Y));
    p_shot->Z = start.Z;
    p_shot->U.UWeapon.Angle = p_person->U.UPerson.Angle;
    launch_rocket(p_shot, p_person, ROCKET_SPEED_TANK, ROCKET_TIMER_TANK);
}

void init_mech_rocket(Thing *p_person, Thing *p_mech, s32 x, EighthHeight y, s32 z)
{
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return;
    // The launch height comes in eighths and is converted first, so that it can be subtracted from
    // ty, which vehicle_rocket_end gives in plain map height.
    const s32 sx = x & 0xFFFFFF, sy = eighths_to_alt(y).raw(), sz = z & 0xFFFFFF;
    p_shot->X = sx << 8;
    set_thing_fine_y(p_shot, alt_to_fine(AltHeight(sy)));
    p_shot->Z = sz << 8;
    // For a mech the vehicle's own flag decides, while the person's PF_SAP is merely dropped so
    // that it does not linger for a later shot.
    const TqBool at_point = (p_mech->Flag & VehF_AIM_POINT) != 0;
    if (at_point) {
        p_person->Flag &= ~PF_SAP;
        p_shot->Flag |= TF_SHOT_AT_SPOT;
    }
    s32 tx = 0, ty = 0, tz = 0;
    vehicle_rocket_end(p_shot, p_mech, at_point, &tx, &ty, &tz);
    set_target_point(p_shot, tx, AltHeight(ty), tz);
    set_vehicle_rocket_direction(p_shot, tx - sx, ty - sy, tz - sz);
    p_shot->U.UWeapon.Angle = p_person->U.UPerson.Angle;
    launch_rocket(p_shot, p_person, ROCKET_SPEED_MECH, ROCKET_TIMER_MECH);
}

void init_grenade(Thing *p_person, u16 subtype)
{
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return;
    p_shot->U.UWeapon.Angle = p_person->U.UPerson.Angle;
    ShotPos start, end;
    if (!thing_fire_shot_start_position(&start, p_person, WEP_GRENADE, 0)) {
        remove_thing(p_shot->SelfIndex);
        return;
    }
    p_shot->PTarget = 0;
    p_shot->Flag = 0;
    s16 target = 0;
    // The answer about the marked spot is ignored: the target point is filled in either way, and
    // the grenade leaves here without TF_SHOT_AT_SPOT.
    person_shot_end(&end, &start, p_person, WEP_GRENADE, &target);
    p_shot->PTarget = (u32)target;
    set_target_point(p_shot, end.X >> 8, fine_to_alt(shot_fine_y(end)), end.Z >> 8);
    const s32 dx = (end.X >> 8) - (start.X >> 8);
    const s32 dy = (end.Y >> 8) - (start.Y >> 8);
    const s32 dz = (end.Z >> 8) - (start.Z >> 8);
    // The distance is not normalised, so a farther throw is faster: a dx of 1600 gives VX 100, one
    // of 800 gives 50. The lift is added to the whole height difference, so a level throw still
    // gets a VY of 4000.
    p_shot->VX = dx / 16;
    p_shot->VY = dy + GRENADE_LIFT;
    p_shot->VZ = dz / 16;
    p_shot->X = start.X;
    set_thing_fine_y(p_shot, FineHeight(start.Y));
    p_shot->Z = start.Z;
    p_shot->Speed = GRENADE_SPEED;
    p_shot->Timer1 = GRENADE_TIMER;
    p_shot->StartTimer1 = GRENADE_TIMER;
    p_shot->Owner = p_person->SelfIndex;
    p_shot->Flag |= TngF_Unkn0004;
    p_shot->Radius = SHOT_THING_RADIUS;
    set_thing_frame(p_shot, GRENADE_FRAME);
    p_shot->Type = TT_GRENADE;
    p_shot->SubType = (u8)subtype;
    add_node_thing(p_shot->SelfIndex);
    shot_alerts_peeps(p_shot);
}

void init_air_strike(Thing *p_person)
{
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return;
    p_shot->X = p_person->X;
    set_thing_fine_y(p_shot, thing_fine_y(p_person));
    p_shot->Z = p_person->Z;
    p_shot->Type = TT_AIR_STRIKE;
    p_shot->Owner = p_person->SelfIndex;
    p_shot->Timer1 = AIR_STRIKE_TIMER;
    set_thing_frame(p_shot, FRAME_DROPPED_ITEM);
    p_shot->Flag = TngF_Unkn0004;
    p_shot->Radius = SHOT_THING_RADIUS;
    p_shot->U.UWeapon.Group = p_person->U.UPerson.EffectiveGroup;
    p_shot->U.UWeapon.EffectiveGroup = p_person->U.UPerson.EffectiveGroup;
    // The bombers' drone repeats for the strike's whole life; the strike
    // stops it when it ends.
    weapon_fire_hooks.play_dist_sample(p_shot, SMP_AIR_STRIKE, 127, 64, 100, -1, 3);
    shot_alerts_peeps(p_shot);
}

void init_stasis_gun(Thing *p_person)
{
    s32 x = 0, z = 0;
    AltHeight y;
    if (!pod_gun_end(p_person, WEP_STASIS_GUN, &x, &y, &z))
        return;
    create_stasis_pod(x, y, z, POD_DURATION, p_person);
    // The lift is added back, so the laser goes to the point where the trace ended, 30 above the
    // pod.
    pod_marker_laser(p_person, x, (y + AltHeight(POD_TRACE_LIFT)).raw(), z, false);
}

void init_time_gun(Thing *p_person)
{
    s32 x = 0, z = 0;
    AltHeight y;
    if (!pod_gun_end(p_person, WEP_TIME_GUN, &x, &y, &z))
        return;
    create_time_pod(x, y, z, POD_DURATION);
    // Aimed 40 above the pod, which is 10 above the end of the trace.
    pod_marker_laser(p_person, x, (y + AltHeight(POD_LASER_LIFT_TIME)).raw(), z, true);
}
