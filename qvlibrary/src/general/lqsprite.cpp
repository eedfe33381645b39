// Run-length sprites: setting up loaded sets (with the checks that let the
// drawers walk rows without bounds), clipping to the graphics window, and
// the row drawers of the three families.
#include "lqsprite.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "lqdraw.h"
#include "lqlog.h"
#include "lqscreen.h"

/******************************************************************************/
// Sets

static const char *set_name(const TqSpriteSet *set)
{
    return (set->Name != nullptr) ? set->Name : "sprite set";
}

// Walks rows rows of run-length data from offs. Returns -1 when every row
// ends inside the data, else the number of the first row that does not.
static s32 first_unended_row(const u8 *data, u32 len, u32 offs, u32 rows)
{
    // pos never passes len: a control byte is read only below len, and a literal run is accepted
    // only if the bytes that remain can hold it. With len 10, a control byte of 5 at position 5
    // leaves 4 bytes, so the row is reported.
    u32 pos = offs;
    for (u32 row = 0; row < rows; row++) {
        for (;;) {
            if (pos >= len)
                return (s32)row;
            s8 n = (s8)data[pos++];
            if (n == 0)
                break;
            if (n > 0) {
                if (len - pos < (u32)n)
                    return (s32)row;
                pos += (u32)n;
            }
        }
    }
    return -1;
}

// A bad sprite does not fail the set: it gets an empty descriptor in its own slot, so sprite
// numbers keep matching record numbers, and the result is still 1. On -1 the set stays not set up.
s32 LqSpriteSetup(TqSpriteSet *set)
{
    if (set == nullptr)
        return -1;
    if (set->SetUp)
        return 1;
    if (set->Tab == nullptr || set->Sprites == nullptr) {
        LqErrorLog("Vuvoz: %s: %s: no sprite table\n", __func__, set_name(set));
        return -1;
    }
    const u8 *data = set->Data;
    const u32 len = (data != nullptr) ? set->DataLength : 0;
    u32 count = set->TabLength / LQ_SPRITE_RECORD_SIZE;
    if (set->TabLength % LQ_SPRITE_RECORD_SIZE != 0)
        LqWarnLog("Vuvoz: %s: %s: table length %u is not a multiple of %u, its last %u bytes are ignored\n",
            __func__, set_name(set), set->TabLength, LQ_SPRITE_RECORD_SIZE,
            set->TabLength % LQ_SPRITE_RECORD_SIZE);
    if (count > set->SpritesMax) {
        LqWarnLog("Vuvoz: %s: %s: %u sprites but room for %u, the rest are ignored\n", __func__,
            set_name(set), count, set->SpritesMax);
        count = set->SpritesMax;
    }
    for (u32 i = 0; i < count; i++) {
        const u8 *rec = set->Tab + (size_t)i * LQ_SPRITE_RECORD_SIZE;
        // Put together byte by byte, low byte first, which works at any alignment (records are 6
        // bytes apart) and on any machine. The bytes 2C 01 00 00 give 300.
        const u32 offs = (u32)rec[0] | ((u32)rec[1] << 8) | ((u32)rec[2] << 16) | ((u32)rec[3] << 24);
        const u8 w = rec[4], h = rec[5];
        TqSprite &spr = set->Sprites[i];
        // An offset equal to len is accepted here, unlike below. Keeping the pointer and the size
        // lets LqSpriteReset write the same record back.
        if (w == 0 || h == 0) {
            // Empty: nothing is ever read from its data.
            spr = TqSprite{(offs <= len) ? data + offs : nullptr, w, h};
            continue;
        }
        if (offs >= len) {
            LqErrorLog("Vuvoz: %s: %s: sprite %u: offset %u lies past the data (%u bytes), sprite left empty\n",
                __func__, set_name(set), i, offs, len);
            spr = TqSprite{nullptr, 0, 0};
            continue;
        }
        // This check is what lets skip_rows and the drawers follow control bytes without an end
        // pointer. It covers row ends only: a row may hold more pixels than Width, so the drawers
        // count columns themselves.
        s32 bad_row = first_unended_row(data, len, offs, h);
        if (bad_row >= 0) {
            LqErrorLog("Vuvoz: %s: %s: sprite %u: row %d does not end inside the data, sprite left empty\n",
                __func__, set_name(set), i, (int)bad_row);
            spr = TqSprite{nullptr, 0, 0};
            continue;
        }
        spr = TqSprite{data + offs, w, h};
    }
    // Spare slots are emptied, so an index past the table's sprites draws nothing instead of using
    // what the area held before.
    for (u32 i = count; i < set->SpritesMax; i++)
        set->Sprites[i] = TqSprite{nullptr, 0, 0};
    set->Count = count;
    set->SetUp = 1;
    return 1;
}

// A null set, or one not set up, is left alone and still gives 1. Afterwards SetUp is 0, so
// LqSpriteSetup can build the descriptors again, for example for data at a new address.
s32 LqSpriteReset(TqSpriteSet *set)
{
    if (set == nullptr || !set->SetUp)
        return 1;
    // Compared as integers, because a descriptor may hold a pointer from elsewhere and unrelated
    // pointers have no defined order. hi itself counts as inside, since an empty sprite may have
    // an offset equal to the length.
    const uintptr_t lo = (uintptr_t)set->Data;
    const uintptr_t hi = lo + set->DataLength;
    for (u32 i = 0; i < set->Count; i++) {
        TqSprite &spr = set->Sprites[i];
        const uintptr_t p = (uintptr_t)spr.Data;
        // Descriptors emptied by the set-up checks leave their records as
        // loaded.
        if (spr.Data != nullptr && set->Data != nullptr && p >= lo && p <= hi) {
            u8 *rec = set->Tab + (size_t)i * LQ_SPRITE_RECORD_SIZE;
            const u32 offs = (u32)(p - lo);
            rec[0] = (u8)offs;
            rec[1] = (u8)(offs >> 8);
            rec[2] = (u8)(offs >> 16);
            rec[3] = (u8)(offs >> 24);
            rec[4] = spr.Width;
            rec[5] = spr.Height;
        }
        spr = TqSprite{nullptr, 0, 0};
    }
    set->Count = 0;
    set->SetUp = 0;
    return 1;
}

// One set's failure does not stop the others, as the result of LqSpriteSetup is dropped. Sets
// without a table or descriptor room are passed over without a log line.
s32 LqSpriteSetupAll(TqSpriteSet *const *sets)
{
    for (; *sets != nullptr; sets++) {
        if ((*sets)->Tab != nullptr && (*sets)->Sprites != nullptr)
            LqSpriteSetup(*sets);
    }
    return 1;
}

// Only forgets the areas: nothing is freed or written back to the records, and Name is kept.
// Changed descriptors need LqSpriteReset first if they are to survive.
s32 LqSpriteClearAll(TqSpriteSet *const *sets)
{
    for (; *sets != nullptr; sets++) {
        TqSpriteSet *set = *sets;
        set->Tab = nullptr;
        set->TabLength = 0;
        set->Data = nullptr;
        set->DataLength = 0;
        set->Sprites = nullptr;
        set->SpritesMax = 0;
        set->Count = 0;
        set->SetUp = 0;
    }
    return 1;
}

/******************************************************************************/
// Clipping

// Passes n rows of run-length data.
static const u8 *skip_rows(const u8 *d, s32 n)
{
    for (; n > 0; n--) {
        for (;;) {
            s8 c = (s8)*d++;
            if (c == 0)
                break;
            if (c > 0)
                d += c;
        }
    }
    return d;
}

// Cuts the sprite's rectangle to the window and turns what is left into a start address, a pitch
// and a count of source pixels to skip, so the drawers need no coordinates. dd is filled only when
// the result is 1.
s32 LqSpriteDrawPrepare(TqSpriteDrawData *dd, s32 x, s32 y, const TqSprite *spr)
{
    if (spr == nullptr) {
        LqWarnLog("Vuvoz: %s: at (%ld,%ld): NULL sprite\n", "LqSpriteDrawPrepare", (long)x, (long)y);
        return -1;
    }
    if (spr->Width == 0 || spr->Height == 0 || spr->Data == nullptr)
        return 0;
    const s64 wx = lqDisplay.GraphicsWindowX, wy = lqDisplay.GraphicsWindowY;
    const s64 ww = lqDisplay.GraphicsWindowWidth, wh = lqDisplay.GraphicsWindowHeight;
    if (ww <= 0 || wh <= 0 || lqDisplay.WScreen == nullptr) {
        LqErrorLog("Vuvoz: %s: at (%ld,%ld): invalid graphics window dimensions\n", "LqSpriteDrawPrepare",
            (long)x, (long)y);
        return -1;
    }
    const s64 sx = x + wx, sy = y + wy;
    const s64 w = spr->Width, h = spr->Height;

    // left, right, top and bottom count from the sprite's drawn corner, right and bottom
    // exclusive. With a width of 10, x = -3 gives left 3; x = 314 in a window 320 wide gives d = 4
    // and right 6.
    s64 left = wx - sx;
    if (left < 0)
        left = 0;
    if (left >= w)
        return 0;
    s64 right = w;
    s64 d = sx + w - (wx + ww);
    if (d > 0) {
        if (d >= w)
            return 0;
        right = w - d;
    }
    s64 top = wy - sy;
    if (top < 0)
        top = 0;
    if (top >= h)
        return 0;
    s64 bottom = h;
    d = sy + h - (wy + wh);
    if (d > 0) {
        if (d >= h)
            return 0;
        bottom = h - d;
    }

    const s64 scanline = lqDisplay.GraphicsScreenWidth;
    s32 skip;
    if (lqDisplay.DrawFlags & DRAW_MIRROR_Y) {
        dd->Out = lqDisplay.WScreen + (sy + bottom - 1) * scanline + sx + left;
        dd->Pitch = (s32)-scanline;
        skip = (s32)(h - bottom);
    } else {
        dd->Out = lqDisplay.WScreen + (sy + top) * scanline + sx + left;
        dd->Pitch = (s32)scanline;
        skip = (s32)top;
    }
    dd->Height = (s16)(bottom - top);
    dd->Width = (s16)(right - left);
    dd->Data = skip_rows(spr->Data, skip);
    // Mirrored horizontally, source column 0 lands at the right edge, so the pixels to skip are
    // those cut off there: width 10 and right 6 give a StartSkip of 4.
    if (lqDisplay.DrawFlags & DRAW_MIRROR_X) {
        dd->Out += dd->Width - 1;
        dd->Mirror = 1;
        dd->StartSkip = (s16)(w - right);
    } else {
        dd->Mirror = 0;
        dd->StartSkip = (s16)left;
    }
    return 1;
}

/******************************************************************************/
// Row drawers
//
// One template gives all nine row loops: the pixel value (stored, one
// colour, remapped), the writer (translucent with either operand order, or
// opaque) and the direction (rightwards, or leftwards when mirrored).

struct PixStored {
    u8 operator()(u8 p) const { return p; }
};
struct PixOneColour {
    u8 colour;
    u8 operator()(u8) const { return colour; }
};
struct PixRemap {
    const u8 *cmap;
    u8 operator()(u8 p) const { return cmap[p]; }
};

// RUN_TRANS1 puts the drawn pixel in the high byte of the ghost table index and the screen pixel
// in the low byte, RUN_TRANS2 the reverse. Drawing 5 over 9 reads entry 1289 or 2309, so the table
// needs 256 * 256 entries.
enum RunWriter { RUN_SOLID, RUN_TRANS1, RUN_TRANS2 };

// Runs shorter than this are copied pixel by pixel.
constexpr s32 SHORT_RUN = 24;

// Writes n pixels of a literal run and leaves out after the last one (before
// it, leftwards).
template <class Pix, int Writer, int Dir>
static inline void draw_run(u8 *&out, const u8 *src, s32 n, const Pix &pix, const u8 *ghost)
{
    // Forward opaque runs are block copies; short ones are cheaper written
    // out than handed to the library.
    if constexpr (Writer == RUN_SOLID && Dir > 0 && std::is_same_v<Pix, PixStored>) {
        if (n >= SHORT_RUN) {
            memcpy(out, src, (size_t)n);
            out += n;
            return;
        }
        for (s32 i = 0; i < n; i++)
            *out++ = src[i];
    } else if constexpr (Writer == RUN_SOLID && Dir > 0 && std::is_same_v<Pix, PixOneColour>) {
        if (n >= SHORT_RUN) {
            memset(out, pix.colour, (size_t)n);
            out += n;
            return;
        }
        for (s32 i = 0; i < n; i++)
            *out++ = pix.colour;
    } else {
        for (s32 i = 0; i < n; i++, out += Dir) {
            const u8 c = pix(src[i]);
            if constexpr (Writer == RUN_TRANS1)
                *out = ghost[(c << 8) | *out];
            else if constexpr (Writer == RUN_TRANS2)
                *out = ghost[(*out << 8) | c];
            else
                *out = c;
        }
    }
}

// Passes the StartSkip source pixels of a row cut off by the clip. Returns
// the offset into the run where the visible part begins (the read position
// stays on that run's control byte); a row ending first leaves nothing
// visible.
static inline s32 skip_left(const u8 *&d, s32 k, s32 &remaining)
{
    // With k = 5 and the runs 3 and -4, the first run leaves k = 2 and the second is longer, so 2
    // is returned and d rests on the -4. A run that ends exactly at the cut is passed whole and
    // gives 0.
    while (k > 0) {
        const s8 n = (s8)*d;
        if (n == 0) {
            remaining = 0;
            return 0;
        }
        const s32 m = (n < 0) ? -n : n;
        if (m > k)
            return k;
        k -= m;
        d += 1 + ((n > 0) ? n : 0);
    }
    return 0;
}

// Passes what is left of a row, its end byte included.
static inline void skip_to_eol(const u8 *&d, s32 remaining)
{
    // Columns still due mean that the draw loop stopped on the row's 0 byte, so one step passes
    // it. Otherwise clipped runs may be left, and without walking them the next row would start
    // inside this one.
    if (remaining > 0) {
        d++;
        return;
    }
    for (;;) {
        const s8 n = (s8)*d++;
        if (n == 0)
            return;
        if (n > 0)
            d += n;
    }
}

// After each row d stands just past that row's end byte, whatever was clipped; this keeps the rows
// in step. ghost is read by the translucent writers only and may be null for RUN_SOLID. dd is not
// changed.
template <class Pix, int Writer, int Dir>
static void draw_rows(TqSpriteDrawData *dd, const Pix &pix, const u8 *ghost)
{
    const u8 *d = dd->Data;
    u8 *row_out = dd->Out;
    for (s32 row = dd->Height; row > 0; row--) {
        u8 *out = row_out;
        s32 remaining = dd->Width;
        const s32 o = skip_left(d, dd->StartSkip, remaining);
        if (remaining > 0 && o > 0) {
            // The first run is partly clipped off.
            const s8 n = (s8)*d++;
            if (n < 0) {
                s32 m = -n - o;
                if (m > remaining)
                    m = remaining;
                out += Dir * m;
                remaining -= m;
            } else {
                // A run of 10 with o = 3 draws 7 pixels from d + 3, while d later moves on by all
                // 10.
                s32 m = n - o;
                if (m > remaining)
                    m = remaining;
                draw_run<Pix, Writer, Dir>(out, d + o, m, pix, ghost);
                remaining -= m;
                d += n;
            }
        }
        while (remaining > 0) {
            const s8 n = (s8)*d;
            if (n == 0)
                break;
            d++;
            if (n < 0) {
                out += Dir * (s32)-n;
                remaining += n;
            } else {
                // Only the visible part is written but the whole run is taken off, so remaining
                // may fall below 0, which ends the loop.
                draw_run<Pix, Writer, Dir>(out, d, (n < remaining) ? n : remaining, pix, ghost);
                remaining -= n;
                d += n;
            }
        }
        skip_to_eol(d, remaining);
        // After the last row the address stays put, as one more pitch could leave the screen's
        // memory.
        if (row > 1)
            row_out += dd->Pitch;
    }
}

// With both flags set DRAW_TRANS1 wins; with neither the DRAW_TRANS2 order is used. The ghost
// table is not tested here: sprite_draw does that, and direct callers of the translucent drawers
// must have set one.
template <class Pix>
static s32 draw_translucent(TqSpriteDrawData *dd, const Pix &pix)
{
    const u8 *ghost = lqDisplay.GhostTable;
    const bool first = (lqDisplay.DrawFlags & DRAW_TRANS1) != 0;
    if (dd->Mirror) {
        if (first)
            draw_rows<Pix, RUN_TRANS1, -1>(dd, pix, ghost);
        else
            draw_rows<Pix, RUN_TRANS2, -1>(dd, pix, ghost);
    } else {
        if (first)
            draw_rows<Pix, RUN_TRANS1, 1>(dd, pix, ghost);
        else
            draw_rows<Pix, RUN_TRANS2, 1>(dd, pix, ghost);
    }
    return 1;
}

// Does not look at dd->Mirror: the data must have been prepared under DRAW_MIRROR_X, which puts
// Out at the right end of the row. From the left end the writing would run out of the visible
// part.
template <class Pix>
static s32 draw_mirrored(TqSpriteDrawData *dd, const Pix &pix)
{
    draw_rows<Pix, RUN_SOLID, -1>(dd, pix, nullptr);
    return 1;
}

template <class Pix>
static s32 draw_forward(TqSpriteDrawData *dd, const Pix &pix)
{
    draw_rows<Pix, RUN_SOLID, 1>(dd, pix, nullptr);
    return 1;
}

s32 LqSpriteDrawTranspr(TqSpriteDrawData *dd) { return draw_translucent(dd, PixStored{}); }
s32 LqSpriteDrawSolid(TqSpriteDrawData *dd) { return draw_mirrored(dd, PixStored{}); }
s32 LqSpriteDrawFastCpy(TqSpriteDrawData *dd) { return draw_forward(dd, PixStored{}); }
s32 LqSpriteDrawTrOneColour(TqSpriteDrawData *dd, u8 colour) { return draw_translucent(dd, PixOneColour{colour}); }
s32 LqSpriteDrawSlOneColour(TqSpriteDrawData *dd, u8 colour) { return draw_mirrored(dd, PixOneColour{colour}); }
s32 LqSpriteDrawFCOneColour(TqSpriteDrawData *dd, u8 colour) { return draw_forward(dd, PixOneColour{colour}); }
s32 LqSpriteDrawTrRemap(TqSpriteDrawData *dd, const u8 *cmap) { return draw_translucent(dd, PixRemap{cmap}); }
s32 LqSpriteDrawSlRemap(TqSpriteDrawData *dd, const u8 *cmap) { return draw_mirrored(dd, PixRemap{cmap}); }
s32 LqSpriteDrawFCRemap(TqSpriteDrawData *dd, const u8 *cmap) { return draw_forward(dd, PixRemap{cmap}); }

// The drawer is chosen once per sprite: translucent first (it mirrors by
// itself), then mirrored opaque, then forward opaque. Without a ghost table
// the translucency flags cannot be followed and the sprite is drawn opaque.
template <class Pix>
static s32 sprite_draw(s32 x, s32 y, const TqSprite *spr, const Pix &pix)
{
    TqSpriteDrawData dd;
    const s32 ret = LqSpriteDrawPrepare(&dd, x, y, spr);
    if (ret != 1)
        return ret;
    // Vertical mirroring needs no drawer of its own, since the prepared Pitch, Out and Data
    // already carry it.
    const u16 flags = lqDisplay.DrawFlags;
    if ((flags & (DRAW_TRANS1 | DRAW_TRANS2)) && lqDisplay.GhostTable != nullptr)
        return draw_translucent(&dd, pix);
    if (flags & DRAW_MIRROR_X)
        return draw_mirrored(&dd, pix);
    return draw_forward(&dd, pix);
}

s32 LqSpriteDraw(s32 x, s32 y, const TqSprite *spr)
{
    return sprite_draw(x, y, spr, PixStored{});
}

s32 LqSpriteDrawOneColour(s32 x, s32 y, const TqSprite *spr, u8 colour)
{
    return sprite_draw(x, y, spr, PixOneColour{colour});
}

s32 LqSpriteDrawRemap(s32 x, s32 y, const TqSprite *spr, const u8 *cmap)
{
    if (cmap == nullptr)
        return -1;
    return sprite_draw(x, y, spr, PixRemap{cmap});
}
