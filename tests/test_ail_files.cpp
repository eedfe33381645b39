// WAVE and VOC images attached to sample handles: formats, rates, the data
// found, the refusals of malformed images and the walks' bounds.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "ail.h"
#include "ailwav.h"
#include "fake_al.h"
#include "fx_sound.h"

namespace {

// Attaches WAVE and VOC images built in memory to one sample handle over the fake OpenAL and
// checks the fields the handle ends up with. attach() returns 1 for an accepted image and 0 for a
// refused one, which leaves an error text and a handle without data. For a VOC image it already
// walks to the first sound block; AIL_process_VOC_block then goes on from there, using the
// position, repeat and marker state kept in the handle. The walk reads the caller's image, so a
// test keeps the image alive for as long as it walks.
class AilFiles : public ::testing::Test {
protected:
    DigDriver *dig = nullptr;
    SNDSAMPLE *s = nullptr;

    void SetUp() override
    {
        fake_al_install();
        ASSERT_EQ(AIL_startup(), 1);
        dig = AIL_install_DIG_driver_file("sb16.dig", nullptr);
        ASSERT_NE(dig, nullptr);
        s = AIL_allocate_sample_handle(dig);
    }
    void TearDown() override
    {
        fake_clock_step_us = 1000;
        AIL_shutdown();
    }
    s32 attach(const FxBytes &image) { return AIL_set_sample_file(s, image.data(), 0, (u32)image.size()); }
};

FxBytes pcm(size_t n, u8 v = 0x80) { return FxBytes(n, v); }

TEST_F(AilFiles, WaveFormatsRatesAndData)
{
    const struct {
        u16 channels, bits;
        u32 rate;
        bool odd_chunk;
        s32 format;
        u32 flags;
    } cases[] = {
        {1, 8, 11025, false, DIG_F_MONO_8, 0},
        {2, 8, 22050, true, DIG_F_STEREO_8, 0},
        {1, 16, 8000, true, DIG_F_MONO_16, DIG_PCM_SIGNED},
        {2, 16, 22050, false, DIG_F_STEREO_16, DIG_PCM_SIGNED},
        {3, 16, 22050, false, DIG_F_MONO_8, 0},  // other layouts keep the initial format
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        FxBytes p = fx_tone_pcm(c.rate, c.channels, c.bits, 440, 0.01, 0.5);
        FxBytes img = fx_wave_image(c.rate, c.channels, c.bits, p, c.odd_chunk);
        ASSERT_EQ(attach(img), 1);
        // One handle serves all the cases, so each image has to replace what the one before it
        // set: the 3-channel case follows 16-bit stereo and still expects DIG_F_MONO_8 and no
        // flags.
        EXPECT_EQ(s->format, c.format);
        EXPECT_EQ(s->flags, c.flags);
        EXPECT_EQ(s->playback_rate, (s32)c.rate);
        EXPECT_EQ(s->len[0], p.size());
        ASSERT_NE(s->start[0], nullptr);
        EXPECT_EQ(memcmp(s->start[0], p.data(), p.size()), 0);
        EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
    }
}

// Malformed WAVE images are refused: result 0, an error text, a handle done
// without data; nothing is read outside the image.
TEST_F(AilFiles, MalformedWavesAreRefused)
{
    FxBytes good = fx_wave_tone(11025, 1, 8, 440, 0.01, 0.5);
    // Puts v, low byte first, over four bytes of a copy of the good image. with(20, 3) therefore
    // sets the 16-bit tag to 3 and the channel count after it to 0.
    auto with = [&](size_t at, u32 v) {
        FxBytes b = good;
        b[at] = (u8)v;
        b[at + 1] = (u8)(v >> 8);
        b[at + 2] = (u8)(v >> 16);
        b[at + 3] = (u8)(v >> 24);
        return b;
    };
    // The fixture lays out: "RIFF" size "WAVE", "fmt " 16 at 12, the tag at
    // 20, "data" at 36 with its size at 40.
    const struct {
        const char *name;
        // A size of 0xFFFFFFF0 checks the arithmetic too: added to the chunk's data offset 20 in
        // 32 bits it would wrap to 4 and look as if it lay inside the image.
        FxBytes image;
        const char *text;
    } cases[] = {
        {"not PCM", with(20, 3), "WAVE image is not PCM."},
        {"no fmt", with(12, 0x746d6678), "WAVE image has no complete \"fmt \" chunk."},
        {"short fmt", with(16, 14), "WAVE image has no complete \"fmt \" chunk."},
        {"no data", with(36, 0x61746178), "WAVE image has no \"data\" chunk."},
        {"data past the end", with(40, 0x7FFFFFF0), "WAVE image has a chunk past its end."},
        {"fmt past the end", with(16, 0xFFFFFFF0), "WAVE image has a chunk past its end."},
        {"cut before data", FxBytes(good.begin(), good.begin() + 36), "WAVE image has no \"data\" chunk."},
        {"neither WAVE nor VOC", with(8, 0x45564157 + 1), "Unknown digital audio file type."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The handle is given data first, so that the null start and zero length below must come
        // from the refusal and not from an unused handle.
        AIL_set_sample_address(s, good.data(), 4);
        EXPECT_EQ(attach(c.image), 0);
        EXPECT_STREQ(AIL_API_last_error(), c.text);
        EXPECT_EQ(s->start[0], nullptr);
        EXPECT_EQ(s->len[0], 0u);
        EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
    }
}

TEST_F(AilFiles, VocBlocksSetUpTheirSound)
{
    const struct {
        const char *name;
        std::vector<FxVocBlock> blocks;
        // A type 1 block's rate is 1000000 / (256 - constant), so 156 gives 10000. Type 8 uses
        // 256000000 / (65536 - constant), shared between the channels: 39936 gives 10000 in mono
        // and 5000 in stereo. The 0 in the sound block after it would give about 3906, so these
        // cases also show that type 8 takes precedence.
        s32 rate;
        s32 format;
        u32 length;
    } cases[] = {
        {"type 1, time constant 156", {fx_voc_sound(156, pcm(100)), fx_voc_terminator()}, 10000, DIG_F_MONO_8, 100},
        {"type 8 mono", {fx_voc_extended(39936, false), fx_voc_sound(0, pcm(50)), fx_voc_terminator()}, 10000,
         DIG_F_MONO_8, 50},
        {"type 8 stereo", {fx_voc_extended(39936, true), fx_voc_sound(0, pcm(50)), fx_voc_terminator()}, 5000,
         DIG_F_STEREO_8, 50},
        {"type 9 16-bit stereo", {fx_voc_new_format(22050, 16, 2, pcm(64)), fx_voc_terminator()}, 22050,
         DIG_F_STEREO_16, 64},
        {"type 9 8-bit mono", {fx_voc_new_format(8000, 8, 1, pcm(30)), fx_voc_terminator()}, 8000, DIG_F_MONO_8, 30},
        {"markers and repeats before the sound",
         {fx_voc_marker(3), fx_voc_repeat(2), fx_voc_sound(156, pcm(10)), fx_voc_repeat_end(), fx_voc_terminator()},
         10000, DIG_F_MONO_8, 10},
        {"no terminator: the image's end ends it", {fx_voc_sound(156, pcm(20))}, 10000, DIG_F_MONO_8, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FxBytes img = fx_voc_image(c.blocks);
        ASSERT_EQ(attach(img), 1);
        // This text is set although the image was accepted, so only the return value tells success
        // from refusal.
        EXPECT_STREQ(AIL_API_last_error(),
                     "VOC samples are not compatible with OpenAL unless STRUCTS_EXPAND is used.");
        EXPECT_EQ(s->playback_rate, c.rate);
        EXPECT_EQ(s->format, c.format);
        EXPECT_EQ(s->len[0], c.length);
        ASSERT_NE(s->start[0], nullptr);
        EXPECT_GE(s->start[0], img.data());
        EXPECT_LE(s->start[0] + s->len[0], img.data() + img.size());
        // Without marker blocks no marker is requested and blocks play.
        EXPECT_EQ(s->voc_marker, -1);
        EXPECT_EQ(s->voc_enabled, 1);
    }
    // "creative" in lower case is VOC too.
    FxBytes img = fx_voc_image({fx_voc_sound(156, pcm(8)), fx_voc_terminator()});
    memcpy(img.data(), "creative", 8);
    EXPECT_EQ(attach(img), 1);
    EXPECT_EQ(s->len[0], 8u);
}

TEST_F(AilFiles, TheVocWalkContinuesWithTheNextBlock)
{
    FxBytes img = fx_voc_image({fx_voc_repeat(1), fx_voc_sound(156, pcm(10, 1)), fx_voc_repeat_end(),
                                fx_voc_sound(156, pcm(20, 2)), fx_voc_terminator()});
    ASSERT_EQ(attach(img), 1);
    // Attaching has already reached the first sound block, so its length opens the list.
    std::vector<u32> lengths{s->len[0]};
    while (AIL_process_VOC_block(s, 1) == AIL_VOC_SOUND) {
        lengths.push_back(s->len[0]);
        EXPECT_EQ(AIL_sample_status(s), (u32)SMP_PLAYING);
        ASSERT_LT(lengths.size(), 10u);
    }
    // The repeat plays its block twice, then the walk goes on to the end.
    EXPECT_EQ(lengths, (std::vector<u32>{10, 10, 20}));
}

// A repeat end before any repeat start of its image does not jump back into
// the image the handle held before.
TEST_F(AilFiles, ARepeatEndWithoutItsStartIsSkipped)
{
    // This repeat has no end block, so it is still open in the handle when the second image is
    // attached.
    FxBytes first = fx_voc_image({fx_voc_repeat(5), fx_voc_sound(156, pcm(30)), fx_voc_terminator()});
    FxBytes second = fx_voc_image({fx_voc_repeat_end(), fx_voc_sound(156, pcm(7)), fx_voc_terminator()});
    ASSERT_EQ(attach(first), 1);
    ASSERT_EQ(attach(second), 1);
    EXPECT_EQ(s->len[0], 7u);
    EXPECT_GE(s->start[0], second.data());
    EXPECT_LT(s->start[0], second.data() + second.size());
    EXPECT_EQ(AIL_process_VOC_block(s, 0), AIL_VOC_ENDED);
}

TEST_F(AilFiles, MalformedVocsAreRefused)
{
    auto cut = [](FxBytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    FxBytes short_sound = fx_voc_image({FxVocBlock{FX_VOC_SOUND, pcm(1)}, fx_voc_terminator()});
    FxBytes short_new = fx_voc_image({FxVocBlock{FX_VOC_NEW_FORMAT, pcm(11)}, fx_voc_terminator()});
    FxBytes lonely_8 = fx_voc_image({fx_voc_extended(39936, false), fx_voc_terminator()});
    FxBytes eight_then_9 = fx_voc_image({fx_voc_extended(39936, false), fx_voc_new_format(8000, 8, 1, pcm(4))});
    FxBytes past = cut(fx_voc_image({fx_voc_sound(156, pcm(100))}), 10);
    // The sound block takes 4 + 2 + 1 = 7 bytes; cutting 5 leaves 2 of its 4-byte block header,
    // too few to hold the length.
    FxBytes header_cut = cut(fx_voc_image({fx_voc_marker(1), fx_voc_sound(156, pcm(1))}), 5);
    FxBytes first_past = fx_voc_image({fx_voc_terminator()});
    // Byte 20 is the low byte of the header's offset to the first block. It changes from 26 to
    // 255, far beyond this image of 27 bytes.
    first_past[20] = 0xFF;
    const struct {
        const char *name;
        FxBytes image;
        const char *text;
    } cases[] = {
        {"type 1 shorter than 2", short_sound, "VOC image has a sound block shorter than its header."},
        {"type 9 shorter than 12", short_new, "VOC image has a new-format block shorter than its header."},
        {"type 8 without type 1", lonely_8, "VOC image has an extended block without its sound block."},
        {"type 8 followed by type 9", eight_then_9, "VOC image has an extended block without its sound block."},
        {"a block past the image", past, "VOC image has a block past its end."},
        {"a block header cut", header_cut, "VOC image has a block past its end."},
        {"first block past the image", first_past, "VOC image has its first block past its end."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attach(c.image), 0);
        EXPECT_STREQ(AIL_API_last_error(), c.text);
        EXPECT_EQ(s->start[0], nullptr);
        EXPECT_EQ(AIL_sample_status(s), (u32)SMP_DONE);
        // A walk after a refusal has to end at once rather than go on in the refused image or an
        // earlier one.
        EXPECT_EQ(AIL_process_VOC_block(s, 1), AIL_VOC_ENDED);
    }
}

// An endless repeat around no sound block that plays (none at all, or all
// turned off by a marker) ends the walk as the terminator would; a repeat end
// without a repeat start is skipped.
TEST_F(AilFiles, RepeatsThatCannotSoundEndTheWalk)
{
    const struct {
        const char *name;
        std::vector<FxVocBlock> blocks;
        // The second and third cases ask for marker 2. In the third, marker 1 turns the sound off
        // for the first pass, marker 2 at its end turns it on, and the second pass plays 9 bytes;
        // so one silent pass is not enough to give up.
        s32 marker;
        s32 walk;
        u32 length;
    } cases[] = {
        {"endless repeat of nothing", {fx_voc_repeat(0xFFFF), fx_voc_marker(1), fx_voc_repeat_end()}, -1,
         AIL_VOC_ENDED, 0},
        {"endless repeat of a turned-off block",
         {fx_voc_repeat(0xFFFF), fx_voc_marker(1), fx_voc_sound(156, pcm(9)), fx_voc_repeat_end()}, 2, AIL_VOC_ENDED,
         0},
        {"the marker turns the block on in the second pass",
         {fx_voc_marker(1), fx_voc_repeat(0xFFFF), fx_voc_sound(156, pcm(9)), fx_voc_marker(2), fx_voc_repeat_end()},
         2, AIL_VOC_SOUND, 9},
        {"repeat end without a start", {fx_voc_repeat_end(), fx_voc_sound(156, pcm(7)), fx_voc_terminator()}, -1,
         AIL_VOC_SOUND, 7},
        {"finite repeat of nothing", {fx_voc_repeat(0xFFFE), fx_voc_repeat_end(), fx_voc_terminator()}, -1,
         AIL_VOC_ENDED, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FxBytes img = fx_voc_image(c.blocks);
        // The walk from the first block, with the marker asked for.
        s->file_image = img.data();
        s->file_length = (u32)img.size();
        // The state is set by hand because attaching would start the walk itself with no marker
        // requested. 26 is the length of the VOC header, so the walk begins at the first block.
        s->voc_current = img.data() + 26;
        s->voc_repeat = nullptr;
        s->voc_marker = c.marker;
        s->voc_enabled = 1;
        // Clears the sound, so that a length of 0 afterwards means the walk found no block to
        // play.
        AIL_set_sample_address(s, nullptr, 0);
        // The walk runs in a child process: if it never ends, SIGALRM kills the child after 2
        // seconds and the case fails instead of hanging the whole run. The child's exit code, 0 or
        // 1, reports whether result and length were as expected.
        EXPECT_EXIT(
            {
                alarm(2);
                s32 r = AIL_process_VOC_block(s, 0);
                _exit(r == c.walk && s->len[0] == c.length ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
