// Vehicles and traffic: what the rest of the game calls.
#pragma once
#include <cstddef>
#include "heights.h"
#include "lqtypes.h"
#include "thing.h"

// A vehicle keeps its `Y` in fine units, but while the handlers of a road
// car's, flyer's or train's turn that work in the eightfold unit run (the
// flying states, the crash, the go-to-point phases) its `Y` holds eightfold
// fine units. `vehicle_enter_flight_unit` and `vehicle_leave_flight_unit`
// bracket those handlers and mark the vehicle meanwhile; inside them `Y` is
// read and written as `Fine8Height`, elsewhere as `FineHeight`
// (`thing_fine_y`), and where a reading may come in either unit (passengers,
// collisions, the explosion) `vehicle_fine_y` gives it in fine units.
// (`vehicle_fine8_y` and `set_vehicle_fine8_y` are with the other readers of
// `Y` in thing.h.)
// The vehicle whose `Y` is in the eightfold unit now, 0 none.
extern s16 vehicle_in_flight_unit;
void vehicle_enter_flight_unit(Thing *p_vehicle);
void vehicle_leave_flight_unit(Thing *p_vehicle);
TqBool vehicle_is_in_flight_unit(const Thing *p_vehicle);
// A vehicle's height in fine units, whichever unit its `Y` holds now.
FineHeight vehicle_fine_y(const Thing *p_vehicle);

struct SampleInfo;
struct Thing;
struct SimpleThing;
struct MapElement;
struct LocalMat;

// One road traffic node; map files store the nodes in this layout.
struct TrafficNode {
    s16 X;
    s16 Y;
    s16 Z;
    s16 Link[4];     // linked node as a negative index, 0 none
    u8 LinkFlags[4];
    u16 Flags;       // 255: node not in use
    union {
        s16 Thing;
        s16 LockThing;   // the car that holds the node's lock (Flags 0x40)
    };
    u8 Unkn22[14];
};
KV_RECORD_SIZE(TrafficNode, 36);
// A node's height, in altitude units as the map file keeps it.
inline AltHeight tnode_alt_y(const TrafficNode *p_node) { return AltHeight(p_node->Y); }
// The height of the point a vehicle's turret aims at, in altitude units.
inline AltHeight vehicle_aim_alt(const Thing *p_vehicle) { return AltHeight(p_vehicle->U.UVehicle.AimY); }
inline void set_vehicle_aim_alt(Thing *p_vehicle, AltHeight y) { p_vehicle->U.UVehicle.AimY = (s16)y.raw(); }
KV_RECORD_OFFSET(TrafficNode, X, 0);
KV_RECORD_OFFSET(TrafficNode, Y, 2);
KV_RECORD_OFFSET(TrafficNode, Z, 4);
KV_RECORD_OFFSET(TrafficNode, Link, 6);
KV_RECORD_OFFSET(TrafficNode, LinkFlags, 14);
KV_RECORD_OFFSET(TrafficNode, Flags, 18);
KV_RECORD_OFFSET(TrafficNode, Thing, 20);

enum VehicleSubTypes {
    VEH_SUBTYPE_TRAIN = 29,
    VEH_SUBTYPE_SHUTTLE_POD = 41,
    VEH_SUBTYPE_SHIP = 54,
    SubTT_VEH_TRAIN = 29,
    SubTT_VEH_GROUND = 40,
    SubTT_VEH_SHUTTLE_POD = 41,
    SubTT_VEH_UNNAMED = 43,  // a road car without a name of its own
    SubTT_VEH_FLYING = 50,
    SubTT_VEH_TANK = 51,
    SubTT_VEH_SHIP = 54,
    SubTT_VEH_MECH = 59,
};

// The node array is carved by the engine memory table.
extern u16 next_traffic_node;

void process_vehicle(Thing *p_vehicle);
int snprint_vehicle_state(char *buf, u32 buflen, const Thing *p_vehicle);
void veh_add(Thing *p_vehicle, s16 model);
s32 veh_passenger_count(const Thing *p_vehicle);
TqBool vehicle_is_destroyed(s16 tng_idx);
const char *vehicle_type_name(u16 vtype);

// Sets a vehicle's heading (0..2047).
void vehicle_set_heading(Thing *p_vehicle, u16 heading);
// The turret thing of a tank, 0 none.
s16 vehicle_turret(const Thing *p_vehicle);

// A vehicle's `Attacker` word holds one of two things. While the vehicle
// lives: a tank's or mech's aim error, the angle its gun still has to turn
// (0..1024), or a mark above every angle (no turret, no target, a new aim);
// the gun fires only at a small error. Once the vehicle is destroyed: the
// thing whose hit destroyed it (0 none), which owns the shock wave of its
// explosion and the deaths of the passengers it throws out. Every death
// other than a hit names no one; these keep the two apart.
enum VehicleAimError : s16 {
    VEHICLE_AIM_NONE = 20000,   // no aim: the gun does not fire
};
// The aim error of a living vehicle; a destroyed one has no aim.
s16 vehicle_aim_error(const Thing *p_vehicle);
// Sets the aim error of a living vehicle; a destroyed one keeps its destroyer.
void vehicle_set_aim_error(Thing *p_vehicle, s16 error);
// The thing whose hit destroyed the vehicle; 0 while it lives or when none did.
s16 vehicle_destroyer(const Thing *p_vehicle);
// Names the thing that destroyed the vehicle (0 none); a living vehicle keeps
// its aim error.
void vehicle_set_destroyer(Thing *p_vehicle, s16 destroyer);

// The vehicle states the vehicle code itself sets or tests.
enum VehicleStates {
    VehSt_NONE_STATE = 0,
    VehSt_WRECKED = 13,
    VehSt_WANDER = 17,
    VehSt_TRAIN_RUN = 18,       // running along the track
    VehSt_TRAIN_ARRIVED = 19,   // at a station end: unload, then board
    VehSt_TRAIN_BOARD = 20,     // taking people on
    VehSt_TRAIN_WAIT = 21,      // reversed behind a neighbour, waiting for it to run
    VehSt_PARKED_PARAL = 33,
    VehSt_GOTO_POINT_AIR = 39,
    VehSt_GOTO_LOC = 50,
    VehSt_ROUTE_LAST_LINK = 51,
    VehSt_DRIVE_LEVEL = 52,
    VehSt_PULLING_IN = 54,
    VehSt_PULLING_OUT = 56,
    VehSt_FLY_LANDING = 59,
    VehSt_CRASHING = 69,
    VEHICLE_STATES_COUNT = 83,
    VEHICLE_STATE_NAME_LEN = 17,
};

// Sub-states of a vehicle.
enum VehicleSubStates {
    VehSSt_COLLISION_STOP = 3,
    VehSSt_GOTO_LIFTOFF = 5,
    VehSSt_GOTO_FLY = 6,
    VehSSt_GOTO_LAND = 7,
};

// Bits of `UVehicle.TrafficFlags` read here.
enum VehicleTrafficFlags : u16 {
    VehTF_CLAIM_NEXT_NODE = 0x0008,
    VehTF_OLD_NODE_LOCK = 0x0040,
    VehTF_BURNING = 0x0080,
    VehTF_PARKING_TAKEN = 0x0100,
    VehTF_WAIT_PULL_OUT = 0x0200,
};

// Vehicle `Flag` bits.
enum VehicleFlags : u32 {
    VehF_OFF_TRAFFIC = 0x00000004,   // parked off the road: out of collision tests
    VehF_HIT = 0x01000000,           // hit this turn: drawn dimmed
    VehF_AIM_POINT = 0x20000000,
};
enum VehicleFlags2 : u32 {
    VehF2_PASSENGER_WATCHED = 0x00002000,
};
// Traffic node `Flags` bits read here.
enum TrafficNodeFlags : u16 {
    TNF_LOCKED = 0x0040,
};

// Person bits the vehicle code sets or tests.
enum VehiclePersonBits : u32 {
    VehPF_WATCHED = 0x00001000,
    VehPF_QUARTER_TURN = 0x02000000,
    VehPF2_KNOCKED_OUT = 0x00000010,
    VehPB_SENT_TO_ENTER = 0x20,
};

// Samples played by vehicles.
enum VehicleSamples : u16 {
    SMP_VEH_EXPLODE = 37,
    SMP_TANK_ENGINE = 49,
    SMP_VEH_HIT = 65,
    SMP_VEH_DESTROYED = 95,
};

// Bang types of vehicles.
enum VehicleBangs : s32 {
    BANG_TANK_WRECK = 10,
    BANG_VEH_EXPLODE = 15,
    BANG_WRECK_SMOKE = 53,
    BANG_CRASH_START = 95,
    BANG_CRASH_JOLT = 100,
};

extern const char vehicle_states[VEHICLE_STATES_COUNT][VEHICLE_STATE_NAME_LEN];

// What the vehicle code calls of the other subsystems and of the later
// vehicle handlers. Tests install recording doubles.
struct VehicleHooks {
    // Behaviour handlers by kind.
    void (*process_veh_ground)(Thing *p_vehicle);
    void (*process_train)(Thing *p_vehicle);
    void (*process_shuttle_pod)(Thing *p_vehicle);
    void (*process_tank)(Thing *p_vehicle);
    void (*process_tank_stationary)(Thing *p_vehicle);
    void (*process_tank_turret)(Thing *p_vehicle);
    void (*process_ship)(Thing *p_vehicle);
    void (*process_mech)(Thing *p_vehicle);
    void (*process_mech_stationary)(Thing *p_vehicle);
    void (*process_mech_unknown1)(Thing *p_vehicle);
    void (*unkn_path_func_001)(Thing *p_thing, u8 flag);
    void (*init_mech_explode)(Thing *p_vehicle);
    void (*remove_locks)(Thing *p_vehicle);
    void (*swoosh_veh)(Thing *p_vehicle);
    // Weapons and effects, sound, people.
    void (*bang_new4)(s32 x, FineHeight y, s32 z, s32 type);
    void (*do_shockwave)(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
    void (*explode_thing_object)(s16 thing);
    void (*FIRE_new)(s32 x, EighthHeight y, s32 z, u8 kind);
    void (*quick_crater)(s32 tile_x, s32 tile_z, u32 size);
    SampleInfo *(*play_dist_sample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    void (*stop_sample_using_heap)(s16 source, s16 sample);
    s32 (*person_leave_vehicle)(Thing *p_person, Thing *p_vehicle);
    void (*ASM_person_hit_by_car)(Thing *p_person, Thing *p_vehicle);
    TqBool (*sample_playing)(s16 source, s16 sample);
};
extern VehicleHooks vehicle_hooks;
extern const VehicleHooks vehicle_hooks_default;

// Vehicle record, states and dispatch.
void vehicle_check_outside_map(Thing *p_vehicle);
// Forgets which vehicles had a broken matrix index logged.
void vehicle_reset_fault_marks(void);
// `arctan` of a pair that may pass 32 bits (both halved until they fit).
u16 vehicle_arctan_wide(s64 dx, s64 dz);

// Damage and crashing.
s16 vehicle_hit_by_bullet(Thing *p_vehicle, s16 damage, s32 vx, s32 vy, s32 vz, s16 attacker, u16 kind);
void start_crashing(Thing *p_vehicle);
s32 process_my_crashing_vehicle(Thing *p_vehicle);
s32 ASM_process_my_crashing_vehicle(Thing *p_vehicle);
void person_hit_by_car(Thing *p_person, Thing *p_vehicle);

// Movement and collisions.
void move_vehicle(Thing *p_vehicle);
void move_flying_vehicle(Thing *p_vehicle);
s32 check_vehicle_col(Thing *p_vehicle);
// The heights the collision tests take are the testing vehicle's, in fine
// units as the other vehicles' and people's are read.
TqBool check_vehicle_col_on_mapel(Thing *p_vehicle, MapElement *p_mapel, s32 x, FineHeight y, s32 z);
TqBool check_vehicle_col_on_same_mapel(Thing *p_vehicle, MapElement *p_mapel, s32 x, FineHeight y, s32 z);
TqBool check_vehicle_col_with_veh(Thing *p_vehicle, Thing *p_other, s32 x, FineHeight y, s32 z);
TqBool check_vehicle_col_same_mapel_with_veh(Thing *p_vehicle, Thing *p_other, s32 x, FineHeight y);
TqBool check_vehicle_col_with_pers(Thing *p_vehicle, Thing *p_person, s32 x, FineHeight y, s32 z);
TqBool check_vehicle_col_with_mine(Thing *p_vehicle, SimpleThing *p_mine);
TqBool check_two_vehicles(Thing *p_other, Thing *p_vehicle);
TqBool vehicle_check_collide_with_area(Thing *p_vehicle, s32 x, FineHeight y, s32 z, s32 radius, u16 matrix);
TqBool vehicle_first_has_right_of_way(Thing *p_vehicle, Thing *p_other);
TqBool vehicles_check_second_is_blocked(Thing *p_vehicle, Thing *p_other);
TqBool vehicle_stopped_on_tnode(Thing *p_vehicle);
void set_passengers_location(Thing *p_vehicle);
void person_clear_route_and_teleport_to_vehicle(Thing *p_vehicle, Thing *p_person);
// The highest ground ahead, in the unit of `alt_at_point`; the vehicle's `Y`
// is in the eightfold unit.
FineHeight scan_max_height_ahead(Thing *p_vehicle);
void process_vehicle_goto_point_fly(Thing *p_vehicle);
void process_vehicle_goto_point_land(Thing *p_vehicle);
void init_vehicle_explode(Thing *p_vehicle);

