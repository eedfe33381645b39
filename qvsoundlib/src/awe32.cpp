// Wave-table soundfont loading and the driver requests it makes. The music
// driver of this system is the generic one, so the loader refuses at its
// driver test; it is kept whole for a wave-table driver.
#include <cstdio>
#include <cstring>

#include "awe32.h"
#include "lqmemory.h"
#include "mssxmidi.h"

// Loads a soundfont file into a wave-table card, and frees it again, through requests to the music
// driver. A load asks for the card's RAM, defines a memory map, hands over the file's first packet
// to learn the font's layout, streams the sample packets and finally sends the presets. The first
// error fills in a failure text, which makes the later steps fall through to one common exit that
// closes the file. Requests that carry a buffer share one record, allocated on first use and
// released by AWEFreeMem.
char CurrentAwe32SoundfontPrefix[AWE_FONT_NAME_LEN] = "Quorvel";
u8 Awe32SoundfontLoaded;
TqFileHandle sbkHandle = -1;
// Blocks handed out by AllocDOSmem and not yet freed. The count reached by an allocation also
// serves as that block's selector.
s16 alloc_count;

namespace {

enum AweRequest : u16 {
    AWE_GET_TOTAL_RAM = 16,
    AWE_DEF_MEM_MAP = 17,
    AWE_FREE_MEM = 18,
    AWE_GET_SF_INFO = 23,
    AWE_STREAM_SAMPLE = 24,
    AWE_LOAD_PRESET = 25,
};
// Register words of a request: the result in word 0, the sub-function in
// word 2, reply data from word 3.
constexpr s32 AWE_REGISTERS = 8;
constexpr u16 AWE_SF_INFO_BYTES = 16;

// One packet long and reused in turn for the memory map, the file's first packet and each sample
// packet, so whatever it held is lost at the next step.
u8 *awe_buffer;
u16 awe_buffer_sel;
u8 *awe_preset;
u16 awe_preset_sel;
// The request record: a s16 value, then the buffer's address.
struct AweData {
    s16 Value;
    void *Buffer;
};
AweData *awe_data;
u16 awe_data_sel;

AilDriver *ail_driver_of(MdiDriver *driver) { return (driver != nullptr) ? driver->drvr : nullptr; }

u16 awe_call(MdiDriver *driver, u16 request, u16 *regs)
{
    // The same array goes in and comes out. Word 0 may carry the record's selector on the way in,
    // and is read as the result afterwards.
    regs[2] = request;
    AIL_call_driver(ail_driver_of(driver), MDI_SOUNDFONT_SERVICE, regs, regs);
    return regs[0];
}

// A request passing the record with value and buffer; false when the record
// cannot be had.
bool awe_data_request(MdiDriver *driver, u16 request, s16 value, void *buffer, u16 *regs)
{
    if (awe_data == nullptr)
        awe_data = (AweData *)AllocDOSmem(&awe_data_sel, sizeof(AweData));
    if (awe_data == nullptr)
        return false;
    awe_data->Value = value;
    awe_data->Buffer = buffer;
    // The record is named by its selector in the first word, where the
    // result comes back.
    regs[0] = awe_data_sel;
    awe_call(driver, request, regs);
    return true;
}

// Gathers into one answer the driver tests that LoadAwe32Soundfont makes one by one in order to
// report each of them.
bool font_driver_ready(void)
{
    return MusicInstalled && MusicAble && strcasecmp(MusicInstallChoice.driver_name, "sbawe32.mdi") == 0
           && (MusicType[0] == 'w' || MusicType[0] == 'W');
}

// Takes the pointer by reference so that it ends up null: a second call then does nothing, and the
// loader knows that it has to allocate again.
void free_buffer(u8 *&buffer)
{
    if (buffer != nullptr)
        FreeDOSmem(buffer);
    buffer = nullptr;
}

} // namespace

// Gives a zero-filled block. On failure it returns null and leaves *selector as it was.
void *AllocDOSmem(u16 *selector, u32 size)
{
    void *block = LqMemoryAllocLow(size);
    if (block == nullptr)
        return nullptr;
    memset(block, 0, size);
    alloc_count++;
    if (selector != nullptr)
        *selector = (u16)alloc_count;
    return block;
}

// The count falls only when the allocator confirms the release with 1; the return value is 0
// either way.
s32 FreeDOSmem(void *block)
{
    if (block != nullptr && LqMemoryFree(block) == 1)
        alloc_count--;
    return 0;
}

// Word 3 is the high half and word 4 the low half: 0x0008 and 0x0000 make 524288. A non-zero
// result word becomes -1, which the loader tests for.
s32 AWEGetTotalRAM(MdiDriver *driver)
{
    u16 regs[AWE_REGISTERS] = {};
    if (awe_call(driver, AWE_GET_TOTAL_RAM, regs) != 0)
        return -1;
    return (s32)(((u32)regs[3] << 16) | regs[4]);
}

s32 AWEDefMemMap(MdiDriver *driver, s16 value, void *buffer)
{
    u16 regs[AWE_REGISTERS] = {};
    if (!awe_data_request(driver, AWE_DEF_MEM_MAP, value, buffer, regs))
        return -1;
    return (s16)regs[0];
}

// The value travels in word 3 itself, so this request needs no record. It releases the shared one
// instead, and the next request that carries a buffer allocates a new one.
s32 AWEFreeMem(MdiDriver *driver, s16 value)
{
    u16 regs[AWE_REGISTERS] = {};
    regs[3] = (u16)value;
    awe_call(driver, AWE_FREE_MEM, regs);
    if (awe_data != nullptr)
        FreeDOSmem(awe_data);
    awe_data = nullptr;
    return (s16)regs[0];
}

const u32 *AWEGetSFInfo(MdiDriver *driver, s16 value, void *buffer)
{
    // The card writes the information into the buffer it is given and
    // answers with its length; a reply word is never taken for an address.
    u16 regs[AWE_REGISTERS] = {};
    if (!awe_data_request(driver, AWE_GET_SF_INFO, value, buffer, regs))
        return nullptr;
    // The reply must report exactly 16 bytes, the four 32-bit words the loader reads through the
    // returned pointer.
    if (regs[0] != 0 || regs[3] != AWE_SF_INFO_BYTES)
        return nullptr;
    return (const u32 *)buffer;
}

s32 AWEStreamSample(MdiDriver *driver, s16 value, void *buffer)
{
    u16 regs[AWE_REGISTERS] = {};
    if (!awe_data_request(driver, AWE_STREAM_SAMPLE, value, buffer, regs))
        return -1;
    return (s16)regs[0];
}

s32 AWELoadPreset(MdiDriver *driver, s16 value, void *buffer)
{
    u16 regs[AWE_REGISTERS] = {};
    if (!awe_data_request(driver, AWE_LOAD_PRESET, value, buffer, regs))
        return -1;
    return (s16)regs[0];
}

// Reports its outcome through Awe32SoundfontLoaded, which is set when the current font is to be
// kept, or at the very end once the card has accepted the presets.
void LoadAwe32Soundfont(const char *name)
{
    if (UseCurrentAwe32Soundfont) {
        Awe32SoundfontLoaded = 1;
        return;
    }
    if (!MusicInstalled || !MusicAble)
        return;
    if (strcasecmp(MusicInstallChoice.driver_name, "sbawe32.mdi") != 0) {
        SoundProgressMessage("Soundfont - incompatible MIDI driver\n");
        return;
    }
    if (MusicType[0] != 'w' && MusicType[0] != 'W') {
        SoundProgressMessage("Soundfont - no wave sound bank capability\n");
        return;
    }
    // The conditions FreeAwe32Soundfont checks have just been passed, so it does free the old
    // font. It also drops awe_buffer, which is allocated again below.
    if (Awe32SoundfontLoaded)
        FreeAwe32Soundfont();
    // Eleven characters and the terminator fill the 12-byte name exactly; a longer name is cut.
    snprintf(CurrentAwe32SoundfontPrefix, sizeof(CurrentAwe32SoundfontPrefix), "%.11s", name);
    char fname[SOUND_PATH_LEN + AWE_FONT_NAME_LEN + 8];
    snprintf(fname, sizeof(fname), "%s/%s.sbk", SoundDataPath, CurrentAwe32SoundfontPrefix);
    SoundProgressMessage("Soundfont - loading '%s'\n", fname);

    sbkHandle = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (sbkHandle == LQ_FILE_INVALID) {
        SoundProgressMessage("Soundfont - error - cannot open sound bank file\n");
        return;
    }
    s32 length = LqFileLengthHandle(sbkHandle);
    const char *failure = nullptr;
    if (awe_buffer == nullptr)
        awe_buffer = (u8 *)AllocDOSmem(&awe_buffer_sel, AWE_PACKET_SIZE);
    if (awe_buffer == nullptr)
        failure = "Soundfont - error - cannot alloc buffer\n";
    else if (AWEGetTotalRAM(MusicDriver) == -1)
        failure = "Soundfont - error - card refuses to tell its RAM\n";
    if (failure == nullptr) {
        u32 map[2] = {0, (u32)length};
        memcpy(awe_buffer, map, sizeof(map));
        if (AWEDefMemMap(MusicDriver, 2, awe_buffer) == 0)
            failure = "Soundfont - error - setting sound banks map failed\n";
    }
    const u32 *info = nullptr;
    if (failure == nullptr) {
        // A whole packet is required here, so a file shorter than 512 bytes is refused.
        if (LqFileSeek(sbkHandle, 0, LQ_FILE_SEEK_START) != 0
            || LqFileRead(sbkHandle, awe_buffer, AWE_PACKET_SIZE) < AWE_PACKET_SIZE)
            failure = "Soundfont - error - sound bank read info failed\n";
        else if ((info = AWEGetSFInfo(MusicDriver, 1, awe_buffer)) == nullptr)
            failure = "Soundfont - error - get font info failed\n";
    }
    u32 packets = 0, sample_at = 0, preset_at = 0, preset_size = 0;
    if (failure == nullptr) {
        // info points into awe_buffer, which the sample loop overwrites, so the four figures are
        // copied out first.
        packets = info[0];
        sample_at = info[1];
        preset_at = info[2];
        preset_size = info[3];
        // The card's figures are bounded by the file they came from.
        if ((u64)sample_at + (u64)packets * AWE_PACKET_SIZE > (u64)length + AWE_PACKET_SIZE
            || (u64)preset_at + preset_size > (u64)length || preset_size == 0)
            failure = "Soundfont - error - get font info failed\n";
    }
    if (failure == nullptr && LqFileSeek(sbkHandle, (s32)sample_at, LQ_FILE_SEEK_START) != (s32)sample_at)
        failure = "Soundfont - error - sound bank read samples failed\n";
    for (u32 i = 0; failure == nullptr && i < packets; i++) {
        SoundProgressMessage("Soundfont - loading samples - %d packets\n", (int)(i + 1));
        // A short read is accepted, as the last packet may end with the file; only a read that
        // gives nothing or fails stops the load.
        if (LqFileRead(sbkHandle, awe_buffer, AWE_PACKET_SIZE) <= 0)
            failure = "Soundfont - error - sound bank read samples failed\n";
        else if (AWEStreamSample(MusicDriver, 1, awe_buffer) == 0)
            failure = "Soundfont - error - load samples to card failed\n";
    }
    if (failure == nullptr) {
        SoundProgressMessage("Soundfont - loading presets - %ld bytes\n", (long)preset_size);
        // The preset size differs from font to font, so this buffer is replaced at each load,
        // unlike the fixed-size packet buffer.
        free_buffer(awe_preset);
        awe_preset = (u8 *)AllocDOSmem(&awe_preset_sel, preset_size);
        if (awe_preset == nullptr)
            failure = "Soundfont - error - cannot alloc preset buffer\n";
        else if (LqFileSeek(sbkHandle, (s32)preset_at, LQ_FILE_SEEK_START) != (s32)preset_at
                 || LqFileRead(sbkHandle, awe_preset, preset_size) != (s32)preset_size)
            failure = "Soundfont - error - sound bank read presets failed\n";
        else if (AWELoadPreset(MusicDriver, 1, awe_preset) != 0)
            failure = "Soundfont - error - load presets to card failed\n";
        else
            Awe32SoundfontLoaded = 1;
    }
    if (failure != nullptr)
        SoundProgressLog(failure);
    // Reached after success and after each failure since the file was opened. The packet and
    // preset buffers stay allocated until FreeAwe32Soundfont or a later load releases them.
    LqFileClose(sbkHandle);
    sbkHandle = -1;
}

// Does nothing, and leaves the loaded flag alone, when the current font is to be kept or the
// driver is not a wave-table one. Otherwise the card's memory is released before the buffers in
// main memory.
void FreeAwe32Soundfont(void)
{
    if (UseCurrentAwe32Soundfont || !font_driver_ready())
        return;
    AWEFreeMem(MusicDriver, 1);
    free_buffer(awe_buffer);
    free_buffer(awe_preset);
    Awe32SoundfontLoaded = 0;
}
