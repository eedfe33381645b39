// Thing commands: the scripted steps that people execute.
#pragma once
#include <cstddef>
#include "heights.h"
#include "lqtypes.h"

// Command types: the rows of `command_defs`.
enum CommandType : u8 {
    TNG_CMD_NONE = 0,
    TNG_CMD_STAY = 1,
    TNG_CMD_GO_TO_POINT = 2,
    TNG_CMD_GO_TO_PERSON = 3,
    TNG_CMD_KILL_PERSON = 4,
    TNG_CMD_KILL_MEM_GROUP = 5,
    TNG_CMD_KILL_ALL_GROUP = 6,
    TNG_CMD_PERSUADE_PERSON = 7,
    TNG_CMD_PERSUADE_MEM_GROUP = 8,
    TNG_CMD_PERSUADE_ALL_GROUP = 9,
    TNG_CMD_BLOCK_PERSON = 10,
    TNG_CMD_SCARE_PERSON = 11,
    TNG_CMD_FOLLOW_PERSON = 12,
    TNG_CMD_SUPPORT_PERSON = 13,
    TNG_CMD_PROTECT_PERSON = 14,
    TNG_CMD_HIDE = 15,
    TNG_CMD_GET_ITEM = 16,
    TNG_CMD_USE_WEAPON = 17,
    TNG_CMD_DROP_SPEC_ITEM = 18,
    TNG_CMD_AVOID_PERSON = 19,
    TNG_CMD_WAND_AVOID_GROUP = 20,
    TNG_CMD_DESTROY_BUILDING = 21,
    TNG_CMD_UNKN16 = 22,
    TNG_CMD_USE_VEHICLE = 23,
    TNG_CMD_EXIT_VEHICLE = 24,
    TNG_CMD_CATCH_TRAIN = 25,
    TNG_CMD_OPEN_DOME = 26,
    TNG_CMD_CLOSE_DOME = 27,
    TNG_CMD_DROP_WEAPON = 28,
    TNG_CMD_CATCH_FERRY = 29,
    TNG_CMD_EXIT_FERRY = 30,
    TNG_CMD_PING_EXIST = 31,
    TNG_CMD_GOTOPOINT_FACE = 32,
    TNG_CMD_SELF_DESTRUCT = 33,
    TNG_CMD_PROTECT_MEM_G = 34,
    TNG_CMD_RUN_TO_POINT = 35,
    TNG_CMD_KILL_EVERYONE = 36,
    TNG_CMD_GUARD_OFF = 37,
    TNG_CMD_EXECUTE_COMS = 38,
    TNG_CMD_UNKN27 = 39,
    TNG_CMD_UNKN28 = 40,
    TNG_CMD_UNKN29 = 41,
    TNG_CMD_UNKN2A = 42,
    TNG_CMD_UNKN2B = 43,
    TNG_CMD_UNKN2C = 44,
    TNG_CMD_UNKN2D = 45,
    TNG_CMD_UNKN2E = 46,
    TNG_CMD_UNKN2F = 47,
    TNG_CMD_UNKN30 = 48,
    TNG_CMD_UNKN31 = 49,
    TNG_CMD_UNKN32 = 50,
    TNG_CMD_WAIT_P_V_DEAD = 51,
    TNG_CMD_WAIT_MEM_G_DEAD = 52,
    TNG_CMD_WAIT_ALL_G_DEAD = 53,
    TNG_CMD_WAIT_P_V_I_NEAR = 54,
    TNG_CMD_WAIT_MEM_G_NEAR = 55,
    TNG_CMD_WAIT_ALL_G_NEAR = 56,
    TNG_CMD_WAIT_P_V_I_ARRIVE = 57,
    TNG_CMD_WAIT_MEM_G_ARRIVE = 58,
    TNG_CMD_WAIT_ALL_G_ARRIVE = 59,
    TNG_CMD_WAIT_P_PERSUADE = 60,
    TNG_CMD_WAIT_MEM_G_PERSUADE = 61,
    TNG_CMD_WAIT_ALL_G_PERSUADE = 62,
    TNG_CMD_WAIT_MISSION_SUCC = 63,
    TNG_CMD_WAIT_MISSION_FAIL = 64,
    TNG_CMD_WAIT_MISSION_START = 65,
    TNG_CMD_WAIT_OBJT_DESTROY = 66,
    TNG_CMD_WAIT_TIME = 67,
    TNG_CMD_UNKN44 = 68,
    TNG_CMD_UNKN45 = 69,
    TNG_CMD_UNKN46 = 70,
    TNG_CMD_WAND_P_V_DEAD = 71,
    TNG_CMD_WAND_MEM_G_DEAD = 72,
    TNG_CMD_WAND_ALL_G_DEAD = 73,
    TNG_CMD_WAND_P_V_I_NEAR = 74,
    TNG_CMD_WAND_MEM_G_NEAR = 75,
    TNG_CMD_WAND_ALL_G_NEAR = 76,
    TNG_CMD_WAND_P_V_I_ARRIVE = 77,
    TNG_CMD_WAND_MEM_G_ARRIVE = 78,
    TNG_CMD_WAND_ALL_G_ARRIVE = 79,
    TNG_CMD_WAND_P_PERSUADE = 80,
    TNG_CMD_WAND_MEM_G_PERSUADE = 81,
    TNG_CMD_WAND_ALL_G_PERSUADE = 82,
    TNG_CMD_WAND_MISSION_SUCC = 83,
    TNG_CMD_WAND_MISSION_FAIL = 84,
    TNG_CMD_WAND_MISSION_START = 85,
    TNG_CMD_WAND_OBJT_DESTROY = 86,
    TNG_CMD_WAND_TIME = 87,
    TNG_CMD_UNKN58 = 88,
    TNG_CMD_UNKN59 = 89,
    TNG_CMD_UNKN5A = 90,
    TNG_CMD_UNKN5B = 91,
    TNG_CMD_UNKN5C = 92,
    TNG_CMD_UNKN5D = 93,
    TNG_CMD_UNKN5E = 94,
    TNG_CMD_UNKN5F = 95,
    TNG_CMD_UNKN60 = 96,
    TNG_CMD_UNKN61 = 97,
    TNG_CMD_UNKN62 = 98,
    TNG_CMD_UNKN63 = 99,
    TNG_CMD_UNKN64 = 100,
    TNG_CMD_UNKN65 = 101,
    TNG_CMD_UNKN66 = 102,
    TNG_CMD_UNKN67 = 103,
    TNG_CMD_ADD_STATIC = 104,
    TNG_CMD_WAIT_TIME2 = 105,
    TNG_CMD_UNKN6A = 106,
    TNG_CMD_UNKN6B = 107,
    TNG_CMD_UNKN6C = 108,
    TNG_CMD_UNKN6D = 109,
    TNG_CMD_LOOP_COM = 110,
    TNG_CMD_UNTIL_P_V_DEAD = 111,
    TNG_CMD_UNTIL_MEM_G_DEAD = 112,
    TNG_CMD_UNTIL_ALL_G_DEAD = 113,
    TNG_CMD_UNTIL_P_V_I_NEAR = 114,
    TNG_CMD_UNTIL_MEM_G_NEAR = 115,
    TNG_CMD_UNTIL_ALL_G_NEAR = 116,
    TNG_CMD_UNTIL_P_V_I_ARRIVE = 117,
    TNG_CMD_UNTIL_MEM_G_ARRIVE = 118,
    TNG_CMD_UNTIL_ALL_G_ARRIVE = 119,
    TNG_CMD_UNTIL_P_PERSUADE = 120,
    TNG_CMD_UNTIL_MEM_G_PERSUADE = 121,
    TNG_CMD_UNTIL_ALL_G_PERSUADE = 122,
    TNG_CMD_UNTIL_MISSION_SUCC = 123,
    TNG_CMD_UNTIL_MISSION_FAIL = 124,
    TNG_CMD_UNTIL_MISSION_START = 125,
    TNG_CMD_UNTIL_OBJT_DESTROY = 126,
    TNG_CMD_UNTIL_TIME = 127,
    TNG_CMD_WAIT_OBJV = 128,
    TNG_CMD_WAND_OBJV = 129,
    TNG_CMD_UNTIL_OBJV = 130,
    TNG_CMD_WITHIN_AREA = 131,
    TNG_CMD_WITHIN_OFF = 132,
    TNG_CMD_LOCK_BUILDN = 133,
    TNG_CMD_UNLOCK_BUILDN = 134,
    TNG_CMD_SELECT_WEAPON = 135,
    TNG_CMD_HARD_AS_AGENT = 136,
    TNG_CMD_UNTIL_G_NOT_SEEN = 137,
    TNG_CMD_START_DANGER_MUSIC = 138,
    TNG_CMD_PING_P_V = 139,
    TNG_CMD_CAMERA_TRACK = 140,
    TNG_CMD_UNTRUCE_GROUP = 141,
    TNG_CMD_PLAY_SAMPLE = 142,
    TNG_CMD_IGNORE_ENEMIES = 143,
    TNG_CMD_FIT_AS_AGENT = 144,
    TNG_CMD_CAMERA_ROTATE = 145,
    TNG_CMD_TYPES_COUNT = 146,
};

// Argument bits of a command definition: which fields a type uses.
enum CommandArgBits : u32 {
    CMDA_GROUP = 0x1,         // OtherThing is a group number
    CMDA_PERSON = 0x2,
    CMDA_PERS_VEH_ITEM = 0x4,
    CMDA_THING = 0x8,         // any thing, no kind check
    CMDA_INDEX = 0x10,        // OtherThing is a plain number
    CMDA_ANY_THING = 0x20,
    CMDA_STATION = 0x40,      // OtherThing is a station platform face
    CMDA_DOME = 0x80,
    CMDA_BUILDING = 0x100,
    CMDA_VEHICLE = 0x200,     // the vehicle to use
    CMDA_POINT = 0x400,       // X, Y, Z
    CMDA_AREA = 0x800,
    CMDA_RANGE = 0x4000,      // Arg1
    CMDA_ARG1 = 0x8000,
    CMDA_SUBTYPE = 0x10000,
    CMDA_MYTHING = 0x20000,
    CMDA_COUNT = 0x100000,    // Arg2
    CMDA_TIME = 0x200000,
    CMDA_PARENT = 0x400000,
};

// One row of the definitions table.
struct CommandDef {
    const char *CmdName;  // null in the closing row
    u32 Flags;            // CMDA_ bits
};

// Bits of `Command.Flags`.
enum CommandFlags : u32 {
    CMDF_HAS_UNTIL = 0x02,
    CMDF_IS_UNTIL = 0x04,
    CMDF_NEGATE = 0x08,
    CMDF_RECTANGLE = 0x10,
};

// One step of a thing's command list; level files store the whole array in
// this layout.
struct Command {
    u16 Next;
    s16 OtherThing;
    s16 X;
    s16 Y;
    s16 Z;
    u8 Type;
    u8 SubType;
    u8 Unkn12[2];
    s16 Arg1;
    s16 Arg2;
    s16 Time;
    s16 MyThing;
    s16 Parent;
    u32 Flags;
    s16 Padding[2];
};
KV_RECORD_SIZE(Command, 32);
// The height of a command's point: the one reading of `Command.Y` as a
// height. The point is a map point (X and Z in map units), its height in
// altitude units, whatever the command does there.
inline AltHeight command_point_alt_y(const Command *p_cmd) { return AltHeight(p_cmd->Y); }
KV_RECORD_OFFSET(Command, Next, 0);
KV_RECORD_OFFSET(Command, OtherThing, 2);
KV_RECORD_OFFSET(Command, X, 4);
KV_RECORD_OFFSET(Command, Y, 6);
KV_RECORD_OFFSET(Command, Z, 8);
KV_RECORD_OFFSET(Command, Type, 10);
KV_RECORD_OFFSET(Command, SubType, 11);
KV_RECORD_OFFSET(Command, Arg1, 14);
KV_RECORD_OFFSET(Command, Arg2, 16);
KV_RECORD_OFFSET(Command, Time, 18);
KV_RECORD_OFFSET(Command, MyThing, 20);
KV_RECORD_OFFSET(Command, Parent, 22);
KV_RECORD_OFFSET(Command, Flags, 24);
KV_RECORD_OFFSET(Command, Padding, 28);

// The command array is carved by the engine memory table.
extern u16 next_command;
// Non-zero while the level's scripted commands run.
extern u8 execute_commands;

// The definitions of types 0 to 145 and a closing row without a name.
extern const CommandDef command_defs[TNG_CMD_TYPES_COUNT + 1];

void init_commands(void);
// A free slot (lowest first) with `Type` 1 and `Next` 0; 0 when every slot up
// to the capacity is in use.
u16 get_new_command(void);
TqBool is_command_any_until(const Command *p_cmd);
const char *command_codename(u16 cmd);
// Writes the command's text form; returns the length written.
int snprint_command(char *buf, u32 buflen, u16 cmd);
// The platform face of the train station at a map point, or 0.
u16 find_station_platform(s16 x, s16 z);

// The thing a static simple thing stands behind in its cell's chain (its
// parent, named in the static's first field); any other index as given.
s16 static_parent(s16 idx);

// Fix-ups after a level's commands were read.
void check_and_fix_commands(void);
void check_and_fix_thing_commands(void);
void fix_thing_command_indexes(u16 cmd, TqBool deep);
void fix_thing_commands_indexes(TqBool deep);
