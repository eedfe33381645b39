// Test entry: every suite runs headless, in a fresh directory of its own, so
// that test programs running side by side never share the files they write.
// The temporary directories the tests make go below a second one; both are
// removed once every test passed, and kept for a look after a failure.
#include <cstdio>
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
    const std::string dir = make_temp_dir("run"), root = make_temp_dir("tmp");
    if (dir.empty() || root.empty() || chdir(dir.c_str()) != 0)
        return 2;
    set_temp_root(root);
    int ret = RUN_ALL_TESTS();
    std::error_code ec;
    if (chdir("/") == 0) {
        if (ret == 0) {
            std::filesystem::remove_all(dir, ec);
            std::filesystem::remove_all(root, ec);
        } else {
            std::fprintf(stderr, "The tests' files are kept in %s and %s\n", dir.c_str(), root.c_str());
        }
    }
    return ret;
}
