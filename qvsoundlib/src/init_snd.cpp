// Digital sound set-up and shut-down, the choice of the sample format from
// "sound.dat", its sound banks and the block reader both bank files share.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lqlog.h"
#include "lqmemory.h"
#include "lqrnc.h"
#include "sndbank.h"
#include "sndslots.h"

// Brings the digital driver up and down and keeps one bank of samples from "sound.dat" in memory.
// InitSound sets the AIL preferences, installs the driver, lets DetermineSoundType settle on a
// format whose buffers can be allocated, and then gives the sample slots their handles. The
// buffers are sized once for the format's largest blocks, so LoadSounds can refill them bank after
// bank without allocating. A load runs through load_sound_bank and bank_read_block to
// format_sounds, which turns table offsets into pointers. LoadSounds does nothing until InitSound
// has set SoundInstalled, and DoFreeSound takes down driver, handles and buffers together.
SfxEntry *Sfx, *EndSfxs;
// Runs parallel to Sfx: the same index gives the checked pointer and length of a sample. Data is
// null for entry 0 and for an entry that lies outside the data block.
SfxPlace *SfxPlaces;
u8 *SfxData;
// Bytes in use after unpacking, not the buffer's capacity; 0 while no bank is loaded.
u32 SfxDataSize;
// Capacities taken from the file's size table for the chosen format. They are the room
// bank_read_block may fill; the slack allocated on top is not counted.
s32 largest_tab_size, largest_dat_size;
// Leaves out entry 0 but includes damaged entries, so a table of 5 entries gives 4.
s32 NumberOfSamples;
// 255 stands for no bank loaded.
u8 CurrentSoundBank = 255;
char full_sound_data_path[SOUND_PATH_LEN + 16];

namespace {

// Damaged entries named one by one before only their count is given.
constexpr s32 BAD_ENTRY_LINES = 8;

// Built byte by byte, so neither the pointer's alignment nor the host's byte order matters. The
// casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed
// int.
u32 le32(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }
// The RNC header stores its numbers high byte first, unlike the tables of "sound.dat".
u32 be32(const u8 *p) { return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3]; }

// Takes the pointer by reference so that the caller's own variable is cleared; a second call on it
// then does nothing.
void free_and_null(void *&pointer)
{
    if (pointer != nullptr)
        LqMemoryFree(pointer);
    pointer = nullptr;
}

// Returns 1 on success. On failure DoFreeSound has already run and cleared SoundAble, so the
// caller has nothing left to undo.
s32 InitSoundDriverFromOS(void)
{
    if (AIL_install_DIG_INI(&SoundDriver) != 0) {
        SoundProgressMessage("Sound init - failed - OS provided driver connection unsuccessful\n");
        SoundProgressMessage(" -- AIL - error - %s\n", AIL_API_last_error());
        DoFreeSound();
        return 0;
    }
    SoundProgressMessage("Sound init - OS provided driver connection passed\n");
    // No INI file is read on this path, so the record is cleared and given a fixed driver name.
    memset(&SoundInstallChoice, 0, sizeof(SoundInstallChoice));
    snprintf(SoundInstallChoice.driver_name, sizeof(SoundInstallChoice.driver_name), "sb16.dig");
    return 1;
}

} // namespace

// --- The block reader

s32 bank_read_block(TqFileHandle file, const char *fname, s32 file_length, u32 offset, u32 size,
                    u8 *buffer, u32 room, const char *block)
{
    // The stored bytes are read straight into the caller's buffer, so they must fit before
    // anything is read. The result is the number of usable bytes, or -1 after a logged failure.
    if (size > room) {
        LqErrorLog("Qvsnd: %s: %s: %s block of %u bytes is larger than its column's largest, %u: not supported\n",
                   __func__, fname, block, size, room);
        return -1;
    }
    // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and pass.
    if ((u64)offset + size > (u64)file_length) {
        LqErrorLog("Qvsnd: %s: %s: %s block of %u bytes at %u passes the file's end, %d\n", __func__, fname,
                   block, size, offset, (int)file_length);
        return -1;
    }
    if (LqFileSeek(file, (s32)offset, LQ_FILE_SEEK_START) != (s32)offset
        || LqFileRead(file, buffer, size) != (s32)size) {
        LqErrorLog("Qvsnd: %s: %s: cannot read the %s block at %u\n", __func__, fname, block, offset);
        return -1;
    }
    // A block without the signature is stored plain and is returned as read. Fewer than 8 bytes
    // cannot hold both the signature and the unpacked length.
    if (size < 8 || be32(buffer) != RNC_SIGNATURE)
        return (s32)size;
    u32 unpacked = be32(buffer + 4);
    // A block too short for a whole header gets the largest packed length, which makes the next
    // test refuse it without reading past the bytes that were loaded.
    u32 packed = (size >= RNC_HEADER_LEN) ? be32(buffer + 8) : 0xFFFFFFFFu;
    // Two limits apply: the result must fit the buffer, and header plus packed data must lie
    // within the bytes read. Bytes left over after the packed data are accepted.
    if (unpacked > room || (u64)packed + RNC_HEADER_LEN > size) {
        LqErrorLog("Qvsnd: %s: %s: packed %s block (%u bytes, %u unpacked) does not fit its %u bytes\n", __func__,
                   fname, block, packed, unpacked, room);
        return -1;
    }
    // Input and output share the one buffer, so after a failure its contents are of no use;
    // load_sound_bank clears both buffers in that case.
    s32 got = UnpackM1(buffer, room, size);
    // A negative result is an error code for rnc_error. A length other than the one the header
    // announced is refused too.
    if (got < 0 || (u32)got != unpacked) {
        LqErrorLog("Qvsnd: %s: %s: cannot unpack the %s block: %s\n", __func__, fname, block,
                   got < 0 ? rnc_error(got) : "length differs");
        return -1;
    }
    return got;
}

// --- Digital sound set-up

void InitAllSamples(void)
{
    // Points at the last slot itself, not past it, which is why the loop runs with <=.
    end_sample_id = &sample_id[MaxNumberOfSamples - 1];
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        // Cleared before the handle is stored, since the handle lives in the same slot.
        memset(slot, 0, sizeof(*slot));
        slot->SampleHandle = AIL_allocate_sample_handle(SoundDriver);
    }
}

// Needs SoundAble and a SoundType chosen beforehand. SoundInstalled is set at the very end, so a
// first set-up that stops early leaves LoadSounds and FreeSound with nothing to do.
void InitSound(void)
{
    if (!SoundAble)
        return;
    SoundProgressMessage("Sound init - start init\n");
    SoundProgressMessage("Sound init - default sound type -  %d\n", (int)SoundType);
    // Type 0 asks for no samples. AIL is shared with music, so it is shut down here just when
    // music does not want it either.
    if (SoundType == 0) {
        if (!MusicAble && AILStartupAlreadyInitiated) {
            AIL_shutdown();
            AILStartupAlreadyInitiated = 0;
            SoundProgressMessage("Sound init - no samples requested - AIL shutdown\n");
        }
        SoundAble = 0;
        SoundActive = 0;
        SoundProgressMessage("Sound init - no samples requested\n");
        return;
    }
    // AIL must be running before preferences are set, and they must be set before the driver is
    // installed, because the installation reads them.
    EnsureAILStartup();
    AIL_set_preference(DIG_ALLOW_16_BIT_DMA, 0);
    AIL_set_preference(DIG_SERVICE_RATE, 200);
    AIL_set_preference(DIG_USE_16_BITS, 1);
    AIL_set_preference(DIG_HARDWARE_SAMPLE_RATE, 22050);
    AIL_set_preference(DIG_LATENCY, 100);
    // Five handles more than the slots of InitAllSamples take, which leaves some for other users
    // such as the queued list.
    AIL_set_preference(DIG_MIXER_CHANNELS, MaxNumberOfSamples + 5);
    AIL_set_preference(DIG_DEFAULT_VOLUME, 127);
    // Counted in 32768ths, about 2 percent: AIL2OAL_API_minimum_sample_buffer_size adds that share
    // to its result.
    AIL_set_preference(DIG_RESAMPLING_TOLERANCE, 655);
    AIL_set_preference(DIG_USE_STEREO, StereoSound ? 1 : 0);
    if (!AutoScanForSoundHardware)
        AIL_set_preference(AIL_SCAN_FOR_HARDWARE, 0);

    if (!InitSoundDriverFromOS()) {
        SoundProgressMessage("Sound init - failed - all dig driver installation attempts failed\n");
        return;
    }
    SoundProgressMessage("Sound init - determine sound type to be loaded\n");
    // With loading disabled the type stays as requested and no bank buffers are allocated.
    if (DisableLoadSounds)
        SoundProgressMessage("Sound init - LoadSounds disabled\n");
    else
        DetermineSoundType();
    // DetermineSoundType reports failure by leaving SoundType at 0, so this test stands in for its
    // return value.
    if (SoundType == 0) {
        SoundProgressMessage("Sound init - failed - cannot allocate for digital samples\n");
        DoFreeSound();
        return;
    }
    if (!SetSoundBitsAndRate(SoundType)) {
        SoundProgressMessage("Sound init - failed - unexpected SoundType - disabling sound\n");
        SoundAble = 0;
        SoundActive = 0;
        return;
    }
    if (SoundAble) {
        // Needs the installed driver, since the slots take their handles from it. SoundInstalled
        // follows once the slots are filled.
        InitAllSamples();
        SoundInstalled = 1;
        SoundProgressMessage("Sound init - init completed\n");
        SetSoundMasterVolume(CurrentSoundMasterVolume);
    }
}

void FreeSound(void)
{
    if (!SoundInstalled)
        return;
    DoFreeSound();
    // Cleared after DoFreeSound, whose AIL shut-down test reads it: while it is set, AIL goes down
    // just when music is not installed.
    SoundInstalled = 0;
}

// Also serves set-ups that stopped halfway, so it copes with a missing driver and missing buffers.
// Samples are stopped first because they play directly from the driver and from the bank memory
// released below.
void DoFreeSound(void)
{
    StopAllSamples();
    if (SoundDriver != nullptr)
        AIL_uninstall_DIG_driver(SoundDriver);
    SoundDriver = nullptr;
    // The handles belong to the driver that has just gone; keeping the pointers would leave them
    // dangling.
    for (SampleInfo &slot : sample_id)
        slot.SampleHandle = nullptr;
    // The queued list's handle went with the driver: the next list takes one
    // of the driver installed then.
    sample_queue_handle = nullptr;
    sample_queue_handle_initiated = 0;
    sample_queue_handle_stopped = 1;
    // AIL stays up while music is installed and able to play. It goes down if music is not
    // installed, or if it is installed but MusicAble is off and sound is not installed either.
    if ((!MusicInstalled || (!SoundInstalled && !MusicAble)) && AILStartupAlreadyInitiated) {
        AIL_shutdown();
        AILStartupAlreadyInitiated = 0;
    }
    snprintf(SoundInstallChoice.driver_name, sizeof(SoundInstallChoice.driver_name), "none");
    FreeSoundBankMemory();
    SoundAble = 0;
    SoundActive = 0;
}

// --- Driver selections start-up does not use

s32 InitSoundDriverFromEnvMDS(void)
{
    // An unset variable returns 0 before any state has changed.
    const char *env = getenv("MDSOUND");
    if (env == nullptr)
        return 0;
    SoundProgressMessage("Sound init - MDSOUND environment active\n");
    char name[128] = "";
    // Fields the text leaves out keep -1. "sb16.dig 220 5 1 5" gives port 0x220, IRQ 5 and DMA
    // channels 1 and 5, while "sb16.dig 220" leaves IRQ and both DMA channels at -1.
    AilIoEnvironment io = {-1, -1, -1, -1, {0, 0, 0, 0}};
    // The width 127 leaves room for the terminator in name. The port is read as hexadecimal, the
    // other numbers as decimal.
    sscanf(env, "%127s %hx %hd %hd %hd", name, (unsigned short *)&io.IO, &io.IRQ, &io.DMA_8_bit, &io.DMA_16_bit);
    SoundDriver = AIL_install_DIG_driver_file(name, &io);
    if (SoundDriver == nullptr) {
        SoundProgressMessage("Sound init - failed - MDSOUND environment driver installation unsuccessful\n");
        return 0;
    }
    // The choice is recorded after the driver has accepted it, so a failed attempt leaves the
    // earlier record alone.
    snprintf(SoundInstallChoice.driver_name, sizeof(SoundInstallChoice.driver_name), "%s", name);
    SoundInstallChoice.IO = io;
    SoundProgressMessage("Sound init - MDSOUND environment driver installation passed\n");
    return 1;
}

s32 InitSoundDriverFromDigINI(void)
{
    // Zero means failure here, whereas AIL_install_DIG_INI below returns zero for success.
    if (!AIL_read_INI(&SoundInstallChoice, FullDIG_INIPath)) {
        SoundProgressMessage("Sound init - failed - search for DIG.INI unsuccessful\n");
        return 0;
    }
    SoundProgressMessage("Sound init - search for DIG.INI passed\n");
    // The same word DoFreeSound writes as the driver name, accepted here in upper or lower case.
    if (strcasecmp(SoundInstallChoice.driver_name, "none") == 0) {
        SoundProgressMessage("Sound init - user requests no sound in SETSOUND\n");
        return 0;
    }
    if (AIL_install_DIG_INI(&SoundDriver) != 0) {
        SoundProgressMessage("Sound init - failed - DIG.INI driver installation unsuccessful\n");
        return 0;
    }
    SoundProgressMessage("Sound init - DIG.INI driver installation passed\n");
    return 1;
}

// --- Sound banks

s32 DetermineSoundType(void)
{
    // Tries one format after another until the buffers for one can be allocated. On success
    // SoundType holds the format accepted, which may differ from the one requested.
    for (;;) {
        SoundProgressMessage("Sound bank - Sound Type %d\n", (int)SoundType);
        s32 result = AllocateSoundBankMemory();
        if (result == 1) {
            SoundProgressMessage("Sound bank - allocation successful\n");
            return 1;
        }
        // Without the file no other format can be found either, so the search ends at once instead
        // of moving on.
        if (result == -1) {
            SoundProgressMessage("Sound bank - failed - no 'sound.dat'\n");
            SoundType = 0;
            return 0;
        }
        if (result == -2)
            SoundProgressMessage("Sound bank - error - not present in 'sound.dat'\n");
        else
            SoundProgressMessage("Sound bank - error - cannot allocate\n");
        // Moves to the next column of the size table: if the type in column 2 fails, the type of
        // column 3 is tried. An unknown type (255) or a 0 for the next column ends the search.
        u8 column = GetSoundTpNo(SoundType);
        SoundType = (column == 255) ? 0 : GetSoundTypeFromTpNo(column + 1);
        if (SoundType == 0)
            return 0;
    }
}

// Resets the bank's description together with its memory, so that LoadSounds cannot take a freed
// bank for one already loaded.
void FreeSoundBankMemory(void)
{
    free_and_null((void *&)SfxData);
    free_and_null((void *&)Sfx);
    free_and_null((void *&)SfxPlaces);
    EndSfxs = nullptr;
    SfxDataSize = 0;
    NumberOfSamples = 0;
    CurrentSoundBank = 255;
}

// Reads the size table and nothing else of the file. Returns 1 on success, -1 if the file cannot
// be opened, -2 if this format has no usable sizes and 0 if memory runs out; DetermineSoundType
// acts on the difference.
s32 AllocateSoundBankMemory(void)
{
    // The path stays in the global for LoadSounds, which opens the same file again, and for the
    // log lines.
    snprintf(full_sound_data_path, sizeof(full_sound_data_path), "%s/sound.dat", SoundDataPath);
    TqFileHandle file = LqFileOpen(full_sound_data_path, LQ_FILE_MODE_READ_ONLY);
    if (file == LQ_FILE_INVALID)
        return -1;
    s32 length = LqFileLengthHandle(file);
    u8 sizes[SOUND_TYPE_COLUMNS * 8];
    // The length is tested first so that the seek position cannot be negative.
    bool read = length >= SOUND_DAT_TRAILER
                && LqFileSeek(file, length - SOUND_DAT_TRAILER, LQ_FILE_SEEK_START) == length - SOUND_DAT_TRAILER
                && LqFileRead(file, sizes, sizeof(sizes)) == (s32)sizeof(sizes);
    // Closed before the result is judged, so none of the returns below leaves the file open.
    LqFileClose(file);
    if (!read) {
        LqErrorLog("Qvsnd: %s: %s: %d bytes hold no size table\n", __func__, full_sound_data_path, (int)length);
        return -2;
    }
    u8 column = GetSoundTpNo(SoundType);
    if (column == 255)
        return -2;
    // Each column takes 8 bytes, data size then table size: column 2 uses bytes 16 to 19 and 20 to
    // 23.
    u32 dat_size = le32(sizes + column * 8);
    u32 tab_size = le32(sizes + column * 8 + 4);
    if (dat_size == 0 || tab_size == 0)
        return -2;
    // Keeps a damaged size table from asking for huge buffers, and comes before the slack is
    // added.
    if (dat_size > BANK_BLOCK_MAX_SIZE || tab_size > BANK_BLOCK_MAX_SIZE) {
        LqErrorLog("Qvsnd: %s: %s: column %d announces blocks of %u and %u bytes, above %u\n", __func__,
                   full_sound_data_path, (int)column, dat_size, tab_size, BANK_BLOCK_MAX_SIZE);
        return -2;
    }
    // The old buffers go once the new sizes are accepted; a return of -1 or -2 leaves them as they
    // were.
    FreeSoundBankMemory();
    SoundProgressMessage("Sound bank - Sound Data size = %ld\n", (long)dat_size + BANK_BUFFER_SLACK);
    SfxData = (u8 *)LqMemoryAlloc(dat_size + BANK_BUFFER_SLACK);
    Sfx = (SfxEntry *)LqMemoryAlloc(tab_size + BANK_BUFFER_SLACK);
    // One place per whole table entry. The extra one keeps the request above zero bytes when the
    // table is smaller than an entry.
    SfxPlaces = (SfxPlace *)LqMemoryAlloc((tab_size / BANK_ENTRY_SIZE + 1) * sizeof(SfxPlace));
    // If one allocation fails the other two are released as well, so the three buffers exist
    // together or not at all.
    if (SfxData == nullptr || Sfx == nullptr || SfxPlaces == nullptr) {
        FreeSoundBankMemory();
        return 0;
    }
    largest_dat_size = (s32)dat_size;
    largest_tab_size = (s32)tab_size;
    memset(SfxData, 0, dat_size);
    memset((void *)Sfx, 0, tab_size);
    return 1;
}

// Returns 0 when the bank was loaded and 1 otherwise, also when it was loaded already.
// load_sound_bank works the other way round, with 1 for success.
s32 LoadSounds(u8 bank)
{
    SoundProgressMessage("Sound bank - start load bank %d\n", (int)bank);
    if (!SoundInstalled) {
        SoundProgressMessage("Sound bank - sound not installed\n");
        return 1;
    }
    if (!SoundAble) {
        SoundProgressMessage("Sound bank - not SoundAble\n");
        return 1;
    }
    if (DisableLoadSounds) {
        SoundProgressMessage("Sound bank - LoadSounds disabled\n");
        return 1;
    }
    if (bank == CurrentSoundBank) {
        SoundProgressMessage("Sound bank - already loaded\n");
        return 1;
    }
    // Playing samples read from the buffers about to be overwritten, so they must stop first.
    StopAllSamples();
    TqFileHandle file = LqFileOpen(full_sound_data_path, LQ_FILE_MODE_READ_ONLY);
    if (file == LQ_FILE_INVALID) {
        SoundProgressMessage("Sound bank - failed - no 'sound.dat'\n");
        return 1;
    }
    s32 length = LqFileLengthHandle(file);
    u8 word[4];
    u8 counts[SOUND_TYPE_COLUMNS * 2];
    u32 directory = 0;
    // The last four bytes of the file hold the directory's offset.
    bool read = length >= SOUND_DAT_TRAILER && LqFileSeek(file, length - 4, LQ_FILE_SEEK_START) == length - 4
                && LqFileRead(file, word, 4) == 4;
    if (read) {
        directory = le32(word);
        // The bank counts must end before the trailer. The length was checked above, so the
        // subtraction cannot go below zero.
        read = (u64)directory + sizeof(counts) <= (u64)(length - SOUND_DAT_TRAILER)
               && LqFileSeek(file, (s32)directory, LQ_FILE_SEEK_START) == (s32)directory
               && LqFileRead(file, counts, sizeof(counts)) == (s32)sizeof(counts);
    }
    s32 result = 1;
    // Compared with 255 before it is used as an index into counts.
    u8 column = GetSoundTpNo(SoundType);
    if (!read) {
        LqErrorLog("Qvsnd: %s: %s: no directory within its %d bytes\n", __func__, full_sound_data_path, (int)length);
        SoundProgressMessage("Sound bank - failed - cannot allocate\n");
    } else if (column == 255) {
        SoundProgressMessage("Sound bank - failed - bad sound type\n");
    } else if (bank >= (u16)(counts[column * 2] | (counts[column * 2 + 1] << 8))) {
        // The count is 16 bits, low byte first, for this column; a count of 3 allows banks 0 to 2.
        SoundProgressMessage("Sound bank - failed - bank not found\n");
    } else {
        // The rows follow the counts, one per bank, so bank 2 starts two whole rows after the end
        // of counts.
        u64 row = (u64)directory + sizeof(counts) + (u64)SOUND_DAT_ROW * bank;
        // The count may promise more rows than the file holds, so the row's end is checked as
        // well.
        if (row + SOUND_DAT_ROW > (u64)(length - SOUND_DAT_TRAILER)) {
            LqErrorLog("Qvsnd: %s: %s: the row of bank %d passes the directory's end\n", __func__,
                       full_sound_data_path, (int)bank);
            SoundProgressMessage("Sound bank - failed - cannot allocate\n");
        } else if (LqFileSeek(file, (s32)row, LQ_FILE_SEEK_START) != (s32)row || !load_sound_bank(file, column)) {
            SoundProgressMessage("Sound bank - failed - cannot allocate\n");
        } else {
            // load_sound_bank left this at 255, so the bank counts as loaded only from here on.
            CurrentSoundBank = bank;
            SoundProgressMessage("Sound bank - load bank passed\n");
            result = 0;
        }
    }
    LqFileClose(file);
    return result;
}

// The file must stand at the bank's row, which holds one entry per format; column picks the entry.
s32 load_sound_bank(TqFileHandle file, u8 column)
{
    u8 row[SOUND_DAT_ROW];
    if (LqFileRead(file, row, sizeof(row)) != (s32)sizeof(row))
        return 0;
    SoundBankEntry entry;
    // Copied out because row is a plain byte array with no alignment promised for the entry's
    // 32-bit fields.
    memcpy(&entry, row + column * sizeof(SoundBankEntry), sizeof(entry));
    entry.TabOffset = le32((const u8 *)&entry.TabOffset);
    entry.DataOffset = le32((const u8 *)&entry.DataOffset);
    entry.TabSize = le32((const u8 *)&entry.TabSize);
    entry.DataSize = le32((const u8 *)&entry.DataSize);
    // An offset of all ones marks a bank without data for this format. Nothing has been cleared
    // yet, so the bank in memory stays usable.
    if (entry.DataOffset == 0xFFFFFFFFu)
        return 0;
    // Off while the buffers are being replaced; both ways out after the reading switch it on
    // again.
    SoundAble = 0;
    if (SfxData == nullptr || Sfx == nullptr || SfxPlaces == nullptr)
        return 0;
    // The old bank is wiped and its description reset before reading, so a failed load cannot pass
    // for the old bank.
    memset(SfxData, 0, (size_t)largest_dat_size);
    memset((void *)Sfx, 0, (size_t)largest_tab_size);
    CurrentSoundBank = 255;
    NumberOfSamples = 0;
    SfxDataSize = 0;
    EndSfxs = Sfx;
    s32 length = LqFileLengthHandle(file);
    s32 data = bank_read_block(file, full_sound_data_path, length, entry.DataOffset, entry.DataSize, SfxData,
                               (u32)largest_dat_size, "data");
    // The table is not read when the data has failed.
    s32 table = (data < 0) ? -1
                           : bank_read_block(file, full_sound_data_path, length, entry.TabOffset, entry.TabSize,
                                             (u8 *)Sfx, (u32)largest_tab_size, "table");
    // Wipes whatever was partly read. Sound stays able, with no samples and bank 255, so a later
    // LoadSounds can try again.
    if (data < 0 || table < 0) {
        memset(SfxData, 0, (size_t)largest_dat_size);
        memset((void *)Sfx, 0, (size_t)largest_tab_size);
        SoundAble = 1;
        return 0;
    }
    // Must be set before format_sounds, which measures the entries against it.
    SfxDataSize = (u32)data;
    // The division drops an incomplete entry at the table's end.
    EndSfxs = Sfx + table / BANK_ENTRY_SIZE;
    format_sounds();
    SoundAble = 1;
    return 1;
}

// Sample numbers start at 1, so entry 0 is given no data. A damaged entry keeps its index with a
// null pointer, which leaves the numbers after it unchanged.
void format_sounds(void)
{
    s32 count = 0;
    s32 bad = 0;
    s32 entries = (s32)(EndSfxs - Sfx);
    for (s32 i = 1; i < entries; i++) {
        const SfxEntry &entry = Sfx[i];
        u32 offset = le32((const u8 *)&entry.DataOffset);
        u32 length = le32((const u8 *)&entry.Length);
        // In a block of 1000 bytes, offset 900 with length 100 just fits and length 101 does not.
        // The 64-bit sum keeps large values from wrapping.
        if ((u64)offset + length > SfxDataSize) {
            SfxPlaces[i] = {nullptr, 0};
            if (bad < BAD_ENTRY_LINES)
                LqErrorLog("Qvsnd: %s: %s: sample %d (%u bytes at %u) lies outside its %u-byte block\n", __func__,
                           full_sound_data_path, (int)i, length, offset, SfxDataSize);
            bad++;
        } else {
            SfxPlaces[i] = {SfxData + offset, length};
        }
        count++;
    }
    // Eight bad entries give eight lines and no total; nine give eight lines and a total of 9.
    if (bad > BAD_ENTRY_LINES)
        LqErrorLog("Qvsnd: %s: %s: %d samples in all lie outside their block\n", __func__, full_sound_data_path,
                   (int)bad);
    if (entries > 0)
        SfxPlaces[0] = {nullptr, 0};
    NumberOfSamples = count;
}
