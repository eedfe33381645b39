// FFmpeg's libraries opened at the first movie.
#include "smack_av.h"

#include <cstring>

#include "lqdynlib.h"
#include "lqlog.h"

#define SMACK_AV_SO(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)

SmackAvCalls smack_av = {};
const char *smack_av_library_names[SMACK_AV_LIBRARIES] = {
    SMACK_AV_SO(avutil, LIBAVUTIL_VERSION_MAJOR),
    SMACK_AV_SO(avcodec, LIBAVCODEC_VERSION_MAJOR),
    SMACK_AV_SO(avformat, LIBAVFORMAT_VERSION_MAJOR),
};

namespace {

TqDynLib *av_libs[SMACK_AV_LIBRARIES];
s32 av_state = 0; // 0 not tried, 1 loaded, -1 failed

// Libraries once opened stay open, also after a failure (a later try opens
// them again by name): closing them would lose what their dependencies
// allocated when they started.
s32 fail(const char *what, const char *name)
{
    LqWarnLog("Smack: smack_av_load: %s \"%s\" missing (%s); movies are skipped\n", what, name, LqDynLibError());
    std::memset(&smack_av, 0, sizeof(smack_av));
    av_state = -1;
    return 0;
}

} // namespace

s32 smack_av_load(void)
{
    if (av_state != 0)
        return av_state > 0;
    for (s32 i = 0; i < SMACK_AV_LIBRARIES; i++) {
        av_libs[i] = LqDynLibOpen(smack_av_library_names[i]);
        if (!av_libs[i])
            return fail("library", smack_av_library_names[i]);
    }
#define SMACK_AV_LOOKUP(lib, name)                                                                                     \
    smack_av.name = (decltype(smack_av.name))LqDynLibSymbol(av_libs[lib], #name);                                     \
    if (!smack_av.name)                                                                                                \
        return fail("entry point", #name);
    SMACK_AV_CALLS(SMACK_AV_LOOKUP)
#undef SMACK_AV_LOOKUP
    av_state = 1;
    return 1;
}

void smack_av_forget(void)
{
    std::memset(&smack_av, 0, sizeof(smack_av));
    av_state = 0;
}

s32 smack_av_loaded(void) { return av_state > 0; }
