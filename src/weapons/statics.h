// Statics on fire: a destroyed piece of street furniture switches its lights
// off and, by its kind, explodes, leaks gas, burns or falls apart; the blast
// damage the exploding kinds do to flyers around them; and the making of the
// scale effect things that many effects use.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct SampleInfo;
struct Thing;
struct SimpleThing;

// Kinds of statics (their `StartFrame`, an animation start) that burn or
// blow up in their own way, and the burnt looks they take.
enum StaticKinds : u16 {
    STATIC_FLARE_HIGH_1 = 999,
    STATIC_FIRE_PAIR_A = 1001,
    STATIC_FLARE_HIGH_2 = 1002,
    STATIC_FLARE_LOW_1 = 1004,
    STATIC_FLAME_FIRST = 1005,     // 1005..1007 leave a standing flame
    STATIC_FLAME_LAST = 1007,
    STATIC_FLARE_HIGH_3 = 1008,
    STATIC_GAS_INSANITY = 1025,
    STATIC_GAS_SLEEP = 1026,
    STATIC_BOMB = 1027,
    STATIC_BLAST = 1028,
    STATIC_QUIET = 1030,
    STATIC_FLARE_HIGH_4 = 1032,
    STATIC_FIRE_COLUMN_A = 1034,
    STATIC_FIRE_COLUMN_B = 1035,
    STATIC_FLARE_HIGH_5 = 1037,
    STATIC_FLARE_LOW_2 = 1038,
    STATIC_FIRE_COLUMN_C = 1047,
    STATIC_FIRE_PAIR_B = 1049,
    STATIC_FLARE_HIGH_6 = 1050,
    STATIC_BURNT_FLARE = 1052,
    STATIC_BURNT_GAS = 1058,
    STATIC_BURNT_FIRST = 1060,     // 1060..1064: already burnt
    STATIC_BURNT_PAIR_A = 1061,
    STATIC_BURNT_COLUMN_B = 1062,
    STATIC_BURNT_PAIR_B = 1063,
    STATIC_BURNT_LAST = 1064,
    STATIC_BURNT_COLUMN_A = 1064,
    STATIC_BURNT_COLUMN_C = 1065,
};

enum StaticsLimits {
    STATIC_LIGHT_CHAIN_MAX = 1000,  // steps of a static's light chain
    STATIC_FLAME_FRAME = 924,       // the standing flame's animation
    STATIC_FLAME_LIFE = 40,
    STATIC_FLAME_SUBTYPE = 57,
    STATIC_SHOCK_RADIUS = 768,
    FLYER_BLAST_CELLS = 2,          // cells each way the flyer damage reaches
    FLYER_BLAST_REACH = 600,        // map units at which the damage ends
    FLYER_CELL_WALK_MAX = 2500,     // steps of one cell's thing chain
    SCALE_EFFECT_RADIUS = 64,
};

enum StaticsSamples : u16 {
    SMP_STATIC_BLAST = 37,
    SMP_STATIC_FLARE = 54,
    SMP_FLYER_DOWN = 95,
};

// The calls the burning statics make into sound, bangs, fires and vehicles,
// in one table so that tests can record them.
struct StaticsHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*bang_new4)(s32 x, FineHeight y, s32 z, s32 type);
    void (*do_shockwave)(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
    void (*FIRE_new)(s32 x, EighthHeight y, s32 z, u8 kind);
    void (*start_crashing)(Thing *p_vehicle);
};
extern StaticsHooks statics_hooks;
extern const StaticsHooks statics_hooks_default;

// set_static_on_fire (weapon.h) forwards here; a pointer outside the simple
// thing pool is ignored.
void ASM_set_static_on_fire(SimpleThing *p_static);
// Blast damage to the flying and hovering flyers around the fine-unit point
// (x, z).
void apply_unkn_vehicle50_damage(s32 x, s32 z, s32 strength);
// create_scale_effect (weapon.h) forwards here: x, y, z map coordinates.
SimpleThing *ASM_create_scale_effect(s32 x, AltHeight y, s32 z, u16 start, s32 life);

SimpleThing *create_scale_effect(s32 x, AltHeight y, s32 z, u16 frame, s32 duration);
void set_static_on_fire(SimpleThing *p_static);
