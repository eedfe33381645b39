// Lobby action records: one 26-byte record per player, scheduled by a screen,
// filled before it is sent and executed by every machine in player order.
// Packet recordings carry the local player's records of equipment,
// four-packs, faction and random seed.
#pragma once
#include "lqtypes.h"
#include "control.h"

struct Player;

// Action types (byte 0 of a record, its low 5 bits).
enum NetPlayerAction : u8 {
    NPAct_PROGRESS = 0,
    NPAct_RESET = 2,
    NPAct_GRPAINT_CLEAR = 3,
    NPAct_TECH_LEVEL = 4,
    NPAct_CREDITS = 5,
    NPAct_GAME_OPTIONS = 6,
    NPAct_TEAM_CHANGE = 7,
    NPAct_FACTION_CHANGE = 8,
    NPAct_CITY_CHOICE = 9,
    NPAct_CHAT_MESSAGE = 10,
    NPAct_GRPAINT_OP1 = 11,
    NPAct_EJECT = 12,
    NPAct_LOGOUT = 13,
    NPAct_CRYO_EQUIP = 14,
    NPAct_EQUIP_FOURPACK = 15,
    NPAct_GRPAINT_OP0 = 16,
    NPAct_NO_ACTION = 17,
    NPAct_GRPAINT_OP2 = 18,
    NPAct_RANDOM_INIT = 19,
    NPAct_TYPE_MASK = 0x1F,
};

// Bits of `net_game_play_flags` that the records read.
enum NetGamePlayFlags : u8 {
    NGPF_KEEP_CREDITS = 0x01,     // the host's credits are not taken over
    NGPF_KEEP_TECH_LEVEL = 0x02,  // the host's tech level is not taken over
    NGPF_SHARED_EQUIP = 0x08,     // the host equips everyone; credits as differences
};

enum NetPlayerLimits {
    NET_CHAT_TEXT_LEN = 24,
    NET_CHAT_LINES = 5,
    NET_RECORD_AGENTS = 4,
    NET_FOURPACK_KINDS = 5,
};

#pragma pack(push, 1)
// Bytes 1-25 of the progress layout (types 0, 2 to 9, 11 to 13, 16, 18).
// The 32-bit fields lie at odd offsets: read and write them through the
// little-endian helpers below.
struct NetPlayerProgress {
    u8 Credits[4];        // 1 i32
    u8 Team;              // 5
    u8 Faction;           // 6
    u8 TechLevel;         // 7
    u8 City;              // 8
    u8 PaintX[2];         // 9 i16, paint actions only
    u8 PaintY[2];         // 11 i16, paint actions only
    u8 ControlMode[4];    // 13 low bytes of the host's users' control modes
    u8 DoubleMode;        // 17 the host's extra local users
    u8 GamePlayFlags;     // 18
    u8 PaintColour;       // 19 paint actions only
    u8 SelectedUser;      // 20 the player to eject
    u8 Expenditure[4];    // 21 i32
    u8 Unused;            // 25
};

// Type 14: roster agents 0-3's weapon sets and mods.
struct NetPlayerCryoEquip {
    u8 Weapons[NET_RECORD_AGENTS][4];  // 1 u32 each
    u8 Mods[NET_RECORD_AGENTS][2];     // 17 u16 each
    u8 Unused;                         // 25
};

// Type 15: roster agents 0-3's four-pack counts (agent x 5 + kind) and the
// team mask.
struct NetPlayerFourPacks {
    u8 FourPacks[NET_RECORD_AGENTS * NET_FOURPACK_KINDS];  // 1
    u8 MissionAgentMask;                                   // 21
    u8 Unused[4];                                          // 22
};

// Type 19: the random seed and the game mode.
struct NetPlayerRandomInit {
    u8 Seed[4];       // 1 u32
    u8 GameMode[2];   // 5 u16
    u8 Unused[19];    // 7
};

struct NetworkPlayer {
    u8 Type;  // 0 the action type
    union {
        NetPlayerProgress Progress;
        NetPlayerCryoEquip CryoEquip;
        NetPlayerFourPacks FourPacks;
        NetPlayerRandomInit RandomInit;
        char ChatText[NET_CHAT_TEXT_LEN + 1];
        u8 Raw[25];
    } U;
};
#pragma pack(pop)
KV_RECORD_SIZE(NetPlayerProgress, 25);
KV_RECORD_SIZE(NetPlayerCryoEquip, 25);
KV_RECORD_SIZE(NetPlayerFourPacks, 25);
KV_RECORD_SIZE(NetPlayerRandomInit, 25);
KV_RECORD_SIZE(NetworkPlayer, 26);
KV_RECORD_OFFSET(NetworkPlayer, U, 1);
KV_RECORD_OFFSET(NetPlayerProgress, Team, 4);
KV_RECORD_OFFSET(NetPlayerProgress, PaintX, 8);
KV_RECORD_OFFSET(NetPlayerProgress, ControlMode, 12);
KV_RECORD_OFFSET(NetPlayerProgress, DoubleMode, 16);
KV_RECORD_OFFSET(NetPlayerProgress, SelectedUser, 19);
KV_RECORD_OFFSET(NetPlayerProgress, Expenditure, 20);
KV_RECORD_OFFSET(NetPlayerCryoEquip, Mods, 16);
KV_RECORD_OFFSET(NetPlayerFourPacks, MissionAgentMask, 20);
KV_RECORD_OFFSET(NetPlayerRandomInit, GameMode, 4);

// Little-endian fields of the records.
inline u32 netrec_get_u32(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
inline s32 netrec_get_s32(const u8 *p) { return (s32)netrec_get_u32(p); }
inline u16 netrec_get_u16(const u8 *p) { return (u16)(p[0] | p[1] << 8); }
inline void netrec_put_u32(u8 *p, u32 v)
{
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
    p[2] = (u8)(v >> 16);
    p[3] = (u8)(v >> 24);
}
inline void netrec_put_s32(u8 *p, s32 v) { netrec_put_u32(p, (u32)v); }
inline void netrec_put_u16(u8 *p, u16 v)
{
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
}

extern NetworkPlayer network_players[8];
// The player who hosts the network game (the local player decides alone
// outside network games).
extern u8 net_host_player_no;

// The player number whose record is the local one.
u8 net_local_player_record_no(void);

// Scheduling in the local record.
void net_schedule_player_faction_change_sync(void);
void net_schedule_player_cryo_equip_sync(void);
void net_schedule_player_equip_fourpack_sync(void);
void net_schedule_player_random_init_sync(void);
void net_schedule_local_player_reset(void);
void net_schedule_player_grpaint_clear_sync(void);
void net_schedule_game_options_sync(void);
void net_schedule_player_team_change_sync(void);
void net_schedule_player_city_choice_sync(void);
void net_schedule_player_eject_sync(void);
// Up to 24 characters of the text.
void net_schedule_player_chat_message_sync(const char *text);
// A paint operation (type 11, 16 or 18) at a canvas point in a colour.
void net_schedule_player_grpaint_action_sync(u8 type, s16 x, s16 y, u8 colour);
void net_players_all_set_no_action(void);
TqBool net_player_action_is(u8 plyr, u8 type);
TqBool net_player_no_action_scheduled(u8 plyr);
TqBool net_player_action_type_has_progress(u8 type);
TqBool net_player_packet_has_progress_data(s32 plyr);

// Fills the record before it is sent; applies one received record (`local`
// is the executing machine's own player number).
void net_player_action_prepare(u8 plyr);
void net_player_action_execute(u8 plyr, u8 local);

// Copies between records, the roster and the players.
void agents_copy_wepmod_cryo_to_netplayer(NetworkPlayer *p_netplyr);
void agents_copy_wepmod_netplayer_to_player(u8 plyr, const NetworkPlayer *p_netplyr);
void agents_copy_wepmod_netplayer_to_cryo(const NetworkPlayer *p_netplyr);
void agents_copy_fourpacks_cryo_to_netplayer(NetworkPlayer *p_netplyr);
void agents_copy_fourpacks_netplayer_to_player(u8 plyr, const NetworkPlayer *p_netplyr);
void agents_copy_fourpacks_netplayer_to_cryo(const NetworkPlayer *p_netplyr);
void net_player_copy_to_progress_packet(NetworkPlayer *p_netplyr);
void net_player_update_from_progress_packet(u8 plyr);
void net_player_update_from_progress_packet_hostonly(void);

// Set by the lobby when the host's progress data is to be taken over at the
// end of the next exchange.
extern u8 byte_1C6D4A;
// The service was started by the network pages.
extern u8 net_service_started;
// The lobby chat: line 4 is the newest; the writer of each line.
extern char net_player_chat[NET_CHAT_LINES][NET_CHAT_TEXT_LEN + 1];
extern u8 net_player_chat_plyr[NET_CHAT_LINES];
void net_player_chat_free_old_msg(void);
void net_player_chat_set_last(u8 plyr, const char *text);

// One exchange of the lobby records: 1 when the records of all players still
// in the session arrived, also when the host dropped players that stopped
// answering (their records are cleared); on any other failure the session
// stops, a new game is prepared, the link is reset, and 0.
s32 net_players_immediate_exchange(u8 local);
// Every service but IPX: hang up a modem, reset the layer.
void netgame_service_owned_link_reset(void);
// Whether the current service carries several clients per machine: IPX
// does; the cable (two players, only the first local user's orders in its
// compact exchange) and a serial link do not. Where it does not, the controls
// page's local-users count stays at one user, hosting and joining drop the
// extra users, and a network mission starts with players 0 and 1 only.
TqBool netgame_service_is_multi_client_capable(void);
extern u8 net_players_num;
TqBool net_local_player_hosts_the_game(void);
void net_immediate_random_seed_sync(void);
void net_player_chat_init(void);
void net_unkn_func_33(void);
void net_players_copy_equip_and_cryo_now(void);

// The equipment to every player at once, with the next exchange.
void net_players_copy_equip_and_cryo(void);

// Logging off in the network lobby schedules the local player's logout
// (netplayer).
void net_schedule_local_player_logout(void);
