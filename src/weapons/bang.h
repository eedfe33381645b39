// Bangs and shockwaves: the visible part of an explosion (a bang thing with
// its chains of flame puffs and flying fragments) and its damaging part (one
// sweep over the cells in reach).
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct SampleInfo;
struct Thing;
struct SimpleThing;

enum BangLimits {
    BANG_DETAIL_COUNT = 21,
    BANG_PUFF_WALK_MAX = 1023,      // steps of one turn's puff walk
    BANG_FRAGMENT_WALK_MAX = 511,   // steps of one turn's fragment walk
    SHOCKWAVE_CELL_WALK_MAX = 2500, // steps of one cell's thing chain
};

// Bang types the rest of the game asks for by name.
enum BangTypes : s32 {
    BANG_BIG = 10,
    BANG_MEDIUM = 20,
    BANG_FIRE_TRAIL = 30,
    BANG_IMPACT = 35,
    BANG_SMOKE_TRAIL = 40,
    BANG_FLARE_HIGH = 115,
    BANG_FLARE_LOW = 120,
};

// Samples and frames of the bangs and shockwaves.
enum BangSamples : u16 {
    SMP_BANG_SPLASH = 3,
    SMP_BANG_IMPACT_A = 60,
    SMP_BANG_IMPACT_B = 62,
    SMP_BANG_IMPACT_C = 63,
    SMP_SHOCKWAVE_MINE = 37,
    FRAME_BANG_SPLASH = 1087,
    FRAME_SHOCKWAVE_MINE_WRECK = 1069,
};

// Burst counts per size and the trail mask; zeros until bang_set_detail.
extern s32 bangdetail[BANG_DETAIL_COUNT];
// Debris thresholds the detail level sets for the exploding faces.
extern s32 minimum_explode_size;
extern s32 minimum_explode_and;
extern s32 minimum_explode_depth;

// The calls the bangs and shockwaves make into sound, vehicles, buildings
// and the renderer, in one table so that tests can record them.
struct BangHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_dist_ssample)(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SimpleThing *(*create_sound_effect)(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop);
    s16 (*create_temp_light)(s32 x, FineHeight y, s32 z, s16 intensity, s16 extra, s16 lifetime);
    TqBool (*sea_texture)(u16 texture);
    void (*start_crashing)(Thing *p_vehicle);
    void (*init_mgun_explode)(Thing *p_gun);
    void (*collapse_building)(s32 x, AltHeight y, s32 z, Thing *p_building);
};
extern BangHooks bang_hooks;
extern const BangHooks bang_hooks_default;

void bang_set_detail_level(int detail);
// The explosion detail in force: 0 full, 1 reduced (the last one set).
int bang_detail_level_in_force(void);
void new_bang(s32 x, FineHeight y, s32 z, s32 type, s16 owner, s32 depth);
void bang_new5(s32 x, FineHeight y, s32 z, s32 type, s16 owner);
void ASM_bang_new4(s32 x, FineHeight y, s32 z, s32 type);
u16 get_some_phwoar(void);
void give_some_phwoar(u16 idx);
void give_some_shrapnel(u16 idx);
void fillin_phwoar_type_info(u16 idx);

void do_shockwave_person(s32 dx, s32 dz, s32 dist, s32 strength, Thing *p_thing, Thing *p_owner);
void do_shockwave_vehicle(s32 dx, s32 dz, s32 dist, s32 strength, Thing *p_thing, Thing *p_owner);
void ASM_do_shockwave_vehicle(s32 dx, s32 dz, s32 dist, s32 strength, Thing *p_thing, Thing *p_owner);
void do_shockwave_scale_effect(s32 dx, s32 dz, s32 dist, s32 strength, SimpleThing *p_effect, Thing *p_owner);
void do_shockwave_building(s32 ignored, s32 strength, Thing *p_building, Thing *p_owner);

void bang_init(void);
void ASM_bang_set_detail(int detail);
void bang_new4(s32 x, FineHeight y, s32 z, s32 type);
void process_bang(SimpleThing *p_sthing);
void do_shockwave(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
