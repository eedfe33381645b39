// The command line: start mode, debug switches, window and memory choices.
#include "options.h"

#include <getopt.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "packet_record.h"
#include "trdebug.h"

// Turns the command line into the settings the game starts with, and prints the usage text.
// process_options takes the options in the order given and writes each one straight into globals,
// some defined here and some in ingame, so the last of two conflicting options wins and a refused
// value leaves the earlier ones applied. Values with limits are checked before they are stored and
// narrowed. fixup_options has to run after it, because it derives the start mode from what the
// parsing left set or unset. The usage text comes from a separate table, laid out in columns by a
// small bounded writer.
u8 keyboard_mode_direct;
u8 debug_hud_things;
u8 debug_hud_collision;
u8 byte_1C844F;
// A bit set: each letter of "-l" adds its own bit, so "-l sp" gives 1 | 2 = 3 and "-l st" gives 1
// | 8 = 9.
u8 debug_log_things;
u8 level_deep_fix;
// The campaign index. "-m" sets it here, and the movie file names and the outro's closing text and
// picture are chosen by it.
u8 background_type;
// "-r" and "-p" both write this, so only the later of the two takes effect.
u8 pktrec_mode;
u16 packet_rec_no;
// The start values here and in the lines below are repeated in reset_options; change them in both
// places.
u8 cmdln_lores_stretch = 1;
u8 cmdln_fullscreen = 1;
char session_name[SESSION_NAME_SIZE] = "KOLVA";
char user_name[USER_NAME_SIZE] = "TEMP";
char login_name[LOGIN_NAME_SIZE];

namespace {

// One entry of the usage text: the long option (or null), the short option
// with its argument, and the description lines.
struct HelpEntry {
    const char *long_opt;
    // Must not be null: format_help writes it without the check it makes for long_opt.
    const char *short_opt;
    // Unused places are null and end the list; an entry that fills all four has no null, so
    // readers must also stop at the fourth.
    const char *lines[4];
};

// Text only; nothing is parsed from it. A new option also needs its letter in the getopt_long
// string, a case in process_options and, if it has a long form, a row in long_options.
constexpr HelpEntry help_entries[] = {
    {nullptr, "-A", {"Enter game mode 1; not sure what this mode should be"}},
    {nullptr, "-B", {"Test scenario 99?"}},
    {nullptr, "-C", {"Test scenario 100?"}},
    {nullptr, "-D", {"Direct keyboard mode; queries kb rather than use", "events/interrupts"}},
    {nullptr, "-d <str>",
     {"Activate debug functions; t - things debug HUD,", "o - objectives debug HUD, c - collision debug HUD",
      "v - navigation perf HUD, m - walk mesh dumps"}},
    {nullptr, "-E <num>",
     {"Enable Joystick support from external driver, using", "given IRQ for communication (DOS only)"}},
    {nullptr, "-F", {"Re-compute and re-save `tables.dat` colour tables", "file, using `fade.dat` as input"}},
    {nullptr, "-g", {"Enter normal gameplay mode; to be used when playing", "the normal campaigns"}},
    {nullptr, "-H", {"Initially enter high resolution mode"}},
    {"--help", "-h", {"Display the help message"}},
    {nullptr, "-I <num>", {"Multiplayer connect through IPX using given IPX", "network address"}},
    {nullptr, "-l <str>",
     {"Activate additional logging; s - thing states and", "commands; p - player actions and packets; w - weapon",
      "shooting and projectiles; t - turns shown"}},
    {nullptr, "-m <n>,<n>",
     {"Load campaign with given index, from which load", "mission with given index in single map mode"}},
    {nullptr, "-p <num>",
     {"Play replay packets from file of given index;", "use '-m' to specify mission on which to play"}},
    {nullptr, "-q", {"Skip intro movie"}},
    {nullptr, "-r",
     {"Record replay packets to file in savegame dir;", "next unused filename for selected map will be used"}},
    {"--level-deep-fix", "-L",
     {"Perform deeper fixes to the loaded levels; this may", "fix some glitches, but such autamatic rework may",
      "also break stuff; non-damaging fixes are applied", "even without this option"}},
    {"--no-stretch", "-S", {"Do not stretch 320x200 graphics to high res display"}},
    {nullptr, "-s <str>", {"Set multiplayer session name string"}},
    {nullptr, "-T", {"Re-compute and re-save `tables.dat` colour tables", "file, using palette file as input"}},
    {"--self-test", "-t", {"Execute build self tests"}},
    {nullptr, "-u <str>", {"Set user name (login / network name) string"}},
    {"--windowed", "-W", {"Run in windowed mode"}},
    {nullptr, "-w", {"Lower memory use; decreases size of static arrays"}},
};

// Columns (counted from 1) of the entry fields.
constexpr size_t HELP_COL_LONG = 3;
constexpr size_t HELP_COL_SHORT = 17;
constexpr size_t HELP_COL_DESC = 27;

// Appends to a bounded text while counting the whole length.
struct TextOut {
    char *buf;
    size_t size;
    // Counts characters that did not fit as well, so it can end up larger than size.
    size_t len;
    size_t col;  // column of the next character, from 1

    void put(char c)
    {
        // Keeps one byte free for the closing NUL. With size 0 nothing is ever stored, so buf may
        // then be null and the call only measures.
        if (len + 1 < size)
            buf[len] = c;
        len++;
        // The column follows the whole text, stored or not, so a measuring pass pads exactly as
        // the writing pass does.
        col = (c == '\n') ? 1 : col + 1;
    }
    void puts(const char *s)
    {
        while (*s != '\0')
            put(*s++);
    }
    // Moves to the column, or one blank past the text when it lies beyond.
    void to_column(size_t target)
    {
        // Keeps two fields apart when the first fills or overruns its column. "--level-deep-fix"
        // has 16 characters from column 3 and ends with col at 19, past 17, so one blank follows
        // and "-L" starts at column 20. "-m <n>,<n>" ends with col exactly at 27, and its
        // description starts at 28.
        if (col >= target)
            put(' ');
        while (col < target)
            put(' ');
    }
    // Ends the text after its last character, or in the last byte of the buffer when the text was
    // cut. Call it once, after the last put.
    void finish()
    {
        if (size > 0)
            buf[len < size ? len : size - 1] = '\0';
    }
};

// Each row returns the letter of its short option, so both forms reach the same case in
// process_options. The row of zeros ends the table for getopt_long.
const option long_options[] = {
    {"windowed", no_argument, nullptr, 'W'},
    {"no-stretch", no_argument, nullptr, 'S'},
    {"level-deep-fix", no_argument, nullptr, 'L'},
    {"self-test", no_argument, nullptr, 't'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// A whole decimal number (optional sign) within [lo, hi]; false otherwise.
TqBool parse_int_in_range(const char *text, long lo, long hi, long *out)
{
    char *end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Refuses text without a number ("abc"), text after the number ("12x") and values out of
    // range. A number too large for long comes back as LONG_MAX or LONG_MIN and so fails the range
    // check, as long as lo and hi lie inside those limits.
    if (end == text || *end != '\0' || v < lo || v > hi)
        return 0;
    *out = v;
    return 1;
}

// Decimal digits only, after an optional minus sign (no plus, no blanks),
// within [lo, hi] (lo <= 0 <= hi); false otherwise.
TqBool parse_digits_in_range(const char *text, long lo, long hi, long *out)
{
    const TqBool negative = (*text == '-');
    const char *p = negative ? text + 1 : text;
    // The digits are gathered as a positive value, so the limit is the size of the bound on that
    // side: for -32768..32767, "-32768" passes against 32768 while "32768" fails against 32767.
    const long limit = negative ? -lo : hi;
    long v = 0;
    // Catches both an empty text and a lone minus sign.
    if (*p == '\0')
        return 0;
    for (; *p != '\0'; p++) {
        if (*p < '0' || *p > '9')
            return 0;
        v = v * 10 + (*p - '0');
        // Checked after each digit, so v never exceeds the limit when it is multiplied again. With
        // a limit of 32768 the largest value formed is 327689, and a text of any length cannot
        // overflow.
        if (v > limit)
            return 0;
    }
    *out = negative ? -v : v;
    return 1;
}

}  // namespace

void cmdln_tell_user(const char *format, ...)
{
    // Longer messages are cut to 255 characters, which can happen when an option's own text is
    // quoted in them.
    char text[256];
    va_list arg;
    va_start(arg, format);
    std::vsnprintf(text, sizeof(text), format, arg);
    va_end(arg);
    LqConsoleError("%s: %s\n", KV_PROGRAM_NAME, text);
}

// Returns the length without the NUL, even when buf was too small, so a caller can measure with a
// null buf and size 0 and then allocate one byte more.
size_t format_help(char *buf, size_t size, const char *argv0)
{
    TextOut out{buf, size, 0, 1};
    // The program's name may be a path of any length: it is written whole.
    out.puts("Usage: ");
    out.puts(argv0 ? argv0 : "");
    out.puts(" [OPTIONS]\n\nAvailable options:\n");
    // Each entry starts at column 1, because the line before it ended with a line feed.
    for (const HelpEntry &e : help_entries) {
        out.to_column(HELP_COL_LONG);
        if (e.long_opt != nullptr)
            out.puts(e.long_opt);
        out.to_column(HELP_COL_SHORT);
        out.puts(e.short_opt);
        out.to_column(HELP_COL_DESC);
        for (size_t i = 0; i < 4 && e.lines[i] != nullptr; i++) {
            // The first line follows the short option; later lines start on a fresh line and are
            // indented to the same column.
            if (i > 0)
                out.to_column(HELP_COL_DESC);
            out.puts(e.lines[i]);
            out.put('\n');
        }
    }
    out.finish();
    return out.len;
}

void print_help(const char *argv0)
{
    // Measured first, so that no program name is ever cut.
    std::vector<char> text(format_help(nullptr, 0, argv0) + 1);
    // The same argv0 as in the measuring call gives the same length, so the text fits whole.
    format_help(text.data(), text.size(), argv0);
    std::fputs(text.data(), stdout);
    std::fflush(stdout);
}

void reset_options()
{
    keyboard_mode_direct = 0;
    debug_hud_things = 0;
    debug_hud_collision = 0;
    debug_mesh_dump = 0;
    byte_1C844F = 0;
    debug_log_things = 0;
    level_deep_fix = 0;
    background_type = 0;
    pktrec_mode = 0;
    packet_rec_no = 0;
    cmdln_lores_stretch = 1;
    cmdln_fullscreen = 1;
    LqStringCopy(session_name, "KOLVA", sizeof(session_name));
    LqStringCopy(user_name, "TEMP", sizeof(user_name));
    login_name[0] = '\0';
    cmdln_param_bcg = 0;
    is_single_game = 0;
    cmdln_colour_tables = 0;
    game_high_resolution = 0;
}

// Stops at the first option or value it refuses. Arguments that are not options are not looked at.
TqBool process_options(int argc, char **argv)
{
    // 0 restarts the parser's own state, so that it can be run again.
    optind = 0;
    for (;;) {
        // A colon marks a letter that takes a value, which getopt_long hands over in optarg; the
        // cases below use optarg without a null check because of it.
        int c = getopt_long(argc, argv, "ABCDd:E:FgHhI:Ll:m:p:qrSs:Ttu:Ww", long_options, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'A':
            ingame.GameMode = GamM_Unkn1;
            break;
        case 'B':
            // The character 'c' is 99 in ASCII, the number the usage text gives for "-B"; 'd' for
            // "-C" is 100. fixup_options replaces either with 1 unless "-m" or "-p" has set
            // is_single_game.
            cmdln_param_bcg = 'c';
            break;
        case 'C':
            cmdln_param_bcg = 'd';
            break;
        case 'D':
            keyboard_mode_direct = 1;
            break;
        case 'd':
            // Letters can be combined: "-d tc" turns on both the things and the collision display.
            // A letter that is not known ends the parse, with those before it already set.
            for (const char *p = optarg; *p != '\0'; p++) {
                switch (*p) {
                case 't':
                    debug_hud_things = 1;
                    break;
                case 'o':
                    byte_1C844F = 1;
                    break;
                case 'c':
                    debug_hud_collision = 1;
                    break;
                case 'v':
                    ingame.Flags |= GamF_NavDisplay;
                    break;
                case 'm':
                    debug_mesh_dump = 1;
                    break;
                default:
                    LqErrorLog("KRVN: %s: Invalid value after '-d' parameter. Unexpected char '%c'.\n",
                               __func__, *p);
                    cmdln_tell_user("-d %s: unexpected char '%c'", optarg, *p);
                    return 0;
                }
            }
            break;
        case 'E':
            joy_ext_driver_irq_init(std::atoi(optarg));
            break;
        case 'F':
            // 2 takes `fade.dat` as the input and 1, set by "-T", the palette file; the later
            // option wins.
            cmdln_colour_tables = 2;
            break;
        case 'g':
            cmdln_param_bcg = 1;
            ingame.GameMode = GamM_Campaign;
            ingame.Flags |= GamF_CampaignPlay;
            break;
        case 'H':
            game_high_resolution = 1;
            break;
        case 'h':
            print_help(argv[0]);
            // Does not return, so no break is needed. Options before "-h" have already been
            // handled, and a bad one among them ends the parse before the help is printed.
            std::exit(0);
        case 'I': {
            long offset = 0;
            if (!parse_digits_in_range(optarg, CMDLN_IPX_OFFSET_MIN, CMDLN_IPX_OFFSET_MAX, &offset)) {
                LqErrorLog("KRVN: %s: Invalid value after '-I' parameter. Required digits, int %d..%d.\n", __func__,
                           CMDLN_IPX_OFFSET_MIN, CMDLN_IPX_OFFSET_MAX);
                cmdln_tell_user("-I %s: required digits, int %d..%d", optarg, CMDLN_IPX_OFFSET_MIN,
                                CMDLN_IPX_OFFSET_MAX);
                return 0;
            }
            LqNetworkSetupIPXAddress((s32)offset);
            break;
        }
        case 'L':
            level_deep_fix = 1;
            break;
        case 'l':
            for (const char *p = optarg; *p != '\0'; p++) {
                switch (*p) {
                case 's':
                    debug_log_things |= 1;
                    break;
                case 'p':
                    debug_log_things |= 2;
                    break;
                case 'w':
                    debug_log_things |= 4;
                    break;
                case 't':
                    debug_log_things |= DEBUG_LOG_TURNS;
                    break;
                default:
                    LqErrorLog("KRVN: %s: Invalid value after '-l' parameter. Unexpected char '%c'.\n",
                               __func__, *p);
                    cmdln_tell_user("-l %s: unexpected char '%c'", optarg, *p);
                    return 0;
                }
            }
            break;
        case 'm': {
            is_single_game = 1;
            // Both numbers index arrays later (the campaign list and the
            // campaign's missions), so they are read whole and checked.
            // strtol, unlike the scanf family, has a defined result for
            // numbers too large for their type.
            char *end = nullptr;
            long campaign = std::strtol(optarg, &end, 10);
            // The first number must end right at the comma, so "1 ,5" is refused. For "1,5" end
            // stands on the comma and the mission is read from the "5".
            TqBool two_ints = (end != optarg && *end == ',');
            long mission = 0;
            if (two_ints) {
                const char *mtext = end + 1;
                mission = std::strtol(mtext, &end, 10);
                // end now belongs to the second number: it must have moved past mtext and reached
                // the end of the text, which refuses "1," and "1,5x".
                two_ints = (end != mtext && *end == '\0');
            }
            if (!two_ints) {
                LqErrorLog("KRVN: %s: Invalid value after '-m' parameter. Required two comma separated ints.\n",
                           __func__);
                cmdln_tell_user("-m %s: required two comma separated ints", optarg);
                return 0;
            }
            // Campaigns 0..5 and missions 0..119 pass, so the casts to u8 and u16 below lose
            // nothing. Mission 0 is let through here and dealt with in fixup_options.
            if (campaign < 0 || campaign >= CMDLN_CAMPAIGNS_COUNT || mission < 0 || mission >= CMDLN_MISSIONS_COUNT) {
                LqErrorLog("KRVN: %s: Invalid value after '-m' parameter. Required campaign 0..%d and mission 0..%d.\n",
                           __func__, CMDLN_CAMPAIGNS_COUNT - 1, CMDLN_MISSIONS_COUNT - 1);
                cmdln_tell_user("-m %s: required campaign 0..%d and mission 0..%d", optarg,
                                CMDLN_CAMPAIGNS_COUNT - 1, CMDLN_MISSIONS_COUNT - 1);
                return 0;
            }
            background_type = (u8)campaign;
            ingame.CurrentMission = (u16)mission;
            ingame.GameMode = GamM_SingleMission;
            ingame.Flags |= GamF_CampaignPlay;
            ingame.UserFlags |= UsrF_Cheats;
            break;
        }
        case 'p': {
            long num = 0;
            if (!parse_int_in_range(optarg, 0, CMDLN_PACKET_REC_NO_MAX, &num)) {
                LqErrorLog("KRVN: %s: Invalid value after '-p' parameter. Required int 0..%d.\n", __func__,
                           CMDLN_PACKET_REC_NO_MAX);
                cmdln_tell_user("-p %s: required int 0..%d", optarg, CMDLN_PACKET_REC_NO_MAX);
                return 0;
            }
            // Set without a mission being chosen: only "-m" sets GamM_SingleMission, and
            // fixup_options uses that difference to notice a recording with no mission.
            is_single_game = 1;
            pktrec_mode = PktRec_PLAYBACK;
            packet_rec_no = (u16)num;
            break;
        }
        case 'q':
            ingame.Flags |= GamF_SkipIntro;
            break;
        case 'r':
            pktrec_mode = PktRec_RECORD;
            break;
        case 'S':
            cmdln_lores_stretch = 0;
            break;
        case 's':
            LqStringCopy(session_name, optarg, sizeof(session_name));
            break;
        case 'T':
            cmdln_colour_tables = 1;
            break;
        case 't':
            tests_execute();
            break;
        case 'u':
            // Each copy is given the size of its own buffer; login_name has 28 bytes against 52
            // for user_name, so it has room for less of a long name.
            LqStringCopy(user_name, optarg, sizeof(user_name));
            LqStringCopy(login_name, optarg, sizeof(login_name));
            break;
        case 'W':
            cmdln_fullscreen = 0;
            break;
        case 'w':
            ingame.LowerMemoryUse = 1;
            break;
        default:
            // getopt has told the user which option it could not take.
            LqErrorLog("KRVN: %s: Command line parser error\n", __func__);
            return 0;
        }
    }
    return 1;
}

// Run once after process_options has returned 1. It reports at most one problem and ends nothing:
// the start goes on in either case.
void fixup_options()
{
    // A start the options ask for but cannot make: said once, then the
    // menus open as for any start without a mission. The user hears of
    // mission 0 once the campaign is known to be there (prep_single_mission),
    // so that a campaign the installation lacks is told in its place.
    if (ingame.GameMode == GamM_SingleMission && ingame.CurrentMission == 0) {
        LqWarnLog("KRVN: %s: Mission 0 after '-m' is no mission, the menus open\n", __func__);
    } else if (pktrec_mode == PktRec_PLAYBACK && ingame.GameMode != GamM_SingleMission) {
        LqWarnLog("KRVN: %s: Recording %hu asked for without '-m', it plays on the mission started from the menus\n",
            __func__, packet_rec_no);
        cmdln_tell_user("-p %hu: no mission given with -m; the menus open, and the recording plays on the mission "
                        "started there", packet_rec_no);
    }
    // With neither "-m" nor "-p", play_intro then takes its menu branch. With "-m" alone the value
    // stays 0, and the intro goes back to the engine's screen mode.
    if (!is_single_game)
        cmdln_param_bcg = 1;
    // Reached with no mode set by "-A", "-g" or "-m", so "-p" alone also ends up in campaign mode.
    if (ingame.GameMode == GamM_None) {
        ingame.GameMode = GamM_Campaign;
        ingame.Flags |= GamF_CampaignPlay;
    }
}
