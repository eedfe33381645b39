// Packet execution: one turn of process_packets with eight players of four
// agents each and four orders per player, a mix of walks, shots, weapon
// changes, moods and refused orders (other players' agents, bad items, bad
// groups, unknown codes), over the People and Weapons stand-ins.
#include <benchmark/benchmark.h>

#include <vector>

#include "control.h"
#include "control_calls.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "thing.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
Packet orders[PLAYERS_LIMIT];

void build_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    init_search_spiral();
    init_things();
    reset_peep_type_stats();
    next_object_face3 = 100;
    next_object_face4 = 100;
    playable_agents = 4;
    local_player_no = 0;
    ingame.PlayersMask = 0xFF;
    s16 agents[PLAYERS_LIMIT][4];
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        for (s32 slot = 0; slot < 4; slot++) {
            Thing *p = new_sim_person(2000 + slot * 30, AltHeight(0), 2000 + plyr * 30, 1);
            reset_default_player_agent(plyr, slot, p, -1);
            agents[plyr][slot] = p->SelfIndex;
        }
    }
    s16 item = get_new_sthing();
    sthings[item].Type = TT_DROPPED_ITEM;
    const u16 codes[] = {11, 0x800C, 26, 35, 33, 49, 16, 39, 30, 53, 77, 13, 2 /* replaced */, 40, 47, 52};
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        for (s32 slot = 0; slot < 4; slot++) {
            u16 code = codes[(plyr * 4 + slot) % 16];
            if (code == 2)
                code = 55;
            // Every fifth order names another player's agent and is refused.
            u16 data = (u16)agents[(plyr + ((plyr * 4 + slot) % 5 == 0)) % PLAYERS_LIMIT][slot];
            orders[plyr].Actions[slot] = {code, data, (s16)(code == 16 ? item : 3), (s16)(slot % 2), (s16)(100 + slot)};
        }
    }
}

void BM_ProcessPackets(benchmark::State &state)
{
    build_world();
    for (auto _ : state) {
        std::copy(std::begin(orders), std::end(orders), packets);
        process_packets();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PLAYERS_LIMIT * 4);
}
BENCHMARK(BM_ProcessPackets);

} // namespace

BENCHMARK_MAIN();
