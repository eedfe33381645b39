// The sound interface's public entry points. Each forwards to its body; the
// bodies call one another only through these, so that the call log (which
// comes with the sound library's start-up) can show nested calls.
#include "ail.h"

#include "ailwav.h"
#include "mssdig.h"
#include "msssys.h"

void *AIL_get_real_vect(u32 vector)
{
    (void)vector;
    return nullptr;
}

void AIL_set_real_vect(u32 vector, void *address)
{
    (void)vector;
    (void)address;
}

u32 AIL_disable_interrupts(void) { return 0; }

void AIL_restore_interrupts(u32 state) { (void)state; }

s32 AIL_startup(void) { return AIL2OAL_API_startup(); }

void AIL_shutdown(void) { AIL2OAL_API_shutdown(); }

s32 AIL_set_preference(u32 number, s32 value) { return AIL2OAL_API_set_preference(number, value); }

void AIL_set_error(const char *text) { AIL2OAL_API_set_error(text); }

u32 AIL_interrupt_divisor(void) { return AIL2OAL_API_interrupt_divisor(); }

HTIMER AIL_register_timer(AILTIMERCB callback) { return AIL2OAL_API_register_timer(callback); }

void AIL_release_timer_handle(HTIMER timer) { AIL2OAL_API_release_timer_handle(timer); }

void *AIL_set_timer_user(HTIMER timer, void *value) { return AIL2OAL_API_set_timer_user(timer, value); }

void AIL_set_timer_frequency(HTIMER timer, u32 hertz) { AIL2OAL_API_set_timer_frequency(timer, hertz); }

void AIL_set_timer_period(HTIMER timer, u32 microseconds) { AIL2OAL_API_set_timer_period(timer, microseconds); }

void AIL_start_timer(HTIMER timer) { AIL2OAL_API_start_timer(timer); }

void AIL_start_all_timers(void) { AIL2OAL_API_start_all_timers(); }

void AIL_stop_timer(HTIMER timer) { AIL2OAL_API_stop_timer(timer); }

void AIL_release_all_timers(void) { AIL2OAL_API_release_all_timers(); }

s32 AIL_background(void) { return AIL2OAL_API_background(); }

void AIL_delay(s32 ticks) { AIL2OAL_API_delay(ticks); }

AilDriver *AIL_install_driver(const u8 *image, u32 size) { return AIL2OAL_API_install_driver(image, size); }

void AIL_uninstall_driver(AilDriver *driver) { AIL2OAL_API_uninstall_driver(driver); }

AilIoEnvironment *AIL_get_IO_environment(AilDriver *driver) { return AIL2OAL_API_get_IO_environment(driver); }

void AIL_restore_USE16_ISR(s32 irq) { AIL2OAL_API_restore_USE16_ISR(irq); }

s32 AIL_call_driver(AilDriver *driver, s32 function, u16 *in, u16 *out) { return AIL2OAL_API_call_driver(driver, function, in, out); }

s32 AIL_read_INI(AilIniRecord *record, const char *name) { return AIL2OAL_API_read_INI(record, name); }

DigDriver *AIL_install_DIG_driver_file(const char *name, AilIoEnvironment *environment) { return AIL2OAL_API_install_DIG_driver_file(name, environment); }

s32 AIL_install_DIG_INI(DigDriver **driver) { return AIL2OAL_API_install_DIG_INI(driver); }

void AIL_uninstall_DIG_driver(DigDriver *driver) { AIL2OAL_API_uninstall_DIG_driver(driver); }

s32 AIL_digital_master_volume(DigDriver *driver) { return AIL2OAL_API_digital_master_volume(driver); }

void AIL_set_digital_master_volume(DigDriver *driver, s32 volume) { AIL2OAL_API_set_digital_master_volume(driver, volume); }

s32 AIL_minimum_sample_buffer_size(DigDriver *driver, s32 rate, s32 format) { return AIL2OAL_API_minimum_sample_buffer_size(driver, rate, format); }

SNDSAMPLE *AIL_allocate_sample_handle(DigDriver *driver) { return AIL2OAL_API_allocate_sample_handle(driver); }

void AIL_release_sample_handle(SNDSAMPLE *sample) { AIL2OAL_API_release_sample_handle(sample); }

void AIL_init_sample(SNDSAMPLE *sample) { AIL2OAL_API_init_sample(sample); }

u32 AIL_sample_status(SNDSAMPLE *sample) { return AIL2OAL_API_sample_status(sample); }

s32 AIL_set_sample_processor(SNDSAMPLE *sample, u32 stage, s32 processor) { return AIL2OAL_API_set_sample_processor(sample, stage, processor); }

void AIL_set_sample_address(SNDSAMPLE *sample, const void *data, u32 length) { AIL2OAL_API_set_sample_address(sample, data, length); }

void AIL_set_sample_type(SNDSAMPLE *sample, s32 format, u32 flags) { AIL2OAL_API_set_sample_type(sample, format, flags); }

s32 AIL_sample_playback_rate(SNDSAMPLE *sample) { return AIL2OAL_API_sample_playback_rate(sample); }

void AIL_set_sample_playback_rate(SNDSAMPLE *sample, s32 rate) { AIL2OAL_API_set_sample_playback_rate(sample, rate); }

s32 AIL_sample_volume(SNDSAMPLE *sample) { return AIL2OAL_API_sample_volume(sample); }

void AIL_set_sample_volume(SNDSAMPLE *sample, s32 volume) { AIL2OAL_API_set_sample_volume(sample, volume); }

s32 AIL_sample_pan(SNDSAMPLE *sample) { return AIL2OAL_API_sample_pan(sample); }

void AIL_set_sample_pan(SNDSAMPLE *sample, s32 pan) { AIL2OAL_API_set_sample_pan(sample, pan); }

void AIL_set_sample_loop_count(SNDSAMPLE *sample, s32 count) { AIL2OAL_API_set_sample_loop_count(sample, count); }

intptr_t AIL_sample_user_data(SNDSAMPLE *sample, u32 index) { return AIL2OAL_API_sample_user_data(sample, index); }

void AIL_set_sample_user_data(SNDSAMPLE *sample, u32 index, intptr_t value) { AIL2OAL_API_set_sample_user_data(sample, index, value); }

AILSAMPLECB AIL_register_EOS_callback(SNDSAMPLE *sample, AILSAMPLECB callback) { return AIL2OAL_API_register_EOS_callback(sample, callback); }

void AIL_start_sample(SNDSAMPLE *sample) { AIL2OAL_API_start_sample(sample); }

void AIL_end_sample(SNDSAMPLE *sample) { AIL2OAL_API_end_sample(sample); }

void AIL_stop_sample(SNDSAMPLE *sample) { AIL2OAL_API_stop_sample(sample); }

void AIL_resume_sample(SNDSAMPLE *sample) { AIL2OAL_API_resume_sample(sample); }

s32 AIL_sample_buffer_ready(SNDSAMPLE *sample) { return AIL2OAL_API_sample_buffer_ready(sample); }

void AIL_load_sample_buffer(SNDSAMPLE *sample, u32 buffer, const void *data, u32 length) { AIL2OAL_API_load_sample_buffer(sample, buffer, data, length); }

s32 AIL_set_sample_file(SNDSAMPLE *sample, const void *image, s32 block, u32 length) { return AIL2OAL_API_set_sample_file(sample, image, block, length); }
