// Rockets, grenades, the air strike and the pod guns leave their holder;
// rockets then fly on their own (weapon_flight.cpp).
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;

// A rocket's SubType: a homing rocket follows its PTarget.
constexpr u8 ROCKET_SUBTYPE_HOMING = 1;

// A rocket fired at a marked spot (Thing.Flag).
constexpr u32 TF_SHOT_AT_SPOT = 0x20000000;

enum RocketLaunchConsts : s32 {
    ROCKET_HOMING_CHARGE = 14,     // a charge above this launches a homing rocket
    ROCKET_SPEED_HOMING = 400,
    ROCKET_SPEED_PLAIN = 700,
    ROCKET_SPEED_TANK = 600,
    ROCKET_SPEED_MECH = 700,
    ROCKET_TIMER_HOMING = 32,
    ROCKET_TIMER_PLAIN = 20,
    ROCKET_TIMER_TANK = 30,
    ROCKET_TIMER_MECH = 60,
    ROCKET_START_TIMER = 20,
    SHOT_THING_RADIUS = 50,
    GRENADE_SPEED = 400,
    GRENADE_TIMER = 999,
    GRENADE_LIFT = 4000,
    GRENADE_FRAME = 1068,
    AIR_STRIKE_TIMER = 400,
    POD_DURATION = 50,
    POD_TRACE_LIFT = 30,           // the pod gun's trace runs this much above its end
    POD_LASER_LIFT_TIME = 40,      // the time gun's marker laser aims this far above the pod
    SMP_ROCKET_FLIGHT = 24,
    SMP_AIR_STRIKE = 66,
};

// The rocket of the tank the person drives and of a mech's launch point (x
// and z map coordinates, y eight times the map height).
void init_v_rocket(Thing *p_person);
// A mech's rocket from its launch point (map units; the height in eighths).
void init_mech_rocket(Thing *p_person, Thing *p_mech, s32 x, EighthHeight y, s32 z);

void init_rocket(Thing *p_person);
void init_grenade(Thing *p_person, u16 subtype);
void init_stasis_gun(Thing *p_person);
void init_time_gun(Thing *p_person);
void init_air_strike(Thing *p_person);
