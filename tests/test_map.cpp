// The map grid: mapwho chains, ground heights, slope rule, collision columns,
// search spiral, distances and the arc tangent.
#include "thing_world_fixture.h"

namespace {

using MapGrid = ThingWorld;

// The spiral lists cell offsets ring by ring around a centre. Each ring begins at its (-1, -1)
// side corner and runs first towards higher h, as the nine entries below show.
TEST_F(MapGrid, SearchSpiral)
{
    const s8 first[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(spiral_step[i].h, first[i][0]) << i;
        EXPECT_EQ(spiral_step[i].v, first[i][1]) << i;
        // The offset as one step in the row-by-row cell array of 128 cells a row: (-1, -1) gives
        // -129.
        EXPECT_EQ(spiral_step[i].both, first[i][1] * 128 + first[i][0]) << i;
    }
    // Ring 21 starts at entry 1681 in its corner and gives its first 19 entries.
    EXPECT_EQ(spiral_step[1681].h, -21);
    EXPECT_EQ(spiral_step[1681].v, -21);
    EXPECT_EQ(spiral_step[1699].h, -3);
    EXPECT_EQ(spiral_step[1699].v, -21);
    // Every cell within 20 rings appears exactly once.
    std::vector<int> seen(41 * 41);
    // Adding 20 turns offsets of -20 to 20 into 0 to 40. With 1681 entries for 1681 counters, a
    // repeated cell would also leave another one at 0.
    for (int i = 0; i < 1681; i++)
        seen[(spiral_step[i].v + 20) * 41 + spiral_step[i].h + 20]++;
    for (int n : seen)
        EXPECT_EQ(n, 1);

    const u16 expected[15] = {9, 25, 79, 119, 219, 284, 357, 521, 618, 829, 951, 1079, 1355, 1508, 1669};
    for (int k = 0; k < 15; k++)
        EXPECT_EQ(dist_tiles_to_spiral_step[k], expected[k]) << k;
    // 1700 is the number of entries in the spiral, 1681 + 19, so distances from the limit of 15
    // upwards all give its end.
    for (int k = 15; k < 128; k++)
        EXPECT_EQ(dist_tiles_to_spiral_step[k], 1700) << k;
    EXPECT_EQ(spiral_dist_tiles_limit, 15);
}

TEST_F(MapGrid, ArcTangent)
{
    // A full turn is 2048 units, counted from negative y through positive x. A direction just
    // short of a full turn, (-1, -1000), gives 2048 and not 0, so a caller that indexes by angle
    // must allow for that value. (0, 0) has no direction and gives 0.
    struct Case {
        s32 x, y;
        u16 angle;
    } cases[] = {{0, 0, 0}, {1, 0, 512}, {0, 1, 1024}, {-1, 0, 1536}, {0, -1, 0}, {-1, -1000, 2048},
        {1, -1, 256}, {1, 1, 768}, {-1, 1, 1280}, {-1, -1, 1792}, {1000, 1000, 768}, {256, 1, 513}};
    for (const Case &c : cases)
        EXPECT_EQ(arctan(c.x, c.y), c.angle) << c.x << "," << c.y;
    EXPECT_EQ(arctan_table[0], 0);
    // The index is the ratio of the shorter side to the longer in 256ths: 128 is a slope of one
    // half, about 26.6 degrees or 151 units, and 256 is 45 degrees, an eighth of a turn.
    EXPECT_EQ(arctan_table[128], 151);
    EXPECT_EQ(arctan_table[256], 256);
    // The game's table is the base library's.
    for (int i = 0; i <= 256; i++)
        EXPECT_EQ(arctan_table[i], lqArcTanFactors[i]) << i;
}

TEST_F(MapGrid, Distances)
{
    EXPECT_EQ(map_distance_deltas_fast(100, 0, 0), 97);
    // The fast distance is an estimate: 135 here where the true ground distance is about 141. The
    // height difference does not count, as the next line gets the same result with -999.
    EXPECT_EQ(map_distance_deltas_fast(100, 5, 100), 135);
    EXPECT_EQ(map_distance_deltas_fast(-100, -999, -100), 135);
    EXPECT_EQ(map_distance_deltas_fast(0, 0, -100), 97);
    EXPECT_EQ(map_distance_coords_fast(10, 0, 10, 110, 0, 110), 135);
    // The precise form does count the height: the root of 9 + 16 + 144 is 13.
    EXPECT_EQ(map_distance_deltas_precise(3, 4, 12), 13);

    s32 x = 1000, y = 0, z = 0;
    map_limit_distance_to_target_fast(0, 0, 0, &x, &y, &z, 100);
    // The target is pulled in by limit over distance, using the same fast estimate, so the
    // expected value is worked out from that and not from the true length of 1000.
    EXPECT_EQ(x, 1000 * 100 / map_distance_deltas_fast(1000, 0, 0));
    // This target is already within 100, so it must come back untouched.
    x = -50, z = 20;
    map_limit_distance_to_target_fast(0, 0, 0, &x, &y, &z, 100);
    EXPECT_EQ(x, -50);
    EXPECT_EQ(z, 20);
}

TEST_F(MapGrid, GroundHeight)
{
    map_element(10, 10)->Alt = 40;
    map_element(11, 10)->Alt = 40;
    map_element(10, 11)->Alt = 40;
    map_element(11, 11)->Alt = 40;
    // On level ground the place within the cell makes no difference. The raw result counts 256 to
    // one unit of Alt.
    EXPECT_EQ(alt_at_point(10 * 256 + 77, 10 * 256 + 200).raw(), 40 * 256);

    // A sloped cell: a = 0, b = 64 (x + 1), c = 128 (z + 1), d = 32.
    map_element(20, 20)->Alt = 0;
    map_element(21, 20)->Alt = 64;
    map_element(20, 21)->Alt = 128;
    map_element(21, 21)->Alt = 32;
    // The offsets in the cell, 128 and 64, add up to less than 256, so the point lies in the
    // triangle of a, b and c: 0 + 32 + 32 = 64.
    EXPECT_EQ(alt_at_point(20 * 256 + 128, 20 * 256 + 64).raw(), (0 + (128 * 64 >> 8) + (64 * 128 >> 8)) * 256);
    // Here 200 + 100 passes 256, so the height is taken from corner d back towards c and b, with
    // the remainders 56 and 156: 32 + 21 + 19 = 72. Each product is shifted down by itself, which
    // drops its fraction.
    EXPECT_EQ(alt_at_point(20 * 256 + 200, 20 * 256 + 100).raw(),
        (32 + ((56 * (128 - 32)) >> 8) + ((156 * (64 - 32)) >> 8)) * 256);
    EXPECT_EQ(alt_at_point(20 * 256 + 255, 20 * 256 + 255).raw(), (32 + ((1 * 96) >> 8) + ((1 * 32) >> 8)) * 256);

    // On the last column and row the missing corners repeat the cell's own.
    map_element(127, 5)->Alt = 12;
    map_element(127, 6)->Alt = 12;
    EXPECT_EQ(alt_at_point(127 * 256 + 200, 5 * 256 + 10).raw(), 12 * 256);
    map_element(6, 127)->Alt = 30;
    map_element(7, 127)->Alt = 30;
    EXPECT_EQ(alt_at_point(6 * 256 + 10, 127 * 256 + 250).raw(), 30 * 256);
    map_element(127, 127)->Alt = 9;
    // 32767 is 127 * 256 + 255, the last point of the map, where no neighbouring cell exists on
    // either side.
    EXPECT_EQ(alt_at_point(32767, 32767).raw(), 9 * 256);

    EXPECT_EQ(alt_at_point(-1, 100).raw(), 0);
    EXPECT_EQ(alt_at_point(100, -5).raw(), 0);
}

TEST_F(MapGrid, HeightUnderACeiling)
{
    map_element(3, 3)->Alt = 2;
    map_element(4, 3)->Alt = 2;
    map_element(3, 4)->Alt = 2;
    map_element(4, 4)->Alt = 2;
    s16 x = 3 * 256 + 200, z = 3 * 256 + 10;  // quarter 1
    // This function's raw result is 8 times finer than that of alt_at_point, hence the extra
    // factor. Its ceiling argument is in the coarser unit.
    s32 ground8 = 2 * 256 * 8;
    EXPECT_EQ(alt_at_point_under_height(x, z, FineHeight(100000)).raw(), ground8);
    set_mapel_col_columns(map_element(3, 3), 2, map_coord_to_collision_qbit_index(x, z));
    // The low 12 bits of ColumnHead hold the column's index. 0 means no column, so the first one
    // handed out is 1.
    EXPECT_EQ(map_element(3, 3)->ColumnHead & 0xFFF, 1);
    // Level 2 in quarter 1 sets bit 2 of that quarter's mask, which is 4.
    EXPECT_EQ(columns[1].QBits[1], 4u);
    // The solid bit 2 puts the standing height two steps of 0x8000 above the ground: 4096 + 65536
    // = 69632. The ceiling, 800000 in the same unit, lies above that.
    EXPECT_EQ(alt_at_point_under_height(x, z, FineHeight(100000)).raw(), ground8 + 2 * 0x8000);
    // This ceiling is only one step above the ground, below the solid level, so the search falls
    // back to the ground.
    EXPECT_EQ(alt_at_point_under_height(x, z, FineHeight((ground8 + 0x8000) / 8)).raw(), ground8);
    // Another quarter of the same cell is not solid there.
    EXPECT_EQ(alt_at_point_under_height(3 * 256 + 10, 3 * 256 + 10, FineHeight(100000)).raw(), ground8);
    EXPECT_EQ(alt_at_point_under_height(-1, 0, FineHeight(100000)).raw(), 0);
}

TEST_F(MapGrid, CollisionQuartersAndColumnExhaustion)
{
    // A cell is split at 128 on both axes, and the quarters are numbered round it, not row by row:
    // (0, 128) is quarter 3.
    EXPECT_EQ(map_coord_to_collision_qbit_index(0, 0), 0);
    EXPECT_EQ(map_coord_to_collision_qbit_index(128, 0), 1);
    EXPECT_EQ(map_coord_to_collision_qbit_index(128, 128), 2);
    EXPECT_EQ(map_coord_to_collision_qbit_index(0, 128), 3);
    // Each cell without a column takes a new one, so these calls use up columns 1 to 15.
    for (int i = 0; i < 15; i++)
        set_mapel_col_columns(map_element(i, 0), 0, 0);
    EXPECT_EQ(next_col_column, 16);
    set_mapel_col_columns(map_element(50, 50), 0, 0);
    // With no column left the cell keeps its head of 0 and the failure is logged, so the map stays
    // usable.
    EXPECT_EQ(map_element(50, 50)->ColumnHead, 0);
    EXPECT_NE(log_text().find("KRVN: set_mapel_col_columns: out of col_columns"), std::string::npos);
    // Cell (0, 0) already has column 1 from the loop, so this works with none left to hand out.
    // The negative level sets no bit other than bit 0.
    set_mapel_col_columns(map_element(0, 0), -3, 0);
    EXPECT_EQ(columns[1].QBits[0], 1u);
}

TEST_F(MapGrid, SlopeRule)
{
    // Cells on the map's edge report a fixed 63, far above the walking limits, which keeps walkers
    // off the border.
    EXPECT_EQ(alt_change_at_tile(0, 5, nullptr).raw(), 63);
    EXPECT_EQ(alt_change_at_tile(127, 5, nullptr).raw(), 63);
    EXPECT_TRUE(compute_map_tile_is_blocking_walk(0, 40));
    EXPECT_FALSE(compute_map_tile_is_blocking_walk(40, 40));
    s32 out = 0;
    // The second result is optional, as the null arguments above show; a level cell gives 256.
    alt_change_at_tile(40, 40, &out);
    EXPECT_EQ(out, 256);

    // Cell (60, 60) has corners differing by 13 (s = 104).
    map_element(61, 61)->Alt = 13;
    EXPECT_EQ(alt_change_at_tile(60, 60, nullptr).raw(), 13);
    // The rule compares in eighths: 13 * 8 = 104 is over the limit of 98. Four such cells around a
    // tile block it, while the three in the row below do not.
    EXPECT_EQ(count_tiles_around_steeper_than(60, 60, EighthHeight(98)), 4u);  // the four cells sharing the corner
    EXPECT_TRUE(compute_map_tile_is_blocking_walk(60, 60));
    // A step along a whole row: the cells of row 80 have s = 104, their
    // neighbours above and below are flat, so only three steep cells lie
    // around (80, 80).
    for (int x = 0; x < 128; x++)
        for (int z = 81; z < 128; z++)
            map_element(x, z)->Alt = 13;
    EXPECT_EQ(alt_change_at_tile(80, 80, nullptr).raw(), 13);
    EXPECT_EQ(count_tiles_around_steeper_than(80, 80, EighthHeight(98)), 3u);
    EXPECT_FALSE(compute_map_tile_is_blocking_walk(80, 80));
    // Steeper than 130 blocks on its own.
    map_element(91, 41)->Alt = 17;
    EXPECT_TRUE(compute_map_tile_is_blocking_walk(90, 40));

    // The flags hold a stored copy of the slope rule, so they follow changes of Alt only when this
    // is run again.
    update_map_flags();
    EXPECT_TRUE(map_element(0, 0)->Flags2 & MEF2_SlopeBlocksWalk);
    EXPECT_TRUE(map_element(60, 60)->Flags2 & MEF2_SlopeBlocksWalk);
    EXPECT_FALSE(map_element(40, 40)->Flags2 & MEF2_SlopeBlocksWalk);
}

TEST_F(MapGrid, MapwhoChainsKeepTheirLinks)
{
    // Coordinates 300 to 330 all fall in cell (1, 1), as 256 units make a cell. Things are added
    // at the head, so the chain reads backwards from the order they were made.
    s16 a = make_thing(TT_PERSON, 1, 300, 300);
    s16 b = make_thing(TT_PERSON, 1, 310, 310);
    s16 s = make_sthing(TT_STATIC, 0, 320, 320);
    s16 c = make_thing(TT_PERSON, 1, 330, 330);
    EXPECT_EQ(chain(1, 1), std::vector<s16>({c, s, b, a}));
    // The first thing on a chain has no previous one, marked by 0. Things and simple things share
    // one chain, so links must lead across both pools.
    EXPECT_EQ(things[c].MapwhoPrev, 0);
    EXPECT_EQ(sthings[s].MapwhoPrev, c);
    EXPECT_EQ(things[b].MapwhoPrev, s);
    EXPECT_TRUE(on_mapwho(&things[b]));
    EXPECT_EQ(get_mapwho_thing_index(1, 1), c);
    EXPECT_EQ(get_mapwho_thing_index(128, 1), 0);
    EXPECT_EQ(get_mapwho_thing_index(1, -1), 0);

    delete_node(&things[b]);
    EXPECT_EQ(chain(1, 1), std::vector<s16>({c, s, a}));
    EXPECT_EQ(things[a].MapwhoPrev, s);
    EXPECT_EQ(things[b].MapwhoNext, 0);
    EXPECT_FALSE(on_mapwho(&things[b]));
    // A second unlink of a thing that is no longer on the chain changes nothing.
    things[b].MapwhoPrev = 0;
    delete_node(&things[b]);
    EXPECT_EQ(chain(1, 1), std::vector<s16>({c, s, a}));

    delete_snode(&sthings[s]);
    EXPECT_EQ(chain(1, 1), std::vector<s16>({c, a}));

    // Moving within the cell keeps the chain; moving across cells relinks.
    move_mapwho(&things[a], 400 << 8, 5, 400 << 8);
    EXPECT_EQ(chain(1, 1), std::vector<s16>({c, a}));
    move_mapwho(&things[a], 600 << 8, 6, 300 << 8);
    EXPECT_EQ(chain(1, 1), std::vector<s16>({c}));
    EXPECT_EQ(chain(2, 1), std::vector<s16>({a}));
    EXPECT_EQ(thing_fine_y(&things[a]).raw(), 6);

    // Off the map: nothing changes at all.
    move_mapwho(&things[a], 0x800000, 9, 300 << 8);
    EXPECT_EQ(things[a].X, 600 << 8);
    EXPECT_EQ(thing_fine_y(&things[a]).raw(), 6);
    EXPECT_EQ(chain(2, 1), std::vector<s16>({a}));

    // Flag2 0x1000000: the position changes, the chain does not.
    things[a].Flag2 |= TgF2_Unkn1000000;
    move_mapwho(&things[a], 5000 << 8, 0, 5000 << 8);
    EXPECT_EQ(things[a].X, 5000 << 8);
    EXPECT_EQ(chain(2, 1), std::vector<s16>({a}));

    clear_mapwho_on_whole_map();
    EXPECT_TRUE(chain(1, 1).empty());
    EXPECT_TRUE(chain(2, 1).empty());
}

// A cell's walk visits its chain in order while the visit at its second
// thing frees, moves or adds things of the chain, or walks the cell again
// itself and frees there: the walk goes on with the next thing still on the
// chain, and visits nothing freed nor anything put on the chain meanwhile.
TEST_F(MapGrid, ACellWalkGoesOnPastWhatItsVisitsTakeOffTheChain)
{
    struct Walk {
        s16 A, B, C, D, S;  // the chain D, S, C, B, A: made in the order A, B, C, S, D
    };
    // Static because the rows' plain function pointers can only hold lambdas without captures, so
    // they reach the indices this way.
    static Walk w;
    struct Row {
        const char *Name;
        void (*AtS)();  // what the visit of the second thing, S, does
        // A function and not a list, as the indices are known only once the row's things have been
        // made.
        std::vector<s16> (*Seen)();
    } rows[] = {
        {"frees itself", [] { delete_snode(&sthings[w.S]); remove_sthing(w.S); },
            [] { return std::vector<s16>{w.D, w.S, w.C, w.B, w.A}; }},
        {"frees the next one", [] { delete_node(&things[w.C]); remove_thing(w.C); },
            [] { return std::vector<s16>{w.D, w.S, w.B, w.A}; }},
        {"frees the next two", [] {
             for (s16 i : {w.C, w.B}) {
                 delete_node(&things[i]);
                 remove_thing(i);
             }
         }, [] { return std::vector<s16>{w.D, w.S, w.A}; }},
        {"moves the next one to another cell and back", [] {
             // Coming back puts the thing at the head, which the walk has already passed, so it is
             // not visited.
             move_mapwho(&things[w.C], things[w.C].X + (256 << 8), 0, things[w.C].Z);
             move_mapwho(&things[w.C], things[w.C].X - (256 << 8), 0, things[w.C].Z);
         }, [] { return std::vector<s16>{w.D, w.S, w.B, w.A}; }},
        {"frees the next one and makes a thing in its slot on the cell", [] {
             delete_node(&things[w.C]);
             remove_thing(w.C);
             // The new thing may carry the index the walk had in store as its next one, so the
             // index alone cannot tell whether that thing is still the one to visit.
             const s16 again = get_new_thing();
             things[again].Type = TT_PERSON;
             things[again].SelfIndex = again;
             // Stale links from the slot's earlier use are cleared before the thing is linked in.
             things[again].MapwhoPrev = things[again].MapwhoNext = 0;
             add_node_thing(again);  // where the freed thing stood
         }, [] { return std::vector<s16>{w.D, w.S, w.B, w.A}; }},
        {"walks the cell again and frees the next one there", [] {
             // A second walk of the same chain inside the first: what it frees must also be
             // skipped by the outer one.
             for_each_thing_on_mapwho(map_element(3, 3)->MapwhoHead, 100, [](s16 i) {
                 if (i == w.C) {
                     delete_node(&things[i]);
                     remove_thing(i);
                 }
                 return true;
             });
         }, [] { return std::vector<s16>{w.D, w.S, w.B, w.A}; }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        // Each row changes the chain, so the pools and the cells are emptied and the five things
        // made again.
        init_things();
        clear_mapwho_on_whole_map();
        w.A = make_thing(TT_PERSON, 1, 3 * 256 + 10, 3 * 256 + 10);
        w.B = make_thing(TT_PERSON, 1, 3 * 256 + 20, 3 * 256 + 20);
        w.C = make_thing(TT_VEHICLE, 1, 3 * 256 + 30, 3 * 256 + 30);
        w.S = make_sthing(TT_STATIC, 0, 3 * 256 + 40, 3 * 256 + 40);
        w.D = make_thing(TT_PERSON, 1, 3 * 256 + 50, 3 * 256 + 50);
        for (s16 i : {w.A, w.B, w.C, w.D})
            things[i].SelfIndex = i;
        sthings[w.S].SelfIndex = w.S;
        std::vector<s16> seen;
        EXPECT_TRUE(for_each_thing_on_mapwho(map_element(3, 3)->MapwhoHead, 100, [&](s16 i) {
            seen.push_back(i);
            if (i == w.S)
                r.AtS();
            return true;
        }));
        EXPECT_EQ(seen, r.Seen());
        // No walk may stay registered once it ends, the nested one included.
        EXPECT_EQ(mapwho_walks_open, nullptr);
        EXPECT_EQ(world_check(), "");
    }
}

TEST_F(MapGrid, OffMapThingsAreNeverLinked)
{
    s16 a = get_new_thing();
    things[a].X = -256;
    things[a].Z = 100 << 8;
    // 77 is a marker: had the refused call touched the links, it would be gone.
    things[a].MapwhoNext = 77;
    add_node_thing(a);
    EXPECT_EQ(things[a].MapwhoNext, 77);
    EXPECT_EQ(things[a].MapwhoPrev, 0);
    // A negative position must not be turned into some other cell's index, so every cell is
    // checked for a stray head.
    for (int z = 0; z < 128; z++)
        for (int x = 0; x < 128; x++)
            ASSERT_EQ(map_element(x, z)->MapwhoHead, 0);
}

TEST_F(MapGrid, SimpleThingsWrapAroundTheMapEdges)
{
    s16 s = make_sthing(TT_SPARK, 0, 10, 300);
    // One cell is 1 << 16 here, so x lies in cell -1 with 0x1234 left over. It wraps to cell 127
    // and keeps that remainder.
    s32 x = -(1 << 16) + 0x1234, z = 300 << 8;
    // The coordinates go in by pointer because the wrapped values are written back for the caller.
    move_smapwho(&sthings[s], &x, 99, &z);
    EXPECT_EQ(x, (127 << 16) | 0x1234);
    EXPECT_EQ(z, 300 << 8);
    EXPECT_EQ(sthings[s].X, x);
    EXPECT_EQ(thing_y_stored(&sthings[s]), 99);
    EXPECT_EQ(chain(127, 1), std::vector<s16>({s}));
    EXPECT_TRUE(chain(0, 1).empty());
    x = (128 << 16) + 5;
    move_smapwho(&sthings[s], &x, 99, &z);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(chain(0, 1), std::vector<s16>({s}));
}

TEST_F(MapGrid, CoordinateClampingAndFloorTextures)
{
    // x and z are limited to 0 to 32767, but y may be negative, down to -32767.
    struct Case {
        s32 x, y, z;
        s16 ex, ey, ez;
    } cases[] = {{-5, 0, 10, 0, 0, 10}, {40000, 40000, -1, 32767, 32767, 0}, {100, -40000, 200, 100, -32767, 200}};
    for (const Case &c : cases) {
        s16 ox = c.x == c.ex ? c.ex : 1, oy = 1, oz = 1;
        EXPECT_TRUE(map_coords_limit(&ox, &oy, &oz, c.x, c.y, c.z));
        EXPECT_EQ(ox, c.ex);
        EXPECT_EQ(oy, c.ey);
        EXPECT_EQ(oz, c.ez);
    }
    s16 ox = 10, oz = 20;
    // Values within range give false, and an output that is null is skipped. With all three null
    // the answer is false even for values off the map.
    EXPECT_FALSE(map_coords_limit(&ox, nullptr, &oz, 10, 0, 20));
    EXPECT_FALSE(map_coords_limit(nullptr, nullptr, nullptr, -1, -1, -1));

    // The texture index is the low 14 bits; the two top bits hold something else and are masked
    // off.
    map_element(2, 3)->Texture = 0xC123;
    EXPECT_EQ(floor_texture_at_point(2 * 256 + 5, 3 * 256 + 5), 0x0123);
    EXPECT_EQ(floor_texture_at_point(-1, 5), 0);
}

TEST_F(MapGrid, OldCellRecordsAreConverted)
{
    // An old record is 24 bytes with its 16-bit values low byte first, so 0x34, 0x12 at offset 10
    // becomes the height 0x1234.
    u8 old[24] = {};
    old[0] = 0x00;
    old[1] = 0x90;  // texture 0x9000, negative as s16
    old[4] = 7;
    old[10] = 0x34;
    old[11] = 0x12;
    old[13] = 0x04;
    old[22] = 0x05;
    MapElement el;
    refresh_old_my_big_map_format(&el, old, 9);
    // Up to version 9 a negative texture is converted: 0x9000 is -28672 as s16, and 28672 - 32768
    // = -4096, stored as 0xF000. From version 10 the value is taken as it stands.
    EXPECT_EQ(el.Texture, (u16)(s16)(-(s16)0x9000 - 32768));
    EXPECT_EQ(el.Ambient, 7);
    EXPECT_EQ(el.Alt, 0x1234);
    EXPECT_EQ(el.Flags2, 0x04);
    EXPECT_EQ(el.ColumnHead, 5);
    refresh_old_my_big_map_format(&el, old, 10);
    EXPECT_EQ(el.Texture, 0x9000);
}

} // namespace
