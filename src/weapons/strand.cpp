// Electric strands: plain strands drawn for a few turns (the taser's ring,
// the crawl over a building struck by the electric beam), growing strands
// that shock a person and jump on to the next, the electricity bomb, and the
// twitching of a tasered person.
#include "strand.h"

#include "collision.h"
#include "effects.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "people_death.h"
#include "weapon.h"

static void strand_remove(SimpleThing *p_strand)
{
    // The index is read while the record is still in use, since it is needed after the unlinking.
    // The pointer is dead once this returns.
    s16 idx = p_strand->SelfIndex;
    delete_snode(p_strand);
    remove_sthing(idx);
}

// Takes map units for X and Z and eighths for height. Only the starting point is checked against
// the map, not the end. A nonzero value plays the strand's sound. Returns null when the start is
// off the map or no slot is free.
SimpleThing *create_electric_strand(s32 x1, EighthHeight y1, s32 z1, s32 x2, EighthHeight y2, s32 z2, s32 value)
{
    // 32768 itself is taken: the map links ignore a point off the map.
    if (x1 < 0 || x1 > STRAND_COORD_MAX || z1 < 0 || z1 > STRAND_COORD_MAX)
        return nullptr;
    s16 idx = get_new_sthing();
    if (idx == 0)
        return nullptr;
    SimpleThing *p_strand = &sthings[idx];
    clear_sthing_record(p_strand);
    // Set after the clearing, because strand_remove frees the slot by this field.
    p_strand->SelfIndex = idx;
    p_strand->X = x1 << 8;
    set_strand_fine8_y(p_strand, eighths_to_fine8(y1));
    p_strand->Z = z1 << 8;
    strand_set_end(p_strand, x2, y2, z2);
    p_strand->Type = TT_ELECTR_STRAND;
    p_strand->SubType = SubTT_STRAND_PLAIN;
    p_strand->Radius = STRAND_RADIUS;
    // Counted down by process_electric_strand, which removes the strand.
    p_strand->Timer1 = STRAND_LIFE;
    add_node_sthing(idx);
    if (value != 0)
        effect_hooks.play_dist_ssample(p_strand, SMP_STRAND, 127, 64, 100, 0, 1);
    return p_strand;
}

// Besides making the strand, this freezes the person, deals the damage and ends any persuasion.
// p_person must not be null. The strand keeps the victim's index and the owner, so that it can
// unfreeze the one and pass on the other when it jumps.
SimpleThing *create_growing_e_strand(s32 x, EighthHeight y, s32 z, Thing *p_person, s32 duration, s16 owner)
{
    s16 idx = get_new_sthing();
    if (idx == 0)
        return nullptr;
    // Set only once a slot is certain: the flag is cleared when this strand runs out, so without a
    // strand nothing here would release the person.
    p_person->Flag2 |= PF2_FROZEN;
    s32 ox = 0, oy = 0, oz = 0;
    s16 damage = weapon_defs[WEP_PLANTED_A].HitDamage;
    if (p_person->Flag & PF_IN_VEHICLE) {
        // The strand ends at a random spot around the vehicle's rider, the offsets being centred
        // on zero: a spread of 100 would give -50 to 49.
        ox = (s32)(LqRandomAnyShort() % STRAND_VEHICLE_SPREAD) - STRAND_VEHICLE_SPREAD / 2;
        oy = (s32)(LqRandomAnyShort() % STRAND_VEHICLE_SPREAD) - STRAND_VEHICLE_SPREAD / 2;
        oz = (s32)(LqRandomAnyShort() % STRAND_VEHICLE_SPREAD) - STRAND_VEHICLE_SPREAD / 2;
        damage = STRAND_VEHICLE_DAMAGE;
        const s16 veh = p_person->U.UPerson.Vehicle;
        if (veh > 0 && veh < THINGS_LIMIT)
            things[veh].U.UVehicle.TrafficFlags |= VEH_TRAFFIC_SHOCKED;
    }
    const s32 ex = (p_person->X >> 8) + ox, ez = (p_person->Z >> 8) + oz;
    const EighthHeight ey = fine_to_eighths(thing_fine_y(p_person)) + EighthHeight(oy);
    SimpleThing *p_strand = &sthings[idx];
    clear_sthing_record(p_strand);
    p_strand->SelfIndex = idx;
    p_strand->X = x << 8;
    set_strand_fine8_y(p_strand, eighths_to_fine8(y));
    p_strand->Z = z << 8;
    strand_set_end(p_strand, ex, ey, ez);
    add_node_sthing(idx);
    // Both timers start equal, which is how growing_strand_turn recognises the first turn.
    p_strand->Timer1 = p_strand->StartTimer1 = (s16)duration;
    p_strand->Type = TT_ELECTR_STRAND;
    p_strand->SubType = SubTT_STRAND_GROWING;
    // The heading from start to end, with the Z difference reversed. The search for the next
    // victim uses it as its direction.
    p_strand->Scale = arctan(ex - x, z - ez);
    // For a growing strand this field holds the victim's thing index, not a size.
    p_strand->Radius = p_person->SelfIndex;
    p_strand->U.UEffect.Owner = owner;
    effect_hooks.play_dist_ssample(p_strand, SMP_STRAND, 127, 64, 100, 0, 1);
    // Only a person is credited with the shock.
    const s16 attacker = (effect_owner_person(owner) != nullptr) ? owner : 0;
    // The direction passed points from the person back to the strand's start.
    effect_hooks.thing_hit_by_bullet(p_person->SelfIndex, damage, (s16)(x - ex), (s16)(y - ey).raw(), (s16)(z - ez),
        attacker, STRAND_HIT_KIND);
    if (p_person->Flag & PF_PERSUADED)
        effect_hooks.stop_being_persuaded(p_person);
    return p_strand;
}

void init_electricity_bomb(s32 x, AltHeight y, s32 z, s16 owner)
{
    u32 min = 0;
    for (s32 i = 0; i < EBOMB_VICTIMS; i++) {
        s32 dist = 0;
        // Each round passes the last distance found as the new minimum, so the victims are taken
        // from the nearest outwards. Distances are squared, as is EBOMB_REACH_SQ.
        s16 p = find_nearest_person_min((s16)x, (s16)z, (s32)min, &dist, 0xFFFFFFFFu, -1);
        if (p == 0)
            break;
        if ((u32)dist < EBOMB_REACH_SQ)
            create_growing_e_strand(x, alt_to_eighths(y), z, &things[p], EBOMB_DURATION, owner);
        min = (u32)dist;
    }
    // Sent even when nobody was within reach.
    effect_hooks.do_shockwave(x, y, z, -EBOMB_SHOCK_RADIUS, 1, nullptr);
}

// The crawl over a building's faces -------------------------------------------------

static const Object *object_checked(s32 obj)
{
    // Valid entries run from 1 to next_object - 1, and within the allocated limit. Testing for
    // less than 1 first makes the unsigned casts harmless for negative numbers. The face and point
    // checks below follow the same pattern.
    if (game_objects == nullptr || obj < 1 || (u32)obj >= next_object || (u32)obj >= game_objects_limit)
        return nullptr;
    return &game_objects[obj];
}

static const ObjectFace3 *face3_checked(s32 face)
{
    if (game_object_faces3 == nullptr || face < 1 || (u32)face >= next_object_face3
        || (u32)face >= game_object_faces3_limit)
        return nullptr;
    return &game_object_faces3[face];
}

static const ObjectFace4 *face4_checked(s32 face)
{
    // Expects the positive index; callers holding a negated four-sided face must turn the sign
    // first.
    if (game_object_faces4 == nullptr || face < 1 || (u32)face >= next_object_face4
        || (u32)face >= game_object_faces4_limit)
        return nullptr;
    return &game_object_faces4[face];
}

static const ObjectPoint *point_checked(s32 point)
{
    if (game_object_points == nullptr || point < 1 || (u32)point >= next_object_point
        || (u32)point >= game_object_points_limit)
        return nullptr;
    return &game_object_points[point];
}

// A plain strand from (x, y, z) to a point of an object, remembering where it
// crawls; null when the point is out of range or no strand could be made.
static SimpleThing *strand_to_point(s32 x, EighthHeight y, s32 z, s16 obj, s16 face, u16 point, s32 sound, s16 hops)
{
    const Object *p_obj = object_checked(obj);
    const ObjectPoint *p_pt = point_checked(point);
    if (p_obj == nullptr || p_pt == nullptr)
        return nullptr;
    // Points are stored relative to their object, so the object's map position and base height are
    // added.
    SimpleThing *p_strand = create_electric_strand(x, y, z, p_obj->MapX + p_pt->X,
        object_height_base(*p_obj) + EighthHeight(p_pt->Y), p_obj->MapZ + p_pt->Z, sound);
    if (p_strand == nullptr)
        return nullptr;
    strand_object(p_strand) = obj;
    strand_face(p_strand) = face;
    strand_point(p_strand) = (s16)point;
    // A plain strand counts down only Timer1, which leaves StartTimer1 free to carry the number of
    // hops made so far.
    p_strand->StartTimer1 = hops;
    return p_strand;
}

// Follows the collision entry to its vector, from there to the face struck, and through the
// entry's owner to the object. Any broken link in that path means no strands.
void elec_hit_building(s32 x, AltHeight y, s32 z, s16 entry)
{
    if (game_col_vects_list == nullptr || game_col_vects == nullptr || entry < 1 || (u16)entry >= next_vects_list
        || (u32)entry >= game_col_vects_list_limit)
        return;
    const ColVectList &e = game_col_vects_list[entry];
    if (e.Owner <= 0 || e.Owner >= THINGS_LIMIT || e.Vect >= next_col_vect || e.Vect >= game_col_vects_limit)
        return;
    const s16 face = game_col_vects[e.Vect].Face;
    const s16 obj = things[e.Owner].U.UObject.Object;
    if (face == 0 || object_checked(obj) == nullptr)
        return;
    u16 p0, p2;
    // The sign tells the face tables apart: negative is a four-sided face, positive a three-sided
    // one, and 0 was refused above.
    if (face < 0) {
        const ObjectFace4 *p_face = face4_checked(-(s32)face);
        if (p_face == nullptr)
            return;
        p0 = p_face->PointNo[0], p2 = p_face->PointNo[2];
    } else {
        const ObjectFace3 *p_face = face3_checked(face);
        if (p_face == nullptr)
            return;
        p0 = p_face->PointNo[0], p2 = p_face->PointNo[2];
    }
    // Two crawls start from the same spot towards different corners, and only the first makes a
    // sound.
    strand_to_point(x, alt_to_eighths(y), z, obj, face, p0, 1, 1);
    strand_to_point(x, alt_to_eighths(y), z, obj, face, p2, 0, 1);
}

// Continues a crawl: gathers every corner reachable over a face that shares the point where this
// strand ends, picks one at random and lays a new strand to it. The old strand is left to run out
// by itself.
void create_another_strand(SimpleThing *p_strand)
{
    struct Candidate {
        s16 face;
        u16 point;
    };
    Candidate cand[STRAND_CANDIDATES_MAX];
    s32 count = 0;
    const s16 obj = strand_object(p_strand);
    const Object *p_obj = object_checked(obj);
    if (p_obj == nullptr)
        return;
    const u16 here = (u16)strand_point(p_strand);
    const s16 came = strand_face(p_strand);
    for (s32 f = p_obj->StartFace; f < p_obj->StartFace + p_obj->NumbFaces; f++) {
        const ObjectFace3 *p_face = face3_checked(f);
        if (p_face == nullptr)
            break;
        // The face just crossed is left out, so the crawl moves on to another one.
        if (f == came)
            continue;
        for (s32 j = 0; j < 3; j++) {
            if (p_face->PointNo[j] != here)
                continue;
            // Takes the two other corners of the triangle, wrapping around: from corner 2 they are
            // 0 and 1. The count test keeps a point shared by many faces from overrunning the
            // array.
            for (s32 k = 1; k <= 2 && count < STRAND_CANDIDATES_MAX; k++)
                cand[count++] = Candidate{(s16)f, p_face->PointNo[(j + k) % 3]};
        }
    }
    for (s32 q = p_obj->StartFace4; q < p_obj->StartFace4 + p_obj->NumbFaces4; q++) {
        const ObjectFace4 *p_face = face4_checked(q);
        if (p_face == nullptr)
            break;
        // Four-sided faces are remembered negated, so face 12 is compared, and stored below, as
        // -12.
        if (-q == came)
            continue;
        for (s32 j = 0; j < 4; j++) {
            if (p_face->PointNo[j] != here)
                continue;
            for (s32 k = 1; k <= 3 && count < STRAND_CANDIDATES_MAX; k++)
                cand[count++] = Candidate{(s16)-q, p_face->PointNo[(j + k) % 4]};
        }
    }
    // No other face shares the point, so the crawl ends here; this also keeps the remainder below
    // from dividing by zero.
    if (count == 0)
        return;
    const u32 r = ((u32)LqRandomAnyShort() + gameturn) % (u32)count;
    // The new strand starts where the old one ends, is heard only on odd game turns and counts one
    // hop more.
    strand_to_point(strand_end_x(p_strand), strand_end_y(p_strand), strand_end_z(p_strand), obj, cand[r].face,
        cand[r].point, (s32)(gameturn & 1), (s16)(p_strand->StartTimer1 + 1));
}

// A turn of a strand ------------------------------------------------------------------

static void growing_strand_turn(SimpleThing *p_strand)
{
    // The old value is tested, so a timer of 3 gives three live turns and removal on the fourth.
    const s16 t = p_strand->Timer1;
    p_strand->Timer1 = (s16)(t - 1);
    if (t <= 0) {
        const s16 victim = p_strand->Radius;
        // The index is looked up again as a person, because the thing it named may have changed
        // since the strand was made.
        if (Thing *p_victim = get_thing_safe(victim, TT_PERSON))
            p_victim->Flag2 &= ~PF2_FROZEN;
        strand_remove(p_strand);
        return;
    }
    // The first turn is read first: no number is drawn on it.
    const TqBool first = p_strand->Timer1 == p_strand->StartTimer1 - 1;
    // The first turn always tries to jump; later turns do so with a chance of STRAND_JUMP_CHANCE
    // in 16.
    if (!first && (LqRandomAnyShort() & 15) >= STRAND_JUMP_CHANCE)
        return;
    s32 dist = 0;
    // The search is made from the strand's start along its heading, while the new strand grows
    // from its end.
    s16 p = find_nearest_person_min((s16)(p_strand->X >> 8), (s16)(p_strand->Z >> 8), 0, &dist, 0xFFFFFFFFu,
        p_strand->Scale);
    // The new strand gets only the turns that are left, so each jump is shorter lived than the one
    // before and the chain dies out.
    if (p != 0 && (u32)dist < STRAND_JUMP_REACH_SQ)
        create_growing_e_strand(strand_end_x(p_strand), strand_end_y(p_strand), strand_end_z(p_strand), &things[p],
            p_strand->Timer1, p_strand->U.UEffect.Owner);
}

void process_electric_strand(SimpleThing *p_strand)
{
    if (p_strand->SubType == SubTT_STRAND_PLAIN) {
        const s16 t = p_strand->Timer1;
        p_strand->Timer1 = (s16)(t - 1);
        if (t <= 0) {
            strand_remove(p_strand);
            return;
        }
        // Timer1 equals this turn just once, so a strand lays at most one successor, and the hop
        // count bounds the whole crawl. Strands that belong to no object are turned away by
        // create_another_strand.
        if (p_strand->Timer1 == STRAND_CRAWL_TURN && p_strand->StartTimer1 < STRAND_CRAWL_HOPS)
            create_another_strand(p_strand);
    } else if (p_strand->SubType == SubTT_STRAND_GROWING) {
        growing_strand_turn(p_strand);
    }
}

// Tasered persons ----------------------------------------------------------------------

void person_tasered_turn(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // The timer must be above zero on entry: it is lowered first, and the taser ends only when it
    // lands exactly on zero.
    u.SpecialTimer--;
    if (u.SpecialTimer == 0) {
        p_person->Flag2 &= ~(PF2_TASERED | PF2_DROP_SPECIAL);
        // The mode held in OldAnimMode comes back before the frame is chosen from it.
        u.AnimMode = u.OldAnimMode;
        effect_person_mode_frame(p_person, u.AnimMode);
        return;
    }
    // The person twitches: the recoil pose and the standing pose by turns.
    effect_person_mode_frame(p_person, (u.SpecialTimer & 1) ? ANIM_TASER_TWITCH : 0);
}
