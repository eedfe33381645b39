// Objectives: the table of kinds, the pools, the fix-up that binds an
// objective to the loaded level, the objective test and its predicates, the
// group arrival tests of the conditional commands and the netscan records.
#include "lvobjctv.h"

#include <cstring>

#include "campaign.h"
#include "command.h"
#include "control.h"
#include "game.h"
#include "hud.h"
#include "lqlog.h"
#include "lvfiles.h"
#include "memory_table.h"
#include "people.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"
#include "vehicle.h"
#include "lvobjdisp.h"

// Objectives are bound to a loaded level, then tested. The flags in this table tell
// `fix_single_objective` which fields of a record name things, and it swaps the ids stored there
// for live slots. `fix_used_objective` runs it for the mission pool and keeps the stored ids
// aside, so each level start binds afresh. Binding has to come before `test_objective`, which
// picks a test by kind, reaches the world mostly through the `objv_preds` pointers and latches the
// result in `Status`. Arrival tests for the conditional commands and the copying of a mission's
// netscan rows follow, sharing the group lists and fill marks.
constexpr ObjectiveDef objectv_defs[OBJECTV_DEFS_COUNT] = {
    {"GAME_OBJ_NONE", "DO NOTHING", 0x0},
    {"GAME_OBJ_P_DEAD", "ASSASSINATE", 0x2},
    {"GAME_OBJ_ALL_G_DEAD", "ELIMINATE GROUP", 0x1},
    {"GAME_OBJ_MEM_G_DEAD", "KILL GROUP MEM", 0x1001},
    {"GAME_OBJ_P_NEAR", "RENDEZVOUS", 0x1000A02},
    {"GAME_OBJ_MEM_G_NEAR", "RENDEZVOUS MEM", 0x1004620},
    {"GAME_OBJ_P_ARRIVES", "GOTO LOCATION", 0x302},
    {"GAME_OBJ_MEM_G_ARRIVES", "GOTO LOCATION", 0x1301},
    {"GAME_OBJ_ALL_G_ARRIVES", "ALL GOTO LOCATION", 0x301},
    {"GAME_OBJ_PERSUADE_P", "PERSUADE", 0x1000002},
    {"GAME_OBJ_PERSUADE_MEM_G", "PERSUADE GANG MEM", 0x1001001},
    {"GAME_OBJ_PERSUADE_ALL_G", "PERSUADE ALL GANG", 0x1000001},
    {"GAME_OBJ_TIME", "TIMER", 0x40},
    {"GAME_OBJ_GET_ITEM", "COLLECT ITEM", 0x2000008},
    {"GAME_OBJ_USE_ITEM", "USE ITEM", 0x2000008},
    {"GAME_OBJ_FUNDS", "GET BULLION", 0x0},
    {"GAME_OBJ_DESTROY_OBJECT", "DESTROY BUILDING", 0x110},
    {"GAME_OBJ_PKILL_P", "NEUTRALISE", 0x2},
    {"GAME_OBJ_PKILL_MEM_G", "NEUTRALISE MEM", 0x1001},
    {"GAME_OBJ_PKILL_ALL_G", "NEUTRALISE G", 0x1},
    {"GAME_OBJ_USE_PANET", "USE P.A.NET", 0x0},
    {"GAME_OBJ_UNUSED_21", "UNEXPECT 21", 0x0},
    {"GAME_OBJ_PROTECT_G", "PROTECT GROUP", 0x2000001},
    {"GAME_OBJ_P_PERS_G", "PEEP PERSUADE ALL", 0x1002001},
    {"GAME_OBJ_ALL_G_USE_V", "ALL USE VEHICLE", 0x2004004},
    {"GAME_OBJ_MEM_G_USE_V", "MEM USE VEHICLE", 0x2004404},
    {"GAME_OBJ_V_ARRIVES", "DRIVE TO LOCATION", 0x304},
    {"GAME_OBJ_DESTROY_V", "DESTROY VEHICLE", 0x4},
    {"GAME_OBJ_ITEM_ARRIVES", "BRING TO LOCATION", 0x308},
    {nullptr, nullptr, 0x0},
    {nullptr, nullptr, 0x0},
    {nullptr, nullptr, 0x0},
};

// The kind names once more, as a plain list; nothing in the game reads it.
constexpr const char *gameobjctv_names[GAME_OBJ_TYPES_COUNT] = {
    "GAME_OBJ_NONE",
    "GAME_OBJ_P_DEAD",
    "GAME_OBJ_ALL_G_DEAD",
    "GAME_OBJ_MEM_G_DEAD",
    "GAME_OBJ_P_NEAR",
    "GAME_OBJ_MEM_G_NEAR",
    "GAME_OBJ_P_ARRIVES",
    "GAME_OBJ_MEM_G_ARRIVES",
    "GAME_OBJ_ALL_G_ARRIVES",
    "GAME_OBJ_PERSUADE_P",
    "GAME_OBJ_PERSUADE_MEM_G",
    "GAME_OBJ_PERSUADE_ALL_G",
    "GAME_OBJ_TIME",
    "GAME_OBJ_GET_ITEM",
    "GAME_OBJ_USE_ITEM",
    "GAME_OBJ_FUNDS",
    "GAME_OBJ_DESTROY_OBJECT",
    "GAME_OBJ_PKILL_P",
    "GAME_OBJ_PKILL_MEM_G",
    "GAME_OBJ_PKILL_ALL_G",
    "GAME_OBJ_USE_PANET",
    "GAME_OBJ_UNUSED_21",
    "GAME_OBJ_PROTECT_G",
    "GAME_OBJ_P_PERS_G",
    "GAME_OBJ_ALL_G_USE_V",
    "GAME_OBJ_MEM_G_USE_V",
    "GAME_OBJ_V_ARRIVES",
    "GAME_OBJ_DESTROY_V",
    "GAME_OBJ_ITEM_ARRIVES",
};

namespace {

// Runs at compile time, where `strcmp` cannot be relied on. The loop stops at the first difference
// or at the end of `a`, so the last comparison is true only when both strings end together: "TIME"
// against "TIMER" stops at '\0' against 'R' and gives false.
constexpr bool same_text(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

// Both lists name the kinds alike, and the table's named rows end where the
// kinds do.
constexpr bool kind_names_agree()
{
    for (int i = 0; i < GAME_OBJ_TYPES_COUNT; i++)
        if (objectv_defs[i].Name == nullptr || !same_text(objectv_defs[i].Name, gameobjctv_names[i]))
            return false;
    // Rows 29 to 31 pad the table and must stay null, as `objective_type_name` takes a null name
    // for an unknown kind.
    for (int i = GAME_OBJ_TYPES_COUNT; i < OBJECTV_DEFS_COUNT; i++)
        if (objectv_defs[i].Name != nullptr || objectv_defs[i].DefText != nullptr)
            return false;
    return true;
}
// Adding or renaming a kind in just one of the two lists stops the build here, so both have to be
// edited together and in the same order.
static_assert(kind_names_agree(), "the kind name lists disagree");

} // namespace

namespace {

// What a mission's objective held as read, before a level start bound its
// things to slots: every start binds from these, never from an earlier
// start's slots. Kept only while the record still holds what the last
// binding left in it.
struct UsedObjectiveRefs {
    // Values to bind from. `Arg2` is kept with the two thing fields because binding an item
    // overwrites it with a weapon type, and other kinds may have it replaced by a slot or a
    // corrected number.
    s16 FileThing, FileY;
    u8 FileArg2;
    // What the record held right after the last binding. Any difference from these means that
    // something else has written the record since, and the stored ids no longer belong to it.
    s16 BoundThing, BoundY;
    u8 BoundArg2;
    // These two are not changed by binding; they tell whether the slot still describes the same
    // objective.
    u16 Type, UniqueID;
    TqBool Bound;
};
// Runs parallel to `game_used_objectives`: the same index names the same objective in both. It
// starts zeroed, so no row counts as bound before its first fix-up.
UsedObjectiveRefs used_objective_refs[USED_OBJECTIVES_COUNT];

} // namespace

// The fill marks start at 1 because index 0 means "no objective": `add_used_objective` returns 0
// when it fails.
u16 next_used_objective = 1;
u16 next_used_lvl_objective = 1;
u16 next_objective = 1;
NetscanObjective mission_netscan_objectives[MISSION_NETSCAN_OBJECTIVES_COUNT];
u16 next_mission_netscan_objective = 1;
NetscanObjective netscan_objectives[NETSCAN_OBJECTIVES_COUNT];
u8 netscan_objectives_count;

namespace {

// Checks the index before `thing_at` touches the pool. Zero and negative indexes, which are not
// persons, carry nothing.
TqBool def_person_carries_weapon(s16 person, u8 weapon)
{
    if (person <= 0 || person >= THINGS_LIMIT)
        return false;
    return person_carries_weapon(thing_at(person), weapon);
}

} // namespace

// The initialisers are matched to the struct's members by position, so this order has to follow
// the declaration of `ObjectivePredicates`.
const ObjectivePredicates objv_preds_default = {
    person_is_dead,
    thing_is_destroyed,
    vehicle_is_destroyed,
    group_alive_count,
    group_has_no_less_members_dead,
    group_has_no_less_members_near_thing,
    person_is_persuaded_by_player,
    group_has_no_less_members_persuaded_by_player,
    all_group_persuaded,
    group_has_no_less_members_killed_or_persuaded_by_player,
    group_has_all_killed_or_persuaded_by_player,
    group_has_no_less_members_persuaded_by_person,
    group_has_all_survivors_in_vehicle,
    group_has_no_less_members_in_vehicle,
    def_person_carries_weapon,
};
// A writable copy of the defaults. The tests call through it, so replacing one pointer changes the
// answer for every kind that uses it; assigning `objv_preds_default` puts the set back.
ObjectivePredicates objv_preds = objv_preds_default;

// Gives a printable text for any number, so the log lines can pass the result straight to `%s`
// even for a damaged record.
const char *objective_type_name(u16 type)
{
    if (type >= OBJECTV_DEFS_COUNT || objectv_defs[type].Name == nullptr)
        return "GAME_OBJ_OUTRANGED";
    return objectv_defs[type].Name;
}

// A kind outside the table has no flags. Every `has_all` question on it is then answered no, and
// the fix-up finds nothing to bind.
static u32 objective_flags(const Objective *p_objectv)
{
    if (p_objectv->Type >= OBJECTV_DEFS_COUNT)
        return 0;
    return objectv_defs[p_objectv->Type].Flags;
}

// Compares with `bits` instead of testing for non-zero, because callers pass several bits at once:
// a group target without a radius must not pass as "group to area".
static TqBool has_all(const Objective *p_objectv, u32 bits) { return (objective_flags(p_objectv) & bits) == bits; }

TqBool objective_target_is_group(const Objective *p) { return has_all(p, ObjF_TGT_GROUP); }
TqBool objective_target_is_person(const Objective *p) { return has_all(p, ObjF_TGT_PERSON); }
TqBool objective_target_is_vehicle(const Objective *p) { return has_all(p, ObjF_TGT_VEHICLE); }
TqBool objective_target_is_item(const Objective *p) { return has_all(p, ObjF_TGT_ITEM); }
TqBool objective_target_is_object(const Objective *p) { return has_all(p, ObjF_TGT_OBJECT); }
// One matching bit is enough here, unlike in `has_all`. Groups are left out, since their `Thing`
// holds a group number and not a slot.
TqBool objective_target_is_any_thing(const Objective *p)
{
    return (objective_flags(p) & (ObjF_TGT_PERSON | ObjF_TGT_VEHICLE | ObjF_TGT_ITEM | ObjF_TGT_OBJECT | ObjF_TGT_THING)) != 0;
}
TqBool objective_target_is_group_to_area(const Objective *p) { return has_all(p, ObjF_TGT_GROUP | ObjF_REQ_COORD | ObjF_REQ_RADIUS); }
TqBool objective_target_is_person_to_area(const Objective *p) { return has_all(p, ObjF_TGT_PERSON | ObjF_REQ_COORD | ObjF_REQ_RADIUS); }
TqBool objective_target_is_vehicle_to_area(const Objective *p) { return has_all(p, ObjF_TGT_VEHICLE | ObjF_REQ_COORD | ObjF_REQ_RADIUS); }
TqBool objective_target_is_item_to_area(const Objective *p) { return has_all(p, ObjF_TGT_ITEM | ObjF_REQ_COORD | ObjF_REQ_RADIUS); }
TqBool objective_target_is_person_to_thing(const Objective *p) { return has_all(p, ObjF_TGT_PERSON | ObjF_REQ_SEC_THING_Y | ObjF_REQ_RADIUS); }
TqBool objective_target_is_group_to_thing(const Objective *p) { return has_all(p, ObjF_REQ_SEC_GROUP_ARG2 | ObjF_TGT_THING | ObjF_REQ_RADIUS); }
TqBool objective_target_is_group_to_vehicle(const Objective *p) { return has_all(p, ObjF_REQ_SEC_GROUP_ARG2 | ObjF_TGT_VEHICLE); }
TqBool objective_target_is_to_be_acquired(const Objective *p) { return has_all(p, ObjF_TO_BE_ACQUIRED); }
TqBool objective_target_is_ally(const Objective *p) { return has_all(p, ObjF_ALLY); }

// The usable size is the smaller of the allocated row and `USED_OBJECTIVES_COUNT`. The cap keeps
// an index valid for `used_objective_refs` as well, which has a fixed size. A missing or empty row
// gives 0, so no slot is handed out.
u32 used_objectives_limit()
{
    const s32 row = get_memory_ptr_allocated_count((void **)&game_used_objectives);
    if (row <= 0)
        return 0;
    return (row > USED_OBJECTIVES_COUNT) ? (u32)USED_OBJECTIVES_COUNT : (u32)row;
}

// Both the fill mark and the limit are checked, because the mark is a plain global that could
// stand above the allocated size. Callers have to handle null.
Objective *used_objective_at(u16 objectv)
{
    if (game_used_objectives == nullptr || objectv >= next_used_objective || objectv >= used_objectives_limit())
        return nullptr;
    return &game_used_objectives[objectv];
}

// Takes the next slot, cleared except for map and level. Returns 0, with a log line and no change,
// when the pool is absent or full.
u16 add_used_objective(u8 map, u8 level)
{
    const u32 limit = used_objectives_limit();
    if (game_used_objectives == nullptr || next_used_objective >= limit) {
        LqErrorLog("KRVN: %s: No room for another objective, limit %d\n", "add_used_objective", (int)limit);
        return 0;
    }
    u16 objectv = next_used_objective++;
    Objective *p_objectv = &game_used_objectives[objectv];
    std::memset(p_objectv, 0, sizeof(Objective));
    // Without this, a reused slot could match the old row by chance and have the previous
    // objective's ids written over its own.
    used_objective_refs[objectv].Bound = false;
    p_objectv->Map = map;
    // Folds level numbers into 1 to 15: 15 stays 15, 16 becomes 1 and 31 becomes 1 again.
    // `fix_single_objective` folds the current level the same way before comparing, so the two
    // formulas must stay alike.
    p_objectv->Level = (u8)(level > 14 ? (level - 1) % 15 + 1 : level);
    return objectv;
}

// --- Binding to the loaded level.

static TqBool thing_of_type_with_uid(s16 tng, u8 ttype, u16 uid)
{
    const Thing *p = thing_in_pool(tng);
    if (p == nullptr)
        return false;
    // A slot number alone proves little, since a different thing may occupy it now; type and
    // unique id both have to match.
    return p->Type == ttype && thing_unique_id(tng) == uid;
}

// Items live in the simple-thing pool, which uses negative indexes. Zero and positive values are
// refused before `sthing_at` is called, so a failed search can be passed in directly.
static TqBool sthing_is_item(s16 tng)
{
    if (tng >= 0 || tng <= -STHINGS_LIMIT)
        return false;
    const SimpleThing *p = sthing_at(tng);
    return p->Type == TT_DROPPED_ITEM || p->Type == TT_CARRIED_ITEM;
}

// Replaces stored ids with live slots. Returns 2 when a thing was bound, 1 when there was nothing
// to look up or the record belongs to another map or level, and 0 when a reference was missing or
// out of range. The target is settled first, then at most one secondary field. A failed target
// does not skip the secondary step, but the result stays 0.
int fix_single_objective(Objective *p_objectv, u16 objectv, const char *srctext)
{
    const char *fn = "fix_single_objective";
    u16 lvl = current_level;
    if (lvl > 14)
        lvl = (u16)((lvl - 1) % 15 + 1);
    if (p_objectv->Level != lvl || p_objectv->Map != current_map)
        return 1;
    u32 flags = objective_flags(p_objectv);
    const char *name = objective_type_name(p_objectv->Type);
    // The target found (2), or the line and thing 0 when it was not (0).
    auto settle_target = [&](s16 tng) {
        // The log line is written before `Thing` is cleared, so it still shows the index that
        // could not be found.
        if (tng != 0) {
            p_objectv->Thing = tng;
            return 2;
        }
        LqErrorLog("KRVN: %s: Objv%s%d = %s Thing(%hd,%hu) not found\n", fn, srctext, (int)objectv, name,
            p_objectv->Thing, p_objectv->UniqueID);
        p_objectv->Thing = 0;
        return 0;
    };
    int ret = 1;
    if (flags & ObjF_TGT_GROUP) {
        // For group kinds `Thing` is a group number from 0 to 31 and needs no search. An invalid
        // one becomes group 0 and is reported as a failure.
        if (p_objectv->Thing < 0 || p_objectv->Thing > 31) {
            LqErrorLog("KRVN: %s: Objv%s%d = %s Group(%hd) out of range\n", fn, srctext, (int)objectv, name,
                p_objectv->Thing);
            p_objectv->Thing = 0;
            ret = 0;
        }
    } else if (flags & (ObjF_TGT_PERSON | ObjF_TGT_VEHICLE)) {
        u8 ttype = (flags & ObjF_TGT_PERSON) ? TT_PERSON : TT_VEHICLE;
        // The stored index is tried first and accepted only if type and unique id agree. Otherwise
        // the unique id alone is searched for, and that hit must still be of the wanted type.
        s16 tng = search_things_for_index(p_objectv->Thing);
        if (!thing_of_type_with_uid(tng, ttype, p_objectv->UniqueID)) {
            tng = search_things_for_uniqueid(p_objectv->UniqueID, 1);
            if (tng <= 0 || thing_at(tng)->Type != ttype)
                tng = 0;
        }
        ret = settle_target(tng);
    } else if (flags & ObjF_TGT_ITEM) {
        s16 tng = search_things_for_index(p_objectv->Thing);
        // The index may lead to a static standing in for the item. Its parent is taken instead,
        // and the checks below then judge that parent like any other candidate.
        if (tng < 0 && tng > -STHINGS_LIMIT && sthing_at(tng)->Type == TT_STATIC) {
            LqWarnLog("KRVN: %s: Objv%s%d = %s target Thing(%hd,%hu) index %hd is a static; jumping to parent\n",
                fn, srctext, (int)objectv, name, p_objectv->Thing, p_objectv->UniqueID, tng);
            tng = static_parent(tng);
        }
        if (!(sthing_is_item(tng) && sthing_unique_id(sthing_at(tng)) == p_objectv->UniqueID)) {
            tng = search_things_for_uniqueid(p_objectv->UniqueID, 0);
            if (!sthing_is_item(tng))
                tng = 0;
        }
        // From here on `Arg2` is the weapon type. The item tests need it to recognise the same
        // kind of weapon after this particular item record has changed hands.
        if (tng != 0)
            p_objectv->Arg2 = (u8)sthing_at(tng)->U.UEffect.WeaponType;
        ret = settle_target(tng);
    } else if (flags & ObjF_TGT_OBJECT) {
        // Buildings are found by position first. The stored index is only a fallback, accepted
        // when it leads to a building.
        s16 tng = find_nearest_object2(p_objectv->X, p_objectv->Z, 0);
        if (tng == 0) {
            tng = search_things_for_index(p_objectv->Thing);
            if (tng <= 0 || thing_at(tng)->Type != TT_BUILDING)
                tng = 0;
        }
        ret = settle_target(tng);
    } else if (flags & ObjF_TGT_THING) {
        s16 tng = search_things_for_index(p_objectv->Thing);
        if (tng == 0)
            tng = search_things_for_uniqueid(p_objectv->UniqueID, 1);
        if (tng == 0)
            tng = search_things_for_uniqueid(p_objectv->UniqueID, 0);
        ret = settle_target(tng);
    }

    // For these kinds `Y` is not a coordinate but the second thing. Success returns 2 only if the
    // target was settled too, and the function ends here without looking at the `Arg2`
    // requirements.
    if (flags & ObjF_REQ_SEC_THING_Y) {
        s16 tng = search_things_for_index(p_objectv->Y);
        if (tng == 0) {
            LqErrorLog("KRVN: %s: Objv%s%d = %s SecThing(%d) not found\n", fn, srctext, (int)objectv, name,
                (int)p_objectv->Y);
            p_objectv->Y = 0;
            return 0;
        }
        p_objectv->Y = tng;
        return ret != 0 ? 2 : 0;
    }
    if (flags & ObjF_REQ_SEC_GROUP_ARG2) {
        // Group 0 is refused here, though it is accepted as a target: in `Arg2` a zero means that
        // no group was given.
        if (p_objectv->Arg2 >= 1 && p_objectv->Arg2 <= 31)
            return ret;
        LqErrorLog("KRVN: %s: Objv%s%d = %s SecGroup(%d) out of range\n", fn, srctext, (int)objectv, name,
            (int)p_objectv->Arg2);
        p_objectv->Arg2 = 0;
        return 0;
    }
    if (flags & ObjF_REQ_SEC_THING_ARG2) {
        s16 tng = search_things_for_index(p_objectv->Arg2);
        // `Arg2` has 8 bits, so a larger slot would be cut to a wrong one: 300 would turn into 44.
        // The objective fails instead and `Arg2` keeps its value.
        if (tng >= 256) {
            LqErrorLog("KRVN: %s: Objv%s%d = %s SecThing(%d) exceeds 8-bit Arg2 range\n", fn, srctext,
                (int)objectv, name, (int)tng);
            return 0;
        }
        if (tng >= 1) {
            p_objectv->Arg2 = (u8)tng;
            return ret != 0 ? 2 : 0;
        }
        LqErrorLog("KRVN: %s: Objv%s%d = %s SecThing(%d) not found\n", fn, srctext, (int)objectv, name,
            (int)p_objectv->Arg2);
        p_objectv->Arg2 = 0;
        return 0;
    }
    if (flags & ObjF_REQ_AMOUNT_ARG2) {
        if (p_objectv->Arg2 != 0)
            return ret;
        LqErrorLog("KRVN: %s: Objv%s%d = %s Amount(%d) out of range\n", fn, srctext, (int)objectv, name,
            (int)p_objectv->Arg2);
        // An amount of 0 would let an "at least this many" test such as
        // `group_members_arrived_at_objectv` pass at its first member. It is raised to 1 and still
        // reported as a failure.
        p_objectv->Arg2 = 1;
        return 0;
    }
    return ret;
}

// Can be run at each level start. If a stored thing 40 was bound to slot 57, the next start finds
// 57 still in the record, puts 40 back and searches again; binding from 57 could hit an unrelated
// thing in the new level. Returns what `fix_single_objective` returns, or 0 without a pool or for
// an index beyond the limit.
int fix_used_objective(u16 objectv)
{
    if (game_used_objectives == nullptr || objectv >= used_objectives_limit())
        return 0;
    Objective *p_objectv = &game_used_objectives[objectv];
    UsedObjectiveRefs &r = used_objective_refs[objectv];
    const TqBool as_bound = r.Bound && p_objectv->Type == r.Type && p_objectv->UniqueID == r.UniqueID
        && p_objectv->Thing == r.BoundThing && p_objectv->Y == r.BoundY && p_objectv->Arg2 == r.BoundArg2;
    if (as_bound) {
        p_objectv->Thing = r.FileThing;
        p_objectv->Y = r.FileY;
        p_objectv->Arg2 = r.FileArg2;
    } else {
        // The record is new or was rewritten since the last binding, so its present contents
        // become the ids to start from.
        r.FileThing = p_objectv->Thing;
        r.FileY = p_objectv->Y;
        r.FileArg2 = p_objectv->Arg2;
    }
    const int ret = fix_single_objective(p_objectv, objectv, "U");
    // Saved after a failed binding too. Fields cleared by the failure then count as bound values,
    // and the next start tries again from the stored ids instead of from zeros.
    r.Type = p_objectv->Type;
    r.UniqueID = p_objectv->UniqueID;
    r.BoundThing = p_objectv->Thing;
    r.BoundY = p_objectv->Y;
    r.BoundArg2 = p_objectv->Arg2;
    r.Bound = true;
    return ret;
}

// --- Predicates of the tests.

static TqBool within_objective_circle(s16 thing, const Objective *p_objectv)
{
    // `Radius` is in steps of 64 map units: 10 means 640. The product is narrowed to 16 bits, so a
    // radius has to be 511 or less (32704) to keep its value.
    return thing_is_within_circle(thing, p_objectv->X, p_objectv->Z, (s32)(s16)(p_objectv->Radius << 6));
}

TqBool thing_arrived_at_obj(s16 thing, const Objective *p_objectv)
{
    return within_objective_circle(thing, p_objectv);
}

TqBool thing_arrived_at_objectv(s16 thing, const Objective *p_objectv)
{
    // Zero is rejected before the predicate is called. `thing_arrived_at_obj` leaves out both
    // checks and leaves them to its caller.
    if (thing == 0 || objv_preds.thing_is_destroyed(thing))
        return false;
    return within_objective_circle(thing, p_objectv);
}

static TqBool thing_index_in_pool(s16 tng)
{
    // Negative indexes belong to simple things and positive ones to things. Zero passes, so a
    // caller for whom zero means "none" has to test for it.
    return tng > -STHINGS_LIMIT && tng < THINGS_LIMIT;
}

// False as soon as either side is zero, outside the pools, dead or destroyed. The circle is
// centred on the person, and the other thing is tested against it.
TqBool person_is_near_thing(s16 person, s16 thing, u16 radius)
{
    if (person == 0 || !thing_index_in_pool(person) || objv_preds.person_is_dead(person)
        || objv_preds.thing_is_destroyed(person))
        return false;
    if (thing == 0 || !thing_index_in_pool(thing) || objv_preds.person_is_dead(thing)
        || objv_preds.thing_is_destroyed(thing))
        return false;
    s16 x, z;
    get_thing_position_mapcoords(&x, nullptr, &z, person);
    return thing_is_within_circle(thing, x, z, (s32)(s16)(radius << 6));
}

TqBool group_members_arrived_at_objectv(u16 group, const Objective *p_objectv, u16 amount)
{
    if (group >= PEOPLE_GROUPS_LIMIT)
        return false;
    u16 n = 0;
    int k = 0;
    for (s16 tng = same_type_head[STH_GROUPS_FIRST + group]; tng > 0 && tng < THINGS_LIMIT;
         tng = thing_at(tng)->SameGroupNext) {
        // A damaged list could link back to itself; after 1000 members the walk gives up and the
        // answer is no.
        if (++k > 1000) {
            LqErrorLog("KRVN: %s: Infinite loop in same group things list\n", "group_members_arrived_at_objectv");
            return false;
        }
        if (within_objective_circle(tng, p_objectv))
            n++;
        // Stops at the member that completes the amount. A group with no members never gets here
        // and gives false, whatever the amount.
        if (n >= amount)
            return true;
    }
    return false;
}

TqBool item_arrived_at_objectv(s16 item, u8 weapon, const Objective *p_objectv)
{
    if (item >= 0 || item <= -STHINGS_LIMIT)
        return false;
    const SimpleThing *p_item = sthing_at(item);
    // While the record is still this weapon, its own position decides alone. Only when it has been
    // destroyed or changed does the search below accept another weapon of the same type, lying in
    // the circle or carried by a person in it.
    if ((p_item->Type == TT_DROPPED_ITEM || p_item->Type == TT_CARRIED_ITEM) && !(p_item->Flag & TngF_Destroyed)
        && p_item->U.UEffect.WeaponType == weapon)
        return within_objective_circle(item, p_objectv);
    s32 r = (s16)(p_objectv->Radius << 6);
    if (find_dropped_weapon_within_circle(p_objectv->X, p_objectv->Z, r, weapon) != 0)
        return true;
    return find_person_carrying_weapon_within_circle(p_objectv->X, p_objectv->Z, r, weapon) != 0;
}

TqBool item_is_carried_by_player(s16 item, u8 weapon, u16 plyr)
{
    if (item >= 0 || item <= -STHINGS_LIMIT || plyr >= PLAYERS_LIMIT)
        return false;
    const SimpleThing *p_item = sthing_at(item);
    // The item lies on the ground, so nobody carries it, and the agents' own weapons of the same
    // type are not considered.
    if (p_item->Type == TT_DROPPED_ITEM && p_item->U.UEffect.WeaponType == weapon)
        return false;
    s16 ctrl = (s16)(players[plyr].ControlledThing[0] & 0xFFFF);
    u8 group = (ctrl > 0 && ctrl < THINGS_LIMIT) ? thing_at(ctrl)->U.UPerson.Group : 0;
    // Being carried by a member of the group of the player's controlled thing is enough; the
    // carrier need not be one of the four agents.
    if (p_item->Type == TT_CARRIED_ITEM) {
        s16 carrier = p_item->U.UEffect.Carrier;
        return carrier > 0 && carrier < THINGS_LIMIT && thing_at(carrier)->U.UPerson.Group == group;
    }
    // Reached when the record no longer describes the item. The four agents are then asked for a
    // weapon of that type, skipping empty slots and anything that is not a person.
    for (int i = 0; i < 4; i++) {
        s16 agent = (s16)(players[plyr].Agents[i] & 0xFFFF);
        if (agent <= 0 || agent >= THINGS_LIMIT || thing_at(agent)->Type != TT_PERSON)
            continue;
        if (objv_preds.person_carries_weapon(agent, weapon))
            return true;
    }
    return false;
}

// --- The objective test.

static TqBool objective_done_by_kind(Objective *p_objectv, TqBool *p_failed)
{
    const ObjectivePredicates &pr = objv_preds;
    u16 lp = local_player_no;
    // `Thing` is read in two ways, depending on the kind: as a signed slot, where negative means a
    // simple thing, or as a group number.
    s16 tng = p_objectv->Thing;
    u16 grp = (u16)p_objectv->Thing;
    *p_failed = false;
    switch (p_objectv->Type) {
    case GAME_OBJ_P_DEAD:
        return pr.person_is_dead(tng) || pr.thing_is_destroyed(tng);
    case GAME_OBJ_ALL_G_DEAD:
        return pr.group_alive_count(grp) <= 0;
    case GAME_OBJ_MEM_G_DEAD:
        return pr.group_has_no_less_members_dead(grp, p_objectv->Arg2);
    case GAME_OBJ_P_NEAR:
        return person_is_near_thing(tng, p_objectv->Y, (u16)p_objectv->Radius);
    case GAME_OBJ_MEM_G_NEAR:
        // The roles are turned round for this kind: `Thing` is the place to reach, `Arg2` holds
        // the group and `Y` is passed on as a plain number.
        return pr.group_has_no_less_members_near_thing(tng, p_objectv->Arg2, (u16)p_objectv->Y,
            (u16)p_objectv->Radius);
    case GAME_OBJ_P_ARRIVES:
        return thing_arrived_at_objectv(tng, p_objectv);
    case GAME_OBJ_MEM_G_ARRIVES:
        return group_members_arrived_at_objectv(grp, p_objectv, p_objectv->Arg2);
    case GAME_OBJ_ALL_G_ARRIVES:
        return all_group_arrived(grp, p_objectv->X, p_objectv->Y, p_objectv->Z, p_objectv->Radius);
    case GAME_OBJ_PERSUADE_P:
        return pr.person_is_persuaded_by_player(tng, lp);
    case GAME_OBJ_PERSUADE_MEM_G:
        return pr.group_has_no_less_members_persuaded_by_player(grp, lp, p_objectv->Arg2);
    case GAME_OBJ_PERSUADE_ALL_G:
        return pr.all_group_persuaded(grp);
    case GAME_OBJ_TIME:
        // `Radius` is the counter and `Thing` the limit, both in calls: with a limit of 3 the
        // third call is done. Each test moves the clock, so testing twice in one turn makes the
        // timer run twice as fast.
        p_objectv->Radius++;
        if (p_objectv->Radius >= p_objectv->Thing) {
            p_objectv->Radius = 0;
            return true;
        }
        return false;
    case GAME_OBJ_GET_ITEM:
        return item_is_carried_by_player(tng, p_objectv->Arg2, lp);
    case GAME_OBJ_DESTROY_OBJECT:
        return pr.thing_is_destroyed(tng);
    case GAME_OBJ_PKILL_P:
        return pr.person_is_persuaded_by_player(tng, lp) || pr.person_is_dead(tng) || pr.thing_is_destroyed(tng);
    case GAME_OBJ_PKILL_MEM_G:
        return pr.group_has_no_less_members_killed_or_persuaded_by_player(grp, lp, p_objectv->Arg2);
    case GAME_OBJ_PKILL_ALL_G:
        return pr.group_has_all_killed_or_persuaded_by_player(grp, lp);
    // Protection is never completed by this test. It can only fail, with the first member dead.
    case GAME_OBJ_PROTECT_G:
        *p_failed = pr.group_has_no_less_members_dead(grp, 1);
        return false;
    case GAME_OBJ_P_PERS_G:
        return pr.group_has_no_less_members_persuaded_by_person(grp, p_objectv->Arg2, 1);
    case GAME_OBJ_ALL_G_USE_V:
        // A wrecked vehicle makes the objective impossible, so it fails instead of waiting. The
        // vehicle is in `Thing` and the group in `Arg2`.
        if (pr.vehicle_is_destroyed(tng)) {
            *p_failed = true;
            return false;
        }
        return pr.group_has_all_survivors_in_vehicle(p_objectv->Arg2, tng);
    case GAME_OBJ_MEM_G_USE_V:
        if (pr.vehicle_is_destroyed(tng)) {
            *p_failed = true;
            return false;
        }
        return pr.group_has_no_less_members_in_vehicle(p_objectv->Arg2, tng, (u16)p_objectv->Y);
    case GAME_OBJ_V_ARRIVES:
        if (pr.vehicle_is_destroyed(tng)) {
            *p_failed = true;
            return false;
        }
        return thing_arrived_at_objectv(tng, p_objectv);
    case GAME_OBJ_DESTROY_V:
        return pr.vehicle_is_destroyed(tng);
    case GAME_OBJ_ITEM_ARRIVES:
        return item_arrived_at_objectv(tng, p_objectv->Arg2, p_objectv);
    // Kinds without a case, such as `GAME_OBJ_USE_ITEM` and `GAME_OBJ_FUNDS`, stay open here. They
    // count as done only through their status or the always-done flag.
    default:
        return false;
    }
}

// Returns 1 when done, 0 while open and -1 when failed. A `show_obj` of 2 selects the level pool,
// which reports failure as 0; any other value selects the mission pool, and a non-zero one also
// draws the objective and signals it on the scanner. Completed and failed are both latched in
// `Status`, so the world is not examined again after either.
s16 test_objective(u16 objectv, s16 show_obj)
{
    Objective *p_objectv;
    if (show_obj == 2) {
        if (game_used_lvl_objectives == nullptr || objectv >= next_used_lvl_objective
            || objectv >= LEVEL_OBJECTIVES_COUNT)
            return 0;
        p_objectv = &game_used_lvl_objectives[objectv];
    } else {
        p_objectv = used_objective_at(objectv);
        if (p_objectv == nullptr)
            return 0;
    }
    if ((ingame.UserFlags & 0x04) && p_objectv->Status != ObvStatu_COMPLETED && is_key_pressed(0x35, 0x04)) {
        // The key is cleared so that one press completes one objective and not every one tested in
        // the same turn.
        clear_key_pressed(0x35);
        p_objectv->Status = ObvStatu_COMPLETED;
    }
    if (p_objectv->Status == ObvStatu_COMPLETED)
        return 1;
    if (show_obj == 2) {
        if (p_objectv->Status == ObvStatu_FAILED)
            return 0;
    } else {
        if (show_obj != 0 && !(p_objectv->Flags & GObjF_HIDDEN) && word_1C8446 != 0)
            draw_objective(objectv, 0);
        if (show_obj != 0)
            add_signal_to_scanner(p_objectv, 0);
        // Comes before the failure check and leaves `Status` alone: such an objective reports done
        // even if it is marked failed.
        if (p_objectv->Flags & GObjF_ALWAYS_DONE)
            return 1;
        if (p_objectv->Status == ObvStatu_FAILED)
            return -1;
    }
    TqBool failed;
    if (objective_done_by_kind(p_objectv, &failed)) {
        p_objectv->Status = ObvStatu_COMPLETED;
        return 1;
    }
    // The call that discovers the failure still returns 0; for the mission pool, -1 follows from
    // the next call on.
    if (failed)
        p_objectv->Status = ObvStatu_FAILED;
    return 0;
}

// --- Group arrival tests of the conditional commands.

static void map_pos(s16 tng, s32 *x, s32 *z)
{
    // The sign of the index chooses the pool. The shift by 8 brings positions to the map units in
    // which objectives are given.
    if (tng >= 0) {
        *x = thing_at(tng)->X >> 8;
        *z = thing_at(tng)->Z >> 8;
    } else {
        *x = sthing_at(tng)->X >> 8;
        *z = sthing_at(tng)->Z >> 8;
    }
}

TqBool thing_arrived_at_obj_radius(s16 thing, s32 x, s32 y, s32 z, s64 sqdist)
{
    (void)y;
    if (!thing_index_in_pool(thing))
        return false;
    s32 tx, tz;
    map_pos(thing, &tx, &tz);
    // The products are formed in 64 bits, as squared map distances can exceed 32. The comparison
    // is strict, so a thing exactly on the circle has not arrived.
    s64 dx = tx - x, dz = tz - z;
    return dx * dx + dz * dz < sqdist;
}

TqBool thing_arrived_at_obj_square2(s16 thing, s16 x1, s16 z1, s16 x2, s16 z2)
{
    if (!thing_index_in_pool(thing))
        return false;
    s16 x, z;
    get_thing_position_mapcoords(&x, nullptr, &z, thing);
    // All four edges are excluded. The corners must come smaller first, or no position can pass.
    return x1 < x && x < x2 && z1 < z && z < z2;
}

// Walks a group's member list; stops after 1000 members.
template <typename F>
static void walk_group(u16 group, const char *fn, F &&visit)
{
    if (group >= PEOPLE_GROUPS_LIMIT)
        return;
    int k = 0;
    for (s16 tng = same_type_head[STH_GROUPS_FIRST + group]; tng > 0 && tng < THINGS_LIMIT;
         tng = thing_at(tng)->SameGroupNext) {
        if (++k > 1000) {
            LqErrorLog("KRVN: %s: Infinite loop in same group things list\n", fn);
            return;
        }
        // `visit` returns false to end the walk. The link to the next member is read after it
        // returns, so it must not unlink the member it was given.
        if (!visit(tng))
            return;
    }
}

// Equals (radius * 64) squared, the same scale as in `within_objective_circle`: radius 10 gives
// 409600, which is 640 * 640.
static s64 radius_sq(s32 radius) { return (s64)radius * radius * 4096; }

TqBool ASM_all_group_arrived(u16 group, s16 x, s16 y, s16 z, s32 radius)
{
    if (group >= PEOPLE_GROUPS_LIMIT) {
        LqErrorLog("KRVN: %s: Group %d is outside the %d groups\n", "all_group_arrived", (int)group,
            (int)PEOPLE_GROUPS_LIMIT);
        return false;
    }
    // `tested` separates "everyone arrived" from "nobody left to arrive": an empty group, or one
    // with only destroyed members, gives false. The first member outside settles the answer and
    // ends the walk.
    TqBool tested = false, all = true;
    s64 d = radius_sq(radius);
    walk_group(group, "all_group_arrived", [&](s16 tng) {
        if (thing_at(tng)->Flag & TngF_Destroyed)
            return true;
        tested = true;
        if (!thing_arrived_at_obj_radius(tng, x, y, z, d)) {
            all = false;
            return false;
        }
        return true;
    });
    return tested && all;
}

TqBool ASM_all_group_arrived_square(u16 group, u16 x1, u16 z1, u16 x2, u16 z2)
{
    TqBool tested = false, all = true;
    walk_group(group, "all_group_arrived_square", [&](s16 tng) {
        if (thing_at(tng)->Flag & TngF_Destroyed)
            return true;
        tested = true;
        s16 x, z;
        get_thing_position_mapcoords(&x, nullptr, &z, tng);
        // The edges count as inside here, unlike in the square test with a member count. The
        // corners are read as signed values to match the positions.
        if (!((s16)x1 <= x && x <= (s16)x2 && (s16)z1 <= z && z <= (s16)z2)) {
            all = false;
            return false;
        }
        return true;
    });
    return tested && all;
}

// The groups a count runs over: the group itself, or in a network game for
// group 0 the groups of all players present.
static int count_groups(u16 group, u16 *groups)
{
    // `groups` needs room for 8 entries, one for each player bit. If no player is present the
    // result is 0, and the counting tests then report false.
    if (!in_network_game || group != 0) {
        groups[0] = group;
        return 1;
    }
    int n = 0;
    for (int p = 0; p < 8; p++)
        if (ingame.PlayersMask & (1 << p))
            groups[n++] = level_def.PlayableGroups[p];
    return n;
}

TqBool ASM_mem_group_arrived(u16 group, s16 x, s16 y, s16 z, s32 radius, u16 count)
{
    u16 groups[8];
    int ng = count_groups(group, groups);
    // The count runs on across all the groups, so players in a network game reach it together.
    // Destroyed members add nothing.
    u16 n = 0;
    TqBool done = false;
    s64 d = radius_sq(radius);
    for (int i = 0; i < ng && !done; i++)
        walk_group(groups[i], "mem_group_arrived", [&](s16 tng) {
            if (!(thing_at(tng)->Flag & TngF_Destroyed) && thing_arrived_at_obj_radius(tng, x, y, z, d))
                n++;
            if (n >= count)
                done = true;
            return !done;
        });
    return done;
}

TqBool ASM_mem_group_arrived_square2(const Thing *p_thing, u16 group, u16 x1, u16 z1, u16 x2, u16 z2, u16 count)
{
    (void)p_thing;
    u16 groups[8];
    int ng = count_groups(group, groups);
    u16 n = 0;
    TqBool done = false;
    for (int i = 0; i < ng && !done; i++)
        walk_group(groups[i], "mem_group_arrived_square2", [&](s16 tng) {
            if (!(thing_at(tng)->Flag & TngF_Destroyed)) {
                s16 x, z;
                get_thing_position_mapcoords(&x, nullptr, &z, tng);
                // The corners keep their unsigned values when widened, so a negative position is
                // never inside. The edges are excluded.
                if ((s32)x1 < x && x < (s32)x2 && (s32)z1 < z && z < (s32)z2)
                    n++;
            }
            if (n >= count)
                done = true;
            return !done;
        });
    return done;
}

// The group counts as seen when a living member is within a distance of the view centre that
// shrinks as the scale grows: a scale of 256 gives 2304 map units. A scale of 0 is taken as 1 to
// avoid dividing by zero. With nobody left to see, the answer is true.
TqBool ASM_group_not_seen(u16 group)
{
    s32 scale = overall_scale != 0 ? overall_scale : 1;
    s64 r = 589824 / scale;
    TqBool seen = false;
    walk_group(group, "group_not_seen", [&](s16 tng) {
        const Thing *p = thing_at(tng);
        if (p->Flag & TngF_Destroyed)
            return true;
        s64 dx = (p->X >> 8) - engn_xc, dz = (p->Z >> 8) - engn_zc;
        if (dx * dx + dz * dz < r * r) {
            seen = true;
            return false;
        }
        return true;
    });
    return !seen;
}

TqBool all_group_arrived(u16 group, s16 x, s16 y, s16 z, s32 radius)
{
    return ASM_all_group_arrived(group, x, y, z, radius);
}
TqBool all_group_arrived_square(u16 group, u16 x1, u16 z1, u16 x2, u16 z2)
{
    return ASM_all_group_arrived_square(group, x1, z1, x2, z2);
}
TqBool mem_group_arrived(u16 group, s16 x, s16 y, s16 z, s32 radius, u16 count)
{
    return ASM_mem_group_arrived(group, x, y, z, radius, count);
}
TqBool mem_group_arrived_square2(const Thing *p_thing, u16 group, u16 x1, u16 z1, u16 x2, u16 z2, u16 count)
{
    return ASM_mem_group_arrived_square2(p_thing, group, x1, z1, x2, z2, count);
}
TqBool group_not_seen(u16 group) { return ASM_group_not_seen(group); }

// --- Netscan objectives of a mission.

u8 netscan_objectives_rows(u8 mapno, u8 levelno, u16 *p_head, TqBool log)
{
    u16 missi = find_mission_with_map_and_level(mapno, levelno);
    if (missi == 0 && log)
        LqErrorLog("KRVN: %s: Unable to map map and level to mission.\n", "load_netscan_objectives");
    u16 head = 0;
    u8 count = 0;
    mission_netscan_range(missi, &head, &count);
    // The count is cut to the size of `netscan_objectives`, since `load_netscan_objectives` copies
    // that many rows without a check of its own.
    if (count > NETSCAN_OBJECTIVES_COUNT) {
        if (log)
            LqErrorLog("KRVN: %s: Mission %d has %d netscan objectives, limit %d\n", "load_netscan_objectives",
                (int)missi, (int)count, (int)NETSCAN_OBJECTIVES_COUNT);
        count = NETSCAN_OBJECTIVES_COUNT;
    }
    if (head >= next_mission_netscan_objective || head >= MISSION_NETSCAN_OBJECTIVES_COUNT)
        count = 0;
    else if (head + count > next_mission_netscan_objective) {
        if (log)
            LqErrorLog("KRVN: %s: Mission %d netscan objectives run past the table's fill mark\n",
                "load_netscan_objectives", (int)missi);
        // Keeps only the rows below the fill mark: head 10 with 5 rows and a mark of 12 leaves 2.
        count = (u8)(next_mission_netscan_objective - head);
    }
    *p_head = head;
    return count;
}

void load_netscan_objectives(u8 mapno, u8 levelno)
{
    u16 head = 0;
    const u8 count = netscan_objectives_rows(mapno, levelno, &head, true);
    for (u8 i = 0; i < count; i++)
        netscan_objectives[i] = mission_netscan_objectives[head + i];
    netscan_objectives_count = count;
    // Clears the rows after the copied ones, so that nothing from an earlier mission stays behind
    // in the table.
    for (int i = count; i < NETSCAN_OBJECTIVES_COUNT; i++)
        std::memset(&netscan_objectives[i], 0, sizeof(NetscanObjective));
}
