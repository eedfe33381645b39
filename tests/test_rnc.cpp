// RNC method 1 unpacking: files from an independent packer, corrupt and
// truncated input, the loader's transparent unpacking and its log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core_test_env.h"
#include "lqfile.h"
#include "lqmemory.h"
#include "lqrnc.h"
#include "rnc_pack.h"

using bytes = std::vector<uint8_t>;

namespace {

uint32_t test_rand(uint32_t &s)
{
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

// Text lines mixed with binary records, as game data files are.
bytes mixed_data(size_t n, uint32_t seed)
{
    static const char *words[] = {"agent ", "mission ", "weapon ", "city ", "persuade ", "\n", "= ", "42 "};
    bytes out;
    uint32_t s = seed;
    while (out.size() < n) {
        if (test_rand(s) % 3 == 0) {
            uint32_t len = 8 + test_rand(s) % 64;
            for (uint32_t i = 0; i < len; i++)
                out.push_back((uint8_t)((i % 4 == 0) ? test_rand(s) : (i & 0x0F)));
        } else {
            for (int w = 0; w < 12; w++) {
                const char *word = words[test_rand(s) % 8];
                out.insert(out.end(), word, word + strlen(word));
            }
        }
    }
    out.resize(n);
    return out;
}

bytes noise_data(size_t n, uint32_t seed)
{
    bytes out(n);
    uint32_t s = seed;
    for (auto &b : out)
        b = (uint8_t)test_rand(s);
    return out;
}

s32 unpack_to(const bytes &packed, bytes &out)
{
    return rnc_unpack(packed.data(), (u32)packed.size(), out.data(), (u32)out.size(), 0);
}

// A stream whose literal table gives only the code 00, followed by the bits 11.
bytes undecodable_stream()
{
    rnc_test::BitWriter bw;
    bw.bits(0, 2);
    bw.bits(1, 5);  // literal table: one symbol
    bw.bits(2, 4);  // of length 2
    bw.bits(0, 5);  // empty distance table
    bw.bits(0, 5);  // empty length table
    bw.bits(1, 16);
    bw.bits(3, 2);
    for (int i = 0; i < 8; i++)
        bw.out.push_back(0);
    return bw.out;
}

// One literal byte "A", then a match reaching `dist` bytes back.
bytes far_match_stream(uint32_t dist)
{
    rnc_test::BitWriter bw;
    bw.bits(0, 2);
    // literal table: symbol 1 (the number 1) with length 1
    bw.bits(2, 5);
    bw.bits(0, 4);
    bw.bits(1, 4);
    // distance table: a single symbol s for dist - 1 (length 1)
    uint32_t v = dist - 1;
    int s = 0;
    while ((v >> s) != 0)
        s++;
    if (v < 2)
        s = (int)v;
    bw.bits((uint32_t)s + 1, 5);
    for (int i = 0; i < s; i++)
        bw.bits(0, 4);
    bw.bits(1, 4);
    // length table: symbol 0 (a length of 2) with length 1
    bw.bits(1, 5);
    bw.bits(1, 4);
    bw.bits(2, 16);  // two sub-blocks
    bw.bits(0, 1);   // literal run of 1
    const uint8_t a = 'A';
    bw.bytes(&a, 1);
    bw.bits(0, 1);  // distance symbol
    if (s >= 2)
        bw.bits(v - (1u << (s - 1)), s - 1);
    bw.bits(0, 1);  // length symbol
    bw.bits(0, 1);  // final literal run of 1
    bw.bytes(&a, 1);
    for (int i = 0; i < 8; i++)
        bw.out.push_back(0);
    return bw.out;
}

} // namespace

TEST(Rnc, Crc16OfAbcIs0x9738)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(rnc_crc(abc, 3), 0x9738);
    EXPECT_EQ(rnc_test::crc16_arc(abc), 0x9738);
    // The table-driven and the bitwise CRC agree on every byte value.
    bytes all(256);
    for (int i = 0; i < 256; i++)
        all[i] = (uint8_t)i;
    EXPECT_EQ(rnc_crc(all.data(), 256), rnc_test::crc16_arc(all));
}

TEST(Rnc, CrcAgreesWithBitwiseCrcAtEveryLengthAndAlignment)
{
    // Long buffers take the block-folding path and short ones the table;
    // every length around the block sizes and every start alignment.
    bytes data = noise_data(70000, 13);
    for (size_t off = 0; off < 4; off++) {
        for (size_t n = 0; n < 300; n++) {
            std::span<const uint8_t> part(data.data() + off, n);
            ASSERT_EQ(rnc_crc(part.data(), (u32)n), rnc_test::crc16_arc(part)) << "length " << n << " at " << off;
        }
    }
    for (size_t n : {4095u, 4096u, 65537u, 69999u}) {
        std::span<const uint8_t> part(data.data() + 1, n);
        EXPECT_EQ(rnc_crc(part.data(), (u32)n), rnc_test::crc16_arc(part)) << "length " << n;
    }
}

TEST(Rnc, ErrorTextsAndClamping)
{
    EXPECT_STREQ(rnc_error(0), "No error");
    EXPECT_STREQ(rnc_error(-4), "CRC error in packed data");
    EXPECT_STREQ(rnc_error(-7), "Huffman decode leads outside buffers");
    EXPECT_STREQ(rnc_error(-8), "Unknown error");
    EXPECT_STREQ(rnc_error(-1000), "Unknown error");
    EXPECT_STREQ(rnc_error(5), "No error");
}

TEST(Rnc, BufferWithoutSignatureIsUntouched)
{
    bytes plain = {'R', 'N', 'C', 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    bytes copy = plain;
    EXPECT_EQ(UnpackM1(plain.data(), (u32)plain.size()), 0);
    EXPECT_EQ(plain, copy);
}

struct RoundTripCase {
    const char *name;
    bytes data;
    rnc_test::PackOptions opts;
};

TEST(Rnc, PackedByIndependentPackerUnpacksExactly)
{
    rnc_test::PackOptions many_blocks;
    many_blocks.max_subblocks = 3;
    rnc_test::PackOptions literals_only;
    literals_only.use_matches = false;
    rnc_test::PackOptions long_matches;
    long_matches.max_match = 60000;
    bytes run(70000, 0x55);
    bytes far(3000);
    {
        bytes r = noise_data(1000, 7);
        far = r;
        far.resize(70000 + 1000);
        for (size_t i = 1000; i < far.size(); i++)
            far[i] = (uint8_t)(i * 7);
        far.insert(far.end(), r.begin(), r.end());  // repeats 71000 bytes back: beyond the window
        far.insert(far.end(), r.begin(), r.begin() + 500);
    }
    const RoundTripCase cases[] = {
        {"empty", {}, {}},
        {"one byte", {0x42}, {}},
        {"short text", bytes((const uint8_t *)"abcabcabcabcabcab", (const uint8_t *)"abcabcabcabcabcab" + 17), {}},
        {"mixed 200k", mixed_data(200000, 1), {}},
        {"mixed, three sub-blocks a block", mixed_data(20000, 2), many_blocks},
        {"random, literals only", noise_data(5000, 3), literals_only},
        {"long run, long matches", run, long_matches},
        {"window edge", far, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bytes packed = rnc_test::rnc_pack(c.data, c.opts);
        bytes out(c.data.size() + 1, 0xEE);  // one spare byte must stay untouched
        ASSERT_EQ(unpack_to(packed, out), (s32)c.data.size());
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), out.begin()));
        EXPECT_EQ(out.back(), 0xEE);
    }
}

TEST(Rnc, LoadAtUnpacksTransparently)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    bytes data = mixed_data(300000, 11);
    bytes packed = rnc_test::rnc_pack(data);
    ASSERT_LT(packed.size(), data.size());
    std::string name = dir / "packed.dat";
    ASSERT_EQ(LqFileSaveAt(name.c_str(), packed.data(), (s32)packed.size()), (s32)packed.size());
    ASSERT_EQ(LqFileLengthRnc(name.c_str()), (s32)data.size());
    bytes buf(data.size());
    EXPECT_EQ(LqFileLoadAt(name.c_str(), buf.data()), (s32)data.size());
    EXPECT_EQ(buf, data);
    EXPECT_EQ(log.text().find("Vuvoz"), std::string::npos);
}

// A bounded load keeps what fits and tells the whole length, packed or not.
TEST(Rnc, BoundedLoadKeepsWhatFitsAndTellsTheWholeLength)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    bytes data = mixed_data(5000, 3);
    bytes packed = rnc_test::rnc_pack(data);
    std::string pname = dir / "packed.dat", plname = dir / "plain.dat";
    ASSERT_EQ(LqFileSaveAt(pname.c_str(), packed.data(), (s32)packed.size()), (s32)packed.size());
    ASSERT_EQ(LqFileSaveAt(plname.c_str(), data.data(), (s32)data.size()), (s32)data.size());
    for (const std::string &name : {pname, plname}) {
        for (u32 room : {100u, 4999u, 5000u, 6000u}) {
            bytes buf(room + 1, 0xEE);
            EXPECT_EQ(LqFileLoadAtMax(name.c_str(), buf.data(), room), 5000) << name << " " << room;
            u32 kept = std::min(room, 5000u);
            EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + kept, data.begin())) << name << " " << room;
            EXPECT_EQ(buf[kept], 0xEE) << "nothing past what fits: " << name << " " << room;
        }
    }
    EXPECT_EQ(log.text().find("Vuvoz"), std::string::npos);
    bytes small(10);
    EXPECT_EQ(LqFileLoadAtMax((dir / "missing.dat").c_str(), small.data(), 10), -1);
    EXPECT_NE(log.text().find("LqFileLoadAtMax"), std::string::npos);
}

TEST(Rnc, FlippedBitIsPackedCrcErrorBeforeAnyOutput)
{
    bytes data = mixed_data(4000, 5);
    bytes packed = rnc_test::rnc_pack(data);
    packed[18 + packed.size() / 3] ^= 0x10;
    bytes out(data.size(), 0xEE);
    EXPECT_EQ(unpack_to(packed, out), RNC_PACKED_CRC_ERROR);
    EXPECT_EQ(out, bytes(data.size(), 0xEE));

    CoreTempDir dir;
    CoreScopedLog log(dir);
    std::string name = dir / "flipped.dat";
    core_write_bytes(name, packed);
    bytes buf(data.size());
    EXPECT_EQ(LqFileLoadAt(name.c_str(), buf.data()), -1);
    EXPECT_NE(log.text().find("Error: Vuvoz: LqFileLoadAt: " + name + ": could not decompress: CRC error in packed data\n"),
              std::string::npos);
}

TEST(Rnc, BadHeadersAndStreams)
{
    bytes data = mixed_data(3000, 9);
    bytes good = rnc_test::rnc_pack(data);
    bytes out(data.size());

    bytes huge = good;
    huge[4] = 0x40;
    huge[7] = 0x01;  // unpacked length 0x40000001
    bytes huge_out(16);
    EXPECT_EQ(rnc_unpack(huge.data(), (u32)huge.size(), huge_out.data(), 0xFFFFFFFFu, 0), RNC_HEADER_VAL_ERROR);

    bytes bad_crc = good;
    bad_crc[13] ^= 1;  // unpacked CRC
    EXPECT_EQ(unpack_to(bad_crc, out), RNC_UNPACKED_CRC_ERROR);

    bytes small_out(data.size() - 1);  // the output does not fit the caller's room
    EXPECT_EQ(unpack_to(good, small_out), RNC_HEADER_VAL_ERROR);

    bytes no_sig = good;
    no_sig[3] = 2;
    EXPECT_EQ(unpack_to(no_sig, out), RNC_NOT_PACKED);

    bytes one(1);
    bytes undecodable = rnc_test::rnc_wrap(undecodable_stream(), 1, 0);
    EXPECT_EQ(unpack_to(undecodable, one), RNC_HUF_DECODE_ERROR);

    // A match whose distance reaches before the output's start.
    bytes two(2);
    const uint8_t aa[] = {'A', 'A'};
    bytes far = rnc_test::rnc_wrap(far_match_stream(2), 4, 0);
    EXPECT_EQ(unpack_to(far, two), RNC_HEADER_VAL_ERROR);  // 4 bytes do not fit in 2
    bytes four(4);
    EXPECT_EQ(unpack_to(far, four), RNC_HUF_EXCEEDS_RANGE);
    // The same stream with a reachable distance is sound.
    bytes near_ok = rnc_test::rnc_wrap(far_match_stream(1), 4, rnc_test::crc16_arc(bytes(4, 'A')));
    EXPECT_EQ(unpack_to(near_ok, four), 4);
    EXPECT_EQ(four, bytes(4, 'A'));
    (void)aa;

    // Stream ending before the block's start: -7.
    bytes tiny = rnc_test::rnc_wrap(bytes{0, 0, 0, 0}, 10, 0);
    bytes ten(10);
    EXPECT_EQ(unpack_to(tiny, ten), RNC_HUF_EXCEEDS_RANGE);
}

TEST(Rnc, PackedLengthBeyondLoadedBytesFailsWithoutReadingPastThem)
{
    bytes data = mixed_data(50000, 21);
    bytes packed = rnc_test::rnc_pack(data);
    // Only part of the file is loaded; the header still claims the whole.
    u32 loaded = (u32)packed.size() / 2;
    bytes buf(data.size());
    memcpy(buf.data(), packed.data(), loaded);
    EXPECT_LT(UnpackM1(buf.data(), (u32)buf.size(), loaded), 0);
    bytes exact(packed.begin(), packed.begin() + loaded);
    EXPECT_EQ(rnc_unpack(exact.data(), (u32)exact.size(), buf.data(), (u32)buf.size(), 0), RNC_PACKED_CRC_ERROR);

    // A truncated file on disk, and a packed file longer than its unpacked
    // length (the loader reads only that many bytes): both fail cleanly.
    CoreTempDir dir;
    CoreScopedLog log(dir);
    std::string cut = dir / "cut.dat";
    core_write_bytes(cut, exact);
    EXPECT_EQ(LqFileLoadAt(cut.c_str(), buf.data()), -1);
    bytes noise = noise_data(100, 4);
    bytes noise_packed = rnc_test::rnc_pack(noise);
    ASSERT_GT(noise_packed.size(), noise.size());
    std::string longer = dir / "longer.dat";
    core_write_bytes(longer, noise_packed);
    bytes small(100);
    EXPECT_EQ(LqFileLoadAt(longer.c_str(), small.data()), -1);
    std::string text = log.text();
    EXPECT_NE(text.find("cut.dat: could not decompress: CRC error in packed data"), std::string::npos);
    EXPECT_NE(text.find("longer.dat: could not decompress: CRC error in packed data"), std::string::npos);
}

TEST(Rnc, WorkingCopyThatCannotBeAllocatedFailsTheUnpack)
{
    CoreTempDir dir;
    CoreScopedLog log(dir);
    LqMemoryReset();
    bytes data = mixed_data(20000, 3);
    bytes packed = rnc_test::rnc_pack(data);
    // Use up both blocks.
    std::vector<void *> held;
    for (u32 chunk = 1u << 20; chunk >= 16; chunk /= 2) {
        void *p;
        while ((p = LqMemoryAlloc(chunk)) != nullptr)
            held.push_back(p);
    }
    bytes buf(data.size());
    memcpy(buf.data(), packed.data(), packed.size());
    EXPECT_EQ(UnpackM1(buf.data(), (u32)buf.size(), (u32)packed.size()), RNC_NO_MEMORY);
    for (void *p : held)
        LqMemoryFree(p);
    EXPECT_EQ(UnpackM1(buf.data(), (u32)buf.size(), (u32)packed.size()), (s32)data.size());
    EXPECT_EQ(buf, data);
    LqMemoryReset();
}

TEST(Rnc, PackedFilesTooShortToHoldTheirOwnHeaderFailToLoad)
{
    // Packed files of 1 to 3 unpacked bytes: the loader reads that many bytes
    // of the packed file, too few for the unpacker to see the signature. They
    // fail with the header error, through both loaders.
    CoreTempDir dir;
    CoreScopedLog log(dir);
    std::string old_cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path);
    for (u32 n = 1; n <= 3; n++) {
        bytes data(n, (uint8_t)'x');
        bytes packed = rnc_test::rnc_pack(data);
        std::string name = "tiny" + std::to_string(n) + ".dat";
        core_write_bytes(dir / name, packed);
        ASSERT_EQ(LqFileLengthRnc(name.c_str()), (s32)n);
        bytes buf(n + 16, 0xEE);
        EXPECT_EQ(LqFileLoadAt(name.c_str(), buf.data()), -1) << n;
        EXPECT_NE(log.text().find("Error: Vuvoz: LqFileLoadAt: " + name + ": could not decompress: " +
                                  rnc_error(RNC_HEADER_VAL_ERROR)),
                  std::string::npos)
            << log.text();

        u8 *start = nullptr, *end = (u8 *)1;
        TqLoadFile row = {};
        snprintf(row.FName, sizeof(row.FName), "%s", name.c_str());
        row.Start = &start;
        row.SEnd = &end;
        EXPECT_EQ(LqDataLoad(&row), LQ_DATALOAD_NO_FILE) << n;
        EXPECT_EQ(start, nullptr);
        EXPECT_EQ(end, nullptr);
        EXPECT_EQ(row.SLength, 0);
    }
    std::filesystem::current_path(old_cwd);
}
