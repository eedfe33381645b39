// libFuzzer target for the bat-and-ball game's zone: the input's first byte
// is the length of the zone file ("maps/map001.b&b", 255: no file), then its
// bytes, then persons of five bytes each (cell X, cell Z, flags: bit 0 a
// player agent, bit 1 destroyed; current weapon; frames to play after
// placing it). The zone is read, every person is put on the map and the
// game plays its frames into texture page 4: the zone flag must agree with
// what stands in the zone, and nothing outside the game's area may change.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bat.h"
#include "dirs.h"
#include "engintxtr.h"
#include "game.h"
#include "lqscreen.h"
#include "lvfiles_map.h"
#include "map.h"
#include "memory_table.h"
#include "thing.h"
#include "thing_process.h"

namespace {

constexpr uint8_t GUARD = 0xA5;

struct World {
    std::string dir, maps, file;
    std::vector<uint8_t> heap = std::vector<uint8_t>(292228);
    std::vector<MapElement> map = std::vector<MapElement>(MAP_TILES_COUNT);
    std::vector<uint8_t> page = std::vector<uint8_t>(TEXTURE_PAGE_SIZE);
    World()
    {
        char tmpl[] = "/tmp/kvfuzzbnbXXXXXX";
        const char *d = mkdtemp(tmpl);
        if (d == nullptr)
            std::abort();
        dir = d;
        maps = dir + "/maps";
        file = maps + "/map001.b&b";
        if (mkdir(maps.c_str(), 0755) != 0)
            std::abort();
        // The corpus is read from the starting directory: the zone file is
        // found through the maps place instead of a change of directory.
        game_dirs[DirPlace_Maps].path = maps.c_str();
        game_user_heap = heap.data();
        game_my_big_map = map.data();
        vec_tmap[4] = page.data();
        lqDisplay.GraphicsScreenWidth = 640;
        init_search_spiral();
        bat_play_sample_fn = nullptr;
    }
};

bool outside_intact(const std::vector<uint8_t> &page)
{
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const bool inside = x >= 64 && x < 64 + BAT_WIDTH && y >= 160 && y < 160 + BAT_HEIGHT;
            if (!inside && page[(size_t)y * 256 + x] != GUARD)
                return false;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static World w;
    if (size < 1)
        return 0;
    std::memset(w.page.data(), GUARD, w.page.size());
    std::memset(w.map.data(), 0, w.map.size() * sizeof(MapElement));
    ingame = InGame{};
    init_things();
    build_same_type_headers();
    size_t at = 0;
    const uint8_t flen = data[at++];
    std::remove(w.file.c_str());
    if (flen != 255) {
        const size_t n = flen < size - at ? flen : size - at;
        FILE *f = std::fopen(w.file.c_str(), "wb");
        if (f == nullptr)
            std::abort();
        std::fwrite(data + at, 1, n, f);
        std::fclose(f);
        at += n;
    }
    load_map_bnb(1);
    if (bat_unknvalA_min < 0 || bat_unknvalA_max > 127 || bat_unknvalB_min < 0 || bat_unknvalB_max > 127)
        __builtin_trap();
    bool any_inside = false;
    for (int persons = 0; at + 5 <= size && persons < 64; persons++, at += 5) {
        const s16 i = get_new_thing();
        if (i == 0)
            break;
        Thing *p = &things[i];
        p->Type = TT_PERSON;
        p->X = (data[at] % 128) * 65536 + 32768;
        p->Z = (data[at + 1] % 128) * 65536 + 32768;
        p->Flag = ((data[at + 2] & 1) ? TngF_PlayerAgent : 0u) | ((data[at + 2] & 2) ? TngF_Destroyed : 0u);
        p->U.UPerson.CurrentWeapon = data[at + 3];
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_thing(i);
        const int cx = data[at] % 128, cz = data[at + 1] % 128;
        if ((data[at + 2] & 3) == 1 && data[at + 3] == BAT_ZONE_WEAPON && cx >= bat_unknvalA_min
            && cx <= bat_unknvalA_max && cz >= bat_unknvalB_min && cz <= bat_unknvalB_max)
            any_inside = true;
        for (int f = 0; f < data[at + 4] % 64; f++) {
            lqDisplay.MouseX = (f * 53) % 700 - 30;
            BAT_play();
        }
        if (data[at + 4] % 64 != 0 && any_inside != ((ingame.Flags & BAT_ZONE_FLAG) != 0))
            __builtin_trap();
    }
    if ((bool)BAT_unknsub_27() != any_inside)
        __builtin_trap();
    if (!outside_intact(w.page))
        __builtin_trap();
    return 0;
}
