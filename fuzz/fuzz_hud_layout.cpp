// libFuzzer target for the HUD panel layouts: the input is written as the
// layout of panel style "pop1" for details 0, 1 and 3 into a temporary
// installation and laid out through size_panels_for_detail (which reads it
// with read_panel_config, derives the shifts and stretches it) at a few
// screen sizes, over a small HUD set. Every index left in the records must
// lie within its table.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_installation.h"
#include "fx_sprite.h"
#include "game.h"
#include "game_sprts.h"
#include "hud_panel.h"
#include "lqscreen.h"

namespace {

constexpr int HUD_SPRITES = 20;

// A small HUD set of sprites of several sizes, sprite 14 among them.
void use_small_hud_set()
{
    static FxSpriteSet set = [] {
        std::vector<FxImage> images;
        for (int n = 0; n < HUD_SPRITES; n++)
            images.push_back(fx_image_new(4 + n % 7 * 5, 3 + n % 5 * 4, 1));
        return fx_sprite_set_build(images);
    }();
    pop1_sprites = set.Tab.data();
    pop1_sprites_end = set.Tab.data() + set.Tab.size();
    pop1_data = set.Dat.data();
    pop1_data_end = set.Dat.data() + set.Dat.size();
    setup_pop_sprites();
}

void check_layout()
{
    if (game_panel != game_panel_custom || game_panel_style != &game_panel_custom_style ||
        game_panel_shifts != &game_panel_custom_shifts)
        __builtin_trap();
    for (const Panel &p : game_panel_custom) {
        if (p.OwningPanel < -1 || p.OwningPanel >= PANELS_MAX || p.ID >= PANEL_AGENT_SLOTS ||
            p.Type > PanT_Objective)
            __builtin_trap();
        for (int k = 0; k < 3; k++)
            if (p.Spr[k] < -1 || p.Spr[k] >= HUD_SPRITES || p.ExtraSpr[k] < -1 || p.ExtraSpr[k] >= HUD_SPRITES)
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz_installation::ready())
        return 0;
    fuzz_installation::Inside inside;
    if (!inside.entered)
        return 0;
    use_small_hud_set();
    for (const char *name : {"conf/pop1-0.ini", "conf/pop1-1.ini", "conf/pop1-3.ini"}) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), (std::streamsize)size);
    }
    static constexpr struct {
        s16 detail;
        s32 w, h;
    } screens[] = {
        {0, 320, 200}, {0, 200, 120}, {1, 640, 480}, {1, 1280, 960}, {3, 1280, 960}, {3, 800, 300},
    };
    ingame.PanelPermutation = -2;
    for (const auto &s : screens) {
        lqDisplay.GraphicsScreenWidth = s.w;
        lqDisplay.GraphicsScreenHeight = s.h;
        size_panels_for_detail(s.detail);
        check_layout();
    }
    return 0;
}
