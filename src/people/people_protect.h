// Protection and support: bodyguards that follow a person, shoot at what it
// shoots at and get in and out of vehicles with it; supporters that follow
// and join a person's fights; the players' protect orders; guardians
// starting their attack; persuaded followers copying their owner's weapon.
#pragma once
#include "lqtypes.h"

struct Thing;

enum PeopleProtectLimits {
    PROTECT_START_RANGE = 8,         // ComRange of a protection a script starts
    SUPPORT_START_RANGE = 3,
    PROTECT_TIMER2 = 50,
    PROTECT_WALK_TIMER = 48,
    PROTECT_SIGHT_EXTRA = 1638400,   // added to the squared weapon range of the sight test
    PROTECT_CALL_COUNT = 3,          // bodyguards an unprotect toggle calls
    SAVE_VICTIM_CHECK_RANGE = 1280,
    FOLLOW_WEAPON_RANGE = 1280,
};

// The follow distance (`ComRange`) of an agent protecting another, indexed
// by protected slot x 4 + protecting slot.
inline constexpr u8 follow_dist[16] = {0, 3, 6, 9, 3, 0, 6, 9, 3, 6, 0, 9, 3, 6, 9, 0};

// The vehicle calls of this module, in one table so that tests can fake them.
struct PeopleProtectHooks {
    void (*person_attempt_to_leave_vehicle)(Thing *p_person);
    void (*person_enter_vehicle)(Thing *p_person, Thing *p_vehicle);
};
extern PeopleProtectHooks people_protect_hooks;
extern const PeopleProtectHooks people_protect_hooks_default;

s32 person_init_protect_person(Thing *p_person, s16 target, u8 owner);
s32 person_init_support_person(Thing *p_person, s16 target);
void make_peep_protect_peep(Thing *p_protector, Thing *p_protected);
void call_protect(Thing *p_person, u8 plyr);
void call_protect_specific(Thing *p_protected, Thing *p_protector);
s32 count_protect(Thing *p_person, u8 plyr);
void call_unprotect(Thing *p_person, u8 plyr, u8 mode);
void person_protect_update_follow_distance(Thing *p_person, s16 protected_idx);
void process_protect_person(Thing *p_person);
TqBool protect_person_simultaneous_fire(const Thing *p_protector, const Thing *p_protected);
void process_support_person(Thing *p_person);
// The persuaded person takes up its persuader's weapon use.
void copy_owner_with_weapon(Thing *p_person, Thing *p_owner);
void person_save_victim(Thing *p_person);
