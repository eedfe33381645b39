// The digital driver's construction, tear-down, playback switch and service.
#pragma once
#include "ail.h"

DigDriver *SS_construct_DIG_driver(AilDriver *drvr, const AilIoEnvironment *environment);
void SS_destroy_DIG_driver(void *driver);
void SS_start_DIG_driver_playback(DigDriver *dig);
void SS_stop_DIG_driver_playback(DigDriver *dig);
// The driver's timer callback (user value: the DigDriver).
void SS_serve(void *driver);
