// People command actions: the start of every command type of a person's
// script, by a table of 256 rows (one per value of the `Type` byte), and the
// starts several types share (kill, persuade, wait, wander, walks, pings,
// switches, the camera commands).
#include "people_command.h"

#include "command.h"
#include "control.h"
#include "cybmods.h"
#include "engine_records.h"
#include "game.h"
#include "level.h"
#include "lqlog.h"
#include "map.h"
#include "pathfind.h"
#include "people.h"
#include "sound.h"
#include "thing.h"
#include "thing_process.h"
#include "vehicle.h"
#include "weapon.h"
#include "door.h"
#include "pathtrig.h"
#include "people_goto.h"
#include "people_items.h"
#include "people_protect.h"
#include "vehground.h"
#include "memory_table.h"

// Turns one command of a person's script into the state that will carry it out. The dispatcher at
// the end has the command index checked, picks a handler by the command's type and passes it the
// person, the command and the index. Handlers check what the command names, then write the
// person's state, substate, range and timers or pass the work to another module, and answer with a
// StCh code. Most calls to other modules go through a replaceable table of function pointers,
// which starts as a copy of the defaults here. A command can also change shared data, such as
// group relations, camera tracking and the command's own argument.
const PersonCommandCalls person_command_calls_default = {
    remove_path,
    start_goto_vehicle,
    build_navigate_path_to_face_xz,
    check_weapon,
    get_weapon_out,
    get_weapon_range,
    get_hand_weapon_range,
    find_nearest_from_group,
    thing_shoot_at_point,
    process_weapon,
    person_self_destruct,
    update_danger_music,
    play_sample_using_heap,
    play_dist_sample,
    reset_user_input,
    person_init_block_person,
    person_init_scare_person,
    person_init_cmd_follow_person,
    person_init_support_person,
    person_init_protect_person,
    person_init_cmd_get_item,
    person_init_drop_special,
    person_init_drop_item_where_standing,
    person_init_destroy_building,
    person_init_use_vehicle,
    person_init_exit_vehicle,
    person_init_catch_train,
    person_open_dome,
    person_close_dome,
    person_init_catch_ferry,
    person_init_exit_ferry,
    person_lock_building,
    person_unlock_building,
};
// The handlers read this copy at the moment of each call, so replacing an entry redirects later
// starts while the defaults stay intact. The entries are positional, so the order of the defaults
// must match the member order of the struct.
PersonCommandCalls person_command_calls = person_command_calls_default;

namespace {

// Sample, volume, pan and pitch of a PLAY_SAMPLE command's sound.
constexpr u16 COMMAND_SAMPLE_VOLUME = 127;
constexpr u16 COMMAND_SAMPLE_PAN = 64;
constexpr u16 COMMAND_SAMPLE_PITCH = 100;
constexpr u8 COMMAND_SAMPLE_POLICY = 1;
// The range a kill start gives its weapon check.
constexpr s32 KILL_CHECK_WEAPON_RANGE = 1280;
// Timer2 reloads of the starts.
constexpr s16 TARGET_TIMER2 = 10;
// A chase gets a Timer2 five times as long as the 10 used for kill and persuade.
constexpr s16 GOTO_PERSON_TIMER2 = 50;
constexpr s16 AVOID_GROUP_TIMER2 = 5;
// A wander of a person without commands.
constexpr u8 IDLE_WANDER_SUBSTATE = TNG_CMD_WAND_TIME;
constexpr s16 IDLE_WANDER_COMTIMER = 9999;
constexpr s16 IDLE_WANDER_TIMER2 = 5;
// Differs from the first Timer2 value of 5, so an idle wander begins with a shorter count than the
// one kept in StartTimer2. The other starts that set both give them the same value.
constexpr s16 IDLE_WANDER_START_TIMER2 = 50;
// Stats of this person type make a person as hard as an agent.
constexpr s32 AGENT_STATS_TYPE = 1;
constexpr u8 SELF_DESTRUCT_CHEST_LEVEL = 2;

// What the flag means depends on the command: it turns a ping or camera command off, but for a
// sample it selects another way of playing.
TqBool negated(const Command *p_cmd) { return (p_cmd->Flags & CMDF_NEGATE) != 0; }

TqBool thing_of_type(s16 tng_idx, u8 type)
{
    // The null test has to come first, because an index that yields no thing must answer false and
    // not be read.
    const Thing *p_thing = thing_in_pool(tng_idx);
    return p_thing != nullptr && p_thing->Type == type;
}

const char *person_name(const Thing *p_person) { return person_type_name(p_person->SubType); }

// A command naming something the start cannot use: logged, and the person
// stops with "goal unattainable".
s32 refuse_command(Thing *p_person, u16 cmd, const char *what, s32 value, const char *fn)
{
    LqWarnLog("KRVN: %s: Person %s %d command %d names %s %d, which does not exist; goal unattainable\n", fn,
        person_name(p_person), (int)p_person->SelfIndex, (int)cmd, what, (int)value);
    // Clearing the state drops whatever the person was doing before, so a refused command does not
    // leave the previous action running under it.
    p_person->State = NONE_STATE;
    return StCh_UNATTAIN;
}

// Kind 0 passes this test, and the callers treat it differently: using weapon 0 is unattainable,
// while selecting it is accepted and stored.
TqBool weapon_kind_valid(s32 kind) { return kind >= 0 && kind <= COMMAND_WEAPON_KIND_LAST; }

// A face as a command names it: positive a triangle, negative a quadrangle;
// slot 0 of either holds no face.
TqBool face_in_use(s32 face)
{
    // The sign picks the array and the size is the index. Face 5 needs next_object_face3 to be at
    // least 6, and face -5 makes the same test against next_object_face4.
    if (face > 0)
        return face < next_object_face3;
    if (face < 0)
        return -face < next_object_face4;
    return false;
}

// The target a kill or persuade start is given, when it names a thing slot.
TqBool target_index_valid(s16 target) { return target >= 0 && target < THINGS_LIMIT; }

} // namespace

// --- Shared starts.

s32 person_init_kill_person(Thing *p_person, s16 target)
{
    // Common end of all the kill commands. Callers that search for a victim may pass 0 for "nobody
    // found", which ends as unattainable, so they need no test of their own.
    TngUPerson &u = p_person->U.UPerson;
    const PersonCommandCalls &calls = person_command_calls;
    // Cleared before the target is judged, so the person reacts to enemies again even when the
    // kill itself turns out to be unattainable.
    p_person->Flag2 &= ~PF2_IGNORE_ENEMIES;
    if (!target_index_valid(target)) {
        LqWarnLog("KRVN: %s: Person %s %d target %d is outside the things pool\n", __func__, person_name(p_person),
            (int)p_person->SelfIndex, (int)target);
        // A bad index is folded into the "no target" case, so it never reaches GotoThingIndex or
        // PTarget.
        target = 0;
    }
    p_person->GotoThingIndex = target;
    if (target == 0) {
        // The weapon is drawn even without a target; only the state and the answer differ from a
        // successful start.
        calls.get_weapon_out(p_person);
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    // The weapon check and the draw both come before the range is read below, so that ComRange is
    // taken from the weapon the person ends up holding.
    calls.check_weapon(p_person, KILL_CHECK_WEAPON_RANGE);
    p_person->State = KILL_PERSON;
    // PTarget holds the thing index here, not an address, and matches GotoThingIndex.
    p_person->PTarget = (u32)target;
    u.ComTimer = -1;
    p_person->SubState = 0;
    calls.get_weapon_out(p_person);
    // ComRange counts in steps of 64 and is a byte. A weapon range of 1280 is stored as 20, and
    // ranges below 16384 fit.
    u.ComRange = (u8)(calls.get_weapon_range(p_person) / 64);
    u.Timer2 = TARGET_TIMER2;
    u.StartTimer2 = TARGET_TIMER2;
    return StCh_ACCEPTED;
}

s32 person_get_command_range_for_persuade(Thing *p_person)
{
    // The advanced kind is used only when carried. The basic kind is the fallback and is not
    // checked for here.
    u8 kind = person_carries_weapon(p_person, PERSUADE_KIND_ADVANCED) ? PERSUADE_KIND_ADVANCED : PERSUADE_KIND_BASIC;
    s32 range = person_command_calls.get_hand_weapon_range(p_person, kind);
    range = range / 64;
    // Three quarters of the reach, in steps of 64, with both divisions rounding down. A range of
    // 640 becomes 10 and then 7; a range of 64 becomes 1 and then 0, which the last line raises to
    // 1 so the command range is never zero.
    range = range * 3 / 4;
    return range < 1 ? 1 : range;
}

// Works like the kill start but does not draw a weapon or clear the ignore-enemies flag. With no
// target it returns before GotoThingIndex is written, so the old value stays.
s32 person_init_persuade_person(Thing *p_person, s16 target)
{
    TngUPerson &u = p_person->U.UPerson;
    if (!target_index_valid(target)) {
        LqWarnLog("KRVN: %s: Person %s %d target %d is outside the things pool\n", __func__, person_name(p_person),
            (int)p_person->SelfIndex, (int)target);
        target = 0;
    }
    if (target == 0) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    p_person->GotoThingIndex = target;
    p_person->PTarget = (u32)target;
    p_person->State = PERSUADE_PERSON;
    u.ComTimer = -1;
    u.ComRange = (u8)person_get_command_range_for_persuade(p_person);
    p_person->SubState = 0;
    u.Timer2 = TARGET_TIMER2;
    u.StartTimer2 = TARGET_TIMER2;
    return StCh_ACCEPTED;
}

s32 person_init_cmd_wait_patiently(Thing *p_person, u8 type)
{
    p_person->State = WAIT;
    p_person->U.UPerson.ComTimer = -1;
    // The command type becomes the substate, which is how the WAIT state can tell one kind of wait
    // from another.
    p_person->SubState = type;
    return StCh_ACCEPTED;
}

// Here the time goes straight into ComTimer, where the patient wait stores -1.
s32 person_init_cmd_wait_wth_timeout(Thing *p_person, u8 substate, s16 time)
{
    p_person->State = WAIT;
    p_person->U.UPerson.ComTimer = time;
    p_person->SubState = substate;
    return StCh_ACCEPTED;
}

// Serves the wander commands, which pass their own type, and the idle wander of a person without
// commands, which passes TNG_CMD_NONE.
s32 person_init_cmd_wander(Thing *p_person, u8 type)
{
    TngUPerson &u = p_person->U.UPerson;
    const TqBool in_vehicle = (p_person->Flag & PF_IN_VEHICLE) != 0;
    if (in_vehicle) {
        Thing *p_vehicle = thing_in_pool(u.Vehicle);
        // Only a ground vehicle that is not destroyed is set wandering. In the other cases the
        // vehicle is left alone, but the person still enters WANDER below.
        if (p_vehicle != nullptr && p_vehicle->Type == TT_VEHICLE && p_vehicle->SubType == SubTT_VEH_GROUND
            && !(p_vehicle->Flag & TngF_Destroyed))
            p_vehicle->State = VEHICLE_STATE_WANDER;
    }
    p_person->State = WANDER;
    p_person->Timer1 = COMMAND_WALK_TIMER;
    p_person->StartTimer1 = COMMAND_WALK_TIMER;
    u.ComTimer = -1;
    // For a person in a vehicle with a real wander type this -1 stays, and StartTimer2 keeps its
    // old value. The branches below replace it for the other cases.
    u.Timer2 = -1;
    p_person->SubState = type;
    if (type == TNG_CMD_NONE) {
        // TNG_CMD_NONE would say nothing as a substate, so an idle wander poses as a timed one
        // with a long ComTimer. This applies in a vehicle too, since it is tested before the
        // vehicle case.
        p_person->SubState = IDLE_WANDER_SUBSTATE;
        u.ComTimer = IDLE_WANDER_COMTIMER;
        u.Timer2 = IDLE_WANDER_TIMER2;
        u.StartTimer2 = IDLE_WANDER_START_TIMER2;
    } else if (!in_vehicle) {
        u.Timer2 = TARGET_TIMER2;
        u.StartTimer2 = TARGET_TIMER2;
    }
    return StCh_ACCEPTED;
}

// Handles both walkers and passengers. In a vehicle the trip is handed to the vehicle and neither
// radius nor run has any effect; on foot the person's own state carries the goal.
s32 person_init_go_to_point(Thing *p_person, s32 x, AltHeight y, s32 z, s32 radius, TqBool run)
{
    (void)y;
    TngUPerson &u = p_person->U.UPerson;
    const PersonCommandCalls &calls = person_command_calls;
    if (p_person->Flag & PF_IN_VEHICLE) {
        Thing *p_vehicle = thing_in_pool(u.Vehicle);
        if (p_vehicle == nullptr) {
            LqWarnLog("KRVN: %s: Person %s %d is in vehicle %d, which is outside the things pool\n", __func__,
                person_name(p_person), (int)p_person->SelfIndex, (int)u.Vehicle);
            // Without a vehicle to send there is nothing to drive, and the person must not be left
            // waiting in WAIT_VEHICLE for it.
            p_person->State = NONE_STATE;
            return StCh_UNATTAIN;
        }
        // The kill start for a group sets this flag when it has a target, so it has to be cleared
        // before the vehicle is given a new destination.
        p_vehicle->Flag &= ~(u32)VEHICLE_FLAG_OWN_ROUTE;
        calls.start_goto_vehicle(p_vehicle, x, z);
        p_person->State = WAIT_VEHICLE;
        return StCh_ACCEPTED;
    }
    // The old path goes before the distance test, so a person who is already there does not keep
    // walking along it.
    calls.remove_path(p_person);
    // The shift by 8 brings the person's fine position to the units of the command's point. The
    // 64-bit type keeps the squares from overflowing on large distances.
    const s64 dx = (p_person->X >> 8) - x, dz = (p_person->Z >> 8) - z;
    // 4096 is 64 squared, so the radius counts in steps of 64 and no square root is needed. With
    // radius 2 the limit is 16384: offsets of 100 and 60 give 13600, which is already there. An
    // offset of exactly 128 is not, and radius 0 can never match.
    if (dx * dx + dz * dz < (s64)radius * radius * 4096) {
        p_person->State = NONE_STATE;
        return StCh_ALREADY;
    }
    // Reached only when there is a way to go, so a person already at the point keeps the current
    // animation mode. A false value does not switch running off.
    if (run)
        set_person_animmode_run(p_person);
    p_person->State = GOTO_POINT;
    u.GotoX = (s16)x;
    u.GotoZ = (s16)z;
    u.ComRange = (u8)radius;
    u.ComTimer = -1;
    p_person->SubState = 0;
    p_person->Timer1 = COMMAND_WALK_TIMER;
    p_person->StartTimer1 = COMMAND_WALK_TIMER;
    return StCh_ACCEPTED;
}

// The range is stored as given, so it must already be in ComRange's steps of 64, unlike the weapon
// ranges, which are divided first.
s32 person_init_go_to_person(Thing *p_person, s16 target, s32 range)
{
    TngUPerson &u = p_person->U.UPerson;
    p_person->State = GOTO_PERSON;
    u.ComTimer = -1;
    p_person->GotoThingIndex = target;
    goto_chase_forget_vehicle_health(p_person);
    u.Timer2 = GOTO_PERSON_TIMER2;
    u.StartTimer2 = GOTO_PERSON_TIMER2;
    p_person->SubState = 0;
    u.ComRange = (u8)range;
    return StCh_ACCEPTED;
}

// Returns the first match in list order, not the nearest one, or 0 when nobody qualifies or the
// search limit is reached first. The kill start then reads 0 as unattainable.
s16 person_find_kill_everyone_target(Thing *p_person, u16 cmd)
{
    const u8 my_group = p_person->U.UPerson.EffectiveGroup;
    s16 found = 0;
    walk_thing_list(
        same_type_head[STH_PEOPLE], KILL_EVERYONE_SEARCH_LIMIT, [](s16 i) { return i > 0 && i < THINGS_LIMIT; },
        [](s16 i) { return things[i].SameTypeNext; },
        [&](s16 i) {
            // Returning true moves on to the next person and false ends the walk. Skipped are the
            // destroyed, members of the person's own effective group and groups under a truce with
            // it.
            const Thing *p_other = &things[i];
            const u8 group = p_other->U.UPerson.EffectiveGroup;
            if ((p_other->Flag & PF_DESTROYED) || group == my_group || groups_have_truce(my_group, group))
                return true;
            // The command itself supplies the area to test against, and the shift by 8 gives the
            // position in map units as in the go-to start.
            if (!check_person_within(cmd, p_other->X >> 8, p_other->Z >> 8))
                return true;
            found = i;
            return false;
        });
    return found;
}

// Takes a thing out of the world or brings it back, with PF2_QUIET as the record of which state it
// is in. It accepts in every case, even when there is no such thing.
s32 person_or_vehicle_ping_exist(s16 tng_idx, TqBool off)
{
    Thing *p_thing = thing_in_pool(tng_idx);
    if (p_thing == nullptr) {
        // Index 0 means the command names nothing and passes without a message; only other bad
        // indexes are logged.
        if (tng_idx != 0)
            LqWarnLog("KRVN: %s: Thing %d is outside the things pool\n", __func__, (int)tng_idx);
        return StCh_ACCEPTED;
    }
    if (off) {
        // A person riding in a vehicle may not be on the map, so the node is removed only when it
        // is really linked.
        if (on_mapwho(p_thing))
            delete_node(p_thing);
        p_thing->Flag2 |= PF2_QUIET;
        return StCh_ACCEPTED;
    }
    // A thing that is not quiet is already present. Stopping here keeps a repeated ping from
    // linking it into the map twice or counting it twice in its group.
    if (!(p_thing->Flag2 & PF2_QUIET))
        return StCh_ACCEPTED;
    p_thing->Flag2 &= ~PF2_QUIET;
    const TqBool person = p_thing->Type == TT_PERSON;
    // A passenger is not put on the map while still in a vehicle, but is counted as alive below
    // all the same.
    if (!(person && (p_thing->Flag & PF_IN_VEHICLE)))
        add_node_thing(tng_idx);
    // The bound keeps an unusual group number from writing past group_actions. Vehicles have no
    // share in the count.
    if (person && p_thing->U.UPerson.Group < PEOPLE_GROUPS_LIMIT)
        group_actions[p_thing->U.UPerson.Group].Alive++;
    return StCh_ACCEPTED;
}

// The state is cleared even when the switch is already in the wanted position, so the command ends
// in both cases and only the answer differs.
s32 person_guard_switch(Thing *p_person, TqBool off)
{
    p_person->State = NONE_STATE;
    // The comparison with 0 turns the flag bit into true or false, so that it can be compared
    // directly with the wanted value.
    if (((p_person->Flag & PF_GUARD_OFF) != 0) == off)
        return StCh_ALREADY;
    if (off)
        p_person->Flag |= PF_GUARD_OFF;
    else
        p_person->Flag &= ~PF_GUARD_OFF;
    return StCh_ACCEPTED;
}

// Follows the same pattern as the guard switch: the state is cleared first, then StCh_ALREADY is
// returned if nothing would change.
s32 person_ignore_enemies_switch(Thing *p_person, TqBool ignore)
{
    p_person->State = NONE_STATE;
    if (((p_person->Flag2 & PF2_IGNORE_ENEMIES) != 0) == ignore)
        return StCh_ALREADY;
    if (ignore)
        p_person->Flag2 |= PF2_IGNORE_ENEMIES;
    else
        p_person->Flag2 &= ~PF2_IGNORE_ENEMIES;
    return StCh_ACCEPTED;
}

// Stores the index of the area command, not the area itself, so that command has to stay valid
// while the person is bound to it. Index 0 releases the person.
s32 person_cmd_stay_within_area(Thing *p_person, u16 cmd)
{
    p_person->State = NONE_STATE;
    if (p_person->U.UPerson.AreaCommand == cmd)
        return StCh_ALREADY;
    p_person->U.UPerson.AreaCommand = cmd;
    return StCh_ACCEPTED;
}

void person_cmd_start_danger_music(Thing *p_person, u8 flag)
{
    (void)p_person;
    // The flag is inverted here: 0 asks for the music with 1, and any other value asks with 0. The
    // command handler passes 1 for a negated command, so a plain command starts the music.
    person_command_calls.update_danger_music(flag == 0 ? 1 : 0);
}

void camera_track_thing(s16 tng_idx, TqBool stop)
{
    if (stop) {
        ingame.TrackThing = 0;
        // Stopping gives the camera back to what the local player controls. The index sits in the
        // low 16 bits of the first controlled entry, so the upper half is masked off.
        s16 controlled = (s16)(players[local_player_no].ControlledThing[0] & 0xFFFF);
        if (thing_in_pool(controlled) != nullptr)
            game_set_cam_track_thing_xz(controlled);
        return;
    }
    // Input is reset after the new target is set, which the stop branch does not do.
    ingame.TrackThing = tng_idx;
    person_command_calls.reset_user_input();
}

void camera_rotate_view(s32 angle, s32 speed, TqBool stop)
{
    if (stop) {
        // Zero in TrackAngle stands for no rotation, and the speed keeps its last value because
        // only the angle is cleared.
        ingame.TrackAngle = 0;
        return;
    }
    ingame.TrackAngle = (u16)angle;
    ingame.TrackAngleSpeed = (u16)speed;
}

// --- The rows of the start table.

namespace {

s32 start_nothing(Thing *, Command *, u16) { return StCh_ACCEPTED; }

// An UNTIL type is a condition attached to another command, not an action, so starting one is
// denied and the person is not changed.
s32 start_until(Thing *, Command *, u16) { return StCh_DENIED; }

s32 start_idle_wander(Thing *p_person, Command *, u16) { return person_init_cmd_wander(p_person, TNG_CMD_NONE); }

s32 start_go_to_point(Thing *p_person, Command *p_cmd, u16)
{
    return person_init_go_to_point(p_person, p_cmd->X, command_point_alt_y(p_cmd), p_cmd->Z, p_cmd->Arg1, false);
}

s32 start_run_to_point(Thing *p_person, Command *p_cmd, u16)
{
    // Differs from the walking start only in the last argument; Arg1 is the arrival radius in
    // both.
    return person_init_go_to_point(p_person, p_cmd->X, command_point_alt_y(p_cmd), p_cmd->Z, p_cmd->Arg1, true);
}

s32 start_go_to_person(Thing *p_person, Command *p_cmd, u16)
{
    return person_init_go_to_person(p_person, p_cmd->OtherThing, p_cmd->Arg1);
}

s32 start_kill_person(Thing *p_person, Command *p_cmd, u16)
{
    return person_init_kill_person(p_person, p_cmd->OtherThing);
}

s32 start_kill_mem_group(Thing *p_person, Command *p_cmd, u16)
{
    // The flag is dropped before the search, so the search already sees a person who no longer
    // ignores enemies. The kill start clears it again.
    p_person->Flag2 &= ~PF2_IGNORE_ENEMIES;
    s16 target = person_command_calls.find_nearest_from_group(p_person, (u16)p_cmd->OtherThing, 0);
    if (target != 0) {
        Thing *p_vehicle = thing_in_pool(p_person->U.UPerson.Vehicle);
        // Only done when a victim was found; without one the vehicle keeps its route setting. The
        // go-to start clears the same flag.
        if (p_vehicle != nullptr)
            p_vehicle->Flag |= VEHICLE_FLAG_OWN_ROUTE;
    }
    return person_init_kill_person(p_person, target);
}

s32 start_kill_all_group(Thing *p_person, Command *p_cmd, u16)
{
    s16 target = person_command_calls.find_nearest_from_group(p_person, (u16)p_cmd->OtherThing, 0);
    // The groups' stance is set whether or not a target was found, so the rest of the person's
    // group can still act when this person's own command is unattainable. OtherThing is a group
    // number here, not a thing.
    groups_set_kill_on_sight(p_person->U.UPerson.EffectiveGroup, (u8)p_cmd->OtherThing, 1);
    return person_init_kill_person(p_person, target);
}

s32 start_persuade_person(Thing *p_person, Command *p_cmd, u16)
{
    return person_init_persuade_person(p_person, p_cmd->OtherThing);
}

// Serves both the "member" and the "all" persuade commands. The last search argument is 1 here,
// where the kill and protect searches pass 0.
s32 start_persuade_group(Thing *p_person, Command *p_cmd, u16)
{
    return person_init_persuade_person(
        p_person, person_command_calls.find_nearest_from_group(p_person, (u16)p_cmd->OtherThing, 1));
}

s32 start_block_person(Thing *p_person, Command *p_cmd, u16 cmd)
{
    // Index 0 is let through for the block start to judge; any other index has to be a person. The
    // scare and follow starts use the same rule.
    if (p_cmd->OtherThing != 0 && !thing_of_type(p_cmd->OtherThing, TT_PERSON))
        return refuse_command(p_person, cmd, "person", p_cmd->OtherThing, __func__);
    return person_command_calls.person_init_block_person(p_person, p_cmd->OtherThing);
}

s32 start_scare_person(Thing *p_person, Command *p_cmd, u16 cmd)
{
    if (p_cmd->OtherThing != 0 && !thing_of_type(p_cmd->OtherThing, TT_PERSON))
        return refuse_command(p_person, cmd, "person", p_cmd->OtherThing, __func__);
    return person_command_calls.person_init_scare_person(p_person, p_cmd->OtherThing);
}

s32 start_follow_person(Thing *p_person, Command *p_cmd, u16 cmd)
{
    if (p_cmd->OtherThing != 0 && !thing_of_type(p_cmd->OtherThing, TT_PERSON))
        return refuse_command(p_person, cmd, "person", p_cmd->OtherThing, __func__);
    return person_command_calls.person_init_cmd_follow_person(p_person, p_cmd->OtherThing);
}

s32 start_support_person(Thing *p_person, Command *p_cmd, u16)
{
    return person_command_calls.person_init_support_person(p_person, p_cmd->OtherThing);
}

s32 start_protect_person(Thing *p_person, Command *p_cmd, u16)
{
    return person_command_calls.person_init_protect_person(p_person, p_cmd->OtherThing, 1);
}

s32 start_protect_mem_group(Thing *p_person, Command *p_cmd, u16)
{
    // A search that finds nobody gives 0, which is passed on as it is. The final 0 marks a group
    // member, where the start for a named person passes 1.
    s16 target = person_command_calls.find_nearest_from_group(p_person, (u16)p_cmd->OtherThing, 0);
    return person_command_calls.person_init_protect_person(p_person, target, 0);
}

s32 start_get_item(Thing *p_person, Command *p_cmd, u16 cmd)
{
    if (p_cmd->OtherThing != 0 && !thing_is_pickup_item(p_cmd->OtherThing))
        return refuse_command(p_person, cmd, "item", p_cmd->OtherThing, __func__);
    return person_command_calls.person_init_cmd_get_item(p_person, p_cmd->OtherThing);
}

// Fires at the command's point within this call instead of setting up a state for later turns. The
// person's state stays as it was, except when the kind is refused or is 0.
s32 start_use_weapon(Thing *p_person, Command *p_cmd, u16 cmd)
{
    TngUPerson &u = p_person->U.UPerson;
    const PersonCommandCalls &calls = person_command_calls;
    const s32 kind = p_cmd->OtherThing;
    if (!weapon_kind_valid(kind))
        return refuse_command(p_person, cmd, "weapon kind", kind, __func__);
    if (kind == 0) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    const s16 energy_used = weapon_defs[kind].EnergyUsed;
    // Makes sure the shot can be paid for by raising the energy to one above its cost. With a cost
    // of 40, an energy of 40 becomes 41, while 41 or more is left alone.
    if (u.WeaponEnergy <= energy_used)
        u.WeaponEnergy = (s16)(energy_used + 1);
    u.CurrentWeapon = (u8)kind;
    // One step of Angle is worth 32 in the byte-sized AimAngle, so Angle 3 gives 96. Eight steps
    // fill the byte and wrap to 0.
    u.AimAngle = (u8)(u.Angle * 32);
    calls.thing_shoot_at_point(p_person, p_cmd->X, command_point_alt_y(p_cmd), p_cmd->Z, 0);
    // The weapon is processed straight after the aim and before the trigger is cleared, so the
    // shot happens now and the trigger does not stay pressed for later turns.
    calls.process_weapon(p_person);
    p_person->Flag &= ~PF_TRIGGER;
    return StCh_ACCEPTED;
}

s32 start_drop_special_item(Thing *p_person, Command *p_cmd, u16 cmd)
{
    // Unlike the get-item start, index 0 is not exempt, since a drop has to name a real item.
    if (!thing_is_pickup_item(p_cmd->OtherThing))
        return refuse_command(p_person, cmd, "item", p_cmd->OtherThing, __func__);
    person_command_calls.person_init_drop_special(p_person, p_cmd->OtherThing);
    return StCh_ACCEPTED;
}

s32 start_avoid_group(Thing *p_person, Command *p_cmd, u16)
{
    TngUPerson &u = p_person->U.UPerson;
    p_person->State = AVOID_GROUP;
    u.ComTimer = -1;
    u.Timer2 = AVOID_GROUP_TIMER2;
    u.StartTimer2 = AVOID_GROUP_TIMER2;
    p_person->Timer1 = COMMAND_WALK_TIMER;
    p_person->StartTimer1 = COMMAND_WALK_TIMER;
    // The group to avoid is not copied to the person, so whatever runs the AVOID_GROUP state has
    // to read it from the command.
    p_person->SubState = p_cmd->Type;
    return StCh_ACCEPTED;
}

s32 start_destroy_building(Thing *p_person, Command *p_cmd, u16 cmd)
{
    if (p_cmd->OtherThing != 0 && !thing_of_type(p_cmd->OtherThing, TT_BUILDING))
        return refuse_command(p_person, cmd, "building", p_cmd->OtherThing, __func__);
    // The point goes along with the index, so a command with building 0 still says where to act.
    return person_command_calls.person_init_destroy_building(p_person, p_cmd->X, p_cmd->Z, p_cmd->OtherThing);
}

s32 start_use_vehicle(Thing *p_person, Command *p_cmd, u16 cmd)
{
    if (p_cmd->OtherThing != 0 && !thing_of_type(p_cmd->OtherThing, TT_VEHICLE))
        return refuse_command(p_person, cmd, "vehicle", p_cmd->OtherThing, __func__);
    return person_command_calls.person_init_use_vehicle(p_person, p_cmd->OtherThing);
}

s32 start_exit_vehicle(Thing *p_person, Command *, u16)
{
    return person_command_calls.person_init_exit_vehicle(p_person);
}

s32 start_catch_train(Thing *p_person, Command *p_cmd, u16 cmd)
{
    // The station face is named as the person's `OnFace` names one.
    if (!face_in_use(p_cmd->OtherThing))
        return refuse_command(p_person, cmd, "station face", p_cmd->OtherThing, __func__);
    return person_command_calls.person_init_catch_train(p_person, p_cmd->OtherThing);
}

s32 start_open_dome(Thing *p_person, Command *p_cmd, u16)
{
    return person_command_calls.person_open_dome(p_person, p_cmd->OtherThing);
}

s32 start_close_dome(Thing *p_person, Command *p_cmd, u16)
{
    return person_command_calls.person_close_dome(p_person, p_cmd->OtherThing);
}

s32 start_drop_weapon(Thing *p_person, Command *p_cmd, u16 cmd)
{
    // A negative value names an item; kinds and other values are the drop's to judge.
    if (p_cmd->OtherThing < 0 && !thing_is_pickup_item(p_cmd->OtherThing))
        return refuse_command(p_person, cmd, "item", p_cmd->OtherThing, __func__);
    return person_command_calls.person_init_drop_item_where_standing(p_person, p_cmd->OtherThing);
}

s32 start_catch_ferry(Thing *p_person, Command *p_cmd, u16)
{
    return person_command_calls.person_init_catch_ferry(p_person, p_cmd->X, p_cmd->Z, p_cmd->Arg1);
}

s32 start_exit_ferry(Thing *p_person, Command *p_cmd, u16 cmd)
{
    // Any kind of thing will do as the landing, since only its presence in the pool is tested; 0
    // means none is named.
    if (p_cmd->OtherThing != 0 && thing_in_pool(p_cmd->OtherThing) == nullptr)
        return refuse_command(p_person, cmd, "landing thing", p_cmd->OtherThing, __func__);
    return person_command_calls.person_init_exit_ferry(p_person, p_cmd->OtherThing);
}

s32 start_ping_self(Thing *p_person, Command *p_cmd, u16)
{
    person_or_vehicle_ping_exist(p_person->SelfIndex, negated(p_cmd));
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

// Like the go-to start on foot, but the path is built to a named face. There is no "already there"
// test, and a person in a vehicle is denied.
s32 start_goto_point_face(Thing *p_person, Command *p_cmd, u16 cmd)
{
    TngUPerson &u = p_person->U.UPerson;
    const PersonCommandCalls &calls = person_command_calls;
    if (p_person->Flag & PF_IN_VEHICLE) {
        p_person->State = NONE_STATE;
        return StCh_DENIED;
    }
    const s32 face = p_cmd->OtherThing;
    if (!face_in_use(face))
        return refuse_command(p_person, cmd, "face", face, __func__);
    // The old path is removed only after the face has passed its check, and before the new one is
    // built, so the removal cannot take the new path with it.
    calls.remove_path(p_person);
    // The path builder takes the opposite sign from the command: triangle 12 is passed as -12 and
    // quadrangle -12 as 12.
    calls.build_navigate_path_to_face_xz(p_person, -face, p_cmd->X, p_cmd->Z);
    u.GotoX = p_cmd->X;
    u.GotoZ = p_cmd->Z;
    u.ComRange = (u8)p_cmd->Arg1;
    u.ComTimer = -1;
    p_person->State = GOTO_POINT;
    p_person->SubState = 0;
    p_person->Timer1 = COMMAND_WALK_TIMER;
    p_person->StartTimer1 = COMMAND_WALK_TIMER;
    return StCh_ACCEPTED;
}

s32 start_self_destruct(Thing *p_person, Command *, u16)
{
    u16 *p_umod = &p_person->U.UPerson.UMod;
    // The chest level is only ever raised here, so a person with a better one keeps it.
    if (cybmod_chest_level(p_umod) < SELF_DESTRUCT_CHEST_LEVEL)
        set_cybmod_chest_level(p_umod, SELF_DESTRUCT_CHEST_LEVEL);
    person_command_calls.person_self_destruct(p_person);
    return StCh_ACCEPTED;
}

s32 start_kill_everyone(Thing *p_person, Command *, u16 cmd)
{
    return person_init_kill_person(p_person, person_find_kill_everyone_target(p_person, cmd));
}

s32 start_guard_off(Thing *p_person, Command *p_cmd, u16)
{
    // The command's name is already negative, so the sense is inverted: a plain command turns the
    // guard off and a negated one turns it on again.
    return person_guard_switch(p_person, !negated(p_cmd));
}

s32 start_wait(Thing *p_person, Command *p_cmd, u16) { return person_init_cmd_wait_patiently(p_person, p_cmd->Type); }

s32 start_wait_time(Thing *p_person, Command *p_cmd, u16)
{
    // Writes to the command in the shared pool, not to the person. Arg1 has to begin at 0 each
    // time the wait starts, or a command reached again through a loop would go on from its old
    // value.
    p_cmd->Arg1 = 0;
    return person_init_cmd_wait_patiently(p_person, p_cmd->Type);
}

s32 start_wander(Thing *p_person, Command *p_cmd, u16) { return person_init_cmd_wander(p_person, p_cmd->Type); }

s32 start_wander_time(Thing *p_person, Command *p_cmd, u16)
{
    // Reset for the same reason as in the timed wait.
    p_cmd->Arg1 = 0;
    return person_init_cmd_wander(p_person, p_cmd->Type);
}

// Done at once: the script moves past the command and its UNTIL run.
s32 start_skip(Thing *p_person, Command *, u16)
{
    person_command_select_next(p_person);
    return StCh_ACCEPTED;
}

s32 start_add_static(Thing *p_person, Command *p_cmd, u16)
{
    // The static stands at the command's map point: its map height in the
    // fine units a static keeps.
    add_static(p_cmd->X, alt_to_fine(command_point_alt_y(p_cmd)), p_cmd->Z, COMMAND_STATIC_FRAME,
        COMMAND_STATIC_TIMER);
    // Placing the static takes no time, so the script moves on at once instead of leaving a state
    // to finish.
    person_command_select_next(p_person);
    return StCh_ACCEPTED;
}

s32 start_wait_time2(Thing *p_person, Command *p_cmd, u16)
{
    // The time comes from the command's Time field and the substate is 0, so this wait carries no
    // command type, unlike the other waits.
    return person_init_cmd_wait_wth_timeout(p_person, 0, p_cmd->Time);
}

// A loop's target goes through the checked read of the command pool: one
// outside it ends the script.
s32 start_loop(Thing *p_person, Command *p_cmd, u16)
{
    const s16 target = p_cmd->OtherThing;
    // Target 0 skips the check and goes straight to the jump. Any other target has to be readable,
    // otherwise ComCur is set to 0, so the script does not come back to this loop.
    if (target != 0 && person_command_checked(p_person, target, __func__) == nullptr) {
        p_person->U.UPerson.ComCur = 0;
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    return person_command_jump(p_person, target);
}

s32 start_within_area(Thing *p_person, Command *, u16 cmd) { return person_cmd_stay_within_area(p_person, cmd); }

// Command index 0 stands for no area, so a person who is not bound to one gets StCh_ALREADY.
s32 start_within_off(Thing *p_person, Command *, u16) { return person_cmd_stay_within_area(p_person, 0); }

s32 start_lock_building(Thing *p_person, Command *p_cmd, u16)
{
    return person_command_calls.person_lock_building(p_person, p_cmd->OtherThing);
}

s32 start_unlock_building(Thing *p_person, Command *p_cmd, u16)
{
    return person_command_calls.person_unlock_building(p_person, p_cmd->OtherThing);
}

s32 start_select_weapon(Thing *p_person, Command *p_cmd, u16 cmd)
{
    const s32 kind = p_cmd->OtherThing;
    if (!weapon_kind_valid(kind))
        return refuse_command(p_person, cmd, "weapon kind", kind, __func__);
    // Whether the person carries this kind is not tested; the choice is simply stored.
    p_person->U.UPerson.CurrentWeapon = (u8)kind;
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

// Replaces health and shield as well as energy and stamina. The "fit" start changes only energy
// and stamina.
s32 start_hard_as_agent(Thing *p_person, Command *, u16)
{
    set_person_health_shield_type(p_person, AGENT_STATS_TYPE);
    set_person_energy_stamina_type(p_person, AGENT_STATS_TYPE);
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

s32 start_danger_music(Thing *p_person, Command *p_cmd, u16)
{
    person_cmd_start_danger_music(p_person, negated(p_cmd) ? 1 : 0);
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

s32 start_ping_thing(Thing *p_person, Command *p_cmd, u16)
{
    // Acts on the thing named by the command, while the state cleared below is that of the person
    // running the script.
    person_or_vehicle_ping_exist(p_cmd->OtherThing, negated(p_cmd));
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

s32 start_camera_track(Thing *p_person, Command *p_cmd, u16)
{
    camera_track_thing(p_cmd->OtherThing, negated(p_cmd));
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

s32 start_untruce_group(Thing *p_person, Command *p_cmd, u16)
{
    // The truce is ended from the person's effective group towards the group number in OtherThing.
    groups_set_truce(p_person->U.UPerson.EffectiveGroup, (u8)p_cmd->OtherThing, 0);
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

s32 start_play_sample(Thing *p_person, Command *p_cmd, u16)
{
    const u16 sample = (u16)p_cmd->OtherThing;
    // Negation does not silence anything here. It plays the sample without passing a person, while
    // the plain command plays it through the distance call with this person as the source.
    if (negated(p_cmd))
        person_command_calls.play_sample_using_heap(0, sample, COMMAND_SAMPLE_VOLUME, COMMAND_SAMPLE_PAN,
            COMMAND_SAMPLE_PITCH, 0, COMMAND_SAMPLE_POLICY);
    else
        person_command_calls.play_dist_sample(p_person, sample, COMMAND_SAMPLE_VOLUME, COMMAND_SAMPLE_PAN,
            COMMAND_SAMPLE_PITCH, 0, COMMAND_SAMPLE_POLICY);
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

s32 start_ignore_enemies(Thing *p_person, Command *p_cmd, u16)
{
    // Inverted so that a plain command makes the person ignore enemies and a negated one ends
    // that.
    return person_ignore_enemies_switch(p_person, !negated(p_cmd));
}

s32 start_fit_as_agent(Thing *p_person, Command *, u16)
{
    set_person_energy_stamina_type(p_person, AGENT_STATS_TYPE);
    p_person->State = NONE_STATE;
    return StCh_ACCEPTED;
}

// Unlike the tracking start, this leaves the person's state alone. OtherThing carries the angle
// and Arg1 the speed.
s32 start_camera_rotate(Thing *, Command *p_cmd, u16)
{
    camera_rotate_view(p_cmd->OtherThing, p_cmd->Arg1, negated(p_cmd));
    return StCh_ACCEPTED;
}

// Runs at compile time, so the table is ready before any other code can use it.
constexpr PersonCommandStarts build_start_table()
{
    PersonCommandStarts t{};
    // Filling every row first means no type can lead to a null function pointer. Rows set later
    // replace this one, so this loop has to stay ahead of them.
    for (PersonCommandStart &f : t)
        f = start_nothing;
    t[TNG_CMD_NONE] = start_idle_wander;
    t[TNG_CMD_GO_TO_POINT] = start_go_to_point;
    t[TNG_CMD_GO_TO_PERSON] = start_go_to_person;
    t[TNG_CMD_KILL_PERSON] = start_kill_person;
    t[TNG_CMD_KILL_MEM_GROUP] = start_kill_mem_group;
    t[TNG_CMD_KILL_ALL_GROUP] = start_kill_all_group;
    t[TNG_CMD_PERSUADE_PERSON] = start_persuade_person;
    t[TNG_CMD_PERSUADE_MEM_GROUP] = start_persuade_group;
    t[TNG_CMD_PERSUADE_ALL_GROUP] = start_persuade_group;
    t[TNG_CMD_BLOCK_PERSON] = start_block_person;
    t[TNG_CMD_SCARE_PERSON] = start_scare_person;
    t[TNG_CMD_FOLLOW_PERSON] = start_follow_person;
    t[TNG_CMD_SUPPORT_PERSON] = start_support_person;
    t[TNG_CMD_PROTECT_PERSON] = start_protect_person;
    t[TNG_CMD_GET_ITEM] = start_get_item;
    t[TNG_CMD_USE_WEAPON] = start_use_weapon;
    t[TNG_CMD_DROP_SPEC_ITEM] = start_drop_special_item;
    t[TNG_CMD_WAND_AVOID_GROUP] = start_avoid_group;
    t[TNG_CMD_DESTROY_BUILDING] = start_destroy_building;
    t[TNG_CMD_USE_VEHICLE] = start_use_vehicle;
    t[TNG_CMD_EXIT_VEHICLE] = start_exit_vehicle;
    t[TNG_CMD_CATCH_TRAIN] = start_catch_train;
    t[TNG_CMD_OPEN_DOME] = start_open_dome;
    t[TNG_CMD_CLOSE_DOME] = start_close_dome;
    t[TNG_CMD_DROP_WEAPON] = start_drop_weapon;
    t[TNG_CMD_CATCH_FERRY] = start_catch_ferry;
    t[TNG_CMD_EXIT_FERRY] = start_exit_ferry;
    t[TNG_CMD_PING_EXIST] = start_ping_self;
    t[TNG_CMD_GOTOPOINT_FACE] = start_goto_point_face;
    t[TNG_CMD_SELF_DESTRUCT] = start_self_destruct;
    t[TNG_CMD_PROTECT_MEM_G] = start_protect_mem_group;
    t[TNG_CMD_RUN_TO_POINT] = start_run_to_point;
    t[TNG_CMD_KILL_EVERYONE] = start_kill_everyone;
    t[TNG_CMD_GUARD_OFF] = start_guard_off;
    // The timed type is left out of this range because it needs its own start, which resets Arg1.
    // The wander range below does the same.
    for (int k = TNG_CMD_WAIT_P_V_DEAD; k < TNG_CMD_WAIT_TIME; k++)
        t[k] = start_wait;
    t[TNG_CMD_WAIT_OBJV] = start_wait;
    t[TNG_CMD_WAIT_TIME] = start_wait_time;
    for (int k = TNG_CMD_WAND_P_V_DEAD; k < TNG_CMD_WAND_TIME; k++)
        t[k] = start_wander;
    t[TNG_CMD_WAND_OBJV] = start_wander;
    t[TNG_CMD_WAND_TIME] = start_wander_time;
    t[TNG_CMD_UNKN66] = start_skip;
    t[TNG_CMD_ADD_STATIC] = start_add_static;
    t[TNG_CMD_WAIT_TIME2] = start_wait_time2;
    t[TNG_CMD_LOOP_COM] = start_loop;
    // This range includes its last type, unlike the wait and wander loops, since a timed UNTIL
    // needs no start of its own.
    for (int k = TNG_CMD_UNTIL_P_V_DEAD; k <= TNG_CMD_UNTIL_TIME; k++)
        t[k] = start_until;
    t[TNG_CMD_UNTIL_OBJV] = start_until;
    t[TNG_CMD_UNTIL_G_NOT_SEEN] = start_until;
    t[TNG_CMD_WITHIN_AREA] = start_within_area;
    t[TNG_CMD_WITHIN_OFF] = start_within_off;
    t[TNG_CMD_LOCK_BUILDN] = start_lock_building;
    t[TNG_CMD_UNLOCK_BUILDN] = start_unlock_building;
    t[TNG_CMD_SELECT_WEAPON] = start_select_weapon;
    t[TNG_CMD_HARD_AS_AGENT] = start_hard_as_agent;
    t[TNG_CMD_START_DANGER_MUSIC] = start_danger_music;
    t[TNG_CMD_PING_P_V] = start_ping_thing;
    t[TNG_CMD_CAMERA_TRACK] = start_camera_track;
    t[TNG_CMD_UNTRUCE_GROUP] = start_untruce_group;
    t[TNG_CMD_PLAY_SAMPLE] = start_play_sample;
    t[TNG_CMD_IGNORE_ENEMIES] = start_ignore_enemies;
    t[TNG_CMD_FIT_AS_AGENT] = start_fit_as_agent;
    t[TNG_CMD_CAMERA_ROTATE] = start_camera_rotate;
    return t;
}

} // namespace

// The rows without a start of their own (STAY, HIDE, AVOID_PERSON, the
// UNKN types, EXECUTE_COMS, types 146 and above) leave the person as it is.
constexpr PersonCommandStarts person_command_starts = build_start_table();

// Entry point for starting a command. The answer is the handler's own, or StCh_UNATTAIN when the
// command cannot be read, and in that case no handler runs.
s32 person_start_command_of_type(Thing *p_person, u16 cmd)
{
    const Command *p_checked = person_command_checked(p_person, cmd, __func__);
    if (p_checked == nullptr)
        return StCh_UNATTAIN;
    // The checked read gives a const pointer, but some starts write to the command, so it is
    // fetched again as writable. This is only valid after the check above has accepted the index.
    Command *p_cmd = &game_commands[cmd];
    // The type is a byte and the table has a row for each of its values, so the lookup needs no
    // bounds test.
    return person_command_starts[p_cmd->Type](p_person, p_cmd, cmd);
}
