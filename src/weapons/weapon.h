// Weapons and effects: what the rest of the game calls.
#pragma once
#include "lqini.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;

enum WeaponLimits {
    WEAPON_TYPES_COUNT = 32,
};

// `SubType` of a planted c_iff sentry (a `TT_MINE` thing).
enum MineSubTypes {
    SubTT_MINE_C_IFF = 48,
};

// Non-zero once the explosion faces have settled.
extern u8 dont_bother_with_explode_faces;
// Weapon rank table, filled whenever the definitions are read or reset: the
// random weapon drop upgrades an item to a higher rank.
extern u8 data_155d54[WEAPON_TYPES_COUNT];
extern s16 persuaded_person_weapons_sell_cost_permil;

void read_weapons_conf_file(void);
TqBool weapons_has_weapon(u32 weapons, u16 wtype);

// --- Weapon sets, four-packs and agent weapons as player control uses them.
TqBool weapons_add_one(u32 *p_weapons, u8 *p_fourpacks, u16 wtype);
TqBool weapons_remove_one(u32 *p_weapons, u8 *p_fourpacks, u16 wtype);
s32 weapons_count_used_slots(u32 weapons);
// The four-pack kind 0..4 of a weapon, 5 when it is not sold in four-packs.
u8 weapon_fourpack_index(u16 wtype);
u8 find_nth_weapon_held(s16 tng_idx, u8 n);
// Whether the weapon kind is sold in the equipment shop (bit 0x10 of its flags).
TqBool weapon_is_sold_in_shop(u16 wtype);
void player_agent_set_weapon_quantities_max(Thing *p_person);
// --- Needed by research: the weapon definitions' research fields and the
// weapons' tech levels.
enum WeaponDefLimits {
    WEAPON_DEFS_COUNT = 33,  // row 0 stands for no weapon
};
#pragma pack(push, 1)
struct WeaponDef {
    s16 RangeBlocks;
    s16 HitDamage;
    s16 ReFireDelay;
    s16 Weight;
    s16 EnergyUsed;
    s16 Accuracy;
    s16 TargetType;
    s16 TargetMode;
    u16 Flags;
    u8 Sprite;
    u8 Category;
    s16 Cost;  // hundreds of credits
    s16 ResearchFunding;  // hundreds of credits
    u8 ResearchPercentPerDay;
};
#pragma pack(pop)
KV_RECORD_SIZE(WeaponDef, 25);
KV_RECORD_OFFSET(WeaponDef, RangeBlocks, 0);
KV_RECORD_OFFSET(WeaponDef, HitDamage, 2);
KV_RECORD_OFFSET(WeaponDef, ReFireDelay, 4);
KV_RECORD_OFFSET(WeaponDef, Weight, 6);
KV_RECORD_OFFSET(WeaponDef, EnergyUsed, 8);
KV_RECORD_OFFSET(WeaponDef, Accuracy, 10);
KV_RECORD_OFFSET(WeaponDef, TargetType, 12);
KV_RECORD_OFFSET(WeaponDef, TargetMode, 14);
KV_RECORD_OFFSET(WeaponDef, Flags, 16);
KV_RECORD_OFFSET(WeaponDef, Sprite, 18);
KV_RECORD_OFFSET(WeaponDef, Category, 19);
KV_RECORD_OFFSET(WeaponDef, Cost, 20);
KV_RECORD_OFFSET(WeaponDef, ResearchFunding, 22);
KV_RECORD_OFFSET(WeaponDef, ResearchPercentPerDay, 24);
extern WeaponDef weapon_defs[WEAPON_DEFS_COUNT];
extern const u8 weapon_tech_level[WEAPON_DEFS_COUNT];

// --- Needed by the interface texts: the code name of a weapon kind as the
// description file writes it; the empty text above 31.
const char *weapon_codename(u16 wtype);

// --- Needed by the campaign reader: {name, weapon kind} of the named weapons,
// ended by a null name.
extern TqNamedEnum weapon_names[WEAPON_TYPES_COUNT + 1];

// --- Needed by the mission flow: the price of the weapons a persuaded
// person carries.
s32 person_carried_weapons_pesuaded_sell_value(const Thing *p_person);
// --- Needed by save games: brings an agent's four-pack counts in line with
// its weapon set.
void sanitize_weapon_quantities(u32 *p_weapons, u8 *p_fourpacks);
// --- Needed by the people scripts and goto orders: weapon range, getting a
// weapon out, the razor wire being laid, and agents' weapon quantities.
s32 get_weapon_range(Thing *p_person);
void do_weapon_quantities_net_to_player(Thing *p_person);
void player_agent_set_weapon_quantities_proper(Thing *p_person);

// --- Weapon definitions: "conf/weapons.ini" over the built-in table, the
// kinds' side tables, predicates and ranges.
enum WeaponDefFlags : u16 {
    WEPDFLG_AVAILABLE = 0x10,  // a real weapon: sold once researched
};
enum WeaponConfLimits {
    WEAPON_NAME_LEN = 12,           // a name slot, with its NUL
    WEAPONS_CONF_MAX_LEN = 0x100000, // at most this many bytes of "weapons.ini" are read
    WEAPON_RANGE_BLOCKS_MAX = 27,   // also the last entry of the zoom table
    WEAPON_CATEGORY_MAX = 11,
};
// Weapon kinds by their role.
enum WeaponKinds : u8 {
    WEP_NONE = 0,
    WEP_UZI = 1,
    WEP_MINIGUN = 2,
    WEP_LASER = 3,
    WEP_ELEC_LASER = 4,
    WEP_ROCKET_LAUNCHER = 5,  // also the gun of tanks and mechs
    WEP_GRENADE = 6,
    WEP_PERSUADER = 7,
    WEP_FLAMER = 8,
    WEP_TASER = 9,
    WEP_THROWN_B = 10,
    WEP_THROWN_C = 11,
    WEP_PLANTED_A = 12,
    WEP_PLANTED_B = 13,
    WEP_SPARE_14 = 14,
    WEP_RIFLE = 15,
    WEP_AIR_STRIKE = 16,
    WEP_CHARGED_BEAM = 17,
    WEP_RAZOR_WIRE = 18,
    WEP_SPARE_19 = 19,
    WEP_GUIDED_BEAM = 20,
    WEP_PERSUADER_2 = 21,
    WEP_STASIS_GUN = 22,
    WEP_ALWAYS_HELD = 23,  // in every person's set; never numbered among the held weapons
    WEP_SOUL_DRAIN = 24,
    WEP_TIME_GUN = 25,
    WEP_C_IFF = 26,
    WEP_MEDIKIT = 27,
    WEP_AUTO_MEDIKIT = 28,
    WEP_RAZOR_WIRE_2 = 29,
    WEP_CLONE_DISGUISE = 30,
    WEP_SKIN_ITEM = 31,
    WEP_DEF_ONLY = 32,  // a definition row; never carried
};

// The carried set: kind k in bit k - 1, kinds 1..31.
using WeaponSet = u32;
enum WeaponSetLimits {
    WEAPONS_CARRIED_MAX = 6,   // different kinds in one set, kind 23 included
    WEAPON_FOURPACK_SLOTS = 5, // four-pack counts of one agent
    WEAPON_FOURPACK_MAX = 4,
    NET_AGENTS_COUNT = 32,     // players x agents of the network store
};

extern char weapon_defs_a[WEAPON_DEFS_COUNT][WEAPON_NAME_LEN];
extern const u16 weapon_damage[WEAPON_TYPES_COUNT];
extern const u16 weapon_range[WEAPON_TYPES_COUNT];
extern const u16 weapon_nrg[WEAPON_TYPES_COUNT];
extern const u8 weapon_sound[WEAPON_TYPES_COUNT];
extern const u8 weapon_sound_z[WEAPON_TYPES_COUNT];
extern const s16 low_energy_alarm_level;
extern const s16 weapon_tank_rocket_ReFireDelay;

// The definition of a kind; a kind above 32 reads row 0 (no weapon).
const WeaponDef &weapon_def(u16 wtype);
// Puts the built-in definitions back and forgets every name.
void reset_weapon_defs(void);
// Applies a "weapons.ini" text held in memory (at most WEAPONS_CONF_MAX_LEN
// bytes of it) and ranks the kinds anew; fname names it in the warnings.
void read_weapons_conf_text(const char *fname, const char *text, s32 len);

// The display name from the interface texts; "" above kind 31 or outside the texts.
const char *weapon_full_name(u16 wtype);
// Sprite of the kind's icon, large or small; 0 from kind 32 on.
u16 weapon_sprite_index(u16 wtype, TqBool large);
// The sample that speaks the kind's name; 0 above kind 31.
u8 weapon_sound_name_speech_index(u16 wtype);

TqBool weapon_is_for_throwing(u8 wtype);
TqBool weapon_is_for_planting(u8 wtype);
TqBool weapon_is_for_deploying(u8 wtype);
TqBool weapon_is_for_spreading_on_ground(u8 wtype);
TqBool weapon_is_deployed_at_wielder_pos(u8 wtype);
TqBool weapon_is_breaking_will(u8 wtype);
TqBool weapon_is_for_restoration(u8 wtype);
TqBool weapon_is_self_affecting(u8 wtype);
TqBool weapon_has_unstackable_effect(u8 wtype);
TqBool weapon_is_consumable(u8 wtype);
TqBool weapon_has_targetting(u8 wtype);
TqBool weapon_can_be_charged(u8 wtype);
// Whether several members of a group may use the kind at once: 0 no, 1 yes,
// 3 yes where the other kind is the same unstackable one.
u8 weapon_simultaneous_fire_in_group(u8 wtype, u8 other_wtype);

// Ranges in map units.
u16 get_hand_weapon_range(const Thing *p_person, u8 wtype);
u16 get_vehicle_weapon_range(const Thing *p_person, u8 wtype);
u16 get_persons_weapon_range(const Thing *p_person, u8 wtype);
u16 current_hand_weapon_range(const Thing *p_person);
TqBool current_weapon_has_targetting(const Thing *p_person);
s16 get_weapon_zoom_min(u16 wtype);

// --- Carried weapon sets and four-pack counts. A four-pack table of a
// player holds [slot][agent] (slot-major, 5 x 4).
u8 weapons_prev_weapon(u32 weapons, u16 wtype);
TqBool weapons_add_one_for_player(u32 *p_weapons, u8 *p_plfourpacks, u8 plagent, u16 wtype);
TqBool weapons_remove_one_for_player(u32 *p_weapons, u8 *p_plfourpacks, u8 plagent, u16 wtype);
TqBool weapons_remove_one_from_npc(u32 *p_weapons, u16 wtype);
void weapons_remove_weapon(u32 *p_weapons, u8 *p_fourpacks, u16 wtype);
TqBool person_weapons_remove_one(Thing *p_person, u16 wtype);
void do_weapon_quantities_player_to_net(Thing *p_person);
void do_weapon_quantities_cryo_to_player(Thing *p_person);
void do_weapon_quantities_max_to_player(Thing *p_person);
// --- Needed by the shot orders and the electric laser: razor wire laid
// toward a point (type 1 the second wire kind), a building's collision list
// entry struck by the electric laser.
#include "weapon_fire.h"
// --- Needed by the orbital station's blast: the debris centre (map units)
// and the debris of a thing's objects and of a floor cell.
extern s32 expl_unkn_cor_x, expl_unkn_cor_z;
