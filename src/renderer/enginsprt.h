// Animation frames drawn as sprites: the frame and element records of the
// animation tables, the frame drawing routines, the sort-sprite, line and bar
// drawers of the draw list, and the sprite shadows (the shadow page made when
// a mission is prepared, person shadows and the shadow quads of models).
#pragma once
#include "lqtypes.h"
#include "renderer.h"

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
// Element record idx, or null at or past the table's end.
const MelementAni *anim_element(u16 idx);
u32 anim_frames_count();
u32 anim_elements_count();
// The first frame of animation start `start`; 0 past the table.
u16 anim_start_frame(u32 start);
// The sprite of an element in the multicolour set; null when it is not
// drawable (sprite 0 counts only with from_first).
const TqSprite *anim_element_sprite(const MelementAni *el, TqBool from_first);
// The frame record, or null with a log line (once per index) past the end.
const Frame *anim_frame_checked(u16 idx, const char *func);
// The element after el_idx in frame frm; 0 at the chain's end, and when the
// chain has run through as many elements as the table holds (a cycle,
// logged once per frame). *steps counts the elements walked.
u16 anim_element_next(u16 frm, u16 el_idx, u32 *steps);
// Forgets which frames were logged as faulty.
void anim_draw_reset_log();

// Versions: slot k shows the elements of version versions[k]; sort sprites
// pack them into Scale, three bits a slot.
#define FRAME_VERSION_SLOTS 5
// A versioned frame drawn scaled spans at most this many pixels each way.
#define FRAME_VERSIONED_SIZE_MAX 128
void frame_versions_unpack(u8 *versions, u16 scale);

// Top-left corner of the last frame drawn, for picking.
extern s16 word_1A5834, word_1A5836;
// Whole-frame scaling: destination X, Y, source width, height, destination
// width, height.
extern s32 dword_176CE0, dword_176CE4, dword_176CE8, dword_176CEC, dword_176CF0, dword_176CF4;

// Frame routines (screen pixels of the frame origin; row a fade-table row).
void draw_frame_on_screen(s16 x, s16 y, u16 frame);
void draw_hud_frame_on_screen(s16 x, s16 y, u16 frame, u16 scale);
void draw_hud_frame_on_screen_unscaled_but_scale_pos(s16 x, s16 y, u16 frame, u16 scale);
void draw_frame_unscaled_alpha_force(s16 x, s16 y, u16 frame, u8 row);
void draw_frame_unscaled_alpha(s16 x, s16 y, const u8 *versions, u16 frame, u8 row);
void draw_frame_scaled_alpha(s16 x, s16 y, u16 frame, u16 scale, u8 row);
void draw_frame_scaled_alpha_frv(s16 x, s16 y, const u8 *versions, u16 frame, u8 row);
void draw_sorted_sprite1a(u16 frame, s16 x, s16 y, u8 brightness);
void draw_sorted_sprite1b(const u8 *versions, u16 frame, s16 x, s16 y, u8 brightness, u8 extra);
void draw_sort_sprite1c_sub(u16 frame, s16 x, s16 y, u8 brightness, u16 scale);

struct SortLine;
void draw_sort_line(const SortLine *p_line);
void draw_horiz_level_bar(s16 x, s16 y, s16 width, s16 height, s16 value, s16 max, u8 back, u8 fill);

// Sprite shadows.
#define MUCOL_SHADOW_ANIMS_COUNT 13
#define MUCOL_SHADOW_ANGLES_COUNT 8
#define MUCOL_SHADOW_FRAMES_COUNT 6
#define MUCOL_SHADOW_BITMAP_DIM 256
#define MUCOL_SHADOW_RECTS (MUCOL_SHADOW_ANIMS_COUNT * MUCOL_SHADOW_ANGLES_COUNT * MUCOL_SHADOW_FRAMES_COUNT)

// A model's shadow row: the rectangle's width and length in map units (its
// corners lie at half of each either side of the model's centre, turned with
// the model) and its corners on texture page 4; a width of 0 casts no shadow.
#pragma pack(push, 1)
struct ShadowTexture {
    u16 Width;
    u16 Length;
    u8 U1, V1, U2, V2;  // the rectangle on page 4: (U1, V1) at the first corner, (U2, V2) opposite
};
#pragma pack(pop)
KV_RECORD_SIZE(ShadowTexture, 8);
KV_RECORD_OFFSET(ShadowTexture, U1, 4);
KV_RECORD_OFFSET(ShadowTexture, V2, 7);

// A ground point of a model shadow, camera-relative in X and Z.
struct ShadowPoint {
    s32 X, Y, Z;
};
extern u8 *melement_ani, *mele_ani_end;
extern u8 *nstart_ani, *nstart_ani_end;
extern u8 *frame, *frame_end;

void draw_sort_sprite1a(u16 sprite);
void draw_sort_line1a(u16 line);
void draw_sort_sprite_frame_pers_v(u16 sprite);
void draw_sort_sprite1c(u16 sprite);
void draw_phwoar(u16 phwoar);
void draw_sort_sprite_long_prop_bar(u16 sprite);
void draw_fire_flame(u16 flame);
void draw_sort_sprite_number(u16 sprite);
void draw_sort_sprite_short_text(u16 sprite);
void draw_sort_sprite_frame_pers_b(u16 sprite);
void draw_sort_sprite_frame_efct_v(u16 sprite);
