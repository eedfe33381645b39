// FLIC decoding speed: one 256 x 256 frame of each picture kind, coded by the
// fixtures' writer from the moving test picture (the deltas against the
// picture four frames earlier, so that most lines change).
#include <benchmark/benchmark.h>

#include <vector>

#include "fx_flic.h"
#include "lqflic.h"

namespace {

// Times the four FLIC picture decoders on equal terms. `body_of` codes one picture of the chosen
// kind, and `run_decoder` decodes that same body over and over into one buffer through the
// function pointer it is given. Coding happens before the loop, so only decoding is measured.
constexpr int SIDE = 256;

FxBytes body_of(FxFlicKind kind)
{
    FxPicture prev = fx_flic_test_picture(SIDE, SIDE, 0, 1);
    FxPicture cur = fx_flic_test_picture(SIDE, SIDE, 4, 1);
    // Only the LC and SS2 kinds are coded against the earlier picture; the other two need the
    // current one alone.
    switch (kind) {
    case FX_FLIC_KIND_LC:
        return fx_flic_lc_body(prev, cur);
    case FX_FLIC_KIND_SS2:
        return fx_flic_ss2_body(prev, cur);
    case FX_FLIC_KIND_COPY:
        return fx_flic_copy_body(cur);
    case FX_FLIC_KIND_BRUN:
    default:
        return fx_flic_brun_body(cur);
    }
}

void run_decoder(benchmark::State &state, FxFlicKind kind, void (*decode)(TqAnimation *))
{
    FxBytes body = body_of(kind);
    std::vector<u8> out(SIDE * SIDE);
    TqAnimation anim{};
    anim.Header.Width = SIDE;
    anim.Header.Height = SIDE;
    anim.OutBuf = out.data();
    for (auto _ : state) {
        // Cursor and end are set anew for each run, so that decoding starts at the first coded
        // byte again.
        anim.ChunkCursor = body.data();
        anim.ChunkEnd = body.data() + body.size();
        decode(&anim);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Speed is counted in decoded pixels, 65536 a run, and not in coded bytes, so the kinds can be
    // compared.
    state.SetBytesProcessed((int64_t)state.iterations() * SIDE * SIDE);
    state.counters["coded_bytes"] = (double)body.size();
}

void BM_FlicBrun(benchmark::State &state) { run_decoder(state, FX_FLIC_KIND_BRUN, anim_show_FLI_BRUN); }
void BM_FlicLc(benchmark::State &state) { run_decoder(state, FX_FLIC_KIND_LC, anim_show_FLI_LC); }
void BM_FlicSs2(benchmark::State &state) { run_decoder(state, FX_FLIC_KIND_SS2, anim_show_FLI_SS2); }
void BM_FlicCopy(benchmark::State &state) { run_decoder(state, FX_FLIC_KIND_COPY, anim_show_FLI_COPY); }
BENCHMARK(BM_FlicBrun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlicLc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlicSs2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlicCopy)->Unit(benchmark::kMicrosecond);

} // namespace
