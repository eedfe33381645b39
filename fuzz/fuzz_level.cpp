// libFuzzer target for the level reader: bytes as a level file through the
// reader and the fix-ups that follow it, over freshly reset pools; the pools'
// lists and fill marks must stay consistent.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bang.h"
#include "building.h"
#include "command.h"
#include "control.h"
#include "engine_records.h"
#include "game.h"
#include "lqlog.h"
#include "lvfiles.h"
#include "lvobjctv.h"
#include "map.h"
#include "people.h"
#include "people_death.h"
#include "weapon.h"
#include "memory_table.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"
#include "mine.h"
#include "world_check.h"

namespace {

struct World {
    std::vector<u8> heap = std::vector<u8>(THINGS_POOL_BYTES + 40000);
    std::vector<MapElement> map = std::vector<MapElement>(MAP_TILES_COUNT);
    std::vector<ColColumn> columns = std::vector<ColColumn>(16);
    std::vector<u8> nstart = std::vector<u8>(2 * 1200);
    std::vector<Command> cmds = std::vector<Command>(3100);
    std::vector<Objective> lvl = std::vector<Objective>(LEVEL_OBJECTIVES_COUNT);
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    std::vector<Objective> objvs = std::vector<Objective>(OBJECTIVES_COUNT);
    std::vector<LevelMisc> miscs = std::vector<LevelMisc>(LEVEL_MISCS_COUNT);

    World()
    {
        game_user_heap = heap.data();
        game_my_big_map = map.data();
        game_col_columns = columns.data();
        game_col_columns_limit = (u32)columns.size();
        nstart_ani = nstart.data();
        nstart_ani_end = nstart.data() + nstart.size();
        game_commands = cmds.data();
        game_commands_limit = (u32)cmds.size();
        game_used_lvl_objectives = lvl.data();
        game_used_objectives = used.data();
        game_objectives = objvs.data();
        game_level_miscs = miscs.data();
        init_search_spiral();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static World world;
    std::memset(world.map.data(), 0, world.map.size() * sizeof(MapElement));
    init_things();
    init_commands();
    build_same_type_headers();
    next_local_mat = 1;
    next_used_objective = 1;
    next_objective = 1;
    current_map = 1;
    current_level = 1;
    level_def = LevelDef{};
    std::memset(world.miscs.data(), 0, world.miscs.size() * sizeof(LevelMisc));

    bang_init();
    bang_set_detail_level(0);
    load_level_pc_fixed(std::span<const u8>(data, size), "fuzz.dat", 0, 1);
    // The persons' lists as level start makes them, for the turns' target search.
    build_same_type_headers();
    people_intel(1);
    // Persons start their scripts' first commands (the commands the file
    // gave, fixed up), as at level start.
    for_each_used_thing([](s16 i) {
        if (things[i].Type == TT_PERSON && things[i].U.UPerson.ComHead != 0) {
            things[i].U.UPerson.ComCur = things[i].U.UPerson.ComHead;
            person_init_command(&things[i]);
        }
        return true;
    });
    // Buildings of the level file act for a few turns with the matrix and
    // object indices the file gave them; persons take their weapon step and
    // a hit from the person before them, with the indices the file gave.
    for (gameturn = 0; gameturn < 8; gameturn++) {
        s16 previous = 0;
        for_each_used_thing([&previous](s16 i) {
            Thing *p = &things[i];
            if (p->Type == TT_BUILDING) {
                process_building(p);
            } else if (p->Type == TT_ROCKET || p->Type == TT_LASER11 || p->Type == TT_LASER29 || p->Type == TT_LASER38
                || p->Type == TT_LASER_GUIDED || p->Type == TT_LASER_ELEC) {
                // Shots the persons fired fly, home and strike.
                process_thing(p, i);
            } else if (p->Type == TT_VEHICLE) {
                process_vehicle(p);
            } else if (p->Type == TT_PERSON) {
                // Dying, dead and burning persons take their state's turn.
                process_shield(p);
                if (p->State == DIEING)
                    person_dieing(p);
                else if (p->State == DEAD)
                    person_dead(p);
                else if (p->State == PERSON_BURNING)
                    person_burning(p);
                if (p->Type != TT_PERSON)
                    return true;
                // A persuaded person follows its persuader, whatever index the file gave.
                if (p->Flag & PF_PERSUADED)
                    process_persuaded(p);
                // The protecting, supporting, item, roaming, siege, blocking,
                // scaring, following and planting states with
                // the indices the file or the commands gave.
                switch (p->State) {
                case PROTECT_PERSON: process_protect_person(p); break;
                case SUPPORT_PERSON: process_support_person(p); break;
                case GET_ITEM: person_get_item(p); break;
                case PICKUP_ITEM: person_pickup(p); break;
                case DROP_ITEM: person_drop_item(p); break;
                case AVOID_GROUP: process_avoid_group(p); break;
                case WANDER: process_wander(p); break;
                case BLOCK_PERSON: person_block_person(p); break;
                case SCARE_PERSON: person_scare_person(p); break;
                case FOLLOW_PERSON: person_follow_person(p); break;
                case DESTROY_BUILDING: person_destroy_building(p); break;
                case GO_PLANT_MINE: person_go_plant_mine(p); break;
                default: break;
                }
                if (p->Flag & PF_FLEEING)
                    person_run_away(p);
                if (p->Type != TT_PERSON)
                    return true;
                process_weapon(p);
                if (p->Type == TT_PERSON)
                    thing_hit_by_bullet(i, 30, 1, 0, 1, previous, (u16)(1 + (gameturn + i) % 10));
                previous = i;
            }
            return true;
        });
        // Bangs of the file (with whatever chain heads it gave) and the souls
        // drained take their turn, and so do the file's effects (generators,
        // puffs, flames, bombs, canisters, sparks and strands with the words
        // it gave) and its planted mines; a shockwave goes off at each mine,
        // and sentries aim.
        for_each_used_sthing([](s16 i) {
            const SimpleThing &s = sthings[i];
            const u8 t = s.Type;
            if (t == TT_BANG || t == TT_SOUL || t == TT_SMOKE_GENERTR || t == TT_SCALE_EFFECT || t == TT_NUCLEAR_BOMB
                || t == TT_CANISTER || t == TT_SPARK || t == TT_ELECTR_STRAND
                || (t == TT_DROPPED_ITEM && (s.SubType == 12 || s.SubType == 13)))
                process_sthing(&sthings[i], i);
            return true;
        });
        for_each_used_thing([](s16 i) {
            if (things[i].Type == TT_MINE) {
                process_mine(&things[i]);
                do_shockwave(things[i].X >> 8, fine_to_alt(thing_fine_y(&things[i])), things[i].Z >> 8, 600, 400, nullptr);
            }
            return true;
        });
        // After all things, people look for enemies as in a played turn.
        people_intel(0);
        // The pools and the cells' chains stay sound turn after turn.
        const std::string fault = world_check_things();
        if (!fault.empty()) {
            std::fprintf(stderr, "fuzz_level: %s\n", fault.c_str());
            __builtin_trap();
        }
    }

    int n = 0;
    for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
        if (++n > THINGS_LIMIT)
            __builtin_trap();
    if (n != things_used)
        __builtin_trap();
    int m = 0;
    for (s16 i = sthings_used_head; i < 0; i = sthings[i].ListNext)
        if (++m > STHINGS_LIMIT)
            __builtin_trap();
    if (m != sthings_used)
        __builtin_trap();
    if (next_command > game_commands_limit || next_used_lvl_objective > LEVEL_OBJECTIVES_COUNT
        || next_local_mat > LOCAL_MATS_COUNT)
        __builtin_trap();
    for (u16 i = 1; i < next_used_lvl_objective; i++)
        (void)test_objective(i, 2);
    return 0;
}
