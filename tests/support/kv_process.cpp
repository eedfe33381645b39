/*
 * Runs programs for the tests in child processes and gives tests directories, text files and IPX
 * ports of their own. The launching functions are thin fronts of run_program_stopped, which forks,
 * polls until the program ends, is asked to stop or runs out of time, then clears its process
 * group and collects the output. run_game_main instead calls the game inside the calling process,
 * after resetting the log and the sound tables. The temporary root and the held port lock are kept
 * between calls, without a guard against use from several threads.
 */
#include "kv_process.h"

#include "game.h"
#include "drv_oal.h"
#include "lqlog.h"
#include "msssys.h"
#include "mssxmidi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

std::string built_program(const char *name)
{
    // The variable, read at each call, wins over the directory compiled in.
    const char *dir = getenv("KV_BUILD_DIR");
    return std::string(dir != nullptr ? dir : KV_BUILD_DIR_DEFAULT) + "/" + name;
}

std::string source_dir() { return KV_SOURCE_DIR_DEFAULT; }

namespace {
std::string temp_root;
}

void set_temp_root(const std::string &dir) { temp_root = dir; }

// An empty result means the directory could not be made. set_temp_root affects later calls only;
// without it the system's P_tmpdir is used.
std::string make_temp_dir(const char *tag)
{
    const std::string base = temp_root.empty() ? std::string(P_tmpdir) : temp_root;
    std::string templ = base + "/kv-" + tag + "-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable copy ending in a
    // zero byte.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const char *made = mkdtemp(buf.data());
    return made != nullptr ? std::string(made) : std::string();
}

// A file that cannot be opened reads as empty, which lets the polling loop look into a log the
// program has not created yet.
std::string read_text_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Ends what is left of a finished program's process group: asked to end,
// then killed. Nothing a test starts outlives it.
static void end_process_group(pid_t group)
{
    // A negative number addresses the whole group, and the call fails once no member is left.
    // Signal 0 below merely asks whether one is; the members get about a second (100 x 10 ms)
    // before the kill.
    if (kill(-group, SIGTERM) != 0)
        return;  // nobody left
    for (int i = 0; i < 100; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (kill(-group, 0) != 0)
            return;
    }
    kill(-group, SIGKILL);
}

// The marker is searched for in watch_file, or in the program's output when
// that is empty (its standard error when that is kept apart).
static ProcessResult run_program_stopped(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, int stop_after_ms, const std::string &stop_marker,
    int timeout_ms, const std::string &watch_file = std::string(), bool err_apart = false)
{
    ProcessResult res;
    const std::string outdir = make_temp_dir("out");
    const std::string outfile = outdir + "/output.txt";
    // Unless kept apart, both names are the same file, so the marker search and the result see the
    // two streams together.
    const std::string errfile = err_apart ? outdir + "/error.txt" : outfile;
    pid_t pid = fork();
    if (pid == 0) {
        // A group of its own: whatever the program starts (a shell's games,
        // an X server) ends with it below.
        setpgid(0, 0);
        // _exit leaves without running the exit handlers or flushing the buffers copied from the
        // test program, which would otherwise write their content twice. 127 also stands for a
        // program that could not be executed.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        int fd = open(outfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            // Both descriptors share one open file and thus one write position; opening the file
            // twice would let the streams overwrite each other.
            dup2(fd, 2);
            close(fd);
        }
        if (err_apart) {
            int efd = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (efd >= 0) {
                dup2(efd, 2);
                close(efd);
            }
        }
        // An entry "NAME=value" sets a variable, a bare "NAME" removes it. putenv keeps the
        // pointer it is given, hence the copies.
        for (const std::string &e : env) {
            if (e.find('=') == std::string::npos)
                unsetenv(e.c_str());
            else
                putenv(strdup(e.c_str()));
        }
        std::vector<char *> argv;
        argv.push_back(strdup(program.c_str()));
        for (const std::string &a : args)
            argv.push_back(strdup(a.c_str()));
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), environ);
        _exit(127);
    }
    if (pid < 0)
        return res;
    // Done in the parent as well as in the child, because either may run first and the group must
    // exist before it is signalled. Once the child has executed its program this call fails,
    // harmlessly, as the child has done it by then.
    setpgid(pid, pid);
    auto start = std::chrono::steady_clock::now();
    bool stopped = false;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start).count();
        // A stop time of 0 turns this condition off and leaves the marker or the program's own
        // end.
        bool stop_now = stop_after_ms > 0 && ms >= stop_after_ms;
        // The file is read anew from its start at each poll, so a marker written in two pieces is
        // still found. The search ends once the stop has been sent.
        if (!stop_marker.empty() && !stopped && read_text_file(watch_file.empty() ? errfile : watch_file).find(stop_marker) != std::string::npos)
            stop_now = true;
        // The request is sent once; the loop then keeps waiting, so the program can end in its own
        // way and its exit code is still collected, within the same timeout.
        if (stop_now && !stopped) {
            kill(pid, SIGTERM);
            stopped = true;
        }
        if (ms >= timeout_ms) {
            kill(pid, SIGKILL);
            // A blocking wait is fine after SIGKILL, and it keeps the child from staying behind as
            // a zombie.
            waitpid(pid, &status, 0);
            res.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Comes before the output is read, so that helpers still writing to the files have been dealt
    // with first.
    end_process_group(pid);
    // A program ended by a signal, or by the timeout, leaves exit_code at its initial value.
    if (!res.timed_out && WIFEXITED(status))
        res.exit_code = WEXITSTATUS(status);
    res.out = read_text_file(outfile);
    if (err_apart)
        res.err = read_text_file(errfile);
    // With an error code given, a failed removal is not thrown and does not spoil the result.
    std::error_code ec;
    std::filesystem::remove_all(outdir, ec);
    return res;
}

ProcessResult run_program(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, int stop_after_ms, int timeout_ms)
{
    return run_program_stopped(program, args, dir, env, stop_after_ms, std::string(), timeout_ms);
}

ProcessResult run_program_until_output(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, const std::string &stop_marker, int timeout_ms)
{
    return run_program_stopped(program, args, dir, env, 0, stop_marker, timeout_ms);
}

ProcessResult run_program_until_log(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, const std::string &log_file,
    const std::string &stop_marker, int timeout_ms)
{
    return run_program_stopped(program, args, dir, env, 0, stop_marker, timeout_ms, log_file);
}

ProcessResult run_program_stderr_apart(const std::string &program, const std::vector<std::string> &args,
    const std::string &dir, const std::vector<std::string> &env, const std::string &stop_marker, int timeout_ms)
{
    return run_program_stopped(program, args, dir, env, 0, stop_marker, timeout_ms, std::string(), true);
}

// Changes the environment and directory of the whole calling process and restores neither. If the
// directory cannot be entered the process ends at once with fail_code instead of returning.
void enter_installation(const std::string &dir, int fail_code)
{
    setenv("KORVATH_INSTALL_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/user").c_str(), 1);
    if (chdir(dir.c_str()) != 0)
        _exit(fail_code);
}

// Replaces whatever tables and clock are in place and does not put them back afterwards.
void use_game_sound_libraries()
{
    openal_api = openal_library_api;
    xmi_midi_api = xmi_midi_library_api;
    AIL_set_ms_clock(nullptr);
}

// The arguments are taken by value so that argv can point into strings that are writable and live
// until the game returns. The closing null is not counted: two arguments give argc 2 with argv[2]
// null.
int run_game_main(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    LqErrorLogReset();
    use_game_sound_libraries();
    return game_main((int)args.size(), argv.data());
}

std::vector<std::string> read_lines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    // A last line without a newline is still returned, while a final newline adds no empty line:
    // "a", newline, "b" gives two lines with or without one at the end.
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

void write_lines(const std::string &path, const std::vector<std::string> &lines)
{
    std::ofstream out(path);
    for (const std::string &l : lines)
        out << l << "\n";
}

// Picks a block of eight ports that no other test process holds, marked by a lock on a file named
// after the offset. The lock goes with the descriptor, so it ends with the process even after a
// crash, and a lock file left on disk does no harm.
s16 own_ipx_offset()
{
    // Offsets 200 .. 2592 keep the eight ports within the IPX sockets' range.
    constexpr int FIRST = 200, BLOCKS = 300, STEP = 8;
    static int held = -1;
    // A new call gives up the block of the one before, so an offset is good only until the next
    // call, which may return the same one.
    if (held >= 0)
        close(held);
    held = -1;
    for (int k = 0; k < BLOCKS; k++) {
        const int offset = FIRST + STEP * k;
        const std::string path = std::filesystem::temp_directory_path().string() + "/kv-ipx-ports-"
            + std::to_string(offset) + ".lock";
        // O_CLOEXEC keeps a program started from here from inheriting the descriptor and holding
        // the block after this process has ended.
        const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            held = fd;
            return (s16)offset;
        }
        close(fd);
    }
    ADD_FAILURE() << "every block of IPX ports is held by another test process";
    return (s16)FIRST;
}

// Returns the exit code, 128 plus the signal number for a child ended by a signal (SIGKILL, 9,
// gives 137), or -1 when it had to be killed after about ms milliseconds. It polls in steps of 20:
// with ms 50 it looks at 0, 20 and 40.
int wait_child(int pid, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}
