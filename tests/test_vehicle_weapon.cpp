// The guns of tanks and mechs: the rider's aim handed over, who may fire,
// the tank's refire delay and barrels, the mech's firing animation and the
// launchers and lasers it raises, and the bounded passenger search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "vehicle.h"
#include "vehicle_weapon.h"
#include "vehmech.h"

namespace {

// Four gun hooks are replaced by lambdas that write a line to the weapon call log, so the tests of
// this class judge a shot by comparing log text and order.
class VehicleGuns : public WeaponWorld {
protected:
    // The hook lambdas capture nothing, so what they write to has to be static. It therefore
    // outlives a single test, and SetUp empties it.
    static inline std::vector<int> barrels;

    void SetUp() override
    {
        WeaponWorld::SetUp();
        barrels.clear();
        // Starting from the defaults means that a hook not replaced below keeps its real function
        // instead of what an earlier test left there.
        vehicle_weapon_hooks = vehicle_weapon_hooks_default;
        // The hook receives the rider, not the tank, so it goes from the rider's `Vehicle` to the
        // turret and notes `ShotTurn`, the barrel whose turn it is at that shot.
        vehicle_weapon_hooks.init_v_rocket = [](Thing *p) {
            const Thing &tank = things[p->U.UPerson.Vehicle];
            barrels.push_back(things[tank.U.UVehicle.Turret].U.UObject.ShotTurn);
            weapon_call("tank rocket");
        };
        // Logging the launch x lets a test tell the two launchers apart.
        vehicle_weapon_hooks.init_mech_rocket = [](Thing *, Thing *, s32 x, EighthHeight, s32) {
            weapon_call("mech rocket " + std::to_string(x));
        };
        vehicle_weapon_hooks.init_laser_guided = [](Thing *, s32 n) { weapon_call("lasers " + std::to_string(n)); };
        vehicle_weapon_hooks.mech_unkn_func_05 = [](u32 slot, u32 track, u32 anim) {
            weapon_call("anim " + std::to_string(slot) + "," + std::to_string(track) + "," + std::to_string(anim));
        };
    }
    void TearDown() override
    {
        // The hooks are global and would otherwise reach into the next test.
        vehicle_weapon_hooks = vehicle_weapon_hooks_default;
        WeaponWorld::TearDown();
    }

    Thing *vehicle(u8 subtype)
    {
        // The slot number is the pointer's offset from `things`. `SelfIndex` is set by hand
        // because `rider` copies it into the person's `Vehicle` link.
        Thing *v = &things[make_thing(TT_VEHICLE, subtype, 4000, 4000)];
        v->SelfIndex = (s16)(v - things);
        // Only a tank gets a turret thing here, so a mech made by this helper has to fire without
        // one.
        if (subtype == SubTT_VEH_TANK) {
            Thing *t = &things[make_thing(TT_VEH_TURRET, 0, 4000, 4000)];
            v->U.UVehicle.Turret = (s16)(t - things);
        }
        return v;
    }

    // A rider at the head of the vehicle's passenger list.
    Thing *rider(Thing *v)
    {
        Thing *p = person(4000, 4000);
        p->Flag |= PF_IN_VEHICLE;
        p->U.UPerson.Vehicle = v->SelfIndex;
        // The new rider takes over the old head before replacing it. After making a and then b the
        // chain runs b, a, so the last rider made is the first one a search meets.
        p->U.UPerson.LinkPassenger = v->U.UVehicle.PassengerHead;
        v->U.UVehicle.PassengerHead = p->SelfIndex;
        return p;
    }

    int count(const std::string &what) const
    {
        int n = 0;
        // Compares whole log lines, so "tank rocket" is not counted inside a longer entry; a match
        // adds 1 to n and anything else 0.
        for (const std::string &e : weapon_calls())
            n += e == what;
        return n;
    }
};

TEST_F(VehicleGuns, OnlyTheControlledAgentOfTwoAimsTheTank)
{
    Thing *tank = vehicle(SubTT_VEH_TANK);
    Thing *a = rider(tank), *b = rider(tank);
    make_agent(a, 0, 0);
    make_agent(b, 0, 1);
    a->Flag |= PF_CONTROLLED;
    Thing *foe = person(5000, 5000), *other = person(5200, 5000);
    a->PTarget = (u32)foe->SelfIndex;
    b->PTarget = (u32)other->SelfIndex;
    EXPECT_EQ(get_vehicle_passenger_in_player_control(tank), a->SelfIndex);
    // The agent who is not controlled goes first, while the tank has no target yet: had b's aim
    // been taken, `PTarget` would no longer be 0.
    process_vehicle_weapon(tank, b);
    EXPECT_EQ(tank->PTarget, 0u);
    process_vehicle_weapon(tank, a);
    EXPECT_EQ(tank->PTarget, (u32)foe->SelfIndex);
    EXPECT_EQ(tank->Attacker, TANK_AIM_NEW_TARGET);
    // Without a controlled agent aboard, the other agent aims.
    a->Flag &= ~PF_CONTROLLED;
    // The tank still holds the first target here, so the change to `other` shows that b's aim is
    // now accepted.
    process_vehicle_weapon(tank, b);
    EXPECT_EQ(tank->PTarget, (u32)other->SelfIndex);
}

TEST_F(VehicleGuns, ANewPointEachTurnNeverFiresTheSamePointDoes)
{
    Thing *tank = vehicle(SubTT_VEH_TANK);
    Thing *a = rider(tank);
    make_agent(a, 0, 0);
    // With these flags the aim is the player's point in `AimX` and `AimZ`, not a target thing. The
    // trigger is held through the whole test, so only the state of the aim decides about firing.
    a->Flag |= PF_CONTROLLED | PF_SAP | PF_TRIGGER;
    for (int t = 0; t < 10; t++) {
        tank->Attacker = 0;  // the turret settled on the last point
        // The point moves by 10 each pass, from 3000 up to 3090. A changed point marks the aim as
        // new again, which overrides the 0 written just before and holds back the shot.
        players[0].AimX[0] = (s16)(3000 + 10 * t);
        players[0].AimZ[0] = 3000;
        process_vehicle_weapon(tank, a);
        EXPECT_EQ(tank->Attacker, VEHICLE_AIM_NEW_POINT);
        EXPECT_TRUE(tank->Flag & VehF_AIM_POINT);
    }
    EXPECT_EQ(count("tank rocket"), 0);
    // The point stays at 3090 this time, so the settled aim is kept and the trigger fires exactly
    // once.
    tank->Attacker = 0;
    process_vehicle_weapon(tank, a);
    EXPECT_EQ(count("tank rocket"), 1);
    EXPECT_EQ(tank->U.UVehicle.AimX, 3090);
    EXPECT_EQ(tank->U.UVehicle.AimY, 20);  // the ground's height and 20
}

TEST_F(VehicleGuns, TankFiresOncePerTwentyTurnsCyclingBarrels)
{
    Thing *tank = vehicle(SubTT_VEH_TANK);
    Thing *guard = rider(tank);
    Thing *foe = person(5000, 5000);
    guard->PTarget = (u32)foe->SelfIndex;
    guard->Flag |= PF_TRIGGER;
    // The first call only takes up the target. At one shot per twenty turns, 100 turns then hold
    // five shots, at turns 1, 21, 41, 61 and 81.
    for (int t = 0; t < 100; t++) {
        // No person processing runs in this loop, so the test counts the refire delay down itself,
        // before the gun is looked at.
        if (guard->U.UPerson.WeaponTurn > 0)
            guard->U.UPerson.WeaponTurn--;
        process_vehicle_weapon(tank, guard);
        // No turret code runs either; writing 0 plays the part of a turret that has reached its
        // aim.
        tank->Attacker = 0;
    }
    // The fifth shot is back at barrel 0, which shows the count wrapping after 3.
    EXPECT_EQ(barrels, std::vector<int>({0, 1, 2, 3, 0}));
    // Without the trigger, or without a turret, nothing fires.
    guard->Flag &= ~PF_TRIGGER;
    // With the delay cleared and the aim settled, the missing trigger is the only thing left that
    // can hold the shot back.
    guard->U.UPerson.WeaponTurn = 0;
    process_vehicle_weapon(tank, guard);
    guard->Flag |= PF_TRIGGER;
    // Slot 0 means that no turret is mounted.
    tank->U.UVehicle.Turret = 0;
    process_vehicle_weapon(tank, guard);
    EXPECT_EQ(barrels.size(), 5u);
}

// A destroyed tank's `Attacker` names who destroyed it, not an aim: a
// destroyer of a low index does not make the wreck's gun fire.
TEST_F(VehicleGuns, ATankDestroyedByAShotDoesNotFire)
{
    Thing *tank = vehicle(SubTT_VEH_TANK);
    // Low enough for the single hit below to destroy the tank.
    tank->Health = 10;
    Thing *guard = rider(tank);
    Thing *foe = person(5000, 5000);
    guard->PTarget = (u32)foe->SelfIndex;
    guard->Flag |= PF_TRIGGER;
    process_vehicle_weapon(tank, guard);
    ASSERT_EQ(tank->Attacker, TANK_AIM_NEW_TARGET);
    // The destroyer's index must lie in the range that would count as a settled aim; otherwise the
    // test would pass without showing anything.
    ASSERT_LE(foe->SelfIndex, VEHICLE_AIM_FIRE_MAX);
    // The hit writes the shooter's index into `Attacker`, over the aim mark checked above.
    vehicle_hit_by_bullet(tank, 1000, 0, 0, 0, foe->SelfIndex, 3);
    ASSERT_TRUE(tank->Flag & TngF_Destroyed);
    process_vehicle_weapon(tank, guard);
    EXPECT_EQ(count("tank rocket"), 0);
    EXPECT_EQ(tank->Attacker, foe->SelfIndex) << "its destroyer stays named";
}

TEST_F(VehicleGuns, MechRiderWhoIsNoAgentHoldsTheTrigger)
{
    Thing *mech = vehicle(SubTT_VEH_MECH);
    // The owner's number comes back below as the first figure of the logged animation, its slot.
    mech->Owner = 2;
    mech->U.UVehicle.MechFlags = MechEv_IDLE;
    Thing *guard = rider(mech);
    Thing *foe = person(5000, 5000);
    guard->PTarget = (u32)foe->SelfIndex;
    gameturn = 4;
    // The first call presses the trigger for the guard, takes the target and starts the firing
    // delay, but no animation begins yet.
    process_mech_weapon(mech, guard);
    EXPECT_TRUE(guard->Flag & PF_TRIGGER);
    EXPECT_EQ(mech->Attacker, MECH_AIM_NEW_TARGET);
    EXPECT_EQ(guard->U.UPerson.WeaponTurn, MECH_FIRE_TURNS);
    EXPECT_EQ(weapon_calls_text(), "");
    // Ending the delay and settling the aim by hand leaves nothing to hold back the second call.
    guard->U.UPerson.WeaponTurn = 0;
    mech->Attacker = 0;
    process_mech_weapon(mech, guard);
    ASSERT_EQ(weapon_calls().size(), 1u);
    // Slot 2 is the mech's owner. The animation may be 5 or 7, so both are accepted and the line
    // is printed if it is neither.
    EXPECT_TRUE(weapon_calls()[0] == "anim 2,0,5" || weapon_calls()[0] == "anim 2,0,7") << weapon_calls()[0];
    EXPECT_FALSE(mech->U.UVehicle.MechFlags & MechEv_IDLE);
    // An agent's trigger is its own.
    Thing *agent = rider(mech);
    make_agent(agent, 0, 0);
    process_mech_weapon(mech, agent);
    EXPECT_FALSE(agent->Flag & PF_TRIGGER);
}

TEST_F(VehicleGuns, MechAnimationFlagsFireOnceEach)
{
    Thing *mech = vehicle(SubTT_VEH_MECH);
    Thing *guard = rider(mech);
    // Two different values, so that the log shows from which launcher a rocket came.
    mech_rocket1_launch_cor_x = 111;
    mech_rocket2_launch_cor_x = 222;
    mech->U.UVehicle.MechFlags = MechEv_POSE8 | MechEv_POSE6 | MechEv_POSE14;
    process_mech_weapon(mech, guard);
    // Three flags set together give six calls in a fixed order: one rocket from each launcher,
    // then four laser calls with 32.
    EXPECT_EQ(weapon_calls_text(), "mech rocket 111|mech rocket 222|lasers 32|lasers 32|lasers 32|lasers 32");
    // The call that fires also clears the flags; this is why the second call adds nothing and the
    // count stays at six.
    EXPECT_EQ(mech->U.UVehicle.MechFlags, 0);
    process_mech_weapon(mech, guard);
    EXPECT_EQ(weapon_calls().size(), 6u);
}

TEST_F(VehicleGuns, PassengerSearchEndsOnLoopsAndBadLinks)
{
    Thing *tank = vehicle(SubTT_VEH_TANK);
    Thing *a = rider(tank), *b = rider(tank);
    make_agent(a, 0, 0);
    // Neither rider is controlled, so a search without a bound would circle between the two for
    // ever.
    a->U.UPerson.LinkPassenger = b->SelfIndex;  // b -> a -> b -> ...
    EXPECT_EQ(get_vehicle_passenger_in_player_control(tank), 0);
    a->U.UPerson.LinkPassenger = -40;
    EXPECT_EQ(get_vehicle_passenger_in_player_control(tank), 0);
    // a is now found before its bad link is followed, so a broken tail does not hide a valid rider
    // in front of it.
    a->Flag |= PF_CONTROLLED;
    EXPECT_EQ(get_vehicle_passenger_in_player_control(tank), a->SelfIndex);
}

}  // namespace

// Craters, pods, an air strike, wire cuts and a firing tank over 300 turns:
// two runs from one seed see the same checksums and the same draws.
#include "crater.h"
#include "matrix.h"
#include "pathfind.h"
#include "person_move.h"
#include "pods.h"
#include "razor.h"

namespace {

// Unlike the base class's tests, this one runs whole turns through `process_things` with the real
// gun hooks, so that rockets exist as things and can do damage.
class WeaponTurns : public VehicleGuns {
protected:
    // What one run leaves behind for the comparison with the other run.
    struct Trace {
        std::vector<u32> sums;
        u32 seed = 0;
        // `rockets` adds up the rockets present at the end of each turn, so one in flight for five
        // turns counts five. `craters` counts changed map points, not craters.
        int rockets = 0, craters = 0;
        s16 wire_health = 0;
        // The turn each thing was first seen sent away, with its away count
        // then; the bombs the strike dropped.
        std::vector<int> away_turns, away_counts;
        int bombs = 0;
    };

    Trace run_once(const std::vector<MapElement> &ground)
    {
        // Pools, map, matrices, hooks, seed and turn counter are all set anew here, because
        // anything carried over from the first run could make the second differ.
        Trace tr;
        map = ground;
        init_things();
        build_same_type_headers();
        // The pools were just emptied, so a cell head copied along with the ground would name a
        // slot that no longer holds its thing.
        for (auto &c : map)
            c.MapwhoHead = 0;
        init_col_vects_linked_list();
        next_local_mat = 1;
        vehicle_weapon_hooks = vehicle_weapon_hooks_default;
        // The sound hooks are silenced: they report that nothing is playing and hand back no
        // sample.
        pod_hooks.is_sample_playing = [](s32, s16, SNDSAMPLE *) -> TqBool { return false; };
        pod_hooks.play_dist_ssample = [](void *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        pod_hooks.stop_sample_using_heap = [](s16, s16) {};
        pod_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        razor_hooks.play_dist_sample = pod_hooks.play_dist_sample;
        razor_hooks.stop_sample_using_heap = pod_hooks.stop_sample_using_heap;
        razor_hooks.create_sound_effect = [](s32, AltHeight, s32, u16, s32, s32) -> SimpleThing * { return nullptr; };
        lqSeed = 0x13572468u;
        gameturn = 0;

        // A tank with a turret and a guard inside aiming at a civilian.
        Thing *tank = vehicle(SubTT_VEH_TANK);
        tank->State = VehSt_PARKED_PARAL;
        tank->Health = 30000;
        // The tank and its turret each get a matrix of their own, built from zero angles.
        for (s16 i : {tank->SelfIndex, tank->U.UVehicle.Turret}) {
            const u16 m = next_local_mat++;
            rotate_obj(0, 0, 0, &local_mats[m]);
            things[i].U.UVehicle.MatrixIndex = m;
        }
        Thing *guard = rider(tank);
        guard->U.UPerson.EffectiveGroup = guard->U.UPerson.Group = 2;
        Thing *civ = person(4000, 6000);
        civ->U.UPerson.EffectiveGroup = civ->U.UPerson.Group = 5;
        civ->Health = 30000;
        guard->PTarget = (u32)civ->SelfIndex;
        // A finished cutting wire and people walking into it.
        Thing *layer = person(3000, 3000, WEP_RAZOR_WIRE);
        layer->U.UPerson.EffectiveGroup = 2;
        // The wire starts where the layer stands, at x 3000. The layer then moves to 3600, and
        // only after that can the update stretch the wire and the last call finish it.
        init_razor_wire(layer, 0);
        const s16 wire = layer->U.UPerson.RazorWire;
        move_mapwho(layer, 3600 << 8, thing_fine_y(layer).raw(), 3000 << 8);
        update_razor_wire(layer);
        finalise_razor_wire(layer);
        std::vector<Thing *> walkers;
        for (int i = 0; i < 4; i++) {
            // The four walkers stand at x 3100 to 3400, within the wire's span.
            walkers.push_back(person(3100 + 100 * i, 3000));
            walkers.back()->U.UPerson.EffectiveGroup = 5;
            walkers.back()->Health = 2000;
        }
        // The pods and the strike.
        create_stasis_pod(5000, AltHeight(0), 5000, 50, guard);
        person(5100, 5000);
        create_time_pod(6000, AltHeight(0), 3000, 50);
        // This person and the next stand 50 units to either side of the time pod; they are the two
        // the test expects to be sent away.
        person(6050, 3000);
        person(5950, 3000);
        const s16 strike = make_thing(TT_AIR_STRIKE, 0, 8000, 8000);
        // Takes the strike off its map cell while its slot in the pool stays in use.
        delete_node(&things[strike]);
        things[strike].Timer1 = 230;

        // Static things have negative indices, so bombs are filed under the negated index, which
        // needs one entry more than the limit.
        std::vector<bool> seen_away(THINGS_LIMIT, false), bombs_before(STHINGS_LIMIT + 1, false);
        for (int t = 0; t < 300; t++) {
            // Ten craters in 300 turns, on tiles 20 to 29 in x and 40 to 42 in z, with the sizes 0
            // to 3 taking turns.
            if (t % 30 == 0)
                quick_crater(20 + t / 30, 40 + (t / 30) % 3, (u32)(t / 30) % 4);
            // The walkers take turns at the wire: walker 0 on turn 0, walker 1 on turn 7, and
            // walker 0 again on turn 28.
            if (t % 7 == 0)
                person_hit_razor_wire(walkers[(t / 7) % walkers.size()], wire);
            // The guard is driven only while its slot still holds a person.
            if (things[guard->SelfIndex].Type == TT_PERSON) {
                guard->Flag |= PF_TRIGGER;
                if (guard->U.UPerson.WeaponTurn > 0)
                    guard->U.UPerson.WeaponTurn--;
                process_vehicle_weapon(tank, guard);
            }
            process_things();
            // Mixing the seed into the checksum shows a differing random draw in the turn it
            // happens, even while the things still agree.
            tr.sums.push_back(ingame.TurnChecksum ^ lqSeed);
            for_each_used_thing([&](s16 i) { tr.rockets += things[i].Type == TT_ROCKET; return true; });
            for_each_used_thing([&](s16 i) {
                // `seen_away` lets a slot be noted once only, with the turn and the timer's value
                // at that moment.
                if ((things[i].Flag2 & TgF2_Unkn0002) && !seen_away[i]) {
                    seen_away[i] = true;
                    tr.away_turns.push_back(t);
                    tr.away_counts.push_back(things[i].U.UPerson.AwayTimer);
                }
                return true;
            });
            std::vector<bool> bombs_now(STHINGS_LIMIT + 1, false);
            for_each_used_sthing([&](s16 i) {
                if (sthings[i].Type == TT_NUCLEAR_BOMB) {
                    bombs_now[-i] = true;
                    // A bomb is counted when its slot held none at the end of the turn before, so
                    // one that falls for several turns counts once.
                    tr.bombs += !bombs_before[-i];
                }
                return true;
            });
            bombs_before = bombs_now;
            gameturn++;
        }
        tr.seed = lqSeed;
        for (size_t i = 0; i < map.size(); i++)
            tr.craters += map[i].Alt != ground[i].Alt;
        Thing *w = razor_wire_thing(wire);
        // A wire that is gone has no health to read, so -1000 is recorded for it.
        tr.wire_health = (w != nullptr) ? w->Health : -1000;
        return tr;
    }
};

TEST_F(WeaponTurns, CratersPodsStrikeWireAndTankRunTheSameFromOneSeed)
{
    // Taken before the first run, since the craters change the heights of the global map.
    const std::vector<MapElement> ground = map;
    const Trace a = run_once(ground);
    const Trace b = run_once(ground);
    EXPECT_EQ(a.sums, b.sums);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_GT(a.rockets, 0) << "the tank fired";
    EXPECT_GT(a.craters, 10) << "craters were dug";
    EXPECT_EQ(a.craters, b.craters);
    EXPECT_LT(a.wire_health, RAZOR_HEALTH_FINISHED) << "the wire cut its walkers";
    // The time pod sent its two people away on two turns, one a turn, each
    // for 100; the strike dropped its ten bombs.
    EXPECT_EQ(a.away_turns, b.away_turns);
    ASSERT_EQ(a.away_turns.size(), 2u);
    // Two people in reach at the same time are still sent away on consecutive turns.
    EXPECT_EQ(a.away_turns[1], a.away_turns[0] + 1);
    EXPECT_EQ(a.away_counts, (std::vector<int>{100, 100}));
    EXPECT_EQ(a.bombs, 10);
    EXPECT_EQ(b.bombs, 10);
}

}  // namespace
