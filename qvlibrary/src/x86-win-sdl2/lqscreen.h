// The screen: state record lqDisplay, the named video mode table, the window
// and its surfaces, presenting the 8-bit work screen scaled into the window,
// the graphics window, window title and icon, and off-screen surfaces.
#pragma once
#include <cstddef>
#include "lqtypes.h"
#include "lqdraw.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

// The screen state. Kept in the field order of the original packed record;
// every field already falls on its natural alignment in that order, so the
// offsets below are the packed ones and only the tail differs.
struct TqDisplay {
    u8 *PhysicalScreen;
    u8 *WScreen;
    u8 *GhostTable;
    u8 *FadeTable;
    u8 *GraphicsWindowPtr;
    const TqSprite *MouseSprite;
    s32 PhysicalScreenWidth;
    s32 PhysicalScreenHeight;
    s32 GraphicsScreenWidth;
    s32 GraphicsScreenHeight;
    s32 GraphicsWindowX;
    s32 GraphicsWindowY;
    s32 GraphicsWindowWidth;
    s32 GraphicsWindowHeight;
    s32 MouseWindowX;
    s32 MouseWindowY;
    s32 MouseWindowWidth;
    s32 MouseWindowHeight;
    s32 MousePressX;
    s32 MousePressY;
    s32 MouseX;
    s32 MouseY;
    s32 MouseReleaseX;
    s32 MouseReleaseY;
    u16 DrawFlags;
    u16 ScreenMode;
    u8 VesaIsSetUp;
    u8 LeftPressed;
    u8 RightPressed;
    u8 MiddlePressed;
    u8 LeftHeld;
    u8 RightHeld;
    u8 MiddleHeld;
    u8 LeftReleased;
    u8 MiddleReleased;
    u8 RightReleased;
    u8 FadeStep;
    u8 DrawColour;
    u8 *Palette;
    u16 WheelPosition;
    u16 WheelUpCount;
    u16 WheelDownCount;
    s16 MoveRatioX;
    s16 MoveRatioY;
    u8 ShadowColour;
};
static_assert(offsetof(TqDisplay, PhysicalScreenWidth) == 48);
static_assert(offsetof(TqDisplay, DrawFlags) == 120);
static_assert(offsetof(TqDisplay, VesaIsSetUp) == 124);
static_assert(offsetof(TqDisplay, MiddleReleased) == 132);
static_assert(offsetof(TqDisplay, Palette) == 136);
static_assert(offsetof(TqDisplay, ShadowColour) == 154);

extern TqDisplay lqDisplay;

// Mode class and window flags of TqScreenModeInfo.ModeFlags.
enum TqVideoModeFlags : u32 {
    LQ_VMF_TRUECOLOUR = 0x0200,
    LQ_VMF_HICOLOUR = 0x0400,
    LQ_VMF_PALETTE = 0x0800,
    LQ_VMF_WINDOWED = 0x1000,
};

// Numbers of the standard modes (rows of lqScreenModeInfo).
enum TqScreenMode : u16 {
    LQ_SCREEN_MODE_INVALID = 0,
    LQ_SCREEN_MODE_320_200_8 = 1,
    LQ_SCREEN_MODE_320_200_16 = 2,
    LQ_SCREEN_MODE_320_200_24 = 3,
    LQ_SCREEN_MODE_320_240_8 = 4,
    LQ_SCREEN_MODE_320_240_16 = 5,
    LQ_SCREEN_MODE_320_240_24 = 6,
    LQ_SCREEN_MODE_512_384_8 = 7,
    LQ_SCREEN_MODE_512_384_16 = 8,
    LQ_SCREEN_MODE_512_384_24 = 9,
    LQ_SCREEN_MODE_640_400_8 = 10,
    LQ_SCREEN_MODE_640_400_16 = 11,
    LQ_SCREEN_MODE_640_400_24 = 12,
    LQ_SCREEN_MODE_640_480_8 = 13,
    LQ_SCREEN_MODE_640_480_16 = 14,
    LQ_SCREEN_MODE_640_480_24 = 15,
    LQ_SCREEN_MODE_800_600_8 = 16,
    LQ_SCREEN_MODE_800_600_16 = 17,
    LQ_SCREEN_MODE_800_600_24 = 18,
    LQ_SCREEN_MODE_1024_768_8 = 19,
    LQ_SCREEN_MODE_1024_768_16 = 20,
    LQ_SCREEN_MODE_1024_768_24 = 21,
    LQ_SCREEN_MODE_1280_1024_8 = 22,
    LQ_SCREEN_MODE_1280_1024_16 = 23,
    LQ_SCREEN_MODE_1280_1024_24 = 24,
    LQ_SCREEN_MODE_1600_1200_8 = 25,
    LQ_SCREEN_MODE_1600_1200_16 = 26,
    LQ_SCREEN_MODE_1600_1200_24 = 27,
};

constexpr s32 LQ_SCREEN_MODES_MAX = 40;
constexpr s32 LQ_MODE_DESCRIPTION_LEN = 24;
// The game's work screen buffer is 2560 x 1441 bytes (one spare row).
constexpr s32 LQ_WSCREEN_MAX_WIDTH = 2560;
constexpr s32 LQ_WSCREEN_MAX_HEIGHT = 1440;

struct TqScreenModeInfo {
    u16 Width;
    u16 Height;
    u16 BitDepth;
    s32 Available;
    u32 ModeFlags;
    char Description[LQ_MODE_DESCRIPTION_LEN];
};

// An off-screen surface (pointer image and backup, movie frames).
struct TqScreenSurface {
    SDL_Surface *surf_data;
    s32 locks_count;
    s32 pitch;
};

// Blit flags of LqScreenSurfaceBlit.
enum TqSurfaceBlitFlags : u32 {
    LQ_SBF_TRANSPARENT = 0x04,
    LQ_SBF_TO_SCREEN = 0x08,
};

typedef const char *(*TqResourceMappingFunc)(s16 index);

extern TqScreenModeInfo lqScreenModeInfo[LQ_SCREEN_MODES_MAX];
extern s32 lqScreenModeInfoNum;
extern SDL_Window *lqWindow;
extern SDL_Surface *lqScreenSurface;
extern SDL_Surface *lqDrawSurface;
extern u8 lqHasSecondSurface;
extern s32 lqScreenInitialised;
extern s32 lqScreenSurfaceDimensions[2];
extern s32 lqMinScreenSurfaceDimension;
extern s32 lqEngineBPP;
extern char lqDrawAreaTitle[128];
extern TqResourceMappingFunc userResourceMapping;
extern u16 lqIconIndex;
extern u8 lqScreenDirectAccessActive;

// Modes.
TqScreenModeInfo *LqScreenGetModeInfo(u16 mode);
u16 LqRegisterVideoMode(const char *desc, u16 width, u16 height, u16 bpp, u32 flags);
u16 LqRegisterVideoModeString(const char *desc);
s32 LqRegisterStandardVideoModes(void);
u16 LqRecogniseVideoModeString(const char *desc);
s32 LqScreenIsModeAvailable(u16 mode);
s32 LqScreenFindVideoModes(void);
s32 LqHwCheckIsModeAvailable(u16 mode);

// Screen.
s32 LqScreenSetup(u16 mode, s32 width, s32 height, const u8 *palette);
s32 LqScreenSetupAnyMode(u16 mode, s32 width, s32 height, const u8 *palette);
s32 LqScreenReset(void);
s32 LqScreenLock(void);
s32 LqScreenUnlock(void);
s32 LqScreenIsLocked(void);
s32 LqScreenClear(u8 colour);
s32 LqScreenClearGraphicsWindow(u8 colour);
s32 LqScreenSwap(void);
s32 LqScreenSwapClear(u8 colour);
s32 LqScreenSwapBox(const u8 *sourceBuf, s32 x, s32 y, s32 width, s32 height);
s32 LqScreenSwapBoxClear(const u8 *sourceBuf, s32 x, s32 y, s32 width, s32 height, u8 colour);
s32 LqScreenSetGraphicsWindow(u32 x, u32 y, u32 width, u32 height);
s32 LqGraphicsScreenWidth(void);
s32 LqGraphicsScreenHeight(void);
s32 LqScreenWidth(void);
s32 LqScreenHeight(void);
s32 LqScreenSetMinScreenSurfaceDimension(s32 n);
s32 LqScreenWaitVbi(void);
s32 LqSetTitle(const char *title);
s32 LqSetUserResourceMapping(TqResourceMappingFunc func);
s32 LqSetIcon(u16 index);
s32 LqScreenUpdateIcon(void);
const char *EmptyResourceMapping(s16 index);
s32 LqScreenDrawHVLineDirect(s32 x1, s32 y1, s32 x2, s32 y2);
s32 LqScreenSetDoubleBuffering(s32 state);
s32 LqScreenIsDoubleBufferred(void);
s32 LqScreenSetWScreenInVideo(s32 state);
s32 LqVesaGetGran(void);
s32 LqVesaSetMode(void);
s32 LqVesaSetPage(void);
s32 LqVesaGetInfo(void);
s32 LqVesaIsModeAvailable(void);

// Off-screen surfaces.
s32 LqScreenSurfaceInit(TqScreenSurface *surf);
s32 LqScreenSurfaceCreate(TqScreenSurface *surf, u32 width, u32 height);
s32 LqScreenSurfaceRelease(TqScreenSurface *surf);
void *LqScreenSurfaceLock(TqScreenSurface *surf);
s32 LqScreenSurfaceUnlock(TqScreenSurface *surf);
s32 LqScreenSurfaceBlit(TqScreenSurface *surf, u32 x, u32 y, const TqRect *rect, u32 blflags);
// Areas are (x, y, width, height).
s32 LqScreenSurfaceBlitScaled(TqScreenSurface *surf, const s32 *screenArea, const s32 *surfArea, u32 blflags);

// Word copies used by the 2D drawing code.
void *LqI_XMemCopy(void *dst, const void *src, u32 size);
void *LqI_XMemCopyFlip(void *dst, const void *src, u32 size);
void *LqI_XMemCopyAndSet(void *dst, void *src, u32 val, u32 size);
void *LqI_XMemRectCopy(void *dst, const void *src, u32 pitch, u32 width, u32 height);

// Internal operations, exposed for the palette, pointer and test code.
s32 LqIGetScreenModeDimensions(u16 mode, s32 *width, s32 *height);
s32 LqIScreenDrawSurfaceCreate(s32 withPalette);
s32 LqIScreenDrawSurfaceCheck(void);
s32 LqIScreenSurfaceRestoreLost(void);
// Takes the size of the window as it shows (which SDL can misjudge after a
// full-screen request the display cannot honour) as the area the picture is
// drawn into and the pointer is measured against.
void LqIScreenNoteShownSize(void);
// The next presentation copies the work screen to the window even when it
// is the picture the window already shows (a new palette, a window event,
// direct drawing into the window).
void LqIScreenPresentInvalidate(void);
// How many times the work screen has been copied to the window.
u32 LqIScreenPresentCount(void);
s32 LqIPhysicalScreenLock(void);
s32 LqIPhysicalScreenUnlock(void);
// Scales src (area or whole) onto dst (area or whole); 8-bit sources are
// stepped by the library itself. Returns SDL's result or 0.
s32 LqI_SDL_BlitScaled(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect);
