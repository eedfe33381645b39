// libFuzzer target for save games: the input is loaded as a slot file as it
// stands, then its first byte picks a format version and the rest becomes a
// payload, written with a correct check value (and scrambled as an ordinary
// slot above version 8) so that the payload reader is reached.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "campaign.h"
#include "cities.h"
#include "game.h"
#include "lqlog.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "menus.h"
#include "options.h"
#include "savegame.h"

namespace {

std::vector<u8> buffer(SAVE_GAME_BUFFER_SIZE);
std::vector<u8> engine(CAMPAIGN_STRINGS_POOL_SIZE + 4096);
std::vector<Objective> used(USED_OBJECTIVES_COUNT);

void put_file(const std::vector<u8> &bytes)
{
    std::ofstream("qdata/savegame/Korvath0.sav", std::ios::binary | std::ios::trunc)
        .write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

void put_u32(std::vector<u8> &out, u32 v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((u8)(v >> (8 * i)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = [] {
        char tmpl[] = "/tmp/kvfuzzsaveXXXXXX";
        if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0)
            std::abort();
        std::filesystem::create_directories("qdata/savegame");
        std::filesystem::create_directories("conf");
        std::ofstream("conf/miss000.ini") << "[common]\nMissionsCount = 4\n[mission1]\n[mission2]\n[mission3]\n";
        engine_mem_alloc_ptr = engine.data();
        engine_mem_alloc_size = (u32)engine.size();
        game_used_objectives = used.data();
        save_game_buffer = buffer.data();
        num_cities = 3;
        return true;
    }();
    (void)once;
    char desc[SAVE_DESC_LEN];
    put_file(std::vector<u8>(data, data + size));
    load_game(1, desc);

    if (size == 0)
        return 0;
    const u32 version = data[0] % (SAVE_GAME_VERSION + 1);
    std::vector<u8> payload(data + 1, data + size);
    if (payload.size() > SAVE_GAME_BUFFER_SIZE)
        payload.resize(SAVE_GAME_BUFFER_SIZE);
    payload.resize((payload.size() + 7) / 8 * 8, 0);
    u32 check = save_buffer_hash(payload.data(), (u32)payload.size());
    if (version > SAVE_LAST_PLAIN_VERSION)
        check = save_game_encrypt(version, 1, payload.data(), (u32)payload.size());
    std::vector<u8> file(SAVE_DESC_LEN, 'D');
    put_u32(file, (u32)payload.size());
    put_u32(file, version);
    file.insert(file.end(), payload.begin(), payload.end());
    put_u32(file, check);
    put_file(file);
    load_game(1, desc);
    return 0;
}
