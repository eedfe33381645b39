// RNC method 1 packer: greedy LZ77 with hash chains, three canonical Huffman
// tables per block, a bit stream of little-endian 16-bit words read from the
// least significant bit, literal bytes placed between the words.
#include "rnc_pack.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace rnc_test {

namespace {

// Reflected CRC starting from 0: each byte goes into the low end and eight shifts to the right
// follow. The single byte 1 gives 0xC0C1.
uint16_t crc16_arc_bitwise(const uint8_t *p, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    return crc;
}

// Symbol of a number: 0 and 1 stand for themselves, otherwise the bit length.
int symbol_of(uint32_t v)
{
    if (v < 2)
        return (int)v;
    // Counts the shifts until nothing is left: 5 (binary 101) gives 3, and 2 gives 2.
    int s = 0;
    while (v >> s)
        s++;
    return s;
}

// nsym is the highest used symbol plus one, so unused symbols below it stay in the table with
// length 0.
struct Table {
    int nsym = 0;
    std::array<uint8_t, 32> len{};
    std::array<uint32_t, 32> code{};
};

// Huffman code lengths limited to 15 bits.
Table build_table(const std::array<uint32_t, 32> &freq_in)
{
    Table t;
    std::array<uint32_t, 32> freq = freq_in;
    for (int s = 0; s < 32; s++)
        if (freq[s])
            t.nsym = s + 1;
    // Nothing to code, as for distances in a block without matches: the table stays empty and is
    // written as a bare count of 0.
    if (t.nsym == 0)
        return t;
    // Each pass builds a whole tree; if a code comes out longer than 15 bits, the counts are
    // flattened and the tree is built again.
    for (;;) {
        // Plain Huffman over the used symbols.
        struct Node {
            uint64_t w;
            int parent;
        };
        std::vector<Node> nodes;
        std::vector<int> leaf(32, -1);
        for (int s = 0; s < t.nsym; s++) {
            if (freq[s]) {
                leaf[s] = (int)nodes.size();
                nodes.push_back({freq[s], -1});
            }
        }
        std::vector<int> live;
        for (int i = 0; i < (int)nodes.size(); i++)
            live.push_back(i);
        while (live.size() > 1) {
            // Sorted anew each round so the two lightest nodes come first. There are at most 32
            // leaves, so the cost does not matter.
            std::sort(live.begin(), live.end(), [&](int a, int b) { return nodes[a].w < nodes[b].w; });
            int a = live[0], b = live[1];
            int p = (int)nodes.size();
            nodes.push_back({nodes[a].w + nodes[b].w, -1});
            nodes[a].parent = p;
            nodes[b].parent = p;
            live.erase(live.begin(), live.begin() + 2);
            live.push_back(p);
        }
        int maxlen = 0;
        for (int s = 0; s < t.nsym; s++) {
            t.len[s] = 0;
            if (leaf[s] < 0)
                continue;
            // The code length is the number of steps from the leaf up to the root, the only node
            // without a parent.
            int d = 0;
            for (int n = leaf[s]; nodes[n].parent >= 0; n = nodes[n].parent)
                d++;
            // A lone symbol is its own root at depth 0; it still needs one bit, since length 0
            // means unused.
            t.len[s] = (uint8_t)std::max(d, 1);
            maxlen = std::max(maxlen, (int)t.len[s]);
        }
        if (maxlen <= 15)
            break;
        // Halving rounds up, so a used symbol never drops to 0 and out of the table. The counts
        // draw closer together and the tree gets flatter, which ends the loop.
        for (auto &f : freq)
            if (f)
                f = (f + 1) / 2;
    }
    // Canonical codes: by length, then by symbol; bits reversed.
    uint32_t value = 0;
    // Lengths 1, 2, 2 get the values 0, 10 and 11 in binary. They are stored reversed, as 0, 01
    // and 11, because BitWriter sends the lowest bit first and a prefix code must start with its
    // top bit.
    for (int L = 1; L <= 15; L++) {
        for (int s = 0; s < t.nsym; s++) {
            if (t.len[s] != L)
                continue;
            uint32_t r = 0;
            for (int i = 0; i < L; i++)
                r |= ((value >> i) & 1u) << (L - 1 - i);
            t.code[s] = r;
            value++;
        }
        value <<= 1;
    }
    return t;
}

void write_table(BitWriter &bw, const Table &t)
{
    // Four bits per length are enough because build_table stops at 15.
    bw.bits((uint32_t)t.nsym, 5);
    for (int s = 0; s < t.nsym; s++)
        bw.bits(t.len[s], 4);
}

void write_number(BitWriter &bw, const Table &t, uint32_t v)
{
    // The symbol is coded, then the bits below the leading one follow plainly: 5 has symbol 3, and
    // its rest 5 - 4 = 1 goes out in two bits.
    int s = symbol_of(v);
    bw.bits(t.code[s], t.len[s]);
    if (s >= 2)
        bw.bits(v - (1u << (s - 1)), s - 1);
}

struct Token {
    // Literals are named by their place in the source, which must outlive the tokens.
    uint32_t lit_start;
    uint32_t lit_len;
    uint32_t dist;  // 0: no match (last sub-block of a block)
    uint32_t len;
};

} // namespace

void BitWriter::bit(uint32_t b)
{
    // A new word is opened only when a bit needs it, not when the old one fills up. Literals
    // written right after a sixteenth bit therefore come before the next word.
    if (used == 16) {
        slot = out.size();
        out.push_back(0);
        out.push_back(0);
        used = 0;
    }
    if (b)
        out[slot + (used >> 3)] |= (uint8_t)(1u << (used & 7));
    used++;
}

void BitWriter::bits(uint32_t value, int n)
{
    for (int i = 0; i < n; i++)
        bit((value >> i) & 1u);
}

void BitWriter::bytes(const uint8_t *p, size_t n)
{
    // The open word keeps its place and goes on filling behind these bytes; slot is an index, so
    // it stays good when the vector reallocates.
    out.insert(out.end(), p, p + n);
}

std::vector<uint8_t> rnc_wrap(const std::vector<uint8_t> &payload, uint32_t n, uint16_t ucrc)
{
    const uint32_t plen = (uint32_t)payload.size();
    const uint16_t pcrc = crc16_arc_bitwise(payload.data(), payload.size());
    // Header numbers are big-endian, unlike the words of the stream: a length of 0x12345 is stored
    // as 00 01 23 45. The second checksum covers the packed payload without the header.
    const uint8_t hdr[18] = {'R', 'N', 'C', 1,
                             (uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n,
                             (uint8_t)(plen >> 24), (uint8_t)(plen >> 16), (uint8_t)(plen >> 8), (uint8_t)plen,
                             (uint8_t)(ucrc >> 8), (uint8_t)ucrc, (uint8_t)(pcrc >> 8), (uint8_t)pcrc, 0, 0};
    std::vector<uint8_t> file(18 + payload.size());
    memcpy(file.data(), hdr, 18);
    if (!payload.empty())
        memcpy(file.data() + 18, payload.data(), payload.size());
    return file;
}

uint16_t crc16_arc(std::span<const uint8_t> data)
{
    return crc16_arc_bitwise(data.data(), data.size());
}

// Parses the whole input into tokens first, then writes them block by block, as each block's
// tables must be written before the data they code.
std::vector<uint8_t> rnc_pack(std::span<const uint8_t> data, const PackOptions &opts)
{
    const uint32_t n = (uint32_t)data.size();
    const uint8_t *src = data.data();

    // Greedy LZ77 parse into (literal run, match) pairs.
    std::vector<Token> tokens;
    const uint32_t HASH = 1u << 15;
    // head holds the newest position for each hash and prev links each position to the one before
    // it with the same hash; -1 ends a chain.
    std::vector<int32_t> head(HASH, -1);
    std::vector<int32_t> prev(n ? n : 1, -1);
    // Reads three bytes, so i + 2 must lie inside the data. Two different triples may share a
    // hash; the byte comparison below sorts that out.
    auto hash3 = [&](uint32_t i) {
        return ((uint32_t)src[i] * 506832829u ^ (uint32_t)src[i + 1] * 2654435761u ^ (uint32_t)src[i + 2] * 40503u) &
               (HASH - 1);
    };
    auto insert = [&](uint32_t i) {
        if (i + 2 < n) {
            uint32_t h = hash3(i);
            prev[i] = head[h];
            head[h] = (int32_t)i;
        }
    };
    uint32_t pos = 0, lit_start = 0;
    while (pos < n) {
        uint32_t best_len = 0, best_dist = 0;
        if (opts.use_matches && pos + 2 < n) {
            int32_t cand = head[hash3(pos)];
            int depth = 0;
            // Chains run from the newest position to older ones, so the distance only grows and
            // the first one beyond the window ends the search. At most 48 candidates are tried.
            while (cand >= 0 && depth++ < 48) {
                uint32_t d = pos - (uint32_t)cand;
                if (d > opts.window)
                    break;
                uint32_t l = 0;
                // The match may run into the bytes it is itself producing: in "aaaaaa" position 1
                // matches position 0 at distance 1 for 5 bytes.
                uint32_t lim = std::min(opts.max_match, n - pos);
                while (l < lim && src[cand + l] == src[pos + l])
                    l++;
                // Only a longer match replaces the best one, so among equals the nearest is kept.
                if (l > best_len) {
                    best_len = l;
                    best_dist = d;
                }
                cand = prev[(uint32_t)cand];
            }
        }
        if (best_len >= 3) {
            tokens.push_back({lit_start, pos - lit_start, best_dist, best_len});
            // Every position inside the match is entered too, so later matches can start there.
            for (uint32_t k = 0; k < best_len; k++)
                insert(pos + k);
            pos += best_len;
            lit_start = pos;
        } else {
            insert(pos);
            pos++;
        }
    }

    BitWriter bw;
    bw.bits(0, 2);  // two leading bits the unpacker passes over
    size_t t = 0;
    bool first = true;
    // Blocks: up to max_subblocks - 1 matched sub-blocks and a final run.
    while (first || t < tokens.size() || lit_start < n) {
        // Makes the loop run once for empty input, which still gets one block with an empty run.
        first = false;
        // At least one token goes into each block even when max_subblocks is 0 or 1, otherwise the
        // loop would not advance.
        size_t count = std::min<size_t>(tokens.size() - t, std::max<uint32_t>(opts.max_subblocks, 2) - 1);
        bool last_block = (t + count == tokens.size());
        // A block's last sub-block is a literal run without a match. In all but the last block
        // that run is empty.
        uint32_t tail_start = 0, tail_len = 0;
        if (last_block) {
            tail_start = lit_start;
            tail_len = n - lit_start;
        }
        std::array<uint32_t, 32> fr{}, fd{}, fl{};
        for (size_t k = t; k < t + count; k++) {
            // These must be the very numbers written below, distance less 1 and length less 2, or
            // a symbol would turn up without a code.
            fr[symbol_of(tokens[k].lit_len)]++;
            fd[symbol_of(tokens[k].dist - 1)]++;
            fl[symbol_of(tokens[k].len - 2)]++;
        }
        fr[symbol_of(tail_len)]++;
        Table tr = build_table(fr), td = build_table(fd), tl = build_table(fl);
        write_table(bw, tr);
        write_table(bw, td);
        write_table(bw, tl);
        // The final run counts as a sub-block, hence the extra one.
        bw.bits((uint32_t)(count + 1), 16);
        for (size_t k = t; k < t + count; k++) {
            const Token &tk = tokens[k];
            write_number(bw, tr, tk.lit_len);
            bw.bytes(src + tk.lit_start, tk.lit_len);
            write_number(bw, td, tk.dist - 1);
            write_number(bw, tl, tk.len - 2);
        }
        write_number(bw, tr, tail_len);
        bw.bytes(src + tail_start, tail_len);
        t += count;
        if (last_block)
            break;
    }
    // The unpacker wants a few bytes after the word it reads at a block's
    // start; zero padding keeps every block start clear of the end.
    for (int i = 0; i < 6; i++)
        bw.out.push_back(0);

    return rnc_wrap(bw.out, n, crc16_arc_bitwise(src, n));
}

} // namespace rnc_test
