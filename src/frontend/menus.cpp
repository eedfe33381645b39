// The front end's frame: one call per game turn while the menus are shown.
// It serves the reload requests, draws the bars and the page on screen,
// latches the frame's mouse input, renders the purple draw list, switches
// pages, raises the alert and hands over to a mission.
#include "menus.h"

#include <cstdio>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "confini.h"
#include "control.h"
#include "display.h"
#include "embanim.h"
#include "engintxtr.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "guiboxes.h"
#include "level.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "options.h"
#include "lqassert.h"
#include "lqbase.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqmouse.h"
#include "lqpng.h"
#include "lqscreen.h"
#include "lqtime.h"
#include "mission.h"
#include "movies.h"
#include "netplayer.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "renderer.h"
#include "research.h"
#include "sound.h"
#include "user_input.h"
#include "feapp.h"
#include "femail.h"
#include "feresearch.h"
#include "mission_end.h"
#include "enginshadw.h"
#include "feblokey.h"
#include "febrief.h"
#include "fecontrols.h"
#include "fecryo.h"
#include "fedebrief.h"
#include "feequip.h"
#include "felogin.h"
#include "femain.h"
#include "fenet.h"
#include "feoptions.h"
#include "festorage.h"
#include "feworld.h"

// Its value is looked up in menu_pages each frame. It changes late in show_menu_screen, after the
// page has been drawn, so a new page normally first appears in the next frame.
u8 screentype;
// The page beneath the alert box, stored by show_menu_screen when the alert is raised.
u8 old_screentype;
// A page request from 1 to 7, or 0 for none. apply_change_screen serves it and sets it back to 0.
u8 change_screen;
// Asks for menu_screen_redraw at the end of the frame. The request stays pending for as long as
// edit_flag is set.
u8 redraw_screen_flag;
u8 game_projector_speed;
u8 enter_game;
u8 game_system_screen;
u8 map_editor;
// Bits of work for the next frame: 0x01 colours and sprites, 0x02 the brief scanner, 0x04 the
// widgets. show_menu_screen clears each bit as it serves it.
u8 reload_menu_flags;
u8 reload_background_flag;
u8 edit_flag;
u8 show_alert;
u8 start_into_mission;
u16 replay_intro_timer;
// 1 asks for a screenshot. It is taken after draw_purple_screen, so the picture holds the finished
// frame.
u8 post_render_action;
// 0 runs the first set-up, 2 the return from a mission, and 1 means neither is due.
// show_menu_screen sets it to 1 before calling either set-up.
u8 menu_entry_state;
// These four latches record which input was already waiting when the frame began. Only that input
// is dropped at the end of the frame.
u8 clear_left_button;
u8 clear_right_button;
u8 clear_wheel_up;
u8 clear_wheel_down;
u8 simulated_mouse_click;
u8 selected_city_id = CITY_NONE;
u8 map_hl_city_id = CITY_NONE;
u8 open_ref;
// Points at texture page 5 or at own_save_game_buffer. Saving therefore overwrites whatever that
// page held.
u8 *save_game_buffer;

namespace {

// The heading box's captions of the pages whose heading the menus set.
enum MenuHeadingTexts {
    GSTR_WORLD_HEADING = 367,
    GSTR_CITIES_HEADING = 368,
    GSTR_RESEARCH_HEADING = 371,
    GSTR_DEBRIEF_HEADING = 374,
};

// Frames of idling on the main menu before the intro plays again.
constexpr u16 INTRO_REPLAY_FRAMES = 1100;
// How long quitting waits for the farewell sample.
constexpr s64 QUIT_SAMPLE_WAIT_MS = 2000;

// The save-game buffer when the installation has no texture page 5.
u8 own_save_game_buffer[SAVE_GAME_BUFFER_SIZE];

// The page whose change the log last named.
u8 logged_page;

// The joystick fire button was turned into a click and is still held.
bool joy_click_latched;

// The show function of each page, by `screentype`.
struct MenuPage {
    u8 type;
    void (*show)();
};
// A page missing from this table draws nothing and logs an error each frame. The captureless
// lambdas convert to plain function pointers, which gives their rows the signature that `show`
// needs.
constexpr MenuPage menu_pages[] = {
    {ST_MISSION, show_mission_screen},
    {ST_PANET, show_panet_screen},
    {ST_WORLDMAP, show_worldmap_screen},
    {ST_CRYO_CHAMBER, [] { show_cryo_chamber_screen(); }},
    {ST_EQUIPMENT, [] { show_equipment_screen(); }},
    {ST_MAIN, show_main_screen},
    {ST_SYSMENU, show_sysmenu_screen},
    {ST_RESEARCH, show_research_screen},
    {ST_DEBRIEF, show_debrief_screen},
    {ST_LOGIN, show_login_screen},
    {ST_NET_DEBRIEF, show_debrief_screen},
    {ST_ALERT_BOX, [] { show_alert_box(); }},
};

// Every page's widgets, created in this order.
constexpr void (*box_initialisers[])() = {
    init_global_boxes,
    init_alert_screen_boxes,
    init_main_screen_boxes,
    init_system_menu_boxes,
    init_sys_scr_shared_boxes,
    init_controls_screen_boxes,
    init_options_audio_screen_boxes,
    init_options_gfx_screen_boxes,
    init_net_screen_boxes,
    init_storage_screen_boxes,
    init_login_screen_boxes,
    init_brief_screen_boxes,
    init_world_screen_boxes,
    init_debrief_screen_boxes,
    init_equip_screen_boxes,
    init_cryo_screen_boxes,
    init_research_screen_boxes,
    init_equip_screen_shapes,
};

// A redraw restarts the widgets of these pages...
constexpr void (*box_restarters[])() = {
    reset_system_menu_boxes_flags,
    reset_sys_scr_shared_boxes_flags,
    reset_brief_screen_boxes_flags,
    reset_heading_screen_boxes_flags,
    reset_debrief_screen_boxes_flags,
    reset_net_screen_boxes_flags,
    reset_world_screen_boxes_flags,
    reset_login_screen_boxes_flags,
    reset_controls_screen_boxes_flags,
    reset_storage_screen_boxes_flags,
    reset_cryo_screen_boxes_flags,
    reset_equip_screen_boxes_flags,
    reset_research_screen_boxes_flags,
    reset_options_audio_boxes_flags,
    reset_options_gfx_boxes_flags,
};

// ...and re-arms the buttons of these.
constexpr void (*button_rearmers[])() = {
    set_flag01_storage_screen_boxes,
    set_flag01_login_screen_boxes,
    set_flag01_main_screen_boxes,
    set_flag01_cryo_screen_boxes,
    set_flag01_research_screen_boxes,
    set_flag01_net_screen_boxes,
    set_flag01_equip_screen_boxes,
    set_flag01_controls_screen_boxes,
    set_flag01_brief_screen_boxes,
    set_flag01_world_screen_boxes,
};

// Calls the hook directly because gui_play_sample offers no loop argument. With no hook installed
// the request is silently dropped.
void play_menu_sample(u16 sample, s16 loop)
{
    if (gui_play_sample_fn != nullptr)
        gui_play_sample_fn(0, sample, 127, 64, 100, loop, 3);
}

// The sample is started looping, so it has to be stopped explicitly, with the same source 0 and
// sample number. That happens when a mission loads and when the game quits.
void start_menu_background_sound()
{
    play_menu_sample(SMP_FE_BACKGROUND, -1);
}

void show_current_page()
{
    if (screentype == ST_NONE)
        return;
    for (const MenuPage &page : menu_pages) {
        if (page.type == screentype) {
            page.show();
            return;
        }
    }
    LqErrorLog("KRVN: %s: No page %d\n", __func__, (int)screentype);
}

void save_menu_screenshot()
{
    // The library takes the next free number in the screenshot directory.
    LqPngSaveScreen("korII", lqDisplay.WScreen, display_palette, false);
}

// Until sample 111 has played out, or two seconds: the sound timers run
// from the event pump, so the wait pumps.
void wait_for_quit_sample()
{
    // The deadline is fixed once, so time spent pumping events counts towards it: a clock of 5000
    // gives 7000, however long each pass takes.
    const s64 until = LqTimerClock() + QUIT_SAMPLE_WAIT_MS;
    while (gui_sample_playing(SMP_FE_QUIT) && LqTimerClock() < until) {
        LqWindowsControl();
        // Yields between checks so that the wait does not spin the processor.
        LqI_SleepShort(10);
    }
    stop_sample_using_heap(0, SMP_FE_BACKGROUND);
}

} // namespace

// Runs when bit 0x04 of reload_menu_flags is served. On first entry bit 0x01 is served just before
// it, so colours and sprites are set up by the time the widgets are created.
void init_screen_boxes()
{
    for (auto init : box_initialisers)
        init();
}

// Runs after the frame is drawn, so the restarted widgets show from the next frame on. The
// background flag it sets is served later in the same show_menu_screen call, unless a mission load
// takes over and clears it.
void menu_screen_redraw()
{
    equip_screen_forget_hovered_weapon();
    reload_background_flag = 1;
    // The map takes back the brief remembered in old_mission_brief, while the brief page activates
    // cities for the brief now open. Both read screentype, so the page switch must already be
    // done.
    if (screentype == ST_WORLDMAP) {
        open_brief = (s16)old_mission_brief;
        activate_cities(0);
    } else if (screentype == ST_MISSION) {
        activate_cities((u16)open_brief);
    }
    for (auto restart : box_restarters)
        restart();
    for (auto rearm : button_rearmers)
        rearm();
    if (!game_projector_speed && screentype != ST_NONE)
        play_menu_sample(SMP_FE_REDRAW, 0);
}

// Turns the pending request into a page and asks for its redraw. It may be called twice in a
// frame: the second call finds 0 and returns without touching edit_flag.
void apply_change_screen()
{
    if (change_screen == 0)
        return;
    // The world map goes back to a brief on CANCEL only when that brief's
    // ACCEPT opened it: every other switch, the map opened again from the
    // bar too, forgets the brief.
    if (change_screen != 3 || screentype != ST_MISSION)
        map_from_mission = 0;
    switch (change_screen) {
    case 1:
        screentype = ST_SYSMENU;
        set_heading_box_text("");
        redraw_screen_flag = 1;
        break;
    case 2:
        screentype = ST_PANET;
        set_heading_box_text(gui_string(GSTR_WORLD_HEADING));
        redraw_screen_flag = 1;
        break;
    case 3:
        set_heading_box_text(gui_string(GSTR_CITIES_HEADING));
        redraw_screen_flag = 1;
        screentype = ST_WORLDMAP;
        // With no city selected the earlier highlight stays, so the map can reopen on the city it
        // last showed.
        if (selected_city_id != CITY_NONE)
            map_hl_city_id = selected_city_id;
        break;
    case 4:
        screentype = ST_CRYO_CHAMBER;
        // The cryo chamber and the equipment page share buttons, so each switches them to its own
        // use before the redraw re-arms them.
        switch_shared_equip_screen_buttons_to_cybmod();
        update_equip_cost_text();
        redraw_screen_flag = 1;
        reset_mod_draw_states();
        break;
    case 5:
        screentype = ST_EQUIPMENT;
        switch_shared_equip_screen_buttons_to_equip();
        update_equip_cost_text();
        redraw_screen_flag = 1;
        break;
    case 6:
        screentype = ST_RESEARCH;
        set_heading_box_text(gui_string(GSTR_RESEARCH_HEADING));
        clear_research_screen();
        redraw_screen_flag = 1;
        break;
    case 7:
        // Dropping the selection means that opening the map next will not replace map_hl_city_id,
        // unless a city is selected in between.
        selected_city_id = CITY_NONE;
        screentype = ST_MISSION;
        brief_load_mission_info();
        redraw_screen_flag = 1;
        break;
    default:
        // Zero has already returned above, so this condition is false for every value that gets
        // here: any request outside 1 to 7 trips the assertion.
        LQASSERT(change_screen == 0, "../../src/menus");
        break;
    }
    // An edit left open on the old page would hold back the redraw just requested, because
    // show_menu_screen skips it while edit_flag is set.
    edit_flag = 0;
    change_screen = 0;
}

// Must run before the page and bar input, and be paired with input_processing_end in the same
// frame.
void input_processing_beg()
{
    // Holding the fire button for thirty frames gives one click, since the latch falls only on
    // release. Calibration also drops the latch, so a button still held when calibration ends
    // counts as a new click.
    if (gui_joy_fire_held() && !controls_calibration_in_progress()) {
        if (!joy_click_latched) {
            joy_click_latched = true;
            simulated_mouse_click = 1;
            lqDisplay.LeftPressed = 1;
            // The pointer is in screen pixels already: the press lands
            // where it is drawn.
            lqDisplay.MousePressX = lqDisplay.MouseX;
            lqDisplay.MousePressY = lqDisplay.MouseY;
        }
    } else {
        joy_click_latched = false;
    }
    // Read after the joystick part, so that a click made there is also cleared at the end of the
    // frame.
    clear_left_button = lqDisplay.LeftPressed != 0;
    clear_right_button = lqDisplay.RightPressed != 0;
    clear_wheel_up = lqDisplay.WheelUpCount != 0;
    clear_wheel_down = lqDisplay.WheelDownCount != 0;
}

// Input that was absent at the start of the frame survives for the next one: if LeftPressed was 0
// then and is 1 now, it stays 1. A wheel count that was already nonzero is zeroed whole, including
// steps added during the frame.
void input_processing_end()
{
    if (clear_left_button && lqDisplay.LeftPressed)
        lqDisplay.LeftPressed = 0;
    if (clear_right_button && lqDisplay.RightPressed)
        lqDisplay.RightPressed = 0;
    if (clear_wheel_up && lqDisplay.WheelUpCount)
        lqDisplay.WheelUpCount = 0;
    if (clear_wheel_down && lqDisplay.WheelDownCount)
        lqDisplay.WheelDownCount = 0;
    clear_left_button = clear_right_button = clear_wheel_up = clear_wheel_down = 0;
}

void mouse_sprite_animate()
{
    static u8 frame;
    if (gameturn & 1) {
        // The mask wraps 7 to 0 and the sprites count from 1, so the pointer cycles through
        // sprites 1 to 8. Stepping on odd turns alone holds each picture for two turns.
        frame = (u8)((frame + 1) & 7);
        LqMouseChangeSprite(sprite_set_entry(fe_mouseptr_sprites_set(), (u16)(frame + 1)));
    }
}

// Sets up a new game: default controls, city data, start date and credits. It also runs again
// after the intro replay, which resets menu_entry_state to 0.
void show_menu_screen_st0()
{
    players_init_default_control_mode();
    std::snprintf(net_unkn2_text, sizeof(net_unkn2_text), "%s", "01234567890");
    if (!setup_front_end_scratch()) {
        // Without its buffers the front end cannot run.
        game_exit_with_failure();
        return;
    }
    load_city_data();
    load_city_prop_text();
    player_mission_agents_toggle_reset(local_player_no);
    global_date_new_game_reset();
    ingame.Credits = 50000;
    login_control.State = LOGIN_STATE_SINGLE;
    screentype = in_network_game ? ST_LOGIN : ST_MAIN;
    // Requests all three reloads; show_menu_screen serves them further on in the same call if
    // back_buffer exists.
    reload_menu_flags |= 0x07;
    // All six pages must be present for page 5 to be borrowed; otherwise saves use the static
    // buffer.
    if (vec_tmap[0] != nullptr && vec_tmap[1] != nullptr && vec_tmap[2] != nullptr && vec_tmap[3] != nullptr &&
        vec_tmap[4] != nullptr && vec_tmap[5] != nullptr) {
        save_game_buffer = vec_tmap[5];
    } else {
        LqErrorLog("KRVN: %s: No texture page 5; save games use a buffer of their own\n", __func__);
        save_game_buffer = own_save_game_buffer;
    }
    net_system_init0();
}

// Picks the page to show after a mission and settles its results. The network flag is cleared in
// the first branch, so code after it already sees a single-player state.
void show_menu_screen_st2()
{
    if (in_network_game) {
        local_player_no = 0;
        net_new_game_prepare();
        net_sessionlist_clear();
        scientists_lost = 0;
        update_mission_time(0);
        in_network_game = 0;
        reset_cryo_and_equip_selections();
        screentype = ST_NET_DEBRIEF;
        redraw_screen_flag = 1;
        set_heading_box_text(gui_string(GSTR_DEBRIEF_HEADING));
    } else {
        update_mission_time(0);
        selected_city_id = CITY_NONE;
        // open_brief counts from 1 and brief_store from 0, so brief 3 reads entry 2. This has to
        // happen before open_brief may be zeroed below; with no valid brief the reference is 0.
        open_ref = (open_brief >= 1 && open_brief <= BRIEFS_MAX_COUNT) ? brief_store[open_brief - 1].RefNum : 0;
        // Any state but 0 and 2 closes the brief and removes its mail. Otherwise the brief stays
        // open and is remembered for the world map to restore.
        if (ingame.CurrentMissionState != 0 && ingame.CurrentMissionState != 2) {
            if (open_brief >= 1 && open_brief <= BRIEFS_MAX_COUNT) {
                // Slot 0 takes a copy of the brief's status because open_brief becomes 0 next, and
                // the research step below then reads its CityDays from slot 0.
                mission_status[0] = mission_status[open_brief];
                delete_mail((u16)(open_brief - 1), 1);
            }
            open_brief = 0;
            if (map_hl_city_id != CITY_NONE)
                clear_city_netscan(map_hl_city_id);
            reset_brief_screen_player_state();
        } else {
            old_mission_brief = (u16)open_brief;
        }
        // A finished game goes to the main menu with no debriefing, research progress or autosave.
        // For a mortal game, saved game 0 is deleted as well.
        if (ingame.GameOver) {
            screentype = ST_MAIN;
            if (ingame.Flags & GamF_MortalGame)
                delete_saved_game(0);
            ingame.GameOver = 0;
        } else {
            // An index outside the status table falls back to slot 0, which keeps the read below
            // in bounds.
            const s16 brief = (open_brief >= 0 && open_brief < MISSION_STATUS_LIMIT) ? open_brief : 0;
            forward_research_progress_after_mission(mission_status[brief].CityDays);
            // Saved after the research step, so that the autosave includes its progress.
            autosave_game();
            screentype = ST_DEBRIEF;
            set_heading_box_text(gui_string(GSTR_DEBRIEF_HEADING));
            redraw_screen_flag = 1;
        }
    }
    load_wep_mod_desc_text();
    load_city_prop_text();
    update_options_screen_state();
    // Bit 0x04 is left out: the widgets made on first entry are still in memory and need no new
    // initialisation.
    reload_menu_flags |= 0x03;
    if (new_mail && screentype != ST_MAIN) {
        // Chooses one of three consecutive samples: a random 8 gives remainder 2, the third of
        // them.
        const u16 r = LqRandomAnyShort();
        play_menu_sample((u16)(SMP_FE_NEW_MAIL_FIRST + r % 3), 0);
    }
    net_system_init2();
}

// Leaves the menus for a mission, or for the map editor when start_into_mission is 0. In the
// editor case the game set-up blocks are skipped, and the screen mode and clean-up steps still
// run.
void show_load_and_prep_mission()
{
    init_random_seed();
    // A recording takes the seed as it is before the game is set up.
    if (!in_network_game && PacketRecord_IsRecord())
        packet_record_keep_seed();
    show_mission_loading_screen();
    if (start_into_mission) {
        ingame.MissionEndCountdown = 0;
        engine_render_lights = 1;
        if (in_network_game) {
            // Mission 0 means none found. With no valid login city, or no mission for that city's
            // map, the game falls back to mission 1.
            u16 missi = 0;
            if (login_control.City != (u8)-1 && login_control.City < CITIES_MAX_COUNT)
                missi = find_first_mission_with_map(cities[login_control.City].MapsNo[0]);
            ingame.NetMission = missi != 0 ? missi : 1;
            ingame.CurrentMission = ingame.NetMission;
        } else {
            update_open_brief();
            // The brief rows count from 0, the open brief from 1.
            ingame.CurrentMission =
                open_brief >= 1 ? find_mission_for_city_in_brief((u16)(open_brief - 1), map_hl_city_id) : 0;
            if (ingame.CurrentMission == 0)
                LqErrorLog("KRVN: %s: Brief %d has no mission for city %d\n", __func__, (int)open_brief,
                    (int)map_hl_city_id);
            load_mission_name_text(ingame.CurrentMission);
            net_player_names_clear();
            net_player_name_set(0, login_name);
        }
    } else {
        LqMouseChangeSprite(sprite_set_entry(pointer_sprites_set(), 1));
        ingame.DisplayMode = DpM_TRANSITION;
    }
    reload_background_flag = 1;
    setup_engine_screen_mode();
    show_simple_load_screen();
    if (start_into_mission) {
        // Playback reads the recorded player data before init_game, so that the game is set up
        // from it. Recording writes its own further down, once the game is set up.
        if (PacketRecord_IsPlayback()) {
            PacketRecord_OpenRead();
            packet_read_whole_player_init();
        }
        init_game(0);
        preprogress_game_turns();
        update_mission_time(1);
        if (in_network_game) {
            // Reset after the preparatory turns, which come first, and before the render clock is
            // set from gameturn below.
            gameturn = 0;
        } else {
            if (map_hl_city_id != CITY_NONE)
                clear_city_netscan(map_hl_city_id);
            mission_result = 0;
            if (PacketRecord_IsRecord()) {
                PacketRecord_OpenWrite();
                packet_write_whole_player_init();
            }
        }
    }
    render_clock_set_turn(gameturn);
    if (start_into_mission) {
        prep_multicolor_sprites();
        generate_shadows_for_multicolor_sprites();
        LqScreenClear(0);
        adjust_mission_engine_to_video_mode();
        embanim_reinit(1);
        embanim_do_next_frame(1);
        if (in_network_game) {
            // The value 3 sets bits 0 and 1, which leaves two players in the mask.
            if (!netgame_service_is_multi_client_capable())
                ingame.PlayersMask = 3;
            ingame.DetailLevel = 0;
            bang_set_detail(1);
        }
        // Drops the mouse state left over from the menus, so that the click that started the
        // mission is not taken as an order in it.
        lqDisplay.LeftHeld = 0;
        lqDisplay.LeftPressed = 0;
    }
    // Both requests are cleared once served; left set, they would load the mission again the next
    // time the menu frame runs.
    map_editor = 0;
    start_into_mission = 0;
    // Cancels the reload requested above and by any redraw in this frame, since the menu
    // background is no longer wanted.
    reload_background_flag = 0;
    net_system_reset();
    stop_sample_using_heap(0, SMP_FE_BACKGROUND);
}

// The order matters: entry set-up, reloads, bars and page with their input, rendering, then page
// changes. Requests made by a page are thus acted on after it has been drawn.
void show_menu_screen()
{
    if (menu_entry_state == 0) {
        menu_entry_state = 1;
        show_menu_screen_st0();
        start_menu_background_sound();
    } else if (menu_entry_state == 2) {
        menu_entry_state = 1;
        show_menu_screen_st2();
        start_menu_background_sound();
    }
    // Without the back buffer there is nothing to draw into, so the frame ends here. Any entry
    // set-up has already run by then.
    if (back_buffer == nullptr)
        return;
    if (lqDisplay.ScreenMode != screen_mode_menu) {
        LqMouseReset();
        LqScreenClear(0);
        setup_screen_mode(screen_mode_menu);
        // A mode switch calls for colours and sprites to be set again; the bit is served just
        // below, before anything is drawn.
        reload_menu_flags |= 0x01;
    }
    if (reload_menu_flags & 0x01) {
        reload_menu_flags &= (u8)~0x01;
        init_purple_mode_colors_and_sprites();
        my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
    }
    if (reload_menu_flags & 0x04) {
        reload_menu_flags &= (u8)~0x04;
        init_screen_boxes();
    }
    if (reload_menu_flags & 0x02) {
        reload_menu_flags &= (u8)~0x02;
        init_brief_screen_scanner();
    }
    if (screentype == ST_MAIN) {
        replay_intro_timer++;
        // The count is raised first, so the intro starts on the 1101st frame in a row on the main
        // menu. Leaving that page for even one frame restarts the count.
        if (replay_intro_timer > INTRO_REPLAY_FRAMES) {
            play_smacker_then_back_to_menu(0);
            replay_intro_timer = 0;
            menu_entry_state = 0;
            return;
        }
    } else {
        replay_intro_timer = 0;
    }
    // Starts just past one screen of pixels: at 640 by 480 that is 307200. It is set anew each
    // frame, before the bars and the page are drawn.
    text_buf_pos = lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight;
    show_purple_status_top_bar();
    if (is_purple_apps_selection_bar_visible())
        show_purple_apps_selection_bar();
    // Going from a debriefing to a brief is applied early, so the brief itself is drawn in this
    // frame. Other switches wait for the call after rendering.
    if ((screentype == ST_DEBRIEF || screentype == ST_NET_DEBRIEF) && change_screen == 7)
        apply_change_screen();
    input_processing_beg();
    input_date_time();
    show_current_page();
    // The bar stays visible under the alert but takes no input, so the page cannot be switched
    // from there.
    if (is_purple_apps_selection_bar_visible() && screentype != ST_ALERT_BOX)
        input_purple_apps_selection_bar();
    if (lqKeyOn[KC_F12]) {
        // Clearing the key state makes one press give one screenshot rather than one per frame
        // while it is held.
        lqKeyOn[KC_F12] = 0;
        post_render_action = 1;
    }
    input_processing_end();
    if (login_control.State == 5) {
        net_unkn_func_33();
    } else if (login_control.State == 8) {
        // Setting this here makes the mission load start at the end of this same frame, after the
        // network player numbers below are filled in.
        start_into_mission = 1;
        in_network_game = 1;
        redraw_screen_flag = 1;
        local_player_no = LqNetworkPlayerNumber();
        net_players_num = LqNetworkSessionNumberPlayers();
        switch_net_screen_boxes_to_initiate();
        net_players_copy_equip_and_cryo_now();
        net_player_chat_init();
    }
    // Must precede draw_purple_screen: back_buffer keeps the work screen as it was before the draw
    // list was rendered. The size allows one byte per pixel.
    LqMemoryCopy(lqDisplay.WScreen, back_buffer,
        (size_t)(lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight));
    draw_purple_screen();
    if (post_render_action == 1) {
        save_menu_screenshot();
        post_render_action = 0;
    }
    update_date_time();
    apply_change_screen();
    // Handled after apply_change_screen, so that a page switch made in the same frame is the page
    // remembered beneath the alert.
    if (show_alert) {
        reset_alert_screen_boxes_flags();
        edit_flag = 0;
        // An alert raised over the alert keeps the page beneath both.
        if (screentype != ST_ALERT_BOX)
            old_screentype = screentype;
        show_alert = 0;
        screentype = ST_ALERT_BOX;
        set_flag01_alert_screen_boxes();
        redraw_screen_flag = 1;
    }
    if (screentype != logged_page) {
        LqSyncLog("KRVN: %s: Page %d\n", __func__, (int)screentype);
        logged_page = screentype;
    }
    // While a text is being edited the request is kept, not dropped, so the widgets restart once
    // editing ends.
    if (redraw_screen_flag && !edit_flag) {
        redraw_screen_flag = 0;
        menu_screen_redraw();
    }
    mouse_sprite_animate();
    // A mission or editor start takes precedence over the background reload. State 2 makes the
    // next menu frame run show_menu_screen_st2.
    if (start_into_mission || map_editor) {
        show_load_and_prep_mission();
        menu_entry_state = 2;
    } else if (reload_background_flag) {
        reload_background();
        reload_background_flag = 0;
    }
    // Placed last, so that the final frame is already drawn while the farewell sample plays out.
    if (exit_game)
        wait_for_quit_sample();
}
