// Action packets: the action code table, packet builders and the per-turn
// execution of every player's action slots.
//
// Packets come from other machines and from recordings, so every field is
// checked before it becomes an index. Execution reads only what all machines
// share (the packet, the world and `in_network_game`); local effects (the
// go-to marker, samples) touch neither the world nor the random generator.
#include "packet.h"
#include "control.h"

#include <cstdio>

#include "campaign.h"
#include "control_calls.h"
#include "engine_records.h"
#include "game.h"
#include "hud.h"
#include "lqlog.h"
#include "map.h"
#include <cstring>

#include "options.h"
#include "people.h"
#include "sound.h"
#include "thing.h"
#include "weapon.h"

// Keeps one packet per player and fills, names and prints its action slots from a single table. A
// builder looks its code up there to learn how many parameters to store, and the printer uses the
// same count to decide what to show. The four public builders differ only in the slot they hand to
// one shared helper, which also applies the immediate effects on this machine. A slot holds one
// order: building again before the turn runs replaces the earlier one.
Packet packets[PLAYERS_LIMIT];
PacketBuilder my_build_packet = build_packet;

void packets_clear(void) { std::memset(packets, 0, sizeof(packets)); }

// The action code table: every code with a name, the parameters a builder
// copies (Data, X, Y, Z) and whether execution knows it.
static constexpr PacketActionInfo packet_actions[] = {
    {0, "NONE", 1},
    {1, "UNKNACTN_01", 0},
    {2, "MISSN_ABORT", 0},
    {3, "UNKNACTN_03", 0},
    {4, "UNKNACTN_04", 0},
    {5, "UNKNACTN_05", 0},
    {6, "UNKNACTN_06", 0},
    {7, "UNKNACTN_07", 0},
    {8, "UNKNACTN_08", 0},
    {9, "UNKNACTN_09", 0},
    {10, "UNKNACTN_0A", 0},
    {11, "AGENT_GOTO_GND_PT_ABS", 4},
    {12, "AGENT_GOTO_GND_PT_REL", 4},
    {13, "SELECT_NEXT_WEAPON", 3},
    {14, "DROP_SELC_WEAPON_SECR", 1},
    {15, "UNKNACTN_0F", 2},
    {16, "PICKUP", 2},
    {17, "UNKNACTN_11", 0},
    {18, "UNKNACTN_12", 0},
    {19, "UNKNACTN_13", 0},
    {20, "ENTER_VEHICLE", 2},
    {21, "LEAVE_VEHICLE", 1},
    {22, "UNKNACTN_16", 0},
    {23, "SELECT_AGENT", 2},
    {24, "UNKNACTN_18", 4},
    {25, "AGENT_GOTO_GND_PT_REL_FF", 4},
    {26, "SHOOT_AT_GND_POINT", 4},
    {27, "SELECT_PREV_WEAPON", 3},
    {28, "PROTECT_INC", 1},
    {29, "PROTECT_TOGGLE", 1},
    {30, "SHOOT_AT_THING", 2},
    {31, "GET_ITEM", 2},
    {32, "PLANT_MINE_AT_GND_PT", 4},
    {33, "SELECT_SPECIFIC_WEAPON", 3},
    {34, "DROP_HELD_WEAPON_SECR", 2},
    {35, "AGENT_SET_MOOD", 2},
    {36, "GO_ENTER_VEHICLE", 2},
    {37, "FOLLOW_PERSON", 2},
    {38, "CONTROL_MODE", 1},
    {39, "AGENT_GOTO_FACE_PT_ABS", 4},
    {40, "AGENT_GOTO_GND_PT_ABS_FF", 4},
    {41, "UNKNACTN_29", 4},
    {42, "AGENT_GOTO_FACE_PT_ABS_FF", 4},
    {43, "GO_ENTER_VEHICLE_FF", 2},
    {44, "GET_ITEM_FAST", 2},
    {45, "SHIELD_TOGGLE", 1},
    {46, "PLANT_MINE_AT_GND_PT_FF", 4},
    {47, "SHOOT_AT_GND_POINT_FF", 4},
    {48, "PEEPS_SCATTER", 4},
    {49, "SELECT_GRP_SPEC_WEAPON", 3},
    {50, "AGENT_USE_MEDIKIT", 1},
    {51, "UNKNACTN_33", 3},
    {52, "GROUP_SET_MOOD", 2},
    {53, "AGENT_UNKGROUP_PROT", 1},
    {54, "AGENT_UNKGROUP_ADD", 1},
    {55, "CHAT_MESSAGE_KEY", 1},
    {56, "SHOOT_AT_FACE_POINT", 4},
    {57, "SHOOT_AT_FACE_POINT_FF", 4},
    {58, "PLANT_MINE_AT_FACE_PT", 4},
    {59, "PLANT_MINE_AT_FACE_PT_FF", 4},
    {60, "UNKNACTN_3C", 0},
    {61, "UNKNACTN_3D", 0},
    {62, "UNKNACTN_3E", 0},
    {63, "UNKNACTN_3F", 0},
    {64, "THERMAL_TOGGLE", 1},
    {65, "CHEAT_AGENT_TELEPORT", 4},
    {66, "CHEAT_ALL_AGENTS", 1},
    {67, "BAT_REWARD", 1},
    {255, "AGENT_SELF_DESTRUCT", 1},
};
static constexpr u32 PACKET_ACTIONS_COUNT = sizeof(packet_actions) / sizeof(packet_actions[0]);
static_assert(PACKET_ACTIONS_COUNT == 69, "codes 0..67 and 255");

// Proves at compile time that indexing by code is valid. The loop stops at index 67 because `i +
// 1` must stay below 69; the last entry, whose code is not its index, is checked separately.
static constexpr bool packet_actions_in_order()
{
    for (u32 i = 0; i + 1 < PACKET_ACTIONS_COUNT; i++) {
        if (i < 68 && packet_actions[i].Code != i)
            return false;
    }
    return packet_actions[68].Code == PAct_AGENT_SELF_DESTRUCT;
}
static_assert(packet_actions_in_order(), "entry n of the table is code n");

static const char *const packet_action_result_text[] = {
    "action done",
    "action succeeded",
    "unsupported action code",
    "invalid argument",
    "invalid agent slot",
    "already done/in progress",
    "thing in bad state",
};

// Masks off the modifier bits, then indexes the table directly for codes 0 to 67. Self-destruct
// sits at index 68, so a masked code such as 68 or 200 has no entry and yields null, which callers
// must handle.
static const PacketActionInfo *packet_action_info(u16 code)
{
    code &= PAct_CODE_MASK;
    if (code < 68)
        return &packet_actions[code];
    if (code == PAct_AGENT_SELF_DESTRUCT)
        return &packet_actions[68];
    return nullptr;
}

// A result of 0 covers both a code outside the table and a listed code without parameters; the
// builders refuse both alike.
u8 packet_action_params_count(u16 code)
{
    const PacketActionInfo *p_info = packet_action_info(code);
    return p_info ? p_info->ParamsCount : 0;
}

const char *get_packet_action_name(u16 code)
{
    const PacketActionInfo *p_info = packet_action_info(code);
    return p_info ? p_info->Name : "outranged";
}

const char *get_packet_action_result_text(s16 result)
{
    // The upper bound relies on PARes_BAD_STATE being the last result. A new result code needs a
    // new text and a new bound here.
    if (result < 0 || result > PARes_BAD_STATE)
        return "outranged";
    return packet_action_result_text[result];
}

// Appends one formatted piece within the space left; returns the new length.
template <typename... Args>
static u32 append_bounded(char *buf, u32 buflen, u32 len, const char *fmt, Args... args)
{
    // With room left for nothing but the terminator, the text stays as it is.
    if (len + 1 >= buflen)
        return len;
    int n = snprintf(buf + len, buflen - len, fmt, args...);
    if (n < 0)
        return len;
    // snprintf returns the length it wanted, not what fitted, so the sum can pass the end and is
    // cut back to the terminator's index. With a 16-byte buffer, 10 used and a 9-character piece,
    // 19 becomes 15, and later calls return at once.
    len += (u32)n;
    return len < buflen ? len : buflen - 1;
}

int snprint_packet(char *buf, u32 buflen, const PacketAction *p_pact)
{
    // A zero-sized buffer cannot even take the terminator written below.
    if (buflen == 0)
        return 0;
    buf[0] = '\0';
    const PacketActionInfo *p_info = packet_action_info(p_pact->Code);
    if (p_info == nullptr)
        return (int)append_bounded(buf, buflen, 0, "%s%hu()", "OUTRANGED", (unsigned short)(p_pact->Code & PAct_CODE_MASK));
    u32 len = append_bounded(buf, buflen, 0, "%s( ", p_info->Name);
    static const char *const param_fmt[] = {"X(%d)", "Y(%d)", "Z(%d)"};
    const s16 params[] = {p_pact->X, p_pact->Y, p_pact->Z};
    if (p_info->ParamsCount >= 1)
        len = append_bounded(buf, buflen, len, "Data(%d)", (int)p_pact->Data);
    // `i` counts parameters with Data as number 0, hence the `i - 1` for X, Y and Z. PICKUP has a
    // count of 2 and prints as "PICKUP( Data(5), X(12) )".
    for (u32 i = 1; i < p_info->ParamsCount; i++) {
        len = append_bounded(buf, buflen, len, "%s", ", ");
        len = append_bounded(buf, buflen, len, param_fmt[i - 1], (int)params[i - 1]);
    }
    len = append_bounded(buf, buflen, len, "%s", " )");
    return (int)len;
}

// Builders ------------------------------------------------------------------------

enum PacketZoom {
    USER_ZOOM_WEAPON_CHANGE = 120,
};

void packet_action_immediate_local_change(u8 user, u16 code)
{
    // `user` indexes LastActionCode, so a value past the local users is dropped here.
    if (user >= LOCAL_USERS_MAX_COUNT)
        return;
    // Runs while the order is being built, before any execution. Only the low eight bits of the
    // code are kept.
    players[local_player_no % PLAYERS_LIMIT].LastActionCode[user] = (u8)code;
    switch (code & PAct_CODE_MASK) {
    case PAct_SELECT_NEXT_WEAPON:
    case PAct_SELECT_PREV_WEAPON:
    case PAct_SELECT_SPECIFIC_WEAPON:
    case PAct_SELECT_GRP_SPEC_WEAPON:
    case PAct_UNKNACTN_33:
        ingame.UserZoom = USER_ZOOM_WEAPON_CHANGE;
        break;
    default:
        break;
    }
}

// `user` is not checked before it indexes Actions, so callers must pass a slot below
// LOCAL_USERS_MAX_COUNT. On null nothing was written. NONE has a count of 1, so it can still be
// built to carry an agent in Data together with modifier bits.
static Packet *build_packet_slot(u8 user, Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z)
{
    u8 n = packet_action_params_count(code);
    if (n == 0)
        return nullptr;
    packet_action_immediate_local_change(user, code);
    PacketAction *p_pact = &p_pckt->Actions[user];
    // Fields beyond the code's count keep what an earlier order left in them; they are not reset.
    p_pact->Data = data;
    if (n >= 2)
        p_pact->X = x;
    if (n >= 3)
        p_pact->Y = y;
    if (n >= 4)
        p_pact->Z = z;
    // The code is stored with its modifier bits, which execution reads separately from the action.
    p_pact->Code = code;
    return p_pckt;
}

// Fills slot 0, the first local user; the numbered variants below fill slots 1, 2 and 3. All
// return the packet, or null when the code takes no parameters.
Packet *build_packet(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z)
{
    return build_packet_slot(0, p_pckt, code, data, x, y, z);
}
Packet *build_packet2(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z)
{
    return build_packet_slot(1, p_pckt, code, data, x, y, z);
}
Packet *build_packet3(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z)
{
    return build_packet_slot(2, p_pckt, code, data, x, y, z);
}
Packet *build_packet4(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z)
{
    return build_packet_slot(3, p_pckt, code, data, x, y, z);
}
