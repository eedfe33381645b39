// Fires: a simple thing standing at a map point with a chain of flames taken
// from the flame pool (enginexpl.h). Each turn a fire flickers the floor
// light, burns the people and statics of its cell, may snap razor wire there
// and walks its flames, whose types creep, climb or scatter into new ones.
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "thing.h"

struct SampleInfo;
struct Thing;
struct SimpleThing;

// The kinds a fire is started with.
enum FireKinds : u8 {
    FIRE_KIND_ROCKET = 1,     // a rocket exploding near the ground: a burst
    FIRE_KIND_COLUMN = 2,     // a burning static: one column up to type 20
    FIRE_KIND_DEBRIS = 3,     // a debris face on the ground: creeping lines
    FIRE_KIND_TAPER = 4,      // a burning static: two tapering columns
    FIRE_KIND_CAR = 5,        // a crashing car: one tapering column
};

enum FireLimits {
    FIRE_CELL_WALK_MAX = 2500,   // steps of the fire's cell chain
    FIRE_COL_WALK_MAX = 1000,    // steps of the cell's collision list
    FIRE_FLAME_ANIM_SMALL = 923,
    FIRE_FLAME_ANIM_LARGE = 924,
    FIRE_FLAME_START_STEPS_MAX = 4096,  // frames walked for a random start
    FIRE_BURN_DAMAGE = 32,       // a turn in a fire, less 16 per chest level
    FIRE_WIRE_BANG = 15,
    FIRE_WIRE_SHOCK_RADIUS = 1024,
    FIRE_WIRE_SHOCK_STRENGTH = 1000,
    FIRE_STEP_AGAIN_NEVER = 127,  // longer than any flame lives
};

// Bits of `MapElement.Flags2` a debris fire writes.
enum FireCellMarks : u8 {
    FIRE_MARK_CLEARED = 0x80,     // cleared in the fire's own cell
    FIRE_MARK_DIRECTION = 0x10,   // a neighbour's walking direction, in bits 5..7
};

// The calls of the fires into sound, lights, people, statics, bangs and
// razor wire, in one table so that tests can record them.
struct FireHooks {
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*apply_super_quick_light)(s16 x, s16 z, u16 intensity);
    void (*set_person_dead)(Thing *p_person, u16 how);
    void (*set_static_on_fire)(SimpleThing *p_static);
    void (*bang_new4)(s32 x, FineHeight y, s32 z, s32 type);
    void (*do_shockwave)(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
    void (*snap_razor_wire)(Thing *p_wire);
};
extern FireHooks fire_hooks;
extern const FireHooks fire_hooks_default;

// Pushes a flame on the head of a fire's chain; nothing for flame 0.
void FIRE_add_flame(s16 fire, u16 flame);
// FIRE_process_flame (weapon.h) forwards here.
void ASM_FIRE_process_flame(SimpleThing *p_fire);

void FIRE_process_flame(SimpleThing *p_sthing);
void FIRE_new(s32 x, EighthHeight y, s32 z, u8 kind);
// A fire keeps its height in eighths (as its flames), not in fine units as
// other simple things: the one reading and writing of a fire's `Y`.
// (`fire_eighths_y` and `set_fire_eighths_y` are with the other readers of
// `Y` in thing.h.)
