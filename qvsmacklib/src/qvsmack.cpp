// The movie player's frame loop over the Smacker decoder.
#include "qvsmack.h"

#include <cstring>

#include "lqassert.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "qvaudio.h"
#include "smack.h"
#include "smack_mss.h"

// Plays a movie frame by frame: decode, wait for the vertical blank, set the palette, present,
// then wait out the frame's time while pumping events and testing for a skip. play_smk chooses
// between decoding straight into the work screen and decoding into an off-screen surface that is
// then blitted, which serves doubling and the draw callback. Both paths open through open_movie,
// share smack_palette and finish with SMACKCLOSE. copy_to_screen_smk stands apart and presents a
// frame its caller has already decoded.
int (*smack_pump)(void) = nullptr;
void (*smack_draw_callback)(u8 *screen, s32 width, s32 height) = nullptr;

namespace {

u8 smack_palette[768];

// Keys that skip a movie: Escape, Return, Space.
bool skip_held()
{
    return lqKeyOn[1] || lqKeyOn[28] || lqKeyOn[57] || lqDisplay.LeftHeld;
}

// Changes the caller's flags: SMK_NO_SOUND is set when there is no driver, and SMACKOPEN is then
// asked for no tracks at all. A null result leaves nothing to close.
SmackMovie *open_movie(const char *name, u16 *flags)
{
    // No track music under a movie, not even the pieces it has queued.
    StopCDNow();
    // The movie's sound goes through the sound library's digital driver;
    // without one the movie plays silent.
    if (!(*flags & SMK_NO_SOUND)) {
        DigDriver *driver = GetSoundDriver();
        if (driver)
            SMACKSOUNDUSEMSS(0, driver);
        else
            *flags |= SMK_NO_SOUND;
    }
    return SMACKOPEN(-1, (*flags & SMK_NO_SOUND) ? 0 : SMACK_ALL_TRACKS, name);
}

} // namespace

s32 play_smk_direct(const char *name, u32 ignored, u16 flags, u32 ignored2)
{
    (void)ignored;
    (void)ignored2;
    if (flags & SMK_HARDWARE_BUFFER)
        LqAssertFail("hardware framebuffer access not supported", "../../src/../qvsmacklib/src/qvsmack", __LINE__);
    SmackMovie *movie = open_movie(name, &flags);
    if (!movie)
        return -1;
    // The offsets go negative for a larger movie: 800 columns on a 640 screen give -80, so 80
    // columns are lost on either side.
    s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    // A movie larger than the screen is cut to it by the decoder.
    SMACKTOBUFFER(movie, (sw - (s32)movie->Width) / 2, (sh - (s32)movie->Height) / 2, (u32)sw, (u32)sh,
                  lqDisplay.WScreen, 0);
    bool skipped = false;
    // The count is kept here because SMACKNEXTFRAME sets the movie's own frame number back to 0
    // after the last frame.
    for (u32 frame = 0; !skipped && ((flags & SMK_LOOP) || frame < movie->Frames); frame++) {
        // The decoder has read the frame ahead: its palette is known before
        // its picture is drawn.
        std::memcpy(smack_palette, movie->Palette, sizeof(smack_palette));
        // A frame that merely fails to decode also returns -1, but without Ended set, and playing
        // goes on.
        if (SMACKDOFRAME(movie) < 0 && movie->Ended)
            break;  // the data ended early: no black frames to the header's count
        LqScreenWaitVbi();
        LqPaletteSet(smack_palette);
        LqScreenSwap();
        SMACKNEXTFRAME(movie);
        // SMACKWAIT also runs the sound check, so this loop keeps the sound fed. A skip does not
        // cut the wait short; the outer loop sees it once the frame's time is up.
        while (SMACKWAIT(movie)) {
            if (smack_pump)
                smack_pump();
            if (!(flags & SMK_NO_SKIP) && skip_held())
                skipped = true;
        }
    }
    SMACKCLOSE(movie);
    return 1;
}

void blit_to_screen_smk(TqScreenSurface *surface, u32 width, u32 height, u16 flags)
{
    const s32 source[4] = {0, 0, (s32)width, (s32)height};
    const s32 destination[4] = {0, 0, (s32)(width << ((flags & SMK_DOUBLE_WIDTH) ? 1 : 0)),
                                (s32)(height << ((flags & SMK_DOUBLE_HEIGHT) ? 1 : 0))};
    LqScreenUnlock();
    // Undoubled frames take the plain blit. With SMK_DOUBLE_WIDTH alone, 320 x 200 becomes 640 x
    // 200 and goes through the scaled one.
    if (destination[2] == source[2] && destination[3] == source[3]) {
        TqRect rect = {0, 0, (s32)width, (s32)height};
        LqScreenSurfaceBlit(surface, 0, 0, &rect, LQ_SBF_TO_SCREEN);
    } else {
        LqScreenSurfaceBlitScaled(surface, destination, source, LQ_SBF_TO_SCREEN);
    }
    // The callback draws through lqDisplay.WScreen, so the screen is locked again before it runs.
    LqScreenLock();
    if (smack_draw_callback)
        smack_draw_callback(lqDisplay.WScreen, lqDisplay.GraphicsScreenWidth, lqDisplay.GraphicsScreenHeight);
    LqScreenSwap();
}

void copy_to_screen_smk(const u8 *frame, u32 width, u32 height, u16 flags)
{
    u8 *ws = lqDisplay.WScreen;
    if (frame == nullptr || ws == nullptr)
        return;
    // This bound also keeps the doubled sizes small, at most 4096, in the signed arithmetic below.
    if (width > SMACK_MAX_SIDE || height > SMACK_MAX_SIDE) {
        LqErrorLog("Smack: %s: frame of %u x %u refused\n", __func__, width, height);
        return;
    }
    const s32 sx = (flags & SMK_DOUBLE_WIDTH) ? 2 : 1, sy = (flags & SMK_DOUBLE_HEIGHT) ? 2 : 1;
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    const s32 dw = (s32)width * sx, dh = (s32)height * sy;
    const s32 left = (sw - dw) / 2, top = (sh - dh) / 2;
    // x0..x1 and y0..y1 are the visible part in doubled movie pixels. A 320-wide frame doubled on
    // a 320 screen has left -160, so x runs from 160 to 479 and shows source columns 80 to 239.
    const s32 x0 = left < 0 ? -left : 0, y0 = top < 0 ? -top : 0;
    const s32 x1 = left + dw > sw ? sw - left : dw, y1 = top + dh > sh ? sh - top : dh;
    for (s32 y = y0; y < y1; y++) {
        const u8 *src = frame + (size_t)(y / sy) * width;
        u8 *dst = ws + (size_t)(top + y) * (size_t)sw + left;
        for (s32 x = x0; x < x1; x++)
            dst[x] = src[x / sx];
    }
    if (smack_draw_callback)
        smack_draw_callback(ws, sw, sh);
    LqScreenSwap();
}

// The callback argument is not used; blit_to_screen_smk calls the global smack_draw_callback.
s32 play_smk_via_buffer(const char *name, u32 ignored, u16 flags, void (*callback)(u8 *, s32, s32))
{
    (void)ignored;
    (void)callback;
    SmackMovie *movie = open_movie(name, &flags);
    if (!movie)
        return -1;
    TqScreenSurface surface;
    LqScreenSurfaceInit(&surface);
    if (LqScreenSurfaceCreate(&surface, movie->Width, movie->Height) != 1) {
        LqErrorLog("Smack: %s: movie \"%s\": no surface of %u x %u\n", __func__, name, movie->Width, movie->Height);
        SMACKCLOSE(movie);
        return -1;
    }
    u8 *pixels = nullptr;
    bool skipped = false;
    for (u32 frame = 0; !skipped && ((flags & SMK_LOOP) || frame < movie->Frames); frame++) {
        std::memcpy(smack_palette, movie->Palette, sizeof(smack_palette));
        u8 *locked = (u8 *)LqScreenSurfaceLock(&surface);
        if (!locked)
            break;
        // The surface may lie elsewhere after a new lock, so the decoder is given the address
        // again whenever it changes.
        if (locked != pixels) {
            pixels = locked;
            SMACKTOBUFFER(movie, 0, 0, movie->Width, movie->Height, pixels, 0);
        }
        s32 decoded = SMACKDOFRAME(movie);
        LqScreenSurfaceUnlock(&surface);
        if (decoded < 0 && movie->Ended)
            break;  // the data ended early: no black frames to the header's count
        LqScreenWaitVbi();
        LqPaletteSet(smack_palette);
        blit_to_screen_smk(&surface, movie->Width, movie->Height, flags);
        SMACKNEXTFRAME(movie);
        while (SMACKWAIT(movie)) {
            if (smack_pump)
                smack_pump();
            if (!(flags & SMK_NO_SKIP) && skip_held())
                skipped = true;
        }
    }
    SMACKCLOSE(movie);
    LqScreenSurfaceRelease(&surface);
    return 1;
}

s32 play_smk(const char *name, u32 ignored, u16 flags)
{
    // A button still held from before the movie would otherwise count as a skip at the first wait.
    lqDisplay.LeftHeld = 0;
    if (smack_draw_callback || (flags & (SMK_DOUBLE_WIDTH | SMK_DOUBLE_HEIGHT))) {
        flags &= ~SMK_HARDWARE_BUFFER;
        return play_smk_via_buffer(name, ignored, flags, smack_draw_callback);
    }
    if (lqDisplay.GraphicsScreenHeight > 399)
        flags &= ~SMK_HARDWARE_BUFFER;
    return play_smk_direct(name, ignored, flags, 0);
}
