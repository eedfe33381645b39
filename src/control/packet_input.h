// The turn's local input: the local player's packet from a recording or from
// the user, the mission test, the mission-concluded banner and the countdown
// to the mission's end, the abort keys and the recording; plus the orbital
// station's countdown and blast.
#pragma once
#include "lqtypes.h"
#include "control.h"

enum PacketInputLimits {
    // The countdown's last turns darken the picture.
    MISSION_END_FADE_TURNS = 29,
    // The station: the turn of the blast, and explosions around its cell.
    STATION_BLAST_TURN = 40,
    STATION_BANG_TYPE = 95,
    STATION_BANG_SPREAD = 7,
    STATION_BLAST_BANGS = 5,
    STATION_RING_CELLS = 16,
    STATION_INNER_CELLS = 8,
    // Simple things of this type (the blast's effects) stay on the map.
    STATION_KEPT_STHING_TYPE = 50,
    MISSION_STATUS_TEXT_LEN = 256,
};

// The station countdown (turns left, 0 idle) and the cell of its blast.
extern s32 unkn01_downcount;
extern s32 unkn01_pos_x, unkn01_pos_y;
extern char mission_status_text[MISSION_STATUS_TEXT_LEN];

void input_packet_playback();
void do_agent_track_only();
void draw_mission_concluded();
void input_mission_concluded();
void mapwho_unkn01(s32 x, s32 z);
void nullsub_7();
void load_packet();
void game_process_orbital_station_explode();
void show_unkn3A_screen(int a);
