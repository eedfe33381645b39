// Suites that read the error log: each runs in its own fresh temporary
// directory with "error.log" set up there.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "lqlog.h"

class TempDirLogEnv : public ::testing::Environment {
public:
    explicit TempDirLogEnv(const char *tag) : tag_(tag) {}
    void SetUp() override;
    void TearDown() override;
    std::string dir;

private:
    const char *tag_;
};

// Registers the environment for the whole test program (once: the test
// entry and every file that reads the log ask for it).
::testing::Environment *add_temp_dir_log_env(const char *tag);

// Position at the end of the log now, and what was logged since a position.
size_t log_mark();
std::string log_since(size_t mark);

// The error log as a test found it, put back when the keeper goes: a fixture
// or test that sends the log elsewhere (or closes it) holds one, so that the
// tests after it log where they expect.
class ErrorLogKeeper {
public:
    ErrorLogKeeper();
    ~ErrorLogKeeper();
    ErrorLogKeeper(const ErrorLogKeeper &) = delete;
    ErrorLogKeeper &operator=(const ErrorLogKeeper &) = delete;

private:
    TqLog log_;
    u8 ready_;
};
