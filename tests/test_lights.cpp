// Light commands, quick-light chains, temporary lights and the lighting of
// people.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "bang.h"
#include "effects.h"
#include "enginlght.h"
#include "nuclear.h"
#include "statics.h"
#include "lvfiles.h"
#include "object_pools.h"
#include "thing_world_fixture.h"

namespace {

// Fixture that backs the light arrays, commands and object pools with its own vectors, so tests
// can build small maps by hand. The helpers append a light, command, link or building at the
// matching next_ counter and return its index or a reference; they check no bounds, so a test must
// stay within the capacities given in SetUp. Tests then run the engine's update or apply calls and
// read the globals back, or compare two snapshots of the chains.
struct Lights : ThingWorld, ObjectPools {
    std::vector<QuickLight> qlights;
    std::vector<FullLight> flights;
    std::vector<LightCommand> cmds;

    void SetUp() override
    {
        ThingWorld::SetUp();
        give_objects({200, 2000, 2000, 2000, 4000, 10, 10});
        // A loaded map's arrays: the file's counts plus the spare records.
        set_capacity(4000, 20);
        give(cmds, game_light_commands, 50);
        // Slot 0 stays unused in these arrays, since index 0 means no link and ends a chain.
        next_quick_light = 1;
        next_full_light = 1;
        next_light_command = 1;
        next_unkn_full_light = 1;
        temp_lights_reset();
        ingame.Flags |= GamF_AdvLights;
        engn_xc = 32 * 256, engn_zc = 32 * 256;
        render_area_a = render_area_b = 30;
    }
    void TearDown() override
    {
        // The arrays live in this fixture's vectors and go away with it, so the globals must not
        // keep pointing at them.
        game_quick_lights = nullptr;
        game_full_lights = nullptr;
        game_light_commands = nullptr;
        ThingWorld::TearDown();
    }
    // Separate from SetUp so that a test can call it again with a smaller size, as
    // TemporaryLinksStayInTheLoadedArray does with 300 and 12.
    void set_capacity(u32 quick, u32 full)
    {
        give(qlights, game_quick_lights, quick, MemG_QUICK_LIGHTS);
        give(flights, game_full_lights, full, MemG_FULL_LIGHTS);
    }
    // Intensity and BaseIntensity start equal; a test that needs them apart overwrites one
    // afterwards. The returned index is the slot just filled.
    u16 add_light(s16 intensity, s16 x, s16 y, s16 z)
    {
        FullLight &l = game_full_lights[next_full_light];
        l = FullLight{};
        l.Intensity = l.BaseIntensity = intensity;
        l.X = x, l.Y = y, l.Z = z;
        return next_full_light++;
    }
    LightCommand &add_command(u8 kind, u8 flags, s16 light)
    {
        LightCommand &c = game_light_commands[next_light_command];
        c = LightCommand{};
        c.Kind = kind;
        c.Flags = flags;
        c.Light = light;
        // A positive light is made to point back at this command, replacing an earlier owner. A
        // test that wants two commands on one light must set Command back itself.
        if (light > 0)
            game_full_lights[light].Command = next_light_command;
        next_light_command++;
        return c;
    }
    // A link pushed on a cell's chain.
    u16 link_cell(s32 x, s32 z, u16 light, u16 ratio)
    {
        QuickLight &q = game_quick_lights[next_quick_light];
        // The old head becomes the new link's Next, so the chain is walked from the newest link to
        // the oldest. Calling this three times on an empty cell gives heads 1, 2, 3 and the walk
        // 3, 2, 1.
        q.Light = light, q.Ratio = ratio, q.Next = (u16)map_element(x, z)->QLightHead;
        map_element(x, z)->QLightHead = (s16)next_quick_light;
        return next_quick_light++;
    }
    // A building of one box object (6 quads, 8 points) at a tile.
    s16 add_building(s32 tx, s32 tz)
    {
        s16 b = make_thing(TT_BUILDING, 1, tx * 256 + 128, tz * 256 + 128);
        Object &o = game_objects[next_object];
        o = Object{};
        // The object sits at the centre of its tile: tile 31 gives 31 * 256 + 128 = 8064.
        o.MapX = (s16)(tx * 256 + 128), o.MapZ = (s16)(tz * 256 + 128), set_object_height_base(o, EighthHeight(0));
        o.ThingIndex = b;
        o.StartPoint = next_object_point;
        // Points 0 to 3 are the bottom ring and 4 to 7 the top ring in the same order, so point k
        // + 4 stands right above point k. The box is 200 wide and deep and 400 high.
        static const s16 corner[8][3] = {{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100},
            {-100, 400, -100}, {100, 400, -100}, {100, 400, 100}, {-100, 400, 100}};
        for (auto &c : corner) {
            ObjectPoint &p = game_object_points[next_object_point++];
            p = ObjectPoint{};
            p.X = c[0], p.Y = c[1], p.Z = c[2];
        }
        // Four walls, then the top, then the bottom, as offsets into corner. The rows of norms
        // follow the same order: quad 0 uses the points at z = -100 and has the normal pointing to
        // negative z.
        static const u16 quads[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7},
            {0, 1, 2, 3}};
        static const s32 norms[6][3] = {{0, 0, -256}, {256, 0, 0}, {0, 0, 256}, {-256, 0, 0}, {0, 256, 0},
            {0, -256, 0}};
        o.StartFace4 = next_object_face4;
        o.NumbFaces4 = 6;
        for (int f = 0; f < 6; f++) {
            ObjectFace4 &q = game_object_faces4[next_object_face4++];
            q = ObjectFace4{};
            // PointNo holds pool indices, not offsets, so the object's first point is added: with
            // StartPoint 9, offset 5 becomes point 14.
            for (int k = 0; k < 4; k++) q.PointNo[k] = (u16)(o.StartPoint + quads[f][k]);
            q.Object = next_object;
            Normal &n = game_normals[next_normal];
            n = Normal{norms[f][0], norms[f][1], norms[f][2], 0};
            q.FaceNormal = next_normal++;
        }
        // EndPoint is inclusive: eight points starting at 1 end at 8.
        o.EndPoint = (u16)(next_object_point - 1);
        // The object counter moves on only here because the faces above store next_object as their
        // owner while it still names this object.
        things[b].U.UObject.Object = (s16)next_object++;
        things[b].U.UObject.NumbObjects = 1;
        return b;
    }
    // Every chain head and link of the map and the faces, for comparing states.
    struct Snapshot {
        std::vector<s16> heads;
        std::vector<u16> face_heads;
        std::vector<std::vector<u16>> chains;
        u16 nql, nfl;
        bool operator==(const Snapshot &) const = default;
    };
    // Each link adds three values: its index, its light and its ratio. Two equal walks therefore
    // use the same slots in the same order, not just equal brightness. The size limit ends the
    // walk if a damaged chain loops back on itself.
    std::vector<u16> walk(u16 l) const
    {
        std::vector<u16> out;
        while (l != 0 && out.size() < 70000) {
            out.push_back(l);
            out.push_back(game_quick_lights[l].Light);
            out.push_back(game_quick_lights[l].Ratio);
            l = game_quick_lights[l].Next;
        }
        return out;
    }
    // Copies the contents of the chains rather than just their heads, so a link changed deep in a
    // chain makes two snapshots differ. The two counters are included, so slots that were not
    // given back show up as well.
    Snapshot snapshot() const
    {
        Snapshot s;
        for (u32 c = 0; c < MAP_TILES_COUNT; c++) {
            s.heads.push_back(game_my_big_map[c].QLightHead);
            s.chains.push_back(walk((u16)game_my_big_map[c].QLightHead));
        }
        for (u32 f = 1; f < next_object_face4; f++)
            for (u16 h : game_object_faces4[f].Light) {
                s.face_heads.push_back(h);
                s.chains.push_back(walk(h));
            }
        s.nql = next_quick_light;
        s.nfl = next_full_light;
        return s;
    }
};

// Flicker, ramp and blink: the light's value turn by turn, and whether the
// generator was drawn.
TEST_F(Lights, CommandsStepTheirLights)
{
    struct Row {
        const char *name;
        u8 kind, flags, on, off, c, d;
        s16 level;
        std::vector<s16> values;  // intensity after each turn (base 256)
        bool draws;
    };
    // Traced for the ramp: from level 180 it rises by ParamD to 190 and 200, falls by ParamC
    // through 170, 140, 110, 80 and 50, stops at 40 instead of 20, then rises to 50. Blink 1/2 is
    // lit for ParamD + 1 = 3 turns and dim for ParamC + 1 = 2. The rows that start in the off
    // phase switch to on in their first turn.
    const Row rows[] = {
        {"flicker 5/5: on 6 turns, off 1", LCmdK_FLICKER, LCmdF_OffPhase, 200, 10, 5, 5, 0,
            {200, 200, 200, 200, 200, 200, 10, 200}, false},
        {"ramp 10 up, 30 down, 40..200", LCmdK_RAMP, LCmdF_Rising, 200, 40, 30, 10, 180,
            {190, 200, 170, 140, 110, 80, 50, 40, 50}, false},
        {"blink off-time 0 never dims", LCmdK_BLINK, LCmdF_OffPhase, 200, 10, 0, 2, 0,
            {200, 200, 200, 200, 200, 200, 200}, false},
        {"blink 1/2", LCmdK_BLINK, LCmdF_OffPhase, 200, 10, 1, 2, 0, {200, 200, 200, 10, 10, 200}, false},
    };
    for (const Row &r : rows) {
        // Going back to slot 1 lets each row's light and command replace those of the row before.
        next_full_light = 1, next_light_command = 1;
        u16 l = add_light(256, 0, 0, 0);
        // 7 is in none of the expected lists, so a turn that fails to write the light is noticed.
        game_full_lights[l].Intensity = 7;
        LightCommand &c = add_command(r.kind, r.flags, (s16)l);
        c.OnValue = r.on, c.OffValue = r.off, c.ParamC = r.c, c.ParamD = r.d, c.Level = r.level;
        // A draw from the generator changes lqSeed, so comparing it afterwards tells whether the
        // command used a random number.
        const u32 seed = lqSeed;
        std::vector<s16> got;
        for (size_t t = 0; t < r.values.size(); t++) {
            ASM_unkn_update_lights();
            got.push_back(game_full_lights[l].Intensity);
        }
        EXPECT_EQ(got, r.values) << r.name;
        EXPECT_EQ(lqSeed != seed, r.draws) << r.name;
    }
}

// A light of an older map file: its first ten words carry over and the rest
// of the record is cleared; up to version 11 the base brightness is the
// light's brightness.
TEST(OldLights, RecordsOfOlderMapsTakeTheCurrentForm)
{
    struct Row {
        u32 fmtver;
        s16 base;
    };
    // The old record holds 300 in word 0 and 256 in word 1. Versions 0 and 11 must take the base
    // from word 0, versions 12 and 17 from word 1, which pins the switch between 11 and 12.
    const Row rows[] = {{0, 300}, {11, 300}, {12, 256}, {17, 256}};
    // Ten words, then the older record's own fields, which are not taken.
    const s16 old[14] = {300, 256, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 77, 77, 77, 77};
    for (const Row &r : rows) {
        FullLight l;
        // A non-zero fill makes bytes that the conversion leaves unwritten fail the checks below,
        // above all the clearing of Unkn20.
        std::memset(&l, 0xAB, sizeof(l));
        refresh_old_full_light_format(&l, old, r.fmtver);
        EXPECT_EQ(l.Intensity, 300) << r.fmtver;
        EXPECT_EQ(l.BaseIntensity, r.base) << r.fmtver;
        // Each word of the source carries its own position, so 1002 must arrive from word 2 and
        // 1009 from word 9, the last one taken.
        EXPECT_EQ(l.Command, 1002);
        EXPECT_EQ(l.NextLight, 1003);
        EXPECT_EQ(l.Z, 1006);
        EXPECT_EQ(l.TempWord[2], 1009);
        for (u8 b : l.Unkn20)
            EXPECT_EQ(b, 0) << r.fmtver;
    }
}

// With ParamC 20 and ParamD 4 the drawn on-time runs from 4 to 19: the lower bound is included and
// the upper one is not. The 3000 turns give enough draws for both ends to turn up; the set is
// sorted, so its first and last entries are the extremes.
TEST_F(Lights, FlickerDrawsItsOnTimeBetweenItsBounds)
{
    u16 l = add_light(256, 0, 0, 0);
    LightCommand &c = add_command(LCmdK_FLICKER, LCmdF_OnPhase, (s16)l);
    c.ParamC = 20, c.ParamD = 4, c.OnValue = 255, c.OffValue = 0;
    std::set<int> seen;
    for (int t = 0; t < 3000; t++) {
        ASM_unkn_update_lights();
        if (c.Flags & LCmdF_OnPhase)
            seen.insert(c.LastOnTime);
    }
    EXPECT_EQ(*seen.begin(), 4);
    EXPECT_EQ(*seen.rbegin(), 19);
}

// A command whose light another command owns still runs its person test and
// its forced-off bit; an area past the map edge changes nothing.
TEST_F(Lights, PersonAreaCommands)
{
    u16 l = add_light(256, 0, 0, 0);
    add_command(LCmdK_IDLE, 0, (s16)l);
    LightCommand &other = add_command(LCmdK_FLICKER, LCmdF_PersonArea | LCmdF_OnPhase, (s16)l);
    // Adding the second command made it the light's owner; this hands the light back to command 1,
    // the idle one.
    game_full_lights[l].Command = 1;
    other.AreaX0 = 10, other.AreaZ0 = 10, other.AreaX1 = 12, other.AreaZ1 = 12;
    // A timer of 1 makes the person test run in the next turn. Finding nobody, it forces the light
    // off and reloads the timer with 4.
    other.DetectTimer = 1;
    ASM_unkn_update_lights();
    EXPECT_TRUE(other.Flags & LCmdF_ForcedOff);
    EXPECT_EQ(other.DetectTimer, 4);
    EXPECT_EQ(game_full_lights[l].Intensity, 0);
    make_thing(TT_PERSON, 0, 11 * 256 + 10, 10 * 256 + 10);
    // The reloaded timer needs four turns to run out. The test then finds the person on tile 11,
    // 10, clears the forced-off bit and reloads with 20, a longer wait than after an empty search.
    for (int t = 0; t < 4; t++)
        ASM_unkn_update_lights();
    EXPECT_FALSE(other.Flags & LCmdF_ForcedOff);
    EXPECT_EQ(other.DetectTimer, 20);
    // The earlier forced-off turns left the light at 0, so it is lit again by hand to show that a
    // further turn leaves it alone.
    game_full_lights[l].Intensity = 256;
    ASM_unkn_update_lights();
    EXPECT_EQ(game_full_lights[l].Intensity, 256) << "no longer forced off";

    LightCommand &edge = add_command(LCmdK_IDLE, LCmdF_PersonArea, (s16)l);
    // Tiles end at 127, so an X1 of 130 reaches past the map. The timer still runs down to 0, but
    // it is not reloaded and the forced-off bit stays clear.
    edge.AreaX0 = 126, edge.AreaZ0 = 0, edge.AreaX1 = 130, edge.AreaZ1 = 2;
    edge.DetectTimer = 1;
    ASM_unkn_update_lights();
    EXPECT_EQ(edge.DetectTimer, 0);
    EXPECT_FALSE(edge.Flags & LCmdF_ForcedOff);
}

// Each link adds intensity 3 times ratio 2, which is 6. The 120 links would give 720, but the sum
// must stop at 606, the share of 101 links. An empty chain gives 0.
TEST_F(Lights, ChainSumStopsAfter101Links)
{
    u16 l = add_light(3, 0, 0, 0);
    for (int i = 0; i < 120; i++)
        link_cell(5, 5, l, 2);
    EXPECT_EQ(cummulate_shade_from_quick_lights((u16)map_element(5, 5)->QLightHead), 101 * 3 * 2);
    EXPECT_EQ(cummulate_shade_from_quick_lights(0), 0);
}

// The corner of tile 20 lies at 20 * 256 in both directions. One step of Alt is 8 height units, so
// in the last row Alt 20 puts the corner at 160, above the light at 40, and no link is made.
TEST_F(Lights, CellCornerLinks)
{
    struct Row {
        const char *name;
        s16 x, y, z, alt;
        bool linked;
    } rows[] = {
        {"1000 above the corner is too far", 20 * 256, 1000, 20 * 256, 0, false},
        {"at ground height beside it: a = 0", 20 * 256 + 100, 0, 20 * 256, 0, false},
        {"a little above and beside it", 20 * 256 + 100, 40, 20 * 256, 0, true},
        {"below the corner", 20 * 256 + 100, 40, 20 * 256, 20, false},
    };
    for (const Row &r : rows) {
        next_quick_light = 1, next_full_light = 1;
        // The head is cleared so that a non-zero one can only come from this row's call.
        map_element(20, 20)->QLightHead = 0;
        map_element(20, 20)->Alt = r.alt;
        u16 l = add_light(1000, r.x, r.y, r.z);
        quick_light_unkn_func_08(20, 20, r.x, EighthHeight(r.y), r.z, l);
        EXPECT_EQ(map_element(20, 20)->QLightHead != 0, r.linked) << r.name;
    }
}

TEST_F(Lights, TemporaryLightNearTheEdgeLeavesRowAndColumn0)
{
    quick_light_unkn_func_05(3 * 256 + 128, EighthHeight(20), 3 * 256 + 128, 2000);
    EXPECT_EQ(next_full_light, 2);
    EXPECT_GT(next_quick_light, 1);
    // One loop covers both edges: the first check runs along column 0 and the second along row 0.
    for (int i = 0; i < 128; i++) {
        EXPECT_EQ(map_element(0, i)->QLightHead, 0);
        EXPECT_EQ(map_element(i, 0)->QLightHead, 0);
    }
    EXPECT_NE(map_element(3, 3)->QLightHead, 0);
}

// Lights made and removed in the order the thing processing uses give back
// exactly the previous chains, even when a building has moved in between
// (its faces are no longer found in the cells its lights were made from).
TEST_F(Lights, TemporaryLightsRoundTrip)
{
    u16 l = add_light(300, 30 * 256, 10, 30 * 256);
    link_cell(30, 30, l, 40);
    link_cell(31, 30, l, 40);
    s16 b1 = add_building(31, 31);
    add_building(28, 33);
    game_object_faces4[1].Light[0] = link_cell(1, 1, l, 5);  // a level link on a face corner
    // link_cell pushed the link onto cell 1, 1 too; clearing that head leaves it reachable through
    // the face corner alone.
    map_element(1, 1)->QLightHead = 0;
    for (int moved = 0; moved < 2; moved++) {
        for (int k : {1, 4, 9}) {
            const Snapshot before = snapshot();
            next_unkn_full_light = 1;
            for (int i = 0; i < k; i++)
                apply_full_light((s16)(30 * 256 + 60 * i), EighthHeight(300), (s16)(31 * 256 + 20 * i), 3000, 0);
            ASSERT_EQ(next_unkn_full_light, k + 1);
            ASSERT_GT(next_quick_light, before.nql + 50) << "the lights reach cells and faces";
            bool face_lit = false;
            // Links that were there before have indices below before.nql, so a larger head must be
            // a temporary link placed on top.
            for (u32 f = 1; f < next_object_face4; f++)
                face_lit |= game_object_faces4[f].Light[0] > before.nql || game_object_faces4[f].Light[2] > before.nql;
            ASSERT_TRUE(face_lit);
            // The removal must still find the links on this building's faces, although a search of
            // the cells around the lights would now miss it.
            if (moved) {
                // The building walks off to another cell before the removal.
                move_mapwho(&things[b1], 60 * 256 << 8, 0, 60 * 256 << 8);
            }
            unkn_full_update_lights();
            EXPECT_TRUE(snapshot() == before) << "k " << k << " moved " << moved;
            // The building returns to the centre of tile 31, 31, so the next count of lights
            // starts from the same layout.
            if (moved)
                move_mapwho(&things[b1], (31 * 256 + 128) << 8, 0, (31 * 256 + 128) << 8);
        }
    }
}

// An explosion's light and a flame's light on raised ground stand above it
// in the lamps' height unit and light its floor and faces as they do on flat
// ground: the same links with the same ratios.
TEST_F(Lights, TemporaryLightsOnRaisedGroundLightAsOnFlatGround)
{
    struct Lit {
        s16 rise;  // the light's height above the ground, as a lamp's height is kept
        std::vector<std::pair<u32, u16>> links;  // cell and ratio
        size_t face_links = 0;
    };
    Object &house = game_objects[things[add_building(33, 32)].U.UObject.Object];
    // Runs one light at one ground level and returns what it lit. Heads, counters and the random
    // seed are put back first, so that two runs differ only in alt or in the kind of light.
    auto light_at = [&](bool flame, s16 alt) {
        for (MapElement &m : map)
            m.Alt = alt, m.QLightHead = 0;
        // The building's base is in eighths of an Alt step, hence the factor 8: Alt 64 gives 512.
        set_object_height_base(house, EighthHeight((s16)(8 * alt)));  // the building stands on the ground
        for (u32 f = 1; f < next_object_face4; f++)
            for (u16 &h : game_object_faces4[f].Light)
                h = 0;
        next_quick_light = 1, next_full_light = 1, next_unkn_full_light = 1;
        temp_lights_reset();
        lqSeed = LQ_SEED_INITIAL;
        const s32 x = (32 * 256 + 100) << 8, z = (32 * 256 + 40) << 8;
        const FineHeight ground = alt_at_point(x >> 8, z >> 8);
        if (flame) {
            SimpleThing *p = create_scale_effect(x >> 8, fine_to_alt(ground), z >> 8, 900, 15);
            EXPECT_NE(p, nullptr);
            // The ASSERT macros return without a value and cannot be used in a lambda that returns
            // a Lit, so a failed creation is reported above and left here with an empty result.
            if (p == nullptr)
                return Lit{};
            p->SubType = SubTT_SEFF_NAPALM;
            p->Flag |= TF_EFFECT_STOPPED;
            p->Timer1 = 10;
            ingame.NapalmFlamesCount = 20;
            process_napalm_flame(p, p->SelfIndex);
        } else {
            bang_init();
            // The explosion's sound hooks are replaced by stubs that return null, and the defaults
            // go back in right after bang_new4.
            bang_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
            bang_hooks.play_dist_ssample = [](void *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
            bang_hooks.create_sound_effect = [](s32, AltHeight, s32, u16, s32, s32) -> SimpleThing * { return nullptr; };
            bang_new4(x, ground, z, 20);
            bang_hooks = bang_hooks_default;
            // The explosion leaves its light as a thing of its own. Processing it here asks for
            // the full light, and removing it keeps it out of the next run.
            for_each_used_sthing([](s16 i) {
                if (sthings[i].Type == TT_TEMP_LIGHT) {
                    process_temp_light(&sthings[i]);
                    remove_sthing(i);
                }
                return true;
            });
        }
        Lit lit;
        EXPECT_EQ(next_unkn_full_light, 2) << "one light asked for";
        // The ground's height is taken off in the light's own unit, so the result can be compared
        // between levels.
        lit.rise = (s16)(unkn_full_lights[1].Y - 8 * alt);
        for (u32 c = 0; c < MAP_TILES_COUNT; c++)
            for (u16 l = (u16)game_my_big_map[c].QLightHead; l != 0; l = game_quick_lights[l].Next)
                lit.links.push_back({c, game_quick_lights[l].Ratio});
        for (u32 f = 1; f < next_object_face4; f++)
            for (u16 h : game_object_faces4[f].Light)
                for (u16 l = h; l != 0; l = game_quick_lights[l].Next)
                    lit.face_links++;
        // Must come after the links are counted, since it takes the temporary lights and their
        // links away again.
        unkn_full_update_lights();
        return lit;
    };
    for (bool flame : {false, true}) {
        SCOPED_TRACE(flame ? "a flame" : "an explosion");
        const Lit flat = light_at(flame, 0);
        EXPECT_EQ(flat.rise, 100);
        EXPECT_FALSE(flat.links.empty());
        EXPECT_GT(flat.face_links, 0u);
        for (s16 alt : {3, 64, 200}) {
            SCOPED_TRACE(alt);
            const Lit raised = light_at(flame, alt);
            EXPECT_EQ(raised.rise, flat.rise);
            EXPECT_EQ(raised.links, flat.links);
            EXPECT_EQ(raised.face_links, flat.face_links);
        }
    }
}

// Temporary links stay inside the loaded map's array, which holds only the
// file's links and 4000 spare ones, not the pool's 64000.
TEST_F(Lights, TemporaryLinksStayInTheLoadedArray)
{
    // Small enough that nine strong lights beside two buildings ask for more links than there is
    // room for.
    set_capacity(300, 12);
    add_building(31, 31);
    add_building(33, 29);
    for (int i = 0; i < 9; i++)
        apply_full_light((s16)(31 * 256 + 30 * i), EighthHeight(400), (s16)(31 * 256 + 10 * i), 30000, 0);
    // The array fills up to its last slot, 299, and no further. The removal must then still bring
    // both counters back to 1.
    EXPECT_EQ(next_quick_light, 300);
    EXPECT_LE(next_full_light, 12);
    unkn_full_update_lights();
    EXPECT_EQ(next_quick_light, 1);
    EXPECT_EQ(next_full_light, 1);
}

// The last argument is an id. Id 7 is accepted once and its repeat ignored, while 0 means no id
// and is accepted both times, so three lights are made and both counters stand at 4. In a network
// game the same call makes none.
TEST_F(Lights, NoTemporaryLightsInANetworkGameOrTwiceForOneId)
{
    apply_full_light(32 * 256, EighthHeight(100), 32 * 256, 2000, 7);
    apply_full_light(32 * 256 + 50, EighthHeight(100), 32 * 256, 2000, 7);
    apply_full_light(32 * 256 + 90, EighthHeight(100), 32 * 256, 2000, 0);
    apply_full_light(32 * 256 + 90, EighthHeight(100), 32 * 256, 2000, 0);
    EXPECT_EQ(next_unkn_full_light, 4);
    EXPECT_EQ(next_full_light, 4);
    unkn_full_update_lights();
    EXPECT_EQ(next_full_light, 1);
    EXPECT_EQ(next_quick_light, 1);
    in_network_game = 1;
    apply_full_light(32 * 256, EighthHeight(100), 32 * 256, 2000, 0);
    EXPECT_EQ(next_unkn_full_light, 1);
    EXPECT_EQ(next_full_light, 1);
    EXPECT_EQ(next_quick_light, 1);
}

// Chains whose links or lights lie beyond the loaded counts are cut at level
// start, with one line naming the map.
TEST_F(Lights, LevelStartCutsBrokenChains)
{
    u16 l = add_light(100, 0, 0, 0);
    // This is the first link on the cell and so the end of its chain; the next call puts another
    // in front of it. Breaking its Next must cut only what follows, so both links survive and walk
    // returns 2 * 3 = 6 values.
    u16 a = link_cell(40, 40, l, 10);
    link_cell(40, 40, l, 10);
    game_quick_lights[a].Next = 900;              // beyond next_quick_light
    u16 c = link_cell(41, 40, l, 10);
    game_quick_lights[c].Light = 5;               // beyond next_full_light
    map_element(42, 40)->QLightHead = 2000;       // a head beyond them
    // Heads are signed in the map cell, so a negative one has to be caught as well as one that is
    // too large.
    map_element(43, 40)->QLightHead = -3;
    game_object_faces4[next_object_face4++].Light[1] = 950;
    current_map = 7;
    ASM_map_lights_update();
    EXPECT_EQ(walk((u16)map_element(40, 40)->QLightHead).size(), 6u);
    EXPECT_EQ(game_quick_lights[a].Next, 0);
    EXPECT_EQ(map_element(41, 40)->QLightHead, 0);
    EXPECT_EQ(map_element(42, 40)->QLightHead, 0);
    EXPECT_EQ(map_element(43, 40)->QLightHead, 0);
    EXPECT_EQ(game_object_faces4[1].Light[1], 0);
    const std::string log = log_text();
    // The five cuts are the Next of 900, the light 5, the heads 2000 and -3, and the face head
    // 950. The second find below starts behind the first match and must come up empty, so the line
    // is written once.
    EXPECT_NE(log.find("map007.mad: 5 light chains cut"), std::string::npos) << log;
    EXPECT_EQ(log.find("light chains cut", log.find("light chains cut") + 1), std::string::npos);
    EXPECT_EQ(cummulate_shade_from_quick_lights((u16)map_element(41, 40)->QLightHead), 0);
}

TEST_F(Lights, EdgeFade)
{
    u16 l = add_light(100, 0, 0, 0);
    // Shade and link ratio fade by separate amounts. At x = 3 both keep 140/256, so 280 becomes
    // 153 and 100 becomes 54; at z = 123 the shade keeps 210/256, which is 229, while the ratio
    // drops to 0. Cell 60, 60 lies far inside and keeps both.
    struct Row {
        s32 x, z;
        s16 shade;
        u16 ratio;
    } rows[] = {{1, 60, 0, 0}, {3, 60, 280 * 140 / 256, 100 * 140 / 256}, {124, 60, 280 * 70 / 256, 0},
        {60, 60, 280, 100}, {60, 123, 280 * 210 / 256, 0}, {60, 2, 280 * 70 / 256, 0}};
    for (const Row &r : rows) {
        map_element(r.x, r.z)->Shade = 280;
        link_cell(r.x, r.z, l, 100);
    }
    ASM_map_lights_update();
    for (const Row &r : rows) {
        EXPECT_EQ(map_element(r.x, r.z)->Shade, r.shade) << r.x << "," << r.z;
        EXPECT_EQ(game_quick_lights[map_element(r.x, r.z)->QLightHead].Ratio, r.ratio) << r.x << "," << r.z;
    }
}

// A building face's corners near the map's edge keep 140/256 of their base
// shade, a dark (negative) one as a bright one, rounded down.
TEST_F(Lights, EdgeFadeScalesDarkAndBrightBaseShadesAlike)
{
    const s16 b = make_thing(TT_BUILDING, 1, 1000, 20000);
    const u16 obj = next_object++;
    game_objects[obj] = Object{};
    game_objects[obj].ThingIndex = b;
    game_objects[obj].MapX = 1000;   // 512 to 1536 from the west edge: the full fade
    game_objects[obj].MapZ = 20000;
    const u16 pt = next_object_point++;
    game_object_points[pt] = ObjectPoint{};
    ObjectFace4 &f = game_object_faces4[next_object_face4++];
    f = ObjectFace4{};
    f.Object = obj;
    const struct {
        // -100 * 140 / 256 is -54.69 and must become -55, and -1 must stay -1; a division that
        // rounds towards zero would give -54 and 0.
        s16 shade, faded;
    } corners[4] = {{-100, -55}, {280, 153}, {-1, -1}, {0, 0}};
    for (int k = 0; k < 4; k++) {
        // The four corners share one point and so one distance from the edge; just their shades
        // differ.
        f.PointNo[k] = pt;
        // PointNormal is unsigned but carries a signed shade here, so the value is cast on the way
        // in and back again in the check.
        f.PointNormal[k] = (u16)corners[k].shade;
    }
    ASM_map_lights_update();
    for (int k = 0; k < 4; k++)
        EXPECT_EQ((s16)f.PointNormal[k], corners[k].faded) << corners[k].shade;
}

TEST_F(Lights, AmbientUnderAPerson)
{
    map_element(10, 10)->Ambient = 0;
    map_element(11, 10)->Ambient = 100;
    map_element(10, 11)->Ambient = 200;
    map_element(11, 11)->Ambient = 40;
    s16 p = make_thing(TT_PERSON, 0, 10 * 256 + 64, 10 * 256 + 64);
    ASM_calc_lighting(&things[p]);
    // The person stands a quarter of a tile along each axis, so a quarter of each neighbour's
    // difference from the own cell is added: 0 + 100 / 4 + 200 / 4 = 75. The diagonal cell's 40
    // has no part in it; blending the four cells would give about 58.
    EXPECT_EQ(things[p].U.UPerson.Brightness, 0 + 25 + 50);
    // On the last column and row the edge cell stands in for the missing ones.
    map_element(127, 127)->Ambient = 77;
    s16 q = make_thing(TT_PERSON, 0, 127 * 256 + 200, 127 * 256 + 200);
    ASM_calc_lighting(&things[q]);
    EXPECT_EQ(things[q].U.UPerson.Brightness, 77);
}

// Strength is intensity times ratio: the weak light reaches 20000 and 25000 through its two links,
// the strong one 30000, although its ratio of 100 is the smallest. It is linked between the other
// two, so neither the first nor the last link is the right answer.
TEST_F(Lights, PersonTakesItsStrongestLight)
{
    u16 weak = add_light(100, 10 * 256, 0, 10 * 256);
    u16 strong = add_light(300, 12 * 256, 0, 10 * 256 + 128);
    link_cell(10, 10, weak, 200);
    link_cell(10, 10, strong, 100);
    link_cell(10, 10, weak, 250);
    s16 p = make_thing(TT_PERSON, 0, 10 * 256 + 128, 10 * 256 + 128);
    // A non-zero start value shows that the call itself writes the 0 checked below.
    things[p].U.UPerson.Unkn121[2] = 9;
    ASM_process_lighting_unkn1(&things[p]);
    // The light is 3072 - 2688 = 384 to the east and level in z. Distance and angle are stored in
    // eighths to fit a byte: 384 >> 3 is 48, and the angle has 4 added first so that it rounds to
    // the nearest step.
    const s32 dx = 12 * 256 - (10 * 256 + 128), dz = 0;
    EXPECT_EQ(things[p].U.UPerson.Unkn121[0], (u8)((arctan(dx, -dz) + 4) >> 3));
    EXPECT_EQ(things[p].U.UPerson.Unkn121[1], (u8)(LqSqrL((u32)(dx * dx)) >> 3));
    EXPECT_EQ(things[p].U.UPerson.Unkn121[2], 0);
}

} // namespace
