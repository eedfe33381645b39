// Lines and labels at the ground of the 3D view (debug displays, movement
// markers) and the mission view's status and chat lines in the small font,
// scaled to the screen with a tighter word spacing.
#include "engintext.h"
#include "enginapp.h"

#include <cstdio>

#include "game_sprts.h"
#include "lqdraw.h"
#include "lqfont.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "map.h"
#include "mydraw.h"
#include "renderer.h"

namespace {
constexpr s32 STATUS_SPACE_FACTOR = 12;
constexpr u8 SPACE_CODE = 32;

EighthHeight ground_at(s32 x, s32 z) { return fine_to_eighths(alt_at_point((s16)x, (s16)z)); }
} // namespace

void draw_line_transformed_at_ground(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour)
{
    draw_line_transformed_col(x1, ground_at(x1, z1), z1, x2, ground_at(x2, z2), z2, colour);
}

void draw_text_transformed_at_ground(s32 x, s32 z, const char *text)
{
    draw_text_transformed_col(x, ground_at(x, z), z, text, colour_lookup[2]);
}

void draw_number_transformed_at_ground(s32 x, s32 z, s32 number)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", (int)number);
    draw_text_transformed_at_ground(x, z, buf);
}

s32 FontSpacingAlter(const TqSpriteSet *font, s32 factor)
{
    TqSprite *spr = AppFontCharSpriteRW(font, SPACE_CODE);
    if (spr == nullptr)
        return 0;
    const s32 old = spr->Width;
    spr->Width = (u8)(factor * old / 16);
    return old;
}

void FontSpacingRestore(const TqSpriteSet *font, s32 width)
{
    TqSprite *spr = AppFontCharSpriteRW(font, SPACE_CODE);
    if (spr != nullptr)
        spr->Width = (u8)width;
}

s32 mission_text_size(s32 width, s32 height)
{
    if (height < 1)
        height = 1;
    return (5 * width / height / 20 + 4) & ~7;
}

namespace {
// Font, flags and shadow of the status and chat lines; the space width
// before the change, to be restored.
s32 mission_text_begin(u8 shadow, s32 *p_size)
{
    lqFontPtr = small_font_set();
    const s32 h = my_char_height('A');
    *p_size = mission_text_size(lqDisplay.GraphicsWindowWidth, h);
    lqDisplay.DrawFlags = DRAW_ALIGN_LEFT | DRAW_ONE_COLOUR;
    lqDisplay.ShadowColour = shadow;
    return FontSpacingAlter(lqFontPtr, STATUS_SPACE_FACTOR);
}
} // namespace

u8 AppTextDrawMissionStatus(s32 x, s32 y, const char *text)
{
    s32 size;
    const s32 space = mission_text_begin(colour_lookup[0], &size);
    const s32 ret = AppTextDrawColourWaveResized(x, y, size, text);
    FontSpacingRestore(lqFontPtr, space);
    return (u8)ret;
}

u8 AppTextDrawMissionChatMessage(s32 x, s32 *y, u8 plyr, u8 flash, const char *text)
{
    (void)plyr;
    s32 size;
    const s32 space = mission_text_begin(colour_lookup[8], &size);
    const s32 ret = AppTextDrawShadClFlashResized(x, *y, size, flash, text);
    *y += styled_text_lines_height();
    FontSpacingRestore(lqFontPtr, space);
    return ret != 0;
}
