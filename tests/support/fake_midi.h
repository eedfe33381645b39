// A stand-in for WildMidi behind the XMIDI driver's call table: songs render
// a set number of bytes of silence, and the calls are recorded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mssxmidi.h"

// Stands in for the MIDI library with one shared state that holds both the test's switches and the
// recorded calls. fake_midi_install resets it and fills the driver's call table. Opening a song
// loads Left with SongBytes, each output call uses some of it up, and a seek to the start refills
// it. As there is a single Left, two songs open at once would share their progress.
struct FakeMidi {
    int InitResult = 0;
    std::string Config;
    bool Initialised = false;
    const uint8_t *Buffer = nullptr;  // of the last OpenBuffer
    uint32_t Size = 0;
    bool OpenFails = false;
    int Opened = 0, Closed = 0, SongSeeks = 0, FastSeeks = 0;
    uint32_t SongBytes = 5000;  // rendered by each pass through a song
    uint32_t Left = 0;
    std::string Error;
};

inline FakeMidi fake_midi;
inline char fake_midi_song_tag;

inline int fake_midi_init(const char *config, uint16_t, uint16_t)
{
    // Noted before the failure check, so a refused configuration can still be inspected.
    fake_midi.Config = config;
    if (fake_midi.InitResult < 0) {
        fake_midi.Error = "fake: cannot read the configuration";
        return fake_midi.InitResult;
    }
    fake_midi.Initialised = true;
    return 0;
}
inline int fake_midi_master_volume(uint8_t) { return 0; }
inline midi *fake_midi_open_buffer(uint8_t *buffer, uint32_t size)
{
    // Keeps the caller's pointer without copying, even when the open fails.
    fake_midi.Buffer = buffer;
    fake_midi.Size = size;
    if (fake_midi.OpenFails) {
        fake_midi.Error = "fake: not a song";
        return nullptr;
    }
    fake_midi.Opened++;
    fake_midi.Left = fake_midi.SongBytes;
    return (midi *)&fake_midi_song_tag;
}
inline int fake_midi_song_seek(midi *, int8_t)
{
    fake_midi.SongSeeks++;
    return 0;
}
inline int fake_midi_fast_seek(midi *, unsigned long *pos)
{
    fake_midi.FastSeeks++;
    // Only a seek to position 0 rewinds; any other is merely counted.
    if (pos != nullptr && *pos == 0)
        fake_midi.Left = fake_midi.SongBytes;
    return 0;
}
inline int fake_midi_get_output(midi *, int8_t *buffer, uint32_t size)
{
    // With 5000 bytes and requests of 4096, the calls return 4096, 904 and then 0, which marks the
    // end.
    uint32_t n = (fake_midi.Left < size) ? fake_midi.Left : size;
    for (uint32_t i = 0; i < n; i++)
        buffer[i] = 0;
    fake_midi.Left -= n;
    return (int)n;
}
inline int fake_midi_close(midi *)
{
    fake_midi.Closed++;
    return 0;
}
// The text stays until the next install, even after a later success.
inline char *fake_midi_get_error(void) { return fake_midi.Error.empty() ? nullptr : fake_midi.Error.data(); }
inline int fake_midi_shutdown(void)
{
    fake_midi.Initialised = false;
    return 0;
}

inline const XmiMidiApi fake_midi_api = {
    fake_midi_init,       fake_midi_master_volume, fake_midi_open_buffer, fake_midi_song_seek, fake_midi_fast_seek,
    fake_midi_get_output, fake_midi_close,         fake_midi_get_error,   fake_midi_shutdown,
};

inline void fake_midi_install(void)
{
    fake_midi = FakeMidi{};
    xmi_midi_api = fake_midi_api;
}
