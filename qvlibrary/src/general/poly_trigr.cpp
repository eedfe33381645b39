// Span fillers: the rows that the edge walk left in polyscans become pixels.
// One row loop serves every mode; the mode picks what is interpolated along
// the row and the rule that makes the new pixel.
#include <cstring>

#include "lqpalette.h"
#include "poly.h"

// What a filler interpolates along the row.
enum SpanClass : u8 {
    SPAN_NONE,    // only the column
    SPAN_S,       // S, 16-bit fraction, integer part modulo 256
    SPAN_UV,      // U and V
    SPAN_UVS_SHORT, // U, V, and S held to 1/256 in 16 bits
    SPAN_UVS,     // U, V and S exact
};

// Must agree with trig_mode_set in the triangle set-up: a class that reads U, V or S needs a mode
// whose edge walk stores them, otherwise it would use rows of an earlier triangle.
static constexpr SpanClass span_class(int mode)
{
    switch (mode) {
    case 0: case 14: case 15:
        return SPAN_NONE;
    case 1: case 4: case 16: case 17:
        return SPAN_S;
    case 5: case 6: case 26:
        return SPAN_UVS_SHORT;
    case 20: case 21: case 24: case 25:
        return SPAN_UVS;
    default:
        return SPAN_UV;
    }
}

// Whether texel 0 leaves the pixel.
static constexpr bool span_masked(int mode)
{
    // Mode 26 is not in the list: its texel 0 is blended with the background like its other low
    // texels.
    return mode == 3 || mode == 6 || mode == 8 || mode == 9 || mode == 10 || (mode >= 22 && mode <= 25);
}

// The new pixel from texel t, shade row s, colour c and background b. The
// colour tables are the fade table (64 rows) followed by the ghost table
// (256 rows), addressed as one block.
template <int Mode>
static inline u8 span_pixel(const u8 *tables, u32 t, u32 s, u32 c, u32 b)
{
    const u8 *fade = tables;
    // Modes that index from tables directly can run past the fade rows: colour 70 in mode 7 lands
    // in row 6 of the ghost table.
    const u8 *ghost = tables + LQ_FADE_TABLE_SIZE;
    // The order of the operands matters, as the first picks the table row. Texel 5 over background
    // 9 reads ghost entry 1289 in mode 18 but 2309 in mode 19.
    if constexpr (Mode == 0) return (u8)c;
    else if constexpr (Mode == 1) return (u8)s;
    else if constexpr (Mode == 2 || Mode == 3) return (u8)t;
    else if constexpr (Mode == 4) return fade[s * 256 + c];
    else if constexpr (Mode == 5 || Mode == 6) return fade[s * 256 + t];
    else if constexpr (Mode == 7 || Mode == 8) return tables[c * 256 + t];
    else if constexpr (Mode == 9) return tables[t * 256 + b];
    else if constexpr (Mode == 10) return tables[c * 256 + b];
    else if constexpr (Mode == 12) return ghost[t * 256 + c];
    else if constexpr (Mode == 13) return ghost[c * 256 + t];
    else if constexpr (Mode == 14) return ghost[c * 256 + b];
    else if constexpr (Mode == 15) return ghost[b * 256 + c];
    else if constexpr (Mode == 16) return ghost[fade[s * 256 + c] * 256 + b];
    else if constexpr (Mode == 17) return ghost[b * 256 + fade[s * 256 + c]];
    else if constexpr (Mode == 18 || Mode == 22) return ghost[t * 256 + b];
    else if constexpr (Mode == 19 || Mode == 23) return ghost[b * 256 + t];
    else if constexpr (Mode == 20 || Mode == 24) return ghost[fade[s * 256 + t] * 256 + b];
    else if constexpr (Mode == 21 || Mode == 25) return ghost[b * 256 + fade[s * 256 + t]];
    else if constexpr (Mode == 26) return t > 12 ? fade[s * 256 + t] : ghost[b * 256 + fade[s * 256 + t]];
    else static_assert(Mode < 0, "no filler for this mode");
}

// Walks polyscans from entry 0 and the screen from FirstRow in step, using up RowsLeft. Mode is a
// template argument, so the class and pixel rule are settled at compile time and the inner loop
// carries no mode switch.
template <int Mode>
static void trig_render(TqTrigRender *tr)
{
    constexpr SpanClass cls = span_class(Mode);
    constexpr bool has_uv = cls == SPAN_UV || cls == SPAN_UVS_SHORT || cls == SPAN_UVS;
    const u8 *tables = reinterpret_cast<const u8 *>(&pixmap);
    const u8 *map = vec_map;
    const u32 c = vec_colour;
    const s32 W = vec_window_width;
    const s32 pitch = vec_screen_width;
    const u32 du = (u32)tr->UStep, dv = (u32)tr->VStep, ds = (u32)tr->SStep;
    // Drops the low 8 bits of the step. A step of 384 becomes 1 instead of 1.5, so after 100
    // columns S has grown by 100/256, where the exact class would reach 150/256.
    const u16 ds_short = (u16)(tr->SStep >> 8);
    const TqPolyScan *pp = polyscans;
    s32 y = tr->FirstRow;
    for (; tr->RowsLeft > 0; tr->RowsLeft--, pp++, y++) {
        s32 xl = (s16)(pp->XLeft >> 16);
        s32 xr = (s16)(pp->XRight >> 16);
        s32 skip = 0;
        if (xl < 0) {
            // A continue still runs the loop's increments, so the entry, the screen row and the
            // row count stay together.
            if (xr <= 0)
                continue;
            // Remembers the columns cut off at the left so that the attributes can be moved past
            // them: a left edge at -3 starts drawing at column 0 with three gradients added.
            skip = -xl;
            xl = 0;
        }
        if (xr > W)
            xr = W;
        if (xr <= xl)
            continue;
        const s32 n = xr - xl;
        u8 *o = vec_screen + (ptrdiff_t)y * pitch + xl;
        // One colour for the whole row needs no interpolation, so the row is filled in one call.
        if constexpr (Mode == 0) {
            memset(o, (int)c, (size_t)n);
            continue;
        }
        u32 u = 0, v = 0, s = 0;
        u16 s_short = 0;
        if constexpr (has_uv) {
            u = (u32)pp->U + du * (u32)skip;
            v = (u32)pp->V + dv * (u32)skip;
        }
        if constexpr (cls == SPAN_S || cls == SPAN_UVS)
            s = (u32)pp->S + ds * (u32)skip;
        // The 16-bit sum wraps, which keeps the shade row modulo 256 without a mask.
        if constexpr (cls == SPAN_UVS_SHORT)
            s_short = (u16)((u16)(pp->S >> 8) + (u16)(ds_short * (u32)skip));
        for (s32 i = 0; i < n; i++, o++) {
            u32 t = 0, shade = 0;
            if constexpr (has_uv)
                t = map[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
            if constexpr (cls == SPAN_S || cls == SPAN_UVS)
                shade = (s >> 16) & 0xFFu;
            if constexpr (cls == SPAN_UVS_SHORT)
                shade = (u32)(s_short >> 8);
            // A masked texel leaves the pixel alone, but the attributes below still advance. Modes
            // without a texture keep t at 0 and depend on span_masked being false for them. The
            // old pixel is read as the background before it is overwritten.
            if (!span_masked(Mode) || t != 0)
                *o = span_pixel<Mode>(tables, t, shade, c, *o);
            if constexpr (has_uv) {
                u += du;
                v += dv;
            }
            if constexpr (cls == SPAN_S || cls == SPAN_UVS)
                s += ds;
            if constexpr (cls == SPAN_UVS_SHORT)
                s_short = (u16)(s_short + ds_short);
        }
    }
    tr->RowsLeft = 0;
}

// Pasting a 1 in front keeps numbers such as 08 from being read as octal: 108 - 100 gives 8.
#define TRIG_RENDERER(n) \
    void trig_render_md##n(TqTrigRender *tr) \
    { \
        trig_render<1##n - 100>(tr); \
    }
// There is no filler 11: span_pixel has no rule for it, and slot 11 of the table below points to
// the one for mode 7.
TRIG_RENDERER(00)
TRIG_RENDERER(01)
TRIG_RENDERER(02)
TRIG_RENDERER(03)
TRIG_RENDERER(04)
TRIG_RENDERER(05)
TRIG_RENDERER(06)
TRIG_RENDERER(07)
TRIG_RENDERER(08)
TRIG_RENDERER(09)
TRIG_RENDERER(10)
TRIG_RENDERER(12)
TRIG_RENDERER(13)
TRIG_RENDERER(14)
TRIG_RENDERER(15)
TRIG_RENDERER(16)
TRIG_RENDERER(17)
TRIG_RENDERER(18)
TRIG_RENDERER(19)
TRIG_RENDERER(20)
TRIG_RENDERER(21)
TRIG_RENDERER(22)
TRIG_RENDERER(23)
TRIG_RENDERER(24)
TRIG_RENDERER(25)
TRIG_RENDERER(26)
#undef TRIG_RENDERER

const TqTrigRenderer trig_renderers[VEC_MODE_GPOLY_TEXTURE] = {
    trig_render_md00, trig_render_md01, trig_render_md02, trig_render_md03, trig_render_md04, trig_render_md05,
    trig_render_md06, trig_render_md07, trig_render_md08, trig_render_md09, trig_render_md10, trig_render_md07,
    trig_render_md12, trig_render_md13, trig_render_md14, trig_render_md15, trig_render_md16, trig_render_md17,
    trig_render_md18, trig_render_md19, trig_render_md20, trig_render_md21, trig_render_md22, trig_render_md23,
    trig_render_md24, trig_render_md25, trig_render_md26,
};

// Parallel to trig_renderers, slot by slot, including mode 7's name in slot 11; trig hands the
// name to the texture page check.
const char *const trig_renderer_names[VEC_MODE_GPOLY_TEXTURE] = {
    "trig_render_md00", "trig_render_md01", "trig_render_md02", "trig_render_md03", "trig_render_md04",
    "trig_render_md05", "trig_render_md06", "trig_render_md07", "trig_render_md08", "trig_render_md09",
    "trig_render_md10", "trig_render_md07", "trig_render_md12", "trig_render_md13", "trig_render_md14",
    "trig_render_md15", "trig_render_md16", "trig_render_md17", "trig_render_md18", "trig_render_md19",
    "trig_render_md20", "trig_render_md21", "trig_render_md22", "trig_render_md23", "trig_render_md24",
    "trig_render_md25", "trig_render_md26",
};
