// The call log of the sound interface, and the whole-file reader.
#include "aildebug.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ail.h"
#include "msssys.h"

// Writes the sound interface's call log and reads whole files into memory. The log functions take
// their texts from ail_log_formats and write to AIL_debugfile, where null means the log is closed.
// ail_log_start opens it, and AIL_debug turns 1 only once the header is written. The file reader
// uses none of this state and leaves its outcome in disk_err.
FILE *AIL_debugfile;
s16 AIL_debug;
s16 AIL_sys_debug;
s32 AIL_indent;

namespace {

// Outcome of the latest AIL_API_file_read: 0 for success, 2 for no memory, 3 for a failed open, 5
// for a bad size or a failed read.
s32 disk_err;

// Largest piece of a file read at once.
constexpr u32 FILE_READ_PIECE = 32768;
// Room added to each block the reader allocates. The 4-byte length prefix is taken out of it, so
// it must not drop below 4.
constexpr u32 FILE_READ_SLACK = 196;

void write_rule(void)
{
    for (int i = 0; i < 79; i++)
        fputc('-', AIL_debugfile);
    fputc('\n', AIL_debugfile);
}

void vlog(const char *format, va_list ap)
{
    if (AIL_debugfile == nullptr)
        return;
    vfprintf(AIL_debugfile, format, ap);
    // Flushing after each write keeps the lines already logged if the program crashes later.
    fflush(AIL_debugfile);
}

} // namespace

void ail_log_start(void)
{
    AIL_debug = 0;
    AIL_sys_debug = 0;
    ail_log_close();
    const char *name = getenv("AIL_DEBUG");
    if (name == nullptr)
        return;
    // Only the presence of the variable counts: even the value 0 turns nested logging on.
    if (getenv("AIL_SYS_DEBUG") != nullptr)
        AIL_sys_debug = 1;
    AIL_debugfile = fopen(name, "w+");
    if (AIL_debugfile == nullptr)
        return;
    time_t now = time(nullptr);
    char start[64] = "";
    const struct tm *local = localtime(&now);
    if (local != nullptr) {
        // asctime ends its text with a newline, which is cut off below because the header line
        // brings its own.
        snprintf(start, sizeof(start), "%s", asctime(local));
        size_t n = strlen(start);
        if (n > 0 && start[n - 1] == '\n')
            start[n - 1] = '\0';
    }
    write_rule();
    fprintf(AIL_debugfile, "Miles Sound System API reimplementation call log\n");
    fprintf(AIL_debugfile, "Start time: %s\n", start);
    write_rule();
    fprintf(AIL_debugfile, "\n");
    fflush(AIL_debugfile);
    AIL_debug = 1;
}

void ail_log_close(void)
{
    if (AIL_debugfile != nullptr)
        fclose(AIL_debugfile);
    AIL_debugfile = nullptr;
    AIL_debug = 0;
}

void ail_log_call(AilLogCall call, ...)
{
    va_list ap;
    va_start(ap, call);
    // The name comes first: pass it through a format of its own.
    if (AIL_debugfile != nullptr) {
        const char *format = ail_log_formats[call].Call;
        // A va_list cannot take the name as an extra first argument, so the format is split at its
        // first %s: for "%s(%p)" the name is written, then "(%p)" with the caller's arguments.
        const char *rest = strstr(format, "%s");
        fprintf(AIL_debugfile, "%.*s%s", (int)(rest - format), format, ail_log_formats[call].Name);
        vlog(rest + 2, ap);
    }
    va_end(ap);
}

void ail_log_null_call(AilLogCall call, ...)
{
    va_list ap;
    va_start(ap, call);
    if (AIL_debugfile != nullptr && ail_log_formats[call].NullCall != nullptr) {
        const char *format = ail_log_formats[call].NullCall;
        const char *rest = strstr(format, "%s");
        fprintf(AIL_debugfile, "%.*s%s", (int)(rest - format), format, ail_log_formats[call].Name);
        vlog(rest + 2, ap);
    }
    va_end(ap);
}

void ail_log_result(AilLogCall call, ...)
{
    va_list ap;
    va_start(ap, call);
    if (ail_log_formats[call].Result != nullptr)
        vlog(ail_log_formats[call].Result, ap);
    va_end(ap);
}

void ail_log_finished(void)
{
    if (AIL_debugfile != nullptr) {
        fputs("Finished\n", AIL_debugfile);
        fflush(AIL_debugfile);
    }
}

void ail_log_text(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vlog(format, ap);
    va_end(ap);
}

// --- The whole-file reader

s32 AIL_file_error(void) { return disk_err; }

// A null destination asks for a new block, AIL_FILE_READ_WITH_SIZE for a new block with the length
// in front, and any other pointer must have room for the whole file. The result is the start of
// the block, so with a length in front the data begins 4 bytes later.
void *AIL_API_file_read(const char *name, void *destination)
{
    disk_err = 0;
    FILE *fp = (name != nullptr) ? fopen(name, "rb") : nullptr;
    if (fp == nullptr) {
        disk_err = 3;
        AIL_set_error("Unable to open file.");
        return nullptr;
    }
    long size = -1;
    if (fseek(fp, 0, SEEK_END) == 0)
        size = ftell(fp);
    // The limit keeps size plus slack within 32 bits: the largest accepted size is 4294967099.
    if (size < 0 || (unsigned long)size > 0xFFFFFFFFul - FILE_READ_SLACK || fseek(fp, 0, SEEK_SET) != 0) {
        fclose(fp);
        disk_err = 5;
        AIL_set_error("Unable to read file.");
        return nullptr;
    }
    bool allocated = (destination == nullptr || destination == AIL_FILE_READ_WITH_SIZE);
    u8 *block = (u8 *)destination;
    u8 *data = block;
    if (allocated) {
        block = (u8 *)AIL_MEM_alloc_lock((u32)size + FILE_READ_SLACK);
        if (block == nullptr) {
            disk_err = 2;
            AIL_set_error("Out of memory.");
            fclose(fp);
            return nullptr;
        }
        data = block;
        if (destination == AIL_FILE_READ_WITH_SIZE) {
            u32 length = (u32)size;
            memcpy(block, &length, 4);
            data = block + 4;
        }
    }
    u32 left = (u32)size;
    while (left > 0) {
        u32 piece = (left < FILE_READ_PIECE) ? left : FILE_READ_PIECE;
        size_t got = fread(data, 1, piece, fp);
        // A short read just goes round again, but no bytes while some are still due is a failure.
        // Only a block allocated here is freed then.
        if (got == 0) {
            if (allocated)
                AIL_MEM_free_lock(block, (u32)size + FILE_READ_SLACK);
            fclose(fp);
            disk_err = 5;
            AIL_set_error("Unable to read file.");
            return nullptr;
        }
        data += got;
        left -= (u32)got;
    }
    fclose(fp);
    return block;
}
