// Data directories and the file-name transform: every relative file name of
// the game is placed in the installation, CD or user directory by its first
// directories.
//
// Base directories on Linux:
// - installation: the environment variable KORVATH_INSTALL_DIR when it is set
//   and not empty, else ".";
// - user files (saves, settings, screenshots): "korvath" under $XDG_DATA_HOME
//   (or ~/.local/share when that is unset) when the installation directory was
//   configured, else ".";
// - CD: the `CD` value of "config.ini", empty by default; a place marked as
//   read from the CD uses the installation directory while it is empty.
#pragma once
#include <cstddef>
#include "lqtypes.h"

#define KV_INSTALL_DIR_ENV "KORVATH_INSTALL_DIR"
#define KV_USER_DIR_NAME "korvath"
// Room of each base directory, with its NUL.
#define DISKPATH_SIZE 144
#define GAME_DIR_LANGUAGE_SIZE 64
// Room of a transformed name, with its NUL.
#define KV_FNAME_SIZE 260

// The places, numbered as rows of `game_dirs`.
enum DirPlaceIndex : int {
    DirPlace_Data = 0,
    DirPlace_QData = 1,
    DirPlace_Maps = 2,
    DirPlace_Levels = 3,
    DirPlace_Intro = 4,
    DirPlace_Sound = 5,
    DirPlace_DataEquip = 6,
    DirPlace_QDataEquip = 7,
    DirPlace_LangData = 8,
    DirPlace_Config = 9,
    DirPlace_Savegame = 10,
    DirPlace_Screenshots = 11,
    DirPlace_None = 12,
    DirPlace_COUNT = 13,
};

struct DirPlace {
    const char *path;  // relative directory; null for the no-place row
    u8 use_cd;         // 1: read from the CD directory
};

extern DirPlace game_dirs[DirPlace_COUNT];
extern char game_dir_language[GAME_DIR_LANGUAGE_SIZE];

// Installs the transform, sets the screenshot directory and finds the
// installation and the user directory.
void setup_file_names();
// "language/%s" with `language_3str`.
void setup_language_file_names();
void SetupVuvozScreenshotsDir();

// The base library's file-name hook: writes the full native name of a
// relative name into out (KV_FNAME_SIZE bytes).
void KorvFileNameTransform(char *out_fname, const char *inp_fname);
int GetDirPlaceFromPath(const char *fname);
const char *GetDirectoryUser();
// The installation directory, found at the first call; that call also tells
// the user (standard error and the log) when it is missing, not a directory,
// unreadable or no installation; one that cannot be listed is only logged.
const char *GetDirectoryHdd();
// What a directory is as an installation; *p_err the system's error number
// of a failure (0 otherwise).
enum InstallDirState : u8 {
    InstDir_INSTALLATION = 0,
    InstDir_MISSING = 1,
    InstDir_NOT_A_DIRECTORY = 2,
    InstDir_UNREADABLE = 3,
    InstDir_NOT_AN_INSTALLATION = 4,  // readable, none of the installation's files in it
    // Cannot be listed, but entered: some of the installation's files open by
    // their names (spelt as on disk), and the game plays from it.
    InstDir_UNLISTED_INSTALLATION = 5,
};
InstallDirState installation_dir_state(const char *dir, int *p_err);
// After a failed start: tells the user in one line (and the log, a line for
// each) which directories the start-up reads its files from are not found or
// cannot be read in the installation (and another line for those on the CD
// directory). Nothing when the installation itself was not found, as that was
// told already. Returns how many directories were named.
int tell_missing_data_places();
const char *GetDirectoryCd();
void replace_fs_separator_to_native(char *fname);
TqBool sys_get_data_path(char *buf, size_t size);
TqBool sys_get_user_path(char *buf, size_t size);

// Names of the user's files, all in "qdata/savegame".
void get_saved_game_fname(char *fname, size_t size, u16 slot);
void get_user_settings_fname(char *fname, size_t size, const char *name);
void get_packet_record_fname(char *fname, size_t size, u32 campaign, u32 mission, u32 number);
u32 get_highest_used_packet_record_no(u32 campaign, u32 mission);

// Puts the places back to their start values and forgets the base
// directories, so that they are found again at their next use.
void reset_dir_places();
