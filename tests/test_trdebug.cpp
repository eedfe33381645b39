// Debug output of the walk meshes: the text dumps, the mesh picture, and the
// `-d m` dump at the start of a sample mission.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine_records.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "fx_map.h"
#include "game.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "kv_log_env.h"
#include "kv_process.h"
#include "lqlog.h"
#include "lqpng.h"
#include "lqscreen.h"
#include "map.h"
#include "memory_table.h"
#include "mesh_fixture.h"
#include "renderer.h"
#include "thing_debug.h"
#include "trdebug.h"

namespace {

::testing::Environment *const trdebug_env = add_temp_dir_log_env("trdebug");

using MeshDump = MeshWorld;

s32 count_of(const std::string &text, const std::string &what)
{
    s32 n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The square 0..400 with triangle 0's left edge closed, a freed third
// triangle and a freed fifth point.
FxMesh small_mesh()
{
    FxMesh m = fx_mesh_square(0, 0, 400, 400);
    m.Tris[0].enter = 0x03;
    s32 p = fx_mesh_add_point(m, 100, 100);
    s32 t = fx_mesh_add_triangle(m, 0, 1, p);
    fx_mesh_free_triangle(m, t);
    m.Points[p] = TrPoint{-1, POINT_UNALLOCATED_MARK};
    m.FreePoints = p;
    return m;
}

TEST_F(MeshDump, MeshLinesSkipFreeRecords)
{
    install(small_mesh());
    size_t mark = log_mark();
    print_triangulation();
    std::string log = log_since(mark);
    EXPECT_EQ(count_of(log, "Sync: KRVN: print_triangulation_points: Pt("), 4) << log;
    EXPECT_NE(log.find("Sync: KRVN: print_triangulation_points: Pt(400,0)\n"), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "print_triangulation_trigs: Tri "), 2) << log;
    EXPECT_NE(log.find("Sync: KRVN: print_triangulation_trigs: Tri pt0(0,400) pt1(400,0) pt2(0,0) jump=-1, solid=0, "
                       "enter=0x3\n"),
        std::string::npos)
        << log;
    // Points come before triangles.
    EXPECT_LT(log.rfind("Pt("), log.find("Tri "));
}

// A face whose walk list lists two faces, a walkable face without a list and
// the unused face 0.
TEST(MeshDumpMap, WalkListsColumnsAndVectorsArePrintedOncePerEntry)
{
    std::vector<ObjectFace3> faces3(4);
    std::vector<ObjectFace4> faces4(2);
    std::vector<WalkHeader> headers(3);
    std::vector<s16> items(5);
    faces3[1].Flags = FACE_FLAG_WALKABLE;
    faces3[1].Dim = 1;
    faces3[2].Flags = FACE_FLAG_WALKABLE;   // Dim 0: no list
    faces4[1].Flags = FACE_FLAG_WALKABLE;
    faces4[1].Dim = 2;
    headers[1] = WalkHeader{2, 1};
    headers[2] = WalkHeader{1, 3};
    items[1] = 2;
    items[2] = -1;
    items[3] = 1;
    std::vector<MapElement> map(MAP_TILES_COUNT);
    std::vector<ColColumn> columns(2);
    std::vector<ColVectList> lists(3);
    std::vector<ColVect> vects(2);
    columns[1] = ColColumn{{0x1, 0x20, 0x300, 0x4000}};
    map[5 * MAP_TILE_WIDTH + 3].ColumnHead = 1;   // cell (3, 5)
    map[7 * MAP_TILE_WIDTH + 2].ColHead = 1;      // cell (2, 7): entries 1, 2
    lists[1] = ColVectList{1, 2, 9};
    lists[2] = ColVectList{1, 0, -4};
    vects[1] = ColVect{10, 20, 30, 40, 50, 60, -3};

    auto *s3 = game_object_faces3;
    auto *s4 = game_object_faces4;
    auto *sh = game_walk_headers;
    auto *si = game_walk_items;
    auto *sm = game_my_big_map;
    auto *sc = game_col_columns;
    auto *sl = game_col_vects_list;
    auto *sv = game_col_vects;
    const u32 n3 = next_object_face3, n4 = next_object_face4, l3 = game_object_faces3_limit,
              l4 = game_object_faces4_limit, nh = next_walk_header, ni = next_walk_item, nc = next_col_column,
              lc = game_col_columns_limit, ll = game_col_vects_list_limit, lv = game_col_vects_limit;
    game_object_faces3 = faces3.data();
    game_object_faces4 = faces4.data();
    next_object_face3 = 4;
    next_object_face4 = 2;
    game_object_faces3_limit = 4;
    game_object_faces4_limit = 2;
    game_walk_headers = headers.data();
    game_walk_items = items.data();
    next_walk_header = 3;
    next_walk_item = 4;
    game_my_big_map = map.data();
    game_col_columns = columns.data();
    next_col_column = 2;
    game_col_columns_limit = 2;
    game_col_vects_list = lists.data();
    game_col_vects = vects.data();
    game_col_vects_list_limit = 3;
    game_col_vects_limit = 2;

    // The log's header is written with its first line.
    LqSyncLog("test: start\n");
    size_t mark = log_mark();
    print_walk_items_for_face(0);
    print_walk_items_for_face(2);
    EXPECT_EQ(log_since(mark), "");
    print_walk_items();
    print_mapel_collision_columns();
    print_collision_vects();
    EXPECT_EQ(log_since(mark),
        "Sync: KRVN: print_walk_items_for_face: face 1 walkface 2\n"
        "Sync: KRVN: print_walk_items_for_face: face 1 walkface -1\n"
        "Sync: KRVN: print_walk_items_for_face: face -1 walkface 1\n"
        "Sync: KRVN: print_mapel_collision_columns: 03,05 qbits 0001 0020 0300 4000\n"
        "Sync: KRVN: print_collision_vects: 02,07 ColVectList Obj 9 Vect 1 Face -3 P1=10,20,30 P2=40,50,60\n"
        "Sync: KRVN: print_collision_vects: 02,07 ColVectList Obj -4 Vect 1 Face -3 P1=10,20,30 P2=40,50,60\n");

    game_object_faces3 = s3;
    game_object_faces4 = s4;
    game_walk_headers = sh;
    game_walk_items = si;
    game_my_big_map = sm;
    game_col_columns = sc;
    game_col_vects_list = sl;
    game_col_vects = sv;
    next_object_face3 = (decltype(next_object_face3))n3;
    next_object_face4 = (decltype(next_object_face4))n4;
    game_object_faces3_limit = l3;
    game_object_faces4_limit = l4;
    next_walk_header = (decltype(next_walk_header))nh;
    next_walk_item = (decltype(next_walk_item))ni;
    next_col_column = (decltype(next_col_column))nc;
    game_col_columns_limit = lc;
    game_col_vects_list_limit = ll;
    game_col_vects_limit = lv;
}

// The square drawn at one pixel per 16 units from (10, 10): corners at 10
// and 35. The left and top corners of each triangle move in by a pixel.
TEST_F(MeshDump, PictureColoursEdgesByTheirCrossingBit)
{
    install(small_mesh());
    std::vector<u8> buf(64 * 64, 0);
    draw_triangulation_debug_image(buf.data(), 10, 10, 64, 64, 4);
    auto at = [&](s32 x, s32 y) { return (s32)buf[y * 64 + x]; };
    // Triangle 0 (0,400), (400,0), (0,0): its left edge closed, moved to x 11.
    EXPECT_EQ(at(11, 20), TRDEBUG_COLOUR_CLOSED);
    EXPECT_EQ(at(10, 20), 0);
    // Its bottom edge (y 10 moved to 11) open.
    EXPECT_EQ(at(20, 11), TRDEBUG_COLOUR_OPEN);
    // Triangle 1's right and top edges stay at 35; its enter is 7.
    EXPECT_EQ(at(35, 20), TRDEBUG_COLOUR_OPEN);
    EXPECT_EQ(at(20, 35), TRDEBUG_COLOUR_OPEN);
    // Nothing beyond the square; the screen is back as it was.
    EXPECT_EQ(at(40, 40), 0);
    EXPECT_NE(lqDisplay.WScreen, buf.data());

    u8 palette[TRDEBUG_PALETTE_SIZE];
    draw_triangulation_palette(palette);
    EXPECT_EQ(std::vector<u8>(palette + 3 * 15, palette + 3 * 15 + 3), std::vector<u8>({60, 0, 0}));
    EXPECT_EQ(std::vector<u8>(palette + 3 * 192, palette + 3 * 192 + 3), std::vector<u8>({0, 63, 63}));
    EXPECT_EQ(std::vector<u8>(palette + 3 * 255, palette + 3 * 255 + 3), std::vector<u8>({60, 60, 60}));
    EXPECT_EQ(std::vector<u8>(palette + 3 * 113, palette + 3 * 113 + 3), std::vector<u8>({63, 4, 0}));
}

struct Box {
    s32 x, y, w, h;
    u8 colour;
    bool operator==(const Box &) const = default;
};
std::vector<Box> boxes;

s32 record_box(s32 x, s32 y, s32 w, s32 h, u8 colour)
{
    boxes.push_back(Box{x, y, w, h, colour});
    return 0;
}

// The old bars at both screen modes: each counted route search gets a bar in
// entry 2 (entry 3 when its byte is set), each navigation request one in
// entry 4, halved at mode 1; the navigation overlay then draws the searches
// through count_fnavs(1), whose bars scale with the screen (640 x 480 at scale
// 0 here). Every draw resets its count.
TEST(MeshDumpBars, OldBarsStandOneForEachCountedRequest)
{
    const ThingDebugDrawHooks saved_hooks = thing_debug_draw;
    const u32 saved_flags = ingame.Flags;
    const TqDisplay saved_display = lqDisplay;
    const u16 saved_scale = pop1_sprites_scale;
    thing_debug_draw.box = record_box;
    lqDisplay.GraphicsScreenWidth = 640;
    lqDisplay.GraphicsScreenHeight = 480;
    pop1_sprites_scale = 0;
    ingame.Flags |= GamF_NavDisplay;
    const u8 nav = colour_lookup[4], search = colour_lookup[2], marked = colour_lookup[3];
    const struct {
        u16 mode;
        bool through_navigation;
        std::vector<Box> drawn;
    } rows[] = {
        {1, false, {{291, 171, 23, 3, search}, {291, 165, 23, 3, marked}}},
        {2, false, {{582, 342, 46, 6, search}, {582, 330, 46, 6, marked}}},
        {0, false, {{582, 342, 46, 6, search}, {582, 330, 46, 6, marked}}},
        {1, true, {{290, 170, 25, 5, nav}, {626, 466, 11, 1, search}, {626, 463, 11, 1, marked}}},
        {2, true, {{580, 340, 50, 10, nav}, {626, 466, 11, 1, search}, {626, 463, 11, 1, marked}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << (row.through_navigation ? ", navigation" : ""));
        lqDisplay.ScreenMode = row.mode;
        boxes.clear();
        ASM_count_fnavs(0);
        ASM_count_fnavs(0);
        EXPECT_EQ(word_1DC898, 2);
        EXPECT_EQ(byte_1DC89C[1], 0) << "the byte of a count is its argument";
        byte_1DC89C[1] = 1;
        if (row.through_navigation) {
            ASM_navi_onscreen_debug(0);
            EXPECT_EQ(word_1DC8CE, 1);
            ASM_navi_onscreen_debug(1);
        } else {
            ASM_count_fnavs(1);
        }
        EXPECT_EQ(boxes, row.drawn);
        EXPECT_EQ(word_1DC898, 0);
        EXPECT_EQ(word_1DC8CE, 0);
    }
    // Without the navigation display nothing is drawn, and the counts go.
    ingame.Flags &= ~GamF_NavDisplay;
    boxes.clear();
    ASM_count_fnavs(0);
    ASM_navi_onscreen_debug(0);
    ASM_navi_onscreen_debug(1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(word_1DC898, 0);
    EXPECT_EQ(word_1DC8CE, 0);
    thing_debug_draw = saved_hooks;
    ingame.Flags = saved_flags;
    lqDisplay = saved_display;
    pop1_sprites_scale = saved_scale;
}

u8 *failing_alloc(u32 size)
{
    return size > 1000 ? nullptr : new u8[size];
}

void plain_free(u8 *p)
{
    delete[] p;
}

// The picture is written plain (rows once, not interlaced: the interlace
// byte of the header is 0) and reads back as drawn.
TEST_F(MeshDump, PictureIsWrittenPlainAndReadsBackAsDrawn)
{
    install(small_mesh());
    std::string name = std::filesystem::current_path().string() + "/plain_mesh.png";
    ASSERT_EQ(save_triangulation_png(name.c_str()), 1);
    std::ifstream in(name, std::ios::binary);
    std::vector<char> head(29);
    ASSERT_TRUE(in.read(head.data(), (std::streamsize)head.size()));
    EXPECT_EQ(std::string(head.data() + 12, 4), "IHDR");
    EXPECT_EQ(head[28], 0);

    const size_t size = (size_t)TRDEBUG_PICTURE_SIZE * TRDEBUG_PICTURE_SIZE;
    std::vector<u8> drawn(size, 0), back(size, 0xEE);
    draw_triangulation_debug_image(drawn.data(), TRDEBUG_PICTURE_ORIGIN, TRDEBUG_PICTURE_ORIGIN, TRDEBUG_PICTURE_SIZE,
        TRDEBUG_PICTURE_SIZE, TRDEBUG_PICTURE_SHIFT);
    u8 palette[TRDEBUG_PALETTE_SIZE];
    s32 w = 0, h = 0;
    ASSERT_EQ(LqPngLoad(name.c_str(), back.data(), (u32)back.size(), &w, &h, palette), 1);
    EXPECT_EQ(w, TRDEBUG_PICTURE_SIZE);
    EXPECT_TRUE(back == drawn);
    EXPECT_GT(std::count(back.begin(), back.end(), (u8)TRDEBUG_COLOUR_OPEN), 0);
    std::filesystem::remove(name);
}

// Before the buffers were checked a failed allocation was drawn into.
TEST_F(MeshDump, PictureWithoutMemoryIsLoggedAndNotWritten)
{
    install(small_mesh());
    std::string name = std::filesystem::current_path().string() + "/no_memory.png";
    trdebug_picture_alloc = failing_alloc;
    trdebug_picture_free = plain_free;
    size_t mark = log_mark();
    EXPECT_EQ(save_triangulation_png(name.c_str()), -1);
    trdebug_picture_alloc = nullptr;
    trdebug_picture_free = nullptr;
    EXPECT_NE(log_since(mark).find("save_triangulation_png: " + name + ": no memory for the 6594624-byte picture"),
        std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(name));
}

// --- The `-d m` dump over the sample installation --------------------------------

std::string sums_path;
std::vector<u32> turn_sums;

void record_turn(s64)
{
    if (ingame.DisplayMode == DpM_ENGINEPLY)
        turn_sums.push_back(ingame.TurnChecksum);
}

void write_sums()
{
    std::ofstream out(sums_path);
    for (u32 s : turn_sums)
        out << s << "\n";
    out.close();
    _exit(0);
}

[[noreturn]] void play_mission_1(const std::string &dir, bool dump)
{
    sums_path = dir + "/turn_sums.txt";
    enter_installation(dir);
    game_sleep_until = record_turn;
    std::atexit(write_sums);
    // The game sets up its own log in the installation.
    LqErrorLogReset();
    std::vector<std::string> args = {"korvath", "-W", "-q", "-m", "0,1"};
    if (dump)
        args.insert(args.end(), {"-d", "m"});
    run_game_main(args);
    std::exit(0);
}

struct DumpRun {
    std::string sums;
    std::string log;
    std::vector<std::string> pictures;
};

DumpRun run_mission_1(bool dump)
{
    DumpRun run;
    std::string dir = make_temp_dir(dump ? "mesh_dump" : "mesh_nodump");
    EXPECT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // Mission 1 waits for the player: a clock of the last mission's length
    // ends the run, in which nobody walks.
    std::ofstream(dir + "/conf/miss000.ini", std::ios::binary | std::ios::trunc)
        << fx_campaign_ini_text() << "\n[misfail1]\nP00 = GAME_OBJ_TIME( Count(" << FX_FINAL_MISSION_TURNS << ") )\n";
    EXPECT_EXIT(play_mission_1(dir, dump), ::testing::ExitedWithCode(0), "");
    run.sums = read_text_file(dir + "/turn_sums.txt");
    run.log = read_text_file(dir + "/error.log");
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.path().filename().string().rfind("mesh", 0) == 0 && e.path().extension() == ".png")
            run.pictures.push_back(e.path().string());
    }
    std::sort(run.pictures.begin(), run.pictures.end());
    return run;
}

TEST(MeshDumpGame, LevelStartDumpsBothMeshesAndTheTurnsStayTheSame)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    DumpRun plain = run_mission_1(false);
    DumpRun dumped = run_mission_1(true);
    EXPECT_GT(std::count(plain.sums.begin(), plain.sums.end(), '\n'), 40);
    EXPECT_EQ(plain.sums, dumped.sums);
    EXPECT_TRUE(plain.pictures.empty());
    EXPECT_EQ(plain.log.find("Pt("), std::string::npos);

    for (const char *line : {"print_triangulation_points: Pt(", "print_triangulation_trigs: Tri pt0(",
             "print_collision_vects: ", "ColVectList Obj", "print_mapel_collision_columns: ", "qbits"})
        EXPECT_NE(dumped.log.find(line), std::string::npos) << line;
    EXPECT_EQ(dumped.log.find("Error: "), std::string::npos);
    ASSERT_EQ(dumped.pictures.size(), 2u);
    std::vector<u8> image((size_t)TRDEBUG_PICTURE_SIZE * TRDEBUG_PICTURE_SIZE);
    u8 palette[TRDEBUG_PALETTE_SIZE];
    for (const std::string &name : dumped.pictures) {
        SCOPED_TRACE(name);
        s32 w = 0, h = 0;
        ASSERT_EQ(LqPngLoad(name.c_str(), image.data(), (u32)image.size(), &w, &h, palette), 1);
        EXPECT_EQ(w, TRDEBUG_PICTURE_SIZE);
        EXPECT_EQ(h, TRDEBUG_PICTURE_SIZE);
        s32 open = 0, closed = 0;
        for (u8 c : image) {
            open += c == TRDEBUG_COLOUR_OPEN;
            closed += c == TRDEBUG_COLOUR_CLOSED;
        }
        EXPECT_GT(open, 10000);
        // The ground mesh's borders and buildings are closed; the air mesh
        // keeps its edges open and closes its border triangles by `solid`.
        if (name == dumped.pictures[0]) {
            EXPECT_GT(closed, 1000);
        }
    }
    // No mesh or generation line at the level start.
    EXPECT_EQ(dumped.log.find("Lumivor:"), std::string::npos);
    // The ground mesh (slot 1): every house and box building of the sample
    // is outlined by uncrossable edges. Each side of its footprint is probed
    // in the middle of every cell it runs along (away from the mesh points at
    // the cell corners, where other edges are drawn over it), on the side's
    // pixel line or one pixel either way for the line's rounding.
    s32 w, h;
    ASSERT_EQ(LqPngLoad(dumped.pictures[0].c_str(), image.data(), (u32)image.size(), &w, &h, palette), 1);
    auto at = [&](s32 x, s32 y) { return (s32)image[(size_t)y * TRDEBUG_PICTURE_SIZE + x]; };
    auto px = [](s32 v) { return TRDEBUG_PICTURE_ORIGIN + (v >> TRDEBUG_PICTURE_SHIFT); };
    auto closed_near = [&](s32 x, s32 y, bool vertical) {
        for (s32 d = -1; d <= 1; d++)
            if (at(vertical ? x + d : x, vertical ? y : y + d) == TRDEBUG_COLOUR_CLOSED)
                return true;
        return false;
    };
    const FxMap sample = fx_map_sample_installed();
    s32 outlined = 0;
    for (const FxBuilding &b : sample.Buildings) {
        const Object &o = sample.Objects[(u16)b.Rec.U.UObject.Object];
        if (b.Rec.SubType != 1 || o.NumbFaces4 < 5)
            continue;
        s32 x1 = 1 << 20, z1 = 1 << 20, x2 = -(1 << 20), z2 = -(1 << 20);
        for (u16 p = o.StartPoint; p <= o.EndPoint; p++) {
            x1 = std::min(x1, o.MapX + sample.Points[p].X);
            x2 = std::max(x2, o.MapX + sample.Points[p].X);
            z1 = std::min(z1, o.MapZ + sample.Points[p].Z);
            z2 = std::max(z2, o.MapZ + sample.Points[p].Z);
        }
        // A door's cell on the south side is crossable instead.
        s32 door_x1 = 0, door_x2 = 0;
        for (u16 f = o.StartFace4; f < o.StartFace4 + o.NumbFaces4; f++)
            if (sample.Faces4[f].Flags & FACE_FLAG_DOOR) {
                door_x1 = 1 << 20, door_x2 = -(1 << 20);
                for (u16 q : sample.Faces4[f].PointNo) {
                    door_x1 = std::min(door_x1, o.MapX + sample.Points[q].X);
                    door_x2 = std::max(door_x2, o.MapX + sample.Points[q].X);
                }
            }
        SCOPED_TRACE("house at " + std::to_string(x1) + "," + std::to_string(z1));
        for (s32 z = z1 + 128; z < z2; z += 256) {
            EXPECT_TRUE(closed_near(px(x1), px(z), true)) << "west side at z " << z;
            EXPECT_TRUE(closed_near(px(x2), px(z), true)) << "east side at z " << z;
        }
        for (s32 x = x1 + 128; x < x2; x += 256) {
            EXPECT_TRUE(closed_near(px(x), px(z1), false)) << "north side at x " << x;
            const bool door = x > door_x1 && x < door_x2;
            EXPECT_EQ(closed_near(px(x), px(z2), false), !door) << "south side at x " << x;
        }
        outlined++;
    }
    EXPECT_EQ(outlined, FX_MAP_SAMPLE_BUILDINGS + FX_MAP_CITY_BUILDINGS);
}

} // namespace
