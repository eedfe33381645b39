// Intelligent doors: the first touch, opening, staying open, closing and
// reopening, locked buildings, broken door data; the dome and lock commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thing_world_fixture.h"

#include "building.h"
#include "door.h"
#include "engine_records.h"
#include "memory_table.h"
#include "people.h"
#include "person_move.h"

namespace {

std::vector<std::string> door_seen;
s32 people_near = 0;

class Doors : public ThingWorld {
protected:
    std::vector<ObjectFace4> faces = std::vector<ObjectFace4>(8);
    std::vector<ColVect> vects = std::vector<ColVect>(8);
    std::vector<ColVectList> list = std::vector<ColVectList>(8);
    std::vector<FloorTexture> textures = std::vector<FloorTexture>(4);
    u32 saved[3] = {};
    s16 building = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        door_seen.clear();
        people_near = 0;
        // A level's start: no face's bad door data logged yet.
        door_reset_warnings();
        door_hooks = door_hooks_default;
        door_reset_warnings();
        door_hooks.play_dist_ssample = [](void *, s16 s, u16, u16, u16, s8, u8) -> SampleInfo * {
            door_seen.push_back("sample " + std::to_string(s));
            return nullptr;
        };
        door_hooks.check_for_people = [](s32, FineHeight, s32, s32 r) -> s32 { return r == DOOR_NEAR ? people_near : -1; };
        game_object_faces4 = faces.data();
        game_object_faces4_limit = (u32)faces.size();
        next_object_face4 = 4;
        saved[0] = game_col_vects_limit, saved[1] = game_col_vects_list_limit, saved[2] = game_textures_limit;
        game_col_vects = vects.data();
        game_col_vects_limit = (u32)vects.size();
        game_col_vects_list = list.data();
        game_col_vects_list_limit = (u32)list.size();
        game_textures = textures.data();
        game_textures_limit = (u32)textures.size();
        // Vector 1 runs along face 2 (a door quad, texture 3), owned by a building.
        building = make_thing(TT_BUILDING, SubTT_BLD_STANDARD, 5000, 5000);
        vects[1] = ColVect{1000, 0, 2000, 1200, 40, 2000, -2};
        list[1].Vect = 1, list[1].Owner = building;
        faces[2].Flags = 0x10;
        faces[2].Texture = 3;
        word_1AA390 = 1;
    }
    void TearDown() override
    {
        door_hooks = door_hooks_default;
        game_object_faces4 = nullptr;
        game_object_faces4_limit = 0;
        next_object_face4 = 0;
        game_col_vects = nullptr;
        game_col_vects_list = nullptr;
        game_col_vects_limit = saved[0], game_col_vects_list_limit = saved[1];
        game_textures = nullptr;
        game_textures_limit = saved[2];
        word_1AA390 = 0;
        ThingWorld::TearDown();
    }

    SimpleThing *door() { return faces[2].Dim != 0 ? &sthings[(s16)faces[2].Dim] : nullptr; }

    // Touches the door every turn until it lets the person through; the turns taken.
    int touch_until_through()
    {
        for (int t = 0; t < 50; t++) {
            if (create_intelligent_door(1) == 1)
                return t;
            if (door() != nullptr)
                process_intelligent_door(door());
        }
        return -1;
    }
};

TEST_F(Doors, TheFirstPersonWaitsWhileTheDoorOpensThenPasses)
{
    EXPECT_EQ(create_intelligent_door(1), 0) << "the first touch never passes";
    SimpleThing *d = door();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Type, TT_INTELLIG_DOOR);
    EXPECT_EQ(d->State, DOOR_OPENING);
    EXPECT_EQ(door_face(d), 2);
    EXPECT_EQ(d->X, 2200 * 128);
    EXPECT_EQ(thing_fine_y(d).raw(), 40 * 16) << "the vector's heights are eighths, the door's the people's fine height";
    EXPECT_EQ(d->Z, 4000 * 128);
    EXPECT_EQ(door_seen, std::vector<std::string>{"sample 50"});

    // Four steps shown, then open on the fifth turn.
    for (int step = 1; step <= 4; step++) {
        EXPECT_EQ(create_intelligent_door(1), 0);
        process_intelligent_door(d);
        EXPECT_EQ(d->Frame, step);
        EXPECT_EQ(textures[3].Page, 2);
        EXPECT_EQ(textures[3].U0, step * 32);
        EXPECT_EQ(textures[3].V0, 64);
        EXPECT_EQ(textures[3].U3, step * 32 + 32);
        EXPECT_EQ(textures[3].V3, 32);
    }
    process_intelligent_door(d);
    EXPECT_EQ(d->State, DOOR_OPEN);
    EXPECT_EQ(d->Timer1, DOOR_OPEN_TURNS);
    EXPECT_EQ(create_intelligent_door(1), 1);
}

TEST_F(Doors, ADoorStaysOpenSevenTurnsAndWhileSomeoneIsNear)
{
    create_intelligent_door(1);
    SimpleThing *d = door();
    for (int t = 0; t < 5; t++)
        process_intelligent_door(d);
    ASSERT_EQ(d->State, DOOR_OPEN);
    people_near = 7;
    for (int t = 0; t < 7; t++) {
        process_intelligent_door(d);
        EXPECT_EQ(d->State, DOOR_OPEN) << t;
    }
    for (int t = 0; t < 20; t++)
        process_intelligent_door(d);
    EXPECT_EQ(d->State, DOOR_OPEN) << "someone is near";
    people_near = 0;
    process_intelligent_door(d);
    EXPECT_EQ(d->State, DOOR_CLOSING);
    EXPECT_EQ(door_seen.back(), "sample 53");
    process_intelligent_door(d);
    EXPECT_EQ(d->Frame, 3);
    EXPECT_EQ(create_intelligent_door(1), 1) << "still passable while closing";

    // The touch while closing reopens it from the step it shows.
    process_intelligent_door(d);
    EXPECT_EQ(d->State, DOOR_OPENING);
    EXPECT_EQ(d->Frame, 4);
    process_intelligent_door(d);
    EXPECT_EQ(d->State, DOOR_OPEN);

    // Left alone it closes step by step and is freed; the next touch makes a new door.
    for (int t = 0; t < 7; t++)
        process_intelligent_door(d);
    const u16 used = sthings_used;
    for (int t = 0; t < 6 && faces[2].Dim != 0; t++)
        process_intelligent_door(d);
    EXPECT_EQ(faces[2].Dim, 0);
    EXPECT_EQ(sthings_used, used - 1);
    EXPECT_EQ(textures[3].U0, 0) << "shut: step 0 shown";
    EXPECT_EQ(create_intelligent_door(1), 0);
    EXPECT_NE(door(), nullptr);
}

// The real people search: a person standing in a door keeps it open on any
// ground, the door's height built from the vector's eighths; once the person
// has gone it closes.
TEST_F(Doors, SomeoneStandingInADoorKeepsItOpenOnAnyGround)
{
    door_hooks.check_for_people = door_hooks_default.check_for_people;
    for (s16 alt : {0, 3, 64, 200}) {
        SCOPED_TRACE(alt);
        for (MapElement &m : map)
            m.Alt = alt;
        // The door's vector runs along the floor, 8 x the altitude in eighths.
        vects[1].Y1 = vects[1].Y2 = (s16)(8 * alt);
        const s16 person = make_thing(TT_PERSON, 0, 1100, 2010, alt);
        things[person].State = 0;
        ASSERT_EQ(thing_fine_y(&things[person]), alt_at_point(1100, 2010));
        EXPECT_EQ(touch_until_through(), 5);
        SimpleThing *d = door();
        ASSERT_NE(d, nullptr);
        for (int t = 0; t < 30; t++) {
            process_intelligent_door(d);
            ASSERT_EQ(d->State, DOOR_OPEN) << "turn " << t << ": shut on the person in it";
        }
        delete_node(&things[person]);
        remove_thing(person);
        process_intelligent_door(d);
        EXPECT_EQ(d->State, DOOR_CLOSING);
        for (int t = 0; t < 6 && door() != nullptr; t++)
            process_intelligent_door(d);
        ASSERT_EQ(door(), nullptr);
    }
}

TEST_F(Doors, ALockedBuildingKeepsItsDoorShut)
{
    Thing me{};
    EXPECT_EQ(person_lock_building(&me, building), StCh_ACCEPTED);
    EXPECT_EQ(touch_until_through(), -1);
    EXPECT_EQ(door(), nullptr);
    EXPECT_EQ(person_unlock_building(&me, building), StCh_ACCEPTED);
    EXPECT_EQ(touch_until_through(), 5) << "the first touch, four steps, then open";
    EXPECT_EQ(person_lock_building(&me, 0), StCh_UNATTAIN);
    EXPECT_EQ(me.State, NONE_STATE);
}

TEST_F(Doors, BrokenDoorDataOpensNothingOrMakesANewDoor)
{
    struct Case {
        const char *what;
        s16 vect_face;
        const char *log;
    } cases[] = {
        {"a triangle", 2, "which is no quad in use"},
        {"past the quads in use", -4, "which is no quad in use"},
        {"face 0", 0, "which is no quad in use"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vects[1].Face = k.vect_face;
        const u16 used = sthings_used;
        EXPECT_EQ(create_intelligent_door(1), 0);
        EXPECT_EQ(sthings_used, used);
        EXPECT_NE(log_text().find(k.log), std::string::npos);
    }
    // A stale door index: a simple thing that is no door of this face.
    vects[1].Face = -2;
    const s16 other = make_sthing(TT_DROPPED_ITEM, 0, 100, 100);
    faces[2].Dim = (u16)other;
    EXPECT_EQ(create_intelligent_door(1), 0);
    ASSERT_NE(door(), nullptr);
    EXPECT_NE(door()->SelfIndex, other);
    EXPECT_EQ(sthings[other].Type, TT_DROPPED_ITEM);
    EXPECT_NE(log_text().find("which is no door of it"), std::string::npos);

    // A texture index past the loaded ones is not written.
    faces[2].Texture = 40;
    process_intelligent_door(door());
    EXPECT_EQ(door()->Frame, 1);
    EXPECT_NE(log_text().find("has texture 40 outside"), std::string::npos);
}

// A person pushing at broken door data every turn gets one line per face, not
// one per turn; the next level logs it again.
TEST_F(Doors, BrokenDoorFaceIsLoggedOncePerFace)
{
    auto lines = [this](const std::string &what) {
        const std::string text = log_text();
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    };
    door_reset_warnings();
    for (s16 face : {2, 2, 2, -4, -4, 2})
        for (int turn = 0; turn < 3; turn++) {
            vects[1].Face = face;
            EXPECT_EQ(create_intelligent_door(1), 0);
        }
    EXPECT_EQ(lines("names face 2, which is no quad in use"), 1u);
    EXPECT_EQ(lines("names face -4, which is no quad in use"), 1u);
    // A door face with a texture past the loaded ones: one line while it opens.
    vects[1].Face = -2;
    faces[2].Texture = 40;
    EXPECT_GT(touch_until_through(), 0);
    EXPECT_EQ(lines("Door face 2 has texture 40 outside"), 1u);
    door_reset_warnings();
    vects[1].Face = 2;
    create_intelligent_door(1);
    EXPECT_EQ(lines("names face 2, which is no quad in use"), 2u);
}

TEST_F(Doors, DomeCommands)
{
    Thing me{};
    const s16 dome = make_thing(TT_BUILDING, SubTT_BLD_DOME, 6000, 6000);
    struct Case {
        const char *what;
        s16 building;
        u32 flag_before;
        TqBool open;
        s32 result;
        u32 flag_after;
    } cases[] = {
        {"open", dome, 0, true, StCh_ACCEPTED, BldF_DomeOpenReq},
        {"close", dome, 0, false, StCh_ACCEPTED, BldF_DomeCloseReq},
        {"destroyed", dome, BldF_Destroyed, true, StCh_UNATTAIN, BldF_Destroyed},
        {"not a dome", building, 0, false, StCh_UNATTAIN, 0},
        {"none", 0, 0, true, StCh_UNATTAIN, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.building != 0)
            things[k.building].Flag = k.flag_before;
        me.State = 5;
        const s32 r = k.open ? person_open_dome(&me, k.building) : person_close_dome(&me, k.building);
        EXPECT_EQ(me.State, NONE_STATE);
        EXPECT_EQ(r, k.result);
        if (k.building != 0) {
            EXPECT_EQ(things[k.building].Flag, k.flag_after);
        }
    }
}

} // namespace
