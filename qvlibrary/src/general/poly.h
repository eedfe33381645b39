// The scanline rasterisers: one shared target and drawing state, the clipped
// line drawer, the triangle rasteriser with its span fillers and the gradient
// polygon rasteriser. Everything draws 8-bit palette indices into the target
// that setup_vecs describes.
#pragma once
#include "lqtypes.h"

// One corner of a triangle or one end of a line. X and Y are whole pixels
// relative to the window's top-left corner; U, V (texels, integer part taken
// modulo 256) and S (shade row, or the colour itself in the gouraud mode) are
// 16.16 fixed point.
struct TqPolyPoint {
    s32 X;
    s32 Y;
    s32 U;
    s32 V;
    s32 S;
};
KV_RECORD_SIZE(TqPolyPoint, 20);

// One row of the triangle being drawn, 16.16: the row's edges and the
// attributes at its left end.
struct TqPolyScan {
    s32 XLeft;
    s32 XRight;
    s32 U;
    s32 V;
    s32 S;
};

#define POLY_SCANS_COUNT 1728

// Drawing modes of vec_mode.
enum TqVecMode : u8 {
    VEC_MODE_SOLID = 0,
    VEC_MODE_GOURAUD = 1,
    VEC_MODE_TEXTURE = 2,
    VEC_MODE_TEXTURE_MASKED = 3,
    VEC_MODE_SHADED_COLOUR = 4,
    VEC_MODE_TEXTURE_SHADED = 5,
    VEC_MODE_TEXTURE_SHADED_MASKED = 6,
    VEC_MODE_TEXTURE_FADED = 7,
    VEC_MODE_TEXTURE_FADED_MASKED = 8,
    VEC_MODE_SHADOW_TEXTURE = 9,
    VEC_MODE_SHADOW_MASK = 10,
    VEC_MODE_TEXTURE_FADED_ALT = 11,
    VEC_MODE_GHOST_TEXTURE_COLOUR = 12,
    VEC_MODE_GHOST_COLOUR_TEXTURE = 13,
    VEC_MODE_GHOST_COLOUR = 14,
    VEC_MODE_GHOST_COLOUR_REV = 15,
    VEC_MODE_GHOST_SHADED_COLOUR = 16,
    VEC_MODE_GHOST_SHADED_COLOUR_REV = 17,
    VEC_MODE_GHOST_TEXTURE = 18,
    VEC_MODE_GHOST_TEXTURE_REV = 19,
    VEC_MODE_GHOST_TEXTURE_SHADED = 20,
    VEC_MODE_GHOST_TEXTURE_SHADED_REV = 21,
    VEC_MODE_GHOST_TEXTURE_MASKED = 22,
    VEC_MODE_GHOST_TEXTURE_MASKED_REV = 23,
    VEC_MODE_GHOST_TEXTURE_SHADED_MASKED = 24,
    VEC_MODE_GHOST_TEXTURE_SHADED_MASKED_REV = 25,
    VEC_MODE_TEXTURE_SHADED_GLASS = 26,
    VEC_MODE_GPOLY_TEXTURE = 27,
};

// The rasteriser state. The target is a base pointer and a pitch: window row
// y (y >= 0) starts at Screen + y * ScreenWidth.
struct TqRasterState {
    u8 *Screen;        // pixel (0, 0) of the clip window
    u8 *Map;           // texture page, 256 x 256, texel (u, v) at v * 256 + u
    s32 ScreenWidth;   // bytes from one row of the target to the next
    s32 WindowWidth;   // columns 0 .. width - 1 are drawn
    s32 WindowHeight;  // rows 0 .. height - 1 are drawn
    s32 GPolyMode;     // the mode draw_gpoly took at entry
    u8 Mode;           // drawing mode (TqVecMode)
    u8 Colour;         // colour, or fade row for the faded modes
    TqPolyScan Scans[POLY_SCANS_COUNT];
};
extern TqRasterState lqRaster;

// The names the callers write.
inline constexpr u8 *&vec_screen = lqRaster.Screen;
inline constexpr u8 *&vec_map = lqRaster.Map;
inline constexpr s32 &vec_screen_width = lqRaster.ScreenWidth;
inline constexpr s32 &vec_window_width = lqRaster.WindowWidth;
inline constexpr s32 &vec_window_height = lqRaster.WindowHeight;
inline constexpr s32 &gpoly_mode = lqRaster.GPolyMode;
inline constexpr u8 &vec_mode = lqRaster.Mode;
inline constexpr u8 &vec_colour = lqRaster.Colour;
inline constexpr TqPolyScan (&polyscans)[POLY_SCANS_COUNT] = lqRaster.Scans;

// Sets the target; an argument of 0 (or null) leaves its value unchanged. The
// window is cut to POLY_SCANS_COUNT - 1 rows and to the scanline's width.
void setup_vecs(u8 *screenbuf, u8 *vec_tmap_page, s32 line_len, s32 width, s32 height);

// A one-pixel line in vec_colour between the ends' X, Y, clipped to the window.
void poly_line(const TqPolyPoint *a, const TqPolyPoint *b);

// True when corners this far apart fit the 16.16 edge arithmetic: every
// coordinate a signed 16-bit value and no two corners more than 32767 apart.
bool poly_corners_in_range(const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2);

/******************************************************************************/
// Triangle rasteriser

// Shapes found by trig_reorder_input_points.
enum TqTrigShape : u8 {
    TRIG_SHAPE_NONE = 0,
    TRIG_SHAPE_LONG_LEFT = 1,
    TRIG_SHAPE_LONG_RIGHT = 2,
    TRIG_SHAPE_FLAT_BOTTOM = 3,
    TRIG_SHAPE_FLAT_TOP = 4,
};

// Edge state of one triangle, made by a start routine for its variant.
struct TqTrigSetup {
    s32 Slope02;     // left edge, or its upper part for long-right
    s32 Slope01;     // right edge, or its upper part for long-left; flat-top: edge 1-2
    s32 SlopeThird;  // lower part of the two-edge side
    s32 Height02;
    s32 Height01;
    s32 HeightThird;
    s32 ThirdStartX; // 16.16 X of the lower part's upper corner
    s32 UStep, UStepLower;
    s32 VStep, VStepLower;
    s32 SStep, SStepLower;
    s32 TopY;
    u8 TopClipped;
    u8 MiddleBeyond;
    u8 BottomBeyond;
};

// What a span filler is handed. Rows are window rows counted from FirstRow.
struct TqTrigRender {
    s32 FirstRow; // window row of polyscans[0]
    s32 RowsLeft;
    s32 UStep;    // per pixel to the right, 16.16
    s32 VStep;
    s32 SStep;
};

void trig(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c);
u8 trig_reorder_input_points(const TqPolyPoint **opt_a, const TqPolyPoint **opt_b, const TqPolyPoint **opt_c);

typedef u8 (*TqTrigStart)(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1,
                          const TqPolyPoint *p2);
u8 trig_ll_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2);
u8 trig_rl_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2);
u8 trig_fb_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2);
u8 trig_ft_start(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2);

#define TRIG_VARIANT_DECL(name) \
    u8 name(TqTrigSetup *st, TqTrigRender *tr, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2)
TRIG_VARIANT_DECL(trig_ll_md00);
TRIG_VARIANT_DECL(trig_ll_md01);
TRIG_VARIANT_DECL(trig_ll_md02);
TRIG_VARIANT_DECL(trig_ll_md05);
TRIG_VARIANT_DECL(trig_rl_md00);
TRIG_VARIANT_DECL(trig_rl_md01);
TRIG_VARIANT_DECL(trig_rl_md02);
TRIG_VARIANT_DECL(trig_rl_md05);
TRIG_VARIANT_DECL(trig_fb_md00);
TRIG_VARIANT_DECL(trig_fb_md01);
TRIG_VARIANT_DECL(trig_fb_md02);
TRIG_VARIANT_DECL(trig_fb_md05);
TRIG_VARIANT_DECL(trig_ft_md00);
TRIG_VARIANT_DECL(trig_ft_md01);
TRIG_VARIANT_DECL(trig_ft_md02);
TRIG_VARIANT_DECL(trig_ft_md05);
#undef TRIG_VARIANT_DECL

// Span fillers: one per mode (mode 11 is drawn by the mode 7 filler).
typedef void (*TqTrigRenderer)(TqTrigRender *tr);
void trig_render_md00(TqTrigRender *tr);
void trig_render_md01(TqTrigRender *tr);
void trig_render_md02(TqTrigRender *tr);
void trig_render_md03(TqTrigRender *tr);
void trig_render_md04(TqTrigRender *tr);
void trig_render_md05(TqTrigRender *tr);
void trig_render_md06(TqTrigRender *tr);
void trig_render_md07(TqTrigRender *tr);
void trig_render_md08(TqTrigRender *tr);
void trig_render_md09(TqTrigRender *tr);
void trig_render_md10(TqTrigRender *tr);
void trig_render_md12(TqTrigRender *tr);
void trig_render_md13(TqTrigRender *tr);
void trig_render_md14(TqTrigRender *tr);
void trig_render_md15(TqTrigRender *tr);
void trig_render_md16(TqTrigRender *tr);
void trig_render_md17(TqTrigRender *tr);
void trig_render_md18(TqTrigRender *tr);
void trig_render_md19(TqTrigRender *tr);
void trig_render_md20(TqTrigRender *tr);
void trig_render_md21(TqTrigRender *tr);
void trig_render_md22(TqTrigRender *tr);
void trig_render_md23(TqTrigRender *tr);
void trig_render_md24(TqTrigRender *tr);
void trig_render_md25(TqTrigRender *tr);
void trig_render_md26(TqTrigRender *tr);

// The filler of each mode 0..26 and its name (mode 11 -> mode 7's).
extern const TqTrigRenderer trig_renderers[VEC_MODE_GPOLY_TEXTURE];
extern const char *const trig_renderer_names[VEC_MODE_GPOLY_TEXTURE];

// True for the modes that read the texture page.
constexpr bool vec_mode_is_textured(u8 mode)
{
    return mode == VEC_MODE_TEXTURE || mode == VEC_MODE_TEXTURE_MASKED ||
           (mode >= VEC_MODE_TEXTURE_SHADED && mode <= VEC_MODE_GHOST_COLOUR_TEXTURE) ||
           (mode >= VEC_MODE_GHOST_TEXTURE && mode <= VEC_MODE_GPOLY_TEXTURE);
}

// When vec_map is null for a textured mode: logs the line of the drawer
// named and returns false.
bool poly_texture_page_ready(const char *drawer, u8 mode);

/******************************************************************************/
// Gradient polygons

struct TqGPolyCorner {
    s32 Y;
    s32 X;
    s32 XF; // X shifted left 16
    s32 S;  // integer parts of S, U, V
    s32 U;
    s32 V;
};

// Attribute order in the step and value arrays.
enum TqGPolyAttr : u8 {
    GPOLY_ATTR_S = 0,
    GPOLY_ATTR_U = 1,
    GPOLY_ATTR_V = 2,
    GPOLY_ATTR_COUNT = 3,
};

struct TqGPolyState {
    s32 Slope02;
    s32 Slope01;
    s32 Slope12;
    s64 MiddleOffset; // negative when the middle corner lies right of the long edge
    TqGPolyCorner C[3];
    s32 LowerStep[GPOLY_ATTR_COUNT];  // row steps along edge 1-2
    s32 UpperStep[GPOLY_ATTR_COUNT];  // row steps along the first left edge
    s32 Grad[GPOLY_ATTR_COUNT];       // per pixel, 16.16
    s32 SGradRow;                     // per pixel S along a row, 8.8
    s32 UpperStart[GPOLY_ATTR_COUNT]; // at corner 0, 16.16
    s32 LowerStart[GPOLY_ATTR_COUNT]; // at corner 1
    u8 Bound;                         // the rows need column clipping
};

// Reciprocals: entry n = 0x7fffffff / n, entry 0 = 0.
struct TqGPolyRepTable {
    s32 v[256];
};
constexpr TqGPolyRepTable gpoly_make_reptable()
{
    TqGPolyRepTable t{};
    for (s32 n = 1; n < 256; n++)
        t.v[n] = 0x7fffffff / n;
    return t;
}
// Short edge slopes: entry [dy * 64 + dx + 32] = (dx shifted left 16) / dy,
// truncated, for dy 1..31 and dx -32..31 (row dy = 0 is 0).
struct TqGPolyDivTable {
    s32 v[32 * 64];
};
constexpr TqGPolyDivTable gpoly_make_divtable()
{
    TqGPolyDivTable t{};
    for (s32 dy = 1; dy < 32; dy++)
        for (s32 dx = -32; dx < 32; dx++)
            t.v[dy * 64 + dx + 32] = (dx * 65536) / dy;
    return t;
}
inline constexpr TqGPolyRepTable gpoly_reptable_data = gpoly_make_reptable();
inline constexpr TqGPolyDivTable gpoly_divtable_data = gpoly_make_divtable();
inline constexpr const s32 (&gpoly_reptable)[256] = gpoly_reptable_data.v;
inline constexpr const s32 (&gpoly_divtable)[32 * 64] = gpoly_divtable_data.v;

void draw_gpoly(const TqPolyPoint *point_a, const TqPolyPoint *point_b, const TqPolyPoint *point_c);
u8 gpoly_reorder_input_points(const TqPolyPoint **opt_a, const TqPolyPoint **opt_b, const TqPolyPoint **opt_c);
void gpoly_init_state(TqGPolyState *st, const TqPolyPoint *p0, const TqPolyPoint *p1, const TqPolyPoint *p2);
void gpoly_sta_md05(TqGPolyState *st);
void gpoly_sta_md27(TqGPolyState *st);
void gpoly_rasterize_shaded_bound(TqGPolyState *st);
void gpoly_rasterize_shaded_nobound(TqGPolyState *st);
void gpoly_rasterize_noshade_bound(TqGPolyState *st);
void gpoly_rasterize_noshade_nobound(TqGPolyState *st);
// Row step of an attribute along an edge of dy rows changing by da.
s32 gpoly_get_uv_simp(s32 dy, s32 da);
// That step turned into the change one row down at a fixed column.
s32 gpoly_get_uv_inc(s32 step, s32 grad, s32 slope);
