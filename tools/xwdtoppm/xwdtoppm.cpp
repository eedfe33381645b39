// Converts the window dump that `xwd` writes of a true-colour window into a
// binary PPM picture on standard output. Only the layout X servers write for
// such windows is read: a Z-pixmap of 24 or 32 bits per pixel with colour
// masks. Usage: xwdtoppm < window.xwd > window.ppm
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

uint32_t be32(const unsigned char *p)
{
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Counts the zero bits below the mask's lowest set bit: 0xff0000 gives 16. A zero mask gives 32,
// too far to shift a 32-bit value, so main rejects such masks first.
int mask_shift(uint32_t mask)
{
    int s = 0;
    while (s < 32 && !((mask >> s) & 1))
        s++;
    return s;
}

// Returns 1 so that main can report and exit in one statement. Every call comes before the first
// write to stdout, so a rejected dump leaves no partial picture.
int fail(const char *why)
{
    fprintf(stderr, "xwdtoppm: %s\n", why);
    return 1;
}

} // namespace

int main()
{
    std::vector<unsigned char> d;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) {
        // Tested before the append, so the data can pass the limit by at most one buffer.
        if (d.size() > ((size_t)1 << 30))
            return fail("the dump is larger than 1 GiB");
        d.insert(d.end(), buf, buf + n);
    }
    // The header is 25 big-endian words followed by the window's name.
    if (d.size() < 100)
        return fail("the dump is shorter than its header");
    uint32_t h[25];
    for (int i = 0; i < 25; i++)
        h[i] = be32(&d[(size_t)i * 4]);
    const uint32_t header_size = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
    const uint32_t byte_order = h[7], bits_per_pixel = h[11], bytes_per_line = h[12];
    const uint32_t red_mask = h[13 + 1], green_mask = h[13 + 2], blue_mask = h[13 + 3], ncolours = h[19];
    if (version != 7 || format != 2)
        return fail("not a version 7 Z-pixmap dump");
    if (bits_per_pixel != 32 && bits_per_pixel != 24)
        return fail("only 24 and 32 bits per pixel are read");
    if (!red_mask || !green_mask || !blue_mask)
        return fail("the dump has no colour masks");
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return fail("the picture's size is out of range");
    // Rows may be longer than their pixels, as with padding: 5 pixels of 24 bits take 15 bytes,
    // but a row may hold 16. Hence rows are stepped by bytes_per_line, not by width.
    if ((uint64_t)bytes_per_line < (uint64_t)width * (bits_per_pixel / 8))
        return fail("a row is shorter than its pixels");
    // The pixels follow the header, name included, and 12 bytes for each colour entry. The 64-bit
    // sums can't wrap, so the size check below covers every row read later.
    const uint64_t start = (uint64_t)header_size + (uint64_t)ncolours * 12;
    if (start + (uint64_t)bytes_per_line * height > d.size())
        return fail("the dump is cut short");
    const int rs = mask_shift(red_mask), gs = mask_shift(green_mask), bs = mask_shift(blue_mask);
    const uint32_t bpp = bits_per_pixel / 8;
    std::vector<unsigned char> out;
    out.reserve((size_t)width * height * 3);
    for (uint32_t y = 0; y < height; y++) {
        const unsigned char *row = &d[(size_t)start + (size_t)y * bytes_per_line];
        for (uint32_t x = 0; x < width; x++) {
            const unsigned char *p = row + (size_t)x * bpp;
            uint32_t v = 0;
            // Builds the pixel from its top byte down. With bpp 4 and byte_order 0, p[3] lands at
            // bit 24 and p[0] at bit 0; a nonzero byte_order puts p[0] on top.
            for (uint32_t b = 0; b < bpp; b++)
                v |= (uint32_t)p[byte_order ? b : bpp - 1 - b] << (8 * (bpp - 1 - b));
            out.push_back((unsigned char)((v & red_mask) >> rs));
            out.push_back((unsigned char)((v & green_mask) >> gs));
            out.push_back((unsigned char)((v & blue_mask) >> bs));
        }
    }
    printf("P6\n%u %u\n255\n", width, height);
    fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
