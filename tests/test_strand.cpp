// Electric strands: the electricity bomb's reach, frozen persons skipped,
// vehicle passengers, growing strands that end and unfreeze, the crawl over
// a struck building and its range checks, and the tasered twitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effect_world_fixture.h"

#include "engine_records.h"
#include "lqmaths.h"
#include "memory_table.h"
#include "people.h"
#include "people_death.h"

namespace {

class Strands : public EffectWorld {
protected:
    std::vector<Object> objs = std::vector<Object>(4);
    std::vector<ObjectFace3> f3 = std::vector<ObjectFace3>(40);
    std::vector<ObjectFace4> f4 = std::vector<ObjectFace4>(8);
    std::vector<ObjectPoint> pts = std::vector<ObjectPoint>(40);
    u32 saved[4] = {};
    u16 saved_next[4] = {};

    void SetUp() override
    {
        EffectWorld::SetUp();
        saved[0] = game_objects_limit, saved[1] = game_object_faces3_limit;
        saved[2] = game_object_faces4_limit, saved[3] = game_object_points_limit;
        saved_next[0] = next_object, saved_next[1] = next_object_face3;
        saved_next[2] = next_object_face4, saved_next[3] = next_object_point;
        game_objects = objs.data(), game_objects_limit = (u32)objs.size();
        game_object_faces3 = f3.data(), game_object_faces3_limit = (u32)f3.size();
        game_object_faces4 = f4.data(), game_object_faces4_limit = (u32)f4.size();
        game_object_points = pts.data(), game_object_points_limit = (u32)pts.size();
        next_object = next_object_face3 = next_object_face4 = next_object_point = 1;
    }

    void TearDown() override
    {
        game_objects = nullptr, game_object_faces3 = nullptr;
        game_object_faces4 = nullptr, game_object_points = nullptr;
        game_objects_limit = saved[0], game_object_faces3_limit = saved[1];
        game_object_faces4_limit = saved[2], game_object_points_limit = saved[3];
        next_object = saved_next[0], next_object_face3 = saved_next[1];
        next_object_face4 = saved_next[2], next_object_point = saved_next[3];
        EffectWorld::TearDown();
    }

    std::vector<SimpleThing *> strands() const
    {
        std::vector<SimpleThing *> out;
        for_each_used_sthing([&](s16 i) {
            if (sthings[i].Type == TT_ELECTR_STRAND)
                out.push_back(&sthings[i]);
            return true;
        });
        return out;
    }

    // Object 1 of a building at cell (30, 30): a ring of n triangles over n
    // points (face k holds points k, k+1, k+2 round the ring), so that every
    // point lies on three faces. n = 1: one lone triangle.
    s16 ring_building(int n)
    {
        Object &o = objs[1];
        o = Object{};
        o.MapX = 30 * 256, o.MapZ = 30 * 256;
        o.StartFace = 1, o.NumbFaces = (s16)n;
        o.StartFace4 = 1, o.NumbFaces4 = 0;
        const int np = (n == 1) ? 3 : n;
        for (int p = 0; p < np; p++)
            pts[1 + p] = ObjectPoint{0, (s16)(p * 20), 100, (s16)((p % 2) * 20), 0, 0};
        for (int k = 0; k < n; k++)
            for (int j = 0; j < 3; j++)
                f3[1 + k].PointNo[j] = (u16)(1 + (k + j) % np);
        next_object = 2;
        next_object_face3 = (u16)(1 + n);
        next_object_point = (u16)(1 + np);
        s16 b = make_thing(TT_BUILDING, 1, 30 * 256 + 128, 30 * 256 + 128);
        things[b].U.UObject.Object = 1;
        vects[1] = ColVect{0, 0, 0, 0, 0, 0, 1};
        list[1] = ColVectList{1, 0, b};
        next_col_vect = next_vects_list = 2;
        return b;
    }

    // Runs the strands until none is left; the most hops seen.
    int crawl_to_the_end()
    {
        int most = 0;
        for (int t = 0; t < 100 && !strands().empty(); t++) {
            for (SimpleThing *s : strands())
                most = std::max(most, (int)s->StartTimer1);
            run_sthings_turn();
        }
        EXPECT_TRUE(strands().empty());
        return most;
    }
};

// The bomb sends growing strands to the persons within 1767, nearest first,
// at most four; each is frozen and hit; the quiet shockwave follows.
TEST_F(Strands, ElectricityBombReach)
{
    struct Case {
        std::vector<s32> dists;
        int strands;
    };
    const Case cases[] = {{{600, 1200, 1700, 1800}, 3}, {{300, 500, 700, 900, 1100}, 4}, {{1800, 2500}, 0}, {{}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dists.size());
        init_things();
        weapon_calls().clear();
        std::vector<Thing *> ps;
        for (s32 d : c.dists)
            ps.push_back(person(60 * 256 + d, 60 * 256));
        build_same_type_headers();
        init_electricity_bomb(60 * 256, AltHeight(0), 60 * 256, 0);
        EXPECT_EQ((int)strands().size(), c.strands);
        for (size_t i = 0; i < ps.size(); i++)
            EXPECT_EQ((ps[i]->Flag2 & PF2_FROZEN) != 0, (int)i < c.strands) << i;
        EXPECT_EQ(calls_starting("hit@"), c.strands);
        if (c.strands > 0) {
            EXPECT_TRUE(called("hit@" + std::to_string(ps[0]->SelfIndex) + " "
                + std::to_string(weapon_defs[WEP_PLANTED_A].HitDamage) + " by 0 kind 10"));
        }
        EXPECT_EQ(weapon_calls().back(), "shockwave r-700 s1");
    }
}

// A person already frozen by a strand is never picked again.
TEST_F(Strands, FrozenPersonsAreNeverPicked)
{
    Thing *near = person(60 * 256 + 200, 60 * 256);
    near->Flag2 |= PF2_FROZEN;
    Thing *far = person(60 * 256 + 900, 60 * 256);
    build_same_type_headers();
    init_electricity_bomb(60 * 256, AltHeight(0), 60 * 256, 0);
    ASSERT_EQ(strands().size(), 1u);
    EXPECT_EQ(strands()[0]->Radius, far->SelfIndex);
    EXPECT_EQ(calls_starting("hit@"), 1);
}

// A strand to a passenger ends within 160 of it, deals 5000 and marks the
// vehicle; the shock is credited only to a person.
TEST_F(Strands, VehiclePassenger)
{
    Thing *owner = person(10 * 256, 10 * 256);
    const s16 car = make_thing(TT_VEHICLE, 1, 40 * 256, 40 * 256);
    for (int k = 0; k < 20; k++) {
        Thing *p = person(40 * 256, 40 * 256);
        p->Flag |= PF_IN_VEHICLE;
        p->U.UPerson.Vehicle = car;
        set_thing_fine_y(p, FineHeight(100 << 5));
        weapon_calls().clear();
        const s16 by = (k % 2) ? owner->SelfIndex : car;
        SimpleThing *s = create_growing_e_strand(40 * 256 + 500, EighthHeight(0), 40 * 256, p, 4, by);
        ASSERT_NE(s, nullptr);
        EXPECT_LE(std::abs(strand_end_x(s) - 40 * 256), 160);
        EXPECT_LE(std::abs(strand_end_y(s).raw() - 100), 160);
        EXPECT_LE(std::abs(strand_end_z(s) - 40 * 256), 160);
        EXPECT_TRUE(called("hit@" + std::to_string(p->SelfIndex) + " 5000 by "
            + std::to_string((k % 2) ? owner->SelfIndex : 0) + " kind 10"))
            << weapon_calls_text();
        delete_node(p);
        remove_thing(p->SelfIndex);
        delete_snode(s);
        remove_sthing(s->SelfIndex);
    }
    EXPECT_TRUE(things[car].U.UVehicle.TrafficFlags & VEH_TRAFFIC_SHOCKED);
}

// A growing strand of duration d lives d + 1 turns and then lets its person
// go; on its first turn it draws no number, on later turns one.
TEST_F(Strands, GrowingStrandEndsAndUnfreezes)
{
    Thing *p = person(50 * 256, 50 * 256);
    SimpleThing *s = create_growing_e_strand(50 * 256 - 400, EighthHeight(0), 50 * 256, p, 3, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(p->Flag2 & PF2_FROZEN);
    const s16 self = s->SelfIndex;
    const u32 seed = lqSeed;
    process_electric_strand(s);
    EXPECT_EQ(lqSeed, seed) << "no draw on the first turn";
    process_electric_strand(s);
    const u32 after = lqSeed;
    lqSeed = seed;
    LqRandomAnyShort();
    EXPECT_EQ(lqSeed, after) << "one draw on a later turn";
    int turns = 2;
    while (sthings[self].Type == TT_ELECTR_STRAND && turns < 20) {
        process_electric_strand(&sthings[self]);
        turns++;
    }
    EXPECT_EQ(turns, 4);
    EXPECT_FALSE(p->Flag2 & PF2_FROZEN);
}

// A shock jumps on to the next person in its direction within 1448.
TEST_F(Strands, GrowingStrandJumpsAlongItsDirection)
{
    Thing *first = person(50 * 256, 50 * 256);
    Thing *ahead = person(50 * 256 + 700, 50 * 256);
    Thing *behind = person(50 * 256 - 900, 50 * 256);
    build_same_type_headers();
    SimpleThing *s = create_growing_e_strand(50 * 256 - 400, EighthHeight(0), 50 * 256, first, 3, 0);
    ASSERT_NE(s, nullptr);
    process_electric_strand(s);
    EXPECT_TRUE(ahead->Flag2 & PF2_FROZEN);
    EXPECT_FALSE(behind->Flag2 & PF2_FROZEN);
    EXPECT_EQ(strands().size(), 2u);
}

// The crawl over a struck building hops vertex to vertex and ends after 15
// strands, or at once at a vertex that lies on no other face.
TEST_F(Strands, CrawlEndsAtFifteenOrALoneVertex)
{
    ring_building(20);
    elec_hit_building(30 * 256, AltHeight(50), 30 * 256, 1);
    ASSERT_EQ(strands().size(), 2u);
    for (SimpleThing *s : strands()) {
        EXPECT_EQ(s->StartTimer1, 1);
        EXPECT_EQ(strand_object(s), 1);
        EXPECT_EQ(strand_face(s), 1);
    }
    EXPECT_EQ(crawl_to_the_end(), STRAND_CRAWL_HOPS);

    init_things();
    ring_building(1);
    elec_hit_building(30 * 256, AltHeight(50), 30 * 256, 1);
    ASSERT_EQ(strands().size(), 2u);
    EXPECT_EQ(crawl_to_the_end(), 1);
}

// A strand's two ends are drawn in one height unit (Y >> 5, as a person's and
// an object point's): the bomb and the beam's wall hit, given map heights,
// start their strands at the same height as what they end on.
TEST_F(Strands, StrandsStartAtTheHeightOfTheirSource)
{
    Thing *p = person(60 * 256 + 400, 60 * 256);
    set_thing_fine_y(p, FineHeight(100 << 8));
    build_same_type_headers();
    init_electricity_bomb(60 * 256, AltHeight(100), 60 * 256, 0);
    ASSERT_EQ(strands().size(), 1u);
    SimpleThing *g = strands()[0];
    EXPECT_EQ(strand_end_y(g), EighthHeight(100 * 8));
    EXPECT_EQ(strand_fine8_y(g).raw() >> 8, 100 * 8) << "a bomb on the person's ground sends a level strand";
    delete_snode(g);
    remove_sthing(g->SelfIndex);

    ring_building(3);
    elec_hit_building(30 * 256, AltHeight(50), 30 * 256, 1);
    ASSERT_EQ(strands().size(), 2u);
    for (SimpleThing *s : strands())
        EXPECT_EQ(thing_fine_y(s).raw() >> 8, 50 * 8);
}

// A collision list entry, vector, owner, object, face or point out of range
// makes no strand.
TEST_F(Strands, HitBuildingRangeChecks)
{
    struct Case {
        const char *what;
        void (*spoil)();
        s16 entry;
    };
    const Case cases[] = {
        {"whole", [] {}, 1},
        {"entry 0", [] {}, 0},
        {"entry past the used", [] {}, 2},
        {"entry negative", [] {}, -5},
        {"no owner", [] { game_col_vects_list[1].Owner = 0; }, 1},
        {"owner past the pool", [] { game_col_vects_list[1].Owner = 1200; }, 1},
        {"vector past the used", [] { game_col_vects_list[1].Vect = 5; }, 1},
        {"no face", [] { game_col_vects[1].Face = 0; }, 1},
        {"object past the used", [] { things[game_col_vects_list[1].Owner].U.UObject.Object = 2; }, 1},
        {"face past the used", [] { game_col_vects[1].Face = 7; }, 1},
        {"quad past the used", [] { game_col_vects[1].Face = -1; }, 1},
        {"point past the used", [] { game_object_faces3[1].PointNo[0] = game_object_faces3[1].PointNo[2] = 9; }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        ring_building(3);
        c.spoil();
        elec_hit_building(30 * 256, AltHeight(50), 30 * 256, c.entry);
        EXPECT_EQ(strands().size(), c.entry == 1 && std::string(c.what) == "whole" ? 2u : 0u);
    }
}

// The strand's start may lie on the map's far edge (32768) but not beyond.
TEST_F(Strands, PlainStrandBounds)
{
    struct Case {
        s32 x, z;
        bool made;
    };
    const Case cases[] = {{0, 0, true}, {32768, 32768, true}, {32769, 100, false}, {100, -1, false}};
    for (const Case &c : cases) {
        SimpleThing *s = create_electric_strand(c.x, EighthHeight(10), c.z, 100, EighthHeight(10), 100, 1);
        EXPECT_EQ(s != nullptr, c.made) << c.x << "," << c.z;
        if (s != nullptr) {
            EXPECT_EQ(s->Timer1, STRAND_LIFE);
            EXPECT_EQ(s->Radius, STRAND_RADIUS);
            EXPECT_EQ(strand_end_x(s), 100);
        }
    }
}

// A tasered person twitches between the recoil and standing poses and is
// restored to its old animation when its timer runs out.
TEST_F(Strands, TaseredPersonTwitchesAndIsRestored)
{
    struct Case {
        u8 timer;
        bool restored;
        u8 shown_mode;
    };
    const Case cases[] = {{1, true, 3}, {2, false, ANIM_TASER_TWITCH}, {3, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timer);
        Thing *p = person(20 * 256, 20 * 256);
        p->U.UPerson.SpecialTimer = c.timer;
        p->U.UPerson.AnimMode = 9;
        p->U.UPerson.OldAnimMode = 3;
        p->Flag2 |= PF2_TASERED | PF2_DROP_SPECIAL;
        person_tasered_turn(p);
        EXPECT_EQ(p->Flag2 & (PF2_TASERED | PF2_DROP_SPECIAL), c.restored ? 0u : (u32)(PF2_TASERED | PF2_DROP_SPECIAL));
        EXPECT_EQ(p->U.UPerson.AnimMode, c.restored ? 3 : 9);
        const u16 entry = people_frames[p->SubType][c.shown_mode];
        EXPECT_EQ(p->StartFrame, entry - 1);
        EXPECT_EQ(p->Frame, nstart_ani_entry(entry + p->U.UPerson.Angle));
    }
}

} // namespace
