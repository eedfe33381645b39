// Data directories and the file-name transform.
#include "dirs.h"

#include <cstdio>
#include <cstring>

#include "confini.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "options.h"

char game_dir_language[GAME_DIR_LANGUAGE_SIZE] = "language/eng";

DirPlace game_dirs[DirPlace_COUNT] = {
    {"data", 1},
    {"qdata", 0},
    {"maps", 1},
    {"levels", 1},
    {"intro", 1},
    {"sound", 1},
    {"data/equip", 1},
    {"qdata/equip", 0},
    {game_dir_language, 0},
    {"conf", 0},
    {"qdata/savegame", 0},
    {"qdata/screenshots", 0},
    {nullptr, 0},
};

namespace {

constexpr u8 dir_place_start_use_cd[DirPlace_COUNT] = {1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};

char dir_hdd[DISKPATH_SIZE];
// Set when the installation directory came from the environment.
TqBool dir_hdd_from_env;
char dir_user[DISKPATH_SIZE];
// Set once the user directories were made (or tried), so that making them,
// which goes through the transform again, does not recurse.
TqBool user_dirs_made;

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

// Folds letter case and makes both separators alike.
char fold_path_char(char c)
{
    return (c == '\\') ? '/' : ascii_lower(c);
}

// Comparison of the first n characters of two paths, blind to letter case and
// to the kind of separator; a NUL in either text ends the comparison (equal
// only when both end there).
TqBool equal_nocase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (fold_path_char(a[i]) != fold_path_char(b[i]))
            return 0;
        if (a[i] == '\0')
            return 1;
    }
    return 1;
}

// Copies a directory from the environment with the user-file suffix,
// dropping separators at its end. False when the result does not fit.
TqBool make_dir_path(char *buf, size_t size, const char *dir, const char *suffix)
{
    size_t dlen = std::strlen(dir);
    while (dlen > 1 && dir[dlen - 1] == '/')
        dlen--;
    int n = std::snprintf(buf, size, "%.*s%s", (int)dlen, dir, suffix);
    if (n < 0 || (size_t)n >= size) {
        buf[0] = '\0';
        return 0;
    }
    return 1;
}

// A character that may stand in a file name inside the save directory: no
// separators, no dots (so no ".."), no controls, nothing the other common
// file systems refuse.
TqBool is_safe_fname_char(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return 1;
    return c != '\0' && std::strchr(" -_!#$%&'()+,;=@[]^`{}~", c) != nullptr;
}

// The installation directory as the user named it, for the lines told to them.
void describe_installation(char *what, size_t size)
{
    if (dir_hdd_from_env) {
        std::snprintf(what, size, "%s=%s", KV_INSTALL_DIR_ENV, dir_hdd);
        return;
    }
    char cwd[DISKPATH_SIZE];
    if (LqDirectoryCurrent(cwd, sizeof(cwd)) != 1)
        LqStringCopy(cwd, ".", sizeof(cwd));
    std::snprintf(what, size, "installation directory %s (%s not set)", cwd, KV_INSTALL_DIR_ENV);
}

// The base directory of a place's files.
const char *place_base_dir(int place)
{
    if (place == DirPlace_Savegame || place == DirPlace_Screenshots)
        return GetDirectoryUser();
    if (place != DirPlace_None && game_dirs[place].use_cd && GetDirectoryCd()[0] != '\0')
        return GetDirectoryCd();
    // Also a place on the CD while no CD directory is configured: an empty
    // base would turn the name into one under the file-system root.
    return GetDirectoryHdd();
}

// Appends a name to a comma-separated list.
void list_append(char *list, size_t size, const char *name)
{
    if (list[0] != '\0')
        LqStringConcat(list, ", ", size);
    LqStringConcat(list, name, size);
}

}  // namespace

void replace_fs_separator_to_native(char *fname)
{
    for (char *p = fname; *p != '\0'; p++) {
        if (*p == '\\')
            *p = '/';
    }
}

int GetDirPlaceFromPath(const char *fname)
{
    const char *sep = std::strrchr(fname, '/');
    if (sep == nullptr)
        sep = std::strrchr(fname, '\\');
    if (sep == nullptr)
        return DirPlace_None;
    size_t dirlen = (size_t)(sep - fname);
    // A place whose path begins with the whole directory part.
    for (int i = 0; i < DirPlace_COUNT; i++) {
        if (game_dirs[i].path == nullptr)
            continue;
        if (std::strlen(game_dirs[i].path) >= dirlen && equal_nocase(game_dirs[i].path, fname, dirlen))
            return i;
    }
    // A place that is a leading directory of the name (deeper directories).
    for (int i = DirPlace_COUNT - 1; i >= 0; i--) {
        const char *path = game_dirs[i].path;
        if (path == nullptr)
            continue;
        size_t plen = std::strlen(path);
        if (equal_nocase(path, fname, plen) && std::strlen(fname) > plen &&
            (fname[plen] == '/' || fname[plen] == '\\'))
            return i;
    }
    return DirPlace_None;
}

TqBool sys_get_data_path(char *buf, size_t size)
{
    const char *dir = LqEnvironmentPath(KV_INSTALL_DIR_ENV);
    if (dir == nullptr || dir[0] == '\0')
        return 0;
    if (!make_dir_path(buf, size, dir, "")) {
        LqWarnLog("KRVN: %s: Installation directory from %s too long, ignored\n", __func__, KV_INSTALL_DIR_ENV);
        return 0;
    }
    return 1;
}

TqBool sys_get_user_path(char *buf, size_t size)
{
    char data_path[DISKPATH_SIZE];
    if (!sys_get_data_path(data_path, sizeof(data_path)))
        return 0;
    // The XDG base directory rules ignore a relative $XDG_DATA_HOME.
    const char *xdg = LqEnvironmentPath("XDG_DATA_HOME");
    TqBool ok;
    if (xdg != nullptr && xdg[0] == '/') {
        ok = make_dir_path(buf, size, xdg, "/" KV_USER_DIR_NAME);
    } else {
        const char *home = LqEnvironmentPath("HOME");
        if (home == nullptr || home[0] == '\0')
            return 0;
        ok = make_dir_path(buf, size, home, "/.local/share/" KV_USER_DIR_NAME);
    }
    if (!ok)
        LqWarnLog("KRVN: %s: Directory for user files too long, ignored\n", __func__);
    return ok;
}

InstallDirState installation_dir_state(const char *dir, int *p_err)
{
    // The error is 0 for a readable directory.
    const TqDirectoryState dir_state = LqDirectoryState(dir, p_err);
    switch (dir_state) {
    case LQ_DIR_READABLE:
    case LQ_DIR_UNLISTED:
        break;
    case LQ_DIR_NOT_A_DIRECTORY:
        return InstDir_NOT_A_DIRECTORY;
    case LQ_DIR_UNREADABLE:
        return InstDir_UNREADABLE;
    default:
        return InstDir_MISSING;
    }
    // Any one of these makes it an installation; what else it lacks is told
    // file by file as the game asks for it. In a directory that cannot be
    // listed only the spelling on disk finds them, as it finds every other
    // file the game opens there.
    static const char *const marks[] = {"config.ini", "conf", "data", "language"};
    for (const char *mark : marks) {
        char path[DISKPATH_SIZE + 16];
        char native[LQ_FILE_PATH_LEN];
        std::snprintf(path, sizeof(path), "%s/%s", dir, mark);
        if (LqFileResolveCase(path, native, sizeof(native)) == 1)
            return (dir_state == LQ_DIR_UNLISTED) ? InstDir_UNLISTED_INSTALLATION : InstDir_INSTALLATION;
    }
    // Nothing of an installation is found, and with no listing nothing will
    // be: it cannot be read (the error stays the listing's).
    return (dir_state == LQ_DIR_UNLISTED) ? InstDir_UNREADABLE : InstDir_NOT_AN_INSTALLATION;
}

const char *GetDirectoryHdd()
{
    if (dir_hdd[0] == '\0') {
        char env_dir[DISKPATH_SIZE];
        const TqBool from_env = sys_get_data_path(env_dir, sizeof(env_dir));
        LqStringCopy(dir_hdd, from_env ? env_dir : ".", sizeof(dir_hdd));
        dir_hdd_from_env = from_env;
        LqSyncLog("KRVN: %s: Dir with HDD data '%s'\n", __func__, dir_hdd);
        // Said once, before every file of the installation fails on its own.
        char what[DISKPATH_SIZE * 2 + 64];
        describe_installation(what, sizeof(what));
        int err = 0;
        switch (installation_dir_state(dir_hdd, &err)) {
        case InstDir_MISSING:
            LqErrorLog("KRVN: %s: Installation directory '%s' does not exist\n", __func__, dir_hdd);
            cmdln_tell_user("%s: no such directory", what);
            break;
        case InstDir_NOT_A_DIRECTORY:
            LqErrorLog("KRVN: %s: Installation directory '%s' is not a directory\n", __func__, dir_hdd);
            cmdln_tell_user("%s: not a directory", what);
            break;
        case InstDir_UNREADABLE:
            LqErrorLog("KRVN: %s: Installation directory '%s': cannot read (%s)\n", __func__, dir_hdd,
                std::strerror(err));
            cmdln_tell_user("%s: cannot read the directory (%s)", what, std::strerror(err));
            break;
        case InstDir_UNLISTED_INSTALLATION:
            // Not refused: the game opens its files by name.
            LqWarnLog("KRVN: %s: Installation directory '%s' cannot be listed (%s); its files are opened by "
                      "their names as spelt on disk\n", __func__, dir_hdd, std::strerror(err));
            break;
        case InstDir_NOT_AN_INSTALLATION:
            LqErrorLog("KRVN: %s: Installation directory '%s' holds no config.ini, conf, data or language: "
                       "not an installation\n", __func__, dir_hdd);
            cmdln_tell_user("%s: not an installation (no config.ini, conf, data or language in it)", what);
            break;
        default:
            break;
        }
    }
    return dir_hdd;
}

int tell_missing_data_places()
{
    // Of an installation that was not found the user has been told already.
    int err = 0;
    const InstallDirState state = installation_dir_state(GetDirectoryHdd(), &err);
    if (state != InstDir_INSTALLATION && state != InstDir_UNLISTED_INSTALLATION)
        return 0;
    static const int needed[] = {DirPlace_Data, DirPlace_QData, DirPlace_LangData};
    // The installation's places first, then those on the CD: one line for each.
    int count = 0;
    for (int on_cd = 0; on_cd < 2; on_cd++) {
        char missing[GAME_DIR_LANGUAGE_SIZE * 4] = "";
        char unreadable[GAME_DIR_LANGUAGE_SIZE * 4 + 64] = "";
        const char *base = nullptr;
        int n_missing = 0;
        for (int place : needed) {
            const char *dir = place_base_dir(place);
            if ((dir == GetDirectoryCd()) != (on_cd == 1))
                continue;
            base = dir;
            char path[DISKPATH_SIZE + GAME_DIR_LANGUAGE_SIZE + 2];
            char native[LQ_FILE_PATH_LEN];
            std::snprintf(path, sizeof(path), "%s/%s", dir, game_dirs[place].path);
            int place_err = 0;
            TqDirectoryState found = LQ_DIR_MISSING;
            if (LqFileResolveCase(path, native, sizeof(native)) == 1)
                found = LqDirectoryState(native, &place_err);
            if (found == LQ_DIR_READABLE || found == LQ_DIR_UNLISTED)
                continue;
            if (found == LQ_DIR_UNREADABLE) {
                LqErrorLog("KRVN: %s: Directory '%s' cannot be read (%s)\n", __func__, path,
                           std::strerror(place_err));
                char item[GAME_DIR_LANGUAGE_SIZE + 64];
                std::snprintf(item, sizeof(item), "%s cannot be read (%s)", game_dirs[place].path,
                              std::strerror(place_err));
                list_append(unreadable, sizeof(unreadable), item);
            } else {
                LqErrorLog("KRVN: %s: No directory '%s'\n", __func__, path);
                list_append(missing, sizeof(missing), game_dirs[place].path);
                n_missing++;
            }
            count++;
        }
        if (missing[0] == '\0' && unreadable[0] == '\0')
            continue;
        char what[DISKPATH_SIZE * 2 + 64];
        if (on_cd)
            std::snprintf(what, sizeof(what), "CD directory %s (config.ini)", base);
        else
            describe_installation(what, sizeof(what));
        char why[sizeof(missing) + sizeof(unreadable) + 128] = "";
        if (missing[0] != '\0') {
            std::snprintf(why, sizeof(why), "no %s %s in it", missing, (n_missing > 1) ? "directories" : "directory");
            // Without a listing a name is found only as it is spelt on disk.
            if (!on_cd && state == InstDir_UNLISTED_INSTALLATION)
                LqStringConcat(why, " (it cannot be listed, so only names spelt as the game spells them are found)",
                               sizeof(why));
        }
        if (unreadable[0] != '\0') {
            if (why[0] != '\0')
                LqStringConcat(why, "; ", sizeof(why));
            LqStringConcat(why, unreadable, sizeof(why));
        }
        cmdln_tell_user("%s: %s", what, why);
    }
    return count;
}

const char *GetDirectoryUser()
{
    if (dir_user[0] == '\0') {
        if (!sys_get_user_path(dir_user, sizeof(dir_user)))
            LqStringCopy(dir_user, ".", sizeof(dir_user));
        LqSyncLog("KRVN: %s: Dir for user files '%s'\n", __func__, dir_user);
    }
    if (!user_dirs_made) {
        user_dirs_made = 1;
        LqDirectoryMake(game_dirs[DirPlace_Savegame].path, 1);
        LqDirectoryMake(game_dirs[DirPlace_Screenshots].path, 1);
    }
    return dir_user;
}

const char *GetDirectoryCd()
{
    return cd_drive;
}

void KorvFileNameTransform(char *out_fname, const char *inp_fname)
{
    const char *base = place_base_dir(GetDirPlaceFromPath(inp_fname));
    char copy[DISKPATH_SIZE];
    LqStringCopy(copy, inp_fname, sizeof(copy));
    replace_fs_separator_to_native(copy);
    // Both forms are cut at KV_FNAME_SIZE - 2 characters.
    if (copy[0] == '/') {
        LqStringCopy(out_fname, copy, KV_FNAME_SIZE - 1);
    } else {
        LqStringCopy(out_fname, base, KV_FNAME_SIZE - 1);
        LqStringConcat(out_fname, "/", KV_FNAME_SIZE - 1);
        LqStringConcat(out_fname, copy, KV_FNAME_SIZE - 1);
    }
}

void SetupVuvozScreenshotsDir()
{
    LqSetImagesDirectory(game_dirs[DirPlace_Screenshots].path);
}

void setup_file_names()
{
    lqFileNameTransform = KorvFileNameTransform;
    SetupVuvozScreenshotsDir();
    GetDirectoryHdd();
    GetDirectoryUser();
}

void setup_language_file_names()
{
    std::snprintf(game_dir_language, sizeof(game_dir_language), "language/%s", language_3str);
}

void get_saved_game_fname(char *fname, size_t size, u16 slot)
{
    const char *dir = game_dirs[DirPlace_Savegame].path;
    if (slot == 0)
        std::snprintf(fname, size, "%s/Korvathm.sav", dir);
    else if (slot < 9)
        std::snprintf(fname, size, "%s/Korvath%d.sav", dir, slot - 1);
    else
        std::snprintf(fname, size, "%s/korva%03d.sav", dir, slot - 1);
}

void get_user_settings_fname(char *fname, size_t size, const char *name)
{
    // The login name becomes part of the file name: every character that could
    // lead out of the save directory or is not safe in a name becomes '_', so
    // the same name always gives the same file.
    char part[9];
    if (name == nullptr || name[0] == '\0') {
        LqStringCopy(part, "default", sizeof(part));
    } else {
        size_t n = 0;
        for (; n < 8 && name[n] != '\0'; n++)
            part[n] = is_safe_fname_char(name[n]) ? ascii_lower(name[n]) : '_';
        part[n] = '\0';
    }
    std::snprintf(fname, size, "%s/%s.ini", game_dirs[DirPlace_Savegame].path, part);
}

void get_packet_record_fname(char *fname, size_t size, u32 campaign, u32 mission, u32 number)
{
    std::snprintf(fname, size, "%s/rc%02um%03u.s%02u", game_dirs[DirPlace_Savegame].path, campaign, mission, number);
}

u32 get_highest_used_packet_record_no(u32 campaign, u32 mission)
{
    const char *dir = game_dirs[DirPlace_Savegame].path;
    char pattern[KV_FNAME_SIZE];
    std::snprintf(pattern, sizeof(pattern), "%s/rc%02um%03u.s*", dir, campaign, mission);
    // The number's position within a found name (which has no directory).
    const char *star = std::strchr(pattern, '*');
    return get_highest_file_no(pattern, (int)(star - pattern) - (int)std::strlen(dir) - 1, dir);
}

void reset_dir_places()
{
    for (int i = 0; i < DirPlace_COUNT; i++)
        game_dirs[i].use_cd = dir_place_start_use_cd[i];
    LqStringCopy(game_dir_language, "language/eng", sizeof(game_dir_language));
    dir_hdd[0] = '\0';
    dir_hdd_from_env = 0;
    dir_user[0] = '\0';
    user_dirs_made = 0;
}
