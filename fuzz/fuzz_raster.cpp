// libFuzzer target for the rasterisers: corners, mode, colour, window size and
// draw flags from the input; one triangle through draw_trigpoly and trig, a
// line through poly_line and a filled or outlined triangle through
// LqDrawTriangle, each into a window inside a buffer whose border must stay
// untouched.
// Input: mode, colour, window width, window height, flags, then three corners
// of X, Y (16-bit) and U, V, S (32-bit), little-endian.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lqdraw.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqtriangle.h"
#include "poly.h"
#include "trigpoly.h"

namespace {

constexpr int GUARD = 24;
constexpr uint8_t SENTINEL = 0xEE;

struct Buffer {
    std::vector<uint8_t> bytes;
    int pitch, rows, w, h;
    Buffer(int width, int height)
        : bytes((size_t)(width + 2 * GUARD) * (height + 2 * GUARD), SENTINEL), pitch(width + 2 * GUARD),
          rows(height + 2 * GUARD), w(width), h(height)
    {
        for (int y = 0; y < h; y++)
            memset(window() + (size_t)y * pitch, 0, (size_t)w);
    }
    uint8_t *window() { return bytes.data() + (size_t)GUARD * pitch + GUARD; }
    void check_border() const
    {
        for (int y = 0; y < rows; y++)
            for (int x = 0; x < pitch; x++) {
                bool inside = x >= GUARD && x < GUARD + w && y >= GUARD && y < GUARD + h;
                if (!inside && bytes[(size_t)y * pitch + x] != SENTINEL)
                    abort();
            }
    }
};

uint32_t read32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

std::vector<uint8_t> &texture_page()
{
    static std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(65536);
        for (size_t i = 0; i < p.size(); i++)
            p[i] = (uint8_t)(i * 7 + (i >> 8) * 13);
        for (size_t i = 0; i < sizeof(pixmap); i++)
            reinterpret_cast<uint8_t *>(&pixmap)[i] = (uint8_t)(i * 31 + 5);
        return p;
    }();
    return page;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5 + 3 * 16)
        return 0;
    std::vector<uint8_t> &page = texture_page();
    const uint8_t mode = data[0], colour = data[1], flags = data[4];
    const int w = 1 + data[2] % 96, h = 1 + data[3] % 96;
    TqPolyPoint p[3];
    for (int i = 0; i < 3; i++) {
        const uint8_t *c = data + 5 + 16 * i;
        p[i].X = (int16_t)(c[0] | c[1] << 8);
        p[i].Y = (int16_t)(c[2] | c[3] << 8);
        p[i].U = (int32_t)read32(c + 4);
        p[i].V = (int32_t)read32(c + 8);
        p[i].S = (int32_t)read32(c + 12);
        // Small corners most of the time, so that the window is crossed.
        if (flags & 0x80) {
            p[i].X = p[i].X % 200 - 50;
            p[i].Y = p[i].Y % 200 - 50;
        }
    }

    Buffer r(w, h);
    setup_vecs(r.window(), page.data(), r.pitch, w, h);
    if (flags & 0x01)
        vec_map = nullptr;
    vec_mode = mode;
    vec_colour = colour;
    draw_trigpoly(&p[0], &p[1], &p[2]);
    trig(&p[2], &p[1], &p[0]);
    poly_line(&p[0], &p[1]);
    r.check_border();
    vec_map = page.data();

    Buffer g(w, h);
    const TqDisplay saved = lqDisplay;
    lqDisplay.WScreen = g.bytes.data();
    lqDisplay.GraphicsScreenWidth = g.pitch;
    lqDisplay.GraphicsScreenHeight = g.rows;
    lqDisplay.GraphicsWindowX = GUARD;
    lqDisplay.GraphicsWindowY = GUARD;
    lqDisplay.GraphicsWindowWidth = w;
    lqDisplay.GraphicsWindowHeight = h;
    lqDisplay.GraphicsWindowPtr = g.window();
    lqDisplay.GhostTable = (flags & 0x02) ? nullptr : pixmap.ghost_table;
    lqDisplay.DrawFlags = flags & (DRAW_TRANS1 | DRAW_TRANS2 | DRAW_OUTLINE);
    LqDrawTriangle(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, colour);
    // The same corners as 32-bit values beyond the 16-bit range.
    LqDrawTriangle((s32)read32(data + 5), p[1].Y, p[1].X, (s32)read32(data + 9), p[2].X, p[2].Y, colour);
    g.check_border();
    lqDisplay = saved;
    return 0;
}
