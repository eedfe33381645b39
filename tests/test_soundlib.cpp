// The sound library: start-up from its options, sound and music failing
// apart, shut-down, the game timers, the sound and music bank files with
// their damaged forms, and the soundfont loader.
#include <gtest/gtest.h>

#include <sstream>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "awe32.h"
#include "fake_al.h"
#include "fx_sound.h"
#include "game.h"
#include "kv_log_env.h"
#include "lqbase.h"
#include "mssxmidi.h"
#include "rnc_pack.h"
#include "sndbank.h"
#include "sound.h"

namespace {

::testing::Environment *const soundlib_env = add_temp_dir_log_env("soundlib");

// The library's state as the program starts.
void reset_library_state()
{
    // FreeAudio leaves the able, installed and active flags at 0, so a second start in the same
    // process needs them set again here. SampleRate and SixteenBit are not touched and keep the
    // values of the last start.
    AILStartupAlreadyInitiated = 0;
    SoundAble = 1, SoundInstalled = 0, SoundActive = 1;
    MusicAble = 1, MusicInstalled = 0, MusicActive = 1;
    CDAble = 1, StreamedSoundAble = 0;
    MaxNumberOfSamples = 10;
    StereoSound = 1, AutoScanForSoundHardware = 1;
    DisableDangerMusic = DisableLoadSounds = DisableLoadMusic = 0;
    UseCurrentAwe32Soundfont = UseMultiMediaExtensions = 0;
    CurrentSoundMasterVolume = CurrentMusicMasterVolume = 127;
    DebugAudio = 0;
    // No test here loads bank 255; the banks asked for are 0, 1 and 200.
    CurrentSoundBank = 255;
    Awe32SoundfontLoaded = 0;
    MusicType[0] = '\0';
    end_sample_id = nullptr;
    memset(&SoundInstallChoice, 0, sizeof(SoundInstallChoice));
    memset(&MusicInstallChoice, 0, sizeof(MusicInstallChoice));
}

// The options the game starts with.
AudioInitOptions game_options()
{
    // Value initialisation zeroes every option not named below.
    AudioInitOptions o{};
    o.IniPath = o.SoundDriverPath = o.SoundDataPath = "sound";
    o.SoundType = SndTp_1622;
    o.InitFlags = AudInit_MusicWanted | AudInit_SoundWanted;
    o.MaxNumberOfSamples = 10;
    o.StereoSound = 1;
    o.AutoScanForSoundHardware = 1;
    // Start-up then never looks for sound.dat, so a test without a bank file still gets sound
    // installed. start_with_sound_dat clears this again.
    o.DisableLoadSounds = 1;
    o.UseCurrentAwe32Soundfont = 1;
    o.InitRedbookAudio = 2;
    return o;
}

// A bank of n small distinct samples.
FxBank small_bank(int n, u8 seed)
{
    // Sample i is 40 + 8 * i bytes of the value seed + i: small_bank(3, 10) holds 40 bytes of 10,
    // 48 of 11 and 56 of 12. Both length and content differ, so an entry pointing at the wrong
    // sample shows up.
    std::vector<FxBytes> samples;
    for (int i = 0; i < n; i++)
        samples.push_back(FxBytes(40 + 8 * i, (u8)(seed + i)));
    return fx_sample_bank(samples);
}

// Runs each test against the fake OpenAL with the library's globals put back to their start
// values, since those globals outlive a test. Tests either go through InitAudio by way of start,
// or set the few globals a loader needs and call it directly. Results are read from the globals
// and from the part of the log written after mark.
class SoundLib : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_al_install();
        reset_library_state();
        // The progress lines most tests look for are written only with this variable set, so it
        // has to be in place before InitAudio runs.
        setenv("DEBUG_QV_AUDIO", "1", 1);
        // The path is relative to the working directory, so a bank file written by an earlier test
        // would otherwise be found by the next one.
        std::filesystem::remove_all("sound");
        // Taken last, so that log() leaves out whatever the set-up or earlier tests wrote.
        mark = log_mark();
    }
    void TearDown() override
    {
        // FreeAudio normally closes the interface too and clears the flag. The check below covers
        // a test that ends with it still started, and avoids a second shutdown. The bank memory is
        // freed separately because some tests load banks without ever calling InitAudio.
        FreeAudio();
        if (AILStartupAlreadyInitiated)
            AIL_shutdown();
        FreeSoundBankMemory();
        FreeMusicBankMemory();
        unsetenv("DEBUG_QV_AUDIO");
    }
    std::string log() const { return log_since(mark); }
    // A plain substring search over the log since mark, so callers may leave out the front of a
    // line. A trailing newline in the argument pins the line's end.
    bool logged(const std::string &line) const { return log().find(line) != std::string::npos; }
    // Takes the options by value: InitAudio gets the address of this copy, and the caller's
    // options stay as they were.
    void start(AudioInitOptions o) { InitAudio(&o); }
    // Sound installed on a bank file, loading allowed.
    void start_with_sound_dat(const FxBytes &file, u16 type = SndTp_1622)
    {
        // The file must exist before start, which looks for it during InitAudio. A failed ASSERT
        // returns from this helper alone: the calling test goes on, with sound never started.
        ASSERT_EQ(fx_write_file(".", "sound/sound.dat", file), 1);
        AudioInitOptions o = game_options();
        o.DisableLoadSounds = 0;
        o.SoundType = type;
        start(o);
    }
    size_t mark = 0;
};

TEST_F(SoundLib, GameOptionsInstallSoundAndMusicFailsApart)
{
    start(game_options());
    EXPECT_TRUE(GetSoundInstalled() && GetSoundAble() && GetSoundActive());
    EXPECT_EQ(SampleRate, 22050);
    EXPECT_EQ(SixteenBit, 1);
    // The last pointer is the last slot itself, not one past it, so ten slots give a difference of
    // 9.
    EXPECT_EQ(GetLastSampleInfoStructure() - GetFirstSampleInfoStructure(), 9);
    // EXPECT_NE takes its arguments by reference, which a packed field cannot be bound to, hence
    // the local copy.
    SNDSAMPLE *last = sample_id[9].SampleHandle;  // (the slots are packed)
    EXPECT_NE(last, nullptr);
    EXPECT_FALSE(GetMusicInstalled() || GetMusicAble());
    EXPECT_TRUE(logged("Sync: Qvsnd: Init audio - SA   1\n"));
    EXPECT_TRUE(logged("Qvsnd: Sound init - LoadSounds disabled\n"));
    EXPECT_TRUE(logged("Qvsnd: Sound init - init completed\n"));
    EXPECT_TRUE(logged("Qvsnd: Music init - failed - all music driver installation attempts unsuccessful\n"));
    EXPECT_TRUE(logged("Qvsnd: Init audio - sound driver = sb16.dig\n"));
    // sound.dat was never asked for.
    EXPECT_FALSE(logged("Sound bank"));
    // The able flags go to 0 as well, not just the installed ones, so another InitAudio needs
    // reset_library_state first. TearDown calls FreeAudio once more, which therefore has to work
    // on a library already shut down.
    FreeAudio();
    EXPECT_FALSE(SoundAble || SoundInstalled || SoundActive || MusicAble || MusicInstalled || MusicActive || CDAble);
    EXPECT_EQ(AILStartupAlreadyInitiated, 0);
}

TEST_F(SoundLib, TheGameSetsItsSoundFlagOnceSoundIsInstalled)
{
    // The sample heap needs its bank file: without one it switches sound off.
    ingame.Flags &= ~GamF_SoundOn;
    init_korvath();
    EXPECT_FALSE(ingame.Flags & GamF_SoundOn);
    EXPECT_TRUE(logged("KRVN: setup_heaps: Matching sound banks file not found.")) << log();
    setup_heaps(1, "eng");
    FreeAudio();
    reset_library_state();

    ASSERT_EQ(fx_write_file(".", "sound/sound.dat", fx_sample_sound_dat()), 1);
    // Cleared by hand so that the bit found set below can only come from init_korvath.
    ingame.Flags &= ~GamF_SoundOn;
    init_korvath();
    EXPECT_TRUE(ingame.Flags & GamF_SoundOn);
    EXPECT_TRUE(GetSoundInstalled());
    setup_heaps(1, "eng");
}

// One start-up and what it must leave behind. Line is a part of a log line, and Slots is the
// number of sample slots expected, with 0 skipping the slot checks for rows where sound stays off.
struct StartRow {
    const char *Name;
    u16 InitFlags;
    u16 SoundType;
    u8 Samples;
    bool SoundOn;
    const char *Line;
    s32 Slots;
};

TEST_F(SoundLib, StartupTable)
{
    // The eight-bit row has to stay last, because the checks after the loop read the format it
    // leaves behind.
    const StartRow rows[] = {
        {"music only", AudInit_MusicWanted, SndTp_1622, 10, false, "Music init - begin init\n", 0},
        {"unknown type", 3, 1000, 10, false, "Sound init - failed - unexpected SoundType - disabling sound\n", 0},
        {"no samples", 3, 0, 10, false, "Sound init - no samples requested\n", 0},
        {"no slots asked", 3, SndTp_1622, 0, true, "Init audio - 0 samples asked, 1 used\n", 1},
        {"too many slots", 3, SndTp_1622, 40, true, "Init audio - 40 samples asked, 32 used\n", 32},
        {"eight bit", 3, SndTp_822, 10, true, "Sound init - init completed\n", 10},
    };
    for (const StartRow &row : rows) {
        SCOPED_TRACE(row.Name);
        reset_library_state();
        // Moved for each row, so that a line logged by an earlier row cannot satisfy this one.
        mark = log_mark();
        AudioInitOptions o = game_options();
        o.InitFlags = row.InitFlags;
        o.SoundType = row.SoundType;
        o.MaxNumberOfSamples = row.Samples;
        start(o);
        EXPECT_EQ(GetSoundInstalled() != 0, row.SoundOn);
        EXPECT_TRUE(logged(row.Line)) << log();
        if (row.Slots > 0) {
            ASSERT_NE(end_sample_id, nullptr);
            // end_sample_id points at the last slot in use, so the count is the difference plus
            // one: with ten slots it stands at index 9, and 9 - 0 + 1 = 10.
            EXPECT_EQ(end_sample_id - &sample_id[0] + 1, row.Slots);
            SNDSAMPLE *last = end_sample_id->SampleHandle;
            EXPECT_NE(last, nullptr);
        }
        // Without the sound flag the sound part must not even begin, which is more than ending up
        // switched off.
        if (!(row.InitFlags & AudInit_SoundWanted)) {
            EXPECT_FALSE(logged("Sound init - start init"));
        }
        FreeAudio();
        EXPECT_FALSE(SoundAble || SoundInstalled || MusicInstalled);
        // Whatever part was left off, the device is closed with the rest.
        EXPECT_FALSE(fake_al.DeviceOpen);
        EXPECT_EQ(AILStartupAlreadyInitiated, 0);
    }
    // Neither FreeAudio nor the reset changes these, so they still show the SndTp_822 row: the
    // same rate as SndTp_1622, but not sixteen bit.
    EXPECT_EQ(SampleRate, 22050);
    EXPECT_EQ(SixteenBit, 0);
}

TEST_F(SoundLib, ProgressLinesOnlyWithTheVariable)
{
    unsetenv("DEBUG_QV_AUDIO");
    start(game_options());
    EXPECT_TRUE(GetSoundInstalled());
    EXPECT_FALSE(logged("Sync: Qvsnd")) << log();
    // Only the lines saying what the start-up left off (here the music and
    // the track music).
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);)
        if (line.find("Qvsnd") != std::string::npos) {
            // rfind with position 0 can match only at the start of the line, so this is a "starts
            // with" test.
            EXPECT_EQ(line.rfind("Warning: Qvsnd: InitAudio: ", 0), 0u) << line;
        }
}

// Without the progress variable, one line for each part the start-up leaves
// off, saying why; none for a part that is on.
TEST_F(SoundLib, EachPartLeftOffAtStartUpGetsOneLine)
{
    unsetenv("DEBUG_QV_AUDIO");
    const struct {
        const char *what;
        bool device;
        u32 flags;
        s32 redbook;
        // The texts expected after the "Qvsnd: InitAudio: " prefix, one for each part left off. A
        // part that is on must have no entry, since the number of lines is compared too.
        std::vector<std::string> lines;
    } cases[] = {
        {"no device", false, AudInit_MusicWanted | AudInit_SoundWanted, 0,
         {"sound is off: Sound init - failed - all dig driver installation attempts failed (alcOpenDevice: Failed "
          "to open default OpenAL device)",
          "music is off: Music init - failed - all music driver installation attempts unsuccessful",
          "track music is off: not asked for"}},
        {"nothing asked for", true, 0, 0,
         {"sound is off: not asked for", "music is off: not asked for", "track music is off: not asked for"}},
        {"track music without track files", true, AudInit_SoundWanted, 2,
         {"music is off: not asked for", "track music is off: CDA init - failed - OGG Streamed Audio disabled, "
          "reason: no tracks"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case is shut down before the fake and the globals are set afresh, so that
        // nothing of its device or flags carries over.
        FreeAudio();
        if (AILStartupAlreadyInitiated)
            AIL_shutdown();
        fake_al_install();
        reset_library_state();
        // Has to be set before start, as InitAudio is what tries to open the device.
        fake_al.DeviceOpens = c.device;
        mark = log_mark();
        AudioInitOptions o = game_options();
        o.InitFlags = c.flags;
        o.InitRedbookAudio = c.redbook;
        start(o);
        std::string text = log();
        // Counting the prefix and then finding each expected text catches both a missing line and
        // an extra one.
        size_t count = 0;
        for (size_t at = text.find("Qvsnd: InitAudio: "); at != std::string::npos;
             at = text.find("Qvsnd: InitAudio: ", at + 1))
            count++;
        EXPECT_EQ(count, c.lines.size()) << text;
        for (const std::string &line : c.lines)
            EXPECT_NE(text.find("Warning: Qvsnd: InitAudio: " + line), std::string::npos) << line << "\n" << text;
        // Sound is on only with a device that opens and the sound flag given. Of the three cases
        // that is the last one.
        EXPECT_EQ(c.device && (c.flags & AudInit_SoundWanted), GetSoundInstalled() != 0);
    }
}

TEST_F(SoundLib, NoDeviceSwitchesSoundOffAndMusicStillTries)
{
    // The failed sound part switches off its own flags, while the music part still gets its
    // attempt in the same InitAudio.
    fake_al.DeviceOpens = false;
    start(game_options());
    EXPECT_FALSE(GetSoundInstalled() || GetSoundAble() || GetSoundActive());
    EXPECT_TRUE(logged("Sound init - failed - all dig driver installation attempts failed\n")) << log();
    EXPECT_TRUE(logged("Music init - begin init\n"));
    EXPECT_TRUE(logged("Init audio - SA   0\n"));
}

TEST_F(SoundLib, VolumesOutsideTheirRangeAndTheSixthTimer)
{
    start(game_options());
    // The valid range is 0 to 127. The volume stands at 127 from the reset, and -1 leaving it
    // there shows that a low value is not clamped to 0.
    for (s32 v : {128, -1}) {
        SetSoundMasterVolume(v);
        EXPECT_EQ(GetCurrentSoundMasterVolume(), 127);
    }
    SetSoundMasterVolume(50);
    EXPECT_EQ(GetCurrentSoundMasterVolume(), 50);
    EXPECT_EQ(AIL_digital_master_volume(SoundDriver), 50);
    // Timer numbers run from 1 to 5, and 0 means that none is left. Releasing number 3 makes that
    // number free, and the next set-up gets it back.
    for (s32 i = 1; i <= 5; i++)
        EXPECT_EQ(SetupQuorvelSoundTimer(10, [](void *) {}), i);
    EXPECT_EQ(SetupQuorvelSoundTimer(10, [](void *) {}), 0);
    ReleaseQuorvelSoundTimer(3);
    EXPECT_EQ(SetupQuorvelSoundTimer(10, [](void *) {}), 3);
}

TEST_F(SoundLib, TheIdleHandlerIsRegisteredOnce)
{
    // Sound fails and frees the interface; music starts it again.
    fake_al.DeviceOpens = false;
    start(game_options());
    int slots = 0;
    // Start-up goes through the interface twice here, so a registration that did not look for an
    // existing entry would leave sound_update in two places and run it twice per idle pass.
    for (TqIdleHandler h : lqIdleHandlers)
        slots += (h == sound_update);
    EXPECT_EQ(slots, 1);
}

// --- Banks

TEST_F(SoundLib, MissingColumnMovesDownTheList)
{
    std::vector<std::vector<FxBank>> columns(9);
    // SndTp_1622 reads column 2, which is empty here. The search moves on to column 3, and
    // SoundType changes to the type of the column found.
    columns[3].push_back(small_bank(3, 10));
    start_with_sound_dat(fx_sound_dat(columns));
    EXPECT_EQ(SoundType, SndTp_1620);
    std::string text = log();
    const std::string line = "Sound bank - error - not present in 'sound.dat'\n";
    size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    // The error line must appear once: for the empty column 2, and not again for column 3, which
    // has a bank.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    EXPECT_TRUE(GetSoundInstalled());
    // LoadSounds returns 0 when it loads a bank and 1 when it does not. Asking for the bank
    // already in memory counts as the latter, as does a bank number the file lacks.
    EXPECT_EQ(LoadSounds(0), 0);
    EXPECT_EQ(GetNumberOfSamples(), 3);
    EXPECT_EQ(LoadSounds(0), 1);
    EXPECT_TRUE(logged("Sound bank - already loaded\n"));
    EXPECT_EQ(LoadSounds(1), 1);
    EXPECT_TRUE(logged("Sound bank - failed - bank not found\n"));
}

TEST_F(SoundLib, BankEntriesPointIntoTheDataBlock)
{
    std::vector<std::vector<FxBank>> columns(9);
    columns[2].push_back(small_bank(5, 1));
    columns[2].push_back(fx_sample_bank({}));
    start_with_sound_dat(fx_sound_dat(columns));
    ASSERT_EQ(LoadSounds(0), 0);
    ASSERT_EQ(GetNumberOfSamples(), 5);
    // Samples are numbered from 1, as entry 0 of the table is not a sample. With seed 1, sample 3
    // is 40 + 8 * 2 = 56 bytes of the value 3; checking its first and last byte shows that both
    // ends of the range are right.
    for (int i = 1; i <= 5; i++) {
        ASSERT_NE(SfxPlaces[i].Data, nullptr);
        EXPECT_EQ(SfxPlaces[i].Length, (u32)(40 + 8 * (i - 1)));
        EXPECT_EQ(SfxPlaces[i].Data[0], (u8)i);
        EXPECT_EQ(SfxPlaces[i].Data[SfxPlaces[i].Length - 1], (u8)i);
    }
    // A table of entry 0 alone: no samples.
    ASSERT_EQ(LoadSounds(1), 0);
    EXPECT_EQ(GetNumberOfSamples(), 0);
}

TEST_F(SoundLib, PackedBlocksLoadAsTheirPlainTwins)
{
    FxBank plain = small_bank(6, 7);
    FxBank packed;
    packed.Data = rnc_test::rnc_pack(plain.Data);
    packed.Table = rnc_test::rnc_pack(plain.Table);
    // The rooms carry the unpacked sizes. Without them the column's largest sizes would follow the
    // smaller packed blocks, and the unpacked data would not fit, as PackedLengthAboveTheBuffer
    // shows.
    packed.DataRoom = (u32)plain.Data.size();
    packed.TableRoom = (u32)plain.Table.size();
    std::vector<std::vector<FxBank>> columns(9);
    columns[2] = {plain, packed};
    start_with_sound_dat(fx_sound_dat(columns));
    ASSERT_EQ(LoadSounds(0), 0);
    // Copied out, because loading bank 1 replaces what SfxData and Sfx hold.
    FxBytes data0(SfxData, SfxData + SfxDataSize);
    FxBytes table0((u8 *)Sfx, (u8 *)EndSfxs);
    ASSERT_EQ(LoadSounds(1), 0);
    EXPECT_EQ(FxBytes(SfxData, SfxData + SfxDataSize), data0);
    EXPECT_EQ(FxBytes((u8 *)Sfx, (u8 *)EndSfxs), table0);
    EXPECT_EQ(GetNumberOfSamples(), 6);
}

// Damaged sound.dat files: each loads nothing, logs a line naming the file,
// and leaves every loaded entry inside its block.
TEST_F(SoundLib, DamagedSoundFiles)
{
    std::vector<std::vector<FxBank>> columns(9);
    columns[2].push_back(small_bank(4, 1));
    const FxBytes good = fx_sound_dat(columns);
    // The trailer is 76 bytes: 8 bytes of sizes for each of the nine columns make 72, and the last
    // 4 hold the directory's offset. Column 2's sizes therefore start at trailer + 2 * 8 = trailer
    // + 16.
    const u32 trailer = (u32)good.size() - 76;
    const u32 directory = fx_get_u32(&good[good.size() - 4]);
    // Writes v with its low byte first: 0x10000 becomes the bytes 00 00 01 00.
    auto put32 = [](FxBytes &b, size_t at, u32 v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (u8)(v >> (8 * i));
    };
    // One way of damaging the good file. Apply edits a copy in place, so each case starts from the
    // same bytes and carries a single kind of damage.
    struct Damage {
        const char *Name;
        std::function<void(FxBytes &)> Apply;
        bool Installs;     // the column still counts as present
        const char *Line;  // besides the file's name
        // Bank 200 goes with the huge bank count: the count of 0xFFFF lets that number through,
        // and it is its place in the directory that then falls past the end.
        u8 Bank = 0;       // the bank then loaded
    };
    // In the offsets, directory + 18 is where bank 0's records start, and 32 skips two 16-byte
    // column records to reach column 2. In the sample table, 32 * 2 skips two 32-byte entries to
    // reach sample 2. The first case cuts the file to 74 bytes, two short of the trailer.
    const std::vector<Damage> damages = {
        {"shorter than its trailer", [](FxBytes &b) { b.resize(74); }, false, "hold no size table"},
        {"sizes 0xFFFFFFFF", [&](FxBytes &b) { put32(b, trailer + 16, 0xFFFFFFFFu); put32(b, trailer + 20, 0xFFFFFFFFu); },
         false, "announces blocks"},
        {"directory past the end", [&](FxBytes &b) { put32(b, b.size() - 4, 0xFFFFFFF0u); }, true,
         "no directory within"},
        {"huge bank count", [&](FxBytes &b) { b[directory + 4] = 0xFF; b[directory + 5] = 0xFF; }, true,
         "passes the directory's end", 200},
        {"block past the end", [&](FxBytes &b) { put32(b, directory + 18 + 32 + 4, trailer); }, true,
         "passes the file's end"},
        {"block above the largest", [&](FxBytes &b) { put32(b, directory + 18 + 32 + 12, fx_get_u32(&b[trailer + 16]) + 1); },
         true, "not supported"},
        {"entry past its block", [&](FxBytes &b) { put32(b, fx_get_u32(&b[directory + 18 + 32]) + 32 * 2 + 26, 0x10000u); },
         true, "lies outside its"},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.Name);
        FreeAudio();
        reset_library_state();
        mark = log_mark();
        FxBytes file = good;
        d.Apply(file);
        start_with_sound_dat(file);
        EXPECT_EQ(GetSoundInstalled() != 0, d.Installs);
        if (d.Installs) {
            // A damaged entry does not stop its bank from loading, so that case returns 0; the
            // other cases that install return 1. The std::string makes this a comparison of text
            // rather than of pointers.
            EXPECT_EQ(LoadSounds(d.Bank), d.Line == std::string("lies outside its") ? 0 : 1);
        }
        std::string text = log();
        EXPECT_NE(text.find("sound/sound.dat"), std::string::npos) << text;
        EXPECT_NE(text.find(d.Line), std::string::npos) << text;
        // Starts at entry 1, and does nothing when no table is loaded. A null Data is accepted, as
        // it marks an entry that was not given a place in the block.
        for (SfxEntry *e = Sfx != nullptr ? Sfx + 1 : nullptr; e != nullptr && e < EndSfxs; e++) {
            const SfxPlace &p = SfxPlaces[e - Sfx];
            if (p.Data != nullptr) {
                EXPECT_GE(p.Data, SfxData);
                // Equality is allowed, because a sample may end exactly where the block does.
                EXPECT_LE(p.Data + p.Length, SfxData + SfxDataSize);
            }
        }
    }
}

TEST_F(SoundLib, PackedLengthAboveTheBuffer)
{
    // The column says 100 bytes; the packed block unpacks to 3000.
    FxBank bank = small_bank(1, 1);
    // 3000 equal bytes pack into a short block. DataRoom is left as small_bank gives it, so the
    // column's largest size does not tell of the unpacked length.
    FxBytes big = rnc_test::rnc_pack(FxBytes(3000, 9));
    bank.Data = big;
    std::vector<std::vector<FxBank>> columns(9);
    columns[2].push_back(bank);
    FxBytes file = fx_sound_dat(columns);
    // Largest data size of column 2: the stored size, below the unpacked one.
    EXPECT_LT(fx_get_u32(&file[file.size() - 76 + 16]), 3000u);
    start_with_sound_dat(file);
    // The sizes in the file agree with each other, so installing succeeds. The mismatch comes out
    // only when the block is loaded.
    ASSERT_TRUE(GetSoundInstalled());
    EXPECT_EQ(LoadSounds(0), 1);
    EXPECT_TRUE(logged("sound/sound.dat: packed data block")) << log();
    EXPECT_TRUE(logged("Sound bank - failed - cannot allocate\n"));
}

// --- Music banks

TEST_F(SoundLib, MusicBanksOfTheColumn)
{
    std::vector<std::vector<FxBank>> columns(4);
    columns[2].push_back(fx_song_bank({FxBytes(30, 1), FxBytes(50, 2)}));
    ASSERT_EQ(fx_write_file(".", "sound/music.dat", fx_music_dat(columns)), 1);
    // InitAudio is not run in this test, so the globals it would prepare for the music bank code
    // are set by hand. Music type "f" reads column 2.
    DebugAudio = 1;
    snprintf(SoundDataPath, sizeof(SoundDataPath), "sound");
    MusicType[0] = 'f';
    MusicType[1] = '\0';
    ASSERT_EQ(InitMusicBanks(), 1);
    MusicInstalled = 1;
    ASSERT_EQ(LoadMusic(0), 0);
    EXPECT_EQ(GetNumberOfSongs(), 2);
    // Song 2 follows the 30 bytes of song 1, and Second marks its end: 30 + 50 = 80, which is also
    // the size of the whole block.
    EXPECT_EQ(QvSongPlaces[2].Data, QvMusicData + 30);
    EXPECT_EQ(QvSongPlaces[2].Second, QvMusicData + 80);
    EXPECT_EQ(QvMusicDataSize, 80u);
    EXPECT_TRUE(logged("Music bank - loaded bank 2, 2 songs\n"));
    EXPECT_EQ(LoadMusic(1), 1);
    EXPECT_TRUE(logged("Music bank - failed - cannot load - bank 2 not found\n"));
    // Cleared again because no music driver was started, and TearDown goes on to call FreeAudio.
    MusicInstalled = 0;
    // No "w" column: the wave-table type falls back to "g", which is absent.
    MusicType[0] = 'w';
    // Both misses are logged, but only the second, with no type left to fall back to, is worded as
    // an error and gives -1.
    EXPECT_EQ(InitMusicBanks(), -1);
    EXPECT_TRUE(logged("Music init - 'musicw' bank not present in 'music.dat'\n"));
    EXPECT_TRUE(logged("Music init - error - 'musicg' bank not present in 'music.dat'\n"));
}

TEST_F(SoundLib, SongOutsideItsBlockIsNull)
{
    FxBank bank = fx_song_bank({FxBytes(30, 1), FxBytes(20, 2)});
    // Table entries are 32 bytes, so song 2's entry begins at 64, with its start offset 18 bytes
    // in. One byte is enough, as 200 fits in it. The end offset stays at 30 + 20 = 50, which is
    // why the log line names 200 and 50.
    bank.Table[64 + 18] = 200;  // song 2 starts past the 50-byte block
    std::vector<std::vector<FxBank>> columns(4);
    columns[0].push_back(bank);
    ASSERT_EQ(fx_write_file(".", "sound/music.dat", fx_music_dat(columns)), 1);
    MusicType[0] = 'g';
    ASSERT_EQ(InitMusicBanks(), 1);
    MusicInstalled = 1;
    // The bank still loads: the song outside the block gets a null Data, and song 1 stays usable.
    ASSERT_EQ(LoadMusic(0), 0);
    EXPECT_NE(QvSongPlaces[1].Data, nullptr);
    EXPECT_EQ(QvSongPlaces[2].Data, nullptr);
    EXPECT_TRUE(logged("sound/music.dat: song 2 (at 200 and 50) lies outside its 50-byte block")) << log();
    MusicInstalled = 0;
}

// --- Soundfonts

class Soundfont : public SoundLib {
protected:
    MdiDriver driver{};
    void SetUp() override
    {
        // The base set-up comes first, as its reset would wipe the music flags, the type and the
        // driver name set below.
        SoundLib::SetUp();
        DebugAudio = 1;
        MusicInstalled = MusicAble = 1;
        MusicType[0] = 'w';
        MusicDriver = &driver;
        snprintf(SoundDataPath, sizeof(SoundDataPath), "sound");
        snprintf(MusicInstallChoice.driver_name, sizeof(MusicInstallChoice.driver_name), "sbawe32.mdi");
    }
    void TearDown() override
    {
        // The font is released while MusicDriver still points at driver. The pointer is then
        // cleared before the base tear-down calls FreeAudio, and before driver goes away with the
        // fixture.
        FreeAwe32Soundfont();
        MusicDriver = nullptr;
        MusicInstalled = MusicAble = 0;
        SoundLib::TearDown();
    }
};

TEST_F(Soundfont, UseCurrentTouchesNoFile)
{
    // With this flag set the font counts as loaded without a file being looked for, so the missing
    // sound/Quorvel.sbk does not matter.
    UseCurrentAwe32Soundfont = 1;
    LoadAwe32Soundfont("Quorvel");
    EXPECT_EQ(Awe32SoundfontLoaded, 1);
    EXPECT_FALSE(logged("Soundfont"));
}

TEST_F(Soundfont, IncompatibleDriver)
{
    // Replaces the sbawe32.mdi name from SetUp; the loader goes by this name and gives up before
    // trying to load a font.
    snprintf(MusicInstallChoice.driver_name, sizeof(MusicInstallChoice.driver_name), "opl3.mdi");
    LoadAwe32Soundfont("Quorvel");
    EXPECT_EQ(Awe32SoundfontLoaded, 0);
    EXPECT_TRUE(logged("Soundfont - incompatible MIDI driver\n"));
}

TEST_F(Soundfont, NameCutToElevenAndTheEmulatedCardRefusesTheFont)
{
    // The twenty letters are cut to the first eleven, A to K, and the file name is built from the
    // cut prefix. This first load stops at opening the file, which does not exist yet.
    LoadAwe32Soundfont("ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(CurrentAwe32SoundfontPrefix, "ABCDEFGHIJK");
    EXPECT_TRUE(logged("Soundfont - loading 'sound/ABCDEFGHIJK.sbk'\n"));
    EXPECT_TRUE(logged("Soundfont - error - cannot open sound bank file\n"));
    // Now the file opens, so the load gets one step further and stops at reading the font info.
    // The mark is moved so that the first attempt's lines are left out.
    ASSERT_EQ(fx_write_file(".", "sound/ABCDEFGHIJK.sbk", FxBytes(4096, 3)), 1);
    mark = log_mark();
    LoadAwe32Soundfont("ABCDEFGHIJK");
    EXPECT_TRUE(logged("Soundfont - error - get font info failed\n")) << log();
    EXPECT_EQ(Awe32SoundfontLoaded, 0);
}

} // namespace
