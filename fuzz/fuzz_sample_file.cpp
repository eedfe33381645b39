// libFuzzer target for the sample file walkers: the input is a WAVE or VOC
// image, attached to a sample handle of a digital driver over the recording
// OpenAL stand-in and played to its end, VOC images block by block. The
// stand-in stops the run when a piece of PCM does not lie in the image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/support/fake_al.h"
#include "ail.h"
#include "ailwav.h"

namespace {

constexpr int SERVICES_MAX = 64;
constexpr int VOC_BLOCKS_MAX = 64;

DigDriver *driver_once()
{
    static DigDriver *dig = nullptr;
    if (dig == nullptr) {
        fake_al_install();
        AIL_startup();
        dig = AIL_install_DIG_driver_file("sb16.dig", nullptr);
    }
    return dig;
}

void serve_until_done(SNDSAMPLE *s)
{
    for (int i = 0; i < SERVICES_MAX && AIL_sample_status(s) == SMP_PLAYING; i++) {
        fake_clock_us += 5000;
        AIL_API_timer();
        fake_al_process(s->source);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    DigDriver *dig = driver_once();
    if (dig == nullptr)
        return 0;
    // An exact copy, so that a read past the image's end is seen.
    std::vector<uint8_t> image(data, data + size);
    fake_al.ImageLo = image.data();
    fake_al.ImageHi = image.data() + size;
    fake_al.Pieces.clear();
    SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
    if (s == nullptr)
        return 0;
    if (AIL_set_sample_file(s, image.data(), 0, (u32)size) == 1) {
        AIL_start_sample(s);
        serve_until_done(s);
        for (int i = 0; i < VOC_BLOCKS_MAX && AIL_process_VOC_block(s, 1) == AIL_VOC_SOUND; i++)
            serve_until_done(s);
    }
    AIL_end_sample(s);
    // Played out before the image goes.
    fake_al_process(s->source);
    fake_clock_us += 5000;
    AIL_API_timer();
    AIL_release_sample_handle(s);
    fake_al.ImageLo = nullptr;
    fake_al.ImageHi = nullptr;
    return 0;
}
