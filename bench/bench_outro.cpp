// The outro's credits: one frame of the sample's first group (heading and
// three entries in the sample's outro fonts) drawn through the fade table
// into a 320 x 200 work screen, fully revealed and while still typing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "fx_bytes.h"
#include "fx_outro.h"
#include "fx_palette.h"
#include "fx_sprite.h"
#include "fx_tables.h"
#include "game.h"
#include "lqdraw.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "outro.h"
#include "outro_text.h"

namespace {

std::vector<u8> engine(ENGINE_MEM_OUTRO_SIZE + ENGINE_MEM_STRINGS_SIZE);
std::vector<u8> screen(320 * 200);
FxBytes tables;

bool set_up()
{
    char dir[] = "/tmp/kv-bench-outro-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0)
        return false;
    for (const FxOutroFont &f : fx_outro_fonts) {
        const std::string stem = "data/fontc" + std::to_string(f.Style) + "-" + std::to_string(f.Detail);
        if (fx_sprite_set_write(".", stem, fx_sprite_set_build(fx_outro_font_images(f))) != 1)
            return false;
    }
    const std::string people = fx_people_text();
    if (fx_write_file(".", "data/people.txt", FxBytes(people.begin(), people.end())) != 1)
        return false;
    engine_mem_alloc_ptr = engine.data();
    engine_mem_alloc_size = (u32)engine.size();
    if (load_outro_sprites() != 1 || dev_credits_groups_count != FX_PEOPLE_GROUPS)
        return false;
    tables = fx_colour_tables(fx_make_sample_palette());
    lqDisplay.FadeTable = tables.data();
    lqDisplay.WScreen = screen.data();
    lqDisplay.GraphicsScreenWidth = lqDisplay.PhysicalScreenWidth = 320;
    lqDisplay.GraphicsScreenHeight = lqDisplay.PhysicalScreenHeight = 200;
    LqScreenSetGraphicsWindow(0, 0, 320, 200);
    return true;
}

void credits_frame(benchmark::State &state)
{
    static const bool ready = set_up();
    if (!ready) {
        state.SkipWithError("the outro's fonts and credits did not load");
        return;
    }
    outro_unkn02 = (s32)state.range(0);
    for (auto _ : state) {
        gameturn++;
        func_cc0d4(0);
        benchmark::DoNotOptimize(screen.data());
    }
    state.counters["chars"] = dword_1DDB68;
}
BENCHMARK(credits_frame)->Arg(30)->Arg(500);

} // namespace
