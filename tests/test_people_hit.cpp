// Hits and damage: the dispatch of a hit by the struck thing, truce,
// retaliation and guardians, the skin mod, shields, lying bodies, the start
// of dying, kill statistics and interrupt targeting.
#include <gtest/gtest.h>

#include <string>

#include "weapon_world_fixture.h"

#include "enginsprt.h"
#include "pepgroup.h"
#include "vehicle.h"

namespace {

// Tests here read the side effects of a hit from the weapon world's call log, whose entries look
// like "recoil@5 kind 1". called() asks for one entry, and weapon_calls_text() gives the whole
// log.
class PeopleHit : public WeaponWorld {
protected:
    // Sets both group fields to the same number, so that a test about groups need not care which
    // of them the code under test reads.
    Thing *armed(s32 mx, s32 mz, u8 group)
    {
        Thing *p = person(mx, mz, WEP_UZI);
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
        return p;
    }
};

TEST_F(PeopleHit, DamageBySkinLevelAndHitKind)
{
    struct Case {
        u16 kind;
        s16 by_skin[4];  // damage of 100 at skin levels 0..3
    };
    // Level 1 halves bullets and takes a quarter off a crater hit; level 3 halves the laser kinds
    // and the strand. Level 2 changes nothing in this table, and rockets and kind 5 come through
    // in full at each level.
    const Case cases[] = {
        {HIT_UZI, {100, 50, 100, 100}},      {HIT_MINIGUN, {100, 50, 100, 100}}, {HIT_RIFLE, {100, 50, 100, 100}},
        {HIT_LASER_ELEC, {100, 100, 100, 50}}, {HIT_LASER_BEAM, {100, 100, 100, 50}}, {HIT_LASER, {100, 100, 100, 50}},
        {HIT_STRAND, {100, 100, 100, 50}},   {HIT_CRATER, {100, 75, 100, 100}},  {HIT_ROCKET, {100, 100, 100, 100}},
        {5, {100, 100, 100, 100}},
    };
    Thing *p = person(2000, 2000);
    for (const Case &c : cases)
        for (u8 skin = 0; skin < 4; skin++) {
            set_person_mod_skin_level(p, skin);
            EXPECT_EQ(mods_affect_hit_points(p, c.kind, 100), c.by_skin[skin]) << "kind " << c.kind << " skin " << (int)skin;
        }
    set_person_mod_skin_level(p, 1);
    // 7 / 4 is 1 in whole numbers, and three of those make 3. Multiplying first would give 21 / 4
    // = 5.
    EXPECT_EQ(mods_affect_hit_points(p, HIT_CRATER, 7), 3) << "a quarter first, then three of them";
    // A right shift rounds down, so -5 becomes -3, where a division by 2 would give -2.
    EXPECT_EQ(mods_affect_hit_points(p, HIT_UZI, -5), -3) << "halving is a shift";
}

TEST_F(PeopleHit, TruceLetsTheShotThrough)
{
    Thing *a = armed(2000, 2000, 2);
    Thing *v = armed(2200, 2000, 5);
    groups_set_truce(2, 5, 1);
    // A result of 1 lets the shot go on past the person, as it also does for a burning one. 0
    // would mean that it was stopped.
    EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, 50, 1, 0, 0, a->SelfIndex, HIT_UZI), 1);
    EXPECT_EQ(v->Health, 400);
    EXPECT_EQ(v->U.UPerson.Target2, 0);
    // The log must be empty: under a truce there is no scream and no recoil, besides the health
    // being kept.
    EXPECT_EQ(weapon_calls_text(), "");
}

TEST_F(PeopleHit, ShieldsAndHealth)
{
    struct Case {
        const char *what;
        bool supershield;
        s16 shield;
        s16 damage;
        s16 health_after;
        s16 shield_after;
        bool recoil;
        bool scream;
    };
    // A supershield takes the damage first and hands on what it cannot hold: 10 - 50 leaves -40,
    // and 400 - 40 is 360. 1100 - 10 would be 1090 and is cut to 1024. Without the flag, health
    // and shield energy both lose the full damage, so 80 becomes 50 while health falls to 370.
    const Case cases[] = {
        {"supershield 10 hit by 50", true, 10, 50, 360, -40, true, false},
        {"supershield holds", true, 100, 30, 400, 70, false, false},
        {"supershield capped", true, 1100, 10, 400, 1024, false, false},
        {"unshielded", false, 0, 30, 370, -30, true, true},
        {"unshielded with shield energy", false, 80, 30, 370, 50, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new person for each row, so that health starts at 400 and no shield flag is left over.
        Thing *v = person(2200, 2000);
        if (c.supershield)
            v->Flag |= PF_SUPERSHIELD;
        v->U.UPerson.ShieldEnergy = c.shield;
        weapon_calls().clear();
        EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, c.damage, 1, 0, 0, 0, HIT_UZI), 0);
        EXPECT_EQ(v->Health, c.health_after);
        EXPECT_EQ(v->U.UPerson.ShieldEnergy, c.shield_after);
        const std::string i = std::to_string(v->SelfIndex);
        // Recoil goes with lost health: the two rows in which the shield holds keep 400 and have
        // none.
        EXPECT_EQ(called("recoil@" + i + " kind 1"), c.recoil);
        // The first row loses health and recoils but does not scream, so the scream depends on the
        // supershield and not on the loss.
        EXPECT_EQ(weapon_calls_text().find("scream") != std::string::npos, c.scream);
        if (c.supershield) {
            EXPECT_EQ(v->U.UPerson.ShieldGlowTimer, 4);
        }
    }
    // A supershielded death counts the overflow into the damage used up.
    Thing *v = person(2200, 2000);
    v->Flag |= PF_SUPERSHIELD;
    v->Health = 20;
    v->U.UPerson.ShieldEnergy = 10;
    // Comes to 70, the 20 health left plus the 50 of the hit. An unshielded death returns just the
    // health that was left, as the statistics test below shows with 30.
    EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, 50, 1, 0, 0, 0, HIT_UZI), 20 + 50 + 40 - 40);
    EXPECT_TRUE(v->Flag & PF_DESTROYED);
}

TEST_F(PeopleHit, ScreamsBySexAndTurn)
{
    Thing *v = person(2200, 2000);
    gameturn = 3;
    thing_hit_by_bullet(v->SelfIndex, 1, 1, 0, 0, 0, HIT_UZI);
    // The scream is picked by index plus turn, and the mask keeps it within eight entries: index 6
    // in turn 3 gives 9, and 9 & 7 is 1.
    const u32 k = (u32)(v->SelfIndex + 3);
    EXPECT_TRUE(called("scream " + std::to_string(sfx_man_shot[k & 7]) + "@" + std::to_string(v->SelfIndex)));
    // Marks the person as still recoiling, which silences the next hit although it lands like the
    // first.
    v->U.UPerson.SpecialTimer = 2;
    weapon_calls().clear();
    thing_hit_by_bullet(v->SelfIndex, 1, 1, 0, 0, 0, HIT_UZI);
    EXPECT_EQ(weapon_calls_text().find("scream"), std::string::npos) << "a recoiling person stays silent";
}

TEST_F(PeopleHit, DeathKindByHitKindAndKillStatistics)
{
    const struct {
        u16 kind;
        u16 how;
    } cases[] = {{HIT_UZI, 11}, {HIT_MINIGUN, 11}, {HIT_CRATER, 11}, {5, 11}, {HIT_RIFLE, 10}, {HIT_ROCKET, 10},
        {HIT_LASER_ELEC, 12}, {HIT_LASER_BEAM, 12}, {HIT_LASER, 12}, {HIT_STRAND, 12}};
    // Kills by group 4 count as the local player's. Of the two attackers only the first is in it,
    // so the "killed" entry must appear for one and not for the other.
    ingame.LocalPlayerGroup = 4;
    Thing *mine = armed(2000, 2000, 4);
    Thing *theirs = armed(2000, 2400, 6);
    for (const auto &c : cases) {
        for (Thing *a : {mine, theirs}) {
            // A kill uses up the victim, so each pair of hit kind and attacker gets a new one,
            // with 30 health against a damage of 50.
            Thing *v = armed(2200, 2000, 9);
            v->Health = 30;
            weapon_calls().clear();
            // The result is the health that was left, 30, and not the 50 of the hit.
            EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, 50, 1, 0, 0, a->SelfIndex, c.kind), 30);
            const std::string i = std::to_string(v->SelfIndex);
            EXPECT_TRUE(called("dead@" + i + " how " + std::to_string(c.how))) << c.kind << " " << weapon_calls_text();
            EXPECT_EQ(called("killed@" + i), a == mine);
            // A hit that kills goes straight to dying and starts no recoil.
            EXPECT_FALSE(called("recoil@" + i + " kind " + std::to_string(c.kind)));
        }
    }
    // Network games count agents killed by agents or their followers.
    in_network_game = 1;
    Thing *agent = armed(2000, 2000, 4);
    agent->Flag |= PF_PLAYER_AGENT;
    // Player and slot share this number, four slots to a player: 2 * 4 + 1 is 9, and 9 / 4 gives
    // back player 2, the one named in the log below.
    agent->U.UPerson.ComCur = 2 * 4 + 1;
    Thing *follower = armed(2000, 2100, 4);
    follower->Flag |= PF_PERSUADED;
    // The persuaded follower has no player number set here. The kill is credited through its
    // owner, the agent.
    follower->Owner = agent->SelfIndex;
    Thing *victim = armed(2400, 2000, 7);
    victim->Flag |= PF_PLAYER_AGENT;
    victim->Health = 5;
    weapon_calls().clear();
    thing_hit_by_bullet(victim->SelfIndex, 50, 1, 0, 0, follower->SelfIndex, HIT_UZI);
    EXPECT_TRUE(called("mp killed@" + std::to_string(victim->SelfIndex) + " by 2"));
    Thing *civilian = armed(2400, 2200, 7);
    civilian->Health = 5;
    weapon_calls().clear();
    thing_hit_by_bullet(civilian->SelfIndex, 50, 1, 0, 0, agent->SelfIndex, HIT_UZI);
    // The search for "killed" would find "mp killed" too, so neither statistic may count the
    // civilian, even though the attacker's group would count it outside a network game.
    EXPECT_EQ(weapon_calls_text().find("killed"), std::string::npos);
    in_network_game = 0;
}

TEST_F(PeopleHit, LyingBodies)
{
    struct Case {
        u16 kind;
        u8 anim;
        u8 anim_after;
        bool burns;
    };
    // Bullets keep the pose, a rocket changes 20 to 10, and a laser changes 20 to 12 with sample
    // 57. The last row shows that the same laser leaves a body in mode 11 as it is.
    const Case cases[] = {
        {HIT_UZI, 20, 20, false}, {HIT_ROCKET, 20, 10, false}, {HIT_LASER, 20, 12, true}, {HIT_LASER, 11, 11, false},
    };
    for (const Case &c : cases) {
        Thing *v = person(2200, 2000);
        v->State = DEAD;
        v->U.UPerson.AnimMode = c.anim;
        // Known starting values, so that a frame moved on by bullets and a SubState changed by a
        // new pose can be seen.
        v->Frame = 12;
        v->SubState = 3;
        weapon_calls().clear();
        // A body lets the shot go on and loses no health, whatever the kind.
        EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, 50, 1, 0, 0, 0, c.kind), 1);
        EXPECT_EQ(v->U.UPerson.AnimMode, c.anim_after) << c.kind;
        EXPECT_EQ(called("scream 57@" + std::to_string(v->SelfIndex)), c.burns);
        EXPECT_EQ(v->Health, 400);
        if (c.kind == HIT_UZI) {
            EXPECT_EQ(v->Frame, anim_frame_next(12)) << "bullets move the body one frame on";
        }
        if (c.anim_after != c.anim) {
            EXPECT_EQ(v->SubState, 26);
        }
    }
}

TEST_F(PeopleHit, DispatchByStruckThing)
{
    // A static, a building, a mine, a vehicle, another kind and indices outside the pools.
    s16 st = make_sthing(TT_STATIC, 0, 3000, 3000);
    sthings[st].U.UEffect.StaticHealth = 500;
    // The result is 100 although 40 comes off StaticHealth, so a caller cannot take it for the
    // damage done.
    EXPECT_EQ(thing_hit_by_bullet(st, 40, 1, 0, 0, 0, HIT_UZI), 100);
    EXPECT_EQ(sthings[st].U.UEffect.StaticHealth, 460);
    s16 spark = make_sthing(TT_SPARK, 0, 3000, 3000);
    EXPECT_EQ(thing_hit_by_bullet(spark, 40, 1, 0, 0, 0, HIT_UZI), 0);
    s16 rocket = make_thing(TT_ROCKET, 0, 3000, 3000);
    EXPECT_EQ(thing_hit_by_bullet(rocket, 40, 1, 0, 0, 0, HIT_UZI), 0);
    // The same rocket answers 0 without the flag and 1 with it: an immune thing lets the shot pass
    // instead of stopping it.
    things[rocket].Flag |= PF_IMMUNE;
    EXPECT_EQ(thing_hit_by_bullet(rocket, 40, 1, 0, 0, 0, HIT_UZI), 1);
    // 0 names no thing, and the other values lie outside the pools on either side, some just past
    // the end and some far off. Each must give 0 without a pool being indexed.
    for (s16 bad : {(s16)0, (s16)1000, (s16)32000, (s16)-1501, (s16)-32000})
        EXPECT_EQ(thing_hit_by_bullet(bad, 40, 1, 0, 0, 0, HIT_UZI), 0) << bad;
    // An attacker outside the pool counts as none: no interrupt, no statistics.
    Thing *v = armed(2200, 2000, 9);
    // The hit itself still counts, and 400 - 40 leaves 360. Only the parts that need an attacker
    // are left out.
    EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, 40, 1, 0, 0, 2000, HIT_UZI), 0);
    EXPECT_EQ(v->U.UPerson.Target2, 0);
    EXPECT_EQ(v->Health, 360);
    // A burning person lets everything through.
    v->State = PERSON_BURNING;
    EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, 40, 1, 0, 0, 0, HIT_UZI), 1);
}

// A passenger's hit goes to its vehicle; a vehicle index from level data
// outside the pool, or naming no vehicle, stops the shot with no effect.
TEST_F(PeopleHit, PassengerHitsGoToTheVehicle)
{
    s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 3000, 3000);
    things[car].Health = 300;
    things[car].U.UVehicle.MaxHealth = 300;
    Thing *v = person(3000, 3000);
    // The flag and the index are set by hand and the car's passenger chain is left alone, so the
    // hit is passed on from the person's own fields.
    v->Flag |= PF_IN_VEHICLE;
    v->U.UPerson.Vehicle = car;
    thing_hit_by_bullet(v->SelfIndex, 40, 1, 0, 0, 0, HIT_UZI);
    // Only the direction is checked, since what a vehicle makes of the damage is not this test's
    // concern.
    EXPECT_LT(things[car].Health, 300);
    EXPECT_EQ(v->Health, 400);
    things[car].State = 13;
    EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, 40, 1, 0, 0, 0, HIT_UZI), 1) << "a wreck lets it through";
    s16 other = make_thing(TT_ROCKET, 0, 3000, 3000);
    // The last value is a rocket's index, inside the pool but of the wrong type, so a range check
    // alone would not be enough. All of them stop the shot with 0, unlike the wreck's 1.
    for (s16 bad : {(s16)0, (s16)-4, (s16)1000, (s16)31000, other}) {
        v->U.UPerson.Vehicle = bad;
        EXPECT_EQ(thing_hit_by_bullet(v->SelfIndex, 40, 1, 0, 0, 0, HIT_UZI), 0) << bad;
        EXPECT_EQ(v->Health, 400);
    }
}

TEST_F(PeopleHit, InterruptRules)
{
    struct Case {
        const char *what;
        u32 flag;
        u32 flag2;
        s16 state;
        u32 weapons;
        s16 weapon_turn;
        bool agent;
        bool taken;
    };
    const u32 uzi = 1u << (WEP_UZI - 1);
    // The first row is the plain case in which the victim turns on its attacker. Each later row
    // changes one circumstance that must prevent it; the controlled person is also made a player
    // agent.
    const Case cases[] = {
        {"armed bystander", 0, 0, NONE_STATE, uzi, 0, false, true},
        {"controlled", PF_CONTROLLED, 0, NONE_STATE, uzi, 0, true, false},
        {"ignores enemies", 0, PF2_IGNORE_ENEMIES, NONE_STATE, uzi, 0, false, false},
        {"unarmed", 0, 0, NONE_STATE, 1u << (WEP_MEDIKIT - 1), 0, false, false},
        {"protecting while reloading", 0, 0, PROTECT_PERSON, uzi, 3, false, false},
        {"knocked out", 0, PF2_KNOCKED_OUT, NONE_STATE, uzi, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Thing *a = armed(2000, 2000, 2);
        Thing *v = armed(2300, 2000, 5);
        v->Flag |= c.flag;
        v->Flag2 |= c.flag2;
        v->State = c.state;
        v->U.UPerson.WeaponsCarried = c.weapons;
        v->U.UPerson.WeaponTurn = c.weapon_turn;
        // A path other than 0 gives the interrupt something to remove, which the remove_path entry
        // then proves.
        v->U.UPerson.PathIndex = 7;
        v->PTarget = 0;
        if (c.agent)
            v->Flag |= PF_PLAYER_AGENT;
        weapon_calls().clear();
        thing_hit_by_bullet(v->SelfIndex, 1, 1, 0, 0, a->SelfIndex, HIT_UZI);
        // Compares in both directions: the attacker must be taken as target in the first row and
        // must not be in the others.
        EXPECT_EQ(v->U.UPerson.Target2 == a->SelfIndex, c.taken);
        if (c.taken) {
            EXPECT_EQ(v->PTarget, (u32)a->SelfIndex);
            EXPECT_EQ(v->U.UPerson.ComTimer, -1);
            EXPECT_TRUE(called("check_weapon"));
            EXPECT_TRUE(called("remove_path@" + std::to_string(v->SelfIndex)));
            EXPECT_TRUE(v->Flag & PF_RETURN_POINT);
            // The place to return to is packed into VY, with x in the upper 16 bits and z in the
            // lower: here 2300 and 2000, where the victim stood.
            EXPECT_EQ(v->VY, (2300 << 16) | 2000);
        }
    }
    // A controlled person is interrupted only when insane, and only by a pool thing.
    {
        Thing *a = armed(2000, 2000, 2);
        Thing *v = armed(2300, 2000, 5);
        v->Flag |= PF_CONTROLLED;
        set_interrupt_target(v, a);
        EXPECT_EQ(v->U.UPerson.Target2, 0);
        v->Flag2 |= PF2_INSANE;
        // A Thing on the stack lies outside the pool. The insane flag is already set by now, so
        // the refusal can only come from the pool check.
        Thing outside{};
        set_interrupt_target(v, &outside);
        EXPECT_EQ(v->U.UPerson.Target2, 0);
        set_interrupt_target(v, a);
        EXPECT_EQ(v->U.UPerson.Target2, a->SelfIndex);
        EXPECT_FALSE(v->Flag & PF_RETURN_POINT) << "insane people do not come back";
    }
    // A strand never interrupts; a second hit by the same attacker changes nothing more.
    Thing *a = armed(2000, 2000, 2);
    Thing *v = armed(2300, 2000, 5);
    thing_hit_by_bullet(v->SelfIndex, 1, 1, 0, 0, a->SelfIndex, HIT_STRAND);
    EXPECT_EQ(v->U.UPerson.Target2, 0);
    Thing *old = armed(2500, 2000, 2);
    // The victim already has a target when it is hit. The interrupt must move it to
    // InterruptTarget, so that it can be taken up again later.
    v->PTarget = (u32)old->SelfIndex;
    thing_hit_by_bullet(v->SelfIndex, 1, 1, 0, 0, a->SelfIndex, HIT_UZI);
    EXPECT_EQ(v->InterruptTarget, old->SelfIndex);
    EXPECT_EQ(v->U.UPerson.Target2, a->SelfIndex);
    weapon_calls().clear();
    thing_hit_by_bullet(v->SelfIndex, 1, 1, 0, 0, a->SelfIndex, HIT_UZI);
    EXPECT_FALSE(called("check_weapon"));
    // A repeated interrupt would save the attacker, now the current target, over the old one, and
    // the original target would be lost.
    EXPECT_EQ(v->InterruptTarget, old->SelfIndex);
}

TEST_F(PeopleHit, RetaliationTurnsTheGroupKillOnSight)
{
    Thing *a = armed(2000, 2000, 2);
    Thing *v = armed(2300, 2000, 5);
    thing_hit_by_bullet(v->SelfIndex, 1, 1, 0, 0, a->SelfIndex, HIT_UZI);
    EXPECT_FALSE(groups_have_kill_on_sight(5, 2)) << "a stray shot";
    // Makes the shot deliberate: the same hit by the same attacker now counts as an attack,
    // because the victim is its target.
    a->PTarget = (u32)v->SelfIndex;
    thing_hit_by_bullet(v->SelfIndex, 1, 1, 0, 0, a->SelfIndex, HIT_UZI);
    EXPECT_TRUE(groups_have_kill_on_sight(5, 2));
    EXPECT_FALSE(groups_have_kill_on_sight(2, 5)) << "the attacker is no player agent";
    // A player agent that shoots at its target makes its own group hunt the victim's.
    Thing *agent = armed(2000, 2400, 3);
    agent->Flag |= PF_PLAYER_AGENT;
    Thing *guard = armed(2300, 2400, 8);
    guard->SubType = 9;
    agent->PTarget = (u32)guard->SelfIndex;
    thing_hit_by_bullet(guard->SelfIndex, 1, 1, 0, 0, agent->SelfIndex, HIT_UZI);
    EXPECT_TRUE(groups_have_kill_on_sight(3, 8));
    // For a player agent both directions are set, in contrast to the first pair, where the
    // attacker's own group stays as it was.
    EXPECT_TRUE(groups_have_kill_on_sight(8, 3));
}

// The attacked person is in group 3, so row 3 of war_flags names the groups that guard it. Tests
// fill that row, add guards and start the search.
class Guardians : public PeopleHit {
protected:
    Thing *attacked = nullptr;
    Thing *attacker = nullptr;

    void SetUp() override
    {
        PeopleHit::SetUp();
        attacked = armed(8000, 8000, 3);
        attacker = armed(8000, 9000, 20);
    }

    // A guard of a group at a distance east of the attacked person.
    Thing *guard(u8 group, s32 east)
    {
        Thing *g = armed(8000 + east, 8000, group);
        // Links the guard in at the head of its group's list, so the list runs from the newest to
        // the oldest. Guards made at growing distances are thus met farthest first, and choosing
        // the nearest needs a real comparison.
        g->SameGroupNext = same_type_head[STH_GROUPS_FIRST + group];
        same_type_head[STH_GROUPS_FIRST + group] = g->SelfIndex;
        return g;
    }

    // Counts the flag over the whole pool, so guards sent from any group are included, as are
    // those sent by an earlier call whose flag was not cleared.
    int sent() const
    {
        int n = 0;
        for_each_used_thing([&](s16 i) {
            n += (things[i].Flag & PF_ON_GUARD_DUTY) != 0;
            return true;
        });
        return n;
    }
};

TEST_F(Guardians, ElevenAtMostNearestFirst)
{
    // Guardian groups are searched in the order of the row: group 6 is used up before group 7 is
    // asked.
    war_flags[3].Guardians[0] = 6;
    war_flags[3].Guardians[1] = 7;
    for (int i = 0; i < 8; i++)
        guard(6, 100 + i * 10);
    for (int i = 0; i < 8; i++)
        guard(7, 300 + i * 10);
    EXPECT_EQ(find_and_alert_guardian(attacked, attacker), 1);
    // Eight guards come from group 6 and the remaining three from group 7. Sixteen were available,
    // so the limit and not a shortage ends the search.
    EXPECT_EQ(sent(), 11);
    EXPECT_TRUE(attacked->Flag & PF_GUARDIANS_ALERTED);
    for_each_used_thing([&](s16 i) {
        const Thing &g = things[i];
        if (g.Flag & PF_ON_GUARD_DUTY) {
            EXPECT_EQ(g.State, INIT_SAVE_VICTIM);
            // The guard is tied to both people: the attacked person becomes its owner, the
            // attacker its target and the thing it goes to.
            EXPECT_EQ(g.Owner, attacked->SelfIndex);
            EXPECT_EQ(g.GotoThingIndex, attacker->SelfIndex);
            EXPECT_EQ(g.PTarget, (u32)attacker->SelfIndex);
            EXPECT_EQ(g.U.UPerson.ComRange, 20);
            EXPECT_LT(g.X >> 8, 8000 + 300 + 3 * 10 + 1) << "the farthest of group 7 stay";
        }
        return true;
    });
}

TEST_F(Guardians, FarGuardEndsTheSearchAndTheVeryFarAreNotSent)
{
    war_flags[3].Guardians[0] = 6;
    Thing *near = guard(6, 1000);
    Thing *far = guard(6, 5000);
    Thing *farther = guard(6, 6000);
    Thing *too_far = guard(6, 16000);
    // The guards are tried by distance: 1000 is sent, 5000 is sent and ends the search, and so
    // 6000 is not reached.
    EXPECT_EQ(find_and_alert_guardian(attacked, attacker), 1);
    EXPECT_TRUE(near->Flag & PF_ON_GUARD_DUTY);
    EXPECT_TRUE(far->Flag & PF_ON_GUARD_DUTY) << "the one at 4096 or more still goes";
    EXPECT_FALSE(farther->Flag & PF_ON_GUARD_DUTY);
    EXPECT_FALSE(too_far->Flag & PF_ON_GUARD_DUTY);
    // Nobody below 16000: nothing is sent and the list runs out.
    far->Flag &= ~PF_ON_GUARD_DUTY;
    // Dead guards are not chosen, which leaves the one at 16000, and that is too far to be sent.
    near->State = far->State = farther->State = DEAD;
    EXPECT_EQ(find_and_alert_guardian(attacked, attacker), 0);
}

TEST_F(Guardians, RowByMaskedGroupAndUnavailableGuards)
{
    // The extra bit makes this 35, yet row 3 must still be found: the row is looked up without bit
    // 0x20.
    attacked->U.UPerson.EffectiveGroup = 3 | 0x20;
    war_flags[3].Guardians[0] = 6;
    Thing *busy = guard(6, 100);
    // A guard that already has an interrupt target counts as busy.
    busy->U.UPerson.Target2 = 5;
    Thing *off = guard(6, 110);
    off->Flag |= PF_GUARD_OFF;
    Thing *in_car = guard(6, 120);
    in_car->Flag |= PF_IN_VEHICLE;
    Thing *walking = guard(6, 130);
    walking->State = GOTO_POINT;
    // The attacked person is itself heading for this guard, who is walking to a point; in this
    // setting the guard is passed over.
    attacked->GotoThingIndex = walking->SelfIndex;
    Thing *waiting = guard(6, 140);
    waiting->State = WAIT;
    // The result is 0 although one guard was sent. It is 1 when the search ends early, at the
    // limit or at a far guard, and 0 when the lists run out.
    EXPECT_EQ(find_and_alert_guardian(attacked, attacker), 0);
    EXPECT_EQ(sent(), 1);
    EXPECT_TRUE(waiting->Flag & PF_ON_GUARD_DUTY);
}

// A guardian byte above 31 names no group list: it is skipped with a log line
// and the next guardian group is searched.
TEST_F(Guardians, ABadGuardianByteIsSkipped)
{
    // 32 is the first number past the last group, 31; 255 is the largest value the byte can hold.
    for (u8 bad : {(u8)32, (u8)200, (u8)255}) {
        SCOPED_TRACE((int)bad);
        for_each_used_thing([&](s16 i) {
            things[i].Flag &= ~PF_ON_GUARD_DUTY;
            return true;
        });
        war_flags[3].Guardians[0] = bad;
        war_flags[3].Guardians[1] = 6;
        // Empties group 6's list, so that the guard of the previous pass is no longer linked and
        // the new one must be found.
        same_type_head[STH_GROUPS_FIRST + 6] = 0;
        Thing *g = guard(6, 100);
        find_and_alert_guardian(attacked, attacker);
        EXPECT_TRUE(g->Flag & PF_ON_GUARD_DUTY);
        // The log may still hold lines from earlier passes, but each names its own byte, so an old
        // line cannot satisfy a later check.
        EXPECT_NE(log_text().find("KRVN: find_best_guardian: Guardian group " + std::to_string(bad) + " of person "
                      + std::to_string(attacked->SelfIndex) + " is no group\n"),
            std::string::npos);
    }
}

TEST_F(Guardians, ABrokenGroupListEndsTheWalk)
{
    war_flags[3].Guardians[0] = 6;
    Thing *g = guard(6, 100);
    // 1200 is outside the pool. The walk must notice this before following the link, and it then
    // returns nothing, not even the good guard it has already passed.
    g->SameGroupNext = 1200;
    s32 dist = 0;
    EXPECT_EQ(find_best_guardian(attacked, 6, &dist), nullptr);
    g->SameGroupNext = g->SelfIndex;  // a loop ends at the step limit
    // Unlike the bad index, a loop keeps the candidate: once the steps run out, the best guard
    // found so far is returned.
    EXPECT_EQ(find_best_guardian(attacked, 6, &dist), g);
}

} // namespace
