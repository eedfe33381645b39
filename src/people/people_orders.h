// People's small orders: planting a mine, destroying a building, blocking,
// scaring and following a person.
#pragma once
#include "lqtypes.h"
#include "thing.h"
#include "people.h"

enum PeopleOrdersLimits {
    PLANTED_MINE_FUSE = 140,         // a planted mine's Timer1 and StartTimer1
    PLANTED_MINE_ARMING = 7,         // a planted mine's Age: turns before it is live
    PLANTED_MINE_RADIUS = 50,
    DESTROY_TIMER2 = 10,
    DESTROY_RANGE_MIN = 2,           // ComRange steps of 64 map units
    DESTROY_RANGE_MAX = 20,
    DESTROY_RANGE_STEP = 2,
    DESTROY_CHARGE_RELEASE = 5,      // a held charge above this is let go
    BLOCK_TIMER2 = 20,
    SCARE_TIMER2 = 50,
    BLOCK_COM_RANGE = 2,
    FOLLOW_TIMER2 = 50,
    FOLLOW_COM_RANGE = 1,
    FOLLOW_ORDER_COM_RANGE = 4,
    FOLLOW_ORDER_TIMER1 = 48,
    ORDER_RANGE_UNIT = 64,           // map units per ComRange step
    VEHICLE_PASSENGER_FIRES = 0x1000000, // a vehicle's Flag bit: someone inside shoots
};

// The calls of this module into walking, sight, weapons and players, in one
// table so that tests can watch them.
struct PeopleOrdersHooks {
    void (*person_goto_point)(Thing *p_person);
    s32 (*person_goto_person_nav)(Thing *p_person);
    s32 (*can_i_see_thing)(Thing *p_viewer, const Thing *p_target, s64 limit, u16 flags);
    s32 (*can_i_see_building)(Thing *p_viewer, const Thing *p_building, s64 limit, u16 flags);
    s32 (*get_weapon_range)(Thing *p_person);
    void (*get_weapon_out)(Thing *p_person);
    s32 (*build_navigate_path)(Thing *p_person, s32 x, s32 z, s32 unused);
    void (*build_navigate_path_to_face_xz)(Thing *p_person, s32 face, s32 x, s32 z);
    void (*give_take_me_weapon)(Thing *p_person, u16 kind, s32 delta, s16 item);
    s32 (*set_player_weapon_turn)(Thing *p_person, s16 turns);
    void (*finalise_razor_wire)(Thing *p_person);
};
extern PeopleOrdersHooks people_orders_hooks;
extern const PeopleOrdersHooks people_orders_hooks_default;
void person_block_person(Thing *p_person);
void person_scare_person(Thing *p_person);
void person_follow_person(Thing *p_person);
void person_destroy_building(Thing *p_person);
void person_go_plant_mine(Thing *p_person);
void person_init_follow_person(Thing *p_person, Thing *p_other);

// Starts of the commands the item, vehicle, building, follow and protect
// modules handle (people_orders, people_protect and their kin), and taking a
// weapon out.
s32 person_init_block_person(Thing *p_person, s16 target);
s32 person_init_scare_person(Thing *p_person, s16 target);
s32 person_init_cmd_follow_person(Thing *p_person, s16 target);
s32 person_init_destroy_building(Thing *p_person, s32 x, s32 z, s16 building);
void person_init_plant_mine(Thing *p_person, s32 x, s32 y, s32 z, s32 face);
void person_init_plant_mine_fast(Thing *p_person, s32 x, s32 y, s32 z, s32 face);
StateChangeResult person_init_plant_mine_where_standing(Thing *p_person, u8 kind);

// The person's mine (its TempWeapon) armed and left where it stands.
void plant_mine(Thing *p_person);
