// Bangs and shockwaves: making a bang by type, the puff bursts by size and
// detail, fragments landing on land and sea, the flare, the bounded chain
// walks, and the shockwave's sweep with its per-kind damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weapon_world_fixture.h"

#include "bang.h"
#include "enginexpl.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "vehicle.h"
#include "people_death.h"
#include "thing_process.h"

namespace {

// The hooks are lambdas without captures, so they cannot reach the fixture and write to this
// shared log instead. It outlives each test, which is why SetUp clears it.
std::vector<std::string> &bang_seen()
{
    static std::vector<std::string> seen;
    return seen;
}

class Bangs : public WeaponWorld {
protected:
    void SetUp() override
    {
        // The base world has to stand before the bang pools are set up and the hooks replaced.
        WeaponWorld::SetUp();
        bang_init();
        // Detail 0 gives the full bursts and detail 1 the thinner ones, as
        // BurstCountsPerPatternSizeAndDetail shows.
        bang_set_detail_level(0);
        bang_seen().clear();
        // Starts from the defaults, so a hook that is not replaced below keeps its usual function.
        bang_hooks = bang_hooks_default;
        bang_hooks.play_dist_sample = [](Thing *p, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            bang_seen().push_back("sample " + std::to_string(s) + "@" + std::to_string(p->SelfIndex));
            return nullptr;
        };
        bang_hooks.play_dist_ssample = [](void *, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            bang_seen().push_back("ssample " + std::to_string(s));
            return nullptr;
        };
        bang_hooks.create_sound_effect = [](s32, AltHeight, s32, u16 s, s32, s32) -> SimpleThing * {
            bang_seen().push_back("sound " + std::to_string(s));
            return nullptr;
        };
        // Logs the height in raw fine units, then the three light values, as in "light 3200
        // 50,50,15".
        bang_hooks.create_temp_light = [](s32, FineHeight y_h, s32, s16 i, s16 e, s16 l) -> s16 { const s32 y = y_h.raw();
            bang_seen().push_back("light " + std::to_string(y) + " " + std::to_string(i) + "," + std::to_string(e) + ","
                + std::to_string(l));
            return 0;
        };
        // Texture 1 counts as sea and any other as land, so a test picks the surface by setting
        // the cell's Texture.
        bang_hooks.sea_texture = [](u16 texture) -> TqBool { return texture == 1; };
        bang_hooks.start_crashing = [](Thing *p) { bang_seen().push_back("crash@" + std::to_string(p->SelfIndex)); };
        bang_hooks.init_mgun_explode = [](Thing *p) { bang_seen().push_back("mgun@" + std::to_string(p->SelfIndex)); };
        bang_hooks.collapse_building = [](s32, AltHeight, s32, Thing *p) {
            bang_seen().push_back("collapse@" + std::to_string(p->SelfIndex));
        };
        // The death hooks are silenced and not logged, so a person killed by a shockwave adds
        // nothing to seen() through them.
        death_hooks = death_hooks_default;
        death_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        death_hooks.stop_sample_using_heap = [](s16, s16) {};
        death_hooks.quick_crater = [](s32, s32, u32) {};
    }
    void TearDown() override
    {
        // The hook tables are globals and would otherwise carry these lambdas into later tests.
        bang_hooks = bang_hooks_default;
        death_hooks = death_hooks_default;
        WeaponWorld::TearDown();
    }

    // Joins the log with '|' in call order, so one string comparison checks both the events and
    // their order. An empty string means that nothing was logged.
    std::string seen() const
    {
        std::string s;
        for (const std::string &e : bang_seen())
            s += (s.empty() ? "" : "|") + e;
        return s;
    }

    // The bangs in play, newest first.
    std::vector<s16> bangs() const
    {
        // The result is a snapshot, so a caller may remove bangs while going through it.
        std::vector<s16> out;
        for_each_used_sthing([&out](s16 i) {
            if (sthings[i].Type == TT_BANG)
                out.push_back(i);
            return true;
        });
        return out;
    }

    // Index 0 ends a chain. The limit of 2000 lets the count finish even if a chain loops.
    static u32 chain_length(u16 head, bool puffs)
    {
        u32 n = 0;
        for (u16 i = head; i != 0 && n < 2000; i = puffs ? phwoar[i].Next : shrapnel[i].Next)
            n++;
        return n;
    }
    static u32 fragments_free() { return chain_length(shrapnel_free, false); }

    // A bang thing by hand, with one puff of the given type and burst.
    s16 bang_with_puff(u8 type, u8 burst)
    {
        s16 b = make_sthing(TT_BANG, 0, 2000, 2000);
        // Clears both chain heads, so the bang owns nothing but the puff added below.
        sthings[b].U.UEffect = TngUEffect{};
        u16 p = get_some_phwoar();
        // Also clears Next, which leaves a chain of one puff.
        phwoar[p] = Phwoar{};
        phwoar[p].X = sthings[b].X, phwoar[p].Z = sthings[b].Z;
        phwoar[p].Type = type;
        // The high digit picks the pattern and the low digit the size: 0x12 is a sphere of size 2.
        phwoar[p].Burst = burst;
        phwoar[p].Life = 14;
        sthings[b].U.UEffect.PhwoarHead = (s16)p;
        return b;
    }
    // A bang thing by hand over cell (20, 20), with one fragment of the given
    // type taken from the pool, falling from 10 fine units above a ground.
    s16 bang_with_fragment(u8 type, s16 ground_alt = 0)
    {
        // A cell is 256 units wide, so the added 128 puts the bang at the middle of cell (20, 20).
        s16 b = make_sthing(TT_BANG, 0, 20 * 256 + 128, 20 * 256 + 128);
        sthings[b].U.UEffect = TngUEffect{};
        u16 f = shrapnel_free;
        // The free list must move on before the fragment is cleared, because clearing wipes the
        // Next that leads to the rest of the list.
        shrapnel_free = shrapnel[f].Next;
        shrapnel[f] = Shrapnel{};
        shrapnel[f].X = sthings[b].X, shrapnel[f].Z = sthings[b].Z;
        // Ten fine units up with a speed of -10 brings the fragment down to the ground in its
        // first turn.
        shrapnel[f].Y = (alt_to_fine(AltHeight(ground_alt)) + FineHeight(10)).raw();
        shrapnel[f].VY = -10;
        shrapnel[f].Type = type;
        sthings[b].U.UEffect.ShrapnelHead = (s16)f;
        return b;
    }
};

TEST_F(Bangs, PointsOffTheMapMakeNothing)
{
    struct Case {
        s32 x, z;
        size_t made;
    };
    // A cell is 65536 fine units wide here, so 128 cells end at 0x800000: 0x7FFFFF is the last
    // point on the map and 0x800000 the first one off it.
    const Case cases[] = {{0x800000, 0x1000, 0}, {0x1000, -1, 0}, {-256, 0x1000, 0}, {0x7FFFFF, 0x7FFFFF, 1}, {0, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        // Empties what the previous case made, so that the count covers this one call.
        bang_init();
        for (s16 b : bangs())
            remove_sthing(b);
        bang_new4(c.x, FineHeight(0), c.z, 35);
        EXPECT_EQ(bangs().size(), c.made);
    }
}

TEST_F(Bangs, TypesChooseTheirPuffFragmentsBeamAndLight)
{
    struct Case {
        s32 type;
        u8 puff;
        u32 fragments_min, fragments_max;
        s16 state;
        const char *light;
    };
    // The fragment counts are drawn at random, hence a range: type 11 makes 18 to 27. Where both
    // bounds are equal the number is fixed, as with the single flare of types 115 and 120.
    const Case cases[] = {
        {11, 53, 18, 27, 0, ""},      {12, 51, 0, 0, 0, ""},     {16, 64, 12, 21, 0, ""},
        {21, 63, 4, 11, 0, ""},       {35, 101, 0, 0, 0, ""},    {50, 104, 0, 0, 100, ""},
        {55, 106, 0, 0, 15, ""},      {110, 160, 0, 0, 0, ""},
        {115, 150, 1, 1, 0, "light 3200 50,50,15"}, {120, 150, 1, 1, 0, "light 3200 50,50,10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        bang_seen().clear();
        bang_new4(0x200000, FineHeight(0), 0x200000, c.type);
        const SimpleThing &b = sthings[bangs().front()];
        EXPECT_EQ(phwoar[b.U.UEffect.PhwoarHead].Type, c.puff);
        const u32 n = chain_length((u16)b.U.UEffect.ShrapnelHead, false);
        EXPECT_GE(n, c.fragments_min);
        EXPECT_LE(n, c.fragments_max);
        EXPECT_EQ(b.State, c.state);
        EXPECT_EQ(seen(), c.light);
        // Takes the bang away and resets the pools, so a case neither finds an older bang in front
        // nor runs short of puffs.
        remove_sthing(b.SelfIndex);
        bang_init();
    }
}

TEST_F(Bangs, UnknownTypeKeepsTheSimpleThingPool)
{
    const s32 used = sthings_used;
    bang_new4(0x200000, FineHeight(0), 0x200000, 13);
    EXPECT_EQ(sthings_used, used) << "an unknown type takes no simple thing";
    // One less than the array size, because index 0 means "none" and is not handed out.
    EXPECT_EQ(phwoar_num_free, PHWOARS_COUNT - 1);
}

TEST_F(Bangs, CompositeWithOnePuffLeftMakesItsFirstSubBangAndLight)
{
    // The puffs taken here are attached to no bang; they just leave the pool with a single one.
    while (phwoar_num_free > 1)
        get_some_phwoar();
    bang_new4(0x200000, FineHeight(0x100), 0x200000, 10);
    ASSERT_EQ(bangs().size(), 1u) << "type 11 took the last puff, type 12 was refused";
    EXPECT_EQ(phwoar[sthings[bangs()[0]].U.UEffect.PhwoarHead].Type, 53);
    // The light stands 3200 above the bang, so 0x100 gives 3456. It is made even though the second
    // part was refused.
    EXPECT_EQ(seen(), "light 3456 128,128,25");
}

TEST_F(Bangs, Type12BurstsIntoThreePuffsThenSpheres)
{
    bang_new4(0x200000, FineHeight(0), 0x200000, 12);
    SimpleThing &b = sthings[bangs()[0]];
    const u16 first = (u16)b.U.UEffect.PhwoarHead;
    process_bang(&b);
    std::vector<u16> chain;
    // Copies the chain first, so that its order can be checked from either end.
    for (u16 i = (u16)b.U.UEffect.PhwoarHead; i != 0; i = phwoar[i].Next)
        chain.push_back(i);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain.back(), first) << "children go in before their parent";
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(phwoar[chain[k]].Type, 50);
        EXPECT_GE(phwoar[chain[k]].BurstDelay, 3);
        EXPECT_LE(phwoar[chain[k]].BurstDelay, 10);
    }
    EXPECT_EQ(phwoar[first].BurstDelay, 254) << "255 after the burst, one turn counted";
    // Within 10 more turns every type-50 puff has burst into type-49 puffs.
    for (int t = 0; t < 10; t++)
        process_bang(&b);
    u32 small = 0;
    for (u16 i = (u16)b.U.UEffect.PhwoarHead; i != 0; i = phwoar[i].Next)
        small += phwoar[i].Type == 49;
    // A lower bound: each of the three puffs gives at least ten small ones.
    EXPECT_GE(small, 3u * 10u);
}

TEST_F(Bangs, BurstCountsPerPatternSizeAndDetail)
{
    struct Case {
        u8 burst;
        u32 detail0, detail1;
    };
    // For spheres and hemispheres detail 1 uses the next smaller size, so 0x12 falls from 45 to
    // 28, while the smallest size stays as it is. Rings have their own smaller counts, and
    // scatters do not change.
    const Case cases[] = {
        {0x10, 10, 10}, {0x11, 28, 10}, {0x12, 45, 28}, {0x13, 88, 45},  // spheres
        {0x20, 7, 7},   {0x21, 17, 7},  {0x22, 27, 17}, {0x23, 51, 27},  // hemispheres
        {0x00, 4, 3},   {0x01, 9, 5},   {0x02, 17, 11}, {0x03, 29, 17},  // rings
        {0x30, 1, 1},   {0x31, 3, 3},   {0x32, 5, 5},   {0x33, 7, 7},    // scatters
    };
    for (const Case &c : cases)
        for (int detail = 0; detail < 2; detail++) {
            SCOPED_TRACE(std::to_string(c.burst) + " detail " + std::to_string(detail));
            bang_init();
            bang_set_detail_level(detail);
            s16 b = bang_with_puff(60, c.burst);
            process_bang(&sthings[b]);
            // The parent puff stays in the chain after its burst, so it is taken off the count.
            EXPECT_EQ(chain_length((u16)sthings[b].U.UEffect.PhwoarHead, true) - 1, detail ? c.detail1 : c.detail0);
            remove_sthing(b);
        }
    bang_set_detail_level(1);
    s16 b = bang_with_puff(60, 0x00);
    process_bang(&sthings[b]);
    // A ring of three puffs has its middle one at the second place, whichever end the chain was
    // filled from. The step of 682 is 2048 / 3 rounded down.
    const u16 second = phwoar[(u16)sthings[b].U.UEffect.PhwoarHead].Next;
    EXPECT_NEAR(phwoar[second].VX, lq_sin(682) >> 10, 3) << "detail 1 rings step 682";
}

TEST_F(Bangs, FlareRisesTrailsAndEndsInACompositeBang)
{
    bang_new4(0x200000, FineHeight(0), 0x200000, 115);
    const s16 flare_bang = bangs()[0];
    const u16 f = (u16)sthings[flare_bang].U.UEffect.ShrapnelHead;
    ASSERT_NE(f, 0);
    EXPECT_EQ(shrapnel[f].Type, SHRAPNEL_FLARE);
    EXPECT_EQ(shrapnel[f].VY, 127);
    s32 last_y = shrapnel[f].Y;
    int turns = 0;
    // Ends when the flare leaves the bang's chain; the limit of 40 turns keeps a flare that does
    // not end from hanging the test.
    for (; turns < 40 && sthings[flare_bang].U.UEffect.ShrapnelHead != 0; turns++) {
        // Counted again each turn, since the trail bangs stay in play and the total keeps growing.
        const size_t before = bangs().size();
        process_bang(&sthings[flare_bang]);
        if (sthings[flare_bang].U.UEffect.ShrapnelHead != 0) {
            EXPECT_GT(shrapnel[f].Y, last_y);
            last_y = shrapnel[f].Y;
            EXPECT_EQ(bangs().size(), before + 1) << "a type-40 bang each turn";
        }
    }
    EXPECT_LT(turns, 40);
    // Its last turn made the trail bang and the type-20 composite (21, 22).
    const std::vector<s16> now = bangs();
    // The list is newest first: puff 61 belongs to type 22, made last, and puff 63 to type 21,
    // made just before it.
    EXPECT_EQ(phwoar[sthings[now[0]].U.UEffect.PhwoarHead].Type, 61);
    EXPECT_EQ(phwoar[sthings[now[1]].U.UEffect.PhwoarHead].Type, 63);
}

TEST_F(Bangs, SmokeFragmentLandingOnLandAndSea)
{
    struct Case {
        u16 texture;
        const char *sounds;
        bool splash, shockwave;
    };
    const Case cases[] = {{0, "sound 60", false, true}, {1, "sound 3", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texture);
        bang_init();
        bang_seen().clear();
        map_element(20, 20)->Texture = c.texture;
        // The victim stands 72 units from the landing point, well inside the shockwave.
        Thing *victim = person(20 * 256 + 128, 20 * 256 + 200);
        s16 b = bang_with_fragment(SHRAPNEL_SMOKE_TRAIL);
        gameturn = 3;  // no trail this turn at detail 0 (mask 1), and 3 % 3 == 0
        // Read after the bang is built, so the difference counts just what the impact makes.
        const s32 used = sthings_used;
        process_bang(&sthings[b]);
        EXPECT_EQ(sthings[b].U.UEffect.ShrapnelHead, 0);
        EXPECT_EQ(seen(), c.sounds);
        bool splash = false;
        for_each_used_sthing([&splash](s16 i) {
            // The splash has a random scale, one of 128 values from 62 to 189.
            splash |= sthings[i].Type == TT_SCALE_EFFECT && sthings[i].SubType == 60 && sthings[i].Scale >= 62
                && sthings[i].Scale <= 189;
            return true;
        });
        EXPECT_EQ(splash, c.splash);
        EXPECT_EQ(sthings_used - used, 1) << "a splash or a type-35 bang";
        // The wave hurts on land alone; at sea the victim keeps the full 400.
        EXPECT_EQ(victim->Health < 400, c.shockwave);
        remove_thing(victim->SelfIndex);
        delete_node(victim);
    }
}

// A smoke fragment's shock wave goes off where the fragment lands: it reaches
// a person on the same ground, high or low.
TEST_F(Bangs, SmokeFragmentShockwaveReachesPeopleOnItsOwnGround)
{
    // At altitude 0 a wave at the fragment's height and one at the bottom of the map would look
    // the same. The pass at 100 tells them apart.
    for (const s16 alt : {0, 100}) {
        SCOPED_TRACE(alt);
        bang_init();
        init_things();
        raise_ground(alt);
        map_element(20, 20)->Texture = 0;
        Thing *victim = person(20 * 256 + 128, 20 * 256 + 200);
        // Puts the victim on the raised ground, level with the landing point.
        set_thing_fine_y(victim, alt_to_fine(AltHeight(alt)));
        s16 b = bang_with_fragment(SHRAPNEL_SMOKE_TRAIL, alt);
        gameturn = 3;
        process_bang(&sthings[b]);
        EXPECT_EQ(sthings[b].U.UEffect.ShrapnelHead, 0) << "the fragment landed";
        EXPECT_LT(victim->Health, 400);
    }
}

// A fragment makes its impact before it goes back to the pool: when every
// fragment is in flight, the impact bang finds the pool empty and is not made.
TEST_F(Bangs, ImpactComesBeforeTheFragmentIsGivenBack)
{
    map_element(20, 20)->Texture = 0;
    s16 b = bang_with_fragment(SHRAPNEL_PLAIN);
    // Kept now, because landing clears the head and the index is needed to recognise the fragment
    // in the free list.
    const u16 f = (u16)sthings[b].U.UEffect.ShrapnelHead;
    // Every other fragment is taken too.
    while (shrapnel_free != 0)
        shrapnel_free = shrapnel[shrapnel_free].Next;
    gameturn = 3;
    const u32 seed = lqSeed;
    process_bang(&sthings[b]);
    EXPECT_EQ(sthings[b].U.UEffect.ShrapnelHead, 0);
    EXPECT_EQ(shrapnel_free, f) << "the fragment went back after its impact";
    // The one bang left is the one built by hand, which held the fragment.
    EXPECT_EQ(bangs().size(), 1u) << "no type-35 bang from an empty fragment pool";
    EXPECT_EQ(lqSeed, seed) << "a refused bang draws no number";
    EXPECT_EQ(seen(), "sound 60");
}

// A cycle in a chain, an index past its pool, or a chain longer than the
// pool: one turn's walk stops within the pool's size.
TEST_F(Bangs, ChainWalksStopWithinThePool)
{
    s16 b = bang_with_puff(49, 0);
    const u16 p = (u16)sthings[b].U.UEffect.PhwoarHead;
    // Drains the pool, so that a puff visited many times in one turn cannot add children to the
    // chain.
    while (get_some_phwoar() != 0) {
    }  // bursts make nothing
    phwoar[p].Next = p;  // a cycle
    phwoar[p].Motion = 0;
    // With a speed of 1, each visit moves X by 1024, so the distance covered divided by 1024 is
    // the number of visits.
    phwoar[p].VX = 1;
    const s32 x0 = phwoar[p].X;
    u16 f = shrapnel_free;
    shrapnel_free = shrapnel[f].Next;
    shrapnel[f] = Shrapnel{};
    // High above the ground, so the fragment does not land and leave the chain during the walk.
    shrapnel[f].X = sthings[b].X, shrapnel[f].Z = sthings[b].Z, shrapnel[f].Y = 1 << 20;
    shrapnel[f].Next = f;
    // Turns the fragment by one on each visit, which makes Yaw a visit counter. It keeps 8 bits,
    // so the limit is masked: 511 & 255 is 255.
    shrapnel[f].YawSpin = 1;
    sthings[b].U.UEffect.ShrapnelHead = (s16)f;
    process_bang(&sthings[b]);
    EXPECT_EQ(phwoar[p].X - x0, BANG_PUFF_WALK_MAX * 1024) << "the puff walk took at most 1023 steps";
    EXPECT_EQ(shrapnel[f].Yaw, BANG_FRAGMENT_WALK_MAX & 255) << "the fragment walk took at most 511 steps";
    // Heads past the pools end the walks at once.
    sthings[b].U.UEffect.PhwoarHead = 2000;
    sthings[b].U.UEffect.ShrapnelHead = 600;
    process_bang(&sthings[b]);
    EXPECT_EQ(sthings[b].U.UEffect.PhwoarHead, 2000);
}

TEST_F(Bangs, BangsAndShockwavesReplayFromOneSeed)
{
    // Everything a run depends on is reset inside it, so the second run starts from the same state
    // as the first.
    auto run = [this](std::vector<u32> &sums) {
        bang_init();
        init_things();
        build_same_type_headers();
        // The cell heads would otherwise still lead to things of the previous run.
        for (int i = 0; i < MAP_TILES_COUNT; i++)
            map[i].MapwhoHead = 0;
        lqSeed = 12345;
        for (int i = 0; i < 6; i++)
            person(30 * 256 + 64 * i, 30 * 256);
        // There are 23 types, made one per turn during the first 23 turns.
        static const s32 types[] = {10, 15, 20, 25, 45, 30, 35, 40, 50, 53, 55, 60, 65, 75, 80, 85, 90, 95, 100, 105,
            110, 115, 120};
        // The loop counts with the global gameturn itself, so the processing code sees the same
        // turn number in both runs.
        for (gameturn = 0; gameturn < 300; gameturn++) {
            if (gameturn < 23)
                bang_new4(30 * 65536, FineHeight(0), 30 * 65536, types[gameturn]);
            if (gameturn % 50 == 0)
                do_shockwave(30 * 256, AltHeight(0), 30 * 256, 512, 100, nullptr);
            process_things();
            // Sums the indexes in the free fragment list, so a run that leaves other fragments
            // free will usually differ here. The count limit stops a looping list.
            u32 frag = 0;
            for (u16 i = shrapnel_free; i != 0 && frag < SHRAPNEL_COUNT; i = shrapnel[i].Next)
                frag += i;
            // Kept for each turn, so a mismatch shows the first turn at which the runs part.
            sums.push_back(ingame.TurnChecksum ^ lqSeed ^ (u32)phwoar_num_used ^ (frag << 10) ^ phwoar_free);
        }
    };
    std::vector<u32> a, b;
    run(a);
    run(b);
    EXPECT_EQ(a, b);
}

// Shockwaves --------------------------------------------------------------------------

class Shockwaves : public Bangs {};

TEST_F(Shockwaves, SweepReachesTheCellsAroundButNeverRowOrColumnZero)
{
    struct Case {
        s32 x, z, radius;
        s32 tx, tz;  // a person at the middle of this cell
        bool hit;
    };
    // Radius 100 and 200 sweep 3 x 3 cells and 512 sweeps 5 x 5. In the third case the person is
    // 134 from the centre and is hit at radius 100, so the reach is somewhat wider than the bare
    // radius; 256 away at radius 200 is a miss.
    const Case cases[] = {
        {2000, 2000, 100, 8, 7, false},      // next cell, beyond reach of distance
        {10 * 256 + 128, 10 * 256 + 128, 200, 11, 10, false},  // in the 3 x 3 but out of reach
        {10 * 256 + 250, 10 * 256 + 128, 100, 11, 10, true},   // in the 3 x 3 and in reach
        {10 * 256 + 128, 10 * 256 + 128, 512, 12, 10, true},   // in the 5 x 5
        {10 * 256 + 128, 10 * 256 + 128, 512, 13, 10, false},  // outside it
        {100, 100, 512, 0, 0, false},        // row and column 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.tx) + "," + std::to_string(c.tz) + " r" + std::to_string(c.radius));
        Thing *p = person(c.tx * 256 + 128, c.tz * 256 + 128);
        // Changes the position but not the cell list, so the person is still listed in cell (0, 0)
        // while standing about 113 from the centre. With radius 512, distance cannot explain the
        // miss; the skipped row and column do.
        if (c.tx == 0)
            p->X = 20 << 8, p->Z = 20 << 8;
        do_shockwave(c.x, AltHeight(0), c.z, c.radius, 400, nullptr);
        EXPECT_EQ(p->Health < 400, c.hit);
        // Unlinked from its cell before the slot is freed, so the cell list does not keep a freed
        // thing.
        delete_node(p);
        remove_thing(p->SelfIndex);
    }
}

TEST_F(Shockwaves, PersonDamageFallsOffWithDistance)
{
    struct Case {
        s32 dx;
        u8 chest;
        s16 health_after;
    };
    // With strength 800, a person 300 away loses 200 and one 450 away loses 88. Chest level 4
    // takes no damage at 300. A negative health_after marks a case in which the person dies.
    const Case cases[] = {{100, 0, 400 - 800}, {300, 0, 200}, {300, 4, 400}, {450, 0, 400 - 88}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " chest " + std::to_string(c.chest));
        Thing *p = person(5000 + c.dx, 5000);
        p->Health = 400;
        set_person_mod_chest_level(p, c.chest);
        p->U.UPerson.ShieldEnergy = 50;
        do_shockwave(5000, AltHeight(0), 5000, 1024, c.dx == 100 ? 800 : 800, nullptr);
        if (c.health_after < 0) {
            EXPECT_TRUE(p->Flag & PF_DESTROYED);
            EXPECT_EQ(p->U.UPerson.AnimMode, DEATH_SHOT_DOWN);
        } else {
            EXPECT_EQ(p->Health, c.health_after);
            // The shield is emptied, and the person knocked back, even in the chest 4 case where
            // health does not change.
            EXPECT_EQ(p->U.UPerson.ShieldEnergy, 0);
            EXPECT_EQ(p->U.UPerson.SpecialTimer, 10) << "knocked back";
            EXPECT_TRUE(p->Flag & PF_RECOIL);
        }
        delete_node(p);
        remove_thing(p->SelfIndex);
    }
}

TEST_F(Shockwaves, ThePersonAtTheCentreRecoilsAtRandom)
{
    // Standing exactly at the centre gives dx = dz = 0 and so no direction to be thrown in, which
    // is why one is drawn at random.
    Thing *p = person(5000, 5000);
    const u32 seed = lqSeed;
    do_shockwave(5000, AltHeight(0), 5000, 256, 10, nullptr);
    EXPECT_NE(lqSeed, seed) << "dx and dz were drawn";
    EXPECT_TRUE(p->Flag & PF_RECOIL);
}

TEST_F(Shockwaves, NegativeRadiusOnlyArmsMines)
{
    Thing *p = person(5000, 5000);
    s16 mine = make_sthing(TT_DROPPED_ITEM, 13, 5020, 5000);
    // The timer is cut to 140 when it is longer, as with 999; the planted one at 30 is already
    // shorter and keeps its value.
    sthings[mine].Timer1 = 999;
    s16 planted = make_sthing(TT_STATIC, 12, 5000, 5020);
    sthings[planted].Timer1 = 30;
    do_shockwave(5000, AltHeight(0), 5000, -50, 800, nullptr);
    // The person stands at the very centre and still takes no damage, as a negative radius affects
    // nothing but the mines.
    EXPECT_EQ(p->Health, 400);
    EXPECT_TRUE(sthings[mine].Flag & 0x40000);
    EXPECT_EQ(sthings[mine].Timer1, 140);
    EXPECT_TRUE(sthings[planted].Flag & 0x40000);
    EXPECT_EQ(sthings[planted].Timer1, 30);
}

TEST_F(Shockwaves, VehiclesGunsBuildingsAndSentryMines)
{
    s16 tank = make_thing(TT_VEHICLE, SubTT_VEH_TANK, 5300, 5000);
    things[tank].Health = 150;
    s16 car = make_thing(TT_VEHICLE, 1, 5000, 5100);
    things[car].Health = 100;
    s16 gun = make_thing(TT_BUILDING, 32, 4900, 5000);
    things[gun].Health = 50;
    // At 511 of a radius of 512 the sentry still takes the full 800, since its 700 health is used
    // up.
    s16 sentry = make_thing(TT_MINE, SubTT_MINE_C_IFF, 5000 + 511, 5000);
    things[sentry].Health = 700;
    s16 far_sentry = make_thing(TT_MINE, SubTT_MINE_C_IFF, 5000 + 510, 5100);
    things[far_sentry].Health = 700;
    do_shockwave(5000, AltHeight(0), 5000, 512, 800, nullptr);
    EXPECT_EQ(things[tank].Health, 50) << "a tank takes half of 800 / 4";
    EXPECT_EQ(things[tank].U.UVehicle.HitTimer, 10);
    EXPECT_EQ(things[sentry].State, 13) << "800 from 700 blows the sentry up";
    // Entries follow the sweep. Gun and car share cell (19, 19), where the gun, added later, comes
    // first; the sentry's cell (21, 19) is reached after them. The tank survives and logs nothing.
    EXPECT_EQ(things[sentry].StartFrame, FRAME_SHOCKWAVE_MINE_WRECK);
    EXPECT_EQ(seen(), "mgun@" + std::to_string(gun) + "|crash@" + std::to_string(car) + "|sample 37@"
            + std::to_string(sentry) + "|light 3200 50,50,5");
    // Strength 100 at 510 of 512 leaves a sentry untouched.
    things[far_sentry].Health = 700;
    do_shockwave(5000, AltHeight(0), 5100, 512, 100, nullptr);
    EXPECT_EQ(things[far_sentry].Health, 700);
}

TEST_F(Shockwaves, ABuildingIsHitOncePerCellItHeads)
{
    s16 b = wall_of_building(20, 20, 100);  // heads cells (20, 18..22)
    // Cells (20, 19), (20, 20) and (20, 21) lie in the 3 x 3, and each hit takes 160 / 16 = 10.
    do_shockwave(20 * 256 + 128, AltHeight(0), 20 * 256 + 128, 256, 160, nullptr);
    EXPECT_EQ(things[b].Health, 100 - 3 * 10) << "three of its cells in the 3 x 3";
    EXPECT_EQ(seen(), "");
    // Three hits take the health from 20 to 10, 0 and -10. The collapse is logged once, at the
    // third hit.
    things[b].Health = 20;
    do_shockwave(20 * 256 + 128, AltHeight(0), 20 * 256 + 128, 256, 160, nullptr);
    EXPECT_EQ(things[b].Health, -10);
    EXPECT_EQ(seen(), "collapse@" + std::to_string(b)) << "health exactly 0 stands";
}

TEST_F(Shockwaves, AMineReachingThePersonHandlerLeavesTheMap)
{
    s16 mine = make_thing(TT_MINE, 12, 5000, 5000);
    things[mine].Health = 10;
    // Calls the handler directly with a mine in place of a person; strength 100 is more than its
    // health of 10.
    do_shockwave_person(0, 0, 0, 100, &things[mine], nullptr);
    // In a cell list things have positive indexes and simple things negative ones, so a positive
    // entry here would be the mine.
    for (s16 i : chain(5000 >> 8, 5000 >> 8))
        EXPECT_LT(i, 0) << "the mine is taken off its cell; only the bangs stand there";
    EXPECT_NE(things[mine].ListPrev == 0 && things_used_head != mine, false) << "back in the pool";
    EXPECT_EQ(bangs().size(), 2u) << "a type-20 bang: 21 and 22";
}

// Its bang stands where the mine stood: at its fine height, not at that
// height's altitude units read as fine units (near the height 0 of the map).
TEST_F(Shockwaves, AMineBlownInThePersonHandlerBangsAtItsOwnHeight)
{
    s16 mine = make_thing(TT_MINE, 12, 5000, 5000);
    set_thing_fine_y(&things[mine], alt_to_fine(AltHeight(64)));
    things[mine].Health = 10;
    do_shockwave_person(0, 0, 0, 100, &things[mine], nullptr);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(bangs().empty());
    for (s16 b : bangs())
        EXPECT_EQ(thing_fine_y(&sthings[b]), alt_to_fine(AltHeight(64)));
}

TEST_F(Shockwaves, ABrokenCellChainEndsWithALogLine)
{
    Thing *p = person(5000, 5000);
    // The person's next link is its own index, so a plain walk of this cell would not end.
    p->MapwhoNext = p->SelfIndex;  // a cycle
    do_shockwave(5000, AltHeight(0), 5000, 256, 1, nullptr);
    EXPECT_NE(log_text().find("KRVN: do_shockwave: Infinite loop in mapwho things list"), std::string::npos);
    // Undoes the loop, so later walks of this cell end normally.
    p->MapwhoNext = 0;
}

} // namespace
