// One frame of the menus at 640 x 480 with the main page, the login page, a
// page with both bars and ten brief icons, the world map while every outline
// grows and once steady with its cities and crosshair, the brief with a
// 16 KB text and the research page with its chart: the program starts without a
// mission in a generated installation, and once the page's widgets have
// opened the benchmark runs the menu frame in place of the main loop's wait.
// Also the shop with six slots and its model playing, the cryo chamber with
// the figure breathing, the controls page with its 51 rows scrolled, the
// audio page with its three sliders, the network lobby (a full chat, the
// canvas after 1000 strokes of eight players' records, twenty sessions
// heard), one frame of the pause panel at
// 640 x 480 and 1280 x 720, and the full-screen colour-keyed copy of the
// cyborg body view.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_in_game.h"
#include "display.h"
#include "control.h"
#include "cybmods.h"
#include "embanim.h"
#include "feblokey.h"
#include "fechart.h"
#include "fecryo.h"
#include "feequip.h"
#include "febrief.h"
#include "fecontrols.h"
#include "femain.h"
#include "fenet.h"
#include "fenetlobby.h"
#include "feoptions.h"
#include "fepause.h"
#include "game_sprts.h"
#include "femail.h"
#include "feworld.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqkeyboard.h"
#include "research.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "lqscreen.h"
#include "menus.h"
#include "cities.h"
#include "lvtrains.h"
#include "netplayer.h"
#include "network.h"
#include "feapp.h"
#include "feresearch.h"

namespace {

// Menu frames run before the benchmark: the page's widgets open in about
// forty.
constexpr int OPENING_FRAMES = 200;
int menu_frames;

// Pixels off the main page's tiled background: rows 96 to 127 at the left
// edge hold nothing but the tile, which repeats every 32 pixels.
size_t off_tile_pixels(const u8 *screen)
{
    size_t n = 0;
    for (size_t y = 0; y < 480; y++)
        for (size_t x = 0; x < 640; x++)
            n += screen[y * 640 + x] != screen[(96 + y % 32) * 640 + x % 32];
    return n;
}

// Frames until a page's widgets have opened.
void open_page(u8 page)
{
    if (screentype != page) {
        screentype = page;
        redraw_screen_flag = 1;
    }
    for (int i = 0; i < OPENING_FRAMES; i++) {
        replay_intro_timer = 0;
        gameturn++;
        show_menu_screen();
    }
}

bool menus_at_640(benchmark::State &state, u8 page)
{
    if (ingame.DisplayMode != DpM_MENUS || screentype != page || lqDisplay.GraphicsScreenWidth != 640 ||
        lqDisplay.GraphicsScreenHeight != 480 || back_buffer == nullptr) {
        state.SkipWithError("not the page at 640 x 480");
        return false;
    }
    return true;
}

void run_frames(benchmark::State &state)
{
    for (auto _ : state) {
        // The idle main page would play the intro after 1100 frames.
        replay_intro_timer = 0;
        gameturn++;
        show_menu_screen();
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
}

void BM_MenuFrameMainPage(benchmark::State &state)
{
    open_page(ST_MAIN);
    run_frames(state);
    if (!menus_at_640(state, ST_MAIN))
        return;
    // The page on screen (pixels off the tiled background: the buttons and
    // the status bar), and what the frame drew over the back buffer (the
    // widgets draw their frames, texts and buttons anew).
    const u8 *screen = lqDisplay.WScreen;
    size_t drawn = 0;
    for (size_t i = 0; i < (size_t)640 * 480; i++)
        drawn += screen[i] != back_buffer[i];
    const size_t on_page = off_tile_pixels(screen);
    state.counters["page_pixels"] = (double)on_page;
    state.counters["drawn_pixels"] = (double)drawn;
    if (on_page < 8000 || drawn == 0)
        state.SkipWithError("the page's widgets are not open");
}
BENCHMARK(BM_MenuFrameMainPage)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameLoginPage(benchmark::State &state)
{
    edit_flag = 1;
    open_page(ST_LOGIN);
    run_frames(state);
    if (!menus_at_640(state, ST_LOGIN))
        return;
    const size_t on_page = off_tile_pixels(lqDisplay.WScreen);
    state.counters["page_pixels"] = (double)on_page;
    if (on_page < 20000)
        state.SkipWithError("the login page's boxes are not open");
    edit_flag = 0;
}
BENCHMARK(BM_MenuFrameLoginPage)->Unit(benchmark::kMicrosecond);

// The page between login and the first brief: nothing but the bars, here
// with ten briefs in the application bar and the unread-mail icon.
void BM_MenuFrameBarsAndTenBriefs(benchmark::State &state)
{
    for (u16 i = 0; i < 10; i++)
        brief_store[i] = EmailItem{(u8)i, 2, 6, 74, 1};
    next_brief = 10;
    new_mail = 1;
    newmail_store[0] = NewMailItem{2, 6, 74, 1, MAIL_KIND_EMAIL};
    open_page(ST_NONE);
    run_frames(state);
    if (!menus_at_640(state, ST_NONE) || !is_purple_apps_selection_bar_visible()) {
        state.SkipWithError("no bars");
        return;
    }
    size_t icons = 0;
    for (size_t y = 432; y < 480; y++)
        for (size_t x = 0; x < 640; x++)
            icons += lqDisplay.WScreen[y * 640 + x] != back_buffer[y * 640 + x];
    state.counters["bar_pixels"] = (double)icons;
    if (icons < 10000)
        state.SkipWithError("the application bar's icons are missing");
}
BENCHMARK(BM_MenuFrameBarsAndTenBriefs)->Unit(benchmark::kMicrosecond);

// Pixels the frame drew over the back buffer inside a rectangle.
size_t drawn_in(s32 x, s32 y, s32 w, s32 h)
{
    size_t n = 0;
    for (s32 r = y; r < y + h; r++)
        for (s32 c = x; c < x + w; c++)
            n += lqDisplay.WScreen[r * 640 + c] != back_buffer[r * 640 + c];
    return n;
}

void BM_MenuFrameWorldMapOutlinesGrowing(benchmark::State &state)
{
    cities[0].Flags = CitF_MissionOnOffer;
    open_page(ST_WORLDMAP);
    for (auto _ : state) {
        // Every landmass half drawn: the outlines grow and the projector
        // beams follow them.
        world_map_stage = WMS_OUTLINES;
        world_landmap_box.SpecialTimer = 60;
        replay_intro_timer = 0;
        gameturn++;
        show_menu_screen();
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    if (!menus_at_640(state, ST_WORLDMAP))
        return;
    const size_t drawn = drawn_in(world_landmap_box.X, world_landmap_box.Y, world_landmap_box.Width,
        world_landmap_box.Height);
    state.counters["drawn_pixels"] = (double)drawn;
    if (drawn < 500)
        state.SkipWithError("no outlines drawn");
}
BENCHMARK(BM_MenuFrameWorldMapOutlinesGrowing)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameWorldMapCitiesAndCrosshair(benchmark::State &state)
{
    cities[0].Flags = CitF_MissionOnOffer;
    select_world_city(0);
    open_page(ST_WORLDMAP);
    for (auto _ : state) {
        // The crosshair on its way to the city.
        world_crosshair_x = 0;
        world_crosshair_y = 0;
        replay_intro_timer = 0;
        gameturn++;
        show_menu_screen();
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    if (!menus_at_640(state, ST_WORLDMAP) || world_map_stage != WMS_STEADY)
        state.SkipWithError("the map is not steady");
}
BENCHMARK(BM_MenuFrameWorldMapCitiesAndCrosshair)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameBrief16KText(benchmark::State &state)
{
    brief_store[0] = EmailItem{1, 2, 6, 74, 1};
    next_brief = 1;
    open_brief = 1;
    screentype = ST_MISSION;
    brief_load_mission_info();
    std::string text = "\\c3";
    for (int i = 0; text.size() < 16370; i++)
        text += "Line " + std::to_string(i) + " of the long brief, its words wrapped in the box.\n";
    text.resize(16370);
    std::snprintf(mission_briefing_text, sizeof(mission_briefing_text), "%s", text.c_str());
    brief_mission_text_box.Flags |= GBxFlg_SkipAnim;
    open_page(ST_MISSION);
    run_frames(state);
    if (!menus_at_640(state, ST_MISSION))
        return;
    const size_t drawn = drawn_in(brief_mission_text_box.X, brief_mission_text_box.Y, brief_mission_text_box.Width,
        brief_mission_text_box.Height);
    state.counters["text_pixels"] = (double)drawn;
    if (drawn < 1000)
        state.SkipWithError("the brief's text is not shown");
}
BENCHMARK(BM_MenuFrameBrief16KText)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameResearchChart(benchmark::State &state)
{
    research.CurrentWeapon = 1;
    research.WeaponDaysDone[1] = 15;
    for (int k = 0; k < RESEARCH_HISTORY; k++)
        research.WeaponProgress[1][k] = (u16)(1500 * (k + 1));
    research.WeaponFunding = 3000;
    screentype = ST_RESEARCH;
    clear_research_screen();
    open_page(ST_RESEARCH);
    run_frames(state);
    if (!menus_at_640(state, ST_RESEARCH))
        return;
    const size_t drawn = drawn_in(7, 103, 409, 322);
    state.counters["chart_pixels"] = (double)drawn;
    if (drawn < 500)
        state.SkipWithError("no chart drawn");
}
BENCHMARK(BM_MenuFrameResearchChart)->Unit(benchmark::kMicrosecond);

// The shop with six weapons in agent 0's slots and the SMG's model playing
// in the display area (reopened, untimed, when it has played out).
void BM_MenuFrameEquipmentSixSlotsAndModel(benchmark::State &state)
{
    for (u8 k : {1, 3, 6, 7, 15, 27})
        player_cryo_add_weapon_one(0, k);
    selected_agent = 0;
    selected_weapon = 1;
    display_box_content = 0;
    change_screen = 5;
    apply_change_screen();
    equip_update_for_selected_weapon();
    open_page(ST_EQUIPMENT);
    size_t frames_shown = 0;
    for (auto _ : state) {
        if (!anim_is_opened(&animations[anim_slots[AniSl_EQVIEW]])) {
            state.PauseTiming();
            init_weapon_anim(0);
            state.ResumeTiming();
        }
        replay_intro_timer = 0;
        gameturn++;
        show_menu_screen();
        frames_shown += animations[anim_slots[AniSl_EQVIEW]].FrameNumber > 0;
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    if (!menus_at_640(state, ST_EQUIPMENT))
        return;
    u8 kinds[EQUIP_SLOTS];
    state.counters["slots"] = (double)equip_slot_kinds(kinds);
    state.counters["model_frames"] = (double)frames_shown;
    if (equip_slot_kinds(kinds) != EQUIP_SLOTS || frames_shown == 0)
        state.SkipWithError("no six slots or no model playing");
}
BENCHMARK(BM_MenuFrameEquipmentSixSlotsAndModel)->Unit(benchmark::kMicrosecond);

// The cryo chamber with agent 0's figure breathing: all four parts at level 1.
void BM_MenuFrameCryoBreathing(benchmark::State &state)
{
    u16 *mods = &cryo_agents.Mods[0];
    set_cybmod_chest_level(mods, 1);
    set_cybmod_arms_level(mods, 1);
    set_cybmod_legs_level(mods, 1);
    set_cybmod_brain_level(mods, 1);
    players_sync_from_cryo();
    selected_agent = 0;
    selected_mod = 0;
    change_screen = 4;
    apply_change_screen();
    open_page(ST_CRYO_CHAMBER);
    run_frames(state);
    if (!menus_at_640(state, ST_CRYO_CHAMBER))
        return;
    state.counters["breathing"] = current_drawing_mod == BLOKEY_BREATHING;
    if (current_drawing_mod != BLOKEY_BREATHING)
        state.SkipWithError("the figure does not breathe");
}
BENCHMARK(BM_MenuFrameCryoBreathing)->Unit(benchmark::kMicrosecond);

// A sub-screen of the system menu, opened as its button opens it.
void open_sys_subscreen(u8 screen)
{
    game_system_screen = screen;
    update_sys_scr_shared_header(screen);
    if (screen == SYSSCR_CONTROLS)
        reset_controls_screen_boxes_flags();
    else if (screen == SYSSCR_NETWORK)
        reset_net_screen_boxes_flags();
    else
        reset_options_audio_boxes_flags();
    open_page(ST_SYSMENU);
}

void BM_MenuFrameControlsPageScrolled(benchmark::State &state)
{
    open_sys_subscreen(SYSSCR_CONTROLS);
    // The list scrolled down by its highlight to the last key.
    controls_hlight_gkey = 30;
    for (int i = 0; i < CONTROLS_KEYS - 30; i++) {
        simulate_key_press(KC_DOWN);
        gameturn++;
        show_menu_screen();
    }
    run_frames(state);
    if (!menus_at_640(state, ST_SYSMENU) || controls_list_box.TextTopLine == 0) {
        state.SkipWithError("the controls list is not scrolled");
        return;
    }
    const size_t drawn = drawn_in(controls_list_box.X, controls_list_box.Y, controls_list_box.Width,
        controls_list_box.Height);
    state.counters["list_pixels"] = (double)drawn;
    state.counters["first_row"] = controls_list_box.TextTopLine;
    if (drawn < 1000)
        state.SkipWithError("the key sheet is not drawn");
}
BENCHMARK(BM_MenuFrameControlsPageScrolled)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameAudioPageSliders(benchmark::State &state)
{
    open_sys_subscreen(SYSSCR_AUDIO);
    run_frames(state);
    if (!menus_at_640(state, ST_SYSMENU))
        return;
    size_t drawn = 0;
    for (const ScreenBox &b : audio_volume_boxes)
        drawn += drawn_in(b.X, b.Y, b.Width, b.Height);
    state.counters["slider_pixels"] = (double)drawn;
    if (drawn < 3000 || audio_volume_sliders_draw_state[2] != 1)
        state.SkipWithError("the sliders are not open");
}
BENCHMARK(BM_MenuFrameAudioPageSliders)->Unit(benchmark::kMicrosecond);

// The network lobby as its host sees it: the session hosted over UDP on
// loopback, every player's faction and team, five chat lines, the canvas
// after 1000 strokes and a list of twenty sessions. Only the host has a
// name: the others would need machines of their own.
void BM_MenuFrameNetworkLobby(benchmark::State &state)
{
    open_sys_subscreen(SYSSCR_NETWORK);
    do_net_INITIATE();
    if (login_control.State != LOGIN_STATE_NETWORK) {
        state.SkipWithError("no lobby");
        return;
    }
    for (u8 i = 0; i < NET_SESSIONS_MAX; i++) {
        NetworkSession s{};
        std::snprintf(s.Name, sizeof(s.Name), "GROUP%02d", (int)i);
        net_sessionlist_take(&s, net_screen_clock());
    }
    for (u8 p = 0; p < 8; p++) {
        group_factions[p] = (s8)(p % 3);
        net_player_teams[p] = (u8)(p % 5);
    }
    for (int l = 0; l < NET_CHAT_LINES; l++) {
        net_player_chat_free_old_msg();
        net_player_chat_set_last(0, "A LINE OF TWENTY FOUR CH");
    }
    for (int i = 0; i < 1000; i++)
        net_grpaint_draw_op((s16)((i * 37) % 300 - 20), (s16)((i * 11) % 110 - 5), (u8)(i % 4), (u8)(i % 3),
            (u8)(i % 8));
    login_control.TechLevel = 5;
    open_page(ST_SYSMENU);
    run_frames(state);
    if (!menus_at_640(state, ST_SYSMENU) || game_system_screen != SYSSCR_NETWORK)
        return;
    const size_t drawn = drawn_in(net_grpaint.X, net_grpaint.Y, net_grpaint.Width, net_grpaint.Height) +
        drawn_in(net_comms_box.X, net_comms_box.Y, net_comms_box.Width, net_comms_box.Height);
    state.counters["canvas_chat_pixels"] = (double)drawn;
    state.counters["sessions"] = net_sessions_count;
    if (drawn < 1000)
        state.SkipWithError("the canvas and chat are not drawn");
}
BENCHMARK(BM_MenuFrameNetworkLobby)->Unit(benchmark::kMicrosecond);

// One frame of the pause panel's loop (its input and drawing; the static
// part was drawn when it opened) at a screen size, the pointer on a bar.
void BM_PauseFrame(benchmark::State &state)
{
    const s32 w = (s32)state.range(0), h = (s32)state.range(1);
    const s32 saved_w = lqDisplay.GraphicsScreenWidth, saved_h = lqDisplay.GraphicsScreenHeight;
    const u16 saved_scale = pop1_sprites_scale;
    lqDisplay.GraphicsScreenWidth = w;
    lqDisplay.GraphicsScreenHeight = h;
    LqScreenSetGraphicsWindow(0, 0, w, h);
    pop1_sprites_scale = (u16)(w >= 1280 ? 2 : 1);
    init_pause_screen_boxes();
    pause_static_drawn = 0;
    show_pause_screen();
    lqDisplay.MouseX = pause_layout.BarX + pause_layout.BarWidth / 2;
    lqDisplay.MouseY = pause_layout.BarY[1] + 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(input_pause_screen());
        show_pause_screen();
        benchmark::DoNotOptimize(lqDisplay.WScreen);
    }
    state.counters["panel_width"] = pause_layout.MainWidth;
    lqDisplay.GraphicsScreenWidth = saved_w;
    lqDisplay.GraphicsScreenHeight = saved_h;
    LqScreenSetGraphicsWindow(0, 0, saved_w, saved_h);
    pop1_sprites_scale = saved_scale;
}
BENCHMARK(BM_PauseFrame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

void BM_ApScreenCopyColorKey640(benchmark::State &state)
{
    static u8 src[640 * 480], dst[640 * 480];
    for (size_t i = 0; i < sizeof(src); i++)
        src[i] = (u8)(i % 7 == 0 ? 0 : i * 13);
    TqGraphicsWindow saved;
    LqScreenStoreGraphicsWindow(&saved);
    LqScreenSetGraphicsWindow(0, 0, 640, 480);
    for (auto _ : state) {
        ApScreenCopyColorKey(src, dst, 480, 0);
        benchmark::DoNotOptimize(dst);
    }
    LqScreenLoadGraphicsWindow(&saved);
    if (dst[1] != src[1] || dst[640 * 479 + 638] != src[640 * 479 + 638])
        state.SkipWithError("the copy left pixels out");
}
BENCHMARK(BM_ApScreenCopyColorKey640)->Unit(benchmark::kMicrosecond);

void run_benchmarks(s64)
{
    if (ingame.DisplayMode == DpM_MENUS && screentype == ST_MAIN)
        menu_frames++;
    if (menu_frames < OPENING_FRAMES)
        return;
    display_lock();
    in_game_bench::run();
}

} // namespace

int main(int argc, char **argv)
{
    return in_game_bench::start(argc, argv, "kv_bench_menu_frame", {"-W", "-q"}, run_benchmarks);
}
