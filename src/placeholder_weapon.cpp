// Stand-in for the Weapons and effects subsystem until its modules are written:
// each function does the least its callers rely on. Shots and short-lived
// effects end when their timer runs out so that the pools do not fill up.
#include "weapon.h"

#include "engincam.h"

#include <cstdio>

#include "dirs.h"
#include "lqfile.h"
#include "lqini.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "map.h"
#include "person_move.h"
#include "thing.h"

u8 dont_bother_with_explode_faces;
u8 data_155d54[WEAPON_TYPES_COUNT];
s16 persuaded_person_weapons_sell_cost_permil;

void bang_init(void) {}
void ASM_bang_set_detail(int detail) { (void)detail; }

void bang_new4(s32 x, s32 y, s32 z, s32 type)
{
    (void)x;
    (void)y;
    (void)z;
    (void)type;
}

void init_object_explode_faces(void) { dont_bother_with_explode_faces = 1; }
void process_explode(void) {}

TqBool weapons_has_weapon(u32 weapons, u16 wtype)
{
    if (wtype < 1 || wtype > WEAPON_TYPES_COUNT)
        return false;
    return (weapons & (1u << (wtype - 1))) != 0;
}

SimpleThing *create_scale_effect(s32 x, s32 y, s32 z, u16 frame, s32 duration)
{
    if (sthings_used >= STHINGS_TAKE_LIMIT)
        return nullptr;
    s16 tng_idx = get_new_sthing();
    if (tng_idx == 0)
        return nullptr;
    SimpleThing *p_sthing = &sthings[tng_idx];
    p_sthing->Type = TT_SCALE_EFFECT;
    p_sthing->SubType = 0;
    p_sthing->State = 0;
    p_sthing->X = x << 8;
    p_sthing->Y = y << 8;
    p_sthing->Z = z << 8;
    p_sthing->StartFrame = frame;
    p_sthing->Frame = nstart_ani_entry(frame);
    p_sthing->Timer1 = (s16)duration;
    p_sthing->StartTimer1 = (s16)duration;
    p_sthing->Flag = TngF_Unkn0004;
    add_node_sthing(tng_idx);
    return p_sthing;
}

SimpleThing *create_stasis_pod(s32 x, s32 y, s32 z, s32 count, Thing *p_target)
{
    (void)x, (void)y, (void)z, (void)count, (void)p_target;
    return nullptr;
}

SimpleThing *create_electric_strand(s32 x1, s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, s32 value)
{
    (void)x1, (void)y1, (void)z1, (void)x2, (void)y2, (void)z2, (void)value;
    return nullptr;
}

void set_static_on_fire(SimpleThing *p_static)
{
    if (p_static->State == 36 || p_static->State == 12 || p_static->State == 13)
        return;
    p_static->State = 36;
    if (p_static->Timer1 <= 0)
        p_static->Timer1 = 50;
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

TqBool person_can_be_persuaded_now(s16 persuader, s16 person, s32 range, s32 extra, u16 *answer)
{
    (void)persuader, (void)person, (void)range, (void)extra, (void)answer;
    return false;
}

// A shot that counts its timer down and vanishes.
static void expire_thing(Thing *p_thing)
{
    if (--p_thing->Timer1 >= 0)
        return;
    delete_node(p_thing);
    remove_thing(p_thing->SelfIndex);
}

// An effect that counts its timer down and vanishes.
static void expire_sthing(SimpleThing *p_sthing)
{
    if (--p_sthing->Timer1 >= 0)
        return;
    delete_snode(p_sthing);
    remove_sthing(p_sthing->SelfIndex);
}

void process_rocket(Thing *p_thing) { expire_thing(p_thing); }
void process_laser(Thing *p_thing) { expire_thing(p_thing); }
void process_laser_guided(Thing *p_thing) { expire_thing(p_thing); }
void process_laser_elec(Thing *p_thing) { expire_thing(p_thing); }
void process_mine(Thing *p_thing) { (void)p_thing; }
void process_mine(SimpleThing *p_sthing) { (void)p_sthing; }
void process_spark(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_canister(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_smoke_generator(SimpleThing *p_sthing) { (void)p_sthing; }
void process_electric_strand(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_time_pod(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_stasis_pod(SimpleThing *p_sthing) { expire_sthing(p_sthing); }

void process_bang(SimpleThing *p_sthing)
{
    // No shrapnel or puffs are made here: the bang ends on its next turn.
    p_sthing->U.UEffect.ShrapnelHead = 0;
    p_sthing->U.UEffect.PhwoarHead = 0;
}

void FIRE_process_flame(SimpleThing *p_sthing) { p_sthing->U.UEffect.FlameHead = 0; }

void process_nuclear_bomb(SimpleThing *p_sthing, s16 tng_idx)
{
    (void)tng_idx;
    expire_sthing(p_sthing);
}
void process_drift_smoke(SimpleThing *p_sthing, s16 tng_idx) { (void)tng_idx, expire_sthing(p_sthing); }
void process_mushroom(SimpleThing *p_sthing, s16 tng_idx) { (void)tng_idx, expire_sthing(p_sthing); }
void process_special_drift_smoke(SimpleThing *p_sthing, s16 tng_idx) { (void)tng_idx, expire_sthing(p_sthing); }
void process_napalm_flame(SimpleThing *p_sthing, s16 tng_idx) { (void)tng_idx, expire_sthing(p_sthing); }
void process_flame1(SimpleThing *p_sthing) { expire_sthing(p_sthing); }
void process_splash(SimpleThing *p_sthing) { expire_sthing(p_sthing); }

// --- Needed by the people.
void process_weapon(Thing *p_person) { (void)p_person; }

u8 gun_out_anim(Thing *p_person, u8 use)
{
    // Without weapon classes: the one-handed poses.
    if (p_person->U.UPerson.CurrentWeapon == 0)
        return 0;
    return use == 1 ? 14 : use == 2 ? 6 : 1;
}

// --- Needed by player control: weapon sets without four-packs or quantities.
TqBool weapons_add_one(u32 *p_weapons, u8 *p_fourpacks, u16 wtype)
{
    (void)p_fourpacks;
    if (wtype < 1 || wtype > WEAPON_TYPES_COUNT || (*p_weapons & (1u << (wtype - 1))))
        return false;
    *p_weapons |= 1u << (wtype - 1);
    return true;
}

TqBool weapons_remove_one(u32 *p_weapons, u8 *p_fourpacks, u16 wtype)
{
    (void)p_fourpacks;
    if (wtype < 1 || wtype > WEAPON_TYPES_COUNT || !(*p_weapons & (1u << (wtype - 1))))
        return false;
    *p_weapons &= ~(1u << (wtype - 1));
    return true;
}

s32 weapons_count_used_slots(u32 weapons)
{
    s32 n = 0;
    for (; weapons != 0; weapons &= weapons - 1)
        n++;
    return n;
}

u8 weapon_fourpack_index(u16 wtype)
{
    (void)wtype;
    return 5;
}

u8 find_nth_weapon_held(s16 tng_idx, u8 n)
{
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT || n == 0)
        return 0;
    u32 weapons = things[tng_idx].U.UPerson.WeaponsCarried;
    for (u8 wtype = 1; wtype <= WEAPON_TYPES_COUNT; wtype++) {
        if ((weapons & (1u << (wtype - 1))) && --n == 0)
            return wtype;
    }
    return 0;
}

TqBool weapon_is_sold_in_shop(u16 wtype) { return wtype >= 1 && wtype < WEAPON_TYPES_COUNT; }
void player_agent_set_weapon_quantities_max(Thing *p_person) { (void)p_person; }
void person_weapons_update_previous(Thing *p_person) { (void)p_person; }
// Razor wire takes nobody.
TqBool person_hit_razor_wire(Thing *p_person, s16 wire)
{
    (void)p_person, (void)wire;
    return false;
}

// --- Needed by the buildings.
s32 init_mgun_laser(Thing *p_gun, s32 value)
{
    (void)value;
    return (p_gun->PTarget != 0) ? 1 : 0;
}
void do_shockwave(s32 x, s32 y, s32 z, s32 radius, s32 strength, Thing *p_owner)
{
    (void)x, (void)y, (void)z, (void)radius, (void)strength, (void)p_owner;
}
void ASM_explode_thing_building(s16 bldng, s32 x, s32 y, s32 z) { (void)bldng, (void)x, (void)y, (void)z; }
// --- Needed by research: the built-in research budgets and rates, and the
// tech levels.
namespace {
constexpr s16 builtin_research_funding[WEAPON_DEFS_COUNT] = {
    0, 40, 120, 370, 420, 750, 1000, 150, 160, 200, 100, 80, 620, 480, 400, 300, 1050,
    2000, 100, 850, -1, 450, 1100, 80, 1200, 1300, 650, 30, 130, 950, 1000, 10, 10,
};
} // namespace

const u8 weapon_tech_level[WEAPON_DEFS_COUNT] = {
    0, 1, 1, 3, 3, 5, 6, 2, 4, 3, 3, 2, 4, 4, 255, 5, 7, 8, 1, 255, 9, 6, 6, 255, 8, 7, 5, 2, 6, 7, 5, 255, 255,
};

WeaponDef weapon_defs[WEAPON_DEFS_COUNT];
static const bool weapon_defs_filled = [] {
    for (int k = 1; k < WEAPON_DEFS_COUNT; k++) {
        weapon_defs[k].ResearchFunding = builtin_research_funding[k];
        weapon_defs[k].ResearchPercentPerDay = k <= 30 ? 10 : 8;
    }
    return true;
}();
// --- Needed by the interface texts: until the weapons configuration is read,
// the code names that the sample installation's configuration gives.
const char *weapon_codename(u16 wtype)
{
    static const char *const names[WEAPON_TYPES_COUNT] = {
        "",           "SMG",        "MINIGUN",   "LASER",      "BEAMLASER", "LAUNCHER",   "GRENADE",
        "PERSUADER",  "FLAMER",     "TASER",     "GASGRENADE", "SLEEPGREN", "CHARGE",     "BIGCHARGE",
        "SPARE14",    "RIFLE",      "AIRSTRIKE", "CHARGEBEAM", "RAZORWIRE", "SPARE19",    "GUIDEDBEAM",
        "PERSUADER2", "STASISGUN",  "BAREHANDS", "SOULDRAIN",  "TIMEGUN",   "SENTRY",     "MEDIKIT",
        "AUTOMEDIKIT", "RAZORWIRE2", "DISGUISE", "SKINITEM",
    };
    return wtype < WEAPON_TYPES_COUNT ? names[wtype] : "";
}

// --- Needed by the campaign reader: the weapon names of "conf/weapons.ini"
// ([common] WeaponsCount, [weapon%d] Name); the definitions stay built in.
static char weapon_names_text[WEAPON_TYPES_COUNT + 1][16];
TqNamedEnum weapon_names[WEAPON_TYPES_COUNT + 1];

void read_weapons_conf_file(void)
{
    char fname[KV_FNAME_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/weapons.ini", game_dirs[DirPlace_Config].path);
    weapon_names[0] = TqNamedEnum{nullptr, 0};
    s32 len = LqFileLength(fname);
    char *text = (len > 0 && len <= 1048576) ? (char *)LqMemoryAlloc((u32)len) : nullptr;
    if (text == nullptr || LqFileLoadAt(fname, text) != len) {
        LqErrorLog("KRVN: %s: Could not open weapons config file, going with defaults.\n", __func__);
        if (text != nullptr)
            LqMemoryFree(text);
        return;
    }
    TqIniParser parser;
    LqIniParseStart(&parser, text, len);
    s32 count = 0;
    static const TqNamedEnum common_keys[] = {{"WeaponsCount", 1}, {nullptr, 0}};
    static const TqNamedEnum weapon_keys[] = {{"Name", 1}, {nullptr, 0}};
    if (LqIniFindSection(&parser, "common") == 1) {
        for (;;) {
            int cmd = LqIniRecognizeKey(&parser, common_keys);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            if (cmd == 1)
                LqIniValueGetLongInt(&parser, &count);
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
    }
    int k = 0;
    for (s32 wtype = 1; wtype < count && wtype <= WEAPON_TYPES_COUNT; wtype++) {
        char section[16];
        std::snprintf(section, sizeof(section), "weapon%d", (int)wtype);
        if (LqIniFindSection(&parser, section) != 1)
            continue;
        for (;;) {
            int cmd = LqIniRecognizeKey(&parser, weapon_keys);
            if (cmd == LQ_INI_END_OF_TEXT || cmd == LQ_INI_NEXT_SECTION)
                break;
            if (cmd == 1 && LqIniValueGetStrWord(&parser, weapon_names_text[k], sizeof(weapon_names_text[k])) > 0) {
                weapon_names[k] = TqNamedEnum{weapon_names_text[k], wtype};
                k++;
                break;
            }
            if (!LqIniSkipToNextLine(&parser))
                break;
        }
    }
    weapon_names[k] = TqNamedEnum{nullptr, 0};
    LqMemoryFree(text);
}

// --- Needed by level start.
void ASM_init_crater_textures(void) {}
void ASM_find_the_tall_buildings(void) {}
// --- Needed by the mission flow: no disguises; carried weapons sell for nothing.
void process_clone_disguise(Thing *p_person) { (void)p_person; }
s32 person_carried_weapons_pesuaded_sell_value(const Thing *p_person)
{
    (void)p_person;
    return 0;
}

// --- Needed by save games.
void sanitize_weapon_quantities(u32 *p_weapons, u8 *p_fourpacks)
{
    for (u16 wtype = WEAPON_TYPES_COUNT - 1; wtype > 0; wtype--) {
        u8 fp = weapon_fourpack_index(wtype);
        if (fp >= 5)
            continue;
        u8 *p_count = &p_fourpacks[fp];
        if (!weapons_has_weapon(*p_weapons, wtype))
            *p_count = 0;
        else if (*p_count == 0)
            *p_count = 1;
        else if (*p_count > 4)
            *p_count = 4;
    }
}
// --- Needed by the vehicles: a vehicle's object breaks into debris, and a
// crashing car leaves fire on the ground.
void explode_thing_object(s16 thing, s32 a, s32 b, s32 c) { (void)thing, (void)a, (void)b, (void)c; }
void FIRE_new(s32 x, s32 y, s32 z, u8 kind) { (void)x, (void)y, (void)z, (void)kind; }
// --- Needed by the people scripts and goto orders: every weapon reaches one
// tile, nothing is taken out, no wire is laid, quantities stay as they are.
s32 get_weapon_range(Thing *p_person)
{
    (void)p_person;
    return 256;
}
void check_weapon(Thing *p_person, s32 range) { (void)p_person, (void)range; }
void finalise_razor_wire(Thing *p_person) { p_person->Flag2 &= ~0x1u; }
void do_weapon_quantities_net_to_player(Thing *p_person) { (void)p_person; }
void player_agent_set_weapon_quantities_proper(Thing *p_person) { (void)p_person; }
// --- Needed by the mission view's frame: no debris faces fly yet.
void draw_explode() {}
// --- Needed by the mission view's input: the zoom of a weapon's range in
// blocks; no craters are made yet.
s32 get_weapon_zoom_min(u8 weapon)
{
    if (weapon == 0 || weapon >= WEAPON_DEFS_COUNT)
        return user_zoom_min;
    return get_zoom_from_range_bloks(weapon_defs[weapon].RangeBlocks);
}
void process_map_craters() {}
