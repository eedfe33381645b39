// The sound and music bank files, "sound.dat" and "music.dat": per column a
// number of banks, one bank of one column loaded at a time into a table of
// 32-byte entries and a data block. Every size and offset of a file is
// checked against the file's length and the buffers before it is used.
#pragma once
#include "lqfile.h"
#include "qvaudio.h"

// The size pairs before the directory offset at a file's end, and the rows.
#define SOUND_DAT_TRAILER (SOUND_TYPE_COLUMNS * 8 + 4)
#define MUSIC_DAT_TRAILER (MUSIC_TYPE_COLUMNS * 8 + 4)
#define SOUND_DAT_ROW (SOUND_TYPE_COLUMNS * 16)
#define MUSIC_DAT_ROW (MUSIC_TYPE_COLUMNS * 16)
#define BANK_ENTRY_SIZE 32
// Room added after each buffer.
#define BANK_BUFFER_SLACK 256
// Largest block a column may announce: larger than any bank the game has.
#define BANK_BLOCK_MAX_SIZE (16u << 20)

// A directory entry of either file; offsets from the file's start.
struct SoundBankEntry {
    u32 TabOffset;
    u32 DataOffset;  // 0xFFFFFFFF: the column has no such bank
    u32 TabSize;
    u32 DataSize;
};
KV_RECORD_SIZE(SoundBankEntry, 16);
KV_RECORD_OFFSET(SoundBankEntry, TabSize, 8);
typedef SoundBankEntry MusicBankEntry;

// A sample's entry in a table block (the first 18 bytes are not read).
struct __attribute__((packed)) SfxEntry {
    u8 Name[18];
    u32 DataOffset;  // within the data block
    u8 Unread1[4];
    u32 Length;
    u8 Unread2[2];
};
KV_RECORD_SIZE(SfxEntry, 32);
KV_RECORD_OFFSET(SfxEntry, DataOffset, 18);
KV_RECORD_OFFSET(SfxEntry, Length, 26);

// A song's entry: two offsets within the data block.
struct __attribute__((packed)) SongEntry {
    u8 Name[18];
    u32 DataOffset;
    u8 Unread1[4];
    u32 SecondOffset;
    u8 Unread2[2];
};
KV_RECORD_SIZE(SongEntry, 32);
KV_RECORD_OFFSET(SongEntry, DataOffset, 18);
KV_RECORD_OFFSET(SongEntry, SecondOffset, 26);

// Where a loaded entry's offsets point: addresses within the data block, or
// null for an entry that does not lie in it (never played).
struct SfxPlace {
    const u8 *Data;
    u32 Length;
};
struct SongPlace {
    const u8 *Data;
    const u8 *Second;
};

// --- Sound banks
extern SfxEntry *Sfx, *EndSfxs;
extern SfxPlace *SfxPlaces;  // one per table entry, entry 0 unused
extern u8 *SfxData;
extern u32 SfxDataSize;      // bytes of SfxData loaded with the current bank
extern s32 largest_tab_size, largest_dat_size;
extern s32 NumberOfSamples;
extern u8 CurrentSoundBank;  // 255 none
extern char full_sound_data_path[SOUND_PATH_LEN + 16];

s32 DetermineSoundType(void);
s32 AllocateSoundBankMemory(void);
void FreeSoundBankMemory(void);
s32 load_sound_bank(TqFileHandle file, u8 column);
void format_sounds(void);

// --- Music banks
extern SongEntry *QvMusic, *QvEndMusic;
extern SongPlace *QvSongPlaces;
extern u8 *QvMusicData;
extern u32 QvMusicDataSize;  // bytes of QvMusicData loaded: songs end there
extern s32 largest_music_tab_size, largest_music_dat_size;
extern s32 NumberOfSongs;
extern char full_music_data_path[SOUND_INI_PATH_LEN];
extern s32 music_allocated;

s32 InitMusicBanks(void);
s32 AllocateMusicBankMemory(void);
void FreeMusicBankMemory(void);
s32 load_music_bank(TqFileHandle file, u8 column);
void format_music(void);
void init_music_bank_songs(void);
// The music column of MusicType in the directory: "g" 0, "r" 1, "f" 2, "w" 3.
u8 music_type_column(void);

// --- Shared by both readers
// Reads one block of a bank into buffer (room bytes): the entry's size must
// lie in the file and in room; a packed block is unpacked in place. The
// loaded length, or -1 with a line naming the file and the block.
s32 bank_read_block(TqFileHandle file, const char *fname, s32 file_length, u32 offset, u32 size,
                    u8 *buffer, u32 room, const char *block);
