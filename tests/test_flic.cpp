// FLIC animation player: every decoder against pictures coded by the
// independent writer, the format's edge cases, rewinding, and damaged files
// that must end the animation without writing outside the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fx_bytes.h"
#include "fx_flic.h"
#include "kv_log_env.h"
#include "lqflic.h"

namespace {

constexpr u8 GUARD = 0xA5;
constexpr size_t GUARD_BYTES = 4096;

// A player over one file in the current directory, drawing into a buffer
// with guard bytes all round.
struct FlicRun {
    TqAnimation anim{};
    std::vector<u8> scratch;
    std::vector<u8> buffer;
    u8 *out = nullptr;

    FlicRun(const FxBytes &file, s16 scanline, size_t out_bytes, u32 scratch_size = 70000)
    {
        fx_write_file(".", "test.fli", file);
        scratch.assign(scratch_size, 0);
        anim_scratch = scratch.data();
        anim_scratch_size = scratch_size;
        buffer.assign(out_bytes + 2 * GUARD_BYTES, GUARD);
        out = buffer.data() + GUARD_BYTES;
        std::memset(out, 0, out_bytes);
        anim_flic_set_fname(&anim, "%s", "test.fli");
        anim_flic_init(&anim, 0, 0);
        anim_flic_set_frame_buffer(&anim, out, 0, 0, scanline, 0);
    }
    ~FlicRun() { anim_flic_close(&anim); }
    // Reads and shows the next frame; the palette result.
    TqBool step()
    {
        anim_show_prep_next_frame(&anim, out);
        TqBool changed = anim_show_frame(&anim);
        anim.FrameNumber++;
        return changed;
    }
    bool guards_intact() const
    {
        for (size_t i = 0; i < GUARD_BYTES; i++)
            if (buffer[i] != GUARD || buffer[buffer.size() - 1 - i] != GUARD)
                return false;
        return true;
    }
    u8 px(int x, int y, int stride) const { return out[(size_t)y * stride + x]; }
};

FxPicture picture(int w, int h, std::initializer_list<u8> rows_or_empty = {})
{
    FxPicture p;
    p.W = w;
    p.H = h;
    p.Pixels.assign(rows_or_empty.begin(), rows_or_empty.end());
    p.Pixels.resize((size_t)w * h, 0);
    return p;
}

// One frame of raw sub-chunks.
FxBytes one_frame_file(int w, int h, const std::vector<FxBytes> &subs)
{
    return fx_flic_file(w, h, 1, {fx_flic_chunk(FX_FLI_CHUNK_FRAME, subs)});
}

void expect_picture(const FlicRun &run, const FxPicture &pic, int stride)
{
    for (int y = 0; y < pic.H; y++)
        for (int x = 0; x < pic.W; x++)
            ASSERT_EQ(run.px(x, y, stride), pic.at(x, y)) << "pixel " << x << "," << y;
}

} // namespace

// Each picture kind, second in the file after a BRUN key frame, decodes to
// the writer's picture; odd widths reach SS2's last-pixel word and a
// scanline wider than the picture keeps the rows in place.
TEST(Flic, EveryDecoderMatchesTheWritersPicture)
{
    struct Case {
        FxFlicKind kind;
        int w, h;
        s16 scanline;
    };
    const Case cases[] = {
        {FX_FLIC_KIND_BRUN, 64, 48, 0},  {FX_FLIC_KIND_LC, 64, 48, 0},   {FX_FLIC_KIND_SS2, 64, 48, 0},
        {FX_FLIC_KIND_COPY, 64, 48, 0},  {FX_FLIC_KIND_BLACK, 64, 48, 0}, {FX_FLIC_KIND_SS2, 37, 23, 64},
        {FX_FLIC_KIND_LC, 37, 23, 64},   {FX_FLIC_KIND_LC, 300, 3, 0},    {FX_FLIC_KIND_SS2, 300, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.w << "x" << c.h);
        FxFlicFrame first;
        first.Picture = fx_flic_test_picture(c.w, c.h, 0, 1);
        FxFlicFrame second;
        second.Kind = c.kind;
        second.Picture = c.kind == FX_FLIC_KIND_BLACK ? picture(c.w, c.h) : fx_flic_test_picture(c.w, c.h, 4, 1);
        // Wide lines: single changed pixels past long unchanged stretches.
        if (c.w == 300) {
            second.Picture = first.Picture;
            second.Picture.Pixels[299] ^= 0x55;
            second.Picture.Pixels[2 * 300 + 280] ^= 0x55;
        }
        int stride = c.scanline ? c.scanline : c.w;
        FlicRun run(fx_flic_animation(c.w, c.h, {first, second}, 0), c.scanline, (size_t)stride * c.h);
        ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
        EXPECT_EQ(run.anim.Header.NumFrames, 2);
        run.step();
        expect_picture(run, first.Picture, stride);
        run.step();
        expect_picture(run, second.Picture, stride);
        EXPECT_TRUE(run.guards_intact());
    }
}

TEST(Flic, FirstChunkThatIsNotAFrameIsPassedOver)
{
    FxPicture pic = fx_flic_test_picture(16, 8, 0, 2);
    FxBytes frame = fx_flic_chunk(FX_FLI_CHUNK_FRAME, {fx_flic_subchunk(FX_FLI_COPY, fx_flic_copy_body(pic))});
    FxBytes other = fx_flic_chunk(0x1234, {fx_flic_subchunk(FX_FLI_BLACK, {})});
    FxBytes prefix = fx_flic_chunk(FX_FLI_CHUNK_PREFIX, {fx_flic_subchunk(FX_FLI_PSTAMP, FxBytes(10, 7))});
    FlicRun run(fx_flic_file(16, 8, 1, {prefix, other, frame}), 0, 16 * 8);
    ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
    run.step();
    expect_picture(run, pic, 16);
    EXPECT_STREQ(anim_parse_tags, "COPY ");
    EXPECT_EQ(run.anim.BytesConsumed, (s32)frame.size());
}

TEST(Flic, OnePacketPaletteChangesTwoEntries)
{
    std::memset(anim_palette, 0x11, sizeof(anim_palette));
    FxBytes body = fx_flic_colour_body({{16, {1, 2, 3, 4, 5, 6}}});
    FlicRun run(one_frame_file(4, 4, {fx_flic_subchunk(FX_FLI_COLOUR256, body)}), 0, 16);
    ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
    EXPECT_TRUE(run.step());
    for (int i = 0; i < LQ_ANIM_PALETTE_LEN; i++) {
        u8 want = 0x11;
        if (i >= 48 && i < 54)
            want = (u8)(i - 47);
        ASSERT_EQ(anim_palette[i], want) << "byte " << i;
    }
    EXPECT_STREQ(anim_parse_tags, "COLOUR256 ");
}

TEST(Flic, BrunLineOfRunAndLiterals)
{
    FxBytes body = {0, 3, 5, (u8)-5, 1, 2, 3, 4, 9};
    FlicRun run(one_frame_file(8, 1, {fx_flic_subchunk(FX_FLI_BRUN, body)}), 0, 8);
    ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
    EXPECT_FALSE(run.step());
    expect_picture(run, picture(8, 1, {5, 5, 5, 1, 2, 3, 4, 9}), 8);
}

TEST(Flic, Ss2SkipWordStartsOnTheFourthLine)
{
    FxBytes body;
    fx_put_u16(body, 1);                // one coded line
    fx_put_u16(body, (u16)(s16)-3);     // skip three lines
    fx_put_u16(body, 1);                // one packet
    body.insert(body.end(), {2, 1, 7, 8});  // skip 2 columns, one literal word
    FlicRun run(one_frame_file(6, 5, {fx_flic_subchunk(FX_FLI_SS2, body)}), 0, 30);
    ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
    run.step();
    FxPicture want = picture(6, 5);
    want.Pixels[3 * 6 + 2] = 7;
    want.Pixels[3 * 6 + 3] = 8;
    expect_picture(run, want, 6);
}

TEST(Flic, UnknownSubchunkIsPassedOverBySize)
{
    FxPicture pic = fx_flic_test_picture(8, 4, 0, 3);
    FlicRun run(one_frame_file(8, 4, {fx_flic_subchunk(0x0123, FxBytes{0xFF, 0xFF, 0xFF}),
                                      fx_flic_subchunk(FX_FLI_PSTAMP, FxBytes(5, 0xEE)),
                                      fx_flic_subchunk(FX_FLI_BRUN, fx_flic_brun_body(pic))}),
        0, 32);
    ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
    run.step();
    expect_picture(run, pic, 8);
    EXPECT_STREQ(anim_parse_tags, "N0123 PSTAMP BRUN ");
}

TEST(Flic, ScanlineZeroSpacesRowsByTheWidth)
{
    FxPicture pic = fx_flic_test_picture(96, 3, 0, 4);
    FlicRun run(one_frame_file(96, 3, {fx_flic_subchunk(FX_FLI_COPY, fx_flic_copy_body(pic))}), 0, 96 * 3);
    ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
    run.step();
    EXPECT_EQ(run.out[96], pic.at(0, 1));
    EXPECT_EQ(run.out[2 * 96 + 95], pic.at(95, 2));
    EXPECT_TRUE(run.guards_intact());
}

TEST(Flic, ReplayReproducesTheFrames)
{
    FxBytes file = fx_flic_sample_animation(32, 24, 10, 5);
    FlicRun run(file, 0, 32 * 24);
    ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
    std::vector<std::vector<u8>> first_pass;
    for (int i = 0; i < 10; i++) {
        run.step();
        first_pass.emplace_back(run.out, run.out + 32 * 24);
    }
    ASSERT_EQ(anim_flic_show_replay(&run.anim), 1);
    EXPECT_EQ(run.anim.FrameNumber, 0);
    std::memset(run.out, 0x77, 32 * 24);
    for (int i = 0; i < 10; i++) {
        run.step();
        ASSERT_EQ(std::vector<u8>(run.out, run.out + 32 * 24), first_pass[i]) << "frame " << i + 1;
    }
    // Past the last frame there is nothing more to read.
    EXPECT_FALSE(anim_show_prep_next_frame(&run.anim, run.out));
    anim_flic_close(&run.anim);
    EXPECT_EQ(anim_flic_show_replay(&run.anim), -1);
}

TEST(Flic, MissingFileAndShortHeader)
{
    TqAnimation anim{};
    anim_flic_init(&anim, 0, 0);
    anim_flic_set_fname(&anim, "%s/%s.fli", "nowhere", "none");
    size_t mark = log_mark();
    EXPECT_EQ(anim_flic_show_open(&anim), -1);
    EXPECT_FALSE(anim_is_opened(&anim));
    EXPECT_NE(log_since(mark).find("nowhere/none.fli"), std::string::npos);

    fx_write_file(".", "short.fli", FxBytes{1, 2, 3, 4, 5});
    anim_flic_set_fname(&anim, "short.fli");
    mark = log_mark();
    EXPECT_EQ(anim_flic_show_open(&anim), 1);
    EXPECT_TRUE(anim_is_opened(&anim));
    EXPECT_EQ(anim.Header.Size, 0u);
    EXPECT_NE(log_since(mark).find("Vuvoz: anim_flic_show_open: Header read failed, `short.fli` file\n"),
        std::string::npos);
    anim_flic_close(&anim);
}

// Damaged files: every one is shown frame by frame into an exactly sized
// picture; nothing is written outside it, and a chunk that cannot be right
// ends the animation with a log line.
TEST(Flic, DamagedFilesStayInsideThePicture)
{
    const int W = 16, H = 8;
    FxPicture pic = fx_flic_test_picture(W, H, 0, 6);
    auto frame_with = [](u16 type, FxBytes body) { return fx_flic_chunk(FX_FLI_CHUNK_FRAME, {fx_flic_subchunk(type, body)}); };
    auto chunk_sized = [](u32 size) {
        FxBytes c;
        fx_put_u32(c, size);
        fx_put_u16(c, FX_FLI_CHUNK_FRAME);
        fx_put_u16(c, 0);
        c.resize(16, 0);
        return c;
    };
    FxBytes brun = fx_flic_brun_body(pic);
    FxBytes lc;
    fx_put_u16(lc, 0);
    fx_put_u16(lc, 200);  // 200 lines promised, one given
    lc.insert(lc.end(), {3, 0, 100, 1, 2});
    FxBytes ss2;
    fx_put_u16(ss2, 60000);
    fx_put_u16(ss2, 2);
    ss2.insert(ss2.end(), {250, 127, 1});
    FxBytes sub_past = fx_flic_chunk(FX_FLI_CHUNK_FRAME, {fx_flic_subchunk(FX_FLI_COPY, fx_flic_copy_body(pic))});
    sub_past[16] = 0xFF;  // the sub-chunk's size reaches past its chunk
    sub_past[17] = 0x7F;

    struct Case {
        const char *name;
        FxBytes chunk;
        bool ends;  // the animation is closed with a log line
    };
    const Case cases[] = {
        {"chunk size 0", chunk_sized(0), true},
        {"chunk size 15", chunk_sized(15), true},
        {"chunk past the end", chunk_sized(5000), true},
        {"chunk above the scratch", chunk_sized(200000), true},
        {"sub-chunk past its chunk", sub_past, true},
        {"BRUN runs out", frame_with(FX_FLI_BRUN, FxBytes(brun.begin(), brun.begin() + brun.size() / 2)), false},
        {"LC runs out", frame_with(FX_FLI_LC, lc), false},
        {"SS2 runs out", frame_with(FX_FLI_SS2, ss2), false},
        {"COPY runs out", frame_with(FX_FLI_COPY, FxBytes(20, 9)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FlicRun run(fx_flic_file(W, H, 3, {frame_with(FX_FLI_BRUN, brun), c.chunk}), 0, W * H, 65536);
        ASSERT_EQ(anim_flic_show_open(&run.anim), 1);
        run.step();
        size_t mark = log_mark();
        run.step();
        run.step();
        EXPECT_TRUE(run.guards_intact());
        EXPECT_EQ(anim_is_opened(&run.anim), !c.ends);
        EXPECT_EQ(log_since(mark).empty(), !c.ends) << log_since(mark);
    }
}

::testing::Environment *const flic_env = add_temp_dir_log_env("flic");
