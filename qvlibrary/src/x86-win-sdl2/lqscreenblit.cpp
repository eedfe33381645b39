// Scaled copies between surfaces, off-screen surfaces, and word copies.
#include <SDL.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "lqlog.h"
#include "lqscreen.h"

/******************************************************************************/
// Scaled blit

// Per-call tables kept between frames so that presenting allocates nothing
// once the sizes are known.
static std::vector<s32> blit_columns;   // source column of every destination column

// Computes the source column of every destination column of one row by the
// error stepping of the scaler. `pos` and `err` are the row's starting source
// column and horizontal error; both are advanced as the row does.
static void blit_row_columns(s32 *cols, s32 dstw, s32 step, s32 rem, s32 D, s32 *pos, s32 *err)
{
    // The wrap is tested before a column is stored and only when e is above D, so a tie stays on
    // the left column. For 3 source columns drawn as 5 (D 10, step 0, rem 6, starting error 3) the
    // table becomes 0, 0, 1, 2, 2, and the row ends with p at 2 and e at 13.
    s32 p = *pos;
    s32 e = *err;
    for (s32 i = 0; i < dstw; i++) {
        if (e > D) {
            e -= D;
            p++;
        }
        cols[i] = p;
        p += step;
        e += rem;
    }
    *pos = p;
    *err = e;
}

// The 8-bit destination's or the deep destination's pixel value of each
// palette index.
static void blit_colour_map(const SDL_Surface *src, const SDL_PixelFormat *fmt, u32 *map)
{
    // An index past the palette's end, or a source without a palette, maps to black. All 256
    // entries are therefore filled and a pixel byte can be looked up without a test.
    const SDL_Palette *pal = src->format->palette;
    for (s32 i = 0; i < 256; i++) {
        u32 r = 0, g = 0, b = 0;
        if (pal != nullptr && i < pal->ncolors) {
            r = pal->colors[i].r;
            g = pal->colors[i].g;
            b = pal->colors[i].b;
        }
        // Each 8-bit channel drops its low bits and moves to its place: red 255 in a 5-6-5 format
        // becomes 31 << 11, or 0xF800. Alpha bits, where the format has them, stay 0.
        map[i] = ((r >> fmt->Rloss) << fmt->Rshift) | ((g >> fmt->Gloss) << fmt->Gshift)
            | ((b >> fmt->Bloss) << fmt->Bshift);
    }
}

// Nothing is tested here: cols must hold at least n entries, and each must be a valid column of
// srow. The caller clamps the table before using it.
template <typename Pixel>
static inline void blit_row_deep(Pixel *out, const u8 *srow, const s32 *cols, s32 n, const u32 *map)
{
    for (s32 i = 0; i < n; i++)
        out[i] = (Pixel)map[srow[cols[i]]];
}

// Exactly twice the size: every source pixel is looked up once and written
// to a 2x2 block, the stepping's result at that ratio. Rows of 16- and 32-bit
// destinations.
template <typename Pixel>
static void blit_double(const u8 *sbase, s32 spitch, s32 srcw, s32 srch, u8 *dbase, s32 dpitch, const u32 *map)
{
    static_assert(sizeof(Pixel) == 2 || sizeof(Pixel) == 4);
    // Two destination pixels as one word.
    using Pair = std::conditional_t<sizeof(Pixel) == 4, u64, u32>;
    constexpr int shift = 8 * sizeof(Pixel);
    // Source row y fills destination rows 2y and 2y + 1, so the caller must have room for 2 * srcw
    // by 2 * srch pixels from dbase on.
    for (s32 y = 0; y < srch; y++) {
        const u8 *srow = sbase + (size_t)y * spitch;
        u8 *d0 = dbase + (size_t)(2 * y) * dpitch;
        u8 *d1 = d0 + dpitch;
        for (s32 x = 0; x < srcw; x++) {
            // The cast removes bits above one pixel before the shift copies it into the upper
            // half: 0xF800 becomes 0xF800F800. Both halves are equal, so byte order does not
            // matter, and memcpy allows rows that are not aligned for the double word.
            Pair v = (Pixel)map[srow[x]];
            v |= v << shift;
            memcpy(d0 + (size_t)x * sizeof(Pair), &v, sizeof(Pair));
            memcpy(d1 + (size_t)x * sizeof(Pair), &v, sizeof(Pair));
        }
    }
}

// Returns 0 when the area is drawn or clipping leaves nothing of it, and -1 with the SDL error set
// when the source area or the pixels cannot be used. Any return added after the locks must release
// the ones that were taken.
static s32 blit_scaled_stepping(SDL_Surface *src, const SDL_Rect &sa, SDL_Surface *dst, const SDL_Rect &da)
{
    s32 sx = sa.x, sy = sa.y, srcw = sa.w, srch = sa.h;
    s32 dx = da.x, dy = da.y, dstw = da.w, dsth = da.h;
    if (srcw <= 0 || srch <= 0 || dstw <= 0 || dsth <= 0)
        return 0;
    // Clip the destination to its surface, trimming the source in proportion.
    if (dx < 0) {
        // The source loses the same share as the destination, rounded down. With 320 columns drawn
        // as 640 at dx -10, k is 5, which leaves 315 columns for 630 pixels. At dx -1, k is 0 and
        // the ratio is no longer exactly 2, so the general stepping draws the area.
        s32 k = srcw * (-dx) / dstw;
        sx += k; srcw -= k; dstw += dx; dx = 0;
    }
    if (dy < 0) {
        s32 k = srch * (-dy) / dsth;
        sy += k; srch -= k; dsth += dy; dy = 0;
    }
    // The source is trimmed first because the division needs the old dstw. For 40 columns drawn as
    // 80 at dx 600 on a 640 wide surface, 40 pixels stick out, so 20 columns and 40 pixels remain.
    // The dstw test avoids dividing by zero after the left clip has used up the whole width.
    if (dstw > 0 && dx + dstw > dst->w) {
        srcw -= srcw * (dx + dstw - dst->w) / dstw;
        dstw = dst->w - dx;
    }
    if (dsth > 0 && dy + dsth > dst->h) {
        srch -= srch * (dy + dsth - dst->h) / dsth;
        dsth = dst->h - dy;
    }
    // An area wholly outside the destination ends with a width or height of 0 or less and counts
    // as drawn. Later divisions by dstw and dsth rely on this test.
    if (srcw <= 0 || srch <= 0 || dstw <= 0 || dsth <= 0)
        return 0;
    // Never read outside the source surface, whatever the areas say.
    if (sx < 0 || sy < 0 || sx + srcw > src->w || sy + srch > src->h) {
        SDL_SetError("source area %d,%d %dx%d outside the %dx%d source surface", sx, sy, srcw, srch, src->w,
            src->h);
        return -1;
    }

    // These record the locks really taken, so that each exit releases exactly those.
    bool src_locked = false, dst_locked = false;
    if (SDL_MUSTLOCK(src)) {
        if (SDL_LockSurface(src) < 0)
            LqErrorLog("Vuvoz: %s: cannot lock source surface: %s\n", "LqI_SDL_BlitScaled", SDL_GetError());
        else
            src_locked = true;
    }
    if (SDL_MUSTLOCK(dst)) {
        if (SDL_LockSurface(dst) < 0)
            LqErrorLog("Vuvoz: %s: cannot lock destination surface: %s\n", "LqI_SDL_BlitScaled", SDL_GetError());
        else
            dst_locked = true;
    }
    // The pixels are looked at only after locking, since SDL promises a valid pointer for a
    // surface that must be locked only while the lock is held.
    if (src->pixels == nullptr || dst->pixels == nullptr) {
        SDL_SetError("surface without pixels");
        if (src_locked) SDL_UnlockSurface(src);
        if (dst_locked) SDL_UnlockSurface(dst);
        return -1;
    }

    const s32 bpp = dst->format->BytesPerPixel;
    // The ratio is tested after clipping, on the sizes that will really be drawn. Destinations of
    // 1 or 3 bytes per pixel take the general path even at this ratio.
    if (dstw == 2 * srcw && dsth == 2 * srch && (bpp == 4 || bpp == 2)) {
        u32 map[256];
        blit_colour_map(src, dst->format, map);
        // sx is added as a byte count, which holds because LqI_SDL_BlitScaled sends sources of
        // more than one byte per pixel elsewhere.
        const u8 *sbase = (const u8 *)src->pixels + (size_t)sy * src->pitch + sx;
        u8 *dbase = (u8 *)dst->pixels + (size_t)dy * dst->pitch + (size_t)dx * bpp;
        if (bpp == 4)
            blit_double<u32>(sbase, src->pitch, srcw, srch, dbase, dst->pitch, map);
        else
            blit_double<u16>(sbase, src->pitch, srcw, srch, dbase, dst->pitch, map);
        if (src_locked) SDL_UnlockSurface(src);
        if (dst_locked) SDL_UnlockSurface(dst);
        return 0;
    }

    // Errors count in parts of 1 / Dx of a source pixel. Doubling both sizes lets the start lie
    // half a step in, so pixels are sampled at their centres. For 3 columns drawn as 5, Dx is 10,
    // xstep 0, xrem 6, xstart 0 and xerr 3.
    const s32 Dx = 2 * dstw;
    const s32 xstep = (2 * srcw) / Dx;
    const s32 xrem = 2 * srcw - xstep * Dx;
    const s32 xstart = srcw / Dx;
    s32 xerr = srcw - xstart * Dx;
    const s32 Dy = 2 * dsth;
    const s32 ystep = (2 * srch) / Dy;
    const s32 yrem = 2 * srch - ystep * Dy;
    const s32 ystart = srch / Dy;
    s32 yerr = srch - ystart * Dy;

    u32 map[256];
    // An 8-bit destination receives the palette indices as they are, so the map stays unfilled and
    // must not be read for it.
    if (bpp > 1)
        blit_colour_map(src, dst->format, map);
    // The table only grows. Its data pointer is taken after the resize, which may move the
    // storage. As the table is shared by all calls, two scaled blits must not run at the same
    // time.
    if ((s32)blit_columns.size() < dstw)
        blit_columns.resize(dstw);
    s32 *cols = blit_columns.data();
    // The column table depends only on the row's starting state; rows that
    // start alike reuse it.
    s32 xpos_rel = 0;   // source column relative to sx + xstart
    // The state after a row is kept with the table, because rows that reuse the table skip the
    // stepping and still have to pass that state on.
    s32 row_end_pos = 0, row_end_err = 0;
    bool have_cols = false;
    s32 key_pos = 0, key_err = 0;
    const s32 xbase = sx + xstart;
    s32 ypos = sy + ystart;
    s32 prev_row = -1;
    const u8 *sbase = (const u8 *)src->pixels;
    u8 *drow = (u8 *)dst->pixels + (size_t)dy * dst->pitch + (size_t)dx * bpp;
    const u8 *prev_drow = nullptr;
    for (s32 j = 0; j < dsth; j++, drow += dst->pitch) {
        // Rows step like columns, with the wrap tested before use: 3 source rows drawn as 5 give
        // rows 0, 0, 1, 2, 2.
        if (yerr > Dy) {
            yerr -= Dy;
            ypos++;
        }
        // The table and the row's end state depend only on its start state.
        bool same_cols = (have_cols && key_pos == xpos_rel && key_err == xerr);
        if (!same_cols) {
            have_cols = true;
            key_pos = xpos_rel;
            key_err = xerr;
            s32 p = xbase + xpos_rel;
            s32 e = xerr;
            blit_row_columns(cols, dstw, xstep, xrem, Dx, &p, &e);
            // The stepping stays inside the source area; the clamp only
            // guards the memory.
            for (s32 i = 0; i < dstw; i++) {
                if (cols[i] < sx)
                    cols[i] = sx;
                else if (cols[i] >= sx + srcw)
                    cols[i] = sx + srcw - 1;
            }
            // The end position is stored relative to xbase, like key_pos, so that the next row's
            // start can be compared with the key directly.
            row_end_pos = p - xbase;
            row_end_err = e;
        }
        s32 yrow = (ypos < sy) ? sy : (ypos >= sy + srch) ? sy + srch - 1 : ypos;
        const u8 *srow = sbase + (size_t)yrow * src->pitch;
        // A repeated source row is copied from the destination row just written, provided that the
        // column table is also unchanged. When 3 by 3 pixels become 5 by 5, row 1 is drawn in full
        // because its start state is new, while row 4 is copied from row 3.
        if (same_cols && yrow == prev_row && prev_drow != nullptr) {
            memcpy(drow, prev_drow, (size_t)dstw * bpp);
        } else {
            switch (bpp) {
            case 1:
                for (s32 i = 0; i < dstw; i++)
                    drow[i] = srow[cols[i]];
                break;
            case 2:
                blit_row_deep((u16 *)drow, srow, cols, dstw, map);
                break;
            case 3:
                for (s32 i = 0; i < dstw; i++) {
                    u32 v = map[srow[cols[i]]];
                    u8 *o = drow + 3 * i;
                    // The three bytes are written one by one in the order in which the machine
                    // would store the value, as no 3-byte type exists for blit_row_deep.
                    if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
                        o[0] = (u8)v; o[1] = (u8)(v >> 8); o[2] = (u8)(v >> 16);
                    } else {
                        o[0] = (u8)(v >> 16); o[1] = (u8)(v >> 8); o[2] = (u8)v;
                    }
                }
                break;
            default:
                blit_row_deep((u32 *)drow, srow, cols, dstw, map);
                break;
            }
        }
        prev_drow = drow;
        prev_row = yrow;
        // After the row: back by srcw, down ystep rows.
        xpos_rel = row_end_pos - srcw;
        xerr = row_end_err;
        ypos += ystep;
        yerr += yrem;
    }
    if (src_locked) SDL_UnlockSurface(src);
    if (dst_locked) SDL_UnlockSurface(dst);
    return 0;
}

s32 LqI_SDL_BlitScaled(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect)
{
    if (src == nullptr || dst == nullptr) {
        SDL_SetError("no surface to blit");
        return -1;
    }
    // The areas are copied because SDL writes the clipped rectangle back into the destination area
    // it is given; the caller's rectangles stay as they were.
    SDL_Rect sa = srcrect ? *srcrect : SDL_Rect{0, 0, src->w, src->h};
    SDL_Rect da = dstrect ? *dstrect : SDL_Rect{0, 0, dst->w, dst->h};
    if (sa.w == da.w && sa.h == da.h)
        return SDL_BlitSurface(src, &sa, dst, &da);
    // The stepping reads one byte per source pixel, so deeper sources go to SDL's own scaler.
    if (src->format->BytesPerPixel > 1)
        return SDL_BlitScaled(src, &sa, dst, &da);
    return blit_scaled_stepping(src, sa, dst, da);
}

/******************************************************************************/
// Off-screen surfaces

s32 LqScreenSurfaceInit(TqScreenSurface *surf)
{
    if (surf == nullptr)
        return -1;
    // A null surf_data marks a record without a surface; release, lock and both blits test for it
    // and return early.
    surf->surf_data = nullptr;
    surf->locks_count = 0;
    surf->pitch = 0;
    return 1;
}

// The new surface replaces surf_data without freeing what was there, so a record that holds a
// surface must be released first. On failure of the SDL call surf_data is left null.
s32 LqScreenSurfaceCreate(TqScreenSurface *surf, u32 width, u32 height)
{
    if (surf == nullptr)
        return -1;
    if (lqDrawSurface == nullptr) {
        LqErrorLog("Vuvoz: %s: DrawSurface pixel format must be known to create further surfaces.\n",
            "LqScreenSurfaceCreate");
        return -1;
    }
    const SDL_PixelFormat *fmt = lqDrawSurface->format;
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) {
        LqErrorLog("Vuvoz: %s: Failed to create surface.\n", "LqScreenSurfaceCreate");
        return -1;
    }
    // Depth and masks are taken from the draw surface, so both share one pixel layout. An 8-bit
    // surface still gets a palette of its own, which surface_blit_prepare deals with.
    surf->surf_data = SDL_CreateRGBSurface(0, (int)width, (int)height, fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask,
        fmt->Bmask, fmt->Amask);
    if (surf->surf_data == nullptr) {
        LqErrorLog("Vuvoz: %s: Failed to create surface.\n", "LqScreenSurfaceCreate");
        return -1;
    }
    surf->locks_count = 0;
    surf->pitch = surf->surf_data->pitch;
    return 1;
}

s32 LqScreenSurfaceRelease(TqScreenSurface *surf)
{
    if (surf == nullptr || surf->surf_data == nullptr)
        return -1;
    SDL_FreeSurface(surf->surf_data);
    surf->surf_data = nullptr;
    surf->locks_count = 0;
    return 1;
}

// The returned pointer is for use until the matching unlock. Locks may nest: each success adds one
// to locks_count and needs its own LqScreenSurfaceUnlock.
void *LqScreenSurfaceLock(TqScreenSurface *surf)
{
    if (surf == nullptr || surf->surf_data == nullptr)
        return nullptr;
    if (SDL_LockSurface(surf->surf_data) < 0) {
        LqErrorLog("Vuvoz: %s: Failed to lock surface: %s\n", "LqScreenSurfaceLock", SDL_GetError());
        return nullptr;
    }
    surf->locks_count++;
    surf->pitch = surf->surf_data->pitch;
    return surf->surf_data->pixels;
}

s32 LqScreenSurfaceUnlock(TqScreenSurface *surf)
{
    if (surf == nullptr)
        return -1;
    // Unlocking a surface that is not locked counts as success. This comes before the surf_data
    // test, so a released record also gives 1.
    if (surf->locks_count == 0)
        return 1;
    if (surf->surf_data == nullptr)
        return -1;
    SDL_UnlockSurface(surf->surf_data);
    surf->locks_count--;
    return 1;
}

// Colour key set-up and palette borrowing shared by both off-screen blits.
struct SurfaceBlitPrep {
    // Holds one reference to the surface's palette during a blit; null means that nothing has to
    // be put back.
    SDL_Palette *OwnPalette;
};

// Must be followed by surface_blit_finish with the same prep, also after a failed blit, or the
// surface keeps the draw surface's palette and the extra reference is never dropped.
static void surface_blit_prepare(SDL_Surface *s, u32 blflags, const char *func, SurfaceBlitPrep *prep)
{
    prep->OwnPalette = nullptr;
    if (blflags & LQ_SBF_TRANSPARENT) {
        // The key is palette index 255 on 8-bit surfaces, and on deeper ones full green and blue
        // without red, converted to the surface's format.
        u32 key = (s->format->BitsPerPixel == 8) ? 255 : SDL_MapRGB(s->format, 0, 255, 255);
        if (SDL_SetColorKey(s, SDL_TRUE, key) < 0)
            LqWarnLog("Vuvoz: %s: cannot set DrawSurface color key: %s\n", func, SDL_GetError());
        if (!SDL_HasColorKey(s))
            LqWarnLog("Vuvoz: %s: DrawSurface refused to enable color key; no transparency.\n", func);
    } else {
        // The colour key stays with the surface between blits, so an opaque blit has to switch off
        // one set by an earlier transparent blit.
        SDL_SetColorKey(s, SDL_FALSE, 0);
    }
    // Indices pass unchanged between two 8-bit surfaces of one palette.
    if (s->format->BitsPerPixel == 8 && lqDrawSurface->format->palette != nullptr) {
        prep->OwnPalette = s->format->palette;
        // SDL_SetSurfacePalette drops the surface's reference to the old palette. With a count of
        // 1 that would free it; raised to 2 here, it falls back to 1 and survives until
        // surface_blit_finish.
        if (prep->OwnPalette != nullptr)
            prep->OwnPalette->refcount++;
        SDL_SetSurfacePalette(s, lqDrawSurface->format->palette);
    }
}

static void surface_blit_finish(SDL_Surface *s, SurfaceBlitPrep *prep)
{
    if (prep->OwnPalette != nullptr) {
        SDL_SetSurfacePalette(s, prep->OwnPalette);
        SDL_FreePalette(prep->OwnPalette);   // drops the reference taken above
    }
}

s32 LqScreenSurfaceBlit(TqScreenSurface *surf, u32 x, u32 y, const TqRect *rect, u32 blflags)
{
    const char *func = "LqScreenSurfaceBlit";
    LqIScreenDrawSurfaceCheck();
    if (lqDrawSurface == nullptr) {
        LqErrorLog("Vuvoz: %s: DrawSurface pixel format must be known to blit other surfaces.\n", func);
        return -1;
    }
    if (surf == nullptr || surf->surf_data == nullptr || rect == nullptr)
        return -1;
    SDL_Surface *s = surf->surf_data;
    // right and bottom are exclusive: left 10 and right 42 give a width of 32. The same size is
    // used on both sides, so this blit never scales.
    SDL_Rect srect = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    SDL_Rect drect = {(int)x, (int)y, srect.w, srect.h};
    SurfaceBlitPrep prep;
    surface_blit_prepare(s, blflags, func, &prep);
    int ret;
    // Without LQ_SBF_TO_SCREEN the copy runs the other way, from the draw surface at x, y into
    // rect of the off-screen surface.
    if (blflags & LQ_SBF_TO_SCREEN)
        ret = SDL_BlitSurface(s, &srect, lqDrawSurface, &drect);
    else
        ret = SDL_BlitSurface(lqDrawSurface, &drect, s, &srect);
    surface_blit_finish(s, &prep);
    if (ret < 0) {
        LqErrorLog("Vuvoz: %s: Blit failed: %s\n", func, SDL_GetError());
        return -1;
    }
    return 1;
}

// Both areas are four numbers in the order x, y, width, height, unlike the edges that
// LqScreenSurfaceBlit takes.
s32 LqScreenSurfaceBlitScaled(TqScreenSurface *surf, const s32 *screenArea, const s32 *surfArea, u32 blflags)
{
    const char *func = "LqScreenSurfaceBlitScaled";
    LqIScreenDrawSurfaceCheck();
    if (lqDrawSurface == nullptr) {
        LqErrorLog("Vuvoz: %s: DrawSurface pixel format must be known to blit other surfaces.\n", func);
        return -1;
    }
    if (surf == nullptr || surf->surf_data == nullptr || screenArea == nullptr || surfArea == nullptr)
        return -1;
    SDL_Surface *s = surf->surf_data;
    SDL_Rect srect = {surfArea[0], surfArea[1], surfArea[2], surfArea[3]};
    SDL_Rect drect = {screenArea[0], screenArea[1], screenArea[2], screenArea[3]};
    SurfaceBlitPrep prep;
    surface_blit_prepare(s, blflags, func, &prep);
    int ret;
    if (blflags & LQ_SBF_TO_SCREEN)
        ret = LqI_SDL_BlitScaled(s, &srect, lqDrawSurface, &drect);
    else
        ret = LqI_SDL_BlitScaled(lqDrawSurface, &drect, s, &srect);
    surface_blit_finish(s, &prep);
    if (ret < 0) {
        LqErrorLog("Vuvoz: %s: Blit failed: %s\n", func, SDL_GetError());
        return -1;
    }
    return 1;
}

/******************************************************************************/
// Word copies

void *LqI_XMemCopy(void *dst, const void *src, u32 size)
{
    // Only whole 4-byte words are copied: a size of 10 moves 8 bytes. memmove lets the two blocks
    // overlap.
    memmove(dst, src, (size_t)(size & ~3u));
    return dst;
}

// Writes the bytes in reverse order: for size 8, d[0] receives s[7]. A size of 10 reverses the
// first 8 bytes and leaves the last 2 of dst alone. The blocks must not overlap, as source bytes
// would be overwritten before they are read.
void *LqI_XMemCopyFlip(void *dst, const void *src, u32 size)
{
    u8 *d = (u8 *)dst;
    const u8 *s = (const u8 *)src;
    u32 n = size & ~3u;
    for (u32 i = 0; i < n; i++)
        d[i] = s[n - 1 - i];
    return dst;
}

void *LqI_XMemCopyAndSet(void *dst, void *src, u32 val, u32 size)
{
    u8 *d = (u8 *)dst;
    u8 *s = (u8 *)src;
    // Each word is read, its source filled with val, and only then stored in dst. With dst equal
    // to src the last store therefore puts the old contents back. A remainder below 4 bytes is
    // left alone.
    for (u32 n = size / 4; n > 0; n--, d += 4, s += 4) {
        u32 w;
        memcpy(&w, s, 4);
        memcpy(s, &val, 4);
        memcpy(d, &w, 4);
    }
    return dst;
}

// One pitch serves both blocks, so they must have rows of equal length in memory; width counts
// bytes. The copied rows must not overlap.
void *LqI_XMemRectCopy(void *dst, const void *src, u32 pitch, u32 width, u32 height)
{
    u8 *d = (u8 *)dst;
    const u8 *s = (const u8 *)src;
    for (u32 y = 0; y < height; y++, d += pitch, s += pitch)
        memcpy(d, s, width);
    return dst;
}
