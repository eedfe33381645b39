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
// Weapon rank table: the random weapon drop upgrades an item to a higher rank.
extern u8 data_155d54[WEAPON_TYPES_COUNT];
extern s16 persuaded_person_weapons_sell_cost_permil;

void read_weapons_conf_file(void);
void bang_init(void);
void ASM_bang_set_detail(int detail);
void bang_new4(s32 x, s32 y, s32 z, s32 type);
void init_object_explode_faces(void);
void process_explode(void);
TqBool weapons_has_weapon(u32 weapons, u16 wtype);

SimpleThing *create_scale_effect(s32 x, s32 y, s32 z, u16 frame, s32 duration);
SimpleThing *create_stasis_pod(s32 x, s32 y, s32 z, s32 count, Thing *p_target);
SimpleThing *create_electric_strand(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, s32 value);
void set_static_on_fire(SimpleThing *p_static);
TqBool sea_texture(u16 texture);
void quick_crater(s32 tile_x, s32 tile_z, u32 size);
TqBool person_can_be_persuaded_now(s16 persuader, s16 person, s32 range, s32 extra, u16 *answer);

// Per-turn steps of the weapon and effect things.
void process_rocket(Thing *p_thing);
void process_laser(Thing *p_thing);
void process_laser_guided(Thing *p_thing);
void process_laser_elec(Thing *p_thing);
void process_mine(Thing *p_thing);
void process_mine(SimpleThing *p_sthing);
void process_spark(SimpleThing *p_sthing);
void process_canister(SimpleThing *p_sthing);
void process_smoke_generator(SimpleThing *p_sthing);
void process_electric_strand(SimpleThing *p_sthing);
void process_time_pod(SimpleThing *p_sthing);
void process_stasis_pod(SimpleThing *p_sthing);
void process_bang(SimpleThing *p_sthing);
void FIRE_process_flame(SimpleThing *p_sthing);
void process_nuclear_bomb(SimpleThing *p_sthing, s16 tng_idx);
void process_drift_smoke(SimpleThing *p_sthing, s16 tng_idx);
void process_mushroom(SimpleThing *p_sthing, s16 tng_idx);
void process_special_drift_smoke(SimpleThing *p_sthing, s16 tng_idx);
void process_napalm_flame(SimpleThing *p_sthing, s16 tng_idx);
void process_flame1(SimpleThing *p_sthing);
void process_splash(SimpleThing *p_sthing);

// --- Needed by the people: a person's weapon turn and weapon poses.
void process_weapon(Thing *p_person);
// Animation mode for a person's weapon in hand: use 0 walking, 1 standing
// with the weapon out, 2 the third pose.
u8 gun_out_anim(Thing *p_person, u8 use);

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
void person_weapons_update_previous(Thing *p_person);
// --- Needed by the buildings.
// Fires a mounted gun's laser at its target; 0 when nothing was fired.
s32 init_mgun_laser(Thing *p_gun, s32 value);
void do_shockwave(s32 x, s32 y, s32 z, s32 radius, s32 strength, Thing *p_owner);
// Breaks a building's objects into debris.
void ASM_explode_thing_building(s16 bldng, s32 x, s32 y, s32 z);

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
KV_RECORD_OFFSET(WeaponDef, Flags, 16);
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

// --- Needed by level start: the crater textures of the map and the list of
// tall buildings.
void init_crater_textures(void);
void ASM_init_crater_textures(void);
void find_the_tall_buildings(void);
void ASM_find_the_tall_buildings(void);
// --- Needed by the mission flow: a disguise ends; the price of the weapons a
// persuaded person carries.
void process_clone_disguise(Thing *p_person);
s32 person_carried_weapons_pesuaded_sell_value(const Thing *p_person);
// --- Needed by save games: brings an agent's four-pack counts in line with
// its weapon set.
void sanitize_weapon_quantities(u32 *p_weapons, u8 *p_fourpacks);
// --- Needed by the vehicles.
void explode_thing_object(s16 thing, s32 a, s32 b, s32 c);
void FIRE_new(s32 x, s32 y, s32 z, u8 kind);
// --- Needed by the people scripts and goto orders: weapon range, getting a
// weapon out, the razor wire being laid, and agents' weapon quantities.
s32 get_weapon_range(Thing *p_person);
void check_weapon(Thing *p_person, s32 range);
void finalise_razor_wire(Thing *p_person);
void do_weapon_quantities_net_to_player(Thing *p_person);
void player_agent_set_weapon_quantities_proper(Thing *p_person);
// --- Needed by the mission view's frame: enlists the flying debris faces.
void draw_explode();
// --- Needed by the mission view's input: the zoom that shows a weapon kind's
// range, and the craters of the map.
s32 get_weapon_zoom_min(u8 weapon);
void process_map_craters();
