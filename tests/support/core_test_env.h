// Test helpers for the platform core suites: a scratch directory removed at
// the end of the test, and an error log written into it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kv_process.h"
#include "kv_log_env.h"
#include "lqlog.h"

struct CoreTempDir {
    std::string path;
    CoreTempDir()
    {
        char tmpl[] = "/tmp/kvcoreXXXXXX";
        const char *p = mkdtemp(tmpl);
        path = p ? p : "/tmp";
    }
    ~CoreTempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

inline std::string core_read_text(const std::string &file)
{
    return read_text_file(file);
}

inline void core_write_bytes(const std::string &file, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// The error log, set up afresh in a scratch directory for one test.
struct CoreScopedLog {
    ErrorLogKeeper kept;  // the test's log, then the one it found
    std::string file;
    explicit CoreScopedLog(const CoreTempDir &dir)
    {
        LqErrorLogReset();
        LqErrorLogSetup(dir.path.c_str(), "error.log", 1);
        file = dir / "error.log";
    }
    ~CoreScopedLog() { LqErrorLogReset(); }
    std::string text() const { return core_read_text(file); }
};
