// People command actions: the start of every command type (one table over
// all 256 values of the type byte: state, result, fields and the calls made
// into other modules), the shared starts' edge cases, the refused weapon
// kinds and faces, and a loop onto a command that sets no state.
#include "thing_world_fixture.h"

#include <functional>
#include <set>
#include <typeinfo>

#include "cybmods.h"
#include "engine_records.h"
#include "lvfiles.h"
#include "pathfind.h"
#include "people.h"
#include "vehicle.h"
#include "weapon.h"

namespace {

// Log of calls made through the recording doubles, in the order they happened, one string for each
// call. It is shared by the whole test file, so SetUp clears it and a test clears it again just
// before the start it wants to look at.
std::vector<std::string> calls;
// What the get_weapon_range double answers. The kill rows expect a ComRange of 10 from it, since
// 640 / 64 = 10; changing this value means changing that check too.
s32 weapon_range = 640;
// What the hand weapon range double answers. A row may lower it in its set-up, so the table loop
// puts 1000 back before the next row. At 127 the persuade row still expects a ComRange of 1, not
// 0.
u16 hand_range = 1000;
// Answer of the group search double: the index of a thing, or 0 for no member found. Group rows
// leave it at 0 to reach the unattainable path and set it to the victim to reach the normal one.
s16 nearest = 0;
// Result handed back by the person_init, dome and building doubles. It differs from StCh_ACCEPTED
// on purpose: a start that dropped the callee's answer and reported success would fail its row.
// The drop-special double returns nothing, which is why that row expects StCh_ACCEPTED.
s32 later_result = StCh_DENIED;

// Puts a space before each number, so a call's name and its arguments join without further care:
// join({300, 400}) gives " 300 400", and an empty list gives an empty string. Braces refuse a
// narrowing conversion, so an unsigned 32-bit argument has to be cast to long by the caller.
std::string join(std::initializer_list<long> values)
{
    std::string s;
    for (long v : values)
        s += " " + std::to_string(v);
    return s;
}

void note(const std::string &what) { calls.push_back(what); }

// Recording doubles of every call the starts make.
const PersonCommandCalls recording_calls = {
    [](Thing *) { note("remove_path"); },
    [](Thing *, s32 x, s32 z) -> TqBool {
        // The entries of this table are matched to the members of PersonCommandCalls by position
        // alone. Two neighbours with the same signature can be swapped without a compile error,
        // and the log would then carry the wrong name, so keep the order of the struct.
        note("start_goto_vehicle" + join({x, z}));
        return true;
    },
    [](Thing *, s32 face, s32 x, s32 z) { note("build_navigate_path_to_face_xz" + join({face, x, z})); },
    [](Thing *, s32 range) { note("check_weapon" + join({range})); },
    [](Thing *) { note("get_weapon_out"); },
    [](Thing *) -> s32 {
        note("get_weapon_range");
        return weapon_range;
    },
    [](const Thing *, u8 kind) -> u16 {
        note("get_hand_weapon_range" + join({kind}));
        return hand_range;
    },
    [](Thing *, u16 group, u8 flag) -> s16 {
        // The flag is logged because it tells the callers apart: the kill and protect starts ask
        // with 0, the persuade starts with 1.
        note("find_nearest_from_group" + join({group, flag}));
        return nearest;
    },
    [](Thing *, s32 x, AltHeight y, s32 z, u32 mode) { note("thing_shoot_at_point" + join({x, y.raw(), z, (long)mode})); },
    [](Thing *) { note("process_weapon"); },
    [](Thing *) { note("person_self_destruct"); },
    [](u8 mode) { note("update_danger_music" + join({mode})); },
    [](s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) -> SampleInfo * {
        note("play_sample_using_heap" + join({source, sample, vol, pan, pitch, loop, type}));
        return nullptr;
    },
    [](Thing *, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) -> SampleInfo * {
        note("play_dist_sample" + join({sample, vol, pan, pitch, loop, type}));
        return nullptr;
    },
    [] { note("reset_user_input"); },
    [](Thing *, s16 t) -> s32 { return note("person_init_block_person" + join({t})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_init_scare_person" + join({t})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_init_cmd_follow_person" + join({t})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_init_support_person" + join({t})), later_result; },
    [](Thing *, s16 t, u8 owner) -> s32 { return note("person_init_protect_person" + join({t, owner})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_init_cmd_get_item" + join({t})), later_result; },
    [](Thing *, s16 t) { note("person_init_drop_special" + join({t})); },
    [](Thing *, s16 t) -> s32 { return note("person_init_drop_item_where_standing" + join({t})), later_result; },
    [](Thing *, s32 x, s32 z, s16 b) -> s32 {
        // The comma first logs the call and then yields later_result as the return value. The
        // doubles below with a result use the same form.
        return note("person_init_destroy_building" + join({x, z, b})), later_result;
    },
    [](Thing *, s16 t) -> s32 { return note("person_init_use_vehicle" + join({t})), later_result; },
    [](Thing *) -> s32 { return note("person_init_exit_vehicle"), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_init_catch_train" + join({t})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_open_dome" + join({t})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_close_dome" + join({t})), later_result; },
    [](Thing *, s32 x, s32 z, s32 r) -> s32 { return note("person_init_catch_ferry" + join({x, z, r})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_init_exit_ferry" + join({t})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_lock_building" + join({t})), later_result; },
    [](Thing *, s16 t) -> s32 { return note("person_unlock_building" + join({t})), later_result; },
};

// Fixture for command starts. It lends the game a command pool owned by the test and swaps the
// calls into other modules for the recording doubles, so a start can be judged by the fields it
// sets and the strings it logs. Both are global state, so TearDown has to put back what SetUp
// replaced.
class CommandActions : public ThingWorld {
protected:
    // The replay test holds 256 commands at one time, so the pool must stay larger than that. Its
    // size is also used as the first index outside the pool in the loop target test.
    std::vector<Command> cmds = std::vector<Command>(320);
    u32 old_cmd_limit = 0;
    u32 old_cmd_row_count = 0;
    // Row of the command pool in mem_game, or -1 while it has not been found. TearDown also runs
    // after a failed assertion in SetUp and must not index the table with -1.
    int cmd_row = -1;
    s16 energy_used_5 = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        // Truces and kill-on-sight marks between groups are global, and several tests set them, so
        // they are wiped before the things of a test exist.
        for (auto &w : war_flags)
            w = WarFlag{};
        thing_groups_clear_all_actions();
        game_commands = cmds.data();
        old_cmd_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        // The pool's size as the memory table gives it: the checked reads
        // refuse indices past it.
        cmd_row = get_memory_ptr_index((void **)&game_commands);
        // Without this row the pool size in the memory table could not be replaced, and the index
        // below would be out of range. A failure here skips the test body.
        ASSERT_GE(cmd_row, 0);
        old_cmd_row_count = mem_game[cmd_row].N;
        mem_game[cmd_row].N = (u32)cmds.size();
        init_commands();
        // The command log is off by default; the loop test turns it on for itself by setting the
        // lowest bit.
        debug_log_things = 0;
        // Installed for every test of the fixture. Tests that need the real modules put
        // person_command_calls_default back at their start.
        person_command_calls = recording_calls;
        calls.clear();
        weapon_range = 640;
        hand_range = 1000;
        nearest = 0;
        later_result = StCh_DENIED;
        energy_used_5 = weapon_defs[5].EnergyUsed;
        // A known energy cost for weapon kind 5, on which the two use-weapon rows rest: a person
        // holding 30 is lifted to 31, one more than the cost, and a person holding 31 keeps it.
        weapon_defs[5].EnergyUsed = 30;
        // Both counters are one past the last face in use. Face 4 of either kind is therefore
        // accepted in the table, while triangle 10 and quadrangle 5 are the first ones refused.
        next_object_face3 = 10;
        next_object_face4 = 5;
    }
    void TearDown() override
    {
        weapon_defs[5].EnergyUsed = energy_used_5;
        next_object_face3 = next_object_face4 = 0;
        person_command_calls = person_command_calls_default;
        person_command_start = person_start_command_of_type;
        // The pool belongs to the fixture and is freed with it, so the global pointer must not
        // outlive the test.
        game_commands = nullptr;
        game_commands_limit = old_cmd_limit;
        if (cmd_row >= 0)
            mem_game[cmd_row].N = old_cmd_row_count;
        ThingWorld::TearDown();
    }

    // Makes a living person and returns its index in things. Group and EffectiveGroup start equal,
    // so truce and target checks see the same group whichever of the two they read. SelfIndex is
    // set here because the starts are handed the Thing and not its number.
    s16 person(u8 group, s32 x, s32 z, u8 type = 4)
    {
        s16 i = make_thing(TT_PERSON, type, x, z);
        Thing *p = &things[i];
        p->SelfIndex = i;
        p->U.UPerson.Group = group;
        p->U.UPerson.EffectiveGroup = group;
        p->Health = 100;
        return i;
    }

    // Takes a slot from the pool, blanks it and gives it a type. Passing type 0 would leave the
    // slot marked as free, so a later call could hand out the same one; a caller that needs type 0
    // takes the slot as TNG_CMD_STAY and changes the type afterwards.
    u16 command(u8 type)
    {
        u16 c = get_new_command();
        game_commands[c] = Command{};
        game_commands[c].Type = type;
        return c;
    }
};

// One row: the command, an optional set-up of the person (and world), the
// state and result expected, the calls, and a check of the fields.
struct Row {
    const char *name;
    u8 type;
    // Copied to OtherThing, X, Y, Z, Arg1 and Time in this order. What other means depends on the
    // type: a thing, a group, a weapon kind, a face, an angle or a command index.
    s16 other, x, y, z, arg1, time;
    u32 flags;
    // Runs after the command is filled in and before the call log is cleared, so it may change the
    // person, the command, other things or the file's answers such as nearest. May be null.
    std::function<void(Thing *, Command *)> setup;
    s16 state; // -1: the person's state is left as it was
    s32 result;
    // Compared as a whole, so a missing call, an extra one or a changed order fails the row.
    std::vector<std::string> calls;
    // Gets the person, the command and the command's pool index after the start has run. It must
    // not be empty, as the loop calls it without asking; rows with nothing to look at pass
    // no_check.
    std::function<void(const Thing *, const Command *, u16)> check;
};

constexpr s16 KEEP = -1;

// Builds one table of rows covering each value of the type byte, then runs the rows one after
// another on the same person, who is put back to a saved state in between. A row that changes
// other global state needs a matching reset at the head of the loop.
TEST_F(CommandActions, EveryTypeStartsAsItsRowSays)
{
    // Distances in the rows are measured from this point. For example X 1127 is 127 away and
    // inside a radius of 2 x 64 = 128, while X 1128 lies on the radius and still starts a walk.
    const s16 me = person(1, 1000, 1000);
    // In another group than the commanded person and 500 units away. The area rows depend on that
    // place: an area centred on (1500, 1000) holds the victim, one centred on (5000, 5000) holds
    // nobody.
    const s16 victim = person(2, 1500, 1000);
    const s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 1000, 1000);
    const s16 item = make_sthing(TT_DROPPED_ITEM, 0, 1100, 1000);
    const std::string it = " " + std::to_string(item);
    const s16 block = make_thing(TT_BUILDING, 0, 1300, 1300);
    // Must follow the creation of the things. The search for a target in an area walks the list of
    // persons, and the victim would be absent from a list built earlier.
    build_same_type_headers();
    // A person starting a command is between commands.
    const s16 START_STATE = INIT_COMMAND;

    // Serves as a marker as well as an empty check. The loop recognises this lambda by its type
    // and, for rows that also expect no calls and an unchanged state, demands that the person is
    // left byte for byte the same. Writing another empty lambda in a row would lose that check.
    auto no_check = [](const Thing *, const Command *, u16) {};
    // Sets both the flag and the vehicle index. Some rows set the index alone, because the kill
    // starts look at the vehicle without needing the flag here.
    auto passenger = [car](Thing *p, Command *) {
        p->Flag |= PF_IN_VEHICLE;
        p->U.UPerson.Vehicle = car;
    };
    const std::string v = std::to_string(victim);
    // Calls of a kill start that has a target. Without a target the first and last drop out and
    // get_weapon_out alone remains; group rows put their search in front.
    const std::vector<std::string> kill_calls = {"check_weapon 1280", "get_weapon_out", "get_weapon_range"};
    auto killing = [victim](const Thing *p, const Command *, u16) {
        EXPECT_EQ(p->PTarget, (u32)victim);
        EXPECT_EQ(p->GotoThingIndex, victim);
        EXPECT_EQ(p->U.UPerson.ComRange, 10); // 640 / 64
        EXPECT_EQ(p->U.UPerson.ComTimer, -1);
        EXPECT_EQ(p->U.UPerson.Timer2, 10);
        EXPECT_EQ(p->U.UPerson.StartTimer2, 10);
        EXPECT_EQ(p->SubState, 0);
        // The kill person row sets this flag in its set-up, so the check proves that the start
        // clears it and not merely that it was clear.
        EXPECT_FALSE(p->Flag2 & PF2_IGNORE_ENEMIES);
    };
    // Shared by the plain waits: no time out, shown by -1, and the command's own type kept in
    // SubState, which tells the waits apart while they share one state.
    auto waiting = [](const Thing *p, const Command *c, u16) {
        EXPECT_EQ(p->U.UPerson.ComTimer, -1);
        EXPECT_EQ(p->SubState, c->Type);
    };
    // As for the waits, SubState carries the command type. Timer2 and StartTimer2 begin at the
    // same count, unlike the idle wander, where they differ.
    auto wandering = [](const Thing *p, const Command *c, u16) {
        EXPECT_EQ(p->SubState, c->Type);
        EXPECT_EQ(p->Timer1, 48);
        EXPECT_EQ(p->U.UPerson.ComTimer, -1);
        EXPECT_EQ(p->U.UPerson.Timer2, 10);
        EXPECT_EQ(p->U.UPerson.StartTimer2, 10);
    };
    // Expected log of a start that hands its work to one callee. The arguments bring their own
    // leading space, and an empty string stands for a call without any.
    auto later = [](const char *name, std::string args) { return std::vector<std::string>{name + args}; };

    // Numbers in a row follow the struct: other, x, y, z, arg1, time, flags. So 0, 2000, 0, 3000,
    // 2, 0, 0 is no other thing, the point X 2000 and Z 3000, an Arg1 of 2, no time and no flags.
    std::vector<Row> rows = {
        {"idle wander", TNG_CMD_NONE, 0, 0, 0, 0, 0, 0, 0, nullptr, WANDER, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) {
                // A fixed number and not the command type, which is 0 here. The first count is
                // also shorter than the later ones: Timer2 starts at 5 while StartTimer2 holds 50.
                EXPECT_EQ(p->SubState, 87);
                EXPECT_EQ(p->U.UPerson.ComTimer, 9999);
                EXPECT_EQ(p->U.UPerson.Timer2, 5);
                EXPECT_EQ(p->U.UPerson.StartTimer2, 50);
            }},
        {"go to point", TNG_CMD_GO_TO_POINT, 0, 2000, 0, 3000, 2, 0, 0, nullptr, GOTO_POINT, StCh_ACCEPTED,
            {"remove_path"},
            [](const Thing *p, const Command *, u16) {
                EXPECT_EQ(p->U.UPerson.GotoX, 2000);
                EXPECT_EQ(p->U.UPerson.GotoZ, 3000);
                EXPECT_EQ(p->U.UPerson.ComRange, 2);
                EXPECT_EQ(p->Timer1, 48);
                EXPECT_FALSE(p->Flag2 & PF2_RUNNING);
            }},
        // 127 map units away with a radius of 2 x 64: already there.
        {"go to point within Arg1", TNG_CMD_GO_TO_POINT, 0, 1127, 0, 1000, 2, 0, 0, nullptr, NONE_STATE,
            StCh_ALREADY, {"remove_path"}, no_check},
        {"go to point on the radius", TNG_CMD_GO_TO_POINT, 0, 1128, 0, 1000, 2, 0, 0, nullptr, GOTO_POINT,
            StCh_ACCEPTED, {"remove_path"}, no_check},
        {"go to point as a passenger", TNG_CMD_GO_TO_POINT, 0, 2000, 0, 3000, 2, 0, 0,
            [car](Thing *p, Command *) {
                p->Flag |= PF_IN_VEHICLE;
                p->U.UPerson.Vehicle = car;
                // Raised beforehand so that the check can see the start clear it. The kill rows
                // show the opposite: they raise the same bit on the car once a target has been
                // found.
                things[car].Flag |= 0x2000;
            },
            WAIT_VEHICLE, StCh_ACCEPTED, {"start_goto_vehicle 2000 3000"},
            [car](const Thing *, const Command *, u16) { EXPECT_FALSE(things[car].Flag & 0x2000); }},
        {"run to point", TNG_CMD_RUN_TO_POINT, 0, 2000, 0, 3000, 1, 0, 0, nullptr, GOTO_POINT, StCh_ACCEPTED,
            {"remove_path"}, [](const Thing *p, const Command *, u16) { EXPECT_TRUE(p->Flag2 & PF2_RUNNING); }},
        {"go to person", TNG_CMD_GO_TO_PERSON, victim, 0, 0, 0, 3, 0, 0, nullptr, GOTO_PERSON, StCh_ACCEPTED, {},
            [victim](const Thing *p, const Command *, u16) {
                EXPECT_EQ(p->GotoThingIndex, victim);
                EXPECT_EQ(p->U.UPerson.ComRange, 3);
                EXPECT_EQ(p->U.UPerson.Timer2, 50);
                EXPECT_EQ(p->U.UPerson.ComTimer, -1);
            }},
        {"kill person", TNG_CMD_KILL_PERSON, victim, 0, 0, 0, 0, 0, 0,
            [](Thing *p, Command *) { p->Flag2 |= PF2_IGNORE_ENEMIES; }, KILL_PERSON, StCh_ACCEPTED, kill_calls,
            killing},
        {"kill nobody", TNG_CMD_KILL_PERSON, 0, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_UNATTAIN,
            {"get_weapon_out"}, no_check},
        {"kill a group member from a car", TNG_CMD_KILL_MEM_GROUP, 9, 0, 0, 0, 0, 0, 0,
            [car, victim](Thing *p, Command *) {
                // A found member and a vehicle index together make the start raise bit 0x2000 on
                // the car. In the next row the group is empty, and the bit has to stay clear.
                nearest = victim;
                p->U.UPerson.Vehicle = car;
            },
            KILL_PERSON, StCh_ACCEPTED,
            {"find_nearest_from_group 9 0", "check_weapon 1280", "get_weapon_out", "get_weapon_range"},
            [car](const Thing *, const Command *, u16) { EXPECT_TRUE(things[car].Flag & 0x2000); }},
        {"kill a member of an empty group", TNG_CMD_KILL_MEM_GROUP, 9, 0, 0, 0, 0, 0, 0,
            [car](Thing *p, Command *) { p->U.UPerson.Vehicle = car; }, NONE_STATE, StCh_UNATTAIN,
            {"find_nearest_from_group 9 0", "get_weapon_out"},
            [car](const Thing *, const Command *, u16) { EXPECT_FALSE(things[car].Flag & 0x2000); }},
        {"kill all of a group", TNG_CMD_KILL_ALL_GROUP, 2, 0, 0, 0, 0, 0, 0,
            [victim](Thing *, Command *) { nearest = victim; }, KILL_PERSON, StCh_ACCEPTED,
            {"find_nearest_from_group 2 0", "check_weapon 1280", "get_weapon_out", "get_weapon_range"},
            [](const Thing *, const Command *, u16) { EXPECT_TRUE(groups_have_kill_on_sight(1, 2)); }},
        {"persuade with kind 21", TNG_CMD_PERSUADE_PERSON, victim, 0, 0, 0, 0, 0, 0,
            [](Thing *p, Command *) { p->U.UPerson.WeaponsCarried = 1u << (21 - 1); }, PERSUADE_PERSON,
            StCh_ACCEPTED, {"get_hand_weapon_range 21"},
            [victim](const Thing *p, const Command *, u16) {
                // Weapon kind n is bit n - 1 of WeaponsCarried. With bit 20 set the start asks for
                // the range of kind 21; the persuade rows that carry nothing ask for kind 7.
                EXPECT_EQ(p->PTarget, (u32)victim);
                EXPECT_EQ(p->U.UPerson.ComRange, 11); // 1000 / 64 = 15, times 3 / 4
                EXPECT_EQ(p->U.UPerson.Timer2, 10);
            }},
        {"persuade at a short reach", TNG_CMD_PERSUADE_PERSON, victim, 0, 0, 0, 0, 0, 0,
            [](Thing *, Command *) { hand_range = 127; }, PERSUADE_PERSON, StCh_ACCEPTED,
            {"get_hand_weapon_range 7"},
            [](const Thing *p, const Command *, u16) { EXPECT_EQ(p->U.UPerson.ComRange, 1); }},
        {"persuade nobody", TNG_CMD_PERSUADE_PERSON, 0, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_UNATTAIN, {},
            no_check},
        {"persuade a group member", TNG_CMD_PERSUADE_MEM_GROUP, 2, 0, 0, 0, 0, 0, 0,
            [victim](Thing *, Command *) { nearest = victim; }, PERSUADE_PERSON, StCh_ACCEPTED,
            {"find_nearest_from_group 2 1", "get_hand_weapon_range 7"}, no_check},
        {"persuade all of an empty group", TNG_CMD_PERSUADE_ALL_GROUP, 2, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE,
            StCh_UNATTAIN, {"find_nearest_from_group 2 1"}, no_check},
        {"block", TNG_CMD_BLOCK_PERSON, victim, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_block_person", " " + v), no_check},
        {"scare", TNG_CMD_SCARE_PERSON, victim, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_scare_person", " " + v), no_check},
        {"follow", TNG_CMD_FOLLOW_PERSON, victim, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_cmd_follow_person", " " + v), no_check},
        {"support", TNG_CMD_SUPPORT_PERSON, victim, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_support_person", " " + v), no_check},
        {"protect", TNG_CMD_PROTECT_PERSON, victim, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_protect_person", " " + v + " 1"), no_check},
        {"protect a group member", TNG_CMD_PROTECT_MEM_G, 2, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            {"find_nearest_from_group 2 0", "person_init_protect_person 0 0"}, no_check},
        {"get item", TNG_CMD_GET_ITEM, item, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_cmd_get_item", it), no_check},
        {"drop special item", TNG_CMD_DROP_SPEC_ITEM, item, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_ACCEPTED,
            later("person_init_drop_special", it), no_check},
        {"destroy building", TNG_CMD_DESTROY_BUILDING, block, 300, 0, 400, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_destroy_building", " 300 400 " + std::to_string(block)), no_check},
        {"use vehicle", TNG_CMD_USE_VEHICLE, car, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_use_vehicle", " " + std::to_string(car)), no_check},
        {"exit vehicle", TNG_CMD_EXIT_VEHICLE, 0, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_exit_vehicle", ""), no_check},
        {"catch train", TNG_CMD_CATCH_TRAIN, 7, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_catch_train", " 7"), no_check},
        {"open dome", TNG_CMD_OPEN_DOME, 41, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_open_dome", " 41"), no_check},
        {"close dome", TNG_CMD_CLOSE_DOME, 41, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_close_dome", " 41"), no_check},
        {"drop weapon", TNG_CMD_DROP_WEAPON, 3, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_drop_item_where_standing", " 3"), no_check},
        {"catch ferry", TNG_CMD_CATCH_FERRY, 0, 500, 0, 600, 3, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_catch_ferry", " 500 600 3"), no_check},
        {"exit ferry", TNG_CMD_EXIT_FERRY, 12, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_init_exit_ferry", " 12"), no_check},
        {"lock building", TNG_CMD_LOCK_BUILDN, 40, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_lock_building", " 40"), no_check},
        {"unlock building", TNG_CMD_UNLOCK_BUILDN, 40, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED,
            later("person_unlock_building", " 40"), no_check},
        {"use weapon", TNG_CMD_USE_WEAPON, 5, 10, 20, 30, 0, 0, 0,
            [](Thing *p, Command *) {
                // Three inputs are primed at once: an angle to be scaled, an energy equal to the
                // cost of the weapon, and a trigger already held, which the start has to release
                // again.
                p->U.UPerson.Angle = 3;
                p->U.UPerson.WeaponEnergy = 30;
                p->Flag |= PF_TRIGGER;
            },
            KEEP, StCh_ACCEPTED, {"thing_shoot_at_point 10 20 30 0", "process_weapon"},
            [](const Thing *p, const Command *, u16) {
                EXPECT_EQ(p->U.UPerson.WeaponEnergy, 31);
                EXPECT_EQ(p->U.UPerson.CurrentWeapon, 5);
                // The person's Angle of 3 times 32.
                EXPECT_EQ(p->U.UPerson.AimAngle, 96);
                EXPECT_FALSE(p->Flag & PF_TRIGGER);
            }},
        {"use weapon with energy to spare", TNG_CMD_USE_WEAPON, 5, 10, 20, 30, 0, 0, 0,
            [](Thing *p, Command *) { p->U.UPerson.WeaponEnergy = 31; }, KEEP, StCh_ACCEPTED,
            {"thing_shoot_at_point 10 20 30 0", "process_weapon"},
            [](const Thing *p, const Command *, u16) { EXPECT_EQ(p->U.UPerson.WeaponEnergy, 31); }},
        {"use no weapon", TNG_CMD_USE_WEAPON, 0, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_UNATTAIN, {}, no_check},
        {"avoid group", TNG_CMD_WAND_AVOID_GROUP, 3, 0, 0, 0, 0, 0, 0, nullptr, AVOID_GROUP, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) {
                EXPECT_EQ(p->SubState, 20);
                EXPECT_EQ(p->U.UPerson.Timer2, 5);
                EXPECT_EQ(p->Timer1, 48);
            }},
        {"ping myself away", TNG_CMD_PING_EXIST, 0, 0, 0, 0, 0, 0, CMDF_NEGATE, nullptr, NONE_STATE, StCh_ACCEPTED,
            {}, [](const Thing *p, const Command *, u16) {
                // OtherThing is 0 in this row, which makes the ping act on the commanded person.
                // CMDF_NEGATE turns it into taking away, so the mark goes on and the person leaves
                // the map lists.
                EXPECT_TRUE(p->Flag2 & PF2_QUIET);
                EXPECT_FALSE(on_mapwho(p));
            }},
        {"go to a triangle's point", TNG_CMD_GOTOPOINT_FACE, 4, 500, 0, 600, 2, 0, 0, nullptr, GOTO_POINT,
            StCh_ACCEPTED, {"remove_path", "build_navigate_path_to_face_xz -4 500 600"},
            [](const Thing *p, const Command *, u16) {
                // The command and the path call use opposite signs for a face. Triangle 4 is
                // written 4 in the command and handed on as -4; the row below gives quadrangle 4
                // as -4 and expects 4.
                EXPECT_EQ(p->U.UPerson.GotoX, 500);
                EXPECT_EQ(p->U.UPerson.ComRange, 2);
                EXPECT_EQ(p->Timer1, 48);
            }},
        {"go to a quadrangle's point", TNG_CMD_GOTOPOINT_FACE, -4, 500, 0, 600, 2, 0, 0, nullptr, GOTO_POINT,
            StCh_ACCEPTED, {"remove_path", "build_navigate_path_to_face_xz 4 500 600"}, no_check},
        {"go to a face from a car", TNG_CMD_GOTOPOINT_FACE, 4, 500, 0, 600, 2, 0, 0, passenger, NONE_STATE,
            StCh_DENIED, {}, no_check},
        {"self destruct", TNG_CMD_SELF_DESTRUCT, 0, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_ACCEPTED,
            {"person_self_destruct"},
            [](const Thing *p, const Command *, u16) { EXPECT_EQ(cybmod_chest_level(&p->U.UPerson.UMod), 2); }},
        {"self destruct with a better chest", TNG_CMD_SELF_DESTRUCT, 0, 0, 0, 0, 0, 0, 0,
            [](Thing *p, Command *) { set_cybmod_chest_level(&p->U.UPerson.UMod, 3); }, KEEP, StCh_ACCEPTED,
            {"person_self_destruct"},
            [](const Thing *p, const Command *, u16) { EXPECT_EQ(cybmod_chest_level(&p->U.UPerson.UMod), 3); }},
        {"kill everyone in the area", TNG_CMD_KILL_EVERYONE, 0, 1500, 0, 1000, 2, 0, 0, nullptr, KILL_PERSON,
            StCh_ACCEPTED, kill_calls, killing},
        {"kill everyone in an empty area", TNG_CMD_KILL_EVERYONE, 0, 5000, 0, 5000, 2, 0, 0, nullptr, NONE_STATE,
            StCh_UNATTAIN, {"get_weapon_out"}, no_check},
        {"guard off", TNG_CMD_GUARD_OFF, 0, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) { EXPECT_TRUE(p->Flag & PF_GUARD_OFF); }},
        {"guard off when off", TNG_CMD_GUARD_OFF, 0, 0, 0, 0, 0, 0, 0,
            [](Thing *p, Command *) { p->Flag |= PF_GUARD_OFF; }, NONE_STATE, StCh_ALREADY, {}, no_check},
        {"guard on", TNG_CMD_GUARD_OFF, 0, 0, 0, 0, 0, 0, CMDF_NEGATE,
            [](Thing *p, Command *) { p->Flag |= PF_GUARD_OFF; }, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) { EXPECT_FALSE(p->Flag & PF_GUARD_OFF); }},
        {"wait time", TNG_CMD_WAIT_TIME, 0, 0, 0, 0, 7, 20, 0, nullptr, WAIT, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *c, u16) {
                // The row gives Arg1 the value 7 so that its reset to 0 shows. Time keeps the
                // length of the wait, while Arg1 has to begin from 0.
                EXPECT_EQ(c->Arg1, 0);
                EXPECT_EQ(p->SubState, TNG_CMD_WAIT_TIME);
            }},
        {"wander time", TNG_CMD_WAND_TIME, 0, 0, 0, 0, 7, 20, 0, nullptr, WANDER, StCh_ACCEPTED, {},
            [&](const Thing *p, const Command *c, u16 i) {
                // Checked here since the shared wander check does not look at Arg1; the rest of
                // the wander fields are then left to it.
                EXPECT_EQ(c->Arg1, 0);
                wandering(p, c, i);
            }},
        {"wander in a car", TNG_CMD_WAND_P_V_DEAD, 0, 0, 0, 0, 0, 0, 0, passenger, WANDER, StCh_ACCEPTED, {},
            [car](const Thing *p, const Command *, u16) {
                // A driver's wander passes to the vehicle: the car gets a state of its own and the
                // person's Timer2 is -1 instead of 10, so the shared wander check does not fit.
                // The same type also runs on foot in the loop after the table.
                EXPECT_EQ(things[car].State, 17);
                EXPECT_EQ(p->U.UPerson.Timer2, -1);
            }},
        {"skip", TNG_CMD_UNKN66, 0, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *c, u16) { EXPECT_EQ(p->U.UPerson.ComCur, (s16)c->Next); }},
        // The command's point is a map point: the static stands at its map
        // height (64 map units up), not 256 times lower.
        {"add static", TNG_CMD_ADD_STATIC, 0, 30, 64, 40, 0, 0, 0, nullptr, KEEP, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *c, u16) {
                EXPECT_EQ(p->U.UPerson.ComCur, (s16)c->Next);
                // The start gives back no index, so the new static is read from the head of the
                // list of used simple things. Its X and Z are finer than map units by 256, hence
                // the shifts below.
                const SimpleThing &s = sthings[sthings_used_head];
                EXPECT_EQ(s.Type, TT_STATIC);
                EXPECT_EQ(s.X >> 8, 30);
                EXPECT_EQ(s.Z >> 8, 40);
                // The point's height is in altitude units, as the shot
                // commands read it; the static keeps fine units.
                EXPECT_EQ(thing_fine_y(&s), alt_to_fine(AltHeight(64)));
            }},
        {"wait with a time out", TNG_CMD_WAIT_TIME2, 0, 0, 0, 0, 0, 33, 0, nullptr, WAIT, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) {
                // This wait copies Time into ComTimer and leaves SubState at 0, where the other
                // waits have a ComTimer of -1 and their type in SubState.
                EXPECT_EQ(p->U.UPerson.ComTimer, 33);
                EXPECT_EQ(p->SubState, 0);
            }},
        {"loop", TNG_CMD_LOOP_COM, 3, 0, 0, 0, 0, 0, 0, nullptr, INIT_COMMAND, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) { EXPECT_EQ(p->U.UPerson.ComCur, 3); }},
        {"stay within area", TNG_CMD_WITHIN_AREA, 0, 0, 0, 0, 4, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16 i) { EXPECT_EQ(p->U.UPerson.AreaCommand, i); }},
        {"stay within the area again", TNG_CMD_WITHIN_AREA, 0, 0, 0, 0, 4, 0, 0,
            [](Thing *p, Command *c) { p->U.UPerson.AreaCommand = (u16)(c - game_commands); }, NONE_STATE,
            StCh_ALREADY, {}, no_check},
        {"leave the area", TNG_CMD_WITHIN_OFF, 0, 0, 0, 0, 0, 0, 0,
            [](Thing *p, Command *) { p->U.UPerson.AreaCommand = 9; }, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) { EXPECT_EQ(p->U.UPerson.AreaCommand, 0); }},
        {"select weapon", TNG_CMD_SELECT_WEAPON, 32, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) { EXPECT_EQ(p->U.UPerson.CurrentWeapon, 32); }},
        {"hard as agent", TNG_CMD_HARD_AS_AGENT, 0, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) {
                // The limits come from entry 1 of the type statistics although the person is of
                // type 4. Health is raised here as well; the fit-as-agent row further down looks
                // at stamina alone.
                EXPECT_EQ(p->Health, peep_type_stats[1].MaxHealth);
                EXPECT_EQ(p->U.UPerson.MaxStamina, peep_type_stats[1].MaximumStamina);
            }},
        {"danger music", TNG_CMD_START_DANGER_MUSIC, 0, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED,
            {"update_danger_music 1"}, no_check},
        {"danger music update", TNG_CMD_START_DANGER_MUSIC, 0, 0, 0, 0, 0, 0, CMDF_NEGATE, nullptr, NONE_STATE,
            StCh_ACCEPTED, {"update_danger_music 0"}, no_check},
        {"ping a car away", TNG_CMD_PING_P_V, car, 0, 0, 0, 0, 0, CMDF_NEGATE, nullptr, NONE_STATE, StCh_ACCEPTED,
            {}, [car](const Thing *, const Command *, u16) {
                EXPECT_TRUE(things[car].Flag2 & PF2_QUIET);
                EXPECT_FALSE(on_mapwho(&things[car]));
            }},
        {"track a thing", TNG_CMD_CAMERA_TRACK, victim, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED,
            {"reset_user_input"},
            [victim](const Thing *, const Command *, u16) { EXPECT_EQ(ingame.TrackThing, victim); }},
        {"stop tracking", TNG_CMD_CAMERA_TRACK, victim, 0, 0, 0, 0, 0, CMDF_NEGATE,
            [victim](Thing *, Command *) {
                // The victim is made both the tracked and the controlled thing, so the point the
                // view is left at is known in advance: the victim's place, X 1500 and Z 1000.
                ingame.TrackThing = victim;
                players[local_player_no].ControlledThing[0] = (u32)victim;
            },
            NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *, const Command *, u16) {
                EXPECT_EQ(ingame.TrackThing, 0);
                EXPECT_EQ(ingame.TrackX, 1500);
                EXPECT_EQ(ingame.TrackZ, 1000);
            }},
        {"untruce", TNG_CMD_UNTRUCE_GROUP, 2, 0, 0, 0, 0, 0, 0,
            [](Thing *, Command *) { groups_set_truce(1, 2, 1); }, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *, const Command *, u16) { EXPECT_FALSE(groups_have_truce(1, 2)); }},
        {"play sample here", TNG_CMD_PLAY_SAMPLE, 37, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED,
            {"play_dist_sample 37 127 64 100 0 1"}, no_check},
        {"play sample anywhere", TNG_CMD_PLAY_SAMPLE, 37, 0, 0, 0, 0, 0, CMDF_NEGATE, nullptr, NONE_STATE,
            StCh_ACCEPTED, {"play_sample_using_heap 0 37 127 64 100 0 1"}, no_check},
        {"ignore enemies", TNG_CMD_IGNORE_ENEMIES, 0, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) { EXPECT_TRUE(p->Flag2 & PF2_IGNORE_ENEMIES); }},
        {"heed enemies when heeding", TNG_CMD_IGNORE_ENEMIES, 0, 0, 0, 0, 0, 0, CMDF_NEGATE, nullptr, NONE_STATE,
            StCh_ALREADY, {}, no_check},
        {"fit as agent", TNG_CMD_FIT_AS_AGENT, 0, 0, 0, 0, 0, 0, 0, nullptr, NONE_STATE, StCh_ACCEPTED, {},
            [](const Thing *p, const Command *, u16) {
                EXPECT_EQ(p->U.UPerson.MaxStamina, peep_type_stats[1].MaximumStamina);
            }},
        {"rotate the view", TNG_CMD_CAMERA_ROTATE, 700, 0, 0, 0, 9, 0, 0, nullptr, KEEP, StCh_ACCEPTED, {},
            [](const Thing *, const Command *, u16) {
                // For this type OtherThing is an angle and Arg1 the speed of turning, so no thing
                // is looked up. The negated form ignores the angle in the command and sets 0.
                EXPECT_EQ(ingame.TrackAngle, 700);
                EXPECT_EQ(ingame.TrackAngleSpeed, 9);
            }},
        {"stop rotating", TNG_CMD_CAMERA_ROTATE, 700, 0, 0, 0, 9, 0, CMDF_NEGATE,
            [](Thing *, Command *) { ingame.TrackAngle = 5; }, KEEP, StCh_ACCEPTED, {},
            [](const Thing *, const Command *, u16) { EXPECT_EQ(ingame.TrackAngle, 0); }},
    };
    // The families: waits, wanders and UNTILs.
    for (int t = TNG_CMD_WAIT_P_V_DEAD; t < TNG_CMD_WAIT_TIME; t++)
        rows.push_back({"wait", (u8)t, 0, 0, 0, 0, 0, 0, 0, nullptr, WAIT, StCh_ACCEPTED, {}, waiting});
    // Kept out of the loop above because it needs an OtherThing of 1. The loop stops before
    // TNG_CMD_WAIT_TIME, which has its own row for the reset of Arg1.
    rows.push_back({"wait objective", TNG_CMD_WAIT_OBJV, 1, 0, 0, 0, 0, 0, 0, nullptr, WAIT, StCh_ACCEPTED, {},
        waiting});
    for (int t = TNG_CMD_WAND_P_V_DEAD; t < TNG_CMD_WAND_TIME; t++)
        rows.push_back({"wander", (u8)t, 0, 0, 0, 0, 0, 0, 0, nullptr, WANDER, StCh_ACCEPTED, {}, wandering});
    rows.push_back({"wander objective", TNG_CMD_WAND_OBJV, 1, 0, 0, 0, 0, 0, 0, nullptr, WANDER, StCh_ACCEPTED, {},
        wandering});
    // An UNTIL belongs to the command before it and is not something to start. Started on its own
    // it is denied, and as these rows use no_check with no calls, the person must also stay
    // unchanged.
    for (int t : {(int)TNG_CMD_UNTIL_OBJV, (int)TNG_CMD_UNTIL_G_NOT_SEEN})
        rows.push_back({"until", (u8)t, 0, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED, {}, no_check});
    for (int t = TNG_CMD_UNTIL_P_V_DEAD; t <= TNG_CMD_UNTIL_TIME; t++)
        rows.push_back({"until", (u8)t, 0, 0, 0, 0, 0, 0, 0, nullptr, KEEP, StCh_DENIED, {}, no_check});
    // Every other type starts nothing and is accepted.
    std::set<int> covered;
    for (const Row &r : rows)
        covered.insert(r.type);
    // Written out by hand instead of being taken as whatever the rows leave over. A type that
    // gains or loses a start therefore has to be moved deliberately, and the two checks on covered
    // show when that was forgotten.
    const std::set<int> nothing_types = [] {
        std::set<int> s = {TNG_CMD_STAY, TNG_CMD_HIDE, TNG_CMD_AVOID_PERSON, TNG_CMD_UNKN16, TNG_CMD_EXECUTE_COMS};
        for (int t = TNG_CMD_UNKN27; t <= TNG_CMD_UNKN32; t++)
            s.insert(t);
        for (int t = TNG_CMD_UNKN44; t <= TNG_CMD_UNKN46; t++)
            s.insert(t);
        // Three types inside this range do start something and have rows of their own, so they are
        // left out here.
        for (int t = TNG_CMD_UNKN58; t <= TNG_CMD_UNKN6D; t++)
            if (t != TNG_CMD_UNKN66 && t != TNG_CMD_ADD_STATIC && t != TNG_CMD_WAIT_TIME2)
                s.insert(t);
        // Values past the last known type fit in the type byte too, and they are accepted without
        // doing anything.
        for (int t = TNG_CMD_TYPES_COUNT; t < 256; t++)
            s.insert(t);
        return s;
    }();
    for (int t : nothing_types) {
        EXPECT_EQ(covered.count(t), 0u) << t;
        // The fields are filled with different non-zero numbers so that a start which wrongly used
        // one of them would leave a trace on the person.
        rows.push_back({"nothing", (u8)t, 5, 1, 2, 3, 4, 6, 0, nullptr, KEEP, StCh_ACCEPTED, {}, no_check});
        covered.insert(t);
    }
    EXPECT_EQ(covered.size(), 256u) << "every type has a row";

    things[me].Health = 50;
    things[me].State = START_STATE;
    // Taken while the person is on the map, so the copy holds map links that are out of date as
    // soon as a row moves anything.
    const Thing pristine = things[me];
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.name) + " type " + std::to_string(r.type));
        // A fresh person, car, groups and command for every row.
        Thing *p = &things[me];
        // The person has to be unlinked while it still carries its present links. Overwriting it
        // first would leave its neighbours in the cell pointing at stale data. After the copy the
        // old links are zeroed and the person is entered anew.
        delete_node(p);
        *p = pristine;
        p->MapwhoPrev = p->MapwhoNext = 0;
        add_node_thing(me);
        Thing &c = things[car];
        c.Flag = 0;
        c.Flag2 = 0;
        c.State = 0;
        // The row that pings the car away takes it off the map; later rows expect it back. Its
        // Flag2 was cleared above, so the mark of being away is gone as well.
        if (!on_mapwho(&c))
            add_node_thing(car);
        for (auto &w : war_flags)
            w = WarFlag{};
        ingame.TrackThing = 0;
        ingame.TrackAngle = ingame.TrackAngleSpeed = 0;
        nearest = 0;
        hand_range = 1000;
        // Two commands are taken for each row and there are at least 256 rows, which is over 512
        // slots from a pool of 320, so the pool has to be emptied every time round.
        init_commands();
        // Type 0 marks a free slot: both are taken before the type is set.
        const u16 i = command(TNG_CMD_STAY);
        const u16 next = command(TNG_CMD_STAY);
        Command *pc = &game_commands[i];
        pc->Type = r.type;
        pc->Next = next;
        pc->OtherThing = r.other;
        pc->X = r.x;
        pc->Y = r.y;
        pc->Z = r.z;
        pc->Arg1 = r.arg1;
        pc->Time = r.time;
        pc->Flags = r.flags;
        // Head and current command are both this one, with a real successor in Next. Starts that
        // step on or jump therefore show a ComCur different from the one they began with.
        p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)i;
        if (r.setup)
            r.setup(p, pc);
        // Copied after the set-up, so the comparison below sees changes made by the start alone.
        const Thing before = *p;
        calls.clear();
        s32 result = person_start_command_of_type(p, i);
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(p->State, r.state == KEEP ? START_STATE : r.state);
        EXPECT_EQ(calls, r.calls);
        r.check(p, pc, i);
        // Compares the type of the stored lambda. The three conditions together pick the rows that
        // claim nothing happens to the person; a row that changes the world on purpose needs a
        // check of its own to stay out of this.
        if (r.check.target_type() == typeid(no_check) && r.calls.empty() && r.state == KEEP) {
            EXPECT_EQ(std::memcmp(&before, p, sizeof(Thing)), 0) << "the person is left as it was";
        }
    }
}

// A command from a script can name a kind or face that does not exist. Such a start must give up
// before it touches the person's weapon or calls another module, and say which command was wrong.
TEST_F(CommandActions, RefusedWeaponKindsAndFacesAreLoggedAndUnattainable)
{
    const s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    struct Case {
        u8 type;
        // Kinds 1 to 32 exist, as the select row with 32 shows, so 33 is the first refused. The
        // lowest value, -32768, has no positive counterpart in 16 bits and so tests the change of
        // sign for quadrangles.
        s16 other;
    } cases[] = {
        {TNG_CMD_USE_WEAPON, 33},
        {TNG_CMD_USE_WEAPON, -1},
        {TNG_CMD_USE_WEAPON, 32767},
        {TNG_CMD_SELECT_WEAPON, 33},
        {TNG_CMD_SELECT_WEAPON, -5},
        {TNG_CMD_GOTOPOINT_FACE, 10},  // triangles 1..9 in use
        {TNG_CMD_GOTOPOINT_FACE, -5},  // quadrangles 1..4
        {TNG_CMD_GOTOPOINT_FACE, 0},
        {TNG_CMD_GOTOPOINT_FACE, -32768},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + " " + std::to_string(k.other));
        init_commands();
        u16 c = command(k.type);
        game_commands[c].OtherThing = k.other;
        p->State = INIT_COMMAND;
        // Values unlike those in the cases, so a weapon or an energy level written before the
        // refusal would be noticed.
        p->U.UPerson.CurrentWeapon = 2;
        p->U.UPerson.WeaponEnergy = 0;
        calls.clear();
        EXPECT_EQ(person_start_command_of_type(p, c), StCh_UNATTAIN);
        EXPECT_EQ(p->State, NONE_STATE);
        EXPECT_EQ(p->U.UPerson.CurrentWeapon, 2);
        EXPECT_EQ(p->U.UPerson.WeaponEnergy, 0);
        EXPECT_TRUE(calls.empty());
        EXPECT_NE(log_text().find("command " + std::to_string(c) + " names " + (k.type == TNG_CMD_GOTOPOINT_FACE ? "face " : "weapon kind ")
                      + std::to_string(k.other) + ", which does not exist; goal unattainable"),
            std::string::npos);
    }
}

TEST_F(CommandActions, ItemCommandsNamingNoLiveItemAreLoggedAndUnattainable)
{
    const s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    // A simple thing that exists but is no item: the type has to be tested, not just whether the
    // slot is in use.
    const s16 lamp = make_sthing(TT_STATIC, 0, 1100, 1000);
    const s16 freed = make_sthing(TT_DROPPED_ITEM, 0, 1200, 1000);
    // Leaves an index that was good a moment ago, as a script would hold after its item has gone
    // from the map.
    remove_sthing(freed);
    struct Case {
        u8 type;
        // Positive numbers for the drop weapon command are absent on purpose: the table above
        // shows 3 passing through to the drop call.
        s16 other;
    } cases[] = {
        {TNG_CMD_GET_ITEM, freed},
        {TNG_CMD_GET_ITEM, lamp},
        {TNG_CMD_GET_ITEM, -1501},
        {TNG_CMD_GET_ITEM, 5},
        {TNG_CMD_DROP_SPEC_ITEM, freed},
        {TNG_CMD_DROP_SPEC_ITEM, 0},
        {TNG_CMD_DROP_SPEC_ITEM, -32768},
        {TNG_CMD_DROP_WEAPON, lamp},
        {TNG_CMD_DROP_WEAPON, -1501},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + " " + std::to_string(k.other));
        init_commands();
        u16 c = command(k.type);
        game_commands[c].OtherThing = k.other;
        p->State = INIT_COMMAND;
        calls.clear();
        EXPECT_EQ(person_start_command_of_type(p, c), StCh_UNATTAIN);
        EXPECT_EQ(p->State, NONE_STATE);
        EXPECT_TRUE(calls.empty());
        EXPECT_NE(log_text().find("command " + std::to_string(c) + " names item " + std::to_string(k.other)
                      + ", which does not exist; goal unattainable"),
            std::string::npos);
    }
}

TEST_F(CommandActions, CommandsNamingNoSuchVehicleFaceBuildingOrPersonAreLoggedAndUnattainable)
{
    const s16 me = person(1, 1000, 1000);
    // A living person, used below where a vehicle or a building is asked for. The car plays the
    // same part where a person is asked for, so an index within range but of the wrong type is
    // covered both ways.
    const s16 other = person(1, 1200, 1000);
    const s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 1000, 1000);
    Thing *p = &things[me];
    struct Case {
        u8 type;
        s16 other;
        // The word the log uses for what was asked for. It depends on the command type and not on
        // what the index really refers to.
        const char *what;
    } cases[] = {
        {TNG_CMD_USE_VEHICLE, other, "vehicle"},   // a person, not a vehicle
        {TNG_CMD_USE_VEHICLE, 5000, "vehicle"},
        {TNG_CMD_USE_VEHICLE, -4, "vehicle"},
        {TNG_CMD_CATCH_TRAIN, 0, "station face"},
        {TNG_CMD_CATCH_TRAIN, -5, "station face"},  // quadrangles 1..4
        {TNG_CMD_CATCH_TRAIN, 10, "station face"},  // triangles 1..9
        {TNG_CMD_EXIT_FERRY, 5000, "landing thing"},
        {TNG_CMD_EXIT_FERRY, -1, "landing thing"},
        {TNG_CMD_BLOCK_PERSON, car, "person"},
        {TNG_CMD_SCARE_PERSON, 1000, "person"},
        {TNG_CMD_FOLLOW_PERSON, -2, "person"},
        {TNG_CMD_DESTROY_BUILDING, other, "building"},
        {TNG_CMD_DESTROY_BUILDING, 5000, "building"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + " " + std::to_string(k.other));
        init_commands();
        u16 c = command(k.type);
        game_commands[c].OtherThing = k.other;
        p->State = INIT_COMMAND;
        calls.clear();
        EXPECT_EQ(person_start_command_of_type(p, c), StCh_UNATTAIN);
        EXPECT_EQ(p->State, NONE_STATE);
        EXPECT_TRUE(calls.empty());
        EXPECT_NE(log_text().find("command " + std::to_string(c) + " names " + k.what + " "
                      + std::to_string(k.other) + ", which does not exist; goal unattainable"),
            std::string::npos);
    }
}

TEST_F(CommandActions, LoopTargetsOutsideThePoolEndTheScript)
{
    const s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    // Far beyond the pool, the first index past its end (320), and a negative one.
    for (s16 target : {(s16)5000, (s16)cmds.size(), (s16)-3}) {
        SCOPED_TRACE(target);
        init_commands();
        u16 c = command(TNG_CMD_LOOP_COM);
        game_commands[c].OtherThing = target;
        p->U.UPerson.ComCur = (s16)c;
        p->State = INIT_COMMAND;
        EXPECT_EQ(person_start_command_of_type(p, c), StCh_UNATTAIN);
        // Setting the current command to 0 together with the idle state ends the script. Left on
        // the loop command, the person would try the same jump again on a later turn.
        EXPECT_EQ(p->U.UPerson.ComCur, 0);
        EXPECT_EQ(p->State, NONE_STATE);
        EXPECT_NE(log_text().find("command " + std::to_string(target) + " is outside the command pool"),
            std::string::npos);
    }
}

TEST_F(CommandActions, LoopOntoStayHoldsTheStayUntilItsUntilRunEndsIt)
{
    // STAY sets no state: reached from INIT_COMMAND it starts again on every
    // turn of the person until its UNTIL_TIME holds; the script then goes on.
    person_command_calls = person_command_calls_default;
    const s16 me = person(1, 1000, 1000);
    Thing *p = &things[me];
    init_commands();
    u16 loop = command(TNG_CMD_LOOP_COM);
    u16 stay = command(TNG_CMD_STAY);
    u16 until = command(TNG_CMD_UNTIL_TIME);
    u16 after = command(TNG_CMD_WAIT_TIME);
    game_commands[loop].Next = stay;
    game_commands[loop].OtherThing = (s16)stay;
    game_commands[stay].Next = until;
    // The pair of flags ties the two commands together: the stay says a run of UNTILs follows, and
    // the UNTIL says it belongs to the command before it.
    game_commands[stay].Flags = CMDF_HAS_UNTIL;
    game_commands[until].Next = after;
    game_commands[until].Flags = CMDF_IS_UNTIL;
    game_commands[until].Time = 5;
    game_commands[after].Time = 100;
    p->U.UPerson.ComHead = p->U.UPerson.ComCur = (s16)loop;
    p->Flag |= PF_INIT_COMMAND;
    p->State = NONE_STATE;
    // Switches on the log lines that the count of starts below searches for.
    debug_log_things = 0x1;
    int stay_turns = 0;
    // The limit of 12 turns makes a stay that does not end fail the checks instead of hanging the
    // test.
    for (int turn = 0; turn < 12 && p->U.UPerson.ComCur != (s16)after; turn++) {
        // The top bit of State is masked off before it is used as an index into the handler table.
        person_state_handlers[p->State & 0x7FFF](p);
        if (p->U.UPerson.ComCur == (s16)stay) {
            EXPECT_EQ(p->State, INIT_COMMAND);
            stay_turns++;
        }
        gameturn++;
    }
    // The first of the five is the turn on which the loop jumped to the stay; the stay itself
    // starts on the next four. On the turn after that the UNTIL holds and the script moves on,
    // which is why the log shows four starts for five turns.
    EXPECT_EQ(stay_turns, 5);
    EXPECT_EQ(p->U.UPerson.ComCur, (s16)after);
    // The jump is taken on the turn after it, then WAIT_TIME starts.
    person_state_handlers[p->State & 0x7FFF](p);
    EXPECT_EQ(p->State, WAIT);
    std::string log = log_text();
    size_t n = 0;
    for (size_t at = log.find("inits TNG_CMD_STAY"); at != std::string::npos; at = log.find("inits TNG_CMD_STAY", at + 1))
        n++;
    EXPECT_EQ(n, 4u) << "the UNTIL ends it before the fifth start";
    EXPECT_EQ(log.find("BADTYPE"), std::string::npos);
}

TEST_F(CommandActions, PingPairTakesAThingOffTheMapAndBringsItBack)
{
    const s16 me = person(1, 1000, 1000);
    const s16 other = person(6, 2000, 2000);
    const s16 rider = person(6, 3000, 3000);
    const s16 car = make_thing(TT_VEHICLE, SubTT_VEH_GROUND, 4000, 4000);
    things[rider].Flag |= PF_IN_VEHICLE;
    // The group's count of the living has to go up when one of its persons comes back, so it is
    // given a known start.
    group_actions[6].Alive = 1;
    init_commands();
    u16 away = command(TNG_CMD_PING_P_V), back = command(TNG_CMD_PING_P_V);
    game_commands[away].Flags = CMDF_NEGATE;
    for (s16 target : {other, rider, car}) {
        SCOPED_TRACE(target);
        game_commands[away].OtherThing = game_commands[back].OtherThing = target;
        EXPECT_EQ(person_start_command_of_type(&things[me], away), StCh_ACCEPTED);
        EXPECT_FALSE(on_mapwho(&things[target]));
        EXPECT_TRUE(things[target].Flag2 & PF2_QUIET);
        // Again while away: still away, nothing else changes.
        EXPECT_EQ(person_start_command_of_type(&things[me], away), StCh_ACCEPTED);
        EXPECT_FALSE(on_mapwho(&things[target]));
        // Read while the thing is away, so the comparison measures the return by itself.
        s16 alive = group_actions[6].Alive;
        EXPECT_EQ(person_start_command_of_type(&things[me], back), StCh_ACCEPTED);
        EXPECT_FALSE(things[target].Flag2 & PF2_QUIET);
        EXPECT_EQ(on_mapwho(&things[target]), target != rider) << "a rider stays in its vehicle";
        EXPECT_EQ(group_actions[6].Alive, alive + (things[target].Type == TT_PERSON ? 1 : 0));
        // Back again: a thing without the mark is not touched.
        EXPECT_EQ(person_start_command_of_type(&things[me], back), StCh_ACCEPTED);
        // The second return must not count the same person twice. For the car the count stays as
        // it was throughout.
        EXPECT_EQ(group_actions[6].Alive, alive + (things[target].Type == TT_PERSON ? 1 : 0));
    }
}

TEST_F(CommandActions, KillEveryoneTakesTheFirstEligiblePersonInListOrder)
{
    // Of the persons made here just a and b qualify. The others fail for one reason each: same
    // group, group under truce, destroyed, and too far from the point.
    const s16 me = person(1, 1000, 1000);
    const s16 friend_ = person(1, 1010, 1000);
    const s16 ally = person(3, 1020, 1000);
    const s16 dead = person(4, 1030, 1000);
    const s16 far = person(4, 9000, 9000);
    const s16 a = person(5, 1040, 1000);
    const s16 b = person(6, 1050, 1000);
    things[dead].Flag |= PF_DESTROYED;
    (void)friend_, (void)far;
    groups_set_truce(1, 3, 1);
    build_same_type_headers();
    init_commands();
    u16 c = command(TNG_CMD_KILL_EVERYONE);
    game_commands[c].X = 1000;
    game_commands[c].Z = 1000;
    game_commands[c].Arg1 = 4;
    // The first of a and b along the persons list.
    s16 first = 0;
    // The order is read from the list itself instead of being assumed, so the test holds whichever
    // way the headers are built.
    for (s16 i = same_type_head[STH_PEOPLE]; i != 0 && first == 0; i = things[i].SameTypeNext)
        if (i == a || i == b)
            first = i;
    EXPECT_EQ(person_find_kill_everyone_target(&things[me], c), first);
    things[first].Flag |= PF_DESTROYED;
    EXPECT_EQ(person_find_kill_everyone_target(&things[me], c), first == a ? b : a);
    // The first one is destroyed by now; a truce with the other's group, 6 for b or 5 for a,
    // leaves no target.
    groups_set_truce(1, first == a ? 6 : 5, 1);
    EXPECT_EQ(person_find_kill_everyone_target(&things[me], c), 0);
    (void)ally;
    // A circular list ends after the limit.
    things[a].SameTypeNext = a;
    // The list now consists of a pointing at itself, and a is either destroyed or under truce. No
    // match can end the walk, so the search has to stop by its own limit and answer 0.
    same_type_head[STH_PEOPLE] = a;
    EXPECT_EQ(person_find_kill_everyone_target(&things[me], c), 0);
}

// Sixteen persons whose scripts hold every command type once, in type
// order, with the real calls: two plays from one seed agree turn by turn.
TEST_F(CommandActions, ScriptsUsingEveryStartReplayTurnByTurn)
{
    person_command_calls = person_command_calls_default;
    person_turn_calls = person_turn_calls_default;
    next_object_face3 = next_object_face4 = 0; // no faces loaded: face walks are refused
    for (s32 c = 0; c < MAP_TILES_COUNT; c++)
        game_my_big_map[c].Flags = 1; // open ground, one region
    // What one play leaves behind: the checksum and the random seed after each turn, and how many
    // simple things were added. Comparing turn by turn shows where two plays part, not just that
    // they did.
    struct Trace {
        std::vector<u32> sums, seeds;
        u16 statics = 0;
    } runs[2];
    // Blasts dig craters: each run starts from the same ground.
    const std::vector<MapElement> ground(game_my_big_map, game_my_big_map + MAP_TILES_COUNT);
    for (Trace &run : runs) {
        // The whole reset has to be the same for both runs, down to the seed and gameturn. State
        // left over from the first run would make the second differ even though the starts are
        // repeatable.
        std::copy(ground.begin(), ground.end(), game_my_big_map);
        clear_mapwho_on_whole_map();
        init_things();
        init_my_paths();
        thing_groups_clear_all_actions();
        for (auto &w : war_flags)
            w = WarFlag{};
        init_commands();
        ingame.TrackThing = 0;
        gameturn = 0;
        lqSeed = 0x13572468u;
        const u16 statics = sthings_used;
        std::vector<s16> persons;
        for (int k = 0; k < 16; k++) {
            // Groups 1 to 4 in turn, spread over a small field: person 7 is in group 4 at X 3050,
            // Z 2180. That gives the four groups four members apiece, matching the counts set
            // below.
            s16 i = person((u8)(1 + k % 4), 2000 + 150 * k, 2000 + 90 * (k % 5));
            things[i].Speed = 256;
            things[i].U.UPerson.Stamina = things[i].U.UPerson.MaxStamina = 1000;
            persons.push_back(i);
        }
        group_actions[1].Alive = group_actions[2].Alive = group_actions[3].Alive = group_actions[4].Alive = 4;
        // Every slot is taken before any type is set: type 0 marks a free slot.
        std::vector<u16> slots;
        for (int t = 0; t < 256; t++)
            slots.push_back(command(TNG_CMD_STAY));
        for (int k = 0; k < 16; k++) {
            Thing *p = &things[persons[k]];
            u16 prev = 0;
            // Person k holds the sixteen types from 16 * k on, so person 1 has 16 to 31. As slots
            // is indexed by type, the slot of each type is the same in both runs.
            for (int t = 16 * k; t < 16 * k + 16; t++) {
                u16 c = slots[t];
                ASSERT_NE(c, 0);
                Command &cmd = game_commands[c];
                // By default a command points at the next person, the last one at the first. For
                // the loop command the number would be a command index and could lead into another
                // person's script, so it gets 0.
                cmd.OtherThing = (t == TNG_CMD_LOOP_COM) ? 0 : persons[(k + 1) % 16];
                // These types read OtherThing as a group number, and the two below as a weapon
                // kind, so the index of a person would be refused or mean something else.
                if (t == TNG_CMD_KILL_MEM_GROUP || t == TNG_CMD_KILL_ALL_GROUP || t == TNG_CMD_UNTRUCE_GROUP)
                    cmd.OtherThing = 2;
                if (t == TNG_CMD_USE_WEAPON || t == TNG_CMD_SELECT_WEAPON)
                    cmd.OtherThing = 3;
                cmd.X = (s16)(2200 + 40 * k);
                cmd.Z = (s16)(2300 - 30 * k);
                cmd.Arg1 = 2;
                cmd.Arg2 = 1;
                cmd.Time = 6;
                // Types divisible by three get the negated form, which brings both forms into play
                // without a second set of scripts.
                cmd.Flags = (t % 3 == 0) ? (u32)CMDF_NEGATE : 0u;
                if (prev == 0)
                    p->U.UPerson.ComHead = (s16)c;
                else
                    game_commands[prev].Next = c;
                prev = c;
                cmd.Type = (u8)t;
            }
            p->U.UPerson.ComCur = p->U.UPerson.ComHead;
            // Asks the person to take up its first command when its turn comes.
            p->Flag |= PF_INIT_COMMAND;
        }
        build_same_type_headers();
        for (int turn = 0; turn < 150; turn++) {
            process_things();
            run.sums.push_back(ingame.TurnChecksum);
            run.seeds.push_back(lqSeed);
            gameturn++;
        }
        run.statics = (u16)(sthings_used - statics);
    }
    EXPECT_EQ(runs[0].sums, runs[1].sums);
    EXPECT_EQ(runs[0].seeds, runs[1].seeds);
    // Two runs in which nothing happened would also agree, so the checksum must have changed
    // between the first and the last turn.
    EXPECT_NE(runs[0].sums.front(), runs[0].sums.back()) << "the scripts moved people";
    EXPECT_EQ(runs[0].statics, runs[1].statics);
    EXPECT_EQ(log_text().find("BADTYPE"), std::string::npos);
}

TEST_F(CommandActions, GuardOffTwiceIsAlreadyDone)
{
    const s16 me = person(1, 1000, 1000);
    init_commands();
    u16 c = command(TNG_CMD_GUARD_OFF);
    EXPECT_EQ(person_start_command_of_type(&things[me], c), StCh_ACCEPTED);
    // The same command on the same person, with no set-up in between: the flag left by the first
    // start is what makes the second report that nothing was left to do.
    EXPECT_EQ(person_start_command_of_type(&things[me], c), StCh_ALREADY);
    EXPECT_TRUE(things[me].Flag & PF_GUARD_OFF);
    EXPECT_EQ(things[me].State, NONE_STATE);
}

TEST_F(CommandActions, DangerMusicFlagZeroForcesItOnAnyOtherFollowsTheDanger)
{
    const s16 me = person(1, 1000, 1000);
    const struct {
        u8 Flag;
        const char *Call;
    } cases[] = {{0, "update_danger_music 1"}, {1, "update_danger_music 0"}, {2, "update_danger_music 0"}};
    for (const auto &c : cases) {
        calls.clear();
        // Called directly with a raw flag so that a value of 2 can be tried as well. The meaning
        // is turned round on the way: 0 asks for mode 1, and both non-zero values ask for mode 0.
        person_cmd_start_danger_music(&things[me], c.Flag);
        EXPECT_EQ(calls, std::vector<std::string>{c.Call}) << "flag " << (int)c.Flag;
    }
}

} // namespace
