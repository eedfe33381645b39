// Weather over the scene: falling rain and snow drawn between the depth
// buckets, droplets and snow on the floor's texture page, and the star field.
#include "enginpost.h"

#include <cstring>

#include "enginbckt.h"
#include "engincam.h"
#include "engintxtr.h"
#include "enginwaft.h"
#include "game.h"
#include "lqdraw.h"
#include "lqmaths.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "renderer.h"

// Draws rain, snow and stars from pseudo-random positions that need no stored particles, and
// alters the floor texture page for wet or snowy ground. The falling effects reseed a generator
// from the bucket depth, take their numbers and put the old seed back; `render_anim_turn` supplies
// the motion. Floor droplets do have state: their texels, the covered colours and the taken flags
// describe the page now in `vec_tmap[0]` and have to be reset together with it.
s16 gamep_scene_effect_type;
s16 gamep_scene_effect_intensity;
s16 rain_drop_max_width;
s16 snow_flake_max_size;
s16 star_max_size;

u16 word_1A7330[DROPLETS_COUNT];
u8 byte_1A7B00[DROPLETS_COUNT];
u8 byte_1A7EE8[DROPLET_GROUP_BYTES];
u16 word_1A7314;

// A maximum of 0 means no limit: size 5 with maximum 3 gives 3, with maximum 0 it stays 5.
s32 size_limited(s32 size, s32 maximum) { return (maximum != 0 && maximum < size) ? maximum : size; }

// One flag per group of 8 texels: group g is bit g & 7 of byte g >> 3.
static TqBool droplet_group_taken(u16 texel)
{
    // Texel 1000 is in group 125, which is bit 5 of byte 15.
    const u16 g = texel >> 3;
    return (byte_1A7EE8[g >> 3] >> (g & 7)) & 1;
}
static void droplet_group_set(u16 texel, TqBool taken)
{
    const u16 g = texel >> 3;
    if (taken)
        byte_1A7EE8[g >> 3] |= (u8)(1u << (g & 7));
    else
        byte_1A7EE8[g >> 3] &= (u8)~(1u << (g & 7));
}

static const u8 *ghost_table(void)
{
    return lqDisplay.GhostTable != nullptr ? lqDisplay.GhostTable : pixmap.ghost_table;
}
// Reads `pixmap` as one flat run of bytes; an offset past its end gives 0.
static u8 colour_table_byte(u32 offset)
{
    return (offset < sizeof(pixmap)) ? reinterpret_cast<const u8 *>(&pixmap)[offset] : 0;
}

void scene_post_effect_rain_init(void)
{
    std::memset(word_1A7330, 0, sizeof(word_1A7330));
    std::memset(byte_1A7B00, 0, sizeof(byte_1A7B00));
    std::memset(byte_1A7EE8, 0, sizeof(byte_1A7EE8));
    word_1A7314 = 0;
    u8 *page = vec_tmap[0];
    if (page == nullptr)
        return;
    // Fills the first third of the slots. With the counter at 0, that is also the third
    // `water_droplets_on_floor` moves first; the other two thirds get their droplets as their
    // turns come.
    for (u32 i = 0; i < DROPLETS_GROUP_SLOTS; i++) {
        const u16 b = (u16)((render_anim_turn >> 10) + LqRandomAnyShort());
        // Texel 0 is refused because 0 in `word_1A7330` marks an empty slot.
        if (b == 0 || droplet_group_taken(b))
            continue;
        word_1A7330[i] = b;
        byte_1A7B00[i] = page[b];
        page[b] = 63;
        droplet_group_set(b, true);
    }
}

void water_droplets_on_floor(void)
{
    u8 *page = vec_tmap[0];
    if (page == nullptr)
        return;
    const u8 *ghost = ghost_table();
    for (u32 i = 0; i < DROPLETS_COUNT; i++) {
        // One third moves per call, where the phase is 0. Counter 0 moves slots 0 to 332, counter
        // 1 moves 666 to 998, counter 2 moves 333 to 665.
        const u32 phase = (i / DROPLETS_GROUP_SLOTS + word_1A7314) % 3;
        const u16 t = word_1A7330[i];
        if (phase != 0) {
            if (t != 0)
                page[t] = ghost[page[t] + 256 * byte_1A7B00[i]];
            continue;
        }
        if (t != 0) {
            // The old texel and its group are given back before a new place is drawn, so the
            // droplet may land in the same group again.
            page[t] = byte_1A7B00[i];
            droplet_group_set(t, false);
        }
        // A slot whose new place is taken shows nothing until its next
        // move; it lets go of its old texel, which is no longer its own.
        word_1A7330[i] = 0;
        const u16 d = (u16)(render_anim_turn / 1024 + LqRandomAnyShort());
        if (d == 0 || droplet_group_taken(d))
            continue;
        word_1A7330[i] = d;
        // The covered colour must be saved before the texel is changed, or the floor could not be
        // restored.
        byte_1A7B00[i] = page[d];
        page[d] = pixmap.fade_table[50 * 256 + page[d]];
        droplet_group_set(d, true);
    }
    word_1A7314++;
}

void scene_post_effect_texture_with_snow(void)
{
    u8 *page = vec_tmap[0];
    if (page == nullptr)
        return;
    // These texels are not saved, so the changes build up on the page and the same texel may be
    // hit again.
    for (int i = 0; i < 10; i++) {
        const u16 t = (u16)(LqRandomAnyShort() + (render_anim_turn >> 10));
        page[t] = pixmap.fade_table[40 * 256 + page[t]];
    }
}

void scene_post_effect_prepare(void)
{
    if (gamep_scene_effect_type == SEfT_RAIN)
        water_droplets_on_floor();
    else if (gamep_scene_effect_type == SEfT_SNOW)
        scene_post_effect_texture_with_snow();
}

// Does no clipping: the caller must keep the whole rectangle inside the buffer, as
// `draw_falling_rain` does.
void draw_droplet(u8 *dst, s32 pitch, s32 width, s32 height, const u8 *table)
{
    for (s32 y = 0; y < height; y++, dst += pitch)
        for (s32 x = 0; x < width; x++)
            dst[x] = table[dst[x]];
}

void draw_static_dot(s32 x, s32 y, s32 width, s32 height, u16 index)
{
    const u8 colour = colour_table_byte(0x1400 + index);
    for (s32 j = 0; j < height; j++)
        for (s32 i = 0; i < width; i++)
            LqDrawPixelClip(x + i, y + j, colour);
}

void draw_distant_stars(s32 x, s32 y, s32 width, s32 height, u8 colour)
{
    for (s32 j = 0; j < height; j++)
        for (s32 i = 0; i < width; i++)
            LqDrawPixelClip(x + i, y + j, colour);
}

static s32 screen_unit(s32 rows_per_unit)
{
    // A 480-row screen with 200 rows per unit gives 2; screens lower than `rows_per_unit` still
    // get 1.
    const s32 u = lqDisplay.GraphicsScreenHeight / rows_per_unit;
    return u < 1 ? 1 : u;
}

void draw_falling_rain(s32 depth)
{
    // Farther drops use fewer rows from the top. From depth 6944 on, 236 - 217 = 19 rows remain
    // and nothing is drawn.
    const s32 rows = 236 - (depth >> 5);
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    if (rows <= 19 || lqDisplay.WScreen == nullptr || sw <= 0 || sh <= 0)
        return;
    const s32 unit = screen_unit(200);
    // The drop's place repeats from frame to frame: the generator it draws
    // from is seeded with its depth and given back afterwards.
    const u32 kept = lqSeed_ps;
    lqSeed_ps = (u32)depth;
    const u32 rx = LqRandomPosShort();
    const u32 ry = LqRandomPosShort();
    lqSeed_ps = kept;
    const s32 x = (s32)((rx + (u32)(engn_xc >> 4) + (u32)(engn_cam_yaw >> 7)) % (u32)sw);
    // Near drops fall faster: about 23 rows per 256 turns at depth 0, about 17 at depth 6000. The
    // product is taken in 64 bits so that a large turn count does not overflow.
    const u32 fall = (u32)((((s64)(render_anim_turn >> 8)) * (24000 - depth)) >> 10);
    const s32 y = unit * (s32)((ry + fall) % (u32)rows);
    s32 w = size_limited(unit, rain_drop_max_width);
    // Nearer drops are longer. With a unit of 2, depth 2000 gives 2 + 2 + 2 = 6 pixels.
    s32 h = unit + (depth < 4000 ? unit : 0) + (depth < 3000 ? unit : 0) + (depth < 1000 ? unit : 0);
    // Clipped to the work screen: the rows reach below a 200-row screen.
    if (x + w > sw)
        w = sw - x;
    if (y + h > sh)
        h = sh - y;
    if (w <= 0 || h <= 0)
        return;
    const u8 k = colour_table_byte(0xF3F + 128 * (u32)((24000 - depth) / 416));
    lqDisplay.DrawFlags = 0x4;
    draw_droplet(lqDisplay.WScreen + (ptrdiff_t)y * sw + x, sw, w, h, ghost_table() + 256 * k);
    lqDisplay.DrawFlags = 0;
}

void draw_falling_snow(s32 depth)
{
    const s32 rows = 240 - (depth >> 5);
    const s32 sw = lqDisplay.GraphicsScreenWidth;
    if (rows <= 19 || sw <= 0)
        return;
    const s32 unit = screen_unit(200);
    // Depth sorts flakes into four layers. A higher layer sways less, and layers 2 and 3 fall at
    // twice the rate that layers 0 and 1 would at the same depth.
    const s32 layer = (depth >> 5) & 3;
    const s32 sway = waft_table[(depth + (render_anim_turn >> 8)) & 31];
    const s32 yaw = engn_cam_yaw >> 5;
    const s64 s = lq_sin(yaw), c = lq_cos(yaw);
    const u32 kept = lqSeed;
    lqSeed = (u32)depth;
    const u32 r1 = LqRandomAnyShort();
    const u32 r2 = LqRandomAnyShort();
    lqSeed = kept;
    // The camera position, turned by its yaw, is added so that the flakes shift as the camera
    // moves.
    const s32 x0 = (sway >> (layer + 1)) + (s32)((s * engn_zc) >> 20) - (s32)((c * engn_xc) >> 20) + (s32)r1;
    const s32 y0 = (s32)((((s64)(render_anim_turn >> 8)) * (24000 - depth)) >> (12 - (layer >> 1))) +
        (s32)((s * engn_xc) >> 20) + (s32)((c * engn_zc) >> 20) + (s32)r2;
    // The unsigned remainder brings negative positions onto the screen too.
    const s32 x = (s32)((u32)(unit * x0) % (u32)sw);
    const s32 y = unit * (s32)((u32)y0 % (u32)rows);
    const s32 size = size_limited(unit, snow_flake_max_size);
    lqDisplay.DrawFlags = 0x4;
    // The flake's colour table byte: half a fade row nearer for every 416
    // depths, so near flakes are brighter than far ones.
    draw_static_dot(x, y, size, size, (u16)(128 * ((24000 - depth) / 416) + colour_lookup[1]));
    lqDisplay.DrawFlags = 0;
}

void scene_post_effect_for_bucket(u16 depth)
{
    if (gamep_scene_effect_type != SEfT_RAIN && gamep_scene_effect_type != SEfT_SNOW)
        return;
    const u16 intensity = (u16)gamep_scene_effect_intensity;
    if (intensity == 0)
        return;
    // Above 8000 the step is 0: every bucket.
    const u16 step = (u16)(8000u / intensity);
    if (step != 0 && depth % step != 0)
        return;
    if (gamep_scene_effect_type == SEfT_RAIN)
        draw_falling_rain(depth);
    else
        draw_falling_snow(depth);
}

void draw_background_stars(void)
{
    const s32 unit = screen_unit(300);
    const s32 size = size_limited(unit, star_max_size);
    const s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    const u32 kept = lqSeed;
    // A fixed seed gives each star the same numbers in every frame, so the two draws per star must
    // stay in this order and number.
    lqSeed = STARS_SEED;
    const s32 count = (s32)gamep_scene_effect_intensity * 1223 / 1000;
    const s64 cs = transf_vec_yaw_z, sn = transf_vec_yaw_x;
    for (s32 i = 0; i < count; i++) {
        // Sixteen stars share a layer. Higher layers drift faster, by `l` / 64 of the turn count,
        // and get a lower colour number: 79 for the first sixteen, 74 for star 160.
        const s32 l = (i >> 4) + 1;
        const s32 e = LqRandomAnyShort();
        const s32 f = LqRandomAnyShort();
        const s64 m = (s64)((e - ((((render_anim_turn >> 8) & 0x7FF) * l) >> 6)) % 800 - 400) * unit;
        const s64 o = (s64)(f % 800 - 400) * unit;
        const s32 x = w / 2 + (s32)((m * cs - o * sn) >> 16);
        const s32 y = h / 2 - (s32)((m * sn + o * cs) >> 16);
        draw_distant_stars(x, y, size, size, (u8)(79 - (l >> 1)));
    }
    lqSeed = kept;
}
