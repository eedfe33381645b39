// The nuclear bomb and its mushroom cloud, the gas canister, the flamer and
// its flames, and burning by napalm.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;

// Bits of a nuclear bomb's `Flag`.
enum NuclearBombFlags : u32 {
    NUCB_FULL_SIZE = 0x00080000,  // strong shockwave and a mushroom cloud
    NUCB_FLASH = 0x10000000,      // the flash is drawn
};

enum NuclearConsts : s32 {
    NUCB_BLAST_TURN = 20,
    NUCB_FLASH_GROW_END = 12,
    NUCB_FLASH_SHRINK_END = 25,
    NUCB_LAST_TURN = 28,           // removed on the turn after this one
    NUCB_SHOCK_RADIUS = 1024,
    NUCB_SHOCK_FULL = 10000,
    NUCB_SHOCK_SMALL = 5000,
    NUCB_CRATER_SIZE = 2,
    NUCB_BANG_TYPE = 45,
    NUCB_RING_STEP = 20,           // 103 puffs round the circle
    NUCB_RING_FRAME = 900,
    NUCB_RING_LIFE = 20,
    MUSHROOM_FRAME = 907,
    MUSHROOM_SCALE = 128,
    MUSHROOM_GROWTH = 4,
    MUSHROOM_RISE = 4000,
    MUSHROOM_FOOT = 80,            // below this height the cloud draws in
    MUSHROOM_VY_MIN = -2000,
    CANISTER_LAST_TURN = 200,
    CANISTER_FADE_IN_END = 10,
    CANISTER_FADE_OUT_START = 191,
    CANISTER_PUFF_FRAME = 920,
    CANISTER_SLEEP_FRAME = 908,
    CANISTER_PUFF_SCALE = 32,
    CANISTER_PUFF_GROWTH = 12,
    FLAMER_FLAMES = 3,
    FLAMER_FRAME = 900,
    FLAMER_LIFE = 15,
    FLAMER_SCALE = 40,
    FLAMER_GROWTH = 9,
    FLAMER_HEIGHT = 3840,
    FLAME_LATE_GROWTH = 5,
    FLAME_LIGHT_FULL_COUNT = 20,
    NAPALM_IMMUNE_TYPE = 7,
    NAPALM_CHEST_IMMUNE_ABOVE = 3,
    NAPALM_BURN_TIME = 10,
    ANIM_BURNING = 17,
    SMP_BOMB_COUNTDOWN = 1,
    SMP_NUCLEAR_BLAST = 22,
    SMP_PERSON_BURNING = 29,
};

// The canister's kinds (its `SubType`).
enum CanisterKinds : u8 {
    CANISTER_INSANITY = 4,
    CANISTER_SLEEP = 5,
};

// One ring of eight mushroom puffs round a bomb at map point (x, y, z).
void test_stuff(s32 x, AltHeight y, s32 z);
// Burns a thing (a person or, by a negative index, a static) by napalm with
// a damage multiplier: 1 when a person was set on fire or killed.
s32 napalm_person(s16 tng_idx, s32 mul);
// Counts a burn death for the thing an effect's owner word names: only a
// person in 1..999 is credited.
void burn_kill_accounting(s16 owner, s16 victim);
// The canister's sound volume on the turn its timer becomes t.
s32 canister_volume(s32 t);

void process_canister(SimpleThing *p_sthing);
void process_nuclear_bomb(SimpleThing *p_sthing, s16 tng_idx);
void process_mushroom(SimpleThing *p_sthing, s16 tng_idx);
void process_napalm_flame(SimpleThing *p_sthing, s16 tng_idx);
void process_flame1(SimpleThing *p_sthing);
void init_flamer(Thing *p_person);
