// Vehicles: the vehicle record's states and the per-turn dispatch by kind,
// the finishing of level vehicles (turrets), damage and crashing, and the
// movement of one turn with its collision tests, passengers and explosion.
#include "vehicle.h"

#include <cstdio>
#include <cstring>

#include "engine_records.h"
#include "building.h"
#include "enginprim.h"
#include "memory_table.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "map.h"
#include "matrix.h"
#include "pathfind.h"
#include "people.h"
#include "sound.h"
#include "thing.h"
#include "weapon.h"
#include "vehground.h"
#include "vehpod.h"
#include "vehship.h"
#include "vehtank.h"
#include "vehtrain.h"
#include "game.h"
#include "bang.h"
#include "crater.h"
#include "explode.h"
#include "fire.h"
#include "vehmech.h"

// Rows are indexed by the vehicle's State. An unnamed row spells its own index in hexadecimal, so
// WANDER is state 0x11 and GOTO_LOC is 0x32. A row added or dropped in the middle would give every
// later state the wrong name.
const char vehicle_states[VEHICLE_STATES_COUNT][VEHICLE_STATE_NAME_LEN] = {
    "NONE_STATE", "UNKN_1", "UNKN_2", "UNKN_3", "UNKN_4", "UNKN_5", "UNKN_6", "UNKN_7", "UNKN_8", "UNKN_9",
    "UNKN_A", "UNKN_B", "UNKN_C", "UNKN_D", "UNKN_E", "UNKN_F", "UNKN_10", "WANDER", "UNKN_12", "UNKN_13",
    "UNKN_14", "UNKN_15", "UNKN_16", "UNKN_17", "UNKN_18", "UNKN_19", "UNKN_1A", "UNKN_1B", "UNKN_1C",
    "UNKN_1D", "UNKN_1E", "UNKN_1F", "UNKN_20", "PARKED_PARAL", "UNKN_22", "UNKN_23", "UNKN_24", "UNKN_25",
    "UNKN_26", "UNKN_27", "UNKN_28", "UNKN_29", "UNKN_2A", "UNKN_2B", "UNKN_2C", "UNKN_2D", "UNKN_2E",
    "UNKN_2F", "UNKN_30", "UNKN_31", "GOTO_LOC", "UNKN_33", "UNKN_34", "UNKN_35", "UNKN_36", "UNKN_37",
    "UNKN_38", "UNKN_39", "UNKN_3A", "FLY_LANDING", "UNKN_3C", "PARKED_PERPN", "UNKN_3E", "UNKN_3F",
    "UNKN_40", "UNKN_41", "UNKN_42", "UNKN_43", "UNKN_44", "UNKN_45", "UNKN_46", "UNKN_47", "UNKN_48",
    "UNKN_49", "UNKN_4A", "UNKN_4B", "UNKN_4C", "UNKN_4D", "UNKN_4E", "UNKN_4F", "UNKN_50", "UNKN_51",
    "UNKN_52",
};

// Fixes the third argument at null, so that the sample query fits the two-argument slot at the end
// of the hook table.
static TqBool vehicle_sample_playing(s16 source, s16 sample) { return IsSamplePlaying(source, sample, nullptr); }

// The initialisers are positional, so their order has to follow the order of the members in
// VehicleHooks. Two neighbours with the same signature could be swapped without the compiler
// noticing.
const VehicleHooks vehicle_hooks_default = {
    process_veh_ground,
    process_train,
    process_shuttle_pod,
    process_tank,
    process_tank_stationary,
    process_tank_turret,
    process_ship,
    process_mech,
    process_mech_stationary,
    process_mech_unknown1,
    unkn_path_func_001,
    init_mech_explode,
    remove_locks,
    swoosh_veh,
    bang_new4,
    do_shockwave,
    explode_thing_object,
    FIRE_new,
    quick_crater,
    play_dist_sample,
    stop_sample_using_heap,
    person_leave_vehicle,
    ASM_person_hit_by_car,
    vehicle_sample_playing,
};
// The working copy that the code below calls through. The constant table stays untouched beside
// it, so a replaced hook can be put back from there.
VehicleHooks vehicle_hooks = vehicle_hooks_default;

namespace {

// Walk bounds of the chains a vehicle follows.
enum VehicleWalkLimits : u32 {
    // These caps end the walk when a damaged chain links back on itself. They are bounds on the
    // loops, not capacities of a vehicle.
    PASSENGER_COUNT_LIMIT = 1000,
    PASSENGER_CARRY_LIMIT = 410,
    PASSENGER_DEPART_LIMIT = 100,
    // A tile's list can hold both kinds of thing, so the bound is the sum of both tables; a sound
    // list cannot be longer than that.
    MAPWHO_WALK_LIMIT = THINGS_LIMIT + STHINGS_LIMIT,
};

// The models that carry a turret, the template of their turret and its
// height above the tank.
struct ArmedModel {
    // `model` is the key veh_add searches for. The template is an offset added to prim_unknprop01,
    // and the height is in fine units.
    s16 model;
    s16 turret_template;
    s32 turret_y;
};
// The turret's object is made this many altitude units above the tank.
constexpr s32 TURRET_OBJECT_RAISE = 20;
// Model 18, for example, takes template 19 and a turret height of 10240. A model without a row
// here gets no turret and keeps the SubType it came with.
constexpr ArmedModel armed_models[] = {
    {18, 19, 10240},
    {26, 27, 7680},
    {29, 30, 7680},
};

// Vehicles whose matrix index was found broken, logged once each until
// the slot is set up again.
u8 matrix_fault_logged[THINGS_LIMIT];

// Slot 0 stands for "none" in the links, and negative numbers refer to the simple things, so both
// fail the test along with numbers past the table.
inline TqBool thing_slot_valid(s32 i) { return i > 0 && i < THINGS_LIMIT; }

inline s32 iabs(s32 v) { return v < 0 ? -v : v; }

// A vehicle's matrix, or null (logged once) when its index is not one of
// the matrices in use.
LocalMat *vehicle_matrix(const Thing *p_vehicle, const char *func)
{
    // The index is unsigned, so upper bounds are enough. It is held against the matrices handed
    // out so far as well as the table size, because a slot past next_local_mat has not been set
    // up.
    const u16 m = p_vehicle->U.UVehicle.MatrixIndex;
    if (m < next_local_mat && m < LOCAL_MATS_COUNT)
        return &local_mats[m];
    const s16 self = p_vehicle->SelfIndex;
    // A vehicle whose own index is out of range has no place in the mark table, so its fault is
    // logged on every call; the test order also keeps the table from being read with such an
    // index.
    if (!thing_slot_valid(self) || !matrix_fault_logged[self]) {
        LqErrorLog("KRVN: %s: Vehicle Thing(%hd) matrix %u not below %u; not moved or tested\n", func, self,
            (unsigned)m, (unsigned)next_local_mat);
        if (thing_slot_valid(self))
            matrix_fault_logged[self] = 1;
    }
    return nullptr;
}

// `arctan` of a pair that may pass 32 bits: both are halved together until
// they fit, which keeps the angle; a pair that fits is passed unchanged.
u16 arctan_wide(s64 dx, s64 dz)
{
    // For example, 2^32 and 2^31 become 2^30 and 2^29 after two halvings, still in the ratio 2 to
    // 1. The lower bound is -0x7FFFFFFF, so a passed value can also be negated in 32 bits.
    while (dx > 0x7FFFFFFF || dx < -0x7FFFFFFF || dz > 0x7FFFFFFF || dz < -0x7FFFFFFF) {
        dx /= 2;
        dz /= 2;
    }
    return arctan((s32)dx, (s32)dz);
}

} // namespace

// Makes the helper in the unnamed namespace reachable from other source files.
u16 vehicle_arctan_wide(s64 dx, s64 dz) { return arctan_wide(dx, dz); }

// Height units ------------------------------------------------------------------

s16 vehicle_in_flight_unit;

// Y is rescaled in place and the vehicle's index is noted, so that readers can tell which unit Y
// is in. One index is kept, so one vehicle at a time can be marked. Each entry needs its matching
// leave: entering twice would scale the height twice.
void vehicle_enter_flight_unit(Thing *p_vehicle)
{
    set_vehicle_fine8_y(p_vehicle, fine_to_fine8(thing_fine_y(p_vehicle)));
    vehicle_in_flight_unit = p_vehicle->SelfIndex;
}

void vehicle_leave_flight_unit(Thing *p_vehicle)
{
    // Y is converted back before the mark is cleared. Afterwards vehicle_fine_y takes the stored
    // height as it stands.
    set_thing_fine_y(p_vehicle, fine8_to_fine(vehicle_fine8_y(p_vehicle)));
    vehicle_in_flight_unit = 0;
}

TqBool vehicle_is_in_flight_unit(const Thing *p_vehicle)
{
    // The test for 0 matters because 0 is also the mark's "nobody" value; a record with no index
    // would otherwise count as being in flight.
    return p_vehicle->SelfIndex != 0 && p_vehicle->SelfIndex == vehicle_in_flight_unit;
}

// Gives the same height whichever unit the turn holds, so code that may run in either phase should
// read Y through here. Reading an eightfold Y directly as fine units would place the vehicle eight
// times too high.
FineHeight vehicle_fine_y(const Thing *p_vehicle)
{
    return vehicle_is_in_flight_unit(p_vehicle) ? fine8_to_fine(vehicle_fine8_y(p_vehicle)) : thing_fine_y(p_vehicle);
}

void vehicle_reset_fault_marks(void) { std::memset(matrix_fault_logged, 0, sizeof(matrix_fault_logged)); }

// Names and queries -------------------------------------------------------------

const char *vehicle_type_name(u16 vtype)
{
    switch (vtype) {
    case SubTT_VEH_TRAIN: return "TRAIN";
    case SubTT_VEH_GROUND: return "VEH_GROUND";
    case SubTT_VEH_SHUTTLE_POD: return "SHUTTLE_POD";
    case SubTT_VEH_FLYING: return "VEH_FLYING";
    case SubTT_VEH_TANK: return "TANK";
    case SubTT_VEH_SHIP: return "SHIP";
    case SubTT_VEH_MECH: return "MECH";
    default: return "VEHICLE";
    }
}

int snprint_vehicle_state(char *buf, u32 buflen, const Thing *p_vehicle)
{
    if (buf == nullptr || buflen == 0)
        return 0;
    // The state is read as signed, so a negative value from a level file fails the range test
    // instead of indexing before the table.
    const s16 state = p_vehicle->State;
    int n;
    if (state >= 0 && state < VEHICLE_STATES_COUNT)
        n = std::snprintf(buf, buflen, "%s( ", vehicle_states[state]);
    else
        // States without a row (level files may carry any value) print in
        // the form of the unnamed rows.
        n = std::snprintf(buf, buflen, "UNKN_%X( ", (unsigned)(u16)state);
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    // snprintf reports the length it wanted, not what it wrote. With an 8-byte buffer, "WANDER( "
    // wants 8 characters, so `used` is cut to 7 and the second print gets 1 byte, just enough for
    // the terminator.
    const u32 used = (u32)n < buflen ? (u32)n : buflen - 1;
    const u32 left = buflen - used;
    int m = std::snprintf(buf + used, left, " )");
    if (m < 0)
        return 0;
    return (u32)m < left ? m : (int)left - 1;
}

// Zero and negative references name no vehicle and count as not destroyed, while a number past the
// table counts as destroyed. The type test catches a wreck, whose Type init_vehicle_explode
// changes, and a slot since reused for something else.
TqBool vehicle_is_destroyed(s16 tng_idx)
{
    if (tng_idx <= 0)
        return false;
    if (tng_idx >= THINGS_LIMIT)
        return true;
    return thing_is_destroyed(tng_idx) || things[tng_idx].Type != TT_VEHICLE;
}

s32 veh_passenger_count(const Thing *p_vehicle)
{
    s32 count = 0;
    // Follows LinkPassenger from the head until an index is no valid slot. A chain that loops
    // gives 1000 instead of hanging the game.
    s16 i = p_vehicle->U.UVehicle.PassengerHead;
    while (thing_slot_valid(i) && count < (s32)PASSENGER_COUNT_LIMIT) {
        count++;
        i = things[i].U.UPerson.LinkPassenger;
    }
    return count;
}

// A full circle is 2048 steps, so the mask wraps the angle both ways: 2100 becomes 52, and 0xFFFF
// (minus one) becomes 2047.
void vehicle_set_heading(Thing *p_vehicle, u16 heading) { p_vehicle->U.UVehicle.Heading = (s16)(heading & 0x7FF); }

s16 vehicle_turret(const Thing *p_vehicle) { return p_vehicle->U.UVehicle.Turret; }

// `Attacker` has two meanings, chosen by TngF_Destroyed: the gun's aim error while the vehicle
// lives, the thing that destroyed it afterwards. These four accessors keep the two apart, so go
// through them instead of the raw field.
s16 vehicle_aim_error(const Thing *p_vehicle)
{
    return (p_vehicle->Flag & TngF_Destroyed) ? (s16)VEHICLE_AIM_NONE : p_vehicle->Attacker;
}

// Does nothing once the vehicle is destroyed, so the reset at the start of process_vehicle cannot
// wipe the destroyer's index.
void vehicle_set_aim_error(Thing *p_vehicle, s16 error)
{
    if ((p_vehicle->Flag & TngF_Destroyed) == 0)
        p_vehicle->Attacker = error;
}

// Gives 0 for a living vehicle, since the field then holds an aim error that could pass for a
// thing index.
s16 vehicle_destroyer(const Thing *p_vehicle)
{
    const s16 attacker = p_vehicle->Attacker;
    return ((p_vehicle->Flag & TngF_Destroyed) && thing_slot_valid(attacker)) ? attacker : 0;
}

// TngF_Destroyed has to be set before this call, or the name is dropped without notice. An index
// that is no valid slot is stored as 0, meaning no one.
void vehicle_set_destroyer(Thing *p_vehicle, s16 destroyer)
{
    if (p_vehicle->Flag & TngF_Destroyed)
        p_vehicle->Attacker = thing_slot_valid(destroyer) ? destroyer : 0;
}

// Per-turn dispatch -----------------------------------------------------------------

void vehicle_check_outside_map(Thing *p_vehicle)
{
    // Map positions carry 16 bits below the tile number, so 0x7FFFFF is the last position in tile
    // 127. Position 0 itself already counts as outside.
    if (p_vehicle->X <= 0 || p_vehicle->X > 0x7FFFFF || p_vehicle->Z <= 0 || p_vehicle->Z > 0x7FFFFF) {
        if (p_vehicle->State != VehSt_CRASHING)
            start_crashing(p_vehicle);
    }
}

void process_vehicle(Thing *p_vehicle)
{
    const VehicleHooks &h = vehicle_hooks;
    // Cleared before the handlers run, so an aim error read later this turn was set this turn.
    vehicle_set_aim_error(p_vehicle, 0);
    if (p_vehicle->U.UVehicle.HitTimer > 0)
        p_vehicle->U.UVehicle.HitTimer--;
    if (p_vehicle->U.UVehicle.TrafficFlags & VehTF_BURNING) {
        // Fire costs 16 health a turn, and the crash starts when health falls below zero: 20 goes
        // to 4, then to -12. start_crashing ignores a vehicle that is already crashing, so
        // repeating the call on later burning turns does no harm.
        p_vehicle->Health -= 16;
        if (p_vehicle->Health < 0)
            start_crashing(p_vehicle);
        // The turn test comes first: the generator is drawn only on the
        // turns it names.
        if ((gameturn & 7) == 0 && (LqRandomAnyShort() & 7) == 0)
            p_vehicle->U.UVehicle.TrafficFlags &= ~VehTF_BURNING;
        // A mech broken up by its fire gave its slot back: nothing of its
        // turn may touch the free slot.
        if (!thing_slot_in_use(p_vehicle->SelfIndex))
            return;
    }
    // Every kind goes through the hook table. Kinds that place their passengers here do so after
    // their handler has moved the vehicle, so the riders get this turn's position and not the last
    // one.
    switch (p_vehicle->SubType) {
    case SubTT_VEH_TRAIN:
        if (p_vehicle->State != VehSt_WRECKED)
            h.process_train(p_vehicle);
        break;
    case SubTT_VEH_SHUTTLE_POD:
        h.process_shuttle_pod(p_vehicle);
        break;
    case SubTT_VEH_FLYING:
        // Runs ahead of the handler, so a flyer that has left the map is already in the crashing
        // state when its turn is processed.
        vehicle_check_outside_map(p_vehicle);
        h.process_veh_ground(p_vehicle);
        break;
    case SubTT_VEH_GROUND:
    case SubTT_VEH_UNNAMED:
        h.process_veh_ground(p_vehicle);
        break;
    case SubTT_VEH_TANK:
        // A tank has no falling phase: the turn after start_crashing it blows up here. The bang
        // comes first, while the tank's record still stands as it was.
        if (p_vehicle->State == VehSt_CRASHING) {
            h.bang_new4(p_vehicle->X, thing_fine_y(p_vehicle), p_vehicle->Z, BANG_TANK_WRECK);
            init_vehicle_explode(p_vehicle);
        } else if (p_vehicle->State == VehSt_PARKED_PARAL) {
            h.process_tank_stationary(p_vehicle);
        } else {
            h.process_tank(p_vehicle);
            set_passengers_location(p_vehicle);
        }
        h.process_tank_turret(p_vehicle);
        break;
    case SubTT_VEH_SHIP:
        h.process_ship(p_vehicle);
        set_passengers_location(p_vehicle);
        break;
    case SubTT_VEH_MECH:
        h.unkn_path_func_001(p_vehicle, 0);
        // A parked mech has its own handler, but both branches go on to the shared step below and
        // to the passenger update.
        if (p_vehicle->State == VehSt_PARKED_PARAL)
            h.process_mech_stationary(p_vehicle);
        else
            h.process_mech(p_vehicle);
        h.process_mech_unknown1(p_vehicle);
        set_passengers_location(p_vehicle);
        break;
    default:
        break;
    }
}

// Level vehicles --------------------------------------------------------------------

void veh_add(Thing *p_vehicle, s16 model)
{
    // Runs once the vehicle has its position and matrix, because the turret copies both. The fault
    // mark is cleared so that a new vehicle in a reused slot can have its own fault logged.
    const s16 self = p_vehicle->SelfIndex;
    if (thing_slot_valid(self))
        matrix_fault_logged[self] = 0;
    const ArmedModel *p_arm = nullptr;
    for (const ArmedModel &a : armed_models)
        if (a.model == model)
            p_arm = &a;
    p_vehicle->U.UVehicle.Turret = 0;
    if (p_arm != nullptr) {
        // The turret needs a matrix copied from the vehicle's: without a
        // valid one to copy or a free place the vehicle stays unarmed.
        const u16 vmat = p_vehicle->U.UVehicle.MatrixIndex;
        s16 gun = 0;
        if (vmat >= next_local_mat || vmat >= LOCAL_MATS_COUNT) {
            LqErrorLog("KRVN: %s: Vehicle Thing(%hd) matrix %u not below %u; mounted gun not made\n", __func__,
                self, (unsigned)vmat, (unsigned)next_local_mat);
        } else if (next_local_mat >= LOCAL_MATS_COUNT) {
            LqErrorLog("KRVN: %s: No room for more than %d matrices; Thing(%hd) mounted gun not made\n", __func__,
                (int)LOCAL_MATS_COUNT, self);
        } else {
            // The slot is claimed after both matrix checks, so a failure there leaves no half-made
            // turret behind. A result of 0 or less means there was no free slot.
            gun = get_new_thing();
            if (gun <= 0)
                LqErrorLog("KRVN: %s: No thing slots for mounted gun\n", __func__);
        }
        if (gun > 0) {
            Thing *p_gun = &things[gun];
            clear_thing_record(p_gun);
            p_gun->SelfIndex = gun;
            p_vehicle->U.UVehicle.Turret = gun;
            // The kind changes to tank only once the turret's slot is secured. A vehicle left
            // without a gun keeps its earlier kind and is dispatched to that handler.
            p_vehicle->SubType = SubTT_VEH_TANK;
            p_gun->U.UVehicle.PassengerHead = 0;
            p_gun->U.UVehicle.Turret = 0;
            // The turret starts out facing the same way as the vehicle, but in a matrix of its
            // own, so that it can then turn independently.
            const u16 m = next_local_mat++;
            local_mats[m] = local_mats[vmat];
            p_gun->U.UVehicle.MatrixIndex = m;
            p_gun->StartFrame = (u16)model;
            // The object number is passed negated: for model 18 it is -(prim_unknprop01 + 19).
            // Position goes in as map units, which are X and Z shifted down by 8.
            const u16 obj = copy_prim_obj_to_game_object((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8),
                (s16)-(s32)(prim_unknprop01 + p_arm->turret_template),
                fine_to_alt(thing_fine_y(p_vehicle)) + AltHeight(TURRET_OBJECT_RAISE));
            if (obj > 0)
                unkn_object_shift_03(obj);
            // The turret holds no map position. X and Z are zero and Y is the height from the
            // table, 10240 fine units for model 18.
            p_gun->X = 0;
            p_gun->Z = 0;
            set_thing_fine_y(p_gun, FineHeight(p_arm->turret_y));
            p_gun->Type = TT_VEH_TURRET;
            p_gun->U.UVehicle.ObjectIndex = (s16)obj;
            // The link is made both ways: the thing names its object above, and the object names
            // its thing here. Object 0 means none was made, so nothing is written then.
            if (obj > 0 && game_objects != nullptr && obj < game_objects_limit)
                game_objects[obj].ThingIndex = gun;
        }
    }
    // With both values zero, move_flying_vehicle skips its wobble step.
    p_vehicle->U.UVehicle.WobbleAngle = 0;
    p_vehicle->U.UVehicle.WobbleSpeed = 0;
}

// Damage and crashing -----------------------------------------------------------------

s16 vehicle_hit_by_bullet(Thing *p_vehicle, s16 damage, s32 vx, s32 vy, s32 vz, s16 attacker, u16 kind)
{
    (void)vx, (void)vy, (void)vz;
    const VehicleHooks &h = vehicle_hooks;
    // A vehicle already destroyed takes no damage, so a later hit cannot replace the destroyer
    // named by the first fatal one.
    if (p_vehicle->Flag & TngF_Destroyed)
        return 0;
    p_vehicle->Flag |= VehF_HIT;
    if (p_vehicle->SubType == SubTT_VEH_TANK)
        damage >>= 1;
    else if (p_vehicle->SubType == SubTT_VEH_MECH)
        damage >>= 2;
    h.play_dist_sample(p_vehicle, SMP_VEH_HIT, 127, 64, 100, 0, 1);
    if (kind == 1 || kind == 7)
        damage >>= 1;
    // This last halving applies to every kind, after the armour and bullet kind have had their
    // share. A hit of 100 of kind 1 on a mech goes 100, 25, 12 and ends as 6; on a vehicle with no
    // armour a plain hit of 100 ends as 50.
    const s16 d = (s16)(damage >> 1);
    p_vehicle->Health -= d;
    p_vehicle->U.UVehicle.HitTimer = 5;
    if (p_vehicle->Health > 0)
        return d;
    // The attacker owns the shock wave of the explosion to come (named once
    // the crash has started: a crash by itself names no one).
    const s16 destroyer = thing_slot_valid(attacker) ? things[attacker].SelfIndex : 0;
    // The damage the vehicle had left to take, read while its slot is its
    // own: a mech gives the slot back as it breaks up.
    const s16 taken = (s16)(d + p_vehicle->Health);
    // The flag comes first because vehicle_set_destroyer ignores a vehicle that lacks it. The two
    // branches then differ in order: a mech's destroyer is stored before it breaks up and loses
    // its slot, while start_crashing clears `Attacker`, so for the rest the name is stored after
    // it.
    p_vehicle->Flag |= TngF_Destroyed;
    if (p_vehicle->SubType == SubTT_VEH_MECH) {
        vehicle_set_destroyer(p_vehicle, destroyer);
        h.init_mech_explode(p_vehicle);
    } else {
        start_crashing(p_vehicle);
        vehicle_set_destroyer(p_vehicle, destroyer);
        h.play_dist_sample(p_vehicle, SMP_VEH_DESTROYED, 127, 64, 100, 0, 1);
    }
    // The return is what the hit really took: with 4 health left and a hit of 6, health becomes -2
    // and the result is 4.
    return taken;
}

void start_crashing(Thing *p_vehicle)
{
    // A vehicle that dies here, not by a hit, was destroyed by no one: its
    // `Attacker` may still hold the gun's aim error.
    if (p_vehicle->SubType == SubTT_VEH_MECH) {
        // A mech that is already wrecked keeps the destroyer it has; the clearing is for one that
        // dies here for the first time.
        if (p_vehicle->State != VehSt_WRECKED)
            p_vehicle->Attacker = 0;
        p_vehicle->State = VehSt_WRECKED;
        p_vehicle->Flag |= TngF_Destroyed;
        vehicle_hooks.init_mech_explode(p_vehicle);
        return;
    }
    // A second call must change nothing: it would clear the destroyer's name and halve the speed
    // again.
    if (p_vehicle->State == VehSt_CRASHING)
        return;
    p_vehicle->Attacker = 0;
    p_vehicle->Flag |= TngF_Destroyed;
    p_vehicle->State = VehSt_CRASHING;
    if (p_vehicle->SubType == SubTT_VEH_TRAIN) {
        // The track piece the carriage runs to collapses; only a building
        // slot is marked, whatever the record holds.
        const s16 track = p_vehicle->U.UVehicle.TNode;
        if (thing_slot_valid(track) && things[track].Type == TT_BUILDING && !thing_is_destroyed(track))
            things[track].Flag |= BldF_CollapseReq;
    }
    p_vehicle->VY = 0;
    // The wreck does not stop dead; half its current speed becomes the speed asked for.
    p_vehicle->U.UVehicle.ReqdSpeed = (s16)(p_vehicle->Speed >> 1);
    vehicle_hooks.bang_new4(p_vehicle->X, vehicle_fine_y(p_vehicle), p_vehicle->Z, BANG_CRASH_START);
}

namespace {

// A wreck not on the road is thrown up this far (eightfold unit) by a jolt;
// a road car's wreck hits the ground this far above it.
constexpr s32 CRASH_JOLT_RISE = 8192;
// In the eightfold unit, so 800 is 100 fine units.
constexpr s32 CRASH_GROUND_CLEARANCE = 800;

// Whether a cell beside the wreck's tile holds a building's column; cells
// off the map have none.
TqBool cell_has_column(s32 tile_x, s32 tile_z)
{
    if (tile_x < 0 || tile_x >= MAP_TILE_WIDTH || tile_z < 0 || tile_z >= MAP_TILE_HEIGHT)
        return false;
    // The low 12 bits of ColumnHead are the column reference. The upper bits have to be masked
    // off, or a cell without a column could look occupied.
    return (map_element(tile_x, tile_z)->ColumnHead & 0xFFF) != 0;
}

} // namespace

s32 process_my_crashing_vehicle(Thing *p_vehicle) { return ASM_process_my_crashing_vehicle(p_vehicle); }

// One turn of a falling wreck: a possible jolt, smoke, fall and tumble, then the impact test. Y
// must be in the eightfold unit. Returns 1 while the wreck is still falling and 0 once it has
// exploded.
s32 ASM_process_my_crashing_vehicle(Thing *p_vehicle)
{
    const VehicleHooks &h = vehicle_hooks;
    auto &v = p_vehicle->U.UVehicle;
    const TqBool road_car = p_vehicle->SubType == SubTT_VEH_GROUND;
    // The jolt comes on about one turn in sixteen. Subtracting a value of 0 to 127 from 63 gives a
    // kick of -64 to 63; a road car's heading and bank use the narrower -32 to 31.
    if ((LqRandomAnyShort() & 15) == 0) {
        v.Pitch += (s16)(63 - (LqRandomAnyShort() & 127));
        if (!road_car) {
            p_vehicle->VY += 1024;
            set_vehicle_fine8_y(p_vehicle, vehicle_fine8_y(p_vehicle) + Fine8Height(CRASH_JOLT_RISE));
            v.Heading += (s16)(63 - (LqRandomAnyShort() & 127));
            v.Bank += (s16)(63 - (LqRandomAnyShort() & 127));
        } else {
            v.Heading += (s16)(31 - (LqRandomAnyShort() & 63));
            v.Bank += (s16)(31 - (LqRandomAnyShort() & 63));
        }
        const s32 bx = p_vehicle->X + (LqRandomAnyShort() & 0xFFFF);
        const s32 bz = p_vehicle->Z + (LqRandomAnyShort() & 0xFFFF);
        h.bang_new4(bx, fine8_to_fine(vehicle_fine8_y(p_vehicle)), bz, BANG_CRASH_JOLT);
    }
    if (gameturn & 1)
        h.bang_new4(p_vehicle->X, fine8_to_fine(vehicle_fine8_y(p_vehicle)), p_vehicle->Z, BANG_WRECK_SMOKE);
    v.Pitch += 5;
    // This changes the vertical speed but not the height; move_flying_vehicle is what adds VY to
    // Y, while move_vehicle sets VY anew. The faster the fall, the faster the roll: at VY -1280 a
    // flyer's bank grows by 10 a turn and a road car's by 5.
    if (!road_car) {
        p_vehicle->VY -= 272;
        v.Bank -= (s16)(p_vehicle->VY >> 7);
    } else {
        p_vehicle->VY -= 128;
        v.Bank -= (s16)(p_vehicle->VY >> 8);
    }
    // Negative angles are cut to 0 before the masks, which would otherwise turn -1 into 2047,
    // nearly a full circle. Heading needs no mask here because the move functions wrap it.
    if (v.Pitch < 0)
        v.Pitch = 0;
    if (v.Heading < 0)
        v.Heading = 0;
    if (v.Bank < 0)
        v.Bank = 0;
    v.Pitch &= 0x7FF;
    v.Bank &= 0x7FF;
    if (road_car && (gameturn & 1))
        h.FIRE_new(p_vehicle->X, fine_to_eighths(alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8))),
            p_vehicle->Z, 5);

    const FineHeight g = alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8));
    const Fine8Height y = vehicle_fine8_y(p_vehicle);
    // A flyer strikes at a height that grows with its radius: radius 100 gives 38600 >> 5, or 1206
    // fine units above the ground. The ground height is converted to the eightfold unit so that
    // both sides of the comparison match.
    TqBool impact;
    if (p_vehicle->SubType == SubTT_VEH_FLYING)
        impact = fine_to_fine8(g + FineHeight((s32)(((s64)(u16)p_vehicle->Radius * 386) >> 5))) > y;
    else
        impact = fine_to_fine8(g) + Fine8Height(CRASH_GROUND_CLEARANCE) > y;
    // Tile 0 at the low edge and everything past the start of tile 126 at the high edge force the
    // explosion, so a wreck cannot fall on beyond the map.
    if (p_vehicle->X < 0x10000 || p_vehicle->X > 0x7E0000 || p_vehicle->Z < 0x10000 || p_vehicle->Z > 0x7E0000)
        impact = true;
    if (!impact) {
        const s32 tx = p_vehicle->X >> 16, tz = p_vehicle->Z >> 16;
        // The four side neighbours are tested, not the wreck's own tile, so a wreck blows up
        // beside a building before it gets inside.
        impact = cell_has_column(tx - 1, tz) || cell_has_column(tx + 1, tz) || cell_has_column(tx, tz - 1)
            || cell_has_column(tx, tz + 1);
    }
    if (impact) {
        // The explosion reads the height in the normal unit; the caller
        // takes the wreck back out of the eightfold one.
        const s16 was = vehicle_in_flight_unit;
        vehicle_leave_flight_unit(p_vehicle);
        init_vehicle_explode(p_vehicle);
        vehicle_enter_flight_unit(p_vehicle);
        // Entering the unit again marks this vehicle. The earlier mark is put back, so a caller
        // that had not marked it finds things as they were.
        vehicle_in_flight_unit = was;
        return 0;
    }
    return 1;
}

void person_hit_by_car(Thing *p_person, Thing *p_vehicle) { vehicle_hooks.ASM_person_hit_by_car(p_person, p_vehicle); }

// Movement ------------------------------------------------------------------------------

namespace {

// The bank follows the turn rate.
void bank_toward_turn_rate(Thing *p_vehicle)
{
    auto &v = p_vehicle->U.UVehicle;
    // Bank moves by up to 100 a call and rests when within 50 of the turn rate. From 0 towards 512
    // it goes 100, 200, 300, 400, 500 and stays there; a gap of 51 to 100 is closed in one step.
    const s16 d = (s16)(v.Bank - v.TurnRate);
    if (d < -100)
        v.Bank += 100;
    else if (d > 100)
        v.Bank -= 100;
    else if (iabs(d) > 50)
        v.Bank = v.TurnRate;
}

void rebuild_matrix(Thing *p_vehicle, LocalMat *p_mat)
{
    const auto &v = p_vehicle->U.UVehicle;
    // The matrix is made from the stored angles on each move. Only half of Bank is used, so a bank
    // of 500 tilts the body by 250 steps.
    rotate_obj(0, (s16)-v.Heading, (s16)-(v.Bank >> 1), p_mat);
    if (v.Pitch != 0)
        rotate_object_axis(p_mat, 0, v.Pitch, 0);
}

} // namespace

void move_vehicle(Thing *p_vehicle)
{
    const VehicleHooks &h = vehicle_hooks;
    // A broken matrix ends the move before anything changes, so the vehicle stands still with its
    // record intact.
    LocalMat *p_mat = vehicle_matrix(p_vehicle, __func__);
    if (p_mat == nullptr)
        return;
    auto &v = p_vehicle->U.UVehicle;
    // Adding the vehicle's index spreads the calls: each vehicle has its turn once in four, and
    // neighbours in the table fall on different turns.
    if (((p_vehicle->SelfIndex + gameturn) & 3) == 0)
        h.swoosh_veh(p_vehicle);
    const TqBool train = p_vehicle->SubType == SubTT_VEH_TRAIN;
    // Must come before the turn below, because a stop sets TurnRate to 0 and that then holds for
    // this same move. The result is not needed: a stop acts through the vehicle's own fields.
    if (!train && p_vehicle->SubType != SubTT_VEH_FLYING)
        check_vehicle_col(p_vehicle);
    // One eighth of the turn rate is added per turn, so a rate of 512 turns the vehicle 64 steps
    // and a full circle takes 32 turns.
    v.Heading = (s16)((v.Heading + (v.TurnRate >> 3)) & 0x7FF);
    if (train)
        v.Bank = 0;
    else
        bank_toward_turn_rate(p_vehicle);
    rebuild_matrix(p_vehicle, p_mat);
    // Forward is the negated third column of the matrix. The products are taken in 64 bits so that
    // speed times a matrix entry cannot overflow. A train alone gets vertical speed from its
    // pitch; for other kinds VY is set to 0.
    const s64 speed = p_vehicle->Speed;
    p_vehicle->VX = (s32)((speed * -(s64)p_mat->R[0][2]) >> 10);
    p_vehicle->VZ = (s32)((speed * -(s64)p_mat->R[2][2]) >> 10);
    p_vehicle->VY = train ? (s32)((speed * -(s64)p_mat->R[1][2]) >> 10) : 0;
    // The drawn matrix carries the pitch twice; the velocity used it once.
    if (v.Pitch != 0)
        rotate_object_axis(p_mat, 0, v.Pitch, 0);
    // The sideways slide is added to this turn's velocity, which is computed afresh on every move,
    // so it does not build up. Pulling out applies the same offset in reverse once the wait flag
    // is gone.
    if (p_vehicle->State == VehSt_PULLING_IN) {
        p_vehicle->VX += v.SideDX * 32;
        p_vehicle->VZ += v.SideDZ * 32;
    } else if (p_vehicle->State == VehSt_PULLING_OUT && (v.TrafficFlags & VehTF_WAIT_PULL_OUT) == 0) {
        p_vehicle->VX -= v.SideDX * 32;
        p_vehicle->VZ -= v.SideDZ * 32;
    }
    // Driven on the road or in a go-to phase: `Y` in whichever unit the turn keeps.
    move_mapwho(p_vehicle, p_vehicle->X + p_vehicle->VX, thing_y_stored(p_vehicle) + p_vehicle->VY,
        p_vehicle->Z + p_vehicle->VZ);
}

void move_flying_vehicle(Thing *p_vehicle)
{
    const VehicleHooks &h = vehicle_hooks;
    // Unlike move_vehicle, this leaves VY as the caller set it, tests no collisions and takes Y as
    // eightfold, so the vehicle must be in the flight unit.
    LocalMat *p_mat = vehicle_matrix(p_vehicle, __func__);
    if (p_mat == nullptr)
        return;
    auto &v = p_vehicle->U.UVehicle;
    if (((p_vehicle->SelfIndex + gameturn) & 3) == 0)
        h.swoosh_veh(p_vehicle);
    v.Heading = (s16)((v.Heading + (v.TurnRate >> 3)) & 0x7FF);
    // A crashing wreck's bank is driven by the crash code; steering it back to the turn rate would
    // undo the tumble.
    if (p_vehicle->State != VehSt_CRASHING)
        bank_toward_turn_rate(p_vehicle);
    // A damped spring with 16 fraction bits. From angle 0 and speed 65536, the angle becomes 65536
    // and the speed falls by 4096 and then by 960 to 60480; the next turn adds 1 to Bank. The pull
    // is a sixteenth of the angle, the loss a sixty-fourth of the speed.
    if (v.WobbleAngle != 0 || v.WobbleSpeed != 0) {
        v.Bank += (s16)(v.WobbleAngle >> 16);
        v.WobbleAngle += v.WobbleSpeed;
        v.WobbleSpeed -= v.WobbleAngle >> 4;
        v.WobbleSpeed -= v.WobbleSpeed >> 6;
    }
    rebuild_matrix(p_vehicle, p_mat);
    const s64 speed = p_vehicle->Speed;
    p_vehicle->VX = (s32)((speed * -(s64)p_mat->R[0][2]) >> 10);
    p_vehicle->VZ = (s32)((speed * -(s64)p_mat->R[2][2]) >> 10);
    move_mapwho(p_vehicle, p_vehicle->X + p_vehicle->VX, vehicle_fine8_y(p_vehicle).raw() + p_vehicle->VY,
        p_vehicle->Z + p_vehicle->VZ);
}

// Collision tests ---------------------------------------------------------------------------

namespace {

struct ProbePoint {
    s32 x, z;
};

// The point a vehicle looks at: its look-ahead length along its forward
// direction and 64 map units to its side.
ProbePoint vehicle_probe(const Thing *p_vehicle, const LocalMat *p_mat)
{
    const s64 m2 = p_mat->R[0][2], m8 = p_mat->R[2][2];
    // The reach is three sixteenths of the speed plus about one and a half radii, in map units:
    // speed 512 and radius 100 give 64 + 32 + 150 = 246. With R[2][2] at 16384, the expression
    // below moves the point by 62976, which is those 246 units times 256.
    const s64 l = (p_vehicle->Speed >> 4) + (p_vehicle->Speed >> 3) + (((s64)(u16)p_vehicle->Radius * 386) >> 8);
    return {(s32)(p_vehicle->X - ((4 * m2 * l) >> 8) + m8), (s32)(p_vehicle->Z - ((4 * m8 * l) >> 8) - m2)};
}

// The smaller squared distance (map units) from a point to the two ends of
// a vehicle of half-length r at (x, z) turned by the matrix.
s64 min_end_distance_sq(s32 px, s32 pz, s32 x, s32 z, s64 r, const LocalMat *p_mat)
{
    const s64 ox = (r * -4 * (s64)p_mat->R[0][2]) >> 8;
    const s64 oz = (r * -4 * (s64)p_mat->R[2][2]) >> 8;
    // A squared distance cannot be negative, so -1 marks "nothing measured yet". Differences are
    // brought down to map units before squaring, to match the callers' r * r.
    s64 best = -1;
    for (int sgn = -1; sgn <= 1; sgn += 2) {
        const s64 ex = x + sgn * ox, ez = z + sgn * oz;
        const s64 dx = (px - ex) >> 8, dz = (pz - ez) >> 8;
        const s64 d = dx * dx + dz * dz;
        if (best < 0 || d < best)
            best = d;
    }
    return best;
}

inline TqBool tile_on_map(s32 tx, s32 tz) { return tx >= 0 && tx < MAP_TILE_WIDTH && tz >= 0 && tz < MAP_TILE_HEIGHT; }

// Things further above or below a vehicle than this (fine units) are out of
// its way.
constexpr s32 VEHICLE_REACH_HEIGHT = 2047;

void vehicle_collision_stop(Thing *p_vehicle)
{
    // Speed itself is not touched: the vehicle is asked to slow to zero and to stop turning, and
    // the substate records why.
    p_vehicle->SubState = VehSSt_COLLISION_STOP;
    p_vehicle->U.UVehicle.ReqdSpeed = 0;
    p_vehicle->U.UVehicle.TurnRate = 0;
}

// The traffic node a reference names, or null when it names none in use.
TrafficNode *traffic_node_of(s16 tnode)
{
    // A negative reference is a traffic node with its sign reversed, so -5 means node 5. Other
    // values belong to things, such as the track a train runs to.
    if (tnode >= 0 || game_traffic_nodes == nullptr)
        return nullptr;
    const s32 n = -(s32)tnode;
    if (n < 1 || n >= next_traffic_node)
        return nullptr;
    return &game_traffic_nodes[n];
}

} // namespace

s32 check_vehicle_col(Thing *p_vehicle)
{
    // A vehicle turning this hard is not tested at all. check_two_vehicles uses the same limit to
    // judge whether another vehicle would be looking ahead.
    if (iabs(p_vehicle->U.UVehicle.TurnRate) > 20)
        return 0;
    const LocalMat *p_mat = vehicle_matrix(p_vehicle, __func__);
    if (p_mat == nullptr)
        return 0;
    const ProbePoint p = vehicle_probe(p_vehicle, p_mat);
    const FineHeight y = vehicle_fine_y(p_vehicle);
    const s32 ptx = p.x >> 16, ptz = p.z >> 16;
    // Searches the five by five tiles around the look-ahead point, not around the vehicle, and
    // ends at the first vehicle that forces a stop.
    for (s32 i = ptx - 2; i <= ptx + 2; i++) {
        for (s32 j = ptz - 2; j <= ptz + 2; j++) {
            if (!tile_on_map(i, j))
                continue;
            if (check_vehicle_col_on_mapel(p_vehicle, map_element(i, j), p.x, y, p.z))
                return 1;
        }
    }
    // The vehicle's own tile comes last, and only if nothing ahead stopped it. A stop made here
    // still returns 0, so read the substate to learn whether the vehicle was halted.
    const s32 tx = p_vehicle->X >> 16, tz = p_vehicle->Z >> 16;
    if (tile_on_map(tx, tz))
        check_vehicle_col_on_same_mapel(p_vehicle, map_element(tx, tz), p.x, y, p.z);
    return 0;
}

TqBool check_vehicle_col_on_mapel(Thing *p_vehicle, MapElement *p_mapel, s32 x, FineHeight y, s32 z)
{
    TqBool stopped = false;
    // The callback returns true to go on and false to end the walk. Negative entries are simple
    // things and index `sthings`. Mines and people are dealt with in passing; just a vehicle can
    // end the walk.
    for_each_thing_on_mapwho(p_mapel->MapwhoHead, MAPWHO_WALK_LIMIT, [&](s16 i) {
        if (i < 0) {
            SimpleThing *p_sthing = &sthings[i];
            if (p_sthing->Type == TT_MINE)
                check_vehicle_col_with_mine(p_vehicle, p_sthing);
            return true;
        }
        Thing *p_thing = &things[i];
        if (p_thing->Type == TT_VEHICLE) {
            if (check_vehicle_col_with_veh(p_vehicle, p_thing, x, y, z)) {
                stopped = true;
                return false;
            }
        } else if (p_thing->Type == TT_PERSON) {
            // People are measured from the vehicle's own position, not from the look-ahead point,
            // since they are hit and not braked for.
            check_vehicle_col_with_pers(p_vehicle, p_thing, p_vehicle->X, y, p_vehicle->Z);
        }
        return true;
    });
    return stopped;
}

TqBool check_vehicle_col_on_same_mapel(Thing *p_vehicle, MapElement *p_mapel, s32 x, FineHeight y, s32 z)
{
    (void)x, (void)z;
    // The list also holds the vehicle itself. It does not stop for itself, because
    // vehicle_first_has_right_of_way is true for equal indices.
    for_each_thing_on_mapwho(p_mapel->MapwhoHead, MAPWHO_WALK_LIMIT, [&](s16 i) {
        if (i > 0 && things[i].Type == TT_VEHICLE)
            check_vehicle_col_same_mapel_with_veh(p_vehicle, &things[i], x, y);
        return true;
    });
    return false;
}

TqBool check_vehicle_col_with_mine(Thing *p_vehicle, SimpleThing *p_mine)
{
    (void)p_vehicle;
    // No distance is measured: such a mine in any tile the walk reaches has its timer cut to 0.
    // Timers at 0 or below and at 999 are left alone.
    if (p_mine->SubType == 12 && p_mine->Timer1 > 0 && p_mine->Timer1 != 999)
        p_mine->Timer1 = 0;
    return false;
}

TqBool check_vehicle_col_with_pers(Thing *p_vehicle, Thing *p_person, s32 x, FineHeight y, s32 z)
{
    if ((p_person->Flag2 & VehPF2_KNOCKED_OUT) || (p_person->Flag & TngF_Destroyed))
        return false;
    if (p_person->State == 13 || p_person->State == 36)
        return false;
    // Both heights in fine units: the person's is not scaled down.
    if (iabs((thing_fine_y(p_person) - y).raw()) > VEHICLE_REACH_HEIGHT)
        return false;
    // The limit is the sum of the squared radii: for 50 and 100 that is 12500, a distance of about
    // 111 map units. The result stays false, so a person does not stop the vehicle.
    const s64 dx = (p_person->X - x) >> 8, dz = (p_person->Z - z) >> 8;
    const s64 pr = p_person->Radius, vr = (u16)p_vehicle->Radius;
    if (dx * dx + dz * dz < pr * pr + vr * vr)
        person_hit_by_car(p_person, p_vehicle);
    return false;
}

TqBool check_vehicle_col_with_veh(Thing *p_vehicle, Thing *p_other, s32 x, FineHeight y, s32 z)
{
    if (p_other->SelfIndex == p_vehicle->SelfIndex || (p_other->Flag & VehF_OFF_TRAFFIC))
        return false;
    if (iabs((vehicle_fine_y(p_other) - y).raw()) > VEHICLE_REACH_HEIGHT)
        return false;
    const LocalMat *p_mat = vehicle_matrix(p_other, __func__);
    if (p_mat == nullptr)
        return false;
    // Three quarters of the radius is used, so radius 100 gives 75. That is both how far each end
    // lies from the centre and how near the point must come to one of them.
    const s64 r = ((s64)(u16)p_other->Radius * 384) >> 9;
    if (min_end_distance_sq(x, z, p_other->X, p_other->Z, r, p_mat) >= r * r)
        return false;
    // With right of way the vehicle drives on only if the other one would see it and stop. If the
    // other would not, this one has to brake in spite of its right.
    if (vehicle_first_has_right_of_way(p_vehicle, p_other) && check_two_vehicles(p_other, p_vehicle))
        return false;
    // The other may be waiting for a node that this vehicle holds. Stopping here would leave both
    // waiting for each other.
    if (vehicles_check_second_is_blocked(p_vehicle, p_other))
        return false;
    vehicle_collision_stop(p_vehicle);
    return true;
}

TqBool check_vehicle_col_same_mapel_with_veh(Thing *p_vehicle, Thing *p_other, s32 x, FineHeight y)
{
    (void)x;
    if (p_other->Flag & VehF_OFF_TRAFFIC)
        return false;
    if (iabs((vehicle_fine_y(p_other) - y).raw()) > VEHICLE_REACH_HEIGHT)
        return false;
    // Sharing a tile is enough, without a distance test. Exactly one of two different vehicles
    // yields, the one with the lower index, so they cannot both halt here.
    if (vehicle_first_has_right_of_way(p_vehicle, p_other))
        return false;
    vehicle_collision_stop(p_vehicle);
    return false;
}

TqBool vehicle_first_has_right_of_way(Thing *p_vehicle, Thing *p_other)
{
    // The higher index goes first. The rule is arbitrary but gives both vehicles of a pair the
    // same answer, whichever of them asks.
    return p_vehicle->SelfIndex >= p_other->SelfIndex;
}

TqBool check_two_vehicles(Thing *p_other, Thing *p_vehicle)
{
    // A vehicle turning this hard skips its own look ahead and so would not stop; it must not be
    // counted on to give way.
    if (iabs(p_other->U.UVehicle.TurnRate) > 20)
        return false;
    if (p_other->SelfIndex == p_vehicle->SelfIndex || (p_vehicle->Flag & VehF_OFF_TRAFFIC))
        return false;
    return vehicle_check_collide_with_area(p_other, p_vehicle->X, vehicle_fine_y(p_vehicle), p_vehicle->Z,
        (u16)p_vehicle->Radius, p_vehicle->U.UVehicle.MatrixIndex);
}

TqBool vehicle_check_collide_with_area(Thing *p_vehicle, s32 x, FineHeight y, s32 z, s32 radius, u16 matrix)
{
    const LocalMat *p_mat = vehicle_matrix(p_vehicle, __func__);
    if (p_mat == nullptr)
        return false;
    if (iabs((y - vehicle_fine_y(p_vehicle)).raw()) > VEHICLE_REACH_HEIGHT)
        return false;
    const ProbePoint p = vehicle_probe(p_vehicle, p_mat);
    // Being in the same tile counts as a collision outright, before the area's matrix is needed.
    if ((p_vehicle->X >> 16) == (x >> 16) && (p_vehicle->Z >> 16) == (z >> 16))
        return true;
    if (matrix >= next_local_mat || matrix >= LOCAL_MATS_COUNT) {
        LqErrorLog("KRVN: %s: Matrix %u not below %u; area not tested\n", __func__, (unsigned)matrix,
            (unsigned)next_local_mat);
        return false;
    }
    const s64 r = ((s64)radius * 384) >> 9;
    return min_end_distance_sq(p.x, p.z, x, z, r, &local_mats[matrix]) < r * r;
}

TqBool vehicle_stopped_on_tnode(Thing *p_vehicle)
{
    const auto &v = p_vehicle->U.UVehicle;
    // The vehicle counts as held up when it is claiming a traffic node, is in one of the two
    // driving states, and the node is locked by someone else.
    if (v.TNode >= 0 || (v.TrafficFlags & VehTF_CLAIM_NEXT_NODE) == 0)
        return false;
    if (p_vehicle->State != VehSt_GOTO_LOC && p_vehicle->State != VehSt_WANDER)
        return false;
    const TrafficNode *p_node = traffic_node_of(v.TNode);
    if (p_node == nullptr)
        return false;
    return (p_node->Flags & TNF_LOCKED) && p_node->LockThing != p_vehicle->SelfIndex;
}

TqBool vehicles_check_second_is_blocked(Thing *p_vehicle, Thing *p_other)
{
    if (!vehicle_stopped_on_tnode(p_other))
        return false;
    // Both must be heading for the same node, unless the other still holds the lock of its old
    // one. Either way the lock on the other's node must belong to the first vehicle.
    if (p_vehicle->U.UVehicle.TNode != p_other->U.UVehicle.TNode
        && (p_other->U.UVehicle.TrafficFlags & VehTF_OLD_NODE_LOCK) == 0)
        return false;
    const TrafficNode *p_node = traffic_node_of(p_other->U.UVehicle.TNode);
    return p_node != nullptr && p_node->LockThing == p_vehicle->SelfIndex;
}

// Passengers ------------------------------------------------------------------------------------

void set_passengers_location(Thing *p_vehicle)
{
    // The vehicle's height in fine units, in whichever unit the turn holds
    // its `Y`: a flyer's flying turns and every crash or go-to phase hold it
    // eightfold, every other turn in fine units.
    const FineHeight y = vehicle_fine_y(p_vehicle);
    // The flag is built anew on each call, so it goes away once no watched person is left aboard.
    p_vehicle->Flag2 &= ~VehF2_PASSENGER_WATCHED;
    s16 i = p_vehicle->U.UVehicle.PassengerHead;
    for (u32 k = 0; k < PASSENGER_CARRY_LIMIT && thing_slot_valid(i); k++) {
        Thing *p_person = &things[i];
        p_person->X = p_vehicle->X;
        p_person->Z = p_vehicle->Z;
        set_thing_fine_y(p_person, y);
        if (p_person->Flag & VehPF_WATCHED)
            p_vehicle->Flag2 |= VehF2_PASSENGER_WATCHED;
        i = p_person->U.UPerson.LinkPassenger;
    }
}

void person_clear_route_and_teleport_to_vehicle(Thing *p_vehicle, Thing *p_person)
{
    // The newcomer becomes the head of the chain. Its link takes the old head first; the other way
    // round, the passengers already aboard would be lost.
    p_person->U.UPerson.LinkPassenger = p_vehicle->U.UVehicle.PassengerHead;
    p_vehicle->U.UVehicle.PassengerHead = p_person->SelfIndex;
    p_person->U.UPerson.OnFace = 0;
    p_person->U.UPerson.BoardBits &= ~VehPB_SENT_TO_ENTER;
    p_person->Flag |= (u32)VehPF_QUARTER_TURN | (u32)TngF_InVehicle;
    // The person leaves the map lists while still at the old position; the vehicle's coordinates
    // are copied afterwards.
    delete_node(p_person);
    p_person->U.UPerson.Vehicle = p_vehicle->SelfIndex;
    p_person->X = p_vehicle->X;
    p_person->Z = p_vehicle->Z;
    set_thing_fine_y(p_person, vehicle_fine_y(p_vehicle));
}

// Flying to a point ------------------------------------------------------------------------------

namespace {
// Below any ground the scan ahead meets (fine units).
constexpr s32 SCAN_LOWEST = -100000;
// The height a flyer keeps over the ground ahead, and the drop of a landing
// turn, in the eightfold unit.
constexpr s32 FLY_CLEARANCE = 102400;
constexpr s32 GOTO_LAND_STEP = 2048;
} // namespace

FineHeight scan_max_height_ahead(Thing *p_vehicle)
{
    const s64 vx = p_vehicle->VX, vz = p_vehicle->VZ;
    const s64 len = (s64)LqSqrLL((u64)(vx * vx + vz * vz));
    if (len == 0)
        return FineHeight();
    // Scales the direction to a length of 256 map units, which is one tile, so the five samples
    // lie 0 to 4 tiles ahead. A vehicle at rest has no direction and returned above with its pitch
    // unchanged.
    const s64 sx = (vx << 8) / len, sz = (vz << 8) / len;
    const s32 x0 = p_vehicle->X >> 8, z0 = p_vehicle->Z >> 8;
    FineHeight h(SCAN_LOWEST);
    s32 k = 0;
    for (s32 i = 0; i < 5; i++) {
        const FineHeight alt = alt_at_point((s16)(x0 + i * sx), (s16)(z0 + i * sz));
        // Because equal heights count too, `k` ends as the farthest of the highest samples, which
        // gives the gentlest slope.
        if (alt >= h) {
            h = alt;
            k = i;
        }
    }
    // The clearance over the highest ground, in the eightfold unit.
    const s64 dh = (fine_to_fine8(h) + Fine8Height(FLY_CLEARANCE) - vehicle_fine8_y(p_vehicle)).raw() >> 3;
    // Both arguments are squares: the height difference, and the distance as (256 * k) squared, so
    // k = 2 gives 262144. Squaring loses the sign of `dh`, so the next choice restores the
    // direction. Half the limited angle is applied, at most 80 steps a turn.
    s32 a = (s32)arctan_wide(dh * dh, (s64)(k * k) << 16) - 1024;
    if (a < -160)
        a = -160;
    if (a > 160)
        a = 160;
    auto &v = p_vehicle->U.UVehicle;
    s32 pitch = (dh < 0) ? v.Pitch - (a >> 1) : v.Pitch + (a >> 1);
    if (pitch < -140)
        pitch = -140;
    if (pitch > 140)
        pitch = 140;
    v.Pitch = (s16)pitch;
    return h;
}

void process_vehicle_goto_point_fly(Thing *p_vehicle)
{
    scan_max_height_ahead(p_vehicle);
    set_passengers_location(p_vehicle);
    auto &v = p_vehicle->U.UVehicle;
    // Distances are in map units. Landing starts when the square falls below 0x8000, about 181
    // units from the point.
    const s64 dx = v.DestX - (p_vehicle->X >> 8), dz = v.DestZ - (p_vehicle->Z >> 8);
    const s64 d2 = dx * dx + dz * dz;
    if (d2 < 0x8000)
        p_vehicle->SubState = VehSSt_GOTO_LAND;
    // The wrap picks the shorter way round: heading 2000 and target 100 differ by 1900, which
    // becomes -148, so the flyer turns up through 2047 instead of back.
    s16 diff = (s16)(v.Heading - arctan_wide(dx, dz));
    if (diff < -1024)
        diff += 2048;
    else if (diff > 1024)
        diff -= 2048;
    // The squares stand for distances: beyond 2048 units the flyer goes at 1512, beyond 1024 units
    // at 1024, and closer in at 512.
    v.ReqdSpeed = (d2 > 0x400000) ? 1512 : (d2 > 0x100000) ? 1024 : 512;
    // Near the target heading the rate shrinks with the error, so the nose does not swing past: an
    // error of -30 gives a rate of 60, which move_vehicle turns into 7 steps.
    if (diff < 0)
        v.TurnRate = (diff > -50) ? (s16)(-2 * diff) : 512;
    else if (diff > 0)
        v.TurnRate = (diff < 50) ? (s16)(-2 * diff) : -512;
}

void process_vehicle_goto_point_land(Thing *p_vehicle)
{
    set_passengers_location(p_vehicle);
    const Fine8Height g = fine_to_fine8(alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8)));
    // Descends straight down by 2048 eightfold units, 256 fine units, a turn. The flyer counts as
    // parked on the first turn that finds it at or below the ground.
    if (g < vehicle_fine8_y(p_vehicle)) {
        p_vehicle->Speed = 0;
        set_vehicle_fine8_y(p_vehicle, vehicle_fine8_y(p_vehicle) - Fine8Height(GOTO_LAND_STEP));
    } else {
        p_vehicle->State = VehSt_PARKED_PARAL;
    }
    auto &v = p_vehicle->U.UVehicle;
    // The nose levels out by 20 steps a turn and stops within 20 of level, so it does not swing
    // back and forth around zero.
    if (v.Pitch > 20)
        v.Pitch -= 20;
    else if (v.Pitch < -20)
        v.Pitch += 20;
}

// Explosion -----------------------------------------------------------------------------------------

// A flyer this far (fine units) above the height of its bottom makes no
// crater.
constexpr s32 CRATER_FLYER_ABOVE = 250;

void init_vehicle_explode(Thing *p_vehicle)
{
    // A mech breaks up as a mech does, whoever blows it up: its parts fall
    // and its slot is given back.
    if (p_vehicle->SubType == SubTT_VEH_MECH) {
        start_crashing(p_vehicle);
        return;
    }
    const VehicleHooks &h = vehicle_hooks;
    auto &v = p_vehicle->U.UVehicle;
    // Only a crash started by a hit names who destroyed the vehicle; one that
    // explodes without crashing first (crushed, on blocked ground) was
    // destroyed by no one.
    if (p_vehicle->State != VehSt_CRASHING)
        p_vehicle->Attacker = 0;
    // The engine sound has to be ended here, before the tank turns into a wreck.
    if (p_vehicle->SubType == SubTT_VEH_TANK)
        h.stop_sample_using_heap(p_vehicle->SelfIndex, SMP_TANK_ENGINE);
    h.remove_locks(p_vehicle);
    p_vehicle->Flag |= TngF_Destroyed;
    h.play_dist_sample(p_vehicle, SMP_VEH_EXPLODE, 127, 100, 100, 0, 3);
    p_vehicle->State = VehSt_WRECKED;
    // Relies on person_leave_vehicle taking the head off the chain. If the head is unchanged after
    // the call, the loop breaks instead of putting the same person out again and again.
    for (u32 k = 0; k < PASSENGER_DEPART_LIMIT && v.PassengerHead != 0; k++) {
        const s16 head = v.PassengerHead;
        if (!thing_slot_valid(head)) {
            LqErrorLog("KRVN: %s: Vehicle Thing(%hd) passenger %hd is no thing; chain cut\n", __func__,
                p_vehicle->SelfIndex, head);
            v.PassengerHead = 0;
            break;
        }
        h.person_leave_vehicle(&things[head], p_vehicle);
        if (v.PassengerHead == head)
            break;
    }
    h.explode_thing_object(p_vehicle->SelfIndex);
    TqBool crater = true;
    if (p_vehicle->SubType == SubTT_VEH_FLYING) {
        const FineHeight g = alt_at_point((s16)(p_vehicle->X >> 8), (s16)(p_vehicle->Z >> 8));
        // A flyer of radius 100 makes a crater when it is less than 1206 + 250 = 1456 fine units
        // above the ground. Other kinds do so at any height.
        crater = g + FineHeight((s32)(((s64)(u16)p_vehicle->Radius * 386) >> 5) + CRATER_FLYER_ABOVE)
            > vehicle_fine_y(p_vehicle);
    }
    if (crater)
        h.quick_crater(p_vehicle->X >> 16, p_vehicle->Z >> 16, 2);
    h.bang_new4(p_vehicle->X, vehicle_fine_y(p_vehicle), p_vehicle->Z, BANG_VEH_EXPLODE);
    delete_node(p_vehicle);
    // A wreck never moves again: its path records go back to the pool.
    path_free_linked_list(v.PathIndex);
    // Cleared so that nothing can use or free the path records again through this wreck once the
    // pool has them back.
    v.PathIndex = 0;
    p_vehicle->Type = TT_UNKN1;
    // Answers with a name because TngF_Destroyed was set above. With no destroyer the shock wave
    // gets a null owner.
    const s16 destroyer = vehicle_destroyer(p_vehicle);
    Thing *p_owner = (destroyer != 0) ? &things[destroyer] : nullptr;
    // Centre and height are passed in map and altitude units. The reach is four times the radius,
    // so 400 for a radius of 100.
    h.do_shockwave(p_vehicle->X >> 8, fine_to_alt(vehicle_fine_y(p_vehicle)), p_vehicle->Z >> 8,
        (s32)(u16)p_vehicle->Radius * 4, 5000, p_owner);
}
