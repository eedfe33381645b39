// A thing's sound through the game's path and OpenAL's "wave" backend: a
// thing right of the view centre is heard louder on the right, and half the
// effect volume halves its amplitude.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "engincam.h"
#include "fx_sound.h"
#include "game.h"
#include "kv_process.h"
#include "msssys.h"
#include "sound.h"
#include "sound_heap.h"
#include "thing.h"

namespace {

constexpr double TONE_HZ = 1000.0, OUT_RATE = 44100.0;

void serve_for(double ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::microseconds((long)(ms * 1000));
    while (std::chrono::steady_clock::now() < end) {
        AIL_API_timer();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The session in a child: two plays of the tone by a thing 2000 map units
// right of the view centre, the second at effect volume 161 of 322.
int pan_session(const std::string &dir)
{
    std::string wav = dir + "/out.wav", conf = dir + "/alsoft.conf";
    {
        std::ofstream f(conf);
        f << "[general]\nfrequency=44100\nchannels=stereo\nsample-type=int16\nhrtf=false\n"
             "output-limiter=false\ndither=false\n[wave]\nfile="
          << wav << "\n";
    }
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    std::vector<std::vector<FxBank>> columns(SOUND_TYPE_COLUMNS);
    columns[GetSoundTpNo(SndTp_1622)] = {fx_sample_bank({fx_wave_tone(22050, 1, 16, TONE_HZ, 0.3, 0.25)})};
    if (fx_write_file(dir, "sound.dat", fx_sound_dat(columns)) != 1)
        return 10;
    AudioInitOptions o{};
    o.IniPath = o.SoundDriverPath = o.SoundDataPath = "sound";
    o.SoundType = SndTp_1622;
    o.InitFlags = AudInit_SoundWanted;
    o.MaxNumberOfSamples = 10;
    o.StereoSound = 1;
    o.DisableLoadSounds = 1;
    InitAudio(&o);
    if (!GetSoundInstalled())
        return 11;
    fill_ail_sample_ids();
    ingame.Flags |= GamF_SoundOn;
    static std::vector<u8> block(200000), pool(THINGS_POOL_BYTES);
    if (!setup_heap_manager(block.data(), (s32)block.size(), (dir + "/sound.dat").c_str(), SndTp_1622))
        return 12;
    sthings = (SimpleThing *)pool.data() + STHINGS_LIMIT;
    things = (Thing *)sthings;
    engn_xc = engn_zc = 8192;
    Thing *t = &things[3];
    t->SelfIndex = 3;
    t->Type = TT_PERSON;
    t->X = (8192 + 2000) << 8;
    t->Z = 8192 << 8;
    sfx_apply_samplevol(322);
    serve_for(300);
    for (u16 vol : {322, 161}) {
        sfx_apply_samplevol(vol);
        SampleInfo *slot = play_dist_sample(t, 1, 127, 64, 100, 0, 1);
        if (slot == nullptr)
            return 13;
        if (slot->SamplePan <= 74)
            return 14;  // the rotation put the thing elsewhere
        serve_for(600);
    }
    setup_heap_manager(nullptr, 0, "", 0);
    FreeAudio();  // closing the device completes the file
    return 0;
}

// Mean amplitude of the tone per channel in [from, to) seconds.
void tone_at(const std::vector<s16> &l, const std::vector<s16> &r, double from, double to, double &al, double &ar)
{
    size_t a = (size_t)(from * OUT_RATE), b = std::min(l.size(), (size_t)(to * OUT_RATE));
    double sl = 0, cl = 0, sr = 0, cr = 0;
    for (size_t k = a; k < b; k++) {
        double ph = 2 * M_PI * TONE_HZ * (double)k / OUT_RATE;
        sl += l[k] * sin(ph), cl += l[k] * cos(ph);
        sr += r[k] * sin(ph), cr += r[k] * cos(ph);
    }
    double n = (double)(b > a ? b - a : 1);
    al = 2 * sqrt(sl * sl + cl * cl) / n;
    ar = 2 * sqrt(sr * sr + cr * cr) / n;
}

TEST(SoundPan, ThingRightOfTheViewIsHeardOnTheRightAtTheEffectVolume)
{
    std::string dir = make_temp_dir("sound_pan");
    EXPECT_EXIT(
        {
            int r = pan_session(dir);
            fprintf(stderr, "session %d\n", r);
            exit(r);
        },
        ::testing::ExitedWithCode(0), "session 0");
    std::ifstream f(dir + "/out.wav", std::ios::binary);
    std::vector<u8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<s16> left, right;
    for (size_t i = 12; i + 8 <= b.size();) {
        u32 n = (u32)b[i + 4] | ((u32)b[i + 5] << 8) | ((u32)b[i + 6] << 16) | ((u32)b[i + 7] << 24);
        if (memcmp(&b[i], "data", 4) == 0) {
            for (size_t k = i + 8; k + 4 <= std::min(b.size(), i + 8 + (size_t)n); k += 4) {
                left.push_back((s16)(b[k] | (b[k + 1] << 8)));
                right.push_back((s16)(b[k + 2] | (b[k + 3] << 8)));
            }
            break;
        }
        i += 8 + n + (n & 1);
    }
    ASSERT_GT(left.size(), (size_t)(1.4 * OUT_RATE));
    // The plays start at about 0.3 s and 0.9 s and last 0.3 s; their middles.
    double l1, r1, l2, r2;
    tone_at(left, right, 0.38, 0.52, l1, r1);
    tone_at(left, right, 0.98, 1.12, l2, r2);
    EXPECT_GT(r1, 100.0);
    EXPECT_GT(r1, 1.5 * l1) << "left " << l1 << " right " << r1;
    EXPECT_NEAR((l2 + r2) / (l1 + r1), 0.5, 0.05) << l2 + r2 << " against " << l1 + r1;
}

} // namespace
