// The weapon step of a person's turn (charging, releasing, refire delays,
// recovery, looped firing sounds), the firing dispatcher, shot geometry and
// the instant-hit guns with their sparks, splashes and wall hits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "weapon_world_fixture.h"

#include "cybmods.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "person_move.h"
#include "research.h"
#include "vehicle.h"
#include "building.h"

namespace {

// The tests put people, vehicles and buildings on a map, set the weapon_defs fields they depend
// on, run one step of the weapon code and read back the changed fields. Calls that leave that
// code, such as sounds, alerts and launched shots, are recorded as text in weapon_calls(), so
// tests clear the record just before the step they check. Expected random results come from
// drawing a number first and then putting lqSeed back. Globals such as research and pktrec_mode
// are set back by the tests that change them.
class WeaponFire : public WeaponWorld {};

// The weapon step: charging and releasing ----------------------------------------------

TEST_F(WeaponFire, ChargeLimitsReleaseTheTrigger)
{
    // A row is one person holding the trigger. The expected value is the WeaponTimer strength
    // passed to init_laser when the charge limit lets go for him.
    struct Case {
        const char *what;
        bool agent;
        s16 slot;        // wanted thing index, 0 any
        u8 brain;
        bool controlled;
        bool at_spot;
        s16 health;      // of 400
        s16 release_at;  // strength of the shot let go; 0 never
    };
    // Agents are limited by brain level alone: 0, 1 and 3 give 4, 8 and 15, and health 10 changes
    // nothing. For others the thing index and health count too: index 5 stops at 5 in spite of
    // brain 3, and so does index 4 at 199 of 400, just under half.
    const Case cases[] = {
        {"agent brain 0", true, 0, 0, false, false, 400, 4},
        {"agent brain 1", true, 0, 1, false, false, 400, 8},
        {"agent brain 3", true, 0, 3, false, false, 400, 15},
        {"agent wounded brain 1", true, 0, 1, false, false, 10, 8},
        {"controlled agent", true, 0, 3, true, false, 400, 0},
        {"agent at a marked spot", true, 0, 1, false, true, 400, 0},
        {"slot 4 brain 1", false, 4, 1, false, false, 400, 8},
        {"slot 4 under half health", false, 4, 3, false, false, 199, 5},
        {"slot 5 brain 3", false, 5, 3, false, false, 400, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The pool is emptied for every row, so index 4 or 5 is free again when a row asks for it.
        init_things();
        Thing *p = (c.slot != 0) ? person_in_slot(c.slot, 2000, 2000, WEP_LASER) : person(2000, 2000, WEP_LASER);
        ASSERT_NE(p, nullptr);
        if (c.agent)
            make_agent(p, 0, 1);
        set_person_mod_brain_level(p, c.brain);
        p->Health = c.health;
        // PF_TRIGGER is the finger on the trigger and PF_TRIGGER_PRESSED the charge in progress.
        // The test never clears either, so a shot here can come from the charge limit alone.
        p->Flag |= PF_TRIGGER | PF_TRIGGER_PRESSED;
        if (c.controlled)
            p->Flag |= PF_CONTROLLED;
        if (c.at_spot)
            p->Flag |= PF_SAP;
        weapon_calls().clear();
        // Twenty turns are more than the highest limit of 15, so a row that should fire has time
        // to. Rows that must hold their charge run through all twenty.
        for (int turn = 0; turn < 20 && (p->Flag & PF_TRIGGER_PRESSED); turn++)
            process_wielded_weapon(p);
        // The first and last match being the same place means there was no second shot. It also
        // holds when there was none, which suits the rows that never release.
        EXPECT_EQ(weapon_calls_text().find("init_laser"), weapon_calls_text().rfind("init_laser")) << "one shot";
        EXPECT_EQ(called("init_laser " + std::to_string(c.release_at)), c.release_at != 0) << weapon_calls_text();
        if (c.release_at == 0) {
            // The count stops at 16 however long the trigger is held.
            EXPECT_LE(p->U.UPerson.WeaponTimer, 16);
        }
    }
}

// Letting go too early is paid for in refire delay, so tapping the trigger gives no faster fire
// than a short charge.
TEST_F(WeaponFire, EarlyReleaseWaitsLongerAndAFullChargeMarksTheShot)
{
    // The delay is set by hand so that the extra turns of an early release stand out from it.
    weapon_defs[WEP_LASER].ReFireDelay = 12;
    struct Case {
        s16 timer;
        s16 turn;
        s16 timer_after;
        bool charged;
    };
    // A release at 2 is 3 short of 5, so the delay becomes 12 + 3 = 15 and the timer is raised to
    // 5. A release at 15 adds nothing and sets PF_WEAPON_CHARGED.
    const Case cases[] = {{2, 12 + 3, 5, false}, {15, 12, 15, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timer);
        Thing *p = person(2000, 2000, WEP_LASER);
        // The charge is under way but PF_TRIGGER is off, which the step takes as a release.
        p->Flag |= PF_TRIGGER_PRESSED;
        p->U.UPerson.WeaponTimer = c.timer;
        weapon_calls().clear();
        process_wielded_weapon(p);
        EXPECT_EQ(p->U.UPerson.WeaponTurn, c.turn);
        EXPECT_EQ(p->U.UPerson.WeaponTimer, c.timer_after);
        EXPECT_EQ((p->Flag & PF_WEAPON_CHARGED) != 0, c.charged);
        EXPECT_FALSE(p->Flag & PF_TRIGGER_PRESSED);
        // The shot gets the strength reached before the timer is raised, so the early one is fired
        // with 2 and not with 5.
        EXPECT_TRUE(called("init_laser " + std::to_string(c.timer)));
        EXPECT_TRUE(called("play 18@" + std::to_string(p->SelfIndex)));
    }
}

// Unlike the laser, a rocket needs a target to build its count and takes its energy in one sum
// when it leaves.
TEST_F(WeaponFire, RocketChargesByTwoAndPaysOnRelease)
{
    weapon_defs[WEP_ROCKET_LAUNCHER].EnergyUsed = 30;
    Thing *target = person(3000, 2000);
    Thing *p = person(2000, 2000, WEP_ROCKET_LAUNCHER, 500);
    p->PTarget = (u32)target->SelfIndex;
    // With PF_CONTROLLED the charge is meant to stay until the trigger is let go by hand, so the
    // turns below can be checked one at a time.
    p->Flag |= PF_TRIGGER | PF_TRIGGER_PRESSED | PF_CONTROLLED;
    process_wielded_weapon(p);
    EXPECT_EQ(p->U.UPerson.WeaponTimer, 2);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 500) << "charging a rocket costs nothing";
    // Without a target the count starts again.
    p->PTarget = 0;
    process_wielded_weapon(p);
    EXPECT_EQ(p->U.UPerson.WeaponTimer, 0);
    p->PTarget = (u32)target->SelfIndex;
    // Only the held trigger is cleared. PF_TRIGGER_PRESSED stays set, and that pair makes the next
    // step fire even though the count is back at 0.
    p->Flag &= ~PF_TRIGGER;
    process_wielded_weapon(p);
    EXPECT_TRUE(called("init_rocket"));
    // The full cost of 30 is taken here, 500 - 30 = 470. The two turns of holding took nothing.
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 470);
    EXPECT_FALSE(p->Flag & PF_WEAPON_CHARGED);
}

// Holding a laser is paid for turn by turn, and both the count and the cost come to an end while
// the trigger stays down.
TEST_F(WeaponFire, ChargingCostsEightATurnUpToFifteen)
{
    Thing *p = person(2000, 2000, WEP_LASER, 500);
    // The controlled person is not made to let go at a charge limit, so the count can run to its
    // cap.
    p->Flag |= PF_TRIGGER | PF_TRIGGER_PRESSED | PF_CONTROLLED;
    for (int i = 0; i < 14; i++)
        process_wielded_weapon(p);
    EXPECT_EQ(p->U.UPerson.WeaponTimer, 14);
    // Fourteen turns at 8 take 112 and leave 388.
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 500 - 14 * 8);
    weapon_calls().clear();
    process_wielded_weapon(p);
    // The fifteenth turn swaps sound 7 for the loop 52. The whole record is compared, so any
    // further call in that turn would fail the test.
    EXPECT_EQ(weapon_calls_text(), "stop 7@" + std::to_string(p->SelfIndex) + "|loop 52@"
            + std::to_string(p->SelfIndex) + " pitch 100");
    process_wielded_weapon(p);
    process_wielded_weapon(p);
    EXPECT_EQ(p->U.UPerson.WeaponTimer, 16);
    // Seventeen turns have passed but 16 were paid for: 500 - 128 = 372.
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 500 - 16 * 8) << "the turn that caps at 15 costs nothing";
}

// The weapon step: recovery -------------------------------------------------------------

TEST_F(WeaponFire, AutomaticMedikitBelowAnEighth)
{
    // The maximum is 400, so an eighth is 50. The comparison is strict: 49 uses the kit and 50
    // does not.
    for (s16 health : {49, 50}) {
        Thing *p = person(2000, 2000);
        // Weapon kinds count from 1, with 0 for an empty hand, so a kind has bit kind - 1 in
        // WeaponsCarried. The same shift is used for research.WeaponsCompleted.
        p->U.UPerson.WeaponsCarried |= 1u << (WEP_AUTO_MEDIKIT - 1);
        p->Health = health;
        weapon_calls().clear();
        process_automedkit(p);
        const bool used = health == 49;
        EXPECT_EQ(p->Health, used ? 400 : 50);
        // The kit is spent by its use: its bit goes and health returns to the full 400. At 50 both
        // stay as they were.
        EXPECT_EQ(weapons_has_weapon(p->U.UPerson.WeaponsCarried, WEP_AUTO_MEDIKIT), !used);
        EXPECT_EQ(called("play 2@" + std::to_string(p->SelfIndex)), used);
    }
}

// Recovery depends on the turn number, so gameturn is set by hand for every row and the step is
// run once.
TEST_F(WeaponFire, HealthRecoveryByMoodChestAndTurn)
{
    struct Case {
        bool agent;
        s16 mood;
        u8 chest;
        u32 turn;
        s16 gain;
    };
    // At mood 0 the gain is 4, and chest level 2 makes it 4 * 3 = 12. A mood away from 0 in either
    // direction lowers it: 20 gives 2 and -40 gives 1. A strong mood also makes recovery rarer, as
    // an agent at 100 gains on turn 4 but not on turn 6. A person who is no agent gains on turn 8
    // and not on 9.
    const Case cases[] = {
        {false, 0, 0, 8, 4},     {false, 0, 0, 9, 0},    {true, 0, 0, 6, 4},    {true, 0, 2, 4, 12},
        {true, 20, 0, 4, 2},     {true, -40, 0, 4, 1},   {true, 100, 0, 4, 1},  {true, 100, 0, 6, 0},
        {true, -100, 1, 2, 0},   {false, 100, 0, 16, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mood) + " turn " + std::to_string(c.turn));
        Thing *p = person(2000, 2000);
        if (c.agent)
            make_agent(p, 0, 0);
        p->Health = 100;
        p->U.UPerson.Mood = c.mood;
        set_cybmod_chest_level(&p->U.UPerson.UMod, c.chest);
        gameturn = c.turn;
        process_health_recovery(p);
        EXPECT_EQ(p->Health, 100 + c.gain);
    }
    // Health above the maximum is kept.
    Thing *p = person(2000, 2000);
    // At 399 the person still counts as hurt and gets the full 4, which is not cut back to 400.
    // Code that reads Health must allow for a little more than the maximum.
    p->Health = 399;
    gameturn = 8;
    process_health_recovery(p);
    EXPECT_EQ(p->Health, 403);
}

// The limit is tested before the 2 is added, so an odd amount ends one above the maximum.
TEST_F(WeaponFire, EnergyRecoversByTwoEndingOneAbove)
{
    Thing *p = person(2000, 2000, 0, 100);
    // 99 is below 100 and becomes 101. The second call finds it above the maximum and leaves it.
    p->U.UPerson.WeaponEnergy = 99;
    process_energy_recovery(p);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 101);
    process_energy_recovery(p);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 101);
    p->U.UPerson.WeaponEnergy = 10;
    // Any turns left in WeaponTurn hold recovery back, so 10 stays 10.
    p->U.UPerson.WeaponTurn = 3;
    process_energy_recovery(p);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 10) << "no recovery while the weapon reloads";
    // A quiet person is filled to the maximum in one call, even though WeaponTurn is still 3.
    p->Flag2 |= PF2_QUIET;
    process_energy_recovery(p);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 100);
}

// Weapon choice, poses and delays --------------------------------------------------------

TEST_F(WeaponFire, BestWeaponForRange)
{
    // A block is 256 map units, so the uzi reaches 1280, the minigun 2048 and the taser 1536. The
    // grenade has the longest range and the highest damage, so it would win every comparison if it
    // were not left out.
    weapon_defs[WEP_UZI].RangeBlocks = 5, weapon_defs[WEP_UZI].HitDamage = 50;
    weapon_defs[WEP_MINIGUN].RangeBlocks = 8, weapon_defs[WEP_MINIGUN].HitDamage = 100;
    weapon_defs[WEP_GRENADE].RangeBlocks = 20, weapon_defs[WEP_GRENADE].HitDamage = 900;
    weapon_defs[WEP_TASER].RangeBlocks = 6, weapon_defs[WEP_TASER].HitDamage = 200;
    // At 1000 both guns reach and the higher damage wins. At 1500 the uzi falls short. At 3000
    // neither reaches and the longest range decides. The taser's 200 beats the minigun's 100 at
    // 1000, but a persuaded person does not choose it.
    const struct {
        s32 distance;
        u32 extra;
        bool persuaded;
        u8 want;
    } cases[] = {
        {1000, 0, false, WEP_MINIGUN},
        {1500, 0, false, WEP_MINIGUN},
        {3000, 0, false, WEP_MINIGUN},
        {1000, 1u << (WEP_GRENADE - 1), false, WEP_MINIGUN},  // grenades are never chosen
        {1000, 1u << (WEP_TASER - 1), false, WEP_TASER},
        {1000, 1u << (WEP_TASER - 1), true, WEP_MINIGUN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.distance);
        Thing *p = person(2000, 2000, WEP_UZI);
        // The extra kinds are added to the uzi already carried, so the choice is between two or
        // three weapons.
        p->U.UPerson.WeaponsCarried |= (1u << (WEP_MINIGUN - 1)) | c.extra;
        if (c.persuaded)
            p->Flag |= PF_PERSUADED;
        choose_best_weapon_for_range(p, c.distance);
        EXPECT_EQ(p->U.UPerson.CurrentWeapon, c.want);
    }
    // Only the uzi: out of range it still wins on range.
    Thing *p = person(2000, 2000, WEP_UZI);
    // 3000 is past the uzi's 1280, but with no rival it has the longest range there is.
    choose_best_weapon_for_range(p, 3000);
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, WEP_UZI);
    // Nothing eligible changes nothing.
    p->U.UPerson.WeaponsCarried = 1u << (WEP_GRENADE - 1);
    // With no kind left to choose, the function must leave CurrentWeapon alone and not empty the
    // hand.
    p->U.UPerson.CurrentWeapon = WEP_GRENADE;
    choose_best_weapon_for_range(p, 100);
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, WEP_GRENADE);
}

// The pose depends on the weapon's group and on the mode asked for, and for an unarmed or medikit
// person on the state as well.
TEST_F(WeaponFire, GunOutPoses)
{
    // modes holds the expected animation for the arguments 0, 1 and 2 in that order.
    const struct {
        u8 weapon;
        s16 state;
        u8 modes[3];
    } cases[] = {
        {WEP_UZI, 0, {1, 14, 6}},      {WEP_TIME_GUN, 0, {1, 14, 6}}, {WEP_MINIGUN, 0, {2, 15, 7}},
        {WEP_RIFLE, 0, {2, 15, 7}},    {WEP_GRENADE, 0, {0, 0, 0}},   {0, WAIT, {21, 21, 21}},
        {WEP_MEDIKIT, WAIT, {21, 21, 21}},
    };
    for (const auto &c : cases) {
        Thing *p = person(2000, 2000, c.weapon);
        p->State = c.state;
        for (u8 m = 0; m < 3; m++)
            EXPECT_EQ(gun_out_anim(p, m), c.modes[m]) << (int)c.weapon << " mode " << (int)m;
        // This comes after the checks on the living person because the flag stays set. A destroyed
        // person keeps the animation he has, 20, whatever he holds.
        p->Flag |= PF_DESTROYED;
        p->U.UPerson.AnimMode = 20;
        EXPECT_EQ(gun_out_anim(p, 1), 20);
    }
}

// An agent's refire delays are kept per player, agent slot and weapon kind, so changing weapons
// does not wipe out the delay of the one put away.
TEST_F(WeaponFire, AgentDelayTableCountsDown)
{
    Thing *p = person(2000, 2000, WEP_MINIGUN);
    make_agent(p, 2, 3);
    // The third entry belongs to slot 2 of the same player and must not move when slot 3 counts
    // down.
    player_agent_set_weapon_delay(2, 3, WEP_UZI, 4);
    player_agent_set_weapon_delay(2, 3, WEP_MINIGUN, 2);
    player_agent_set_weapon_delay(2, 2, WEP_MINIGUN, 9);
    // One call takes a turn off the agent's delays for every kind set here, uzi 4 to 3 and minigun
    // 2 to 1, and returns the one for the weapon in hand.
    EXPECT_EQ(player_weapon_time(p), 1);
    EXPECT_EQ(player_agent_weapon_delay(2, 3, WEP_UZI), 3);
    EXPECT_EQ(player_agent_weapon_delay(2, 2, WEP_MINIGUN), 9) << "other slots keep theirs";
    // The continuous-fire step takes the table's value.
    p->U.UPerson.WeaponTurn = 7;
    process_weapon_continuous_fire(p);
    // The 7 is thrown away. The minigun's entry goes from 1 to 0 in this step and that value is
    // copied into WeaponTurn.
    EXPECT_EQ(p->U.UPerson.WeaponTurn, 0);
    // The weapon turn of an agent goes to its table; a scripted agent keeps both.
    set_person_weapon_turn(p, 6);
    EXPECT_EQ(player_agent_weapon_delay(2, 3, WEP_MINIGUN), 6);
    // Setting 6 wrote both WeaponTurn and the table. While commands run, the 9 reaches neither,
    // and player_weapon_time returns 0 without counting the 6 down.
    p->Flag2 |= PF2_EXECUTING_COMMANDS;
    set_person_weapon_turn(p, 9);
    EXPECT_EQ(p->U.UPerson.WeaponTurn, 6);
    EXPECT_EQ(player_weapon_time(p), 0);
    EXPECT_EQ(player_agent_weapon_delay(2, 3, WEP_MINIGUN), 6);
}

// The last grenade thrown leaves the agent's hand empty; its refire delay is
// kept as "no weapon"'s, which counts down like the others, and then the
// energy recovers.
TEST_F(WeaponFire, EnergyRecoversAfterTheLastGrenadeIsThrown)
{
    // The cost is 50 of the 60 in store, so 10 are left, far enough below the maximum of 100 for
    // recovery to show.
    weapon_defs[WEP_GRENADE].EnergyUsed = 50;
    weapon_defs[WEP_GRENADE].ReFireDelay = 40;
    Thing *p = person(2000, 2000, WEP_GRENADE, 100);
    make_agent(p, 1, 2);
    p->U.UPerson.WeaponEnergy = 60;
    p->Flag |= PF_TRIGGER;
    init_fire_weapon(p);
    p->Flag &= ~PF_TRIGGER;
    ASSERT_EQ(p->U.UPerson.CurrentWeapon, 0);
    ASSERT_EQ(p->U.UPerson.WeaponEnergy, 10);
    // The hand is empty by the time the delay is stored, so it goes under kind 0. If kind 0 were
    // not counted down, energy would never come back.
    ASSERT_EQ(player_agent_weapon_delay(1, 2, 0), 40);
    int turns = 0;
    // The bound of 100 ends the loop if energy never recovers, so a failure shows up as a wrong
    // count and not as a hang.
    while (p->U.UPerson.WeaponEnergy == 10 && turns < 100) {
        process_weapon(p);
        turns++;
    }
    EXPECT_EQ(turns, 41) << "40 turns of delay, then the first recovery";
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 12);
    EXPECT_EQ(player_agent_weapon_delay(1, 2, 0), 0);
}

// PF2_FIRE_SOUND_LOOP remembers that a loop is running, so further shots do not start it again and
// the end of fire knows what to stop. An agent and another person are tried together because their
// delays are kept in different places.
TEST_F(WeaponFire, LoopedGunSoundsStartOnceAndEnd)
{
    weapon_defs[WEP_UZI].EnergyUsed = 5;
    weapon_defs[WEP_UZI].ReFireDelay = 2;
    Thing *agent = person(2000, 2000, WEP_UZI);
    make_agent(agent, 0, 2);
    Thing *other = person(2000, 2600, WEP_MINIGUN);
    const std::string a = std::to_string(agent->SelfIndex), o = std::to_string(other->SelfIndex);
    for (Thing *p : {agent, other}) {
        p->Flag |= PF_TRIGGER;
        init_fire_weapon(p);
        // Clearing the delay lets a second shot follow at once, with the loop from the first still
        // running.
        p->U.UPerson.WeaponTurn = 0;
        init_fire_weapon(p);
    }
    // Equal positions rule out a second start but also hold when there is none, so the next check
    // asks for the loop itself.
    EXPECT_EQ(weapon_calls_text().find("loop 82@" + a + " pitch 100"), weapon_calls_text().rfind("loop 82@" + a));
    EXPECT_TRUE(called("loop 82@" + a + " pitch 100"));
    EXPECT_TRUE(called("loop 84@" + o + " pitch 100"));
    // The trigger let go: the loops end with the count-down.
    weapon_calls().clear();
    player_agent_set_weapon_delay(0, 2, WEP_UZI, 1);  // an agent counts down in its table
    for (Thing *p : {agent, other}) {
        p->Flag &= ~PF_TRIGGER;
        // A count of 1 reaches 0 in the coming step, and with the trigger up that is when the loop
        // is released. The minigun also plays sound 88 as it ends.
        p->U.UPerson.WeaponTurn = 1;
        process_weapon_continuous_fire(p);
    }
    EXPECT_TRUE(called("release 82@" + a));
    EXPECT_TRUE(called("release 84@" + o));
    EXPECT_TRUE(called("play 88@" + o));
    EXPECT_FALSE(agent->Flag2 & PF2_FIRE_SOUND_LOOP);
    EXPECT_FALSE(other->Flag2 & PF2_FIRE_SOUND_LOOP);
    // A looped uzi held for another uzi keeps firing while energy lasts.
    other->U.UPerson.CurrentWeapon = WEP_UZI;
    other->Flag |= PF_TRIGGER;
    other->Flag2 |= PF2_FIRE_SOUND_LOOP;
    other->U.UPerson.WeaponTurn = 1;
    weapon_calls().clear();
    // The trigger is held when the count reaches 0. The empty record shows that the loop was
    // neither released nor started a second time.
    process_weapon_continuous_fire(other);
    EXPECT_EQ(weapon_calls_text(), "");
    EXPECT_TRUE(other->Flag2 & PF2_FIRE_SOUND_LOOP);
}

// Firing ----------------------------------------------------------------------------------

TEST_F(WeaponFire, EnergyMustExceedTheCost)
{
    // Cost and energy are equal to begin with: 10 is not enough and 11 is, leaving 1. A refused
    // shot takes no energy and sets no delay.
    weapon_defs[WEP_UZI].EnergyUsed = 10;
    Thing *p = person(2000, 2000, WEP_UZI, 10);
    p->Flag |= PF_TRIGGER | PF_SAP;
    init_fire_weapon(p);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 10);
    EXPECT_EQ(p->U.UPerson.WeaponTurn, 0);
    EXPECT_FALSE(p->Flag & PF_SAP) << "the marked spot is used up all the same";
    p->U.UPerson.WeaponEnergy = 11;
    init_fire_weapon(p);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 1);
}

// A player agent firing an unresearched kind in a campaign draws one number;
// 4 of 17 leave it one point of energy. No draw elsewhere.
TEST_F(WeaponFire, UnresearchedWeaponsDrawInCampaignsOnly)
{
    weapon_defs[WEP_RIFLE].EnergyUsed = 10;
    // research is shared by all tests, so it is copied here and put back at the end.
    const Research saved = research;
    research.WeaponsCompleted = 0;
    struct Case {
        const char *what;
        bool agent, campaign, researched;
        bool draws;
    };
    const Case cases[] = {
        {"agent in a campaign", true, true, false, true},
        {"agent, researched", true, true, true, false},
        {"agent in a single game", true, false, false, false},
        {"other person", false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        is_single_game = c.campaign ? 0 : 1;
        research.WeaponsCompleted = c.researched ? 1u << (WEP_RIFLE - 1) : 0;
        Thing *p = person(2000, 2000, WEP_RIFLE, 500);
        if (c.agent)
            make_agent(p, 0, 1);
        // Find a seed whose first number leaves one point of energy.
        u32 seed = 1;
        // Trying a seed moves lqSeed on, so it is set again after the search and the shot draws
        // that same number. Every row gets a seed whose number would strip the energy, so a row
        // that should not draw shows 490 and a wrong draw would show 1.
        for (; seed < 1000; seed++) {
            lqSeed = seed;
            if (LqRandomAnyShort() % 17 <= 3)
                break;
        }
        lqSeed = seed;
        p->Flag |= PF_TRIGGER;
        init_fire_weapon(p);
        EXPECT_EQ(p->U.UPerson.WeaponEnergy, c.draws ? 1 : 490);
    }
    research = saved;
}

// Positions are in 1/256 of a map unit. The muzzle lies a distance ahead of the person that
// depends on the weapon, in one of eight directions.
TEST_F(WeaponFire, ShotStartsFromThePersonsFacing)
{
    Thing *p = person(2000, 2000, WEP_UZI);
    set_thing_fine_y(p, FineHeight(1000));
    ShotPos s{};
    ASSERT_TRUE(thing_fire_shot_start_position(&s, p, WEP_UZI, 0));
    // The new person faces +X, so the uzi's 128 map units go wholly into X and Z does not change.
    EXPECT_EQ(s.X, p->X + 128 * 256);
    EXPECT_EQ(s.Z, p->Z);
    EXPECT_EQ(s.Y, 1000 + 5632);
    // Angle 0 is +Z, 1 lies between +X and +Z, and 5 is opposite to 1. On a diagonal both axes get
    // 181, which is 256 times the cosine of 45 degrees. The grenade leaves at 10 altitude units
    // (2560) and the guns at 22 (5632).
    const struct {
        u8 angle, kind;
        s32 dx, dy, dz;
    } cases[] = {
        {0, WEP_ROCKET_LAUNCHER, 0, 5632, 256 * 32},
        {1, WEP_GRENADE, 181 * 32, 2560, 181 * 32},
        {5, WEP_MINIGUN, -181 * 128, 5632, -181 * 128},
    };
    for (const auto &c : cases) {
        p->U.UPerson.Angle = c.angle;
        ASSERT_TRUE(thing_fire_shot_start_position(&s, p, c.kind, 0));
        EXPECT_EQ(s.X - p->X, c.dx);
        EXPECT_EQ(s.Y - thing_fine_y(p).raw(), c.dy);
        EXPECT_EQ(s.Z - p->Z, c.dz);
    }
    // A quiet person shoots from its centre, straight up.
    p->Flag2 |= PF2_QUIET;
    ASSERT_TRUE(thing_fire_shot_start_position(&s, p, WEP_UZI, 0));
    EXPECT_EQ(s.X, p->X);
    EXPECT_EQ(s.Y, thing_fine_y(p).raw() + 5632);
}

// Angles run 2048 to the circle and the cosine is read from the sine table 512 entries further on,
// so the expected values can be worked out from the table.
TEST_F(WeaponFire, VehicleAndGunStartsAgainstHandValues)
{
    ShotPos s{};
    // A tank whose turret faces angle 0; barrel 1 offsets by +448.
    s16 tank = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 4000, 4000, 10);
    // The turret is a thing of its own whose position is an offset from the tank, so 30, 40 and 2
    // are added to the tank's place.
    s16 turret = make_thing(TT_VEH_TURRET, 0, 30, 40, 2);
    things[tank].U.UVehicle.Turret = turret;
    things[turret].U.UVehicle.Heading = 0;
    ASSERT_TRUE(thing_fire_shot_start_position(&s, &things[tank], WEP_ROCKET_LAUNCHER, 1));
    EXPECT_EQ(s.X, (4000 << 8) + (30 << 8) - lqSinTable[448] * 3 / 2);
    EXPECT_EQ(s.Z, (4000 << 8) + (40 << 8) - lqSinTable[448 + 512] * 3 / 2);
    EXPECT_EQ(s.Y, (10 << 8) + (2 << 8) + 5440);
    // The turret's StartFrame picks the muzzle height: 5440 before, 1600 at frame 18. Barrel 2
    // mirrors barrel 1, at -448 or 1600 on the circle.
    things[turret].StartFrame = 18;
    ASSERT_TRUE(thing_fire_shot_start_position(&s, &things[tank], WEP_ROCKET_LAUNCHER, 2));
    EXPECT_EQ(s.Y, (10 << 8) + (2 << 8) + 1600);
    EXPECT_EQ(s.X, (4000 << 8) + (30 << 8) - lqSinTable[2048 - 448] * 3 / 2);
    // A mech at angle 512 (toward +X): 96 behind along X.
    s16 mech = make_thing(TT_VEHICLE, SubTT_VEH_MECH, 5000, 5000, 0);
    things[mech].U.UVehicle.Heading = 512;
    ASSERT_TRUE(thing_fire_shot_start_position(&s, &things[mech], WEP_LASER, 2));
    EXPECT_EQ(s.X, (5000 << 8) - 96 * 256);
    EXPECT_EQ(s.Z, 5000 << 8);
    EXPECT_EQ(s.Y, 2 * 256 + 6144);
    // A mech has no start for this kind, and the caller learns it from the false result.
    EXPECT_FALSE(thing_fire_shot_start_position(&s, &things[mech], WEP_ROCKET_LAUNCHER, 0));
    // A mounted gun at heading 1024: barrel 0 at 976, barrel 1 at 1072.
    s16 gun = make_thing(TT_BUILDING, SubTT_BLD_MGUN, 6000, 6000, 7);
    things[gun].U.UObject.AngleY = 1024;
    ASSERT_TRUE(thing_fire_shot_start_position(&s, &things[gun], WEP_LASER, 0));
    EXPECT_EQ(s.X, (6000 << 8) + lqSinTable[976] * 3 / 2);
    EXPECT_EQ(s.Z, (6000 << 8) - lqSinTable[976 + 512] * 3 / 2);
    // A mounted gun fires from its own height of 7, with no muzzle height added as for tanks and
    // mechs.
    EXPECT_EQ(s.Y, 7 << 8);
    ASSERT_TRUE(thing_fire_shot_start_position(&s, &things[gun], WEP_LASER, 1));
    EXPECT_EQ(s.X, (6000 << 8) + lqSinTable[1072] * 3 / 2);
}

// A false result means there is no usable start, so callers must test it before reading the
// position.
TEST_F(WeaponFire, StartsOffTheMapOrWithoutATurretAreRefused)
{
    ShotPos s{};
    Thing *p = person(10, 2000, WEP_UZI);
    p->U.UPerson.Angle = 6;  // facing -X: 128 map units back crosses the edge
    EXPECT_FALSE(thing_fire_shot_start_position(&s, p, WEP_UZI, 0));
    EXPECT_NE(log_text().find("KRVN: thing_fire_shot_start_position: Start position for " + std::string(weapon_codename(WEP_UZI)) + " shot is beyond map area\n"),
        std::string::npos)
        << log_text();
    // A tank whose turret index names no live thing: level data can say anything.
    s16 tank = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 4000, 4000, 10);
    // Zero, a negative index and two large ones must all be refused. The last one is looked for in
    // the log below.
    for (s16 turret : {(s16)0, (s16)-3, (s16)999, (s16)30000}) {
        things[tank].U.UVehicle.Turret = turret;
        EXPECT_FALSE(thing_fire_shot_start_position(&s, &things[tank], WEP_ROCKET_LAUNCHER, 0)) << turret;
    }
    EXPECT_NE(log_text().find("KRVN: thing_fire_shot_start_position: Tank " + std::to_string(tank) + " has no turret 30000"),
        std::string::npos);
}

// The finish functions write a line when bit 0x4 of debug_log_things is set, with positions in
// whole map units.
TEST_F(WeaponFire, ShotLogLines)
{
    debug_log_things = 0x4;
    weapon_defs[WEP_UZI].RangeBlocks = 8;
    Thing *p = person(2000, 2000, WEP_UZI);
    Thing *t = person(2600, 2000);
    ShotPos start{p->X + 128 * 256, 5632, p->Z}, end{};
    // The marked spot is held in VX, VY and VZ in whole map units, so the end position is these
    // values times 256.
    p->VX = 2300, p->VY = 3, p->VZ = 2100;
    thing_fire_shot_finish_position_at_marked_spot(&end, &start, p, WEP_UZI);
    EXPECT_EQ(end.X, 2300 << 8);
    EXPECT_EQ(end.Y, 3 * 256);
    thing_fire_shot_finish_position_straight_forward(&end, &start, p, WEP_UZI);
    // With no target the shot runs its full range of 8 blocks: 2128 + 2048 = 4176, as the log line
    // below also shows.
    EXPECT_EQ(end.X, start.X + 2048 * 256);
    // The result is the index of the thing reached. The uzi aims 10 above the target's ground,
    // hence the 10 in its log line, while the start of 5632 is logged as 22.
    EXPECT_EQ(thing_fire_shot_finish_position_toward_target(&end, &start, p, t, WEP_UZI), t->SelfIndex);
    const std::string who = "Attacker " + std::string(thing_type_name(TT_PERSON, 1)) + " " + std::to_string(p->SelfIndex);
    const std::string log = log_text();
    const std::string uzi = weapon_codename(WEP_UZI);
    EXPECT_NE(log.find("KRVN: thing_fire_shot_finish_position_at_marked_spot: " + who
                  + " shot " + uzi + " from Coord(2128,22,2000) to Coord(2300,3,2100), at marked spot\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("KRVN: thing_fire_shot_finish_position_straight_forward: " + who
                  + " shot " + uzi + " from Coord(2128,22,2000) to Coord(4176,22,2000), straight forward\n"),
        std::string::npos);
    EXPECT_NE(log.find("KRVN: thing_fire_shot_finish_position_toward_target: " + who
                  + " shot " + uzi + " from Coord(2128,22,2000) to Coord(2600,10,2000), target "
                  + thing_type_name(TT_PERSON, 1) + " " + std::to_string(t->SelfIndex) + " reached\n"),
        std::string::npos);
    // Without the debug bit nothing is written.
    debug_log_things = 0;
    // The log still holds the earlier lines, so its length is compared and not its text.
    const size_t len = log_text().size();
    thing_fire_shot_finish_position_straight_forward(&end, &start, p, WEP_UZI);
    EXPECT_EQ(log_text().size(), len);
}

// A marked spot with VY 0 carries no height, so the ground at the spot has to supply it and not
// the ground under the shooter.
TEST_F(WeaponFire, StasisShotAtASpotWithoutAHeightLandsOnTheGroundThere)
{
    Thing *p = person(2000, 2000, WEP_STASIS_GUN);
    ShotPos start{p->X, 5632, p->Z}, end{};
    // Raised ground at the marked spot only: the cells round it stay flat.
    for (s32 cx = 8; cx <= 11; cx++)
        for (s32 cz = 8; cz <= 11; cz++)
            map_element(cx, cz)->Alt = 40;
    // This is the middle of cell 9, inside the raised block. The shooter at 2000 stands in cell 7
    // on flat ground, so using his height would give a different result.
    p->VX = 9 * 256 + 128, p->VY = 0, p->VZ = 9 * 256 + 128;
    thing_fire_shot_finish_position_at_marked_spot(&end, &start, p, WEP_STASIS_GUN);
    EXPECT_EQ(end.X, p->VX << 8);
    EXPECT_EQ(end.Z, p->VZ << 8);
    // The end is 20 altitude units (5120) above the raised ground of 40.
    EXPECT_EQ(end.Y, 40 * 256 + 5120);
}

// A blocked shot that falls short returns 0 and ends on the line to the target, scaled down to the
// range.
TEST_F(WeaponFire, BlockedShotIsShortenedToTheRange)
{
    debug_log_things = 0x4;
    weapon_defs[WEP_MINIGUN].RangeBlocks = 8;  // 2048 map units
    Thing *p = person(1000, 2000, WEP_MINIGUN);
    Thing *t = person(4000, 2000);
    // A target with no radius cannot make up for the missing distance.
    t->Radius = 0;
    ShotPos start{p->X, 0, p->Z}, end{};
    // The flag is set by hand, as no wall stands between the two.
    p->U.UPerson.Flag3 |= PF3_SHOT_BLOCKED;
    EXPECT_EQ(thing_fire_shot_finish_position_toward_target(&end, &start, p, t, WEP_MINIGUN), 0);
    // The line is measured with the quick estimate, which is short of 3000.
    const s32 est = map_distance_deltas_fast(3000, 10, 0);
    EXPECT_EQ(est, 2884);
    // The scale uses the low estimate of 2884, so the shot ends about 2130 map units away and not
    // at 2048. The expected value has to use the same estimate.
    EXPECT_EQ(end.X, p->X + (s32)((s64)(3000 << 8) * 2048 / est));
    EXPECT_EQ(end.Z, p->Z);
    EXPECT_NE(log_text().find(" too far\n"), std::string::npos);
    // A target whose radius bridges the gap is reached all the same.
    t->Radius = 1000;
    EXPECT_EQ(thing_fire_shot_finish_position_toward_target(&end, &start, p, t, WEP_MINIGUN), t->SelfIndex);
    EXPECT_NE(log_text().find(" unexpectedly reached\n"), std::string::npos);
}

// A target is aimed at its own height above its own ground, whatever its
// kind: a person's and a building's on the same ground give the same end.
TEST_F(WeaponFire, ShotTowardATargetEndsAtItsHeightOnAnyGround)
{
    struct Case {
        u8 kind;
        s32 above;  // altitude units above the target's ground
    };
    // The aim height depends on the weapon kind passed in, not on the gun the shooter holds.
    const Case cases[] = {{WEP_UZI, 10}, {WEP_ROCKET_LAUNCHER, 20}, {WEP_STASIS_GUN, 0}};
    // On ground 0 a height measured from the wrong base would still come out right. On 64 it would
    // not.
    for (const s16 alt : {0, 64}) {
        init_things();
        raise_ground(alt);
        Thing *p = person(2000, 2000, WEP_UZI);
        set_thing_fine_y(p, alt_to_fine(AltHeight(alt)));
        Thing *who = person(2600, 2000);
        set_thing_fine_y(who, alt_to_fine(AltHeight(alt)));
        Thing *bld = &things[building_on_ground(1, 2600, 2200, alt)];
        for (Thing *t : {who, bld}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(testing::Message() << "ground " << alt << " type " << (int)t->Type << " kind " << (int)c.kind);
                ShotPos start{p->X, (thing_fine_y(p) + FineHeight(5632)).raw(), p->Z}, end{};
                EXPECT_EQ(thing_fire_shot_finish_position_toward_target(&end, &start, p, t, c.kind), t->SelfIndex);
                // On ground 64 the rocket must end at 64 + 20 = 84, for the person and the
                // building alike.
                EXPECT_EQ(fine_to_alt(shot_fine_y(end)).raw(), alt + c.above);
            }
        }
    }
}

// Instant-hit guns --------------------------------------------------------------------------

TEST_F(WeaponFire, UziIntoWaterSplashesIntoRoadSparks)
{
    // Four blocks are 1024 map units, which covers the 700 to the marked spot.
    weapon_defs[WEP_UZI].RangeBlocks = 4;
    for (bool water : {true, false}) {
        SCOPED_TRACE(water);
        init_things();
        // The cell's texture decides what the bullet meets: here 1 is water and 0 is road.
        map_element(18, 15)->Texture = water ? 1 : 0;
        Thing *p = person(4000, 4000, WEP_UZI);
        p->Flag |= PF_SAP;
        p->VX = 4700, p->VY = 0, p->VZ = 4000;  // cell (18, 15)
        weapon_calls().clear();
        init_uzi(p);
        EXPECT_FALSE(p->Flag & PF_SAP);
        const auto effects = scale_effects();
        const auto made = sparks();
        if (water) {
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0]->SubType, SubTT_SEFF_SPLASH_WATER);
            EXPECT_EQ(effects[0]->Frame, nstart_ani_entry(FRAME_SPLASH_WATER));
            EXPECT_EQ(effects[0]->Timer1, 8);
            // The size is 62 plus a random 0 to 127, so only its bounds can be checked.
            EXPECT_GE(effects[0]->Scale, 62);
            EXPECT_LT(effects[0]->Scale, 62 + 128);
            EXPECT_TRUE(made.empty());
            // The full text is compared, so the shockwave of a shot into the road must be missing
            // here too.
            EXPECT_EQ(weapon_calls_text(), "splash sample 3") << "no alert after a splash";
        } else {
            EXPECT_TRUE(effects.empty());
            ASSERT_EQ(made.size(), 3u);
            for (const SimpleThing *s : made) {
                EXPECT_EQ(s->Scale, 44);
                EXPECT_EQ(s->Timer1, 3);
                EXPECT_EQ(s->X >> 8, 4700);
            }
            // A hit on the road disturbs the people around it and alerts them at the point of
            // impact, not at the gun.
            EXPECT_TRUE(called("shockwave 4700,4000 r-50 s1"));
            EXPECT_TRUE(called("alert 4700,0,4000"));
        }
    }
}

// Someone standing open, someone with a shield and a wall in between differ in sparks, damage and
// the blocked flag.
TEST_F(WeaponFire, MinigunHitsOnPeopleAndWalls)
{
    weapon_defs[WEP_MINIGUN].RangeBlocks = 8;
    weapon_defs[WEP_MINIGUN].HitDamage = 30;
    // A steady gunner: the shots do not sweep.
    weapon_fire_hooks.calc_person_heavy_weapon_spread = [](Thing *) -> s32 { return 0; };
    // colour is compared with the spark's Scale, and speed is the factor applied to its drawn
    // velocity.
    struct Case {
        const char *what;
        s16 shield;       // of the target; -1 no target but a wall
        size_t sparks;
        u16 colour;
        s32 speed;
        s16 health_after;
    };
    // Both people lose the weapon's 30, 400 to 370. The shield takes away the sparks but not the
    // damage. Behind the wall the target loses nothing.
    const Case cases[] = {
        {"unshielded person", 0, 4, 41, 2, 370},
        {"shielded person", 50, 0, 0, 0, 370},
        {"wall", -1, 4, 44, 3, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        build_same_type_headers();
        Thing *p = person(4000, 4000, WEP_MINIGUN);
        Thing *t = person(4400, 4000);
        t->U.UPerson.Group = t->U.UPerson.EffectiveGroup = 11;
        t->U.UPerson.ShieldEnergy = (c.shield > 0) ? c.shield : 0;
        s16 bldg = 0;
        if (c.shield < 0) {
            // The target goes to 4800, behind the wall at 4480. Its position is changed before it
            // is added to the map lists again, so that it is filed under its new place.
            t->X = 4800 << 8;
            delete_node(t);
            add_node_thing(t->SelfIndex);
            bldg = wall_of_building(17, 15, 100);  // wall at x 4480
        }
        p->PTarget = (u32)t->SelfIndex;
        // The number the first spark will use is drawn ahead and the seed put back, so
        // init_minigun draws the same one. Nothing that draws may come between the two.
        const u32 seed = lqSeed;
        const u16 r1 = LqRandomAnyShort() & 2047;
        lqSeed = seed;
        init_minigun(p);
        const auto made = sparks();
        ASSERT_EQ(made.size(), c.sparks);
        if (!made.empty()) {
            EXPECT_EQ(made[made.size() - 1]->Scale, c.colour);
            bool found = false;
            // The place of the first spark in the list is not relied on. One spark with the
            // expected velocity is enough.
            for (const SimpleThing *s : made)
                found |= s->U.UEffect.VX == (s16)((lq_sin(r1) >> 8) * 8 * c.speed);
            EXPECT_TRUE(found) << "first spark's velocity times " << c.speed;
        }
        EXPECT_EQ(t->Health, c.health_after);
        EXPECT_EQ((p->U.UPerson.Flag3 & PF3_SHOT_BLOCKED) != 0, c.shield < 0);
        if (bldg != 0) {
            EXPECT_EQ(things[bldg].Health, 98) << "a wall takes half of 4";
            EXPECT_TRUE(called("play 65@" + std::to_string(bldg)));
        }
    }
}

// A shot into something already destroyed raises a puff with its own sound as well as the usual
// three sparks.
TEST_F(WeaponFire, RifleHitOnADestroyedTargetMakesAPuff)
{
    weapon_defs[WEP_RIFLE].RangeBlocks = 20;
    Thing *p = person(4000, 4000, WEP_RIFLE);
    // State 13 and the destroyed flag together stand for a burnt-out vehicle. At 600 map units it
    // is well inside the rifle's 20 blocks.
    s16 wreck = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 4600, 4000);
    things[wreck].Flag |= TngF_Destroyed;
    things[wreck].State = 13;
    p->PTarget = (u32)wreck;
    init_long_range(p);
    const auto effects = scale_effects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->Frame, nstart_ani_entry(FRAME_BULLET_PUFF));
    EXPECT_EQ(effects[0]->Scale, 256);
    // The puff may stand a little off the target, so 32 map units of play are allowed.
    EXPECT_NEAR(effects[0]->X >> 8, 4600, 32);
    EXPECT_TRUE(called("splash sample 68"));
    EXPECT_EQ(sparks().size(), 3u);
}

// The puff of a shot into a destroyed target stands at the target's own
// height: a collapsed building's on raised ground as a wreck's beside it.
TEST_F(WeaponFire, PuffOnADestroyedTargetStandsAtItsHeight)
{
    weapon_defs[WEP_RIFLE].RangeBlocks = 20;
    // Raised ground is needed because on 0 a puff placed at no height at all would look right.
    for (const s16 alt : {0, 64}) {
        for (const bool building : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ground " << alt << (building ? " building" : " wreck"));
            init_things();
            raise_ground(alt);
            Thing *p = person(4000, 4000, WEP_RIFLE);
            set_thing_fine_y(p, alt_to_fine(AltHeight(alt)));
            s16 target = 0;
            if (building) {
                target = building_on_ground(1, 4600, 4000, alt);
            } else {
                target = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 4600, 4000);
                set_thing_fine_y(&things[target], alt_to_fine(AltHeight(alt)));
                things[target].State = 13;
            }
            if (building)
                collapse_as_the_game_does(target);
            else
                things[target].Flag |= TngF_Destroyed;
            // The building gets its flag through the collapse and the wreck by hand, so the test
            // first makes sure that both really count as destroyed.
            ASSERT_TRUE(things[target].Flag & TngF_Destroyed);
            p->PTarget = (u32)target;
            init_long_range(p);
            const auto effects = scale_effects();
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0]->Frame, nstart_ani_entry(FRAME_BULLET_PUFF));
            EXPECT_EQ(fine_to_alt(thing_fine_y(effects[0])).raw(), alt);
        }
    }
}

// Making a spark uses up random numbers, so whether one is made affects everything drawn after it.
TEST_F(WeaponFire, SparksOnlyWhereTheCameraLooksUnlessRecorded)
{
    // The camera is moved far from 4000, so the view refuses the spark.
    engn_xc = engn_zc = 20000;
    const u32 seed = lqSeed;
    EXPECT_EQ(init_spark(4000, AltHeight(10), 4000), nullptr);
    EXPECT_EQ(lqSeed, seed) << "a spark refused by the view draws nothing";
    // In this mode the camera no longer decides, so the number of draws does not depend on where
    // it looks.
    pktrec_mode = 1;
    SimpleThing *s = init_spark(4000, AltHeight(10), 4000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Timer1, 20);
    EXPECT_EQ(s->Radius, 5);
    EXPECT_EQ(thing_fine_y(s).raw(), 10 << 8);
    // Points off the map are refused even while recording: -1 on one side and 0x8000 on the other.
    EXPECT_EQ(init_spark(-1, AltHeight(10), 4000), nullptr);
    EXPECT_EQ(init_spark(4000, AltHeight(10), 0x8000), nullptr);
    // A full pool still uses up the two numbers.
    while (sthings_used < SPARK_TAKE_LIMIT)
        ASSERT_NE(get_new_sthing(), 0);
    // The seed after a failed spark must equal the seed after two plain draws. The numbers are
    // thus used whether or not there is room for the spark, and a full pool does not shift later
    // random results.
    const u32 before = lqSeed;
    EXPECT_EQ(init_spark(4000, AltHeight(10), 4000), nullptr);
    lqSeed = before;
    LqRandomAnyShort();
    LqRandomAnyShort();
    const u32 two = lqSeed;
    lqSeed = before;
    init_spark(4000, AltHeight(10), 4000);
    EXPECT_EQ(lqSeed, two);
    // The mode is a global and is put back for the tests that follow.
    pktrec_mode = 0;
}

// The whole step ----------------------------------------------------------------------------

TEST_F(WeaponFire, StepRoutesTanksAndMechsAndStopsTheImmune)
{
    // He holds an uzi throughout, so a mistake in routing would show as a shot from his hand.
    Thing *p = person(4000, 4000, WEP_UZI);
    s16 tank = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 4000, 4000);
    s16 mech = make_thing(TT_VEHICLE, SubTT_VEH_MECH, 4000, 4000);
    p->Flag |= PF_IN_VEHICLE;
    for (s16 v : {tank, mech}) {
        p->U.UPerson.Vehicle = v;
        weapon_calls().clear();
        process_weapon(p);
        EXPECT_EQ(weapon_calls_text(), v == tank ? "tank weapon" : "mech weapon");
    }
    things[mech].Flag2 |= TgF2_Unkn0002;
    weapon_calls().clear();
    process_weapon(p);
    EXPECT_EQ(weapon_calls_text(), "") << "a vehicle away from the map fires nothing";
    // A vehicle index from level data outside the pool: the person fires by
    // hand, at a target within reach.
    p->U.UPerson.Vehicle = 5000;
    p->PTarget = (u32)person(4300, 4000)->SelfIndex;
    things[p->PTarget].U.UPerson.Group = things[p->PTarget].U.UPerson.EffectiveGroup = 11;
    p->Flag |= PF_TRIGGER;
    process_weapon(p);
    const s16 delay = weapon_defs[WEP_UZI].ReFireDelay;
    // The refire delay in WeaponTurn is the proof that the uzi was fired.
    EXPECT_EQ(p->U.UPerson.WeaponTurn, delay);
}

// The disguise costs energy on every step, changes the person's SubType while it lasts and gives
// the old one back.
TEST_F(WeaponFire, CloneDisguiseDrawsOnceAndEndsWithTheWeapon)
{
    weapon_defs[WEP_CLONE_DISGUISE].EnergyUsed = 4;
    Thing *p = person(4000, 4000, WEP_CLONE_DISGUISE, 100);
    make_agent(p, 0, 0);
    p->SubType = 2;
    // The draw is taken ahead and undone, as the step will use the same number to pick the
    // disguise.
    const u32 seed = lqSeed;
    const u16 r = LqRandomAnyShort();
    lqSeed = seed;
    process_wielded_weapon(p);
    // The two low bits of the number pick one of these four types. The real type, 2, is kept in
    // DisguiseType for the way back.
    const u8 want[4] = {4, 5, 13, 14};
    EXPECT_EQ(p->SubType, want[r & 3]);
    EXPECT_EQ(p->U.UPerson.DisguiseType, 2);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 96);
    process_wielded_weapon(p);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 92) << "one draw only while disguised";
    // Two is less than the cost of 4, so this step ends the disguise, puts the weapon away and
    // restores SubType from DisguiseType.
    p->U.UPerson.WeaponEnergy = 2;
    process_wielded_weapon(p);
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, 0);
    EXPECT_EQ(p->SubType, 2);
    EXPECT_FALSE(p->Flag2 & PF2_CLONE_DISGUISE);
}

// A persuaded follower of an owner that is no player agent, or that runs its
// script, shoots at the owner's own point: that owner's ComCur is a command.
TEST_F(WeaponFire, FollowerOfANonAgentOwnerAimsAtTheOwnersPoint)
{
    weapon_defs[WEP_UZI].RangeBlocks = 4;  // 1024
    for (bool scripted_agent : {false, true}) {
        SCOPED_TRACE(scripted_agent);
        Thing *owner = person(4000, 4000, WEP_UZI);
        // For a player's agent ComCur leads to a shot point of his player. Here it is 700, far
        // past the few entries of ShotPoint, so it must not be used that way.
        owner->U.UPerson.ComCur = 700;  // a command index
        if (scripted_agent) {
            owner->Flag |= PF_PLAYER_AGENT;
            owner->Flag2 |= PF2_EXECUTING_COMMANDS;
        }
        owner->VX = 6000, owner->VY = 0, owner->VZ = 4000;
        // Every player's point is set to 111, so a follower that reads one by mistake is caught by
        // its VX.
        for (Player &pl : players)
            pl.ShotPoint[0] = pl.ShotPoint[1] = pl.ShotPoint[2] = 111;
        Thing *f = person(4000, 4200, WEP_UZI);
        f->Flag |= PF_PERSUADED | PF_SAP;
        f->Owner = owner->SelfIndex;
        process_weapon_recoil(f);
        EXPECT_EQ(f->U.UPerson.ComTimer, -1);
        EXPECT_NE(f->VX, 111);
        EXPECT_GT(f->VX, 4000);
        // The owner's point is about 2010 away and the range is 1024, so the aim is pulled back
        // along the line to roughly (5019, 4098). The bounds leave room for the rounding of the
        // distance.
        EXPECT_LE(f->VX, 4000 + 1024 + 8) << "limited to the follower's range";
        EXPECT_GT(f->VZ, 4000 - 8);
        EXPECT_LT(f->VZ, 4200);
    }
    // The follower of a player's agent takes its player's shot point.
    Thing *agent = person(4000, 4000, WEP_UZI);
    make_agent(agent, 3, 1);
    // This point is 300 from the follower, within the 1024, so it is taken over unchanged.
    players[3].ShotPoint[0] = 4300, players[3].ShotPoint[1] = 0, players[3].ShotPoint[2] = 4200;
    Thing *f = person(4000, 4200, WEP_UZI);
    f->Flag |= PF_PERSUADED | PF_SAP;
    f->Owner = agent->SelfIndex;
    process_weapon_recoil(f);
    EXPECT_EQ(f->VX, 4300);
    EXPECT_EQ(f->VZ, 4200);
    // An owner index outside the pool is none.
    f->Owner = 4000;
    // The 1 is a marker: it must survive, since without an owner there is no point to copy.
    f->VX = 1;
    process_weapon_recoil(f);
    EXPECT_EQ(f->VX, 1);
}

// An escort takes over the target of the person he protects while that person fires, provided the
// target is within the escort's own reach.
TEST_F(WeaponFire, EscortsJoinTheirOwnersFireOnlyWithinRange)
{
    Thing *owner = person(4000, 4000, WEP_UZI);
    Thing *target = person(4500, 4000);
    target->State = DEAD;
    owner->PTarget = (u32)target->SelfIndex;
    owner->Flag |= PF_TRIGGER;
    Thing *e = person(4000, 4200, WEP_UZI);
    e->State = PROTECT_PERSON;
    e->Owner = owner->SelfIndex;
    e->Flag |= PF_SAP;
    // A lambda without captures can still use a static variable, which lets the test change the
    // answer between steps. It keeps its value if the test is run again, so it is reset below.
    static bool in_range;
    in_range = false;
    weapon_fire_hooks.person_has_weapon_target_within_range = [](Thing *, Thing *) -> TqBool { return in_range; };
    process_weapon(e);
    EXPECT_FALSE(e->Flag & PF_TRIGGER);
    in_range = true;
    process_weapon(e);
    EXPECT_EQ(e->PTarget, (u32)target->SelfIndex);
    // Joining in drops the escort's own marked spot, so that he aims at the owner's target and not
    // at that place.
    EXPECT_FALSE(e->Flag & PF_SAP);
    // An owner index beyond the pool is none.
    Thing *lost = person(4000, 4200, WEP_UZI);
    lost->State = PROTECT_PERSON;
    lost->Owner = 31000;
    process_weapon(lost);
    EXPECT_EQ(lost->PTarget, 0u);
}

// A flying shot alerts people at the point it is heading for, not where it is now, and needs an
// owner that exists.
TEST_F(WeaponFire, ShotThingsAlertAroundTheirPoints)
{
    Thing *owner = person(4000, 4000, WEP_UZI);
    s16 rocket = make_thing(TT_ROCKET, 0, 4000, 4000);
    clear_thing_record(&things[rocket]);
    EXPECT_EQ(things[rocket].SelfIndex, rocket);
    // Clearing the record keeps SelfIndex but not the rest, so type, owner and target are filled
    // in afterwards.
    things[rocket].Type = TT_ROCKET;
    things[rocket].Owner = owner->SelfIndex;
    things[rocket].U.UWeapon.TargetX = 100, things[rocket].U.UWeapon.TargetY = 2, things[rocket].U.UWeapon.TargetZ = 300;
    shot_alerts_peeps(&things[rocket]);
    EXPECT_EQ(weapon_calls_text(), "alert 100,2,300");
    // Neither a negative owner nor one that names no person may raise an alert. The record is read
    // once after both calls, so it covers the two together.
    things[rocket].Owner = -7;
    weapon_calls().clear();
    shot_alerts_peeps(&things[rocket]);
    things[rocket].Owner = 2000;
    shot_alerts_peeps(&things[rocket]);
    EXPECT_EQ(weapon_calls_text(), "");
}

} // namespace
