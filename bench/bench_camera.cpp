// The muzzle offsets of 2,000 person animations, worked out at engine set-up:
// every animation's first frame has a chain of 12 elements (a person with
// its versions), of which two are muzzle elements.
#include <benchmark/benchmark.h>

#include <vector>

#include "hud_camera.h"
#include "renderer.h"

namespace {

// Builds synthetic animation tables in memory and times calc_bul_offsets over them. The tables
// refer to one another by number: a start names a frame, a frame names its first element, and each
// element names a sprite and the next element. build_tables fills them and publishes their begin
// and end pointers before the timed loop starts.
constexpr int ANIMS = 2002; // entries 1..1999 are animations with offsets
constexpr int CHAIN = 12;

std::vector<u8> starts(2 * ANIMS), frames(8 * (ANIMS + 1)), elements(10 * (ANIMS * CHAIN + 1)), sprites(6 * 65);

void put16(std::vector<u8> &v, size_t at, u16 value)
{
    v[at] = (u8)value;
    v[at + 1] = (u8)(value >> 8);
}

void build_tables()
{
    for (int s = 1; s < 65; s++) {
        sprites[6 * s + 4] = (u8)(8 + s % 24);
        sprites[6 * s + 5] = (u8)(20 + s % 40);
    }
    // Element numbers run on across animations, 1 to 12 for the first and 13 to 24 for the second;
    // the last is 24024, which still fits 16 bits.
    u16 el = 1;
    for (int a = 0; a < ANIMS; a++) {
        put16(starts, 2 * (size_t)a, (u16)(a + 1));
        put16(frames, 8 * (size_t)(a + 1), el);
        for (int k = 0; k < CHAIN; k++, el++) {
            const size_t at = 10 * (size_t)el;
            // The sprite is stored as a byte offset of 6 per record, from 6 for sprite 1 to 384
            // for sprite 64.
            put16(elements, at, (u16)(6 * (1 + (a + k) % 64)));
            put16(elements, at + 2, (u16)(s16)(k * 3 - 20));
            put16(elements, at + 4, (u16)(s16)(-60 + k));
            put16(elements, at + 6, (k == 4 || k == 9) ? 0x0440 : (u16)(0x0010 * (k % 5)));
            // A next number of 0 ends the chain.
            put16(elements, at + 8, (k + 1 < CHAIN) ? (u16)(el + 1) : 0);
        }
    }
    nstart_ani = starts.data();
    nstart_ani_end = starts.data() + starts.size();
    frame = frames.data();
    frame_end = frames.data() + frames.size();
    melement_ani = elements.data();
    mele_ani_end = elements.data() + elements.size();
    m_sprites = sprites.data();
    m_sprites_end = sprites.data() + sprites.size();
}

void BM_calc_bul_offsets(benchmark::State &state)
{
    build_tables();
    for (auto _ : state) {
        calc_bul_offsets();
        benchmark::DoNotOptimize(bul_starts);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (BUL_STARTS_COUNT - 1));
}
BENCHMARK(BM_calc_bul_offsets)->Unit(benchmark::kMicrosecond);

} // namespace
