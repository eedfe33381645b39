// libFuzzer target for packet recordings: the input is written as recording 1
// of campaign 0, mission 1 and played back as the game does: the header
// check, the lobby records until the seed's, then every turn record through
// `process_packets` over a small world with the local player's four agents,
// the outside calls counted instead of run. A refused file must end the
// playback; an accepted one must leave the local users' count in range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>
#include <unistd.h>

#include "campaign.h"
#include "control.h"
#include "control_calls.h"
#include "engine_records.h"
#include "game.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "netplayer.h"
#include "options.h"
#include "packet_record.h"
#include "packet_world.h"
#include "people.h"
#include "thing.h"
#include "world_check.h"

namespace {

// Turns played at most: a recording of the largest input is shorter.
constexpr int TURNS_MAX = 20000;

void build_world()
{
    packet_world::reset();
    for (s32 slot = 0; slot < 4; slot++) {
        Thing *p = new_sim_person(2000 + slot * 30, AltHeight(0), 2000, 1);
        if (p != nullptr) {
            reset_default_player_agent(0, slot, p, -1);
            players[0].ControlledThing[slot] = (u16)p->SelfIndex;
        }
    }
    new_sim_person(2500, AltHeight(0), 2500, 4);
    packet_world::arm_agents();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = [] {
        game_user_heap = packet_world::heap.data();
        init_search_spiral();
        reset_peep_type_stats();
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("kv_fuzz_recording_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "qdata/savegame");
        if (chdir(dir.c_str()) != 0)
            std::abort();
        return true;
    }();
    (void)once;
    FILE *out = std::fopen("qdata/savegame/rc00m001.s01", "wb");
    if (out == nullptr)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, out) != size)
        std::abort();
    std::fclose(out);

    build_world();
    control_calls = packet_world::counting_calls([](u8, const char *) { packet_world::count_call(); });
    std::memset(packets, 0, sizeof(packets));
    std::memset(network_players, 0, sizeof(network_players));
    in_network_game = 0;
    ingame.PlayersMask = 1;
    background_type = 0;
    ingame.CurrentMission = 1;
    next_mission = 2;
    mission_list[1] = Mission{};
    mission_list[1].MapNo = 1;
    mission_list[1].LevelNo = 1;
    exit_game = 0;
    pktrec_mode = PktRec_PLAYBACK;
    packet_rec_no = 1;

    PacketRecord_OpenRead();
    packet_read_whole_player_init();
    if (exit_game) {
        // Refused: the playback is over.
        if (pktrec_mode != PktRec_OFF || packet_rec_fh != LQ_FILE_INVALID)
            __builtin_trap();
    } else {
        if (players[0].DoubleMode >= LOCAL_USERS_MAX_COUNT)
            __builtin_trap();
        for (const UserInput &ui : players[0].UserInputs)
            if (ui.ControlMode > 5)
                __builtin_trap();
        for (int turn = 0; turn < TURNS_MAX; turn++) {
            int got = PacketRecord_Read(&packets[0], players[0].DoubleMode);
            if (got != 1) {
                // The end: the slots are empty.
                for (u8 u = 0; u <= players[0].DoubleMode; u++)
                    if (packets[0].Actions[u].Code != 0 || packets[0].Actions[u].Data != 0)
                        __builtin_trap();
                break;
            }
            process_packets();
            packet_world::weapon_step();
            exit_game = 0;  // an abort order ends the game, not the input
            const std::string fault = world_check();
            if (!fault.empty()) {
                std::fprintf(stderr, "fuzz_recording: turn %d: %s\n", turn, fault.c_str());
                __builtin_trap();
            }
        }
    }
    PacketRecord_Close();
    pktrec_mode = PktRec_OFF;
    control_calls = control_calls_default;
    return 0;
}
