// The per-turn input inside the game on the sample mission (its layout, the
// four agents, the HUD): `load_packet` of a turn with a left click on the
// ground while the right button is held; and the orbital station's blast
// over a map whose pools are filled, refilled between the runs.
#include <benchmark/benchmark.h>

#include "bench_in_game.h"
#include "control.h"
#include "game.h"
#include "lqscreen.h"
#include "map.h"
#include "packet_input.h"
#include "thing.h"
#include "user_input.h"

namespace {

void BM_LoadPacketClickWithRightHeld(benchmark::State &state)
{
    Packet *p_pckt = &packets[local_player_no];
    u32 orders = 0;

    for (auto _ : state) {
        lqDisplay.MouseX = lqDisplay.GraphicsScreenWidth / 2 + 60;
        lqDisplay.MouseY = lqDisplay.GraphicsScreenHeight / 2 + 40;
        lqDisplay.LeftPressed = lqDisplay.LeftHeld = 1;
        lqDisplay.RightHeld = 1;
        players[local_player_no].UserInputs[mouser].Turn = 0;  // never a double click
        p_pckt->Actions[0].Code = 0;
        load_packet();
        orders += (p_pckt->Actions[0].Code == PAct_AGENT_GOTO_GND_PT_ABS) ? 1 : 0;
        benchmark::DoNotOptimize(p_pckt);
    }
    lqDisplay.LeftPressed = lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
    state.counters["goto_orders"] = orders;
    state.counters["agents"] = playable_agents;
    state.counters["still_in_mission"] = (ingame.DisplayMode == DpM_ENGINEPLY && ingame.CurrentMissionState == 0);

}
// A fixed count: every call tests the mission's objectives, and the sample
// mission's objectives are met after some 56 tests; all turns must be in the
// mission.
BENCHMARK(BM_LoadPacketClickWithRightHeld)->Unit(benchmark::kMicrosecond)->Iterations(40);

// Every free slot of both pools taken and spread over the map's cells.
void fill_pools()
{
    u32 k = 0;
    for (s16 i = get_new_thing(); i != 0; i = get_new_thing(), k++) {
        Thing *p = &things[i];
        p->Type = TT_VEHICLE;
        p->X = (s32)((k * 37) % MAP_TILE_WIDTH) << 16 | 0x8000;
        p->Z = (s32)((k * 91) % MAP_TILE_HEIGHT) << 16 | 0x8000;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_thing(i);
    }
    for (s16 i = get_new_sthing(); i != 0; i = get_new_sthing(), k++) {
        SimpleThing *p = &sthings[i];
        p->Type = 3;
        p->X = (s32)((k * 53) % MAP_TILE_WIDTH) << 16 | 0x8000;
        p->Z = (s32)((k * 17) % MAP_TILE_HEIGHT) << 16 | 0x8000;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_sthing(i);
    }
}

void BM_StationBlastFullMap(benchmark::State &state)
{
    u32 removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_pools();
        const u32 before = things_used + sthings_used;
        state.ResumeTiming();
        mapwho_unkn01(64, 64);
        state.PauseTiming();
        removed = before - (things_used + sthings_used);
        state.ResumeTiming();
    }
    state.counters["things_removed"] = removed;
}
BENCHMARK(BM_StationBlastFullMap)->Unit(benchmark::kMicrosecond)->Iterations(20);

// Once the camera has left the guard of the level's script the user's
// orders are taken: the benchmarks run then.
void run_benchmarks(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY || ingame.TrackThing != 0 || gameturn < 20)
        return;
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_ingame_input", {"-W", "-q", "-m", "0,1"}, run_benchmarks);
}
