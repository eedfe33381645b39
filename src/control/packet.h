// Action packets: the action codes and the packet builders.
#pragma once
#include "lqtypes.h"
#include "control.h"

extern Packet packets[PLAYERS_LIMIT];
extern PacketBuilder my_build_packet;
// Level start: no order built in the last attempt's turn is carried out in
// this one, and every player's packet starts empty.
void packets_clear(void);
u8 packet_action_params_count(u16 code);
const char *get_packet_action_name(u16 code);
const char *get_packet_action_result_text(s16 result);
int snprint_packet(char *buf, u32 buflen, const PacketAction *p_pact);
void packet_action_immediate_local_change(u8 user, u16 code);
Packet *build_packet(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z);
Packet *build_packet2(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z);
Packet *build_packet3(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z);
Packet *build_packet4(Packet *p_pckt, u16 code, u16 data, s16 x, s16 y, s16 z);
