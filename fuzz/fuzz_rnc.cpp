// libFuzzer target for the RNC method 1 unpacker.
// Input: one byte of mode, then the file. Mode bit 7 set: the bytes become the
// packed stream behind a made-up header whose packed CRC is right, so that
// the fuzzer reaches the Huffman and LZ decoding; bits 0-5 are unpacker
// options (each relaxes one check; none may lead outside the buffers).
#include <cstdint>
#include <cstring>
#include <vector>

#include "lqbase.h"
#include "lqmemory.h"
#include "lqrnc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    data++;
    size--;
    std::vector<uint8_t> file;
    if (mode & 0x80) {
        // ulen from the first two bytes, the rest is the packed stream.
        if (size < 2)
            return 0;
        uint32_t ulen = (uint32_t)data[0] << 8 | data[1];
        const uint8_t *stream = data + 2;
        uint32_t plen = (uint32_t)(size - 2);
        uint16_t pcrc = rnc_crc(stream, plen);
        const uint8_t hdr[18] = {'R', 'N', 'C', 1,
                                 (uint8_t)(ulen >> 24), (uint8_t)(ulen >> 16), (uint8_t)(ulen >> 8), (uint8_t)ulen,
                                 (uint8_t)(plen >> 24), (uint8_t)(plen >> 16), (uint8_t)(plen >> 8), (uint8_t)plen,
                                 0, 0, (uint8_t)(pcrc >> 8), (uint8_t)pcrc, 0, 0};
        file.assign(hdr, hdr + 18);
        file.insert(file.end(), stream, stream + plen);
    } else {
        file.assign(data, data + size);
    }
    // Exactly sized buffers, so that any access past them is caught.
    uint32_t ulen = file.size() >= 8 ? ((uint32_t)file[4] << 24 | (uint32_t)file[5] << 16 |
                                        (uint32_t)file[6] << 8 | file[7])
                                     : 0;
    uint32_t out_len = ulen <= (1u << 16) ? ulen : 64;
    std::vector<uint8_t> in_copy(file);
    std::vector<uint8_t> out(out_len ? out_len : 1);
    rnc_unpack(in_copy.data(), (uint32_t)in_copy.size(), out.data(), out_len, mode & 0x3F);

    // In place as the loader does it, with fewer bytes loaded than the room.
    if (!file.empty() && out_len >= file.size()) {
        std::vector<uint8_t> buf(out_len ? out_len : 1);
        memcpy(buf.data(), file.data(), file.size());
        UnpackM1(buf.data(), out_len, (uint32_t)file.size());
    }
    return 0;
}
