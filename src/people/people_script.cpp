// People command scripts: starting a person's current command, stepping past
// UNTIL runs, the commands played before the game starts, players' agents
// running their scripts, and the WAIT/WAND/UNTIL conditions with the WAIT
// state handler.
#include "people_script.h"

#include "command.h"
#include "control.h"
#include "game.h"
#include "level.h"
#include "lqlog.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "person_move.h"
#include "thing.h"
#include "weapon.h"

// The command at an index, or null when the index is 0 or past the pool
// (no log line: the callers that need one use `person_command_checked`).
static const Command *command_at(s32 cmd)
{
    // A negative index is refused along with 0, and so is any lookup made while the pool pointer
    // is still null, so callers need only test the result for null.
    if (cmd <= 0 || game_commands == nullptr)
        return nullptr;
    // The bound is the allocated size of the pool, not the fill mark `next_command`, so an index
    // between the two still yields a command.
    s32 count = get_memory_ptr_allocated_count((void **)&game_commands);
    if (cmd >= count)
        return nullptr;
    return &game_commands[cmd];
}

// Steps any walk along `Next` links may take: a chain longer than the pool's
// fill mark has a cycle in it.
static u32 command_chain_limit(void)
{
    // With `next_command` at 5 the limit is 6: `walk_until_run` gives up on the seventh link,
    // which a chain of distinct commands below the mark cannot reach.
    return (u32)next_command + 1;
}

// Only reports. Each caller ends the chain itself, by returning 0 or by clearing the index it was
// following.
static void log_chain_cycle(const Thing *p_person, s32 cmd, const char *fn)
{
    LqErrorLog("KRVN: %s: Person %s %d command %d chain does not end within %u steps; taken as ended\n", fn,
        person_type_name(p_person->SubType), (int)p_person->SelfIndex, (int)cmd, command_chain_limit());
}

// --- UNTIL runs.

// Walks the UNTIL run after command `cmd`; with `test` every condition of the
// run is tested. Returns the command after the run; *p_met tells whether a
// condition held.
static s16 walk_until_run(Thing *p_person, s16 cmd, TqBool test, TqBool *p_met, const char *fn)
{
    *p_met = false;
    const Command *p_cmd = person_command_checked(p_person, cmd, fn);
    if (p_cmd == nullptr)
        return 0;
    // `chain` stays true while each command met promises another UNTIL after it. Take A
    // (HAS_UNTIL), U1 (HAS_UNTIL, IS_UNTIL), U2 (IS_UNTIL), B (no flags): U2 clears `chain` but
    // still belongs to the run, B fails both tests, and B is returned. The last UNTIL must not
    // carry CMDF_HAS_UNTIL, or a following command with an UNTIL run of its own would be taken
    // into this one.
    TqBool chain = (p_cmd->Flags & CMDF_HAS_UNTIL) != 0;
    s16 i = (s16)p_cmd->Next;
    u32 steps = 0;
    while (i != 0) {
        if (++steps > command_chain_limit()) {
            log_chain_cycle(p_person, cmd, fn);
            // Index 0 is the end of a script, so a cycle ends it. `*p_met` keeps what the walk
            // found before this point.
            return 0;
        }
        const Command *p_until = person_command_checked(p_person, i, fn);
        if (p_until == nullptr)
            return 0;
        if (!(p_until->Flags & CMDF_HAS_UNTIL))
            chain = false;
        if (!chain && !(p_until->Flags & CMDF_IS_UNTIL))
            break;
        if (!chain && (p_until->Flags & CMDF_HAS_UNTIL))
            LqWarnLog("KRVN: %s: Person %s %d command %d has broken chain of UNTIL commands at %d\n", fn,
                person_type_name(p_person->SubType), (int)p_person->SelfIndex, (int)cmd, (int)i);
        // The walk goes on after a condition holds. A TIME condition counts its own tests, so
        // stopping at the first hit would hold back the counters of the UNTILs behind it.
        if (test && conditional_command_state_true((u16)i, p_person)) {
            if (gameturn < 2)
                LqWarnLog("KRVN: %s: Person %s %d command %d end condition %d met just at start of the game\n", fn,
                    person_type_name(p_person->SubType), (int)p_person->SelfIndex, (int)cmd, (int)i);
            if (debug_log_things & 0x1) {
                char cmd_text[COMMAND_TEXT_LEN], until_text[COMMAND_TEXT_LEN];
                snprint_command(cmd_text, sizeof(cmd_text), (u16)cmd);
                snprint_command(until_text, sizeof(until_text), (u16)i);
                LqDbgLog("KRVN: %s: Person %s %d %s %d ends, met %s %d, state %d.%d\n", fn,
                    person_type_name(p_person->SubType), (int)p_person->SelfIndex, cmd_text, (int)cmd, until_text,
                    (int)i, (int)p_person->State, (int)p_person->SubState);
            }
            *p_met = true;
        }
        i = (s16)p_until->Next;
    }
    // Either the first command outside the run or 0 when the script ends with the run.
    return i;
}

s16 person_command_until_check_condition(Thing *p_person, s16 cmd)
{
    TqBool met;
    s16 after = walk_until_run(p_person, cmd, true, &met, __func__);
    // 0 is a real answer here: a condition held and nothing follows the run. Callers must
    // therefore compare with -1 to learn that no condition held.
    return met ? after : -1;
}

// Passing `test` as false also leaves the counters of TIME conditions alone, so skipping a run has
// no effect on its commands.
s16 person_command_until_skip_condition(Thing *p_person, s16 cmd)
{
    TqBool met;
    return walk_until_run(p_person, cmd, false, &met, __func__);
}

void person_command_select_next(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (u.ComCur == 0)
        return;
    // Moves the index only. The state is left as it is, and the index may become 0, which
    // `person_init_command` treats as the end of the script.
    u.ComCur = person_command_until_skip_condition(p_person, u.ComCur);
}

// Moves the script's head instead of the current command. `person_init_preplay_command` uses it to
// drop commands that have already been played.
void person_command_skip_at_start(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (u.ComHead == 0)
        return;
    u.ComHead = person_command_until_skip_condition(p_person, u.ComHead);
}

// Nothing starts here. The new command is picked up when `person_init_command` next runs for the
// person, and an index of 0 ends the script there.
s32 person_command_jump(Thing *p_person, s16 cmd)
{
    p_person->U.UPerson.ComCur = cmd;
    p_person->State = INIT_COMMAND;
    return 0;
}

// --- Starting commands.

PersonCommandStartFn person_command_start = person_start_command_of_type;

// The result steers the loop in `person_init_command`: 1 means go round again with the new
// `ComCur`, 0 means stop for now. A command that can't be looked up also gives 0.
u8 person_init_specific_command(Thing *p_person, u16 cmd)
{
    if (debug_log_things & 0x1)
        LqDbgLog("KRVN: %s: Thing %s %d inits %s %d\n", __func__, thing_type_name(p_person->Type, p_person->SubType),
            (int)p_person->SelfIndex, command_codename(cmd), (int)cmd);
    const Command *p_cmd = person_command_checked(p_person, cmd, __func__);
    if (p_cmd == nullptr)
        return 0;
    // The two commands done at once place what they place and move the script
    // on; the loop of `person_init_command` starts the next one.
    if (p_cmd->Type == TNG_CMD_ADD_STATIC || p_cmd->Type == TNG_CMD_UNKN66) {
        // The handler has to change `ComCur`. If it stayed the same, the loop would repeat this
        // command until its step limit ended the script.
        person_command_starts[p_cmd->Type](p_person, &game_commands[cmd], cmd);
        return 1;
    }
    // The outcome of the start is used for the log alone. A refused start still returns 0 and
    // shows only in the state the start function left behind.
    s32 result = person_command_start(p_person, cmd);
    if (debug_log_things & 0x1) {
        char text[COMMAND_TEXT_LEN];
        snprint_command(text, sizeof(text), cmd);
        const char *fmt = "KRVN: %s: Person %s %d %s %d %s, state %d.%d\n";
        if (result > StCh_ALREADY)
            LqWarnLog(fmt, __func__, person_type_name(p_person->SubType), (int)p_person->SelfIndex, text, (int)cmd,
                state_change_result_name((s16)result), (int)p_person->State, (int)p_person->SubState);
        else
            LqDbgLog(fmt, __func__, person_type_name(p_person->SubType), (int)p_person->SelfIndex, text, (int)cmd,
                state_change_result_name((s16)result), (int)p_person->State, (int)p_person->SubState);
    }
    return 0;
}

// The end of a script: an agent running its script gives control back.
static void person_script_ended(Thing *p_person)
{
    // Anyone not flagged as executing commands simply stays with `ComCur` at 0.
    if (!(p_person->Flag2 & PF2_EXECUTING_COMMANDS))
        return;
    p_person->Flag2 &= ~PF2_EXECUTING_COMMANDS;
    person_init_wait(p_person, 50);
    ingame.Flags &= ~0x100u;
    // From here on `ComCur` holds a player and slot, not a command index. The executing flag is
    // already down, so `person_wait` will not read it as a command for an agent.
    set_peep_comcur(p_person);
}

// Works through the script from `ComCur` until a command has been started, an UNTIL causes a jump,
// the script ends or the person turns out to be destroyed. Each pass first lets go of the trigger
// and the second target, so nothing of the previous command's attack carries over.
void person_init_command(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // A person sent here by a jump (a loop, an UNTIL met) starts its command
    // as from NONE_STATE: a command that starts nothing (EXECUTE_COMS, STAY)
    // then leaves it there, and the next turn's step passes on to the next
    // command, as at the script's start, instead of starting it again for
    // good. One with an UNTIL run stays in INIT_COMMAND, started again each
    // turn until an UNTIL of its run holds.
    if (p_person->State == INIT_COMMAND) {
        const Command *p_jumped = command_at(u.ComCur);
        if (p_jumped == nullptr || !(p_jumped->Flags & CMDF_HAS_UNTIL))
            p_person->State = NONE_STATE;
    }
    for (u32 steps = 0;; steps++) {
        p_person->Flag &= ~PF_TRIGGER;
        u.Target2 = 0;
        if (p_person->Flag & PF_DESTROYED) {
            p_person->State = DEAD;
            return;
        }
        if (steps > command_chain_limit()) {
            log_chain_cycle(p_person, u.ComCur, __func__);
            // Clearing the index lets this same pass fall into the end-of-script branch below, so
            // an executing agent still gives control back. Commands done at once count as steps
            // too.
            u.ComCur = 0;
        }
        s16 cur = u.ComCur;
        if (cur == 0) {
            person_script_ended(p_person);
            return;
        }
        const Command *p_cmd = person_command_checked(p_person, cur, __func__);
        if (p_cmd == nullptr) {
            // The next pass finds 0 and ends the script in the normal way.
            u.ComCur = 0;
            continue;
        }
        if (p_cmd->Flags & CMDF_HAS_UNTIL) {
            // The run is tested before the command is started, so a command whose end condition
            // already holds is passed over without taking effect.
            s16 after = person_command_until_check_condition(p_person, cur);
            if (after != -1) {
                // The command jumped to is not started in this call; the person waits in
                // INIT_COMMAND for the next one. If `after` is 0, that call ends the script.
                person_command_jump(p_person, after);
                return;
            }
        }
        if (!person_init_specific_command(p_person, (u16)cur))
            return;
    }
}

// Answers for the commands that work through a group and, when members are still left, also sets
// the person on the next one. All other command types, and a missing command, count as completed.
TqBool is_command_completed(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const Command *p_cmd = command_at(u.ComCur);
    if (p_cmd == nullptr)
        return true;
    const u16 group = (u16)p_cmd->OtherThing;
    TqBool done;
    TqBool persuade = false;
    switch (p_cmd->Type) {
    case TNG_CMD_KILL_MEM_GROUP:
        // The mask keeps a group number from the level data inside the table, which relies on
        // PEOPLE_GROUPS_LIMIT being a power of two. With `Arg2` at 3, the third death completes
        // the command.
        done = group_actions[group & (PEOPLE_GROUPS_LIMIT - 1)].Dead >= p_cmd->Arg2;
        break;
    case TNG_CMD_KILL_ALL_GROUP:
        done = all_group_members_destroyed(group);
        break;
    case TNG_CMD_PERSUADE_MEM_GROUP:
        done = is_group_all_persuaded_by_me(group, p_person->SelfIndex, p_cmd->Arg2);
        persuade = true;
        break;
    case TNG_CMD_PERSUADE_ALL_GROUP:
        // -1 takes the place of the member count that the MEM_GROUP form reads from `Arg2`.
        done = is_group_all_persuaded_by_me(group, p_person->SelfIndex, -1);
        persuade = true;
        break;
    default:
        return true;
    }
    if (done)
        return true;
    assign_next_target_from_group(p_person, group, persuade);
    // NONE_STATE left by the target search is kept. Otherwise the state is set again to match the
    // command, and a persuader also gets its range worked out afresh.
    if (p_person->State != NONE_STATE) {
        if (persuade) {
            p_person->State = PERSUADE_PERSON;
            u.ComRange = (u8)person_get_command_range_for_persuade(p_person);
        } else {
            p_person->State = KILL_PERSON;
        }
    }
    return false;
}

// --- Commands played before the game.

TqBool person_init_specific_preplay_command(Thing *p_person, u16 cmd)
{
    const Command *p_cmd = command_at(cmd);
    if (p_cmd == nullptr)
        return false;
    switch (p_cmd->Type) {
    case TNG_CMD_HARD_AS_AGENT:
        set_person_stats_type(p_person, 1);
        break;
    case TNG_CMD_FIT_AS_AGENT:
        set_person_energy_stamina_type(p_person, 1);
        break;
    default:
        // Any other type stops the loop in `person_init_preplay_command`, which leaves `ComHead`
        // at the first command that has to be played in the game.
        return false;
    }
    if (debug_log_things & 0x1) {
        char text[COMMAND_TEXT_LEN];
        snprint_command(text, sizeof(text), cmd);
        LqDbgLog("KRVN: %s: Person %s %d %s %d %s, state %d.%d\n", __func__, person_type_name(p_person->SubType),
            (int)p_person->SelfIndex, text, (int)cmd, "pre-played", (int)p_person->State, (int)p_person->SubState);
    }
    return true;
}

// Plays the leading stat commands and moves the head past them. With HARD_AS_AGENT, FIT_AS_AGENT
// and then a walk, both stat changes are applied and `ComHead` ends at the walk. `ComCur` is not
// touched.
void person_init_preplay_command(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    for (u32 steps = 0; u.ComHead != 0; steps++) {
        if (steps > command_chain_limit()) {
            log_chain_cycle(p_person, u.ComHead, __func__);
            u.ComHead = 0;
            return;
        }
        if (!person_init_specific_preplay_command(p_person, (u16)u.ComHead))
            return;
        person_command_skip_at_start(p_person);
    }
}

// --- Players' agents running scripts.

void person_start_executing_commands(Thing *p_person)
{
    p_person->Flag2 |= PF2_EXECUTING_COMMANDS;
    // The script is not started here; PF_INIT_COMMAND only marks the person for it.
    p_person->Flag |= PF_INIT_COMMAND;
    ingame.Flags |= 0x100u;
}

void person_finish_executing_commands(Thing *p_person)
{
    // Unlike the end of a script in `person_script_ended`, this does not put the agent into WAIT;
    // its state stays whatever it was.
    if (!is_agent(p_person) || !(p_person->Flag2 & PF2_EXECUTING_COMMANDS))
        return;
    p_person->Flag2 &= ~PF2_EXECUTING_COMMANDS;
    ingame.Flags &= ~0x100u;
    set_peep_comcur(p_person);
}

// The agent takes back the player and slot of its own player's table, the
// same on every machine of a network game; the camera follows it when it is
// the local player's first agent.
void set_peep_comcur(Thing *p_person)
{
    u8 plyr = 0, slot = 0;
    // An agent with no place in a player's table keeps its script indices unchanged.
    if (!player_agent_place(p_person, &plyr, &slot))
        return;
    p_person->U.UPerson.ComHead = 0;
    // Player 2, slot 3 gives 11. `ComHead` is zeroed alongside, which tells `person_wait` that
    // there is no script to test.
    p_person->U.UPerson.ComCur = (s16)(plyr * 4 + slot);
    if (person_is_player_agent_in_slot(p_person, local_player_no))
        game_set_cam_track_thing_xz(p_person->SelfIndex);
}

TqBool person_is_executing_commands(s16 tng_idx)
{
    // Index 0 and anything outside the pool of full things, negative indices included, count as
    // not executing.
    if (tng_idx <= 0 || tng_idx >= THINGS_LIMIT)
        return false;
    return (things[tng_idx].Flag2 & PF2_EXECUTING_COMMANDS) != 0;
}

void person_init_wait(Thing *p_person, s16 time)
{
    p_person->State = WAIT;
    // `person_wait` counts this down only for a WAIT_TIME2 command; for other waits the value just
    // stays there.
    p_person->U.UPerson.ComTimer = time;
}

// --- Conditions.

// Squared radius of a command radius (steps of 64 map units).
static s64 command_radius_sq(s32 radius)
{
    // 64 squared is 4096, so a radius of 10 means 640 map units and gives 409600. The cast comes
    // first so that the product is formed in 64 bits.
    return (s64)radius * radius * 4096;
}

static TqBool thing_map_position(s16 tng_idx, s32 *p_x, s32 *p_z)
{
    // On failure the outputs are not written, so callers must test the result before using them.
    if (!thing_index_is_valid(tng_idx))
        return false;
    s16 x, z;
    get_thing_position_mapcoords(&x, nullptr, &z, tng_idx);
    *p_x = x;
    *p_z = z;
    return true;
}

// The test of a WAIT/WAND/UNTIL family member, by its stem (0 P_V_DEAD ..
// 16 TIME). Returns the condition's result with the negation applied.
static TqBool condition_stem_true(u32 stem, Command *p_cmd, Thing *p_person, TqBool negate)
{
    // `OtherThing` is a group number for the group conditions and a thing index for the others, so
    // this value and `ga` mean something only for the former.
    const u16 group = (u16)p_cmd->OtherThing;
    const GroupAction &ga = group_actions[group & (PEOPLE_GROUPS_LIMIT - 1)];
    const s32 px = p_person->X >> 8, pz = p_person->Z >> 8;
    const TqBool rect = (p_cmd->Flags & CMDF_RECTANGLE) != 0;
    TqBool holds = false;
    switch (stem) {
    case 0: { // P_V_DEAD
        const Thing *p = thing_in_pool(p_cmd->OtherThing);
        holds = p != nullptr && p->State == DEAD;
        break;
    }
    case 1: // MEM_G_DEAD
        return (ga.Dead >= p_cmd->Arg2) ? true : negate;
    case 2: // ALL_G_DEAD
        return (ga.Alive == 0) ? true : negate;
    case 3: { // P_V_I_NEAR
        s32 x, z;
        if (thing_map_position(p_cmd->OtherThing, &x, &z)) {
            s64 dx = x - px, dz = z - pz;
            // Measured in X and Z only, and the rim does not count: with `Arg1` at 2, a thing
            // exactly 128 units away is not near. An invalid thing leaves `holds` false, which a
            // negated condition turns into true.
            holds = dx * dx + dz * dz < command_radius_sq(p_cmd->Arg1);
        }
        break;
    }
    case 4: // MEM_G_NEAR
        holds = mem_group_arrived(group, (s16)px, 0, (s16)pz, p_cmd->Arg1, (u16)p_cmd->Arg2);
        break;
    case 5: // ALL_G_NEAR
        holds = all_group_arrived(group, (s16)px, 0, (s16)pz, p_cmd->Arg1);
        break;
    case 6: // P_V_I_ARRIVE
        // A destroyed thing never counts as arrived, even if it lies at the goal; the negated form
        // therefore holds for it.
        if (thing_is_destroyed(p_cmd->OtherThing))
            holds = false;
        else if (rect)
            holds = thing_arrived_at_obj_square2(p_cmd->OtherThing, p_cmd->X, p_cmd->Z, p_cmd->Arg1, p_cmd->Time);
        else
            holds = thing_arrived_at_obj_radius(p_cmd->OtherThing, p_cmd->X, p_cmd->Y, p_cmd->Z,
                command_radius_sq(p_cmd->Arg1));
        break;
    case 7: // MEM_G_ARRIVE
        if (rect)
            holds = mem_group_arrived_square2(p_person, group, (u16)p_cmd->X, (u16)p_cmd->Z, (u16)p_cmd->Arg1,
                (u16)p_cmd->Time, (u16)p_cmd->Arg2);
        else
            holds = mem_group_arrived(group, p_cmd->X, p_cmd->Y, p_cmd->Z, p_cmd->Arg1, (u16)p_cmd->Arg2);
        break;
    case 8: // ALL_G_ARRIVE
        if (rect)
            holds = all_group_arrived_square(group, (u16)p_cmd->X, (u16)p_cmd->Z, (u16)p_cmd->Arg1, (u16)p_cmd->Time);
        else
            holds = all_group_arrived(group, p_cmd->X, p_cmd->Y, p_cmd->Z, p_cmd->Arg1);
        break;
    case 9: { // P_PERSUADE
        const Thing *p = thing_in_pool(p_cmd->OtherThing);
        holds = p != nullptr && (p->Flag & PF_PERSUADED);
        break;
    }
    case 10: // MEM_G_PERSUADE
        holds = ga.Persuaded >= p_cmd->Arg2;
        break;
    case 11: // ALL_G_PERSUADE
        // Also holds for a group in which both counts are 0.
        holds = ga.Persuaded == ga.Alive;
        break;
    case 12: // MISSION_SUCC
    case 13: // MISSION_FAIL
    case 14: // MISSION_START
        // Nothing is tested for these, so the answer depends on the negate flag alone.
        return negate;
    case 15: // OBJT_DESTROY
        holds = thing_is_destroyed(p_cmd->OtherThing);
        break;
    case 16: // TIME
        // Such a time never runs out, and the counter is left alone.
        if (p_cmd->Time > COMMAND_TIME_NEVER)
            return negate;
        // The count is kept in the command itself and goes up once per test, whoever asks. From 0
        // with `Time` at 3, the first two tests fall short and the third returns true, resetting
        // the count so that a looping script can use the command again. An extra test anywhere
        // would shorten the wait.
        p_cmd->Arg1++;
        if (p_cmd->Arg1 >= p_cmd->Time) {
            p_cmd->Arg1 = 0;
            return true;
        }
        return negate;
    default:
        return negate;
    }
    // Flips the result when negated: a condition that does not hold becomes true, one that holds
    // becomes false.
    return holds != negate;
}

TqBool conditional_command_state_true(u16 cmd, Thing *p_person)
{
    const Command *p_const = command_at(cmd);
    if (p_const == nullptr)
        return false;
    // A writable pointer is needed because the TIME condition counts in `Arg1`. The index was
    // checked by `command_at` just above.
    Command *p_cmd = &game_commands[cmd];
    const TqBool negate = (p_cmd->Flags & CMDF_NEGATE) != 0;
    const u32 type = p_cmd->Type;
    if (type <= TNG_CMD_GO_TO_POINT)
        return false;
    // Subtracting the family's first type gives the stem, so the WAIT, WAND and UNTIL families
    // must list their conditions in the same order; a type inserted in one of them alone would
    // shift every later condition.
    if (type >= TNG_CMD_WAIT_P_V_DEAD && type <= TNG_CMD_WAIT_TIME)
        return condition_stem_true(type - TNG_CMD_WAIT_P_V_DEAD, p_cmd, p_person, negate);
    if (type >= TNG_CMD_WAND_P_V_DEAD && type <= TNG_CMD_WAND_TIME)
        return condition_stem_true(type - TNG_CMD_WAND_P_V_DEAD, p_cmd, p_person, negate);
    if (type >= TNG_CMD_UNTIL_P_V_DEAD && type <= TNG_CMD_UNTIL_TIME)
        return condition_stem_true(type - TNG_CMD_UNTIL_P_V_DEAD, p_cmd, p_person, negate);
    if (type >= TNG_CMD_WAIT_OBJV && type <= TNG_CMD_UNTIL_OBJV)
        return test_objective((u16)p_cmd->OtherThing, 2) > 0;
    if (type == TNG_CMD_UNTIL_G_NOT_SEEN) {
        const u16 group = (u16)p_cmd->OtherThing;
        if (group_not_seen(group))
            return !negate;
        // A group with nobody alive ends the wait whether or not the command is negated.
        if (group_actions[group & (PEOPLE_GROUPS_LIMIT - 1)].Alive == 0)
            return true;
        return negate;
    }
    return negate;
}

TqBool check_person_within(u16 cmd, s32 x, s32 z)
{
    const Command *p_cmd = command_at(cmd);
    // Without a command there is no area to keep to, so any position passes.
    if (p_cmd == nullptr)
        return true;
    TqBool inside;
    if (p_cmd->Flags & CMDF_RECTANGLE) {
        // For a rectangle, `Arg1` and `Time` hold the far X and Z edges instead of a radius and a
        // time. The edges are outside: from `X` 10 to `Arg1` 20, 11 to 19 pass. `X` and `Z` must
        // be the lower corner, or no point fits.
        inside = p_cmd->X < x && x < p_cmd->Arg1 && p_cmd->Z < z && z < p_cmd->Time;
    } else {
        s64 dx = x - p_cmd->X, dz = z - p_cmd->Z;
        // The rim belongs to the circle: with `Arg1` at 2, a point 128 units off gives 16384 on
        // both sides and is inside.
        inside = dx * dx + dz * dz <= command_radius_sq(p_cmd->Arg1);
    }
    // With CMDF_NEGATE the area becomes one to stay out of.
    return inside != ((p_cmd->Flags & CMDF_NEGATE) != 0);
}

// A WAIT_TIME2 wait counts its stored time down and ends when it runs out.
static TqBool wait_time2_ended(Thing *p_person, const Command *p_cmd)
{
    if (p_cmd->Type != TNG_CMD_WAIT_TIME2)
        return false;
    TngUPerson &u = p_person->U.UPerson;
    // Stopping at 0 keeps the timer from running negative. A stored 3 ends on the third call, a
    // stored 0 on the first.
    if (u.ComTimer > 0)
        u.ComTimer--;
    return u.ComTimer <= 0;
}

void person_wait(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (p_person->Flag2 & PF2_RUNNING) {
        set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
        p_person->Timer1 = 48;
        p_person->StartTimer1 = 48;
        // The flag is dropped before the speed is worked out, so the new speed is that of a person
        // no longer running.
        p_person->Flag2 &= ~PF2_RUNNING;
        p_person->Speed = calc_person_speed(p_person);
    }
    // Comparing with the current mode avoids setting the same animation again on each turn of the
    // wait.
    if (u.CurrentWeapon == 0 && u.AnimMode != 21)
        set_person_anim_mode(p_person, 21);
    p_person->Flag &= ~PF_SLEEPING;
    if (!(p_person->Flag & PF_TRIGGER_PRESSED) && u.WeaponTurn == 0) {
        // Gives each idle person a chance to speak once in 128 turns. The index shifts the turn by
        // steps of 32, so the crowd is split into four groups: person 1 comes up when `gameturn`
        // modulo 128 is 96, person 2 when it is 64.
        if ((((u32)p_person->SelfIndex * 32 + gameturn) & 127) == 0)
            process_random_speech(p_person, false);
    } else if (u.AnimMode == 14 || u.AnimMode == 15) {
        person_animation_step(p_person);
    }
    // An agent under its player's orders has a player and slot in `ComCur`, which must not be
    // looked up as a command.
    if ((!is_agent(p_person) || (p_person->Flag2 & PF2_EXECUTING_COMMANDS)) && u.ComHead != 0) {
        const Command *p_cmd = command_at(u.ComCur);
        if (p_cmd != nullptr) {
            TqBool met = conditional_command_state_true((u16)u.ComCur, p_person);
            // Called even when the condition already holds, since this call is also what counts a
            // WAIT_TIME2 timer down.
            if (wait_time2_ended(p_person, p_cmd))
                met = true;
            if (met) {
                if (gameturn < 2)
                    LqWarnLog("KRVN: %s: Person %s %d command %d condition met just at start of the game\n",
                        __func__, person_type_name(p_person->SubType), (int)p_person->SelfIndex, (int)u.ComCur);
                if (debug_log_things & 0x1) {
                    char text[COMMAND_TEXT_LEN];
                    snprint_command(text, sizeof(text), (u16)u.ComCur);
                    LqDbgLog("KRVN: %s: Person %s %d %s %d condition met, state %d.%d\n", __func__,
                        person_type_name(p_person->SubType), (int)p_person->SelfIndex, text, (int)u.ComCur,
                        (int)p_person->State, (int)p_person->SubState);
                }
                // `ComCur` still points at the finished wait; leaving the WAIT state is what lets
                // the script be stepped on afterwards.
                p_person->State = NONE_STATE;
            }
        }
    }
    if (p_person->State & 0x8000)
        person_frame_next(p_person);
}
