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

u8 data_155d54[WEAPON_TYPES_COUNT];
s16 persuaded_person_weapons_sell_cost_permil;


SimpleThing *create_stasis_pod(s32 x, s32 y, s32 z, s32 count, Thing *p_target)
{
    (void)x, (void)y, (void)z, (void)count, (void)p_target;
    return nullptr;
}

TqBool sea_texture(u16 texture)
{
    (void)texture;
    return false;
}

void quick_crater(s32 tile_x, s32 tile_z, u32 size)
{
    (void)tile_x, (void)tile_z, (void)size;
}


// An effect that counts its timer down and vanishes.
static void expire_sthing(SimpleThing *p_sthing)
{
    if (--p_sthing->Timer1 >= 0)
        return;
    delete_snode(p_sthing);
    remove_sthing(p_sthing->SelfIndex);
}

void process_time_pod(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_stasis_pod(SimpleThing *p_sthing) { expire_sthing(p_sthing); }


// Razor wire takes nobody.
TqBool person_hit_razor_wire(Thing *p_person, s16 wire)
{
    (void)p_person, (void)wire;
    return false;
}

// --- Needed by level start.
void ASM_init_crater_textures(void) {}
void ASM_find_the_tall_buildings(void) {}
// --- Needed by the fires: a wire in a fire stays as it is.
#include "fire.h"
void snap_razor_wire(Thing *p_wire) { (void)p_wire; }
// --- Needed by the people scripts and goto orders: no wire is laid.
void finalise_razor_wire(Thing *p_person) { p_person->Flag2 &= ~0x1u; }
// --- Needed by the mission view's input: no craters are made yet.
void process_map_craters() {}
// --- Needed by the weapon step: the vehicle weapons make nothing yet.
void init_razor_wire(Thing *p_person, u8 type) { (void)p_person, (void)type; }
void update_razor_wire(Thing *p_person) { (void)p_person; }
void process_vehicle_weapon(Thing *p_vehicle, Thing *p_person) { (void)p_vehicle, (void)p_person; }
void process_mech_weapon(Thing *p_vehicle, Thing *p_person) { (void)p_vehicle, (void)p_person; }
// --- Needed by the shot orders: no razor wire is laid.
void init_lay_razor(Thing *p_person, s32 x, s32 y, s32 z, u8 type) { (void)p_person, (void)x, (void)y, (void)z, (void)type; }
