// Craters: the quick crater's cells, draws, filling and edge pieces, the
// crater textures and their room in the texture table, the sea test, and the
// crater ring.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "thing_world_fixture.h"

#include "crater.h"
#include "engintxtr.h"
#include "lvfiles.h"
#include "people.h"
#include "weapon.h"

namespace {

enum : u16 { LAND = 2, WATER = 1, SLUDGE = 3, TEXTURES_USED = 4 };

class Craters : public ThingWorld {
protected:
    std::vector<FloorTexture> textures = std::vector<FloorTexture>(64);
    u32 saved_limit = 0;
    u16 saved_next = 0;
    u8 saved_walk[2 * TEXTURE_CELLS_PER_PAGE] = {};

    void SetUp() override
    {
        ThingWorld::SetUp();
        saved_limit = game_textures_limit;
        saved_next = next_floor_texture;
        for (int i = 0; i < 2 * TEXTURE_CELLS_PER_PAGE; i++)
            saved_walk[i] = textwalk_data[i], textwalk_data[i] = 0;
        // Page 1's cells are sea; texture 3 lies in cell 29 of page 0: sludge.
        for (int i = 0; i < TEXTURE_CELLS_PER_PAGE; i++)
            textwalk_data[TEXTURE_CELLS_PER_PAGE + i] = 0xFF;
        textures[WATER].Page = 1;
        textures[SLUDGE] = FloorTexture{160, 96, 191, 96, 191, 127, 160, 127, 0, {}};
        game_textures = textures.data();
        game_textures_limit = (u32)textures.size();
        next_floor_texture = TEXTURES_USED;
        current_map = 1;
        for (auto &c : map)
            c.Texture = LAND, c.Alt = 100;
        init_crater_textures();
    }

    void TearDown() override
    {
        for (int i = 0; i < 2 * TEXTURE_CELLS_PER_PAGE; i++)
            textwalk_data[i] = saved_walk[i];
        game_textures = nullptr;
        game_textures_limit = saved_limit;
        next_floor_texture = saved_next;
        crater_unkn_texture_flags = 0;
        current_map = 0;
        ThingWorld::TearDown();
    }

    static MapElement *cell(s32 x, s32 z) { return map_element(x, z); }
    static bool crater(s32 x, s32 z) { return cell_is_crater(cell(x, z)); }
    static u8 piece(s32 x, s32 z) { return map_element_edge_piece(cell(x, z)); }
    static void make_crater(s32 x, s32 z) { cell(x, z)->Texture = crater_unkn_texture_flags; }

    // The cratered offsets around (x, z) within two cells.
    static std::set<std::pair<int, int>> crater_offsets(s32 x, s32 z)
    {
        std::set<std::pair<int, int>> out;
        for (int dz = -2; dz <= 2; dz++)
            for (int dx = -2; dx <= 2; dx++)
                if (map_tile_in_range(x + dx, z + dz) && crater(x + dx, z + dz))
                    out.insert({dx, dz});
        return out;
    }

    // How many draws took the generator from one seed to another.
    static int draws_between(u32 from, u32 to)
    {
        u32 saved = lqSeed;
        lqSeed = from;
        int n = 0;
        while (lqSeed != to && n < 1000)
            LqRandomAnyShort(), n++;
        lqSeed = saved;
        return n;
    }
};

TEST_F(Craters, TexturesAppendedAfterTheLevelsOwn)
{
    const u16 t0 = TEXTURES_USED;
    EXPECT_EQ(crater_unkn_texture_flags, t0);
    EXPECT_EQ(next_floor_texture, t0 + CRATER_TEXTURES_COUNT);
    const FloorTexture &c = textures[t0];
    EXPECT_EQ(std::vector<int>({c.U0, c.V0, c.U1, c.V1, c.U2, c.V2, c.U3, c.V3, c.Page}),
        std::vector<int>({32, 96, 63, 96, 63, 127, 32, 127, 0}));
    // Each group: a base record and three copies, each turned once more.
    struct Row {
        int base;
        int page;
        std::vector<int> uv;
        int turned;  // turns of the base record itself
    };
    const Row rows[] = {{1, 2, {223, 32, 223, 63, 192, 63, 192, 32}, 0}, {9, 0, {224, 32, 255, 32, 255, 63, 224, 63}, 0},
        {17, 2, {255, 32, 255, 63, 224, 63, 224, 32}, 1}, {29, 0, {192, 96, 223, 96, 223, 127, 192, 127}, 0}};
    for (const Row &r : rows) {
        FloorTexture want{(u8)r.uv[0], (u8)r.uv[1], (u8)r.uv[2], (u8)r.uv[3], (u8)r.uv[4], (u8)r.uv[5], (u8)r.uv[6],
            (u8)r.uv[7], (u8)r.page, {}};
        floor_texture_rotate(&want, r.turned);
        for (int k = 0; k < 4; k++) {
            EXPECT_TRUE(floor_textures_equal(&textures[t0 + r.base + k], &want)) << "record T0+" << r.base + k;
            EXPECT_EQ(textures[t0 + r.base + k].Page, r.page);
            floor_texture_rotate(&want, 1);
        }
    }
}

TEST_F(Craters, NoRoomForTheTexturesLogsAndLeavesTexturesAlone)
{
    next_floor_texture = (u16)(textures.size() - CRATER_TEXTURES_COUNT + 1);
    const FloorTexture before = textures[next_floor_texture];
    init_crater_textures();
    EXPECT_EQ(crater_unkn_texture_flags, 0);
    EXPECT_EQ(next_floor_texture, textures.size() - CRATER_TEXTURES_COUNT + 1);
    EXPECT_TRUE(floor_textures_equal(&textures[next_floor_texture], &before));
    EXPECT_NE(log_text().find("no room for the 33 crater textures"), std::string::npos);
    // The crater is dug but no texture or piece changes.
    quick_crater(20, 20, 3);
    EXPECT_LT(cell(20, 20)->Alt, 100);
    for (int z = 17; z <= 23; z++)
        for (int x = 17; x <= 23; x++)
            EXPECT_TRUE(cell(x, z)->Texture == LAND && piece(x, z) == 0) << x << "," << z;
}

TEST_F(Craters, SeaTextureReadsOnlyTexturesAndPagesThatExist)
{
    textures[5] = textures[WATER];
    textures[6].Page = TEXTURE_PAGES_MAX;
    textures[7] = FloorTexture{64, 32, 95, 32, 95, 63, 64, 63, 0, {}};
    textwalk_data[1 * 8 + 2] = 0x2;  // page 0, row 1, column 2
    next_floor_texture = 8;
    struct Row {
        u16 texture;
        bool sea;
    } rows[] = {{WATER, true}, {LAND, false}, {5, true}, {6, false}, {7, true}, {8, false}, {63, false}, {64, false}};
    for (const Row &r : rows)
        EXPECT_EQ(sea_texture(r.texture) != 0, r.sea) << "texture " << r.texture;
    // A sea record beyond the textures in use is not read.
    textures[9] = textures[WATER];
    EXPECT_EQ(sea_texture(9), 0);
}

TEST_F(Craters, NoCraterOnMapElevenOrAboveSizeThree)
{
    struct Row {
        u16 map;
        u32 size;
    } rows[] = {{CRATER_NO_MAP, 0}, {CRATER_NO_MAP, 3}, {1, 4}};
    for (const Row &r : rows) {
        current_map = r.map;
        const u32 seed = lqSeed;
        quick_crater(20, 20, r.size);
        EXPECT_EQ(lqSeed, seed) << "map " << r.map;
        EXPECT_TRUE(crater_offsets(20, 20).empty()) << "map " << r.map;
        EXPECT_EQ(cell(20, 20)->Alt, 100);
    }
}

TEST_F(Craters, SizeTwoLowersCentreAndSidesAndEdgesAround)
{
    cell(30, 30)->Texture = 0xC000 | LAND;
    lqSeed = 77;
    quick_crater(30, 30, 2);
    EXPECT_EQ(cell(30, 30)->Texture, 0xC000 | crater_unkn_texture_flags);
    EXPECT_GE(cell(30, 30)->Alt, 100 - 7);
    EXPECT_LE(cell(30, 30)->Alt, 100 - 4);
    for (auto d : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
        EXPECT_TRUE(crater(30 + d.first, 30 + d.second));
        EXPECT_GE(cell(30 + d.first, 30 + d.second)->Alt, 100 - 5);
        EXPECT_LE(cell(30 + d.first, 30 + d.second)->Alt, 100 - 2);
    }
    // Straight beyond a side cell: the piece facing it.
    EXPECT_EQ(piece(30, 28), 1);
    EXPECT_EQ(piece(30, 32), 7);
    EXPECT_EQ(piece(28, 30), 10);
    EXPECT_EQ(piece(32, 30), 4);
    // Nothing outside the box widened by one.
    EXPECT_EQ(piece(30, 27), 0);
}

TEST_F(Craters, TwoSizeOneCratersDifferByTheirDraws)
{
    std::set<std::set<std::pair<int, int>>> shapes;
    for (u32 seed = 1; seed <= 12; seed++) {
        for (auto &c : map)
            c.Texture = LAND, c.Alt = 100, map_element_set_edge_piece(&c, 0);
        lqSeed = seed;
        quick_crater(40, 40, 1);
        const auto got = crater_offsets(40, 40);
        EXPECT_TRUE(got.count({0, 0}));
        for (const auto &o : got)
            EXPECT_EQ(std::abs(o.first) + std::abs(o.second) <= 1, true);
        shapes.insert(got);
        // One draw per side cell, one per cratered cell.
        EXPECT_EQ(draws_between(seed, lqSeed), 4 + (int)got.size()) << "seed " << seed;
    }
    EXPECT_GT(shapes.size(), 2u);
}

TEST_F(Craters, OffMapCellsDrawButAreNeverCratered)
{
    lqSeed = 5;
    quick_crater(0, 0, 3);
    const auto got = crater_offsets(0, 0);
    for (const auto &o : got)
        EXPECT_TRUE(o.first >= 0 && o.second >= 0);
    // The eight half cells draw wherever they lie.
    EXPECT_EQ(draws_between(5, lqSeed), 8 + (int)got.size());
    // Off-map neighbours count as not crater: with crater cells counted
    // there, the corner cell would take the north-west piece.
    for (auto &c : map)
        c.Texture = LAND, map_element_set_edge_piece(&c, 0);
    make_crater(0, 1);
    cell(0, 0)->Texture = SLUDGE;
    quick_crater(0, 0, 0);
    EXPECT_EQ(piece(0, 0), 1);
}

// A centre beyond the map's edge still works over the cells along the edge:
// the box's bounds are held to the map both ways.
TEST_F(Craters, CentreBeyondTheEdgeStillSetsEdgePiecesAlongIt)
{
    struct Row {
        s32 x, z;              // the centre, off the map
        s32 crater_x, crater_z;  // a crater cell one in from the edge
        s32 cells[3][2];       // the edge cells the box reaches
        u8 pieces[3];
    } rows[] = {
        {-2, 5, 1, 5, {{0, 4}, {0, 5}, {0, 6}}, {11, 10, 8}},
        {129, 5, 126, 5, {{127, 4}, {127, 5}, {127, 6}}, {2, 4, 5}},
        {5, -3, 5, 1, {{4, 0}, {5, 0}, {6, 0}}, {11, 1, 2}},
        {5, 130, 5, 126, {{4, 127}, {5, 127}, {6, 127}}, {8, 7, 5}},
    };
    for (const Row &r : rows) {
        for (auto &c : map)
            c.Texture = LAND, map_element_set_edge_piece(&c, 0);
        make_crater(r.crater_x, r.crater_z);
        quick_crater(r.x, r.z, 0);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(piece(r.cells[k][0], r.cells[k][1]), r.pieces[k])
                << "centre (" << r.x << "," << r.z << ") cell (" << r.cells[k][0] << "," << r.cells[k][1] << ")";
    }
}

TEST_F(Craters, SizeZeroOnSludgeOnlySetsItsEdgePiece)
{
    cell(50, 50)->Texture = SLUDGE;
    make_crater(49, 50);
    quick_crater(50, 50, 0);
    EXPECT_EQ(cell(50, 50)->Texture, SLUDGE);
    EXPECT_EQ(cell(50, 50)->Alt, 100);
    EXPECT_EQ(piece(50, 50), 4);
}

// On water, which is sea as well as fluid, a size-0 crater digs nothing,
// draws nothing and, though a crater cell borders it, sets no edge piece.
TEST_F(Craters, SizeZeroOnWaterChangesNothing)
{
    cell(50, 50)->Texture = WATER;
    make_crater(49, 50);
    const u32 seed = lqSeed;
    quick_crater(50, 50, 0);
    EXPECT_EQ(cell(50, 50)->Texture, WATER);
    EXPECT_EQ(cell(50, 50)->Alt, 100);
    EXPECT_EQ(piece(50, 50), 0);
    EXPECT_EQ(lqSeed, seed);
}

TEST_F(Craters, SeaCellsGetNoEdgePieces)
{
    cell(60, 59)->Texture = WATER;
    cell(60, 61)->Texture = WATER;
    quick_crater(60, 60, 0);
    EXPECT_TRUE(crater(60, 60));
    EXPECT_EQ(piece(60, 59), 0);
    EXPECT_EQ(piece(60, 61), 0);
    EXPECT_EQ(piece(59, 60), 10);
}

TEST_F(Craters, EdgeRulesFirstMatchWins)
{
    enum { N = 1, S = 2, W = 4, E = 8, SE = 16, NE = 32, NW = 64, SW = 128 };
    struct Row {
        int around;
        u8 piece;
    } rows[] = {{E | S, 12}, {N | E, 9}, {W | N, 6}, {S | W, 3}, {S, 1}, {E, 10}, {N, 7}, {W, 4}, {SE, 11},
        {NE, 8}, {NW, 5}, {SW, 2}, {S | SE | SW, 1}, {NE | SW, 8}, {E | S | SE, 12}, {0, 9}};
    const int off[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (const Row &r : rows) {
        for (auto &c : map)
            c.Texture = LAND, map_element_set_edge_piece(&c, 0);
        cell(70, 70)->Texture = SLUDGE;
        map_element_set_edge_piece(cell(70, 70), 9);
        for (int b = 0; b < 8; b++)
            if (r.around & (1 << b))
                make_crater(70 + off[b][0], 70 + off[b][1]);
        quick_crater(70, 70, 0);
        EXPECT_EQ(piece(70, 70), r.piece) << "neighbours " << r.around;
    }
}

TEST_F(Craters, FillingTakesCellsWithThreeCraterSides)
{
    // A notch of land with crater cells west, north and east fills in,
    // keeping its height.
    make_crater(79, 80);
    make_crater(81, 80);
    make_crater(80, 79);
    cell(80, 81)->Texture = SLUDGE;
    quick_crater(80, 81, 0);
    EXPECT_TRUE(crater(80, 80));
    EXPECT_EQ(cell(80, 80)->Alt, 100);
    EXPECT_FALSE(crater(80, 81));
}

TEST_F(Craters, RingGrowsForFiveTurnsHurtsPeopleAndRetires)
{
    s16 p = make_thing(TT_PERSON, 1, 90 * 256 + 100, 90 * 256 + 60);
    things[p].Health = 1000;
    things[p].U.UPerson.MaxHealth = 1000;
    create_crater(90, 90, 40);
    EXPECT_EQ(map_crater_next, (map_crater_first + 1) % MAP_CRATERS_COUNT);
    for (int t = 0; t < 5; t++)
        process_map_craters();
    EXPECT_TRUE(crater(90, 90));
    EXPECT_LT(things[p].Health, 1000);
    EXPECT_NE(map_crater_first, map_crater_next);
    process_map_craters();
    EXPECT_EQ(map_crater_first, map_crater_next);
    const u32 seed = lqSeed;
    process_map_craters();
    EXPECT_EQ(lqSeed, seed);
    create_crater(-1, 5, 40);
    EXPECT_EQ(map_crater_first, map_crater_next);
}

}  // namespace
