// Rockets, grenades, the air strike and the pod guns leave their holder:
// the new things' fields, homing by charge, the throw's arc, the pod guns'
// trace to the first wall and the time gun's marker laser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "thing_process.h"
#include "vehicle.h"
#include "weapon_fire.h"
#include "weapon_laser.h"
#include "weapon_launch.h"

namespace {

// Fixture for weapons that leave a new thing or pod in the world. It clears the time gun's laser
// marker, so lasers start out unmarked in each test.
class WeaponLaunch : public WeaponWorld {
protected:
    void SetUp() override
    {
        WeaponWorld::SetUp();
        byte_1DD8F8 = 0;
    }

    std::vector<Thing *> things_of_type(u8 type) const
    {
        std::vector<Thing *> out;
        for_each_used_thing([&](s16 i) {
            if (things[i].Type == type)
                out.push_back(&things[i]);
            return true;
        });
        return out;
    }

    // A wrong count is reported but does not end the test. An empty list gives null, so callers
    // assert on the pointer before using it; with several things the first is returned.
    Thing *only(u8 type)
    {
        std::vector<Thing *> v = things_of_type(type);
        EXPECT_EQ(v.size(), 1u) << "things of type " << (int)type;
        return v.empty() ? nullptr : v[0];
    }
};

TEST_F(WeaponLaunch, RocketHomesWhenReleasedAboveFourteen)
{
    struct Case {
        s16 charge;
        u8 subtype;
        s16 speed;
        s16 timer;
    };
    // 15 is the first charge above the limit and gives subtype 1, which is slower but has the
    // longer timer. 14 still gives the plain rocket.
    const Case cases[] = {{15, 1, 400, 32}, {14, 0, 700, 20}};
    for (const Case &c : cases) {
        Thing *p = person(4000, 4000, WEP_ROCKET_LAUNCHER);
        Thing *t = person(4000 + 1200, 4000 + 500);
        p->PTarget = (u32)t->SelfIndex;
        p->U.UPerson.WeaponTimer = c.charge;
        ShotPos start;
        // The expected start is asked for before the shot and depends on the weapon, since a shot
        // leaves from its muzzle and not from the person's own position.
        ASSERT_TRUE(thing_fire_shot_start_position(&start, p, WEP_ROCKET_LAUNCHER, 0));
        // Clearing the record makes sure that the sound found below belongs to this shot.
        weapon_calls().clear();
        init_rocket(p);
        Thing *r = only(TT_ROCKET);
        ASSERT_NE(r, nullptr);
        SCOPED_TRACE(c.charge);
        EXPECT_EQ(r->SubType, c.subtype);
        EXPECT_EQ(r->Speed, c.speed);
        EXPECT_EQ(r->Timer1, c.timer);
        EXPECT_EQ(r->StartTimer1, 20);
        // The plain rocket keeps its target index too, so a set PTarget does not by itself mean
        // that a rocket homes.
        EXPECT_EQ(r->PTarget, (u32)t->SelfIndex);
        EXPECT_EQ(r->Owner, p->SelfIndex);
        EXPECT_EQ(r->Flag, (u32)TngF_Unkn0004);
        EXPECT_EQ(r->Radius, 50);
        EXPECT_EQ(r->X, start.X);
        EXPECT_EQ(r->Z, start.Z);
        // The target 20 units up; the direction is the 3D unit vector x 256.
        EXPECT_EQ(r->U.UWeapon.TargetX, t->X >> 8);
        EXPECT_EQ(r->U.UWeapon.TargetY, (thing_fine_y(t).raw() >> 8) + 20);
        EXPECT_EQ(r->U.UWeapon.TargetZ, t->Z >> 8);
        // The direction runs from the muzzle to the raised target point, all in whole units.
        const s32 dx = (t->X >> 8) - (start.X >> 8), dy = (thing_fine_y(t).raw() >> 8) + 20 - (start.Y >> 8);
        const s32 dz = (t->Z >> 8) - (start.Z >> 8);
        const s32 len = (s32)LqSqrL((u32)(dx * dx + dy * dy + dz * dz));
        // The product comes before the division, as dx / len alone would lose the fraction. With
        // offsets of 1200 and 500 and no height the length is 1300 and VX is 1200 x 256 / 1300 =
        // 236.
        EXPECT_EQ(r->VX, dx * 256 / len);
        EXPECT_EQ(r->VY, dy * 256 / len);
        EXPECT_EQ(r->VZ, dz * 256 / len);
        EXPECT_TRUE(called("play 24@" + std::to_string(r->SelfIndex))) << weapon_calls_text();
        // The rocket has to go before the next case, or only() would find two. It is unlinked
        // first, while its slot still belongs to it.
        delete_node(r);
        remove_thing(r->SelfIndex);
    }
}

// A rocket handed a target thing flies at the target's height above its
// ground: a building's on raised ground as a person's on the same ground, from
// a person's launcher (20 up) and from a mech (at the target's height).
TEST_F(WeaponLaunch, RocketsAtATargetFlyToItsHeightOnAnyGround)
{
    for (const s16 alt : {0, 64}) {
        for (const bool building : {false, true}) {
            for (const bool from_mech : {false, true}) {
                SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " person")
                                                << (from_mech ? " mech" : " launcher"));
                init_things();
                raise_ground(alt);
                Thing *p = person(4000, 4000, WEP_ROCKET_LAUNCHER);
                set_thing_fine_y(p, alt_to_fine(AltHeight(alt)));
                s16 target = 0;
                if (building) {
                    target = building_on_ground(1, 5200, 4500, alt);
                } else {
                    Thing *t = person(5200, 4500);
                    set_thing_fine_y(t, alt_to_fine(AltHeight(alt)));
                    target = t->SelfIndex;
                }
                if (from_mech) {
                    Thing *mech = &things[make_thing(TT_VEHICLE, SubTT_VEH_MECH, 4000, 4100)];
                    // A mech's rocket takes its target from the mech. The person passed along gets
                    // no PTarget here.
                    mech->PTarget = (u32)target;
                    // The caller gives the start point itself, with the height in eighths: 24
                    // above the ground.
                    init_mech_rocket(p, mech, 4000, alt_to_eighths(AltHeight(alt + 24)), 4100);
                } else {
                    p->PTarget = (u32)target;
                    init_rocket(p);
                }
                Thing *r = only(TT_ROCKET);
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->PTarget, (u32)target);
                // On ground at 64 the launcher aims at 84 and the mech at 64, for a person and for
                // a building alike.
                EXPECT_EQ(shot_target_alt(r).raw(), alt + (from_mech ? 0 : 20));
            }
        }
    }
}

TEST_F(WeaponLaunch, RocketAtAMarkedSpotCarriesTheSpotFlag)
{
    Thing *p = person(4000, 4000, WEP_ROCKET_LAUNCHER);
    p->Flag |= PF_SAP;
    p->VX = 4800, p->VY = 10, p->VZ = 4000;
    init_rocket(p);
    Thing *r = only(TT_ROCKET);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Flag, (u32)(TngF_Unkn0004 | TF_SHOT_AT_SPOT));
    // The shot uses up the marked spot, so the next one is not sent to the same place by a flag
    // left behind.
    EXPECT_FALSE(p->Flag & PF_SAP);
    EXPECT_EQ(r->PTarget, 0u);
    EXPECT_EQ(r->U.UWeapon.TargetX, 4800);
    // 10 + 20 gives 30, the same rise that a target thing gets from a launcher.
    EXPECT_EQ(r->U.UWeapon.TargetY, 10 + 5120 / 256) << "a rocket's spot is 20 up";
}

TEST_F(WeaponLaunch, GrenadeThrown160AlongX)
{
    Thing *p = person(4000, 4000, WEP_GRENADE);
    ShotPos start;
    ASSERT_TRUE(thing_fire_shot_start_position(&start, p, WEP_GRENADE, 0));
    p->Flag |= PF_SAP;
    // The spot is measured from the muzzle, not from the person, so the throw runs exactly along X
    // and leaves no Z speed.
    p->VX = (start.X >> 8) + 160, p->VY = 3, p->VZ = start.Z >> 8;
    init_grenade(p, SubTT_GREN_NUCLEAR);
    Thing *g = only(TT_GRENADE);
    ASSERT_NE(g, nullptr);
    // The speed is a sixteenth of the distance: 160 / 16 = 10.
    EXPECT_EQ(g->VX, 10);
    EXPECT_EQ(g->VZ, 0);
    // The vertical speed is the height difference from muzzle to spot plus a fixed upward 4000.
    EXPECT_EQ(g->VY, 3 - (start.Y >> 8) + 4000);
    EXPECT_EQ(g->SubType, SubTT_GREN_NUCLEAR);
    EXPECT_EQ(g->Speed, 400);
    EXPECT_EQ(g->Timer1, 999);
    EXPECT_EQ(g->StartTimer1, 999);
    EXPECT_EQ(g->Flag, (u32)TngF_Unkn0004) << "a grenade carries no spot flag";
    EXPECT_EQ(g->Owner, p->SelfIndex);
    EXPECT_EQ(g->Radius, 50);
    EXPECT_EQ(g->X, start.X);
    EXPECT_EQ(g->U.UWeapon.TargetX, (start.X >> 8) + 160);
    EXPECT_FALSE(p->Flag & PF_SAP);
}

TEST_F(WeaponLaunch, AirStrikeTakesTheCallersGroupAndStaysOffTheMap)
{
    Thing *p = person(4000, 4000, WEP_AIR_STRIKE);
    // The test sets the effective group alone, yet both group fields of the strike are expected to
    // hold its value.
    p->U.UPerson.EffectiveGroup = 7;
    init_air_strike(p);
    Thing *a = only(TT_AIR_STRIKE);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->X, p->X);
    EXPECT_EQ(a->Z, p->Z);
    EXPECT_EQ(a->Timer1, 400);
    EXPECT_EQ(a->Owner, p->SelfIndex);
    EXPECT_EQ(a->U.UWeapon.Group, 7);
    EXPECT_EQ(a->U.UWeapon.EffectiveGroup, 7);
    EXPECT_EQ(a->Flag, (u32)TngF_Unkn0004);
    EXPECT_TRUE(called("loop 66@" + std::to_string(a->SelfIndex) + " pitch 100")) << weapon_calls_text();
    // 4000 / 256 is 15 both ways, the cell under the caller. The strike has the caller's position
    // but must not head that cell's list of things.
    EXPECT_EQ(map_element(4000 >> 8, 4000 >> 8)->MapwhoHead == a->SelfIndex, false);
}

TEST_F(WeaponLaunch, TimeGunPodAtTheWallAndItsLaserMarked)
{
    // The real laser is put into the hook, so the time gun's own marker beam is made and can be
    // looked at.
    weapon_fire_hooks.init_laser = init_laser;
    weapon_fire_hooks.alert_peeps = [](s32, AltHeight, s32, Thing *) {};
    Thing *p = person(4000, 4128, WEP_TIME_GUN);
    Thing *t = person(4900, 4128);
    p->PTarget = (u32)t->SelfIndex;
    wall_of_building(17, 16, 100);  // x 4480, between them
    init_time_gun(p);
    // Pods live in the separate pool of simple things, which has its own walk.
    std::vector<SimpleThing *> pods;
    for_each_used_sthing([&](s16 i) {
        if (sthings[i].Type == TT_TIME_POD)
            pods.push_back(&sthings[i]);
        return true;
    });
    ASSERT_EQ(pods.size(), 1u);
    EXPECT_LT(pods[0]->X >> 8, 4480 + 1) << "the trace stops at the wall";
    EXPECT_GT(pods[0]->X >> 8, 4000);
    EXPECT_EQ(p->PTarget, (u32)t->SelfIndex) << "the target is kept";
    // The marker may be up only while the time gun fires its own laser. The plain laser fired
    // below would otherwise come out marked as well.
    EXPECT_EQ(byte_1DD8F8, 0);
    Thing *beam = only(TT_LASER11);
    ASSERT_NE(beam, nullptr);
    EXPECT_TRUE(beam->Flag & LASER_TIME_GUN_FLAG);
    init_laser(p, 5);
    int marked = 0;
    for (const Thing *b : things_of_type(TT_LASER11))
        marked += (b->Flag & LASER_TIME_GUN_FLAG) != 0;
    EXPECT_EQ(marked, 1) << "the next laser is not marked";
}

TEST_F(WeaponLaunch, StasisGunTracesToTheWall30Lower)
{
    Thing *p = person(4000, 4128, WEP_STASIS_GUN);
    Thing *t = person(4900, 4128);
    p->PTarget = (u32)t->SelfIndex;
    wall_of_building(17, 16, 100);
    s32 laser_at[3] = {};
    // The hook takes a lambda without captures, so the values leave it through a static pointer to
    // the local array.
    static s32 *seen = nullptr;
    seen = laser_at;
    weapon_fire_hooks.init_laser = [](Thing *q, u16 s) {
        // The aim is read while the laser is being fired, which is when the gun has its spot
        // stored in the person's VX, VY and VZ.
        seen[0] = q->VX, seen[1] = q->VY, seen[2] = q->VZ;
        weapon_call("init_laser " + std::to_string(s) + (q->Flag & PF_SAP ? " sap" : ""));
    };
    init_stasis_gun(p);
    // The marker laser is fired with charge 1 at a spot, not at the person's target.
    EXPECT_TRUE(called("init_laser 1 sap")) << weapon_calls_text();
    EXPECT_LE(laser_at[0], 4480);
    EXPECT_GT(laser_at[0], 4000);
    EXPECT_EQ(laser_at[2], 4128);
    // Aimed at a person, the stasis gun's end is at the target's feet; the
    // trace runs 30 higher and the marker laser aims at the trace's height.
    s32 ex = t->X >> 8, ez = t->Z >> 8;
    AltHeight ey((thing_fine_y(t).raw() >> 8) + 30);
    ShotPos start;
    ASSERT_TRUE(thing_fire_shot_start_position(&start, p, WEP_STASIS_GUN, 0));
    u8 hk = 0;
    // The same trace is repeated here to get the expected end. bul_path_end moves ex, ey and ez
    // back to the point where the path is stopped.
    bul_path_end(start.X >> 8, fine_to_alt(shot_fine_y(start)), start.Z >> 8, &ex, &ey, &ez, 50, p, &hk);
    EXPECT_EQ(laser_at[0], ex);
    EXPECT_EQ(laser_at[1], ey.raw());
}

TEST_F(WeaponLaunch, NoThingSlotsForAShot)
{
    Thing *p = person(4000, 4000, WEP_ROCKET_LAUNCHER);
    // The person is made before the pool is filled, and the three calls after that must leave no
    // new thing behind.
    while (get_new_thing() != 0) {
    }
    init_rocket(p);
    init_grenade(p, SubTT_GREN_NUCLEAR);
    init_air_strike(p);
    EXPECT_TRUE(things_of_type(TT_ROCKET).empty());
    EXPECT_TRUE(things_of_type(TT_GRENADE).empty());
    EXPECT_TRUE(things_of_type(TT_AIR_STRIKE).empty());
}

TEST_F(WeaponLaunch, TankWithoutALiveTurretFiresNothing)
{
    Thing *p = person(4000, 4000);
    const s16 tank = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 4000, 4000);
    p->U.UPerson.Vehicle = tank;
    // A turret index of 0 means that there is none, and 32000 names no live turret. The third call
    // fails earlier, at the vehicle index -5, which lies outside the pool.
    things[tank].U.UVehicle.Turret = 0;
    init_v_rocket(p);
    things[tank].U.UVehicle.Turret = 32000;
    init_v_rocket(p);
    p->U.UPerson.Vehicle = -5;
    init_v_rocket(p);
    EXPECT_TRUE(things_of_type(TT_ROCKET).empty());
    const std::string log = log_text();
    size_t lines = 0;
    // Each search starts one character past the last match, so the loop counts every message, one
    // for each of the three calls.
    for (size_t at = log.find("drives no tank"); at != std::string::npos; at = log.find("drives no tank", at + 1))
        lines++;
    EXPECT_EQ(lines, 3u) << log;
}

} // namespace
