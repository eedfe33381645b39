// Test entry: every suite runs headless, in a fresh directory of its own, so
// that test programs running side by side never share the files they write.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kv_process.h"

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ::testing::InitGoogleTest(&argc, argv);
    std::string dir = make_temp_dir("run");
    if (dir.empty() || chdir(dir.c_str()) != 0)
        return 2;
    int ret = RUN_ALL_TESTS();
    std::error_code ec;
    if (chdir("/") == 0)
        std::filesystem::remove_all(dir, ec);
    return ret;
}
