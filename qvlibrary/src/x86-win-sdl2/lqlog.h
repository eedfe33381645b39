// The error log and the general log-file object it is built on.
#pragma once
#include <cstdarg>
#include <cstdio>
#include "lqtypes.h"

#define LQ_LOG_PATH_LEN 260
#define LQ_LOG_PREFIX_LEN 32

// Bits of TqLog.Flags.
enum TqLogFlags : u32 {
    LQ_LOG_NEW_FILE = 0x01,      // first line of the run empties the file ("w")
    LQ_LOG_APPEND = 0x02,        // first line of the run appends ("a")
    LQ_LOG_HDR_CREATED = 0x04,   // write the "created" header on a new file
    LQ_LOG_HDR_APPENDED = 0x08,  // write the "appended" header when appending
    LQ_LOG_HDR_DATE = 0x10,      // header shows the date
    LQ_LOG_HDR_TIME = 0x20,      // header shows the time
    LQ_LOG_LINE_DATE = 0x40,     // every line starts with the date
    LQ_LOG_LINE_TIME = 0x80,     // every line starts with the time
};

// Header kinds for LqI_LogHeader.
enum TqLogHeaderKind : int {
    LQ_LOG_HEADER_NONE = 0,
    LQ_LOG_HEADER_CREATED = 1,
    LQ_LOG_HEADER_APPENDED = 2,
};

// A text log appended one line at a time, the file reopened for every line.
struct TqLog {
    char Filename[LQ_LOG_PATH_LEN];
    char Prefix[LQ_LOG_PREFIX_LEN];
    u32 Flags;
    u8 Initialised;
    u8 Created;
    u8 Suspended;
    s32 Position;
};

extern TqLog error_log;
extern u8 error_log_initialised;

#define LQ_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))

// The error log: prefixes "Error: ", "Warning: ", "Sync: ", "Debug: ".
// 1 on success, -1 when the log is not set up or the file cannot be opened.
int LqErrorLog(const char *format, ...) LQ_PRINTF_LIKE(1, 2);
int LqWarnLog(const char *format, ...) LQ_PRINTF_LIKE(1, 2);
int LqSyncLog(const char *format, ...) LQ_PRINTF_LIKE(1, 2);
int LqDbgLog(const char *format, ...) LQ_PRINTF_LIKE(1, 2);

// A line for the person at the terminal, on standard error, written and
// flushed at once; the error log is not touched (its line is written apart).
// 1 on success, -1 when nothing could be written.
int LqConsoleError(const char *format, ...) LQ_PRINTF_LIKE(1, 2);

// mode 1: empty the file at the first line of the run; any other: append.
int LqErrorLogSetup(const char *directory, const char *filename, u8 mode);
int LqErrorLogReset(void);
int LqErrorLogReady(void);

// The log-file object.
int LqLogSetup(TqLog *log, const char *filename, u32 flags);
int LqLogClose(TqLog *log);
int LqLogSetPrefix(TqLog *log, const char *prefix);
int LqLogSetPrefixFmt(TqLog *log, const char *format, ...) LQ_PRINTF_LIKE(2, 3);
int LqLogSuspend(TqLog *log);
int LqLogRestart(TqLog *log);
int LqLogDelete(TqLog *log);
int LqLog(TqLog *log, const char *format, va_list arg);
int LqI_LogHeader(TqLog *log, FILE *file, int kind);
