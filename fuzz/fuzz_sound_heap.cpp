// libFuzzer target for the sample heap: the input's first four bytes give
// the length of its head, a bank file that the heap is set up on (sound type
// 1622 in a heap of 1.5 MB, or 822 in one of 200,000 bytes, by the first byte
// of the tail); the rest of the tail drives plays, stops, sample ends and
// turns over the recording OpenAL stand-in. After every step the heap's
// invariants must hold.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/support/fake_al.h"
#include "game.h"
#include "sound.h"
#include "sound_heap.h"

namespace {

bool write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return false;
    fwrite(data, 1, size, fp);
    fclose(fp);
    return true;
}

void start_sound_once(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    fake_al_install();
    AudioInitOptions o{};
    o.IniPath = o.SoundDriverPath = o.SoundDataPath = "sound";
    o.SoundType = SndTp_1622;
    o.InitFlags = AudInit_SoundWanted;
    o.MaxNumberOfSamples = 10;
    o.StereoSound = 1;
    o.DisableLoadSounds = 1;
    InitAudio(&o);
    fill_ail_sample_ids();
}

void check(void)
{
    if (hmhead != nullptr && heapmgr_check(hmhead) != 0)
        __builtin_trap();
}

std::vector<uint8_t> block;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/fuzz_sound_heap." + std::to_string(getpid()) + ".dat";
    if (size < 5)
        return 0;
    uint32_t head = (uint32_t)data[0] | ((uint32_t)data[1] << 8) | ((uint32_t)data[2] << 16) | ((uint32_t)data[3] << 24);
    data += 4, size -= 4;
    if (head > size)
        head = (uint32_t)size;
    if (!write_file(path, data, head))
        return 0;
    const uint8_t *ops = data + head;
    size_t n_ops = size - head;
    start_sound_once();
    StopAllSamples();
    ingame.Flags |= GamF_SoundOn;
    bool small = n_ops > 0 && (ops[0] & 1);
    block.assign(small ? 200000 : 1500000, 0);
    if (setup_heap_manager(block.data(), (s32)block.size(), path.c_str(), small ? SndTp_822 : SndTp_1622)) {
        check();
        // Each step: an operation byte and an argument byte; at most 400 steps.
        for (size_t i = 1; i + 1 < n_ops && i < 801; i += 2) {
            u8 op = ops[i], arg = ops[i + 1];
            switch (op & 3) {
            case 0:
                play_sample_using_heap((s16)(op >> 2), (s16)(arg | ((op & 0x80) << 1)), 100, 64, 100,
                                           (op & 0x40) ? -1 : 0, (u8)(1 + (op >> 4) % 3));
                break;
            case 1:
                stop_sample_using_heap((s16)(op >> 2), (s16)arg);
                break;
            case 2:
                if (sample_id[arg % 10].SampleHandle != nullptr)
                    AIL_end_sample(sample_id[arg % 10].SampleHandle);
                break;
            default:
                process_sound_heap();
                break;
            }
            check();
        }
    }
    ingame.Flags |= GamF_SoundOn;
    setup_heap_manager(nullptr, 0, path.c_str(), SndTp_1622);  // closes the file
    return 0;
}
