// What a level start builds beside the level file: trains and stations, the
// network players' groups and colours, the level 0 scene; and the check of
// the level's mounted-gun records.
#include "building_world_fixture.h"

#include <algorithm>
#include <set>

#include "fx_map.h"
#include "fx_primveh.h"
#include "object_pools.h"
#include "lvtrains.h"
#include "pathfind.h"
#include "search.h"

namespace {

// Adds to the building world the level's globals that these tests change: the misc records, the
// level definition and the train count.
class LevelSetup : public BuildingWorld {
protected:
    // game_level_miscs points into this vector, so TearDown drops the pointer before the fixture
    // and its storage go away.
    std::vector<LevelMisc> miscs = std::vector<LevelMisc>(LEVEL_MISCS_COUNT);

    void SetUp() override
    {
        BuildingWorld::SetUp();
        game_level_miscs = miscs.data();
        level_def = LevelDef{};
        ingame.TrainsCount = 0;
    }
    void TearDown() override
    {
        game_level_miscs = nullptr;
        BuildingWorld::TearDown();
    }

    // A free track end: second link 0, both station faces set.
    s16 free_track(s32 mx, s32 mz)
    {
        s16 t = make_building(SubTT_BLD_TRAIN_TRACK, mx, mz);
        set_thing_fine_y(&things[t], FineHeight(3 << 8));
        // Any two values other than 0 will do: they stand for the platform faces that func_74934
        // fills in for a real station.
        things[t].U.UObject.StationFace1 = 1;
        things[t].U.UObject.StationFace2 = 2;
        return t;
    }

    // Follows the links from the first carriage to the 0 that ends them. The limit of ten makes a
    // chain that loops fail the callers' size checks instead of hanging the test.
    std::vector<s16> carriages_of(s16 first) const
    {
        std::vector<s16> out;
        for (s16 c = first; c != 0 && out.size() < 10; c = next_carriage_of(&things[c]))
            out.push_back(c);
        return out;
    }

    // Only a train's first carriage has Owner 0; each later one has the carriage before it as
    // Owner. Filtering on that gives one entry for each train.
    std::vector<s16> trains() const
    {
        std::vector<s16> firsts;
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
            if (things[i].Type == TT_VEHICLE && things[i].SubType == VEH_SUBTYPE_TRAIN && things[i].Owner == 0)
                firsts.push_back(i);
        return firsts;
    }
};

TEST_F(LevelSetup, ThreeFreeTracksMakeThreeTrainsOfFourCarriages)
{
    s16 tracks[3] = {free_track(2000, 3000), free_track(6000, 3000), free_track(10000, 3000)};
    s16 taken = free_track(14000, 3000);
    // Two tracks that must get no train: this one is flagged as taken, and the next has a second
    // link, which makes it a middle piece and not an end.
    things[taken].Flag |= BldF_TrackTaken;
    s16 middle = free_track(18000, 3000);
    things[middle].U.UObject.ChainLinkB = tracks[0];
    create_train_for_each_track();
    EXPECT_EQ(ingame.TrainsCount, 3);
    std::vector<s16> firsts = trains();
    ASSERT_EQ(firsts.size(), 3u);
    std::set<s16> used_tracks;
    std::set<u16> mats;
    for (s16 f : firsts) {
        std::vector<s16> cars = carriages_of(f);
        ASSERT_EQ(cars.size(), 4u);
        s16 track = things[f].U.UVehicle.TNode;
        used_tracks.insert(track);
        for (int k = 0; k < 4; k++) {
            const Thing &c = things[cars[k]];
            // Owner links run backwards along the train, from each carriage to the one in front,
            // while carriages_of follows the links forwards.
            EXPECT_EQ(c.Owner, k == 0 ? 0 : cars[k - 1]);
            // Carriages stand 550 apart along Z, at 0, 550, 1100 and 1650 from the track, and
            // share its X. The shift by 8 drops the fraction of the position.
            EXPECT_EQ(c.Z >> 8, (things[track].Z >> 8) + 550 * k);
            EXPECT_EQ(c.X >> 8, things[track].X >> 8);
            EXPECT_EQ(thing_fine_y(&c).raw(), 3 * 32);
            EXPECT_EQ(c.Health, 30000);
            EXPECT_EQ(c.U.UVehicle.MaxHealth, 2000);
            EXPECT_EQ(c.U.UVehicle.TNode, track);
            EXPECT_EQ(c.State, 18);
            // Set off at full speed: the first turn keeps it.
            EXPECT_EQ(c.Speed, 1024);
            EXPECT_EQ(c.U.UVehicle.ReqdSpeed, 1024);
            ASSERT_GT(c.U.UVehicle.MatrixIndex, 0);
            EXPECT_EQ(local_mats[c.U.UVehicle.MatrixIndex].R[1][1], 0x4000);
            // Collected in a set to show that no two carriages share a matrix: three trains of
            // four need 12 different ones. Index 0 is not handed out, so the next free index ends
            // at 1 + 12 = 13.
            mats.insert(c.U.UVehicle.MatrixIndex);
        }
    }
    EXPECT_EQ(used_tracks, (std::set<s16>{tracks[0], tracks[1], tracks[2]}));
    EXPECT_EQ(mats.size(), 12u);
    EXPECT_EQ(next_local_mat, 13);
}

TEST_F(LevelSetup, ElevenTracksMakeTenTrainsAndMatricesAreNeverOverrun)
{
    for (int i = 0; i < 11; i++)
        free_track(1000 + 1000 * i, 2000);
    create_train_for_each_track();
    // One call makes at most ten trains. The tracks it served are then taken, so a second call
    // serves only the one left over.
    EXPECT_EQ(ingame.TrainsCount, 10);
    EXPECT_EQ(trains().size(), 10u);
    create_train_for_each_track(); // the eleventh track gets its train now
    EXPECT_EQ(ingame.TrainsCount, 11);

    // Two matrices left: two carriages, linked to each other only.
    init_things();
    // The count is reset by hand along with the things, so that the limit on trains cannot be what
    // stops the next call.
    ingame.TrainsCount = 0;
    next_local_mat = LOCAL_MATS_COUNT - 2;
    free_track(5000, 5000);
    create_train_for_each_track();
    // Equal to the count means full: the last two indexes were used and none beyond the array.
    EXPECT_EQ(next_local_mat, LOCAL_MATS_COUNT);
    std::vector<s16> firsts = trains();
    ASSERT_EQ(firsts.size(), 1u);
    std::vector<s16> cars = carriages_of(firsts[0]);
    // The walk stops after two carriages, so the second one links to nothing although the rest of
    // the train could not be made.
    EXPECT_EQ(cars.size(), 2u);
    EXPECT_TRUE(logged("carriage not made"));
}

// The sample's templates with the normals and textures their copies take;
// everything handed out is taken back at the end.
struct CarriageTemplates : ObjectPools {
    // Points the global pools at memory this object holds, so it has to exist before anything is
    // parsed or copied. The next-free indexes start at 1, which leaves 0 free to mean no entry.
    CarriageTemplates()
    {
        give_prims();
        give(normals, game_normals, 256);
        game_normals_limit = 256;
        give(face_tex, game_face_textures, 64);
        face_textures_limit = 64;
        give(textures, game_textures, 64, MemG_TEXTURES);
        game_textures_limit = 64;
        next_normal = next_face_texture = next_floor_texture = 1;
    }
    // Without this the globals would point at freed memory once the test body ends. Limits and
    // next indexes go back to 0 together with the pointers, so that no later test takes the pools
    // for usable.
    ~CarriageTemplates()
    {
        for (int row : {MemG_PRIM4_TEXTURES, MemG_PRIM_FACE_TEXTURES, MemG_PRIM_OBJECT_POINTS, MemG_PRIM_OBJECT_FACES3,
                 MemG_PRIM_OBJECT_FACES4, MemG_PRIM_OBJECTS, MemG_TEXTURES})
            mem_game[row].Buffer = nullptr, mem_game[row].N = 0;
        prim4_textures = nullptr, prim_face_textures = nullptr, prim_object_points = nullptr;
        prim_object_faces3 = nullptr, prim_object_faces4 = nullptr, prim_objects = nullptr;
        prim_object_faces3_limit = prim_object_faces4_limit = 0;
        next_prim_object = 0;
        game_normals = nullptr, game_face_textures = nullptr, game_textures = nullptr;
        game_normals_limit = face_textures_limit = game_textures_limit = 0;
        next_normal = next_face_texture = next_floor_texture = 0;
    }
};

TEST_F(LevelSetup, CarriageBodiesAreLitThroughTheirPointNormals)
{
    CarriageTemplates prims;
    FxPrimFile sample = fx_primveh_sample();
    FxBytes bytes = fx_primveh_bytes(sample);
    // The templates must be loaded before the trains are made, since each carriage takes its body
    // from them at that moment.
    ASSERT_EQ(primveh_parse(bytes, "qdata/primveh.obj"), 1);
    free_track(4000, 3000);
    create_train_for_each_track();
    std::vector<s16> firsts = trains();
    ASSERT_EQ(firsts.size(), 1u);
    std::vector<s16> cars = carriages_of(firsts[0]);
    ASSERT_EQ(cars.size(), 4u);
    for (s16 c : cars) {
        const u16 obj = (u16)things[c].U.UVehicle.Object;
        ASSERT_GT(obj, 0);
        const Object &o = objects[obj];
        ASSERT_EQ(o.NumbFaces4 + o.NumbFaces, 7);  // five quads and the roof's two triangles
        // One normal for each corner of the box, and every corner of every
        // face lit through one of them: a corner without one draws black.
        const u16 first = object_first_point_normal(o), end = object_end_point_normal(o);
        // EndPoint is included in the range while the normals' end is not, hence the + 1: points
        // 10 to 17 are eight, and end - first must be eight as well.
        EXPECT_EQ(end - first, o.EndPoint - o.StartPoint + 1) << "carriage " << c;
        // A normal counts only if it lies in this carriage's own range, so one borrowed from
        // another carriage or from the template fails too. Index 0 means no normal.
        auto lit = [&](u16 n) { return n >= first && n < end && n != 0; };
        for (s32 i = 0; i < o.NumbFaces4; i++)
            for (u16 n : faces4[o.StartFace4 + i].PointNormal)
                EXPECT_TRUE(lit(n)) << "carriage " << c << " quad " << i;
        for (s32 i = 0; i < o.NumbFaces; i++)
            for (u16 n : faces3[o.StartFace + i].PointNormal)
                EXPECT_TRUE(lit(n)) << "carriage " << c << " triangle " << i;
    }
}

TEST_F(LevelSetup, TrackEndsAreJoinedToTheirStationsPlatformFaces)
{
    // A station object with two platform quads (flag 4, kind 2) among others.
    u16 obj = make_object(4);
    // The start is taken before the loop advances next_object_face4, so the object owns exactly
    // the four quads written next.
    objects[obj].StartFace4 = next_object_face4;
    objects[obj].NumbFaces4 = 4;
    // Kind 2 stands at positions 1 and 3, so the platform faces expected below are StartFace4 + 1
    // and StartFace4 + 3.
    u8 kinds[4] = {0, 2, 1, 2};
    for (int k = 0; k < 4; k++) {
        faces4[next_object_face4] = ObjectFace4{};
        faces4[next_object_face4].Flags = FACE_FLAG_WALKABLE;
        faces4[next_object_face4].DrawMode = kinds[k];
        next_object_face4++;
    }
    s16 station = make_building(SubTT_BLD_TRAIN_STATION, 8000, 8000, obj);
    s16 end = make_building(SubTT_BLD_TRAIN_TRACK, 8600, 8000);
    s16 mid = make_building(SubTT_BLD_TRAIN_TRACK, 9200, 8000);
    // The end piece has only its first link set, while the middle piece has both. That difference
    // decides which one is joined to the station; the 77 is a marker that must survive.
    things[end].U.UObject.ChainLinkA = mid;
    things[mid].U.UObject.ChainLinkA = end;
    things[mid].U.UObject.ChainLinkB = end;
    things[mid].U.UObject.StationFace1 = 77;
    build_same_type_headers();
    func_74934();
    EXPECT_EQ(things[end].U.UObject.StationFace1, objects[obj].StartFace4 + 1);
    EXPECT_EQ(things[end].U.UObject.StationFace2, objects[obj].StartFace4 + 3);
    EXPECT_EQ(things[station].U.UObject.StationFace1, objects[obj].StartFace4 + 1);
    EXPECT_EQ(things[station].U.UObject.StationFace2, objects[obj].StartFace4 + 3);
    // The joining works both ways: the track end gets the station's faces, and the station
    // remembers the track end.
    EXPECT_EQ(things[station].GotoThingIndex, end);
    EXPECT_EQ(things[mid].U.UObject.StationFace1, 77); // not an end
    // The joined end now has what free_track sets by hand, so it gets a train; the middle piece
    // does not.
    create_train_for_each_track();
    EXPECT_EQ(ingame.TrainsCount, 1);
}

TEST_F(LevelSetup, PlayableGroupsPermutationFromASeed)
{
    lqSeed = 12345;
    randomize_playable_groups_order();
    // The seed after the call is compared with the seed after eight draws made by hand, which
    // shows how many draws the shuffle took.
    u32 after = lqSeed;
    std::vector<u8> first(level_def.PlayableGroups, level_def.PlayableGroups + 8);
    std::vector<u8> sorted = first;
    // Sorting back to 0 to 7 proves that each group appears exactly once.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<u8>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Eight draws, the first choosing slot 0 among all eight.
    lqSeed = 12345;
    u16 r0 = LqRandomAnyShort();
    for (int k = 1; k < 8; k++)
        LqRandomAnyShort();
    EXPECT_EQ(lqSeed, after);
    // For slot 0 all eight groups are still free and in order, so a draw of 21 would pick 21 % 8 =
    // group 5.
    EXPECT_EQ(first[0], r0 % 8);
    lqSeed = 12345;
    // The array is still shuffled from the first call. The same result shows that the order
    // depends on the seed alone and not on the earlier contents.
    randomize_playable_groups_order();
    EXPECT_EQ(std::vector<u8>(level_def.PlayableGroups, level_def.PlayableGroups + 8), first);
}

TEST_F(LevelSetup, NetworkColoursFollowTeams)
{
    // Makes the colours show their table index: 103 is entry 3.
    for (int i = 0; i < COLOUR_LOOKUP_LEN; i++)
        colour_lookup[i] = (u8)(100 + i);
    // Colours are handed out from entry 3 downwards. In the first row players 0 and 1 have team 0,
    // which means no team, so they take 103 and 102, while players 2 and 3 share team 1 and both
    // get 101. In the second row player 2 joins player 0's team and gets 103 again, which leaves
    // 101 for player 3.
    struct Row {
        u8 Mask;
        u8 Teams[8];
        u8 Colours[4];
    } rows[] = {
        {0x0F, {0, 0, 1, 1}, {103, 102, 101, 101}},
        {0x0F, {1, 0, 1, 2}, {103, 102, 103, 101}},
        {0x0B, {0, 0, 0, 3}, {103, 102, 0, 101}},  // player 2 not in the game
        {0x0F, {9, 9, 4, 4}, {103, 102, 101, 101}}, // teams beyond the table play alone
    };
    for (const Row &r : rows) {
        ingame.PlayersMask = r.Mask;
        std::copy(r.Teams, r.Teams + 8, net_player_teams);
        // Zeroed for each row so that a player who is not in the game shows 0 and not a colour
        // from the row before.
        std::fill(net_player_colours, net_player_colours + 8, 0);
        unkn_truce_groups();
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(net_player_colours[p], r.Colours[p]) << (int)r.Mask << " " << p;
    }
}

TEST_F(LevelSetup, AgentGroupsOfPlayersAndAbsentSlots)
{
    // Maps each player slot to the group of the same number, so group 1 belongs to slot 1.
    for (int i = 0; i < 8; i++)
        level_def.PlayableGroups[i] = (u8)i;
    auto person = [&](u8 group, s32 mx) {
        s16 p = make_thing(TT_PERSON, 1, mx, 1000);
        things[p].U.UPerson.Group = things[p].U.UPerson.EffectiveGroup = group;
        return p;
    };
    for (int k = 0; k < 4; k++)
        person(0, 1000 + 100 * k);
    // The mask below contains only player 0, so both of these belong to an absent slot. The plain
    // person must go; the one flagged as a player's agent must stay.
    s16 absent1 = person(1, 3000);
    s16 absent_agent = person(1, 3100);
    things[absent_agent].Flag |= TngF_PlayerAgent;
    ingame.PlayersMask = 0x01;
    unkn1_handle_agent_groups();
    EXPECT_EQ(playable_agents, 4);
    EXPECT_EQ(netgame_agent_pos_z[0], 1000);
    // A set, because the order in which the agents are found does not matter. A position stored
    // twice would leave it one short.
    std::set<s16> xs(netgame_agent_pos_x, netgame_agent_pos_x + 4);
    EXPECT_EQ(xs, (std::set<s16>{1000, 1100, 1200, 1300}));
    bool absent_still_used = false, agent_still_used = false;
    // Looks through the used list and not at the things themselves, as a freed entry may still
    // hold its old data. Returning true continues the walk.
    for_each_used_thing([&](s16 i) {
        absent_still_used |= (i == absent1);
        agent_still_used |= (i == absent_agent);
        return true;
    });
    EXPECT_FALSE(absent_still_used);
    EXPECT_TRUE(agent_still_used);
    EXPECT_TRUE(logged("Not enough agents discovered on level"));
}

TEST_F(LevelSetup, LevelZeroSceneOnlyAtAcceptedPoints)
{
    // No accepted point: every cell has a collision column.
    for (MapElement &c : map)
        c.ColumnHead = 1;
    simulated_level();
    EXPECT_EQ(things_used, 0);
    EXPECT_EQ(sthings_used, 0);
    // These are set even though the scene found no place for a person or an item.
    EXPECT_EQ(war_flags[30].Guardians[0], 6);
    EXPECT_EQ(war_flags[31].Guardians[0], 0);

    // The sample city: persons at the accepted grid points, items.
    FxMap m = fx_map_sample();
    std::copy(m.Cells.begin(), m.Cells.end(), map.begin());
    init_things();
    int accepted = 0;
    // The scene's grid is 14 by 14 points, from 2560 to 2560 + 2048 * 13 = 29184, which is every
    // eighth tile from 10 to 114. Counting the accepted points first gives the number of persons
    // to expect.
    for (int i = 0; i < 14; i++)
        for (int j = 0; j < 14; j++)
            accepted += is_this_a_nice_place_for_a_picnic((2560 + 2048 * i) << 8, (2560 + 2048 * j) << 8) ? 1 : 0;
    ASSERT_GT(accepted, 0);
    simulated_level();
    int persons = 0;
    for_each_used_thing([&](s16 i) {
        const Thing &t = things[i];
        if (t.Type == TT_PERSON) {
            persons++;
            EXPECT_EQ(((t.X >> 8) - 2560) % 2048, 0);
            EXPECT_EQ(((t.Z >> 8) - 2560) % 2048, 0);
        }
        return true;
    });
    EXPECT_EQ(persons, accepted);
    int items = 0;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing &s = sthings[i];
        EXPECT_EQ(s.Type, TT_DROPPED_ITEM);
        // Kinds 14 and 19 are left out when the items are laid.
        EXPECT_NE(s.U.UEffect.WeaponType, 14);
        EXPECT_NE(s.U.UEffect.WeaponType, 19);
        // Items stand at 2688 plus whole tiles of 256; 2688 is 10.5 * 256, the middle of tile 10.
        EXPECT_EQ(((s.X >> 8) - 2688) % 256, 0);
        items++;
        return true;
    });
    EXPECT_GT(items, 0);

    // Without accepted grid points the draws are the items' alone: each
    // try draws X, then Z.
    init_things();
    // Blocks exactly the tiles of the grid: 10, 18, 26 and so on all leave 2 when divided by 8. No
    // person can be placed, but items still find open tiles between them.
    for (int tz = 0; tz < 128; tz++)
        for (int tx = 0; tx < 128; tx++)
            map_element(tx, tz)->ColumnHead = (tx % 8 == 2 && tz % 8 == 2) ? 1 : 0;
    // Kept so that the loop below can replay the same draws.
    u32 seed = lqSeed;
    simulated_level();
    EXPECT_EQ(things_used, 0);
    lqSeed = seed;
    s32 x0 = -1, z0 = -1, kind0 = 0;
    for (int i = 0; i < 100 && x0 < 0; i++) {
        // X and Z are drawn in separate statements because the order of the draws decides the
        // point. The values run from 2688 to 99 * 256 + 2688 = 28032.
        s32 x = (LqRandomAnyShort() % 100) * 256 + 2688;
        s32 z = (LqRandomAnyShort() % 100) * 256 + 2688;
        // The kind follows the number of the try, not the number of items laid: try 0 gives 1, try
        // 25 gives 26 and try 26 gives 1 again. A refused try has already used up its two draws.
        if (is_this_a_nice_place_for_a_picnic(x << 8, z << 8) && i % 26 + 1 != 14 && i % 26 + 1 != 19)
            x0 = x, z0 = z, kind0 = i % 26 + 1;
    }
    ASSERT_GE(x0, 0);
    bool found = false;
    for_each_used_sthing([&](s16 i) {
        found |= (sthings[i].X >> 8) == x0 && (sthings[i].Z >> 8) == z0 && sthings[i].U.UEffect.WeaponType == kind0;
        return true;
    });
    EXPECT_TRUE(found);
}

TEST_F(LevelSetup, MiscRecordsValidatedAgainstTheGuns)
{
    s16 gun = make_building(SubTT_BLD_MGUN, 5000, 5000);
    (void)gun;
    auto rec = [](s16 x, s16 z, u16 group, u16 weapon, u8 type) {
        LevelMisc m{};
        m.X = x;
        m.Z = z;
        m.Group = group;
        m.Weapon = weapon;
        m.Type = type;
        return m;
    };
    // Records 0 and 4 are good. The others fail for one reason each: type 2, group 40, no gun
    // near, and weapon 0.
    miscs[0] = rec(5000, 5000, 3, 3, LvMsc_MGUN);
    miscs[1] = rec(5000, 5000, 3, 3, 2);
    miscs[2] = rec(5000, 5000, 40, 3, LvMsc_MGUN);
    miscs[3] = rec(20000, 20000, 3, 3, LvMsc_MGUN); // no gun within 20 tiles
    miscs[4] = rec(5100, 4900, 7, 1, LvMsc_MGUN);
    miscs[5] = rec(5100, 4900, 7, 0, LvMsc_MGUN);
    level_misc_validate();
    EXPECT_EQ(miscs[0].Group, 3);
    EXPECT_EQ(miscs[1].Group, 7);
    EXPECT_EQ(miscs[1].Type, LvMsc_MGUN);
    // The kept records have moved up to entries 0 and 1, and the places they left are emptied.
    for (int i = 2; i < LEVEL_MISCS_COUNT; i++)
        EXPECT_EQ(miscs[i].Type, LvMsc_NONE) << i;
    std::string log = log_text();
    // The log gives the entry at the time of removal. Once record 1 is gone, record 2 moves to
    // entry 1 and is removed under that number; record 4 then stays there, so record 5 goes as
    // entry 2.
    for (const char *line : {"entry 1 type 2, removed", "entry 1 type 1, removed", "entry 2 type 1, removed"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The update then gives the gun the first record's group and weapon.
    level_misc_update();
    // Both kept records lie within reach of this one gun. The values it ends with are entry 1's,
    // group 7 and weapon 1, and not entry 0's 3 and 3.
    EXPECT_EQ(things[gun].U.UObject.Group, 7);
    EXPECT_EQ(things[gun].U.UObject.MGunWeapon, 1);
}

// A gun's object may stand away from the gun itself: the record goes to the
// gun standing nearest its point, not to the gun whose object does, and the
// check of the records finds the guns the same way.
TEST_F(LevelSetup, MiscRecordGoesToTheGunStandingNearestItsPoint)
{
    // The objects are placed so that the two ways of measuring disagree. From the record at X
    // 5000, the guns are 0 and 1400 away, but their objects are 2000 and 100 away, so measuring by
    // object would choose the wrong gun.
    const u16 far_obj = make_object(4), near_obj = make_object(4);
    objects[far_obj].MapX = 7000, objects[far_obj].MapZ = 5000;
    objects[near_obj].MapX = 5100, objects[near_obj].MapZ = 5000;
    const s16 here = make_building(SubTT_BLD_MGUN, 5000, 5000, far_obj);
    const s16 away = make_building(SubTT_BLD_MGUN, 6400, 5000, near_obj);
    miscs[0].X = 5000, miscs[0].Z = 5000;
    miscs[0].Group = 7, miscs[0].Weapon = 3, miscs[0].Type = LvMsc_MGUN;
    // Markers: the update must leave these three globals as it found them.
    engn_xc = 100, engn_yc = 200, engn_zc = 300;
    level_misc_update();
    EXPECT_EQ(things[here].U.UObject.Group, 7);
    EXPECT_EQ(things[here].U.UObject.MGunWeapon, 3);
    EXPECT_EQ(things[away].U.UObject.Group, 0);
    EXPECT_EQ(things[away].U.UObject.MGunWeapon, 0);
    EXPECT_EQ(engn_xc, 100);
    EXPECT_EQ(engn_yc, 200);
    EXPECT_EQ(engn_zc, 300);
    // A gun standing beyond the 20 tiles searched, its object within them,
    // is neither given the record nor lets the check keep it.
    for (s16 gun : {here, away}) {
        delete_node(&things[gun]);
        remove_thing(gun);
    }
    // 25 tiles of 256 put the gun 6400 away, outside the 20 tiles, while its object is only 100
    // from the record.
    const s16 beyond = make_building(SubTT_BLD_MGUN, 5000 + 25 * 256, 5000, near_obj);
    // The record is still in miscs[0], as an update does not use it up. The update has to run
    // before the check, which removes the record and would leave nothing to try.
    level_misc_update();
    EXPECT_EQ(things[beyond].U.UObject.Group, 0);
    level_misc_validate();
    EXPECT_EQ(miscs[0].Type, LvMsc_NONE);
}

} // namespace
