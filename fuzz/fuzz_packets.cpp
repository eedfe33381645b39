// libFuzzer target for packet execution: the input fills up to eight packets,
// the taking-part mask and the network flag; `process_packets` runs them over
// a small world with agents of several players, the outside calls recorded
// (counted) instead of run. Every slot is also printed into buffers of 1 to
// 192 bytes, whose ends must stay untouched.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "control.h"
#include "control_calls.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "packet_world.h"
#include "people.h"
#include "thing.h"
#include "world_check.h"

namespace {

// Messages must fit the 96 bytes a player message holds.
void checked_message(u8, const char *text)
{
    if (std::strlen(text) >= 96)
        __builtin_trap();
}

void build_world()
{
    packet_world::reset();
    for (u8 plyr = 0; plyr < 4; plyr++) {
        for (s32 slot = 0; slot < 4; slot++) {
            Thing *p = new_sim_person(2000 + slot * 30, AltHeight(0), 2000 + plyr * 30, 1);
            if (p != nullptr)
                reset_default_player_agent(plyr, slot, p, -1);
        }
    }
    new_sim_person(2500, AltHeight(0), 2500, 4);
    packet_world::arm_agents();
    s16 v = get_new_thing();
    things[v].Type = TT_VEHICLE;
    s16 item = get_new_sthing();
    sthings[item].Type = TT_DROPPED_ITEM;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = [] {
        game_user_heap = packet_world::heap.data();
        init_search_spiral();
        reset_peep_type_stats();
        return true;
    }();
    (void)once;
    build_world();
    control_calls = packet_world::counting_calls(checked_message);
    std::memset(packets, 0, sizeof(packets));
    ingame.PlayersMask = size > 0 ? data[0] : 0xFF;
    in_network_game = size > 1 ? (data[1] & 1) : 0;
    net_players_num = 1;
    for (auto &name : net_player_names)
        std::memset(name, 'N', NET_PLAYER_NAME_LEN);
    size_t body = size > 2 ? size - 2 : 0;
    std::memcpy(packets, data + (size - body), body < sizeof(packets) ? body : sizeof(packets));

    for (const Packet &p : packets) {
        for (const PacketAction &a : p.Actions) {
            char buf[200];
            for (u32 len = 1; len <= 192; len++) {
                buf[len] = '\x5A';
                snprint_packet(buf, len, &a);
                if (buf[len] != '\x5A' || std::memchr(buf, '\0', len) == nullptr)
                    __builtin_trap();
            }
        }
    }
    process_packets();
    packet_world::weapon_step();
    const std::string fault = world_check();
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_packets: %s\n", fault.c_str());
        __builtin_trap();
    }
    // Every executed slot is cleared.
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
        for (const PacketAction &a : packets[plyr].Actions)
            if ((ingame.PlayersMask & (1u << plyr)) && a.Code != 0)
                __builtin_trap();
    control_calls = control_calls_default;
    in_network_game = 0;
    return 0;
}
