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

class VehicleGuns : public WeaponWorld {
protected:
    static inline std::vector<int> barrels;

    void SetUp() override
    {
        WeaponWorld::SetUp();
        barrels.clear();
        vehicle_weapon_hooks = vehicle_weapon_hooks_default;
        vehicle_weapon_hooks.init_v_rocket = [](Thing *p) {
            const Thing &tank = things[p->U.UPerson.Vehicle];
            barrels.push_back(things[tank.U.UVehicle.Turret].U.UObject.ShotTurn);
            weapon_call("tank rocket");
        };
        vehicle_weapon_hooks.init_mech_rocket = [](Thing *, Thing *, s32 x, s32, s32) {
            weapon_call("mech rocket " + std::to_string(x));
        };
        vehicle_weapon_hooks.init_laser_guided = [](Thing *, s32 n) { weapon_call("lasers " + std::to_string(n)); };
        vehicle_weapon_hooks.mech_unkn_func_05 = [](u32 slot, u32 track, u32 anim) {
            weapon_call("anim " + std::to_string(slot) + "," + std::to_string(track) + "," + std::to_string(anim));
        };
    }
    void TearDown() override
    {
        vehicle_weapon_hooks = vehicle_weapon_hooks_default;
        WeaponWorld::TearDown();
    }

    Thing *vehicle(u8 subtype)
    {
        Thing *v = &things[make_thing(TT_VEHICLE, subtype, 4000, 4000)];
        v->SelfIndex = (s16)(v - things);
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
        p->U.UPerson.LinkPassenger = v->U.UVehicle.PassengerHead;
        v->U.UVehicle.PassengerHead = p->SelfIndex;
        return p;
    }

    int count(const std::string &what) const
    {
        int n = 0;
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
    process_vehicle_weapon(tank, b);
    EXPECT_EQ(tank->PTarget, 0u);
    process_vehicle_weapon(tank, a);
    EXPECT_EQ(tank->PTarget, (u32)foe->SelfIndex);
    EXPECT_EQ(tank->Attacker, TANK_AIM_NEW_TARGET);
    // Without a controlled agent aboard, the other agent aims.
    a->Flag &= ~PF_CONTROLLED;
    process_vehicle_weapon(tank, b);
    EXPECT_EQ(tank->PTarget, (u32)other->SelfIndex);
}

TEST_F(VehicleGuns, ANewPointEachTurnNeverFiresTheSamePointDoes)
{
    Thing *tank = vehicle(SubTT_VEH_TANK);
    Thing *a = rider(tank);
    make_agent(a, 0, 0);
    a->Flag |= PF_CONTROLLED | PF_SAP | PF_TRIGGER;
    for (int t = 0; t < 10; t++) {
        tank->Attacker = 0;  // the turret settled on the last point
        players[0].AimX[0] = (s16)(3000 + 10 * t);
        players[0].AimZ[0] = 3000;
        process_vehicle_weapon(tank, a);
        EXPECT_EQ(tank->Attacker, VEHICLE_AIM_NEW_POINT);
        EXPECT_TRUE(tank->Flag & VehF_AIM_POINT);
    }
    EXPECT_EQ(count("tank rocket"), 0);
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
    for (int t = 0; t < 100; t++) {
        if (guard->U.UPerson.WeaponTurn > 0)
            guard->U.UPerson.WeaponTurn--;
        process_vehicle_weapon(tank, guard);
        tank->Attacker = 0;
    }
    EXPECT_EQ(barrels, std::vector<int>({0, 1, 2, 3, 0}));
    // Without the trigger, or without a turret, nothing fires.
    guard->Flag &= ~PF_TRIGGER;
    guard->U.UPerson.WeaponTurn = 0;
    process_vehicle_weapon(tank, guard);
    guard->Flag |= PF_TRIGGER;
    tank->U.UVehicle.Turret = 0;
    process_vehicle_weapon(tank, guard);
    EXPECT_EQ(barrels.size(), 5u);
}

TEST_F(VehicleGuns, MechRiderWhoIsNoAgentHoldsTheTrigger)
{
    Thing *mech = vehicle(SubTT_VEH_MECH);
    mech->Owner = 2;
    mech->U.UVehicle.MechFlags = MechEv_IDLE;
    Thing *guard = rider(mech);
    Thing *foe = person(5000, 5000);
    guard->PTarget = (u32)foe->SelfIndex;
    gameturn = 4;
    process_mech_weapon(mech, guard);
    EXPECT_TRUE(guard->Flag & PF_TRIGGER);
    EXPECT_EQ(mech->Attacker, MECH_AIM_NEW_TARGET);
    EXPECT_EQ(guard->U.UPerson.WeaponTurn, MECH_FIRE_TURNS);
    EXPECT_EQ(weapon_calls_text(), "");
    guard->U.UPerson.WeaponTurn = 0;
    mech->Attacker = 0;
    process_mech_weapon(mech, guard);
    ASSERT_EQ(weapon_calls().size(), 1u);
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
    mech_rocket1_launch_cor_x = 111;
    mech_rocket2_launch_cor_x = 222;
    mech->U.UVehicle.MechFlags = MechEv_POSE8 | MechEv_POSE6 | MechEv_POSE14;
    process_mech_weapon(mech, guard);
    EXPECT_EQ(weapon_calls_text(), "mech rocket 111|mech rocket 222|lasers 32|lasers 32|lasers 32|lasers 32");
    EXPECT_EQ(mech->U.UVehicle.MechFlags, 0);
    process_mech_weapon(mech, guard);
    EXPECT_EQ(weapon_calls().size(), 6u);
}

TEST_F(VehicleGuns, PassengerSearchEndsOnLoopsAndBadLinks)
{
    Thing *tank = vehicle(SubTT_VEH_TANK);
    Thing *a = rider(tank), *b = rider(tank);
    make_agent(a, 0, 0);
    a->U.UPerson.LinkPassenger = b->SelfIndex;  // b -> a -> b -> ...
    EXPECT_EQ(get_vehicle_passenger_in_player_control(tank), 0);
    a->U.UPerson.LinkPassenger = -40;
    EXPECT_EQ(get_vehicle_passenger_in_player_control(tank), 0);
    a->Flag |= PF_CONTROLLED;
    EXPECT_EQ(get_vehicle_passenger_in_player_control(tank), a->SelfIndex);
}

}  // namespace
