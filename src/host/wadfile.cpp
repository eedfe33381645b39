// Language text archives and string helpers.
#include "wadfile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "campaign.h"
#include "dirs.h"

namespace {

// Starts with every code mapped to itself, so codes without an upper case pass through unchanged,
// then overrides the letters a to z and the listed pairs.
constexpr std::array<u8, 256> make_font_upper()
{
    std::array<u8, 256> t{};
    for (int i = 0; i < 256; i++)
        t[i] = (u8)i;
    for (int c = 'a'; c <= 'z'; c++)
        t[c] = (u8)(c - 'a' + 'A');
    const u8 pairs[][2] = {{129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
        {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {147, 226}, {148, 153},
        {149, 227}, {150, 234}, {151, 235}, {160, 181}, {161, 214}, {162, 224}, {163, 233}, {164, 165},
        {198, 199}, {228, 229}, {236, 237}, {238, 239}, {240, 241}, {242, 243}, {244, 245}, {246, 247},
        {248, 249}, {250, 251}, {252, 253}};
    // Pairs work one way, from first to second. No second value occurs as a first one, so
    // converting a text twice gives the same result as once.
    for (const auto &p : pairs)
        t[p[0]] = p[1];
    return t;
}

} // namespace

constexpr std::array<u8, 256> fontCharToUpper = make_font_upper();
// Checks one plain letter, one listed pair and one code that is only a target: 135 maps to 128,
// but 128 must stay itself.
static_assert(fontCharToUpper['q'] == 'Q' && fontCharToUpper[252] == 253 && fontCharToUpper[128] == 128);

int wadfile_format_entfile_name(char *out, const char *name)
{
    const char *part = std::strrchr(name, '/');
    part = (part != nullptr) ? part + 1 : name;
    size_t len = std::strlen(part);
    // Exactly 12 characters still pass, with the NUL at index 12, hence the 13 bytes asked of the
    // caller. A longer name such as "leveltext.data" leaves "LEVELTEXT.D" and returns -1.
    if (len > WAD_ENTRY_NAME_LEN) {
        // The cast matters: toupper is undefined for negative values, which a signed char gives
        // for codes above 127.
        for (int i = 0; i < WAD_ENTRY_NAME_LEN - 1; i++)
            out[i] = (char)std::toupper((unsigned char)part[i]);
        out[WAD_ENTRY_NAME_LEN - 1] = '\0';
        return -1;
    }
    for (size_t i = 0; i < len; i++)
        out[i] = (char)std::toupper((unsigned char)part[i]);
    out[len] = '\0';
    return 1;
}

// Scans the rows from the start, and the first match wins. The caller's row doubles as scratch
// space, so after -1 it may hold some other entry. The comparison is case-sensitive, so the name
// must already be in entry form.
int wadfile_find_index_entry(WadIndexEntry *row, const char *base, const char *name)
{
    char fname[WAD_BASE_NAME_SIZE + 8];
    std::snprintf(fname, sizeof(fname), "%s.idx", base);
    TqFileHandle h = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (h == LQ_FILE_INVALID)
        return -1;
    // Rows are read a block at a time; a block that comes back short holds
    // the last whole rows, and a cut row at its end is never compared.
    constexpr int ROWS_PER_READ = 64;
    int result = -1;
    u8 raw[ROWS_PER_READ * WAD_INDEX_ROW_SIZE];
    for (;;) {
        s32 got = LqFileRead(h, raw, sizeof(raw));
        // A read error and the end of the file are treated alike: the entry counts as not found.
        if (got <= 0)
            break;
        s32 rows = got / WAD_INDEX_ROW_SIZE;
        for (s32 r = 0; r < rows && result != 1; r++) {
            const u8 *p_row = raw + r * WAD_INDEX_ROW_SIZE;
            std::memcpy(row->Filename, p_row, WAD_ENTRY_NAME_LEN);
            row->Offset = llong(p_row + 12);
            row->Length = llong(p_row + 16);
            // Compares at most 12 characters, because a name that fills the field has no NUL to
            // stop at.
            if (std::strncmp(row->Filename, name, WAD_ENTRY_NAME_LEN) == 0)
                result = 1;
        }
        // A full block is 64 * 20 = 1280 bytes; anything less means the end of the index.
        if (result == 1 || got < (s32)sizeof(raw))
            break;
    }
    LqFileClose(h);
    return result;
}

// Opens the ".wad" of a base at an entry; checks that `count` bytes of the
// entry lie inside the file.
static TqFileHandle open_wad_at(const char *base, const WadIndexEntry &row, u32 count)
{
    char fname[WAD_BASE_NAME_SIZE + 8];
    std::snprintf(fname, sizeof(fname), "%s.wad", base);
    TqFileHandle h = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (h == LQ_FILE_INVALID)
        return LQ_FILE_INVALID;
    s32 len = LqFileLengthHandle(h);
    // The sum is formed in 64 bits, as in 32 bits an offset of 0xFFFFFFF0 plus 0x20 would wrap to
    // 0x10 and pass. The separate offset limit is needed because the seek takes a signed 32-bit
    // position.
    if (len < 0 || (u64)row.Offset + count > (u64)len || row.Offset > 0x7FFFFFFFu
        || LqFileSeek(h, (s32)row.Offset, LQ_FILE_SEEK_START) < 0) {
        LqFileClose(h);
        return LQ_FILE_INVALID;
    }
    return h;
}

TqFileHandle open_file_from_wad(const char *name, const char *base)
{
    char entname[WAD_ENTRY_NAME_LEN + 1];
    WadIndexEntry row;
    if (wadfile_format_entfile_name(entname, name) != 1)
        return LQ_FILE_INVALID;
    if (wadfile_find_index_entry(&row, base, entname) != 1)
        return LQ_FILE_INVALID;
    // A count of 0 checks only that the entry's start lies within the file. The handle returned is
    // the caller's to close.
    return open_wad_at(base, row, 0);
}

s32 load_file_wad(const char *name, const char *base, void *buf, u32 buf_size, u32 *p_entry_len)
{
    char entname[WAD_ENTRY_NAME_LEN + 1];
    WadIndexEntry row;
    if (wadfile_format_entfile_name(entname, name) != 1)
        return -1;
    if (wadfile_find_index_entry(&row, base, entname) != 1)
        return -1;
    u32 count = (row.Length < buf_size) ? row.Length : buf_size;
    // Checks the entry's full length even when the buffer takes less, so an entry cut off in the
    // archive fails instead of yielding its beginning.
    TqFileHandle h = open_wad_at(base, row, row.Length);
    if (h == LQ_FILE_INVALID)
        return -1;
    s32 got = (count > 0) ? LqFileRead(h, buf, count) : 0;
    LqFileClose(h);
    if (got < 0)
        return -1;
    // Written only on success; after -1 the caller's variable keeps its old value.
    if (p_entry_len != nullptr)
        *p_entry_len = row.Length;
    return got;
}

int wadfile_alltext_base(char *out, size_t size)
{
    int n = std::snprintf(out, size, "%s/alltext-%s", game_dir_language, current_campaign_text_mark());
    // A result that needs size characters or more was cut by snprintf and would name the wrong
    // archive, so it is refused.
    return (n < 0 || (size_t)n >= size) ? -1 : 1;
}

s32 load_file_alltext(const char *name, void *buf, u32 buf_size, u32 *p_entry_len)
{
    char base[WAD_BASE_NAME_SIZE];
    if (wadfile_alltext_base(base, sizeof(base)) != 1)
        return -1;
    return load_file_wad(name, base, buf, buf_size, p_entry_len);
}

u8 fontchrtoupper(u8 c)
{
    return fontCharToUpper[c];
}

char *fontstrtoupper(char *text)
{
    // Works in place. The u8 cast keeps codes above 127 from becoming negative indexes where char
    // is signed.
    for (char *p = text; *p != '\0'; p++)
        *p = (char)fontCharToUpper[(u8)*p];
    return text;
}

char *strtolower(char *text)
{
    // Uses the C library's rules, not the font table, so the two conversions need not agree on
    // codes above 127.
    for (char *p = text; *p != '\0'; p++)
        *p = (char)std::tolower((unsigned char)*p);
    return text;
}

char *strtocapwords(char *text)
{
    bool word_start = true;
    for (char *p = text; *p != '\0'; p++) {
        unsigned char c = (unsigned char)*p;
        // The wait for a letter goes on past digits and punctuation: "3rd FLOOR" becomes "3Rd
        // Floor", as the 3 does not use up the capital.
        if (word_start) {
            if (std::isalpha(c)) {
                *p = (char)std::toupper(c);
                word_start = false;
            }
        } else {
            *p = (char)std::tolower(c);
            if (*p == ' ')
                word_start = true;
        }
    }
    return text;
}

// Repeated calls walk a path, with each separator coming out as a component of its own:
// "\GAMES\KARN" yields "\", "GAMES", "\" and "KARN", and the last call returns null.
const char *extract_path_segment(const char *path, char *out, size_t size)
{
    if (size == 0)
        return nullptr;
    const char *sep = std::strchr(path, '\\');
    if (sep == nullptr) {
        size_t n = std::strlen(path);
        if (n > size - 1)
            n = size - 1;
        std::memcpy(out, path, n);
        out[n] = '\0';
        return nullptr;
    }
    if (sep == path) {
        if (size >= 2) {
            out[0] = '\\';
            out[1] = '\0';
        } else {
            out[0] = '\0';
        }
        return path + 1;
    }
    size_t n = (size_t)(sep - path);
    // Cutting a long component affects only the copy; the returned position still lies at the real
    // separator, so the walk stays in step.
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, path, n);
    out[n] = '\0';
    return sep;
}
