// The scanner: its map bitmap built from a small synthetic map, the box and
// zoom, the rotated map rows, the signals with their rings and arcs, the
// marks of things, its input, and a golden of the panel over a synthetic
// map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "golden.h"
#include "fx_install.h"
#include "game.h"
#include "game_options.h"
#include "gameloop.h"
#include "hud_draw.h"
#include "kv_process.h"
#include "sdl_push.h"
#include "hud_world_fixture.h"
#include "scandraw.h"

#include "building.h"
#include "engincam.h"
#include "engine_records.h"
#include "engintxtr.h"
#include "explode.h"
#include "hud_input.h"
#include "keyboard.h"
#include "lqkeyboard.h"
#include "lqsintab.h"
#include "lvobjctv.h"
#include "lvtrains.h"
#include "plain_view.h"
#include "memory_table.h"
#include "calendar.h"
#include "control.h"
#include "scanner.h"
#include "vehtraffic.h"
#include "weapon.h"

namespace {

// Floor textures whose walk bits are their own index's byte of the walk
// table (corners in the table's order), and objects made of faces over
// points given in map units.
class Scanner : public HudWorld {
public:
    // The four pools are public because the spoiling functions of one test reach them through a
    // plain Scanner pointer, and C++ denies a derived test class protected members through a base
    // pointer.
    std::vector<FloorTexture> textures = std::vector<FloorTexture>(8);
    std::vector<Object> objects = std::vector<Object>(8);
    std::vector<ObjectPoint> points = std::vector<ObjectPoint>(64);
    std::vector<ObjectFace3> faces3 = std::vector<ObjectFace3>(16);
    std::vector<ObjectFace4> faces4 = std::vector<ObjectFace4>(16);

    // A made-up fade table in plain arithmetic, so an expected pixel can be worked out by hand:
    // plain ground 10 at level 32 is 10 + 96 = 106. Results wrap modulo 256.
    static u8 fade_of(s32 level, u8 c) { return (u8)(c + 3 * level); }

protected:

    void SetUp() override
    {
        HudWorld::SetUp();
        // Writes the table as 64 levels of 256 colours, level first, so that reading byte l * 256
        // + c gives fade_of(l, c).
        for (s32 l = 0; l < 64; l++)
            for (s32 c = 0; c < 256; c++)
                fade[(size_t)(l * 256 + c)] = fade_of(l, (u8)c);
        // Every texture starts as the 32 x 32 cell at the page's corner, which is cell 0. With the
        // walk table zeroed below, ground is neither road nor liquid until a test changes both a
        // texture and its walk byte.
        for (size_t t = 0; t < textures.size(); t++)
            textures[t] = FloorTexture{0, 0, 31, 0, 0, 31, 31, 31, 0, {}};
        std::memset(textwalk_data, 0, sizeof(textwalk_data));
        // The game's globals borrow the vectors' storage. The vectors must not grow while the
        // pointers are set, since a reallocation would leave the globals pointing at freed memory.
        game_textures = textures.data();
        game_textures_limit = (u32)textures.size();
        game_objects = objects.data();
        game_objects_limit = (u32)objects.size();
        game_object_points = points.data();
        game_object_points_limit = (u32)points.size();
        game_object_faces3 = faces3.data();
        game_object_faces3_limit = (u32)faces3.size();
        game_object_faces4 = faces4.data();
        game_object_faces4_limit = (u32)faces4.size();
        // Allocation starts at 1 in each pool, so entry 0 stays unused. The first box building
        // therefore gets object 1, face 1 and points 1 to 4, which a later test relies on when it
        // spoils face 2 by number.
        next_object = next_object_point = next_object_face3 = next_object_face4 = 1;
        // The tests read these back as 10 for plain ground, 20 for road, 30 for liquid and 40 for
        // a building's outline. Cleared building insides also come out as 10, but without the
        // ground's fade, so they differ from open ground at 106.
        SCANNER_set_colours(10, 20, 30, 40, 50);
        SCANNER_width = ingame.Scanner.Width;
        ingame.Scanner.Zoom = 256;
        ingame.Scanner.Angle = 0;
        scanner_arrow_mode = 1;
        scanner_next_key_no = 0;
        signal_count = 0;
        turn_last = 999;
        SCANNER_keep_arcs = 0;
        SCANNER_arcs_running = 0;
        SCANNER_init();
    }
    void TearDown() override
    {
        // The pointers are dropped here because the vectors die with the fixture object, after
        // TearDown, while the globals live on into the next test.
        game_textures = nullptr;
        game_objects = nullptr;
        game_object_points = nullptr;
        game_object_faces3 = nullptr;
        game_object_faces4 = nullptr;
        game_textures_limit = game_objects_limit = game_object_points_limit = 0;
        game_object_faces3_limit = game_object_faces4_limit = 0;
        next_object = next_object_point = next_object_face3 = next_object_face4 = 0;
        HudWorld::TearDown();
    }

    u16 add_point(s32 x, s32 z)
    {
        // The casts keep sixteen bits: 255 * 128 = 32640 fits, while 258 * 128 = 33024 is held as
        // -32512, which is off the map as well.
        points[next_object_point] = ObjectPoint{0, (s16)x, 0, (s16)z, 0, 0};
        return next_object_point++;
    }
    // An object of one quad over the map rectangle [x1, x2] x [z1, z2], and
    // the building thing standing on cell (cx, cz) that owns it.
    s16 add_box_building(s32 x1, s32 z1, s32 x2, s32 z2, s32 cx, s32 cz)
    {
        // The corners are added in the order low Z then high Z, low X first in each pair, not
        // round the rectangle. EndPoint is the index of the last point, so the range is inclusive.
        const u16 o = next_object++;
        Object &obj = objects[o];
        obj = Object{};
        obj.StartPoint = add_point(x1, z1);
        add_point(x2, z1);
        add_point(x1, z2);
        obj.EndPoint = add_point(x2, z2);
        obj.StartFace4 = next_object_face4;
        obj.NumbFaces4 = 1;
        ObjectFace4 &f = faces4[next_object_face4++];
        f = ObjectFace4{};
        // Counting up from StartPoint works because the four add_point calls above run one after
        // another and each takes the next index.
        for (u16 k = 0; k < 4; k++)
            f.PointNo[k] = (u16)(obj.StartPoint + k);
        // A cell is 256 map units wide, so the 128 puts the thing in the cell's middle. The cell
        // is given apart from the rectangle, which lets a test stand the thing somewhere other
        // than its faces.
        const s16 b = make_thing(TT_BUILDING, 1, cx * 256 + 128, cz * 256 + 128);
        things[b].U.UObject.Object = (s16)o;
        things[b].U.UObject.NumbObjects = 1;
        return b;
    }
    // Rows run along Z and columns along X, one texel to 128 map units, so a map cell covers 2 x 2
    // texels. Cell (x 10, z 20) is rows 40 and 41, columns 20 and 21.
    u8 texel(s32 row, s32 col) const { return SCANNER_data[row * 256 + col]; }
    void set_box(s32 x, s32 y, s32 w, s32 h, s32 cut = 0) { SCANNER_set_screen_box(x, y, w, h, cut); }
};

// --- The bitmap.

TEST_F(Scanner, ZoomCentreAndBoxLimits)
{
    // The zoom is held between 8 and 556 inclusive; the pairs step over both ends by one.
    const struct {
        s32 in, out;
    } zooms[] = {{7, 8}, {8, 8}, {300, 300}, {556, 556}, {557, 556}};
    for (const auto &z : zooms) {
        SCANNER_set_zoom(z.in);
        EXPECT_EQ(ingame.Scanner.Zoom, z.out) << z.in;
    }
    // Map units become texels by dropping the fraction: 300 / 128 gives 2 and 32767 / 128 gives
    // 255. The angle wraps at 2048, so 2049 becomes 1.
    SCANNER_set_center_point(300, 32767, 2049);
    EXPECT_EQ(ingame.Scanner.MX, 2);
    EXPECT_EQ(ingame.Scanner.MZ, 255);
    EXPECT_EQ(ingame.Scanner.Angle, 1);
    // The shift is in map units too, so 1024 is 8 texels: 2 - 8 is held at 0 and 255 + 8 at 256,
    // one past the last texel.
    SCANNER_shift_center_point(-1024, 1024);
    EXPECT_EQ(ingame.Scanner.MX, 0) << "shifted below 0";
    EXPECT_EQ(ingame.Scanner.MZ, 256) << "shifted above 256";

    set_box(10, 20, 100, 600, 24);
    EXPECT_EQ(ingame.Scanner.Y2, 20 + 499) << "at most 500 rows";
    EXPECT_EQ(ingame.Scanner.X2, 110);
    // Width holds the last column of a row, one less than its pixel count. The cut of 24 takes 24
    // pixels off the top row's 101, leaving 77, and one fewer on each row below, until row 24 has
    // the full width.
    const struct {
        s32 row, pixels;
    } rows[] = {{0, 77}, {23, 100}, {24, 101}, {499, 101}};
    for (const auto &r : rows)
        EXPECT_EQ(ingame.Scanner.Width[r.row] + 1, r.pixels) << r.row;
}

TEST_F(Scanner, GroundClassesByQuarterWithSlopeShading)
{
    // Texture t names page cell t; cell 1 is all road, 2 all liquid, 3 road
    // only in its low-Z low-X quarter.
    textwalk_data[1] = 0x55;
    // The walk byte holds two bits for each quarter of a cell: 1 makes the quarter road, 2 liquid,
    // 0 plain ground. 0xAA is four times 2, and 0x40 sets 1 in the top pair alone, which is the
    // low-Z low-X quarter.
    textwalk_data[2] = 0xAA;
    textwalk_data[3] = 0x40;
    // A page cell is 32 texels wide, so the U range picks the cell: texture 3 spans 96 to 127,
    // which is cell 3.
    for (int t = 1; t <= 3; t++) {
        textures[(size_t)t].U0 = textures[(size_t)t].U2 = (u8)(32 * t);
        textures[(size_t)t].U1 = textures[(size_t)t].U3 = (u8)(32 * t + 31);
    }
    map_element(10, 20)->Texture = 1;
    map_element(11, 20)->Texture = 2;
    map_element(12, 20)->Texture = 3;
    ASSERT_EQ(get_my_texture_bits(1), 0x55);
    SCANNER_fill_in();
    const u8 flat = 32;
    for (int dr = 0; dr < 2; dr++)
        for (int dc = 0; dc < 2; dc++) {
            // Map cell (10, 20) covers rows 40 and 41, so dr walks its Z halves and dc its X
            // halves.
            EXPECT_EQ(texel(40 + dr, 20 + dc), fade_of(flat, 20)) << "road " << dr << dc;
            // Liquid is faded twice, first by level 10 and then by the slope's level: 30 becomes
            // 60, and 60 at level 32 becomes 156.
            EXPECT_EQ(texel(40 + dr, 22 + dc), fade_of(flat, fade_of(10, 30))) << "liquid " << dr << dc;
            EXPECT_EQ(texel(40 + dr, 24 + dc), fade_of(flat, (dr == 0 && dc == 0) ? 20 : 10)) << "quarter " << dr << dc;
        }
    EXPECT_EQ(texel(0, 0), fade_of(flat, 10)) << "plain ground";
    // This lookup takes Z before X. Both points lie in the cell of texture 3: column 24 is its
    // road quarter and column 25 the plain quarter beside it.
    EXPECT_EQ(SCANNER_find_colour(40 * 128, 24 * 128), 1);
    EXPECT_EQ(SCANNER_find_colour(40 * 128, 25 * 128), 0);

    // Ground rising toward +X: a higher fade level west of the rise.
    map_element(31, 30)->Alt = 0;
    // The height jumps between cells 31 and 32 and is level elsewhere on this line. Column 62
    // belongs to cell 31, whose ground rises to its neighbour, while column 10 lies in cell 5 on
    // level ground.
    for (int x = 32; x < 128; x++)
        for (int z = 0; z < 128; z++)
            map_element(x, z)->Alt = 4096;
    SCANNER_fill_in();
    const u8 rising = texel(60, 62), flat_far = texel(60, 10);
    EXPECT_EQ(flat_far, fade_of(flat, 10));
    EXPECT_GT(rising, flat_far) << "slope shading";
    EXPECT_TRUE(log_text().find("out of range") == std::string::npos) << log_text();
}

TEST_F(Scanner, BuildingsFillOutlineAndTheOutsideFacesWarn)
{
    // A 3 x 3 texel building keeps its border and loses its centre.
    add_box_building(20 * 128, 30 * 128, 23 * 128, 33 * 128, 10, 15);
    // One partly outside the map: its second quad, past the edge, warns; its
    // first fills.
    const s16 b = add_box_building(100 * 128, 240 * 128, 104 * 128, 244 * 128, 50, 120);
    // The building gets a second quad over rows 250 to 258, reaching past the bitmap's last row,
    // 255.
    Object &o = objects[(size_t)things[b].U.UObject.Object];
    const u16 p0 = add_point(100 * 128, 250 * 128);
    add_point(104 * 128, 250 * 128);
    add_point(100 * 128, 258 * 128);
    o.EndPoint = add_point(104 * 128, 258 * 128);
    // The object's faces are a run starting at StartFace4, so raising the count to 2 works only
    // while the new face is the very next one allocated. Adding another building in between would
    // break it.
    o.NumbFaces4 = 2;
    ObjectFace4 &f = faces4[next_object_face4++];
    for (u16 k = 0; k < 4; k++)
        f.PointNo[k] = (u16)(p0 + k);
    // The first quad's points are the four just before p0, so the object's range now runs over
    // eight points, from p0 - 4 to p0 + 3.
    o.StartPoint = (u16)(p0 - 4);
    // One standing on the last row of cells is not drawn.
    add_box_building(60 * 128, 60 * 128, 63 * 128, 63 * 128, 127, 40);
    SCANNER_fill_in();
    const u8 wall = 40, inside = 10;
    std::string art;
    // The window is one texel wider than the building on each side, so a fill that spilled over an
    // edge would replace a dot. Open ground is 106, neither wall nor inside, and prints as a dot.
    for (int r = 29; r <= 33; r++) {
        for (int c = 19; c <= 23; c++)
            art += texel(r, c) == wall ? '#' : (texel(r, c) == inside ? 'o' : '.');
        art += '|';
    }
    EXPECT_EQ(art, ".....|.###.|.#o#.|.###.|.....|");
    EXPECT_NE(log_text().find("KRVN: SCANNER_scanconvert: cannot draw scanner triangle outside of map bounds: "),
        std::string::npos);
    // Column 101 is inside the X range of both quads; row 240 is in the first and row 252 in the
    // second. The second quad leaves even its on-map rows undrawn, so a face is dropped whole.
    EXPECT_EQ(texel(240, 101), wall) << "the face inside the map";
    EXPECT_EQ(texel(252, 101), fade_of(32, 10)) << "the face past the edge";
    EXPECT_EQ(texel(61, 61), fade_of(32, 10)) << "the building on the last row of cells";

    // The outline pass leaves the bitmap's outermost texels alone.
    std::memset(SCANNER_data, wall, sizeof(SCANNER_data));
    // The bitmap is wall throughout, so each inner texel has wall on every side and is cleared as
    // a building's inside. The border ring must survive, as its texels lack a neighbour on at
    // least one side.
    SCANNER_outline();
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(texel(0, i), wall);
        ASSERT_EQ(texel(255, i), wall);
        ASSERT_EQ(texel(i, 0), wall);
        ASSERT_EQ(texel(i, 255), wall);
    }
    EXPECT_EQ(texel(1, 1), inside) << "its neighbours on the border count";
    EXPECT_EQ(texel(2, 2), inside);
}

TEST_F(Scanner, BadObjectsFacesAndPointsAreSkippedWithALine)
{
    // Takes object 1, face 1 and points 1 to 4, so each spoilt building below takes object 2, face
    // 2 and points 5 to 8. It shows that one bad building does not stop the others from being
    // drawn.
    const s16 good = add_box_building(40 * 128, 40 * 128, 44 * 128, 44 * 128, 20, 20);
    // The spoilt building's quad is face 2; with a count too large its first
    // object is still drawn.
    const struct {
        // Each case breaks one link of the chain from thing to object to face to point. Object 7
        // lies inside the pool of 8 but past the objects in use, while the other numbers overrun
        // their pools outright.
        const char *name;
        void (*spoil)(Scanner *, s16);
        bool first_drawn;
    } cases[] = {
        {"object index", [](Scanner *, s16 b) { things[b].U.UObject.Object = 7; }, false},
        {"object count", [](Scanner *, s16 b) { things[b].U.UObject.NumbObjects = 200; }, true},
        {"face range", [](Scanner *t, s16 b) { t->objects[(size_t)things[b].U.UObject.Object].NumbFaces4 = 30000; },
            false},
        {"point range", [](Scanner *t, s16 b) { t->objects[(size_t)things[b].U.UObject.Object].EndPoint = 60000; },
            false},
        {"face point", [](Scanner *t, s16) { t->faces4[2].PointNo[2] = 5000; }, false},
    };
    for (const auto &c : cases) {
        // The log starts afresh for each case, so the line count further down belongs to this case
        // alone.
        LqErrorLogReset();
        LqErrorLogSetup(log_dir.c_str(), nullptr, 1);
        const s16 b = add_box_building(100 * 128, 100 * 128, 104 * 128, 104 * 128, 50, 50);
        c.spoil(this, b);
        SCANNER_fill_in();
        // Row 42, column 40 is on the good building's low-X wall; row 102, column 100 is the same
        // place on the spoilt one, whose box starts at texel 100.
        EXPECT_EQ(texel(42, 40), 40) << c.name << ": the good building";
        const std::string log = log_text();
        EXPECT_NE(log.find("out of range, not drawn on the scanner"), std::string::npos) << c.name << log;
        EXPECT_EQ(texel(102, 100), c.first_drawn ? 40 : fade_of(32, 10)) << c.name;
        size_t lines = 0;
        // Searching on from one past the last hit counts each message once. A bad building must
        // log a single line, not one for each face or point.
        for (size_t at = log.find("on the scanner"); at != std::string::npos; at = log.find("on the scanner", at + 1))
            lines++;
        EXPECT_EQ(lines, 1u) << c.name << log;
        // Undo for the next case.
        delete_node(&things[b]);
        remove_thing(b);
        // Stepping the counters back gives the next case the same object, face and point numbers.
        // Without it the face-point case would spoil face 2 while its building used a later face.
        next_object--;
        next_object_point = (u16)(next_object_point - 4);
        next_object_face4--;
        faces4[2] = ObjectFace4{};
    }
    (void)good;
}

TEST_F(Scanner, RoadsAreDrawnOverOutlines)
{
    add_box_building(60 * 128, 60 * 128, 70 * 128, 70 * 128, 30, 30);
    // A road piece along X (direction 64, 0): 512 map units either way of
    // its middle and 224 across, over the building's south-west corner.
    const s16 road = make_thing(TT_BUILDING, SubTT_BLD_BEZIER_ROAD, 62 * 128, 60 * 128 + 64);
    // In texels the road is centred on column 62 and row 60.5. It reaches 4 columns either way, 58
    // to 66, and 112 / 128 = 0.875 rows either way, so it covers the middles of rows 60 and 61 but
    // not of row 62.
    bld_set_lane(&things[road], 64, 0);
    SCANNER_fill_in();
    // Roads and building insides have no slope fade here, so the values are the bare 20, 40 and
    // 10. Open ground alone reads 106.
    EXPECT_EQ(texel(60, 62), 20) << "road over the outline";
    EXPECT_EQ(texel(61, 63), 20) << "road over the cleared inside";
    EXPECT_EQ(texel(62, 63), 10) << "the inside beside the road";
    EXPECT_EQ(texel(60, 66), 40) << "the wall beyond the road's end";
    EXPECT_EQ(texel(58, 57), fade_of(32, 10)) << "ground beyond the road's end";
}

TEST_F(Scanner, PartialRefreshRedrawsOnlyItsGround)
{
    textwalk_data[1] = 0x55;
    textures[1].U0 = textures[1].U2 = 32, textures[1].U1 = textures[1].U3 = 63;
    SCANNER_fill_in();
    std::vector<u8> before(SCANNER_data, SCANNER_data + SCANNER_DATA_SIZE);
    // Cells at Z 5 cover rows 10 and 11 across the whole map, but the bitmap still shows the old
    // ground until it is redrawn.
    for (int x = 0; x < 128; x++)
        map_element(x, 5)->Texture = 1;
    SCANNER_fill_in_a_little_bit(11, 4, 10, 8);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), SCANNER_data)) << "row2 < row1 changes nothing";
    SCANNER_fill_in_a_little_bit(10, 4, 11, 8);
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++) {
            // The call takes row, column, row, column with both ends included. Column 8 is the
            // first half of cell 4, so the redraw has to stop in the middle of a cell.
            const bool inside = r >= 10 && r <= 11 && c >= 4 && c <= 8;
            ASSERT_EQ(texel(r, c), inside ? fade_of(32, 20) : before[(size_t)(r * 256 + c)]) << r << "," << c;
        }
}

// A redraw still queued when the last level ended (a building was coming
// down) is forgotten at the level start: played on, it would paint bare
// ground over this level's building.
TEST_F(Scanner, LevelStartForgetsTheLastLevelsQueuedRedraws)
{
    add_box_building(20 * 128, 30 * 128, 23 * 128, 33 * 128, 10, 15);
    // Rows 29 to 33 and columns 19 to 23: the building's 3 x 3 texels with one texel round them.
    // The two counters below leave this entry waiting.
    redo_scanner[0] = RedoScanner{29, 19, 33, 23};
    dword_1AA5C8 = 0;
    dword_1AA5C4 = 1;
    init_scanner();
    const u8 ground = texel(29, 19);
    // Without this the comparison further down could pass on a map where the building had not been
    // drawn in the first place.
    ASSERT_NE(texel(30, 20), ground) << "the building is drawn";
    const std::vector<u8> before(SCANNER_data, SCANNER_data + SCANNER_DATA_SIZE);
    // animate_explode is the call that would play a waiting redraw, so an unchanged bitmap after
    // it shows that the level start emptied the queue.
    dont_bother_with_explode_faces = 1;
    animate_explode();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), SCANNER_data));
    EXPECT_EQ(texel(30, 20), before[30 * 256 + 20]);
}

// A mission started again, or the next one, starts its scanner as a first
// start does: the last mission's blips with their rings and rhythm, its arcs
// and signalled groups and a half-typed arrow-mode sequence are gone; the
// arrow mode itself holds for the whole run.
TEST_F(Scanner, LevelStartForgetsTheLastMissionsSignalsAndHalfTypedKeys)
{
    // The last mission: a ringing blip, a running arc, a signalled group,
    // the arrow mode switched off and five keys of the sequence typed again.
    SCANNER_init_blippoint(0, 300000, 400000, 7);
    // Twenty frames move the ring's points and the blip's counter away from their starting values,
    // so there is something for the level start to clear.
    for (int f = 0; f < 20; f++)
        SCANNER_process_bbpoints();
    ASSERT_EQ(SCANNER_init_arcpoint(0, 0, 0, 1 << 22), 0);
    SCANNER_process_arcpoints();
    SCANNER_keep_arcs = 1;
    ingame.Scanner.SignalGroup[0] = 5;
    ingame.Scanner.SignalGroupColour[0] = 9;
    ingame.Scanner.SignalGroupCount = 1;
    signal_count = 1;
    turn_last = 1;
    scanner_arrow_mode = 0;
    // A key pressed for one frame and released.
    auto type_key = [](int k) {
        // The scanner leaves a key it has read switched on, so it has to be released here by hand;
        // otherwise it would still be down when the next key is tried.
        lqKeyOn[scanner_arrow_mode_code_keys[k]] = 1;
        SCANNER_process_special_input();
        lqKeyOn[scanner_arrow_mode_code_keys[k]] = 0;
    };
    for (int k = 0; k < 5; k++)
        type_key(k);
    ASSERT_EQ(scanner_next_key_no, 5);

    init_scanner();
    // Comparing bytes with a zeroed blip covers all its fields at once, so a field added later is
    // covered without changing the test.
    const ScannerBlip no_blip{};
    for (const ScannerBlip &b : ingame.Scanner.BigBlip)
        EXPECT_EQ(std::memcmp(&b, &no_blip, sizeof(b)), 0);
    const ScannerArc no_arc{};
    for (const ScannerArc &a : ingame.Scanner.Arc)
        EXPECT_EQ(std::memcmp(&a, &no_arc, sizeof(a)), 0);
    // The ring table is walked as one flat run of 16 slots, so a ring left over in any slot is
    // found.
    const ScannerRingPoint *ring = &SCANNER_bbpoint[0][0];
    EXPECT_TRUE(std::all_of(ring, ring + 16 * SCANNER_RING_POINTS, [](const ScannerRingPoint &p) {
        return p.Z == 0 && p.X == 0;
    }));
    const ScannerArcPoint *arc = &SCANNER_arcpoint[0][0];
    EXPECT_TRUE(std::all_of(arc, arc + 4 * SCANNER_ARC_POINTS, [](const ScannerArcPoint &p) {
        return p.Z == 0 && p.X == 0 && p.StepZ == 0 && p.StepX == 0;
    }));
    EXPECT_EQ(ingame.Scanner.SignalGroupCount, 0);
    EXPECT_EQ(ingame.Scanner.SignalGroup[0] | ingame.Scanner.SignalGroupColour[0], 0);
    EXPECT_EQ(signal_count, 0);
    EXPECT_EQ(turn_last, SCANNER_TURN_NONE);
    // The OR is 0 only if both flags are 0.
    EXPECT_EQ(SCANNER_keep_arcs | SCANNER_arcs_running, 0);
    EXPECT_EQ(scanner_arrow_mode, 0) << "the mode holds for the whole run";
    // The rest of the last mission's sequence, typed in the new one,
    // switches nothing.
    for (int k = 5; k < SCANNER_ARROW_KEYS_COUNT; k++)
        type_key(k);
    EXPECT_EQ(scanner_arrow_mode, 0) << "the keys typed in the last mission count in the new one";

    // The new mission's first blip starts its first ring 32 frames on.
    SCANNER_init_blippoint(0, 100000, 200000, 7);
    // A counter of 0 marks the frame in which a ring starts. The loop gives up after 40 frames,
    // leaving first_ring at 0, so a blip that never rings fails the check rather than hanging the
    // test.
    int first_ring = 0;
    for (int f = 1; f <= 40 && first_ring == 0; f++) {
        SCANNER_process_bbpoints();
        if (ingame.Scanner.BigBlip[0].Counter == 0)
            first_ring = f;
    }
    EXPECT_EQ(first_ring, 32);
    // The whole sequence typed switches the mode.
    for (int k = 0; k < SCANNER_ARROW_KEYS_COUNT; k++)
        type_key(k);
    EXPECT_EQ(scanner_arrow_mode, 1);
    EXPECT_EQ(scanner_next_key_no, 0);
    std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
}

// --- The map drawing.

TEST_F(Scanner, RowsMapTexelsByAngleAndZoom)
{
    // The value tells where a texel came from: one column on adds 1, one row on adds 16. It wraps
    // at 256, so it identifies a place only within a small neighbourhood.
    for (int i = 0; i < SCANNER_DATA_SIZE; i++)
        SCANNER_data[i] = (u8)((i / 256) * 16 + (i % 256));
    set_box(100, 100, 40, 30);
    ingame.Scanner.MX = 100;
    ingame.Scanner.MZ = 50;
    // The box has 41 x 31 pixels, so its centre is pixel (120, 115), which must show texel row 50,
    // column 100.
    const s32 hw = 20, hh = 15;
    SCANNER_draw_solid_map();
    // At zoom 256 a pixel is one texel. The screen's top is high Z, so the row falls as j grows: j
    // = 0 shows row 65 and j = 30 row 35.
    for (int j = 0; j <= 30; j++)
        for (int i = 0; i <= 40; i++)
            ASSERT_EQ(at(100 + i, 100 + j), (u8)((50 + hh - j) * 16 + (100 - hw + i))) << i << "," << j;
    // Zoom 128: each texel covers 2 x 2 pixels round the centre.
    ingame.Scanner.Zoom = 128;
    SCANNER_draw_solid_map();
    for (int j = -6; j <= 6; j++)
        for (int i = -6; i <= 6; i++) {
            // Positions carry 16 fraction bits and a pixel steps half a texel, 32768. From row
            // 50.0 at j = 0, j = -1 gives 50.5, still row 50, while j = 1 gives 49.5, row 49, so
            // pixel rows 114 and 115 share a texel.
            const s64 r = ((s64)50 << 16) + (s64)32768 * hh - (s64)32768 * (hh + j);
            const s64 k = ((s64)100 << 16) - (s64)32768 * hw + (s64)32768 * (hw + i);
            ASSERT_EQ(at(120 + i, 115 + j), (u8)((r >> 16) * 16 + (k >> 16))) << i << "," << j;
        }
    EXPECT_EQ(at(120, 115), at(121, 115));
    EXPECT_EQ(at(120, 114), at(120, 115));
    // At a quarter turn the screen's right is +Z.
    ingame.Scanner.Zoom = 256;
    // A full turn is 2048, so 512 is a quarter. One pixel right now moves to row 51, and one pixel
    // down moves to column 101, which is +X.
    ingame.Scanner.Angle = 512;
    SCANNER_draw_solid_map();
    EXPECT_EQ(at(121, 115), (u8)(51 * 16 + 100));
    EXPECT_EQ(at(120, 116), (u8)(50 * 16 + 101));
}

TEST_F(Scanner, OutsideTheMapIsBlankOrDimmed)
{
    std::memset(SCANNER_data, 99, sizeof(SCANNER_data));
    set_box(50, 50, 60, 40);
    // Written straight into the state, past the limits that shifting the centre applies. The box
    // shows columns -530 to -470, so no pixel of it falls on the map.
    ingame.Scanner.MX = -500;
    ingame.Scanner.MZ = 100;
    SCANNER_draw_solid_map();
    for (int j = 0; j <= 40; j++)
        for (int i = 0; i <= 60; i++)
            ASSERT_EQ(at(50 + i, 50 + j), 0);
    canvas.clear(45);  // brightness 16: dimmed to 16 / 2 + 64, limited to 63
    ingame.Scanner.Brightness = 64;
    SCANNER_draw_new_transparent_map();
    EXPECT_EQ(at(70, 60), fade_of(63, 73));
    // A row leaving the map halfway: texels, then the blank.
    ingame.Scanner.MX = 256;
    // With the centre at column 256 the left edge shows column 226. Pixel 79 shows column 255, the
    // last on the map, and the blank begins at pixel 80.
    SCANNER_draw_solid_map();
    EXPECT_EQ(at(50, 70), 99);
    EXPECT_EQ(at(110, 70), 0);
    // The box has 61 x 41 pixels, and each must be either a map texel or blank, with no background
    // left showing through.
    EXPECT_EQ(count(99) + count(0) >= 61 * 41, true);
}

TEST_F(Scanner, CentreAndScreenPointsInvertEachOther)
{
    set_box(200, 100, 121, 81, 24);
    ingame.Scanner.MX = 90;
    ingame.Scanner.MZ = 140;
    // The same centre is tried at straight and odd angles and at three zooms, since the rounding
    // differs for each pair.
    for (s32 angle : {0, 300, 512, 1500}) {
        for (s32 zoom : {128, 256, 556}) {
            ingame.Scanner.Angle = angle;
            ingame.Scanner.Zoom = zoom;
            s32 s, c;
            SCANNER_update_shifts(&s, &c);
            const s32 hw = 60, hh = 40;
            // The map place of the box's top-left pixel, with 16 fraction bits: from the centre,
            // hw pixels left and hh pixels up, along the turned axes.
            const s64 r0 = ((s64)140 << 16) + (s64)c * hh - (s64)s * hw, k0 = ((s64)90 << 16) - (s64)c * hw - (s64)s * hh;
            s32 px, py;
            // The centre texel at fine units: texel << 15.
            map_coords_to_scanner(&px, &py, c, s, 2 * (90 << 15) - (s32)k0, 2 * (140 << 15) - (s32)r0);
            // One pixel of slack allows for the fixed-point rounding. The way back from screen to
            // map must be exact, because it lands on whole texels.
            EXPECT_NEAR(px, hw, 1) << angle << " " << zoom;
            EXPECT_NEAR(py, hh, 1) << angle << " " << zoom;
            s32 x, z;
            EXPECT_TRUE(SCANNER_find_position(200 + hw, 100 + hh, &x, &z));
            EXPECT_EQ(x, 90 * 128);
            EXPECT_EQ(z, 140 * 128);
        }
    }
    // The loops leave angle 1500 and zoom 556 in force, so this point is looked up on a turned
    // map.
    ingame.Scanner.MX = 0;
    s32 x, z;
    EXPECT_FALSE(SCANNER_find_position(200, 100 + 40, &x, &z)) << "left of the map";
    // The right edge, x = 321, counts as inside. Row 30 lies below the 24 cut rows and has full
    // width; row 0 loses 24 pixels, so it ends at 297, which the last check hits exactly.
    lqDisplay.MouseX = 200 + 121, lqDisplay.MouseY = 100 + 30;
    EXPECT_TRUE(mouse_move_over_scanner());
    lqDisplay.MouseY = 100;
    EXPECT_FALSE(mouse_move_over_scanner()) << "in the cut corner";
    lqDisplay.MouseX = 200 + 121 - 24;
    EXPECT_TRUE(mouse_move_over_scanner());
}

TEST_F(Scanner, ABoxReachingOffTheScreenWritesOnlyOnIt)
{
    std::memset(SCANNER_data, 99, sizeof(SCANNER_data));
    ingame.Scanner.MX = ingame.Scanner.MZ = 128;
    // The boxes hang over the left and bottom, the right and top, the left, right and top
    // together, and the bottom right corner. The third is wider than the whole screen.
    const struct {
        s32 x, y, w, h;
    } boxes[] = {{-120, 400, 300, 200}, {560, -60, 300, 200}, {-700, -100, 2000, 499}, {600, 470, 90, 60}};
    for (const auto &b : boxes) {
        canvas.clear(BACKGROUND);
        set_box(b.x, b.y, b.w, b.h, SCANNER_CUT);
        // Blinking marks go by the turn number in steps of four, so four turns in a row go through
        // each of their phases.
        for (int turn = 0; turn < 4; turn++) {
            gameturn = (u32)turn;
            SCANNER_draw_new_transparent();
            SCANNER_fe_draw_solid();
        }
        EXPECT_TRUE(canvas.guards_intact()) << b.x << "," << b.y;
        // The solid map puts the texel value 99 on the screen unchanged, so finding it proves that
        // the visible part was drawn and that the box was not simply skipped.
        EXPECT_GT(count(99), 0) << b.x << "," << b.y << " " << count(BACKGROUND);
    }
}

// --- Signals.

TEST_F(Scanner, SeventeenObjectivesAndTheLastSlotRingsOnce)
{
    std::vector<Objective> objs(17);
    for (size_t i = 0; i < objs.size(); i++) {
        objs[i].Type = GAME_OBJ_P_DEAD;
        // Each person stands 100 map units further along X than the one before, so a blip's X
        // tells which objective filled the slot.
        objs[i].Thing = make_thing(TT_PERSON, 3, 1000 + 100 * (s32)i, 2000);
    }
    // A call with no objective and a 1 empties the list; the calls with 0 append to it.
    add_signal_to_scanner(nullptr, 1);
    for (const Objective &o : objs)
        add_signal_to_scanner(&o, 0);
    EXPECT_EQ(signal_count, 16);
    EXPECT_NE(log_text().find("KRVN: add_signal_to_scanner: Scaner blips limit reached, blip discarded."),
        std::string::npos);
    ScannerBlip &last = ingame.Scanner.BigBlip[15];
    // Blip positions are map units with 8 fraction bits. 2500 is the sixteenth objective's place;
    // the seventeenth stands at 2600 and must not have replaced it.
    EXPECT_EQ(last.X, (1000 + 1500) << 8);
    EXPECT_EQ(last.Period, 32);
    // Counting from 0 makes the timing exact: 31 frames leave the period alone, and the 32nd ends
    // the ring and sets the period to 0, so no further ring follows.
    last.Counter = 0;
    for (int f = 0; f < 31; f++)
        SCANNER_process_bbpoints();
    EXPECT_EQ(last.Period, 32);
    SCANNER_process_bbpoints();
    EXPECT_EQ(last.Period, 0) << "slot 15 rings once";
    // A hidden objective adds nothing.
    Objective hidden = objs[0];
    hidden.Flags = GObjF_HIDDEN;
    add_signal_to_scanner(nullptr, 1);
    add_signal_to_scanner(&hidden, 0);
    EXPECT_EQ(signal_count, 0);
}

TEST_F(Scanner, GroupSignalsUseTheirSlots)
{
    const s16 car = make_thing(TT_VEHICLE, 40, 5000, 5000);
    Objective empty{};
    empty.Type = GAME_OBJ_ALL_G_DEAD;
    empty.Thing = 9;  // a group without members
    Objective to_car{};
    // This kind of objective names two things: Thing is the vehicle and Arg2 the group. The
    // vehicle gets a blip even while the group has no members.
    to_car.Type = GAME_OBJ_ALL_G_USE_V;
    to_car.Thing = car;
    to_car.Arg2 = 9;
    add_signal_to_scanner(nullptr, 1);
    add_signal_to_scanner(&empty, 0);
    EXPECT_EQ(signal_count, 0) << "no member: no blip";
    add_signal_to_scanner(&to_car, 0);
    EXPECT_EQ(signal_count, 1) << "group to vehicle without a member";
    EXPECT_EQ(ingame.Scanner.BigBlip[0].X, 5000 << 8);
    const s16 member = make_thing(TT_PERSON, 3, 6000, 5000);
    things[member].U.UPerson.Group = things[member].U.UPerson.EffectiveGroup = 9;
    // Run after the member is made and its group set, and before the signals are added again, so
    // that the search for group 9 meets an up-to-date world.
    build_same_type_headers();
    ingame.Flags |= GamF_PanelsShown;
    add_signal_to_scanner(nullptr, 1);
    add_signal_to_scanner(&to_car, 0);
    EXPECT_EQ(signal_count, 2) << "group to vehicle with a member";
    EXPECT_EQ(ingame.Scanner.SignalGroupCount, 1);
    EXPECT_EQ(ingame.Scanner.SignalGroup[0], 9);
    EXPECT_EQ(SCANNER_keep_arcs, 1);
    add_signal_to_scanner(&empty, 0);
    EXPECT_EQ(signal_count, 3);
    EXPECT_EQ(ingame.Scanner.BigBlip[2].X, 6000 << 8) << "the member";
    // Both entries come from group 9: a group signalled by two objectives in one turn is listed
    // twice, not merged.
    EXPECT_EQ(ingame.Scanner.SignalGroupCount, 2);
    // A new turn empties the group list.
    gameturn++;
    add_signal_to_scanner(nullptr, 1);
    EXPECT_EQ(ingame.Scanner.SignalGroupCount, 0);
}

TEST_F(Scanner, NetscanPointsFillConsecutiveSlotsAndStopAtTheLast)
{
    NetscanObjective ns{};
    // The five pairs are (10, 20), (0, 0), (30, 35), (40, 0) and (0, 45). Only a pair that is zero
    // in both halves is unused, so four blips follow and the unused pair leaves no gap in the
    // slots.
    const u8 xs[5] = {10, 0, 30, 40, 0}, zs[5] = {20, 0, 35, 0, 45};
    std::memcpy(ns.X, xs, 5);
    std::memcpy(ns.Z, zs, 5);
    add_netscan_signal_to_scanner(&ns, 1);
    EXPECT_EQ(signal_count, 4);
    // A netscan coordinate counts texels of 128 map units, and blips have 8 fraction bits, so the
    // shift is 7 + 8 = 15.
    EXPECT_EQ(ingame.Scanner.BigBlip[0].X, 10 << 15);
    EXPECT_EQ(ingame.Scanner.BigBlip[1].X, 30 << 15);
    EXPECT_EQ(ingame.Scanner.BigBlip[3].Z, 45 << 15);
    EXPECT_EQ(ingame.Scanner.BigBlip[3].Colour, SCANNER_NETSCAN_COLOUR);
    EXPECT_EQ(ingame.Scanner.BigBlip[3].Counter, 32) << "a ring at the next frame";
    // Fourteen slots taken: two more points fit, the rest is dropped.
    const ScannerArc arcs[4] = {ingame.Scanner.Arc[0], ingame.Scanner.Arc[1], ingame.Scanner.Arc[2],
        ingame.Scanner.Arc[3]};
    // Setting the count by hand leaves room for two of the four points. The arcs saved above are
    // compared afterwards to show that the points without a slot were not written over them.
    signal_count = 14;
    add_netscan_signal_to_scanner(&ns, 0);
    EXPECT_EQ(signal_count, 16);
    EXPECT_EQ(std::memcmp(arcs, ingame.Scanner.Arc, sizeof(arcs)), 0);
    add_netscan_signal_to_scanner(&ns, 0);
    EXPECT_NE(log_text().find("KRVN: add_netscan_signal_to_scanner: Scaner blips limit reached"), std::string::npos);
}

TEST_F(Scanner, SettersIgnoreSlotsOutsideTheirTables)
{
    // The tables have 16 blips and 4 arcs, so 16, 4 and -1 are the nearest bad slots. Comparing
    // the whole state also catches a write that landed in some other field.
    const ScannerState before = ingame.Scanner;
    SCANNER_init_blippoint(16, 1, 2, 3);
    SCANNER_init_blippoint(-1, 1, 2, 3);
    fill_blippoint_scanner(1, 2, 3, 16);
    SCANNER_update_arcpoint(4, 1, 2, 3, 4);
    SCANNER_update_arcpoint(-1, 1, 2, 3, 4);
    SCANNER_arcpoint_restart(4);
    EXPECT_EQ(std::memcmp(&before, &ingame.Scanner, sizeof(before)), 0);
}

TEST_F(Scanner, RingsRestartEveryPeriodAndArcsByDistance)
{
    SCANNER_init_blippoint(3, 100000, 200000, 7);
    // One short of the period, so the very next frame starts a ring.
    ingame.Scanner.BigBlip[3].Counter = 31;
    SCANNER_process_bbpoints();  // frame t: a ring starts
    EXPECT_EQ(ingame.Scanner.BigBlip[3].Counter, 0);
    for (int f = 1; f < 32; f++) {
        SCANNER_process_bbpoints();
        ASSERT_NE(ingame.Scanner.BigBlip[3].Counter, 0) << f;
    }
    // 32 frames later, just before the reset, each point is 128 cells out.
    for (int j = 0; j < SCANNER_RING_POINTS; j++) {
        const s64 dz = SCANNER_bbpoint[3][j].Z - 200000, dx = SCANNER_bbpoint[3][j].X - 100000;
        // A cell is 256 map units and positions have 8 fraction bits, so dividing by 65536 turns
        // the distance into cells.
        const double d = std::sqrt((double)(dz * dz + dx * dx)) / 65536;
        EXPECT_NEAR(d, 128.0, 0.5) << j;
    }
    SCANNER_process_bbpoints();
    EXPECT_EQ(ingame.Scanner.BigBlip[3].Counter, 0) << "t + 32";

    // 196608 is 3 * 65536, an arc 3 cells long. So short an arc gets the smallest period, 1, and
    // starts again on each frame, which the next frame confirms.
    const s32 slot = SCANNER_init_arcpoint(0, 0, 196608, 0);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(ingame.Scanner.Arc[0].Period, 1);
    EXPECT_EQ(ingame.Scanner.Arc[0].Countdown, 1);
    SCANNER_process_arcpoints();
    EXPECT_EQ(SCANNER_arcs_running, 1);
    EXPECT_EQ(SCANNER_arcpoint[0][2].Z, 0) << "restarted from its start";
    EXPECT_EQ(ingame.Scanner.Arc[0].Countdown, 1);
    // Three more arcs fill the table of four; the fifth gets no slot and is told so by -1.
    for (int k = 1; k < 4; k++)
        EXPECT_EQ(SCANNER_init_arcpoint(0, 0, 0, 1 << 20), k);
    EXPECT_EQ(SCANNER_init_arcpoint(0, 0, 0, 1 << 20), -1) << "a fifth arc";
}

TEST_F(Scanner, ArrowModeKeys)
{
    // Index 11 is the last key: taking it sets the index back to 0 and flips the mode, so the
    // sequence has twelve keys.
    scanner_next_key_no = 11;
    scanner_arrow_mode = 1;
    lqKeyOn[KC_A] = 1;
    SCANNER_process_special_input();
    EXPECT_EQ(scanner_next_key_no, 11) << "another key neither advances nor resets";
    lqKeyOn[KC_A] = 0;
    lqKeyOn[scanner_arrow_mode_code_keys[11]] = 1;
    SCANNER_process_special_input();
    EXPECT_EQ(scanner_next_key_no, 0);
    EXPECT_EQ(scanner_arrow_mode, 0);
    EXPECT_EQ(lqKeyOn[scanner_arrow_mode_code_keys[11]], 1) << "the key is left for the game";
    lqKeyOn[scanner_arrow_mode_code_keys[11]] = 0;
    // An end marker follows the last key, so the table is one entry longer than its count.
    EXPECT_EQ(scanner_arrow_mode_code_keys[SCANNER_ARROW_KEYS_COUNT], SCANNER_ARROW_KEYS_END);
}

TEST_F(Scanner, ScoreLineOfEightLongNamesStaysInItsBuffer)
{
    net_player_names_clear();
    for (u8 p = 0; p < 8; p++) {
        net_player_name_set(p, "ABCDEFGHIJKLMNOP");
        net_player_colours[p] = (u8)(100 + p);
        net_player_teams[p] = (u8)(p & 1);
        // A five-digit kill count for each player makes the line long in its numbers as well as in
        // its names.
        mission_status[p].AgentsKilled[(p + 1) & 7] = 30000;
    }
    ingame.PlayersMask = 0xFF;
    SCANNER_unkn_func_205();
    // strnlen stops at the buffer's size, so a line without its terminator gives a length equal to
    // the size and fails the check instead of reading on.
    const size_t n = strnlen(panel_objective_text, PANEL_OBJECTIVE_TEXT_LEN);
    EXPECT_LT(n, (size_t)PANEL_OBJECTIVE_TEXT_LEN);
    const std::string line(panel_objective_text, n);
    // A name is preceded by byte 1 and its colour's byte. Only the first 15 of the 16 letters are
    // looked for, so the test does not depend on the last one.
    for (u8 p = 0; p < 8; p++)
        EXPECT_NE(line.find(std::string("\x01") + (char)(100 + p) + "ABCDEFGHIJKLMNO"), std::string::npos)
            << (int)p << " " << line;
    net_player_names_clear();
    ingame.PlayersMask = 0;
}

// --- Marks and things.

TEST_F(Scanner, MarkSizesFollowTheZoom)
{
    ingame.Scanner.Zoom = 128;
    EXPECT_EQ(SCANNER_scale_size(7), 10);
    lqDisplay.GraphicsScreenHeight = 600;
    // 322 * 7 / 192 is 11 in whole numbers, so the same mark is larger on a higher screen. At 480
    // rows it is 10.
    EXPECT_EQ(SCANNER_scale_size(7), 322 * 7 / 192);
    lqDisplay.GraphicsScreenHeight = 480;
    ingame.Scanner.Zoom = 450;
    EXPECT_EQ(SCANNER_scale_size(7), 1);
    // With scaling off the size comes back unchanged whatever the zoom. The switch is not reset by
    // the fixture, so it has to be put back here.
    SCANNER_scale_dots = 0;
    EXPECT_EQ(SCANNER_scale_size(7), 7);
    SCANNER_scale_dots = 1;

    set_box(100, 100, 100, 100);
    // At this zoom 7 scales down to 1, too small to see, so the mark falls back to the ring of
    // size 5, which has 12 pixels.
    ingame.Scanner.Zoom = 450;
    SCANNER_draw_mark_point7(150, 150, 7);
    EXPECT_EQ(count(7), 12) << "point7 at least ring 5";
    for (u32 t = 0; t < 4; t++) {
        canvas.clear(BACKGROUND);
        gameturn = t;
        SCANNER_draw_mark_point5_blink4(150, 150, 7);
        EXPECT_EQ(count(7) == 0, t == 0) << "turn " << t;
    }
    canvas.clear(BACKGROUND);
    SCANNER_draw_circle_line(150, 150, 11, 7, false);
    EXPECT_EQ(at(150, 155), 7) << "size 11 reaches 5 rows down";
    EXPECT_EQ(count(7), 28);
    canvas.clear(BACKGROUND);
    SCANNER_draw_circle_line(150, 150, 7, 7, true);
    EXPECT_EQ(count(7), 16 + 12 + 8 + 1) << "ring 7, ring 5, the 8 neighbours (holding the 4), the centre";
    // A mark on the box's last row: nothing on it or below it.
    canvas.clear(BACKGROUND);
    SCANNER_draw_circle_line(150, 200, 15, 7, true);
    for (int y = 200; y < 210; y++)
        for (int x = 140; x < 160; x++)
            ASSERT_NE(at(x, y), 7) << x << "," << y;
    EXPECT_GT(count(7), 0);
}

// Arcs: ring entry (head - i) mod n at fade level 32 down to 16; the head
// index of a negative start wraps modulo 65536 before the ring's modulo.
TEST_F(Scanner, ArcsRunBackFromTheirHeadAndFade)
{
    set_box(100, 100, 100, 100);
    // A full turn is 2048 and ring 5 has 12 entries, so start 512 is entry 512 * 12 / 2048 = 3.
    // Start -512 gives -3, which wraps to 65533, and 65533 mod 12 is 1; without the wrap it would
    // be entry 9.
    struct Case {
        s32 size, start, length, pixels, head_dx, head_dy, tail_dx, tail_dy;
    } cases[] = {
        {4, 0, 2048, 0, 0, 0, 0, 0},          // too small for a ring
        {5, 0, 1024, 6, 0, -2, -1, 2},        // ring 5: entries 0, 11 .. 7
        {6, 512, 512, 3, 2, 0, 1, -2},        // head entry 3, tail entry 1
        {5, -512, 512, 3, 1, -2, -1, -2},     // h = 65533: entry 1, tail 11
        {16, 0, 2048, 56, 0, -7, 1, -7},      // ring 15 whole: tail is entry 1
    };
    for (const Case &c : cases) {
        canvas.clear(BACKGROUND);
        SCANNER_draw_circle_arc_line(150, 150, c.size, c.start, c.length, 7);
        int drawn = 0;
        // The window reaches 10 pixels each way and holds the largest ring here, 7 pixels out. Any
        // change from the background counts, because the arc's pixels differ in shade.
        for (int y = 140; y <= 160; y++)
            for (int x = 140; x <= 160; x++)
                drawn += at(x, y) != BACKGROUND;
        EXPECT_EQ(drawn, c.pixels) << "size " << c.size << " start " << c.start;
        if (c.pixels == 0)
            continue;
        EXPECT_EQ(at(150 + c.head_dx, 150 + c.head_dy), fade_of(32, 7)) << "head, size " << c.size;
        EXPECT_EQ(at(150 + c.tail_dx, 150 + c.tail_dy), fade_of(16, 7)) << "tail, size " << c.size;
    }
}

TEST_F(Scanner, ThingsTakeTurnsAndTheirColours)
{
    set_box(0, 0, 400, 300);
    ingame.Scanner.MX = ingame.Scanner.MZ = 128;
    ingame.Scanner.Zoom = 256;
    for (auto &p : players)
        p = Player{};
    // Every thing one texel (128 map units) apart along X at the centre row.
    auto put = [&](u8 type, u8 sub, s32 dx) { return make_thing(type, sub, 16384 + 128 * dx, 16384); };
    const s16 bystander = put(TT_PERSON, 3, -40);
    const s16 odd = put(TT_PERSON, 16, -30);
    const s16 car = put(TT_VEHICLE, 40, 20);
    const s16 rider = put(TT_PERSON, 4, 30);
    things[rider].Flag |= TngF_InVehicle | 0x4000;
    // The link is made from both sides: the rider names the car, and the car's passenger list
    // starts with the rider.
    things[rider].U.UPerson.Vehicle = car;
    things[car].U.UVehicle.PassengerHead = rider;
    const s16 item = make_sthing(TT_DROPPED_ITEM, 1, 16384 + 128 * 50, 16384);
    sthings[item].U.UEffect.WeaponType = 3;
    // Turns 16 and 24 differ only in the bit worth 8, which decides whether an occupied car shows
    // its own colour or its rider's.
    for (u32 turn : {16u, 24u}) {
        canvas.clear(BACKGROUND);
        gameturn = turn;
        s32 s, c;
        SCANNER_update_shifts(&s, &c);
        // The map place of the screen's top-left pixel. The angle is 0 here, so the sine terms
        // drop out and only c is needed.
        const s32 k0 = (128 << 16) - c * 200, r0 = (128 << 16) + c * 150;
        SCANNER_draw_things_dots(k0, r0, c, s, 200, 150, 145);
        const TqBool passengers = (turn & 8) == 0;
        EXPECT_EQ(at(200 - 40, 150), SCANNER_people_colours[3]) << turn;
        EXPECT_EQ(at(200 - 30, 150), BACKGROUND) << "a SubType beyond the table";
        EXPECT_EQ(at(200 + 20, 150) == 1, !passengers) << "the occupied car, turn " << turn;
        EXPECT_EQ(at(200 + 20, 150) == SCANNER_people_colours[4], passengers) << "its rider, at the car";
        EXPECT_EQ(at(200 + 30, 150), BACKGROUND) << "the rider is not at its own place";
        EXPECT_EQ(at(200 + 50, 150), colour_lookup[8]) << "a dropped item";
        EXPECT_EQ(at(200 + 51, 150), BACKGROUND);
    }
    (void)bystander, (void)odd;
}

TEST_F(Scanner, ArrowShowsTheAngleOrTheNearestSignalledMember)
{
    set_box(0, 0, 200, 200);
    ingame.Scanner.MX = ingame.Scanner.MZ = 128;
    s32 s, c;
    SCANNER_update_shifts(&s, &c);
    const s32 k0 = (128 << 16) - c * 100, r0 = (128 << 16) + c * 100;
    const u8 arrow = colour_lookup[1];
    // Clears the canvas before each drawing, so the count is the arrow of that call alone.
    auto draw = [&]() {
        canvas.clear(BACKGROUND);
        SCANNER_draw_things_dots(k0, r0, c, s, 100, 100, 95);
        return count(arrow);
    };
    scanner_arrow_mode = 1;
    EXPECT_GT(draw(), 0) << "mode 1: always";
    // The centre is pixel 100 and the circle's radius 95, so an arrow pointing up has its tip at
    // row 5 and one pointing right at column 195.
    EXPECT_EQ(at(100, 5), arrow) << "pointing up along angle 0";
    scanner_arrow_mode = 0;
    EXPECT_EQ(draw(), 0) << "mode 0 without a signalled group";
    const s16 near = make_thing(TT_PERSON, 0, 16384 + 128 * 10, 16384);
    things[near].U.UPerson.EffectiveGroup = 4;
    ingame.Scanner.SignalGroup[0] = 4;
    ingame.Scanner.SignalGroupCount = 1;
    EXPECT_EQ(draw(), 0) << "a member inside the circle";
    // A texel is one pixel at this zoom: 10 texels from the centre is inside the circle of 95, and
    // 120 is outside.
    things[near].X = (16384 + 128 * 120) << 8;
    EXPECT_GT(draw(), 0) << "a member outside it";
    EXPECT_EQ(at(195, 100), arrow) << "pointing right";
}

TEST_F(Scanner, ObjectivePointsOfIndicesOutsideThePoolsDrawNothing)
{
    // The first index past the things, a negative one past the sthings, and one far beyond both.
    for (s16 bad : {(s16)THINGS_LIMIT, (s16)-(STHINGS_LIMIT + 1), (s16)32000})
        draw_objective_point(10, 10, bad, 0, 7);
    EXPECT_EQ(count(7), 0);
    EXPECT_TRUE(canvas.guards_intact());
}

// The objectives overlay's line to a building on raised ground ends where the
// line to a person standing at the building's place ends: at the building's
// map height, which it keeps in its eightfold Y.
TEST_F(Scanner, ObjectivePointReachesABuildingAtItsMapHeight)
{
    plain_view_camera(4000, 64, 4000, -172);
    const s16 person = make_thing(TT_PERSON, 1, 4000 + 50, 4000 + 300);
    const s16 building = make_thing(TT_BUILDING, 1, 4000 + 50, 4000 + 300);
    // Person and building store their height in different units, so the same map height of 64 goes
    // through two conversions.
    set_thing_fine_y(&things[person], alt_to_fine(AltHeight(64)));
    set_building_fine8_y(&things[building], eighths_to_fine8(alt_to_eighths(AltHeight(64))));
    auto pixels_of = [&](s16 thing) {
        canvas.clear(BACKGROUND);
        draw_objective_point(320, 470, thing, 0, 7);
        // Pixels are gathered in screen order, so equal lists mean the same line, pixel for pixel.
        std::vector<std::pair<s32, s32>> drawn;
        for (s32 y = 0; y < 480; y++)
            for (s32 x = 0; x < 640; x++)
                if (at(x, y) == 7)
                    drawn.push_back({x, y});
        return drawn;
    };
    const auto to_person = pixels_of(person);
    // Two empty lists would also be equal, so the person's line has to be seen first.
    ASSERT_GT(to_person.size(), 10u);
    EXPECT_EQ(pixels_of(building), to_person);
    // The camera position is global; it goes back to zero for the tests that follow.
    engn_xc = engn_yc = engn_zc = 0;
}

// A ground mark at the ground's height under a camera at that same height
// stands where it stands on flat ground: raising both moves nothing.
TEST_F(Scanner, GroundMarksStandOnRaisedGroundAsOnFlatGround)
{
    plain_view_camera(4000, 0, 4000);
    // The rows the mark's pixels take, lowest and highest.
    auto rows_of_mark = [&](s32 height) {
        engn_yc = height;
        canvas.clear(BACKGROUND);
        draw_map_flat_rect(engn_xc - 100, AltHeight(height), engn_zc + 200, 200, 100, 7);
        // Starting at 480 and -1 means that a mark that drew nothing returns a bottom of -1, which
        // the check on flat ground rejects.
        s32 top = 480, bottom = -1;
        for (s32 y = 0; y < 480; y++)
            for (s32 x = 0; x < 640; x++)
                if (at(x, y) == 7)
                    top = std::min(top, y), bottom = std::max(bottom, y);
        return std::pair<s32, s32>{top, bottom};
    };
    const auto flat = rows_of_mark(0);
    ASSERT_GE(flat.second, 0) << "the mark on flat ground is on the screen";
    for (s32 h : {16, 64, 128})
        EXPECT_EQ(rows_of_mark(h), flat) << "ground and camera at map height " << h;
    engn_xc = engn_yc = engn_zc = 0;
}

// --- The golden: the panel over a small synthetic city.

TEST_F(Scanner, GoldenPanelOverASyntheticMap)
{
    textwalk_data[1] = 0x55;
    textwalk_data[2] = 0xAA;
    for (int t = 1; t <= 2; t++) {
        textures[(size_t)t].U0 = textures[(size_t)t].U2 = (u8)(32 * t);
        textures[(size_t)t].U1 = textures[(size_t)t].U3 = (u8)(32 * t + 31);
    }
    for (int x = 0; x < 128; x++)
        map_element(x, 64)->Texture = map_element(64, x)->Texture = 1;
    for (int x = 70; x < 76; x++)
        for (int z = 50; z < 56; z++)
            map_element(x, z)->Texture = 2;
    // A ramp toward +X, 64 higher on each cell from 0 to 1472, which drops back to the level
    // ground at cell 64.
    for (int x = 40; x < 64; x++)
        for (int z = 40; z < 64; z++)
            map_element(x, z)->Alt = (s16)(64 * (x - 40));
    add_box_building(56 * 256, 66 * 256, 60 * 256, 70 * 256, 58, 68);
    add_box_building(66 * 256, 56 * 256, 69 * 256, 62 * 256, 67, 59);
    const s16 road = make_thing(TT_BUILDING, SubTT_BLD_BEZIER_ROAD, 60 * 256, 60 * 256);
    bld_set_lane(&things[road], 40, 40);
    SCANNER_fill_in();
    for (int i = 0; i < 12; i++)
        make_thing(TT_PERSON, (u8)(1 + i % 14), (62 + i) * 256, (63 + (i % 3)) * 256);
    SCANNER_init_blippoint(0, 68 << 16, 60 << 16, 205);
    // The first of the six frames below starts a ring and the other five widen it, so the golden
    // shows a ring under way.
    ingame.Scanner.BigBlip[0].Counter = 31;
    for (int f = 0; f < 6; f++)
        SCANNER_process_bbpoints();
    ingame.Flags |= GamF_PanelsShown;
    SCANNER_init_arcpoint(63 << 16, 63 << 16, 58 << 16, 70 << 16);
    SCANNER_keep_arcs = 1;
    set_box(20, 300, 200, 150, SCANNER_CUT);
    SCANNER_set_center_point(64 * 256, 62 * 256, 200);
    ingame.Scanner.Zoom = 128;
    // Blinking marks depend on the turn, so it is fixed for the picture to come out the same on
    // each run.
    gameturn = 3;
    canvas.clear(BACKGROUND);
    SCANNER_draw_new_transparent();
    EXPECT_TRUE(canvas.guards_intact());
    EXPECT_TRUE(golden_matches("scanner_panel", canvas.screen, 640, 480, 640, golden_palette().data()));
}

// --- The arrow-mode keys in the game's turn.

// The game's own turns on mission 1 with the HUD shown (once the opening
// look at the target has ended): each turn draws (where the scanner reads
// its keys) before the game keys are read. The first S steps option 17, and the whole arrow-mode sequence, typed a key
// every other turn, switches the arrow and nothing else.
int keys_turns, keys_start;
u16 option_before;
s32 arrow_before;

// Ends the child process at once. _exit runs no destructors or exit handlers and flushes nothing,
// hence the flush before it. The parent looks for exit code 0 together with the DONE line.
[[noreturn]] void keys_child_end(const char *failure)
{
    if (failure != nullptr)
        std::fprintf(stderr, "SCANNER KEYS CHILD FAILED: %s\n", failure);
    else
        std::fprintf(stderr, "SCANNER KEYS CHILD DONE\n");
    std::fflush(stderr);
    _exit(failure != nullptr ? 3 : 0);
}

// The two lists run in the same order, so a position in one is the letter in the other. SDL's
// keycode for a letter is its lower-case character.
SDL_Keycode sdl_letter(u16 kc)
{
    const char *const row = "abcdefghijklmnopqrstuvwxyz";
    const u16 codes[] = {KC_A, KC_B, KC_C, KC_D, KC_E, KC_F, KC_G, KC_H, KC_I, KC_J, KC_K, KC_L, KC_M, KC_N, KC_O,
        KC_P, KC_Q, KC_R, KC_S, KC_T, KC_U, KC_V, KC_W, KC_X, KC_Y, KC_Z};
    for (int i = 0; i < 26; i++)
        if (codes[i] == kc)
            return (SDL_Keycode)row[i];
    keys_child_end("a key of the sequence is no letter");
}

// Runs in place of the game's wait at the end of a turn, which makes it a script stepped once a
// turn. Turns outside play are not counted.
void keys_turn_hook(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    ++keys_turns;
    // A script that gets stuck, for instance because the HUD does not appear, ends here as a
    // failure instead of running on without end.
    if (keys_turns > 400)
        keys_child_end("the script did not end");
    // The mission's opening look at its target ends; the HUD shows.
    if (keys_start == 0) {
        if (keys_turns < 10 || !panel_any_visible())
            return;
        // Script time counts from this turn, so t is 0 now and the first key goes down at once.
        keys_start = keys_turns;
    }
    const int t = keys_turns - keys_start;
    if (t == 0) {
        // Both values are read before the key is pushed, as they are what the later checks compare
        // with.
        option_before = game_option_get(GOpt_Flag200000);
        arrow_before = scanner_arrow_mode;
        sdl_push::key(true, SDLK_s, KMOD_NONE);
    } else if (t == 1) {
        sdl_push::key(false, SDLK_s, KMOD_NONE);
    } else if (t == 3) {
        if (!panel_any_visible())
            keys_child_end("the HUD is not shown");
        if (game_option_get(GOpt_Flag200000) == option_before)
            keys_child_end("the first S of the mission did not step option 17");
        // The S has changed the option, so the new value becomes the one the typed sequence must
        // leave alone.
        option_before = game_option_get(GOpt_Flag200000);
    } else if (t >= 10 && t < 10 + 2 * SCANNER_ARROW_KEYS_COUNT) {
        // A key takes two turns, down on the even one and up on the odd one: t = 10 and 11 are key
        // 0, 12 and 13 key 1. The result is read at 12 + 2 * 12 = 36, three turns after the last
        // release at 33.
        const SDL_Keycode key = sdl_letter(scanner_arrow_mode_code_keys[(t - 10) / 2]);
        sdl_push::key((t - 10) % 2 == 0, key, KMOD_NONE);
    } else if (t == 12 + 2 * SCANNER_ARROW_KEYS_COUNT) {
        if (scanner_arrow_mode == arrow_before)
            keys_child_end("the typed sequence did not switch the arrow");
        if (game_option_get(GOpt_Flag200000) != option_before)
            keys_child_end("the sequence stepped option 17");
        keys_child_end(nullptr);
    }
}

[[noreturn]] void run_keys_child(const std::string &dir)
{
    enter_installation(dir);
    // The hook has to be in place before the game's main starts, since that call does not come
    // back until the game ends.
    game_sleep_until = keys_turn_hook;
    run_game_main({"korvath", "-W", "-q", "-m", "0,1"});
    keys_child_end("the game ended before the script");
}

TEST(ScannerKeys, TheFirstSOfAMissionAndTheArrowSequenceActInTheGamesTurn)
{
    // In this style the child starts the test program anew and runs this test from its top, so the
    // lines above EXPECT_EXIT are carried out there too. The removal at the end is left to the
    // parent, as the child exits inside the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dir = make_temp_dir("scanner_keys");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(run_keys_child(dir), ::testing::ExitedWithCode(0), "SCANNER KEYS CHILD DONE");
    std::filesystem::remove_all(dir);
}

} // namespace
