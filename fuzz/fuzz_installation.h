// A scratch installation with a conf/ directory, for fuzz targets whose
// readers take their files from the working directory. It is made once, on
// first use, and removed at exit.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz_installation {

inline char dir[] = "/tmp/kvfuzzinstXXXXXX";

inline void remove_dir()
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// False when the directory could not be made.
inline bool ready()
{
    static bool made = [] {
        if (mkdtemp(dir) == nullptr)
            return false;
        std::atexit(remove_dir);
        std::error_code ec;
        std::filesystem::create_directories(std::string(dir) + "/conf", ec);
        return !ec;
    }();
    return made;
}

// Works inside the installation for its lifetime; the fuzzer's own relative
// paths need the working directory back afterwards.
struct Inside {
    std::filesystem::path previous;
    bool entered = false;
    Inside()
    {
        std::error_code ec;
        previous = std::filesystem::current_path(ec);
        entered = !ec && chdir(dir) == 0;
    }
    ~Inside()
    {
        if (entered && chdir(previous.c_str()) != 0)
            __builtin_trap();
    }
};

} // namespace fuzz_installation
