// mkfuzzseeds <dir>: writes the seed corpora of the fuzz targets into
// <dir>/<target name>/, made with the project's own writers: RNC files from
// the tests' independent packer, configuration texts from the fixtures.
// Writing again gives the same files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fx_bytes.h"
#include "fx_conf.h"
#include "fx_primveh.h"
#include "rnc_pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text lines mixed with binary records, as game data files are.
Bytes mixed_data(size_t n, uint32_t seed)
{
    static const char *words[] = {"agent ", "mission ", "weapon ", "city ", "\n", "= ", "42 "};
    Bytes out;
    uint32_t s = seed;
    auto rnd = [&]() { return (s = s * 1103515245u + 12345u) >> 8; };
    while (out.size() < n) {
        if (rnd() % 3 == 0) {
            uint32_t len = 4 + rnd() % 24;
            for (uint32_t i = 0; i < len; i++)
                out.push_back((uint8_t)((i % 4 == 0) ? rnd() : (i & 0x0F)));
        } else {
            const char *word = words[rnd() % 7];
            out.insert(out.end(), word, word + strlen(word));
        }
    }
    out.resize(n);
    return out;
}

// The RNC target's input: a mode byte, then the file (mode bit 7 clear) or,
// with bit 7 set, two bytes of unpacked length and the packed stream alone.
Bytes rnc_seed(uint8_t mode, const Bytes &file)
{
    Bytes out{mode};
    if (mode & 0x80) {
        out.push_back(file[6]);
        out.push_back(file[7]);
        out.insert(out.end(), file.begin() + 18, file.end());
    } else {
        out.insert(out.end(), file.begin(), file.end());
    }
    return out;
}

bool put(const std::filesystem::path &dir, const std::string &name, const Bytes &bytes)
{
    return fx_write_file(dir, name, bytes) == 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "Usage: %s <dir>\nWrites the fuzz targets' seed corpora into <dir>.\n",
                     argc > 0 ? argv[0] : "mkfuzzseeds");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    bool ok = true;

    // RNC: packed files of every shape the packer makes, whole and as bare
    // streams, and a truncated one under the relaxed options.
    const std::filesystem::path rnc = root / "fuzz_rnc";
    rnc_test::PackOptions many_blocks;
    many_blocks.max_subblocks = 3;
    rnc_test::PackOptions literals_only;
    literals_only.use_matches = false;
    const Bytes text = mixed_data(1500, 1);
    const Bytes run(600, 0x55);
    const Bytes tiny = {'R', 'N', 'C'};
    const Bytes packed_text = rnc_test::rnc_pack(text);
    const Bytes packed_blocks = rnc_test::rnc_pack(mixed_data(700, 2), many_blocks);
    const Bytes packed_literals = rnc_test::rnc_pack(mixed_data(200, 3), literals_only);
    const Bytes packed_run = rnc_test::rnc_pack(run);
    const Bytes packed_tiny = rnc_test::rnc_pack(tiny);
    Bytes truncated(packed_text.begin(), packed_text.begin() + (long)packed_text.size() / 2);
    ok &= put(rnc, "text.rnc", rnc_seed(0x00, packed_text));
    ok &= put(rnc, "blocks.rnc", rnc_seed(0x00, packed_blocks));
    ok &= put(rnc, "literals.rnc", rnc_seed(0x00, packed_literals));
    ok &= put(rnc, "run.rnc", rnc_seed(0x00, packed_run));
    ok &= put(rnc, "tiny.rnc", rnc_seed(0x00, packed_tiny));
    ok &= put(rnc, "text-stream.bin", rnc_seed(0x80, packed_text));
    ok &= put(rnc, "blocks-stream.bin", rnc_seed(0x80, packed_blocks));
    ok &= put(rnc, "run-stream-relaxed.bin", rnc_seed(0x80 | 0x3F, packed_run));
    ok &= put(rnc, "truncated-relaxed.rnc", rnc_seed(0x3F, truncated));
    ok &= put(rnc, "plain.bin", rnc_seed(0x00, text));

    // The .ini lexer: the installation's configuration texts.
    const std::filesystem::path ini = root / "fuzz_ini";
    auto text_bytes = [](const std::string &s) { return Bytes(s.begin(), s.end()); };
    ok &= put(ini, "config.ini", text_bytes(fx_config_ini_text()));
    ok &= put(ini, "rules.ini", text_bytes(fx_rules_ini_text()));
    ok &= put(ini, "weapons.ini", text_bytes(fx_weapons_ini_text()));
    ok &= put(ini, "campaign.ini", text_bytes(fx_campaign_ini_text()));
    // The template-object reader: the sample set, a small set with an animated
    // quad, and the empty file.
    const std::filesystem::path prim = root / "fuzz_primveh";
    ok &= put(prim, "sample.obj", fx_primveh_bytes(fx_primveh_sample()));
    FxPrimFile small;
    small.floor_textures.resize(2);
    small.face_textures.resize(2);
    small.floor_textures[1].Page = 2;
    fx_prim_add_box(small, 40, 20, 60, 1, 1);
    small.faces4[0].Flags |= FACE_FLAG_ANIMATED;
    small.faces4[0].Texture = 10;
    small.faces4[1].Flags |= FACE_FLAG_POLE;
    ok &= put(prim, "small.obj", fx_primveh_bytes(small));
    ok &= put(prim, "empty.obj", Bytes{1, 0, 0, 0});
    if (!ok)
        return 1;
    std::printf("mkfuzzseeds: wrote the seed corpora into \"%s\"\n", root.c_str());
    return 0;
}
