// Dying and death: death kinds, the fall and the body, dropped weapons,
// recoil, burning and the self-destruct; shields each turn, the supershield
// switch, thermal vision and persons struck by a car.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "bang.h"
#include "calendar.h"
#include "control.h"
#include "enginexpl.h"
#include "enginsprt.h"
#include "gameloop.h"
#include "lqmaths.h"
#include "menus.h"
#include "network.h"
#include "people_death.h"
#include "people_hit.h"
#include "vehicle.h"

namespace {

// The hook lambdas in SetUp capture nothing, so they write to this shared list instead of to the
// fixture. The list outlives a test; SetUp clears it, and tests that compare the log case by case
// clear it again inside their loops.
std::vector<std::string> &death_seen()
{
    static std::vector<std::string> seen;
    return seen;
}

// Adds looping animation frames, a fresh bang state and logging death hooks to the weapon world.
// Each logging hook appends one text entry, and tests compare the joined text, so an extra,
// missing or reordered call fails as surely as a wrong argument.
class PeopleDeath : public WeaponWorld {
protected:
    // Frames 10000 on make the people's animations (install_looping_frames).
    std::vector<Frame> frames = std::vector<Frame>(11300);

    void SetUp() override
    {
        WeaponWorld::SetUp();
        install_looping_frames(frames);
        bang_init();
        bang_set_detail_level(0);
        death_seen().clear();
        // Starting from the defaults drops hooks that a single test put in, such as
        // place_default_player; the assignments after this then replace the ones whose calls are
        // logged.
        death_hooks = death_hooks_default;
        death_hooks.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            death_seen().push_back("sample " + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        death_hooks.play_dist_speech = [](Thing *, u16 s, u16, u16, u16, s8, u8) -> s32 {
            death_seen().push_back("speech " + std::to_string(s));
            return 0;
        };
        death_hooks.play_dist_ssample = [](void *, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            death_seen().push_back("ssample " + std::to_string(s));
            return nullptr;
        };
        death_hooks.play_sample_using_heap = [](s16, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            death_seen().push_back("heap " + std::to_string(s));
            return nullptr;
        };
        // Stopping a sample is left out of the log, so the expected texts list only what is
        // started.
        death_hooks.stop_sample_using_heap = [](s16, s16) {};
        death_hooks.quick_crater = [](s32 x, s32 z, u32) {
            death_seen().push_back("crater " + std::to_string(x) + "," + std::to_string(z));
        };
        death_hooks.start_crashing = [](Thing *p) { death_seen().push_back("crash@" + std::to_string(p->SelfIndex)); };
        // typed() puts its people in group 3. With the entry cleared and five alive, one death
        // must show as Alive 4 and Dead 1.
        group_actions[3] = GroupAction{};
        group_actions[3].Alive = 5;
        // Brief 1 is open, and its mission status is cleared next, so that the car test can read a
        // kill count in mission_status[1] that starts from nothing.
        open_brief = 1;
        clear_mission_status(1);
        local_player_no = 0;
        ingame.LocalPlayerGroup = 0;
    }
    void TearDown() override
    {
        // The hook table is global and would otherwise carry the logging lambdas into tests of
        // other fixtures. The frame pointers are cleared as well, because the frames vector is
        // destroyed with the fixture.
        death_hooks = death_hooks_default;
        ::frame = ::frame_end = nullptr;
        WeaponWorld::TearDown();
    }
    // Joins the entries with a bar in the order of the calls, as in "sample 37@5|crater 19,19". An
    // empty text means that no logged hook was called.
    std::string seen() const
    {
        std::string s;
        for (const std::string &e : death_seen())
            s += (s.empty() ? "" : "|") + e;
        return s;
    }
    // The weapons argument replaces the whole carried mask, so the default of 0 leaves the person
    // unarmed whatever person() gave it. Weapon kind n is bit n - 1.
    Thing *typed(u8 type, s32 mx = 5000, s32 mz = 5000, u32 weapons = 0)
    {
        Thing *p = person(mx, mz);
        p->SubType = type;
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = 3;
        p->U.UPerson.WeaponsCarried = weapons;
        return p;
    }
    // Collects the matches before returning, so a caller can remove the things it loops over
    // without disturbing the walk over the pool.
    std::vector<const SimpleThing *> sthings_of(u8 type) const
    {
        std::vector<const SimpleThing *> out;
        for_each_used_sthing([&](s16 i) {
            if (sthings[i].Type == type)
                out.push_back(&sthings[i]);
            return true;
        });
        return out;
    }
    // Turns of person_dieing until the person lies dead (at most 100).
    int fall(Thing *p)
    {
        // A result of 0 means that the person was not DIEING to begin with, and 100 that the limit
        // ran out. Callers that expect a normal fall therefore bound the result on both sides.
        int t = 0;
        for (; t < 100 && p->State == DIEING; t++)
            person_dieing(p);
        return t;
    }
};

TEST_F(PeopleDeath, DeathKindsChooseTheFallAndTheCry)
{
    struct Case {
        u16 kind;
        u16 sample;
        bool hidden_after;
        u8 mode_after;
    };
    // Kind 11 starts in its own mode but ends in 20 once the body lies, while 10, 12 and 18 keep
    // theirs. Kind 12 has a different cry, 57 instead of 25, and is the one row whose body is
    // hidden afterwards.
    const Case cases[] = {{10, 25, false, 10}, {11, 25, false, 20}, {12, 57, true, 12}, {18, 25, false, 18}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        death_seen().clear();
        // The group entry is rebuilt for each row; without this the second row would start from
        // four alive and one dead, and the counts below would fail.
        group_actions[3] = GroupAction{};
        group_actions[3].Alive = 5;
        Thing *p = typed(4);
        // A nonzero mark, so that a reset can be told from a field left alone: kind 18 sets
        // FrameId back to 0, the other rows keep the 9.
        p->U.UPerson.FrameId = 9;
        set_person_dead(p, c.kind);
        EXPECT_EQ(p->State, DIEING);
        EXPECT_EQ(p->U.UPerson.AnimMode, c.kind);
        EXPECT_TRUE(p->Flag & PF_DESTROYED);
        EXPECT_EQ(p->U.UPerson.FrameId, c.kind == 18 ? 0 : 9);
        // Compares the whole log, so the cry must be the single logged effect of these deaths: no
        // speech, no crater.
        EXPECT_EQ(seen(), "sample " + std::to_string(c.sample) + "@" + std::to_string(p->SelfIndex));
        const int turns = fall(p);
        EXPECT_GT(turns, 0);
        EXPECT_LT(turns, 100);
        EXPECT_EQ(p->State, DEAD);
        EXPECT_EQ((p->Flag & PF_HIDDEN) != 0, c.hidden_after);
        EXPECT_EQ(p->U.UPerson.AnimMode, c.mode_after);
        EXPECT_EQ(p->U.UPerson.Timer2, 50);
        EXPECT_EQ(group_actions[3].Alive, 4);
        EXPECT_EQ(group_actions[3].Dead, 1);
        // A second death changes nothing.
        set_person_dead(p, 10);
        EXPECT_EQ(p->U.UPerson.AnimMode, c.mode_after);
    }
}

// Three uzi hits of 50 with no attacker on a fresh civilian: the first
// raises its shield instead of a recoil, the second the shield takes, the
// third kills.
TEST_F(PeopleDeath, ThreeHitsOnAFreshCivilian)
{
    // The hit code has a hook table of its own. Its sample hook is silenced here, so the samples
    // in the log come from the death hooks alone.
    people_hit_hooks = people_hit_hooks_default;
    people_hit_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
    Thing *p = new_sim_person(5000, AltHeight(0), 5000, 4);
    ASSERT_NE(p, nullptr);
    p->U.UPerson.WeaponsCarried |= 1u << (WEP_ALWAYS_HELD - 1);
    // The steps below are worked out from 100 health, so another starting value would make them
    // meaningless.
    ASSERT_EQ(p->Health, 100);
    struct Step {
        s32 result;
        s16 health;
        const char *samples;
    };
    const std::string self = std::to_string(p->SelfIndex);
    // The first hit takes 100 to 50 and plays the shield sample 30. The second leaves 50 and is
    // silent. The third returns 100, the 50 health left plus the 50 of the hit, and plays the
    // death cry 25.
    const Step steps[] = {{0, 50, "sample 30@"}, {0, 50, ""}, {100, 0, "sample 25@"}};
    for (const Step &st : steps) {
        death_seen().clear();
        EXPECT_EQ(thing_hit_by_bullet(p->SelfIndex, 50, 1, 0, 0, 0, HIT_UZI), st.result);
        EXPECT_EQ(p->Health, st.health);
        // The person's index is known only at run time, so it is appended here. An empty sample
        // text stands for a silent step and gets no index.
        EXPECT_EQ(seen(), st.samples[0] ? st.samples + self : "");
    }
    // The shield flag stays set on the dying person: the third hit killed through a raised shield,
    // not after it was dropped.
    EXPECT_TRUE(p->Flag & PF_SUPERSHIELD);
    EXPECT_EQ(p->U.UPerson.ShieldGlowTimer, 4);
    EXPECT_EQ(p->State, DIEING);
    EXPECT_EQ(p->U.UPerson.AnimMode, DEATH_SHOT_DOWN);
}

TEST_F(PeopleDeath, TheExplodingTypeGoesStraightToDead)
{
    // The person carries a weapon on purpose, so that the check for dropped items has something
    // that could have fallen.
    Thing *p = typed(7, 5000, 5000, 1u << 0);
    set_person_dead(p, 11);
    EXPECT_EQ(p->State, DEAD);
    EXPECT_TRUE(p->Flag & PF_HIDDEN);
    // The crater is placed in map elements of 256 units: 5000 / 256 is 19 in whole numbers, for x
    // and z alike.
    EXPECT_EQ(seen(), "sample 37@" + std::to_string(p->SelfIndex) + "|crater 19,19");
    EXPECT_EQ(sthings_of(TT_BANG).size(), 2u) << "bang 20: its sub-bangs 21 and 22";
    EXPECT_TRUE(sthings_of(TT_DROPPED_ITEM).empty()) << "it drops nothing";
    EXPECT_EQ(group_actions[3].Alive, 4);
    EXPECT_EQ(group_actions[3].Dead, 1);
}

TEST_F(PeopleDeath, AKnockedOutPersonShotDeadSkipsItsFall)
{
    Thing *p = typed(4);
    p->Flag2 |= PF2_KNOCKED_OUT;
    set_person_dead(p, 11);
    EXPECT_FALSE(p->Flag2 & PF2_KNOCKED_OUT);
    // The frame after the current one carries bit 1 of Unkn4, which marks the loop point here. The
    // person has been put at the end of its fall instead of the start, so there is a single frame
    // left to run.
    EXPECT_EQ(frames[anim_frame_next(p->Frame)].Unkn4 & 1, 1) << "on the last frame before the loop, " << p->Frame;
    // The division is in whole numbers: if fifties_per_gameturn were 3, 16 / 3 + 1 would give 6
    // turns.
    EXPECT_EQ(fall(p), 16 / fifties_per_gameturn + 1) << "dead when its first frame time runs out";
}

TEST_F(PeopleDeath, DroppedWeaponsLieAroundTheBody)
{
    // Bits 0, 1 and 22 are weapon kinds 1, 2 and 23. The last is expected in no dropped list,
    // although the first row carries it.
    const u32 uzi = 1u << 0, minigun = 1u << 1, always = 1u << 22;
    struct Case {
        u8 type;
        u32 carried;
        std::vector<u16> dropped;
    };
    const std::vector<Case> cases = {
        {4, uzi | minigun | always, {1, 2}},
        {2, uzi | minigun, {2}},  // church members keep kind 1
        {12, uzi, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // 20 * 256 + 128 is the middle of map element 20, so an item at most 128 units away on
        // either axis lies no farther than the element's edge.
        Thing *p = typed(c.type, 20 * 256 + 128, 20 * 256 + 128, c.carried);
        person_drops_weapons(p);
        std::vector<u16> kinds;
        for (const SimpleThing *s : sthings_of(TT_DROPPED_ITEM)) {
            // Inserting at the front reverses the order of the pool walk, so that the list can be
            // compared with the expected kinds in rising order.
            kinds.insert(kinds.begin(), s->U.UEffect.WeaponType);
            EXPECT_LE(std::abs((s->X >> 8) - (p->X >> 8)), 128);
            EXPECT_LE(std::abs((s->Z >> 8) - (p->Z >> 8)), 128);
            // The check counts items in the whole pool, so those of this row must be gone before
            // the next person drops its own.
            remove_sthing(s->SelfIndex);
        }
        EXPECT_EQ(kinds, c.dropped);
    }
}

// A weapon that finds no free spot in its 31 tries falls where the person
// lies, and the kinds after it are still dropped.
TEST_F(PeopleDeath, AWeaponWithNoSpotFallsOnTheBodyAndTheNextKindsFollow)
{
    // Marks the body's element, 20, and two more on each side as taken. That reaches well past the
    // 128 units an item may lie from the body, so no try can find a free spot.
    for (s32 x = 18; x <= 22; x++)
        for (s32 z = 18; z <= 22; z++)
            map_element(x, z)->Flags2 |= 0x01;
    Thing *p = typed(4, 20 * 256 + 128, 20 * 256 + 128, (1u << 0) | (1u << 1) | (1u << 2));
    person_drops_weapons(p);
    std::vector<u16> kinds;
    for (const SimpleThing *s : sthings_of(TT_DROPPED_ITEM)) {
        kinds.insert(kinds.begin(), s->U.UEffect.WeaponType);
        // Shifting down and up again clears the low eight bits: the item lands on the body's whole
        // map unit without its fraction.
        EXPECT_EQ(s->X, (p->X >> 8) << 8);
        EXPECT_EQ(s->Z, (p->Z >> 8) << 8);
    }
    EXPECT_EQ(kinds, (std::vector<u16>{1, 2, 3}));
}

TEST_F(PeopleDeath, RecoilLastsByHitKindAndAShieldGlowsInstead)
{
    struct Case {
        u16 kind;
        int turns;
    };
        // The people stand 300 apart, from z 4300 to 5200, so that the rows do not share one spot.
        s32 z = 4000;
    for (const Case &c : {Case{1, 3}, Case{7, 4}, Case{8, 7}, Case{6, 5}}) {
        SCOPED_TRACE(c.kind);
        Thing *p = typed(4, 5000, z += 300);
        // Mode 1 is the one to come back to: recoil replaces it with ANIM_RECOIL, and the check
        // after the loop wants it restored.
        p->U.UPerson.AnimMode = 1;
        init_recoil(p, 100, 0, 0, c.kind);
        EXPECT_TRUE(p->Flag & PF_RECOIL);
        EXPECT_EQ(p->U.UPerson.AnimMode, ANIM_RECOIL);
        // A full turn is 2048, so adding 1024 turns the shot's direction round to face its source.
        // The mask wraps the sum, and the shift by 8 leaves one of eight directions, 0 to 7.
        EXPECT_EQ(p->U.UPerson.Angle, ((arctan(100, 0) + 1024) & 2047) >> 8) << "facing the shot";
        int t = 0;
        // The limit of 20 turns makes a recoil that does not end fail the count below instead of
        // hanging the test.
        while (t < 20 && (p->Flag & PF_RECOIL)) {
            person_recoil(p);
            t++;
        }
        EXPECT_EQ(t, c.turns);
        EXPECT_EQ(p->U.UPerson.AnimMode, 1);
        EXPECT_EQ(p->U.UPerson.ComTimer, -1);
        EXPECT_GT(p->X >> 8, 5000) << "pushed away from the shot";
    }
    // Bit 22 and some shield energy are what this person has and the ones above lack. With them
    // init_recoil raises the supershield and plays sample 30 instead of starting a recoil.
    Thing *s = typed(4, 5000, 5000, 1u << 22);
    s->U.UPerson.ShieldEnergy = 30;
    death_seen().clear();
    init_recoil(s, 100, 0, 0, 1);
    EXPECT_FALSE(s->Flag & PF_RECOIL);
    EXPECT_TRUE(s->Flag & PF_SUPERSHIELD);
    EXPECT_EQ(seen(), "sample 30@" + std::to_string(s->SelfIndex));
}

TEST_F(PeopleDeath, BurningAgentsLast94TurnsCiviliansAboutFourTimesAsLong)
{
    auto burn = [](Thing *p) {
        p->State = PERSON_BURNING;
        // The timer starts above BURNING_TIME_MAX, yet the agent below burns for exactly that many
        // turns, so the test covers the upper limit too.
        p->U.UPerson.SpecialTimer = 200;
        p->U.UPerson.StartTimer2 = 4;
        int t = 0;
        for (; t < 2000 && p->State == PERSON_BURNING; t++) {
            person_burning(p);
            // No game loop runs here, so the turn counter is advanced by hand along with the
            // burning.
            gameturn++;
        }
        return t;
    };
    Thing *agent = typed(1);
    agent->Flag |= PF_PLAYER_AGENT;
    EXPECT_EQ(burn(agent), BURNING_TIME_MAX);
    EXPECT_EQ(agent->State, DIEING);
    EXPECT_EQ(agent->U.UPerson.AnimMode, DEATH_BURNT);
    // A fixed seed makes the civilian's burning time repeatable. The bounds of three to five times
    // the agent's time still leave room if the order of random draws changes.
    lqSeed = 777;
    Thing *civ = typed(4, 6000, 6000);
    const int t = burn(civ);
    EXPECT_GT(t, 3 * BURNING_TIME_MAX);
    EXPECT_LT(t, 5 * BURNING_TIME_MAX);
}

TEST_F(PeopleDeath, SelfDestructByChestLevelAndInANetworkGame)
{
    struct Case {
        u8 chest;
        bool network;
        size_t bangs;  // bang things made (a composite makes its sub-bangs)
        bool dies;
    };
    // Level 0 does nothing. Level 1 kills with the bomb but makes no bang, and levels 2 and 3 add
    // a bang of two things. In a network game level 2 no longer works, while level 3 does.
    const Case cases[] = {
        {0, false, 0, false}, {1, false, 0, true}, {2, false, 2, true}, {3, false, 2, true},
        {2, true, 0, false},  {3, true, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.chest) + (c.network ? " network" : ""));
        // The checks below count bangs and bombs in the whole pool, so the remains of the previous
        // row have to go first.
        bang_init();
        for (const SimpleThing *s : sthings_of(TT_BANG))
            remove_sthing(s->SelfIndex);
        for (const SimpleThing *s : sthings_of(TT_NUCLEAR_BOMB))
            remove_sthing(s->SelfIndex);
        in_network_game = c.network;
        Thing *p = typed(1);
        set_person_mod_chest_level(p, c.chest);
        person_self_destruct(p);
        EXPECT_EQ(sthings_of(TT_BANG).size(), c.bangs);
        for (const SimpleThing *b : sthings_of(TT_BANG)) {
            EXPECT_EQ(b->X >> 8, p->X >> 8) << "the bang stands at the agent";
            EXPECT_EQ(b->Z >> 8, p->Z >> 8);
            // Heights carry eight fraction bits like x and z; in whole units the bang stands 10
            // above the agent.
            EXPECT_EQ(thing_fine_y(b).raw() >> 8, (thing_fine_y(p).raw() >> 8) + 10);
        }
        for (const SimpleThing *b : sthings_of(TT_NUCLEAR_BOMB)) {
            EXPECT_EQ(b->X >> 8, p->X >> 8) << "the bomb at the same point";
            EXPECT_EQ(b->Z >> 8, p->Z >> 8);
        }
        // The position loops above pass without checking anything when there is no bang or bomb,
        // so the counts are what prove that they exist.
        EXPECT_EQ(sthings_of(TT_NUCLEAR_BOMB).size(), c.dies ? 1u : 0u);
        EXPECT_EQ((p->Flag & PF_DESTROYED) != 0, c.dies);
        if (c.dies) {
            EXPECT_EQ(p->U.UPerson.AnimMode, DEATH_BURNT);
        }
    }
    in_network_game = 0;
}

// A cyborg blowing itself up in a car destroys the car, as a killing shot
// does: the wreck names it as its destroyer, whom the wreck's blast and its
// passengers' deaths are credited to.
TEST_F(PeopleDeath, SelfDestructInACarNamesThePersonAsTheCarsDestroyer)
{
    // Puts the real function back in place of the logging hook, because this test needs the car to
    // change state.
    death_hooks.start_crashing = start_crashing;
    const s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 6000, 6000);
    Thing *p_car = &things[car];
    p_car->SelfIndex = car;
    p_car->Health = 1000;
    Thing *rider = typed(1);
    Thing *mate = typed(1, 5100, 5000);
    // Two people are aboard, so that the rider's leaving can be checked on the passenger chain:
    // afterwards its head must be the mate, not the person who blew up.
    person_clear_route_and_teleport_to_vehicle(p_car, mate);
    person_clear_route_and_teleport_to_vehicle(p_car, rider);
    set_person_mod_chest_level(rider, 3);
    person_self_destruct(rider);
    EXPECT_EQ(p_car->State, VehSt_CRASHING);
    EXPECT_EQ(vehicle_destroyer(p_car), rider->SelfIndex);
    EXPECT_TRUE(rider->Flag & PF_DESTROYED);
    EXPECT_FALSE(rider->Flag & PF_IN_VEHICLE);
    EXPECT_EQ(p_car->U.UVehicle.PassengerHead, mate->SelfIndex) << "the other passenger rides the wreck";
}

// In a network game with respawning, a player's controlled agent that lies
// dead brings that player new agents, unless the player has left the game
// (timed out: out of the players' mask, its tables as they were).
TEST_F(PeopleDeath, ARespawnIsOnlyForAPlayerStillInTheGame)
{
    struct Row {
        u8 mask;
        const char *placed;
    };
    // Bit n of the mask stands for player n. 0x3 has players 0 and 1 in the game; 0x1 leaves out
    // player 1, to whom the dead agent belongs, and nothing may be placed.
    const Row rows[] = {{0x3, "place 1"}, {0x1, ""}};
    const u8 saved_mask = ingame.PlayersMask, saved_flags = net_game_play_flags;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mask);
        death_seen().clear();
        death_hooks.place_default_player = [](u8 plyr, TqBool) -> s32 {
            death_seen().push_back("place " + std::to_string(plyr));
            return 1;
        };
        in_network_game = 1;
        net_game_play_flags = NET_PLAY_RESPAWN;
        ingame.PlayersMask = r.mask;
        Thing *p = typed(1);
        // Player 1's tables name this person both as an agent and as the controlled thing, and the
        // flags and the DEAD state are set by hand, so person_dead can be called without a fall.
        players[1].Agents[0] = (u32)p->SelfIndex;
        players[1].ControlledThing[0] = (u32)p->SelfIndex;
        p->Flag |= PF_CONTROLLED | PF_DESTROYED;
        p->State = DEAD;
        person_dead(p);
        EXPECT_EQ(seen(), r.placed);
        // Holds in both rows: control of the body is given up whether or not new agents come.
        EXPECT_FALSE(p->Flag & PF_CONTROLLED);
        players[1].Agents[0] = 0;
        players[1].ControlledThing[0] = 0;
    }
    in_network_game = 0;
    ingame.PlayersMask = saved_mask;
    net_game_play_flags = saved_flags;
}

TEST_F(PeopleDeath, ShieldRefillDrainAndRegeneration)
{
    Thing *p = typed(4);
    const s16 max = peep_type_stats[4].MaxShield;
    ASSERT_EQ(max, 100) << "the built-in civilian";
    struct Case {
        u32 flags;
        s16 shield, energy;
        s16 shield_after, energy_after;
        u32 flags_after;
    };
    // Four shield points cost one energy. With the switch on, 16 goes first: row two empties the
    // shield and pays 100 / 4, row three goes from 90 to 74 and pays 26 / 4 = 6. Only an emptied
    // shield loses PF_SUPERSHIELD. With the switch off nothing is bought, so 10 ends at -6.
    // Without either flag the shield regenerates: 97 stops at 100, and -400 gains 108.
    const Case cases[] = {
        // 16 drained empties the shield; 100 needed, 20 energy gives 80.
        {PF_SUPERSHIELD_ON | PF_SUPERSHIELD, 16, 20, 80, 0, 0},
        {PF_SUPERSHIELD_ON | PF_SUPERSHIELD, 16, 1000, max, (s16)(1000 - max / 4), PF_SUPERSHIELD_ON},
        {PF_SUPERSHIELD_ON | PF_SUPERSHIELD, (s16)(max - 10), 1000, max, 1000 - 26 / 4, PF_SUPERSHIELD_ON | PF_SUPERSHIELD},
        {PF_SUPERSHIELD, 10, 0, -6, 0, 0},
        {0, (s16)(max - 3), 0, max, 0, 0},
        {0, -400, 0, -292, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shield);
        // Replaces just the two shield bits, since one person serves all rows and its other flags
        // must stay as they are.
        p->Flag = (p->Flag & ~(PF_SUPERSHIELD_ON | PF_SUPERSHIELD)) | c.flags;
        p->U.UPerson.ShieldEnergy = c.shield;
        p->U.UPerson.WeaponEnergy = c.energy;
        process_shield(p);
        EXPECT_EQ(p->U.UPerson.ShieldEnergy, c.shield_after);
        EXPECT_EQ(p->U.UPerson.WeaponEnergy, c.energy_after);
        EXPECT_EQ(p->Flag & (PF_SUPERSHIELD_ON | PF_SUPERSHIELD), c.flags_after);
    }
}

TEST_F(PeopleDeath, GlowToggleAndThermal)
{
    Thing *p = typed(1);
    EXPECT_EQ(person_shield_glow_brightness(p), 0);
    person_supershield_toggle(p);
    EXPECT_TRUE(person_has_supershield_active(p->SelfIndex));
    // The raised shield alone gives 16; a running ShieldGlowTimer lifts that to 32, as after a
    // hit.
    EXPECT_EQ(person_shield_glow_brightness(p), 16);
    p->U.UPerson.ShieldGlowTimer = 3;
    EXPECT_EQ(person_shield_glow_brightness(p), 32);
    EXPECT_TRUE(person_can_toggle_supershield(p->SelfIndex)) << "it may always be switched off";
    person_supershield_toggle(p);
    EXPECT_EQ(p->Flag & (PF_SUPERSHIELD_ON | PF_SUPERSHIELD), 0u);
    p->Flag |= PF_DESTROYED;
    EXPECT_FALSE(person_can_toggle_supershield(p->SelfIndex));
    EXPECT_FALSE(person_has_supershield_active(0));
    // The limit is strict: 101 is enough to start with and 100 is not.
    p->U.UPerson.WeaponEnergy = 101;
    EXPECT_TRUE(person_can_sustain_thermal(p));
    p->U.UPerson.WeaponEnergy = 100;
    EXPECT_FALSE(person_can_sustain_thermal(p));
    // The two updates take 6 between them, from 4 to -2. The second reports failure but its cost
    // is still taken, so the energy can end below zero.
    p->U.UPerson.WeaponEnergy = 4;
    EXPECT_TRUE(person_update_thermal(p));
    EXPECT_FALSE(person_update_thermal(p));
    EXPECT_EQ(p->U.UPerson.WeaponEnergy, -2);
}

TEST_F(PeopleDeath, ACarKnocksCiviliansOutAndRunsAgentsDown)
{
    const s16 car = make_thing(TT_VEHICLE, 1, 5000, 4800);
    things[car].VX = 0;
    things[car].VZ = 64;
    Thing *driver = typed(1, 5000, 4800);
    // Group 0 is the local player's group, set in SetUp. That makes the death further down count
    // in mission_status[1].
    driver->U.UPerson.EffectiveGroup = 0;
    // The driver is linked in as first passenger directly, without boarding, which is enough for
    // the car to have someone to credit.
    things[car].U.UVehicle.PassengerHead = driver->SelfIndex;

    Thing *civ = typed(4, 5000, 5000);
    civ->U.UPerson.ShieldEnergy = 30;
    // Kept for the check on OldAnimMode: the strike passes through recoil and then the knockout,
    // and the mode from before both must survive.
    const u8 mode_before = civ->U.UPerson.AnimMode;
    ASM_person_hit_by_car(civ, &things[car]);
    EXPECT_TRUE(civ->Flag2 & PF2_KNOCKED_OUT);
    EXPECT_EQ(civ->Health, 400);
    // Struck into recoil, then knocked out: lying down; the mode before the
    // strike is the one to return to (recoil's is never saved).
    EXPECT_TRUE(civ->Flag & PF_SLEEPING);
    EXPECT_EQ(civ->U.UPerson.AnimMode, 11);
    EXPECT_EQ(civ->U.UPerson.OldAnimMode, mode_before);
    EXPECT_EQ(civ->U.UPerson.SpecialTimer, 0);
    EXPECT_EQ(civ->U.UPerson.BumpCount, KNOCKED_OUT_TURNS);

    // Unlike the first civilian this one carries bit 22, so the strike raises its shield and it is
    // not knocked out.
    Thing *shielded = typed(4, 5200, 5000, 1u << 22);
    shielded->U.UPerson.ShieldEnergy = 100;
    ASM_person_hit_by_car(shielded, &things[car]);
    EXPECT_TRUE(shielded->Flag & PF_SUPERSHIELD);
    EXPECT_FALSE(shielded->Flag2 & PF2_KNOCKED_OUT);

    Thing *agent = typed(9, 5400, 5000);
    make_agent(agent, 1, 0);
    // The car takes 200 from an agent, as the next one shows by going from 400 to 200, so 150 is
    // not enough to live.
    agent->Health = 150;
    ASM_person_hit_by_car(agent, &things[car]);
    EXPECT_EQ(agent->State, DIEING);
    EXPECT_EQ(agent->U.UPerson.AnimMode, DEATH_BLOWN_UP);
    EXPECT_EQ(mission_status[1].C.EnemiesKilled, 1) << "the driver is credited";

    Thing *tough = typed(9, 5600, 5000);
    make_agent(tough, 1, 1);
    tough->Health = 400;
    ASM_person_hit_by_car(tough, &things[car]);
    EXPECT_EQ(tough->Health, 200);
    EXPECT_NE(tough->State, DIEING);
}

} // namespace
