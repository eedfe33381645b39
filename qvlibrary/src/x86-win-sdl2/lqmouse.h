// The mouse: SDL mouse events into pointer position, button latches and wheel
// counts of lqDisplay; the pointer sprite drawn into the work screen around
// every presentation.
#pragma once
#include "lqtypes.h"
#include "lqdraw.h"
#include "lqscreen.h"

union SDL_Event;

// Actions of mouseControl.
enum TqMouseAction : u32 {
    LQ_MACT_NONE = 0,
    LQ_MACT_MOVE = 1,
    LQ_MACT_LBUTTON_DOWN = 2,
    LQ_MACT_LBUTTON_UP = 3,
    LQ_MACT_RBUTTON_DOWN = 4,
    LQ_MACT_RBUTTON_UP = 5,
    LQ_MACT_MBUTTON_DOWN = 6,
    LQ_MACT_MBUTTON_UP = 7,
    LQ_MACT_WHEEL_UP = 8,
    LQ_MACT_WHEEL_DOWN = 9,
};

// Pointer sprites larger than this are refused.
#define LQ_POINTER_MAX_SIZE 64
// Step tables of the pointer drawing.
#define LQ_CURSOR_XSTEPS 256
#define LQ_CURSOR_YSTEPS 144

// A one-count lock. The program has one thread, so a taken lock can only be
// asked for again by re-entry; such a request fails at once rather than wait.
struct LqSemaphore {
    s32 Count; // 1 free, 0 taken
};

// Scoped hold of a semaphore; bit 0 of Flags: this lock holds it.
struct LqSemaLock {
    LqSemaphore *Sema;
    u8 Flags;
    LqSemaLock(LqSemaphore *sema, TqBool held);
    ~LqSemaLock();
    LqSemaLock(const LqSemaLock &) = delete;
    LqSemaLock &operator=(const LqSemaLock &) = delete;
    // Takes the semaphore; wait_forever false waits at most 5 ms.
    TqBool Lock(TqBool wait_forever);
    void Release();
};

// Draws the pointer image into the work screen and restores what was under it.
struct LqI_PointerHandler {
    TqScreenSurface ImageSurface;  // pointer image on a background of colour 255
    TqScreenSurface BackupSurface; // work-screen pixels under the image
    TqPoint *PositionRef;
    TqPoint *HotspotRef;
    TqRect ImageArea;              // visible part of the image
    s32 DrawX;
    s32 DrawY;
    u8 Initialised;
    const TqSprite *Sprite;
    LqSemaphore Semaphore;
};

// The pointer state.
struct MouseStateHandler {
    LqSemaphore Semaphore;
    u8 Installed;
    const TqSprite *Pointer;
    TqPoint Position;
    TqPoint Hotspot;
    LqI_PointerHandler Drawer;
    u8 PointerDrawn;
};

// Maps a window position to a work-screen position in place.
typedef TqBool (*TqMouseToScreenFunc)(TqPoint *pos);

extern u8 lqMouseInstalled;
extern u8 lqMouseOffline;
extern u8 lqMouseCapture;
extern u8 lqMouseAutoReset;
extern TqMouseToScreenFunc lqMouseToScreen;
// Previous raw window position of MouseToScreen.
extern s32 MouseToScreen_mx;
extern s32 MouseToScreen_my;
extern u16 lqUnitsPerPixel;
extern MouseStateHandler pointerHandler;
extern s32 cursor_xsteps_array[2 * LQ_CURSOR_XSTEPS];
extern s32 cursor_ysteps_array[2 * LQ_CURSOR_YSTEPS];

// The mouse API: 1 success, -1 failure.
s32 LqMouseSetup(const TqSprite *sprite, s32 ratio_x, s32 ratio_y);
s32 LqMouseReset(void);
s32 LqMouseSuspend(void);
s32 LqMouseSetWindow(s32 x, s32 y, s32 width, s32 height);
s32 LqMouseSetPosition(s32 x, s32 y);
s32 LqMouseOnMove(s32 x, s32 y);
s32 LqMouseChangeSprite(const TqSprite *sprite);
s32 LqMouseChangeSpriteOffset(s32 x, s32 y);
s32 LqMouseGetSpriteOffset(s32 *x, s32 *y);
s32 LqMouseChangeMoveRatio(s32 ratio_x, s32 ratio_y);
s32 LqMouseChangeCapture(TqBool capture);
TqBool LqMouseIsInstalled(void);
s32 LqMouseOnBeginSwap(void);
s32 LqMouseOnEndSwap(void);
s32 LqMousePlace(void);
s32 LqMouseRemove(void);

// Event side.
s32 MEvent(const SDL_Event *ev);
s32 mouseControl(u32 action, TqPoint *pos);
TqBool MouseToScreen(TqPoint *pos);

// The pointer state.
void MouseStateHandler_Init(MouseStateHandler *mh);
TqBool MouseStateHandler_Install(MouseStateHandler *mh);
TqBool MouseStateHandler_IsInstalled(MouseStateHandler *mh);
TqBool MouseStateHandler_Release(MouseStateHandler *mh);
const TqPoint *MouseStateHandler_GetPosition(MouseStateHandler *mh);
TqBool MouseStateHandler_SetMousePosition(MouseStateHandler *mh, s32 x, s32 y);
TqBool MouseStateHandler_SetPosition(MouseStateHandler *mh, s32 x, s32 y);
TqBool MouseStateHandler_SetMouseWindow(MouseStateHandler *mh, s32 x, s32 y, s32 width, s32 height);
TqBool MouseStateHandler_GetMouseWindow(MouseStateHandler *mh, TqRect *rect);
const TqSprite *MouseStateHandler_GetPointer(MouseStateHandler *mh);
TqBool MouseStateHandler_SetPointer(MouseStateHandler *mh, const TqSprite *sprite, const TqPoint *hotspot);
TqBool MouseStateHandler_SetMousePointer(MouseStateHandler *mh, const TqSprite *sprite);
TqBool MouseStateHandler_SetMousePointerAndOffset(MouseStateHandler *mh, const TqSprite *sprite, s32 x, s32 y);
TqBool MouseStateHandler_SetPointerOffset(MouseStateHandler *mh, s32 x, s32 y);
const TqPoint *MouseStateHandler_GetPointerOffset(MouseStateHandler *mh);
TqBool MouseStateHandler_PointerBeginSwap(MouseStateHandler *mh);
TqBool MouseStateHandler_PointerEndSwap(MouseStateHandler *mh);
TqBool MouseStateHandler_PointerBeginPartialUpdate(MouseStateHandler *mh);
TqBool MouseStateHandler_PointerEndPartialUpdate(MouseStateHandler *mh);

// The pointer drawer.
void LqI_PointerHandler_Init(LqI_PointerHandler *ph);
void LqI_PointerHandler_Initialise(LqI_PointerHandler *ph, const TqSprite *sprite,
    TqPoint *position, TqPoint *hotspot);
void LqI_PointerHandler_Release(LqI_PointerHandler *ph);
void LqI_PointerHandler_SetHotspot(LqI_PointerHandler *ph, s32 x, s32 y);
void LqI_PointerHandler_ClipHotspot(LqI_PointerHandler *ph, TqPoint *hotspot);
void LqI_PointerHandler_NewMousePos(LqI_PointerHandler *ph);
TqBool LqI_PointerHandler_OnMove(LqI_PointerHandler *ph);
void LqI_PointerHandler_Draw(LqI_PointerHandler *ph, TqBool flag);
void LqI_PointerHandler_Backup(LqI_PointerHandler *ph, TqBool flag);
void LqI_PointerHandler_Undraw(LqI_PointerHandler *ph, TqBool flag);
void LqI_PointerHandler_OnBeginSwap(LqI_PointerHandler *ph);
void LqI_PointerHandler_OnEndSwap(LqI_PointerHandler *ph);
void LqI_PointerHandler_OnBeginPartialUpdate(LqI_PointerHandler *ph);
void LqI_PointerHandler_OnEndPartialUpdate(LqI_PointerHandler *ph);
void LqI_PointerHandler_OnBeginFlip(LqI_PointerHandler *ph);
void LqI_PointerHandler_OnEndFlip(LqI_PointerHandler *ph);

// Pointer sprite drawing through the cursor step tables.
s32 PointerDraw(s32 x, s32 y, const TqSprite *sprite, u8 *buffer, u32 pitch);
s32 LqCursorSpriteSetScalingWidthClipped(s32 x, s32 swidth, s32 dwidth, s32 gwidth);
s32 LqCursorSpriteSetScalingWidthSimple(s32 x, s32 swidth, s32 dwidth);
s32 LqCursorSpriteSetScalingHeightClipped(s32 y, s32 sheight, s32 dheight, s32 gheight);
s32 LqCursorSpriteSetScalingHeightSimple(s32 y, s32 sheight, s32 dheight);
