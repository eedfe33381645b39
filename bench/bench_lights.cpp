// Lights in the installed sample city: a turn of 50 light commands with 9
// temporary lights made and removed among the buildings; a whole 640 x 480
// frame with 9 lights' links on the floor and faces against the same frame
// without; a frame's falling rain at intensity 1000. The program starts as
// "-m 0,1" does and runs at the first wait of its main loop.
#include <benchmark/benchmark.h>

#include "bench_in_game.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "enginlght.h"
#include "engine_records.h"
#include "game.h"
#include "lqscreen.h"
#include "lvfiles.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing_process.h"

namespace {

// Three benchmarks drive the engine's own light, drawing and rain routines through shared globals,
// so each one calls set_view first and gives up if it fails. Temporary lights come from
// make_nine_lights, next_quick_light measures the links they take, and unkn_full_update_lights
// clears them away. What a benchmark adds to the city's pools or changes in the rain settings is
// put back at its end, since the next one runs in the same loaded game.
void no_hud(s32 thing) { (void)thing; }

bool set_view(benchmark::State &state)
{
    if (current_map != 1 || lqDisplay.WScreen == nullptr || game_light_commands == nullptr) {
        state.SkipWithError("the sample mission is not loaded");
        return false;
    }
    engn_xc = 62 * 256;
    engn_zc = 72 * 256;
    engn_yc = 0;
    engn_cam_yaw = 300 << 5;
    engn_cam_tilt = -172;
    render_area_a = render_area_b = 32;
    overall_scale = 200;
    ingame.Flags |= GamF_AdvLights;
    in_network_game = 0;
    return true;
}

// Nine lights among the houses south-east of the view's centre.
void make_nine_lights()
{
    // Set back to 1 before each batch, so the count does not carry over from one timed pass to the
    // next.
    next_unkn_full_light = 1;
    // i % 3 steps X through cells 56, 59 and 62, i / 3 steps Z through 68, 71 and 74. For i = 5, X
    // is 62 * 256 + 100 = 15972 and Z is 71 * 256 + 100 = 18276, within s16.
    for (int i = 0; i < 9; i++)
        apply_full_light((s16)((56 + 3 * (i % 3)) * 256 + 100), EighthHeight(300), (s16)((68 + 3 * (i / 3)) * 256 + 100), 3000,
            0);
}

void BM_LightsTurn(benchmark::State &state)
{
    if (!set_view(state))
        return;
    // The lamp and its commands go after the city's own; restoring these two counters at the end
    // drops them.
    const u16 lights0 = next_full_light, cmds0 = next_light_command;
    if ((u32)next_full_light + 1 >= (u32)full_lights_capacity() ||
        (u32)next_light_command + 50 > (u32)mem_game[MemG_LIGHT_COMMANDS].N) {
        state.SkipWithError("no room for the lamp and its commands");
        return;
    }
    const u16 lamp = next_full_light++;
    game_full_lights[lamp] = FullLight{};
    game_full_lights[lamp].Intensity = game_full_lights[lamp].BaseIntensity = 2000;
    game_full_lights[lamp].Command = next_light_command;
    for (int i = 0; i < 50; i++) {
        LightCommand &c = game_light_commands[next_light_command++];
        c = LightCommand{};
        // The kinds alternate by i % 3, giving 17 flickers, 17 ramps and 16 blinks, while odd
        // commands also get the person area.
        c.Kind = (u8)(i % 3 == 0 ? LCmdK_FLICKER : i % 3 == 1 ? LCmdK_RAMP : LCmdK_BLINK);
        c.Flags = (u8)(LCmdF_OnPhase | (i % 2 ? LCmdF_PersonArea : 0));
        c.OnValue = 250, c.OffValue = 20, c.ParamC = 12, c.ParamD = 3;
        c.AreaX0 = 60, c.AreaZ0 = 70, c.AreaX1 = 64, c.AreaZ1 = 74;
        c.Light = (s16)lamp;
    }
    u32 links = 0;
    for (auto _ : state) {
        ASM_unkn_update_lights();
        unkn_full_update_lights();
        // Only the difference is kept, so links already in use are not counted.
        const u16 before = next_quick_light;
        make_nine_lights();
        links = next_quick_light - before;
    }
    // The last pass ends with its nine lights still made.
    unkn_full_update_lights();
    state.counters["temp_links"] = links;
    next_full_light = lights0;
    next_light_command = cmds0;
}
BENCHMARK(BM_LightsTurn)->Unit(benchmark::kMicrosecond);

void BM_CityFrameLamps(benchmark::State &state)
{
    if (!set_view(state))
        return;
    const bool lamps = state.range(0) != 0;
    if (lamps)
        make_nine_lights();
    engine_frame_calls_reset();
    // Must follow the reset, which would otherwise put the default HUD call back.
    engine_frame_calls.DrawHud = no_hud;
    for (auto _ : state) {
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    engine_frame_calls_reset();
    // Read before the update below takes the lights away.
    state.counters["temp_links"] = lamps ? next_quick_light : 0;
    unkn_full_update_lights();
}
BENCHMARK(BM_CityFrameLamps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RainFrame(benchmark::State &state)
{
    if (!set_view(state))
        return;
    const s16 type = gamep_scene_effect_type, intensity = gamep_scene_effect_intensity;
    gamep_scene_effect_type = SEfT_RAIN;
    gamep_scene_effect_intensity = 1000;
    for (auto _ : state) {
        render_anim_turn += 256;
        // Runs from the farthest bucket down to 0 inclusive; depth has to be signed for the loop
        // to end.
        for (s32 depth = BUCKET_DEPTH_MAX; depth >= 0; depth--)
            scene_post_effect_for_bucket((u16)depth);
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    gamep_scene_effect_type = type;
    gamep_scene_effect_intensity = intensity;
}
BENCHMARK(BM_RainFrame)->Unit(benchmark::kMicrosecond);

[[noreturn]] void run_benchmarks(s64)
{
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_lights", {"-W", "-q", "-m", "0,1"}, run_benchmarks);
}
