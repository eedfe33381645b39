// Memory arenas (best fit, split, merge, spill to the low block, the bound on
// arena records) and load-file tables.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_test_env.h"
#include "lqfile.h"
#include "lqmemory.h"
#include "rnc_pack.h"

namespace {

// Only an arena's exact start address matches; a pointer into its middle gives null. Free arenas
// are found too, which lets the tests examine memory after it was freed.
const TqMemoryArena *arena_of(const void *p)
{
    for (const TqMemoryArena *a = &memory_arenas[0]; a != nullptr; a = a->Next)
        if (a->Pointer == p)
            return a;
    return nullptr;
}

// Counts used and free records of both blocks, so a fresh setup already has one free arena per
// block.
int arena_count(void)
{
    int n = 0;
    for (const TqMemoryArena *a = &memory_arenas[0]; a != nullptr; a = a->Next)
        n++;
    return n;
}

bool in_low_block(const void *p)
{
    const u8 *b = memory_blocks[1].Pointer;
    return (const u8 *)p >= b && (const u8 *)p < b + memory_blocks[1].Size;
}

bool all_zero(const void *p, size_t n)
{
    const u8 *b = (const u8 *)p;
    for (size_t i = 0; i < n; i++)
        if (b[i] != 0)
            return false;
    return true;
}

// Arenas are process-wide state, so each test resets them before setup and again at the end. The
// log is built from dir and must be declared after it. The second setup returns 0 because the
// memory is already set up.
struct FreshMemory : ::testing::Test {
    CoreTempDir dir;
    CoreScopedLog log{dir};
    void SetUp() override
    {
        LqMemoryReset();
        ASSERT_EQ(LqMemorySetup(), 1);
        ASSERT_EQ(LqMemorySetup(), 0);
    }
    void TearDown() override { LqMemoryReset(); }
};

} // namespace

TEST_F(FreshMemory, SmallAndEmptyRequestsTakeOneAlignedZeroedUnit)
{
    EXPECT_EQ(lqMemoryAvailable.TotalSize, LQ_MEMORY_NORMAL_SIZE + LQ_MEMORY_LOW_SIZE);
    EXPECT_EQ(lqMemoryAvailable.SmallestFree, LQ_MEMORY_LOW_SIZE);
    u8 *a = (u8 *)LqMemoryAlloc(1);
    u8 *z = (u8 *)LqMemoryAlloc(0);
    u8 *l = (u8 *)LqMemoryAllocLow(1);
    ASSERT_TRUE(a && z && l);
    EXPECT_EQ(arena_of(a)->Size, LQ_MEMORY_ALIGN);
    EXPECT_EQ(arena_of(z)->Size, LQ_MEMORY_ALIGN);  // never an arena of size 0
    EXPECT_EQ(arena_of(z)->Used, 1);
    EXPECT_EQ(arena_of(l)->Size, LQ_MEMORY_ALIGN);
    EXPECT_TRUE(in_low_block(l));
    EXPECT_FALSE(in_low_block(a));
    for (u32 size : {1u, 3u, 8u, 17u, 100u, 4097u}) {
        void *p = LqMemoryAlloc(size);
        EXPECT_EQ((uintptr_t)p % LQ_MEMORY_ALIGN, 0u) << size;
    }
    // Freed memory comes back zero-filled.
    memset(a, 0xAB, 16);
    EXPECT_EQ(LqMemoryFree(a), 1);
    u8 *again = (u8 *)LqMemoryAlloc(16);
    EXPECT_EQ(again, a);  // best fit: the freed unit
    EXPECT_TRUE(all_zero(again, 16));
    // Six one-unit arenas are in use: again, z, l and the loop's requests for 1, 3 and 8 bytes.
    // The requests for 17, 100 and 4097 round up to 32, 112 and 4112, which makes 4352 bytes.
    EXPECT_EQ(lqMemoryAvailable.UsedSize, 6u * 16 + 32 + 112 + 4112);
}

// The blocks start zeroed; a new arena is cleared where earlier ones wrote,
// and only within itself.
TEST_F(FreshMemory, ReusedBytesAreClearedAndNeighboursKept)
{
    u8 *a = (u8 *)LqMemoryAlloc(64);
    u8 *b = (u8 *)LqMemoryAlloc(64);
    // b must directly follow a, or the check on b[0] below would not catch a clear that runs too
    // far.
    ASSERT_EQ(b, a + 64);
    memset(a, 0xAB, 64);
    memset(b, 0xCD, 64);
    EXPECT_EQ(LqMemoryFree(a), 1);
    u8 *c = (u8 *)LqMemoryAlloc(32);
    ASSERT_EQ(c, a);
    EXPECT_TRUE(all_zero(c, 32));
    EXPECT_EQ(b[0], 0xCD);
    EXPECT_EQ(LqMemoryFree(c), 1);
    // With b gone too the block is one free arena again; without that merge the request for its
    // full size could not succeed.
    EXPECT_EQ(LqMemoryFree(b), 1);
    // The whole block again: the written bytes and the never used ones.
    u8 *all = (u8 *)LqMemoryAlloc(LQ_MEMORY_NORMAL_SIZE);
    ASSERT_EQ(all, a);
    EXPECT_TRUE(all_zero(all, LQ_MEMORY_NORMAL_SIZE));
}

// Resident pages among those wholly inside [p, p + len).
size_t resident_pages(const u8 *p, size_t len)
{
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    // The start is rounded up and the end down to whole pages, which needs a page size that is a
    // power of two. With 4096-byte pages, address 0x1100 and length 0x2000 give 0x2000 to 0x3000,
    // one page.
    const uintptr_t first = ((uintptr_t)p + page - 1) & ~(page - 1);
    const uintptr_t last = ((uintptr_t)p + len) & ~(page - 1);
    if (last <= first)
        return 0;
    // mincore fills one byte per page, and only its lowest bit tells whether the page is resident.
    // If the call fails, the largest size_t is returned, which the caller must test for.
    std::vector<unsigned char> in_core((last - first) / page);
    if (mincore((void *)first, last - first, in_core.data()) != 0)
        return (size_t)-1;
    size_t n = 0;
    for (unsigned char c : in_core)
        n += c & 1;
    return n;
}

// A large request is zero without being written: a reservation that is used
// only in part costs only the pages that are used.
TEST_F(FreshMemory, LargeRequestLeavesItsPagesUntouched)
{
    const u32 size = 8u << 20;
    const size_t pages = size / (size_t)sysconf(_SC_PAGESIZE);
    // If the pages are already resident before the request, the count after it would prove
    // nothing, so the test is skipped. With 4096-byte pages the 8 MiB are 2048 pages, of which up
    // to 128 are tolerated.
    const size_t before = resident_pages(memory_blocks[0].Pointer, size);
    ASSERT_NE(before, (size_t)-1);
    if (before > pages / 16)
        GTEST_SKIP() << "the block was given out of memory used before in this process";
    u8 *p = (u8 *)LqMemoryAlloc(size);
    ASSERT_EQ(p, memory_blocks[0].Pointer);
    EXPECT_LE(resident_pages(p, size), pages / 16);
    // The bytes are read after the count, since reading can itself bring pages in.
    EXPECT_EQ(p[0] | p[size / 2] | p[size - 1], 0);
}

TEST_F(FreshMemory, FreeingNeighboursInEitherOrderMergesThem)
{
    // Order 0 frees a and then b, order 1 the reverse, so the second free merges once with the
    // preceding and once with the following neighbour.
    for (int order = 0; order < 2; order++) {
        SCOPED_TRACE(order);
        int base = arena_count();
        void *a = LqMemoryAlloc(1000);
        void *b = LqMemoryAlloc(2000);
        void *c = LqMemoryAlloc(3000);  // keeps a and b away from the free tail
        EXPECT_EQ(arena_count(), base + 3);
        EXPECT_EQ(LqMemoryFree(order ? b : a), 1);
        EXPECT_EQ(LqMemoryFree(order ? a : b), 1);
        const TqMemoryArena *m = arena_of(a);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Used, 0);
        EXPECT_EQ(m->Size, 1008u + 2000u);
        EXPECT_EQ(arena_count(), base + 2);
        // Freeing c joins everything back into the tail.
        EXPECT_EQ(LqMemoryFree(c), 1);
        EXPECT_EQ(arena_count(), base);
        EXPECT_EQ(arena_of(a)->Size, LQ_MEMORY_NORMAL_SIZE);
    }
}

TEST_F(FreshMemory, BadFreesChangeNothing)
{
    u8 *a = (u8 *)LqMemoryAlloc(64);
    TqMemoryAvailable before = lqMemoryAvailable;
    EXPECT_EQ(LqMemoryFree(nullptr), -1);
    EXPECT_EQ(LqMemoryFree(a + 16), -1);
    int dummy;
    EXPECT_EQ(LqMemoryFree(&dummy), -1);
    EXPECT_EQ(memcmp(&before, &lqMemoryAvailable, sizeof(before)), 0);
    EXPECT_EQ(LqMemoryFree(a), 1);
    EXPECT_EQ(LqMemoryFree(a), -1);  // already free
}

TEST_F(FreshMemory, NormalRequestsSpillIntoTheLowBlockSilently)
{
    void *big = LqMemoryAlloc(LQ_MEMORY_NORMAL_SIZE - 4096);
    ASSERT_NE(big, nullptr);
    std::string before = log.text();
    void *spill = LqMemoryAlloc(100000);
    ASSERT_NE(spill, nullptr);
    EXPECT_TRUE(in_low_block(spill));
    EXPECT_EQ(log.text(), before);
    // Neither block can hold it: null and the low block's log line.
    EXPECT_EQ(LqMemoryAlloc(LQ_MEMORY_LOW_SIZE), nullptr);
    EXPECT_NE(log.text().find("Error: Vuvoz: LqMemoryAllocLow: failed memory allocation of 524288 bytes\n"),
              std::string::npos);
    // Rounded up in plain 32-bit arithmetic this size would wrap to 0 and pass for a tiny request.
    EXPECT_EQ(LqMemoryAlloc(0xFFFFFFFFu), nullptr);  // no overflow in the rounding
}

TEST_F(FreshMemory, ArenaRecordsBoundTheSplits)
{
    std::vector<void *> held;
    for (;;) {
        void *p = LqMemoryAlloc(32);
        if (p == nullptr)
            break;
        held.push_back(p);
        // Stops the loop should the allocator never run out of records; memory itself is far from
        // short, as 254 arenas of 32 bytes take 8128.
        ASSERT_LT(held.size(), 1000u);
    }
    // 256 records: the free rest of each block and 254 used ones; with no
    // record left neither block can be split any more.
    EXPECT_EQ(arena_count(), LQ_MEMORY_ARENAS_COUNT);
    EXPECT_EQ(held.size(), (size_t)LQ_MEMORY_ARENAS_COUNT - 2);
    // An exact fit still succeeds without a record to spare.
    u32 rest = 0;
    // Finds the free rest of the normal block; asking for exactly its size needs no split, hence
    // no new record.
    for (const TqMemoryArena *a = &memory_arenas[0]; a != nullptr; a = a->Next)
        if (!a->Used && memory_blocks[a->BlockIndex].LowFlag == 0)
            rest = a->Size;
    ASSERT_GT(rest, 0u);
    EXPECT_NE(LqMemoryAlloc(rest), nullptr);
}

TEST_F(FreshMemory, GrowAndShrinkInPlace)
{
    void *a = LqMemoryAlloc(100);
    void *b = LqMemoryAlloc(100);
    // Both arenas are 112 bytes. Shrinking to 40 keeps 48 and leaves 64 free between a and b,
    // which is what the growth to 112 takes back.
    EXPECT_EQ(LqMemoryShrink(&a, 40), 1);
    EXPECT_EQ(arena_of(a)->Size, 48u);
    EXPECT_EQ(LqMemoryShrink(&a, 48), 1);
    EXPECT_EQ(LqMemoryShrink(&a, 64), -1);
    memset(a, 0x77, 48);
    EXPECT_EQ(LqMemoryGrow(&a, 112), 1);  // takes back the freed tail
    EXPECT_EQ(arena_of(a)->Size, 112u);
    EXPECT_TRUE(all_zero((u8 *)a + 48, 64));
    EXPECT_EQ(LqMemoryGrow(&a, 112), 1);
    // Asking to grow to less than the present size returns 0, while a lack of room after the arena
    // returns -1.
    EXPECT_EQ(LqMemoryGrow(&a, 64), 0);
    EXPECT_EQ(LqMemoryGrow(&a, 200), -1);  // b follows
    EXPECT_EQ(LqMemoryGrow(&b, 100000), 1);  // the free tail follows b
    EXPECT_EQ(arena_of(b)->Size, 100000u);
}

TEST_F(FreshMemory, LoadFileTables)
{
    std::vector<unsigned char> plain(3000);
    for (size_t i = 0; i < plain.size(); i++)
        plain[i] = (unsigned char)(i % 7);
    std::vector<unsigned char> data(20000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (unsigned char)("tables"[i % 6] + (i / 997));
    core_write_bytes(dir / "plain.dat", plain);
    // The packed file has to come back unpacked, with SLength 20000 rather than the size on disk.
    core_write_bytes(dir / "packed.dat", rnc_test::rnc_pack(data));
    // Row names are short: load from within the scratch directory.
    std::string old_cwd = std::filesystem::current_path().string();
    // The working directory belongs to the whole process, so it is restored before the first
    // assertion that could leave the test early.
    std::filesystem::current_path(dir.path);
    std::string plain_name = "plain.dat", packed_name = "packed.dat", missing_name = "gone.dat";
    // gone_end starts non-null so that the later check proves the loader clears it.
    u8 *scratch = nullptr, *scratch_end = nullptr, *p = nullptr, *p_end = nullptr, *q = nullptr, *gone = nullptr,
       *gone_end = (u8 *)1;
    // The fifth row stays all zero and ends the table, since no count is passed to the calls.
    TqLoadFile table[5] = {};
    // This row reserves memory and reads no file: its SLength is given here, while for the file
    // rows the loader fills it in.
    snprintf(table[0].FName, sizeof(table[0].FName), "*scratch");
    table[0].Start = &scratch;
    table[0].SEnd = &scratch_end;
    table[0].SLength = 1000;
    table[0].Flags = LQ_DATALOAD_LOW_MEMORY;
    snprintf(table[1].FName, sizeof(table[1].FName), "%s", plain_name.c_str());
    table[1].Start = &p;
    table[1].SEnd = &p_end;
    snprintf(table[2].FName, sizeof(table[2].FName), "%s", missing_name.c_str());
    table[2].Start = &gone;
    table[2].SEnd = &gone_end;
    snprintf(table[3].FName, sizeof(table[3].FName), "%s", packed_name.c_str());
    table[3].Start = &q;
    // The missing file in row 2 is reported but does not stop the load, as row 3 is still filled.
    int failed = LqDataLoadAll(table);
    std::filesystem::current_path(old_cwd);
    EXPECT_EQ(failed, 1);
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(in_low_block(scratch));
    EXPECT_EQ(scratch_end, scratch + 1000);
    EXPECT_TRUE(all_zero(scratch, 1000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(table[1].SLength, 3000);
    EXPECT_EQ(p_end, p + 3000);
    EXPECT_EQ(memcmp(p, plain.data(), 3000), 0);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(gone_end, nullptr);
    EXPECT_EQ(table[2].SLength, 0);
    EXPECT_NE(log.text().find("Error: Vuvoz: LqDataLoadAll: " + missing_name + ": cannot load file\n"),
              std::string::npos);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(table[3].SLength, 20000);
    EXPECT_EQ(memcmp(q, data.data(), data.size()), 0);
    EXPECT_EQ(LqDataFindNameIndex(table, "*SCRATCH"), 0);
    EXPECT_EQ(LqDataFindNameIndex(table, "nothing"), -1);
    // The search goes by the address of the pointer variable, not by the memory it points to.
    EXPECT_EQ(LqDataFindStartIndex(table, &q), 3);
    EXPECT_EQ(LqDataLoad(&table[2]), LQ_DATALOAD_NO_FILE);
    EXPECT_EQ(LqDataFree(nullptr), 0);
    EXPECT_EQ(LqDataFreeAll(table), 1);
    EXPECT_EQ(scratch, nullptr);
    EXPECT_EQ(scratch_end, nullptr);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(lqMemoryAvailable.UsedSize, 0u);
}
