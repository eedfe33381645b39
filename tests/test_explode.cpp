// Debris faces and exploding objects and buildings: the debris kinds' turns,
// subdivision, the makers and the pool, the scanner queue, and a building's
// collapse with its footprint, roof, neighbours and surroundings.
#include "building_world_fixture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bang.h"
#include "engincam.h"
#include "explode.h"
#include "lvfiles.h"
#include "packet_input.h"
#include "people.h"
#include "vehmech.h"
#include "weapon.h"

namespace {

// Record of what the code under test asked of its hooks. The hook lambdas capture nothing, so they
// write to the one global object, which SetUp and the tests with several rows replace with an
// empty one.
struct ExplodeCalls {
    struct Bang {
        s32 X, Y, Z, Type;
    };
    struct Shock {
        s32 Dist, Strength;
        s16 Thing;
    };
    std::vector<Bang> Bangs;
    std::vector<std::pair<s32, s32>> Craters;
    std::vector<u8> Fires;
    std::vector<RedoScanner> Scanner;
    // Holds the index of each building the collapse hook was given. One test also enters mounted
    // guns here with a negated index, so that the order of both can be checked in one list.
    std::vector<s16> Collapses;
    std::vector<s32> SolidTris;
    std::vector<s32> Remeshed;  // x1, z1, x2, z2
    std::vector<Shock> Shocks;
    std::vector<std::pair<s16, u16>> Deaths;
    std::vector<s16> Crashes, MechBlasts;
    std::vector<s16> FreedOnChain;  // things freed while still on a cell chain
};
ExplodeCalls calls;

// Tells whether a thing is still linked into the chain of the cell its position falls in. Bits 16
// and up of a coordinate are the cell. The callback returns true so that the walk goes on to the
// end of the chain, at most 100 steps.
TqBool on_cell_chain(s16 idx, s32 x, s32 z)
{
    TqBool found = false;
    for_each_thing_on_mapwho(map_element(x >> 16, z >> 16)->MapwhoHead, 100, [&](s16 i) {
        found = found || i == idx;
        return true;
    });
    return found;
}

class Explode : public BuildingWorld {
protected:
    // Traffic nodes owned by the fixture; SetUp points game_traffic_nodes at them. They must
    // outlive a collapse, which looks through them for locks held by a gate.
    std::vector<TrafficNode> nodes = std::vector<TrafficNode>(8);

    void SetUp() override
    {
        BuildingWorld::SetUp();
        calls = ExplodeCalls{};
        init_object_explode_faces();
        // Write and read index of the scanner queue. Equal values mean that nothing waits, so each
        // test starts with an empty queue.
        dword_1AA5C4 = dword_1AA5C8 = 0;
        expl_unkn_cor_x = expl_unkn_cor_z = 0;
        bang_set_detail_level(0);
        current_map = 1;
        // The defaults go in first and the recorders over them. Hooks not named below therefore
        // run their default, and a test can replace a single one afterwards.
        explode_hooks = explode_hooks_default;
        explode_hooks.bang_new4 = [](s32 x, FineHeight y_h, s32 z, s32 t) { const s32 y = y_h.raw(); calls.Bangs.push_back({x, y, z, t}); };
        explode_hooks.quick_crater = [](s32 x, s32 z, u32) { calls.Craters.push_back({x, z}); };
        explode_hooks.FIRE_new = [](s32, EighthHeight, s32, u8 k) { calls.Fires.push_back(k); };
        explode_hooks.scanner_fill_in_a_little_bit = [](s32 a, s32 b, s32 c, s32 d) {
            calls.Scanner.push_back({(u8)a, (u8)b, (u8)c, (u8)d});
        };
        explode_hooks.collapse_building = [](s32, AltHeight, s32, Thing *p) {
            calls.Collapses.push_back(p->SelfIndex);
            // The recorder only notes the building, so it sets the destroyed flag itself; code
            // that goes on to look at this thing then finds it gone.
            p->Flag |= BldF_Destroyed;
        };
        explode_hooks.make_triangle_solid = [](s32 t) { calls.SolidTris.push_back(t); };
        explode_hooks.triangulation_unkn_func_002 = [](s32 a, s32 b, s32 c, s32 d) {
            calls.Remeshed.insert(calls.Remeshed.end(), {a, b, c, d});
        };
        explode_hooks.set_person_dead = [](Thing *p, u16 how) {
            calls.Deaths.push_back({p->SelfIndex, how});
            // As with buildings, the flag is set here because the recorder does nothing else to
            // the person.
            p->Flag |= PF_DESTROYED;
        };
        explode_hooks.start_crashing = [](Thing *p) { calls.Crashes.push_back(p->SelfIndex); };
        explode_hooks.init_mech_explode = [](Thing *p) { calls.MechBlasts.push_back(p->SelfIndex); };
        explode_hooks.play_dist_sample = [](Thing *, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        explode_hooks.remove_thing = [](s16 i) {
            // The chain has to be looked at before the slot is freed. A thing freed while linked
            // would leave its cell pointing at a free slot, and FreedOnChain is how a test sees
            // that.
            if (on_cell_chain(i, things[i].X, things[i].Z))
                calls.FreedOnChain.push_back(i);
            remove_thing(i);
        };
        explode_hooks.remove_sthing = [](s16 i) {
            if (on_cell_chain(i, sthings[i].X, sthings[i].Z))
                calls.FreedOnChain.push_back(i);
            remove_sthing(i);
        };
        game_traffic_nodes = nodes.data();
        // These tests want the default building explosion, whatever the base fixture has put in
        // this hook.
        building_hooks.ExplodeBuilding = building_hooks_default.ExplodeBuilding;
    }

    void TearDown() override
    {
        // Hooks and pool are global, so they go back to their start state before the base fixture
        // takes its world down.
        explode_hooks = explode_hooks_default;
        init_object_explode_faces();
        BuildingWorld::TearDown();
    }

    // A box object at cell (cx, cz): w by d cells, height h, its four walls
    // and a walkable roof as quads (walk triangles 10 + 2k, 11 + 2k) and one
    // triangle on the roof.
    u16 make_box(s32 cx, s32 cz, s32 w, s32 d, s16 h)
    {
        // Objects, points and faces are taken from the shared counters, so boxes made one after
        // another get neighbouring ranges. A test that wants the same slots again sets the
        // counters back to 1.
        u16 o = next_object++;
        Object &obj = objects[o];
        obj = Object{};
        obj.MapX = (s16)(cx * 256);
        obj.MapZ = (s16)(cz * 256);
        obj.StartPoint = next_object_point;
        // A cell is 256 map units wide. One unit is taken off so that the far side stays in the
        // box's last cell: w = 2 gives 511, not 512.
        const s16 W = (s16)(w * 256 - 1), D = (s16)(d * 256 - 1);
        // The bits of a corner's number say where it is: bit 0 the far x, bit 1 the far z, bit 2
        // the top. Corner 6 is thus (0, h, D).
        const s16 xs[8] = {0, W, 0, W, 0, W, 0, W}, ys[8] = {0, 0, 0, 0, h, h, h, h},
                  zs[8] = {0, 0, D, D, 0, 0, D, D};
        for (int k = 0; k < 8; k++)
            points[next_object_point++] = ObjectPoint{0, xs[k], ys[k], zs[k], 0, 0};
        // The end point is the last one in use, not one past it.
        obj.EndPoint = (u16)(next_object_point - 1);
        const u16 p0 = obj.StartPoint;
        // Four walls, then the roof. Corners go row by row, not round the edge: the second and
        // third are neighbours of the first and the fourth lies opposite it. The slab tests give
        // their corners in the same order.
        const u16 quads[5][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}, {4, 5, 6, 7}};
        obj.StartFace4 = next_object_face4;
        obj.NumbFaces4 = 5;
        for (int q = 0; q < 5; q++) {
            ObjectFace4 &f = faces4[next_object_face4++];
            f = ObjectFace4{};
            for (int k = 0; k < 4; k++)
                f.PointNo[k] = (u16)(p0 + quads[q][k]);
            // Textures 100 to 104 name the quads, 104 being the roof, and 99 the triangle. The
            // tests use them to tell which face a debris record came from.
            f.Texture = (u16)(100 + q);
            f.DrawMode = 5;
            f.Colour = 7;
            f.Object = o;
            // The roof, q = 4, gets walk triangles 18 and 19; a collapse is expected to hand
            // exactly these to make_triangle_solid.
            f.WalkTriA = (s16)(10 + 2 * q);
            f.WalkTriB = (s16)(11 + 2 * q);
            f.Flags = q == 4 ? FACE_FLAG_WALKABLE : 0;
        }
        obj.StartFace = next_object_face3;
        obj.NumbFaces = 1;
        ObjectFace3 &t = faces3[next_object_face3++];
        t = ObjectFace3{};
        t.PointNo[0] = (u16)(p0 + 4);
        t.PointNo[1] = (u16)(p0 + 5);
        t.PointNo[2] = (u16)(p0 + 6);
        t.Texture = 99;
        t.Object = o;
        return o;
    }

    s16 make_person(s32 mx, s32 mz, s16 health = 1000)
    {
        s16 p = make_thing(TT_PERSON, 1, mx, mz);
        things[p].Health = health;
        things[p].State = 0;
        return p;
    }

    // Counts the records whose timer runs. Record 0 is left out because index 0 is the allocator's
    // answer for a full pool, and a record taken but never given a timer does not count.
    s32 active_faces() const
    {
        s32 n = 0;
        for (u16 i = 1; i < EX_FACES_COUNT; i++)
            n += ex_faces[i].Timer != 0;
        return n;
    }

    // A record of a kind with corners as given (offsets or map positions).
    u16 make_face(u8 kind, std::initializer_list<ExFacePoint> corners, s16 timer)
    {
        // animate_explode leaves this flag at 1 once it finds no active debris. A record filled by
        // hand has to clear it, as the usual makers are not involved.
        dont_bother_with_explode_faces = 0;
        u16 i = explode_face_alloc();
        EXPECT_NE(i, 0);
        ExFace &f = ex_faces[i];
        f.Type = kind;
        int k = 0;
        for (const ExFacePoint &c : corners)
            f.Points[k++] = c;
        f.Timer = timer;
        return i;
    }

    // The same as the pool's last record, with records 1 to `free_records`
    // left free: the parts of a slab it makes are not walked again in that
    // turn.
    u16 make_last_face(u8 kind, std::initializer_list<ExFacePoint> corners, s16 timer, u16 free_records = 4)
    {
        // Empties the pool. The records taken here keep a zero timer, so they are neither free nor
        // active.
        while (explode_face_alloc() != 0) {
        }
        // The record freed last is the first handed out again. Freeing downwards therefore makes
        // the parts of a slab land in records 1, 2, 3 and so on, in the order they are made.
        for (u16 k = free_records; k >= 1; k--)
            explode_face_delete(k);
        dont_bother_with_explode_faces = 0;
        ExFace &f = ex_faces[EX_FACES_COUNT - 1];
        f.Type = kind;
        int k = 0;
        for (const ExFacePoint &c : corners)
            f.Points[k++] = c;
        f.Timer = timer;
        return EX_FACES_COUNT - 1;
    }
};

/******************************************************************************/
// Debris kinds

TEST_F(Explode, BouncingFaceGetsTenTurnsAtItsFirstBounceAndEndsWithABang)
{
    // A negative timer means that the face has not bounced yet; the first bounce sets it to 10.
    const u16 i = make_face(EXF_BOUNCE_TRI, {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}, -5);
    ExFace &f = ex_faces[i];
    f.X = 500;
    f.Z = 600;
    f.Y = 20;
    f.VY = -30;
    animate_explode();
    // Bounced: the fall undone, 200/256 of the speed upwards, then gravity.
    EXPECT_EQ(f.Y, 20);
    EXPECT_EQ(f.VY, 24 - 10);
    EXPECT_EQ(f.Timer, 10);
    for (int t = 0; t < 9; t++)
        animate_explode();
    EXPECT_EQ(f.Timer, 1);
    EXPECT_TRUE(calls.Bangs.empty());
    // The tenth turn after the bounce takes the timer from 1 to 0, makes the closing bang and puts
    // the record at the head of the free list.
    animate_explode();
    EXPECT_EQ(f.Timer, 0);
    ASSERT_EQ(calls.Bangs.size(), 1u);
    EXPECT_EQ(calls.Bangs[0].Type, 35);
    EXPECT_EQ(calls.Bangs[0].X, 500 * 256);
    EXPECT_EQ(free_ex_face, i);
}

// The kept speed is VY * 200 shifted right by 8, then negated, so it rounds up. For -30 that is
// -6000 >> 8 = -24, giving 24, and less 10 of gravity 14. For -100 it is 79 - 10 = 69, and for -1
// it is 1 - 10 = -9.
TEST_F(Explode, BounceKeepsAbout78PerCentOfTheFallingSpeed)
{
    struct Row {
        s8 VY, After;
    } rows[] = {{-30, 14}, {-100, 69}, {-1, -9}};
    for (const Row &r : rows) {
        init_object_explode_faces();
        const u16 i = make_face(EXF_BOUNCE_QUAD, {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}, {8, 0, 8}}, 40);
        ex_faces[i].X = ex_faces[i].Z = 300;
        // At ground height a fall of one unit is enough to go under and bounce.
        ex_faces[i].Y = 0;
        ex_faces[i].VY = r.VY;
        animate_explode();
        EXPECT_EQ(ex_faces[i].VY, r.After) << (int)r.VY;
        EXPECT_EQ(ex_faces[i].Y, 0);
        EXPECT_EQ(ex_faces[i].Timer, 39) << "a running timer is kept";
    }
}

// A bouncing face bounces on the ground under it: on raised ground as on
// flat ground, 20 eighths above it.
TEST_F(Explode, BouncingFaceBouncesOnTheGroundUnderIt)
{
    for (const s16 alt : {0, 64}) {
        SCOPED_TRACE(alt);
        init_object_explode_faces();
        raise_ground(alt);
        const u16 i = make_face(EXF_BOUNCE_TRI, {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}, -5);
        ExFace &f = ex_faces[i];
        f.X = 500, f.Z = 600;
        // Alt 64 puts the ground at 64 * 8 = 512 and the face at 532. A fall of 30 ends at 502, as
        // far under the ground as -10 is on flat ground.
        f.Y = (s16)(alt * 8 + 20);
        f.VY = -30;
        animate_explode();
        EXPECT_EQ(f.Y, alt * 8 + 20) << "the fall undone";
        EXPECT_EQ(f.VY, 24 - 10);
        EXPECT_EQ(f.Timer, 10);
    }
}

// Landed slabs: large ones break into four, small ones make their final hit.
TEST_F(Explode, LandedSlabsDivideOrHitBySizeAndDetail)
{
    // The sum of the two edges decides. A quad divides from 444 at detail 0 (222 + 222, but not
    // 221 + 222) and only above 1110 at detail 1. A triangle divides from 400 at both levels.
    struct Row {
        u8 Kind;
        s16 A, B;  // edge lengths along X and Z
        int Detail;
        TqBool Divides;
    } rows[] = {
        {EXF_FALL_QUAD, 250, 250, 0, true}, {EXF_FALL_QUAD, 250, 250, 1, false},
        {EXF_FALL_QUAD, 222, 222, 0, true}, {EXF_FALL_QUAD, 221, 222, 0, false},
        {EXF_FALL_TRI, 200, 200, 0, true}, {EXF_FALL_TRI, 200, 199, 0, false},
        {EXF_FALL_TRI, 200, 200, 1, true},
        {EXF_FALL_QUAD, 556, 555, 1, true}, {EXF_FALL_QUAD, 555, 555, 1, false},
    };
    for (const Row &r : rows) {
        init_object_explode_faces();
        calls = ExplodeCalls{};
        bang_set_detail_level(r.Detail);
        const s16 x = 2000, z = 3000;
        // The corners lie at -1, already under the ground, so the slab lands in this turn. As the
        // pool's last record with four others free, it has room for just its four parts, and they
        // are counted before they move.
        const u16 i = r.Kind == EXF_FALL_QUAD
            ? make_last_face(r.Kind, {{x, -1, z}, {(s16)(x + r.A), -1, z}, {x, -1, (s16)(z + r.B)},
                                         {(s16)(x + r.A), -1, (s16)(z + r.B)}}, 1)
            : make_last_face(r.Kind, {{x, -1, z}, {(s16)(x + r.A), -1, z}, {x, -1, (s16)(z + r.B)}}, 1);
        animate_explode();
        EXPECT_EQ(ex_faces[i].Timer, 0) << "the landed slab is freed";
        s32 parts = 0;
        for (u16 k = 1; k < EX_FACES_COUNT; k++) {
            if (ex_faces[k].Timer == 0)
                continue;
            parts++;
            EXPECT_EQ(ex_faces[k].Type, r.Kind);
        }
        EXPECT_EQ(parts, r.Divides ? 4 : 0) << (int)r.Kind << " " << r.A << "+" << r.B << " detail " << r.Detail;
        // A bang of type 65 is the final hit. It must be there when the slab did not divide and
        // missing when it did.
        EXPECT_EQ(calls.Bangs.empty() || calls.Bangs[0].Type != 65, r.Divides);
    }
}

// The next n draws from the seed, the seed left as it was.
std::vector<u16> next_draws(int n)
{
    // Drawing moves the seed on. With the old seed put back, the code under test draws the very
    // numbers returned here, so a test can work out its result beforehand.
    const u32 seed = lqSeed;
    std::vector<u16> r;
    for (int k = 0; k < n; k++)
        r.push_back(LqRandomAnyShort());
    lqSeed = seed;
    return r;
}

// Debris heights are in the units of Y >> 5; the bangs debris makes stand at
// the debris's own height in the bang's units.
TEST_F(Explode, DebrisBangsStandAtTheDebrisHeight)
{
    const u16 b = make_face(EXF_BOUNCE_TRI, {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}, 1);
    ex_faces[b].X = 500, ex_faces[b].Y = 20, ex_faces[b].Z = 600;
    // At 1001 the face is still waiting, and a draw with its low five bits zero launches it. The
    // bouncing face before it is on its last turn and must draw nothing, or the seed chosen below
    // would not fit.
    const u16 f = make_face(EXF_FLY_TRI, {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}, 1001);
    ex_faces[f].X = 700, ex_faces[f].Y = 300, ex_faces[f].Z = 900;
    // A seed whose next draw launches the waiting face with its bang.
    u32 seed = 1;
    // The seed is searched for instead of written down, so the test does not hang on one
    // generator's numbers. The limit keeps a generator that never gives such a draw from looping
    // for ever.
    for (; seed < 10000; seed++) {
        lqSeed = seed;
        if ((next_draws(1)[0] & 31) == 0)
            break;
    }
    ASSERT_LT(seed, 10000u);
    animate_explode();
    ASSERT_EQ(calls.Bangs.size(), 2u);
    EXPECT_EQ(calls.Bangs[0].Type, 35);
    // A debris height counts 32 of the bang's units: 20 becomes 640 and 300 becomes 9600.
    EXPECT_EQ(calls.Bangs[0].Y, 20 * 32);
    EXPECT_EQ(calls.Bangs[1].Type, 100);
    EXPECT_EQ(calls.Bangs[1].Y, 300 * 32);
    ex_faces[f].Timer = 1;
    animate_explode();
    ASSERT_EQ(calls.Bangs.size(), 3u);
    EXPECT_EQ(calls.Bangs[2].Type, 35);
    EXPECT_EQ(calls.Bangs[2].Y, 300 * 32);
}

// A landing triangle draws its hit's z before its x, a quad its x before its
// z; a quad then draws its crater test, and only after a crater its fire test.
TEST_F(Explode, LandingSlabsDrawTheirHitInOrder)
{
    // Totals over all seeds. Checked at the end, they make sure that the crater and fire branches
    // were really taken and not just skipped 400 times.
    s32 craters = 0, fires = 0;
    for (u8 kind : {EXF_FALL_TRI, EXF_FALL_QUAD}) {
        for (u32 seed = 1; seed <= 400; seed++) {
            init_object_explode_faces();
            calls = ExplodeCalls{};
            if (kind == EXF_FALL_QUAD)
                make_last_face(kind, {{2000, -1, 3000}, {2050, -1, 3000}, {2000, -1, 3050}, {2050, -1, 3050}}, 1);
            else
                make_last_face(kind, {{2000, -1, 3000}, {2050, -1, 3000}, {2000, -1, 3050}}, 1);
            lqSeed = seed;
            const std::vector<u16> r = next_draws(4);
            animate_explode();
            const u32 after = lqSeed;
            ASSERT_GE(calls.Bangs.size(), 1u);
            const ExplodeCalls::Bang &hit = calls.Bangs[0];
            EXPECT_EQ(hit.Type, 65);
            s32 draws;
            if (kind == EXF_FALL_TRI) {
                // The low six bits less 31 give a shift of -31 to 32 map units: a draw of 5 puts
                // the hit at 3000 + 5 - 31 = 2974, and times 256 in the bang's units. For a quad
                // nine bits less 255 give -255 to 256.
                EXPECT_EQ(hit.Z, (3000 + (r[0] & 63) - 31) * 256);
                EXPECT_EQ(hit.X, (2000 + (r[1] & 63) - 31) * 256);
                draws = 2;
            } else {
                EXPECT_EQ(hit.X, (2000 + (r[0] & 511) - 255) * 256);
                EXPECT_EQ(hit.Z, (3000 + (r[1] & 511) - 255) * 256);
                // The third draw makes a crater when its masked bits are all zero. Only then is a
                // fourth drawn, and one value in eight of it lights a fire.
                const TqBool crater = (r[2] & minimum_explode_and) == 0;
                EXPECT_EQ(calls.Craters.size(), crater ? 1u : 0u);
                EXPECT_EQ(calls.Fires.size(), crater && (r[3] & 7) == 0 ? 1u : 0u);
                draws = crater ? 4 : 3;
                craters += crater;
                fires += (s32)calls.Fires.size();
            }
            // Replays the expected number of draws from the same seed. If the seeds differ, the
            // landing drew more or fewer numbers, which would shift all later random results.
            lqSeed = seed;
            for (int k = 0; k < draws; k++)
                LqRandomAnyShort();
            EXPECT_EQ(after, lqSeed) << draws << " draws, no more";
        }
    }
    EXPECT_GT(craters, 0);
    EXPECT_GT(fires, 0);
}

// A falling slab draws two numbers per corner in corner order: the slide
// test, then the drop.
TEST_F(Explode, FallingSlabDrawsTwicePerCorner)
{
    // A corner slides when ten bits of its draw are below its height. At 900 most draws pass and
    // at 5 hardly any does, so the last corner covers the other side of the test.
    const u16 i = make_last_face(EXF_FALL_QUAD,
        {{2000, 900, 3000}, {2050, 900, 3000}, {2000, 900, 3050}, {2050, 5, 3050}}, 1);
    ExFace &f = ex_faces[i];
    f.VX = 3;
    f.VZ = -2;
    f.VY = -10;
    lqSeed = 31337;
    // Eight numbers for the four corners, and a ninth to show that the generator stands just
    // behind them afterwards.
    const std::vector<u16> r = next_draws(9);
    animate_explode();
    const s16 x0[4] = {2000, 2050, 2000, 2050}, y0[4] = {900, 900, 900, 5};
    for (int k = 0; k < 4; k++) {
        const TqBool slides = (s32)(r[2 * k] & 1023) < y0[k];
        EXPECT_EQ(f.Points[k].X, x0[k] - (slides ? 3 : 0)) << k;
        // Each corner drops by the slab's speed plus 0 to 7 units of its own, so a slab tilts as
        // it falls. The speed grows by 3 only after the corners have moved, from -10 to -13.
        EXPECT_EQ(f.Points[k].Y, y0[k] - 10 - (r[2 * k + 1] & 7)) << k;
    }
    EXPECT_EQ(f.VY, -13);
    EXPECT_EQ(LqRandomAnyShort(), r[8]) << "eight draws, no more";
}

TEST_F(Explode, SubdividedSlabsCarryTheMeanOfTheirCorners)
{
    // The edges of 600 and 800 are long enough to divide. Split at x = 1300, the parts have their
    // centres at (1000 + 1300) / 2 = 1150 and (1300 + 1600) / 2 = 1450.
    make_last_face(EXF_FALL_QUAD, {{1000, -1, 1000}, {1600, -1, 1000}, {1000, -1, 1800}, {1600, -1, 1800}}, 1);
    animate_explode();
    s32 n = 0;
    for (u16 k = 1; k < EX_FACES_COUNT; k++) {
        const ExFace &f = ex_faces[k];
        if (f.Timer == 0)
            continue;
        n++;
        const s32 mx = (f.Points[0].X + f.Points[1].X + f.Points[2].X + f.Points[3].X) / 4;
        const s32 mz = (f.Points[0].Z + f.Points[1].Z + f.Points[2].Z + f.Points[3].Z) / 4;
        EXPECT_EQ(f.X, mx);
        EXPECT_EQ(f.Z, mz);
        EXPECT_TRUE(f.X == 1150 || f.X == 1450) << f.X;
    }
    EXPECT_EQ(n, 4);
}

// A floor cell's debris starts where the floor is drawn: its corner heights
// are in the units of the objects' and the floor's heights (ground >> 5).
TEST_F(Explode, FloorDebrisStartsAtTheFloorsHeight)
{
    // A floor cell takes its corners from the four map points around it, so (30, 30) needs the
    // points up to (31, 31) raised. With all at the same height, the corner offsets from the
    // centre are 0.
    for (s32 x = 30; x <= 31; x++)
        for (s32 z = 30; z <= 31; z++)
            map_element(x, z)->Alt = 200;
    floor_explode_faces(30, 30);
    const ExFace &f = ex_faces[1];
    ASSERT_EQ(f.Type, EXF_FLY_QUAD);
    EXPECT_EQ(f.Y, 200 * 8);
    for (s32 k = 0; k < 4; k++)
        EXPECT_EQ(f.Points[k].Y, 0) << k;
}

// The wait grows with the squared distance in cells: cell 36 is 16 cells from the blast in cell
// 20, and 16 * 16 / 8 = 32 turns are added to the 1002 of a face at the centre.
TEST_F(Explode, FlyingFacesWaitLongerFartherFromTheBlast)
{
    expl_unkn_cor_x = 20 * 256 + 128;
    expl_unkn_cor_z = 20 * 256 + 128;
    floor_explode_faces(20, 20);
    floor_explode_faces(36, 20);
    floor_explode_faces(20, 20);  // its floor is not marked gone: blown again
    EXPECT_EQ(ex_faces[1].Timer, 1002);
    EXPECT_EQ(ex_faces[2].Timer, 1002 + 32);
    EXPECT_EQ(ex_faces[1].Type, EXF_FLY_QUAD);
    EXPECT_EQ(ex_faces[1].X, 20 * 256 + 128);
    EXPECT_EQ(ex_faces[1].DrawMode, 6);
    // Bit 0x80 marks a floor that is gone, which makes no debris. Columns 128 and -1 are off the
    // map. None of the three calls below may add to the three faces made above.
    map_element(21, 20)->FloorFlags |= 0x80;
    floor_explode_faces(21, 20);
    floor_explode_faces(128, 3);
    floor_explode_faces(-1, 3);
    EXPECT_EQ(active_faces(), 3);
}

// A flying face on its last turn ends with its bang and goes back to the
// pool, whether the chance ending or the run-out time takes it.
TEST_F(Explode, FlyingFaceWhoseTimeRunsOutEndsWithItsBang)
{
    for (u32 seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u}) {
        SCOPED_TRACE(seed);
        init_object_explode_faces();
        calls = ExplodeCalls{};
        const u16 i = make_face(EXF_FLY_TRI, {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}, 1);
        ExFace &f = ex_faces[i];
        f.X = 700, f.Y = 300, f.Z = 900;
        lqSeed = seed;
        animate_explode();
        EXPECT_EQ(f.Timer, 0);
        EXPECT_EQ(free_ex_face, i) << "back on the free list";
        // Exactly one bang: when both endings fall in the same turn, the face must not end twice.
        ASSERT_EQ(calls.Bangs.size(), 1u);
        EXPECT_EQ(calls.Bangs[0].Type, 35);
        EXPECT_EQ(calls.Bangs[0].X, 700 * 256);
        EXPECT_EQ(calls.Bangs[0].Z, 900 * 256);
    }
}

TEST_F(Explode, FullPoolMakesNothingAndLeavesThePoolAsItWas)
{
    make_box(10, 10, 2, 2, 400);
    while (explode_face_alloc() != 0) {
    }
    std::vector<u8> before(sizeof(ex_faces));
    // The pool is compared byte by byte, so even a half-filled record or a moved free link would
    // show.
    std::memcpy(before.data(), ex_faces, sizeof(ex_faces));
    const u32 seed = lqSeed;
    floor_explode_faces(5, 5);
    EXPECT_EQ(object_explode_faces(1), 0);
    EXPECT_EQ(std::memcmp(before.data(), ex_faces, sizeof(ex_faces)), 0);
    // An extra draw here would change every later random result depending on how full the pool
    // was.
    EXPECT_EQ(lqSeed, seed) << "no launch is drawn for a face not made";
}

// A flying face waits one turn more for every eight squared cells between
// its centre and the blast centre (each axis shifted, so rounded down),
// whichever launch it gets.
TEST_F(Explode, FlyingFacesWaitByTheirSquaredCellDistance)
{
    expl_unkn_cor_x = 12000;
    expl_unkn_cor_z = 9000;
    struct Row {
        // Each axis is the blast centre less the face, shifted right by 8, so the sign matters. DX
        // = 700 gives -700 >> 8 = -3, and 9 / 8 adds 1 turn; DX = -700 gives 2, and 4 / 8 adds
        // none. For (768, 1024) it is (9 + 16) / 8 = 3, so 1005.
        s32 DX, DZ;  // the face's centre less the blast centre, map units
        s16 Timer;
    } rows[] = {
        {0, 0, 1002}, {4096, 0, 1034}, {0, -4096, 1034}, {768, 1024, 1005}, {-512, 0, 1002}, {-768, 0, 1003},
        {700, 0, 1003}, {-700, 0, 1002}, {12288, 12288, 1578}, {-12288, 6144, 1362},
    };
    for (const Row &r : rows) {
        for (int launch = 0; launch < 2; launch++) {
            init_object_explode_faces();
            const s16 x = (s16)(expl_unkn_cor_x + r.DX), z = (s16)(expl_unkn_cor_z + r.DZ);
            // The corners lie 10 units either side of (x, z), so their mean is that point exactly.
            const u16 i = create_explode_face_quad({(s16)(x - 10), 5, (s16)(z - 10)}, {(s16)(x + 10), 5, (s16)(z - 10)},
                {(s16)(x - 10), 5, (s16)(z + 10)}, {(s16)(x + 10), 5, (s16)(z + 10)}, 1, 6, 0);
            ASSERT_NE(i, 0);
            ASSERT_EQ(ex_faces[i].X, x);
            if (launch == 0)
                explode_face_setup_move_from_epicenter(i, 0, 0, 0);
            else
                explode_face_setup_move_random(i);
            EXPECT_EQ(ex_faces[i].Timer, r.Timer) << r.DX << "," << r.DZ << " launch " << launch;
        }
    }
}

// Debris of a thing, of its objects and of a building: a full pool takes
// nothing and no launch is drawn; an empty one takes a face for each face.
TEST_F(Explode, ThingAndBuildingDebrisLeaveAFullPoolAsItWas)
{
    const u16 o = make_box(10, 10, 2, 2, 400);
    const s16 b = make_building(SubTT_BLD_STANDARD, 10 * 256, 10 * 256, o, 1);
    const s16 v = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 30 * 256, 30 * 256);
    things[v].U.UVehicle.Object = o;
    things[v].U.UVehicle.MatrixIndex = 0;
    // Matrix 0 must hold a valid turn before the vehicle's object is broken up, as its corners go
    // through it.
    matrix_identity_fill(&local_mats[0]);
    struct Row {
        const char *Name;
        void (*Make)(s16 b, s16 v);
    } rows[] = {
        {"explode_thing_object", [](s16, s16 v) { explode_thing_object(v); }},
        {"thing_explode_faces", [](s16 b, s16) { thing_explode_faces(&things[b]); }},
        {"explode_thing_building", [](s16 b, s16) { explode_thing_building(b, 0, AltHeight(0), 0); }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        init_object_explode_faces();
        // Takes every free record, so that the maker below meets a full pool.
        while (explode_face_alloc() != 0) {
        }
        std::vector<u8> before(sizeof(ex_faces));
        std::memcpy(before.data(), ex_faces, sizeof(ex_faces));
        const u32 seed = lqSeed;
        r.Make(b, v);
        EXPECT_EQ(std::memcmp(before.data(), ex_faces, sizeof(ex_faces)), 0);
        EXPECT_EQ(lqSeed, seed);
        // The same call on an empty pool gives the box's five quads and one triangle. This shows
        // that the maker had something to make and that only the full pool held it back.
        init_object_explode_faces();
        r.Make(b, v);
        EXPECT_EQ(active_faces(), 6);
    }
}

// A landed slab divides into as many parts as the pool still holds, taken
// in the order of the division; with none free it is lost without a hit.
TEST_F(Explode, SubdivisionKeepsThePartsThePoolCanHold)
{
    const ExFacePoint A{1000, -1, 1000}, B{1600, -1, 1000}, C{1000, -1, 1800}, D{1600, -1, 1800};
    // The edge midpoints and the centre of the quad, for example (1000 + 1600) / 2 = 1300. For the
    // triangle, with edges to 1500, the midpoints are at 1250.
    const ExFacePoint AB{1300, -1, 1000}, AC{1000, -1, 1400}, BD{1600, -1, 1400}, M{1300, -1, 1400};
    const ExFacePoint TB{1500, -1, 1000}, TC{1000, -1, 1500};
    const ExFacePoint TAB{1250, -1, 1000}, TBC{1250, -1, 1250}, TAC{1000, -1, 1250};
    struct Row {
        u8 Kind;
        u16 Free;
        // The expected parts in the order they are made. With two records free a quad keeps its
        // first two quarters; with three free a triangle keeps the parts at its corners and loses
        // the middle one.
        std::vector<std::vector<ExFacePoint>> Parts;
    } rows[] = {
        {EXF_FALL_QUAD, 2, {{A, AB, AC, M}, {AB, B, M, BD}}},
        {EXF_FALL_TRI, 3, {{A, TAB, TAC}, {TAB, TB, TBC}, {TBC, TC, TAC}}},
        {EXF_FALL_QUAD, 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.Kind) + " with " + std::to_string(r.Free) + " free");
        init_object_explode_faces();
        calls = ExplodeCalls{};
        const u16 last = r.Kind == EXF_FALL_QUAD ? make_last_face(r.Kind, {A, B, C, D}, 1, r.Free)
                                                 : make_last_face(r.Kind, {A, TB, TC}, 1, r.Free);
        animate_explode();
        EXPECT_EQ(ex_faces[last].Timer, 0);
        // With none free, not one part exists. The slab's own record must therefore be given back
        // only after the division, or a part would have taken it.
        EXPECT_EQ(active_faces(), (s32)r.Parts.size());
        for (size_t k = 0; k < r.Parts.size(); k++) {
            // make_last_face freed the low records so that record 1 is handed out first; part k is
            // thus in record k + 1.
            const ExFace &f = ex_faces[k + 1];
            EXPECT_EQ(f.Type, r.Kind);
            for (size_t c = 0; c < r.Parts[k].size(); c++) {
                EXPECT_EQ(f.Points[c].X, r.Parts[k][c].X) << k << "/" << c;
                EXPECT_EQ(f.Points[c].Y, r.Parts[k][c].Y) << k << "/" << c;
                EXPECT_EQ(f.Points[c].Z, r.Parts[k][c].Z) << k << "/" << c;
            }
        }
        EXPECT_TRUE(calls.Bangs.empty()) << "a divided slab makes no final hit";
    }
}

// The station blast breaks the things of its ring first, then the inner
// square (floor and things): a vehicle on the ring's last row gets its debris
// before the first floor face.
TEST_F(Explode, StationBlastBreaksTheRingBeforeTheInnerSquare)
{
    // Row 80 is 16 cells from the centre row 64, well outside the inner square of 8 cells either
    // way.
    const s16 v = make_thing(TT_VEHICLE, 1, 64 * 256 + 128, 80 * 256 + 128);
    things[v].U.UVehicle.Object = make_box(64, 80, 1, 1, 200);
    mapwho_unkn01(64, 64);
    u16 last_ring = 0, first_inner = 0;
    s32 inner = 0;
    for (u16 i = 1; i < EX_FACES_COUNT; i++) {
        if (ex_faces[i].Timer == 0)
            continue;
        const s32 cz = ex_faces[i].Z >> 8;
        // Looking at the row alone is enough, since the vehicle's debris lies on row 80 and the
        // inner square ends at row 72.
        if (cz > 64 + 8 || cz < 64 - 8) {
            last_ring = i;
        } else {
            inner++;
            if (first_inner == 0)
                first_inner = i;
        }
    }
    ASSERT_NE(last_ring, 0) << "the vehicle on the ring broke";
    EXPECT_EQ(inner, 17 * 17) << "one floor face for each inner cell";
    // A fresh pool hands its records out in rising order, so a lower index means made earlier.
    EXPECT_LT(last_ring, first_inner);
}

// A vehicle, a mounted gun or a rotor caught in the station's blast breaks
// up where it is drawn, at its own place and turned as it is, not where the
// level or the map put its object: its flying debris has the corners its
// bouncing debris has.
TEST_F(Explode, BlastBreaksObjectsUpWhereTheirThingsAreTurnedAsTheyAre)
{
    struct Row {
        u8 Type, SubType;
        // The unit of Y depends on the kind of thing: the same base height of 300 is 300 << 5 =
        // 9600 for a vehicle or mounted gun and 300 << 8 = 76800 for a rotor.
        s32 Y;  // the thing's Y: its object's base height 300 in its own unit
    } rows[] = {
        {TT_VEHICLE, SubTT_VEH_GROUND, 300 << 5},
        {TT_BUILDING, SubTT_BLD_MGUN, 300 << 5},
        {TT_BUILDING, SubTT_BLD_ROTOR, 300 << 8},
    };
    // Lists the map positions of all debris corners. They are sorted because the two makers work
    // in different orders, one taking triangles first and the other quads.
    auto corners = [] {
        std::vector<std::array<s32, 3>> out;
        for (const ExFace &f : ex_faces) {
            if (f.Timer == 0)
                continue;
            const int n = (f.Type == EXF_BOUNCE_TRI || f.Type == EXF_FLY_TRI) ? 3 : 4;
            for (int c = 0; c < n; c++)
                out.push_back({f.X + f.Points[c].X, f.Y + f.Points[c].Y, f.Z + f.Points[c].Z});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    LocalMat &m = local_mats[0];
    m = LocalMat{};
    // A quarter turn, with 0x4000 as 1: x' = z and z' = -x. A maker that forgot the turn would put
    // corners on the wrong side in z.
    m.R[0][2] = m.R[1][1] = 0x4000;
    m.R[2][0] = -0x4000;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.SubType);
        init_object_explode_faces();
        next_object = 1;
        next_object_point = next_object_face3 = next_object_face4 = 1;
        // The box belongs to cell (10, 10) while its thing stands in cell (30, 30), so debris made
        // at the object's own place is noticed.
        const u16 o = make_box(10, 10, 2, 2, 400);
        s16 t;
        if (r.Type == TT_VEHICLE) {
            t = make_thing(TT_VEHICLE, r.SubType, 30 * 256, 30 * 256);
            things[t].U.UVehicle.Object = o;
            things[t].U.UVehicle.MatrixIndex = 0;
        } else {
            t = make_building(r.SubType, 30 * 256, 30 * 256, o, 1);
            things[t].U.UObject.MatrixIndex = 0;
        }
        set_thing_fine_y(&things[t], FineHeight(r.Y));
        explode_thing_object(t);
        const std::vector<std::array<s32, 3>> bouncing = corners();
        // Five quads with four corners and one triangle with three make 23.
        ASSERT_EQ(bouncing.size(), 23u);
        // The list is sorted by x first, so if its front lies beyond column 29, every corner does.
        EXPECT_GT(bouncing.front()[0], 29 * 256) << "round the thing's own place";
        init_object_explode_faces();
        EXPECT_EQ(thing_explode_faces(&things[t]), 1);
        EXPECT_EQ(active_faces(), 6);
        EXPECT_EQ(corners(), bouncing);
        EXPECT_EQ(ex_faces[5].Y, 300 + 400) << "the roof above the thing's own height";
        // The thing leaves its cell's chain before its slot is freed; the next row makes a new
        // thing in the same cell.
        delete_node(&things[t]);
        remove_thing(t);
    }
}

// Flying debris takes the quads first, so the triangle comes sixth. Bouncing debris of the same
// object has it first.
TEST_F(Explode, ObjectDebrisIsQuadsThenTrianglesLaunchedFromTheObject)
{
    const u16 o = make_box(10, 10, 2, 2, 400);
    EXPECT_EQ(object_explode_faces(o), 6);
    for (u16 k = 1; k <= 5; k++)
        EXPECT_EQ(ex_faces[k].Type, EXF_FLY_QUAD);
    EXPECT_EQ(ex_faces[6].Type, EXF_FLY_TRI);
    EXPECT_EQ(ex_faces[6].Texture, 99);
    // The roof: its centre 255 units off the object's corner, its corners
    // as offsets from that centre.
    EXPECT_EQ(ex_faces[5].X, 2560 + 255);
    EXPECT_EQ(ex_faces[5].Y, 400);
    EXPECT_EQ(ex_faces[5].Points[0].X, -255);
    EXPECT_EQ(ex_faces[5].VX, 7);
    EXPECT_TRUE(ex_faces[5].VY == 0 || ex_faces[5].VY == -1);
}

// An exploding thing's object bounces apart: triangles first, then quads,
// each corner turned by the thing's matrix around a vehicle's own position
// (another thing's object around the object's), thrown outwards by an eighth
// of its centre's offset and upwards by 50 more (8-bit wrap).
TEST_F(Explode, ExplodingObjectBouncesItsFacesOutwardsAndUp)
{
    enum { ID, QUARTER };
    // A triangle's centre is its corner sum * 85 >> 8, not an exact third: (3 * 7680 + 511) * 85
    // >> 8 = 7819, so corner A is at 7680 - 7819 = -139 and the face flies off at 139 / 8 = 17.
    // Its height 1200 * 85 >> 8 = 398 gives 398 / 8 + 50 = 99. At height 800 it is 99 + 50 = 149,
    // which wraps to -107 in 8 bits.
    struct Row {
        const char *Name;
        TqBool Vehicle;
        int Turn;
        s16 Height;
        s16 TriX, TriZ, TriAX, TriAZ;  // the roof triangle's centre and corner A
        s8 TriVX, TriVZ, TriVY;
        s16 QuadX;  // the roof quad's centre
        s8 QuadVY;
    } rows[] = {
        {"vehicle", true, ID, 400, 7819, 7819, -139, -139, 17, 17, 99, 7935, 100},
        {"vehicle turned", true, QUARTER, 400, 7819, 7480, -139, 200, 17, -25, 99, 7935, 100},
        {"tall vehicle", true, ID, 800, 7819, 7819, -139, -139, 17, 17, -107, 7935, -106},
        {"building", false, ID, 400, 2719, 2719, -159, -159, 19, 19, 99, 2815, 100},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        init_object_explode_faces();
        next_object = 1;
        next_object_point = next_object_face3 = next_object_face4 = 1;
        const u16 o = make_box(10, 10, 2, 2, r.Height);
        s16 t;
        if (r.Vehicle) {
            t = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 30 * 256, 30 * 256);
            things[t].U.UVehicle.Object = o;
            things[t].U.UVehicle.MatrixIndex = 0;
        } else {
            t = make_building(SubTT_BLD_STANDARD, 10 * 256, 10 * 256, o, 1);
            things[t].U.UObject.MatrixIndex = 0;
        }
        LocalMat &m = local_mats[0];
        m = LocalMat{};
        if (r.Turn == ID) {
            m.R[0][0] = m.R[1][1] = m.R[2][2] = 0x4000;
        } else {  // x' = z, z' = -x
            m.R[0][2] = 0x4000;
            m.R[1][1] = 0x4000;
            m.R[2][0] = -0x4000;
        }
        explode_thing_object(t);
        EXPECT_EQ(active_faces(), 6);
        const ExFace &tri = ex_faces[1];
        EXPECT_EQ(tri.Type, EXF_BOUNCE_TRI);
        EXPECT_EQ(tri.Texture, 99);
        EXPECT_EQ(tri.X, r.TriX);
        EXPECT_EQ(tri.Z, r.TriZ);
        EXPECT_EQ(tri.Points[0].X, r.TriAX);
        EXPECT_EQ(tri.Points[0].Z, r.TriAZ);
        EXPECT_EQ(tri.VX, r.TriVX);
        EXPECT_EQ(tri.VZ, r.TriVZ);
        EXPECT_EQ(tri.VY, r.TriVY);
        // The first record gets 49 turns and the sixth 44, so the debris does not all vanish in
        // the same turn.
        EXPECT_EQ(tri.Timer, 49);
        for (u16 k = 2; k <= 6; k++)
            EXPECT_EQ(ex_faces[k].Type, EXF_BOUNCE_QUAD) << k;
        const ExFace &roof = ex_faces[6];
        EXPECT_EQ(roof.Texture, 104);
        EXPECT_EQ(roof.DrawMode, 5);
        EXPECT_EQ(roof.Colour, 7);
        EXPECT_EQ(roof.X, r.QuadX);
        EXPECT_EQ(roof.VY, r.QuadVY);
        EXPECT_EQ(roof.Timer, 44);
        delete_node(&things[t]);
        remove_thing(t);
    }
}

// The face lives for two turns, the third finds the pool idle, and the fourth serves both waiting
// entries at once. Until then the queue must stay as it is.
TEST_F(Explode, ScannerEntriesWaitWhileDebrisIsActive)
{
    redo_scanner[0] = {2, 4, 6, 8};
    redo_scanner[1] = {10, 12, 14, 16};
    dword_1AA5C4 = 2;
    make_face(EXF_BOUNCE_TRI, {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}, 2);
    ex_faces[1].X = ex_faces[1].Z = 400;
    // Well above the ground, so the face only runs out its time and does not bounce.
    ex_faces[1].Y = 1000;
    std::vector<size_t> served;
    for (int t = 0; t < 4; t++) {
        animate_explode();
        served.push_back(calls.Scanner.size());
    }
    EXPECT_EQ(served, (std::vector<size_t>{0, 0, 0, 2}));
    EXPECT_EQ(calls.Scanner[1].Row1, 10);
    EXPECT_EQ(calls.Scanner[1].Col2, 16);
    // The read index has caught up with the write index, so the queue is empty again.
    EXPECT_EQ(dword_1AA5C8, 2);
    EXPECT_EQ(dont_bother_with_explode_faces, 1);
}

// Objects are checked as a whole before a face is made: one bad point number in one wall stops the
// debris of all six faces, and neither the footprint nor the mesh is touched.
TEST_F(Explode, ObjectOutOfRangeMakesNoDebrisWithOneLineEach)
{
    const u16 o = make_box(10, 10, 2, 2, 400);
    faces4[objects[o].StartFace4 + 2].PointNo[1] = 2000;  // past the points in use
    // The building claims two objects but only object 1 exists. The 2 in the expected line counts
    // the unused slot 0 as well.
    const s16 b = make_building(SubTT_BLD_STANDARD, 10 * 256, 10 * 256, o, 2);
    object_explode_faces(o);
    explode_thing_building(b, 0, AltHeight(0), 0);
    EXPECT_EQ(active_faces(), 0);
    const std::string log = log_text();
    EXPECT_NE(log.find("object_explode_faces: Object 1 names faces or points outside"), std::string::npos) << log;
    EXPECT_NE(log.find("explode_thing_building: Object 1 names faces"), std::string::npos);
    EXPECT_NE(log.find("explode_thing_building: Object 2 outside the 2 in use"), std::string::npos);
    EXPECT_EQ(calls.Remeshed.size(), 0u) << "no usable object, no footprint";
}

/******************************************************************************/
// A building's collapse

TEST_F(Explode, CollapseLaysSlabsAndClearsTheFootprint)
{
    const u16 o = make_box(10, 20, 2, 3, 800);
    const s16 b = make_building(SubTT_BLD_STANDARD, 10 * 256, 20 * 256, o, 1);
    // Marks an area one cell and more wider than the footprint, so the test sees both what the
    // collapse clears and what it must leave alone.
    for (s32 x = 9; x <= 14; x++)
        for (s32 z = 19; z <= 25; z++) {
            map_element(x, z)->ColumnHead = 0xF003;
            map_element(x, z)->FloorFlags = 0x81;
            map_element(x, z)->Flags2 = 0x08;
        }
    // The start speeds of the slabs are drawn, so the seed is fixed to make the run repeatable.
    lqSeed = 77;
    explode_thing_building(b, 0, AltHeight(0), 0);
    EXPECT_EQ(active_faces(), 6);
    for (u16 k = 1; k <= 6; k++) {
        const ExFace &f = ex_faces[k];
        EXPECT_EQ(f.Type, k == 1 ? EXF_FALL_TRI : EXF_FALL_QUAD);
        EXPECT_EQ(f.Timer, 1);
        // The drawn start speed lies between -6 and 1, so some slabs may rise a little first.
        EXPECT_GE(f.VY, -6);
        EXPECT_LE(f.VY, 1);
    }
    // Corners are absolute; the roof triangle's corner A is point 4 + position.
    EXPECT_EQ(ex_faces[1].Points[0].X, 2560);
    EXPECT_EQ(ex_faces[1].Points[0].Y, 800);
    EXPECT_EQ(ex_faces[1].Points[0].Z, 5120);
    // Here the mean is an exact third, 8191 / 3 = 2730, unlike the 85 / 256 used for bouncing
    // debris.
    EXPECT_EQ(ex_faces[1].X, (2560 + 2560 + 511 + 2560) / 3);
    // The walkable roof turns solid, second half first.
    EXPECT_EQ(calls.SolidTris, (std::vector<s32>{19, 18}));
    // The box is the first object, so its quads are faces 1 to 5 and the roof is face 5. People
    // must no longer be able to stand on it.
    EXPECT_EQ(faces4[5].Flags & FACE_FLAG_WALKABLE, 0);
    // Footprint cells 10..12 by 20..23.
    EXPECT_EQ(calls.Remeshed, (std::vector<s32>{10, 20, 12, 23}));
    for (s32 x = 9; x <= 13; x++)
        for (s32 z = 19; z <= 24; z++) {
            const TqBool in = x >= 10 && x <= 12 && z >= 20 && z <= 23;
            const MapElement *p = map_element(x, z);
            EXPECT_EQ(p->ColumnHead, in ? 0 : 0xF003) << x << "," << z;
            // Only bit 0x80 goes; the low bit of the floor flags belongs to something else and
            // stays.
            EXPECT_EQ(p->FloorFlags, in ? 0x01 : 0x81);
            EXPECT_EQ(p->Flags2, in ? 0 : 0x08);
        }
    EXPECT_EQ(dword_1AA5C4, 1);
    // The scanner counts two steps to a cell, with rows along z: rows 20 to 23 become 40 to 46,
    // and columns 10 to 12 become 20 to 24.
    EXPECT_EQ(redo_scanner[0].Row1, 40);
    EXPECT_EQ(redo_scanner[0].Col1, 20);
    EXPECT_EQ(redo_scanner[0].Row2, 46);
    EXPECT_EQ(redo_scanner[0].Col2, 24);
}

// One step would bring the write index, 5, onto the read index, 6. Equal indices mean an empty
// queue, so the entry is dropped rather than all waiting ones lost.
TEST_F(Explode, FullScannerQueueDropsTheEntry)
{
    const u16 o = make_box(10, 20, 1, 1, 800);
    const s16 b = make_building(SubTT_BLD_STANDARD, 10 * 256, 20 * 256, o, 1);
    dword_1AA5C4 = 5;
    dword_1AA5C8 = 6;
    explode_thing_building(b, 0, AltHeight(0), 0);
    EXPECT_EQ(dword_1AA5C4, 5);
}

// A gate sets bit 0x08 on its footprint cells, where an ordinary building clears it. Nodes locked
// by the gate lose the lock and bit 0x8000 but keep their other flags; a node locked by another
// thing is not touched.
TEST_F(Explode, GateCellsAreMarkedAndItsNodesForgetIt)
{
    const u16 o = make_box(30, 30, 1, 1, 300);
    const s16 g = make_building(SubTT_BLD_GATE, 30 * 256, 30 * 256, o, 1);
    // Nodes 1 to 3 count as in use, so the search covers both nodes set up here.
    next_traffic_node = 4;
    nodes[1].LockThing = g;
    nodes[1].Flags = 0x8000 | 0x10;
    nodes[2].LockThing = (s16)(g + 1);
    nodes[2].Flags = 0x8000;
    explode_thing_building(g, 0, AltHeight(0), 0);
    EXPECT_EQ(map_element(30, 30)->Flags2 & 0x08, 0x08);
    EXPECT_EQ(map_element(31, 31)->Flags2 & 0x08, 0x08);
    EXPECT_EQ(nodes[1].LockThing, 0);
    EXPECT_EQ(nodes[1].Flags, 0x10);
    EXPECT_EQ(nodes[2].LockThing, g + 1);
    EXPECT_EQ(nodes[2].Flags, 0x8000);
}

// Strength 512 per footprint cell side, capped at 20000; a person takes
// S / (k + 2)^2 with k its distance in cells from the nearest edge line.
TEST_F(Explode, SurroundingsTakeTheBuildingsStrengthByDistance)
{
    // The person shockwave itself runs in this test, so that the lost health can be measured.
    explode_hooks.do_shockwave_person = do_shockwave_person;
    // Footprint cells 20..23 by 30..34: 3 + 4 = 7, S = 3584.
    const u16 o = make_box(20, 30, 3, 4, 500);
    const s16 b = make_building(SubTT_BLD_STANDARD, 20 * 256, 30 * 256, o, 1);
    // S is 7 * 512 = 3584. At (18, 32) the edge is 2 cells away: 3584 / 16 = 224. On the edge line
    // it is 3584 / 4 = 896, and one cell inside it is 3584 / 9 = 398. The 1000 in the last row
    // stands for a person out of reach, who loses nothing.
    struct Row {
        s32 Cx, Cz;
        s16 Lost;
    } rows[] = {
        {18, 32, 224}, {20, 32, 896}, {23, 31, 896}, {26, 40, 3584 / 25}, {21, 32, 3584 / 9}, {30, 32, 1000},
    };
    std::vector<s16> people;
    for (const Row &r : rows)
        people.push_back(make_person(r.Cx * 256 + 128, r.Cz * 256 + 128, 5000));
    const s16 burning = make_person(19 * 256, 32 * 256, 5000);
    // A burning person is spared the shockwave but is still brought outdoors, so the two effects
    // are separate.
    things[burning].State = PERSON_BURNING;
    things[burning].Flag2 |= PF2_INDOORS;
    explode_thing_building(b, 0, AltHeight(0), 0);
    for (size_t k = 0; k < people.size(); k++) {
        const s16 lost = rows[k].Lost == 1000 ? 0 : rows[k].Lost;
        EXPECT_EQ(5000 - things[people[k]].Health, lost) << rows[k].Cx << "," << rows[k].Cz;
    }
    EXPECT_EQ(things[burning].Health, 5000);
    EXPECT_EQ(things[burning].Flag2 & PF2_INDOORS, 0u);
}

// Width plus depth times 512: 19 + 20 gives 19968, just below the cap, and 20 + 20 would give
// 20480, so 20000 is used.
TEST_F(Explode, StrengthIsCappedAt20000)
{
    explode_hooks.do_shockwave_person = [](s32, s32, s32 dist, s32 st, Thing *p, Thing *) {
        calls.Shocks.push_back({dist, st, p->SelfIndex});
    };
    struct Row {
        s32 W, D, Strength;
    } rows[] = {{3, 4, 3584}, {18, 20, 19456}, {19, 20, 19968}, {20, 20, 20000}, {40, 30, 20000}};
    for (const Row &r : rows) {
        calls = ExplodeCalls{};
        const u16 o = make_box(40, 40, r.W, r.D, 500);
        const s16 b = make_building(SubTT_BLD_STANDARD, 40 * 256, 40 * 256, o, 1);
        const s16 p = make_person(39 * 256, 42 * 256);
        explode_thing_building(b, 0, AltHeight(0), 0);
        ASSERT_EQ(calls.Shocks.size(), 1u);
        EXPECT_EQ(calls.Shocks[0].Strength, r.Strength) << r.W << "x" << r.D;
        // The person stands in the middle of the cell next to the edge line, at one cell and a
        // half.
        EXPECT_EQ(calls.Shocks[0].Dist, 256 + 128);
        // Without this the person would also be hit in the next row and there would be more than
        // one shock.
        delete_node(&things[p]);
        remove_thing(p);
    }
}

// A ground vehicle loses 3500, a tank half of that, 1750, and a mech a quarter, 875. With the
// footprint in columns 50 and 51, the blast reaches columns 44 to 57, so the vehicle in column 43
// keeps its health.
TEST_F(Explode, VehiclesNearTheBuildingLoseHealthByKind)
{
    const u16 o = make_box(50, 50, 1, 1, 500);
    const s16 b = make_building(SubTT_BLD_STANDARD, 50 * 256, 50 * 256, o, 1);
    struct Row {
        u8 SubType;
        s32 Cx;
        s16 Health, After;
    } rows[] = {
        {SubTT_VEH_GROUND, 44, 5000, 1500}, {SubTT_VEH_TANK, 57, 5000, 3250}, {SubTT_VEH_MECH, 51, 5000, 4125},
        {SubTT_VEH_GROUND, 43, 5000, 5000}, {SubTT_VEH_GROUND, 52, 3500, 0}, {SubTT_VEH_MECH, 50, 800, -75},
    };
    std::vector<s16> v;
    for (const Row &r : rows) {
        v.push_back(make_thing(TT_VEHICLE, r.SubType, r.Cx * 256 + 10, 50 * 256 + 10));
        things[v.back()].Health = r.Health;
    }
    explode_thing_building(b, 0, AltHeight(0), 0);
    for (size_t k = 0; k < v.size(); k++) {
        EXPECT_EQ(things[v[k]].Health, rows[k].After) << k;
        // Bit 0x80 is set on just those vehicles that were hit.
        EXPECT_EQ((things[v[k]].U.UVehicle.TrafficFlags & 0x80) != 0, rows[k].After != rows[k].Health) << k;
    }
    // Health of zero or less ends a vehicle: the ground vehicle at 3500 - 3500 = 0 crashes, while
    // the mech at 800 - 875 = -75 goes to its own explosion.
    EXPECT_EQ(calls.Crashes, (std::vector<s16>{v[4]}));
    EXPECT_EQ(calls.MechBlasts, (std::vector<s16>{v[5]}));
    EXPECT_NE(things[v[4]].Flag & TngF_Destroyed, 0u);
}

// A mech the collapse breaks up leaves its cell's chain: a person behind it
// in that chain is hit and brought outdoors all the same.
TEST_F(Explode, SurroundingsReachAPersonBehindAMechTheCollapseBreaksUp)
{
    explode_hooks.do_shockwave_person = [](s32, s32, s32 dist, s32 st, Thing *p, Thing *) {
        calls.Shocks.push_back({dist, st, p->SelfIndex});
    };
    // The mech's own explosion runs here because it is what takes the mech out of the cell's chain
    // during the walk. Its bangs and craters are muted.
    explode_hooks.init_mech_explode = init_mech_explode;
    vehicle_hooks = vehicle_hooks_default;
    vehicle_hooks.bang_new4 = [](s32, FineHeight, s32, s32) {};
    vehicle_hooks.quick_crater = [](s32, s32, u32) {};
    const u16 o = make_box(120, 20, 1, 1, 500);
    const s16 b = make_building(SubTT_BLD_STANDARD, 120 * 256, 20 * 256, o, 1);
    const s16 p = make_person(123 * 256 + 128, 20 * 256 + 128, 5000);
    things[p].Flag2 |= PF2_INDOORS;
    // A new thing goes to the front of its cell's chain. The mech is made after the person and so
    // stands before them in the walk, which this case needs.
    const s16 m = make_thing(TT_VEHICLE, SubTT_VEH_MECH, 123 * 256 + 100, 20 * 256 + 100);
    things[m].Health = 1;
    explode_thing_building(b, 0, AltHeight(0), 0);
    vehicle_hooks = vehicle_hooks_default;
    EXPECT_FALSE(thing_slot_in_use(m)) << "the mech broke up";
    ASSERT_EQ(calls.Shocks.size(), 1u);
    EXPECT_EQ(calls.Shocks[0].Thing, p);
    EXPECT_EQ(things[p].Flag2 & PF2_INDOORS, 0u);
    EXPECT_EQ(world_check(), "");
}

// Only people whose face belongs to the falling building drop. One standing on another building
// and one riding in a vehicle keep their face.
TEST_F(Explode, RoofPeopleDropAndDieWhereWalkingIsBlocked)
{
    const u16 o = make_box(60, 60, 2, 2, 900);
    const u16 o2 = make_box(70, 60, 1, 1, 900);
    const s16 b = make_building(SubTT_BLD_STANDARD, 60 * 256, 60 * 256, o, 1);
    make_building(SubTT_BLD_STANDARD, 70 * 256, 60 * 256, o2, 1);
    // The cell on which the doomed person comes down; the others land where walking is allowed.
    map_element(61, 61)->Flags2 |= MEF2_SlopeBlocksWalk;
    const s16 safe = make_person(60 * 256 + 50, 60 * 256 + 50);
    const s16 doomed = make_person(61 * 256 + 50, 61 * 256 + 50);
    const s16 elsewhere = make_person(70 * 256 + 50, 60 * 256 + 50);
    const s16 riding = make_person(60 * 256 + 90, 60 * 256 + 90);
    for (s16 p : {safe, doomed, riding}) {
        // A quad is stored in OnFace as its negated index. The box's fifth quad, the start plus 4,
        // is the roof.
        things[p].U.UPerson.OnFace = (s16)-objects[o].StartFace4 - 4;  // the roof
        set_thing_fine_y(&things[p], FineHeight(900 << 5));
        things[p].U.UPerson.WeaponsCarried = 0x30;
    }
    things[elsewhere].U.UPerson.OnFace = (s16)-objects[o2].StartFace4;
    things[riding].Flag |= PF_IN_VEHICLE;
    explode_thing_building(b, 0, AltHeight(0), 0);
    EXPECT_EQ(things[safe].U.UPerson.OnFace, 0);
    EXPECT_EQ(thing_fine_y(&things[safe]).raw(), 0);
    EXPECT_EQ(things[safe].U.UPerson.WeaponsCarried, 0x30u);
    EXPECT_EQ(things[doomed].U.UPerson.OnFace, 0);
    // The person who dies loses the carried weapons; the one who lands safely keeps them.
    EXPECT_EQ(things[doomed].U.UPerson.WeaponsCarried, 0u);
    EXPECT_EQ(calls.Deaths, (std::vector<std::pair<s16, u16>>{{doomed, 10}}));
    EXPECT_NE(things[elsewhere].U.UPerson.OnFace, 0);
    EXPECT_NE(things[riding].U.UPerson.OnFace, 0);
}

// A face one past an object's last belongs to the next object, not to it.
TEST_F(Explode, SitOnMyFaceStopsAtTheObjectsLastFace)
{
    const u16 o1 = make_box(80, 80, 1, 1, 300);
    const u16 o2 = make_box(82, 80, 1, 1, 300);
    const s16 b1 = make_building(SubTT_BLD_STANDARD, 80 * 256, 80 * 256, o1, 1);
    const s16 b2 = make_building(SubTT_BLD_STANDARD, 82 * 256, 80 * 256, o2, 1);
    const s16 q1 = (s16)objects[o1].StartFace4, q2 = (s16)objects[o2].StartFace4;
    const s16 t1 = (s16)objects[o1].StartFace, t2 = (s16)objects[o2].StartFace;
    struct Row {
        // Negative numbers are quads, positive ones triangles, and 0 means no face. The boxes are
        // made one after the other, so -q2 is one past the last quad of the first box and t2 one
        // past its only triangle.
        s16 Face, Building;
        TqBool Sits;
    } rows[] = {
        {(s16)-q1, b1, true}, {(s16)(-q1 - 4), b1, true}, {(s16)-q2, b1, false}, {(s16)-q2, b2, true},
        {t1, b1, true}, {t2, b1, false}, {t2, b2, true}, {0, b1, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(sit_on_my_face(r.Face, r.Building), r.Sits) << r.Face << " on " << r.Building;
}

// Sentries and items lying on the building leave their cell before their
// slots are freed.
TEST_F(Explode, SentriesAndItemsAreUnlinkedBeforeTheyAreFreed)
{
    const u16 o = make_box(90, 90, 1, 1, 300);
    const s16 b = make_building(SubTT_BLD_STANDARD, 90 * 256, 90 * 256, o, 1);
    const s16 mine = make_thing(TT_MINE, SubTT_MINE_C_IFF, 90 * 256 + 30, 90 * 256 + 30);
    const s16 item = make_sthing(TT_DROPPED_ITEM, 0, 90 * 256 + 40, 90 * 256 + 40);
    // A face other than 0 says that the item lies on something. The second item has none, lies on
    // the ground and stays in its cell.
    sthings[item].U.UEffect.ItemFace = 3;
    const s16 ground_item = make_sthing(TT_DROPPED_ITEM, 0, 90 * 256 + 50, 90 * 256 + 50);
    explode_thing_building(b, 0, AltHeight(0), 0);
    EXPECT_TRUE(calls.FreedOnChain.empty());
    EXPECT_FALSE(on_cell_chain(mine, things[mine].X, things[mine].Z));
    EXPECT_FALSE(on_cell_chain(item, sthings[item].X, sthings[item].Z));
    EXPECT_TRUE(on_cell_chain(ground_item, sthings[ground_item].X, sthings[ground_item].Z));
    EXPECT_EQ(things[mine].State, DEAD);
    ASSERT_EQ(calls.Bangs.size(), 1u);
    EXPECT_EQ(calls.Bangs[0].Type, 20);
    // Items live in their own array, so the one left on the ground does not count here.
    EXPECT_EQ(things_used, 1u) << "only the building is left";
}

// A nested collapse can free the thing the walk was about to visit: the walk
// passes over it, so nothing freed is visited and nothing behind it is
// missed.
TEST_F(Explode, FootprintWalkPassesOverWhatANestedCollapseFreed)
{
    const u16 o = make_box(100, 100, 1, 1, 300);
    const s16 b = make_building(SubTT_BLD_STANDARD, 100 * 256, 100 * 256, o, 1);
    // Static because the hook lambda captures nothing and needs to know which sentry to free.
    static s16 freed_by_track;
    const s16 m2 = make_thing(TT_MINE, SubTT_MINE_C_IFF, 100 * 256 + 30, 100 * 256 + 30);
    freed_by_track = make_thing(TT_MINE, SubTT_MINE_C_IFF, 100 * 256 + 20, 100 * 256 + 20);
    // The last thing made is first in the chain: the walk meets the track, then the sentry freed
    // by the track's collapse, then m2. A next link read before the hook ran would lead to the
    // freed sentry.
    const s16 track = make_building(SubTT_BLD_TRAIN_TRACK, 100 * 256 + 10, 100 * 256 + 10, o, 1);
    // The track's own collapse takes the first sentry with it.
    explode_hooks.collapse_building = [](s32, AltHeight, s32, Thing *p) {
        calls.Collapses.push_back(p->SelfIndex);
        p->Flag |= BldF_Destroyed;
        Thing *p_m = &things[freed_by_track];
        delete_node(p_m);
        remove_thing(freed_by_track);
    };
    explode_thing_building(b, 0, AltHeight(0), 0);
    EXPECT_EQ(calls.Collapses, (std::vector<s16>{track}));
    ASSERT_EQ(calls.Bangs.size(), 1u) << "only the sentry still on the cell goes off";
    EXPECT_EQ(calls.Bangs[0].X, things[m2].X);
    EXPECT_FALSE(on_cell_chain(m2, things[m2].X, things[m2].Z));
    // Visiting the freed sentry would leave such a line in the log.
    EXPECT_EQ(log_text().find("not in use"), std::string::npos) << log_text();
}

// The road and the gun go down with the building, but the second house on the same cells stays.
// The road is in column 110 and the gun in 111, which gives the order of the list.
TEST_F(Explode, StructuresGoWithTheBuildingOnlyFromOrdinaryBuildings)
{
    const u16 o = make_box(110, 100, 1, 1, 300);
    const s16 b = make_building(SubTT_BLD_STANDARD, 110 * 256, 100 * 256, o, 1);
    const s16 road = make_building(SubTT_BLD_BEZIER_ROAD, 110 * 256 + 5, 100 * 256 + 5, o, 1);
    const s16 house = make_building(SubTT_BLD_STANDARD, 110 * 256 + 6, 100 * 256 + 6, o, 1);
    const s16 gun = make_building(SubTT_BLD_MGUN, 111 * 256 + 6, 100 * 256 + 6, o, 1);
    explode_hooks.init_mgun_explode = [](Thing *p) {
        calls.Collapses.push_back((s16)-p->SelfIndex);
        p->Flag |= BldF_Destroyed;
    };
    explode_thing_building(b, 0, AltHeight(0), 0);
    EXPECT_EQ(calls.Collapses, (std::vector<s16>{road, (s16)-gun}));
    (void)house;
    // A road going down leaves what stands on its cells alone.
    calls = ExplodeCalls{};
    const s16 track = make_building(SubTT_BLD_TRAIN_TRACK, 110 * 256 + 7, 100 * 256 + 7, o, 1);
    // The track shares the road's cell, yet is not taken along, because the falling building is a
    // road.
    explode_thing_building(road, 0, AltHeight(0), 0);
    EXPECT_TRUE(calls.Collapses.empty());
    (void)track;
}

/******************************************************************************/
// The nuclear sweep

TEST_F(Explode, NuclearSweepCollapsesBuildingsOnItsCells)
{
    const u16 o = make_box(1, 1, 1, 1, 300);
    std::vector<s16> in, out;
    // x 300 is column 1: columns -3..4 are swept, 1..4 visited.
    for (s32 col : {0, 1, 4, 5})
        (col >= 1 && col <= 4 ? in : out).push_back(make_building(SubTT_BLD_STANDARD, col * 256 + 9, 50 * 256, o, 1));
    // The blast is in row 50 and the sweep covers rows 46 to 53, four before and three after. Row
    // 54 is therefore just outside, and 46 the first inside.
    out.push_back(make_building(SubTT_BLD_STANDARD, 2 * 256, 54 * 256, o, 1));
    in.push_back(make_building(SubTT_BLD_STANDARD, 2 * 256, 46 * 256, o, 1));
    const s16 gun = make_building(SubTT_BLD_MGUN, 3 * 256, 50 * 256, o, 1);
    const s16 gone = make_building(SubTT_BLD_STANDARD, 3 * 256, 51 * 256, o, 1);
    // A building already destroyed must not collapse a second time; the gun is passed over because
    // of its kind.
    things[gone].Flag |= BldF_Destroyed;
    do_explode(300, AltHeight(0), 50 * 256 + 10);
    std::vector<s16> got = calls.Collapses;
    // Sorted on both sides, as the test asks which buildings fall and not in what order.
    std::sort(got.begin(), got.end());
    std::sort(in.begin(), in.end());
    EXPECT_EQ(got, in);
    (void)gun;
}

// A swept cell whose chain runs in a circle is walked no further than the
// bound, with a line naming the cell, and the sweep goes on.
TEST_F(Explode, NuclearSweepCutsACircularCellChain)
{
    const s16 p = make_thing(TT_PERSON, 1, 2 * 256 + 9, 50 * 256 + 9);
    // The thing is its own successor, so a walk without a bound would never leave this cell.
    things[p].MapwhoNext = p;  // a cycle
    const u16 o = make_box(3, 50, 1, 1, 300);
    const s16 b = make_building(SubTT_BLD_STANDARD, 3 * 256 + 9, 50 * 256, o, 1);
    do_explode(300, AltHeight(0), 50 * 256 + 10);
    // The link is mended before the fixture takes the world down, so that later walks of this cell
    // come to an end.
    things[p].MapwhoNext = 0;
    EXPECT_TRUE(logged("KRVN: do_explode: Cell (2,50) walk passed 4096 steps; cut\n")) << log_text();
    // The building stands in the column behind the circular chain, so its collapse shows that only
    // the one cell was cut short.
    EXPECT_EQ(calls.Collapses, std::vector<s16>{b});
}

// On map 11 the blast collapses nothing at once but starts a countdown of 50. The place noted is
// the cell of the camera, (40 * 256 + 77) >> 8 = 40 and 60, not that of the blast in cell (10,
// 10).
TEST_F(Explode, NuclearBlastOnTheStationMapStartsTheCountdown)
{
    const u16 o = make_box(10, 10, 1, 1, 300);
    make_building(SubTT_BLD_STANDARD, 10 * 256, 10 * 256, o, 1);
    current_map = 11;
    engn_xc = 40 * 256 + 77;
    engn_zc = 60 * 256 + 5;
    unkn01_downcount = 0;
    do_explode(10 * 256, AltHeight(0), 10 * 256);
    EXPECT_TRUE(calls.Collapses.empty());
    EXPECT_EQ(unkn01_downcount, 50);
    EXPECT_EQ(unkn01_pos_x, 40);
    EXPECT_EQ(unkn01_pos_y, 60);
    // The countdown is a global, so it is cleared to keep it from running on in another test.
    unkn01_downcount = 0;
}

} // namespace
