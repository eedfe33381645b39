// Mechs: loading the animation library, building skeletons, the animation
// tracks and the easing of the parts, the skeleton walk and its matrices,
// the rocket launch points and the mech's explosion.
#include "thing_world_fixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "enginbckt.h"
#include "engincam.h"
#include "engine_records.h"
#include "enginobjt.h"
#include "fx_mech.h"
#include "fx_primveh.h"
#include "lqsintab.h"
#include "lvfiles_map.h"
#include "people.h"
#include "poly.h"
#include "thing_process.h"
#include "tngobjdrw.h"
#include "vehicle.h"
#include "vehmech.h"
#include "bang.h"
#include "weapon_launch.h"
#include "plain_view.h"
#include "world_check.h"

namespace {

struct DrawCall {
    s16 Thing;
    u16 Object;
};
std::vector<DrawCall> &draws()
{
    static std::vector<DrawCall> d;
    return d;
}

class Mechs : public ThingWorld {
protected:
    std::vector<u8> block = std::vector<u8>(MAD_MECH_ROOM);
    FxBytes dat = fx_mech_dat();

    void SetUp() override
    {
        ThingWorld::SetUp();
        vehicle_hooks = vehicle_hooks_default;
        vehicle_hooks.bang_new4 = [](s32, FineHeight, s32, s32) {};
        vehicle_hooks.quick_crater = [](s32, s32, u32) {};
        thing_draw_hooks = thing_draw_hooks_default;
        thing_draw_hooks.draw_rot_object = [](s32, EighthHeight, s32, u16 object, Thing *p) {
            draws().push_back({p->SelfIndex, object});
            return (s32)0;
        };
        draws().clear();
        std::memset(local_mats, 0, sizeof(local_mats));
        next_local_mat = 1;
        unkn_mech_stct7 = block.data();
        init_mech();
        mech_unkn_func_02();
    }
    void TearDown() override
    {
        unkn_mech_stct7 = nullptr;
        thing_draw_hooks = thing_draw_hooks_default;
        vehicle_hooks = vehicle_hooks_default;
        ThingWorld::TearDown();
    }

    bool load(const FxBytes &bytes) { return mech_dat_parse(std::span<const u8>(bytes), "data/mech.dat") == 1; }

    // The things the skeletons name, the first `n` of them.
    static std::vector<s16> skeleton_parts(int n)
    {
        std::vector<s16> parts;
        for (int k = 0; k < n; k++)
            parts.push_back((s16)unkn_mech_arr4[k].Thing);
        return parts;
    }

    // Falling parts run their turns until they land and give their slots back.
    static void expect_parts_land(const std::vector<s16> &parts)
    {
        for (int turn = 0; turn < 100; turn++)
            for (s16 p : parts)
                if (thing_slot_in_use(p) && things[p].Type == TT_UNKN35)
                    process_thing(&things[p], p);
        for (s16 p : parts)
            EXPECT_FALSE(thing_slot_in_use(p)) << p;
    }

    // A vehicle of the given kind on open ground with a matrix of its own.
    s16 make_vehicle_with_matrix(u8 subtype, s32 mx, s32 mz)
    {
        const s16 i = make_thing(TT_VEHICLE, subtype, mx, mz);
        things[i].U.UVehicle.MatrixIndex = next_local_mat;
        LocalMat &m = local_mats[next_local_mat++];
        m = LocalMat{};
        m.R[0][0] = m.R[1][1] = m.R[2][2] = 16384;
        return i;
    }

    // A mech vehicle on open ground with its matrix, then its skeleton.
    s16 make_mech(s32 mx, s32 mz)
    {
        const s16 i = make_vehicle_with_matrix(SubTT_VEH_MECH, mx, mz);
        mech_unkn_func_09(i);
        return i;
    }

    // A tank parked on open ground, with the health given.
    s16 make_parked_tank(s32 mx, s32 mz, s16 health)
    {
        const s16 t = make_vehicle_with_matrix(SubTT_VEH_TANK, mx, mz);
        things[t].State = VehSt_PARKED_PARAL;
        things[t].Health = health;
        return t;
    }

    static s64 dot(const s32 *a, const s32 *b) { return (s64)a[0] * b[0] + (s64)a[1] * b[1] + (s64)a[2] * b[2]; }
};

TEST_F(Mechs, LoadTurnsThePoseAnglesAndNegatesY)
{
    struct Case {
        s32 a, b, c, y;
        s32 want_a, want_b, want_c, want_y;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {100, 100, 100, 5, 1948, 100, 1948, -5},
        {2047, 2100, -1, -30, 1, 52, 1, 30},
    };
    for (const Case &c : cases) {
        fx_mech_set_pose(dat, 40, 9, 7, c.y, 9, c.a, c.b, c.c);
        ASSERT_TRUE(load(dat));
        const MechPartPose &e = unkn_mech_arr5[40].Part[9];
        EXPECT_EQ(+e.AngleA, c.want_a) << c.a;
        EXPECT_EQ(+e.AngleB, c.want_b) << c.b;
        EXPECT_EQ(+e.AngleC, c.want_c) << c.c;
        EXPECT_EQ(+e.Y, c.want_y);
        EXPECT_EQ(+e.X, 7);
        EXPECT_EQ(+unkn_mech_arr5[40].PartUsed[9], 1);
    }
    EXPECT_EQ(+unkn_mech_arr2[7].FirstFrame, 30);
    EXPECT_EQ(+unkn_mech_arr2[7].Loop, 0);
    EXPECT_EQ(+unkn_mech_arr1[31].NextFrame, 32);
    EXPECT_EQ(+unkn_mech_arr1[31].Pose, 14);
    EXPECT_EQ(+unkn_mech_arr1[31].Turns, 2);
    // A longer file is read up to the library's end.
    FxBytes longer = dat;
    longer.resize(longer.size() + 100, 0xFF);
    EXPECT_TRUE(load(longer));
}

TEST_F(Mechs, BrokenLibraryIsRefusedWholeWithALogLine)
{
    struct Case {
        const char *what;
        void (*spoil)(FxBytes &);
        const char *log;
    };
    const Case cases[] = {
        {"short", [](FxBytes &d) { d.resize(FX_MECH_DAT_SIZE - 1); }, "fewer than the 46800"},
        {"frame 1024", [](FxBytes &d) { fx_mech_set_frame(d, 12, 1024, 2, 3); }, "leads to frame 1024"},
        {"pose 64", [](FxBytes &d) { fx_mech_set_frame(d, 31, 32, 64, 2); }, "shows pose 64"},
        {"first frame", [](FxBytes &d) { fx_mech_set_anim(d, 9, -1, 1); }, "starts at frame -1"},
        {"first frame high", [](FxBytes &d) { fx_mech_set_anim(d, 15, 1024, 1); }, "starts at frame 1024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_mech();
        mech_unkn_func_02();
        FxBytes bad = fx_mech_dat();
        c.spoil(bad);
        EXPECT_FALSE(load(bad));
        EXPECT_FALSE(mech_dat_loaded);
        EXPECT_NE(log_text().find(c.log), std::string::npos) << log_text();
        EXPECT_NE(log_text().find("data/mech.dat"), std::string::npos);
        // Nothing of it was taken, and no animation starts.
        EXPECT_EQ(+unkn_mech_arr2[5].FirstFrame, 0);
        EXPECT_EQ(+unkn_mech_arr1[10].NextFrame, 0);
        ASM_mech_unkn_func_05(0, 0, 5);
        EXPECT_EQ(+unkn_mech_arr3[0].Active[0], 0);
    }
}

TEST_F(Mechs, LevelStartPrimesSlotZeroFromTheFileWithoutAnimating)
{
    fx_mech_set_anim(dat, 0, 3, 1);
    fx_mech_set_frame(dat, 3, 3, 2, 0);
    ASSERT_EQ(fx_write_file(log_dir, "data/mech.dat", dat), 1);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    init_mech();
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(mech_dat_loaded);
    const Mech &m = unkn_mech_arr3[0];
    EXPECT_EQ(m.Anim[0], 0);
    EXPECT_EQ(m.Frame[0], 3);
    EXPECT_EQ(m.Pose[0], 2);
    EXPECT_EQ(m.Active[0], 0);
    EXPECT_EQ(m.Active[1], 0);
    EXPECT_EQ(unkn_mech_mat8[0], 16384);
    EXPECT_EQ(unkn_mech_mat8[4], 16384);
    EXPECT_EQ(unkn_mech_mat8[8], 16384);
    EXPECT_EQ(unkn_mech_mat8[1], 0);
}

TEST_F(Mechs, TwoMechsTakeSlotsAndPartsInTurn)
{
    ASSERT_TRUE(load(dat));
    const s16 a = make_mech(20, 20);
    const s16 b = make_mech(30, 20);
    EXPECT_EQ(unkn_mech_var11, 2u);
    EXPECT_EQ(unkn_mech_var10, 24u);
    const s16 mechs[2] = {a, b};
    for (int s = 0; s < 2; s++) {
        const Thing &t = things[mechs[s]];
        EXPECT_EQ(t.Owner, s);
        EXPECT_EQ(t.Flag, (u32)MECH_THING_FLAG);
        EXPECT_EQ(t.U.UVehicle.MechFlags, MechEv_IDLE);
        const Mech &m = unkn_mech_arr3[s];
        EXPECT_EQ(m.FirstPart, 12u * s);
        EXPECT_EQ(m.PartCount, 12u);
        EXPECT_EQ(m.RootPart, &unkn_mech_arr4[12 * s]);
        EXPECT_EQ(m.PosX, t.X);
        for (int k = 0; k < 12; k++) {
            const MechPart &p = unkn_mech_arr4[12 * s + k];
            ASSERT_GT(p.Thing, 0);
            EXPECT_EQ(things[p.Thing].Type, TT_UNKN35);
            EXPECT_EQ(things[p.Thing].Flag, (u32)MECH_THING_FLAG);
            EXPECT_LT(things[p.Thing].U.UVehicle.MatrixIndex, next_local_mat);
            EXPECT_EQ(p.Drawn, (k == 1 || k == 6) ? 0 : 1);
        }
        // Part 3 hangs on part 2, which hangs on part 1; part 6 has four legs.
        const MechPart *p0 = &unkn_mech_arr4[12 * s];
        EXPECT_EQ(p0[0].ChildCount, 3);
        EXPECT_EQ(p0[0].Child[2], &p0[11]);
        EXPECT_EQ(p0[2].Child[0], &p0[3]);
        EXPECT_EQ(p0[6].ChildCount, 4);
        EXPECT_EQ(p0[3].PoseSlot, 5);
        EXPECT_EQ(p0[3].Joint[0], -40);
        EXPECT_EQ(p0[3].Joint[1], -300);
        EXPECT_EQ(p0[3].Joint[2], 40);
        EXPECT_EQ(p0[1].Joint[1], 40);
    }
}

TEST_F(Mechs, MechWithoutRoomStaysAPlainVehicle)
{
    ASSERT_TRUE(load(dat));
    struct Case {
        const char *what;
        int built_before;
        u16 mats_left;
        const char *log;
    };
    const Case cases[] = {
        {"ninth mech", 8, 100, "only 8 fit a level"},
        {"matrices full", 0, 11, "no room for its 12 parts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        init_things();
        build_same_type_headers();
        std::memset(local_mats, 0, sizeof(local_mats));
        next_local_mat = 1;
        mech_unkn_func_02();
        // Matrices are handed out anew for each so that only the slots run out.
        for (int k = 0; k < c.built_before; k++) {
            make_mech(10 + 2 * k, 10);
            next_local_mat = 1;
        }
        if (c.mats_left < 100)
            next_local_mat = (u16)(LOCAL_MATS_COUNT - 1 - c.mats_left);
        const u32 parts_before = unkn_mech_var10;
        const u16 used_before = things_used;
        const s16 m = make_mech(40, 40);
        EXPECT_EQ(unkn_mech_var11, (u32)c.built_before);
        EXPECT_EQ(unkn_mech_var10, parts_before);
        EXPECT_EQ(things_used, used_before + 1); // only the mech itself
        EXPECT_NE(things[m].U.UVehicle.MechFlags, MechEv_IDLE);
        EXPECT_NE(log_text().find(c.log), std::string::npos) << log_text();
        // Its turn and its drawing leave it be.
        process_mech_unknown1(&things[m]);
        mech_unkn_func_03(&things[m]);
        EXPECT_TRUE(draws().empty());
    }
}

TEST_F(Mechs, AnglesEaseAlongTheShorterArc)
{
    struct Case {
        s32 cur, target, turns, want;
    };
    const Case cases[] = {
        {2000, 100, 1, 100},  // +148 through 0
        {2000, 100, 2, 26},   // +74
        {100, 2000, 2, 26},   // -74
        {0, 1024, 4, 256},    // half a turn goes direct
        {1024, 0, 4, 768},
        {10, 20, 0, 20},      // no turns: jump
        {500, 400, 3, 467},   // -33 truncated
    };
    for (const Case &c : cases) {
        const s32 cur[3] = {c.cur, 0, c.cur};
        const s32 target[3] = {c.target, 0, c.target};
        s32 out[3];
        mech_unkn_func_20(cur, target, c.turns, out);
        EXPECT_EQ(out[0], c.want) << c.cur << " -> " << c.target << " / " << c.turns;
        EXPECT_EQ(out[2], c.want);
        EXPECT_EQ(out[1], 0);
    }
}

TEST_F(Mechs, TracksStepThroughFramesAndReportEvents)
{
    ASSERT_TRUE(load(dat));
    const s16 i = make_mech(20, 20);
    Thing &t = things[i];
    const Mech &m = unkn_mech_arr3[0];
    // The three-frame wave does not loop: it ends inactive on its third frame.
    ASM_mech_unkn_func_05(0, 0, 7);
    EXPECT_EQ(m.Frame[0], 30);
    EXPECT_EQ(m.Pose[0], 4);
    std::vector<s32> entered;
    for (int turn = 1; turn <= 9; turn++) {
        EXPECT_EQ(m.Active[0], 1) << turn;
        entered.push_back(mech_unkn_func_08(0));
    }
    EXPECT_EQ(m.Active[0], 0);
    EXPECT_EQ(m.Frame[0], 32);
    const s32 none = 0x7FFFFFFF;
    EXPECT_EQ(entered, (std::vector<s32>{none, none, 14, none, none, 0, none, none, none}));
    // Entering pose 14 sets its bit and clears idle; pose 0 sets idle again.
    ASM_mech_unkn_func_05(0, 0, 7);
    t.U.UVehicle.MechFlags = MechEv_IDLE;
    for (int turn = 0; turn < 3; turn++)
        process_mech_unknown1(&t);
    EXPECT_EQ(t.U.UVehicle.MechFlags, MechEv_POSE14);
    for (int turn = 0; turn < 3; turn++)
        process_mech_unknown1(&t);
    EXPECT_EQ(t.U.UVehicle.MechFlags, MechEv_POSE14 | MechEv_IDLE);
    // A loop runs on past its first frame.
    ASM_mech_unkn_func_05(0, 1, 5);
    for (int turn = 0; turn < 20; turn++)
        mech_unkn_func_08(0);
    EXPECT_EQ(m.Active[1], 1);
    EXPECT_EQ(m.Frame[1], 11);
}

TEST_F(Mechs, PartsEaseTowardTrackZerosPoseAndJumpOnATurnlessFrame)
{
    fx_mech_set_pose(dat, 1, 7, 40, 0, -20, 100, 0, 0);
    ASSERT_TRUE(load(dat));
    make_mech(20, 20);
    const MechPart &leg = unkn_mech_arr4[7];
    ASSERT_EQ(leg.PoseSlot, 7);
    // Frame 10 (pose 1) has 3 turns: the first step leaves 2, and the leg
    // eases half the way, backward through 0 to 1948.
    ASM_mech_unkn_func_05(0, 0, 5);
    mech_unkn_func_08(0);
    EXPECT_EQ(leg.Angle[0], 1998);
    EXPECT_EQ(leg.Offset[0], 20);
    EXPECT_EQ(leg.Offset[2], -10);
    // Track 1's poses never move the parts: with track 0 stopped on pose 1
    // the leg reaches pose 1 while track 1 walks through poses 2, 8, 1, 3.
    ASM_mech_unkn_func_05(0, 1, 6);
    unkn_mech_arr3[0].Active[0] = 0;
    unkn_mech_arr3[0].FrameTurns[0] = 0;
    for (int k = 0; k < 5; k++)
        mech_unkn_func_08(0);
    EXPECT_EQ(+unkn_mech_arr3[0].Pose[1], 8);
    EXPECT_EQ(leg.Angle[0], 1948);
    EXPECT_EQ(leg.Offset[0], 40);
    // A frame of no turns makes the parts jump there.
    fx_mech_set_frame(dat, 10, 11, 1, 0);
    fx_mech_set_frame(dat, 11, 12, 1, 0);
    ASSERT_TRUE(load(dat));
    unkn_mech_arr4[7].Angle[0] = 0;
    unkn_mech_arr4[7].Offset[0] = 0;
    ASM_mech_unkn_func_05(0, 0, 5);
    mech_unkn_func_08(0);
    EXPECT_EQ(leg.Angle[0], 1948);
    EXPECT_EQ(leg.Offset[0], 40);
    EXPECT_EQ(leg.Offset[2], -20);
}

// The mech's turn walks the skeleton: the part things and the launch points
// are game state, the same on machines whose views differ. The reset puts
// the launch points at the centre, and drawing draws the parts where the
// turn put them without changing anything.
TEST_F(Mechs, TurnPlacesPartsAndLaunchPointsAndDrawingChangesNothing)
{
    ASSERT_TRUE(load(dat));
    const s16 i = make_mech(20, 30);
    Thing &t = things[i];
    set_thing_fine_y(&t, FineHeight(64 << 8));
    process_mech_unknown1(&t);
    const s32 px = t.X >> 8, py = (thing_fine_y(&t).raw() >> 5) + 600, pz = t.Z >> 8;
    const MechPart *p0 = &unkn_mech_arr4[0];
    const Thing &arm = things[p0[3].Thing];
    // Joints of parts 0, 1, 2 and 3 added up, unturned.
    EXPECT_EQ(arm.X, px + 0 + 0 - 280 - 40);
    EXPECT_EQ(thing_fine_y(&arm).raw(), py + 0 + 40 + 0 - 300);
    EXPECT_EQ(arm.Z, pz + 40);
    EXPECT_EQ(mech_rocket1_launch_cor_x, arm.X);
    EXPECT_EQ(mech_rocket1_launch_cor_y, thing_fine_y(&arm).raw());
    EXPECT_EQ(mech_rocket2_launch_cor_x, things[p0[5].Thing].X);
    EXPECT_EQ(mech_rocket2_launch_cor_x, px + 280 + 40);
    // The reset starts from the centre, its height in the launch points'
    // unit.
    mech_gameturn_reinit();
    EXPECT_EQ(mech_rocket1_launch_cor_x, t.X >> 8);
    EXPECT_EQ(mech_rocket2_launch_cor_y, thing_fine_y(&t).raw() >> 5);
    EXPECT_EQ(mech_rocket2_launch_cor_z, t.Z >> 8);
    // Ten parts have templates; without loaded templates they have no
    // object to draw, so give them one each.
    draws().clear();
    for (int k = 0; k < 12; k++)
        things[p0[k].Thing].U.UVehicle.ObjectIndex = (s16)(100 + k);
    std::vector<s32> placed;
    for (int k = 0; k < 12; k++)
        placed.insert(placed.end(), {things[p0[k].Thing].X, thing_fine_y(&things[p0[k].Thing]).raw(), things[p0[k].Thing].Z});
    mech_unkn_func_03(&t);
    EXPECT_EQ(draws().size(), 10u);
    std::vector<s32> after;
    for (int k = 0; k < 12; k++)
        after.insert(after.end(), {things[p0[k].Thing].X, thing_fine_y(&things[p0[k].Thing]).raw(), things[p0[k].Thing].Z});
    EXPECT_EQ(after, placed);
    EXPECT_EQ(mech_rocket1_launch_cor_x, t.X >> 8);
    // A turned part turns the matrices of its children.
    unkn_mech_arr4[1].Angle[1] = 512;
    const MechPoint pos = {px, EighthHeight(py), pz};
    mech_unkn_func_11(unkn_mech_arr3[0].RootPart, pos, unkn_mech_arr3[0].Matrix);
    EXPECT_NEAR(arm.X, px + 40, 1);
    EXPECT_NEAR(thing_fine_y(&arm).raw(), py + 40 - 300, 1);
    EXPECT_NEAR(arm.Z, pz + 280 + 40, 1);
}

// A part drawn on raised ground under a camera at that height shows where it
// shows on flat ground under a camera at 0, and where its own place projects:
// the object drawer takes the camera's height off itself, as for a vehicle.
std::vector<std::pair<s32, s32>> part_origins;
TEST_F(Mechs, PartsOnRaisedGroundStandAsOnFlatGround)
{
    ASSERT_TRUE(load(dat));
    std::vector<ObjectPoint> points(4);
    std::vector<ScreenPoint> pool(64);
    game_object_points = points.data();
    game_object_points_limit = (u32)points.size();
    game_screen_point_pool = pool.data();
    screen_points_limit = (u32)pool.size();
    plain_view_camera(0, 0, 0, -172);
    // Each part's origin through the drawer's own point projection, and the
    // projection of the part's place in the map.
    thing_draw_hooks.draw_rot_object = [](s32 x, EighthHeight y, s32 z, u16, Thing *p) {
        game_object_points[1] = ObjectPoint{};
        next_screen_point = 1;
        ShEnginePoint sp;
        transform_rot_object_shpoint(&sp, x, y, z, p->U.UVehicle.MatrixIndex, 1);
        EnginePoint at{};
        at.X3d = p->X - engn_xc, at.Y3d = thing_fine_y(p).raw(), at.Z3d = p->Z - engn_zc;
        transform_point(&at);
        EXPECT_EQ(sp.X, at.X) << "part " << p->SelfIndex;
        EXPECT_EQ(sp.Y, at.Y) << "part " << p->SelfIndex;
        part_origins.push_back({sp.X, sp.Y});
        return (s32)0;
    };
    const s16 i = make_mech(0x2000, 0x2000 + 600);
    Thing &t = things[i];
    const MechPart *p0 = &unkn_mech_arr4[0];
    for (int k = 0; k < 12; k++)
        things[p0[k].Thing].U.UVehicle.ObjectIndex = (s16)(100 + k);
    std::vector<std::pair<s32, s32>> flat;
    for (s32 h : {0, 128}) {
        SCOPED_TRACE(h);
        engn_xc = 0x2000, engn_yc = h, engn_zc = 0x2000;
        set_thing_fine_y(&t, FineHeight((8 * h) << 5));
        part_origins.clear();
        process_mech_unknown1(&t);
        mech_unkn_func_03(&t);
        EXPECT_EQ(part_origins.size(), 10u);
        if (h == 0)
            flat = part_origins;
        else
            EXPECT_EQ(part_origins, flat);
    }
    engn_xc = engn_yc = engn_zc = 0;
    game_object_points = nullptr;
    game_object_points_limit = 0;
    game_screen_point_pool = nullptr;
    screen_points_limit = 0;
    next_screen_point = 0;
}

// The mech's own turn starts the launch points from its centre before its
// place walk: a mech without a walk (destroyed, or outside the mech slots)
// fires from its centre, whatever another mech's turn or a frame left there.
TEST_F(Mechs, TurnStartsLaunchPointsFromTheCentreBeforeTheWalk)
{
    ASSERT_TRUE(load(dat));
    const s16 a = make_mech(20, 30);
    const s16 b = make_mech(40, 50);
    process_mech_unknown1(&things[a]);
    const s32 tip_x = mech_rocket1_launch_cor_x;
    ASSERT_NE(tip_x, things[a].X >> 8) << "the walk put the point on the arm";
    things[b].Flag |= TngF_Destroyed;
    process_mech_unknown1(&things[b]);
    EXPECT_EQ(mech_rocket1_launch_cor_x, things[b].X >> 8);
    EXPECT_EQ(mech_rocket1_launch_cor_y, thing_fine_y(&things[b]).raw() >> 8);
    EXPECT_EQ(mech_rocket2_launch_cor_z, things[b].Z >> 8);
    // A walking mech ends its turn at its arm tips.
    process_mech_unknown1(&things[a]);
    EXPECT_EQ(mech_rocket1_launch_cor_x, tip_x);
}

TEST_F(Mechs, TurnedMatrixStaysOrthonormal)
{
    s32 m[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    s32 scratch[9];
    const s32 angles[3] = {300, 1700, 77};
    for (u32 k = 0; k < 3; k++)
        mech_unkn_func_12(m, scratch, lq_sin(angles[k]), lq_cos(angles[k]), k);
    // Skew row 1 toward row 0, then orthonormalise.
    const s32 r0[3] = {m[0], m[1], m[2]};
    for (int k = 0; k < 3; k++)
        m[3 + k] += m[k] / 3;
    mech_unkn_func_13(m, scratch);
    for (int r = 0; r < 3; r++) {
        const double len = std::sqrt((double)dot(m + 3 * r, m + 3 * r));
        EXPECT_NEAR(len, 16384.0, 40.0) << r;
        for (int q = r + 1; q < 3; q++)
            EXPECT_NEAR((double)dot(m + 3 * r, m + 3 * q) / 16384.0, 0.0, 40.0) << r << q;
    }
    // Row 0 keeps its direction.
    const double cosang = (double)dot(m, r0) / std::sqrt((double)dot(m, m) * (double)dot(r0, r0));
    EXPECT_NEAR(cosang, 1.0, 1e-4);
    // An all-zero row is not turned; normalising a zero row gives (0, 0, 16384).
    s32 z[9] = {0, 0, 0, 0, 0, 0, 16384, 0, 0};
    mech_unkn_func_12(z, scratch, 0, 65536, 0);
    EXPECT_EQ(z[3], 0);
    EXPECT_EQ(z[5], 16384);
}

TEST_F(Mechs, ExplosionDropsThePartsOfEveryMechAndForgetsThem)
{
    ASSERT_TRUE(load(dat));
    const s16 a = make_mech(20, 20);
    const s16 b = make_mech(30, 20);
    mech_unkn_func_03(&things[a]);
    mech_unkn_func_03(&things[b]);
    const std::vector<s16> parts = skeleton_parts(24);
    const s32 ax = things[a].X;
    const s32 part_x = things[parts[15]].X;
    init_mech_explode(&things[a]);
    EXPECT_EQ(things[a].Flag, (u32)TngF_Destroyed);
    EXPECT_EQ(things[a].State, VehSt_WRECKED);
    for (s16 p : parts) {
        EXPECT_EQ(things[p].State, VehSt_WRECKED);
        EXPECT_TRUE(things[p].Flag & TngF_Destroyed);
        EXPECT_EQ(things[p].VY, 1000);
    }
    EXPECT_EQ(things[parts[15]].X, part_x * 256);
    EXPECT_EQ(things[parts[15]].VX, (part_x * 256 - ax) >> 4);
    // The living mech's skeleton names none of the falling things: its walk
    // writes into no thing and draws nothing, even once the slots are reused.
    for (int k = 0; k < 24; k++)
        EXPECT_EQ(+unkn_mech_arr4[k].Thing, 0) << k;
    for (s16 p : parts) {
        things[p].X = 0;
        things[p].Type = TT_UNKN35;
    }
    draws().clear();
    process_mech_unknown1(&things[b]);
    mech_unkn_func_03(&things[b]);
    EXPECT_TRUE(draws().empty());
    for (s16 p : parts)
        EXPECT_EQ(things[p].X, 0);
}

// Parts already falling from one break-up fall on when a second mech breaks
// up: their place and flight are not converted again, and they land.
TEST_F(Mechs, ASecondBreakUpLeavesFallingPartsOnTheirWay)
{
    ASSERT_TRUE(load(dat));
    const s16 a = make_mech(20 * 256, 20 * 256);
    const s16 b = make_mech(40 * 256, 20 * 256);
    process_mech_unknown1(&things[a]);
    process_mech_unknown1(&things[b]);
    const std::vector<s16> parts = skeleton_parts(24);
    init_mech_explode(&things[a]);
    for (s16 p : parts)
        process_thing(&things[p], p);
    std::vector<Thing> falling;
    for (s16 p : parts)
        falling.push_back(things[p]);
    init_mech_explode(&things[b]);
    for (size_t k = 0; k < parts.size(); k++) {
        const Thing &t = things[parts[k]];
        EXPECT_EQ(t.X, falling[k].X) << k;
        EXPECT_EQ(t.Z, falling[k].Z) << k;
        EXPECT_EQ(t.VX, falling[k].VX) << k;
        EXPECT_EQ(t.VY, falling[k].VY) << k;
    }
    expect_parts_land(parts);
}

// A tank running a mech down breaks it up as a mech breaks up: the mech's
// slot is given back and its parts fall and land.
TEST_F(Mechs, AMechRunDownByATankBreaksUp)
{
    ASSERT_TRUE(load(dat));
    const s16 m = make_mech(20 * 256 + 150, 20 * 256);
    process_mech_unknown1(&things[m]);
    const std::vector<s16> parts = skeleton_parts(12);
    things[m].Health = 1;
    const s16 t = make_parked_tank(20 * 256, 20 * 256, 100);
    process_thing(&things[t], t);
    EXPECT_FALSE(thing_slot_in_use(m));
    for (s16 p : parts) {
        EXPECT_EQ(things[p].State, VehSt_WRECKED) << p;
        EXPECT_EQ(things[p].VY, 1000) << p;
    }
    expect_parts_land(parts);
}

// The same in the turn's own walk. A second mech, with no skeleton of its own
// (as in a level without the mech block), stands just after the tank in the
// used list: the tank's turn comes just before its own. The broken-up mech
// gets no turn (its freed slot goes onto no cell) and the walk goes on down
// the used list: the older mech, put off to this quarter turn, still has its
// turn.
TEST_F(Mechs, AMechRunDownInTheTurnGetsNoTurnAndOlderThingsKeepTheirs)
{
    ASSERT_TRUE(load(dat));
    const s16 older = make_mech(40 * 256, 20 * 256);
    process_mech_unknown1(&things[older]);
    const s16 m = make_thing(TT_VEHICLE, SubTT_VEH_MECH, 20 * 256 + 150, 20 * 256);
    things[m].Owner = -1; // no skeleton slot
    things[m].Radius = things[older].Radius; // the level record's size
    things[m].Health = 1;
    make_parked_tank(20 * 256, 20 * 256, 100); // newest: its turn comes first
    gameturn = (u32)(4 - (older & 3)) & 3;
    things[older].Flag2 |= TgF2_Unkn2000000;
    ASSERT_EQ(world_check(), "");
    process_things();
    EXPECT_FALSE(thing_slot_in_use(m));
    EXPECT_EQ(things[older].Flag2 & TgF2_Unkn2000000, 0u) << "the older mech had no turn";
    EXPECT_EQ(world_check(), "");
    EXPECT_EQ(log_text().find("not in use"), std::string::npos) << log_text();
}

// A part falls from where it hung: its map height is the one the skeleton
// walk gave it in the drawing unit.
TEST_F(Mechs, FallingPartsStartWhereTheyHung)
{
    ASSERT_TRUE(load(dat));
    const s16 m = make_mech(20, 20);
    process_mech_unknown1(&things[m]);  // the turn places the parts
    const s16 part = (s16)unkn_mech_arr4[0].Thing;
    const s32 hung_at = thing_fine_y(&things[part]).raw();
    ASSERT_GT(hung_at, 0);
    init_mech_explode(&things[m]);
    s16 x, z;
    EighthHeight y;
    get_thing_position_mapcoords(&x, &y, &z, part);
    EXPECT_EQ(y.raw(), hung_at);
}

// A mech whose skeleton is not walked fires from its centre: the rocket
// starts at the mech's own height.
TEST_F(Mechs, UnwalkedMechFiresFromItsCentre)
{
    ASSERT_TRUE(load(dat));
    const s16 m = make_thing(TT_VEHICLE, SubTT_VEH_MECH, 20, 20);
    things[m].Owner = -1;  // no skeleton slot
    set_thing_fine_y(&things[m], FineHeight(100 << 8));
    const s16 p = make_thing(TT_PERSON, 1, 20, 20);
    process_mech_unknown1(&things[m]);
    const u16 before = things_used;
    init_mech_rocket(&things[p], &things[m], mech_rocket1_launch_cor_x, EighthHeight(mech_rocket1_launch_cor_y),
        mech_rocket1_launch_cor_z);
    ASSERT_EQ(things_used, before + 1);
    const Thing &rocket = things[things_used_head];
    EXPECT_EQ(rocket.Type, TT_ROCKET);
    EXPECT_EQ(thing_fine_y(&rocket).raw(), thing_fine_y(&things[m]).raw());
}

// A burning mech whose health runs out breaks up in its turn; the rest of
// that turn leaves the slot it gave back alone: the slot is moved onto no
// cell's chain, even when the mech was striding over a tile edge.
TEST_F(Mechs, MechBrokenUpByItsFireIsNotMovedInThatTurn)
{
    ASSERT_TRUE(load(dat));
    const s16 m = make_mech(20 * 256 + 250, 20 * 256 + 128);
    Thing &t = things[m];
    t.State = VehSt_GOTO_LOC;
    t.U.UVehicle.DestX = 40 * 256;
    t.U.UVehicle.DestZ = 20 * 256 + 128;
    t.U.UVehicle.Heading = (s16)arctan(256, 0);
    t.Speed = 900;
    t.Health = 10;
    t.U.UVehicle.TrafficFlags |= VehTF_BURNING;
    const s32 x = t.X, z = t.Z;
    process_thing(&t, m);
    EXPECT_FALSE(thing_slot_in_use(m));
    EXPECT_EQ(t.X, x);
    EXPECT_EQ(t.Z, z);
    for (s32 tx = 19; tx <= 22; tx++)
        for (s32 tz = 19; tz <= 21; tz++)
            for (s16 i : chain(tx, tz))
                EXPECT_NE(i, m) << tx << "," << tz;
}

// A shockwave hits every thing of a cell, whether or not a mech ahead of it
// in the cell's chain breaks up under the blow and leaves the chain.
TEST_F(Mechs, AShockwaveReachesThingsBehindAMechItBreaksUp)
{
    struct Row {
        const char *Name;
        s16 MechHealth;
        bool PersonBehind;  // made first: behind the mech in the chain
        bool MechBreaksUp;
    } rows[] = {
        {"behind a mech breaking up", 1, true, true},
        {"ahead of a mech breaking up", 1, false, true},
        {"behind a mech that stands", 5000, true, false},
    };
    ASSERT_TRUE(load(dat));
    const s32 x = 20 * 256 + 128, z = 20 * 256 + 128;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        init_things();
        clear_mapwho_on_whole_map();
        std::memset(local_mats, 0, sizeof(local_mats));
        next_local_mat = 1;
        init_mech();
        mech_unkn_func_02();
        const s16 behind_car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, x, z);
        things[behind_car].Health = 5000;
        const s16 person_first = r.PersonBehind ? make_thing(TT_PERSON, 1, x, z) : 0;
        const s16 m = make_mech(x, z);
        things[m].Health = r.MechHealth;
        const s16 p = r.PersonBehind ? person_first : make_thing(TT_PERSON, 1, x, z);
        things[p].Health = 2000;
        do_shockwave(x, AltHeight(0), z, 256, 400, nullptr);
        EXPECT_EQ(thing_slot_in_use(m), !r.MechBreaksUp);
        EXPECT_EQ(things[p].Health, 1600);
        EXPECT_EQ(things[behind_car].Health, 4600) << "a car at the chain's end";
        EXPECT_EQ(world_check(), "");
    }
}

// A chain of blasts frees a thing the walk was about to visit: a tank runs
// a car down, the car's blast breaks up the mech behind it in the cell, and
// the tank's walk passes over the mech's freed slot instead of running that
// down again.
TEST_F(Mechs, ATankPassesOverTheMechItsVictimsBlastBrokeUp)
{
    ASSERT_TRUE(load(dat));
    static std::vector<s16> broken_up;
    broken_up.clear();
    vehicle_hooks.init_mech_explode = [](Thing *p) {
        broken_up.push_back(p->SelfIndex);
        init_mech_explode(p);
    };
    const s16 t = make_parked_tank(20 * 256, 20 * 256, 30000);
    const s16 m = make_mech(20 * 256 + 150, 20 * 256);
    things[m].Health = 1;
    const s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 20 * 256 + 150, 20 * 256);
    things[car].Health = 10;
    things[car].Radius = 100;
    ASSERT_EQ(chain(20, 20), (std::vector<s16>{car, m, t}));
    process_thing(&things[t], t);
    EXPECT_EQ(things[car].State, VehSt_WRECKED);
    EXPECT_FALSE(thing_slot_in_use(m));
    EXPECT_EQ(broken_up, (std::vector<s16>{m}));
    EXPECT_EQ(log_text().find("not in use"), std::string::npos) << log_text();
    EXPECT_EQ(world_check(), "");
}

// A mech broken up by a hit gives its slot back: the damage the hit reports
// is what the mech had left, read before, whatever the slot holds after.
TEST_F(Mechs, AHitThatBreaksAMechUpReportsTheHealthItHadLeft)
{
    ASSERT_TRUE(load(dat));
    vehicle_hooks.init_mech_explode = [](Thing *p) {
        init_mech_explode(p);
        // The slot given back is the first taken again: as a thing made at
        // once would, a new record fills it.
        const s16 again = get_new_thing();
        ASSERT_EQ(again, p->SelfIndex);
        clear_thing_record(&things[again]);
        things[again].Type = TT_PERSON;
        things[again].Health = 777;
        remove_thing(again);
    };
    const s16 m = make_mech(20 * 256, 20 * 256);
    things[m].Health = 30;
    // 400 for a mech is 100, halved: 50 against the 30 left.
    EXPECT_EQ(vehicle_hit_by_bullet(&things[m], 400, 0, 0, 0, 0, 0), 30);
    EXPECT_FALSE(thing_slot_in_use(m));
}

TEST_F(Mechs, ExplosionEndsAPassengerChainThatNeverEnds)
{
    ASSERT_TRUE(load(dat));
    const s16 m = make_mech(20, 20);
    const s16 p = make_thing(TT_PERSON, 1, 20, 20);
    things[p].Flag |= TngF_Destroyed | TngF_InVehicle; // already dead: its death changes nothing
    things[p].U.UPerson.LinkPassenger = p;
    things[m].U.UVehicle.PassengerHead = p;
    init_mech_explode(&things[m]);
    EXPECT_EQ(things[m].U.UVehicle.PassengerHead, 0);
    EXPECT_FALSE(things[p].Flag & TngF_InVehicle);
    EXPECT_NE(log_text().find("chain cut"), std::string::npos) << log_text();
}

} // namespace

namespace {

TEST_F(Mechs, AHitMechDropsItsRouteOnlyWhenGoingToALocation)
{
    ASSERT_TRUE(load(dat));
    const s16 i = make_mech(20, 20);
    Thing &t = things[i];
    struct Case {
        s16 state, want_state;
        s16 health_before;
    };
    const Case cases[] = {
        {VehSt_GOTO_LOC, VehSt_ROUTE_LAST_LINK, 90},  // hit: route dropped
        {VehSt_GOTO_LOC, VehSt_GOTO_LOC, 100},        // not hit
        {VehSt_WRECKED, VehSt_WRECKED, 90},           // another state keeps going
    };
    for (const Case &c : cases) {
        t.State = c.state;
        t.Health = 100;
        t.U.UVehicle.PedWaitHealth = c.health_before;
        t.U.UVehicle.PathIndex = 0;
        process_mech_unknown1(&t);
        EXPECT_EQ(t.State, c.want_state) << c.state << " " << c.health_before;
        EXPECT_EQ(t.U.UVehicle.PedWaitHealth, 100);
    }
}

} // namespace

// The sample's mech reads as one machine: placed by the skeleton, each drawn
// part's box reaches into the box of its nearest drawn ancestor, standing and
// through the walking and firing frames, and the standing feet are on the
// ground under the mech.
TEST_F(Mechs, SampleMechPartsFormOneBodyWithFeetOnTheGround)
{
    ASSERT_TRUE(load(dat));
    const s16 i = make_mech(20, 30);
    Thing &t = things[i];
    // Templates of the twelve parts in creation order (0: none).
    static const u16 tpl[12] = {26, 0, 36, 38, 37, 39, 0, 34, 35, 33, 32, 27};
    const MechPart *p0 = &unkn_mech_arr4[0];
    struct Box {
        s32 Lo[3], Hi[3];
    };
    // A part's box in the map, its corners turned by the part's matrix.
    auto placed_box = [&](int k) {
        const FxMechPartBox *b = fx_mech_part_box(tpl[k]);
        const Thing &pt = things[p0[k].Thing];
        const s32 *m = p0[k].Matrix;
        Box r{{INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN}};
        for (int c = 0; c < 8; c++) {
            const s32 v[3] = {(c & 1) ? b->Hi[0] : b->Lo[0], (c & 2) ? b->Hi[1] : b->Lo[1],
                (c & 4) ? b->Hi[2] : b->Lo[2]};
            const s32 w[3] = {pt.X + ((m[0] * v[0] + m[3] * v[1] + m[6] * v[2]) >> 14),
                thing_fine_y(&pt).raw() + ((m[1] * v[0] + m[4] * v[1] + m[7] * v[2]) >> 14),
                pt.Z + ((m[2] * v[0] + m[5] * v[1] + m[8] * v[2]) >> 14)};
            for (int a = 0; a < 3; a++) {
                r.Lo[a] = std::min(r.Lo[a], w[a]);
                r.Hi[a] = std::max(r.Hi[a], w[a]);
            }
        }
        return r;
    };
    auto check_connected = [&](const char *when) {
        // Each part's nearest drawn ancestor, from the game's own tree.
        int parent[12];
        for (int k = 0; k < 12; k++)
            parent[k] = -1;
        for (int k = 0; k < 12; k++)
            for (int c = 0; c < p0[k].ChildCount; c++)
                parent[p0[k].Child[c] - p0] = k;
        for (int k = 0; k < 12; k++) {
            if (tpl[k] == 0)
                continue;
            ASSERT_NE(fx_mech_part_box(tpl[k]), nullptr) << "template " << tpl[k];
            int a = parent[k];
            while (a >= 0 && tpl[a] == 0)
                a = parent[a];
            if (a < 0)
                continue;
            const Box kb = placed_box(k), ab = placed_box(a);
            for (int ax = 0; ax < 3; ax++)
                EXPECT_TRUE(kb.Lo[ax] <= ab.Hi[ax] && ab.Lo[ax] <= kb.Hi[ax])
                    << when << ": part " << k << " apart from part " << a << " on axis " << ax << " ("
                    << kb.Lo[ax] << ".." << kb.Hi[ax] << " against " << ab.Lo[ax] << ".." << ab.Hi[ax] << ")";
        }
    };
    process_mech_unknown1(&t);
    check_connected("standing");
    s32 feet = INT32_MAX;
    for (int k = 7; k <= 10; k++)
        feet = std::min(feet, placed_box(k).Lo[1]);
    EXPECT_NEAR(feet, thing_fine_y(&t).raw() >> 5, 24) << "the feet stand on the mech's ground";
    // Walking and firing frames (animations 5, 6 and the wave 7).
    for (u32 anim = 5; anim <= 7; anim++) {
        ASM_mech_unkn_func_05(0, 0, anim);
        for (int turn = 0; turn < 24; turn++) {
            process_mech_unknown1(&t);
            check_connected(anim == 7 ? "waving" : "walking");
        }
    }
}
