// Memory arenas carved from two blocks taken once, load-file tables, and the
// byte-block operations.
#include "lqmemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "lqassert.h"
#include "lqfile.h"
#include "lqlog.h"

// The module's path as assertions name it.
#define LQ_MEMORY_SOURCE "qvlibrary/src/x86-win-sdl2/smemory"

// Hands out zeroed memory from two large blocks and uses it to load tables of files. The arenas,
// used and free, form one doubly linked list that covers each block without gaps in address order,
// the normal block first; allocation splits a free arena and freeing merges neighbours again.
// Every change to an arena therefore has to keep that order, since growing and merging treat the
// list neighbour as the memory neighbour. LqMemorySetup must come first, and the allocating and
// loading functions call it themselves. The loaders write the resulting addresses through the
// pointers that each table row names.
TqMemoryBlock memory_blocks[LQ_MEMORY_BLOCKS_COUNT];
// A slot's place in this table says nothing about its address; only Next and Prev do. Used and
// free arenas of both blocks share these slots, so the table can run out before the memory does.
TqMemoryArena memory_arenas[LQ_MEMORY_ARENAS_COUNT];
u8 lqMemorySetup = 0;
TqMemoryAvailable lqMemoryAvailable;

namespace {

// LqDataLoad judges the returned name, not FName, when it looks for the leading "*".
const char *lqi_default_load_filename(TqLoadFile *ldfile)
{
    return ldfile->FName;
}

// Null before setup and after a reset, so every walk of the list then ends at once.
TqMemoryArena *lqi_arena_head = nullptr;

// Per block: the offset from which its bytes were never handed out. They are
// still zero as the system gave them, so clearing a new arena stops there and
// the pages of a large reservation that nobody writes are never touched.
u32 lqi_block_fresh[LQ_MEMORY_BLOCKS_COUNT];

// calloc's alignment is the arenas' alignment: no rounding of the block start.
static_assert(alignof(std::max_align_t) % LQ_MEMORY_ALIGN == 0, "block start alignment");

// Zeroes len bytes at p inside the given block, skipping the part that was
// never handed out, and marks the whole range as handed out.
void lqi_clear(u8 *p, u32 len, u8 block)
{
    u32 off = (u32)(p - memory_blocks[block].Pointer);
    u32 end = off + len;
    u32 &fresh = lqi_block_fresh[block];
    // With fresh at 64 and a range from 32 to 96, only bytes 32 to 63 are cleared and fresh moves
    // to 96. If a range starts above fresh, the gap counts as handed out too, which costs a later
    // memset but never leaves old data.
    if (off < fresh)
        memset(p, 0, (size_t)((end < fresh ? end : fresh) - off));
    if (end > fresh)
        fresh = end;
}

// Rounds a request up to the allocation unit; a request for 0 bytes takes one
// unit (an arena of size 0 would read as a free table slot). 0 on overflow.
u32 lqi_round_size(u32 size)
{
    if (size == 0)
        size = 1;
    // 0xFFFFFFF0 is the largest size that passes; anything above would wrap to a small number when
    // 15 is added.
    if (size > 0xFFFFFFFFu - (LQ_MEMORY_ALIGN - 1))
        return 0;
    // 100 becomes 115, and dropping the low four bits gives 112.
    return (size + LQ_MEMORY_ALIGN - 1) & ~(LQ_MEMORY_ALIGN - 1);
}

// The slot is not reserved: it counts as free until the caller gives it a Size other than 0. Null
// means the table is full.
TqMemoryArena *lqi_free_slot(void)
{
    for (int i = 0; i < LQ_MEMORY_ARENAS_COUNT; i++) {
        if (memory_arenas[i].Size == 0)
            return &memory_arenas[i];
    }
    return nullptr;
}

void lqi_link_after(TqMemoryArena *arena, TqMemoryArena *added)
{
    added->Prev = arena;
    // Must read arena->Next before the last line of this function overwrites it.
    added->Next = arena->Next;
    if (arena->Next != nullptr)
        arena->Next->Prev = added;
    arena->Next = added;
}

void lqi_unlink(TqMemoryArena *arena)
{
    if (arena->Prev != nullptr)
        arena->Prev->Next = arena->Next;
    else
        lqi_arena_head = arena->Next;
    if (arena->Next != nullptr)
        arena->Next->Prev = arena->Prev;
    // Zeroing Size returns the slot to the table, and the links are lost too, so callers must
    // fetch Next beforehand.
    memset(arena, 0, sizeof(*arena));
}

// Merges every free arena into a free previous arena of the same block.
void lqi_merge_free(void)
{
    TqMemoryArena *a = lqi_arena_head;
    while (a != nullptr) {
        // Saved first because lqi_unlink wipes the links of a. The arena after a then has the
        // merged one as its Prev, so a run of several free arenas collapses in one pass.
        TqMemoryArena *next = a->Next;
        TqMemoryArena *prev = a->Prev;
        // The last arena of one block and the first of the next are neighbours in the list but not
        // in memory, hence the block check.
        if (!a->Used && prev != nullptr && !prev->Used && prev->BlockIndex == a->BlockIndex) {
            prev->Size += a->Size;
            lqi_unlink(a);
        }
        a = next;
    }
}

void lqi_refresh_stats(void)
{
    TqMemoryAvailable st = {0, 0, 0, 0, 0xFFFFFFFFu};
    for (TqMemoryArena *a = lqi_arena_head; a != nullptr; a = a->Next) {
        st.TotalSize += a->Size;
        if (a->Used) {
            st.UsedSize += a->Size;
        } else {
            st.FreeSize += a->Size;
            if (a->Size > st.LargestFree)
                st.LargestFree = a->Size;
            if (a->Size < st.SmallestFree)
                st.SmallestFree = a->Size;
        }
    }
    // Arena sizes are multiples of 16, so masking changes only the start value of SmallestFree,
    // which reads 0xFFFFFFFC when nothing is free.
    st.TotalSize &= ~3u;
    st.FreeSize &= ~3u;
    st.UsedSize &= ~3u;
    st.LargestFree &= ~3u;
    st.SmallestFree &= ~3u;
    lqMemoryAvailable = st;
}

// Best fit among the free arenas of the wanted kind, split off its front.
void *lqi_alloc(u32 rounded, bool low)
{
    TqMemoryArena *best = nullptr;
    for (TqMemoryArena *a = lqi_arena_head; a != nullptr; a = a->Next) {
        if (a->Used || a->Size < rounded)
            continue;
        if ((memory_blocks[a->BlockIndex].LowFlag != 0) != low)
            continue;
        // Strictly smaller, so among equal sizes the first in the list wins.
        if (best == nullptr || a->Size < best->Size)
            best = a;
    }
    if (best == nullptr)
        return nullptr;
    if (best->Size != rounded) {
        // The slot is fetched before anything changes, so a full table makes the request fail with
        // the list intact. An exact fit needs no slot and still succeeds.
        TqMemoryArena *rest = lqi_free_slot();
        if (rest == nullptr)
            return nullptr;
        // The front is handed out and the rest is linked right behind it: 112 bytes taken from a
        // free 524288 leave an arena of 524176.
        rest->Pointer = best->Pointer + rounded;
        rest->Size = best->Size - rounded;
        rest->BlockIndex = best->BlockIndex;
        rest->Used = 0;
        lqi_link_after(best, rest);
        best->Size = rounded;
    }
    best->Used = 1;
    lqi_refresh_stats();
    lqi_clear(best->Pointer, rounded, best->BlockIndex);
    return best->Pointer;
}

TqMemoryArena *lqi_find_used(const void *ptr)
{
    if (ptr == nullptr)
        return nullptr;
    for (TqMemoryArena *a = lqi_arena_head; a != nullptr; a = a->Next) {
        // Only the exact start of an arena matches. A free one gives null, so releasing the same
        // address twice ends in -1 from LqMemoryFree.
        if (a->Pointer == ptr)
            return a->Used ? a : nullptr;
    }
    return nullptr;
}

} // namespace

// Called without a null check in LqDataLoad; the setter below puts the default back when given
// null.
TqDataLoadFilenameFunc modify_data_load_filename_function = lqi_default_load_filename;

// Does nothing and returns 0 when the arenas already exist, which is why every allocation can call
// it.
int LqMemorySetup(void)
{
    if (lqMemorySetup)
        return 0;
    memset(memory_blocks, 0, sizeof(memory_blocks));
    memset(memory_arenas, 0, sizeof(memory_arenas));
    memset(lqi_block_fresh, 0, sizeof(lqi_block_fresh));
    // Zeroed blocks: a large one comes straight from the system, untouched.
    memory_blocks[0].Pointer = (u8 *)std::calloc(1, LQ_MEMORY_NORMAL_SIZE);
    memory_blocks[0].LowFlag = 0;
    memory_blocks[0].Size = LQ_MEMORY_NORMAL_SIZE;
    LQASSERT(memory_blocks[0].Pointer != NULL, LQ_MEMORY_SOURCE);
    memory_blocks[1].Pointer = (u8 *)std::calloc(1, LQ_MEMORY_LOW_SIZE);
    memory_blocks[1].LowFlag = 1;
    memory_blocks[1].Size = LQ_MEMORY_LOW_SIZE;
    LQASSERT(memory_blocks[1].Pointer != NULL, LQ_MEMORY_SOURCE);
    for (int i = 0; i < 2; i++) {
        memory_arenas[i].Pointer = memory_blocks[i].Pointer;
        memory_arenas[i].Size = memory_blocks[i].Size;
        memory_arenas[i].Used = 0;
        memory_arenas[i].BlockIndex = (u8)i;
    }
    memory_arenas[0].Prev = nullptr;
    // Both blocks go into one list; LowFlag and BlockIndex keep them apart later.
    memory_arenas[0].Next = &memory_arenas[1];
    memory_arenas[1].Prev = &memory_arenas[0];
    memory_arenas[1].Next = nullptr;
    lqi_arena_head = &memory_arenas[0];
    lqMemorySetup = 1;
    lqi_refresh_stats();
    return 1;
}

// Frees the blocks themselves, so every address handed out before becomes invalid.
int LqMemoryReset(void)
{
    if (!lqMemorySetup)
        return 0;
    for (int i = 0; i < LQ_MEMORY_BLOCKS_COUNT && memory_blocks[i].Pointer != nullptr; i++)
        std::free(memory_blocks[i].Pointer);
    memset(memory_blocks, 0, sizeof(memory_blocks));
    memset(memory_arenas, 0, sizeof(memory_arenas));
    lqi_arena_head = nullptr;
    lqMemorySetup = 0;
    memset(&lqMemoryAvailable, 0, sizeof(lqMemoryAvailable));
    return 1;
}

void *LqMemoryAllocLow(u32 size)
{
    LqMemorySetup();
    u32 rounded = lqi_round_size(size);
    void *p = (rounded != 0) ? lqi_alloc(rounded, true) : nullptr;
    if (p == nullptr)
        LqErrorLog("Vuvoz: %s: failed memory allocation of %lu bytes\n", "LqMemoryAllocLow", (unsigned long)size);
    return p;
}

void *LqMemoryAlloc(u32 size)
{
    LqMemorySetup();
    u32 rounded = lqi_round_size(size);
    // The low allocator rounds to 0 again, so it returns null and logs the size that was asked
    // for.
    if (rounded == 0)
        return LqMemoryAllocLow(size);
    void *p = lqi_alloc(rounded, false);
    // The low block is the reserve of the normal one, but not the other way round.
    if (p == nullptr)
        p = LqMemoryAllocLow(rounded);
    return p;
}

int LqMemoryFree(void *ptr)
{
    if (!lqMemorySetup)
        return -1;
    TqMemoryArena *arena = lqi_find_used(ptr);
    if (arena == nullptr)
        return -1;
    arena->Used = 0;
    // Merging at once keeps two free arenas of a block from ever standing side by side, so
    // LqMemoryGrow need only look at one neighbour.
    lqi_merge_free();
    lqi_refresh_stats();
    return 1;
}

int LqMemoryCheck(void)
{
    lqi_refresh_stats();
    return 1;
}

// The arena keeps its start, so *ptr stays valid. Shrinking 160 bytes to 100 keeps 112 and frees
// 48; a size of 0 keeps one unit of 16.
int LqMemoryShrink(void **ptr, u32 size)
{
    if (ptr == nullptr)
        return -1;
    TqMemoryArena *arena = lqi_find_used(*ptr);
    u32 rounded = lqi_round_size(size);
    if (arena == nullptr || rounded == 0)
        return -1;
    if (rounded == arena->Size)
        return 1;
    if (rounded > arena->Size)
        return -1;
    // Needed even if the tail is merged into a free neighbour right afterwards, so a full table
    // makes the call fail.
    TqMemoryArena *tail = lqi_free_slot();
    if (tail == nullptr)
        return -1;
    tail->Pointer = arena->Pointer + rounded;
    tail->Size = arena->Size - rounded;
    tail->BlockIndex = arena->BlockIndex;
    tail->Used = 0;
    lqi_link_after(arena, tail);
    arena->Size = rounded;
    lqi_merge_free();
    lqi_refresh_stats();
    return 1;
}

// Grows only in place, into the free arena right behind; -1 leaves everything as it was. A smaller
// size returns 0 and changes nothing.
int LqMemoryGrow(void **ptr, u32 size)
{
    if (ptr == nullptr)
        return -1;
    TqMemoryArena *arena = lqi_find_used(*ptr);
    u32 rounded = lqi_round_size(size);
    if (arena == nullptr || rounded == 0)
        return -1;
    if (rounded == arena->Size)
        return 1;
    if (rounded < arena->Size)
        return 0;
    // Going from 112 to 200 bytes rounds to 208, so 96 are missing.
    u32 missing = rounded - arena->Size;
    TqMemoryArena *next = arena->Next;
    if (next == nullptr || next->Used || next->BlockIndex != arena->BlockIndex || next->Size < missing)
        return -1;
    u8 *grown = arena->Pointer + arena->Size;
    // An arena used up completely must leave the list: with Size 0 its slot would be given out
    // again while still linked.
    if (next->Size == missing) {
        lqi_unlink(next);
    } else {
        next->Pointer += missing;
        next->Size -= missing;
    }
    arena->Size = rounded;
    // Only the added bytes are cleared; the old contents stay.
    lqi_clear(grown, missing, arena->BlockIndex);
    lqi_refresh_stats();
    return 1;
}

void *LqMemoryCopy(void *dst, const void *src, size_t count)
{
    return memcpy(dst, src, count);
}

void *LqMemoryMove(void *dst, const void *src, size_t count)
{
    return memmove(dst, src, count);
}

void *LqMemorySet(void *dst, u8 value, size_t count)
{
    return memset(dst, value, count);
}

int LqMemoryCompare(const void *a, const void *b, size_t count)
{
    return memcmp(a, b, count);
}

// Can be repeated, since *Start is null after the first call. SLength is left alone.
int LqDataFree(TqLoadFile *ldfile)
{
    if (ldfile == nullptr)
        return 0;
    if (ldfile->SEnd != nullptr)
        *ldfile->SEnd = nullptr;
    if (ldfile->Start != nullptr && *ldfile->Start != nullptr) {
        LqMemoryFree(*ldfile->Start);
        *ldfile->Start = nullptr;
    }
    return 1;
}

int LqDataLoad(TqLoadFile *ldfile)
{
    LqMemorySetup();
    void *(*alloc)(u32) = (ldfile->Flags & LQ_DATALOAD_LOW_MEMORY) ? LqMemoryAllocLow : LqMemoryAlloc;
    // Releases what the row held before, so a reload does not leak; the old data is gone even if
    // the load then fails.
    LqDataFree(ldfile);
    const char *fname = modify_data_load_filename_function(ldfile);
    if (fname[0] == '*') {
        // For a "*" row SLength is input and survives a failure, while for a file it is output and
        // drops to 0.
        if (ldfile->SLength < 0)
            return LQ_DATALOAD_NO_MEMORY;
        *ldfile->Start = (u8 *)alloc((u32)ldfile->SLength);
        if (*ldfile->Start == nullptr)
            return LQ_DATALOAD_NO_MEMORY;
    } else {
        s32 length = LqFileLengthRnc(fname);
        ldfile->SLength = length;
        if (length <= 0) {
            ldfile->SLength = 0;
            return LQ_DATALOAD_NO_FILE;
        }
        *ldfile->Start = (u8 *)alloc((u32)length + 512);
        // The 512 bytes asked for beyond the file length appear in neither SLength nor *SEnd.
        if (*ldfile->Start == nullptr) {
            ldfile->SLength = 0;
            return LQ_DATALOAD_NO_MEMORY;
        }
        s32 loaded = LqFileLoadAt(fname, *ldfile->Start);
        // A short or failed load is undone completely, so the caller never sees a half-filled
        // buffer.
        if (loaded != ldfile->SLength) {
            LqMemoryFree(*ldfile->Start);
            *ldfile->Start = nullptr;
            if (ldfile->SEnd != nullptr)
                *ldfile->SEnd = nullptr;
            ldfile->SLength = 0;
            return LQ_DATALOAD_NO_FILE;
        }
    }
    if (ldfile->SEnd != nullptr)
        *ldfile->SEnd = *ldfile->Start + ldfile->SLength;
    return LQ_DATALOAD_OK;
}

int LqDataLoadAll(TqLoadFile *ldfiles)
{
    LqMemorySetup();
    // The whole table is released before the first row loads, so old data does not compete with
    // new for the arenas.
    LqDataFreeAll(ldfiles);
    int failed = 0;
    for (TqLoadFile *t = ldfiles; t->Start != nullptr; t++) {
        int ret = LqDataLoad(t);
        if (ret == LQ_DATALOAD_NO_MEMORY) {
            LqErrorLog("Vuvoz: %s: %s: cannot allocate memory\n", "LqDataLoadAll", t->FName);
            failed++;
        } else if (ret == LQ_DATALOAD_NO_FILE) {
            LqErrorLog("Vuvoz: %s: %s: cannot load file\n", "LqDataLoadAll", t->FName);
            failed++;
        }
    }
    // A failed row does not stop the others; 0 means that all are loaded.
    return failed;
}

int LqDataFreeAll(TqLoadFile *ldfiles)
{
    for (TqLoadFile *t = ldfiles; t->Start != nullptr; t++)
        LqDataFree(t);
    return 1;
}

int LqDataLoadSetModifyFilenameFunction(TqDataLoadFilenameFunc func)
{
    modify_data_load_filename_function = (func != nullptr) ? func : lqi_default_load_filename;
    return 1;
}

int LqDataFindNameIndex(TqLoadFile *ldfiles, const char *fname)
{
    for (int i = 0; ldfiles[i].Start != nullptr; i++) {
        // The bound keeps the comparison inside FName even when a name fills all 28 bytes.
        if (strncasecmp(ldfiles[i].FName, fname, sizeof(ldfiles[i].FName)) == 0)
            return i;
    }
    return -1;
}

int LqDataFindStartIndex(TqLoadFile *ldfiles, u8 **start)
{
    for (int i = 0; ldfiles[i].Start != nullptr; i++) {
        // Compares the data addresses, not the variables that hold them; a null *start finds the
        // first row with nothing loaded.
        if (*ldfiles[i].Start == *start)
            return i;
    }
    return -1;
}
