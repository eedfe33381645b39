// The digital driver's installation and the sample handles' calls.
#pragma once
#include "ail.h"

// Declares the digital half of the sound interface: calls that install or remove a DigDriver and
// set its master volume, and calls that act on one SNDSAMPLE. A sample handle is obtained from a
// driver with the allocate call and given back with the release call. In between, the same handle
// is passed to the calls for its data, format, rate, volume, pan and loop count, and to those that
// start, stop, resume or end it.
DigDriver *AIL2OAL_API_install_DIG_driver_file(const char *name, AilIoEnvironment *environment);
// The driver comes back through the pointer argument, which leaves the s32 result free for a
// status.
s32 AIL2OAL_API_install_DIG_INI(DigDriver **driver);
void AIL2OAL_API_uninstall_DIG_driver(DigDriver *driver);
s32 AIL2OAL_API_digital_master_volume(DigDriver *driver);
void AIL2OAL_API_set_digital_master_volume(DigDriver *driver, s32 volume);
s32 AIL2OAL_API_minimum_sample_buffer_size(DigDriver *driver, s32 rate, s32 format);

SNDSAMPLE *AIL2OAL_API_allocate_sample_handle(DigDriver *driver);
void AIL2OAL_API_release_sample_handle(SNDSAMPLE *sample);
void AIL2OAL_API_init_sample(SNDSAMPLE *sample);
u32 AIL2OAL_API_sample_status(SNDSAMPLE *sample);
s32 AIL2OAL_API_set_sample_processor(SNDSAMPLE *sample, u32 stage, s32 processor);
void AIL2OAL_API_set_sample_address(SNDSAMPLE *sample, const void *data, u32 length);
void AIL2OAL_API_set_sample_type(SNDSAMPLE *sample, s32 format, u32 flags);
s32 AIL2OAL_API_sample_playback_rate(SNDSAMPLE *sample);
void AIL2OAL_API_set_sample_playback_rate(SNDSAMPLE *sample, s32 rate);
s32 AIL2OAL_API_sample_volume(SNDSAMPLE *sample);
void AIL2OAL_API_set_sample_volume(SNDSAMPLE *sample, s32 volume);
s32 AIL2OAL_API_sample_pan(SNDSAMPLE *sample);
void AIL2OAL_API_set_sample_pan(SNDSAMPLE *sample, s32 pan);
void AIL2OAL_API_set_sample_loop_count(SNDSAMPLE *sample, s32 count);
// The value is an intptr_t, so a slot can hold either a number or a pointer.
intptr_t AIL2OAL_API_sample_user_data(SNDSAMPLE *sample, u32 index);
void AIL2OAL_API_set_sample_user_data(SNDSAMPLE *sample, u32 index, intptr_t value);
AILSAMPLECB AIL2OAL_API_register_EOS_callback(SNDSAMPLE *sample, AILSAMPLECB callback);
void AIL2OAL_API_start_sample(SNDSAMPLE *sample);
void AIL2OAL_API_end_sample(SNDSAMPLE *sample);
void AIL2OAL_API_stop_sample(SNDSAMPLE *sample);
void AIL2OAL_API_resume_sample(SNDSAMPLE *sample);
s32 AIL2OAL_API_sample_buffer_ready(SNDSAMPLE *sample);
void AIL2OAL_API_load_sample_buffer(SNDSAMPLE *sample, u32 buffer, const void *data, u32 length);
