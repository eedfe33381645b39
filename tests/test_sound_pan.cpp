// A thing's sound through the game's path into the mix: a thing right of the
// view centre is heard louder on the right, and half the effect volume halves
// its amplitude. The mix is rendered by the test on OpenAL's loopback device,
// so that each play starts exactly where its mark says however long the
// machine keeps the test waiting between the mark and the play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "engincam.h"
#include "fx_sound.h"
#include "game.h"
#include "kv_process.h"
#include "msssys.h"
#include "sound.h"
#include "sound_heap.h"
#include "thing.h"
#include "wave_capture.h"

namespace {

constexpr double TONE_HZ = 1000.0, OUT_RATE = WAVE_OUT_RATE;

// The session in a child: two plays of the tone by a thing 2000 map units
// right of the view centre, the second at effect volume 161 of 322.
int pan_session(const std::string &dir)
{
    if (!use_loopback_device(dir))
        return 15;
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
    if (!GetSoundInstalled() || !time_sound_by_device_clock())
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
    render_for(300);
    std::ofstream marks(dir + "/marks.txt");
    for (u16 vol : {322, 161}) {
        sfx_apply_samplevol(vol);
        marks << device_clock_ms() << "\n";
        SampleInfo *slot = play_dist_sample(t, 1, 127, 64, 100, 0, 1);
        if (slot == nullptr)
            return 13;
        if (slot->SamplePan <= 74)
            return 14;  // the rotation put the thing elsewhere
        render_for(600);
    }
    setup_heap_manager(nullptr, 0, "", 0);
    // The shutdown pauses on the sound clock, which stands still between
    // renders: the wall clock times that pause.
    AIL_set_ms_clock(nullptr);
    FreeAudio();
    return write_rendered_wave(dir + "/out.wav") ? 0 : 16;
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
    use_game_sound_libraries();
    std::string dir = make_temp_dir("sound_pan");
    EXPECT_SOUND_SESSION(pan_session(dir));
    std::vector<s16> left, right;
    std::string why;
    ASSERT_TRUE(read_wave(dir + "/out.wav", left, right, why)) << why;
    // Where the device's clock stood at each play: the plays last 0.3 s;
    // their middles.
    std::ifstream marks(dir + "/marks.txt");
    double m1 = -1, m2 = -1;
    ASSERT_TRUE(marks >> m1 >> m2);
    ASSERT_GT(left.size(), (size_t)((m2 / 1000 + 0.5) * OUT_RATE));
    double l1, r1, l2, r2;
    tone_at(left, right, m1 / 1000 + 0.08, m1 / 1000 + 0.22, l1, r1);
    tone_at(left, right, m2 / 1000 + 0.08, m2 / 1000 + 0.22, l2, r2);
    EXPECT_GT(r1, 100.0);
    EXPECT_GT(r1, 1.5 * l1) << "left " << l1 << " right " << r1;
    EXPECT_NEAR((l2 + r2) / (l1 + r1), 0.5, 0.05) << l2 + r2 << " against " << l1 + r1;
}

} // namespace
