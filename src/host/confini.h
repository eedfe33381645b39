// The installation configuration "config.ini": data places, language, screen
// modes and mouse capture.
#pragma once
#include "lqtypes.h"

#define CD_DRIVE_SIZE 52
#define LANGUAGE_3STR_SIZE 4
// At most this many bytes of "config.ini" are read; the rest is ignored.
#define CONF_FILE_MAX_LEN 1024

// Mouse capture settings (`conf_mouse_capture`).
enum ConfMouseCapture : u8 {
    CONF_MOUSE_CAPTURE_NEVER = 1,
    CONF_MOUSE_CAPTURE_ALWAYS = 2,
    CONF_MOUSE_CAPTURE_FULLSCREEN = 3,
};

extern char cd_drive[CD_DRIVE_SIZE];
extern char language_3str[LANGUAGE_3STR_SIZE];
extern s32 screen_mode_game_hi;
extern s32 screen_mode_game_lo;
extern s32 screen_mode_menu;
extern s32 screen_mode_fmvid_hi;
extern s32 screen_mode_fmvid_lo;
extern u8 conf_mouse_capture;
// The login name that switches the cheat keys on: 8 capital letters, or
// empty (no name matches).
#define CHEAT_LOGIN_NAME_LEN 8
extern char cheat_login_name[CHEAT_LOGIN_NAME_LEN + 1];
TqBool cheat_login_name_valid();

// Reads "config.ini" through the file layer; a missing file keeps the
// defaults. Never fails.
void read_conf_file();
// Applies a configuration text; fname names it in the warnings. At most
// CONF_FILE_MAX_LEN bytes of the text are used.
void read_conf_text(const char *fname, const char *text, s32 len);
// Puts every "config.ini" setting back to its default.
void reset_conf_settings();

// A configuration text read whole, at most max_len bytes, ended by a NUL
// (16 spare bytes follow). Opened tells whether the file could be opened;
// without it Text is an empty text. Text is null when no memory was left,
// and Len then holds the length wanted. Free Text with LqMemoryFree.
struct ConfText {
    char *Text = nullptr;
    s32 Len = 0;
    TqBool Opened = false;
};
ConfText conf_text_load(const char *fname, s32 max_len);
