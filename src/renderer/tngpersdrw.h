// Person frames and effect graphics: people, statics, mines, grenades and
// dropped items drawn as animation frames standing in the 3D scene, with
// their shield overlays and ground shadows, and the numbers that float over
// the player's agents.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;

#define PERS_SUBTYPE_BRIGHTNESS_COUNT 15
#define PERS_SUBTYPE_SHPAK_COUNT 16
#define SHIELD_FRAMES_COUNT 4
// Animation start entries of the frames of hidden people, of Type 18 things
// and of the empty static.
#define NSTA_HIDDEN_PERSON 1066
#define NSTA_UNKN18 900
#define NSTA_EMPTY_STATIC 1008

// Fixed brightness added to a person by sub-type, read by `draw_pers_e_graphic`.
extern const u8 byte_152EF0[PERS_SUBTYPE_BRIGHTNESS_COUNT];
extern const u8 pers_subtype_to_shpak[PERS_SUBTYPE_SHPAK_COUNT][2];
extern const u8 pers_shield_spr_vers[8][5];
// Shield frames, advanced every turn by the shield cycle.
extern s16 shield_frm[SHIELD_FRAMES_COUNT];

// The bytes of a person the drawing reads beside the named ones: five frame
// versions (the appearance variant, byte 118, the two gun-animation bytes and
// byte 134), the two shadow bytes (the direction and distance of the
// strongest light) and the debug number byte.
void person_frame_versions(const Thing *p_person, u8 *versions);
u8 person_shadow_direction(const Thing *p_person);
u8 person_shadow_length(const Thing *p_person);
u8 person_debug_number(const Thing *p_person);
// The local player's option byte that stops the agent numbers' animation.
u8 player_numbers_still(u8 player);

void build_person(Thing *p_person);
void build_static(SimpleThing *p_sthing);
void build_grenade(Thing *p_thing);
void build_dropped_item(SimpleThing *p_sthing);
void build_unkn18(Thing *p_thing);

// Frames at a camera-relative x, z and a world height in altitude units.
void draw_pers_e_graphic(Thing *p_person, s32 x, AltHeight y, s32 z, u16 frame, s32 radius, u8 brightness);
void draw_pers_frame_versioned(Thing *p_person, s32 sx, s32 sy, s32 depth, u16 frame, u8 brightness);
void draw_pers_frame_basic(Thing *p_person, s32 sx, s32 sy, s32 depth, u16 frame, u8 brightness);
void draw_pers_shield(Thing *p_person, s32 sx, s32 sy, s32 depth, u8 glow);
void draw_pers_shadow(Thing *p_person, s32 sx, s32 sy, s32 depth);
void draw_thing_e_graphic(s16 thing, u32 flag2, s32 x, AltHeight y, s32 z, u16 frame, s32 radius, u8 shade);

u16 number_player_get_frame(Thing *p_person, u16 agent);
void number_player(Thing *p_person, u16 agent);
// A frame over a map point, its height in altitude units.
void draw_frame_on_map_coords(s32 x, AltHeight y, s32 z, s32 dx, s32 dy, u16 frame, TqBool unscaled);

// Forgets which faults of person data were already logged.
void thing_pers_reset_fault_marks();
