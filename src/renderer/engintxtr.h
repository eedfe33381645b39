// Texture pages, texture records and their search, animation and walk classes.
#pragma once
#include "engine_records.h"

#define TEXTURE_PAGE_SIZE 65536
// At most this many pages exist; `vec_tmap` keeps one more entry, null, to
// end the list.
#define TEXTURE_PAGES_MAX 18
#define TEXTWALK_DATA_SIZE (TEXTURE_PAGES_MAX * 64)
#define TEXTURE_CELLS_PER_PAGE 64

extern u8 *vec_tmap[TEXTURE_PAGES_MAX + 1];
extern u8 *tmaps_alloc_start;
extern u8 *tmaps_extra_buf;
extern u32 tmaps_extra_len;
extern u8 textwalk_data[TEXTWALK_DATA_SIZE];
extern s32 render_anim_speed;
extern const char *textwalk_fname;

int alloc_texturemaps(int count);
void free_texturemaps();
int read_textwalk();
u16 get_my_texture_bits(u16 texture);
TqBool face_textures_equal(const FaceTexture *a, const FaceTexture *b);
TqBool floor_textures_equal(const FloorTexture *a, const FloorTexture *b);
u16 find_face_texture(const FaceTexture *p_tex);
u16 find_floor_texture(const FloorTexture *p_tex);
u16 floor_texture_index(const FloorTexture *p_tex);
void texture_index_to_page_u_v(u8 *page, u8 *u, u8 *v, u16 number);
u16 texture_page_u_v_to_index(u8 page, u8 u, u8 v);
void animate_textures();
// A damaged animation record is logged once; this forgets those logged (a new
// map's records are new).
void animate_textures_reset_log();
void animate_texture(u16 anim);
TqBool update_texture_from_anim_tmap(u16 anim);
void rotate_texture(u16 texture);
void floor_texture_rotate(FloorTexture *p_tex, int count);
u16 is_animating(u16 texture);
TqBool floor_texture_is_only_using_index(const FloorTexture *p_tex, u16 cell);
TqBool my_texture_is_only_using_index(u16 texture, u16 cell);
