// The movie decoder's links into the game: its memory arena in the scratch
// memory and its file calls.
#pragma once
#include "lqtypes.h"

extern s32 smack_malloc_used_tot;

void smack_malloc_setup();
void smack_malloc_free_all();
void *opti_smack_malloc(u32 size);
void opti_smack_mfree(void *pointer);

s32 AIL_lowfopen(const char *name, s32 mode);
u32 AIL_fread(s32 file, void *buffer, s32 ignored, u32 size, u32 *read_count);
s32 AIL_lowfseekcur(s32 file, s32 offset);
s32 AIL_lowfseekbegin(s32 file, s32 offset);
void AIL_lowfclose(s32 file);
