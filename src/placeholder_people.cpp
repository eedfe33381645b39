// Stand-in for the People subsystem until its modules are written:
// each function does the least its callers rely on.
#include "people.h"

#include <cstdio>

#include "map.h"
#include "thing.h"

GroupAction group_actions[GROUP_ACTIONS_COUNT];
u16 people_frames[PEOPLE_FRAMES_TYPES][PEOPLE_FRAMES_MODES];

void load_peep_type_stats(void) {}

void thing_groups_clear_all_actions(void)
{
    for (s32 g = 0; g < PEOPLE_GROUPS_LIMIT; g++)
        group_actions[g] = GroupAction{};
}

void process_person(Thing *p_person) { (void)p_person; }
void process_shield(Thing *p_person) { (void)p_person; }
void process_intelligent_door(SimpleThing *p_sthing) { (void)p_sthing; }
void process_soul(SimpleThing *p_sthing) { (void)p_sthing; }
void people_intel(s32 mode) { (void)mode; }

TqBool person_carries_weapon(const Thing *p_person, u8 weapon)
{
    if (weapon < 1 || weapon > 32)
        return false;
    return (p_person->U.UPerson.WeaponsCarried & (1u << (weapon - 1))) != 0;
}

TqBool person_is_dead(s16 tng_idx)
{
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT)
        return false;
    const Thing *p_thing = &things[tng_idx];
    return p_thing->Type == TT_PERSON && p_thing->State == 13;
}

const char *person_type_name(u16 ptype)
{
    if (ptype >= PEOPLE_FRAMES_TYPES)
        return "OUTRNG_PERSON";
    return "PERSON";
}

Thing *new_sim_person(s32 x, s32 y, s32 z, s32 ptype)
{
    s16 tng_idx;
    if (ptype > 100) {
        tng_idx = unkn01_thing_idx;
        if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT)
            return nullptr;
        ptype = 1;
    } else {
        tng_idx = get_new_thing();
        if (tng_idx == 0)
            return nullptr;
    }
    Thing *p_person = &things[tng_idx];
    p_person->Type = TT_PERSON;
    p_person->SubType = (u8)ptype;
    p_person->State = 0;
    p_person->X = x << 8;
    p_person->Y = y << 5;
    p_person->Z = z << 8;
    add_node_thing(tng_idx);
    return p_person;
}

void init_person_thing(Thing *p_person) { (void)p_person; }
void reset_person_frame(Thing *p_person) { (void)p_person; }

TqBool groups_have_truce(u8 group1, u8 group2)
{
    (void)group1;
    (void)group2;
    return false;
}

s16 find_nearest_from_group(Thing *p_thing, u16 group, u8 flag)
{
    (void)p_thing, (void)group, (void)flag;
    return 0;
}

s16 find_nearest_person_min(s16 x, s16 z, s32 min_dist, s32 *p_dist, u32 group_mask, s32 view_cone)
{
    (void)x, (void)z, (void)min_dist, (void)p_dist, (void)group_mask, (void)view_cone;
    return 0;
}

int snprint_person_state(char *buf, u32 buflen, const Thing *p_person)
{
    if (buflen == 0)
        return 0;
    int n = std::snprintf(buf, buflen, "State(%d)", (int)p_person->State);
    if (n < 0)
        return 0;
    return (u32)n < buflen ? n : (int)buflen - 1;
}

