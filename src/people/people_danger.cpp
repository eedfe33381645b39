// People in danger and people roaming: the civilians' danger scan and their
// flight, the gunfire alert that frightens civilians and turns guards on the
// shooter, the panic around a death, the scatter order of a player's
// bodyguards, and the WANDER and AVOID_GROUP states.
#include "people_danger.h"

#include "command.h"
#include "control.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "people_script.h"
#include "people_sight.h"
#include "person_move.h"
#include "sound.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "pathtrig.h"
#include "vehground.h"

// The entries are positional, so their order must match the member order of PeopleDangerHooks.
const PeopleDangerHooks people_danger_hooks_default = {
    play_dist_speech,
    start_goto_vehicle,
};
// The writable table the code below calls through. It is defined after the default table because
// it is copied from it; assigning the default again undoes any replaced entry.
PeopleDangerHooks people_danger_hooks = people_danger_hooks_default;

namespace {

enum DangerConsts : s32 {
    CLONE_DISGUISE_WEAPON = 30,      // the disguise frightens nobody
    BRAIN_CALM_MAX = 2,              // gunfire frightens brains up to this level
    DOOR_OPEN_FLAG = 0x800,          // a door's building once it stands open
    WALK_DIR_FLAG = 0x10,            // MapElement.Flags2: the cell has a direction
    WALK_DIR_SHIFT = 5,
    WANDER_REFUSED_TIMER = 6,
    // A mask of 127 lets a scream through only on turns whose number is a multiple of 128.
    SCREAM_PERIOD_MASK = 127,
    // This bit is set in timer values 32 to 63, so a flight that starts at 50 is silent for its
    // first 19 turns (50 down to 32) and may be heard from 31 on.
    SCREAM_QUIET_BIT = 0x20,
    SCATTER_SPOTS = 4,
};

// Larger plus half the smaller of the offsets (map units).
s32 map_dist(s32 dx, s32 dz)
{
    // This avoids a square root at the price of some accuracy: offsets 300 and -400 give 400 + 150
    // = 550, where the true distance is 500. Ranges compared with it are therefore a little
    // shorter on the diagonals.
    dx = dx < 0 ? -dx : dx;
    dz = dz < 0 ? -dz : dz;
    return dx > dz ? dx + (dz >> 1) : dz + (dx >> 1);
}

// Thing positions carry 8 fraction bits. One shift by 8 gives map units, and a second one gives
// the map cell.
s32 map_x(const Thing *p) { return p->X >> 8; }
s32 map_z(const Thing *p) { return p->Z >> 8; }

// Spreads periodic work over the turns by adding the person's index to the turn number. The mask
// must be a power of two less one: with mask 3, person 5 gets turns 3, 7, 11 and so on.
TqBool turn_of(const Thing *p_person, u32 mask) { return (((u32)(s32)p_person->SelfIndex + gameturn) & mask) == 0; }

// The first frame of the current mode for the present facing.
void restart_facing_frames(Thing *p_person) { reset_person_frame(p_person); }

// A cell's chain of things, at most MAPWHO_CHAIN_LIMIT of them; `visit` gets
// each `Thing` (not the simple things). A longer chain is logged under the
// caller's name and left.
template <typename Visit>
void walk_cell_persons(s32 tile_x, s32 tile_z, const char *caller, Visit visit)
{
    const s16 head = get_mapwho_thing_index((s16)tile_x, (s16)tile_z);
    // The visitor always asks to go on, so a result of false can only mean that the chain reached
    // the limit. Visitors get things of every type and have to test Type themselves.
    const TqBool whole = for_each_thing_on_mapwho(head, MAPWHO_CHAIN_LIMIT, [&](s16 i) {
        if (i > 0)
            visit(&things[i]);
        return true;
    });
    if (!whole)
        LqErrorLog("KRVN: %s: Infinite loop in mapwho things list\n", caller);
}

// The WAND command's condition holds. An insane person and a player's agent
// that runs no script hold no command.
TqBool wander_condition_met(Thing *p_person)
{
    const s16 cmd = person_current_command(p_person);
    // Without a command there is no condition to end the wandering, so the answer is false and the
    // person keeps roaming.
    if (cmd <= 0 || (p_person->Flag2 & PF2_INSANE))
        return false;
    return conditional_command_state_true((u16)cmd, p_person);
}

} // namespace

// The direction sits in the top three bits of Flags2 and counts only when WALK_DIR_FLAG is set.
// For example 0xB0 has the flag, and 0xB0 >> 5 gives direction 5, while 0xA0 has no flag and gives
// -1.
s32 map_cell_walk_direction(s32 tile_x, s32 tile_z)
{
    if (!map_tile_in_range(tile_x, tile_z) || game_my_big_map == nullptr)
        return -1;
    const u8 f = map_element(tile_x, tile_z)->Flags2;
    if (!(f & WALK_DIR_FLAG))
        return -1;
    return f >> WALK_DIR_SHIFT;
}

// --- Danger and fleeing.

void process_danger(Thing *p_person)
{
    // The cheap flag tests come first, and the turn test below lets each person scan only once in
    // four turns, because the scan goes through the agents of every player.
    if (p_person->Flag & (PF_IMMUNE | PF_RECOIL | PF_CONTROLLED | PF_DESTROYED | PF_SLEEPING))
        return;
    if (p_person->Flag2 & (PF2_RUNNING | PF2_CLONE_DISGUISE | PF2_QUIET))
        return;
    const u8 mode = p_person->U.UPerson.AnimMode;
    if (mode == 14 || mode == 15 || !turn_of(p_person, 3))
        return;
    if (person_mod_brain_level(p_person) >= DANGER_FEARLESS_BRAIN)
        return;
    search_for_danger(p_person);
}

// Finds the nearest armed agent and starts the flight from him. Returns true when a danger was
// found, even if make_peep_flee then refuses because the person is already fleeing, burning or
// persuaded.
TqBool search_for_danger(Thing *p_person)
{
    if (!in_network_game
        && groups_have_truce(p_person->U.UPerson.EffectiveGroup & 31, level_def.PlayableGroups[0]))
        return false;
    // The search opens wider than the range that frightens. When the nearest agent is at 1400 he
    // becomes the best candidate, yet the test after the loops still returns false.
    s32 best = DANGER_CANDIDATE_RANGE;
    s32 best_dx = 0, best_dz = 0;
    const u32 slots = playable_agents < (u32)AGENTS_PER_PLAYER ? (u32)playable_agents : (u32)AGENTS_PER_PLAYER;
    for (u32 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(ingame.PlayersMask & (1u << plyr)))
            continue;
        for (u32 slot = 0; slot < slots; slot++) {
            Thing *p_agent = person_in_pool((s32)players[plyr].Agents[slot]);
            if (p_agent == nullptr || (p_agent->Flag & PF_DESTROYED))
                continue;
            const u8 weapon = p_agent->U.UPerson.CurrentWeapon;
            if (weapon == 0 || weapon == CLONE_DISGUISE_WEAPON)
                continue;
            // The offsets run from the agent to the person, so they already point in the direction
            // of flight.
            const s32 dx = map_x(p_person) - map_x(p_agent), dz = map_z(p_person) - map_z(p_agent);
            const s32 d = map_dist(dx, dz);
            if (d >= best)
                continue;
            // Sight is tested last, only for an agent nearer than the best so far, and before he
            // is accepted, so a hidden agent does not mask a visible one farther off. Network
            // games skip the test.
            if (!in_network_game
                && can_i_see_thing(p_person, p_agent, (s64)DANGER_SEEN_RANGE * DANGER_SEEN_RANGE, SIGHT_ALL_ROUND) == 0)
                continue;
            best = d;
            best_dx = dx;
            best_dz = dz;
        }
    }
    if (best >= DANGER_SEEN_RANGE)
        return false;
    make_peep_flee(best_dx, best_dz, p_person);
    return true;
}

// Starts a flight along the offset (dx, dz), which must point away from the danger. A person
// already fleeing is left alone, so repeated alarms neither turn him nor prolong his flight;
// person_run_away then carries it out turn by turn.
void make_peep_flee(s32 dx, s32 dz, Thing *p_person)
{
    if ((p_person->Flag2 & (PF2_INSANE | PF2_KNOCKED_OUT)) || p_person->State == PERSON_BURNING
        || (p_person->Flag & (PF_RECOIL | PF_FLEEING | PF_PERSUADED)))
        return;
    TngUPerson &u = p_person->U.UPerson;
    const s32 a = LqArcTanAngle(dx, -dz) & LQ_ANGLE_MASK;
    change_person_angle_full(p_person, a);
    set_person_animmode_run(p_person);
    u.Mood = FLEE_MOOD;
    u.SpecialTimer = FLEE_TURNS;
    p_person->Flag |= PF_FLEEING;
    p_person->Flag &= ~PF_RECOIL;
    // The full circle of 2048 angle units is stored in one byte as eighths: 1536 becomes 192, and
    // person_run_away multiplies by 8 again.
    u.FleeAngle = (u8)(a / 8);
}

void person_run_away(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // person_move works from the velocity fields, so the flight velocity is put there for the call
    // only and the person's own values are restored afterwards.
    const s32 vx = p_person->VX, vz = p_person->VZ;
    p_person->VX = lq_sin(8 * u.FleeAngle) >> 8;
    p_person->VZ = lq_cos(8 * u.FleeAngle) >> 8;
    const s32 refused = person_move(p_person);
    p_person->VX = vx;
    p_person->VZ = vz;
    // A blocked runner turns by one eighth of a circle and tries again next turn. Facing counts 8
    // steps and FleeAngle 256, so 1 and 32 are the same turn and the two stay in step.
    if (refused != 0) {
        u.Angle = (u8)((u.Angle + 1) & 7);
        u.FleeAngle = (u8)(u.FleeAngle + 32);
        restart_facing_frames(p_person);
    }
    // The move itself may have destroyed the person, so the flags are read again before the scream
    // and the timer.
    if (p_person->Flag & PF_DESTROYED)
        return;
    if (!(u.SpecialTimer & SCREAM_QUIET_BIT) && (gameturn & SCREAM_PERIOD_MASK) == 0) {
        if (p_person->SubType == 10) {
            const u16 r = LqRandomAnyShort();
            people_danger_hooks.play_dist_speech(p_person, (u16)(SPEECH_SCIENTIST_SCREAM + r % 2), 127, 64, 100, 0, 3);
        } else {
            // Adding the index to the 128-turn count makes a person alternate between two samples,
            // and neighbours with odd and even indices differ on the same turn.
            const u16 b = (u16)(((gameturn / 128) + (u32)p_person->SelfIndex) & 1);
            const u16 base = person_sex(p_person) ? SPEECH_FEMALE_SCREAM : SPEECH_MALE_SCREAM;
            people_danger_hooks.play_dist_speech(p_person, (u16)(base + b), 127, 64, 100, 0, 2);
        }
    }
    u.SpecialTimer--;
    if (u.SpecialTimer == 0) {
        // The order matters here. make_peep_flee refuses anyone who still has PF_FLEEING, so the
        // flag goes before the new search. Walk mode and mood 0 are also set first, because a new
        // danger sets running, FLEE_MOOD and a fresh timer that must not be overwritten.
        p_person->Flag &= ~PF_FLEEING;
        if (p_person->Flag2 & PF2_RUNNING)
            set_person_animmode_walk(p_person);
        u.Mood = 0;
        search_for_danger(p_person);
        remove_path(p_person);
        u.ComTimer = -1;
    }
    person_animation_step(p_person);
}

void alert_peeps(s32 x, AltHeight y, s32 z, Thing *p_shooter)
{
    // The point is in map units, so one shift gives the cell. For x = 1000 the cell is 3 and the
    // columns run from -1 to 7; column -1 is off the map and skipped.
    const s32 cx = x >> 8, cz = z >> 8;
    for (s32 tx = cx - ALERT_CELLS_RADIUS; tx <= cx + ALERT_CELLS_RADIUS; tx++)
        for (s32 tz = cz - ALERT_CELLS_RADIUS; tz <= cz + ALERT_CELLS_RADIUS; tz++)
            if (map_tile_in_range(tx, tz))
                alert_peeps_on_mapwho_tile(tx, tz, x, y, z, p_shooter);
}

void alert_peeps_on_mapwho_tile(s32 tile_x, s32 tile_z, s32 x, AltHeight y, s32 z, Thing *p_shooter)
{
    walk_cell_persons(tile_x, tile_z, __func__,
        [&](Thing *p_thing) { alert_person_to_madman(p_thing, x, y, z, p_shooter); });
}

void alert_person_to_madman(Thing *p_person, s32 x, AltHeight y, s32 z, Thing *p_shooter)
{
    (void)y;
    if (p_person->Type != TT_PERSON || (p_person->Flag & (PF_PLAYER_AGENT | PF_DESTROYED)))
        return;
    // Civilians and all others part here: a civilian can only flee, while the rest never flee and
    // may only take the shooter as a target.
    if (person_is_basic_civilian(p_person, true)) {
        if ((p_person->Flag2 & PF2_IGNORE_ENEMIES) || person_mod_brain_level(p_person) > BRAIN_CALM_MAX
            || persons_have_truce(p_person, p_shooter))
            return;
        // Adding one step of the person's facing gives a direction even when he stands exactly on
        // the point: the offset is then zero and he runs the way he faces.
        const u8 a = p_person->U.UPerson.Angle & 7;
        make_peep_flee(map_x(p_person) - x + angle_direction[a][0], map_z(p_person) - z + angle_direction[a][1],
            p_person);
        return;
    }
    if (p_shooter == nullptr)
        return;
    const u8 g = p_person->U.UPerson.EffectiveGroup & 31, gs = p_shooter->U.UPerson.EffectiveGroup & 31;
    if (g == gs || groups_have_truce(g, gs))
        return;
    // Hearing the shot is not enough. The listener's group must hold one of the three kill
    // relations towards the shooter's group, and members of the same group or of groups at truce
    // were dropped above.
    if (groups_have_kill_on_sight(g, gs) || groups_have_kill_if_armed(g, gs) || groups_have_kill_if_weapon_out(g, gs))
        set_interrupt_target(p_person, p_shooter);
}

// Unlike gunfire, which is heard, this needs sight: a civilian flees only if he can see the person
// within SCARE_SEEN_RANGE, looking all round.
void scare_civs(Thing *p_person)
{
    const s32 cx = map_x(p_person) >> 8, cz = map_z(p_person) >> 8;
    for (s32 tx = cx - SCARE_CELLS_BEFORE; tx <= cx + SCARE_CELLS_AFTER; tx++) {
        for (s32 tz = cz - SCARE_CELLS_BEFORE; tz <= cz + SCARE_CELLS_AFTER; tz++) {
            if (!map_tile_in_range(tx, tz))
                continue;
            walk_cell_persons(tx, tz, __func__, [&](Thing *p_civ) {
                if (p_civ->Type != TT_PERSON || (p_civ->Flag & (PF_PERSUADED | PF_RECOIL | PF_DESTROYED)))
                    return;
                if (!person_is_basic_civilian(p_civ, true) || (p_civ->Flag2 & PF2_IGNORE_ENEMIES)
                    || person_mod_brain_level(p_civ) >= DANGER_FEARLESS_BRAIN)
                    return;
                if (can_i_see_thing(p_civ, p_person, (s64)SCARE_SEEN_RANGE * SCARE_SEEN_RANGE, SIGHT_ALL_ROUND) == 0)
                    return;
                make_peep_flee(map_x(p_civ) - map_x(p_person), map_z(p_civ) - map_z(p_person), p_civ);
            });
        }
    }
}

// Sends the player's agents to four spots around the point, each spot taking the nearest agent
// still free. Nothing happens when the point is off the map or the person belongs to no player.
void make_peeps_scatter(Thing *p_person, s32 x, s32 z)
{
    const s32 plyr = agent_owner_player(p_person);
    if (!map_tile_in_range(x >> 8, z >> 8) || plyr < 0)
        return;
    const u32 slots = playable_agents < (u32)AGENTS_PER_PLAYER ? (u32)playable_agents : (u32)AGENTS_PER_PLAYER;
    // Slots left null are agents that take no part: only those protecting this person or having
    // PF_CONTROLLED are entered.
    Thing *cands[AGENTS_PER_PLAYER] = {};
    for (u32 slot = 0; slot < slots; slot++) {
        Thing *p_agent = person_in_pool((s32)players[plyr].Agents[slot]);
        if (p_agent == nullptr)
            continue;
        const TqBool protecting = p_agent->State == PROTECT_PERSON && p_agent->GotoThingIndex == p_person->SelfIndex;
        if (!protecting && !(p_agent->Flag & PF_CONTROLLED))
            continue;
        cands[slot] = p_agent;
        // The flag doubles as the mark for an agent who already has a spot, so old values must be
        // cleared before the spots are given out; an agent with a stale mark would be passed over.
        p_agent->U.UPerson.Flag3 &= ~PF3_PROTECT_AFTER_GOTO;
    }
    for (s32 f = 0; f < SCATTER_SPOTS; f++) {
        // A step of 512 is a quarter circle, so the spots lie 256 map units from the point at
        // (+256, 0), (0, +256), (-256, 0) and (0, -256).
        const s32 sx = x + ((SCATTER_SPOT_DIST * lq_cos(512 * f)) >> 16);
        const s32 sz = z + ((SCATTER_SPOT_DIST * lq_sin(512 * f)) >> 16);
        Thing *p_best = nullptr;
        s32 best = 0;
        for (u32 slot = 0; slot < slots; slot++) {
            Thing *p_agent = cands[slot];
            if (p_agent == nullptr || (p_agent->Flag & (PF_DESTROYED | PF_IMMUNE))
                || (p_agent->U.UPerson.Flag3 & PF3_PROTECT_AFTER_GOTO))
                continue;
            const s32 d = map_dist(map_x(p_agent) - sx, map_z(p_agent) - sz);
            if (p_best == nullptr || d < best) {
                p_best = p_agent;
                best = d;
            }
        }
        // No free agent is left, so the later spots would find none either. With two agents only
        // the first two spots are filled.
        if (p_best == nullptr)
            break;
        TngUPerson &u = p_best->U.UPerson;
        p_best->State = WAIT;
        u.ComRange = 0;
        u.Flag3 |= PF3_PROTECT_AFTER_GOTO;
        u.Mood = limit_mood(p_best, SCATTER_MOOD);
        // PF2_NO_ROUTE is cleared before thing_goto_point so that the test after the call reflects
        // this route and not an earlier one.
        p_best->Flag2 &= ~(PF2_NO_ROUTE | PF2_TEMP_PATH | PF2_RUNNING);
        p_best->Flag2 |= PF2_RUNNING;
        thing_goto_point(p_best, sx, sz);
        if (!(p_best->Flag2 & PF2_NO_ROUTE)) {
            set_person_animmode_run(p_best);
            set_player_peeps_to_run(p_best, (u8)plyr);
        }
        // Weapon kind w has bit w - 1, so kind 2 is bit 1. Kind 0 has no bit, which is why an
        // empty hand is tested separately.
        const u32 armed = (1u << (2 - 1)) | (1u << (3 - 1)) | (1u << (4 - 1)) | (1u << (5 - 1)) | (1u << (6 - 1))
            | (1u << (15 - 1)) | (1u << (17 - 1)) | (1u << (20 - 1));
        // One that holds no weapon fit for a fight takes out the best it carries.
        if (u.CurrentWeapon == 0 || !weapons_has_weapon(armed, u.CurrentWeapon))
            choose_best_weapon_for_range(p_best, DANGER_SEEN_RANGE);
    }
}

// --- Wandering and avoiding.

void process_wander(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (p_person->Flag & PF_IN_VEHICLE) {
        Thing *p_vehicle = thing_in_pool(u.Vehicle);
        if (p_vehicle != nullptr && p_vehicle->Type == TT_VEHICLE && p_vehicle->SubType == SubTT_VEH_FLYING)
            process_wander_and_fly(p_person, p_vehicle);
        // A passenger's condition is checked whatever the vehicle, but only a flying one is
        // steered from here.
        if (wander_condition_met(p_person))
            p_person->State = NONE_STATE;
        return;
    }
    if (p_person->Flag2 & PF2_RUNNING)
        set_person_animmode_walk(p_person);
    if (u.AnimMode == 14 || u.AnimMode == 15)
        set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
    if (u.SpecialTimer != 0)
        return;
    p_person->Flag |= PF_PASS_THROUGH;
    p_person->VX = angle_direction[u.Angle & 7][0];
    p_person->VZ = angle_direction[u.Angle & 7][1];
    if (person_move(p_person) != 0) {
        TqBool door_closed = false;
        // A door that is still closed keeps the person's heading, so the same step is tried again
        // next turn. A plain obstacle, or a door whose owner already stands open, makes him turn
        // an eighth.
        if (p_person->Flag2 & PF2_DOOR_USED) {
            door_closed = true;
            // The index and the owner are both checked against their pools before use. If either
            // fails, the door counts as closed.
            if (word_1AA38E > 0 && game_col_vects_list != nullptr
                && (u32)word_1AA38E < game_col_vects_list_limit) {
                const s16 owner = game_col_vects_list[word_1AA38E].Owner;
                if (owner > 0 && owner < THINGS_LIMIT && (things[owner].Flag & DOOR_OPEN_FLAG))
                    door_closed = false;
            }
        }
        if (!door_closed) {
            u.Angle = (u8)((u.Angle + 1) & 7);
            restart_facing_frames(p_person);
            // The new heading is kept for 6 to 9 counts before a direction is chosen again, so the
            // painted directions do not turn him straight back into the obstacle.
            u.Timer2 = (s16)(WANDER_REFUSED_TIMER + (LqRandomAnyShort() & 3));
        }
        p_person->Flag2 &= ~PF2_DOOR_USED;
    }
    if (p_person->Flag & PF_DESTROYED)
        return;
    // The new state ends the wandering, but the rest of this turn's step is still finished.
    if (wander_condition_met(p_person))
        p_person->State = NONE_STATE;
    person_animation_step(p_person);
    // The value before the decrement is tested, so a timer of 0 still waits this turn and the
    // choice comes when it is read as -1.
    const s16 t = u.Timer2;
    u.Timer2 = (s16)(t - 1);
    if (t >= 0)
        return;
    u.Timer2 = (s16)(u.StartTimer2 + (LqRandomAnyShort() & 7));
    const u8 old_angle = u.Angle;
    // Room for nine cells with two entries each. The own cell's entries do not add to this, as the
    // neighbours are searched only when it gave none.
    u8 cands[18];
    s32 n = 0;
    auto consider = [&](s32 tx, s32 tz) {
        const s32 d = map_cell_walk_direction(tx, tz);
        if (d < 0)
            return;
        // The difference is brought to the shorter way round: facing 7 and direction 1 give 6,
        // which becomes -2. Directions more than two eighths off are rejected, so a painted cell
        // never turns a person back.
        s32 diff = (s32)(u.Angle & 7) - d;
        if (diff > 4)
            diff -= 8;
        if (diff < -4)
            diff += 8;
        if (diff <= 2 && diff >= -2)
            cands[n++] = (u8)d;
        // A direction within one eighth of the facing is entered a second time, so the random pick
        // favours it two to one over a sharper turn.
        if (diff <= 1 && diff >= -1)
            cands[n++] = (u8)d;
    };
    const s32 cx = map_x(p_person) >> 8, cz = map_z(p_person) >> 8;
    consider(cx, cz);
    if (n == 0)
        for (s32 ox = -1; ox <= 1; ox++)
            for (s32 oz = -1; oz <= 1; oz++)
                consider(cx + ox, cz + oz);
    if (n > 0) {
        const u16 r = LqRandomAnyShort();
        u.Angle = (u8)(cands[r % n] & 7);
    } else if ((((u32)(s32)p_person->SelfIndex + gameturn) & 3) == 0) {
        // With no painted direction nearby the person mostly walks straight on; of the 16 values,
        // 0 turns him one eighth one way and 1 the other.
        const u32 k = ((u32)(s32)p_person->SelfIndex + gameturn / 2) & 15;
        if (k == 0)
            u.Angle = (u8)((u.Angle + 1) & 7);
        else if (k == 1)
            u.Angle = (u8)((u.Angle + 7) & 7);
    }
    // Restarting the frames on an unchanged facing would reset the walk animation at every choice.
    if (u.Angle != old_angle)
        restart_facing_frames(p_person);
}

// Gives a flying vehicle a new random goal at once when it is idle, parked or landing, and
// otherwise only when Timer2 runs out, so a hop under way is not redirected each turn.
void process_wander_and_fly(Thing *p_person, Thing *p_vehicle)
{
    TngUPerson &u = p_person->U.UPerson;
    const s16 vs = p_vehicle->State;
    TqBool choose = vs == VehSt_NONE_STATE || vs == VehSt_PARKED_PARAL || vs == VehSt_FLY_LANDING;
    if (!choose) {
        const s16 t = u.Timer2;
        u.Timer2 = (s16)(t - 1);
        choose = t < 0 || vs == 65;
    }
    if (!choose)
        return;
    s32 r = LqRandomAnyShort() & LQ_ANGLE_MASK;
    for (s32 k = 0; k < FLY_WANDER_TRIES; k++) {
        // The hop is 65536 >> 4 = 4096 map units, or 16 cells. If it ends off the map the heading
        // turns by a quarter circle; when no try fits, no order is given and the timer is not
        // renewed.
        const s32 x = map_x(p_person) + (lq_cos(r) >> FLY_WANDER_STEP_SHIFT);
        const s32 z = map_z(p_person) + (lq_sin(r) >> FLY_WANDER_STEP_SHIFT);
        if (map_coords_in_range(x, z)) {
            people_danger_hooks.start_goto_vehicle(p_vehicle, x, z);
            u.Timer2 = FLY_WANDER_TURNS;
            return;
        }
        r = (r + 512) & LQ_ANGLE_MASK;
    }
}

void process_avoid_group(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if ((p_person->Flag & PF_DESTROYED) || u.SpecialTimer != 0)
        return;
    p_person->VX = angle_direction[u.Angle & 7][0];
    p_person->VZ = angle_direction[u.Angle & 7][1];
    if (person_move(p_person) != 0) {
        // The random value 0 to 3 becomes -2, -1, 1 or 2. Zero is left out because it would keep
        // the blocked heading.
        s32 t = (s32)(LqRandomAnyShort() & 3) - 2;
        if (t >= 0)
            t++;
        change_person_angle(p_person, (u8)((u.Angle + t) & 7));
    }
    person_animation_step(p_person);
    u.Timer2--;
    if (u.Timer2 < 0) {
        // The timer is set before the new angle is chosen because set_angle_to_avoid_group
        // replaces it with a longer one when nobody is near.
        u.Timer2 = (s16)(u.StartTimer2 + ((LqRandomAnyShort() >> 1) & 7));
        set_angle_to_avoid_group(p_person);
    }
}

void set_angle_to_avoid_group(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // A command outside the pool, a group beyond the groups or a group
    // without members leaves nobody to avoid: the avoider drifts.
    const Command *p_cmd = person_command_checked(p_person, person_current_command(p_person), __func__);
    const Thing *p_near = nullptr;
    if (p_cmd != nullptr && p_cmd->OtherThing >= 0 && p_cmd->OtherThing < PEOPLE_GROUPS_LIMIT)
        p_near = person_in_pool(find_nearest_from_group(p_person, (u16)p_cmd->OtherThing, 0));
    // Starting at AVOID_FAR sends the case of nobody to avoid into the same drifting branch as a
    // member who is too far away.
    s32 d = AVOID_FAR;
    if (p_near != nullptr)
        d = map_dist(map_x(p_near) - map_x(p_person), map_z(p_near) - map_z(p_person));
    if (d < AVOID_FAR) {
        const s32 a = LqArcTanAngle(map_x(p_person) - map_x(p_near), -(map_z(p_person) - map_z(p_near)));
        // Rounds the angle away from the member to the nearest of 8 facings, each 256 units wide:
        // 300 gives 428 >> 8 = 1, and 1950 gives 8, which wraps to 0.
        u.Angle = (u8)((((a + 128) >> 8) + 8) & 7);
        if (d < AVOID_RUN)
            set_person_animmode_run(p_person);
    } else {
        // Drifting turns an eighth one way on one value in four and the other way on another, and
        // otherwise keeps the heading. The next choice then waits for a timer of 50 to 57.
        const u32 k = ((u32)(s32)p_person->SelfIndex + gameturn) & 3;
        if (k == 0)
            u.Angle = (u8)((u.Angle + 7) & 7);
        else if (k == 3)
            u.Angle = (u8)((u.Angle + 1) & 7);
        u.Timer2 = (s16)(50 + ((LqRandomAnyShort() & 15) >> 1));
    }
    restart_facing_frames(p_person);
}
