// People in vehicles: the passenger list kept on a vehicle, boarding and
// getting out (the free spot beside the vehicle, what a wreck does to its
// passengers), walking to a vehicle and waiting in it, and the train and
// ferry commands of level scripts. How vehicles drive and carry their
// passengers along is the vehicle code's.
#include "people_vehicle.h"

#include "calendar.h"
#include "command.h"
#include "game.h"
#include "lqlog.h"
#include "lqsintab.h"
#include "map.h"
#include "options.h"
#include "pathfind.h"
#include "people.h"
#include "people_death.h"
#include "people_script.h"
#include "person_move.h"
#include "search.h"
#include "vehicle.h"
#include "vehtraffic.h"
#include "weapon.h"
#include "pathtrig.h"
#include "vehground.h"
#include "razor.h"

// Moves persons between the map's cell chains and a vehicle's linked list of passengers, keeping
// flags, position and group in step. An order or command to board a parked vehicle sets a state
// and a goal; the state's handler then walks the person there and boards through
// person_enter_vehicle. Getting out runs from person_try_leave_vehicle, which chooses by vehicle
// kind, to person_leave_vehicle, while ferries have their own way off. PassengerHead, the persons'
// LinkPassenger and PF_IN_VEHICLE are the shared state: list and flag have to change together.
// Walking, death, landing and command starts are reached through the hook table.
const PeopleVehicleHooks people_vehicle_hooks_default = {
    person_goto_point,
    set_person_dead,
    start_landing,
    person_init_command,
    build_navigate_path_to_face,
    finalise_razor_wire,
};
// The working copy of the table. The functions below call through it without testing for null, so
// a replaced entry takes effect at the next call and has to be a valid function.
PeopleVehicleHooks people_vehicle_hooks = people_vehicle_hooks_default;

namespace {

// Index 0 is refused because it marks the end of a passenger list. Both upper limits must hold
// before the index may be used on the things array.
TqBool passenger_index_ok(s32 idx) { return idx >= 1 && idx <= PASSENGER_INDEX_LAST && idx < THINGS_LIMIT; }

const char *pname(const Thing *p_person) { return person_type_name(p_person->SubType); }

TqBool debug_boarding(void) { return (debug_log_things & 0x1) != 0; }

void log_cannot_enter(const char *fn, const Thing *p_person, const Thing *p_vehicle)
{
    if (!debug_boarding())
        return;
    LqDbgLog("KRVN: %s: Person %s %d state %d.%d cannot enter %s %d state %d.%d\n", fn, pname(p_person),
        (int)p_person->SelfIndex, (int)p_person->State, (int)p_person->SubState,
        vehicle_type_name(p_vehicle->SubType), (int)p_vehicle->SelfIndex, (int)p_vehicle->State,
        (int)p_vehicle->SubState);
}

// A ship waiting at a dock that has stopped.
TqBool ship_waits_stopped(const Thing *p_vehicle)
{
    return p_vehicle->SubType == SubTT_VEH_SHIP && p_vehicle->U.UVehicle.WaitingAtStop != 0
        && p_vehicle->Speed == 0;
}

// Asks a vehicle to stop unless it is in one of the states given.
void ask_to_stop_unless(Thing *p_vehicle, std::initializer_list<s16> busy)
{
    // A state in the list means the vehicle's present activity is left alone; overwriting it with
    // PVSt_STOP_ASAP would cut it short.
    for (s16 s : busy)
        if (p_vehicle->State == s)
            return;
    p_vehicle->State = PVSt_STOP_ASAP;
}

// Whether the command after the current one of a scripted person walks to a point.
TqBool next_command_walks(const Thing *p_person)
{
    // A person without a script (an agent under its player's hand among
    // them) has no current command.
    if (p_person->U.UPerson.ComHead == 0 || person_current_command(p_person) == 0)
        return false;
    const Command *p_cur = person_command_checked(p_person, person_current_command(p_person), __func__);
    if (p_cur == nullptr)
        return false;
    // The last command of a script has no usable successor, and the null test below then counts as
    // not walking.
    const Command *p_next = person_command_checked(p_person, p_cur->Next, __func__);
    if (p_next == nullptr)
        return false;
    return p_next->Type == TNG_CMD_GO_TO_POINT || p_next->Type == TNG_CMD_GOTOPOINT_FACE
        || p_next->Type == TNG_CMD_RUN_TO_POINT;
}

// Looks for a free spot beside the vehicle; true with the offset found. The
// offset of the last candidate tried is left in (dx, dz) either way.
TqBool find_leave_spot(Thing *p_person, const Thing *p_vehicle, s32 *p_dx, s32 *p_dz)
{
    *p_dx = *p_dz = 0;
    // A flyer higher above the ground than FLYER_LEAVE_HEIGHT offers no spot at all, and the
    // offset stays (0, 0).
    if (p_vehicle->SubType == SubTT_VEH_FLYING) {
        const FineHeight ground = alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8));
        if (thing_fine_y(p_vehicle) - ground > FineHeight(FLYER_LEAVE_HEIGHT))
            return false;
    }
    const s32 heading = p_vehicle->U.UVehicle.Heading;
    const s32 radius = p_vehicle->Radius;
    for (s32 a = LEAVE_ANGLE_FIRST; a < LEAVE_ANGLE_END; a += LEAVE_ANGLE_STEP) {
        // Candidates inside the gap are skipped by jumping to its end, so the angle tried next is
        // the gap's end itself and not a multiple of the step.
        if (a >= LEAVE_ANGLE_GAP_START && a < LEAVE_ANGLE_GAP_END)
            a = LEAVE_ANGLE_GAP_END;
        // Angles are relative to the vehicle's heading and wrap at 2048 to the circle: heading
        // 2000 with a = 100 gives 2100 & 0x7FF = 52.
        const s32 angle = (heading + a) & 0x7FF;
        // Sine and cosine are scaled by 65536, and the 64-bit product keeps a large radius from
        // overflowing. With radius 100, angle 0 gives (0, -100) and angle 512, a quarter turn,
        // gives (100, 0), both in map units.
        const s32 dx = (s32)(((s64)radius * lq_sin(angle)) / 65536);
        const s32 dz = (s32)(-((s64)radius * lq_cos(angle)) / 65536);
        *p_dx = dx, *p_dz = dz;
        // The range test comes first so that the collision tests below are not asked about a place
        // off the map.
        if (!map_coords_in_range((p_person->X >> 8) + dx, (p_person->Z >> 8) + dz))
            continue;
        if (check_ground_unkn01(p_person, dx, dz))
            continue;
        // The sense is reversed here: a zero result rejects the candidate, while in the
        // neighbouring tests a nonzero one does.
        if (vector_in_way(p_person, dx, dz) == 0)
            continue;
        if (check_col_collision_when_moved_by(p_person, dx, dz) != 0)
            continue;
        if (thing_collide_with_thing_when_moved_by(p_person, dx, dz) != 0)
            continue;
        return true;
    }
    return false;
}

// What leaving a destroyed vehicle does to a person who got out.
void hurt_by_wreck(Thing *p_person, const Thing *p_vehicle, TqBool spot)
{
    // Thrown clear onto open ground the person is hurt; otherwise killed.
    TqBool thrown_clear = false;
    // Positions hold 256 steps to the map unit and 256 units to the tile, hence the shift by 16.
    // The person has already been put down, so this is the landing tile and not the vehicle's.
    const s32 tx = p_person->X >> 16, tz = p_person->Z >> 16;
    if (spot && map_tile_in_range(tx, tz))
        thrown_clear = (map_element(tx, tz)->Flags2 & MEF2_Unkn01) == 0;
    if (thrown_clear) {
        // Being thrown clear can still kill when health is no more than WRECK_HURT. A survivor is
        // knocked out by person_go_sleep unless it is an agent, who stays awake.
        p_person->Health = (s16)(p_person->Health - WRECK_HURT);
        if (p_person->Health <= 0)
            people_vehicle_hooks.set_person_dead(p_person, DEATH_BLOWN_UP);
        else if (!is_agent(p_person))
            person_go_sleep(p_person);
        return;
    }
    // The kill is credited before the death is carried out, and only in a network game with a
    // known destroyer. Deaths in the thrown clear branch above do not pass here.
    const s16 destroyer = vehicle_destroyer(p_vehicle);
    if (in_network_game && destroyer != 0)
        stats_mp_add_person_kills_person(destroyer, p_person->SelfIndex);
    people_vehicle_hooks.set_person_dead(p_person, DEATH_BLOWN_UP);
}

// Puts a person who left a vehicle down at (x, z): ground height there, back
// on the map unless kept off it. A person still on a cell's chain (one on
// foot told to leave) leaves that chain first, so that it is on one only.
void put_down(Thing *p_person, s32 x, s32 z)
{
    // The old chain has to be left before X and Z change; adding the person again while still
    // linked would put it on two chains through one set of links.
    if (on_mapwho(p_person))
        delete_node(p_person);
    p_person->X = x;
    p_person->Z = z;
    // The ground height is looked up in map units, so the fine position is shifted down by 8
    // first.
    set_thing_fine_y(p_person, alt_at_point((s16)(x >> 8), (s16)(z >> 8)));
    if (!(p_person->Flag2 & PF2_QUIET))
        add_node_thing(p_person->SelfIndex);
}

// The person stops sitting in the vehicle: off the list, seen again.
void unboard(Thing *p_person, Thing *p_vehicle)
{
    // The person's Vehicle index is left as it was, so after this only PF_IN_VEHICLE tells whether
    // that index means sitting inside.
    p_person->Flag &= ~(PF_IN_VEHICLE | PF_HIDDEN);
    vehicle_passenger_list_remove(p_vehicle, p_person->SelfIndex);
}

// Starts a walk by setting fields only; the handler of the given state does the moving on later
// turns. The goal is a copy of the target's position at this moment, so a target that moves off is
// not followed.
void walk_to_thing(Thing *p_person, s16 state, const Thing *p_target, u8 range)
{
    TngUPerson &u = p_person->U.UPerson;
    p_person->State = state;
    u.ComTimer = -1;
    u.ComRange = range;
    p_person->SubState = 0;
    // Goals are in map units: a fine X of 25600 becomes 100.
    u.GotoX = (s16)(p_target->X >> 8);
    u.GotoZ = (s16)(p_target->Z >> 8);
    // The path of an earlier order would otherwise lead the person to the old goal.
    remove_path(p_person);
}

void board_ship(Thing *p_person, Thing *p_ship)
{
    person_enter_vehicle(p_person, p_ship);
    // Replaces the DRIVING_VEHICLE state that a successful entry sets. The Vehicle index is
    // written here because person_enter_vehicle does not set it.
    p_person->State = NONE_STATE;
    p_person->U.UPerson.Vehicle = p_ship->SelfIndex;
}

} // namespace

// --- The passenger list.

void vehicle_passenger_list_add_first(Thing *p_vehicle, s16 person)
{
    // The person must not be on a passenger list yet: its single link is overwritten here, which
    // would cut or loop the list it was on.
    if (!passenger_index_ok(person))
        return;
    things[person].U.UPerson.LinkPassenger = p_vehicle->U.UVehicle.PassengerHead;
    p_vehicle->U.UVehicle.PassengerHead = person;
}

void vehicle_passenger_list_remove(Thing *p_vehicle, s16 person)
{
    // Walks with a pointer to the link rather than to the person, so that the head and a middle
    // entry are unlinked by the same assignment. With the list 5, 9, 12, removing 9 makes the link
    // of 5 name 12 and clears that of 9. A person not on the list changes nothing.
    s16 *p_link = &p_vehicle->U.UVehicle.PassengerHead;
    // The limit ends the walk even if damaged links form a circle.
    for (s32 k = 0; k < PASSENGER_LINKS_LIMIT && *p_link != 0; k++) {
        if (!passenger_index_ok(*p_link)) {
            LqWarnLog("KRVN: %s: Vehicle %d passenger link %d names no thing; walk ends\n", __func__,
                (int)p_vehicle->SelfIndex, (int)*p_link);
            return;
        }
        if (*p_link == person) {
            *p_link = things[person].U.UPerson.LinkPassenger;
            things[person].U.UPerson.LinkPassenger = 0;
            return;
        }
        p_link = &things[*p_link].U.UPerson.LinkPassenger;
    }
}

// --- Questions.

TqBool person_is_in_a_vehicle(const Thing *p_person) { return (p_person->Flag & PF_IN_VEHICLE) != 0; }

// Null for a person on foot, even when its Vehicle field still holds an index from an earlier ride
// or from standing on a vehicle.
Thing *vehicle_of(const Thing *p_person)
{
    if (!(p_person->Flag & PF_IN_VEHICLE))
        return nullptr;
    return get_thing_safe(p_person->U.UPerson.Vehicle, TT_VEHICLE);
}

TqBool person_is_in_vehicle(s16 tng_idx, s16 vehicle)
{
    return tng_idx > 0 && tng_idx < THINGS_LIMIT && (things[tng_idx].Flag & PF_IN_VEHICLE)
        && things[tng_idx].U.UPerson.Vehicle == vehicle;
}

// The Vehicle field serves both for standing on a vehicle and for sitting inside one; the flag
// tells which, and here it has to be PF_ON_VEHICLE.
TqBool person_is_standing_on_vehicle(Thing *p_person)
{
    const s16 vehicle = p_person->U.UPerson.Vehicle;
    return vehicle > 0 && vehicle < THINGS_LIMIT && (p_person->Flag & PF_ON_VEHICLE) != 0
        && things[vehicle].Type == TT_VEHICLE;
}

TqBool person_is_in_a_train(Thing *p_person)
{
    const s16 vehicle = p_person->U.UPerson.Vehicle;
    return (p_person->Flag & PF_IN_VEHICLE) != 0 && vehicle > 0 && vehicle < THINGS_LIMIT
        && things[vehicle].Type == TT_VEHICLE && things[vehicle].SubType == SubTT_VEH_TRAIN;
}

TqBool can_i_enter_vehicle(Thing *p_person, Thing *p_vehicle)
{
    // A person running a script boards whoever sits inside; the group test applies to the others.
    if (person_is_executing_commands(p_person->SelfIndex))
        return true;
    // Only the head of the list, the passenger who boarded last, is compared. An empty vehicle is
    // open to everyone, and a head that names no valid thing refuses entry.
    const s16 head = p_vehicle->U.UVehicle.PassengerHead;
    if (head == 0)
        return true;
    if (!passenger_index_ok(head))
        return false;
    // The top bit is masked off on both sides, so 0x83 and 0x03 count as the same group 3. A truce
    // held in either direction is enough.
    const u8 theirs = things[head].U.UPerson.EffectiveGroup & 0x7F;
    const u8 mine = p_person->U.UPerson.EffectiveGroup & 0x7F;
    return theirs == mine || groups_have_truce(theirs, mine) || groups_have_truce(mine, theirs);
}

// --- Boarding and getting out.

void person_enter_vehicle(Thing *p_person, Thing *p_vehicle)
{
    const TqBool ship_ready = p_vehicle->SubType == SubTT_VEH_SHIP && p_vehicle->State == PVSt_SHIP_BOARDING;
    // Boarding needs a vehicle at rest, or a ship in its boarding state. A refusal returns before
    // anything is changed, and there is no result to tell the caller.
    if (!ship_ready && p_vehicle->State != PVSt_NONE && p_vehicle->State != PVSt_PARKED
        && p_vehicle->State != PVSt_PARKED_2) {
        log_cannot_enter(__func__, p_person, p_vehicle);
        return;
    }
    p_person->Flag |= PF_IN_VEHICLE | PF_HIDDEN;
    p_person->Flag &= ~PF_ON_VEHICLE;
    p_person->State = DRIVING_VEHICLE;
    vehicle_passenger_list_add_first(p_vehicle, p_person->SelfIndex);
    // A quiet person is kept off the cell chains, so there is no node to delete. The node is
    // deleted before X and Z change, while the person still stands in the cell it is linked to.
    if (!(p_person->Flag2 & PF2_QUIET))
        delete_node(p_person);
    p_person->X = p_vehicle->X;
    set_thing_fine_y(p_person, thing_fine_y(p_vehicle));
    p_person->Z = p_vehicle->Z;
    // The vehicle takes the group of whoever boarded last; person_leave_vehicle resets it when the
    // last passenger gets out.
    p_vehicle->U.UVehicle.EffectiveGroup = p_person->U.UPerson.EffectiveGroup;
    if (p_person->Flag2 & PF2_RUNNING)
        set_person_animmode_walk(p_person);
}

// Takes a person out of a parked or wrecked vehicle and reports the outcome as a LEAVE_VEH code. A
// vehicle in another state is at most asked to stop, and the person stays inside; the caller has
// to try again later.
s32 person_leave_vehicle(Thing *p_person, Thing *p_vehicle)
{
    const s16 vst = p_vehicle->State;
    if (vst != PVSt_PARKED && vst != PVSt_PARKED_2 && vst != PVSt_WRECKED) {
        ask_to_stop_unless(p_vehicle, {PVSt_DRIVING, PVSt_STOPPING, PVSt_LEAVING_PLACE, PVSt_STARTING_OFF});
        return LEAVE_VEH_STOPPING;
    }
    if (!(p_person->Flag & PF_IN_VEHICLE))
        return LEAVE_VEH_NOT_INSIDE;
    s32 dx = 0, dz = 0;
    const TqBool spot = find_leave_spot(p_person, p_vehicle, &dx, &dz);
    // A wreck puts its passengers out even without a free spot; hurt_by_wreck then kills those for
    // whom none was found.
    if (!spot && vst != PVSt_WRECKED)
        return LEAVE_VEH_NO_SPOT;

    unboard(p_person, p_vehicle);
    p_person->State = NONE_STATE;
    // Someone about to walk on by script is set down nearer the vehicle's centre: an offset of 100
    // becomes 25.
    if (next_command_walks(p_person))
        dx /= 4, dz /= 4;
    // Offsets are in map units and positions in 256ths of one. If the result leaves the map, the
    // person is put down where it already is.
    s32 x = p_person->X + dx * 256, z = p_person->Z + dz * 256;
    if (!map_coords_in_range(x >> 8, z >> 8) || x < 0 || z < 0)
        x = p_person->X, z = p_person->Z;
    p_person->Flag |= PF_PASS_THROUGH | PF_FORCE_PASS;
    put_down(p_person, x, z);
    p_person->Timer1 = VEHICLE_WALK_TIMER;
    p_person->StartTimer1 = VEHICLE_WALK_TIMER;
    // Tested after unboard, so that the head already leaves out this person.
    if (p_vehicle->U.UVehicle.PassengerHead == 0)
        p_vehicle->U.UVehicle.EffectiveGroup = EFFECTIVE_GROUP_EMPTY;
    remove_path(p_person);
    // Comes last because it reads the tile the person landed on and may kill it, which needs the
    // person off the list and placed on the map.
    if (p_vehicle->Flag & TngF_Destroyed)
        hurt_by_wreck(p_person, p_vehicle, spot);
    return LEAVE_VEH_LEFT;
}

// Chooses the way out by vehicle kind and state. One that cannot be left yet may be told to land
// or stop while the person waits in WAIT_TO_EXIT_VEH; a crashing or destroyed one is not left
// through here.
s32 person_try_leave_vehicle(Thing *p_person)
{
    Thing *p_vehicle = get_thing_safe(p_person->U.UPerson.Vehicle, TT_VEHICLE);
    if (p_vehicle == nullptr) {
        // A passenger whose vehicle is gone: put down where it is.
        LqWarnLog("KRVN: %s: Person %s %d rides vehicle %d, which does not exist; put down\n", __func__,
            pname(p_person), (int)p_person->SelfIndex, (int)p_person->U.UPerson.Vehicle);
        yank_from_vehicle(p_person);
        p_person->State = NONE_STATE;
        return 0;
    }
    if (p_vehicle->State == VehSt_CRASHING || (p_vehicle->Flag & TngF_Destroyed))
        return 0;
    switch (p_vehicle->SubType) {
    // A train passenger stays aboard, with nothing changed.
    case SubTT_VEH_TRAIN:
        return 0;
    case SubTT_VEH_FLYING:
        if (p_vehicle->State == PVSt_PARKED) {
            if (person_leave_vehicle(p_person, p_vehicle) != LEAVE_VEH_LEFT)
                return 1;
            if (is_agent(p_person))
                p_person->State = NONE_STATE;
            return 0;
        }
        // Landing is started once; later calls during the descent only renew the person's waiting
        // state.
        if (p_vehicle->State != PVSt_LANDING)
            people_vehicle_hooks.start_landing(p_vehicle);
        p_person->State = WAIT_TO_EXIT_VEH;
        return 0;
    case SubTT_VEH_TANK:
        if (p_vehicle->State == PVSt_PARKED) {
            person_leave_vehicle(p_person, p_vehicle);
            return 1;
        }
        // A tank under way is given its own position as its destination, in map units, instead of
        // a stop state. The person's state is not changed, so no wait to get out is recorded.
        p_vehicle->U.UVehicle.GotoX = (s16)(p_vehicle->X >> 8);
        p_vehicle->U.UVehicle.GotoZ = (s16)(p_vehicle->Z >> 8);
        return 0;
    default:
        break;
    }
    const s16 vst = p_vehicle->State;
    // Only the two parked states can let the person out here. For the others person_leave_vehicle
    // returns early: PVSt_NONE is turned into PVSt_STOP_ASAP, while PVSt_LEAVING_PLACE and
    // PVSt_STARTING_OFF go on undisturbed.
    if (vst == PVSt_PARKED || vst == PVSt_PARKED_2 || vst == PVSt_NONE || vst == PVSt_LEAVING_PLACE
        || vst == PVSt_STARTING_OFF) {
        person_leave_vehicle(p_person, p_vehicle);
        return 1;
    }
    ask_to_stop_unless(p_vehicle, {PVSt_DRIVING, PVSt_STOPPING});
    p_person->State = WAIT_TO_EXIT_VEH;
    return 0;
}

void person_attempt_to_leave_vehicle(Thing *p_person) { (void)person_try_leave_vehicle(p_person); }

// Takes the person out whatever the vehicle is doing, without looking for a free spot: it is put
// down at its own position. It also works when the Vehicle index no longer names a vehicle; the
// list removal is then left out.
void yank_from_vehicle(Thing *p_person)
{
    Thing *p_vehicle = get_thing_safe(p_person->U.UPerson.Vehicle, TT_VEHICLE);
    if (p_vehicle != nullptr)
        vehicle_passenger_list_remove(p_vehicle, p_person->SelfIndex);
    p_person->Flag &= ~PF_IN_VEHICLE;
    p_person->U.UPerson.Vehicle = 0;
    put_down(p_person, p_person->X, p_person->Z);
}

void person_go_sleep(Thing *p_person)
{
    // Burning, dying and destroyed persons keep their state; sleep must not replace it.
    if (p_person->State == PERSON_BURNING || p_person->State == DIEING || (p_person->Flag & PF_DESTROYED))
        return;
    TngUPerson &u = p_person->U.UPerson;
    // Someone already knocked out only has the count restarted. Going further would save the
    // sleeping animation mode as the one to return to.
    if (p_person->Flag2 & PF2_KNOCKED_OUT) {
        u.BumpCount = KNOCKED_OUT_TURNS;
        return;
    }
    p_person->Flag |= PF_SLEEPING;
    // The current mode has to be saved before SLEEP_ANIM_MODE is set below.
    if (u.AnimMode != SLEEP_KEEP_ANIM_MODE)
        u.OldAnimMode = u.AnimMode;
    reset_person_frame(p_person);
    set_person_anim_mode(p_person, SLEEP_ANIM_MODE);
    u.SpecialTimer = 0;
    p_person->Timer1 = VEHICLE_WALK_TIMER;
    p_person->StartTimer1 = VEHICLE_WALK_TIMER;
    u.BumpCount = KNOCKED_OUT_TURNS;
    p_person->Flag &= ~(PF_RECOIL | PF_TRIGGER);
    // With this flag, person_go_enter_vehicle_fast refuses orders, and another call of this
    // function takes the short way above.
    p_person->Flag2 |= PF2_KNOCKED_OUT;
}

// --- Player orders.

void person_go_enter_vehicle(Thing *p_person, Thing *p_vehicle)
{
    if (p_person->Flag & (PF_SLEEPING | PF_DESTROYED | PF_WEAPON_CHARGED))
        return;
    // Wire laying is finished before the person's state and goal are replaced by the boarding
    // order.
    if (p_person->Flag2 & PF2_LAYING_RAZOR_WIRE)
        people_vehicle_hooks.finalise_razor_wire(p_person);
    // The same order works as a toggle: given for the vehicle the person sits in, it means getting
    // out. For another vehicle it is ignored until the person is outside.
    if (p_person->Flag & PF_IN_VEHICLE) {
        if (p_person->U.UPerson.Vehicle == p_vehicle->SelfIndex)
            person_attempt_to_leave_vehicle(p_person);
        return;
    }
    // A stopped ship is boarded at once, without a walking phase.
    if (ship_waits_stopped(p_vehicle)) {
        board_ship(p_person, p_vehicle);
        return;
    }
    if (p_vehicle->SubType == SubTT_VEH_TRAIN) {
        // The train takes marked persons aboard at its station; both marks
        // are set, the person's own and the byte the train reads.
        if (p_person->U.UPerson.OnFace != 0) {
            p_person->U.UPerson.Flag3 |= PF3_TICK;
            p_person->U.UPerson.BoardBits |= VehPB_SENT_TO_ENTER;
        }
        return;
    }
    walk_to_thing(p_person, USE_VEHICLE, p_vehicle, 1);
    // person_use_vehicle compares this index with the vehicle the person ends up on, so that a
    // different one on the way is not boarded.
    p_person->GotoThingIndex = p_vehicle->SelfIndex;
    p_person->Timer1 = VEHICLE_WALK_TIMER;
    p_person->StartTimer1 = VEHICLE_WALK_TIMER;
}

void person_go_enter_vehicle_fast(Thing *p_person, Thing *p_vehicle, u8 plyr)
{
    if (p_person->Flag2 & PF2_KNOCKED_OUT)
        return;
    // The no route flag is cleared first so that, if it is set after the call, it belongs to this
    // order. Running is then left out, for the person and for the player's followers.
    p_person->Flag2 &= ~(PF2_NO_ROUTE | PF2_TEMP_PATH);
    person_go_enter_vehicle(p_person, p_vehicle);
    if (!(p_person->Flag2 & PF2_NO_ROUTE)) {
        set_person_animmode_run(p_person);
        set_player_peeps_to_run(p_person, plyr);
    }
}

// --- State handlers.

void person_use_vehicle(Thing *p_person)
{
    if (p_person->Flag & PF_IN_VEHICLE) {
        if (debug_boarding())
            LqDbgLog("KRVN: %s: Person %s %d has finished state %d.%d\n", __func__, pname(p_person),
                (int)p_person->SelfIndex, (int)p_person->State, (int)p_person->SubState);
        p_person->State = NONE_STATE;
        return;
    }
    // Walks one turn toward the goal. Boarding goes ahead only once the person stands on a
    // vehicle, it is the one named by the order, and its passengers permit it; otherwise this turn
    // ends without entry.
    people_vehicle_hooks.person_goto_point(p_person);
    if (!(p_person->Flag & PF_ON_VEHICLE)) {
        if (debug_boarding())
            LqDbgLog("KRVN: %s: Person %s %d has wrong flags to enter, state %d.%d\n", __func__, pname(p_person),
                (int)p_person->SelfIndex, (int)p_person->State, (int)p_person->SubState);
        return;
    }
    Thing *p_vehicle = get_thing_safe(p_person->U.UPerson.Vehicle, TT_VEHICLE);
    if (p_vehicle == nullptr || p_vehicle->SelfIndex != p_person->GotoThingIndex) {
        if (debug_boarding())
            LqDbgLog("KRVN: %s: Person %s %d went to wrong thing, state %d.%d\n", __func__, pname(p_person),
                (int)p_person->SelfIndex, (int)p_person->State, (int)p_person->SubState);
        return;
    }
    if (!can_i_enter_vehicle(p_person, p_vehicle)) {
        log_cannot_enter(__func__, p_person, p_vehicle);
        return;
    }
    person_enter_vehicle(p_person, p_vehicle);
    // Replaces the DRIVING_VEHICLE state set on entry, so that a script can go on to its next
    // command. The Vehicle index needs no writing, as it was matched above.
    p_person->State = NONE_STATE;
}

// Holds a script until the vehicle has reached the state that suits what comes next: under way if
// the following command drives to a point, at rest otherwise. With no current command or no
// vehicle the wait simply continues.
void person_wait_vehicle(Thing *p_person)
{
    TngUPerson &u = p_person->U.UPerson;
    const Command *p_cur = person_command_checked(p_person, person_current_command(p_person), __func__);
    if (p_cur == nullptr)
        return;
    // The first command after this one that is not an UNTIL. A player's
    // agent running its script does not look ahead: its wait ends when the
    // vehicle stops.
    const Command *p_next = nullptr;
    s32 cmd = is_agent(p_person) ? 0 : p_cur->Next;
    // The number of steps is limited, so a script whose commands link in a circle cannot hang the
    // look ahead.
    for (s32 k = 0; k < PASSENGER_LINKS_LIMIT && cmd != 0; k++) {
        const Command *p = person_command_checked(p_person, cmd, __func__);
        if (p == nullptr)
            break;
        if (!(p->Flags & CMDF_IS_UNTIL)) {
            p_next = p;
            break;
        }
        cmd = p->Next;
    }
    TqBool drives_on = false;
    if (p_next != nullptr) {
        if (p_next->Type == TNG_CMD_GO_TO_POINT)
            drives_on = true;
        else if (p_next->Type == TNG_CMD_LOOP_COM && p_next->OtherThing != 0) {
            // A loop command is looked through to the one it jumps to, so a route that repeats
            // with a drive to a point counts as driving on.
            const Command *p_target = person_command_checked(p_person, p_next->OtherThing, __func__);
            drives_on = p_target != nullptr && p_target->Type == TNG_CMD_GO_TO_POINT;
        }
    }
    const Thing *p_vehicle = get_thing_safe(u.Vehicle, TT_VEHICLE);
    if (p_vehicle == nullptr)
        return;
    const s16 vst = p_vehicle->State;
    TqBool done;
    if (drives_on)
        done = vst == PVSt_DRIVING || vst == PVSt_NONE || vst == PVSt_STOP_ASAP || vst == VehSt_HOVER
            || vst == PVSt_LANDING;
    else
        done = vst == PVSt_PARKED || vst == PVSt_PARKED_2 || vst == PVSt_NONE || vst == VehSt_HOVER;
    if (!done)
        return;
    // Moves on by one command and not to p_next, so the UNTIL commands passed over in the look
    // ahead still get their turn. The index must be set before person_init_command starts the new
    // current command.
    u.ComCur = (s16)p_cur->Next;
    people_vehicle_hooks.person_init_command(p_person);
}

// --- Trains.

s32 person_init_catch_train(Thing *p_person, s16 face)
{
    TngUPerson &u = p_person->U.UPerson;
    remove_path(p_person);
    // The path builder takes the face number negated, while OnFace holds it positive: face 12 is
    // passed as -12 and later compared as 12.
    people_vehicle_hooks.build_navigate_path_to_face(p_person, -face);
    p_person->State = CATCH_TRAIN;
    u.ComTimer = -1;
    u.ComRange = 0;
    p_person->SubState = 0;
    u.Timer2 = CATCH_TRAIN_TIMER2;
    u.StartTimer2 = CATCH_TRAIN_TIMER2;
    return StCh_ACCEPTED;
}

void person_catch_train(Thing *p_person)
{
    people_vehicle_hooks.person_goto_point(p_person);
    // person_goto_point leaves NONE_STATE when the walk is over; until then there is nothing to
    // decide.
    if (p_person->State != NONE_STATE)
        return;
    TngUPerson &u = p_person->U.UPerson;
    const Command *p_cmd = person_command_checked(p_person, person_current_command(p_person), __func__);
    const s16 face = p_cmd != nullptr ? p_cmd->OtherThing : 0;
    // The end of a walk does not prove arrival. On the right face the person starts waiting for
    // the train; anywhere else a new path is built and the walk begins again.
    if (u.OnFace == face) {
        p_person->SubState = 0;
        p_person->State = WAIT_TRAIN;
        return;
    }
    u.ComTimer = -1;
    remove_path(p_person);
    people_vehicle_hooks.build_navigate_path_to_face(p_person, -face);
    u.ComRange = 0;
    p_person->State = CATCH_TRAIN;
}

// A suspension is noted in the substate, and once it is lifted the next call ends the wait instead
// of resuming it. A person still riding goes on waiting, even if PF3_LEFT_TRAIN is set.
void process_wait_train(Thing *p_person)
{
    if (p_person->Flag & PF_SUSPENDED) {
        p_person->SubState = WAIT_TRAIN_SUSPENDED;
        return;
    }
    if (p_person->SubState == WAIT_TRAIN_SUSPENDED) {
        p_person->State = NONE_STATE;
        return;
    }
    // Dropped at a later station: the wait is over.
    if ((p_person->U.UPerson.Flag3 & PF3_LEFT_TRAIN) && !(p_person->Flag & PF_IN_VEHICLE))
        p_person->State = NONE_STATE;
}

// --- Ferries.

s16 person_find_ferry_to_catch(Thing *p_person)
{
    const Command *p_cmd = person_command_checked(p_person, person_current_command(p_person), __func__);
    // The command's range is counted in units of FERRY_RANGE_UNIT; without a valid command the
    // radius is 0.
    const s32 radius = p_cmd != nullptr ? p_cmd->Arg1 * FERRY_RANGE_UNIT : 0;
    return search_for_ferry((s16)(p_person->X >> 8), fine_to_alt(thing_fine_y(p_person)).wrapped16(), (s16)(p_person->Z >> 8),
        radius);
}

// The goal comes in map units, not in fine positions, and is the place to wait at; the ferry
// itself is looked for by person_catch_ferry.
s32 person_init_catch_ferry(Thing *p_person, s32 x, s32 z, s32 radius)
{
    (void)radius; // read from the command by the handler
    TngUPerson &u = p_person->U.UPerson;
    p_person->State = CATCH_FERRY;
    u.ComTimer = -1;
    u.ComRange = 1;
    p_person->SubState = 0;
    u.GotoX = (s16)x;
    u.GotoZ = (s16)z;
    remove_path(p_person);
    return StCh_ACCEPTED;
}

void person_catch_ferry(Thing *p_person)
{
    if (p_person->Flag & PF_IN_VEHICLE)
        return;
    people_vehicle_hooks.person_goto_point(p_person);
    // The walk may have ended in NONE_STATE, which would stop the search for a ship. The state is
    // set again on each call until board_ship, which has to come after this, clears it.
    p_person->State = CATCH_FERRY;
    Thing *p_ship = get_thing_safe(person_find_ferry_to_catch(p_person), TT_VEHICLE);
    if (p_ship != nullptr)
        board_ship(p_person, p_ship);
}

s32 person_init_exit_ferry(Thing *p_person, s16 landing)
{
    // The index is tested before it is used on the things array; 0 names no thing.
    if (landing <= 0 || landing >= THINGS_LIMIT) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    walk_to_thing(p_person, EXIT_FERRY, &things[landing], 1);
    return StCh_ACCEPTED;
}

void person_attempt_to_leave_ferry(Thing *p_person)
{
    Thing *p_ship = get_thing_safe(p_person->U.UPerson.Vehicle, TT_VEHICLE);
    // Until the ship lies still at a stop, or the person is near enough to the landing point,
    // nothing changes and a later call may succeed.
    if (p_ship == nullptr || !ship_waits_stopped(p_ship))
        return;
    const Command *p_cmd = person_command_checked(p_person, person_current_command(p_person), __func__);
    if (p_cmd == nullptr)
        return;
    // Squared distances save a square root, and 64 bits are needed: a difference of 50000 squares
    // to 2500000000, too much for a signed 32-bit value. A person exactly on the radius may get
    // out.
    const s64 dx = (p_person->X >> 8) - p_cmd->X, dz = (p_person->Z >> 8) - p_cmd->Z;
    const s64 r = (s64)p_cmd->Arg1 * FERRY_RANGE_UNIT;
    if (dx * dx + dz * dz > r * r)
        return;
    unboard(p_person, p_ship);
    if (!(p_person->Flag2 & PF2_QUIET))
        delete_node(p_person);
    // The person is set down on the command's point itself, not beside the ship. The point is in
    // map units, so 100 becomes a fine position of 25600.
    put_down(p_person, p_cmd->X * 256, p_cmd->Z * 256);
    p_person->State = NONE_STATE;
    p_person->Flag |= PF_PASS_THROUGH;
}

// --- Vehicle commands.

s32 person_init_use_vehicle(Thing *p_person, s16 vehicle)
{
    Thing *p_vehicle = get_thing_safe(vehicle, TT_VEHICLE);
    if (p_vehicle == nullptr) {
        p_person->State = NONE_STATE;
        return StCh_UNATTAIN;
    }
    p_person->GotoThingIndex = vehicle;
    walk_to_thing(p_person, USE_VEHICLE, p_vehicle, 1);
    return StCh_ACCEPTED;
}

s32 person_init_exit_vehicle(Thing *p_person)
{
    // Accepted means only that leaving was attempted: the person may still sit inside, waiting for
    // the vehicle to stop or land.
    if (p_person->Flag & PF_IN_VEHICLE) {
        person_attempt_to_leave_vehicle(p_person);
        return StCh_ACCEPTED;
    }
    p_person->State = NONE_STATE;
    return StCh_ALREADY;
}
