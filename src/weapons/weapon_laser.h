// Lasers, beams and electric weapons leave their holder: the charged laser
// and its six-beam variant, the mounted gun's laser, the charged beam that
// passes through what it kills and its heavy variant with volleys of guided
// lasers, the guided lasers, the electric laser, and the taser's ring.
#pragma once
#include "lqtypes.h"

struct Thing;

enum WeaponLaserLimits {
    LASER_RADIUS = 50,              // width of a beam's search for things
    LASER_STRENGTH_MIN = 5,
    LASER_STRENGTH_MAX = 15,
    LASER_DAMAGE_MAX = 32767,
    LASER_THING_FLAG = 0x4,
    LASER_TIME_GUN_FLAG = 0x1000,   // a beam of the time gun
    LASER_GUIDED_TIMER = 30,
    LASER_GUIDED_MIN_DIST_SQ = 65536, // guided lasers chase persons beyond 256 map units
    LASER_SIX_SHOT_EXTRA = 5,       // members of the target's group shot besides it
    LASER_GROUP_WALK_LIMIT = 1000,
    LASER_BEAM_PASSES_MAX = 64,     // things a beam passes through at most
    LASER_ELEC_SUBTYPE_MAX = 8,
    LASER_VECT_NO_BUILDING = 9999,  // a struck wall of no building
    LASER_MGUN_HEIGHT = 10,         // the gun aims this high above the target's feet
    Q_SEP_VOLLEYS = 5,
    TASER_RING_MIN = 50,
    TASER_STRANDS = 8,
    TASER_HEIGHT_REACH = 54,        // in Y >> 5 units
    TASER_REACH_SQ = 65535,         // map units squared
    TASER_MAPWHO_WALK_LIMIT = 401,
    TASER_STRAND_FLAG = 0x2000,
};

enum WeaponLaserSamples : u16 {
    SMP_GUIDED_BEAM_BLAST = 37,
};

enum WeaponLaserBangs {
    BANG_GUIDED_BEAM = 20,
};

// Set by the time gun around its call to `init_laser`: the beam it makes is
// marked as the time gun's.
extern u8 byte_1DD8F8;
// How many traces the last charged beam made along its line.
extern u32 laser_beam_traces;

// A charge clamped to the strengths a beam may have.
u16 laser_strength(u16 charge);
// Damage of a strength-s shot of a kind: the hit damage scaled from 1x at 5
// to 2.25x at 15, at most 32767.
s16 laser_damage(u8 kind, u16 strength);
// Damage of the mounted gun's laser: the kind's hit damage times (s - 4), at most 32767.
s16 mgun_laser_damage(u16 strength);
void init_laser_guided(Thing *p_owner, s32 count);
// The taser ring's radius on a turn: 50 to 274 in eight steps.
s32 taser_ring_radius(u32 turn);
void create_taser_strand_circle(Thing *p_person);
void persons_taser_affecting_things(Thing *p_person);

// --- Needed by the buildings.
// Fires a mounted gun's laser at its target; 0 when nothing was fired.
s32 init_mgun_laser(Thing *p_gun, s32 value);
// --- Needed by the weapon step: the launchers of the projectile, beam,
// vehicle and special weapons, the mind weapons and weapon transfer.
void init_laser(Thing *p_person, u16 strength);
void init_laser_6shot(Thing *p_person, u16 strength);
void init_laser_elec(Thing *p_person, u16 strength);
void init_laser_beam(Thing *p_person, u16 strength, u8 kind);
void init_laser_q_sep(Thing *p_person, u16 strength);
void init_taser(Thing *p_person);
