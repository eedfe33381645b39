// Things on object faces: inside tests, heights on triangles and quads, the
// step onto a connected face, and faces whose records name things beyond the
// arrays in use.
#include "thing_world_fixture.h"

#include "collision.h"
#include "engine_records.h"
#include "thing_face.h"

namespace {

// Builds a small world with one object holding a walkable triangle and a walkable quad, then
// checks point-in-face tests, heights and steps from face to face against it. SetUp aims the
// game's global arrays at vectors owned by the fixture, and TearDown clears those pointers before
// the vectors die. A signed face number runs through the tests: positive names a triangle,
// negative a quad, and 0 no face. Tests that need a second object fill its records themselves and
// raise the next_ counters, because a record at or past its counter is refused.
class ThingFace : public ThingWorld {
public:
    std::vector<Object> objects = std::vector<Object>(4);
    std::vector<ObjectPoint> points = std::vector<ObjectPoint>(128);
    std::vector<ObjectFace3> faces3 = std::vector<ObjectFace3>(4);
    std::vector<ObjectFace4> faces4 = std::vector<ObjectFace4>(16);
    std::vector<WalkHeader> headers = std::vector<WalkHeader>(4);
    std::vector<s16> items = std::vector<s16>(8);
    // Holds the array limits found by SetUp, in the order objects, points, triangles, quads;
    // TearDown reads them back by the same positions.
    u32 saved[4] = {};
    s16 person = 0;

protected:
    // OBJ_Y is a height in eighths, added to the Y of each point. A point with Y 20 stands at 10 +
    // 20 = 30, which is 30 * 32 = 960 in a thing's fine height.
    static constexpr s32 OBJ_X = 1000, OBJ_Z = 1000, OBJ_Y = 10;

    void SetUp() override
    {
        ThingWorld::SetUp();
        // The globals keep raw pointers into the vectors' storage, so a test may rewrite elements
        // but must not grow a vector after this.
        game_objects = objects.data();
        game_object_points = points.data();
        game_object_faces3 = faces3.data();
        game_object_faces4 = faces4.data();
        game_walk_headers = headers.data();
        game_walk_items = items.data();
        saved[0] = game_objects_limit, saved[1] = game_object_points_limit;
        saved[2] = game_object_faces3_limit, saved[3] = game_object_faces4_limit;
        game_objects_limit = (u32)objects.size();
        game_object_points_limit = (u32)points.size();
        game_object_faces3_limit = (u32)faces3.size();
        game_object_faces4_limit = (u32)faces4.size();

        // Object 1: triangle 1 (sloping up along X) and quad 1 (flat) beside it.
        Object &o = objects[1];
        o.StartFace = 1, o.NumbFaces = 1, o.StartFace4 = 1, o.NumbFaces4 = 1;
        o.StartPoint = 1, o.EndPoint = 7;
        o.MapX = OBJ_X, o.MapZ = OBJ_Z, set_object_height_base(o, EighthHeight(OBJ_Y));
        // The triangle covers X 0 to 100 and the quad X 200 to 300. They share no edge, so a step
        // between them depends on the walk lists alone.
        point(1, 0, 20, 0);
        point(2, 100, 120, 0);
        point(3, 0, 20, 100);
        point(4, 200, 40, 0);
        point(5, 300, 40, 0);
        point(6, 200, 40, 100);
        point(7, 300, 40, 100);
        faces3[1] = ObjectFace3{};
        faces3[1].PointNo[0] = 1, faces3[1].PointNo[1] = 2, faces3[1].PointNo[2] = 3;
        faces3[1].Flags = FACE_FLAG_WALKABLE;
        faces3[1].Object = 1;
        // Dim is the index of the face's walk header: the triangle uses header 1 and the quad
        // header 2.
        faces3[1].Dim = 1;
        faces4[1] = ObjectFace4{};
        faces4[1].PointNo[0] = 4, faces4[1].PointNo[1] = 5, faces4[1].PointNo[2] = 6, faces4[1].PointNo[3] = 7;
        faces4[1].Flags = FACE_FLAG_WALKABLE;
        faces4[1].Object = 1;
        faces4[1].Dim = 2;
        // Walk lists: the triangle's {1, -1}, the quad's {-1, 1}.
        headers[1] = WalkHeader{2, 1};
        // A header holds the number of items and then the index of the first, so this one covers
        // items 3 and 4.
        headers[2] = WalkHeader{2, 3};
        items[1] = 1, items[2] = -1, items[3] = -1, items[4] = 1;
        // Each counter is one past the last record in use. With next_object_face3 at 2, triangle 1
        // is valid and triangle 2 is not.
        next_object = 2;
        next_object_point = 8;
        next_object_face3 = 2;
        next_object_face4 = 2;
        next_walk_header = 3;
        next_walk_item = 5;
        person = make_thing(TT_PERSON, 1, 500, 500);
    }

    void TearDown() override
    {
        game_objects = nullptr;
        game_object_points = nullptr;
        game_object_faces3 = nullptr;
        game_object_faces4 = nullptr;
        game_walk_headers = nullptr;
        game_walk_items = nullptr;
        game_objects_limit = saved[0], game_object_points_limit = saved[1];
        game_object_faces3_limit = saved[2], game_object_faces4_limit = saved[3];
        next_object = next_object_point = next_object_face3 = next_object_face4 = 0;
        next_walk_header = next_walk_item = 0;
        ThingWorld::TearDown();
    }

    void point(int i, s16 x, s16 y, s16 z)
    {
        points[i] = ObjectPoint{0, x, y, z, 0, 0};
    }

    // Fine coordinates of a point relative to object 1.
    static s32 fx(s32 x) { return (OBJ_X + x) << 8; }
    // Fine coordinates carry 8 fraction bits: fz(90) is (1000 + 90) << 8 = 279040.
    static s32 fz(s32 z) { return (OBJ_Z + z) << 8; }

    Thing &t() { return things[person]; }
    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }
};

// The triangle test answers yes or no, while the quad test tells which half holds the point: 1 for
// the first triangle, 2 for the second, 0 for neither. Points on an edge count as inside.
TEST_F(ThingFace, InsideTests)
{
    struct { s32 x, z; TqBool tri; u8 quad; } cases[] = {
        {10, 10, true, 0},
        {50, 0, true, 0},      // on an edge
        {50, 50, true, 0},     // on the long edge
        {60, 60, false, 0},
        {210, 10, false, 1},
        {290, 90, false, 2},   // the quad's second triangle
        {300, 100, false, 2},
        {310, 50, false, 0},
    };
    // Both faces are asked about the same point, so a hit on one also proves a miss on the other.
    for (const auto &c : cases) {
        EXPECT_EQ(inside_the_triangle(1, fx(c.x), fz(c.z)), c.tri) << c.x << "," << c.z;
        EXPECT_EQ(inside_the_quad(1, fx(c.x), fz(c.z)), c.quad) << c.x << "," << c.z;
    }
    // Faces outside the used range.
    EXPECT_FALSE(inside_the_triangle(2, fx(10), fz(10)));
    // Index 0 is refused like an index past the end, although its record exists in the vector.
    EXPECT_FALSE(inside_the_triangle(0, fx(10), fz(10)));
    EXPECT_EQ(inside_the_quad(2, fx(210), fz(10)), 0);
    // This helper takes plain coordinates. The long edge runs where X + Z is 100, so (10, 10) with
    // sum 20 is inside and (90, 90) with sum 180 is outside.
    EXPECT_EQ(check_big_point_triangle(10, 10, 0, 0, 100, 0, 0, 100), 1);
    EXPECT_EQ(check_big_point_triangle(90, 90, 0, 0, 100, 0, 0, 100), 0);
}

// The answer is 0 when the face gives no height, otherwise 1, or 2 for the second half of a quad.
TEST_F(ThingFace, HeightsOnFaces)
{
    // Triangle: height 30 at X 0 rising by 1 per unit of X; Thing Y is 32 times it.
    struct { s16 face; s32 x, z; u16 want; s32 y; } cases[] = {
        {1, 0, 0, 1, 30 * 32},
        {1, 50, 10, 1, 80 * 32},
        {-1, 210, 10, 1, 50 * 32},
        {-1, 290, 90, 2, 50 * 32},
        {1, 60, 60, 0, -1},
        {-1, 350, 50, 0, -1},
        {0, 10, 10, 0, -1},
    };
    for (const auto &c : cases) {
        // The start value of -1 is what the rows without a height expect to find again afterwards.
        set_thing_fine_y(&(t()), FineHeight(-1));
        EXPECT_EQ(set_thing_height_on_face(&t(), fx(c.x), fz(c.z), c.face), c.want) << c.face << " " << c.x;
        // The tolerance of 32 is one eighth-height step. At X 50 the triangle stands at 10 + 20 +
        // 50 = 80, so 2560 is wanted and 2528 to 2592 pass.
        EXPECT_NEAR(thing_fine_y(&(t())).raw(), c.y, 32) << c.face << " " << c.x;
    }
    // The quad is a plane through its first three points: beyond them the
    // second triangle still gets a height.
    set_thing_fine_y(&(t()), FineHeight(0));
    EXPECT_EQ(set_thing_height_on_face_quad64(&t(), fx(299), fz(99), 1), 2);
    // X 199 is one unit short of the quad's edge at 200, so no half holds the point.
    EXPECT_EQ(set_thing_height_on_face_quad64(&t(), fx(199), fz(50), 1), 0);
}

TEST_F(ThingFace, FarTrianglesGiveNoHeight)
{
    // A large triangle whose first point lies 3,000 units from the point.
    Object &o = objects[2];
    o.MapX = 10000, o.MapZ = 10000, set_object_height_base(o, EighthHeight(0));
    point(8, 0, 10, 0);
    point(9, 4000, 10, 0);
    point(10, 0, 10, 4000);
    faces3[2] = ObjectFace3{};
    faces3[2].PointNo[0] = 8, faces3[2].PointNo[1] = 9, faces3[2].PointNo[2] = 10;
    faces3[2].Object = 2;
    // Without raising the counters, object 2 and its triangle would be refused as out of range,
    // and the test would not reach the distance rule.
    next_object = 3, next_object_point = 11, next_object_face3 = 3;
    set_thing_fine_y(&(t()), FineHeight(7));
    EXPECT_TRUE(inside_the_triangle(2, 13000 << 8, 10000 << 8));
    // The point is inside, yet 3,000 units from the first corner is too far for a height, so the
    // thing's old 7 stays. At 2,000 units the same triangle answers.
    EXPECT_EQ(set_thing_height_on_face(&t(), 13000 << 8, 10000 << 8, 2), 0);
    EXPECT_EQ(thing_fine_y(&(t())).raw(), 7);
    EXPECT_EQ(set_thing_height_on_face(&t(), 12000 << 8, 10000 << 8, 2), 1);
    // The triangle is flat at 10 over a base of 0, giving 10 * 32 = 320.
    EXPECT_EQ(thing_fine_y(&(t())).raw(), 320);
}

// The step searches the walk list of the face the person stands on. When a listed face holds the
// target point and is acceptable, its number is returned and the person's face and height are
// changed; otherwise 0 comes back and both stay.
TEST_F(ThingFace, StepsOntoConnectedFaces)
{
    t().U.UPerson.Face = 1;
    set_thing_fine_y(&(t()), FineHeight(30 * 32));
    t().Flag = 0;
    EXPECT_EQ(find_and_set_connected_face(&t(), fx(290), fz(90)), -1);
    EXPECT_EQ(t().U.UPerson.Face, -1);
    EXPECT_EQ(thing_fine_y(&(t())).raw(), 50 * 32);
    // The flag remembers which half of the quad the person is on: set for the second half here,
    // cleared by the next step into the first.
    EXPECT_TRUE(t().Flag & TngF_QuadHalfB);
    EXPECT_EQ(find_and_set_connected_face(&t(), fx(210), fz(10)), -1);
    EXPECT_FALSE(t().Flag & TngF_QuadHalfB);
    EXPECT_EQ(find_and_set_connected_face(&t(), fx(10), fz(10)), 1);
    EXPECT_EQ(t().U.UPerson.Face, 1);
    // Nowhere to step: face and height stay.
    s32 y = thing_fine_y(&(t())).raw();
    EXPECT_EQ(find_and_set_connected_face(&t(), fx(500), fz(10)), 0);
    EXPECT_EQ(t().U.UPerson.Face, 1);
    EXPECT_EQ(thing_fine_y(&(t())).raw(), y);
    // A face that may not be walked on is passed over.
    faces4[1].Flags = 0;
    EXPECT_EQ(find_and_set_connected_face(&t(), fx(210), fz(10)), 0);
    faces4[1].Flags = FACE_FLAG_WALKABLE;
    // Height changes of 4000 are taken, of 4001 refused.
    struct { s32 above; s16 want; } cases[] = {{4000, -1}, {4001, 0}, {-4001, 0}, {-4000, -1}};
    // The quad's height is 50 * 32 = 1600, so starting at 5600 gives a change of exactly 4000, the
    // largest accepted in either direction.
    for (const auto &c : cases) {
        t().U.UPerson.Face = 1;
        set_thing_fine_y(&(t()), FineHeight(50 * 32 + c.above));
        EXPECT_EQ(find_and_set_connected_face(&t(), fx(210), fz(10)), c.want) << c.above;
        // A refused step answers 0, but the person must still stand on triangle 1, not on face 0.
        EXPECT_EQ(t().U.UPerson.Face, c.want ? c.want : 1);
        EXPECT_EQ(thing_fine_y(&(t())).raw(), c.want ? 50 * 32 : 50 * 32 + c.above);
    }
}

TEST_F(ThingFace, SpecialObjectShapeClearsTheFlag)
{
    // Object 2: 21 triangles, 64 quads, points 10 to 93; its tenth quad is 9.
    Object &o = objects[2];
    o.MapX = OBJ_X, o.MapZ = OBJ_Z, set_object_height_base(o, EighthHeight(OBJ_Y));
    o.StartFace = 0, o.NumbFaces = 21, o.StartFace4 = 0, o.NumbFaces4 = 64;
    o.StartPoint = 10, o.EndPoint = 93;
    point(10, 200, 40, 0);
    point(11, 300, 40, 0);
    point(12, 200, 40, 100);
    point(13, 300, 40, 100);
    // Copying quad 1 brings its walkable flag along; only the points and the owning object then
    // need replacing.
    faces4[9] = faces4[1];
    faces4[9].PointNo[0] = 10, faces4[9].PointNo[1] = 11, faces4[9].PointNo[2] = 12, faces4[9].PointNo[3] = 13;
    faces4[9].Object = 2;
    // The triangle's list now leads to quad 9 instead of quad 1, which lies at the same place and
    // would otherwise take the step.
    items[2] = -9;
    next_object = 3, next_object_point = 94, next_object_face4 = 10;
    struct { s16 numb_faces; TqBool cleared; } cases[] = {{21, true}, {20, false}};
    // Only the triangle count differs between the two runs. With 21 the shape matches and one bit
    // is cleared; with 20 the step still succeeds but both bits stay.
    for (const auto &c : cases) {
        o.NumbFaces = c.numb_faces;
        t().U.UPerson.Face = 1;
        set_thing_fine_y(&(t()), FineHeight(30 * 32));
        t().Flag2 = TgF2_Unkn20000000 | TgF2_Unkn0002;
        EXPECT_EQ(find_and_set_connected_face(&t(), fx(210), fz(10)), -9);
        EXPECT_EQ(t().Flag2, c.cleared ? (u32)TgF2_Unkn0002 : (u32)(TgF2_Unkn20000000 | TgF2_Unkn0002));
    }
}

// One record is damaged per case, and the step must then answer 0 with the person's face and
// height unchanged.
TEST_F(ThingFace, RecordsNamingBeyondTheArraysAnswerZero)
{
    struct Case {
        const char *what;
        // A plain function pointer cannot capture the test, so the fixture is passed in as an
        // argument.
        void (*corrupt)(ThingFace &);
        // Null means that no log line is looked for.
        const char *log;
        // Damage to the walk data leaves the quad itself usable, so its height still answers 2;
        // damage to the quad's object or point makes it 0.
        u16 quad_height;  // what the height on quad 1 answers afterwards
    };
    static const Case cases[] = {
        {"walk header", [](ThingFace &f) { f.faces3[1].Dim = 3; },
            "KRVN: find_and_set_connected_face: Walk header 3 of face 1 beyond 3", 2},
        {"walk items", [](ThingFace &f) { f.headers[1].Count = 60000; },
            "KRVN: find_and_set_connected_face: Walk items 1 to 60001 of header 1 beyond 5", 2},
        {"object", [](ThingFace &f) { f.faces4[1].Object = 2; }, "KRVN: inside_the_quad: Object 2 of a face beyond 2",
            0},
        {"point", [](ThingFace &f) { f.faces4[1].PointNo[3] = 9000; },
            "KRVN: inside_the_quad: Point 9000 of a face beyond 8", 0},
        {"item face", [](ThingFace &f) { f.items[2] = -30000; }, nullptr, 2},
    };
    for (const auto &c : cases) {
        // Filling the records again removes the damage of the case before.
        SetUp();
        c.corrupt(*this);
        t().U.UPerson.Face = 1;
        set_thing_fine_y(&(t()), FineHeight(30 * 32));
        // In the undamaged world this same step answers -1, so the 0 comes from the damaged
        // record.
        EXPECT_EQ(find_and_set_connected_face(&t(), fx(290), fz(90)), 0) << c.what;
        EXPECT_EQ(t().U.UPerson.Face, 1) << c.what;
        EXPECT_EQ(thing_fine_y(&(t())).raw(), 30 * 32) << c.what;
        if (c.log != nullptr) {
            EXPECT_TRUE(logged(c.log)) << c.what;
        }
        EXPECT_EQ(set_thing_height_on_face(&t(), fx(290), fz(90), -1), c.quad_height) << c.what;
        TearDown();
    }
    // The framework calls TearDown once more after the test body, so the world is built again for
    // it.
    SetUp();
}

} // namespace
