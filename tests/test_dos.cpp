// DOS compatibility layer: letter-case blind path look-up, open flags, the
// low-level file calls, the 100 Hz clock, and the interrupt and vector stubs
// that report and stop.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "dos.h"
#include "fx_bytes.h"
#include "kv_log_env.h"
#include "lqlog.h"
#include "lqtime.h"

namespace fs = std::filesystem;

namespace {

// Builds the files the path tests look up, in mixed case on purpose. All paths are relative, so
// the working directory must be the same for each test that calls this. The flag makes later calls
// return at once, and calling it from each test that needs the tree lets those tests run alone or
// in any order.
void make_tree()
{
    static bool made = false;
    if (made)
        return;
    fs::create_directories("data/Sub");
    fs::create_directories("Maps");
    fx_write_text_file(".", "data/intro.smk", "movie");
    fx_write_text_file(".", "data/Sub/Level.DAT", "level");
    fx_write_text_file(".", "Maps/map001.mad", "map");
    made = true;
}

// Milliseconds that fake_clock hands to dos_clock; set it before each reading.
s64 fake_ms;
s64 fake_clock() { return fake_ms; }

} // namespace

TEST(Dos, PathLookupIgnoresCase)
{
    make_tree();
    struct Case {
        const char *path;
        const char *want;
    };
    // Components found on disk come back in their stored spelling. From the first one not found,
    // the rest is lower-cased, so NEW\X.Y under data\sub gives data/Sub/new/x.y.
    const Case cases[] = {
        {"DATA\\INTRO.SMK", "data/intro.smk"},        // upper case finds the lower-case file
        {"data\\NoSuch.TXT", "data/nosuch.txt"},       // only the directory exists
        {"Unknown\\Sub\\File.TXT", "unknown/sub/file.txt"},  // unknown first component
        {"DATA\\SUB\\LEVEL.dat", "data/Sub/Level.DAT"},  // stored spellings kept
        {"data\\sub\\NEW\\X.Y", "data/Sub/new/x.y"},   // the rest after a missing one
        {"MAPS", "Maps"},
        {"maps\\\\MAP001.MAD", "Maps/map001.mad"},     // a doubled separator
        {"data\\sub\\", "data/Sub"},                  // ends on an empty component
        {"/", "/"},
        {"", ""},
    };
    for (const Case &c : cases) {
        char out[DOS_PATH_MAX];
        ASSERT_TRUE(dos_path_to_native(c.path, out, sizeof(out))) << c.path;
        EXPECT_STREQ(out, c.want) << c.path;
    }
    std::string tmp = fs::current_path().string();
    std::string upper = tmp + "/DATA/INTRO.SMK";
    char out[DOS_PATH_MAX];
    ASSERT_TRUE(dos_path_to_native(upper.c_str(), out, sizeof(out)));
    EXPECT_EQ(std::string(out), tmp + "/data/intro.smk");

    // DOS_PATH_MAX characters leave no room for the terminator in out, so this is one too long.
    // errno is cleared first so that the value checked can only come from this call.
    std::string long_path(DOS_PATH_MAX, 'a');
    errno = 0;
    EXPECT_FALSE(dos_path_to_native(long_path.c_str(), out, sizeof(out)));
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(Dos, OpenFlagsMapToTheRuntimes)
{
    struct Case {
        s32 dos;
        s32 native;
    };
    // 0x221 is 0x200 + 0x20 + 0x1: 0x20 gives O_CREAT, 0x1 gives O_WRONLY and 0x200 adds nothing.
    // The last row shows that 0x100 and 0x80 add nothing either.
    const Case cases[] = {
        {0x221, O_WRONLY | O_CREAT},
        {0x0, O_RDONLY},
        {0x2 | 0x40, O_RDWR | O_TRUNC},
        {0x10 | 0x1, O_APPEND | O_WRONLY},
        {0x400 | 0x20 | 0x2, O_EXCL | O_CREAT | O_RDWR},
        {0x100 | 0x80, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dos_open_flags_to_native(c.dos), c.native) << std::hex << c.dos;
}

TEST(Dos, LowLevelFileCalls)
{
    make_tree();
    s32 fd = dos_open("DATA\\Written.BIN", 0x221);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "0123456789", 10), 10);
    EXPECT_EQ(dos_low_level_close(fd), 0);
    EXPECT_TRUE(fs::exists("data/written.bin"));

    fd = dos_low_level_open("data/WRITTEN.bin", 0, 0);
    ASSERT_GE(fd, 0);
    char buf[16] = {};
    // Starts at a value no read here can give, so a call that leaves the count alone is noticed.
    u32 count = 99;
    EXPECT_EQ(dos_low_level_read(fd, buf, 0, 4, &count), 4);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(dos_low_level_seek(fd, 8), 8);
    EXPECT_EQ(dos_low_level_seek_relative(fd, -3), 5);
    EXPECT_EQ(dos_low_level_seek(fd, -20), 0);  // a failed seek gives 0
    EXPECT_EQ(dos_lseek(fd, -20, SEEK_SET), -1);
    // The count still holds 4 from the good read, so the failed one has to write the 0 itself.
    EXPECT_EQ(dos_low_level_read(-1, buf, 0, 4, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(dos_low_level_close(fd), 0);

    EXPECT_EQ(dos_access("Data\\Intro.Smk", 0), 0);
    EXPECT_EQ(dos_access("Data\\Missing", 0), -1);
    FILE *f = dos_fopen("MAPS\\MAP001.MAD", "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(dos_setmode(3, 0x200), 0);
    EXPECT_EQ(dos_open("NoSuchDir\\x.txt", 0), -1);
}

TEST(Dos, UnreadableDirectoryIsLogged)
{
    char out[64];
    // Taken before the call, so that only lines logged from here on are searched.
    size_t mark = log_mark();
    EXPECT_EQ(find_file_in_directory("no/such/dir", "x", out, sizeof(out)), 0);
    EXPECT_NE(log_since(mark).find("KRVN: find_file_in_directory: no/such/dir: Cannot open dir: "), std::string::npos);
}

TEST(Dos, ClockTicksAHundredTimesASecond)
{
    dos_clock_ms_source = fake_clock;
    struct Case {
        s64 ms;
        u32 ticks;
    };
    // Ticks are milliseconds / 10, rounded down: 19 gives 1. The last row passes 32 bits:
    // 5000000000 ticks wrap to 705032704.
    const Case cases[] = {
        {0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {999, 99}, {1000, 100}, {50000000000LL, (u32)5000000000LL},
    };
    for (const Case &c : cases) {
        fake_ms = c.ms;
        EXPECT_EQ(dos_clock(), c.ticks) << c.ms;
    }
    // The source is a global, so later tests would read fake_ms if it were not put back. The loop
    // uses EXPECT, not ASSERT, so a mismatch still reaches this line.
    dos_clock_ms_source = LqTimerClock;
}

TEST(DosDeathTest, InterruptAndVectorCallsReportAndStop)
{
    LqWarnLog("Dos death tests\n");  // the parent empties the log first
    DosRegs in{0x0A, 0xB0, 0xC00, 0xD000, 0x1, 0x2, 0x3};
    DosRegs out{};
    DosSRegs sregs{};
    // The call runs in a child process, whose error output must match this pattern. The caller's
    // address varies, so any hex number is accepted.
    EXPECT_DEATH(dos_int386x(0x7A, &in, &out, &sregs),
        "DOS Interrupt via int386/int386x \\(\\)\n  Called from: 0x[0-9a-f]+\n  int 7a\n"
        "  eax: 0000000a  ebx: 000000b0  ecx: 00000c00  edx: 0000d000\n"
        "  esi: 00000001  edi: 00000002  eflags: 00000003\n");
    EXPECT_DEATH(dos_getvect(0x1C), "DOS-specific function dos_getvect \\(\\)\n  Called from: 0x[0-9a-f]+\n");
    EXPECT_DEATH(dos_setvect(0x1C, nullptr), "DOS-specific function dos_setvect \\(\\)\n  Called from: ");
    EXPECT_DEATH(dos_free(0x1234), "int 31\n  eax: 00000101  ebx: 00000000  ecx: 00000000  edx: 00001234\n");
    // Runs in the test process itself, so raising the interrupt here would end the whole run.
    dos_free(0x10000);  // a segment of 0 in its low 16 bits does nothing
}

::testing::Environment *const dos_env = add_temp_dir_log_env("dos");
