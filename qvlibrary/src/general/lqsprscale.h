// Sprites drawn at any size: step arrays that say where every source column
// and row lands, their fills, the preparations, the dispatchers of the three
// families (pixels as stored, one colour, remapped) and of the shadowed
// frame drawer, and their workers.
#pragma once
#include "lqtypes.h"
#include "lqsprite.h"

// One entry of a step array: the first destination column (or row) of a
// source column (or row), relative to the graphics window, and how many it
// covers (0: not drawn).
struct TqScaleStep {
    s32 Start;
    s32 Count;
};
KV_RECORD_SIZE(TqScaleStep, 8);
KV_RECORD_OFFSET(TqScaleStep, Start, 0);
KV_RECORD_OFFSET(TqScaleStep, Count, 4);

constexpr s32 LQ_SCALE_XSTEPS = 2560;
constexpr s32 LQ_SCALE_YSTEPS = 1440;

// The arrays of the three families and of the shadowed frames. Functions
// taking "s32 *" arrays read them as pairs {Start, Count}, so plain s32
// arrays of pairs (the mouse pointer's) serve as well.
extern TqScaleStep xsteps_array[LQ_SCALE_XSTEPS];
extern TqScaleStep ysteps_array[LQ_SCALE_YSTEPS];
extern s32 scale_up;
extern TqScaleStep alpha_xsteps_array[LQ_SCALE_XSTEPS];
extern TqScaleStep alpha_ysteps_array[LQ_SCALE_YSTEPS];
extern s32 alpha_scale_up;
// Ghost table of the translucent scaled families (256 x 256).
extern u8 *render_ghost;
// Colour table: the fade row of DRAW_FADED, the alpha table of the shadow
// drawer.
extern const u8 *lqSpriteReMapPtr;
// The shadow drawer's copy of lqSpriteReMapPtr, taken at each draw.
extern const u8 *render_alpha;

// Entry points: the sprite fills width x height pixels at window position
// (x, y). 1 without drawing when a size is below 1, -1 for a null sprite,
// else the dispatcher's result.
s32 LqSpriteDrawScaled(s32 x, s32 y, const TqSprite *sprite, s32 width, s32 height);
s32 LqSpriteDrawScaledOneColour(s32 x, s32 y, const TqSprite *sprite, s32 width, s32 height, u8 colour);
s32 LqSpriteDrawScaledRemap(s32 x, s32 y, const TqSprite *sprite, s32 width, s32 height, const u8 *cmap);

// Preparations: the arrays for a source image drawn into a destination box.
void LqSpriteSetScalingData(s32 x, s32 y, s32 swidth, s32 sheight, s32 dwidth, s32 dheight);
void SetAlphaScalingData(s32 x, s32 y, s32 swidth, s32 sheight, s32 dwidth, s32 dheight);

// A pixel rule of the caller: the new screen pixel from the sprite pixel
// and the screen pixel under it.
typedef u8 (*TqScaledPixelRule)(u8 sprite_px, u8 screen_px, const void *data);

// Dispatchers: the sprite as the part at source offset (ox, oy) of the
// prepared image. Columns and rows outside the prepared image are not
// drawn. 0 (or 1 for the shadow drawer) after drawing, -1 for a null sprite.
s32 LqSpriteDrawUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite);
s32 LqSpriteDrawOneColourUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite, u8 colour);
s32 LqSpriteDrawRemapUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite, const u8 *cmap);
s32 DrawSpriteWthShadowUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite);
// Through the family arrays, up or down and mirrored as the remap family,
// each pixel written by the rule; -1 for a null sprite or rule.
s32 LqSpriteDrawRuleUsingScalingData(s32 ox, s32 oy, const TqSprite *sprite, TqScaledPixelRule rule, const void *data);

// Fills of one array of pairs for source size s, destination size d, start
// p; the clipped ones cut every entry to the window size g. 1, or -1 for a
// null array or a source size below 1.
s32 LqSpriteSetScalingWidthSimpleArray(s32 *xsteps, s32 x, s32 swidth, s32 dwidth);
s32 LqSpriteSetScalingWidthClippedArray(s32 *xsteps, s32 x, s32 swidth, s32 dwidth, s32 gwidth);
s32 LqSpriteSetScalingHeightSimpleArray(s32 *ysteps, s32 y, s32 sheight, s32 dheight);
s32 LqSpriteSetScalingHeightClippedArray(s32 *ysteps, s32 y, s32 sheight, s32 dheight, s32 gheight);
s32 LqSpriteClearScalingWidthArray(s32 *xsteps);
s32 LqSpriteClearScalingHeightArray(s32 *ysteps);
// The same on the family arrays and on the shadow arrays, the source size
// cut to their capacity.
s32 LqSpriteSetScalingWidthClipped(s32 x, s32 swidth, s32 dwidth, s32 gwidth);
s32 LqSpriteSetScalingWidthSimple(s32 x, s32 swidth, s32 dwidth);
s32 LqSpriteSetScalingHeightClipped(s32 y, s32 sheight, s32 dheight, s32 gheight);
s32 LqSpriteSetScalingHeightSimple(s32 y, s32 sheight, s32 dheight);
s32 LqSpriteClearScalingWidth(void);
s32 LqSpriteClearScalingHeight(void);
s32 LqSpriteSetAlphaScalingWidthClipped(s32 x, s32 swidth, s32 dwidth, s32 gwidth);
s32 LqSpriteSetAlphaScalingWidthSimple(s32 x, s32 swidth, s32 dwidth);
s32 LqSpriteSetAlphaScalingHeightClipped(s32 y, s32 sheight, s32 dheight, s32 gheight);
s32 LqSpriteSetAlphaScalingHeightSimple(s32 y, s32 sheight, s32 dheight);
s32 LqSpriteClearAlphaScalingWidth(void);
s32 LqSpriteClearAlphaScalingHeight(void);

// Copies length bytes from low to high addresses.
void LqPixelBlockCopyForward(u8 *dst, const u8 *src, s32 length);

// Workers. Each gets the output byte of its first entries (the top-left
// destination pixel, or top-right for RL, bottom for a negative pitch), the
// pitch, the rows available below the graphics window's top, the first x
// and y entries (pairs), the sprite and what its pixel operation needs.
// Rows past the available height and columns past the scanline are cut.
#define LQ_SCALED_WORKER_ARGS u8 *outbuf, s32 pitch, s32 outheight, const s32 *xstep, const s32 *ystep, \
    const TqSprite *sprite
#define LQ_DECLARE_SCALED_WORKERS(scale, dir) \
    s32 LqSpriteDrawUsingScaling##scale##DataSolid##dir(LQ_SCALED_WORKER_ARGS); \
    s32 LqSpriteDrawUsingScaling##scale##DataTrans1##dir(LQ_SCALED_WORKER_ARGS, const u8 *ghost); \
    s32 LqSpriteDrawUsingScaling##scale##DataTrans2##dir(LQ_SCALED_WORKER_ARGS, const u8 *ghost); \
    s32 LqSpriteDrawOneColourUsingScaling##scale##DataSolid##dir(LQ_SCALED_WORKER_ARGS, u8 colour); \
    s32 LqSpriteDrawOneColourUsingScaling##scale##DataTrans1##dir(LQ_SCALED_WORKER_ARGS, u8 colour, \
        const u8 *ghost); \
    s32 LqSpriteDrawOneColourUsingScaling##scale##DataTrans2##dir(LQ_SCALED_WORKER_ARGS, u8 colour, \
        const u8 *ghost); \
    s32 LqSpriteDrawRemapUsingScaling##scale##DataSolid##dir(LQ_SCALED_WORKER_ARGS, const u8 *cmap); \
    s32 LqSpriteDrawRemapUsingScaling##scale##DataTrans1##dir(LQ_SCALED_WORKER_ARGS, const u8 *cmap, \
        const u8 *ghost); \
    s32 LqSpriteDrawRemapUsingScaling##scale##DataTrans2##dir(LQ_SCALED_WORKER_ARGS, const u8 *cmap, \
        const u8 *ghost);
LQ_DECLARE_SCALED_WORKERS(Up, LR)
LQ_DECLARE_SCALED_WORKERS(Up, RL)
LQ_DECLARE_SCALED_WORKERS(Down, LR)
LQ_DECLARE_SCALED_WORKERS(Down, RL)
#undef LQ_DECLARE_SCALED_WORKERS

// The shadow workers: alpha (render_alpha[p]), blend (ghost[p * 256 + s])
// and copy (p); Up 1..6, Down 7..12, odd numbers right to left.
s32 LqSpriteDrawRemapUsingScalingSub1(LQ_SCALED_WORKER_ARGS, const u8 *alpha);
s32 LqSpriteDrawRemapUsingScalingSub2(LQ_SCALED_WORKER_ARGS, const u8 *alpha);
s32 LqSpriteDrawRemapUsingScalingSub3(LQ_SCALED_WORKER_ARGS, const u8 *ghost);
s32 LqSpriteDrawRemapUsingScalingSub4(LQ_SCALED_WORKER_ARGS, const u8 *ghost);
s32 LqSpriteDrawRemapUsingScalingSub5(LQ_SCALED_WORKER_ARGS);
s32 LqSpriteDrawRemapUsingScalingSub6(LQ_SCALED_WORKER_ARGS);
s32 LqSpriteDrawRemapUsingScalingSub7(LQ_SCALED_WORKER_ARGS, const u8 *alpha);
s32 LqSpriteDrawRemapUsingScalingSub08(LQ_SCALED_WORKER_ARGS, const u8 *alpha);
s32 LqSpriteDrawRemapUsingScalingSub09(LQ_SCALED_WORKER_ARGS, const u8 *ghost);
s32 LqSpriteDrawRemapUsingScalingSub10(LQ_SCALED_WORKER_ARGS, const u8 *ghost);
s32 LqSpriteDrawRemapUsingScalingSub11(LQ_SCALED_WORKER_ARGS);
s32 LqSpriteDrawRemapUsingScalingSub12(LQ_SCALED_WORKER_ARGS);
