// The HUD overlay of the mission view: the go-to marker, the agents' number
// markers, target brackets, the pointer that tells what a click would do,
// the target's health and shield bars, and the network name under the mouse;
// then the panels.
#pragma once
#include "heights.h"
#include "lqtypes.h"

struct SampleInfo;
struct Thing;

// What the overlay draws through; tests put recorders in their place.
struct HudTargetHooks {
    // HUD sprite n at a screen point.
    void (*draw_sprite)(s32 x, s32 y, s32 spr);
    // A point relative to the camera across the map (x, z) at a world height
    // in eighths, to the screen; sh picks the floor-point projection. Either
    // way the camera's height is taken off once, by the projection.
    void (*project)(s32 x, EighthHeight y, s32 z, TqBool sh, s32 *sx, s32 *sy);
    int (*change_mouse)(s32 n);
    SampleInfo *(*play_sample)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    // A box in the current draw flags (0x4 translucent).
    void (*draw_box)(s32 x, s32 y, s32 w, s32 h, u8 colour);
    void (*number_player)(Thing *p_person, u16 agent);
    // An animation frame at a map point (map units, its height in altitude
    // units), in one colour or (0) its own.
    void (*draw_map_frame)(s32 x, AltHeight y, s32 z, u16 frame, u8 colour);
    // A frame at a screen point, scaled, with alpha; and element by element.
    void (*draw_frame_scaled)(s32 x, s32 y, u16 frame, u16 scale, u8 alpha);
    void (*draw_frame_elements)(u16 frame, s32 x, s32 y);
    // Corner brackets of half size w by h around a point relative to the
    // map (X, Z in map units, Y a world height in eighths).
    void (*draw_corner_square)(s32 x, EighthHeight y, s32 z, s32 w, s32 h, u8 colour);
};
extern HudTargetHooks hud_target_hooks;
extern const HudTargetHooks hud_target_hooks_default;

// HUD state (not saved): the go-to marker's frame (0 none) and count, the
// running frame of the target health animation.
extern u16 word_176CB4, word_176CB6;
extern u16 target_old_frameno;
extern u8 hud_show_target_health;
// The person under the mouse and its screen point, left by the scene's
// mouse-over test for the network name.
extern s16 mouse_over_unkn2_tng;
extern s32 mouse_over_unkn2_x, mouse_over_unkn2_y;

void draw_hud(s32 thing);
// The turn's input: forgets the accepted target unless the right button aims,
// then takes the one under the pointer and sets the pointer that tells what
// a click does (thing is the first local user's controlled thing).
void hud_target_choose(s16 thing);
// Level start: no target of the last attempt is kept.
void hud_target_reset();
void show_goto_point(u16 arm);
// Level start: no go-to marker of the last attempt shows on.
void goto_marker_reset(void);
void draw_engine_net_text();
void init_draw_target();
void draw_hud_lock_target();
void draw_hud_target_mouse(s16 thing);
void draw_hud_target2(s16 thing, s16 target);
void draw_target_person(const Thing *p_thing, s32 spread);
void draw_target_vehicle(const Thing *p_thing);
void draw_hud_target_old_frame(const Thing *p_thing, u16 frame);
void draw_hud_health_bar(s32 x, s32 y, const Thing *p_thing);
void draw_hud_shield_bar(s32 x, s32 y, const Thing *p_thing);
void draw_unkn1_standard_sprite(u16 frame, s32 x, s32 y);
// The pointer the table gives for what lies under the mouse, or -1 for no
// change; may set the player's Target and TargetKind.
s32 hud_target_pointer_choice(s16 thing);
