// Plain runtime file calls for the game's DOS compatibility layer: no
// file-name transform, no letter-case look-up, the runtime's own open flags,
// results and errno.
#pragma once
#include <cstddef>
#include <cstdio>
#include "lqtypes.h"

// open() with the runtime's flags and permission bits: a descriptor or -1.
s32 LqFileOpenFlags(const char *path, s32 native_flags, s32 permission);
// access(): 0 or -1.
s32 LqFileAccess(const char *path, s32 mode);
// fopen(): a stream or null.
FILE *LqFileOpenStream(const char *path, const char *mode);
// close(): 0 or -1.
s32 LqFileCloseRaw(s32 fd);
// One read(): the bytes read or -1.
s32 LqFileReadRaw(s32 fd, void *buffer, u32 count);
// lseek() with the runtime's origin: the new position or -1.
s32 LqFileSeekRaw(s32 fd, s32 offset, s32 origin);
// Searches the directory for an entry whose name equals name without regard
// to case and copies its name into out: 1 found, 0 not found, -1 when the
// directory cannot be opened (errno tells why).
int LqDirectoryFindNoCase(const char *directory, const char *name, char *out, size_t out_size);
// The runtime's text for an errno value.
const char *LqErrorText(int err);
