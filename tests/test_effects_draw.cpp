// Debris faces, fire flames, beams, strands and bangs in the draw list, under
// the plain camera of the enlisting tests: a camera-relative point (x, y, z)
// shows at (320 + x / 8, 240 - y / 8) at depth z.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "anim_fixture.h"
#include "draw_canvas.h"
#include "enginapp.h"
#include "control.h"
#include "enginbckt.h"
#include "enginbeam.h"
#include "engincam.h"
#include "plain_view.h"
#include "engine_records.h"
#include "enginexpl.h"
#include "enginlist.h"
#include "game.h"
#include "hud_camera.h"
#include "kv_log_env.h"
#include "lqmaths.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "render_world_fixture.h"
#include "renderer.h"
#include "thing.h"
#include "tngobjdrw.h"

namespace {

::testing::Environment *const effects_env = add_temp_dir_log_env("effects_draw");
// The canvas tests clear to this value and count every other byte as drawn, so it must differ from
// the colours they draw in: 9, 12, 14, 16 and colour_lookup[2], which is 102 here.
constexpr u8 BG_COLOUR = 250;

// Points the game's global tables at vectors the fixture owns, so each test starts with empty
// lists and its own things. The globals are let go in TearDown, before the vectors die with the
// fixture.
struct EffectsDraw : testing::Test {
    RenderWorld w;
    std::vector<SortSprite> sprites;
    std::vector<SortLine> lines;
    // Owners and targets are found by index in the global things table, so tests fill slots such
    // as things[10] here and then pass 10 as the owner.
    std::vector<Thing> thing_pool = std::vector<Thing>(THINGS_LIMIT);
    Thing *saved_things = nullptr;
    // lqSeed as it stood at the end of SetUp. A test that draws from this generator or sets it
    // must put the old value back before it ends, or the check in TearDown fails.
    u32 main_seed = 0;

    void SetUp() override
    {
        saved_things = things;
        things = thing_pool.data();
        sprites.assign(64, SortSprite{});
        lines.assign(4096, SortLine{});
        // Each limit comes from the size of its vector, so pointer and limit must be changed
        // together.
        game_sort_sprites = sprites.data();
        sort_sprites_limit = (u32)sprites.size();
        game_sort_lines = lines.data();
        sort_lines_limit = (u32)lines.size();
        reset_drawlist();
        lqDisplay.GraphicsScreenWidth = 640;
        lqDisplay.GraphicsScreenHeight = 480;
        plain_view_camera(1000, 0, 2000);
        render_floor_flags = 0;
        render_anim_turn = 0;
        // Gives each colour index a known value of its own: index 3 reads as 103 and index 7 as
        // 107, which the bang rows spell out as numbers.
        for (int i = 0; i < COLOUR_LOOKUP_LEN; i++)
            colour_lookup[i] = (u8)(100 + i);
        main_seed = lqSeed;
    }
    void TearDown() override
    {
        EXPECT_EQ(lqSeed, main_seed) << "drawing must not move the game's generator";
        game_sort_sprites = nullptr;
        game_sort_lines = nullptr;
        sort_sprites_limit = sort_lines_limit = 0;
        things = saved_things;
    }
    // Record 1 is the first one used, so the counter of the next free record stands one above the
    // number in use. Slices count the same way, while lines start at lines[0] and need no
    // correction.
    s32 items() const { return next_draw_item - 1; }
    s32 slices() const { return next_special_obj_face4 - 1; }
    s32 count_lines() const { return next_sort_line; }
};

// Returns the state a generator reaches from seed after the given number of draws. It runs the
// real generator on its live state and then puts that back, so gen must be the function that steps
// *state. Tests use it to pin the exact number of draws a call makes.
u32 seed_after(u32 seed, s32 draws, u16 (*gen)(), u32 *state)
{
    const u32 saved = *state;
    *state = seed;
    for (s32 i = 0; i < draws; i++)
        gen();
    const u32 r = *state;
    *state = saved;
    return r;
}

// Debris faces --------------------------------------------------------------

TEST_F(EffectsDraw, DebrisPoolHandsOutRecordsOneTo1023)
{
    init_explode_faces();
    std::vector<bool> seen(EX_FACES_COUNT, false);
    // Record 0 is never handed out, because 0 is the answer for an empty pool. That leaves one
    // record fewer than the table holds.
    for (int i = 0; i < EX_FACES_COUNT - 1; i++) {
        const u16 f = explode_face_alloc();
        ASSERT_TRUE(f >= 1 && f < EX_FACES_COUNT && !seen[f]) << i;
        seen[f] = true;
    }
    EXPECT_EQ(explode_face_alloc(), 0);
    // A non-zero timer is planted first, so the check after the delete proves that the delete
    // cleared it.
    ex_faces[500].Timer = 7;
    explode_face_delete(500);
    EXPECT_EQ(ex_faces[500].Timer, 0);
    // The pool was empty before the delete, so 500 is the one record it can give, and the next
    // call must fail again.
    EXPECT_EQ(explode_face_alloc(), 500);
    EXPECT_EQ(explode_face_alloc(), 0);
}

// A turn is 2048 units, so 512 is a quarter turn: it carries (100, 0, 0) to (0, 0, 100). Whole
// turns in either direction must leave the point as it was.
TEST_F(EffectsDraw, DebrisPointRotation)
{
    struct {
        s32 a, b;
        s16 in[3], out[3];
    } rows[] = {
        {0, 0, {100, 20, -30}, {100, 20, -30}},
        {2048, -2048, {100, 20, -30}, {100, 20, -30}},  // modulo a turn
        {512, 0, {100, 0, 0}, {0, 0, 100}},             // about the vertical
        {0, 512, {0, 100, 0}, {0, 0, 100}},             // then about X
    };
    for (const auto &r : rows) {
        // The angles are set in a separate call and kept for the point rotation that follows, so
        // this must come first. The rotation then overwrites its three arguments in place.
        set_explode_face_rotate_angle(r.a, r.b);
        s16 x = r.in[0], y = r.in[1], z = r.in[2];
        explode_face_point_rotate(&x, &y, &z);
        EXPECT_EQ(x, r.out[0]) << r.a << " " << r.b;
        EXPECT_EQ(y, r.out[1]) << r.a << " " << r.b;
        EXPECT_EQ(z, r.out[2]) << r.a << " " << r.b;
    }
}

// Three faces are enlisted and two reach the draw list. The one off to the left still uses up
// screen points, so the offsets of later faces don't depend on what is in view.
TEST_F(EffectsDraw, DebrisFacesTakeTheirPointsEvenWhenOffTheView)
{
    init_explode_faces();
    ExFace &seen = ex_faces[1];
    seen.Type = 1, seen.Timer = 5;
    seen.X = 1000 + 80, seen.Y = 0, seen.Z = 2000 + 400;
    // Corners of a type 1 face are relative to its position. Corner 0 lies 80 right of the camera
    // and shows at 320 + 80 / 8 = 330, corner 1 at 320 + 96 / 8 = 332. Corner 2 is the farthest,
    // at depth 400 + 50 = 450.
    seen.Points[0] = {0, 0, 0}, seen.Points[1] = {16, 0, 0}, seen.Points[2] = {0, 16, 50};
    ExFace &left = ex_faces[2];
    left = seen;
    // 8000 to the left shows at 320 - 1000 = -680, well off the screen.
    left.X = 1000 - 8000;
    ExFace &slab = ex_faces[3];  // type 3: the corners are map positions
    slab.Type = 3, slab.Timer = 1;
    slab.Points[0] = {1000, 0, 2100}, slab.Points[1] = {1016, 0, 2100}, slab.Points[2] = {1000, 16, 2100};
    slab.Points[3] = {1016, 16, 2300};
    // Starting at 5 and not at the beginning shows that the offsets follow the running counter:
    // points 5 to 7, 8 to 10, then 11 to 14 for the four corners, which leaves 15 as the next.
    next_screen_point = 5;
    enlist_draw_explode_type1(1, 3);
    enlist_draw_explode_type1(2, 3);
    enlist_draw_explode_type3(3, 4);
    EXPECT_EQ(seen.PointOffset, 5);
    EXPECT_EQ(left.PointOffset, 8);
    EXPECT_EQ(slab.PointOffset, 11);
    EXPECT_EQ(next_screen_point, 15);
    EXPECT_EQ(w.spoints[5].X, 330);
    EXPECT_EQ(w.spoints[6].X, 332);
    EXPECT_EQ(w.spoints[11].X, 320);
    ASSERT_EQ(items(), 2);
    EXPECT_EQ((u16)game_draw_list[1].Type, DrIT_EX_FACE);
    EXPECT_EQ((u16)game_draw_list[1].Child, 1);
    EXPECT_EQ((u16)game_draw_list[2].Child, 3);
    // The depth is the farthest corner's.
    EXPECT_EQ(buckets[450 + BUCKET_DEPTH_BIAS], 1);
    // The slab's corners lie at depths 100 and 300, so it is filed under 300. The bucket holds the
    // draw item's number, 2, and not the face's number, 3.
    EXPECT_EQ(buckets[300 + BUCKET_DEPTH_BIAS], 2);
}

// Flames ---------------------------------------------------------------------

struct Flames : EffectsDraw {
    AnimFixture anim{{solid_image(2, 2, 9)}};
    void SetUp() override
    {
        // The base setup comes first and records lqSeed, so the teardown check also covers the
        // flame setup below it.
        EffectsDraw::SetUp();
        // Animations 923 and 924: rings of three frames from frames 1 and 4.
        anim.frames.assign(7, Frame{});
        for (u16 f = 1; f <= 6; f++)
            anim.frames[f].Next = (f == 3) ? 1 : (f == 6) ? 4 : (u16)(f + 1);
        anim.starts.assign(1000, 0);
        anim.starts[923] = 1;
        anim.starts[924] = 4;
        anim.install();
        // Refills the flame pool, so the first flame spawned in a test gets record 1.
        FIRE_init();
    }
};

TEST_F(Flames, SpreadLandsBelowAndAboveThePoint)
{
    const u32 saved = lqSeed;
    // A fixed seed makes the extremes repeatable: 511 flames give 1022 offsets on two axes, enough
    // here to meet both ends of the range.
    lqSeed = 0x1234567;
    s32 lo = 1000, hi = -1000;
    for (int i = 0; i < FIRE_FLAMES_COUNT - 1; i++) {
        const u16 f = FIRE_spawn_flame(5000, EighthHeight(80), 6000, 63, 3, 5, 9);
        ASSERT_NE(f, 0) << i;
        const FireFlame &fl = FIRE_flame[f];
        for (s32 d : {fl.X - 5000, fl.Z - 6000}) {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        EXPECT_EQ(fl.Y, 80);
        // Type 5 has a base life of 53, so 53 + 15 = 68 is the longest.
        EXPECT_TRUE(fl.Life >= 53 && fl.Life <= 68) << (int)fl.Life;
        EXPECT_TRUE(fl.AnimSpeed >= 50 && fl.AnimSpeed <= 113);
        EXPECT_TRUE(fl.AnimTimer >= 0);
        EXPECT_TRUE(fl.Frame >= 4 && fl.Frame <= 6) << fl.Frame;
        EXPECT_EQ(fl.Size, 3);
        EXPECT_EQ(fl.SizeAccel, -1);
        EXPECT_EQ(fl.StepTimer, 9);
    }
    // A spread of 63 gives 64 possible offsets, -31 to 32, so the range leans one unit to the
    // positive side.
    EXPECT_EQ(lo, -31);
    EXPECT_EQ(hi, 32);
    // 511 flames: the pool is empty.
    EXPECT_EQ(dword_1E08BC, 511);
    EXPECT_EQ(FIRE_spawn_flame(5000, EighthHeight(80), 6000, 63, 3, 5, 9), 0);
    lqSeed = saved;
}

// A flame's type gives its animation (923: frames 1 to 3, 924: frames 4 to
// 6) and its base life: Life runs over base .. base + 15.
TEST_F(Flames, TypesTakeTheirAnimationAndLife)
{
    const u32 saved = lqSeed;
    struct Row {
        u8 Type;
        u16 FirstFrame;
        u8 Life;
    } rows[] = {
        {4, 1, 43}, {6, 1, 43}, {7, 1, 43}, {5, 4, 53}, {8, 4, 53}, {9, 4, 53}, {10, 1, 53}, {21, 1, 53},
    };
    for (const Row &r : rows) {
        // Eight types with 200 flames each would need 1600 records and the pool has 511, so it is
        // refilled for each type.
        FIRE_init();
        u8 lo = 255, hi = 0;
        for (u32 i = 0; i < 200; i++) {
            // Seeds far apart: successive draws of the generator share
            // their low bits.
            lqSeed = 4711 + i * 2654435761u;
            const u16 f = FIRE_spawn_flame(100, EighthHeight(0), 100, 0, 0, r.Type, 1);
            ASSERT_NE(f, 0);
            const FireFlame &fl = FIRE_flame[f];
            EXPECT_EQ(fl.Type, r.Type);
            EXPECT_TRUE(fl.Frame >= r.FirstFrame && fl.Frame <= r.FirstFrame + 2) << (int)r.Type << ": " << fl.Frame;
            lo = std::min(lo, fl.Life);
            hi = std::max(hi, fl.Life);
        }
        // Both ends must be met exactly, not just kept to. The 200 seeds per type have only 16
        // life values to cover.
        EXPECT_EQ(lo, r.Life) << (int)r.Type;
        EXPECT_EQ(hi, r.Life + 15) << (int)r.Type;
    }
    lqSeed = saved;
}

TEST_F(Flames, DrawsFourNumbersBeforeThePoolTestThenTheStartFramesAndThePhase)
{
    const u32 saved = lqSeed;
    // An empty pool: exactly the four draws.
    lqSeed = 777;
    // With 0 as the next free record the pool counts as empty. The spawn then fails, but only
    // after its first four draws, so a full pool still moves the game's generator.
    word_1E08B8 = 0;
    EXPECT_EQ(FIRE_spawn_flame(0, EighthHeight(0), 0, 0, 0, 4, 1), 0);
    EXPECT_EQ(lqSeed, seed_after(777, 4, LqRandomAnyShort, &lqSeed));
    // With a record: one more draw per start frame tried and one for the
    // phase; the frame moved on once for every draw whose low bits were set.
    FIRE_init();
    lqSeed = 777;
    s32 tries = 0;
    u16 frame_expected = 1;
    {
        // Works out the expected start frame by replaying the generator from the same seed: four
        // draws are skipped, then each draw with a low bit set moves one frame on, and the first
        // without ends the search. The seed goes back afterwards so that the spawn sees the same
        // numbers.
        const u32 keep = lqSeed;
        for (int i = 0; i < 4; i++)
            LqRandomAnyShort();
        for (;;) {
            tries++;
            if ((LqRandomAnyShort() & 3) == 0)
                break;
            // Type 4 uses the ring of frames 1 to 3, so frame 3 is followed by 1.
            frame_expected = (u16)(frame_expected == 3 ? 1 : frame_expected + 1);
        }
        lqSeed = keep;
    }
    const u16 f = FIRE_spawn_flame(0, EighthHeight(0), 0, 0, 0, 4, 1);
    ASSERT_EQ(f, 1);
    EXPECT_EQ(FIRE_flame[f].Frame, frame_expected);
    // If the third try ends the search, the frame has moved twice, from 1 to 3, and the spawn has
    // made 4 + 3 + 1 = 8 draws.
    EXPECT_EQ(lqSeed, seed_after(777, 4 + tries + 1, LqRandomAnyShort, &lqSeed));
    lqSeed = saved;
}

// The type is checked before anything else is touched: the generator and the head of the free
// records, still 1, must both be unchanged after the call. Types 3 and 11 sit just outside the run
// 4 to 10.
TEST_F(Flames, BadTypeMakesNoFlameAndDrawsNothing)
{
    for (u8 type : {0, 3, 11, 255}) {
        // The mark limits the search to what this call logs, so a message from an earlier type
        // can't satisfy the check.
        const size_t mark = log_mark();
        const u32 seed = lqSeed;
        EXPECT_EQ(FIRE_spawn_flame(0, EighthHeight(0), 0, 0, 0, type, 1), 0) << (int)type;
        EXPECT_EQ(lqSeed, seed);
        EXPECT_EQ(word_1E08B8, 1);
        EXPECT_NE(log_since(mark).find("FIRE_spawn_flame: Bad flame type"), std::string::npos);
    }
}

TEST_F(Flames, FireEnlistsItsChain)
{
    const u32 saved = lqSeed;
    const u16 a = FIRE_spawn_flame(1000, EighthHeight(0), 2100, 0, 0, 10, 1);
    const u16 b = FIRE_spawn_flame(1010, EighthHeight(0), 2150, 0, 0, 21, 1);
    lqSeed = saved;
    // Spawning doesn't join flames to a fire. The caller links them through Next, ends the chain
    // with 0 and stores the first record in FlameHead.
    FIRE_flame[a].Next = b;
    FIRE_flame[b].Next = 0;
    SimpleThing fire{};
    fire.Type = TT_FIRE;
    fire.U.UEffect.FlameHead = (s16)a;
    FIRE_draw_fire(&fire);
    ASSERT_EQ(items(), 2);
    EXPECT_EQ((u16)game_draw_list[1].Type, DrIT_FIRE_FLAME);
    EXPECT_EQ((u16)game_draw_list[2].Child, b);
}

// 300 turns of a fire that makes flames from the game's generator, drawn or
// not between the turns: the same start gives the same flames and the same
// generator state, and the drawing changes neither.
TEST_F(Flames, ThreeHundredTurnsOfFlamesRepeat)
{
    // Plays the whole fire from a fixed seed and folds each turn's flames and generator state into
    // one sum, so a difference in any turn changes the result. The caller's seed is put back at
    // the end.
    auto run = [&](bool draw) {
        const u32 saved = lqSeed;
        lqSeed = 0xC0FFEE;
        FIRE_init();
        SimpleThing fire{};
        fire.Type = TT_FIRE;
        u16 chain = 0;
        u64 sum = 1469598103934665603ull;
        for (u32 turn = 0; turn < 300; turn++) {
            // Old flames go back when the pool runs low, as the fire's
            // ageing would give them back.
            if (dword_1E08BC > 400)
                FIRE_init(), chain = 0;
            for (u32 k = 0; k < 1 + turn % 3; k++) {
                // The type runs over 4 to 9, which mixes both animations and both base lives in
                // one run.
                const u16 f = FIRE_spawn_flame((s16)(1000 + turn % 50), EighthHeight((s16)(8 * k)), 2000 + 300, 63, 0,
                    (u8)(4 + turn % 6), (u8)turn);
                if (f == 0)
                    continue;
                FIRE_flame[f].Next = chain;
                chain = f;
            }
            fire.U.UEffect.FlameHead = (s16)chain;
            if (draw) {
                reset_drawlist();
                FIRE_draw_fire(&fire);
            }
            for (u16 f = chain; f != 0; f = FIRE_flame[f].Next) {
                const FireFlame &fl = FIRE_flame[f];
                for (u32 v : {(u32)fl.X, (u32)fl.Z, (u32)fl.Frame, (u32)fl.Life, (u32)fl.AnimSpeed, (u32)fl.AnimTimer})
                    sum = (sum ^ v) * 1099511628211ull;
            }
            sum = (sum ^ lqSeed) * 1099511628211ull;
        }
        lqSeed = saved;
        return sum;
    };
    const u64 first = run(true);
    // The second drawn run catches state carried over from the first, and the undrawn run catches
    // any effect of the drawing itself.
    EXPECT_EQ(run(true), first);
    EXPECT_EQ(run(false), first);
}

// Beams and strands --------------------------------------------------------

TEST_F(EffectsDraw, AngleRateRows)
{
    struct {
        // Angles take the shorter way round a turn of 2048: from 2000 to 0 is +48, from 0 to 1500
        // is -548. The rate jumps from 10 to 70 between differences of 100 and 101. The width
        // shrinks as the difference grows, from 272 at 0 to 247 at 100, and is 48 for both 548 and
        // 600.
        s32 wanted, heading, rate, width;
    } rows[] = {
        {0, 2000, 10, 260}, {1500, 0, -100, 48}, {100, 0, 10, 247}, {101, 0, 70, 246},
        {0, 0, 0, 272}, {600, 0, 100, 48}, {2047, 0, -10, 271},
    };
    for (const auto &r : rows) {
        s32 width = 0;
        EXPECT_EQ(calc_angle_rate(r.wanted, r.heading, &width), r.rate) << r.wanted << " " << r.heading;
        EXPECT_EQ(width, r.width) << r.wanted << " " << r.heading;
    }
}

TEST_F(EffectsDraw, ElectricLaserDrawsHalfItsSubTypeInBolts)
{
    Thing &owner = things[10];
    owner = Thing{};
    owner.Type = TT_PERSON;
    // Positions of things are in 1/256 of a map unit, hence the shift, while the far end of the
    // laser in VX, VY and VZ is in whole map units.
    owner.X = (1000 - 200) << 8, owner.Z = (2000 + 300) << 8;
    Thing laser{};
    laser.Type = TT_LASER_ELEC;
    laser.Owner = 10;
    laser.VX = 1000 + 200, laser.VY = 0, laser.VZ = 2000 + 300;
    laser.State = 1;
    build_laser_elec(&laser);
    // State 1 draws a single bolt here, and its item count becomes the unit for the rows below.
    // Sub types 1, 3 and 5 halve, rounding down, to 0, 1 and 2 bolts.
    const s32 one = items();
    ASSERT_GT(one, 0);
    laser.State = 0;
    for (u8 sub : {1, 3, 5}) {
        reset_drawlist();
        laser.SubType = sub;
        build_laser_elec(&laser);
        EXPECT_EQ(items(), one * (sub / 2)) << (int)sub;
    }
}

TEST_F(EffectsDraw, BangColumnGreenThenMagenta)
{
    std::memset(shrapnel, 0, sizeof(shrapnel));
    std::memset(phwoar, 0, sizeof(phwoar));
    SimpleThing bang{};
    bang.Type = TT_BANG;
    bang.X = (1000 + 40) << 8, set_thing_fine_y(&bang, FineHeight(0)), bang.Z = (2000 + 500) << 8;
    struct {
        s16 state;
        bool column;
        // The colours are colour_lookup[3] and colour_lookup[7] from the fixture's table. The
        // column stands 40 right of the camera, so its line is at 320 + 40 / 8 = 325.
        u8 colour;
        s32 half_width;  // of the slices around the column's line
    } rows[] = {{0, false, 0, 0}, {50, true, 103, 6}, {99, true, 103, 6}, {150, true, 107, 10}};
    for (const auto &r : rows) {
        reset_drawlist();
        bang.State = r.state;
        draw_bang(&bang);
        if (!r.column) {
            EXPECT_EQ(count_lines(), 0);
            continue;
        }
        ASSERT_GT(count_lines(), 0) << r.state;
        EXPECT_EQ(lines[0].Col, r.colour) << r.state;
        EXPECT_EQ(lines[0].X1, 325) << r.state;
        ASSERT_GT(slices(), 0);
        const ObjectFace4 &f = w.special4[1];
        // The two points lie on opposite sides of the line, so a half width of 6 puts them 12
        // pixels apart.
        EXPECT_EQ(std::abs(w.spoints[f.PointNo[0]].X - w.spoints[f.PointNo[1]].X), 2 * r.half_width) << r.state;
    }
}

TEST_F(EffectsDraw, FlickerGeneratorKeepsItsOwnState)
{
    u32 state = 0x3f69a093;
    const u32 expect[] = {0x3cb525a8, 0x66afbcb2, 0x7b03b1e0, 0xd72c59ca};
    for (u32 e : expect)
        EXPECT_EQ(engine_flicker_step(&state), e);
    // Each bang steps the bangs' state twice; lightning comes when a step
    // lands above 240.
    dword_152E4C = 0x3f69a093;
    dword_176CAC = 0;
    SimpleThing bang{};
    bang.Type = TT_BANG;
    draw_bang(&bang);
    EXPECT_EQ(dword_152E4C, 0x66afbcb2u);
}

TEST_F(EffectsDraw, BeamBothEndsLeftDrawsOnlyItsArcs)
{
    Thing &owner = things[11];
    owner = Thing{};
    // The ends show at 320 - 1125 = -805 and 320 - 1000 = -680, both left of the screen.
    owner.X = (1000 - 9000) << 8, owner.Z = (2000 + 300) << 8;
    Thing beam{};
    beam.Type = TT_LASER29;
    beam.Owner = 11;
    beam.VX = 1000 - 8000, beam.VZ = 2000 + 400;
    beam.Timer1 = 2;
    // The arcs draw from lqSeed_ps, not from the game's lqSeed. Their 2 x 49 = 98 draws are made
    // even when nothing of the beam is in view.
    const u32 seed = lqSeed_ps;
    build_laser29(&beam);
    EXPECT_EQ(slices(), 0);
    EXPECT_EQ(items(), 0);
    // Two arcs were made, each of one bend choice and 16 x 3 bend factors.
    EXPECT_EQ(lqSeed_ps, seed_after(seed, 2 * (1 + 16 * 3), LqRandomPosShort, &lqSeed_ps));
    // On the view: glows and three strips of slices, flagged and valued.
    owner.X = (1000 - 300) << 8;
    beam.VX = 1000 + 300;
    reset_drawlist();
    build_laser29(&beam);
    ASSERT_GT(slices(), 2);
    const ObjectFace4 &last = w.special4[next_special_obj_face4 - 1];
    EXPECT_EQ(last.Flags, 15);
    EXPECT_EQ(last.Object, colour_lookup[1]);
    EXPECT_EQ(last.Colour, beam_slice_colour(2));
}

TEST_F(EffectsDraw, BeamLevelRowStaysInTheColourTables)
{
    const u8 c = colour_lookup[4];
    // Reads the colour tables as rows of 256 bytes, one row per level. The row is 32 + 2 * level,
    // held between 0 and the last row: level 10 reads row 52, level -100 would give -168 and reads
    // row 0.
    u8 *rows = reinterpret_cast<u8 *>(&pixmap);
    const s32 nrows = (s32)(sizeof(pixmap) / 256);
    const u8 first = rows[c], last = rows[(size_t)(nrows - 1) * 256 + c];
    // Each of the three rows gets its own mark in the column of colour c, so the byte returned
    // tells which row was read.
    rows[c] = 0x51;
    rows[(size_t)(nrows - 1) * 256 + c] = 0x52;
    rows[(size_t)(32 + 2 * 10) * 256 + c] = 0x53;
    EXPECT_EQ(beam_slice_colour(10), 0x53);
    EXPECT_EQ(beam_slice_colour(200), 0x52);
    EXPECT_EQ(beam_slice_colour(30000), 0x52);
    EXPECT_EQ(beam_slice_colour(-100), 0x51);
    rows[c] = first;
    rows[(size_t)(nrows - 1) * 256 + c] = last;
}

TEST_F(EffectsDraw, MuzzleOffsetOutsideTheTableIsNone)
{
    Thing shooter{};
    shooter.U.UPerson.Angle = 3;
    byte_176D49 = 0;
    // Angle 3 with start frame 0 reads entry 4. A start frame of BUL_STARTS_COUNT - 4 therefore
    // lands on BUL_STARTS_COUNT, the first index past the table.
    bul_starts[4][0] = 5, bul_starts[4][1] = -7;
    s32 dx = 99, dy = 99;
    EXPECT_TRUE(bul_start_offset(&shooter, &dx, &dy));
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -7);
    for (u16 start : {(u16)(BUL_STARTS_COUNT - 4), (u16)60000}) {
        shooter.StartFrame = start;
        EXPECT_FALSE(bul_start_offset(&shooter, &dx, &dy)) << start;
        // A failed lookup writes zeros over the offsets and doesn't leave the old 5 and -7, so a
        // caller that ignores the result adds nothing.
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
    }
    EXPECT_FALSE(bul_start_offset(nullptr, &dx, &dy));
    bul_starts[4][0] = bul_starts[4][1] = 0;
}

TEST_F(EffectsDraw, GuidedTrailOfFiveSlicesReadsTheGhostRowsForItsFirst)
{
    Thing &target = things[12];
    target = Thing{};
    target.X = (1000 + 300) << 8, target.Z = (2000 + 300) << 8;
    Thing laser{};
    laser.Type = TT_LASER_GUIDED;
    laser.X = (1000 - 100) << 8, laser.Z = (2000 + 300) << 8;
    laser.U.UWeapon.Heading = 512;  // along +x: across the screen
    build_laser_guided_piece(&laser);
    EXPECT_EQ(slices(), 0) << "no target, no trail";
    // The target is an index into things, and 0 means none, which is why the first build made no
    // slices.
    laser.PTarget = 12;
    build_laser_guided_piece(&laser);
    ASSERT_EQ(slices(), 5);
    const u8 *rows = reinterpret_cast<const u8 *>(&pixmap);
    // Level 71 lies in the ghost table (row 7 of it).
    EXPECT_EQ(w.special4[1].Colour, rows[71 * 256 + colour_lookup[2]]);
    EXPECT_EQ(w.special4[1].Flags, 10);
    EXPECT_EQ(w.special4[1].Object, 33);
    EXPECT_EQ(w.special4[4].Object, 45);
    // The last slice is drawn another way: no flags, and a plain colour in Object where the first
    // and fourth hold 33 and 45.
    EXPECT_EQ(w.special4[5].Flags, 0);
    EXPECT_EQ(w.special4[5].Object, colour_lookup[1]);
}

TEST_F(EffectsDraw, RazorWireOfAnotherGroupShowsEvery32ndTurn)
{
    Thing wire{};
    wire.Type = TT_RAZOR_WIRE;
    wire.SubType = 1;
    wire.U.UWeapon.Group = 5;
    wire.X = (1000 - 300) << 8, wire.Z = (2000 + 300) << 8;
    wire.VX = 1000 + 300, wire.VZ = 2000 + 300;
    // Leaves the local player without a person of group 5, so the wire belongs to another group.
    players[local_player_no].ControlledThing[0] = 0;
    const u32 turn = gameturn;
    struct {
        u32 turn;
        u8 sub;
        bool shows;
    } rows[] = {{64, 1, true}, {65, 1, false}, {96, 1, true}, {96, 0, false}, {128, 0, true}};
    for (const auto &r : rows) {
        reset_drawlist();
        gameturn = r.turn;
        wire.SubType = r.sub;
        build_razor_wire(&wire);
        EXPECT_EQ(slices() > 0, r.shows) << r.turn << " " << (int)r.sub;
        // Drawn at most once a turn.
        const s32 n = slices();
        // The list isn't reset before this second build, so a repeated wire would show up as extra
        // slices.
        build_razor_wire(&wire);
        EXPECT_EQ(slices(), n);
        if (n > 0) {
            EXPECT_EQ(w.special4[1].Flags, 10);
        }
    }
    gameturn = turn;
}

TEST_F(EffectsDraw, StasisPodRingsAndTimePodDisc)
{
    SimpleThing pod{};
    pod.Type = TT_STASIS_POD;
    pod.X = 1000 << 8, pod.Z = (2000 + 400) << 8;
    pod.Radius = 0;
    build_stasis_pod(&pod);
    EXPECT_EQ(count_lines(), 0);
    pod.Radius = 100;
    build_stasis_pod(&pod);
    // The total of 512 lines stays well under the 4096 the fixture provides, so the count isn't
    // cut short by the limit.
    EXPECT_EQ(count_lines(), 8 * 64);
    for (s32 i = 0; i < count_lines(); i++)
        ASSERT_EQ(lines[(size_t)i].Flags, 2) << i;
    reset_drawlist();
    pod.Type = TT_TIME_POD;
    pod.Radius = 16 * 20;
    build_time_pod(&pod);
    EXPECT_GT(slices(), 0);
    EXPECT_EQ(w.special4[1].Colour, colour_lookup[4]);
}

TEST_F(EffectsDraw, FiftyFramesOfEffectsLeaveTheGameGeneratorAlone)
{
    std::memset(shrapnel, 0, sizeof(shrapnel));
    std::memset(phwoar, 0, sizeof(phwoar));
    Thing &owner = things[13];
    owner = Thing{};
    owner.X = (1000 - 300) << 8, owner.Z = (2000 + 300) << 8;
    Thing beam{};
    beam.Owner = 13;
    beam.VX = 1000 + 300, beam.VZ = 2000 + 600;
    SimpleThing bang{};
    bang.X = (1000 + 40) << 8, bang.Z = (2000 + 500) << 8;
    bang.State = 150;
    SimpleThing strand{};
    strand.X = (1000 - 50) << 8, strand.Z = (2000 + 200) << 8;
    strand.U.UEffect.W0 = 1000 + 50, strand.U.UEffect.W2 = 2000 + 200;
    // A fire of flames made beforehand (making them draws from the game's
    // generator; drawing them does not).
    FIRE_init();
    // Two seeds are kept: this one is put back at the end for the teardown check, and the one
    // taken after the flames are made is what the 50 drawn frames must not move.
    const u32 before_flames = lqSeed;
    SimpleThing fire{};
    u16 chain = 0;
    for (int k = 0; k < 20; k++) {
        const u16 f = FIRE_spawn_flame((s16)(1000 + 4 * k), EighthHeight(0), 2000 + 300, 31, 0, 4, 5);
        FIRE_flame[f].Next = chain;
        chain = f;
    }
    fire.U.UEffect.FlameHead = (s16)chain;
    const u32 seed = lqSeed;
    for (int frame = 0; frame < 50; frame++) {
        reset_drawlist();
        // Runs the beam's timer over 0 to 3, so the frames don't all draw the same beam.
        beam.Timer1 = (s16)(frame % 4);
        build_laser29(&beam);
        build_laser38(&beam);
        build_laser_elec(&beam);
        draw_bang(&bang);
        build_electricity_strand(&strand, 0);
        FIRE_draw_fire(&fire);
    }
    EXPECT_EQ(lqSeed, seed);
    lqSeed = before_flames;
}

// Text and lines at projected map points -------------------------------------

TEST_F(EffectsDraw, TextNumbersAndLinesAtProjectedPoints)
{
    DrawCanvas canvas(640, 480, 0, 0, 640, 480);
    canvas.clear(BG_COLOUR);
    struct {
        s32 x, z;
        // The offsets 80, -4000 and 3000 show at x = 330, -180 and 695, so only the first lies on
        // a screen 640 wide. The last also has depth 0.
        bool drawn;
    } rows[] = {{1000 + 80, 2000 + 100, true}, {1000 - 4000, 2000 + 100, false}, {1000 + 3000, 2000, false}};
    for (const auto &r : rows) {
        canvas.clear(BG_COLOUR);
        draw_text_transformed_col(r.x, EighthHeight(0), r.z, "AB", 9);
        EXPECT_EQ(canvas.count_not(BG_COLOUR) > 0, r.drawn) << r.x;
        if (r.drawn) {
            EXPECT_EQ(canvas.win(330 + 1, 240), 9);
        }
    }
    // Numbers and labels at the ground (a flat map at height 0) in red.
    canvas.clear(BG_COLOUR);
    draw_number_transformed_at_ground(1000 + 80, 2000 + 100, -42);
    EXPECT_GT(canvas.count_not(BG_COLOUR), 0);
    // Every pixel must be background or red, so digits in another colour fail even though
    // something was drawn.
    for (s32 i = 0; i < 640 * 480; i++)
        ASSERT_TRUE(canvas.screen[i] == BG_COLOUR || canvas.screen[i] == colour_lookup[2]);
    // A line only when both ends fall inside the screen.
    canvas.clear(BG_COLOUR);
    draw_line_transformed_at_ground(1000 - 80, 2000, 1000 + 80, 2000, 12);
    EXPECT_EQ(canvas.win(320, 240), 12);
    // The line runs from 310 to 330, so 311 lies just inside its left end and 308 just outside.
    EXPECT_EQ(canvas.win(311, 240), 12);
    EXPECT_EQ(canvas.win(308, 240), BG_COLOUR);
    canvas.clear(BG_COLOUR);
    // The left end shows at -680 and the right end at 330. The line is left out whole, not cut at
    // the screen's edge.
    draw_line_transformed_col(1000 - 8000, EighthHeight(0), 2000, 1000 + 80, EighthHeight(0), 2000, 12);
    EXPECT_EQ(canvas.count_not(BG_COLOUR), 0);
    // The confirmation box: fill and two edges, lit or not.
    for (u8 lit : {0, 1}) {
        canvas.clear(BG_COLOUR);
        draw_purple_rect(10, 10, 20, 8, lit);
        // The three probes hit the fill, the top edge and the left edge. Lighting the box lowers
        // each colour by 2.
        EXPECT_EQ(canvas.win(15, 14), lit ? 14 : 16);
        EXPECT_EQ(canvas.win(15, 10), lit ? 12 : 14);
        EXPECT_EQ(canvas.win(10, 14), lit ? 12 : 14);
    }
    // Checked last, so it covers everything drawn above, including the labels and lines that fall
    // off the screen.
    EXPECT_TRUE(canvas.guards_intact());
}

// Labels and lines at the ground of a hill under a camera at its height stand
// where they stand at the ground of flat land under a camera at 0.
TEST_F(EffectsDraw, TextAndLinesAtTheGroundOfAHillStandAsOnFlatGround)
{
    DrawCanvas canvas(640, 480, 0, 0, 640, 480);
    std::vector<u8> flat;
    // Height 0 must come first, since its picture is what the hill's is compared with.
    for (s32 h : {0, 128}) {
        SCOPED_TRACE(h);
        // The whole map is raised, so the ground is at h under both ends of the line and under the
        // label, and the camera is raised by the same amount.
        for (MapElement &m : w.map)
            m.Alt = (s16)h;
        plain_view_camera(1000, h, 2000);
        canvas.clear(BG_COLOUR);
        draw_text_transformed_at_ground(1000 + 80, 2000 + 100, "AB");
        draw_line_transformed_at_ground(1000 - 80, 2000 + 50, 1000 + 80, 2000 + 50, 12);
        const std::vector<u8> picture(canvas.screen, canvas.screen + 640 * 480);
        if (h == 0)
            flat = picture;
        else
            EXPECT_TRUE(picture == flat) << "the label and the line moved on the hill";
    }
    // Keeps two blank pictures from passing as equal. The line covers about 21 pixels, from 310 to
    // 330, so more than 30 also needs the label.
    EXPECT_GT(std::count_if(flat.begin(), flat.end(), [](u8 c) { return c != BG_COLOUR; }), 30);
    plain_view_camera(1000, 0, 2000);
}

} // namespace
