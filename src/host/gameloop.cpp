// The main loop: one pass is one game turn. Also the clocks derived from the
// turn count: pacing, frame skip, the person-timer rate and the render clock.
#include "gameloop.h"

#include "bat.h"
#include "control.h"
#include "display.h"
#include "game.h"
#include "hud.h"
#include "lqbase.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqtime.h"
#include "menus.h"
#include "options.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"
#include "thing_debug.h"
#include "thing_process.h"
#include "weapon.h"
#include "engindrw.h"
#include "explode.h"

// Runs the game as a sequence of whole turns until exit_game is set, then closes the packet
// recording and fades the palette. A turn takes input, refreshes the person-timer rate, draws,
// steps the world and the packets, and then shows the picture, so what is drawn is the state the
// previous turn's world step left. gameturn goes up only near the end, which gives all these steps
// the same number. Pacing happens inside game_update, so a turn that shows nothing does not wait.
u32 gameturn;
u16 game_num_fps = 16;
s16 frameskip;
s64 last_loop_time;
u32 curr_tick_time, prev_tick_time;
u32 prev_gameturn;
u32 turns_delta;
u16 fifties_per_gameturn = FIFTIES_AT_START;
u32 drawturn = 1;
s32 render_anim_turn;
u32 active_flags_general_unkn01;
s32 navi2_unkn_counter;

static s64 real_clock() { return LqTimerClock(); }
static void real_sleep_until(s64 target) { LqSleepUntil(target); }

s64 (*game_clock)() = real_clock;
void (*game_sleep_until)(s64 target) = real_sleep_until;
void (*game_turn_world)() = process_things;
void (*game_turn_packets)() = process_packets;

TqBool skip_redraw_this_turn()
{
    // With the flag set only turns 0, 16, 32 and so on are shown.
    return (ingame.Flags & GamF_SkipDraw16) && (gameturn & 0xF) != 0;
}

void render_clock_set_turn(u32 turn)
{
    // One turn is 256 units, so turn 3 gives 768; masking to 24 bits keeps the shift within 32
    // bits.
    render_anim_turn = (s32)((turn & 0xFFFFFF) << 8);
}

void render_clock_next_frame(s32 step)
{
    drawturn++;
    render_anim_turn += step;
}

// At 16 fps the period is 62 ms. With the last turn at 1000 and now 1030 the aim is 1062; at 1100
// that has passed, so the aim becomes 1100. Any frame skip aims at now and so removes the wait.
// game_num_fps must not be 0 here.
s64 wait_next_gameturn()
{
    s64 period = 1000 / game_num_fps;
    s64 now = game_clock();
    s64 target = (frameskip == 0) ? last_loop_time + period : now;
    // Never catch up on time already lost, and resynchronise when the aim
    // lies more than one period ahead (the clock went backwards).
    if (target < now || target > now + period)
        target = now;
    game_sleep_until(target);
    // The aim is stored, not the time of waking, so a late wake-up does not shift the following
    // turns.
    last_loop_time = target;
    return target;
}

// The ticks are 100 ms of turn time at the loop's pace, not of the wall
// clock: the rate is part of what a turn computes, so a loaded machine, a
// frame skip or an unpaced replay gives the same turns as the recorded run.
void update_tick_time()
{
    const s64 period = 1000 / (game_num_fps > 0 ? game_num_fps : 16);
    u32 tick = (u32)((s64)gameturn * period / 100);
    curr_tick_time = tick;
    if (tick != prev_tick_time) {
        turns_delta = gameturn - prev_gameturn;
        prev_gameturn = gameturn;
    }
    // At 16 fps the tick first changes on turn 2 (124 / 100), giving a delta of 2 and a rate of
    // 400. At 50 fps a tick spans 5 turns and the rate is 160. Until the first tick change the
    // delta is 0 and the rate 50.
    u32 fifties = (turns_delta != 0) ? 800u / turns_delta : 50u;
    if (in_network_game)
        fifties = 80;
    if (fifties > 400)
        fifties = 400;
    fifties_per_gameturn = (u16)fifties;
    prev_tick_time = tick;
}

void turn_clock_reset()
{
    curr_tick_time = prev_tick_time = 0;
    prev_gameturn = 0;
    turns_delta = 0;
    fifties_per_gameturn = FIFTIES_AT_START;
}

void frameskip_clip()
{
    if (frameskip > 512)
        frameskip = 512;
    if (frameskip < 0)
        frameskip = 0;
}

void frameskip_increase()
{
    // The steps grow with the value: 0, 1, 2, 4 and on to 16, then 21 and 28.
    s32 v = frameskip;
    if (v <= 1)
        v += 1;
    else if (v <= 15)
        v += 2;
    else
        v += v / 3;
    frameskip = (s16)v;
    frameskip_clip();
}

void frameskip_decrease()
{
    s32 v = frameskip;
    if (v <= 2)
        v -= 1;
    else if (v <= 16)
        v -= 2;
    else
        v -= v / 4;
    frameskip = (s16)v;
    frameskip_clip();
}

TqBool display_needs_redraw_this_turn()
{
    // Testing for 0 first keeps the modulo from dividing by zero.
    return frameskip == 0 || (gameturn % (u32)frameskip) == 0;
}

s32 get_speed_control_inputs()
{
    s32 result = 0;
    if (is_gamekey_pressed(GAMEKEY_FRAMESKIP_UP)) {
        clear_gamekey_pressed(GAMEKEY_FRAMESKIP_UP);
        frameskip_increase();
        result = 1;
    }
    if (is_gamekey_pressed(GAMEKEY_FRAMESKIP_DOWN)) {
        clear_gamekey_pressed(GAMEKEY_FRAMESKIP_DOWN);
        frameskip_decrease();
        result = 1;
    }
    return result;
}

void game_handle_sdl_events()
{
    if (LqWindowsControl() == 0)
        game_quit();
}

void game_update_full(TqBool wait)
{
    // The display stays unlocked while events are handled and the turn waits.
    display_unlock();
    game_handle_sdl_events();
    if (wait)
        wait_next_gameturn();
    display_lock();
}

void game_update()
{
    game_update_full(true);
}

int game_hacky_update()
{
    game_update_full(false);
    return 1;
}

void show_game_screen()
{
    PlayCDTrack(ingame.CDTrack);
    if (skip_redraw_this_turn())
        return;
    show_game_engine();
    if (ingame.Flags & GamF_FlyBy)
        gproc3_unknsub2();
    BAT_play();
}

void draw_game()
{
    // The render clock advances even when the engine picture is skipped.
    render_clock_next_frame(256);
    switch (ingame.DisplayMode) {
    case DpM_ENGINEPLY:
        show_game_screen();
        break;
    case DpM_MENUS:
        show_menu_screen();
        break;
    case DpM_UNKN_3A:
        show_unkn3A_screen(0);
        break;
    case DpM_TRANSITION:
        break;
    default:
        LqErrorLog("KRVN: %s: DisplayMode %d empty\n\n", "draw_game", (int)ingame.DisplayMode);
        break;
    }
}

void game_process_turn()
{
    process_sound_heap();
    navi2_unkn_counter -= 2;
    if (navi2_unkn_counter < 0)
        navi2_unkn_counter = 0;
    if (keyboard_mode_direct)
        LqKeyboard();
    input();
    update_tick_time();
    if (ingame.DisplayMode == DpM_ENGINEPLY && (ingame.Flags & GamF_ExplodeFaces))
        process_explode();
    draw_game();
    load_packet();
    // The XOR finds a change of the thermal view in either direction, so the palette is set once
    // per switch.
    if ((ingame.Flags ^ active_flags_general_unkn01) & GamF_ThermalView)
        LqPaletteSet(display_palette);
    active_flags_general_unkn01 = ingame.Flags;
    if (ingame.DisplayMode == DpM_ENGINEPLY || ingame.DisplayMode == DpM_TRANSITION ||
        ingame.DisplayMode == DpM_UNKN_3B)
        game_turn_world();
    if (debug_hud_things)
        things_debug_hud();
    if (ingame.DisplayMode != DpM_MENUS)
        game_turn_packets();
    joy_input();
    if (ingame.DisplayMode == DpM_MENUS) {
        // Menus ignore the redraw skip, so each menu turn is paced and shown.
        game_update();
        swap_wscreen();
        if (debug_log_things & DEBUG_LOG_TURNS)
            LqSyncLog("KRVN: %s: Menu turn %u shown\n", __func__, (unsigned)gameturn);
    } else if (!skip_redraw_this_turn()) {
        game_update();
        LqScreenSwapClear(0);
        if (debug_log_things & DEBUG_LOG_TURNS)
            LqSyncLog("KRVN: %s: Turn %u shown\n", __func__, (unsigned)gameturn);
    }
    update_unkn_changing_colors();
    game_process_orbital_station_explode();
    gameturn++;
    scene_post_effect_prepare();
}

void game_process()
{
    while (!exit_game)
        game_process_turn();
    PacketRecord_Close();
    LqPaletteFade(NULL, 16, 1);
}
