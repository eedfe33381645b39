// Damaged installations: every file the game reads at start-up is deleted,
// halved, emptied or has 16 bytes inverted, one at a time. Each run either
// starts cleanly with a log line naming the file, or fails its start-up step
// (naming the file) and ends with exit code 1 after the failure screen; never
// a silent start, a crash or a sanitizer report.
// Packed files: a file packed whole loads as if it were not packed; one that
// unpacks far larger than its place (while its length on disk stays that of
// the real file) is refused with a log line naming it, never written past the
// buffer it is loaded into.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fx_install.h"
#include "fx_music.h"
#include "fx_sound.h"
#include "kv_process.h"
#include "lvfiles.h"
#include "rnc_pack.h"

namespace {

// The files the game opens at start-up in the sample installation.
const char *const startup_files[] = {
    "config.ini",          "qdata/pal.pal",        "data/tables.dat",     "data/korghost.tab",
    "data/tex00.dat",      "data/tex01.dat",       "data/tex05.dat",      "data/pop2-3.dat",
    "data/pop2-3.tab",     "data/mspr-0.dat",      "data/mspr-0.tab",     "data/mele-0.ani",
    "data/nsta-0.ani",     "data/nfra-0.ani",      "data/fontc0-7.dat",   "data/fontc0-7.tab",
    "data/pointr0-3.dat",  "data/pointr0-3.tab",   "language/eng/guitext.dat",
};

// The other files of the start-up, which the packed runs cover as well.
const char *const packed_startup_files[] = {
    "qdata/primveh.obj", "data/textwalk.dat", "data/tex02.dat", "data/tex03.dat", "data/tex04.dat",
    "data/fontc0-0.dat", "data/fontc0-0.tab", "data/fontc0-1.dat", "data/fontc0-1.tab", "data/fontc1-0.dat",
    "data/fontc1-0.tab", "data/fontc1-2.dat", "data/fontc1-2.tab", "data/fontc2-0.dat", "data/fontc2-0.tab",
    "data/fontc2-1.dat", "data/fontc2-1.tab", "data/pointr0-1.dat", "data/pointr0-1.tab", "data/pop1-1.dat",
    "data/pop1-1.tab", "data/panel0-0.dat", "data/panel0-0.tab", "data/mouse0-1.dat", "data/mouse0-1.tab",
    "data/wepicon0-3.dat", "data/wepicon0-3.tab", "language/eng/icons0-1.dat", "language/eng/icons0-1.tab",
    "language/eng/alltext-c0.idx", "language/eng/alltext-c0.wad", "conf/rules.ini", "conf/weapons.ini",
    "conf/cybmods.ini", "conf/people.ini", "conf/miss000.ini", "conf/cities.ini", "conf/pop1-1.ini",
};

// Files read when a mission starts ("-m 0,9", which ends by itself): the
// level, its map and the texture page that the mission set-up loads again.
const char *const mission_files[] = {"levels/c001l001.dat", "maps/map001.mad", "data/tex00.dat"};

// Text files, read as they are: packed, they are text that makes no sense.
const char *const unpacked_only_files[] = {
    "config.ini", "conf/rules.ini", "conf/weapons.ini", "conf/cybmods.ini", "conf/people.ini", "conf/miss000.ini",
    "conf/cities.ini", "conf/pop1-1.ini",
};

// Files whose readers take them at any length, sizing their buffer by the
// unpacked length: the animation tables, whose extra records go unused.
const char *const any_length_files[] = {"data/nsta-0.ani", "data/nfra-0.ani"};

// The text archive: read as it is, entry by entry when a text is wanted; a
// text it does not hold is left out without a log line.
const char *const archive_files[] = {"language/eng/alltext-c0.idx", "language/eng/alltext-c0.wad"};

// Files whose every byte value is valid anywhere: pixels of texture pages and
// colour tables. Inverting bytes inside them leaves a well-formed file that
// no loader can tell from the real one, so the game starts normally.
// The same holds for the font's and the HUD set's pixel data, where the
// inverted bytes fall on the pixels of the solid glyphs and markers rather
// than on the run lengths, and for the interface texts, whose strings may
// hold any byte (an inverted NUL only joins two of them). These files are
// still deleted, halved, emptied and packed above, which must be named.
const char *const content_only_files[] = {
    "data/tables.dat", "data/korghost.tab", "data/tex00.dat", "data/tex01.dat", "data/tex05.dat",
    "data/fontc0-7.dat", "data/pop2-3.dat", "language/eng/guitext.dat",
};

enum class Damage { Deleted, Halved, Emptied, Flipped, Packed, PackedLarger };

template <size_t N>
bool listed(const char *const (&list)[N], const std::string &file)
{
    return std::find_if(std::begin(list), std::end(list), [&](const char *f) { return file == f; }) != std::end(list);
}

// The file's bytes and zeros after them, packed, and padded on disk to the
// file's own length: a loader that checks the length on disk sees the length
// it expects. The most zeros whose packed form still fits that length are
// taken (the file's length and 4 KiB more when none does).
FxBytes packed_larger(const FxBytes &bytes)
{
    FxBytes packed;
    for (size_t extra : {(size_t)LEVEL_FILE_MAX_BYTES + 4096, (size_t)65536 + 4096, bytes.size() + 4096}) {
        FxBytes big = bytes;
        big.resize(bytes.size() + extra, 0);
        packed = rnc_test::rnc_pack(big);
        if (packed.size() <= bytes.size())
            break;
    }
    if (packed.size() < bytes.size())
        packed.resize(bytes.size(), 0);
    return packed;
}

const char *damage_name(Damage d)
{
    switch (d) {
    case Damage::Deleted: return "deleted";
    case Damage::Halved: return "halved";
    case Damage::Emptied: return "emptied";
    case Damage::Flipped: return "flipped";
    case Damage::Packed: return "packed";
    case Damage::PackedLarger: return "packed larger";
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
            else if (damage == Damage::Packed)
                bytes = rnc_test::rnc_pack(bytes);
            else if (damage == Damage::PackedLarger)
                bytes = packed_larger(bytes);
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

// Without a mission the program is asked to quit once the window is set up
// (the line it logs then): the rest of the start-up still runs, and the
// first event pump (the main loop's, or the failure screen's) ends the
// program with the start-up's exit code. With one ("-m 0,9") the mission is
// played to its end, which closes the program. The intro is skipped ("-q"):
// it sets up its own screen mode first.
CaseResult run_case(const std::string &file, Damage damage, bool mission = false)
{
    CaseResult r;
    r.file = file;
    std::string dir = damaged_installation(file, damage);
    std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
        "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    if (mission)
        r.res = run_program(built_program("korvath"), {"-W", "-q", "-m", "0,9"}, dir, env, 0, 60000);
    else
        r.res = run_program_until_log(built_program("korvath"), {"-q"}, dir, env, dir + "/error.log",
            "setup_simple_screen_mode: Mode", 120000);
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

// A run that the sanitizers found fault with.
void expect_no_sanitizer_report(const std::string &out)
{
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error:"), std::string::npos) << out;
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
        expect_no_sanitizer_report(out);
        ASSERT_FALSE(r.res.timed_out) << out << r.log;
        std::string named = lines_naming(r.log, r.file);
        bool content_only = damage == Damage::Flipped && listed(content_only_files, r.file);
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

// Whether the file packed is longer than the file itself (tiny tables): the
// loader reads a packed file only as far as its unpacked length, so such a
// file cannot be unpacked and is refused.
bool packs_longer(const std::string &file)
{
    for (const FxInstallFile &f : sample_files())
        if (f.Path == file)
            return rnc_test::rnc_pack(f.Bytes).size() > f.Bytes.size();
    return false;
}

// Packed files, each alone: start-up files by themselves, mission files in a
// mission that is played to its end.
void run_packed(Damage damage, bool mission)
{
    std::vector<std::string> files;
    if (mission) {
        files.assign(std::begin(mission_files), std::end(mission_files));
    } else {
        files.assign(std::begin(startup_files), std::end(startup_files));
        files.insert(files.end(), std::begin(packed_startup_files), std::end(packed_startup_files));
    }
    std::vector<CaseResult> results;
    for (const std::string &file : files)
        results.push_back(run_case(file, damage, mission));
    for (const CaseResult &r : results) {
        SCOPED_TRACE(r.file + " " + damage_name(damage));
        const std::string &out = r.res.out;
        expect_no_sanitizer_report(out);
        ASSERT_FALSE(r.res.timed_out) << out << r.log;
        std::string named = lines_naming(r.log, r.file);
        bool read_as_is = listed(unpacked_only_files, r.file) || listed(archive_files, r.file);
        if (damage == Damage::Packed && !read_as_is && !packs_longer(r.file)) {
            // Loaded as if it were not packed.
            EXPECT_EQ(r.res.exit_code, 0) << out << r.log;
            EXPECT_EQ(r.log.find("startup has failed"), std::string::npos) << r.log;
            EXPECT_TRUE(named.empty()) << named;
        } else if (r.res.exit_code == 1 && !mission) {
            // The start-up failed, or the front end's sprite sets loaded
            // after it did not all fit and the menus cannot open.
            EXPECT_TRUE(r.log.find("KRVN: game_setup: Part of the game startup has failed.") != std::string::npos ||
                r.log.find("KRVN: load_all_sprites_purple_mode: Some files were not loaded successfully") !=
                    std::string::npos) << r.log;
            EXPECT_FALSE(named.empty()) << "no line names the file:\n" << r.log;
        } else {
            EXPECT_EQ(r.res.exit_code, 0) << out << r.log;
            EXPECT_EQ(r.log.find("startup has failed"), std::string::npos) << r.log;
            if (!listed(any_length_files, r.file) && !listed(archive_files, r.file)) {
                EXPECT_FALSE(named.empty()) << "a silent start:\n" << r.log;
            }
        }
        if (mission) {
            EXPECT_NE(r.log.find("Sync: Application: nimbrel ver 0.3.8.4358 closing"), std::string::npos) << r.log;
        }
    }
}

// Bytes of `part` found in `whole`, from `from` on; whole.size() when absent.
size_t find_bytes(const FxBytes &whole, const FxBytes &part, size_t from = 0)
{
    return (size_t)(std::search(whole.begin() + (long)from, whole.end(), part.begin(), part.end()) - whole.begin());
}

void put_le32(FxBytes &b, size_t at, u32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (u8)(v >> (8 * i));
}

// The sounds, songs and movies of a played game damaged together: sample 8
// (the first mission's city ambience) with a data size past its image, both
// songs with their CAT chunk past the bank, the intro cut to its first
// frames and the mission's track file not Ogg at all. The game plays the
// intro, the mission and the movies after it to the end, and a line names
// each: the sample, the song, the movie and the track.
TEST(DamagedInstallation, DamagedSoundsSongsMoviesAndTracksAreNamedAndTheGameGoesOn)
{
    std::string dir = make_temp_dir("damaged_media");
    bool sample_done = false, songs_done = false, movie_done = false;
    for (const FxInstallFile &f : sample_files()) {
        FxBytes bytes = f.Bytes;
        if (f.Path == "sound/sound.dat") {
            FxBytes image = fx_wave_tone(22050, 1, 16, fx_sample_tone_hz(8), 0.1, 0.5);
            size_t at = find_bytes(bytes, image);
            ASSERT_LT(at, bytes.size());
            const char data[] = {'d', 'a', 't', 'a'};
            size_t chunk = find_bytes(bytes, FxBytes(data, data + 4), at);
            ASSERT_LT(chunk, at + image.size());
            put_le32(bytes, chunk + 4, 0x7FFFFFF0u);
            sample_done = true;
        } else if (f.Path == "sound/music.dat") {
            int damaged = 0;
            for (const FxBytes &song : {fx_xmi_image({fx_xmi_song(60, 8)}), fx_xmi_image({fx_xmi_song(48, 8)})}) {
                size_t at = find_bytes(bytes, song);
                ASSERT_LT(at, bytes.size());
                const char cat[] = {'C', 'A', 'T', ' '};
                size_t chunk = find_bytes(bytes, FxBytes(cat, cat + 4), at);
                ASSERT_LT(chunk, at + song.size());
                fx_put_be32_at(bytes, chunk + 4, 0xFFFFFFF8u);
                damaged++;
            }
            songs_done = damaged == 2;
        } else if (f.Path == "intro/intro.smk") {
            bytes.resize(bytes.size() * 2 / 5);
            movie_done = true;
        } else if (f.Path == "music/track_1.ogg") {
            bytes.assign(5000, 0x55);
        }
        ASSERT_EQ(fx_write_file(dir, f.Path, bytes), 1) << f.Path;
    }
    ASSERT_TRUE(sample_done && songs_done && movie_done);
    std::vector<std::string> env = {"KORVATH_INSTALL_DIR=" + dir, "HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user",
        "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    ProcessResult res = run_program(built_program("korvath"), {"-W", "-m", "0,9"}, dir, env, 0, 60000);
    std::string log = read_text_file(dir + "/error.log");
    expect_no_sanitizer_report(res.out);
    ASSERT_FALSE(res.timed_out) << res.out << log;
    EXPECT_EQ(res.exit_code, 0) << res.out << log;
    EXPECT_NE(log.find("Sync: Application: nimbrel ver 0.3.8.4358 closing"), std::string::npos) << log;
    auto count = [&](const std::string &what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            n++;
        return n;
    };
    // One line each, however often the game asks again.
    EXPECT_EQ(count("sound.dat: sample 8 refused: WAVE image has a chunk past its end"), 1u) << log;
    EXPECT_EQ(count("music.dat: song "), 1u) << log;
    EXPECT_EQ(count("refused: Invalid XMIDI sequence"), 1u) << log;
    EXPECT_EQ(count("intro.smk\": its data ends at frame "), 1u) << log;
    EXPECT_EQ(count("intro.smk\": frame "), 0u) << log;
    EXPECT_EQ(count("track 2 refused: Music play - failed - music/track_1.ogg: Invalid Ogg/Vorbis stream"), 1u)
        << log;
    for (const char *file : {"sound.dat", "music.dat", "intro.smk", "track_1.ogg"})
        EXPECT_FALSE(lines_naming(log, file).empty()) << file << "\n" << log;
}

TEST(DamagedInstallation, EachStartupFileDeleted) { run_damage(Damage::Deleted); }
TEST(DamagedInstallation, EachStartupFileHalved) { run_damage(Damage::Halved); }
TEST(DamagedInstallation, EachStartupFileEmptied) { run_damage(Damage::Emptied); }
TEST(DamagedInstallation, EachStartupFileWith16BytesInverted) { run_damage(Damage::Flipped); }
TEST(DamagedInstallation, EachStartupFilePacked) { run_packed(Damage::Packed, false); }
TEST(DamagedInstallation, EachStartupFilePackedUnpackingLarger) { run_packed(Damage::PackedLarger, false); }
TEST(DamagedInstallation, EachMissionFilePacked) { run_packed(Damage::Packed, true); }
TEST(DamagedInstallation, EachMissionFilePackedUnpackingLarger) { run_packed(Damage::PackedLarger, true); }

}  // namespace
