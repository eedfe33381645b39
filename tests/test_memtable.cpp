// The engine memory table: capacities, the block size and the carving.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game.h"
#include "lvobjctv.h"
#include "lvobjtext.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"

namespace {

// Start options and a fresh table for every test; the block and the spare area
// are the test's own buffers.
struct MemTableFixture : testing::Test {
    std::vector<u8> block;
    std::vector<u8> spare;

    void SetUp() override
    {
        ingame = InGame{};
        is_single_game = 0;
        cmdln_param_bcg = 1;
        exit_game = 0;
        game_perspective = 0;
        reset_memory_table();
    }
    void TearDown() override
    {
        reset_memory_table();
        engine_mem_alloc_ptr = nullptr;
        engine_mem_alloc_size = 0;
        tmaps_extra_buf = nullptr;
        tmaps_extra_len = 0;
        exit_game = 0;
        ingame = InGame{};
    }
    void give_block()
    {
        block.assign(engine_mem_alloc_size, 0xAA);
        engine_mem_alloc_ptr = block.data();
    }
    void give_spare(u32 len)
    {
        spare.assign(len, 0xAA);
        tmaps_extra_buf = spare.data();
        tmaps_extra_len = len;
    }
    // The "-w" start's sizes carved from a block of their own, no spare
    // buffer: gives what the carving returns.
    int carve_lower_memory()
    {
        ingame.LowerMemoryUse = 1;
        adjust_memory_use();
        give_block();
        give_spare(0);
        return init_memory(mem_game);
    }
    long block_offset(int row) const { return (long)((u8 *)mem_game[row].Buffer - block.data()); }
    long spare_offset(int row) const { return (long)((u8 *)mem_game[row].Buffer - spare.data()); }
};

}  // namespace

using MemTable = MemTableFixture;

TEST_F(MemTable, RowsAndLookups)
{
    EXPECT_EQ(memory_table_entries(mem_game), 39);
    EXPECT_STREQ(mem_game[0].Name, "my_big_map");
    EXPECT_EQ(mem_game[0].N, 16513u);
    EXPECT_STREQ(mem_game[35].Name, "bez edit");
    EXPECT_STREQ(mem_game[36].Name, "spare map buffer");
    EXPECT_EQ(mem_game[38].ItemSize, 22);
    EXPECT_EQ(get_memory_ptr_index((void **)&game_my_big_map), 0);
    EXPECT_EQ(get_memory_ptr_index((void **)&game_col_columns), 17);
    EXPECT_EQ(get_memory_ptr_index((void **)&game_commands), 34);
    EXPECT_EQ(get_memory_ptr_allocated_count((void **)&game_commands), 3100);
    EXPECT_EQ(get_memory_ptr_allocated_count((void **)&game_user_heap), 292228);
    void *not_in_table = nullptr;
    EXPECT_EQ(get_memory_ptr_index(&not_in_table), -1);
    EXPECT_EQ(get_memory_ptr_allocated_count(&not_in_table), -1);
    for (int i = 0; i < MemG_COUNT; i++)
        EXPECT_EQ(mem_game_index_is_prim(i), i >= 18 && i <= 23) << i;
}

TEST_F(MemTable, BlockSizeWithAndWithoutLowerMemoryUse)
{
    // The 18 summed arrays: item size, count, count with "-w".
    struct Summed {
        u32 size, count, lower;
    };
    const Summed summed[] = {
        {28, 2000, 1},    {32, 1200, 1},    {1, 101, 1},       {32, 1200, 1000},  {39, 18000, 1124},
        {5, 45001, 2500}, {16, 4001, 1000}, {11, 4001, 700},   {8, 45000, 18000}, {10, 2000, 2000},
        {32, 800, 2000},  {40, 1300, 2000}, {32, 15000, 11000}, {40, 10000, 11000}, {36, 2000, 1500},
        {32, 4000, 1000}, {6, 26000, 16000}, {14, 13000, 9000},
    };
    u32 sum = 0, sum_lower = 0;
    for (const Summed &s : summed) {
        sum += s.size * s.count;
        sum_lower += s.size * s.lower;
    }
    adjust_memory_use();
    EXPECT_EQ(engine_mem_alloc_size, (sum + 2850000 + 65535) / 65536 * 65536);
    EXPECT_EQ(engine_mem_alloc_size, 5898240u);
    EXPECT_EQ(game_perspective, 0);
    EXPECT_EQ(mem_game[MemG_OBJECT_FACES3].N, 15000u);

    ingame.LowerMemoryUse = 1;
    adjust_memory_use();
    // The summed size plus 2000000 (3538944 bytes) would leave the arrays
    // reaching into the string pool at the block's end; the block grows by
    // the 64 KiB steps that keep them clear of it.
    EXPECT_GT(engine_mem_alloc_size, (sum_lower + 2000000 + 65535) / 65536 * 65536);
    EXPECT_EQ(engine_mem_alloc_size, 3604480u);
    EXPECT_EQ(game_perspective, 5);
    EXPECT_EQ(mem_game[MemG_OBJECT_FACES3].N, 11000u);
    EXPECT_EQ(mem_game[MemG_OBJECT_FACES4].N, 11000u);
    EXPECT_EQ(mem_game[MemG_OBJECTIVES].N, 1u);
    EXPECT_EQ(mem_game[MemG_PRIM_OBJECT_FACES3].N, 2000u);
    EXPECT_EQ(mem_game[MemG_MY_BIG_MAP].N, 16513u);  // not a lowered row

    // The template rows are raised only in a single mission or a normal start.
    reset_memory_table();
    cmdln_param_bcg = 0;
    is_single_game = 0;
    adjust_memory_use();
    EXPECT_EQ(mem_game[MemG_PRIM_OBJECT_FACES3].N, 800u);
    EXPECT_EQ(mem_game[MemG_PRIM_OBJECT_FACES4].N, 1300u);
    EXPECT_EQ(mem_game[MemG_OBJECTS].N, 1500u);
    is_single_game = 1;
    adjust_memory_use();
    EXPECT_EQ(mem_game[MemG_PRIM_OBJECT_FACES4].N, 2000u);
}

TEST_F(MemTable, CarvingPlacesRowsFromTheLastDown)
{
    adjust_memory_use();
    give_block();
    give_spare(4000);
    ASSERT_EQ(init_memory(mem_game), 1);
    EXPECT_EQ(exit_game, 0);
    // Row 38 (4404-byte step) does not fit the 4000 spare bytes: first in the
    // block, after the 8192 bytes of objective texts.
    EXPECT_EQ(block_offset(MemG_LEVEL_MISCS), 8192);
    // Rows 37 (640 bytes, step 644) and 36 (101 bytes, step 104) fit.
    EXPECT_EQ(spare_offset(MemG_USED_LVL_OBJECTIVES), 0);
    EXPECT_EQ(spare_offset(MemG_SPARE_MAP_BUFFER), 644);
    EXPECT_EQ(block_offset(MemG_BEZIER_PTS), 8192 + 4404);
    // A template row never takes spare bytes, even when it would fit.
    EXPECT_EQ(block_offset(MemG_PRIM_OBJECTS), 2032700);
    // Row 10 (step 3568) no longer fits in the 3252 bytes left.
    EXPECT_EQ(block_offset(MemG_ANIM_TMAPS), 2730112);
    EXPECT_EQ(block_offset(MemG_MY_BIG_MAP), 4702932);
    // The last row carved ends well in front of the outro data and the string pool.
    EXPECT_LE(block_offset(MemG_MY_BIG_MAP) + 18 * 16513, (long)engine_mem_alloc_size - 104600);
    EXPECT_EQ(tmaps_extra_buf, spare.data() + 748);
    EXPECT_EQ(tmaps_extra_len, 3252u);
    // The scratch area starts where row 17 was carved and runs to the outro
    // data and the string pool.
    EXPECT_EQ(scratch_malloc_mem, block.data() + 2162084);
    EXPECT_EQ(block_offset(MemG_COL_COLUMNS), 2162084);
    EXPECT_EQ(scratch_malloc_size, engine_mem_alloc_size - 104600 - 2162084);
    // The scratch buffer holds a whole page and overlaps no carved array.
    ASSERT_NE(scratch_buf1, nullptr);
    EXPECT_GE(scratch_buf1_size, 65536u);
    EXPECT_TRUE(scratch_buf1 + scratch_buf1_size <= block.data() || scratch_buf1 >= block.data() + block.size());
    // Each pointer variable got its row's buffer.
    EXPECT_EQ((void *)game_my_big_map, mem_game[MemG_MY_BIG_MAP].Buffer);
    EXPECT_EQ((void *)game_commands, mem_game[MemG_COMMANDS].Buffer);
    EXPECT_EQ((void *)game_user_heap, mem_game[MemG_USER_HEAP].Buffer);
    // The first 32 bytes of the sort sprites are cleared.
    const u8 *ss = (const u8 *)game_sort_sprites;
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(ss[i], 0) << i;
    EXPECT_EQ(ss[32], 0xAA);
    propagate_memory_sizes();
    EXPECT_EQ(screen_points_limit, 45000u);
    EXPECT_EQ(draw_items_limit, 45001u);
    EXPECT_EQ(floor_tiles_limit, 18000u);
    EXPECT_EQ(prim_object_faces4_limit, 1300u);
    EXPECT_EQ(game_anim_tmaps_limit, 66u);
}

TEST_F(MemTable, LowerMemoryCarvingFitsItsBlock)
{
    ASSERT_EQ(carve_lower_memory(), 1);
    // Rows never overlap and all lie between the objective texts and the
    // outro data and string pool (40600 + 64000 bytes at the block's end).
    for (int i = 0; i < MemG_COUNT; i++) {
        long a = block_offset(i), a_end = a + (long)(mem_game[i].N * mem_game[i].ItemSize);
        EXPECT_GE(a, 8192) << i;
        EXPECT_LE(a_end, (long)engine_mem_alloc_size - 104600) << i;
        for (int j = i + 1; j < MemG_COUNT; j++) {
            long b = block_offset(j), b_end = b + (long)(mem_game[j].N * mem_game[j].ItemSize);
            EXPECT_TRUE(a_end <= b || b_end <= a) << i << " " << j;
        }
    }
    propagate_memory_sizes();
    EXPECT_EQ(draw_items_limit, 2500u);
    EXPECT_EQ(sort_lines_limit, 700u);
}

// With "-w" the campaign objectives' row holds 1000 records: a campaign with
// more objective lines takes 999 after the blank slot 0 and refuses the rest,
// and no byte of the block outside the row changes.
TEST_F(MemTable, LowerMemoryCampaignObjectivesStopAtTheirRow)
{
    ASSERT_EQ(carve_lower_memory(), 1);
    ASSERT_EQ(mem_game[MemG_USED_OBJECTIVES].N, 1000u);
    const long row = block_offset(MemG_USED_OBJECTIVES), row_end = row + 1000L * 32;
    const std::vector<u8> before = block;
    const u16 next_before = next_used_objective;
    next_used_objective = 1;
    const char line[] = "GAME_OBJ_P_DEAD( Thing(1,2) )";
    int taken = 0, refused = 0;
    for (int n = 0; n < 1200; n++) {
        if (parse_next_used_objective(line, sizeof(line), 0, 1, 1) > 0)
            taken++;
        else
            refused++;
    }
    EXPECT_EQ(taken, 999);
    EXPECT_EQ(refused, 201);
    EXPECT_EQ(next_used_objective, 1000);
    EXPECT_EQ(used_objective_at(999), &game_used_objectives[999]);
    EXPECT_EQ(used_objective_at(1000), nullptr);
    long changed_outside = 0;
    for (long i = 0; i < (long)block.size(); i++)
        if ((i < row || i >= row_end) && block[i] != before[i])
            changed_outside++;
    EXPECT_EQ(changed_outside, 0);
    next_used_objective = next_before;
}

TEST_F(MemTable, PresetBufferIsKept)
{
    adjust_memory_use();
    give_block();
    give_spare(0);
    static u8 own_heap[292228];
    mem_game[MemG_USER_HEAP].Buffer = own_heap;
    game_user_heap = nullptr;
    ASSERT_EQ(init_memory(mem_game), 1);
    EXPECT_EQ(mem_game[MemG_USER_HEAP].Buffer, own_heap);
    EXPECT_EQ(game_user_heap, nullptr);
    // The rows after it took no room for it: row 28 follows row 30 directly.
    EXPECT_EQ(block_offset(MemG_OBJECTIVES), block_offset(MemG_SCREEN_POINT_POOL) + 360004);
}

TEST_F(MemTable, MissingBlockFailsWithoutWildPointers)
{
    adjust_memory_use();
    engine_mem_alloc_ptr = nullptr;
    give_spare(2000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(init_memory(mem_game), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit_game, 1);
    EXPECT_EQ(scratch_malloc_mem, nullptr);
    EXPECT_EQ(scratch_malloc_size, 0u);
    EXPECT_EQ(scratch_buf1, nullptr);
    // Only the rows that fit the spare area have memory.
    EXPECT_EQ(spare_offset(MemG_USED_LVL_OBJECTIVES), 0);
    EXPECT_EQ(game_my_big_map, nullptr);
    EXPECT_EQ(game_commands, nullptr);
}

TEST_F(MemTable, ThingPoolsSitInTheUserHeap)
{
    static u8 heap[292228];
    std::memset(heap, 0x55, sizeof(heap));
    game_user_heap = heap;
    init_things_memory_with_user_heap();
    EXPECT_EQ((void *)things, heap + 124000);
    EXPECT_EQ((void *)sthings, heap + 124000);
    EXPECT_EQ(heap[33999], 0x55);
    EXPECT_EQ(heap[34000], 0);
    EXPECT_EQ(heap[291999], 0);
    EXPECT_EQ(heap[292000], 0x55);
    // 1000 things above slot 0's start and 1500 simple things below it.
    EXPECT_EQ((u8 *)&things[1000], heap + 292000);
    EXPECT_EQ((u8 *)&sthings[-1500], heap + 34000);
}

TEST_F(MemTable, InternalErrorsEndTheProgram)
{
    adjust_memory_use();
    give_block();
    give_spare(0);
    engine_mem_alloc_size = 100000;
    EXPECT_DEATH(init_memory(mem_game), "totlen <= engine_mem_alloc_size");
    engine_mem_alloc_size = 5898240;
    mem_game[MemG_DRAW_LIST].N = 0;
    EXPECT_DEATH(propagate_memory_sizes(), "draw_items_limit > 0");
}
