// A small RNC method 1 packer for tests and benchmarks, written from the
// format alone so that the unpacker is checked against an independent writer.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace rnc_test {

// CRC-16/ARC computed bit by bit (independent of the unpacker's table).
uint16_t crc16_arc(std::span<const uint8_t> data);

struct PackOptions {
    // Sub-blocks (literal run plus match) per block; small values give many
    // blocks and so exercise the block boundaries.
    uint32_t max_subblocks = 4096;
    // Longest match searched for, and how far back.
    uint32_t max_match = 4096;
    uint32_t window = 65536;
    // Matches are not used at all (every byte a literal) when false.
    bool use_matches = true;
};

// Bit writer of the packed stream: a 16-bit little-endian word slot is
// reserved at the end of the output when its first bit is written, bits fill
// it from the least significant one, literal bytes go straight to the end.
struct BitWriter {
    std::vector<uint8_t> out;
    size_t slot = 0;
    int used = 16;  // bits used in the current slot; 16: no open slot
    void bit(uint32_t b);
    void bits(uint32_t value, int n);
    void bytes(const uint8_t *p, size_t n);
};

// Puts the 18-byte header in front of a packed stream.
std::vector<uint8_t> rnc_wrap(const std::vector<uint8_t> &payload, uint32_t unpacked_len, uint16_t unpacked_crc);

// Packs data into a complete RNC method 1 file (18-byte header included).
std::vector<uint8_t> rnc_pack(std::span<const uint8_t> data, const PackOptions &opts = PackOptions());

} // namespace rnc_test
