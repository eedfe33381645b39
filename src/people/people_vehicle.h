// People in vehicles: the passenger list kept on a vehicle, boarding and
// getting out (the free spot beside the vehicle, what a wreck does to its
// passengers), walking to a vehicle and waiting in it, and the train and
// ferry commands of level scripts.
#pragma once
#include "lqtypes.h"
#include "thing.h"
#include "vehtraffic.h"
#include "people.h"

enum PeopleVehicleLimits {
    PASSENGER_LINKS_LIMIT = 500,     // links a passenger list walk follows
    PASSENGER_INDEX_LAST = 999,      // highest thing index a passenger link may name
    LEAVE_ANGLE_FIRST = 256,         // first spot angle, in 2048ths of a turn from the heading
    LEAVE_ANGLE_STEP = 180,
    LEAVE_ANGLE_GAP_START = 1024,    // spot angles in 1024..1279 are skipped
    LEAVE_ANGLE_GAP_END = 1280,
    LEAVE_ANGLE_END = 2048,
    FLYER_LEAVE_HEIGHT = 3500,       // above this over the ground, nobody gets out
    WRECK_HURT = 800,                // health lost leaving a destroyed vehicle
    VEHICLE_WALK_TIMER = 48,
    CATCH_TRAIN_TIMER2 = 10,
    WAIT_TRAIN_SUSPENDED = 25,       // SubState of a person held by a train
    FERRY_RANGE_UNIT = 64,           // a command's Arg1 in map coordinates
    SLEEP_ANIM_MODE = 11,
    SLEEP_KEEP_ANIM_MODE = 16,       // a mode that is not saved on falling asleep
    EFFECTIVE_GROUP_EMPTY = PEOPLE_GROUP_NONE, // a vehicle's group once its last passenger left
};

// Vehicle states as boarding and getting out see them: the vehicle module's
// own names (src/vehicles/vehicle.h, src/vehicles/vehtraffic.h) under the people's words.
enum PeopleVehicleStates : s16 {
    PVSt_NONE = VehSt_NONE_STATE,
    PVSt_WRECKED = VehSt_WRECKED,
    PVSt_PARKED = VehSt_PARKED_PARAL,
    PVSt_DRIVING = VehSt_ROUTE_LAST_LINK,
    PVSt_STOPPING = VehSt_PULLING_IN,
    PVSt_STARTING_OFF = VehSt_PULLING_OUT,
    PVSt_LANDING = VehSt_FLY_LANDING,
    PVSt_STOP_ASAP = VehSt_STOP_SOON,
    PVSt_PARKED_2 = VehSt_PARKED_PERPN,
    PVSt_LEAVING_PLACE = VehSt_UNPLACING,
    PVSt_SHIP_BOARDING = VehSt_SHIP_CRUISE,
};

// The results of `person_leave_vehicle`.
enum LeaveVehicleResults : s32 {
    LEAVE_VEH_LEFT = 0,
    LEAVE_VEH_STOPPING = 1,     // the vehicle does not stand still; it was asked to stop
    LEAVE_VEH_NOT_INSIDE = 2,
    LEAVE_VEH_NO_SPOT = 3,      // no free spot beside the vehicle: stayed inside
};

// The calls of this module into walking, dying, landing and the script, in
// one table so that tests can watch them.
struct PeopleVehicleHooks {
    void (*person_goto_point)(Thing *p_person);
    void (*set_person_dead)(Thing *p_person, u16 how);
    s32 (*start_landing)(Thing *p_vehicle);
    void (*person_init_command)(Thing *p_person);
    void (*build_navigate_path_to_face)(Thing *p_person, s32 face);
    void (*finalise_razor_wire)(Thing *p_person);
};
extern PeopleVehicleHooks people_vehicle_hooks;
extern const PeopleVehicleHooks people_vehicle_hooks_default;

void vehicle_passenger_list_add_first(Thing *p_vehicle, s16 person);
void vehicle_passenger_list_remove(Thing *p_vehicle, s16 person);
TqBool person_is_in_a_vehicle(const Thing *p_person);
// The vehicle a passenger sits in: null unless the person is in a vehicle
// and its `Vehicle` names one.
Thing *vehicle_of(const Thing *p_person);
// The result of trying to leave: 1 or 0 (see the handler below, which
// calls it every turn in WAIT_TO_EXIT_VEH and drops the result).
s32 person_try_leave_vehicle(Thing *p_person);
s16 person_find_ferry_to_catch(Thing *p_person);
void person_use_vehicle(Thing *p_person);
void person_wait_vehicle(Thing *p_person);
void person_catch_train(Thing *p_person);
void process_wait_train(Thing *p_person);
void person_attempt_to_leave_vehicle(Thing *p_person);
void person_catch_ferry(Thing *p_person);
void person_attempt_to_leave_ferry(Thing *p_person);
s32 person_init_use_vehicle(Thing *p_person, s16 vehicle);
s32 person_init_exit_vehicle(Thing *p_person);
s32 person_init_catch_train(Thing *p_person, s16 face);
s32 person_init_catch_ferry(Thing *p_person, s32 x, s32 z, s32 radius);
s32 person_init_exit_ferry(Thing *p_person, s16 landing);
void person_enter_vehicle(Thing *p_person, Thing *p_vehicle);
void person_go_enter_vehicle(Thing *p_person, Thing *p_vehicle);
void person_go_enter_vehicle_fast(Thing *p_person, Thing *p_vehicle, u8 plyr);
TqBool person_is_in_vehicle(s16 tng_idx, s16 vehicle);
s32 person_leave_vehicle(Thing *p_person, Thing *p_vehicle);
TqBool person_is_standing_on_vehicle(Thing *p_person);
TqBool person_is_in_a_train(Thing *p_person);

void yank_from_vehicle(Thing *p_person);
void person_go_sleep(Thing *p_person);

TqBool can_i_enter_vehicle(Thing *p_person, Thing *p_vehicle);
