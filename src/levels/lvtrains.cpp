// Trains and stations, the network players' set-up and the test scene of
// level 0: steps of the level start that build what the level file lacks.
#include "lvtrains.h"

#include <cstring>

#include "building.h"
#include "control.h"
#include "engine_records.h"
#include "enginprim.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "menus.h"
#include "pathfind.h"
#include "people.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"
#include "enginfacq.h"

// Fills in parts of a level by editing the shared things table. ASM_func_74934 ties track pieces
// to stations by setting their two station faces; create_train_for_each_track accepts only tracks
// with both faces, so the faces must be set first. For network play, the shuffled PlayableGroups
// decide which group each player slot gets, and ASM_unkn1_handle_agent_groups then turns those
// groups into players or clears out the groups of absent ones. The last part scatters people and
// items over free ground for the test scene.
u8 net_player_colours[8];
u8 net_player_teams[8];

namespace {

// The link to the next carriage of a train: the vehicle word at byte 106.
constexpr size_t CARRIAGE_NEXT_OFFSET = 106;

// Stores the low byte first, whatever the host's byte order or the field's alignment: 0x0123 goes
// in as 0x23, 0x01. next_carriage_of must read it the same way.
void set_next_carriage(Thing *p_carriage, s16 next)
{
    u8 *p = reinterpret_cast<u8 *>(p_carriage) + CARRIAGE_NEXT_OFFSET;
    p[0] = (u8)next;
    p[1] = (u8)((u16)next >> 8);
}

// One bit per player: a mask of 5 means players 0 and 2 are in.
TqBool player_in_game(int plyr) { return (ingame.PlayersMask >> plyr) & 1; }

} // namespace

s16 next_carriage_of(const Thing *p_carriage)
{
    const u8 *p = reinterpret_cast<const u8 *>(p_carriage) + CARRIAGE_NEXT_OFFSET;
    return (s16)(p[0] | (p[1] << 8));
}

// Trains -----------------------------------------------------------------------

s16 ASM_find_unused_train_track(void)
{
    s32 count = 0;
    s16 found = 0;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        if (p->Type != TT_BUILDING || p->SubType != SubTT_BLD_TRAIN_TRACK)
            return true;
        const TngUObject &u = p->U.UObject;
        if (u.ChainLinkB != 0 || (p->Flag & BldF_TrackTaken) || u.StationFace1 == 0 || u.StationFace2 == 0)
            return true;
        // The first TrainsCount suitable tracks are taken to have their train already. With
        // TrainsCount at 1, the first match is passed over and the second returned; 0 comes back
        // when none is left.
        count++;
        if (count > ingame.TrainsCount) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

s16 find_unused_train_track(void) { return ASM_find_unused_train_track(); }

// Takes x and z in whole map units and stores them shifted up by 8 bits. Returns 0 when no thing
// is free.
s16 create_unkn_building_subtp27(s32 x, s32 z, u16 object, Fine8Height y)
{
    s16 idx = get_new_thing();
    if (idx == 0)
        return 0;
    Thing *p = &things[idx];
    clear_thing_record(p);
    p->Type = TT_BUILDING;
    p->SubType = SubTT_BLD_STANDARD;
    p->SelfIndex = idx;
    p->X = x << 8;
    set_building_fine8_y(p, y);
    p->Z = z << 8;
    p->U.UObject.NumbObjects = 1;
    p->U.UObject.Object = (s16)object;
    // The object points back at its thing only if the index names a real entry; object 0 means
    // there is none.
    if (game_objects != nullptr && object != 0 && object < next_object && object < game_objects_limit)
        game_objects[object].ThingIndex = idx;
    p->MapwhoPrev = p->MapwhoNext = 0;
    add_node_thing(idx);
    return idx;
}

// Makes a plain building thing first and then rewrites it as a vehicle. Returns 0 without a free
// track, matrix or thing. The offsets are in map units from the track's position.
s16 ASM_create_train_carriage(s16 x_offset, s16 unused, s16 z_offset, u16 tpl)
{
    (void)unused;
    s16 track = find_unused_train_track();
    if (track == 0)
        return 0;
    // The matrix table is shared with the map's buildings and the level's
    // vehicles: a carriage that cannot have a matrix is not made.
    if (next_local_mat >= LOCAL_MATS_COUNT) {
        LqErrorLog("KRVN: %s: No room for more than %d rotation matrices; carriage not made\n", __func__,
            (int)LOCAL_MATS_COUNT);
        return 0;
    }
    const Thing *p_track = &things[track];
    s32 x = (p_track->X >> 8) + x_offset;
    s32 z = (p_track->Z >> 8) + z_offset;
    // The carriage stands at the track piece's map height, in the fine unit
    // every vehicle keeps.
    const EighthHeight track_y = thing_map_height(p_track);
    s16 track_self = p_track->SelfIndex;
    u16 obj = copy_prim_obj_to_game_object((s16)x, (s16)z, (s16)(prim_unknprop01 + tpl), AltHeight(0));
    // The body is lit through its point normals, as every vehicle's is; a
    // body without them is drawn black.
    if (obj != 0)
        unkn_object_shift_03(obj);
    s16 idx = create_unkn_building_subtp27(x, z, obj, Fine8Height());
    if (idx == 0)
        return 0;
    Thing *p = &things[idx];
    // UObject and UVehicle share this union, so the building's values are wiped before the
    // vehicle's are filled in; otherwise they would show through as vehicle fields.
    std::memset(&p->U, 0, sizeof(p->U));
    p->VX = p->VY = p->VZ = 0;
    p->X = x << 8;
    p->Z = z << 8;
    set_thing_fine_y(p, eighths_to_fine(track_y));
    p->Type = TT_VEHICLE;
    p->SubType = VEH_SUBTYPE_TRAIN;
    p->Radius = (s16)func_4225c(obj);
    p->U.UVehicle.MaxHealth = 2000;
    p->Health = 30000;
    p->U.UVehicle.Object = (s16)obj;
    p->U.UVehicle.ReqdSpeed = 1024;
    p->Speed = 1024;
    p->U.UVehicle.TNode = track_self;
    p->State = 18;
    // The matrix is taken last, so a failure to get a thing does not use one up.
    u16 m = next_local_mat++;
    matrix_identity_fill(&local_mats[m]);
    p->U.UVehicle.MatrixIndex = m;
    return idx;
}

s16 create_train_carriage(s16 x_offset, s16 unused, s16 z_offset, u16 tpl)
{
    return ASM_create_train_carriage(x_offset, unused, z_offset, tpl);
}

void create_train_for_each_track(void)
{
    for (int made = 0; made < TRAINS_PER_LEVEL_LIMIT; made++) {
        if (find_unused_train_track() == 0)
            break;
        s16 prev = 0;
        // Each carriage looks up its track anew, and all of them find the same one because
        // TrainsCount does not change inside this loop. The spacing alone sets them apart, along
        // z.
        for (int k = 0; k < TRAIN_CARRIAGES; k++) {
            u16 tpl = (k == 0) ? TRAIN_TEMPLATE_ENGINE : TRAIN_TEMPLATE_CARRIAGE;
            s16 c = create_train_carriage(0, 0, (s16)(TRAIN_CARRIAGE_SPACING * k), tpl);
            // After a failure prev stays as it was, so the next carriage links to the last one
            // made. The failed one's place stays empty, as k still moves on.
            if (c == 0)
                continue;
            // The chain runs both ways: Owner holds the carriage in front, 0 for the first one
            // made, and the word at byte 106 holds the one behind.
            things[c].Owner = prev;
            set_next_carriage(&things[c], 0);
            if (prev != 0)
                set_next_carriage(&things[prev], c);
            prev = c;
        }
        // Counts even if no carriage could be made, which moves the next pass on to the following
        // track.
        ingame.TrainsCount++;
    }
}

// Returns 1 only when a station and two of its faces are found. If the second face is missing,
// StationFace1 stays set, but the track is still passed over because find_unused_train_track wants
// both.
s32 train_related_func_01(s16 track)
{
    Thing *p_track = &things[track];
    s16 station = search_for_station((s16)(p_track->X >> 8), (s16)(p_track->Z >> 8));
    if (station <= 0)
        return 0;
    Thing *p_station = &things[station];
    u16 obj = (u16)p_station->U.UObject.Object;
    s16 f1 = search_object_for_qface(obj, 4, 2, 0);
    if (f1 == 0)
        return 0;
    p_track->U.UObject.StationFace1 = f1;
    p_station->U.UObject.StationFace1 = f1;
    // Passing the first face makes the search go on from there, so the second result is another
    // face.
    s16 f2 = search_object_for_qface(obj, 4, 2, (u16)f1);
    if (f2 == 0)
        return 0;
    p_track->U.UObject.StationFace2 = f2;
    p_station->U.UObject.StationFace2 = f2;
    p_station->GotoThingIndex = p_track->SelfIndex;
    return 1;
}

void ASM_func_74934(void)
{
    if (game_my_big_map == nullptr)
        return;
    for (s32 tx = 0; tx < MAP_TILE_WIDTH; tx++) {
        for (s32 tz = 0; tz < MAP_TILE_HEIGHT; tz++) {
            for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, 2500, [](s16 i) {
                if (i <= 0)
                    return true;
                Thing *p = &things[i];
                if (p->Type != TT_BUILDING || p->SubType != SubTT_BLD_TRAIN_TRACK || (p->Flag & BldF_TrackTaken))
                    return true;
                // Pieces linked on both sides keep their faces; only a piece with a free end is
                // matched to a station.
                if (p->U.UObject.ChainLinkA != 0 && p->U.UObject.ChainLinkB != 0)
                    return true;
                // Cleared first, so that faces from an earlier run do not survive a search that
                // fails.
                p->U.UObject.StationFace1 = 0;
                p->U.UObject.StationFace2 = 0;
                train_related_func_01(i);
                return true;
            });
        }
    }
}

void func_74934(void) { ASM_func_74934(); }

// Network level ------------------------------------------------------------------

void randomize_playable_groups_order(void)
{
    u8 list[PLAYABLE_GROUPS_COUNT];
    for (int i = 0; i < PLAYABLE_GROUPS_COUNT; i++)
        list[i] = (u8)i;
    u32 n = PLAYABLE_GROUPS_COUNT;
    // Each pass draws from the first n entries and swaps the drawn one out of reach, so no group
    // comes up twice. With {0, 1, 2} and r = 0, group 0 is taken, the list becomes {2, 1, 0} and n
    // drops to 2. On the last pass n is 1, so the modulus is never 0.
    for (int i = 0; i < PLAYABLE_GROUPS_COUNT; i++) {
        u32 r = LqRandomAnyShort() % n;
        level_def.PlayableGroups[i] = list[r];
        n--;
        u8 t = list[r];
        list[r] = list[n];
        list[n] = t;
    }
}

// Each player owns NET_AGENTS_PER_PLAYER consecutive slots, so player 2 starts at twice that
// number. If the group has too few people, this is logged and the remaining slots keep their old
// values.
void fill_netgame_agent_pos(u8 plyr, u8 group, s32 count)
{
    if (plyr >= PLAYERS_LIMIT)
        return;
    if (count > NET_AGENTS_PER_PLAYER)
        count = NET_AGENTS_PER_PLAYER;
    s32 n = 0;
    for_each_used_thing([&](s16 i) {
        if (n >= count)
            return false;
        const Thing *p = &things[i];
        if (p->Type != TT_PERSON || p->U.UPerson.Group != group)
            return true;
        netgame_agent_pos_x[plyr * NET_AGENTS_PER_PLAYER + n] = (u16)(p->X >> 8);
        netgame_agent_pos_z[plyr * NET_AGENTS_PER_PLAYER + n] = (u16)(p->Z >> 8);
        n++;
        return true;
    });
    if (n < count)
        LqErrorLog("KRVN: %s: Not enough agents discovered on level\n", __func__);
}

void ASM_unkn1_handle_agent_groups(void)
{
    // Positions are noted for all players before the second loop, which removes people from the
    // level.
    for (int plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
        fill_netgame_agent_pos((u8)plyr, level_def.PlayableGroups[plyr], NET_AGENTS_PER_PLAYER);
    for (int plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        u8 group = level_def.PlayableGroups[plyr];
        if (player_in_game(plyr)) {
            playable_agents = NET_AGENTS_PER_PLAYER;
            make_group_into_players(group, (u8)plyr, NET_AGENTS_PER_PLAYER, group_factions[plyr]);
            continue;
        }
        for_each_used_thing([&](s16 i) {
            Thing *p = &things[i];
            // In the group of an absent player, people for whom is_agent holds are left in place.
            if (p->Type == TT_PERSON && p->U.UPerson.Group == group && !is_agent(p)) {
                remove_thing(i);
                delete_node(p);
            }
            return true;
        });
    }
    if (net_game_play_flags & 0x10)
        for (int k = 0; k < 45; k++)
            process_things_unkn_sub2(login_control.TechLevel, 0);
}

void unkn1_handle_agent_groups(void) { ASM_unkn1_handle_agent_groups(); }

// Teammates share the colour given to their first member, and team 0 means no team. With teams 1,
// 0, 1 and all three in game, player 0 gets the entry for 3, player 1 the entry for 2, and player
// 2 repeats player 0's. Absent players keep the colour they had.
void net_player_colors_reassign(void)
{
    static constexpr u8 colour_order[8] = {3, 2, 1, 7, 6, 5, 9, 0};
    u8 team_colour[NET_TEAMS_COUNT] = {};
    TqBool team_has[NET_TEAMS_COUNT] = {};
    int next = 0;
    for (int plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!player_in_game(plyr))
            continue;
        u8 team = net_player_teams[plyr];
        // A team number beyond the table plays as no team.
        if (team >= NET_TEAMS_COUNT)
            team = 0;
        if (team != 0 && team_has[team]) {
            net_player_colours[plyr] = team_colour[team];
            continue;
        }
        u8 colour = colour_lookup[colour_order[next & 7]];
        next++;
        net_player_colours[plyr] = colour;
        if (team != 0) {
            team_colour[team] = colour;
            team_has[team] = true;
        }
    }
}

void unkn_truce_groups(void)
{
    unkn_truce_groups_sub1();
    net_player_colors_reassign();
}

// Level 0 ----------------------------------------------------------------------------

void ASM_simulated_level(void)
{
    for (int g = 0; g < SIMULATED_GROUPS; g++) {
        war_flags[g].KillOnSight = 0;
        war_flags[g].Guardians[0] = 6;
        war_flags[g].Guardians[1] = 0;
    }
    for (int i = 0; i < 14; i++) {
        for (int j = 0; j < 14; j++) {
            // The grid runs from 2560 to 29184 on both axes. The place test wants positions
            // shifted up by 8 bits, func_756e4 the plain ones.
            s32 x = 2560 + 2048 * i, z = 2560 + 2048 * j;
            if (is_this_a_nice_place_for_a_picnic(x << 8, z << 8))
                func_756e4(x, z);
        }
    }
    for (int i = 0; i < SIMULATED_ITEM_TRIES; i++) {
        // Gives 2688 to 28032 in steps of 256, each 128 past a multiple of 256.
        s32 x = (LqRandomAnyShort() % 100) * 256 + 2688;
        s32 z = (LqRandomAnyShort() % 100) * 256 + 2688;
        const AltHeight y = fine_to_alt(alt_at_point((s16)x, (s16)z));
        if (!is_this_a_nice_place_for_a_picnic(x << 8, z << 8))
            continue;
        // Cycles through 1 to 26: try 25 gives 26 and try 26 gives 1 again. Tries on bad ground or
        // with a skipped kind are not repeated, so fewer items than tries appear.
        u16 kind = (u16)(i % 26 + 1);
        if (kind == 14 || kind == 19)
            continue;
        SimpleThing *p_item = create_item(x, y, z, FRAME_DROPPED_ITEM, kind);
        // The null test comes first, as the lines below write to the item; they apply to kinds 12
        // and 13 alone.
        if (p_item == nullptr || (kind != 12 && kind != 13))
            continue;
        p_item->U.UEffect.W6 = 0;
        p_item->Timer1 = 999;
        p_item->StartTimer1 = 999;
        p_item->SubType = (kind == 12) ? 7 : 3;
        p_item->Radius = 50;
    }
}

void simulated_level(void) { ASM_simulated_level(); }
