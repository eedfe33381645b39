// One frame of the billboard's bat-and-ball game with full pools: 32 balls
// in play and 16 bonuses falling, drawn into a texture page.
#include <benchmark/benchmark.h>

#include <vector>

#include "bat.h"
#include "engintxtr.h"
#include "lqscreen.h"

namespace {

TqBool zone_open() { return true; }

void BM_BatPlayFullPools(benchmark::State &state)
{
    std::vector<u8> page(TEXTURE_PAGE_SIZE);
    u8 *const kept = vec_tmap[4];
    vec_tmap[4] = page.data();
    bat_zone_test_fn = zone_open;
    bat_play_sample_fn = nullptr;
    lqDisplay.GraphicsScreenWidth = 640;
    lqDisplay.MouseX = 320;
    BAT_unknsub_20(0, 0, 0, 0, nullptr);
    BAT_start_new_game();
    BAT_bricks_load(3);
    BAT_state = BAT_PLAYING;
    auto fill = [] {
        // Balls high in the area moving fast, so that they meet bricks and
        // walls; bonuses spread over the width.
        while (BAT_balls_count() < BAT_BALLS_MAX) {
            BatBall *b = new_ball();
            const s32 n = BAT_balls_count();
            b->X = (2 + 3 * n) * 256;
            b->Y = (20 + n % 20) * 256;
            b->VX = (n & 1) ? 90000 : -90000;
            b->VY = -60000;
        }
        for (s32 k = BAT_bonuses_count(); k < BAT_BONUSES_MAX; k++)
            BAT_bonus_add(k % BAT_BONUS_KINDS, (4 + 6 * k) * 256, 10 * 256, 60);
        BAT_num_lives = 2;
        BAT_state = BAT_PLAYING;
        BAT_bricks_load(3);
    };
    s64 balls = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        BAT_play();
        balls += BAT_balls_count();
        frames++;
    }
    state.counters["balls_after"] = frames ? (double)balls / (double)frames : 0.0;
    vec_tmap[4] = kept;
}
BENCHMARK(BM_BatPlayFullPools)->Unit(benchmark::kMicrosecond);

} // namespace
