// RNC method 1 unpacking (Huffman-coded LZ77 with an 18-byte header and two
// CRC-16 checks).
#pragma once
#include "lqtypes.h"

#define RNC_SIGNATURE 0x524E4301u  // "RNC" and method 1, big-endian
#define RNC_HEADER_LEN 18
#define RNC_MAX_LENGTH 0x40000000u

// Result codes of rnc_unpack.
enum RncResult : int {
    RNC_OK = 0,
    RNC_NOT_PACKED = -1,
    RNC_HUF_DECODE_ERROR = -2,
    RNC_FILE_SIZE_MISMATCH = -3,
    RNC_PACKED_CRC_ERROR = -4,
    RNC_UNPACKED_CRC_ERROR = -5,
    RNC_HEADER_VAL_ERROR = -6,
    RNC_HUF_EXCEEDS_RANGE = -7,
    RNC_NO_MEMORY = -8,  // the working copy could not be allocated
};

// Options of rnc_unpack: each relaxes one check.
enum RncOptions : u32 {
    RNC_IGNORE_FORMAT_ERROR = 0x01,
    RNC_IGNORE_PACKED_CRC = 0x02,
    RNC_IGNORE_UNPACKED_CRC = 0x04,
    RNC_IGNORE_INPUT_END = 0x08,
    RNC_IGNORE_HUF_DECODE = 0x10,
    RNC_IGNORE_SIZE_MISMATCH = 0x20,
};

// Unpacks a buffer in place: 0 when it does not begin with the signature,
// else the unpacked length or a negative RncResult. buffer_len is the room
// of the buffer (it must hold the unpacked length); loaded_len, when given,
// is how many of its bytes hold the packed file (the rest is never read).
s32 UnpackM1(void *buffer, u32 buffer_len, u32 loaded_len = 0xFFFFFFFFu);

// Unpacks packed (in_len bytes available, header included) into output
// (out_len bytes of room). Never reads or writes outside the two ranges.
s32 rnc_unpack(const u8 *packed, u32 in_len, u8 *output, u32 out_len, u32 options);

const char *rnc_error(s32 code);
// CRC-16/ARC (reflected 0xA001, initial 0).
u16 rnc_crc(const u8 *data, u32 length);
