// Shadows: person and model shadows and the shadow page.
#pragma once
#include "lqtypes.h"
#include "enginbckt.h"
#include "enginsprt.h"
#include "renderer.h"

void draw_sort_sprite_person_shadow(u16 sprite);

// Silhouette rectangles on the shadow page, indexed by (animation x 8 +
// angle) x 6 + frame: left and right U, top (head) and bottom (feet) V.
extern u8 mucol_shadow_p3_Ua[MUCOL_SHADOW_RECTS];
extern u8 mucol_shadow_p4_Ua[MUCOL_SHADOW_RECTS];
extern u8 mucol_shadow_p1_Vb[MUCOL_SHADOW_RECTS];
extern u8 mucol_shadow_p3_Vb[MUCOL_SHADOW_RECTS];

// Sine and cosine of angle a x 8 (of 2048), scaled by 128, for a of 0..255.
extern s8 mucol_shadow_F850[256][2];

// Animation starts whose frames get silhouettes on the shadow page.
extern const u16 pers_anims_wth_shadows[MUCOL_SHADOW_ANIMS_COUNT];

// One person shadow: feet at (x, y), shadow frame 0..5 of animation 0..12,
// the direction it falls (256 a turn), the person's facing 0..7 and the
// shadow's length; out-of-range shadows are not drawn (logged once).
void draw_multicolor_sprite_shadow(s16 x, s16 y, u16 frame, s16 anim, u8 direction, u8 facing, s16 length);

// Pixel bounds of a frame's drawable elements; minimums 32000 and maximums
// -32000 when it has none.
void get_frame_bounds_05(u16 frame, s32 *minx, s32 *maxx, s32 *miny, s32 *maxy);

// Forgets the shadow warnings already logged.
void shadows_reset_log();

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

void generate_shadows_for_multicolor_sprites(void);
