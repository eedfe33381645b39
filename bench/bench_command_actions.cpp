// People commands: KILL_EVERYONE's search along the persons list of a full
// pool, where only the last person of the list (or nobody) may be attacked,
// so that the walk visits every person.
#include <benchmark/benchmark.h>

#include <vector>

#include "command.h"
#include "game.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "thing.h"
#include "thing_process.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<Command> commands(16);

// Fills the pool with persons of the searcher's group; the last of the
// persons list is of another group when `target` is set. Returns the
// searcher and the command.
s16 build_crowd(bool target, u16 *p_cmd)
{
    game_user_heap = heap.data();
    for (MapElement &m : grid)
        m = MapElement{};
    game_my_big_map = grid.data();
    game_commands = commands.data();
    game_commands_limit = (u32)commands.size();
    init_commands();
    init_search_spiral();
    init_things();
    thing_groups_clear_all_actions();
    for (auto &w : war_flags)
        w = WarFlag{};
    s16 searcher = 0;
    for (s32 n = 0; n < THINGS_TAKE_LIMIT; n++) {
        Thing *p = new_sim_person(2000 + (n % 30) * 200, AltHeight(0), 2000 + (n / 30) * 200, 4);
        if (p == nullptr)
            break;
        p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = 1;
        if (searcher == 0)
            searcher = p->SelfIndex;
    }
    build_same_type_headers();
    s16 last = 0;
    for (s16 i = same_type_head[STH_PEOPLE]; i != 0; i = things[i].SameTypeNext)
        last = i;
    if (target)
        things[last].U.UPerson.EffectiveGroup = 2;
    u16 c = get_new_command();
    game_commands[c] = Command{};
    game_commands[c].Type = TNG_CMD_KILL_EVERYONE;
    game_commands[c].X = 5000;
    game_commands[c].Z = 5000;
    game_commands[c].Arg1 = 500; // the whole crowd lies in the area
    *p_cmd = c;
    return searcher;
}

void BM_KillEveryoneSearchFindsTheLast(benchmark::State &state)
{
    u16 cmd = 0;
    s16 searcher = build_crowd(true, &cmd);
    s64 persons = 0;
    for (s16 i = same_type_head[STH_PEOPLE]; i != 0; i = things[i].SameTypeNext)
        persons++;
    for (auto _ : state)
        benchmark::DoNotOptimize(person_find_kill_everyone_target(&things[searcher], cmd));
    if (person_find_kill_everyone_target(&things[searcher], cmd) == 0)
        state.SkipWithError("no target found");
    state.counters["persons"] = (double)persons;
    state.SetItemsProcessed(state.iterations() * persons);
}
BENCHMARK(BM_KillEveryoneSearchFindsTheLast);

void BM_KillEveryoneSearchFindsNobody(benchmark::State &state)
{
    u16 cmd = 0;
    s16 searcher = build_crowd(false, &cmd);
    for (auto _ : state)
        benchmark::DoNotOptimize(person_find_kill_everyone_target(&things[searcher], cmd));
    state.SetItemsProcessed(state.iterations() * things_used);
}
BENCHMARK(BM_KillEveryoneSearchFindsNobody);

} // namespace
