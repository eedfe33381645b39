// Persuasion: taking a person over and paying for it, immunity while being
// persuaded, the list and its limit, letting followers go, and the soul's
// rise, flight and healing.
#include <gtest/gtest.h>

#include <string>

#include "weapon_world_fixture.h"

#include "people_death.h"
#include "people_command.h"
#include "people_hit.h"
#include "people_persuade.h"
#include "cybmods.h"
#include "pepgroup.h"
#include "vehicle.h"
#include "weapon_laser.h"
#include "pathtrig.h"
#include "pathfind.h"

namespace {

// Shared ground for the persuasion tests. It keeps global state from leaking between them: the
// persuaded list, the per-group counters and the worth of person type 1 are put back to known
// values before a test body runs, so the tests can expect exact sums and exact list contents.
class Persuade : public WeaponWorld {
protected:
    void SetUp() override
    {
        WeaponWorld::SetUp();
        reset_persuaded_list();
        // The Persuaded counters in group_actions are global and only go up and down by steps, so
        // a count left by an earlier test would break checks such as "group 5 has exactly 1".
        for (auto &g : group_actions)
            g = GroupAction{};
        // Set after the base set-up so that it has the last word. The power sums below rest on
        // this 3: one victim adds 3, two add 6, and a release takes 3 back.
        peep_type_stats[1].PersuadeWorth = 3;
    }

    void TearDown() override
    {
        reset_persuaded_list();
        WeaponWorld::TearDown();
    }

    // Starts with both group fields equal. A takeover changes only EffectiveGroup, so Group still
    // holds the group to go back to, and a difference between the two shows whose side the person
    // is on now.
    Thing *member(u8 group, s32 mx, s32 mz)
    {
        Thing *p = person(mx, mz);
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
        return p;
    }

    // The first soul among the simple things, or null.
    static SimpleThing *first_soul()
    {
        SimpleThing *s = nullptr;
        for_each_used_sthing([&](s16 i) {
            if (sthings[i].Type == TT_SOUL)
                s = &sthings[i];
            // The callback's result says whether to go on: true while nothing is found, false as
            // soon as a soul is, so a later soul can't replace the first.
            return s == nullptr;
        });
        return s;
    }

    static std::string list_text()
    {
        std::string s;
        // Slot 0 is not used: entries run from 1 up to, not including, word_1531DA, which is the
        // next free slot. An empty list has it at 1 and gives an empty string here.
        for (u16 k = 1; k < word_1531DA; k++)
            s += (s.empty() ? "" : ",") + std::to_string(persuaded_people[k]);
        return s;
    }
};

TEST_F(Persuade, DevicePaysTakesOverAndCountsTheVictim)
{
    Thing *p = member(1, 4000, 4000);
    Thing *v = member(5, 4200, 4000);
    // Less than the price of 30 on purpose. The takeover still goes through and the energy stops
    // at 0, so this function doesn't check whether the persuader can afford it;
    // person_can_be_persuaded_now does that.
    p->U.UPerson.WeaponEnergy = 10;
    p->U.UPerson.PersuadePower = 2;
    // The victim is aiming at its own persuader and running away; the takeover has to drop both,
    // or it would go on attacking or fleeing its new leader.
    v->PTarget = (u32)p->SelfIndex;
    v->Flag |= PF_FLEEING | PF_TRIGGER;
    set_person_persuaded(v, p, 30);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 0) << "not -20";
    // The victim's worth is added to what was there: 2 + 3 = 5.
    EXPECT_EQ(p->U.UPerson.PersuadePower, 5);
    EXPECT_EQ(v->State, BEING_PERSUADED);
    EXPECT_EQ(v->Owner, p->SelfIndex);
    EXPECT_EQ(v->U.UPerson.EffectiveGroup, 1);
    EXPECT_EQ(v->U.UPerson.Group, 5);
    EXPECT_EQ(v->PTarget, 0u);
    EXPECT_TRUE(v->Flag & PF_IMMUNE);
    EXPECT_FALSE(v->Flag & (PF_FLEEING | PF_TRIGGER));
    EXPECT_EQ(v->U.UPerson.ComRange, 3);
    EXPECT_EQ(v->Timer1, 48);
    EXPECT_EQ(list_text(), std::to_string(v->SelfIndex));
    // The count is kept under the victim's own group, 5, not under the persuader's group, 1.
    EXPECT_EQ(group_actions[5].Persuaded, 1);
    // Immune to hits while the animation plays.
    const s16 health = v->Health;
    // The same call does take health once the immunity is gone, as the taser test below shows, so
    // unchanged health here comes from PF_IMMUNE.
    thing_hit_by_bullet(v->SelfIndex, 100, 0, 0, 0, p->SelfIndex, 1);
    EXPECT_EQ(v->Health, health);
}

TEST_F(Persuade, AgentsAndTheDeadAreRefused)
{
    Thing *p = member(1, 4000, 4000);
    Thing *agent = member(5, 4200, 4000);
    agent->Flag |= PF_PLAYER_AGENT;
    Thing *dead = member(5, 4400, 4000);
    dead->State = DEAD;
    p->U.UPerson.WeaponEnergy = 100;
    set_person_persuaded(agent, p, 30);
    set_person_persuaded(dead, p, 30);
    // Untouched energy shows that the refusal comes before the payment of 30, for the agent and
    // for the dead person alike.
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 100);
    EXPECT_EQ(list_text(), "");
}

TEST_F(Persuade, AFullListRefusesTheVictimBeforeAnythingChanges)
{
    Thing *p = member(1, 4000, 4000);
    Thing *v = member(5, 4200, 4000);
    Thing *w = member(5, 4400, 4000);
    p->U.UPerson.WeaponEnergy = 100;
    // Moves the next free slot to the end without filling any entries; the limit is judged by this
    // number alone.
    word_1531DA = PERSUADED_LIST_LEN;
    set_person_persuaded(v, p, 30);
    // A second refusal is needed to see that the message is logged once and not for each victim
    // turned away.
    set_person_persuaded(w, p, 30);
    EXPECT_EQ(word_1531DA, PERSUADED_LIST_LEN);
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, 100) << "nobody pays";
    EXPECT_EQ(p->U.UPerson.PersuadePower, 0);
    EXPECT_EQ(v->Owner, 0);
    EXPECT_NE(v->State, BEING_PERSUADED);
    const std::string log = log_text();
    const size_t first = log.find("Persuaded list full");
    EXPECT_NE(first, std::string::npos) << log;
    // Searches again from one character past the first match, so a hit would mean a second copy of
    // the message.
    EXPECT_EQ(log.find("Persuaded list full", first + 1), std::string::npos) << "once per level";
}

TEST_F(Persuade, ReleasingAPersuadersFollowersFreesNeighboursInTheList)
{
    Thing *p = member(1, 4000, 4000);
    Thing *q = member(2, 6000, 4000);
    Thing *a = member(5, 4200, 4000);
    Thing *b = member(5, 4300, 4000);
    Thing *c = member(6, 6200, 4000);
    Thing *d = member(5, 4400, 4000);
    // The order of these four calls is the list order: a, b, c, d. Two followers of p stand side
    // by side and a third comes after q's, so a loop that removes an entry and then steps past the
    // one that moved into its place would leave someone behind.
    set_person_persuaded(a, p, 0);
    set_person_persuaded(b, p, 0);
    set_person_persuaded(c, q, 0);
    set_person_persuaded(d, p, 0);
    // Marks the four as fully taken without playing the animation turns.
    for (Thing *t : {a, b, c, d})
        t->Flag |= PF_PERSUADED;
    unpersuade_my_peeps(p);
    EXPECT_EQ(list_text(), std::to_string(c->SelfIndex));
    for (Thing *t : {a, b, d}) {
        EXPECT_FALSE(t->Flag & PF_PERSUADED);
        EXPECT_TRUE(t->Flag & PF_INIT_COMMAND);
        EXPECT_EQ(t->U.UPerson.EffectiveGroup, 5);
        EXPECT_EQ(t->State, NONE_STATE);
    }
    EXPECT_TRUE(c->Flag & PF_PERSUADED);
    // Three were counted for group 5 and all three are let go. Group 6 keeps its one because c
    // follows q.
    EXPECT_EQ(group_actions[5].Persuaded, 0);
    EXPECT_EQ(group_actions[6].Persuaded, 1);
    // p had 3 x 3 = 9 and loses 3 for each follower released; q's own 3 is not touched.
    EXPECT_EQ(p->U.UPerson.PersuadePower, 0);
    EXPECT_EQ(q->U.UPerson.PersuadePower, 3);
}

TEST_F(Persuade, ReleasedPersonFightsForItsOwnGroupAndThePersuaderLosesItsWorth)
{
    Thing *p = member(1, 4000, 4000);
    Thing *a = member(5, 4200, 4000);
    Thing *b = member(5, 4300, 4000);
    set_person_persuaded(a, p, 0);
    set_person_persuaded(b, p, 0);
    a->Flag |= PF_PERSUADED;
    EXPECT_EQ(p->U.UPerson.PersuadePower, 6);
    stop_being_persuaded(a);
    // Only the worth of the released person is taken back, 6 - 3, and only its entry leaves the
    // list; b stays a follower.
    EXPECT_EQ(p->U.UPerson.PersuadePower, 3);
    EXPECT_EQ(a->U.UPerson.EffectiveGroup, 5);
    EXPECT_TRUE(a->Flag & PF_INIT_COMMAND);
    EXPECT_EQ(a->State, NONE_STATE);
    EXPECT_EQ(list_text(), std::to_string(b->SelfIndex));
}

TEST_F(Persuade, ATaserReleaseDuringTheAnimationLeavesTheVictimOpenToHits)
{
    Thing *p = member(1, 4200, 4000);
    p->U.UPerson.CurrentWeapon = WEP_TASER;
    // Weapon kinds count from 1 and the carried set from bit 0, so kind k is bit k - 1.
    p->U.UPerson.WeaponsCarried = 1u << (WEP_TASER - 1);
    Thing *v = member(5, 4100, 4000);
    set_person_persuaded(v, p, 0);
    ASSERT_EQ(v->State, BEING_PERSUADED);
    // Using the taser frees the victim while it is still in BEING_PERSUADED, before PF_PERSUADED
    // would mark it as a follower. The list entry and the worth have to go at this point too.
    init_taser(p);
    EXPECT_EQ(list_text(), "");
    EXPECT_EQ(p->U.UPerson.PersuadePower, 0);
    // More turns than the 48 that Timer1 starts with at a takeover, so an animation still running
    // would have finished and had its chance to make the victim a follower after all.
    for (int turn = 0; turn < 100; turn++)
        process_person(v);
    EXPECT_NE(v->State, BEING_PERSUADED);
    EXPECT_FALSE(v->Flag & (PF_IMMUNE | PF_PERSUADED));
    EXPECT_EQ(v->U.UPerson.EffectiveGroup, 5);
    const s16 health = v->Health;
    thing_hit_by_bullet(v->SelfIndex, 100, 0, 0, 0, p->SelfIndex, 1);
    // Immunity left on after the release would make the person impossible to hurt for good, so a
    // real hit is tried as well as the flag.
    EXPECT_LT(v->Health, health);
}

TEST_F(Persuade, AWildPersuaderIsNotChargedOnRelease)
{
    struct Case {
        const char *what;
        s16 owner;  // 0 a vehicle made in the case
    };
    // The release normally takes the worth from the thing that Owner names. These owners are no
    // person to charge: two lie outside the pool, and the third is a valid index that holds a
    // vehicle.
    for (const Case c : {Case{"outside the pool", 32000}, Case{"negative", -7}, Case{"a vehicle", 0}}) {
        SCOPED_TRACE(c.what);
        Thing *v = member(5, 4200, 4000);
        s16 owner = c.owner;
        s16 saved = 0;
        if (owner == 0) {
            owner = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 4000, 4000);
            // Person and vehicle fields share one union, so writing through the person view plants
            // a marker in the vehicle's bytes. A wrong charge of 3 would turn 77 into 74.
            saved = things[owner].U.UPerson.PersuadePower = 77;
        }
        v->Flag |= PF_PERSUADED;
        v->Owner = owner;
        v->U.UPerson.EffectiveGroup = 1;
        stop_being_persuaded(v);
        EXPECT_FALSE(v->Flag & PF_PERSUADED);
        EXPECT_EQ(v->U.UPerson.EffectiveGroup, 5);
        // Only the vehicle case sets saved; for the other two, reading things[owner] would itself
        // go outside the pool.
        if (saved != 0) {
            EXPECT_EQ(things[owner].U.UPerson.PersuadePower, saved) << "a vehicle's bytes untouched";
        }
    }
}

TEST_F(Persuade, SoulRisesSixteenTurnsThenHealsUpToTwiceTheMaximum)
{
    Thing *dead = member(5, 4000, 4000);
    Thing *taker = member(1, 4060, 4000);
    taker->U.UPerson.MaxHealth = 200;
    // Above the maximum of 200 but below the soul's limit of twice that, so the cap and not the
    // full gift decides the result.
    taker->Health = 390;
    get_soul(dead, taker);
    EXPECT_TRUE(dead->Flag2 & PF2_SOUL_TAKEN);
    SimpleThing *s = first_soul();
    ASSERT_NE(s, nullptr);
    // The index is kept because the soul is freed on arrival and s must not be relied on to
    // identify it afterwards.
    const s16 idx = s->SelfIndex;
    int rising = 0;
    // State 0 is the rise and leaving it ends the loop. The bound of 40 stops a soul that never
    // changes state from hanging the test, and gameturn is advanced by hand because no main loop
    // runs here.
    for (int turn = 0; turn < 40 && s->State == 0; turn++, gameturn++) {
        process_soul(s);
        rising++;
    }
    EXPECT_EQ(rising, 16);
    EXPECT_GT(thing_fine_y(s).raw(), thing_fine_y(dead).raw());
    // Near the taker it arrives on its next flying turn.
    s->X = taker->X, set_thing_fine_y(s, thing_fine_y(taker)), s->Z = taker->Z;
    process_soul(s);
    // 390 + 256 = 646, which is over 2 x 200, so the health ends at 400.
    EXPECT_EQ(taker->Health, 400) << "390 + 256 capped at 2 x 200";
    bool left = false;
    for_each_used_sthing([&](s16 i) {
        left = left || i == idx;
        return true;
    });
    EXPECT_FALSE(left);
}

// Each flying turn the soul steps its velocity times its flying turns times
// four, so it reaches a far receiver in a few dozen turns.
TEST_F(Persuade, SoulSpeedsUpOnItsWayToAFarReceiver)
{
    // Both people share the same Z, so the whole flight lies along X and the step can be checked
    // on one axis.
    Thing *dead = member(5, 2000, 4000);
    Thing *taker = member(1, 4000, 4000);
    taker->U.UPerson.MaxHealth = 200;
    taker->Health = 100;
    get_soul(dead, taker);
    SimpleThing *s = first_soul();
    ASSERT_NE(s, nullptr);
    // Puts the soul straight into its flight, skipping the sixteen turns of rising.
    s->State = 1;
    s->Timer1 = 10;
    // At the receiver's height the heading has no vertical part, so its full length of 256 goes
    // into X.
    set_thing_fine_y(s, thing_fine_y(taker));
    const s32 x0 = s->X;
    process_soul(s);
    EXPECT_EQ(s->Timer1, 11);
    // The turn counter goes up before the step is taken, so 11 counts and not 10. The step is 256
    // x 11 x 4 = 11264, or 44 map units, since positions carry 8 fraction bits.
    EXPECT_EQ(s->X - x0, 256 * 11 * 4) << "a unit heading of 256, 11 flying turns, times four";
    EXPECT_EQ(s->Z, taker->Z);
    // From the start of its flight it arrives within 40 turns.
    s->X = x0;
    // From 0 the steps are 4, 8, 12 and so on map units, which add up to 2n(n + 1) after n turns.
    // The distance of 2000 is covered at about n = 32, which leaves some room below the limit of
    // 40.
    s->Timer1 = 0;
    int turns = 0;
    // The receiver's health is the sign of arrival. The loop must stop on that turn, because the
    // soul is freed then and s may not be processed again.
    while (turns < 1000 && taker->Health == 100) {
        process_soul(s);
        turns++;
    }
    EXPECT_LE(turns, 40);
    // 100 + 256 stays below the limit of 400, so the whole gift counts.
    EXPECT_EQ(taker->Health, 356);
}

TEST_F(Persuade, SoulWithAWildReceiverIsFreed)
{
    Thing *dead = member(5, 4000, 4000);
    Thing *taker = member(1, 4060, 4000);
    get_soul(dead, taker);
    SimpleThing *s = first_soul();
    ASSERT_NE(s, nullptr);
    const s16 idx = s->SelfIndex;
    // For a soul, Owner holds the index of its receiver. This one is outside the pool, so the soul
    // must be dropped before the index is used to reach a person.
    s->U.UEffect.Owner = 32000;
    s->State = 1;
    process_soul(s);
    bool left = false;
    for_each_used_sthing([&](s16 i) {
        left = left || i == idx;
        return true;
    });
    EXPECT_FALSE(left);
    EXPECT_NE(log_text().find("has no receiver"), std::string::npos);
}

TEST_F(Persuade, Queries)
{
    Thing *p = member(1, 4000, 4000);
    Thing *v = member(5, 4200, 4000);
    v->Flag |= PF_PERSUADED;
    v->Owner = p->SelfIndex;
    // The player question is answered through the thing the player controls: v follows p, and p is
    // controlled by player 0 and not by player 1.
    players[0].ControlledThing[0] = (u32)p->SelfIndex;
    EXPECT_TRUE(person_is_persuaded(v->SelfIndex));
    EXPECT_FALSE(person_is_persuaded(0));
    EXPECT_TRUE(person_is_persuaded_by_person(v->SelfIndex, p->SelfIndex));
    EXPECT_TRUE(person_is_persuaded_by_player(v->SelfIndex, 0));
    EXPECT_FALSE(person_is_persuaded_by_player(v->SelfIndex, 1));
    EXPECT_FALSE(person_only_affected_by_adv_persuader(0));
    p->U.UPerson.PersuadePower = 12;
    person_set_persuade_power__to_allow_all(p);
    // The call sets a floor of 20: 12 is raised to it, while 25 is already above and must not be
    // lowered.
    EXPECT_EQ(p->U.UPerson.PersuadePower, 20);
    p->U.UPerson.PersuadePower = 25;
    person_set_persuade_power__to_allow_all(p);
    EXPECT_EQ(p->U.UPerson.PersuadePower, 25);
}

} // namespace

namespace {

// Starts each test with v as a settled follower of p, ready for process_persuaded, which is the
// turn-by-turn side of persuasion.
class PersuadedTurn : public Persuade {
protected:
    Thing *p = nullptr;
    Thing *v = nullptr;

    void SetUp() override
    {
        Persuade::SetUp();
        p = member(1, 4000, 4000);
        v = member(5, 4600, 4000);
        // A real takeover, so that the list entry, the group count and p's 3 points exist and can
        // be seen to go away. The lines after it skip the animation by setting the state and flags
        // a finished one is meant to leave.
        set_person_persuaded(v, p, 0);
        v->State = WAIT;
        v->Flag &= ~PF_IMMUNE;
        v->Flag |= PF_PERSUADED;
    }
};

TEST_F(PersuadedTurn, AWildPersuaderReleasesWithoutCharging)
{
    struct Case {
        const char *what;
        s16 owner;  // 0 a vehicle made in the case
    };
    for (const Case c : {Case{"outside the pool", 32000}, Case{"negative", -3}, Case{"a vehicle", 0}}) {
        SCOPED_TRACE(c.what);
        // The pass before ended in a release, so the victim has to be taken again before its owner
        // is spoiled.
        set_person_persuaded(v, p, 0);
        v->Flag |= PF_PERSUADED;
        s16 owner = c.owner;
        if (owner == 0) {
            owner = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 4000, 4000);
            things[owner].U.UPerson.PersuadePower = 77;
        }
        v->Owner = owner;
        process_persuaded(v);
        EXPECT_FALSE(v->Flag & PF_PERSUADED);
        EXPECT_EQ(v->U.UPerson.EffectiveGroup, 5);
        EXPECT_EQ(v->State, NONE_STATE);
        if (c.owner == 0) {
            // A charge of the worth would have left 74 in the vehicle's bytes.
            EXPECT_EQ(things[owner].U.UPerson.PersuadePower, 77);
        }
    }
    EXPECT_NE(log_text().find("has no persuader"), std::string::npos);
}

TEST_F(PersuadedTurn, ADestroyedPersuaderLetsGoAndLosesTheWorth)
{
    EXPECT_EQ(p->U.UPerson.PersuadePower, 3);
    // The owner is still a person in the pool, only destroyed, so unlike the wild owners above it
    // does pay back the worth: 3 - 3 = 0.
    p->Flag |= PF_DESTROYED;
    process_persuaded(v);
    EXPECT_FALSE(v->Flag & PF_PERSUADED);
    EXPECT_EQ(p->U.UPerson.PersuadePower, 0);
    EXPECT_EQ(list_text(), "");
}

TEST_F(PersuadedTurn, FollowsTakesTheMoodAndCopiesASpotShot)
{
    p->U.UPerson.Mood = -40;
    process_persuaded(v);
    EXPECT_EQ(v->U.UPerson.Mood, -40);
    EXPECT_EQ(v->GotoThingIndex, p->SelfIndex);
    // The range grows with the size of the mood whatever its sign: 40 >> 3 is 5, plus 2 makes 7.
    EXPECT_EQ(v->U.UPerson.ComRange, (40 >> 3) + 2);
    EXPECT_FALSE(v->Flag & PF_SAP);
    // Both flags together mean firing at a spot and not at a target. The turn before had neither,
    // so the follower must have copied them now.
    p->Flag |= PF_TRIGGER | PF_SAP;
    process_persuaded(v);
    EXPECT_TRUE(v->Flag & PF_SAP);
    EXPECT_TRUE(v->Flag & PF_TRIGGER);
}

// A follower of an agent firing at a spot faces the point the agent shoots
// at: its player's while the player commands it, the agent's own while it
// runs its script (its command number then names no player).
TEST_F(PersuadedTurn, FacesThePointItsAgentShootsAt)
{
    p->Flag |= PF_PLAYER_AGENT | PF_TRIGGER | PF_SAP;
    // Seen from the follower at (4600, 4000), one point lies straight along X and the other
    // straight along Z, so the two angles can't be mistaken for each other.
    const s16 east[3] = {5600, 0, 4000}, north[3] = {4600, 0, 3000};
    // Runs one follower turn with the player's point and the agent's own point set apart, and
    // returns the angle taken. Callers pass different points for the two, so the angle tells which
    // one was used.
    auto facing = [&](u16 com_cur, bool script, const s16 *player_point, const s16 *own_point) {
        p->U.UPerson.ComCur = com_cur;
        p->Flag2 = script ? (p->Flag2 | PF2_EXECUTING_COMMANDS) : (p->Flag2 & ~PF2_EXECUTING_COMMANDS);
        // The player number sits above the two slot bits of ComCur: 2 << 2 | 1 is 9, and (9 >> 2)
        // & 7 gives back 2.
        for (int k = 0; k < 3; k++)
            players[(com_cur >> 2) & 7].ShotPoint[k] = player_point[k];
        p->VX = own_point[0], p->VY = own_point[1], p->VZ = own_point[2];
        // Cleared so that the angle can't be left over from the call before.
        v->U.UPerson.Angle = 0;
        process_persuaded(v);
        EXPECT_TRUE((v->Flag & PF_SAP) && (v->Flag & PF_TRIGGER));
        return v->U.UPerson.Angle;
    };
    const u8 to_east = facing(2 << 2 | 1, false, east, north);
    const u8 to_north = facing(2 << 2 | 1, false, north, east);
    // If both directions gave the same angle, the two comparisons below would pass whichever point
    // was read.
    ASSERT_NE(to_east, to_north);
    EXPECT_EQ(facing(3 << 2 | 1, true, north, east), to_east) << "its own point, not player 3's";
    EXPECT_EQ(facing(3 << 2 | 1, true, east, north), to_north);
}

TEST_F(PersuadedTurn, ShootsOnlyWhileThePersuaderFires)
{
    Thing *t = member(7, 5000, 4000);
    p->PTarget = (u32)t->SelfIndex;
    // Having a target is not enough: with WeaponTurn at 0 the persuader is not firing and its
    // target is not passed on.
    p->U.UPerson.WeaponTurn = 0;
    process_persuaded(v);
    EXPECT_EQ(v->PTarget, 0u);
    p->U.UPerson.WeaponTurn = 5;
    process_persuaded(v);
    EXPECT_EQ(v->PTarget, (u32)t->SelfIndex);
}

TEST_F(PersuadedTurn, GoesToThePersuadersCarAndStopsWhenItLeaves)
{
    // Only the flag is set and no car is made; the follower's switch to GOTO_VEHICLE and back
    // hangs on the persuader's flag.
    p->Flag |= PF_IN_VEHICLE;
    process_persuaded(v);
    EXPECT_EQ(v->State, GOTO_VEHICLE);
    p->Flag &= ~PF_IN_VEHICLE;
    process_persuaded(v);
    EXPECT_EQ(v->State, NONE_STATE);
}

} // namespace

namespace {

TEST_F(Persuade, WhoTheDeviceCanTakeAndWhatItCosts)
{
    struct Case {
        const char *what;
        s16 required;
        u8 mode;
        u8 victim_weapon;
        u8 brain;
        bool can;
        u16 energy;
    };
    // The price works out as 30 x (required + 1), at most 600: 5 gives 180, 6 gives 210 and 3
    // gives 120. The persuader has power 10 and energy 200, so a case fails on power, on energy,
    // on the victim's weapon or on its brain level, and a refusal reports a price of 0.
    const Case cases[] = {
        {"power 5 costs 180", 5, 0, 0, 0, true, 180},
        {"power 6 costs 210 > 200", 6, 0, 0, 0, false, 0},
        {"power 40 costs the cap, beyond the power", 40, 0, 0, 0, false, 0},
        {"taser holder", 5, 0, WEP_TASER, 0, false, 0},
        {"brain 5 never", 1, 1, 0, 5, false, 0},
        {"soul drain still checks the energy", 9, 2, 0, 0, false, 0},
        {"soul drain within the energy", 3, 2, 0, 0, true, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Thing *p = member(1, 4000, 4000);
        // The persuader has to be an agent here, since other people are charged nothing and the
        // price could not be seen.
        make_agent(p, 0, 0);
        p->U.UPerson.PersuadePower = 10;
        p->U.UPerson.WeaponEnergy = 200;
        Thing *v = member(5, 4100, 4000);
        // A type of its own, so that changing the required power doesn't disturb the worth set for
        // type 1.
        v->SubType = 5;
        peep_type_stats[5].PersuadeRequired = c.required;
        v->U.UPerson.CurrentWeapon = c.victim_weapon;
        set_cybmod_brain_level(&v->U.UPerson.UMod, c.brain);
        u16 energy = 0;
        EXPECT_EQ(person_can_be_persuaded_now(p->SelfIndex, v->SelfIndex, 500, c.mode, &energy), c.can);
        EXPECT_EQ(energy, c.energy);
        p->Flag |= PF_DESTROYED, v->Flag |= PF_DESTROYED;
        v->Type = TT_VEHICLE;  // out of later cases' way
    }
    // The cap: a victim needing 40 costs 600 for a persuader that has the power.
    Thing *p = member(1, 8000, 8000);
    make_agent(p, 0, 1);
    p->U.UPerson.PersuadePower = 50;
    p->U.UPerson.WeaponEnergy = 1000;
    Thing *v = member(5, 8100, 8000);
    v->SubType = 5;
    // 30 x 41 would be 1230, so the limit of 600 is what gets charged. The power of 50 lets this
    // victim through, where the persuader with power 10 was refused.
    peep_type_stats[5].PersuadeRequired = 40;
    u16 energy = 0;
    EXPECT_TRUE(person_can_be_persuaded_now(p->SelfIndex, v->SelfIndex, 500, 0, &energy));
    EXPECT_EQ(energy, 600);
    // Index 0 is nobody, and the answer is a power far too high to reach, so that nobody counts as
    // an easy victim.
    EXPECT_EQ(persuade_power_required(0), 9999);
}

TEST_F(Persuade, MindlashFindsTheVictimInReach)
{
    Thing *p = member(1, 4000, 4000);
    p->U.UPerson.PersuadePower = 10;
    p->U.UPerson.WeaponEnergy = 100;
    Thing *v = member(5, 4100, 4000);
    v->SubType = 5;
    peep_type_stats[5].PersuadeRequired = 2;
    // Starts at -1 so that the 0 checked below is known to have been written by the call.
    s16 energy = -1;
    EXPECT_EQ(process_mindlash(p, 0, &energy), v->SelfIndex);
    EXPECT_EQ(energy, 0) << "a person who is no agent pays nothing";
    v->Flag |= PF_PERSUADED;
    // 0 means no victim: someone already persuaded is passed over, though still in reach.
    EXPECT_EQ(process_mindlash(p, 0, &energy), 0);
}

} // namespace

namespace {

TEST_F(Persuade, ScriptedPersuasionTakesTheVictimWithinReach)
{
    Thing *p = member(1, 4000, 4000);
    p->U.UPerson.PersuadePower = 10;
    p->U.UPerson.WeaponEnergy = 100;
    p->U.UPerson.WeaponsCarried = 1u << (WEP_PERSUADER - 1);
    Thing *v = member(5, 4060, 4000);
    v->SubType = 5;
    peep_type_stats[5].PersuadeRequired = 2;
    // Unlike the fixture's 3, so the gain of 10 + 4 = 14 shows that the worth is read from the
    // victim's own type.
    peep_type_stats[5].PersuadeWorth = 4;
    person_init_persuade_person(p, v->SelfIndex);
    ASSERT_EQ(p->State, PERSUADE_PERSON);
    // The order runs over several turns and ends by leaving PERSUADE_PERSON; the bound keeps a
    // stuck order from looping for ever.
    for (int turn = 0; turn < 50 && p->State == PERSUADE_PERSON; turn++)
        person_persuade_person(p);
    EXPECT_EQ(p->State, NONE_STATE);
    EXPECT_TRUE(v->Flag & PF_PERSUADED);
    EXPECT_EQ(v->Owner, p->SelfIndex);
    EXPECT_EQ(v->U.UPerson.EffectiveGroup, 1);
    EXPECT_EQ(p->U.UPerson.PersuadePower, 14);
    EXPECT_EQ(list_text(), "") << "scripted persuasion keeps out of the list";
    EXPECT_EQ(group_actions[5].Persuaded, 1);
    // A victim already persuaded ends the order.
    person_init_persuade_person(p, v->SelfIndex);
    person_persuade_person(p);
    EXPECT_EQ(p->State, NONE_STATE);
}

} // namespace

// Weapons given and taken ---------------------------------------------------------

namespace {

// Tests of give_take_me_weapon, which for an agent has to keep four things in step: the bit in the
// carried set, the four-pack count, the weapon in hand and the remembered previous weapon. The
// last two rules depend on whether the agent runs its script.
class GiveTake : public Persuade {
protected:
    static constexpr u8 PLYR = 1, SLOT = 2;

    void SetUp() override
    {
        Persuade::SetUp();
        // Counts and previous weapons live in the global player table, so they would carry over
        // from test to test.
        players[PLYR] = Player{};
    }

    void TearDown() override
    {
        players[PLYR] = Player{};
        Persuade::TearDown();
    }

    // An agent of player PLYR in slot SLOT: its player's table holds it, so
    // it keeps its place while it runs its script too.
    Thing *agent(u8 weapon)
    {
        Thing *p = person(4000, 4000, weapon);
        p->Flag |= PF_PLAYER_AGENT;
        p->U.UPerson.ComCur = (PLYR << 2) | SLOT;
        players[PLYR].Agents[SLOT] = (u32)p->SelfIndex;
        ingame.PlayersMask = 1u << PLYR;
        playable_agents = 4;
        return p;
    }

    // Each four-pack kind has four counts in a row, one for each agent slot. Returns a reference
    // so that tests can both set and check the count.
    static u8 &count(u16 kind) { return players[PLYR].AgentFourPacks[weapon_fourpack_index(kind) * 4 + SLOT]; }
    static u8 &previous() { return players[PLYR].PreviousWeapon[SLOT]; }
    static TqBool has(const Thing *p, u16 kind) { return (p->U.UPerson.WeaponsCarried >> (kind - 1)) & 1; }
};

TEST_F(GiveTake, SkinItemSetsTheLevelOnlyFromAnItemInUse)
{
    Thing *p = agent(WEP_UZI);
    const s16 item = make_sthing(TT_CARRIED_ITEM, 0, 4000, 4000);
    sthings[item].U.UEffect.Age = 0x13; // level 3 in the low four bits
    // Made with level 2 and then freed. If the call read the freed slot, the skin would go from 1
    // to 2 and the comparison below would catch it.
    const s16 gone = make_sthing(TT_CARRIED_ITEM, 0, 4000, 4000);
    sthings[gone].U.UEffect.Age = 2;
    delete_snode(&sthings[gone]);
    remove_sthing(gone);
    set_cybmod_brain_level(&p->U.UPerson.UMod, 2);
    set_cybmod_skin_level(&p->U.UPerson.UMod, 1);
    // Brain and skin levels share this one word, so comparing all of it also catches a change to
    // the wrong part.
    const u16 umod = p->U.UPerson.UMod;
    const u32 weapons = p->U.UPerson.WeaponsCarried;
    // The person's own index, a freed slot and an index outside the pool change nothing.
    for (s16 other : {p->SelfIndex, gone, (s16)(-STHINGS_LIMIT - 1), (s16)0}) {
        give_take_me_weapon(p, WEP_SKIN_ITEM, 1, other);
        EXPECT_EQ(p->U.UPerson.UMod, umod) << "index " << other;
    }
    give_take_me_weapon(p, WEP_SKIN_ITEM, 1, item);
    EXPECT_EQ(cybmod_skin_level(&p->U.UPerson.UMod), 3);
    EXPECT_EQ(cybmod_brain_level(&p->U.UPerson.UMod), 2);
    EXPECT_EQ(p->U.UPerson.WeaponsCarried, weapons) << "nothing added to the weapon set";
    EXPECT_EQ(previous(), 0);
}

TEST_F(GiveTake, PersonWhoIsNoAgentOnlyChangesTheBit)
{
    Thing *p = person(4000, 4000, WEP_UZI);
    give_take_me_weapon(p, WEP_GRENADE, 1, p->SelfIndex);
    EXPECT_TRUE(has(p, WEP_GRENADE));
    give_take_me_weapon(p, WEP_UZI, -1, p->SelfIndex);
    EXPECT_FALSE(has(p, WEP_UZI));
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, WEP_UZI) << "its hand keeps the weapon";
    EXPECT_EQ(count(WEP_GRENADE), 0);
    // Kinds outside 1 to WEAPON_TYPES_COUNT - 1 are ignored. Kind 0 has no bit, as its shift would
    // be by -1.
    give_take_me_weapon(p, 0, 1, p->SelfIndex);
    give_take_me_weapon(p, WEAPON_TYPES_COUNT, 1, p->SelfIndex);
    EXPECT_EQ(p->U.UPerson.WeaponsCarried, 1u << (WEP_GRENADE - 1));
}

TEST_F(GiveTake, FourPackCountsFollowTheGivesAndTakes)
{
    Thing *p = agent(WEP_UZI);
    give_take_me_weapon(p, WEP_GRENADE, 1, p->SelfIndex);
    give_take_me_weapon(p, WEP_GRENADE, 1, p->SelfIndex);
    EXPECT_EQ(count(WEP_GRENADE), 2);
    EXPECT_TRUE(has(p, WEP_GRENADE));
    give_take_me_weapon(p, WEP_GRENADE, -1, p->SelfIndex);
    // One is left, so the carried bit must stay; it goes only with the last one.
    EXPECT_EQ(count(WEP_GRENADE), 1);
    EXPECT_TRUE(has(p, WEP_GRENADE));
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, WEP_UZI) << "one left: the hand keeps its weapon";
    // No limit here: the callers keep to four.
    count(WEP_GRENADE) = 4;
    give_take_me_weapon(p, WEP_GRENADE, 1, p->SelfIndex);
    EXPECT_EQ(count(WEP_GRENADE), 5);
}

TEST_F(GiveTake, TakeFromAnEmptyCountLeavesItEmpty)
{
    Thing *p = agent(WEP_GRENADE);
    // The count is a u8, so taking one from 0 without a check would give 255 grenades. The bit and
    // the hand are still cleared.
    ASSERT_EQ(count(WEP_GRENADE), 0) << "a stale record: the bit without a count";
    give_take_me_weapon(p, WEP_GRENADE, -1, p->SelfIndex);
    EXPECT_EQ(count(WEP_GRENADE), 0) << "not wrapped to 255";
    EXPECT_FALSE(has(p, WEP_GRENADE));
    EXPECT_EQ(p->U.UPerson.CurrentWeapon, 0);
}

TEST_F(GiveTake, PlantingTheLastMineEmptiesTheHandWhateverItHolds)
{
    struct Case {
        s32 scripted;
        u8 previous_after;
    };
    // The remembered weapon is the mine that has just run out. An agent under its player gets the
    // Uzi it still carries in its place; a scripted one keeps the old value.
    for (const Case c : {Case{0, WEP_UZI}, Case{1, WEP_PLANTED_A}}) {
        Thing *p = agent(WEP_UZI);
        p->U.UPerson.WeaponsCarried |= 1u << (WEP_PLANTED_A - 1);
        p->Flag2 = c.scripted ? (u32)PF2_EXECUTING_COMMANDS : 0u;
        count(WEP_PLANTED_A) = 1;
        previous() = WEP_PLANTED_A;
        give_take_me_weapon(p, WEP_PLANTED_A, -1, p->SelfIndex);
        EXPECT_EQ(count(WEP_PLANTED_A), 0);
        EXPECT_FALSE(has(p, WEP_PLANTED_A));
        EXPECT_EQ(p->U.UPerson.CurrentWeapon, 0) << "scripted " << c.scripted;
        EXPECT_EQ(previous(), c.previous_after) << "scripted " << c.scripted;
    }
}

TEST_F(GiveTake, DroppingTheOnlyUziEmptiesTheHandOnlyWhenItWasThere)
{
    struct Case {
        u8 in_hand, previous_before, hand_after, previous_after;
    };
    // The hand changes only if it held the dropped Uzi, and the previous weapon only if it was the
    // Uzi, in which case the rifle still carried takes over. The last row keeps the minigun
    // although it isn't carried, as it has nothing to do with the drop.
    const Case cases[] = {
        {WEP_UZI, WEP_UZI, 0, WEP_RIFLE},
        {WEP_RIFLE, WEP_UZI, WEP_RIFLE, WEP_RIFLE},
        {WEP_RIFLE, WEP_MINIGUN, WEP_RIFLE, WEP_MINIGUN},
    };
    for (const Case &c : cases) {
        Thing *p = agent(c.in_hand);
        p->U.UPerson.WeaponsCarried = (1u << (WEP_UZI - 1)) | (1u << (WEP_RIFLE - 1));
        previous() = c.previous_before;
        give_take_me_weapon(p, WEP_UZI, -1, p->SelfIndex);
        EXPECT_FALSE(has(p, WEP_UZI));
        EXPECT_EQ(p->U.UPerson.CurrentWeapon, c.hand_after) << "in hand " << (int)c.in_hand;
        EXPECT_EQ(previous(), c.previous_after) << "in hand " << (int)c.in_hand;
    }
}

TEST_F(GiveTake, GiftToAnEmptyHandIsRememberedUnlessScripted)
{
    struct Case {
        u8 in_hand, previous_before;
        u32 flag2;
        u8 previous_after;
    };
    // The gift is remembered only when three things hold at once: the hand is empty, nothing is
    // remembered yet and no script runs. Each later row breaks one of them.
    const Case cases[] = {
        {0, 0, 0, WEP_UZI},
        {0, 0, PF2_EXECUTING_COMMANDS, 0},
        {WEP_RIFLE, 0, 0, 0},
        {0, WEP_RIFLE, 0, WEP_RIFLE},
    };
    for (const Case &c : cases) {
        Thing *p = agent(c.in_hand);
        p->Flag2 = c.flag2;
        previous() = c.previous_before;
        give_take_me_weapon(p, WEP_UZI, 1, p->SelfIndex);
        EXPECT_TRUE(has(p, WEP_UZI));
        EXPECT_EQ(previous(), c.previous_after) << "hand " << (int)c.in_hand << " flag2 " << c.flag2;
    }
}

} // namespace
namespace {

// A persuader whose walk to its victim ends out of reach (the victim moved
// on) keeps its order instead of turning into a plain follower, and takes the
// victim once it can.
TEST_F(Persuade, ScriptedPersuaderKeepsItsOrderWhenItsWalkEnds)
{
    init_my_paths();
    Thing *p = member(1, 4000, 4000);
    // Below the 2 the victim needs, so the persuader can't take it during the first turns,
    // whatever the distance.
    p->U.UPerson.PersuadePower = 0;
    p->U.UPerson.WeaponEnergy = 100;
    p->U.UPerson.WeaponsCarried = 1u << (WEP_PERSUADER - 1);
    Thing *v = member(5, 4600, 4000);
    v->SubType = 5;
    peep_type_stats[5].PersuadeRequired = 2;
    person_init_persuade_person(p, v->SelfIndex);
    // A path of one waypoint where the victim stood, reached at once.
    const s16 rec = head_my_path;
    // Takes the first record off the free list by hand. The head has to move on before the next
    // line clears the record, because that wipes its Next link.
    head_my_path = my_paths[rec].Next;
    my_paths[rec] = MyPath{};
    my_paths[rec].WayPointCount = 1;
    // This is the persuader's own position, so the walk is over as soon as it starts.
    my_paths[rec].X[0] = 4000;
    my_paths[rec].Z[0] = 4000;
    p->U.UPerson.PathIndex = rec;
    p->PathOffset = 0;
    for (int turn = 0; turn < 4; turn++, gameturn++) {
        person_persuade_person(p);
        // Checked on each turn, since the order could be lost on the very turn the path ends.
        EXPECT_EQ(p->State, PERSUADE_PERSON) << "turn " << turn;
    }
    // Next to it, with the power it needs, the persuader takes its victim.
    move_mapwho(v, 4100 << 8, thing_fine_y(v).raw(), 4000 << 8);
    p->U.UPerson.PersuadePower = 10;
    for (int turn = 0; turn < 20 && p->State == PERSUADE_PERSON; turn++, gameturn++)
        person_persuade_person(p);
    EXPECT_EQ(p->State, NONE_STATE);
    EXPECT_TRUE(v->Flag & PF_PERSUADED);
    remove_path(p);
}

} // namespace
