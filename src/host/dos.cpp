// DOS compatibility layer (see dos.h).
#include "dos.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lqfile.h"
#include "lqfileraw.h"
#include "lqlog.h"
#include "lqtime.h"
#include "wadfile.h"

// Carries DOS-style file calls over to the base library's file functions. A path has its
// backslashes turned round by dos_path_to_native, then lookup_path matches it component by
// component against the directories on disk, blind to letter case, and the native name goes to the
// library. The dos_low_level calls differ from the plain ones mainly in turning failed reads and
// seeks into 0. Interrupt and vector calls print what was asked and abort. The clock reads its
// milliseconds through this pointer, which must not be null when dos_clock is called.
s64 (*dos_clock_ms_source)(void) = LqTimerClock;

namespace {

constexpr char DOS_SEP = '\\';
constexpr char NATIVE_SEP = '/';
constexpr s32 DOS_FILE_PERMISSION = 0666;
constexpr u32 DOS_INT_DPMI = 0x31;
constexpr u32 DPMI_FREE_DOS_MEMORY = 0x101;

// One row of the flag table; a Dos value of -1 ends the table, so that row has to stay last.
struct OpenFlagPair {
    s32 Dos;
    s32 Native;
};

// The runtime's equivalents; text and binary mode have none here.
constexpr OpenFlagPair open_flag_mapping[] = {
    {DOS_O_RDONLY, O_RDONLY},
    {DOS_O_WRONLY, O_WRONLY},
    {DOS_O_RDWR, O_RDWR},
    {DOS_O_APPEND, O_APPEND},
    {DOS_O_CREAT, O_CREAT},
    {DOS_O_TRUNC, O_TRUNC},
    {DOS_O_NOINHERIT, 0},
    {DOS_O_TEXT, 0},
    {DOS_O_BINARY, 0},
    {DOS_O_EXCL, O_EXCL},
    {-1, -1},
};

// Copies a bounded, lower-case text into out.
void out_lower(char *out, size_t out_size, const char *text)
{
    // A text of out_size characters or more is cut to fit, with its NUL, before it is lowered.
    snprintf(out, out_size, "%s", text);
    strtolower(out);
}

// The next component of path from pos: its start and length; pos moves past
// it and its separator.
bool next_component(const char *path, size_t &pos, size_t &start, size_t &len)
{
    // For "qdata/Pal.dat" the first call gives start 0 and length 5 and leaves pos at 6; the
    // second gives 6 and 7. Two separators in a row give a component of length 0, which callers
    // must expect.
    if (path[pos] == '\0')
        return false;
    start = pos;
    while (path[pos] != '\0' && path[pos] != NATIVE_SEP)
        pos++;
    len = pos - start;
    if (path[pos] == NATIVE_SEP)
        pos++;
    return true;
}

// Joins base and name with one separator (none after a bare root).
void join(char *out, size_t out_size, const char *base, const char *name)
{
    // Base "/" and name "data" give "/data"; "qdata" and "x" give "qdata/x". An empty base gives a
    // name in the root, so callers pass none.
    size_t blen = strlen(base);
    if (blen > 0 && base[blen - 1] == NATIVE_SEP)
        snprintf(out, out_size, "%s%s", base, name);
    else
        snprintf(out, out_size, "%s%c%s", base, NATIVE_SEP, name);
}

[[noreturn]] void report_interrupt(void *caller, s32 num, const DosRegs *in)
{
    // A caller without registers gets a report full of zeros instead of a read through null.
    DosRegs r{};
    if (in != nullptr)
        r = *in;
    fprintf(stderr,
        "DOS Interrupt via int386/int386x ()\n  Called from: %p\n  int %02x\n"
        "  eax: %08x  ebx: %08x  ecx: %08x  edx: %08x\n  esi: %08x  edi: %08x  eflags: %08x\n",
        caller, (unsigned)num, (unsigned)r.eax, (unsigned)r.ebx, (unsigned)r.ecx, (unsigned)r.edx, (unsigned)r.esi,
        (unsigned)r.edi, (unsigned)r.cflag);
    fflush(stderr);
    abort();
}

[[noreturn]] void report_dos_function(const char *name, void *caller)
{
    fprintf(stderr, "DOS-specific function %s ()\n  Called from: %p\n", name, caller);
    fflush(stderr);
    abort();
}

} // namespace

s32 dos_open_flags_to_native(s32 dos_flags)
{
    s32 native = 0;
    // DOS_O_RDONLY is 0 and so matches any value, which is harmless as it adds no bits. Write,
    // create and truncate (0x61) become O_WRONLY, O_CREAT and O_TRUNC; flags outside the table are
    // dropped.
    for (const OpenFlagPair *p = open_flag_mapping; p->Dos != -1; p++)
        if ((dos_flags & p->Dos) == p->Dos)
            native |= p->Native;
    return native;
}

void replace_backslash_with_fs_separator(char *path)
{
    for (; *path != '\0'; path++)
        if (*path == DOS_SEP)
            *path = NATIVE_SEP;
}

int find_file_in_directory(const char *directory, const char *name, char *out, size_t out_size)
{
    int ret = LqDirectoryFindNoCase(directory, name, out, out_size);
    // A directory that cannot be opened is logged and then counts as holding no match, so
    // lookup_path carries on with lower-case names. errno is read at once, before another call can
    // change it.
    if (ret < 0) {
        LqErrorLog("KRVN: %s: %s: Cannot open dir: %s\n", "find_file_in_directory", directory, LqErrorText(errno));
        return 0;
    }
    return ret;
}

// Builds the on-disk spelling of a path. Components that are found take the name from the
// directory; from the first missing one on, the rest is lowered, so a new file still gets a usable
// name. With "qdata/savegame" on disk, "QDATA/Savegame/NEW.SAV" gives "qdata/savegame/new.sav". A
// result of 1 means a name was written, not that the file exists; 0 means no room in out or a path
// too long.
int lookup_path(const char *path, char *out, size_t out_size)
{
    if (out_size == 0)
        return 0;
    if (path[0] == '\0') {
        out[0] = '\0';
        return 1;
    }
    if (strlen(path) >= DOS_PATH_MAX)
        return 0;
    char base[DOS_PATH_MAX];
    char found[DOS_PATH_MAX];
    char comp[DOS_PATH_MAX];
    size_t pos = 0, start = 0, len = 0;

    if (path[0] == NATIVE_SEP) {
        // The root: the next component is looked up in it.
        pos = 1;
        // Extra leading separators are skipped, so "//" gives the root just as "/" does.
        while (path[pos] == NATIVE_SEP)
            pos++;
        if (path[pos] == '\0') {
            snprintf(out, out_size, "%c", NATIVE_SEP);
            return 1;
        }
        snprintf(base, sizeof(base), "%c", NATIVE_SEP);
        next_component(path, pos, start, len);
        snprintf(comp, sizeof(comp), "%.*s", (int)len, path + start);
        // Nothing has been matched yet, so the whole path is lowered as it stands.
        if (!find_file_in_directory(base, comp, found, sizeof(found))) {
            out_lower(out, out_size, path);
            return 1;
        }
        // comp serves as scratch room here, since found is both an input and the target.
        // Afterwards found holds "/name", and the code below treats both kinds of path alike.
        join(comp, sizeof(comp), base, found);
        snprintf(found, sizeof(found), "%s", comp);
    } else {
        next_component(path, pos, start, len);
        snprintf(comp, sizeof(comp), "%.*s", (int)len, path + start);
        if (!find_file_in_directory(".", comp, found, sizeof(found))) {
            out_lower(out, out_size, path);
            return 1;
        }
    }
    if (path[pos] == '\0') {
        snprintf(out, out_size, "%s", found);
        return 1;
    }
    snprintf(base, sizeof(base), "%s", found);

    while (next_component(path, pos, start, len)) {
        // Doubled separators are skipped: "data//x" is looked up as "data/x".
        if (len == 0)
            continue;
        snprintf(comp, sizeof(comp), "%.*s", (int)len, path + start);
        // pos is already past the separator, so in "a/b/" the "b" counts as last and the trailing
        // separator is dropped.
        const bool last = path[pos] == '\0';
        if (!find_file_in_directory(base, comp, found, sizeof(found))) {
            strtolower(comp);
            char joined[DOS_PATH_MAX * 2];
            join(joined, sizeof(joined), base, comp);
            if (last) {
                snprintf(out, out_size, "%s", joined);
            } else {
                char rest[DOS_PATH_MAX];
                // The remainder begins with its own separator, so it can be appended directly. For
                // "qdata/New/Sub/A.dat" without a "new" on disk, joined is "qdata/new" and rest
                // becomes "/sub/a.dat".
                snprintf(rest, sizeof(rest), "%s", path + start + len);
                strtolower(rest);
                snprintf(out, out_size, "%s%s", joined, rest);
            }
            return 1;
        }
        if (last) {
            char joined[DOS_PATH_MAX * 2];
            join(joined, sizeof(joined), base, found);
            snprintf(out, out_size, "%s", joined);
            return 1;
        }
        char grown[DOS_PATH_MAX * 2];
        join(grown, sizeof(grown), base, found);
        // A base that outgrows its buffer is refused; cutting it would go on searching in another
        // directory.
        if (strlen(grown) >= DOS_PATH_MAX)
            return 0;
        snprintf(base, sizeof(base), "%s", grown);
    }
    // The components ended on an empty one.
    snprintf(out, out_size, "%s", base);
    return 1;
}

TqBool dos_path_to_native(const char *path, char *out, size_t out_size)
{
    // A null path is reported with the same error as one that is too long.
    if (path == nullptr || strlen(path) >= DOS_PATH_MAX) {
        errno = ENAMETOOLONG;
        return 0;
    }
    char native[DOS_PATH_MAX];
    snprintf(native, sizeof(native), "%s", path);
    replace_backslash_with_fs_separator(native);
    // lookup_path sets no errno for its own refusals, so it is set here for callers that report
    // it.
    if (!lookup_path(native, out, out_size)) {
        errno = ENAMETOOLONG;
        return 0;
    }
    return 1;
}

s32 dos_open(const char *path, s32 dos_flags)
{
    char native[DOS_PATH_MAX];
    if (!dos_path_to_native(path, native, sizeof(native)))
        return -1;
    return LqFileOpenFlags(native, dos_open_flags_to_native(dos_flags), DOS_FILE_PERMISSION);
}

s32 dos_sopen(const char *path, s32 dos_flags, s32 share)
{
    (void)share;
    return dos_open(path, dos_flags);
}

s32 dos_low_level_open(const char *name, s32 unused, s32 mode)
{
    (void)unused;
    s32 access;
    // The two lowest bits choose the access: 1 writes, 2 reads and writes, 0 and 3 only read.
    // Higher bits are ignored.
    switch (mode & 3) {
    case 1:
        access = DOS_O_WRONLY;
        break;
    case 2:
        access = DOS_O_RDWR;
        break;
    default:
        access = DOS_O_RDONLY;
        break;
    }
    char fname[LQ_FILE_PATH_LEN];
    if (lqFileNameTransform != nullptr) {
        // The buffer is cleared first and its last byte set to NUL afterwards, so the name is
        // terminated whatever the hook writes inside it.
        memset(fname, 0, sizeof(fname));
        lqFileNameTransform(fname, name);
        fname[sizeof(fname) - 1] = '\0';
    } else {
        snprintf(fname, sizeof(fname), "%s", name);
    }
    return dos_open(fname, access | DOS_O_BINARY);
}

s32 dos_low_level_read(s32 fd, void *buffer, s32 unused, u32 size, u32 *count)
{
    (void)unused;
    s32 n = LqFileReadRaw(fd, buffer, size);
    // A failed read counts as 0 bytes, both in the result and in count, so callers see it as the
    // end of the file.
    if (n < 0)
        n = 0;
    if (count != nullptr)
        *count = (u32)n;
    return n;
}

s32 dos_low_level_seek(s32 fd, s32 offset)
{
    s32 pos = LqFileSeekRaw(fd, offset, SEEK_SET);
    // A failed seek gives 0, the same as the start of the file; dos_lseek passes the library's
    // result on unchanged.
    return pos < 0 ? 0 : pos;
}

s32 dos_low_level_seek_relative(s32 fd, s32 offset)
{
    s32 pos = LqFileSeekRaw(fd, offset, SEEK_CUR);
    return pos < 0 ? 0 : pos;
}

s32 dos_lseek(s32 fd, s32 offset, s32 origin)
{
    return LqFileSeekRaw(fd, offset, origin);
}

s32 dos_low_level_close(s32 fd)
{
    return LqFileCloseRaw(fd);
}

s32 dos_access(const char *path, s32 mode)
{
    char native[DOS_PATH_MAX];
    if (!dos_path_to_native(path, native, sizeof(native)))
        return -1;
    return LqFileAccess(native, mode);
}

FILE *dos_fopen(const char *path, const char *mode)
{
    char native[DOS_PATH_MAX];
    if (!dos_path_to_native(path, native, sizeof(native)))
        return nullptr;
    return LqFileOpenStream(native, mode);
}

s32 dos_setmode(s32 fd, s32 mode)
{
    (void)fd, (void)mode;
    // Text and binary mode do not differ here, so there is nothing to switch and the call
    // succeeds.
    return 0;
}

u32 dos_clock(void)
{
    // Hundredths of a second, rounded down: 1234 ms give 123. The product is formed in 64 bits, as
    // 32 would overflow after about 12 hours; the result itself wraps after some 497 days.
    return (u32)((u64)dos_clock_ms_source() * 100 / 1000);
}

// Kept out of line so that the return address reported is that of the code asking for the
// interrupt; inlined, it would belong to a function further up. The other interrupt and vector
// calls rely on this too.
__attribute__((noinline)) s32 dos_int386(s32 num, DosRegs *in_regs, DosRegs *out_regs)
{
    (void)out_regs;
    report_interrupt(__builtin_return_address(0), num, in_regs);
}

__attribute__((noinline)) s32 dos_int386x(s32 num, DosRegs *in_regs, DosRegs *out_regs, DosSRegs *sregs)
{
    (void)out_regs, (void)sregs;
    report_interrupt(__builtin_return_address(0), num, in_regs);
}

__attribute__((noinline)) void *dos_getvect(s32 num)
{
    (void)num;
    report_dos_function("dos_getvect", __builtin_return_address(0));
}

__attribute__((noinline)) void dos_setvect(s32 num, void *handler)
{
    (void)num, (void)handler;
    report_dos_function("dos_setvect", __builtin_return_address(0));
}

void dos_free(u32 segment)
{
    // Only the low 16 bits count, as the selector goes in DX. When they are 0 there is no block
    // and the call returns; any other value ends the program through dos_int386.
    if ((segment & 0xFFFF) == 0)
        return;
    DosRegs regs{};
    regs.eax = DPMI_FREE_DOS_MEMORY;
    regs.edx = segment;
    DosRegs out{};
    dos_int386(DOS_INT_DPMI, &regs, &out);
}
