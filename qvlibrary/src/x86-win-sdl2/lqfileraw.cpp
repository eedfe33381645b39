// Plain runtime file calls (see lqfileraw.h).
#include "lqfileraw.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Passes requests almost unchanged to the C runtime and keeps no state of its own, so a descriptor
// or stream it returns stays with the caller until closed.
s32 LqFileOpenFlags(const char *path, s32 native_flags, s32 permission)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return open(path, native_flags | O_CLOEXEC, (mode_t)permission);
}

s32 LqFileAccess(const char *path, s32 mode)
{
    return access(path, mode);
}

FILE *LqFileOpenStream(const char *path, const char *mode)
{
    return fopen(path, mode);
}

s32 LqFileCloseRaw(s32 fd)
{
    return close(fd);
}

s32 LqFileReadRaw(s32 fd, void *buffer, u32 count)
{
    ssize_t n = read(fd, buffer, count);
    return n < 0 ? -1 : (s32)n;
}

s32 LqFileSeekRaw(s32 fd, s32 offset, s32 origin)
{
    off_t pos = lseek(fd, (off_t)offset, origin);
    // off_t can be wider than s32, so a position above INT32_MAX comes back as -1 instead of a
    // truncated number.
    return (pos < 0 || pos > INT32_MAX) ? -1 : (s32)pos;
}

int LqDirectoryFindNoCase(const char *directory, const char *name, char *out, size_t out_size)
{
    DIR *dir = opendir(directory);
    if (dir == nullptr)
        return -1;
    int found = 0;
    struct dirent *de;
    while ((de = readdir(dir)) != nullptr) {
        // The first match in readdir order wins, so which of several names differing only in case
        // is returned depends on the file system.
        if (strcasecmp(de->d_name, name) == 0) {
            snprintf(out, out_size, "%s", de->d_name);
            found = 1;
            break;
        }
    }
    // closedir may change errno, so the value is carried across it.
    int saved = errno;
    closedir(dir);
    errno = saved;
    return found;
}

const char *LqErrorText(int err)
{
    return strerror(err);
}
