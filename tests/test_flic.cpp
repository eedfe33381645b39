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

// The recorder: pictures recorded into a file come back, frame by frame,
// from the player.

namespace {

// A picture of the record's size at the given stride; frame k changes a
// few pixels, whole lines or nothing, so that every coding is chosen.
std::vector<u8> recorded_picture(int w, int h, int stride, int k)
{
    std::vector<u8> pic((size_t)stride * h, 0xEE);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            u8 v = (u8)((x / 3 + y) % 5 == 0 ? 7 : (x * 7 + y * 13) % 23);
            if (k >= 1 && (x == 0 || x == w - 1) && y % 2 == 0)
                v = (u8)(100 + y);  // a few pixels at both ends of a line
            if (k >= 3 && y == h / 2)
                v = (u8)(x % 4 == 0 ? 50 : 51);  // a whole line changed
            if (k >= 4)
                v = (u8)(v + 1);  // everything changed
            pic[(size_t)y * stride + x] = v;
        }
    return pic;
}

std::vector<u8> recorded_palette(int k)
{
    std::vector<u8> pal(768);
    for (int i = 0; i < 768; i++)
        pal[i] = (u8)((i * 5 + k * 17) & 0x3F) | 0x40;  // bits above the sixth are not colour
    return pal;
}

// Plays a recorded file back; the picture after every frame, the palette
// result and the parse tags of each.
struct Playback {
    std::vector<std::vector<u8>> Pictures;
    std::vector<int> PaletteChanged;
    std::vector<std::string> Tags;
    TqAnimFileHeader Header{};
};

Playback play_recording(const char *name, int w, int h, int frames)
{
    Playback pb;
    std::vector<u8> scratch(anim_record_scratch_size(w, h, 8));
    anim_scratch = scratch.data();
    anim_scratch_size = (u32)scratch.size();
    std::vector<u8> out((size_t)w * h, 0);
    TqAnimation anim{};
    anim_flic_set_fname(&anim, "%s", name);
    anim_flic_init(&anim, 0, 0);
    anim_flic_set_frame_buffer(&anim, out.data(), 0, 0, 0, 0);
    if (anim_flic_show_open(&anim) != 1)
        return pb;
    pb.Header = anim.Header;
    for (int i = 0; i < frames && anim_show_prep_next_frame(&anim, out.data()); i++) {
        pb.PaletteChanged.push_back(anim_show_frame(&anim) ? 1 : 0);
        pb.Pictures.push_back(out);
        pb.Tags.push_back(anim_parse_tags);
    }
    anim_flic_close(&anim);
    anim_scratch = nullptr;
    anim_scratch_size = 0;
    return pb;
}

// Records frames [first, last] of recorded_picture; the palette changes at
// the frames listed.
void record_frames(const char *name, int w, int h, int stride, u16 flags, int first, int last,
    std::initializer_list<int> palette_frames)
{
    std::vector<u8> scratch(anim_record_scratch_size(w, h, 8));
    anim_scratch = scratch.data();
    anim_scratch_size = (u32)scratch.size();
    TqAnimation anim{};
    anim_flic_set_fname(&anim, "%s", name);
    anim_flic_init(&anim, 0, 0);
    std::vector<u8> pic = recorded_picture(w, h, stride, first);
    anim_flic_set_frame_buffer(&anim, pic.data(), 0, 0, (s16)stride, 0);
    ASSERT_EQ(anim_flic_make_open(&anim, w, h, 8, flags), 1);
    int pal_k = 0;
    for (int k = first; k <= last; k++) {
        for (int p : palette_frames)
            if (p == k)
                pal_k = k;
        pic = recorded_picture(w, h, stride, k);
        ASSERT_TRUE(anim_make_prep_next_frame(&anim, pic.data()));
        std::vector<u8> pal = recorded_palette(pal_k);
        ASSERT_TRUE(anim_make_next_frame(&anim, pal.data())) << "frame " << k;
    }
    anim_flic_close(&anim);
    EXPECT_FALSE(anim_is_opened(&anim));
    anim_scratch = nullptr;
    anim_scratch_size = 0;
}

void expect_frames(const Playback &pb, int w, int h, int stride, int first)
{
    for (size_t i = 0; i < pb.Pictures.size(); i++) {
        std::vector<u8> want = recorded_picture(w, h, stride, first + (int)i);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                ASSERT_EQ(pb.Pictures[i][(size_t)y * w + x], want[(size_t)y * stride + x])
                    << "frame " << i << " pixel " << x << "," << y << " (" << pb.Tags[i] << ")";
    }
}

} // namespace

TEST(FlicRecorder, RecordedFramesPlayBackAsDrawn)
{
    struct Case {
        int W, H, Stride;
        u16 Flags;
        const char *LaterTag;  // the coding frames 1 and 2 must use, or null
    };
    const Case cases[] = {
        {9, 6, 12, LQ_ANIM_RECORD_NEW, nullptr},
        {9, 6, 9, LQ_ANIM_RECORD_NEW | LQ_ANIM_LINE_DELTAS, "LC "},
        {600, 4, 600, LQ_ANIM_RECORD_NEW, nullptr},  // gaps wider than one column skip
        {600, 4, 640, LQ_ANIM_RECORD_NEW | LQ_ANIM_LINE_DELTAS, "LC "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " flags " << c.Flags);
        record_frames("rec.fli", c.W, c.H, c.Stride, c.Flags, 0, 4, {0, 4});
        Playback pb = play_recording("rec.fli", c.W, c.H, 10);
        EXPECT_EQ(pb.Header.NumFrames, 5);
        EXPECT_EQ(pb.Header.Magic, LQ_FLI_MAGIC);
        EXPECT_EQ(pb.Header.Width, c.W);
        EXPECT_EQ(pb.Header.Height, c.H);
        EXPECT_EQ((s64)pb.Header.Size, (s64)LqFileLength("rec.fli"));
        ASSERT_EQ(pb.Pictures.size(), 5u);
        expect_frames(pb, c.W, c.H, c.Stride, 0);
        // The palette goes out with the first frame and when it changes,
        // its levels times 4.
        EXPECT_EQ(pb.PaletteChanged, (std::vector<int>{1, 0, 0, 0, 1}));
        std::vector<u8> pal = recorded_palette(4);
        for (int i = 0; i < 768; i++)
            ASSERT_EQ(anim_palette[i], (u8)((pal[i] & 0x3F) * 4)) << i;
        EXPECT_TRUE(pb.Tags[0].find("BRUN ") != std::string::npos || pb.Tags[0].find("COPY ") != std::string::npos)
            << pb.Tags[0];
        // Frames 1 and 2 change a few pixels; the later ones whole lines,
        // which may not fit the line deltas' packets.
        for (size_t i = 1; c.LaterTag != nullptr && i <= 2; i++) {
            EXPECT_NE(pb.Tags[i].find(c.LaterTag), std::string::npos) << i << ": " << pb.Tags[i];
        }
        EXPECT_EQ(pb.Pictures[1], pb.Pictures[2]);  // frame 2 repeats frame 1
    }
}

TEST(FlicRecorder, AddingToARecordingContinuesAfterItsLastFrame)
{
    const int W = 20, H = 7;
    record_frames("add.fli", W, H, W, LQ_ANIM_RECORD_NEW, 0, 1, {0});
    record_frames("add.fli", W, H, W, LQ_ANIM_RECORD_ADD, 2, 4, {3});
    Playback pb = play_recording("add.fli", W, H, 10);
    EXPECT_EQ(pb.Header.NumFrames, 5);
    EXPECT_EQ((s64)pb.Header.Size, (s64)LqFileLength("add.fli"));
    ASSERT_EQ(pb.Pictures.size(), 5u);
    expect_frames(pb, W, H, W, 0);
    // The first frame added repeats the palette: the recorder does not know
    // what the file held.
    EXPECT_EQ(pb.PaletteChanged, (std::vector<int>{1, 0, 1, 1, 0}));
}

TEST(FlicRecorder, RefusedRecordings)
{
    std::vector<u8> scratch(anim_record_scratch_size(8, 8, 8));
    anim_scratch = scratch.data();
    anim_scratch_size = (u32)scratch.size();
    TqAnimation anim{};
    anim_flic_init(&anim, 0, 0);
    anim_flic_set_fname(&anim, "refused.fli");
    size_t mark = log_mark();
    EXPECT_EQ(anim_flic_make_open(&anim, 8, 8, 16, LQ_ANIM_RECORD_NEW), -1);  // 8-bit pictures only
    EXPECT_EQ(anim_flic_make_open(&anim, 8, 8, 8, LQ_ANIM_LINE_DELTAS), -1);  // neither new nor added
    EXPECT_EQ(anim_flic_make_open(&anim, 64, 64, 8, LQ_ANIM_RECORD_NEW), -1); // scratch too small
    anim_flic_set_fname(&anim, "missing.fli");
    EXPECT_EQ(anim_flic_make_open(&anim, 8, 8, 8, LQ_ANIM_RECORD_ADD), -1);  // nothing to add to
    EXPECT_NE(log_since(mark).find("Vuvoz: anim_flic_make_open: Cannot record anim\n"), std::string::npos);
    EXPECT_NE(log_since(mark).find("Vuvoz: anim_flic_make_open: Anim header read error\n"), std::string::npos);
    anim_flic_close(&anim);
    anim_flic_set_fname(&anim, "refused.fli");
    ASSERT_EQ(anim_flic_make_open(&anim, 8, 8, 8, LQ_ANIM_RECORD_NEW), 1);
    mark = log_mark();
    EXPECT_EQ(anim_flic_make_open(&anim, 8, 8, 8, LQ_ANIM_RECORD_NEW), -1);  // already recording
    EXPECT_NE(log_since(mark).find("Cannot record anim"), std::string::npos);
    anim_flic_close(&anim);
    // Played back with its output placed again for every frame, an animation
    // is not a recording: closing it leaves its file alone.
    FxBytes before = fx_read_file("refused.fli");
    TqAnimation play{};
    anim_flic_init(&play, 0, LQ_ANIM_PLACE_EACH_FRAME);
    anim_flic_set_fname(&play, "refused.fli");
    ASSERT_EQ(anim_flic_show_open(&play), 1);
    EXPECT_FALSE(anim_is_recording(&play));
    anim_flic_close(&play);
    EXPECT_EQ(fx_read_file("refused.fli"), before);
    anim_scratch = nullptr;
    anim_scratch_size = 0;
}

::testing::Environment *const flic_env = add_temp_dir_log_env("flic");
