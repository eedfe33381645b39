// The calls that player control makes into the people, weapons, campaign,
// HUD and network code, in one table so that packet execution and agent
// placement can be watched on their own (tests put a recording table here).
#pragma once
#include "lqtypes.h"
#include "thing.h"

// The table handles samples through pointers alone, so this declaration is enough. Code that reads
// a field of the record needs the sound header's full definition.
struct SampleInfo;

// Each entry is a plain function pointer, so a table must have an entry filled before that call is
// made through it; calling a null pointer is undefined. A table initialised by position depends on
// the order below. Neighbours with the same signature, such as `thing_goto_point` and
// `thing_goto_point_rel`, can change places without a compiler error, so a new entry must go to
// the same place in each such table.
struct ControlCalls {
    // Walking, following, scattering.
    void (*thing_goto_point)(Thing *p_person, s32 x, s32 y, s32 z);
    void (*thing_goto_point_rel)(Thing *p_person, s32 x, s32 y, s32 z);
    // The fast walking calls take the ordering player as a last parameter and the plain ones do
    // not, so the two forms cannot share a pointer type. The fast mine call further down has no
    // such parameter.
    void (*thing_goto_point_rel_fast)(Thing *p_person, s32 x, s32 y, s32 z, u8 plyr);
    void (*thing_goto_point_fast)(Thing *p_person, s32 x, s32 y, s32 z, u8 plyr);
    void (*thing_goto_point_on_face)(Thing *p_person, s32 x, s32 z, s32 face);
    void (*thing_goto_point_on_face_fast)(Thing *p_person, s32 x, s32 z, s32 face, u8 plyr);
    void (*person_init_follow_person)(Thing *p_person, Thing *p_other);
    void (*make_peeps_scatter)(Thing *p_person, s32 x, s32 z);
    // Vehicles and items.
    void (*person_enter_vehicle)(Thing *p_person, Thing *p_vehicle);
    void (*person_go_enter_vehicle)(Thing *p_person, Thing *p_vehicle);
    void (*person_go_enter_vehicle_fast)(Thing *p_person, Thing *p_vehicle, u8 plyr);
    s32 (*person_attempt_to_leave_vehicle)(Thing *p_person);
    void (*person_init_pickup)(Thing *p_person, s16 item);
    void (*person_init_get_item)(Thing *p_person, s16 item, u8 plyr);
    void (*person_init_get_item_fast)(Thing *p_person, s16 item, u8 plyr);
    s32 (*person_init_drop_item_where_standing)(Thing *p_person, s16 item);
    void (*person_init_plant_mine)(Thing *p_person, s32 x, s32 y, s32 z, s32 face);
    void (*person_init_plant_mine_fast)(Thing *p_person, s32 x, s32 y, s32 z, s32 face);
    // Weapons.
    void (*thing_shoot_at_point)(Thing *p_person, s32 x, AltHeight y, s32 z, u32 mode);
    // The third parameter is a face number here and a height in `thing_shoot_at_point`. Both
    // orders carry that value in the packet's Y, so the action code must decide which call
    // receives it; the `AltHeight` type of the other call helps to keep the two apart.
    void (*thing_shoot_at_face_point)(Thing *p_person, s32 x, s16 face, s32 z, u32 mode);
    void (*thing_shoot_at_thing)(Thing *p_person, s16 target);
    u8 (*select_new_weapon)(Thing *p_person, s32 direction);
    void (*peep_change_weapon)(Thing *p_person);
    s32 (*thing_select_specific_weapon)(Thing *p_person, u8 weapon, u32 mode);
    s32 (*thing_deselect_weapon)(Thing *p_person);
    s32 (*thing_select_best_weapon_for_range)(Thing *p_person, s32 range);
    void (*player_agent_set_weapon_quantities_max)(Thing *p_person);
    void (*research_weapon_complete)(u8 weapon);
    // Protection, mood, health.
    void (*call_protect)(Thing *p_person, u8 plyr);
    void (*call_unprotect)(Thing *p_person, u8 plyr, u8 mode);
    void (*call_protect_specific)(Thing *p_protected, Thing *p_protector);
    s32 (*count_protect)(Thing *p_person, u8 plyr);
    s16 (*limit_mood)(Thing *p_person, s16 mood);
    // Takes a thing index, while `person_use_medikit` below takes the thing itself. A caller has
    // to hold both forms of the same person.
    TqBool (*person_can_use_medikit)(s16 tng_idx);
    s32 (*person_use_medikit)(Thing *p_person, u8 plyr);
    TqBool (*person_can_toggle_supershield)(s16 tng_idx);
    void (*person_supershield_toggle)(Thing *p_person);
    void (*person_resurrect)(Thing *p_person);
    void (*person_burning_stifle_fire)(Thing *p_person);
    void (*person_set_persuade_power__to_allow_all)(Thing *p_person);
    void (*set_person_dead)(Thing *p_person, u16 how);
    void (*person_self_destruct)(Thing *p_person);
    TqBool (*person_can_sustain_thermal)(Thing *p_person);
    TqBool (*person_update_thermal)(Thing *p_person);
    // Placing agents.
    s32 (*make_group_into_players)(u16 group, u8 plyr, u8 count, s16 faction);
    void (*reset_default_player_agent)(u8 plyr, s32 slot, Thing *p_person, s16 faction);
    // Interface, input and network.
    void (*show_goto_point)(u16 flag);
    void (*user_input_control_mode_set)(u8 plyr, u8 user, u16 mode);
    void (*player_chat_message_add_key)(u8 plyr, u16 key);
    void (*player_message_fmt)(u8 plyr, const char *text);
    void (*LqNetworkSessionStop)(u8 plyr);
    void (*LqNetworkHangUp)(void);
    SampleInfo *(*play_sample)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    // The first argument has to be passed although its name says it is not used; dropping it would
    // shift the sample number and everything after it.
    SampleInfo *(*play_disk_sample)(s32 ignored, u16 n, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*StopCD)(void);
    void (*StopAllSamples)(void);
    void (*SetMusicVolume)(s32 fade_ms, u8 volume);
};

