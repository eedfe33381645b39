// Effects in the mission view of the installed sample city at 640 x 480, from
// above the agents' start: 20 bangs (each with four fragments, four puffs and
// lightning), 10 thick beams, 200 flames and 500 flying debris faces. The
// enlisting of the effects alone, the whole enlisting frame with and without
// them on the map, and a colour-wave text of 200 characters in the small
// font. The program starts as "-m 0,1" does in a generated installation and
// the benchmarks run at the first wait of its main loop.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_in_game.h"
#include "enginapp.h"
#include "enginbckt.h"
#include "enginbeam.h"
#include "engincam.h"
#include "engindrw.h"
#include "enginexpl.h"
#include "enginlist.h"
#include "game.h"
#include "game_sprts.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "tngobjdrw.h"

namespace {

constexpr int BANGS = 20, BEAMS = 10, FLAMES = 200, DEBRIS = 500;

std::vector<s16> bangs, beams;
s16 fire;

void no_screen() {}
void no_hud(s32 thing) { (void)thing; }
void enlist_debris()
{
    for (u16 f = 1; f < EX_FACES_COUNT; f++)
        if (ex_faces[f].Timer != 0 && (u32)next_screen_point + 4 <= screen_points_limit)
            enlist_draw_explode_type5(f, 3);
}
void no_debris() {}

bool set_view(benchmark::State &state)
{
    if (current_map != 1 || current_level != 1 || lqDisplay.WScreen == nullptr) {
        state.SkipWithError("the sample mission is not loaded");
        return false;
    }
    engn_xc = 62 * 256;
    engn_zc = 72 * 256;
    engn_yc = 0;
    engn_cam_yaw = 300 << 5;
    engn_cam_tilt = -172;
    render_area_a = render_area_b = 32;
    overall_scale = 240;
    return true;
}

// The effect records around the view's centre, as the effect code lays
// them out, linked into the map.
void place_effects()
{
    const s32 cx = 62 * 256, cz = 72 * 256 + 900;
    shrapnel_init();
    phwoar_init();
    FIRE_init();
    init_explode_faces();
    for (int b = 0; b < BANGS; b++) {
        const s16 i = get_new_sthing();
        if (i >= 0)
            return;
        SimpleThing &s = sthings[i];
        s.Type = TT_BANG, s.SelfIndex = i, s.State = (s16)(60 + 10 * b);
        s.X = (cx - 600 + 60 * b) << 8, set_thing_fine_y(&s, FineHeight(0)), s.Z = (cz + 30 * (b % 5)) << 8;
        u16 shr = 0, puff = 0;
        for (int k = 0; k < 4; k++) {
            const u16 r = shrapnel_free;
            shrapnel_free = shrapnel[r].Next;
            shrapnel[r].Type = (u8)(k == 3 ? SHRAPNEL_FIRE_TRAIL : SHRAPNEL_PLAIN);
            shrapnel[r].X = s.X + (k << 12), shrapnel[r].Y = (30 + 10 * k) << 5, shrapnel[r].Z = s.Z;
            shrapnel[r].Pitch = (u8)(50 * k), shrapnel[r].Yaw = (u8)(30 * k);
            shrapnel[r].Next = shr;
            shr = r;
            const u16 p = phwoar_free;
            phwoar_free = phwoar[p].Next;
            phwoar[p].X = s.X + (k << 13), phwoar[p].Y = (40 + 15 * k) << 5, phwoar[p].Z = s.Z;
            phwoar[p].Frame = nstart_ani_entry(924);
            phwoar[p].Next = puff;
            puff = p;
        }
        s.U.UEffect.ShrapnelHead = (s16)shr;
        s.U.UEffect.PhwoarHead = (s16)puff;
        add_node_sthing(i);
        bangs.push_back(i);
    }
    fire = get_new_sthing();
    SimpleThing &f = sthings[fire];
    f.Type = TT_FIRE, f.SelfIndex = fire, f.X = cx << 8, f.Z = (cz - 300) << 8;
    u16 chain = 0;
    for (int k = 0; k < FLAMES; k++) {
        const u16 fl = FIRE_spawn_flame((s16)(cx + 4 * (k % 50) - 100), EighthHeight((s16)(8 * (k / 50))), (s16)(cz - 300), 63, 0,
            (u8)(k % 2 ? 5 : 4), 10);
        if (fl == 0)
            break;
        FIRE_flame[fl].Next = chain;
        chain = fl;
    }
    f.U.UEffect.FlameHead = (s16)chain;
    add_node_sthing(fire);
    for (int b = 0; b < BEAMS; b++) {
        const s16 owner = get_new_thing(), beam = get_new_thing();
        if (owner <= 0 || beam <= 0)
            return;
        Thing &o = things[owner];
        o.Type = TT_PERSON, o.SelfIndex = owner;
        o.X = (cx - 500) << 8, o.Z = (cz - 600 + 40 * b) << 8;
        Thing &t = things[beam];
        t.Type = TT_LASER29, t.SelfIndex = beam, t.Owner = owner, t.Timer1 = (s16)(b % 4);
        t.X = o.X, t.Z = o.Z;
        t.VX = cx + 500, t.VY = 10, t.VZ = cz - 500 + 40 * b;
        add_node_thing(beam);
        beams.push_back(beam);
    }
    for (int k = 0; k < DEBRIS; k++) {
        const u16 e = explode_face_alloc();
        if (e == 0)
            break;
        ExFace &x = ex_faces[e];
        x.Type = 5, x.Timer = 900, x.Colour = colour_lookup[5];
        x.X = (s16)(cx - 500 + 2 * k), x.Y = (s16)(20 + k % 40), x.Z = (s16)(cz + 200 + k % 60);
        x.Points[0] = {0, 0, 0}, x.Points[1] = {10, 0, 2}, x.Points[2] = {0, 10, -2};
    }
    dword_176CAC = 15;
}

// The builders of the effects alone, as the cell walk calls them.
void BM_EffectsEnlistAlone(benchmark::State &state)
{
    if (!set_view(state))
        return;
    prepare_drawlist();
    s32 items = 0, points = 0;
    for (auto _ : state) {
        reset_drawlist();
        dword_176CAC = 15;
        for (s16 b : bangs)
            draw_bang(&sthings[b]);
        for (s16 b : beams)
            build_laser29(&things[b]);
        FIRE_draw_fire(&sthings[fire]);
        enlist_debris();
        items = next_draw_item - 1;
        points = next_screen_point;
    }
    reset_drawlist();
    state.counters["draw_items"] = items;
    state.counters["screen_points"] = points;
}
BENCHMARK(BM_EffectsEnlistAlone)->Unit(benchmark::kMicrosecond);

// The whole enlisting frame (cell walk, floor, debris), with the effects on
// the map or with the things left out of the walk's reach.
void BM_CityFrameEnlistEffects(benchmark::State &state, bool with_effects)
{
    if (!set_view(state))
        return;
    engine_frame_calls_reset();
    engine_frame_calls.DrawHud = no_hud;
    engine_frame_calls.DrawScreen = no_screen;
    engine_frame_calls.DrawExplode = with_effects ? enlist_debris : no_debris;
    s32 items = 0;
    for (auto _ : state) {
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        items = next_draw_item - 1;
        reset_drawlist();
    }
    engine_frame_calls_reset();
    state.counters["draw_items"] = items;
}
BENCHMARK_CAPTURE(BM_CityFrameEnlistEffects, effects, true)->Unit(benchmark::kMicrosecond);

// A colour-wave line of 200 characters in the small font at the status
// line's size.
void BM_ColourWaveText200(benchmark::State &state)
{
    if (!set_view(state))
        return;
    lqFontPtr = small_font_set();
    LqScreenSetGraphicsWindow(0, 0, 640, 480);
    LqTextSetClipWindow(0, 0, 640, 480);
    LqTextSetJustifyWindow(0, 0, 640);
    std::string text;
    for (int i = 0; i < 200; i++)
        text += (char)(i % 7 == 6 ? ' ' : 'A' + i % 26);
    lqDisplay.DrawFlags = DRAW_ONE_COLOUR;
    for (auto _ : state) {
        render_anim_turn += 256;
        AppTextDrawColourWaveResized(0, 100, 24, text.c_str());
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    lqDisplay.DrawFlags = 0;
}
BENCHMARK(BM_ColourWaveText200)->Unit(benchmark::kMicrosecond);

[[noreturn]] void run_benchmarks(s64)
{
    place_effects();
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_effects", {"-W", "-q", "-m", "0,1"}, run_benchmarks);
}
