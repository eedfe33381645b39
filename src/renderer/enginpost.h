// Weather over the scene: rain, snow and stars.
#pragma once
#include "lqtypes.h"
#include "renderer.h"

enum ScenePostEffectLimits {
    DROPLETS_COUNT = 999,
    DROPLETS_GROUP_SLOTS = 333,
    // One flag per group of 8 texels of the 65536-texel floor page.
    DROPLET_GROUP_BYTES = 65536 / 8 / 8,
};
enum : u32 { STARS_SEED = 579399 };

// Texel each floor droplet sits on (0 none), moved by `water_droplets_on_floor`.
extern u16 word_1A7330[DROPLETS_COUNT];
// The texel colour each droplet covers, put back when it moves on.
extern u8 byte_1A7B00[DROPLETS_COUNT];
// One bit per group of 8 texels of page 0 that holds a droplet.
extern u8 byte_1A7EE8[DROPLET_GROUP_BYTES];
// Droplet moves so far; picks which third of the droplets moves this frame.
extern u16 word_1A7314;

s32 size_limited(s32 size, s32 maximum);
void water_droplets_on_floor(void);
void scene_post_effect_texture_with_snow(void);
void draw_falling_rain(s32 depth);
void draw_falling_snow(s32 depth);
void draw_droplet(u8 *dst, s32 pitch, s32 width, s32 height, const u8 *table);
void draw_static_dot(s32 x, s32 y, s32 width, s32 height, u16 index);
void draw_distant_stars(s32 x, s32 y, s32 width, s32 height, u8 colour);
void scene_post_effect_prepare();

extern s16 rain_drop_max_width, snow_flake_max_size, star_max_size;

extern s16 gamep_scene_effect_intensity;
void scene_post_effect_rain_init(void);
void draw_background_stars();

// Rain, snow and stars between the buckets.
void scene_post_effect_for_bucket(u16 depth);
