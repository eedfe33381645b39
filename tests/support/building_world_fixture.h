// The thing world with the arrays buildings use: objects with points and
// quad faces, collision list entries, traffic nodes and rotation matrices,
// and the buildings' outward calls recorded.
#pragma once
#include "thing_world_fixture.h"

#include "building.h"
#include "collision.h"
#include "lvfiles_map.h"
#include "engine_records.h"
#include "lvfiles.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "vehicle.h"

// Lets building code run on arrays owned by the test and turns its outward calls into records a
// test can inspect. SetUp points the game's globals at the fixture's vectors, resets the
// allocation cursors and swaps the building hooks for recorders; TearDown puts the default hooks
// and saved limits back and clears the pointers. The recorders write to one shared log, emptied by
// each SetUp, so its contents belong to the current test. A test usually makes an object first and
// passes its index on when making the building.
struct BuildingCalls {
    struct Sample {
        s16 Thing;
        s16 Sample;
        s16 Loop;
        u8 Policy;
    };
    struct Bang {
        s32 X, Y, Z, Type;
    };
    struct Shock {
        s32 X, Y, Z, Radius, Strength;
    };
    std::vector<Sample> Samples;
    std::vector<Bang> Bangs;
    std::vector<Shock> Shocks;
    std::vector<s16> Lasers;
    std::vector<s16> Explodes;
    std::vector<std::pair<s32, s32>> Craters;
};

inline BuildingCalls building_calls;

class BuildingWorld : public ThingWorld {
protected:
    // The game's pointers hold the data() of these vectors from SetUp to TearDown, so growing one
    // during a test would leave its pointer dangling. The sizes here are therefore the capacities.
    std::vector<Object> objects = std::vector<Object>(256);
    std::vector<ObjectPoint> points = std::vector<ObjectPoint>(2048);
    std::vector<ObjectFace3> faces3 = std::vector<ObjectFace3>(64);
    std::vector<ObjectFace4> faces4 = std::vector<ObjectFace4>(64);
    std::vector<ColVectList> vlist = std::vector<ColVectList>(64);
    std::vector<ColVect> vects = std::vector<ColVect>(64);
    std::vector<TrafficNode> tnodes = std::vector<TrafficNode>(32);
    // Slots follow the order of the saves in SetUp, with the triangle face limit last; TearDown
    // must read them back by the same numbers.
    u32 saved_limits[6] = {};

    void SetUp() override
    {
        ThingWorld::SetUp();
        saved_limits[0] = game_objects_limit;
        saved_limits[1] = game_object_points_limit;
        saved_limits[2] = game_object_faces4_limit;
        saved_limits[3] = game_col_vects_list_limit;
        saved_limits[4] = game_col_vects_limit;
        saved_limits[5] = game_object_faces3_limit;
        game_objects = objects.data();
        game_objects_limit = (u32)objects.size();
        game_object_points = points.data();
        game_object_points_limit = (u32)points.size();
        game_object_faces3 = faces3.data();
        game_object_faces3_limit = (u32)faces3.size();
        game_object_faces4 = faces4.data();
        game_object_faces4_limit = (u32)faces4.size();
        game_col_vects_list = vlist.data();
        game_col_vects_list_limit = (u32)vlist.size();
        game_col_vects = vects.data();
        game_col_vects_limit = (u32)vects.size();
        game_traffic_nodes = tnodes.data();
        // Cursors start at 1, so the helpers never hand out entry 0, and make_building can use 0
        // as its default object.
        next_object = 1;
        next_object_point = 1;
        next_object_face3 = 1;
        next_object_face4 = 1;
        next_vects_list = 1;
        next_col_vect = 1;
        next_traffic_node = 1;
        next_local_mat = 1;
        render_floor_flags = 0;
        for (auto &w : war_flags)
            w = WarFlag{};
        building_calls = BuildingCalls{};
        // Things are logged as indices, which works only for pointers into the things array. The
        // null result means a caller gets no sample record.
        building_hooks.PlaySample = [](Thing *p, s16 s, u16, u16, u16, s8 loop, u8 policy) -> SampleInfo * {
            building_calls.Samples.push_back({(s16)(p - things), s, loop, policy});
            return nullptr;
        };
        building_hooks.MgunLaser = [](Thing *p, s32) {
            building_calls.Lasers.push_back((s16)(p - things));
            return (s32)1;
        };
        // Y is logged as the raw number of a FineHeight here but of an AltHeight for shockwaves,
        // so expected values must be written in the matching height type.
        building_hooks.Bang = [](s32 x, FineHeight y_h, s32 z, s32 type) { const s32 y = y_h.raw(); building_calls.Bangs.push_back({x, y, z, type}); };
        building_hooks.Shockwave = [](s32 x, AltHeight y_h, s32 z, s32 r, s32 st, Thing *) { const s32 y = y_h.raw();
            building_calls.Shocks.push_back({x, y, z, r, st});
        };
        building_hooks.ExplodeBuilding = [](s16 b, s32, AltHeight, s32) { building_calls.Explodes.push_back(b); };
        building_hooks.Crater = [](s32 tx, s32 tz, u32) { building_calls.Craters.push_back({tx, tz}); };
    }

    void TearDown() override
    {
        building_hooks = building_hooks_default;
        game_objects = nullptr;
        game_object_points = nullptr;
        game_object_faces3 = nullptr;
        game_object_faces4 = nullptr;
        game_col_vects_list = nullptr;
        game_col_vects = nullptr;
        game_traffic_nodes = nullptr;
        game_objects_limit = saved_limits[0];
        game_object_points_limit = saved_limits[1];
        game_object_faces4_limit = saved_limits[2];
        game_col_vects_list_limit = saved_limits[3];
        game_col_vects_limit = saved_limits[4];
        game_object_faces3_limit = saved_limits[5];
        next_object = next_object_point = next_object_face3 = next_object_face4 = 0;
        next_vects_list = next_col_vect = next_traffic_node = 0;
        ThingWorld::TearDown();
    }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }

    // A new object with `npoints` points at (i, 10 * i, 100 + i) relative.
    u16 make_object(u32 npoints, s16 height = 0)
    {
        u16 o = next_object++;
        Object &obj = objects[o];
        obj = Object{};
        obj.StartPoint = next_object_point;
        // EndPoint is inclusive: the first object with 4 points gets 1 to 4, and the next starts
        // at 5.
        obj.EndPoint = (u16)(next_object_point + npoints - 1);
        set_object_height_base(obj, EighthHeight(height));
        // The point with i = 2 lands at (2, 20, 102). Points of all objects in a test share 2047
        // usable entries.
        for (u32 i = 0; i < npoints; i++)
            points[next_object_point++] = ObjectPoint{0, (s16)i, (s16)(10 * i), (s16)(100 + i), 0, 0};
        return o;
    }

    // A building of a kind at a map point, with its first object.
    s16 make_building(u8 subtype, s32 mx, s32 mz, u16 object = 0, u8 nobj = 1)
    {
        s16 b = create_building_thing(mx, 0, mz, object, nobj, -1);
        // A failed expectation is reported without leaving the function, so the caller still
        // receives 0.
        EXPECT_NE(b, 0);
        // The kind is set after creation, so create_building_thing runs without knowing it.
        things[b].SubType = subtype;
        return b;
    }
};
