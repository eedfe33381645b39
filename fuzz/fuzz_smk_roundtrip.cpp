// libFuzzer target for the Smacker writer and decoder together: the input
// chooses a movie (at most 64 x 64, up to 8 frames, palettes, the colour of
// every block and up to two sound tracks of any format), the writer encodes
// it and the decoder must give back exactly its pictures, palettes and sound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fx_smk.h"
#include "smack.h"

namespace {

const char *const FUZZ_FILE = "fuzz_smk_roundtrip.smk";
std::vector<u8> arena(4 << 20);
size_t arena_used;
FILE *file;
s32 clock_ms;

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
s32 snd_open(u32, SmackSndTrack *) { return 1; }

// The input read a byte at a time; zeros once it runs out.
struct Input {
    const u8 *data;
    size_t size;
    size_t at = 0;
    u8 next() { return at < size ? data[at++] : 0; }
};

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_smk_roundtrip: %s differs\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size};
    FxSmkMovie m;
    m.width = 4 * (1 + in.next() % 16);
    m.height = 4 * (1 + in.next() % 16);
    const u32 frames = 1 + in.next() % 8;
    m.frame_ms = 1 + in.next() % 100;
    const u32 track_count = in.next() % 3;
    for (u32 t = 0; t < track_count; t++) {
        FxSmkTrack track;
        const u8 format = in.next();
        track.bits16 = format & 1;
        track.stereo = (format & 2) != 0;
        track.rate = 4000 + (u32)in.next() * 200;
        m.tracks.push_back(track);
    }
    // The colours come from a small set so that the block tree takes depths
    // from one to eight.
    const u32 colour_mask = (1u << (in.next() % 9)) - 1;
    for (u32 f = 0; f < frames; f++) {
        FxBytes palette;
        const u8 pal = in.next();
        if (f == 0 || (pal & 1)) {
            palette.resize(768);
            for (u32 i = 0; i < 768; i++)
                palette[i] = (u8)((pal + i * (1 + (pal >> 1))) & 63);
        }
        m.palettes.push_back(palette);
        FxBytes pixels((size_t)m.width * m.height);
        for (u32 by = 0; by < m.height; by += 4)
            for (u32 bx = 0; bx < m.width; bx += 4) {
                const u8 colour = (u8)(in.next() & colour_mask);
                for (u32 y = 0; y < 4; y++)
                    std::memset(&pixels[(size_t)(by + y) * m.width + bx], colour, 4);
            }
        m.pixels.push_back(pixels);
        for (FxSmkTrack &track : m.tracks) {
            // A chunk of whole samples, none or more than 4 bytes.
            const u32 sample = (track.bits16 ? 2u : 1u) * (track.stereo ? 2u : 1u);
            u32 n = in.next() % 64;
            FxBytes chunk;
            if (n) {
                chunk.resize((size_t)(n + 4 / sample + 1) * sample);
                for (u8 &b : chunk)
                    b = in.next();
            }
            track.chunks.push_back(chunk);
        }
    }
    const FxBytes bytes = fx_smk_encode(m);
    check(!bytes.empty(), "the writer's result");
    FILE *f = std::fopen(FUZZ_FILE, "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    arena_used = 0;
    smack_malloc = f_malloc;
    smack_free = f_free;
    smack_file_hooks = {f_open, f_read, f_seek_cur, f_seek_begin, f_close};
    SmackTimerSetupAddr = nullptr;
    SmackTimerReadAddr = f_timer;
    LowSoundOpenAddr = snd_open;
    LowSoundCloseAddr = nullptr;
    LowSoundCheckAddr = nullptr;
    SmackMovie *movie = SMACKOPEN(-1, SMACK_ALL_TRACKS, FUZZ_FILE);
    check(movie != nullptr, "the opening");
    check(movie->Width == m.width && movie->Height == m.height && movie->Frames == frames, "the size");
    std::vector<u8> screen((size_t)m.width * m.height);
    SMACKTOBUFFER(movie, 0, 0, m.width, m.height, screen.data(), 0);
    FxBytes palette;
    for (u32 fr = 0; fr < frames; fr++) {
        check(SMACKDOFRAME(movie) == 0, "a frame's decoding");
        check(screen == m.pixels[fr], "a frame's picture");
        if (!m.palettes[fr].empty())
            palette = m.palettes[fr];
        check(std::memcmp(movie->Palette, palette.data(), 768) == 0, "a frame's palette");
        SMACKNEXTFRAME(movie);
    }
    // Each frame's sound is in once the frame is drawn.
    for (u32 t = 0; t < track_count; t++) {
        FxBytes pcm;
        for (const FxBytes &c : m.tracks[t].chunks)
            pcm.insert(pcm.end(), c.begin(), c.end());
        SmackSndTrack *track = movie->Tracks[t];
        if (pcm.empty())
            continue;
        check(track != nullptr, "a track's opening");
        check(track->pending == pcm.size(), "a track's length");
        FxBytes got(pcm.size());
        SMACKWRAPCOPY((u32)got.size(), track->ring_end, track->ring_start, track->ring_read, got.data());
        check(got == pcm, "a track's sound");
    }
    SMACKCLOSE(movie);
    return 0;
}
