// People in vehicles: the passenger list, boarding, getting out beside a
// car, tank and flyer, wrecks, player orders and the train wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thing_world_fixture.h"

#include "command.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "people_death.h"
#include "people_vehicle.h"
#include "person_move.h"
#include "vehicle.h"

namespace {

// Log of the calls that reach the hooks. It lives outside the fixture because the hook lambdas
// capture nothing.
std::vector<std::string> seen;

// Fixture that cuts the vehicle code off from death, landing, walking and command start through
// hooks, and gives it a small command table. Calls that leave the code under test end up in the
// log, where a test can count them.
class PeopleVehicle : public ThingWorld {
protected:
    std::vector<Command> cmds = std::vector<Command>(32);
    u32 old_cmd_limit = 0, old_cmd_row_count = 0;
    int cmd_row = -1;

    void SetUp() override
    {
        ThingWorld::SetUp();
        seen.clear();
        debug_log_things = 0;
        people_vehicle_hooks = people_vehicle_hooks_default;
        // Marks and logs the person but leaves Health alone. That lets PassengersOfADestroyedCar
        // tell a death by damage from one where the person is killed outright at full health.
        people_vehicle_hooks.set_person_dead = [](Thing *p, u16 how) {
            p->Flag |= PF_DESTROYED;
            seen.push_back("dead " + std::to_string(p->SelfIndex) + " how " + std::to_string(how));
        };
        // Logs the order without changing the vehicle's state, so a test that needs a landing
        // flyer has to set that state itself.
        people_vehicle_hooks.start_landing = [](Thing *v) -> s32 {
            seen.push_back("land " + std::to_string(v->SelfIndex));
            return 0;
        };
        // Nobody walks here. Tests that need a person to have arrived set PF_ON_VEHICLE by hand.
        people_vehicle_hooks.person_goto_point = [](Thing *) {};
        people_vehicle_hooks.person_init_command = [](Thing *p) {
            seen.push_back("init_command " + std::to_string(p->U.UPerson.ComCur));
        };
        // The table's size is kept in two places, game_commands_limit and the row of mem_game that
        // describes this pointer. Both have to match the vector of 32 for the index checks to
        // hold.
        game_commands = cmds.data();
        old_cmd_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        cmd_row = get_memory_ptr_index((void **)&game_commands);
        // Stops before mem_game is written with an index of -1; TearDown tests cmd_row for the
        // same reason.
        ASSERT_GE(cmd_row, 0);
        old_cmd_row_count = mem_game[cmd_row].N;
        mem_game[cmd_row].N = (u32)cmds.size();
    }
    void TearDown() override
    {
        people_vehicle_hooks = people_vehicle_hooks_default;
        // The vector goes away with the fixture, so the global must not keep pointing into it.
        game_commands = nullptr;
        game_commands_limit = old_cmd_limit;
        if (cmd_row >= 0)
            mem_game[cmd_row].N = old_cmd_row_count;
        debug_log_things = 0;
        ThingWorld::TearDown();
    }

    Thing *person(u8 group, s32 mx, s32 mz)
    {
        Thing *p = &things[make_thing(TT_PERSON, 4, mx, mz)];
        p->SelfIndex = (s16)(p - things);
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
        // PassengersOfADestroyedCar overrides this where a passenger is to die of the damage.
        p->Health = 1000;
        p->Radius = 40;
        return p;
    }

    // A vehicle of Radius 300, parked (state 33) at a cell's centre.
    Thing *vehicle(u8 subtype, s32 mx = 5248, s32 mz = 5248, s16 state = PVSt_PARKED)
    {
        // The default 5248 is 20 * 256 + 128, the middle of tile 20.
        Thing *v = &things[make_thing(TT_VEHICLE, subtype, mx, mz)];
        v->SelfIndex = (s16)(v - things);
        v->Radius = 300;
        v->State = state;
        return v;
    }

    // Makes a person on the spot and puts it aboard through the real person_enter_vehicle, so the
    // passenger list is linked as in the game.
    Thing *passenger(Thing *v, u8 group = 1)
    {
        Thing *p = person(group, v->X >> 8, v->Z >> 8);
        p->U.UPerson.Vehicle = v->SelfIndex;
        // Boarded while parked; the vehicle keeps its state.
        const s16 state = v->State;
        // A vehicle that is driving refuses boarders, as ADrivingCarRefusesBoarders shows, so it
        // is parked for the moment of boarding and then gets its state back.
        v->State = PVSt_PARKED;
        person_enter_vehicle(p, v);
        v->State = state;
        EXPECT_TRUE(p->Flag & PF_IN_VEHICLE);
        return p;
    }

    // Walks from PassengerHead through LinkPassenger to the closing 0. The newest boarder comes
    // first, and the bound of 10 ends the walk on a looped list.
    static std::vector<s16> passengers(const Thing *v)
    {
        std::vector<s16> out;
        for (s16 i = v->U.UVehicle.PassengerHead; i != 0 && out.size() < 10; i = things[i].U.UPerson.LinkPassenger)
            out.push_back(i);
        return out;
    }

    // Ground distance in map units, rounded down by counting up to the root: offsets of 3 and 4
    // give 5. The shift rounds negative differences away from zero, so the result can be a unit
    // off; the checks allow for that.
    static s32 dist(const Thing *a, const Thing *b)
    {
        const s64 dx = (a->X - b->X) >> 8, dz = (a->Z - b->Z) >> 8;
        s32 d = 0;
        while ((s64)(d + 1) * (d + 1) <= dx * dx + dz * dz)
            d++;
        return d;
    }
};

// Three board, groups 3, 3 and 5, and the vehicle takes the group of the latest. Leaving in the
// order middle, tail, head covers each way of unlinking from a singly linked list.
TEST_F(PeopleVehicle, BoardersGoToTheHeadAndLeaveFromAnywhereInTheList)
{
    Thing *car = vehicle(SubTT_VEH_GROUND);
    Thing *a = passenger(car, 3), *b = passenger(car, 3), *c = passenger(car, 5);
    EXPECT_EQ(passengers(car), (std::vector<s16>{c->SelfIndex, b->SelfIndex, a->SelfIndex}));
    EXPECT_EQ(car->U.UVehicle.EffectiveGroup, 5);
    EXPECT_EQ(a->State, DRIVING_VEHICLE);
    EXPECT_TRUE(a->Flag & PF_HIDDEN);
    EXPECT_EQ(a->X, car->X);

    // The middle one first, then the tail, then the head.
    for (Thing *p : {b, a, c}) {
        EXPECT_EQ(person_leave_vehicle(p, car), LEAVE_VEH_LEFT);
        EXPECT_FALSE(p->Flag & (PF_IN_VEHICLE | PF_HIDDEN));
        EXPECT_EQ(p->State, NONE_STATE);
        // Both flags are needed together: a person put down beside the car may still overlap it or
        // something next to it.
        EXPECT_TRUE((p->Flag & (PF_PASS_THROUGH | PF_FORCE_PASS)) == (PF_PASS_THROUGH | PF_FORCE_PASS));
        EXPECT_NEAR(dist(p, car), 300, 1) << "put down at the car's radius";
        EXPECT_EQ(p->Timer1, 48);
        if (p != c) {
            EXPECT_EQ(car->U.UVehicle.EffectiveGroup, 5) << "passengers are left";
        }
    }
    EXPECT_EQ(car->U.UVehicle.PassengerHead, 0);
    // The group is given up with the last passenger, not before, so an empty car belongs to
    // nobody.
    EXPECT_EQ(car->U.UVehicle.EffectiveGroup, EFFECTIVE_GROUP_EMPTY);
}

// A person can step out of a parked vehicle at once. The states for driving, stopping and starting
// off are left as they are, while 17 and PVSt_NONE are turned into PVSt_STOP_ASAP. In each of
// those rows the person stays aboard and has to try again.
TEST_F(PeopleVehicle, LeavingAVehicleThatIsNotStandingStill)
{
    struct Case {
        s16 state;
        s32 result;
        s16 state_after;
    } cases[] = {
        {PVSt_DRIVING, LEAVE_VEH_STOPPING, PVSt_DRIVING},
        {PVSt_STOPPING, LEAVE_VEH_STOPPING, PVSt_STOPPING},
        {PVSt_STARTING_OFF, LEAVE_VEH_STOPPING, PVSt_STARTING_OFF},
        {17, LEAVE_VEH_STOPPING, PVSt_STOP_ASAP},
        {PVSt_NONE, LEAVE_VEH_STOPPING, PVSt_STOP_ASAP},
        {PVSt_PARKED_2, LEAVE_VEH_LEFT, PVSt_PARKED_2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.state);
        Thing *car = vehicle(SubTT_VEH_GROUND);
        Thing *p = passenger(car);
        // Set after boarding, because passenger() needs the car parked to get the person in.
        car->State = k.state;
        EXPECT_EQ(person_leave_vehicle(p, car), k.result);
        EXPECT_EQ(car->State, k.state_after);
        EXPECT_EQ((p->Flag & PF_IN_VEHICLE) != 0, k.result != LEAVE_VEH_LEFT);
    }
    Thing *car = vehicle(SubTT_VEH_GROUND);
    // Someone who never boarded gets an answer of its own, even though this car is parked and
    // would let a passenger out.
    EXPECT_EQ(person_leave_vehicle(person(1, 3000, 3000), car), LEAVE_VEH_NOT_INSIDE);
}

TEST_F(PeopleVehicle, NoFreeSpotIsReportedAndThePersonStaysInside)
{
    // A parked flyer high above the ground: no spot is looked for.
    Thing *flyer = vehicle(SubTT_VEH_FLYING, 5248, 5248, PVSt_PARKED);
    // One above the limit of 3500, which itself still lets people out, as the end of this test
    // shows.
    set_thing_fine_y(flyer, FineHeight(3501));
    Thing *p = passenger(flyer);
    EXPECT_EQ(person_leave_vehicle(p, flyer), LEAVE_VEH_NO_SPOT);
    EXPECT_TRUE(p->Flag & PF_IN_VEHICLE);
    EXPECT_EQ(passengers(flyer), std::vector<s16>{p->SelfIndex});
    EXPECT_EQ(p->State, DRIVING_VEHICLE);

    // The agent's try says "still inside" and it keeps its state.
    p->Flag |= PF_PLAYER_AGENT;
    p->State = WAIT_TO_EXIT_VEH;
    // The return value does not say whether the person is out: this agent gets 1 while still
    // inside, and the tank's passenger in the next test gets 1 once outside. PF_IN_VEHICLE is what
    // to test.
    EXPECT_EQ(person_try_leave_vehicle(p), 1);
    EXPECT_EQ(p->State, WAIT_TO_EXIT_VEH);

    // At 3500 it gets out.
    set_thing_fine_y(flyer, FineHeight(3500));
    EXPECT_EQ(person_try_leave_vehicle(p), 0);
    EXPECT_EQ(p->State, NONE_STATE);
    EXPECT_FALSE(p->Flag & PF_IN_VEHICLE);
}

TEST_F(PeopleVehicle, FlyersLandAndTanksStopBeforeAnyoneGetsOut)
{
    Thing *flyer = vehicle(SubTT_VEH_FLYING, 5248, 5248, 39);
    Thing *f = passenger(flyer);
    // The flyer is neither parked nor landing, so the try orders a landing and leaves the
    // passenger waiting for it.
    EXPECT_EQ(person_try_leave_vehicle(f), 0);
    EXPECT_EQ(f->State, WAIT_TO_EXIT_VEH);
    // Done by hand, since the hook just logs. The second try finds the landing under way and must
    // not order it again, which is why the log holds a single entry.
    flyer->State = PVSt_LANDING;
    EXPECT_EQ(person_try_leave_vehicle(f), 0);
    EXPECT_EQ(seen, std::vector<std::string>{"land " + std::to_string(flyer->SelfIndex)});

    Thing *tank = vehicle(SubTT_VEH_TANK, 9000, 9000);
    Thing *t = passenger(tank);
    tank->State = PVSt_DRIVING;
    // A target away from the tank. The try replaces it with the tank's own position, 9000 and
    // 9000, which makes it halt where it is.
    tank->U.UVehicle.GotoX = 100, tank->U.UVehicle.GotoZ = 200;
    EXPECT_EQ(person_try_leave_vehicle(t), 0);
    EXPECT_EQ(tank->U.UVehicle.GotoX, 9000);
    EXPECT_EQ(tank->U.UVehicle.GotoZ, 9000);
    EXPECT_EQ(t->State, DRIVING_VEHICLE) << "stays inside until ordered out again";
    EXPECT_TRUE(t->Flag & PF_IN_VEHICLE);
    tank->State = PVSt_PARKED;
    EXPECT_EQ(person_try_leave_vehicle(t), 1);
    EXPECT_FALSE(t->Flag & PF_IN_VEHICLE);

    // A train is never left this way; a crashing car not either.
    Thing *train = vehicle(SubTT_VEH_TRAIN, 12000, 12000);
    Thing *r = passenger(train);
    EXPECT_EQ(person_try_leave_vehicle(r), 0);
    EXPECT_TRUE(r->Flag & PF_IN_VEHICLE);
}

// Getting out of a wreck costs 800 health: 1000 leaves 200 and a knocked-out person, 800 leaves
// nothing and kills. A marked cell or no spot at all kills without that loss, so Health stays at
// 1000 there. An agent takes the damage but stays awake.
TEST_F(PeopleVehicle, PassengersOfADestroyedCar)
{
    struct Case {
        const char *what;
        s16 health;
        TqBool agent;
        s16 state;        // of the car
        u8 flags2;        // of the cell beside it
        TqBool high;      // a flyer above 3500: no spot
        s16 health_after;
        TqBool dead, asleep;
    } cases[] = {
        {"thrown clear", 1000, false, PVSt_WRECKED, 0, false, 200, false, true},
        {"an agent is not knocked out", 1000, true, PVSt_WRECKED, 0, false, 200, false, false},
        {"800 kills", 800, false, PVSt_WRECKED, 0, false, 0, true, false},
        {"onto a marked cell", 1000, false, PVSt_WRECKED, MEF2_Unkn01, false, 1000, true, false},
        {"no spot", 1000, false, PVSt_WRECKED, 0, true, 1000, true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        init_things();
        // The whole map gets the mark, so it does not matter which cell beside the car is chosen.
        for (auto &m : map)
            m.Flags2 = k.flags2;
        Thing *car = vehicle(k.high ? SubTT_VEH_FLYING : SubTT_VEH_GROUND, 5248, 5248, k.state);
        if (k.high)
            set_thing_fine_y(car, FineHeight(4000));
        car->Flag |= TngF_Destroyed;
        Thing *p = passenger(car);
        car->State = k.state;
        p->Health = k.health;
        if (k.agent)
            p->Flag |= PF_PLAYER_AGENT;
        seen.clear();
        // A wreck gives up its passenger in each row, even where no spot exists; an intact flyer
        // at such a height answers LEAVE_VEH_NO_SPOT and keeps the person.
        EXPECT_EQ(person_leave_vehicle(p, car), LEAVE_VEH_LEFT);
        EXPECT_FALSE(p->Flag & PF_IN_VEHICLE);
        EXPECT_EQ(p->Health, k.health_after);
        EXPECT_EQ(!seen.empty(), k.dead);
        EXPECT_EQ((p->Flag2 & PF2_KNOCKED_OUT) != 0, k.asleep);
        if (k.high) {
            EXPECT_EQ(p->X, car->X) << "no candidate was tried: not moved";
        }
    }
    // Takes the marks off the map again, so that no later test puts people down on them.
    for (auto &m : map)
        m.Flags2 = 0;
}

// The person's next command decides how far it steps out: before a walk, a quarter of the radius,
// 300 / 4 = 75, and otherwise the full 300.
TEST_F(PeopleVehicle, AScriptedPersonAboutToWalkStepsOutAQuarter)
{
    for (u8 next : {(u8)TNG_CMD_GO_TO_POINT, (u8)TNG_CMD_RUN_TO_POINT, (u8)TNG_CMD_GOTOPOINT_FACE, (u8)0}) {
        SCOPED_TRACE(next);
        Thing *car = vehicle(SubTT_VEH_GROUND);
        Thing *p = passenger(car);
        // Command 1 is the one being carried out; the look ahead goes through its Next to command
        // 2, whose type varies by row.
        cmds[1] = Command{};
        cmds[1].Type = TNG_CMD_EXIT_VEHICLE;
        cmds[1].Next = 2;
        cmds[2] = Command{};
        cmds[2].Type = next;
        p->U.UPerson.ComCur = 1;
        p->U.UPerson.ComHead = 1;
        p->Flag2 |= PF2_EXECUTING_COMMANDS;
        ASSERT_EQ(person_leave_vehicle(p, car), LEAVE_VEH_LEFT);
        EXPECT_NEAR(dist(p, car), next != 0 ? 75 : 300, 1);
    }
    // A civilian's own level script counts as well; a person without a
    // script steps out the whole way.
    for (s16 head : {1, 0}) {
        SCOPED_TRACE(head);
        Thing *car = vehicle(SubTT_VEH_GROUND);
        Thing *p = passenger(car);
        // The last row above left type 0 here, so the walk has to be put back. Command 1 is still
        // the exit command from that loop. PF2_EXECUTING_COMMANDS stays off this time, which
        // leaves ComHead as the sign of a script.
        cmds[2].Type = TNG_CMD_GO_TO_POINT;
        p->U.UPerson.ComHead = head;
        p->U.UPerson.ComCur = 1;
        ASSERT_EQ(person_leave_vehicle(p, car), LEAVE_VEH_LEFT);
        // Other cars of the test stand about: the spot may be the next one round.
        if (head != 0)
            EXPECT_LE(dist(p, car), 80);
        else
            EXPECT_GE(dist(p, car), 290);
    }
}

TEST_F(PeopleVehicle, OrdersToBoardWalkToTheCarAndToggleInside)
{
    Thing *car = vehicle(SubTT_VEH_GROUND);
    Thing *a = person(1, 4000, 4000);
    a->Flag |= PF_PLAYER_AGENT;
    // The order merely sends the agent walking: it gets the car as its goal and the state
    // USE_VEHICLE. Boarding is left to person_use_vehicle once it stands on the car.
    person_go_enter_vehicle(a, car);
    EXPECT_EQ(a->State, USE_VEHICLE);
    EXPECT_EQ(a->GotoThingIndex, car->SelfIndex);
    EXPECT_EQ(a->U.UPerson.GotoX, 5248);
    EXPECT_EQ(a->U.UPerson.ComRange, 1);

    // Standing on it, the walk boards it.
    a->Flag |= PF_ON_VEHICLE;
    a->U.UPerson.Vehicle = car->SelfIndex;
    person_use_vehicle(a);
    EXPECT_TRUE(a->Flag & PF_IN_VEHICLE);
    EXPECT_EQ(a->State, NONE_STATE);
    EXPECT_EQ(car->U.UVehicle.PassengerHead, a->SelfIndex);

    // The same order again gets it out.
    person_go_enter_vehicle(a, car);
    EXPECT_FALSE(a->Flag & PF_IN_VEHICLE);
    EXPECT_EQ(car->U.UVehicle.EffectiveGroup, EFFECTIVE_GROUP_EMPTY);

    // A hostile group's car is not boarded; a charged weapon stops the order.
    Thing *hostile = vehicle(SubTT_VEH_GROUND, 8000, 8000);
    // The passenger gives the car its effective group 7, which is what turns the group 2 person
    // away.
    passenger(hostile, 7);
    Thing *b = person(2, 7900, 8000);
    // Set up as if the order had been given and the walk finished, so the refusal comes from the
    // boarding step itself.
    b->State = USE_VEHICLE;
    b->GotoThingIndex = hostile->SelfIndex;
    b->Flag |= PF_ON_VEHICLE;
    b->U.UPerson.Vehicle = hostile->SelfIndex;
    EXPECT_FALSE(can_i_enter_vehicle(b, hostile));
    person_use_vehicle(b);
    EXPECT_FALSE(b->Flag & PF_IN_VEHICLE);
    b->State = NONE_STATE;
    // The state is reset first, so that NONE_STATE afterwards shows the order was ignored;
    // accepted, it would read USE_VEHICLE.
    b->Flag |= PF_WEAPON_CHARGED;
    person_go_enter_vehicle(b, car);
    EXPECT_EQ(b->State, NONE_STATE);
}

TEST_F(PeopleVehicle, ADrivingCarRefusesBoarders)
{
    Thing *car = vehicle(SubTT_VEH_GROUND, 5248, 5248, PVSt_DRIVING);
    Thing *p = person(1, 5000, 5000);
    // The refusal is written to the log only with this switch on; SetUp and TearDown turn it off.
    debug_log_things = 1;
    person_enter_vehicle(p, car);
    EXPECT_FALSE(p->Flag & PF_IN_VEHICLE);
    EXPECT_EQ(car->U.UVehicle.PassengerHead, 0);
    EXPECT_NE(log_text().find("cannot enter"), std::string::npos);
}

// The person claims to be in the car but is missing from its list, so a search for it runs into
// whatever damage the row has made. The call has to come back, and it still clears the person's
// own flag and vehicle.
TEST_F(PeopleVehicle, YankStopsAtABrokenPassengerList)
{
    struct Case {
        const char *what;
        s16 link;   // the first passenger's link; the yanked person is not in the list
    } cases[] = {
        {"a loop", 0},
        {"an index past 999", 1200},
        {"a negative index", -3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        init_things();
        Thing *car = vehicle(SubTT_VEH_GROUND);
        Thing *a = passenger(car);
        Thing *b = passenger(car);
        // a boarded first and is the tail, with b in front of it. The 0 in the loop row stands for
        // b's index, which is known only now: b leads to a and a back to b.
        a->U.UPerson.LinkPassenger = k.link != 0 ? k.link : b->SelfIndex;
        Thing *p = person(1, 5248, 5248);
        p->Flag |= PF_IN_VEHICLE;
        p->U.UPerson.Vehicle = car->SelfIndex;
        yank_from_vehicle(p);
        EXPECT_FALSE(p->Flag & PF_IN_VEHICLE);
        EXPECT_EQ(p->U.UPerson.Vehicle, 0);
    }
}

// The wait can end in two ways. In the first, being suspended is remembered in SubState, and the
// wait ends on the turn after the suspension is lifted. In the second, PF3_LEFT_TRAIN ends it, but
// not while the person is still flagged as aboard.
TEST_F(PeopleVehicle, WaitingForATrainEndsOnceDroppedAtAStation)
{
    Thing *p = person(1, 5000, 5000);
    p->State = WAIT_TRAIN;
    process_wait_train(p);
    EXPECT_EQ(p->State, WAIT_TRAIN);
    p->Flag |= PF_SUSPENDED;
    process_wait_train(p);
    EXPECT_EQ(p->SubState, WAIT_TRAIN_SUSPENDED);
    p->Flag &= ~PF_SUSPENDED;
    process_wait_train(p);
    EXPECT_EQ(p->State, NONE_STATE);

    p->State = WAIT_TRAIN;
    // Wipes the memory of the suspension, so that the second half cannot end by the first way.
    p->SubState = 0;
    p->Flag |= PF_IN_VEHICLE;
    p->U.UPerson.Flag3 |= PF3_LEFT_TRAIN;
    process_wait_train(p);
    EXPECT_EQ(p->State, WAIT_TRAIN) << "still aboard";
    p->Flag &= ~PF_IN_VEHICLE;
    process_wait_train(p);
    EXPECT_EQ(p->State, NONE_STATE);
}

// A passenger waits while the car drives to its next point. A player's
// agent running its script does not look ahead: its wait ends when the car
// parks, whatever follows.
TEST_F(PeopleVehicle, APassengerWaitsWhileTheCarDrivesToItsNextPoint)
{
    // For a passenger without agent control, a drive to a point next means the wait ends once the
    // car is under way, while other commands may wait for it to park. The agent rows end on parked
    // and not on driving, with the same next command giving the opposite answer.
    struct Case {
        u8 next;
        s16 car_state;
        TqBool ends;
        TqBool agent;
    } cases[] = {
        {TNG_CMD_GO_TO_POINT, PVSt_DRIVING, true, false},
        {TNG_CMD_GO_TO_POINT, PVSt_PARKED, false, false},
        {TNG_CMD_LOOP_COM, PVSt_LANDING, true, false},
        {TNG_CMD_WAIT_P_V_DEAD, PVSt_PARKED, true, false},
        {TNG_CMD_WAIT_P_V_DEAD, PVSt_DRIVING, false, false},
        {TNG_CMD_GO_TO_POINT, PVSt_PARKED, true, true},
        {TNG_CMD_GO_TO_POINT, PVSt_DRIVING, false, true},
        {TNG_CMD_WAIT_P_V_DEAD, PVSt_PARKED, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.next) + " " + std::to_string(k.car_state) + (k.agent ? " agent" : ""));
        Thing *car = vehicle(SubTT_VEH_GROUND);
        Thing *p = passenger(car);
        if (k.agent) {
            p->Flag |= PF_PLAYER_AGENT;
            p->Flag2 |= PF2_EXECUTING_COMMANDS;
        }
        car->State = k.car_state;
        p->State = WAIT_VEHICLE;
        cmds[1] = Command{};
        cmds[1].Next = 2;
        cmds[2] = Command{};
        cmds[2].Type = TNG_CMD_UNTIL_TIME;
        // An until command is a condition and not something to do, so the look ahead passes over
        // it and judges by command 3.
        cmds[2].Flags = CMDF_IS_UNTIL;
        cmds[2].Next = 3;
        cmds[3] = Command{};
        cmds[3].Type = k.next;
        cmds[3].OtherThing = 4;
        cmds[4] = Command{};
        cmds[4].Type = TNG_CMD_GO_TO_POINT;
        p->U.UPerson.ComCur = 1;
        seen.clear();
        person_wait_vehicle(p);
        EXPECT_EQ(seen.size(), k.ends ? 1u : 0u);
        if (k.ends) {
            // The look ahead passed over the until command, but the script itself moves on by a
            // single step, to command 2, and starts that one once.
            EXPECT_EQ(p->U.UPerson.ComCur, 2);
        }
    }
}

} // namespace
