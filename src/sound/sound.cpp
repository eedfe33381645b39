// The game's sound effects: the sample heap that loads samples from the bank
// file on first use, distance play of things' sounds with volume and pan from
// the view centre, the per-turn update of every playing sample and the
// user's volume settings. Sound never changes the game: nothing here draws
// random numbers or alters a thing but the sound effect thing it makes.
#include <cstdio>
#include <cstring>

#include "confini.h"
#include "dirs.h"
#include "display.h"
#include "engincam.h"
#include "game.h"
#include "gameloop.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "map.h"
#include "people.h"
#include "sndbank.h"
#include "sound.h"
#include "sound_heap.h"
#include "thing.h"

// Play requests, by thing with distance or by sample number alone, all end in
// ASM_play_sample_using_heap, which loads the sample if needed and hands its heap address to
// PlaySampleFromAddress. One memory block holds the sample table, the heap header, its items and
// the sample data, so setup_heaps must have opened a bank before anything plays.
// ASM_process_sound_heap refreshes the marks that keep playing data from being moved or evicted.
// ASM_monitor_all_samples counts the playing copies that later distance plays check, and relies on
// the handles recorded by ASM_fill_ail_sample_ids.
u16 startscr_samplevol = 322, startscr_midivol = 322, startscr_cdvolume = 228;

// Owned here from setup_heaps mode 0 until its default mode. Modes 2 and 100 put another bank into
// the same block.
u8 *sound_heap_memory;
s32 sound_heap_size = SOUND_HEAP_MAX_SIZE;
TqFileHandle sound_file = LQ_FILE_INVALID;
// Points at the start of the sound heap block and is indexed by sample number. Item is 0 while a
// sample is not loaded, otherwise its 1-based heap item number.
SampleTableEntry *sample_table;
s32 samples_in_bank;
// Lies in the same block straight after the sample table, so it must be cleared before the block
// is freed or refilled.
HeapMgrHeader *hmhead;
// The handle each slot had when ASM_fill_ail_sample_ids ran. A slot whose handle differs from it
// is skipped by the per-turn monitor.
SNDSAMPLE *ail_sample_ids[SOUND_AIL_SAMPLE_IDS];
// Rebuilt by each ASM_monitor_all_samples. Starting a sample does not raise it, so between two
// monitor runs it shows the earlier state.
u8 sample_copy_count[SOUND_COUNTED_SAMPLES];

namespace {

void *default_heap_alloc(u32 size) { return LqMemoryAlloc(size); }
void default_heap_free(void *block) { LqMemoryFree(block); }

// The bank file's name, for the log lines of reads at play.
char sound_file_name[KV_FNAME_SIZE];
// A failed read is logged once per set-up.
u8 sound_file_read_logged;

TqBool sound_on(void) { return (ingame.Flags & GamF_SoundOn) != 0; }

// Put together byte by byte, so the file's low-byte-first numbers read the same on any host and at
// any alignment.
u32 le32(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// The table and the heap header live inside the heap block, so their pointers are dropped together
// with the file. The block itself stays allocated.
void close_sound_file(void)
{
    // The check lets this run when no file is open, as at the first set-up or after a failed open.
    if (sound_file != LQ_FILE_INVALID)
        LqFileClose(sound_file);
    sound_file = LQ_FILE_INVALID;
    sample_table = nullptr;
    samples_in_bank = 0;
    hmhead = nullptr;
}

// The item array starts directly behind the header, and the sample data follows the array.
HeapMgrItem *items_of(HeapMgrHeader *h) { return (HeapMgrItem *)((u8 *)h + sizeof(HeapMgrHeader)); }
// Item numbers are 1-based, so 0 can mean no item in links and in the sample table. The first
// array element gives 1.
u32 number_of(HeapMgrHeader *h, const HeapMgrItem *item) { return (u32)(item - items_of(h)) + 1; }

} // namespace

void *(*sound_heap_alloc)(u32 size) = default_heap_alloc;
void (*sound_heap_free)(void *block) = default_heap_free;

// --- The heap manager

HeapMgrItem *heapmgr_item(HeapMgrHeader *header, u32 number)
{
    // Number 0 and numbers past the array answer null, which lets the list walks end on a zero
    // link without a test of their own.
    if (header == nullptr || number == 0 || number > (u32)header->MaxItems)
        return nullptr;
    return &items_of(header)[number - 1];
}

// Data is an offset from the header, not a pointer. Ask again after a free or a defrag, as either
// may move a block that is not pinned.
u8 *heapmgr_data(HeapMgrHeader *header, const HeapMgrItem *item) { return (u8 *)header + item->Data; }

// Lays header, item array and data area into one block. Only the header is cleared here, while
// heapmgr_add_item takes Flags 0 for a free item, so the caller must pass zeroed memory, as
// setup_heap_manager does.
HeapMgrHeader *heapmgr_init(void *area, s32 size, s32 item_count)
{
    if (area == nullptr || item_count < 0)
        return nullptr;
    // Worked in 64 bits, so a large item count gives a negative capacity and is refused instead of
    // wrapping.
    s64 capacity = (s64)size - (s64)sizeof(HeapMgrItem) * item_count - (s64)sizeof(HeapMgrHeader);
    if (capacity <= 0)
        return nullptr;
    HeapMgrHeader *h = (HeapMgrHeader *)area;
    memset(h, 0, sizeof(*h));
    h->DataStart = (u32)(sizeof(HeapMgrHeader) + sizeof(HeapMgrItem) * (u32)item_count);
    h->DataEnd = (u32)size;
    h->Capacity = (s32)capacity;
    h->MaxItems = item_count;
    return h;
}

// The use list runs from Oldest to Newest. The item must not be in the list yet, since its old
// links are overwritten.
static void link_newest(HeapMgrHeader *h, HeapMgrItem *item)
{
    u32 n = number_of(h, item);
    item->Older = h->Newest;
    item->Newer = 0;
    if (h->Newest != 0)
        heapmgr_item(h, h->Newest)->Newer = n;
    else
        h->Oldest = n;
    h->Newest = n;
}

// Joins the two neighbours, or moves the list's end when there is none on that side. It reads the
// item's links, so it must run before the item is cleared.
static void unlink_use(HeapMgrHeader *h, HeapMgrItem *item)
{
    if (item->Older != 0)
        heapmgr_item(h, item->Older)->Newer = item->Newer;
    else
        h->Oldest = item->Newer;
    if (item->Newer != 0)
        heapmgr_item(h, item->Newer)->Older = item->Older;
    else
        h->Newest = item->Older;
    item->Older = item->Newer = 0;
}

// Takes a free item and the first gap, in address order, that holds size bytes. A failure leaves
// the heap as it was, so the caller can evict something and try again.
HeapMgrItem *heapmgr_add_item(HeapMgrHeader *h, s32 size)
{
    // This compares total free space only. The free bytes may be split over several gaps, so the
    // search below can still fail.
    if (h == nullptr || size < 0 || size > h->Capacity - h->BytesUsed || h->ItemCount >= h->MaxItems)
        return nullptr;
    HeapMgrItem *items = items_of(h);
    HeapMgrItem *item = nullptr;
    for (s32 i = 0; i < h->MaxItems; i++) {
        if (items[i].Flags == 0) {
            item = &items[i];
            break;
        }
    }
    if (item == nullptr)
        return nullptr;
    u32 n = number_of(h, item);
    if (h->FirstByAddress == 0) {
        // With an empty heap the whole data area is free, and the capacity test above has shown
        // that the size fits.
        item->Data = h->DataStart;
        item->PrevByAddress = item->NextByAddress = 0;
        h->FirstByAddress = n;
    } else {
        HeapMgrItem *q = heapmgr_item(h, h->FirstByAddress);
        while (q != nullptr) {
            // The gap behind a block runs to the next block, or to the end of the data area for
            // the last one. A block at 1000 of 200 bytes with the next at 1500 leaves 300: a size
            // of 300 fits, 301 does not.
            u32 end = q->Data + (u32)q->Size;
            HeapMgrItem *next = heapmgr_item(h, q->NextByAddress);
            u32 limit = next != nullptr ? next->Data : h->DataEnd;
            if (limit - end >= (u32)size)
                break;
            q = next;
        }
        if (q == nullptr)
            return nullptr;
        item->Data = q->Data + (u32)q->Size;
        item->PrevByAddress = number_of(h, q);
        // The new item goes between q and its successor, which keeps the address list sorted by
        // Data. The gap search, the defrag and heapmgr_check all depend on that order.
        item->NextByAddress = q->NextByAddress;
        if (q->NextByAddress != 0)
            heapmgr_item(h, q->NextByAddress)->PrevByAddress = n;
        q->NextByAddress = n;
    }
    item->Flags = HMIF_InUse;
    item->Size = size;
    item->SampleNumber = 0;
    h->BytesUsed += size;
    h->ItemCount++;
    link_newest(h, item);
    return item;
}

// Unlinks the item and links it again at the new end, so the eviction order follows the last play
// and not the load. An item that is already newest is left alone.
void heapmgr_make_newest(HeapMgrHeader *h, HeapMgrItem *item)
{
    if (h == nullptr || item == nullptr || h->Newest == number_of(h, item))
        return;
    unlink_use(h, item);
    link_newest(h, item);
}

// Frees the least recently used item that does not play and answers its sample number, or -1 when
// there is none. The caller must then clear that sample's Item in the sample table, which this
// function does not touch.
s32 heapmgr_free_oldest(HeapMgrHeader *h)
{
    if (h == nullptr)
        return -1;
    for (HeapMgrItem *item = heapmgr_item(h, h->Oldest); item != nullptr; item = heapmgr_item(h, item->Newer)) {
        if ((item->Flags & HMIF_Playing) == 0)
            return heapmgr_free_handle(h, item);
    }
    return -1;
}

// Takes the item out of both lists and answers the sample number it held. Unlike most heap
// functions here it does not test its arguments, so both must be valid.
s32 heapmgr_free_handle(HeapMgrHeader *h, HeapMgrItem *item)
{
    HeapMgrItem *prev = heapmgr_item(h, item->PrevByAddress);
    HeapMgrItem *next = heapmgr_item(h, item->NextByAddress);
    if (prev != nullptr)
        prev->NextByAddress = item->NextByAddress;
    else
        h->FirstByAddress = item->NextByAddress;
    if (next != nullptr) {
        next->PrevByAddress = item->PrevByAddress;
        // A pinned block stays put because the sound library is reading from its address.
        if ((next->Flags & HMIF_Pinned) == 0) {
            // Only the next block slides down, so one free costs one move and the gap passes to
            // its far side. Freeing 1000..1300 with the next block at 1300..1500 moves that block
            // to 1000..1200 and leaves 1200..1500 open.
            u32 to = prev != nullptr ? prev->Data + (u32)prev->Size : h->DataStart;
            // The old and new places overlap when the block is longer than the distance moved, so
            // memcpy would not do.
            memmove((u8 *)h + to, (u8 *)h + next->Data, (size_t)next->Size);
            next->Data = to;
        }
    }
    unlink_use(h, item);
    h->ItemCount--;
    h->BytesUsed -= item->Size;
    // Read before the clearing below wipes it. The zeroed Flags are what make the item free again.
    s32 sample = item->SampleNumber;
    memset(item, 0, sizeof(*item));
    return sample;
}

// Closes at most one gap a call, which spreads the copying over many turns. Item numbers do not
// change, so the sample table stays valid.
void heapmgr_defrag(HeapMgrHeader *h)
{
    if (h == nullptr || h->ItemCount == 0 || h->FirstByAddress == 0)
        return;
    for (HeapMgrItem *q = heapmgr_item(h, h->FirstByAddress); q != nullptr;) {
        HeapMgrItem *next = heapmgr_item(h, q->NextByAddress);
        if (next == nullptr)
            return;
        u32 end = q->Data + (u32)q->Size;
        // A pinned block keeps the gap before it, and the walk goes on to look for a later block
        // that may move.
        if (next->Data > end && (next->Flags & HMIF_Pinned) == 0) {
            memmove((u8 *)h + end, (u8 *)h + next->Data, (size_t)next->Size);
            next->Data = end;
            return;
        }
        q = next;
    }
}

// Answers 0 for a sound heap or for null, otherwise the number of the first rule found broken. It
// changes nothing.
s32 heapmgr_check(HeapMgrHeader *h)
{
    if (h == nullptr)
        return 0;
    s32 count = 0;
    s64 bytes = 0;
    // Blocks must come in rising address order, so each may start no lower than the end of the one
    // before.
    u32 last_end = h->DataStart;
    u32 prev = 0;
    for (u32 n = h->FirstByAddress; n != 0;) {
        HeapMgrItem *item = heapmgr_item(h, n);
        if (item == nullptr || ++count > h->MaxItems)
            return 1;  // a broken or endless address list
        if ((item->Flags & HMIF_InUse) == 0 || item->PrevByAddress != prev)
            return 2;
        if (item->Data < last_end || (u64)item->Data + (u32)item->Size > h->DataEnd)
            return 3;  // overlap, or outside the data area
        last_end = item->Data + (u32)item->Size;
        bytes += item->Size;
        prev = n;
        n = item->NextByAddress;
    }
    // The address list must account for the header's own totals. An item marked in use but missing
    // from the list shows up here through the count.
    if (count != h->ItemCount || bytes != h->BytesUsed)
        return 4;
    s32 used = 0;
    prev = 0;
    for (u32 n = h->Oldest; n != 0;) {
        HeapMgrItem *item = heapmgr_item(h, n);
        if (item == nullptr || ++used > h->MaxItems || item->Older != prev || (item->Flags & HMIF_InUse) == 0)
            return 5;
        prev = n;
        n = item->Newer;
    }
    // Both lists must hold the same number of items, and the use list must end at Newest.
    if (used != count || h->Newest != prev)
        return 6;
    // The sample table belongs to the game's own heap only, so another heap skips this part.
    if (sample_table != nullptr && h == hmhead) {
        s32 loaded = 0;
        for (s32 i = 0; i < samples_in_bank; i++) {
            SampleTableEntry &e = sample_table[i];
            if (e.Item == 0)
                continue;
            HeapMgrItem *item = heapmgr_item(h, e.Item);
            if (item == nullptr || (item->Flags & HMIF_InUse) == 0 || item->SampleNumber != (u32)i)
                return 7;
            loaded++;
        }
        // Table and items must match one to one. In the middle of load_sample, before Item is set,
        // the new item has no entry yet and this test would answer 8.
        if (loaded != count)
            return 8;
    }
    return 0;
}

// --- Setting the heap up

void reset_heaps(void) {}

// Tries the asked language, then English, then the file without a language, and leaves the first
// name that exists in the buffer. The buffer must hold KV_FNAME_SIZE bytes. With -1 it holds the
// last name tried.
s32 sound_banks_fname(char *buffer, const char *directory, const char *language)
{
    snprintf(buffer, KV_FNAME_SIZE, "%s/sound_%s.dat", directory, language);
    if (LqFileExists(buffer))
        return 0;
    snprintf(buffer, KV_FNAME_SIZE, "%s/sound_%s.dat", directory, "eng");
    if (LqFileExists(buffer))
        return 0;
    snprintf(buffer, KV_FNAME_SIZE, "%s/sound.dat", directory);
    if (LqFileExists(buffer))
        return 0;
    return -1;
}

// Opens a bank and lays out the block as sample table, heap header, items and data. It answers 1,
// or 0 with the file closed and the table and heap pointers null. Anything loaded from the bank
// before is gone either way.
s32 setup_heap_manager(void *block, s32 size, const char *file_name, u16 type)
{
    close_sound_file();
    if (block == nullptr || size <= 0)
        return 0;
    // Also gives heapmgr_init the zeroed item array it counts on.
    memset(block, 0, (size_t)size);
    sound_file_read_logged = 0;
    snprintf(sound_file_name, sizeof(sound_file_name), "%s", file_name);
    SetSampleImagesFile(sound_file_name);
    ForgetRefusedSamples();
    sound_file = LqFileOpen(file_name, LQ_FILE_MODE_READ_ONLY);
    if (sound_file == LQ_FILE_INVALID)
        return 0;
    u8 column = GetSoundTpNo(type);
    s32 file_length = LqFileLengthHandle(sound_file);
    // A failed length query gives a negative number and is caught by the same test.
    if (column == 255 || file_length < 4) {
        LqErrorLog("KRVN: %s: %s: no column of sound type %u or a file of %d bytes\n", __func__, file_name,
                   (unsigned)type, (int)file_length);
        close_sound_file();
        return 0;
    }
    u8 word[4];
    u8 head[18 + SOUND_DAT_ROW];
    u32 dir_offset = 0;
    // The file's last four bytes hold the offset of its directory.
    if (LqFileSeek(sound_file, file_length - 4, LQ_FILE_SEEK_START) != file_length - 4
        || LqFileRead(sound_file, word, 4) != 4) {
        LqErrorLog("KRVN: %s: %s: cannot read the directory offset\n", __func__, file_name);
        close_sound_file();
        return 0;
    }
    dir_offset = le32(word);
    // The sum is taken in 64 bits, since a damaged offset near the 32-bit limit would otherwise
    // wrap round and pass.
    if ((u64)dir_offset + sizeof(head) > (u64)file_length
        || LqFileSeek(sound_file, (s32)dir_offset, LQ_FILE_SEEK_START) != (s32)dir_offset
        || LqFileRead(sound_file, head, sizeof(head)) != (s32)sizeof(head)) {
        LqErrorLog("KRVN: %s: %s: directory at %u does not fit the file's %d bytes\n", __func__, file_name,
                   dir_offset, (int)file_length);
        close_sound_file();
        return 0;
    }
    // The directory has one 16-byte entry per sound type behind its first 18 bytes. Column 2
    // starts at byte 50.
    const u8 *entry = head + 18 + column * 16;
    u32 tab_offset = le32(entry), data_offset = le32(entry + 4), tab_size = le32(entry + 8);
    // A zero offset or size means the bank has nothing for this sound type. That fails without a
    // log line.
    if (tab_offset == 0 || tab_size == 0) {
        close_sound_file();
        return 0;
    }
    u64 count = tab_size / BANK_ENTRY_SIZE;
    u64 table_bytes = count * sizeof(SampleTableEntry);
    // The count is taken from the file, so the table is checked against both the file and the heap
    // before any of it is written.
    if (count == 0 || table_bytes >= (u64)size || (u64)tab_offset + (u64)count * BANK_ENTRY_SIZE > (u64)file_length) {
        LqErrorLog("KRVN: %s: %s: sample table of %u bytes at %u does not fit the file (%d bytes) or the heap "
                   "(%d bytes)\n",
                   __func__, file_name, tab_size, tab_offset, (int)file_length, (int)size);
        close_sound_file();
        return 0;
    }
    samples_in_bank = (s32)count;
    if (LqFileSeek(sound_file, (s32)tab_offset, LQ_FILE_SEEK_START) != (s32)tab_offset) {
        close_sound_file();
        return 0;
    }
    sample_table = (SampleTableEntry *)block;
    for (s32 i = 0; i < samples_in_bank; i++) {
        SfxEntry sfx;
        if (LqFileRead(sound_file, &sfx, sizeof(sfx)) != (s32)sizeof(sfx)) {
            LqErrorLog("KRVN: %s: %s: cannot read sample entry %d\n", __func__, file_name, (int)i);
            close_sound_file();
            return 0;
        }
        // Entry offsets count from the start of the type's sample data, so 200 with data at 5000
        // becomes 5200 in the file. The range is checked when the sample is first loaded, so a bad
        // entry costs that sample and not the bank.
        sample_table[i].FileOffset = data_offset + le32((const u8 *)&sfx.DataOffset);
        sample_table[i].Length = le32((const u8 *)&sfx.Length);
        sample_table[i].Item = 0;
    }
    s32 rest = size - (s32)table_bytes;
    // With as many items as samples, every sample could be loaded at once. What limits loading is
    // the space, not the item count.
    hmhead = heapmgr_init((u8 *)block + table_bytes, rest, samples_in_bank);
    if (hmhead == nullptr) {
        LqErrorLog("KRVN: %s: %s: %d samples leave no room in a heap of %d bytes\n", __func__, file_name,
                   (int)samples_in_bank, (int)size);
        close_sound_file();
        return 0;
    }
    return 1;
}

// Mode 0 allocates the heap and opens the bank, 2 opens a bank again in the same heap, 100 opens
// the credits bank, 99 does nothing and any other mode closes and frees. Failures in modes 0 and 2
// switch sound off.
void setup_heaps(int mode, const char *lang)
{
    if (!sound_on())
        return;
    const char *dir = game_dirs[DirPlace_Sound].path != nullptr ? game_dirs[DirPlace_Sound].path : "sound";
    char fname[KV_FNAME_SIZE];
    switch (mode) {
    case 0: {
        s32 size = SOUND_HEAP_MAX_SIZE;
        u8 *block = nullptr;
        // Asks for the largest heap first and goes down in steps of 30000 bytes until an
        // allocation succeeds.
        while (size > 100) {
            block = (u8 *)sound_heap_alloc((u32)size);
            if (block != nullptr)
                break;
            size -= 30000;
        }
        // A block below the minimum is given back, and sound goes off as if nothing had been
        // allocated.
        if (block != nullptr && size < SOUND_HEAP_MIN_SIZE) {
            sound_heap_free(block);
            block = nullptr;
        }
        if (block == nullptr) {
            ingame.Flags &= ~GamF_SoundOn;
            return;
        }
        sound_heap_memory = block;
        // The heap size chooses the sample set: above 500000 bytes the 1622 type, otherwise the
        // 822 type.
        u16 type = size > 500000 ? SndTp_1622 : SndTp_822;
        if (sound_banks_fname(fname, dir, lang) != 0) {
            LqErrorLog("KRVN: %s: Matching sound banks file not found.\n", "setup_heaps");
            ingame.Flags &= ~GamF_SoundOn;
            return;
        }
        if (!setup_heap_manager(block, size, fname, type))
            ingame.Flags &= ~GamF_SoundOn;
        sound_heap_size = size;
        break;
    }
    case 2:
        if (sound_banks_fname(fname, dir, lang) != 0) {
            LqErrorLog("KRVN: %s: Matching sound banks file not found.\n", "setup_heaps");
            ingame.Flags &= ~GamF_SoundOn;
            return;
        }
        if (!setup_heap_manager(sound_heap_memory, sound_heap_size, fname, SndTp_1622))
            ingame.Flags &= ~GamF_SoundOn;
        break;
    case 100:
        snprintf(fname, sizeof(fname), "%s/korcreds.dat", dir);
        // The result is not looked at, so a missing file leaves sound switched on. Plays are then
        // refused because no file is open.
        setup_heap_manager(sound_heap_memory, sound_heap_size, fname, SndTp_1622);
        break;
    case 99:
        break;
    default:
        reset_heaps();
        // Must come before the block is freed, as the table and heap header pointers lead into it.
        close_sound_file();
        if (sound_heap_memory != nullptr)
            sound_heap_free(sound_heap_memory);
        sound_heap_memory = nullptr;
        sound_heap_size = SOUND_HEAP_MAX_SIZE;
        break;
    }
}

// --- Playing through the heap

// Loads a sample into the heap, evicting the least recently used samples
// that do not play; its item, or null.
static HeapMgrItem *load_sample(s16 sample)
{
    SampleTableEntry &e = sample_table[sample];
    // A loaded sample has one block, shared by all of its playing copies.
    if (e.Item != 0)
        return heapmgr_item(hmhead, e.Item);
    s32 file_length = LqFileLengthHandle(sound_file);
    // Checks the range in 64 bits and refuses lengths that do not fit the signed size the heap
    // works with.
    if ((u64)e.FileOffset + e.Length > (u64)(file_length < 0 ? 0 : file_length) || e.Length > 0x7FFFFFFFu) {
        if (!sound_file_read_logged)
            LqErrorLog("KRVN: %s: %s: sample %d (%u bytes at %u) passes the file's end, %d\n", __func__,
                       sound_file_name, (int)sample, e.Length, e.FileOffset, (int)file_length);
        sound_file_read_logged = 1;
        return nullptr;
    }
    HeapMgrItem *item = nullptr;
    // Each failed try evicts one sample and tries again. It gives up when only playing samples are
    // left or the eviction limit is reached.
    for (s32 evictions = 0;; evictions++) {
        item = heapmgr_add_item(hmhead, (s32)e.Length);
        if (item != nullptr || evictions >= SOUND_HEAP_MAX_EVICTIONS)
            break;
        s32 gone = heapmgr_free_oldest(hmhead);
        if (gone < 0)
            break;
        // The evicted sample must lose its item number at once, because the item may be given to
        // the new sample on the next try.
        if (gone < samples_in_bank)
            sample_table[gone].Item = 0;
    }
    if (item == nullptr)
        return nullptr;
    item->SampleNumber = (u16)sample;
    if (LqFileSeek(sound_file, (s32)e.FileOffset, LQ_FILE_SEEK_START) != (s32)e.FileOffset
        || LqFileRead(sound_file, heapmgr_data(hmhead, item), e.Length) != (s32)e.Length) {
        if (!sound_file_read_logged)
            LqErrorLog("KRVN: %s: %s: cannot read sample %d (%u bytes at %u)\n", __func__, sound_file_name,
                       (int)sample, e.Length, e.FileOffset);
        sound_file_read_logged = 1;
        // Item in the table is not set yet, so giving the heap item back is all the undoing
        // needed.
        heapmgr_free_handle(hmhead, item);
        return nullptr;
    }
    // Set only after the whole read succeeded, so a sample with a table entry has complete data.
    e.Item = number_of(hmhead, item);
    return item;
}

SampleInfo *play_sample_using_heap(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) { return ASM_play_sample_using_heap(source, sample, vol, pan, pitch, loop, type); }

// Answers the playing slot, or null when sound is off, no bank is open, the number is out of
// range, or loading or starting fails. Sample 0 is refused, so the lowest number that plays is 1.
SampleInfo *ASM_play_sample_using_heap(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type)
{
    if (!sound_on() || sound_file == LQ_FILE_INVALID || hmhead == nullptr || sample < 1 || sample >= samples_in_bank)
        return nullptr;
    HeapMgrItem *item = load_sample(sample);
    if (item == nullptr)
        return nullptr;
    heapmgr_make_newest(hmhead, item);
    SampleInfo *slot = PlaySampleFromAddress(source, sample, (s16)vol, pan, pitch, loop, type,
                                             heapmgr_data(hmhead, item), (u32)item->Size);
    if (slot != nullptr) {
        // Marks the slot's data as lying in this heap. The stop and per-turn functions ignore
        // slots without the mark.
        slot->UsedByHeap |= 0x1;
        // From here on the block may be neither evicted nor moved, since the sound library holds
        // its address. When the start fails it stays loaded but unprotected.
        item->Flags |= HMIF_Playing | HMIF_Pinned;
    }
    return slot;
}

void stop_sample_using_heap(s16 source, s16 sample) { ASM_stop_sample_using_heap(source, sample); }

// Stops one source's copy, and releases the heap block only when no other slot still plays it.
void ASM_stop_sample_using_heap(s16 source, s16 sample)
{
    if (!sound_on())
        return;
    StopSample(source, sample);
    if (end_sample_id == nullptr)
        return;
    // end_sample_id is the last slot itself, not one past it, so the loop includes it.
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        if (slot->SampleNumber == sample && slot->SampleHandle != nullptr && (slot->UsedByHeap & 0x1)
            && AIL_sample_status(slot->SampleHandle) == SMP_PLAYING)
            return;
    }
    if (sample < 1 || sample >= samples_in_bank || sample_table == nullptr)
        return;
    HeapMgrItem *item = heapmgr_item(hmhead, sample_table[sample].Item);
    if (item != nullptr)
        item->Flags &= ~(HMIF_Playing | HMIF_Pinned);
}

void process_sound_heap(void) { ASM_process_sound_heap(); }

// Builds the playing marks anew from the slots. This is how the block of a sample that ran out by
// itself, without a stop call, becomes free to move and evict.
void ASM_process_sound_heap(void)
{
    if (!sound_on() || hmhead == nullptr || sample_table == nullptr)
        return;
    for (s32 i = 0; i < samples_in_bank; i++) {
        HeapMgrItem *item = heapmgr_item(hmhead, sample_table[i].Item);
        if (item != nullptr)
            item->Flags &= ~(HMIF_Playing | HMIF_Pinned);
    }
    if (end_sample_id != nullptr) {
        for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
            if (slot->SampleHandle == nullptr || (slot->UsedByHeap & 0x1) == 0)
                continue;
            if (AIL_sample_status(slot->SampleHandle) == SMP_PLAYING) {
                s16 n = slot->SampleNumber;
                if (n >= 0 && n < samples_in_bank) {
                    HeapMgrItem *item = heapmgr_item(hmhead, sample_table[n].Item);
                    if (item != nullptr)
                        item->Flags |= HMIF_Playing | HMIF_Pinned;
                }
            } else {
                // The slot no longer uses heap data. Dropping the mark keeps a later sample in it
                // from being taken for one of the heap's.
                slot->UsedByHeap &= ~0x1;
            }
        }
    }
    // Must follow the marking above, so that blocks still being played are pinned when it looks
    // for one to move.
    heapmgr_defrag(hmhead);
}

// --- Volume settings

static u16 clamp_setting(u16 v) { return v > 322 ? 322 : v; }

// Sets the three values only. They reach the sound system through the sfx_apply functions.
void set_default_sfx_settings()
{
    startscr_samplevol = 322;
    startscr_midivol = 322;
    startscr_cdvolume = 228;
}

void sfx_apply_samplevol(u16 vol)
{
    startscr_samplevol = clamp_setting(vol);
    // Scales 0..322 to the sound system's 0..127 and rounds down: 322 gives 127 and 161 gives 63.
    SetSoundMasterVolume(startscr_samplevol * 127 / 322);
}

void sfx_apply_midivol(u16 vol)
{
    startscr_midivol = clamp_setting(vol);
    SetMusicMasterVolume(startscr_midivol * 127 / 322);
}

void sfx_apply_cdvolume(u16 vol)
{
    startscr_cdvolume = clamp_setting(vol);
    // The CD gets only 70 percent of the scaled volume: the default 228 gives 89, then 62, and the
    // full 322 gives 88.
    SetCDVolume((startscr_cdvolume * 127 / 322) * 70 / 100);
}

// --- Distance play

s32 sound_distance(s32 dx, s32 dz)
{
    s32 ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
    return ax > az ? ax + (az >> 1) : az + (ax >> 1);
}

// Full volume below 2560, then a straight fade that reaches 0 just before 6656. The shift by 7
// loses a little: with v 127 the near volume is 126, and at distance 4608 the factor is 63 and the
// volume 62.
s32 sound_distance_volume(s32 d, s32 v)
{
    if (d < 2560)
        return (v * 127) >> 7;
    if (d < 6656)
        return ((127 - ((d - 2560) >> 5)) * v) >> 7;
    return 0;
}

// Maps a sideways offset to a pan of 16..111 with 74 for straight ahead. An offset of 1600 gives
// 200, then 12, so pan 86.
s32 sound_pan_of_lateral(s32 x)
{
    x >>= 3;
    if (x > 924)
        return 111;
    if (x < -924)
        return 16;
    s32 pan = (x >> 4) + 74;
    return pan < 16 ? 16 : (pan > 111 ? 111 : pan);
}

// Distance volume and pan of a map position seen from the view centre.
static void dist_volume_pan(s32 fine_x, s32 fine_z, s32 base, s32 *volume, s32 *pan)
{
    // Thing positions carry 8 fraction bits, which are dropped to match the view centre's units.
    s32 dx = (fine_x >> 8) - engn_xc, dz = (fine_z >> 8) - engn_zc;
    *volume = sound_distance_volume(sound_distance(dx, dz), base);
    // local_to_worldr changes its arguments in place, so it works on copies. The pan is taken from
    // the result, the volume from the unturned offset.
    s32 rx = dx, ry = 0, rz = dz;
    local_to_worldr(&rx, &ry, &rz);
    *pan = sound_pan_of_lateral(rx);
}

// Samples past the counted range answer 0, so the limit on copies does not apply to them.
static u8 copies_of(u16 sample) { return sample < SOUND_COUNTED_SAMPLES ? sample_copy_count[sample] : 0; }

// Makes room for a new copy by stopping the quietest playing one, and answers 1 if it did. Only a
// copy quieter than the given volume is stopped, so equally loud ones do not push each other out.
s32 snd_unkn3_find_stop_sample(s16 sample, s32 volume)
{
    if (end_sample_id == nullptr)
        return 0;
    SampleInfo *quietest = nullptr;
    s32 lowest = volume;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        if (slot->SampleNumber != sample || slot->SampleHandle == nullptr
            || AIL_sample_status(slot->SampleHandle) != SMP_PLAYING)
            continue;
        if (slot->SampleVolume < lowest) {
            lowest = slot->SampleVolume;
            quietest = slot;
        }
    }
    if (quietest == nullptr)
        return 0;
    stop_sample_using_heap((s16)(u16)quietest->SourceID, sample);
    return 1;
}

static SampleInfo *dist_play(s16 source, s32 fine_x, s32 fine_z, s16 sample, u16 vol, u16 pitch, s8 loop, u8 type)
{
    s32 volume, pan;
    dist_volume_pan(fine_x, fine_z, vol, &volume, &pan);
    // Sounds too far away to matter are not started. A request with volume 0 passes, so a sample
    // can be started silent on purpose.
    if (volume <= 5 && vol != 0)
        return nullptr;
    // With three copies already counted, a new one starts only if it can replace a quieter one.
    if (copies_of((u16)sample) > 2 && !snd_unkn3_find_stop_sample(sample, volume))
        return nullptr;
    return play_sample_using_heap(source, sample, (u16)volume, (u16)pan, pitch, loop, type);
}

static TqBool is_pool_thing(const void *p)
{
    if (things == nullptr || p == nullptr)
        return false;
    const Thing *t = (const Thing *)p;
    // Index 0 is not a usable thing, so the pool starts at 1.
    return t >= &things[1] && t < &things[THINGS_LIMIT];
}

static TqBool is_pool_sthing(const void *p)
{
    if (sthings == nullptr || p == nullptr)
        return false;
    const SimpleThing *t = (const SimpleThing *)p;
    // Simple things are indexed downwards from -1, so sthings points just past their storage. The
    // sign of a source number therefore tells which pool it belongs to.
    return t >= &sthings[-STHINGS_LIMIT] && t <= &sthings[-1];
}

SampleInfo *play_dist_sample(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) { return ASM_play_dist_sample(p_thing, sample, vol, pan, pitch, loop, type); }

SampleInfo *ASM_play_dist_sample(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type)
{
    (void)pan;
    if (!is_pool_thing(p_thing))
        return nullptr;
    return dist_play(p_thing->SelfIndex, p_thing->X, p_thing->Z, sample, vol, pitch, loop, type);
}

SampleInfo *play_dist_ssample(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) { return ASM_play_dist_ssample(p_sthing, sample, vol, pan, pitch, loop, type); }

SampleInfo *ASM_play_dist_ssample(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type)
{
    (void)pan;
    if (!is_pool_sthing(p_sthing))
        return nullptr;
    SimpleThing *p = (SimpleThing *)p_sthing;
    return dist_play(p->SelfIndex, p->X, p->Z, sample, vol, pitch, loop, type);
}

// Answers -1 only for a thing outside the pool. 0 means the request was passed on, not that it is
// heard: distance or the copy limit may still drop it.
s32 play_dist_speech(Thing *p_thing, u16 speech, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type)
{
    if (!is_pool_thing(p_thing)) {
        LqErrorLog("KRVN: %s: Speech %hu playback requested on invalid thing\n", "play_dist_speech", speech);
        return -1;
    }
    play_dist_sample(p_thing, (s16)(SOUND_FIRST_SPEECH + speech), vol, pan, pitch, loop, type);
    return 0;
}

SampleInfo *play_disk_sample(s32 ignored, u16 n, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type)
{
    (void)ignored;
    // Plays at the volume and pan given. The voice source belongs to no thing, so the per-turn
    // monitor does not change either.
    return play_sample_using_heap(SOUND_SOURCE_VOICE, (s16)(SOUND_FIRST_SPEECH + n), vol, pan, pitch, loop, type);
}

// Kept as pointers so the wait below can run with other functions in their place.
SoundWaitHooks sound_wait_hooks = {swap_wscreen, game_update};

void wait_for_sound_sample_finish(s16 sample)
{
    // Waits for the copy with source 0, and keeps the screen and the game turning until it ends.
    while (IsSamplePlaying(0, sample, nullptr)) {
        sound_wait_hooks.swap_wscreen();
        sound_wait_hooks.game_update();
    }
}

void stop_looped_weapon_sample(Thing *p_person, u8 weapon) { ASM_stop_looped_weapon_sample(p_person, weapon); }

void ASM_set_dist_volume(SimpleThing *p_sthing, s16 sample, s32 volume)
{
    s32 v, pan;
    dist_volume_pan(p_sthing->X, p_sthing->Z, volume, &v, &pan);
    // Only the volume is applied. The pan is worked out along with it and dropped.
    SetSampleVolume(p_sthing->SelfIndex, sample, v);
}

void fill_ail_sample_ids() { ASM_fill_ail_sample_ids(); }

// Must run once the slots have their handles and before the monitor is of use: while the recorded
// handles are null, every slot is skipped there.
void ASM_fill_ail_sample_ids()
{
    if (!GetSoundInstalled() || end_sample_id == nullptr)
        return;
    s32 n = 0;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id && n < SOUND_AIL_SAMPLE_IDS; slot++)
        ail_sample_ids[n++] = slot->SampleHandle;
}

void monitor_all_samples(void) { ASM_monitor_all_samples(); }

// Counts the playing copies of each sample and gives things' samples the volume and pan of their
// present position. It stops those out of hearing or beyond the copy limit.
void ASM_monitor_all_samples(void)
{
    if (!sound_on())
        return;
    memset(sample_copy_count, 0, sizeof(sample_copy_count));
    if (end_sample_id == nullptr)
        return;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        s32 index = (s32)(slot - &sample_id[0]);
        if (index >= SOUND_AIL_SAMPLE_IDS || slot->SampleHandle == nullptr || slot->SampleHandle != ail_sample_ids[index]
            || AIL_sample_status(slot->SampleHandle) != SMP_PLAYING)
            continue;
        s16 source = (s16)(u16)slot->SourceID;
        s16 sample = slot->SampleNumber;
        // Counted before the source is looked at, so copies without a thing also count towards the
        // limit.
        if (sample != 9999 && sample >= 0 && sample < SOUND_COUNTED_SAMPLES)
            sample_copy_count[sample]++;
        if (source == 0 || source == SOUND_SOURCE_VOICE)
            continue;
        // A source outside the pools is none of the world's things.
        if (source >= THINGS_LIMIT || source < -STHINGS_LIMIT || things == nullptr)
            continue;
        s32 fine_x, fine_z;
        u32 flag;
        u8 ttype;
        if (source > 0) {
            Thing *t = &things[source];
            fine_x = t->X, fine_z = t->Z, flag = t->Flag, ttype = t->Type;
        } else {
            SimpleThing *t = &sthings[source];
            fine_x = t->X, fine_z = t->Z, flag = t->Flag, ttype = t->Type;
        }
        s32 volume, pan;
        // The base is 127 whatever volume the sample was started with, so a thing's sample takes
        // this volume from the next monitor run on.
        dist_volume_pan(fine_x, fine_z, 127, &volume, &pan);
        // Samples 52 and 7 end with their thing: volume 0 sends them into the stop below.
        if ((flag & TngF_Destroyed) && (sample == 52 || sample == 7))
            volume = 0;
        // The count is still growing during this loop, so it gives this slot's place among the
        // copies. Of five copies the first three slots stay and the fourth and fifth are stopped,
        // unless a player's agent makes the sound.
        u8 copies = copies_of((u16)sample);
        if (volume < 5 || (copies > 3 && (flag & TngF_PlayerAgent) == 0)) {
            // Samples 44 and 56 go on playing out of hearing, at the volume they had, as long as
            // they are within the copy limit.
            if ((sample == 44 || sample == 56) && copies <= 3)
                continue;
            stop_sample_using_heap(source, sample);
            continue;
        }
        if (volume > 127)
            volume = 127;
        if (source > 0 && ttype == TT_VEHICLE) {
            // A vehicle's pitch rises with its speed: 640 gives 110. The volume is halved only
            // after the hearing test, so vehicles are heard as far off as other things.
            SetSamplePitch(source, sample, (things[source].Speed >> 6) + 100);
            volume /= 2;
        }
        SetSampleVolume(source, sample, volume);
        SetSamplePan(source, sample, pan);
    }
}

// The pause silences the world: every playing sample but the front end's
// (8, 77 and 78) goes to volume 0, after the danger music is reset.
void snd_unkn1_volume_all_samples() { ASM_snd_unkn1_volume_all_samples(); }

void ASM_snd_unkn1_volume_all_samples()
{
    if (!sound_on())
        return;
    // The front end's samples keep their volume. A thing's sample gets its distance volume back at
    // the next monitor run.
    update_danger_music(2);
    if (end_sample_id == nullptr)
        return;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        if (slot->SampleHandle == nullptr || AIL_sample_status(slot->SampleHandle) != SMP_PLAYING)
            continue;
        const s16 sample = slot->SampleNumber;
        if (sample == 8 || sample == 77 || sample == 78)
            continue;
        SetSampleVolume((s16)(u16)slot->SourceID, sample, 0);
    }
}

SimpleThing *create_sound_effect(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop) { return ASM_create_sound_effect(x, y, z, sample, vol, loop); }

// Makes a simple thing to carry the sound and answers it even when the sample itself did not
// start. Null means a position off the map or no free simple thing. The vol argument is ignored
// and 127 used.
SimpleThing *ASM_create_sound_effect(s32 x, AltHeight y, s32 z, u16 sample, s32 vol, s32 loop)
{
    (void)vol;
    if (x < 0 || x > MAP_COORD_MAX || z < 0 || z > MAP_COORD_MAX || sthings_used >= STHINGS_TAKE_LIMIT)
        return nullptr;
    s16 tng_idx = get_new_sthing();
    // Valid simple thing indices are negative, so 0 or above means none was given.
    if (tng_idx >= 0 || tng_idx < -STHINGS_LIMIT)
        return nullptr;
    SimpleThing *p_sthing = &sthings[tng_idx];
    clear_sthing_record(p_sthing);
    p_sthing->Type = TT_SFX;
    // Keeps only the low 8 bits of the sample number. The play call below gets the whole number.
    p_sthing->SubType = (u8)sample;
    p_sthing->State = 0;
    p_sthing->Flag = TngF_Unkn0004;
    p_sthing->Timer1 = 100;
    // The position must be set before the play call, which works out volume and pan from it.
    p_sthing->X = x << 8;
    set_thing_fine_y(p_sthing, alt_to_fine(y));
    p_sthing->Z = z << 8;
    p_sthing->MapwhoPrev = 0;
    p_sthing->MapwhoNext = 0;
    play_dist_ssample(p_sthing, (s16)sample, 127, 64, 100, (s8)loop, 1);
    return p_sthing;
}
