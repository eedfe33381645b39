// Stand-in for the front-end menus until their modules are written: the
// interface strings are loaded and listed, and the menu frame shows a plain
// title screen.
#include "menus.h"

#include <cstdio>

#include "dirs.h"
#include "game.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqscreen.h"

// Texts the interface names by number: up to 1000 + 100 x the campaign's
// background type, at least 1001.
static constexpr int GUI_STRINGS_NAMED = 1001;

char *gui_strings[STRINGS_MAX];
char *gui_strings_data;
char *gui_strings_data_end;
u8 reload_menu_flags;

void read_strings_file()
{
    char fname[FILENAME_MAX];
    snprintf(fname, sizeof(fname), "%s/guitext.dat", game_dir_language);
    // The length once unpacked: a packed file is loaded unpacked.
    s32 len = LqFileLengthRnc(fname);
    if (len <= 0) {
        LqErrorLog("KRVN: %s: Could not read interface strings file \"%s\"\n", __func__, fname);
        return;
    }
    if (gui_strings_data != nullptr)
        LqMemoryFree(gui_strings_data);
    // One spare byte keeps the last string ended even when the file is not.
    gui_strings_data = (char *)LqMemoryAlloc((u32)len + 1);
    if (gui_strings_data == nullptr) {
        LqErrorLog("KRVN: %s: Could not allocate %d bytes for interface strings\n", __func__, (int)len);
        return;
    }
    if (LqFileLoadAt(fname, gui_strings_data) != len) {
        LqErrorLog("KRVN: %s: Could not read interface strings file \"%s\"\n", __func__, fname);
        LqMemoryFree(gui_strings_data);
        gui_strings_data = nullptr;
        gui_strings_data_end = nullptr;
        return;
    }
    // Every string ends with a NUL, the last one too: a file that does not is
    // cut short or damaged (the spare byte still ends its last string).
    if (gui_strings_data[len - 1] != '\0')
        LqWarnLog("KRVN: %s: Interface strings file \"%s\" does not end with a NUL byte: cut short?\n", __func__,
            fname);
    gui_strings_data[len] = '\0';
    gui_strings_data_end = gui_strings_data + len;
    // The interface names its texts up to the agent word of the first
    // campaign background (1000).
    int count = 0;
    for (s32 i = 0; i <= len; i++)
        count += (gui_strings_data[i] == '\0');
    if (count < GUI_STRINGS_NAMED)
        LqWarnLog("KRVN: %s: Interface strings file \"%s\" holds %d texts, fewer than the %d the interface names\n",
            __func__, fname, count, GUI_STRINGS_NAMED);
}

TqBool create_strings_list(char **strings, char *strings_data, char *strings_data_end)
{
    if (strings_data == nullptr || strings_data >= strings_data_end) {
        LqErrorLog("KRVN: %s: Listing strings found no text entries\n", __func__);
        return false;
    }
    int count = 0;
    char *text = strings_data;
    while (text < strings_data_end) {
        if (count >= STRINGS_MAX) {
            LqErrorLog("KRVN: %s: Listing strings found no text entries\n", __func__);
            return false;
        }
        strings[count++] = text;
        while (text < strings_data_end && *text != '\0')
            text++;
        text++;
    }
    for (int i = count; i < STRINGS_MAX; i++)
        strings[i] = strings_data_end;
    return true;
}

void show_menu_screen()
{
    if (reload_menu_flags & 0x01)
        reload_menu_flags &= ~0x01;
    LqScreenClear(0);
    const char *title = "Nimbrel";
    s32 w = LqTextStringWidth(title);
    lqDisplay.DrawColour = colour_grey2;
    lqDisplay.DrawFlags = 0x40;
    LqTextDraw((lqDisplay.GraphicsScreenWidth - w) / 2, lqDisplay.GraphicsScreenHeight / 2, title);
    lqDisplay.DrawFlags = 0;
}

// --- Needed by the thing world.
LoginControl login_control;

u8 flic_mods[4];
u8 old_flic_mods[4];

// --- Needed by the campaign reader and the cities: the text buffers that
// the menu start will carve from the front-end memory, and the brief rows.
static char memload_netscan_text_buf[MEMLOAD_TEXT_BUF_SIZE];
static char memload_city_prop_text_buf[MEMLOAD_TEXT_BUF_SIZE];
char *memload_netscan_text = memload_netscan_text_buf;
char *memload_city_prop_text = memload_city_prop_text_buf;
EmailItem brief_store[BRIEFS_MAX_COUNT];
u16 next_brief;
