#include "kv_log_env.h"

#include <filesystem>
#include <unistd.h>

#include "kv_process.h"
#include "lqlog.h"

void TempDirLogEnv::SetUp()
{
    dir = make_temp_dir(tag_);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Appended to from its first line on (the directory is new): a line that a
    // forked child (a death test) wrote first is kept, and the marks taken
    // after it stay true.
    ASSERT_EQ(LqErrorLogSetup(nullptr, "error.log", 0), 1);
}

void TempDirLogEnv::TearDown()
{
    LqErrorLogReset();
    if (chdir("/") == 0)
        std::filesystem::remove_all(dir);
}

::testing::Environment *add_temp_dir_log_env(const char *tag)
{
    // One for the whole program, whichever of its files asks first.
    static ::testing::Environment *env = ::testing::AddGlobalTestEnvironment(new TempDirLogEnv(tag));
    return env;
}

size_t log_mark()
{
    return read_text_file("error.log").size();
}

std::string log_since(size_t mark)
{
    std::string all = read_text_file("error.log");
    return mark < all.size() ? all.substr(mark) : std::string();
}

ErrorLogKeeper::ErrorLogKeeper() : log_(error_log), ready_(error_log_initialised) {}

ErrorLogKeeper::~ErrorLogKeeper()
{
    if (error_log_initialised)
        LqErrorLogReset();
    error_log = log_;
    error_log_initialised = ready_;
}
