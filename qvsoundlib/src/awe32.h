// Wave-table soundfont loading: a ".sbk" soundfont streamed to the card in
// 512-byte packets through driver requests, then its presets.
#pragma once
#include "lqfile.h"
#include "qvaudio.h"

#define AWE_PACKET_SIZE 512
#define AWE_FONT_NAME_LEN 12

extern char CurrentAwe32SoundfontPrefix[AWE_FONT_NAME_LEN];
extern u8 Awe32SoundfontLoaded;
extern TqFileHandle sbkHandle;
extern s16 alloc_count;

void LoadAwe32Soundfont(const char *name);
void FreeAwe32Soundfont(void);

// Low-memory blocks for driver requests; the new count goes to *selector.
void *AllocDOSmem(u16 *selector, u32 size);
s32 FreeDOSmem(void *block);

// Driver requests (sub-functions of the soundfont service).
s32 AWEGetTotalRAM(MdiDriver *driver);
s32 AWEDefMemMap(MdiDriver *driver, s16 value, void *buffer);
s32 AWEFreeMem(MdiDriver *driver, s16 value);
// The soundfont information (four words: packets, sample offset, preset
// offset, preset size) the card wrote into buffer, or null.
const u32 *AWEGetSFInfo(MdiDriver *driver, s16 value, void *buffer);
s32 AWEStreamSample(MdiDriver *driver, s16 value, void *buffer);
s32 AWELoadPreset(MdiDriver *driver, s16 value, void *buffer);
