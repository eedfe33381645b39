// Short-lived effects: sparks, scale effects (drifting smoke, gas, swirling
// smoke, splashes), smoke generators; and the outside calls of the blast,
// gas, flame and strand modules (effects, nuclear, strand) in one table.
#pragma once
#include "lqtypes.h"
#include "thing.h"

struct SampleInfo;

// `SubType`s of scale effects.
enum ScaleEffectKinds : u8 {
    SubTT_SEFF_GAS = 30,
    SubTT_SEFF_MUSHROOM = 31,
    SubTT_SEFF_SWIRL_SMOKE = 44,
    SubTT_SEFF_BURNING_SMOKE = 45,
    SubTT_SEFF_NAPALM = 46,
    SubTT_SEFF_ROCKET_SMOKE = 49,
    SubTT_SEFF_FLAME_A = 52,
    SubTT_SEFF_FLAME_B = 56,
    SubTT_SEFF_FLAME_STATIC = 57,
};

// Bits of a scale effect's `Flag`.
enum ScaleEffectFlags : u32 {
    TF_EFFECT_STOPPED = 0x08,
    TF_GAS_INSANITY = 0x10,
    TF_GAS_SLEEP = 0x20,
};

enum EffectConsts : s32 {
    SPARK_GRAVITY = 32,
    SMOKE_STOPPED_LIFE = 5,         // turns a stopped puff lives on at most
    SMOKE_SLIDE_DEPTH = 2048,       // a puff less than this below the ground slides over it
    SMOKE_SLIDE_LIFT = 64,
    SMOKE_FRAME_SLOW_LIFE = 12,     // below this life a drifting puff animates
    GAS_ACT_PERIOD = 4,             // gas acts on turns that are a multiple of this
    GAS_ACT_MIN_SCALE = 60,
    GAS_CHEST_IMMUNE_LEVEL = 3,
    GAS_VICTIMS_MAX = 1000,         // most things one puff's gas reaches
    GENERATOR_PUFF_FRAME = 907,
    GENERATOR_PUFF_SCALE = 128,
    GENERATOR_PUFF_GROWTH = 2,
    SPLASH_FRAME = 1087,
    SPLASH_CHILD_SCALE_MIN = 62,
    BURNING_SMOKE_DAMAGE_MUL = 2,
};

// The outside calls of the effect modules, in one table so that tests can
// record them.
struct EffectHooks {
    void (*do_explode)(s32 x, AltHeight y, s32 z);
    void (*quick_crater)(s32 tile_x, s32 tile_z, u32 size);
    void (*do_shockwave)(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
    void (*bang_new4)(s32 x, FineHeight y, s32 z, s32 type);
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    void (*set_dist_volume)(SimpleThing *p_sthing, s16 sample, s32 volume);
    void (*set_static_on_fire)(SimpleThing *p_static);
    void (*person_go_insane)(Thing *p_person);
    void (*person_go_sleep)(Thing *p_person);
    void (*finalise_razor_wire)(Thing *p_person);
    void (*set_person_dead)(Thing *p_person, u16 how);
    void (*init_recoil)(Thing *p_person, s32 dx, s32 dy, s32 dz, u16 hit_kind);
    void (*stop_being_persuaded)(Thing *p_person);
    s32 (*thing_hit_by_bullet)(s16 thing, s16 damage, s32 dx, s32 dy, s32 dz, s16 attacker, u16 kind);
    void (*apply_full_light)(s16 x, EighthHeight y, s16 z, s16 intensity, s16 e);
};
extern EffectHooks effect_hooks;
extern const EffectHooks effect_hooks_default;

// The person an effect's owner word names: a person in slot 1..999, else
// null (0, a simple thing, a stale slot or another kind of thing).
Thing *effect_owner_person(s16 owner);
// Advances a frame one step along its animation (unchanged past the table).
u16 effect_frame_step(u16 frame);
// Whether the frame is the last of its animation (a frame past the table is).
TqBool effect_frame_is_last(u16 frame);
// Shows the first frame of an animation mode for the person's type and
// facing.
void effect_person_mode_frame(Thing *p_person, u8 mode);
// A victim turns its back on an effect at map point (x, z).
void person_turn_from_effect(Thing *p_person, s32 x, s32 z);

// A smoke generator read from a level file: a period below 1 is logged,
// naming the thing and the file, and becomes 1.
void fix_smoke_generator_period(SimpleThing *p_generator, const char *fname);

// Scale effect words by kind: the one record means different things for
// different kinds.
inline s16 seff_growth(const SimpleThing *p) { return (s16)p->StartFrame; }
inline void seff_set_growth(SimpleThing *p, s16 growth) { p->StartFrame = (u16)growth; }
// Swirling smoke: its age in turns.
inline s16 seff_age(const SimpleThing *p) { return p->State; }
// A smoke generator's period.
inline s16 smoke_generator_period(const SimpleThing *p) { return p->U.UEffect.AZ; }

// A spark's trail point, the place it stood a turn ago: its height in
// altitude units.
inline AltHeight spark_trail_alt(const SimpleThing *p) { return AltHeight(p->U.UEffect.AY); }
inline void set_spark_trail_alt(SimpleThing *p, AltHeight y) { p->U.UEffect.AY = (s16)y.raw(); }

void process_spark(SimpleThing *p_sthing);
void process_smoke_generator(SimpleThing *p_sthing);
void process_drift_smoke(SimpleThing *p_sthing, s16 tng_idx);
void process_special_drift_smoke(SimpleThing *p_sthing, s16 tng_idx);
void process_splash(SimpleThing *p_sthing);
