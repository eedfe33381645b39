// The sound library's idle handler, which serves the sound interface's
// timers while the event pump turns, and the five game timers.
#include "lqbase.h"
#include "msssys.h"
#include "qvaudio.h"

SoundTimer sound_timer[SOUND_GAME_TIMERS];

s32 sound_update(void)
{
    if (AILStartupAlreadyInitiated)
        AIL_API_timer();
    return 1;
}

s32 sound_fake_timer_initialize(void)
{
    // Every start of the sound interface asks; one idle slot serves them all.
    for (s32 i = 0; i < LQ_IDLE_HANDLERS_MAX; i++) {
        if (lqIdleHandlers[i] == sound_update)
            return 1;
    }
    return LqRegisterIdleHandler(sound_update) == 1;
}

void InitAllQuorvelSoundTimers(void)
{
    if (!SoundInstalled && !MusicInstalled)
        return;
    for (s32 i = 0; i < SOUND_GAME_TIMERS; i++) {
        sound_timer[i].Handle = 0;
        sound_timer[i].Used = 0;
    }
}

s32 SetupQuorvelSoundTimer(s32 frequency, AILTIMERCB callback)
{
    if (!SoundInstalled && !MusicInstalled)
        return 0;
    for (s32 i = 0; i < SOUND_GAME_TIMERS; i++) {
        if (sound_timer[i].Used)
            continue;
        HTIMER handle = AIL_register_timer(callback);
        if (handle == -1)
            return 0;
        sound_timer[i].Handle = handle;
        AIL_set_timer_frequency(handle, (u32)frequency);
        AIL_start_timer(handle);
        sound_timer[i].Used = 1;
        return i + 1;
    }
    return 0;
}

void ReleaseQuorvelSoundTimer(s32 number)
{
    if (number < 1 || number > SOUND_GAME_TIMERS || !sound_timer[number - 1].Used)
        return;
    AIL_release_timer_handle(sound_timer[number - 1].Handle);
    sound_timer[number - 1].Used = 0;
}
