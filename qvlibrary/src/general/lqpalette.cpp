// Palette data, fades, nearest-colour search, fade and ghost tables.
#include "lqpalette.h"

#include <cstdio>
#include <cstring>

#include "lqdraw.h"
#include "lqfile.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqtime.h"

// Keeps the current palette, fades between palettes, and turns a palette into lookup tables that
// replace colour arithmetic while drawing. Components run from 0 to 63, three bytes per colour.
// The fade and ghost builders work out a wanted colour for each table cell and let find_colour
// choose the nearest palette index, while the file functions load a finished table or save a
// rebuilt one. The results live in pixmap, and lqDisplay and render_ghost are pointed at them.
// Fades that advance by one step per call keep their progress in the fade variables here, so only
// one can be open at a time.
TqPixmap pixmap;
u8 lqPalette[LQ_PALETTE_SIZE];
TqRgbaColour lqPaletteColors[256];
// Start colours, copied when a fade opens. Each step is computed from this copy, so it does not
// depend on what lqPalette holds by then.
u8 fade_from_pal[LQ_PALETTE_SIZE];
u8 fade_to_pal[LQ_PALETTE_SIZE];
s32 fade_count;
// Non-zero between the first and last step of a fade that advances call by call; fade_count is the
// step it has reached.
u8 fade_started;

// Largest distance any of the distance functions can give is far below this.
static constexpr s32 LQ_COLOUR_DISTANCE_START = 999999;

void LqIPaletteStore(const u8 *palette)
{
    for (s32 i = 0; i < 256; i++) {
        // Masked, not clamped: 64 becomes 0.
        u8 r = palette[3 * i + 0] & 0x3F;
        u8 g = palette[3 * i + 1] & 0x3F;
        u8 b = palette[3 * i + 2] & 0x3F;
        lqPalette[3 * i + 0] = r;
        lqPalette[3 * i + 1] = g;
        lqPalette[3 * i + 2] = b;
        // Widens to the 8-bit range, where 63 becomes 252.
        lqPaletteColors[i].r = r * 4;
        lqPaletteColors[i].g = g * 4;
        lqPaletteColors[i].b = b * 4;
        lqPaletteColors[i].a = 255;
    }
}

void LqIPaletteFadeStep(u8 *out, const u8 *from, const u8 *to, s32 step, s32 steps)
{
    for (s32 i = 0; i < LQ_PALETTE_SIZE; i++) {
        s32 f = from[i];
        s32 t = to[i];
        // Multiplies before dividing, so step 0 gives exactly from and step == steps exactly to.
        // Going from 10 to 3, step 1 of 4 adds -7 / 4 = -1 and gives 9. steps must not be 0.
        out[i] = (u8)(f + (t - f) * step / steps);
    }
}

// Mode 1 runs the whole fade before it returns; any other mode shows one step per call and returns
// its number, the fade being complete when that equals the step count. A null target fades to
// black.
s32 LqPaletteFade(const u8 *target, u8 steps, u8 mode)
{
    // A fade needs at least one step; 0 would divide by zero.
    s32 n = (steps == 0) ? 1 : steps;
    u8 palette[LQ_PALETTE_SIZE];

    if (mode == 1) {
        // Each deadline is counted from this start and not from the end of the previous step, so
        // time spent showing a frame does not add up.
        s64 step_time = LqTimerClock();
        memcpy(fade_from_pal, lqPalette, LQ_PALETTE_SIZE);
        if (target == nullptr)
            memset(fade_to_pal, 0, LQ_PALETTE_SIZE);
        else
            memmove(fade_to_pal, target, LQ_PALETTE_SIZE);
        // Runs from 0 to n inclusive: the first frame shows the start colours, the last the exact
        // target, n + 1 in all.
        for (s32 k = 0; k <= n; k++) {
            LqIPaletteFadeStep(palette, fade_from_pal, fade_to_pal, k, n);
            LqScreenWaitVbi();
            LqPaletteSet(palette);
            LqScreenSwap();
            if (k < n) {
                step_time += 5;
                LqSleepUntil(step_time);
            }
        }
        // Also ends a step-by-step fade left open, whose start colours were overwritten above.
        fade_started = 0;
        return n + 1;
    }

    if (fade_started) {
        fade_count++;
        // The last step clears the flag, so the following call opens a new fade. With four steps,
        // five calls return 0, 1, 2, 3 and 4. The test also catches a call that passes fewer steps
        // than were already taken.
        if (fade_count >= n) {
            fade_count = n;
            fade_started = 0;
        }
    } else {
        // The opening call shows step 0, the unchanged palette.
        fade_count = 0;
        fade_started = 1;
        memcpy(fade_from_pal, lqPalette, LQ_PALETTE_SIZE);
        if (target == nullptr)
            memset(fade_to_pal, 0, LQ_PALETTE_SIZE);
    }
    // Copied on every call, so the target may change in mid-fade, while null on a later call keeps
    // the stored one. memmove allows the caller to pass fade_to_pal itself.
    if (target != nullptr)
        memmove(fade_to_pal, target, LQ_PALETTE_SIZE);
    LqIPaletteFadeStep(palette, fade_from_pal, fade_to_pal, fade_count, n);
    LqScreenWaitVbi();
    LqPaletteSet(palette);
    return fade_count;
}

// Leaves the colours where the fade had got to; the next step-by-step call opens a new fade from
// lqPalette.
s32 LqPaletteStopOpenFade(void)
{
    fade_started = 0;
    return 1;
}

s32 LqPaletteDataFillBlack(u8 *palette)
{
    memset(palette, 0, LQ_PALETTE_SIZE);
    return 1;
}

s32 LqPaletteDataFillWhite(u8 *palette)
{
    memset(palette, 63, LQ_PALETTE_SIZE);
    return 1;
}

// Sets one entry of a palette being built, refusing values out of range.
static void palette_set_checked(u8 *palette, s32 idx, s32 r, s32 g, s32 b)
{
    // Returns because a bad index would write outside the palette. A component out of range is
    // only logged, and the write still follows.
    if (idx < 0 || idx > 255) {
        LqErrorLog("Vuvoz: %s: outranged colour index %hd\n", "LqPaletteDataFillDefVGA", (short)idx);
        return;
    }
    if (r < 0 || r > 63 || g < 0 || g > 63 || b < 0 || b > 63) {
        LqErrorLog("Vuvoz: %s: outranged colour value in (%hd,%hd,%hd) at index %hd\n",
            "LqPaletteDataFillDefVGA", (short)r, (short)g, (short)b, (short)idx);
    }
    palette[3 * idx + 0] = (u8)r;
    palette[3 * idx + 1] = (u8)g;
    palette[3 * idx + 2] = (u8)b;
}

// Checks the same way as palette_set_checked: a bad index writes nothing, a bad level is logged
// and stored.
static void palette_set_grey_checked(u8 *palette, s32 idx, s32 level)
{
    if (idx < 0 || idx > 255) {
        LqErrorLog("Vuvoz: %s: outranged colour index %hd\n", "LqPaletteDataFillDefVGA", (short)idx);
        return;
    }
    if (level < 0 || level > 63)
        LqErrorLog("Vuvoz: %s: outranged intensity at index %hd\n", "LqPaletteDataFillDefVGA", (short)idx);
    palette[3 * idx + 0] = (u8)level;
    palette[3 * idx + 1] = (u8)level;
    palette[3 * idx + 2] = (u8)level;
}

// Lays out 16 base colours, 16 greys from index 16, nine cycles from 32 to 247, and black from 248
// to 255.
s32 LqPaletteDataFillDefVGA(u8 *palette)
{
    static constexpr u8 greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // One row per cycle, each rising from its lowest to its highest level. The rows come in
    // threes: the peak falls from 63 to 28 to 16, and within a group the floor rises, which makes
    // the colours paler.
    static constexpr u8 cycle_levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16},
    };
    // The 16 colours of the EGA set.
    for (s32 i = 0; i < 16; i++) {
        // Bits 4, 2 and 1 switch red, green and blue, and bit 8 lifts all three: index 12 gives
        // (63, 21, 21).
        s32 bright = (i & 8) ? 21 : 0;
        s32 r = ((i & 4) ? 42 : 0) + bright;
        s32 g = ((i & 2) ? 42 : 0) + bright;
        s32 b = ((i & 1) ? 42 : 0) + bright;
        if (i == 6)
            g = 21; // brown rather than dark yellow
        palette_set_checked(palette, i, r, g, b);
    }
    for (s32 i = 0; i < 16; i++)
        palette_set_grey_checked(palette, 16 + i, greys[i]);
    // Nine hue cycles of 24 colours each: starting at blue, red rises, blue
    // falls, green rises, red falls, blue rises and green falls.
    for (s32 c = 0; c < 9; c++) {
        const u8 *lv = cycle_levels[c];
        s32 base = 32 + 24 * c;
        for (s32 j = 0; j < 24; j++) {
            // Each phase moves one component through four levels, and the fifth is reached by the
            // first colour of the next phase, so none appears twice. Index 33 is cycle 0, phase 0,
            // k = 1: (16, 0, 63).
            s32 phase = j / 4;
            s32 k = j % 4;
            s32 r, g, b;
            switch (phase) {
            case 0: r = lv[k]; g = lv[0]; b = lv[4]; break;
            case 1: r = lv[4]; g = lv[0]; b = lv[4 - k]; break;
            case 2: r = lv[4]; g = lv[k]; b = lv[0]; break;
            case 3: r = lv[4 - k]; g = lv[4]; b = lv[0]; break;
            case 4: r = lv[0]; g = lv[4]; b = lv[k]; break;
            default: r = lv[0]; g = lv[4 - k]; b = lv[4]; break;
            }
            palette_set_checked(palette, base + j, r, g, b);
        }
    }
    for (s32 i = 248; i < 256; i++)
        palette_set_checked(palette, i, 0, 0, 0);
    return 1;
}

s32 LqPaletteDraw(s32 x, s32 y, s32 box_width, s32 box_height, u32 flags)
{
    // Saved because the boxes and labels change the shared drawing state, which is put back at the
    // end.
    u16 old_flags = lqDisplay.DrawFlags;
    u8 old_colour = lqDisplay.DrawColour;
    lqDisplay.DrawFlags = DRAW_ONE_COLOUR;
    for (s32 row = 0; row < 16; row++) {
        for (s32 col = 0; col < 16; col++) {
            s32 idx = row * 16 + col;
            s32 bx = x + col * box_width;
            s32 by = y + row * box_height;
            LqDrawBox(bx, by, box_width, box_height, (u8)idx);
            if (flags & 1) {
                char label[8];
                snprintf(label, sizeof(label), "%d", idx);
                // The label uses index 255 - idx, which can never equal the index of its own box.
                lqDisplay.DrawColour = (u8)~idx;
                LqTextDraw(bx, by, label);
            }
        }
    }
    lqDisplay.DrawFlags = old_flags;
    lqDisplay.DrawColour = old_colour;
    return 1;
}

// ---------------------------------------------------------------- colours

s32 LqColourIntensity(s32 r, s32 g, s32 b)
{
    // The weights add up to 256, so a grey keeps its level: (63, 63, 63) gives 63.
    s32 v = 77 * r + 151 * g + 28 * b;
    // Rounded down, also for negative sums.
    return (v >= 0) ? v / 256 : -((-v + 255) / 256);
}

s32 LqColourDistanceBox(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2)
{
    s32 dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    return (dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db);
}

s32 LqColourDistanceLinearSq(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2)
{
    s32 dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    // No root is taken, since find_colour only compares distances and the order stays the same.
    return dr * dr + dg * dg + db * db;
}

s32 LqColourDistanceWagedSq(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2)
{
    s32 dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    return (23 * dr * dr + 89 * dg * dg + 3 * db * db) / 4;
}

s32 LqColourDistanceHalfWagedSq(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2)
{
    s32 dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    // The division drops small differences: 1 in blue alone gives 28 / 32 = 0, which find_colour
    // accepts as an exact match.
    return (77 * dr * dr + 151 * dg * dg + 28 * db * db) / 32;
}

// Nearest colour: the smallest first distance (an exact match wins at once),
// ties broken by the second distance, then by the lowest intensity, then by
// the lowest index. Inlined for the two distance pairs that fill the tables.
template <typename First, typename Second>
static u8 find_colour(const u8 *palette, s32 r, s32 g, s32 b, First first, Second second)
{
    // Wraps into a byte instead of clamping, so -1 searches for 255.
    r &= 0xFF;
    g &= 0xFF;
    b &= 0xFF;
    s32 dist[256];
    s32 best = LQ_COLOUR_DISTANCE_START;
    for (s32 i = 0; i < 256; i++) {
        const u8 *c = &palette[3 * i];
        s32 d = first(c[0], c[1], c[2], r, g, b);
        if (d == 0)
            return (u8)i;
        dist[i] = d;
        if (d < best)
            best = d;
    }
    u8 cand[256];
    s32 ncand = 0;
    for (s32 i = 0; i < 256; i++) {
        if (dist[i] == best)
            cand[ncand++] = (u8)i;
    }
    // Happens only when every distance lies above the start value; index 0 is then the answer.
    if (ncand == 0)
        return 0;
    if (ncand == 1)
        return cand[0];

    // Offsets of (3, 0, 0) and (2, 2, 1) both have a squared distance of 9, but box distances of 3
    // and 5, so the first wins here. dist is reused, now indexed by candidate and no longer by
    // colour.
    s32 best2 = LQ_COLOUR_DISTANCE_START;
    for (s32 k = 0; k < ncand; k++) {
        const u8 *c = &palette[3 * cand[k]];
        s32 d = second(c[0], c[1], c[2], r, g, b);
        dist[k] = d;
        if (d < best2)
            best2 = d;
    }
    s32 n2 = 0;
    for (s32 k = 0; k < ncand; k++) {
        if (dist[k] == best2)
            cand[n2++] = cand[k];
    }
    if (n2 == 1)
        return cand[0];

    u8 winner = cand[0];
    s32 best_int = LqColourIntensity(palette[3 * winner], palette[3 * winner + 1], palette[3 * winner + 2]);
    for (s32 k = 1; k < n2; k++) {
        const u8 *c = &palette[3 * cand[k]];
        s32 in = LqColourIntensity(c[0], c[1], c[2]);
        // Strictly lower, and candidates stand in index order, so equal intensities leave the
        // lowest index as winner.
        if (in < best_int) {
            best_int = in;
            winner = cand[k];
        }
    }
    return winner;
}

// Accepts any pair of distances at the price of calls through pointers. Each must return 0 only
// for colours that may count as equal, because the first 0 ends the search.
u8 LqPaletteFindColourUsingDistanceFunc(const u8 *palette, s32 r, s32 g, s32 b,
    TqColourDistanceFunc first, TqColourDistanceFunc second)
{
    return find_colour(palette, r, g, b, first, second);
}

u8 LqPaletteFindColour(const u8 *palette, s32 r, s32 g, s32 b)
{
    return find_colour(palette, r, g, b,
        [](s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2) { return LqColourDistanceLinearSq(r1, g1, b1, r2, g2, b2); },
        [](s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2) { return LqColourDistanceBox(r1, g1, b1, r2, g2, b2); });
}

u8 LqPaletteFindColourLinear(const u8 *palette, s32 r, s32 g, s32 b)
{
    return LqPaletteFindColour(palette, r, g, b);
}

u8 LqPaletteFindColourHalfWaged(const u8 *palette, s32 r, s32 g, s32 b)
{
    return find_colour(palette, r, g, b,
        [](s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2) { return LqColourDistanceHalfWagedSq(r1, g1, b1, r2, g2, b2); },
        [](s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2) { return LqColourDistanceBox(r1, g1, b1, r2, g2, b2); });
}

// ---------------------------------------------------------------- tables

// Rounded-down division by a positive divisor.
static s32 floor_div(s32 a, s32 d)
{
    s32 q = a / d;
    // C++ division rounds towards zero: -5 / 64 is 0 with remainder -5, so the quotient is lowered
    // to -1.
    if ((a % d) != 0 && a < 0)
        q--;
    return q;
}

// Row i holds the replacement for each colour at level i: the palette colour scaled by i *
// intensity / 8192, plus a tint that is strongest in row 0 and fades out towards row 64. With
// intensity 256, row 32 reproduces the palette's own colours and lower rows darken them.
s32 LqFadeTableToRGBGenerate(const u8 *palette, s32 tint_r, s32 tint_g, s32 tint_b,
    s32 intensity, const u8 *unaffected, u8 *out)
{
    if (palette == nullptr || out == nullptr) {
        LqErrorLog("Vuvoz: %s: no palette or output\n", "LqFadeTableToRGBGenerate");
        return -1;
    }
    u8 listed[256] = {};
    if (unaffected != nullptr) {
        // The list ends at its first 0, so colour 0 itself cannot be listed.
        for (s32 k = 0; k < 256 && unaffected[k] != 0; k++)
            listed[unaffected[k]] = 1;
    }
    for (s32 i = 0; i < LQ_FADE_LEVELS; i++) {
        s32 tr = floor_div(tint_r * (64 - i), 64);
        s32 tg = floor_div(tint_g * (64 - i), 64);
        s32 tb = floor_div(tint_b * (64 - i), 64);
        u8 *row = &out[i * 256];
        for (s32 c = 0; c < 256; c++) {
            // A listed colour maps to itself at every level.
            if (listed[c]) {
                row[c] = (u8)c;
                continue;
            }
            const u8 *col = &palette[3 * c];
            // At intensity 256 a component of 40 in row 16 becomes 40 * 16 * 256 / 8192 = 20. A
            // sum outside 0 to 255 wraps rather than being clamped.
            s32 r = (tr + col[0] * i * intensity / 8192) & 0xFF;
            s32 g = (tg + col[1] * i * intensity / 8192) & 0xFF;
            s32 b = (tb + col[2] * i * intensity / 8192) & 0xFF;
            row[c] = LqPaletteFindColour(palette, r, g, b);
        }
    }
    return 1;
}

// The cell at row a, column b holds colour a moved towards colour b by intensity percent, each
// component then scaled by its own percentage.
s32 ghost_table_generate(const u8 *palette, s32 intensity, s32 red_pct, s32 green_pct,
    s32 blue_pct, u8 *out)
{
    if (palette == nullptr || out == nullptr) {
        LqErrorLog("Vuvoz: %s: no palette or output\n", "ghost_table_generate");
        return -1;
    }
    const s32 pct[3] = {red_pct, green_pct, blue_pct};
    for (s32 a = 0; a < 256; a++) {
        const u8 *ca = &palette[3 * a];
        u8 *row = &out[a * 256];
        for (s32 b = 0; b < 256; b++) {
            const u8 *cb = &palette[3 * b];
            s32 v[3];
            for (s32 k = 0; k < 3; k++) {
                // Truncation makes the two orders differ: at intensity 50, 10 towards 41 adds 15
                // and gives 25, while 41 towards 10 takes off 15 and gives 26.
                s32 d = intensity * (cb[k] - ca[k]) / 100;
                v[k] = (pct[k] * (ca[k] + d) / 100) & 0xFF;
            }
            row[b] = LqPaletteFindColour(palette, v[0], v[1], v[2]);
        }
    }
    return 1;
}

s32 ghost_table_symmetrize(const u8 *palette, s32 intensity, u8 *table)
{
    (void)palette;
    (void)intensity;
    if (table == nullptr)
        return -1;
    for (s32 i = 0; i < 256; i++) {
        // Copies the half above the diagonal onto the half below, so a pair of colours gives the
        // same result in either order.
        for (s32 j = 0; j < i; j++)
            table[i * 256 + j] = table[j * 256 + i];
    }
    return 1;
}

// Loads a file into a table of the given size without ever writing past it.
// Returns the loaded (unpacked) length, or -1 when the file could not be read;
// a file whose (unpacked) length exceeds the table is not loaded and that
// length is returned. LqFileLoadAt reads no more than the unpacked length, so
// a packed file longer on disk than its unpacked data is still loaded (or its
// unpacking fails) rather than being taken as loaded.
static long table_file_load(const char *fname, u8 *dest, long size)
{
    if (fname == nullptr)
        return -1;
    // A missing file is left to the loader, which reports it.
    if (LqFileExists(fname)) {
        // Must be checked before loading, because LqFileLoadAt is not told how large dest is.
        long len = LqFileLengthRnc(fname);
        if (len > size)
            return len;
    }
    return LqFileLoadAt(fname, dest);
}

// Loads a table that is rebuilt when its file cannot be used; a file that is
// there but of another size is named in the log before it is replaced.
static TqBool table_file_load_or_rebuild(const char *fname, u8 *dest, long size, const char *func)
{
    if (fname == nullptr)
        return false;
    // Tells a missing file, which is simply rebuilt, from one of the wrong size, which also earns
    // a warning.
    TqBool exists = LqFileExists(fname);
    long len = table_file_load(fname, dest, size);
    if (len == size)
        return true;
    if (exists && len >= 0)
        LqWarnLog("Vuvoz: %s: %s: Table file has unexpected size (%ld, expected %ld), rebuilding it\n", func,
            fname, len, size);
    return false;
}

// The file serves as a cache, loaded if its size fits and otherwise rebuilt and saved. Only the
// size is compared, so a file made for another palette is used as it stands. A null name always
// builds and never saves.
s32 LqFadeTableGenerate(const u8 *palette, const u8 *unaffected, const char *fname)
{
    s32 ret = 1;
    u8 *table = pixmap.fade_table;
    if (!table_file_load_or_rebuild(fname, table, LQ_FADE_TABLE_SIZE, "LqFadeTableGenerate")) {
        // No tint and intensity 256, which makes row 32 the neutral one.
        ret = LqFadeTableToRGBGenerate(palette, 0, 0, 0, 256, unaffected, table);
        // A failed save returns -1, yet the table in memory is complete and is still put to use
        // below.
        if (ret == 1 && fname != nullptr && LqFileSaveAt(fname, table, LQ_FADE_TABLE_SIZE) != LQ_FADE_TABLE_SIZE) {
            LqErrorLog("Vuvoz: %s: %s: Re-save colour fading file failed\n", "LqFadeTableGenerate", fname);
            ret = -1;
        }
    }
    lqDisplay.FadeTable = table;
    return ret;
}

s32 LqGhostTableGenerate(const u8 *palette, s32 intensity, const char *fname)
{
    s32 ret = 1;
    u8 *table = pixmap.ghost_table;
    if (!table_file_load_or_rebuild(fname, table, LQ_GHOST_TABLE_SIZE, "LqGhostTableGenerate")) {
        // Percentages of 100 leave the mixed colour untinted.
        ret = ghost_table_generate(palette, intensity, 100, 100, 100, table);
        if (ret == 1 && fname != nullptr && LqFileSaveAt(fname, table, LQ_GHOST_TABLE_SIZE) != LQ_GHOST_TABLE_SIZE) {
            LqErrorLog("Vuvoz: %s: %s: Re-save colour ghosting file failed\n", "LqGhostTableGenerate", fname);
            ret = -1;
        }
    }
    lqDisplay.GhostTable = table;
    render_ghost = table;
    return ret;
}

// Fills a table owned by the caller, which must hold LQ_GHOST_TABLE_SIZE bytes, and leaves
// lqDisplay and render_ghost alone.
s32 LqExtraGhostTableGenerate(const u8 *palette, s32 intensity, s32 red_pct,
    s32 green_pct, s32 blue_pct, u8 *out, const char *fname)
{
    if (out == nullptr) {
        LqErrorLog("Vuvoz: %s: no output table\n", "LqExtraGhostTableGenerate");
        return -1;
    }
    if (table_file_load_or_rebuild(fname, out, LQ_GHOST_TABLE_SIZE, "LqExtraGhostTableGenerate"))
        return 1;
    s32 ret = ghost_table_generate(palette, intensity, red_pct, green_pct, blue_pct, out);
    if (ret == 1 && fname != nullptr && LqFileSaveAt(fname, out, LQ_GHOST_TABLE_SIZE) != LQ_GHOST_TABLE_SIZE) {
        LqErrorLog("Vuvoz: %s: %s: Re-save extra colour ghosting file failed\n", "LqExtraGhostTableGenerate", fname);
        ret = -1;
    }
    return ret;
}

// Common tail of the three table loaders: the failure or size messages.
static s32 table_load_result(long len, long size, const char *func, const char *fname,
    const char *fail_msg, const char *size_msg)
{
    // fail_msg must take two strings, and size_msg two strings and a long, in this order.
    if (len == size)
        return 1;
    if (len < 0)
        LqErrorLog(fail_msg, func, fname);
    else
        LqWarnLog(size_msg, func, fname, len);
    return -1;
}

s32 LqColourTablesLoad(const u8 *palette, const char *fname)
{
    (void)palette;
    // Reads straight over the whole structure, so the file must have the member layout of
    // TqPixmap, as LqColourTablesGenerate writes it.
    long len = table_file_load(fname, (u8 *)&pixmap, LQ_PIXMAP_SIZE);
    // Set whether or not the load worked, so after a failure the pointers lead to whatever pixmap
    // then holds.
    lqDisplay.FadeTable = pixmap.fade_table;
    lqDisplay.GhostTable = pixmap.ghost_table;
    return table_load_result(len, LQ_PIXMAP_SIZE, "LqColourTablesLoad", fname,
        "Vuvoz: %s: %s: Colour tables loading failed\n",
        "Vuvoz: %s: %s: Loaded colour tables have unexpected size (%ld)\n");
}

s32 LqGhostTableLoad(const u8 *palette, s32 intensity, const char *fname)
{
    long len = table_file_load(fname, pixmap.ghost_table, LQ_GHOST_TABLE_SIZE);
    lqDisplay.GhostTable = pixmap.ghost_table;
    render_ghost = pixmap.ghost_table;
    // At 50 both orders aim at the same midpoint, so the table can be made symmetric; at other
    // intensities the order of the two colours matters.
    if (intensity == 50)
        ghost_table_symmetrize(palette, intensity, pixmap.ghost_table);
    return table_load_result(len, LQ_GHOST_TABLE_SIZE, "LqGhostTableLoad", fname,
        "Vuvoz: %s: %s: Colour ghosting table loading failed\n",
        "Vuvoz: %s: %s: Loaded colour ghosting table has unexpected size (%ld)\n");
}

s32 LqFadeTableLoad(const u8 *palette, const char *fname)
{
    (void)palette;
    long len = table_file_load(fname, pixmap.fade_table, LQ_FADE_TABLE_SIZE);
    lqDisplay.FadeTable = pixmap.fade_table;
    return table_load_result(len, LQ_FADE_TABLE_SIZE, "LqFadeTableLoad", fname,
        "Vuvoz: %s: %s: Fade table loading failed\n",
        "Vuvoz: %s: %s: Loaded fade table has unexpected size (%ld)\n");
}

s32 LqColourTablesGenerate(const u8 *palette, const u8 *unaffected, const char *fname)
{
    // Null names keep both builders from reading or writing files of their own; only the combined
    // file is saved below.
    s32 ret_fade = LqFadeTableGenerate(palette, unaffected, nullptr);
    s32 ret_ghost = LqGhostTableGenerate(palette, 50, nullptr);
    if (ret_fade != 1 || ret_ghost != 1)
        return -1;
    // Without a name the call returns -1, although both tables are built and in use.
    if (fname == nullptr || LqFileSaveAt(fname, &pixmap, LQ_PIXMAP_SIZE) != LQ_PIXMAP_SIZE) {
        LqErrorLog("Vuvoz: %s: %s: Re-save colour fading file failed\n", "LqColourTablesGenerate",
            fname ? fname : "(null)");
        return -1;
    }
    return 1;
}
