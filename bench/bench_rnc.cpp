// RNC method 1 unpacking speed: a 1 MiB mix of text and binary records,
// packed once by the tests' packer; reported as bytes of unpacked output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lqmemory.h"
#include "lqrnc.h"
#include "rnc_pack.h"

namespace {

std::vector<uint8_t> mixed_mib(void)
{
    static const char *words[] = {"agent ", "mission ", "weapon ", "city ", "persuade ", "\n", "= ", "42 "};
    std::vector<uint8_t> out;
    uint32_t s = 12345;
    auto rnd = [&]() { return (s = s * 1103515245u + 12345u) >> 8; };
    while (out.size() < (1u << 20)) {
        if (rnd() % 3 == 0) {
            uint32_t len = 8 + rnd() % 64;
            for (uint32_t i = 0; i < len; i++)
                out.push_back((uint8_t)((i % 4 == 0) ? rnd() : (i & 0x0F)));
        } else {
            for (int w = 0; w < 12; w++) {
                const char *word = words[rnd() % 8];
                out.insert(out.end(), word, word + strlen(word));
            }
        }
    }
    out.resize(1u << 20);
    return out;
}

const std::vector<uint8_t> &source(void)
{
    static const std::vector<uint8_t> data = mixed_mib();
    return data;
}

const std::vector<uint8_t> &packed(void)
{
    static const std::vector<uint8_t> p = rnc_test::rnc_pack(source());
    return p;
}

// The unpacker alone, from a packed buffer into a separate output.
void BM_RncUnpack(benchmark::State &state)
{
    const auto &in = packed();
    std::vector<uint8_t> out(source().size());
    for (auto _ : state) {
        s32 r = rnc_unpack(in.data(), (u32)in.size(), out.data(), (u32)out.size(), 0);
        if (r != (s32)out.size())
            state.SkipWithError("unpack failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
    state.counters["packed_ratio"] = (double)in.size() / (double)out.size();
}
BENCHMARK(BM_RncUnpack)->Unit(benchmark::kMillisecond);

// In place as the loader does it: working copy from the arenas, unpack, free.
void BM_UnpackM1InPlace(benchmark::State &state)
{
    const auto &in = packed();
    std::vector<uint8_t> buf(source().size());
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(buf.data(), in.data(), in.size());
        state.ResumeTiming();
        s32 r = UnpackM1(buf.data(), (u32)buf.size(), (u32)in.size());
        if (r != (s32)buf.size())
            state.SkipWithError("unpack failed");
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)buf.size());
}
BENCHMARK(BM_UnpackM1InPlace)->Unit(benchmark::kMillisecond);

} // namespace
