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
    std::vector<FxInstallFile> files = fx_sample_installation_files();
    size_t total = 0;
    for (const FxInstallFile &f : files) {
        if (fx_write_file(dir, f.Path, f.Bytes) != 1)
            return 1;
        total += f.Bytes.size();
    }
    std::printf("mksample: wrote %zu files, %zu bytes, into \"%s\"\n", files.size(), total, dir.c_str());
    return 0;
}
