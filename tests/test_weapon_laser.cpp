// Lasers, beams, guided lasers, the mounted gun's laser and the taser leave
// their holder: strengths and damage, hits on people and walls, beams
// passing through, guided volleys, the taser's reach and the pool limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "building.h"
#include "people_sight.h"
#include "weapon_laser.h"

namespace {

// Fixture for lasers and the taser. It builds on the shared weapon world, places people with a
// chosen group and gathers the beams that a shot leaves in the thing pool.
class WeaponLaser : public WeaponWorld {
protected:
    void SetUp() override
    {
        WeaponWorld::SetUp();
        // Firing must not alert the people placed around the shooter, so the alert hook is
        // replaced by one that does nothing.
        weapon_fire_hooks.alert_peeps = [](s32, AltHeight, s32, Thing *) {};
        // While this is nonzero init_laser adds LASER_TIME_GUN_FLAG to its beam, so a value left
        // over from another test would break the exact flag comparisons below.
        byte_1DD8F8 = 0;
    }

    Thing *member(u8 group, s32 mx, s32 mz, u8 weapon = WEP_LASER)
    {
        Thing *p = person(mx, mz, weapon);
        // Both group fields are set alike, so code that looks at either one sees the same side.
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
        return p;
    }

    std::vector<Thing *> things_of_type(u8 type) const
    {
        std::vector<Thing *> out;
        // Returning true keeps the walk going to the end of the used things. The pointers
        // collected lead into the pool and are stale after the next init_things.
        for_each_used_thing([&](s16 i) {
            if (things[i].Type == type)
                out.push_back(&things[i]);
            return true;
        });
        return out;
    }

    // The shooter aims level at a marked spot on the +X line.
    static void mark_spot(Thing *p, s32 x)
    {
        // With PF_SAP set the shot goes to the spot in the person's own VX, VY and VZ, so these
        // tests need no PTarget.
        p->Flag |= PF_SAP;
        p->VX = x;
        p->VY = 22;
        // Positions are kept in 256ths and the spot in whole units, hence the shift. Taking the
        // shooter's own Z keeps the line parallel to the X axis.
        p->VZ = p->Z >> 8;
    }
};

// A charge becomes a strength held between 5 and 15. A laser does its hit damage once at strength
// 5 and 2.25 times at 15, so 200 becomes 450.
TEST_F(WeaponLaser, StrengthAndDamage)
{
    struct Case {
        u8 kind;
        s16 hit_damage;  // 0 the built-in value
        u16 charge;
        u16 strength;
        s16 damage;
    };
    // Charge 0xFFFF would give the lowest strength if it were read as a signed -1. 14563 x 2.25 is
    // 32766.75 and is cut to 32766, while 20000 x 2.25 = 45000 does not fit 16 bits and is held at
    // 32767.
    const Case cases[] = {
        {WEP_LASER, 0, 2, 5, 200},
        {WEP_LASER, 0, 15, 15, 450},
        {WEP_LASER, 0, 40, 15, 450},
        {WEP_LASER, 0, 0xFFFF, 15, 450},
        {WEP_CHARGED_BEAM, 0, 5, 5, 550},
        // Large hit damage from the weapons file stays at the largest value.
        {WEP_LASER, 20000, 15, 15, 32767},
        {WEP_LASER, 14563, 15, 15, 32766},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << (int)c.kind << " charge " << c.charge);
        // The row before may have written its own hit damage into the table.
        reset_weapon_defs();
        if (c.hit_damage != 0)
            weapon_defs[c.kind].HitDamage = c.hit_damage;
        EXPECT_EQ(laser_strength(c.charge), c.strength);
        EXPECT_EQ(laser_damage(c.kind, laser_strength(c.charge)), c.damage);
    }
    reset_weapon_defs();
    EXPECT_EQ(mgun_laser_damage(laser_strength(4)), 200) << "strength 4 is 5: once the hit damage";
    // At strength 15 the mounted gun's laser does 11 times the hit damage: 2979 x 11 = 32769 is
    // held at 32767, while 2978 x 11 = 32758 still fits.
    weapon_defs[WEP_LASER].HitDamage = 2979;
    EXPECT_EQ(mgun_laser_damage(15), 32767);
    weapon_defs[WEP_LASER].HitDamage = 2978;
    EXPECT_EQ(mgun_laser_damage(15), 32758);
}

TEST_F(WeaponLaser, LaserAtATargetHitsItAndLeavesABeam)
{
    struct Case {
        u16 charge;
        s16 health_after;
    };
    for (const Case &c : {Case{2, 800}, Case{15, 550}}) {
        SCOPED_TRACE(c.charge);
        // Emptying the pool removes the beam of the previous case, which would otherwise be
        // counted again.
        init_things();
        Thing *p = member(1, 4000, 4000);
        Thing *t = member(2, 4600, 4000);
        t->Health = 1000;
        // PTarget holds the index of the target in the pool, widened to 32 bits, and not a
        // pointer.
        p->PTarget = (u32)t->SelfIndex;
        init_laser(p, c.charge);
        EXPECT_EQ(t->Health, c.health_after);
        const auto beams = things_of_type(TT_LASER11);
        ASSERT_EQ(beams.size(), 1u);
        // The beam carries the strength, not the damage: 5 for charge 2 and 15 for charge 15.
        EXPECT_EQ(beams[0]->Timer1, (s16)laser_strength(c.charge));
        EXPECT_EQ(beams[0]->Owner, p->SelfIndex);
        EXPECT_EQ(beams[0]->Radius, LASER_RADIUS);
        EXPECT_EQ(beams[0]->Flag, (u32)LASER_THING_FLAG);
    }
}

// A beam at a target ends at the target's height above its ground: a
// building's on raised ground as a person's on the same ground.
TEST_F(WeaponLaser, BeamsAtATargetEndAtItsHeightOnAnyGround)
{
    struct Gun {
        u8 kind, beam_type;
    };
    // Each gun leaves a beam of its own thing type, and that type is how the beam is found after
    // the shot.
    const Gun guns[] = {{WEP_LASER, TT_LASER11}, {WEP_CHARGED_BEAM, TT_LASER29}, {WEP_ELEC_LASER, TT_LASER_ELEC}};
    for (const s16 alt : {0, 64}) {
        for (const bool building : {false, true}) {
            for (const Gun &g : guns) {
                SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " person") << " kind "
                                                << (int)g.kind);
                init_things();
                raise_ground(alt);
                Thing *p = member(1, 4000, 4000, g.kind);
                set_thing_fine_y(p, alt_to_fine(AltHeight(alt)));
                s16 target = 0;
                if (building) {
                    target = building_on_ground(1, 4600, 4000, alt);
                } else {
                    Thing *t = member(2, 4600, 4000);
                    set_thing_fine_y(t, alt_to_fine(AltHeight(alt)));
                    t->Health = 30000;
                    target = t->SelfIndex;
                }
                // The target has to survive, because a charged beam goes on through what it kills
                // and would then end somewhere else.
                things[target].Health = 30000;
                p->PTarget = (u32)target;
                if (g.kind == WEP_LASER)
                    init_laser(p, 5);
                else if (g.kind == WEP_CHARGED_BEAM)
                    init_laser_beam(p, 5, WEP_CHARGED_BEAM);
                else
                    init_laser_elec(p, 5);
                const auto beams = things_of_type(g.beam_type);
                ASSERT_EQ(beams.size(), 1u);
                // The end lies 10 above the ground the target stands on: 10 on level ground and 74
                // on ground raised to 64.
                EXPECT_EQ(beam_end_alt(beams[0]).raw(), alt + 10);
            }
        }
    }
}

TEST_F(WeaponLaser, ALaserAtNothingIsNotFiredUnlessControlled)
{
    Thing *p = member(1, 4000, 4000);
    const u16 before = things_used;
    init_laser(p, 5);
    EXPECT_EQ(things_used, before);
    // The same call now fires without a target, which an uncontrolled person is refused.
    p->Flag |= PF_CONTROLLED;
    init_laser(p, 5);
    EXPECT_EQ(things_of_type(TT_LASER11).size(), 1u) << "straight ahead";
    byte_1DD8F8 = 1;
    init_laser(p, 5);
    int marked = 0;
    // Two beams exist by now, one from before the marker was set and one from after. Comparing the
    // whole flag word picks out the second.
    for (const Thing *b : things_of_type(TT_LASER11))
        marked += b->Flag == (u32)(LASER_THING_FLAG | LASER_TIME_GUN_FLAG);
    EXPECT_EQ(marked, 1) << "only the beam made under the time gun's marker";
}

TEST_F(WeaponLaser, MountedGunAtStrengthFourHitsOnceAndAWallTakesTen)
{
    const s16 gun = make_thing(TT_BUILDING, SubTT_BLD_MGUN, 4000, 4128);
    things[gun].U.UObject.Group = things[gun].U.UObject.EffectiveGroup = 11;
    Thing *t = member(0, 4600, 4128);
    t->Health = 1000;
    things[gun].PTarget = (u32)t->SelfIndex;
    EXPECT_EQ(init_mgun_laser(&things[gun], 4), 1);
    EXPECT_EQ(t->Health, 800);
    const s16 wall = wall_of_building(17, 16, 100);  // x 4480, between them
    init_mgun_laser(&things[gun], 4);
    // The wall takes this shot, so the person keeps the health left by the first one.
    EXPECT_EQ(t->Health, 800);
    EXPECT_EQ(things[wall].Health, 95) << "s x 2 = 10, of which a building takes half";
}

TEST_F(WeaponLaser, ChargedBeamPassesThroughWhatItKills)
{
    Thing *p = member(1, 4000, 4000, WEP_CHARGED_BEAM);
    Thing *first = member(2, 4400, 4000);
    Thing *second = member(2, 4800, 4000);
    first->Health = 100;
    second->Health = 1000;
    // The spot lies beyond both people, so the beam has to get through the first and be stopped by
    // the second.
    mark_spot(p, 5200);
    init_laser_beam(p, 5, WEP_CHARGED_BEAM);
    EXPECT_LE(first->Health, 0);
    // The beam's damage at strength 5 is 550. Less the 100 health of the first person, 450 is left
    // for the second.
    EXPECT_EQ(second->Health, 1000 - 450);
    ASSERT_EQ(things_of_type(TT_LASER29).size(), 1u);
    EXPECT_NEAR(things_of_type(TT_LASER29)[0]->VX, second->X >> 8, LASER_RADIUS) << "the beam ends at the one that stopped it";
}

TEST_F(WeaponLaser, ChargedBeamStopsTracingOnceTheLineIsClear)
{
    Thing *p = member(1, 4000, 4000, WEP_CHARGED_BEAM);
    Thing *first = member(2, 4400, 4000);
    // 100 health is below the beam's 550 damage, so the person dies and the line has to be traced
    // onward.
    first->Health = 100;
    mark_spot(p, 5200);
    init_laser_beam(p, 5, WEP_CHARGED_BEAM);
    EXPECT_LE(first->Health, 0);
    EXPECT_EQ(laser_beam_traces, 2u) << "one trace to the victim, one finding nothing beyond";
}

TEST_F(WeaponLaser, GuidedLasersChaseTheNearestOthersBeyond256)
{
    Thing *owner = member(1, 4000, 4000);
    make_agent(owner, 0, 0);
    member(2, 4200, 4000);             // too near
    Thing *a = member(3, 4400, 4000);
    Thing *b = member(2, 4000, 4600);
    member(1, 4500, 4000);             // the owner's own group
    // The search for targets works on linked lists of people, so the lists are built after the
    // last person is placed.
    build_same_type_headers();
    init_laser_guided(owner, 3);
    const auto lasers = things_of_type(TT_LASER_GUIDED);
    // Two of the four others qualify: the one 200 away is inside the 256 limit and the one at 4500
    // shares the owner's group 1.
    ASSERT_EQ(lasers.size(), 2u);
    std::vector<u32> targets;
    for (const Thing *l : lasers) {
        targets.push_back(l->PTarget);
        EXPECT_EQ(l->Timer1, LASER_GUIDED_TIMER);
        // Adding 4 eighths of a turn reverses a direction. (2 + 4) x 256 is 1536, and the mask
        // 0x700 wraps the sum to one of eight headings.
        EXPECT_EQ(l->U.UWeapon.Heading, ((2 + 4) * 256) & 0x700) << "an agent's lasers leave straight back";
    }
    // The order in which the lasers pick their targets is not part of the rule, so each target is
    // searched for.
    EXPECT_NE(std::find(targets.begin(), targets.end(), (u32)a->SelfIndex), targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), (u32)b->SelfIndex), targets.end());
}

TEST_F(WeaponLaser, HeavyBeamSendsFiveVolleysThenItsBeam)
{
    Thing *p = member(1, 4000, 4000, WEP_GUIDED_BEAM);
    make_agent(p, 0, 0);
    member(2, 4400, 4000);
    member(3, 4000, 4700);
    member(2, 3000, 3000);
    build_same_type_headers();
    mark_spot(p, 3000);
    init_laser_q_sep(p, 2);
    EXPECT_EQ(things_of_type(TT_LASER_GUIDED).size(), 10u) << "two nearest, five times";
    EXPECT_EQ(things_of_type(TT_LASER38).size(), 1u);
    // Charge 2 is raised to the lowest strength, 5, as for the other lasers.
    EXPECT_EQ(things_of_type(TT_LASER38)[0]->Timer1, 5);
}

TEST_F(WeaponLaser, TaserReachesTheCellsAroundItWithinTheMap)
{
    Thing *p = member(1, 100, 2000, WEP_TASER);   // column 0
    Thing *near = member(2, 60, 1900);
    // 2400 / 256 is row 9 and the shooter stands in row 7, so this person is outside the ring of
    // neighbouring cells.
    Thing *far = member(2, 100, 2400);
    near->Flag |= PF_PERSUADED;
    far->Flag |= PF_PERSUADED;
    init_taser(p);
    EXPECT_EQ(near->Flag & PF_PERSUADED, 0u);
    EXPECT_NE(far->Flag & PF_PERSUADED, 0u);
    for (u32 turn : {0u, 8u, 16u})
        EXPECT_EQ(taser_ring_radius(turn), 50);
    // The radius grows by 32 a turn from 50 and starts over every 8 turns: 50 + 32 = 82 at turn 1
    // and 50 + 7 x 32 = 274 at turn 7.
    EXPECT_EQ(taser_ring_radius(1), 82);
    EXPECT_EQ(taser_ring_radius(7), 274);
}

TEST_F(WeaponLaser, NoThingSlotsForAShot)
{
    Thing *p = member(1, 4000, 4000);
    // Without a target an uncontrolled person's laser is refused before a slot is asked for, and
    // the message checked below would not appear.
    p->Flag |= PF_CONTROLLED;
    const s16 gun = make_thing(TT_BUILDING, SubTT_BLD_MGUN, 4000, 4128);
    things[gun].PTarget = (u32)p->SelfIndex;
    // get_new_thing gives 0 once the pool is full. The person and the gun need slots of their own,
    // so they are made before this.
    while (get_new_thing() != 0) {
    }
    init_laser(p, 5);
    init_mgun_laser(&things[gun], 5);
    init_laser_beam(p, 5, WEP_CHARGED_BEAM);
    init_laser_elec(p, 5);
    const std::string log = log_text();
    for (const char *fn : {"init_laser", "init_mgun_laser", "init_laser_beam", "init_laser_elec"})
        EXPECT_NE(log.find(std::string("KRVN: ") + fn + ": No thing slots for a shot"), std::string::npos) << fn;
}

TEST_F(WeaponLaser, SixShotStopsOnABrokenGroupList)
{
    Thing *p = member(1, 4000, 4000);
    p->SubType = 7;
    Thing *t = member(2, 4600, 4000);
    Thing *a = member(2, 9000, 9000);
    Thing *b = member(2, 9100, 9000);
    p->PTarget = (u32)t->SelfIndex;
    // A circle of two far members.
    same_type_head[STH_GROUPS_FIRST + 2] = a->SelfIndex;
    // The two members lead to each other, so a walk that waits for the end of the list would go on
    // for ever.
    a->SameGroupNext = b->SelfIndex;
    b->SameGroupNext = a->SelfIndex;
    init_laser_6shot(p, 5);
    EXPECT_NE(log_text().find("KRVN: init_laser_6shot: Infinite loop in same group things list"), std::string::npos);
    EXPECT_EQ(p->PTarget, (u32)t->SelfIndex) << "the target comes back";
}

TEST_F(WeaponLaser, SixShotAlsoShootsNearMembersOfTheTargetsGroup)
{
    Thing *p = member(1, 4000, 4000);
    p->SubType = 7;
    Thing *t = member(2, 4600, 4000);
    // Seven members stand from Z 3600 to 4200 in steps of 100, with enough health to outlive a
    // beam.
    for (int i = 0; i < 7; i++)
        member(2, 4600, 3600 + 100 * i)->Health = 5000;
    member(2, 9000, 9000);
    build_same_type_headers();
    p->PTarget = (u32)t->SelfIndex;
    init_laser_6shot(p, 5);
    // One beam goes to the target and LASER_SIX_SHOT_EXTRA more to others of its group. The member
    // at 9000 is too far away to get one.
    EXPECT_EQ(things_of_type(TT_LASER11).size(), 1u + LASER_SIX_SHOT_EXTRA);
}

} // namespace
