// Animation frames drawn as sprites: the frame and element records of the
// animation tables, the frame drawing routines, the sort-sprite, line and bar
// drawers of the draw list, and the sprite shadows (the shadow page made when
// a mission is prepared, person shadows and the shadow quads of models).
#pragma once
#include "lqtypes.h"

struct TqSprite;

// A frame of "data/nfra-0.ani": a chain of elements; frames of one
// animation form a ring through Next.
#pragma pack(push, 1)
struct Frame {
    u16 FirstElement;  // first MelementAni, 0 for none
    u8 SWidth;         // in half pixels
    u8 SHeight;        // in half pixels
    u8 Unkn4;          // not read by the drawing
    u8 Unkn5;
    u16 Next;          // next frame of the animation
};
// An element of "data/mele-0.ani": one sprite of the person sprite set.
struct MelementAni {
    u16 ToSprite;  // byte offset of the sprite's 6-byte record in "data/mspr-0.tab"
    s16 X;         // from the frame origin, half pixels
    s16 Y;
    u16 Flags;     // bits 0-2 draw flags, 4-8 version slot, 9-11 version
    u16 Next;      // next element, 0 ends; element 0 is never drawn
};
#pragma pack(pop)
KV_RECORD_SIZE(Frame, 8);
KV_RECORD_OFFSET(Frame, FirstElement, 0);
KV_RECORD_OFFSET(Frame, SWidth, 2);
KV_RECORD_OFFSET(Frame, SHeight, 3);
KV_RECORD_OFFSET(Frame, Next, 6);
KV_RECORD_SIZE(MelementAni, 10);
KV_RECORD_OFFSET(MelementAni, ToSprite, 0);
KV_RECORD_OFFSET(MelementAni, X, 2);
KV_RECORD_OFFSET(MelementAni, Y, 4);
KV_RECORD_OFFSET(MelementAni, Flags, 6);
KV_RECORD_OFFSET(MelementAni, Next, 8);

// Frame record idx of the loaded table, or null at or past its end.
const Frame *anim_frame(u16 idx);
// The frame after idx in its animation; 0 when idx is past the table.
u16 anim_frame_next(u16 idx);

// Top-left corner of the last frame drawn, for picking.
extern s16 word_1A5834, word_1A5836;

// Frame routines (screen pixels of the frame origin; row a fade-table row).
void draw_frame_on_screen(s16 x, s16 y, u16 frame);
void draw_hud_frame_on_screen(s16 x, s16 y, u16 frame, u16 scale);
void draw_hud_frame_on_screen_unscaled_but_scale_pos(s16 x, s16 y, u16 frame, u16 scale);
void draw_frame_unscaled_alpha_force(s16 x, s16 y, u16 frame, u8 row);
void draw_sorted_sprite1a(u16 frame, s16 x, s16 y, u8 brightness);

// Sprite shadows.
#define MUCOL_SHADOW_ANIMS_COUNT 13
#define MUCOL_SHADOW_ANGLES_COUNT 8
#define MUCOL_SHADOW_FRAMES_COUNT 6
#define MUCOL_SHADOW_BITMAP_DIM 256

// A model's shadow row: the rectangle's half width and half length in map
// units and its corners on texture page 4; a width of 0 casts no shadow.
#pragma pack(push, 1)
struct ShadowTexture {
    u16 Width;
    u16 Length;
    u8 U1, V1, U2, V2;
};
#pragma pack(pop)
KV_RECORD_SIZE(ShadowTexture, 8);

// A ground point of a model shadow, camera-relative in X and Z.
struct ShadowPoint {
    s32 X, Y, Z;
};

// Enlists the shadow quad of a model at depth + 1; the special face index,
// or 0 when none was made.
s32 draw_shadow_at_coords(const ShadowPoint *p1, const ShadowPoint *p2, const ShadowPoint *p3,
    const ShadowPoint *p4, const ShadowTexture *p_shtextr, s32 depth);
// Pre-renders the silhouettes of up to 13 animations (start indices into
// nstart_ani) into the current screen and fills the rectangle tables.
void draw_shadows_for_multicolor_sprites(const u16 *anims, s32 count);
// Copies 256 rows of 256 bytes from the top-left of the work screen into a
// packed texture page.
void copy_from_screen_ani(u8 *page);
void generate_shadows_angle_shifts();
