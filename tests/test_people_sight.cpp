// People see: line of sight, the target search spread over the turns, the
// automatic target of controlled agents, target priorities and the
// nearest-person searches.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "building.h"
#include "collision.h"
#include "fx_map.h"
#include "options.h"
#include "people_persuade.h"
#include "people_sight.h"
#include "pepgroup.h"

namespace {

// Fixture for the sight and target searches, laid over WeaponWorld. The code under test keeps its
// state in globals (the persuaded list, the search rotation, the debug display hooks), so SetUp
// and TearDown put that state back and the tests can run in any order.
class PeopleSight : public WeaponWorld {
protected:
    void SetUp() override
    {
        WeaponWorld::SetUp();
        // A non-zero argument sets the search rotation back to the first person instead of running
        // a turn's searches; RotationVisitsFifteenPersonsATurn checks this. Without it a test
        // would start where the one before had stopped.
        people_intel(1);
        playable_agents = 4;
        ingame.PlayersMask = 1;
        level_def = LevelDef{};
        // The persuaded list is global and is also filled by hand in NearestSearches, so it is
        // emptied both here and in TearDown.
        reset_persuaded_list();
        for (auto &g : group_actions)
            g = GroupAction{};
    }
    void TearDown() override
    {
        reset_persuaded_list();
        // CollisionDebugDisplayDrawsTheSightSteps swaps these in. Restoring them here rather than
        // in the test also covers a test that stops at a failed ASSERT.
        debug_hud_collision = 0;
        col_debug_draw = col_debug_draw_default;
        WeaponWorld::TearDown();
    }

    // A person of a group at a map point, facing +X, holding an uzi.
    Thing *member(u8 group, s32 mx, s32 mz, u8 weapon = WEP_UZI)
    {
        Thing *p = person(mx, mz, weapon);
        // Both groups start out equal. Persuasion and insanity later change EffectiveGroup alone,
        // and several tests depend on the two then differing.
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
        return p;
    }

    // The persons list in its order.
    static std::vector<s16> persons_in_list()
    {
        std::vector<s16> out;
        // The list is threaded through SameTypeNext and is current once build_same_type_headers
        // has run. An index of 0 or below ends it, and the bound of 100 keeps a looped list from
        // hanging the test.
        for (s16 i = same_type_head[STH_PEOPLE]; i > 0 && out.size() < 100; i = things[i].SameTypeNext)
            out.push_back(i);
        return out;
    }
};

// Each row builds its own viewer and target and compares the returned distance, which is rounded
// down: 588 and 494 aside give 767.97, so 767. Height weighs eight times as much as ground
// distance: 60 along and 10 up count as 60 and 80, so 100. The row with one region shows that
// viewer and target in the same non-zero region see each other in spite of the wall.
TEST_F(PeopleSight, SightTable)
{
    struct Case {
        const char *what;
        s32 dx, dz, dy;  // target from the viewer, map units
        u16 flags;
        bool wall;       // a wall across the line, 1.5 tiles ahead
        u8 region;       // region byte of the cells around both
        s32 seen;        // the distance, 0 not seen
    };
    const Case cases[] = {
        {"three tiles ahead", 768, 0, 0, 0, false, 0, 768},
        {"40 degrees aside", 588, 494, 0, 0, false, 0, 0},
        {"40 degrees aside, all round", 588, 494, 0, SIGHT_ALL_ROUND, false, 0, 767},
        {"behind", -768, 0, 0, 0, false, 0, 0},
        {"higher: 60 on the ground and 10 up", 60, 0, 10, 0, false, 0, 100},
        {"a wall between", 768, 0, 0, 0, true, 0, 0},
        {"a wall between, one region", 768, 0, 0, 0, true, 5, 768},
        {"beyond the limit", 2100, 0, 0, 0, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        // Takes the wall vectors and region bytes of the row before off the map, so that a row
        // sees just what it lays out itself.
        for (auto &m : map)
            m.Flags = 0, m.ColHead = 0;
        // A ColHead of 0 means a cell without vectors, so both tables are filled again from index
        // 1.
        next_col_vect = next_vects_list = 1;
        Thing *v = person(4000 + 128, 4000 + 128);
        Thing *t = person(4000 + 128 + c.dx, 4000 + 128 + c.dz);
        // Heights are set in fine units, 256 to a map unit, hence the shift.
        set_thing_fine_y(t, FineHeight(c.dy << 8));
        if (c.wall)
            wall_of_building(16, 16, 100);  // x 4224, between 4128 and 4896
        if (c.region != 0)
            for (s32 tx = 14; tx <= 20; tx++)
                for (s32 tz = 14; tz <= 20; tz++)
                    map_element(tx, tz)->Flags = c.region;
        // The limit is passed as a squared distance: 2000 * 2000 lets the 768 rows through and
        // stops the one at 2100.
        EXPECT_EQ(can_i_see_thing(v, t, (s64)2000 * 2000, c.flags), c.seen);
    }
}

// A protector or follower shooting along at the building its leader was
// ordered to destroy looks at it: on raised ground a building is seen at
// the distance a person on the same ground is.
TEST_F(PeopleSight, ABuildingOnRaisedGroundIsSeenAsAPersonThere)
{
    // Four combinations, flat and raised ground with a person or a building as the target, have to
    // give the same 768. If the two kinds of target took their height from different bases, the
    // raised rows would differ, because height weighs heavily in the distance.
    for (const s16 alt : {0, 64}) {
        for (const bool building : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " person"));
            init_things();
            for (auto &m : map)
                m.Flags = 0, m.ColHead = 0;
            raise_ground(alt);
            Thing *v = person(4000 + 128, 4000 + 128);
            set_thing_fine_y(v, alt_to_fine(AltHeight(alt)));
            s16 t = 0;
            if (building) {
                t = building_on_ground(1, 4000 + 128 + 768, 4000 + 128, alt);
            } else {
                Thing *p = person(4000 + 128 + 768, 4000 + 128);
                // The person is lifted by the same amount as the viewer, so no height difference
                // enters the distance.
                set_thing_fine_y(p, alt_to_fine(AltHeight(alt)));
                t = p->SelfIndex;
            }
            EXPECT_EQ(can_i_see_thing(v, &things[t], (s64)2000 * 2000, 0), 768);
        }
    }
}

// The sample's pond is drawn as wobbling water; that is no region of sight:
// a wall between two people standing in it hides them from each other.
TEST_F(PeopleSight, AWallHidesPeopleOnTheSamplePond)
{
    const FxMap m = fx_map_sample();
    std::copy(m.Cells.begin(), m.Cells.end(), map.begin());
    // The copied cells bring list heads that index tables of things, vectors and columns which
    // this test does not fill. Left in place, a walk over a cell would follow them into unrelated
    // entries.
    for (MapElement &c : map)
        c.ColHead = c.MapwhoHead = 0, c.ColumnHead = 0;
    next_col_vect = next_vects_list = 1;
    // The middle of the pond's second row. Both people stand in tile centres of that row, three
    // tiles apart, which makes the 768 expected below.
    const s32 z = (FX_MAP_POND_Z1 + 1) * 256 + 128;
    Thing *v = person(FX_MAP_POND_X1 * 256 + 128, z);
    Thing *t = person((FX_MAP_POND_X2 - 1) * 256 + 128, z);
    EXPECT_EQ(can_i_see_thing(v, t, (s64)2000 * 2000, 0), 768) << "in the open";
    // The wall goes up after the check in the open, with neither person moved, so the change from
    // 768 to 0 is due to the wall alone.
    wall_of_building(FX_MAP_POND_X1 + 1, FX_MAP_POND_Z1 + 1, 100);
    EXPECT_EQ(can_i_see_thing(v, t, (s64)2000 * 2000, 0), 0) << "a wall between";
}

// The viewer starts at angle 2, facing +X, with the target a quarter turn aside toward +Z. Both
// flag values see it, but just the plain SIGHT_ALL_ROUND also writes the new facing into the
// viewer. The call with 0x3 has to come first, since the other one leaves the viewer turned.
TEST_F(PeopleSight, AllRoundSightTurnsTheViewerOnlyWithFlagsExactlyOne)
{
    Thing *v = person(4000, 4000);
    Thing *t = person(4000, 4000 + 700);  // straight toward +Z: facing 0
    EXPECT_NE(can_i_see_thing(v, t, (s64)2000 * 2000, 0x3), 0);
    EXPECT_EQ(v->U.UPerson.Angle, 2) << "flags other than 1 do not turn";
    EXPECT_NE(can_i_see_thing(v, t, (s64)2000 * 2000, SIGHT_ALL_ROUND), 0);
    EXPECT_EQ(v->U.UPerson.Angle, 0);
}

TEST_F(PeopleSight, QuietAndAwayTargetsAreNotSeen)
{
    Thing *v = person(4000, 4000);
    Thing *t = person(4300, 4000);
    t->Flag2 |= PF2_QUIET;
    EXPECT_EQ(can_i_see_thing(v, t, (s64)2000 * 2000, 1), 0);
    // A plain assignment, not an OR: it drops PF2_QUIET, so the second flag is tested by itself.
    t->Flag2 = TgF2_Unkn0002;
    EXPECT_EQ(can_i_see_thing(v, t, (s64)2000 * 2000, 1), 0);
}

// The result has three kinds of value: the distance when seen, -1 when a wall of another building
// is in the way, and 0 when out of range. A caller that tests for non-zero would take a blocked
// view for a seen one.
TEST_F(PeopleSight, BuildingSightNamesItsOwnWallOrABlock)
{
    Thing *v = person(4000, 4128);
    const s16 b = wall_of_building(17, 16, 100);   // x 4480
    // The building's own position is moved behind its wall: the wall stands at x 4480 and the
    // building at 4700, so the line to it must cross that wall. 4700 - 4000 is the 700 expected.
    things[b].X = 4700 << 8, things[b].Z = 4128 << 8;
    EXPECT_EQ(can_i_see_building(v, &things[b], (s64)2000 * 2000, 0), 700) << "its own wall: seen";
    const s16 other = wall_of_building(16, 16, 100); // x 4224, in front
    (void)other;
    EXPECT_EQ(can_i_see_building(v, &things[b], (s64)2000 * 2000, 0), -1) << "another building's wall";
    // The other building's wall still stands in front, yet the answer is 0 and not -1: range
    // decides ahead of the walls.
    EXPECT_EQ(can_i_see_building(v, &things[b], (s64)500 * 500, 0), 0) << "out of range";
}

// Each row gives group 1 one relation toward group 2 and checks whether the search picks up the
// single enemy. Relations are bit masks with one bit per group, so 1u << 2 stands for group 2.
// Weapon n is bit n - 1 of the carried mask. The row with the enemy behind is still found: this
// search does not depend on where the searcher faces.
TEST_F(PeopleSight, GroupSearchFindsEnemiesByTheirRelations)
{
    struct Case {
        const char *what;
        u32 kos, kwo, karm;
        u8 enemy_weapon_out;  // the enemy's weapon in hand
        u32 enemy_carries;
        bool insane;
        bool behind;          // the enemy stands behind the searcher
        bool found;
    };
    const Case cases[] = {
        {"kill on sight", 1u << 2, 0, 0, 0, 0, false, false, true},
        {"no relation", 0, 0, 0, 0, 0, false, false, false},
        {"weapon out", 0, 1u << 2, 0, WEP_UZI, 1u, false, false, true},
        {"weapon out, none in hand", 0, 1u << 2, 0, 0, 1u, false, false, false},
        {"armed", 0, 0, 1u << 2, 0, 1u, false, false, true},
        {"armed with the always-held kind only", 0, 0, 1u << 2, 0, 1u << (WEP_ALWAYS_HELD - 1), false, false, false},
        {"kill on sight, behind", 1u << 2, 0, 0, 0, 0, false, true, true},
        {"insane: all hostile, all round", 0, 0, 0, 0, 0, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        // A search can itself rewrite war_flags, as TruceRewritesTheRelationsForGood shows, so a
        // row starts from blank relations.
        for (auto &g : war_flags)
            g = WarFlag{};
        war_flags[1] = WarFlag{c.kos, c.kwo, c.karm, 0, {}, {}};
        Thing *s = member(1, 4000, 4000);
        Thing *e = member(2, c.behind ? 3400 : 4600, 4000, c.enemy_weapon_out);
        // Set apart from the weapon in hand, so that a row can have an enemy who carries a weapon
        // but has none out.
        e->U.UPerson.WeaponsCarried = c.enemy_carries;
        // Insanity is kept in two places, the 0x80 bit of EffectiveGroup and PF2_INSANE; the row
        // sets both.
        if (c.insane)
            s->U.UPerson.EffectiveGroup |= 0x80, s->Flag2 |= PF2_INSANE;
        // Rebuilt after the last person is made, so that both are on the persons list when the
        // search runs.
        build_same_type_headers();
        EXPECT_EQ(find_target_from_group(s), c.found);
        EXPECT_EQ(s->U.UPerson.Target2, c.found ? e->SelfIndex : 0);
    }
}

// Group 1 has a truce with group 2 and would kill groups 2 and 3 on sight. The search clears the
// truce's bit from the three kill masks in war_flags itself, so KillOnSight goes from 12 to 8 and
// stays so for later searches. The Truce mask is left as it was.
TEST_F(PeopleSight, TruceRewritesTheRelationsForGood)
{
    war_flags[1] = WarFlag{1u << 2 | 1u << 3, 1u << 2, 1u << 2, 1u << 2, {}, {}};
    Thing *s = member(1, 4000, 4000);
    Thing *e = member(2, 4600, 4000);
    (void)e;
    build_same_type_headers();
    EXPECT_FALSE(find_target_from_group(s));
    EXPECT_EQ(war_flags[1].KillOnSight, 1u << 3) << "only the truce's group went";
    EXPECT_EQ(war_flags[1].KillIfWeaponOut, 0u);
    EXPECT_EQ(war_flags[1].KillIfArmed, 0u);
    EXPECT_EQ(war_flags[1].Truce, 1u << 2);
}

// With two agents in reach the guard does not take the nearer one: its own index plus the turn
// chooses. A guard with an odd index takes a1 on turn 0 and a0 on turn 1, and a neighbour with an
// even index does the reverse, so guards spread their fire.
TEST_F(PeopleSight, GuardsPickAPlayerAgentBySelfIndexAndTurn)
{
    level_def.PlayableGroups[0] = 0;
    war_flags[11].KillOnSight = 1u;
    Thing *g = member(11, 4000, 4000);
    Thing *a0 = member(0, 4500, 4000);
    Thing *a1 = member(0, 4600, 4000);
    make_agent(a0, 0, 0);
    make_agent(a1, 0, 1);
    build_same_type_headers();
    for (u32 turn = 0; turn < 4; turn++) {
        gameturn = turn;
        // Target2 and the attack counter are cleared so that each turn's pick and its single count
        // are seen afresh.
        g->U.UPerson.Target2 = 0;
        ingame.AgentsAttacked = 0;
        ASSERT_TRUE(find_target_from_group(g));
        const s16 want = ((g->SelfIndex + turn) % 2 == 0) ? a0->SelfIndex : a1->SelfIndex;
        EXPECT_EQ(g->U.UPerson.Target2, want);
        EXPECT_EQ(ingame.AgentsAttacked, 1);
    }
}

TEST_F(PeopleSight, GuardsFindPersuadedFollowersOfThePlayer)
{
    level_def.PlayableGroups[0] = 0;
    war_flags[11].KillOnSight = 1u;
    Thing *g = member(11, 4000, 4000);
    Thing *follower = member(4, 4500, 4000);
    // A bait: same own group as the follower and nearer, 300 against 500, but not persuaded.
    // Picking it would mean that the search had gone by the original group.
    Thing *other = member(4, 4300, 4000);
    // Stands far outside the guard's range, so the follower is the one thing of the player's side
    // that can be found.
    Thing *persuader = member(0, 9000, 9000);
    set_person_persuaded(follower, persuader, 0);
    // Puts the follower straight into the state after persuasion instead of running the turns it
    // takes.
    follower->State = WAIT;
    follower->Flag = (follower->Flag & ~PF_IMMUNE) | PF_PERSUADED;
    ASSERT_EQ(follower->U.UPerson.EffectiveGroup, 0);
    (void)other;
    build_same_type_headers();
    people_intel(0);
    EXPECT_EQ(g->U.UPerson.Target2, follower->SelfIndex) << "found through the persuaded, not its own group";
    g->U.UPerson.Target2 = 0;
    // A destroyed follower must not be targeted, and the unpersuaded bait does not step in for it.
    follower->Flag |= PF_DESTROYED;
    EXPECT_FALSE(find_target_from_group(g));
}

// The searches through the persuaded go down the persuaded list in the
// order people were added to it, also while they are still being
// persuaded; a person persuaded by a script is never added and not found.
TEST_F(PeopleSight, PersuadedSearchesWalkThePersuadedListInItsOrder)
{
    level_def.PlayableGroups[0] = 0;
    war_flags[11].KillOnSight = 1u;
    Thing *g = member(11, 4000, 4000);
    Thing *persuader = member(0, 9000, 9000);
    Thing *scripted = member(4, 4100, 4000);  // nearest, ahead
    Thing *a = member(4, 3500, 4000);         // before b on the persons list
    Thing *b = member(4, 4500, 4000);
    build_same_type_headers();
    // person_becomes_persuaded takes its victim from the persuader's PTarget. This is the script's
    // way in: it sets the flag and the effective group but makes no entry on the persuaded list.
    persuader->PTarget = (u32)scripted->SelfIndex;
    person_becomes_persuaded(persuader, 0);
    ASSERT_TRUE(scripted->Flag & PF_PERSUADED);
    ASSERT_EQ(scripted->U.UPerson.EffectiveGroup, 0);
    EXPECT_FALSE(find_target_from_persuaded_peeps(g, 2000, SIGHT_ALL_ROUND)) << "not on the list";
    // The persuader is some 7071 away and still wins over the scripted person at 100: this search
    // has no range limit, and it does not count someone whose effective group alone matches.
    EXPECT_EQ(find_nearest_from_group(g, 0, 0), persuader->SelfIndex);
    // Added in the reverse of their order on the persons list. Finding b first therefore proves
    // which of the two lists is walked.
    set_person_persuaded(b, persuader, 0);
    set_person_persuaded(a, persuader, 0);
    for (int stage = 0; stage < 2; stage++) {
        SCOPED_TRACE(stage == 0 ? "being persuaded" : "persuaded");
        ASSERT_EQ(a->State, stage == 0 ? BEING_PERSUADED : WAIT);
        g->U.UPerson.Target2 = 0;
        // SIGHT_ALL_ROUND is needed because a stands behind the guard; without it b would be the
        // only one in view and the order would prove nothing.
        EXPECT_TRUE(find_target_from_persuaded_peeps(g, 2000, SIGHT_ALL_ROUND));
        EXPECT_EQ(g->U.UPerson.Target2, b->SelfIndex) << "the first added";
        // a and b stand 500 from g: the tie goes to the first added.
        EXPECT_EQ(find_nearest_from_group(g, 0, 0), b->SelfIndex);
        // Finishes the persuasion by hand after the first stage, so that the second stage repeats
        // the same checks on people fully taken over.
        for (Thing *p : {a, b})
            p->State = WAIT, p->Flag = (p->Flag & ~PF_IMMUNE) | PF_PERSUADED;
    }
    b->Flag |= PF_DESTROYED;
    g->U.UPerson.Target2 = 0;
    EXPECT_TRUE(find_target_from_persuaded_peeps(g, 2000, SIGHT_ALL_ROUND));
    EXPECT_EQ(g->U.UPerson.Target2, a->SelfIndex) << "a destroyed one is passed over";
}

// With the collision debug display on, each step of the sight line prints
// its cell's region byte at the ground and draws its line, and the cells it
// tests are outlined; off, nothing is drawn.
std::vector<std::string> sight_drawn;
// The text form is read back by the sscanf in the test below, so the two must change together.
void rec_sight_line(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour)
{
    sight_drawn.push_back("line " + std::to_string(x1) + "," + std::to_string(z1) + " " + std::to_string(x2) + "," +
                          std::to_string(z2) + " c" + std::to_string(colour));
}
void rec_sight_number(s32 x, s32 z, s32 n)
{
    sight_drawn.push_back("number " + std::to_string(n) + " at " + std::to_string(x) + "," + std::to_string(z));
}

// The sight line is walked in steps of 64 map units and the drawing hooks record it. The result
// has to be 768 with the display on or off; drawing must not influence what is seen.
TEST_F(PeopleSight, CollisionDebugDisplayDrawsTheSightSteps)
{
    col_debug_draw.line_at_ground = rec_sight_line;
    col_debug_draw.number_at_ground = rec_sight_number;
    // Gives tiles 16, 17 and 18 the regions 5, 6 and 7 so that the printed numbers tell which cell
    // was read. The target's tile 19 keeps no region: sharing one with the viewer could settle the
    // sight without walking the line.
    for (s32 tz = 0; tz < 128; tz++)
        for (s32 tx = 16; tx <= 18; tx++)
            map_element(tx, tz)->Flags = (u8)(tx - 11);  // regions 5, 6, 7; none where the target is
    Thing *v = person(4128, 4128);
    Thing *t = person(4128 + 768, 4128);
    for (u8 on : {0, 1}) {
        SCOPED_TRACE(on ? "on" : "off");
        debug_hud_collision = on;
        sight_drawn.clear();
        EXPECT_EQ(can_i_see_thing(v, t, (s64)2000 * 2000, 0), 768);
        if (!on) {
            EXPECT_TRUE(sight_drawn.empty());
            continue;
        }
        std::vector<std::string> steps;
        std::set<std::pair<s32, s32>> cells;
        for (const std::string &d : sight_drawn) {
            int x1, z1, x2, z2, c;
            // Sorts the log: numbers and lines of colour 79 belong to the steps and keep their
            // order, lines of colour 99 outline tested cells. Anything else fails the test.
            if (d.rfind("number", 0) == 0 || d.find(" c79") != std::string::npos) {
                steps.push_back(d);
            } else if (std::sscanf(d.c_str(), "line %d,%d %d,%d c%d", &x1, &z1, &x2, &z2, &c) == 5 && c == 99) {
                if (x2 == x1 + 256 && z2 == z1)  // a cell's top edge
                    cells.insert({x1 >> 8, z1 >> 8});
            } else {
                ADD_FAILURE() << d;
            }
        }
        std::vector<std::string> want;
        // 768 / 64 gives 12 steps, with the region read at the start of each. Step 3 starts at
        // 4320, still tile 16 and region 5; step 4 at 4384 is tile 17 and region 6. The last
        // starts at 4832 in tile 18, so the target's own tile is not printed.
        for (s32 k = 0; k < 12; k++) {
            const s32 x = 4128 + 64 * k;
            want.push_back("number " + std::to_string((x >> 8) - 11) + " at " + std::to_string(x) + ",4128");
            want.push_back("line " + std::to_string(x) + ",4128 " + std::to_string(x + 64) + ",4128 c79");
        }
        EXPECT_EQ(steps, want);
        // From tile 16 to 18, each with the cell beyond in X and the row
        // before in Z (a dZ of 0 counts as negative).
        const std::set<std::pair<s32, s32>> want_cells = {
            {16, 16}, {17, 16}, {18, 16}, {19, 16}, {16, 15}, {17, 15}, {18, 15}, {19, 15}};
        EXPECT_EQ(cells, want_cells);
        // 24 is one number and one line for each of the 12 steps. The outlines add 12 * 16 = 192,
        // since a step draws its four cells again even if the step before had them; the set above
        // folds those into eight.
        EXPECT_EQ(sight_drawn.size(), 24u + 12u * 4u * 4u) << "four edges of four cells a step";
    }
}

// Priorities run from 5 for someone targeting the viewer down to 0 for nobody of interest. The
// first two rows switch on a furious agent viewer who is being targeted, which would otherwise
// score 4 or 5, to show that the same group or a truce overrides everything else.
TEST_F(PeopleSight, TargetPriorityTable)
{
    struct Case {
        const char *what;
        u8 other_group;
        u32 kos, kwo, karm, truce;
        // Refers to the viewer, as does the mood; the other person stays an ordinary one.
        bool agent;
        s16 mood;
        bool targets_viewer;
        u8 other_holds;
        u32 other_carries;
        s32 priority;
    };
    const Case cases[] = {
        {"same group", 1, 0xFFFFFFFF, 0, 0, 0, true, -90, true, 0, 0, 0},
        {"truce", 2, 1u << 2, 0, 0, 1u << 2, true, -90, true, 0, 0, 0},
        {"targets the viewer", 2, 0, 0, 0, 0, false, 0, true, 0, 0, 5},
        {"furious agent", 2, 0, 0, 0, 0, true, -60, false, 0, 0, 4},
        {"kill on sight", 2, 1u << 2, 0, 0, 0, false, 0, false, 0, 0, 4},
        {"armed", 2, 0, 0, 1u << 2, 0, false, 0, false, 0, 1u, 3},
        {"armed with the always-held kind", 2, 0, 0, 1u << 2, 0, false, 0, false, 0, 1u << 22, 0},
        {"weapon out", 2, 0, 1u << 2, 0, 0, false, 0, false, WEP_UZI, 1u, 2},
        {"agent, no relation", 2, 0, 0, 0, 0, true, 0, false, 0, 0, 1},
        {"nothing", 2, 0, 0, 0, 0, false, 0, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        war_flags[1] = WarFlag{c.kos, c.kwo, c.karm, c.truce, {}, {}};
        Thing *v = member(1, 4000, 4000);
        Thing *o = member(c.other_group, 4500, 4000, c.other_holds);
        // Weapon in hand and weapons carried are set separately, because the armed and weapon-out
        // relations are scored differently, 3 against 2.
        o->U.UPerson.WeaponsCarried = c.other_carries;
        if (c.agent)
            make_agent(v, 0, 0);
        v->U.UPerson.Mood = c.mood;
        if (c.targets_viewer)
            o->PTarget = (u32)v->SelfIndex;
        EXPECT_EQ(get_target_priority(v, o), c.priority);
    }
}

TEST_F(PeopleSight, AutomaticTargetPrefersThoseAimingAtTheAgent)
{
    war_flags[0].KillOnSight = 1u << 2;
    Thing *a = member(0, 4000, 4000);
    make_agent(a, 0, 0);
    for (int i = 0; i < 3; i++)
        member(2, 5000, 4000);
    build_same_type_headers();
    std::vector<Thing *> o;
    // Positions are handed out by place on the persons list, not by order of creation, because the
    // test is about a candidate met later replacing one met earlier.
    for (s16 i : persons_in_list())
        if (i != a->SelfIndex)
            o.push_back(&things[i]);
    ASSERT_EQ(o.size(), 3u);
    // The distances become 800, 400 and 1000 in list order. The nearest is in the middle, so the
    // search must both replace an earlier candidate and keep the best against a later one.
    o[0]->X = 4800 << 8, o[1]->X = 4400 << 8, o[2]->X = 5000 << 8;
    EXPECT_EQ(find_a_target(a), o[1]->SelfIndex) << "the nearest";
    EXPECT_EQ(find_a_target_dist, 400);
    // Now the first on the list aims at the agent from 800. The one at 400 is met after it and is
    // nearer, but does not aim, so it must not take over.
    o[0]->PTarget = (u32)a->SelfIndex;
    EXPECT_EQ(find_a_target(a), o[0]->SelfIndex) << "one aiming at it is not replaced by a nearer one that is not";
    o[2]->PTarget = (u32)a->SelfIndex;
    o[2]->X = 4300 << 8;
    EXPECT_EQ(find_a_target(a), o[2]->SelfIndex) << "a nearer one aiming at it is";
    EXPECT_EQ(find_a_target_dist, 300);
}

// The agent is under a player's control, running and shooting at a target. One turn of
// people_intel either leaves PTarget alone or sets it to 0. The rows ahead and behind are both 600
// away, so facing alone separates them; 1400 ahead is lost to range.
TEST_F(PeopleSight, RunningControlledAgentKeepsItsTargetWhileInRangeAndAhead)
{
    struct Case {
        const char *what;
        s32 tx;
        bool kept;
    };
    const Case cases[] = {
        {"ahead within range", 4600, true},
        {"behind", 3400, false},
        {"beyond range", 4000 + 1400, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        Thing *a = member(0, 4000, 4000);
        make_agent(a, 0, 0);
        a->Flag |= PF_CONTROLLED;
        a->Flag2 |= PF2_RUNNING | PF2_SHOOTING_TARGET;
        players[0].ControlledThing[0] = (u32)a->SelfIndex;
        Thing *t = member(2, c.tx, 4000);
        a->PTarget = (u32)t->SelfIndex;
        build_same_type_headers();
        people_intel(0);
        EXPECT_EQ(a->PTarget, c.kept ? (u32)t->SelfIndex : 0u);
    }
}

// A turn handles at most 15 persons and does not wrap round: with 20 on the list the second turn
// does the last five and stops, and the third begins again at the front.
TEST_F(PeopleSight, RotationVisitsFifteenPersonsATurn)
{
    for (int i = 0; i < 20; i++)
        member(3, 1000 + 100 * i, 1000);
    build_same_type_headers();
    const std::vector<s16> order = persons_in_list();
    ASSERT_EQ(order.size(), 20u);
    const std::pair<size_t, size_t> expect[] = {{0, 15}, {15, 20}, {0, 15}};
    for (const auto &[from, to] : expect) {
        // The flag is a marker: a visit clears it, so whoever still has it after the turn was not
        // reached.
        for (s16 i : order)
            things[i].Flag |= PF_TRIGGER;
        people_intel(0);
        for (size_t k = 0; k < order.size(); k++)
            EXPECT_EQ((things[order[k]].Flag & PF_TRIGGER) == 0, k >= from && k < to) << "person " << k;
    }
    EXPECT_EQ(people_intel_rotation_position(), 15);
    people_intel(1);
    EXPECT_EQ(people_intel_rotation_position(), 0);
}

TEST_F(PeopleSight, CalmAgentsSearchEveryTwentyFiveTurns)
{
    war_flags[0].KillOnSight = 1u << 2;
    Thing *a = member(0, 4000, 4000);
    make_agent(a, 0, 0);
    member(2, 4600, 4000);
    build_same_type_headers();
    std::vector<u32> found;
    for (u32 turn = 1; turn <= 60; turn++) {
        gameturn = turn;
        // Cleared before each turn, so that a target found on turn 25 is not counted again on the
        // turns after it.
        a->U.UPerson.Target2 = 0;
        people_intel(0);
        if (a->U.UPerson.Target2 != 0)
            found.push_back(turn);
    }
    EXPECT_EQ(found, (std::vector<u32>{25, 50}));
}

// From (4000, 4000) the distances are d 50, c 150, b 200 and a about 316. d belongs to group 5, so
// the mask for group 4 leaves it out until it is taken over.
TEST_F(PeopleSight, NearestSearches)
{
    Thing *from = member(9, 4000, 4000);
    Thing *a = member(4, 4300, 4100);
    Thing *b = member(4, 3800, 4000);
    Thing *c = member(4, 4000, 4150);
    Thing *d = member(5, 4050, 4000);
    c->Flag |= PF_PERSUADED;
    build_same_type_headers();
    s32 out = 0;
    const u32 mask = 1u << 4;
    EXPECT_EQ(find_nearest_person_min(4000, 4000, 0, &out, mask, -1), c->SelfIndex);
    EXPECT_EQ(out, 150 * 150);
    // The minimum is a squared distance and excludes its own value: c at exactly 150 is passed
    // over. Feeding back the last result thus steps outward through the people.
    EXPECT_EQ(find_nearest_person_min(4000, 4000, 150 * 150, &out, mask, -1), b->SelfIndex);
    // The last argument is a direction, with -1 for none. b lies toward -X and c toward +Z, which
    // leaves a, about 18 degrees off +X.
    EXPECT_EQ(find_nearest_person_min(4000, 4000, 0, &out, mask, 512), a->SelfIndex) << "only toward +X";
    EXPECT_EQ(find_nearest_from_group(from, 4, 0), c->SelfIndex);
    EXPECT_EQ(find_nearest_from_group(from, 4, 1), b->SelfIndex) << "persuaded ones skipped";
    // Enters d on the list by hand; word_1531DA is the number of entries. The effective group has
    // to be set as well, since its own group stays 5.
    persuaded_people[word_1531DA++] = d->SelfIndex;  // taken over by a member of group 4
    d->Flag |= PF_PERSUADED;
    d->U.UPerson.EffectiveGroup = 4;
    EXPECT_EQ(find_nearest_from_group(from, 4, 0), d->SelfIndex) << "a persuaded member of another group counts";
    for (Thing *p : {a, b, c, d})
        p->Flag2 |= PF2_FROZEN;
    // With nobody left to find, the index is 0 and the distance is -1, so a caller cannot take the
    // distance for a very near person.
    EXPECT_EQ(find_nearest_person_min(4000, 4000, 0, &out, mask, 512), 0);
    EXPECT_EQ(out, -1);
}

TEST_F(PeopleSight, KillFlagsReadTheBuildingsOwnGroup)
{
    war_flags[11].KillOnSight = 1u << 0;
    const s16 gun = make_thing(TT_BUILDING, SubTT_BLD_MGUN, 4000, 4000);
    // A building has its group in UObject, not in UPerson. Reading it as a person would miss the
    // row of group 11, and with it the kill-on-sight bit for group 0.
    things[gun].U.UObject.Group = 11;
    Thing *p = member(0, 4200, 4000);
    EXPECT_TRUE(kill_flags(&things[gun], p));
    p->Flag2 |= PF2_CLONE_DISGUISE;
    EXPECT_FALSE(kill_flags(&things[gun], p));
}

} // namespace
