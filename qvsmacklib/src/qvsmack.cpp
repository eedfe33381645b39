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

int (*smack_pump)(void) = nullptr;
void (*smack_draw_callback)(u8 *screen, s32 width, s32 height) = nullptr;

namespace {

u8 smack_palette[768];

// Keys that skip a movie: Escape, Return, Space.
bool skip_held()
{
    return lqKeyOn[1] || lqKeyOn[28] || lqKeyOn[57] || lqDisplay.LeftHeld;
}

SmackMovie *open_movie(const char *name, u16 *flags)
{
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
    s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    // A movie larger than the screen is cut to it by the decoder.
    SMACKTOBUFFER(movie, (sw - (s32)movie->Width) / 2, (sh - (s32)movie->Height) / 2, (u32)sw, (u32)sh,
                  lqDisplay.WScreen, 0);
    bool skipped = false;
    for (u32 frame = 0; !skipped && ((flags & SMK_LOOP) || frame < movie->Frames); frame++) {
        // The decoder takes a frame's palette with its picture.
        SMACKDOFRAME(movie);
        std::memcpy(smack_palette, movie->Palette, sizeof(smack_palette));
        LqScreenWaitVbi();
        LqPaletteSet(smack_palette);
        LqScreenSwap();
        SMACKNEXTFRAME(movie);
        while (SMACKWAIT(movie)) {
            if (smack_pump)
                smack_pump();
            if (!(flags & SMK_NO_SKIP) && skip_held())
                skipped = true;
        }
        if (movie->Ended && (flags & SMK_LOOP))
            break;
    }
    SMACKCLOSE(movie);
    return 1;
}

s32 play_smk(const char *name, u32 ignored, u16 flags)
{
    lqDisplay.LeftHeld = 0;
    if (smack_draw_callback || (flags & (SMK_DOUBLE_WIDTH | SMK_DOUBLE_HEIGHT))) {
        LqErrorLog("Smack: %s: movie \"%s\": the buffered path is not available\n", __func__, name);
        return -1;
    }
    if (lqDisplay.GraphicsScreenHeight > 399)
        flags &= ~SMK_HARDWARE_BUFFER;
    return play_smk_direct(name, ignored, flags, 0);
}
