// Lasers, beams, guided lasers, the electric laser and the taser leave
// their holder.
#include "weapon_laser.h"

#include "collision.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "map.h"
#include "people.h"
#include "people_death.h"
#include "people_hit.h"
#include "people_sight.h"
#include "thing.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "bang.h"
#include "crater.h"
#include "strand.h"

// Launches the laser weapons and works the taser. A beam launcher takes a shot thing, finds start
// and aimed end, traces the line between them, deals the damage at once and then links the thing
// into the map, where it lives on only to be shown. Guided bolts are launched toward a victim and
// do their damage later in flight. The strength passed in sets both damage and display time. The
// taser makes no shot thing: it draws a ring and affects persons nearby in the same call.
u8 byte_1DD8F8;
u32 laser_beam_traces;

namespace {

// For shots not yet linked into the map, so there is no node to delete. After add_node_thing this
// would not be enough.
void drop_shot_thing(Thing *p_shot) { remove_thing(p_shot->SelfIndex); }

// Where a beam ends before tracing: the marked spot, the target, or straight
// ahead for the directly controlled thing. False when the shooter aims at
// nothing. *p_target receives the target index the end reaches (0 none).
TqBool beam_end(ShotPos *p_end, const ShotPos *p_start, Thing *p_shooter, u8 kind, s16 *p_target)
{
    *p_target = 0;
    // A marked spot wins over a target and is used up by one shot, since its flag is cleared.
    // Without spot or target, only a directly controlled shooter may fire.
    Thing *p_target_thing = thing_in_pool((s32)p_shooter->PTarget);
    if (p_shooter->Flag & PF_SAP) {
        thing_fire_shot_finish_position_at_marked_spot(p_end, p_start, p_shooter, kind);
        p_shooter->Flag &= ~PF_SAP;
    } else if (p_target_thing != nullptr) {
        *p_target = thing_fire_shot_finish_position_toward_target(p_end, p_start, p_shooter, p_target_thing, kind);
    } else if (p_shooter->Flag & PF_CONTROLLED) {
        thing_fire_shot_finish_position_straight_forward(p_end, p_start, p_shooter, kind);
    } else {
        return false;
    }
    return true;
}

// The start is stored in fine units but the end in map units, in fields that a moving shot uses
// for its direction. Later steps depend on this split.
void fill_beam(Thing *p_shot, const ShotPos &start, const ShotPos &end, const Thing *p_owner, u8 angle)
{
    p_shot->X = start.X;
    set_thing_fine_y(p_shot, FineHeight(start.Y));
    p_shot->Z = start.Z;
    p_shot->VX = end.X >> 8;
    set_beam_end_alt(p_shot, fine_to_alt(shot_fine_y(end)));
    p_shot->VZ = end.Z >> 8;
    p_shot->Radius = LASER_RADIUS;
    p_shot->Owner = p_owner->SelfIndex;
    p_shot->U.UWeapon.Angle = angle;
}

// Traces the beam from the start to the end kept in the laser thing, which
// then holds where it stopped.
s32 trace_beam(s32 x, AltHeight y, s32 z, Thing *p_shot)
{
    AltHeight end_y = beam_end_alt(p_shot);
    const s32 r = laser_hit_at(x, y, z, &p_shot->VX, &end_y, &p_shot->VZ, p_shot);
    set_beam_end_alt(p_shot, end_y);
    return r;
}

// The index a tracer's hit code names: a static simple thing or a thing.
s16 hit_index(s32 r) { return (r & TRACE_HIT_STATIC) ? (s16)-(r & 0xFFFF) : (s16)r; }

void hit_at_end(Thing *p_shot, s32 r, s16 damage, s16 attacker, u16 hit_kind)
{
    thing_hit_by_bullet(hit_index(r), damage, p_shot->VX - (p_shot->X >> 8), (beam_end_alt(p_shot) - fine_to_alt(thing_fine_y(p_shot))).raw(),
        p_shot->VZ - (p_shot->Z >> 8), attacker, hit_kind);
}

// The strength becomes the countdown, so stronger beams stay longer. Here damage only decides
// whether people are alerted. Flag is overwritten whole, so a launcher's own flag bits must be set
// after this call.
void finish_beam(Thing *p_shot, u8 type, u16 s, s32 damage)
{
    p_shot->Timer1 = (s16)s;
    p_shot->StartTimer1 = (s16)s;
    p_shot->Flag = LASER_THING_FLAG;
    p_shot->Type = type;
    add_node_thing(p_shot->SelfIndex);
    if (damage > 0)
        shot_alerts_peeps(p_shot);
}

// Caps the value before it is narrowed to 16 bits, where a large one would turn negative.
s16 saturate(s32 v) { return (s16)((v > LASER_DAMAGE_MAX) ? LASER_DAMAGE_MAX : v); }

TqBool quiet(const Thing *p) { return (p->Flag2 & PF2_QUIET) != 0; }

void mark_shot_blocked(Thing *p_shooter)
{
    // Flag3 belongs to the person part of a union, so other shooter types must not be written
    // here.
    if (p_shooter->Type == TT_PERSON)
        p_shooter->U.UPerson.Flag3 |= PF3_SHOT_BLOCKED;
}

} // namespace

u16 laser_strength(u16 charge)
{
    if (charge > LASER_STRENGTH_MAX)
        return LASER_STRENGTH_MAX;
    if (charge < LASER_STRENGTH_MIN)
        return LASER_STRENGTH_MIN;
    return charge;
}

s16 laser_damage(u8 kind, u16 strength)
{
    const s32 hd = weapon_def(kind).HitDamage;
    // Each step above the minimum strength adds an eighth: HitDamage 100 at four steps above gives
    // 100 + 400 / 8 = 150.
    return saturate(hd + ((hd * ((s32)strength - LASER_STRENGTH_MIN)) >> 3));
}

// Grows by a full HitDamage per step above 4: with HitDamage 100, strength 6 gives 200 and
// strength 4 gives 0.
s16 mgun_laser_damage(u16 strength) { return saturate((s32)weapon_def(WEP_LASER).HitDamage * ((s32)strength - 4)); }

void init_laser(Thing *p_person, u16 strength)
{
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return;
    ShotPos start, end;
    s16 target = 0;
    // The end is worked out from the start, so the order of the two calls matters. If either fails
    // the unused thing is given back.
    if (!thing_fire_shot_start_position(&start, p_person, WEP_LASER, 0)
        || !beam_end(&end, &start, p_person, WEP_LASER, &target)) {
        drop_shot_thing(p_shot);
        return;
    }
    fill_beam(p_shot, start, end, p_person, p_person->U.UPerson.Angle);
    const s32 r = trace_beam(start.X >> 8, fine_to_alt(shot_fine_y(start)), start.Z >> 8, p_shot);
    const u16 s = laser_strength(strength);
    const s16 damage = laser_damage(WEP_LASER, s);
    // The sign and bits of r sort the result: negative is a building entry, the ground bit means
    // soil, another non-zero value is a thing, and 0 is a clear path. Buildings take four times
    // the strength instead of the laser damage.
    if (r < 0) {
        if (!quiet(p_person)) {
            bul_hit_vector(p_shot->VX, beam_end_alt(p_shot), p_shot->VZ, (s16)-r, (s16)(s * 4), HIT_LASER);
            mark_shot_blocked(p_person);
        }
    } else if (r & TRACE_HIT_GROUND) {
        // The beam went into the ground.
    } else if (r != 0) {
        hit_at_end(p_shot, r, damage, p_person->SelfIndex, HIT_LASER);
    } else if (target != 0) {
        // The trace met nothing, but the aim had reached the target, so the target still takes the
        // hit.
        hit_at_end(p_shot, target, damage, p_person->SelfIndex, HIT_LASER);
    } else if (quiet(p_person)) {
        set_beam_end_alt(p_shot, fine_to_alt(thing_fine_y(p_shot)));
    }
    finish_beam(p_shot, TT_LASER11, s, damage);
    // Has to follow finish_beam, which replaces all of Flag.
    if (byte_1DD8F8 & 1)
        p_shot->Flag |= LASER_TIME_GUN_FLAG;
    else
        p_shot->Flag &= ~LASER_TIME_GUN_FLAG;
}

// Fires at the shooter's own target, then at up to LASER_SIX_SHOT_EXTRA members of that target's
// group within range. init_laser aims through PTarget, so the field is changed for each shot and
// restored at the end.
void init_laser_6shot(Thing *p_person, u16 strength)
{
    Thing *p_target = thing_in_pool((s32)p_person->PTarget);
    if (p_target == nullptr)
        return;
    const u32 target = p_person->PTarget;
    const s32 range = get_persons_weapon_range(p_person, WEP_LASER);
    const u32 group = p_target->U.UPerson.EffectiveGroup & 0x1F;
    init_laser(p_person, strength);
    u32 shot = 0;
    s16 i = same_type_head[STH_GROUPS_FIRST + group];
    for (u32 steps = 0; i > 0 && i < THINGS_LIMIT && shot < LASER_SIX_SHOT_EXTRA; steps++) {
        // Bounds the walk, so a group list that loops back on itself cannot hang the game.
        if (steps >= LASER_GROUP_WALK_LIMIT) {
            LqErrorLog("KRVN: %s: Infinite loop in same group things list\n", __func__);
            break;
        }
        Thing *p = &things[i];
        // Read before firing, because the shot may take this thing out of the list.
        const s16 next = p->SameGroupNext;
        if (!(p->Flag & PF_DESTROYED)
            && map_distance_deltas_fast((p->X - p_person->X) >> 8, (thing_fine_y(p).raw() - thing_fine_y(p_person).raw()) >> 8, (p->Z - p_person->Z) >> 8)
                < range) {
            p_person->PTarget = (u32)i;
            init_laser(p_person, strength);
            shot++;
        }
        i = next;
    }
    p_person->PTarget = target;
}

// Returns 1 when a shot was made and 0 when not. The shot goes straight to the target's position,
// ShotTurn picks the barrel, and only what the trace meets is damaged.
s32 init_mgun_laser(Thing *p_gun, s32 value)
{
    Thing *p_target = thing_in_pool((s32)p_gun->PTarget);
    if (p_target == nullptr)
        return 0;
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return 0;
    ShotPos start, end;
    if (!thing_fire_shot_start_position(&start, p_gun, WEP_LASER, p_gun->U.UObject.ShotTurn)) {
        drop_shot_thing(p_shot);
        return 0;
    }
    s16 tx = 0, tz = 0;
    EighthHeight ty;
    get_thing_position_mapcoords(&tx, &ty, &tz, p_target->SelfIndex);
    end.X = tx << 8;
    // The position comes in eighths: 800 becomes 100 altitude units, is raised by the fixed height
    // and then turned into fine units.
    end.Y = (ty.raw() / 8 + LASER_MGUN_HEIGHT) << 8;
    end.Z = tz << 8;
    fill_beam(p_shot, start, end, p_gun, (u8)p_gun->U.UObject.AngleY);
    const s32 r = trace_beam(start.X >> 8, fine_to_alt(shot_fine_y(start)), start.Z >> 8, p_shot);
    const u16 s = laser_strength((u16)value);
    const s16 damage = mgun_laser_damage(s);
    if (r < 0)
        bul_hit_vector(p_shot->VX, beam_end_alt(p_shot), p_shot->VZ, (s16)-r, (s16)(s * 2), HIT_LASER);
    else if (r != 0 && !(r & TRACE_HIT_GROUND))
        hit_at_end(p_shot, r, damage, p_gun->SelfIndex, HIT_LASER);
    finish_beam(p_shot, TT_LASER11, s, damage);
    return 1;
}

void init_laser_beam(Thing *p_person, u16 strength, u8 kind)
{
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return;
    ShotPos start, end;
    s16 target = 0;
    if (!thing_fire_shot_start_position(&start, p_person, WEP_CHARGED_BEAM, 0)
        || !beam_end(&end, &start, p_person, WEP_CHARGED_BEAM, &target)) {
        drop_shot_thing(p_shot);
        return;
    }
    fill_beam(p_shot, start, end, p_person, p_person->U.UPerson.Angle);
    // Taken before tracing, while the stored end is still the aimed one. The difference points
    // from the aim back to the shooter.
    init_shoot_recoil(p_person, (start.X >> 8) - p_shot->VX, (start.Z >> 8) - p_shot->VZ);
    const u16 s = laser_strength(strength);
    const s16 full = laser_damage(WEP_CHARGED_BEAM, s);
    s32 damage = full;
    s32 cx = start.X >> 8, cz = start.Z >> 8;
    AltHeight cy = fine_to_alt(shot_fine_y(start));
    s32 ex = 0, ez = 0;
    AltHeight ey(0);
    s32 r = 0;
    laser_beam_traces = 0;
    // The beam passes through whatever uses up less than its damage. What a
    // thing used up counts only for the trace that struck it.
    for (u32 pass = 0; pass < LASER_BEAM_PASSES_MAX; pass++) {
        // The tracer replaces the end it is given with the stopping point. Working on copies keeps
        // the aimed end in the shot for the next pass.
        ex = p_shot->VX, ey = beam_end_alt(p_shot), ez = p_shot->VZ;
        s32 used = 0;
        r = laser_hit_at(cx, cy, cz, &ex, &ey, &ez, p_shot);
        laser_beam_traces++;
        if (r < 0 || damage <= 0)
            break;
        if (r & TRACE_HIT_GROUND) {
            p_shot->VX = ex, set_beam_end_alt(p_shot, ey), p_shot->VZ = ez;
            break;
        }
        if (r != 0) {
            used = thing_hit_by_bullet(hit_index(r), (s16)damage, p_shot->VX - cx, (beam_end_alt(p_shot) - cy).raw(), p_shot->VZ - cz,
                p_person->SelfIndex, HIT_LASER_BEAM);
            if (used < 0)
                break;
        }
        cx = ex, cy = ey, cz = ez;
        if (used == 0) {
            p_shot->VX = ex, set_beam_end_alt(p_shot, ey), p_shot->VZ = ez;
            break;
        }
        // With damage 500, a first thing that uses 200 leaves 300 for the next pass, which starts
        // where the last one stopped. A pass that uses nothing ends the beam at its stopping
        // point.
        damage -= used;
    }
    if (r < 0)
        p_shot->VX = ex, set_beam_end_alt(p_shot, ey), p_shot->VZ = ez;
    damage = full;
    if (r >= 0) {
        if (target != 0)
            thing_hit_by_bullet(target, (s16)damage, p_shot->VX - cx, (beam_end_alt(p_shot) - cy).raw(), p_shot->VZ - cz,
                p_person->SelfIndex, HIT_LASER_BEAM);
        else if (quiet(p_person))
            set_beam_end_alt(p_shot, fine_to_alt(thing_fine_y(p_shot)));
    } else if (!quiet(p_person)) {
        mark_shot_blocked(p_person);
        bul_hit_vector(p_shot->VX, beam_end_alt(p_shot), p_shot->VZ, (s16)-r, (s16)damage, HIT_LASER);
    }
    if (kind == WEP_GUIDED_BEAM) {
        // Passing 0 holds back the alert, which is given after the blast below instead.
        finish_beam(p_shot, TT_LASER38, s, 0);
        weapon_fire_hooks.play_dist_sample(p_shot, SMP_GUIDED_BEAM_BLAST, 127, 64, 100, 0, 1);
        // The end is in map units: 1000 becomes 256000 fine units for the bang and tile 3 for the
        // crater.
        bang_new4(p_shot->VX << 8, alt_to_fine(beam_end_alt(p_shot)), p_shot->VZ << 8, BANG_GUIDED_BEAM);
        quick_crater(p_shot->VX >> 8, p_shot->VZ >> 8, 0);
        if (damage > 0)
            shot_alerts_peeps(p_shot);
    } else {
        finish_beam(p_shot, TT_LASER29, s, damage);
    }
}

// Sends up to count bolts, each at another person, and stops early when no victim or free thing is
// left. In a vehicle the bolts start from the vehicle, but the person stays the owner and the
// centre of the search.
void init_laser_guided(Thing *p_owner, s32 count)
{
    if (p_owner->Type != TT_PERSON) {
        LqErrorLog("KRVN: %s: Owner %d of type %d is not a person\n", __func__, (int)p_owner->SelfIndex,
            (int)p_owner->Type);
        return;
    }
    Thing *p_source = p_owner;
    if (p_owner->Flag & PF_IN_VEHICLE) {
        Thing *p_veh = thing_in_pool(p_owner->U.UPerson.Vehicle);
        if (p_veh != nullptr)
            p_source = p_veh;
    }
    // Leaves out the owner's own group: for group 3 bit 3 is cleared, giving 0xFFFFFFF7.
    const u32 mask = ~(1u << (p_owner->U.UPerson.EffectiveGroup & 0x1F));
    s32 t = LASER_GUIDED_MIN_DIST_SQ;
    while (count > 0) {
        // t is both the least squared distance and the result, so each search goes on from the
        // distance of the last victim.
        const s16 victim = find_nearest_person_min((s16)(p_owner->X >> 8), (s16)(p_owner->Z >> 8), t, &t, mask, -1);
        if (victim == 0)
            return;
        Thing *p_shot = new_shot_thing(__func__);
        if (p_shot == nullptr)
            return;
        p_shot->U.UWeapon.Angle = p_owner->U.UPerson.Angle;
        ShotPos start;
        if (!thing_fire_shot_start_position(&start, p_source, WEP_LASER, (u8)(count - 1))) {
            drop_shot_thing(p_shot);
            return;
        }
        // Adds half a turn to the owner's direction: angle 6 gives 2560, masked to 512, which is
        // direction 2. Each bolt then curves round to its victim in flight.
        s32 heading = ((p_owner->U.UPerson.Angle + 4) * 256) & 0x700;
        if (!is_agent(p_owner)) {
            const u16 r = LqRandomAnyShort();
            heading = (heading + (r & 511) - 255) & 2047;
        }
        p_shot->U.UWeapon.Heading = (s16)heading;
        p_shot->X = start.X;
        set_thing_fine_y(p_shot, FineHeight(start.Y));
        p_shot->Z = start.Z;
        p_shot->Timer1 = LASER_GUIDED_TIMER;
        p_shot->StartTimer1 = LASER_GUIDED_TIMER;
        p_shot->Flag = LASER_THING_FLAG;
        p_shot->Owner = p_owner->SelfIndex;
        p_shot->PTarget = (u32)victim;
        p_shot->Type = TT_LASER_GUIDED;
        add_node_thing(p_shot->SelfIndex);
        shot_alerts_peeps(p_shot);
        count--;
    }
}

// The strength serves as the number of bolts per volley. Each volley starts its search anew from
// the least distance, so the nearest victims can be chosen again.
void init_laser_q_sep(Thing *p_person, u16 strength)
{
    for (s32 volley = 0; volley < Q_SEP_VOLLEYS; volley++)
        init_laser_guided(p_person, strength);
    init_laser_beam(p_person, strength, WEP_GUIDED_BEAM);
}

void init_laser_elec(Thing *p_person, u16 strength)
{
    Thing *p_shot = new_shot_thing(__func__);
    if (p_shot == nullptr)
        return;
    ShotPos start, end;
    s16 target = 0;
    if (!thing_fire_shot_start_position(&start, p_person, WEP_ELEC_LASER, 0)
        || !beam_end(&end, &start, p_person, WEP_ELEC_LASER, &target)) {
        drop_shot_thing(p_shot);
        return;
    }
    fill_beam(p_shot, start, end, p_person, p_person->U.UPerson.Angle);
    const s32 r = trace_beam(start.X >> 8, fine_to_alt(shot_fine_y(start)), start.Z >> 8, p_shot);
    const u16 s = laser_strength(strength);
    const s16 damage = laser_damage(WEP_ELEC_LASER, s);
    if (r < 0) {
        // This entry stands for a wall without a building, so there is nothing to damage.
        if (r != -LASER_VECT_NO_BUILDING)
            elec_hit_building(p_shot->VX, beam_end_alt(p_shot), p_shot->VZ, (s16)-r);
    } else if (r & TRACE_HIT_GROUND) {
        // The beam went into the ground.
    } else if (r != 0) {
        hit_at_end(p_shot, r, damage, p_person->SelfIndex, HIT_LASER_ELEC);
    } else if (target != 0) {
        hit_at_end(p_shot, target, damage, p_person->SelfIndex, HIT_LASER_ELEC);
    } else {
        if (quiet(p_person))
            set_beam_end_alt(p_shot, fine_to_alt(thing_fine_y(p_shot)));
        weapon_shooting_floor_creates_smoke(p_shot->VX, p_shot->VZ);
    }
    p_shot->SubType = (u8)((s > (u16)LASER_ELEC_SUBTYPE_MAX) ? (u16)LASER_ELEC_SUBTYPE_MAX : s);
    // process_laser_elec makes sparks only while State is 0.
    p_shot->State = 0;
    finish_beam(p_shot, TT_LASER_ELEC, s, damage);
}

// The taser ------------------------------------------------------------------------------------

s32 taser_ring_radius(u32 turn) { return (s32)((turn * 32) & 255) + TASER_RING_MIN; }

void create_taser_strand_circle(Thing *p_person)
{
    const s32 d = taser_ring_radius(gameturn);
    const EighthHeight h = fine_to_eighths(thing_fine_y(p_person));
    const s32 px = p_person->X >> 8, pz = p_person->Z >> 8;
    for (s32 i = 0; i < TASER_STRANDS; i++) {
        // Each strand joins two ring points 256 angle units apart, an eighth of a 2048 circle. The
        // shift by 16 takes out the scale of the sine values.
        const s32 x1 = px + ((lq_cos(256 * i) * d) >> 16), z1 = pz + ((lq_sin(256 * i) * d) >> 16);
        const s32 x2 = px + ((lq_cos(256 * (i + 1)) * d) >> 16), z2 = pz + ((lq_sin(256 * (i + 1)) * d) >> 16);
        SimpleThing *p_strand = create_electric_strand(x1, h, z1, x2, h, z2, 0);
        if (p_strand == nullptr)
            continue;
        p_strand->Timer1 = (p_person->State == WAIT) ? 1 : 2;
        p_strand->Flag |= TASER_STRAND_FLAG;
    }
}

void persons_taser_affecting_things(Thing *p_person)
{
    if (game_my_big_map == nullptr)
        return;
    const s32 cx = p_person->X >> 16, cz = p_person->Z >> 16;
    for (s32 tz = cz - 1; tz <= cz; tz++) {
        for (s32 tx = cx - 1; tx <= cx; tx++) {
            // A person in the first row or column would otherwise lead to tile -1.
            if (!map_tile_in_range(tx, tz))
                continue;
            for_each_thing_on_mapwho(map_element(tx, tz)->MapwhoHead, TASER_MAPWHO_WALK_LIMIT, [&](s16 i) {
                // Entries that are not positive are no index into things, so they are passed over,
                // as is the holder.
                if (i <= 0 || i == p_person->SelfIndex)
                    return true;
                Thing *p = &things[i];
                if (p->Type != TT_PERSON || (p->Flag & PF_DESTROYED))
                    return true;
                const s32 dy = (thing_fine_y(p).raw() >> 5) - (thing_fine_y(p_person).raw() >> 5);
                const s64 dx = (p->X >> 8) - (p_person->X >> 8), dz = (p->Z >> 8) - (p_person->Z >> 8);
                if (dy < -TASER_HEIGHT_REACH || dy > TASER_HEIGHT_REACH || dx * dx + dz * dz > TASER_REACH_SQ)
                    return true;
                if (p->Flag & PF_PERSUADED)
                    stop_being_persuaded(p);
                // This acts on the holder, not on the person found: one person in reach is enough
                // to trigger it.
                if (p_person->U.UPerson.PersuadePower > 0)
                    unpersuade_my_peeps(p_person);
                return true;
            });
        }
    }
}

void init_taser(Thing *p_person)
{
    create_taser_strand_circle(p_person);
    persons_taser_affecting_things(p_person);
}
