// Text in the 3D view: ground text, status and chat lines.
#pragma once
#include "lqtypes.h"
#include "enginapp.h"
#include "renderer.h"
#include "lqsprite.h"

// The status and chat lines' font spacing: the space's width set to
// factor/16 of itself (the former width, or 0 without a space sprite), and
// set back.
s32 FontSpacingAlter(const TqSpriteSet *font, s32 factor);
void FontSpacingRestore(const TqSpriteSet *font, s32 width);

// The size of the status and chat lines on a graphics window `width` wide
// with characters `height` high (16 the natural size).
s32 mission_text_size(s32 width, s32 height);

void draw_line_transformed_at_ground(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour);
void draw_number_transformed_at_ground(s32 x, s32 z, s32 number);
void draw_text_transformed_at_ground(s32 x, s32 z, const char *text);
u8 AppTextDrawMissionChatMessage(s32 x, s32 *y, u8 plyr, u8 counter, const char *text);
u8 AppTextDrawMissionStatus(s32 x, s32 y, const char *text);
