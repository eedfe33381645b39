// Animation frames drawn as sprites: the animation tables, the frame
// routines (unscaled through a fade row, scaled as one picture, with
// versions) and the draw list's sprite, line, bar, number and text drawers.
#include "enginsprt.h"

#include <cstdio>

#include "enginbckt.h"
#include "engincam.h"
#include "enginexpl.h"
#include "game_sprts.h"
#include "lqdraw.h"
#include "lqscreen.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqsprite.h"
#include "lqsprscale.h"
#include "memory_table.h"
#include "renderer.h"

// The animation tables as loaded at start-up.
u8 *melement_ani, *mele_ani_end;
u8 *nstart_ani, *nstart_ani_end;
u8 *frame, *frame_end;

// Corner offsets are pixels from the frame origin, not screen positions. The unscaled drawers and
// draw_frame_on_screen can only lower the values they find, so a caller presets them; the two
// scaled alpha drawers assign them outright.
s16 word_1A5834, word_1A5836;
// Filled by the scaled alpha drawers just before they call their element helper, which hands all
// six to SetAlphaScalingData. They hold one frame's scaling at a time.
s32 dword_176CE0, dword_176CE4, dword_176CE8, dword_176CEC, dword_176CF0, dword_176CF4;

namespace {

// Faults already logged: one bit per frame index and kind of fault.
enum FrameFault : u32 {
    FRAME_FAULT_PAST_END = 0,
    FRAME_FAULT_CYCLE = 1,
    FRAME_FAULT_SLOT = 2,
    FRAME_FAULTS = 3,
};
// A 16-bit frame index picks one of 65536 bits in each row, so no index can fall outside the
// table.
u32 frame_fault_logged[FRAME_FAULTS][65536 / 32];

// Tests and sets in one step: true for the first report of this kind for this index, false
// afterwards until anim_draw_reset_log. Index 37 uses bit 5 of word 1.
bool frame_fault_first(FrameFault kind, u16 idx)
{
    u32 &word = frame_fault_logged[kind][idx >> 5];
    const u32 bit = 1u << (idx & 31);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

inline const u8 *fade_row(u8 row)
{
    // A row past the table takes the last one, so the returned pointer always has a full 256
    // colours behind it.
    if (row >= LQ_FADE_LEVELS)
        row = LQ_FADE_LEVELS - 1;
    return &pixmap.fade_table[(size_t)row * 256];
}

inline s32 min_s32(s32 a, s32 b) { return a < b ? a : b; }
inline s32 max_s32(s32 a, s32 b) { return a > b ? a : b; }

// Takes element offsets already halved to pixels. It never raises the corner, so a start value
// left too low by an earlier frame would stay.
inline void lower_top_left(s32 x, s32 y)
{
    if (x < word_1A5834)
        word_1A5834 = (s16)x;
    if (y < word_1A5836)
        word_1A5836 = (s16)y;
}

// The field is five bits wide and can give 0 to 31, more than the slots that exist;
// element_version_matches rejects the surplus before indexing.
inline u32 element_slot(const MelementAni *el) { return (el->Flags >> 4) & 0x1F; }
inline u32 element_version(const MelementAni *el) { return (el->Flags >> 9) & 7; }
// The mask takes in bits 12 to 15 as well as the three version bits, so an element can count as
// versioned while element_version gives 0.
inline bool element_versioned(const MelementAni *el) { return (el->Flags & 0xFE00) != 0; }

// Whether a versioned drawer shows the element; slots past the five
// versions are never shown.
inline bool element_version_matches(const MelementAni *el, const u8 *versions, u16 frm)
{
    // Flags 0x0430 give slot 3 and version 2, so the element shows only when versions[3] is 2. An
    // element of version 0 shows while its slot holds 0.
    const u32 slot = element_slot(el);
    if (slot >= FRAME_VERSION_SLOTS) {
        if (frame_fault_first(FRAME_FAULT_SLOT, frm))
            LqErrorLog("KRVN: %s: Frame %u has an element in version slot %u, above %d, not drawn\n", __func__,
                (unsigned)frm, (unsigned)slot, FRAME_VERSION_SLOTS - 1);
        return false;
    }
    return versions[slot] == element_version(el);
}

}  // namespace

/******************************************************************************/
// Tables

u32 anim_frames_count()
{
    // Bytes after the last whole record are not counted, and a table that isn't loaded counts as
    // empty, which makes each lookup below return null or 0.
    return (frame != nullptr && frame_end > frame) ? (u32)((frame_end - frame) / sizeof(Frame)) : 0;
}

u32 anim_elements_count()
{
    return (melement_ani != nullptr && mele_ani_end > melement_ani)
        ? (u32)((mele_ani_end - melement_ani) / sizeof(MelementAni))
        : 0;
}

// The result points into the loaded table and is valid only as long as the table is.
const Frame *anim_frame(u16 idx)
{
    if (idx >= anim_frames_count())
        return nullptr;
    return reinterpret_cast<const Frame *>(frame) + idx;
}

u16 anim_frame_next(u16 idx)
{
    const Frame *p_frm = anim_frame(idx);
    return (p_frm != nullptr) ? p_frm->Next : 0;
}

const MelementAni *anim_element(u16 idx)
{
    if (idx >= anim_elements_count())
        return nullptr;
    return reinterpret_cast<const MelementAni *>(melement_ani) + idx;
}

u16 anim_start_frame(u32 start)
{
    // An entry takes two bytes, so the entry count is half the byte length.
    if (nstart_ani == nullptr || nstart_ani_end <= nstart_ani || start >= (u32)((nstart_ani_end - nstart_ani) / 2))
        return 0;
    // Put together from single bytes, low byte first, so neither the alignment of the table nor
    // the byte order of the machine matters.
    return (u16)(nstart_ani[2 * start] | (nstart_ani[2 * start + 1] << 8));
}

const TqSprite *anim_element_sprite(const MelementAni *el, TqBool from_first)
{
    // An offset that falls inside a record names no sprite. With 6-byte records, 12 is sprite 2
    // and 13 is refused.
    if (el->ToSprite % LQ_SPRITE_RECORD_SIZE != 0)
        return nullptr;
    const u32 n = el->ToSprite / LQ_SPRITE_RECORD_SIZE;
    // The frame routines here pass false, so an element with offset 0 draws nothing but the walk
    // goes on to the next one.
    if (n == 0 && !from_first)
        return nullptr;
    return sprite_set_entry(m_sprites_set(), n);
}

const Frame *anim_frame_checked(u16 idx, const char *func)
{
    const Frame *p_frm = anim_frame(idx);
    // The null test must come first: frame_fault_first sets its bit when called, and would
    // otherwise mark sound frames as reported.
    if (p_frm == nullptr && frame_fault_first(FRAME_FAULT_PAST_END, idx))
        LqErrorLog("KRVN: %s: Frame %u past the %u frames of the table, not drawn\n", func, (unsigned)idx,
            (unsigned)anim_frames_count());
    return p_frm;
}

u16 anim_element_next(u16 frm, u16 el_idx, u32 *steps)
{
    const MelementAni *el = anim_element(el_idx);
    if (el == nullptr || el->Next == 0)
        return 0;
    // Element 0 ends a chain, so a chain without a loop has fewer elements than the table.
    // Reaching the full count therefore proves a cycle, and the walk stops instead of running
    // forever.
    if (++*steps >= anim_elements_count()) {
        if (frame_fault_first(FRAME_FAULT_CYCLE, frm))
            LqErrorLog("KRVN: %s: Elements of frame %u run in a cycle, the frame ends after %u\n", __func__,
                (unsigned)frm, (unsigned)*steps);
        return 0;
    }
    return el->Next;
}

void anim_draw_reset_log()
{
    // The references matter here: the loops clear the table itself, so that each fault can be
    // logged once more.
    for (auto &kind : frame_fault_logged)
        for (u32 &w : kind)
            w = 0;
}

// Slot 0 sits in the lowest three bits. A scale of 83 (1 010 011 in binary) gives versions 3, 2,
// 1, 0, 0. Bit 15 is left over and ignored.
void frame_versions_unpack(u8 *versions, u16 scale)
{
    for (s32 k = 0; k < FRAME_VERSION_SLOTS; k++)
        versions[k] = (u8)((scale >> (3 * k)) & 7);
}

// Walks the elements of a frame: for each element with its index, bounded by
// the element count. Yields nothing for a frame past the table.
#define FOR_FRAME_ELEMENTS(frm, p_frm, el) \
    for (u32 steps_ = 0, idx_ = (p_frm)->FirstElement; idx_ != 0; \
         idx_ = anim_element_next((frm), (u16)idx_, &steps_)) \
        if (const MelementAni *el = anim_element((u16)idx_); el == nullptr) \
            break; \
        else

/******************************************************************************/
// Frame routines

void draw_frame_unscaled_alpha_force(s16 x, s16 y, u16 frm, u8 row)
{
    // Passing __func__ makes the log line name the routine that asked for the frame. A bad frame
    // returns before any drawing state is touched.
    const Frame *p_frm = anim_frame_checked(frm, __func__);
    if (p_frm == nullptr)
        return;
    const u8 *cmap = fade_row(row);
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        const TqSprite *spr = anim_element_sprite(el, false);
        if (spr == nullptr)
            continue;
        lqDisplay.DrawFlags = el->Flags & 7;
        // Versioned elements are left out because this routine has no version list, yet their
        // offsets still count towards the top-left corner below.
        if (!element_versioned(el))
            LqSpriteDrawRemap(x + (el->X >> 1), y + (el->Y >> 1), spr, cmap);
        lower_top_left(el->X >> 1, el->Y >> 1);
    }
    // DrawFlags is shared by all drawing, so it is cleared lest the last element's flags carry
    // over into whatever is drawn next.
    lqDisplay.DrawFlags = 0;
}

void draw_frame_unscaled_alpha(s16 x, s16 y, const u8 *versions, u16 frm, u8 row)
{
    const Frame *p_frm = anim_frame_checked(frm, __func__);
    if (p_frm == nullptr)
        return;
    const u8 *cmap = fade_row(row);
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        const TqSprite *spr = anim_element_sprite(el, false);
        // A hidden element is skipped before the corner is lowered, so here only elements that are
        // shown move it, unlike in draw_frame_unscaled_alpha_force.
        if (spr == nullptr || !element_version_matches(el, versions, frm))
            continue;
        lqDisplay.DrawFlags = el->Flags & 7;
        // Elements in slot 4 are drawn without the fade row, so the brightness given by the caller
        // does not change them.
        if (element_slot(el) == 4)
            LqSpriteDraw(x + (el->X >> 1), y + (el->Y >> 1), spr);
        else
            LqSpriteDrawRemap(x + (el->X >> 1), y + (el->Y >> 1), spr, cmap);
        lower_top_left(el->X >> 1, el->Y >> 1);
    }
    lqDisplay.DrawFlags = 0;
}

void draw_frame_on_screen(s16 x, s16 y, u16 frm)
{
    const Frame *p_frm = anim_frame_checked(frm, __func__);
    if (p_frm == nullptr)
        return;
    // The view scale in sixteenths, 16 being natural size; the low four bits of overall_scale are
    // lost. At 128 it is 8, and a sprite 20 wide becomes (20 * 8 + 8) >> 4 = 10 pixels, the 8
    // rounding to nearest.
    const s32 f = ((s32)overall_scale << 4) >> 8;
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        const TqSprite *spr = anim_element_sprite(el, false);
        if (spr == nullptr)
            continue;
        lqDisplay.DrawFlags = el->Flags & 7;
        // Positions shift by 9 rather than 8 because the offsets are in half pixels: at scale 128
        // an offset of 40 half pixels gives 128 * 40 >> 9 = 10 pixels.
        if (!element_versioned(el))
            LqSpriteDrawScaled(x + ((s32)overall_scale * el->X >> 9), y + ((s32)overall_scale * el->Y >> 9), spr,
                (spr->Width * f + 8) >> 4, (spr->Height * f + 8) >> 4);
        // The corner takes the unscaled offset even though the sprite was drawn scaled.
        lower_top_left(el->X >> 1, el->Y >> 1);
    }
    lqDisplay.DrawFlags = 0;
}

// Uses the caller's scale instead of overall_scale, and leaves the top-left corner alone, so
// drawing panels does not disturb it.
void draw_hud_frame_on_screen(s16 x, s16 y, u16 frm, u16 scale)
{
    const Frame *p_frm = anim_frame_checked(frm, __func__);
    if (p_frm == nullptr)
        return;
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        const TqSprite *spr = anim_element_sprite(el, false);
        if (spr == nullptr)
            continue;
        lqDisplay.DrawFlags = el->Flags & 7;
        // For the sprite size 512 is natural. The 127 rounds up only fractions above about three
        // quarters: width 21 at scale 256 gives (5376 + 127) >> 9 = 10.
        if (!element_versioned(el))
            LqSpriteDrawScaled(x + (el->X * (s32)scale >> 9), y + (el->Y * (s32)scale >> 9), spr,
                (spr->Width * (s32)scale + 127) >> 9, (spr->Height * (s32)scale + 127) >> 9);
    }
}

void draw_hud_frame_on_screen_unscaled_but_scale_pos(s16 x, s16 y, u16 frm, u16 scale)
{
    const Frame *p_frm = anim_frame_checked(frm, __func__);
    if (p_frm == nullptr)
        return;
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        const TqSprite *spr = anim_element_sprite(el, false);
        if (spr == nullptr)
            continue;
        lqDisplay.DrawFlags = el->Flags & 7;
        // Only the offsets follow the scale; the sprite keeps its own size, so at small scales
        // neighbouring elements move closer together and may overlap.
        if (!element_versioned(el))
            LqSpriteDraw(x + (el->X * (s32)scale >> 9), y + (el->Y * (s32)scale >> 9), spr);
    }
}

// The elements drawn over the prepared whole-frame scaling.
static void draw_frame_glb_scale_alpha(s16 x, s16 y, u16 frm, const Frame *p_frm)
{
    // The six globals must already describe this frame. The callers pass the negated minimum as x
    // and y, which puts the leftmost and topmost element at 0 of the picture being scaled.
    SetAlphaScalingData(dword_176CE0, dword_176CE4, dword_176CE8, dword_176CEC, dword_176CF0, dword_176CF4);
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        const TqSprite *spr = anim_element_sprite(el, false);
        if (spr == nullptr)
            continue;
        lqDisplay.DrawFlags = el->Flags & 15;
        // An element without DRAW_TRANS1 gets DRAW_TRANS2, so each one drawn here carries at least
        // one of the two.
        if (!(el->Flags & DRAW_TRANS1))
            lqDisplay.DrawFlags |= DRAW_TRANS2;
        if (!element_versioned(el))
            DrawSpriteWthShadowUsingScalingData(x + (el->X >> 1), y + (el->Y >> 1), spr);
    }
    lqDisplay.DrawFlags = 0;
}

// The same drawing with a version test. It must skip exactly the elements that
// draw_frame_scaled_alpha_frv left out when measuring, or they would land outside the measured
// picture.
static void draw_frame_glb_scale_alpha_frv(s16 x, s16 y, const u8 *versions, u16 frm, const Frame *p_frm)
{
    SetAlphaScalingData(dword_176CE0, dword_176CE4, dword_176CE8, dword_176CEC, dword_176CF0, dword_176CF4);
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        const TqSprite *spr = anim_element_sprite(el, false);
        if (spr == nullptr || !element_version_matches(el, versions, frm))
            continue;
        lqDisplay.DrawFlags = el->Flags & 7;
        if (!(el->Flags & DRAW_TRANS1))
            lqDisplay.DrawFlags |= DRAW_TRANS2;
        DrawSpriteWthShadowUsingScalingData(x + (el->X >> 1), y + (el->Y >> 1), spr);
    }
    lqDisplay.DrawFlags = 0;
}

void draw_frame_scaled_alpha(s16 x, s16 y, u16 frm, u16 scale, u8 row)
{
    const Frame *p_frm = anim_frame_checked(frm, __func__);
    if (p_frm == nullptr)
        return;
    // The helper's sprite calls take no fade row as an argument; it is handed over through this
    // global, which must be set before they run.
    lqSpriteReMapPtr = fade_row(row);
    // Larger than any 16-bit offset, so the first element always replaces both. This pass only
    // measures; the elements are drawn in a second walk.
    s32 minx = 99999, miny = 99999;
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        minx = min_s32(minx, el->X >> 1);
        miny = min_s32(miny, el->Y >> 1);
    }
    word_1A5834 = (s16)minx;
    word_1A5836 = (s16)miny;
    const s32 fw = p_frm->SWidth, fh = p_frm->SHeight;
    // The record's size is in half pixels, hence 9 and not 8: SWidth 80 is 40 pixels, and at scale
    // 128 it becomes 128 * 80 >> 9 = 20.
    const s32 dw = ((s32)scale * fw) >> 9, dh = ((s32)scale * fh) >> 9;
    // A picture of at most one pixel either way is dropped, which is also where scale 0 ends.
    if (dw <= 1 || dh <= 1)
        return;
    // The minimum is already in whole pixels, so its shift is 8: an offset of -20 at scale 128
    // moves the picture 10 pixels left of the origin.
    dword_176CE0 = x + (((s32)scale * minx) >> 8);
    dword_176CE4 = y + (((s32)scale * miny) >> 8);
    dword_176CE8 = fw >> 1;
    dword_176CEC = fh >> 1;
    dword_176CF0 = dw;
    dword_176CF4 = dh;
    draw_frame_glb_scale_alpha((s16)-minx, (s16)-miny, frm, p_frm);
}

void draw_frame_scaled_alpha_frv(s16 x, s16 y, const u8 *versions, u16 frm, u8 row)
{
    const Frame *p_frm = anim_frame_checked(frm, __func__);
    if (p_frm == nullptr)
        return;
    // Only sprites that will be shown are measured. The maxima include the sprite sizes, as the
    // source rectangle comes from these bounds and not from the frame record.
    s32 minx = 99999, miny = 99999, maxx = -99999, maxy = -99999;
    bool any = false;
    FOR_FRAME_ELEMENTS(frm, p_frm, el) {
        const TqSprite *spr = anim_element_sprite(el, false);
        if (spr == nullptr || !element_version_matches(el, versions, frm))
            continue;
        any = true;
        minx = min_s32(minx, el->X >> 1);
        miny = min_s32(miny, el->Y >> 1);
        maxx = max_s32(maxx, (el->X >> 1) + spr->Width);
        maxy = max_s32(maxy, (el->Y >> 1) + spr->Height);
    }
    // With nothing to show, the sentinels must not reach the arithmetic below; the corner and the
    // fade row also stay as they were.
    if (!any)
        return;
    lqSpriteReMapPtr = fade_row(row);
    word_1A5834 = (s16)minx;
    word_1A5836 = (s16)miny;
    const s32 w = maxx - minx, h = maxy - miny;
    const s32 scale = overall_scale;
    // The unscaled size is what is limited. The corner was stored above, so it changes even when
    // the frame is refused here.
    if (w <= 0 || w > FRAME_VERSIONED_SIZE_MAX || h <= 0 || h > FRAME_VERSIONED_SIZE_MAX)
        return;
    // The smallest size is judged by the frame record, as in draw_frame_scaled_alpha, not by the
    // bounds just measured.
    if (((scale * p_frm->SWidth) >> 9) <= 1 || ((scale * p_frm->SHeight) >> 9) <= 1)
        return;
    dword_176CE0 = x + ((scale * minx) >> 8);
    dword_176CE4 = y + ((scale * miny) >> 8);
    dword_176CE8 = w;
    dword_176CEC = h;
    // Both bounds are in whole pixels, so the shift is 8: a width of 60 at scale 128 becomes 30.
    dword_176CF0 = (scale * w) >> 8;
    dword_176CF4 = (scale * h) >> 8;
    draw_frame_glb_scale_alpha_frv((s16)-minx, (s16)-miny, versions, frm, p_frm);
}

// Zero and values above 4095 count as 1:1, like 256, so the frame is drawn unscaled instead of
// vanishing or growing without bound.
static inline bool overall_scale_is_plain()
{
    return overall_scale == 256 || overall_scale == 0 || overall_scale > 4095;
}

void draw_sorted_sprite1a(u16 frm, s16 x, s16 y, u8 brightness)
{
    // Keeps the fade row between 10 and 48, so a sprite given 0 still uses row 10.
    if (brightness < 10)
        brightness = 10;
    else if (brightness > 48)
        brightness = 48;
    if (overall_scale_is_plain())
        draw_frame_unscaled_alpha_force(x, y, frm, brightness);
    else
        draw_frame_scaled_alpha(x, y, frm, overall_scale, brightness);
}

void draw_sort_sprite1c_sub(u16 frm, s16 x, s16 y, u8 brightness, u16 scale)
{
    if (brightness < 10)
        brightness = 10;
    else if (brightness > 48)
        brightness = 48;
    // The effect's own scale times the view's picks the drawer: only the two
    // together at 1:1 draw unscaled (a half-size effect stays half size at
    // the view's 1:1, and one of scale 0 draws nothing).
    const u32 view = overall_scale_is_plain() ? 256 : overall_scale;
    // A view of 128 and an effect of 512 give 256 and draw unscaled. The product fits 32 bits, but
    // the result can pass 16, so it is capped below; cut to 16 bits, 65536 would turn into 0 and
    // draw nothing.
    const u32 s = (view * scale) >> 8;
    if (s == 256)
        draw_frame_unscaled_alpha_force(x, y, frm, brightness);
    else
        draw_frame_scaled_alpha(x, y, frm, (u16)(s > 0xFFFF ? 0xFFFF : s), brightness);
}

void draw_sorted_sprite1b(const u8 *versions, u16 frm, s16 x, s16 y, u8 brightness, u8 extra)
{
    // The raise needs both a version in slot 4 and extra from 2 to 6. It comes before the limits,
    // so 32 becomes 47, while 50 becomes 65 and is held at 60.
    if (versions[4] != 0 && extra >= 2 && extra <= 6)
        brightness = (u8)(brightness + 15);
    if (brightness < 10)
        brightness = 10;
    else if (brightness > 60)
        brightness = 60;
    if (overall_scale_is_plain())
        draw_frame_unscaled_alpha(x, y, versions, frm, brightness);
    else
        draw_frame_scaled_alpha_frv(x, y, versions, frm, brightness);
}

/******************************************************************************/
// Lines and bars

void draw_sort_line(const SortLine *p_line)
{
    const u8 col = p_line->Col;
    const u8 c = fade_row(p_line->Shade)[col];
    // With neither low flag bit set, the line is one pixel thick and drawn with whatever DrawFlags
    // holds.
    if ((p_line->Flags & 3) == 0) {
        LqDrawLine(p_line->X1, p_line->Y1, p_line->X2, p_line->Y2, c);
        return;
    }
    // Offset of the two side lines, across the main direction. A line from (0,0) to (10,3) is
    // rather flat, so they lie one row above and below; steep and exactly diagonal lines get one
    // column left and right.
    s32 ox = 0, oy = 1;
    const s32 dy = p_line->Y1 - p_line->Y2, dx = p_line->X1 - p_line->X2;
    if ((dy < 0 ? -dy : dy) >= (dx < 0 ? -dx : dx)) {
        ox = 1;
        oy = 0;
    }
    // Bit 1 gives the middle line DRAW_TRANS1 too; the side lines have it in either case.
    if (p_line->Flags & 2)
        lqDisplay.DrawFlags = DRAW_TRANS1;
    LqDrawLine(p_line->X1, p_line->Y1, p_line->X2, p_line->Y2, c);
    lqDisplay.DrawFlags = DRAW_TRANS1;
    // The sides take the line's colour from fixed row 20, so the line's own shade affects only its
    // middle.
    const u8 side = fade_row(20)[col];
    LqDrawLine(p_line->X1 + ox, p_line->Y1 + oy, p_line->X2 + ox, p_line->Y2 + oy, side);
    LqDrawLine(p_line->X1 - ox, p_line->Y1 - oy, p_line->X2 - ox, p_line->Y2 - oy, side);
    lqDisplay.DrawFlags = 0;
}

void draw_horiz_level_bar(s16 x, s16 y, s16 width, s16 height, s16 value, s16 max, u8 back, u8 fill)
{
    // Guards the division in the last line; the limits on value after it keep the fill from
    // running past the inner width.
    if (max == 0)
        max = 1;
    if (value < 0)
        value = 0;
    if (value > max)
        value = max;
    const s32 scale = overall_scale;
    const s32 outer_w = scale * width, outer_h = scale * height;
    const s32 ow = outer_w >> 8, oh = outer_h >> 8;
    // The inner size is 15/16 of the width and 12/16 of the height: 44 by 5 at scale 256 gives 41
    // by 3.
    s32 iw = (scale * ((width * 15) >> 4)) >> 8;
    s32 ih = (scale * ((height * 12) >> 4)) >> 8;
    // The inner size takes the parity of the outer product's bit 8.
    iw = (outer_w & 0x100) ? (iw | 1) : (iw & ~1);
    ih = (outer_h & 0x100) ? (ih | 1) : (ih & ~1);
    LqDrawBox(x - ow / 2, y, ow, oh, back);
    LqDrawBox(x - ow / 2, y + (oh - ih) / 2, (s32)value * iw / max, ih, fill);
}

/******************************************************************************/
// Draw-list drawers

static SortSprite *sort_sprite_of(u16 index)
{
    // The drawers below rely on this one check for an absent array and an index past its end, and
    // draw nothing on null.
    if (game_sort_sprites == nullptr || index >= sort_sprites_limit)
        return nullptr;
    return &game_sort_sprites[index];
}

void draw_sort_sprite1a(u16 index)
{
    const SortSprite *p_spr = sort_sprite_of(index);
    if (p_spr == nullptr)
        return;
    // Start value for the drawers that only lower the corner. By the time the callback runs, it
    // reflects this sprite and not an earlier one.
    word_1A5834 = word_1A5836 = 120;
    draw_sorted_sprite1a(p_spr->Frame, p_spr->X, p_spr->Y, p_spr->Brightness);
    if (screen_sorted_sprite_statc_render_cb != nullptr)
        screen_sorted_sprite_statc_render_cb(index);
}

void draw_sort_sprite1c(u16 index)
{
    const SortSprite *p_spr = sort_sprite_of(index);
    if (p_spr == nullptr)
        return;
    // Scale is a real scale here, whereas the versioned drawers read packed versions from the same
    // field.
    draw_sort_sprite1c_sub(p_spr->Frame, p_spr->X, p_spr->Y, p_spr->Brightness, p_spr->Scale);
}

void draw_sort_sprite_frame_pers_v(u16 index)
{
    const SortSprite *p_spr = sort_sprite_of(index);
    if (p_spr == nullptr)
        return;
    u8 versions[FRAME_VERSION_SLOTS];
    word_1A5834 = word_1A5836 = 120;
    frame_versions_unpack(versions, p_spr->Scale);
    // Angle serves as the extra value that decides, together with slot 4, whether the sprite is
    // brightened.
    draw_sorted_sprite1b(versions, p_spr->Frame, p_spr->X, p_spr->Y, p_spr->Brightness, p_spr->Angle);
    if (screen_sorted_sprite_persn_render_cb != nullptr)
        screen_sorted_sprite_persn_render_cb(index);
}

void draw_sort_sprite_frame_pers_b(u16 index)
{
    const SortSprite *p_spr = sort_sprite_of(index);
    if (p_spr == nullptr)
        return;
    word_1A5834 = word_1A5836 = 120;
    // Draws without versions, so versioned elements are left out, but the person callback still
    // runs.
    draw_sorted_sprite1a(p_spr->Frame, p_spr->X, p_spr->Y, p_spr->Brightness);
    if (screen_sorted_sprite_persn_render_cb != nullptr)
        screen_sorted_sprite_persn_render_cb(index);
}

void draw_sort_sprite_frame_efct_v(u16 index)
{
    const SortSprite *p_spr = sort_sprite_of(index);
    if (p_spr == nullptr)
        return;
    u8 versions[FRAME_VERSION_SLOTS];
    frame_versions_unpack(versions, p_spr->Scale);
    // An extra value of 0 rules out the brightening in draw_sorted_sprite1b, whatever slot 4
    // holds.
    draw_sorted_sprite1b(versions, p_spr->Frame, p_spr->X, p_spr->Y, p_spr->Brightness, 0);
}

void draw_sort_sprite_long_prop_bar(u16 index)
{
    const SortSprite *p_spr = sort_sprite_of(index);
    if (p_spr == nullptr)
        return;
    // The record's fields are reused: Scale is the value, Frame the maximum, Brightness the back
    // colour and Angle the fill colour.
    draw_horiz_level_bar(p_spr->X, p_spr->Y, 44, 5, (s16)p_spr->Scale, (s16)p_spr->Frame, p_spr->Brightness,
        p_spr->Angle);
}

void draw_sort_sprite_number(u16 index)
{
    const SortSprite *p_spr = sort_sprite_of(index);
    if (p_spr == nullptr)
        return;
    char text[16];
    // PThing carries the number itself. The longest, -2147483648, needs 12 bytes with its end mark
    // and fits.
    std::snprintf(text, sizeof(text), "%d", (int)p_spr->PThing);
    draw_text(p_spr->X, p_spr->Y, text, (u8)(p_spr->Frame & 0xFF));
}

void draw_sort_sprite_short_text(u16 index)
{
    SortSprite *p_spr = sort_sprite_of(index);
    if (p_spr == nullptr)
        return;
    char text[SORT_SPRITE_TEXT_LEN + 1];
    const char *src = sort_sprite_text(p_spr);
    // The stored text may fill its whole length without an end mark, so a fixed count is copied
    // and the mark added afterwards.
    for (s32 i = 0; i < SORT_SPRITE_TEXT_LEN; i++)
        text[i] = src[i];
    text[SORT_SPRITE_TEXT_LEN] = '\0';
    draw_text(p_spr->X, p_spr->Y, text, (u8)(p_spr->Frame & 0xFF));
}

void draw_sort_line1a(u16 index)
{
    if (game_sort_lines == nullptr || index >= sort_lines_limit)
        return;
    draw_sort_line(&game_sort_lines[index]);
}

// The screen point of an effect; null when its offset is past the pool.
static const ScreenPoint *effect_point(u16 offset)
{
    if (game_screen_point_pool == nullptr || offset >= screen_points_limit)
        return nullptr;
    return &game_screen_point_pool[offset];
}

void draw_phwoar(u16 index)
{
    if (index >= PHWOARS_COUNT)
        return;
    const Phwoar &p = phwoar[index];
    const ScreenPoint *sp = effect_point(p.PointOffset);
    if (sp != nullptr)
        draw_frame_on_screen(sp->X, sp->Y, p.Frame);
}

void draw_fire_flame(u16 index)
{
    if (index >= FIRE_FLAMES_COUNT)
        return;
    const FireFlame &f = FIRE_flame[index];
    const ScreenPoint *sp = effect_point(f.PointOffset);
    if (sp == nullptr)
        return;
    // Without a size the flame takes the usual sprite path. Otherwise Size adds to a base of 128:
    // at view scale 256, Size 64 gives 256 * 192 >> 7 = 384, one and a half times natural size.
    if (f.Size == 0)
        draw_sorted_sprite1a(f.Frame, sp->X, sp->Y, 32);
    else
        draw_frame_scaled_alpha(sp->X, sp->Y, f.Frame, (u16)(((s32)overall_scale * (f.Size + 128)) >> 7), 32);
}
