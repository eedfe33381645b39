// The error log and the log-file object: headers, open modes, prefixes,
// suspension, lines before set-up and after reset.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core_test_env.h"
#include "lqfile.h"
#include "lqlog.h"

namespace {

// The time and date differ from run to run, so only their shape is matched. The pattern takes in
// the blank line that ends the header, so cutting the match's length off the text leaves just the
// log lines.
const std::regex created_header(
    "qvlibrary ver 0\\.1\\.3\\.0 \\(standard release\\)\n"
    "LOG CREATED  @ [0-2][0-9]:[0-5][0-9]:[0-5][0-9]  [0-3][0-9]-[01][0-9]-[0-9]{4}\n\n");

// LqLog takes a va_list, so this wrapper builds one from its variadic arguments and hands back
// LqLog's own result, which the tests compare with 1 or -1.
int log_line(TqLog *log, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int r = LqLog(log, fmt, ap);
    va_end(ap);
    return r;
}

} // namespace

TEST(Log, LinesBeforeSetUpAreDroppedAndTheFirstLineEmptiesTheFile)
{
    ErrorLogKeeper kept;
    CoreTempDir dir;
    LqErrorLogReset();
    core_write_bytes(dir / "error.log", {'o', 'l', 'd', '\n'});
    EXPECT_EQ(LqErrorLog("before %d\n", 1), -1);
    EXPECT_EQ(LqErrorLogReady(), 0);
    ASSERT_EQ(LqErrorLogSetup(dir.path.c_str(), nullptr, 1), 1);
    EXPECT_EQ(LqErrorLogReady(), 1);
    EXPECT_EQ(LqErrorLogSetup(dir.path.c_str(), nullptr, 1), -1);  // already set up
    // Set-up leaves the old contents alone; it is the first line written below that replaces them.
    EXPECT_EQ(core_read_text(dir / "error.log"), "old\n");          // nothing written yet
    EXPECT_EQ(LqErrorLog("KRVN: %s: first %d\n", "test", 2), 1);
    EXPECT_EQ(LqWarnLog("second\n"), 1);
    EXPECT_EQ(LqSyncLog("third\n"), 1);
    EXPECT_EQ(LqDbgLog("fourth\n"), 1);
    std::string text = core_read_text(dir / "error.log");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, created_header)) << text;
    EXPECT_EQ(m.position(0), 0);
    EXPECT_EQ(text.substr(m.length(0)),
              "Error: KRVN: test: first 2\nWarning: second\nSync: third\nDebug: fourth\n");
    EXPECT_EQ(LqErrorLogReset(), 1);
    EXPECT_EQ(LqErrorLogReset(), -1);
    EXPECT_EQ(LqErrorLog("after reset\n"), -1);
    EXPECT_EQ(core_read_text(dir / "error.log").find("after reset"), std::string::npos);
}

TEST(Log, AppendModeWritesNoHeaderToAnExistingFile)
{
    ErrorLogKeeper kept;
    CoreTempDir dir;
    LqErrorLogReset();
    core_write_bytes(dir / "run.log", {'k', 'e', 'p', 't', '\n'});
    // A last argument of 0 keeps what the file holds, where the 1 in the test above starts it
    // afresh.
    ASSERT_EQ(LqErrorLogSetup(dir.path.c_str(), "run.log", 0), 1);
    EXPECT_EQ(LqErrorLog("added\n"), 1);
    EXPECT_EQ(core_read_text(dir / "run.log"), "kept\nError: added\n");
    LqErrorLogReset();
    // Without a file, append mode still writes the "created" header.
    ASSERT_EQ(LqErrorLogSetup(dir.path.c_str(), "fresh.log", 0), 1);
    EXPECT_EQ(LqErrorLog("x\n"), 1);
    std::string text = core_read_text(dir / "fresh.log");
    EXPECT_TRUE(std::regex_search(text, created_header)) << text;
    LqErrorLogReset();
}

TEST(Log, LogObjectPrefixSuspendDeleteAndAppendedHeader)
{
    CoreTempDir dir;
    TqLog log{};
    std::string path = dir / "obj.log";
    EXPECT_EQ(LqLogSetPrefix(&log, "x"), -1);  // not set up
    ASSERT_EQ(LqLogSetup(&log, path.c_str(), LQ_LOG_APPEND | LQ_LOG_HDR_APPENDED | LQ_LOG_HDR_DATE), 1);
    // The file appears only after set-up, yet the first line still gets the "appended" header: the
    // choice of header is made when that line is written.
    core_write_bytes(path, {'a', '\n'});
    EXPECT_EQ(LqLogSetPrefix(&log, "0123456789012345678901234567890123456789"), 1);
    // 40 characters go in and 31 are kept. The cut is no error, as the call still returns 1.
    EXPECT_STREQ(log.Prefix, "0123456789012345678901234567890");
    EXPECT_EQ(LqLogSetPrefixFmt(&log, "[%s:%d] ", "unit", 7), 1);
    EXPECT_EQ(log_line(&log, "one %s\n", "line"), 1);
    std::string text = core_read_text(path);
    EXPECT_TRUE(std::regex_match(text, std::regex("a\n\nLOG APPENDED   @ [0-3][0-9]-[01][0-9]-[0-9]{4}\n\n\\[unit:7\\] one line\n")))
        << text;
    // Position counts from the start of the file, so it takes in the old "a\n" and the header as
    // well as the new line.
    EXPECT_EQ(log.Position, (s32)text.size());
    EXPECT_EQ(LqLogSuspend(&log), 1);
    // A suspended log returns 1 for a line it drops, so that result does not prove the text
    // reached the file.
    EXPECT_EQ(log_line(&log, "hidden\n"), 1);
    EXPECT_EQ(LqLogRestart(&log), 1);
    EXPECT_EQ(log_line(&log, "shown\n"), 1);
    text = core_read_text(path);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("[unit:7] shown\n"), std::string::npos);
    // Deleting starts the file afresh, with its header again.
    EXPECT_EQ(LqLogDelete(&log), 1);
    EXPECT_FALSE(LqFileExists(path.c_str()));
    EXPECT_EQ(log_line(&log, "again\n"), 1);
    // "[unit:7] again\n" is 15 characters long, so this position means the file ends with it. The
    // prefix outlives the deletion.
    EXPECT_EQ(core_read_text(path).rfind("[unit:7] again\n"), core_read_text(path).size() - 15);
    EXPECT_EQ(LqLogClose(&log), 1);
    EXPECT_EQ(LqLogClose(&log), -1);
    EXPECT_EQ(log_line(&log, "closed\n"), -1);
}

TEST(Log, UnopenableFileLosesOnlyThatLineAndLongPathsAreRefused)
{
    ErrorLogKeeper kept;
    CoreTempDir dir;
    TqLog log{};
    std::string path = dir / "later/x.log";
    ASSERT_EQ(LqLogSetup(&log, path.c_str(), LQ_LOG_NEW_FILE | LQ_LOG_HDR_CREATED), 1);
    // The directory "later" does not exist yet, so the file cannot be opened.
    EXPECT_EQ(log_line(&log, "lost\n"), -1);
    // Created stays 0 after the failed open, so the header is still due and goes out with the next
    // line that succeeds, without a new set-up.
    EXPECT_EQ(log.Created, 0);
    ASSERT_EQ(LqDirectoryMake((dir / "later").c_str(), 0), 1);
    EXPECT_EQ(log_line(&log, "kept\n"), 1);
    std::string text = core_read_text(path);
    EXPECT_EQ(text.find("lost"), std::string::npos);
    // 11 characters of header text, 2 line ends and the 5 of "kept\n" make 18.
    EXPECT_EQ(text.rfind("LOG CREATED\n\nkept\n"), text.size() - 18);
    std::string long_name(300, 'n');
    EXPECT_EQ(LqLogSetup(&log, long_name.c_str(), 0), -1);
    // The object was set up for x.log above; a refused set-up leaves it not set up at all.
    EXPECT_EQ(log.Initialised, 0);
    LqErrorLogReset();
    EXPECT_EQ(LqErrorLogSetup(nullptr, long_name.c_str(), 1), -1);
    EXPECT_EQ(LqErrorLogReady(), 0);
}
