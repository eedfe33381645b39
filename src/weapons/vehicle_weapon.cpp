// The guns of tanks and mechs: the rider's aim handed to the vehicle, the
// tank's rockets from its four barrels, the mech's firing animation and the
// launchers and laser volley it raises.
#include "vehicle_weapon.h"

#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "people.h"
#include "vehicle.h"
#include "vehmech.h"
#include "weapon.h"
#include "weapon_laser.h"
#include "weapon_launch.h"

// Moves the rider's aim onto a tank or mech and fires its guns once that aim has settled. Both
// process functions begin with hand_aim_to_vehicle, then test the trigger, the aim error and
// vehicle_has_aim. A tank launches at once, while a mech starts an animation and launches on a
// call that finds a pose bit set in MechFlags. The rider's WeaponTurn holds off the next shot in
// both cases, and launches go through vehicle_weapon_hooks.
const VehicleWeaponHooks vehicle_weapon_hooks_default = {
    init_v_rocket,
    init_mech_rocket,
    init_laser_guided,
    ASM_mech_unkn_func_05,
};
VehicleWeaponHooks vehicle_weapon_hooks = vehicle_weapon_hooks_default;

namespace {

// The rider's point or target thing becomes the vehicle's aim; a moved
// point or a new target sets the aim error the turret then works down.
void hand_aim_to_vehicle(Thing *p_vehicle, Thing *p_person, TqBool is_mech)
{
    TngUVehicle &v = p_vehicle->U.UVehicle;
    if (p_person->Flag & PF_SAP) {
        s32 x, y, z;
        if (person_has_slot_in_any_player_dcontrol(p_person->SelfIndex)) {
            s32 spot[3];
            player_agent_person_get_user_vect(p_person, spot);
            x = spot[0], y = spot[1], z = spot[2];
            // A height of 0 means the point takes the ground height below it plus
            // VEHICLE_AIM_GROUND_LIFT. Any other height is used as given and then cleared at the
            // person.
            if (y != 0)
                player_agent_person_clear_user_vect_y(p_person);
            else
                y = fine_to_alt(alt_at_point((s16)x, (s16)z)).raw() + VEHICLE_AIM_GROUND_LIFT;
        } else if (!is_mech) {
            // A tank reuses its own point here, so `moved` stays false and the aim error is not
            // raised again.
            x = v.AimX, y = vehicle_aim_alt(p_vehicle).raw(), z = v.AimZ;
        } else {
            x = p_person->VX, y = p_person->VY, z = p_person->VZ;
        }
        p_vehicle->PTarget = 0;
        p_vehicle->Flag |= VehF_AIM_POINT;
        // Height is left out of this test: a mech given the same x and z with another height keeps
        // its old height, while a tank takes the new one.
        const TqBool moved = x != v.AimX || z != v.AimZ;
        if (moved)
            vehicle_set_aim_error(p_vehicle, VEHICLE_AIM_NEW_POINT);
        if (moved || !is_mech) {
            v.AimX = (s16)x;
            set_vehicle_aim_alt(p_vehicle, AltHeight(y));
            v.AimZ = (s16)z;
        }
        return;
    }
    if (p_person->PTarget != 0) {
        p_vehicle->Flag &= ~(u32)VehF_AIM_POINT;
        // Raising the error on every call would hold it above VEHICLE_AIM_FIRE_MAX and the guns
        // would never fire, so only a changed target does it.
        if (p_vehicle->PTarget != p_person->PTarget) {
            p_vehicle->PTarget = p_person->PTarget;
            vehicle_set_aim_error(p_vehicle, is_mech ? MECH_AIM_NEW_TARGET : TANK_AIM_NEW_TARGET);
        }
    }
}

// Both targets are tested because hand_aim_to_vehicle leaves the vehicle's old target in place
// when the rider has none.
TqBool vehicle_has_aim(const Thing *p_vehicle, const Thing *p_person)
{
    return (p_vehicle->PTarget != 0 && p_person->PTarget != 0) || (p_vehicle->Flag & VehF_AIM_POINT);
}

}  // namespace

TqBool person_is_selected_agent(const Thing *p_person)
{
    return is_agent(p_person) && (p_person->Flag & PF_CONTROLLED);
}

TqBool person_is_non_selected_agent(const Thing *p_person)
{
    return is_agent(p_person) && !(p_person->Flag & PF_CONTROLLED);
}

// Gives 0 when nobody fits; the walk ends at indexes below 1, so 0 is never a passenger.
s16 get_vehicle_passenger_in_player_control(const Thing *p_vehicle)
{
    s16 found = 0;
    for_each_vehicle_passenger(p_vehicle, [&](s16 i) {
        if (things[i].Type == TT_PERSON && person_is_selected_agent(&things[i])) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

void vehicle_with_person_shoot_at_target(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (u.WeaponTurn != 0 || u.Vehicle <= 0 || u.Vehicle >= THINGS_LIMIT)
        return;
    Thing *p_tank = &things[u.Vehicle];
    const s16 turret = p_tank->U.UVehicle.Turret;
    if (p_tank->Type != TT_VEHICLE || turret <= 0 || turret >= THINGS_LIMIT)
        return;
    // The launch comes before ShotTurn moves on, so it sees the present barrel. The mask runs the
    // count 0, 1, 2, 3, 0 and needs TANK_BARRELS to be a power of two.
    vehicle_weapon_hooks.init_v_rocket(p_person);
    u8 &barrel = things[turret].U.UObject.ShotTurn;
    barrel = (u8)((barrel + 1) & (TANK_BARRELS - 1));
    u.WeaponTurn = weapon_tank_rocket_ReFireDelay;
}

void process_vehicle_weapon(Thing *p_vehicle, Thing *p_person)
{
    // An unselected agent leaves the gun alone while a selected one rides along, so the two do not
    // fight over the aim.
    if (person_is_non_selected_agent(p_person) && get_vehicle_passenger_in_player_control(p_vehicle) != 0)
        return;
    hand_aim_to_vehicle(p_vehicle, p_person, false);
    if ((p_person->Flag & PF_TRIGGER) && vehicle_aim_error(p_vehicle) <= VEHICLE_AIM_FIRE_MAX
        && vehicle_has_aim(p_vehicle, p_person))
        vehicle_with_person_shoot_at_target(p_person);
}

void process_mech_weapon(Thing *p_vehicle, Thing *p_person)
{
    hand_aim_to_vehicle(p_vehicle, p_person, true);
    if (!is_agent(p_person))
        p_person->Flag |= PF_TRIGGER;
    TngUVehicle &v = p_vehicle->U.UVehicle;
    TngUPerson &u = p_person->U.UPerson;
    if ((p_person->Flag & PF_TRIGGER) && (v.MechFlags & MechEv_IDLE) && u.WeaponTurn == 0
        && vehicle_has_aim(p_vehicle, p_person)) {
        // Set before the aim error is tested, so a try with a poor aim also costs these turns.
        u.WeaponTurn = MECH_FIRE_TURNS;
        if (vehicle_aim_error(p_vehicle) <= VEHICLE_AIM_FIRE_MAX) {
            const u16 r = LqRandomAnyShort();
            u32 anim;
            if ((r & 31) == 0)
                anim = MECH_ANIM_FIRE_RARE;
            else
                anim = (gameturn & 1) ? MECH_ANIM_FIRE_ODD : MECH_ANIM_FIRE_EVEN;
            vehicle_weapon_hooks.mech_unkn_func_05((u32)p_vehicle->Owner, 0, anim);
            v.MechFlags = (s16)(v.MechFlags & ~MechEv_IDLE);
        }
    }
    // Pose bits are served whatever the trigger says. Each is cleared as it is served, so one pose
    // gives one launch.
    if (v.MechFlags & MechEv_POSE8) {
        v.MechFlags = (s16)(v.MechFlags & ~MechEv_POSE8);
        vehicle_weapon_hooks.init_mech_rocket(p_person, p_vehicle, mech_rocket1_launch_cor_x,
            mech_rocket_launch_eighths_y(1), mech_rocket1_launch_cor_z);
    }
    if (v.MechFlags & MechEv_POSE6) {
        v.MechFlags = (s16)(v.MechFlags & ~MechEv_POSE6);
        vehicle_weapon_hooks.init_mech_rocket(p_person, p_vehicle, mech_rocket2_launch_cor_x,
            mech_rocket_launch_eighths_y(2), mech_rocket2_launch_cor_z);
    }
    if (v.MechFlags & MechEv_POSE14) {
        v.MechFlags = (s16)(v.MechFlags & ~MechEv_POSE14);
        for (int k = 0; k < MECH_LASER_VOLLEYS; k++)
            vehicle_weapon_hooks.init_laser_guided(p_person, MECH_LASER_TARGETS);
    }
}
