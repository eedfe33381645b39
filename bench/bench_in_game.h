// Benchmarks that run inside the game: a sample installation in a scratch
// directory, the program's own start-up with the given arguments, and the
// benchmarks run from the main loop's per-turn wait once `hook` calls
// `in_game_bench_run`.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "fx_install.h"
#include "game.h"
#include "gameloop.h"

namespace in_game_bench {

inline int argc;
inline char **argv;
inline std::filesystem::path dir;

// Runs the registered benchmarks, removes the installation and ends the
// program.
[[noreturn]] inline void run()
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    _exit(0);
}

// Starts the game on a fresh sample installation; returns only when the game
// ended before the benchmarks ran (1).
inline int start(int bench_argc, char **bench_argv, const char *tag, std::vector<std::string> game_args,
    void (*hook)(s64))
{
    argc = bench_argc;
    argv = bench_argv;
    dir = std::filesystem::temp_directory_path() / (std::string(tag) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (fx_write_sample_installation(dir) < 0) {
        std::fprintf(stderr, "could not write the sample installation\n");
        return 1;
    }
    setenv("KORVATH_INSTALL_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "user").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (chdir(dir.c_str()) != 0)
        return 1;
    game_sleep_until = hook;
    game_args.insert(game_args.begin(), "korvath");
    std::vector<char *> game_argv;
    for (std::string &a : game_args)
        game_argv.push_back(a.data());
    game_argv.push_back(nullptr);
    game_main((int)game_args.size(), game_argv.data());
    std::fprintf(stderr, "the game ended before the benchmarks ran\n");
    return 1;
}

} // namespace in_game_bench
