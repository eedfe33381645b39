// Interface texts.
#include "fetext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cybmods.h"
#include "dirs.h"
#include "game.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqscreen.h"
#include "options.h"
#include "wadfile.h"
#include "weapon.h"

char *gui_strings[STRINGS_MAX];
char *gui_strings_data;
char *gui_strings_data_end;

// The description buffer; the front end's scratch layout may place it
// elsewhere.
static char wep_mod_desc_text_store[WEP_MOD_DESC_TEXT_SIZE];
char *memload_wep_mod_desc_text = wep_mod_desc_text_store;
u16 weapon_text_index[WEP_MOD_DESC_WEAPON_KINDS];
u16 cybmod_text_index[WEP_MOD_DESC_CYBMOD_KINDS];
s32 text_buf_pos;

namespace {

// The one empty text every caption slot without a string points at.
char gui_strings_empty[1];

const char *const wms_fname = "textdata/wms.txt";

// Weapon and mod kinds that carry descriptions: 1 up to these.
constexpr s32 WMS_WEAPON_KIND_LAST = 31;
constexpr s32 WMS_CYBMOD_KIND_LAST = 16;

// Characters of an unknown code name shown in the log.
constexpr size_t WMS_NAME_SHOWN_MAX = 63;

void gui_strings_clear(char **list)
{
    for (int i = 0; i < STRINGS_MAX; i++)
        list[i] = gui_strings_empty;
}

// One line of a text: [start, end) without its line end, next the start of
// the following line (or the end of the text).
struct TextLine {
    u32 start;
    u32 end;
    u32 next;
};

// Lines end with LF, or CR LF.
TextLine text_line_at(const char *text, u32 pos, u32 len)
{
    u32 e = pos;
    while (e < len && text[e] != '\n')
        e++;
    TextLine line{pos, e, (e < len) ? e + 1 : len};
    if (line.end > line.start && text[line.end - 1] == '\r')
        line.end--;
    return line;
}

// Skips a section header: from pos, past the next "]" and the rest of its
// line. The end of the text when there is none.
u32 skip_section_header(const char *text, u32 pos, u32 len)
{
    while (pos < len && text[pos] != '[')
        pos++;
    while (pos < len && text[pos] != ']')
        pos++;
    if (pos >= len)
        return len;
    return text_line_at(text, pos + 1, len).next;
}

typedef const char *(*CodeNameFn)(s32 kind);

const char *weapon_name_of(s32 kind)
{
    return weapon_codename((u16)kind);
}

const char *cybmod_name_of(s32 kind)
{
    return cybmod_codename((u16)kind);
}

s32 find_kind_by_name(const char *name, CodeNameFn name_of, s32 last)
{
    if (name[0] == '\0')
        return 0;
    for (s32 kind = 1; kind <= last; kind++) {
        const char *known = name_of(kind);
        if (known != nullptr && known[0] != '\0' && std::strcmp(known, name) == 0)
            return kind;
    }
    return 0;
}

// Reads name and description pairs from pos until a line starts with "[" or
// the text ends; stores each known description at *p_write, compacting the
// text in place. Returns the position reached.
u32 read_description_pairs(char *text, u32 pos, u32 len, u32 *p_write, u16 *indices, CodeNameFn name_of, s32 last,
    const char *unknown_fmt)
{
    while (pos < len && text[pos] != '[') {
        TextLine name = text_line_at(text, pos, len);
        TextLine desc = text_line_at(text, name.next, len);
        pos = desc.next;
        // The write position never passes what was read, so ending the name
        // and moving the description down overwrite nothing unread.
        text[name.end] = '\0';
        s32 kind = find_kind_by_name(text + name.start, name_of, last);
        if (kind == 0) {
            char shown[WMS_NAME_SHOWN_MAX + 1];
            std::snprintf(shown, sizeof(shown), "%s", text + name.start);
            LqErrorLog(unknown_fmt, "load_wep_mod_desc_text", shown);
            continue;
        }
        u32 j = *p_write;
        u32 dlen = desc.end - desc.start;
        std::memmove(text + j, text + desc.start, dlen);
        text[j + dlen] = '\0';
        indices[kind] = (u16)j;
        // A login name may make the text longer, up to the next unread line.
        u32 room = std::max(desc.next, desc.end + 1) - j;
        u32 stored = my_preprocess_text(text + j, room);
        *p_write = j + stored + 1;
    }
    return pos;
}

// Whether the logged-once-per-frame line of the text scratch was written in
// this frame.
bool text_scratch_logged;
u32 text_scratch_logged_turn;

} // namespace

const char *gui_string(s32 n)
{
    if (n < 0 || n >= STRINGS_MAX || gui_strings[n] == nullptr)
        return gui_strings_empty;
    return gui_strings[n];
}

void read_strings_file()
{
    char fname[FILENAME_MAX];
    std::snprintf(fname, sizeof(fname), "%s/guitext.dat", game_dir_language);
    if (gui_strings_data != nullptr) {
        // The captions pointed into the old text.
        gui_strings_clear(gui_strings);
        LqMemoryFree(gui_strings_data);
        gui_strings_data = nullptr;
        gui_strings_data_end = nullptr;
    }
    // The length once unpacked: a packed file is loaded unpacked.
    s32 len = LqFileLengthRnc(fname);
    if (len <= 0 || len > GUI_STRINGS_FILE_MAX) {
        LqErrorLog("KRVN: %s: Failed checking strings file '%s', size=%d\n", __func__, fname, (int)len);
        return;
    }
    // One spare byte ends the last string even when the file does not.
    char *data = (char *)LqMemoryAlloc((u32)len + 1);
    if (data == nullptr) {
        LqErrorLog("KRVN: %s: Could not allocate %d bytes for interface strings\n", __func__, (int)len);
        return;
    }
    s32 got = LqFileLoadAtMax(fname, data, (u32)len);
    if (got <= 0) {
        LqErrorLog("KRVN: %s: Failed checking strings file '%s', size=%d\n", __func__, fname, (int)got);
        LqMemoryFree(data);
        return;
    }
    // A file that changed since its length was taken keeps what was read.
    if (got < len)
        len = got;
    if (data[len - 1] != '\0')
        LqWarnLog("KRVN: %s: Interface strings file \"%s\" does not end with a NUL byte: cut short?\n", __func__,
            fname);
    data[len] = '\0';
    gui_strings_data = data;
    gui_strings_data_end = data + len;
}

TqBool create_strings_list(char **strings, char *strings_data, char *strings_data_end)
{
    gui_strings_clear(strings);
    if (strings_data == nullptr || strings_data >= strings_data_end) {
        LqErrorLog("KRVN: %s: Listing strings found no text entries\n", __func__);
        return false;
    }
    int count = 0;
    char *text = strings_data;
    while (text < strings_data_end) {
        if (count >= STRINGS_MAX) {
            LqErrorLog("KRVN: %s: Listing strings found more than %d text entries, the rest is ignored\n", __func__,
                STRINGS_MAX);
            return false;
        }
        strings[count++] = text;
        text = (char *)std::memchr(text, '\0', (size_t)(strings_data_end - text));
        if (text == nullptr)
            break;
        text++;
    }
    return true;
}

void wep_mod_desc_text_setup(u32 text_len)
{
    char *text = memload_wep_mod_desc_text;
    if (text_len > WEP_MOD_DESC_TEXT_SIZE - 1)
        text_len = WEP_MOD_DESC_TEXT_SIZE - 1;
    text[text_len] = '\0';
    u32 len = (u32)strnlen(text, text_len);
    for (u16 &idx : weapon_text_index)
        idx = (u16)len;
    for (u16 &idx : cybmod_text_index)
        idx = (u16)len;
    u32 write = 0;
    u32 pos = skip_section_header(text, 0, len);
    pos = read_description_pairs(text, pos, len, &write, weapon_text_index, weapon_name_of, WMS_WEAPON_KIND_LAST,
        "KRVN: %s: Weapon name not recognized: \"%s\"\n");
    if (pos >= len)
        return;
    pos = skip_section_header(text, pos, len);
    read_description_pairs(text, pos, len, &write, cybmod_text_index, cybmod_name_of, WMS_CYBMOD_KIND_LAST,
        "KRVN: %s: Cyb Mod name not recognized: \"%s\"\n");
}

void load_wep_mod_desc_text()
{
    u32 full_len = 0;
    s32 got = load_file_alltext(wms_fname, memload_wep_mod_desc_text, WEP_MOD_DESC_TEXT_SIZE - 1, &full_len);
    if (got < 0) {
        LqErrorLog("KRVN: %s: Could not read \"%s\"; descriptions unchanged\n", __func__, wms_fname);
        return;
    }
    if (full_len > WEP_MOD_DESC_TEXT_SIZE - 1)
        LqErrorLog("KRVN: %s: Insufficient memory for wep_mod_desc_text - %d instead of %d\n", __func__,
            (int)WEP_MOD_DESC_TEXT_SIZE, (int)full_len);
    wep_mod_desc_text_setup((u32)got);
}

const char *weapon_description_text(s32 kind)
{
    if (kind < 0 || kind >= WEP_MOD_DESC_WEAPON_KINDS)
        return gui_strings_empty;
    return memload_wep_mod_desc_text + (weapon_text_index[kind] % WEP_MOD_DESC_TEXT_SIZE);
}

const char *cybmod_description_text(s32 kind)
{
    if (kind < 0 || kind >= WEP_MOD_DESC_CYBMOD_KINDS)
        return gui_strings_empty;
    return memload_wep_mod_desc_text + (cybmod_text_index[kind] % WEP_MOD_DESC_TEXT_SIZE);
}

u32 my_preprocess_text(char *text, u32 size)
{
    if (text == nullptr || size == 0)
        return 0;
    u32 len = (u32)strnlen(text, size);
    if (len == size) {
        len = size - 1;
        text[len] = '\0';
    }
    bool cut = false;
    u32 i = 0;
    while (i < len) {
        u8 c = (u8)text[i];
        if (c == '\r' || c == '\n') {
            text[i] = (i > 0 && (s8)text[i - 1] > 32) ? ' ' : (char)TXT_CTRL_FILLER;
            i++;
            continue;
        }
        if (c != '\\') {
            if (c < 32)
                text[i] = (char)TXT_CTRL_FILLER;
            i++;
            continue;
        }
        // text[len] is the NUL, so the byte after a backslash can be read.
        char code = text[i + 1];
        switch (code) {
        case '\0':
            // A backslash at the end: the text keeps its end.
            text[i] = (char)TXT_CTRL_FILLER;
            i++;
            break;
        case '\\':
            text[i + 1] = (char)TXT_CTRL_FILLER;
            i += 2;
            break;
        case 'n':
        case 'N':
            text[i] = (char)TXT_CTRL_LINE_BREAK;
            text[i + 1] = (char)TXT_CTRL_FILLER;
            i += 2;
            break;
        case 'h':
        case 'H':
            text[i] = (char)TXT_CTRL_HIGHLIGHT;
            text[i + 1] = (char)TXT_CTRL_FILLER;
            i += 2;
            break;
        case 'c':
        case 'C': {
            char d = text[i + 2];
            if (d >= '1' && d <= '9') {
                text[i] = (char)TXT_CTRL_COLOUR;
                text[i + 1] = (char)(d - '0');
                text[i + 2] = (char)TXT_CTRL_FILLER;
                i += 3;
            } else if (d == '0') {
                // There is no colour 0: the code becomes filler.
                text[i] = text[i + 1] = text[i + 2] = (char)TXT_CTRL_FILLER;
                i += 3;
            } else {
                text[i] = text[i + 1] = (char)TXT_CTRL_FILLER;
                i += 2;
            }
            break;
        }
        case 'l':
        case 'L': {
            u32 name_len = (u32)strnlen(login_name, sizeof(login_name));
            u32 rest = len - (i + 2);
            u32 avail = size - 1 - i;
            u32 name_kept = std::min(name_len, avail);
            u32 rest_kept = std::min(rest, avail - name_kept);
            if (name_kept < name_len || rest_kept < rest)
                cut = true;
            std::memmove(text + i + name_kept, text + i + 2, rest_kept);
            std::memcpy(text + i, login_name, name_kept);
            len = i + name_kept + rest_kept;
            text[len] = '\0';
            // The name is taken as it stands; the walk goes on behind it.
            i += name_kept;
            break;
        }
        default:
            text[i] = text[i + 1] = (char)TXT_CTRL_FILLER;
            i += 2;
            break;
        }
    }
    if (cut)
        LqErrorLog("KRVN: %s: Text cut to %u bytes to make room for the login name\n", __func__, (unsigned)len);
    return len;
}

s32 text_scratch_begin()
{
    return lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight;
}

void text_scratch_reset()
{
    text_buf_pos = text_scratch_begin();
}

char *loctext_to_gtext(const char *text)
{
    static char empty_text[1];
    if (text == nullptr)
        text = "";
    size_t n = std::strlen(text) + 1;
    s64 begin = text_scratch_begin();
    s64 pos = text_buf_pos;
    if (back_buffer == nullptr || pos < begin || pos + (s64)n > begin + TEXT_SCRATCH_SIZE) {
        if (!text_scratch_logged || text_scratch_logged_turn != gameturn) {
            if (back_buffer == nullptr)
                LqErrorLog("KRVN: %s: No text scratch, text of %u bytes not kept\n", __func__, (unsigned)n);
            else
                LqErrorLog("KRVN: %s: Text scratch full at %lld of %d bytes, text of %u bytes not kept\n",
                    __func__, (long long)(pos - begin), (int)TEXT_SCRATCH_SIZE, (unsigned)n);
            text_scratch_logged = true;
            text_scratch_logged_turn = gameturn;
        }
        empty_text[0] = '\0';
        return empty_text;
    }
    char *out = (char *)back_buffer + text_buf_pos;
    std::memcpy(out, text, n);
    text_buf_pos += (s32)n;
    return out;
}

int snprint_dh_time_duration(char *buf, u32 size, s32 days, s16 hours)
{
    return std::snprintf(buf, size, "%ld %s %hd %s", (long)days,
        gui_string(days == 1 ? GUI_STRING_DAY : GUI_STRING_DAYS), hours,
        gui_string(hours == 1 ? GUI_STRING_HOUR : GUI_STRING_HOURS));
}
