// PNG screenshots read back through libpng, IFF pictures parsed chunk by
// chunk, and the buffered file reader.
#include <gtest/gtest.h>

#include "kv_log_env.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kv_process.h"
#include "lqfile.h"
#include "lqiff.h"
#include "lqlog.h"
#include "lqpng.h"
#include "lqscreen.h"

namespace {


// True for whatever kind of entry stat can reach, a device node included;
// UnwritablePlacesAreReported relies on that for /dev/full.
bool file_exists(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0;
}

// A palette using the whole 6-bit range, 63 included.
std::vector<u8> test_palette()
{
    // Red climbs with the index while green falls, and blue steps by 7, so swapped components show
    // up. Entry 63 is (63, 0, 57). The pattern repeats after 64 entries.
    std::vector<u8> pal(768);
    for (int i = 0; i < 256; i++) {
        pal[3 * i] = (u8)(i & 63);
        pal[3 * i + 1] = (u8)(63 - (i & 63));
        pal[3 * i + 2] = (u8)((i * 7) & 63);
    }
    return pal;
}

// Repeatable noise: the same size and seed give the same picture. Each byte is taken from bits 16
// to 23 of a linear congruential generator, because its low bits repeat after very few steps; the
// unsigned arithmetic wraps by design.
std::vector<u8> test_image(int w, int h, unsigned seed)
{
    std::vector<u8> img((size_t)w * h);
    unsigned v = seed;
    for (auto &p : img) {
        v = v * 1103515245u + 12345u;
        p = (u8)(v >> 16);
    }
    return img;
}

// What an independent libpng read finds in a file.
struct PngFacts {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, interlace = 0, num_palette = 0;
    png_color palette[256];
    // Filled by read_png_facts and freed by the caller after success. A failed read leaves it
    // null.
    u8 *pixels = nullptr; // malloc'd, width * height
};

// Plain function: libpng may jump back into it.
bool read_png_facts(const char *name, PngFacts *facts)
{
    FILE *fp = fopen(name, "rb");
    if (fp == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The pointer itself is volatile because it is assigned after setjmp and read again after a
    // jump back; an ordinary local would then have an indeterminate value. png and info are set
    // before setjmp and not changed until they are destroyed, so they need no such care.
    png_bytep *volatile rows = nullptr;
    // setjmp returns 0 on the first pass and non-zero when libpng reports an error by jumping
    // here. The block may be entered before or after the two mallocs, which works because free
    // accepts null.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        free(rows);
        free(facts->pixels);
        // Cleared so that the caller is not left with a pointer to freed memory.
        facts->pixels = nullptr;
        fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_read_info(png, info);
    png_get_IHDR(png, info, &facts->width, &facts->height, &facts->bit_depth, &facts->colour_type,
        &facts->interlace, nullptr, nullptr);
    png_colorp plte = nullptr;
    // plte points into memory that belongs to the read struct, so the entries are copied out
    // before that struct is destroyed.
    if (png_get_PLTE(png, info, &plte, &facts->num_palette))
        memcpy(facts->palette, plte, sizeof(png_color) * facts->num_palette);
    // Makes png_read_image run the seven Adam7 passes and deliver finished rows. It has to be
    // asked for before png_read_update_info settles the row layout.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // One byte per pixel, which fits the 8-bit palette pictures handed in here: 33 x 17 takes 561
    // bytes.
    facts->pixels = (u8 *)malloc((size_t)facts->width * facts->height);
    rows = (png_bytep *)malloc(sizeof(png_bytep) * facts->height);
    for (png_uint_32 y = 0; y < facts->height; y++)
        rows[y] = facts->pixels + (size_t)y * facts->width;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file broken after its last row still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    fclose(fp);
    return true;
}

// Compares a file with its source picture through read_png_facts. An ASSERT that fails here
// returns from this helper alone, and the calling test carries on. The default is Adam7 because
// that is what LqPngSave and LqPngSaveScreen are expected to write.
void expect_png_matches(const char *name, int w, int h, const std::vector<u8> &img, const std::vector<u8> &pal,
    int interlace = PNG_INTERLACE_ADAM7)
{
    PngFacts facts;
    ASSERT_TRUE(read_png_facts(name, &facts)) << name;
    EXPECT_EQ(facts.width, (png_uint_32)w);
    EXPECT_EQ(facts.height, (png_uint_32)h);
    EXPECT_EQ(facts.bit_depth, 8);
    EXPECT_EQ(facts.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(facts.interlace, interlace);
    // Fatal, since the loop below reads 256 entries and only num_palette of them have been filled
    // in.
    ASSERT_EQ(facts.num_palette, 256);
    for (int i = 0; i < 256; i++) {
        // The file holds 8-bit components made from 6-bit ones by a factor of 4, so 63 becomes 252
        // and not 255.
        ASSERT_EQ(facts.palette[i].red, pal[3 * i] * 4) << i;
        ASSERT_EQ(facts.palette[i].green, pal[3 * i + 1] * 4) << i;
        ASSERT_EQ(facts.palette[i].blue, pal[3 * i + 2] * 4) << i;
    }
    EXPECT_EQ(memcmp(facts.pixels, img.data(), img.size()), 0);
    free(facts.pixels);
}

TEST(PngScreenshot, NumberedShotsOfTheModeSize)
{
    // Static, so the address stored in lqDisplay.WScreen still refers to live storage after the
    // test body returns.
    static u8 wscreen[320 * 200];
    std::vector<u8> pal = test_palette();
    std::vector<u8> img = test_image(320, 200, 1);
    memcpy(wscreen, img.data(), img.size());
    lqDisplay.WScreen = wscreen;
    // The mode number has to exist before LqScreenSetup can be given it; 0 would mean that
    // registration failed.
    u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
    ASSERT_NE(mode, 0);
    ASSERT_EQ(LqScreenSetup(mode, 320, 200, pal.data()), 1);
    LqSetImagesDirectory("qdata/screenshots");

    // The same call is made twice. The writer adds a three-digit number to the name and moves on
    // to the next one, so the first picture is kept as korII001 and the second becomes korII002.
    ASSERT_EQ(LqPngSaveScreen("korII", wscreen, pal.data(), 0), 1);
    ASSERT_TRUE(file_exists("qdata/screenshots/korII001.png"));
    expect_png_matches("qdata/screenshots/korII001.png", 320, 200, img, pal);
    ASSERT_EQ(LqPngSaveScreen("korII", wscreen, pal.data(), 0), 1);
    EXPECT_TRUE(file_exists("qdata/screenshots/korII002.png"));
    LqScreenReset();
}

// The target already exists with other contents, so success means that it was replaced. 33 and 17
// are each one more than a multiple of 8, which leaves partly filled blocks at the right and
// bottom edges for the interlace passes.
TEST(PngScreenshot, ExactNameReplacesAndOddSizesRoundTrip)
{
    std::vector<u8> pal = test_palette();
    std::vector<u8> img = test_image(33, 17, 2);
    FILE *fp = fopen("shot.png", "wb");
    ASSERT_NE(fp, nullptr);
    fputs("not a picture", fp);
    fclose(fp);
    ASSERT_EQ(LqPngSave("shot.png", img.data(), 33, 17, pal.data(), 1), 1);
    expect_png_matches("shot.png", 33, 17, img, pal);

    // The library's own reader gives back the pixels and the 6-bit palette.
    std::vector<u8> back(33 * 17, 0xEE), pal_back(768, 0xEE);
    s32 w = 0, h = 0;
    ASSERT_EQ(LqPngLoad("shot.png", back.data(), (u32)back.size(), &w, &h, pal_back.data()), 1);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 17);
    EXPECT_EQ(back, img);
    // Multiplying by 4 and dividing by 4 again loses nothing, so the match is exact. The 0xEE
    // filler is 238, above the 6-bit maximum of 63, so a palette byte left unwritten cannot pass.
    EXPECT_EQ(pal_back, pal);
}

// The plain writer (large debug pictures) writes each row once, not
// interlaced, with the same pixels and palette.
TEST(PngScreenshot, PlainPicturesAreNotInterlacedAndRoundTrip)
{
    std::vector<u8> pal = test_palette();
    std::vector<u8> img = test_image(301, 45, 3);
    ASSERT_EQ(LqPngSavePlain("plain.png", img.data(), 301, 45, pal.data(), 1), 1);
    // Same check as for the screenshots, but with the Adam7 default replaced.
    expect_png_matches("plain.png", 301, 45, img, pal, PNG_INTERLACE_NONE);
    std::vector<u8> back(301 * 45, 0xEE), pal_back(768, 0xEE);
    s32 w = 0, h = 0;
    ASSERT_EQ(LqPngLoad("plain.png", back.data(), (u32)back.size(), &w, &h, pal_back.data()), 1);
    EXPECT_EQ(back, img);
    EXPECT_EQ(pal_back, pal);
}

TEST(PngScreenshot, ReadRefusesBadInput)
{
    std::vector<u8> pal = test_palette();
    std::vector<u8> img = test_image(40, 30, 3);
    ASSERT_EQ(LqPngSave("big.png", img.data(), 40, 30, pal.data(), 1), 1);
    // 1199 bytes for a picture of 1200 pixels: one short is the smallest shortage that has to be
    // refused.
    std::vector<u8> small(40 * 30 - 1, 0xEE), pal_back(768);
    s32 w, h;
    // log_since(mark) returns what was logged after this point, so messages from earlier calls
    // cannot satisfy the search.
    size_t mark = log_mark();
    EXPECT_EQ(LqPngLoad("big.png", small.data(), (u32)small.size(), &w, &h, pal_back.data()), -1);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqPngRead: could not alloc rows"), std::string::npos);
    // The refusal has to come before the first pixel is stored, so the filler must be intact.
    for (u8 b : small)
        ASSERT_EQ(b, 0xEE);

    FILE *fp = fopen("fake.png", "wb");
    // Longer than the 8-byte PNG signature, so the file is refused for its contents and not for
    // being too short.
    fputs("GIF89a and more bytes", fp);
    fclose(fp);
    mark = log_mark();
    EXPECT_EQ(LqPngLoad("fake.png", small.data(), (u32)small.size(), &w, &h, pal_back.data()), -1);
    EXPECT_NE(log_since(mark).find("could not verify PNG magic identifier"), std::string::npos);

    // A truncated file fails inside libpng and comes back as -1.
    std::string whole = read_text_file("big.png");
    fp = fopen("cut.png", "wb");
    // Half of the file still includes the signature, so the load gets past the magic check before
    // it runs out of data.
    fwrite(whole.data(), 1, whole.size() / 2, fp);
    fclose(fp);
    // Large enough for the whole picture, so the buffer size cannot be the reason for the failure.
    std::vector<u8> buf(40 * 30);
    EXPECT_EQ(LqPngLoad("cut.png", buf.data(), (u32)buf.size(), &w, &h, pal_back.data()), -1);
}

// Writes a palette picture of the given bit depth with libpng itself;
// pixels[i] must fit the depth.
bool write_low_depth_png(const char *name, int w, int h, int depth, const std::vector<u8> &pixels)
{
    // Uses libpng directly because the low depths are needed as input for LqPngLoad. Returns false
    // if the file cannot be opened or libpng jumps back with an error.
    FILE *fp = fopen(name, "wb");
    if (fp == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Sixteen entries serve the largest depth used, 4 bits. Entry 1 is (16, 239, 4), which the
    // reading test checks.
    png_color plte[16];
    for (int i = 0; i < 16; i++)
        plte[i] = png_color{(png_byte)(i * 16), (png_byte)(255 - i * 16), (png_byte)(i * 4)};
    // A palette may not have more entries than the depth can index: 2, 4 or 16 here.
    png_set_PLTE(png, info, plte, 1 << depth);
    png_write_info(png, info);
    // Lets the rows be passed with one byte per pixel; libpng packs them into bits as it writes.
    png_set_packing(png);
    for (int y = 0; y < h; y++) {
        std::vector<u8> row(pixels.begin() + (size_t)y * w, pixels.begin() + (size_t)(y + 1) * w);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(fp);
    return true;
}

TEST(PngScreenshot, LowDepthPalettePicturesAreReadOneBytePerPixel)
{
    const int w = 13, h = 5;  // rows that end inside a byte
    // Thirteen pixels take 13, 26 or 52 bits, so none of these depths ends a row on a byte
    // boundary.
    for (int depth : {1, 2, 4}) {
        SCOPED_TRACE(depth);
        std::vector<u8> pixels((size_t)w * h);
        // The remainder keeps each index within the depth, and the i / w term shifts the pattern
        // from row to row so that exchanged rows are noticed.
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = (u8)((i * 7 + i / w) % (1u << depth));
        ASSERT_TRUE(write_low_depth_png("low.png", w, h, depth, pixels));
        std::vector<u8> img((size_t)w * h, 0xEE), pal(768);
        s32 rw = 0, rh = 0;
        ASSERT_EQ(LqPngLoad("low.png", img.data(), (u32)img.size(), &rw, &rh, pal.data()), 1);
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        // The indices come back as they were written, not stretched to 8 bits.
        EXPECT_EQ(img, pixels);
        // Entry 1 exists at each of the three depths. Its red 16 comes back as 4 and its green 239
        // as 59.
        EXPECT_EQ(pal[3 * 1 + 0], 16 >> 2);
        EXPECT_EQ(pal[3 * 1 + 1], (255 - 16) >> 2);
    }
}

TEST(PngScreenshot, UnwritablePlacesAreReported)
{
    std::vector<u8> pal = test_palette();
    std::vector<u8> img = test_image(320, 200, 4);
    size_t mark = log_mark();
    // Two kinds of failure are told apart: 0 when the file cannot be opened, -1 when writing to an
    // open file fails.
    EXPECT_EQ(LqPngSave("no_dir_here/x.png", img.data(), 320, 200, pal.data(), 1), 0);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqPngSave: no_dir_here/x.png: cannot open: No such file or directory"),
        std::string::npos);

    // A full device: the failure is reported, not success, and the device
    // stays where it is.
    mark = log_mark();
    // On Linux /dev/full opens normally and then fails writes with a no-space error, which reaches
    // the path after a successful open.
    EXPECT_EQ(LqPngSave("/dev/full", img.data(), 320, 200, pal.data(), 1), -1);
    EXPECT_NE(log_since(mark).find("Vuvoz: LqPngWrite: could not write image data"), std::string::npos);
    EXPECT_TRUE(file_exists("/dev/full"));
    EXPECT_EQ(LqIffSave("/dev/full", img.data(), 320, 200, pal.data(), 1), -1);
    EXPECT_TRUE(file_exists("/dev/full"));
}

// IFF numbers are big-endian. Each char goes through u8 first, because a signed char of 0x80 or
// more would be sign-extended and spoil the higher bytes.
u32 be32(const std::string &s, size_t at)
{
    return ((u32)(u8)s[at] << 24) | ((u32)(u8)s[at + 1] << 16) | ((u32)(u8)s[at + 2] << 8) | (u8)s[at + 3];
}

u32 be16(const std::string &s, size_t at)
{
    return ((u32)(u8)s[at] << 8) | (u8)s[at + 1];
}

TEST(IffPicture, ChunksAreWellFormed)
{
    struct Size {
        // The two small sizes produce odd chunks. 13 x 7 has a BODY of 91 bytes; 9 x 9 has a BODY
        // of 81 and a TINY of 3 * 3 + 4 = 13. Both kinds therefore need a pad byte.
        int w, h;
    } sizes[] = {{320, 200}, {13, 7}, {9, 9}};
    std::vector<u8> pal = test_palette();
    for (const Size &sz : sizes) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        std::vector<u8> img = test_image(sz.w, sz.h, 5);
        ASSERT_EQ(LqIffSave("pic.lbm", img.data(), sz.w, sz.h, pal.data(), 1), 1);
        std::string f = read_text_file("pic.lbm");
        ASSERT_EQ(f.size(), LqIffFileSize(sz.w, sz.h));
        ASSERT_EQ(f.substr(0, 4), "FORM");
        // The FORM size leaves out its own 8-byte header: 68828 for the 68836-byte file of a 320 x
        // 200 picture.
        ASSERT_EQ(be32(f, 4) + 8, f.size());
        ASSERT_EQ(f.substr(8, 4), "PBM ");
        // Walk the chunks: every declared size must match what follows.
        size_t at = 12;
        std::vector<std::string> seen;
        while (at + 8 <= f.size()) {
            std::string id = f.substr(at, 4);
            u32 size = be32(f, at + 4);
            size_t data = at + 8;
            // Fatal, because the branches below index the data by this size.
            ASSERT_LE(data + size, f.size()) << id;
            seen.push_back(id);
            if (id == "BMHD") {
                ASSERT_EQ(size, 20u);
                EXPECT_EQ(be16(f, data), (u32)sz.w);
                EXPECT_EQ(be16(f, data + 2), (u32)sz.h);
                // Byte 8 is the number of planes and byte 10 the compression, where 0 means none.
                EXPECT_EQ((u8)f[data + 8], 8);
                EXPECT_EQ((u8)f[data + 10], 0);
            } else if (id == "CMAP") {
                ASSERT_EQ(size, 768u);
                for (int i = 0; i < 768; i++)
                    ASSERT_EQ((u8)f[data + i], (u8)(pal[i] << 2));
            } else if (id == "TINY") {
                u32 tw = be16(f, data), th = be16(f, data + 2);
                // The thumbnail has a quarter of each dimension, rounded up: 13 x 7 gives 4 x 2.
                EXPECT_EQ(tw, (u32)(sz.w + 3) / 4);
                EXPECT_EQ(th, (u32)(sz.h + 3) / 4);
                ASSERT_EQ(size, tw * th + 4);
                // The thumbnail takes the first pixel of each 4 x 4 block without averaging. For 9
                // x 9 its last sample (2, 2) is the picture's last pixel (8, 8).
                for (u32 y = 0; y < th; y++)
                    for (u32 x = 0; x < tw; x++)
                        ASSERT_EQ((u8)f[data + 4 + y * tw + x], img[4 * y * sz.w + 4 * x]);
            } else if (id == "BODY") {
                ASSERT_EQ(size, (u32)(sz.w * sz.h));
                EXPECT_EQ(memcmp(f.data() + data, img.data(), img.size()), 0);
            }
            // A chunk of odd size is followed by one pad byte that its size field does not count;
            // without this step the next id would be read one byte early.
            at = data + size + (size & 1);
        }
        // Nothing may trail the last chunk, and its pad byte has to be in the file. For 9 x 9 the
        // walk ends at 928.
        EXPECT_EQ(at, f.size());
        EXPECT_EQ(seen, (std::vector<std::string>{"BMHD", "CMAP", "TINY", "BODY"}));
        // An independent reader, where the system has one, decodes the file
        // into a picture of the same size with the palette's colours.
        if (access("/usr/bin/ilbmtoppm", X_OK) == 0) {
            std::string cwd = std::filesystem::current_path().string();
            ProcessResult r = run_program("/usr/bin/ilbmtoppm", {"pic.lbm"}, cwd, {}, 0, 20000);
            EXPECT_EQ(r.exit_code, 0) << r.out;
            std::string head = "P6\n" + std::to_string(sz.w) + " " + std::to_string(sz.h) + "\n255\n";
            // The header is searched for, so other text in front of it in the captured output does
            // no harm.
            size_t p6 = r.out.find(head);
            ASSERT_NE(p6, std::string::npos) << r.out.substr(0, 200);
            const u8 *px = (const u8 *)r.out.data() + p6 + head.size();
            // Checked before the loop, which reads three bytes for each pixel.
            ASSERT_GE(r.out.size() - p6 - head.size(), (size_t)(3 * sz.w * sz.h));
            for (int i = 0; i < sz.w * sz.h; i++) {
                u8 c = img[i];
                ASSERT_EQ(px[3 * i], (u8)(pal[3 * c] << 2)) << i;
                ASSERT_EQ(px[3 * i + 2], (u8)(pal[3 * c + 2] << 2)) << i;
            }
        }
    }
    // The figures of a 320 x 200 picture.
    EXPECT_EQ(LqIffFileSize(320, 200), 68836u);
}

// A picture whose form size would not fit in 32 bits is refused before any
// of it is read or written.
TEST(IffPicture, PictureTooLargeForTheFormIsRefused)
{
    std::vector<u8> pal = test_palette();
    // One byte is enough: the huge picture has to be refused before its pixels are touched, and
    // the small one is 1 x 1.
    u8 pixel = 0;
    FILE *fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    // The pixels alone, 65535 * 65535 = 4294836225, would still fit in 32 bits; the thumbnail of
    // 16384 * 16384 takes the sum over the limit.
    EXPECT_EQ(LqIffWrite(fp, &pixel, 65535, 65535, pal.data()), -1);
    EXPECT_EQ(ftell(fp), 0L);
    // A small picture on the same file is written as usual.
    EXPECT_EQ(LqIffWrite(fp, &pixel, 1, 1, pal.data()), 1);
    // 840 bytes: 816 up to the end of CMAP, then 14 for TINY and 10 for BODY, each with a pad
    // byte.
    EXPECT_EQ((u32)ftell(fp), LqIffFileSize(1, 1));
    fclose(fp);
}

void put32(std::string &s, u32 v)
{
    // Most significant byte first, so 0x1234 becomes 00 00 12 34. The counter has to be signed, as
    // the loop ends when it reaches -8.
    for (int sh = 24; sh >= 0; sh -= 8)
        s.push_back((char)(v >> sh));
}

void put16(std::string &s, u32 v)
{
    s.push_back((char)(v >> 8));
    s.push_back((char)v);
}

// Builds the first 40 bytes of a picture: the form header and a complete BMHD chunk. Callers
// append further chunks. The form size 0x1234 does not match the real length; HeaderReader expects
// it back as stored.
std::string iff_header(const char *type)
{
    std::string s = "FORM";
    put32(s, 0x1234);
    s += type;
    s += "BMHD";
    put32(s, 20);
    put16(s, 100);
    put16(s, 50);
    put16(s, 3);
    // -2 in 16-bit two's complement; the reader has to return Y as a signed value.
    put16(s, 0xFFFE);
    // The length is given because the literal contains zero bytes, and without it the string would
    // end after the first byte.
    s += std::string("\x08\x00\x00\x00", 4);
    put16(s, 0);
    s.push_back(10);
    s.push_back(11);
    put16(s, 100);
    put16(s, 50);
    return s;
}

void write_file(const char *name, const std::string &data)
{
    // The function returns void because ASSERT_NE leaves through a bare return.
    FILE *fp = fopen(name, "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(data.data(), 1, data.size(), fp);
    fclose(fp);
}

TEST(IffPicture, HeaderReader)
{
    std::string s = iff_header("ILBM");
    s += "ANNO";
    // An odd chunk size: the zero pushed after hello is the pad byte, and DPI is found only if the
    // reader steps over it.
    put32(s, 5);
    s += "hello";
    s.push_back(0);
    s += "DPI ";
    put32(s, 4);
    put32(s, 0x00480048);
    write_file("head.iff", s);
    TqIffHeader hdr;
    // Filled with ones so that a field the reader leaves alone cannot match, above all
    // PaletteRead, which is expected to be 0.
    memset(&hdr, 0xFF, sizeof(hdr));
    ASSERT_EQ(LqIffLoad("head.iff", nullptr, &hdr), 1);
    EXPECT_EQ(hdr.FormSize, 0x1234u);
    EXPECT_EQ(hdr.Width, 100);
    EXPECT_EQ(hdr.Height, 50);
    EXPECT_EQ(hdr.X, 3);
    EXPECT_EQ(hdr.Y, -2);
    EXPECT_EQ(hdr.XAspect, 10);
    EXPECT_EQ(hdr.YAspect, 11);
    EXPECT_EQ(hdr.PaletteRead, 0);

    // Only the header: no chunk follows it.
    write_file("bare.iff", iff_header("PBM "));
    EXPECT_EQ(LqIffLoad("bare.iff", nullptr, &hdr), -1);
    // A palette or image chunk is not decoded here.
    std::vector<u8> pal = test_palette();
    std::vector<u8> img = test_image(16, 8, 6);
    ASSERT_EQ(LqIffSave("full.lbm", img.data(), 16, 8, pal.data(), 1), 1);
    // The result is -1, yet the header has been filled in by then: Width changes from the 100 of
    // the earlier file to 16.
    EXPECT_EQ(LqIffLoad("full.lbm", nullptr, &hdr), -1);
    EXPECT_EQ(hdr.Width, 16);
    // Not an IFF picture at all.
    write_file("junk.iff", std::string(64, 'x'));
    EXPECT_EQ(LqIffLoad("junk.iff", nullptr, &hdr), -1);
    // The scratch buffer was given back every time.
    EXPECT_EQ(buffer_locked, 0);
}

TEST(BufferedReader, ReadsAndSkipsAcrossFills)
{
    std::string data(10000, '\0');
    // The bytes 256 positions apart differ by one, so a read that lands a whole block away from
    // its place is noticed.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (char)(i * 31 + i / 256);
    write_file("stream.bin", data);

    TqFileHandle fh = LqFileOpen("stream.bin", LQ_FILE_MODE_READ_ONLY);
    ASSERT_NE(fh, LQ_FILE_INVALID);
    ASSERT_EQ(LqBufferFileSetup(fh), 1);
    // The first set-up holds the scratch buffer until LqBufferFileReset, so both a second set-up
    // and a direct lock are refused meanwhile.
    EXPECT_EQ(LqBufferFileSetup(fh), -1); // one reading at a time
    u8 *b;
    u32 n;
    EXPECT_EQ(LqBufferLock(&b, &n), -1);
    EXPECT_EQ(b, nullptr);

    std::vector<u8> got(5000);
    ASSERT_EQ(LqBufferFileRead(got.data(), 10), 1);
    ASSERT_EQ(LqBufferFileRead(got.data(), 5000), 1); // larger than the buffer
    EXPECT_EQ(memcmp(got.data(), data.data() + 10, 5000), 0);
    // 10 + 5000 bytes have been read, so the skip ends at 9510. The byte there and the 489 after
    // it bring the total to exactly 10000.
    ASSERT_EQ(LqBufferFileSkip(4500), 1);
    EXPECT_EQ(LqBufferFileReadByte(), (u8)data[9510]);
    ASSERT_EQ(LqBufferFileRead(got.data(), 489), 1);
    EXPECT_EQ(memcmp(got.data(), data.data() + 9511, 489), 0);
    // Bytes come back as 0 to 255, which leaves -1 free to mean the end of the file.
    EXPECT_EQ(LqBufferFileReadByte(), -1);
    EXPECT_EQ(qv_finished, 1);
    EXPECT_EQ(LqBufferFileRead(got.data(), 1), -1);
    EXPECT_EQ(LqBufferFileReset(), 1);
    EXPECT_EQ(LqBufferFileReset(), -1);

    // A skip over whole buffers seeks past them.
    ASSERT_EQ(LqFileSeek(fh, 0, LQ_FILE_SEEK_START), 0);
    ASSERT_EQ(LqBufferFileSetup(fh), 1);
    ASSERT_EQ(LqBufferFileSkip(9000), 1);
    EXPECT_EQ(LqBufferFileReadByte(), (u8)data[9000]);
    // 9001 + 5000 is beyond the 10000 bytes. The reader still holds the buffer after this failure
    // and has to be reset.
    EXPECT_EQ(LqBufferFileSkip(5000), -1); // past the end
    EXPECT_EQ(LqBufferFileReset(), 1);
    LqFileClose(fh);

    // An empty file gives nothing to read, and the buffer goes back.
    write_file("empty.bin", "");
    fh = LqFileOpen("empty.bin", LQ_FILE_MODE_READ_ONLY);
    ASSERT_NE(fh, LQ_FILE_INVALID);
    // A failed set-up unlocks the buffer itself, so no reset follows here.
    EXPECT_EQ(LqBufferFileSetup(fh), -1);
    EXPECT_EQ(buffer_locked, 0);
    LqFileClose(fh);
}

TEST(BufferedReader, ScratchBufferHandOut)
{
    static u8 mine[8192];
    static u8 tiny[100];
    // A buffer of 100 bytes is too small to be accepted, and the default stays in place.
    EXPECT_EQ(LqBufferSet(tiny, sizeof(tiny)), -1);
    EXPECT_EQ(LqBufferRelease(), -1); // the default is in use
    ASSERT_EQ(LqBufferSet(mine, sizeof(mine)), 1);
    // A replacement has to be released before another can be set, even when it is the same memory.
    EXPECT_EQ(LqBufferSet(mine, sizeof(mine)), -1);
    u8 *b;
    u32 n;
    ASSERT_EQ(LqBufferLock(&b, &n), 1);
    EXPECT_EQ(b, mine);
    EXPECT_EQ(n, 8192u);
    // Releasing is refused while the buffer is locked, since the holder still has its address.
    EXPECT_EQ(LqBufferRelease(), -1); // handed out
    EXPECT_EQ(LqBufferUnlock(), 1);
    EXPECT_EQ(LqBufferUnlock(), -1);
    EXPECT_EQ(LqBufferRelease(), 1);
    // After the release a lock hands out the default buffer again.
    ASSERT_EQ(LqBufferLock(&b, &n), 1);
    EXPECT_EQ(b, default_buffer);
    EXPECT_EQ(n, (u32)LQ_SCRATCH_BUFFER_SIZE);
    // Leaves the buffer unlocked for the tests that run later in the same process.
    LqBufferUnlock();
}

} // namespace

::testing::Environment *const png_env = add_temp_dir_log_env("png");
