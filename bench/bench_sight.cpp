// People's sight at realistic loads: one turn of `people_intel` among 500
// persons (fifteen guards searching in rotation, four agents of whom one is
// steered and picks its target every turn, the others searching by mood), and
// one line of sight of 7,000 map units through cells full of walls that run
// beside the line.
#include <benchmark/benchmark.h>

#include <vector>

#include "collision.h"
#include "control.h"
#include "game.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "people_sight.h"
#include "thing.h"
#include "thing_process.h"
#include "weapon.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);
std::vector<ColColumn> columns(16);
std::vector<ColVect> vects(4000);
std::vector<ColVectList> vlist(8000);

constexpr s32 PERSONS = 500, AGENTS = 4;
constexpr u8 AGENT_GROUP = 0, GUARD_GROUP = 11;
// The sight line runs diagonally from (2000, 2000) over 7,000 map units.
constexpr s32 LINE_START = 2000, LINE_END = 2000 + 4950;

Thing *make_person(s32 x, s32 z, u8 group)
{
    const s16 i = get_new_thing();
    Thing *p = &things[i];
    p->Type = TT_PERSON;
    p->SubType = 1;
    p->X = x << 8;
    p->Z = z << 8;
    p->Radius = 40;
    p->Health = 100;
    p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = group;
    p->U.UPerson.CurrentWeapon = WEP_UZI;
    p->U.UPerson.WeaponsCarried = 1u << (WEP_UZI - 1);
    p->U.UPerson.Angle = (u8)(i & 7);
    p->MapwhoPrev = p->MapwhoNext = 0;
    add_node_thing(i);
    return p;
}

void build_world()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    game_col_columns = columns.data();
    game_col_columns_limit = (u32)columns.size();
    game_col_vects = vects.data();
    game_col_vects_list = vlist.data();
    game_col_vects_limit = (u32)vects.size();
    game_col_vects_list_limit = (u32)vlist.size();
    init_search_spiral();
    init_things();
    ingame = InGame{};
    ingame.PlayersMask = 1;
    playable_agents = AGENTS;
    next_col_vect = 1;
    next_vects_list = 1;
    // Every cell within 2 of the diagonal holds four walls along it, 40 to
    // 50 units to each side: the sight line tests them all and crosses none.
    for (s32 tz = LINE_START / 256 - 2; tz <= LINE_END / 256 + 2; tz++) {
        for (s32 tx = LINE_START / 256 - 2; tx <= LINE_END / 256 + 2; tx++) {
            if (tx - tz > 2 || tz - tx > 2)
                continue;
            MapElement *p_mapel = map_element(tx, tz);
            for (s32 k = 0; k < 4; k++) {
                const s32 off = (k < 2) ? 40 + 10 * k : -40 - 10 * k;
                const s16 x1 = (s16)(tx * 256), z1 = (s16)(tx * 256 + off);
                const u16 v = next_col_vect++;
                vects[v] = ColVect{x1, 0, z1, (s16)(x1 + 255), 0, (s16)(z1 + 255), 0};
                const u16 e = next_vects_list++;
                vlist[e] = ColVectList{v, (u16)p_mapel->ColHead, 5};
                p_mapel->ColHead = (s16)e;
            }
        }
    }
    // The agents stand together in the middle of the map; the guards are
    // spread over it, a few of them within an uzi's reach of the agents.
    war_flags[AGENT_GROUP].KillOnSight = 1u << GUARD_GROUP;
    war_flags[GUARD_GROUP].KillOnSight = 1u << AGENT_GROUP;
    level_def.PlayableGroups[0] = AGENT_GROUP;
    for (s32 a = 0; a < AGENTS; a++) {
        Thing *p = make_person(16000 + 100 * a, 16000, AGENT_GROUP);
        p->Flag |= PF_PLAYER_AGENT;
        p->U.UPerson.ComCur = (s16)a;
        players[0].Agents[a] = (u32)p->SelfIndex;
    }
    things[players[0].Agents[0]].Flag |= PF_CONTROLLED;
    players[0].ControlledThing[0] = players[0].Agents[0];
    u32 seed = 12345;
    for (s32 n = AGENTS; n < PERSONS; n++) {
        seed = seed * 1103515245u + 12345u;
        const s32 x = 1000 + (s32)((seed >> 8) % 30000);
        seed = seed * 1103515245u + 12345u;
        const s32 z = 1000 + (s32)((seed >> 8) % 30000);
        make_person(x, z, GUARD_GROUP);
    }
    for (s32 n = 0; n < 8; n++)
        make_person(16000 + 200 * n, 16900, GUARD_GROUP);
    build_same_type_headers();
    people_intel(1);
}

void BM_PeopleIntelOf500(benchmark::State &state)
{
    build_world();
    u32 turn = 1;
    for (auto _ : state) {
        gameturn = turn++;
        // The searchers look afresh every turn.
        for (s16 i = same_type_head[STH_PEOPLE]; i > 0; i = things[i].SameTypeNext)
            things[i].U.UPerson.Target2 = 0;
        people_intel(0);
    }
}
BENCHMARK(BM_PeopleIntelOf500);

void BM_SightOf7000AmongWalls(benchmark::State &state)
{
    build_world();
    static Thing viewer{}, target{};
    viewer.Type = target.Type = TT_PERSON;
    viewer.X = LINE_START << 8, viewer.Z = LINE_START << 8;
    target.X = LINE_END << 8, target.Z = LINE_END << 8;
    const s64 limit = (s64)8000 * 8000;
    if (can_i_see_thing(&viewer, &target, limit, SIGHT_ALL_ROUND) < 7000)
        state.SkipWithError("the target should be seen 7,000 units away");
    for (auto _ : state)
        benchmark::DoNotOptimize(can_i_see_thing(&viewer, &target, limit, 0x3));
}
BENCHMARK(BM_SightOf7000AmongWalls);

}  // namespace
