// Files and directories: handles, whole-file loading with transparent RNC
// unpacking, saving, directory making and searching, numbered file names,
// byte-order helpers. Existing files are found whatever the letter case of
// each path component (see LqFileResolveCase).
#pragma once
#include <cstddef>
#include "lqtypes.h"
#include "lqtime.h"

#define LQ_FILE_PATH_LEN 260

// A file descriptor; -1 means no file.
typedef s32 TqFileHandle;
#define LQ_FILE_INVALID ((TqFileHandle)-1)

// Open modes of LqFileOpen.
enum TqFileOpenMode : u16 {
    LQ_FILE_MODE_NEW = 0,        // created or emptied, read and write
    LQ_FILE_MODE_OLD = 1,        // created when missing, else unchanged; read and write
    LQ_FILE_MODE_READ_ONLY = 2,  // must exist; read only
};

// Seek origins of LqFileSeek.
enum TqFileSeekOrigin : u8 {
    LQ_FILE_SEEK_START = 0,
    LQ_FILE_SEEK_CURRENT = 1,
    LQ_FILE_SEEK_END = 2,
};

// Attribute bits of TqFileFind.Attributes.
enum TqFileAttributes : u32 {
    LQ_FILE_ATTR_NORMAL = 0x00,
    LQ_FILE_ATTR_RDONLY = 0x01,
    LQ_FILE_ATTR_HIDDEN = 0x02,
    LQ_FILE_ATTR_SYSTEM = 0x04,
    LQ_FILE_ATTR_SUBDIR = 0x10,
    LQ_FILE_ATTR_ARCH = 0x20,
};

// Writes the native path of a name into a LQ_FILE_PATH_LEN buffer.
typedef void (*TqFileNameTransform)(char *out_fname, const char *inp_fname);
extern TqFileNameTransform lqFileNameTransform;

// The runtime's own record of a directory match.
struct TqFileFindData {
    u32 Attrib;
    s32 TimeCreate;
    s32 TimeAccess;
    s32 TimeWrite;
    u32 Size;
    char Name[LQ_FILE_PATH_LEN];
};

// State of a directory search.
struct TqFileFind {
    char Filename[144];
    char AlternateFilename[14];  // short (8.3) name; always empty here
    u32 Attributes;
    s32 Length;
    TqDate CreationDate;
    TqTime CreationTime;
    TqDate LastWriteDate;
    TqTime LastWriteTime;
    s32 ReserveHandle;  // -1 when closed
    TqFileFindData ReserveData;
};

// Handles.
TqFileHandle LqFileOpen(const char *fname, u16 mode);
int LqFileClose(TqFileHandle handle);
s32 LqFileRead(TqFileHandle handle, void *buffer, u32 count);
s32 LqFileWrite(TqFileHandle handle, const void *data, u32 count);
s32 LqFileSeek(TqFileHandle handle, s32 offset, u8 origin);
s32 LqFilePosition(TqFileHandle handle);
s32 LqFileLengthHandle(TqFileHandle handle);
TqBool LqFileEof(TqFileHandle handle);
// Writes the file's data through to the disk: 1, or -1 when that failed (a
// file or directory that cannot be synced counts as done).
int LqFileFlush(TqFileHandle handle);

// By name (the transform applies).
TqBool LqFileExists(const char *fname);
s32 LqFileLength(const char *fname);
s32 LqFileLengthRnc(const char *fname);
s32 LqFileLoadAt(const char *fname, void *buffer);
// Loads at most buf_size bytes of the file (unpacked); returns the whole
// unpacked length, which is above buf_size when the file did not fit, or -1.
s32 LqFileLoadAtMax(const char *fname, void *buffer, u32 buf_size);
s32 LqFileSaveAt(const char *fname, const void *data, s32 length);
int LqFileCopy(const char *src_fname, const char *dst_fname);
int LqFileRename(const char *fname_old, const char *fname_new);
int LqFileDelete(const char *fname);
int LqFileFindFirst(const char *pattern, TqFileFind *ffind);
int LqFileFindNext(TqFileFind *ffind);
int LqFileFindEnd(TqFileFind *ffind);
// Offset of the text in the file from the current position; -2 none,
// -1 read or seek error, -3 buffer below 256 bytes, -4 text above 128 chars.
// flags: 1 case-blind, 2 only at a line start.
s32 LqFileStringSearch(TqFileHandle handle, const char *text, u8 *buffer, s32 buffer_size, u32 flags);

// Native path look-up ignoring letter case. Maps each existing component of
// path to its spelling on disk ('\\' counts as a separator too). Returns 1 when
// the whole path exists (out is its spelling on disk), 0 when it does not
// (out holds the path with every existing leading component respelt and the
// rest as given, so a new file is created with the caller's spelling of its
// name), -1 when the result does not fit in out_size.
int LqFileResolveCase(const char *path, char *out, size_t out_size);

// Paths and directories.
int LqFileMakeFullPath(TqBool from_curdir, const char *directory, const char *fname, char *out, size_t out_size);
int LqDirectoryCurrent(char *buffer, size_t size);
int LqDirectoryMake(const char *path, TqBool recursive);
int LqDirectoryCreate(const char *path);
int LqDirectoryRemove(const char *path);
int LqDirectoryChange(const char *path);
TqBool LqDirectoryExists(const char *path);
// What a directory is to a reader (a native path, found whatever its letter
// case). *p_err, when given, gets the system's error number of a failure.
enum TqDirectoryState : u8 {
    LQ_DIR_READABLE = 0,
    LQ_DIR_MISSING = 1,
    LQ_DIR_NOT_A_DIRECTORY = 2,
    LQ_DIR_UNREADABLE = 3,  // it cannot be entered (nor, maybe, listed)
    LQ_DIR_UNLISTED = 4,    // it can be entered but not listed: its files open by their exact names
};
TqDirectoryState LqDirectoryState(const char *path, int *p_err);
// The value of an environment variable naming a place, null when unset.
const char *LqEnvironmentPath(const char *name);

// Numbered unique file names.
extern char dir_images[LQ_FILE_PATH_LEN];
int LqSetImagesDirectory(const char *directory);
int LqPrepareImageFilename(char *out, const char *base, const char *ext);
int prepare_unique_file_name(char *out, const char *directory, const char *base, const char *ext);
u32 get_highest_file_no(const char *pattern, int number_pos, const char *directory);

// Byte order of data read from files.
u32 blong(const u8 *p);
u16 bword(const u8 *p);
u32 llong(const u8 *p);
u16 lword(const u8 *p);
