// Rockets and lasers in flight.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;
struct SampleInfo;

enum RocketFlightConsts : s32 {
    ROCKET_GROUND_CLEARANCE = 80,   // eighths of a map unit above the ground
    ROCKET_GROUND_TOUCH = 25,
    ROCKET_LIFT_FINE = 2560,
    ROCKET_ARRIVAL_DIST = 128,
    ROCKET_HIT_HEIGHT = 24,
    ROCKET_SMOKE_LIFE = 32,
    ROCKET_SMOKE_SUBTYPE = 49,
    ROCKET_SPLASH_FRAME = 1087,
    ROCKET_SPLASH_LIFE = 8,
    ROCKET_BANG_TYPE = 95,
    ROCKET_FIRE_HEIGHT = 20000,     // a bang this near the ground sets it alight
    ROCKET_SHOCK_RADIUS = 768,
    ROCKET_SHOCK_STRENGTH = 1000,
    ROCKET_HIT_KIND = 6,
    SMP_ROCKET_BANG = 37,
    SMP_SPLASH = 3,
    MAP_CELL_GROUND_BLOCK = 0x05,   // Flags2 bits a rocket cannot be lifted over
    LASER_GUIDED_HIT_DIST = 128,
    LASER_GUIDED_DAMAGE = 1000,
    LASER_GUIDED_HIT_KIND = 3,
};

// The outside calls of a rocket's end, in one table so that tests can record
// them.
struct WeaponFlightHooks {
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    void (*bang_new4)(s32 x, FineHeight y, s32 z, s32 type);
    void (*FIRE_new)(s32 x, EighthHeight y, s32 z, u8 kind);
    SimpleThing *(*create_sound_effect)(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop);
    void (*do_shockwave)(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
    TqBool (*sea_texture)(u16 texture);
};
extern WeaponFlightHooks weapon_flight_hooks;
extern const WeaponFlightHooks weapon_flight_hooks_default;

// Points a homing rocket at its target thing: 1 done, 0 when the target lies
// behind the rocket (direction unchanged).
s32 recalc_rocket_direction(Thing *p_rocket);

// Per-turn steps of the weapon and effect things.
void process_rocket(Thing *p_thing);
void process_laser(Thing *p_thing);
void process_laser_guided(Thing *p_thing);
void process_laser_elec(Thing *p_thing);
