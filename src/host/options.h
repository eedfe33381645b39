// The command line: start mode, debug switches, window and memory choices.
#pragma once
#include <cstddef>
#include "lqlog.h"
#include "lqtypes.h"
// "config.ini" is read right after the command line; its reader is declared here too.
#include "confini.h"

// Room of the campaign list and of a campaign's mission list: "-m c,m" names
// entries of these arrays, so the numbers are checked against them.
#define CMDLN_CAMPAIGNS_COUNT 6
#define CMDLN_MISSIONS_COUNT 120
// Highest recording number "-p" accepts: recordings are numbered from 1 up and
// their file name carries the number after ".s".
#define CMDLN_PACKET_REC_NO_MAX 999
// The IPX socket offsets "-I" accepts: the offset is a signed 16-bit field
// added to the first socket (a negative one reaches sockets below it, offsets
// above the last socket's give that socket).
#define CMDLN_IPX_OFFSET_MIN (-0x8000)
#define CMDLN_IPX_OFFSET_MAX 0x7FFF

// The program's name in the lines the user sees on standard error.
#define KV_PROGRAM_NAME "korvath"

#define SESSION_NAME_SIZE 32
#define USER_NAME_SIZE 52
#define LOGIN_NAME_SIZE 28

// Globals the command line writes (`cmdln_param_bcg`, `is_single_game`,
// `cmdln_colour_tables` and `game_high_resolution` live in game.h).
extern u8 keyboard_mode_direct;
extern u8 debug_hud_things;
extern u8 debug_hud_collision;
// Objective debug (`-d o`), set from the command line; read by the mission test and the overlays.
extern u8 byte_1C844F;
extern u8 debug_log_things;
// The bit of `debug_log_things` (`-l t`) that logs every turn shown, in the
// mission view and (as menu turns) in the menus: what watches the game's
// window from outside counts turns by it.
#define DEBUG_LOG_TURNS 0x08
extern u8 level_deep_fix;
extern u8 background_type;
extern u8 pktrec_mode;
extern u16 packet_rec_no;
extern u8 cmdln_lores_stretch;
extern u8 cmdln_fullscreen;
extern char session_name[SESSION_NAME_SIZE];
extern char user_name[USER_NAME_SIZE];
extern char login_name[LOGIN_NAME_SIZE];

// Tells the user at the terminal why a value given at the start was refused
// or what the game does instead: one line on standard error, the program's
// name, ": " and the formatted text (no line end). The caller logs its own
// line to the error log as well.
void cmdln_tell_user(const char *format, ...) LQ_PRINTF_LIKE(1, 2);
// Parses the command line. Returns 1, or 0 after logging the error and telling
// the user (the caller then ends the start with exit code 1). "-h" prints the
// usage text and ends the program with exit code 0; "-t" runs
// `tests_execute`, which does the same.
TqBool process_options(int argc, char **argv);
// Completes the start mode after parsing: a plain start is campaign play.
void fixup_options();
// Prints the usage text to standard output.
void print_help(const char *argv0);
// Writes the usage text into buf (NUL-terminated, cut to the size); returns
// the length of the whole text.
size_t format_help(char *buf, size_t size, const char *argv0);
// Puts every command-line global back to its start value.
void reset_options();
