// The built-in bitmap font and the screen copies.
#include "lqbitfont.h"

#include "lqassert.h"
#include "lqdraw.h"
#include "lqpalette.h"
#include "lqscreen.h"

#ifdef NDEBUG
// Draws text into an 8-bit target from a font built out of character art, and copies pixel rows
// between images and the screen. prop_text walks the string and owns the cursor,
// prop_text_draw_char finds the glyph and prop_text_qaz writes one row of it; clipping works
// through the remaining width and height passed down. The copies take the screen pitch, and all
// but LqScreenCopyBox the row width, from lqDisplay, which must be set up first. make_fade_table
// builds a 256-entry map of the kind LqScreenCopyRemap applies.
#define COPY_DEBUG_ASSERT(expr) ((void)0)
#else
#define COPY_DEBUG_ASSERT(expr) LQASSERT(expr, "../../qvlibrary/src/general/lqbitfont")
#endif

/******************************************************************************/
// The glyphs

namespace {

// A glyph as drawn: six rows of up to six pixels ('#' set), and the advance.
// Capitals stand in rows 0..4, small letters in rows 1..4 with ascenders
// from row 0, descenders take row 5.
struct GlyphArt {
    // Cursor step in pixels, for a drawn glyph its width plus one blank column: the five pixels of
    // # give 6, the single one of ! gives 2.
    u8 advance;
    const char *rows[LQ_FONT_ROWS];
};

// The position is the character code counted from the space, so a glyph inserted in the middle
// would shift every later one. The list must also be as long as LQ_FONT_GLYPHS: an entry left out
// at the end would have null row pointers, which art_row reads.
constexpr GlyphArt font_art[LQ_FONT_GLYPHS] = {
    {4, {"", "", "", "", "", ""}},                                // space
    {2, {"#", "#", "#", "", "#", ""}},                            // !
    {4, {"#.#", "#.#", "", "", "", ""}},                          // "
    {6, {".#.#.", "#####", ".#.#.", "#####", ".#.#.", ""}},       // #
    {4, {".##", "#..", ".#.", "..#", "##.", ""}},                 // $
    {5, {"#..#", "..#.", ".#..", "#...", "#..#", ""}},            // %
    {5, {".#..", "#.#.", ".#..", "#.#.", ".#.#", ""}},            // &
    {2, {"#", "#", "", "", "", ""}},                              // '
    {3, {".#", "#.", "#.", "#.", ".#", ""}},                      // (
    {3, {"#.", ".#", ".#", ".#", "#.", ""}},                      // )
    {4, {"", "#.#", ".#.", "#.#", "", ""}},                       // *
    {4, {"", ".#.", "###", ".#.", "", ""}},                       // +
    {3, {"", "", "", "", ".#", "#."}},                            // ,
    {4, {"", "", "###", "", "", ""}},                             // -
    {2, {"", "", "", "", "#", ""}},                               // .
    {4, {"..#", "..#", ".#.", "#..", "#..", ""}},                 // /
    {5, {".##.", "#..#", "#..#", "#..#", ".##.", ""}},            // 0
    {5, {".#..", "##..", ".#..", ".#..", "###.", ""}},            // 1
    {5, {".##.", "#..#", "..#.", ".#..", "####", ""}},            // 2
    {5, {"###.", "...#", ".##.", "...#", "###.", ""}},            // 3
    {5, {"#..#", "#..#", "####", "...#", "...#", ""}},            // 4
    {5, {"####", "#...", "###.", "...#", "###.", ""}},            // 5
    {5, {".##.", "#...", "###.", "#..#", ".##.", ""}},            // 6
    {5, {"####", "...#", "..#.", ".#..", ".#..", ""}},            // 7
    {5, {".##.", "#..#", ".##.", "#..#", ".##.", ""}},            // 8
    {5, {".##.", "#..#", ".###", "...#", ".##.", ""}},            // 9
    {2, {"", "#", "", "#", "", ""}},                              // :
    {3, {"", ".#", "", ".#", "#.", ""}},                          // ;
    {4, {"..#", ".#.", "#..", ".#.", "..#", ""}},                 // <
    {4, {"", "###", "", "###", "", ""}},                          // =
    {4, {"#..", ".#.", "..#", ".#.", "#..", ""}},                 // >
    {4, {"##.", "..#", ".#.", "", ".#.", ""}},                    // ?
    {6, {".###.", "#...#", "#.###", "#.##.", ".##..", ""}},       // @
    {5, {".##.", "#..#", "####", "#..#", "#..#", ""}},            // A
    {5, {"###.", "#..#", "###.", "#..#", "###.", ""}},            // B
    {5, {".###", "#...", "#...", "#...", ".###", ""}},            // C
    {5, {"###.", "#..#", "#..#", "#..#", "###.", ""}},            // D
    {5, {"####", "#...", "###.", "#...", "####", ""}},            // E
    {5, {"####", "#...", "###.", "#...", "#...", ""}},            // F
    {5, {".###", "#...", "#.##", "#..#", ".###", ""}},            // G
    {5, {"#..#", "#..#", "####", "#..#", "#..#", ""}},            // H
    {4, {"###", ".#.", ".#.", ".#.", "###", ""}},                 // I
    {5, {"...#", "...#", "...#", "#..#", ".##.", ""}},            // J
    {5, {"#..#", "#.#.", "##..", "#.#.", "#..#", ""}},            // K
    {5, {"#...", "#...", "#...", "#...", "####", ""}},            // L
    {6, {"#...#", "##.##", "#.#.#", "#...#", "#...#", ""}},       // M
    {5, {"#..#", "##.#", "#.##", "#..#", "#..#", ""}},            // N
    {5, {".##.", "#..#", "#..#", "#..#", ".##.", ""}},            // O
    {5, {"###.", "#..#", "###.", "#...", "#...", ""}},            // P
    {5, {".##.", "#..#", "#..#", "#.#.", ".#.#", ""}},            // Q
    {5, {"###.", "#..#", "###.", "#.#.", "#..#", ""}},            // R
    {5, {".###", "#...", ".##.", "...#", "###.", ""}},            // S
    {4, {"###", ".#.", ".#.", ".#.", ".#.", ""}},                 // T
    {5, {"#..#", "#..#", "#..#", "#..#", ".##.", ""}},            // U
    {6, {"#...#", "#...#", ".#.#.", ".#.#.", "..#..", ""}},       // V
    {6, {"#...#", "#...#", "#.#.#", "##.##", "#...#", ""}},       // W
    {5, {"#..#", "#..#", ".##.", "#..#", "#..#", ""}},            // X
    {4, {"#.#", "#.#", ".#.", ".#.", ".#.", ""}},                 // Y
    {5, {"####", "..#.", ".#..", "#...", "####", ""}},            // Z
    {3, {"##", "#.", "#.", "#.", "##", ""}},                      // [
    {4, {"#..", "#..", ".#.", "..#", "..#", ""}},                 // backslash
    {3, {"##", ".#", ".#", ".#", "##", ""}},                      // ]
    {4, {".#.", "#.#", "", "", "", ""}},                          // ^
    {5, {"", "", "", "", "", "####"}},                            // _
    {3, {"#.", ".#", "", "", "", ""}},                            // `
    {4, {"", ".##", "#.#", "#.#", ".##", ""}},                    // a
    {4, {"#..", "##.", "#.#", "#.#", "##.", ""}},                 // b
    {4, {"", ".##", "#..", "#..", ".##", ""}},                    // c
    {4, {"..#", ".##", "#.#", "#.#", ".##", ""}},                 // d
    {4, {"", ".#.", "###", "#..", ".##", ""}},                    // e
    {4, {".##", "#..", "##.", "#..", "#..", ""}},                 // f
    {4, {"", ".##", "#.#", ".##", "..#", "##."}},                 // g
    {4, {"#..", "##.", "#.#", "#.#", "#.#", ""}},                 // h
    {2, {"#", "", "#", "#", "#", ""}},                            // i
    {3, {".#", "", ".#", ".#", ".#", "#."}},                      // j
    {4, {"#..", "#.#", "##.", "#.#", "#.#", ""}},                 // k
    {2, {"#", "#", "#", "#", "#", ""}},                           // l
    {6, {"", "####.", "#.#.#", "#.#.#", "#.#.#", ""}},            // m
    {4, {"", "##.", "#.#", "#.#", "#.#", ""}},                    // n
    {4, {"", ".#.", "#.#", "#.#", ".#.", ""}},                    // o
    {4, {"", "##.", "#.#", "#.#", "##.", "#.."}},                 // p
    {4, {"", ".##", "#.#", "#.#", ".##", "..#"}},                 // q
    {4, {"", "#.#", "##.", "#..", "#..", ""}},                    // r
    {4, {"", ".##", "#..", "..#", "##.", ""}},                    // s
    {4, {".#.", "###", ".#.", ".#.", "..#", ""}},                 // t
    {4, {"", "#.#", "#.#", "#.#", ".##", ""}},                    // u
    {4, {"", "#.#", "#.#", "#.#", ".#.", ""}},                    // v
    {6, {"", "#...#", "#.#.#", "#.#.#", ".#.#.", ""}},            // w
    {4, {"", "#.#", ".#.", ".#.", "#.#", ""}},                    // x
    {4, {"", "#.#", "#.#", ".##", "..#", "##."}},                 // y
    {4, {"", "###", ".#.", "#..", "###", ""}},                    // z
    {4, {".##", ".#.", "#..", ".#.", ".##", ""}},                 // {
    {2, {"#", "#", "#", "#", "#", "#"}},                          // |
    {4, {"##.", ".#.", "..#", ".#.", "##.", ""}},                 // }
    {5, {"", ".#.#", "#.#.", "", "", ""}},                        // ~
    {5, {"####", "####", "####", "####", "####", ""}},            // 127: block
    {5, {"#..#", ".##.", "#..#", "####", "#..#", ""}},            // 128: A umlaut
    {5, {"#..#", ".##.", "#..#", "#..#", ".##.", ""}},            // 129: O umlaut
    {5, {"#..#", "", "#..#", "#..#", ".##.", ""}},                // 130: U umlaut
    {4, {"#.#", ".##", "#.#", "#.#", ".##", ""}},                 // 131: a umlaut
    {4, {"#.#", ".#.", "#.#", "#.#", ".#.", ""}},                 // 132: o umlaut
    {4, {"#.#", "", "#.#", "#.#", ".##", ""}},                    // 133: u umlaut
    {4, {".#.", "#.#", "##.", "#.#", "##.", "#.."}},              // 134: sharp s
    {4, {"..#", ".#.", "###", "#..", ".##", ""}},                 // 135: e acute
    {4, {"#..", ".#.", "###", "#..", ".##", ""}},                 // 136: e grave
};

// Packs a row with the leftmost pixel in bit 7: "#.#" gives 0x80 + 0x20 = 0xA0. Columns past the
// sixth are ignored, so the two low bits stay 0, which prop_text_qaz requires; an empty string
// gives a blank row.
constexpr u8 art_row(const char *s)
{
    u8 v = 0;
    for (int i = 0; i < 6 && s[i] != '\0'; i++)
        if (s[i] == '#')
            v |= (u8)(0x80 >> i);
    return v;
}

constexpr std::array<u8, LQ_FONT_GLYPHS * LQ_FONT_ENTRY_SIZE> build_font()
{
    std::array<u8, LQ_FONT_GLYPHS * LQ_FONT_ENTRY_SIZE> t{};
    for (int g = 0; g < LQ_FONT_GLYPHS; g++) {
        for (int r = 0; r < LQ_FONT_ROWS; r++)
            t[g * LQ_FONT_ENTRY_SIZE + r] = art_row(font_art[g].rows[r]);
        t[g * LQ_FONT_ENTRY_SIZE + LQ_FONT_ADVANCE] = font_art[g].advance;
        t[g * LQ_FONT_ENTRY_SIZE + 7] = 0;
    }
    return t;
}

} // namespace

// The initialiser is a constant expression, so the table is filled before any run-time initialiser
// could draw text.
const std::array<u8, LQ_FONT_GLYPHS * LQ_FONT_ENTRY_SIZE> font = build_font();
s32 tabwidth = LQ_FONT_TAB_WIDTH;

/******************************************************************************/
// Text

void prop_text_qaz(u8 *dest, u8 bits, u8 colour, s32 width)
{
    // Only the upper six bits are pixels. A byte with either low bit set is not a font row, and
    // nothing of it is drawn.
    if (bits & 3)
        return;
    if (width > 6)
        width = 6;
    // Clear bits leave dest as it was, so the text background is transparent; a width of 0 or less
    // draws nothing.
    for (s32 i = 0; i < width; i++)
        if (bits & (0x80 >> i))
            dest[i] = colour;
}

s32 prop_text_draw_char(u8 *dest, u8 code, s32 pitch, u8 colour, s32 width, s32 height)
{
    // Codes without a glyph take no room, so they vanish from the text instead of leaving a gap.
    if (code < LQ_FONT_FIRST_CODE || code > LQ_FONT_LAST_CODE)
        return 0;
    const u8 *entry = &font[(size_t)(code - LQ_FONT_FIRST_CODE) * LQ_FONT_ENTRY_SIZE];
    // With width 0 dest is not touched and may be null; prop_text uses this to learn the advance
    // of a glyph outside the target.
    if (width > 0) {
        const s32 rows = (height < LQ_FONT_ROWS) ? height : LQ_FONT_ROWS;
        for (s32 r = 0; r < rows; r++)
            prop_text_qaz(dest + (ptrdiff_t)r * pitch, entry[r], colour, width);
    }
    // The full advance even when the glyph was cut, so clipping does not move what follows.
    return entry[LQ_FONT_ADVANCE];
}

void prop_text(const char *text, u8 *dest, s32 pitch, u8 colour, s32 width, s32 height)
{
    // Cursor and line start as positions from dest: nothing is addressed
    // before it is known to lie inside the target.
    s32 line_y = 0, cx = 0;
    for (const u8 *p = (const u8 *)text; *p != 0; p++) {
        const u8 c = *p;
        if (c == 10) {
            line_y += LQ_FONT_ROWS;
            cx = 0;
        } else if (c == 9) {
            // Moves to the next stop, by at least one pixel: with stops 8 apart, 13 goes to 16 and
            // 16 to 24. A tabwidth of 0 or less makes tabs do nothing, which also avoids a
            // division by zero.
            if (tabwidth > 0)
                cx = (cx / tabwidth + 1) * tabwidth;
        } else if (cx < width && line_y < height) {
            // The space left is passed down, so a glyph crossing the right or lower edge is cut
            // there: at cx 8 of width 10, two columns are drawn.
            cx += prop_text_draw_char(dest + (ptrdiff_t)line_y * pitch + cx, c, pitch, colour, width - cx,
                height - line_y);
        } else {
            // Past the right edge the walk goes on, since a newline can bring later text back into
            // view.
            cx += prop_text_draw_char(nullptr, c, pitch, colour, 0, 0);
        }
    }
}

/******************************************************************************/
// Screen copies

static inline void assert_window_inside(void)
{
    // The window copies handle a window-wide run per screen row, so a window wider than the screen
    // would run into the next row. With NDEBUG these checks expand to nothing, and the caller
    // alone has to keep the rule.
    COPY_DEBUG_ASSERT(lqDisplay.GraphicsWindowX >= 0 && lqDisplay.GraphicsWindowY >= 0);
    COPY_DEBUG_ASSERT(lqDisplay.GraphicsWindowX + lqDisplay.GraphicsWindowWidth <= lqDisplay.GraphicsScreenWidth);
    COPY_DEBUG_ASSERT(lqDisplay.GraphicsWindowY + lqDisplay.GraphicsWindowHeight <= lqDisplay.GraphicsScreenHeight);
}

// src is packed, one window width per row, while dst advances by the screen width. The window's
// position is not added, so dst must already point at the first pixel to write; height is the
// caller's and is not cut to the window.
s32 LqScreenCopy(const u8 *src, u8 *dst, s32 height)
{
    assert_window_inside();
    const s32 w = lqDisplay.GraphicsWindowWidth;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    const bool flip_x = (lqDisplay.DrawFlags & DRAW_MIRROR_X) != 0;
    const bool flip_y = (lqDisplay.DrawFlags & DRAW_MIRROR_Y) != 0;
    for (s32 i = 0; i < height; i++) {
        // Mirroring in y reads the source from its last row up while the screen is filled
        // downward: with height 10, row 0 takes source row 9.
        const u8 *s = src + (ptrdiff_t)(flip_y ? height - 1 - i : i) * w;
        u8 *d = dst + (ptrdiff_t)i * pitch;
        if (flip_x)
            LqI_XMemCopyFlip(d, s, (u32)w);
        else
            LqI_XMemCopy(d, s, (u32)w);
    }
    return 1;
}

// The counterpart of LqScreenCopy: rows a screen width apart are packed into a buffer of window
// width times height bytes. Mirror flags are ignored here, so LqScreenCopy puts the picture back
// unchanged only while they are clear.
s32 LqScreenSave(const u8 *src, u8 *dst, s32 height)
{
    assert_window_inside();
    const s32 w = lqDisplay.GraphicsWindowWidth;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    for (s32 i = 0; i < height; i++)
        LqI_XMemCopy(dst + (ptrdiff_t)i * w, src + (ptrdiff_t)i * pitch, (u32)w);
    return 1;
}

s32 LqScreenCopyBox(const u8 *src, u8 *dst, s32 src_x, s32 src_y, s32 dst_x, s32 dst_y, s32 width, s32 height)
{
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    // A negative size would turn into a huge count in the casts to u32 below.
    COPY_DEBUG_ASSERT(width >= 0 && height >= 0);
    // Both buffers have the screen's pitch, unlike in the window copies. The width is cut down to
    // a multiple of 4: 10 becomes 8, and anything under 4 becomes 0.
    LqI_XMemRectCopy(dst + (ptrdiff_t)dst_y * pitch + dst_x, src + (ptrdiff_t)src_y * pitch + src_x, (u32)pitch,
        (u32)width & ~3u, (u32)height);
    return 1;
}

s32 LqScreenCopyRemap(const u8 *src, u8 *dst, s32 height, const u8 *cmap)
{
    assert_window_inside();
    const s32 w = lqDisplay.GraphicsWindowWidth;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    for (s32 i = 0; i < height; i++) {
        const u8 *s = src + (ptrdiff_t)i * w;
        u8 *d = dst + (ptrdiff_t)i * pitch;
        // The index can be any byte value, so cmap needs 256 entries. Mirror flags have no effect
        // here.
        for (s32 x = 0; x < w; x++)
            d[x] = cmap[s[x]];
    }
    return 1;
}

// Moves each palette colour toward (r, g, b) by its channel's weight in 256ths and stores the
// index that the palette search returns. Weight 0 keeps the channel and 256 gives the target; 40
// toward 0 at weight 128 gives 40 - 20 = 20. palette holds 256 triples, out one byte for each.
void make_fade_table(const u8 *palette, u8 *out, s32 r, s32 g, s32 b, s32 wr, s32 wg, s32 wb)
{
    for (s32 i = 0; i < 256; i++) {
        const s32 pr = palette[3 * i], pg = palette[3 * i + 1], pb = palette[3 * i + 2];
        out[i] = LqPaletteFindColourHalfWaged(palette, pr + (r - pr) * wr / 256, pg + (g - pg) * wg / 256,
            pb + (b - pb) * wb / 256);
    }
}
