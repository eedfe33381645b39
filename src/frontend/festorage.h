// The storage page of the system menu: the saved-game slots, their names,
// LOAD, SAVE and NEW MORTAL, and the mortal game's automatic save.
#pragma once
#include "lqtypes.h"

struct ScreenTextBox;
struct ScreenButton;

enum StorageLayout {
    // Rows of the slot list: the numbered slots shown at once.
    STORAGE_ROWS = 8,
    STORAGE_ROW_PITCH = 26,
    STORAGE_ROW_HEIGHT = 22,
    STORAGE_LIST_LINES = 99,
    // A typed slot name holds at most this many characters.
    STORAGE_NAME_MAX = 23,
};

extern ScreenTextBox storage_slots_box;
extern ScreenButton storage_LOAD_button;
extern ScreenButton storage_SAVE_button;
extern ScreenButton storage_NEW_MORTAL_button;
// One per visible row: the hover sample plays once each time the pointer
// enters the row.
extern u8 storage_row_hover[STORAGE_ROWS + 1];

u8 show_menu_storage_slots_box(ScreenTextBox *box);
void skip_flashy_draw_storage_screen_boxes();

// 0 when the mortal game was saved, non-zero when the save failed.
int autosave_game();
void mark_storage_screen_boxes_redraw();
void init_storage_screen_boxes();
void reset_storage_screen_boxes_flags();
// The page opened anew: the list from its first slot with the names the
// files hold, and no slot chosen, so that LOAD and SAVE never act on a slot
// the list does not show.
void storage_list_from_first_slot();
void set_flag01_storage_screen_boxes();
void delete_saved_game(u8 slot);
void show_storage_screen();
