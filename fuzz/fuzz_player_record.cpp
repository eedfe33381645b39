// libFuzzer target for the saved player records: the input is read as a
// `Player` and a `CryoAgents`, brought into range by the record checks, and
// the agent queries run over it; they must stay within their tables.
#include <cstdint>
#include <cstring>
#include <vector>

#include "control.h"
#include "game.h"
#include "map.h"
#include "memory_table.h"
#include "menus.h"
#include "people.h"
#include "thing.h"

namespace {

std::vector<u8> heap(292228);
std::vector<MapElement> grid(MAP_TILES_COUNT);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = [] {
        game_user_heap = heap.data();
        game_my_big_map = grid.data();
        init_search_spiral();
        init_things();
        reset_peep_type_stats();
        for (s32 i = 0; i < 8; i++)
            new_sim_person(1000 + i * 20, AltHeight(0), 1000, 1 + (i & 1));
        return true;
    }();
    (void)once;
    std::vector<u8> in(sizeof(Player) + sizeof(CryoAgents) + 4, 0);
    std::memcpy(in.data(), data, size < in.size() ? size : in.size());
    Player rec;
    std::memcpy(&rec, in.data(), sizeof(rec));
    std::memcpy(&cryo_agents, in.data() + sizeof(Player), sizeof(CryoAgents));
    player_record_check(&rec, "fuzz.sav");
    cryo_agents_record_check(&cryo_agents, "fuzz.sav");
    if (rec.DoubleMode > 3 || cryo_agents.NumAgents > 32)
        __builtin_trap();
    u8 plyr = in[sizeof(Player) + sizeof(CryoAgents)] & 7;
    players[plyr] = rec;
    local_player_no = plyr;
    byte_153198 = in[sizeof(Player) + sizeof(CryoAgents) + 1];
    playable_agents = in[sizeof(Player) + sizeof(CryoAgents) + 2] % 5;
    // Persons' own fields come from level data: any player and slot.
    for (s16 i = 1; i < 10; i++)
        things[i].U.UPerson.ComCur = (s16)(in[i] | (in[i + 1] << 8));
    for (s32 slot = -1; slot <= 4; slot++) {
        (void)player_agent_current_or_prev_weapon(plyr, slot);
        (void)player_agent_is_alive(plyr, slot);
        (void)player_agent_is_executing_commands(plyr, slot);
        (void)player_agent_has_weapon(plyr, slot, (u8)slot);
        player_agent_set_weapon_delay(plyr, slot, (u8)(slot * 9), 999);
        (void)player_agent_weapon_delay(plyr, slot, (u8)(slot * 9));
    }
    (void)player_agents_place_in_mission_count(plyr);
    (void)get_next_player_agent(plyr);
    (void)direct_control_thing_for_player(plyr);
    for (s16 i = -2; i < 12; i++)
        (void)thing_is_player_agent_under_direct_control(i);
    for (s32 a = -1; a <= 32; a++)
        (void)get_cryo_agent_name(a);
    for (u8 g = 0; g < 6; g++) {
        unkn_player_group_add(g, plyr);
        unkn_player_group_prot(g, plyr);
    }
    player_agents_init_prev_weapon(plyr);
    players[plyr] = Player{};
    return 0;
}
