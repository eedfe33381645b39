// Stasis and time pods: their phases, who is slowed and who is sent away,
// the bounded passenger walk, and pods and bombs beyond the map's edge.
#include <gtest/gtest.h>

#include <string>

#include "weapon_world_fixture.h"

#include "building.h"
#include "pods.h"
#include "razor.h"
#include "vehicle.h"
#include "vehicle_weapon.h"

namespace {

class WeaponPods : public WeaponWorld {
protected:
    void SetUp() override
    {
        WeaponWorld::SetUp();
        // Starting from the defaults means that just the hooks assigned below differ.
        pod_hooks = pod_hooks_default;
        pod_hooks.is_sample_playing = [](s32, s16, SNDSAMPLE *) -> TqBool { return false; };
        pod_hooks.play_dist_ssample = [](void *, s16 s, u16 v, u16, u16, s8, u8) -> SampleInfo * {
            weapon_call("pod sound " + std::to_string(s) + " v" + std::to_string(v));
            return nullptr;
        };
        pod_hooks.set_dist_volume = [](SimpleThing *, s16, s32) {};
        pod_hooks.stop_sample_using_heap = [](s16, s16 s) { weapon_call("stop " + std::to_string(s)); };
        pod_hooks.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            weapon_call("play " + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        pod_hooks.stop_looped_weapon_sample = [](Thing *p, u8) { weapon_call("stop weapon@" + std::to_string(p->SelfIndex)); };
        // The razor code has its own table; its sounds are silenced without being recorded, since
        // the wire test looks at flags alone.
        razor_hooks = razor_hooks_default;
        razor_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        razor_hooks.stop_sample_using_heap = [](s16, s16) {};
    }
    void TearDown() override
    {
        pod_hooks = pod_hooks_default;
        razor_hooks = razor_hooks_default;
        WeaponWorld::TearDown();
    }

    // The bit that the tests read as slowed by a stasis pod; away() below does the same for time
    // pods.
    static bool slowed(const Thing *p) { return (p->Flag2 & TgF2_Unkn2000000) != 0; }
    static bool away(const Thing *p) { return (p->Flag2 & TgF2_Unkn0002) != 0; }

    Thing *vehicle_at(s32 mx, s32 mz)
    {
        Thing *v = &things[make_thing(TT_VEHICLE, 40, mx, mz)];
        v->Radius = 100;
        // The index is recomputed from the pointer, because passenger links and the recorded sound
        // calls identify a thing by it.
        v->SelfIndex = (s16)(v - things);
        return v;
    }

    // Counts through the pool and not through a kept pointer, so the loops below notice that a pod
    // has ended and stop before processing its slot again. The callback returns true to keep the
    // walk going.
    static int pods_of(u8 type)
    {
        int n = 0;
        for_each_used_sthing([&](s16 i) { n += sthings[i].Type == type; return true; });
        return n;
    }
};

TEST_F(WeaponPods, StasisPodGrowsHoldsShrinksAndEnds)
{
    SimpleThing *pod = create_stasis_pod(5000, AltHeight(0), 5000, 50, nullptr);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->Type, TT_STASIS_POD);
    int turns[4] = {};
    s16 radius_at_hold = 0;
    // The limit of 400 turns stops a pod that does not end from hanging the test; a normal life is
    // 177 turns.
    for (int t = 0; t < 400 && pods_of(TT_STASIS_POD) == 1; t++) {
        const s16 state = pod->State;
        // Fatal checks, because the state is used as an index into the four counters.
        ASSERT_GE(state, 0);
        ASSERT_LE(state, 3);
        turns[state]++;
        process_stasis_pod(pod);
        // The radius is caught on the turn the state changes, before holding or shrinking can
        // affect it.
        if (state == StasisPod_GROWING && pod->State == StasisPod_HOLDING)
            radius_at_hold = pod->Radius;
    }
    // A turn is counted under the state it began in, so the one that switches phases belongs to
    // the phase it leaves: 51 + 101 + 24 + 1 = 177.
    EXPECT_EQ(turns[0], 51);
    EXPECT_EQ(turns[1], 101);
    EXPECT_EQ(turns[2], 24);
    EXPECT_EQ(turns[3], 1);
    EXPECT_EQ(radius_at_hold, 816);
    EXPECT_EQ(pods_of(TT_STASIS_POD), 0);
}

TEST_F(WeaponPods, StasisSparesOnlyTheOwnersGroupAndNoSimpleThings)
{
    Thing *owner = person(900, 900);
    owner->U.UPerson.Group = 3;
    Thing *friend_ = person(5050, 5000);
    friend_->U.UPerson.Group = 3;
    Thing *foe = person(5000, 5100);
    foe->U.UPerson.Group = 4;
    Thing *car = vehicle_at(4950, 5000);
    // The car is given the owner's group too and is still expected to be slowed, so the group
    // spares persons but not this vehicle.
    car->U.UPerson.Group = 3;
    // 1000 units from the pod, well outside the radius of 200; the others stand 50 or 100 away.
    Thing *far = person(6000, 5000);
    far->U.UPerson.Group = 4;
    const s16 st = make_sthing(TT_STATIC, 0, 5010, 5010);
    // Copied before the pod is created, because creation already changes the list links of its
    // neighbours.
    const SimpleThing before = sthings[st];
    SimpleThing *pod = create_stasis_pod(5000, AltHeight(0), 5000, 50, owner);
    pod->Radius = 200;
    find_and_stasis(pod, pod->Radius);
    EXPECT_FALSE(slowed(friend_));
    EXPECT_TRUE(slowed(foe));
    EXPECT_TRUE(slowed(car));
    EXPECT_FALSE(slowed(far));
    SimpleThing after = sthings[st];
    // Only the list links move: the pod joins the lists beside it.
    after.MapwhoPrev = before.MapwhoPrev, after.MapwhoNext = before.MapwhoNext;
    after.ListPrev = before.ListPrev, after.ListNext = before.ListNext;
    // Comparing the whole structure catches a change in whichever field it happens.
    EXPECT_EQ(memcmp(&before, &after, sizeof(SimpleThing)), 0);
}

// A pod slows what stands on its own ground: a building (its height kept
// eightfold) on raised ground as a person there.
TEST_F(WeaponPods, StasisReachesWhatStandsOnItsGroundWhateverItsKind)
{
    for (const s16 alt : {0, 12, 13, 64}) {
        SCOPED_TRACE(alt);
        // Each height begins with fresh things, so those of the previous pass do not stand in the
        // pod's reach.
        init_things();
        raise_ground(alt);
        Thing *who = person(5050, 5000);
        // The person is lifted to the raised ground by hand; otherwise a height difference could
        // keep the pod from reaching him.
        set_thing_fine_y(who, alt_to_fine(AltHeight(alt)));
        Thing *gate = &things[building_on_ground(SubTT_BLD_GATE, 4950, 5000, alt)];
        gate->Radius = 100;
        SimpleThing *pod = create_stasis_pod(5000, AltHeight(alt), 5000, 50, nullptr);
        ASSERT_NE(pod, nullptr);
        pod->Radius = 200;
        find_and_stasis(pod, pod->Radius);
        EXPECT_TRUE(slowed(who));
        EXPECT_TRUE(slowed(gate));
    }
}

TEST_F(WeaponPods, StasisNeverSearchesTilesZero)
{
    struct Row {
        s32 mx, mz;
        // A tile is 256 units wide, so 100 lies in tile 0 and 300 in tile 1. Each pod stands
        // exactly on its person, which rules out distance as the reason for a miss.
        bool slowed;
    } rows[] = {{100, 1000, false}, {1000, 100, false}, {300, 1000, true}, {1000, 300, true}};
    for (const Row &r : rows) {
        Thing *p = person(r.mx, r.mz);
        SimpleThing *pod = create_stasis_pod(r.mx, AltHeight(0), r.mz, 50, nullptr);
        find_and_stasis(pod, 300);
        EXPECT_EQ(slowed(p), r.slowed) << r.mx << "," << r.mz;
        // The pod was not run to its end, so it is unlinked from the map first and its slot given
        // back afterwards; the next row then starts without it.
        delete_snode(pod);
        remove_sthing(pod->SelfIndex);
    }
}

TEST_F(WeaponPods, StasisPodReachesTheMapsFarEdgeButNoFurther)
{
    EXPECT_EQ(create_stasis_pod(-1, AltHeight(0), 100, 50, nullptr), nullptr);
    EXPECT_EQ(create_stasis_pod(100, AltHeight(0), 32769, 50, nullptr), nullptr);
    Thing *p = person(32700, 32700);
    // 32768 is the last position accepted, one unit beyond tile 127, where the person stands
    // (32700 / 256 is 127.7). The search has to stay on the map and still find him.
    SimpleThing *pod = create_stasis_pod(32768, AltHeight(0), 32768, 50, nullptr);
    ASSERT_NE(pod, nullptr);
    for (int t = 0; t < 300 && pods_of(TT_STASIS_POD) == 1; t++)
        process_stasis_pod(pod);
    EXPECT_EQ(pods_of(TT_STASIS_POD), 0);
    // The mark is still there after the pod has gone.
    EXPECT_TRUE(slowed(p));
}

TEST_F(WeaponPods, TimePodTakesOneThingATurnWhileGrowing)
{
    Thing *a = person(5000, 5000);
    Thing *b = person(5040, 5000);
    Thing *car = vehicle_at(5000, 5040);
    Thing *rider = person(5000, 5040);
    rider->Flag |= PF_IN_VEHICLE;
    // The rider becomes a passenger by hand: flagged as in a vehicle, placed at the head of the
    // car's chain, ended with link 0, and taken off the map lists.
    car->U.UVehicle.PassengerHead = rider->SelfIndex;
    rider->U.UPerson.LinkPassenger = 0;
    delete_node(rider);
    const s16 bld = make_thing(TT_BUILDING, 1, 5000, 4960);
    things[bld].Radius = 50;
    SimpleThing *pod = create_time_pod(5000, AltHeight(0), 5000, 50);
    pod->Radius = 300;
    for (int t = 0; t < 3; t++) {
        // The sum counts the three things that may be taken, so a rise of one each turn means that
        // none is skipped and no two go together. The rider is left out, as he goes along with the
        // car.
        const int before = (int)away(a) + away(b) + away(car);
        process_time_pod(pod);
        EXPECT_EQ((int)away(a) + away(b) + away(car), before + 1) << "turn " << t;
    }
    EXPECT_TRUE(away(rider));
    EXPECT_FALSE(away(&things[bld]));
    EXPECT_EQ(a->U.UPerson.AwayTimer, 100);
    EXPECT_FALSE(on_mapwho(a));
    // The sound names are tied to the index of the thing, which shows that they were played for
    // this person.
    EXPECT_TRUE(called("play 51@" + std::to_string(a->SelfIndex)));
    EXPECT_TRUE(called("stop weapon@" + std::to_string(a->SelfIndex)));
}

// The search turns up mounted guns, which are buildings, but a time pod
// never sends one away.
TEST_F(WeaponPods, TimePodNeverTakesAMountedGun)
{
    const s16 gun = make_thing(TT_BUILDING, SubTT_BLD_MGUN, 5000, 5000);
    things[gun].Radius = 50;
    SimpleThing *pod = create_time_pod(5000, AltHeight(0), 5000, 50);
    pod->Radius = 300;
    // As many turns as the growing pod above needs to take three things, so the gun has had its
    // chance.
    for (int t = 0; t < 3; t++)
        process_time_pod(pod);
    EXPECT_FALSE(away(&things[gun]));
    EXPECT_TRUE(on_mapwho(&things[gun]));
    EXPECT_FALSE(called("play 51@" + std::to_string(gun)));
}

TEST_F(WeaponPods, TimePodSendsAWireLayerAwayWithHisWireFinished)
{
    Thing *p = person(5000, 5000, WEP_RAZOR_WIRE);
    // Puts the person in the middle of laying wire; being sent away has to end that, or the flag
    // checked below would stay set.
    init_razor_wire(p, 0);
    SimpleThing *pod = create_time_pod(5000, AltHeight(0), 5000, 50);
    process_time_pod(pod);
    EXPECT_TRUE(away(p));
    EXPECT_FALSE(p->Flag2 & PF2_LAYING_RAZOR_WIRE);
}

TEST_F(WeaponPods, ShrinkingTimePodTakesNothing)
{
    Thing *a = person(5000, 5000);
    SimpleThing *pod = create_time_pod(5000, AltHeight(0), 5000, 50);
    pod->State = TimePod_SHRINKING;
    // The person stands at the centre of a wide radius, so the shrinking state alone can be what
    // spares him.
    pod->Radius = 600;
    pod->Timer1 = 23;
    int turns = 0;
    while (pods_of(TT_TIME_POD) == 1 && turns < 100) {
        process_time_pod(pod);
        turns++;
    }
    // The 24 shrinking turns seen with the stasis pod and one closing turn make the same 25.
    EXPECT_EQ(turns, 25);
    EXPECT_FALSE(away(a));
}

TEST_F(WeaponPods, PassengerWalkIsBounded)
{
    // A chain that loops back on itself, and one that leaves the pool.
    Thing *car = vehicle_at(5000, 5000);
    Thing *a = person(800, 800), *b = person(820, 800);
    car->U.UVehicle.PassengerHead = a->SelfIndex;
    a->U.UPerson.LinkPassenger = b->SelfIndex;
    b->U.UPerson.LinkPassenger = a->SelfIndex;
    int visits = 0;
    // False reports that the walk was cut off at the limit; without it the loop a, b, a would go
    // on for ever.
    EXPECT_FALSE(for_each_vehicle_passenger(car, [&](s16) { visits++; return true; }));
    EXPECT_EQ(visits, VEHICLE_PASSENGER_LINKS_MAX);
    // An index outside the pool ends the walk like the end of a chain, after the two valid riders
    // and with the result true.
    b->U.UPerson.LinkPassenger = 1500;
    visits = 0;
    EXPECT_TRUE(for_each_vehicle_passenger(car, [&](s16) { visits++; return true; }));
    EXPECT_EQ(visits, 2);
    // The pod marks the chain's riders and stops.
    b->U.UPerson.LinkPassenger = a->SelfIndex;
    SimpleThing *pod = create_time_pod(5000, AltHeight(0), 5000, 50);
    pod->Radius = 200;
    find_and_time_travel(pod);
    EXPECT_TRUE(away(car) && away(a) && away(b));
}

TEST_F(WeaponPods, AirStrikeBombsFallUpTo1500BeyondTheEdge)
{
    const s16 strike = make_thing(TT_AIR_STRIKE, 0, 32700, 32700);
    delete_node(&things[strike]);
    things[strike].Timer1 = 200;
    s32 beyond = 0;
    // Stops when the strike has removed itself, since its slot must not be processed again after
    // that.
    for (int t = 0; t < 210 && things[strike].Type == TT_AIR_STRIKE && things_used > 0; t++)
        process_air_strike(&things[strike]);
    for_each_used_sthing([&](s16 i) {
        const SimpleThing &s = sthings[i];
        if (s.Type == TT_NUCLEAR_BOMB) {
            // Coordinates have 8 fraction bits, so a shift by 8 gives map units, with 34200 as the
            // limit here. Nonfatal EXPECT is needed because the callback returns a value.
            EXPECT_LE(s.X >> 8, 32700 + 1500);
            // A bomb on the map has to be in its tile's list, either behind another entry or as
            // the head. One beyond the edge has no tile to look up, so it is just counted.
            if ((s.X >> 8) >= MAP_COORD_WIDTH || (s.Z >> 8) >= MAP_COORD_HEIGHT)
                beyond++;
            else
                EXPECT_TRUE(s.MapwhoPrev != 0 || map_element(s.X >> 16, s.Z >> 16)->MapwhoHead == i);
        }
        return true;
    });
    // Without a bomb beyond the edge the checks above would pass and prove nothing.
    EXPECT_GT(beyond, 0);
}

}  // namespace
