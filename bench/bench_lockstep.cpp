// The lock-step check of one network turn, without the wait for the network:
// an exchange that returns at once with every player's packet in agreement,
// or with the odd one out named and the check error counted.
#include <benchmark/benchmark.h>

#include <cstring>

#include "control.h"
#include "game.h"
#include "net_lockstep.h"
#include "network.h"

namespace {

u32 restarts;

void setup(int players, bool ipx, u32 odd_sum)
{
    LockstepCalls c = lockstep_calls_default;
    c.exchange = [](void *, s32) -> s32 { return NetR_OK; };
    c.set_timeout_sec = [](s32) -> s32 { return 1; };
    c.present_players = [](u8 *flags) -> s32 { std::memset(flags, 1, 8); return 1; };
    c.service_is_ipx = ipx ? +[]() -> TqBool { return true; } : +[]() -> TqBool { return false; };
    c.message_wait = [](const char *) {};
    c.restart_mission = []() { restarts++; };
    c.stop_cd = []() {};
    c.stop_samples = []() {};
    lockstep_calls = c;
    std::memset(packets, 0, sizeof(packets));
    in_network_game = 1;
    local_player_no = 0;
    net_players_num = (u8)players;
    ingame.PlayersMask = (u8)((1u << players) - 1);
    ingame.TurnChecksum = 0x1234;
    for (int p = 0; p < players; p++)
        packets[p].Checksum = 0x1234;
    if (players > 1)
        packets[players - 1].Checksum = odd_sum;
    for (int p = 0; p < players; p++)
        shpackets[p].Checksum = 0x34;
    gameturn = 100;
}

void BM_CheckIpxAgree(benchmark::State &state)
{
    setup((int)state.range(0), true, 0x1234);
    for (auto _ : state) {
        net_unkn_check_1();
        benchmark::DoNotOptimize(packets);
    }
}
BENCHMARK(BM_CheckIpxAgree)->Arg(2)->Arg(8);

void BM_CheckCompactAgree(benchmark::State &state)
{
    setup(2, false, 0x1234);
    for (auto _ : state) {
        net_unkn_check_1();
        benchmark::DoNotOptimize(packets);
    }
}
BENCHMARK(BM_CheckCompactAgree);

} // namespace
