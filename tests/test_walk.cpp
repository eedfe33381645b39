// Person movement and collision, stored waypoint paths and the routes built
// on the meshes, on small synthetic worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "thing_world_fixture.h"

#include "collision.h"
#include "engine_records.h"
#include "engintxtr.h"
#include "fx_map.h"
#include "fx_mesh.h"
#include "lqkeyboard.h"
#include "pathfind.h"
#include "pathtrig.h"
#include "people.h"
#include "people_command.h"
#include "people_goto.h"
#include "door.h"
#include "person_move.h"
#include "triangls.h"
#include "trstate.h"
#include "vehground.h"
#include "vehicle.h"

namespace {

s32 circles_drawn;

class Walk : public ThingWorld {
protected:
    std::vector<ColVect> vects = std::vector<ColVect>(64);
    std::vector<ColVectList> list = std::vector<ColVectList>(128);
    std::vector<ObjectFace3> faces3 = std::vector<ObjectFace3>(8);
    std::vector<ObjectFace4> faces4 = std::vector<ObjectFace4>(8);
    u32 saved[4] = {};
    s32 nvect = 1, nentry = 1;
    FxBytes section;

    void SetUp() override
    {
        ThingWorld::SetUp();
        game_col_vects = vects.data();
        game_col_vects_list = list.data();
        game_object_faces3 = faces3.data();
        game_object_faces4 = faces4.data();
        saved[0] = game_col_vects_limit, saved[1] = game_col_vects_list_limit;
        saved[2] = game_object_faces3_limit, saved[3] = game_object_faces4_limit;
        game_col_vects_limit = (u32)vects.size();
        game_col_vects_list_limit = (u32)list.size();
        game_object_faces3_limit = (u32)faces3.size();
        game_object_faces4_limit = (u32)faces4.size();
        init_my_paths();
        circles_drawn = 0;
        person_move_draw_hooks.flat_circle = [](s32, AltHeight, s32, s32, u8) { circles_drawn++; };
        triangulation_initialize();
        selected_triangulation_no = -1;
    }

    void TearDown() override
    {
        // No static keeps the sizes measured here.
        ::frame = ::frame_end = nullptr;
        static_radii_fill();
        drop_faces();
        person_move_draw_hooks = person_move_draw_hooks_default;
        game_col_vects = nullptr;
        game_col_vects_list = nullptr;
        game_object_faces3 = nullptr;
        game_object_faces4 = nullptr;
        game_col_vects_limit = saved[0], game_col_vects_list_limit = saved[1];
        game_object_faces3_limit = saved[2], game_object_faces4_limit = saved[3];
        triangulation_initialize();
        selected_triangulation_no = -1;
        ThingWorld::TearDown();
    }

    // Static kind `kind` stands showing a frame `w` pixels wide; the game
    // measures the statics' sizes from the frames.
    std::vector<Frame> static_frames;
    void static_kind_of_width(u16 kind, u8 w)
    {
        static_frames = {Frame{}, Frame{0, (u8)(2 * w), 2, 0, 0, 0}};
        nstart[2 * (kind + 1)] = 1;
        nstart[2 * (kind + 1) + 1] = 0;
        ::frame = reinterpret_cast<u8 *>(static_frames.data());
        ::frame_end = ::frame + static_frames.size() * sizeof(Frame);
        static_radii_fill();
    }

    // A walker at a map point heading along (vx, vz) at speed 16 (a step of
    // vx fine units).
    Thing *walker(s32 mx, s32 mz, s32 vx, s32 vz)
    {
        Thing *p = &things[make_thing(TT_PERSON, 2, mx, mz)];
        p->State = GOTO_POINT;
        p->Radius = 32;
        p->Speed = 16;
        p->VX = vx;
        p->VZ = vz;
        return p;
    }

    // A wall (map units) listed in the given cells; a blocking quad face
    // unless face is given; owner < 0 makes razor wire.
    s32 wall(s32 x1, s32 z1, s32 x2, s32 z2, std::vector<std::pair<s32, s32>> cells, s16 face = -1, s16 owner = 0)
    {
        s32 v = nvect++;
        vects[v] = ColVect{(s16)x1, 0, (s16)z1, (s16)x2, 0, (s16)z2, face};
        for (auto [cx, cz] : cells) {
            s32 e = nentry++;
            MapElement *p_mapel = map_element(cx, cz);
            list[e] = ColVectList{(u16)v, (u16)p_mapel->ColHead, owner};
            p_mapel->ColHead = (s16)e;
        }
        return v;
    }

    void install(const FxMesh &ground, const FxMesh *air = nullptr)
    {
        ASSERT_EQ(fx_mesh_check(ground), "");
        const FxMesh *slots[TRIANGULATIONS_STORED] = {&ground, &ground, air, nullptr};
        section = fx_mesh_section(1, 1, slots);
        ASSERT_EQ(triangulation_load_mesh_section(section), (s32)section.size());
        triangulation_select(1);
    }

    // Faces on a few objects: installed by use_faces, taken down afterwards.
    std::vector<Object> objects = std::vector<Object>(4);
    std::vector<ObjectPoint> points = std::vector<ObjectPoint>(16);
    std::vector<WalkHeader> walk_headers = std::vector<WalkHeader>(1);
    std::vector<s16> walk_items = std::vector<s16>(1);
    bool faces_used = false;
    u32 saved_face_limits[2] = {};
    u16 saved_face_counts[6] = {};
    s32 npoint = 0;

    void use_faces()
    {
        faces_used = true;
        saved_face_limits[0] = game_objects_limit, saved_face_limits[1] = game_object_points_limit;
        saved_face_counts[0] = next_object, saved_face_counts[1] = next_object_point;
        saved_face_counts[2] = next_object_face3, saved_face_counts[3] = next_object_face4;
        saved_face_counts[4] = next_walk_header, saved_face_counts[5] = next_walk_item;
        game_objects = objects.data();
        game_object_points = points.data();
        game_walk_headers = walk_headers.data();
        game_walk_items = walk_items.data();
        game_objects_limit = next_object = (u16)objects.size();
        game_object_points_limit = next_object_point = (u16)points.size();
        next_object_face3 = (u16)faces3.size();
        next_object_face4 = (u16)faces4.size();
        next_walk_header = 1;  // header 0: an empty walk list
        next_walk_item = 0;
    }

    void drop_faces()
    {
        if (!faces_used)
            return;
        game_objects = nullptr;
        game_object_points = nullptr;
        game_walk_headers = nullptr;
        game_walk_items = nullptr;
        game_objects_limit = saved_face_limits[0], game_object_points_limit = saved_face_limits[1];
        next_object = saved_face_counts[0], next_object_point = saved_face_counts[1];
        next_object_face3 = saved_face_counts[2], next_object_face4 = saved_face_counts[3];
        next_walk_header = saved_face_counts[4], next_walk_item = saved_face_counts[5];
    }

    // A flat quad face of object `obj` at (ox, oz), corners (0,0), (w,0),
    // (0,d), (w,d) relative, at height y (map units).
    void quad_face(s32 q, u16 obj, s32 ox, s32 oz, s32 w, s32 d, s32 y, u8 flags)
    {
        objects[obj].MapX = (s16)ox;
        objects[obj].MapZ = (s16)oz;
        const s32 corners[4][2] = {{0, 0}, {w, 0}, {0, d}, {w, d}};
        for (int k = 0; k < 4; k++) {
            points[npoint].X = (s16)corners[k][0];
            points[npoint].Y = (s16)y;
            points[npoint].Z = (s16)corners[k][1];
            faces4[q].PointNo[k] = (u16)npoint++;
        }
        faces4[q].Object = obj;
        faces4[q].Flags = flags;
        faces4[q].Dim = 0;
    }

    // A triangle face of object `obj` with relative corners.
    void tri_face(s32 f, u16 obj, s32 ox, s32 oz, const s32 (&corners)[3][2])
    {
        objects[obj].MapX = (s16)ox;
        objects[obj].MapZ = (s16)oz;
        for (int k = 0; k < 3; k++) {
            points[npoint].X = (s16)corners[k][0];
            points[npoint].Z = (s16)corners[k][1];
            faces3[f].PointNo[k] = (u16)npoint++;
        }
        faces3[f].Object = obj;
        faces3[f].Flags = 0x04;
    }

    void fat_path(s32 n)
    {
        g_fat_data.PathLength = n;
        for (s32 k = 0; k < n; k++)
            g_fat_data.WayPoints[k] = NavWayPoint{(1000 + k) << 8, (2000 + k) << 8};
    }
};

// --- Stepping among other people.

TEST_F(Walk, PassThroughRules)
{
    struct Case {
        const char *name;
        u32 mover_flag;
        u16 mover_state;
        u32 other_flag;
        u16 other_state;
        bool mover_lower;  // mover has the lower thing index
        bool blocked;
    } cases[] = {
        {"plain", 0, GOTO_POINT, 0, GOTO_POINT, true, true},
        {"wandering mover", 0, WANDER, 0, GOTO_POINT, true, false},
        {"agent mover", PF_PLAYER_AGENT, GOTO_POINT, 0, GOTO_POINT, true, false},
        {"agent other", 0, GOTO_POINT, PF_PLAYER_AGENT, GOTO_POINT, true, false},
        {"pass-through other", 0, GOTO_POINT, PF_PASS_THROUGH, GOTO_POINT, true, false},
        {"dead other", 0, GOTO_POINT, 0, DEAD, true, false},
        {"one persuaded", PF_PERSUADED, GOTO_POINT, 0, GOTO_POINT, true, false},
        {"both persuaded, mover lower", PF_PERSUADED, GOTO_POINT, PF_PERSUADED, GOTO_POINT, true, false},
        {"both persuaded, mover higher", PF_PERSUADED, GOTO_POINT, PF_PERSUADED, GOTO_POINT, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        init_things();
        Thing *first = walker(5000, 5000, 256, 0);
        Thing *second = walker(5020, 5000, 0, 0);
        Thing *mover = c.mover_lower ? first : second;
        Thing *other = c.mover_lower ? second : first;
        if (!c.mover_lower) {
            move_mapwho(mover, 5000 << 8, 0, 5000 << 8);
            move_mapwho(other, 5020 << 8, 0, 5000 << 8);
            mover->VX = 256;
        }
        mover->Flag |= c.mover_flag;
        mover->State = c.mover_state;
        other->Flag |= c.other_flag;
        other->State = c.other_state;
        s32 r = person_move(mover);
        EXPECT_EQ(r != 0, c.blocked) << r;
        EXPECT_EQ(r == other->SelfIndex, c.blocked);
    }
}

TEST_F(Walk, HeadOnBumpShovesTheOther)
{
    Thing *mover = walker(5000, 5000, 256, 0);
    Thing *other = walker(5020, 5000, -256, 0);
    mover->U.UPerson.Angle = 2;
    EXPECT_EQ(person_move(mover), other->SelfIndex);
    EXPECT_EQ(mover->U.UPerson.BumpCount, 1);
    EXPECT_EQ(mover->X, 5000 << 8);
    EXPECT_EQ(other->U.UPerson.ShoveCount, 3);
    // The shove pushes the other a sixteenth of a step along the mover's facing.
    mover->Flag |= PF_PASS_THROUGH;  // out of the way of the shove
    s32 x0 = other->X;
    process_im_shoved(other);
    EXPECT_EQ(other->X - x0, (16 * (256 >> 4)) >> 4);
    EXPECT_EQ(other->U.UPerson.ShoveCount, 2);
    EXPECT_EQ(other->VX, -256);
}

TEST_F(Walk, SlopeBlockedCellStraightRetriesDiagonalRefuses)
{
    map_element(21, 20)->Flags2 = MEF2_SlopeBlocksWalk;
    // Straight along X into the blocked cell: X is zeroed, the Z part moves on.
    Thing *p = walker(20 * 256 + 255, 20 * 256 + 100, 256, 64);
    s32 z0 = p->Z;
    EXPECT_EQ(person_move(p), 0);
    EXPECT_EQ(p->X, (20 * 256 + 255) << 8);
    EXPECT_EQ(p->Z, z0 + 64);
    // Diagonally into it: refused at once.
    init_things();
    map_element(21, 20)->Flags2 = 0;
    map_element(21, 21)->Flags2 = MEF2_SlopeBlocksWalk;
    p = walker(20 * 256 + 255, 20 * 256 + 255, 256, 256);
    EXPECT_EQ(person_move(p), 1);
    EXPECT_EQ(p->U.UPerson.BumpCount, 1);
    EXPECT_EQ(p->X, (20 * 256 + 255) << 8);
}

TEST_F(Walk, WallSlidesAndPushesToThePersonsSide)
{
    // A wall along X at z = 5120; the person south of it walks diagonally in.
    wall(4864, 5120, 5376, 5120, {{19, 19}, {19, 20}, {20, 19}, {20, 20}});
    Thing *p = walker(5000, 5119, 181, 181);
    EXPECT_EQ(person_move(p), 0);
    EXPECT_GT(p->X, 5000 << 8);
    EXPECT_LT(p->Z >> 8, 5120);   // never through the wall
    EXPECT_LT(p->Z, 5119 << 8);   // pushed back to its own side
    // From the other side the push goes the other way.
    init_things();
    Thing *q = walker(5000, 5121, 181, -181);
    EXPECT_EQ(person_move(q), 0);
    EXPECT_GT(q->Z >> 8, 5120);
    EXPECT_GT(q->Z, 5121 << 8);
}

TEST_F(Walk, SlideSideTestHoldsFarAlongALongWall)
{
    // A long wall; a person far along it: 32-bit products of the side test
    // overflow here.
    s32 v = wall(0, 100, 32000, 100, {});
    Thing *p = walker(30000, 90, 0, 0);
    s32 dx = 0, dz = 4096;
    adjust_speed_for_colvect_collision(&dx, &dz, p, v);
    EXPECT_LT(dz, 0);  // pushed back south, to its side
    Thing *q = walker(30000, 110, 0, 0);
    dx = 0, dz = -4096;
    adjust_speed_for_colvect_collision(&dx, &dz, q, v);
    EXPECT_GT(dz, 0);
}

TEST_F(Walk, RazorWireCutsTheStepToAnEighth)
{
    wall(5100, 4900, 5100, 5100, {{19, 19}}, 0, -7);
    Thing *p = walker(5099, 5000, 256, 0);
    s32 x0 = p->X;
    EXPECT_EQ(person_move(p), 0);
    EXPECT_EQ(p->X - x0, (16 * 256 >> 4) >> 3);
}

TEST_F(Walk, SteppingOntoAndOffAFace)
{
    // A walkable platform (quad 2) east of x = 5100, its west edge a wall
    // vector of the face; quad 3 another face's edge.
    use_faces();
    quad_face(2, 1, 5100, 4900, 300, 200, 8, 0x04);
    quad_face(3, 2, 4800, 4900, 300, 200, 8, 0x04);
    s32 own_edge = wall(5100, 4900, 5100, 5100, {{19, 19}}, -2);
    vects[own_edge].Y1 = 8;
    struct Case {
        const char *name;
        s32 from_x;
        s32 vx;
        s16 on_face;
        s16 edge_face;
        u16 state;
        s32 result;
        s16 face_after;
        s32 x_after;
        s32 y_after;
    } cases[] = {
        {"onto the face", 5099, 256, 0, -2, GOTO_POINT, 0, -2, 5101, 8 * 32},
        // The height stays until the next step on the ground sets it.
        {"off over its own edge", 5101, -256, -2, -2, GOTO_POINT, 0, 0, 5099, 8 * 32},
        {"off over another face's edge", 5101, -256, -2, -3, GOTO_POINT, 1, -2, 5101, 8 * 32},
        // A face that blocks walking: the wanderer stays, the others slide
        // off it, pushed 8 map units back to their side.
        {"onto a face that blocks walking, wandering", 5099, 256, 0, -1, WANDER, 1, 0, 5099, 0},
        {"onto a face that blocks walking", 5099, 256, 0, -1, GOTO_POINT, 0, 0, 5099 - 9, 0},
        // A face number beyond the stored faces counts as the ground.
        {"on a face never stored", 5000, 256, -100, -2, GOTO_POINT, 0, 0, 5002, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        init_things();
        vects[own_edge].Face = c.edge_face;
        Thing *p = walker(c.from_x, 5000, c.vx, 0);
        p->Speed = 32;  // two map units a step
        p->State = c.state;
        p->U.UPerson.OnFace = c.on_face;
        if (c.on_face != 0)
            set_thing_fine_y(p, FineHeight(8 * 32));
        EXPECT_EQ(person_move(p), c.result);
        EXPECT_EQ(p->U.UPerson.OnFace, c.face_after);
        EXPECT_EQ(p->X >> 8, c.x_after);
        EXPECT_EQ(thing_fine_y(p).raw(), c.y_after);
        EXPECT_EQ((p->Flag2 & PF2_MOVED) != 0, c.result == 0);
    }
}

TEST_F(Walk, DoorsOpenAndTellWhichSideIsIndoors)
{
    // A door (quad 3, flag 0x10) across the way at x = 5100.
    use_faces();
    quad_face(3, 1, 5100, 4900, 0, 200, 0, 0x10);
    wall(5100, 4900, 5100, 5100, {{19, 19}}, -3);
    struct Case {
        const char *name;
        s32 from_x;
        s32 vx;
        bool indoors_before;
        bool indoors_after;
    } cases[] = {
        {"outside going east", 5099, 256, false, false},
        {"outside going west", 5101, -256, false, true},
        {"inside going east", 5099, 256, true, false},
        {"inside going west", 5101, -256, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        init_things();
        // A closed door refuses the step and starts opening.
        faces4[3].Dim = 0;
        Thing *p = walker(c.from_x, 5000, c.vx, 0);
        p->Speed = 32;
        p->U.UPerson.LastDist = 7;
        if (c.indoors_before)
            p->Flag2 |= PF2_INDOORS;
        EXPECT_EQ(person_move(p), 1);
        EXPECT_EQ(p->X >> 8, c.from_x);
        EXPECT_EQ(p->U.UPerson.LastDist, 32000);
        EXPECT_EQ((p->Flag2 & PF2_INDOORS) != 0, c.indoors_before);
        ASSERT_NE(faces4[3].Dim, 0);
        SimpleThing *p_door = &sthings[(s16)faces4[3].Dim];
        EXPECT_EQ(p_door->Type, TT_INTELLIG_DOOR);
        // Once open, the person walks through.
        p_door->State = DOOR_OPEN;
        p_door->Flag |= DOOR_PASSABLE;
        p->U.UPerson.LastDist = 7;
        EXPECT_EQ(person_move(p), 0);
        EXPECT_EQ(p->X >> 8, c.from_x + (c.vx > 0 ? 2 : -2));
        EXPECT_TRUE(p->Flag2 & PF2_DOOR_USED);
        EXPECT_EQ(p->U.UPerson.LastDist, 32000);
        EXPECT_EQ((p->Flag2 & PF2_INDOORS) != 0, c.indoors_after);
        EXPECT_EQ(word_1AA392, 1);
    }
}

TEST_F(Walk, OpeningOfTheStep)
{
    // Random speech draws one number on the person's turns only, whatever
    // its type; riders and suspended persons stay put; mode 21 becomes 0.
    Thing *p = walker(5000, 5000, 256, 0);
    struct Case {
        u32 turn;
        u32 flag;
        u8 anim;
        bool draws;
        s32 result;
    } cases[] = {
        {0, 0, 0, false, 0},
        {(u32)(128 - (32 * p->SelfIndex) % 128), 0, 0, true, 0},
        {(u32)(256 - (32 * p->SelfIndex) % 128), PF_IN_VEHICLE, 0, true, 1},
        {1, PF_SUSPENDED, 21, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.turn);
        gameturn = c.turn;
        p->Flag = (p->Flag & ~(PF_IN_VEHICLE | PF_SUSPENDED)) | c.flag;
        p->U.UPerson.AnimMode = c.anim;
        u32 seed = lqSeed;
        s32 x0 = p->X;
        EXPECT_EQ(person_move(p), c.result);
        EXPECT_EQ(lqSeed != seed, c.draws);
        EXPECT_EQ(p->X != x0, c.result == 0);
        EXPECT_EQ(p->U.UPerson.AnimMode, 0);
    }
    // A quiet person does not draw.
    p->Flag2 |= PF2_QUIET;
    p->Flag = 0;
    gameturn = (u32)(128 - (32 * p->SelfIndex) % 128);
    u32 seed = lqSeed;
    person_move(p);
    EXPECT_EQ(lqSeed, seed);
}

TEST_F(Walk, AreaEdgeAndRoofBump)
{
    // The area stand-in takes every point; a person on a vehicle roof bumping
    // someone stays put without force-pass.
    Thing *veh = &things[make_thing(TT_VEHICLE, 1, 5060, 5000)];
    veh->Radius = 100;
    Thing *other = walker(5020, 5000, 0, 0);
    Thing *p = walker(5000, 5000, 256, 0);
    p->Flag |= PF_PASS_THROUGH;
    (void)other;
    EXPECT_EQ(person_move(p), 1);
    EXPECT_TRUE(p->Flag & PF_ON_VEHICLE);
    p->Flag |= PF_FORCE_PASS;
    EXPECT_EQ(person_move(p), 0);
    EXPECT_GT(p->X, 5000 << 8);
}

TEST_F(Walk, DamagedChainDrawsCirclesAndCapsTheWalk)
{
    for (int i = 0; i < 420; i++)
        make_sthing(TT_STATIC, 1, 5000 + (i % 50), 5200);
    Thing *p = walker(5000, 5000, 16, 0);
    engn_xc = 0;
    person_move(p);
    EXPECT_EQ(circles_drawn, 31);
    EXPECT_EQ(engn_xc, p->X >> 8);
}

TEST_F(Walk, NoMoreThan410ThingsOfAChainAreExamined)
{
    // The blocking static is the last of its chain: behind 409 others it
    // stops the walker, behind 410 it is never reached.
    static_kind_of_width(1002, 25);
    for (s32 others : {409, 410}) {
        SCOPED_TRACE(others);
        init_things();
        Thing *p = walker(5000, 5000, 256, 0);
        s16 block = make_sthing(TT_STATIC, 2, 5030, 5000);
        sthings[block].StartFrame = 1002;
        for (s32 i = 0; i < others; i++)
            make_sthing(TT_STATIC, 1, 5030, 5000);
        // New things go to the head of the chain: the block follows the others.
        s16 idx = map_element(19, 19)->MapwhoHead;
        s32 before = 0;
        for (; idx != block && before < 500; before++)
            idx = sthings[idx].MapwhoNext;
        ASSERT_EQ(before, others);
        EXPECT_EQ(person_move(p), others == 409 ? block : 0);
    }
}

TEST_F(Walk, GroundHeightAtTheMapsLastRowStaysInside)
{
    map_element(127, 127)->Alt = 40;
    map_element(126, 127)->Alt = 20;
    Thing *p = walker(100, 100, 0, 0);
    set_thing_height_on_ground_mesh(p, (127 * 256 + 200) << 8, (127 * 256 + 200) << 8);
    EXPECT_EQ(thing_fine_y(p).raw(), 40 * 256);
    set_thing_height_on_ground_mesh(p, (126 * 256 + 128) << 8, (127 * 256) << 8);
    EXPECT_EQ(thing_fine_y(p).raw(), 30 * 256);
}

TEST_F(Walk, VectorInWayAndStepOut)
{
    wall(5100, 4900, 5100, 5100, {{19, 19}, {19, 20}});
    Thing *p = walker(5000, 5000, 0, 0);
    EXPECT_EQ(vector_in_way(p, 200, 0), 0);
    EXPECT_EQ(vector_in_way(p, -200, 0), 1);
    EXPECT_EQ(vector_in_way(p, 0, 50), 1);
    // A way off the map's edge is in the way.
    Thing *edge = walker(100, 5000, 0, 0);
    EXPECT_EQ(vector_in_way(edge, -200, 0), 0);
    EXPECT_EQ(vector_in_way(edge, 200, 0), 1);
    // The ground test: a slope-blocked cell is blocked, an open one not.
    map_element(20, 19)->Flags2 = MEF2_SlopeBlocksWalk;
    EXPECT_TRUE(check_ground_unkn01(p, 200, 0));
    EXPECT_FALSE(check_ground_unkn01(p, -200, 0));
}

TEST_F(Walk, StepOutTestsAgainstAColumnAndAThing)
{
    // A collision column filling cell (21, 19), x 5376..5631.
    columns[1].QBits[0] = columns[1].QBits[1] = columns[1].QBits[2] = columns[1].QBits[3] = 0xFFFFFFFFu;
    next_col_column = 2;
    map_element(21, 19)->ColumnHead = 1;
    Thing *p = walker(5000, 5000, 0, 0);
    p->Radius = 20;
    struct Case {
        s32 dx;
        bool hit;
    } cases[] = {
        {600, true},   // samples reach into the column
        {300, false},  // stops short of it
        {376, false},  // only the end point lies in it, and it is not tested
        {-600, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dx);
        EXPECT_EQ(check_col_collision_when_moved_by(p, c.dx, 0) != 0, c.hit);
    }
    // Another thing at the end point: hit when the radii reach it exactly.
    Thing *q = walker(5100, 5030, 0, 0);
    q->Radius = 30;
    EXPECT_EQ(thing_collide_with_thing_when_moved_by(p, 100, 0), q->SelfIndex);  // 30 apart, radii 50
    EXPECT_EQ(thing_collide_with_thing_when_moved_by(p, 100, -20), q->SelfIndex);  // 50 apart
    EXPECT_EQ(thing_collide_with_thing_when_moved_by(p, 100, -21), 0);
    EXPECT_EQ(thing_collide_with_thing_when_moved_by(p, -6000, 0), 0);  // off the map
}

TEST_F(Walk, StaticRadiusOutsideTheTableIsZero)
{
    s16 i = make_sthing(TT_STATIC, 2, 5030, 5000);
    sthings[i].StartFrame = 60000;
    Thing *p = walker(5000, 5000, 256, 0);
    EXPECT_EQ(person_move(p), 0);
    static_kind_of_width(1002, 25);
    sthings[i].StartFrame = 1002;
    EXPECT_EQ(person_move(p), i);
}

// --- Stored paths.

TEST_F(Walk, PathRecordsPerFourWaypointsFreedWhileWalking)
{
    for (s32 n : {1, 4, 5}) {
        SCOPED_TRACE(n);
        init_my_paths();
        Thing *p = walker(100, 100, 0, 0);
        fat_path(n);
        use_nav_data(p, 0);
        EXPECT_EQ(path_count, 1 + (n + 3) / 4);
        s32 x, z;
        for (s32 k = 0; k < n; k++) {
            ASSERT_TRUE(path_current_waypoint(p, &x, &z));
            EXPECT_EQ(x, 1000 + k);
            EXPECT_EQ(z, 2000 + k);
            EXPECT_EQ(do_next_navigate_index(p), k == n - 1 ? 1 : 0);
            if (n == 5 && k == 3) {
                EXPECT_EQ(path_count, 2);
            }
        }
        EXPECT_EQ(p->U.UPerson.PathIndex, 0);
        EXPECT_EQ(path_count, 1);
    }
}

struct OverlayLine {
    s32 x1, z1, x2, z2;
    bool dashed;
};
std::vector<OverlayLine> overlay_lines;

TEST_F(Walk, PathOverlayDrawsTheRemainingWaypoints)
{
    path_overlay_draw_hooks.dashed = [](s32 x1, EighthHeight, s32 z1, s32 x2, EighthHeight, s32 z2, u8) {
        overlay_lines.push_back({x1, z1, x2, z2, true});
    };
    path_overlay_draw_hooks.solid = [](s32 x1, EighthHeight, s32 z1, s32 x2, EighthHeight, s32 z2, u8) {
        overlay_lines.push_back({x1, z1, x2, z2, false});
    };
    Thing *p = walker(100, 200, 0, 0);
    fat_path(6);
    use_nav_data(p, 0);
    struct Case {
        s32 walked;
        u8 flag;
        u8 shift;
        size_t lines;
    } cases[] = {{0, 0, 0, 6}, {5, 0, 1, 1}, {0, 1, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.walked);
        for (s32 k = 0; k < c.walked; k++)
            do_next_navigate_index(p);
        overlay_lines.clear();
        lqShift = c.shift;
        unkn_path_func_001(p, c.flag);
        ASSERT_EQ(overlay_lines.size(), c.lines);
        if (c.lines == 0)
            continue;
        // From the thing along its waypoints, the last one the destination.
        EXPECT_EQ(overlay_lines.front().x1, 100);
        EXPECT_EQ(overlay_lines.front().z1, 200);
        EXPECT_EQ(overlay_lines.front().x2, 1000 + c.walked);
        EXPECT_EQ(overlay_lines.back().x2, 1005);
        EXPECT_EQ(overlay_lines.back().z2, 2005);
        for (const OverlayLine &l : overlay_lines)
            EXPECT_EQ(l.dashed, c.shift == 1);
    }
    lqShift = 0;
    path_overlay_draw_hooks = path_overlay_draw_hooks_default;
}

TEST_F(Walk, PoolRefusesPastItsLimitAndOldChainsAreFreed)
{
    Thing *p = walker(100, 100, 0, 0);
    fat_path(20);
    path_count = 1590;
    use_nav_data(p, 0);
    EXPECT_NE(p->U.UPerson.PathIndex, 0);
    EXPECT_EQ(path_count, 1595);
    // A second path for the same thing frees the first chain before counting:
    // it fits where the first was, and is made.
    use_nav_data(p, 0);
    EXPECT_NE(p->U.UPerson.PathIndex, 0) << "the second path is refused";
    EXPECT_EQ(path_count, 1595);
    remove_path(p);
    path_count = 1592;
    use_nav_data(p, 0);
    EXPECT_EQ(p->U.UPerson.PathIndex, 0);
}

TEST_F(Walk, LongPathKeepsTheLast255WaypointsWithTheDestination)
{
    Thing *p = walker(100, 100, 0, 0);
    fat_path(256);
    use_nav_data(p, 0);
    ASSERT_NE(p->U.UPerson.PathIndex, 0);
    EXPECT_EQ(my_paths[p->U.UPerson.PathIndex].WayPointCount, 255);
    s32 x = 0, z = 0, steps = 0;
    s32 lx = 0, second_last = 0;
    while (path_current_waypoint(p, &x, &z) && steps < 300) {
        second_last = lx;
        lx = x;
        steps++;
        do_next_navigate_index(p);
    }
    EXPECT_EQ(steps, 255);
    EXPECT_EQ(lx, 1000 + 255);
    EXPECT_EQ(second_last, 1000 + 253);
    EXPECT_NE(log_text().find("cut to 255, the destination kept last"), std::string::npos);
}

TEST_F(Walk, BuilderRulesRegionTempPathAndRange)
{
    map_element(3, 3)->Flags = 5;
    map_element(10, 10)->Flags = 5;
    Thing *p = walker(3 * 256 + 10, 3 * 256 + 10, 0, 0);
    s32 searches = nav_stats__ThisTurn;
    EXPECT_EQ(build_navigate_path(p, 10 * 256 + 5, 10 * 256 + 6, 0), 1);
    EXPECT_EQ(nav_stats__ThisTurn, searches);
    EXPECT_EQ(my_paths[p->U.UPerson.PathIndex].WayPointCount, 1);
    EXPECT_EQ((s32)my_paths[p->U.UPerson.PathIndex].X[0], 10 * 256 + 5);
    EXPECT_EQ(path_count, 2);
    // A failed earlier request keeps a non-agent's path; an agent gets a new one.
    p->Flag2 |= PF2_TEMP_PATH;
    s16 old = p->U.UPerson.PathIndex;
    EXPECT_EQ(build_navigate_path(p, 10 * 256 + 50, 10 * 256 + 6, 0), 0);
    EXPECT_EQ(p->U.UPerson.PathIndex, old);
    EXPECT_TRUE(p->Flag2 & PF2_NO_ROUTE);
    p->Flag |= PF_PLAYER_AGENT;
    EXPECT_EQ(build_navigate_path(p, 10 * 256 + 50, 10 * 256 + 6, 0), 1);
    EXPECT_EQ((s32)my_paths[p->U.UPerson.PathIndex].X[0], 10 * 256 + 50);
    EXPECT_EQ(path_count, 2);
    // Out of range.
    p->Flag2 = 0;
    EXPECT_EQ(build_navigate_path(p, 32768, 100, 0), 0);
    EXPECT_TRUE(p->Flag2 & PF2_TEMP_PATH);
}

// The sample's pond is drawn as water; that makes it no region a walker may
// cross without a search.
TEST_F(Walk, ARouteOverTheSamplePondIsSearched)
{
    const FxMap m = fx_map_sample();
    std::copy(m.Cells.begin(), m.Cells.end(), map.begin());
    for (MapElement &c : map)
        c.ColHead = c.MapwhoHead = 0, c.ColumnHead = 0;
    FxMesh mesh = fx_mesh_square(0, 0, 32767, 32767);
    fx_mesh_seal_ground(mesh);
    install(mesh);
    Thing *p = walker(FX_MAP_POND_X1 * 256 + 128, FX_MAP_POND_Z1 * 256 + 128, 0, 0);
    const s32 searches = nav_stats__ThisTurn;
    EXPECT_EQ(build_navigate_path(p, (FX_MAP_POND_X2 - 1) * 256 + 128, (FX_MAP_POND_Z2 - 1) * 256 + 128, 0), 1);
    EXPECT_EQ(nav_stats__ThisTurn, searches + 1);
}

TEST_F(Walk, TwoTriangleSquareGivesOneWaypointOneRecordOneSearch)
{
    FxMesh m = fx_mesh_square(0, 0, 4096, 4096);
    fx_mesh_seal_ground(m);
    install(m);
    Thing *p = walker(300, 3000, 0, 0);
    s32 searches = nav_stats__ThisTurn;
    EXPECT_EQ(build_navigate_path(p, 3000, 300, 0), 1);
    EXPECT_EQ(nav_stats__ThisTurn, searches + 1);
    EXPECT_EQ(path_count, 2);
    EXPECT_EQ(my_paths[p->U.UPerson.PathIndex].WayPointCount, 1);
    EXPECT_FALSE(p->Flag2 & PF2_NO_ROUTE);
    // A destination outside the mesh: the direct waypoint and the flags.
    Thing *q = walker(300, 3000, 0, 0);
    EXPECT_EQ(build_navigate_path(q, 9000, 9000, 0), 0);
    EXPECT_EQ((s32)my_paths[q->U.UPerson.PathIndex].X[0], 9000);
    EXPECT_TRUE(q->Flag2 & PF2_NO_ROUTE);
    EXPECT_TRUE(q->Flag2 & PF2_TEMP_PATH);
}

TEST_F(Walk, WalkwayStartIsTheFacesWalkPoint)
{
    FxMesh m = fx_mesh_square(0, 2048, 4096, 4096);
    s32 deck = fx_mesh_add_deck(m, FxRect{1024, 0, 2048, 1024});
    fx_mesh_seal_ground(m);
    install(m);
    std::vector<Object> objects(2);
    std::vector<ObjectPoint> points(4);
    objects[1].MapX = 1024;
    objects[1].MapZ = 0;
    const s16 corners[4][2] = {{0, 0}, {1024, 0}, {0, 1024}, {1024, 1024}};
    for (int k = 0; k < 4; k++) {
        points[k].X = corners[k][0];
        points[k].Z = corners[k][1];
        faces4[1].PointNo[k] = (u16)k;
    }
    faces4[1].Object = 1;
    faces4[1].WalkTriA = (s16)deck;
    u32 saved_limits[2] = {game_objects_limit, game_object_points_limit};
    game_objects = objects.data();
    game_object_points = points.data();
    game_objects_limit = 2;
    game_object_points_limit = 4;
    Thing *p = walker(1600, 600, 0, 0);
    p->U.UPerson.OnFace = -1;
    build_navigate_path(p, 1900, 900, 0);
    EXPECT_EQ(g_nav_data.Ax8, 1280 * 256);
    EXPECT_EQ(g_nav_data.Ay8, 256 * 256);
    // A face beyond the stored ones starts at the person's own position.
    p->Flag2 = 0;
    p->U.UPerson.OnFace = -100;
    build_navigate_path(p, 1900, 900, 0);
    EXPECT_EQ(g_nav_data.Ax8, 1600 * 256);
    game_objects = nullptr;
    game_object_points = nullptr;
    game_objects_limit = saved_limits[0];
    game_object_points_limit = saved_limits[1];
}

TEST_F(Walk, FaceBuildersHeadForTheWalkPointInItsWalkTriangle)
{
    // Ground in the west; a separate deck (reachable from nowhere) laid over
    // the faces' walk points, as a walkway's triangles lie over the ground;
    // another one east of the ground, under no face.
    FxMesh m = fx_mesh_square(0, 0, 2048, 2048);
    s32 deck = fx_mesh_add_deck(m, FxRect{600, 300, 2000, 4000});
    s32 far_deck = fx_mesh_add_deck(m, FxRect{3072, 0, 4096, 1024});
    fx_mesh_seal_ground(m);
    install(m);
    s32 ground = triangle_findSE8(1000 * 256, 1000 * 256);
    ASSERT_GE(ground, 0);
    use_faces();
    // Triangle face 1: centroid (1000 + 300, 200 + 300) / 3 rounded down.
    tri_face(1, 1, 1000, 200, {{0, 0}, {600, 0}, {300, 600}});
    // Quad face 2: corner 0 plus a quarter of the sides.
    quad_face(2, 2, 600, 1200, 400, 400, 0, 0x04);
    struct Case {
        const char *name;
        s32 face;
        s32 walk_tri;   // given to the face
        s32 bx, bz;     // walk point, map units
        bool route;
    } cases[] = {
        {"triangle face, ground triangle", -1, ground, 1300, 400, true},
        {"triangle face, deck triangle", -1, deck, 1300, 400, false},
        {"triangle face, triangle not allocated", -1, 30000, 1300, 400, true},
        {"quad face, ground triangle", 2, ground, 700, 1300, true},
        {"quad face, deck triangle", 2, deck, 700, 1300, false},
        // A triangle not under the walk point does not stand for the face
        // (a writer that named none left 0): the one under it is located.
        {"triangle face, deck triangle elsewhere", -1, far_deck, 1300, 400, true},
        {"quad face, deck triangle elsewhere", 2, far_deck, 700, 1300, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        init_things();
        init_my_paths();
        faces3[1].WalkTri = (s16)c.walk_tri;
        faces4[2].WalkTriA = (s16)c.walk_tri;
        Thing *p = walker(200, 200, 0, 0);
        // The same region at both ends makes no shortcut here.
        map_element(0, 0)->Flags = map_element(c.bx >> 8, c.bz >> 8)->Flags = 3;
        s32 searches = nav_stats__ThisTurn;
        build_navigate_path_to_face(p, c.face);
        EXPECT_EQ(nav_stats__ThisTurn, searches + 1);
        EXPECT_EQ(g_nav_data.Bx8, c.bx * 256);
        EXPECT_EQ(g_nav_data.By8, c.bz * 256);
        EXPECT_EQ((p->Flag2 & PF2_NO_ROUTE) == 0, c.route);
        s32 x = 0, z = 0;
        ASSERT_TRUE(path_current_waypoint(p, &x, &z));
        if (!c.route) {
            EXPECT_EQ(x, c.bx);
            EXPECT_EQ(z, c.bz);
        }
    }
    map_element(0, 0)->Flags = 0;
    // The point form: the quad's half holding the point picks the triangle.
    faces4[2].WalkTriA = (s16)ground;
    faces4[2].WalkTriB = (s16)deck;
    struct PointCase {
        s32 x, z;
        bool route;
    } points_cases[] = {{650, 1250, true}, {950, 1550, false}};
    for (const PointCase &c : points_cases) {
        SCOPED_TRACE(c.x);
        init_things();
        init_my_paths();
        Thing *p = walker(200, 200, 0, 0);
        EXPECT_EQ(set_xz_for_quad123(2, c.x, c.z), c.route ? ground : deck);
        build_navigate_path_to_face_xz(p, 2, c.x, c.z);
        EXPECT_EQ(g_nav_data.Bx8, c.x * 256);
        EXPECT_EQ(g_nav_data.By8, c.z * 256);
        EXPECT_EQ((p->Flag2 & PF2_NO_ROUTE) == 0, c.route);
    }
}

// A triangle face's walk point: its corners' middle, each sum divided by
// three towards zero, then the object's place added.
TEST_F(Walk, TriangleWalkPointDividesItsOwnCornersBeforeTheObjectsPlace)
{
    FxMesh m = fx_mesh_square(0, 0, 2048, 2048);
    fx_mesh_seal_ground(m);
    install(m);
    s32 ground = triangle_findSE8(1000 * 256, 1000 * 256);
    ASSERT_GE(ground, 0);
    use_faces();
    struct Case {
        s32 corners[3][2];
        s32 x, z;  // walk point from the object at (1000, 800)
    } cases[] = {
        {{{-1, 0}, {-1, 3}, {0, 3}}, 1000, 802},   // X sums to -2: 0, not one short
        {{{-2, -5}, {-1, 0}, {-1, 0}}, 999, 799},  // -4 and -5: -1 each
        {{{2, 0}, {1, 1}, {1, 1}}, 1001, 800},     // 4 and 2: as ever
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.corners[0][0]);
        init_things();
        init_my_paths();
        tri_face(1, 1, 1000, 800, c.corners);
        faces3[1].WalkTri = (s16)ground;
        Thing *p = walker(200, 200, 0, 0);
        build_navigate_path_to_face(p, -1);
        EXPECT_EQ(g_nav_data.Bx8, c.x * 256);
        EXPECT_EQ(g_nav_data.By8, c.z * 256);
    }
}

TEST_F(Walk, FaceBuildersRefuse)
{
    FxMesh m = fx_mesh_square(0, 0, 2048, 2048);
    fx_mesh_seal_ground(m);
    install(m);
    use_faces();
    quad_face(2, 2, 600, 1200, 400, 400, 0, 0x04);
    Thing *p = walker(200, 200, 0, 0);
    fat_path(3);
    use_nav_data(p, 0);
    s16 old = p->U.UPerson.PathIndex;
    s32 searches = nav_stats__ThisTurn;
    // In a vehicle: nothing at all.
    p->Flag |= PF_IN_VEHICLE;
    build_navigate_path_to_face(p, 2);
    build_navigate_path_to_face_xz(p, 2, 700, 1300);
    EXPECT_EQ(p->Flag2 & (PF2_NO_ROUTE | PF2_TEMP_PATH), 0u);
    p->Flag &= ~PF_IN_VEHICLE;
    // A face not stored: logged, the request fails, the old path stays.
    build_navigate_path_to_face(p, 7000);
    EXPECT_TRUE(p->Flag2 & PF2_NO_ROUTE);
    EXPECT_NE(log_text().find("face 7000 is not a stored face"), std::string::npos);
    // A failed earlier request refuses a non-agent.
    build_navigate_path_to_face_xz(p, 2, 700, 1300);
    EXPECT_EQ(p->U.UPerson.PathIndex, old);
    EXPECT_EQ(nav_stats__ThisTurn, searches);
    // The person's own position out of range.
    p->Flag2 = 0;
    p->X = 32768 << 8;
    build_navigate_path_to_face(p, 2);
    EXPECT_TRUE(p->Flag2 & PF2_TEMP_PATH);
    EXPECT_EQ(p->U.UPerson.PathIndex, old);
    EXPECT_EQ(nav_stats__ThisTurn, searches);
}

TEST_F(Walk, ChaseOnlyWithinSixteenTilesAndAreaLimit)
{
    FxMesh m = fx_mesh_square(0, 0, 32000, 32000);
    fx_mesh_seal_ground(m);
    install(m);
    struct Case {
        s32 tiles;
        bool may_chase;
    } cases[] = {{10, true}, {20, false}};
    for (const Case &c : cases) {
        s32 chased = 0;
        for (int i = 0; i < 40; i++) {
            init_things();
            init_my_paths();
            Thing *p = walker(1000, 1000, 0, 0);
            Thing *t = walker(1000 + c.tiles * 256, 1000, 0, 0);
            p->U.UPerson.Target2 = t->SelfIndex;
            build_navigate_path_to_person(p, t);
            chased += (p->U.UPerson.Flag3 & PF3_CHASE_ROUTE) != 0;
        }
        if (c.may_chase)
            EXPECT_GT(chased, 5);
        else
            EXPECT_EQ(chased, 0);
    }
}

TEST_F(Walk, ChaseToATrainRiderHeadsForTheTrainsFloor)
{
    FxMesh m = fx_mesh_square(0, 0, 4096, 4096);
    fx_mesh_seal_ground(m);
    install(m);
    s32 ground = triangle_findSE8(900 * 256, 1500 * 256);
    ASSERT_GE(ground, 0);
    use_faces();
    // The floor: its corner-3 half's walk point is (600 + 300, 1200 + 300).
    quad_face(2, 2, 600, 1200, 400, 400, 0, 0x04);
    faces4[2].WalkTriA = -1;
    faces4[2].WalkTriB = (s16)ground;
    struct Case {
        const char *name;
        s16 floor_face;
        s32 bx, bz;     // destination, map units
        bool may_chase;
    } cases[] = {
        {"floor face kept", 2, 900, 1500, false},
        {"no floor face: the train itself", 0, 1200, 1800, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s32 chased = 0;
        for (int i = 0; i < 40; i++) {
            init_things();
            init_my_paths();
            Thing *p = walker(200, 200, 0, 0);
            Thing *train = &things[make_thing(TT_VEHICLE, VEH_SUBTYPE_TRAIN, 1200, 1800)];
            train->U.UVehicle.FloorFace = c.floor_face;
            Thing *t = walker(1200, 1800, 0, 0);
            t->Flag |= PF_IN_VEHICLE;
            t->U.UPerson.Vehicle = train->SelfIndex;
            p->U.UPerson.Target2 = t->SelfIndex;
            EXPECT_EQ(build_navigate_path_to_person(p, t), 1);
            EXPECT_EQ(g_nav_data.Bx8, c.bx * 256);
            EXPECT_EQ(g_nav_data.By8, c.bz * 256);
            chased += (p->U.UPerson.Flag3 & PF3_CHASE_ROUTE) != 0;
        }
        if (c.may_chase)
            EXPECT_GT(chased, 5);
        else
            EXPECT_EQ(chased, 0);
    }
}

// --- Routes for flyers and tanks.

TEST_F(Walk, VehicleRoutes)
{
    Thing *v = &things[make_thing(TT_VEHICLE, 1, 1000, 1000)];
    // Out of range is refused without a path.
    EXPECT_EQ(lumivor_initialise_route(v, 32768, 100), 0);
    EXPECT_EQ(build_tank_path(v, 100, 32768), 0);
    EXPECT_EQ(v->U.UVehicle.PathIndex, 0);
    // Same non-zero region: one waypoint.
    map_element(3, 3)->Flags = 9;
    map_element(20, 20)->Flags = 9;
    EXPECT_EQ(lumivor_initialise_route(v, 20 * 256, 20 * 256), 1);
    EXPECT_EQ((s32)my_paths[v->U.UPerson.PathIndex].X[0], 20 * 256);
    // A blocked line without an air mesh route: the last free point, slot 1 after.
    FxMesh ground = fx_mesh_square(0, 0, 4096, 4096);
    fx_mesh_seal_ground(ground);
    FxMesh air = fx_mesh_square(0, 0, 1200, 1200);
    fx_mesh_fill_rect(air, FxRect{0, 0, 1200, 1200}, TRSOLID_NO_TANKS);
    install(ground, &air);
    map_element(3, 3)->Flags = 0;
    map_element(8, 3)->Flags2 = 0x01;  // blocks tanks
    s32 r = build_tank_path(v, 3000, 1000);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(selected_triangulation_no, 1);
    ASSERT_NE(v->U.UVehicle.PathIndex, 0);
    EXPECT_EQ((s32)my_paths[v->U.UVehicle.PathIndex].X[0], dword_1AA3A4);
    EXPECT_LT(dword_1AA3A4, 8 * 256);
    EXPECT_GT(dword_1AA3A4, 1000);
}

// A route that finds no room in the path records is not reported stored: a
// tank sent off then is refused, and does not drive on toward the
// destination it had before.
TEST_F(Walk, VehicleRouteWithoutRoomForItsPathIsRefused)
{
    // Walkers take the records: long paths first, then single waypoints,
    // until a path is refused.
    s32 n = 254;
    for (int k = 0; k < 400; k++) {
        Thing *f = walker(100 + k, 100, 0, 0);
        fat_path(n);
        use_nav_data(f, 0);
        if (f->U.UPerson.PathIndex == 0) {
            if (n == 1)
                break;
            n = 1;
        }
    }
    ASSERT_EQ(n, 1);
    Thing *v = &things[make_thing(TT_VEHICLE, SubTT_VEH_TANK, 1000, 1000)];
    v->State = VehSt_PARKED_PARAL;
    v->U.UVehicle.DestX = 500;
    v->U.UVehicle.DestZ = 700;
    EXPECT_FALSE(start_goto_vehicle(v, 3000, 1000));
    EXPECT_EQ(v->State, VehSt_PARKED_PARAL);
    EXPECT_EQ(v->U.UVehicle.PathIndex, 0);
    v->SubType = SubTT_VEH_FLYING;
    EXPECT_EQ(lumivor_initialise_route(v, 3000, 1000), 0);
}

// A flyer that starts landing gives its path's records back to the pool.
TEST_F(Walk, LandingFlyerGivesItsPathBack)
{
    Thing *v = &things[make_thing(TT_VEHICLE, SubTT_VEH_FLYING, 1000, 1000)];
    const s32 before = path_count;
    ASSERT_EQ(lumivor_initialise_route(v, 3000, 1000), 1);
    ASSERT_GT(path_count, before);
    ASSERT_EQ(start_landing(v), 1);
    EXPECT_EQ(v->U.UVehicle.PathIndex, 0);
    EXPECT_EQ(path_count, before);
}

TEST_F(Walk, VehicleWaypointsArePushedTwiceAsFarOffCorners)
{
    // A tank's straight way is blocked by a block of cells; the air mesh
    // keeps tanks out of the same block, so the route bends round a corner.
    FxMesh ground = fx_mesh_square(0, 0, 4096, 4096);
    fx_mesh_seal_ground(ground);
    FxMesh air = fx_mesh_grid(fx_mesh_lines(0, 4096, 1024), fx_mesh_lines(0, 4096, 1024));
    fx_mesh_fill_rect(air, FxRect{1024, 1024, 3072, 2048}, TRSOLID_NO_TANKS);
    install(ground, &air);
    for (s32 tz = 4; tz < 8; tz++)
        for (s32 tx = 4; tx < 12; tx++)
            map_element(tx, tz)->Flags2 = 0x01;
    Thing *v = &things[make_thing(TT_VEHICLE, 1, 512, 1536)];
    s32 searches = nav_stats__ThisTurn;
    ASSERT_EQ(build_tank_path(v, 3584, 1536), 1);
    EXPECT_EQ(nav_stats__ThisTurn, searches + 1);
    ASSERT_NE(v->U.UVehicle.PathIndex, 0);
    const MyPath &rec = my_paths[v->U.UVehicle.PathIndex];
    ASSERT_GE(rec.WayPointCount, 3);
    ASSERT_LE(rec.WayPointCount, 4);  // one record
    // The first waypoint hugs a corner of the block at about 256 map units.
    s32 x = rec.X[0], z = rec.Z[0];
    double best = 1e9;
    for (s32 cx : {1024, 3072})
        for (s32 cz : {1024, 2048})
            best = std::min(best, std::hypot((double)(x - cx), (double)(z - cz)));
    EXPECT_GE(best, 200.0);
    EXPECT_LE(best, 262.0);
    EXPECT_TRUE(z < 1024 || z > 2048) << "outside the block";
    EXPECT_EQ((s32)rec.X[rec.WayPointCount - 1], 3584);
}

// --- Mesh edits, landing places, free lists.

TEST_F(Walk, MakeTriangleSolidOnlyOnGroundInRange)
{
    FxMesh m = fx_mesh_square(0, 0, 4096, 4096);
    fx_mesh_seal_ground(m);
    install(m, &m);
    triangulation[0].base_Triangles = 0;
    make_triangle_solid(0);
    EXPECT_EQ(tri_ptr(0)->solid & TRSOLID_MADE_SOLID, TRSOLID_MADE_SOLID);
    make_triangle_solid(triangulation[0].max_Triangles);
    triangulation_select(2);
    make_triangle_solid(1);
    EXPECT_EQ(tri_ptr(1)->solid & TRSOLID_MADE_SOLID, 0);
}

TEST_F(Walk, OpeningEdgesAfterACollapse)
{
    FxMesh m = fx_mesh_square(0, 0, 512, 512);
    install(m);
    // The shared diagonal (points 3 and 1) starts closed.
    tri_ptr(0)->enter = 0;
    tri_ptr(1)->enter = 0;
    triangulation_unkn_func_002(0, 0, 1, 1);
    // Only the shared edge opens: the others lie on the mesh border.
    for (s32 t : {0, 1}) {
        u8 shared = 0;
        for (s32 e = 0; e < 3; e++)
            shared |= (tri_ptr(t)->neighbour[e] == 1 - t) ? (u8)(1 << e) : 0;
        EXPECT_EQ(tri_ptr(t)->enter, shared) << t;
    }
    // A neighbour made solid keeps it closed; so does a wall along it.
    tri_ptr(0)->enter = tri_ptr(1)->enter = 0;
    tri_ptr(1)->solid |= TRSOLID_MADE_SOLID;
    triangulation_unkn_func_002(0, 0, 1, 1);
    EXPECT_EQ(tri_ptr(0)->enter, 0);
    tri_ptr(1)->solid = 0;
    wall(0, 512, 512, 0, {{0, 2}, {0, 1}, {1, 1}, {1, 0}, {2, 0}});
    wall(512, 0, 0, 512, {{0, 2}, {0, 1}, {1, 1}, {1, 0}, {2, 0}});
    triangulation_unkn_func_002(0, 0, 1, 1);
    EXPECT_EQ(tri_ptr(0)->enter, 0);
    // An edge already open stays open, wall or not.
    tri_ptr(0)->enter = 0x07;
    triangulation_unkn_func_002(0, 0, 1, 1);
    EXPECT_EQ(tri_ptr(0)->enter, 0x07);
}

TEST_F(Walk, LandingPlaceRefusals)
{
    EXPECT_TRUE(is_this_a_nice_place_for_a_picnic(5 << 16, 5 << 16));
    EXPECT_FALSE(is_this_a_nice_place_for_a_picnic(8388608, 5 << 16));
    map_element(5, 5)->ColumnHead = 1;
    EXPECT_FALSE(is_this_a_nice_place_for_a_picnic(5 << 16, 5 << 16));
    map_element(5, 5)->ColumnHead = 0;
    map_element(6, 6)->Alt = 13;
    EXPECT_FALSE(is_this_a_nice_place_for_a_picnic(5 << 16, 5 << 16));
    map_element(6, 6)->Alt = 12;
    EXPECT_TRUE(is_this_a_nice_place_for_a_picnic(5 << 16, 5 << 16));
    // A floor texture whose walk class gives bit 0x02.
    std::vector<FloorTexture> textures(2);
    textures[1].U1 = textures[1].U2 = textures[1].V2 = textures[1].V3 = 31;
    FloorTexture *saved_textures = game_textures;
    u32 saved_limit = game_textures_limit;
    u16 saved_next = next_floor_texture;
    game_textures = textures.data();
    game_textures_limit = next_floor_texture = 2;
    std::memset(textwalk_data, 0, sizeof(textwalk_data));
    textwalk_data[0] = 0x02;  // page 0, first cell: corner (min u, min v) class 2
    map_element(5, 5)->Texture = 1;
    EXPECT_FALSE(is_this_a_nice_place_for_a_picnic(5 << 16, 5 << 16));
    map_element(5, 5)->Texture = 0;
    EXPECT_TRUE(is_this_a_nice_place_for_a_picnic(5 << 16, 5 << 16));
    std::memset(textwalk_data, 0, sizeof(textwalk_data));
    game_textures = saved_textures;
    game_textures_limit = saved_limit;
    next_floor_texture = saved_next;
}

TEST_F(Walk, FreeListsChainOnlyRecordsThatExist)
{
    next_vects_list = 100;
    next_col_vect = 40;
    init_col_vects_linked_list();
    EXPECT_EQ(link__MapColListEmptyHead, 127);
    EXPECT_EQ(list[127].Next, 126);
    EXPECT_EQ(list[100].Next, 0);
    EXPECT_EQ(link__MapColVectEmptyHead, 63);
    EXPECT_EQ(vects[40].Face, 0);
    EXPECT_NE(log_text().find("free collision list entries"), std::string::npos);
}

}  // namespace

namespace {

// Walkers confined by a script's area command.
class WalkArea : public Walk {
protected:
    std::vector<Command> cmds = std::vector<Command>(16);
    u32 old_limit = 0;
    void SetUp() override
    {
        Walk::SetUp();
        game_commands = cmds.data();
        old_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        init_commands();
    }
    void TearDown() override
    {
        game_commands = nullptr;
        game_commands_limit = old_limit;
        Walk::TearDown();
    }
    u16 area(s16 x, s16 z, s16 arg1, s16 time, u32 flags)
    {
        u16 c = get_new_command();
        game_commands[c] = Command{};
        game_commands[c].Type = TNG_CMD_WITHIN_AREA;
        game_commands[c].X = x;
        game_commands[c].Z = z;
        game_commands[c].Arg1 = arg1;
        game_commands[c].Time = time;
        game_commands[c].Flags = flags;
        return c;
    }
    // The last waypoint of the route the person was given.
    static void route_end(const Thing *p, s32 *x, s32 *z)
    {
        s16 rec = p->U.UPerson.PathIndex;
        ASSERT_GT(rec, 0);
        s32 n = my_paths[rec].WayPointCount;
        for (s32 k = 0; k < (n - 1) / 4; k++)
            rec = my_paths[rec].Next;
        *x = my_paths[rec].X[(n - 1) % 4];
        *z = my_paths[rec].Z[(n - 1) % 4];
    }
};

TEST_F(WalkArea, TheAreaEdgeStopsAStepOutOfTheArea)
{
    struct Case {
        const char *name;
        s16 arg1, time;
        u32 flags;
        s32 from_x;     // one map unit a step towards +X; the point two steps ahead is tested
        TqBool refused;
    } cases[] = {
        {"circle, two steps to its edge", 1, 0, 0, 5062, false},
        {"circle, two steps past its edge", 1, 0, 0, 5063, true},
        {"negated circle, leaving it", 1, 0, CMDF_NEGATE, 5063, false},
        {"negated circle, entering it", 1, 0, CMDF_NEGATE, 4934, true},
        {"rectangle, inside", 5100, 5100, CMDF_RECTANGLE, 5097, false},
        {"rectangle, onto its border", 5100, 5100, CMDF_RECTANGLE, 5098, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        init_things();
        Thing *p = walker(c.from_x, 5000, 256, 0);
        p->U.UPerson.AreaCommand = area((c.flags & CMDF_RECTANGLE) ? 4900 : 5000,
            (c.flags & CMDF_RECTANGLE) ? 4900 : 5000, c.arg1, c.time, c.flags);
        s32 x0 = p->X;
        EXPECT_EQ(person_move(p) != 0, c.refused);
        EXPECT_EQ((p->Flag2 & PF2_AREA_EDGE) != 0, c.refused);
        EXPECT_EQ(p->X != x0, !c.refused);
    }
}

// A move refused for another reason than the area tells of no area edge,
// whatever the person's last move met: a confined person stopped at its edge
// that then bumps into someone side-steps like anyone else.
TEST_F(WalkArea, AMoveRefusedBeforeTheAreaTestLeavesNoAreaEdge)
{
    enum Refusal { PERSON_IN_THE_WAY, OFF_THE_MAP, IN_A_VEHICLE };
    for (Refusal why : {PERSON_IN_THE_WAY, OFF_THE_MAP, IN_A_VEHICLE}) {
        SCOPED_TRACE(why);
        init_things();
        Thing *p = walker(5063, 5000, 256, 0);
        p->U.UPerson.AreaCommand = area(5000, 5000, 1, 0, 0);
        ASSERT_EQ(person_move(p), 1);
        ASSERT_NE(p->Flag2 & PF2_AREA_EDGE, 0u);
        // Turned back into the area, and refused there.
        p->VX = -256;
        s16 other = 0;
        switch (why) {
        case PERSON_IN_THE_WAY: other = walker(5053, 5000, 0, 0)->SelfIndex; break;
        case OFF_THE_MAP: move_mapwho(p, 0, thing_fine_y(p).raw(), p->Z); break;
        case IN_A_VEHICLE: p->Flag |= PF_IN_VEHICLE; break;
        }
        EXPECT_EQ(person_move(p), why == PERSON_IN_THE_WAY ? other : 1);
        EXPECT_EQ(p->Flag2 & PF2_AREA_EDGE, 0u);
    }
}

TEST_F(WalkArea, AConfinedPersonStoppedAtItsEdgeSideStepsAPersonInItsWay)
{
    Thing *p = walker(5063, 5000, 256, 0);
    p->U.UPerson.AreaCommand = area(5000, 5000, 1, 0, 0);
    ASSERT_EQ(person_move(p), 1);
    // Heading back into the area, someone in the way: the walk's own turn.
    p->VX = -256;
    p->U.UPerson.ComTimer = 10;
    walker(5053, 5000, 0, 0);
    person_goto_point(p);
    EXPECT_NE(p->Flag & PF_SIDESTEP, 0u);
    EXPECT_EQ(p->VX, 0);
    EXPECT_EQ(p->VZ, 256);
}

// A person stopped at its area's edge that no area confines any more
// (persuaded, or its script moved on) is at no edge after its next step.
TEST_F(Walk, AStepWithoutAnAreaLeavesNoAreaEdge)
{
    Thing *p = walker(5000, 5000, 256, 0);
    p->Flag2 |= PF2_AREA_EDGE;
    p->U.UPerson.AreaCommand = 0;
    const s32 x0 = p->X;
    EXPECT_EQ(person_move(p), 0);
    EXPECT_EQ(p->Flag2 & PF2_AREA_EDGE, 0u);
    EXPECT_NE(p->X, x0);
}

// A passenger chasing someone from a flyer compares the flyer's health with
// what this chase saw: at its first turn none was seen, whatever an earlier
// chase from the same slot saw.
TEST_F(Walk, ANewChaseFromAFlyerHasSeenNoHealthYet)
{
    Thing *veh = &things[make_thing(TT_VEHICLE, SubTT_VEH_FLYING, 5000, 5000)];
    veh->Health = 300;
    Thing *target = walker(9000, 5000, 0, 0);
    Thing *p = walker(5000, 5000, 0, 0);
    p->Flag |= PF_IN_VEHICLE;
    p->U.UPerson.Vehicle = veh->SelfIndex;
    goto_vehicle_health_seen[p->SelfIndex] = 300;  // the last chase from this slot saw it
    person_init_go_to_person(p, target->SelfIndex, 4);
    p->U.UPerson.ComTimer = 40;
    person_goto_person_nav(p);
    EXPECT_EQ(p->U.UPerson.ComTimer, 40 - 25 - 1) << "the health differs from none seen";
    person_goto_person_nav(p);
    EXPECT_EQ(p->U.UPerson.ComTimer, 40 - 25 - 2) << "unchanged since the last turn";
    goto_vehicle_health_reset();
    EXPECT_EQ(goto_vehicle_health_seen[p->SelfIndex], 0);
}

TEST_F(WalkArea, AChaseOutOfTheAreaGoesAtMost2048Along)
{
    FxMesh m = fx_mesh_square(0, 0, 32000, 32000);
    fx_mesh_seal_ground(m);
    install(m);
    struct Case {
        s32 target_x;
        s32 dest_x;
    } cases[] = {
        {9000, 5000 + 2048},
        {1000, 5000 - 2048},
        {5200, 5200}, // inside the area: the target itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target_x);
        init_things();
        init_my_paths();
        Thing *p = walker(5000, 5000, 0, 0);
        Thing *t = walker(c.target_x, 5000, 0, 0);
        u16 a = area(5000, 5000, 4, 0, 0);
        p->U.UPerson.AreaCommand = a;
        p->U.UPerson.ComCur = (s16)a;
        build_navigate_path_to_person(p, t);
        s32 x = 0, z = 0;
        ASSERT_NO_FATAL_FAILURE(route_end(p, &x, &z));
        EXPECT_EQ(x, c.dest_x);
        EXPECT_EQ(z, 5000);
    }
}

// An agent whose script ended with an area command still set, back under its
// player's orders: its ComCur is its player and slot (here equal to the area
// command's index), no command whose area would hold the chase.
TEST_F(WalkArea, AnAgentUnderItsPlayersOrdersChasesWithoutAScriptsArea)
{
    FxMesh m = fx_mesh_square(0, 0, 32000, 32000);
    fx_mesh_seal_ground(m);
    install(m);
    init_things();
    init_my_paths();
    Thing *p = walker(5000, 5000, 0, 0);
    Thing *t = walker(9000, 5000, 0, 0);
    u16 a = area(5000, 5000, 4, 0, 0);
    ASSERT_LT(a, PLAYERS_LIMIT * AGENTS_PER_PLAYER);
    p->Flag |= PF_PLAYER_AGENT;
    p->U.UPerson.AreaCommand = a;
    p->U.UPerson.ComCur = (s16)a;
    build_navigate_path_to_person(p, t);
    s32 x = 0, z = 0;
    ASSERT_NO_FATAL_FAILURE(route_end(p, &x, &z));
    EXPECT_EQ(x, 9000);
}

} // namespace
