// The error log and the general log-file object. Every line reopens the file,
// appends and closes it again, so that everything written survives a crash.
#include "lqlog.h"

#include <cstring>

#include "lqfile.h"
#include "lqtime.h"

// Writes formatted text to log files described by TqLog objects, and keeps one shared object for
// error, warning, sync and debug messages. Setup only stores the path and flags; the first LqLog
// call decides whether to truncate or append and which header to write. Created records that this
// first write has happened, and LqLogDelete clears it again. The message functions return -1 until
// LqErrorLogSetup has succeeded.
TqLog error_log;
u8 error_log_initialised = 0;

namespace {

int lqi_error_log_line(const char *prefix, const char *format, va_list arg)
{
    if (!error_log_initialised)
        return -1;
    // The four message kinds share one object, so the prefix is set again before each message and
    // replaces whatever was there.
    LqLogSetPrefix(&error_log, prefix);
    return LqLog(&error_log, format, arg);
}

} // namespace

int LqErrorLog(const char *format, ...)
{
    va_list arg;
    va_start(arg, format);
    int result = lqi_error_log_line("Error: ", format, arg);
    va_end(arg);
    return result;
}

int LqWarnLog(const char *format, ...)
{
    va_list arg;
    va_start(arg, format);
    int result = lqi_error_log_line("Warning: ", format, arg);
    va_end(arg);
    return result;
}

int LqSyncLog(const char *format, ...)
{
    va_list arg;
    va_start(arg, format);
    int result = lqi_error_log_line("Sync: ", format, arg);
    va_end(arg);
    return result;
}

int LqDbgLog(const char *format, ...)
{
    va_list arg;
    va_start(arg, format);
    int result = lqi_error_log_line("Debug: ", format, arg);
    va_end(arg);
    return result;
}

int LqConsoleError(const char *format, ...)
{
    va_list arg;
    va_start(arg, format);
    // Writes straight to stderr, so it works before the error log is set up.
    int written = vfprintf(stderr, format, arg);
    va_end(arg);
    fflush(stderr);
    return written < 0 ? -1 : 1;
}

int LqErrorLogSetup(const char *directory, const char *filename, u8 mode)
{
    // A second setup is refused until LqErrorLogReset has run, so the log cannot change files
    // midway.
    if (error_log_initialised)
        return -1;
    if (filename == nullptr || filename[0] == '\0')
        filename = "error.log";
    char path[LQ_LOG_PATH_LEN];
    if (LqFileMakeFullPath(1, directory, filename, path, sizeof(path)) != 1)
        return -1;
    // Only mode 1 starts a new file; any other value appends.
    u32 flags = (mode == 1) ? LQ_LOG_NEW_FILE : LQ_LOG_APPEND;
    // LQ_LOG_HDR_APPENDED is not requested, so appending to an existing error log adds no header.
    flags |= LQ_LOG_HDR_CREATED | LQ_LOG_HDR_DATE | LQ_LOG_HDR_TIME;
    if (LqLogSetup(&error_log, path, flags) != 1)
        return -1;
    // Set only after every step has succeeded, so a failed setup can be tried again.
    error_log_initialised = 1;
    return 1;
}

int LqErrorLogReset(void)
{
    if (!error_log_initialised)
        return -1;
    int result = LqLogClose(&error_log);
    error_log_initialised = 0;
    return result;
}

int LqErrorLogReady(void)
{
    return error_log_initialised;
}

int LqLogSetup(TqLog *log, const char *filename, u32 flags)
{
    memset(log->Filename, 0, sizeof(log->Filename));
    memset(log->Prefix, 0, sizeof(log->Prefix));
    log->Initialised = 0;
    log->Created = 0;
    log->Suspended = 0;
    log->Position = 0;
    // The length must be below the buffer size to leave room for the terminator. On failure
    // Initialised is already 0, so the other log functions reject the object.
    if (filename == nullptr || strlen(filename) >= sizeof(log->Filename))
        return -1;
    strcpy(log->Filename, filename);
    log->Flags = flags;
    log->Initialised = 1;
    return 1;
}

int LqLogClose(TqLog *log)
{
    if (!log->Initialised)
        return -1;
    // No file is open between lines, so closing just wipes the object. It needs LqLogSetup before
    // it can be used again.
    memset(log, 0, sizeof(*log));
    return 1;
}

int LqLogSetPrefix(TqLog *log, const char *prefix)
{
    if (!log->Initialised)
        return -1;
    if (prefix == nullptr) {
        log->Prefix[0] = '\0';
        return 1;
    }
    // A prefix that is too long is cut to fit, leaving one byte for the terminator.
    size_t len = strnlen(prefix, sizeof(log->Prefix) - 1);
    memcpy(log->Prefix, prefix, len);
    log->Prefix[len] = '\0';
    return 1;
}

int LqLogSetPrefixFmt(TqLog *log, const char *format, ...)
{
    if (!log->Initialised)
        return -1;
    if (format == nullptr) {
        log->Prefix[0] = '\0';
        return 1;
    }
    va_list arg;
    va_start(arg, format);
    vsnprintf(log->Prefix, sizeof(log->Prefix), format, arg);
    va_end(arg);
    return 1;
}

int LqLogSuspend(TqLog *log)
{
    if (!log->Initialised)
        return -1;
    // While this is set, LqLog drops lines but still returns 1, so callers do not see a failure.
    log->Suspended = 1;
    return 1;
}

int LqLogRestart(TqLog *log)
{
    if (!log->Initialised)
        return -1;
    log->Suspended = 0;
    return 1;
}

int LqLogDelete(TqLog *log)
{
    if (!log->Initialised)
        return -1;
    if (LqFileDelete(log->Filename) != 1)
        return -1;
    // Makes the next line count as a first write again, with its header and open mode decided
    // afresh.
    log->Created = 0;
    return 1;
}

int LqI_LogHeader(TqLog *log, FILE *file, int kind)
{
    if (kind == LQ_LOG_HEADER_NONE)
        return 1;
    if (kind == LQ_LOG_HEADER_APPENDED)
        fputs("\n", file);
    if (kind == LQ_LOG_HEADER_CREATED)
        fprintf(file, "qvlibrary ver 0.1.3.0 (%s release)\n", "standard");
    fprintf(file, "LOG %s", (kind == LQ_LOG_HEADER_CREATED) ? "CREATED" : "APPENDED");
    TqDate date;
    TqTime time;
    LqDateTime(&date, &time);
    bool time_written = false;
    if (log->Flags & LQ_LOG_HDR_TIME) {
        fprintf(file, "  @ %02d:%02d:%02d", time.Hour, time.Minute, time.Second);
        time_written = true;
    }
    if (log->Flags & LQ_LOG_HDR_DATE) {
        // The "@" appears once: before the time if that is written, otherwise before the date.
        // With both, the line reads "LOG CREATED  @ 09:05:03" followed by two spaces and the date.
        fprintf(file, " %s%02d-%02d-%d", time_written ? " " : "  @ ", date.Day, date.Month, date.Year);
    }
    fputs("\n\n", file);
    return 1;
}

int LqLog(TqLog *log, const char *format, va_list arg)
{
    if (!log->Initialised)
        return -1;
    if (log->Suspended)
        return 1;
    int header = LQ_LOG_HEADER_NONE;
    // The header must be chosen before fopen, which creates a missing file and would make the
    // existence test true.
    if (!log->Created) {
        u32 fl = log->Flags;
        if ((fl & LQ_LOG_HDR_CREATED) &&
            (!LqFileExists(log->Filename) || (fl & LQ_LOG_NEW_FILE)))
            header = LQ_LOG_HEADER_CREATED;
        else if ((fl & LQ_LOG_APPEND) && (fl & LQ_LOG_HDR_APPENDED))
            header = LQ_LOG_HEADER_APPENDED;
    }
    // Only the first write may truncate. As the file is reopened for each line, "w" on later calls
    // would erase the lines before.
    const char *mode = (!log->Created && (log->Flags & LQ_LOG_NEW_FILE)) ? "w" : "a";
    // An existing file is found whatever the case of its name; a new one is
    // made with the name as stored.
    char path[LQ_FILE_PATH_LEN];
    if (LqFileResolveCase(log->Filename, path, sizeof(path)) < 0)
        return -1;
    FILE *file = fopen(path, mode);
    if (file == nullptr)
        return -1;
    // Set only once the file has opened, so after a failed first attempt the next call still
    // truncates or writes the header as due.
    log->Created = 1;
    LqI_LogHeader(log, file, header);
    if (log->Flags & (LQ_LOG_LINE_DATE | LQ_LOG_LINE_TIME)) {
        TqDate date;
        TqTime time;
        LqDateTime(&date, &time);
        if (log->Flags & LQ_LOG_LINE_DATE)
            fprintf(file, "%02d-%02d-%d ", date.Day, date.Month, date.Year);
        if (log->Flags & LQ_LOG_LINE_TIME)
            fprintf(file, "%02d:%02d:%02d ", time.Hour, time.Minute, time.Second);
    }
    if (log->Prefix[0] != '\0')
        fputs(log->Prefix, file);
    // No newline is added, so the caller's format must end the line itself.
    vfprintf(file, format, arg);
    // Offset just after this line, which has to be read before the file is closed.
    log->Position = (s32)ftell(file);
    fclose(file);
    return 1;
}
