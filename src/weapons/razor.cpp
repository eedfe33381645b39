// Razor wire: laying it behind a walking person, finishing it into a wall of
// the collision map, the walk-and-lay order, people running into it, and
// snapping it.
#include "razor.h"

#include "bang.h"
#include "calendar.h"
#include "collision.h"
#include "control.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "menus.h"
#include "pathfind.h"
#include "people.h"
#include "people_hit.h"
#include "person_move.h"
#include "lvfiles.h"
#include "sound.h"
#include "thing.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "pathtrig.h"

// Keeps a razor wire as a thing with a start in X, Y, Z in fine units and an end in VX, the beam
// end height and VZ in map units. While it is laid, its Health equals RAZOR_HEALTH_LAID and its
// end follows the person. Finishing inserts a collision vector, and the two then name each other:
// the wire's Frame holds the vector, the vector's Face the negated wire index. Snapping has to
// take the wall out before the thing, since the wall is found through the wire.
const RazorHooks razor_hooks_default = {
    play_dist_sample,
    stop_sample_using_heap,
    create_sound_effect,
    bang_new4,
    do_shockwave,
    set_person_dead,
};
RazorHooks razor_hooks = razor_hooks_default;

namespace {

enum : u32 { RAZOR_WIRE_FLAG = 0x4 };

// Null when the person's stored index no longer names a wire, as after it was snapped.
Thing *laid_wire(const Thing *p_person) { return razor_wire_thing(p_person->U.UPerson.RazorWire); }

// The wall's two ends, in the units of the collision map.
struct WallEnds {
    s32 X1, Y1, Z1, X2, Y2, Z2;
};

// Both the insertion and the removal of the wall take their ends from here, so the two agree as
// long as a finished wire's position is left alone.
WallEnds wall_ends(const Thing *p_wire)
{
    return {p_wire->X >> 8, fine_to_eighths(thing_fine_y(p_wire)).raw() + RAZOR_WALL_LIFT, p_wire->Z >> 8, p_wire->VX + RAZOR_WALL_END_DX,
        alt_to_eighths(beam_end_alt(p_wire)).raw() + RAZOR_WALL_LIFT, p_wire->VZ};
}

// The freed slot stops being a wire, so that a wall entry left behind or
// map data naming it finds no wire there.
void remove_wire(Thing *p_wire)
{
    delete_node(p_wire);
    remove_thing(p_wire->SelfIndex);
    p_wire->Type = TT_NONE;
}

// The wall is taken out by the vector the wire made, once that vector is
// found to be the wire's own.
void delete_wire_wall(Thing *p_wire)
{
    // Vector 0 means no wall. Wire 12 expects a Face of -12; if the slot holds something else,
    // deleting it would take out another wall.
    const u16 v = p_wire->Frame;
    if (game_col_vects == nullptr || v == 0 || v >= game_col_vects_limit
        || game_col_vects[v].Face != -p_wire->SelfIndex) {
        LqErrorLog("KRVN: %s: Wire %d names vector %u, not its own\n", __func__, p_wire->SelfIndex, (unsigned)v);
        return;
    }
    const WallEnds e = wall_ends(p_wire);
    delete_vect(e.X1, e.Y1, e.Z1, e.X2, e.Y2, e.Z2, v, 0);
}

// The wire's victim counted for the wire's group.
void count_wire_kill(const Thing *p_wire, const Thing *p_victim)
{
    const u8 group = p_wire->U.UPerson.Group;
    if (!in_network_game) {
        if (group == ingame.LocalPlayerGroup)
            killed_person_add_to_stats(p_victim, (u16)open_brief);
        return;
    }
    // In a network game only the deaths of agents are counted.
    if (!is_agent(p_victim))
        return;
    const s32 victim_plyr = agent_owner_player(p_victim);
    // The loop does not stop at a match, so each active player whose first agent belongs to the
    // wire's group is credited.
    for (s32 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(ingame.PlayersMask & (1 << plyr)))
            continue;
        const s32 agent = (s32)players[plyr].Agents[0];
        if (agent <= 0 || agent >= THINGS_LIMIT || things[agent].U.UPerson.Group != group)
            continue;
        // The row of the player whose first agent that is.
        stats_mp_add_player_kills_player_agent(plyr, victim_plyr);
    }
}

}  // namespace

Thing *razor_wire_thing(s32 wire)
{
    if (wire <= 0 || wire >= THINGS_LIMIT || things == nullptr || things[wire].Type != TT_RAZOR_WIRE)
        return nullptr;
    return &things[wire];
}

void init_razor_wire(Thing *p_person, u8 type)
{
    // With no free slot the person is left as they were, without the laying flag.
    const s16 w = get_new_thing();
    if (w == 0)
        return;
    Thing *p_wire = &things[w];
    clear_thing_record(p_wire);
    p_wire->Type = TT_RAZOR_WIRE;
    p_wire->Flag = RAZOR_WIRE_FLAG;
    p_wire->SubType = type;
    p_wire->State = 0;
    p_wire->X = p_person->X;
    set_thing_fine_y(p_wire, thing_fine_y(p_person));
    p_wire->Z = p_person->Z;
    // The end starts at the person's own place, so a new wire has no length until
    // update_razor_wire moves it.
    p_wire->VX = p_person->X >> 8;
    set_beam_end_alt(p_wire, fine_to_alt(thing_fine_y(p_person)));
    p_wire->VZ = p_person->Z >> 8;
    p_wire->Health = RAZOR_HEALTH_LAID;
    p_wire->Owner = p_person->SelfIndex;
    p_wire->U.UPerson.Group = p_person->U.UPerson.EffectiveGroup;
    // This link is what the update and the finish follow back to the wire.
    p_person->U.UPerson.RazorWire = w;
    add_node_thing(w);
    razor_hooks.play_dist_sample(p_person, SMP_RAZOR_LAYING, 127, 64, 100, -1, 1);
    p_person->Flag2 |= PF2_LAYING_RAZOR_WIRE;
}

void update_razor_wire(Thing *p_person)
{
    Thing *p_wire = laid_wire(p_person);
    if (p_wire == nullptr) {
        // The wire went away while being laid, so the person stops laying.
        p_person->Flag2 &= ~(u32)(PF2_LAYING_RAZOR_WIRE | PF2_RAZOR_HOLD);
        return;
    }
    const s32 mx = p_person->X >> 8, mz = p_person->Z >> 8;
    const AltHeight my = fine_to_alt(thing_fine_y(p_person));
    const TqBool moved = mx != p_wire->VX || my != beam_end_alt(p_wire) || mz != p_wire->VZ;
    // Standing still costs nothing, and only agents pay. A wire that is not of the cutting kind
    // costs both amounts per step.
    if (moved && is_agent(p_person)) {
        TngUPerson &u = p_person->U.UPerson;
        u.WeaponEnergy -= RAZOR_ENERGY_PER_STEP;
        if (p_wire->SubType != RAZOR_SUBTYPE_CUTTING)
            u.WeaponEnergy -= RAZOR_ENERGY_EXPLODING;
        if (u.WeaponEnergy < 0) {
            // Called before the end is moved, so the wire finishes where the last paid step left
            // it.
            finalise_razor_wire(p_person);
            return;
        }
    }
    p_wire->VX = mx;
    set_beam_end_alt(p_wire, my);
    p_wire->VZ = mz;
    p_wire->U.UPerson.Group = p_person->U.UPerson.EffectiveGroup;
}

void finalise_razor_wire(Thing *p_person)
{
    // Read before the flags are cleared, because the sound is stopped even for someone who was not
    // laying.
    const TqBool laying = (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE) != 0;
    p_person->Flag2 &= ~(u32)(PF2_LAYING_RAZOR_WIRE | PF2_RAZOR_HOLD);
    razor_hooks.stop_sample_using_heap(p_person->SelfIndex, SMP_RAZOR_LAYING);
    if (!laying)
        return;
    Thing *p_wire = laid_wire(p_person);
    p_person->U.UPerson.RazorWire = 0;
    // A wire whose Health has changed from the laid value is not inserted into the collision map
    // here.
    if (p_wire == nullptr || p_wire->Health != RAZOR_HEALTH_LAID)
        return;
    // A wire without length would make an empty wall, so it is dropped.
    if ((p_wire->X >> 8) == p_wire->VX && fine_to_alt(thing_fine_y(p_wire)) == beam_end_alt(p_wire) && (p_wire->Z >> 8) == p_wire->VZ) {
        remove_wire(p_wire);
        return;
    }
    const WallEnds e = wall_ends(p_wire);
    const u16 v = dynamic_insert_vect(e.X1, e.Y1, e.Z1, e.X2, e.Y2, e.Z2, (s16)-p_wire->SelfIndex, 0);
    // No vector could be had, and a finished wire without a wall has no use, so it goes too.
    if (v == 0) {
        remove_wire(p_wire);
        return;
    }
    p_wire->Timer1 = RAZOR_TIMER_FINISHED;
    p_wire->Health = RAZOR_HEALTH_FINISHED;
    p_wire->U.UPerson.Group = p_person->U.UPerson.EffectiveGroup;
    p_wire->Frame = v;
}

void init_lay_razor(Thing *p_person, s32 x, AltHeight y, s32 z, u8 type)
{
    (void)y;
    TngUPerson &u = p_person->U.UPerson;
    p_person->State = GOTO_POINT;
    u.ComTimer = -1;
    p_person->Timer1 = 48;
    p_person->StartTimer1 = 48;
    p_person->SubState = 0;
    u.ComRange = 1;
    u.GotoX = (s16)x;
    u.GotoZ = (s16)z;
    if (u.PathIndex != 0)
        remove_path(p_person);
    u.PathIndex = 0;
    // An unfinished wire is closed first; otherwise init_razor_wire would overwrite the person's
    // link to it.
    if (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE)
        finalise_razor_wire(p_person);
    init_razor_wire(p_person, type);
    // Set last, since finalise_razor_wire clears it. If no wire was made, the next update clears
    // it again.
    p_person->Flag2 |= PF2_RAZOR_HOLD;
}

void snap_razor_wire(Thing *p_wire) { ASM_snap_razor_wire(p_wire); }

void ASM_snap_razor_wire(Thing *p_wire)
{
    if (p_wire == nullptr || p_wire->Type != TT_RAZOR_WIRE)
        return;
    // A wire still being laid has no wall yet.
    if (p_wire->Health != RAZOR_HEALTH_LAID)
        delete_wire_wall(p_wire);
    remove_wire(p_wire);
}

// Returns true when the person died of the contact. The wire wears by one per contact, even where
// its height then lets the person pass unharmed.
TqBool person_hit_razor_wire(Thing *p_person, s16 wire)
{
    Thing *p_wire = razor_wire_thing(wire);
    if (p_wire == nullptr)
        return false;
    const u8 wgroup = p_wire->U.UPerson.Group;
    const u8 pgroup = p_person->U.UPerson.EffectiveGroup;
    // Group 5 passes a wire of group 3 if bit 5 is set in group 3's truce word.
    if (pgroup == wgroup || (war_flags[wgroup & 0x1F].Truce & (1u << (pgroup & 0x1F))))
        return false;

    // What follows reads the wire as it was, also when it is gone.
    const Thing w = *p_wire;
    TqBool gone = false;
    // The old value is tested: from a Health of 2 the hits see 2, 1, 0 and -1, and the fourth
    // snaps the wire.
    if (p_wire->Health-- < 0) {
        snap_razor_wire(p_wire);
        gone = true;
    }

    // Height of the wire above the person's feet where the person meets it.
    const s32 dx = w.VX - (w.X >> 8), dz = w.VZ - (w.Z >> 8);
    const s32 dy = (beam_end_alt(&w) - fine_to_alt(thing_fine_y(&w))).raw();
    const s32 adx = dx < 0 ? -dx : dx, adz = dz < 0 ? -dz : dz;
    s32 run = (adx > adz) ? adx + adz / 2 : adz + adx / 2;
    // A wire that runs straight up or has no length would otherwise divide by 0.
    if (run == 0)
        run = 1;
    s32 a = p_person->X - w.X, b = p_person->Z - w.Z;
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    // The same long-side-plus-half measure as run, but from fine units, so the shift of 9 halves
    // the shorter side.
    const s32 t = (a > b) ? (a >> 8) + (b >> 9) : (b >> 8) + (a >> 9);
    // Interpolates along the wire: a rise of 40 over 200 is 10 at a distance of 50. Subtracting
    // the person's height gives the wire's height above the feet.
    const s32 h = dy * t / run + (thing_fine_y(&w).raw() >> 8) - (thing_fine_y(p_person).raw() >> 8);
    if (h < 0 || h > RAZOR_PASS_HEIGHT)
        return false;

    Thing *p_owner = thing_in_pool(w.Owner);
    if (w.SubType != RAZOR_SUBTYPE_CUTTING) {
        razor_hooks.bang_new4(p_person->X, thing_fine_y(p_person), p_person->Z, RAZOR_BANG_TYPE);
        razor_hooks.do_shockwave(p_person->X >> 8, fine_to_alt(thing_fine_y(p_person)), p_person->Z >> 8, RAZOR_BLAST_RADIUS,
            RAZOR_BLAST_STRENGTH, p_owner);
        // On seven turns out of eight the blast also breaks the wire.
        if (!gone && (gameturn & 7) != 0) {
            // The blast may have taken the wire already.
            Thing *p_left = razor_wire_thing(wire);
            if (p_left != nullptr)
                snap_razor_wire(p_left);
        }
        razor_hooks.create_sound_effect(p_person->X >> 8, fine_to_alt(thing_fine_y(p_person)), p_person->Z >> 8,
            SMP_RAZOR_BANG, 127, 0);
        return (p_person->Flag & PF_DESTROYED) != 0;
    }
    // This type breaks the wire by walking into it and takes no damage.
    if (p_person->SubType == RAZOR_UNCUT_PERSON_TYPE) {
        if (!gone)
            snap_razor_wire(p_wire);
        return false;
    }

    SimpleThing *p_spark = init_spark(p_person->X >> 8, fine_to_alt(thing_fine_y(p_person)) + AltHeight(20),
        p_person->Z >> 8);
    if (p_spark != nullptr) {
        p_spark->Timer1 = RAZOR_SPARK_TIMER;
        p_spark->U.UEffect.VX >>= 1;
        p_spark->U.UEffect.VY >>= 1;
        p_spark->U.UEffect.VZ >>= 1;
    }
    // One turn in eight, and then on half the draws, so the cries do not run together.
    if ((gameturn & 7) == 0) {
        const u16 r = LqRandomAnyShort();
        if ((r & 1) == 0) {
            const u16 smp = person_sex(p_person) ? sfx_woman_shot[(p_person->SelfIndex + gameturn) & 1]
                                                 : sfx_man_shot[(p_person->SelfIndex + gameturn) & 7];
            razor_hooks.play_dist_sample(p_person, (s16)smp, 127, 64, 100, 0, 2);
        }
    }
    s16 damage = weapon_def(WEP_RAZOR_WIRE).HitDamage;
    // Level 1 halves the damage, rounding down: 15 becomes 7.
    if ((p_person->U.UPerson.UMod >> 12) == 1)
        damage >>= 1;
    p_person->Health -= damage;
    if (p_person->Health > 0)
        return false;
    razor_hooks.set_person_dead(p_person, RAZOR_DEATH_KIND);
    // Uses the copy, because the wire itself may have been snapped above.
    count_wire_kill(&w, p_person);
    return true;
}
