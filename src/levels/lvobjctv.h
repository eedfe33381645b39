// Objectives: the objective record and its pools, the table of kinds, the
// fix-up that binds an objective to the things of a loaded level, the test
// of an objective, the scanner predicates, the group arrival tests of the
// conditional commands, the netscan objectives, and the objective text form.
#pragma once
#include <cstddef>

#include "heights.h"
#include "lqtypes.h"

enum ObjectiveLimits {
    USED_OBJECTIVES_COUNT = 1200,
    OBJECTIVES_COUNT = 1200,
    MISSION_NETSCAN_OBJECTIVES_COUNT = 1000,
    NETSCAN_OBJECTIVES_COUNT = 10,
    NETSCAN_OBJECTIVE_POINTS = 5,
    OBJECTV_DEFS_COUNT = 32,
    SCRIPT_TOKENS_LINE = 32,
    SCRIPT_TOKENS_PARAM = 16,
    SCRIPT_TOKEN_BUF = 512,
};

enum GameObjectiveTypes {
    GAME_OBJ_NONE = 0,
    GAME_OBJ_P_DEAD,
    GAME_OBJ_ALL_G_DEAD,
    GAME_OBJ_MEM_G_DEAD,
    GAME_OBJ_P_NEAR,
    GAME_OBJ_MEM_G_NEAR,
    GAME_OBJ_P_ARRIVES,
    GAME_OBJ_MEM_G_ARRIVES,
    GAME_OBJ_ALL_G_ARRIVES,
    GAME_OBJ_PERSUADE_P,
    GAME_OBJ_PERSUADE_MEM_G,
    GAME_OBJ_PERSUADE_ALL_G,
    GAME_OBJ_TIME,
    GAME_OBJ_GET_ITEM,
    GAME_OBJ_USE_ITEM,
    GAME_OBJ_FUNDS,
    GAME_OBJ_DESTROY_OBJECT,
    GAME_OBJ_PKILL_P,
    GAME_OBJ_PKILL_MEM_G,
    GAME_OBJ_PKILL_ALL_G,
    GAME_OBJ_USE_PANET,
    GAME_OBJ_UNUSED_21,
    GAME_OBJ_PROTECT_G,
    GAME_OBJ_P_PERS_G,
    GAME_OBJ_ALL_G_USE_V,
    GAME_OBJ_MEM_G_USE_V,
    GAME_OBJ_V_ARRIVES,
    GAME_OBJ_DESTROY_V,
    GAME_OBJ_ITEM_ARRIVES,
    GAME_OBJ_TYPES_COUNT,
};

// Bits of the flag word of a kind: what the fields of its objectives hold.
enum ObjectiveDefFlags : u32 {
    ObjF_TGT_GROUP = 0x1,
    ObjF_TGT_PERSON = 0x2,
    ObjF_TGT_VEHICLE = 0x4,
    ObjF_TGT_ITEM = 0x8,
    ObjF_TGT_OBJECT = 0x10,
    ObjF_TGT_THING = 0x20,
    ObjF_TGT_COUNT = 0x40,
    ObjF_REQ_COORD = 0x100,
    ObjF_REQ_RADIUS = 0x200,
    ObjF_REQ_AMOUNT_Y = 0x400,
    ObjF_REQ_SEC_THING_Y = 0x800,
    ObjF_REQ_AMOUNT_ARG2 = 0x1000,
    ObjF_REQ_SEC_THING_ARG2 = 0x2000,
    ObjF_REQ_SEC_GROUP_ARG2 = 0x4000,
    ObjF_TO_BE_ACQUIRED = 0x1000000,
    ObjF_ALLY = 0x2000000,
};

enum ObjectiveFlags : u16 {
    GObjF_HIDDEN = 0x1,
    GObjF_ALWAYS_DONE = 0x2,
};

enum ObjectiveStatuses {
    ObvStatu_UNDECIDED = 0,
    ObvStatu_FAILED = 1,
    ObvStatu_COMPLETED = 2,
};

#pragma pack(push, 1)
struct Objective {
    u16 Next;
    u8 Map;
    u8 Level;
    s16 Status;
    u16 Type;
    u16 Flags;
    s16 Thing;
    s16 X;
    s16 Y;
    s16 Z;
    s16 Radius;
    u8 Bank;
    u8 Arg2;
    u16 StringIndex;
    u16 UniqueID;
    u8 TextId;
    u8 field_1B[4];
    u8 field_1F;
};

struct NetscanObjective {
    u16 Cost;
    u16 TextOffset;
    u8 Anim;
    u16 Reward;
    u8 TextLines;
    u8 X[NETSCAN_OBJECTIVE_POINTS];
    u8 Z[NETSCAN_OBJECTIVE_POINTS];
    u8 Fld12;
    u8 Fld13;
};
#pragma pack(pop)
KV_RECORD_SIZE(Objective, 32);
// The height of an objective's point, a map point: in altitude units.
inline AltHeight objective_point_alt_y(const Objective *p_objectv) { return AltHeight(p_objectv->Y); }
KV_RECORD_OFFSET(Objective, Next, 0);
KV_RECORD_OFFSET(Objective, Map, 2);
KV_RECORD_OFFSET(Objective, Level, 3);
KV_RECORD_OFFSET(Objective, Status, 4);
KV_RECORD_OFFSET(Objective, Type, 6);
KV_RECORD_OFFSET(Objective, Flags, 8);
KV_RECORD_OFFSET(Objective, Thing, 10);
KV_RECORD_OFFSET(Objective, X, 12);
KV_RECORD_OFFSET(Objective, Y, 14);
KV_RECORD_OFFSET(Objective, Z, 16);
KV_RECORD_OFFSET(Objective, Radius, 18);
KV_RECORD_OFFSET(Objective, Bank, 20);
KV_RECORD_OFFSET(Objective, Arg2, 21);
KV_RECORD_OFFSET(Objective, StringIndex, 22);
KV_RECORD_OFFSET(Objective, UniqueID, 24);
KV_RECORD_OFFSET(Objective, TextId, 26);
KV_RECORD_OFFSET(Objective, field_1B, 27);
KV_RECORD_OFFSET(Objective, field_1F, 31);
KV_RECORD_SIZE(NetscanObjective, 20);
KV_RECORD_OFFSET(NetscanObjective, Cost, 0);
KV_RECORD_OFFSET(NetscanObjective, TextOffset, 2);
KV_RECORD_OFFSET(NetscanObjective, Anim, 4);
KV_RECORD_OFFSET(NetscanObjective, Reward, 5);
KV_RECORD_OFFSET(NetscanObjective, TextLines, 7);
KV_RECORD_OFFSET(NetscanObjective, X, 8);
KV_RECORD_OFFSET(NetscanObjective, Z, 13);
KV_RECORD_OFFSET(NetscanObjective, Fld12, 18);
KV_RECORD_OFFSET(NetscanObjective, Fld13, 19);

struct ObjectiveDef {
    const char *Name;
    const char *DefText;
    u32 Flags;
};

extern const ObjectiveDef objectv_defs[OBJECTV_DEFS_COUNT];
extern const char *const gameobjctv_names[GAME_OBJ_TYPES_COUNT];

extern u16 next_used_objective;
// The campaign objectives' pool holds as many records as its row of the
// engine memory table gives it (fewer with "-w"), at most
// USED_OBJECTIVES_COUNT; the mission objective at an index, or null past the
// records taken or past the pool.
u32 used_objectives_limit();
Objective *used_objective_at(u16 objectv);
extern u16 next_used_lvl_objective;
extern u16 next_objective;
extern NetscanObjective mission_netscan_objectives[MISSION_NETSCAN_OBJECTIVES_COUNT];
extern u16 next_mission_netscan_objective;
extern NetscanObjective netscan_objectives[NETSCAN_OBJECTIVES_COUNT];
extern u8 netscan_objectives_count;

// The people and vehicle questions the objective tests ask. They point at
// the people and vehicle code; tests may point them elsewhere.
struct ObjectivePredicates {
    TqBool (*person_is_dead)(s16 person);
    TqBool (*thing_is_destroyed)(s16 thing);
    TqBool (*vehicle_is_destroyed)(s16 vehicle);
    s16 (*group_alive_count)(u16 group);
    TqBool (*group_has_no_less_members_dead)(u16 group, u16 amount);
    TqBool (*group_has_no_less_members_near_thing)(s16 thing, u16 group, u16 amount, u16 radius);
    TqBool (*person_is_persuaded_by_player)(s16 person, u16 plyr);
    TqBool (*group_has_no_less_members_persuaded_by_player)(u16 group, u16 plyr, u16 amount);
    TqBool (*all_group_persuaded)(u16 group);
    TqBool (*group_has_no_less_members_killed_or_persuaded_by_player)(u16 group, u16 plyr, u16 amount);
    TqBool (*group_has_all_killed_or_persuaded_by_player)(u16 group, u16 plyr);
    TqBool (*group_has_no_less_members_persuaded_by_person)(u16 group, s16 person, u16 amount);
    TqBool (*group_has_all_survivors_in_vehicle)(u16 group, s16 vehicle);
    TqBool (*group_has_no_less_members_in_vehicle)(u16 group, s16 vehicle, u16 amount);
    TqBool (*person_carries_weapon)(s16 person, u8 weapon);
};
extern ObjectivePredicates objv_preds;
// The predicates of the people and vehicle code.
extern const ObjectivePredicates objv_preds_default;

u16 add_used_objective(u8 map, u8 level);
int fix_single_objective(Objective *p_objectv, u16 objectv, const char *srctext);
// Binds a mission's objective (of `game_used_objectives`) to the level just
// loaded from the values it was read with, however often the level starts.
int fix_used_objective(u16 objectv);
s16 test_objective(u16 objectv, s16 show_obj);
const char *objective_type_name(u16 type);

TqBool objective_target_is_group(const Objective *p_objectv);
TqBool objective_target_is_person(const Objective *p_objectv);
TqBool objective_target_is_vehicle(const Objective *p_objectv);
TqBool objective_target_is_item(const Objective *p_objectv);
TqBool objective_target_is_object(const Objective *p_objectv);
TqBool objective_target_is_any_thing(const Objective *p_objectv);
TqBool objective_target_is_group_to_area(const Objective *p_objectv);
TqBool objective_target_is_person_to_area(const Objective *p_objectv);
TqBool objective_target_is_vehicle_to_area(const Objective *p_objectv);
TqBool objective_target_is_item_to_area(const Objective *p_objectv);
TqBool objective_target_is_person_to_thing(const Objective *p_objectv);
TqBool objective_target_is_group_to_thing(const Objective *p_objectv);
TqBool objective_target_is_group_to_vehicle(const Objective *p_objectv);
TqBool objective_target_is_to_be_acquired(const Objective *p_objectv);
TqBool objective_target_is_ally(const Objective *p_objectv);

TqBool thing_arrived_at_obj(s16 thing, const Objective *p_objectv);
TqBool thing_arrived_at_objectv(s16 thing, const Objective *p_objectv);
TqBool item_arrived_at_objectv(s16 item, u8 weapon, const Objective *p_objectv);
TqBool item_is_carried_by_player(s16 item, u8 weapon, u16 plyr);
TqBool person_is_near_thing(s16 person, s16 thing, u16 radius);
TqBool group_members_arrived_at_objectv(u16 group, const Objective *p_objectv, u16 amount);

TqBool thing_arrived_at_obj_radius(s16 thing, s32 x, s32 y, s32 z, s64 sqdist);
TqBool thing_arrived_at_obj_square2(s16 thing, s16 x1, s16 z1, s16 x2, s16 z2);
TqBool ASM_all_group_arrived(u16 group, s16 x, s16 y, s16 z, s32 radius);
TqBool ASM_all_group_arrived_square(u16 group, u16 x1, u16 z1, u16 x2, u16 z2);
TqBool ASM_mem_group_arrived(u16 group, s16 x, s16 y, s16 z, s32 radius, u16 count);
TqBool ASM_mem_group_arrived_square2(const struct Thing *p_thing, u16 group, u16 x1, u16 z1, u16 x2, u16 z2, u16 count);
TqBool ASM_group_not_seen(u16 group);
TqBool all_group_arrived(u16 group, s16 x, s16 y, s16 z, s32 radius);
TqBool all_group_arrived_square(u16 group, u16 x1, u16 z1, u16 x2, u16 z2);
TqBool mem_group_arrived(u16 group, s16 x, s16 y, s16 z, s32 radius, u16 count);
TqBool mem_group_arrived_square2(const struct Thing *p_thing, u16 group, u16 x1, u16 z1, u16 x2, u16 z2, u16 count);
TqBool group_not_seen(u16 group);

// The rows of the every-mission netscan table that the mission of a map and
// level owns, as the brief page loads them: the first row, and the count
// returned; `log` reports a mission missing or rows out of the table.
u8 netscan_objectives_rows(u8 mapno, u8 levelno, u16 *p_head, TqBool log);
void load_netscan_objectives(u8 mapno, u8 levelno);

