// The renderer's own 2D drawing over the base library: the low-transparency
// grey sprites of the in-game panels, the colour-wave and shadow-flash text
// styles, text and lines at a screen or a projected map position, the purple
// box of the confirmation prompt, a doubled one-colour sprite and the shield
// frames.
#include "enginapp.h"

#include <cstdio>

#include "engincam.h"
#include "enginsprt.h"
#include "lqbitfont.h"
#include "lqdraw.h"
#include "lqfont.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "lqsprite.h"
#include "lqsprscale.h"
#include "display.h"
#include "game.h"
#include "renderer.h"
#include "thing.h"
#include "tngpersdrw.h"

// Translucent panel sprites turn the brightness of the sprite pixel and of the screen pixel into a
// fade level, so both Init functions must fill their tables before the first such draw. Styled
// text goes through the library's layout, which calls back a piece drawer; that drawer loads the
// shared `styled_text` and runs `put_down_styled`, while the rows it touched are noted for
// `styled_text_lines_height`. Map-position helpers project first and draw only when the point
// lands inside the screen. Shield frames are spread out once by the init and then stepped
// together.
s32 low_trans_grey_brightness = 32;
u8 low_trans_grey_pal_bright[256];
u8 low_trans_grey_bright_limit[256];
s16 shield_frm[SHIELD_FRAMES_COUNT];

namespace {

constexpr s32 FADE_ROWS = 64;
constexpr u16 SHIELD_ANIM = 984;
constexpr s32 SHIELD_FRAME_STEPS = 2;
// Shifts the flash ramp along the timer: the phase is timer x 4, so the level leaves 0 only after
// timer 45 (180 - 180 = 0).
constexpr s32 FLASH_BASE = -180;
constexpr s32 WAVE_BASE = 32;
constexpr s32 WAVE_AMPLITUDE = 16;
constexpr s32 NATURAL_SIZE = 16;

inline s32 clamp_level(s32 l) { return l < 0 ? 0 : (l > FADE_ROWS - 1 ? FADE_ROWS - 1 : l); }

// The fade level of a sprite pixel over a screen pixel.
inline u8 low_trans_level(u8 s, u8 d)
{
    // The mask keeps the index inside the 256-entry limit table whatever the brightness. For two
    // white pixels (brightness 52 each) at the default 32: 26 + 26 + 32 = 84, which the limit
    // table brings down to 63.
    return low_trans_grey_bright_limit[((low_trans_grey_pal_bright[d] >> 1) + (low_trans_grey_pal_bright[s] >> 1) +
        low_trans_grey_brightness) & 0xFF];
}

// The level picks the row and the sprite's colour the column, so 64 rows of table are enough.
u8 low_trans_rule1(u8 s, u8 d, const void *data)
{
    return static_cast<const u8 *>(data)[(u32)low_trans_level(s, d) * 256 + s];
}

// The other way round from rule 1: the sprite's colour picks the row and the level the column, so
// the table needs a row for every colour the sprite uses, up to 256 rows.
u8 low_trans_rule2(u8 s, u8 d, const void *data)
{
    return static_cast<const u8 *>(data)[(u32)s * 256 + low_trans_level(s, d)];
}

// The opaque table row of the current brightness, kept within the fade
// table whatever the brightness.
s32 low_trans_opaque_row()
{
    const s32 b = low_trans_grey_brightness;
    // The two slopes meet at row 32 (b = 8 gives 32, b = 9 gives 0 + 32). Below that one step of
    // brightness is one row, above it two steps are: the default 32 gives row 44.
    const s32 r = (b < 9) ? b + 24 : (b - 8) / 2 + 32;
    return clamp_level(r);
}

// The prepared rows of a sprite, each pixel written by the rule.
void low_trans_rows(const TqSpriteDrawData &dd, TqScaledPixelRule rule, const u8 *table)
{
    const u8 *d = dd.Data;
    u8 *row_out = dd.Out;
    const s32 dir = dd.Mirror ? -1 : 1;
    const s32 first = dd.StartSkip, last = dd.StartSkip + dd.Width;
    for (s32 row = 0; row < dd.Height; row++) {
        s32 col = 0;
        for (;;) {
            const s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n < 0) {
                col -= n;
                continue;
            }
            for (s32 i = 0; i < n; i++, col++)
                if (col >= first && col < last) {
                    u8 *o = row_out + dir * (col - first);
                    *o = rule(d[i], *o, table);
                }
            // The whole run is stepped over, clipped pixels included; otherwise the next count
            // would be read from pixel data.
            d += n;
        }
        row_out += dd.Pitch;
    }
}

TqBool low_trans_table_given(const u8 *table, const char *func)
{
    // Shared by all callers, so only the first function to lack a table is named in the log.
    static TqBool logged = false;
    if (table != nullptr)
        return true;
    // Once: the panels would repeat it every frame.
    if (!logged)
        LqErrorLog("KRVN: %s: Translucent drawing without a colour table\n", func);
    logged = true;
    return false;
}

} // namespace

/******************************************************************************/
// Low-transparency grey sprites

void LowTransGrey_InitPaletteBright()
{
    for (s32 c = 0; c < 256; c++) {
        s32 b = 0;
        if (display_palette != nullptr) {
            const u8 *p = display_palette + c * 3;
            const s32 r = p[0] & 63, g = p[1] & 63, bl = p[2] & 63;
            const s32 m = r > g ? (r > bl ? r : bl) : (g > bl ? g : bl);
            // Mixes the strongest component with half the sum of the three. White (63, 63, 63)
            // gives (63 + 94) / 3 = 52 and pure red (63, 0, 0) gives (63 + 31) / 3 = 31, so
            // halving two of them later cannot overflow a byte.
            b = (m + ((r + g + bl) >> 1)) / 3;
        }
        low_trans_grey_pal_bright[c] = (u8)b;
    }
}

void LowTransGrey_InitBrightLimitTable()
{
    for (s32 i = 0; i < 256; i++)
        low_trans_grey_bright_limit[i] = (u8)(i < FADE_ROWS ? i : FADE_ROWS - 1);
}

// Any result of the preparation other than 1 is handed back as it is, with nothing drawn. Without
// a translucency flag the sprite is remapped through one fixed table row; with one, each pixel is
// mixed with the screen, and DRAW_TRANS1 wins if both flags are set.
s32 ApSpriteDrawLowTransGreyRemap(s32 x, s32 y, const TqSprite *spr, const u8 *table)
{
    TqSpriteDrawData dd;
    const s32 prep = LqSpriteDrawPrepare(&dd, x, y, spr);
    if (prep != 1)
        return prep;
    const u16 f = lqDisplay.DrawFlags;
    if ((f & (DRAW_TRANS1 | DRAW_TRANS2)) == 0) {
        if (table == nullptr)
            return -1;
        const u8 *row = table + (size_t)low_trans_opaque_row() * 256;
        return dd.Mirror ? LqSpriteDrawSlRemap(&dd, row) : LqSpriteDrawFCRemap(&dd, row);
    }
    if (!low_trans_table_given(table, __func__))
        return -1;
    low_trans_rows(dd, (f & DRAW_TRANS1) ? low_trans_rule1 : low_trans_rule2, table);
    return 1;
}

// Relies on scaling data set beforehand by `LqSpriteSetScalingData`; x and y are passed on with
// it. A null table gives -1 in both the opaque and the translucent case.
s32 ApSpriteDrawLowTransGreyRemapUsingScalingData(s32 x, s32 y, const TqSprite *spr, const u8 *table)
{
    const u16 f = lqDisplay.DrawFlags;
    if (f & (DRAW_TRANS1 | DRAW_TRANS2)) {
        if (!low_trans_table_given(table, __func__))
            return -1;
        return LqSpriteDrawRuleUsingScalingData(x, y, spr, (f & DRAW_TRANS1) ? low_trans_rule1 : low_trans_rule2,
            table);
    }
    if (table == nullptr)
        return -1;
    return LqSpriteDrawRemapUsingScalingData(x, y, spr, table + (size_t)low_trans_opaque_row() * 256);
}

s32 ApSpriteDrawScaledLowTransGreyRemap(s32 x, s32 y, const TqSprite *spr, s32 w, s32 h, const u8 *table)
{
    if (spr == nullptr)
        return -1;
    // An empty target size counts as success with nothing drawn, unlike a null sprite.
    if (w < 1 || h < 1)
        return 1;
    if (lqDisplay.DrawFlags & DRAW_FADED) {
        // Falls back to the pixmap's fade table when the display has none of its own. The mask
        // keeps the row within 64, and the global remap pointer stays set after the call.
        const u8 *fade = (lqDisplay.FadeTable != nullptr) ? lqDisplay.FadeTable : pixmap.fade_table;
        lqSpriteReMapPtr = fade + (size_t)(lqDisplay.FadeStep & 63) * 256;
    }
    LqSpriteSetScalingData(x, y, spr->Width, spr->Height, w, h);
    // The position is already in the scaling data, so it must not be added a second time here.
    return ApSpriteDrawLowTransGreyRemapUsingScalingData(0, 0, spr, table);
}

// Each sprite pixel becomes a 2 x 2 block: column 3 of row 2 fills x + 6 and x + 7 on lines y + 4
// and y + 5. Clipping is done per screen pixel, so any position is accepted. Returns 1 if at least
// one pixel was written, 0 if none was, and -1 when the sprite or the window is missing.
s32 AppSpriteDrawDoubleOneColour(const TqSprite *spr, s32 x, s32 y, u8 colour)
{
    if (spr == nullptr || spr->Data == nullptr || lqDisplay.GraphicsWindowPtr == nullptr)
        return -1;
    const s32 gw = lqDisplay.GraphicsWindowWidth, gh = lqDisplay.GraphicsWindowHeight;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    const u8 *d = spr->Data;
    s32 drawn = 0;
    for (s32 row = 0; row < spr->Height; row++) {
        s32 col = 0;
        for (;;) {
            const s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n < 0) {
                col -= n;
                continue;
            }
            for (s32 i = 0; i < n; i++, col++) {
                if (col >= spr->Width)
                    continue;
                for (s32 dy = 0; dy < 2; dy++) {
                    const s32 py = y + 2 * row + dy;
                    if (py < 0 || py >= gh)
                        continue;
                    for (s32 dx = 0; dx < 2; dx++) {
                        const s32 px = x + 2 * col + dx;
                        if (px < 0 || px >= gw)
                            continue;
                        lqDisplay.GraphicsWindowPtr[(ptrdiff_t)py * pitch + px] = colour;
                        drawn = 1;
                    }
                }
            }
            d += n;
        }
    }
    return drawn;
}

/******************************************************************************/
// Text styles

TqSprite *AppFontCharSpriteRW(const TqSpriteSet *font, u8 code)
{
    if (font == nullptr || font->Sprites == nullptr || code < 31)
        return nullptr;
    const u32 i = (u32)code - 31;
    if (i >= font->Count || i >= font->SpritesMax)
        return nullptr;
    return &font->Sprites[i];
}

namespace {

// How one piece of a styled text draws a character: its colour and the
// colour of its shadow at the running phase.
struct StyledText {
    TqBool Flash;
    s32 Base;
    s32 Amplitude;
};
// One shared instance, which each piece drawer must load before it calls `put_down_styled`.
StyledText styled_text;

// Flash keeps the character's colour and fades the shadow; the wave fades the character and keeps
// the shadow. For the flash the level climbs to 63 and folds back: timer 60 gives 240 - 180 = 60,
// timer 70 gives 100, folded to 26, and from timer 77 on the negative result is clamped to 0.
void styled_colours(s32 phase, u8 *p_colour, u8 *p_shadow)
{
    if (styled_text.Flash) {
        s32 level = (s32)(s16)phase + styled_text.Base;
        if (level > 63)
            level = 126 - level;
        *p_colour = lqDisplay.DrawColour;
        *p_shadow = pixmap.fade_table[(size_t)clamp_level(level) * 256 + colour_lookup[8]];
        return;
    }
    const s32 half = styled_text.Amplitude >> 1;
    // The phase repeats every 16 steps. With base 32 and amplitude 16, a sine of zero gives level
    // 40, and sines in 16.16 form keep it between 32 and 48.
    const s32 level = styled_text.Base + half - ((lqSinTable[(phase & 15) * 128] * half) >> 16);
    *p_colour = pixmap.fade_table[(size_t)clamp_level(level) * 256 + lqDisplay.DrawColour];
    *p_shadow = lqDisplay.ShadowColour;
}

void put_down_styled(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 size, s32 phase)
{
    const s32 lh = LqTextLineHeight() * size / NATURAL_SIZE;
    // Sizes below 12 give an offset of 0, which puts the shadow exactly under the character.
    const s32 shadow_off = (size == NATURAL_SIZE) ? 1 : size / 12;
    for (const u8 *p = start; p < end; p++) {
        const u8 b = *p;
        u8 k, shadow;
        // Worked out anew for each character, since the phase moves along the text and a control
        // character may have changed the draw colour.
        styled_colours(phase, &k, &shadow);
        const u8 under = styled_text.Flash ? lqDisplay.DrawColour : k;
        if (b == TXT_SPACE || b == TXT_TAB) {
            const s32 n = (b == TXT_SPACE) ? 1 : lqSpacesPerTab;
            if (lqDisplay.DrawFlags & DRAW_UNDERLINE)
                LqDrawCharUnderline(x, y, space * n, lh, under, shadow);
            // `space` is used unscaled, so the caller must pass the width for the size being
            // drawn. A tab moves the phase on as far as the same number of spaces.
            x += space * n;
            phase += n;
        } else if (b < 33) {
            // Gets the address of the running pointer, so that a control code can step over bytes
            // belonging to it.
            LqIApplyControlCharToDrawSettings(&p);
        } else {
            const TqSprite *spr = LqFontCharSprite(lqFontPtr, b);
            if (spr == nullptr)
                continue;
            const TqBool one = (lqDisplay.DrawFlags & DRAW_ONE_COLOUR) != 0;
            const u8 colour = styled_text.Flash ? lqDisplay.DrawColour : k;
            s32 adv;
            if (size == NATURAL_SIZE) {
                // The shadow goes first so that the character covers it.
                LqSpriteDrawOneColour(x + shadow_off, y + shadow_off, spr, shadow);
                if (one)
                    LqSpriteDrawOneColour(x, y, spr, colour);
                else
                    LqSpriteDraw(x, y, spr);
                adv = spr->Width;
            } else {
                // The drawn size is rounded but the advance below is cut down: a width of 7 at
                // size 24 draws 11 pixels and advances 10.
                const s32 w = (spr->Width * size + 8) / 16, h = (spr->Height * size + 8) / 16;
                LqSpriteDrawScaledOneColour(x + shadow_off, y + shadow_off, spr, w, h, shadow);
                if (one)
                    LqSpriteDrawScaledOneColour(x, y, spr, w, h, colour);
                else
                    LqSpriteDrawScaled(x, y, spr, w, h);
                adv = spr->Width * size / NATURAL_SIZE;
            }
            if (lqDisplay.DrawFlags & DRAW_UNDERLINE)
                LqDrawCharUnderline(x, y, adv, lh, under, shadow);
            x += adv;
            phase++;
        }
        // The wave can wrap at 256 without a jump because 256 is a multiple of its 16 steps. The
        // flash needs the full signed 16 bits, as its ramp lies between phases 180 and 306.
        if (!styled_text.Flash)
            phase &= 0xFF;
        else
            phase = (s16)phase;
    }
}

// The rows of the pieces laid out by the last styled text: the first and
// last piece's y and the line height.
s32 styled_first_y, styled_last_y, styled_line_height;
// Cleared before each laid-out text; the first piece after that sets the first row.
TqBool styled_any;
// The timer of the shadow-flash text being laid out.
s32 styled_flash_timer;

void note_styled_piece_row(s32 y, s32 size)
{
    if (!styled_any)
        styled_first_y = y;
    styled_any = true;
    styled_last_y = y;
    styled_line_height = LqTextLineHeight() * size / NATURAL_SIZE;
}

// The layout's drawer of shadow-flash pieces: every piece of one text flashes
// with that text's timer.
void put_down_sf_piece(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 size)
{
    put_down_sf_sprites(start, end, x, y, space, size, styled_flash_timer);
}

} // namespace

void put_down_colwavetext_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 base, s32 amplitude,
    s32 phase)
{
    styled_text = StyledText{false, base, amplitude};
    put_down_styled(start, end, x, y, space, NATURAL_SIZE, phase & 0xFF);
}

void put_down_cw_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 size)
{
    note_styled_piece_row(y, size);
    // Each piece of a line starts the wave where the animation clock stands.
    const s32 phase = (render_anim_turn >> 8) & 0xFF;
    if (size == NATURAL_SIZE) {
        put_down_colwavetext_sprites(start, end, x, y, space, WAVE_BASE, WAVE_AMPLITUDE, phase);
        return;
    }
    styled_text = StyledText{false, WAVE_BASE, WAVE_AMPLITUDE};
    put_down_styled(start, end, x, y, space, size, phase);
}

void put_down_sf_sprites(const u8 *start, const u8 *end, s32 x, s32 y, s32 space, s32 size, s32 timer)
{
    note_styled_piece_row(y, size);
    styled_text = StyledText{true, FLASH_BASE, 0};
    put_down_styled(start, end, x, y, space, size, (s16)(timer * 4));
}

s32 AppTextDrawColourWaveResized(s32 x, s32 y, s32 size, const char *text)
{
    styled_any = false;
    LqTextLayoutResized(x, y, size, text, put_down_cw_sprites);
    return 1;
}

s32 AppTextDrawColourWave(s32 x, s32 y, const char *text)
{
    return AppTextDrawColourWaveResized(x, y, NATURAL_SIZE, text);
}

s32 AppTextDrawShadClFlashResized(s32 x, s32 y, s32 size, s32 timer, const char *text)
{
    styled_flash_timer = timer;
    styled_any = false;
    LqTextLayoutResized(x, y, size, text, put_down_sf_piece);
    return 1;
}

// Speaks of the latest styled text only, so ask before laying out another. Pieces at y 10 and 34
// with a line height of 12 give 34 - 10 + 12 = 36; no pieces give 0.
s32 styled_text_lines_height()
{
    return styled_any ? styled_last_y - styled_first_y + styled_line_height : 0;
}

/******************************************************************************/
// Text and lines at a position

void draw_text(s16 x, s16 y, const char *text, u8 colour)
{
    // A start outside the screen drops the whole text, even if later characters would have been
    // visible.
    if (x < 0 || y < 0 || x >= lqDisplay.GraphicsScreenWidth || y >= lqDisplay.GraphicsScreenHeight ||
        lqDisplay.WScreen == nullptr || text == nullptr)
        return;
    // Glyphs past the right or bottom edge are clipped to the room left.
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    prop_text(text, lqDisplay.WScreen + (ptrdiff_t)y * pitch + x, pitch, colour,
        lqDisplay.GraphicsScreenWidth - x, lqDisplay.GraphicsScreenHeight - y);
}

namespace {
TqBool project_inside(s32 x, EighthHeight y, s32 z, s32 *p_sx, s32 *p_sy)
{
    // Only x and z are made relative to the camera here. The height stays a world height, because
    // `transform_point` takes the camera's height off itself and doing it here too would count it
    // twice.
    EnginePoint p{0, 0, x - engn_xc, y.raw(), z - engn_zc, 0};
    transform_point(&p);
    *p_sx = p.X;
    *p_sy = p.Y;
    // Column 0 and row 0 count as outside. The projected position is written out even when the
    // answer is false.
    return p.X > 0 && p.X < lqDisplay.GraphicsScreenWidth && p.Y > 0 && p.Y < lqDisplay.GraphicsScreenHeight;
}
} // namespace

void draw_text_transformed_col(s32 x, EighthHeight y, s32 z, const char *text, u8 colour)
{
    s32 sx, sy;
    if (project_inside(x, y, z, &sx, &sy))
        draw_text((s16)sx, (s16)sy, text, colour);
}

void draw_text_transformed(s32 x, EighthHeight y, s32 z, const char *text)
{
    draw_text_transformed_col(x, y, z, text, colour_lookup[3]);
}

void draw_number_transformed(s32 x, EighthHeight y, s32 z, s32 number)
{
    // Room enough for the longest value, -2147483648, with its sign and terminator.
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", (int)number);
    draw_text_transformed(x, y, z, buf);
}

// A line is not clipped: if either end projects outside the screen, none of it is drawn.
void draw_line_transformed_col(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, u8 colour)
{
    s32 ax, ay, bx, by;
    if (!project_inside(x1, y1, z1, &ax, &ay) || !project_inside(x2, y2, z2, &bx, &by))
        return;
    LqDrawLine(ax, ay, bx, by, colour);
}

void draw_purple_rect(s32 x, s32 y, s32 w, s32 h, u8 lit)
{
    // The outline flag is cleared for the filled box and not put back, so it stays off for later
    // drawing.
    lqDisplay.DrawFlags &= ~DRAW_OUTLINE;
    // Plain palette indices, not `colour_lookup` entries. The edge is two indices below the fill
    // in both states, and only the top and left sides get it.
    const u8 fill = lit ? 14 : 16, edge = lit ? 12 : 14;
    LqDrawBox(x, y, w, h, fill);
    LqDrawLine(x, y, x + w - 2, y, edge);
    LqDrawLine(x, y, x, y + h - 2, edge);
}

/******************************************************************************/
// Shield frames

void shield_frames_init(void)
{
    u16 frm = nstart_ani_entry(SHIELD_ANIM);
    for (s32 i = 0; i < SHIELD_FRAMES_COUNT; i++) {
        shield_frm[i] = (s16)frm;
        for (s32 k = 0; k < SHIELD_FRAME_STEPS; k++)
            frm = anim_frame_next(frm);
    }
}

// All slots move by one frame, which keeps the spacing set up by `shield_frames_init`.
void shield_frames_cycle(void)
{
    for (s32 i = 0; i < SHIELD_FRAMES_COUNT; i++)
        shield_frm[i] = (s16)anim_frame_next((u16)shield_frm[i]);
}
