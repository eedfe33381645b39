// Files and directories: open modes, loading and saving, letter-case look-up,
// the name transform, full paths, directory making, searches, numbered names,
// string search and byte order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core_test_env.h"
#include "lqfile.h"

namespace fs = std::filesystem;

namespace {

// Byte i is seed + 3 * i, cut to eight bits: make_bytes(10, 50) runs 50, 53, 56 up to 77. Buffers
// made from different seeds differ from their first byte on, so stale data cannot pass for fresh
// data.
std::vector<unsigned char> make_bytes(size_t n, unsigned char seed)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (unsigned char)(seed + i * 3);
    return v;
}

// Read by test_transform at every call. It lives outside the function because the transform gets
// only a buffer and a name, with no place for a context.
std::string transform_root;

// Puts the root and a slash before the name. The transform is not told the size of out; it relies
// on LQ_FILE_PATH_LEN bytes being there, and snprintf cuts a longer result to fit, NUL included.
void test_transform(char *out, const char *in)
{
    snprintf(out, LQ_FILE_PATH_LEN, "%s/%s", transform_root.c_str(), in);
}

// Runs a piece of code with the current directory set to a scratch directory.
struct ScopedCwd {
    // An absolute path, so going back works however far the code has moved in the meantime.
    std::string old;
    explicit ScopedCwd(const std::string &dir)
    {
        old = fs::current_path().string();
        fs::current_path(dir);
    }
    // Locals go in reverse order of declaration. A test that declares this after its CoreTempDir
    // is therefore out of the scratch directory before that object is destroyed.
    ~ScopedCwd() { fs::current_path(old); }
};

} // namespace

// One file is carried through all the modes, and each step relies on what the one before left on
// disk: missing, created, filled with ten bytes, reopened with its content, and finally emptied.
TEST(Files, OpenModes)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    std::string name = dir / "modes.bin";
    // Reading never creates the file, so the next open still finds nothing and has to make it.
    EXPECT_EQ(LqFileOpen(name.c_str(), LQ_FILE_MODE_READ_ONLY), -1);
    EXPECT_NE(log.text().find("Error: Vuvoz: LqFileOpen: file does not exist: \"" + name + "\"\n"), std::string::npos);
    TqFileHandle h = LqFileOpen(name.c_str(), LQ_FILE_MODE_OLD);  // created
    ASSERT_NE(h, -1);
    EXPECT_EQ(LqFileWrite(h, "0123456789", 10), 10);
    EXPECT_EQ(LqFileClose(h), 1);
    // Only the owner's bits are compared. A usual umask takes bits from group and others, so those
    // depend on who runs the tests.
    EXPECT_EQ((fs::status(name).permissions() & fs::perms::owner_all), fs::perms::owner_read | fs::perms::owner_write);
    h = LqFileOpen(name.c_str(), LQ_FILE_MODE_OLD);  // left unchanged
    EXPECT_EQ(LqFileLengthHandle(h), 10);
    // A seek returns the new position counted from the start: 10 - 3 = 7.
    EXPECT_EQ(LqFileSeek(h, -3, LQ_FILE_SEEK_END), 7);
    EXPECT_FALSE(LqFileEof(h));
    // Four zeroed bytes: the read can deliver only bytes 7 to 9, and the fourth stays as the NUL
    // that the string comparison needs.
    char c3[4] = {};
    EXPECT_EQ(LqFileRead(h, c3, 8), 3);
    EXPECT_STREQ(c3, "789");
    EXPECT_TRUE(LqFileEof(h));
    // Absolute to 2, then 3 further from there, giving 5.
    EXPECT_EQ(LqFileSeek(h, 2, LQ_FILE_SEEK_START), 2);
    EXPECT_EQ(LqFileSeek(h, 3, LQ_FILE_SEEK_CURRENT), 5);
    EXPECT_EQ(LqFilePosition(h), 5);
    // An origin of 3 is refused with -1.
    EXPECT_EQ(LqFileSeek(h, 0, 3), -1);
    EXPECT_EQ(LqFileFlush(h), 1);
    LqFileClose(h);
    // The file exists here, so the refusal can only come from the mode number.
    EXPECT_EQ(LqFileOpen(name.c_str(), 7), -1);
    h = LqFileOpen(name.c_str(), LQ_FILE_MODE_READ_ONLY);
    EXPECT_EQ(LqFileWrite(h, "x", 1), -1);  // read only
    LqFileClose(h);
    h = LqFileOpen(name.c_str(), LQ_FILE_MODE_NEW);  // emptied
    EXPECT_EQ(LqFileLengthHandle(h), 0);
    LqFileClose(h);
    EXPECT_EQ(LqFileClose(-1), -1);
    EXPECT_EQ(LqFileRead(-1, c3, 1), -1);
}

TEST(Files, SaveLoadAndMissingFiles)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    std::string name = dir / "save.bin";
    auto big = make_bytes(100, 1);
    auto small = make_bytes(10, 50);
    // The shorter save goes over the longer one on purpose. If saving did not cut the file first,
    // its length would stay 100, with 90 old bytes behind the ten new ones.
    EXPECT_EQ(LqFileSaveAt(name.c_str(), big.data(), 100), 100);
    EXPECT_EQ(LqFileSaveAt(name.c_str(), small.data(), 10), 10);
    EXPECT_EQ(LqFileLength(name.c_str()), 10);
    // The data begins 50, 53, 56, which is not the letters R, N, C, so the plain file length is
    // returned.
    EXPECT_EQ(LqFileLengthRnc(name.c_str()), 10);
    std::vector<unsigned char> buf(10);
    EXPECT_EQ(LqFileLoadAt(name.c_str(), buf.data()), 10);
    EXPECT_EQ(buf, small);
    // An empty file loads as 0 bytes.
    EXPECT_EQ(LqFileSaveAt((dir / "empty").c_str(), "", 0), 0);
    // An empty file gives 0, which callers must keep apart from the -1 of a failed load.
    EXPECT_EQ(LqFileLoadAt((dir / "empty").c_str(), buf.data()), 0);

    std::string missing = dir / "missing.dat";
    EXPECT_EQ(LqFileLength(missing.c_str()), -1);
    // The log grows through the whole test, so only the part added by the load is examined.
    std::string before = log.text();
    EXPECT_EQ(LqFileLoadAt(missing.c_str(), buf.data()), -1);
    std::string added = log.text().substr(before.size());
    // Found at position 0: the open reports first, and the load adds its own line after it.
    EXPECT_EQ(added.find("Error: Vuvoz: LqFileOpen: file does not exist: \"" + missing + "\"\n"), 0u) << added;
    // The -1 in the message is the length obtained for the missing file. The match stops at the
    // colon, leaving the text after it open.
    EXPECT_NE(added.find("Error: Vuvoz: LqFileLoadAt: " + missing + ": could not read (expected size -1): "),
              std::string::npos)
        << added;
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 2);
}

TEST(Files, RncLengthFromTheHeader)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    // Bytes 4 to 7 hold the unpacked length, highest byte first: 00 01 02 03 is 66051, far from
    // the 12 bytes really on disk, so the two answers cannot be confused.
    std::vector<unsigned char> hdr = {'R', 'N', 'C', 1, 0x00, 0x01, 0x02, 0x03, 0, 0, 0, 0};
    core_write_bytes(dir / "p.dat", hdr);
    EXPECT_EQ(LqFileLengthRnc((dir / "p.dat").c_str()), 0x00010203);
    hdr[4] = 0x7F;  // impossible length: the file's own length is used
    core_write_bytes(dir / "q.dat", hdr);
    EXPECT_EQ(LqFileLengthRnc((dir / "q.dat").c_str()), 12);
    // The signature is whole but the length field breaks off after its first byte, so the length
    // falls back to the five bytes of the file.
    core_write_bytes(dir / "short.dat", {'R', 'N', 'C', 1, 0});
    EXPECT_EQ(LqFileLengthRnc((dir / "short.dat").c_str()), 5);
    std::vector<unsigned char> buf(5);
    // The signature alone makes the loader try to decompress. The broken header then fails the
    // load instead of the bytes being handed over raw.
    EXPECT_EQ(LqFileLoadAt((dir / "short.dat").c_str(), buf.data()), -1);
    EXPECT_NE(log.text().find("short.dat: could not decompress: Compressed file header invalid"), std::string::npos);
}

TEST(Files, ExistingNamesAreFoundWhateverTheirLetterCase)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    fs::create_directories(dir / "Data/Maps");
    core_write_bytes(dir / "Data/Maps/Level1.DAT", {1, 2, 3});
    // Every level differs from the disk in letter case, the extension included.
    std::string any_case = dir / "dATA/maps/LEVEL1.dat";
    EXPECT_TRUE(LqFileExists(any_case.c_str()));
    EXPECT_EQ(LqFileLength(any_case.c_str()), 3);
    char out[LQ_FILE_PATH_LEN];
    EXPECT_EQ(LqFileResolveCase(any_case.c_str(), out, sizeof(out)), 1);
    EXPECT_EQ(std::string(out), dir / "Data/Maps/Level1.DAT");
    EXPECT_TRUE(LqDirectoryExists((dir / "DATA/MAPS").c_str()));
    // A new file keeps the caller's spelling, in the directories on disk.
    std::string fresh = dir / "data/maps/New.Txt";
    // 0 means that the name does not exist, yet out is still filled and can be used to create it.
    EXPECT_EQ(LqFileResolveCase(fresh.c_str(), out, sizeof(out)), 0);
    EXPECT_EQ(std::string(out), dir / "Data/Maps/New.Txt");
    EXPECT_EQ(LqFileSaveAt(fresh.c_str(), "ab", 2), 2);
    EXPECT_TRUE(fs::exists(dir / "Data/Maps/New.Txt"));
    // On a case-sensitive file system a save without the look-up would need a second directory
    // named data next to Data.
    EXPECT_FALSE(fs::exists(dir / "data"));
    // Backslashes separate too; a missing middle level keeps the rest as given.
    EXPECT_EQ(LqFileResolveCase((dir.path + "\\data\\MAPS\\level1.dat").c_str(), out, sizeof(out)), 1);
    EXPECT_EQ(LqFileResolveCase((dir / "data/None/x.dat").c_str(), out, sizeof(out)), 0);
    // Data is matched on disk. None is not there, so it and everything behind it stay as the
    // caller wrote them.
    EXPECT_EQ(std::string(out), dir / "Data/None/x.dat");
    // The file exists, so -1 comes from the ten bytes of room, which cannot hold the path.
    EXPECT_EQ(LqFileResolveCase((dir / "Data/Maps/Level1.DAT").c_str(), out, 10), -1);
}

TEST(Files, NameTransformAppliesByName)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    // Set before the transform is installed, because every name given from then on is built on it.
    transform_root = dir.path;
    lqFileNameTransform = test_transform;
    EXPECT_EQ(LqFileSaveAt("hooked.bin", "xyz", 3), 3);
    // The transform runs first and the look-up works on its result, so a name in other letters is
    // still found below the root.
    EXPECT_TRUE(LqFileExists("HOOKED.bin"));
    EXPECT_EQ(LqDirectoryMake("made/inside", 1), 1);
    // Both names go through the transform, the old one and the new one.
    EXPECT_EQ(LqFileRename("hooked.bin", "made/inside/moved.bin"), 1);
    // The pointer is shared by the whole program. Left set, it would rewrite the names of the
    // tests that follow.
    lqFileNameTransform = nullptr;
    EXPECT_TRUE(fs::exists(dir / "made/inside/moved.bin"));
    EXPECT_FALSE(fs::exists(dir / "hooked.bin"));
}

TEST(Files, DirectoryMakeThroughTheTransformTakesTheLongestPaths)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    ScopedCwd cwd(dir.path);
    // Copies the name unchanged, so what is tested is the handling of length alone. A lambda
    // without captures can be stored as a plain function pointer.
    lqFileNameTransform = [](char *out, const char *in) { snprintf(out, LQ_FILE_PATH_LEN, "%s", in); };
    // Paths of 258 characters and more get "/a" behind their first 258 for the
    // transform, which must fit the name buffer; a single level that long is
    // refused by the system and logged.
    for (size_t n : {258u, 259u, 300u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(LqDirectoryMake(std::string(n, 'd').c_str(), 1), -1);
    }
    EXPECT_NE(log.text().find("Error: Vuvoz: LqDirectoryMake: while getting stat on dir \"ddd"), std::string::npos);
    // 100 + 1 + 100 + 1 + 55 = 257 characters in three levels.
    std::string deep(100, 'p');
    deep.append("/").append(100, 'q').append("/").append(55, 'r');
    // 257 characters is one short of the length at which the path is cut and lengthened. No level
    // exceeds 100 characters, so the file system accepts each of them.
    EXPECT_EQ(LqDirectoryMake(deep.c_str(), 1), 1);
    lqFileNameTransform = nullptr;
    EXPECT_TRUE(fs::is_directory(deep));
}

TEST(Files, CopyRenameDelete)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    // 5000 = 4 * 1024 + 904, so the last piece is a partial one and a copy that dropped it or
    // wrote it full would show.
    auto data = make_bytes(5000, 9);  // several 1024-byte pieces
    core_write_bytes(dir / "src.bin", data);
    EXPECT_EQ(LqFileCopy((dir / "src.bin").c_str(), (dir / "dst.bin").c_str()), 1);
    EXPECT_EQ(core_read_text(dir / "dst.bin"), std::string(data.begin(), data.end()));
    EXPECT_EQ(LqFileCopy((dir / "none.bin").c_str(), (dir / "dst2.bin").c_str()), -1);
    EXPECT_EQ(LqFileRename((dir / "dst.bin").c_str(), (dir / "ren.bin").c_str()), 1);
    EXPECT_EQ(LqFileDelete((dir / "ren.bin").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir / "ren.bin"));
    // The second delete finds nothing: it returns -1 and logs the name.
    EXPECT_EQ(LqFileDelete((dir / "ren.bin").c_str()), -1);
    EXPECT_NE(log.text().find("Error: Vuvoz: LqFileDelete: while removing \"" + (dir / "ren.bin") + "\": "),
              std::string::npos);
    EXPECT_EQ(LqFileRename((dir / "gone.bin").c_str(), (dir / "x.bin").c_str()), -1);
    EXPECT_NE(log.text().find("Error: Vuvoz: LqFileRename: while renaming \""), std::string::npos);
}

TEST(Files, FullPaths)
{
    char out[LQ_FILE_PATH_LEN];
    char cwd[LQ_FILE_PATH_LEN];
    // Asserted, because the table below builds its expected paths from this string.
    ASSERT_EQ(LqDirectoryCurrent(cwd, sizeof(cwd)), 1);
    EXPECT_EQ(std::string(cwd), fs::current_path().string());
    // With curdir set, the current directory goes in front unless dir is absolute. A slash or
    // backslash at the end of dir stands as it is, and otherwise a slash is put in. With neither a
    // directory nor a name the result is -1 and an empty string.
    const struct {
        TqBool curdir;
        const char *dir, *name;
        int result;
        std::string want;
    } cases[] = {
        {1, nullptr, "error.log", 1, std::string(cwd) + "/error.log"},
        {1, "logs", "a.log", 1, std::string(cwd) + "/logs/a.log"},
        {0, "a/", "b", 1, "a/b"},
        {0, "a\\", "b", 1, "a\\b"},
        {0, "a", "b", 1, "a/b"},
        {1, "/abs/dir", "n", 1, "/abs/dir/n"},
        {0, nullptr, nullptr, -1, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LqFileMakeFullPath(c.curdir, c.dir, c.name, out, sizeof(out)), c.result);
        // out is reused between rows, so the failing row must really clear the path left by the
        // row before it.
        EXPECT_EQ(std::string(out), c.want);
    }
    // Sizes: the name and its NUL must fit; the directory must leave two bytes.
    EXPECT_EQ(LqFileMakeFullPath(0, "ab", "cd", out, 5), -1);
    EXPECT_STREQ(out, "");
    // "ab", the slash, "cd" and the NUL take 2 + 1 + 2 + 1 = 6 bytes; with 5 the call fails and
    // leaves out empty.
    EXPECT_EQ(LqFileMakeFullPath(0, "ab", "cd", out, 6), 1);
    EXPECT_STREQ(out, "ab/cd");
    // Four characters and two spare bytes make 6, so 5 is refused even though the name is empty.
    EXPECT_EQ(LqFileMakeFullPath(0, "abcd", "", out, 5), -1);
}

TEST(Files, DirectoryMakeCountsMissingLevels)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    ScopedCwd cwd(dir.path);
    fs::create_directory("a");
    // a exists while b and c do not, which makes two missing levels. Without recursion one is the
    // most allowed, and the refusal comes before anything is made.
    EXPECT_EQ(LqDirectoryMake("a/b/c", 0), -1);
    EXPECT_NE(log.text().find("Error: Vuvoz: LqDirectoryMake: cannot create 2 dirs (recursion disabled), path a\n"),
              std::string::npos)
        << log.text();
    EXPECT_FALSE(fs::exists("a/b"));
    EXPECT_EQ(LqDirectoryMake("a/b/c", 1), 1);
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    // A/B/c is found as a/b/c, so only d is missing and recursion is not needed.
    EXPECT_EQ(LqDirectoryMake("A/B/c/d", 0), 1);  // one level, found through the case look-up
    EXPECT_TRUE(fs::is_directory("a/b/c/d"));
    EXPECT_EQ(LqDirectoryMake("a/b/c", 0), 1);  // nothing missing
    core_write_bytes("plain", {1});
    EXPECT_EQ(LqDirectoryMake("plain/sub", 1), -1);
    EXPECT_NE(log.text().find(": not a directory\n"), std::string::npos);
    EXPECT_EQ(LqDirectoryCreate("single"), 1);
    EXPECT_EQ(LqDirectoryCreate("single"), -1);
    EXPECT_NE(log.text().find("Error: Vuvoz: LqDirectoryCreate: while creating dir \"single\": "), std::string::npos);
    EXPECT_TRUE(LqDirectoryExists("SINGLE"));
    EXPECT_FALSE(LqDirectoryExists("plain"));
    EXPECT_EQ(LqDirectoryChange("Single"), 1);
    // The change was asked for as Single and went to the directory as spelled on disk.
    EXPECT_EQ(fs::current_path().filename(), "single");
    // Left first, so that the directory to be removed is no longer the current one.
    EXPECT_EQ(LqDirectoryChange(".."), 1);
    EXPECT_EQ(LqDirectoryRemove("single"), 1);
    EXPECT_FALSE(fs::exists("single"));
}

TEST(Files, RelativePathWithNoExistingLevelCountsThemAll)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    ScopedCwd cwd(dir.path);
    // Neither level exists and there is no absolute part to stop at, so x and y both count as
    // missing.
    EXPECT_EQ(LqDirectoryMake("x/y", 0), -1);
    EXPECT_NE(log.text().find("cannot create 2 dirs (recursion disabled)"), std::string::npos);
    EXPECT_EQ(LqDirectoryMake("x/y", 1), 1);
    EXPECT_TRUE(fs::is_directory("x/y"));
}

TEST(Files, SearchAndNumberedNames)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    std::string shots = dir / "qdata/screenshots";
    LqSetImagesDirectory(shots.c_str());
    char name[LQ_FILE_PATH_LEN];
    EXPECT_EQ(LqPrepareImageFilename(name, "korII", "png"), 0);  // makes the directory
    EXPECT_EQ(std::string(name), shots + "/korII001.png");
    EXPECT_TRUE(fs::is_directory(shots));
    core_write_bytes(shots + "/korII001.png", {1});
    // Upper case throughout, to show that numbers are taken from names in any letter case.
    core_write_bytes(shots + "/KORII007.PNG", {1, 2, 3, 4, 5});
    core_write_bytes(shots + "/korII003.lbm", {1});
    core_write_bytes(shots + "/other.png", {1});
    EXPECT_EQ(LqPrepareImageFilename(name, "korII", "png"), 0);
    // One above the highest number in use, 7 + 1. The free numbers 2 to 6 are not filled in.
    EXPECT_EQ(std::string(name), shots + "/korII008.png");
    // Another prefix and extension have their own numbering, which starts at 1 in the same
    // directory.
    EXPECT_EQ(prepare_unique_file_name(name, shots.c_str(), "ab", "lbm"), 0);
    EXPECT_EQ(std::string(name), shots + "/ab001.lbm");

    TqFileFind ff;
    int found = 0;
    // Running to the end closes the search by itself: the handle is -1 afterwards without a call
    // to LqFileFindEnd.
    for (int r = LqFileFindFirst((shots + "/KOR*.png").c_str(), &ff); r == 1; r = LqFileFindNext(&ff)) {
        found++;
        if (std::string(ff.Filename) == "KORII007.PNG") {
            EXPECT_EQ(ff.Length, 5);
        }
        EXPECT_EQ(ff.AlternateFilename[0], '\0');
        EXPECT_GE(ff.LastWriteDate.Year, 2024);
    }
    // korII001.png and KORII007.PNG match in any letter case. The .lbm file fails by extension and
    // other.png by its beginning.
    EXPECT_EQ(found, 2);
    EXPECT_EQ(ff.ReserveHandle, -1);
    EXPECT_EQ(LqFileFindFirst((shots + "/none*.xyz").c_str(), &ff), -1);
    // Stopped after the first match, so here the search has to be ended by hand.
    EXPECT_EQ(LqFileFindFirst((shots + "/*.*").c_str(), &ff), 1);
    EXPECT_EQ(LqFileFindEnd(&ff), 1);
    EXPECT_EQ(ff.ReserveHandle, -1);
    // The setting outlives the test, so it is turned away from the scratch directory.
    LqSetImagesDirectory("screenshots");
}

TEST(Files, StringSearchInAnOpenFile)
{
    CoreTempDir dir;
    // The positions follow from the text: "Needle here" and its newline take 12 bytes from 1000
    // on, so the last word starts at 1012. NEEDLE fills bytes 250 to 255, up to the very end of
    // the first 256.
    std::string text(1000, '.');
    text += "Needle here\nneedle at line start";
    text.replace(250, 6, "NEEDLE");  // straddles the first 256-byte fill
    core_write_bytes(dir / "hay.txt", std::vector<unsigned char>(text.begin(), text.end()));
    TqFileHandle h = LqFileOpen((dir / "hay.txt").c_str(), LQ_FILE_MODE_READ_ONLY);
    ASSERT_NE(h, -1);
    std::vector<u8> buf(256);
    EXPECT_EQ(LqFileStringSearch(h, "NEEDLE", buf.data(), 256, 0), 250);
    EXPECT_EQ(LqFileStringSearch(h, "Needle", buf.data(), 256, 0), 1000);
    // With 1 the letter case is ignored, so the upper-case word at 250 is met first. With 2 the
    // words at 250 and 1000, which do not begin a line, are passed over.
    EXPECT_EQ(LqFileStringSearch(h, "needle", buf.data(), 256, 1), 250);
    EXPECT_EQ(LqFileStringSearch(h, "needle", buf.data(), 256, 2), 1012);
    EXPECT_EQ(LqFileStringSearch(h, "absent", buf.data(), 256, 1), -2);
    EXPECT_EQ(LqFilePosition(h), 0);  // restored
    // The refusals have their own codes: -3 for a buffer of 255 bytes and -4 for a text of 129
    // characters with a buffer of 256, against -2 for a text that is not there.
    EXPECT_EQ(LqFileStringSearch(h, "x", buf.data(), 255, 0), -3);
    EXPECT_EQ(LqFileStringSearch(h, std::string(129, 'x').c_str(), buf.data(), 256, 0), -4);
    LqFileClose(h);
}

TEST(Files, ByteOrder)
{
    const u8 b[] = {0x12, 0x34, 0x56, 0x78};
    // The b readers take the first byte as the highest, the l readers as the lowest: 12 34 gives
    // 0x1234 or 0x3412.
    EXPECT_EQ(bword(b), 0x1234);
    EXPECT_EQ(lword(b), 0x3412);
    EXPECT_EQ(blong(b), 0x12345678u);
    EXPECT_EQ(llong(b), 0x78563412u);
}

TEST(Files, SearchStartedAgainOnAnOpenRecordReusesItsSlot)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    core_write_bytes(dir / "a.dat", {1});
    core_write_bytes(dir / "b.dat", {2});
    std::string pattern = dir / "*.dat";
    // Each start leaves the search open after its first match; far more
    // starts than there are search slots.
    TqFileFind ff;
    // The same record is started again without being ended. Each start has to give back the slot
    // the record already holds, or the slots would run out before the hundredth round.
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(LqFileFindFirst(pattern.c_str(), &ff), 1) << i;
    // Other records still find a slot, and a record whose handle was never
    // set closes nobody else's search.
    TqFileFind other;
    ASSERT_EQ(LqFileFindFirst(pattern.c_str(), &other), 1);
    TqFileFind garbage;
    std::memset(&garbage, 0, sizeof(garbage));
    // A record that was never started holds the number of ff's open search. Starting it must not
    // close that search on the strength of the number alone.
    garbage.ReserveHandle = ff.ReserveHandle;
    ASSERT_EQ(LqFileFindFirst(pattern.c_str(), &garbage), 1);
    // Two files match, so ff still has its second match to give if its search survived.
    EXPECT_EQ(LqFileFindNext(&ff), 1);
    EXPECT_EQ(LqFileFindEnd(&ff), 1);
    EXPECT_EQ(LqFileFindEnd(&other), 1);
    EXPECT_EQ(LqFileFindEnd(&garbage), 1);
}

TEST(Files, OverLongNamesAreLogged)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    std::string long_name = dir / std::string(300, 'n');
    EXPECT_EQ(LqFileOpen(long_name.c_str(), LQ_FILE_MODE_NEW), LQ_FILE_INVALID);
    EXPECT_EQ(LqFileOpen(long_name.c_str(), LQ_FILE_MODE_OLD), LQ_FILE_INVALID);
    EXPECT_EQ(LqDirectoryMake(long_name.c_str(), 1), -1);
    std::string text = log.text();
    // Found first on its own, so that the next look can start behind it and prove that both opens
    // logged. The assertion also keeps first + 1 from wrapping to 0.
    size_t first = text.find("Vuvoz: LqFileOpen: file name too long: \"" + long_name + "\"");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("Vuvoz: LqFileOpen: file name too long", first + 1), std::string::npos) << text;
    EXPECT_NE(text.find("Vuvoz: LqDirectoryMake: directory name too long: \"" + long_name + "\""), std::string::npos)
        << text;
}

TEST(Files, NewFilesTakeTheirPermissionsFromTheUmask)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    struct Case {
        // Octal, like the expected modes. A new file asks for 0666 and loses the bits set in the
        // mask: 0666 without 022 is 0644, and without 077 it is 0600.
        mode_t mask;
        mode_t expect;
    } cases[] = {{0, 0666}, {022, 0644}, {077, 0600}};
    // umask can be read only by setting it, so the caller's value is picked up here and put back
    // at the end.
    mode_t old = umask(0);
    for (const Case &c : cases) {
        umask(c.mask);
        // The mask is written in decimal, giving perm0, perm18 and perm63. Each row needs a file
        // of its own, since the umask counts only when a file is created.
        std::string name = dir / ("perm" + std::to_string(c.mask) + ".dat");
        ASSERT_EQ(LqFileSaveAt(name.c_str(), "x", 1), 1);
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        // st_mode also carries the file type, which the mask removes.
        EXPECT_EQ(st.st_mode & 0777, c.expect) << std::oct << c.mask;
    }
    umask(old);
}
