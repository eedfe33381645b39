// The streamed-sound buffers and their sample handle. No routine of the game
// starts a stream; the buffers are set up and torn down with the library.
#include <cstring>

#include "lqfile.h"
#include "lqmemory.h"
#include "msssys.h"
#include "qvaudio.h"

// Sets up and tears down what streaming needs: two work buffers, two locked play buffers and one
// sample handle. InitStreamedSound sets StreamedSoundAble only when it has them all;
// SwitchOffStreamedSound silences the handle and closes the files, and FreeStreamedSound does that
// before giving everything back.
#define SSND_MIXER_BUFFER 32768
#define SSND_SOURCE_BUFFER 2048
#define SSND_PLAY_BUFFER 16384

u8 ssnd_active = 1, mixed_file_open, adpcm_file_open;
// -1 means no file is open.
TqFileHandle sample_file = -1, adpcm_handle = -1;

namespace {

u8 *ssnd_mixer_buffer, *ssnd_source_buffer;
u8 *ssnd_play_buffer[2];
SNDSAMPLE *ssnd_handle;

// Copes with a partly filled set and with a second call, since null pointers are skipped and freed
// ones are nulled.
void free_buffers(void)
{
    if (ssnd_mixer_buffer != nullptr)
        LqMemoryFree(ssnd_mixer_buffer);
    if (ssnd_source_buffer != nullptr)
        LqMemoryFree(ssnd_source_buffer);
    for (u8 *&play : ssnd_play_buffer) {
        if (play != nullptr)
            AIL_MEM_free_lock(play, SSND_PLAY_BUFFER);
        play = nullptr;
    }
    ssnd_mixer_buffer = nullptr;
    ssnd_source_buffer = nullptr;
}

bool allocate_buffers(void)
{
    ssnd_mixer_buffer = (u8 *)LqMemoryAlloc(SSND_MIXER_BUFFER);
    ssnd_source_buffer = (u8 *)LqMemoryAlloc(SSND_SOURCE_BUFFER);
    ssnd_play_buffer[0] = (u8 *)AIL_MEM_alloc_lock(SSND_PLAY_BUFFER);
    ssnd_play_buffer[1] = (u8 *)AIL_MEM_alloc_lock(SSND_PLAY_BUFFER);
    // On false some buffers may still be held; the caller must run free_buffers.
    return ssnd_mixer_buffer != nullptr && ssnd_source_buffer != nullptr && ssnd_play_buffer[0] != nullptr
           && ssnd_play_buffer[1] != nullptr;
}

void close_adpcm_file(void)
{
    if (adpcm_file_open && adpcm_handle != -1)
        LqFileClose(adpcm_handle);
    adpcm_handle = -1;
    adpcm_file_open = 0;
}

} // namespace

void InitStreamedSound(void)
{
    if (!SoundInstalled || !SoundAble || StreamedSoundAble)
        return;
    if (!allocate_buffers()) {
        SoundProgressMessage("Streamed sound - failed - cannot allocate buffers\n");
        free_buffers();
        return;
    }
    ssnd_handle = AIL_allocate_sample_handle(SoundDriver);
    if (ssnd_handle == nullptr) {
        SoundProgressMessage("Streamed sound - failed - cannot allocate handle\n");
        free_buffers();
        return;
    }
    StreamedSoundAble = 1;
}

void SwitchOffStreamedSound(void)
{
    if (!StreamedSoundAble || !ssnd_active)
        return;
    // The sample ends before its play buffers are wiped.
    AIL_end_sample(ssnd_handle);
    for (u8 *play : ssnd_play_buffer)
        memset(play, 0, SSND_PLAY_BUFFER);
    if (sample_file != -1)
        LqFileClose(sample_file);
    sample_file = -1;
    close_adpcm_file();
    mixed_file_open = 0;
    ssnd_active = 0;
}

void FreeStreamedSound(void)
{
    // Closed here as well because SwitchOffStreamedSound may return early; the -1 prevents a
    // second close.
    if (sample_file != -1)
        LqFileClose(sample_file);
    sample_file = -1;
    // Must come before the releases below, as it still uses the handle and the play buffers.
    SwitchOffStreamedSound();
    if (ssnd_handle != nullptr)
        AIL_release_sample_handle(ssnd_handle);
    ssnd_handle = nullptr;
    free_buffers();
    StreamedSoundAble = 0;
}
