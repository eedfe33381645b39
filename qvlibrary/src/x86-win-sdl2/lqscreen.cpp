// The screen: named video modes, the window and its surfaces, presenting the
// work screen, the graphics window, window title and icon.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "lqassert.h"
#include "lqbase.h"
#include "lqdynlib.h"
#include "lqlog.h"
#include "lqmouse.h"
#include "lqpalette.h"
#include "lqscreen.h"

// Opens a named video mode in one SDL window and shows the game's 8-bit work screen in it. Modes
// live in a table whose row 0 is the invalid mode; set-up checks the chosen row against SDL,
// creates or reuses the window and lays an 8-bit draw surface over lqDisplay.WScreen. Presenting
// puts the pointer into that picture, compares it with the one last shown and scales it to the
// window surface if it differs. lqScreenInitialised gates locking and presenting, so a set-up call
// has to come first, and LqScreenReset ends what it began.
TqDisplay lqDisplay;
TqScreenModeInfo lqScreenModeInfo[LQ_SCREEN_MODES_MAX];
s32 lqScreenModeInfoNum;
SDL_Window *lqWindow;
// Belongs to SDL, which may replace it when the window changes; it is fetched again before
// presenting and not freed here.
SDL_Surface *lqScreenSurface;
SDL_Surface *lqDrawSurface;
// Set while lqDrawSurface is a surface made here that has to be freed. When clear, lqDrawSurface
// is null or the same pointer as lqScreenSurface, which must not be freed.
u8 lqHasSecondSurface;
s32 lqScreenInitialised;
// Width and height of the part of the window surface that the picture fills. It can be smaller
// than the surface, see LqIScreenNoteShownSize.
s32 lqScreenSurfaceDimensions[2] = {320, 200};
s32 lqMinScreenSurfaceDimension = 1;
s32 lqEngineBPP = 8;
char lqDrawAreaTitle[128] = "Quorvel Shell";
TqResourceMappingFunc userResourceMapping = EmptyResourceMapping;
u16 lqIconIndex;
u8 lqScreenDirectAccessActive;

// The picture the window shows: the draw surface as last copied to it,
// pointer included. The event pump presents many times a turn; a
// presentation of the same picture with the same palette is skipped.
static std::vector<u8> lqPresentedPixels;
// Used only to compare addresses; the surface it names may be freed by now, so it must not be
// dereferenced.
static const SDL_Surface *lqPresentedSurface;
// Forces the next presentation to be drawn even if the pixels match; it starts at 1 because
// nothing has been shown yet.
static u8 lqPresentNeeded = 1;
// Counts presentations that were not skipped. It is raised before the blit, so a failed one counts
// too.
static u32 lqPresentCount;

// 1 once LqScreenFindVideoModes has found a usable mode; a mode registered
// afterwards clears it so that the new row gets checked too.
static s32 lqScreenModesChecked;
static s32 lqScreenDoubleBufferingRequested;
static s32 lqScreenWScreenInVideo;

/******************************************************************************/
// Mode table

TqScreenModeInfo *LqScreenGetModeInfo(u16 mode)
{
    // A number past the table gives row 0, so callers get a usable row with zero size instead of a
    // null pointer.
    if (mode < lqScreenModeInfoNum)
        return &lqScreenModeInfo[mode];
    return &lqScreenModeInfo[0];
}

// Copies a mode name cut to the length a row holds.
static void mode_name_cut(char *out, const char *desc)
{
    snprintf(out, LQ_MODE_DESCRIPTION_LEN, "%s", desc);
}

// Returns the first row whose name matches, ignoring case. 0 stands for both a null name and an
// unknown one, as row 0 is the invalid mode.
u16 LqRecogniseVideoModeString(const char *desc)
{
    if (desc == nullptr)
        return 0;
    char name[LQ_MODE_DESCRIPTION_LEN];
    // Rows hold cut names, so the name sought is cut the same way; otherwise an overlong name
    // would never match its own row and would be registered again on each call.
    mode_name_cut(name, desc);
    for (s32 mode = 0; mode < lqScreenModeInfoNum; mode++) {
        if (strcasecmp(lqScreenModeInfo[mode].Description, name) == 0)
            return (u16)mode;
    }
    return 0;
}

// Appends a row without looking for a row of the same name.
static u16 mode_table_append(const char *desc, u16 width, u16 height, u16 bpp, u32 flags)
{
    if (lqScreenModeInfoNum >= LQ_SCREEN_MODES_MAX) {
        LqErrorLog("Vuvoz: %s: mode table full, cannot register \"%s\"\n", "LqRegisterVideoMode", desc);
        return 0;
    }
    // The row index is the mode number handed out, so rows must not be moved or removed once
    // registered.
    s32 mode = lqScreenModeInfoNum++;
    TqScreenModeInfo *mdinfo = &lqScreenModeInfo[mode];
    memset(mdinfo, 0, sizeof(*mdinfo));
    mdinfo->Width = width;
    mdinfo->Height = height;
    mdinfo->BitDepth = bpp;
    mdinfo->Available = 0;
    mdinfo->ModeFlags = flags;
    mode_name_cut(mdinfo->Description, desc);
    // The new row has not been tried against SDL yet, so the next availability query checks the
    // whole table again.
    lqScreenModesChecked = 0;
    return (u16)mode;
}

// Returns the mode number, or 0 on failure. Registering a known name again with the same size and
// depth gives the existing row, whose flags stay as they were; the same name with another size or
// depth is refused.
u16 LqRegisterVideoMode(const char *desc, u16 width, u16 height, u16 bpp, u32 flags)
{
    if (desc == nullptr)
        return 0;
    // Row 0 must stay the invalid mode: a mode registered before the standard
    // ones comes after them.
    if (lqScreenModeInfoNum == 0 && strcasecmp(desc, "INVALID") != 0)
        LqRegisterStandardVideoModes();
    u16 mode = LqRecogniseVideoModeString(desc);
    if (mode == 0)
        return mode_table_append(desc, width, height, bpp, flags);
    TqScreenModeInfo *mdinfo = &lqScreenModeInfo[mode];
    if (mdinfo->Width == width && mdinfo->Height == height && mdinfo->BitDepth == bpp)
        return mode;
    LqErrorLog("Vuvoz: %s: Mode with same name but different params is registered, cannot register %dx%dx%d\n",
        "LqRegisterVideoMode", (int)width, (int)height, (int)bpp);
    return 0;
}

u16 LqRegisterVideoModeString(const char *desc)
{
    if (desc == nullptr)
        return 0;
    int width, height, bpp;
    u32 flags = 0;
    // The spaces in the pattern match any amount of blank, including none, so "640x480x16" and
    // "640 x 480 x 16" both parse. "640x480w16" stops at the w after two numbers and is picked up
    // by the second pattern as a windowed mode.
    if (sscanf(desc, " %d x %d x %d", &width, &height, &bpp) != 3) {
        if (sscanf(desc, " %d x %d w %d", &width, &height, &bpp) != 3)
            return 0;
        flags |= LQ_VMF_WINDOWED;
    }
    // The text comes from a settings file: sizes that a row cannot hold or
    // that no surface can have are refused rather than wrapped.
    if (width <= 0 || width > 0xFFFF || height <= 0 || height > 0xFFFF || bpp <= 0 || bpp > 32) {
        LqErrorLog("Vuvoz: %s: invalid mode \"%s\", cannot register %dx%dx%d\n",
            "LqRegisterVideoModeString", desc, width, height, bpp);
        return 0;
    }
    // Up to 8 bits means palette, exactly 24 or 32 means true colour, and the other depths, such
    // as 15 and 16, count as high colour.
    if (bpp <= 8)
        flags |= LQ_VMF_PALETTE;
    else if (bpp == 24 || bpp == 32)
        flags |= LQ_VMF_TRUECOLOUR;
    else
        flags |= LQ_VMF_HICOLOUR;
    return LqRegisterVideoMode(desc, (u16)width, (u16)height, (u16)bpp, flags);
}

struct StandardMode {
    const char *Name;
    u16 Width, Height, BitDepth;
    u32 Flags;
};

static constexpr StandardMode standard_modes[] = {
    {"INVALID", 0, 0, 0, 0},
    {"320x200x8", 320, 200, 8, 0x813},
    {"320x200x16", 320, 200, 16, 0x400},
    {"320x200x24", 320, 200, 24, 0x200},
    {"320x240x8", 320, 240, 8, 0x800},
    {"320x240x16", 320, 240, 16, 0x400},
    {"320x240x24", 320, 240, 24, 0x200},
    {"512x384x8", 512, 384, 8, 0x800},
    {"512x384x16", 512, 384, 16, 0x400},
    {"512x384x24", 512, 384, 24, 0x300},
    {"640x400x8", 640, 400, 8, 0x800},
    {"640x400x16", 640, 400, 16, 0x400},
    {"640x400x24", 640, 400, 24, 0x301},
    {"640x480x8", 640, 480, 8, 0x800},
    {"640x480x16", 640, 480, 16, 0x400},
    {"640x480x24", 640, 480, 24, 0x303},
    {"800x600x8", 800, 600, 8, 0x800},
    {"800x600x16", 800, 600, 16, 0x400},
    {"800x600x24", 800, 600, 24, 0x305},
    {"1024x768x8", 1024, 768, 8, 0x800},
    {"1024x768x16", 1024, 768, 16, 0x400},
    {"1024x768x24", 1024, 768, 24, 0x307},
    {"1280x1024x8", 1280, 1024, 8, 0x800},
    {"1280x1024x16", 1280, 1024, 16, 0x400},
    {"1280x1024x24", 1280, 1024, 24, 0x200},
    {"1600x1200x8", 1600, 1200, 8, 0x800},
    {"1600x1200x16", 1600, 1200, 16, 0x400},
    {"1600x1200x24", 1600, 1200, 24, 0x200},
};
static_assert(sizeof(standard_modes) / sizeof(standard_modes[0]) == 28);

// Starts the table afresh, so rows registered earlier are dropped and their mode numbers no longer
// hold. The rows go in by mode_table_append directly, which puts "INVALID" at row 0.
s32 LqRegisterStandardVideoModes(void)
{
    lqScreenModeInfoNum = 0;
    memset(lqScreenModeInfo, 0, sizeof(lqScreenModeInfo));
    for (const StandardMode &sm : standard_modes)
        mode_table_append(sm.Name, sm.Width, sm.Height, sm.BitDepth, sm.Flags);
    return 1;
}

// Gives the window size for a mode, enlarged in proportion when its shorter side is below
// lqMinScreenSurfaceDimension. The work screen and PhysicalScreenWidth are not affected by this.
s32 LqIGetScreenModeDimensions(u16 mode, s32 *width, s32 *height)
{
    const TqScreenModeInfo *mdinfo = LqScreenGetModeInfo(mode);
    s32 w = mdinfo->Width;
    s32 h = mdinfo->Height;
    s32 s = (w < h) ? w : h;
    s32 m = lqMinScreenSurfaceDimension;
    // The test for 0 keeps the invalid mode from dividing by zero.
    if (s != 0 && s < m) {
        // Multiplying before dividing keeps the ratio in whole numbers: with a minimum of 400,
        // 320x200 becomes 320 * 400 / 200 = 640 by 200 * 400 / 200 = 400.
        w = w * m / s;
        h = h * m / s;
    }
    *width = w;
    *height = h;
    return 1;
}

// The window flag and pixel format of a mode.
static void LqIGetSDLFlagsForMode(u16 mode, u32 *window_flags, u32 *pixel_format)
{
    const TqScreenModeInfo *mdinfo = LqScreenGetModeInfo(mode);
    *window_flags = (mdinfo->ModeFlags & LQ_VMF_WINDOWED) ? 0 : SDL_WINDOW_FULLSCREEN;
    switch (mdinfo->BitDepth) {
    case 8: *pixel_format = SDL_PIXELFORMAT_INDEX8; break;
    case 15: *pixel_format = SDL_PIXELFORMAT_RGB555; break;
    case 16: *pixel_format = SDL_PIXELFORMAT_RGB565; break;
    case 24: *pixel_format = SDL_PIXELFORMAT_RGB24; break;
    // SDL's RGB888 is the format with four bytes a pixel, one of them unused; RGB24 above is the
    // packed one with three.
    case 32: *pixel_format = SDL_PIXELFORMAT_RGB888; break;
    default: *pixel_format = SDL_PIXELFORMAT_UNKNOWN; break;
    }
}

// An 8-bit surface of the given size, over WScreen when it is set.
static SDL_Surface *create_8bit_surface(s32 width, s32 height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // SDL only wraps WScreen here: the rows lie width bytes apart without padding, and freeing the
    // surface leaves the buffer alone. Without WScreen, SDL allocates pixels of its own, which go
    // with the surface.
    if (lqDisplay.WScreen != nullptr)
        return SDL_CreateRGBSurfaceWithFormatFrom(lqDisplay.WScreen, width, height, 8, width,
            SDL_PIXELFORMAT_INDEX8);
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
}

// Returns 1 when an 8-bit surface of the mode's size can be made and the display can take the
// window size, which may have been enlarged. It is a trial only: no window is created and no
// display mode is changed.
s32 LqHwCheckIsModeAvailable(u16 mode)
{
    const TqScreenModeInfo *mdinfo = LqScreenGetModeInfo(mode);
    u32 window_flags, pixel_format;
    LqIGetSDLFlagsForMode(mode, &window_flags, &pixel_format);
    s32 w, h;
    LqIGetScreenModeDimensions(mode, &w, &h);
    int display = 0;
    if (lqWindow != nullptr) {
        display = SDL_GetWindowDisplayIndex(lqWindow);
        // Falls back to the first display when SDL cannot tell which one the window is on.
        if (display < 0)
            display = 0;
    }

    bool surface_ok = false;
    SDL_Surface *surf = create_8bit_surface(mdinfo->Width, mdinfo->Height);
    if (surf != nullptr) {
        surface_ok = true;
        // Only the success of the creation matters; over WScreen the trial surface is a wrapper
        // and no pixel is written.
        SDL_FreeSurface(surf);
    }

    // A depth without a pixel format of its own asks SDL for any format: the
    // work screen is 8-bit whatever the window shows.
    bool display_ok = false;
    if (w > 0 && h > 0) {
        if (window_flags & SDL_WINDOW_FULLSCREEN) {
            SDL_DisplayMode want, closest;
            memset(&want, 0, sizeof(want));
            want.format = pixel_format;
            want.w = w;
            want.h = h;
            if (SDL_GetClosestDisplayMode(display, &want, &closest) != nullptr) {
                // 640x400 and 640x480 in these two formats are accepted whatever size SDL offers
                // as the closest.
                bool any_size = (w == 640 && (h == 400 || h == 480)
                    && (pixel_format == SDL_PIXELFORMAT_INDEX8 || pixel_format == SDL_PIXELFORMAT_RGB24));
                // Otherwise the width must match exactly, and the height too, except for 400-line
                // modes. At 16 bits, 640x400 is accepted when the closest mode is 640x480, while
                // 800x600 needs 800x600.
                display_ok = any_size || (closest.w == w && (closest.h == h || h == 400));
            }
        } else {
            SDL_DisplayMode desk;
            // A windowed mode needs no display mode of its own; it only has to fit on the desktop.
            if (SDL_GetDesktopDisplayMode(display, &desk) == 0)
                display_ok = (desk.w >= w && desk.h >= h);
        }
    }
    return (surface_ok && display_ok) ? 1 : 0;
}

// Tests each row but row 0, which stays unavailable so that unknown mode numbers are refused too.
// Returns 1 if a mode is usable, else -1.
s32 LqScreenFindVideoModes(void)
{
    s32 found = 0;
    if (lqScreenModeInfoNum > 0)
        lqScreenModeInfo[0].Available = 0;
    for (s32 mode = 1; mode < lqScreenModeInfoNum; mode++) {
        lqScreenModeInfo[mode].Available = LqHwCheckIsModeAvailable((u16)mode);
        if (lqScreenModeInfo[mode].Available)
            found++;
    }
    // If nothing was usable the flag stays clear, so a later query tries again rather than keeping
    // the bad answer.
    lqScreenModesChecked = (found > 0);
    return (found > 0) ? 1 : -1;
}

s32 LqScreenIsModeAvailable(u16 mode)
{
    // The table is checked on first need; after that the stored results are used until a new mode
    // is registered.
    if (!lqScreenModesChecked) {
        if (LqScreenFindVideoModes() != 1)
            return 0;
    }
    return LqScreenGetModeInfo(mode)->Available;
}

/******************************************************************************/
// Surfaces of the screen

s32 LqIScreenSurfaceRestoreLost(void)
{
    if (lqWindow == nullptr)
        return -1;
    SDL_Surface *was = lqScreenSurface;
    // SDL drops the window surface when the window changes size, so the pointer is asked for
    // afresh instead of being kept.
    lqScreenSurface = SDL_GetWindowSurface(lqWindow);
    // A new window surface does not hold the picture last shown, so the next presentation must not
    // be skipped.
    if (lqScreenSurface != was)
        lqPresentNeeded = 1;
    if (lqScreenSurface == nullptr)
        return -1;
    // Without a draw surface of its own the library draws straight to the window surface, and that
    // alias has to follow the new pointer.
    if (!lqHasSecondSurface)
        lqDrawSurface = lqScreenSurface;
    return 1;
}

static s32 draw_surface_set_palette(SDL_Surface *surf)
{
    // A surface without a palette counts as success, as there is nothing to set.
    if (surf->format->palette == nullptr)
        return 1;
    SDL_Color colours[256];
    for (s32 i = 0; i < 256; i++) {
        colours[i].r = lqPaletteColors[i].r;
        colours[i].g = lqPaletteColors[i].g;
        colours[i].b = lqPaletteColors[i].b;
        // Alpha is forced to opaque here, whatever lqPaletteColors holds.
        colours[i].a = 255;
    }
    if (SDL_SetPaletteColors(surf->format->palette, colours, 0, 256) < 0)
        return -1;
    return 1;
}

// Creates the draw surface over the work screen and makes it current; the
// previous draw surface, if the library owns one, is left to the caller.
static SDL_Surface *draw_surface_make(s32 with_palette)
{
    SDL_Surface *surf = create_8bit_surface(lqDisplay.GraphicsScreenWidth, lqDisplay.GraphicsScreenHeight);
    if (surf == nullptr) {
        LqErrorLog("Vuvoz: %s: secondary surface creation error: %s\n", "LqIScreenDrawSurfaceCreate",
            SDL_GetError());
        return nullptr;
    }
    // Set-up passes 0 when the caller gave a palette, because LqPaletteSet fills the surface soon
    // after; otherwise the colours in effect are taken over.
    if (with_palette && draw_surface_set_palette(surf) < 0) {
        LqErrorLog("Vuvoz: %s: WScreen Surface SetPalette failed: %s\n", "LqIScreenDrawSurfaceCreate",
            SDL_GetError());
        SDL_FreeSurface(surf);
        return nullptr;
    }
    return surf;
}

// On failure lqDrawSurface is left null rather than on the window surface, so locking and
// presenting see that there is no draw surface. A draw surface already owned must be released
// before the call.
s32 LqIScreenDrawSurfaceCreate(s32 with_palette)
{
    SDL_Surface *surf = draw_surface_make(with_palette);
    if (surf == nullptr) {
        lqDrawSurface = nullptr;
        lqHasSecondSurface = 0;
        return -1;
    }
    lqDrawSurface = surf;
    lqHasSecondSurface = 1;
    return 1;
}

// The window surface may be standing in as lqDrawSurface; the ownership flag keeps it from being
// freed here.
static void draw_surface_free(void)
{
    if (lqHasSecondSurface && lqDrawSurface != nullptr)
        SDL_FreeSurface(lqDrawSurface);
    lqHasSecondSurface = 0;
    lqDrawSurface = nullptr;
}

// Returns 0 if the draw surface still fits WScreen, 1 if it was made anew and -1 if there is none
// or making it failed.
s32 LqIScreenDrawSurfaceCheck(void)
{
    if (lqDrawSurface == nullptr || !lqHasSecondSurface)
        return -1;
    bool locked = false;
    if (SDL_MUSTLOCK(lqDrawSurface)) {
        if (SDL_LockSurface(lqDrawSurface) < 0)
            LqErrorLog("Vuvoz: %s: cannot lock destination Surface: %s\n", "LqIScreenDrawSurfaceCheck",
                SDL_GetError());
        else
            locked = true;
    }
    void *pixels = lqDrawSurface->pixels;
    if (locked)
        SDL_UnlockSurface(lqDrawSurface);
    // While WScreen is null the surface keeps the pixels it has. Once a caller sets WScreen, the
    // addresses differ and a surface is made over the new buffer.
    if (pixels == lqDisplay.WScreen || lqDisplay.WScreen == nullptr)
        return 0;
    // The caller moved WScreen: follow it.
    SDL_Surface *surf = draw_surface_make(1);
    // On failure the old surface stays in place and remains owned.
    if (surf == nullptr)
        return -1;
    // The old surface goes only after the new one exists, so the two addresses differ and
    // present_is_unchanged notices the change.
    SDL_FreeSurface(lqDrawSurface);
    lqDrawSurface = surf;
    return 1;
}

/******************************************************************************/
// Setting up and resetting the screen

// Remembered across a set-up: the pointer sprite and its hotspot offset.
struct PointerKeep {
    const TqSprite *Sprite;
    s32 OffsX, OffsY;
};

// The work screen sizes are taken as s16. The game's work screen buffer has a
// fixed size: a larger work screen would be drawn past its end, so such a
// mode is refused, as is an empty one.
static bool work_screen_size_ok(const char *func, s32 width, s32 height)
{
    // The same cast is used when the sizes are stored, so the test sees the values that will be in
    // force: 40000 turns into -25536 and is refused as empty.
    s32 w = (s16)width;
    s32 h = (s16)height;
    if (w > LQ_WSCREEN_MAX_WIDTH || h > LQ_WSCREEN_MAX_HEIGHT) {
        LqErrorLog("Vuvoz: %s: requested work screen size exceeds static limit, %dx%d > %dx%d\n",
            func, (int)w, (int)h, (int)LQ_WSCREEN_MAX_WIDTH, (int)LQ_WSCREEN_MAX_HEIGHT);
        return false;
    }
    if (w <= 0 || h <= 0) {
        LqErrorLog("Vuvoz: %s: requested work screen size is empty, %dx%d\n", func, (int)w, (int)h);
        return false;
    }
    return true;
}

s32 LqScreenSetup(u16 mode, s32 width, s32 height, const u8 *palette)
{
    // LqScreenSetupAnyMode makes the same test; doing it here first puts this function's name in
    // the log.
    if (!work_screen_size_ok("LqScreenSetup", width, height))
        return -1;
    return LqScreenSetupAnyMode(mode, width, height, palette);
}

s32 LqScreenSetupAnyMode(u16 mode, s32 width, s32 height, const u8 *palette)
{
    const char *func = "LqScreenSetupAnyMode";
    if (!work_screen_size_ok(func, width, height))
        return -1;
    if (!lqLibInitialised) {
        // The library is initialised on first use, and a result other than 1 is handed back to the
        // caller unchanged.
        s32 ret = LqBaseInitialise();
        if (ret != 1)
            return ret;
    }
    PointerKeep keep = {nullptr, 0, 0};
    if (lqDisplay.MouseSprite != nullptr) {
        keep.Sprite = lqDisplay.MouseSprite;
        // The offset is read before the sprite is taken away, so that both can be put back once
        // the new mode is up.
        LqMouseGetSpriteOffset(&keep.OffsX, &keep.OffsY);
        LqMouseChangeSprite(nullptr);
    }
    draw_surface_free();
    // From here on a failed set-up leaves the screen closed, and locking, unlocking and presenting
    // refuse with -1.
    lqScreenInitialised = 0;
    // A new draw surface may get the address of the one just freed and would then pass for the
    // picture already shown.
    lqPresentNeeded = 1;

    const TqScreenModeInfo *mdinfo = LqScreenGetModeInfo(mode);
    // This also refuses unknown mode numbers, since they lead to row 0, which is never available.
    if (!LqScreenIsModeAvailable(mode)) {
        LqErrorLog("Vuvoz: %s: %s resolution %dx%d (mode %d) not available\n", func,
            (mdinfo->ModeFlags & LQ_VMF_WINDOWED) ? "windowed" : "full screen",
            (int)mdinfo->Width, (int)mdinfo->Height, (int)mode);
        return -1;
    }
    s32 win_w, win_h;
    LqIGetScreenModeDimensions(mode, &win_w, &win_h);
    lqScreenSurfaceDimensions[0] = win_w;
    lqScreenSurfaceDimensions[1] = win_h;
    lqDisplay.VesaIsSetUp = 0;
    u32 window_flags, pixel_format;
    LqIGetSDLFlagsForMode(mode, &window_flags, &pixel_format);
    bool centre = SDL_GetHintBoolean("SDL_VIDEO_CENTERED", SDL_FALSE);
    int pos = centre ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;

    if (lqWindow != nullptr) {
        // Desktop full screen has an extra bit beside the full-screen one, so it compares as
        // different from what a mode asks for and is switched over.
        u32 current = SDL_GetWindowFlags(lqWindow) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (window_flags & SDL_WINDOW_FULLSCREEN) {
            SDL_DisplayMode dm;
            memset(&dm, 0, sizeof(dm));
            dm.format = pixel_format;
            dm.w = win_w;
            dm.h = win_h;
            dm.refresh_rate = 0;
            // The display mode is set before the switch to full screen, so that the switch uses
            // this size and format.
            if (SDL_SetWindowDisplayMode(lqWindow, &dm) < 0) {
                LqErrorLog("Vuvoz: %s: failed to set window displaymode for mode %d (%s): %s\n", func,
                    (int)mode, mdinfo->Description, SDL_GetError());
                return -1;
            }
            SDL_SetWindowSize(lqWindow, mdinfo->Width, mdinfo->Height);
        }
        // The full-screen state is changed only when it differs; a window already in the right
        // state is just resized.
        if (current != window_flags) {
            if (SDL_SetWindowFullscreen(lqWindow, window_flags) < 0) {
                LqErrorLog("Vuvoz: %s: failed to set window fullscreen for mode %d (%s): %s\n", func,
                    (int)mode, mdinfo->Description, SDL_GetError());
                return -1;
            }
        }
        SDL_SetWindowBordered(lqWindow, SDL_TRUE);
        if (!(window_flags & SDL_WINDOW_FULLSCREEN)) {
            SDL_SetWindowSize(lqWindow, win_w, win_h);
            if (centre)
                SDL_SetWindowPosition(lqWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    } else {
        lqWindow = SDL_CreateWindow(lqDrawAreaTitle, pos, pos, win_w, win_h, window_flags);
        if (lqWindow == nullptr) {
            LqErrorLog("Vuvoz: %s: failed to create window for mode %d: %s\n", func, (int)mode, SDL_GetError());
            return -1;
        }
    }

    // Fetched after the window has its final size and state, because earlier changes would make
    // the pointer stale.
    lqScreenSurface = SDL_GetWindowSurface(lqWindow);
    lqDrawSurface = lqScreenSurface;
    if (lqScreenSurface == nullptr) {
        LqErrorLog("Vuvoz: %s: failed to get window surface for mode %d: %s\n", func, (int)mode, SDL_GetError());
        return -1;
    }
    // Needs both the window and its surface. It corrects the sizes set above if less of the window
    // shows than was asked for.
    LqIScreenNoteShownSize();
    // The result is ignored on purpose: a missing icon is logged but does not stop the set-up.
    LqScreenUpdateIcon();

    // The work screen size is set before the draw surface is created, as draw_surface_make reads
    // it from lqDisplay.
    lqDisplay.GraphicsScreenWidth = (s16)width;
    lqDisplay.GraphicsScreenHeight = (s16)height;
    if (LqIScreenDrawSurfaceCreate(palette == nullptr) != 1) {
        // LqScreenReset returns at once unless the screen counts as initialised, so the flag is
        // raised for its clean-up to run.
        lqScreenInitialised = 1;
        LqScreenReset();
        return -1;
    }
    lqDisplay.DrawFlags = 0;
    lqDisplay.DrawColour = 0;
    lqDisplay.ShadowColour = 0;
    // This is the mode's own size, not the enlarged window: a 320x200 mode in a 640x400 window
    // still reports 320x200.
    lqDisplay.PhysicalScreenWidth = mdinfo->Width;
    lqDisplay.PhysicalScreenHeight = mdinfo->Height;
    lqDisplay.ScreenMode = mode;
    lqDisplay.PhysicalScreen = nullptr;
    // Must be set before the palette step, since LqPaletteSet refuses to work on a screen that is
    // not initialised.
    lqScreenInitialised = 1;
    LqMouseChangeCapture(lqMouseCapture);

    if (palette != nullptr) {
        if (LqPaletteSet(palette) != 1) {
            LqErrorLog("Vuvoz: %s: palette setting failed\n", func);
            LqScreenReset();
            return -1;
        }
    }
    // Clipped to the work screen: a 640x480 mode over a 320x200 work screen gets a 320x200
    // graphics window.
    LqScreenSetGraphicsWindow(0, 0, mdinfo->Width, mdinfo->Height);
    LqTextSetWindow(0, 0, mdinfo->Width, mdinfo->Height);

    if (lqMouseInstalled) {
        LqMouseSetWindow(0, 0, lqDisplay.PhysicalScreenWidth, lqDisplay.PhysicalScreenHeight);
        LqMouseSetPosition(lqDisplay.PhysicalScreenWidth / 2, lqDisplay.PhysicalScreenHeight / 2);
        if (keep.Sprite != nullptr) {
            // The sprite goes back before its offset, in the reverse order of saving them.
            LqMouseChangeSprite(keep.Sprite);
            LqMouseChangeSpriteOffset(keep.OffsX, keep.OffsY);
        }
    }
    return 1;
}

// Releases the draw surface and forgets the window surface, but keeps the window open for the next
// set-up to reuse. Returns -1 if the screen was not set up.
s32 LqScreenReset(void)
{
    if (!lqScreenInitialised)
        return -1;
    LqMouseSuspend();
    if (LqScreenIsLocked()) {
        LqWarnLog("Vuvoz: %s: screen got reset while locked\n", "LqScreenReset");
        // Has to come before the draw surface is freed and the flag cleared, because
        // LqScreenUnlock does nothing without them.
        LqScreenUnlock();
    }
    draw_surface_free();
    lqScreenSurface = nullptr;
    lqScreenInitialised = 0;
    return 1;
}

s32 LqScreenLock(void)
{
    if (!lqScreenInitialised || lqDrawSurface == nullptr)
        return -1;
    // A surface that needs no lock is reported as success too, so 1 means the pixels may be used,
    // not that SDL holds a lock.
    if (SDL_MUSTLOCK(lqDrawSurface)) {
        if (SDL_LockSurface(lqDrawSurface) < 0) {
            LqErrorLog("Vuvoz: %s: cannot lock draw Surface: %s\n", "LqScreenLock", SDL_GetError());
            return -1;
        }
    }
    return 1;
}

s32 LqScreenUnlock(void)
{
    if (!lqScreenInitialised || lqDrawSurface == nullptr)
        return -1;
    if (SDL_MUSTLOCK(lqDrawSurface))
        SDL_UnlockSurface(lqDrawSurface);
    return 1;
}

s32 LqScreenIsLocked(void)
{
    return (lqDisplay.WScreen != nullptr && lqScreenInitialised && lqDrawSurface != nullptr
        && lqDrawSurface->pixels != nullptr);
}

s32 LqScreenClear(u8 colour)
{
    if (lqDisplay.WScreen == nullptr)
        return -1;
    // An empty screen is no error; returning here also keeps negative sizes from turning into huge
    // counts in the cast below.
    if (lqDisplay.GraphicsScreenWidth <= 0 || lqDisplay.GraphicsScreenHeight <= 0)
        return 1;
    // One fill is enough because the rows of the work screen follow each other without padding:
    // 320x200 is a run of 64000 bytes.
    memset(lqDisplay.WScreen, colour,
        (size_t)lqDisplay.GraphicsScreenWidth * (size_t)lqDisplay.GraphicsScreenHeight);
    return 1;
}

s32 LqScreenClearGraphicsWindow(u8 colour)
{
    if (lqDisplay.GraphicsWindowPtr == nullptr)
        return -1;
    u8 *row = lqDisplay.GraphicsWindowPtr;
    if (lqDisplay.GraphicsWindowWidth <= 0)
        return 1;
    for (s32 y = 0; y < lqDisplay.GraphicsWindowHeight; y++) {
        memset(row, colour, lqDisplay.GraphicsWindowWidth);
        // Steps by the full screen width, as the window is a rectangle inside the work screen and
        // its rows are not adjacent.
        row += lqDisplay.GraphicsScreenWidth;
    }
    return 1;
}

/******************************************************************************/
// Presenting

void LqIScreenPresentInvalidate(void)
{
    lqPresentNeeded = 1;
}

u32 LqIScreenPresentCount(void)
{
    return lqPresentCount;
}

// Bytes of a row that hold pixels. The pitch may be larger because of padding, which must be kept
// out of the comparison.
static size_t present_row_bytes(const SDL_Surface *s)
{
    return (size_t)s->w * s->format->BytesPerPixel;
}

/******************************************************************************/
// The part of the window that shows

// The window's size as the X server has it. After a full-screen request that
// the display cannot honour (it cannot change its mode, and no window manager
// enlarges the window) SDL takes the window for the display's size while the
// window keeps the size it had. False off X11 or when the server cannot say.
static bool window_size_on_x11(s32 *w, s32 *h)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL expects the caller to fill in the version before the query, so that it knows the layout
    // of the structure.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(lqWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    // SDL has loaded the X library by now; this takes the same one.
    static decltype(&XGetGeometry) get_geometry;
    static u8 looked;
    if (!looked) {
        // Marked before the lookup, so it is tried once only; if the function is not found, later
        // calls fall out at the null test. The library stays open, as the pointer is used in later
        // calls.
        looked = 1;
        TqDynLib *x11 = LqDynLibOpen("libX11.so.6");
        get_geometry = (decltype(&XGetGeometry))LqDynLibSymbol(x11, "XGetGeometry");
    }
    if (get_geometry == nullptr)
        return false;
    Window root;
    int x, y;
    unsigned int gw, gh, border, depth;
    if (!get_geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &gw, &gh, &border, &depth))
        return false;
    *w = (s32)gw;
    *h = (s32)gh;
    return true;
#else
    (void)w;
    (void)h;
    return false;
#endif
}

void LqIScreenNoteShownSize(void)
{
    if (lqWindow == nullptr || lqScreenSurface == nullptr)
        return;
    s32 sdl_w, sdl_h;
    SDL_GetWindowSize(lqWindow, &sdl_w, &sdl_h);
    // SDL's size is the starting value and stands if the X server gives no answer.
    s32 w = sdl_w, h = sdl_h;
    window_size_on_x11(&w, &h);
    // The picture cannot fill more than the window surface has, so a larger size is cut to it.
    if (w > lqScreenSurface->w)
        w = lqScreenSurface->w;
    if (h > lqScreenSurface->h)
        h = lqScreenSurface->h;
    if (w <= 0 || h <= 0)
        return;
    // Told once for each size SDL misjudges.
    static s32 told[2];
    // The warning is keyed on SDL's size: repeated calls with the same misjudged size stay silent,
    // and another size is reported again.
    if ((w != sdl_w || h != sdl_h) && (told[0] != sdl_w || told[1] != sdl_h)) {
        LqWarnLog("Vuvoz: %s: the window shows %dx%d where SDL takes it for %dx%d; the picture fills what shows\n",
            "LqIScreenNoteShownSize", (int)w, (int)h, (int)sdl_w, (int)sdl_h);
        told[0] = sdl_w;
        told[1] = sdl_h;
    }
    if (w == lqScreenSurfaceDimensions[0] && h == lqScreenSurfaceDimensions[1])
        return;
    lqScreenSurfaceDimensions[0] = w;
    lqScreenSurfaceDimensions[1] = h;
    // The picture now fills another area, so it must be drawn again even if its pixels are the
    // same.
    lqPresentNeeded = 1;
}

static bool present_is_unchanged(const SDL_Surface *s)
{
    if (lqPresentNeeded || lqPresentedSurface != s || s->pixels == nullptr)
        return false;
    const size_t row = present_row_bytes(s);
    // A size other than the remembered one means a different picture, and it would also make the
    // comparisons below run past the buffer.
    if (lqPresentedPixels.size() != row * (size_t)s->h)
        return false;
    const u8 *p = (const u8 *)s->pixels;
    // Without padding the whole picture is one block; otherwise each row is compared alone so that
    // padding bytes do not count as a change.
    if ((size_t)s->pitch == row)
        return memcmp(p, lqPresentedPixels.data(), lqPresentedPixels.size()) == 0;
    for (s32 y = 0; y < s->h; y++) {
        if (memcmp(p + (size_t)y * s->pitch, lqPresentedPixels.data() + (size_t)y * row, row) != 0)
            return false;
    }
    return true;
}

static void present_remember(const SDL_Surface *s)
{
    // Rows are stored packed, the layout present_is_unchanged expects. The resize allocates only
    // when the picture outgrows the buffer.
    const size_t row = present_row_bytes(s);
    lqPresentedPixels.resize(row * (size_t)s->h);
    const u8 *p = (const u8 *)s->pixels;
    if ((size_t)s->pitch == row) {
        memcpy(lqPresentedPixels.data(), p, lqPresentedPixels.size());
    } else {
        for (s32 y = 0; y < s->h; y++)
            memcpy(lqPresentedPixels.data() + (size_t)y * row, p + (size_t)y * s->pitch, row);
    }
    lqPresentedSurface = s;
    // Cleared only here, after a blit and window update that both succeeded, so a forced redraw
    // that fails is tried again next time.
    lqPresentNeeded = 0;
}

// The shared body of the swap calls; func names the caller in the log. Returns 1 also when the
// picture was unchanged and nothing was drawn, and -1 on failure.
static s32 screen_present(const char *func)
{
    if (lqDisplay.VesaIsSetUp) {
        (void)func;
        LqAssertFail("!lqDisplay.VesaIsSetUp", "qvlibrary/src/x86-win-sdl2/lqscreen", __LINE__);
    }
    if (!lqScreenInitialised)
        return -1;
    if (LqIScreenSurfaceRestoreLost() < 0) {
        LqErrorLog("Vuvoz: %s: surface restore failed: %s\n", func, SDL_GetError());
        return -1;
    }
    // Run before the pointer is drawn, so that drawing and comparing use the surface over the
    // present WScreen.
    LqIScreenDrawSurfaceCheck();
    // Comes before the comparison, so that a moved pointer counts as a change of the picture.
    LqMouseOnBeginSwap();
    s32 ret = 1;
    if (lqHasSecondSurface && lqDrawSurface != nullptr && !present_is_unchanged(lqDrawSurface)) {
        lqPresentCount++;
        // The picture fills the part of the window that shows.
        SDL_Rect shown = {0, 0, lqScreenSurfaceDimensions[0], lqScreenSurfaceDimensions[1]};
        // A null rectangle means the whole surface; the explicit one is needed only when less than
        // the surface shows.
        bool whole = shown.w >= lqScreenSurface->w && shown.h >= lqScreenSurface->h;
        if (LqI_SDL_BlitScaled(lqDrawSurface, nullptr, lqScreenSurface, whole ? nullptr : &shown) < 0) {
            LqErrorLog("Vuvoz: %s: blit failed: %s\n", func, SDL_GetError());
            ret = -1;
        } else if (SDL_UpdateWindowSurface(lqWindow) < 0) {
            LqErrorLog("Vuvoz: %s: flip failed: %s\n", func, SDL_GetError());
            ret = -1;
        } else if (lqDrawSurface->pixels != nullptr) {
            present_remember(lqDrawSurface);
        }
    }
    // Reached on success, failure and skip alike. Nothing may return between the begin and end
    // calls, or the pointer would stay in the work screen.
    LqMouseOnEndSwap();
    return ret;
}

s32 LqScreenSwap(void)
{
    return screen_present("LqScreenSwap");
}

s32 LqScreenSwapClear(u8 colour)
{
    s32 ret = screen_present("LqScreenSwapClear");
    // The colour is a palette index, as the draw surface is 8-bit. When it lies over WScreen this
    // clears the work screen too, and it is done even if presenting failed.
    if (lqDrawSurface != nullptr && lqHasSecondSurface)
        SDL_FillRect(lqDrawSurface, nullptr, colour);
    return ret;
}

// Copies a rectangle of sourceBuf to the same place in the work screen and presents the result.
// sourceBuf must have the work screen's layout, since one offset serves both.
s32 LqScreenSwapBox(const u8 *sourceBuf, s32 x, s32 y, s32 width, s32 height)
{
    if (sourceBuf == nullptr || lqDisplay.WScreen == nullptr)
        return -1;
    s32 sw = lqDisplay.GraphicsScreenWidth;
    s32 sh = lqDisplay.GraphicsScreenHeight;
    s32 x1 = (x < 0) ? 0 : x;
    s32 y1 = (y < 0) ? 0 : y;
    // The rectangle is clipped to the work screen: at width 320, x 300 with width 50 ends at 320,
    // so 20 bytes a row are copied. If nothing is left the copy is skipped, but the screen is
    // still presented.
    s32 x2 = (x + width > sw) ? sw : x + width;
    s32 y2 = (y + height > sh) ? sh : y + height;
    for (s32 row = y1; row < y2 && x1 < x2; row++) {
        size_t offs = (size_t)row * sw + x1;
        memcpy(lqDisplay.WScreen + offs, sourceBuf + offs, x2 - x1);
    }
    return LqScreenSwap();
}

s32 LqScreenSwapBoxClear(const u8 *, s32, s32, s32, s32, u8)
{
    return -1;
}

/******************************************************************************/
// Graphics window

s32 LqScreenSetGraphicsWindow(u32 x, u32 y, u32 width, u32 height)
{
    u32 right = x + width;
    u32 bottom = y + height;
    if (right < x) {
        u32 t = x; x = right; right = t;
    }
    if (bottom < y) {
        u32 t = y; y = bottom; bottom = t;
    }
    if ((s32)right < 0)
        right = 0;
    if ((s32)bottom < 0)
        bottom = 0;
    u32 sw = (u32)lqDisplay.GraphicsScreenWidth;
    u32 sh = (u32)lqDisplay.GraphicsScreenHeight;
    if (x > sw)
        x = sw;
    // The right edge is cut, not the width itself: on a 320-wide screen, x 300 with width 100
    // gives right 400, cut to 320, and a window 20 wide.
    if ((s32)right > (s32)sw)
        right = sw;
    if (y > sh)
        y = sh;
    if ((s32)bottom > (s32)sh)
        bottom = sh;
    lqDisplay.GraphicsWindowX = (s32)x;
    lqDisplay.GraphicsWindowY = (s32)y;
    lqDisplay.GraphicsWindowWidth = (s32)(right - x);
    lqDisplay.GraphicsWindowHeight = (s32)(bottom - y);
    // An edge left of or above its partner leaves an empty window.
    if (lqDisplay.GraphicsWindowWidth < 0)
        lqDisplay.GraphicsWindowWidth = 0;
    if (lqDisplay.GraphicsWindowHeight < 0)
        lqDisplay.GraphicsWindowHeight = 0;
    // The pointer is derived from WScreen at this moment; after WScreen moves, the graphics window
    // has to be set again for it to follow.
    if (lqDisplay.WScreen != nullptr)
        lqDisplay.GraphicsWindowPtr = lqDisplay.WScreen + x + (size_t)y * sw;
    else
        lqDisplay.GraphicsWindowPtr = nullptr;
    return 1;
}

s32 LqGraphicsScreenWidth(void) { return lqDisplay.GraphicsScreenWidth; }
s32 LqGraphicsScreenHeight(void) { return lqDisplay.GraphicsScreenHeight; }
s32 LqScreenWidth(void) { return lqDisplay.PhysicalScreenWidth; }
s32 LqScreenHeight(void) { return lqDisplay.PhysicalScreenHeight; }

s32 LqScreenSetMinScreenSurfaceDimension(s32 n)
{
    // Takes effect the next time the mode dimensions are worked out; a window already open keeps
    // its size.
    lqMinScreenSurfaceDimension = n;
    return 1;
}

s32 LqScreenWaitVbi(void)
{
    return 1;
}

/******************************************************************************/
// Title and icon

s32 LqSetTitle(const char *title)
{
    if (title == nullptr)
        return -1;
    // Only stored, cut to the buffer if too long; it is given to SDL when set-up creates the
    // window.
    snprintf(lqDrawAreaTitle, sizeof(lqDrawAreaTitle), "%s", title);
    return 1;
}

const char *EmptyResourceMapping(s16)
{
    return nullptr;
}

s32 LqSetUserResourceMapping(TqResourceMappingFunc func)
{
    // Null restores the default mapping, so userResourceMapping can be called without a test.
    userResourceMapping = (func != nullptr) ? func : EmptyResourceMapping;
    return 1;
}

s32 LqSetIcon(u16 index)
{
    // Only remembered; LqScreenUpdateIcon applies it, and set-up calls that each time it has a
    // window surface.
    lqIconIndex = index;
    return 1;
}

// The program's built-in icon resources: 16 x 16 pictures of palette letters,
// each pixel shown as a 2 x 2 block of the 32 x 32 icon.
struct IconResource {
    const char *Name;
    const char *Rows[16];
};

// A shield with a stylised visor: '.' transparent, 'k' outline, 'g' steel,
// 'l' light steel, 'r' red visor, 'y' amber rim.
static constexpr IconResource icon_resources[] = {
    {"A", {
        "................",
        "..kkkkkkkkkkkk..",
        ".kyyyyyyyyyyyyk.",
        ".kyglllllllllyk.",
        ".kygllllllllgyk.",
        ".kyggggggggggyk.",
        ".kykkkkkkkkkkyk.",
        ".kykrrrrrrrrkyk.",
        ".kykrrrrrrrrkyk.",
        ".kykkkkkkkkkkyk.",
        "..kyggggggggyk..",
        "..kygglllgggyk..",
        "...kyggggggyk...",
        "....kyyyyyyk....",
        ".....kkkkkk.....",
        "................",
    }},
};

// Colours of the icon letters, 0xAARRGGBB.
static u32 icon_pixel(char c)
{
    switch (c) {
    case 'k': return 0xFF181018;
    case 'y': return 0xFFE8B030;
    case 'g': return 0xFF707880;
    case 'l': return 0xFFB8C0C8;
    case 'r': return 0xFFD02020;
    default: return 0x00000000;
    }
}

// Maps the icon index to a resource name through the user's function and gives the window the
// picture of that name. The default mapping returns null, so without a user mapping this ends in a
// warning and -1.
s32 LqScreenUpdateIcon(void)
{
    const char *func = "LqScreenUpdateIcon";
    if (lqWindow == nullptr) {
        LqWarnLog("Vuvoz: %s: cannot set icon: get SDL window info failed: %s\n", func, "no window");
        return -1;
    }
    const char *name = userResourceMapping(lqIconIndex);
    if (name == nullptr) {
        LqWarnLog("Vuvoz: %s: cannot set icon: resource mapped to NULL\n", func);
        return -1;
    }
    const IconResource *res = nullptr;
    for (const IconResource &r : icon_resources) {
        if (strcmp(r.Name, name) == 0)
            res = &r;
    }
    if (res == nullptr) {
        LqWarnLog("Vuvoz: %s: cannot set icon: no icon resource \"%s\"\n", func, name);
        return -1;
    }
    static u32 pixels[32 * 32];
    for (s32 y = 0; y < 32; y++) {
        for (s32 x = 0; x < 32; x++) {
            // Halving both coordinates makes the 2 x 2 blocks: x 5, y 3 reads row 1, column 2,
            // which is 'k', the outline.
            pixels[y * 32 + x] = icon_pixel(res->Rows[y / 2][x / 2]);
        }
    }
    SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) {
        LqWarnLog("Vuvoz: %s: cannot set icon: %s\n", func, SDL_GetError());
        return -1;
    }
    SDL_SetWindowIcon(lqWindow, icon);
    // SDL keeps its own copy of the icon, so the surface can go at once; the pixels are static
    // memory and are not freed with it.
    SDL_FreeSurface(icon);
    return 1;
}

/******************************************************************************/
// Direct access to the window surface and stubs of the video BIOS era

s32 LqIPhysicalScreenLock(void)
{
    if (lqScreenSurface == nullptr)
        return -1;
    if (SDL_MUSTLOCK(lqScreenSurface) && SDL_LockSurface(lqScreenSurface) < 0) {
        LqErrorLog("Vuvoz: %s: cannot lock screen surface: %s\n", "LqIPhysicalScreenLock", SDL_GetError());
        return -1;
    }
    // Valid only until LqIPhysicalScreenUnlock, which sets it back to null. Callers must step rows
    // by the surface's pitch and use its pixel size, not 8-bit ones.
    lqDisplay.PhysicalScreen = (u8 *)lqScreenSurface->pixels;
    lqScreenDirectAccessActive = 1;
    // Direct writes change the window surface behind the remembered picture, so the next
    // presentation must draw in full.
    lqPresentNeeded = 1;
    return 1;
}

s32 LqIPhysicalScreenUnlock(void)
{
    if (lqScreenSurface == nullptr || !lqScreenDirectAccessActive)
        return -1;
    if (SDL_MUSTLOCK(lqScreenSurface))
        SDL_UnlockSurface(lqScreenSurface);
    lqDisplay.PhysicalScreen = nullptr;
    lqScreenDirectAccessActive = 0;
    return 1;
}

// Inverts a horizontal or vertical line on the window surface between LqIPhysicalScreenLock and
// LqIPhysicalScreenUnlock. The end points are inclusive and may come in either order; a line
// wholly outside gives -1.
s32 LqScreenDrawHVLineDirect(s32 x1, s32 y1, s32 x2, s32 y2)
{
    if (!lqScreenDirectAccessActive || lqDisplay.PhysicalScreen == nullptr || lqScreenSurface == nullptr)
        return -1;
    s32 w = lqDisplay.GraphicsWindowWidth;
    s32 h = lqDisplay.GraphicsWindowHeight;
    if (w > lqScreenSurface->w)
        w = lqScreenSurface->w;
    if (h > lqScreenSurface->h)
        h = lqScreenSurface->h;
    s32 bpp = lqScreenSurface->format->BytesPerPixel;
    s32 pitch = lqScreenSurface->pitch;
    if (x1 > x2) { s32 t = x1; x1 = x2; x2 = t; }
    if (y1 > y2) { s32 t = y1; y1 = y2; y2 = t; }
    if (x2 < 0 || y2 < 0 || x1 >= w || y1 >= h)
        return -1;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 >= w) x2 = w - 1;
    if (y2 >= h) y2 = h - 1;
    if (x1 != x2 && y1 != y2)
        return -1;
    for (s32 y = y1; y <= y2; y++) {
        u8 *p = lqDisplay.PhysicalScreen + (size_t)y * pitch + (size_t)x1 * bpp;
        // Subtracting 128 from a byte flips its top bit, so drawing the same line twice restores
        // the picture: 200 becomes 72, and 72 becomes 200 again.
        for (s32 n = (x2 - x1 + 1) * bpp; n > 0; n--, p++)
            *p = (u8)(*p - 128);
    }
    return 1;
}

s32 LqScreenSetDoubleBuffering(s32 state)
{
    lqScreenDoubleBufferingRequested = state;
    return 1;
}

s32 LqScreenIsDoubleBufferred(void)
{
    // Drawing goes to the draw surface and reaches the window only by presenting, whatever was
    // requested above.
    return 1;
}

s32 LqScreenSetWScreenInVideo(s32 state)
{
    // The former setting is returned so that a caller can put it back.
    s32 prev = lqScreenWScreenInVideo;
    lqScreenWScreenInVideo = state;
    return prev;
}

s32 LqVesaGetGran(void) { return -1; }
s32 LqVesaSetMode(void) { return -1; }
s32 LqVesaSetPage(void) { return -1; }
s32 LqVesaGetInfo(void) { return -1; }
s32 LqVesaIsModeAvailable(void) { return 0; }
