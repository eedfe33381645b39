// Palettes, palette fades, nearest-colour search and the colour tables
// (fade table and ghost table) that give shading and translucency to 8-bit
// pictures.
#pragma once
#include "lqtypes.h"

#define LQ_PALETTE_SIZE 768
#define LQ_FADE_TABLE_SIZE 16384
#define LQ_GHOST_TABLE_SIZE 65536
#define LQ_PIXMAP_EXTRA_SIZE 2304
#define LQ_PIXMAP_SIZE 84224

// Fade levels: 32 keeps a colour, 0 is black, 63 almost twice as bright.
#define LQ_FADE_LEVELS 64
#define LQ_FADE_LEVEL_NEUTRAL 32

// The colour tables block; also the layout of the colour tables file.
struct TqPixmap {
    u8 fade_table[LQ_FADE_TABLE_SIZE];   // [level * 256 + colour]
    u8 ghost_table[LQ_GHOST_TABLE_SIZE]; // [first * 256 + second]
    u8 extra[LQ_PIXMAP_EXTRA_SIZE];      // kept with the tables, unused here
};
KV_RECORD_SIZE(TqPixmap, LQ_PIXMAP_SIZE);
KV_RECORD_OFFSET(TqPixmap, fade_table, 0);
KV_RECORD_OFFSET(TqPixmap, ghost_table, 16384);
KV_RECORD_OFFSET(TqPixmap, extra, 81920);

// One colour as the SDL layer takes it (same layout as SDL_Color).
struct TqRgbaColour {
    u8 r;
    u8 g;
    u8 b;
    u8 a;
};
KV_RECORD_SIZE(TqRgbaColour, 4);

// Distance between two colours; never negative.
typedef s32 (*TqColourDistanceFunc)(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2);

extern TqPixmap pixmap;
// The palette in effect, components masked to 6 bits.
extern u8 lqPalette[LQ_PALETTE_SIZE];
// The same colours for SDL, each component times 4.
extern TqRgbaColour lqPaletteColors[256];
// State of the fades.
extern u8 fade_from_pal[LQ_PALETTE_SIZE];
extern u8 fade_to_pal[LQ_PALETTE_SIZE];
extern s32 fade_count;
extern u8 fade_started;

// Palette on the screen (the SDL half lives in lqpalsys.cpp).
s32 LqPaletteSet(const u8 *palette);
s32 LqPaletteGet(u8 *palette);
s32 LqPaletteFade(const u8 *target, u8 steps, u8 mode);
s32 LqPaletteStopOpenFade(void);
s32 LqPaletteDataFillBlack(u8 *palette);
s32 LqPaletteDataFillWhite(u8 *palette);
s32 LqPaletteDataFillDefVGA(u8 *palette);
s32 LqPaletteDraw(s32 x, s32 y, s32 box_width, s32 box_height, u32 flags);
// Stores the 256 colours of a palette in lqPalette and lqPaletteColors.
void LqIPaletteStore(const u8 *palette);
// Fills one palette of a fade: from + (to - from) * step / steps.
void LqIPaletteFadeStep(u8 *out, const u8 *from, const u8 *to, s32 step, s32 steps);

// Colours.
s32 LqColourIntensity(s32 r, s32 g, s32 b);
s32 LqColourDistanceBox(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2);
s32 LqColourDistanceLinearSq(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2);
s32 LqColourDistanceWagedSq(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2);
s32 LqColourDistanceHalfWagedSq(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2);
u8 LqPaletteFindColourUsingDistanceFunc(const u8 *palette, s32 r, s32 g, s32 b,
    TqColourDistanceFunc first, TqColourDistanceFunc second);
u8 LqPaletteFindColour(const u8 *palette, s32 r, s32 g, s32 b);
u8 LqPaletteFindColourLinear(const u8 *palette, s32 r, s32 g, s32 b);
u8 LqPaletteFindColourHalfWaged(const u8 *palette, s32 r, s32 g, s32 b);

// Tables.
s32 LqFadeTableGenerate(const u8 *palette, const u8 *unaffected, const char *fname);
s32 LqFadeTableToRGBGenerate(const u8 *palette, s32 tint_r, s32 tint_g, s32 tint_b,
    s32 intensity, const u8 *unaffected, u8 *out);
s32 LqFadeTableLoad(const u8 *palette, const char *fname);
s32 LqGhostTableGenerate(const u8 *palette, s32 intensity, const char *fname);
s32 LqGhostTableLoad(const u8 *palette, s32 intensity, const char *fname);
s32 LqExtraGhostTableGenerate(const u8 *palette, s32 intensity, s32 red_pct,
    s32 green_pct, s32 blue_pct, u8 *out, const char *fname);
s32 ghost_table_generate(const u8 *palette, s32 intensity, s32 red_pct, s32 green_pct,
    s32 blue_pct, u8 *out);
s32 ghost_table_symmetrize(const u8 *palette, s32 intensity, u8 *table);
s32 LqColourTablesGenerate(const u8 *palette, const u8 *unaffected, const char *fname);
s32 LqColourTablesLoad(const u8 *palette, const char *fname);
