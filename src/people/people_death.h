// Dying and death, recoil, knock-out, burning, insanity, medikits and the
// self-destruct; shields, thermal vision and persons struck by vehicles.
#pragma once
#include "lqtypes.h"
#include "people.h"

struct SampleInfo;
struct Thing;

// Death kinds: the value set_person_dead takes, kept as the fall's
// animation mode.
enum DeathKinds : u16 {
    DEATH_BLOWN_UP = 10,
    DEATH_SHOT_DOWN = 11,
    DEATH_BURNT_AWAY = 12,  // lasers, electricity, a self-destruct in a vehicle
    DEATH_BURNT = 18,
};

// Animation modes and samples of this module.
enum DeathAnims : u8 {
    ANIM_RECOIL = 16,
    ANIM_BODY_LYING = 20,
};
enum DeathSamples : u16 {
    SMP_MEDIKIT = 2,
    SMP_GUN_LOOP = 7,
    SMP_BURNING = 29,
    SMP_SHIELD_UP = 30,
    SMP_PERSON_EXPLODES = 37,
    SMP_GUN_LOOP_HEAVY = 52,
    SMP_DEATH_CRY = 25,
    SMP_DEATH_BURNT = 57,
    SMP_TICKING = 79,
    SMP_SUPERSHIELD_ON = 96,
};

enum DeathLimits {
    PERSON_TYPE_EXPLODES = 7,
    BURNING_TIME_MAX = 94,
    DROP_TRIES_MAX = 30,     // tries 0..30 for one weapon kind
    DROP_SPREAD = 127,
    KNOCKED_OUT_TURNS = 150,
    CAR_STRIKE_SHIELD_LOSS = 35,
    CAR_STRIKE_AGENT_DAMAGE = 200,
    NET_PLAY_RESPAWN = 0x04,
    NET_PLAY_KEEP_WEAPONS = 0x08,
};

// The calls dying makes into sound, craters, lights and player control, in
// one table so that tests can record them.
struct DeathHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    s32 (*play_dist_speech)(Thing *p_thing, u16 speech, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_sample_using_heap)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    void (*quick_crater)(s32 tile_x, s32 tile_z, u32 size);
    void (*start_crashing)(Thing *p_vehicle);
    s32 (*place_default_player)(u8 plyr, TqBool replace);
};
extern DeathHooks death_hooks;
extern const DeathHooks death_hooks_default;

void person_drops_weapons(Thing *p_person);
void person_go_insane(Thing *p_person);
TqBool person_has_supershield_active(s16 tng_idx);
void person_poke(Thing *p_person, s32 push_x, s32 push_z, Thing *p_vehicle);

// Services the state machine reaches in other People modules
// (people_death, people_shoot, people_sight).
void process_tasered_person(Thing *p_person);
void process_knocked_out(Thing *p_person);
void person_recoil(Thing *p_person);
void person_dieing(Thing *p_person);
void person_dead(Thing *p_person);
void person_burning(Thing *p_person);
void process_shield(Thing *p_person);
TqBool person_can_use_medikit(s16 tng_idx);
s32 person_use_medikit(Thing *p_person, u8 plyr);
TqBool person_can_toggle_supershield(s16 tng_idx);
void person_supershield_toggle(Thing *p_person);
void person_resurrect(Thing *p_person);
void person_burning_stifle_fire(Thing *p_person);
void set_person_dead(Thing *p_person, u16 how);
void person_self_destruct(Thing *p_person);
void ASM_person_self_destruct(Thing *p_person);
// Thermal vision's energy: whether the person has enough to switch it on, and
// one turn's cost, true while energy is left after it (false ends the view).
TqBool person_can_sustain_thermal(Thing *p_person);
TqBool person_update_thermal(Thing *p_person);

void ASM_person_hit_by_car(Thing *p_person, Thing *p_vehicle);

s32 person_shield_glow_brightness(Thing *p_person);
void init_recoil(Thing *p_person, s32 dx, s32 dy, s32 dz, u16 hit_kind);
