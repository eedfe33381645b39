// Razor wire: laid behind a walking person, finished into a low wall of the
// collision map that cuts (kind 18) or blows up (kind 29) people of other
// groups, and snapped by fire.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;
struct SampleInfo;

enum RazorWireValues {
    RAZOR_SUBTYPE_CUTTING = 0,
    RAZOR_SUBTYPE_EXPLODING = 1,
    RAZOR_HEALTH_LAID = -100,
    RAZOR_HEALTH_FINISHED = 20,
    RAZOR_TIMER_FINISHED = 2000,
    RAZOR_WALL_END_DX = 50,     // the wall reaches this far beyond the wire's end in X
    RAZOR_WALL_LIFT = 60,
    RAZOR_ENERGY_PER_STEP = 15,
    RAZOR_ENERGY_EXPLODING = 30,
    RAZOR_PASS_HEIGHT = 6656,
    RAZOR_BANG_TYPE = 15,
    RAZOR_BLAST_RADIUS = 1024,
    RAZOR_BLAST_STRENGTH = 1000,
    RAZOR_SPARK_TIMER = 13,
    RAZOR_DEATH_KIND = 11,
    RAZOR_UNCUT_PERSON_TYPE = 7,  // walks into a cutting wire and tears it away
    SMP_RAZOR_LAYING = 67,
    SMP_RAZOR_BANG = 37,
};

// The calls the wire makes into sound, blasts and dying; tests put
// recorders in their place.
struct RazorHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    SimpleThing *(*create_sound_effect)(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop);
    void (*bang_new4)(s32 x, FineHeight y, s32 z, s32 type);
    void (*do_shockwave)(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
    void (*set_person_dead)(Thing *p_person, u16 how);
};
extern const RazorHooks razor_hooks_default;
extern RazorHooks razor_hooks;

// The wire thing named by an index: a razor wire in the thing pool, else null.
Thing *razor_wire_thing(s32 wire);
// A wire in a fire goes: its wall comes down and the wire is removed.
void snap_razor_wire(Thing *p_wire);
void ASM_snap_razor_wire(Thing *p_wire);

TqBool person_hit_razor_wire(Thing *p_person, s16 wire);

void finalise_razor_wire(Thing *p_person);
void init_razor_wire(Thing *p_person, u8 type);
void update_razor_wire(Thing *p_person);
void init_lay_razor(Thing *p_person, s32 x, AltHeight y, s32 z, u8 type);
