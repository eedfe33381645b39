// libFuzzer target for the FLIC animation player: the input is written to a
// file, opened through the player and shown frame by frame into an exactly
// sized 256 x 256 picture, then rewound and shown again; a header larger
// than the picture is refused as the animation slots refuse it.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "lqflic.h"

namespace {

constexpr int OUT_SIDE = 256;
constexpr uint32_t SCRATCH_BYTES = 65536 + 1024;
constexpr int FRAMES_MAX = 64;
const char *const FUZZ_FILE = "fuzz_flic.fli";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(FUZZ_FILE, "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // Exactly sized buffers, so that any access past them is caught.
    std::vector<u8> scratch(SCRATCH_BYTES);
    std::vector<u8> out(OUT_SIDE * OUT_SIDE);
    anim_scratch = scratch.data();
    anim_scratch_size = SCRATCH_BYTES;

    TqAnimation anim{};
    anim_flic_set_fname(&anim, "%s", FUZZ_FILE);
    anim_flic_init(&anim, 0, 0);
    anim_flic_set_frame_buffer(&anim, out.data(), 0, 0, OUT_SIDE, 0);
    if (anim_flic_show_open(&anim) != 1)
        return 0;
    if (anim.Header.Width > OUT_SIDE || anim.Header.Height > OUT_SIDE) {
        anim_flic_close(&anim);
        return 0;
    }
    for (int pass = 0; pass < 2 && anim_is_opened(&anim); pass++) {
        for (int i = 0; i < anim.Header.NumFrames && i < FRAMES_MAX; i++) {
            anim_show_prep_next_frame(&anim, out.data());
            anim_show_frame(&anim);
            anim.FrameNumber++;
        }
        anim_flic_show_replay(&anim);
    }
    anim_flic_close(&anim);
    return 0;
}
