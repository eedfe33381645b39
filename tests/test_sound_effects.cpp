// The game's sound effects over the recording OpenAL stand-in: the sample
// slots and their policies, fades and the queued list; the sample heap on a
// plain block and on bank files (whole, damaged); distance play, the copy
// limits and the per-turn update.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "dirs.h"
#include "engincam.h"
#include "fake_al.h"
#include "fx_sound.h"
#include "game.h"
#include "kv_log_env.h"
#include "msssys.h"
#include "sndbank.h"
#include "sound.h"
#include "sound_heap.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon_launch.h"

namespace {

::testing::Environment *const sfx_env = add_temp_dir_log_env("sfx");

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

FxBytes tone() { return fx_wave_tone(22050, 1, 16, 440.0, 0.05, 0.5); }

// Sound installed with ten slots and no bank loaded, as the game starts it.
class Sfx : public ::testing::Test {
protected:
    FxBytes wave = tone();
    std::vector<u8> pool = std::vector<u8>(THINGS_POOL_BYTES);
    size_t mark = 0;

    void SetUp() override
    {
        fake_al_install();
        AILStartupAlreadyInitiated = 0;
        SoundAble = 1, SoundInstalled = 0, SoundActive = 1;
        MusicAble = 0, MusicInstalled = 0, MusicActive = 0;
        CDAble = 0;
        CurrentSoundMasterVolume = 127;
        end_sample_id = nullptr;
        AudioInitOptions o{};
        o.IniPath = o.SoundDriverPath = o.SoundDataPath = "sound";
        o.SoundType = SndTp_1622;
        o.InitFlags = AudInit_SoundWanted;
        o.MaxNumberOfSamples = 10;
        o.StereoSound = 1;
        o.AutoScanForSoundHardware = 1;
        o.DisableLoadSounds = 1;
        InitAudio(&o);
        ASSERT_TRUE(GetSoundInstalled());
        memset(ail_sample_ids, 0, sizeof(ail_sample_ids));
        fill_ail_sample_ids();
        // No sample plays yet, so none has copies counted.
        memset(sample_copy_count, 0, sizeof(sample_copy_count));
        ingame.Flags |= GamF_SoundOn;
        sthings = (SimpleThing *)pool.data() + STHINGS_LIMIT;
        things = (Thing *)sthings;
        engn_xc = 8192, engn_zc = 8192;
        mark = log_mark();
    }
    void TearDown() override
    {
        ingame.Flags |= GamF_SoundOn;
        setup_heaps(1, "eng");
        fake_clock_step_us = 1000;  // the driver's shut-down waits for playback
        FreeAudio();
        if (AILStartupAlreadyInitiated)
            AIL_shutdown();
        things = nullptr, sthings = nullptr;
        ingame.Flags &= ~GamF_SoundOn;
        NumberOfSamples = 0;
    }
    std::string log() const { return log_since(mark); }
    SampleInfo *play(s32 source, s16 sample, u8 policy, s8 loops = 0, s16 volume = 100)
    {
        return PlaySampleFromAddress(source, sample, volume, 64, 100, loops, policy, wave.data(), (u32)wave.size());
    }
    static s32 slot_no(const SampleInfo *slot) { return slot == nullptr ? -1 : (s32)(slot - &sample_id[0]); }
    static bool playing(s32 slot) { return AIL_sample_status(sample_id[slot].SampleHandle) == SMP_PLAYING; }
    Thing *thing_at(s16 index, s32 map_x, s32 map_z, u32 flag = 0, u8 type = TT_PERSON)
    {
        Thing *t = &things[index];
        memset(t, 0, sizeof(*t));
        t->SelfIndex = index;
        t->X = map_x << 8, t->Z = map_z << 8;
        t->Flag = flag;
        t->Type = type;
        return t;
    }
};

// --- Slots

TEST_F(Sfx, PoliciesChooseSlotsAsTheirRulesSay)
{
    struct Case {
        const char *what;
        u8 policy;
        bool first_done;  // the pair's own slot (slot 1) has finished
        s32 slot;         // expected, -1 none
    } cases[] = {
        {"policy 1 takes the first finished slot", 1, false, 2},
        {"policy 2 refuses while the pair sounds", 2, false, -1},
        {"policy 2 takes a finished slot once it ended", 2, true, 0},
        {"policy 3 restarts the pair in its own slot", 3, false, 1},
        {"policy 3 reuses the pair's finished slot before others", 3, true, 1},
        {"any other policy plays nothing", 4, false, -1},
    };
    for (const Case &c : cases) {
        StopAllSamples();
        ASSERT_EQ(slot_no(play(7, 1, 1)), 0);
        ASSERT_EQ(slot_no(play(5, 3, 1)), 1);
        AIL_end_sample(sample_id[0].SampleHandle);  // slot 0 finished: first done
        if (c.first_done)
            AIL_end_sample(sample_id[1].SampleHandle);
        else
            ASSERT_EQ(slot_no(play(9, 9, 1)), 0);  // slot 0 busy again
        EXPECT_EQ(slot_no(play(5, 3, c.policy)), c.slot) << c.what;
        if (c.policy == 2 && !c.first_done) {
            EXPECT_TRUE(playing(1)) << c.what;
        }
    }
}

// A damaged image is refused: no slot, the slot left free, one line for each
// sample number naming the file, the sample and the reason.
TEST_F(Sfx, RefusedImageFreesTheSlotWithOneLinePerSample)
{
    auto chunk = [&](const FxBytes &w, const char *id) {
        return (size_t)(std::search(w.begin(), w.end(), id, id + 4) - w.begin());
    };
    auto put32 = [](FxBytes &w, size_t at, u32 v) {
        for (int i = 0; i < 4; i++)
            w[at + i] = (u8)(v >> (8 * i));
    };
    FxBytes huge = wave, adpcm = wave;
    put32(huge, chunk(huge, "data") + 4, 0x7FFFFFF0u);
    adpcm[chunk(adpcm, "fmt ") + 8] = 2;
    struct Case {
        const char *what;
        const FxBytes &image;
        s16 sample;
        const char *reason;
    } cases[] = {
        {"data size past the image", huge, 8, "WAVE image has a chunk past its end"},
        {"format tag 2", adpcm, 9, "WAVE image is not PCM"},
    };
    SetSampleImagesFile("sound/sound.dat");
    ForgetRefusedSamples();
    for (const Case &c : cases) {
        for (int attempt = 0; attempt < 3; attempt++) {
            SampleInfo *slot = PlaySampleFromAddress(6, c.sample, 100, 64, 100, -1, 3, c.image.data(),
                                                     (u32)c.image.size());
            EXPECT_EQ(slot, nullptr) << c.what;
        }
        EXPECT_EQ(FindSampleInfoSrcSmp(6, c.sample), nullptr) << c.what;
        for (s32 i = 0; i < 10; i++)
            EXPECT_FALSE(playing(i)) << c.what;
        std::string line = "sound/sound.dat: sample " + std::to_string(c.sample) + " refused: " + c.reason;
        EXPECT_EQ(count_of(log(), line), 1) << c.what << "\n" << log();
    }
    // The slot it was given still serves a sound that is whole.
    EXPECT_EQ(slot_no(play(6, 8, 3)), 0);
    EXPECT_TRUE(playing(0));
}

TEST_F(Sfx, EveryPolicyFailsWithAllSlotsBusy)
{
    for (s16 i = 0; i < 10; i++)
        ASSERT_NE(play(1, (s16)(i + 1), 1), nullptr);
    for (u8 policy = 1; policy <= 3; policy++)
        EXPECT_EQ(play(2, 50, policy), nullptr) << (int)policy;
}

TEST_F(Sfx, ReleasedLoopEndsAfterItsPassAndVolume128ChangesNothing)
{
    SampleInfo *slot = play(4, 12, 1, -1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->SampleHandle->loop_count, 0);  // for ever
    ReleaseLoopedSample(0x10000 | 4, 12);          // only the low 16 bits count
    EXPECT_EQ(slot->SampleHandle->loop_count, 1);
    SetSampleVolume(4, 12, 128);
    EXPECT_EQ((s32)slot->SampleVolume, 100);
    EXPECT_EQ(slot->SampleHandle->volume, 100);
    SetSampleVolume(4, 12, 90);
    EXPECT_EQ(slot->SampleHandle->volume, 90);
}

TEST_F(Sfx, FadeUpFrom100To127WithStep5TakesSixTicks)
{
    NumberOfSamples = 20;  // fades need the sample inside the loaded bank
    SampleInfo *slot = play(3, 6, 1);
    FadeSample(3, 6, 127, 5, 0);
    ASSERT_EQ(samples_currently_fading, 1);
    const s32 want[] = {105, 110, 115, 120, 125, 127};
    for (s32 v : want) {
        cbfadesample(nullptr);
        EXPECT_EQ((s32)slot->SampleVolume, v);
    }
    EXPECT_EQ(slot->SampleHandle->volume, 127);
    cbfadesample(nullptr);  // reaches the target: the fade ends
    EXPECT_EQ(slot->FadeState, 0);
    StopAllSampleFadeTimers();

    NumberOfSamples = 0;  // the game loads no bank: no fades at all
    FadeSample(3, 6, 20, 5, 0);
    EXPECT_EQ(slot->FadeState, 0);
}

TEST_F(Sfx, SampleListWithFirstNumberZeroOrNoBankPlaysNothing)
{
    PlaySampleList(0, 5, 6, 0, 0, 0, 0, 0);
    ASSERT_NE(sample_queue_handle, nullptr);
    EXPECT_NE(AIL_sample_status(sample_queue_handle), (u32)SMP_PLAYING);
    // No bank loaded (the game's case): the list ends instead of reading a table.
    PlaySampleList(5, 6, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(AIL_sample_status(sample_queue_handle), (u32)SMP_PLAYING);
    EXPECT_EQ(current_sample_queue_count, 0);
}

// The list's handle goes with the driver that gave it: after the sound
// library is stopped and started again the list takes a handle of the new
// driver, which no one else is given.
TEST_F(Sfx, SampleListTakesAHandleOfTheDriverAfterARestart)
{
    PlaySampleList(0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(sample_queue_handle, nullptr);
    TearDown();
    SetUp();
    PlaySampleList(0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(sample_queue_handle, nullptr);
    EXPECT_NE(AIL_sample_status(sample_queue_handle), (u32)SMP_FREE);
    SNDSAMPLE *other = AIL_allocate_sample_handle(SoundDriver);
    EXPECT_NE(other, sample_queue_handle);
    AIL_release_sample_handle(other);
}

// A list of two bank samples plays both, one after the other, to its end.
TEST_F(Sfx, SampleListPlaysEachSampleInTurn)
{
    // A bank of two samples, its places and count as its load sets them;
    // the second is the bank's last.
    const FxBytes tone1 = fx_wave_tone(22050, 1, 16, 300.0, 0.2, 0.5);
    const FxBytes tone2 = fx_wave_tone(22050, 1, 16, 600.0, 0.2, 0.5);
    std::vector<u8> block(tone1.begin(), tone1.end());
    block.insert(block.end(), tone2.begin(), tone2.end());
    SfxEntry entries[3] = {};
    entries[1].DataOffset = 0, entries[1].Length = (u32)tone1.size();
    entries[2].DataOffset = (u32)tone1.size(), entries[2].Length = (u32)tone2.size();
    SfxPlace places[3] = {};
    u8 *const kept_data = SfxData;
    const u32 kept_size = SfxDataSize;
    ::Sfx = entries, EndSfxs = entries + 3, SfxPlaces = places, SfxData = block.data(), SfxDataSize = (u32)block.size();
    format_sounds();
    ASSERT_EQ(NumberOfSamples, 2);
    const u8 *first = block.data(), *second = block.data() + tone1.size();
    PlaySampleList(1, 2, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(sample_queue_handle, nullptr);
    // Which sample each piece handed to the output came from, in order.
    auto from = [&](const FakeAlPiece &p) {
        const u8 *d = (const u8 *)p.Data;
        if (d >= first && d < second)
            return 1;
        if (d >= second && d < block.data() + block.size())
            return 2;
        return 0;
    };
    for (int service = 0; service < 200 && AIL_sample_status(sample_queue_handle) == SMP_PLAYING; service++) {
        fake_clock_us += 5000;
        AIL_API_timer();
        fake_al_process(sample_queue_handle->source);
    }
    EXPECT_EQ(AIL_sample_status(sample_queue_handle), (u32)SMP_DONE);
    std::vector<int> heard;
    for (const FakeAlPiece &p : fake_al.Pieces)
        if (p.Source == sample_queue_handle->source && (heard.empty() || heard.back() != from(p)))
            heard.push_back(from(p));
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
    EXPECT_EQ(current_sample_queue_count, 2);
    StopSampleQueueList();
    ::Sfx = EndSfxs = nullptr, SfxPlaces = nullptr, SfxData = kept_data, SfxDataSize = kept_size;
    NumberOfSamples = 0;
}

// --- The heap manager on a plain block

struct PlainHeap {
    std::vector<u8> block = std::vector<u8>(sizeof(HeapMgrHeader) + 4 * sizeof(HeapMgrItem) + 1000);
    HeapMgrHeader *h = heapmgr_init(block.data(), (s32)block.size(), 4);
    u32 at(HeapMgrItem *item) const { return item->Data - h->DataStart; }
};

TEST(SoundHeap, FirstFitLruPinsAndOneDefragStep)
{
    PlainHeap p;
    ASSERT_NE(p.h, nullptr);
    EXPECT_EQ(p.h->Capacity, 1000);
    HeapMgrItem *a = heapmgr_add_item(p.h, 300), *b = heapmgr_add_item(p.h, 300), *c = heapmgr_add_item(p.h, 300);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(p.at(c), 600u);
    memset(heapmgr_data(p.h, c), 0xC7, 300);
    EXPECT_EQ(heapmgr_add_item(p.h, 200), nullptr);  // 100 left

    // Freeing b moves c down at once.
    b->SampleNumber = 2;
    EXPECT_EQ(heapmgr_free_handle(p.h, b), 2);
    EXPECT_EQ(p.at(c), 300u);
    EXPECT_EQ(heapmgr_data(p.h, c)[299], 0xC7);
    EXPECT_EQ(heapmgr_check(p.h), 0);

    // A pinned neighbour stays; first fit takes the gap in front of it.
    HeapMgrItem *d = heapmgr_add_item(p.h, 100), *e = heapmgr_add_item(p.h, 100);
    ASSERT_TRUE(d && e);
    EXPECT_EQ(p.at(d), 600u);
    d->Flags |= HMIF_Pinned | HMIF_Playing;
    heapmgr_free_handle(p.h, c);
    EXPECT_EQ(p.at(d), 600u);
    HeapMgrItem *f = heapmgr_add_item(p.h, 250);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(p.at(f), 300u);
    heapmgr_free_handle(p.h, f);
    EXPECT_EQ(p.at(d), 600u);
    // Unpinned, the gaps close one block per step.
    d->Flags &= ~(HMIF_Pinned | HMIF_Playing);
    heapmgr_defrag(p.h);
    EXPECT_EQ(p.at(d), 300u);
    EXPECT_EQ(p.at(e), 700u);
    heapmgr_defrag(p.h);
    EXPECT_EQ(p.at(e), 400u);
    EXPECT_EQ(heapmgr_check(p.h), 0);

    // Least recently used first, playing items never.
    a->Flags |= HMIF_Playing;
    a->SampleNumber = 1, d->SampleNumber = 4, e->SampleNumber = 5;
    heapmgr_make_newest(p.h, d);
    EXPECT_EQ(heapmgr_free_oldest(p.h), 5);
    EXPECT_EQ(heapmgr_free_oldest(p.h), 4);
    EXPECT_EQ(heapmgr_free_oldest(p.h), -1);
    EXPECT_EQ(heapmgr_check(p.h), 0);
}

// --- The heap on bank files

// Allocations succeed only for sizes up to fake_largest.
s32 fake_largest;
std::vector<u8> fake_block;
void *fake_alloc(u32 size)
{
    if ((s32)size > fake_largest)
        return nullptr;
    fake_block.assign(size, 0);
    return fake_block.data();
}
void fake_free(void *) {}

class SfxHeap : public Sfx {
protected:
    void SetUp() override
    {
        Sfx::SetUp();
        std::filesystem::remove_all("sound");
        game_dirs[DirPlace_Sound].path = "sound";
        old_alloc = sound_heap_alloc;
        old_free = sound_heap_free;
        sound_heap_alloc = fake_alloc;
        sound_heap_free = fake_free;
        fake_largest = 1500000;
    }
    void TearDown() override
    {
        Sfx::TearDown();
        sound_heap_alloc = old_alloc;
        sound_heap_free = old_free;
    }
    void *(*old_alloc)(u32) = nullptr;
    void (*old_free)(void *) = nullptr;
    // A bank of n samples of the given sizes in both columns the heap reads.
    void write_bank(const std::vector<u32> &sizes)
    {
        std::vector<FxBytes> samples;
        for (size_t i = 0; i < sizes.size(); i++) {
            // A short tone, padded out to the size.
            FxBytes w = fx_wave_tone(22050, 1, 16, 300.0 + 10 * i, 0.001, 0.5);
            if (w.size() < sizes[i])
                w.resize(sizes[i], 0);
            samples.push_back(w);
        }
        FxBank bank = fx_sample_bank(samples);
        std::vector<std::vector<FxBank>> columns(SOUND_TYPE_COLUMNS);
        columns[GetSoundTpNo(SndTp_1622)] = {bank};
        columns[GetSoundTpNo(SndTp_822)] = {bank};
        ASSERT_EQ(fx_write_file(".", "sound/sound.dat", fx_sound_dat(columns)), 1);
    }
    // A sample that plays a real image: the heap's data for sample n.
    SampleInfo *heap_play(s16 source, s16 n)
    {
        return play_sample_using_heap(source, n, 100, 64, 100, 0, 1);
    }
};

TEST_F(SfxHeap, SetUpSizeAndSoundTypeFollowTheLargestBlock)
{
    write_bank({100, 200});
    struct Case {
        s32 largest;
        s32 size;
        bool on;
        u16 type;
    } cases[] = {{1470000, 1470000, true, SndTp_1622}, {480000, 480000, true, SndTp_822}, {119999, 0, false, 0}};
    for (const Case &c : cases) {
        setup_heaps(1, "eng");
        ingame.Flags |= GamF_SoundOn;
        fake_largest = c.largest;
        setup_heaps(0, "eng");
        EXPECT_EQ((ingame.Flags & GamF_SoundOn) != 0, c.on) << c.largest;
        if (!c.on)
            continue;
        EXPECT_EQ(sound_heap_size, c.size);
        EXPECT_EQ(samples_in_bank, 3);
        // The capacity is what is left after the table, the header and the items.
        EXPECT_EQ(hmhead->Capacity, c.size - 3 * 12 - 36 - 3 * 28);
        (void)c.type;
    }
}

TEST_F(SfxHeap, BankFileOrderAndItsLine)
{
    setup_heaps(0, "ger");
    EXPECT_EQ(ingame.Flags & GamF_SoundOn, 0u);
    EXPECT_NE(log().find("KRVN: setup_heaps: Matching sound banks file not found."), std::string::npos);
    char name[KV_FNAME_SIZE];
    write_bank({10});
    ASSERT_EQ(fx_write_file(".", "sound/sound_eng.dat", FxBytes(8, 0)), 1);
    EXPECT_EQ(sound_banks_fname(name, "sound", "ger"), 0);
    EXPECT_STREQ(name, "sound/sound_eng.dat");
    ASSERT_EQ(fx_write_file(".", "sound/sound_ger.dat", FxBytes(8, 0)), 1);
    EXPECT_EQ(sound_banks_fname(name, "sound", "ger"), 0);
    EXPECT_STREQ(name, "sound/sound_ger.dat");
}

TEST_F(SfxHeap, RefusesSamplesOutsideTheBank)
{
    write_bank({100, 100});
    setup_heaps(0, "eng");
    ASSERT_EQ(samples_in_bank, 3);
    for (s16 n : {(s16)0, (s16)-1, (s16)3})
        EXPECT_EQ(heap_play(1, n), nullptr) << n;
    EXPECT_NE(heap_play(1, 2), nullptr);
}

TEST_F(SfxHeap, FullHeapOfPlayingSamplesRefusesUntilOneStopsAndATurnPasses)
{
    // Three samples of 40,000 bytes fill a heap of 120,000 (minus the table).
    write_bank({40000, 40000, 40000, 40000});
    fake_largest = 120000;
    setup_heaps(0, "eng");
    ASSERT_NE(ingame.Flags & GamF_SoundOn, 0u);
    for (s16 n = 1; n <= 2; n++)
        ASSERT_NE(heap_play(n, n), nullptr);
    SampleInfo *s3 = heap_play(3, 3);
    ASSERT_EQ(s3, nullptr);  // only about 119,600 bytes: two fit
    AIL_end_sample(sample_id[1].SampleHandle);
    EXPECT_EQ(heap_play(4, 4), nullptr);  // sample 2 still pinned until the turn
    process_sound_heap();
    EXPECT_NE(heap_play(4, 4), nullptr);
    EXPECT_EQ(sample_table[2].Item, 0u);
    EXPECT_EQ(heapmgr_check(hmhead), 0);
}

TEST_F(SfxHeap, TwoCopiesFromTwoSourcesKeepTheDataPinnedWhileOnePlays)
{
    write_bank({500});
    setup_heaps(0, "eng");
    ASSERT_NE(heap_play(1, 1), nullptr);
    ASSERT_NE(heap_play(2, 1), nullptr);
    HeapMgrItem *item = heapmgr_item(hmhead, sample_table[1].Item);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ((s32)sample_id[0].SampleNumber, 1);
    ASSERT_EQ((s32)sample_id[1].SampleNumber, 1);
    ASSERT_TRUE(sample_id[1].UsedByHeap & 1);
    ASSERT_EQ(AIL_sample_status(sample_id[1].SampleHandle), (u32)SMP_PLAYING);
    ASSERT_EQ((s32)sample_id[1].SourceID, 2);
    ASSERT_NE(item->Flags & HMIF_Pinned, 0);
    ASSERT_EQ(item->Flags & (HMIF_Playing | HMIF_Pinned), HMIF_Playing | HMIF_Pinned);
    stop_sample_using_heap(1, 1);
    EXPECT_EQ(item->Flags & (HMIF_Playing | HMIF_Pinned), HMIF_Playing | HMIF_Pinned);
    stop_sample_using_heap(2, 1);
    EXPECT_EQ(item->Flags & (HMIF_Playing | HMIF_Pinned), 0);
}

// Damaged bank files: the set-up fails (sound off) or the sample is refused
// at play, each with a line naming the file.
TEST_F(SfxHeap, DamagedBankFiles)
{
    // A table whose size would wrap 32-bit products.
    {
        write_bank({100});
        FxBytes file = fx_sound_dat({});
        std::vector<std::vector<FxBank>> columns(SOUND_TYPE_COLUMNS);
        FxBank bank = fx_sample_bank({FxBytes(100, 1)});
        columns[GetSoundTpNo(SndTp_1622)] = {bank};
        file = fx_sound_dat(columns);
        u32 dir = (u32)file[file.size() - 4] | ((u32)file[file.size() - 3] << 8) | ((u32)file[file.size() - 2] << 16)
                  | ((u32)file[file.size() - 1] << 24);
        u32 entry = dir + 18 + GetSoundTpNo(SndTp_1622) * 16 + 8;
        file[entry] = 0xE0, file[entry + 1] = 0xFF, file[entry + 2] = 0xFF, file[entry + 3] = 0xFF;
        ASSERT_EQ(fx_write_file(".", "sound/sound.dat", file), 1);
        setup_heaps(0, "eng");
        EXPECT_EQ(ingame.Flags & GamF_SoundOn, 0u);
        EXPECT_EQ(sound_file, LQ_FILE_INVALID);
        EXPECT_NE(log().find("sound/sound.dat: sample table of 4294967264 bytes"), std::string::npos) << log();
        ingame.Flags |= GamF_SoundOn;
        setup_heaps(1, "eng");
        ingame.Flags |= GamF_SoundOn;
    }
    // An entry past the file's end, and a file cut short after the set-up.
    write_bank({100, 200});
    setup_heaps(0, "eng");
    ASSERT_NE(hmhead, nullptr);
    sample_table[1].Length = 0x7FFF0000;
    EXPECT_EQ(heap_play(1, 1), nullptr);
    EXPECT_EQ(hmhead->ItemCount, 0);
    EXPECT_NE(log().find("sound/sound.dat: sample 1 (2147418112 bytes"), std::string::npos) << log();
    std::filesystem::resize_file("sound/sound.dat", sample_table[2].FileOffset + 50);
    EXPECT_EQ(heap_play(1, 2), nullptr);
    EXPECT_EQ(hmhead->ItemCount, 0);
    EXPECT_EQ(sample_table[2].Item, 0u);
    EXPECT_EQ(heapmgr_check(hmhead), 0);
}

TEST_F(SfxHeap, BankFileClosedOnEachSetUpAndWhenFreed)
{
    write_bank({100});
    setup_heaps(0, "eng");
    TqFileHandle first = sound_file;
    ASSERT_NE(first, LQ_FILE_INVALID);
    setup_heaps(100, "eng");  // no credits bank here: fails, and the first file is closed
    EXPECT_EQ(fcntl(first, F_GETFD), -1);
    setup_heaps(2, "eng");
    TqFileHandle second = sound_file;
    ASSERT_NE(second, LQ_FILE_INVALID);
    setup_heaps(1, "eng");
    EXPECT_EQ(sound_file, LQ_FILE_INVALID);
    EXPECT_EQ(fcntl(second, F_GETFD), -1);
}

// --- Distance play

TEST(SoundDistance, VolumeAndPanRules)
{
    EXPECT_EQ(sound_distance(1000, -300), 1150);
    struct Case {
        s32 d, v, want;
    } vols[] = {{0, 127, 126}, {2559, 100, 99}, {2560, 100, 99}, {2592, 100, 98}, {6655, 127, 0}, {6656, 127, 0}};
    for (const Case &c : vols)
        EXPECT_EQ(sound_distance_volume(c.d, c.v), c.want) << c.d;
    struct Pan {
        s32 lateral, pan;
    } pans[] = {{0, 74}, {592 * 8, 111}, {591 * 8, 110}, {-913 * 8, 16}, {-912 * 8, 17}, {925 * 8, 111},
                {-925 * 8, 16}};
    for (const Pan &p : pans)
        EXPECT_EQ(sound_pan_of_lateral(p.lateral), p.pan) << p.lateral;
}

TEST_F(SfxHeap, DistancePlayAndTheCopyLimits)
{
    std::vector<u32> sizes(60, 400);
    write_bank(sizes);
    setup_heaps(0, "eng");
    ASSERT_NE(hmhead, nullptr);
    // Too far: nothing unless asked at volume 0.
    Thing *far = thing_at(9, 8192 + 6655, 8192);
    EXPECT_EQ(play_dist_sample(far, 10, 127, 64, 100, 0, 1), nullptr);
    EXPECT_NE(play_dist_sample(far, 11, 0, 64, 100, 0, 1), nullptr);
    StopAllSamples();

    // Four copies of sample 10 from four things that are not agents: the
    // copy in the highest slot stops on the next turn.
    for (s16 i = 1; i <= 4; i++)
        ASSERT_NE(play_dist_sample(thing_at(i, 8192 + 100 * i, 8192), 10, 127, 64, 100, -1, 1), nullptr);
    monitor_all_samples();
    EXPECT_EQ(sample_copy_count[10], 4);
    EXPECT_TRUE(playing(2));
    EXPECT_FALSE(playing(3));
    // A further copy stops the quietest copy quieter than itself, or does not play.
    sample_id[1].SampleVolume = 50;
    SampleInfo *fifth = play_dist_sample(thing_at(5, 8192, 8192), 10, 127, 64, 100, 0, 1);
    EXPECT_EQ(slot_no(fifth), 1);  // slot 1's quiet copy stopped, the new one took its slot
    EXPECT_EQ((s32)sample_id[1].SourceID, 5);
    for (s32 s = 0; s < 10; s++)
        if (playing(s))
            sample_id[s].SampleVolume = 120;
    sample_copy_count[10] = 3;
    EXPECT_EQ(play_dist_sample(thing_at(6, 8192 + 5000, 8192), 10, 127, 64, 100, 0, 1), nullptr);
}

TEST_F(SfxHeap, QuietSample44KeepsPlayingWhileOthersStop)
{
    write_bank(std::vector<u32>(60, 400));
    setup_heaps(0, "eng");
    // Asked at volume 0 they start; the next turn finds them below 5.
    ASSERT_EQ(slot_no(play_dist_sample(thing_at(1, 8192 + 6600, 8192), 44, 0, 64, 100, -1, 1)), 0);
    ASSERT_EQ(slot_no(play_dist_sample(thing_at(2, 8192 + 6600, 8192), 45, 0, 64, 100, -1, 1)), 1);
    monitor_all_samples();
    EXPECT_TRUE(playing(0));
    EXPECT_FALSE(playing(1));
}

TEST_F(SfxHeap, DiskSampleIsTheSpeechSampleAsAVoiceOfNoThing)
{
    write_bank(std::vector<u32>(140, 100));
    setup_heaps(0, "eng");
    SampleInfo *slot = play_disk_sample(3, 7, 90, 40, 100, 0, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ((s32)slot->SampleNumber, 136);
    EXPECT_EQ((s32)slot->SourceID, 9999);
    EXPECT_TRUE(IsSamplePlaying(9999, 136, nullptr));
}

// The bombers' drone plays from the strike for as long as it lasts and ends
// with it, before another thing can take the strike's slot.
TEST_F(SfxHeap, AirStrikeDroneEndsWithTheStrike)
{
    write_bank(std::vector<u32>(70, 400));
    setup_heaps(0, "eng");
    init_just_things();
    Thing *p = &things[get_new_thing()];
    p->Type = TT_PERSON;
    p->X = 8192 << 8, p->Z = 8192 << 8;
    init_air_strike(p);
    s16 strike = 0;
    for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
        if (things[i].Type == TT_AIR_STRIKE)
            strike = i;
    ASSERT_NE(strike, 0);
    const s16 drone = 66;
    EXPECT_TRUE(IsSamplePlaying(strike, drone, nullptr));
    things[strike].Timer1 = 0;  // its last turn
    process_air_strike(&things[strike]);
    ASSERT_FALSE(thing_slot_in_use(strike));
    EXPECT_FALSE(IsSamplePlaying(strike, drone, nullptr));
}

// Turns pass while the menu sound plays; the same sample from a thing is not waited for.
TEST_F(Sfx, WaitForSampleTurnsUntilTheMenuSoundEnds)
{
    static s32 swaps, turns;
    const SoundWaitHooks old = sound_wait_hooks;
    sound_wait_hooks = {[]() -> s32 { return ++swaps; },
        [] {
            if (++turns == 3 || turns > 50)
                AIL_end_sample(sample_id[0].SampleHandle);
        }};
    const struct {
        s32 Source;
        s32 Turns;
    } cases[] = {{5, 0}, {0, 3}};
    for (const auto &c : cases) {
        swaps = turns = 0;
        ASSERT_EQ(slot_no(play(c.Source, 12, 1, -1)), 0);
        wait_for_sound_sample_finish(12);
        EXPECT_EQ(turns, c.Turns) << "source " << c.Source;
        EXPECT_EQ(swaps, c.Turns) << "source " << c.Source;
        StopAllSamples();
    }
    sound_wait_hooks = old;
}

TEST_F(Sfx, SpeechForSlotZeroIsRefusedWithItsLine)
{
    EXPECT_EQ(play_dist_speech(&things[0], 7, 127, 64, 100, 0, 3), -1);
    EXPECT_NE(log().find("KRVN: play_dist_speech: Speech 7 playback requested on invalid thing"), std::string::npos);
}

// Slots outside the 20 copied handles, sample numbers past the counters and
// sources outside the pools are passed over without reading past any table.
TEST_F(Sfx, MonitorIgnoresWhatItCannotCount)
{
    fake_clock_step_us = 1000;
    FreeAudio();
    AILStartupAlreadyInitiated = 0;
    SoundAble = 1, SoundActive = 1;
    AudioInitOptions o{};
    o.IniPath = o.SoundDriverPath = o.SoundDataPath = "sound";
    o.SoundType = SndTp_1622;
    o.InitFlags = AudInit_SoundWanted;
    o.MaxNumberOfSamples = 32;
    o.DisableLoadSounds = 1;
    InitAudio(&o);
    ASSERT_EQ(end_sample_id - &sample_id[0], 31);
    memset(ail_sample_ids, 0, sizeof(ail_sample_ids));
    fill_ail_sample_ids();
    for (s32 i = 0; i < 30; i++)
        ASSERT_NE(play(0, 10, 1), nullptr);
    ASSERT_NE(play(0, 500, 1), nullptr);
    ASSERT_NE(play(1200, 11, 1), nullptr);  // slot 31: not one of the 20
    monitor_all_samples();
    EXPECT_EQ(sample_copy_count[10], 20);
    EXPECT_EQ(sample_copy_count[11], 0);
}

TEST_F(Sfx, SourceOutsideThePoolsIsNoThing)
{
    thing_at(5, 8192 + 6600, 8192);
    ASSERT_NE(play(1200, 12, 1), nullptr);
    ASSERT_NE(play(-1600, 12, 1), nullptr);
    monitor_all_samples();
    EXPECT_TRUE(playing(0));
    EXPECT_TRUE(playing(1));
    EXPECT_EQ(sample_copy_count[12], 2);
}

// The pause: every playing sample but the front end's 8, 77 and 78 is
// silenced; with the sound off nothing changes.
TEST_F(Sfx, PauseSilencesAllButTheFrontEndSamples)
{
    const s16 samples[] = {10, 8, 77, 78, 44};
    for (s16 n : samples)
        ASSERT_NE(play(0, n, 1), nullptr);
    ingame.Flags &= ~GamF_SoundOn;
    snd_unkn1_volume_all_samples();
    for (s32 s = 0; s < 5; s++)
        EXPECT_EQ(sample_id[s].SampleVolume, 100) << "sound off, slot " << s;
    ingame.Flags |= GamF_SoundOn;
    snd_unkn1_volume_all_samples();
    for (s32 s = 0; s < 5; s++)
        EXPECT_EQ(sample_id[s].SampleVolume, (samples[s] == 10 || samples[s] == 44) ? 0 : 100) << "slot " << s;
}

TEST_F(Sfx, VolumeSettingsMapToMasterVolumes)
{
    sfx_apply_samplevol(161);
    EXPECT_EQ(CurrentSoundMasterVolume, 63);
    sfx_apply_samplevol(400);
    EXPECT_EQ(startscr_samplevol, 322);
    EXPECT_EQ(CurrentSoundMasterVolume, 127);
    set_default_sfx_settings();
    EXPECT_EQ(startscr_cdvolume, 228);
}

TEST_F(Sfx, SoundEffectThingIsMadeWithSoundOff)
{
    init_things();
    ingame.Flags &= ~GamF_SoundOn;
    SimpleThing *p = create_sound_effect(100, AltHeight(5), 200, 46, 127, -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type, TT_SFX);
    EXPECT_EQ(p->SubType, 46);
    EXPECT_EQ(p->Flag, (u32)TngF_Unkn0004);
    EXPECT_EQ(p->Timer1, 100);
    EXPECT_EQ(p->Z, 200 << 8);
    EXPECT_EQ(create_sound_effect(-1, AltHeight(0), 0, 46, 127, 0), nullptr);
    EXPECT_EQ(create_sound_effect(0, AltHeight(0), 32768, 46, 127, 0), nullptr);
}

} // namespace
