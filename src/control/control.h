// Player control, action packets and network: what the rest of the game calls.
#pragma once
#include "keyboard.h"
#include "heights.h"
#include "lqtypes.h"
#include "network.h"
#include "packet_record.h"

struct Thing;



// --- Players and their agents. Every record below is stored whole (saved
// games, packets on the wire, recordings): the layouts are fixed.
#pragma pack(push, 1)
// One local user's input state and control mode.
struct UserInput {
    u32 Bits;               // 0 input bits
    u8 Dt[2];               // 4 last and current direction code
    u16 Turn;               // 6 turn stamp of a double press, 0 none
    u8 Unkn8[20];           // 8
    u16 OnFace;             // 28
    u16 ControlMode;        // 30 bits 0-12 the mode, 0x4000 and 0x8000 button latches
    u8 Unkn32[2];           // 32
};

struct Player {
    UserInput UserInputs[4];  // 0 per local user
    u32 ControlledThing[4];   // 136 thing index (low 16 bits) each local user steers
    u8 Unkn152[4];            // 152
    u32 Agents[4];            // 156 thing index of each agent slot, 0 the null thing
    u8 PreviousWeapon[4];     // 172 per slot, weapon kind to return to
    u8 PanelMode[4];          // 176 per local user
    u8 PanelWeapon[4];        // 180 per local user
    u8 Unkn184[3];            // 184
    u8 MissionAgentMask;      // 187 bit n: slot n takes part in the next mission
    u8 Unkn188[2];            // 188
    u8 SendArmed[4];          // 190 per local user
    u8 SendStep[4];           // 194 per local user
    u8 LastActionCode[4];     // 198 per local user, low byte of the last built code
    u8 Unkn202[4];            // 202
    u8 DoubleMode;            // 206 additional local users, 0..3
    u8 Unkn207;               // 207
    u32 AgentWeapons[4];      // 208 weapon set of each slot
    u16 AgentMods[4];         // 224 mod flags of each slot
    s16 AimY[4];              // 232 per agent slot, Y of the aim vector
    s16 ShotPoint[3];         // 240 X, Y, Z of the common aim point
    u8 Unkn246[2];            // 246
    s16 ShotFace;             // 248 face of that point, negative a quadrilateral
    u8 Unkn250[6];            // 250
    s16 PointedThing;         // 256 under the mouse pointer
    s16 Target;               // 258 pointed thing accepted by the HUD
    u16 TargetKind;           // 260 kind of PointedThing
    u8 AgentFourPacks[20];    // 262 byte kind x 4 + slot
    u8 WeaponDelay[128];      // 282 slot x 32 + weapon kind - 1
    s16 AimX[4];              // 410
    s16 AimZ[4];              // 418
};

// The corporation's agents kept between missions.
struct CryoAgents {
    u32 Weapons[32];          // 0
    u16 Mods[32];             // 128
    u32 FemaleMask;           // 192
    u8 NameIndex[32];         // 196
    u8 FourPacks[160];        // 228 agent x 5 + kind
    u8 NumAgents;             // 388
};

// One saved agent group of a player.
struct PlayerAgentGroup {
    u8 Weapon[4];             // 0 current weapon kind of each slot
    s16 Protected[4];         // 4 person the agent protects, 0 none
    s16 Mood[4];              // 12
    u8 Valid;                 // 20 1 = saved
};

// One order of a local user.
struct PacketAction {
    u16 Code;                 // 0 bits 0-14 the action code, bit 15 the fire modifier
    u16 Data;                 // 2 first parameter, the acting agent for agent orders
    s16 X;                    // 4
    s16 Y;                    // 6
    s16 Z;                    // 8
};

// A player's orders of one turn.
struct Packet {
    PacketAction Actions[4];  // 0 slot n is local user n's
    u32 Seed;                 // 40 the sender's random seed
    u32 Checksum;             // 44 the sender's turn checksum
};
#pragma pack(pop)
KV_RECORD_SIZE(UserInput, 34);
KV_RECORD_OFFSET(UserInput, Bits, 0);
KV_RECORD_OFFSET(UserInput, Dt, 4);
KV_RECORD_OFFSET(UserInput, Turn, 6);
KV_RECORD_OFFSET(UserInput, OnFace, 28);
KV_RECORD_OFFSET(UserInput, ControlMode, 30);
KV_RECORD_SIZE(Player, 426);
KV_RECORD_OFFSET(Player, UserInputs, 0);
KV_RECORD_OFFSET(Player, ControlledThing, 136);
KV_RECORD_OFFSET(Player, Agents, 156);
KV_RECORD_OFFSET(Player, PreviousWeapon, 172);
KV_RECORD_OFFSET(Player, PanelMode, 176);
KV_RECORD_OFFSET(Player, PanelWeapon, 180);
KV_RECORD_OFFSET(Player, MissionAgentMask, 187);
KV_RECORD_OFFSET(Player, SendArmed, 190);
KV_RECORD_OFFSET(Player, SendStep, 194);
KV_RECORD_OFFSET(Player, LastActionCode, 198);
KV_RECORD_OFFSET(Player, DoubleMode, 206);
KV_RECORD_OFFSET(Player, AgentWeapons, 208);
KV_RECORD_OFFSET(Player, AgentMods, 224);
KV_RECORD_OFFSET(Player, AimY, 232);
// The height of an agent slot's aim point, a map point: in altitude units.
inline AltHeight player_aim_alt(const Player *p_player, s32 slot) { return AltHeight(p_player->AimY[slot & 3]); }
KV_RECORD_OFFSET(Player, ShotPoint, 240);
KV_RECORD_OFFSET(Player, ShotFace, 248);
KV_RECORD_OFFSET(Player, PointedThing, 256);
KV_RECORD_OFFSET(Player, Target, 258);
KV_RECORD_OFFSET(Player, TargetKind, 260);
KV_RECORD_OFFSET(Player, AgentFourPacks, 262);
KV_RECORD_OFFSET(Player, WeaponDelay, 282);
KV_RECORD_OFFSET(Player, AimX, 410);
KV_RECORD_OFFSET(Player, AimZ, 418);
KV_RECORD_SIZE(CryoAgents, 389);
KV_RECORD_OFFSET(CryoAgents, Weapons, 0);
KV_RECORD_OFFSET(CryoAgents, Mods, 128);
KV_RECORD_OFFSET(CryoAgents, FemaleMask, 192);
KV_RECORD_OFFSET(CryoAgents, NameIndex, 196);
KV_RECORD_OFFSET(CryoAgents, FourPacks, 228);
KV_RECORD_OFFSET(CryoAgents, NumAgents, 388);
KV_RECORD_SIZE(PlayerAgentGroup, 21);
KV_RECORD_OFFSET(PlayerAgentGroup, Protected, 4);
KV_RECORD_OFFSET(PlayerAgentGroup, Mood, 12);
KV_RECORD_OFFSET(PlayerAgentGroup, Valid, 20);
KV_RECORD_SIZE(PacketAction, 10);
KV_RECORD_OFFSET(PacketAction, Data, 2);
KV_RECORD_OFFSET(PacketAction, X, 4);
KV_RECORD_OFFSET(PacketAction, Y, 6);
KV_RECORD_OFFSET(PacketAction, Z, 8);
KV_RECORD_SIZE(Packet, 48);
// An order's `Y` by its code: a ground point's height in altitude units, or
// the face a face point lies on (a quad as a negative number).
inline AltHeight packet_action_alt_y(const PacketAction *p_pact) { return AltHeight(p_pact->Y); }
inline s16 packet_action_face(const PacketAction *p_pact) { return p_pact->Y; }
KV_RECORD_OFFSET(Packet, Seed, 40);
KV_RECORD_OFFSET(Packet, Checksum, 44);
#define PLAYERS_LIMIT 8

// --- Players, agents and the cryo roster.
enum PlayerLimits {
    LOCAL_USERS_MAX_COUNT = 4,
    AGENTS_PER_PLAYER = 4,
    CRYO_AGENTS_MAX = 32,
    FOURPACK_KINDS = 5,
    AGENT_GROUPS_PER_PLAYER = 5,
    NET_PLAYER_NAME_LEN = 16,
    AGENT_WEAPON_DELAY_KINDS = 32,
};

// --- Action packets.
enum PacketActionCode : u16 {
    PAct_NONE = 0,
    PAct_MISSN_ABORT = 2,
    PAct_AGENT_GOTO_GND_PT_ABS = 11,
    PAct_AGENT_GOTO_GND_PT_REL = 12,
    PAct_SELECT_NEXT_WEAPON = 13,
    PAct_DROP_SELC_WEAPON_SECR = 14,
    PAct_UNKNACTN_0F = 15,
    PAct_PICKUP = 16,
    PAct_ENTER_VEHICLE = 20,
    PAct_LEAVE_VEHICLE = 21,
    PAct_SELECT_AGENT = 23,
    PAct_UNKNACTN_18 = 24,
    PAct_AGENT_GOTO_GND_PT_REL_FF = 25,
    PAct_SHOOT_AT_GND_POINT = 26,
    PAct_SELECT_PREV_WEAPON = 27,
    PAct_PROTECT_INC = 28,
    PAct_PROTECT_TOGGLE = 29,
    PAct_SHOOT_AT_THING = 30,
    PAct_GET_ITEM = 31,
    PAct_PLANT_MINE_AT_GND_PT = 32,
    PAct_SELECT_SPECIFIC_WEAPON = 33,
    PAct_DROP_HELD_WEAPON_SECR = 34,
    PAct_AGENT_SET_MOOD = 35,
    PAct_GO_ENTER_VEHICLE = 36,
    PAct_FOLLOW_PERSON = 37,
    PAct_CONTROL_MODE = 38,
    PAct_AGENT_GOTO_FACE_PT_ABS = 39,
    PAct_AGENT_GOTO_GND_PT_ABS_FF = 40,
    PAct_UNKNACTN_29 = 41,
    PAct_AGENT_GOTO_FACE_PT_ABS_FF = 42,
    PAct_GO_ENTER_VEHICLE_FF = 43,
    PAct_GET_ITEM_FAST = 44,
    PAct_SHIELD_TOGGLE = 45,
    PAct_PLANT_MINE_AT_GND_PT_FF = 46,
    PAct_SHOOT_AT_GND_POINT_FF = 47,
    PAct_PEEPS_SCATTER = 48,
    PAct_SELECT_GRP_SPEC_WEAPON = 49,
    PAct_AGENT_USE_MEDIKIT = 50,
    PAct_UNKNACTN_33 = 51,
    PAct_GROUP_SET_MOOD = 52,
    PAct_AGENT_UNKGROUP_PROT = 53,
    PAct_AGENT_UNKGROUP_ADD = 54,
    PAct_CHAT_MESSAGE_KEY = 55,
    PAct_SHOOT_AT_FACE_POINT = 56,
    PAct_SHOOT_AT_FACE_POINT_FF = 57,
    PAct_PLANT_MINE_AT_FACE_PT = 58,
    PAct_PLANT_MINE_AT_FACE_PT_FF = 59,
    PAct_THERMAL_TOGGLE = 64,
    PAct_CHEAT_AGENT_TELEPORT = 65,
    PAct_CHEAT_ALL_AGENTS = 66,
    // The billboard game's reward: a skin mod for each of the player's agents
    // without one (never in a network game).
    PAct_BAT_REWARD = 67,
    PAct_AGENT_SELF_DESTRUCT = 255,
    PAct_CODE_MASK = 0x7FFF,
    PAct_FIRE_MODIFIER = 0x8000,
};

// Results of executing one action.
enum PacketActionResult : s16 {
    PARes_DONE = 0,
    PARes_SUCCEEDED = 1,
    PARes_UNSUPPORTED = 2,
    PARes_BAD_ARGUMENT = 3,
    PARes_BAD_AGENT_SLOT = 4,
    PARes_IN_PROGRESS = 5,
    PARes_BAD_STATE = 6,
};

// One row of the action code table.
struct PacketActionInfo {
    u16 Code;
    const char *Name;
    u8 ParamsCount;
};
typedef Packet *(*PacketBuilder)(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z);

// The modules of player control and the network.
#include "ingame_input.h"
#include "net_lockstep.h"
#include "netplayer.h"
#include "packet.h"
#include "packet_exec.h"
#include "packet_input.h"
#include "player.h"
#include "user_input.h"
#include "view_input.h"
