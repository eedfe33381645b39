// Test entry: every suite runs headless, in a fresh directory of its own, so
// that test programs running side by side never share the files they write.
// The temporary directories the tests make go below a second one; both are
// removed once every test passed, and kept for a look after a failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kv_process.h"

// Where a death test's child finds its parent's folder for temporary files.
static constexpr const char *TEMP_ROOT_VARIABLE = "KV_TEST_TEMP_ROOT";

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // A death test's child (the program started again to run one statement)
    // makes its folders below its parent's, which removes them with its own:
    // the child ends without coming back here.
    bool death_child = false;
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            death_child = true;
    ::testing::InitGoogleTest(&argc, argv);
    const char *parent_root = death_child ? std::getenv(TEMP_ROOT_VARIABLE) : nullptr;
    if (parent_root != nullptr)
        set_temp_root(parent_root);
    const std::string dir = make_temp_dir("run"), root = make_temp_dir("tmp");
    if (dir.empty() || root.empty() || chdir(dir.c_str()) != 0)
        return 2;
    set_temp_root(root);
    if (death_child)
        return RUN_ALL_TESTS();
    setenv(TEMP_ROOT_VARIABLE, root.c_str(), 1);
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
