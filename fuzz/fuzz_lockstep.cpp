// libFuzzer target for the lock step: after a stand-in exchange the input
// fills the other players' packets (IPX) or compact packets (other links),
// picks the exchange result and the present-player bytes, then the sync check
// and `process_packets` run over a small world. The message wait runs on a
// clock that moves on by itself; a restart is counted, not run.
//
// Input: byte 0 the taking-part mask, byte 1 bit 0 IPX, bits 1-2 the result
// (1, -1, -8, 1), bits 3-5 the local player, byte 2 the players in the
// session, bytes 3-10 and 11-18 the present bytes before and after, then the
// packets (48 bytes each) or compact packets (11 bytes each).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "control.h"
#include "control_calls.h"
#include "dos.h"
#include "game.h"
#include "net_lockstep.h"
#include "network.h"
#include "packet_world.h"
#include "people.h"
#include "world_check.h"

namespace {

const uint8_t *in_data;
size_t in_size;
size_t in_body;
bool in_ipx;
s32 in_result;
s64 fake_ms;
u32 restarts;

uint8_t in_byte(size_t i) { return i < in_size ? in_data[i] : 0; }

s32 fake_exchange(void *buffer, s32 size)
{
    u8 *out = (u8 *)buffer;
    for (s32 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (plyr == local_player_no)
            continue;
        for (s32 i = 0; i < size; i++)
            out[plyr * size + i] = in_byte(in_body + (size_t)(plyr * size + i));
    }
    return in_result;
}

s32 fake_present(u8 *flags)
{
    static int calls;
    const size_t at = (calls++ & 1) ? 11 : 3;
    for (int i = 0; i < 8; i++)
        flags[i] = in_byte(at + (size_t)i) & 1;
    return in_ipx ? 1 : -1;
}

s64 fake_clock() { return fake_ms += 7; }

void message(u8, const char *text)
{
    if (std::strlen(text) >= 96)
        __builtin_trap();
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
    in_data = data;
    in_size = size;
    in_body = 19;
    in_ipx = (in_byte(1) & 1) != 0;
    const s32 results[4] = {NetR_OK, NetR_FAIL, NetR_HOST_LOST, NetR_OK};
    in_result = results[(in_byte(1) >> 1) & 3];

    packet_world::reset();
    for (u8 plyr = 0; plyr < 4; plyr++)
        for (s32 slot = 0; slot < 4; slot++) {
            Thing *p = new_sim_person(2000 + slot * 30, AltHeight(0), 2000 + plyr * 30, 1);
            if (p != nullptr)
                reset_default_player_agent(plyr, slot, p, -1);
        }
    packet_world::arm_agents();
    local_player_no = (u8)((in_byte(1) >> 3) & 7);
    control_calls = packet_world::counting_calls(message);
    LockstepCalls calls = lockstep_calls_default;
    calls.exchange = fake_exchange;
    calls.set_timeout_sec = [](s32) -> s32 { return 1; };
    calls.present_players = fake_present;
    calls.service_is_ipx = []() -> TqBool { return in_ipx; };
    calls.message_wait = [](const char *) { show_message_wait_ticks(200); };
    calls.restart_mission = []() { restarts++; };
    calls.stop_cd = []() {};
    calls.stop_samples = []() {};
    lockstep_calls = calls;
    s64 (*real_clock)(void) = dos_clock_ms_source;
    dos_clock_ms_source = fake_clock;
    for (auto &name : net_player_names)
        std::memset(name, 'N', NET_PLAYER_NAME_LEN);

    std::memset(packets, 0, sizeof(packets));
    std::memset(shpackets, 0, sizeof(shpackets));
    ingame.PlayersMask = in_byte(0);
    ingame.TurnChecksum = 0x12345678;
    in_network_game = 1;
    net_players_num = (u8)(2 + in_byte(2) % 7);
    gameturn = in_byte(2);
    process_packets();
    if (in_network_game != 1)
        __builtin_trap();
    const std::string fault = world_check();
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_lockstep: %s\n", fault.c_str());
        __builtin_trap();
    }

    lockstep_calls = lockstep_calls_default;
    control_calls = control_calls_default;
    dos_clock_ms_source = real_clock;
    in_network_game = 0;
    net_players_num = 0;
    return 0;
}
