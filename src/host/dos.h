// DOS compatibility layer: the DOS-style file calls, the 100 Hz clock and
// the interrupt and vector calls of the movie player and the network
// transports. File calls work on the runtime with a letter-case blind path
// look-up; the interrupt and vector calls have no service behind them and
// report the call on standard error before ending the program.
#pragma once
#include <cstddef>
#include <cstdio>
#include "lqtypes.h"

#define DOS_PATH_MAX 260

// DOS open flags.
enum DosOpenFlags : s32 {
    DOS_O_RDONLY = 0x0,
    DOS_O_WRONLY = 0x1,
    DOS_O_RDWR = 0x2,
    DOS_O_APPEND = 0x10,
    DOS_O_CREAT = 0x20,
    DOS_O_TRUNC = 0x40,
    DOS_O_NOINHERIT = 0x80,
    DOS_O_TEXT = 0x100,
    DOS_O_BINARY = 0x200,
    DOS_O_EXCL = 0x400,
};

// Registers of an interrupt call.
struct DosRegs {
    u32 eax;
    u32 ebx;
    u32 ecx;
    u32 edx;
    u32 esi;
    u32 edi;
    u32 cflag;
};
KV_RECORD_SIZE(DosRegs, 28);

struct DosSRegs {
    u16 es;
    u16 cs;
    u16 ss;
    u16 ds;
    u16 fs;
    u16 gs;
};

// The millisecond tick source of dos_clock; tests put a fake one here.
extern s64 (*dos_clock_ms_source)(void);

s32 dos_open_flags_to_native(s32 dos_flags);
s32 dos_open(const char *path, s32 dos_flags);
s32 dos_sopen(const char *path, s32 dos_flags, s32 share);
s32 dos_low_level_open(const char *name, s32 unused, s32 mode);
s32 dos_low_level_read(s32 fd, void *buffer, s32 unused, u32 size, u32 *count);
s32 dos_low_level_seek(s32 fd, s32 offset);
s32 dos_low_level_seek_relative(s32 fd, s32 offset);
s32 dos_lseek(s32 fd, s32 offset, s32 origin);
s32 dos_low_level_close(s32 fd);
s32 dos_access(const char *path, s32 mode);
FILE *dos_fopen(const char *path, const char *mode);
s32 dos_setmode(s32 fd, s32 mode);
u32 dos_clock(void);

TqBool dos_path_to_native(const char *path, char *out, size_t out_size);
// '\' becomes '/', the separator of this platform.
void replace_backslash_with_fs_separator(char *path);
int lookup_path(const char *path, char *out, size_t out_size);
int find_file_in_directory(const char *directory, const char *name, char *out, size_t out_size);

[[noreturn]] s32 dos_int386(s32 num, DosRegs *in_regs, DosRegs *out_regs);
[[noreturn]] s32 dos_int386x(s32 num, DosRegs *in_regs, DosRegs *out_regs, DosSRegs *sregs);
[[noreturn]] void *dos_getvect(s32 num);
[[noreturn]] void dos_setvect(s32 num, void *handler);
void dos_free(u32 segment);
