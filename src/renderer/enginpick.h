// Mouse picking over the faces and sprites the mission view draws.
#pragma once
#include "lqtypes.h"
#include "renderer.h"

struct Thing;
struct TqPolyPoint;

// Kinds of the local player's `TargetKind` that the picking writes; each
// test runs only while the kind found so far is at or below its threshold.
enum PickTargetKinds : u16 {
    PTgK_NONE = 0,
    PTgK_CORPSE = 1,
    PTgK_FACE_MAX_BELOW = 2,
    PTgK_FACE = 3,
    PTgK_ITEM = 5,
    PTgK_PERSON_MAX_BELOW = 6,
    PTgK_TARGET = 7,
};
// `pktrec_mode` while a recording plays back: no face is picked.
enum { PICK_PKTREC_PLAYBACK = 2 };

// Probe placed on the picked face to take its height.
extern Thing thing_on_face;
// Another player's agent under the mouse and the screen point for its name
// are set here into the HUD's `mouse_over_unkn2_tng`, `mouse_over_unkn2_x`
// and `mouse_over_unkn2_y` (hud_target.h), which reads and clears them.

void check_mouse_over_face(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3, u16 face, u8 type);
u8 check_mouse_overlap(u16 sprite);
u8 check_mouse_overlap_item(u16 sprite);
u8 check_mouse_overlap_corpse(u16 sprite);
u8 check_mouse_over_unkn2(u16 sprite, Thing *p_agent);
void screen_position_face_render_callback(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3,
    u16 face, u8 type);
void screen_sorted_sprite_statc_render_callback(u16 sprite);
void screen_sorted_sprite_persn_render_callback(u16 sprite);
void screen_position_face_render_null_callback(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3,
    u16 face, u8 type);
void screen_sorted_sprite_render_null_callback(u16 sprite);
