// Texture pages and texture records.
#include "engintxtr.h"

#include <cstring>

#include "lqfile.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "memory_table.h"

// Pages that were not allocated are null. The extra entry past the maximum is null too, as
// alloc_texturemaps never accepts enough pages to fill it.
u8 *vec_tmap[TEXTURE_PAGES_MAX + 1];
// The address to give back to the allocator; the first page usually starts later in the block, so
// vec_tmap[0] must not be freed in its place.
u8 *tmaps_alloc_start;
u8 *tmaps_extra_buf;
u32 tmaps_extra_len;
u8 textwalk_data[TEXTWALK_DATA_SIZE];
// animate_textures caps what it takes from this, so the initial 80 counts as 10.
s32 render_anim_speed = 80;
const char *textwalk_fname = "data/textwalk.dat";

// Next free slot in each array. Slot 0 stands for no texture, so both start at 1, and the find
// functions can return 0 for no match.
u16 next_face_texture = 1;
u16 next_floor_texture = 1;
u16 next_anim_tmap;

// The animation clock counts at most this much of `render_anim_speed`.
#define ANIM_SPEED_STEP_MAX 10

// Returns 1, or -1 with the globals untouched. It does not release an earlier block, so
// free_texturemaps has to come first when pages exist.
int alloc_texturemaps(int count)
{
    if (count <= 0)
        return -1;
    if (count > TEXTURE_PAGES_MAX) {
        LqErrorLog("KRVN: %s: Asked for %d texture pages, at most %d exist\n", __func__, count, TEXTURE_PAGES_MAX);
        return -1;
    }
    // Moving the first page up to a page boundary costs at most one page less a byte, which the
    // spare pages cover.
    u8 *block = (u8 *)LqMemoryAlloc((u32)(count + 2) * TEXTURE_PAGE_SIZE);
    if (block == nullptr)
        return -1;
    uintptr_t base = (uintptr_t)block;
    // Rounds up to a multiple of the page size; the mask works only while that size is a power of
    // two.
    uintptr_t first = (base + TEXTURE_PAGE_SIZE - 1) & ~(uintptr_t)(TEXTURE_PAGE_SIZE - 1);
    tmaps_alloc_start = block;
    tmaps_extra_buf = block;
    // The bytes skipped by the rounding are offered as a spare buffer, with length 0 when the
    // block was already aligned.
    tmaps_extra_len = (u32)(first - base);
    for (int i = 0; i <= TEXTURE_PAGES_MAX; i++)
        vec_tmap[i] = (i < count) ? (u8 *)first + (size_t)i * TEXTURE_PAGE_SIZE : nullptr;
    return 1;
}

void free_texturemaps()
{
    if (tmaps_alloc_start != nullptr)
        LqMemoryFree(tmaps_alloc_start);
    // Clearing the pointers makes a second call harmless and leaves no page pointer into freed
    // memory.
    tmaps_alloc_start = nullptr;
    tmaps_extra_buf = nullptr;
    tmaps_extra_len = 0;
    for (u8 *&page : vec_tmap)
        page = nullptr;
}

int read_textwalk()
{
    // A packed file is loaded unpacked: its unpacked length is what counts.
    s32 len = LqFileLengthRnc(textwalk_fname);
    if (len < 0)
        return -1;
    if (len != TEXTWALK_DATA_SIZE) {
        LqErrorLog("KRVN: %s: Walk classes \"%s\" have bad length %d, expected %d\n", __func__, textwalk_fname,
            (int)len, TEXTWALK_DATA_SIZE);
        return -1;
    }
    // Read into a local buffer first, so that a failed or short read leaves the classes already
    // loaded intact.
    u8 buf[TEXTWALK_DATA_SIZE];
    if (LqFileLoadAtMax(textwalk_fname, buf, sizeof(buf)) != TEXTWALK_DATA_SIZE) {
        LqErrorLog("KRVN: %s: Could not read \"%s\"\n", __func__, textwalk_fname);
        return -1;
    }
    std::memcpy(textwalk_data, buf, sizeof(textwalk_data));
    return 1;
}

namespace {

// A floor texture number the arrays hold, with a log line naming the caller
// when not.
const FloorTexture *floor_texture_checked(u16 texture, const char *func)
{
    // Checks against the array's size, not the slots in use, so a slot not yet filled passes.
    if (game_textures == nullptr || texture >= game_textures_limit) {
        LqErrorLog("KRVN: %s: Floor texture %u beyond the %u slots\n", func, (unsigned)texture,
            (unsigned)game_textures_limit);
        return nullptr;
    }
    return &game_textures[texture];
}

}  // namespace

// Gives two bits of walk class for each corner, corner 0 lowest, in the texture's own corner
// order; a rotated texture gets its classes rotated with it. Bad texture or page numbers give 0.
u16 get_my_texture_bits(u16 texture)
{
    const FloorTexture *t = floor_texture_checked(texture, __func__);
    if (t == nullptr)
        return 0;
    if (t->Page >= TEXTURE_PAGES_MAX) {
        LqErrorLog("KRVN: %s: Floor texture %u names page %u, beyond the %d pages\n", __func__, (unsigned)texture,
            (unsigned)t->Page, TEXTURE_PAGES_MAX);
        return 0;
    }
    const u8 us[4] = {t->U0, t->U1, t->U2, t->U3};
    const u8 vs[4] = {t->V0, t->V1, t->V2, t->V3};
    u8 min_u = 255, max_u = 0, min_v = 255, max_v = 0;
    for (int k = 0; k < 4; k++) {
        if (us[k] < min_u) min_u = us[k];
        if (us[k] > max_u) max_u = us[k];
        if (vs[k] < min_v) min_v = vs[k];
        if (vs[k] > max_v) max_v = vs[k];
    }
    // One byte describes one 32 by 32 cell, found from the smallest coordinates: u 64 and v 32
    // give cell 1 * 8 + 2 = 10 of the page.
    u8 b = textwalk_data[t->Page * TEXTURE_CELLS_PER_PAGE + (min_v / 32) * 8 + min_u / 32];
    u16 bits = 0;
    for (int k = 0; k < 4; k++) {
        // The byte holds the classes of the cell's corners in the order low u low v, high u low v,
        // low u high v, high u high v. A texture corner that is on none of them keeps class 0.
        u8 cls = 0;
        if (us[k] == min_u && vs[k] == min_v)
            cls = b & 3;
        if (us[k] == max_u && vs[k] == min_v)
            cls = (b >> 2) & 3;
        if (us[k] == min_u && vs[k] == max_v)
            cls = (b >> 4) & 3;
        if (us[k] == max_u && vs[k] == max_v)
            cls = (b >> 6) & 3;
        // Class 3 at corner 2 adds 3 << 4 = 48.
        bits |= (u16)(cls << (2 * k));
    }
    return bits;
}

// Corners are compared in order, so the same area of a page turned to another corner order counts
// as different.
TqBool face_textures_equal(const FaceTexture *a, const FaceTexture *b)
{
    return a->U0 == b->U0 && a->V0 == b->V0 && a->U1 == b->U1 && a->V1 == b->V1 && a->U2 == b->U2 &&
        a->V2 == b->V2 && a->Page == b->Page;
}

TqBool floor_textures_equal(const FloorTexture *a, const FloorTexture *b)
{
    return a->U0 == b->U0 && a->V0 == b->V0 && a->U1 == b->U1 && a->V1 == b->V1 && a->U2 == b->U2 &&
        a->V2 == b->V2 && a->U3 == b->U3 && a->V3 == b->V3 && a->Page == b->Page;
}

u16 find_face_texture(const FaceTexture *p_tex)
{
    // Both limits are needed: the slots in use bound the search, and the array size guards against
    // a counter that exceeds it.
    for (u32 i = 1; i < next_face_texture && i < face_textures_limit; i++)
        if (face_textures_equal(&game_face_textures[i], p_tex))
            return (u16)i;
    return 0;
}

u16 find_floor_texture(const FloorTexture *p_tex)
{
    for (u32 i = 1; i < next_floor_texture && i < game_textures_limit; i++)
        if (floor_textures_equal(&game_textures[i], p_tex))
            return (u16)i;
    return 0;
}

// The pointer must point into game_textures; the subtraction means nothing for a copy kept
// elsewhere.
u16 floor_texture_index(const FloorTexture *p_tex) { return (u16)(p_tex - game_textures); }

// Number 75 is page 1, u 96 and v 32. The row is 75 / 8 = 9, and 9 * 32 = 288 wraps to 32 in a
// byte, which drops the rows of earlier pages.
void texture_index_to_page_u_v(u8 *page, u8 *u, u8 *v, u16 number)
{
    *page = (u8)(number / 64);
    *u = (u8)((number % 8) * 32);
    *v = (u8)((number / 8) * 32);
}

// Undoes texture_index_to_page_u_v: page 1, u 96, v 32 give 64 + 8 + 3 = 75. Coordinates anywhere
// inside a cell give the same number.
u16 texture_page_u_v_to_index(u8 page, u8 u, u8 v)
{
    return (u16)((((v >> 5) << 3) & 0x3f) | ((u >> 5) & 7) | ((page << 6) & 0x3fff));
}

namespace {

// Damaged animation records already logged, a bit for each record number.
u32 anim_tmap_bad_logged[65536 / 32];

// An animation record the arrays can show: its frames and display texture
// within the floor textures in use and at most ten frames.
bool anim_tmap_sound(const AnimTmap &a)
{
    // LastFrame is tested first, as the loop below uses it as a bound on Frames.
    if (a.LastFrame >= ANIM_TMAP_FRAMES || a.Texture >= next_floor_texture || a.Texture >= game_textures_limit)
        return false;
    for (int k = 0; k <= a.LastFrame; k++)
        if (a.Frames[k] >= next_floor_texture || a.Frames[k] >= game_textures_limit)
            return false;
    return true;
}

}  // namespace

void animate_texture(u16 anim)
{
    if (game_anim_tmaps == nullptr || anim >= next_anim_tmap || anim >= game_anim_tmaps_limit)
        return;
    const AnimTmap &a = game_anim_tmaps[anim];
    if (!anim_tmap_sound(a))
        return;
    // Copies the whole record over the display texture, so everything that names that slot changes
    // without being touched itself.
    game_textures[a.Texture] = game_textures[a.Frames[a.CurrentFrame]];
}

void animate_textures_reset_log() { std::memset(anim_tmap_bad_logged, 0, sizeof(anim_tmap_bad_logged)); }

void animate_textures()
{
    if (game_anim_tmaps == nullptr || game_textures == nullptr)
        return;
    // Added on each call, so the pace depends on how often this is called.
    s32 step = render_anim_speed < ANIM_SPEED_STEP_MAX ? render_anim_speed : ANIM_SPEED_STEP_MAX;
    for (u32 i = ANIM_TMAP_FIRST_ANIMATED; i < next_anim_tmap && i < game_anim_tmaps_limit; i++) {
        AnimTmap &a = game_anim_tmaps[i];
        if (!anim_tmap_sound(a)) {
            // Once per record, not every frame.
            u32 &word = anim_tmap_bad_logged[i >> 5];
            if (!(word & (1u << (i & 31))))
                LqErrorLog("KRVN: %s: Animated texture %u has %u frames or textures beyond the %u in use, skipped\n",
                    __func__, (unsigned)i, (unsigned)a.LastFrame + 1, (unsigned)next_floor_texture);
            word |= 1u << (i & 31);
            continue;
        }
        a.Timer += (u16)step;
        // The timer counts sixteenths and must exceed the delay. With a step of 10 and a delay of
        // 5 it has to reach 96, which happens on the tenth call.
        if (a.FrameDelays[a.CurrentFrame] < (a.Timer >> 4)) {
            a.CurrentFrame++;
            // Starts from zero, so any surplus over the delay is dropped and not carried into the
            // next frame.
            a.Timer = 0;
            if (a.CurrentFrame > a.LastFrame)
                a.CurrentFrame = 0;
            animate_texture((u16)i);
        }
    }
}

// Gives the record its own copies of its frame textures, so later changes to them leave the
// originals alone. The caller must pass a valid record number, since none is checked here.
TqBool update_texture_from_anim_tmap(u16 anim)
{
    AnimTmap &a = game_anim_tmaps[anim];
    for (int k = 0; k < ANIM_TMAP_FRAMES; k++) {
        u16 c = a.Frames[k];
        if (c == 0)
            continue;
        if (c >= game_textures_limit) {
            LqErrorLog("KRVN: %s: Frame texture %u beyond the %u slots\n", __func__, (unsigned)c,
                (unsigned)game_textures_limit);
            a.Frames[k] = 0;
            continue;
        }
        // On a full array the frames already handled keep their copies and the rest still name the
        // originals; false tells the caller.
        if (next_floor_texture >= game_textures_limit) {
            LqErrorLog("KRVN: %s: Floor textures full at %u, frame copies stopped\n", __func__,
                (unsigned)next_floor_texture);
            return false;
        }
        game_textures[next_floor_texture] = game_textures[c];
        a.Frames[k] = next_floor_texture++;
    }
    return true;
}

// Each turn hands every corner the coordinates of the next one, and corner 3 those of corner 0.
// Four turns restore the texture; a count of 0 changes nothing.
void floor_texture_rotate(FloorTexture *p_tex, int count)
{
    for (int n = 0; n < count; n++) {
        u8 u0 = p_tex->U0, v0 = p_tex->V0;
        p_tex->U0 = p_tex->U1, p_tex->V0 = p_tex->V1;
        p_tex->U1 = p_tex->U2, p_tex->V1 = p_tex->V2;
        p_tex->U2 = p_tex->U3, p_tex->V2 = p_tex->V3;
        p_tex->U3 = u0, p_tex->V3 = v0;
    }
}

u16 is_animating(u16 texture)
{
    // Texture 0 is no texture: records left empty name it.
    if (texture == 0)
        return 0;
    // Matches the display texture only, so a texture used merely as a frame is not reported as
    // animating.
    for (u32 i = ANIM_TMAP_FIRST_ANIMATED; i < next_anim_tmap && i < game_anim_tmaps_limit; i++)
        if (game_anim_tmaps[i].Texture == texture)
            return (u16)i;
    return 0;
}

void rotate_texture(u16 texture)
{
    if (texture == 0)
        return;
    // Only the low 14 bits are the texture number; the upper two are dropped before any lookup.
    u16 t = texture & 0x3fff;
    if (floor_texture_checked(t, __func__) == nullptr)
        return;
    u16 anim = is_animating(t);
    if (anim == 0) {
        floor_texture_rotate(&game_textures[t], 1);
        return;
    }
    const AnimTmap &a = game_anim_tmaps[anim];
    // The frames are turned instead of the display texture, which the next animate_texture copy
    // would overwrite. They need separate slots, as a slot named twice would turn twice.
    for (int k = 0; k <= a.LastFrame && k < ANIM_TMAP_FRAMES; k++) {
        if (a.Frames[k] >= game_textures_limit) {
            LqErrorLog("KRVN: %s: Frame texture %u beyond the %u slots\n", __func__, (unsigned)a.Frames[k],
                (unsigned)game_textures_limit);
            continue;
        }
        floor_texture_rotate(&game_textures[a.Frames[k]], 1);
    }
}

TqBool floor_texture_is_only_using_index(const FloorTexture *p_tex, u16 cell)
{
    if (cell >= TEXTURE_CELLS_PER_PAGE) {
        LqErrorLog("KRVN: %s: Cell %u beyond the %d of a page\n", __func__, (unsigned)cell, TEXTURE_CELLS_PER_PAGE);
        return false;
    }
    // Cell 10 covers u 64 to 95 and v 32 to 63. Only the opposite corners 0 and 2 are tested, and
    // the page is not, so the same cell on another page matches too.
    s32 u_lo = (cell % 8) * 32, v_lo = (cell / 8) * 32;
    auto in = [](s32 c, s32 lo) { return c >= lo && c <= lo + 31; };
    return in(p_tex->U0, u_lo) && in(p_tex->U2, u_lo) && in(p_tex->V0, v_lo) && in(p_tex->V2, v_lo);
}

TqBool my_texture_is_only_using_index(u16 texture, u16 cell)
{
    const FloorTexture *t = floor_texture_checked(texture, __func__);
    return t != nullptr && floor_texture_is_only_using_index(t, cell);
}
