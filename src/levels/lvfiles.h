// Level files: the records a level file holds, the reader with its fix-ups,
// the level misc records, the saved 3D fill marks around a level load and
// the search of things by their level unique id.
#pragma once
#include <cstddef>
#include <span>

#include "lqtypes.h"

struct Thing;
struct SimpleThing;

enum LevelFileLimits {
    LEVEL_FILE_VERSION = 18,
    LEVEL_MISCS_COUNT = 200,
    LEVEL_OBJECTIVES_COUNT = 20,
    WAR_FLAGS_COUNT = 32,
    PLAYABLE_GROUPS_COUNT = 8,
    LEVEL_GROUPS_LIMIT = 32,
    // The largest level file the reader takes whole into memory.
    LEVEL_FILE_MAX_BYTES = 4 * 1024 * 1024,
};

// Sizes of the blocks of a level file.
enum LevelFileBlocks {
    LVBLK_THING = 168,
    LVBLK_OLD_THING = 216,
    LVBLK_MATRIX = 36,
    LVBLK_COMMAND = 32,
    LVBLK_LEVEL_DEF = 44,
    LVBLK_OBSOLETE1 = 1320,
    LVBLK_WAR_FLAGS = 1280,
    LVBLK_OBSOLETE_REC = 15,
    LVBLK_STHING = 60,
    LVBLK_OBJECTIVE = 32,
    LVBLK_UNKN = 40,
    LVBLK_MISCS = 4400,
    LVBLK_CAM_YAW = 4,
};

#pragma pack(push, 1)
// Which people group each of the eight player slots controls.
struct LevelDef {
    u8 PlayableGroups[PLAYABLE_GROUPS_COUNT];
    u8 Unkn8[36];
};

// Relations of one people group to the others (bit n: group n).
struct WarFlag {
    u32 KillOnSight;
    u32 KillIfWeaponOut;
    u32 KillIfArmed;
    u32 Truce;
    u8 Guardians[8]; // groups that aid an attacked member; 0 ends the list
    u8 Unkn24[16];
};

// One level misc record; Type 1 sets up a mounted gun near its point.
struct LevelMisc {
    s16 X;
    u8 Unkn2[2];
    s16 Z;
    u16 Group;
    u16 Weapon;
    u8 Unkn10;
    u8 Type;
    u8 Unkn12[10];
};
#pragma pack(pop)
KV_RECORD_SIZE(LevelDef, 44);
KV_RECORD_OFFSET(LevelDef, PlayableGroups, 0);
KV_RECORD_OFFSET(LevelDef, Unkn8, 8);
KV_RECORD_SIZE(WarFlag, 40);
KV_RECORD_OFFSET(WarFlag, KillOnSight, 0);
KV_RECORD_OFFSET(WarFlag, KillIfWeaponOut, 4);
KV_RECORD_OFFSET(WarFlag, KillIfArmed, 8);
KV_RECORD_OFFSET(WarFlag, Truce, 12);
KV_RECORD_OFFSET(WarFlag, Guardians, 16);
KV_RECORD_OFFSET(WarFlag, Unkn24, 24);
KV_RECORD_SIZE(LevelMisc, 22);
KV_RECORD_OFFSET(LevelMisc, X, 0);
KV_RECORD_OFFSET(LevelMisc, Z, 4);
KV_RECORD_OFFSET(LevelMisc, Group, 6);
KV_RECORD_OFFSET(LevelMisc, Weapon, 8);
KV_RECORD_OFFSET(LevelMisc, Type, 11);
KV_RECORD_OFFSET(LevelMisc, Unkn12, 12);

enum LevelMiscTypes {
    LvMsc_NONE = 0,
    LvMsc_MGUN = 1,
};

extern LevelDef level_def;
extern u8 mission_result;
extern WarFlag war_flags[WAR_FLAGS_COUNT];
// Count of obsolete records the level file skips, read by the level loader.
extern u16 word_1531E0;
extern u16 unkn3de_len;
extern u16 game_level_unique_id;
// The least value of a level's unique id counter: ids below it are the
// level's own things'.
constexpr u16 LEVEL_UNIQUE_ID_FIRST = 1000;
extern u8 game_level_unkn1[LVBLK_UNKN];
extern u8 game_level_unkn2[LVBLK_UNKN];
extern u16 current_map;
// Number of the loaded level, 0 before any level.
extern u16 current_level;
// Objectives may be drawn (non-zero); set to 1 by every level load, read by the objective test.
extern u16 word_1C8446;

extern s32 stored_g3d_next_object;
extern s32 stored_g3d_next_object_face3;
extern s32 stored_g3d_next_object_face4;
extern s32 stored_g3d_next_object_point;
extern s32 stored_g3d_next_normal;
extern s32 stored_g3d_next_face_texture;
extern s32 stored_g3d_next_floor_texture;
extern s32 stored_g3d_next_local_mat;
extern TqBool stored_global3d_inuse;

// One saved set of the 3D counters (`next_object` to `next_local_mat`): the
// global store below and the level start (src/levels/level.h) each keep one.
struct Stored3dCounters {
    s32 *Object, *ObjectFace3, *ObjectFace4, *ObjectPoint, *Normal, *FaceTexture, *FloorTexture, *LocalMat;
};
void store_3d_counters(const Stored3dCounters &saved);
void restore_3d_counters(const Stored3dCounters &saved);

// Builds the file name of a level of a map: "c%03dl%03d.dat" for levels 1 to
// 15, "c%03dl%03d.d%d" above. Returns the length written.
int level_file_name(char *buf, u32 buflen, const char *dir, u16 map, u16 level);

void load_level_pc(s16 level, s16 missi, u8 keep_used_objectives);
// Reads one level file held whole in memory; fname only names it in log
// lines. Returns the format version, or -1 when not even that could be read.
s32 load_level_pc_data(std::span<const u8> data, const char *fname);
// Reads a level held in memory and runs the fix-ups that follow a load;
// the format version, or -1.
s32 load_level_pc_fixed(std::span<const u8> data, const char *fname, s16 missi, u8 keep_used_objectives);
void global_3d_store(int mode);
// Walks the used Things list and changes nothing; the things walked.
u32 debug_level(void);
TqBool is_level_stored_thing(const Thing *p_thing);
TqBool is_level_stored_sthing(const SimpleThing *p_sthing);
void add_commands_from_person_states(void);
s16 person_add_command(s16 person, u8 cmd_type);
void level_misc_update(void);
TqBool level_misc_update_mgun(const LevelMisc *p_misc);
TqBool level_misc_get_starting_camera_pos(s16 *cor_x, s16 *cor_z);
// Never called by the game: checks the mounted-gun records and removes the others.
TqBool level_misc_verify_mgun(const LevelMisc *p_misc);
void level_misc_validate(void);
void level_perform_deep_fix(void);
s16 find_group_which_looks_like_human_player(TqBool strict);
void fix_level_indexes(s16 missi, u32 fmtver, u8 keep_used_objectives, TqBool deep);

// Heading (0..2047) from two values of a vehicle's local matrix.
u16 level_matrix_heading(s32 a, s32 b);

s16 ASM_search_things_for_uniqueid(u16 uniqueid, u8 things);
// The building of a subtype (0 any) whose object lies nearest to a map point; 0 none.
s16 ASM_find_nearest_object2(s16 x, s16 z, u16 subtype);
