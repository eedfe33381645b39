// The sound interface's call log: its header, outermost and nested calls,
// null texts, the .INI record lines, and the whole-file reader.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdlib>
#include <string>

#include "ail.h"
#include "aildebug.h"
#include "fake_al.h"
#include "fake_midi.h"
#include "fx_bytes.h"
#include "kv_log_env.h"
#include "kv_process.h"
#include "mssxmidi.h"

namespace {

::testing::Environment *const calllog_env = add_temp_dir_log_env("ail_calllog");

const std::string rule(79, '-');

// Each test runs the library over the fake OpenAL with its call log going to ail.log, then reads
// that file back and compares it with the exact text expected. Tests that want nested logging or
// no log change the environment before they call AIL_startup. The log is read while it is still
// open, so a line has to reach the file by the time its call returns.
class AilCallLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_al_install();
        setenv("AIL_DEBUG", "ail.log", 1);
        // An inherited variable has to go: its mere presence, even with an empty value, turns
        // nested logging on.
        unsetenv("AIL_SYS_DEBUG");
    }
    void TearDown() override
    {
        // Some tests, such as NullTextsAreLoggedAsNull, end with the library running; an open log
        // tells that it still has to be shut down.
        if (AIL_debugfile != nullptr)
            AIL_shutdown();
        unsetenv("AIL_DEBUG");
        unsetenv("AIL_SYS_DEBUG");
        // The indent is global, so a logged call that was entered but not left would carry over
        // into the next test.
        EXPECT_EQ(AIL_indent, 0);
    }
    static std::string log_text() { return read_text_file("ail.log"); }
    // What follows the five header lines.
    static std::string after_header()
    {
        std::string all = log_text();
        size_t at = 0;
        // The five lines are the rule, the title, the start time, the rule again and an empty
        // line.
        for (int i = 0; i < 5 && at != std::string::npos; i++)
            at = all.find('\n', at) + 1;
        return all.substr(at);
    }
    // A pointer as the log shows it: one "0x" and the address in hex, or
    // "(nil)" for none.
    static std::string ptr(const void *p)
    {
        char text[64];
        snprintf(text, sizeof(text), "0x%" PRIxPTR, (uintptr_t)p);
        return p == nullptr ? "(nil)" : text;
    }
};

TEST_F(AilCallLog, HeaderThenTheStartupResult)
{
    ASSERT_EQ(AIL_startup(), 1);
    std::string all = log_text();
    ASSERT_EQ(all.rfind(rule + "\nMiles Sound System API reimplementation call log\nStart time: ", 0), 0u) << all;
    // The time varies, so it is skipped. The title's line ends at offset 128 and "Start time: "
    // begins at 129; the search from 79 + 60 = 139 therefore finds the end of the time's line.
    size_t time_end = all.find('\n', rule.size() + 60);
    ASSERT_NE(time_end, std::string::npos);
    EXPECT_EQ(all.substr(time_end + 1), rule + "\n\nResult = 1\n");
    AIL_shutdown();
    EXPECT_EQ(after_header(), "Result = 1\nAIL_shutdown()\nFinished\n");
    // Nothing is written once the log is closed.
    AIL_set_error("late");
    EXPECT_EQ(after_header(), "Result = 1\nAIL_shutdown()\nFinished\n");
}

TEST_F(AilCallLog, NestedLoggingShowsTheStartupsOwnCalls)
{
    setenv("AIL_SYS_DEBUG", "", 1);
    ASSERT_EQ(AIL_startup(), 1);
    std::string text = after_header();
    ASSERT_EQ(text.rfind("AIL_startup()\nAIL_set_preference(0,200)\nResult = ", 0), 0u) << text;
    EXPECT_NE(text.find("AIL_set_preference(18,1)\nResult = "), std::string::npos);
    // The last 11 characters are the startup's own result, written after those of the calls inside
    // it.
    EXPECT_EQ(text.substr(text.size() - 11), "Result = 1\n");
}

TEST_F(AilCallLog, SampleHandleAllocationBothWays)
{
    // The plain round has to come first, since the loop sets AIL_SYS_DEBUG but does not clear it.
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "outermost only");
        if (nested)
            setenv("AIL_SYS_DEBUG", "1", 1);
        ASSERT_EQ(AIL_startup(), 1);
        DigDriver *dig = nullptr;
        ASSERT_EQ(AIL_install_DIG_INI(&dig), 0);
        size_t before = after_header().size();
        SNDSAMPLE *s = AIL_allocate_sample_handle(dig);
        ASSERT_NE(s, nullptr);
        std::string text = after_header().substr(before);
        std::string call = "AIL_allocate_sample_handle(" + ptr(dig) + ")\n";
        std::string result = "Result = " + ptr(s) + "\n";
        if (!nested) {
            EXPECT_EQ(text, call + result);
        } else {
            ASSERT_EQ(text.rfind(call + "AIL_init_sample(" + ptr(s) + ")\n", 0), 0u) << text;
            EXPECT_GT(text.size(), call.size() + result.size() + 40);
            EXPECT_EQ(text.substr(text.size() - result.size()), result);
            // The last nested call returns nothing and so ends in "Finished", whose 9 characters
            // with the newline stand right before the outer result.
            EXPECT_EQ(text.find("Finished\n" + result), text.size() - result.size() - 9) << text;
        }
        AIL_shutdown();
    }
}

TEST_F(AilCallLog, NullTextsAreLoggedAsNull)
{
    ASSERT_EQ(AIL_startup(), 1);
    AIL_set_error(nullptr);
    AIL_set_error("text");
    EXPECT_EQ(AIL_file_read(nullptr, nullptr), nullptr);
    // A null text shows as NULL without quotes, while a null destination, a plain pointer, shows
    // as (nil).
    EXPECT_EQ(after_header(), "Result = 1\nAIL_set_error(NULL)\nFinished\nAIL_set_error(\"text\")\nFinished\n"
                              "AIL_file_read(NULL, " + ptr(nullptr) + ")\nResult = " + ptr(nullptr) + "\n");
}

// The sequence's position is logged as its results, the beat and the bar;
// an output not asked for counts 0, and so does the position of no sequence
// (whatever the caller's variables held before).
TEST_F(AilCallLog, SequencePositionLogsTheBeatAndTheBar)
{
    fake_midi_install();
    fake_clock_step_us = 1000;  // the driver's start pauses between channel groups
    ASSERT_EQ(AIL_startup(), 1);
    MdiDriver *mdi = AIL_open_XMIDI_driver(0);
    ASSERT_NE(mdi, nullptr) << AIL_API_last_error();
    SNDSEQUENCE *s = AIL_allocate_sequence_handle(mdi);
    ASSERT_NE(s, nullptr);
    // The counters are set by hand, so no song has to play. 0x12 is 18, which tells hex output
    // from decimal.
    s->beat_count = 3;
    s->measure_count = 0x12;
    const size_t before = after_header().size();
    s32 beat = -1, bar = -1;
    AIL_sequence_position(s, &beat, &bar);
    AIL_sequence_position(s, nullptr, &bar);
    EXPECT_EQ(beat, 3);
    EXPECT_EQ(bar, 0x12);
    s32 none_beat = 7, none_bar = 9;
    AIL_sequence_position(nullptr, &none_beat, &none_bar);
    EXPECT_EQ(none_beat, 0);
    EXPECT_EQ(none_bar, 0);
    EXPECT_EQ(after_header().substr(before),
        "AIL_sequence_position(" + ptr(s) + ", " + ptr(&beat) + ", " + ptr(&bar) + ")\nResults = 0x3, 0x12\n"
        "AIL_sequence_position(" + ptr(s) + ", " + ptr(nullptr) + ", " + ptr(&bar) + ")\nResults = 0x0, 0x12\n"
        "AIL_sequence_position(" + ptr(nullptr) + ", " + ptr(&none_beat) + ", " + ptr(&none_bar) + ")\n"
        "Results = 0x0, 0x0\n");
    AIL_shutdown();
    // The fake functions are global and TearDown leaves them alone, so later tests would still get
    // them.
    xmi_midi_api = xmi_midi_library_api;
}

TEST_F(AilCallLog, IniRecordLinesBeforeTheResult)
{
    ASSERT_EQ(fx_write_text_file(".", "DIG.INI", "DEVICE Creative SB16\nDRIVER SB16.DIG\nIO_ADDR 220\nIRQ 5\n"
                                                 "DMA_8_bit 1\nDMA_16_bit 5\n"),
              1);
    ASSERT_EQ(AIL_startup(), 1);
    AilIniRecord record;
    ASSERT_EQ(AIL_read_INI(&record, "DIG.INI"), 1);
    EXPECT_EQ(AIL_read_INI(&record, "MISSING.INI"), 0);
    std::string rec = ptr(&record);
    EXPECT_EQ(after_header(), "Result = 1\nAIL_read_INI(" + rec + ", \"DIG.INI\")\nDriver = SB16.DIG\n"
                              "Device = Creative\nIO     = 220\nIRQ    = 5\nDMA_8  = 1\nDMA_16 = 5\nResult = 1\n"
                              "AIL_read_INI(" + rec + ", \"MISSING.INI\")\nResult = 0\n");
}

TEST_F(AilCallLog, FileReadWithItsSizeFirst)
{
    unsetenv("AIL_DEBUG");
    ASSERT_EQ(AIL_startup(), 1);
    const FxBytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(fx_write_file(".", "ten.bin", ten), 1);
    // The size takes the first 4 bytes, so the file's 10 bytes lie at offsets 4 to 13.
    u8 *block = (u8 *)AIL_file_read("ten.bin", AIL_FILE_READ_WITH_SIZE);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(AIL_file_error(), 0);
    EXPECT_EQ(fx_get_u32(block), 10u);
    EXPECT_EQ(FxBytes(block + 4, block + 14), ten);
    AIL_MEM_free_lock(block, 10 + 196);
    // With a destination of the caller's own, that pointer comes back and the data starts at its
    // first byte, with no size before it.
    u8 into[10] = {};
    EXPECT_EQ(AIL_file_read("ten.bin", into), into);
    EXPECT_EQ(FxBytes(into, into + 10), ten);
    EXPECT_EQ(AIL_file_read("none.bin", nullptr), nullptr);
    EXPECT_EQ(AIL_file_error(), 3);
    EXPECT_STREQ(AIL_API_last_error(), "Unable to open file.");
    AIL_shutdown();
}

} // namespace
