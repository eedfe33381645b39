// Damaged installations: every file the game reads at start-up is deleted,
// halved, emptied or has 16 bytes inverted, one at a time. Each run either
// starts cleanly with a log line naming the file, or fails its start-up step
// (naming the file) and ends with exit code 1 after the failure screen; never
// a silent start, a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fx_install.h"
#include "kv_process.h"

namespace {

// The files the game opens at start-up in the sample installation.
const char *const startup_files[] = {
    "config.ini",          "qdata/pal.pal",        "data/tables.dat",     "data/korghost.tab",
    "data/tex00.dat",      "data/tex01.dat",       "data/tex05.dat",      "data/pop2-3.dat",
    "data/pop2-3.tab",     "data/mspr-0.dat",      "data/mspr-0.tab",     "data/mele-0.ani",
    "data/nsta-0.ani",     "data/nfra-0.ani",      "data/fontc0-7.dat",   "data/fontc0-7.tab",
    "data/pointr0-3.dat",  "data/pointr0-3.tab",   "language/eng/guitext.dat",
};

// Files whose every byte value is valid anywhere: pixels of texture pages and
// colour tables. Inverting bytes inside them leaves a well-formed file that
// no loader can tell from the real one, so the game starts normally.
// The same holds for the font's pixel data, where the inverted bytes fall on
// pixels rather than on the run lengths, and for the interface texts, whose
// strings may hold any byte (an inverted NUL only joins two of them).
const char *const content_only_files[] = {
    "data/tables.dat", "data/korghost.tab", "data/tex00.dat", "data/tex01.dat", "data/tex05.dat",
    "data/fontc0-7.dat", "language/eng/guitext.dat",
};

enum class Damage { Deleted, Halved, Emptied, Flipped };

const char *damage_name(Damage d)
{
    switch (d) {
    case Damage::Deleted: return "deleted";
    case Damage::Halved: return "halved";
    case Damage::Emptied: return "emptied";
    case Damage::Flipped: return "flipped";
    }
    return "?";
}

std::vector<FxInstallFile> &sample_files()
{
    static std::vector<FxInstallFile> files = fx_sample_installation_files();
    return files;
}

// Writes the sample installation with one file damaged.
std::string damaged_installation(const std::string &file, Damage damage)
{
    std::string dir = make_temp_dir("damaged");
    for (const FxInstallFile &f : sample_files()) {
        FxBytes bytes = f.Bytes;
        if (f.Path == file) {
            if (damage == Damage::Deleted)
                continue;
            if (damage == Damage::Halved)
                bytes.resize(bytes.size() / 2);
            else if (damage == Damage::Emptied)
                bytes.clear();
            else
                for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16 && i < bytes.size(); i++)
                    bytes[i] ^= 0xFF;
        }
        EXPECT_EQ(fx_write_file(dir, f.Path, bytes), 1) << f.Path;
    }
    return dir;
}

struct CaseResult {
    std::string file;
    ProcessResult res;
    std::string log;
};

CaseResult run_case(const std::string &file, Damage damage)
{
    CaseResult r;
    r.file = file;
    std::string dir = damaged_installation(file, damage);
    // Asked to quit once the window is set up (the line it prints then):
    // the rest of the start-up still runs, and the first event pump (the
    // main loop's, or the failure screen's) ends the program with the
    // start-up's exit code.
    r.res = run_program_until_output(built_program("korvath"), {}, dir,
        {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user", "SDL_VIDEODRIVER=dummy",
         "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"},
        "setup_simple_screen_mode", 120000);
    r.log = read_text_file(dir + "/error.log");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

// Log lines that name the file (by its last path element).
std::string lines_naming(const std::string &log, const std::string &file)
{
    std::string base = std::filesystem::path(file).filename().string();
    std::istringstream in(log);
    std::string line, found;
    while (std::getline(in, line))
        if ((line.rfind("Error: ", 0) == 0 || line.rfind("Warning: ", 0) == 0 || line.rfind("Sync: ", 0) == 0) &&
            line.find(base) != std::string::npos)
            found += line + "\n";
    return found;
}

void run_damage(Damage damage)
{
    // One run after the other: forking from a test with threads running
    // can leave the child stuck in the allocator.
    std::vector<CaseResult> results;
    for (const char *file : startup_files)
        results.push_back(run_case(file, damage));
    for (const CaseResult &r : results) {
        SCOPED_TRACE(r.file + " " + damage_name(damage));
        const std::string &out = r.res.out;
        EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
        EXPECT_EQ(out.find("runtime error:"), std::string::npos) << out;
        ASSERT_FALSE(r.res.timed_out) << out << r.log;
        std::string named = lines_naming(r.log, r.file);
        bool content_only = damage == Damage::Flipped &&
            std::find_if(std::begin(content_only_files), std::end(content_only_files),
                [&](const char *f) { return r.file == f; }) != std::end(content_only_files);
        if (r.res.exit_code == 1) {
            EXPECT_NE(r.log.find("KRVN: game_setup: Part of the game startup has failed."), std::string::npos) << r.log;
            EXPECT_FALSE(named.empty()) << "no line names the file:\n" << r.log;
        } else {
            EXPECT_EQ(r.res.exit_code, 0) << out << r.log;
            EXPECT_EQ(r.log.find("startup has failed"), std::string::npos) << r.log;
            if (!content_only) {
                EXPECT_FALSE(named.empty()) << "a silent start:\n" << r.log;
            }
        }
    }
}

TEST(DamagedInstallation, EachStartupFileDeleted) { run_damage(Damage::Deleted); }
TEST(DamagedInstallation, EachStartupFileHalved) { run_damage(Damage::Halved); }
TEST(DamagedInstallation, EachStartupFileEmptied) { run_damage(Damage::Emptied); }
TEST(DamagedInstallation, EachStartupFileWith16BytesInverted) { run_damage(Damage::Flipped); }

}  // namespace
