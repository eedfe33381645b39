// mksample <dir>: writes a small installation from nothing into <dir>, so that
// the game can start and run in it. Writing again over an earlier run gives
// the same files.
#include <cstdio>
#include <filesystem>

#include "fx_install.h"

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "Usage: %s <dir>\nWrites the sample installation into <dir>.\n", argc > 0 ? argv[0] : "mksample");
        return 2;
    }
    std::filesystem::path dir(argv[1]);
    int files = fx_write_sample_installation(dir);
    if (files < 0)
        return 1;
    std::printf("mksample: wrote %d files into \"%s\"\n", files, dir.c_str());
    return 0;
}
