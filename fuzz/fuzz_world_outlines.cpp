// libFuzzer target for the world map's outline files: one byte of flags
// (bit 0 skips the opening, bits 1..7 the frames drawn after it), seven u16
// lengths (0xFFFF: the file is missing), then the bytes, cut in seven files
// in that order ("mapout00.dat".."mapout05.dat", "mapinsid.dat"). They are
// loaded with load_mapout into a guard-banded area and every stage of the
// map box is drawn into a guard-banded screen. Nothing may be written past
// the area or around the screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "cities.h"
#include "display.h"
#include "femain.h"
#include "fetext.h"
#include "feworld.h"
#include "guiboxes.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "menus.h"
#include "purpldrw.h"
#include "purpldrwlst.h"

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 480, GUARD = 64;
constexpr uint8_t GUARD_BYTE = 0xA5;
constexpr int FILES = 7;

// The single instance is a function-local static, so the directory, the buffers and the global
// pointers aimed into them are set up on the first run and stay valid for all later ones.
struct World {
    std::string dir;
    std::vector<uint8_t> ghost = std::vector<uint8_t>(65536);
    std::vector<uint8_t> screen = std::vector<uint8_t>(SCREEN_W * SCREEN_H + 2 * GUARD, GUARD_BYTE);
    // Between its guards this holds the screen's pixels plus TEXT_SCRATCH_SIZE further bytes.
    std::vector<uint8_t> back = std::vector<uint8_t>(SCREEN_W * SCREEN_H + TEXT_SCRATCH_SIZE + 2 * GUARD, GUARD_BYTE);
    std::vector<uint8_t> area = std::vector<uint8_t>(FE_WORLD_MAP_OUTLINES_SIZE + 2 * GUARD, GUARD_BYTE);
    std::vector<uint8_t> scratch = std::vector<uint8_t>(512u << 10);
    World()
    {
        // mkdtemp rewrites the X's in place and returns this same array, so it must be writable
        // and the name is copied into dir before the constructor ends.
        char tmpl[] = "/tmp/kvfuzzwmXXXXXX";
        const char *d = mkdtemp(tmpl);
        if (d == nullptr)
            std::abort();
        dir = d;
        lqDisplay.WScreen = screen.data() + GUARD;
        lqDisplay.GraphicsScreenWidth = SCREEN_W;
        lqDisplay.GraphicsScreenHeight = SCREEN_H;
        lqDisplay.GhostTable = ghost.data();
        back_buffer = back.data() + GUARD;
        scratch_malloc_mem = scratch.data();
        scratch_malloc_size = (u32)scratch.size();
        if (setup_purple_scratch() == nullptr)
            __builtin_trap();
        gui_play_sample_fn = nullptr;
        gui_sample_playing_fn = nullptr;
        proj_origin[0] = SCREEN_W / 2 - 1;
        proj_origin[1] = 300;
        num_cities = 0;
        map_hl_city_id = CITY_NONE;
    }
    // Compares the 64 bytes at each end of the three banded buffers, walking inwards from both
    // ends at once.
    bool guards_intact() const
    {
        for (int i = 0; i < GUARD; i++) {
            if (screen[(size_t)i] != GUARD_BYTE || screen[screen.size() - 1 - (size_t)i] != GUARD_BYTE)
                return false;
            if (back[(size_t)i] != GUARD_BYTE || back[back.size() - 1 - (size_t)i] != GUARD_BYTE)
                return false;
            if (area[(size_t)i] != GUARD_BYTE || area[area.size() - 1 - (size_t)i] != GUARD_BYTE)
                return false;
        }
        return true;
    }
};

const char *const file_names[FILES] = {"mapout00.dat", "mapout01.dat", "mapout02.dat", "mapout03.dat",
    "mapout04.dat", "mapout05.dat", "mapinsid.dat"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static World w;
    // The header takes 15 bytes; with fewer, the length reads would overrun and size - at below
    // would wrap.
    if (size < 1 + 2 * FILES)
        return 0;
    size_t at = 1 + 2 * FILES;
    for (int i = 0; i < FILES; i++) {
        const std::string path = w.dir + "/" + file_names[i];
        // Lengths are little-endian: bytes 0x2C 0x01 give 300.
        const u16 len = (u16)(data[1 + 2 * i] | data[2 + 2 * i] << 8);
        // The directory outlives the run, so a file left by an earlier input must go before this
        // one can count as missing.
        unlink(path.c_str());
        if (len == 0xFFFF)
            continue;
        // A length past the input's end is cut to what is left, so at never exceeds size. With 100
        // bytes left, a length of 300 writes 100, and later files that are not marked missing are
        // created empty.
        const size_t n = len < size - at ? len : size - at;
        FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            std::abort();
        if (n > 0 && std::fwrite(data + at, 1, n, f) != n)
            std::abort();
        std::fclose(f);
        at += n;
    }
    // load_mapout moves p; it must end exactly one full area further on, whichever files are
    // missing, short or long.
    u8 *p = w.area.data() + GUARD;
    load_mapout(&p, w.dir.c_str());
    if (p != w.area.data() + GUARD + FE_WORLD_MAP_OUTLINES_SIZE || !w.guards_intact())
        __builtin_trap();

    ScreenBox box;
    init_screen_box(&box, 7, 72, 518, 354, 6);
    box.SpecialDrawFn = show_world_landmap_box;
    if (data[0] & 1)
        box.Flags |= GBxFlg_SkipAnim;
    // Only the value modulo 8 is used: flags 0x06 give 3, and the loop ends after 4 steady frames.
    // The limit of 400 ends a run that never gets steady.
    const int extra = data[0] >> 1;
    int steady_frames = 0;
    for (int f = 0; f < 400 && steady_frames <= extra % 8; f++) {
        LqScreenSetGraphicsWindow(0, 0, SCREEN_W, SCREEN_H);
        lqDisplay.DrawFlags = 0;
        // Each frame starts with an empty draw list; DrawFn fills it and draw_purple_screen draws
        // from it, so the count is checked between the two.
        purple_draw_index = 0;
        text_scratch_reset();
        std::memcpy(lqDisplay.WScreen, back_buffer, SCREEN_W * SCREEN_H);
        box.DrawFn(&box);
        if (purple_draw_index > PURPLE_DRAW_ITEMS_MAX)
            __builtin_trap();
        draw_purple_screen();
        if (!w.guards_intact())
            __builtin_trap();
        if (world_map_stage == WMS_STEADY)
            steady_frames++;
    }
    return 0;
}
