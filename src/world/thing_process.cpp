// Per-turn thing processing: housekeeping, the checksummed walk over both
// pools, dispatch by type, same-type lists, network clean-ups, and the
// handlers of the small kinds.
#include "thing_process.h"

#include "building.h"
#include "collision.h"
#include "command.h"
#include "control.h"
#include "fire.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "menus.h"
#include "options.h"
#include "pathfind.h"
#include "people.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"
#include "thing_debug.h"
#include "vehicle.h"
#include "weapon.h"
#include "door.h"
#include "bang.h"
#include "crater.h"
#include "effects.h"
#include "nuclear.h"
#include "pods.h"
#include "statics.h"
#include "strand.h"
#include "mine.h"
#include "weapon_flight.h"
#include "weapon_launch.h"

// First thing of each list, 0 for an empty one. The type lists go on through SameTypeNext and the
// group lists through SameGroupNext; both are rebuilt every turn by process_things(), before the
// handlers run.
s16 same_type_head[SAME_TYPE_HEADS_COUNT];
UnknFullLight unkn_full_lights[UNKN_FULL_LIGHTS_COUNT];
// The next free slot. Slot 0 is not used, so an empty table has the value 1 here.
u16 next_unkn_full_light = 1;
u32 things_net_random_seed = THINGS_NET_RANDOM_SEED;

// The network clean-up draws its counts from a generator of its own: every
// peer resets it at level start and draws from it on the same turns, and it
// leaves the game's generator untouched.
u16 things_net_random(void)
{
    // The multiplication wraps at 32 bits on purpose; every peer gets the same sequence from the
    // same seed as long as all draw equally often.
    things_net_random_seed = things_net_random_seed * 0x41C64E6Du + 12345u;
    // Returns bits 16 to 30 of the seed, a value from 0 to 32767.
    return (u16)((things_net_random_seed >> 16) & 0x7FFF);
}

// Same-type lists ------------------------------------------------------------

void build_same_type_headers(void)
{
    for (s16 &h : same_type_head)
        h = 0;
    s16 i = things_used_head;
    // The counter k bounds the walk, so a list that loops back on itself cannot hang the turn.
    for (u32 k = 0; i > 0 && i < THINGS_LIMIT && k < THINGS_LIMIT; k++) {
        Thing *p_thing = &things[i];
        s32 head = 0;
        switch (p_thing->Type) {
        case TT_VEHICLE:
            head = (p_thing->SubType == VEH_SUBTYPE_SHIP) ? STH_SHIPS : STH_VEHICLES;
            break;
        case TT_PERSON:
        case TT_UNKN4:
            // A person with either flag is left out of both the people list and the group list.
            if ((p_thing->Flag2 & (TgF2_Unkn400000 | TgF2_Unkn1000000)) == 0) {
                head = STH_PEOPLE;
                // The group number is folded into 32 lists, so group 33 shares the list of group
                // 1. Users of a list must still compare the group.
                s32 ghead = STH_GROUPS_FIRST + (p_thing->U.UPerson.Group & 31);
                p_thing->SameGroupNext = same_type_head[ghead];
                same_type_head[ghead] = i;
            }
            break;
        case TT_BUILDING:
            head = (p_thing->SubType == SubTT_BLD_MGUN) ? STH_MGUNS : STH_BUILDINGS;
            break;
        case TT_MINE:
            if (p_thing->SubType == SubTT_MINE_C_IFF)
                head = STH_MINES;
            break;
        default:
            break;
        }
        if (head != 0) {
            // Each thing goes to the front, so a list runs opposite to the used list: used things
            // 5, 8, 12 of one type give head 12, then 8, then 5.
            p_thing->SameTypeNext = same_type_head[head];
            same_type_head[head] = i;
        }
        i = p_thing->ListNext;
    }
}

// Has to sort types and subtypes exactly as build_same_type_headers() does, or callers would walk
// the wrong list. Returns 0 for types that have no list.
s16 get_thing_same_type_head(s16 ttype, s16 subtype)
{
    switch (ttype) {
    case TT_VEHICLE:
        return same_type_head[(subtype == VEH_SUBTYPE_SHIP) ? STH_SHIPS : STH_VEHICLES];
    case TT_PERSON:
    case TT_UNKN4:
        return same_type_head[STH_PEOPLE];
    case TT_BUILDING:
        return same_type_head[(subtype == SubTT_BLD_MGUN) ? STH_MGUNS : STH_BUILDINGS];
    case TT_MINE:
        return (subtype == SubTT_MINE_C_IFF) ? same_type_head[STH_MINES] : 0;
    default:
        return 0;
    }
}

// Checksum and skipping ------------------------------------------------------

void process_thing_checksum(const Thing *p_thing, s16 tng_idx)
{
    // A plain sum that wraps at 32 bits, so the order of the walk does not change it. The pool
    // index is part of it, so equal things in different slots still give different sums.
    ingame.TurnChecksum += (u32)(s32)tng_idx + (u32)p_thing->X + (u32)thing_y_stored(p_thing)
        + (u32)p_thing->Type + (u32)(s32)p_thing->State;
}

void process_sthing_checksum(const SimpleThing *p_sthing)
{
    ingame.TurnChecksum += (u32)p_sthing->X + (u32)thing_y_stored(p_sthing) + (u32)p_sthing->Type
        + (u32)(s32)p_sthing->State;
}

// True means the thing skips this turn. It waits for a turn where the turn number plus its index
// divides by 4, which spreads the waking things over four turns: thing 5 skips turn 10 (15) and on
// turn 11 (16) loses the flag and is processed at once.
TqBool process_thing_unkflag02000000(Thing *p_thing, s16 tng_idx)
{
    if ((p_thing->Flag2 & TgF2_Unkn2000000) == 0)
        return false;
    if (((gameturn + (u32)(s32)tng_idx) & 3) != 0)
        return true;
    p_thing->Flag2 &= ~TgF2_Unkn2000000;
    return false;
}

TqBool process_thing_unkflag0002(Thing *p_thing)
{
    if ((p_thing->Flag2 & TgF2_Unkn0002) == 0)
        return false;
    if ((gameturn & 3) == 0) {
        // Counts down only on every fourth turn. A timer of 2 goes to 1, 0 and then -1, and ends
        // on the third of those turns.
        p_thing->U.UPerson.AwayTimer--;
        if (p_thing->U.UPerson.AwayTimer < 0) {
            // A thing inside a vehicle is not put back on the map here.
            if ((p_thing->Flag & TngF_InVehicle) == 0)
                add_node_thing(p_thing->SelfIndex);
            p_thing->Flag2 &= ~TgF2_Unkn0002;
        }
    }
    // True on the turn the flag is cleared too, so the thing's own processing resumes one turn
    // later.
    return true;
}

// Network clean-ups ----------------------------------------------------------

void process_things_mines_explode(s32 count)
{
    // The more items lie about, the younger they may go: 200 items give an age of 400, while 580
    // would give 20 and are held at 30.
    s32 threshold = 600 - ingame.DroppedItemsCount;
    if (threshold < 30)
        threshold = 30;
    for_each_used_sthing([&](s16 i) {
        SimpleThing *p_sthing = &sthings[i];
        if (p_sthing->Type == TT_DROPPED_ITEM && (s32)p_sthing->U.UEffect.Age >= threshold) {
            TqBool go = true;
            u16 wtype = p_sthing->U.UEffect.WeaponType;
            // These two weapon types are spared half the time. A random number is drawn only for
            // them, so changing this test shifts the random sequence.
            if (wtype == 27 || wtype == 28) {
                u16 r = LqRandomAnyShort();
                go = (r & 1) == 0;
            }
            if (go) {
                // The bang is placed before the item is removed, while its position is still its
                // own.
                bang_new4(p_sthing->X, thing_fine_y(p_sthing), p_sthing->Z, 55);
                delete_snode(p_sthing);
                remove_sthing(i);
                dropped_items_count_down();
                // Tested after a removal, so at least one matching item goes even for a count of
                // 0. Returning false ends the walk.
                count--;
                if (count <= 0)
                    return false;
            }
        }
        return true;
    });
}

void process_things_bang(s32 count)
{
    for_each_used_thing([&](s16 i) {
        Thing *p_thing = &things[i];
        if (p_thing->Flag & TngF_Destroyed) {
            // Drawn for each destroyed thing before its kind is looked at, so the number of draws
            // does not depend on what the things are.
            u16 r = LqRandomAnyShort();
            // Agents are excluded, so their bodies are never cleared away here.
            TqBool dead_person = (p_thing->Type == TT_PERSON) && (p_thing->State == DEAD)
                && (!is_agent(p_thing));
            TqBool dead_mine = (p_thing->Type == TT_MINE) && (p_thing->SubType == SubTT_MINE_C_IFF);
            // One chance in four per turn, so wrecks and bodies vanish scattered over time instead
            // of strictly in list order.
            if ((r & 3) == 0 && (dead_person || dead_mine)) {
                bang_new4(p_thing->X, thing_fine_y(p_thing), p_thing->Z, 55);
                delete_node(p_thing);
                remove_thing(i);
                count--;
                if (count <= 0)
                    return false;
            }
        }
        return true;
    });
}

// A dropped mine (kinds 12 and 13) lies dormant with a wider reach; any other
// item keeps the reach and timer an item is made with.
static void set_dropped_item_reach(SimpleThing *p_item, u16 wtype)
{
    const TqBool mine = (wtype == 12 || wtype == 13);
    p_item->Radius = mine ? 50 : 30;
    p_item->Timer1 = mine ? 999 : 5;
    p_item->StartTimer1 = p_item->Timer1;
}

// One row of the weapon lottery: a weapon type and its share of the draw.
struct WeaponDropWeight {
    u8 Weapon;
    u8 Weight;
};

// The order of the rows matters, since each tech level allows a number of leading rows. Moving a
// row can change the level at which its weapon appears.
static constexpr WeaponDropWeight weapon_drop_weights[] = {
    {2, 2}, {18, 2}, {27, 3}, {7, 4}, {11, 6}, {10, 5}, {4, 4}, {3, 4}, {8, 6}, {13, 8}, {12, 7},
    {26, 10}, {15, 13}, {5, 13}, {6, 15}, {22, 8}, {28, 13}, {21, 6}, {25, 5}, {16, 8}, {29, 8},
    {17, 8},
};
// How many leading rows of the weight table each tech level 1 to 8 allows.
static constexpr u8 weapon_drop_rows_per_level[9] = {0, 2, 5, 8, 11, 14, 18, 21, 22};

// The weights of the rows a level allows add up to that level's total.
static constexpr u32 weapon_drop_total(u32 level)
{
    u32 total = 0;
    for (u32 n = 0; n < weapon_drop_rows_per_level[level]; n++)
        total += weapon_drop_weights[n].Weight;
    return total;
}
// Checks the tables at compile time. Level 1 has 2 + 2 = 4 and level 2 adds 3 + 4 + 6 for 17;
// changing a weight or a row count stops the build until the totals here agree.
static_assert(weapon_drop_total(1) == 4 && weapon_drop_total(2) == 17 && weapon_drop_total(3) == 30
    && weapon_drop_total(4) == 51 && weapon_drop_total(5) == 87 && weapon_drop_total(6) == 129
    && weapon_drop_total(7) == 150 && weapon_drop_total(8) == 158);

// Picks a weapon by weight for the tech level. Mode 0 drops it at a random place on the map; any
// other mode turns one existing lesser item into it, which leaves the number of items unchanged.
void process_things_unkn_sub2(s32 tech_level, s32 mode)
{
    // The level indexes the row table, and level 0 would allow no rows and so divide by a total of
    // 0 below.
    if (tech_level < 1 || tech_level > 8)
        return;
    u32 rows = weapon_drop_rows_per_level[tech_level];
    u32 total = 0;
    for (u32 n = 0; n < rows; n++)
        total += weapon_drop_weights[n].Weight;
    u32 r = LqRandomAnyShort() % total;
    u16 wtype = weapon_drop_weights[rows - 1].Weapon;
    // Each row passed takes its weight off the draw. At level 2, with r = 8: 2 off leaves 6, 2 off
    // leaves 4, 3 off leaves 1, and 1 is below the fourth row's weight of 4, so weapon 7 is
    // chosen.
    for (u32 n = 0; n < rows; n++) {
        if (r < weapon_drop_weights[n].Weight) {
            wtype = weapon_drop_weights[n].Weapon;
            break;
        }
        r -= weapon_drop_weights[n].Weight;
    }

    if (mode == 0) {
        s32 x = 0, z = 0;
        TqBool found = false;
        // Limited tries, so a map with no suitable place cannot hold up the turn.
        for (u32 attempt = 0; attempt < WEAPON_DROP_PLACE_ATTEMPTS; attempt++) {
            u16 rx = LqRandomAnyShort();
            // A fine coordinate in steps of 64 map units: 16 to 495 steps, or 1024 to 31680 map
            // units. This keeps a margin at the low edge and fits the s16 casts below.
            x = ((rx % 480) + 16) * 16384;
            u16 rz = LqRandomAnyShort();
            z = ((rz % 480) + 16) * 16384;
            if (is_this_a_nice_place_for_a_picnic(x, z)) {
                found = true;
                break;
            }
        }
        if (!found) {
            LqWarnLog("KRVN: %s: No place to drop a weapon found after %d tries\n", __func__,
                (int)WEAPON_DROP_PLACE_ATTEMPTS);
            return;
        }
        // The shift turns fine coordinates into map units; the item is created at ground height
        // there.
        const FineHeight ground = alt_at_point((s16)(x >> 8), (s16)(z >> 8));
        SimpleThing *p_item = create_item(x >> 8, fine_to_alt(ground), z >> 8, FRAME_DROPPED_ITEM, wtype);
        if (p_item != nullptr)
            set_dropped_item_reach(p_item, wtype);
        return;
    }

    for_each_used_sthing([&](s16 i) {
        SimpleThing *p_sthing = &sthings[i];
        if (p_sthing->Type == TT_DROPPED_ITEM) {
            u16 rr = LqRandomAnyShort();
            u16 item_wtype = p_sthing->U.UEffect.WeaponType;
            // An item has one chance in four, and changes only if the new weapon stands higher in
            // data_155d54. Both types are checked first because they index that table.
            if ((rr & 3) == 0 && item_wtype < WEAPON_TYPES_COUNT && wtype < WEAPON_TYPES_COUNT
                && data_155d54[wtype] > data_155d54[item_wtype]) {
                // The item is one of the new kind in every word the turn and
                // the blasts read: an item that was a mine is a mine no more,
                // and one that becomes a mine lies dormant as a dropped mine.
                p_sthing->SubType = (u8)wtype;
                p_sthing->U.UEffect.WeaponType = wtype;
                set_item_frames_for_weapon(p_sthing, wtype);
                set_dropped_item_reach(p_sthing, wtype);
                // One item per call; the walk ends here.
                return false;
            }
        }
        return true;
    });
}

// Lights ---------------------------------------------------------------------

void apply_full_light(s16 x, EighthHeight y, s16 z, s16 intensity, s16 e) { ASM_apply_full_light(x, y, z, intensity, e); }

void ASM_apply_full_light(s16 x, EighthHeight y_in, s16 z, s16 intensity, s16 e)
{
    const EighthHeight y = y_in.wrapped16();
    if (next_unkn_full_light == 0)
        next_unkn_full_light = 1;
    // A requester that asks every turn (keyed by its id) keeps one light.
    if (e != 0) {
        // Requests with id 0 skip this search, so several of them may hold lights at the same
        // time.
        for (u16 n = 1; n < next_unkn_full_light && n < UNKN_FULL_LIGHTS_COUNT; n++)
            if (unkn_full_lights[n].Id == e)
                return;
    }
    // The drawn area reaches 128 map units per render_area step to each side of the view centre:
    // 20 steps give 2560. Lights on or beyond that edge are dropped.
    s32 reach_x = 128 * (s32)render_area_a, reach_z = 128 * (s32)render_area_b;
    if (x <= engn_xc - reach_x || x >= engn_xc + reach_x || z <= engn_zc - reach_z || z >= engn_zc + reach_z)
        return;
    if (next_unkn_full_light >= UNKN_FULL_LIGHTS_COUNT || !(ingame.Flags & GamF_AdvLights) || in_network_game)
        return;
    quick_light_unkn_func_05(x, y, z, intensity);
    UnknFullLight *p_light = &unkn_full_lights[next_unkn_full_light++];
    // The light's number is taken as the one just below next_full_light, so nothing that makes
    // lights may come between the call above and this line.
    p_light->Light = (s16)(next_full_light - 1);
    p_light->X = x;
    p_light->Y = (s16)y.raw();
    p_light->Z = z;
    p_light->Id = e;
}

// Hands each light recorded since the last call to the update, then empties the table. A requester
// therefore has to ask again every turn, and process_things() calls this before the handlers make
// new requests.
void unkn_full_update_lights(void)
{
    for (u16 n = 1; n < next_unkn_full_light && n < UNKN_FULL_LIGHTS_COUNT; n++) {
        const UnknFullLight *p_light = &unkn_full_lights[n];
        quick_light_unkn_func_04(p_light->X, full_light_eighths_y(p_light), p_light->Z, p_light->Light);
    }
    next_unkn_full_light = 1;
}

// Handlers of the small kinds ------------------------------------------------

void process_razor_wire(Thing *p_thing)
{
    (void)p_thing;
}

// Called through a pointer so that the sound of a splash can be directed elsewhere;
// create_sound_effect by default.
SimpleThing *(*thing_sound_effect)(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop) = create_sound_effect;

// Makes a splash scale effect of a grenade that fell into water or sludge;
// its sound plays once, as the splashes of rockets and shots do.
void grenade_splash(const Thing *p_thing, u16 frame, u8 subtype, u16 sample, TqBool on_ground)
{
    s32 mx = p_thing->X >> 8, mz = p_thing->Z >> 8;
    const AltHeight ground = fine_to_alt(alt_at_point((s16)mx, (s16)mz));
    SimpleThing *p_splash = create_scale_effect(mx, ground, mz, frame, 8);
    if (p_splash != nullptr) {
        p_splash->SubType = subtype;
        u16 r = LqRandomAnyShort();
        // A random size from 62 to 189.
        p_splash->Scale = (u16)(62 + (r & 127));
    }
    // With on_ground unset the sound is placed at height 0 rather than at the ground.
    thing_sound_effect(mx, on_ground ? ground : AltHeight(0), mz, sample, 0, 0);
}

// While Timer1 is not 0 the grenade flies. A collision sets it to 0, and the next turn takes the
// second part, which releases the payload at the ground below and removes the grenade.
void process_grenade(Thing *p_thing)
{
    s16 tng_idx = p_thing->SelfIndex;
    if (p_thing->Timer1 != 0) {
        // The sideways speeds are in map units and need the factor 256; the vertical speed is
        // already in fine units.
        s32 nx = p_thing->X + p_thing->VX * 256;
        s32 ny = thing_fine_y(p_thing).raw() + p_thing->VY;
        s32 nz = p_thing->Z + p_thing->VZ * 256;
        // The pull comes after this turn's height was worked out, so it counts from the next turn:
        // a speed of 1000 rises 1000, then 500, then 0.
        p_thing->VY -= 500;
        s32 col = check_col_collision(nx >> 8, fine_to_alt(FineHeight(ny)), nz >> 8);
        if (col == -1) {
            s16 px = (s16)(nx >> 8), pz = (s16)(nz >> 8);
            // The range is tested on the full values before the floor is looked up, since px and
            // pz are cut to 16 bits.
            if (map_coords_in_range(nx >> 8, nz >> 8) && sea_texture(floor_texture_at_point(px, pz))) {
                grenade_splash(p_thing, FRAME_SPLASH_WATER, SubTT_SEFF_SPLASH_WATER, SMP_SPLASH_WATER, false);
                // In water the grenade is gone at once: it never reaches the landing part, so its
                // payload is not released. Sludge does the same.
                remove_thing(tng_idx);
                delete_node(p_thing);
                return;
            }
            if (map_coords_in_range(nx >> 8, nz >> 8) && map_floor_is_sludge(px, pz)) {
                grenade_splash(p_thing, FRAME_SPLASH_SLUDGE, SubTT_SEFF_SPLASH_SLUDGE, SMP_SPLASH_SLUDGE, true);
                remove_thing(tng_idx);
                delete_node(p_thing);
                return;
            }
        }
        // The grenade still makes this turn's move, so it lands at the point of the hit and not a
        // step before it.
        if (col != 0)
            p_thing->Timer1 = 0;
        if ((nx >> 8) <= MAP_COORD_MAX && (nz >> 8) <= MAP_COORD_MAX)
            move_mapwho(p_thing, nx, ny, nz);
        return;
    }
    s32 mx = p_thing->X >> 8, mz = p_thing->Z >> 8;
    // The payload is put at ground height, whatever height the grenade itself had reached.
    const AltHeight my = fine_to_alt(alt_at_point((s16)mx, (s16)mz));
    u8 subtype = p_thing->SubType;
    if (subtype == SubTT_GREN_NUCLEAR) {
        SimpleThing *p_bomb = init_nuclear_bomb(mx, my, mz);
        if (p_bomb != nullptr) {
            p_bomb->U.UEffect.Owner = p_thing->Owner;
            play_dist_ssample(p_bomb, SMP_CANISTER_LANDS, 127, 64, 100, 0, 2);
            play_dist_ssample(p_bomb, SMP_BOMB_BLAST, 127, 64, 100, 0, 3);
        }
    } else if (subtype == SubTT_GREN_GAS_INSANITY || subtype == SubTT_GREN_GAS_SLEEP) {
        // Gas canisters are made as bombs and then given the type TT_CANISTER, which makes
        // process_sthing() send them to process_canister() from then on.
        SimpleThing *p_canister = init_nuclear_bomb(mx, my, mz);
        if (p_canister != nullptr) {
            p_canister->Type = TT_CANISTER;
            p_canister->SubType = subtype;
            p_canister->U.UEffect.Owner = p_thing->Owner;
            play_dist_ssample(p_canister, SMP_CANISTER_LANDS, 127, 64, 100, 0, 2);
            play_dist_ssample(p_canister, (subtype == SubTT_GREN_GAS_INSANITY) ? SMP_GAS_INSANITY : SMP_GAS_SLEEP, 0,
                              64, 100, -1, 3);
        }
    }
    // Reached for each subtype and also when no payload could be made, so a landed grenade does
    // not stay behind.
    delete_node(p_thing);
    remove_thing(tng_idx);
}

void process_air_strike(Thing *p_thing)
{
    p_thing->Timer1--;
    if (p_thing->Timer1 < 0) {
        // The drone loops for the strike's life; it must not go on from
        // whatever thing takes the slot next.
        stop_sample_using_heap(p_thing->SelfIndex, SMP_AIR_STRIKE);
        remove_thing(p_thing->SelfIndex);
        return;
    }
    // Equality makes the speech play once, 20 turns before bombs become possible at 200.
    if (p_thing->Timer1 == 220)
        play_dist_speech(p_thing, 4, 127, 64, 100, 0, 3);
    // Bombs fall when the timer is 180, 160 and so on down to 0, ten in all for a strike that
    // began above 180.
    if (p_thing->Timer1 <= 199 && (p_thing->Timer1 % 20) == 0) {
        u16 rx = LqRandomAnyShort();
        // Up to 1500 map units to either side of the strike: the remainder 0 to 2999 becomes -1500
        // to 1499.
        s32 x = (p_thing->X >> 8) + (rx % 3000) - 1500;
        u16 rz = LqRandomAnyShort();
        s32 z = (p_thing->Z >> 8) + (rz % 3000) - 1500;
        const AltHeight h = fine_to_alt(alt_at_point((s16)x, (s16)z)) + AltHeight(10);
        // The bang takes fine coordinates and the bomb map units, so the position is scaled here
        // only.
        bang_new4(x * 256, alt_to_fine(h), z * 256, 50);
        SimpleThing *p_bomb = init_nuclear_bomb(x, h, z);
        if (p_bomb != nullptr) {
            play_dist_ssample(p_bomb, SMP_BOMB_BLAST, 127, 64, 100, 0, 3);
            // These settings replace what init_nuclear_bomb() gave the bomb, so they must follow
            // it.
            p_bomb->Timer1 = 14;
            p_bomb->U.UEffect.Owner = p_thing->Owner;
            p_bomb->Radius = 0;
            p_bomb->Flag &= ~TngF_Persuaded;
        }
    }
}

static void process_unkn35_crashing(Thing *p_thing)
{
    move_mapwho(p_thing, p_thing->X + p_thing->VX, thing_fine_y(p_thing).raw() + p_thing->VY, p_thing->Z + p_thing->VZ);
    // Loses a sixteenth of the speed each turn: 160 becomes 150. The shift rounds down, so a
    // positive speed under 16 stays, while a negative one goes on shrinking to 0.
    p_thing->VX -= p_thing->VX >> 4;
    p_thing->VZ -= p_thing->VZ >> 4;
    u16 r = LqRandomAnyShort();
    // The fall gains 512 to 639 a turn, so no two wrecks need come down alike.
    p_thing->VY -= 512 + (r & 127);
    // Compared after the move, so the craft has already sunk below the ground when it blows up and
    // leaves the map.
    if (alt_at_point((s16)(p_thing->X >> 8), (s16)(p_thing->Z >> 8)) > thing_fine_y(p_thing)) {
        bang_new4(p_thing->X, thing_fine_y(p_thing), p_thing->Z, 80);
        delete_node(p_thing);
        remove_thing(p_thing->SelfIndex);
    }
}

void process_unkn35(Thing *p_thing)
{
    if (p_thing->State == TngSt_DESTROYED)
        process_unkn35_crashing(p_thing);
}

void process_carried_item(SimpleThing *p_sthing)
{
    s16 carrier = p_sthing->U.UEffect.Carrier;
    // An item whose carrier is not in the pool stays as it is.
    const Thing *p_carrier = thing_in_pool(carrier);
    if (p_carrier == nullptr)
        return;
    // The item follows its carrier every turn, so when the carrier dies it already lies at the
    // body.
    p_sthing->X = p_carrier->X;
    set_thing_fine_y(p_sthing, thing_fine_y(p_carrier));
    p_sthing->Z = p_carrier->Z;
    if (p_carrier->State == DEAD) {
        // The new type alone changes how the item is handled: from the next turn process_sthing()
        // treats it as a dropped one. It is also linked into the map here so that it can be found
        // there.
        p_sthing->Type = TT_DROPPED_ITEM;
        add_node_sthing(p_sthing->SelfIndex);
    }
}

void process_temp_light(SimpleThing *p_sthing)
{
    p_sthing->Timer1--;
    // Removed below 0, not at 0: a timer of 3 gives light on three turns and ends on the fourth.
    if (p_sthing->Timer1 < 0) {
        remove_sthing(p_sthing->SelfIndex);
        return;
    }
    s32 intensity = p_sthing->U.UEffect.LightIntensity;
    s16 extra = p_sthing->U.UEffect.LightRandom;
    if (extra != 0) {
        u16 r = LqRandomAnyShort();
        // Flickers upwards only: an intensity of 40 with a random part of 8 gives 40 to 47.
        intensity += (s32)r % (s32)extra;
    }
    // Lights stand at heights in eighths, as the level's lamps do: the
    // thing's map height.
    apply_full_light((s16)(p_sthing->X >> 8), fine_to_eighths(thing_fine_y(p_sthing)), (s16)(p_sthing->Z >> 8),
        (s16)intensity, 0);
}

// Both burning states run the same countdown and differ only in the sound. A static in another
// state is left alone.
void process_static(SimpleThing *p_sthing)
{
    if (p_sthing->State == TngSt_BURNING)
        play_dist_ssample(p_sthing, SMP_STATIC_BURNING, 127, 64, 100, 0, 2);
    else if (p_sthing->State != TngSt_BURNING_QUIET)
        return;
    p_sthing->Timer1--;
    if (p_sthing->Timer1 <= 0) {
        p_sthing->State = TngSt_DESTROYED;
        reset_sthing_frame(p_sthing);
        // Stopped by the thing's index, so the fire sound ends together with the burning.
        stop_sample_using_heap(p_sthing->SelfIndex, SMP_STATIC_BURNING);
    }
}

void process_sfx(SimpleThing *p_sthing)
{
    if (p_sthing->State == TngSt_SFX_WAITING) {
        // The rumble goes on without a countdown until this becomes nonzero; then the collapse
        // sound takes over for 100 turns.
        if (dont_bother_with_explode_faces == 0)
            return;
        stop_sample_using_heap(p_sthing->SelfIndex, SMP_COLLAPSE_RUMBLE);
        play_dist_ssample(p_sthing, SMP_COLLAPSE, 127, 64, 100, 0, 3);
        p_sthing->State = TngSt_SFX_COLLAPSING;
        p_sthing->Timer1 = 100;
        return;
    }
    p_sthing->Timer1--;
    if (p_sthing->Timer1 < 0) {
        // Read before the slot is given up, because the test after the removal depends on it.
        s16 state = p_sthing->State;
        remove_sthing(p_sthing->SelfIndex);
        if (state == TngSt_SFX_COLLAPSING)
            ingame.CollapsingBuilding = 0;
    }
}

// Layout of a record of the animation frame table ("data/nfra-0.ani").
enum FrameRecordLayout {
    FRAME_REC_SIZE = 8,
    FRAME_REC_FLAGS = 4,  // bit 0: last frame of its animation
    FRAME_REC_NEXT = 6,   // u16: next frame of the animation
};

// The next frame of an animation and whether it is the last; a frame outside
// the table counts as the last.
static u16 frame_next(u16 cur, TqBool *last)
{
    // Stays 0 when no table is loaded, so each frame then counts as outside it and as the last.
    s32 count = 0;
    if (frame != nullptr && frame_end > frame)
        count = (s32)((frame_end - frame) / FRAME_REC_SIZE);
    *last = true;
    if (cur >= count)
        return cur;
    const u8 *rec = frame + (size_t)cur * FRAME_REC_SIZE;
    // The number is stored low byte first: bytes 0x34, 0x12 give frame 0x1234. The caller's flag
    // is then read from this next frame's record, not from the current one.
    u16 next = (u16)(rec[FRAME_REC_NEXT] | (rec[FRAME_REC_NEXT + 1] << 8));
    if (next >= count)
        return next;
    *last = (frame[(size_t)next * FRAME_REC_SIZE + FRAME_REC_FLAGS] & 0x01) != 0;
    return next;
}

void process_scale_effect(SimpleThing *p_sthing, s16 tng_idx)
{
    switch (p_sthing->SubType) {
    case 30:
    case 45:
        process_drift_smoke(p_sthing, tng_idx);
        break;
    case 31:
        process_mushroom(p_sthing, tng_idx);
        break;
    case 44:
        process_special_drift_smoke(p_sthing, tng_idx);
        break;
    case 46:
        process_napalm_flame(p_sthing, tng_idx);
        break;
    // Drift smoke that changes to its fading animation when its timer reaches 4, just before that
    // turn's processing.
    case 49:
        if (p_sthing->Timer1 == 4)
            p_sthing->Frame = nstart_ani_entry(FRAME_DRIFT_SMOKE_FADING);
        process_drift_smoke(p_sthing, tng_idx);
        break;
    case 52:
    case 56:
    case 57:
        process_flame1(p_sthing);
        break;
    case SubTT_SEFF_SPLASH_SLUDGE: {
        TqBool last;
        u16 next = frame_next(p_sthing->Frame, &last);
        // The flag concerns the frame about to be shown, so the splash is removed instead of
        // showing its last frame.
        if (last) {
            remove_sthing(tng_idx);
            delete_snode(p_sthing);
        } else {
            p_sthing->Frame = next;
        }
        break;
    }
    case SubTT_SEFF_SPLASH_WATER:
        process_splash(p_sthing);
        break;
    default:
        break;
    }
}

void finish_bang(SimpleThing *p_sthing)
{
    remove_sthing(p_sthing->SelfIndex);
    delete_snode(p_sthing);
}

void FIRE_finish_flame(SimpleThing *p_sthing)
{
    // The loop is tied to the thing's index, so it is released before the slot is freed; otherwise
    // it could carry on with the slot's next user.
    ReleaseLoopedSample(p_sthing->SelfIndex, SMP_FIRE_LOOP);
    // Through the fires' own table, which also plays their looped sample.
    fire_hooks.play_dist_ssample(p_sthing, SMP_FIRE_OUT, 127, 64, 100, 0, 3);
    remove_sthing(p_sthing->SelfIndex);
    delete_snode(p_sthing);
}

// Hit reactions --------------------------------------------------------------

s32 mine_hit_by_bullet(Thing *p_mine, s32 damage)
{
    // A wreck takes no more damage, so a mine blows up only once.
    if (p_mine->State == TngSt_DESTROYED)
        return 0;
    // The return value on a kill is the health left before the hit, not the damage: 30 health hit
    // by 50 returns 30. A hit that the mine survives returns 0.
    s32 before = p_mine->Health;
    p_mine->Health -= (s16)damage;
    if (p_mine->Health > 0)
        return 0;
    play_dist_sample(p_mine, SMP_MINE_BANG, 127, 64, 100, 0, 3);
    bang_new4(p_mine->X, thing_fine_y(p_mine), p_mine->Z, 20);
    // The mine stays in the pool as a wreck. The flag lets process_things_bang() clear it away
    // later in a network game if it is of the subtype looked for there.
    p_mine->State = TngSt_DESTROYED;
    p_mine->Flag |= TngF_Destroyed;
    set_thing_frame(p_mine, FRAME_MINE_WRECK);
    return before;
}

s32 static_hit_by_bullet(SimpleThing *p_static, s32 damage)
{
    p_static->U.UEffect.StaticHealth -= (s16)damage;
    // Runs on each hit that leaves the health at 0 or less, not only on the first.
    if (p_static->U.UEffect.StaticHealth <= 0)
        set_static_on_fire(p_static);
    // The same value for every hit, whatever the damage or the health left.
    return 100;
}

// Dispatch ---------------------------------------------------------------------

void process_thing(Thing *p_thing, s16 tng_idx)
{
    (void)tng_idx;
    switch (p_thing->Type) {
    case TT_VEHICLE:
        process_vehicle(p_thing);
        break;
    case TT_PERSON:
    case TT_UNKN4:
        process_shield(p_thing);
        process_person(p_thing);
        // Copied after process_person(), so while the person is processed next turn the bit still
        // tells whether the trigger was set at the end of this one.
        if (p_thing->Flag & TngF_Trigger)
            p_thing->Flag2 |= TgF2_Unkn0400;
        else
            p_thing->Flag2 &= ~TgF2_Unkn0400;
        break;
    case TT_ROCKET:
        process_rocket(p_thing);
        break;
    case TT_BUILDING:
        process_building(p_thing);
        break;
    case TT_LASER11:
    case TT_LASER29:
    case TT_LASER38:
        process_laser(p_thing);
        break;
    case TT_LASER_GUIDED:
        process_laser_guided(p_thing);
        break;
    case TT_MINE:
        process_mine(p_thing);
        break;
    case TT_GRENADE:
        process_grenade(p_thing);
        break;
    case TT_LASER_ELEC:
        process_laser_elec(p_thing);
        break;
    case TT_RAZOR_WIRE:
        process_razor_wire(p_thing);
        break;
    case TT_AIR_STRIKE:
        process_air_strike(p_thing);
        break;
    case TT_UNKN35:
        process_unkn35(p_thing);
        break;
    default:
        break;
    }
}

void process_sthing(SimpleThing *p_sthing, s16 tng_idx)
{
    switch (p_sthing->Type) {
    case TT_STATIC:
        process_static(p_sthing);
        break;
    case TT_SPARK:
        process_spark(p_sthing);
        break;
    case TT_INTELLIG_DOOR:
        process_intelligent_door(p_sthing);
        break;
    case TT_SCALE_EFFECT:
        process_scale_effect(p_sthing, tng_idx);
        break;
    case TT_NUCLEAR_BOMB:
        process_nuclear_bomb(p_sthing, tng_idx);
        break;
    case TT_SMOKE_GENERTR:
        process_smoke_generator(p_sthing);
        break;
    case TT_DROPPED_ITEM:
        // Dropped mines are run as mines and do not age. Other items age only in network games,
        // where process_things_mines_explode() uses the age; weapon type 31 is left out and so
        // never grows old enough for it.
        if (p_sthing->SubType == 12 || p_sthing->SubType == 13)
            process_mine(p_sthing);
        else if (in_network_game && p_sthing->U.UEffect.WeaponType != 31)
            p_sthing->U.UEffect.Age++;
        break;
    case TT_CARRIED_ITEM:
        process_carried_item(p_sthing);
        break;
    case TT_ELECTR_STRAND:
        process_electric_strand(p_sthing);
        break;
    case TT_TIME_POD:
        process_time_pod(p_sthing);
        break;
    case TT_CANISTER:
        process_canister(p_sthing);
        break;
    case TT_STASIS_POD:
        process_stasis_pod(p_sthing);
        break;
    case TT_SOUL:
        process_soul(p_sthing);
        break;
    case TT_BANG:
        // A bang goes on while either of its two lists still has an entry; the first turn that
        // finds both empty ends it.
        if (p_sthing->U.UEffect.ShrapnelHead != 0 || p_sthing->U.UEffect.PhwoarHead != 0)
            process_bang(p_sthing);
        else
            finish_bang(p_sthing);
        break;
    case TT_FIRE:
        // Likewise, a fire burns as long as it has flames in its list.
        if (p_sthing->U.UEffect.FlameHead != 0)
            FIRE_process_flame(p_sthing);
        else
            FIRE_finish_flame(p_sthing);
        break;
    case TT_SFX:
        process_sfx(p_sthing);
        break;
    case TT_TEMP_LIGHT:
        process_temp_light(p_sthing);
        break;
    default:
        break;
    }
}

// One world turn ---------------------------------------------------------------

void process_things(void)
{
    // Runs one turn of the world: clean-ups in network games, lists and lights, then both pools.
    // The housekeeping up to the lights happens on every call, even when the things themselves
    // stand still.
    for (u32 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        // Only the low 16 bits are the thing's index; a value that names no thing in the pool is
        // skipped.
        s16 tng_idx = (s16)(players[plyr].ControlledThing[0] & 0xFFFF);
        Thing *p_thing = thing_in_pool(tng_idx);
        if (p_thing == nullptr)
            continue;
        if ((ingame.PlayersMask & (1u << plyr)) && (p_thing->Flag & TngF_Unkn1000) == 0)
            p_thing->Flag |= TngF_Unkn1000;
    }

    if (in_network_game) {
        if (ingame.DroppedItemsCount > 150) {
            // Between 2 and 33 items go at once. All peers must reach this draw on the same turns,
            // or their separate generators drift apart.
            u16 r = things_net_random();
            process_things_mines_explode((r & 31) + 2);
        }
        // Every 16th turn a weapon is added or, with more than 100 items about, an existing one is
        // improved instead.
        if ((net_game_play_flags & 0x10) && (gameturn & 15) == 0)
            process_things_unkn_sub2(login_control.TechLevel, (ingame.DroppedItemsCount > 100) ? 1 : 0);
        // The fuller the pool, the harder it is swept: above 900 things up to 16 go per turn,
        // above 700 one, and otherwise one on every 16th turn.
        if (things_used > 900)
            process_things_bang(16);
        else if (things_used > 700 || (gameturn & 15) == 0)
            process_things_bang(1);
    }

    if ((gameturn & 31) == 0) {
        for (s32 g = 0; g < 33; g++)
            group_actions[g].Attackers &= ~0x4000;
    }

    shield_frames_cycle();
    player_update_thermal(local_player_no);
    // After the clean-ups, so no removed thing is listed, and before the handlers, which may use
    // the lists. A thing made during the turn enters them next turn.
    build_same_type_headers();
    // Cleared before the walks below add to it, so it covers a single turn; a turn that returns
    // early leaves it at 0.
    ingame.TurnChecksum = 0;
    unkn_update_lights();
    unkn_full_update_lights();

    if (execute_commands == 0 || (ingame.Flags & GamF_ExplodeFaces) == 0)
        return;
    monitor_all_samples();
    // In a single-player game without packet recording, this flag lets things move on only one
    // turn in 16.
    if (!in_network_game && pktrec_mode == 0 && (ingame.Flags & GamF_Unkn0004) && (gameturn & 15) != 0)
        return;

    if (execute_commands) {
        for_each_used_thing([](s16 i) {
            Thing *p_thing = &things[i];
            // Taken before the thing is processed, and also for things that skip the turn.
            process_thing_checksum(p_thing, i);
            // The first test decides alone if it holds a thing back; the away timer is then not
            // counted down that turn.
            if (!process_thing_unkflag02000000(p_thing, i) && !process_thing_unkflag0002(p_thing))
                process_thing(p_thing, i);
            return true;
        });
    }
    // Asked again before each stage, so if a handler clears it during the first walk, the later
    // stages are skipped.
    if (execute_commands) {
        for_each_used_sthing([](s16 i) {
            SimpleThing *p_sthing = &sthings[i];
            process_sthing_checksum(p_sthing);
            process_sthing(p_sthing, i);
            return true;
        });
    }
    if (execute_commands)
        people_intel(0);
    // Comes last so that the bars show the route searches of the whole turn before they are reset.
    navi_onscreen_debug(1);
}
