// The storage page of the system menu: eight slot rows that follow the
// list's scroll position, the mortal game's own row under them, the typed
// slot name, LOAD, SAVE and NEW MORTAL; and the mortal game's automatic save
// and its removal when the game is lost.
#include "festorage.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "dirs.h"
#include "display.h"
#include "femain.h"
#include "fetext.h"
#include "feworld.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqfile.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "menus.h"
#include "mission.h"
#include "mydraw.h"
#include "purpldrw.h"
#include "purpldrwlst.h"
#include "savegame.h"
#include "mission_end.h"

ScreenTextBox storage_slots_box;
ScreenButton storage_LOAD_button;
ScreenButton storage_SAVE_button;
ScreenButton storage_NEW_MORTAL_button;
u8 storage_row_hover[STORAGE_ROWS + 1];

namespace {

enum StorageStrings : u16 {
    GSTR_ST_TITLE = 408,
    GSTR_ST_LOAD = 438,
    GSTR_ST_NEW_MORTAL = 482,
};
enum StorageColours : u8 {
    ST_COLOUR_CELL = 243,
};
constexpr u16 ST_STATIC_DRAWN = 0x8000;
constexpr s32 ST_SCROLL_HEIGHT = 208;
constexpr s32 ST_SCROLL_OFFSET = 27;
constexpr s32 ST_NUMBER_CELL_W = 30;
constexpr s32 ST_NAME_CELL_X = 37;
constexpr s32 ST_NAME_CELL_W = 362;
constexpr s32 ST_MORTAL_ROW_Y = 237;

u8 storage_load_cb(u8 click)
{
    (void)click;
    return (u8)load_game_slot();
}

u8 storage_save_cb(u8 click)
{
    (void)click;
    return (u8)save_game_slot();
}

u8 storage_new_mortal_cb(u8 click)
{
    (void)click;
    return (u8)do_storage_NEW_MORTAL();
}

// The row's hover latch: the hover sample once each time the pointer
// enters the row.
void storage_row_hover_sample(s32 row, TqBool over)
{
    if (!over) {
        storage_row_hover[row] = 0;
        return;
    }
    if (storage_row_hover[row])
        return;
    storage_row_hover[row] = 1;
    gui_play_sample(SMP_FE_HOVER, 1);
}

// A numbered slot's name is typed at once; the mortal slot's is not. The
// name starts as the row shows it: the slot's file's, or what was typed for
// it before when it is chosen again.
void storage_choose_slot(s16 slot, const char *name)
{
    lqDisplay.LeftPressed = 0;
    if (slot != 0 && name != save_slot_name)
        LqStringCopy(save_slot_name, name, sizeof(save_slot_name));
    save_slot = slot;
    LqSyncLog("KRVN: %s: Slot %d\n", __func__, (int)slot);
    if (slot != 0) {
        edit_flag = 1;
        reset_buffered_keys();
    }
}

void storage_static_part(ScreenTextBox *box)
{
    const s32 x = box->X, y0 = box->Y + box->ScrollWindowOffset + 3;
    lqDisplay.DrawFlags = DRAW_TRANS1;
    for (s32 r = 0; r <= STORAGE_ROWS; r++) {
        const s32 y = (r < STORAGE_ROWS) ? y0 + r * STORAGE_ROW_PITCH : y0 + ST_MORTAL_ROW_Y;
        draw_box_purple_list(x + 3, y, ST_NUMBER_CELL_W, STORAGE_ROW_HEIGHT, ST_COLOUR_CELL);
        draw_box_purple_list(x + ST_NAME_CELL_X, y, ST_NAME_CELL_W, STORAGE_ROW_HEIGHT, ST_COLOUR_CELL);
    }
    lqDisplay.DrawFlags = 0;
    lqFontPtr = med_font_set();
    my_set_text_window((u16)x, (u16)box->Y, box->Width, box->Height);
    lqDisplay.DrawFlags = TXTDF_ALIGN_CENTRE;
    draw_text_purple_list2(-3, 2, gui_string(GSTR_ST_TITLE), 0);
    lqDisplay.DrawFlags = 0;
    copy_text_box_beside_scroll_column(box);
    box->Flags |= ST_STATIC_DRAWN;
}

// One slot row at text-window Y y: number cell and name. The chosen
// numbered slot shows and edits its own kept name in place of its file's.
void storage_draw_row(s32 row, s32 y, s16 slot, char *name, const char *number)
{
    if (slot != 0 && slot == save_slot)
        name = save_slot_name;
    const s32 wx = text_window_x1, wy = text_window_y1;
    const TqBool over = mouse_move_over_box_coords(wx, wy + y, wx + ST_NAME_CELL_X + ST_NAME_CELL_W - 1,
        wy + y + STORAGE_ROW_HEIGHT - 1);
    if (lqDisplay.LeftPressed && mouse_down_over_box_coords(wx, wy + y, wx + ST_NAME_CELL_X + ST_NAME_CELL_W - 1,
                                     wy + y + STORAGE_ROW_HEIGHT - 1))
        storage_choose_slot(slot, name);
    storage_row_hover_sample(row, over);
    const TqBool chosen = save_slot == slot;
    const u16 tr = (over || chosen) ? 0 : (u16)TXTDF_TRANSLUCENT;
    const u16 wx1 = text_window_x1, wy1 = text_window_y1;
    const u16 ww = (u16)(text_window_x2 - text_window_x1 + 1), wh = (u16)(text_window_y2 - text_window_y1 + 1);
    my_set_text_window(wx1, wy1, 32, wh);
    lqDisplay.DrawFlags = (u16)((u16)TXTDF_ALIGN_CENTRE | (u16)PDF_HOTSPOT | tr);
    draw_text_purple_list2(0, y + 6, number, 0);
    my_set_text_window(wx1, wy1, ww, wh);
    lqDisplay.DrawFlags = (u16)(slot == 0 ? (chosen ? 0 : TXTDF_TRANSLUCENT) : tr);
    if (chosen && edit_flag && slot != 0) {
        // The Enter that ends the name is taken here: the application bar
        // would act on it once editing is over.
        if (user_read_value(name, STORAGE_NAME_MAX, URV_CAPITALS)) {
            edit_flag = 0;
            clear_key_pressed(KC_RETURN);
        }
    }
    draw_text_purple_list2(39, y + 6, name, 0);
    if (chosen && edit_flag && slot != 0 && (gameturn & 1)) {
        const s32 w = my_string_width(name);
        draw_text_purple_list2(39 + w, y + 6, "-", 0);
    }
    lqDisplay.DrawFlags = 0;
}

} // namespace

void init_storage_screen_boxes()
{
    init_screen_text_box(&storage_slots_box, 213, 72, 420, 354, 6, med2_font_set(), 1);
    storage_slots_box.DrawTextFn = show_menu_storage_slots_box;
    storage_slots_box.ScrollWindowHeight = ST_SCROLL_HEIGHT;
    storage_slots_box.Lines = STORAGE_LIST_LINES;
    storage_slots_box.LineHeight = STORAGE_ROW_PITCH;
    storage_slots_box.ScrollWindowOffset += ST_SCROLL_OFFSET;
    storage_slots_box.Flags |= GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar;
    init_screen_button(&storage_LOAD_button, 219, 405, gui_string(GSTR_ST_LOAD), 6, med2_font_set(), 1, 0);
    storage_LOAD_button.CallBackFn = storage_load_cb;
    init_screen_button(&storage_SAVE_button, (s16)(storage_LOAD_button.Width + 223), 405, gui_string(GSTR_SAVE),
        6, med2_font_set(), 1, 0);
    storage_SAVE_button.CallBackFn = storage_save_cb;
    init_screen_button(&storage_NEW_MORTAL_button, 627, 405, gui_string(GSTR_ST_NEW_MORTAL), 6, med2_font_set(), 1,
        GBxFlg_AnimRestarted);
    storage_NEW_MORTAL_button.CallBackFn = storage_new_mortal_cb;

    const s32 S = unkn13_SYSTEM_button.X, Wg = lqDisplay.GraphicsScreenWidth;
    const s32 T = system_screen_shared_header_box.Y + system_screen_shared_header_box.Height;
    ScreenTextBox *box = &storage_slots_box;
    box->X = (s16)(Wg - S - box->Width);
    box->Y = (s16)(T + (435 - T - box->Height) / 2);
    const s16 by = (s16)(box->Y + box->Height - storage_LOAD_button.Height - 5);
    storage_LOAD_button.X = (s16)(box->X + 6);
    storage_LOAD_button.Y = by;
    storage_SAVE_button.X = (s16)(box->X + storage_LOAD_button.Width + 10);
    storage_SAVE_button.Y = by;
    storage_NEW_MORTAL_button.X = (s16)(Wg - S - 6 - storage_NEW_MORTAL_button.Width);
    storage_NEW_MORTAL_button.Y = by;
}

void storage_list_from_first_slot()
{
    save_slot_base = 0;
    save_slot = -1;
    save_slot_name[0] = '\0';
    load_save_slot_names();
}

void reset_storage_screen_boxes_flags()
{
    storage_slots_box.Flags = (u16)(GBxFlg_RestartAnim | GBxFlg_TextBoxScrollBar | GBxFlg_TextBoxKeepScrollBar);
}

void set_flag01_storage_screen_boxes()
{
    for (ScreenButton *b : {&storage_LOAD_button, &storage_SAVE_button, &storage_NEW_MORTAL_button})
        b->Flags |= GBxFlg_RestartAnim;
}

void skip_flashy_draw_storage_screen_boxes()
{
    storage_slots_box.Flags |= GBxFlg_SkipAnim;
    for (ScreenButton *b : {&storage_LOAD_button, &storage_SAVE_button, &storage_NEW_MORTAL_button})
        b->Flags |= GBxFlg_SkipAnim;
}

void mark_storage_screen_boxes_redraw()
{
    storage_slots_box.Flags &= (u16)(0x5ffb);
}

u8 show_menu_storage_slots_box(ScreenTextBox *box)
{
    if (box->TextTopLine != save_slot_base) {
        save_slot_base = box->TextTopLine;
        load_save_slot_names();
        // The chosen slot keeps its name; scrolled out of the list, its
        // name is no longer typed (the keys would go to a row not shown).
        if (edit_flag && save_slot > 0 && !save_slot_in_view())
            edit_flag = 0;
    }
    if (box->Timer == GBX_TIMER_SKIPPED) {
        box->TextFadePos = 15;
        for (ScreenButton *b : {&storage_LOAD_button, &storage_SAVE_button, &storage_NEW_MORTAL_button})
            b->Flags |= GBxFlg_SkipAnim;
    }
    if (!(box->Flags & ST_STATIC_DRAWN))
        storage_static_part(box);

    // Rows line up with their cells: the text window starts at the cells'
    // top, numbers are centred in the number cell, names 2 pixels into theirs.
    my_set_text_window((u16)(box->X + 1), (u16)(box->Y + box->ScrollWindowOffset + 3), (u16)(box->Width - 20),
        (u16)(ST_MORTAL_ROW_Y + STORAGE_ROW_HEIGHT));
    lqFontPtr = box->Font;
    s32 y = 0;
    for (s32 row = 0; row < STORAGE_ROWS && y <= box->ScrollWindowHeight; row++, y += STORAGE_ROW_PITCH) {
        const s16 slot = (s16)(save_slot_base + row + 1);
        char number[8];
        std::snprintf(number, sizeof(number), "%d", (int)slot);
        storage_draw_row(row, y, slot, save_slot_names[row], loctext_to_gtext(number));
    }
    if (save_active_desc[0] != '\0') {
        static const char mortal_letter[] = "M";
        storage_draw_row(STORAGE_ROWS, ST_MORTAL_ROW_Y, 0, save_active_desc, mortal_letter);
    } else {
        storage_row_hover[STORAGE_ROWS] = 0;
    }
    storage_LOAD_button.DrawFn(&storage_LOAD_button);
    if (!restore_savegame)
        storage_SAVE_button.DrawFn(&storage_SAVE_button);
    storage_NEW_MORTAL_button.DrawFn(&storage_NEW_MORTAL_button);
    return 1;
}

void show_storage_screen()
{
    if (storage_slots_box.DrawFn == nullptr)
        return;
    // The list restarts whenever the sub-screen is entered, and LOAD, SAVE
    // and NEW MORTAL open again with it.
    if (storage_slots_box.Flags & GBxFlg_RestartAnim)
        set_flag01_storage_screen_boxes();
    if (page_skip_key_pressed() || (game_projector_speed && (storage_slots_box.Flags & GBxFlg_RestartAnim)))
        skip_flashy_draw_storage_screen_boxes();
    storage_slots_box.DrawFn(&storage_slots_box);
}

int autosave_game()
{
    if (!(ingame.Flags & GamF_MortalGame))
        return 1;
    return save_game_write(0, save_active_desc);
}

void delete_saved_game(u8 slot)
{
    char fname[KV_FNAME_SIZE];
    get_saved_game_fname(fname, sizeof(fname), slot);
    if (!LqFileExists(fname))
        return;
    if (LqFileDelete(fname) != 1)
        LqErrorLog("KRVN: %s: Could not delete \"%s\"\n", "delete_saved_game", fname);
}
