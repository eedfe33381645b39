// The XMIDI driver and its sequence handles: songs of an XMIDI image rendered
// by WildMidi and queued on each sequence's OpenAL source, volume and tempo
// ramps, recorded channel state, channel locking and the sequence callbacks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ail.h"

struct _WM_Info;
typedef void midi;

#define XMI_CHANNELS 16
#define XMI_RENDER_BYTES 2048
#define XMI_OUTPUT_RATE 22050
#define XMI_USER_DATA_COUNT 8
#define XMI_GTL_PREFIX_LEN 128
// The patch configuration, relative to the installation.
#define XMI_PATCH_CONFIG "conf/midipats.cfg"

// Sequence states.
enum AilSequenceStatus : u32 {
    SEQ_FREE = 1,
    SEQ_DONE = 2,
    SEQ_PLAYING = 4,
    SEQ_STOPPED = 8,
};

// Physical channel states.
enum XmiChannelState : s32 {
    XMI_CHAN_FREE = 0,
    XMI_CHAN_LOCKED = 1,
    XMI_CHAN_PROTECTED = 2,
};

// The controller log of a logical channel: its recorded values, -1 never set.
enum XmiLogEntry : s32 {
    XLOG_PROGRAM = 0,
    XLOG_PITCH_L,
    XLOG_PITCH_H,
    XLOG_C110,  // channel lock
    XLOG_C111,  // channel lock protect
    XLOG_C112,  // voice protect
    XLOG_C114,  // patch bank select
    XLOG_C115,  // indirect controller prefix
    XLOG_C119,  // callback trigger
    XLOG_C1,
    XLOG_C7,  // as sent, before scaling
    XLOG_C10,
    XLOG_C11,
    XLOG_C64,
    XLOG_C91,
    XLOG_C93,
    XLOG_C6,
    XLOG_COUNT
};

typedef void (*AILTRIGGERCB)(SNDSEQUENCE *sequence, s32 channel, s32 value);
typedef void (*AILBEATCB)(MdiDriver *driver, SNDSEQUENCE *sequence, s32 beat, s32 bar);
typedef void (*AILSEQUENCECB)(SNDSEQUENCE *sequence);
typedef s32 (*AILEVENTCB)(MdiDriver *driver, SNDSEQUENCE *sequence, s32 status, s32 data1, s32 data2);
typedef s32 (*AILTIMBRECB)(MdiDriver *driver, s32 bank, s32 patch);

// The WildMidi calls the driver makes; they point at the library, and tests
// and the fuzz target put doubles in their place.
struct XmiMidiApi {
    int (*Init)(const char *config_file, uint16_t rate, uint16_t options);
    int (*MasterVolume)(uint8_t volume);
    midi *(*OpenBuffer)(uint8_t *buffer, uint32_t size);
    int (*SongSeek)(midi *song, int8_t next);
    int (*FastSeek)(midi *song, unsigned long *sample_pos);
    int (*GetOutput)(midi *song, int8_t *buffer, uint32_t size);
    int (*Close)(midi *song);
    char *(*GetError)(void);
    int (*Shutdown)(void);
};
extern XmiMidiApi xmi_midi_api;
extern const XmiMidiApi xmi_midi_library_api;

// A sequence handle (memory only).
struct SNDSEQUENCE {
    MdiDriver *driver;
    u32 status;  // AilSequenceStatus
    // The song's chunks within its image (TIMB and RBRN may be null), the
    // event pointer (EVNT + 8) and the span the image was given with.
    const u8 *TIMB;
    const u8 *RBRN;
    const u8 *EVNT;
    const u8 *EVNT_ptr;
    midi *song;
    AILTRIGGERCB trigger_callback;
    AILBEATCB beat_callback;
    AILSEQUENCECB EOS;
    s32 loop_count;  // 0 without end
    s32 service_count;
    s32 volume, volume_target, volume_accum, volume_period;
    s32 tempo_percent, tempo_target, tempo_accum, tempo_period;
    s32 beat_count, measure_count, beats_per_measure, beat_fraction, time_fraction, time_per_beat;
    u8 *render_buffer;  // XMI_RENDER_BYTES
    s32 chan_map[XMI_CHANNELS];
    s32 shadow[XLOG_COUNT][XMI_CHANNELS];
    intptr_t user_data[XMI_USER_DATA_COUNT];
    // OpenAL output (drv_oal).
    u32 source;
    s32 queued;
};

struct MdiDriver {
    AilDriver *drvr;
    const void *timbre_suffix;  // never set: no timbre files
    HTIMER timer;
    s32 interval_time;  // service period, microseconds
    s32 disable;        // driver lock: XMI_serve does nothing while not 0
    SNDSEQUENCE *sequences;
    s32 n_sequences;
    s32 lock[XMI_CHANNELS];  // XmiChannelState
    SNDSEQUENCE *owner[XMI_CHANNELS];       // of a locked channel
    SNDSEQUENCE *saved_user[XMI_CHANNELS];  // the last user, kept while locked
    SNDSEQUENCE *user[XMI_CHANNELS];        // the last sequence that sent on it
    s32 saved_lock[XMI_CHANNELS];           // the state before it was locked
    s32 notes[XMI_CHANNELS];                // note-ons minus note-offs
    AILEVENTCB event_trap;
    AILTIMBRECB timbre_trap;
    s32 master_volume;
    s32 output_rate;
    s32 serving;  // XMI_serve is running
};

extern char GTL_prefix[XMI_GTL_PREFIX_LEN];

// The native path of an installation file name (the platform library's
// transform, then any letter case): 1, or 0 when it does not fit.
s32 sound_native_path(const char *name, char *out, size_t out_size);

MdiDriver *XMI_construct_MDI_driver(AilDriver *drvr, const AilIoEnvironment *environment);
void XMI_destroy_MDI_driver(void *driver);
void XMI_serve(void *driver);
// Finds song `number` of an XMIDI image of `size` bytes and notes its
// chunks; the span WildMidi is given, or 0 (with the error text) when the
// song is not there or lacks its events.
u32 XMI_find_sequence(const u8 *image, u32 size, s32 number, const u8 **form, const u8 **timb, const u8 **rbrn,
                      const u8 **evnt);
// The end-of-data rule, run by the OpenAL output when WildMidi has no more.
void XMI_end_of_data(SNDSEQUENCE *s);

MdiDriver *AIL2OAL_API_open_XMIDI_driver(u32 flags);
void AIL2OAL_API_close_XMIDI_driver(MdiDriver *driver);
MdiDriver *AIL2OAL_API_install_MDI_driver_file(const char *name, AilIoEnvironment *environment);
s32 AIL2OAL_API_install_MDI_INI(MdiDriver **driver);
void AIL2OAL_API_uninstall_MDI_driver(MdiDriver *driver);
void AIL2OAL_API_set_XMIDI_master_volume(MdiDriver *driver, s32 volume);
s32 AIL2OAL_API_MDI_driver_type(MdiDriver *driver);
void AIL2OAL_API_set_GTL_filename_prefix(const char *prefix);
AILEVENTCB AIL2OAL_API_register_event_callback(MdiDriver *driver, AILEVENTCB callback);
AILTIMBRECB AIL2OAL_API_register_timbre_callback(MdiDriver *driver, AILTIMBRECB callback);
s32 AIL2OAL_API_lock_channel(MdiDriver *driver);
void AIL2OAL_API_release_channel(MdiDriver *driver, s32 channel);
void AIL2OAL_API_send_channel_voice_message(MdiDriver *driver, SNDSEQUENCE *s, s32 status, s32 data1, s32 data2);
SNDSEQUENCE *AIL2OAL_API_allocate_sequence_handle(MdiDriver *driver);
void AIL2OAL_API_release_sequence_handle(SNDSEQUENCE *sequence);
u32 AIL2OAL_API_init_sequence(SNDSEQUENCE *sequence, const void *data, u32 size, s32 number);
void AIL2OAL_API_start_sequence(SNDSEQUENCE *sequence);
void AIL2OAL_API_stop_sequence(SNDSEQUENCE *sequence);
void AIL2OAL_API_resume_sequence(SNDSEQUENCE *sequence);
void AIL2OAL_API_end_sequence(SNDSEQUENCE *sequence);
void AIL2OAL_API_set_sequence_volume(SNDSEQUENCE *sequence, s32 volume, s32 ms);
void AIL2OAL_API_set_sequence_tempo(SNDSEQUENCE *sequence, s32 tempo, s32 ms);
u32 AIL2OAL_API_sequence_status(SNDSEQUENCE *sequence);
s32 AIL2OAL_API_sequence_loop_count(SNDSEQUENCE *sequence);
void AIL2OAL_API_sequence_position(SNDSEQUENCE *sequence, s32 *beat, s32 *bar);
void AIL2OAL_API_branch_index(SNDSEQUENCE *sequence, u32 marker);
void AIL2OAL_API_map_sequence_channel(SNDSEQUENCE *sequence, s32 logical, s32 physical);
AILTRIGGERCB AIL2OAL_API_register_trigger_callback(SNDSEQUENCE *sequence, AILTRIGGERCB callback);
AILSEQUENCECB AIL2OAL_API_register_sequence_callback(SNDSEQUENCE *sequence, AILSEQUENCECB callback);
AILBEATCB AIL2OAL_API_register_beat_callback(SNDSEQUENCE *sequence, AILBEATCB callback);
void AIL2OAL_API_set_sequence_user_data(SNDSEQUENCE *sequence, u32 index, intptr_t value);
intptr_t AIL2OAL_API_sequence_user_data(SNDSEQUENCE *sequence, u32 index);

// Entry points of the sequence calls with callback types (ail.cpp).
void AIL_set_sequence_volume(SNDSEQUENCE *sequence, s32 volume, s32 ms);
void AIL_set_sequence_tempo(SNDSEQUENCE *sequence, s32 tempo, s32 ms);
s32 AIL_sequence_loop_count(SNDSEQUENCE *sequence);
void AIL_sequence_position(SNDSEQUENCE *sequence, s32 *beat, s32 *bar);
void AIL_branch_index(SNDSEQUENCE *sequence, u32 marker);
void AIL_map_sequence_channel(SNDSEQUENCE *sequence, s32 logical, s32 physical);
AILTRIGGERCB AIL_register_trigger_callback(SNDSEQUENCE *sequence, AILTRIGGERCB callback);
AILSEQUENCECB AIL_register_sequence_callback(SNDSEQUENCE *sequence, AILSEQUENCECB callback);
AILBEATCB AIL_register_beat_callback(SNDSEQUENCE *sequence, AILBEATCB callback);
AILEVENTCB AIL_register_event_callback(MdiDriver *driver, AILEVENTCB callback);
AILTIMBRECB AIL_register_timbre_callback(MdiDriver *driver, AILTIMBRECB callback);
void AIL_set_sequence_user_data(SNDSEQUENCE *sequence, u32 index, intptr_t value);
intptr_t AIL_sequence_user_data(SNDSEQUENCE *sequence, u32 index);
s32 AIL_lock_channel(MdiDriver *driver);
void AIL_release_channel(MdiDriver *driver, s32 channel);
void AIL_send_channel_voice_message(MdiDriver *driver, SNDSEQUENCE *sequence, s32 status, s32 data1, s32 data2);
