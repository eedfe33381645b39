// Display modes and screen glue between the game and the base library screen.
#include "display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "confini.h"
#include "control.h"
#include "dirs.h"
#include "game.h"
#include "hud.h"
#include "lqbase.h"
#include "lqfile.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "fetext.h"
#include "menus.h"
#include "poly.h"
#include "renderer.h"
#include "user_settings.h"

// Sets screen modes, keeps the screen lock balanced round set-ups and presents, and loads the
// palettes whose colours brightness changes start from. Mode changes run through
// setup_simple_screen_mode or setup_screen_mode; adjust_mission_engine_to_video_mode must follow a
// change made during a mission, as it reads the new mode back from lqDisplay and reloads the
// graphics that depend on it. Presenting goes through swap_wscreen, which gives up the lock for
// the swap and takes it again. Drawing into a private buffer redirects lqDisplay itself, so the
// saved state must be loaded back before the screen is used again. The palette functions share
// display_palette, which is null until the start-up files are loaded.
u8 *display_palette;
u16 text_window_x1, text_window_y1, text_window_x2, text_window_y2;

// Game key of the perspective option (keyboard default "F").
static constexpr int GKEY_VIEW_PERSPECTIVE = 24;
// The perspective option of the game options.
static constexpr int GAME_OPTION_PERSPECTIVE = 4;

/******************************************************************************/
// Modes

static const TqScreenModeInfo *display_mode_info(s32 mode)
{
    // An index outside the table gets the record of mode 0, so callers have a record to test; a
    // Width of 0 in it marks a mode that cannot be set.
    if (mode < 0 || mode >= lqScreenModeInfoNum)
        return LqScreenGetModeInfo(0);
    return LqScreenGetModeInfo((u16)mode);
}

void setup_simple_screen_mode(s32 mode)
{
    LqSyncLog("KRVN: %s: Mode %d\n", __func__, (int)mode);
    const TqScreenModeInfo *mdinfo = display_mode_info(mode);
    // An unusable mode leaves the screen as it was and is only logged; setup_screen_mode falls
    // back to mode 1 instead.
    if (mdinfo->Width == 0) {
        LqErrorLog("KRVN: %s: Simple video mode %d is invalid\n", __func__, (int)mode);
        return;
    }
    if (LqScreenSetup((u16)mode, mdinfo->Width, mdinfo->Height, display_palette) != 1) {
        // As for a game mode: the base library has logged why, and without a
        // screen nothing can be shown.
        game_quit_with_failure();
    }
    mouse_update_on_screen_mode_change(0);
}

void setup_screen_mode(s32 mode)
{
    LqSyncLog("KRVN: %s: Mode %d\n", __func__, (int)mode);
    const TqScreenModeInfo *mdinfo = display_mode_info(mode);
    if (mdinfo->Width == 0) {
        LqErrorLog("KRVN: %s: Game video mode %d is invalid\n", __func__, (int)mode);
        mode = 1;
        mdinfo = display_mode_info(mode);
    }
    // The set-up runs with the screen unlocked. The earlier state is remembered so that a caller
    // holding the lock still holds it afterwards, and one without it gets none.
    TqBool was_locked = LqScreenIsLocked();
    if (was_locked)
        LqScreenUnlock();
    if (LqScreenSetup((u16)mode, mdinfo->Width, mdinfo->Height, display_palette) != 1) {
        // The base library has logged why; the game cannot go on without a screen.
        game_quit_with_failure();
    }
    if (was_locked)
        display_lock();
    mouse_update_on_screen_mode_change(1);
    // The renderer gets the work buffer and sizes as they stand after the set-up and the new lock;
    // called earlier, it would be given those of the previous mode.
    setup_vecs(lqDisplay.WScreen, vec_tmap[0], lqDisplay.PhysicalScreenWidth, lqDisplay.PhysicalScreenWidth,
        lqDisplay.PhysicalScreenHeight);
}

void display_set_full_screen(TqBool full)
{
    // The windowed flag only counts for the first set-up, which opens the window.
    if (lqWindow != nullptr || lqScreenSurface != nullptr)
        return;
    // The table is walked from mode 1 to the first entry without a width, so entries behind such a
    // gap keep their flags.
    for (s32 mode = 1; mode < LQ_SCREEN_MODES_MAX && mode < lqScreenModeInfoNum; mode++) {
        TqScreenModeInfo *mdinfo = LqScreenGetModeInfo((u16)mode);
        if (mdinfo->Width == 0)
            break;
        if (full)
            mdinfo->ModeFlags &= ~LQ_VMF_WINDOWED;
        else
            mdinfo->ModeFlags |= LQ_VMF_WINDOWED;
    }
}

void display_set_lowres_stretch(TqBool stretch)
{
    // 400 is the smallest surface dimension allowed with stretching on; 1 is a floor that no
    // usable mode falls below.
    LqScreenSetMinScreenSurfaceDimension(stretch ? 400 : 1);
}

/******************************************************************************/
// Locking and presenting

s32 display_lock(void)
{
    // Locks do not nest: a call with the lock already held takes no second one, so a single
    // display_unlock ends it for the outer caller too. Code that may run inside a locked part has
    // to test LqScreenIsLocked first, as show_black_screen does.
    if (LqScreenIsLocked())
        return 1;
    for (s32 i = 0; i < DISPLAY_LOCK_TRIES; i++) {
        if (LqScreenLock() == 1)
            return 1;
    }
    LqErrorLog("KRVN: %s: Could not lock the screen after %d tries\n", __func__, (int)DISPLAY_LOCK_TRIES);
    return -1;
}

void display_unlock(void)
{
    LqScreenUnlock();
}

s32 swap_wscreen(void)
{
    // The swap is made unlocked and the lock is then restored if it was held. The result is that
    // of the swap, except that a lock that cannot be retaken turns it into -1, even after a good
    // swap.
    TqBool was_locked = LqScreenIsLocked();
    if (was_locked)
        LqScreenUnlock();
    s32 ret = LqScreenSwap();
    if (was_locked && display_lock() != 1)
        ret = -1;
    return ret;
}

s32 screen_idle_update(void)
{
    swap_wscreen();
    // The result of the swap is dropped: the idle handler reports 1 even when a present failed.
    return 1;
}

s32 screen_idle_update_initialize(void)
{
    if (LqRegisterIdleHandler(screen_idle_update) != 1)
        return -1;
    return 1;
}

void show_black_screen(void)
{
    // Clearing needs the lock, so it is taken here only when the caller has none, and only then
    // given back. The lock state after the call is the one before it.
    TqBool was_locked = LqScreenIsLocked();
    if (!was_locked)
        display_lock();
    LqScreenClear(0);
    if (!was_locked)
        display_unlock();
    swap_wscreen();
}

/******************************************************************************/
// Private buffers

void screen_save_backup_buffer(ScreenBufBkp *bkp)
{
    // The record holds one state, and a second save into it overwrites the first. Nested
    // redirections therefore need a ScreenBufBkp each, loaded back in reverse order.
    bkp->WScreen = lqDisplay.WScreen;
    bkp->PhysicalScreenWidth = lqDisplay.PhysicalScreenWidth;
    bkp->PhysicalScreenHeight = lqDisplay.PhysicalScreenHeight;
    bkp->GraphicsScreenWidth = lqDisplay.GraphicsScreenWidth;
    bkp->GraphicsScreenHeight = lqDisplay.GraphicsScreenHeight;
    LqScreenStoreGraphicsWindow(&bkp->GWindow);
}

void screen_switch_to_custom_buffer(ScreenBufBkp *bkp, u8 *buf, s32 width, s32 height)
{
    // The save has to come first, as the lines below overwrite the very fields it copies. The
    // width also becomes the physical width, so the rows of buf follow each other without padding;
    // buf stays the caller's and must outlive the redirection.
    screen_save_backup_buffer(bkp);
    lqDisplay.WScreen = buf;
    lqDisplay.PhysicalScreenWidth = width;
    lqDisplay.PhysicalScreenHeight = height;
    lqDisplay.GraphicsScreenWidth = width;
    lqDisplay.GraphicsScreenHeight = height;
    LqScreenSetGraphicsWindow(0, 0, width, height);
}

void screen_load_backup_buffer(const ScreenBufBkp *bkp)
{
    lqDisplay.WScreen = bkp->WScreen;
    lqDisplay.PhysicalScreenWidth = bkp->PhysicalScreenWidth;
    lqDisplay.PhysicalScreenHeight = bkp->PhysicalScreenHeight;
    lqDisplay.GraphicsScreenWidth = bkp->GraphicsScreenWidth;
    lqDisplay.GraphicsScreenHeight = bkp->GraphicsScreenHeight;
    LqScreenLoadGraphicsWindow(&bkp->GWindow);
}

/******************************************************************************/
// Covering areas

s32 cover_screen_rect_with_sprite(s16 x, s16 y, u16 w, u16 h, const TqSprite *spr)
{
    if (spr == nullptr || spr->Width == 0 || spr->Height == 0)
        return -1;
    s32 ret = -1;
    // Whole tiles are drawn, so the last row and column may reach past the rectangle: a width of
    // 100 with a sprite 32 wide draws at x+0, 32, 64 and 96 and ends at x+128. A caller needing a
    // sharp edge must set a graphics window. The result is that of the last tile, or -1 when w or
    // h is 0 and nothing was drawn.
    for (s32 sy = y; sy < y + h; sy += spr->Height) {
        for (s32 sx = x; sx < x + w; sx += spr->Width)
            ret = LqSpriteDraw(sx, sy, spr);
    }
    return ret;
}

s32 cover_screen_rect_with_raw_file(s16 x, s16 y, u16 w, u16 h, const char *fname)
{
    if (w == 0 || h == 0 || fname == nullptr)
        return -1;
    // The file must hold exactly the picture: anything else is refused
    // rather than read past the end of the buffer.
    s32 expect = (s32)w * (s32)h;
    s32 len = LqFileLengthRnc(fname);
    if (len != expect) {
        LqErrorLog("KRVN: %s: Raw image \"%s\" is %d bytes long, expected %dx%d\n", __func__, fname, (int)len,
            (int)w, (int)h);
        return -1;
    }
    std::vector<u8> pixels((size_t)expect);
    if (LqFileLoadAt(fname, pixels.data()) != expect)
        return -1;
    // The picture goes to the screen through a temporary surface. Each way out after its creation
    // has to release it.
    TqScreenSurface surf;
    LqScreenSurfaceInit(&surf);
    if (LqScreenSurfaceCreate(&surf, w, h) != 1)
        return -1;
    u8 *dst = (u8 *)LqScreenSurfaceLock(&surf);
    if (dst == nullptr) {
        LqScreenSurfaceRelease(&surf);
        return -1;
    }
    // The surface's rows may be padded beyond its width.
    for (s32 row = 0; row < h; row++)
        memcpy(dst + (size_t)row * surf.pitch, pixels.data() + (size_t)row * w, w);
    LqScreenSurfaceUnlock(&surf);
    // The blit to the screen runs with the lock released. It is taken again below without looking
    // at the state on entry, so this suits callers that hold the lock; the failure returns above
    // leave the lock alone.
    display_unlock();
    TqRect rect = {0, 0, w, h};
    s32 ret = LqScreenSurfaceBlit(&surf, (u32)(s32)x, (u32)(s32)y, &rect, LQ_SBF_TO_SCREEN);
    LqScreenSurfaceRelease(&surf);
    display_lock();
    return ret;
}

void my_set_text_window(u16 x, u16 y, u16 w, u16 h)
{
    text_window_x1 = x;
    text_window_y1 = y;
    // The second corner is inclusive: x = 10 and w = 100 give 10 to 109. Both sizes should be at
    // least 1, as w = 0 at x = 0 would wrap to 65535.
    text_window_x2 = (u16)(x + w - 1);
    text_window_y2 = (u16)(y + h - 1);
}

/******************************************************************************/
// Palette and brightness

// Loads a 768-byte palette file into display_palette; a file of another size
// is refused, it would not fit.
static s32 display_palette_load_file(const char *fname)
{
    if (display_palette == nullptr) {
        LqErrorLog("KRVN: %s: No palette buffer to load \"%s\" into\n", __func__, fname);
        return -1;
    }
    s32 len = LqFileLengthRnc(fname);
    if (len != DISPLAY_PALETTE_SIZE) {
        LqErrorLog("KRVN: %s: Palette \"%s\" is %d bytes long, expected %d\n", __func__, fname, (int)len,
            (int)DISPLAY_PALETTE_SIZE);
        return -1;
    }
    // Only the buffer changes here; the colours shown follow when the caller sets them, as
    // setup_engine_screen_mode does with LqPaletteSet.
    if (LqFileLoadAt(fname, display_palette) != DISPLAY_PALETTE_SIZE)
        return -1;
    return 1;
}

s32 ingame_palette_load(s32 pal_id)
{
    char fname[64];
    snprintf(fname, sizeof(fname), "qdata/pal%d.dat", (int)pal_id);
    return display_palette_load_file(fname);
}

void ingame_palette_reload(void)
{
    // The thermal view replaces the mission's palette with number 3, so the flag must be changed
    // before this call for the right file to be read. A failed load is not passed on to the
    // caller.
    if (ingame.Flags & GamF_ThermalView)
        ingame_palette_load(3);
    else
        ingame_palette_load(ingame.MissionPalette);
}

void change_brightness(s16 delta)
{
    // Reading the file again first makes the change start from its own colours in display_palette,
    // not from what an earlier step left there.
    ingame_palette_reload();
    change_brightness_from_normal(delta);
}

void set_user_selected_brightness(void)
{
    // The chosen level has to be in momentary_brightness before the call, since the delta of 0
    // adds nothing of its own.
    momentary_brightness = user_sel_brightness;
    change_brightness(0);
}

void reset_user_selected_brightness(void)
{
    ingame_palette_reload();
    // This must be cleared before the next call, which copies it into momentary_brightness.
    user_sel_brightness = 0;
    set_user_selected_brightness();
}

void set_brightness_fadedout(void)
{
    momentary_brightness = 0;
    // The components have 6 bits, 0 to 63, so a delta of -64 is larger than the brightest of them.
    change_brightness(-64);
}

/******************************************************************************/
// Mode changes of the game

void setup_initial_screen_mode(void)
{
    s32 mode = game_high_resolution ? screen_mode_game_hi : screen_mode_game_lo;
    lqDisplay.ScreenMode = (u16)mode;
    setup_simple_screen_mode(mode);
    show_black_screen();
    // The tables are worked out from the palette, so without one they are skipped and the start
    // goes on. The ghost table's 50 and file name are repeated in setup_engine_screen_mode, and
    // the two places must agree.
    if (display_palette != nullptr) {
        LqColourTablesLoad(display_palette, "data/tables.dat");
        LqGhostTableGenerate(display_palette, 50, "data/korghost.tab");
    } else {
        LqErrorLog("KRVN: %s: Palette not ready - skipping colour tables setup\n", __func__);
    }
    if (screen_idle_update_initialize() != 1)
        LqErrorLog("KRVN: %s: Idle screen update not registered - expect choppy mouse\n", __func__);
}

s32 setup_engine_screen_mode(void)
{
    if (display_palette_load_file("qdata/pal.pal") == 1)
        LqPaletteSet(display_palette);
    s32 mode = game_high_resolution ? screen_mode_game_hi : screen_mode_game_lo;
    // The mode is set only when it differs, which spares a needless set-up of the screen. The
    // tables below are loaded in either case, and only the ghost table's result is returned.
    if (lqDisplay.ScreenMode != mode)
        setup_screen_mode(mode);
    LqColourTablesLoad(display_palette, "data/tables.dat");
    return LqGhostTableLoad(display_palette, 50, "data/korghost.tab");
}

TqBool adjust_mission_engine_to_video_mode(void)
{
    // The flag follows the mode really in use, so it is right after a fallback in
    // setup_screen_mode as well.
    game_high_resolution = (lqDisplay.ScreenMode == screen_mode_game_hi);
    // Fixed-point scaling by 295/256, about 1.15: a minimum of 256 gives 295, and one of 100 gives
    // 115.
    overall_scale = (u16)((get_overall_scale_min() * 295) >> 8);
    // The three results are collected before they are tested, so one failed load does not keep the
    // others from running.
    int r1 = load_pop_sprites_for_current_mode();
    int r2 = load_mouse_pointers_sprites_for_current_mode();
    int r3 = load_small_font_for_current_ingame_mode();
    render_area_a = render_area_b = (u16)get_render_area_for_zoom(user_zoom_min);
    init_scanner_colour();
    srm_scanner_size_update();
    return (r1 != -1 && r2 != -1 && r3 != -1);
}

void screen_mode_switch_to_next(void)
{
    // From the low mode this goes to the high one; from any other mode it goes to the low one.
    s32 mode = (lqDisplay.ScreenMode == screen_mode_game_lo) ? screen_mode_game_hi : screen_mode_game_lo;
    setup_screen_mode(mode);
    adjust_mission_engine_to_video_mode();
}

s32 game_graphics_inputs(void)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY && ingame.DisplayMode != DpM_UNKN_3B)
        return 0;
    if (in_network_game && get_player_control_mode(local_player_no) == 17)
        return 0;
    // The key is cleared once it is handled, so that one press changes the option one time and not
    // again at the next call. F8 below works the same way.
    if (is_gamekey_pressed(GKEY_VIEW_PERSPECTIVE)) {
        clear_gamekey_pressed(GKEY_VIEW_PERSPECTIVE);
        game_option_inc(GAME_OPTION_PERSPECTIVE);
    }
    if (lqKeyOn[KC_F8]) {
        lqKeyOn[KC_F8] = 0;
        screen_mode_switch_to_next();
    }
    return 0;
}

void show_simple_load_screen(void)
{
    LqScreenClear(0);
    // The font has to be set before the text is measured, as both sizes depend on it. Half the
    // space left over centres the text: 640 - 100 = 540 puts it at x = 270.
    lqFontPtr = small_font_set();
    const char *text = gui_strings[GSTR_STARTING_UP];
    if (text != nullptr) {
        s32 x = (lqDisplay.GraphicsScreenWidth - LqTextStringWidth(text)) >> 1;
        s32 y = (lqDisplay.GraphicsScreenHeight - LqTextStringHeight(text)) >> 1;
        LqTextDraw(x, y, text);
    }
    swap_wscreen();
}

s32 prep_multicolor_sprites(void)
{
    s32 ret = load_multicolor_sprites(game_dirs[DirPlace_Data].path);
    // This runs after a failed load too; the failure is logged and returned as -1, and the caller
    // decides what it means.
    setup_multicolor_sprites();
    if (ret == -1)
        LqErrorLog("KRVN: %s: Some files were not loaded successfully\n", __func__);
    return ret;
}
