// People's small orders: walking to a spot to plant a mine and the planted
// mine item, walking into range of a building and firing at it until it
// falls, staying next to a person to block or scare it (firing when it is
// seen), and following a person. What a planted mine does then is the mine
// code's.
#include "people_orders.h"

#include "lqlog.h"
#include "pathfind.h"
#include "people.h"
#include "people_goto.h"
#include "people_items.h"
#include "people_sight.h"
#include "people_vehicle.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "pathtrig.h"
#include "razor.h"

// Starts and steps a person's small orders. Each start writes the order into the person's State,
// target and walk fields, and a step function then advances it from those fields alone. The
// walking code reports its end by leaving State at NONE_STATE, so a step that must go on after
// arrival writes its own State back. Planting goes from a walk to a drop, and plant_mine then
// turns the weapon into an item on the ground. The calls in the hooks table go through
// people_orders_hooks, never straight to the functions named here.
const PeopleOrdersHooks people_orders_hooks_default = {
    person_goto_point,
    person_goto_person_nav,
    can_i_see_thing,
    can_i_see_building,
    get_weapon_range,
    get_weapon_out,
    build_navigate_path,
    build_navigate_path_to_face_xz,
    give_take_me_weapon,
    set_player_weapon_turn,
    finalise_razor_wire,
};
// The working copy that the code calls through; assigning the default table to it brings the
// normal calls back.
PeopleOrdersHooks people_orders_hooks = people_orders_hooks_default;

namespace {

// The trigger pulled; a passenger fires from its vehicle.
void pull_trigger(Thing *p_person)
{
    p_person->Flag |= PF_TRIGGER;
    Thing *p_vehicle = vehicle_of(p_person);
    if (p_vehicle != nullptr)
        p_vehicle->Flag |= VEHICLE_PASSENGER_FIRES;
}

// Sight limits are passed squared. The product is taken in 64 bits because a range of 50000 gives
// 2,500,000,000, which a signed 32-bit value cannot hold.
s64 weapon_range_sq(Thing *p_person)
{
    const s64 range = people_orders_hooks.get_weapon_range(p_person);
    return range * range;
}

// The shared part of the planting orders: false when nothing is started.
TqBool start_plant_walk(Thing *p_person, s32 x, s32 z, s32 face)
{
    TngUPerson &u = p_person->U.UPerson;
    // PF2_NO_ROUTE has to be cleared before the route is built, since the test after it must
    // report on this route and not on an earlier one.
    p_person->Flag2 &= ~(PF2_NO_ROUTE | PF2_TEMP_PATH);
    remove_path(p_person);
    // A face of 0 takes the plain route to x, z; any other face is handed over with its sign
    // turned, so 12 goes in as -12.
    if (face != 0)
        people_orders_hooks.build_navigate_path_to_face_xz(p_person, -face, x, z);
    else
        people_orders_hooks.build_navigate_path(p_person, x, z, 0);
    if (p_person->Flag2 & PF2_NO_ROUTE)
        return false;
    // State changes only once a route exists. A failed start keeps the old State, but the old path
    // is already gone by then.
    p_person->State = GO_PLANT_MINE;
    u.ComTimer = -1;
    p_person->SubState = 0;
    u.ComRange = 1;
    p_person->Flag2 |= PF2_NO_PLANT;
    u.GotoX = (s16)x;
    u.GotoZ = (s16)z;
    return true;
}

// A person that stays by its target (block, scare, follow): the walk towards
// it, and whether it has just ended next to the target.
TqBool keep_by_target(Thing *p_person, s16 state)
{
    // The walk runs before State is looked at: NONE_STATE means it ended this turn. State is then
    // put back, so the order survives the arrival and the next turn walks again if the target has
    // moved.
    people_orders_hooks.person_goto_person_nav(p_person);
    if (p_person->State == NONE_STATE) {
        p_person->State = state;
        return true;
    }
    // The walk handed itself over to a walk of its own because the target
    // moved away: the order walks on from a fresh start, as its start left it
    // (a new route towards where the target is now).
    if (p_person->State == GOTO_PERSON) {
        p_person->State = state;
        p_person->SubState = 0;
        p_person->U.UPerson.ComTimer = -1;
    }
    return false;
}

// The target a block or scare fires at: the person the order names, while
// its slot still holds a person.
Thing *order_target(const Thing *p_person)
{
    Thing *p_target = thing_in_pool(p_person->GotoThingIndex);
    return (p_target != nullptr && p_target->Type == TT_PERSON) ? p_target : nullptr;
}

void person_block_or_scare(Thing *p_person, s16 state)
{
    Thing *p_target = order_target(p_person);
    if (p_target == nullptr) {
        p_person->State = NONE_STATE;
        return;
    }
    // keep_by_target must stay first in this condition, because it does the walking. The sight
    // test and the shot follow only on a turn when the walk has ended.
    if (keep_by_target(p_person, state)
        && people_orders_hooks.can_i_see_thing(p_person, p_target, weapon_range_sq(p_person), SIGHT_ALL_ROUND) != 0)
        pull_trigger(p_person);
    // Tested last, because keep_by_target may just have written the order's State back and would
    // undo an earlier NONE_STATE.
    if (p_target->State == DEAD)
        p_person->State = NONE_STATE;
}

s32 init_block_or_scare(Thing *p_person, s16 target, s16 state, s16 timer2)
{
    TngUPerson &u = p_person->U.UPerson;
    // Target 0 means nobody: the order is refused, and whatever the person was doing ends too.
    if (target == 0) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    // The index is stored twice. The walk and order_target go by GotoThingIndex, while PTarget
    // names the same person as the target.
    p_person->GotoThingIndex = target;
    p_person->PTarget = (u32)target;
    p_person->State = state;
    u.ComTimer = -1;
    u.ComRange = BLOCK_COM_RANGE;
    u.Timer2 = u.StartTimer2 = timer2;
    p_person->SubState = 0;
    people_orders_hooks.get_weapon_out(p_person);
    return StCh_ACCEPTED;
}

} // namespace

// --- Mines.

void person_init_plant_mine(Thing *p_person, s32 x, s32 y, s32 z, s32 face)
{
    (void)y;
    if (p_person->Flag & (PF_SLEEPING | PF_DESTROYED | PF_WEAPON_CHARGED))
        return;
    start_plant_walk(p_person, x, z, face);
}

void person_init_plant_mine_fast(Thing *p_person, s32 x, s32 y, s32 z, s32 face)
{
    (void)y;
    if (p_person->Flag & (PF_SLEEPING | PF_DESTROYED | PF_WEAPON_CHARGED))
        return;
    // Running is switched on only when a walk was started, so a refused order leaves the way of
    // moving alone.
    if (start_plant_walk(p_person, x, z, face))
        set_person_animmode_run(p_person);
}

void person_go_plant_mine(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    people_orders_hooks.person_goto_point(p_person);
    if (p_person->State != NONE_STATE)
        return;
    // The weapon is checked on arrival, not when the order is given. If it is not one for
    // planting, State stays NONE_STATE and the order ends without a mine.
    person_init_plant_mine_where_standing(p_person, u.CurrentWeapon);
    if (is_agent(p_person))
        people_orders_hooks.set_player_weapon_turn(p_person, u.WeaponTurn);
}

StateChangeResult person_init_plant_mine_where_standing(Thing *p_person, u8 kind)
{
    TngUPerson &u = p_person->U.UPerson;
    if (!weapon_is_for_planting(kind)) {
        LqWarnLog("KRVN: %s: Weapon %s is not desgined for planting\n", __func__, weapon_codename(kind));
        return StCh_UNATTAIN;
    }
    person_init_drop(p_person, kind);
    // The drop reports success only through State. Energy and the refire delay are charged after
    // this test, so a denied drop costs nothing.
    if (p_person->State != DROP_ITEM)
        return StCh_DENIED;
    p_person->Flag2 |= PF2_NO_PLANT;
    u.WeaponEnergy = (s16)(u.WeaponEnergy - weapon_defs[kind].EnergyUsed);
    u.WeaponTurn = weapon_defs[kind].ReFireDelay;
    return StCh_ACCEPTED;
}

void plant_mine(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const u16 kind = (u16)u.TempWeapon;
    SimpleThing *p_mine = create_item(p_person->X >> 8, fine_to_alt(thing_fine_y(p_person)), p_person->Z >> 8,
        FRAME_DROPPED_ITEM, kind);
    // With no item created nothing is taken from the person, who keeps the weapon.
    if (p_mine == nullptr)
        return;
    p_mine->Timer1 = p_mine->StartTimer1 = PLANTED_MINE_FUSE;
    p_mine->U.UEffect.Owner = p_person->SelfIndex;
    p_mine->U.UEffect.Age = PLANTED_MINE_ARMING;
    p_mine->U.UEffect.ItemFace = u.OnFace;
    // The weapon is taken before CurrentWeapon and WeaponsCarried are read below, because this
    // call can change both.
    people_orders_hooks.give_take_me_weapon(p_person, kind, -1, p_mine->SelfIndex);
    const u8 current = u.CurrentWeapon;
    // Kind n is held in bit n - 1, so kind 5 is bit 4. The tests for 0 and for the upper end come
    // first to keep the shift count valid.
    const TqBool still_carried = current != 0 && current <= WEAPON_TYPES_COUNT
        && ((u.WeaponsCarried >> (current - 1)) & 1) != 0;
    if (!still_carried) {
        if (is_agent(p_person) && !(p_person->Flag2 & PF2_EXECUTING_COMMANDS))
            person_weapons_reset_previous(p_person);
        u.CurrentWeapon = 0;
    }
    p_mine->Radius = PLANTED_MINE_RADIUS;
}

// --- Building destruction.

s32 person_init_destroy_building(Thing *p_person, s32 x, s32 z, s16 building)
{
    TngUPerson &u = p_person->U.UPerson;
    p_person->GotoThingIndex = building;
    p_person->State = DESTROY_BUILDING;
    u.ComTimer = -1;
    p_person->PTarget = (u32)building;
    p_person->SubState = 0;
    u.Timer2 = u.StartTimer2 = DESTROY_TIMER2;
    remove_path(p_person);
    people_orders_hooks.get_weapon_out(p_person);
    const s32 steps = people_orders_hooks.get_weapon_range(p_person) / ORDER_RANGE_UNIT;
    // Stops at two thirds of the weapon's range: 1536 map units are 24 steps, giving 16.
    // Multiplying before dividing matters, as 2 / 3 alone is 0. A weapon deployed at the wielder's
    // position, used on foot, takes all 24.
    s32 range = steps * 2 / 3;
    if (!(p_person->Flag & PF_IN_VEHICLE) && weapon_is_deployed_at_wielder_pos(u.CurrentWeapon))
        range = steps;
    // Adds a step for a fast mover: Speed 16129 is the first value to give 1.
    range += (p_person->Speed + 255) / 16384;
    if (range < DESTROY_RANGE_MIN)
        range = DESTROY_RANGE_MIN;
    // ComRange has 8 bits; without the cap 260 would be stored as 4.
    u.ComRange = (u8)(range > 255 ? 255 : range);
    u.GotoX = (s16)x;
    u.GotoZ = (s16)z;
    return StCh_ACCEPTED;
}

void person_destroy_building(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    if ((p_person->Flag & (PF_TRIGGER | PF_TRIGGER_PRESSED)) && u.WeaponTimer > DESTROY_CHARGE_RELEASE)
        p_person->Flag &= ~PF_TRIGGER;
    const s64 dx = (p_person->X >> 8) - u.GotoX, dz = (p_person->Z >> 8) - u.GotoZ;
    const s64 reach = (s64)u.ComRange * ORDER_RANGE_UNIT;
    // With ComRange 4 the reach is 256 map units; offsets of 200 and 150 give 62500 against 65536,
    // which is near. The answer is taken before the walk, so a person who arrives this turn fires
    // on a later one.
    const TqBool near = dx * dx + dz * dz < reach * reach;
    if (!near)
        people_orders_hooks.person_goto_point(p_person);
    Thing *p_building = thing_in_pool((s32)p_person->PTarget);
    if (p_person->PTarget == 0 || p_building == nullptr) {
        p_person->State = NONE_STATE;
        p_person->Flag &= ~PF_TRIGGER;
        return;
    }
    const TqBool standing = !(p_building->Flag & TngF_Destroyed);
    if (near && u.WeaponTurn == 0 && standing) {
        if (people_orders_hooks.can_i_see_building(p_person, p_building, weapon_range_sq(p_person), SIGHT_ALL_ROUND)
            > 0) {
            // pull_trigger sets PF_TRIGGER again at once; what lasts is that both shield flags are
            // dropped for the shot.
            p_person->Flag &= ~(PF_SUPERSHIELD | PF_SUPERSHIELD_ON | PF_TRIGGER);
            pull_trigger(p_person);
            // A clear view widens the stopping distance, 8 to 10, up to 20. A start value above
            // that, such as 24, comes down to 20.
            u.ComRange = (u8)(u.ComRange + DESTROY_RANGE_STEP > DESTROY_RANGE_MAX ? DESTROY_RANGE_MAX
                                                                                 : u.ComRange + DESTROY_RANGE_STEP);
        } else {
            p_person->Flag &= ~PF_TRIGGER;
            // No view: the distance shrinks so the next turns walk closer. 8 becomes 6, and 3 or 2
            // becomes 2.
            u.ComRange = (u8)(u.ComRange > DESTROY_RANGE_MIN + 1 ? u.ComRange - DESTROY_RANGE_STEP : DESTROY_RANGE_MIN);
        }
    }
    // A finished walk does not finish the order while the building stands. The destroyed test must
    // come after this, or State would be set back.
    if (p_person->State == NONE_STATE) {
        p_person->State = DESTROY_BUILDING;
        p_person->Flag &= ~PF_TRIGGER;
    }
    if (!standing) {
        p_person->State = NONE_STATE;
        p_person->Flag &= ~PF_TRIGGER;
    }
}

// --- Blocking and scaring.

s32 person_init_block_person(Thing *p_person, s16 target)
{
    return init_block_or_scare(p_person, target, BLOCK_PERSON, BLOCK_TIMER2);
}

s32 person_init_scare_person(Thing *p_person, s16 target)
{
    return init_block_or_scare(p_person, target, SCARE_PERSON, SCARE_TIMER2);
}

void person_block_person(Thing *p_person) { person_block_or_scare(p_person, BLOCK_PERSON); }

void person_scare_person(Thing *p_person) { person_block_or_scare(p_person, SCARE_PERSON); }

// --- Following.

s32 person_init_cmd_follow_person(Thing *p_person, s16 target)
{
    TngUPerson &u = p_person->U.UPerson;
    if (target == 0) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    p_person->GotoThingIndex = target;
    p_person->State = FOLLOW_PERSON;
    u.ComTimer = -1;
    u.ComRange = FOLLOW_COM_RANGE;
    u.Timer2 = u.StartTimer2 = FOLLOW_TIMER2;
    p_person->SubState = 0;
    return StCh_ACCEPTED;
}

void person_follow_person(Thing *p_person)
{
    const Thing *p_target = thing_in_pool(p_person->GotoThingIndex);
    if (p_target == nullptr || thing_is_destroyed(p_person->GotoThingIndex)) {
        p_person->State = NONE_STATE;
        return;
    }
    keep_by_target(p_person, FOLLOW_PERSON);
    // Asked again after the walk, since keep_by_target may have restored FOLLOW_PERSON for a
    // target that is now destroyed.
    if (thing_is_destroyed(p_person->GotoThingIndex))
        p_person->State = NONE_STATE;
}

void person_init_follow_person(Thing *p_person, Thing *p_other)
{
    TngUPerson &u = p_person->U.UPerson;
    if (p_other == nullptr || (p_person->Flag & (PF_DESTROYED | PF_WEAPON_CHARGED)))
        return;
    // Razor wire being laid is finished off before State is overwritten by the walk.
    if (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE)
        people_orders_hooks.finalise_razor_wire(p_person);
    // This start uses the plain walk's State instead of FOLLOW_PERSON, and its ComRange is 4 steps
    // where the command's is 1.
    p_person->State = GOTO_PERSON;
    u.ComTimer = -1;
    u.ComRange = FOLLOW_ORDER_COM_RANGE;
    u.Timer2 = u.StartTimer2 = FOLLOW_TIMER2;
    p_person->SubState = 0;
    p_person->Timer1 = p_person->StartTimer1 = FOLLOW_ORDER_TIMER1;
    p_person->GotoThingIndex = p_other->SelfIndex;
    goto_chase_forget_vehicle_health(p_person);
}
