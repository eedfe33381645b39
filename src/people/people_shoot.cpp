// People shoot: shot orders, the second-target attack, KILL_PERSON, range
// checks while firing and the weapon choice.
#include "people_shoot.h"

#include "command.h"
#include "control.h"
#include "cybmods.h"
#include "engincam.h"
#include "enginfacq.h"
#include "engine_records.h"
#include "game.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqsintab.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "pathfind.h"
#include "people.h"
#include "people_script.h"
#include "people_sight.h"
#include "people_vehicle.h"
#include "pepgroup.h"
#include "sound.h"
#include "sndslots.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "pathtrig.h"
#include "vehground.h"
#include "razor.h"

// The entries are matched to the members of PeopleShootHooks by position, so a new or moved member
// has to be followed here. The code below makes its sound and vehicle-trip calls through the
// changeable copy, people_shoot_hooks, which starts out equal to this table.
const PeopleShootHooks people_shoot_hooks_default = {
    play_dist_sample,
    play_dist_speech,
    stop_sample_using_heap,
    ReleaseLoopedSample,
    start_goto_vehicle,
};
PeopleShootHooks people_shoot_hooks = people_shoot_hooks_default;

namespace {

TqBool destroyed(const Thing *p) { return (p->Flag & PF_DESTROYED) != 0; }

TqBool busy_with_items_or_dying(const Thing *p)
{
    return p->State == PICKUP_ITEM || p->State == DROP_ITEM || p->State == DIEING || p->State == DEAD;
}

// Works in map units, with the low eight bits of the coordinates dropped, and ignores height. The
// result is a square, so callers compare it with range * range; an offset of 300 by 400 gives
// 250000, which is a range of 500.
s64 horizontal_dist_sq(const Thing *a, const Thing *b)
{
    const s64 dx = (b->X >> 8) - (a->X >> 8), dz = (b->Z >> 8) - (a->Z >> 8);
    return dx * dx + dz * dz;
}

void turn_to(Thing *p_person, const Thing *p_target)
{
    change_person_angle_full(p_person,
        angle_between_points(p_person->X >> 8, p_person->Z >> 8, p_target->X >> 8, p_target->Z >> 8));
}

// The attackers word of the group a target fights for.
u16 &attackers_of(const Thing *p_target) { return group_actions[p_target->U.UPerson.EffectiveGroup & 0x1F].Attackers; }

// PF3_ATTACKER and PF3_RUSH both mean that this person is counted in the group's word, because an
// attacker who starts to rush keeps its place in the count. The word also carries GUARD_ALARM_BIT,
// so the count is tested through its mask first: taking 1 from an empty count would borrow from
// the bits above it.
void drop_attacker_count(Thing *p_person, const Thing *p_target)
{
    TngUPerson &u = p_person->U.UPerson;
    if (u.Flag3 & (PF3_ATTACKER | PF3_RUSH)) {
        u16 &w = attackers_of(p_target);
        if (w & ATTACKERS_COUNT_MASK)
            w = (u16)(w - 1);
    }
    u.Flag3 &= (u8) ~(PF3_ATTACKER | PF3_RUSH);
}

// Path index 0 and indexes outside my_paths mean that there is no path, and give 0. With 5
// waypoints and an offset of 3 the result is 2, the value at which person_kill_target2 lets a
// pursuer stop and become an attacker.
s32 path_waypoints_left(const Thing *p)
{
    const s16 idx = p->U.UPerson.PathIndex;
    if (idx <= 0 || idx >= MY_PATHS_COUNT)
        return 0;
    return (s32)my_paths[idx].WayPointCount - p->PathOffset;
}

// The shooter lowers its shield and pulls the trigger; a passenger fires from its vehicle.
void open_fire(Thing *p_person)
{
    p_person->Flag &= ~(PF_SUPERSHIELD_ON | PF_SUPERSHIELD | PF_TRIGGER);
    p_person->Flag |= PF_TRIGGER;
    Thing *p_veh = vehicle_of(p_person);
    if (p_veh != nullptr)
        p_veh->Flag |= VEHICLE_FIRING_FLAG;
}

// Ends guard duty. The alert is taken off the guarded thing, which is found through Owner, and the
// guard is left without state or second target, with PF_INIT_COMMAND raised for its script.
void release_guardian(Thing *p_person)
{
    Thing *p_guarded = thing_in_pool(p_person->Owner);
    if (p_guarded != nullptr)
        p_guarded->Flag &= ~PF_GUARDIANS_ALERTED;
    p_person->Flag &= ~PF_ON_GUARD_DUTY;
    p_person->Flag |= PF_INIT_COMMAND;
    p_person->State = NONE_STATE;
    p_person->U.UPerson.Target2 = 0;
}

} // namespace

// The sign of a face number picks the table: positive numbers index game_object_faces3, negative
// ones game_object_faces4, and 0 is the ground and always passes. Face -5 is thus entry 5 of the
// second table, and passes only while next_object_face4 is above 5.
TqBool shot_face_in_use(s16 face)
{
    if (face > 0)
        return game_object_faces3 != nullptr && (u32)face < next_object_face3;
    if (face < 0)
        return game_object_faces4 != nullptr && (u32)-(s32)face < next_object_face4;
    return true;
}

// Only the listed kinds are refused; any other value passes, 0 included. thing_shoot_at_thing
// turns an order with a refused kind into a shot at the target's position.
TqBool weapon_can_target_enemy_thing(u8 kind)
{
    switch (kind) {
    case WEP_PLANTED_A:
    case WEP_PLANTED_B:
    case WEP_RAZOR_WIRE:
    case WEP_MEDIKIT:
    case WEP_AUTO_MEDIKIT:
    case WEP_RAZOR_WIRE_2:
        return false;
    default:
        return true;
    }
}

// A result of 0 means either empty hands or an index that has no thing behind it; callers can't
// tell the two apart.
u8 person_get_selected_weapon(s16 tng_idx)
{
    const Thing *p = thing_in_pool(tng_idx);
    return (p != nullptr) ? p->U.UPerson.CurrentWeapon : 0;
}

// Shot orders ----------------------------------------------------------------------------

namespace {

// A shot order at (x, at_y, z); `face` the face the point lies on, 0 the
// ground.
void shoot_at(Thing *p_person, s32 x, AltHeight at_y, s32 z, s16 face, u32 mode)
{
    s32 y = at_y.raw();
    // The trigger flags go up before the checks that follow, so an order turned away by one of
    // them still leaves them set.
    p_person->Flag |= PF_TRIGGER;
    Thing *p_veh = vehicle_of(p_person);
    if (p_veh != nullptr)
        p_veh->Flag |= VEHICLE_FIRING_FLAG;
    if (p_person->Flag & (PF_IMMUNE | PF_WEAPON_CHARGED | PF_DESTROYED))
        return;
    finalise_razor_wire(p_person);
    if (busy_with_items_or_dying(p_person))
        return;
    const s32 px = p_person->X >> 8, py = thing_fine_y(p_person).raw() >> 8, pz = p_person->Z >> 8;
    change_person_angle_full(p_person, angle_between_points(px, pz, x, z));
    // A shot at a point is marked by PF_SAP together with an empty PTarget. thing_shoot_at_thing
    // sets up the opposite pair, so the two must change together.
    p_person->PTarget = 0;
    p_person->Flag |= PF_SAP | PF_TRIGGER;
    const s32 plyr = agent_commanding_player(p_person);
    Player *p_player = plyr >= 0 ? &players[plyr] : nullptr;
    // ShotPoint keeps the point as it was ordered. It has to be stored before the next call, which
    // pulls x, y and z in to the weapon's range.
    if (p_player != nullptr) {
        p_player->ShotPoint[0] = (s16)x;
        p_player->ShotPoint[1] = (s16)y;
        p_player->ShotPoint[2] = (s16)z;
    }
    // Changes x, y and z in place. From here on they are the point within reach, and that is what
    // the aim vector, the razor wire and the path all use.
    map_limit_distance_to_target_fast(px, py, pz, &x, &y, &z, get_weapon_range(p_person));
    // An agent running its script keeps the point itself, as anybody else.
    if (p_player != nullptr) {
        player_agent_set_user_vect((u8)plyr, (s16)agent_owner_slot(p_person), x, y, z);
    } else {
        p_person->VX = x;
        p_person->VY = y;
        p_person->VZ = z;
        if (!is_agent(p_person))
            p_person->State = NONE_STATE;
    }
    const u8 kind = p_person->U.UPerson.CurrentWeapon;
    if (kind == WEP_RAZOR_WIRE || kind == WEP_RAZOR_WIRE_2) {
        // y is the point's map height here (on a face, the height on it),
        // brought within the weapon's range.
        init_lay_razor(p_person, x, AltHeight(y), z, (kind == WEP_RAZOR_WIRE_2) ? 1 : 0);
        // The path builder takes faces with the sign turned round: a shot face of 12 goes in as
        // -12. Ground points use the plain path builder instead.
        if (face != 0)
            build_navigate_path_to_face_xz(p_person, -face, x, z);
        else
            build_navigate_path(p_person, x, z, 0);
        if (p_player != nullptr)
            p_player->ShotFace = face;
    }
    if (mode & 0x1)
        set_person_animmode_run(p_person);
}

} // namespace

void thing_shoot_at_point(Thing *p_person, s32 x, AltHeight y, s32 z, u32 mode)
{
    shoot_at(p_person, x, y, z, 0, mode);
}

// The caller names a face, and the height is worked out from it. Face 0 and faces outside the
// tables are logged and dropped before any height is looked up, so an order for a ground point has
// to go through thing_shoot_at_point.
void thing_shoot_at_face_point(Thing *p_person, s32 x, s16 face, s32 z, u32 mode)
{
    if (face == 0 || !shot_face_in_use(face)) {
        LqErrorLog("KRVN: %s: Person %d shot at face %d outside the faces in use\n", "thing_shoot_at_point",
            (int)p_person->SelfIndex, (int)face);
        return;
    }
    // The face's height at the point, in fine units as the ground's.
    const FineHeight h((face > 0) ? get_height_on_face(x << 8, z << 8, (u16)face)
                                  : get_height_on_face_quad(x << 8, z << 8, (u16)-(s32)face));
    // The aim point lies SHOOT_FACE_HEIGHT above the surface. The height is converted to altitude
    // units first, because the offset is added in those units.
    shoot_at(p_person, x, fine_to_alt(h) + AltHeight(SHOOT_FACE_HEIGHT), z, face, mode);
}

void thing_shoot_at_target_position(Thing *p_person, s16 tng_idx)
{
    s16 x = 0, z = 0;
    EighthHeight y;
    get_thing_position_mapcoords(&x, &y, &z, tng_idx);
    // A shot point's height is in altitude units (`Thing.Y` >> 8), an eighth
    // of the map height.
    thing_shoot_at_point(p_person, x, eighths_to_alt(y).wrapped16(), z, 0);
}

// Locks the shot on to the thing itself when the weapon allows it and the target is within reach;
// otherwise the order becomes a shot at the target's position. Only the locked shot leaves the
// target's index in PTarget.
void thing_shoot_at_thing(Thing *p_person, s16 target)
{
    if (p_person->Flag & (PF_IMMUNE | PF_DESTROYED))
        return;
    TngUPerson &u = p_person->U.UPerson;
    Thing *p_target = thing_in_pool(target);
    if (p_target == nullptr || !weapon_can_target_enemy_thing(u.CurrentWeapon)) {
        thing_shoot_at_target_position(p_person, target);
        return;
    }
    p_person->Flag |= PF_TRIGGER;
    Thing *p_veh = vehicle_of(p_person);
    if (p_veh != nullptr)
        p_veh->Flag |= VEHICLE_FIRING_FLAG;
    finalise_razor_wire(p_person);
    if (busy_with_items_or_dying(p_person) || destroyed(p_person))
        return;
    // A passenger ordered to shoot the vehicle it sits in doesn't aim at it: the vehicle's
    // aimed-at flag is taken off and no target is set.
    if (p_veh != nullptr && p_veh == p_target) {
        p_veh->Flag &= ~VEHICLE_AIMED_AT_FLAG;
        return;
    }
    // The target's own height: a building's is kept eightfold.
    const s64 dx = (p_target->X >> 8) - (p_person->X >> 8),
              dy = (fine_to_alt(thing_height_fine(p_target)) - fine_to_alt(thing_fine_y(p_person))).raw(),
              dz = (p_target->Z >> 8) - (p_person->Z >> 8);
    const s64 range = get_weapon_range(p_person);
    // Height counts here, unlike in horizontal_dist_sq. Offsets of 300, 0 and 400 give 250000, so
    // a range of 500 still locks on, while a range of 499 falls back to a shot at the position.
    if (dx * dx + dy * dy + dz * dz > range * range) {
        thing_shoot_at_target_position(p_person, target);
        return;
    }
    p_person->Flag &= ~PF_SAP;
    p_person->Flag |= PF_TRIGGER;
    p_person->PTarget = (u32)target;
    // A thing already destroyed can still be shot at. With a weapon that can be charged, this flag
    // marks such a shot.
    if (destroyed(p_target) && weapon_can_be_charged(u.CurrentWeapon))
        p_person->Flag2 |= PF2_SHOOTING_TARGET;
    if (is_agent(p_person))
        u.ComTimer = -1;
    else
        p_person->State = NONE_STATE;
    turn_to(p_person, p_target);
}

// The second-target attack -----------------------------------------------------------------

void person_kill_target2(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    Thing *p_target = thing_in_pool(u.Target2);
    if (p_target == nullptr) {
        u.Target2 = 0;
        return;
    }
    // Adding the person's own index spreads the shouts over 128 turns, so that a crowd doesn't
    // call out in the same turn. Person 5 comes up on turn 123, as 5 + 123 = 128. The random draw
    // is made before the subtype test, so persons who don't shout advance the random sequence too.
    if (((u32)(s32)p_person->SelfIndex + gameturn) % 128 == 0) {
        const s16 r = (s16)LqRandomAnyShort();
        if (p_person->SubType == PERSON_TYPE_SHOUTER)
            people_shoot_hooks.play_dist_speech(p_person, (u16)(SMP_SHOUT_FIRST + r % 3), 127, 64, 100, 0, 3);
    }
    p_person->Flag &= ~PF_SAP;
    // A bodyguard follows the person in GotoThingIndex. It breaks off when that person ignores
    // enemies or has the shield up, and with a mood from -31 to 31 it takes over that person's
    // target while their weapon is still in its firing turn.
    if (p_person->State == PROTECT_PERSON) {
        Thing *p_owner = thing_in_pool(p_person->GotoThingIndex);
        if (p_owner != nullptr) {
            if (p_owner->Flag2 & PF2_IGNORE_ENEMIES) {
                u.Target2 = 0;
                p_person->PTarget = 0;
                return;
            }
            if (p_owner->Flag & PF_SUPERSHIELD_ON) {
                u.Target2 = 0;
                p_person->PTarget = 0;
                p_owner->Flag |= PF_SUPERSHIELD_ON | PF_SUPERSHIELD;
                return;
            }
            Thing *p_theirs = thing_in_pool((s32)p_owner->PTarget);
            if ((u.Mood > -32 && u.Mood < 32) && p_theirs != nullptr && p_owner->U.UPerson.WeaponTurn != 0) {
                u.Target2 = p_theirs->SelfIndex;
                p_person->PTarget = (u32)p_theirs->SelfIndex;
                p_target = p_theirs;
            }
        }
    }
    // Comes after the bodyguard's swap, so that a target taken over from the protected person is
    // also checked for being on the same side.
    if (p_target->U.UPerson.EffectiveGroup == u.EffectiveGroup || (p_person->Flag2 & PF2_IGNORE_ENEMIES)) {
        u.Target2 = 0;
        return;
    }
    // The state and the goto index are lent to the walk towards the target. give_up puts them
    // back, and so does the end of a turn in which the attack goes on, so a new early return
    // placed after this point has to deal with them as well.
    const s16 saved_state = p_person->State;
    const s16 saved_goto = p_person->GotoThingIndex;
    p_person->GotoThingIndex = u.Target2;
    const s64 range = get_weapon_range(p_person);
    const s64 range_sq = range * range;
    auto give_up = [&]() {
        u.Target2 = 0;
        p_person->State = saved_state;
        p_person->GotoThingIndex = saved_goto;
        p_person->Flag2 &= ~PF2_AREA_EDGE;
        if (p_person->Flag & PF_RETURN_POINT)
            peep_return_to_point(p_person);
    };
    Thing *p_veh = vehicle_of(p_person);
    const TqBool driver = p_veh != nullptr && p_veh->U.UVehicle.PassengerHead == p_person->SelfIndex;
    const TqBool in_car = p_veh != nullptr && p_veh->SubType == CAR_SUBTYPE_GROUND;
    if (in_car) {
        // A draw every turn that nothing uses; it keeps its place in the turn.
        (void)LqRandomAnyShort();
        // Only the driver steers, and the vehicle is sent towards the target's current position
        // once in 128 turns, on a turn that depends on the driver's index.
        if (driver && ((u32)(s32)p_person->SelfIndex + gameturn) % 128 == 0)
            people_shoot_hooks.start_goto_vehicle(p_veh, p_target->X >> 8, p_target->Z >> 8);
    }
    // An attacker stands and fires until the turn number is a multiple of 256 or the group's word
    // is above SHOOT_ATTACKERS_CROWD. It then becomes a rusher, which sends it back to walking at
    // the target below.
    if (u.Flag3 & PF3_ATTACKER) {
        if ((gameturn & 255) == 0 || attackers_of(p_target) > SHOOT_ATTACKERS_CROWD) {
            u.Flag3 = (u8)((u.Flag3 & ~PF3_ATTACKER) | PF3_RUSH);
            const u16 r = LqRandomAnyShort();
            // A higher brain level makes running more likely: level 0 runs in one case out of
            // four, level 1 in two out of four, and level 3 or more every time.
            if ((r & 3) < (u16)(person_mod_brain_level(p_person) + 1))
                set_person_animmode_run(p_person);
            if (is_agent(p_target))
                ingame.AgentsAttacked = 1;
        }
    } else {
        // Cleared for everybody who isn't an attacker, and set again just below for rushers. An
        // attacker keeps the flag it was given when it took up its position.
        p_person->Flag &= ~PF_PASS_THROUGH;
    }
    if (u.Flag3 & PF3_RUSH)
        p_person->Flag |= PF_PASS_THROUGH;
    s64 d;
    // Decides who walks: persons other than agents, and agents with PF3_APPROACH, unless they sit
    // in a ground car or already stand as attackers. The rest only measure the distance, and
    // beyond the weapon's range they give up unless they are on guard duty. Either way d is
    // compared as a squared distance.
    if ((!is_agent(p_person) || (u.Flag3 & PF3_APPROACH)) && !in_car && !(u.Flag3 & PF3_ATTACKER)) {
        // A passenger who isn't driving can't walk, so its distance is only measured.
        if (p_veh != nullptr && !driver)
            d = horizontal_dist_sq(p_person, p_target);
        else
            d = person_goto_person_nav(p_person);
        if (u.AreaCommand != 0 && (p_person->Flag2 & PF2_AREA_EDGE)) {
            give_up();
            return;
        }
    } else {
        d = horizontal_dist_sq(p_person, p_target);
        if (d > range_sq && !(p_person->Flag & PF_ON_GUARD_DUTY)) {
            give_up();
            return;
        }
    }
    if (destroyed(p_person))
        return;
    // A distance of 0 doesn't count as in range, and neither does one exactly equal to the range.
    TqBool in_range = d != 0 && d < range_sq;
    if (!in_range)
        p_person->Flag &= ~PF_TRIGGER;
    if (in_range && u.WeaponTurn <= 1 && p_target->State != DIEING && !destroyed(p_target)) {
        // The sight test comes last, once distance, weapon and target state have all passed. If
        // the view is blocked, the person is treated as out of range for the rest of the turn,
        // which can make it move closer.
        if (can_i_see_thing(p_person, p_target, range_sq, SIGHT_ALL_ROUND) != 0) {
            open_fire(p_person);
            // The first shot after a chase raises the alarm bit in the word of the target's group.
            // Clearing the flag keeps later shots from raising it again.
            if (u.Flag3 & PF3_CHASE_ROUTE) {
                attackers_of(p_target) |= GUARD_ALARM_BIT;
                u.Flag3 &= (u8)~PF3_CHASE_ROUTE;
            }
            // Each shot lets a person stand 2 further off, up to the maximum, while close_in takes
            // 2 away whenever the position doesn't hold.
            if (!is_agent(p_person))
                u.ComRange = (u8)((u.ComRange + 2 > SHOOT_KEEP_AWAY_MAX) ? SHOOT_KEEP_AWAY_MAX : u.ComRange + 2);
        } else {
            in_range = false;
            p_person->Flag &= ~PF_TRIGGER;
        }
    }
    // The floor is tested before the subtraction, so the unsigned byte can't wrap. One above the
    // minimum becomes the minimum, and five above becomes three above.
    auto close_in = [&]() { u.ComRange = (u8)((u.ComRange < SHOOT_KEEP_AWAY_MIN + 2) ? SHOOT_KEEP_AWAY_MIN : u.ComRange - 2); };
    if (!is_agent(p_person)) {
        // A position holds while the target is in range or the person is an attacker, but not once
        // a range check has marked the shot as blocked.
        const TqBool holds = (in_range || (u.Flag3 & PF3_ATTACKER)) && !(u.Flag3 & PF3_SHOT_BLOCKED);
        if (!holds) {
            if (u.Flag3 & PF3_RUSH) {
                close_in();
            } else {
                const s32 left = path_waypoints_left(p_person);
                // Near the end of its path the pursuer stops and is counted as an attacker: with 2
                // waypoints left at once, with 3 only on every eighth turn. The count added here
                // is the one that drop_attacker_count takes back.
                if (left == 2 || (left == 3 && (gameturn & 7) == 0)) {
                    u.Flag3 |= PF3_ATTACKER;
                    attackers_of(p_target) = (u16)(attackers_of(p_target) + 1);
                    p_person->Flag |= PF_PASS_THROUGH;
                    set_person_animmode_walk(p_person);
                } else {
                    close_in();
                }
            }
        }
    } else if (!in_range && (gameturn & 15) == 0) {
        u.Target2 = 0;
    }
    if (p_person->State == NONE_STATE)
        p_person->Flag &= ~PF_TRIGGER;
    // As d is squared, three times range_sq is about 1.73 times the range: with a range of 1000
    // the chase ends beyond about 1732. A person under a KILL_PERSON order isn't held to that
    // distance, but a destroyed target or a missing route ends its attack too.
    if (destroyed(p_target) || (p_person->Flag2 & (PF2_NO_ROUTE | PF2_TEMP_PATH))
        || (d > 3 * range_sq && saved_state != KILL_PERSON)) {
        // Must run while p_target is still at hand, since the count to lower belongs to the
        // target's group.
        drop_attacker_count(p_person, p_target);
        p_person->Flag2 &= ~PF2_NO_ROUTE;
        u.Target2 = 0;
        const Thing *p_ptarget = thing_in_pool((s32)p_person->PTarget);
        if (saved_state == KILL_PERSON && p_ptarget != nullptr && destroyed(p_ptarget))
            p_person->State = NONE_STATE;
        else
            p_person->PTarget = (p_person->InterruptTarget > 0) ? (u32)p_person->InterruptTarget : 0;
        p_person->Flag &= ~PF_TRIGGER;
        remove_path(p_person);
        // A person with a script goes back to it. One with a return point walks there first, and
        // the others start their current command afresh.
        if (!is_agent(p_person) && person_current_command(p_person) != 0) {
            if (p_person->Flag & PF_RETURN_POINT)
                peep_return_to_point(p_person);
            else
                person_init_command(p_person);
        }
        return;
    }
    if (!destroyed(p_person))
        p_person->State = saved_state;
    p_person->GotoThingIndex = saved_goto;
}

// Carries out a kill order by lending PTarget to the second-target attack for one turn, then
// reading from Target2 and PTarget how it went. Target2 is emptied again at the end, so PTarget is
// what carries the order from turn to turn.
void person_kill_person(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if (destroyed(p_person) || p_person->State == DIEING || p_person->State == DEAD)
        return;
    Thing *p_target = thing_in_pool((s32)p_person->PTarget);
    // Under a command to kill a whole group, OtherThing holds the group number. A target that has
    // changed sides is let go within 16 turns, and any target is let go on every 128th turn, which
    // is also a multiple of 16 and so gets past the outer test.
    if ((gameturn & 15) == 0 && p_target != nullptr) {
        const Command *p_cmd = person_command_checked(p_person, person_current_command(p_person), __func__);
        if (p_cmd != nullptr && p_cmd->Type == TNG_CMD_KILL_ALL_GROUP
            && (p_target->U.UPerson.EffectiveGroup != (u8)p_cmd->OtherThing || (gameturn & 127) == 0)) {
            p_person->State = NONE_STATE;
            u.Target2 = 0;
            return;
        }
    }
    if (p_target == nullptr || destroyed(p_target)) {
        p_person->State = NONE_STATE;
        return;
    }
    u.Target2 = p_target->SelfIndex;
    person_kill_target2(p_person);
    const TqBool guardian = (p_person->Flag & PF_ON_GUARD_DUTY) != 0;
    if (guardian && (p_person->Flag2 & PF2_NO_ROUTE)) {
        release_guardian(p_person);
        return;
    }
    if (u.Target2 == 0) {
        if (is_agent(p_person)) {
            p_person->State = NONE_STATE;
            p_person->Flag &= ~PF_TRIGGER;
        } else if (guardian) {
            release_guardian(p_person);
        }
    }
    // PTarget is read afresh because the attack may have replaced it, for example with the
    // interrupt target, or emptied it.
    const Thing *p_now = thing_in_pool((s32)p_person->PTarget);
    if (p_now == nullptr || destroyed(p_now)) {
        if (is_agent(p_person))
            p_person->State = NONE_STATE;
        else if (p_person->Flag & PF_ON_GUARD_DUTY)
            release_guardian(p_person);
    }
    u.Target2 = 0;
}

// Fires at PTarget from where the person stands, without walking. Nothing happens until WeaponTurn
// is down to 0, and a target that is dying, burning or destroyed is forgotten instead of shot at.
void try_and_kill_target(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    Thing *p_target = thing_in_pool((s32)p_person->PTarget);
    if (u.WeaponTurn != 0 || p_target == nullptr)
        return;
    if (p_target->State == DIEING || p_target->State == PERSON_BURNING || destroyed(p_target)) {
        p_person->PTarget = 0;
        return;
    }
    const s64 range = get_weapon_range(p_person);
    if (can_i_see_thing(p_person, p_target, range * range, SIGHT_ALL_ROUND) != 0)
        open_fire(p_person);
    else
        p_person->Flag &= ~PF_TRIGGER;
}

// The charge mark stays until the weapon has finished its firing turn and the trigger has been let
// go; either one alone isn't enough.
void process_stationary_shot(Thing *p_person)
{
    if (p_person->U.UPerson.WeaponTurn == 0 && !(p_person->Flag & PF_TRIGGER))
        p_person->Flag &= ~PF_WEAPON_CHARGED;
}

// Range checks while firing ------------------------------------------------------------------

TqBool person_has_weapon_target_within_range(Thing *p_person, Thing *p_target)
{
    if (p_target == nullptr)
        return false;
    return get_things_distance_mapcoords_fast(p_person->SelfIndex, p_target->SelfIndex)
        <= get_weapon_range(p_person) + 127 + p_target->Radius;
}

namespace {

// Out of reach: the trigger lets go (not for a directly controlled agent) and the shot counts as blocked.
void target_out_of_reach(Thing *p_person)
{
    if (!thing_is_player_agent_under_direct_control(p_person->SelfIndex))
        p_person->Flag &= ~PF_TRIGGER;
    // Mines come through here as well, and the person fields may be touched only for a person.
    if (p_person->Type == TT_PERSON)
        p_person->U.UPerson.Flag3 |= PF3_SHOT_BLOCKED;
}

} // namespace

// Keeps the trigger in step with the target in PTarget. Weapons of very short reach are left out
// altogether. A mine whose target is out of reach forgets it, while a person keeps it and only has
// the shot marked as blocked.
void check_persons_target(Thing *p_person)
{
    if (get_weapon_range(p_person) + 256 < SHOOT_CHECK_RANGE_MIN)
        return;
    Thing *p_target = thing_in_pool((s32)p_person->PTarget);
    if (p_target == nullptr || destroyed(p_target)) {
        if (p_person->Type == TT_MINE)
            p_person->PTarget = 0;
        // A controlled person keeps its trigger even though the target is gone. With a destroyed
        // target the checks below still run; only a missing one ends the method.
        if (!(p_person->Flag & PF_CONTROLLED))
            p_person->Flag &= ~PF_TRIGGER;
        if (p_target == nullptr)
            return;
    }
    if (!(p_person->Flag & (PF_TRIGGER | PF_TRIGGER_PRESSED)))
        return;
    if (things_check_same_group(p_person->SelfIndex, p_target->SelfIndex)) {
        p_person->PTarget = 0;
        p_person->Flag &= ~PF_TRIGGER;
        return;
    }
    if (!person_has_weapon_target_within_range(p_person, p_target)) {
        if (p_person->Type == TT_MINE)
            p_person->PTarget = 0;
        target_out_of_reach(p_person);
    }
}

// The same check for Target2, with a margin of 128 in place of 256. A destroyed target lets the
// trigger go here without asking who controls the person, and a target of the same group empties
// Target2, not PTarget.
void check_persons_target2(Thing *p_person)
{
    if (get_weapon_range(p_person) + 128 < SHOOT_CHECK_RANGE_MIN)
        return;
    TngUPerson &u = p_person->U.UPerson;
    Thing *p_target = thing_in_pool(u.Target2);
    if (p_target == nullptr)
        return;
    if (destroyed(p_target)) {
        p_person->Flag &= ~PF_TRIGGER;
        return;
    }
    if (!(p_person->Flag & (PF_TRIGGER | PF_TRIGGER_PRESSED)))
        return;
    if (things_check_same_group(p_person->SelfIndex, p_target->SelfIndex)) {
        u.Target2 = 0;
        p_person->Flag &= ~PF_TRIGGER;
        return;
    }
    if (!person_has_weapon_target_within_range(p_person, p_target))
        target_out_of_reach(p_person);
}

// Weapon choice ------------------------------------------------------------------------------

void check_weapon(Thing *p_person, s32 range)
{
    (void)range;
    if (p_person->State == PERSON_BURNING || p_person->U.UPerson.CurrentWeapon != 0)
        return;
    // The choice is made for a fixed range, not for the one passed in. CurrentWeapon is read again
    // afterwards because the person may have nothing to take out.
    choose_best_weapon_for_range(p_person, INTEL_BEST_WEAPON_RANGE);
    if (p_person->U.UPerson.CurrentWeapon != 0)
        set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
}

void get_weapon_out(Thing *p_person)
{
    if (p_person->U.UPerson.CurrentWeapon != 0)
        return;
    choose_best_weapon_for_range(p_person, INTEL_BEST_WEAPON_RANGE);
    if (p_person->U.UPerson.CurrentWeapon != 0)
        switch_person_anim_mode(p_person, gun_out_anim(p_person, 0));
}

void person_weapons_update_previous(Thing *p_person)
{
    if (agent_owner_player(p_person) >= 0)
        player_agent_update_prev_weapon((u8)agent_owner_player(p_person), agent_owner_slot(p_person));
}

void person_weapons_reset_previous(Thing *p_person)
{
    if (agent_owner_player(p_person) >= 0)
        player_agent_reset_prev_weapon((u8)agent_owner_player(p_person), agent_owner_slot(p_person));
}

void ASM_stop_looped_weapon_sample(Thing *p_person, u8 weapon)
{
    if (!(p_person->Flag2 & PF2_FIRE_SOUND_LOOP))
        return;
    // The uzi and minigun loops have a sample number for each agent slot, so stopping one agent's
    // loop leaves the others playing. The flamer has a single number. The flag is cleared only
    // when one of these three weapons was named.
    const s16 s = (s16)agent_slot_or_0(p_person);
    const s16 self = p_person->SelfIndex;
    switch (weapon) {
    case WEP_UZI:
        people_shoot_hooks.release_looped_sample(self, (s16)(SMP_UZI_LOOP + s));
        break;
    case WEP_MINIGUN:
        people_shoot_hooks.release_looped_sample(self, (s16)(SMP_MINIGUN_LOOP + s));
        people_shoot_hooks.play_dist_sample(p_person, (s16)(SMP_MINIGUN_WIND_DOWN + s), 127, 64, 100, 0, 1);
        break;
    case WEP_FLAMER:
        people_shoot_hooks.release_looped_sample(self, SMP_FLAMER_LOOP);
        break;
    default:
        return;
    }
    p_person->Flag2 &= ~PF2_FIRE_SOUND_LOOP;
}

// Returns 3 when nothing was selected, 2 with a weapon in hand and 1 with empty hands. Mode 0
// toggles: asking for the uzi while holding it puts it away and returns 1. Mode 2 takes the weapon
// out in any case, mode 3 stops after ending the wire and the sound, and other modes put the
// weapon away.
s32 thing_select_specific_weapon(Thing *p_person, u8 weapon, u32 mode)
{
    TngUPerson &u = p_person->U.UPerson;
    if (destroyed(p_person))
        return 3;
    if (current_map == SHOOT_FREE_MAP && weapon == WEP_AIR_STRIKE) {
        people_shoot_hooks.play_dist_sample(p_person, SMP_WEAPON_REFUSED, 127, 64, 100, 0, 3);
        u.CurrentWeapon = 0;
        return 3;
    }
    finalise_razor_wire(p_person);
    // Has to come before CurrentWeapon changes, since the old weapon decides which loop is
    // released.
    stop_looped_weapon_sample(p_person, u.CurrentWeapon);
    if (mode == 3 || !person_carries_weapon(p_person, weapon))
        return 3;
    const TqBool take_out = (mode == 2) || (mode == 0 && u.CurrentWeapon != weapon);
    if (take_out) {
        u.CurrentWeapon = weapon;
        switch_person_anim_mode(p_person, gun_out_anim(p_person, 0));
    } else {
        if (agent_commanded_by_player(p_person) && u.CurrentWeapon != 0)
            person_weapons_update_previous(p_person);
        u.CurrentWeapon = 0;
        switch_person_anim_mode(p_person, 0);
    }
    p_person->Speed = calc_person_speed(p_person);
    return (u.CurrentWeapon != 0) ? 2 : 1;
}

s32 thing_select_best_weapon_for_range(Thing *p_person, s32 range)
{
    choose_best_weapon_for_range(p_person, range);
    set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
    p_person->Speed = calc_person_speed(p_person);
    return (p_person->U.UPerson.CurrentWeapon != 0) ? 2 : 1;
}

s32 thing_deselect_weapon(Thing *p_person)
{
    if (agent_commanded_by_player(p_person))
        person_weapons_update_previous(p_person);
    p_person->U.UPerson.CurrentWeapon = 0;
    set_person_anim_mode(p_person, gun_out_anim(p_person, 0));
    p_person->Speed = calc_person_speed(p_person);
    return 1;
}

// Steps through the carried weapons from the current one and returns 0, empty hands, on running
// off either end. Weapon k is bit k - 1: holding 3 and carrying 3 and 6, a direction of 1 passes 4
// and 5 and returns 6, and the next call from 6 returns 0. Stepping down from 0 starts at the last
// weapon.
u8 ASM_select_new_weapon(Thing *p_person, s32 direction)
{
    finalise_razor_wire(p_person);
    const u8 current = p_person->U.UPerson.CurrentWeapon;
    s32 k = current + direction;
    if (k < 0)
        k = WEAPON_DEFS_COUNT - 1;
    // WEP_ALWAYS_HELD is masked out, so the player can't step on to it.
    const u32 carried = p_person->U.UPerson.WeaponsCarried & ~(1u << (WEP_ALWAYS_HELD - 1));
    for (s32 steps = 0; steps < 32; steps++) {
        if (k < 1 || k > WEAPON_DEFS_COUNT - 1)
            return 0;
        // The limit of 31 keeps the shift inside the 32-bit word.
        if (k <= 31 && (carried & (1u << (k - 1))))
            return (u8)k;
        k += direction;
    }
    return current;
}

// Clears up before a change of weapon and leaves the change itself to the caller. It has to run
// while CurrentWeapon still holds the old weapon, because that is what is stored as the player's
// previous one. The loops are all released, whichever weapon was firing.
void ASM_peep_change_weapon(Thing *p_person)
{
    const s16 self = p_person->SelfIndex;
    if (p_person->Flag & PF_TRIGGER_PRESSED) {
        people_shoot_hooks.stop_sample_using_heap(self, SMP_CHARGE_HUM);
        people_shoot_hooks.stop_sample_using_heap(self, SMP_CHARGE_FULL);
    }
    if (p_person->Flag2 & PF2_FIRE_SOUND_LOOP) {
        const s16 s = (s16)agent_slot_or_0(p_person);
        people_shoot_hooks.release_looped_sample(self, (s16)(SMP_UZI_LOOP + s));
        people_shoot_hooks.release_looped_sample(self, (s16)(SMP_MINIGUN_LOOP + s));
        people_shoot_hooks.release_looped_sample(self, SMP_FLAMER_LOOP);
        p_person->Flag2 &= ~PF2_FIRE_SOUND_LOOP;
    }
    if (agent_commanding_player(p_person) >= 0 && p_person->U.UPerson.CurrentWeapon != 0)
        players[agent_commanding_player(p_person)].PreviousWeapon[agent_owner_slot(p_person)] = p_person->U.UPerson.CurrentWeapon;
}

// Mood and spread ------------------------------------------------------------------------------

s16 limit_mood(Thing *p_person, s16 mood)
{
    // The pointer must lie inside the pool and past its first slot. A MaxStamina of 0 also gives
    // 0, which keeps the division below from failing.
    if (p_person == nullptr || p_person <= &things[0] || p_person >= &things[THINGS_LIMIT]
        || p_person->U.UPerson.MaxStamina == 0)
        return 0;
    // The mood's span shrinks with stamina: at half stamina it is half of SHOOT_MOOD_LIMIT_SCALE
    // either way. Multiplying before dividing keeps the whole-number division from cutting the
    // fraction to 0.
    const s32 limit = SHOOT_MOOD_LIMIT_SCALE * p_person->U.UPerson.Stamina / p_person->U.UPerson.MaxStamina;
    if (mood < -limit)
        return (s16)-limit;
    if (mood > limit)
        return (s16)limit;
    return mood;
}

// Any strong mood widens the spread, whichever its sign, and each arms level narrows it by 16. A
// mood of -40 with arms level 2 gives 40 + 60 - 32 = 68.
s32 calc_person_heavy_weapon_spread(Thing *p_person)
{
    const s32 mood = p_person->U.UPerson.Mood;
    return (mood < 0 ? -mood : mood) + 60 - 16 * person_mod_arms_level(p_person);
}
