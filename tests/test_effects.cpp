// Sparks, drifting smoke and gas, smoke generators, splashes; the nuclear
// bomb's blast and mushroom, the canister, napalm, the flamer and its flames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effect_world_fixture.h"

#include "bang.h"
#include "calendar.h"
#include "enginbckt.h"
#include "game.h"
#include "lqmaths.h"
#include "menus.h"
#include "people.h"
#include "search.h"
#include "statics.h"

namespace {

class Effects : public EffectWorld {};

// A spark ends on the turn it starts with Timer1 0 or below the ground;
// otherwise it falls by 32 a turn and keeps its last map point.
TEST_F(Effects, SparkTimerAndGround)
{
    struct Case {
        s16 timer;
        s16 alt;   // ground of its cell
        bool gone;
    };
    const Case cases[] = {{0, 0, true}, {5, 40, true}, {5, 0, false}, {20, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timer * 100 + c.alt);
        for (s32 dx = 0; dx <= 1; dx++)
            for (s32 dz = 0; dz <= 1; dz++)
                map_element(20 + dx, 20 + dz)->Alt = c.alt;
        SimpleThing *p = &sthings[make_sthing(TT_SPARK, 0, 20 * 256 + 128, 20 * 256 + 128, 20)];
        p->Timer1 = c.timer;
        p->U.UEffect.VX = 300, p->U.UEffect.VY = 100, p->U.UEffect.VZ = -200;
        const s32 x0 = p->X, y0 = thing_fine_y(p).raw(), z0 = p->Z;
        process_spark(p);
        EXPECT_EQ(!sthing_in_use(p), c.gone);
        if (!c.gone) {
            EXPECT_EQ(p->X, x0 + 300);
            EXPECT_EQ(thing_fine_y(p).raw(), y0 + 100) << "the move uses the old fall";
            EXPECT_EQ(p->Z, z0 - 200);
            EXPECT_EQ(p->U.UEffect.VY, 100 - SPARK_GRAVITY);
            EXPECT_EQ(p->U.UEffect.AX, x0 >> 8);
            EXPECT_EQ(p->U.UEffect.AY, y0 >> 8);
            delete_snode(p);
            remove_sthing(p->SelfIndex);
        }
    }
    // A spark made with Timer1 20 high above flat ground lives 21 turns.
    SimpleThing *p = &sthings[make_sthing(TT_SPARK, 0, 5000, 5000, 1 << 22)];
    p->Timer1 = 20;
    int turns = 0;
    while (sthing_in_use(p) && turns < 100) {
        process_spark(p);
        turns++;
    }
    EXPECT_EQ(turns, 21);
}

// A puff blown into a wall stops there, keeps growing and lives at most five
// more turns; off the map it ends.
TEST_F(Effects, PuffStoppedByAWall)
{
    wall_cell(31, 20);
    SimpleThing *p = puff(30 * 256 + 250, 20 * 256 + 128, SubTT_SEFF_BURNING_SMOKE, 18, 64);
    seff_set_growth(p, 3);
    p->U.UEffect.VX = 640; // ten map units a turn
    process_drift_smoke(p, p->SelfIndex);
    EXPECT_TRUE(p->Flag & TF_EFFECT_STOPPED);
    EXPECT_EQ(p->X >> 8, 30 * 256 + 250) << "a stopped puff stays";
    EXPECT_EQ(p->Timer1, SMOKE_STOPPED_LIFE - 1);
    EXPECT_EQ(p->Scale, 259);
    int more = 0;
    while (sthing_in_use(p) && more < 50) {
        process_drift_smoke(p, p->SelfIndex);
        more++;
    }
    EXPECT_LE(more, SMOKE_STOPPED_LIFE);

    SimpleThing *q = puff(10, 5000, SubTT_SEFF_GAS, 18);
    q->U.UEffect.VX = -2000;
    process_drift_smoke(q, q->SelfIndex);
    EXPECT_FALSE(sthing_in_use(q)) << "a puff leaving the map ends";
}

// Gas acts every fourth turn while large: it spares its owner, the owner's
// group, chest level 3 and more; an owner that is no person spares nobody.
// A person laying razor wire has the wire finished before the gas acts.
TEST_F(Effects, GasSparesItsOwnerAndStrongChests)
{
    Thing *owner = person(40 * 256, 40 * 256);
    owner->U.UPerson.Group = 3;
    Thing *friend_ = person(40 * 256 + 30, 40 * 256);
    friend_->U.UPerson.Group = 3;
    friend_->U.UPerson.EffectiveGroup = 9;
    Thing *chest3 = person(40 * 256, 40 * 256 + 30);
    chest3->U.UPerson.UMod = 3 << 6;
    Thing *chest2 = person(40 * 256 - 30, 40 * 256);
    chest2->U.UPerson.UMod = 2 << 6;
    Thing *wirer = person(40 * 256, 40 * 256 - 30);
    wirer->Flag2 |= PF2_LAYING_RAZOR_WIRE;
    // Group 0 is what an empty slot reads as: an owner that is no person
    // must not spare it.
    chest3->U.UPerson.Group = chest2->U.UPerson.Group = wirer->U.UPerson.Group = 0;
    s16 stat = make_sthing(TT_STATIC, 0, 40 * 256 + 20, 40 * 256 + 20);
    struct Case {
        s16 owner;
        u32 gas;
        std::vector<std::string> want;
    };
    const std::string c2 = std::to_string(chest2->SelfIndex), w = std::to_string(wirer->SelfIndex);
    const std::string o = std::to_string(owner->SelfIndex), f = std::to_string(friend_->SelfIndex);
    const Case cases[] = {
        {owner->SelfIndex, TF_GAS_INSANITY, {"insane@" + c2, "wire@" + w, "insane@" + w}},
        {owner->SelfIndex, TF_GAS_SLEEP, {"sleep@" + c2, "wire@" + w, "sleep@" + w}},
        // Not a person in 1..999: a static, nothing, a stale slot.
        {stat, TF_GAS_INSANITY, {"insane@" + o, "insane@" + f, "insane@" + c2, "wire@" + w, "insane@" + w}},
        {0, TF_GAS_SLEEP, {"sleep@" + o, "sleep@" + f, "sleep@" + c2, "wire@" + w, "sleep@" + w}},
        {998, TF_GAS_SLEEP, {"sleep@" + o, "sleep@" + f, "sleep@" + c2, "wire@" + w, "sleep@" + w}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.owner);
        wirer->Flag2 |= PF2_LAYING_RAZOR_WIRE;
        weapon_calls().clear();
        gameturn = 3; // becomes 4 while the puff acts
        SimpleThing *p = puff(40 * 256, 40 * 256, SubTT_SEFF_GAS, 10);
        p->Flag |= c.gas;
        p->Scale = 200;
        p->U.UEffect.Owner = c.owner;
        gameturn = 4;
        process_drift_smoke(p, p->SelfIndex);
        std::vector<std::string> got = weapon_calls();
        std::vector<std::string> want = c.want;
        // The order between victims is the cells' order; the wire comes first for its person.
        auto wire_at = std::find(got.begin(), got.end(), "wire@" + w);
        ASSERT_NE(wire_at, got.end());
        EXPECT_EQ(*(wire_at + 1), want.back());
        // The hit search may name a person twice; each is affected alike.
        std::sort(got.begin(), got.end());
        got.erase(std::unique(got.begin(), got.end()), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // Small or off-period gas does nothing.
        weapon_calls().clear();
        p->Scale = 50;
        process_drift_smoke(p, p->SelfIndex);
        gameturn = 5;
        p->Scale = 200;
        process_drift_smoke(p, p->SelfIndex);
        EXPECT_TRUE(weapon_calls().empty()) << weapon_calls_text();
        delete_snode(p);
        remove_sthing(p->SelfIndex);
    }
}

// One puff's gas examines each person the hit search reaches once, in the
// order the search for n = 0, 1, 2, ... first names them, sets flammable
// statics alight as that search does, and draws no number.
TEST_F(Effects, GasExaminesEachVictimOnceInSearchOrder)
{
    Thing *owner = person(40 * 256, 40 * 256);
    owner->U.UPerson.Group = 3;
    for (int i = 0; i < 36; i++) {
        Thing *p = person(40 * 256 - 120 + (i % 6) * 40, 40 * 256 - 120 + (i / 6) * 40);
        TngUPerson &u = p->U.UPerson;
        u.Group = u.EffectiveGroup = (u8)(4 + i % 2);
        switch (i % 7) {
        case 0: u.EffectiveGroup = 99; break; // the search passes it over
        case 1: u.Group = 3; break;           // the owner's group
        case 2: u.UMod = 3 << 6; break;
        case 3: p->State = DEAD; break;
        case 4: p->Flag2 |= PF2_LAYING_RAZOR_WIRE; break;
        case 5: set_thing_fine_y(p, FineHeight(25 << 8)); break;        // just above the search's reach
        default: break;
        }
    }
    s16 fuel = make_sthing(TT_STATIC, 0, 40 * 256 + 10, 40 * 256 - 50);
    sthings[fuel].StartFrame = FRAME_STATIC_FLAMMABLE_FIRST;
    make_sthing(TT_STATIC, 0, 40 * 256 - 50, 40 * 256 + 10);
    const s32 x = 40 * 256 << 8, z = 40 * 256 << 8;
    // What the repeated search names, first sightings kept.
    std::vector<std::string> want;
    std::vector<s16> seen;
    for (s32 n = 0; n < 1000; n++) {
        s16 h = check_for_radius_hit_person(x, FineHeight(0), z, 200, nullptr, false, n);
        if (h == 0)
            break;
        if (h < 0 || std::find(seen.begin(), seen.end(), h) != seen.end())
            continue;
        seen.push_back(h);
        Thing *v = &things[h];
        if (v == owner || ((v->U.UPerson.UMod >> 6) & 7) >= 3 || v->U.UPerson.Group == 3)
            continue;
        if (v->Flag2 & PF2_LAYING_RAZOR_WIRE)
            want.push_back("wire@" + std::to_string(h));
        want.push_back("insane@" + std::to_string(h));
    }
    // Set alight, a flammable static is destroyed or gone: lay a new one.
    auto burnt = [](s16 i) { return sthings[i].Type != TT_STATIC || (sthings[i].Flag & TngF_Destroyed) != 0; };
    ASSERT_TRUE(burnt(fuel));
    ASSERT_GE(want.size(), 15u);
    fuel = make_sthing(TT_STATIC, 0, 40 * 256 + 10, 40 * 256 - 50);
    sthings[fuel].StartFrame = FRAME_STATIC_FLAMMABLE_FIRST;

    weapon_calls().clear();
    gameturn = 4;
    SimpleThing *p = puff(40 * 256, 40 * 256, SubTT_SEFF_GAS, 10);
    p->Flag |= TF_GAS_INSANITY;
    p->Scale = 200;
    p->U.UEffect.Owner = owner->SelfIndex;
    const u32 seed = lqSeed;
    process_drift_smoke(p, p->SelfIndex);
    EXPECT_EQ(weapon_calls(), want);
    EXPECT_EQ(lqSeed, seed);
    EXPECT_TRUE(burnt(fuel)) << "the gas's search sets the static alight";
}

// A generator of period P puffs on the first turn that starts with its timer
// below 0 and then every P + 2 to 2P + 1 turns, each puff swirling smoke.
TEST_F(Effects, SmokeGeneratorTiming)
{
    for (s16 period : {1, 5, 20}) {
        SCOPED_TRACE(period);
        SimpleThing *g = &sthings[make_sthing(TT_SMOKE_GENERTR, 0, 6000, 6000)];
        g->U.UEffect.AZ = period;
        g->Timer1 = 3;
        std::vector<int> puff_turns;
        for (int t = 0; t < 400; t++) {
            const int before = count_sthings(TT_SCALE_EFFECT, SubTT_SEFF_SWIRL_SMOKE);
            process_smoke_generator(g);
            if (count_sthings(TT_SCALE_EFFECT, SubTT_SEFF_SWIRL_SMOKE) > before)
                puff_turns.push_back(t);
            gameturn++;
        }
        ASSERT_GE(puff_turns.size(), 5u);
        EXPECT_EQ(puff_turns[0], 4);
        int lo = 1000, hi = 0;
        for (size_t i = 1; i < puff_turns.size(); i++) {
            lo = std::min(lo, puff_turns[i] - puff_turns[i - 1]);
            hi = std::max(hi, puff_turns[i] - puff_turns[i - 1]);
        }
        EXPECT_GE(lo, period + 2);
        EXPECT_LE(hi, 2 * period + 1);
        if (period == 20) {
            EXPECT_GT(hi, lo) << "the interval varies";
        }
        init_things();
    }
    // A generator made since level start with period 0 does not divide by 0.
    SimpleThing *g = &sthings[make_sthing(TT_SMOKE_GENERTR, 0, 6000, 6000)];
    g->U.UEffect.AZ = 0;
    g->Timer1 = -1;
    process_smoke_generator(g);
    EXPECT_EQ(g->Timer1, 1);
}

// A splash of Timer1 8 throws children on the turns its timer becomes 7, 5,
// 3 and 1, as long as its animation has not ended; children throw none.
TEST_F(Effects, SplashChildren)
{
    struct Case {
        int frames_to_end;  // the animation's last frame lies this many steps on
        int children;
    };
    const Case cases[] = {{20, 4}, {3, 2}, {5, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frames_to_end);
        init_things();
        for (Frame &f : frames)
            f.Unkn4 = 0;
        frames[SPLASH_FRAME + c.frames_to_end].Unkn4 = 1;
        SimpleThing *p = create_scale_effect(50 * 256, AltHeight(0), 50 * 256, SPLASH_FRAME, 8);
        p->SubType = SubTT_SEFF_SPLASH_WATER;
        const s16 self = p->SelfIndex;
        int turns = 0;
        while (sthings[self].Type == TT_SCALE_EFFECT && turns < 30) {
            process_splash(&sthings[self]);
            turns++;
        }
        EXPECT_EQ(turns, std::min(c.frames_to_end, 20));
        EXPECT_EQ(count_sthings(TT_SCALE_EFFECT, SubTT_SEFF_SPLASH_WATER), c.children);
        for_each_used_sthing([&](s16 i) {
            EXPECT_EQ(sthings[i].Timer1, 0);
            EXPECT_GE(sthings[i].Scale, SPLASH_CHILD_SCALE_MIN);
            EXPECT_LT(sthings[i].Scale, SPLASH_CHILD_SCALE_MIN + 128);
            EXPECT_LE(std::abs((sthings[i].X >> 8) - 50 * 256), 128);
            return true;
        });
    }
}

// --- The nuclear bomb

class Bombs : public EffectWorld {
protected:
    SimpleThing *bomb(s16 timer, u32 clear_flags, s16 owner = 0)
    {
        SimpleThing *p = init_nuclear_bomb(60 * 256, AltHeight(0), 60 * 256);
        EXPECT_NE(p, nullptr);
        p->Timer1 = timer;
        p->Radius = (clear_flags & NUCB_FLASH) ? 0 : p->Radius;
        p->Flag &= ~clear_flags;
        p->U.UEffect.Owner = owner;
        return p;
    }

    // Turns until the bomb is gone, with the turn of the blast.
    int run_bomb(SimpleThing *p, int *blast_turn, int *mushrooms)
    {
        const s16 self = p->SelfIndex;
        int turns = 0;
        *blast_turn = 0;
        *mushrooms = 0;
        while (sthings[self].Type == TT_NUCLEAR_BOMB && turns < 60) {
            const size_t before = weapon_calls().size();
            const int m0 = count_sthings(TT_SCALE_EFFECT, SubTT_SEFF_MUSHROOM);
            process_nuclear_bomb(&sthings[self], self);
            turns++;
            gameturn++;
            for (size_t i = before; i < weapon_calls().size(); i++)
                if (weapon_calls()[i].rfind("shockwave", 0) == 0)
                    *blast_turn = turns;
            *mushrooms += count_sthings(TT_SCALE_EFFECT, SubTT_SEFF_MUSHROOM) - m0;
        }
        return turns;
    }
};

// The mine's bomb blasts on its first turn with strength 5000 and 103 burning
// puffs, no flash and no mushroom; the air strike's on its seventh; a
// full-size bomb raises 72 mushroom puffs over turns 21 to 29.
TEST_F(Bombs, BlastTurnsAndStrengths)
{
    struct Case {
        s16 timer;
        u32 clear;
        int blast_turn, turns, mushrooms;
        const char *shock;
    };
    const Case cases[] = {
        {20, NUCB_FULL_SIZE | NUCB_FLASH, 1, 10, 0, "shockwave r1024 s5000"},
        {14, NUCB_FULL_SIZE, 7, 16, 0, "shockwave r1024 s5000"},
        {0, 0, 21, 30, 72, "shockwave r1024 s10000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timer);
        init_things();
        weapon_calls().clear();
        int blast = 0, mushrooms = 0;
        SimpleThing *p = bomb(c.timer, c.clear);
        EXPECT_EQ(run_bomb(p, &blast, &mushrooms), c.turns);
        EXPECT_EQ(blast, c.blast_turn);
        EXPECT_EQ(mushrooms, c.mushrooms);
        EXPECT_TRUE(called(c.shock)) << weapon_calls_text();
        EXPECT_TRUE(called("explode") && called("crater 2") && called("bang 45") && called("stop 1"));
    }
    // The ring: 103 puffs on the blast turn.
    init_things();
    SimpleThing *p = bomb(20, NUCB_FULL_SIZE | NUCB_FLASH);
    process_nuclear_bomb(p, p->SelfIndex);
    EXPECT_EQ(count_sthings(TT_SCALE_EFFECT, SubTT_SEFF_BURNING_SMOKE), 103);
    EXPECT_LE(p->Radius, 0) << "a mine's bomb shows no flash";
}

// A full-size bomb overexposes the view on exactly the turns its flash
// circle shows, from its first turn until the circle has shrunk away, and
// the view is back to normal before the bomb is gone; a mine's bomb, with
// no flash, never overexposes it.
TEST_F(Bombs, FlashOverexposesTheViewWhileItShows)
{
    struct Case {
        s16 timer;
        u32 clear;
        bool flashes;
    };
    for (const Case &c : {Case{0, 0, true}, Case{20, NUCB_FULL_SIZE | NUCB_FLASH, false}}) {
        SCOPED_TRACE(c.timer);
        init_things();
        nuclear_overexposure = 0;
        SimpleThing *p = bomb(c.timer, c.clear);
        const s16 self = p->SelfIndex;
        int turns = 0, overexposed = 0, last_overexposed = 0;
        while (sthings[self].Type == TT_NUCLEAR_BOMB && turns < 60) {
            process_nuclear_bomb(&sthings[self], self);
            turns++;
            gameturn++;
            if (sthings[self].Type != TT_NUCLEAR_BOMB)
                break;
            const bool circle = sthings[self].Radius > 0 && (sthings[self].Flag & NUCB_FLASH);
            EXPECT_EQ(nuclear_overexposure != 0, circle) << "turn " << turns;
            if (nuclear_overexposure) {
                overexposed++;
                last_overexposed = turns;
            }
        }
        EXPECT_EQ(nuclear_overexposure, 0) << "the bomb is gone";
        if (c.flashes) {
            EXPECT_GE(overexposed, NUCB_FLASH_GROW_END);
            EXPECT_EQ(overexposed, last_overexposed) << "one stretch from the first turn";
            EXPECT_LT(last_overexposed, turns - 1);
        } else {
            EXPECT_EQ(overexposed, 0);
        }
    }
}

// With few simple things free, the ring makes what it can and draws the same
// numbers: two per puff.
TEST_F(Bombs, RingSkipsPuffsThatCannotBeMade)
{
    SimpleThing *p = bomb(20, NUCB_FULL_SIZE | NUCB_FLASH);
    while (sthings_used < STHINGS_TAKE_LIMIT - 40)
        make_sthing(TT_STATIC, 0, 1000, 1000);
    const u32 seed = lqSeed;
    process_nuclear_bomb(p, p->SelfIndex);
    EXPECT_EQ(count_sthings(TT_SCALE_EFFECT, SubTT_SEFF_BURNING_SMOKE), 40);
    const u32 after = lqSeed;
    lqSeed = seed;
    for (int i = 0; i < 2 * 103; i++)
        LqRandomAnyShort();
    EXPECT_EQ(lqSeed, after);
}

// Burning smoke hurts persons within its scale at double damage; persons
// burnt to 0 start burning, and the kill is counted only for an owner that
// is a person.
TEST_F(Bombs, BurningSmokeAndTheKillAccounting)
{
    Thing *killer = person(70 * 256, 70 * 256);
    // Group 0 is also what an empty slot or another kind of thing reads as.
    killer->U.UPerson.EffectiveGroup = 0;
    ingame.LocalPlayerGroup = 0;
    int kills = 0;
    static int *p_kills;
    p_kills = &kills;
    people_hit_hooks.killed_person_add_to_stats = [](const Thing *, u16) { (*p_kills)++; };
    const s16 stat = make_sthing(TT_STATIC, 0, 1000, 1000);
    const s16 vehicle = make_thing(TT_VEHICLE, 1, 1200, 1200);
    struct Case {
        s16 owner;
        int kills;
    };
    const Case cases[] = {{killer->SelfIndex, 1}, {0, 0}, {stat, 0}, {vehicle, 0}, {997, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.owner);
        kills = 0;
        Thing *v = person(50 * 256, 50 * 256);
        v->Health = 2 * weapon_defs[WEP_FLAMER].HitDamage - 1;
        SimpleThing *p = puff(50 * 256, 50 * 256, SubTT_SEFF_BURNING_SMOKE, 10);
        p->U.UEffect.Owner = c.owner;
        process_drift_smoke(p, p->SelfIndex);
        EXPECT_EQ(v->State, PERSON_BURNING);
        EXPECT_EQ(v->U.UPerson.AnimMode, ANIM_BURNING);
        EXPECT_EQ(kills, c.kills);
        delete_snode(p);
        remove_sthing(p->SelfIndex);
        delete_node(v);
        remove_thing(v->SelfIndex);
    }
}

// Outside network games a burn kill is written to the record of the mission
// the agents took on, which may differ from the brief open on the pages.
TEST_F(Bombs, BurnKillsCountInTheAcceptedMissionsRecord)
{
    Thing *killer = person(70 * 256, 70 * 256);
    killer->U.UPerson.EffectiveGroup = 0;
    ingame.LocalPlayerGroup = 0;
    static int brief_seen;
    brief_seen = -1;
    people_hit_hooks.killed_person_add_to_stats = [](const Thing *, u16 brief) { brief_seen = brief; };
    open_brief = 2;
    old_mission_brief = 3;
    Thing *v = person(50 * 256, 50 * 256);
    v->Health = 2 * weapon_defs[WEP_FLAMER].HitDamage - 1;
    SimpleThing *p = puff(50 * 256, 50 * 256, SubTT_SEFF_BURNING_SMOKE, 10);
    p->U.UEffect.Owner = killer->SelfIndex;
    process_drift_smoke(p, p->SelfIndex);
    EXPECT_EQ(v->State, PERSON_BURNING);
    EXPECT_EQ(brief_seen, 3);
    open_brief = 0;
    old_mission_brief = 0;
}

// Napalm: a knocked-out person burnt to 0 dies, type 7 and chest above 3 are
// immune, skin level 2 takes a quarter, a static loses health and catches.
TEST_F(Bombs, NapalmPersonTable)
{
    const s16 dmg = weapon_defs[WEP_FLAMER].HitDamage;
    ASSERT_GT(dmg, 4);
    struct Case {
        u8 type;
        u16 umod;
        u32 flag2;
        s16 health;
        s32 result;
        s16 health_after;
        u16 state;
        const char *call;
    };
    const Case cases[] = {
        {1, 0, PF2_KNOCKED_OUT, dmg, 1, 0, 0, "dead@"},
        {1, 0, 0, dmg, 1, 0, PERSON_BURNING, "loop 29@"},
        {1, 0, 0, (s16)(dmg + 1), 0, 1, 0, "recoil@"},
        {7, 0, 0, dmg, 0, dmg, 0, nullptr},
        {1, 4 << 6, 0, dmg, 0, dmg, 0, nullptr},
        {1, 3 << 6, 0, (s16)(dmg + 1), 0, 1, 0, "recoil@"},
        {1, 2 << 12, 0, dmg, 0, (s16)(dmg - dmg / 4), 0, "recoil@"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.umod) + " " + std::to_string(c.flag2));
        weapon_calls().clear();
        Thing *v = person(30 * 256, 30 * 256);
        v->SubType = c.type;
        v->U.UPerson.UMod = c.umod;
        v->Flag2 = c.flag2;
        v->Health = c.health;
        EXPECT_EQ(napalm_person(v->SelfIndex, 1), c.result);
        EXPECT_EQ(v->Health, c.health_after);
        EXPECT_EQ(v->State, c.state);
        if (c.call != nullptr)
            EXPECT_TRUE(called(c.call + std::to_string(v->SelfIndex) + (c.call[0] == 'd' ? " how 18" : c.call[0] == 'r' ? " kind 7" : "")))
                << weapon_calls_text();
        else
            EXPECT_TRUE(weapon_calls().empty()) << weapon_calls_text();
    }
    SimpleThing *s = &sthings[make_sthing(TT_STATIC, 0, 1000, 1000)];
    s->U.UEffect.StaticHealth = (s16)(dmg + 1);
    weapon_calls().clear();
    EXPECT_EQ(napalm_person(s->SelfIndex, 1), 0);
    EXPECT_EQ(s->U.UEffect.StaticHealth, 1);
    EXPECT_TRUE(weapon_calls().empty());
    napalm_person(s->SelfIndex, 1);
    EXPECT_TRUE(called("static fire@" + std::to_string(s->SelfIndex)));
}

// The canister pours four puffs a turn for 201 turns; its sound fades in over
// the first ten and out from 191 to silence at 200.
TEST_F(Bombs, CanisterPuffsAndVolumes)
{
    EXPECT_EQ(canister_volume(1), 10);
    EXPECT_EQ(canister_volume(9), 90);
    EXPECT_EQ(canister_volume(10), -1);
    EXPECT_EQ(canister_volume(191), 90);
    EXPECT_EQ(canister_volume(200), 0);
    EXPECT_EQ(canister_volume(201), -1);
    SimpleThing *c = init_nuclear_bomb(80 * 256, AltHeight(0), 80 * 256);
    c->Type = TT_CANISTER;
    c->SubType = CANISTER_INSANITY;
    c->U.UEffect.Owner = 5;
    const s16 self = c->SelfIndex;
    process_canister(c);
    std::vector<SimpleThing *> puffs = scale_effects();
    ASSERT_EQ(puffs.size(), 4u);
    for (SimpleThing *p : puffs) {
        EXPECT_EQ(p->SubType, SubTT_SEFF_GAS);
        EXPECT_TRUE(p->Flag & TF_GAS_INSANITY);
        EXPECT_EQ(p->U.UEffect.Owner, 5);
        EXPECT_EQ(p->Frame, CANISTER_PUFF_FRAME + 2) << "two frames on";
    }
    int turns = 1;
    while (sthings[self].Type == TT_CANISTER && turns < 300) {
        process_canister(&sthings[self]);
        turns++;
        for (SimpleThing *p : scale_effects())
            if (sthing_in_use(p)) {
                delete_snode(p);
                remove_sthing(p->SelfIndex);
            }
    }
    EXPECT_EQ(turns, 201);
    EXPECT_EQ(calls_starting("volume 32 "), 9 + 10);
    EXPECT_TRUE(called("volume 32 90") && called("volume 32 0") && called("stop 32"));
}

// The flamer's flames burn an enemy in front of its user, never the user's
// effective group, and stop where they burn.
TEST_F(Bombs, FlamerSparesItsGroup)
{
    Thing *user = person(20 * 256, 20 * 256, WEP_FLAMER);
    user->U.UPerson.EffectiveGroup = 4;
    user->U.UPerson.Angle = 2;
    user->U.UPerson.AimAngle = 64;
    Thing *mate = person(20 * 256 + 140, 20 * 256);
    mate->U.UPerson.EffectiveGroup = 4;
    Thing *enemy = person(20 * 256 + 200, 20 * 256 + 10);
    enemy->U.UPerson.EffectiveGroup = 7;
    const s16 mate_health = mate->Health;
    for (int t = 0; t < 12; t++) {
        init_flamer(user);
        run_sthings_turn();
    }
    EXPECT_EQ(mate->Health, mate_health);
    EXPECT_LT(enemy->Health, 400);
    EXPECT_EQ(user->Health, 400);
    EXPECT_GT(ingame.NapalmFlamesCount, 0);
    for (int t = 0; t < 40; t++)
        run_sthings_turn();
    EXPECT_EQ(ingame.NapalmFlamesCount, 0) << "every flame counted out";
}

// A flamer flame that meets a static it cannot set alight (a lamp, a bench)
// burns it and stays there, as at a person: the jet does not pass through.
TEST_F(Bombs, AFlamerFlameStopsAtAStaticItBurns)
{
    const s32 mx = 40 * 256, mz = 40 * 256;
    for (const bool in_way : {true, false}) {
        SCOPED_TRACE(in_way ? "a static in the way" : "nothing in the way");
        SimpleThing *s = nullptr;
        if (in_way) {
            s = &sthings[make_sthing(TT_STATIC, 0, mx + 30, mz)];
            s->Radius = 20;
            s->U.UEffect.StaticHealth = 10000;
        }
        SimpleThing *f = puff(mx, mz, SubTT_SEFF_NAPALM, 15);
        f->Scale = 40;
        seff_set_growth(f, 9);
        f->U.UEffect.VX = 1024;  // 16 map units a turn toward +X
        ingame.NapalmFlamesCount = 1;
        const s16 self = f->SelfIndex;
        std::vector<s32> xs;
        for (int t = 0; t < 4 && sthings[self].Type == TT_SCALE_EFFECT; t++) {
            process_napalm_flame(&sthings[self], self);
            xs.push_back(sthings[self].X >> 8);
        }
        ASSERT_EQ(xs.size(), 4u);
        if (in_way) {
            EXPECT_TRUE(sthings[self].Flag & TF_EFFECT_STOPPED);
            EXPECT_EQ(xs, std::vector<s32>(4, mx + 16)) << "held where it first burnt the static";
            EXPECT_EQ(s->U.UEffect.StaticHealth, 10000 - 4 * weapon_defs[WEP_FLAMER].HitDamage);
            delete_snode(s);
            remove_sthing(s->SelfIndex);
        } else {
            EXPECT_FALSE(sthings[self].Flag & TF_EFFECT_STOPPED);
            EXPECT_EQ(xs, (std::vector<s32>{mx + 16, mx + 32, mx + 48, mx + 64}));
        }
        delete_snode(&sthings[self]);
        remove_sthing(self);
    }
    ingame.NapalmFlamesCount = 0;
}

// Generator steps between two states, or -1 beyond the bound.
s64 draws_between(u32 from, u32 to)
{
    u32 s = from;
    for (s64 n = 0; n <= 4000000; n++) {
        if (s == to)
            return n;
        s = s * 0xBB40E62Du + 53596u;
    }
    return -1;
}

// A full-size bomb, a canister, a flamer burst and an electricity bomb among
// 40 persons run 300 turns twice from one seed with equal checksums and draw
// counts turn by turn.
TEST_F(Bombs, BlastGasFlamesAndStrandsRunTheSameTwice)
{
    effect_hooks.do_shockwave = do_shockwave;
    struct Trace {
        std::vector<u32> sums;
        std::vector<s64> draws;
        int burning = 0, frozen_seen = 0;
    } runs[2];
    for (Trace &run : runs) {
        bang_init();
        init_things();
        for (int i = 0; i < MAP_TILES_COUNT; i++)
            map[i].MapwhoHead = 0;
        ingame.NapalmFlamesCount = 0;
        const u32 seed0 = 0x13579BDu;
        lqSeed = seed0;
        std::vector<Thing *> crowd;
        for (int i = 0; i < 40; i++) {
            Thing *p = person(40 * 256 + (i % 8) * 150, 40 * 256 + (i / 8) * 150);
            p->U.UPerson.EffectiveGroup = p->U.UPerson.Group = (u8)(1 + i % 3);
            crowd.push_back(p);
        }
        build_same_type_headers();
        Thing *user = crowd[0];
        user->U.UPerson.Angle = 2;
        SimpleThing *nb = init_nuclear_bomb(41 * 256, AltHeight(0), 43 * 256);
        nb->U.UEffect.Owner = crowd[1]->SelfIndex;
        SimpleThing *can = init_nuclear_bomb(44 * 256, AltHeight(0), 41 * 256);
        can->Type = TT_CANISTER;
        can->SubType = CANISTER_SLEEP;
        can->U.UEffect.Owner = crowd[2]->SelfIndex;
        for (gameturn = 0; gameturn < 300; gameturn++) {
            if (gameturn >= 5 && gameturn < 20)
                init_flamer(user);
            if (gameturn == 30)
                init_electricity_bomb(42 * 256, AltHeight(0), 42 * 256, crowd[3]->SelfIndex);
            process_things();
            run.sums.push_back(ingame.TurnChecksum);
            run.draws.push_back(draws_between(seed0, lqSeed));
            for (Thing *p : crowd) {
                run.burning += p->State == PERSON_BURNING;
                run.frozen_seen += (p->Flag2 & PF2_FROZEN) != 0;
            }
        }
    }
    EXPECT_EQ(runs[0].sums, runs[1].sums);
    EXPECT_EQ(runs[0].draws, runs[1].draws);
    EXPECT_GT(runs[0].draws.back(), 1000);
    EXPECT_EQ(runs[0].burning, runs[1].burning);
    EXPECT_GT(runs[0].burning, 0) << "the blast and the flames set persons alight";
    EXPECT_GT(runs[0].frozen_seen, 0) << "the strands froze persons";
}

} // namespace
