// The installed sample map's collision data and walk meshes, generated from
// its buildings when the installation is written: what mksample writes and
// prints, and what the game finds in the map it loads.
#include "thing_world_fixture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <set>

#include "building.h"
#include "collision.h"
#include "engintxtr.h"
#include "fx_install.h"
#include "fx_map.h"
#include "fx_mapgen.h"
#include "kv_process.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "pathfind.h"
#include "people.h"
#include "triangls.h"
#include "trstate.h"

namespace {

TEST(SampleMapGen, MksampleWritesTheSameMapTwiceAndPrintsItsCounts)
{
    const std::string dir = make_temp_dir("mksample_map");
    std::string maps[2];
    for (int run = 0; run < 2; run++) {
        const std::string out = dir + "/install" + std::to_string(run);
        ProcessResult r = run_program(built_program("mksample"), {out}, dir, {}, 0, 120000);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        for (const char *line : {"vectors,", "list entries,", "columns,", "walk lists", "walk mesh 1: ", "walk mesh 2: "})
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        maps[run] = read_text_file(out + "/maps/map001.mad");
    }
    ASSERT_GT(maps[0].size(), 500000u);
    EXPECT_TRUE(maps[0] == maps[1]) << "the two runs' maps differ";
    const FxBytes here = fx_map_mad(fx_map_sample_generated());
    EXPECT_TRUE(std::string(here.begin(), here.end()) == maps[0]) << "mksample's map is not this process's";

    FxMapGenReport rep;
    fx_map_sample_generated(&rep);
    EXPECT_TRUE(rep.Ran);
    EXPECT_EQ(rep.Faults, "");
    EXPECT_GT(rep.SteepCells, 0u);
    for (int s = 0; s < 2; s++) {
        EXPECT_GT(rep.Triangles[s], 100) << s;
        EXPECT_GT(rep.Points[s], 50) << s;
    }
}

// The pass reports the limit lines it logs (mksample fails on them): a
// building with more walkable faces than the pass has walk lists.
TEST(SampleMapGen, LimitLinesOfThePassAreReported)
{
    FxMap m = fx_map_sample();
    const u16 obj = (u16)m.Objects.size();
    const u16 p0 = (u16)m.Points.size();
    for (s16 k = 0; k < 3; k++)
        m.Points.push_back(ObjectPoint{0, (s16)(k * 40), 0, (s16)(k == 2 ? 40 : 0), 0, 0});
    Object o{};
    o.StartFace = (u16)m.Faces3.size();
    o.NumbFaces = 4100;
    o.StartPoint = p0;
    o.EndPoint = (u16)(p0 + 2);
    o.MapX = 30 * 256;
    o.MapZ = 100 * 256;
    for (int f = 0; f < o.NumbFaces; f++) {
        ObjectFace3 t{};
        t.PointNo[0] = p0;
        t.PointNo[1] = (u16)(p0 + 1);
        t.PointNo[2] = (u16)(p0 + 2);
        t.Flags = FACE_FLAG_WALKABLE;
        t.Object = obj;
        m.Faces3.push_back(t);
    }
    m.Objects.push_back(o);
    FxBuilding b;
    b.Rec.Type = TT_BUILDING;
    b.Rec.SubType = 1;
    b.Rec.SelfIndex = 900;
    b.Rec.X = o.MapX << 8;
    b.Rec.Z = o.MapZ << 8;
    b.Rec.Health = 1000;
    b.Rec.U.UObject.Object = (s16)obj;
    b.Rec.U.UObject.NumbObjects = 1;
    m.Buildings.push_back(b);
    FxMapGenReport rep;
    fx_map_generate(m, &rep);
    EXPECT_NE(rep.Faults.find("No room for walk list"), std::string::npos) << rep.Log.substr(0, 2000);
    // The sample itself logs none.
    fx_map_sample_generated(&rep);
    EXPECT_EQ(rep.Faults, "");
}

// The sample writer's own collision data keeps the game's units: a box
// building's column reaches its roof, where the game's generation from the
// building's faces puts the top band (a band is 16 altitude units, 128 of
// the eighths the points keep), and its vectors end at the roof's height.
TEST(SampleMapGen, TheWritersBoxBuildingsReachTheirRoofsInTheGamesUnits)
{
    const FxMap written = fx_map_sample();
    const FxMap &generated = fx_map_sample_generated();
    auto top_band = [](const FxMap &m, int tx, int tz) {
        const u16 c = m.Cells[(size_t)(tz * 128 + tx)].ColumnHead & 0xFFF;
        u32 all = 0;
        if (c != 0 && c < m.Columns.size())
            for (u32 q : m.Columns[c].QBits)
                all |= q;
        return all == 0 ? -1 : 31 - std::countl_zero(all);
    };
    // One inner cell of each box building, and its height in eighths.
    const struct {
        int tx, tz;
        s32 height;
    } boxes[] = {{52, 52, 1024}, {FX_MAP_BOX1_X1 + 1, FX_MAP_BOX1_Z1 + 1, FX_MAP_BOX1_HEIGHT}, {21, 81, 1536}};
    for (const auto &b : boxes) {
        EXPECT_EQ(top_band(written, b.tx, b.tz), top_band(generated, b.tx, b.tz)) << b.tx << "," << b.tz;
        EXPECT_EQ(top_band(written, b.tx, b.tz), eighths_to_alt(EighthHeight(b.height)).raw() / 16);
    }
    s32 highest = 0;
    for (const ColVect &v : written.ColVects)
        highest = std::max<s32>(highest, std::max(v.Y1, v.Y2));
    EXPECT_EQ(highest, 1536) << "the tallest box building's vectors end at its roof, in eighths";
}

class SampleMapGenLoaded : public ThingWorld {
protected:
    std::vector<u8> page = std::vector<u8>(TEXTURE_PAGE_SIZE);
    std::vector<u8> buf;

    void SetUp() override
    {
        ThingWorld::SetUp();
        for (int i = 0; i < 6; i++)
            vec_tmap[i] = page.data();
        const FxBytes image = fx_map_mad(fx_map_sample_generated());
        buf = image;
        buf.resize(image.size() + MAD_MECH_ROOM);
        ASSERT_EQ(load_mad_pc_buffer(std::span<u8>(buf.data(), image.size()), buf.size(), "map001.mad"), 1);
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        triangulation_select(1);
    }
    void TearDown() override
    {
        for (int i = 0; i < 6; i++)
            vec_tmap[i] = nullptr;
        u8 *heap_keep = game_user_heap;
        reset_memory_table();
        game_user_heap = heap_keep;
        triangulation_initialize();
        ThingWorld::TearDown();
    }

    // Owners of the entries listed in a cell.
    static std::vector<s16> cell_owners(s32 tx, s32 tz)
    {
        std::vector<s16> out;
        u32 e = (u16)map_element(tx, tz)->ColHead & COLVL_NEXT_MASK;
        for (u32 guard = 0; e != 0 && e < game_col_vects_list_limit && guard < 200; guard++) {
            out.push_back(game_col_vects_list[e].Owner);
            e = game_col_vects_list[e].Next & COLVL_NEXT_MASK;
        }
        return out;
    }
    // The walk list of a face.
    static std::vector<s16> walk_list(s16 face)
    {
        const u16 head = face > 0 ? game_object_faces3[face].Dim : game_object_faces4[-face].Dim;
        if (head == 0 || head >= next_walk_header)
            return {};
        const WalkHeader &h = game_walk_headers[head];
        return std::vector<s16>(game_walk_items + h.StartItem, game_walk_items + h.StartItem + h.Count);
    }
};

// Every box building and city house has vectors it owns in each cell along
// its four feet, columns under the whole of it, and a walk list for each
// walkable roof.
TEST_F(SampleMapGenLoaded, EveryHouseHasVectorsAlongItsFeetAndColumnsUnderIt)
{
    s32 houses = 0, roofs = 0;
    for_each_used_thing([&](s16 i) {
        const Thing &t = things[i];
        if (t.Type != TT_BUILDING || t.SubType != 1)
            return true;
        const Object &o = game_objects[(u16)t.U.UObject.Object];
        if (o.NumbFaces4 < 5)
            return true;
        houses++;
        s32 x1 = 1 << 20, z1 = 1 << 20, x2 = -(1 << 20), z2 = -(1 << 20);
        for (u16 p = o.StartPoint; p <= o.EndPoint; p++) {
            x1 = std::min(x1, o.MapX + game_object_points[p].X);
            x2 = std::max(x2, o.MapX + game_object_points[p].X);
            z1 = std::min(z1, o.MapZ + game_object_points[p].Z);
            z2 = std::max(z2, o.MapZ + game_object_points[p].Z);
        }
        SCOPED_TRACE("building " + std::to_string(i) + " at cells " + std::to_string(x1 >> 8) + ","
            + std::to_string(z1 >> 8));
        auto owns = [&](s32 tx, s32 tz) {
            const std::vector<s16> owners = cell_owners(tx, tz);
            return std::find(owners.begin(), owners.end(), i) != owners.end();
        };
        for (s32 tz = z1 >> 8; tz < z2 >> 8; tz++) {
            EXPECT_TRUE(owns(x1 >> 8, tz)) << "west foot, row " << tz;
            EXPECT_TRUE(owns((x2 >> 8) - 1, tz) || owns(x2 >> 8, tz)) << "east foot, row " << tz;
            for (s32 tx = x1 >> 8; tx < x2 >> 8; tx++)
                EXPECT_NE(map_element(tx, tz)->ColumnHead & 0x0FFF, 0) << tx << "," << tz;
        }
        for (s32 tx = x1 >> 8; tx < x2 >> 8; tx++) {
            EXPECT_TRUE(owns(tx, z1 >> 8)) << "north foot, column " << tx;
            EXPECT_TRUE(owns(tx, (z2 >> 8) - 1) || owns(tx, z2 >> 8)) << "south foot, column " << tx;
        }
        for (s32 f = o.StartFace4; f < o.StartFace4 + o.NumbFaces4; f++) {
            if (!(game_object_faces4[f].Flags & FACE_FLAG_WALKABLE))
                continue;
            roofs++;
            EXPECT_NE(game_object_faces4[f].Dim, 0) << "roof " << f;
            EXPECT_LT(game_object_faces4[f].Dim, next_walk_header) << "roof " << f;
        }
        return true;
    });
    EXPECT_EQ(houses, FX_MAP_SAMPLE_BUILDINGS + FX_MAP_CITY_BUILDINGS);
    EXPECT_GE(roofs, FX_MAP_SAMPLE_BUILDINGS + 4);
    // The damaged ground keeps its floor pieces under the rebuilt columns.
    EXPECT_EQ(map_element(58, 70)->ColumnHead & 0xF000, 0x3000);
}

// The station's two boarding platforms are walkable neighbours after the
// walk lists are rebuilt; the dome's own collision entries passed through.
TEST_F(SampleMapGenLoaded, StationPlatformsListEachOtherAndTheDomeKeepsItsEntries)
{
    s16 station = 0, dome = 0;
    for_each_used_thing([&](s16 i) {
        station = (things[i].Type == TT_BUILDING && things[i].SubType == SubTT_BLD_TRAIN_STATION) ? i : station;
        dome = (things[i].Type == TT_BUILDING && things[i].SubType == SubTT_BLD_DOME) ? i : dome;
        return true;
    });
    ASSERT_NE(station, 0);
    ASSERT_NE(dome, 0);
    const Object &o = game_objects[(u16)things[station].U.UObject.Object];
    std::vector<s16> platforms;
    for (s32 f = o.StartFace4; f < o.StartFace4 + o.NumbFaces4; f++)
        if (game_object_faces4[f].Flags & FACE_FLAG_WALKABLE)
            platforms.push_back((s16)-f);
    ASSERT_EQ(platforms.size(), 2u);
    EXPECT_EQ(walk_list(platforms[0]), std::vector<s16>{platforms[1]});
    EXPECT_EQ(walk_list(platforms[1]), std::vector<s16>{platforms[0]});

    const TngUObject &u = things[dome].U.UObject;
    ASSERT_EQ(u.ColListCount, 2);
    const s32 cx = things[dome].X >> 16, cz = things[dome].Z >> 16;
    const std::vector<s16> owners = cell_owners(cx, cz);
    EXPECT_EQ(std::count(owners.begin(), owners.end(), dome), 2);
    for (s32 e = u.ColListStart; e < u.ColListStart + u.ColListCount; e++)
        EXPECT_EQ(game_col_vects_list[e].Owner, dome) << e;
}

// The columns hold the buildings' faces and nothing round them: the open air
// beside a wall and above a roof is clear, the wall and the roof block.
TEST_F(SampleMapGenLoaded, ColumnsAreSolidOnTheFacesOnly)
{
    const s32 b1_north = FX_MAP_BOX1_Z1 * 256, b1_mid_x = (FX_MAP_BOX1_X1 + FX_MAP_BOX1_X2) * 128;
    const s32 b1_roof = eighths_to_alt(EighthHeight(FX_MAP_BOX1_HEIGHT)).raw();
    struct Case {
        const char *name;
        s32 x, z, above_ground;
        TqBool solid;
    } cases[] = {
        {"above building 0's roof, 200 south of its wall", 13000, 14536, 130, false},
        {"beside building 0's south wall, 200 out", 13000, 14536, 20, false},
        {"beside building 1's north wall, 200 out", b1_mid_x, b1_north - 200, 20, false},
        {"over building 1's north wall, above its roof", b1_mid_x, b1_north + 8, b1_roof + 40, false},
        {"over building 1's middle, above its roof", b1_mid_x, b1_north + 300, b1_roof + 40, false},
        {"in building 1's north wall", b1_mid_x, b1_north + 8, 20, true},
        {"in building 1's roof", b1_mid_x, b1_north + 300, b1_roof + 2, true},
    };
    for (const Case &c : cases) {
        const s32 ground = cell_alt(map_element(c.x >> 8, c.z >> 8)).raw();
        EXPECT_EQ(check_col_collision(c.x, AltHeight(ground + c.above_ground), c.z) != 0, c.solid) << c.name;
    }
}

// The hill's steepest cells are slope-blocked, and the ground mesh holds
// each as solid 4.
TEST_F(SampleMapGenLoaded, SteepHillCellsAreSolidInTheGroundMesh)
{
    s32 steep = 0;
    for (s32 tz = 0; tz < MAP_TILE_HEIGHT; tz++)
        for (s32 tx = 0; tx < MAP_TILE_WIDTH; tx++) {
            if (!(map_element(tx, tz)->Flags2 & MEF2_SlopeBlocksWalk))
                continue;
            // The hill's cells are counted; the blocked cell under building
            // 1's roof is not on the hill.
            if ((tx - 32) * (tx - 32) + (tz - 32) * (tz - 32) < 16 * 16)
                steep++;
            triangulation[0].found_Triangle = -1;
            const s32 t = triangle_find8((tx * 256 + 128) * 256, (tz * 256 + 128) * 256);
            ASSERT_GE(t, 0);
            EXPECT_EQ(tri_ptr(t)->solid, 4) << tx << "," << tz;
        }
    FxMapGenReport rep;
    fx_map_sample_generated(&rep);
    EXPECT_EQ((u32)steep, rep.SteepCells);
    EXPECT_GT(steep, 0);
}

// Every walkable face of the generated map names the ground-mesh triangle
// under its walk point (each half's, for a quad), in the face's footprint;
// a face that is not walkable names none.
TEST_F(SampleMapGenLoaded, WalkableFacesNameTheTrianglesUnderTheirWalkPoints)
{
    s32 walkable = 0, plain = 0;
    auto holds = [](s32 tri, s32 x, s32 z) { return tri_is_allocated(tri) && triangle_contains8(tri, x * 256, z * 256) == 1; };
    for_each_used_thing([&](s16 i) {
        if (things[i].Type != TT_BUILDING)
            return true;
        const TngUObject &u = things[i].U.UObject;
        for (s32 obj = u.Object; obj < u.Object + u.NumbObjects; obj++) {
            const Object &o = game_objects[obj];
            for (s32 f = o.StartFace; f < o.StartFace + o.NumbFaces; f++) {
                const ObjectFace3 &t = game_object_faces3[f];
                s32 x = 0, z = 0;
                if (!(t.Flags & FACE_FLAG_WALKABLE)) {
                    plain++;
                    EXPECT_EQ(t.WalkTri, -1) << f;
                    continue;
                }
                walkable++;
                EXPECT_TRUE(set_xz_for_tri(f, &x, &z) && holds(t.WalkTri, x, z)) << f << ": " << t.WalkTri;
            }
            for (s32 f = o.StartFace4; f < o.StartFace4 + o.NumbFaces4; f++) {
                const ObjectFace4 &q = game_object_faces4[f];
                s32 x = 0, z = 0;
                if (!(q.Flags & FACE_FLAG_WALKABLE)) {
                    plain++;
                    EXPECT_EQ(q.WalkTriA, -1) << f;
                    EXPECT_EQ(q.WalkTriB, -1) << f;
                    continue;
                }
                walkable++;
                EXPECT_TRUE(set_xz_for_quad_unkn03(f, &x, &z) && holds(q.WalkTriA, x, z)) << f << ": " << q.WalkTriA;
                EXPECT_TRUE(set_xz_for_quad210(f, &x, &z) && holds(q.WalkTriB, x, z)) << f << ": " << q.WalkTriB;
            }
        }
        return true;
    });
    EXPECT_GE(walkable, FX_MAP_SAMPLE_BUILDINGS + 4 + 2);  // roofs and the two platforms
    EXPECT_GT(plain, 0);
}

// A person steps off a walkable face only over an edge of that face: every
// edge where people step on and off belongs to one face alone (two faces
// laid one on the other would leave a person on the one found second unable
// to step off), and each of the station's platforms has such edges.
TEST_F(SampleMapGenLoaded, EachStepEdgeBelongsToOneFaceAndEachPlatformHasItsOwn)
{
    std::map<std::array<s16, 4>, std::set<s16>> faces_of_edge;
    std::map<s16, int> edges_of_face;
    for (u32 v = 1; v < next_col_vect; v++) {
        const ColVect &c = game_col_vects[v];
        if (c.Face == 0)
            continue;
        const u8 flags = c.Face > 0 ? game_object_faces3[c.Face].Flags : game_object_faces4[-c.Face].Flags;
        if (!(flags & FACE_FLAG_WALKABLE))
            continue;
        // Either way round.
        std::array<s16, 4> key = {c.X1, c.Z1, c.X2, c.Z2};
        if (std::make_pair(c.X2, c.Z2) < std::make_pair(c.X1, c.Z1))
            key = {c.X2, c.Z2, c.X1, c.Z1};
        faces_of_edge[key].insert(c.Face);
        edges_of_face[c.Face]++;
    }
    ASSERT_FALSE(faces_of_edge.empty());
    for (const auto &[edge, faces] : faces_of_edge)
        EXPECT_EQ(faces.size(), 1u) << "edge " << edge[0] << "," << edge[1] << " - " << edge[2] << "," << edge[3]
                                    << " of faces " << *faces.begin() << " and " << *faces.rbegin();
    const s16 board = (s16)-fx_map_station_board_face(), exit = (s16)(board - 2);
    EXPECT_GT(edges_of_face[board], 0);
    EXPECT_GT(edges_of_face[exit], 0);
}

// A person standing on the station's platform is routed off it to the ground
// east of it, and one on the ground south of it onto it, by the ground
// mesh: through the platform's edge where people step on and off, whether
// the platform names the triangles the map's preparation found or a writer
// left them 0 (triangle 0 lies at the mesh's far corner, walled off), -1 or
// a number past the mesh.
TEST_F(SampleMapGenLoaded, APersonOnTheStationPlatformIsRoutedOffItAndOntoIt)
{
    s16 station = 0;
    for_each_used_thing([&](s16 i) {
        station = (things[i].Type == TT_BUILDING && things[i].SubType == SubTT_BLD_TRAIN_STATION) ? i : station;
        return true;
    });
    ASSERT_NE(station, 0);
    const Object &o = game_objects[(u16)things[station].U.UObject.Object];
    s32 platform = 0;
    for (s32 f = o.StartFace4 + o.NumbFaces4 - 1; f >= o.StartFace4; f--)
        platform = (game_object_faces4[f].Flags & FACE_FLAG_WALKABLE) ? f : platform;
    ASSERT_NE(platform, 0);
    ObjectFace4 &face = game_object_faces4[platform];
    const s16 made[2] = {face.WalkTriA, face.WalkTriB};
    const s32 mid_x = FX_MAP_STATION_CELL_X * 256 + 128, mid_z = FX_MAP_STATION_CELL_Z * 256 + 128;
    struct Case {
        const char *name;
        bool as_made;
        s16 named;
    } cases[] = {{"as made", true, 0}, {"0", false, 0}, {"-1", false, -1}, {"past the mesh", false, 30000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        face.WalkTriA = c.as_made ? made[0] : c.named;
        face.WalkTriB = c.as_made ? made[1] : c.named;
        init_things();
        init_my_paths();
        Thing *p = &things[make_thing(TT_PERSON, 2, mid_x + 60, mid_z - 60)];
        p->U.UPerson.OnFace = (s16)-platform;
        EXPECT_EQ(build_navigate_path(p, mid_x + 640, mid_z, 0), 1);
        EXPECT_EQ(p->Flag2 & PF2_NO_ROUTE, 0u);
        ASSERT_NE(p->U.UPerson.PathIndex, 0);
        EXPECT_GE(my_paths[p->U.UPerson.PathIndex].WayPointCount, 2);

        Thing *q = &things[make_thing(TT_PERSON, 2, mid_x, mid_z + 600)];
        build_navigate_path_to_face_xz(q, platform, mid_x + 60, mid_z - 60);
        EXPECT_EQ(q->Flag2 & PF2_NO_ROUTE, 0u);
        ASSERT_NE(q->U.UPerson.PathIndex, 0);
        EXPECT_GE(my_paths[q->U.UPerson.PathIndex].WayPointCount, 2);
    }
    face.WalkTriA = made[0];
    face.WalkTriB = made[1];
}

}  // namespace
