// libFuzzer target for the XMIDI chunk walk: the first input byte is the song
// number (signed), the rest an XMIDI image, loaded by AIL_init_sequence on a
// sequence of an XMIDI driver over the OpenAL and WildMidi stand-ins, then
// played for a few services. The WildMidi stand-in stops the run when the
// span it is given does not lie in the image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/support/fake_al.h"
#include "../tests/support/fake_midi.h"
#include "ail.h"
#include "mssxmidi.h"

namespace {

constexpr int SERVICES = 8;

const uint8_t *image_lo, *image_hi;

midi *checked_open_buffer(uint8_t *buffer, uint32_t size)
{
    if (buffer < image_lo || buffer > image_hi || size > (uint32_t)(image_hi - buffer)) {
        fprintf(stderr, "fuzz_xmidi: WildMidi was given %u bytes outside the image\n", size);
        abort();
    }
    return fake_midi_open_buffer(buffer, size);
}

SNDSEQUENCE *sequence_once()
{
    static SNDSEQUENCE *s = nullptr;
    if (s == nullptr) {
        fake_al_install();
        fake_midi_install();
        xmi_midi_api.OpenBuffer = checked_open_buffer;
        fake_clock_step_us = 1000;
        AIL_startup();
        MdiDriver *mdi = AIL_open_XMIDI_driver(0);
        if (mdi != nullptr)
            s = AIL_allocate_sequence_handle(mdi);
        fake_al.RecordPieces = false;
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    SNDSEQUENCE *s = sequence_once();
    if (s == nullptr)
        return 0;
    s32 number = (int8_t)data[0];
    // An exact copy, so that a read past the image's end is seen.
    std::vector<uint8_t> image(data + 1, data + size);
    image_lo = image.data();
    image_hi = image.data() + image.size();
    fake_midi.SongBytes = 3000;
    if (AIL_init_sequence(s, image.data(), (u32)image.size(), number) == 1) {
        AIL_start_sequence(s);
        for (int i = 0; i < SERVICES; i++) {
            XMI_serve(s->driver);
            fake_al_process(s->source);
        }
        AIL_end_sequence(s);
    }
    return 0;
}
