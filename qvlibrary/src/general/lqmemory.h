// Memory arenas carved from two blocks taken once (16 MiB normal, 512 KiB
// low), load-file tables, and byte-block operations.
#pragma once
#include <cstddef>
#include "lqtypes.h"

#define LQ_MEMORY_BLOCKS_COUNT 256
#define LQ_MEMORY_ARENAS_COUNT 256
#define LQ_MEMORY_NORMAL_SIZE 16777216u
#define LQ_MEMORY_LOW_SIZE 524288u
// Every allocation starts on and is a multiple of this many bytes.
#define LQ_MEMORY_ALIGN 16u

struct TqMemoryBlock {
    u8 *Pointer;  // null ends the list
    u32 LowFlag;  // 1 for the low block
    u32 Size;
};

struct TqMemoryArena {
    u8 *Pointer;
    u32 Size;  // 0 marks a free slot of the table
    TqMemoryArena *Next;
    TqMemoryArena *Prev;
    u8 Used;
    u8 BlockIndex;
};

struct TqMemoryAvailable {
    u32 TotalSize;
    u32 FreeSize;
    u32 UsedSize;
    u32 LargestFree;
    u32 SmallestFree;
};

extern TqMemoryBlock memory_blocks[LQ_MEMORY_BLOCKS_COUNT];
extern TqMemoryArena memory_arenas[LQ_MEMORY_ARENAS_COUNT];
extern u8 lqMemorySetup;
extern TqMemoryAvailable lqMemoryAvailable;

// Bits of TqLoadFile.Flags.
enum TqLoadFileFlags : u16 {
    LQ_DATALOAD_LOW_MEMORY = 0x0001,
};

// A row of a load-file table; a name starting with "*" only allocates Length
// bytes. A table ends at the first row whose Start is null.
struct TqLoadFile {
    char FName[28];
    u8 **Start;
    u8 **SEnd;  // may be null
    s32 SLength;
    u16 Flags;
};

typedef const char *(*TqDataLoadFilenameFunc)(TqLoadFile *ldfile);
extern TqDataLoadFilenameFunc modify_data_load_filename_function;

// Results of LqDataLoad.
#define LQ_DATALOAD_OK 1
#define LQ_DATALOAD_NO_MEMORY (-100)
#define LQ_DATALOAD_NO_FILE (-101)

int LqMemorySetup(void);
int LqMemoryReset(void);
void *LqMemoryAlloc(u32 size);
void *LqMemoryAllocLow(u32 size);
int LqMemoryFree(void *ptr);
int LqMemoryCheck(void);
int LqMemoryGrow(void **ptr, u32 size);
int LqMemoryShrink(void **ptr, u32 size);

void *LqMemoryCopy(void *dst, const void *src, size_t count);
void *LqMemoryMove(void *dst, const void *src, size_t count);
void *LqMemorySet(void *dst, u8 value, size_t count);
int LqMemoryCompare(const void *a, const void *b, size_t count);

int LqDataLoad(TqLoadFile *ldfile);
int LqDataLoadAll(TqLoadFile *ldfiles);
int LqDataFree(TqLoadFile *ldfile);
int LqDataFreeAll(TqLoadFile *ldfiles);
int LqDataLoadSetModifyFilenameFunction(TqDataLoadFilenameFunc func);
int LqDataFindNameIndex(TqLoadFile *ldfiles, const char *fname);
int LqDataFindStartIndex(TqLoadFile *ldfiles, u8 **start);
