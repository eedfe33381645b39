// libFuzzer target for the bank files: the input is read as "sound.dat"
// (the choice of the sound type, then banks 0..2 of every type) and as
// "music.dat" (the bank buffers of every music type, then banks 0..2).
// Every entry that loads must lie inside its data block.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "sndbank.h"

namespace {

// Walks the entry table and its parallel place table by one shared index, starting at 1, so slot 0
// is not checked. Returns quietly while no table is set.
void check_sound_entries(void)
{
    if (Sfx == nullptr || EndSfxs == nullptr)
        return;
    for (SfxEntry *e = Sfx + 1; e < EndSfxs; e++) {
        const SfxPlace &p = SfxPlaces[e - Sfx];
        // The end is exclusive: in a block of 100 bytes, offset 90 with length 10 passes and
        // length 11 traps. Null data is skipped.
        if (p.Data != nullptr && (p.Data < SfxData || p.Data + p.Length > SfxData + SfxDataSize))
            __builtin_trap();
    }
}

void check_song_entries(void)
{
    if (QvMusic == nullptr || QvEndMusic == nullptr)
        return;
    for (SongEntry *e = QvMusic + 1; e < QvEndMusic; e++) {
        const SongPlace &p = QvSongPlaces[e - QvMusic];
        // Data must lie strictly before the block's end, while Second may equal it.
        if (p.Data != nullptr
            && (p.Data < QvMusicData || p.Data >= QvMusicData + QvMusicDataSize || p.Second < QvMusicData
                || p.Second > QvMusicData + QvMusicDataSize))
            __builtin_trap();
    }
}

bool write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return false;
    fwrite(data, 1, size, fp);
    fclose(fp);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The process id keeps fuzzers running in parallel from overwriting each other's files.
    static const std::string dir = "/tmp/fuzz_sound_bank." + std::to_string(getpid());
    // create_directories returns false for a directory that already exists, hence the second test.
    static bool made = std::filesystem::create_directories(dir) || std::filesystem::is_directory(dir);
    if (!made || !write_file(dir + "/sound.dat", data, size) || !write_file(dir + "/music.dat", data, size))
        return 0;
    snprintf(SoundDataPath, sizeof(SoundDataPath), "%s", dir.c_str());
    DisableLoadSounds = 0;
    DisableLoadMusic = 0;

    for (s32 column = 0; column < SOUND_TYPE_COLUMNS; column++) {
        SoundType = GetSoundTypeFromTpNo(column);
        if (!DetermineSoundType())
            continue;
        // Set by hand, as this target calls no audio start-up.
        SoundInstalled = 1;
        SoundAble = 1;
        for (u8 bank = 0; bank < 3; bank++) {
            // The result is ignored on purpose of the check: after a failed load, too, the tables
            // left behind must be consistent.
            LoadSounds(bank);
            check_sound_entries();
        }
        SoundInstalled = 0;
        FreeSoundBankMemory();
    }
    for (char type : {'f', 'r', 'g', 'w'}) {
        MusicType[0] = type;
        MusicType[1] = '\0';
        // A type whose set-up fails is skipped without reaching the release below.
        if (InitMusicBanks() != 1)
            continue;
        MusicInstalled = 1;
        MusicAble = 1;
        for (u8 bank = 0; bank < 3; bank++) {
            LoadMusic(bank);
            check_song_entries();
        }
        MusicInstalled = 0;
        FreeMusicBankMemory();
    }
    return 0;
}
