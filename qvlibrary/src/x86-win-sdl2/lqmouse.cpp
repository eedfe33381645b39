// Mouse events, the pointer state and the pointer drawn around presentations.
#include "lqmouse.h"

#include <SDL.h>

#include <cstring>

#include "lqlog.h"

// Gates nearly the whole public API: while it is 0 those calls return -1 or do nothing.
// LqMouseSetup raises it before its own steps, since they go through the same gate, and drops it
// again if one fails.
u8 lqMouseInstalled;
// Set while LqMouseSetup runs. It blocks LqMouseOnMove and the drawing of the pointer, but not
// LqMouseSetPosition, so set-up can still centre the pointer.
u8 lqMouseOffline;
u8 lqMouseCapture;
// Picks the way MouseToScreen works: non-zero adds scaled movement to the pointer position and
// warps the system cursor back to the centre, zero works from the last window position alone.
u8 lqMouseAutoReset = 1;
// Replaceable mapping from window to screen positions. With nullptr, mouse_map_and_move uses the
// window position as it comes.
TqMouseToScreenFunc lqMouseToScreen = MouseToScreen;
// Last window position seen, the base for the next movement. After a warp it holds the centre, not
// the place the event reported.
s32 MouseToScreen_mx;
s32 MouseToScreen_my;
// Pointer scale in sixteenths: 16 draws a sprite at its own size, 32 at double size.
u16 lqUnitsPerPixel = 16;
// Both semaphores start free; everything else starts cleared.
MouseStateHandler pointerHandler = {
    {1}, 0, nullptr, {0, 0}, {0, 0},
    {{nullptr, 0, 0}, {nullptr, 0, 0}, nullptr, nullptr, {0, 0, 0, 0}, 0, 0, 0, nullptr, {1}},
    0,
};
// Shared scaling tables, refilled at each PointerDraw. The width and height setters cap the source
// size at half the length of the table they fill.
s32 cursor_xsteps_array[2 * LQ_CURSOR_XSTEPS];
s32 cursor_ysteps_array[2 * LQ_CURSOR_YSTEPS];

// ---------------------------------------------------------------- semaphore

LqSemaLock::LqSemaLock(LqSemaphore *sema, TqBool held) : Sema(sema), Flags(held ? 1 : 0) {}

// Gives the count back on every return path, so functions holding a lock can return early without
// cleaning up.
LqSemaLock::~LqSemaLock()
{
    Release();
}

// Takes the count if it is free and returns 0 at once if not; it never waits. Calling it again on
// a lock already held returns 1 without taking a second count, but another LqSemaLock on the same
// semaphore fails, so a function must not call one that locks what it holds itself.
TqBool LqSemaLock::Lock(TqBool wait_forever)
{
    (void)wait_forever; // nothing else could free it while we wait
    if (Flags & 1)
        return 1;
    if (Sema != nullptr && Sema->Count > 0) {
        Sema->Count--;
        Flags |= 1;
        return 1;
    }
    Flags &= ~1;
    return 0;
}

// The held bit makes this repeatable: an explicit Release followed by the destructor gives back
// one count, not two.
void LqSemaLock::Release()
{
    if (Flags & 1) {
        Sema->Count++;
        Flags &= ~1;
    }
}

// ---------------------------------------------------------------- cursor drawing

s32 LqCursorSpriteSetScalingWidthClipped(s32 x, s32 swidth, s32 dwidth, s32 gwidth)
{
    if (swidth > LQ_CURSOR_XSTEPS)
        swidth = LQ_CURSOR_XSTEPS;
    return LqSpriteSetScalingWidthClippedArray(cursor_xsteps_array, x, swidth, dwidth, gwidth);
}

s32 LqCursorSpriteSetScalingWidthSimple(s32 x, s32 swidth, s32 dwidth)
{
    if (swidth > LQ_CURSOR_XSTEPS)
        swidth = LQ_CURSOR_XSTEPS;
    return LqSpriteSetScalingWidthSimpleArray(cursor_xsteps_array, x, swidth, dwidth);
}

s32 LqCursorSpriteSetScalingHeightClipped(s32 y, s32 sheight, s32 dheight, s32 gheight)
{
    if (sheight > LQ_CURSOR_YSTEPS)
        sheight = LQ_CURSOR_YSTEPS;
    return LqSpriteSetScalingHeightClippedArray(cursor_ysteps_array, y, sheight, dheight, gheight);
}

s32 LqCursorSpriteSetScalingHeightSimple(s32 y, s32 sheight, s32 dheight)
{
    if (sheight > LQ_CURSOR_YSTEPS)
        sheight = LQ_CURSOR_YSTEPS;
    return LqSpriteSetScalingHeightSimpleArray(cursor_ysteps_array, y, sheight, dheight);
}

// Scales the sprite into an 8-bit buffer with its top-left corner at x, y. Returns 1 with nothing
// drawn when there is no sprite or buffer, or when the scaled size or the mouse window is empty.
s32 PointerDraw(s32 x, s32 y, const TqSprite *sprite, u8 *buffer, u32 pitch)
{
    if (sprite == nullptr || buffer == nullptr)
        return 1;
    s32 iw = sprite->Width * lqUnitsPerPixel / 16;
    s32 ih = sprite->Height * lqUnitsPerPixel / 16;
    if (iw == 0 || ih == 0)
        return 1;
    s32 clip_w = lqDisplay.MouseWindowWidth;
    s32 clip_h = lqDisplay.MouseWindowHeight;
    if (clip_w <= 0 || clip_h <= 0)
        return 1;
    // The test adds both the scaled and the source width, so it turns to clipping early. With a
    // 32-pixel sprite at scale 16 and a 640-pixel window, x = 580 gives 644 and is clipped, though
    // the image would end at 612.
    if (x < 0 || x + iw + sprite->Width >= clip_w)
        LqCursorSpriteSetScalingWidthClipped(x, sprite->Width, iw, clip_w);
    else
        LqCursorSpriteSetScalingWidthSimple(x, sprite->Width, iw);
    if (y < 0 || y + ih + sprite->Height >= clip_h)
        LqCursorSpriteSetScalingHeightClipped(y, sprite->Height, ih, clip_h);
    else
        LqCursorSpriteSetScalingHeightSimple(y, sprite->Height, ih);
    // The first entry of each table is the offset of the first drawn column or row, so the drawing
    // starts there and not at the raw x, y, which may be negative.
    u8 *out = buffer + cursor_xsteps_array[0] + (size_t)cursor_ysteps_array[0] * pitch;
    return LqSpriteDrawUsingScalingUpDataSolidLR(out, (s32)pitch, clip_h, cursor_xsteps_array,
        cursor_ysteps_array, sprite);
}

// ---------------------------------------------------------------- pointer drawer

void LqI_PointerHandler_Init(LqI_PointerHandler *ph)
{
    memset(ph, 0, sizeof(*ph));
    LqScreenSurfaceInit(&ph->ImageSurface);
    LqScreenSurfaceInit(&ph->BackupSurface);
    // The memset left the count at 0, with which every Lock would fail.
    ph->Semaphore.Count = 1;
}

// Frees both surfaces and drops the sprite, so the drawer has nothing to draw until the next
// Initialise. If the semaphore is taken, everything stays as it was.
void LqI_PointerHandler_Release(LqI_PointerHandler *ph)
{
    LqSemaLock lock(&ph->Semaphore, 0);
    if (!lock.Lock(1))
        return;
    ph->Initialised = 0;
    if (ph->ImageSurface.surf_data != nullptr)
        LqScreenSurfaceRelease(&ph->ImageSurface);
    if (ph->BackupSurface.surf_data != nullptr)
        LqScreenSurfaceRelease(&ph->BackupSurface);
    LqScreenSurfaceInit(&ph->ImageSurface);
    LqScreenSurfaceInit(&ph->BackupSurface);
    ph->Sprite = nullptr;
}

// Builds the scaled image and a backup surface of equal size. The position and hotspot are kept by
// address and read again at each move, so they must outlive the drawer's use of them. On failure
// Initialised stays 0 and later drawing calls do nothing.
void LqI_PointerHandler_Initialise(LqI_PointerHandler *ph, const TqSprite *sprite,
    TqPoint *position, TqPoint *hotspot)
{
    // Must come before the lock below, because Release takes the same semaphore and would fail if
    // it were already held here.
    LqI_PointerHandler_Release(ph);
    LqSemaLock lock(&ph->Semaphore, 0);
    if (!lock.Lock(1))
        return;
    ph->Sprite = sprite;
    // Rounds up to leave spare room: width 32 at scale 16 gives (512 + 16) / 16 = 33, one more
    // than the 32 pixels PointerDraw fills.
    s32 w = (sprite->Width * lqUnitsPerPixel + 16) / 16;
    s32 h = (sprite->Height * lqUnitsPerPixel + 16) / 16;
    if (LqScreenSurfaceCreate(&ph->ImageSurface, w, h) != 1) {
        ph->Sprite = nullptr;
        return;
    }
    if (LqScreenSurfaceCreate(&ph->BackupSurface, w, h) != 1) {
        LqScreenSurfaceRelease(&ph->ImageSurface);
        LqScreenSurfaceInit(&ph->ImageSurface);
        ph->Sprite = nullptr;
        return;
    }
    u8 *pixels = (u8 *)LqScreenSurfaceLock(&ph->ImageSurface);
    if (pixels == nullptr) {
        LqScreenSurfaceRelease(&ph->ImageSurface);
        LqScreenSurfaceRelease(&ph->BackupSurface);
        LqScreenSurfaceInit(&ph->ImageSurface);
        LqScreenSurfaceInit(&ph->BackupSurface);
        ph->Sprite = nullptr;
        return;
    }
    // Gives the pixels the sprite does not cover one known value before the image is blitted with
    // LQ_SBF_TRANSPARENT. It goes row by row because the pitch may be wider than w.
    for (s32 row = 0; row < h; row++)
        memset(pixels + (size_t)row * ph->ImageSurface.pitch, 255, w);
    PointerDraw(0, 0, sprite, pixels, ph->ImageSurface.pitch);
    LqScreenSurfaceUnlock(&ph->ImageSurface);
    // The order matters: NewMousePos returns early without both references, and Backup copies
    // nothing until Initialised is set and the draw position is known.
    ph->PositionRef = position;
    ph->HotspotRef = hotspot;
    ph->Initialised = 1;
    LqI_PointerHandler_NewMousePos(ph);
    LqI_PointerHandler_Backup(ph, 0);
}

// Limits the hotspot to 0 up to size + 1 in unscaled sprite pixels, so a 32-pixel-wide sprite
// allows x from 0 to 33. The value is changed in place.
void LqI_PointerHandler_ClipHotspot(LqI_PointerHandler *ph, TqPoint *hotspot)
{
    if (ph->Sprite == nullptr)
        return;
    s32 max_x = ph->Sprite->Width + 1;
    s32 max_y = ph->Sprite->Height + 1;
    if (hotspot->x < 0)
        hotspot->x = 0;
    if (hotspot->x > max_x)
        hotspot->x = max_x;
    if (hotspot->y < 0)
        hotspot->y = 0;
    if (hotspot->y > max_y)
        hotspot->y = max_y;
}

// Writes through HotspotRef, so the owner's own hotspot changes and takes the clipped value.
// Without an initialised drawer the hotspot is left alone.
void LqI_PointerHandler_SetHotspot(LqI_PointerHandler *ph, s32 x, s32 y)
{
    LqSemaLock lock(&ph->Semaphore, 0);
    if (!lock.Lock(1))
        return;
    if (!ph->Initialised || ph->HotspotRef == nullptr)
        return;
    TqPoint old = *ph->HotspotRef;
    ph->HotspotRef->x = x;
    ph->HotspotRef->y = y;
    LqI_PointerHandler_ClipHotspot(ph, ph->HotspotRef);
    // The pointer is only in the work screen during a presentation, so a new
    // hotspot only moves where the next presentation draws it.
    if (old.x != ph->HotspotRef->x || old.y != ph->HotspotRef->y)
        LqI_PointerHandler_NewMousePos(ph);
}

// Scaled size in sixteenths of a pixel, truncating toward zero.
static s32 pointer_units(s32 v)
{
    // At scale 24, a size of 3 gives 72 / 16 = 4.
    return v * lqUnitsPerPixel / 16;
}

// Top-left corner of the image for a position and hotspot along one axis.
static s32 pointer_draw_origin(s32 pos, s32 hot, s32 size)
{
    // For position 100, size 32 and scale 16: hotspots 0 and 1 both give 101, hotspot 5 gives 100
    // + 1 - 4 = 97, and hotspot 33, past the sprite, gives 100 - 1 - 32 = 67.
    if (hot <= 0)
        return pos + 1 - pointer_units(hot);
    if (hot < size)
        return pos + 1 - pointer_units(hot - 1);
    return pos - 1 - pointer_units(hot - 1);
}

// Works out where the image goes and which part of it is visible, without drawing. Draw, Backup
// and Undraw all use the stored result, so it has to be refreshed after any change of position or
// hotspot.
void LqI_PointerHandler_NewMousePos(LqI_PointerHandler *ph)
{
    if (ph->Sprite == nullptr || ph->PositionRef == nullptr || ph->HotspotRef == nullptr)
        return;
    s32 iw = pointer_units(ph->Sprite->Width);
    s32 ih = pointer_units(ph->Sprite->Height);
    ph->DrawX = pointer_draw_origin(ph->PositionRef->x, ph->HotspotRef->x, ph->Sprite->Width);
    ph->DrawY = pointer_draw_origin(ph->PositionRef->y, ph->HotspotRef->y, ph->Sprite->Height);
    ph->ImageArea.left = 0;
    ph->ImageArea.top = 0;
    ph->ImageArea.right = iw;
    ph->ImageArea.bottom = ih;
    // An origin of -3 becomes 0 with the image's left edge moved to 3. At the other side, origin
    // 630 with width 32 on a 640-pixel screen cuts 22 columns and leaves 10. A pointer wholly off
    // screen ends with an empty area, which pointer_blit skips.
    if (ph->DrawX < 0) {
        ph->ImageArea.left -= ph->DrawX;
        ph->DrawX = 0;
    } else if (ph->DrawX + iw > lqDisplay.PhysicalScreenWidth) {
        ph->ImageArea.right -= ph->DrawX + iw - lqDisplay.PhysicalScreenWidth;
    }
    if (ph->DrawY < 0) {
        ph->ImageArea.top -= ph->DrawY;
        ph->DrawY = 0;
    } else if (ph->DrawY + ih > lqDisplay.PhysicalScreenHeight) {
        ph->ImageArea.bottom -= ph->DrawY + ih - lqDisplay.PhysicalScreenHeight;
    }
}

// Returns 0 only when the semaphore is taken, which makes the caller restore the old position. A
// drawer that is not initialised still counts as success.
TqBool LqI_PointerHandler_OnMove(LqI_PointerHandler *ph)
{
    LqSemaLock lock(&ph->Semaphore, 0);
    if (!lock.Lock(1))
        return 0;
    if (ph->Initialised)
        LqI_PointerHandler_NewMousePos(ph);
    return 1;
}

// One of the three copies between the pointer surfaces and the work screen;
// nothing when the visible part of the image is empty.
static void pointer_blit(LqI_PointerHandler *ph, TqScreenSurface *surf, u32 flags, TqBool flag)
{
    if (!ph->Initialised || surf->surf_data == nullptr)
        return;
    if (ph->ImageArea.right <= ph->ImageArea.left || ph->ImageArea.bottom <= ph->ImageArea.top)
        return;
    if (flag)
        flags |= 0x02;
    // The casts rely on NewMousePos, which raises negative origins to 0 and moves the cut into
    // ImageArea instead.
    LqScreenSurfaceBlit(surf, (u32)ph->DrawX, (u32)ph->DrawY, &ph->ImageArea, flags);
}

void LqI_PointerHandler_Draw(LqI_PointerHandler *ph, TqBool flag)
{
    pointer_blit(ph, &ph->ImageSurface, LQ_SBF_TO_SCREEN | LQ_SBF_TRANSPARENT, flag);
}

// Without LQ_SBF_TO_SCREEN the copy runs the other way, from the work screen into the backup
// surface.
void LqI_PointerHandler_Backup(LqI_PointerHandler *ph, TqBool flag)
{
    pointer_blit(ph, &ph->BackupSurface, 0, flag);
}

void LqI_PointerHandler_Undraw(LqI_PointerHandler *ph, TqBool flag)
{
    pointer_blit(ph, &ph->BackupSurface, LQ_SBF_TO_SCREEN, flag);
}

// Saves the background before drawing; in the other order the backup would hold the pointer itself
// and Undraw would leave it on the screen.
void LqI_PointerHandler_OnBeginSwap(LqI_PointerHandler *ph)
{
    LqSemaLock lock(&ph->Semaphore, 0);
    if (!lock.Lock(1))
        return;
    LqI_PointerHandler_Backup(ph, 0);
    LqI_PointerHandler_Draw(ph, 0);
}

// Restores the background at the current DrawX, DrawY and ImageArea, so these must still be the
// ones the backup was made with.
void LqI_PointerHandler_OnEndSwap(LqI_PointerHandler *ph)
{
    LqI_PointerHandler_Undraw(ph, 0);
}

void LqI_PointerHandler_OnBeginPartialUpdate(LqI_PointerHandler *ph)
{
    LqSemaLock lock(&ph->Semaphore, 0);
    if (!lock.Lock(1))
        return;
    LqI_PointerHandler_Backup(ph, 0);
    LqI_PointerHandler_Draw(ph, 0);
}

void LqI_PointerHandler_OnEndPartialUpdate(LqI_PointerHandler *ph)
{
    LqI_PointerHandler_Undraw(ph, 0);
}

// Unlike a swap, a flip has no restore step: OnEndFlip does nothing, so the pointer stays in the
// work screen.
void LqI_PointerHandler_OnBeginFlip(LqI_PointerHandler *ph)
{
    LqI_PointerHandler_Backup(ph, 0);
    LqI_PointerHandler_Draw(ph, 0);
}

void LqI_PointerHandler_OnEndFlip(LqI_PointerHandler *ph)
{
    (void)ph;
}

// ---------------------------------------------------------------- pointer state

void MouseStateHandler_Init(MouseStateHandler *mh)
{
    mh->Semaphore.Count = 1;
    LqI_PointerHandler_Init(&mh->Drawer);
    mh->Installed = 0;
    mh->Pointer = nullptr;
    mh->Position = {0, 0};
    mh->Hotspot = {0, 0};
    mh->PointerDrawn = 0;
}

// Starts from the position already in lqDisplay. It has to run before a position or pointer is
// set, since those calls test Installed.
TqBool MouseStateHandler_Install(MouseStateHandler *mh)
{
    mh->Installed = 1;
    mh->Position.x = lqDisplay.MouseX;
    mh->Position.y = lqDisplay.MouseY;
    return 1;
}

// The answer is whether the state semaphore could be taken; LqMouseIsInstalled combines it with
// the installed flag.
TqBool MouseStateHandler_IsInstalled(MouseStateHandler *mh)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    return lock.Lock(1);
}

// Also clears the global installed flag, which closes the public API until the next LqMouseSetup.
// The drawer has a semaphore of its own, so releasing it while this lock is held works.
TqBool MouseStateHandler_Release(MouseStateHandler *mh)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    if (!lock.Lock(1))
        return 0;
    mh->Installed = 0;
    lqMouseInstalled = 0;
    lqDisplay.MouseSprite = nullptr;
    mh->Pointer = nullptr;
    mh->PointerDrawn = 0;
    LqI_PointerHandler_Release(&mh->Drawer);
    mh->Position = {0, 0};
    mh->Hotspot = {0, 0};
    return 1;
}

// The result points into the live state, so its contents change with later moves.
const TqPoint *MouseStateHandler_GetPosition(MouseStateHandler *mh)
{
    return mh->Installed ? &mh->Position : nullptr;
}

// Takes no lock itself; SetMousePosition calls it with the semaphore held. The position is limited
// to the mouse window: with X 0 and width 640, 700 becomes 639 and -5 becomes 0. The lower limit
// is applied last, so an empty window yields its top-left corner.
TqBool MouseStateHandler_SetPosition(MouseStateHandler *mh, s32 x, s32 y)
{
    if (!mh->Installed)
        return 0;
    s32 lo_x = lqDisplay.MouseWindowX;
    s32 hi_x = lqDisplay.MouseWindowX + lqDisplay.MouseWindowWidth - 1;
    s32 lo_y = lqDisplay.MouseWindowY;
    s32 hi_y = lqDisplay.MouseWindowY + lqDisplay.MouseWindowHeight - 1;
    if (x > hi_x)
        x = hi_x;
    if (x < lo_x)
        x = lo_x;
    if (y > hi_y)
        y = hi_y;
    if (y < lo_y)
        y = lo_y;
    if (x == lqDisplay.MouseX && y == lqDisplay.MouseY)
        return 1;
    TqPoint old = mh->Position;
    // Stored before OnMove because the drawer reads the position through its reference. If the
    // drawer is busy the old value goes back, and lqDisplay has not been touched yet.
    mh->Position.x = x;
    mh->Position.y = y;
    if (mh->Pointer != nullptr && !LqI_PointerHandler_OnMove(&mh->Drawer)) {
        mh->Position = old;
        return 0;
    }
    lqDisplay.MouseX = mh->Position.x;
    lqDisplay.MouseY = mh->Position.y;
    return 1;
}

TqBool MouseStateHandler_SetMousePosition(MouseStateHandler *mh, s32 x, s32 y)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    if (!lock.Lock(1))
        return 0;
    return MouseStateHandler_SetPosition(mh, x, y);
}

// Neither checks the size nor moves the pointer; the new limits apply from the next change of
// position.
TqBool MouseStateHandler_SetMouseWindow(MouseStateHandler *mh, s32 x, s32 y, s32 width, s32 height)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    if (!lock.Lock(1))
        return 0;
    lqDisplay.MouseWindowX = x;
    lqDisplay.MouseWindowY = y;
    lqDisplay.MouseWindowWidth = width;
    lqDisplay.MouseWindowHeight = height;
    return 1;
}

TqBool MouseStateHandler_GetMouseWindow(MouseStateHandler *mh, TqRect *rect)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    if (!lock.Lock(1) || rect == nullptr)
        return 0;
    // Right and bottom lie one past the last position inside: X 0 and width 640 give right = 640,
    // while SetPosition stops at 639.
    rect->left = lqDisplay.MouseWindowX;
    rect->top = lqDisplay.MouseWindowY;
    rect->right = lqDisplay.MouseWindowX + lqDisplay.MouseWindowWidth;
    rect->bottom = lqDisplay.MouseWindowY + lqDisplay.MouseWindowHeight;
    return 1;
}

const TqSprite *MouseStateHandler_GetPointer(MouseStateHandler *mh)
{
    return mh->Installed ? mh->Pointer : nullptr;
}

TqBool MouseStateHandler_SetPointer(MouseStateHandler *mh, const TqSprite *sprite, const TqPoint *hotspot)
{
    if (!mh->Installed)
        return 1;
    // The hotspot has to be in place before Initialise, which computes the first draw origin from
    // it. A null or zero-sized sprite means no pointer, and the drawer's surfaces are freed.
    mh->Pointer = sprite;
    if (hotspot != nullptr)
        mh->Hotspot = *hotspot;
    else
        mh->Hotspot = {0, 0};
    if (sprite != nullptr && sprite->Width != 0 && sprite->Height != 0) {
        LqI_PointerHandler_Initialise(&mh->Drawer, sprite, &mh->Position, &mh->Hotspot);
    } else {
        LqI_PointerHandler_Release(&mh->Drawer);
        mh->Pointer = nullptr;
    }
    return 1;
}

// Common path of both pointer setters. Sprites are compared by address, and setting the current
// one again returns 1 without touching image or hotspot. An oversized sprite is logged and
// refused, and the old pointer stays.
static TqBool mouse_set_pointer(MouseStateHandler *mh, const TqSprite *sprite, const TqPoint *hotspot,
    const char *func)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    if (!lock.Lock(1))
        return 0;
    if (sprite == lqDisplay.MouseSprite)
        return 1;
    if (sprite != nullptr && (sprite->Width > LQ_POINTER_MAX_SIZE || sprite->Height > LQ_POINTER_MAX_SIZE)) {
        LqErrorLog("Vuvoz: %s: Mouse pointer too large\n", func);
        return 0;
    }
    lqDisplay.MouseSprite = sprite;
    return MouseStateHandler_SetPointer(mh, sprite, hotspot);
}

TqBool MouseStateHandler_SetMousePointer(MouseStateHandler *mh, const TqSprite *sprite)
{
    return mouse_set_pointer(mh, sprite, nullptr, "SetMousePointer");
}

TqBool MouseStateHandler_SetMousePointerAndOffset(MouseStateHandler *mh, const TqSprite *sprite, s32 x, s32 y)
{
    TqPoint hotspot = {x, y};
    return mouse_set_pointer(mh, sprite, &hotspot, "SetMousePointerAndOffset");
}

TqBool MouseStateHandler_SetPointerOffset(MouseStateHandler *mh, s32 x, s32 y)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    if (!lock.Lock(1))
        return 0;
    if (!mh->Installed)
        return 0;
    // The drawer clips the value and stores it in Hotspot through its reference.
    LqI_PointerHandler_SetHotspot(&mh->Drawer, x, y);
    return 1;
}

const TqPoint *MouseStateHandler_GetPointerOffset(MouseStateHandler *mh)
{
    return &mh->Hotspot;
}

TqBool MouseStateHandler_PointerBeginSwap(MouseStateHandler *mh)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    if (!lock.Lock(1))
        return 0;
    // PointerDrawn records that a pointer really was drawn, so the matching end call restores only
    // in that case. Having nothing to draw is still a success; 0 means the semaphore was taken.
    if (lqMouseInstalled && !lqMouseOffline && mh->Installed && mh->Pointer != nullptr) {
        mh->PointerDrawn = 1;
        LqI_PointerHandler_OnBeginSwap(&mh->Drawer);
    }
    return 1;
}

TqBool MouseStateHandler_PointerEndSwap(MouseStateHandler *mh)
{
    // Does not test lqMouseOffline, so a pointer drawn before the mouse went offline is still
    // removed.
    if (lqMouseInstalled && mh->PointerDrawn && mh->Pointer != nullptr && mh->Installed) {
        mh->PointerDrawn = 0;
        LqI_PointerHandler_OnEndSwap(&mh->Drawer);
    }
    return 1;
}

TqBool MouseStateHandler_PointerBeginPartialUpdate(MouseStateHandler *mh)
{
    LqSemaLock lock(&mh->Semaphore, 0);
    if (!lock.Lock(1))
        return 0;
    if (lqMouseInstalled && !lqMouseOffline && mh->Installed && mh->Pointer != nullptr) {
        // This is the same flag the swap pair uses, so a partial update and a swap must not be
        // nested: the inner end call would clear it and the outer one would restore nothing.
        mh->PointerDrawn = 1;
        LqI_PointerHandler_OnBeginPartialUpdate(&mh->Drawer);
    }
    return 1;
}

TqBool MouseStateHandler_PointerEndPartialUpdate(MouseStateHandler *mh)
{
    if (lqMouseInstalled && mh->PointerDrawn && mh->Pointer != nullptr && mh->Installed) {
        mh->PointerDrawn = 0;
        LqI_PointerHandler_OnEndPartialUpdate(&mh->Drawer);
    }
    return 1;
}

// ---------------------------------------------------------------- mouse API

s32 LqMouseChangeMoveRatio(s32 ratio_x, s32 ratio_y)
{
    // Ratios are in 256ths: 256 is one to one, 512 doubles the movement, a negative value reverses
    // it. Zero would freeze the axis and is refused. Both are checked before either is stored, so
    // a failed call changes nothing.
    if (ratio_x < -8192 || ratio_x > 8192 || ratio_x == 0)
        return -1;
    if (ratio_y < -8192 || ratio_y > 8192 || ratio_y == 0)
        return -1;
    lqDisplay.MoveRatioX = (s16)ratio_x;
    lqDisplay.MoveRatioY = (s16)ratio_y;
    return 1;
}

s32 LqMouseSetWindow(s32 x, s32 y, s32 width, s32 height)
{
    if (!lqMouseInstalled)
        return -1;
    return MouseStateHandler_SetMouseWindow(&pointerHandler, x, y, width, height) ? 1 : -1;
}

s32 LqMouseSetPosition(s32 x, s32 y)
{
    if (!lqMouseInstalled)
        return -1;
    return MouseStateHandler_SetMousePosition(&pointerHandler, x, y) ? 1 : -1;
}

s32 LqMouseOnMove(s32 x, s32 y)
{
    if (!lqMouseInstalled || lqMouseOffline)
        return -1;
    return MouseStateHandler_SetMousePosition(&pointerHandler, x, y) ? 1 : -1;
}

s32 LqMouseChangeSprite(const TqSprite *sprite)
{
    if (!lqMouseInstalled)
        return -1;
    return MouseStateHandler_SetMousePointer(&pointerHandler, sprite) ? 1 : -1;
}

s32 LqMouseChangeSpriteOffset(s32 x, s32 y)
{
    if (!lqMouseInstalled)
        return -1;
    // Offsets have the opposite sign to hotspots: an offset of (-5, -3) becomes hotspot (5, 3). A
    // positive offset turns negative and is clipped to 0. LqMouseGetSpriteOffset reverses the sign
    // again.
    return MouseStateHandler_SetPointerOffset(&pointerHandler, -x, -y) ? 1 : -1;
}

s32 LqMouseGetSpriteOffset(s32 *x, s32 *y)
{
    const TqPoint *hotspot = MouseStateHandler_GetPointerOffset(&pointerHandler);
    if (x != nullptr)
        *x = -hotspot->x;
    if (y != nullptr)
        *y = -hotspot->y;
    return 1;
}

s32 LqMouseChangeCapture(TqBool capture)
{
    // Remembered even when there is no window to apply the grab to.
    lqMouseCapture = capture;
    if (lqScreenInitialised && lqWindow != nullptr)
        SDL_SetWindowGrab(lqWindow, capture ? SDL_TRUE : SDL_FALSE);
    return 1;
}

TqBool LqMouseIsInstalled(void)
{
    return lqMouseInstalled && MouseStateHandler_IsInstalled(&pointerHandler);
}

s32 LqMouseSuspend(void)
{
    if (!lqMouseInstalled)
        return -1;
    return MouseStateHandler_Release(&pointerHandler) ? 1 : -1;
}

s32 LqMouseReset(void)
{
    return LqMouseSuspend();
}

s32 LqMouseSetup(const TqSprite *sprite, s32 ratio_x, s32 ratio_y)
{
    const char *func = "LqMouseSetup";
    if (lqMouseInstalled)
        LqMouseSuspend();
    else if (pointerHandler.Installed)
        MouseStateHandler_Release(&pointerHandler); // left over from a failed set-up
    // Cleared so that a sprite passed in is seen as new; otherwise mouse_set_pointer could take it
    // for the current one and skip building the image.
    lqDisplay.MouseSprite = nullptr;
    MouseStateHandler_Install(&pointerHandler);
    lqMouseOffline = 1;
    lqMouseInstalled = 1;
    TqBool ok = 1;
    s32 w = lqDisplay.GraphicsScreenWidth;
    s32 h = lqDisplay.GraphicsScreenHeight;
    // The window comes first because the centre is computed from it and the position is limited to
    // it. A failed step does not stop the later ones, so each failure gets its own log line.
    if (LqMouseSetWindow(0, 0, w, h) != 1) {
        LqErrorLog("Vuvoz: %s: could not set mouse window, size (%d,%d)\n", func, (int)w, (int)h);
        ok = 0;
    }
    if (LqMouseChangeMoveRatio(ratio_x, ratio_y) != 1) {
        LqErrorLog("Vuvoz: %s: could not change move ratio to (%d,%d)\n", func, (int)ratio_x, (int)ratio_y);
        ok = 0;
    }
    s32 cx = lqDisplay.MouseWindowX + lqDisplay.MouseWindowWidth / 2;
    s32 cy = lqDisplay.MouseWindowY + lqDisplay.MouseWindowHeight / 2;
    if (LqMouseSetPosition(cx, cy) != 1) {
        LqErrorLog("Vuvoz: %s: could not set position to (%d,%d)\n", func, (int)cx, (int)cy);
        ok = 0;
    }
    if (LqMouseChangeSprite(sprite) != 1) {
        LqErrorLog("Vuvoz: %s: could not change sprite\n", func);
        ok = 0;
    }
    if (!ok) {
        // The handler's own Installed flag stays set here; the next LqMouseSetup finds it and
        // releases the handler first.
        lqMouseInstalled = 0;
        return -1;
    }
    lqMouseOffline = 0;
    return 1;
}

s32 LqMouseOnBeginSwap(void)
{
    return MouseStateHandler_PointerBeginSwap(&pointerHandler) ? 1 : -1;
}

s32 LqMouseOnEndSwap(void)
{
    return MouseStateHandler_PointerEndSwap(&pointerHandler) ? 1 : -1;
}

// Draws the pointer for a partial update; LqMouseRemove must follow to put the background back.
s32 LqMousePlace(void)
{
    return MouseStateHandler_PointerBeginPartialUpdate(&pointerHandler) ? 1 : -1;
}

s32 LqMouseRemove(void)
{
    return MouseStateHandler_PointerEndPartialUpdate(&pointerHandler) ? 1 : -1;
}

// ---------------------------------------------------------------- events

TqBool MouseToScreen(TqPoint *pos)
{
    TqRect rect;
    // The lock is given back before this call returns, so LqMouseOnMove can take it afterwards. On
    // failure the position is left unmapped.
    if (!MouseStateHandler_GetMouseWindow(&pointerHandler, &rect))
        return 0;
    s32 x, y;
    if (lqMouseAutoReset) {
        // With the pointer at 100, the last window position 200, the new one 210 and ratio 512, x
        // becomes 100 + 10 * 512 / 256 = 120.
        x = lqDisplay.MouseX + (pos->x - MouseToScreen_mx) * lqDisplay.MoveRatioX / 256;
        y = lqDisplay.MouseY + (pos->y - MouseToScreen_my) * lqDisplay.MoveRatioY / 256;
        MouseToScreen_mx = pos->x;
        MouseToScreen_my = pos->y;
        // Near an edge the system cursor goes back to the centre, so the hand can keep moving the
        // same way. For a rect from 0 to 640 this happens at 49 or less and 591 or more. The base
        // is set to the centre first, so the motion event caused by the warp counts as no
        // movement.
        if (pos->x <= rect.left + 49 || pos->x >= rect.right - 49
            || pos->y <= rect.top + 49 || pos->y >= rect.bottom - 49) {
            MouseToScreen_mx = rect.left + (rect.right - rect.left) / 2;
            MouseToScreen_my = rect.top + (rect.bottom - rect.top) / 2;
            if (lqWindow != nullptr)
                SDL_WarpMouseInWindow(lqWindow, MouseToScreen_mx, MouseToScreen_my);
        }
    } else {
        // Scales from the last window position, not from the pointer: 200 to 210 at ratio 512
        // gives 220, and at ratio 256 the result is the window position itself.
        x = MouseToScreen_mx + (pos->x - MouseToScreen_mx) * lqDisplay.MoveRatioX / 256;
        y = MouseToScreen_my + (pos->y - MouseToScreen_my) * lqDisplay.MoveRatioY / 256;
        MouseToScreen_mx = pos->x;
        MouseToScreen_my = pos->y;
    }
    s32 target_w = (rect.right > lqDisplay.GraphicsScreenWidth) ? rect.right : lqDisplay.GraphicsScreenWidth;
    s32 target_h = (rect.bottom > lqDisplay.GraphicsScreenHeight) ? rect.bottom : lqDisplay.GraphicsScreenHeight;
    // Converts from the surface size to the target size: with a surface 320 wide and a target of
    // 640, 100 becomes 200. The check for a positive size also prevents a division by zero, and
    // multiplying first keeps the precision.
    if (lqScreenSurfaceDimensions[0] > 0 && lqScreenSurfaceDimensions[0] != target_w)
        x = x * target_w / lqScreenSurfaceDimensions[0];
    if (lqScreenSurfaceDimensions[1] > 0 && lqScreenSurfaceDimensions[1] != target_h)
        y = y * target_h / lqScreenSurfaceDimensions[1];
    pos->x = x;
    pos->y = y;
    return 1;
}

// Maps a window position and moves the pointer there.
static void mouse_map_and_move(TqPoint *pos)
{
    if (lqMouseToScreen != nullptr)
        lqMouseToScreen(pos);
    LqMouseOnMove(pos->x, pos->y);
}

// A press: held at once; the press latch and position only when not latched.
static void mouse_press(TqPoint *pos, u8 *held, u8 *pressed, u8 *released)
{
    *held = 1;
    // While the latch is set, further presses neither move the pointer nor replace the recorded
    // position. mouse_release does not clear it, so whoever reads the press has to.
    if (*pressed)
        return;
    mouse_map_and_move(pos);
    // Read back after the move, so the recorded press is the mapped position limited to the mouse
    // window, not the raw one from the event.
    lqDisplay.MousePressX = lqDisplay.MouseX;
    lqDisplay.MousePressY = lqDisplay.MouseY;
    *released = 0;
    *pressed = 1;
}

// Mirror of mouse_press: only the first release after a recorded press stores a position, because
// mouse_press is what clears the released latch.
static void mouse_release(TqPoint *pos, u8 *held, u8 *released)
{
    *held = 0;
    if (*released)
        return;
    mouse_map_and_move(pos);
    lqDisplay.MouseReleaseX = lqDisplay.MouseX;
    lqDisplay.MouseReleaseY = lqDisplay.MouseY;
    *released = 1;
}

s32 mouseControl(u32 action, TqPoint *pos)
{
    if (!lqMouseInstalled)
        return 0;
    // A local copy stands in for a missing position, because the mapping writes its result into
    // pos.
    TqPoint here = {lqDisplay.MouseX, lqDisplay.MouseY};
    if (pos == nullptr)
        pos = &here;
    switch (action) {
    case LQ_MACT_MOVE:
        mouse_map_and_move(pos);
        return 1;
    case LQ_MACT_LBUTTON_DOWN:
        mouse_press(pos, &lqDisplay.LeftHeld, &lqDisplay.LeftPressed, &lqDisplay.LeftReleased);
        return 1;
    case LQ_MACT_LBUTTON_UP:
        mouse_release(pos, &lqDisplay.LeftHeld, &lqDisplay.LeftReleased);
        return 1;
    case LQ_MACT_RBUTTON_DOWN:
        mouse_press(pos, &lqDisplay.RightHeld, &lqDisplay.RightPressed, &lqDisplay.RightReleased);
        return 1;
    case LQ_MACT_RBUTTON_UP:
        mouse_release(pos, &lqDisplay.RightHeld, &lqDisplay.RightReleased);
        return 1;
    case LQ_MACT_MBUTTON_DOWN:
        mouse_press(pos, &lqDisplay.MiddleHeld, &lqDisplay.MiddlePressed, &lqDisplay.MiddleReleased);
        return 1;
    case LQ_MACT_MBUTTON_UP:
        mouse_release(pos, &lqDisplay.MiddleHeld, &lqDisplay.MiddleReleased);
        return 1;
    case LQ_MACT_WHEEL_UP:
        // Up lowers the position and down raises it, and each direction clears the other's
        // counter. From zero, three steps up and one down leave position -2, up count 0 and down
        // count 1.
        lqDisplay.WheelPosition--;
        lqDisplay.WheelUpCount++;
        lqDisplay.WheelDownCount = 0;
        return 1;
    case LQ_MACT_WHEEL_DOWN:
        lqDisplay.WheelPosition++;
        lqDisplay.WheelUpCount = 0;
        lqDisplay.WheelDownCount++;
        return 1;
    default:
        return 0;
    }
}

// The action of an SDL button event, or LQ_MACT_NONE.
static u32 mouse_button_action(const SDL_MouseButtonEvent *bev)
{
    TqBool down = (bev->type == SDL_MOUSEBUTTONDOWN);
    switch (bev->button) {
    case SDL_BUTTON_LEFT:
        return down ? LQ_MACT_LBUTTON_DOWN : LQ_MACT_LBUTTON_UP;
    case SDL_BUTTON_RIGHT:
        return down ? LQ_MACT_RBUTTON_DOWN : LQ_MACT_RBUTTON_UP;
    case SDL_BUTTON_MIDDLE:
        return down ? LQ_MACT_MBUTTON_DOWN : LQ_MACT_MBUTTON_UP;
    default:
        // Buttons beyond these three are logged and then ignored by MEvent.
        LqWarnLog("Vuvoz: %s: unidentified event, type %d button %d\n", "MouseButtonActionsMapping",
            (int)bev->type, (int)bev->button);
        return LQ_MACT_NONE;
    }
}

// Returns 1 when the event was handled as a mouse action and 0 otherwise, including when the mouse
// is not installed.
s32 MEvent(const SDL_Event *ev)
{
    if (ev == nullptr)
        return 0;
    TqPoint pos;
    switch (ev->type) {
    case SDL_MOUSEMOTION:
        pos = {ev->motion.x, ev->motion.y};
        return mouseControl(LQ_MACT_MOVE, &pos);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        u32 action = mouse_button_action(&ev->button);
        if (action == LQ_MACT_NONE)
            return 0;
        pos = {ev->button.x, ev->button.y};
        return mouseControl(action, &pos);
    }
    case SDL_MOUSEWHEEL:
        // A sideways step (a tilt wheel, a touchpad) has no vertical amount: it scrolls nothing.
        if (ev->wheel.y == 0)
            return 0;
        // Wheel actions do not read the position; it only fills the argument.
        pos = {lqDisplay.MouseX, lqDisplay.MouseY};
        return mouseControl((ev->wheel.y > 0) ? LQ_MACT_WHEEL_UP : LQ_MACT_WHEEL_DOWN, &pos);
    default:
        return 0;
    }
}
