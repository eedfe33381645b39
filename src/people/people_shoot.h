// People shoot: orders to shoot at a point or a thing, the attack on a
// second target with its approach and retreat, KILL_PERSON, a protector's
// shot, the range checks while firing, and the weapon choice (taking a
// weapon out, stepping through the carried ones, the previous weapon, the
// looped firing sounds).
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "people.h"

struct SampleInfo;
struct Thing;

enum PeopleShootLimits {
    SHOOT_FACE_HEIGHT = 20,          // a shot at a face aims this high above it
    SHOOT_KEEP_AWAY_MAX = 20,        // ComRange a shooter widens to
    SHOOT_KEEP_AWAY_MIN = 2,
    SHOOT_ATTACKERS_CROWD = 5,       // attackers of a group above which they rush
    SHOOT_MOOD_LIMIT_SCALE = 88,
    SHOOT_CHECK_RANGE_MIN = 1024,    // range checks below this range are skipped
    GUARD_ALARM_BIT = 0x4000,
    ATTACKERS_COUNT_MASK = 0x3FFF,
    CAR_SUBTYPE_GROUND = 40,
    SHOOT_FREE_MAP = 65,             // the map where the air strike cannot be taken out
    VEHICLE_FIRING_FLAG = 0x1000000, // a passenger shoots from the vehicle
    VEHICLE_AIMED_AT_FLAG = 0x20000000,
    PERSON_TYPE_SHOUTER = 8,
};

enum PeopleShootSamples : u16 {
    SMP_SHOUT_FIRST = 54,            // + 0..2
    SMP_WEAPON_REFUSED = 129,
};

// Sound and vehicle calls of this module, in one table so that tests can
// record them.
struct PeopleShootHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    s32 (*play_dist_speech)(Thing *p_thing, u16 speech, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    void (*release_looped_sample)(s32 source, s16 sample);
    TqBool (*start_goto_vehicle)(Thing *p_vehicle, s32 x, s32 z);
};
extern PeopleShootHooks people_shoot_hooks;
extern const PeopleShootHooks people_shoot_hooks_default;

void thing_shoot_at_target_position(Thing *p_person, s16 tng_idx);
TqBool weapon_can_target_enemy_thing(u8 kind);
void try_and_kill_target(Thing *p_person);
u8 person_get_selected_weapon(s16 tng_idx);
// Whether a face number names a face in use: 0 none, >0 triangle, <0 quad.
TqBool shot_face_in_use(s16 face);

// Lets the person's looping firing sound of the weapon kind finish its pass
// (the sound system's stop_looped_weapon_sample enters here).
void ASM_stop_looped_weapon_sample(Thing *p_person, u8 weapon);
void person_kill_target2(Thing *p_person);
void person_kill_person(Thing *p_person);
void process_stationary_shot(Thing *p_person);
void get_weapon_out(Thing *p_person);
// The point shot at, kept in a person's VX, VY, VZ (a map point): its height
// in altitude units.
inline AltHeight person_shot_point_alt(const Thing *p_person) { return AltHeight(p_person->VY); }
// Shot orders at a point: on the ground at a height in altitude units, or on
// a face at the face's height there plus a raise (the face a quad as a
// negative number). Mode bit 0x1: run there.
void thing_shoot_at_point(Thing *p_person, s32 x, AltHeight y, s32 z, u32 mode);
void thing_shoot_at_face_point(Thing *p_person, s32 x, s16 face, s32 z, u32 mode);
void thing_shoot_at_thing(Thing *p_person, s16 target);
u8 ASM_select_new_weapon(Thing *p_person, s32 direction);
void ASM_peep_change_weapon(Thing *p_person);
s32 thing_select_specific_weapon(Thing *p_person, u8 weapon, u32 mode);
s32 thing_deselect_weapon(Thing *p_person);
s32 thing_select_best_weapon_for_range(Thing *p_person, s32 range);
s16 limit_mood(Thing *p_person, s16 mood);
void check_persons_target(Thing *p_person);
void check_persons_target2(Thing *p_person);
TqBool person_has_weapon_target_within_range(Thing *p_person, Thing *p_target);
s32 calc_person_heavy_weapon_spread(Thing *p_person);

void person_weapons_update_previous(Thing *p_person);
// A player agent's slot forgets its remembered previous weapon.
void person_weapons_reset_previous(Thing *p_person);
void check_weapon(Thing *p_person, s32 range);
