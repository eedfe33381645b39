// Hits and damage: a shot striking a thing, and for persons the truce test,
// retaliation, guardians, the skin mod, shields, the scream, the start of
// dying and the kill statistics.
#pragma once
#include "lqtypes.h"

struct SampleInfo;
struct Thing;

enum PeopleHitLimits {
    GUARDIANS_PER_ALERT_MAX = 11,   // guardians one alert sends at most
    GUARDIAN_FAR_DISTANCE = 4096,   // a guardian this far away ends the search
    GUARDIAN_MAX_DISTANCE = 16000,  // nobody farther is sent
    GUARDIAN_WALK_LIMIT = 1000,     // steps of a group's person list
    GUARDIAN_GROUPS_PER_ROW = 8,
    SUPERSHIELD_ENERGY_MAX = 1024,
    INTERRUPT_WEAPONS_MASK = 0x283CEFF, // kinds that let a person turn on an attacker
    INTERRUPT_CHECK_WEAPON_RANGE = 1280,
};

// Samples and frames of the hits.
enum PeopleHitSamples : u16 {
    SMP_BODY_BURNS = 57,
    FRAME_BODY_BURNING = 1067,
};

// The calls the hits make into Parts written elsewhere and into the sound
// library, in one table so that tests can record them.
struct PeopleHitHooks {
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*init_recoil)(Thing *p_person, s32 dx, s32 dy, s32 dz, u16 hit_kind);
    void (*set_person_dead)(Thing *p_person, u16 how);
    void (*check_weapon)(Thing *p_person, s32 range);
    void (*remove_path)(Thing *p_thing);
    void (*killed_person_add_to_stats)(const Thing *p_person, u16 brief);
    void (*killed_mp_agent_add_to_stats)(const Thing *p_person, s32 plyr);
};
extern PeopleHitHooks people_hit_hooks;
extern const PeopleHitHooks people_hit_hooks_default;

extern const u8 sfx_man_shot[8];
extern const u8 sfx_woman_shot[2];

// A shot strikes the thing of a signed index (negative: a simple thing). The
// attacker is a `Thing` index, 0 none; one outside the pool counts as none.
// 0: the thing stopped the shot; above 0 the damage it used up (1: let through).
s32 thing_hit_by_bullet(s16 thing, s16 damage, s32 dx, s32 dy, s32 dz, s16 attacker, u16 kind);
s32 ASM_thing_hit_by_bullet(s16 thing, s16 damage, s32 dx, s32 dy, s32 dz, s16 attacker, u16 kind);
s32 person_hit_by_bullet(Thing *p_person, s16 damage, s32 dx, s32 dy, s32 dz, Thing *p_attacker, u16 kind);
s32 dead_person_hit_by_bullet(Thing *p_person, s16 damage, s32 dx, s32 dy, s32 dz, Thing *p_attacker, u16 kind);
s16 mods_affect_hit_points(const Thing *p_person, u16 kind, s16 damage);
void person_start_dying(Thing *p_person, s32 damage, u16 kind);
void person_update_kill_stats(Thing *p_attacker, Thing *p_victim);
TqBool persons_have_truce(const Thing *p_a, const Thing *p_b);
TqBool things_have_same_group(const Thing *p_a, const Thing *p_b);
void persons_set_groups_kill_on_sight_if_player_attacked(Thing *p_attacker, Thing *p_victim);
TqBool player_agent_selected_holds_different_weapon_than(const Thing *p_person);
void set_interrupt_target(Thing *p_person, Thing *p_attacker);
s32 find_and_alert_guardian(Thing *p_attacked, Thing *p_attacker);
// The nearest available member of a group; its distance goes to *p_dist.
Thing *find_best_guardian(Thing *p_attacked, u8 group, s32 *p_dist);
TqBool available_for_guard_duty(const Thing *p_person);
