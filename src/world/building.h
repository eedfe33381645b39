// Buildings and mounted guns: the building kinds and their names, the
// per-turn building step (domes, gates, rotors, shuttle loaders, mounted
// guns), bullet damage and the collapse of a building with its chains.
#pragma once
#include <array>
#include <cstddef>
#include "heights.h"
#include "lqtypes.h"

struct SampleInfo;
struct Thing;

// Building kinds (`SubType`) the rest of the game tests.
enum BuildingSubTypes {
    SubTT_BLD_NONE = 0,
    SubTT_BLD_SHUTTLE_LOADER = 20,
    SubTT_BLD_BEZIER_ROAD = 21,
    SubTT_BLD_DOME = 24,
    SubTT_BLD_STANDARD = 27,
    SubTT_BLD_TRAIN_TRACK = 28,
    SubTT_BLD_TRACK_29 = 29,    // collapses like a track
    SubTT_BLD_MGUN = 32,
    SubTT_BLD_GATE = 37,
    SubTT_BLD_GATE2 = 38,
    SubTT_BLD_TRAIN_STATION = 47,
    SubTT_BLD_BILLBOARD = 61,
    BUILDING_TYPES_COUNT = 69,
};

// `Flag` bits of buildings.
enum BuildingFlags : u32 {
    BldF_LoaderCellSet = 0x00000001,   // shuttle loader: its loading cell is in VX, VZ
    BldF_Destroyed = 0x00000002,
    BldF_GateOpenReq = 0x00000020,
    BldF_DomeOpenReq = 0x00000040,     // also: gate resting open
    BldF_DomeCloseReq = 0x00000080,    // also: gate resting closed
    BldF_GateCloseReq = 0x00000100,
    BldF_Locked = 0x00000800,          // its doors stay shut
    BldF_Rotating = 0x00001000,
    BldF_CollapseReq = 0x00040000,
    BldF_MgunHit = 0x01000000,
    BldF_TrackTaken = 0x08000000,      // train tracks: has a train; loaders: empty pods
    BldF_LoaderEmptyPods = 0x08000000,
};

// `Flag` bits of persons the buildings set or test.
enum BuildingPersonFlags : u32 {
    BldPF_PlayerAgent = 0x00002000,
    BldPF_RidesPod = 0x00004000,
};

// `State` values of buildings.
enum BuildingStates : s16 {
    BldSt_DOME_OPENING = 1,
    BldSt_DOME_CLOSING = 4,
    BldSt_DOME_OPEN = 7,
    BldSt_DOME_CLOSED = 8,
    BldSt_COLLAPSE = 9,
    BldSt_MGUN_SEARCH = 10,
    BldSt_MGUN_TRACK = 11,
    BldSt_GATE_OPENING = 13,
    BldSt_MGUN_EXPLODED = 13,
    BldSt_GATE_CLOSING = 15,
    BldSt_GATE_REST = 19,
};

// Samples the buildings play.
enum BuildingSamples : u16 {
    SMP_POD_BOARD = 9,
    SMP_MGUN_EXPLODE = 37,
    SMP_BUILDING_COLLAPSE = 45,
    SMP_DOME_STOP = 47,          // the collapse rumble is 46 (SMP_COLLAPSE_RUMBLE)
    SMP_BULLET_HITS_BUILDING = 65,
    SMP_DOME_START = 100,
};

enum BuildingLimits {
    BLDNG_TYPE_NAME_LEN = 12,
    GATE_LEAF_POINTS = 10,       // points of a gate leaf object
    DOME_SEGMENTS = 7,           // roof segments after a dome's first object
    GATE_LEAVES = 4,             // leaf objects after a gate's first object
    MGUN_WEAPON_LASER = 3,
    MGUN_LOS_MAX = 3072,
    MGUN_HEALTH = 6000,
    BLD_CHAIN_STEPS_LIMIT = 1000,
    POD_VEHICLE_KIND = 41,
};

struct BuildingTypeStat {
    char Name[BLDNG_TYPE_NAME_LEN];
};

// A kind's row: its own name, or "BLD_" and the kind in upper-case hex.
constexpr BuildingTypeStat bldng_type_row(int n)
{
    BuildingTypeStat row{};
    const char *named = nullptr;
    switch (n) {
    case 0: named = "BLD_NONE"; break;
    case 20: named = "SHUTTL_LDR"; break;
    case 21: named = "BEZIER_ROAD"; break;
    case 24: named = "DOME"; break;
    case 27: named = "STANDRD BLD"; break;
    case 28: named = "TRAIN_TRACK"; break;
    case 32: named = "MOUNT_GUN"; break;
    case 37: named = "BLD_GATE"; break;
    case 47: named = "TRAIN_STATN"; break;
    case 54: named = "MOVN_ROTOR"; break;
    case 61: named = "BILLBOARD"; break;
    default: break;
    }
    int k = 0;
    if (named != nullptr) {
        for (; named[k] != '\0'; k++)
            row.Name[k] = named[k];
        return row;
    }
    const char *prefix = "BLD_";
    for (; prefix[k] != '\0'; k++)
        row.Name[k] = prefix[k];
    const char *hex = "0123456789ABCDEF";
    if (n >= 16)
        row.Name[k++] = hex[(n >> 4) & 15];
    row.Name[k] = hex[n & 15];
    return row;
}

constexpr std::array<BuildingTypeStat, BUILDING_TYPES_COUNT> make_bldng_type_stats()
{
    std::array<BuildingTypeStat, BUILDING_TYPES_COUNT> rows{};
    for (int n = 0; n < BUILDING_TYPES_COUNT; n++)
        rows[n] = bldng_type_row(n);
    return rows;
}

inline constexpr std::array<BuildingTypeStat, BUILDING_TYPES_COUNT> bldng_type_stats = make_bldng_type_stats();
static_assert(sizeof(BuildingTypeStat) == 12);
static_assert(bldng_type_stats[68].Name[4] == '4' && bldng_type_stats[68].Name[5] == '4');
static_assert(bldng_type_stats[15].Name[4] == 'F' && bldng_type_stats[15].Name[5] == '\0');

// Change of a dome's closing value per turn.
extern u8 dome_open_speed;

// What the buildings call of the weapons, sound and people code, so that a
// test can record it.
struct BuildingHooks {
    SampleInfo *(*PlaySample)(Thing *p_thing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);
    s32 (*MgunLaser)(Thing *p_gun, s32 value);
    void (*Bang)(s32 x, FineHeight y, s32 z, s32 type);
    void (*Shockwave)(s32 x, AltHeight y, s32 z, s32 radius, s32 strength, Thing *p_owner);
    void (*ExplodeBuilding)(s16 bldng, s32 x, AltHeight y, s32 z);
    void (*Crater)(s32 tile_x, s32 tile_z, u32 size);
};
extern BuildingHooks building_hooks;
extern const BuildingHooks building_hooks_default;

const char *building_type_name(u16 btype);
TqBool building_can_transform_open(s16 tng_idx);
// `y` is the height as the map file stores it for the building's kind:
// eightfold for a building, fine for a mounted gun.
s16 create_building_thing(s32 x, s32 y, s32 z, u16 obj, u16 nobj, s16 slot);
void process_building(Thing *p_building);
s32 building_hit_by_bullet(Thing *p_building, s16 damage, s32 a3, s32 a4, s32 a5, s16 shooter);
// A building collapses and explodes from a point in map units, its height in
// altitude units (handed on to what collapses with it).
void collapse_building(s32 x, AltHeight y, s32 z, Thing *p_building);
void explode_thing_building(s16 bldng, s32 x, AltHeight y, s32 z);
void init_mgun_explode(Thing *p_gun);
s16 create_a_pod(Thing *p_person, Thing *p_loader);
void set_object_flag(u16 object, u8 value);

// The steps of the per-turn building processing.
void rotate_object(Thing *p_gun);
s16 aquire_target(Thing *p_gun);
TqBool track_target(Thing *p_gun);
TqBool mounted_los(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2);
void mgun_shoot_at_target(Thing *p_gun);
void process_mounted_gun(Thing *p_gun);
void process_dome1(Thing *p_dome);
void do_dome_rotate1(Thing *p_dome);
void process_gate1(Thing *p_gate);
TqBool apply_object_morph(u16 object, s16 dx, s16 dz, u8 side);
void process_shuttle_loader(Thing *p_loader);
void process_bld36(Thing *p_rotor);
void collapse_building_process_tnodes(Thing *p_building);
void collapse_building_shuttle_loader(s32 x, AltHeight y, s32 z, Thing *p_building);
void collapse_building_station(Thing *p_building);
