// Running the built programs from tests.
#pragma once
#include "lqtypes.h"

#include <string>
#include <vector>

struct ProcessResult {
    int exit_code = -1;   // -1 when the program did not end by itself
    bool timed_out = false;
    std::string out;      // standard output and standard error
    std::string err;      // standard error alone, when it was kept apart (out then holds standard output)
};

// Path of a program built in the build tree (KV_BUILD_DIR when set, else the
// build tree these tests were built in).
std::string built_program(const char *name);

// The project's source tree (the one these tests were built from).
std::string source_dir();

// Runs a program in dir with extra environment entries ("NAME=value"; a bare
// "NAME" removes that variable from the program's environment). When
// stop_after_ms is above 0 the program gets SIGTERM after that long; it is
// killed when it has not ended timeout_ms after the start.
ProcessResult run_program(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, int stop_after_ms, int timeout_ms);

// As run_program, but the program gets SIGTERM as soon as its output (standard
// output and error) holds stop_marker.
ProcessResult run_program_until_output(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, const std::string &stop_marker, int timeout_ms);

// As run_program_until_output, but the marker is looked for in the file
// log_file (the game's "error.log"), which the program appends to.
ProcessResult run_program_until_log(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, const std::string &log_file,
    const std::string &stop_marker, int timeout_ms);

// As run_program_until_output, with standard error kept apart from standard
// output (in err) and the marker looked for in standard error; an empty
// marker waits for the program's own end.
ProcessResult run_program_stderr_apart(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, const std::string &stop_marker, int timeout_ms);

// A fresh empty directory below the temporary root, or below the system's
// temporary directory while no root is set.
std::string make_temp_dir(const char *tag);
// The directory that holds the test program's temporary directories, so that
// they go with it at the end.
void set_temp_root(const std::string &dir);

std::string read_text_file(const std::string &path);

// For a test that runs the whole program in its own (forked) process, as a
// player's start in the installation `dir` would: the installation, home
// and user directories point there and it becomes the working directory
// (the process exits with `fail_code` when it cannot).
void enter_installation(const std::string &dir, int fail_code = 45);
// The sound library's own OpenAL, WildMidi and clock, as a game has them
// (a test that installed stand-ins, fake_al.h and fake_midi.h, leaves them
// in place for the tests after it).
void use_game_sound_libraries();
// The game's main with `args`, the program's name first; what it returns.
// The game sets up its own error log (the test program's is closed first)
// and runs with its own sound libraries.
int run_game_main(std::vector<std::string> args);

// Waits for a forked child at most `ms`: its exit code, 128 + the signal
// that ended it, or -1 when it had to be killed.
int wait_child(int pid, int ms);

// A text file's lines, and lines written as a text file (a child's trace).
std::vector<std::string> read_lines(const std::string &path);
void write_lines(const std::string &path, const std::vector<std::string> &lines);

// An IPX socket offset whose block of eight UDP ports no other test process
// on this machine holds: the block stays this process's (an advisory lock)
// until its next call or its end, so concurrent network tests never hear
// each other.
s16 own_ipx_offset();
