// Files and directories on top of the POSIX file layer. Existing files and
// directories are found whatever the letter case of each path component, as
// installations copied from case-insensitive file systems need.
#include "lqfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lqlog.h"
#include "lqrnc.h"

// Null means that names are used as given. Once set, it is applied to the names passed to the file
// calls, LqFileFindFirst and LqDirectoryMake; LqDirectoryCreate, LqDirectoryRemove,
// LqDirectoryChange and LqDirectoryExists take their paths without it.
TqFileNameTransform lqFileNameTransform = nullptr;
char dir_images[LQ_FILE_PATH_LEN] = "screenshots";

namespace {

// Applies the file-name transform (when installed) into a 260-byte buffer.
// -1 when the name does not fit.
int lqi_transform(const char *fname, char *out)
{
    if (lqFileNameTransform != nullptr) {
        memset(out, 0, LQ_FILE_PATH_LEN);
        lqFileNameTransform(out, fname);
        out[LQ_FILE_PATH_LEN - 1] = '\0';
        return 1;
    }
    size_t len = strlen(fname);
    // A name of 259 characters still fits with its terminator; a longer one is refused rather than
    // cut, because a shortened name could be another file.
    if (len >= LQ_FILE_PATH_LEN) {
        out[0] = '\0';
        return -1;
    }
    memcpy(out, fname, len + 1);
    return 1;
}

// Transform, then find the spelling on disk. 1 exists, 0 missing, -1 bad name.
int lqi_native_path(const char *fname, char *out)
{
    char transformed[LQ_FILE_PATH_LEN];
    if (fname == nullptr || lqi_transform(fname, transformed) < 0) {
        out[0] = '\0';
        return -1;
    }
    // A result of 0 still leaves a usable path in out, with the existing leading directories in
    // their disk spelling; that lets LqFileOpen create a missing file in the right place.
    return LqFileResolveCase(transformed, out, LQ_FILE_PATH_LEN);
}

bool lqi_exists_exact(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

bool lqi_is_sep(char c)
{
    return c == '/' || c == '\\';
}

// A read-only open that failed: "cannot read" when a permission stops it (on
// the file or on a directory above it), else the file is not there.
void lqi_log_read_failure(const char *fname, int err)
{
    if (err == EACCES || err == EPERM)
        LqErrorLog("Vuvoz: %s: cannot read: \"%s\" (%s)\n", "LqFileOpen", fname, strerror(err));
    else
        LqErrorLog("Vuvoz: %s: file does not exist: \"%s\"\n", "LqFileOpen", fname);
}

} // namespace

int LqFileResolveCase(const char *path, char *out, size_t out_size)
{
    if (out == nullptr || out_size == 0)
        return -1;
    out[0] = '\0';
    if (path == nullptr)
        return -1;
    size_t len = strlen(path);
    if (len >= out_size)
        return -1;
    // Native separators only from here on.
    char norm[PATH_MAX];
    if (len >= sizeof(norm))
        return -1;
    for (size_t i = 0; i <= len; i++)
        norm[i] = (path[i] == '\\') ? '/' : path[i];
    if (len == 0)
        return 0;
    if (lqi_exists_exact(norm)) {
        memcpy(out, norm, len + 1);
        return 1;
    }
    // Walk the components; each one that exists only in another letter case
    // takes the spelling on disk.
    size_t olen = 0;
    size_t pos = 0;
    if (norm[0] == '/') {
        out[olen++] = '/';
        pos = 1;
    }
    out[olen] = '\0';
    bool found_all = true;
    while (pos <= len) {
        size_t end = pos;
        while (end < len && norm[end] != '/')
            end++;
        size_t clen = end - pos;
        const char *comp = norm + pos;
        if (!found_all) {
            // Past the first missing component: keep the caller's spelling.
            if (olen + (len - pos) + 1 > out_size)
                return -1;
            memcpy(out + olen, comp, len - pos);
            olen += len - pos;
            out[olen] = '\0';
            break;
        }
        char name[NAME_MAX + 1];
        bool have_name = false;
        // A component longer than NAME_MAX would overrun name, so it counts as missing.
        if (clen == 0 || clen > NAME_MAX) {
            have_name = false;
        } else {
            memcpy(name, comp, clen);
            name[clen] = '\0';
            char trial[PATH_MAX];
            if (olen + clen + 1 > sizeof(trial))
                return -1;
            memcpy(trial, out, olen);
            memcpy(trial + olen, name, clen + 1);
            // Exact spellings are not searched for, so with both Save and save on disk the
            // caller's own spelling wins.
            if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || lqi_exists_exact(trial)) {
                have_name = lqi_exists_exact(trial);
            } else {
                DIR *dir = opendir(olen ? out : ".");
                char best[NAME_MAX + 1];
                best[0] = '\0';
                if (dir != nullptr) {
                    struct dirent *de;
                    while ((de = readdir(dir)) != nullptr) {
                        if (strcasecmp(de->d_name, name) != 0)
                            continue;
                        // Several spellings: take the smallest, so the choice
                        // does not depend on the directory order.
                        if (best[0] == '\0' || strcmp(de->d_name, best) < 0)
                            snprintf(best, sizeof(best), "%s", de->d_name);
                    }
                    closedir(dir);
                }
                if (best[0] != '\0') {
                    memcpy(name, best, strlen(best) + 1);
                    clen = strlen(name);
                    have_name = true;
                }
            }
        }
        if (clen == 0) {
            // An empty component (doubled or trailing separator).
            if (end < len) {
                if (olen + 2 > out_size)
                    return -1;
                out[olen++] = '/';
                out[olen] = '\0';
            }
            pos = end + 1;
            continue;
        }
        if (!have_name) {
            // pos stays put, so the next pass takes the branch for !found_all and copies from this
            // component onward unchanged.
            found_all = false;
            continue;  // copies the rest as given
        }
        if (olen + clen + 2 > out_size)
            return -1;
        memcpy(out + olen, name, clen);
        olen += clen;
        if (end < len)
            out[olen++] = '/';
        out[olen] = '\0';
        pos = end + 1;
    }
    if (!found_all)
        return 0;
    // The pieces were checked one at a time, so the finished path is tested once more; a trailing
    // separator after a plain file, for one, fails here.
    return lqi_exists_exact(out) ? 1 : 0;
}

// ---------------------------------------------------------------- handles

TqFileHandle LqFileOpen(const char *fname, u16 mode)
{
    if (fname == nullptr)
        return LQ_FILE_INVALID;
    // A missing file turns LQ_FILE_MODE_OLD into LQ_FILE_MODE_NEW below, so opening for update
    // creates it; only the read-only mode requires the file to exist.
    if (!LqFileExists(fname)) {
        if (mode == LQ_FILE_MODE_READ_ONLY) {
            char native[LQ_FILE_PATH_LEN];
            struct stat st;
            // LqFileExists answers just yes or no, so stat runs again to learn why: errno tells a
            // blocked directory from a missing file. A bad name, or a file that has appeared in
            // the meantime, is logged as not existing.
            const int err = (lqi_native_path(fname, native) >= 0 && stat(native, &st) != 0) ? errno : ENOENT;
            lqi_log_read_failure(fname, err);
            return LQ_FILE_INVALID;
        }
        if (mode == LQ_FILE_MODE_OLD)
            mode = LQ_FILE_MODE_NEW;
    }
    char path[LQ_FILE_PATH_LEN];
    if (lqi_native_path(fname, path) < 0) {
        LqErrorLog("Vuvoz: %s: file name too long: \"%s\"\n", "LqFileOpen", fname);
        return LQ_FILE_INVALID;
    }
    int flags;
    switch (mode) {
    case LQ_FILE_MODE_NEW:
        flags = O_RDWR | O_CREAT | O_TRUNC;
        break;
    case LQ_FILE_MODE_OLD:
        flags = O_RDWR;
        break;
    case LQ_FILE_MODE_READ_ONLY:
        flags = O_RDONLY;
        break;
    default:
        return LQ_FILE_INVALID;
    }
    // New files get every read and write permission the umask leaves.
    int fd = open(path, flags | O_CLOEXEC, S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (fd < 0) {
        if (mode == LQ_FILE_MODE_READ_ONLY && (errno == EACCES || errno == EPERM))
            lqi_log_read_failure(fname, errno);
        return LQ_FILE_INVALID;
    }
    return (TqFileHandle)fd;
}

int LqFileClose(TqFileHandle handle)
{
    if (handle < 0)
        return -1;
    return (close(handle) == 0) ? 1 : -1;
}

// Keeps reading until count bytes have arrived or the file ends, so a result below count means end
// of file, not a short read by the system. An error gives -1 even after earlier pieces were read,
// and the position has then moved. The INT32_MAX limit lets the count fit the signed result.
s32 LqFileRead(TqFileHandle handle, void *buffer, u32 count)
{
    if (handle < 0 || (buffer == nullptr && count > 0) || count > (u32)INT32_MAX)
        return -1;
    u8 *dst = (u8 *)buffer;
    u32 done = 0;
    while (done < count) {
        ssize_t n = read(handle, dst + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += (u32)n;
    }
    return (s32)done;
}

// Repeats partial writes until all is out. A result below count comes only from a write that moved
// nothing without an error; errors give -1, whatever was already written.
s32 LqFileWrite(TqFileHandle handle, const void *data, u32 count)
{
    if (handle < 0 || (data == nullptr && count > 0) || count > (u32)INT32_MAX)
        return -1;
    const u8 *src = (const u8 *)data;
    u32 done = 0;
    while (done < count) {
        ssize_t n = write(handle, src + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += (u32)n;
    }
    return (s32)done;
}

// Positions are s32, so a result beyond 2147483647 is answered with -1, like an unknown origin or
// a failed seek.
s32 LqFileSeek(TqFileHandle handle, s32 offset, u8 origin)
{
    int whence;
    switch (origin) {
    case LQ_FILE_SEEK_START:
        whence = SEEK_SET;
        break;
    case LQ_FILE_SEEK_CURRENT:
        whence = SEEK_CUR;
        break;
    case LQ_FILE_SEEK_END:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    if (handle < 0)
        return -1;
    off_t pos = lseek(handle, (off_t)offset, whence);
    if (pos < 0 || pos > INT32_MAX)
        return -1;
    return (s32)pos;
}

s32 LqFilePosition(TqFileHandle handle)
{
    if (handle < 0)
        return -1;
    off_t pos = lseek(handle, 0, SEEK_CUR);
    if (pos < 0 || pos > INT32_MAX)
        return -1;
    return (s32)pos;
}

s32 LqFileLengthHandle(TqFileHandle handle)
{
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0)
        return -1;
    if (st.st_size > INT32_MAX)
        return -1;
    return (s32)st.st_size;
}

// An unusable handle, or a length or position beyond s32, reads as the end, so a loop that runs
// until the end still stops.
TqBool LqFileEof(TqFileHandle handle)
{
    s32 pos = LqFilePosition(handle);
    s32 len = LqFileLengthHandle(handle);
    if (pos < 0 || len < 0)
        return 1;
    return pos >= len;
}

int LqFileFlush(TqFileHandle handle)
{
    // EINVAL comes from objects that cannot be synchronised, such as pipes, and counts as success,
    // as does a negative handle.
    if (handle >= 0 && fsync(handle) != 0 && errno != EINVAL)
        return -1;
    return 1;
}

// ---------------------------------------------------------------- by name

TqBool LqFileExists(const char *fname)
{
    char path[LQ_FILE_PATH_LEN];
    return lqi_native_path(fname, path) == 1;
}

s32 LqFileLength(const char *fname)
{
    TqFileHandle h = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (h == LQ_FILE_INVALID)
        return -1;
    s32 len = LqFileLengthHandle(h);
    LqFileClose(h);
    return len;
}

// The loaded length of a file, and whether it begins with the packed
// signature (then it must unpack to be loaded at all).
static s32 lqi_file_length_rnc(const char *fname, TqBool *packed)
{
    *packed = false;
    TqFileHandle h = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (h == LQ_FILE_INVALID)
        return -1;
    u8 header[RNC_HEADER_LEN];
    s32 got = LqFileRead(h, header, RNC_HEADER_LEN);
    if (got < 0) {
        LqWarnLog("Vuvoz: %s: %s: cannot read even %d bytes\n", "LqFileLengthRnc", fname, RNC_HEADER_LEN);
        LqFileClose(h);
        return -1;
    }
    s32 len;
    // The signature is in bytes 0 to 3 and the unpacked length in bytes 4 to 7, both big-endian,
    // so 8 bytes are enough to decide; a shorter file counts as plain.
    u32 unpacked = (got >= 8) ? blong(header + 4) : 0;
    *packed = (got >= 8 && blong(header) == RNC_SIGNATURE);
    if (*packed && unpacked <= RNC_MAX_LENGTH) {
        len = (s32)unpacked;
    } else {
        // Plain files, and packed ones whose header claims an impossible
        // length: the file's own length, so that unpacking reports the bad
        // header rather than a caller allocating gigabytes.
        len = LqFileLengthHandle(h);
    }
    LqFileClose(h);
    return len;
}

s32 LqFileLengthRnc(const char *fname)
{
    TqBool packed;
    return lqi_file_length_rnc(fname, &packed);
}

// Loads the file into a buffer of size bytes, size and packed being what
// lqi_file_length_rnc gave: never more than size bytes are written, even when
// the file has changed since.
static s32 lqi_file_load_sized(const char *fname, void *buffer, s32 size, TqBool packed)
{
    s32 got = -1;
    if (size != -1) {
        TqFileHandle h = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
        if (h != LQ_FILE_INVALID) {
            got = LqFileRead(h, buffer, (u32)size);
            LqFileClose(h);
        }
    }
    if (size == -1 || got < 0) {
        LqErrorLog("Vuvoz: %s: %s: could not read (expected size %ld): %s\n", "LqFileLoadAt", fname,
                   (long)size, strerror(errno));
        return -1;
    }
    if (size == 0)
        return 0;
    // Unpacks in place, within size bytes. A positive result is returned as the loaded length, a
    // negative one is an error for rnc_error, and 0 leaves the data as a plain file.
    s32 result = UnpackM1(buffer, (u32)size, (u32)got);
    // A file that begins with the signature is loaded only by unpacking it:
    // when too little of it fits the unpacked length for the unpacker even
    // to see the signature, its header cannot be right.
    if (packed && result == 0)
        result = RNC_HEADER_VAL_ERROR;
    if (result < 0) {
        LqErrorLog("Vuvoz: %s: %s: could not decompress: %s\n", "LqFileLoadAt", fname, rnc_error(result));
        return -1;
    }
    if (result > 0)
        return result;
    return size;
}

// The caller's buffer must hold LqFileLengthRnc bytes, as no size is passed to check against;
// LqFileLoadAtMax takes one.
s32 LqFileLoadAt(const char *fname, void *buffer)
{
    TqBool packed;
    s32 size = lqi_file_length_rnc(fname, &packed);
    return lqi_file_load_sized(fname, buffer, size, packed);
}

// Fills at most buf_size bytes but returns the full loaded length, so a result above buf_size
// tells the caller that the data was cut. With room for 100 bytes and a plain file of 250, the
// first 100 are read and 250 comes back.
s32 LqFileLoadAtMax(const char *fname, void *buffer, u32 buf_size)
{
    TqBool packed;
    s32 size = lqi_file_length_rnc(fname, &packed);
    if (size == -1) {
        LqErrorLog("Vuvoz: %s: %s: could not read: %s\n", "LqFileLoadAtMax", fname, strerror(errno));
        return -1;
    }
    if ((u32)size <= buf_size)
        return lqi_file_load_sized(fname, buffer, size, packed);
    if (!packed) {
        TqFileHandle h = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
        s32 got = -1;
        if (h != LQ_FILE_INVALID) {
            got = LqFileRead(h, buffer, buf_size);
            LqFileClose(h);
        }
        if (got != (s32)buf_size) {
            LqErrorLog("Vuvoz: %s: %s: could not read %lu bytes\n", "LqFileLoadAtMax", fname, (unsigned long)buf_size);
            return -1;
        }
        return size;
    }
    // A packed file unpacks only into room for all of it: unpack it aside
    // and keep what fits.
    u8 *whole = (u8 *)malloc((size_t)size);
    if (whole == nullptr) {
        LqErrorLog("Vuvoz: %s: %s: no memory to unpack %ld bytes\n", "LqFileLoadAtMax", fname, (long)size);
        return -1;
    }
    s32 len = lqi_file_load_sized(fname, whole, size, packed);
    if (len >= 0)
        memcpy(buffer, whole, ((u32)len < buf_size) ? (size_t)len : (size_t)buf_size);
    free(whole);
    return len;
}

// Replaces the whole file. The result is the number of bytes written, which the caller has to
// compare with length; 0 is the success value for empty data.
s32 LqFileSaveAt(const char *fname, const void *data, s32 length)
{
    if (length < 0)
        return -1;
    TqFileHandle h = LqFileOpen(fname, LQ_FILE_MODE_NEW);
    if (h == LQ_FILE_INVALID)
        return -1;
    s32 written = LqFileWrite(h, data, (u32)length);
    LqFileClose(h);
    return written;
}

// Copies the number of bytes measured at the start, so data appended meanwhile is left out and a
// file that shrinks makes the copy fail. The source opens before the destination, so an unreadable
// source leaves the destination untouched. 2500 bytes go as 1024, 1024 and 452.
int LqFileCopy(const char *src_fname, const char *dst_fname)
{
    s32 length = LqFileLength(src_fname);
    if (length == -1)
        return -1;
    TqFileHandle src = LqFileOpen(src_fname, LQ_FILE_MODE_READ_ONLY);
    if (src == LQ_FILE_INVALID)
        return -1;
    TqFileHandle dst = LqFileOpen(dst_fname, LQ_FILE_MODE_NEW);
    if (dst == LQ_FILE_INVALID) {
        LqFileClose(src);
        return -1;
    }
    u8 piece[1024];
    s32 left = length;
    while (left > 0) {
        u32 n = (left > (s32)sizeof(piece)) ? (u32)sizeof(piece) : (u32)left;
        if (LqFileRead(src, piece, n) != (s32)n || LqFileWrite(dst, piece, n) != (s32)n) {
            LqFileClose(src);
            LqFileClose(dst);
            return -1;
        }
        left -= (s32)n;
    }
    LqFileClose(src);
    LqFileClose(dst);
    return 1;
}

// Both names are resolved, so a target that exists in another letter case is replaced under its
// disk spelling instead of gaining a twin. A missing source passes the name check and is reported
// by rename itself.
int LqFileRename(const char *fname_old, const char *fname_new)
{
    char path_old[LQ_FILE_PATH_LEN];
    char path_new[LQ_FILE_PATH_LEN];
    if (lqi_native_path(fname_old, path_old) < 0 || lqi_native_path(fname_new, path_new) < 0) {
        LqErrorLog("Vuvoz: %s: while renaming \"%s\": %s\n", "LqFileRename", fname_old ? fname_old : "",
                   strerror(ENAMETOOLONG));
        return -1;
    }
    if (rename(path_old, path_new) != 0) {
        LqErrorLog("Vuvoz: %s: while renaming \"%s\": %s\n", "LqFileRename", path_old, strerror(errno));
        return -1;
    }
    return 1;
}

// remove also deletes an empty directory; a missing file is an error and is logged.
int LqFileDelete(const char *fname)
{
    char path[LQ_FILE_PATH_LEN];
    if (lqi_native_path(fname, path) < 0) {
        LqErrorLog("Vuvoz: %s: while removing \"%s\": %s\n", "LqFileDelete", fname ? fname : "",
                   strerror(ENAMETOOLONG));
        return -1;
    }
    if (remove(path) != 0) {
        LqErrorLog("Vuvoz: %s: while removing \"%s\": %s\n", "LqFileDelete", path, strerror(errno));
        return -1;
    }
    return 1;
}

// ---------------------------------------------------------------- searches

namespace {

#define LQI_FIND_SLOTS 32

// One open search. A null dir marks the slot as free, whatever the two strings still hold; pattern
// is the name part only, after the last separator.
struct LqiFindSlot {
    DIR *dir;
    const TqFileFind *owner;  // the search record that holds the slot
    char dir_path[LQ_FILE_PATH_LEN];
    char pattern[LQ_FILE_PATH_LEN];
};

LqiFindSlot lqi_find_slots[LQI_FIND_SLOTS];

// Wildcard match ignoring case: '*' any run, '?' one character.
bool lqi_wild_match(const char *pat, const char *name)
{
    // star_pat is the pattern just after the latest '*', star_name the place in name where that
    // star's run ends for now. On a mismatch the run grows by one character and matching restarts
    // there; earlier stars need no second try. With "*.dat" and "a.b.dat", the dot after a matches
    // but d against b does not, so the run grows to "a.b" and the rest fits.
    const char *star_pat = nullptr;
    const char *star_name = nullptr;
    while (*name != '\0') {
        if (*pat == '*') {
            star_pat = ++pat;
            star_name = name;
        } else if (*pat == '?' || tolower((u8)*pat) == tolower((u8)*name)) {
            pat++;
            name++;
        } else if (star_pat != nullptr) {
            pat = star_pat;
            name = ++star_name;
        } else {
            return false;
        }
    }
    while (*pat == '*')
        pat++;
    return *pat == '\0';
}

bool lqi_pattern_matches(const char *pat, const char *name)
{
    // "*.*" stands for every name, with or without a dot.
    if (strcmp(pat, "*.*") == 0)
        return true;
    return lqi_wild_match(pat, name);
}

void lqi_fill_find(TqFileFind *ffind, const char *dir_path, const char *name)
{
    char full[PATH_MAX];
    snprintf(full, sizeof(full), "%s/%s", dir_path, name);
    struct stat st;
    // Zeroed because the result of stat is not checked: an entry that cannot be examined, such as
    // a dangling link, is still listed, with length 0, times of 0 and the read-only attribute,
    // since its mode has no write bit.
    memset(&st, 0, sizeof(st));
    stat(full, &st);
    TqFileFindData *fd = &ffind->ReserveData;
    fd->Attrib = S_ISDIR(st.st_mode) ? LQ_FILE_ATTR_SUBDIR : LQ_FILE_ATTR_NORMAL;
    if (!(st.st_mode & S_IWUSR))
        fd->Attrib |= LQ_FILE_ATTR_RDONLY;
    fd->TimeCreate = (s32)st.st_ctime;
    fd->TimeAccess = (s32)st.st_atime;
    fd->TimeWrite = (s32)st.st_mtime;
    // Size is unsigned and Length signed, and each is capped at its own maximum: a file of
    // 3000000000 bytes shows that number in Size and 2147483647 in Length.
    fd->Size = (st.st_size > (off_t)UINT32_MAX) ? UINT32_MAX : (u32)st.st_size;
    snprintf(fd->Name, sizeof(fd->Name), "%s", name);
    snprintf(ffind->Filename, sizeof(ffind->Filename), "%s", name);
    ffind->AlternateFilename[0] = '\0';
    ffind->Attributes = fd->Attrib;
    ffind->Length = (st.st_size > INT32_MAX) ? INT32_MAX : (s32)st.st_size;
    LqDateTimeDecode(st.st_ctime, &ffind->CreationDate, &ffind->CreationTime);
    LqDateTimeDecode(st.st_mtime, &ffind->LastWriteDate, &ffind->LastWriteTime);
}

// Frees the slot only if this record owns it, so a stale, copied or never filled record cannot end
// a search that another record holds. The handle becomes -1 in either case, so a second close does
// nothing.
void lqi_find_close(TqFileFind *ffind)
{
    s32 h = ffind->ReserveHandle;
    if (h >= 0 && h < LQI_FIND_SLOTS && lqi_find_slots[h].dir != nullptr && lqi_find_slots[h].owner == ffind) {
        closedir(lqi_find_slots[h].dir);
        lqi_find_slots[h].dir = nullptr;
        lqi_find_slots[h].owner = nullptr;
    }
    ffind->ReserveHandle = -1;
}

// The next match of an open search: 1, or -1 (and the search closed).
int lqi_find_step(TqFileFind *ffind)
{
    s32 h = ffind->ReserveHandle;
    if (h < 0 || h >= LQI_FIND_SLOTS || lqi_find_slots[h].dir == nullptr || lqi_find_slots[h].owner != ffind) {
        ffind->ReserveHandle = -1;
        return -1;
    }
    LqiFindSlot *slot = &lqi_find_slots[h];
    struct dirent *de;
    while ((de = readdir(slot->dir)) != nullptr) {
        if (strcmp(de->d_name, ".") == 0 || strcmp(de->d_name, "..") == 0)
            continue;
        if (!lqi_pattern_matches(slot->pattern, de->d_name))
            continue;
        lqi_fill_find(ffind, slot->dir_path, de->d_name);
        return 1;
    }
    // Running out of names frees the slot, so a search followed to its end holds nothing open; one
    // left early needs LqFileFindEnd.
    lqi_find_close(ffind);
    return -1;
}

} // namespace

int LqFileFindFirst(const char *pattern, TqFileFind *ffind)
{
    // A search this record still holds open ends here; a record never used
    // owns no slot, whatever its handle reads.
    lqi_find_close(ffind);
    char native[LQ_FILE_PATH_LEN];
    if (pattern == nullptr || lqi_transform(pattern, native) < 0)
        return -1;
    for (char *c = native; *c; c++)
        if (*c == '\\')
            *c = '/';
    char *slash = strrchr(native, '/');
    char dir_part[LQ_FILE_PATH_LEN];
    const char *name_part;
    if (slash == nullptr) {
        strcpy(dir_part, ".");
        name_part = native;
    } else if (slash == native) {
        strcpy(dir_part, "/");
        name_part = slash + 1;
    } else {
        *slash = '\0';
        snprintf(dir_part, sizeof(dir_part), "%s", native);
        name_part = slash + 1;
    }
    int slot_no = -1;
    for (int i = 0; i < LQI_FIND_SLOTS; i++) {
        if (lqi_find_slots[i].dir == nullptr) {
            slot_no = i;
            break;
        }
    }
    if (slot_no < 0)
        return -1;
    LqiFindSlot *slot = &lqi_find_slots[slot_no];
    // The slot is not claimed until opendir succeeds, because dir stays null; a failure here
    // leaves nothing to release and the record's handle at -1.
    if (LqFileResolveCase(dir_part, slot->dir_path, sizeof(slot->dir_path)) != 1)
        return -1;
    snprintf(slot->pattern, sizeof(slot->pattern), "%s", name_part);
    slot->dir = opendir(slot->dir_path);
    if (slot->dir == nullptr)
        return -1;
    slot->owner = ffind;
    ffind->ReserveHandle = slot_no;
    return lqi_find_step(ffind);
}

int LqFileFindNext(TqFileFind *ffind)
{
    return lqi_find_step(ffind);
}

int LqFileFindEnd(TqFileFind *ffind)
{
    if (ffind->ReserveHandle != -1)
        lqi_find_close(ffind);
    return 1;
}

// Looks for text from the current position on and returns its file offset, putting the position
// back afterwards. Flag 1 ignores letter case and flag 2 requires a newline just before the text.
// -1 is an I/O failure, -2 means not found or nothing to look for, -3 a buffer under 256 bytes and
// -4 a text over 128. The caller's buffer serves as scratch space.
s32 LqFileStringSearch(TqFileHandle handle, const char *text, u8 *buffer, s32 buffer_size, u32 flags)
{
    if (buffer_size < 256)
        return -3;
    size_t tlen = strlen(text);
    if (tlen > 128)
        return -4;
    char needle[130];
    size_t nlen = 0;
    if (flags & 2)
        needle[nlen++] = '\n';
    memcpy(needle + nlen, text, tlen);
    nlen += tlen;
    if (nlen == 0)
        return -2;
    s32 start = LqFilePosition(handle);
    if (start < 0)
        return -1;
    s32 result = -2;
    s32 buf_offset = start;  // file offset of buffer[0]
    s32 kept = 0;
    for (;;) {
        s32 got = LqFileRead(handle, buffer + kept, (u32)(buffer_size - kept));
        if (got < 0) {
            result = -1;
            break;
        }
        s32 filled = kept + got;
        for (s32 i = 0; i + (s32)nlen <= filled; i++) {
            size_t k = 0;
            for (; k < nlen; k++) {
                u8 a = buffer[i + k];
                u8 b = (u8)needle[k];
                if (flags & 1) {
                    a = (u8)tolower(a);
                    b = (u8)tolower(b);
                }
                if (a != b)
                    break;
            }
            if (k == nlen) {
                // With flag 2 the match starts at the newline, so 1 is added to give the offset of
                // the text itself.
                result = buf_offset + i + ((flags & 2) ? 1 : 0);
                break;
            }
        }
        // At most 128 bytes are kept and the buffer has 256 or more, so each read asks for at
        // least 128 and a count of 0 can only be the end of the file.
        if (result != -2 || got == 0)
            break;
        // Keep the tail so that a match across two fills is found.
        kept = (filled < (s32)nlen - 1) ? filled : (s32)nlen - 1;
        // With a needle of 4 and a full buffer of 256, the last 3 bytes move to the front and
        // buf_offset grows by 253, to the file offset of the first of them.
        memmove(buffer, buffer + filled - kept, (size_t)kept);
        buf_offset += filled - kept;
    }
    if (LqFileSeek(handle, start, LQ_FILE_SEEK_START) < 0)
        return -1;
    return result;
}

// ---------------------------------------------------------------- paths

int LqDirectoryCurrent(char *buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return -1;
    if (getcwd(buffer, size) == nullptr) {
        buffer[0] = '\0';
        return -1;
    }
    // Drops a drive prefix, turning "C:/game" into "/game"; the + 1 moves the terminator too.
    if (buffer[0] != '\0' && buffer[1] == ':')
        memmove(buffer, buffer + 2, strlen(buffer + 2) + 1);
    size_t len = strlen(buffer);
    if (len > 1 && lqi_is_sep(buffer[len - 1]))
        buffer[len - 1] = '\0';
    return 1;
}

// Joins current directory, directory and fname, adding a separator where one is missing. From
// /game, directory "data" and name "a.dat" give "/game/data/a.dat". No file has to exist there.
// When something does not fit, out is emptied and the result is -1, so no partial path is left.
int LqFileMakeFullPath(TqBool from_curdir, const char *directory, const char *fname, char *out, size_t out_size)
{
    if (out == nullptr || out_size == 0)
        return -1;
    out[0] = '\0';
    if (fname == nullptr)
        return -1;
    // An absolute directory (or, without one, an absolute name) already
    // names its place; the current directory is not put in front of it.
    bool has_dir = (directory != nullptr && directory[0] != '\0');
    if (has_dir ? lqi_is_sep(directory[0]) : lqi_is_sep(fname[0]))
        from_curdir = 0;
    if (from_curdir) {
        if (out_size < 3 || LqDirectoryCurrent(out, out_size - 2) != 1) {
            out[0] = '\0';
            return -1;
        }
        size_t len = strlen(out);
        if (len > 0 && !lqi_is_sep(out[len - 1])) {
            out[len] = '/';
            out[len + 1] = '\0';
        }
    }
    if (directory != nullptr && directory[0] != '\0') {
        size_t len = strlen(out);
        size_t dlen = strlen(directory);
        if (len + dlen + 2 > out_size) {
            out[0] = '\0';
            return -1;
        }
        memcpy(out + len, directory, dlen + 1);
        len += dlen;
        if (!lqi_is_sep(out[len - 1])) {
            out[len] = '/';
            out[len + 1] = '\0';
        }
    }
    size_t len = strlen(out);
    size_t nlen = strlen(fname);
    if (len + nlen + 1 > out_size) {
        out[0] = '\0';
        return -1;
    }
    memcpy(out + len, fname, nlen + 1);
    return 1;
}

// Walks up from the full path to the nearest existing directory, counting the missing levels, then
// creates them downwards. Without recursive, one missing level may be created but not two. A
// directory that already exists counts as success. For "saves/a/b" with only saves present,
// missing is 2, part ends as "saves", and "saves/a" and "saves/a/b" are made in that order.
int LqDirectoryMake(const char *path, TqBool recursive)
{
    if (path == nullptr)
        return -1;
    char native[LQ_FILE_PATH_LEN];
    if (lqFileNameTransform != nullptr) {
        // Transform a name inside the directory, then drop that name again.
        // Room for 258 characters of the path, "/a" and the NUL.
        char inside[LQ_FILE_PATH_LEN + 2];
        snprintf(inside, sizeof(inside), "%.258s", path);
        strcat(inside, "/a");
        // The last two characters of the result are cut off again below, so the transform has to
        // leave the "/a" at the end at that length.
        lqi_transform(inside, native);
        size_t len = strlen(native);
        native[(len >= 2) ? len - 2 : 0] = '\0';
    } else {
        // A longer path would make a directory of another name.
        if (strlen(path) >= sizeof(native)) {
            LqErrorLog("Vuvoz: %s: directory name too long: \"%s\"\n", "LqDirectoryMake", path);
            return -1;
        }
        snprintf(native, sizeof(native), "%s", path);
    }
    char full[LQ_FILE_PATH_LEN];
    // A result of 0 is fine here: the existing levels take their disk spelling and the missing
    // ones stay as given.
    if (LqFileResolveCase(native, full, sizeof(full)) < 0) {
        LqErrorLog("Vuvoz: %s: directory name too long: \"%s\"\n", "LqDirectoryMake", path);
        return -1;
    }
    size_t flen = strlen(full);
    // A trailing separator would count as one more missing level.
    while (flen > 1 && full[flen - 1] == '/')
        full[--flen] = '\0';
    if (flen == 0)
        return -1;
    // Find the longest leading part that exists, counting the missing levels.
    char part[LQ_FILE_PATH_LEN];
    memcpy(part, full, flen + 1);
    int missing = 0;
    bool found = false;
    for (;;) {
        struct stat st;
        if (stat(part, &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                LqErrorLog("Vuvoz: %s: %s: not a directory\n", "LqDirectoryMake", part);
                return -1;
            }
            found = true;
            break;
        }
        // A plain file in the middle of the path reads as a missing entry, so
        // that the file itself is reported as not a directory.
        if (errno != ENOENT && errno != ENOTDIR) {
            LqErrorLog("Vuvoz: %s: while getting stat on dir \"%s\": %s\n", "LqDirectoryMake", part,
                       strerror(errno));
            return -1;
        }
        missing++;
        char *cut = strrchr(part, '/');
        if (cut == nullptr)
            break;  // the first level is missing as well
        if (cut == part) {
            // The root always exists.
            part[1] = '\0';
            found = true;
            break;
        }
        *cut = '\0';
    }
    if (missing == 0)
        return 1;
    if (missing > 1 && !recursive) {
        LqErrorLog("Vuvoz: %s: cannot create %d dirs (recursion disabled), path %s\n", "LqDirectoryMake", missing,
                   part);
        return -1;
    }
    // Create the missing levels from the outermost inward.
    size_t plen = found ? strlen(part) : 0;
    char build[LQ_FILE_PATH_LEN];
    // build holds the whole path, cut for a moment at each level by a terminator that is taken out
    // again after mkdir.
    memcpy(build, full, flen + 1);
    size_t pos = plen;
    while (pos < flen) {
        while (pos < flen && full[pos] == '/')
            pos++;
        size_t end = pos;
        while (end < flen && full[end] != '/')
            end++;
        if (end == pos)
            break;
        build[end] = '\0';
        // EEXIST is accepted in case the level was created between the stat above and this call.
        if (mkdir(build, 0777) != 0 && errno != EEXIST) {
            LqErrorLog("Vuvoz: %s: while creating dir \"%s\": %s\n", "LqDirectoryMake", path, strerror(errno));
            return -1;
        }
        build[end] = full[end];
        pos = end;
    }
    return 1;
}

// Creates one level only; unlike LqDirectoryMake it applies no file-name transform and fails when
// the directory exists.
int LqDirectoryCreate(const char *path)
{
    char native[LQ_FILE_PATH_LEN];
    if (path == nullptr || LqFileResolveCase(path, native, sizeof(native)) < 0)
        return -1;
    if (mkdir(native, 0777) != 0) {
        LqErrorLog("Vuvoz: %s: while creating dir \"%s\": %s\n", "LqDirectoryCreate", path, strerror(errno));
        return -1;
    }
    return 1;
}

int LqDirectoryRemove(const char *path)
{
    char native[LQ_FILE_PATH_LEN];
    if (path == nullptr || LqFileResolveCase(path, native, sizeof(native)) != 1)
        return -1;
    return (rmdir(native) == 0) ? 1 : -1;
}

int LqDirectoryChange(const char *path)
{
    char native[LQ_FILE_PATH_LEN];
    if (path == nullptr || LqFileResolveCase(path, native, sizeof(native)) != 1)
        return -1;
    return (chdir(native) == 0) ? 1 : -1;
}

TqBool LqDirectoryExists(const char *path)
{
    char native[LQ_FILE_PATH_LEN];
    if (path == nullptr || LqFileResolveCase(path, native, sizeof(native)) != 1)
        return 0;
    struct stat st;
    return stat(native, &st) == 0 && S_ISDIR(st.st_mode);
}

// Tests in order: name, existence, type, then listing and entering, which are separate
// permissions. Listing without entering is LQ_DIR_UNREADABLE; entering without listing is
// LQ_DIR_UNLISTED. p_err may be null and otherwise receives 0 for a readable directory or the
// error code behind the state.
TqDirectoryState LqDirectoryState(const char *path, int *p_err)
{
    int err = ENOENT;
    TqDirectoryState state = LQ_DIR_MISSING;
    char native[LQ_FILE_PATH_LEN];
    struct stat st;
    if (path == nullptr || LqFileResolveCase(path, native, sizeof(native)) < 0) {
        err = ENAMETOOLONG;
    } else if (stat(native, &st) != 0) {
        err = errno;
        state = (err == EACCES || err == EPERM) ? LQ_DIR_UNREADABLE : LQ_DIR_MISSING;
    } else if (!S_ISDIR(st.st_mode)) {
        err = ENOTDIR;
        state = LQ_DIR_NOT_A_DIRECTORY;
    } else {
        DIR *dir = opendir(native);
        if (dir == nullptr) {
            err = errno;
            // Not listed, but what is named in it may still be opened.
            state = (err == EACCES && access(native, X_OK) == 0) ? LQ_DIR_UNLISTED : LQ_DIR_UNREADABLE;
        } else {
            closedir(dir);
            // Listed, but its files are reached only when it can be entered.
            if (access(native, X_OK) != 0) {
                err = errno;
                state = LQ_DIR_UNREADABLE;
            } else {
                err = 0;
                state = LQ_DIR_READABLE;
            }
        }
    }
    if (p_err != nullptr)
        *p_err = err;
    return state;
}

// ---------------------------------------------------------------- numbered names

int LqSetImagesDirectory(const char *directory)
{
    // Cut at 259 characters to leave the terminator its place; a null directory becomes an empty
    // one.
    snprintf(dir_images, sizeof(dir_images), "%.259s", directory ? directory : "");
    return 1;
}

// Largest number found at number_pos in the matching names, or 0 when nothing matches. With
// number_pos 4, shot007.bmp counts as 7 and shotgun.bmp as 0, since reading stops at the first
// character that is no digit.
u32 get_highest_file_no(const char *pattern, int number_pos, const char *directory)
{
    (void)directory;
    u32 highest = 0;
    TqFileFind ffind;
    int found = LqFileFindFirst(pattern, &ffind);
    while (found == 1) {
        const char *name = ffind.Filename;
        if (number_pos >= 0 && (size_t)number_pos < strlen(name)) {
            u32 value = 0;
            for (const char *c = name + number_pos; *c >= '0' && *c <= '9'; c++) {
                // Worked in 64 bits, so a long run of digits stays at the maximum instead of
                // wrapping to a small number.
                u64 next = (u64)value * 10 + (u64)(*c - '0');
                value = (next > UINT32_MAX) ? UINT32_MAX : (u32)next;
            }
            if (value > highest)
                highest = value;
        }
        found = LqFileFindNext(&ffind);
    }
    LqFileFindEnd(&ffind);
    return highest;
}

// Builds the next numbered name and creates the directory, not the file. Directory "screenshots",
// base "shot" and ext "bmp" give the pattern "screenshots/shot*.bmp"; with shot007.bmp the
// highest, out becomes "screenshots/shot008.bmp", and 001 is used when none exist. out must have
// LQ_FILE_PATH_LEN bytes. Unlike the other path calls here, it returns 0 for success and 1 for
// failure.
int prepare_unique_file_name(char *out, const char *directory, const char *base, const char *ext)
{
    // %-5s pads a short base to 5 characters and does not cut a longer one; "shot" in
    // "screenshots" gains one blank, at index 16, where the cut falls.
    snprintf(out, LQ_FILE_PATH_LEN, "%s/%-5s", directory, base);
    // Cut at the first blank of the padded base after its first character
    // (only the base is searched, so a blank inside the directory is kept).
    size_t dlen = strlen(directory);
    size_t cut = strlen(out);
    for (size_t i = dlen + 2; i < cut; i++) {
        if (out[i] == ' ') {
            cut = i;
            break;
        }
    }
    out[cut] = '\0';
    char *tail = out + cut;
    size_t room = LQ_FILE_PATH_LEN - cut;
    snprintf(tail, room, "*.%s", ext);
    // cut - dlen - 1 is the length of the base, and so the place of the number in each found name:
    // 16 - 11 - 1 = 4.
    u32 highest = get_highest_file_no(out, (int)(cut - dlen - 1), directory);
    u32 next = (highest == UINT32_MAX) ? highest : highest + 1;
    snprintf(tail, room, "%03u.%s", next, ext);
    return (LqDirectoryMake(directory, 1) == 1) ? 0 : 1;
}

int LqPrepareImageFilename(char *out, const char *base, const char *ext)
{
    return prepare_unique_file_name(out, dir_images, base, ext);
}

// ---------------------------------------------------------------- byte order

u32 blong(const u8 *p)
{
    // Big-endian: 00 00 01 02 gives 258. The widening to u32 comes before the shift, since
    // shifting a byte of 0x80 or more by 24 as int would reach the sign bit.
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3];
}

u16 bword(const u8 *p)
{
    return (u16)(((u32)p[0] << 8) | (u32)p[1]);
}

u32 llong(const u8 *p)
{
    // Little-endian, whatever the machine's own order: 02 01 00 00 gives 258.
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

u16 lword(const u8 *p)
{
    return (u16)((u32)p[0] | ((u32)p[1] << 8));
}

// The string belongs to the environment and must not be freed; a variable that is not set gives
// null, as a null name does.
const char *LqEnvironmentPath(const char *name) { return name != nullptr ? std::getenv(name) : nullptr; }
