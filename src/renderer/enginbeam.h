// Beams, strands and explosions of the 3D view: the builders that the thing
// dispatch calls, and the shared operations behind them.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct Thing;
struct SimpleThing;
struct EnginePoint;
struct ObjectFace4;

// State of the bang flicker generator (first value 0x3f69a093) and the
// lightning flickers still to come.
extern u32 dword_152E4C;
extern s32 dword_176CAC;
// Screen point where the previous ribbon slice ended.
extern s16 word_1AA662, word_1AA664;

// One step of the flicker recurrence over the given state: rotate right by 7
// and add 0x16365267. The bangs keep their own state; other users keep
// theirs.
u32 engine_flicker_step(u32 *p_state);
// The muzzle offset of a shooter's current frame direction; (0, 0) and false
// without a shooter or outside the table.
TqBool bul_start_offset(const Thing *p_shooter, s32 *p_dx, s32 *p_dy);
// The turn step of a guided laser toward `wanted`; the step width through
// p_width when given.
s32 calc_angle_rate(s32 wanted, s32 heading, s32 *p_width);

// Who a wobble line belongs to: its Flag (bit 0x2000 a strand) and Timer1.
struct WobbleOwner {
    u32 Flag;
    s16 Timer1;
};
s32 build_wobble_line(const EnginePoint *p_start, const EnginePoint *p_end, const WobbleOwner *p_owner, s32 colour);
// Map points, their heights in altitude units (the map units of a beam's end
// point); a shooter moves the start to its muzzle.
s32 build_laser(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 value, Thing *p_shooter, u8 colour);
s32 build_electricity(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 value, Thing *p_shooter);
void build_laser_beam(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 level, Thing *p_shooter);
void build_laser_beam_q(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 level, Thing *p_shooter);
// The colour of a thick beam's slices at a level: fade row 32 + 2 level of
// blue, the row kept within the colour tables.
u8 beam_slice_colour(s32 level);
void build_razor_wire_strand(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 value, Thing *p_wire);
void do_beam_electric(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2);
// One slice of a ribbon from the previous end (or from the projected start
// when not continuing) to the projected end; the slice, or null.
ObjectFace4 *build_continuos_slice_3d(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 width1,
    s32 width2, TqBool continued, u8 colour);
s32 draw_bang_wobble_line(u16 shrap);
s32 draw_bang_shrapnel(u16 shrap);
s32 draw_bang_phwoar(u16 puff);

// The builders of beams, strands and explosions.
void build_laser11(Thing *p_thing);
void build_laser_guided_piece(Thing *p_thing);
void build_laser_elec(Thing *p_thing);
void build_electricity_strand(SimpleThing *p_sthing, u8 flag);
void build_razor_wire(Thing *p_thing);
void build_laser29(Thing *p_thing);
void build_time_pod(SimpleThing *p_sthing);
void build_stasis_pod(SimpleThing *p_sthing);
void build_laser38(Thing *p_thing);
void draw_bang(SimpleThing *p_sthing);
