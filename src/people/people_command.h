// People command actions: what starting each command type of a person's
// script does (the state it gives the person and the fields its handler
// reads), and the small services the starts share.
#pragma once
#include <array>

#include "heights.h"
#include "lqtypes.h"

struct SampleInfo;
struct Thing;
struct Command;

enum PeopleCommandLimits {
    // Rows of the start table: every value of the command's `Type` byte.
    COMMAND_START_TYPES = 256,
    // Persons KILL_EVERYONE looks at before it gives up.
    KILL_EVERYONE_SEARCH_LIMIT = 1000,
    // Weapon kinds a command may name: 0 (none) to the last row of the
    // weapon definitions.
    COMMAND_WEAPON_KIND_LAST = 32,
    // Persuaders whose hand range gives the persuade command's range.
    PERSUADE_KIND_ADVANCED = 21,
    PERSUADE_KIND_BASIC = 7,
    // Static thing an ADD_STATIC command places: its frame and timer.
    COMMAND_STATIC_FRAME = 900,
    COMMAND_STATIC_TIMER = 10,
    // Turns (1/50 s units) a started walk steps its animation by.
    COMMAND_WALK_TIMER = 48,
    // State of a ground vehicle that wanders the roads.
    VEHICLE_STATE_WANDER = 17,
    // Vehicle flag bit: the vehicle keeps its own route (cleared when a
    // passenger's command sends it somewhere, set when a kill starts).
    VEHICLE_FLAG_OWN_ROUTE = 0x2000,
};

// The start of one command type: the person, the command and its index;
// returns a `StateChangeResult`.
typedef s32 (*PersonCommandStart)(Thing *p_person, Command *p_cmd, u16 cmd);
typedef std::array<PersonCommandStart, COMMAND_START_TYPES> PersonCommandStarts;
extern const PersonCommandStarts person_command_starts;

// Starts command `cmd` by its type (the interpreter's default start).
s32 person_start_command_of_type(Thing *p_person, u16 cmd);

// The calls the starts make into other modules, in one table so that a test
// can record them.
struct PersonCommandCalls {
    void (*remove_path)(Thing *p_thing);
    TqBool (*start_goto_vehicle)(Thing *p_vehicle, s32 x, s32 z);
    void (*build_navigate_path_to_face_xz)(Thing *p_person, s32 face, s32 x, s32 z);
    void (*check_weapon)(Thing *p_person, s32 range);
    void (*get_weapon_out)(Thing *p_person);
    s32 (*get_weapon_range)(Thing *p_person);
    u16 (*get_hand_weapon_range)(const Thing *p_person, u8 wtype);
    s16 (*find_nearest_from_group)(Thing *p_thing, u16 group, u8 flag);
    void (*thing_shoot_at_point)(Thing *p_person, s32 x, AltHeight y, s32 z, u32 mode);
    void (*process_weapon)(Thing *p_person);
    void (*person_self_destruct)(Thing *p_person);
    void (*update_danger_music)(u8 mode);
    SampleInfo *(*play_sample_using_heap)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*reset_user_input)(void);
    // Starts of the item, vehicle, building, follow and protect commands.
    s32 (*person_init_block_person)(Thing *p_person, s16 target);
    s32 (*person_init_scare_person)(Thing *p_person, s16 target);
    s32 (*person_init_cmd_follow_person)(Thing *p_person, s16 target);
    s32 (*person_init_support_person)(Thing *p_person, s16 target);
    s32 (*person_init_protect_person)(Thing *p_person, s16 target, u8 owner);
    s32 (*person_init_cmd_get_item)(Thing *p_person, s16 item);
    void (*person_init_drop_special)(Thing *p_person, s16 item);
    s32 (*person_init_drop_item_where_standing)(Thing *p_person, s16 item);
    s32 (*person_init_destroy_building)(Thing *p_person, s32 x, s32 z, s16 building);
    s32 (*person_init_use_vehicle)(Thing *p_person, s16 vehicle);
    s32 (*person_init_exit_vehicle)(Thing *p_person);
    s32 (*person_init_catch_train)(Thing *p_person, s16 face);
    s32 (*person_open_dome)(Thing *p_person, s16 building);
    s32 (*person_close_dome)(Thing *p_person, s16 building);
    s32 (*person_init_catch_ferry)(Thing *p_person, s32 x, s32 z, s32 radius);
    s32 (*person_init_exit_ferry)(Thing *p_person, s16 landing);
    s32 (*person_lock_building)(Thing *p_person, s16 building);
    s32 (*person_unlock_building)(Thing *p_person, s16 building);
};
extern PersonCommandCalls person_command_calls;
extern const PersonCommandCalls person_command_calls_default;

// Starts several command types share.
s32 person_init_kill_person(Thing *p_person, s16 target);
s32 person_init_persuade_person(Thing *p_person, s16 target);
s32 person_get_command_range_for_persuade(Thing *p_person);
s32 person_init_cmd_wait_patiently(Thing *p_person, u8 type);
s32 person_init_cmd_wait_wth_timeout(Thing *p_person, u8 substate, s16 time);
s32 person_init_cmd_wander(Thing *p_person, u8 type);
// A walk to a map point; its height (map units) is not read.
s32 person_init_go_to_point(Thing *p_person, s32 x, AltHeight y, s32 z, s32 radius, TqBool run);
s32 person_init_go_to_person(Thing *p_person, s16 target, s32 range);
// The first person of the persons list that KILL_EVERYONE command `cmd` may
// attack, or 0.
s16 person_find_kill_everyone_target(Thing *p_person, u16 cmd);
// `off` takes the thing off the map; otherwise a thing taken off comes back.
s32 person_or_vehicle_ping_exist(s16 tng_idx, TqBool off);
// `off` sets `PF_GUARD_OFF`, otherwise it is cleared.
s32 person_guard_switch(Thing *p_person, TqBool off);
s32 person_ignore_enemies_switch(Thing *p_person, TqBool ignore);
s32 person_cmd_stay_within_area(Thing *p_person, u16 cmd);
// Flag 0 forces the danger music on; any other lets it follow the danger.
void person_cmd_start_danger_music(Thing *p_person, u8 flag);
void camera_track_thing(s16 tng_idx, TqBool stop);
void camera_rotate_view(s32 angle, s32 speed, TqBool stop);
