// libFuzzer target for language text archives: the input is a u16 length,
// that many bytes of ".idx", and the ".wad". Both are written to files as the
// campaign's archive and every look-up runs: fixed names, the names the rows
// carry, short and long buffers, the string helpers over the entries' texts,
// and the objective texts read into a region of exactly their size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "campaign.h"
#include "dirs.h"
#include "lvobjdisp.h"
#include "wadfile.h"

namespace {

std::string dir;

void put_file(const std::string &name, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(name.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void look_up(const char *name, const char *base)
{
    static char buf[8192 + 1];
    u32 full = 0;
    for (u32 room : {0u, 7u, 8192u}) {
        s32 got = load_file_wad(name, base, buf, room, &full);
        if (got < 0)
            continue;
        if ((u32)got > room || (u32)got > full)
            std::abort();
        buf[got] = '\0';
        strtocapwords(buf);
        fontstrtoupper(buf);
        char seg[16];
        const char *rest = buf;
        for (int k = 0; k < 8 && rest != nullptr && *rest != '\0'; k++)
            rest = extract_path_segment(rest, seg, sizeof(seg));
    }
    TqFileHandle h = open_file_from_wad(name, base);
    if (h != LQ_FILE_INVALID)
        LqFileClose(h);
}

// Every entry of the objective table lies in the region and ends there.
void check_objective_texts(const u8 *region, s32 used)
{
    if (used < 0 || (used > 0 && used <= OBJECTIVE_TEXT_BUF_SIZE && objective_text[1] == nullptr))
        std::abort();
    if (objective_text[0] != nullptr)
        std::abort();
    for (const char *p : objective_text) {
        if (p == nullptr)
            continue;
        if ((const u8 *)p < region || (const u8 *)p >= region + OBJECTIVE_TEXT_BUF_SIZE)
            std::abort();
        if (std::memchr(p, 0, (size_t)(region + OBJECTIVE_TEXT_BUF_SIZE - (const u8 *)p)) == nullptr)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (dir.empty()) {
        char tmpl[] = "/tmp/kv_fuzz_wad_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            std::abort();
        dir = tmpl;
        std::snprintf(game_dir_language, sizeof(game_dir_language), "%s", dir.c_str());
    }
    size_t idx_len = (size >= 2) ? (size_t)(data[0] | (data[1] << 8)) : 0;
    const uint8_t *p = data + ((size >= 2) ? 2 : size);
    size_t rest = size - (size_t)(p - data);
    if (idx_len > rest)
        idx_len = rest;
    std::string base = dir + "/alltext-" + current_campaign_text_mark();
    put_file(base + ".idx", p, idx_len);
    put_file(base + ".wad", p + idx_len, rest - idx_len);
    const char *names[] = {"OBJ.TXT", "textdata/city.txt", "ABCDEFGH.TXT", "abcdefghi.txt", "", "a/b/"};
    for (const char *n : names)
        look_up(n, base.c_str());
    for (size_t r = 0; r + WAD_INDEX_ROW_SIZE <= idx_len && r < 20 * 32; r += WAD_INDEX_ROW_SIZE) {
        char name[WAD_ENTRY_NAME_LEN + 1];
        std::memcpy(name, p + r, WAD_ENTRY_NAME_LEN);
        name[WAD_ENTRY_NAME_LEN] = '\0';
        look_up(name, base.c_str());
    }
    // The region is allocated at its exact size so that a write past it is seen.
    static u8 *region = new u8[OBJECTIVE_TEXT_BUF_SIZE];
    check_objective_texts(region, read_objectives_text(region));
    return 0;
}
