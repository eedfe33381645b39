// Danger music at the level of a song's channels: a song marks channels as
// danger channels through its trigger events, and a timer fades their
// expression in and out.
#include "mssxmidi.h"
#include "qvaudio.h"

// Fades the marked channels of a song between expression 0 and 127 while the other channels play
// on. Trigger events mark the channels, DangerMusicFadeSwitch starts a timer, and
// DangerMusicFadeTick moves the shared volume one step per call. Direction and step must stay
// paired, out with -1 and in with +1, which is why they are changed together.
u8 DangerMusicAble;
// Nonzero for channels under the fade. StartMusic clears the marks; reset_danger_music leaves
// them.
u8 DangerMusicVoiceMessages[16];
u8 DangerMusicVolume;
s8 DangerMusicVolumeChange = -1;
u8 CurrentDangerMusicFadeDirection = 1;
u8 DangerMusicFadeActive;
u8 DangerMusicFadeRelease;
// -1 means that no timer is held.
s32 DangerMusicFadeHandle = -1;

namespace {

constexpr u8 FADE_OUT = 1;
constexpr u8 FADE_IN = 2;
// A full fade of 127 steps takes about 4.2 seconds at 30 Hz and about 1.1 at speed 4.
constexpr u32 FADE_BASE_HZ = 30;

void release_fade_timer(void)
{
    if (DangerMusicFadeHandle != -1)
        AIL_release_timer_handle(DangerMusicFadeHandle);
    DangerMusicFadeHandle = -1;
}

// The flags come first, so the sequence status is asked for only while a song is on record.
bool song_going(void)
{
    return MusicInstalled && MusicAble && MusicActive && SongCurrentlyPlaying != 0
           && AIL_sequence_status(SongHandle) != SEQ_DONE;
}

void fade_tick_cb(void *user)
{
    (void)user;
    DangerMusicFadeTick();
}

} // namespace

void reset_danger_music(void)
{
    if (DangerMusicFadeActive || DangerMusicFadeHandle != -1)
        release_fade_timer();
    DangerMusicAble = 0;
    DangerMusicFadeActive = 0;
    CurrentDangerMusicFadeDirection = FADE_OUT;
    DangerMusicVolume = 0;
    DangerMusicVolumeChange = -1;
}

void cb_get_trigger_info(SNDSEQUENCE *sequence, s32 channel, s32 value)
{
    // Channel indexes a 16-entry array and fills the low four bits of the status byte.
    if (channel < 0 || channel > 15)
        return;
    if (value == 0) {
        DangerMusicAble = 1;
        if (DisableDangerMusic) {
            AIL_send_channel_voice_message(MusicDriver, sequence, 0xB0 | channel, 107, 127);
            DangerMusicAble = 0;
        } else {
            // Expression starts at 0 to match DangerMusicVolume; channel 9 gives status 0xB9.
            AIL_send_channel_voice_message(MusicDriver, sequence, 0xB0 | channel, 11, 0);
            DangerMusicVoiceMessages[channel] = 1;
        }
    } else if (value == 1) {
        AIL_stop_sequence(sequence);
        AIL_send_channel_voice_message(MusicDriver, sequence, 0xB0 | channel, 0, 1);
        AIL_resume_sequence(sequence);
    }
}

void DangerMusicFadeSwitch(u8 direction, u8 speed)
{
    // Repeating the current direction must be refused, or the step's sign would flip without a
    // turn.
    if (DisableDangerMusic || !DangerMusicAble || !song_going() || direction == CurrentDangerMusicFadeDirection)
        return;
    // Turning round mid-fade keeps the volume: at 60 on the way in, it counts down from 60.
    if (DangerMusicFadeActive || DangerMusicFadeHandle != -1)
        release_fade_timer();
    CurrentDangerMusicFadeDirection = direction;
    DangerMusicVolumeChange = (s8)-DangerMusicVolumeChange;
    DangerMusicFadeActive = 1;
    DangerMusicFadeRelease = 0;
    DangerMusicFadeHandle = AIL_register_timer(fade_tick_cb);
    // Speed 3 gives 90 Hz; 0 or 9 falls back to 30.
    u32 hz = (speed >= 1 && speed <= 4) ? FADE_BASE_HZ * speed : FADE_BASE_HZ;
    AIL_set_timer_frequency(DangerMusicFadeHandle, hz);
    AIL_start_timer(DangerMusicFadeHandle);
}

void DangerMusicFadeTick(void)
{
    if (!song_going()) {
        release_fade_timer();
        DangerMusicFadeActive = 0;
        CurrentDangerMusicFadeDirection = FADE_OUT;
        DangerMusicVolume = 0;
        DangerMusicVolumeChange = -1;
        return;
    }
    // The timer is released one tick after the fade has ended.
    if (DangerMusicFadeRelease) {
        release_fade_timer();
        return;
    }
    // Tested before the step, which keeps the volume within 0 to 127 and the byte from wrapping.
    if ((CurrentDangerMusicFadeDirection == FADE_IN && DangerMusicVolume >= 127)
        || (CurrentDangerMusicFadeDirection == FADE_OUT && DangerMusicVolume == 0)) {
        DangerMusicFadeRelease = 1;
        DangerMusicFadeActive = 0;
        return;
    }
    if (!DangerMusicFadeActive)
        return;
    DangerMusicVolume = (u8)(DangerMusicVolume + DangerMusicVolumeChange);
    for (s32 ch = 0; ch < 16; ch++) {
        if (DangerMusicVoiceMessages[ch])
            AIL_send_channel_voice_message(MusicDriver, SongHandle, 0xB0 | ch, 11, DangerMusicVolume);
    }
}
