// Thing commands: the definitions table, the command pool, the text form and
// the fix-ups a level's commands get.
#include "thing_world_fixture.h"

#include <cstring>

#include "engine_records.h"
#include "search.h"

namespace {

// Gives each test its own pool of 64 commands on top of the ThingWorld set-up. A test takes slots
// through add(), fills in the fields, runs the function under test, and then looks at the slot,
// its text form or the log. The pool is reached through game_commands and game_commands_limit, so
// both have to match this vector for as long as a test runs.
class Commands : public ThingWorld {
protected:
    // game_commands holds this vector's data pointer, so it must not be resized during a test.
    std::vector<Command> cmds = std::vector<Command>(64);
    u32 old_limit = 0;

    // The pointer and the limit are in place before init_commands() runs, so it works on this
    // pool.
    void SetUp() override
    {
        ThingWorld::SetUp();
        game_commands = cmds.data();
        old_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        init_commands();
    }

    // The pointer is cleared before the vector goes away with the fixture, and the old limit is
    // put back for whatever runs next.
    void TearDown() override
    {
        game_commands = nullptr;
        game_commands_limit = old_limit;
        ThingWorld::TearDown();
    }

    // Takes a slot from get_new_command(), whose 0 means that none was free, and sets just Type
    // and Flags; a test writes the other fields itself.
    u16 add(u8 type, u32 flags = 0)
    {
        u16 c = get_new_command();
        EXPECT_NE(c, 0);
        game_commands[c].Type = type;
        game_commands[c].Flags = flags;
        return c;
    }

    // The buffer starts full of 'X', so the zero that ends the returned string has to come from
    // snprint_command().
    std::string text(u16 c, u32 size = 192)
    {
        std::vector<char> buf(size, 'X');
        snprint_command(buf.data(), size, c);
        return std::string(buf.data());
    }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }
};

TEST_F(Commands, DefinitionsTable)
{
    // The number in an UNKN name is the table index in hex: 22 is 0x16 and 109 is 0x6D.
    EXPECT_STREQ(command_defs[22].CmdName, "TNG_CMD_UNKN16");
    EXPECT_STREQ(command_defs[109].CmdName, "TNG_CMD_UNKN6D");
    EXPECT_STREQ(command_defs[58].CmdName, "TNG_CMD_WAIT_MEM_G_ARRIVE");
    EXPECT_STREQ(command_defs[78].CmdName, "TNG_CMD_WAND_MEM_G_ARRIVE");
    EXPECT_STREQ(command_defs[127].CmdName, "TNG_CMD_UNTIL_TIME");
    EXPECT_STREQ(command_defs[145].CmdName, "TNG_CMD_CAMERA_ROTATE");
    // The entry after the last named one has a null name; TextForms checks that type 146 is then
    // reported as a bad type.
    EXPECT_EQ(command_defs[146].CmdName, nullptr);
    // The three condition families carry the same bits.
    for (int k = 0; k < 17; k++) {
        // k runs from 0 to 16, so entries 51 to 67, 71 to 87 and 111 to 127 are compared pairwise;
        // k = 7 checks 58 and 78 against 118.
        EXPECT_EQ(command_defs[51 + k].Flags, command_defs[111 + k].Flags) << k;
        EXPECT_EQ(command_defs[71 + k].Flags, command_defs[111 + k].Flags) << k;
    }
    // 111 and 127 are the ends of one run of until types, with 110 and 128 just outside it. Type
    // 67 has the same table flags as 127 and still is no until, so those flags alone cannot decide
    // the answer.
    struct { u8 type; TqBool until; } cases[] = {
        {110, false}, {111, true}, {127, true}, {128, false}, {130, true}, {137, true}, {67, false},
    };
    for (const auto &c : cases) {
        Command cmd{};
        cmd.Type = c.type;
        EXPECT_EQ(is_command_any_until(&cmd), c.until) << (int)c.type;
    }
}

TEST_F(Commands, TextForms)
{
    struct Case {
        u8 type;
        Command fields;
        const char *expected;
    };
    // Fields without a parameter, such as MyThing and Padding, stay zero, and zero ones are left
    // out of the text.
    auto cmd = [](s16 other, s16 x, s16 y, s16 z, s16 a1, s16 a2, s16 time, u32 flags) {
        Command c{};
        c.OtherThing = other;
        c.X = x, c.Y = y, c.Z = z;
        c.Arg1 = a1, c.Arg2 = a2, c.Time = time;
        c.Flags = flags;
        return c;
    };
    Command padded{};
    padded.MyThing = 7;
    padded.Padding[0] = 1;
    // The two WAIT_MEM_G_ARRIVE rows differ only in flag 0x10. With it, Arg1 and Time print as the
    // second corner, Coord2(3000,0,5000); without it, Arg1 prints as Range(3000) and Time is not
    // shown. WITHIN_AREA also takes Arg2 as the middle number of Coord2, where WAIT_MEM_G_ARRIVE
    // prints it as CountT.
    const Case cases[] = {
        {TNG_CMD_STAY, Command{}, "TNG_CMD_STAY( Flags(0x00) )"},
        {TNG_CMD_GO_TO_POINT, cmd(0, 100, 0, 200, 5, 0, 0, 0),
            "TNG_CMD_GO_TO_POINT( Coord(100,0,200), Range(5), Flags(0x00) )"},
        {TNG_CMD_WAIT_MEM_G_ARRIVE, cmd(3, 1000, 0, 2000, 3000, 4, 5000, 0x10),
            "TNG_CMD_WAIT_MEM_G_ARRIVE( Coord(1000,0,2000), Group(3), Coord2(3000,0,5000), CountT(4), Flags(0x10) )"},
        {TNG_CMD_WAIT_MEM_G_ARRIVE, cmd(3, 1000, 0, 2000, 3000, 4, 5000, 0),
            "TNG_CMD_WAIT_MEM_G_ARRIVE( Coord(1000,0,2000), Group(3), Range(3000), CountT(4), Flags(0x00) )"},
        {TNG_CMD_WITHIN_AREA, cmd(0, 1, 2, 3, 4, 5, 6, 0x10),
            "TNG_CMD_WITHIN_AREA( Coord(1,2,3), Coord2(4,5,6), Flags(0x10) )"},
        {TNG_CMD_USE_WEAPON, Command{}, "TNG_CMD_USE_WEAPON( Coord(0,0,0), Index(0), Flags(0x00) )"},
        {TNG_CMD_WAIT_TIME2, cmd(9, 0, 0, 0, 0, 2, 30, 0x12345678),
            "TNG_CMD_WAIT_TIME2( Index(9), Arg2(2), Time(30), Flags(0x12345678) )"},
        {TNG_CMD_STAY, padded, "TNG_CMD_STAY( MyThing(7), Flags(0x00), Padding(1,0) )"},
    };
    for (const auto &c : cases) {
        // The rows take slots 1 to 8 in table order. The checks after the loop count on slot 1
        // being a STAY and slot 2 a GO_TO_POINT.
        u16 i = add(c.type);
        Command f = c.fields;
        f.Type = c.type;
        game_commands[i] = f;
        EXPECT_EQ(text(i), c.expected);
    }
    // A slot in use with an unknown type gives BADTYPE, while an index from next_command on gives
    // INVALID. The text form shows the slot number, here "INVALID9()".
    u16 bad = add(200);
    EXPECT_EQ(text(bad), "INVALID" + std::to_string(bad) + "()");
    EXPECT_STREQ(command_codename(bad), "TNG_CMD_BADTYPE");
    game_commands[bad].Type = 146;
    EXPECT_STREQ(command_codename(bad), "TNG_CMD_BADTYPE");
    EXPECT_STREQ(command_codename(next_command), "TNG_CMD_INVALID");
    EXPECT_STREQ(command_codename(1), "TNG_CMD_STAY");
    // A short buffer gets the start of the text and its end mark.
    EXPECT_EQ(text(2, 12), "TNG_CMD_GO_");
}

TEST_F(Commands, SlotsAreReusedLowestFirstAndTheCapacityRefuses)
{
    // The three calls run from left to right, so a, b and c get slots 1, 2 and 3; slot 0 is not
    // handed out.
    u16 a = get_new_command(), b = get_new_command(), c = get_new_command();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(game_commands[b].Type, TNG_CMD_STAY);
    // Type 0 marks a slot as free. The higher slot is freed first, so getting a back before c
    // shows that the lowest free slot wins, not the one freed last.
    game_commands[c].Type = 0;
    game_commands[a].Type = 0;
    EXPECT_EQ(get_new_command(), a);
    EXPECT_EQ(get_new_command(), c);
    EXPECT_EQ(get_new_command(), 4);
    // With no holes left, each call raises next_command, which ends the loop at 64. The next call
    // must return 0 and leave next_command alone.
    while (next_command < cmds.size())
        EXPECT_NE(get_new_command(), 0);
    EXPECT_EQ(get_new_command(), 0);
    EXPECT_EQ(next_command, cmds.size());
    EXPECT_TRUE(logged("KRVN: get_new_command: No free command slot below 64"));
}

TEST_F(Commands, LinksAndUntilBits)
{
    // Each command stands for one state of the link: a good one, none at all, one to a command
    // that is no until, and one out of range.
    u16 go = add(TNG_CMD_GO_TO_POINT, CMDF_HAS_UNTIL);
    u16 until = add(TNG_CMD_UNTIL_TIME, CMDF_IS_UNTIL);
    u16 lone = add(TNG_CMD_GO_TO_POINT, CMDF_HAS_UNTIL);
    u16 wrong = add(TNG_CMD_GO_TO_POINT, CMDF_HAS_UNTIL);
    u16 wait = add(TNG_CMD_WAIT_TIME, CMDF_HAS_UNTIL | CMDF_RECTANGLE);
    u16 far = add(TNG_CMD_STAY);
    game_commands[go].Next = until;
    game_commands[wrong].Next = far;
    game_commands[wait].Next = 300;  // beyond the commands in use
    check_and_fix_commands();
    EXPECT_EQ(game_commands[go].Flags, CMDF_HAS_UNTIL);
    EXPECT_EQ(game_commands[go].Next, until);
    // CMDF_HAS_UNTIL is dropped when Next does not lead to an until command.
    EXPECT_EQ(game_commands[lone].Flags, 0u);
    EXPECT_EQ(game_commands[wrong].Flags, 0u);
    // A valid link to an ordinary command is kept; just the flag goes.
    EXPECT_EQ(game_commands[wrong].Next, far);
    EXPECT_EQ(game_commands[wait].Next, 0);
    // The bad link becomes 0 and the until bit goes with it, but unrelated flags must survive.
    EXPECT_EQ(game_commands[wait].Flags, (u32)CMDF_RECTANGLE);
}

TEST_F(Commands, NumbersAreClamped)
{
    // The want_ fields are the values after the fix; a null log means that nothing may be logged
    // for that command.
    struct Case {
        u8 type;
        s16 other, x, z, arg1, time;
        u32 flags;
        s16 want_other, want_x, want_z, want_arg1, want_time;
        const char *log;
    };
    // Groups run from 0 to 31 and anything else becomes 0. Coordinates are held to 32..32735, but
    // a far negative one counts as too large: -20000 goes to 32735, while -16384 goes to 32. A
    // Range below 1 becomes 1. With CMDF_RECTANGLE, Arg1 and Time are a second corner and get the
    // coordinate limits, so 10 becomes 32; without it, 10 and 7 stay. 40000 is written as 40000 -
    // 65536 because it does not fit an s16 initialiser.
    const Case cases[] = {
        {TNG_CMD_KILL_ALL_GROUP, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Group(32) out of range"},
        {TNG_CMD_KILL_ALL_GROUP, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Group(-1) out of range"},
        {TNG_CMD_KILL_ALL_GROUP, 31, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, nullptr},
        {TNG_CMD_KILL_ALL_GROUP, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {TNG_CMD_GO_TO_POINT, 0, 31, 500, 5, 0, 0, 0, 32, 500, 5, 0, "target coord X of (31,500) out of range"},
        {TNG_CMD_GO_TO_POINT, 0, 32736, 500, 5, 0, 0, 0, 32735, 500, 5, 0, "target coord X of (32736,500)"},
        {TNG_CMD_GO_TO_POINT, 0, -20000, 500, 5, 0, 0, 0, 32735, 500, 5, 0, "target coord X of (-20000,500)"},
        {TNG_CMD_GO_TO_POINT, 0, 500, -16384, 5, 0, 0, 0, 500, 32, 5, 0, "target coord Z of (500,-16384)"},
        {TNG_CMD_GO_TO_POINT, 0, 500, 500, 0, 0, 0, 0, 500, 500, 1, 0, "target Range/Arg1 of 0 out of range"},
        {TNG_CMD_GO_TO_POINT, 0, 500, 500, -5, 0, 0, 0, 500, 500, 1, 0, "target Range/Arg1 of -5 out of range"},
        {TNG_CMD_WITHIN_AREA, 0, 500, 500, 10, 40000 - 65536, CMDF_RECTANGLE, 0, 500, 500, 32, 32735,
            "target coord X/Arg1 of (10,-25536) out of range"},
        {TNG_CMD_WITHIN_AREA, 0, 500, 500, 10, 7, 0, 0, 500, 500, 10, 7, nullptr},
    };
    for (const auto &c : cases) {
        u16 i = add(c.type);
        Command &cmd = game_commands[i];
        cmd.OtherThing = c.other, cmd.X = c.x, cmd.Z = c.z, cmd.Arg1 = c.arg1, cmd.Time = c.time;
        cmd.Flags = c.flags;
        fix_thing_command_indexes(i, false);
        EXPECT_EQ(cmd.OtherThing, c.want_other) << i;
        EXPECT_EQ(cmd.X, c.want_x) << i;
        EXPECT_EQ(cmd.Z, c.want_z) << i;
        EXPECT_EQ(cmd.Arg1, c.want_arg1) << i;
        EXPECT_EQ(cmd.Time, c.want_time) << i;
        // Every row has a new slot, so the number in the prefix keeps lines from earlier rows out
        // of the check.
        std::string prefix = "KRVN: fix_thing_command_indexes: Cmd" + std::to_string(i) + " = "
            + command_codename(i) + " ";
        if (c.log != nullptr)
            EXPECT_TRUE(logged(prefix + c.log)) << prefix + c.log;
        else
            EXPECT_FALSE(logged(prefix)) << i;
    }
}

TEST_F(Commands, ReferencesResolveToLiveThings)
{
    std::vector<Object> objects(4);
    std::vector<ObjectFace4> faces(8);
    game_objects = objects.data();
    game_object_faces4 = faces.data();
    u32 old_objects = game_objects_limit, old_faces = game_object_faces4_limit;
    game_objects_limit = 4;
    game_object_faces4_limit = 8;

    // Things carry level indices that differ from their slots.
    s16 person = make_thing(TT_PERSON, 1, 1000, 1000);
    things[person].SelfIndex = 401;
    s16 dome = make_thing(TT_BUILDING, 24, 9000, 9000);
    delete_node(&things[dome]);
    things[dome].SelfIndex = 402;
    s16 station = make_thing(TT_BUILDING, 47, 3000, 3000);
    things[station].U.UObject.Object = 2;
    // Object 2 owns faces 3 to 5, and only face 4 is set up as a platform, so CATCH_TRAIN has to
    // give 4.
    objects[2].StartFace4 = 3;
    objects[2].NumbFaces4 = 3;
    faces[4].Flags = FACE_FLAG_WALKABLE;
    faces[4].DrawMode = 2;
    s16 stat = make_sthing(TT_STATIC, 0, 6000, 6000);
    s16 car = make_thing(TT_VEHICLE, 40, 6000, 6000);
    // The car is made after the static on the same spot, which makes it the static's MapwhoPrev.
    // The rows with -77 follow that link to the car.
    ASSERT_EQ(sthings[stat].MapwhoPrev, car);
    sthings[stat].SelfIndex = -77;
    s16 bus = make_thing(TT_VEHICLE, 40, 20000, 20000);
    things[bus].SelfIndex = 600;
    s16 item = make_sthing(TT_DROPPED_ITEM, 0, 100, 100);
    sthings[item].SelfIndex = -78;

    struct Case {
        u8 type;
        s16 other, x, z;
        TqBool deep;
        // The slot expected in OtherThing, or for CATCH_TRAIN the platform's face index; 0 means
        // that nothing matched.
        s16 want;
        const char *log;
    };
    // An index must belong to a thing of the right kind: 402 is the dome, so it fails as a person
    // and as an item but works for CAMERA_TRACK. Vehicle 601 does not exist; with deep set, the
    // search falls back to index 600, the bus. The row with index 0 finds the bus by its position
    // instead.
    const Case cases[] = {
        {TNG_CMD_KILL_PERSON, 401, 0, 0, false, person, nullptr},
        {TNG_CMD_KILL_PERSON, 402, 0, 0, false, 0, "target person 402 not found"},
        {TNG_CMD_OPEN_DOME, 402, 500, 500, false, dome, nullptr},
        {TNG_CMD_OPEN_DOME, 401, 500, 500, false, 0, "target dome 401 not found"},
        {TNG_CMD_DESTROY_BUILDING, 402, 30000, 30000, false, dome, nullptr},  // no building near
        {TNG_CMD_CATCH_TRAIN, 0, 3100, 3100, false, 4, nullptr},
        {TNG_CMD_CATCH_TRAIN, 0, 30000, 30000, false, 0,
            "matching platform face on target station not found based on Coord(30000,30000)"},
        {TNG_CMD_USE_VEHICLE, -77, 500, 500, false, car, "target vehicle -77 is a static; jumping to parent"},
        {TNG_CMD_USE_VEHICLE, 601, 500, 500, false, 0, "target vehicle 601 not found"},
        {TNG_CMD_USE_VEHICLE, 601, 500, 500, true, bus, "target vehicle found using vehicle index previous to 601"},
        {TNG_CMD_USE_VEHICLE, 0, 20010, 20010, true, bus, nullptr},
        {TNG_CMD_GET_ITEM, -77, 0, 0, false, car, "target p/v/i -77 is a static; jumping to parent"},
        {TNG_CMD_GET_ITEM, -78, 0, 0, false, item, nullptr},
        {TNG_CMD_GET_ITEM, 402, 0, 0, false, 0, "target person/vehicle/item 402 not found"},
        {TNG_CMD_CAMERA_TRACK, 402, 0, 0, false, dome, nullptr},
        {TNG_CMD_CAMERA_TRACK, 999, 0, 0, false, 0, "target thing 999 not found"},
    };
    for (const auto &c : cases) {
        u16 i = add(c.type);
        game_commands[i].OtherThing = c.other;
        game_commands[i].X = c.x;
        game_commands[i].Z = c.z;
        fix_thing_command_indexes(i, c.deep);
        EXPECT_EQ(game_commands[i].OtherThing, c.want) << i;
        if (c.log != nullptr) {
            EXPECT_TRUE(logged("Cmd" + std::to_string(i) + " = " + command_codename(i) + " " + c.log)) << c.log;
        }
    }
    EXPECT_TRUE(logged("Warning: KRVN: fix_thing_command_indexes: Cmd"));
    EXPECT_TRUE(logged("KRVN: find_station_platform: No train station found at Coord(30000,30000)"));

    // These globals point at vectors local to this test, so they are cleared before it returns.
    game_objects = nullptr;
    game_object_faces4 = nullptr;
    game_objects_limit = old_objects;
    game_object_faces4_limit = old_faces;
}

TEST_F(Commands, PersonListHeads)
{
    u16 c = add(TNG_CMD_STAY);
    s16 a = make_thing(TT_PERSON, 1, 100, 100);
    s16 b = make_thing(TT_PERSON, 1, 200, 200);
    things[a].U.UPerson.ComHead = (s16)c;
    // One command was added, so next_command is 2 and head 5 is out of range; it becomes 0, while
    // the valid head stays.
    things[b].U.UPerson.ComHead = 5;  // beyond the commands in use
    build_same_type_headers();
    check_and_fix_thing_commands();
    EXPECT_EQ(things[a].U.UPerson.ComHead, c);
    EXPECT_EQ(things[b].U.UPerson.ComHead, 0);
    // The two persons now link to each other in a ring, so the walk over the list has to stop by
    // itself and log it.
    things[a].SameTypeNext = b;
    things[b].SameTypeNext = a;
    check_and_fix_thing_commands();
    EXPECT_TRUE(logged("KRVN: check_and_fix_thing_commands: Infinite loop in same type things list"));
}

} // namespace
