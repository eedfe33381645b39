// The small world of the packet fuzz targets: a thing heap and an empty map,
// players with four agents each to be placed by the target, and the outside
// calls of the packet code counted instead of run.
#pragma once
#include <cstring>
#include <vector>

#include "control.h"
#include "control_calls.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "thing.h"
#include "weapon.h"

namespace packet_world {

inline std::vector<u8> heap(292228);
inline std::vector<MapElement> grid(MAP_TILES_COUNT);
inline u32 calls_seen;

inline void count_call() { calls_seen++; }

// The packet code's outside calls, each counted; the message call is the
// target's own.
inline ControlCalls counting_calls(void (*player_message_fmt)(u8, const char *))
{
    ControlCalls c = control_calls_default;
    c.thing_goto_point = [](Thing *, s32, s32, s32) { count_call(); };
    c.thing_goto_point_rel = [](Thing *, s32, s32, s32) { count_call(); };
    c.thing_shoot_at_point = [](Thing *, s32, AltHeight, s32, u32) { count_call(); };
    c.thing_shoot_at_face_point = [](Thing *, s32, s16, s32, u32) { count_call(); };
    c.thing_shoot_at_thing = [](Thing *, s16) { count_call(); };
    c.person_init_pickup = [](Thing *, s16) { count_call(); };
    c.person_enter_vehicle = [](Thing *, Thing *) { count_call(); };
    c.play_sample = [](s16, s16, u16, u16, u16, s8, u8) -> SampleInfo * { count_call(); return nullptr; };
    c.play_disk_sample = [](s32, u16, u16, u16, u16, s8, u8) -> SampleInfo * { count_call(); return nullptr; };
    c.player_message_fmt = player_message_fmt;
    return c;
}

// An empty world: no things, the players cleared, four playable agents of
// local player 0 to come, and a few object faces in use.
inline void reset()
{
    game_user_heap = heap.data();
    game_my_big_map = grid.data();
    std::memset(grid.data(), 0, grid.size() * sizeof(MapElement));
    lqSeed = LQ_SEED_INITIAL;
    init_things();
    init_my_paths();
    for (auto &p : players)
        p = Player{};
    playable_agents = 4;
    local_player_no = 0;
    next_object_face3 = 20;
    next_object_face4 = 20;
}

// Agents take weapons of the instant-hit and charged kinds in hand, so
// that the fire modifier leads into the weapon step.
inline void arm_agents()
{
    static const u8 kinds[4] = {1, 2, 3, 15};
    for_each_used_thing([](s16 i) {
        Thing *p = &things[i];
        if (p->Type == TT_PERSON && (p->Flag & TngF_PlayerAgent)) {
            const u8 kind = kinds[p->U.UPerson.ComCur & 3];
            p->U.UPerson.CurrentWeapon = kind;
            p->U.UPerson.WeaponsCarried |= 1u << (kind - 1);
            p->U.UPerson.WeaponEnergy = 500;
        }
        return true;
    });
}

// The weapon step of every person after the packets of a turn.
inline void weapon_step()
{
    for_each_used_thing([](s16 i) {
        if (things[i].Type == TT_PERSON)
            process_weapon(&things[i]);
        return true;
    });
}

} // namespace packet_world
