// Rockets in flight: the timer, friends and burning targets dropped, homing
// at a target behind, arrival only for spot and homing rockets, the ground
// lift, the sea's splash, hits and the smoke trail's draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "enginbeam.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "people_hit.h"
#include "weapon_laser.h"
#include "thing_process.h"
#include "weapon_flight.h"
#include "weapon_launch.h"

namespace {

// Each test builds its things with these helpers, runs one turn of the process function by hand
// and then reads the things, the effect lists and the text log that the replaced hooks write to.
class WeaponFlight : public WeaponWorld {
protected:
    // Static because the hook lambdas capture nothing and could not reach a member of the fixture
    // object. SetUp clears it, so a test that turns the sea on does not affect the next one.
    static bool sea;

    void SetUp() override
    {
        WeaponWorld::SetUp();
        sea = false;
        // The hooks log into one shared list, so a test can check the order of calls as well as
        // which ones were made.
        weapon_flight_hooks.stop_sample_using_heap = [](s16 src, s16 s) {
            weapon_call("stop " + std::to_string(s) + "@" + std::to_string(src));
        };
        // Positions carry eight fraction bits. The shift drops them, so the log shows whole map
        // units such as 4000,4000.
        weapon_flight_hooks.bang_new4 = [](s32 x, FineHeight, s32 z, s32 type) {
            weapon_call("bang " + std::to_string(type) + " " + std::to_string(x >> 8) + "," + std::to_string(z >> 8));
        };
        weapon_flight_hooks.FIRE_new = [](s32, EighthHeight, s32, u8 kind) { weapon_call("fire " + std::to_string(kind)); };
        weapon_flight_hooks.create_sound_effect = [](s32, AltHeight, s32, u16 s, s32, s32) -> SimpleThing * {
            weapon_call("sound " + std::to_string(s));
            return nullptr;
        };
        weapon_flight_hooks.do_shockwave = [](s32 x, AltHeight, s32 z, s32 r, s32 s, Thing *) {
            weapon_call("shockwave " + std::to_string(x) + "," + std::to_string(z) + " r" + std::to_string(r) + " s"
                + std::to_string(s));
        };
        weapon_flight_hooks.sea_texture = [](u16) -> TqBool { return sea; };
    }

    void TearDown() override
    {
        // The hooks are global, so without this the logging lambdas would stay installed for tests
        // of other fixtures.
        weapon_flight_hooks = weapon_flight_hooks_default;
        WeaponWorld::TearDown();
    }

    // A rocket at a map point flying +X, owned by a person of group 1.
    Thing *rocket(s32 mx, s32 mz, s32 my, u8 subtype = 0, u32 flag = TngF_Unkn0004)
    {
        // The owner stands 300 units behind the rocket, off its path. Its group 1 picks the row of
        // war_flags that the truce tests fill in.
        Thing *owner = person(mx - 300, mz);
        owner->U.UPerson.EffectiveGroup = 1;
        Thing *r = &things[make_thing(TT_ROCKET, subtype, mx, mz, my)];
        // 256 is a full-length direction in eight-bit fractions. Together with Speed 400 it gives
        // a step of 100 map units a turn, which the positions expected below rely on.
        r->VX = 256, r->VY = 0, r->VZ = 0;
        r->Speed = 400;
        r->Timer1 = 20;
        r->Radius = 50;
        r->Flag = flag;
        r->Owner = owner->SelfIndex;
        // The point lies 3000 ahead, thirty steps away, so a rocket does not reach it in one turn
        // unless a test moves it closer.
        r->U.UWeapon.TargetX = (s16)(mx + 3000);
        r->U.UWeapon.TargetZ = (s16)mz;
        return r;
    }

    // Looks for the index in the used list instead of reading the thing's own fields, since a
    // released slot may still hold its old values. The callback returns false once the index is
    // found, to end the walk.
    bool in_use(const Thing *p) const
    {
        bool found = false;
        for_each_used_thing([&](s16 i) {
            found = found || i == p->SelfIndex;
            return !found;
        });
        return found;
    }
    // Both halves matter: the slot must still be in use and must still hold a rocket, not
    // something else that has taken it over.
    bool alive(const Thing *r) const { return in_use(r) && r->Type == TT_ROCKET; }

    size_t smoke_puffs() const
    {
        size_t n = 0;
        for (SimpleThing *e : scale_effects())
            n += e->SubType == ROCKET_SMOKE_SUBTYPE;
        return n;
    }
};
bool WeaponFlight::sea = false;

TEST_F(WeaponFlight, TimerRunOutExplodesWhereItIs)
{
    Thing *r = rocket(4000, 4000, 20);
    // One turn left, so the timer runs out in this very call. The bang is expected at 4000, not
    // 4100: the rocket explodes before it takes its step.
    r->Timer1 = 1;
    const s16 idx = r->SelfIndex;
    process_rocket(r);
    EXPECT_FALSE(alive(r));
    EXPECT_EQ(weapon_calls_text(), "stop 24@" + std::to_string(idx)
            + "|fire 1|bang 95 4000,4000|sound 37|shockwave 4000,4000 r768 s1000");
    // The explosion ends the turn before the trail is laid.
    EXPECT_EQ(smoke_puffs(), 0u);
}

TEST_F(WeaponFlight, FriendsAndBurningTargetsAreDropped)
{
    struct Case {
        u8 target_group;
        // A bit mask with one bit for each group: 1u << 2 is a truce with group 2. The last case
        // sets bit 3 against a target of group 2, so the target is kept.
        u32 truce;
        u8 state;
        bool dropped;
    };
    const Case cases[] = {
        {1, 0, 0, true},               // own group
        {2, 1u << 2, 0, true},         // a truce with the target's group
        {2 | 0x20, 1u << 2, 0, true},  // only the low five bits name the group
        {2, 0, PERSON_BURNING, true},
        {2, 1u << 3, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.target_group * 100 + c.state);
        Thing *r = rocket(4000, 4000, 20);
        Thing *t = person(6000, 4000);
        t->U.UPerson.EffectiveGroup = c.target_group;
        t->State = c.state;
        // Row 1 belongs to the owner's group as set by rocket(). It is written anew for each case,
        // so no truce carries over.
        war_flags[1].Truce = c.truce;
        r->PTarget = (u32)t->SelfIndex;
        process_rocket(r);
        // Losing the target must not set the rocket off; it only stops being guided.
        ASSERT_TRUE(alive(r));
        EXPECT_EQ(r->PTarget == 0, c.dropped);
        EXPECT_EQ(r->X, (4000 + 100) << 8) << "flies on straight";
        // The rocket survived its turn, so it is unlinked and its slot released by hand before the
        // next case makes another.
        delete_node(r);
        remove_thing(r->SelfIndex);
    }
}

TEST_F(WeaponFlight, TruceRowOfAWildOwnerGroupStaysInTheTable)
{
    Thing *r = rocket(4000, 4000, 20);
    things[r->Owner].U.UPerson.EffectiveGroup = 0x7F;  // row 31, not 127
    // 0x7F & 0x1F is 31, so the truce is placed in that row. The target is dropped only if the
    // owner's group is masked before it is used as an index.
    war_flags[31].Truce = 1u << 2;
    Thing *t = person(6000, 4000);
    t->U.UPerson.EffectiveGroup = 2;
    r->PTarget = (u32)t->SelfIndex;
    process_rocket(r);
    EXPECT_EQ(r->PTarget, 0u);
    Thing *r2 = rocket(4000, 4200, 20);
    r2->Owner = 32000;  // outside the pool: no test, the target is kept
    r2->PTarget = (u32)t->SelfIndex;
    process_rocket(r2);
    EXPECT_EQ(r2->PTarget, (u32)t->SelfIndex);
}

TEST_F(WeaponFlight, HomingRocketWithATargetBehindExplodesAtOnce)
{
    Thing *r = rocket(4000, 4000, 20, 1);
    // The rocket flies toward +X and this target is 1000 units back along that axis.
    Thing *t = person(3000, 4000);
    t->U.UPerson.EffectiveGroup = 2;
    r->PTarget = (u32)t->SelfIndex;
    gameturn = (u32)r->SelfIndex & 1;  // an even sum: the rocket steers this turn
    process_rocket(r);
    EXPECT_FALSE(alive(r));
    EXPECT_TRUE(called("bang 95 4000,4000")) << weapon_calls_text();
}

TEST_F(WeaponFlight, HomingRocketTurnsTowardItsTarget)
{
    Thing *r = rocket(4000, 4000, 20, 1);
    Thing *t = person(5000, 5000);
    t->U.UPerson.EffectiveGroup = 2;
    r->PTarget = (u32)t->SelfIndex;
    // Index 7 gives gameturn 1 and a sum of 8; index 8 gives 0 and again 8. The parity is
    // therefore right whichever slot the rocket was given.
    gameturn = (u32)r->SelfIndex & 1;
    EXPECT_EQ(recalc_rocket_direction(r), 1);
    EXPECT_EQ(r->VX, r->VZ);
    // The target is 1000 away on both axes. The root of 2000000 is 1414, and 256000 / 1414 gives
    // 181 for each component.
    EXPECT_EQ(r->VX, 1000 * 256 / (s32)LqSqrL(2 * 1000 * 1000));
}

// A homing rocket level with its target flies level, and one reaching a
// destroyed target at its own height strikes it: a building on raised ground,
// standing or brought down by a collapse, as a person on the same ground.
TEST_F(WeaponFlight, HomingAndStrikingReadTheTargetsHeightOnAnyGround)
{
    for (const s16 alt : {0, 64}) {
        for (const bool building : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " person"));
            // Empties the pool, so things from the previous combination of ground and target
            // cannot be met by this rocket.
            init_things();
            raise_ground(alt);
            s16 target = 0;
            if (building) {
                target = building_on_ground(1, 5000, 4000, alt);
            } else {
                Thing *t = person(5000, 4000);
                set_thing_fine_y(t, alt_to_fine(AltHeight(alt)));
                target = t->SelfIndex;
            }
            things[target].Radius = 60;
            // Level with the target, beside it: the homing turn keeps it level.
            Thing *r = rocket(4000, 4500, alt + 10, 1);
            // A diagonal of full length, 181 on each axis. The target at +1000, -500 still counts
            // as ahead, so the rocket turns and does not explode.
            r->VX = 181, r->VZ = 181;
            r->PTarget = (u32)target;
            EXPECT_EQ(recalc_rocket_direction(r), 1);
            // The distance across is the root of 1000² + 500², or 1118, so VY is -2560 / 1118, cut
            // to -2. Reading the height as 0 on ground of 64 would make the drop 74 and VY -16, so
            // a wrong base height shows at once.
            EXPECT_EQ(r->VY, -10 * 256 / 1118) << "10 above the target, 1118 across";
            // A plain rocket at the destroyed target's height strikes it.
            if (building) {
                // A building goes through the collapse, which may change more than the flag; a
                // person only needs the flag set.
                collapse_as_the_game_does(target);
                ASSERT_TRUE(things[target].Flag & TngF_Destroyed);
                // Homing at the wreck, level with it, keeps it level too.
                Thing *h = rocket(4000, 4500, alt + 10, 1);
                h->VX = 181, h->VZ = 181;
                h->PTarget = (u32)target;
                EXPECT_EQ(recalc_rocket_direction(h), 1);
                EXPECT_EQ(h->VY, -10 * 256 / 1118) << "at the wreck";
            } else {
                things[target].Flag |= TngF_Destroyed;
            }
            // One step of 100 takes this rocket from 4900 to 5000, right onto the target at the
            // same height.
            Thing *s = rocket(4900, 4000, alt + 10);
            s->PTarget = (u32)target;
            // Drops what the collapse and earlier steps logged, so the bang found below comes from
            // this rocket.
            weapon_calls().clear();
            process_rocket(s);
            EXPECT_FALSE(alive(s));
            EXPECT_TRUE(called("bang 95 5000,4000")) << weapon_calls_text();
        }
    }
}

TEST_F(WeaponFlight, OnlySpotAndHomingRocketsStopAtTheirPoint)
{
    struct Case {
        u8 subtype;
        u32 flag;
        bool stops;
    };
    // The same plain rocket appears with and without TF_SHOT_AT_SPOT, so the flag alone makes the
    // difference; subtype 1 stops without it.
    const Case cases[] = {{0, TngF_Unkn0004, false}, {0, TngF_Unkn0004 | TF_SHOT_AT_SPOT, true}, {1, TngF_Unkn0004, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag + c.subtype);
        Thing *r = rocket(4000, 4000, 20, c.subtype, c.flag);
        // Exactly one step ahead, so the rocket reaches its point during this turn.
        r->U.UWeapon.TargetX = 4100;
        process_rocket(r);
        EXPECT_EQ(alive(r), !c.stops);
        if (alive(r)) {
            delete_node(r);
            remove_thing(r->SelfIndex);
        }
    }
}

TEST_F(WeaponFlight, GroundLiftsTheRocketUnlessTheCellBlocks)
{
    // Cells are 256 units wide: 4000 falls in column 15 and 4100 in column 16. The neighbours are
    // raised too, so the ground is flat around the whole step.
    for (s32 x = 15; x <= 17; x++)
        for (s32 z = 14; z <= 17; z++)
            map_element(x, z)->Alt = 4;
    Thing *r = rocket(4000, 4000, 0);
    process_rocket(r);
    ASSERT_TRUE(alive(r));
    // 1024 for the ground plus 2560 of clearance makes 3584, although the rocket started at height
    // 0.
    EXPECT_EQ(thing_fine_y(r).raw(), 4 * 256 + 2560) << "80 units above the ground";
    // The rocket now stands at 4100, and its next step to 4200 stays in column 16, the cell being
    // blocked here. Put back to height 0, it is below the ground again, but this time it explodes
    // instead of being lifted.
    map_element(4100 >> 8, 4000 >> 8)->Flags2 = 0x04;
    set_thing_fine_y(r, FineHeight(0));
    weapon_calls().clear();
    process_rocket(r);
    EXPECT_FALSE(alive(r));
    EXPECT_TRUE(called("bang 95 4100,4000")) << "at its old position: " << weapon_calls_text();
}

TEST_F(WeaponFlight, SeaMakesASplashAndNoBang)
{
    struct Case {
        bool spot;  // arriving at a marked spot, else coming down on a blocked cell
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.spot);
        sea = true;
        // At height 20 the spot rocket ends by arriving; at height 0 the other one ends by meeting
        // the ground in the blocked cell.
        Thing *r = rocket(4000, 4000, c.spot ? 20 : 0, 0, TngF_Unkn0004 | (c.spot ? TF_SHOT_AT_SPOT : 0));
        if (c.spot)
            r->U.UWeapon.TargetX = 4050;
        else
            map_element(4100 >> 8, 4000 >> 8)->Flags2 = 0x01;
        weapon_calls().clear();
        process_rocket(r);
        EXPECT_FALSE(alive(r));
        // The full log is compared, so a fire, bang or shockwave over water would fail the test.
        EXPECT_EQ(weapon_calls_text(), "stop 24@" + std::to_string(r->SelfIndex) + "|sound 3");
        size_t splashes = 0;
        for (SimpleThing *e : scale_effects())
            splashes += e->SubType == SubTT_SEFF_SPLASH_WATER && e->Scale >= 62 && e->Scale < 190;
        EXPECT_EQ(splashes, 1u);
        // The map cell and the effects outlast the case. Left in place, they would block the next
        // rocket's path and add to its splash count.
        map_element(4100 >> 8, 4000 >> 8)->Flags2 = 0;
        for (SimpleThing *e : scale_effects()) {
            delete_snode(e);
            remove_sthing(e->SelfIndex);
        }
    }
}

TEST_F(WeaponFlight, HitsThePersonItReachesWithTheRocketDamage)
{
    Thing *r = rocket(4000, 4000, 20);
    Thing *t = person(4100, 4000);
    // Group 2 has no truce with the owner here, so the target is not dropped before the rocket
    // reaches it.
    t->U.UPerson.EffectiveGroup = 2;
    // Level with the rocket, so a difference in height cannot cause a miss.
    set_thing_fine_y(t, thing_fine_y(r));
    t->Health = 10000;
    t->U.UPerson.MaxHealth = 10000;
    r->PTarget = (u32)t->SelfIndex;
    process_rocket(r);
    EXPECT_FALSE(alive(r));
    EXPECT_LT(t->Health, 10000);
    EXPECT_TRUE(called("bang 95 4100,4000")) << weapon_calls_text();
}

TEST_F(WeaponFlight, SmokeTrailDrawsFourTimesPerPuff)
{
    Thing *r = rocket(4000, 4000, 20);
    lqSeed = 12345;
    u32 expect_seed = 12345;
    {
        const u32 saved = lqSeed;
        // Eight puffs at four draws each make 32 draws. They are run ahead to learn the final
        // seed, then the seed is put back so the rocket starts from 12345 as well.
        for (int i = 0; i < 32; i++)
            LqRandomAnyShort();
        expect_seed = lqSeed;
        lqSeed = saved;
    }
    process_rocket(r);
    ASSERT_TRUE(alive(r));
    EXPECT_EQ(smoke_puffs(), 8u);
    // Matches only if the turn used exactly that many draws; one more or one fewer would shift
    // every later random result.
    EXPECT_EQ(lqSeed, expect_seed);
    for (SimpleThing *e : scale_effects()) {
        EXPECT_EQ(e->U.UEffect.Owner, r->Owner);
        // Lifetimes vary over the eight values from 28 to 35.
        EXPECT_GE(e->Timer1, 28);
        EXPECT_LE(e->Timer1, 35);
        EXPECT_EQ(e->Scale, 256);
    }
}

TEST_F(WeaponFlight, LeavingTheMapExplodesAtTheOldPosition)
{
    // One step would end at 32800, beyond the s16 limit of 32767. The target point wraps to a
    // negative value here, which does no harm because a plain rocket does not stop at its point.
    Thing *r = rocket(32700, 4000, 20);
    process_rocket(r);
    EXPECT_FALSE(alive(r));
    EXPECT_TRUE(called("bang 95 32700,4000")) << weapon_calls_text();
}

TEST_F(WeaponFlight, BeamsSparkAtTheirEndUntilTheTimerRunsOut)
{
    struct Case {
        u8 type;
        s16 timer;
        size_t sparks;
        u16 scale;  // of the spark; 0 not checked
    };
    // With one turn left the beam is removed and leaves no spark; with more it stays and makes
    // one.
    const Case cases[] = {{TT_LASER11, 1, 0, 0}, {TT_LASER11, 3, 1, 0}, {TT_LASER38, 2, 1, 0},
        {TT_LASER_ELEC, 1, 0, 0}, {TT_LASER_ELEC, 4, 1, 44}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type * 100 + c.timer);
        Thing *b = &things[make_thing(c.type, 0, 4000, 4000, 20)];
        b->Timer1 = c.timer;
        // For beams these three fields hold the far end as a point in map units, not a velocity,
        // which is why the spark is expected at 4300.
        b->VX = 4300, b->VY = 20, b->VZ = 4000;
        if (c.type == TT_LASER_ELEC)
            process_laser_elec(b);
        else
            process_laser(b);
        std::vector<SimpleThing *> s = sparks();
        ASSERT_EQ(s.size(), c.sparks);
        EXPECT_EQ(in_use(b), c.sparks != 0) << "a beam at its last turn is gone";
        if (!s.empty()) {
            EXPECT_EQ(s[0]->X >> 8, 4300);
            if (c.scale != 0) {
                EXPECT_EQ(s[0]->Scale, c.scale);
            }
            // Spark and beam are both released, or the next case would count this spark as its
            // own.
            delete_snode(s[0]);
            remove_sthing(s[0]->SelfIndex);
            delete_node(b);
            remove_thing(b->SelfIndex);
        }
    }
}

// Adds a bolt with its owner 500 units behind it, and targets with enough health to take a hit and
// still show the exact loss.
class GuidedBolt : public WeaponFlight {
protected:
    Thing *bolt(s32 mx, s32 mz, s32 my, Thing *p_target, s16 timer = 30)
    {
        Thing *b = &things[make_thing(TT_LASER_GUIDED, 0, mx, mz, my)];
        b->Timer1 = timer;
        b->PTarget = (u32)p_target->SelfIndex;
        b->Owner = person(mx - 500, mz)->SelfIndex;
        return b;
    }
    Thing *target(s32 mx, s32 mz)
    {
        Thing *t = person(mx, mz);
        t->Health = 30000;
        t->U.UPerson.MaxHealth = 30000;
        return t;
    }
};

TEST_F(GuidedBolt, HitsOnceWithin128AndIsGone)
{
    struct Case {
        s32 dz;
        s16 timer;
        bool hits;
        bool gone;
    };
    // The limit is exclusive: 127 hits and 128 does not. A bolt on its last turn still hits when
    // in range, while one at 300 just expires.
    const Case cases[] = {{100, 30, true, true}, {100, 1, true, true}, {127, 5, true, true}, {128, 5, false, false},
        {300, 1, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dz * 100 + c.timer);
        Thing *t = target(4000, 4000 + c.dz);
        Thing *b = bolt(4000, 4000, 300, t, c.timer);
        const s16 before = t->Health;
        process_laser_guided(b);
        EXPECT_EQ(t->Health < before, c.hits);
        EXPECT_EQ(!in_use(b), c.gone);
        if (c.hits) {
            // One hit of 1000 whatever the timer.
            Thing *twin = target(6000, 6000);
            // The twin takes a direct hit of 1000 with the same starting health. Comparing the two
            // avoids assuming how much of the 1000 is really taken off.
            thing_hit_by_bullet(twin->SelfIndex, 1000, 0, 0, 0, 0, 3);
            EXPECT_EQ(t->Health, twin->Health);
        }
        if (!c.gone) {
            delete_node(b);
            remove_thing(b->SelfIndex);
        }
    }
}

TEST_F(GuidedBolt, NoTargetEndsTheBolt)
{
    Thing *t = target(5000, 4000);
    Thing *b = bolt(4000, 4000, 20, t);
    // Cleared afterwards because bolt() needs a real target to read an index from.
    b->PTarget = 0;
    process_laser_guided(b);
    EXPECT_FALSE(in_use(b));
}

TEST_F(GuidedBolt, KeepsItsHeightAndTurnsHardAtATargetBehind)
{
    // Heading 0 points along +Z, so a target 2000 toward -Z is directly behind.
    Thing *t = target(4000, 4000 - 2000);
    set_thing_fine_y(t, FineHeight(900 << 8));
    Thing *b = bolt(4000, 4000, 20, t);
    b->U.UWeapon.Heading = 0;
    s32 d0 = 0;
    const s32 wanted = arctan(0, 2000);
    // Gives the turn for this step and writes the distance to move into d0. For a target right
    // behind, that is a turn of 100 with a step of 48.
    const s32 turn0 = calc_angle_rate(wanted, 0, &d0);
    process_laser_guided(b);
    ASSERT_TRUE(in_use(b));
    EXPECT_EQ(thing_fine_y(b).raw(), 20 << 8) << "height kept";
    EXPECT_EQ(b->Timer1, 29);
    EXPECT_EQ(std::abs(turn0), 100);
    EXPECT_EQ(d0, 48);
    // A full circle is 2048 units, so the mask wraps a negative turn: -100 becomes 1948.
    EXPECT_EQ(b->U.UWeapon.Heading, turn0 & 0x7FF);
    const s32 h = b->U.UWeapon.Heading;
    // The step uses the heading after the turn, not the old one. Adding 512, a quarter circle,
    // turns the sine into the cosine for Z; with heading 1948 that reads entry 2460, past one full
    // circle.
    EXPECT_EQ(b->X, (4000 << 8) + ((lqSinTable[h] * 48) >> 8));
    EXPECT_EQ(b->Z, (4000 << 8) + ((lqSinTable[h + 512] * 48) >> 8));
}

} // namespace
