// The fragment and puff pools of the explosions: the bangs take their
// records from here and the renderer draws them from the same records.
#include "enginexpl.h"

#include <cstring>

Shrapnel shrapnel[SHRAPNEL_COUNT];
Phwoar phwoar[PHWOARS_COUNT];
u16 shrapnel_free;
u16 phwoar_free;
s32 phwoar_num_used;
s32 phwoar_num_free;

void shrapnel_init(void)
{
    std::memset(shrapnel, 0, sizeof(shrapnel));
    for (u16 i = 1; i < SHRAPNEL_COUNT - 1; i++)
        shrapnel[i].Next = (u16)(i + 1);
    shrapnel_free = 1;
}

void phwoar_init(void)
{
    std::memset(phwoar, 0, sizeof(phwoar));
    for (u16 i = 1; i < PHWOARS_COUNT - 1; i++)
        phwoar[i].Next = (u16)(i + 1);
    phwoar_free = 1;
    phwoar_num_used = 0;
    phwoar_num_free = PHWOARS_COUNT - 1;
}
