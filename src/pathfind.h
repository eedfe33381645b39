// Path finding: what the rest of the game calls.
#pragma once
#include "lqtypes.h"
#include "trstate.h"

struct Thing;

enum PathfindLimits {
    MY_PATHS_COUNT = 1600,
};

// One record of a mover's chain of waypoints; up to four points each.
#pragma pack(push, 1)
struct MyPath {
    u8 Flag;
    s16 X[4];
    s16 Z[4];
    u16 Next;  // next record of the chain, 0 ends it
};
#pragma pack(pop)
KV_RECORD_SIZE(MyPath, 19);

extern MyPath my_paths[MY_PATHS_COUNT];
// Head and count of the free chain of path records.
extern u16 my_paths_free_head;
extern u16 my_paths_free_count;

void ASM_init_my_paths(void);
void init_col_vects_linked_list(void);
TqBool ASM_is_this_a_nice_place_for_a_picnic(s32 x, s32 z);
TqBool is_this_a_nice_place_for_a_picnic(s32 x, s32 z);
void unkn_path_func_001(Thing *p_thing, u8 flag);
