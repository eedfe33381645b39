// People and items: walking to an item and picking it up, dropping a weapon
// or a carried special item, fetch orders passed between a player's agents,
// and the six-kind and four-pack limits of what a person may take.
#pragma once
#include "lqtypes.h"
#include "thing.h"

struct SampleInfo;

enum PeopleItemsLimits {
    ITEM_ANIM_MODE = 13,             // bending down for an item
    ITEM_ANIM_STEPS = 3,             // Timer2 of the animation's count-down
    ITEM_ANIM_DONE = 50,             // Timer2 once the item is taken or dropped
    ITEM_WALK_TIMER = 48,
    ITEM_TOUCH_CHAIN_LIMIT = 410,    // things examined per cell by the floor search
    ITEM_TOUCH_BELOW = -6144,        // height of an item above the person (fine units)
    ITEM_TOUCH_ABOVE = 6400,
    ITEM_NEAR_FINE = 65536,          // a walk ending this near an item picks it up
    DROPPED_MINE_RADIUS = 50,
    DROPPED_MINE_TIMER = 999,        // holds a dropped mine dormant
    FOURPACK_FULL = 4,
    SKIN_SPECIAL_WEAPON = 31,        // kind given by the skin mod
    SKIN_SPECIAL_UMOD_MIN = 15,      // UMod high byte above this: skin mod level 1 on
};

enum PeopleItemsSamples : s16 {
    SMP_ITEM_PICKED_UP = 69,
    SMP_ITEM_DROPPED = 64,
};

// The calls of this module into the weapon transfer, mines and sound, in
// one table so that tests can record them.
struct PeopleItemsHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*give_take_me_weapon)(Thing *p_person, u16 kind, s32 delta, s16 item);
    void (*plant_mine)(Thing *p_person);
};
extern PeopleItemsHooks people_items_hooks;
extern const PeopleItemsHooks people_items_hooks_default;

// Named uses of person fields the item states borrow.
// While picking up: the item being picked up (`Vehicle`).
inline s16 &person_item_being_picked(Thing *p_person) { return p_person->U.UPerson.Vehicle; }
// While dropping: the weapon kind (0..31) or the item index (negative) (`TempWeapon`).
inline s16 &person_item_to_drop(Thing *p_person) { return p_person->U.UPerson.TempWeapon; }

// The simple thing of an index when it is an item lying (25) or carried (26).
SimpleThing *item_thing(s16 item);

s32 do_i_have_weapon(Thing *p_person, u16 kind);
void person_init_pickup(Thing *p_person, s16 item);
void person_pickup(Thing *p_person);
void set_get_item(Thing *p_person, s16 item);
TqBool send_another_player_peep(Thing *p_person, s16 item, u8 plyr);
void person_init_get_item(Thing *p_person, s16 item, u8 plyr);
void person_init_get_item_fast(Thing *p_person, s16 item, u8 plyr);
void person_get_item(Thing *p_person);
TqBool search_floor_for_item(Thing *p_person, s16 item);
void should_i_get_item(Thing *p_person, s16 item);
void person_unkn_start_get_item(Thing *p_person, s16 item);
void person_init_drop(Thing *p_person, s16 value);
void person_init_drop_special(Thing *p_person, s16 item);
s32 person_init_drop_item_where_standing(Thing *p_person, s16 value);
void person_drop_item(Thing *p_person);
s32 person_init_cmd_get_item(Thing *p_person, s16 item);
