// Colour lookups of the palette in use, the blinking colours and the user's
// brightness offset.
#include "engincolr.h"
#include "display.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "renderer.h"

// Fills the colour tables with the palette indices that LqPaletteFindColour gives for fixed
// colours, and shifts palette entries by a brightness offset. The tables hold indices, so
// setup_color_lookups has to run again when another palette is put in use. The blinking colours
// are copies of other colour_lookup slots and need those filled first. Brightness changes gather
// in momentary_brightness, which palette_apply_brightness reads.
u8 colour_lookup[COLOUR_LOOKUP_LEN];
u8 colour_mix_lookup[12];
u8 colour_sel_grey[4], colour_sel_green[4], colour_sel_blue[4], colour_sel_red[4], colour_sel_purple[4];
s32 unkn_changing_color_counter1;
s16 momentary_brightness;

namespace {

constexpr u8 lookup_rgb[11][3] = {
    {0, 0, 0}, {63, 63, 63}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 0},
    {0, 63, 63}, {63, 0, 63}, {50, 50, 50}, {30, 30, 30}, {10, 10, 10},
};
constexpr u8 mix_rgb[12][3] = {
    {0, 63, 0}, {38, 48, 63}, {0, 63, 63}, {63, 63, 0}, {63, 0, 63}, {63, 32, 32},
    {32, 63, 32}, {32, 32, 63}, {32, 32, 32}, {32, 63, 63}, {63, 63, 32}, {63, 32, 63},
};

}  // namespace

void update_unkn_changing_colors()
{
    // The low bit of the count before the increment picks the phase: even shows yellow and red,
    // odd black and white.
    s32 a = unkn_changing_color_counter1++;
    colour_lookup[COLOUR_BLINK_YELLOW] = (a & 1) ? colour_lookup[0] : colour_lookup[5];
    colour_lookup[COLOUR_BLINK_RED] = (a & 1) ? colour_lookup[1] : colour_lookup[2];
}

void setup_color_lookups()
{
    const u8 *pal = display_palette;
    if (pal == nullptr) {
        LqErrorLog("Rendr: %s: Display palette not set, skipping\n", "setup_color_lookups");
        return;
    }
    for (int i = 0; i < 11; i++)
        colour_lookup[i] = LqPaletteFindColour(pal, lookup_rgb[i][0], lookup_rgb[i][1], lookup_rgb[i][2]);
    update_unkn_changing_colors();
    for (int i = 0; i < 12; i++)
        colour_mix_lookup[i] = LqPaletteFindColour(pal, mix_rgb[i][0], mix_rgb[i][1], mix_rgb[i][2]);
    for (int k = 0; k < 4; k++) {
        // The shades fall in steps of 8: 48, 40, 32, 24.
        s32 c = 48 - 8 * k;
        colour_sel_grey[k] = LqPaletteFindColour(pal, c, c, c);
        colour_sel_green[k] = LqPaletteFindColour(pal, 0, c, 0);
        colour_sel_blue[k] = LqPaletteFindColour(pal, 0, 0, c);
        colour_sel_red[k] = LqPaletteFindColour(pal, c, 0, 0);
        colour_sel_purple[k] = LqPaletteFindColour(pal, c, 0, c);
    }
}

void palette_apply_brightness(u8 *palette)
{
    s32 b = momentary_brightness;
    for (int i = 0; i < 256; i++) {
        u8 *col = &palette[3 * i];
        s32 s = col[0] + col[1] + col[2];
        s32 d;
        // Dark colours take a smaller part of a negative offset: at b = -32 a sum of 20 gives (-32
        // * 28) >> 6 = -14, a sum of 0 only -4.
        if (s <= 55 && b < -1)
            d = (b * (s + 8)) >> 6;
        else if (s > 133 && b > 1)
            d = (b * (s - 125)) >> 6;
        else
            d = b;
        for (int k = 0; k < 3; k++) {
            s32 v = col[k] + d;
            col[k] = (u8)(v < 0 ? 0 : (v > 63 ? 63 : v));
        }
    }
}

void change_brightness_from_normal(s16 delta)
{
    s32 b = momentary_brightness + delta;
    // The sum is clamped as s32 before it is narrowed, and is kept even when no palette is set.
    momentary_brightness = (s16)(b < -63 ? -63 : (b > 63 ? 63 : b));
    if (display_palette == nullptr)
        return;
    palette_apply_brightness(display_palette);
    LqPaletteSet(display_palette);
}
