// People see: line of sight, the per-turn target search, the automatic
// target of directly controlled agents and the nearest-person searches.
#include "people_sight.h"
#include "lqmaths.h"

#include "control.h"
#include "collision.h"
#include "engine_records.h"
#include "game.h"
#include "lqlog.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "people_hit.h"
#include "people_persuade.h"
#include "thing.h"
#include "user_input.h"
#include "weapon.h"
#include "weapon_fire.h"

// Works out whom a person can see and hands out targets. people_intel makes three passes a turn:
// uncontrolled player agents at a rate set by mood, directly controlled agents, then a slice of
// the other persons. The first and last go through find_target_from_group, the second through
// find_a_target and check_unlock_target, and they meet in can_i_see_thing, which gives a distance
// or 0. Results land in PTarget, and the relation masks come from war_flags. The slice resumes
// where intel_rotation stands, so the count must be reset with mode 1 for a fresh start.
s32 find_a_target_dist;

namespace {

// How many persons of the persons list the rotation has passed.
u16 intel_rotation;

TqBool destroyed(const Thing *p) { return (p->Flag & PF_DESTROYED) != 0; }
// This flag shares the byte with the group number, which is why group numbers are masked with 0x1F
// before use.
TqBool insane(const Thing *p) { return (p->U.UPerson.EffectiveGroup & 0x80) != 0; }
u32 group_bit(u32 g) { return 1u << (g & 0x1F); }

// The group a thing fights for: a building's own, anything else's effective one.
u8 fighting_group(const Thing *p)
{
    return (u8)(((p->Type == TT_BUILDING) ? p->U.UObject.Group : p->U.UPerson.EffectiveGroup) & 0x1F);
}

// Callers multiply the result by 256 to get map units, since one block is one map tile.
s32 weapon_range_blocks(u8 kind) { return weapon_def(kind).RangeBlocks; }

// A person list from a same-type head, bounded; visit returns false to stop.
template <typename Visit>
void walk_same_type(s16 head, Visit visit, const char *fn = "people_intel")
{
    if (!walk_thing_list(
            head, PERSON_LIST_WALK_LIMIT, [](s16 i) { return i > 0 && i < THINGS_LIMIT; },
            [](s16 i) { return things[i].SameTypeNext; }, visit))
        LqErrorLog("KRVN: %s: Infinite loop in same type things list\n", fn);
}

template <typename Visit>
void walk_same_group(u32 group, Visit visit)
{
    if (!walk_thing_list(
            same_type_head[STH_GROUPS_FIRST + (group & 0x1F)], PERSON_LIST_WALK_LIMIT,
            [](s16 i) { return i > 0 && i < THINGS_LIMIT; }, [](s16 i) { return things[i].SameGroupNext; }, visit))
        LqErrorLog("KRVN: %s: Infinite loop in same group things list\n", "find_nearest_from_group");
}

// The persuaded list, entries 1 .. count - 1 in the order they were added;
// visit returns false to stop. Entries that name no person are passed over.
template <typename Visit>
void walk_persuaded(Visit visit)
{
    // The stored count is clamped so that a value past the end of the list can't take the loop
    // outside the array.
    const u32 end = (word_1531DA > (u32)PERSUADED_LIST_LEN) ? (u32)PERSUADED_LIST_LEN : word_1531DA;
    for (u32 k = 1; k < end; k++) {
        const s16 i = persuaded_people[k];
        if (person_in_pool((u32)(s32)i) == nullptr)
            continue;
        if (!visit(i))
            return;
    }
}

// Whether a person counts as an enemy under the three relation masks.
TqBool enemy_by_masks(const Thing *p, u32 kos, u32 kwo, u32 karm)
{
    const u32 bit = group_bit(p->U.UPerson.EffectiveGroup);
    if (kos & bit)
        return true;
    // With kos clear, a person with empty hands is not caught here and can still count as an enemy
    // through karm, by what it carries.
    if (p->U.UPerson.CurrentWeapon != 0 && (kwo & bit))
        return true;
    return (p->U.UPerson.WeaponsCarried & INTEL_ARMED_WEAPONS_MASK) && (karm & bit);
}

// An enemy not worth looking at: disguised, burning, dying or destroyed.
TqBool enemy_out_of_play(const Thing *p)
{
    return (p->Flag2 & PF2_CLONE_DISGUISE) || p->State == PERSON_BURNING || p->State == DIEING || destroyed(p);
}

// Larger plus half the smaller of |dX| and |dZ|, map units.
u32 near_distance(const Thing *a, const Thing *b)
{
    // The shift drops the fine part of the positions. No root is needed: for differences of 300
    // and 100 the result is 300 + 50 = 350, against a true 316, which is close enough to rank
    // candidates.
    s32 dx = (b->X >> 8) - (a->X >> 8), dz = (b->Z >> 8) - (a->Z >> 8);
    u32 ax = (u32)(dx < 0 ? -dx : dx), az = (u32)(dz < 0 ? -dz : dz);
    return (ax > az) ? ax + (az >> 1) : az + (ax >> 1);
}

// Facing cone test of a person's facing against the direction a.
TqBool outside_cone(const Thing *p_viewer, s32 a)
{
    // Angle counts eighths of a circle of 2048 units, so it is scaled by 256. Adding 2048 and
    // masking wraps the difference: Angle 1 against direction 2040 gives 256 - 2040 + 2048 = 264.
    // Straight ahead is near 0 or near 2047, hence the two-sided test below.
    const s32 r = ((s32)p_viewer->U.UPerson.Angle * 256 - a + 2048) & 2047;
    return r > SIGHT_CONE_HALF && r < 2048 - SIGHT_CONE_HALF - 1;
}

// Face 0, a missing table and a number out of range count as not walkable, so do_vect_colide
// treats a vect with such a face as a possible obstacle.
TqBool face_walkable(s16 face)
{
    if (face < 0) {
        // Negating in 32 bits turns even -32768 into 32768, which an s16 could not hold.
        const u32 q = (u32)-(s32)face;
        if (game_object_faces4 == nullptr || q >= next_object_face4 || q >= game_object_faces4_limit)
            return false;
        return (game_object_faces4[q].Flags & FACE_FLAG_WALKABLE) != 0;
    }
    if (face > 0) {
        const u32 t = (u32)face;
        if (game_object_faces3 == nullptr || t >= next_object_face3 || t >= game_object_faces3_limit)
            return false;
        return (game_object_faces3[t].Flags & FACE_FLAG_WALKABLE) != 0;
    }
    return false;
}

// The collision debug display of the sight line: a tested cell's outline.
void sight_debug_cell(s32 tx, s32 tz)
{
    const s32 x = tx << 8, z = tz << 8;
    auto line = col_debug_draw.line_at_ground;
    line(x, z, x + 256, z, SIGHT_DEBUG_CELL_COLOUR);
    line(x + 256, z, x + 256, z + 256, SIGHT_DEBUG_CELL_COLOUR);
    line(x + 256, z + 256, x, z + 256, SIGHT_DEBUG_CELL_COLOUR);
    line(x, z + 256, x, z, SIGHT_DEBUG_CELL_COLOUR);
}

// And a step: the region byte of its cell at the ground, and its line.
void sight_debug_step(s32 x, s32 z, s32 sx, s32 sz)
{
    const u8 region = (game_my_big_map != nullptr) ? map_element(x >> 8, z >> 8)->Flags : 0;
    col_debug_draw.number_at_ground(x, z, region);
    col_debug_draw.line_at_ground(x, z, x + sx, z + sz, SIGHT_DEBUG_STEP_COLOUR);
}

} // namespace

u16 people_intel_rotation_position(void) { return intel_rotation; }

// Line of sight ------------------------------------------------------------------------

s16 do_vect_colide(s32 cell, s32 x1, AltHeight y, s32 z1, s32 x2, AltHeight y2, s32 z2)
{
    (void)y2;
    // The result is the number of the first blocking list entry, or 0 for a clear line; 0 is free
    // for this because it also ends a chain. Without the tables, or for a cell outside the map,
    // nothing blocks.
    if (game_my_big_map == nullptr || game_col_vects_list == nullptr || game_col_vects == nullptr || cell < 0
        || cell >= MAP_TILES_COUNT)
        return 0;
    u32 e = (u16)game_my_big_map[cell].ColHead & COLVL_NEXT_MASK;
    // The step limit ends the walk if the chain loops back on itself; the cell then counts as
    // clear.
    for (u32 steps = 0; e != 0 && steps < SIGHT_VECT_CHAIN_MAX; steps++) {
        if (e >= game_col_vects_list_limit) {
            LqErrorLog("KRVN: %s: Collision list entry %u beyond %u\n", __func__, (unsigned)e,
                (unsigned)game_col_vects_list_limit);
            return 0;
        }
        const ColVectList *p_ent = &game_col_vects_list[e];
        const u32 next = p_ent->Next & COLVL_NEXT_MASK;
        if (p_ent->Owner >= 0 && p_ent->Vect < game_col_vects_limit) {
            const ColVect *p_vect = &game_col_vects[p_ent->Vect];
            const s32 dh = alt_to_eighths(y).raw() - p_vect->Y1;
            // Walkable faces don't block sight. The height must lie strictly inside the band
            // around the vect's Y1, in the same eighths unit, and the costlier intersection test
            // runs last.
            if (!face_walkable(p_vect->Face) && dh > -SIGHT_VECT_HEIGHT_BAND && dh < SIGHT_VECT_HEIGHT_BAND
                && two4_line_intersection(p_vect->X1, p_vect->Z1, p_vect->X2, p_vect->Z2, x1, z1, x2, z2) != 0)
                return (s16)e;
        }
        e = next;
    }
    return 0;
}

// Returns a distance of at least 1 when the target is seen and 0 when not, so callers can test the
// result for zero. The limit is the square of the range, and it applies to the flat distance only.
s32 can_i_see_thing(Thing *p_viewer, const Thing *p_target, s64 limit, u16 flags)
{
    // Slot 0 of things stands for "no thing", so it is refused like a null pointer.
    if (p_viewer == nullptr || p_target == nullptr || p_viewer == &things[0] || p_target == &things[0])
        return 0;
    if ((p_target->Flag2 & TgF2_Unkn0002) || (p_target->Flag2 & PF2_QUIET))
        return 0;
    // When either side is a vehicle or sits in one, the walk tests only check_col_collision and
    // leaves out the wall vects.
    const TqBool simple = p_viewer->Type == TT_VEHICLE || p_target->Type == TT_VEHICLE
        || (p_viewer->Flag & PF_IN_VEHICLE) || (p_target->Flag & PF_IN_VEHICLE);
    const s32 vx = p_viewer->X >> 8, vz = p_viewer->Z >> 8;
    const s32 dx = (p_target->X >> 8) - vx, dz = (p_target->Z >> 8) - vz;
    const s32 dy = (fine_to_alt(thing_height_fine(p_target)) - fine_to_alt(thing_fine_y(p_viewer))).raw();
    // The squares are summed in 64 bits: two differences of 32768 already make 2^31, one more than
    // an s32 holds. Comparing squares also rejects distant targets before any root is taken.
    const s64 flat = (s64)dx * dx + (s64)dz * dz;
    if (flat > limit)
        return 0;
    const s32 a = arctan(dx, -dz);
    if (!(flags & SIGHT_ALL_ROUND) && outside_cone(p_viewer, a))
        return 0;
    // Height counts eightfold: a flat distance of 300 with dy = 50 gives the root of 90000 + 64 *
    // 2500, which is 500. The returned distance can therefore exceed the range behind limit.
    s32 d = (s32)LqSqrLL((u64)(flat + 64 * (s64)dy * dy));
    if (d < 1)
        d = 1;
    // The step count must be at least 1, because the differences are divided by it below.
    s32 n = d >> SIGHT_STEP_SHIFT;
    if (n < 1)
        n = 1;
    // Whole-number division drops the remainder, so the walk can stop a little short of the
    // target. The loop tests the start of each step, not the end point itself.
    const s32 sx = dx / n, sz = dz / n;
    const AltHeight sy = AltHeight(dy) / n;
    u8 region = 0;
    // Only for a target at the viewer's height is its cell's region byte noted; it lets the walk
    // end early below. A value of 0 turns the shortcut off.
    if (dy == 0 && game_my_big_map != nullptr && map_coords_in_range(p_target->X >> 8, p_target->Z >> 8))
        region = map_element((p_target->X >> 16), (p_target->Z >> 16))->Flags;
    const AltHeight y0 = fine_to_alt(thing_fine_y(p_viewer)) + AltHeight(SIGHT_EYE_HEIGHT);
    const s32 ex = vx + dx, ez = vz + dz;
    const s32 step_x = (dx > 0) ? 1 : -1, step_z = (dz > 0) ? 1 : -1;
    s32 x = vx, z = vz;
    AltHeight y = y0;
    // Every step tests the same whole segment, so a cell tested on the step
    // before gives the same answer again and is passed over.
    s32 tested[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    for (s32 i = 0; i < n; i++) {
        // A line that leaves the map counts as blocked.
        if (x < 0 || x > MAP_COORD_MAX || z < 0 || z > MAP_COORD_MAX)
            return 0;
        const TqBool debug = debug_hud_collision != 0;
        if (debug) {
            sight_debug_step(x, z, sx, sz);
            if (simple)
                sight_debug_cell(x >> 8, z >> 8);
        }
        if (simple) {
            if (check_col_collision(x, y, z) != 0)
                return 0;
        } else if (check_col_collision_floor(x, y, z) != 0) {
            return 0;
        }
        const s32 tx = x >> 8, tz = z >> 8;
        // Reaching a cell with the target's region byte settles it as seen. This comes before the
        // vect tests, so walls in that cell and beyond are not looked at.
        if (region != 0 && game_my_big_map != nullptr && map_element(tx, tz)->Flags == region)
            break;
        if (!simple) {
            // Besides the current cell, the neighbours towards the target are tested, so a wall in
            // a cell that the step merely clips is still found.
            const s32 cells[4][2] = {{tx, tz}, {tx + step_x, tz}, {tx, tz + step_z}, {tx + step_x, tz + step_z}};
            // The two rows swap roles with each step: one is filled while the other holds the
            // cells of the step before.
            s32 *now = tested[i & 1];
            const s32 *before = tested[(i & 1) ^ 1];
            for (s32 k = 0; k < 4; k++) {
                const s32 cx = cells[k][0], cz = cells[k][1];
                // Stays -1 for a cell off the map; real cell numbers are not negative, so it
                // matches nothing on the next step.
                now[k] = -1;
                if (!map_tile_in_range(cx, cz))
                    continue;
                const s32 cell = cz * MAP_TILE_WIDTH + cx;
                now[k] = cell;
                if (debug)
                    sight_debug_cell(cx, cz);
                if (cell == before[0] || cell == before[1] || cell == before[2] || cell == before[3])
                    continue;
                // The segment runs from viewer to target with the viewer's eye height at both
                // ends, while the floor test above follows the sloping y.
                if (do_vect_colide(cell, vx, y0, vz, ex, y0, ez) != 0)
                    return 0;
            }
        }
        x += sx;
        y += sy;
        z += sz;
    }
    // A successful all-round look has a side effect: it turns the person towards the target.
    // Adding 128 rounds to the nearest of the eight directions, so a = 2000 gives (2128 & 2047) >>
    // 8 = 0 rather than 7.
    if (flags == SIGHT_ALL_ROUND && p_viewer->Type == TT_PERSON && (a >> 8) != p_viewer->U.UPerson.Angle)
        change_person_angle(p_viewer, (u8)(((a + 128) & 2047) >> 8));
    return d;
}

// Returns the distance when the building is seen, 0 when it is out of range or outside the cone,
// and -1 when something else is hit first. A nonzero result alone does not mean seen. Both
// pointers must be valid, and height plays no part.
s32 can_i_see_building(Thing *p_viewer, const Thing *p_building, s64 limit, u16 flags)
{
    const s32 vx = p_viewer->X >> 8, vz = p_viewer->Z >> 8;
    const s32 dx = (p_building->X >> 8) - vx, dz = (p_building->Z >> 8) - vz;
    const s64 flat = (s64)dx * dx + (s64)dz * dz;
    if (flat > limit)
        return 0;
    const s32 a = arctan(dx, -dz);
    // The viewer is turned before the line is walked, so it faces the building even if the result
    // is then -1.
    if (flags & SIGHT_ALL_ROUND) {
        if ((a >> 8) != p_viewer->U.UPerson.Angle)
            change_person_angle(p_viewer, (u8)(a >> 8));
    } else if (outside_cone(p_viewer, a)) {
        return 0;
    }
    s32 d = (s32)LqSqrLL((u64)flat);
    if (d < 1)
        d = 1;
    s32 n = d >> BUILDING_SIGHT_STEP_SHIFT;
    if (n < 1)
        n = 1;
    const s32 sx = dx / n, sz = dz / n;
    s32 x = vx, z = vz;
    for (s32 i = 0; i < n; i++, x += sx, z += sz) {
        const s32 tx = x >> 8, tz = z >> 8;
        // Cells off the map or without collision entries can't hold an obstacle, so they are
        // stepped over and the walk goes on.
        if (!map_tile_in_range(tx, tz) || game_my_big_map == nullptr || map_element(tx, tz)->ColHead == 0)
            continue;
        const s32 r = do_fvect_colide(x, z, x + sx, z + sz, tz * MAP_TILE_WIDTH + tx);
        if (r == 0)
            continue;
        // Either sign of the result marks a hit; its magnitude is the collision list entry.
        const u32 e = (u32)(r < 0 ? -r : r);
        // The first hit decides: a vect owned by the building itself means the line has reached
        // its wall.
        if (e < game_col_vects_list_limit && game_col_vects_list[e].Owner == p_building->SelfIndex)
            return d;
        return -1;
    }
    return d;
}

// Relations ----------------------------------------------------------------------------

TqBool kill_flags(const Thing *p_looker, const Thing *p_other)
{
    // The disguise overrides the group relation, and the type test comes first because the flag is
    // read as a person's.
    if (p_other->Type == TT_PERSON && (p_other->Flag2 & PF2_CLONE_DISGUISE))
        return false;
    return (war_flags[fighting_group(p_looker)].KillOnSight & group_bit(fighting_group(p_other))) != 0;
}

// Returns 0 for a thing that is no target and higher numbers for more pressing ones; the tests run
// so that the first match decides. An equal group or a truce outweighs everything below, even a
// thing that is targeting the viewer.
s32 get_target_priority(const Thing *p_viewer, const Thing *p_other)
{
    const u8 gv = fighting_group(p_viewer), go = fighting_group(p_other);
    const WarFlag &wf = war_flags[gv];
    const u32 bit = group_bit(go);
    if (gv == go || (wf.Truce & bit))
        return 0;
    if (p_other->PTarget == (u32)p_viewer->SelfIndex)
        return 5;
    if (is_agent(p_viewer) && p_viewer->U.UPerson.Mood < -50)
        return 4;
    if (wf.KillOnSight & bit)
        return 4;
    const TqBool person = p_other->Type == TT_PERSON;
    // The person test guards the weapon fields, since find_a_target also passes in things from the
    // mine and machine gun lists.
    if ((wf.KillIfArmed & bit) && person && (p_other->U.UPerson.WeaponsCarried & TARGET_ARMED_WEAPONS_MASK))
        return 3;
    if ((wf.KillIfWeaponOut & bit) && person && p_other->U.UPerson.CurrentWeapon != 0)
        return 2;
    // An agent may pick a thing from a group it has no quarrel with, at the lowest priority; other
    // viewers ignore it.
    return is_agent(p_viewer) ? 1 : 0;
}

// Target searches ----------------------------------------------------------------------

TqBool find_target_from_players(Thing *p_person, s32 range, u16 flags)
{
    // The old target is dropped first, so a failed search leaves the person without one.
    p_person->PTarget = 0;
    const s64 limit = (s64)range * range;
    s16 seen[AGENTS_PER_PLAYER] = {};
    u32 n = 0;
    // The clamp keeps the loop inside both the Agents array and seen, which have one place per
    // slot.
    const u32 slots = (playable_agents < (u32)AGENTS_PER_PLAYER) ? playable_agents : (u32)AGENTS_PER_PLAYER;
    for (u32 slot = 0; slot < slots; slot++) {
        Thing *p_agent = person_in_pool(players[0].Agents[slot]);
        if (p_agent == nullptr || enemy_out_of_play(p_agent))
            continue;
        if (can_i_see_thing(p_person, p_agent, limit, flags) != 0)
            seen[n++] = p_agent->SelfIndex;
    }
    if (n == 0)
        return false;
    // Spreads attackers over the visible agents and moves on each turn: with three seen on turn 5,
    // person 10 takes 15 % 3 = 0 and person 11 takes 16 % 3 = 1. The return above keeps n from
    // being 0 here.
    const u32 pick = (u32)(p_person->SelfIndex + gameturn) % n;
    set_interrupt_target(p_person, &things[seen[pick]]);
    ingame.AgentsAttacked = 1;
    return true;
}

TqBool find_target_from_persuaded_peeps(Thing *p_person, s32 range, u16 flags)
{
    const WarFlag &wf = war_flags[p_person->U.UPerson.EffectiveGroup & 0x1F];
    const s64 limit = (s64)range * range;
    TqBool found = false;
    // The first visible enemy in list order is taken, not the nearest. Returning true from the
    // visitor passes on to the next entry.
    walk_persuaded([&](s16 i) {
        Thing *p = &things[i];
        if (p == p_person || destroyed(p) || !enemy_by_masks(p, wf.KillOnSight, wf.KillIfWeaponOut, wf.KillIfArmed)
            || enemy_out_of_play(p))
            return true;
        if (can_i_see_thing(p_person, p, limit, flags) == 0)
            return true;
        set_interrupt_target(p_person, p);
        found = true;
        return false;
    });
    return found;
}

TqBool find_target_from_group(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    WarFlag &wf = war_flags[u.EffectiveGroup & 0x1F];
    // A truce outweighs the other relations, for good.
    wf.KillOnSight &= ~wf.Truce;
    wf.KillIfWeaponOut &= ~wf.Truce;
    wf.KillIfArmed &= ~wf.Truce;
    // A local copy, because it is widened for an insane person below; writing that to war_flags
    // would change the relations of the whole group.
    u32 kos = wf.KillOnSight;
    const u32 kwo = wf.KillIfWeaponOut, karm = wf.KillIfArmed;
    const TqBool mad = insane(p_person);
    if (mad)
        kos = 0xFFFFFFFFu;
    // A sane person that already has a target looks only ahead; others look all round. This must
    // be read before PTarget is cleared further down.
    u16 flags = (!mad && p_person->PTarget != 0) ? 0 : SIGHT_ALL_ROUND;
    s32 blocks;
    if (u.CurrentWeapon != 0) {
        blocks = weapon_range_blocks(u.CurrentWeapon);
    } else {
        // With empty hands, the range is that of the weapon the person would choose. The choice is
        // undone right after, so the search itself leaves no weapon drawn.
        choose_best_weapon_for_range(p_person, INTEL_BEST_WEAPON_RANGE);
        blocks = weapon_range_blocks(u.CurrentWeapon);
        u.CurrentWeapon = 0;
    }
    s32 range = blocks * 256;
    if (range == 0)
        return false;
    // The brain level adds whole blocks of sight: level 2 with a range of 5 blocks gives 1280 +
    // 512 = 1792 map units. A level of 4 or more counts as 1, and agents get no bonus.
    s32 bonus = person_mod_brain_level(p_person);
    if (bonus >= 4)
        bonus = 1;
    if (is_agent(p_person))
        bonus = 0;
    else if (kos == 0 && kwo == 0 && karm == 0)
        return false;
    if (u.Target2 == 0)
        p_person->PTarget = 0;
    range += bonus * 256;
    const u32 player_bit = group_bit(level_def.PlayableGroups[0]);
    // In a single-player game, a sane person hostile to the player's group tries the player's
    // agents first, then the persuaded people, before the general list.
    if (!in_network_game && !mad && (kos & player_bit)) {
        if (find_target_from_players(p_person, range, flags))
            return true;
        if (find_target_from_persuaded_peeps(p_person, range, flags))
            return true;
        // If the player's group was the sole enemy, the walk through all people can be spared.
        if ((kos & ~player_bit) == 0 && kwo == 0 && karm == 0)
            return false;
    }
    const TqBool all_hostile = (is_agent(p_person) && u.Mood < -50) || mad;
    if (all_hostile)
        flags = SIGHT_ALL_ROUND;
    const u8 my_group = u.EffectiveGroup;
    const s64 limit = (s64)range * range;
    TqBool found = false;
    walk_same_type(same_type_head[STH_PEOPLE], [&](s16 i) {
        Thing *p = &things[i];
        if (p == p_person)
            return true;
        // An insane person has every bit of kos set, so its own group is fair game too. An agent
        // in a very bad mood spares its own group unless the masks name it.
        const TqBool enemy = (all_hostile && p->U.UPerson.EffectiveGroup != my_group) || enemy_by_masks(p, kos, kwo, karm);
        if (!enemy || enemy_out_of_play(p))
            return true;
        if (can_i_see_thing(p_person, p, limit, flags) == 0)
            return true;
        set_interrupt_target(p_person, p);
        found = true;
        return false;
    });
    return found;
}

s16 find_a_target(Thing *p_person)
{
    // The search reaches one block beyond the weapon's range.
    const s64 range = (s64)weapon_range_blocks(p_person->U.UPerson.CurrentWeapon) * 256 + 256;
    const s64 limit = range * range;
    s16 best = 0;
    s32 best_d = 0;
    TqBool best_targets_me = false;
    auto consider = [&](s16 i) {
        Thing *p = &things[i];
        if (p == p_person || destroyed(p) || get_target_priority(p_person, p) == 0)
            return true;
        // Flags of 0 keep the facing cone in force and leave the person's angle alone, so looking
        // for a target doesn't turn a controlled agent.
        const s32 d = can_i_see_thing(p_person, p, limit, 0);
        if (d == 0)
            return true;
        const TqBool targets_me = p->PTarget == (u32)p_person->SelfIndex;
        // A nearer candidate wins unless that would trade someone targeting this person for
        // someone who isn't. With A at 500, B at 300 targeting the person and C at 200 not
        // targeting, B replaces A and C is refused. A farther attacker does not displace a nearer
        // bystander.
        if (best == 0 || (d < best_d && (!best_targets_me || targets_me))) {
            best = i;
            best_d = d;
            best_targets_me = best_targets_me || targets_me;
        }
        return true;
    };
    walk_same_type(same_type_head[STH_PEOPLE], consider);
    walk_same_type(same_type_head[STH_MINES], consider);
    walk_same_type(same_type_head[STH_MGUNS], consider);
    // Left for other code beside the returned index; it is 0 when nothing was found.
    find_a_target_dist = best_d;
    return best;
}

void check_unlock_target(Thing *p_person)
{
    Thing *p_target = thing_in_pool(p_person->PTarget);
    if (p_target == nullptr)
        return;
    if (destroyed(p_target)) {
        // PTarget stays set here; with the flag gone, the next pass of intel_controlled_agents is
        // free to search again and overwrite it.
        p_person->Flag2 &= ~PF2_SHOOTING_TARGET;
        return;
    }
    // The difference runs from the target to the person, the reverse of the sight tests. A target
    // straight ahead therefore gives r near 1024, and values near 0 or 2047 mean it is behind.
    const s32 dx = (p_person->X >> 8) - (p_target->X >> 8), dz = (p_person->Z >> 8) - (p_target->Z >> 8);
    const s32 a = arctan(dx, -dz);
    const s32 r = ((s32)p_person->U.UPerson.Angle * 256 - a + 2048) & 2047;
    const TqBool behind = r < SIGHT_CONE_HALF || r > 2048 - SIGHT_CONE_HALF - 1;
    const s64 w = get_weapon_range(p_person);
    const TqBool far = (s64)dx * dx + (s64)dz * dz > w * w;
    if (behind || far || (p_target->Flag2 & TgF2_Unkn0002)) {
        p_person->PTarget = 0;
        p_person->Flag2 &= ~PF2_SHOOTING_TARGET;
    }
}

// The per-turn search --------------------------------------------------------------------

void person_intel(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    // A person with a second target is left alone, so the search can't replace what it is already
    // dealing with.
    if (u.Target2 != 0)
        return;
    // PF_TRIGGER survives only when both flags are set; either one alone is not enough.
    if ((p_person->Flag & (PF_SAP | PF_PLAYER_AGENT)) != (PF_SAP | PF_PLAYER_AGENT))
        p_person->Flag &= ~PF_TRIGGER;
    if (u.WeaponTurn == 0)
        find_target_from_group(p_person);
}

namespace {

TqBool intel_skips(const Thing *p)
{
    // Player agents are left out because the mood and control passes of people_intel look after
    // them.
    if (p->U.UPerson.CurrentWeapon == WEP_CLONE_DISGUISE || (p->Flag2 & INTEL_SKIP_FLAGS2)
        || (p->Flag & (PF_DESTROYED | PF_PLAYER_AGENT | PF_SUSPENDED)))
        return true;
    // In these states the person gets no search, so set_interrupt_target can't break into what it
    // is doing.
    switch (p->State) {
    case PICKUP_ITEM:
    case DROP_ITEM:
    case SHOOT_PERS_WT_BG:
    case SHOOT_BGUN_AT:
    case DIEING:
    case DEAD:
    case INIT_SAVE_VICTIM:
    case BLOCK_PERSON:
    case SCARE_PERSON:
    case PERSON_BURNING:
    case DESTROY_BUILDING:
        return true;
    default:
        return false;
    }
}

void intel_agents_by_mood(void)
{
    const u32 slots = (playable_agents < (u32)AGENTS_PER_PLAYER) ? playable_agents : (u32)AGENTS_PER_PLAYER;
    for (u32 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(ingame.PlayersMask & (1u << plyr)))
            continue;
        for (u32 slot = 0; slot < slots; slot++) {
            Thing *p = person_in_pool(players[plyr].Agents[slot]);
            // Controlled agents have their own pass, which follows the user's facing instead of
            // searching all round.
            if (p == nullptr || (p->Flag & (PF_DESTROYED | PF_CONTROLLED)))
                continue;
            const s16 mood = p->U.UPerson.Mood;
            // An agent protecting someone stays on that task while its mood is between -9 and 19.
            if (p->State == PROTECT_PERSON && mood > -10 && mood < 20)
                continue;
            // The stronger the mood in either direction, the more often the agent searches: mood 0
            // gives 102 >> 2 = 25 turns, mood 60 or -60 gives 42 >> 2 = 10. The test for a
            // positive interval keeps the modulo from dividing by zero.
            const s32 interval = (102 - (mood < 0 ? -mood : mood)) >> 2;
            if (interval > 0 && gameturn % (u32)interval == 0)
                find_target_from_group(p);
        }
    }
}

void intel_controlled_agents(void)
{
    for (u32 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(ingame.PlayersMask & (1u << plyr)))
            continue;
        const Player &pl = players[plyr];
        // DoubleMode 0 means one user. The clamp holds the count to LOCAL_USERS_MAX_COUNT, so the
        // user index stays within the per-user arrays.
        const u32 users = 1u + ((pl.DoubleMode < LOCAL_USERS_MAX_COUNT) ? pl.DoubleMode : LOCAL_USERS_MAX_COUNT - 1);
        for (u32 user = 0; user < users; user++) {
            if ((pl.UserInputs[user].ControlMode & UInpCtr_MODE_MASK) == UInpCtr_MOUSE)
                continue;
            Thing *p = person_in_pool(pl.ControlledThing[user] & 0xFFFF);
            if (p == nullptr || !(p->Flag & PF_CONTROLLED))
                continue;
            // While running or ignoring enemies, an agent can lose its target here but is not
            // given a new one.
            if (p->Flag2 & (PF2_RUNNING | PF2_IGNORE_ENEMIES)) {
                check_unlock_target(p);
                continue;
            }
            if (p->PTarget == 0)
                p->Flag2 &= ~PF2_SHOOTING_TARGET;
            // The flag holds on to the present target until check_unlock_target releases it.
            // Without the flag the choice is made afresh on each call, and a result of 0 clears
            // PTarget.
            if (p->Flag2 & PF2_SHOOTING_TARGET)
                check_unlock_target(p);
            else
                p->PTarget = (u32)find_a_target(p);
        }
    }
}

void intel_persons_in_rotation(void)
{
    const s16 head = same_type_head[STH_PEOPLE];
    if (head <= 0 || head >= THINGS_LIMIT)
        return;
    s16 i = head;
    // The position is kept as a count, not as a thing index, so it must be found again from the
    // head. If the list has become shorter than the count, the rotation starts over.
    for (u32 k = 0; k < intel_rotation; k++) {
        i = things[i].SameTypeNext;
        if (i <= 0 || i >= THINGS_LIMIT) {
            intel_rotation = 0;
            i = head;
            break;
        }
    }
    for (u32 taken = 0; taken < INTEL_PERSONS_PER_TURN; taken++) {
        if (i <= 0 || i >= THINGS_LIMIT) {
            intel_rotation = 0;
            return;
        }
        // Counted before the checks, so persons that are skipped still use up a place and can't
        // hold up the rotation.
        intel_rotation++;
        Thing *p = &things[i];
        // Read before the search, so the place in the list doesn't depend on what the search
        // changes.
        const s16 next = p->SameTypeNext;
        if (p->Type == TT_PERSON && !intel_skips(p) && p->U.UPerson.Target2 == 0) {
            p->Flag &= ~PF_TRIGGER;
            if (p->U.UPerson.WeaponTurn == 0) {
                // Target2 is 0 here, so find_target_from_group may clear PTarget. A person in
                // KILL_PERSON gets its victim back when the search finds nobody else.
                const u32 before = p->PTarget;
                find_target_from_group(p);
                if (p->State == KILL_PERSON && p->PTarget == 0)
                    p->PTarget = before;
            }
        }
        i = next;
    }
}

} // namespace

void people_intel(s32 mode)
{
    // This mode only rewinds the rotation; no searches run on that call.
    if (mode == 1) {
        intel_rotation = 0;
        return;
    }
    intel_agents_by_mood();
    intel_controlled_agents();
    intel_persons_in_rotation();
}

// Nearest searches -----------------------------------------------------------------------

s16 find_nearest_player(const Thing *p_thing)
{
    // Index 0 doubles as "none yet" and as the answer when nobody is found. The thing itself is
    // not excluded, so a member of a player's group finds itself at distance 0.
    s16 best = 0;
    u32 best_d = 0;
    for (u32 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        if (!(ingame.PlayersMask & (1u << plyr)))
            continue;
        walk_same_group(level_def.PlayableGroups[plyr], [&](s16 i) {
            const Thing *p = &things[i];
            if (destroyed(p))
                return true;
            const u32 d = near_distance(p_thing, p);
            if (best == 0 || d < best_d)
                best = i, best_d = d;
            return true;
        });
    }
    return best;
}

s16 find_nearest_from_group(Thing *p_thing, u16 group, u8 flag)
{
    // In a network game, group 0 stands for the groups of all players taking part.
    if (in_network_game && group == 0)
        return find_nearest_player(p_thing);
    // walk_same_group keeps just five bits of the number, so without this check group 33 would
    // quietly search group 1.
    if (group >= PEOPLE_GROUPS_LIMIT) {
        LqErrorLog("KRVN: %s: Group %u beyond %u\n", __func__, (unsigned)group, (unsigned)PEOPLE_GROUPS_LIMIT);
        return 0;
    }
    s16 best = 0;
    u32 best_d = 0;
    auto consider = [&](s16 i) {
        const u32 d = near_distance(p_thing, &things[i]);
        if (best == 0 || d < best_d)
            best = i, best_d = d;
    };
    walk_same_group(group, [&](s16 i) {
        const Thing *p = &things[i];
        if (!destroyed(p) && !(flag && (p->Flag & PF_PERSUADED)))
            consider(i);
        return true;
    });
    // A nonzero flag leaves persuaded persons out; with 0, those whose effective group matches are
    // added. Someone met in both walks is simply measured twice, which doesn't change the minimum.
    if (!flag)
        walk_persuaded([&](s16 i) {
            if (things[i].U.UPerson.EffectiveGroup == group)
                consider(i);
            return true;
        });
    return best;
}

s16 find_nearest_person_min(s16 x, s16 z, s32 min_dist, s32 *p_dist, u32 group_mask, s32 view_cone)
{
    // Despite its name, min_dist is compared with squared distances, so callers must pass a
    // square. The cast reads its bits as unsigned, so values above the s32 range keep their
    // meaning.
    const u64 min = (u32)min_dist;
    s16 best = 0;
    u64 best_d = 0;
    walk_same_type(same_type_head[STH_PEOPLE], [&](s16 i) {
        const Thing *p = &things[i];
        if (!(group_mask & group_bit(p->U.UPerson.EffectiveGroup)) || (p->Flag2 & PF2_FROZEN) || destroyed(p))
            return true;
        const s64 dx = (p->X >> 8) - x, dz = (p->Z >> 8) - z;
        // A negative view_cone means all round; otherwise it is the facing in units of 2048 to the
        // circle.
        if (view_cone >= 0) {
            const s32 a = arctan((s32)dx, (s32)-dz);
            const s32 r = (view_cone - a + 2048) & 2047;
            if (r > SIGHT_CONE_HALF && r < 2048 - SIGHT_CONE_HALF - 1)
                return true;
        }
        const u64 d = (u64)(dx * dx + dz * dz);
        // The bound itself is excluded: with min 10000, someone at offset 60, 80 is passed over
        // and someone at 60, 90 (11700) counts. Passing the last result's square thus finds the
        // next person farther out, and 0 leaves out anyone on the very spot.
        if (d > min && (best == 0 || d < best_d))
            best = i, best_d = d;
        return true;
    });
    // The distance handed back is squared as well, and the pointer may be null if the caller
    // doesn't need it.
    if (p_dist != nullptr)
        *p_dist = (best != 0) ? (s32)(u32)best_d : (s32)FIND_NEAREST_NONE;
    return best;
}
