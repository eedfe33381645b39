// The sample slots: starting a sound image in a slot chosen by policy, the
// searches by source and sample, per-sample pitch, volume and pan, fades on a
// 20 Hz timer and a queued list of up to eight bank samples.
#include <cstring>

#include "lqlog.h"
#include "sndbank.h"
#include "sndslots.h"

// Plays sound images in an array of slots, where each slot ties an AIL sample handle to the source
// and sample number it last started. PlaySampleFromAddress picks a slot and records the pair;
// calls such as StopSample and SetSamplePitch find their slots by that pair and act on the handle.
// Fades share one timer: FadeSample marks a slot and starts the timer if needed, cbfadesample
// steps the marked slots and retires the timer when none is left. The queued list has a handle of
// its own, whose end-of-sample callback starts the next number.
u8 samples_currently_fading;
// Asks cbfadesample to release the timer at its next tick instead of fading.
u8 switch_off_sample_fade_timer;
u8 a_sample_is_fading;
// -1 while no timer is registered; the release paths set it back to -1.
HTIMER sample_fade_handle = -1;
SNDSAMPLE *sample_queue_handle;
u8 sample_queue_handle_initiated;
// Starts at 1, so the callback does nothing until PlaySampleList clears it.
u8 sample_queue_handle_stopped = 1;
// Index of the next list number to start, 0 to 8; at 8 the list is used up.
s32 current_sample_queue_count;

namespace {

bool sound_ready(void) { return SoundInstalled && SoundAble && SoundActive; }

// The file the images come from, for the refusal lines, and the sample
// numbers already refused: one line for each.
const char *sample_images_file = "sound.dat";
// One bit for each number from 0 to 32767: sample 10 is bit 2 of byte 1.
u8 refused_logged[32768 / 8];

// The handle refused the image: one line for the sample number (the file, the
// number and the sound library's reason); the handle stays finished.
void log_refused_image(const char *file, s16 sample)
{
    // Masking off the sign bit keeps the index inside the table for negative numbers too.
    u16 n = (u16)sample & 0x7FFF;
    if (refused_logged[n >> 3] & (1u << (n & 7)))
        return;
    refused_logged[n >> 3] |= (u8)(1u << (n & 7));
    LqErrorLog("Qvsnd: %s: %s: sample %d refused: %s\n", "PlaySampleFromAddress", file, (int)sample,
               AIL_API_last_error());
}

// A slot without a handle counts neither as done nor as playing, so it is not offered as a free
// slot.
bool slot_done(const SampleInfo *slot)
{
    return slot->SampleHandle != nullptr && AIL_sample_status(slot->SampleHandle) == SMP_DONE;
}

bool slot_playing(const SampleInfo *slot)
{
    return slot->SampleHandle != nullptr && AIL_sample_status(slot->SampleHandle) == SMP_PLAYING;
}

bool slot_of(const SampleInfo *slot, s32 source, s16 sample)
{
    return slot->SourceID == source && slot->SampleNumber == sample;
}

// end_sample_id is the last slot itself, not one past it, hence the <= here and in the other
// loops; null means there are no slots to walk.
void clear_fades(void)
{
    if (end_sample_id == nullptr)
        return;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        slot->FadeState = 0;
        slot->FadeStopSample = 0;
    }
}

// One fade tick of a slot fading up (dir 1) or down (dir 2); true while it fades.
bool fade_slot(SampleInfo *slot)
{
    // The sound ended or was paused during the fade: drop the fade, or the timer would be kept
    // alive for it.
    if (!slot_playing(slot)) {
        slot->FadeState = 0;
        slot->FadeStopSample = 0;
        return false;
    }
    if (slot->FadeToVolume > 127)
        slot->FadeToVolume = 127;
    s32 target = slot->FadeToVolume;
    bool up = slot->FadeState == 1;
    // The target is tested before stepping, so the tick after the last step ends the fade. From
    // 100 down to 40 at step 3, twenty ticks change the volume and the twenty-first clears the
    // state and, if asked, ends the sample.
    if ((up && slot->SampleVolume >= target) || (!up && target >= slot->SampleVolume)) {
        slot->FadeState = 0;
        if (slot->FadeStopSample) {
            AIL_end_sample(slot->SampleHandle);
            slot->FadeStopSample = 0;
        }
        return false;
    }
    // Moves one unit at a time so that a step cannot overshoot: from 41 to a target of 40 at step
    // 3, only one unit is taken.
    for (u8 i = 0; i < slot->FadeStep; i++) {
        if (up) {
            if (slot->SampleVolume >= 127 || slot->SampleVolume >= target)
                break;
            slot->SampleVolume++;
        } else {
            if (slot->SampleVolume <= 0 || slot->SampleVolume <= target)
                break;
            slot->SampleVolume--;
        }
    }
    AIL_set_sample_volume(slot->SampleHandle, slot->SampleVolume);
    return true;
}

} // namespace

void SetSampleImagesFile(const char *file) { sample_images_file = (file != nullptr) ? file : "sound.dat"; }

void ForgetRefusedSamples(void) { memset(refused_logged, 0, sizeof(refused_logged)); }

// --- Searches

SampleInfo *FindSampleInfoSrcSmp(s32 source, s16 sample)
{
    if (end_sample_id == nullptr)
        return nullptr;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot_of(slot, source, sample))
            return slot;
    return nullptr;
}

SampleInfo *FindSampleInfoSrcPlaying(s32 source)
{
    if (end_sample_id == nullptr)
        return nullptr;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot->SourceID == source && slot_playing(slot))
            return slot;
    return nullptr;
}

SampleInfo *FindSampleInfoSrcSmpPlaying(s32 source, s16 sample)
{
    if (end_sample_id == nullptr)
        return nullptr;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot_of(slot, source, sample) && slot_playing(slot))
            return slot;
    return nullptr;
}

// Any status but SMP_DONE matches, so a paused sample is found here while
// FindSampleInfoSrcSmpPlaying passes it over.
SampleInfo *FindSampleInfoSrcSmpNotDone(s32 source, s16 sample)
{
    if (end_sample_id == nullptr)
        return nullptr;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot_of(slot, source, sample) && slot->SampleHandle != nullptr && !slot_done(slot))
            return slot;
    return nullptr;
}

SampleInfo *FindSampleInfoAnyDone(void)
{
    if (end_sample_id == nullptr)
        return nullptr;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot_done(slot))
            return slot;
    return nullptr;
}

// --- Starting and controlling samples

SampleInfo *PlaySampleFromAddress(s32 source, s16 sample, s16 volume, u16 pan, u16 pitch, s8 loops, u8 policy,
                                  const void *data, u32 length)
{
    if (!sound_ready())
        return nullptr;
    SampleInfo *slot = nullptr;
    // Slot stays null, and nothing is started, for an unknown policy, when no slot is finished, or
    // when policy 2 finds the pair still sounding. Policy 3 may return a slot that is still
    // playing, which restarts the sound in place.
    switch (policy) {
    case 1:
        slot = FindSampleInfoAnyDone();
        break;
    case 2:
        if (FindSampleInfoSrcSmpNotDone(source, sample) == nullptr)
            slot = FindSampleInfoAnyDone();
        break;
    case 3:
        slot = FindSampleInfoSrcSmp(source, sample);
        if (slot == nullptr)
            slot = FindSampleInfoAnyDone();
        break;
    default:
        break;
    }
    if (slot == nullptr || slot->SampleHandle == nullptr)
        return nullptr;
    AIL_init_sample(slot->SampleHandle);
    if (data == nullptr)
        return nullptr;
    if (AIL_set_sample_file(slot->SampleHandle, data, 1, length) == 0) {
        log_refused_image(sample_images_file, sample);
        // Forget the previous owner, since the handle no longer holds its sound and a search by
        // pair would still find this slot.
        slot->SourceID = 0;
        slot->SampleNumber = 0;
        slot->FadeState = 0;
        slot->FadeStopSample = 0;
        slot->UsedByHeap = 0;
        return nullptr;
    }
    AIL_set_sample_volume(slot->SampleHandle, volume);
    if (StereoSound)
        AIL_set_sample_pan(slot->SampleHandle, pan);
    // AIL counts passes, with 0 meaning endless: loops -1 gives 0, loops 0 gives one pass and
    // loops 2 gives three.
    AIL_set_sample_loop_count(slot->SampleHandle, loops + 1);
    AIL_start_sample(slot->SampleHandle);
    slot->SourceID = source;
    slot->SampleNumber = sample;
    slot->SampleVolume = volume;
    slot->SamplePan = pan;
    slot->SamplePitch = pitch;
    slot->FadeState = 0;
    slot->FadeStopSample = 0;
    slot->UsedByHeap = 0;
    return slot;
}

TqBool IsSamplePlaying(s32 source, s16 sample, SNDSAMPLE *handle)
{
    if (!sound_ready())
        return false;
    if (sample != 0)
        return FindSampleInfoSrcSmpPlaying(source, sample) != nullptr;
    if (source != 0)
        return FindSampleInfoSrcPlaying(source) != nullptr;
    return handle != nullptr && AIL_sample_status(handle) == SMP_PLAYING;
}

// Ends a loop softly: with the count at 1 the current pass plays out and does not start again,
// where StopSample would cut it off.
void ReleaseLoopedSample(s32 source, s16 sample)
{
    if (!sound_ready() || end_sample_id == nullptr)
        return;
    s32 src = (s32)(u16)source;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot_of(slot, src, sample) && slot_playing(slot))
            AIL_set_sample_loop_count(slot->SampleHandle, 1);
}

void SetSamplePitch(s32 source, s16 sample, s32 pitch)
{
    if (!sound_ready() || end_sample_id == nullptr)
        return;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        if (!slot_of(slot, source, sample) || !slot_playing(slot))
            continue;
        if (pitch > 0 && pitch != slot->SamplePitch) {
            // Pitch is a percentage of SampleRate: at a rate of 22050, pitch 150 gives 33075 and
            // pitch 100 the plain rate.
            AIL_set_sample_playback_rate(slot->SampleHandle, (s32)((u32)pitch * (u32)SampleRate / 100u));
            slot->SamplePitch = (u16)pitch;
        }
    }
}

void SetSampleVolume(s32 source, s16 sample, s32 volume)
{
    if (!sound_ready() || end_sample_id == nullptr)
        return;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        if (!slot_of(slot, source, sample) || !slot_playing(slot))
            continue;
        // A volume of 128 or more is ignored, not clamped as in FadeSample. The slot's copy must
        // follow the handle, because fades start from it.
        if (volume < 128 && volume != slot->SampleVolume) {
            AIL_set_sample_volume(slot->SampleHandle, volume);
            slot->SampleVolume = volume;
        }
    }
}

void SetSamplePan(s32 source, s16 sample, s32 pan)
{
    if (!sound_ready() || end_sample_id == nullptr)
        return;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        if (!slot_of(slot, source, sample) || !slot_playing(slot))
            continue;
        if (pan != slot->SamplePan) {
            AIL_set_sample_pan(slot->SampleHandle, pan);
            slot->SamplePan = (u16)pan;
        }
    }
}

void StopSample(s32 source, s16 sample)
{
    if (!sound_ready() || end_sample_id == nullptr)
        return;
    // Tests for not done rather than playing, so paused samples are ended too. The slots keep
    // their pair, which lets policy 3 reuse them.
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot_of(slot, source, sample) && slot->SampleHandle != nullptr && !slot_done(slot))
            AIL_end_sample(slot->SampleHandle);
}

void StopAllSamples(void)
{
    if (!sound_ready() || end_sample_id == nullptr)
        return;
    // Fades go first, so that no tick works on slots being cleared.
    StopAllSampleFadeTimers();
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
        if (slot->SampleHandle != nullptr)
            AIL_end_sample(slot->SampleHandle);
        slot->SourceID = 0;
        slot->SampleNumber = 0;
        slot->FadeState = 0;
        slot->FadeStopSample = 0;
    }
    // The list's handle is not one of the slots, so the loop above has not reached it.
    StopSampleQueueList();
}

// A stopped handle keeps its position for ResumeAllSamples and does not become done, so
// PlaySampleFromAddress does not take a paused slot as a free one.
void PauseAllSamples(void)
{
    if (!sound_ready() || end_sample_id == nullptr)
        return;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot->SampleHandle != nullptr)
            AIL_stop_sample(slot->SampleHandle);
}

void ResumeAllSamples(void)
{
    if (!sound_ready() || end_sample_id == nullptr)
        return;
    for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++)
        if (slot->SampleHandle != nullptr)
            AIL_resume_sample(slot->SampleHandle);
}

// --- Fades

void cbfadesample(void *user)
{
    (void)user;
    if (!sound_ready()) {
        switch_off_sample_fade_timer = 1;
        samples_currently_fading = 0;
        // Walks the whole array instead of stopping at end_sample_id, which may be null once sound
        // is gone.
        for (SampleInfo &slot : sample_id) {
            slot.FadeState = 0;
            slot.FadeStopSample = 0;
            slot.FadeToVolume = 0;
            slot.FadeStep = 0;
        }
        return;
    }
    // Second half of the shutdown: the tick that finds no fade left only sets the flag, and the
    // next one releases the timer here. A FadeSample in between clears the flag and registers a
    // new timer.
    if (switch_off_sample_fade_timer) {
        if (sample_fade_handle >= 0)
            AIL_release_timer_handle(sample_fade_handle);
        sample_fade_handle = -1;
        return;
    }
    a_sample_is_fading = 0;
    if (end_sample_id != nullptr) {
        for (SampleInfo *slot = &sample_id[0]; slot <= end_sample_id; slot++) {
            if (slot->FadeState != 1 && slot->FadeState != 2)
                continue;
            if (fade_slot(slot))
                a_sample_is_fading = 1;
        }
    }
    if (!a_sample_is_fading) {
        switch_off_sample_fade_timer = 1;
        samples_currently_fading = 0;
    }
}

void FadeSample(s32 source, s16 sample, s16 volume, u8 step, u8 stop)
{
    if (!sound_ready() || sample > NumberOfSamples)
        return;
    // Only the first matching slot fades, even if the pair sounds in several.
    SampleInfo *slot = FindSampleInfoSrcSmpNotDone(source, sample);
    if (slot == nullptr)
        return;
    s32 target = volume > 127 ? 127 : volume;
    if (target == slot->SampleVolume)
        return;
    slot->FadeToVolume = (u16)target;
    slot->FadeStopSample = stop;
    slot->FadeState = (target > slot->SampleVolume) ? 1 : 2;
    // Steps other than 1, 2, 4 and 5 become 3, so a step of 0 cannot leave a fade that never
    // moves.
    slot->FadeStep = (step == 1 || step == 2 || step == 4 || step == 5) ? step : 3;
    // A fade that begins while others run joins their timer. Otherwise an old timer may still be
    // waiting for its last tick and is released first, or its handle would be lost.
    if (!samples_currently_fading) {
        if (sample_fade_handle >= 0)
            AIL_release_timer_handle(sample_fade_handle);
        sample_fade_handle = AIL_register_timer(cbfadesample);
        if (sample_fade_handle < 0) {
            SoundProgressMessage("Fade sample - no timer left\n");
            slot->FadeState = 0;
            return;
        }
        AIL_set_timer_frequency(sample_fade_handle, 20);
        AIL_start_timer(sample_fade_handle);
        samples_currently_fading = 1;
        switch_off_sample_fade_timer = 0;
    }
}

// Releases the timer at once instead of waiting for a tick. Volumes stay where the fades had
// brought them.
void StopAllSampleFadeTimers(void)
{
    if (!samples_currently_fading && sample_fade_handle < 0)
        return;
    switch_off_sample_fade_timer = 1;
    if (sample_fade_handle >= 0)
        AIL_release_timer_handle(sample_fade_handle);
    sample_fade_handle = -1;
    samples_currently_fading = 0;
    clear_fades();
}

// --- The queued list

void cb_sample_queue_callback(SNDSAMPLE *handle)
{
    // Runs at the end of each list sample, and once directly from PlaySampleList for the first.
    // With 5, 9, 0 it starts 5 and moves the count to 1, starts 9 when 5 ends, then meets the 0
    // and stops.
    if (sample_queue_handle_stopped || current_sample_queue_count > 7 || handle == nullptr)
        return;
    u16 number = (u16)AIL_sample_user_data(handle, (u32)current_sample_queue_count);
    if (number == 0)
        return;
    // The game loads no whole bank: a number outside the loaded table ends the
    // list. The bank's samples are numbered 1 to NumberOfSamples.
    if (Sfx == nullptr || SfxPlaces == nullptr || number > NumberOfSamples) {
        SoundProgressMessage("Sample list - sample %u not in the loaded bank\n", (unsigned)number);
        return;
    }
    const SfxPlace &place = SfxPlaces[number];
    if (place.Data == nullptr)
        return;
    AIL_init_sample(handle);
    if (AIL_set_sample_file(handle, place.Data, 1, place.Length) == 0) {
        log_refused_image(full_sound_data_path, (s16)number);
        sample_queue_handle_stopped = 1;  // the list ends at a refused sample
        return;
    }
    // Attaching the file initialises the handle again, which forgets its
    // end-of-sample callback: set it afterwards, or the list stops here.
    AIL_register_EOS_callback(handle, cb_sample_queue_callback);
    // Counted before the start, so the callback for this sample's end already reads the next
    // number.
    current_sample_queue_count++;
    AIL_start_sample(handle);
}

void PlaySampleList(s16 s0, s16 s1, s16 s2, s16 s3, s16 s4, s16 s5, s16 s6, s16 s7)
{
    if (!sound_ready())
        return;
    if (!sample_queue_handle_initiated) {
        sample_queue_handle = AIL_allocate_sample_handle(SoundDriver);
        if (sample_queue_handle == nullptr)
            return;
        sample_queue_handle_initiated = 1;
    }
    // Set before ending the old sound, so that a callback caused by it returns at once instead of
    // starting a number from a half-replaced list.
    sample_queue_handle_stopped = 1;
    AIL_end_sample(sample_queue_handle);
    const s16 numbers[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    for (u32 i = 0; i < 8; i++)
        AIL_set_sample_user_data(sample_queue_handle, i, numbers[i]);
    // Count and flag must be set before the direct call below, which starts the first sample.
    current_sample_queue_count = 0;
    sample_queue_handle_stopped = 0;
    cb_sample_queue_callback(sample_queue_handle);
}

void StopSampleQueueList(void)
{
    if (sample_queue_handle == nullptr)
        return;
    // The flag and the removed callback both keep the ending sample from starting the next one.
    // The handle itself is kept for the next PlaySampleList.
    sample_queue_handle_stopped = 1;
    AIL_register_EOS_callback(sample_queue_handle, nullptr);
    AIL_end_sample(sample_queue_handle);
    for (u32 i = 0; i < 8; i++)
        AIL_set_sample_user_data(sample_queue_handle, i, 0);
}
