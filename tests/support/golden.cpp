// Golden pictures of our own.
#include "golden.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fx_palette.h"
#include "lqpng.h"

namespace {

// The file is closed before the two results are judged, so a write that fails only when its buffer
// is flushed at closing still makes the picture count as unwritten.
bool write_png(const std::string &path, const std::vector<u8> &img, s32 w, s32 h, const u8 *palette)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return false;
    const s32 r = LqPngWrite(fp, img.data(), w, h, palette);
    return std::fclose(fp) == 0 && r == 1;
}

} // namespace

const std::vector<u8> &golden_palette()
{
    // Built by the lambda on the first call and kept for the whole run, so the returned reference
    // stays valid. Entries are packed three bytes apiece: entry 5 fills bytes 15, 16 and 17.
    static const std::vector<u8> pal = [] {
        std::vector<u8> p(FX_PALETTE_BYTES);
        const FxPalette fp = fx_make_sample_palette();
        for (int i = 0; i < 256; i++) {
            p[(size_t)(3 * i)] = fp[(size_t)i].r;
            p[(size_t)(3 * i + 1)] = fp[(size_t)i].g;
            p[(size_t)(3 * i + 2)] = fp[(size_t)i].b;
        }
        return p;
    }();
    return pal;
}

::testing::AssertionResult golden_matches(const char *name, const u8 *pixels, s32 w, s32 h, s32 pitch,
    const u8 *palette)
{
    // The drawing is first packed to rows of w bytes, the layout in which it is written and
    // compared. With w 4 and pitch 10, pixel (1, 2) is read at 21 and stored at 9.
    std::vector<u8> drawn((size_t)(w * h));
    for (s32 y = 0; y < h; y++)
        for (s32 x = 0; x < w; x++)
            drawn[(size_t)(y * w + x)] = pixels[(ptrdiff_t)y * pitch + x];
    const std::string golden = std::string(KV_GOLDEN_DIR) + "/" + name + ".png";
    const char *update = std::getenv("KV_UPDATE_GOLDENS");
    // Just the first character counts, and in this mode nothing is compared: the golden is
    // overwritten and the check succeeds if the write does.
    if (update != nullptr && update[0] == '1') {
        if (!write_png(golden, drawn, w, h, palette))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "written " << golden;
    }
    std::vector<u8> want((size_t)(w * h) + 1);
    s32 gw = 0, gh = 0;
    FILE *fp = std::fopen(golden.c_str(), "rb");
    // Starting at -1 sends a golden that cannot be opened down the same path as one that cannot be
    // decoded.
    s32 r = -1;
    if (fp != nullptr) {
        r = LqPngRead(fp, want.data(), (u32)want.size(), &gw, &gh, nullptr);
        std::fclose(fp);
    }
    const std::string actual = std::string(KV_GOLDEN_OUT_DIR) + "/" + name + ".actual.png";
    if (r != 1) {
        write_png(actual, drawn, w, h, palette);
        return ::testing::AssertionFailure() << "no golden " << golden << " (drawn picture in " << actual << ")";
    }
    // The sizes must agree before the pixel loop, which walks both buffers with the one index.
    if (gw != w || gh != h) {
        write_png(actual, drawn, w, h, palette);
        return ::testing::AssertionFailure() << golden << " is " << gw << " x " << gh << ", drawn " << w << " x " << h;
    }
    s32 diffs = 0, first = -1;
    for (s32 i = 0; i < w * h; i++) {
        if (drawn[(size_t)i] != want[(size_t)i]) {
            // The index of the first difference in row order is turned back into a position for
            // the message: with w 640, index 1285 is (5, 2).
            if (first < 0)
                first = i;
            diffs++;
        }
    }
    if (diffs == 0)
        return ::testing::AssertionSuccess();
    write_png(actual, drawn, w, h, palette);
    return ::testing::AssertionFailure() << name << ": " << diffs << " pixels differ, first at (" << first % w << ", "
                                         << first / w << "): drawn " << (int)drawn[(size_t)first] << ", golden "
                                         << (int)want[(size_t)first] << " (drawn picture in " << actual << ")";
}

bool golden_read(const char *name, std::vector<u8> &pixels, s32 *w, s32 *h)
{
    const std::string golden = std::string(KV_GOLDEN_DIR) + "/" + name + ".png";
    FILE *fp = std::fopen(golden.c_str(), "rb");
    if (fp == nullptr)
        return false;
    // The size is not known before decoding, so there is room for 4096 x 4096 indices, cut down to
    // the picture afterwards. A failed decode leaves the vector at this size: callers must go by
    // the return value.
    pixels.assign(4096u * 4096u, 0);
    const s32 r = LqPngRead(fp, pixels.data(), (u32)pixels.size(), w, h, nullptr);
    std::fclose(fp);
    if (r != 1 || *w <= 0 || *h <= 0)
        return false;
    pixels.resize((size_t)*w * (size_t)*h);
    return true;
}
