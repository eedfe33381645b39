// People: person types and their statistics, person creation and attributes,
// animation frames, and the per-turn person state machine.
#pragma once
#include "lqini.h"
#include "lqtypes.h"
#include "thing.h"

enum PeopleLimits {
    PEOPLE_GROUPS_LIMIT = 32,
    // No group: that of a shot without a shooter and of an empty vehicle.
    PEOPLE_GROUP_NONE = 99,
    PEOPLE_FRAMES_TYPES = 16,  // rows of `people_frames`: person types 0..15
    PEOPLE_FRAMES_MODES = 22,  // columns: animation modes 0..21
    GROUP_ACTIONS_COUNT = 34,
    PERSON_TYPES_COUNT = 16,   // types 0..15
    PEEP_TYPE_STATS_COUNT = 17, // the types and a closing record of zeros
    PEEP_TYPE_NAME_LEN = 12,
    PERSON_STATES_COUNT = 60,
    PERSON_STATE_NAME_LEN = 17,
    PERSON_ANIM_FACINGS = 8,
};

// Values of `Thing.State` of a person; the dispatch uses State & 0x7FFF.
enum PersonState : s16 {
    NONE_STATE = 0,
    GOTO_POINT = 1,
    BOMB_BUILDING = 2,
    WANDER = 3,
    EXPLODE_EFFECT = 4,
    WAIT = 5,
    AGENT_DEFENSIVE = 6,
    PICKUP_ITEM = 7,
    DROP_ITEM = 8,
    SHOOT_PERS_WT_BG = 9,
    SHOOT_BGUN_AT = 10,
    DIE = 11,
    DIEING = 12,
    DEAD = 13,
    INIT_SAVE_VICTIM = 14,
    SAVE_VICTIM = 15,
    GOTO_PERSON = 16,
    WAIT_P_DEAD = 17,
    WAIT_ALL_G_DEAD = 18,
    WAIT_MEM_G_DEAD = 19,
    WAIT_P_NEAR = 20,
    WAIT_MEM_G_NEAR = 21,
    WAIT_P_ARRIVES = 22,
    WAIT_MEM_G_ARRIV = 23,
    WAIT_TIME = 24,
    DEFINE_ROUTE = 25,
    STATE_UNUSED_1A = 26,
    KILL_PERSON = 27,
    BLOCK_PERSON = 28,
    SCARE_PERSON = 29,
    USE_ITEM = 30,
    STATIONARY_SHOT = 31,
    RECOIL_HIT = 32,
    VEHICLE_PARKED = 33,
    VEHICLE_DRIVEN = 34,
    GOTO_POINT_REL = 35,
    PERSON_BURNING = 36,
    IN_VEHICLE = 37,
    DRIVING_VEHICLE = 38,
    V_GOTO_POINT_FLY = 39,
    PERSUADE_PERSON = 40,
    FOLLOW_PERSON = 41,
    SUPPORT_PERSON = 42,
    PROTECT_PERSON = 43,
    GET_ITEM = 44,
    USE_VEHICLE = 45,
    USE_VEH_TO_POINT = 46,
    WAIT_VEHICLE = 47,
    GOTO_VEHICLE = 48,
    CATCH_TRAIN = 49,
    WAIT_TRAIN = 50,
    DESTROY_BUILDING = 51,
    WANDER_DRIVE = 52,
    GO_PLANT_MINE = 53,
    WAIT_TO_EXIT_VEH = 54,
    CATCH_FERRY = 55,
    EXIT_FERRY = 56,
    AVOID_GROUP = 57,
    INIT_COMMAND = 58,
    BEING_PERSUADED = 59,
};

// Bits of a person's `Thing.Flag`; those the thing world names are the same bits.
enum PersonFlags : u32 {
    PF_SLEEPING = 0x00000001,
    PF_DESTROYED = TngF_Destroyed,
    PF_PASS_THROUGH = 0x00000004,
    PF_GUARD_OFF = 0x00000008,
    PF_FORCE_PASS = 0x00000010,
    PF_QUAD_HALF_B = TngF_QuadHalfB,
    PF_INIT_COMMAND = 0x00000040,
    PF_RETURN_POINT = 0x00000080,
    PF_SUPERSHIELD_ON = 0x00000100,
    PF_WEAPON_CHARGED = 0x00000200,
    PF_TRIGGER_PRESSED = 0x00000400,
    PF_TRIGGER = TngF_Trigger,
    PF_CONTROLLED = TngF_Unkn1000,
    PF_PLAYER_AGENT = TngF_PlayerAgent,
    PF_SUSPENDED = 0x00004000,
    PF_RECOIL = 0x00010000,
    PF_SIDESTEP = 0x00020000,
    PF_FLEEING = 0x00040000,
    PF_PERSUADED = TngF_Persuaded,
    PF_SUPERSHIELD = 0x00200000,
    PF_GUARDIANS_ALERTED = 0x00400000,
    PF_ON_GUARD_DUTY = 0x00800000,
    PF_ON_VEHICLE = 0x01000000,
    PF_HIDDEN = 0x02000000,
    PF_TOUCHING_ITEM = 0x08000000,
    PF_IN_VEHICLE = TngF_InVehicle,
    PF_SAP = 0x20000000,
    PF_IMMUNE = 0x40000000,
};
static_assert(PF_DESTROYED == 0x2 && PF_QUAD_HALF_B == 0x20 && PF_TRIGGER == 0x800 && PF_CONTROLLED == 0x1000
        && PF_PLAYER_AGENT == 0x2000 && PF_PERSUADED == 0x80000 && PF_IN_VEHICLE == 0x10000000,
    "person flags share the thing world's bits");

// Whether a thing is one of a player's agents (the one agent test).
inline TqBool is_agent(const Thing *p_thing) { return (p_thing->Flag & PF_PLAYER_AGENT) != 0; }
// A person of the pool by index, null for anything else.
inline Thing *person_in_pool(s32 tng_idx)
{
    Thing *p_thing = thing_in_pool(tng_idx);
    return (p_thing != nullptr && p_thing->Type == TT_PERSON) ? p_thing : nullptr;
}

// Bits of a person's `Thing.Flag2`.
enum PersonFlags2 : u32 {
    PF2_LAYING_RAZOR_WIRE = 0x00000001,
    PF2_RAZOR_HOLD = 0x00000004,
    PF2_INSANE = 0x00000008,
    PF2_KNOCKED_OUT = 0x00000010,
    PF2_FROZEN = 0x00000020,
    PF2_NO_ROUTE = 0x00000040,
    PF2_AREA_EDGE = 0x00000080,
    PF2_MOVED = 0x00000100,
    PF2_FIRE_SOUND_LOOP = 0x00000200,
    PF2_TRIGGER_LAST_TURN = TgF2_Unkn0400,
    PF2_EXECUTING_COMMANDS = 0x00000800,
    PF2_FOLLOW_GOTO = 0x00004000,
    PF2_TURN_MARK = 0x00008000,
    PF2_DROP_SPECIAL = 0x00010000,
    PF2_TEMP_PATH = 0x00020000,
    PF2_RUNNING = 0x00080000,
    PF2_TASERED = 0x00100000,
    PF2_SHOOTING_TARGET = 0x00200000,
    PF2_CLONE_DISGUISE = TgF2_Unkn400000,
    PF2_NO_PLANT = 0x00800000,
    PF2_QUIET = TgF2_Unkn1000000,
    PF2_SOUL_TAKEN = 0x04000000,
    PF2_PROTECT_OWNER = 0x08000000,
    PF2_PROTECT_HANDOVER = 0x10000000,
    PF2_INDOORS = TgF2_Unkn20000000,
    PF2_DOOR_USED = 0x40000000,
    PF2_IGNORE_ENEMIES = 0x80000000,
};
static_assert(PF2_TRIGGER_LAST_TURN == 0x400 && PF2_CLONE_DISGUISE == 0x400000 && PF2_QUIET == 0x1000000
        && PF2_INDOORS == 0x20000000,
    "person flags share the thing world's bits");

// A person's `ComCur`. An agent under its player's orders holds its player
// and slot there (player * 4 + slot), and its player keeps its shot point and
// aim. An agent running its script holds the script's current command there,
// as every other person does, and keeps the point it shoots at in its own
// `VX`, `VY`, `VZ`; its player and slot are then its place in the players'
// agent tables. Only these read `ComCur` as a player, a slot or (outside the
// script interpreter) a command.
inline TqBool agent_runs_script(const Thing *p_thing)
{
    return is_agent(p_thing) && (p_thing->Flag2 & PF2_EXECUTING_COMMANDS) != 0;
}
inline TqBool agent_commanded_by_player(const Thing *p_thing)
{
    return is_agent(p_thing) && (p_thing->Flag2 & PF2_EXECUTING_COMMANDS) == 0;
}
// The player and slot whose agent table holds the person, among the players
// in the game; false for a person no such table holds.
TqBool player_agent_place(const Thing *p_person, u8 *p_plyr, u8 *p_slot);
// The player (0..7) and agent slot (0..3) of a player's agent, whether its
// player commands it or it runs its script; -1 for any other person.
s32 agent_owner_player(const Thing *p_person);
s32 agent_owner_slot(const Thing *p_person);
// The player of an agent under its player's orders (whose shot point, aim
// and weapon delays that player keeps); -1 for any other person.
s32 agent_commanding_player(const Thing *p_person);
// The agent slot of a player's agent, 0 for anybody else: it picks a
// person's looped and wind-down weapon samples and its follow distance.
u16 agent_slot_or_0(const Thing *p_person);
// The person's current script command, 0 for none (an agent under its
// player's orders runs none).
s16 person_current_command(const Thing *p_person);

// Bits of the person byte `Flag3`.
enum PersonFlags3 : u8 {
    PF3_ATTACKER = 0x01,
    PF3_RUSH = 0x02,
    PF3_PROTECT_AFTER_GOTO = 0x04,
    PF3_APPROACH = 0x08,
    PF3_CHASE_ROUTE = 0x10,
    PF3_TICK = 0x20,
    PF3_SHOT_BLOCKED = 0x40,
    PF3_LEFT_TRAIN = 0x80,
};

// Statistics of one person type; "peepdefs.dat" stored 12 of them in this layout.
struct PeepTypeStat {
    s16 MaxHealth;
    s16 MaxShield;
    s16 MaximumStamina;
    s16 MaxEnergy;
    s16 PersuadeRequired;
    s16 PersuadeWorth;
    s16 Speed;
    s16 Unused[3];
};
KV_RECORD_SIZE(PeepTypeStat, 20);
KV_RECORD_OFFSET(PeepTypeStat, MaxHealth, 0);
KV_RECORD_OFFSET(PeepTypeStat, MaxShield, 2);
KV_RECORD_OFFSET(PeepTypeStat, MaximumStamina, 4);
KV_RECORD_OFFSET(PeepTypeStat, MaxEnergy, 6);
KV_RECORD_OFFSET(PeepTypeStat, PersuadeRequired, 8);
KV_RECORD_OFFSET(PeepTypeStat, PersuadeWorth, 10);
KV_RECORD_OFFSET(PeepTypeStat, Speed, 12);
KV_RECORD_OFFSET(PeepTypeStat, Unused, 14);

// Per-group counters. `Attackers` counts the persons attacking the group in
// its low bits; bit 0x4000 is the group's alarm, which the thing processing
// clears every 32 turns.
struct GroupAction {
    u32 Action[2];
    s16 Dead;
    s16 Alive;
    s16 Persuaded;
    u16 Attackers;
};
KV_RECORD_SIZE(GroupAction, 16);
KV_RECORD_OFFSET(GroupAction, Action, 0);
KV_RECORD_OFFSET(GroupAction, Dead, 8);
KV_RECORD_OFFSET(GroupAction, Alive, 10);
KV_RECORD_OFFSET(GroupAction, Persuaded, 12);
KV_RECORD_OFFSET(GroupAction, Attackers, 14);

extern u16 people_frames[PEOPLE_FRAMES_TYPES][PEOPLE_FRAMES_MODES];
extern PeepTypeStat peep_type_stats[PEEP_TYPE_STATS_COUNT];
extern char peep_type_stats_a[PERSON_TYPES_COUNT][PEEP_TYPE_NAME_LEN];
extern TqNamedEnum peep_names[PERSON_TYPES_COUNT];
extern const char person_states[PERSON_STATES_COUNT][PERSON_STATE_NAME_LEN];
extern u16 female_peep;

// Person types ------------------------------------------------------------------

void load_peep_type_stats(void);
void read_people_conf_file(void);
// Applies a "people.ini" text held in memory; fname names it in the warnings.
void read_people_conf_text(const char *fname, const char *text, s32 len);
void load_peep_type_stats_bin(void);
// Puts the statistics, names and `peep_names` back to the built-in state.
void reset_peep_type_stats(void);
// Lets the once-only reports of bad stored values be written again.
void people_clear_fault_log(void);
const char *person_type_name(u16 ptype);
TqBool person_type_is_korv_agent(s32 ptype);
TqBool person_type_is_basic_civilian(s32 ptype);
TqBool person_type_is_tough_civilian(s32 ptype);
TqBool person_type_is_scientist(s32 ptype);
TqBool person_type_is_security(s32 ptype);
TqBool person_type_is_wide_definition_civilian(s32 ptype);
TqBool person_type_faction_is_korvid(s32 ptype);
TqBool person_type_faction_is_church(s32 ptype);
TqBool person_type_faction_is_punks(s32 ptype);
TqBool person_type_is_any_major_faction(s32 ptype);
TqBool person_type_only_affected_by_adv_persuader(s32 ptype);
u8 person_type_get_favourite_weapon(s32 ptype);
s32 person_type_get_persuasion_credit(s32 ptype);
s16 calc_person_radius_type(const Thing *p_person, s32 ptype);
TqBool person_sex(const Thing *p_person);
int snprint_person_state(char *buf, u32 buflen, const Thing *p_person);

// Person creation and attributes -------------------------------------------------

// A person at map point (x, z), standing on the ground; the height y (map
// units) is not read.
Thing *new_sim_person(s32 x, AltHeight y, s32 z, s32 ptype);
void init_person_thing(Thing *p_person);
s16 set_person_stats_type(Thing *p_person, s32 ptype);
void set_person_health_shield_type(Thing *p_person, s32 ptype);
void set_person_energy_stamina_type(Thing *p_person, s32 ptype);
void person_set_helath_to_max_limit(Thing *p_person);
void person_set_energy_to_max_limit(Thing *p_person);
s16 calc_person_speed(const Thing *p_person);
void process_stamina(Thing *p_person);

u8 person_mod_chest_level(const Thing *p_person);
u8 person_mod_legs_level(const Thing *p_person);
u8 person_mod_arms_level(const Thing *p_person);
u8 person_mod_brain_level(const Thing *p_person);
u8 person_mod_skin_level(const Thing *p_person);
void set_person_mod_chest_level(Thing *p_person, u8 level);
void set_person_mod_legs_level(Thing *p_person, u8 level);
void set_person_mod_arms_level(Thing *p_person, u8 level);
void set_person_mod_brain_level(Thing *p_person, u8 level);
void set_person_mod_skin_level(Thing *p_person, u8 level);
void person_give_best_mods(Thing *p_person);

TqBool person_is_dead(s16 tng_idx);
TqBool person_is_dead_or_dying(s16 tng_idx);
TqBool person_can_accept_control(s16 tng_idx);
TqBool person_carries_weapon(const Thing *p_person, u8 weapon);
TqBool person_carries_any_medikit(s16 tng_idx);
TqBool person_is_basic_civilian(const Thing *p_person, TqBool use_disguise);
TqBool person_is_scientist(const Thing *p_person, TqBool use_disguise);
TqBool person_is_other_players_agent(const Thing *p_person, u8 plyr);
s32 person_slot_as_player_agent(const Thing *p_person, u8 plyr);
TqBool person_is_player_agent_in_slot(const Thing *p_person, u8 plyr);
TqBool person_has_slot_in_any_player_dcontrol(s16 tng_idx);
s32 person_get_dcontrol_player(s16 tng_idx);
s32 person_slot_in_player_dcontrol(s16 tng_idx, u8 plyr);
s16 player_agent_person_clear_user_vect_y(const Thing *p_person);
void player_agent_person_get_user_vect(const Thing *p_person, s32 *p_vect);
void player_change_person(s16 tng_idx, u8 plyr);

// Person animation ---------------------------------------------------------------

void set_person_anim_mode(Thing *p_person, u8 mode);
void reset_person_frame(Thing *p_person);
void switch_person_anim_mode(Thing *p_person, u8 mode);
void set_person_frame_noangle(Thing *p_person, u16 n);
s32 get_person_anim_subframe(const Thing *p_person);
void change_person_angle(Thing *p_person, u8 dir);
void change_person_angle_full(Thing *p_person, s32 angle);
void person_reset_default_anim_mode(Thing *p_person);
void set_person_animmode_walk(Thing *p_person);
void set_person_animmode_run(Thing *p_person);

// Person state machine -----------------------------------------------------------

typedef void (*PersonStateHandler)(Thing *p_person);
// Handler of each state value, null where a state has none.
extern const PersonStateHandler person_state_handlers[PERSON_STATES_COUNT];

void process_person(Thing *p_person);
void person_find_next_state(Thing *p_person);

// The calls a person's turn makes into the rest of the game, in one table so
// that the state machine can be watched on its own.
struct PersonTurnCalls {
    void (*process_tasered_person)(Thing *p_person);
    void (*process_knocked_out)(Thing *p_person);
    void (*stop_looped_weapon_sample)(Thing *p_person, u8 weapon);
    void (*person_intel)(Thing *p_person);
    void (*remove_path)(Thing *p_thing);
    void (*process_im_shoved)(Thing *p_person);
    void (*person_recoil)(Thing *p_person);
    void (*process_persuaded)(Thing *p_person);
    void (*person_run_away)(Thing *p_person);
    void (*process_weapon)(Thing *p_person);
    void (*calc_lighting)(Thing *p_thing);
    void (*process_lighting_unkn1)(Thing *p_thing);
    void (*process_danger)(Thing *p_person);
    s16 (*person_command_until_check_condition)(Thing *p_person, s16 cmd);
    void (*person_init_command)(Thing *p_person);
    void (*person_kill_target2)(Thing *p_person);
    void (*process_protect_person)(Thing *p_person);
    void (*process_wander)(Thing *p_person);
    void (*make_peep_protect_peep)(Thing *p_protector, Thing *p_protected);
    void (*person_protect_update_follow_distance)(Thing *p_person, s16 protected_idx);
    void (*draw_map_flat_circle)(s32 x, AltHeight y, s32 z, s32 radius, u8 colour);
    void (*draw_text_transformed)(s32 x, EighthHeight y, s32 z, const char *text);
    void (*person_init_wait)(Thing *p_person, s16 time);
    void (*person_finish_executing_commands)(Thing *p_person);
    TqBool (*is_command_completed)(Thing *p_person);
    // When set, runs instead of the state's handler (the handler is given).
    void (*state_handler)(Thing *p_person, s16 state, PersonStateHandler handler);
};
extern PersonTurnCalls person_turn_calls;
extern const PersonTurnCalls person_turn_calls_default;

// The command at an index of `game_commands`, or null after a log line when
// the index lies outside the pool; 0 is no command, silently.
struct Command;
const Command *person_command_checked(const Thing *p_person, s32 cmd, const char *caller);

// The People modules.
#include "pepgroup.h"
#include "people_script.h"
#include "people_command.h"
#include "people_hit.h"
#include "people_death.h"
#include "people_goto.h"
#include "people_orders.h"
#include "people_persuade.h"
#include "people_shoot.h"
#include "people_sight.h"
#include "people_vehicle.h"
#include "person_move.h"
#include "people_danger.h"
#include "people_items.h"
#include "people_protect.h"
