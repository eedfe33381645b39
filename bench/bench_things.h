// A bare thing of the given type placed at a map point and linked into the
// thing list, for the benchmarks that build their worlds by hand.
#pragma once
#include "thing.h"

inline s16 new_thing_at(u8 type, u8 subtype, s32 mx, s32 mz)
{
    const s16 i = get_new_thing();
    Thing *p = &things[i];
    p->Type = type;
    p->SubType = subtype;
    p->SelfIndex = i;
    p->X = mx << 8;
    p->Z = mz << 8;
    set_thing_fine_y(p, FineHeight(0));
    p->MapwhoPrev = p->MapwhoNext = 0;
    add_node_thing(i);
    return i;
}
