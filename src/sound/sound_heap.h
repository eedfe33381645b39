// The sample heap: one block holding the bank's sample table, a heap header,
// its items and the data area into which samples load on first use. Items
// and the data are addressed by offsets from the heap area's start and by
// item numbers (+1, 0 none), so the records keep their stored sizes.
#pragma once
#include "lqfile.h"
#include "sndslots.h"

struct SampleTableEntry {
    u32 FileOffset;  // absolute offset in the bank file
    u32 Length;
    u32 Item;        // item number + 1 while loaded, else 0
};
KV_RECORD_SIZE(SampleTableEntry, 12);
KV_RECORD_OFFSET(SampleTableEntry, Item, 8);

struct HeapMgrHeader {
    u32 DataStart;   // offsets from the header
    u32 DataEnd;
    s32 Capacity;
    s32 MaxItems;
    s32 ItemCount;
    s32 BytesUsed;
    u32 FirstByAddress;  // item numbers + 1
    u32 Oldest;
    u32 Newest;
};
KV_RECORD_SIZE(HeapMgrHeader, 36);
KV_RECORD_OFFSET(HeapMgrHeader, FirstByAddress, 24);

enum HeapMgrItemFlags : u16 {
    HMIF_InUse = 0x1,
    HMIF_Playing = 0x2,  // never evicted
    HMIF_Pinned = 0x4,   // never moved
};

struct HeapMgrItem {
    u32 Data;  // offset from the header
    s32 Size;
    u16 Flags;
    u16 SampleNumber;
    u32 PrevByAddress;  // item numbers + 1
    u32 NextByAddress;
    u32 Older;
    u32 Newer;
};
KV_RECORD_SIZE(HeapMgrItem, 28);
KV_RECORD_OFFSET(HeapMgrItem, PrevByAddress, 12);

#define SOUND_HEAP_MAX_SIZE 1500000
#define SOUND_HEAP_MIN_SIZE 120000
#define SOUND_HEAP_MAX_EVICTIONS 50

extern u8 *sound_heap_memory;
extern s32 sound_heap_size;
extern TqFileHandle sound_file;
extern SampleTableEntry *sample_table;
extern s32 samples_in_bank;
extern HeapMgrHeader *hmhead;
// Where the block comes from (tests put a fake in).
extern void *(*sound_heap_alloc)(u32 size);
extern void (*sound_heap_free)(void *block);

HeapMgrItem *heapmgr_item(HeapMgrHeader *header, u32 number);
u8 *heapmgr_data(HeapMgrHeader *header, const HeapMgrItem *item);
HeapMgrHeader *heapmgr_init(void *area, s32 size, s32 item_count);
HeapMgrItem *heapmgr_add_item(HeapMgrHeader *header, s32 size);
void heapmgr_make_newest(HeapMgrHeader *header, HeapMgrItem *item);
s32 heapmgr_free_oldest(HeapMgrHeader *header);
s32 heapmgr_free_handle(HeapMgrHeader *header, HeapMgrItem *item);
void heapmgr_defrag(HeapMgrHeader *header);
// The heap's invariants; 0 when they hold, else a number telling which broke.
s32 heapmgr_check(HeapMgrHeader *header);

s32 setup_heap_manager(void *block, s32 size, const char *file_name, u16 type);
s32 sound_banks_fname(char *buffer, const char *directory, const char *language);
void reset_heaps(void);
