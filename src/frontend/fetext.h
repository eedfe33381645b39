// Interface texts: the numbered captions of "guitext.dat", the weapon and
// mod descriptions of "textdata/wms.txt", the preprocessor that turns the
// backslash codes of texts written for humans into the text drawer's control
// bytes, the per-frame text scratch and the duration texts.
#pragma once
#include "lqtypes.h"
#include "menus.h"

enum FeTextLimits {
    // Bytes of the description buffer; the text read into it is one less.
    WEP_MOD_DESC_TEXT_SIZE = 32768,
    WEP_MOD_DESC_WEAPON_KINDS = 32,
    WEP_MOD_DESC_CYBMOD_KINDS = 17,
    // Bytes of the text scratch that follows the screen image in
    // `back_buffer`; the back buffer holds both.
    TEXT_SCRATCH_SIZE = 65536,
    // A strings file larger than this is refused.
    GUI_STRINGS_FILE_MAX = 1 << 20,
};

// Interface texts the duration text names.
enum GuiStringsDuration {
    GUI_STRING_DAY = 625,
    GUI_STRING_DAYS = 626,
    GUI_STRING_HOUR = 627,
    GUI_STRING_HOURS = 628,
};

// Interface texts that more than one page shows.
enum GuiStringsShared {
    GSTR_BRIEF_HEADING = 372,
    GSTR_MAIL_HEADING = 373,
    GSTR_MAIL_ICON_MSN = 375,     // the caption under a brief's mail icon
    GSTR_STARTING_UP = 376,       // the start-up and simple loading screens' caption
    GSTR_FACTION_FIRST = 394,     // the factions' names, one after another
    GSTR_ACCEPT = 436,
    GSTR_CANCEL = 437,
    GSTR_SAVE = 439,
    GSTR_COST = 442,
    GSTR_CITY = 446,
    GSTR_TECH_LEVEL = 447,
    GSTR_CONTINUE = 455,
    GSTR_OFF = 478,
    GSTR_ON = 479,
};

// Control bytes of the text drawer that the preprocessor writes.
enum TextControlBytes : u8 {
    TXT_CTRL_LINE_BREAK = 10,
    TXT_CTRL_HIGHLIGHT = 12,
    TXT_CTRL_COLOUR = 14,
    TXT_CTRL_FILLER = 31,
};

extern char *memload_wep_mod_desc_text;
extern u16 weapon_text_index[WEP_MOD_DESC_WEAPON_KINDS];
extern u16 cybmod_text_index[WEP_MOD_DESC_CYBMOD_KINDS];
extern s32 text_buf_pos;

// The caption of an interface text number; the empty text for a number out
// of range or a slot without a string.
const char *gui_string(s32 n);

// Reads "textdata/wms.txt" of the current campaign's text archive into the
// description buffer; a read failure keeps the previous descriptions.
void load_wep_mod_desc_text();
// Builds the description indices from the first text_len bytes of the
// description buffer, compacting it in place.
void wep_mod_desc_text_setup(u32 text_len);
const char *weapon_description_text(s32 kind);
const char *cybmod_description_text(s32 kind);

// Rewrites a text in place within its buffer of `size` bytes; a text that
// would not fit after a login name is cut (and logged). Returns its length.
u32 my_preprocess_text(char *text, u32 size);

// Where the text scratch begins in `back_buffer`: behind the screen image.
s32 text_scratch_begin();
// Empties the text scratch (the menu frame does it first).
void text_scratch_reset();
// A copy of the text in the text scratch, living until the frame ends; the
// empty text (and one log line per frame) when the scratch is full.
char *loctext_to_gtext(const char *text);

int snprint_dh_time_duration(char *buf, u32 size, s32 days, s16 hours);

void read_strings_file();
TqBool create_strings_list(char **strings, char *strings_data, char *strings_data_end);
