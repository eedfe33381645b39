// Sample file images on sample handles: RIFF WAVE (ailwav) and Creative
// Voice (ailvoc). Walks are bounded by the image's length; its end counts as
// a terminator.
#pragma once
#include "ail.h"

s32 AIL2OAL_API_set_sample_file(SNDSAMPLE *sample, const void *image, s32 block, u32 length);
// Points the handle at the WAVE image's data: 1, or 0 (with an error text,
// the handle left without data) when the image is refused.
s32 AIL_process_WAV_image(const u8 *image, u32 length, SNDSAMPLE *sample);

// Results of AIL_process_VOC_block.
enum AilVocWalk : s32 {
    AIL_VOC_REFUSED = -1,  // a malformed block: error text, the handle without data
    AIL_VOC_ENDED = 0,     // terminator or the image's end: the handle keeps what it had
    AIL_VOC_SOUND = 1,     // a sound block is set up
};
// Walks the attached VOC image from the handle's current block until one
// sound block is set up (started when play is non-zero) or the walk ends.
s32 AIL_process_VOC_block(SNDSAMPLE *sample, s32 play);
