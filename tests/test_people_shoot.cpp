// People shoot: shot orders, the second-target attack and its endings,
// KILL_PERSON, the range checks while firing and the weapon choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "lqmaths.h"
#include "people_shoot.h"
#include "people_sight.h"
#include "vehicle.h"

namespace {

// Fixture for shooting tests that run without sound or driving. SetUp replaces the sound, speech
// and vehicle hooks with recorders that append a line of text to the weapon call log, and points
// the script table at the fixture's own commands. A test then places persons, sets their state,
// flags and targets by hand, calls a shooting function directly and reads the result from the
// things, the player records or the log. TearDown must undo these changes, because the hooks, the
// command pointer and the map number are globals that outlive a test.
class PeopleShoot : public WeaponWorld {
protected:
    // Sixteen blank commands, so a script index put in ComCur must stay below 16. GoogleTest
    // builds a new fixture for each test, so entries filled in by one test do not reach the next.
    std::vector<Command> cmds = std::vector<Command>(16);
    Command *saved_commands = nullptr;
    u16 saved_map = 0;

    void SetUp() override
    {
        WeaponWorld::SetUp();
        // Starts from the defaults so that a hook not replaced below has a known value.
        people_shoot_hooks = people_shoot_hooks_default;
        people_shoot_hooks.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            weapon_call("play " + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        people_shoot_hooks.play_dist_speech = [](Thing *p, u16 s, u16, u16, u16, s8, u8) -> s32 {
            weapon_call("speech " + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return 0;
        };
        people_shoot_hooks.stop_sample_using_heap = [](s16 src, s16 s) {
            weapon_call("stop " + std::to_string(s) + "@" + std::to_string(src));
        };
        people_shoot_hooks.release_looped_sample = [](s32 src, s16 s) {
            weapon_call("release " + std::to_string(s) + "@" + std::to_string(src));
        };
        // Answers true without moving the car: the tests check the request and its coordinates,
        // not the drive.
        people_shoot_hooks.start_goto_vehicle = [](Thing *v, s32 x, s32 z) -> TqBool {
            weapon_call("drive " + std::to_string(v->SelfIndex) + " to " + std::to_string(x) + "," + std::to_string(z));
            return true;
        };
        // The old pointer is kept because the vector dies with the fixture; left in place,
        // game_commands would point into freed memory.
        saved_commands = game_commands;
        game_commands = cmds.data();
        // Saved because the weapon selection test switches to another map.
        saved_map = current_map;
        playable_agents = 4;
    }

    void TearDown() override
    {
        people_shoot_hooks = people_shoot_hooks_default;
        game_commands = saved_commands;
        current_map = saved_map;
        WeaponWorld::TearDown();
    }

    // Places a person whose own and effective group agree. Tests use different group numbers for
    // opponents and equal ones for comrades.
    Thing *member(u8 group, s32 mx, s32 mz, u8 weapon = WEP_UZI)
    {
        Thing *p = person(mx, mz, weapon);
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
        return p;
    }
};

// Shot orders --------------------------------------------------------------------------------

TEST_F(PeopleShoot, ShotAtAPointBeyondRangeIsPulledInToTheRange)
{
    Thing *p = member(1, 4000, 4000);
    const s32 range = get_weapon_range(p);
    // The order asks for a point 4000 units away along X. If the range were 1280, the stored X
    // would have to lie between 5280 and 5360: the sixteenth on top leaves room for the error of
    // the quick distance, which is not an exact length.
    thing_shoot_at_point(p, 8000, AltHeight(0), 4000, 0);
    // The point goes in along the line, to the range as the quick distance measures it.
    EXPECT_GE(p->VX, 4000 + range);
    EXPECT_LE(p->VX, 4000 + range + range / 16);
    EXPECT_EQ(p->VZ, 4000);
    EXPECT_EQ(p->State, NONE_STATE);
    // A shot at a point carries no target thing; PF_SAP together with PF_TRIGGER marks it instead,
    // and the person's state stays as it was.
    EXPECT_EQ(p->PTarget, 0u);
    EXPECT_EQ(p->Flag & (PF_SAP | PF_TRIGGER), (u32)(PF_SAP | PF_TRIGGER));
}

// ComCur has two readings. For an agent under orders it is player * 4 + slot, so 1 means player 0,
// slot 1. For an agent running its script it is a command index, and PF2_EXECUTING_COMMANDS tells
// the two apart.
TEST_F(PeopleShoot, AnAgentRunningItsScriptKeepsThePointItself)
{
    struct Case {
        const char *what;
        bool script;
        s16 comcur;
    };
    const Case cases[] = {
        {"agent of player 0 slot 1", false, 1},
        {"agent running command 13", true, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        // The player records are not things, so they are cleared separately; otherwise an aim
        // stored by the first case would still be there in the second.
        for (auto &pl : players)
            pl = Player{};
        Thing *p = member(0, 4000, 4000);
        make_agent(p, 0, 1);
        p->U.UPerson.ComCur = c.comcur;
        if (c.script)
            p->Flag2 |= PF2_EXECUTING_COMMANDS;
        // Zeroed so that a VX of 0 after the order proves that the order did not write it.
        p->VX = p->VY = p->VZ = 0;
        thing_shoot_at_point(p, 4500, AltHeight(5), 4100, 0);
        if (c.script) {
            EXPECT_EQ(p->VX, 4500);
            EXPECT_EQ(p->VZ, 4100);
            // Read as player and slot, command 13 would be 3 * 4 + 1, that is player 3, slot 1.
            // Checking slot 1 of every player catches a write to that wrong record.
            for (const Player &pl : players) {
                EXPECT_EQ(pl.AimX[1], 0) << "no player record is touched";
                EXPECT_EQ(pl.ShotPoint[0], 0);
            }
        } else {
            EXPECT_EQ(players[0].AimX[1], 4500);
            EXPECT_EQ(players[0].AimZ[1], 4100);
            EXPECT_EQ(players[0].ShotPoint[0], 4500);
            EXPECT_EQ(p->VX, 0) << "the agent's own spot waits for the weapon step";
        }
    }
}

TEST_F(PeopleShoot, ShotAtAFaceOutsideThoseInUseIsRefused)
{
    const u32 saved3 = next_object_face3, saved4 = next_object_face4;
    // With both counts at zero no face index can be in use, so 7 is out of range as well as -3.
    next_object_face3 = 0, next_object_face4 = 0;
    Thing *p = member(1, 4000, 4000);
    thing_shoot_at_face_point(p, 4500, 7, 4000, 0);
    thing_shoot_at_face_point(p, 4500, -3, 4000, 1);
    EXPECT_EQ(p->Flag & PF_TRIGGER, 0u);
    EXPECT_NE(log_text().find("KRVN: thing_shoot_at_point: Person " + std::to_string(p->SelfIndex)
                  + " shot at face 7 outside the faces in use"),
        std::string::npos)
        << log_text();
    // The counts are globals that TearDown does not restore. The checks above are EXPECTs, which
    // carry on after a failure, so this line is still reached.
    next_object_face3 = saved3, next_object_face4 = saved4;
}

TEST_F(PeopleShoot, ShotAtAThingAimsAtItOrAtItsPosition)
{
    // The two outcomes exclude each other: either PTarget names the thing and PF_SAP is clear, or
    // PTarget is 0 and PF_SAP marks a shot at the spot where the thing stands. The trigger is
    // pulled in both.
    struct Case {
        const char *what;
        u8 weapon;
        s32 tx;
        bool aims_at_thing;
    };
    const Case cases[] = {
        {"uzi, within range", WEP_UZI, 4800, true},
        {"uzi, beyond range", WEP_UZI, 4000 + 1400, false},
        {"medikit", WEP_MEDIKIT, 4800, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        Thing *p = member(0, 4000, 4000, c.weapon);
        make_agent(p, 0, 0);
        Thing *t = member(2, c.tx, 4000);
        thing_shoot_at_thing(p, t->SelfIndex);
        EXPECT_EQ(p->PTarget, c.aims_at_thing ? (u32)t->SelfIndex : 0u);
        EXPECT_EQ((p->Flag & PF_SAP) != 0, !c.aims_at_thing);
        EXPECT_NE(p->Flag & PF_TRIGGER, 0u);
    }
}

// The range test reads a target's own height: a building on raised ground
// just within reach is aimed at as a person on the same ground.
TEST_F(PeopleShoot, ATargetOnRaisedGroundWithinRangeIsAimedAtWhateverItsKind)
{
    // Ground at 0 is the plain case. On ground at 64 a target height read on the wrong scale would
    // add a vertical distance that does not exist.
    for (const s16 alt : {0, 64}) {
        for (const bool building : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " person"));
            init_things();
            raise_ground(alt);
            Thing *p = member(0, 4000, 4000, WEP_UZI);
            set_thing_fine_y(p, alt_to_fine(AltHeight(alt)));
            make_agent(p, 0, 0);
            // Only 50 units are left before the range ends, so a small error in the height
            // difference is enough to turn the shot into one at a position.
            const s32 tx = 4000 + (s32)get_weapon_range(p) - 50;
            s16 target = 0;
            if (building) {
                target = building_on_ground(1, tx, 4000, alt);
            } else {
                Thing *t = member(2, tx, 4000);
                set_thing_fine_y(t, alt_to_fine(AltHeight(alt)));
                target = t->SelfIndex;
            }
            thing_shoot_at_thing(p, target);
            EXPECT_EQ(p->PTarget, (u32)target);
            EXPECT_EQ(p->Flag & PF_SAP, 0u) << "aimed at the thing, not at its position";
        }
    }
}

// Shot at its position, a thing on raised ground is aimed at at its own
// height, in the shot point's units (`Thing.Y` >> 8).
TEST_F(PeopleShoot, ShotAtAThingsPositionKeepsItsHeight)
{
    Thing *p = member(0, 4000, 4000, WEP_MEDIKIT);
    Thing *t = member(2, 4200, 4000);  // within the medikit's reach
    // 100 << 8 is 25600, and 25600 >> 8 gives the 100 expected in VY. Both persons stand at the
    // same height, so the distance between them is just the 200 units along X.
    set_thing_fine_y(p, FineHeight(100 << 8));
    set_thing_fine_y(t, FineHeight(100 << 8));
    thing_shoot_at_thing(p, t->SelfIndex);
    EXPECT_NE(p->Flag & PF_SAP, 0u);
    EXPECT_EQ(p->VX, 4200);
    EXPECT_EQ(p->VY, 100);
}

// The second-target attack ---------------------------------------------------------------------

TEST_F(PeopleShoot, InRangeAndSeenTheAttackerFiresWithItsShieldDown)
{
    Thing *p = member(1, 4000, 4000);
    Thing *t = member(2, 4600, 4000);
    make_agent(p, 0, 0);
    p->State = WAIT;
    p->Flag |= PF_SUPERSHIELD_ON | PF_SUPERSHIELD;
    p->U.UPerson.Target2 = t->SelfIndex;
    p->PTarget = (u32)t->SelfIndex;
    person_kill_target2(p);
    EXPECT_NE(p->Flag & PF_TRIGGER, 0u);
    EXPECT_EQ(p->Flag & (PF_SUPERSHIELD_ON | PF_SUPERSHIELD), 0u);
    // Firing does not end the attack; the second target stays for the next turn.
    EXPECT_EQ(p->U.UPerson.Target2, t->SelfIndex);
    // A wall between: no shot.
    wall_of_building(16, 15, 100);
    // The first call left the trigger pulled, so this one has to release it actively when the wall
    // hides the target.
    person_kill_target2(p);
    EXPECT_EQ(p->Flag & PF_TRIGGER, 0u);
}

// An attacker that turns rusher against one of the players' agents raises
// the danger indicator of the music; against anybody else it does not.
TEST_F(PeopleShoot, AnAttackerRushingAnAgentRaisesTheDangerIndicator)
{
    for (bool agent : {false, true}) {
        SCOPED_TRACE(agent ? "an agent" : "another person");
        init_things();
        // The counter belongs to the game record and not to the things, so each pass sets it back
        // itself.
        ingame.AgentsAttacked = 0;
        gameturn = 256;  // attackers turn rushers on these turns
        Thing *p = member(1, 4000, 4000);
        Thing *t = member(2, 4600, 4000);
        if (agent)
            make_agent(t, 0, 0);
        p->State = WAIT;
        p->U.UPerson.Flag3 = PF3_ATTACKER;
        p->U.UPerson.Target2 = t->SelfIndex;
        p->PTarget = (u32)t->SelfIndex;
        person_kill_target2(p);
        // The attacker turns rusher in both passes, which leaves the kind of target as the sole
        // reason for the difference in the counter.
        EXPECT_EQ(p->U.UPerson.Flag3 & PF3_RUSH, PF3_RUSH);
        EXPECT_EQ(ingame.AgentsAttacked, agent ? 1 : 0);
    }
}

TEST_F(PeopleShoot, AProtectorStopsWhenItsChargeRaisesItsSupershield)
{
    Thing *o = member(1, 3800, 4000);
    Thing *p = member(1, 4000, 4000);
    Thing *t = member(2, 4600, 4000);
    p->State = PROTECT_PERSON;
    // The protector finds its charge through GotoThingIndex, so this must name the person whose
    // shield is tested.
    p->GotoThingIndex = o->SelfIndex;
    p->U.UPerson.Target2 = t->SelfIndex;
    p->PTarget = (u32)t->SelfIndex;
    o->Flag |= PF_SUPERSHIELD_ON;
    person_kill_target2(p);
    EXPECT_EQ(p->U.UPerson.Target2, 0);
    EXPECT_EQ(p->PTarget, 0u);
    // The charge starts with PF_SUPERSHIELD_ON alone; the protector's call adds PF_SUPERSHIELD to
    // it. The protector gives up both targets but remains a protector.
    EXPECT_EQ(o->Flag & (PF_SUPERSHIELD_ON | PF_SUPERSHIELD), (u32)(PF_SUPERSHIELD_ON | PF_SUPERSHIELD));
    EXPECT_EQ(p->State, PROTECT_PERSON);
}

TEST_F(PeopleShoot, ACarDriverSendsItsCarEvery128TurnsAndDrawsEveryTurn)
{
    const s16 car = make_thing(TT_VEHICLE, CAR_SUBTYPE_GROUND, 4000, 4000);
    Thing *p = member(1, 4000, 4000);
    Thing *t = member(2, 4600, 4300);
    make_agent(p, 0, 0);
    p->Flag |= PF_IN_VEHICLE;
    p->U.UPerson.Vehicle = car;
    // The car must list the person at the head of its passengers as well as the person naming the
    // car.
    things[car].U.UVehicle.PassengerHead = p->SelfIndex;
    // The second value makes index plus turn a multiple of 128: index 3 gives turn 125, and 3 +
    // 125 = 128. Turn 127 is normally an idle turn, but for index 1 it is a driving turn too, so
    // the expectation is computed below and not assumed.
    for (u32 turn : {127u, 128u - (u32)p->SelfIndex % 128}) {
        gameturn = turn;
        // Set again on each pass so that the second does not depend on what the first call left
        // behind.
        p->U.UPerson.Target2 = t->SelfIndex;
        weapon_calls().clear();
        // The seed is kept so that the expected number of draws can be replayed from the same
        // start. Equal seeds afterwards show that the call drew exactly that often; one draw more
        // or less would shift all later random numbers.
        const u32 seed = lqSeed;
        person_kill_target2(p);
        const u32 after = lqSeed;
        const bool drive_turn = ((p->SelfIndex + turn) & 127) == 0;
        EXPECT_EQ(called("drive " + std::to_string(car) + " to 4600,4300"), drive_turn) << weapon_calls_text();
        // One unused draw, and on the 128th turn also the shout's draw.
        lqSeed = seed;
        LqRandomAnyShort();
        if (drive_turn)
            LqRandomAnyShort();
        EXPECT_EQ(after, lqSeed);
    }
}

TEST_F(PeopleShoot, TheShoutOfType8KeepsItsSignedRemainder)
{
    Thing *p = member(1, 4000, 4000);
    p->SubType = PERSON_TYPE_SHOUTER;
    Thing *t = member(2, 4600, 4000);
    make_agent(p, 0, 0);
    // Brings index plus turn to a multiple of 128, the turn on which the attacker shouts.
    gameturn = 128 - (u32)p->SelfIndex % 128;
    // Find a seed whose draw is negative as a signed value.
    u32 seed = 1;
    for (; seed < 1000; seed++) {
        lqSeed = seed;
        if ((s16)LqRandomAnyShort() < 0)
            break;
    }
    lqSeed = seed;
    const s16 r = (s16)LqRandomAnyShort();
    ASSERT_LT(r, 0);
    // Rewound so that the call sees the same number r. This works as long as the shout takes the
    // first draw of the call.
    lqSeed = seed;
    p->U.UPerson.Target2 = t->SelfIndex;
    person_kill_target2(p);
    // The remainder keeps the sign of the draw, so the speech number is 52, 53 or 54. A draw of -5
    // gives 54 - 2 = 52, while the same bits read as unsigned, 65531, would give 54 + 2 = 56.
    EXPECT_TRUE(called("speech " + std::to_string(54 + r % 3) + "@" + std::to_string(p->SelfIndex))) << weapon_calls_text();
}

// Each case sets up one reason to end or keep the attack. An ended attack shows as Target2 being
// 0; a person with a return point then walks back to it, and others keep their state.
TEST_F(PeopleShoot, AttackEndings)
{
    struct Case {
        const char *what;
        bool agent;
        u32 flag2;
        bool guard_duty;
        u16 area;
        s32 tx;
        bool return_point;
        s16 state_after;
        bool ended;
    };
    const Case cases[] = {
        {"no route", false, PF2_NO_ROUTE, false, 0, 4600, true, GOTO_POINT, true},
        {"beyond three times the range squared", true, 0, true, 0, 4000 + 2300, false, WAIT, true},
        {"within range", true, 0, true, 0, 4600, false, WAIT, false},
        {"area edge", false, PF2_AREA_EDGE, false, 1, 4600, true, GOTO_POINT, true},
        {"agent beyond the range, not on guard", true, 0, false, 0, 4000 + 1400, false, WAIT, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        Thing *p = member(1, 4000, 4000);
        Thing *t = member(2, c.tx, 4000);
        Thing *old = member(3, 3000, 4000);
        if (c.agent)
            make_agent(p, 0, 0);
        p->State = WAIT;
        p->Flag2 |= c.flag2;
        p->U.UPerson.AreaCommand = c.area;
        // 0 stands for player 0, slot 0 for the agent; the others get command 1, which is blank
        // here.
        p->U.UPerson.ComCur = c.agent ? 0 : 1;
        if (c.guard_duty)
            p->Flag |= PF_ON_GUARD_DUTY;
        if (c.return_point) {
            p->Flag |= PF_RETURN_POINT;
            // The return point is packed into one number, X in the upper 16 bits and Z in the
            // lower. Ending the attack must unpack it into GotoX 3500 and GotoZ 4000.
            p->VY = (3500 << 16) | 4000;
        }
        // The target held before the attack; it is put back into PTarget when no route is found.
        p->InterruptTarget = old->SelfIndex;
        p->U.UPerson.Target2 = t->SelfIndex;
        p->PTarget = (u32)t->SelfIndex;
        person_kill_target2(p);
        EXPECT_EQ(p->U.UPerson.Target2 == 0, c.ended);
        EXPECT_EQ(p->State, c.state_after);
        if (c.return_point) {
            EXPECT_EQ(p->U.UPerson.GotoX, 3500);
            EXPECT_EQ(p->U.UPerson.GotoZ, 4000);
        }
        if (c.flag2 == PF2_NO_ROUTE) {
            EXPECT_EQ(p->PTarget, (u32)old->SelfIndex) << "the old target comes back";
        }
        // Both marks must be gone afterwards, or an old one would end the next attack as well.
        EXPECT_EQ(p->Flag2 & (PF2_NO_ROUTE | PF2_AREA_EDGE), 0u);
    }
}

TEST_F(PeopleShoot, KillPersonReleasesAGuardianWithoutARouteAndRetargetsAGroupCommand)
{
    Thing *g = member(1, 4000, 4000);
    Thing *guarded = member(1, 3900, 4000);
    Thing *t = member(2, 4600, 4000);
    g->State = KILL_PERSON;
    g->Flag |= PF_ON_GUARD_DUTY;
    // Owner links the guard to the person it guards, which is how the release can also clear that
    // person's alert.
    g->Owner = guarded->SelfIndex;
    guarded->Flag |= PF_GUARDIANS_ALERTED;
    g->Flag2 |= PF2_NO_ROUTE;
    g->PTarget = (u32)t->SelfIndex;
    // Turn 1 is not a multiple of 16, so the release comes from the missing route and not from the
    // periodic group check tested below.
    gameturn = 1;
    person_kill_person(g);
    EXPECT_EQ(g->Flag & PF_ON_GUARD_DUTY, 0u);
    // PF_INIT_COMMAND accompanies the empty state once the guard duty is over.
    EXPECT_NE(g->Flag & PF_INIT_COMMAND, 0u);
    EXPECT_EQ(g->State, NONE_STATE);
    EXPECT_EQ(guarded->Flag & PF_GUARDIANS_ALERTED, 0u);
    EXPECT_EQ(g->U.UPerson.Target2, 0);

    // KILL_ALL_GROUP of group 3 while the target is of group 2: re-target on
    // a 16th turn (an agent running its script, whose ComCur is that command).
    cmds[1] = Command{};
    cmds[1].Type = TNG_CMD_KILL_ALL_GROUP;
    // For this command OtherThing holds a group number, not a thing index.
    cmds[1].OtherThing = 3;
    g = member(1, 4000, 4000);
    make_agent(g, 0, 0);
    g->Flag2 |= PF2_EXECUTING_COMMANDS;
    g->State = KILL_PERSON;
    g->U.UPerson.ComCur = 1;
    g->PTarget = (u32)t->SelfIndex;
    // 17 leaves a remainder of 1 when divided by 16, so the wrong group goes unnoticed; at 32 the
    // remainder is 0 and the attack is dropped.
    gameturn = 17;
    person_kill_person(g);
    EXPECT_EQ(g->State, KILL_PERSON) << "not a 16th turn";
    gameturn = 32;
    person_kill_person(g);
    EXPECT_EQ(g->State, NONE_STATE);
    EXPECT_EQ(g->U.UPerson.Target2, 0);
}

// An agent its player sent to kill holds its player and slot in ComCur, no
// command: the command that value spells (here a KILL_ALL_GROUP of another
// group) does not call the attack off.
TEST_F(PeopleShoot, KillPersonOfAnAgentUnderItsPlayersOrdersReadsNoCommand)
{
    cmds[1] = Command{};
    cmds[1].Type = TNG_CMD_KILL_ALL_GROUP;
    cmds[1].OtherThing = 3;
    Thing *t = member(2, 4300, 4000);
    Thing *a = member(1, 4000, 4000);
    // Player 0, slot 1 puts 0 * 4 + 1 = 1 into ComCur, the very index of the command above.
    make_agent(a, 0, 1);
    a->State = KILL_PERSON;
    a->PTarget = (u32)t->SelfIndex;
    // The same turn on which the script agent of the previous test drops its target, so the
    // missing script flag is what makes the difference.
    gameturn = 32;
    person_kill_person(a);
    EXPECT_EQ(a->State, KILL_PERSON);
    EXPECT_EQ(a->PTarget, (u32)t->SelfIndex);
}

// Range checks ---------------------------------------------------------------------------------

TEST_F(PeopleShoot, TargetChecksWhileFiring)
{
    // A target of the same group is dropped together with the trigger. One out of reach is kept,
    // but the trigger is released and the shot marked as blocked; under direct control the trigger
    // stays pulled and just the mark is set. With the medikit even a target of the same group
    // passes.
    struct Case {
        const char *what;
        u8 target_group;
        s32 tx;
        bool controlled;
        u8 weapon;
        bool kept;
        bool trigger;
        bool blocked;
    };
    const Case cases[] = {
        {"within reach", 2, 4600, false, WEP_UZI, true, true, false},
        {"same group", 1, 4600, false, WEP_UZI, false, false, false},
        {"out of reach", 2, 4000 + 1700, false, WEP_UZI, true, false, true},
        {"out of reach, directly controlled", 2, 4000 + 1700, true, WEP_UZI, true, true, true},
        {"short weapon: no check", 1, 4600, false, WEP_MEDIKIT, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        for (auto &pl : players)
            pl = Player{};
        Thing *p = member(1, 4000, 4000, c.weapon);
        Thing *t = member(c.target_group, c.tx, 4000);
        if (c.controlled) {
            make_agent(p, 0, 0);
            p->Flag |= PF_CONTROLLED;
            // Direct control is recorded on both sides, as a flag on the person and as its index
            // in the player's record.
            players[0].ControlledThing[0] = (u32)p->SelfIndex;
        }
        p->PTarget = (u32)t->SelfIndex;
        p->Flag |= PF_TRIGGER;
        check_persons_target(p);
        EXPECT_EQ(p->PTarget != 0, c.kept);
        EXPECT_EQ((p->Flag & PF_TRIGGER) != 0, c.trigger);
        EXPECT_EQ((p->U.UPerson.Flag3 & PF3_SHOT_BLOCKED) != 0, c.blocked);
    }
}

// Weapon choice ----------------------------------------------------------------------------------

TEST_F(PeopleShoot, WeaponSelection)
{
    Thing *p = member(0, 4000, 4000, WEP_LASER);
    make_agent(p, 0, 2);
    // Weapon kind k occupies bit k - 1, so kind 1 is bit 0.
    p->U.UPerson.WeaponsCarried |= 1u << (WEP_UZI - 1) | 1u << (WEP_ALWAYS_HELD - 1) | 1u << (WEP_AIR_STRIKE - 1);
    p->U.UPerson.CurrentWeapon = 0;
    EXPECT_EQ(ASM_select_new_weapon(p, -1), WEP_AIR_STRIKE) << "from none going down starts at the top";
    p->U.UPerson.CurrentWeapon = WEP_LASER;
    EXPECT_EQ(ASM_select_new_weapon(p, -1), WEP_UZI);
    // The choice is returned without being taken up: the call before answered with the uzi, yet
    // this one still counts upwards from the laser.
    EXPECT_EQ(ASM_select_new_weapon(p, 1), WEP_AIR_STRIKE);
    p->U.UPerson.CurrentWeapon = WEP_AIR_STRIKE;
    EXPECT_EQ(ASM_select_new_weapon(p, 1), 0) << "kind 23 is skipped and the top is passed";

    p->U.UPerson.CurrentWeapon = WEP_LASER;
    // Mode 0 on the weapon already in hand puts it away and remembers it for the agent's slot,
    // here slot 2. Mode 2 below selects a weapon; it answers 2 on success and 3 on refusal.
    EXPECT_EQ(thing_select_specific_weapon(p, WEP_LASER, 0), 1) << "toggled away";
    EXPECT_EQ(players[0].PreviousWeapon[2], WEP_LASER);
    EXPECT_EQ(thing_select_specific_weapon(p, WEP_UZI, 2), 2);
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, WEP_UZI);
    EXPECT_EQ(thing_select_specific_weapon(p, WEP_MINIGUN, 2), 3) << "not carried";
    ASM_peep_change_weapon(p);
    EXPECT_EQ(players[0].PreviousWeapon[2], WEP_UZI);

    current_map = SHOOT_FREE_MAP;
    // The air strike is carried, yet on this map it is refused. The agent ends up with empty hands
    // and a sound is played.
    EXPECT_EQ(thing_select_specific_weapon(p, WEP_AIR_STRIKE, 2), 3);
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, 0);
    EXPECT_TRUE(called("play 129@" + std::to_string(p->SelfIndex))) << weapon_calls_text();
}

TEST_F(PeopleShoot, LoopedFiringSoundsAreLetGo)
{
    Thing *p = member(0, 4000, 4000, WEP_MINIGUN);
    make_agent(p, 0, 3);
    p->Flag2 |= PF2_FIRE_SOUND_LOOP;
    // What counts is the kind passed in, not the weapon in hand: the person holds a minigun, but
    // asking for the laser leaves the loop running.
    ASM_stop_looped_weapon_sample(p, WEP_LASER);
    EXPECT_NE(p->Flag2 & PF2_FIRE_SOUND_LOOP, 0u) << "a laser has no loop";
    ASM_stop_looped_weapon_sample(p, WEP_MINIGUN);
    // The whole log is compared, so the loop must be released before the closing sound plays, and
    // the laser call must have recorded nothing.
    EXPECT_EQ(weapon_calls_text(), "release 87@" + std::to_string(p->SelfIndex) + "|play 91@" + std::to_string(p->SelfIndex));
    EXPECT_EQ(p->Flag2 & PF2_FIRE_SOUND_LOOP, 0u);
}

TEST_F(PeopleShoot, MoodLimitAndSpread)
{
    Thing *p = member(1, 4000, 4000);
    p->U.UPerson.MaxStamina = 200;
    p->U.UPerson.Stamina = 100;
    // With 100 of 200 stamina the mood is held between -44 and 44, and 20 passes unchanged. A
    // maximum of 0 leaves no room for any mood, so the limit becomes 0.
    EXPECT_EQ(limit_mood(p, 100), 44);
    EXPECT_EQ(limit_mood(p, -100), -44);
    EXPECT_EQ(limit_mood(p, 20), 20);
    p->U.UPerson.MaxStamina = 0;
    EXPECT_EQ(limit_mood(p, 100), 0);
    p->U.UPerson.Mood = -30;
    // A negative mood still gives a positive spread.
    EXPECT_EQ(calc_person_heavy_weapon_spread(p), 90);
}

TEST_F(PeopleShoot, StationaryShotDropsTheChargeOnceTheTriggerIsLoose)
{
    Thing *p = member(1, 4000, 4000);
    // The charge survives while the trigger is held and is dropped by the first call that finds it
    // loose.
    p->Flag |= PF_WEAPON_CHARGED | PF_TRIGGER;
    process_stationary_shot(p);
    EXPECT_NE(p->Flag & PF_WEAPON_CHARGED, 0u);
    p->Flag &= ~PF_TRIGGER;
    process_stationary_shot(p);
    EXPECT_EQ(p->Flag & PF_WEAPON_CHARGED, 0u);
}

} // namespace
