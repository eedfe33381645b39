// libFuzzer target for the Smacker decoder: the input is written as a .smk,
// opened with all sound tracks into a fake sound driver that drains each
// track's ring, and decoded frame by frame, waits on a fake clock, into a
// 640 x 480 screen with guard bands above and below it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "smack.h"

namespace {

const char *const FUZZ_FILE = "fuzz_smacker.smk";
constexpr u32 GUARD = 4096;
constexpr u32 FRAMES_MAX = 64;
std::vector<u8> arena(4 << 20);
size_t arena_used;
FILE *file;
s32 clock_ms;
SmackSndTrack *tracks[SMACK_TRACKS];
std::vector<u8> drained(1 << 16);

void *f_malloc(u32 size)
{
    size_t start = (arena_used + 15) & ~(size_t)15;
    if ((u64)start + size >= arena.size())
        return nullptr;
    arena_used = start + size;
    return arena.data() + start;
}
void f_free(void *) {}
s32 f_open(const char *name, s32)
{
    if (file)
        return -1;
    file = std::fopen(name, "rb");
    return file ? 1 : -1;
}
u32 f_read(s32, void *buf, u32 size) { return (u32)std::fread(buf, 1, size, file); }
s32 f_seek_begin(s32, s32 off) { return std::fseek(file, off, SEEK_SET) == 0 ? off : 0; }
s32 f_seek_cur(s32, s32 off) { return std::fseek(file, off, SEEK_CUR) == 0 ? (s32)std::ftell(file) : 0; }
void f_close(s32)
{
    std::fclose(file);
    file = nullptr;
}
s32 f_timer() { return clock_ms += 7; }
s32 snd_open(u32, SmackSndTrack *track)
{
    tracks[track->track_no] = track;
    return 1;
}
void snd_close(SmackSndTrack *track) { tracks[track->track_no] = nullptr; }
// Takes what each ring holds, wrapping as the sound hooks do.
void snd_check()
{
    for (SmackSndTrack *t : tracks) {
        if (!t || t->pending == 0)
            continue;
        u32 n = t->pending < drained.size() ? t->pending : (u32)drained.size();
        t->ring_read = SMACKWRAPCOPY(n, t->ring_end, t->ring_start, t->ring_read, drained.data());
        t->pending -= n;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(FUZZ_FILE, "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    arena_used = 0;
    smack_malloc = f_malloc;
    smack_free = f_free;
    smack_file_hooks = {f_open, f_read, f_seek_cur, f_seek_begin, f_close};
    SmackTimerSetupAddr = nullptr;
    SmackTimerReadAddr = f_timer;
    LowSoundOpenAddr = snd_open;
    LowSoundCloseAddr = snd_close;
    LowSoundCheckAddr = snd_check;

    std::vector<u8> screen(GUARD + 640 * 480 + GUARD, 0xA5);
    SmackMovie *movie = SMACKOPEN(-1, SMACK_ALL_TRACKS, FUZZ_FILE);
    if (!movie)
        return 0;
    SMACKTOBUFFER(movie, (640 - (s32)movie->Width) / 2, (480 - (s32)movie->Height) / 2, 640, 480,
                  screen.data() + GUARD, 0);
    for (u32 frame = 0; frame < movie->Frames && frame < FRAMES_MAX; frame++) {
        SMACKDOFRAME(movie);
        SMACKNEXTFRAME(movie);
        for (int w = 0; w < 1000 && SMACKWAIT(movie); w++) {
        }
    }
    SMACKCLOSE(movie);
    for (u32 i = 0; i < GUARD; i++)
        if (screen[i] != 0xA5 || screen[GUARD + 640 * 480 + i] != 0xA5)
            std::abort();
    return 0;
}
