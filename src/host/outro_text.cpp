// The outro's texts and credits.
#include "outro_text.h"

#include <cstring>

#include "lqfile.h"
#include "lqlog.h"
#include "mydraw.h"
#include "wadfile.h"

DevCreditEntry dev_credits_desc[OUTRO_CREDIT_ENTRIES];
DevCreditGroup dev_credits_groups[OUTRO_CREDIT_GROUPS];
s32 dev_credits_groups_count = 0;
char *outro_text_s = nullptr;
char *outro_text_z = nullptr;

namespace {

char empty_text[1] = {0};

const char *const PEOPLE_FILE = "data/people.txt";
const char *const OUTRO_FILE = "outtro.txt";

void clear_credits()
{
    for (DevCreditEntry &e : dev_credits_desc)
        e = {empty_text, empty_text};
    for (DevCreditGroup &g : dev_credits_groups)
        g = {empty_text, nullptr};
    dev_credits_groups_count = 0;
}

// Reads the decimal number at buf[*pos] (digits only, bounded by len); -1
// when there are no digits, and numbers past 9999 read as 9999.
s32 read_number(const u8 *buf, u32 len, u32 *pos)
{
    s32 n = -1;
    while (*pos < len && buf[*pos] >= '0' && buf[*pos] <= '9') {
        n = (n < 0 ? 0 : n) * 10 + (buf[*pos] - '0');
        if (n > 9999)
            n = 9999;
        (*pos)++;
    }
    return n;
}

// The end of the bracketed text starting at pos: its NUL (a former ']') or
// the end of the text.
u32 text_end(const u8 *buf, u32 len, u32 pos)
{
    while (pos < len && buf[pos] != 0)
        pos++;
    return pos;
}

} // namespace

u32 people_text_setup(u8 *buf, u32 len, u32 room)
{
    clear_credits();
    if (room <= len)
        return 0;
    buf[len] = 0;
    for (u32 i = 0; i < len; i++)
        if (buf[i] == ']')
            buf[i] = 0;
    u32 pos = 0;
    // Entries: "#n" selects entry n; a bracketed text is its heading, the next
    // its body. Numbers outside the table select nothing until the next "#".
    s32 entry = 0;
    bool heading = true;
    while (pos < len) {
        const u8 c = buf[pos++];
        if (c == '#') {
            const s32 n = read_number(buf, len, &pos);
            entry = (n >= 0 && n < OUTRO_CREDIT_ENTRIES) ? n : -1;
            heading = true;
        } else if (c == '[') {
            char *text = (char *)buf + pos;
            pos = text_end(buf, len, pos);
            if (std::strcmp(text, "END") == 0)
                break;
            if (entry >= 0) {
                if (heading)
                    dev_credits_desc[entry].Heading = text;
                else
                    dev_credits_desc[entry].Body = text;
            }
            heading = !heading;
        }
    }
    // Groups: "#n" selects group n; a bracketed text is its heading, the next
    // its list of entry numbers, stored behind the text while room is left.
    u32 used = len + 1;
    s32 group = 0;
    heading = true;
    while (pos < len) {
        const u8 c = buf[pos++];
        if (c == '#') {
            const s32 n = read_number(buf, len, &pos);
            group = (n >= 0 && n < OUTRO_CREDIT_GROUPS) ? n : -1;
            heading = true;
        } else if (c == '[') {
            char *text = (char *)buf + pos;
            const u32 end = text_end(buf, len, pos);
            if (std::strcmp(text, "END") == 0)
                break;
            if (group >= 0 && heading) {
                dev_credits_groups[group].Heading = text;
                if (dev_credits_groups_count < group + 1)
                    dev_credits_groups_count = group + 1;
            } else if (group >= 0 && used < room) {
                // Only entry numbers are kept; the last byte of room is the end mark's.
                u8 *list = buf + used;
                u32 p = pos;
                while (p < end) {
                    const s32 n = read_number(buf, end, &p);
                    if (n < 0)
                        p++;
                    else if (n < OUTRO_CREDIT_ENTRIES && used + 1 < room)
                        buf[used++] = (u8)n;
                }
                buf[used++] = OUTRO_LIST_END;
                dev_credits_groups[group].List = list;
            }
            pos = end;
            heading = !heading;
        }
    }
    return used;
}

u32 load_people_text(u8 *buf, u32 room)
{
    clear_credits();
    if (!LqFileExists(PEOPLE_FILE))
        return 0;
    // Measured unpacked: a packed file is read unpacked into the room.
    const s32 len = LqFileLengthRnc(PEOPLE_FILE);
    if (len < 0)
        return 0;
    if ((u32)len >= room) {
        LqErrorLog("KRVN: %s: \"%s\" of %d bytes does not fit the %u bytes left for it\n", __func__, PEOPLE_FILE,
                   (int)len, (unsigned)room);
        return 0;
    }
    if (LqFileLoadAt(PEOPLE_FILE, buf) != len)
        return 0;
    return people_text_setup(buf, (u32)len, room);
}

u32 outro_text_setup(u8 *buf, u32 len)
{
    for (u32 i = 0; i < len; i++)
        buf[i] = my_char_to_upper(buf[i]);
    buf[len] = 0;
    char *text = (char *)buf;
    char *first = (char *)std::memchr(text, ']', len);
    outro_text_s = first ? first + 1 : text + len;
    char *second = first ? (char *)std::memchr(first + 1, ']', (size_t)(text + len - (first + 1))) : nullptr;
    outro_text_z = second ? second + 1 : text + len;
    return len + 1;
}

u32 load_outro_text(u8 *buf, u32 room)
{
    outro_text_s = outro_text_z = empty_text;
    if (room == 0)
        return 0;
    // The text's length from the archive's index, before anything is read.
    // Archive rows are named in upper case without the directory.
    char base[WAD_BASE_NAME_SIZE], entry[WAD_ENTRY_NAME_LEN + 1];
    WadIndexEntry row;
    if (wadfile_alltext_base(base, sizeof(base)) != 1 || wadfile_format_entfile_name(entry, OUTRO_FILE) != 1
        || wadfile_find_index_entry(&row, base, entry) != 1)
        return 0;
    if (row.Length >= room) {
        LqErrorLog("KRVN: %s: \"%s\" of %u bytes does not fit the %u bytes left for it\n", __func__, OUTRO_FILE,
                   (unsigned)row.Length, (unsigned)room);
        return 0;
    }
    const s32 got = load_file_wad(OUTRO_FILE, base, buf, room - 1, nullptr);
    if (got < 0)
        return 0;
    return outro_text_setup(buf, (u32)got);
}
