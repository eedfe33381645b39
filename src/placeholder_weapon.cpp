// Stand-in for the Weapons and effects subsystem until its modules are written:
// each function does the least its callers rely on. Shots and short-lived
// effects end when their timer runs out so that the pools do not fill up.
#include "weapon.h"

#include "engincam.h"

#include <cstdio>

#include "control.h"
#include "dirs.h"
#include "lqfile.h"
#include "lqini.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "map.h"
#include "person_move.h"
#include "thing.h"

u8 dont_bother_with_explode_faces;
u8 data_155d54[WEAPON_TYPES_COUNT];
s16 persuaded_person_weapons_sell_cost_permil;

void init_object_explode_faces(void) { dont_bother_with_explode_faces = 1; }
void process_explode(void) {}

SimpleThing *create_scale_effect(s32 x, s32 y, s32 z, u16 frame, s32 duration)
{
    if (sthings_used >= STHINGS_TAKE_LIMIT)
        return nullptr;
    s16 tng_idx = get_new_sthing();
    if (tng_idx == 0)
        return nullptr;
    SimpleThing *p_sthing = &sthings[tng_idx];
    p_sthing->Type = TT_SCALE_EFFECT;
    p_sthing->SubType = 0;
    p_sthing->State = 0;
    p_sthing->X = x << 8;
    p_sthing->Y = y << 8;
    p_sthing->Z = z << 8;
    p_sthing->StartFrame = frame;
    p_sthing->Frame = nstart_ani_entry(frame);
    p_sthing->Timer1 = (s16)duration;
    p_sthing->StartTimer1 = (s16)duration;
    p_sthing->Flag = TngF_Unkn0004;
    add_node_sthing(tng_idx);
    return p_sthing;
}

SimpleThing *create_electric_strand(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, s32 value)
{
    (void)x1, (void)y1, (void)z1, (void)x2, (void)y2, (void)z2, (void)value;
    return nullptr;
}

void set_static_on_fire(SimpleThing *p_static)
{
    if (p_static->State == 36 || p_static->State == 12 || p_static->State == 13)
        return;
    p_static->State = 36;
    if (p_static->Timer1 <= 0)
        p_static->Timer1 = 50;
}


// An effect that counts its timer down and vanishes.
static void expire_sthing(SimpleThing *p_sthing)
{
    if (--p_sthing->Timer1 >= 0)
        return;
    delete_snode(p_sthing);
    remove_sthing(p_sthing->SelfIndex);
}

void process_mine(Thing *p_thing) { (void)p_thing; }
void process_mine(SimpleThing *p_sthing) { (void)p_sthing; }
void process_spark(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_canister(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_smoke_generator(SimpleThing *p_sthing) { (void)p_sthing; }
void process_electric_strand(SimpleThing *p_sthing) { expire_sthing(p_sthing); }

void FIRE_process_flame(SimpleThing *p_sthing) { p_sthing->U.UEffect.FlameHead = 0; }

// A bomb lies where it landed: its blast is not made yet.
void process_nuclear_bomb(SimpleThing *p_sthing, s16 tng_idx) { (void)p_sthing, (void)tng_idx; }
void process_drift_smoke(SimpleThing *p_sthing, s16 tng_idx) { (void)tng_idx, expire_sthing(p_sthing); }
void process_mushroom(SimpleThing *p_sthing, s16 tng_idx) { (void)tng_idx, expire_sthing(p_sthing); }
void process_special_drift_smoke(SimpleThing *p_sthing, s16 tng_idx) { (void)tng_idx, expire_sthing(p_sthing); }
void process_napalm_flame(SimpleThing *p_sthing, s16 tng_idx) { (void)tng_idx, expire_sthing(p_sthing); }
void process_flame1(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_splash(SimpleThing *p_sthing) { expire_sthing(p_sthing); }


// --- Needed by the buildings.
void ASM_explode_thing_building(s16 bldng, s32 x, s32 y, s32 z) { (void)bldng, (void)x, (void)y, (void)z; }
// --- Needed by the vehicles: a vehicle's object breaks into debris, and a
// crashing car leaves fire on the ground.
void explode_thing_object(s16 thing, s32 a, s32 b, s32 c) { (void)thing, (void)a, (void)b, (void)c; }
void FIRE_new(s32 x, s32 y, s32 z, u8 kind) { (void)x, (void)y, (void)z, (void)kind; }
// --- Needed by the mission view's frame: no debris faces fly yet.
void draw_explode() {}
// --- Needed by the weapon step: the flamer and the c_iff make nothing yet.
void init_flamer(Thing *p_person) { (void)p_person; }
void init_c_iff(Thing *p_person) { (void)p_person; }
// --- Needed by the people: a tasered person's turn shows nothing yet.
#include "people_death.h"
void person_tasered_turn(Thing *p_person) { (void)p_person; }
// --- Needed by the electric laser: a building struck by it takes nothing.
void elec_hit_building(s32 x, s32 y, s32 z, s16 entry) { (void)x, (void)y, (void)z, (void)entry; }
// --- Needed by the orbital station's blast: no debris yet.
s32 expl_unkn_cor_x, expl_unkn_cor_z;
s32 thing_explode_faces(Thing *p_thing)
{
    (void)p_thing;
    dont_bother_with_explode_faces = 0;
    return 0;
}
void floor_explode_faces(s32 tile_x, s32 tile_z)
{
    (void)tile_x, (void)tile_z;
    dont_bother_with_explode_faces = 0;
}
