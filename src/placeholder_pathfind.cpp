// Stand-in for the Path finding subsystem until its modules are written:
// each function does the least its callers rely on.
#include "pathfind.h"

#include "map.h"

MyPath my_paths[MY_PATHS_COUNT];
u16 my_paths_free_head;
u16 my_paths_free_count;

void ASM_init_my_paths(void)
{
    for (u16 i = 1; i < MY_PATHS_COUNT; i++)
        my_paths[i].Next = (i + 1 < MY_PATHS_COUNT) ? i + 1 : 0;
    my_paths_free_head = 1;
    my_paths_free_count = 1;
}

void init_col_vects_linked_list(void) {}

// Without triangulations a point is a good drop place when it lies on the
// map on a cell that walking is not blocked on.
TqBool ASM_is_this_a_nice_place_for_a_picnic(s32 x, s32 z)
{
    s32 mx = x >> 8, mz = z >> 8;
    if (game_my_big_map == nullptr || !map_coords_in_range(mx, mz))
        return false;
    return (map_element(mx >> 8, mz >> 8)->Flags2 & (MEF2_Unkn01 | MEF2_SlopeBlocksWalk)) == 0;
}

TqBool is_this_a_nice_place_for_a_picnic(s32 x, s32 z)
{
    return ASM_is_this_a_nice_place_for_a_picnic(x, z);
}

void unkn_path_func_001(Thing *p_thing, u8 flag)
{
    (void)p_thing;
    (void)flag;
}
