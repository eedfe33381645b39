// People's small orders: planting mines, besieging a building, blocking,
// scaring and following a person.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "people_death.h"
#include "people_items.h"
#include "people_orders.h"
#include "vehicle.h"

namespace {

// What the walks do this turn, as the tests set it.
s16 walk_leaves_state = -1;   // -1: the walk keeps the state it was called in
// What the weapon range hook returns, in map units: with 640 a target 600 away is in range and one
// 700 away is not. It is at file scope because the hooks cannot capture anything.
s32 hooked_range = 640;
// When false, both path hooks raise PF2_NO_ROUTE on the person. That flag is the only sign of
// failure, as the hook with a result returns 0 either way.
TqBool route_found = true;

// Walking, route finding and drawing a weapon are replaced by hooks that log the call and do what
// the file's variables say, so a test can run a state function once and treat it as one turn. The
// plant_mine hook keeps its default, so mines planted here become real items.
class PeopleOrders : public WeaponWorld {
protected:
    void SetUp() override
    {
        WeaponWorld::SetUp();
        // These variables outlive a test, so each one starts from the same values whatever ran
        // before.
        walk_leaves_state = -1;
        hooked_range = 640;
        route_found = true;
        people_items_hooks = people_items_hooks_default;
        people_items_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * {
            return nullptr;
        };
        people_orders_hooks = people_orders_hooks_default;
        // A walk never moves the person. Its outcome is only the state it leaves: NONE_STATE for
        // an ended walk, GOTO_PERSON for one that goes on, and -1 to leave the state alone.
        people_orders_hooks.person_goto_point = [](Thing *p) {
            weapon_call("goto_point@" + std::to_string(p->SelfIndex));
            if (walk_leaves_state >= 0)
                p->State = walk_leaves_state;
        };
        people_orders_hooks.person_goto_person_nav = [](Thing *p) -> s32 {
            weapon_call("goto_person@" + std::to_string(p->SelfIndex));
            if (walk_leaves_state >= 0)
                p->State = walk_leaves_state;
            return 0;
        };
        people_orders_hooks.get_weapon_range = [](Thing *) -> s32 { return hooked_range; };
        people_orders_hooks.get_weapon_out = [](Thing *p) { weapon_call("weapon_out@" + std::to_string(p->SelfIndex)); };
        // The wanted spot goes into the log, so a test can check the destination and also whether
        // a route was asked for at all.
        people_orders_hooks.build_navigate_path = [](Thing *p, s32 x, s32 z, s32) -> s32 {
            weapon_call("path " + std::to_string(x) + "," + std::to_string(z));
            if (!route_found)
                p->Flag2 |= PF2_NO_ROUTE;
            return 0;
        };
        // Logs the face number as received, which lets a test see that its sign was turned round
        // on the way here.
        people_orders_hooks.build_navigate_path_to_face_xz = [](Thing *p, s32 face, s32 x, s32 z) {
            weapon_call("path face " + std::to_string(face) + " " + std::to_string(x) + "," + std::to_string(z));
            if (!route_found)
                p->Flag2 |= PF2_NO_ROUTE;
        };
        people_orders_hooks.set_player_weapon_turn = [](Thing *p, s16 turns) -> s32 {
            weapon_call("weapon_turn@" + std::to_string(p->SelfIndex) + " " + std::to_string(turns));
            return 0;
        };
        people_orders_hooks.finalise_razor_wire = [](Thing *p) { weapon_call("wire@" + std::to_string(p->SelfIndex)); };
    }

    void TearDown() override
    {
        // Both hook tables are global, so they are put back before the next test or fixture uses
        // them.
        people_orders_hooks = people_orders_hooks_default;
        people_items_hooks = people_items_hooks_default;
        WeaponWorld::TearDown();
    }
};

// The expected values fit steps of 64 units. A range of 640 is 10 steps; two thirds of it, 426, is
// 6 whole steps. A range of 64 leaves 42, less than one step, so the minimum of 2 applies. The
// fast person gets one step more.
TEST_F(PeopleOrders, ADestroyersRangeComesFromItsWeaponItsVehicleAndItsSpeed)
{
    struct Case {
        const char *what;
        s32 range;
        u8 weapon;
        bool in_vehicle;
        s16 speed;
        u8 com_range;
    } cases[] = {
        {"a gun: two thirds", 640, WEP_UZI, false, 0, 6},
        {"a planted weapon: the whole range", 640, WEP_PLANTED_A, false, 0, 10},
        {"a planted weapon from a vehicle", 640, WEP_PLANTED_A, true, 0, 6},
        {"a short reach keeps two steps", 64, WEP_UZI, false, 0, 2},
        {"a fast person reaches further", 640, WEP_UZI, false, 16129, 7},
    };
    Thing *p = person(4000, 4000);
    // The building stands away from the ordered spot of 4500, 4100, so the checks can tell the
    // target from the place to walk to.
    const s16 b = make_thing(TT_BUILDING, 1, 4600, 4000);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        weapon_calls().clear();
        hooked_range = k.range;
        p->U.UPerson.CurrentWeapon = k.weapon;
        // The same person serves all cases, so the flags are assigned as a whole and the vehicle
        // case cannot leak into the next one.
        p->Flag = k.in_vehicle ? (u32)PF_IN_VEHICLE : 0u;
        p->Speed = k.speed;
        ASSERT_EQ(person_init_destroy_building(p, 4500, 4100, b), StCh_ACCEPTED);
        EXPECT_EQ(p->State, DESTROY_BUILDING);
        EXPECT_EQ(p->U.UPerson.ComRange, k.com_range);
        // The target is held as an index, not an address, and both this field and GotoThingIndex
        // carry it.
        EXPECT_EQ(p->PTarget, (u32)b);
        EXPECT_EQ(p->GotoThingIndex, b);
        EXPECT_EQ(p->U.UPerson.GotoX, 4500);
        EXPECT_EQ(p->U.UPerson.GotoZ, 4100);
        EXPECT_EQ(p->U.UPerson.Timer2, 10);
        EXPECT_EQ(p->U.UPerson.ComTimer, -1);
        EXPECT_TRUE(called("weapon_out@" + std::to_string(p->SelfIndex)));
    }
}

// A destroyer behind another building's wall pulls its range in by 2 a turn
// down to 2; one with a clear view fires and widens it by 2 up to 20; both
// stop once the building is destroyed.
TEST_F(PeopleOrders, ADestroyerPullsInWhileBlindAndWidensWhileFiring)
{
    // Wide enough for both destroyers, who stand three tiles (768 units) from the target's column,
    // so range is not what separates them.
    hooked_range = 1024;
    const s16 target = wall_of_building(20, 16, 500);
    wall_of_building(21, 16, 500); // stands between the blind destroyer and the target
    // East of both walls, so the one at tile 21 hides the target at 20. The other destroyer stands
    // at tile 17 on the open west side.
    Thing *blind = person(23 * 256, 16 * 256 + 128, WEP_UZI);
    Thing *seer = person(17 * 256, 16 * 256 + 128, WEP_UZI);
    const s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 17 * 256, 16 * 256 + 128);
    seer->Flag |= PF_IN_VEHICLE;
    // The seer is a passenger, so that firing also has to mark the car.
    seer->U.UPerson.Vehicle = car;
    for (Thing *p : {blind, seer}) {
        person_init_destroy_building(p, p->X >> 8, p->Z >> 8, target);
        // An odd start makes both limits bite: 3 would go to 1 but stops at 2, and 19 would go to
        // 21 but stops at 20. The range from the order itself is overwritten.
        p->U.UPerson.ComRange = 7;
        // Raised to show that opening fire drops the shield; both bits are checked on the seer
        // below.
        p->Flag |= PF_SUPERSHIELD | PF_SUPERSHIELD_ON;
    }
    std::vector<int> blind_ranges, seer_ranges;
    for (int turn = 0; turn < 9; turn++) {
        for (Thing *p : {blind, seer})
            person_destroy_building(p);
        blind_ranges.push_back(blind->U.UPerson.ComRange);
        seer_ranges.push_back(seer->U.UPerson.ComRange);
    }
    EXPECT_EQ(blind_ranges, (std::vector<int>{5, 3, 2, 2, 2, 2, 2, 2, 2}));
    // Nine turns are enough to reach 20 on the seventh and to show that the range then stays
    // there.
    EXPECT_EQ(seer_ranges, (std::vector<int>{9, 11, 13, 15, 17, 19, 20, 20, 20}));
    EXPECT_FALSE(blind->Flag & PF_TRIGGER);
    EXPECT_TRUE(seer->Flag & PF_TRIGGER);
    EXPECT_FALSE(seer->Flag & (PF_SUPERSHIELD | PF_SUPERSHIELD_ON));
    EXPECT_TRUE(things[car].Flag & VEHICLE_PASSENGER_FIRES);
    EXPECT_EQ(seer->State, DESTROY_BUILDING);
    EXPECT_FALSE(called("goto_point@" + std::to_string(seer->SelfIndex))) << "near enough: no walk";

    // While its weapon reloads nothing changes; a fallen building ends the order.
    seer->U.UPerson.WeaponTurn = 3;
    // 8 lies well inside the limits, so a step in either direction would show as 6 or 10.
    seer->U.UPerson.ComRange = 8;
    person_destroy_building(seer);
    EXPECT_EQ(seer->U.UPerson.ComRange, 8);
    things[target].Flag |= TngF_Destroyed;
    // The reload wait is cleared first, because a reloading weapon would make the turn do nothing
    // and hide the end of the order.
    seer->U.UPerson.WeaponTurn = 0;
    person_destroy_building(seer);
    EXPECT_EQ(seer->State, NONE_STATE);
    EXPECT_FALSE(seer->Flag & PF_TRIGGER);
    // The turn that ends the order releases the trigger but does not widen the range.
    EXPECT_EQ(seer->U.UPerson.ComRange, 8);
}

// Covers the approach: the target is far off, so each turn is a walk, and a weapon charging on the
// way must not be held for too long.
TEST_F(PeopleOrders, ADestroyerWalksUntilNearAndLetsGoOfACharge)
{
    const s16 target = make_thing(TT_BUILDING, 1, 9000, 9000);
    Thing *p = person(4000, 4000, WEP_UZI);
    person_init_destroy_building(p, 8000, 8000, target);
    struct Case {
        const char *what;
        u32 trigger;
        s16 weapon_timer;
        bool trigger_after;
    } cases[] = {
        {"a charge past 5 is released", PF_TRIGGER, 6, false},
        {"a held button too", PF_TRIGGER | PF_TRIGGER_PRESSED, 6, false},
        {"a charge of 5 is held", PF_TRIGGER, 5, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        weapon_calls().clear();
        // Both trigger bits are cleared before the case's own are set, since the person and his
        // order are shared by all cases.
        p->Flag = (p->Flag & ~(PF_TRIGGER | PF_TRIGGER_PRESSED)) | k.trigger;
        p->U.UPerson.WeaponTimer = k.weapon_timer;
        person_destroy_building(p);
        // The whole log is compared, so a turn of walking may call the walk hook once and none of
        // the other logged hooks.
        EXPECT_EQ(weapon_calls_text(), "goto_point@" + std::to_string(p->SelfIndex));
        EXPECT_EQ((p->Flag & PF_TRIGGER) != 0, k.trigger_after);
        EXPECT_EQ(p->State, DESTROY_BUILDING);
    }
    // A walk that ends short of the spot goes back to the siege, trigger released.
    walk_leaves_state = NONE_STATE;
    // The last case left the trigger held with a timer of 5, which is still allowed, so its
    // release here comes from the walk ending and not from the charge limit.
    person_destroy_building(p);
    EXPECT_EQ(p->State, DESTROY_BUILDING);
    EXPECT_FALSE(p->Flag & PF_TRIGGER);
    // The target is taken away: the order ends.
    p->PTarget = 0;
    // Only PTarget was cleared and GotoThingIndex still names the building, so it is PTarget that
    // keeps the order alive.
    person_destroy_building(p);
    EXPECT_EQ(p->State, NONE_STATE);
}

// Firing needs the walk to have ended and the target to be within 640 units. The two orders differ
// over a dead target: the blocker whose walk has ended still fires on the turn he stops, while the
// scarer stops without firing.
TEST_F(PeopleOrders, BlockersAndScarersFireOnlyAtASeenTargetInRange)
{
    struct Case {
        const char *what;
        s16 state;
        s32 distance;     // map units to the target
        s16 walk_leaves;  // what the walk leaves
        s16 target_state;
        bool fires;
        s16 state_after;
    } cases[] = {
        {"block, in range", BLOCK_PERSON, 600, NONE_STATE, 0, true, BLOCK_PERSON},
        {"scare, in range", SCARE_PERSON, 600, NONE_STATE, 0, true, SCARE_PERSON},
        {"block, out of range", BLOCK_PERSON, 700, NONE_STATE, 0, false, BLOCK_PERSON},
        {"scare, out of range", SCARE_PERSON, 700, NONE_STATE, 0, false, SCARE_PERSON},
        {"scare, still walking", SCARE_PERSON, 600, -1, 0, false, SCARE_PERSON},
        {"block, the walk goes on after a moved target", BLOCK_PERSON, 600, GOTO_PERSON, 0, false, BLOCK_PERSON},
        {"block, the target is dead", BLOCK_PERSON, 600, NONE_STATE, DEAD, true, NONE_STATE},
        {"scare, the target is dead", SCARE_PERSON, 600, -1, DEAD, false, NONE_STATE},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        init_things();
        Thing *p = person(4000, 4000, WEP_UZI);
        Thing *t = person(4000 + k.distance, 4000);
        // Set before the order is given, which shows that starting on a dead target is accepted;
        // death is noticed only when the state runs.
        t->State = k.target_state;
        const s32 r = k.state == BLOCK_PERSON ? person_init_block_person(p, t->SelfIndex)
                                               : person_init_scare_person(p, t->SelfIndex);
        ASSERT_EQ(r, StCh_ACCEPTED);
        walk_leaves_state = k.walk_leaves;
        if (k.state == BLOCK_PERSON)
            person_block_person(p);
        else
            person_scare_person(p);
        EXPECT_EQ((p->Flag & PF_TRIGGER) != 0, k.fires);
        // A walk that leaves NONE_STATE or GOTO_PERSON must not take over: the person returns to
        // his own order unless the target is dead.
        EXPECT_EQ(p->State, k.state_after);
    }
}

TEST_F(PeopleOrders, StartsOfTheStayingOrders)
{
    struct Case {
        const char *what;
        // The three starts share one signature, so a single table can run them all.
        s32 (*start)(Thing *, s16);
        bool has_target;
        s32 result;
        s16 state;
        u8 com_range;
        s16 timer2;
        bool weapon_out;
    } cases[] = {
        {"block", person_init_block_person, true, StCh_ACCEPTED, BLOCK_PERSON, 2, 20, true},
        {"scare", person_init_scare_person, true, StCh_ACCEPTED, SCARE_PERSON, 2, 50, true},
        {"follow", person_init_cmd_follow_person, true, StCh_ACCEPTED, FOLLOW_PERSON, 1, 50, false},
        {"block nobody", person_init_block_person, false, StCh_UNATTAIN, NONE_STATE, 0, 0, false},
        {"scare nobody", person_init_scare_person, false, StCh_UNATTAIN, NONE_STATE, 0, 0, false},
        {"follow nobody", person_init_cmd_follow_person, false, StCh_UNATTAIN, NONE_STATE, 0, 0, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        init_things();
        weapon_calls().clear();
        Thing *p = person(4000, 4000);
        Thing *t = person(4500, 4000);
        // Begins in a state no case expects, so the NONE_STATE of a refused order has to be set by
        // the order and is not a leftover.
        p->State = INIT_COMMAND;
        // Index 0 stands for nobody and must be refused.
        EXPECT_EQ(k.start(p, k.has_target ? t->SelfIndex : 0), k.result);
        EXPECT_EQ(p->State, k.state);
        // Blocking and scaring draw the weapon at once, but following leaves it alone, as does a
        // refused order.
        EXPECT_EQ(called("weapon_out@" + std::to_string(p->SelfIndex)), k.weapon_out);
        // A refused order promises nothing about the remaining fields, so the zeros in the table's
        // last three rows are not compared.
        if (!k.has_target)
            continue;
        EXPECT_EQ(p->GotoThingIndex, t->SelfIndex);
        EXPECT_EQ(p->U.UPerson.ComRange, k.com_range);
        EXPECT_EQ(p->U.UPerson.Timer2, k.timer2);
        EXPECT_EQ(p->U.UPerson.StartTimer2, k.timer2);
        EXPECT_EQ(p->U.UPerson.ComTimer, -1);
    }
}

TEST_F(PeopleOrders, AFollowerKeepsFollowingUntilItsTargetIsDestroyed)
{
    struct Case {
        const char *what;
        s16 walk_leaves;
        bool destroyed;
        s16 state_after;
        bool walked;
    } cases[] = {
        {"walking", -1, false, FOLLOW_PERSON, true},
        {"arrived", NONE_STATE, false, FOLLOW_PERSON, true},
        {"the walk goes on after a moved target", GOTO_PERSON, false, FOLLOW_PERSON, true},
        {"the target is destroyed", -1, true, NONE_STATE, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        init_things();
        weapon_calls().clear();
        Thing *p = person(4000, 4000);
        Thing *t = person(5000, 4000);
        ASSERT_EQ(person_init_cmd_follow_person(p, t->SelfIndex), StCh_ACCEPTED);
        if (k.destroyed)
            t->Flag |= PF_DESTROYED;
        // Set after the order is given, since it should affect only the walk of the turn that
        // follows.
        walk_leaves_state = k.walk_leaves;
        p->U.UPerson.ComTimer = -100; // the walk's last waypoint reached
        person_follow_person(p);
        EXPECT_EQ(p->State, k.state_after);
        // GOTO_PERSON means that the target moved on. The follower has to return to the first step
        // with the timer at -1, because the -100 left by the finished walk would otherwise stay.
        if (k.walk_leaves == GOTO_PERSON) {
            EXPECT_EQ(p->SubState, 0) << "the walk starts afresh towards the target";
            EXPECT_EQ(p->U.UPerson.ComTimer, -1);
        }
        // The destroyed target is noticed before the walk, so the hook must not have run in that
        // case.
        EXPECT_EQ(called("goto_person@" + std::to_string(p->SelfIndex)), k.walked);
    }
}

// This start takes a Thing pointer and begins a walk to the person, unlike the command form, which
// takes an index and stays in FOLLOW_PERSON.
TEST_F(PeopleOrders, AFollowOrderWalksToThePersonAndFinishesAWireBeingLaid)
{
    Thing *p = person(4000, 4000);
    Thing *t = person(5000, 4000);
    // Puts the person in the middle of laying wire, which the order has to finish off before he
    // leaves.
    p->Flag2 |= PF2_LAYING_RAZOR_WIRE;
    person_init_follow_person(p, t);
    EXPECT_EQ(p->State, GOTO_PERSON);
    EXPECT_EQ(p->GotoThingIndex, t->SelfIndex);
    EXPECT_EQ(p->U.UPerson.ComRange, 4);
    EXPECT_EQ(p->Timer1, 48);
    EXPECT_EQ(p->U.UPerson.Timer2, 50);
    EXPECT_TRUE(called("wire@" + std::to_string(p->SelfIndex)));
    // A destroyed person, a charged weapon or nobody to follow: nothing.
    for (u32 flag : {(u32)PF_DESTROYED, (u32)PF_WEAPON_CHARGED, 0u}) {
        p->State = WAIT;
        // The flags are replaced as a whole, so each refusal has one cause. The 0 entry has no
        // blocking flag and instead passes a null target.
        p->Flag = flag;
        person_init_follow_person(p, flag == 0 ? nullptr : t);
        EXPECT_EQ(p->State, WAIT);
    }
}

// A face number changes sign between the order and the path request: -3 is looked up as 3 and 7 as
// -7. Face 0 means the ground and uses the other path hook.
TEST_F(PeopleOrders, APlantingOrderWalksToTheSpotUnlessThereIsNoRoute)
{
    struct Case {
        const char *what;
        bool fast;
        s32 face;
        bool route;
        u32 flag;
        const char *path;
        s16 state;
    } cases[] = {
        {"on the ground", false, 0, true, 0, "path 4600,4100", GO_PLANT_MINE},
        {"on a face, running", true, -3, true, 0, "path face 3 4600,4100", GO_PLANT_MINE},
        {"no route", false, 0, false, 0, "path 4600,4100", WAIT},
        {"no route, running", true, 7, false, 0, "path face -7 4600,4100", WAIT},
        {"asleep", true, 0, true, PF_SLEEPING, "", WAIT},
        {"charged", false, 0, true, PF_WEAPON_CHARGED, "", WAIT},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        init_things();
        weapon_calls().clear();
        Thing *p = person(4000, 4000, WEP_PLANTED_A);
        p->State = WAIT;
        p->Flag |= k.flag;
        // Raised beforehand to show that an accepted order clears it.
        p->Flag2 |= PF2_TEMP_PATH;
        route_found = k.route;
        (k.fast ? person_init_plant_mine_fast : person_init_plant_mine)(p, 4600, 77, 4100, k.face);
        // An empty log means that the sleeping and the charged person are refused before a route
        // is looked for. Without a route the request is logged, but the state stays WAIT.
        EXPECT_EQ(weapon_calls_text(), k.path);
        EXPECT_EQ(p->State, k.state);
        if (k.state != GO_PLANT_MINE)
            continue;
        // The planting mark is already set when the walk starts, so any order that replaces the
        // walk has to deal with it.
        EXPECT_TRUE(p->Flag2 & PF2_NO_PLANT);
        EXPECT_FALSE(p->Flag2 & PF2_TEMP_PATH);
        EXPECT_EQ(p->U.UPerson.GotoX, 4600);
        EXPECT_EQ(p->U.UPerson.GotoZ, 4100);
        EXPECT_EQ(p->U.UPerson.ComRange, 1);
        EXPECT_EQ(p->U.UPerson.ComTimer, -1);
        // Compares two truth values: AnimMode must be 19 for the running order and must not be 19
        // for the walking one.
        EXPECT_EQ(p->U.UPerson.AnimMode == 19, k.fast);
    }
}

// The whole plant: the walk ends, the drop starts at once with the weapon's
// cost and refire delay, and the mine item appears when the drop ends.
TEST_F(PeopleOrders, AnAgentPlantsAMineWhereItsWalkEnds)
{
    Thing *p = person(4000, 4000, WEP_PLANTED_A, 1000);
    make_agent(p, 0, 1);
    p->U.UPerson.OnFace = 0;
    person_init_plant_mine(p, 4300, 0, 4000, 0);
    ASSERT_EQ(p->State, GO_PLANT_MINE);

    walk_leaves_state = -1;
    person_go_plant_mine(p);
    // With -1 the hook leaves the state alone, so this turn must neither start the drop nor charge
    // for it.
    EXPECT_EQ(p->State, GO_PLANT_MINE) << "still walking";
    walk_leaves_state = NONE_STATE;
    person_go_plant_mine(p);
    EXPECT_EQ(p->State, DROP_ITEM);
    // The energy is taken when the drop starts, not when the mine appears.
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 1000 - weapon_defs[WEP_PLANTED_A].EnergyUsed);
    EXPECT_EQ(p->U.UPerson.WeaponTurn, weapon_defs[WEP_PLANTED_A].ReFireDelay);
    EXPECT_TRUE(called("weapon_turn@" + std::to_string(p->SelfIndex) + " "
        + std::to_string(weapon_defs[WEP_PLANTED_A].ReFireDelay)));
    EXPECT_TRUE(p->Flag2 & PF2_NO_PLANT);
    // Nothing lies on the ground yet; the item is made by the last turn of the drop.
    EXPECT_EQ(sthings_used, 0);

    for (int t = 0; t < 100 && p->State == DROP_ITEM; t++)
        person_drop_item(p);
    EXPECT_EQ(p->State, NONE_STATE);
    EXPECT_FALSE(p->Flag2 & PF2_NO_PLANT);
    ASSERT_EQ(sthings_used, 1);
    const SimpleThing &m = sthings[sthings_used_head];
    EXPECT_EQ(m.Type, TT_DROPPED_ITEM);
    EXPECT_EQ(m.U.UEffect.WeaponType, WEP_PLANTED_A);
    // An armed mine starts at 140 and has an owner, in contrast to the 999 and owner 0 of a plain
    // drop.
    EXPECT_EQ(m.Timer1, 140);
    EXPECT_EQ(m.StartTimer1, 140);
    EXPECT_EQ(m.U.UEffect.Age, 7);
    EXPECT_EQ(m.U.UEffect.Owner, p->SelfIndex);
    EXPECT_EQ(m.Radius, 50);
    // The mine lies where the person stands, not at the ordered 4300, because the hooked walk
    // never moved him.
    EXPECT_EQ(m.X >> 8, 4000);
    EXPECT_FALSE(p->U.UPerson.WeaponsCarried & (1u << (WEP_PLANTED_A - 1)));
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, 0);
}

// An agent sent to plant a mine and told to drop it before the walk ends
// drops it as a plain drop: dormant, nobody's, and no other mine is planted.
TEST_F(PeopleOrders, ADropOrderReplacingAPlantingWalkLeavesTheMineDormant)
{
    Thing *p = person(4000, 4000, WEP_PLANTED_A, 1000);
    make_agent(p, 0, 1);
    person_init_plant_mine(p, 4300, 0, 4000, 0);
    ASSERT_EQ(p->State, GO_PLANT_MINE);
    // The replaced walk had set PF2_NO_PLANT. The new drop has to clear it when it starts, or its
    // end would plant an armed mine.
    ASSERT_EQ(person_init_drop_item_where_standing(p, WEP_PLANTED_A), StCh_ACCEPTED);
    for (int t = 0; t < 100 && p->State == DROP_ITEM; t++)
        person_drop_item(p);
    EXPECT_EQ(p->State, NONE_STATE);
    // Exactly one item: the mine is neither dropped twice nor planted as well.
    ASSERT_EQ(sthings_used, 1);
    const SimpleThing &m = sthings[sthings_used_head];
    EXPECT_EQ(m.Type, TT_DROPPED_ITEM);
    EXPECT_EQ(m.Timer1, 999);
    EXPECT_EQ(m.U.UEffect.Owner, 0);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 1000) << "a plain drop costs no energy";
}

TEST_F(PeopleOrders, OnlyPlantingWeaponsArePlantedWhereThePersonStands)
{
    Thing *p = person(4000, 4000, WEP_UZI, 1000);
    p->State = WAIT;
    // The refusal comes before anything is spent or marked, so state, energy and planting flag
    // stay as they were.
    EXPECT_EQ(person_init_plant_mine_where_standing(p, WEP_UZI), StCh_UNATTAIN);
    EXPECT_EQ(p->State, WAIT);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 1000);
    EXPECT_FALSE(p->Flag2 & PF2_NO_PLANT);
    // The message is matched letter for letter, so its wording and this text have to change
    // together.
    EXPECT_NE(log_text().find("person_init_plant_mine_where_standing: Weapon " + std::string(weapon_codename(WEP_UZI))
                  + " is not desgined for planting"),
        std::string::npos);
    // A mine is planted: accepted.
    Thing *q = person(4200, 4000, WEP_PLANTED_A, 1000);
    EXPECT_EQ(person_init_plant_mine_where_standing(q, WEP_PLANTED_A), StCh_ACCEPTED);
    EXPECT_EQ(q->State, DROP_ITEM);
    // With no free item slot nothing is planted and the weapon stays.
    p->U.UPerson.WeaponsCarried |= 1u << (WEP_PLANTED_B - 1);
    // plant_mine is called directly, without the drop order that would come before it, so the
    // weapon to plant is set by hand.
    p->U.UPerson.TempWeapon = WEP_PLANTED_B;
    // Takes item slots until 0 comes back, which means that none is left.
    while (get_new_sthing() != 0) {
    }
    plant_mine(p);
    // The weapon may leave the person only once its item exists; with no slot, both the carried
    // bit and the weapon in hand must survive.
    EXPECT_TRUE(p->U.UPerson.WeaponsCarried & (1u << (WEP_PLANTED_B - 1)));
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, WEP_UZI);
}

} // namespace
