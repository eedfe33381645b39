// The sound interface: the AIL call set carried out on OpenAL. Its records,
// and the public entry points the rest of the system calls; each entry point
// forwards to its body (AIL2OAL_API_..., in msssys, mssdig and ailwav).
#pragma once
#include <cstdint>

#include "lqtypes.h"

struct AilDriver;
struct DigDriver;
struct SNDSAMPLE;
struct MdiDriver;
struct SNDSEQUENCE;

// Timer callbacks receive the timer's pointer-sized user value.
typedef void (*AILTIMERCB)(void *user);
// End-of-sample callbacks receive the handle.
typedef void (*AILSAMPLECB)(SNDSAMPLE *sample);
typedef void (*AILDESTRUCTOR)(void *argument);
typedef void *(*AILMEMALLOCCB)(u32 size);
typedef void (*AILMEMFREECB)(void *pointer);

typedef s32 HTIMER;

#define AIL_TIMERS_COUNT 16
#define AIL_DRIVERS_COUNT 16
#define AIL_PREFERENCES_COUNT 19
#define AIL_ERROR_TEXT_LEN 256
#define AIL_SAMPLE_USER_DATA_COUNT 8

// Preference numbers.
enum AilPreference : s32 {
    DIG_SERVICE_RATE = 0,
    DIG_HARDWARE_SAMPLE_RATE = 1,
    DIG_DMA_RESERVE = 2,
    DIG_LATENCY = 3,
    DIG_MIXER_CHANNELS = 4,  // number of sample handles of a digital driver
    DIG_DEFAULT_VOLUME = 5,
    DIG_RESAMPLING_TOLERANCE = 6,
    DIG_USE_STEREO = 7,
    DIG_USE_16_BITS = 8,
    DIG_ALLOW_16_BIT_DMA = 9,
    DIG_SS_LOCK = 10,
    MDI_SERVICE_RATE = 11,
    MDI_SEQUENCES = 12,
    MDI_DEFAULT_VOLUME = 13,
    MDI_QUANT_ADVANCE = 14,
    MDI_ALLOW_LOOP_BRANCHING = 15,
    MDI_DEFAULT_BEND_RANGE = 16,
    AIL_SCAN_FOR_HARDWARE = 17,
    AIL_ALLOW_VDM_EXECUTION = 18,
};

// Driver types of an AilDriver.
enum AilDriverType : s32 {
    AIL_DRV_DIGITAL = 0,
    AIL_DRV_XMIDI = 1,
};

// Emulated driver calls.
enum AilDriverCall : s32 {
    DRV_INIT = 768,
    DRV_SERVE = 770,
    DRV_DETECT_DEVICE = 772,
    DRV_INIT_DEVICE = 773,
    DRV_SHUTDOWN_DEVICE = 774,
    DIG_START_PLAYBACK = 1025,
    DIG_STOP_PLAYBACK = 1026,
    DIG_SERVE_VOLUME = 1029,  // no effect
    MDI_INIT_INS_MGR = 1280,
    MDI_INIT_INS_MGR_2 = 1281,
    MDI_SOUNDFONT_SERVICE = 1286,
};

// Sample handle states.
enum AilSampleStatus : u32 {
    SMP_FREE = 1,
    SMP_DONE = 2,
    SMP_PLAYING = 4,
    SMP_STOPPED = 8,
};

// Output and sample formats.
enum AilSampleFormat : s32 {
    DIG_F_MONO_8 = 0,
    DIG_F_MONO_16 = 1,
    DIG_F_STEREO_8 = 2,
    DIG_F_STEREO_16 = 3,
};
#define DIG_PCM_SIGNED 0x0001u

// The IO environment a driver is detected under; a value of 0 or less is not
// given. The same layout sits at bytes 22..45 of a driver image.
struct AilIoEnvironment {
    s16 IO;
    s16 IRQ;
    s16 DMA_8_bit;
    s16 DMA_16_bit;
    s32 IO_reserved[4];
};
KV_RECORD_SIZE(AilIoEnvironment, 24);
KV_RECORD_OFFSET(AilIoEnvironment, IO_reserved, 8);

// What a driver .INI file gives.
struct AilIniRecord {
    char device_name[128];
    char driver_name[128];
    AilIoEnvironment IO;
};
KV_RECORD_SIZE(AilIniRecord, 280);
KV_RECORD_OFFSET(AilIniRecord, driver_name, 128);
KV_RECORD_OFFSET(AilIniRecord, IO, 256);

// The in-memory driver image: 266 bytes, all zero but the tag and the fields
// below.
constexpr u32 AIL_DRV_IMAGE_SIZE = 266;
constexpr u32 AIL_DRV_HDR_TAG = 0;             // "AIL3DIG" or "AIL3MDI", then a zero byte
constexpr u32 AIL_DRV_HDR_DRIVER_TYPE = 8;     // u32, read by the XMIDI driver type test
constexpr u32 AIL_DRV_HDR_DEFAULT_IO = 12;     // pointer to the default IO environments
constexpr u32 AIL_DRV_HDR_DEFAULT_IO_COUNT = 16;  // u32
constexpr u32 AIL_DRV_HDR_IO_ENV = 22;         // the detected AilIoEnvironment, 24 bytes
constexpr u32 AIL_DRV_HDR_SERVICE_RATE = 46;   // s16; 0 or less: no service timer
constexpr u32 AIL_DRV_HDR_BUSY = 48;           // s16
constexpr u32 AIL_DRV_HDR_SLOT = 50;           // s16, the driver slot
constexpr u32 AIL_DRV_HDR_SAVED_VECT = 54;     // 4 bytes, real-mode vector 102
constexpr u32 AIL_DRV_HDR_DEVICE_NAME = 186;   // text
static_assert(AIL_DRV_HDR_IO_ENV + sizeof(AilIoEnvironment) == AIL_DRV_HDR_SERVICE_RATE,
              "the detected environment ends where the service rate starts");
static_assert(AIL_DRV_HDR_SAVED_VECT + 4 <= AIL_DRV_HDR_DEVICE_NAME, "header fields overlap");
static_assert(AIL_DRV_HDR_DEVICE_NAME + 80 == AIL_DRV_IMAGE_SIZE, "device name fills the image's end");

// The descriptor of one installed driver (memory only).
struct AilDriver {
    u32 RealAddress;  // opaque: the image's paragraph in the low-memory arena, shifted up 16
    u32 Selector;     // always 1232
    u8 *Image;        // the interface's own copy of the image
    u32 ImageSize;
    u8 *Header;       // the image's start, read as the driver header
    s32 Type;         // AilDriverType
    s32 Initialized;
    s32 InterruptHandle;
    HTIMER ServiceTimer;  // -1: none
    AILDESTRUCTOR Destructor;
    void *DestructorArg;  // the DigDriver or MdiDriver built on it
};

// The emulated digital driver's descriptor table: per output format 0..3 a
// supported byte at 0..3, then at 16 + 14 f three u16 rates (lowest, nominal,
// highest), two u16 half-buffer limits (minimum, maximum) and u32 flags.
constexpr u32 DIG_DDT_SIZE = 240;
constexpr u32 DIG_DDT_FORMAT_SUPPORTED = 0;
constexpr u32 DIG_DDT_FORMAT_DATA = 16;
constexpr u32 DIG_DDT_FORMAT_DATA_SIZE = 14;
constexpr u32 DIG_DDT_RATE_LOWEST = 0;
constexpr u32 DIG_DDT_RATE_NOMINAL = 2;
constexpr u32 DIG_DDT_RATE_HIGHEST = 4;
constexpr u32 DIG_DDT_HALF_MIN = 6;
constexpr u32 DIG_DDT_HALF_MAX = 8;
constexpr u32 DIG_DDT_FLAGS = 10;
static_assert(DIG_DDT_FORMAT_DATA + 4 * DIG_DDT_FORMAT_DATA_SIZE <= DIG_DDT_SIZE, "format data fits");
static_assert(DIG_DDT_FLAGS + 4 == DIG_DDT_FORMAT_DATA_SIZE, "flags end the format data");
// The state table: the current half-buffer index is a s16 at byte 8.
constexpr u32 DIG_DST_SIZE = 10;
constexpr u32 DIG_DST_HALF_INDEX = 8;
static_assert(DIG_DST_HALF_INDEX + 2 == DIG_DST_SIZE, "half index ends the state table");
// Format flag bit that asks for the volume service call.
#define DIG_DDT_F_SERVE_VOLUME 0x10u

// The digital driver built on an installed AilDriver (memory only).
struct DigDriver {
    AilDriver *drvr;
    u8 *DDT;  // DIG_DDT_SIZE bytes
    u8 *DST;  // DIG_DST_SIZE bytes
    HTIMER timer;
    s32 half_buffer_size;
    s32 DMA_rate;
    s32 hw_format;
    u32 hw_mode_flags;
    s32 DMA_seg;
    s32 DMA_sel;
    u8 *DMA_buf;
    u8 *DMA[2];
    u8 *current_buffer;  // the state table's half-buffer index (a s16)
    s32 last_buffer;
    s32 channels_per_sample;
    s32 bytes_per_channel;
    s32 samples_per_buffer;
    s32 frames_per_buffer;
    s32 build_size;
    s32 *build_buffer;
    s32 playing;
    s32 quiet;
    SNDSAMPLE *samples;
    s32 n_samples;
    s32 n_active_samples;
    s32 master_volume;
    s32 service_busy;  // guards SS_serve against re-entry
};

// A sample handle (memory only).
struct SNDSAMPLE {
    DigDriver *driver;
    u32 status;  // AilSampleStatus
    const u8 *start[2];
    u32 len[2];
    u32 pos[2];
    s32 done[2];
    s32 current_buffer;
    s32 last_buffer;  // -2 fresh, -1 after the first query, else a buffer index
    s32 loop_count;   // 0 repeats without end
    s32 format;       // AilSampleFormat
    u32 flags;        // DIG_PCM_SIGNED
    s32 playback_rate;
    s32 volume;
    s32 pan;
    AILSAMPLECB EOS;
    intptr_t user_data[AIL_SAMPLE_USER_DATA_COUNT];
    // The sample file walker (ailwav, ailvoc): the attached image's bounds,
    // the current VOC block (null: the walk is over), the repeat start and
    // its remaining count, the requested marker (-1 none), blocks enabled.
    const u8 *file_image;
    u32 file_length;
    const u8 *voc_current;
    const u8 *voc_repeat;
    s32 voc_repeat_count;
    s32 voc_marker;
    s32 voc_enabled;
    // OpenAL output (drv_oal).
    u32 source;
    s32 queued;
};

// Entry points; each may write its call and result into the call log
// (aildebug.h).
s32 AIL_startup(void);
void AIL_shutdown(void);
s32 AIL_set_preference(u32 number, s32 value);
void AIL_set_error(const char *text);
char *AIL_API_last_error(void);
void *AIL_get_real_vect(u32 vector);
void AIL_set_real_vect(u32 vector, void *address);
u32 AIL_interrupt_divisor(void);
u32 AIL_disable_interrupts(void);
void AIL_restore_interrupts(u32 state);
HTIMER AIL_register_timer(AILTIMERCB callback);
void AIL_release_timer_handle(HTIMER timer);
void *AIL_set_timer_user(HTIMER timer, void *value);
void AIL_set_timer_frequency(HTIMER timer, u32 hertz);
void AIL_set_timer_period(HTIMER timer, u32 microseconds);
void AIL_start_timer(HTIMER timer);
void AIL_start_all_timers(void);
void AIL_stop_timer(HTIMER timer);
void AIL_release_all_timers(void);
s32 AIL_lock(void);
s32 AIL_unlock(void);
s32 AIL_background(void);
void AIL_delay(s32 ticks);
u32 AIL_ms_count(void);
AilDriver *AIL_install_driver(const u8 *image, u32 size);
void AIL_uninstall_driver(AilDriver *driver);
AilIoEnvironment *AIL_get_IO_environment(AilDriver *driver);
void AIL_restore_USE16_ISR(s32 irq);
s32 AIL_call_driver(AilDriver *driver, s32 function, u16 *in, u16 *out);
s32 AIL_read_INI(AilIniRecord *record, const char *name);

DigDriver *AIL_install_DIG_driver_file(const char *name, AilIoEnvironment *environment);
s32 AIL_install_DIG_INI(DigDriver **driver);
void AIL_uninstall_DIG_driver(DigDriver *driver);
s32 AIL_digital_master_volume(DigDriver *driver);
void AIL_set_digital_master_volume(DigDriver *driver, s32 volume);
s32 AIL_minimum_sample_buffer_size(DigDriver *driver, s32 rate, s32 format);
SNDSAMPLE *AIL_allocate_sample_handle(DigDriver *driver);
void AIL_release_sample_handle(SNDSAMPLE *sample);
void AIL_init_sample(SNDSAMPLE *sample);
u32 AIL_sample_status(SNDSAMPLE *sample);
s32 AIL_set_sample_processor(SNDSAMPLE *sample, u32 stage, s32 processor);
void AIL_set_sample_address(SNDSAMPLE *sample, const void *data, u32 length);
void AIL_set_sample_type(SNDSAMPLE *sample, s32 format, u32 flags);
s32 AIL_sample_playback_rate(SNDSAMPLE *sample);
void AIL_set_sample_playback_rate(SNDSAMPLE *sample, s32 rate);
s32 AIL_sample_volume(SNDSAMPLE *sample);
void AIL_set_sample_volume(SNDSAMPLE *sample, s32 volume);
// Pans run from 1 (left) through 64 (the centre) to 127 (right).
constexpr s32 CENTRE_PAN = 64;
s32 AIL_sample_pan(SNDSAMPLE *sample);
void AIL_set_sample_pan(SNDSAMPLE *sample, s32 pan);
void AIL_set_sample_loop_count(SNDSAMPLE *sample, s32 count);
intptr_t AIL_sample_user_data(SNDSAMPLE *sample, u32 index);
void AIL_set_sample_user_data(SNDSAMPLE *sample, u32 index, intptr_t value);
AILSAMPLECB AIL_register_EOS_callback(SNDSAMPLE *sample, AILSAMPLECB callback);
void AIL_start_sample(SNDSAMPLE *sample);
void AIL_end_sample(SNDSAMPLE *sample);
void AIL_stop_sample(SNDSAMPLE *sample);
void AIL_resume_sample(SNDSAMPLE *sample);
s32 AIL_sample_buffer_ready(SNDSAMPLE *sample);
void AIL_load_sample_buffer(SNDSAMPLE *sample, u32 buffer, const void *data, u32 length);
// The image stays in memory while the handle plays; length is its size.
s32 AIL_set_sample_file(SNDSAMPLE *sample, const void *image, s32 block, u32 length);

MdiDriver *AIL_open_XMIDI_driver(u32 flags);
void AIL_close_XMIDI_driver(MdiDriver *driver);
MdiDriver *AIL_install_MDI_driver_file(const char *name, AilIoEnvironment *environment);
s32 AIL_install_MDI_INI(MdiDriver **driver);
void AIL_uninstall_MDI_driver(MdiDriver *driver);
void AIL_set_XMIDI_master_volume(MdiDriver *driver, s32 volume);
s32 AIL_MDI_driver_type(MdiDriver *driver);
void AIL_set_GTL_filename_prefix(const char *prefix);
SNDSEQUENCE *AIL_allocate_sequence_handle(MdiDriver *driver);
void AIL_release_sequence_handle(SNDSEQUENCE *sequence);
// The image's size bounds the walk over its chunks and what WildMidi reads.
u32 AIL_init_sequence(SNDSEQUENCE *sequence, const void *data, u32 size, s32 number);
void AIL_start_sequence(SNDSEQUENCE *sequence);
void AIL_stop_sequence(SNDSEQUENCE *sequence);
void AIL_resume_sequence(SNDSEQUENCE *sequence);
void AIL_end_sequence(SNDSEQUENCE *sequence);
u32 AIL_sequence_status(SNDSEQUENCE *sequence);

// A whole file into destination: null allocates size + 196 bytes through the
// allocator hook; AIL_FILE_READ_WITH_SIZE does too and puts the size in the
// first 4 bytes, the data after them. Null on failure (AIL_file_error).
#define AIL_FILE_READ_WITH_SIZE ((void *)(intptr_t)-1)
void *AIL_file_read(const char *name, void *destination);
void *AIL_API_file_read(const char *name, void *destination);
// The outcome of the last file read: 0, 2 out of memory, 3 cannot open, 5 cannot read.
s32 AIL_file_error(void);
void *AIL_create_wave_synthesizer(DigDriver *digital, MdiDriver *xmidi, void *library, s32 voices);
void AIL_destroy_wave_synthesizer(void *synthesizer);
