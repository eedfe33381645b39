// Language text archives (an ".idx" of named rows and a ".wad" of their
// bytes, one pair per campaign) and small string helpers of the fonts, the
// login screen and the DOS path layer.
#pragma once
#include <array>
#include <cstddef>

#include "lqfile.h"
#include "lqtypes.h"

enum WadFileLimits {
    WAD_ENTRY_NAME_LEN = 12,     // name field of an index row
    WAD_INDEX_ROW_SIZE = 20,
    WAD_BASE_NAME_SIZE = 144,    // archive base name, with its NUL
};

// One ".idx" row as stored (offset and length little-endian).
struct WadIndexEntry {
    char Filename[WAD_ENTRY_NAME_LEN];  // upper case, NUL-padded; 12 characters carry no NUL
    u32 Offset;
    u32 Length;
};
KV_RECORD_SIZE(WadIndexEntry, 20);
KV_RECORD_OFFSET(WadIndexEntry, Filename, 0);
KV_RECORD_OFFSET(WadIndexEntry, Offset, 12);
KV_RECORD_OFFSET(WadIndexEntry, Length, 16);

// Loads the named entry of the current campaign's archive
// ("<language dir>/alltext-<campaign mark>"). See `load_file_wad`.
s32 load_file_alltext(const char *name, void *buf, u32 buf_size, u32 *p_entry_len);
// Loads the named entry of the archive `base` into buf: at most buf_size
// bytes are read; the entry's full length goes to *p_entry_len (may be null)
// so callers can refuse or cut long texts. Returns the bytes read, or -1
// (missing archive or entry, a name over 12 characters, an entry reaching
// past the end of the ".wad"); on -1 the buffer is left unchanged.
s32 load_file_wad(const char *name, const char *base, void *buf, u32 buf_size, u32 *p_entry_len);
// Opens the ".wad" of a base at the entry's bytes; the handle or LQ_FILE_INVALID.
TqFileHandle open_file_from_wad(const char *name, const char *base);
// The entry name of a file name (after its last '/', upper case) into out,
// which holds WAD_ENTRY_NAME_LEN + 1 bytes; 1, or -1 when longer than 12
// characters (out keeps the first 11).
int wadfile_format_entfile_name(char *out, const char *name);
// Finds the row of an entry in the ".idx" of a base; 1 or -1.
int wadfile_find_index_entry(WadIndexEntry *row, const char *base, const char *name);
// The archive base of the current campaign, formed into out; 1 or -1.
int wadfile_alltext_base(char *out, size_t size);

// Upper case of the game fonts' character codes.
extern const std::array<u8, 256> fontCharToUpper;
u8 fontchrtoupper(u8 c);
char *fontstrtoupper(char *text);
char *strtolower(char *text);
// Capitalises each word: its first letter upper case, the rest lower case;
// a space starts a word.
char *strtocapwords(char *text);
// Splits the first component off a path with '\' separators into out (at
// most size - 1 characters); returns where the rest begins (the '\'), the
// position after a leading '\' (out = "\"), or null for a single component.
const char *extract_path_segment(const char *path, char *out, size_t size);
