// The scanner in the installed sample mission: building the map bitmap of
// the sample city (once per level), and one frame of the HUD's scanner panel
// at 640 x 480 (the translucent map at zoom 128 and 556, 300 people, 16
// blips with their rings, 4 arcs, the arrow and the frame). The program
// starts as "-m 0,1" does in a generated installation and the benchmarks
// run at the first wait of its main loop.
#include <benchmark/benchmark.h>

#include "bench_in_game.h"
#include "game.h"
#include "hud.h"
#include "lqscreen.h"
#include "lvfiles.h"
#include "scanner.h"
#include "thing.h"
#include "scandraw.h"

namespace {

bool in_mission(benchmark::State &state)
{
    if (current_map != 1 || lqDisplay.WScreen == nullptr) {
        state.SkipWithError("the sample mission is not loaded");
        return false;
    }
    return true;
}

void BM_ScannerFillIn(benchmark::State &state)
{
    if (!in_mission(state))
        return;
    for (auto _ : state) {
        SCANNER_fill_in();
        benchmark::DoNotOptimize(SCANNER_data);
    }
}
BENCHMARK(BM_ScannerFillIn)->Unit(benchmark::kMicrosecond);

// People enough for 300 on the scanner, round the centre.
void add_people(s32 cx, s32 cz)
{
    s32 people = 0;
    for_each_used_thing([&](s16 i) {
        people += things[i].Type == TT_PERSON;
        return true;
    });
    for (s32 k = 0; people < 300; k++, people++) {
        const s16 i = get_new_thing();
        if (i == 0)
            return;
        Thing &t = things[i];
        t.Type = TT_PERSON;
        t.SubType = (u8)(1 + k % 14);
        t.X = (cx + (k % 20 - 10) * 300) << 8;
        t.Z = (cz + (k / 20 - 7) * 300) << 8;
        t.SelfIndex = i;
    }
}

void BM_ScannerPanelFrame(benchmark::State &state)
{
    if (!in_mission(state))
        return;
    lqDisplay.GraphicsScreenWidth = 640;
    lqDisplay.GraphicsScreenHeight = 480;
    // The sample layout's scanner at 640 x 480: its box from its panel.
    SCANNER_set_screen_box(8, 300, 192, 128, SCANNER_CUT);
    const s32 cx = 64 * 256, cz = 66 * 256;
    SCANNER_set_center_point(cx, cz, 300);
    SCANNER_set_zoom((s32)state.range(0));
    add_people(cx, cz);
    for (s32 b = 0; b < SCANNER_BLIPS_COUNT; b++) {
        SCANNER_init_blippoint(b, (cx + (b % 4 - 2) * 1500) << 8, (cz + (b / 4 - 2) * 1500) << 8, 200);
        ingame.Scanner.BigBlip[b].Counter = (u8)(2 * b);
    }
    for (s32 a = 0; a < SCANNER_ARCS_COUNT; a++)
        ingame.Scanner.Arc[a] = ScannerArc{};
    for (s32 a = 0; a < SCANNER_ARCS_COUNT; a++)
        SCANNER_init_arcpoint(cz << 8, cx << 8, (cz + 4000 * a) << 8, (cx + 6000) << 8);
    for (auto _ : state) {
        SCANNER_keep_arcs = 1;
        SCANNER_process_turn();
        SCANNER_draw_new_transparent();
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
}
BENCHMARK(BM_ScannerPanelFrame)->Arg(128)->Arg(556)->Unit(benchmark::kMicrosecond);

[[noreturn]] void run_benchmarks(s64)
{
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_scanner", {"-W", "-q", "-m", "0,1"}, run_benchmarks);
}
