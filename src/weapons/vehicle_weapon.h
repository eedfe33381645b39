// The guns of tanks and mechs fired by the person inside, and the walk over
// a vehicle's passengers.
#pragma once
#include "lqtypes.h"
#include "thing.h"

struct SampleInfo;

enum VehicleWeaponValues {
    VEHICLE_PASSENGER_LINKS_MAX = 500,  // a longer passenger chain is broken
    VEHICLE_AIM_FIRE_MAX = 23,          // the guns fire while the aim error is at most this
    VEHICLE_AIM_NEW_POINT = 20000,
    TANK_AIM_NEW_TARGET = 2000,
    MECH_AIM_NEW_TARGET = 20000,
    VEHICLE_AIM_GROUND_LIFT = 20,
    TANK_BARRELS = 4,
    MECH_FIRE_TURNS = 10,
    MECH_LASER_VOLLEYS = 4,
    MECH_LASER_TARGETS = 32,
    MECH_ANIM_FIRE_EVEN = 5,
    MECH_ANIM_FIRE_ODD = 6,
    MECH_ANIM_FIRE_RARE = 7,
};

// The calls the vehicle guns make into the launchers and the mech's
// animation; tests put recorders in their place.
struct VehicleWeaponHooks {
    void (*init_v_rocket)(Thing *p_person);
    void (*init_mech_rocket)(Thing *p_person, Thing *p_mech, s32 x, EighthHeight y, s32 z);
    void (*init_laser_guided)(Thing *p_owner, s32 count);
    void (*mech_unkn_func_05)(u32 slot, u32 track, u32 anim);
};
extern const VehicleWeaponHooks vehicle_weapon_hooks_default;
extern VehicleWeaponHooks vehicle_weapon_hooks;

// Each passenger of a vehicle, from the head of its list along the links;
// the walk ends after VEHICLE_PASSENGER_LINKS_MAX links or at an index outside
// the thing pool. False when the bound ended it.
template <typename Visit>
inline TqBool for_each_vehicle_passenger(const Thing *p_vehicle, Visit visit)
{
    return walk_thing_list(
        p_vehicle->U.UVehicle.PassengerHead, VEHICLE_PASSENGER_LINKS_MAX,
        [](s16 i) { return i > 0 && i < THINGS_LIMIT; }, [](s16 i) { return things[i].U.UPerson.LinkPassenger; },
        visit);
}

void vehicle_with_person_shoot_at_target(Thing *p_person);
s16 get_vehicle_passenger_in_player_control(const Thing *p_vehicle);
TqBool person_is_selected_agent(const Thing *p_person);
TqBool person_is_non_selected_agent(const Thing *p_person);

void process_vehicle_weapon(Thing *p_vehicle, Thing *p_person);
void process_mech_weapon(Thing *p_vehicle, Thing *p_person);
