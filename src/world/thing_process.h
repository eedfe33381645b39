// Per-turn thing processing: the turn's housekeeping, the walk over every
// used thing with the turn checksum, the dispatch by type, the same-type
// lists, and the handlers of the kinds whose work is small.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;

// Values of `State` that the thing world's own kinds take. A person's states
// are the people module's: its DEAD and PERSON_BURNING have the numbers of
// TngSt_DESTROYED and TngSt_BURNING.
enum ThingState : s16 {
    TngSt_SFX_WAITING = 1,     // sound effect thing: waits for the explosion faces to settle
    TngSt_SFX_COLLAPSING = 2,  // sound effect thing: its building is collapsing
    TngSt_BURNING_QUIET = 12,  // a static burns without sound
    TngSt_DESTROYED = 13,      // a burnt static, a blown mine, a wrecked vehicle
    TngSt_BURNING = 36,        // a static burns with its sound
};

// Samples the thing world plays.
enum ThingSample : u16 {
    SMP_BOMB_BLAST = 1,
    SMP_SPLASH_WATER = 3,
    SMP_FIRE_LOOP = 16,
    SMP_FIRE_OUT = 23,
    SMP_SPLASH_SLUDGE = 25,
    SMP_STATIC_BURNING = 29,
    SMP_GAS_SLEEP = 31,
    SMP_GAS_INSANITY = 32,
    SMP_CANISTER_LANDS = 34,
    SMP_MINE_BANG = 37,
    SMP_COLLAPSE_RUMBLE = 46,
    SMP_COLLAPSE = 47,
};

// `SubType`s of the kinds the thing world handles itself.
enum ThingSubTypes {
    SubTT_GREN_NUCLEAR = 3,     // a grenade that leaves a nuclear bomb
    SubTT_GREN_GAS_INSANITY = 4,  // ... a canister of insanity gas
    SubTT_GREN_GAS_SLEEP = 5,   // ... a canister of sleep gas
    SubTT_SEFF_SPLASH_SLUDGE = 58,
    SubTT_SEFF_SPLASH_WATER = 60,
};

enum SameTypeHeads {
    STH_PEOPLE = 1,
    STH_VEHICLES = 2,
    STH_BUILDINGS = 3,
    STH_SHIPS = 5,
    STH_MINES = 6,
    STH_MGUNS = 7,
    STH_GROUPS_FIRST = 256,
    SAME_TYPE_HEADS_COUNT = 289,
};

// A temporary light requested this turn: the full light made for it, its
// map point and the requester's id (0: none).
struct UnknFullLight {
    s16 Light;
    s16 X;
    s16 Y;
    s16 Z;
    s16 Id;
};
KV_RECORD_SIZE(UnknFullLight, 10);
inline EighthHeight full_light_eighths_y(const UnknFullLight *p) { return EighthHeight(p->Y); }
KV_RECORD_OFFSET(UnknFullLight, Light, 0);
KV_RECORD_OFFSET(UnknFullLight, X, 2);
KV_RECORD_OFFSET(UnknFullLight, Y, 4);
KV_RECORD_OFFSET(UnknFullLight, Z, 6);
KV_RECORD_OFFSET(UnknFullLight, Id, 8);
// Entry 0 is unused; at most 9 lights are pending in a turn.
enum { UNKN_FULL_LIGHTS_COUNT = 10 };

extern s16 same_type_head[SAME_TYPE_HEADS_COUNT];
extern UnknFullLight unkn_full_lights[UNKN_FULL_LIGHTS_COUNT];
extern u16 next_unkn_full_light;
// State of the generator that draws the network detonation counts; reset
// with the pools at every level start, so all peers draw the same numbers.
enum : u32 { THINGS_NET_RANDOM_SEED = 0x2F6B9E41u };
extern u32 things_net_random_seed;

void process_things(void);
void process_thing(Thing *p_thing, s16 tng_idx);
void process_sthing(SimpleThing *p_sthing, s16 tng_idx);
void build_same_type_headers(void);
s16 get_thing_same_type_head(s16 ttype, s16 subtype);
void process_thing_checksum(const Thing *p_thing, s16 tng_idx);
void process_sthing_checksum(const SimpleThing *p_sthing);
TqBool process_thing_unkflag02000000(Thing *p_thing, s16 tng_idx);
TqBool process_thing_unkflag0002(Thing *p_thing);
void process_things_mines_explode(s32 count);
void process_things_bang(s32 count);
void process_things_unkn_sub2(s32 tech_level, s32 mode);
// Number of places the random weapon drop tries before it gives up.
enum { WEAPON_DROP_PLACE_ATTEMPTS = 1000 };
u16 things_net_random(void);

void unkn_full_update_lights(void);
void apply_full_light(s16 x, EighthHeight y, s16 z, s16 intensity, s16 e);
void ASM_apply_full_light(s16 x, EighthHeight y, s16 z, s16 intensity, s16 e);
// The splash of a grenade that came down on water (on_ground false) or sludge.
void grenade_splash(const Thing *p_thing, u16 frame, u8 subtype, u16 sample, TqBool on_ground);
// The sound effects of the thing processing go through this entry
// (create_sound_effect; tests put a recorder in its place).
extern SimpleThing *(*thing_sound_effect)(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop);

// Handlers of the small kinds.
void process_grenade(Thing *p_thing);
void process_air_strike(Thing *p_thing);
void process_unkn35(Thing *p_thing);
void process_razor_wire(Thing *p_thing);
void process_carried_item(SimpleThing *p_sthing);
void process_temp_light(SimpleThing *p_sthing);
void process_static(SimpleThing *p_sthing);
void process_sfx(SimpleThing *p_sthing);
void process_scale_effect(SimpleThing *p_sthing, s16 tng_idx);
void finish_bang(SimpleThing *p_sthing);
void FIRE_finish_flame(SimpleThing *p_sthing);

// Hit reactions.
s32 mine_hit_by_bullet(Thing *p_mine, s32 damage);
s32 static_hit_by_bullet(SimpleThing *p_static, s32 damage);
