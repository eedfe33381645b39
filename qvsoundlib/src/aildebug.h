// The sound interface's call log: the file named by "AIL_DEBUG", the depth
// counter of entry-point calls, and the call and result formats of every
// logged entry point.
#pragma once
#include <cstdio>

#include "lqtypes.h"

// Declares the call log and decides which calls reach it. A logged entry point calls ail_enter,
// asks ail_call_logged with the depth it got, runs its body, asks ail_result_logged and ends with
// ail_leave. The two tests read the shared flags and AIL_indent, while an AilLogCall value picks
// the row of ail_log_formats that gives the texts. Enum and table have to stay in the same order,
// and each ail_enter needs its ail_leave, or later outermost calls are taken for nested ones.
extern FILE *AIL_debugfile;
extern s16 AIL_debug;      // 1: the log is open and outermost calls are logged
// Has no effect alone: both tests below also need AIL_debug to be nonzero.
extern s16 AIL_sys_debug;  // 1: nested calls are logged too
// Zero between calls, 1 inside the body of an outermost call, 2 inside a call made from that body.
extern s32 AIL_indent;     // nesting depth of entry-point calls

// The logged entry points, in the order of their formats.
enum AilLogCall : u8 {
    // The values start at 0 and index the table directly: AILC_set_preference is 2 and picks the
    // third row. A new entry point needs its enumerator and its row at the same position, or the
    // calls after it are logged under the wrong names.
    AILC_startup,
    AILC_shutdown,
    AILC_set_preference,
    // One of the entries with a null-text twin. For a null prefix the caller uses
    // ail_log_null_call and passes nothing after the enumerator.
    AILC_set_GTL_filename_prefix,
    AILC_set_error,
    // The null twin still prints the destination, so ail_log_null_call takes that one pointer
    // here.
    AILC_file_read,
    AILC_get_real_vect,
    AILC_set_real_vect,
    AILC_interrupt_divisor,
    // Timer handles are printed with %ld, so the handle must be passed as a long in this result
    // and in the timer calls that take one.
    AILC_register_timer,
    AILC_release_timer_handle,
    AILC_set_timer_user,
    AILC_install_driver,
    AILC_uninstall_driver,
    AILC_get_IO_environment,
    AILC_restore_USE16_ISR,
    // Status values are printed in hexadecimal, here and for sequences, while volumes, pans and
    // rates are printed in decimal.
    AILC_sample_status,
    AILC_sample_buffer_ready,
    AILC_allocate_sample_handle,
    AILC_set_sample_file,
    AILC_init_sample,
    AILC_sample_user_data,
    AILC_set_sample_user_data,
    AILC_set_sample_processor,
    AILC_set_sample_address,
    AILC_sample_playback_rate,
    AILC_set_sample_playback_rate,
    AILC_sample_volume,
    AILC_set_sample_volume,
    AILC_sample_pan,
    AILC_set_sample_pan,
    // The last argument is printed in hexadecimal and the format number before it in decimal.
    AILC_set_sample_type,
    AILC_set_sample_loop_count,
    AILC_start_sample,
    AILC_end_sample,
    AILC_stop_sample,
    AILC_resume_sample,
    AILC_release_sample_handle,
    AILC_allocate_sequence_handle,
    AILC_release_sequence_handle,
    AILC_init_sequence,
    AILC_start_sequence,
    AILC_stop_sequence,
    AILC_resume_sequence,
    AILC_end_sequence,
    AILC_set_sequence_tempo,
    AILC_set_sequence_volume,
    AILC_sequence_status,
    AILC_sequence_loop_count,
    // The only entry with two values in its result line: the call prints the sequence and two
    // pointers, and the result needs two integers, not those pointers.
    AILC_sequence_position,
    AILC_branch_index,
    AILC_map_sequence_channel,
    AILC_register_trigger_callback,
    AILC_register_sequence_callback,
    AILC_register_beat_callback,
    AILC_register_event_callback,
    AILC_register_timbre_callback,
    AILC_set_sequence_user_data,
    AILC_sequence_user_data,
    AILC_minimum_sample_buffer_size,
    AILC_load_sample_buffer,
    AILC_delay,
    AILC_background,
    AILC_set_timer_frequency,
    AILC_set_timer_period,
    AILC_start_timer,
    AILC_start_all_timers,
    AILC_stop_timer,
    AILC_release_all_timers,
    AILC_register_EOS_callback,
    AILC_call_driver,
    // With a null file name the twin prints NULL and still expects the second pointer.
    AILC_install_DIG_driver_file,
    AILC_install_DIG_INI,
    AILC_uninstall_DIG_driver,
    AILC_digital_master_volume,
    AILC_set_digital_master_volume,
    AILC_set_XMIDI_master_volume,
    AILC_MDI_driver_type,
    AILC_install_MDI_INI,
    // The text is the second argument here, so the null twin takes the pointer before it. The name
    // is still the first %s of the format, which the split in ail_log_call relies on.
    AILC_read_INI,
    AILC_lock_channel,
    AILC_release_channel,
    AILC_send_channel_voice_message,
    AILC_open_XMIDI_driver,
    AILC_close_XMIDI_driver,
    // The text is printed without quotes and the row has no null twin, so the text passed to
    // ail_log_call must not be null.
    AILC_install_MDI_driver_file,
    AILC_uninstall_MDI_driver,
    AILC_create_wave_synthesizer,
    AILC_destroy_wave_synthesizer,
    // Not an entry point: it gives the table its size and has to stay last. The enum is stored in
    // a u8, which bounds the number of entries.
    AILC_COUNT
};

// One row of the table: the texts for one entry point. The log functions take variable arguments,
// so a caller must pass exactly the number and types that the row's format names; the compiler
// does not check them, as it does for ail_log_text.
struct AilLogFormat {
    // Put in place of the first %s of Call and NullCall, so it is not passed by the caller.
    const char *Name;
    // "%s" is the name, then the arguments in order; pointers are "%p", whose
    // "0x" the C library writes itself (a null pointer reads "(nil)").
    const char *Call;
    // Has one conversion fewer than Call, because NULL stands in the text itself and the null
    // argument is left out.
    const char *NullCall;  // the call with a null text argument, or none
    // When this is null, ail_log_result writes nothing and the closing line comes from
    // ail_log_finished.
    const char *Result;    // null: "Finished\n"
};

// Rows follow the order of AilLogCall. Too many rows would not compile, but a missing one would:
// the last row would then hold null texts, and ail_log_call would search a null format. Each Call
// and NullCall must contain %s for the name.
inline constexpr AilLogFormat ail_log_formats[AILC_COUNT] = {
    {"AIL_startup", "%s()\n", nullptr, "Result = %d\n"},
    {"AIL_shutdown", "%s()\n", nullptr, nullptr},
    {"AIL_set_preference", "%s(%u,%u)\n", nullptr, "Result = %d\n"},
    {"AIL_set_GTL_filename_prefix", "%s(\"%s\")\n", "%s(NULL)\n", nullptr},
    {"AIL_set_error", "%s(\"%s\")\n", "%s(NULL)\n", nullptr},
    {"AIL_file_read", "%s(\"%s\", %p)\n", "%s(NULL, %p)\n", "Result = %p\n"},
    {"AIL_get_real_vect", "%s(%u)\n", nullptr, "Result = %p\n"},
    {"AIL_set_real_vect", "%s(%u, %p)\n", nullptr, nullptr},
    {"AIL_interrupt_divisor", "%s()\n", nullptr, "Result = %u\n"},
    {"AIL_register_timer", "%s(%p)\n", nullptr, "Result = %ld\n"},
    {"AIL_release_timer_handle", "%s(%ld)\n", nullptr, nullptr},
    {"AIL_set_timer_user", "%s(%ld, %p)\n", nullptr, "Result = %p\n"},
    {"AIL_install_driver", "%s(%p,%u)\n", nullptr, "Result = %p\n"},
    {"AIL_uninstall_driver", "%s(%p)\n", nullptr, nullptr},
    {"AIL_get_IO_environment", "%s(%p)\n", nullptr, "Result = %p\n"},
    {"AIL_restore_USE16_ISR", "%s(%d)\n", nullptr, nullptr},
    {"AIL_sample_status", "%s(%p)\n", nullptr, "Result = 0x%X\n"},
    {"AIL_sample_buffer_ready", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_allocate_sample_handle", "%s(%p)\n", nullptr, "Result = %p\n"},
    {"AIL_set_sample_file", "%s(%p, %p, %d)\n", nullptr, "Result = %d\n"},
    {"AIL_init_sample", "%s(%p)\n", nullptr, nullptr},
    {"AIL_sample_user_data", "%s(%p, %u)\n", nullptr, "Result = %d\n"},
    {"AIL_set_sample_user_data", "%s(%p, %u, %d)\n", nullptr, nullptr},
    {"AIL_set_sample_processor", "%s(%p, %u, %d)\n", nullptr, "Result = %d\n"},
    {"AIL_set_sample_address", "%s(%p, %p, %u)\n", nullptr, nullptr},
    {"AIL_sample_playback_rate", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_set_sample_playback_rate", "%s(%p, %u)\n", nullptr, nullptr},
    {"AIL_sample_volume", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_set_sample_volume", "%s(%p, %u)\n", nullptr, nullptr},
    {"AIL_sample_pan", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_set_sample_pan", "%s(%p, %u)\n", nullptr, nullptr},
    {"AIL_set_sample_type", "%s(%p, %u, 0x%x)\n", nullptr, nullptr},
    {"AIL_set_sample_loop_count", "%s(%p, %d)\n", nullptr, nullptr},
    {"AIL_start_sample", "%s(%p)\n", nullptr, nullptr},
    {"AIL_end_sample", "%s(%p)\n", nullptr, nullptr},
    {"AIL_stop_sample", "%s(%p)\n", nullptr, nullptr},
    {"AIL_resume_sample", "%s(%p)\n", nullptr, nullptr},
    {"AIL_release_sample_handle", "%s(%p)\n", nullptr, nullptr},
    {"AIL_allocate_sequence_handle", "%s(%p)\n", nullptr, "Result = %p\n"},
    {"AIL_release_sequence_handle", "%s(%p)\n", nullptr, nullptr},
    {"AIL_init_sequence", "%s(%p, %p, %d)\n", nullptr, "Result = 0x%X\n"},
    {"AIL_start_sequence", "%s(%p)\n", nullptr, nullptr},
    {"AIL_stop_sequence", "%s(%p)\n", nullptr, nullptr},
    {"AIL_resume_sequence", "%s(%p)\n", nullptr, nullptr},
    {"AIL_end_sequence", "%s(%p)\n", nullptr, nullptr},
    {"AIL_set_sequence_tempo", "%s(%p, %d, %d)\n", nullptr, nullptr},
    {"AIL_set_sequence_volume", "%s(%p, %d, %d)\n", nullptr, nullptr},
    {"AIL_sequence_status", "%s(%p)\n", nullptr, "Result = 0x%X\n"},
    {"AIL_sequence_loop_count", "%s(%p)\n", nullptr, "Result = 0x%X\n"},
    {"AIL_sequence_position", "%s(%p, %p, %p)\n", nullptr, "Results = 0x%X, 0x%X\n"},
    {"AIL_branch_index", "%s(%p, %u)\n", nullptr, nullptr},
    {"AIL_map_sequence_channel", "%s(%p, %d, %d)\n", nullptr, nullptr},
    {"AIL_register_trigger_callback", "%s(%p, %p)\n", nullptr, "Result = %p\n"},
    {"AIL_register_sequence_callback", "%s(%p, %p)\n", nullptr, "Result = %p\n"},
    {"AIL_register_beat_callback", "%s(%p, %p)\n", nullptr, "Result = %p\n"},
    {"AIL_register_event_callback", "%s(%p, %p)\n", nullptr, "Result = %p\n"},
    {"AIL_register_timbre_callback", "%s(%p, %p)\n", nullptr, "Result = %p\n"},
    {"AIL_set_sequence_user_data", "%s(%p, %d, %d)\n", nullptr, nullptr},
    {"AIL_sequence_user_data", "%s(%p, %d)\n", nullptr, "Result = 0x%X\n"},
    {"AIL_minimum_sample_buffer_size", "%s(%p, %d, %d)\n", nullptr, "Result = %d\n"},
    {"AIL_load_sample_buffer", "%s(%p, %d, %p, %u)\n", nullptr, nullptr},
    {"AIL_delay", "%s(%d)\n", nullptr, nullptr},
    {"AIL_background", "%s()\n", nullptr, "Result = %d\n"},
    {"AIL_set_timer_frequency", "%s(%ld, %u)\n", nullptr, nullptr},
    {"AIL_set_timer_period", "%s(%ld, %u)\n", nullptr, nullptr},
    {"AIL_start_timer", "%s(%ld)\n", nullptr, nullptr},
    {"AIL_start_all_timers", "%s()\n", nullptr, nullptr},
    {"AIL_stop_timer", "%s(%ld)\n", nullptr, nullptr},
    {"AIL_release_all_timers", "%s()\n", nullptr, nullptr},
    {"AIL_register_EOS_callback", "%s(%p, %p)\n", nullptr, "Result = %p\n"},
    {"AIL_call_driver", "%s(%p,%d,%p,%p)\n", nullptr, "Result = %d\n"},
    {"AIL_install_DIG_driver_file", "%s(\"%s\", %p)\n", "%s(NULL, %p)\n", "Result = %p\n"},
    {"AIL_install_DIG_INI", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_uninstall_DIG_driver", "%s(%p)\n", nullptr, nullptr},
    {"AIL_digital_master_volume", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_set_digital_master_volume", "%s(%p, %d)\n", nullptr, nullptr},
    {"AIL_set_XMIDI_master_volume", "%s(%p, %d)\n", nullptr, nullptr},
    {"AIL_MDI_driver_type", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_install_MDI_INI", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_read_INI", "%s(%p, \"%s\")\n", "%s(%p, NULL)\n", "Result = %d\n"},
    {"AIL_lock_channel", "%s(%p)\n", nullptr, "Result = %d\n"},
    {"AIL_release_channel", "%s(%p, %d)\n", nullptr, nullptr},
    {"AIL_send_channel_voice_message", "%s(%p, %p, %d, %d, %d)\n", nullptr, nullptr},
    {"AIL_open_XMIDI_driver", "%s(0x%X)\n", nullptr, "Result = %p\n"},
    {"AIL_close_XMIDI_driver", "%s(%p)\n", nullptr, nullptr},
    {"AIL_install_MDI_driver_file", "%s(%s,%p)\n", nullptr, "Result = %p\n"},
    {"AIL_uninstall_MDI_driver", "%s(%p)\n", nullptr, nullptr},
    {"AIL_create_wave_synthesizer", "%s(%p,%p,%p,%d)\n", nullptr, "Result = %p\n"},
    {"AIL_destroy_wave_synthesizer", "%s(%p)\n", nullptr, nullptr},
};

// Opens the log when "AIL_DEBUG" names a file (closing an earlier one) and
// decides the logging for this start of the interface.
void ail_log_start(void);
// Also clears AIL_debug, so both tests below fail from then on; calling it with no log open is
// harmless.
void ail_log_close(void);
// Writes a call line, its null-text twin, a result line, "Finished".
void ail_log_call(AilLogCall call, ...);
// Writes nothing for an entry whose NullCall is null.
void ail_log_null_call(AilLogCall call, ...);
// Pass the result in the type the row's format expects, such as a long for %ld.
void ail_log_result(AilLogCall call, ...);
// Stands in for the result line of entries that have no Result format.
void ail_log_finished(void);
// A line of the interface's own while the log is open.
void ail_log_text(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The family of a logged entry point: ail_enter before the body gives the
// depth the call was made at; ail_result_logged after it tells whether the
// result line is wanted; ail_leave ends the call.
inline s32 ail_enter(void) { return AIL_indent++; }
// Takes the depth that ail_enter returned, which is the count before the increment: 0 for an
// outermost call, 1 for a call made inside it. With AIL_sys_debug at 0 only depth 0 passes.
inline bool ail_call_logged(s32 depth) { return AIL_debug != 0 && (depth == 0 || AIL_sys_debug != 0); }
// Has to be asked before ail_leave. The counter still includes the running call, so an outermost
// call is seen as 1 here where ail_call_logged saw 0; a nested call sees 2 and is logged only with
// AIL_sys_debug.
inline bool ail_result_logged(void) { return AIL_debug != 0 && (AIL_indent == 1 || AIL_sys_debug != 0); }
// Needed on each way out of an entry point, early returns included.
inline void ail_leave(void) { AIL_indent--; }
