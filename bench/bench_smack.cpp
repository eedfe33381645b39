// Movie frames: a 320 x 200 Smacker frame decoded (FFmpeg behind the
// adapter) into an off-screen surface and blitted doubled onto a 640 x 480
// screen, as the buffered path of the player does; and the decoding alone.
// The movie is the writer's: blocks of 256 colours changing every frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fx_smk.h"
#include "lqbase.h"
#include "lqscreen.h"
#include "smack.h"

namespace {

constexpr u32 W = 320, H = 200, FRAMES = 32;
const char *const MOVIE = "bench_smack.smk";

std::vector<u8> arena(8 << 20);
size_t arena_used;
FILE *file;
// Hands out blocks from the arena in order, each starting at a multiple of 16 from its beginning:
// with 20 bytes used, the next block starts at 32. A request that would reach the end of the arena
// gets null and leaves arena_used as it was.
void *b_malloc(u32 size)
{
    size_t start = (arena_used + 15) & ~(size_t)15;
    if ((u64)start + size >= arena.size())
        return nullptr;
    arena_used = start + size;
    return arena.data() + start;
}
// Single blocks are not given back; open_movie empties the whole arena instead.
void b_free(void *) {}
// Just one movie file is open at a time. The handle 1 only signals success, and the other hooks
// ignore it and use `file`.
s32 b_open(const char *name, s32)
{
    file = std::fopen(name, "rb");
    return file ? 1 : -1;
}
u32 b_read(s32, void *buf, u32 size) { return (u32)std::fread(buf, 1, size, file); }
s32 b_seek_begin(s32, s32 off) { return std::fseek(file, off, SEEK_SET) == 0 ? off : 0; }
s32 b_seek_cur(s32, s32 off) { return std::fseek(file, off, SEEK_CUR) == 0 ? (s32)std::ftell(file) : 0; }
void b_close(s32)
{
    std::fclose(file);
    file = nullptr;
}

bool write_movie()
{
    FxSmkMovie m = fx_smk_bars(W, H, FRAMES, 40, 22050, 0);
    for (u32 f = 0; f < FRAMES; f++)
        for (u32 y = 0; y < H; y++)
            for (u32 x = 0; x < W; x++)
                m.pixels[f][y * W + x] = (u8)((y / 4) * 7 + (x / 4) * 3 + f * 5);
    // Each 4 x 4 block has one colour, and adding 5 per frame changes them all: pixel (8, 4) of
    // frame 2 is 7 + 6 + 10 = 23. The cast wraps sums above 255.
    const FxBytes bytes = fx_smk_encode(m);
    FILE *f = std::fopen(MOVIE, "wb");
    if (!f || bytes.empty())
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write, and
    // an error in flushing it also counts as failure.
    return std::fclose(f) == 0 && ok;
}

// Resetting arena_used lets the new movie overwrite the blocks of the previous one, so that one
// must be closed before this call.
SmackMovie *open_movie()
{
    arena_used = 0;
    return SMACKOPEN(-1, 0, MOVIE);
}

bool start(benchmark::State &state)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!lqLibInitialised)
        LqBaseInitialise();
    smack_malloc = b_malloc;
    smack_free = b_free;
    // The relative seek stands before the absolute one. Both have the same signature, so the
    // compiler would not notice them swapped.
    smack_file_hooks = {b_open, b_read, b_seek_cur, b_seek_begin, b_close};
    if (!write_movie()) {
        state.SkipWithError("movie not written");
        return false;
    }
    return true;
}

// Decodes the next frame into `buffer`, opening the movie again (outside
// the timing) after its last frame.
void next_frame(benchmark::State &state, SmackMovie *&movie, u8 *buffer, u32 pitch)
{
    // The movie is passed by reference because reopening replaces it, and the caller must go on
    // with the new pointer and close that one.
    if (movie->FrameNum >= movie->Frames) {
        state.PauseTiming();
        SMACKCLOSE(movie);
        movie = open_movie();
        state.ResumeTiming();
    }
    // The target is set again for every frame, since a reopened movie does not know it and the
    // caller may pass another address after locking its surface.
    SMACKTOBUFFER(movie, 0, 0, pitch, H, buffer, 0);
    if (SMACKDOFRAME(movie) != 0)
        state.SkipWithError("frame not decoded");
    SMACKNEXTFRAME(movie);
}

void BM_SmackFrameDecode(benchmark::State &state)
{
    if (!start(state))
        return;
    std::vector<u8> frame(W * H);
    SmackMovie *movie = open_movie();
    if (!movie) {
        state.SkipWithError("movie not opened");
        return;
    }
    for (auto _ : state) {
        next_frame(state, movie, frame.data(), W);
        benchmark::ClobberMemory();
    }
    SMACKCLOSE(movie);
}
BENCHMARK(BM_SmackFrameDecode)->Unit(benchmark::kMicrosecond);

void BM_SmackFrameDoubledTo640x480(benchmark::State &state)
{
    if (!start(state))
        return;
    // Static because lqDisplay.WScreen still points here after the function returns.
    static std::vector<u8> wscreen(640 * 480);
    lqDisplay.WScreen = wscreen.data();
    std::vector<u8> pal(768);
    for (int i = 0; i < 768; i++)
        pal[i] = (u8)(i % 64);
    if (LqScreenSetup(LqRegisterVideoModeString("640 x 480 w 8"), 640, 480, pal.data()) != 1) {
        state.SkipWithError("screen set-up failed");
        return;
    }
    TqScreenSurface surface;
    LqScreenSurfaceInit(&surface);
    SmackMovie *movie = open_movie();
    if (!movie || LqScreenSurfaceCreate(&surface, W, H) != 1) {
        state.SkipWithError("movie or surface not made");
        return;
    }
    const s32 source[4] = {0, 0, (s32)W, (s32)H};
    // Twice 320 x 200 is 640 x 400, so the lowest 80 rows of the screen are not drawn.
    const s32 destination[4] = {0, 0, 2 * (s32)W, 2 * (s32)H};
    for (auto _ : state) {
        u8 *pixels = (u8 *)LqScreenSurfaceLock(&surface);
        // Uses the surface's own pitch, as its rows may be longer than W bytes.
        next_frame(state, movie, pixels, (u32)surface.pitch);
        LqScreenSurfaceUnlock(&surface);
        // SDL surfaces must not be locked while they are blitted, so the off-screen surface and
        // the screen are both unlocked first. The screen is locked again afterwards, ready for the
        // next round.
        LqScreenUnlock();
        LqScreenSurfaceBlitScaled(&surface, destination, source, LQ_SBF_TO_SCREEN);
        LqScreenLock();
        benchmark::ClobberMemory();
    }
    SMACKCLOSE(movie);
    LqScreenSurfaceRelease(&surface);
    LqScreenReset();
}
BENCHMARK(BM_SmackFrameDoubledTo640x480)->Unit(benchmark::kMicrosecond);

} // namespace
