// What happens to a person's body: the recoil of a hit, being knocked out,
// burning, going insane, healing, the self-destruct and death; and the shield
// each turn, the supershield switch, thermal vision and a car's strike.
#include "people_death.h"

#include "calendar.h"
#include "control.h"
#include "enginfloor.h"
#include "enginsprt.h"
#include "game.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "menus.h"
#include "pathfind.h"
#include "people.h"
#include "people_hit.h"
#include "person_move.h"
#include "sound.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "pathtrig.h"
#include "bang.h"
#include "crater.h"
#include "razor.h"
#include "strand.h"

// Turns hits, fire, car strikes and shield use into changes of a person's flags, timers and
// animation, and runs their follow-up turn by turn. Deaths meet in set_person_dead, which marks
// the person destroyed, does the bookkeeping and starts the fall with State DIEING; person_dieing
// steps that animation to its end and sets DEAD, and person_dead serves the body from then on.
// Recoil and burning count down in the same SpecialTimer, so a burning person must not be given a
// recoil by init_recoil. Sounds, craters, vehicle crashes and respawns go out through death_hooks.
const DeathHooks death_hooks_default = {
    play_dist_sample,
    play_dist_speech,
    play_dist_ssample,
    play_sample_using_heap,
    stop_sample_using_heap,
    quick_crater,
    start_crashing,
    place_default_player,
};
// The table the code calls through. It starts as a copy of the constant one, so a replaced entry
// can be put back from there.
DeathHooks death_hooks = death_hooks_default;

namespace {

// Either bit marks the person as counted in a target group's Attackers; set_person_dead clears
// both together.
constexpr u32 FLAG3_ATTACKING = 0x3;
constexpr s16 BODY_RADIUS = 40;
constexpr s16 FALL_TIMER = 16;
constexpr u8 BODY_THROWN_SUBSTATE = 26;
constexpr s16 DEAD_TIMER2 = 50;
constexpr s16 GET_UP_TIMER = 48;
constexpr u8 CELL_FLAG2_NO_DROP = 0x01;
constexpr u8 CAR_STRIKE_TIMER = 9;
constexpr u8 FIRST_FACTION_CHURCH = 2, SECOND_FACTION_CHURCH = 12;
// One entry in four takes a turn off the fire, so a person who is no agent burns about four times
// as long as the timer says: 94 lasts some 376 turns on average.
constexpr s8 burning_timer_delatas[4] = {0, 0, 1, 0};

inline s32 rnd() { return (s32)LqRandomAnyShort(); }

// Kinds count from 1 and bits from 0, so kind 1 is bit 0. Kind 0 must not be passed: the shift
// count would be negative.
inline TqBool carries(const Thing *p, u8 kind) { return (p->U.UPerson.WeaponsCarried >> (kind - 1)) & 1; }

// Null for a group number past the table, which callers take as "no group to update".
GroupAction *group_of(const Thing *p)
{
    const u8 g = p->U.UPerson.Group;
    return g < GROUP_ACTIONS_COUNT ? &group_actions[g] : nullptr;
}

// Must run once for a death. The exploding type is counted in set_person_dead, since it skips the
// fall; the others are counted when person_dieing ends theirs.
void group_counts_death(const Thing *p)
{
    if (GroupAction *ga = group_of(p)) {
        ga->Alive--;
        ga->Dead++;
    }
}

// The first frame of a mode for the person's type and facing.
void set_mode_frames(Thing *p, u8 mode)
{
    const u16 type = p->SubType;
    // A type or mode outside the table leaves the frames as they were, so the current animation
    // simply goes on.
    if (type >= PEOPLE_FRAMES_TYPES || mode >= PEOPLE_FRAMES_MODES)
        return;
    const u16 entry = people_frames[type][mode];
    // The facings of a mode follow one another in the start table, so Angle is added to the entry.
    // StartFrame is kept without the facing.
    p->Frame = nstart_ani_entry(entry + p->U.UPerson.Angle);
    p->StartFrame = (u16)(entry - 1);
}

// Whether frame idx begins a loop of its animation (or lies past the table).
TqBool frame_begins_loop(u16 idx)
{
    const Frame *f = anim_frame(idx);
    return f == nullptr || (f->Unkn4 & 1) != 0;
}

// One step of the animation timing: true when the timer ran out, with the
// next frame in *p_next.
TqBool animation_due(Thing *p, u16 *p_next)
{
    // Due means below zero, not at zero. With Timer1 at 16 and 6 taken each turn it goes 10, 4,
    // -2, so the third turn is due.
    p->Timer1 = (s16)(p->Timer1 - fifties_per_gameturn);
    if (p->Timer1 >= 0)
        return false;
    // The timer restarts from its full value; the amount it ran below zero is not carried over.
    p->Timer1 = p->StartTimer1;
    *p_next = anim_frame_next(p->Frame);
    return true;
}

// Moves the frame along its chain to the last one before the animation
// starts again; the walk keeps the table's bound.
void skip_to_last_frame(Thing *p)
{
    // A chain that circles without a loop mark would never end the walk, and no chain can visit
    // more different frames than the table holds.
    const u32 limit = anim_frames_count();
    for (u32 k = 0; k < limit; k++) {
        const u16 next = anim_frame_next(p->Frame);
        if (frame_begins_loop(next))
            return;
        p->Frame = next;
    }
}

// Gives the person back the mode it had before the hit. OldAnimMode must therefore never hold the
// recoil mode itself, which init_recoil and the car strike take care of.
void end_recoil(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    p->Flag &= ~PF_RECOIL;
    set_person_anim_mode(p, u.OldAnimMode);
    u.SpecialTimer = 0;
    // The push moved the person off its route. With no path and ComTimer below zero, the walking
    // states plan a new one from where the person now stands.
    remove_path(p);
    u.ComTimer = -1;
}

// Network games keep the record by player number, other games by the open brief. An index outside
// the table gives null, and the loss is then not counted.
MissionStatus *lost_agents_record()
{
    const s32 rec = in_network_game ? local_player_no : open_brief;
    return (rec >= 0 && rec < MISSION_STATUS_LIMIT) ? &mission_status[rec] : nullptr;
}

// A weapon kind put down as an item near the person, or where it lies when
// no spot near it is free.
void drop_weapon_item(Thing *p, u8 kind)
{
    // Positions carry 8 fraction bits: a shift by 8 gives map units, and a further 8 gives the
    // tile.
    const s32 px = p->X >> 8, pz = p->Z >> 8;
    for (s32 tries = 0; tries <= DROP_TRIES_MAX; tries++) {
        // The offset runs from -127 to 128 map units, about half a tile of 256 each way.
        const s32 dx = (rnd() & 255) - DROP_SPREAD;
        const s32 dz = (rnd() & 255) - DROP_SPREAD;
        const s32 x = px + dx, z = pz + dz;
        // Checked before the tile is read, as map_element is given coordinates derived from this
        // point.
        if (x < 0 || x > MAP_COORD_MAX || z < 0 || z > MAP_COORD_MAX)
            continue;
        if (game_my_big_map != nullptr && (map_element(x >> 8, z >> 8)->Flags2 & CELL_FLAG2_NO_DROP))
            continue;
        // A result of 0 rejects the spot, and another is tried.
        if (vector_in_way(p, dx, dz) == 0)
            continue;
        // The item takes the person's face as its own. If no item could be made the search still
        // ends, with no second spot tried.
        if (SimpleThing *p_item = create_item(x, fine_to_alt(thing_fine_y(p)), z, FRAME_DROPPED_ITEM, kind))
            p_item->U.UEffect.ItemFace = p->U.UPerson.OnFace;
        return;
    }
    if (SimpleThing *p_item = create_item(px, fine_to_alt(thing_fine_y(p)), pz, FRAME_DROPPED_ITEM, kind))
        p_item->U.UEffect.ItemFace = p->U.UPerson.OnFace;
}

// Credits a run-over person to the driver, taken as the head of the vehicle's passenger list.
// Without a driver nobody gets the kill.
void count_car_kill(Thing *p_victim, Thing *p_vehicle, TqBool agent_lost)
{
    Thing *p_driver = thing_in_pool(p_vehicle->U.UVehicle.PassengerHead);
    if (p_driver == nullptr)
        return;
    if (!in_network_game) {
        if (p_driver->U.UPerson.EffectiveGroup != ingame.LocalPlayerGroup)
            return;
        // The victim was already entered as a lost agent by set_person_dead, so it is not entered
        // as a kill as well.
        if (person_type_is_any_major_faction(p_victim->SubType) && agent_lost)
            return;
        killed_person_add_to_stats(p_victim, (u16)open_brief);
        return;
    }
    if (is_agent(p_driver) && is_agent(p_victim))
        stats_mp_add_player_kills_player_agent(agent_owner_player(p_driver), agent_owner_player(p_victim));
}

} // namespace

// Death ----------------------------------------------------------------------------

void set_person_dead(Thing *p, u16 kind)
{
    TngUPerson &u = p->U.UPerson;
    // Stands before the check for a person already destroyed, so a body that burns after its death
    // gets its pose reset too.
    if (kind == DEATH_BURNT) {
        u.FrameId = 0;
        u.ArmsPose = 0;
        u.FireAnim = 0;
    }
    // A second death stops here, which keeps the counts below from being taken twice.
    // person_resurrect clears the flag and so allows a new death.
    if (p->Type != TT_PERSON || (p->Flag & PF_DESTROYED))
        return;
    if (p->Flag2 & PF2_LAYING_RAZOR_WIRE)
        finalise_razor_wire(p);
    // The target's group counts who attacks it, and a dead attacker has to give its place back.
    // This needs Target2 and PTarget, so it comes before they are cleared further down.
    if (u.Flag3 & FLAG3_ATTACKING) {
        Thing *p_target = thing_in_pool(u.Target2 != 0 ? u.Target2 : (s32)p->PTarget);
        if (p_target != nullptr) {
            u.Flag3 &= (u8)~FLAG3_ATTACKING;
            // The mask also drops the 128 that person_go_insane adds: an insane member of group 5
            // has 133, and 133 & 31 is 5 again.
            const u8 g = p_target->U.UPerson.EffectiveGroup & 0x1F;
            // Decrementing a masked count of zero would borrow from the other bits of the field.
            if (group_actions[g].Attackers & ATTACKERS_COUNT_MASK)
                group_actions[g].Attackers--;
        }
    }
    // Set before the search for a new agent below, which passes over destroyed ones and so cannot
    // pick this person.
    p->Flag |= PF_DESTROYED;
    if (p->Flag & PF_TRIGGER_PRESSED) {
        death_hooks.stop_sample_using_heap(p->SelfIndex, SMP_GUN_LOOP);
        death_hooks.stop_sample_using_heap(p->SelfIndex, SMP_GUN_LOOP_HEAVY);
    }
    // Control passes to the first living agent in slot order. If none is alive, it is left where
    // it is.
    if ((p->Flag & PF_CONTROLLED) && agent_owner_player(p) >= 0) {
        const u8 plyr = (u8)agent_owner_player(p);
        for (u8 slot = 0; slot < playable_agents && slot < 4; slot++) {
            const Thing *p_agent = thing_in_pool((s16)players[plyr].Agents[slot]);
            if (p_agent != nullptr && !(p_agent->Flag & PF_DESTROYED)) {
                player_change_person(p_agent->SelfIndex, plyr);
                break;
            }
        }
    }
    scare_civs(p);
    if (p->Flag2 & PF2_FIRE_SOUND_LOOP) {
        stop_looped_weapon_sample(p, u.CurrentWeapon);
        p->Flag2 &= ~PF2_FIRE_SOUND_LOOP;
    }
    if (is_agent(p) && person_slot_as_player_agent(p, local_player_no) >= 0) {
        // ASM_person_hit_by_car compares this count before and after the call to learn whether an
        // agent was lost.
        if (MissionStatus *p_stat = lost_agents_record())
            p_stat->AgentsLost++;
    }
    if (p->State == DIEING)
        return;
    // Has to come before the frames are chosen and the exploding type is tested, as both go by
    // SubType.
    if (p->Flag2 & PF2_CLONE_DISGUISE)
        p->SubType = u.DisguiseType;
    remove_path(p);
    // The old mode is overwritten too, so that code restoring it cannot lift the person out of the
    // fall.
    u.OldAnimMode = u.AnimMode = (u8)kind;
    // Called while the flag is still set; the flag itself is cleared with the others below.
    if (p->Flag & PF_PERSUADED)
        stop_being_persuaded(p);
    set_mode_frames(p, (u8)kind);
    p->Timer1 = p->StartTimer1 = FALL_TIMER;
    u.SpecialTimer = 0;
    p->State = DIEING;
    p->GotoThingIndex = 0;
    for (u8 &b : u.Unkn121)
        b = 0;
    u.ShoveCount = 0;
    u.ArmsPose = 0;
    u.FireAnim = 0;
    p->Flag &= ~(PF_WEAPON_CHARGED | PF_SUSPENDED | PF_RECOIL | PF_SIDESTEP | PF_FLEEING | PF_PERSUADED);
    p->Flag2 &= ~(PF2_INSANE | PF2_RUNNING | PF2_PROTECT_HANDOVER);
    if (p->Flag & PF_ON_GUARD_DUTY) {
        if (Thing *p_guarded = thing_in_pool(p->Owner))
            p_guarded->Flag &= ~PF_GUARDIANS_ALERTED;
    }
    if (p->Flag & PF_TRIGGER_PRESSED) {
        death_hooks.stop_sample_using_heap(p->SelfIndex, SMP_GUN_LOOP);
        death_hooks.stop_sample_using_heap(p->SelfIndex, SMP_GUN_LOOP_HEAVY);
    }
    p->PTarget = 0;
    u.Target2 = 0;
    remove_path(p);
    // This type leaves no body: it is hidden and goes straight to DEAD, without a fall or dropped
    // weapons. person_dieing will not run for it, so the group is updated here.
    if (p->SubType == PERSON_TYPE_EXPLODES) {
        death_hooks.stop_sample_using_heap(p->SelfIndex, SMP_TICKING);
        death_hooks.play_dist_sample(p, SMP_PERSON_EXPLODES, 127, 64, 100, 0, 3);
        bang_new4(p->X, thing_fine_y(p), p->Z, 20);
        death_hooks.quick_crater(p->X >> 16, p->Z >> 16, 0);
        p->Flag |= PF_HIDDEN;
        group_counts_death(p);
        p->State = DEAD;
        return;
    }
    death_hooks.play_dist_sample(p, kind == DEATH_BURNT_AWAY ? SMP_DEATH_BURNT : SMP_DEATH_CRY, 127, 64, 100, 0, 3);
    person_drops_weapons(p);
    // Someone knocked out is already on the ground, so these two falls jump to their last frame
    // instead of playing from a standing pose.
    if (p->Flag2 & PF2_KNOCKED_OUT) {
        p->Flag2 &= ~PF2_KNOCKED_OUT;
        if (kind == DEATH_SHOT_DOWN || kind == DEATH_BURNT)
            skip_to_last_frame(p);
    }
}

void person_dieing(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    p->Radius = BODY_RADIUS;
    u16 next = 0;
    if (!animation_due(p, &next))
        return;
    // A frame that begins a loop means the fall has played through; until then the next frame is
    // taken and the person stays DIEING.
    if (!frame_begins_loop(next)) {
        p->Frame = next;
        return;
    }
    p->State = DEAD;
    group_counts_death(p);
    if (p->Flag & PF_PERSUADED)
        stop_being_persuaded(p);
    u.Timer2 = DEAD_TIMER2;
    p->Flag &= ~PF_PERSUADED;
    // A burnt-away body vanishes and a shot one changes to the lying pose. The other kinds keep
    // the last frame of their fall.
    if (u.AnimMode == DEATH_BURNT_AWAY) {
        p->Flag |= PF_HIDDEN;
    } else if (u.AnimMode == DEATH_SHOT_DOWN) {
        u.AnimMode = ANIM_BODY_LYING;
        set_mode_frames(p, ANIM_BODY_LYING);
        u.ArmsPose = 1;
        u.FireAnim = 0;
    }
}

void person_dead(Thing *p)
{
    // A thrown body plays its animation once; then it is hidden and SubState returns to 0, so this
    // branch does not run again.
    if (p->SubState == BODY_THROWN_SUBSTATE) {
        p->Radius = BODY_RADIUS;
        u16 next = 0;
        if (animation_due(p, &next)) {
            if (frame_begins_loop(next)) {
                p->SubState = 0;
                p->Flag |= PF_HIDDEN;
            } else {
                p->Frame = next;
            }
        }
    }
    if (!in_network_game || !(net_game_play_flags & NET_PLAY_RESPAWN) || !(p->Flag & PF_CONTROLLED))
        return;
    // Cleared first, so that later turns of the same body leave at the test above and ask for no
    // second respawn.
    p->Flag &= ~PF_CONTROLLED;
    // Only a player still in the game gets new agents: one who left or timed
    // out is out of the game's players.
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(ingame.PlayersMask & (1u << plyr)))
            continue;
        if ((s16)players[plyr].ControlledThing[0] == p->SelfIndex && players[plyr].Agents[0] != 0)
            death_hooks.place_default_player(plyr, 0);
    }
}

void person_drops_weapons(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    // A working copy: the exclusions here decide what is dropped and do not alter WeaponsCarried.
    u32 carried = u.WeaponsCarried & ~(1u << (WEP_ALWAYS_HELD - 1));
    if (p->SubType == FIRST_FACTION_CHURCH || p->SubType == SECOND_FACTION_CHURCH)
        carried &= ~(1u << (WEP_UZI - 1));
    const TqBool agent = is_agent(p);
    for (u8 kind = 1; kind <= WEAPON_TYPES_COUNT; kind++) {
        if (!((carried >> (kind - 1)) & 1))
            continue;
        // These kinds are planted where the person fell instead of being put down as items.
        // TempWeapon has to name the kind before plant_mine is called.
        if (kind >= WEP_PLANTED_A && kind <= WEP_PLANTED_B) {
            u.TempWeapon = kind;
            plant_mine(p);
            continue;
        }
        if (in_network_game) {
            if (kind == WEP_UZI && !agent)
                continue;
            // With this setting, weapons recorded for the agent's slot stay with the player, and
            // just those picked up beyond the record are dropped.
            if (agent && (net_game_play_flags & NET_PLAY_KEEP_WEAPONS) && agent_owner_player(p) >= 0) {
                const Player &pl = players[agent_owner_player(p)];
                if ((pl.AgentWeapons[agent_owner_slot(p)] >> (kind - 1)) & 1)
                    continue;
            }
        }
        drop_weapon_item(p, kind);
    }
}

// Recoil, knock-out, taser, insanity ------------------------------------------------

void init_recoil(Thing *p, s32 dx, s32 dy, s32 dz, u16 hit_kind)
{
    (void)dy;
    TngUPerson &u = p->U.UPerson;
    // For a burning person SpecialTimer is the time left to burn, and a recoil would overwrite it.
    // A timer already running also means a recoil in progress is not started afresh.
    if (p->State == PERSON_BURNING || p->SubType == PERSON_TYPE_EXPLODES || u.SpecialTimer != 0)
        return;
    // A hit wakes a sleeper, even when the shield then absorbs the push.
    if (p->Flag & PF_SLEEPING) {
        p->Flag &= ~PF_SLEEPING;
        p->State = NONE_STATE;
        set_person_anim_mode(p, u.OldAnimMode);
    }
    const s32 a = arctan(dx, -dz);
    // With shield energy left the hit raises the shield and causes no recoil.
    if (carries(p, WEP_ALWAYS_HELD) && u.ShieldEnergy > 0) {
        p->Flag |= PF_SUPERSHIELD;
        death_hooks.play_dist_sample(p, SMP_SHIELD_UP, 127, 64, 100, 0, 3);
        return;
    }
    if (p->Flag & PF_RECOIL)
        return;
    u.FleeAngle = (u8)(a >> 3);
    // person_recoil counts down before it pushes, so a timer of n gives n - 1 pushes: hit kind 1
    // starts at 3 and is pushed twice, kind 8 starts at 7 and is pushed six times.
    u.SpecialTimer = hit_kind == 1 ? 3 : hit_kind == 7 ? 4 : hit_kind == 8 ? 7 : 5;
    // The full circle is 2048 and a facing covers 256. Adding 1024 turns the person against the
    // push: for a = 300, FleeAngle is 37 and the facing is 1324 >> 8 = 5, opposite to 1.
    u.Angle = (u8)(((a + 1024) & 2047) >> 8);
    // A person still in the recoil mode keeps the older stored mode, or the recoil would later be
    // "restored" and never end.
    if (u.AnimMode != ANIM_RECOIL)
        u.OldAnimMode = u.AnimMode;
    set_person_anim_mode(p, ANIM_RECOIL);
    p->Flag |= PF_RECOIL;
}

void person_recoil(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    // Longer recoils pass through 4 on their way down; hit kind 1 starts at 3 and so skips this
    // reset.
    if (u.SpecialTimer == 4)
        reset_person_frame(p);
    // Ends a recoil whose timer was cleared elsewhere; the decrement below would otherwise start
    // from 0.
    if (u.SpecialTimer == 0) {
        end_recoil(p);
        return;
    }
    u.SpecialTimer--;
    if (u.SpecialTimer == 0) {
        end_recoil(p);
        return;
    }
    // The push borrows the person's heading and speed for one step, and they are put back
    // afterwards unless the step destroyed the person.
    const s16 vx = p->VX, vz = p->VZ, speed = p->Speed;
    // FleeAngle times 8 is back on the 2048 scale, and 512 further on is the cosine. The highest
    // index read is 255 * 8 + 512 = 2552.
    p->VX = (s16)(lqSinTable[u.FleeAngle * 8] >> 8);
    p->VZ = (s16)(lqSinTable[u.FleeAngle * 8 + 512] >> 8);
    p->Speed = 512;
    person_move(p);
    if (!(p->Flag & PF_DESTROYED)) {
        p->VX = vx, p->VZ = vz, p->Speed = speed;
    }
}

void process_knocked_out(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    u16 next = 0;
    if (animation_due(p, &next)) {
        // The last frame is held: a timer of 0 makes the next turn test again instead of starting
        // the loop.
        if (frame_begins_loop(next))
            p->Timer1 = 0;
        else
            p->Frame = next;
    }
    // BumpCount holds the turns left on the ground here, whereas the walking code uses the same
    // field to count side-steps.
    if (u.BumpCount > 0)
        u.BumpCount--;
    if (u.BumpCount == 0) {
        set_person_anim_mode(p, u.OldAnimMode);
        p->Flag2 &= ~PF2_KNOCKED_OUT;
        p->Flag &= ~PF_SLEEPING;
        p->Timer1 = GET_UP_TIMER;
    }
}

void process_tasered_person(Thing *p) { person_tasered_turn(p); }

void person_go_insane(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    // A second call must not get through: adding 128 twice wraps the byte back, as in 5, 133, 5.
    if ((p->Flag & PF_DESTROYED) || (p->Flag2 & PF2_INSANE))
        return;
    p->Flag2 |= PF2_INSANE;
    u.EffectiveGroup = (u8)(u.EffectiveGroup + 128);
    choose_best_weapon_for_range(p, 3);
    p->Speed = 1024;
    u.Timer2 = u.StartTimer2 = 5;
    u.Target2 = 0;
    u.BumpCount = KNOCKED_OUT_TURNS;
}

// Burning ------------------------------------------------------------------------------

void person_burning(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    u.Brightness = 32;
    apply_super_quick_light((s16)(p->X >> 8), (s16)(p->Z >> 8), (u16)((rnd() & 15) + 16));
    // The index staggers the cries, so a burning person calls out once in 16 turns and a crowd
    // does not do so in the same turn.
    if (((p->SelfIndex + gameturn) & 15) == 0)
        death_hooks.play_dist_speech(p, person_sex(p) ? 2 : 1, 127, 64, 100, 0, 2);
    // Values from 96 up are cut to 94, while 95 is left alone.
    if (u.SpecialTimer > BURNING_TIME_MAX + 1)
        u.SpecialTimer = BURNING_TIME_MAX;
    // An agent loses one each turn and so burns for at most about 94 turns; others go by the
    // random table.
    if (is_agent(p))
        u.SpecialTimer = (u8)(u.SpecialTimer - (u.SpecialTimer > 0 ? 1 : 0));
    else
        u.SpecialTimer = (u8)(u.SpecialTimer - burning_timer_delatas[rnd() & 3]);
    if (u.SpecialTimer == 0) {
        death_hooks.stop_sample_using_heap(p->SelfIndex, SMP_BURNING);
        set_person_dead(p, DEATH_BURNT);
        return;
    }
    process_weapon_wind_down(p);
    p->VX = angle_direction[u.Angle & 7][0];
    p->VZ = angle_direction[u.Angle & 7][1];
    // With -1 here the countdown below falls under zero, so a blocked person changes direction in
    // this same turn.
    if (person_move(p) != 0)  // refused: blocked
        u.Timer2 = -1;
    if (p->Flag & PF_DESTROYED)
        return;
    u16 next = 0;
    if (animation_due(p, &next))
        p->Frame = next;
    u.Timer2--;
    if (u.Timer2 < 0) {
        // The next change of direction comes after StartTimer2 plus 0 to 7 turns. The low bit of
        // that number also picks the side, and the mask wraps the facing: from 0 an even timer
        // gives -1 & 7 = 7.
        u.Timer2 = (s16)((rnd() & 7) + u.StartTimer2);
        change_person_angle(p, (u8)((u.Angle + ((u.Timer2 & 1) ? 1 : -1)) & 7));
    }
}

void person_burning_stifle_fire(Thing *p)
{
    // While this flag is set the go-to orders refuse the person, so it has to go before the person
    // can be commanded again.
    p->Flag &= ~PF_IMMUNE;
    p->State = WAIT;
    remove_path(p);
    person_reset_default_anim_mode(p);
}

void person_resurrect(Thing *p)
{
    p->Flag &= ~(PF_DESTROYED | PF_HIDDEN | PF_IMMUNE);
    p->State = WAIT;
    remove_path(p);
    // Comes back with three quarters of full health: 750 for a maximum of 1000.
    p->Health = (s16)(p->U.UPerson.MaxHealth * 3 / 4);
    person_reset_default_anim_mode(p);
}

// Medikit and self-destruct ---------------------------------------------------------------

TqBool person_can_use_medikit(s16 tng_idx) { return person_carries_any_medikit(tng_idx); }

s32 person_use_medikit(Thing *p, u8 plyr)
{
    if (plyr == local_player_no)
        death_hooks.play_sample_using_heap(0, SMP_MEDIKIT, 127, 64, 100, 0, 3);
    p->Health = (s16)p->U.UPerson.MaxHealth;
    // The ordinary medikit is used up first; the automatic one goes when there was no ordinary one
    // to remove.
    if (!person_weapons_remove_one(p, WEP_MEDIKIT))
        person_weapons_remove_one(p, WEP_AUTO_MEDIKIT);
    return 1;
}

void person_self_destruct(Thing *p) { ASM_person_self_destruct(p); }

void ASM_person_self_destruct(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    // Any chest level is enough outside network games; there it takes level 3.
    const u8 chest = person_mod_chest_level(p);
    if ((p->Flag & (PF_DESTROYED | PF_SUSPENDED)) || chest == 0 || (in_network_game && chest < 3))
        return;
    if (in_network_game && agent_owner_player(p) >= 0) {
        const s32 plyr = agent_owner_player(p);
        mission_status[plyr].AgentsKilled[plyr] = (u16)(mission_status[plyr].AgentsKilled[plyr] + 3);
    }
    if (p->Flag & PF_IN_VEHICLE) {
        // Looked up while the person still sits inside, since the vehicle is needed after the
        // yank.
        Thing *p_vehicle = thing_in_pool(u.Vehicle);
        yank_from_vehicle(p);
        // Being pulled out may already have killed the person, so the death is not repeated.
        if (!(p->Flag & PF_DESTROYED) && p->State != DEAD)
            set_person_dead(p, DEATH_BURNT_AWAY);
        p->Flag |= PF_HIDDEN;
        if (p_vehicle != nullptr && p_vehicle->State != DEAD) {
            // The person destroyed the vehicle, as a killing shot does: named
            // once the crash has started (a crash by itself names no one), so
            // that the wreck's blast and its passengers' deaths are the
            // person's. A mech falls apart at once and leaves no wreck.
            death_hooks.start_crashing(p_vehicle);
            if (p_vehicle->SubType != SubTT_VEH_MECH)
                vehicle_set_destroyer(p_vehicle, p->SelfIndex);
        }
        return;
    }
    const s32 x = p->X >> 8, z = p->Z >> 8;
    const AltHeight y = fine_to_alt(thing_fine_y(p)) + AltHeight(10);
    // The bang takes fine units, the bomb altitude units: both at the same point.
    if (chest == 2)
        bang_new4(x << 8, alt_to_fine(y), z << 8, 20);
    else if (chest == 3)
        bang_new4(x << 8, alt_to_fine(y), z << 8, 10);
    SimpleThing *p_bomb = init_nuclear_bomb(x, y, z);
    // Without a bomb the function ends here and does not itself kill the person.
    if (p_bomb == nullptr)
        return;
    death_hooks.play_dist_ssample(p_bomb, SMP_PERSON_EXPLODES, 127, 64, 100, 0, 3);
    p_bomb->Timer1 = 19;
    p_bomb->U.UEffect.Owner = p->Owner;
    p_bomb->Radius = -5;
    set_person_dead(p, DEATH_BURNT);
}

// Shields ----------------------------------------------------------------------------------

void process_shield(Thing *p)
{
    TngUPerson &u = p->U.UPerson;
    const u16 type = p->SubType < PEEP_TYPE_STATS_COUNT ? p->SubType : 0;
    const s32 max_shield = peep_type_stats[type].MaxShield;
    // The floor limits how long a drained shield stays down: at 8 a turn, -300 needs 38 turns to
    // rise above zero.
    if (u.ShieldEnergy < -300)
        u.ShieldEnergy = -300;
    if (u.ShieldGlowTimer > 0)
        u.ShieldGlowTimer--;
    // A raised shield loses 16 a turn and drops at zero; a lowered one regains 8 a turn up to the
    // type's maximum.
    if (p->Flag & PF_SUPERSHIELD) {
        u.ShieldEnergy = (s16)(u.ShieldEnergy - 16);
        if (u.ShieldEnergy <= 0)
            p->Flag &= ~PF_SUPERSHIELD;
    } else {
        s32 e = u.ShieldEnergy + 8;
        u.ShieldEnergy = (s16)(e > max_shield ? max_shield : e);
    }
    if (!(p->Flag & PF_SUPERSHIELD_ON))
        return;
    s32 need = max_shield - u.ShieldEnergy;
    if (need <= 0)
        return;
    // Weapon energy fills the gap at one unit for four of shield. A gap of 100 costs 25; with just
    // 10 left, 40 is filled, the energy reaches 0 and the switch goes off. Holding up a full
    // shield thus costs 4 a turn, for the 16 it drains.
    if (need / 4 > u.WeaponEnergy) {
        need = u.WeaponEnergy * 4;
        p->Flag &= ~PF_SUPERSHIELD_ON;
    }
    u.ShieldEnergy = (s16)(u.ShieldEnergy + need);
    u.WeaponEnergy = (s16)(u.WeaponEnergy - need / 4);
}

s32 person_shield_glow_brightness(Thing *p)
{
    if ((p->Flag & PF_DESTROYED) || !(p->Flag & PF_SUPERSHIELD))
        return 0;
    // Twice as bright while the glow timer runs.
    return p->U.UPerson.ShieldGlowTimer != 0 ? 32 : 16;
}

TqBool person_has_supershield_active(s16 tng_idx)
{
    const Thing *p = thing_in_pool(tng_idx);
    return p != nullptr && p->Type == TT_PERSON && (p->Flag & PF_SUPERSHIELD_ON) != 0;
}

TqBool person_can_toggle_supershield(s16 tng_idx)
{
    if (person_is_executing_commands(tng_idx))
        return false;
    // Stands before the checks below, so a shield that is on can be switched off where switching
    // it on would be refused.
    if (person_has_supershield_active(tng_idx))
        return true;
    if (thing_is_destroyed(tng_idx))
        return false;
    const s32 plyr = person_get_dcontrol_player(tng_idx);
    if (plyr >= 0 && plyr < PLAYERS_LIMIT && players[plyr].DoubleMode != 0)
        return false;
    return true;
}

void person_supershield_toggle(Thing *p)
{
    if (p->Flag & PF_SUPERSHIELD_ON) {
        // One flag is the player's switch and the other the raised shield; both go, or the shield
        // would stay up until it drained.
        p->Flag &= ~(PF_SUPERSHIELD_ON | PF_SUPERSHIELD);
        return;
    }
    p->Flag |= PF_SUPERSHIELD_ON | PF_SUPERSHIELD;
    if (person_slot_in_player_dcontrol(p->SelfIndex, local_player_no) >= 0)
        death_hooks.play_sample_using_heap(0, SMP_SUPERSHIELD_ON, 127, 64, 100, 0, 3);
}

// Switching on asks for much more than a turn's cost of 3, so the view cannot end at once: from
// 101, with no other use, it holds for 33 turns and ends on the 34th.
TqBool person_can_sustain_thermal(Thing *p) { return p->U.UPerson.WeaponEnergy > 100; }

TqBool person_update_thermal(Thing *p)
{
    p->U.UPerson.WeaponEnergy = (s16)(p->U.UPerson.WeaponEnergy - 3);
    return p->U.UPerson.WeaponEnergy > 0;
}

// Struck by a vehicle -------------------------------------------------------------------------

void person_poke(Thing *p, s32 push_x, s32 push_z, Thing *p_vehicle)
{
    // Distance estimate without a root: the larger offset plus half the smaller, so (30, -40)
    // gives 55 where the true length is 50.
    auto measure = [](s32 a, s32 b) {
        a = a < 0 ? -a : a;
        b = b < 0 ? -b : b;
        return a > b ? a + b / 2 : b + a / 2;
    };
    const s32 px = p->X >> 8, pz = p->Z >> 8, vx = p_vehicle->X >> 8, vz = p_vehicle->Z >> 8;
    const s32 d1 = measure(px - push_z - vx, pz + push_x - vz);
    const s32 d2 = measure((vx - px < 0 ? px - vx : vx - px) + push_z, (vz - pz < 0 ? pz - vz : vz - pz) - push_x);
    const s32 ox = push_x, oz = push_z;
    // Chooses the side to which the person is pushed out of the way. For a push of (10, 0) the
    // step is (10, 10), or (10, -10) once flipped: forward with the vehicle and equally far
    // sideways.
    if (d2 > d1) {
        push_x = -push_x;
        push_z = -push_z;
    }
    const s16 old_vx = p->VX, old_vz = p->VZ, old_speed = p->Speed;
    p->VX = (s16)(ox - push_z);
    p->VZ = (s16)(oz + push_x);
    p->Speed = 16;
    person_move(p);
    if (!(p->Flag & PF_DESTROYED)) {
        p->VX = old_vx, p->VZ = old_vz, p->Speed = old_speed;
    }
}

void ASM_person_hit_by_car(Thing *p, Thing *p_vehicle)
{
    TngUPerson &u = p->U.UPerson;
    // Taken before person_poke moves the person, so the recoil's angle comes from the place of the
    // strike.
    const s32 dx = (p->X - p_vehicle->X) >> 8, dz = (p->Z - p_vehicle->Z) >> 8;
    person_poke(p, p_vehicle->VX, p_vehicle->VZ, p_vehicle);
    const s16 vvx = (s16)p_vehicle->VX, vvz = (s16)p_vehicle->VZ;
    const s32 angle = arctan(dx + vvz, -(dz - vvx));
    // Set directly and not through init_recoil, so the strike also replaces a recoil that is
    // already running.
    u.SpecialTimer = CAR_STRIKE_TIMER;
    u.FleeAngle = (u8)(angle >> 3);
    u.Angle = (u8)(((angle + 1024) & 2047) >> 8);
    if (!(p->Flag & PF_RECOIL) && u.AnimMode != ANIM_RECOIL)
        u.OldAnimMode = u.AnimMode;
    u.AnimMode = ANIM_RECOIL;
    set_mode_frames(p, ANIM_RECOIL);
    u.ShieldEnergy = (s16)(u.ShieldEnergy - CAR_STRIKE_SHIELD_LOSS);
    p->Flag |= PF_RECOIL;
    // The shield takes the blow first: 50 falls to 15 and the person is merely pushed, while 35
    // falls to 0 and the harm below follows.
    if (u.ShieldEnergy > 0) {
        if (carries(p, WEP_ALWAYS_HELD))
            p->Flag |= PF_SUPERSHIELD;
        return;
    }
    // Those who are no agents lose no health here: they are put to sleep, except the exploding
    // type, which just recoils.
    if (!is_agent(p)) {
        if (p->SubType != PERSON_TYPE_EXPLODES)
            person_go_sleep(p);
        return;
    }
    p->Health = (s16)(p->Health - CAR_STRIKE_AGENT_DAMAGE);
    if (p->Health > 0 || p->State == DIEING || p->State == DEAD)
        return;
    MissionStatus *p_stat = lost_agents_record();
    // Read before the death, because the comparison after it decides how the kill is counted.
    const u8 lost_before = p_stat != nullptr ? p_stat->AgentsLost : 0;
    set_person_dead(p, DEATH_BLOWN_UP);
    const TqBool agent_lost = p_stat != nullptr && p_stat->AgentsLost != lost_before;
    count_car_kill(p, p_vehicle, agent_lost);
}
