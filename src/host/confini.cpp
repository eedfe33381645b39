// The installation configuration "config.ini": data places, language, screen
// modes and mouse capture.
#include "confini.h"

#include "dirs.h"
#include "lqfile.h"
#include "lqini.h"
#include "lqmaths.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqscreen.h"

// Holds the settings taken from "config.ini" and the code that fills them. read_conf_file loads
// the file into a fixed buffer and hands it to read_conf_text, where a ConfReader takes one key
// per line and stores its value in these globals or in the use_cd flags of game_dirs. Nothing is
// reset before reading, so a key that is absent leaves its setting as it was; reset_conf_settings
// restores the globals. conf_text_load is a separate loader that returns a whole text in allocated
// memory and changes no setting.
char cd_drive[CD_DRIVE_SIZE];
char language_3str[LANGUAGE_3STR_SIZE] = "eng";
s32 screen_mode_game_hi = 13;
s32 screen_mode_game_lo = 1;
s32 screen_mode_menu = 13;
s32 screen_mode_fmvid_hi = 13;
s32 screen_mode_fmvid_lo = 1;
u8 conf_mouse_capture = CONF_MOUSE_CAPTURE_FULLSCREEN;
char cheat_login_name[CHEAT_LOGIN_NAME_LEN + 1];

// An empty or short name fails inside the loop, because its NUL is below 'A'; the last test
// refuses a name that runs on past eight letters.
TqBool cheat_login_name_valid()
{
    for (s32 i = 0; i < CHEAT_LOGIN_NAME_LEN; i++)
        if (cheat_login_name[i] < 'A' || cheat_login_name[i] > 'Z')
            return false;
    return cheat_login_name[CHEAT_LOGIN_NAME_LEN] == '\0';
}

namespace {

// Commands start at 1 because run applies positive results only and 0 closes the name table.
enum ConfCmd : s32 {
    CCmd_CD = 1,
    CCmd_InstallDrive,
    CCmd_Language,
    CCmd_Data,
    CCmd_Intro,
    CCmd_Anims,
    CCmd_Maps,
    CCmd_Levels,
    CCmd_Sound,
    CCmd_DOS,
    CCmd_ResGameHi,
    CCmd_ResGameLo,
    CCmd_ResMenu,
    CCmd_ResFMVVidHi,
    CCmd_ResFMVidLo,
    CCmd_MouseCapture,
    CCmd_CheatLogin,
};

// Serves both ways: run finds the command by its key, and key_name turns the command back into the
// key for the warnings.
const TqNamedEnum conf_file_cmnds[] = {
    {"CD", CCmd_CD},
    {"InstallDrive", CCmd_InstallDrive},
    {"Language", CCmd_Language},
    {"Data", CCmd_Data},
    {"Intro", CCmd_Intro},
    {"Anims", CCmd_Anims},
    {"Maps", CCmd_Maps},
    {"Levels", CCmd_Levels},
    {"Sound", CCmd_Sound},
    {"DOS", CCmd_DOS},
    {"ResGameHi", CCmd_ResGameHi},
    {"ResGameLo", CCmd_ResGameLo},
    {"ResMenu", CCmd_ResMenu},
    {"ResFMVVidHi", CCmd_ResFMVVidHi},
    {"ResFMVidLo", CCmd_ResFMVidLo},
    {"MouseCapture", CCmd_MouseCapture},
    {"CheatLogin", CCmd_CheatLogin},
    {nullptr, 0},
};

// Minimal installation: the data stays on the CD; maximal: it is installed.
const TqNamedEnum conf_file_disk_inst_lev[] = {
    {"Min", 1},
    {"Max", 2},
    {nullptr, 0},
};

// No value here may be 0, since read_named returns 0 for failure.
const TqNamedEnum conf_file_mouse_capture[] = {
    {"Never", CONF_MOUSE_CAPTURE_NEVER},
    {"Always", CONF_MOUSE_CAPTURE_ALWAYS},
    {"FullScreen", CONF_MOUSE_CAPTURE_FULLSCREEN},
    {nullptr, 0},
};

// Place whose use-CD flag a key sets, or -1.
int conf_cmd_dir_place(s32 cmd)
{
    switch (cmd) {
    case CCmd_Data: return DirPlace_Data;
    case CCmd_Intro: return DirPlace_Intro;
    case CCmd_Anims: return DirPlace_DataEquip;
    case CCmd_Maps: return DirPlace_Maps;
    case CCmd_Levels: return DirPlace_Levels;
    case CCmd_Sound: return DirPlace_Sound;
    default: return -1;
    }
}

// Null for a command that sets no mode. apply dereferences the result unchecked, so a new
// resolution key needs a case both here and in apply.
s32 *conf_cmd_screen_mode(s32 cmd)
{
    switch (cmd) {
    case CCmd_ResGameHi: return &screen_mode_game_hi;
    case CCmd_ResGameLo: return &screen_mode_game_lo;
    case CCmd_ResMenu: return &screen_mode_menu;
    case CCmd_ResFMVVidHi: return &screen_mode_fmvid_hi;
    case CCmd_ResFMVidLo: return &screen_mode_fmvid_lo;
    default: return nullptr;
    }
}

TqBool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Parser state and file name for one pass over a text; the name serves the warnings only.
struct ConfReader {
    const char *fname;
    TqIniParser parser;

    unsigned long line() const { return (unsigned long)parser.LineNum; }
    const char *key_name(s32 cmd) const { return LqNamedEnumGetName(conf_file_cmnds, cmd); }

    void warn_unreadable(s32 cmd)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Couldn't read \"%s\" command parameter.\n", "read_conf_file", fname,
                  line(), key_name(cmd));
    }
    void warn_unrecognized_value(s32 cmd)
    {
        LqWarnLog("KRVN: %s: %s(line %lu): Couldn't recognize \"%s\" command parameter.\n", "read_conf_file",
                  fname, line(), key_name(cmd));
    }

    // A value of a {name, value} table: its value, or 0 after a warning.
    s32 read_named(s32 cmd, const TqNamedEnum *table)
    {
        // Zero means no value could be read, and a negative result means that the word is not in
        // the table. Both become 0, so callers store a value only when it is above 0.
        s32 k = LqIniValueGetNamedEnum(&parser, table);
        if (k == 0) {
            warn_unreadable(cmd);
            return 0;
        }
        if (k < 0) {
            warn_unrecognized_value(cmd);
            return 0;
        }
        return k;
    }

    // A refused value leaves the old setting in place, except for CheatLogin, which is cleared.
    // When a key is repeated, its last accepted line wins.
    void apply(s32 cmd)
    {
        switch (cmd) {
        case CCmd_CD: {
            // Read into a local buffer first, so that a failed read cannot damage cd_drive.
            char buf[CD_DRIVE_SIZE];
            if (LqIniValueGetStrWhole(&parser, buf, sizeof(buf)) <= 0) {
                warn_unreadable(cmd);
                break;
            }
            LqStringCopy(cd_drive, buf, sizeof(cd_drive));
            break;
        }
        // The key is known but has no effect; without this entry in the table it would be warned
        // about as unrecognized.
        case CCmd_InstallDrive:
            break;
        case CCmd_Language: {
            // The code names a directory: only letters may form it.
            char buf[LANGUAGE_3STR_SIZE];
            s32 n = LqIniValueGetStrWhole(&parser, buf, sizeof(buf));
            // The whole code is checked before language_3str is touched, so "e/g" is refused and
            // the old code stays complete.
            TqBool ok = (n > 0);
            for (s32 i = 0; ok && i < n; i++)
                ok = is_ascii_letter(buf[i]);
            if (!ok) {
                warn_unreadable(cmd);
                break;
            }
            // Stored in lower case: "ENG" becomes "eng", from which setup_language_file_names
            // makes "language/eng". That function must run after the configuration is read for a
            // new code to reach the path.
            for (s32 i = 0; i < n; i++)
                language_3str[i] = (buf[i] >= 'A' && buf[i] <= 'Z') ? (char)(buf[i] - 'A' + 'a') : buf[i];
            language_3str[n] = '\0';
            break;
        }
        case CCmd_Data:
        case CCmd_Intro:
        case CCmd_Anims:
        case CCmd_Maps:
        case CCmd_Levels:
        case CCmd_Sound: {
            // "Min" gives 1 and sets use_cd, "Max" gives 2 and clears it. With use_cd set, files
            // still come from the installation directory while cd_drive is empty.
            s32 k = read_named(cmd, conf_file_disk_inst_lev);
            if (k > 0)
                game_dirs[conf_cmd_dir_place(cmd)].use_cd = (k == 1) ? 1 : 0;
            break;
        }
        case CCmd_DOS:
            // The value is checked for the sake of the warnings, then dropped.
            read_named(cmd, conf_file_disk_inst_lev);
            break;
        case CCmd_ResGameHi:
        case CCmd_ResGameLo:
        case CCmd_ResMenu:
        case CCmd_ResFMVVidHi:
        case CCmd_ResFMVidLo: {
            char buf[40];
            if (LqIniValueGetStrWhole(&parser, buf, sizeof(buf)) <= 0) {
                warn_unreadable(cmd);
                break;
            }
            u16 mode = LqRegisterVideoModeString(buf);
            // Mode 0 means the registration failed; the earlier mode is kept.
            if (mode == 0) {
                LqWarnLog("KRVN: %s: %s(line %lu): Couldn't register \"%s\" mode \"%s\".\n", "read_conf_file",
                          fname, line(), key_name(cmd), buf);
                break;
            }
            *conf_cmd_screen_mode(cmd) = mode;
            break;
        }
        case CCmd_MouseCapture: {
            s32 k = read_named(cmd, conf_file_mouse_capture);
            if (k > 0)
                conf_mouse_capture = (u8)k;
            break;
        }
        case CCmd_CheatLogin: {
            // Eight capital letters, or nothing matches.
            char buf[CHEAT_LOGIN_NAME_LEN + 2];
            // The buffer has room for nine characters and the NUL, so a name one letter too long
            // is seen at full length and refused, not cut to eight.
            s32 n = LqIniValueGetStrWhole(&parser, buf, sizeof(buf));
            TqBool ok = (n == CHEAT_LOGIN_NAME_LEN);
            for (s32 i = 0; ok && i < n; i++)
                ok = buf[i] >= 'A' && buf[i] <= 'Z';
            if (!ok) {
                LqWarnLog("KRVN: %s: %s(line %lu): \"%s\" needs 8 capital letters.\n", "read_conf_file", fname, line(),
                          key_name(cmd));
                // A bad line also removes a name accepted from an earlier line.
                cheat_login_name[0] = '\0';
                break;
            }
            LqStringCopy(cheat_login_name, buf, sizeof(cheat_login_name));
            break;
        }
        default:
            break;
        }
    }

    void run(const char *text, s32 len)
    {
        LqIniParseStart(&parser, text, len);
        for (;;) {
            s32 cmd = LqIniRecognizeKey(&parser, conf_file_cmnds);
            if (cmd == LQ_INI_END_OF_TEXT)
                break;
            // A section heading gets the same warning as an unknown key, and reading goes on with
            // the line behind it.
            if (cmd == LQ_INI_UNRECOGNISED || cmd == LQ_INI_NEXT_SECTION) {
                LqWarnLog("KRVN: %s: %s(line %lu): Unrecognized command.\n", "read_conf_file", fname, line());
            } else if (cmd > 0) {
                apply(cmd);
            }
            // Runs after refused lines too, so one bad line does not stop the rest from being
            // read.
            LqIniSkipToNextLine(&parser);
        }
    }
};

}  // namespace

void read_conf_text(const char *fname, const char *text, s32 len)
{
    // A negative length counts as empty, and 1500 bytes are cut to 1024, even in the middle of a
    // line.
    if (len < 0)
        len = 0;
    if (len > CONF_FILE_MAX_LEN)
        len = CONF_FILE_MAX_LEN;
    ConfReader reader{fname, {}};
    reader.run(text, len);
}

void read_conf_file()
{
    static const char fname[] = "config.ini";
    // The extra byte keeps text[len] inside the buffer when all 1024 bytes are read.
    char text[CONF_FILE_MAX_LEN + 1];
    s32 len = 0;
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID) {
        LqWarnLog("KRVN: %s: Could not open installation config file, going with defaults.\n", __func__);
    } else {
        len = LqFileRead(fh, text, CONF_FILE_MAX_LEN);
        if (len < 0)
            len = 0;
        LqFileClose(fh);
        if (len == 0)
            LqWarnLog("KRVN: %s: Installation config file \"%s\" is empty, going with defaults.\n", __func__, fname);
    }
    // Without a file len is still 0, so an empty text is parsed and no setting changes.
    text[len] = '\0';
    read_conf_text(fname, text, len);
}

// The values repeat the initialisers at the top and must be changed together with them. The use_cd
// flags are put back by reset_dir_places.
void reset_conf_settings()
{
    cd_drive[0] = '\0';
    LqStringCopy(language_3str, "eng", sizeof(language_3str));
    screen_mode_game_hi = 13;
    screen_mode_game_lo = 1;
    screen_mode_menu = 13;
    screen_mode_fmvid_hi = 13;
    screen_mode_fmvid_lo = 1;
    conf_mouse_capture = CONF_MOUSE_CAPTURE_FULLSCREEN;
    cheat_login_name[0] = '\0';
}

ConfText conf_text_load(const char *fname, s32 max_len)
{
    ConfText ct;
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    ct.Opened = (fh != LQ_FILE_INVALID);
    s32 len = 0;
    if (ct.Opened) {
        len = LqFileLengthHandle(fh);
        if (len < 0)
            len = 0;
        if (len > max_len)
            len = max_len;
    }
    // Allocated even when the file did not open, so that Text can be an empty string. The NUL at
    // Text[len] takes the first of the 16 extra bytes.
    ct.Text = (char *)LqMemoryAlloc((u32)len + 16);
    if (ct.Text == nullptr) {
        if (ct.Opened)
            LqFileClose(fh);
        ct.Len = len;
        return ct;
    }
    if (ct.Opened) {
        // A failed read gives an empty text with Opened still true; a short read lowers Len to the
        // bytes received.
        s32 got = (len > 0) ? LqFileRead(fh, ct.Text, (u32)len) : 0;
        LqFileClose(fh);
        len = (got > 0) ? got : 0;
    }
    ct.Text[len] = '\0';
    ct.Len = len;
    return ct;
}
