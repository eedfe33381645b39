// mksample [--orientation-marks] <dir>: writes a small installation from
// nothing into <dir>, so that the game can start and run in it. Writing again
// over an earlier run gives the same files. The map's collision data and walk
// meshes are generated from its buildings; a limit, "bad increment" or
// "insertion failed" line of that pass fails the run. The texture pages are
// written as a player should see them; --orientation-marks writes them as the
// tests' installations have them, with a mark in every cell.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fx_install.h"
#include "fx_mapgen.h"

int main(int argc, char **argv)
{
    FxInstallOptions options;
    options.OrientationMarks = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--orientation-marks") == 0) {
        options.OrientationMarks = true;
        arg++;
    }
    if (argc != arg + 1 || argv[arg][0] == '\0' || argv[arg][0] == '-') {
        std::fprintf(stderr,
            "Usage: %s [--orientation-marks] <dir>\nWrites the sample installation into <dir>; with\n"
            "--orientation-marks every texture cell carries the tests' orientation mark.\n",
            argc > 0 ? argv[0] : "mksample");
        return 2;
    }
    std::filesystem::path dir(argv[arg]);
    int files = fx_write_sample_installation(dir, options);
    if (files < 0)
        return 1;
    FxMapGenReport rep;
    fx_map_sample_generated(&rep);
    std::printf("mksample: map: %u vectors, %u list entries, %u columns, %u walk lists (%u items), %u slope-blocked "
                "cells\n",
        rep.Vects, rep.ListEntries, rep.Columns, rep.WalkLists, rep.WalkItems, rep.SteepCells);
    for (int s = 0; s < 2; s++)
        std::printf("mksample: walk mesh %d: %d triangles, %d points\n", s + 1, rep.Triangles[s], rep.Points[s]);
    if (!rep.Ran || !rep.Faults.empty()) {
        std::fprintf(stderr, "mksample: the map's generation %s:\n%s", rep.Ran ? "logged faults" : "failed",
            rep.Faults.empty() ? rep.Log.c_str() : rep.Faults.c_str());
        return 1;
    }
    std::printf("mksample: wrote %d files into \"%s\"\n", files, dir.c_str());
    return 0;
}
