// A whole HUD frame (`draw_hud`) over a 640 x 480 and a 1280 x 720 work
// screen, in a "pop" style (four agents' panels, buttons and an open
// fold-out list) and a "panel" style (the one-agent list of nine weapons),
// with eight players' message lines of a network game: the sample layout of
// the detail that fits the screen, the sample HUD sprites and font.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "control.h"
#include "fx_font.h"
#include "fx_hud.h"
#include "fx_images.h"
#include "fx_palette.h"
#include "fx_sprite.h"
#include "game.h"
#include "game_sprts.h"
#include "hud.h"
#include "lqscreen.h"
#include "lvtrains.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "user_input.h"

namespace {

// Builds the state that `draw_hud` needs and times whole frames of it. The constructor writes
// layout files to a scratch directory, points the display, sprite and font globals at its own
// vectors, and then fills in the game state, four agents and the message lines. The destructor
// takes the globals back and deletes the directory. Since directory name and globals are shared,
// only one object may live at a time. `BM_DrawHud` checks `ok` before it draws, and keeps the
// messages alive from frame to frame.
struct HudBench {
    std::vector<u8> heap = std::vector<u8>(292228);
    std::vector<MapElement> map = std::vector<MapElement>(MAP_TILES_COUNT);
    std::vector<u8> screen, fade = std::vector<u8>(64 * 256);
    FxSpriteSet pop, font;
    std::filesystem::path dir;
    bool ok = false;

    HudBench(s32 w, s32 h, s8 style)
    {
        dir = std::filesystem::temp_directory_path() / ("kv_bench_hud_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "conf");
        // The layout files go under this directory's "conf", so it has to be the working
        // directory. On failure `ok` stays false, but the object is complete and its destructor
        // still runs.
        if (chdir(dir.c_str()) != 0)
            return;
        s32 detail = get_panel_max_detail_for_screen_res(w, h);
        if (detail > 4)
            detail = 4;
        // Both styles' layouts are written whichever style is asked for; with detail 1 the names
        // are "pop1-1.ini" and "panel0-1.ini".
        for (const char *stem : {"pop1", "panel0"})
            std::ofstream(dir / "conf" / (std::string(stem) + "-" + std::to_string(detail) + ".ini"))
                << fx_hud_layout_ini_text(detail);
        screen.assign((size_t)w * h, 0);
        lqDisplay.WScreen = screen.data();
        lqDisplay.GraphicsScreenWidth = w;
        lqDisplay.GraphicsScreenHeight = h;
        LqScreenSetGraphicsWindow(0, 0, (u32)w, (u32)h);
        // Each of the 64 rows maps a colour to itself, so fading leaves colours as they are: entry
        // 3 * 256 + 17 holds 17.
        for (int i = 0; i < 64 * 256; i++)
            fade[i] = (u8)(i & 0xFF);
        lqDisplay.FadeTable = fade.data();
        // Sprites are made for one step above the layout's detail, but for no more than 4; the
        // scale set below is not capped and can reach 5.
        pop = fx_sprite_set_build(fx_panel_images(detail + 1 < 4 ? detail + 1 : 4));
        reset_pop_sprites();
        pop1_sprites = pop.Tab.data();
        pop1_sprites_end = pop.Tab.data() + pop.Tab.size();
        pop1_data = pop.Dat.data();
        pop1_data_end = pop.Dat.data() + pop.Dat.size();
        setup_pop_sprites();
        pop1_sprites_scale = (u16)(detail + 1);
        font = fx_sprite_set_build(fx_font_images(1, FX_PAL_WHITE));
        small_font = font.Tab.data();
        small_font_end = small_font + font.Tab.size();
        small_font_data = font.Dat.data();
        small_font_data_end = small_font_data + font.Dat.size();
        setup_sprites_small_font();
        for (int i = 0; i < COLOUR_LOOKUP_LEN; i++)
            colour_lookup[i] = (u8)(200 + i);
        LowTransGrey_InitBrightLimitTable();
        game_user_heap = heap.data();
        game_my_big_map = map.data();
        init_things();
        // The whole record is cleared first, so the fields set after it are the only ones that
        // differ from their defaults.
        ingame = InGame{};
        ingame.PanelPermutation = style;
        ingame.Flags = GamF_PanelsShown;
        ingame.DisplayMode = DpM_ENGINEPLY;
        ingame.Scanner.Brightness = 8;
        ingame.Scanner.Contrast = 5;
        size_panels_for_detail((s16)detail);
        local_player_no = 0;
        mouser = 0;
        playable_agents = 4;
        in_network_game = 1;
        // Must come before the agents are made, since the loop below stores their numbers in
        // `players[0]`.
        for (auto &p : players)
            p = Player{};
        for (int a = 0; a < 4; a++) {
            const s16 i = get_new_thing();
            Thing &t = things[i];
            t.Type = TT_PERSON;
            t.Flag = TngF_PlayerAgent;
            t.U.UPerson.ComCur = (s16)a;
            t.Health = 150;
            t.U.UPerson.MaxHealth = 100;
            t.U.UPerson.ShieldEnergy = 300;
            t.U.UPerson.MaxShield = 400;
            t.U.UPerson.WeaponEnergy = 600;
            t.U.UPerson.MaxEnergy = 1000;
            t.U.UPerson.Stamina = 60;
            t.U.UPerson.MaxStamina = 100;
            // Gives the four agents moods of -60, -20, 20 and 60, so that both signs are drawn.
            t.U.UPerson.Mood = (s16)(a * 40 - 60);
            t.U.UPerson.WeaponsCarried = 0x1FF | (1u << 22);
            t.U.UPerson.CurrentWeapon = 6;
            players[0].Agents[a] = (u32)i;
            // Slots 8 to 11, one for each agent.
            players[0].AgentFourPacks[2 * 4 + a] = 11;
        }
        players[0].ControlledThing[0] = players[0].Agents[0];
        players[0].UserInputs[0].ControlMode = UInpCtr_MOUSE;
        players[0].PanelMode[0] = 2;  // agent 1's fold-out list
        for (u8 p = 0; p < 8; p++) {
            net_player_name_set(p, "PLAYER");
            net_player_colours[p] = (u8)(100 + p);
            player_message_fmt(p, "message line %d of the network game", p);
        }
        // The pointer rests at the middle of the screen for all frames.
        lqDisplay.MouseX = w / 2, lqDisplay.MouseY = h / 2;
        ok = true;
    }
    ~HudBench()
    {
        lqDisplay.WScreen = nullptr;
        lqDisplay.FadeTable = nullptr;
        // The sprite and font pointers lead into `pop` and `font`, which are freed once this body
        // ends, so they are cleared here.
        reset_pop_sprites();
        pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
        small_font = small_font_end = small_font_data = small_font_data_end = nullptr;
        setup_sprites_small_font();
        in_network_game = 0;
        // The overload with an error code is used because a destructor must not throw.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Keeps the message lines shown: their timers run down one a frame.
void refill_messages()
{
    // Topping up below 10 and not at 0 keeps a line from running out between two frames, so the
    // amount of text drawn stays the same.
    for (u8 p = 0; p < 8; p++)
        if (player_message_timer[p] < 10)
            player_message_timer[p] = PLAYER_MESSAGE_TIME;
}

void BM_DrawHud(benchmark::State &state, s8 style)
{
    HudBench b((s32)state.range(0), (s32)state.range(1), style);
    if (!b.ok) {
        state.SkipWithError("no bench directory");
        return;
    }
    int drawn = 0;
    for (auto _ : state) {
        gameturn++;
        refill_messages();
        draw_hud((s32)players[0].Agents[0]);
        benchmark::DoNotOptimize(b.screen.data());
        drawn++;
    }
    // Counts the panels up to the first one whose first sprite is negative, which ends the list;
    // the bound covers a table with no such entry.
    state.counters["panels"] = [] {
        int n = 0;
        while (n < PANELS_MAX && game_panel[n].Spr[0] >= 0)
            n++;
        return n;
    }();
    state.counters["frames"] = drawn;
}
// The last argument becomes `PanelPermutation`, and each pair in `Args` is a screen width and
// height. With the next line this gives four benchmarks.
BENCHMARK_CAPTURE(BM_DrawHud, pop, (s8)-2)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawHud, panel, (s8)0)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

} // namespace
