// The sound interface's public entry points. Each forwards to its body and
// may write its call and result into the call log; the bodies call one
// another only through these, so that the log can show nested calls.
#include "ail.h"

#include "aildebug.h"
#include "ailwav.h"
#include "mssdig.h"
#include "msssys.h"
#include "mssxmidi.h"

// The family: the call line when the call is made from outside the
// interface (or nested logging is on), the result or "Finished" line, and
// the depth back.
#define AIL_LOG_ENTER(call, ...)                                                                                   \
    const s32 ail_depth = ail_enter();                                                                             \
    if (ail_call_logged(ail_depth))                                                                                \
    ail_log_call(call __VA_OPT__(, ) __VA_ARGS__)
// The single do-while statement lets the macro stand where one statement is expected. The result
// test comes before ail_leave, so it sees this call's depth, and ail_leave runs whether or not
// anything was logged; without it the depth would grow with each call.
#define AIL_LOG_FINISHED()                                                                                         \
    do {                                                                                                           \
        if (ail_result_logged())                                                                                   \
            ail_log_finished();                                                                                    \
        ail_leave();                                                                                               \
    } while (0)
// The value passed is evaluated only when the result is logged, so it must have no side effects
// that the caller depends on. Callers keep the body's result in a local, log that, and return the
// same local after the depth has been put back.
#define AIL_LOG_RESULT(call, ...)                                                                                  \
    do {                                                                                                           \
        if (ail_result_logged())                                                                                   \
            ail_log_result(call, __VA_ARGS__);                                                                     \
        ail_leave();                                                                                               \
    } while (0)

namespace {

// Real-mode vectors have no counterpart here: a read gives null for every number, and the write
// below drops its arguments, so a value written is not read back.
void *AIL2OAL_API_get_real_vect(u32 vector)
{
    (void)vector;
    return nullptr;
}

void AIL2OAL_API_set_real_vect(u32 vector, void *address)
{
    (void)vector;
    (void)address;
}

// Creation yields null whatever drivers, library or voice count are passed. Callers of the public
// entry point must therefore be ready to go on without a synthesizer, and the matching destroy has
// nothing to release.
void *AIL2OAL_API_create_wave_synthesizer(DigDriver *digital, MdiDriver *xmidi, void *library, s32 voices)
{
    (void)digital, (void)xmidi, (void)library, (void)voices;
    return nullptr;
}

void AIL2OAL_API_destroy_wave_synthesizer(void *synthesizer) { (void)synthesizer; }

} // namespace

// Interrupts are not touched. The 0 is only a token to hand to AIL_restore_interrupts, which
// ignores it, so the pair gives no mutual exclusion. Neither function logs or changes the depth.
u32 AIL_disable_interrupts(void) { return 0; }

void AIL_restore_interrupts(u32 state) { (void)state; }

s32 AIL_startup(void)
{
    // The log is started before AIL_debug and AIL_sys_debug are read, so the tests below see the
    // flags as ail_log_start leaves them.
    ail_log_start();
    // The depth is set outright instead of being raised by ail_enter, so a startup begins at depth
    // 1 whatever an earlier run left behind. The ail_leave at the end balances it.
    AIL_indent = 1;
    // The call line needs both flags, while the result line needs AIL_debug alone. With only
    // AIL_debug set, the log shows the result of the startup without its call.
    if (AIL_sys_debug && AIL_debug)
        ail_log_call(AILC_startup);
    s32 r = AIL2OAL_API_startup();
    if (AIL_debug)
        ail_log_result(AILC_startup, r);
    ail_leave();
    return r;
}

void AIL_shutdown(void)
{
    // The macro declares the local ail_depth and ends in an if statement that the semicolon here
    // completes. It can therefore be used once per scope, and it must come before the body so that
    // the call line precedes any nested ones.
    AIL_LOG_ENTER(AILC_shutdown);
    AIL2OAL_API_shutdown();
    // Written out instead of using AIL_LOG_FINISHED, because the log has to be closed after its
    // last line is written. The depth is put back after that, as everywhere else.
    if (ail_result_logged()) {
        ail_log_finished();
        ail_log_close();
    }
    ail_leave();
}

void AIL_set_error(const char *text)
{
    // The enter step is spelled out because a null text takes another logging route, which passes
    // no string to be printed. The body receives the pointer unchanged in both cases, null
    // included.
    const s32 ail_depth = ail_enter();
    if (ail_call_logged(ail_depth)) {
        if (text != nullptr)
            ail_log_call(AILC_set_error, text);
        else
            ail_log_null_call(AILC_set_error);
    }
    AIL2OAL_API_set_error(text);
    AIL_LOG_FINISHED();
}

void AIL_set_GTL_filename_prefix(const char *prefix)
{
    // A null prefix is logged through the null form, as in AIL_set_error, and is still handed to
    // the body.
    const s32 ail_depth = ail_enter();
    if (ail_call_logged(ail_depth)) {
        if (prefix != nullptr)
            ail_log_call(AILC_set_GTL_filename_prefix, prefix);
        else
            ail_log_null_call(AILC_set_GTL_filename_prefix);
    }
    AIL2OAL_API_set_GTL_filename_prefix(prefix);
    AIL_LOG_FINISHED();
}

void *AIL_file_read(const char *name, void *destination)
{
    // Only the name decides between the two log forms. The destination is logged as an address in
    // both, so a null destination needs no case of its own.
    const s32 ail_depth = ail_enter();
    if (ail_call_logged(ail_depth)) {
        if (name != nullptr)
            ail_log_call(AILC_file_read, name, destination);
        else
            ail_log_null_call(AILC_file_read, destination);
    }
    void *r = AIL_API_file_read(name, destination);
    AIL_LOG_RESULT(AILC_file_read, r);
    return r;
}

s32 AIL_read_INI(AilIniRecord *record, const char *name)
{
    const s32 ail_depth = ail_enter();
    if (ail_call_logged(ail_depth)) {
        if (name != nullptr)
            ail_log_call(AILC_read_INI, (void *)record, name);
        else
            ail_log_null_call(AILC_read_INI, (void *)record);
    }
    s32 r = AIL2OAL_API_read_INI(record, name);
    // The record is read only after a nonzero result, since a failed read gives no ground for
    // trusting its fields. These lines are written before the result line and before ail_leave, so
    // they belong to this call's depth.
    if (r != 0 && ail_result_logged()) {
        ail_log_text("Driver = %s\n", record->driver_name);
        ail_log_text("Device = %s\n", record->device_name);
        // The port is cut to 16 bits before it is widened, so it prints as at most four hex
        // digits: 544 prints as 220, and a port held as -1 would print as FFFF, not FFFFFFFF.
        ail_log_text("IO     = %X\n", (unsigned)(u16)record->IO.IO);
        ail_log_text("IRQ    = %d\n", (int)record->IO.IRQ);
        ail_log_text("DMA_8  = %d\n", (int)record->IO.DMA_8_bit);
        ail_log_text("DMA_16 = %d\n", (int)record->IO.DMA_16_bit);
    }
    AIL_LOG_RESULT(AILC_read_INI, r);
    return r;
}

DigDriver *AIL_install_DIG_driver_file(const char *name, AilIoEnvironment *environment)
{
    // MSSLOWSOUNDOPEN calls this for one file name after another and stops at the first result
    // that is not null, so null has to remain the sign of failure.
    const s32 ail_depth = ail_enter();
    if (ail_call_logged(ail_depth)) {
        if (name != nullptr)
            ail_log_call(AILC_install_DIG_driver_file, name, (void *)environment);
        else
            ail_log_null_call(AILC_install_DIG_driver_file, (void *)environment);
    }
    DigDriver *r = AIL2OAL_API_install_DIG_driver_file(name, environment);
    AIL_LOG_RESULT(AILC_install_DIG_driver_file, (void *)r);
    return r;
}

MdiDriver *AIL_install_MDI_driver_file(const char *name, AilIoEnvironment *environment)
{
    // Here a null name is replaced by the text NULL for the log only; the body still gets the null
    // pointer. The choice sits in the macro's arguments, so it is made only when the call is
    // logged.
    AIL_LOG_ENTER(AILC_install_MDI_driver_file, name != nullptr ? name : "NULL", (void *)environment);
    MdiDriver *r = AIL2OAL_API_install_MDI_driver_file(name, environment);
    AIL_LOG_RESULT(AILC_install_MDI_driver_file, (void *)r);
    return r;
}

void *AIL_create_wave_synthesizer(DigDriver *digital, MdiDriver *xmidi, void *library, s32 voices)
{
    // The body is the local stub, so the result logged and returned is null for any arguments.
    AIL_LOG_ENTER(AILC_create_wave_synthesizer, (void *)digital, (void *)xmidi, library, voices);
    void *r = AIL2OAL_API_create_wave_synthesizer(digital, xmidi, library, voices);
    AIL_LOG_RESULT(AILC_create_wave_synthesizer, r);
    return r;
}

void AIL_destroy_wave_synthesizer(void *synthesizer)
{
    // The pointer is logged but otherwise unused, so passing the null that the create call returns
    // is harmless.
    AIL_LOG_ENTER(AILC_destroy_wave_synthesizer, synthesizer);
    AIL2OAL_API_destroy_wave_synthesizer(synthesizer);
    AIL_LOG_FINISHED();
}

// --- The rest of the family, one pattern each

s32 AIL_set_preference(u32 number, s32 value)
{
    // The value is signed for the body but unsigned for the log, so a preference of -1 is recorded
    // by its bit pattern, 0xFFFFFFFF. The body's own result is returned, not the value passed in.
    AIL_LOG_ENTER(AILC_set_preference, number, (u32)value);
    s32 r = AIL2OAL_API_set_preference(number, value);
    AIL_LOG_RESULT(AILC_set_preference, r);
    return r;
}

void *AIL_get_real_vect(u32 vector)
{
    // The result is null for every vector number, because the body is a stub.
    AIL_LOG_ENTER(AILC_get_real_vect, vector);
    void *r = AIL2OAL_API_get_real_vect(vector);
    AIL_LOG_RESULT(AILC_get_real_vect, r);
    return r;
}

void AIL_set_real_vect(u32 vector, void *address)
{
    // The call leaves a trace in the log but stores nothing, so a later AIL_get_real_vect still
    // answers null.
    AIL_LOG_ENTER(AILC_set_real_vect, vector, address);
    AIL2OAL_API_set_real_vect(vector, address);
    AIL_LOG_FINISHED();
}

u32 AIL_interrupt_divisor(void)
{
    AIL_LOG_ENTER(AILC_interrupt_divisor);
    u32 r = AIL2OAL_API_interrupt_divisor();
    AIL_LOG_RESULT(AILC_interrupt_divisor, r);
    return r;
}

HTIMER AIL_register_timer(AILTIMERCB callback)
{
    // The function pointer is cast so that the log can record it as an address. A negative handle
    // means that no timer was registered, and MSSSMACKTIMERSETUP checks for that before it sets a
    // frequency or starts the timer.
    AIL_LOG_ENTER(AILC_register_timer, (void *)callback);
    HTIMER r = AIL2OAL_API_register_timer(callback);
    AIL_LOG_RESULT(AILC_register_timer, (long)r);
    return r;
}

void AIL_release_timer_handle(HTIMER timer)
{
    // A released handle must not be used again; MSSSMACKTIMERDONE sets its copy back to -1 for
    // that reason.
    AIL_LOG_ENTER(AILC_release_timer_handle, (long)timer);
    AIL2OAL_API_release_timer_handle(timer);
    AIL_LOG_FINISHED();
}

void *AIL_set_timer_user(HTIMER timer, void *value)
{
    // The pointer returned is the one the body gives back, not necessarily the value just passed
    // in.
    AIL_LOG_ENTER(AILC_set_timer_user, (long)timer, value);
    void *r = AIL2OAL_API_set_timer_user(timer, value);
    AIL_LOG_RESULT(AILC_set_timer_user, r);
    return r;
}

void AIL_set_timer_frequency(HTIMER timer, u32 hertz)
{
    // The rate is given in ticks per second, while AIL_set_timer_period takes the length of one
    // tick. A frequency of 200 and a period of 5000 microseconds describe the same speed.
    AIL_LOG_ENTER(AILC_set_timer_frequency, (long)timer, hertz);
    AIL2OAL_API_set_timer_frequency(timer, hertz);
    AIL_LOG_FINISHED();
}

void AIL_set_timer_period(HTIMER timer, u32 microseconds)
{
    AIL_LOG_ENTER(AILC_set_timer_period, (long)timer, microseconds);
    AIL2OAL_API_set_timer_period(timer, microseconds);
    AIL_LOG_FINISHED();
}

void AIL_start_timer(HTIMER timer)
{
    AIL_LOG_ENTER(AILC_start_timer, (long)timer);
    AIL2OAL_API_start_timer(timer);
    AIL_LOG_FINISHED();
}

void AIL_start_all_timers(void)
{
    AIL_LOG_ENTER(AILC_start_all_timers);
    AIL2OAL_API_start_all_timers();
    AIL_LOG_FINISHED();
}

void AIL_stop_timer(HTIMER timer)
{
    AIL_LOG_ENTER(AILC_stop_timer, (long)timer);
    AIL2OAL_API_stop_timer(timer);
    AIL_LOG_FINISHED();
}

void AIL_release_all_timers(void)
{
    AIL_LOG_ENTER(AILC_release_all_timers);
    AIL2OAL_API_release_all_timers();
    AIL_LOG_FINISHED();
}

s32 AIL_background(void)
{
    // The depth stays raised while the body runs, so an interface call made from inside it counts
    // as nested and is logged only when nested logging is on.
    AIL_LOG_ENTER(AILC_background);
    s32 r = AIL2OAL_API_background();
    AIL_LOG_RESULT(AILC_background, r);
    return r;
}

void AIL_delay(s32 ticks)
{
    // Interface calls made while the body waits are nested ones for the log, and this call's
    // Finished line comes after them.
    AIL_LOG_ENTER(AILC_delay, ticks);
    AIL2OAL_API_delay(ticks);
    AIL_LOG_FINISHED();
}

AilDriver *AIL_install_driver(const u8 *image, u32 size)
{
    // The image is logged by address and size only; its bytes do not go into the log.
    AIL_LOG_ENTER(AILC_install_driver, (const void *)image, size);
    AilDriver *r = AIL2OAL_API_install_driver(image, size);
    AIL_LOG_RESULT(AILC_install_driver, (void *)r);
    return r;
}

void AIL_uninstall_driver(AilDriver *driver)
{
    AIL_LOG_ENTER(AILC_uninstall_driver, (void *)driver);
    AIL2OAL_API_uninstall_driver(driver);
    AIL_LOG_FINISHED();
}

AilIoEnvironment *AIL_get_IO_environment(AilDriver *driver)
{
    AIL_LOG_ENTER(AILC_get_IO_environment, (void *)driver);
    AilIoEnvironment *r = AIL2OAL_API_get_IO_environment(driver);
    AIL_LOG_RESULT(AILC_get_IO_environment, (void *)r);
    return r;
}

void AIL_restore_USE16_ISR(s32 irq)
{
    AIL_LOG_ENTER(AILC_restore_USE16_ISR, irq);
    AIL2OAL_API_restore_USE16_ISR(irq);
    AIL_LOG_FINISHED();
}

s32 AIL_call_driver(AilDriver *driver, s32 function, u16 *in, u16 *out)
{
    // Both register blocks are logged as addresses. Their contents are not recorded, so the log
    // cannot show what the driver was asked or what it put into the output block.
    AIL_LOG_ENTER(AILC_call_driver, (void *)driver, function, (void *)in, (void *)out);
    s32 r = AIL2OAL_API_call_driver(driver, function, in, out);
    AIL_LOG_RESULT(AILC_call_driver, r);
    return r;
}

s32 AIL_install_DIG_INI(DigDriver **driver)
{
    // Success and driver travel separately: the return value is the status, and the driver comes
    // back through the pointer. The log holds the address of that pointer, not the driver stored
    // there.
    AIL_LOG_ENTER(AILC_install_DIG_INI, (void *)driver);
    s32 r = AIL2OAL_API_install_DIG_INI(driver);
    AIL_LOG_RESULT(AILC_install_DIG_INI, r);
    return r;
}

void AIL_uninstall_DIG_driver(DigDriver *driver)
{
    AIL_LOG_ENTER(AILC_uninstall_DIG_driver, (void *)driver);
    AIL2OAL_API_uninstall_DIG_driver(driver);
    AIL_LOG_FINISHED();
}

s32 AIL_digital_master_volume(DigDriver *driver)
{
    AIL_LOG_ENTER(AILC_digital_master_volume, (void *)driver);
    s32 r = AIL2OAL_API_digital_master_volume(driver);
    AIL_LOG_RESULT(AILC_digital_master_volume, r);
    return r;
}

void AIL_set_digital_master_volume(DigDriver *driver, s32 volume)
{
    AIL_LOG_ENTER(AILC_set_digital_master_volume, (void *)driver, volume);
    AIL2OAL_API_set_digital_master_volume(driver, volume);
    AIL_LOG_FINISHED();
}

s32 AIL_minimum_sample_buffer_size(DigDriver *driver, s32 rate, s32 format)
{
    // The result is signed. MSSLOWSOUNDOPEN widens it to 64 bits before rounding it up, and
    // refuses the track when the rounded size is out of range.
    AIL_LOG_ENTER(AILC_minimum_sample_buffer_size, (void *)driver, rate, format);
    s32 r = AIL2OAL_API_minimum_sample_buffer_size(driver, rate, format);
    AIL_LOG_RESULT(AILC_minimum_sample_buffer_size, r);
    return r;
}

SNDSAMPLE *AIL_allocate_sample_handle(DigDriver *driver)
{
    // Null tells the caller that no handle could be had. MSSLOWSOUNDOPEN then gives back its
    // buffer and refuses the track, so this result must not be turned into an error of another
    // kind.
    AIL_LOG_ENTER(AILC_allocate_sample_handle, (void *)driver);
    SNDSAMPLE *r = AIL2OAL_API_allocate_sample_handle(driver);
    AIL_LOG_RESULT(AILC_allocate_sample_handle, (void *)r);
    return r;
}

void AIL_release_sample_handle(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_release_sample_handle, (void *)sample);
    AIL2OAL_API_release_sample_handle(sample);
    AIL_LOG_FINISHED();
}

void AIL_init_sample(SNDSAMPLE *sample)
{
    // This comes before the type, rate, volume and pan calls, since it resets what they set. The
    // movie hooks do so in doinit, both on opening and after a purge.
    AIL_LOG_ENTER(AILC_init_sample, (void *)sample);
    AIL2OAL_API_init_sample(sample);
    AIL_LOG_FINISHED();
}

u32 AIL_sample_status(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_sample_status, (void *)sample);
    u32 r = AIL2OAL_API_sample_status(sample);
    AIL_LOG_RESULT(AILC_sample_status, r);
    return r;
}

s32 AIL_set_sample_processor(SNDSAMPLE *sample, u32 stage, s32 processor)
{
    AIL_LOG_ENTER(AILC_set_sample_processor, (void *)sample, stage, processor);
    s32 r = AIL2OAL_API_set_sample_processor(sample, stage, processor);
    AIL_LOG_RESULT(AILC_set_sample_processor, r);
    return r;
}

void AIL_set_sample_address(SNDSAMPLE *sample, const void *data, u32 length)
{
    AIL_LOG_ENTER(AILC_set_sample_address, (void *)sample, data, length);
    AIL2OAL_API_set_sample_address(sample, data, length);
    AIL_LOG_FINISHED();
}

void AIL_set_sample_type(SNDSAMPLE *sample, s32 format, u32 flags)
{
    // The format is logged as unsigned, which suits a value made of or-ed bits, and reaches the
    // body as the signed number it came in as.
    AIL_LOG_ENTER(AILC_set_sample_type, (void *)sample, (u32)format, flags);
    AIL2OAL_API_set_sample_type(sample, format, flags);
    AIL_LOG_FINISHED();
}

s32 AIL_sample_playback_rate(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_sample_playback_rate, (void *)sample);
    s32 r = AIL2OAL_API_sample_playback_rate(sample);
    AIL_LOG_RESULT(AILC_sample_playback_rate, r);
    return r;
}

void AIL_set_sample_playback_rate(SNDSAMPLE *sample, s32 rate)
{
    // The rate passes to the body with no range check here. The cast to unsigned affects only the
    // log, where a negative rate would show as a large number.
    AIL_LOG_ENTER(AILC_set_sample_playback_rate, (void *)sample, (u32)rate);
    AIL2OAL_API_set_sample_playback_rate(sample, rate);
    AIL_LOG_FINISHED();
}

s32 AIL_sample_volume(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_sample_volume, (void *)sample);
    s32 r = AIL2OAL_API_sample_volume(sample);
    AIL_LOG_RESULT(AILC_sample_volume, r);
    return r;
}

void AIL_set_sample_volume(SNDSAMPLE *sample, s32 volume)
{
    AIL_LOG_ENTER(AILC_set_sample_volume, (void *)sample, (u32)volume);
    AIL2OAL_API_set_sample_volume(sample, volume);
    AIL_LOG_FINISHED();
}

s32 AIL_sample_pan(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_sample_pan, (void *)sample);
    s32 r = AIL2OAL_API_sample_pan(sample);
    AIL_LOG_RESULT(AILC_sample_pan, r);
    return r;
}

void AIL_set_sample_pan(SNDSAMPLE *sample, s32 pan)
{
    AIL_LOG_ENTER(AILC_set_sample_pan, (void *)sample, (u32)pan);
    AIL2OAL_API_set_sample_pan(sample, pan);
    AIL_LOG_FINISHED();
}

void AIL_set_sample_loop_count(SNDSAMPLE *sample, s32 count)
{
    AIL_LOG_ENTER(AILC_set_sample_loop_count, (void *)sample, count);
    AIL2OAL_API_set_sample_loop_count(sample, count);
    AIL_LOG_FINISHED();
}

intptr_t AIL_sample_user_data(SNDSAMPLE *sample, u32 index)
{
    // The full pointer-sized value is returned, but the log gets it cast to int. Where pointers
    // have 64 bits, 0x100000005 is logged as 5, so a logged value need not equal the one stored.
    AIL_LOG_ENTER(AILC_sample_user_data, (void *)sample, index);
    intptr_t r = AIL2OAL_API_sample_user_data(sample, index);
    AIL_LOG_RESULT(AILC_sample_user_data, (int)r);
    return r;
}

void AIL_set_sample_user_data(SNDSAMPLE *sample, u32 index, intptr_t value)
{
    // Values here may be pointers: doinit stores the track itself in slot 0. The body gets the
    // full width, and only the log sees the value narrowed to int.
    AIL_LOG_ENTER(AILC_set_sample_user_data, (void *)sample, index, (int)value);
    AIL2OAL_API_set_sample_user_data(sample, index, value);
    AIL_LOG_FINISHED();
}

AILSAMPLECB AIL_register_EOS_callback(SNDSAMPLE *sample, AILSAMPLECB callback)
{
    // The result is a callback handed back by the body, logged as an address. A caller that wants
    // to restore it later has to keep it.
    AIL_LOG_ENTER(AILC_register_EOS_callback, (void *)sample, (void *)callback);
    AILSAMPLECB r = AIL2OAL_API_register_EOS_callback(sample, callback);
    AIL_LOG_RESULT(AILC_register_EOS_callback, (void *)r);
    return r;
}

void AIL_start_sample(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_start_sample, (void *)sample);
    AIL2OAL_API_start_sample(sample);
    AIL_LOG_FINISHED();
}

void AIL_end_sample(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_end_sample, (void *)sample);
    AIL2OAL_API_end_sample(sample);
    AIL_LOG_FINISHED();
}

void AIL_stop_sample(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_stop_sample, (void *)sample);
    AIL2OAL_API_stop_sample(sample);
    AIL_LOG_FINISHED();
}

void AIL_resume_sample(SNDSAMPLE *sample)
{
    AIL_LOG_ENTER(AILC_resume_sample, (void *)sample);
    AIL2OAL_API_resume_sample(sample);
    AIL_LOG_FINISHED();
}

s32 AIL_sample_buffer_ready(SNDSAMPLE *sample)
{
    // A result of 0 or 1 names the half that can take data, and a negative one means that neither
    // can. Callers must test the sign before using it as an index, as MSSLOWSOUNDCHECK does.
    AIL_LOG_ENTER(AILC_sample_buffer_ready, (void *)sample);
    s32 r = AIL2OAL_API_sample_buffer_ready(sample);
    AIL_LOG_RESULT(AILC_sample_buffer_ready, r);
    return r;
}

void AIL_load_sample_buffer(SNDSAMPLE *sample, u32 buffer, const void *data, u32 length)
{
    // The buffer number should be one that AIL_sample_buffer_ready has just returned. The data
    // must stay in place until it has been played, which is why each movie track keeps its double
    // buffer until it is closed.
    AIL_LOG_ENTER(AILC_load_sample_buffer, (void *)sample, (int)buffer, data, length);
    AIL2OAL_API_load_sample_buffer(sample, buffer, data, length);
    AIL_LOG_FINISHED();
}

s32 AIL_set_sample_file(SNDSAMPLE *sample, const void *image, s32 block, u32 length)
{
    // The length goes to the body but not to the log line, which holds only the sample, the image
    // and the block.
    AIL_LOG_ENTER(AILC_set_sample_file, (void *)sample, image, block);
    s32 r = AIL2OAL_API_set_sample_file(sample, image, block, length);
    AIL_LOG_RESULT(AILC_set_sample_file, r);
    return r;
}

MdiDriver *AIL_open_XMIDI_driver(u32 flags)
{
    AIL_LOG_ENTER(AILC_open_XMIDI_driver, flags);
    MdiDriver *r = AIL2OAL_API_open_XMIDI_driver(flags);
    AIL_LOG_RESULT(AILC_open_XMIDI_driver, (void *)r);
    return r;
}

void AIL_close_XMIDI_driver(MdiDriver *driver)
{
    AIL_LOG_ENTER(AILC_close_XMIDI_driver, (void *)driver);
    AIL2OAL_API_close_XMIDI_driver(driver);
    AIL_LOG_FINISHED();
}

s32 AIL_install_MDI_INI(MdiDriver **driver)
{
    // As with AIL_install_DIG_INI, the return value is the status and the driver arrives through
    // the pointer, whose own address is what the log shows.
    AIL_LOG_ENTER(AILC_install_MDI_INI, (void *)driver);
    s32 r = AIL2OAL_API_install_MDI_INI(driver);
    AIL_LOG_RESULT(AILC_install_MDI_INI, r);
    return r;
}

void AIL_uninstall_MDI_driver(MdiDriver *driver)
{
    AIL_LOG_ENTER(AILC_uninstall_MDI_driver, (void *)driver);
    AIL2OAL_API_uninstall_MDI_driver(driver);
    AIL_LOG_FINISHED();
}

void AIL_set_XMIDI_master_volume(MdiDriver *driver, s32 volume)
{
    AIL_LOG_ENTER(AILC_set_XMIDI_master_volume, (void *)driver, volume);
    AIL2OAL_API_set_XMIDI_master_volume(driver, volume);
    AIL_LOG_FINISHED();
}

s32 AIL_MDI_driver_type(MdiDriver *driver)
{
    AIL_LOG_ENTER(AILC_MDI_driver_type, (void *)driver);
    s32 r = AIL2OAL_API_MDI_driver_type(driver);
    AIL_LOG_RESULT(AILC_MDI_driver_type, r);
    return r;
}

SNDSEQUENCE *AIL_allocate_sequence_handle(MdiDriver *driver)
{
    AIL_LOG_ENTER(AILC_allocate_sequence_handle, (void *)driver);
    SNDSEQUENCE *r = AIL2OAL_API_allocate_sequence_handle(driver);
    AIL_LOG_RESULT(AILC_allocate_sequence_handle, (void *)r);
    return r;
}

void AIL_release_sequence_handle(SNDSEQUENCE *sequence)
{
    AIL_LOG_ENTER(AILC_release_sequence_handle, (void *)sequence);
    AIL2OAL_API_release_sequence_handle(sequence);
    AIL_LOG_FINISHED();
}

u32 AIL_init_sequence(SNDSEQUENCE *sequence, const void *data, u32 size, s32 number)
{
    // The size is passed to the body but left out of the log line, so a logged call shows the data
    // address and the sequence number alone.
    AIL_LOG_ENTER(AILC_init_sequence, (void *)sequence, data, number);
    u32 r = AIL2OAL_API_init_sequence(sequence, data, size, number);
    AIL_LOG_RESULT(AILC_init_sequence, r);
    return r;
}

void AIL_start_sequence(SNDSEQUENCE *sequence)
{
    AIL_LOG_ENTER(AILC_start_sequence, (void *)sequence);
    AIL2OAL_API_start_sequence(sequence);
    AIL_LOG_FINISHED();
}

void AIL_stop_sequence(SNDSEQUENCE *sequence)
{
    AIL_LOG_ENTER(AILC_stop_sequence, (void *)sequence);
    AIL2OAL_API_stop_sequence(sequence);
    AIL_LOG_FINISHED();
}

void AIL_resume_sequence(SNDSEQUENCE *sequence)
{
    AIL_LOG_ENTER(AILC_resume_sequence, (void *)sequence);
    AIL2OAL_API_resume_sequence(sequence);
    AIL_LOG_FINISHED();
}

void AIL_end_sequence(SNDSEQUENCE *sequence)
{
    AIL_LOG_ENTER(AILC_end_sequence, (void *)sequence);
    AIL2OAL_API_end_sequence(sequence);
    AIL_LOG_FINISHED();
}

u32 AIL_sequence_status(SNDSEQUENCE *sequence)
{
    AIL_LOG_ENTER(AILC_sequence_status, (void *)sequence);
    u32 r = AIL2OAL_API_sequence_status(sequence);
    AIL_LOG_RESULT(AILC_sequence_status, r);
    return r;
}

void AIL_set_sequence_volume(SNDSEQUENCE *sequence, s32 volume, s32 ms)
{
    // The last argument is a time in milliseconds, so it is not interchangeable with the volume
    // before it, although both are plain signed numbers. AIL_set_sequence_tempo has the same
    // order.
    AIL_LOG_ENTER(AILC_set_sequence_volume, (void *)sequence, volume, ms);
    AIL2OAL_API_set_sequence_volume(sequence, volume, ms);
    AIL_LOG_FINISHED();
}

void AIL_set_sequence_tempo(SNDSEQUENCE *sequence, s32 tempo, s32 ms)
{
    AIL_LOG_ENTER(AILC_set_sequence_tempo, (void *)sequence, tempo, ms);
    AIL2OAL_API_set_sequence_tempo(sequence, tempo, ms);
    AIL_LOG_FINISHED();
}

s32 AIL_sequence_loop_count(SNDSEQUENCE *sequence)
{
    AIL_LOG_ENTER(AILC_sequence_loop_count, (void *)sequence);
    s32 r = AIL2OAL_API_sequence_loop_count(sequence);
    AIL_LOG_RESULT(AILC_sequence_loop_count, r);
    return r;
}

void AIL_sequence_position(SNDSEQUENCE *sequence, s32 *beat, s32 *bar)
{
    AIL_LOG_ENTER(AILC_sequence_position, (void *)sequence, (void *)beat, (void *)bar);
    // The body must run before the result line, which reads the two outputs it fills. A null
    // pointer for either is passed on as it is, and the null tests below guard only the logging.
    AIL2OAL_API_sequence_position(sequence, beat, bar);
    // The results are the two outputs; one not asked for counts 0.
    AIL_LOG_RESULT(AILC_sequence_position, (unsigned)(beat != nullptr ? *beat : 0),
        (unsigned)(bar != nullptr ? *bar : 0));
}

void AIL_branch_index(SNDSEQUENCE *sequence, u32 marker)
{
    AIL_LOG_ENTER(AILC_branch_index, (void *)sequence, marker);
    AIL2OAL_API_branch_index(sequence, marker);
    AIL_LOG_FINISHED();
}

void AIL_map_sequence_channel(SNDSEQUENCE *sequence, s32 logical, s32 physical)
{
    // The logical channel comes first and the physical one second. Both have the same type, so the
    // compiler will not notice a swap.
    AIL_LOG_ENTER(AILC_map_sequence_channel, (void *)sequence, logical, physical);
    AIL2OAL_API_map_sequence_channel(sequence, logical, physical);
    AIL_LOG_FINISHED();
}

AILTRIGGERCB AIL_register_trigger_callback(SNDSEQUENCE *sequence, AILTRIGGERCB callback)
{
    AIL_LOG_ENTER(AILC_register_trigger_callback, (void *)sequence, (void *)callback);
    AILTRIGGERCB r = AIL2OAL_API_register_trigger_callback(sequence, callback);
    AIL_LOG_RESULT(AILC_register_trigger_callback, (void *)r);
    return r;
}

AILSEQUENCECB AIL_register_sequence_callback(SNDSEQUENCE *sequence, AILSEQUENCECB callback)
{
    AIL_LOG_ENTER(AILC_register_sequence_callback, (void *)sequence, (void *)callback);
    AILSEQUENCECB r = AIL2OAL_API_register_sequence_callback(sequence, callback);
    AIL_LOG_RESULT(AILC_register_sequence_callback, (void *)r);
    return r;
}

AILBEATCB AIL_register_beat_callback(SNDSEQUENCE *sequence, AILBEATCB callback)
{
    AIL_LOG_ENTER(AILC_register_beat_callback, (void *)sequence, (void *)callback);
    AILBEATCB r = AIL2OAL_API_register_beat_callback(sequence, callback);
    AIL_LOG_RESULT(AILC_register_beat_callback, (void *)r);
    return r;
}

AILEVENTCB AIL_register_event_callback(MdiDriver *driver, AILEVENTCB callback)
{
    // This callback and the timbre one below are registered on a driver, whereas the trigger,
    // sequence and beat callbacks belong to a single sequence.
    AIL_LOG_ENTER(AILC_register_event_callback, (void *)driver, (void *)callback);
    AILEVENTCB r = AIL2OAL_API_register_event_callback(driver, callback);
    AIL_LOG_RESULT(AILC_register_event_callback, (void *)r);
    return r;
}

AILTIMBRECB AIL_register_timbre_callback(MdiDriver *driver, AILTIMBRECB callback)
{
    AIL_LOG_ENTER(AILC_register_timbre_callback, (void *)driver, (void *)callback);
    AILTIMBRECB r = AIL2OAL_API_register_timbre_callback(driver, callback);
    AIL_LOG_RESULT(AILC_register_timbre_callback, (void *)r);
    return r;
}

void AIL_set_sequence_user_data(SNDSEQUENCE *sequence, u32 index, intptr_t value)
{
    // The body gets the value at full width, so a pointer can be kept in a slot. The log shows
    // only its int part.
    AIL_LOG_ENTER(AILC_set_sequence_user_data, (void *)sequence, index, (int)value);
    AIL2OAL_API_set_sequence_user_data(sequence, index, value);
    AIL_LOG_FINISHED();
}

intptr_t AIL_sequence_user_data(SNDSEQUENCE *sequence, u32 index)
{
    AIL_LOG_ENTER(AILC_sequence_user_data, (void *)sequence, index);
    intptr_t r = AIL2OAL_API_sequence_user_data(sequence, index);
    // The log takes this value as unsigned, while the setter logs it as signed. A stored -1 is
    // therefore handed over as -1 in one line and as 4294967295 in the other. The caller gets the
    // uncut value.
    AIL_LOG_RESULT(AILC_sequence_user_data, (unsigned)r);
    return r;
}

s32 AIL_lock_channel(MdiDriver *driver)
{
    // The number returned is the channel to pass to AIL_release_channel later, together with the
    // same driver, so the caller has to keep it.
    AIL_LOG_ENTER(AILC_lock_channel, (void *)driver);
    s32 r = AIL2OAL_API_lock_channel(driver);
    AIL_LOG_RESULT(AILC_lock_channel, r);
    return r;
}

void AIL_release_channel(MdiDriver *driver, s32 channel)
{
    AIL_LOG_ENTER(AILC_release_channel, (void *)driver, channel);
    AIL2OAL_API_release_channel(driver, channel);
    AIL_LOG_FINISHED();
}

void AIL_send_channel_voice_message(MdiDriver *driver, SNDSEQUENCE *sequence, s32 status, s32 data1, s32 data2)
{
    // The three message values go to the body as full signed numbers, in the order status, first
    // data, second data. Nothing here masks them to the byte range of a MIDI message.
    AIL_LOG_ENTER(AILC_send_channel_voice_message, (void *)driver, (void *)sequence, status, data1, data2);
    AIL2OAL_API_send_channel_voice_message(driver, sequence, status, data1, data2);
    AIL_LOG_FINISHED();
}
