// The developer overlays: choosing the thing under the mouse, the panel's
// lines, the command texts and list, and the route-search bars, recorded
// through the overlay's drawing table.
#include "thing_world_fixture.h"

#include <algorithm>
#include <cstring>

#include "building.h"
#include "engincam.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lvfiles_map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "people.h"
#include "poly.h"
#include "thing_debug.h"
#include "thing_process.h"
#include "vehicle.h"
#include "plain_view.h"

namespace {

struct Drawn {
    char kind;   // l line, b clipped line, x box, t text, g ground label, 3 3D line, p pointer, r route
    s32 a, b, c, d;
    u8 colour;
    std::string text;
};
std::vector<Drawn> drawn;
TqBool mouse_inside;

const ThingDebugDrawHooks recording = {
    [](EnginePoint *p) {
        // A plain top-down projection keeps the arithmetic checkable.
        p->X = p->X3d;
        p->Y = p->Z3d;
        return p;
    },
    [](s32 x1, s32 y1, s32 x2, s32 y2, u8 colour) {
        drawn.push_back({'l', x1, y1, x2, y2, colour, ""});
        return (s32)1;
    },
    [](s32 x1, s32 y1, s32 x2, s32 y2, u8 colour) {
        drawn.push_back({'b', x1, y1, x2, y2, colour, ""});
        return (s32)1;
    },
    [](s32 x, s32 y, s32 w, s32 h, u8 colour) {
        drawn.push_back({'x', x, y, w, h, colour, ""});
        return (s32)1;
    },
    [](s16 x, s16 y, const char *text, u8 colour) { drawn.push_back({'t', x, y, 0, 0, colour, text}); },
    [](s32 x, s32 z, const char *text) { drawn.push_back({'g', x, z, 0, 0, 0, text}); },
    [](s32 x1, EighthHeight, s32 z1, s32 x2, EighthHeight, s32 z2, u8 colour) {
        drawn.push_back({'3', x1, z1, x2, z2, colour, ""});
    },
    [](s32 x, AltHeight, s32 z, s32 dx, s32 dz, u8 colour) { drawn.push_back({'R', x, z, dx, dz, colour, ""}); },
    [](s32 x, AltHeight, s32 z, s32 r, u8 colour) { drawn.push_back({'c', x, z, r, 0, colour, ""}); },
    [](s32 sx, s32 sy, s32 x, AltHeight, s32 z, u8 colour) { drawn.push_back({'p', sx, sy, x, z, colour, ""}); },
    [](Thing *p_thing, u8) { drawn.push_back({'r', p_thing->SelfIndex, 0, 0, 0, 0, ""}); },
    [](s32, s32, s32, s32) { return mouse_inside; },
};

class ThingDebug : public ThingWorld {
protected:
    std::vector<Command> cmds = std::vector<Command>(64);
    std::vector<u8> screen = std::vector<u8>(640 * 480);
    u32 old_limit = 0;
    TqDisplay saved_display{};

    void SetUp() override
    {
        ThingWorld::SetUp();
        game_commands = cmds.data();
        old_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        init_commands();
        saved_display = lqDisplay;
        lqDisplay.GraphicsScreenWidth = 640;
        lqDisplay.GraphicsScreenHeight = 480;
        lqDisplay.WScreen = screen.data();
        LqScreenSetGraphicsWindow(0, 0, 640, 480);
        lqDisplay.ScreenMode = 0;
        lqShift = 0;
        engn_xc = engn_zc = engn_yc = 0;
        thing_debug_draw = recording;
        drawn.clear();
        mouse_inside = false;
        dword_1DC7A4 = 0;
        word_1DC7A0 = word_1DC7A2 = 0;
        word_1DC898 = word_1DC8CE = 0;
        mouse_map_x = mouse_map_z = 0x2000;
        p_track_thing = p_track2_thing = nullptr;  // no thing tracked yet
    }

    void TearDown() override
    {
        thing_debug_draw = thing_debug_draw_default;
        lqDisplay = saved_display;
        game_commands = nullptr;
        game_commands_limit = old_limit;
        ThingWorld::TearDown();
    }

    u16 add_command(s16 person, u8 type, s16 other = 0, u32 flags = 0)
    {
        u16 c = get_new_command();
        EXPECT_NE(c, 0);
        Command &cmd = game_commands[c];
        cmd = Command{};
        cmd.Type = type;
        cmd.OtherThing = other;
        cmd.Flags = flags;
        // Appended at the end of the person's script.
        Thing *p = &things[person];
        if (p->U.UPerson.ComHead == 0) {
            p->U.UPerson.ComHead = (s16)c;
        } else {
            u16 last = (u16)p->U.UPerson.ComHead;
            while (game_commands[last].Next != 0)
                last = game_commands[last].Next;
            game_commands[last].Next = c;
        }
        return c;
    }

    std::string text(u16 c)
    {
        char buf[128];
        std::memset(buf, 'X', sizeof(buf));
        if (!person_command_to_text(buf, sizeof(buf), c, 0))
            return "<none:" + std::string(buf) + ">";
        return buf;
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Drawn &d : drawn)
            if (d.kind == 't')
                out.push_back(d.text);
        return out;
    }

    size_t count(char kind) const
    {
        return (size_t)std::count_if(drawn.begin(), drawn.end(), [kind](const Drawn &d) { return d.kind == kind; });
    }
};

TEST_F(ThingDebug, CommandTextsFollowTheirTypes)
{
    s16 person = make_thing(TT_PERSON, 1, 40, 40);
    set_thing_unique_id(person, 321);
    s16 item = make_sthing(TT_DROPPED_ITEM, 0, 41, 41);
    sthings[item].U.UEffect.UniqueID = 77;
    struct Case {
        u8 type;
        s16 other;
        u32 flags;
        const char *want;
    } cases[] = {
        {TNG_CMD_GO_TO_POINT, 0, 0, "GO_TO_POINT X10 Y20 Z30"},
        {TNG_CMD_KILL_MEM_GROUP, 7, 0, "KILL 3 MEM GROUP 7"},
        {TNG_CMD_GO_TO_PERSON, person, 0, nullptr},  // "GO_TO_PERSON <i> idx 321"
        {TNG_CMD_GET_ITEM, item, 0, "GET_ITEM 77"},
        {51, person, 0, "WAIT P/V 321 DEAD"},
        {71, person, 0, "WAND P/V 321 DEAD"},
        {111, person, 0, "UNTIL P/V 321 DEAD"},
        {118, 4, 0, "UNTIL 3 MEM G 4 ARRIVE"},
        {137, 0, 0, "UNTIL G 50 NOT SEEN"},
        {67, 0, 0, "WAIT_TIME 50"},
        {38, 0, 0, "EXECUTE_COMS (plyr)"},
        {TNG_CMD_GO_TO_POINT, 0, 0x1 | 0x2 | 0x4 | 0x8, nullptr},  // every prefix
        // An index outside the pools shows unique id 0, read from nowhere.
        {TNG_CMD_GO_TO_PERSON, 30000, 0, "GO_TO_PERSON 30000 idx 0"},
        {139, -30000, 0, "PING P/V 0"},
    };
    for (const Case &c : cases) {
        u16 cmd = add_command(person, c.type, c.other, c.flags);
        game_commands[cmd].X = 10, game_commands[cmd].Y = 20, game_commands[cmd].Z = 30;
        game_commands[cmd].Arg2 = 3, game_commands[cmd].Time = 50;
        std::string want = c.want ? c.want : "";
        if (c.type == TNG_CMD_GO_TO_PERSON && c.other == person)
            want = "GO_TO_PERSON " + std::to_string(person) + " idx 321";
        if (c.flags == 0xF)
            want = std::to_string(cmd) + " U IU !!!GO_TO_POINT X10 Y20 Z30";
        EXPECT_EQ(text(cmd), want) << (int)c.type;
    }
    // Types without a text write nothing; a reset writes nothing either.
    // (A type-0 record counts as free in the pool, so these stay unlinked.)
    const u16 spare = (u16)(game_commands_limit - 1);
    for (u8 type : {0, 1, 39, 50, 68, 88, 109, 144, 200}) {
        game_commands[spare] = Command{};
        game_commands[spare].Type = type;
        EXPECT_EQ(text(spare), "<none:>") << (int)type;
    }
    char buf[16] = "unchanged";
    EXPECT_FALSE(person_command_to_text(buf, sizeof(buf), 1, 1));
    EXPECT_STREQ(buf, "");
}

TEST_F(ThingDebug, NothingNearPointsAtTheMapCentre)
{
    things_debug_hud();
    ASSERT_EQ(count('g'), 1u);
    const Drawn &label = *std::find_if(drawn.begin(), drawn.end(), [](const Drawn &d) { return d.kind == 'g'; });
    EXPECT_EQ(label.text, "MAP CENTER");
    EXPECT_EQ(label.a, 0x4000);
    EXPECT_EQ(label.b, 0x4000);
    // The arrow ends at the centre; no panel text.
    const Drawn &last = drawn[drawn.size() - 2];
    EXPECT_EQ(last.kind, 'l');
    EXPECT_EQ(last.c, 0x4000);
    EXPECT_EQ(last.d, 0x4000);
    EXPECT_EQ(last.colour, colour_lookup[9]);
    EXPECT_EQ(count('t'), 0u);
    EXPECT_EQ(p_track_thing, nullptr);
}

TEST_F(ThingDebug, ArrowDrawsChevronsEveryEightSteps)
{
    // 1000 units along X: 20 steps of 50, chevrons at steps 1 and 9 and 17.
    func_6fe80(0, EighthHeight(0), 0, 1000, EighthHeight(0), 0, 40);
    ASSERT_EQ(drawn.size(), 7u);
    EXPECT_EQ(drawn[0].colour, 39);
    EXPECT_EQ(drawn[0].a, 50);
    EXPECT_EQ(drawn[2].a, 450);
    EXPECT_EQ(drawn[4].a, 850);
    EXPECT_EQ(drawn[6].colour, 40);
    EXPECT_EQ(drawn[6].c, 1000);
    drawn.clear();
    func_6fe80(5, EighthHeight(0), 5, 5, EighthHeight(99), 5, 40);
    EXPECT_TRUE(drawn.empty()) << "no horizontal distance, no arrow";
}

// Across the map the arrow's points are taken relative to the camera; their
// heights go in as they stand, for the projection takes the camera's off.
TEST_F(ThingDebug, ArrowPointsAreTakenRelativeToTheCamera)
{
    static std::vector<s32> seen;
    seen.clear();
    thing_debug_draw.transform = [](EnginePoint *p) {
        seen.push_back(p->X3d), seen.push_back(p->Y3d), seen.push_back(p->Z3d);
        return p;
    };
    engn_xc = 300, engn_yc = 70, engn_zc = 500;
    func_6fe80(300, EighthHeight(560), 500, 1300, EighthHeight(560), 500, 40);
    ASSERT_FALSE(seen.empty());
    // The last two points are the ends of the full line.
    const size_t n = seen.size();
    EXPECT_EQ(std::vector<s32>(seen.begin() + (long)n - 6, seen.end()), (std::vector<s32>{0, 560, 0, 1000, 560, 0}));
    for (size_t i = 1; i < n; i += 3)
        EXPECT_EQ(seen[i], 560) << "point " << i / 3;
}

TEST_F(ThingDebug, PanelShowsAPersonAndALockedThingStays)
{
    s16 person = make_thing(TT_PERSON, 1, 0x2000 + 2, 0x2000 + 2);
    Thing *p = &things[person];
    p->Flag = 0x4000000 | 0x200 | 0x2;
    p->State = 3, p->SubState = 1;
    p->U.UPerson.Mood = -5;
    p->U.UPerson.Group = 4;
    p->PTarget = 5;
    p->GotoThingIndex = 9;
    things_debug_hud();
    EXPECT_EQ(p_track_thing, p);
    EXPECT_EQ(p_track2_thing, p);
    std::vector<std::string> t = texts();
    ASSERT_GE(t.size(), 9u);
    EXPECT_EQ(t[0].rfind("State 3.1 ", 0), 0u) << t[0];
    EXPECT_NE(t[0].find(" Mood -5 G 4 comcur 0 EG 0 th " + std::to_string(p->SelfIndex)), std::string::npos) << t[0];
    EXPECT_EQ(t[1].rfind("F  04000202 Spd 0", 0), 0u) << t[1];
    // The target is shown by its index.
    EXPECT_NE(std::find(t.begin(), t.end(), "pTarg 5"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "gotoTI 9"), t.end());
    for (const char *mark : {"De", "Sta"})
        EXPECT_NE(std::find(t.begin(), t.end(), mark), t.end()) << mark;
    EXPECT_EQ(std::find(t.begin(), t.end(), "Da"), t.end());
    EXPECT_EQ(count('r'), 1u) << "the route is drawn";
    // No commands, no list box.
    EXPECT_EQ(count('x'), 0u);

    // Locked, it stays shown when the mouse moves away.
    dword_1DC7A4 = person;
    mouse_map_x = mouse_map_z = 0x100;
    drawn.clear();
    things_debug_hud();
    EXPECT_EQ(p_track_thing, p);
    EXPECT_GE(count('t'), 9u);
    // Shift alone held shows nothing more than the marking.
    lqShift = KMod_SHIFT;
    drawn.clear();
    things_debug_hud();
    EXPECT_EQ(count('t'), 0u);
    // Without commands running, no lines.
    lqShift = 0;
    execute_commands = 0;
    drawn.clear();
    things_debug_hud();
    EXPECT_EQ(count('t'), 0u);
}

TEST_F(ThingDebug, KeyWLocksAndShiftWUnlocks)
{
    s16 person = make_thing(TT_PERSON, 1, 0x2000 + 1, 0x2000 + 1);
    things[person].Flag = 0x4000000;  // selectable
    lqKeyOn[KC_W] = 1;
    things_debug_hud();
    EXPECT_EQ(dword_1DC7A4, person);
    EXPECT_EQ(lqKeyOn[KC_W], 0) << "the press is handled once";
    // Far from the mouse now, the locked person is still the one shown.
    mouse_map_x = mouse_map_z = 0x100;
    p_track_thing = nullptr;
    things_debug_hud();
    EXPECT_EQ(p_track_thing, &things[person]);
    // Shift+W unlocks; the nearest thing (none here) is chosen again.
    lqKeyOn[KC_W] = 1;
    lqShift = KMod_SHIFT;
    things_debug_hud();
    EXPECT_EQ(dword_1DC7A4, 0);
    EXPECT_EQ(lqKeyOn[KC_W], 0);
    lqShift = 0;
    p_track_thing = nullptr;
    drawn.clear();
    things_debug_hud();
    EXPECT_EQ(p_track_thing, nullptr);
    EXPECT_EQ(count('t'), 0u);
}

TEST_F(ThingDebug, CommandListSkipsTypesWithoutTextAndMarksTheCurrentOne)
{
    s16 person = make_thing(TT_PERSON, 1, 50, 50);
    add_command(person, TNG_CMD_GO_TO_POINT);
    add_command(person, 1);
    u16 cur = add_command(person, 67);
    add_command(person, 144);
    things[person].U.UPerson.ComCur = (s16)cur;
    person_commands_debug_hud(300, 100, 250, 150, person, 11, 12, 13);
    EXPECT_EQ(word_1DC7A2, 4);
    std::vector<std::string> t = texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], "GO_TO_POINT X0 Y0 Z0");
    EXPECT_EQ(t[1], "WAIT_TIME 0");
    // Box shrunk to four lines: 4 x 16 + 2 x 4; one bar behind the current line.
    const Drawn &box = drawn[0];
    EXPECT_EQ(box.kind, 'x');
    EXPECT_EQ(box.d, 72);
    EXPECT_EQ(box.colour, 13);
    std::vector<Drawn> bars;
    for (size_t i = 1; i < drawn.size(); i++)
        if (drawn[i].kind == 'x')
            bars.push_back(drawn[i]);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].colour, colour_lookup[3]);
    EXPECT_EQ(bars[0].b, 100 + 4 + 16 - 2) << "the second written line";
    // A person without commands draws nothing.
    drawn.clear();
    s16 idle = make_thing(TT_PERSON, 1, 60, 60);
    person_commands_debug_hud(300, 100, 250, 150, idle, 11, 12, 13);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(ThingDebug, CommandPointersGoToTheCommandsPoint)
{
    // A command's point is in map units, as a thing's map point is.
    s16 person = make_thing(TT_PERSON, 1, 50, 50);
    for (u8 type : {(u8)TNG_CMD_GO_TO_POINT, (u8)TNG_CMD_USE_WEAPON}) {
        u16 c = add_command(person, type);
        game_commands[c].X = 10000;
        game_commands[c].Y = 16;
        game_commands[c].Z = 12000;
        game_commands[c].Arg1 = 3;
        drawn.clear();
        person_command_dbg_point_to_target(20, 30, c, &things[person]);
        auto p = std::find_if(drawn.begin(), drawn.end(), [](const Drawn &d) { return d.kind == 'p'; });
        ASSERT_NE(p, drawn.end()) << (int)type;
        EXPECT_EQ(p->c, 10000) << (int)type;
        EXPECT_EQ(p->d, 12000) << (int)type;
        EXPECT_EQ(p->colour, colour_lookup[2]) << (int)type;
    }
}

// A pointer reaches a thing at its map height: a person's and a mounted
// gun's heights are kept x8, another building's is not. The ground marks take
// map units, the 3D line eighths.
s32 pointed_y;
TEST_F(ThingDebug, PointersReachAThingAtItsMapHeight)
{
    thing_debug_draw.point_line = [](s32, s32, s32, AltHeight y, s32, u8) { pointed_y = y.raw(); };
    struct Row {
        u8 type, subtype;
        s32 y;
    } rows[] = {{TT_PERSON, 1, 96 << 5}, {TT_BUILDING, SubTT_BLD_MGUN, 96 << 5}, {TT_BUILDING, SubTT_BLD_ROTOR, 96 << 8},
        {TT_BUILDING, 0, 96 << 8}};
    for (const Row &r : rows) {
        s16 t = make_thing(r.type, r.subtype, 70, 70);
        set_thing_fine_y(&things[t], FineHeight(r.y));
        pointed_y = -1;
        unused_func_203(20, 30, t, 1);
        EXPECT_EQ(pointed_y, 96 / 8) << "type " << (int)r.type << " subtype " << (int)r.subtype;
    }
    // The panel's line from the shown person to its target ends there too.
    thing_debug_draw.line_3d = [](s32, EighthHeight, s32, s32, EighthHeight y2, s32, u8) { pointed_y = y2.raw(); };
    s16 person = make_thing(TT_PERSON, 1, 0x2000 + 2, 0x2000 + 2);
    things[person].Flag = 0x4000000;
    s16 rotor = make_thing(TT_BUILDING, SubTT_BLD_ROTOR, 70, 70);
    set_thing_fine_y(&things[rotor], FineHeight(96 << 8));
    things[person].PTarget = (u32)rotor;
    pointed_y = -1;
    things_debug_hud();
    EXPECT_EQ(pointed_y, 96);
}

// Drawn through the projection, the pointers, the group pointers, the arrow
// and the command circle reach a person on raised ground at its feet.
TEST_F(ThingDebug, PointersAndCircleReachAPersonsFeetOnRaisedGround)
{
    thing_debug_draw = thing_debug_draw_default;
    plain_view_camera(0, 0, 0, -172);
    for (int i = 0; i < COLOUR_LOOKUP_LEN; i++)
        colour_lookup[i] = (u8)(100 + i);
    const s32 h = 100;
    engn_xc = 0x2000, engn_yc = h, engn_zc = 0x2000;
    const s16 person = make_thing(TT_PERSON, 1, 0x2000 + 100, 0x2000 + 300);
    set_thing_fine_y(&things[person], FineHeight((8 * h) << 5));
    // The person's feet and a point on the ground beside them, on the screen.
    auto feet = [&](s32 dz) {
        EnginePoint p{};
        p.X3d = (things[person].X >> 8) - engn_xc;
        p.Y3d = thing_fine_y(&things[person]).raw() >> 5;
        p.Z3d = (things[person].Z >> 8) + dz - engn_zc;
        transform_point(&p);
        return p;
    };
    auto pixel = [&](const EnginePoint &p) { return screen[(size_t)p.Y * 640 + (size_t)p.X]; };
    const EnginePoint at = feet(0);
    ASSERT_TRUE(at.X > 0 && at.X < 640 && at.Y > 0 && at.Y < 480);

    std::fill(screen.begin(), screen.end(), 0);
    unused_func_203(20, 30, person, 1);
    EXPECT_EQ(pixel(at), colour_lookup[1]) << "the pointer to the person";

    std::fill(screen.begin(), screen.end(), 0);
    const s16 group = 3;
    const s16 head_was = same_type_head[STH_GROUPS_FIRST + group];
    same_type_head[STH_GROUPS_FIRST + group] = person;
    things[person].SameGroupNext = 0;
    unused_func_200(20, 30, group);
    same_type_head[STH_GROUPS_FIRST + group] = head_was;
    EXPECT_EQ(pixel(at), colour_lookup[1]) << "the group pointer";

    std::fill(screen.begin(), screen.end(), 0);
    func_6fe80(0x2000 - 200, EighthHeight(8 * h), 0x2000 + 100, things[person].X >> 8, EighthHeight(thing_fine_y(&things[person]).raw() >> 5),
        things[person].Z >> 8, 40);
    EXPECT_EQ(pixel(at), 40) << "the arrow";

    // A command to wait near someone: the circle round the person at its feet
    // starts straight ahead of them.
    std::fill(screen.begin(), screen.end(), 0);
    const u16 c = add_command(person, 54);
    game_commands[c].Arg1 = 2;
    person_command_dbg_point_to_target(20, 30, c, &things[person]);
    EXPECT_EQ(pixel(feet(2 * 64)), 2) << "the circle";
    engn_xc = engn_yc = engn_zc = 0;
}

TEST_F(ThingDebug, CyclicScriptEndsTheList)
{
    s16 person = make_thing(TT_PERSON, 1, 50, 50);
    u16 a = add_command(person, TNG_CMD_GO_TO_POINT);
    u16 b = add_command(person, 67);
    game_commands[b].Next = a;
    person_commands_debug_hud(300, 100, 250, 150, person, 11, 12, 13);
    EXPECT_EQ(word_1DC7A2, (s16)game_commands_limit);
}

TEST_F(ThingDebug, RouteSearchBarsKeepToTheirMarks)
{
    ingame.Flags |= GamF_NavDisplay;
    for (int i = 0; i < 70; i++)
        count_fnavs(0);
    EXPECT_EQ(word_1DC898, 70);
    for (int i = 0; i < 3; i++)
        navi_onscreen_debug(0);
    navi_onscreen_debug(1);
    ASSERT_EQ(count('x'), 3u + 64u);
    // Requests first, in entry 4; k = 2 at scale 1.
    EXPECT_EQ(drawn[0].a, 640 - 30);
    EXPECT_EQ(drawn[0].b, 480 - 30);
    EXPECT_EQ(drawn[0].c, 25);
    EXPECT_EQ(drawn[0].colour, colour_lookup[4]);
    EXPECT_EQ(drawn[3].a, 640 - 29);
    EXPECT_EQ(drawn[4].b, 480 - 35) << "(6 + 29) k / 2";
    EXPECT_EQ(drawn[3].colour, colour_lookup[2]);
    EXPECT_EQ(word_1DC898, 0);
    EXPECT_EQ(word_1DC8CE, 0);
    // Switched off: counted and reset, nothing drawn.
    ingame.Flags &= ~GamF_NavDisplay;
    drawn.clear();
    count_fnavs(0);
    navi_onscreen_debug(1);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(word_1DC898, 0);
}

TEST_F(ThingDebug, FrameLinesAreCutToTheGraphicsWindow)
{
    LqScreenSetGraphicsWindow(0, 0, 100, 50);
    func_e7590(-50, 10, 150, 10, 7);
    func_e7590(10, -10, 10, 200, 7);
    func_e7590(200, 200, 300, 300, 7);
    ASSERT_EQ(count('b'), 2u);
    EXPECT_EQ(drawn[0].a, 0);
    EXPECT_EQ(drawn[0].c, 99);
    EXPECT_EQ(drawn[1].b, 0);
    EXPECT_EQ(drawn[1].d, 49);
}

}  // namespace
