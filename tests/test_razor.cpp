// Razor wire: laying and finishing, the walk-and-lay order, people running
// into cutting and exploding wire, the wire's checks of what it is given,
// and snapping.
#include <gtest/gtest.h>

#include <string>

#include "weapon_world_fixture.h"

#include "calendar.h"
#include "collision.h"
#include "menus.h"
#include "pathfind.h"
#include "person_move.h"
#include "razor.h"

namespace {

// Swaps the wire's outward calls for recorders, so that a test can compare the sounds, blasts and
// deaths of a run as one text, each call in its order.
class Razor : public WeaponWorld {
protected:
    // Who the last shockwave was given as its owner. It is static because the hook lambdas capture
    // nothing and so cannot reach a member of the test object.
    static inline Thing *blast_owner = nullptr;

    void SetUp() override
    {
        WeaponWorld::SetUp();
        init_col_vects_linked_list();
        // Starts from the defaults, so a hook not replaced below keeps its normal function.
        razor_hooks = razor_hooks_default;
        // Logs as "loop 67@5" for a looping sample 67 on thing 5, and as "play 67@5" when loop is
        // 0.
        razor_hooks.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8 loop, u8) -> SampleInfo * {
            weapon_call(std::string(loop ? "loop " : "play ") + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        razor_hooks.stop_sample_using_heap = [](s16 src, s16 s) {
            weapon_call("stop " + std::to_string(s) + "@" + std::to_string(src));
        };
        razor_hooks.create_sound_effect = [](s32, AltHeight, s32, u16 s, s32, s32) -> SimpleThing * {
            weapon_call("sound " + std::to_string(s));
            return nullptr;
        };
        razor_hooks.bang_new4 = [](s32, FineHeight, s32, s32 type) { weapon_call("bang " + std::to_string(type)); };
        razor_hooks.do_shockwave = [](s32, AltHeight, s32, s32 r, s32 s, Thing *p_owner) {
            blast_owner = p_owner;
            weapon_call("shockwave r" + std::to_string(r) + " s" + std::to_string(s));
        };
        // Stands in for the real death: it only marks the person destroyed and logs the cause, so
        // nothing else about the person changes under the test.
        razor_hooks.set_person_dead = [](Thing *p, u16 how) {
            p->Flag |= PF_DESTROYED;
            weapon_call("dead@" + std::to_string(p->SelfIndex) + " how " + std::to_string(how));
        };
        blast_owner = nullptr;
    }

    void TearDown() override
    {
        razor_hooks = razor_hooks_default;
        WeaponWorld::TearDown();
    }

    // Takes map coordinates and shifts them to fine ones, 1600 becoming 409600. The height is
    // already fine and is passed on unchanged.
    static void walk_to(Thing *p, s32 mx, s32 mz) { move_mapwho(p, mx << 8, thing_fine_y(p).raw(), mz << 8); }

    // A finished wire laid by a person of group 2 from (1000, 1000) to (1600, 1000).
    Thing *finished_wire(u8 subtype = RAZOR_SUBTYPE_CUTTING, Thing **p_layer = nullptr)
    {
        // Any subtype other than 0 gets the second wire weapon, so the weapon in hand agrees with
        // the subtype given to init_razor_wire.
        Thing *layer = person(1000, 1000, subtype ? WEP_RAZOR_WIRE_2 : WEP_RAZOR_WIRE);
        layer->U.UPerson.EffectiveGroup = 2;
        init_razor_wire(layer, subtype);
        // The wire is looked up while it is being laid. Moving, updating and finishing then work
        // on this same thing, which is why the pointer can be returned at the end.
        Thing *w = razor_wire_thing(layer->U.UPerson.RazorWire);
        walk_to(layer, 1600, 1000);
        update_razor_wire(layer);
        finalise_razor_wire(layer);
        if (p_layer != nullptr)
            *p_layer = layer;
        return w;
    }

    // Counts by walking the used things, so a wire that has been removed drops out of the count
    // even where a test still holds a pointer to it.
    static int wires()
    {
        int n = 0;
        for_each_used_thing([&](s16 i) { n += things[i].Type == TT_RAZOR_WIRE; return true; });
        return n;
    }

    // Stands at x 1300, between the wire's ends at 1000 and 1600, in group 5 against the wire's
    // group 2, so by default the wire harms this person.
    Thing *intruder(s16 health = 400)
    {
        Thing *p = person(1300, 1000);
        p->U.UPerson.EffectiveGroup = 5;
        p->Health = health;
        return p;
    }
};

// The wire thing exists from the press on. With no distance covered, finishing removes it again
// instead of leaving a wire of no length.
TEST_F(Razor, PressAndReleaseWithoutMovingLeavesNoWire)
{
    Thing *p = person(1000, 1000, WEP_RAZOR_WIRE);
    init_razor_wire(p, 0);
    EXPECT_EQ(wires(), 1);
    EXPECT_TRUE(p->Flag2 & PF2_LAYING_RAZOR_WIRE);
    update_razor_wire(p);
    finalise_razor_wire(p);
    EXPECT_EQ(wires(), 0);
    EXPECT_FALSE(p->Flag2 & (PF2_LAYING_RAZOR_WIRE | PF2_RAZOR_HOLD));
    const std::string self = std::to_string(p->SelfIndex);
    EXPECT_EQ(weapon_calls_text(), "loop 67@" + self + "|stop 67@" + self);
}

// Finishing stops the laying sound also for a person not laying any more
// (a wire already finished or never started): the sound cannot outlive it.
TEST_F(Razor, FinishingStopsTheLayingSoundEveryTime)
{
    Thing *p = person(1000, 1000, WEP_RAZOR_WIRE);
    const std::string self = std::to_string(p->SelfIndex);
    finalise_razor_wire(p);
    EXPECT_EQ(weapon_calls_text(), "stop 67@" + self);
    EXPECT_EQ(wires(), 0);
    // Empties the record so that the next comparison sees the second finish alone.
    weapon_calls().clear();
    p->Flag2 |= PF2_RAZOR_HOLD;
    finalise_razor_wire(p);
    EXPECT_EQ(weapon_calls_text(), "stop 67@" + self);
    EXPECT_FALSE(p->Flag2 & PF2_RAZOR_HOLD);
}

TEST_F(Razor, FinishedWireIsAWallOwnedByTheWire)
{
    Thing *layer = nullptr;
    Thing *w = finished_wire(RAZOR_SUBTYPE_CUTTING, &layer);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Health, RAZOR_HEALTH_FINISHED);
    EXPECT_EQ(w->Timer1, RAZOR_TIMER_FINISHED);
    EXPECT_EQ(w->U.UPerson.Group, 2);
    EXPECT_EQ(w->Owner, layer->SelfIndex);
    // The wire's Frame is the index of its wall in vects, and the wall points back with the
    // negated thing index as its Face. The wall runs to 1650, 50 beyond the 1600 where the layer
    // stopped.
    const ColVect &v = vects[w->Frame];
    EXPECT_EQ(v.Face, -w->SelfIndex);
    EXPECT_EQ(std::vector<int>({v.X1, v.Z1, v.X2, v.Z2}), std::vector<int>({1000, 1000, 1650, 1000}));
    // Snapping takes the wall out of every cell it was listed in.
    const s16 wi = w->SelfIndex;
    snap_razor_wire(w);
    EXPECT_EQ(wires(), 0);
    // Cells are 256 wide: z 1000 lies in row 3, and x 1000 to 1650 covers columns 3 to 6. The loop
    // looks one column further on both sides. The index was saved before snapping, as the thing is
    // gone by now.
    for (s32 x = 2; x <= 7; x++)
        for (s16 e = map_element(x, 3)->ColHead; e != 0; e = (s16)(list[e].Next & COLVL_NEXT_MASK))
            EXPECT_NE(list[e].Owner, -wi);
}

// Only a wire still being laid is finished: a person that names a finished
// wire as the one it lays (cut once since) finishes nothing, so that the wire
// keeps its one wall and the health the cut left it.
TEST_F(Razor, AFinishedWireIsNotFinishedAgain)
{
    Thing *layer = nullptr;
    Thing *w = finished_wire(RAZOR_SUBTYPE_CUTTING, &layer);
    ASSERT_NE(w, nullptr);
    const s16 wi = w->SelfIndex;
    // Counts the walls that name this wire as owner, so a second wall made by a repeated finish
    // would show as 2.
    auto walls = [&]() {
        int n = 0;
        for (const ColVect &v : vects)
            n += v.Face == -wi;
        return n;
    };
    ASSERT_EQ(walls(), 1);
    // A health other than the finished value makes a repeated finish visible, since that would set
    // it back to RAZOR_HEALTH_FINISHED.
    w->Health = RAZOR_HEALTH_FINISHED - 3;
    const u16 wall = w->Frame;
    // Puts the layer back into the state of someone laying, but naming the finished wire. The
    // finish must clear the laying flag all the same, or the person would go on laying.
    layer->U.UPerson.RazorWire = wi;
    layer->Flag2 |= PF2_LAYING_RAZOR_WIRE;
    finalise_razor_wire(layer);
    EXPECT_EQ(walls(), 1);
    EXPECT_EQ(w->Frame, wall);
    EXPECT_EQ(w->Health, RAZOR_HEALTH_FINISHED - 3);
    EXPECT_FALSE(layer->Flag2 & PF2_LAYING_RAZOR_WIRE);
}

TEST_F(Razor, AgentsPayEnergyPerStepAndStopWhenItRunsOut)
{
    // The walk of 300 costs 15 energy for type 0 and 45 for type 1. With only 40 left, 40 - 45
    // gives -5: the energy is not held at 0, and falling below it ends the laying.
    struct Row {
        u8 type;
        s16 energy;
        s16 left;
        bool laying;
    } rows[] = {{0, 100, 85, true}, {1, 100, 55, true}, {1, 40, -5, false}};
    for (const Row &r : rows) {
        Thing *p = person(1000, 1000, WEP_RAZOR_WIRE, r.energy);
        make_agent(p, 0, 0);
        init_razor_wire(p, r.type);
        walk_to(p, 1300, 1000);
        update_razor_wire(p);
        EXPECT_EQ(p->U.UPerson.WeaponEnergy, r.left) << "type " << (int)r.type;
        EXPECT_EQ((p->Flag2 & PF2_LAYING_RAZOR_WIRE) != 0, r.laying) << "type " << (int)r.type;
        finalise_razor_wire(p);
    }
}

// The order both sends the person walking and starts the wire at once, so the wire already exists,
// with its laid health, before the first step.
TEST_F(Razor, WalkAndLayOrder)
{
    Thing *p = person(1000, 1000, WEP_RAZOR_WIRE);
    init_lay_razor(p, 2000, AltHeight(7), 1500, 0);
    EXPECT_EQ(p->State, GOTO_POINT);
    EXPECT_EQ(p->U.UPerson.GotoX, 2000);
    EXPECT_EQ(p->U.UPerson.GotoZ, 1500);
    EXPECT_EQ(p->U.UPerson.ComTimer, -1);
    EXPECT_TRUE(p->Flag2 & PF2_RAZOR_HOLD);
    ASSERT_NE(razor_wire_thing(p->U.UPerson.RazorWire), nullptr);
    EXPECT_EQ(razor_wire_thing(p->U.UPerson.RazorWire)->Health, RAZOR_HEALTH_LAID);
}

// The skin sits in UMod from bit 12 up. A cut costs 50, or 25 for type 1 with skin 1, so 400
// becomes 350 or 375. Type 7 is not hurt and takes the wire away instead.
TEST_F(Razor, CuttingWireCutsByTypeAndSkin)
{
    struct Row {
        u8 ptype;
        u16 skin;
        s16 health_after;
        int wires_after;
    } rows[] = {{1, 0, 350, 1}, {1, 1, 375, 1}, {1, 2, 350, 1}, {7, 1, 400, 0}};
    for (const Row &r : rows) {
        Thing *w = finished_wire();
        Thing *p = intruder();
        p->SubType = r.ptype;
        p->U.UPerson.UMod = (u16)(r.skin << 12);
        EXPECT_FALSE(person_hit_razor_wire(p, w->SelfIndex));
        EXPECT_EQ(p->Health, r.health_after) << "type " << (int)r.ptype << " skin " << r.skin;
        EXPECT_EQ(wires(), r.wires_after);
        // Clears the row's wire so the next count starts from none. The check comes first because
        // w no longer names a wire after the type 7 row.
        if (wires() != 0)
            snap_razor_wire(w);
    }
}

TEST_F(Razor, OwnGroupAndTruceGroupsPassUnharmed)
{
    Thing *w = finished_wire();
    Thing *p = intruder();
    p->U.UPerson.EffectiveGroup = 2;
    EXPECT_FALSE(person_hit_razor_wire(p, w->SelfIndex));
    p->U.UPerson.EffectiveGroup = 6;
    // Truce holds one bit for each group, kept under the wire's group 2, so bit 6 lets group 6
    // through.
    war_flags[2].Truce = 1u << 6;
    EXPECT_FALSE(person_hit_razor_wire(p, w->SelfIndex));
    EXPECT_EQ(p->Health, 400);
    EXPECT_EQ(w->Health, RAZOR_HEALTH_FINISHED);
    // The same person is cut as soon as the truce bit is gone, which shows that the bit alone gave
    // the protection.
    war_flags[2].Truce = 0;
    EXPECT_FALSE(person_hit_razor_wire(p, w->SelfIndex));
    EXPECT_EQ(p->Health, 350);
}

TEST_F(Razor, TwentySecondIntruderRemovesTheWireAndIsStillCut)
{
    Thing *w = finished_wire();
    const s16 wi = w->SelfIndex;
    const u16 v = w->Frame;
    // Enough health to outlast 22 cuts of 50, which take 1100 in all.
    Thing *p = intruder(30000);
    for (int n = 1; n <= 21; n++)
        person_hit_razor_wire(p, wi);
    // Each hit takes one point of the wire's health. Reaching -1 does not remove the wire by
    // itself: the next hit finds it below zero, removes it and still cuts.
    EXPECT_EQ(w->Health, -1);
    EXPECT_EQ(p->Health, 30000 - 21 * 50);
    person_hit_razor_wire(p, wi);
    EXPECT_EQ(wires(), 0);
    EXPECT_EQ(p->Health, 30000 - 22 * 50);
    // The freed wall is now the first entry of the list of empty vectors, so it can be handed out
    // again.
    EXPECT_EQ(link__MapColVectEmptyHead, v);
}

TEST_F(Razor, PeopleAboveOrBelowTheWirePass)
{
    Thing *w = finished_wire();
    Thing *p = intruder();
    // One map unit above the wire is already clear of it, and so is 6657 below. Neither pass hurts
    // the person, yet both wear the wire, which ends 2 points down.
    set_thing_fine_y(p, FineHeight(thing_fine_y(w).raw() + (1 << 8)));
    EXPECT_FALSE(person_hit_razor_wire(p, w->SelfIndex));
    EXPECT_EQ(p->Health, 400);
    set_thing_fine_y(p, FineHeight(thing_fine_y(w).raw() - (6657 << 8)));
    EXPECT_FALSE(person_hit_razor_wire(p, w->SelfIndex));
    EXPECT_EQ(p->Health, 400);
    EXPECT_EQ(w->Health, RAZOR_HEALTH_FINISHED - 2);
}

TEST_F(Razor, DeathByWireIsCountedForTheWiresGroup)
{
    // The local player's group is made the wire's own group, and the open brief selects the
    // mission status entry that gets the count. With 40 health, one cut of 50 kills, and only then
    // does the hit return true.
    ingame.LocalPlayerGroup = 2;
    open_brief = 3;
    mission_status[3] = MissionStatus{};
    Thing *w = finished_wire();
    Thing *p = intruder(40);
    p->SubType = 4;  // a civilian
    EXPECT_TRUE(person_hit_razor_wire(p, w->SelfIndex));
    EXPECT_TRUE(called("dead@" + std::to_string(p->SelfIndex) + " how 11"));
    EXPECT_EQ(mission_status[3].C.CivsKilled, 1);
    // The brief is a global that outlives the test, so it is put back to none.
    open_brief = 0;
}

TEST_F(Razor, ExplodingWireStaysOnTurnsThatAreMultiplesOfEight)
{
    struct Row {
        u32 turn;
        int wires_after;
    } rows[] = {{16, 1}, {17, 0}};
    for (const Row &r : rows) {
        gameturn = r.turn;
        Thing *layer = nullptr;
        Thing *w = finished_wire(RAZOR_SUBTYPE_EXPLODING, &layer);
        // Drops the sounds of laying and finishing, so the text compared holds only the explosion.
        weapon_calls().clear();
        Thing *p = intruder();
        EXPECT_FALSE(person_hit_razor_wire(p, w->SelfIndex));
        EXPECT_EQ(weapon_calls_text(), "bang 15|shockwave r1024 s1000|sound 37") << "turn " << r.turn;
        // The blast is credited to the person who laid the wire, not to the wire thing.
        EXPECT_EQ(blast_owner, layer);
        EXPECT_EQ(wires(), r.wires_after) << "turn " << r.turn;
        if (wires() != 0)
            snap_razor_wire(w);
    }
}

TEST_F(Razor, OnlyRazorWireThingsAreRunInto)
{
    Thing *w = finished_wire(RAZOR_SUBTYPE_EXPLODING);
    Thing *p = intruder();
    // Map data may name any thing, or a wire removed since.
    const s16 other = p->SelfIndex;
    // Tries index 0, a person, a negative number, numbers too large and both ends of s16. All must
    // be turned away before a blast is made.
    for (s32 idx : {0, (s32)other, -3, 1000, 32767, -32768})
        EXPECT_FALSE(person_hit_razor_wire(p, (s16)idx)) << idx;
    const s16 wi = w->SelfIndex;
    snap_razor_wire(w);
    EXPECT_FALSE(person_hit_razor_wire(p, wi));
    EXPECT_EQ(weapon_calls_text().find("bang"), std::string::npos) << weapon_calls_text();
    EXPECT_EQ(p->Health, 400);
}

TEST_F(Razor, WireOwnerOutsideThePoolBlastsWithoutOne)
{
    gameturn = 8;
    Thing *w = finished_wire(RAZOR_SUBTYPE_EXPLODING);
    // The owner index lies beyond the things, so looking it up gives no person. The shockwave
    // still goes off, with a null owner.
    w->Owner = 1200;
    Thing *p = intruder();
    person_hit_razor_wire(p, w->SelfIndex);
    EXPECT_TRUE(called("shockwave r1024 s1000"));
    EXPECT_EQ(blast_owner, nullptr);
}

TEST_F(Razor, SnapDeletesOnlyTheWiresOwnVector)
{
    Thing *w = finished_wire();
    Thing *w2 = finished_wire();
    const u16 other = w2->Frame;
    // Snapping compares the vector's Face with the wire before deleting, so the other wire's wall
    // survives and the mismatch is logged.
    w->Frame = other;  // names a vector that is not its own
    snap_razor_wire(w);
    EXPECT_EQ(vects[other].Face, -w2->SelfIndex);
    EXPECT_NE(log_text().find("not its own"), std::string::npos);
    // An index that names no wall of this wire does not keep the wire alive either: the thing
    // itself is still removed.
    w2->Frame = 9999;
    snap_razor_wire(w2);
    EXPECT_EQ(wires(), 0);
}

}  // namespace
