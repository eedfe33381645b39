// Base library start-up and the event pump with its idle handlers.
#pragma once
#include "lqtypes.h"

union SDL_Event;

typedef s32 (*TqIdleHandler)(void);

constexpr s32 LQ_IDLE_HANDLERS_MAX = 4;
constexpr s32 LQ_EVENTS_PER_PUMP = 256;

extern u8 lqLibInitialised;
extern u8 lqUserQuit;
extern u8 lqAppActive;
extern TqIdleHandler lqIdleHandlers[LQ_IDLE_HANDLERS_MAX];

s32 LqBaseInitialise(void);
// Why the last LqBaseInitialise failed, for the user; empty when it did not.
const char *LqBaseInitialiseFailure(void);
s32 LqBaseReset(void);
s32 LqWindowsControl(void);
s32 LqDoMultitasking(void);
s32 LqRegisterIdleHandler(TqIdleHandler handler);
s32 LqInputRestate(void);
s32 LqI_ProcessEvent(const SDL_Event *ev);
s32 WEvent(const SDL_Event *ev);
