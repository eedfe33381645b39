// libFuzzer target for the lobby records: the input gives 8 records of 26
// bytes, which are executed on a machine that hosts the game and on one that
// does not, under each of the play flags 0x01, 0x02 and 0x08, in and out of
// a network game; then every record is prepared for sending. No network
// service is started, so the session calls fail as without a link.
//
// Input: byte 0 the host's player number (low 3 bits), byte 1 the number of
// cities, then the records.
#include <cstdint>
#include <cstring>

#include "cities.h"
#include "control.h"
#include "game.h"
#include "lvtrains.h"
#include "menus.h"
#include "netplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    NetworkPlayer input[PLAYERS_LIMIT];
    std::memset(input, 0, sizeof(input));
    const size_t body = size - 2;
    std::memcpy(input, data + 2, body < sizeof(input) ? body : sizeof(input));
    const u8 flags_set[4] = {0x00, 0x01, 0x02, 0x08};
    for (u8 local = 0; local < 2; local++) {
        for (u8 flags : flags_set) {
            for (u8 network = 0; network < 2; network++) {
                std::memcpy(network_players, input, sizeof(input));
                net_host_player_no = data[0] & 7;
                num_cities = data[1];
                net_game_play_flags = flags;
                in_network_game = network;
                login_control = LoginControl{};
                login_control.TechLevel = 1;
                screentype = 0;
                const u8 me = local ? (u8)((net_host_player_no + 1) & 7) : net_host_player_no;
                for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
                    net_player_action_execute(plyr, me);
                for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
                    if (group_factions[plyr] < 0 || group_factions[plyr] > 2 || net_player_teams[plyr] > 4)
                        __builtin_trap();
                }
                if (login_control.TechLevel < 1 || login_control.TechLevel > 8)
                    __builtin_trap();
                // A city of the list, none, or the host's "no city yet" of a new game.
                if (login_control.City >= num_cities && login_control.City != 255 && login_control.City != 0 &&
                    login_control.City != CITY_NEW_GAME)
                    __builtin_trap();
                for (int line = 0; line < NET_CHAT_LINES; line++)
                    if (std::memchr(net_player_chat[line], '\0', sizeof(net_player_chat[line])) == nullptr)
                        __builtin_trap();
                for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++)
                    net_player_action_prepare(plyr);
            }
        }
    }
    in_network_game = 0;
    net_game_play_flags = 0;
    return 0;
}
