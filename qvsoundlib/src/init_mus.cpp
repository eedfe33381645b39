// XMIDI music set-up and shut-down, the music bank letter from the driver's
// name, and the music banks of "music.dat".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "awe32.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "sndbank.h"

// Opens the music driver, settles on a one-letter music type, and loads banks of that type from
// "music.dat" into buffers shared through these globals. InitMusic runs the set-up in order:
// driver, sequence handle, type, then buffers sized from the file's trailer; a failure on the way
// unwinds through DoFreeMusic. LoadMusic can then replace the buffers' contents with another bank,
// and format_music turns the table's offsets into pointers. LoadMusic depends on the path, type
// and buffers that InitMusic left behind, so it refuses to run until MusicInstalled is set.
SongEntry *QvMusic, *QvEndMusic;
// Runs parallel to QvMusic: place i holds the pointers for table entry i, and they point into
// QvMusicData, so they are valid only as long as that block and its present bank.
SongPlace *QvSongPlaces;
u8 *QvMusicData;
u32 QvMusicDataSize;
// Capacities of the table and data buffers, not the sizes of the loaded bank; load_music_bank
// passes them as limits when it reads a bank.
s32 largest_music_tab_size, largest_music_dat_size;
s32 NumberOfSongs;
char full_music_data_path[SOUND_INI_PATH_LEN];
// Last result of AllocateMusicBankMemory: 1 for success, 0 when memory ran out, -1 when the file
// did not open, -2 when it gave no usable sizes for the type.
s32 music_allocated;

namespace {

// Builds the value byte by byte, so it depends on neither the host's byte order nor the alignment
// of p. The bytes 10 02 00 00 (hex) give 0x210, which is 528.
u32 le32(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// Takes the pointer by reference so the caller's variable becomes null and a repeated call skips
// the free. AllocateMusicBankMemory relies on the null check when only some of its blocks were
// obtained.
void free_and_null(void *&pointer)
{
    if (pointer != nullptr)
        LqMemoryFree(pointer);
    pointer = nullptr;
}

s32 InitMusicDriverFromOS(void)
{
    SoundProgressMessage("Music init - generic OPL3 driver init\n");
    MusicDriver = AIL_open_XMIDI_driver(0);
    if (MusicDriver == nullptr) {
        SoundProgressMessage("Music init - failed - generic OPL3 driver installation unsuccessful\n");
        SoundProgressMessage(" -- AIL - error - %s\n", AIL_API_last_error());
        return 0;
    }
    memset(&MusicInstallChoice, 0, sizeof(MusicInstallChoice));
    // DetermineMusicType looks this name up later, so it must match a row of music_driver_names;
    // "opl3.mdi" gives type 'f'.
    snprintf(MusicInstallChoice.driver_name, sizeof(MusicInstallChoice.driver_name), "opl3.mdi");
    SoundProgressMessage("Music init - generic OPL3 driver installation passed\n");
    return 1;
}

// InitMusic ignores the result and calls this for its log lines, so a missing file does not stop
// start-up.
bool fm_instrument_file_exists(const char *prefix, const char *extension)
{
    char fname[SOUND_INI_PATH_LEN];
    int n = snprintf(fname, sizeof(fname), "%s.%s", prefix, extension);
    // snprintf returns the length it needed, so a value equal to the buffer size already means the
    // last character was cut off.
    if (n < 0 || (size_t)n >= sizeof(fname)) {
        SoundProgressMessage("Music init - error - `sample.%s` check - unacceptable sound path\n", extension);
        return false;
    }
    if (!LqFileExists(fname)) {
        SoundProgressMessage("Music init - 'sample.%s' not found\n", extension);
        return false;
    }
    return true;
}

// Music types by driver file name.
struct MusicDriverName {
    const char *Name;
    char Type;  // 'w': wave table, with its soundfont
};
constexpr MusicDriverName music_driver_names[] = {
    {"adlib.mdi", 'f'},   {"adlibg.mdi", 'f'}, {"opl3.mdi", 'f'},    {"pas.mdi", 'f'},
    {"pasplus.mdi", 'f'}, {"sblaster.mdi", 'f'}, {"sbpro1.mdi", 'f'}, {"sbpro2.mdi", 'f'},
    {"esfm.mdi", 'f'},    {"sbawe32.mdi", 'w'}, {"mpu401.mdi", 'g'},  {"sndscape.mdi", 'g'},
    {"ultra.mdi", 'g'},   {"mt32mpu.mdi", 'r'},
};

} // namespace

// Gives the column of the present type in the directory of "music.dat": 'g' or anything else 0,
// 'r' 1, 'f' 2, 'w' 3. This differs from the order of the size pairs in AllocateMusicBankMemory,
// where 'f' comes first, so the two numberings must not be swapped.
u8 music_type_column(void)
{
    switch (MusicType[0]) {
    case 'F':
    case 'f':
        return 2;
    case 'R':
    case 'r':
        return 1;
    case 'W':
    case 'w':
        return 3;
    default:
        return 0;
    }
}

// Sets MusicType from the driver's file name, ignoring case, and asks the driver itself only when
// no row matches. Returns 0 when the driver reports an unknown type, which makes InitMusic give
// up.
s32 DetermineMusicType(void)
{
    // The letter sits at index 0 and ends here, so MusicType can be printed as a string, as in
    // 'music%s'.
    MusicType[1] = '\0';
    for (const MusicDriverName &row : music_driver_names) {
        if (strcasecmp(MusicInstallChoice.driver_name, row.Name) != 0)
            continue;
        if (row.Type != 'w') {
            MusicType[0] = row.Type;
            return 1;
        }
        MusicType[0] = 'w';
        // InitMusic sets MusicInstalled only at its end, so the flag is raised just for this call
        // and then put back; left at 1, it would claim an installation that may still fail.
        u8 installed = MusicInstalled;
        MusicInstalled = 1;
        LoadAwe32Soundfont("Quorvel");
        MusicInstalled = installed;
        if (Awe32SoundfontLoaded) {
            SoundProgressMessage("Music init - awe32 soundfont loaded\n");
        } else {
            // Without its soundfont the 'w' type is given up for 'g', so the 'g' bank sizes and
            // directory column are used from here on.
            MusicType[0] = 'g';
            SoundProgressMessage("Music init - awe32 soundfont not found\n");
        }
        return 1;
    }
    switch (AIL_MDI_driver_type(MusicDriver)) {
    case 0:
        MusicType[0] = 'g';
        return 1;
    case 1:
    case 2:
        MusicType[0] = 'f';
        return 1;
    default:
        SoundProgressMessage("Music init - error - music driver type not supported\n");
        return 0;
    }
}

s32 InitMusicDriver(void)
{
    if (InitMusicDriverFromOS())
        return 1;
    SoundProgressMessage("Music init - failed - all music driver installation attempts unsuccessful\n");
    return 0;
}

void InitMusic(void)
{
    if (!MusicAble)
        return;
    SoundProgressMessage("Music init - begin init\n");
    EnsureAILStartup();
    // The preferences are set after the AIL start-up and before InitMusicDriver, so they are in
    // place when the driver is opened.
    AIL_set_preference(MDI_SERVICE_RATE, 120);
    AIL_set_preference(MDI_SEQUENCES, 7);
    AIL_set_preference(MDI_DEFAULT_VOLUME, 127);
    AIL_set_preference(MDI_QUANT_ADVANCE, 1);
    AIL_set_preference(MDI_ALLOW_LOOP_BRANCHING, 0);
    AIL_set_preference(MDI_DEFAULT_BEND_RANGE, 12);
    if (!AutoScanForSoundHardware)
        AIL_set_preference(AIL_SCAN_FOR_HARDWARE, 0);

    char prefix[SOUND_INI_PATH_LEN];
    int n = snprintf(prefix, sizeof(prefix), "%s/sample", SoundDataPath);
    if (n < 0 || (size_t)n >= sizeof(prefix)) {
        SoundProgressMessage("Music init - error - sample check - unacceptable sound path\n");
    } else {
        AIL_set_GTL_filename_prefix(prefix);
        fm_instrument_file_exists(prefix, "ad");
        fm_instrument_file_exists(prefix, "opl");
    }
    if (!InitMusicDriver()) {
        // DoFreeMusic also clears MusicAble, so another InitMusic call returns at once until
        // something sets that flag again.
        DoFreeMusic();
        return;
    }
    SongHandle = AIL_allocate_sequence_handle(MusicDriver);
    // The type must be known before the banks are sized, because MusicType selects the size pair.
    // InitMusicBanks returns 0 when loading is disabled, which is no failure, hence the test for a
    // negative result.
    if (!DetermineMusicType() || InitMusicBanks() < 0) {
        DoFreeMusic();
        return;
    }
    SoundProgressMessage("Music init - init completed\n");
    MusicInstalled = 1;
    SetMusicMasterVolume(CurrentMusicMasterVolume);
}

// Clears MusicInstalled here because DoFreeMusic leaves it alone; InitMusic calls DoFreeMusic
// directly, before the flag was ever set.
void FreeMusic(void)
{
    if (!MusicInstalled)
        return;
    DoFreeMusic();
    MusicInstalled = 0;
}

void DoFreeMusic(void)
{
    // The song is stopped while its driver and handle still exist, and before the bank memory is
    // freed further down.
    if (SongCurrentlyPlaying) {
        AIL_stop_sequence(SongHandle);
        AIL_end_sequence(SongHandle);
        SongCurrentlyPlaying = 0;
    }
    if (MusicDriver != nullptr)
        AIL_uninstall_MDI_driver(MusicDriver);
    MusicDriver = nullptr;
    SongHandle = nullptr;
    if (Awe32SoundfontLoaded) {
        u8 installed = MusicInstalled;
        MusicInstalled = 1;
        FreeAwe32Soundfont();
        MusicInstalled = installed;
    }
    // The AIL library is shared with digital sound, so it is shut down only when SoundInstalled is
    // clear and a start-up is on record.
    if (!SoundInstalled && AILStartupAlreadyInitiated) {
        AIL_shutdown();
        AILStartupAlreadyInitiated = 0;
    }
    FreeMusicBankMemory();
    MusicAble = 0;
    MusicActive = 0;
}

// --- Driver selections start-up does not use

s32 InitMusicDriverFromEnvMDM(void)
{
    // Expects the driver name followed by up to four numbers, of which the first is hexadecimal.
    const char *env = getenv("MDMUSIC");
    if (env == nullptr) {
        SoundProgressMessage("Music init - MDMUSIC environment not set\n");
        return 0;
    }
    SoundProgressMessage("Music init - MDMUSIC environment active\n");
    char name[128] = "";
    AilIoEnvironment io = {-1, -1, -1, -1, {0, 0, 0, 0}};
    // The width 127 leaves room for the terminator in name. Numbers missing from the text keep
    // their -1: "opl3.mdi 388 5" sets IO to 0x388 and IRQ to 5 and leaves both DMA fields at -1.
    sscanf(env, "%127s %hx %hd %hd %hd", name, (unsigned short *)&io.IO, &io.IRQ, &io.DMA_8_bit, &io.DMA_16_bit);
    MusicDriver = AIL_install_MDI_driver_file(name, &io);
    if (MusicDriver == nullptr) {
        SoundProgressMessage("Music init - failed - MDMUSIC environment driver installation unsuccessful\n");
        return 0;
    }
    snprintf(MusicInstallChoice.driver_name, sizeof(MusicInstallChoice.driver_name), "%s", name);
    MusicInstallChoice.IO = io;
    SoundProgressMessage("Music init - MDMUSIC environment driver installation passed\n");
    return 1;
}

s32 InitMusicDriverFromMdiINI(void)
{
    if (!AIL_read_INI(&MusicInstallChoice, FullMDI_INIPath)) {
        SoundProgressMessage("Music init - failed - search for MDI.INI unsuccessful\n");
        return 0;
    }
    SoundProgressMessage("Music init - search for MDI.INI passed\n");
    // A driver named "none" is a choice, not an error, but it returns 0 as well, so a caller
    // cannot tell the two apart.
    if (strcasecmp(MusicInstallChoice.driver_name, "none") == 0) {
        SoundProgressMessage("Music init - user requests no music in SETSOUND\n");
        return 0;
    }
    // Success is 0 here, whereas AIL_read_INI above reports success with a nonzero value.
    if (AIL_install_MDI_INI(&MusicDriver) != 0) {
        SoundProgressMessage("Music init - failed - MDI.INI driver installation\n");
        return 0;
    }
    SoundProgressMessage("Music init - MDI.INI driver installation passed\n");
    return 1;
}

// --- Music banks

s32 InitMusicBanks(void)
{
    if (DisableLoadMusic) {
        SoundProgressMessage("Music init - LoadMusic disabled\n");
        return 0;
    }
    SoundProgressMessage("Music init - 'music%s' bank allocation begin\n", MusicType);
    music_allocated = AllocateMusicBankMemory();
    // Only -2 leads to a second try with 'g'. An unopened file or a lack of memory would not be
    // cured by another type. MusicType keeps the new letter, so later loads use the 'g' column
    // too.
    if ((MusicType[0] == 'w' || MusicType[0] == 'W') && music_allocated == -2) {
        SoundProgressMessage("Music init - 'music%s' bank not present in 'music.dat'\n", MusicType);
        MusicType[0] = 'g';
        music_allocated = AllocateMusicBankMemory();
    }
    switch (music_allocated) {
    case 1:
        SoundProgressMessage("Music init - 'music%s' bank allocation successful\n", MusicType);
        return 1;
    case -1:
        SoundProgressMessage("Music init - error - 'music%s' bank empty as cannot open 'music.dat'\n", MusicType);
        return -1;
    case -2:
        SoundProgressMessage("Music init - error - 'music%s' bank not present in 'music.dat'\n", MusicType);
        return -1;
    default:
        SoundProgressMessage("Music init - error - 'music%s' bank cannot allocate\n", MusicType);
        return -1;
    }
}

void FreeMusicBankMemory(void)
{
    free_and_null((void *&)QvMusicData);
    free_and_null((void *&)QvMusic);
    free_and_null((void *&)QvSongPlaces);
    QvEndMusic = nullptr;
    QvMusicDataSize = 0;
    NumberOfSongs = 0;
}

// Allocates the buffers once for the chosen type; later bank loads reuse them. The sizes come from
// the table at the start of the file's trailer.
s32 AllocateMusicBankMemory(void)
{
    int n = snprintf(full_music_data_path, sizeof(full_music_data_path), "%s/music.dat", SoundDataPath);
    if (n < 0 || (size_t)n >= sizeof(full_music_data_path) || SoundDataPath[0] == '\0')
        SoundProgressMessage("Music bank - failed - unacceptable sound path\n");
    TqFileHandle file = LqFileOpen(full_music_data_path, LQ_FILE_MODE_READ_ONLY);
    if (file == LQ_FILE_INVALID)
        return -1;
    s32 length = LqFileLengthHandle(file);
    u8 sizes[MUSIC_TYPE_COLUMNS * 8];
    // The length test comes first so that the seek position cannot be negative for a short file.
    bool read = length >= MUSIC_DAT_TRAILER
                && LqFileSeek(file, length - MUSIC_DAT_TRAILER, LQ_FILE_SEEK_START) == length - MUSIC_DAT_TRAILER
                && LqFileRead(file, sizes, sizeof(sizes)) == (s32)sizeof(sizes);
    LqFileClose(file);
    if (!read) {
        LqErrorLog("Qvsnd: %s: %s: %d bytes hold no size table\n", __func__, full_music_data_path, (int)length);
        return -2;
    }
    // The size pairs are in the order "f", "r", "g", "w".
    s32 pair;
    switch (MusicType[0]) {
    case 'F':
    case 'f':
        pair = 0;
        break;
    case 'R':
    case 'r':
        pair = 1;
        break;
    case 'W':
    case 'w':
        pair = 3;
        break;
    default:
        pair = 2;
        break;
    }
    // A pair is eight bytes, data size first and table size second. For 'r', pair 1, they are read
    // at bytes 8 and 12.
    u32 dat_size = le32(sizes + pair * 8);
    u32 tab_size = le32(sizes + pair * 8 + 4);
    if (dat_size == 0 || tab_size == 0)
        return -2;
    if (dat_size > BANK_BLOCK_MAX_SIZE || tab_size > BANK_BLOCK_MAX_SIZE) {
        LqErrorLog("Qvsnd: %s: %s: 'music%s' announces blocks of %u and %u bytes, above %u\n", __func__,
                   full_music_data_path, MusicType, dat_size, tab_size, BANK_BLOCK_MAX_SIZE);
        return -2;
    }
    FreeMusicBankMemory();
    QvMusicData = (u8 *)LqMemoryAlloc(dat_size + BANK_BUFFER_SLACK);
    QvMusic = (SongEntry *)LqMemoryAlloc(tab_size + BANK_BUFFER_SLACK);
    // One place per table entry, plus one so that the block is not empty even when the table is
    // shorter than a single entry.
    QvSongPlaces = (SongPlace *)LqMemoryAlloc((tab_size / BANK_ENTRY_SIZE + 1) * sizeof(SongPlace));
    if (QvMusicData == nullptr || QvMusic == nullptr || QvSongPlaces == nullptr) {
        FreeMusicBankMemory();
        return 0;
    }
    largest_music_dat_size = (s32)dat_size;
    largest_music_tab_size = (s32)tab_size;
    memset(QvMusicData, 0, dat_size);
    memset((void *)QvMusic, 0, tab_size);
    return 1;
}

// Returns 0 on success and 1 on failure, the reverse of load_music_bank. Banks count from 0, so a
// count of 5 for the column accepts banks 0 to 4.
s32 LoadMusic(u8 bank)
{
    SoundProgressMessage("Music bank - load bank %d\n", (int)bank);
    if (!MusicInstalled) {
        SoundProgressMessage("Music bank - failed - cannot load - music not installed\n");
        return 1;
    }
    if (!MusicAble) {
        SoundProgressMessage("Music bank - failed - cannot load - not MusicAble\n");
        return 1;
    }
    if (DisableLoadMusic) {
        SoundProgressMessage("Music bank - failed - cannot load - LoadMusic Disabled\n");
        return 1;
    }
    // Playback stops before the load because the new bank is read into the same buffers the old
    // one occupies.
    StopMusic();
    TqFileHandle file = LqFileOpen(full_music_data_path, LQ_FILE_MODE_READ_ONLY);
    if (file == LQ_FILE_INVALID) {
        SoundProgressMessage("Music bank - failed - cannot load - no 'music.dat'\n");
        return 1;
    }
    s32 length = LqFileLengthHandle(file);
    u8 word[4];
    u8 counts[MUSIC_TYPE_COLUMNS * 2];
    u32 directory = 0;
    // The last four bytes of the file hold the offset of the directory.
    bool read = length >= MUSIC_DAT_TRAILER && LqFileSeek(file, length - 4, LQ_FILE_SEEK_START) == length - 4
                && LqFileRead(file, word, 4) == 4;
    if (read) {
        directory = le32(word);
        // The sum is made in 64 bits so that a huge offset cannot wrap around and pass. Once it
        // passes, the offset lies below the file length and fits the signed casts that follow.
        read = (u64)directory + sizeof(counts) <= (u64)(length - MUSIC_DAT_TRAILER)
               && LqFileSeek(file, (s32)directory, LQ_FILE_SEEK_START) == (s32)directory
               && LqFileRead(file, counts, sizeof(counts)) == (s32)sizeof(counts);
    }
    s32 result = 1;
    u8 column = music_type_column();
    if (!read) {
        LqErrorLog("Qvsnd: %s: %s: no directory within its %d bytes\n", __func__, full_music_data_path, (int)length);
        SoundProgressMessage("Music bank - failed - cannot load - allocate unsuccessful\n");
    } else if (bank >= (u16)(counts[column * 2] | (counts[column * 2 + 1] << 8))) {
        SoundProgressMessage("Music bank - failed - cannot load - bank %d not found\n", (int)column);
    } else {
        // The directory starts with one 16-bit count per column, followed by rows of MUSIC_DAT_ROW
        // bytes. The row of bank 3 therefore begins three rows after the counts.
        u64 row = (u64)directory + sizeof(counts) + (u64)MUSIC_DAT_ROW * bank;
        if (row + MUSIC_DAT_ROW > (u64)(length - MUSIC_DAT_TRAILER)) {
            LqErrorLog("Qvsnd: %s: %s: the row of bank %d passes the directory's end\n", __func__,
                       full_music_data_path, (int)bank);
            SoundProgressMessage("Music bank - failed - cannot load - allocate unsuccessful\n");
        } else if (LqFileSeek(file, (s32)row, LQ_FILE_SEEK_START) != (s32)row || !load_music_bank(file, column)) {
            SoundProgressMessage("Music bank - failed - cannot load - allocate unsuccessful\n");
        } else {
            SoundProgressMessage("Music bank - load bank passed\n");
            result = 0;
        }
    }
    LqFileClose(file);
    return result;
}

// Needs the file positioned at the bank's row. Returns 1 on success and 0 on failure.
s32 load_music_bank(TqFileHandle file, u8 column)
{
    u8 row[MUSIC_DAT_ROW];
    if (LqFileRead(file, row, sizeof(row)) != (s32)sizeof(row))
        return 0;
    const u8 *at = row + column * sizeof(MusicBankEntry);
    MusicBankEntry entry = {le32(at), le32(at + 4), le32(at + 8), le32(at + 12)};
    // An offset of all one bits means the row has no bank for this column. Failing here leaves the
    // globals of the earlier bank untouched.
    if (entry.DataOffset == 0xFFFFFFFFu || QvMusicData == nullptr || QvMusic == nullptr || QvSongPlaces == nullptr)
        return 0;
    // From here the old bank counts as gone: with no songs and an empty table, a failed read
    // cannot leave old counts over partly overwritten buffers.
    NumberOfSongs = 0;
    QvMusicDataSize = 0;
    QvEndMusic = QvMusic;
    s32 length = LqFileLengthHandle(file);
    s32 data = bank_read_block(file, full_music_data_path, length, entry.DataOffset, entry.DataSize, QvMusicData,
                               (u32)largest_music_dat_size, "data");
    s32 table = (data < 0) ? -1
                           : bank_read_block(file, full_music_data_path, length, entry.TabOffset, entry.TabSize,
                                             (u8 *)QvMusic, (u32)largest_music_tab_size, "table");
    if (data < 0 || table < 0) {
        memset(QvMusicData, 0, (size_t)largest_music_dat_size);
        memset((void *)QvMusic, 0, (size_t)largest_music_tab_size);
        return 0;
    }
    QvMusicDataSize = (u32)data;
    // A remainder shorter than one entry at the end of the table is dropped by the division.
    QvEndMusic = QvMusic + table / BANK_ENTRY_SIZE;
    format_music();
    SoundProgressMessage("Music bank - loaded bank %d, %d songs\n", (int)column, (int)NumberOfSongs);
    MusicAble = 1;
    return 1;
}

// Converts the loaded table's offsets to pointers. Needs QvMusicDataSize and QvEndMusic set for
// the new bank first, since they supply the bounds.
void format_music(void)
{
    s32 count = 0;
    s32 bad = 0;
    s32 entries = (s32)(QvEndMusic - QvMusic);
    // Entry 0 is not a song, so numbering starts at 1: a table of 5 entries gives songs 1 to 4 and
    // NumberOfSongs 4.
    for (s32 i = 1; i < entries; i++) {
        u32 data = le32((const u8 *)&QvMusic[i].DataOffset);
        u32 second = le32((const u8 *)&QvMusic[i].SecondOffset);
        // In a 1000-byte block the first offset may be at most 999, while the second may be 1000,
        // just past the end. A song outside the block gets null pointers but still counts, so the
        // numbers of later songs do not shift.
        if (data >= QvMusicDataSize || second > QvMusicDataSize) {
            QvSongPlaces[i] = {nullptr, nullptr};
            if (bad < 8)
                LqErrorLog("Qvsnd: %s: %s: song %d (at %u and %u) lies outside its %u-byte block\n", __func__,
                           full_music_data_path, (int)i, data, second, QvMusicDataSize);
            bad++;
        } else {
            QvSongPlaces[i] = {QvMusicData + data, QvMusicData + second};
        }
        count++;
    }
    // The first eight bad songs are logged singly; with 12 bad ones, this adds a line giving the
    // total of 12.
    if (bad > 8)
        LqErrorLog("Qvsnd: %s: %s: %d songs in all lie outside their block\n", __func__, full_music_data_path,
                   (int)bad);
    // An empty table skips this write; otherwise the unused place 0 is nulled so it cannot keep
    // pointers from earlier contents.
    if (entries > 0)
        QvSongPlaces[0] = {nullptr, nullptr};
    NumberOfSongs = count;
}

void init_music_bank_songs(void) {}
