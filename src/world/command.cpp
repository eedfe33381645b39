// Thing commands: the command pool, the definitions table, the text form of
// a command and the fix-ups a level's commands get after loading.
#include "command.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "engine_records.h"
#include "level.h"
#include "lqlog.h"
#include "memory_table.h"
#include "search.h"
#include "thing.h"
#include "thing_process.h"

// Commands live in one shared array, linked by index, where slot 0 stands for no command and a
// zero `Type` marks a slot free for reuse; `next_command` is the first index past the used range.
// A command's type picks its row in `command_defs`, and the argument bits there steer both the
// text form and the index fix-up, so the two must read the fields alike. After loading, one pass
// repairs links between commands, another the command heads of persons, and a third turns stored
// targets into usable indexes. That third pass overwrites `OtherThing`, so a repeat run would
// search with the replaced values.
u16 next_command = 1;
u8 execute_commands;

// Indexed directly by command type, so the row order must follow the TNG_CMD_ enum. The closing
// null row sits at TNG_CMD_TYPES_COUNT, which lookups exclude by testing the type against that
// count first.
constexpr CommandDef command_defs[TNG_CMD_TYPES_COUNT + 1] = {
    {"TNG_CMD_NONE", 0x0},
    {"TNG_CMD_STAY", 0x0},
    {"TNG_CMD_GO_TO_POINT", 0x4400},
    {"TNG_CMD_GO_TO_PERSON", 0x4002},
    {"TNG_CMD_KILL_PERSON", 0x2},
    {"TNG_CMD_KILL_MEM_GROUP", 0x100001},
    {"TNG_CMD_KILL_ALL_GROUP", 0x1},
    {"TNG_CMD_PERSUADE_PERSON", 0x2},
    {"TNG_CMD_PERSUADE_MEM_GROUP", 0x100001},
    {"TNG_CMD_PERSUADE_ALL_GROUP", 0x1},
    {"TNG_CMD_BLOCK_PERSON", 0x2},
    {"TNG_CMD_SCARE_PERSON", 0x2},
    {"TNG_CMD_FOLLOW_PERSON", 0x2},
    {"TNG_CMD_SUPPORT_PERSON", 0x2},
    {"TNG_CMD_PROTECT_PERSON", 0x2},
    {"TNG_CMD_HIDE", 0x0},
    {"TNG_CMD_GET_ITEM", 0x4},
    {"TNG_CMD_USE_WEAPON", 0x410},
    {"TNG_CMD_DROP_SPEC_ITEM", 0x4},
    {"TNG_CMD_AVOID_PERSON", 0x2},
    {"TNG_CMD_WAND_AVOID_GROUP", 0x1},
    {"TNG_CMD_DESTROY_BUILDING", 0x100},
    {"TNG_CMD_UNKN16", 0x0},
    {"TNG_CMD_USE_VEHICLE", 0x200},
    {"TNG_CMD_EXIT_VEHICLE", 0x0},
    {"TNG_CMD_CATCH_TRAIN", 0x40},
    {"TNG_CMD_OPEN_DOME", 0x80},
    {"TNG_CMD_CLOSE_DOME", 0x80},
    {"TNG_CMD_DROP_WEAPON", 0x10},
    {"TNG_CMD_CATCH_FERRY", 0x4400},
    {"TNG_CMD_EXIT_FERRY", 0x8},
    {"TNG_CMD_PING_EXIST", 0x0},
    {"TNG_CMD_GOTOPOINT_FACE", 0x4410},
    {"TNG_CMD_SELF_DESTRUCT", 0x0},
    {"TNG_CMD_PROTECT_MEM_G", 0x1},
    {"TNG_CMD_RUN_TO_POINT", 0x4400},
    {"TNG_CMD_KILL_EVERYONE", 0xC00},
    {"TNG_CMD_GUARD_OFF", 0x0},
    {"TNG_CMD_EXECUTE_COMS", 0x0},
    {"TNG_CMD_UNKN27", 0x0},
    {"TNG_CMD_UNKN28", 0x0},
    {"TNG_CMD_UNKN29", 0x0},
    {"TNG_CMD_UNKN2A", 0x0},
    {"TNG_CMD_UNKN2B", 0x0},
    {"TNG_CMD_UNKN2C", 0x0},
    {"TNG_CMD_UNKN2D", 0x0},
    {"TNG_CMD_UNKN2E", 0x0},
    {"TNG_CMD_UNKN2F", 0x0},
    {"TNG_CMD_UNKN30", 0x0},
    {"TNG_CMD_UNKN31", 0x0},
    {"TNG_CMD_UNKN32", 0x0},
    {"TNG_CMD_WAIT_P_V_DEAD", 0x4},
    {"TNG_CMD_WAIT_MEM_G_DEAD", 0x100001},
    {"TNG_CMD_WAIT_ALL_G_DEAD", 0x1},
    {"TNG_CMD_WAIT_P_V_I_NEAR", 0x4004},
    {"TNG_CMD_WAIT_MEM_G_NEAR", 0x104001},
    {"TNG_CMD_WAIT_ALL_G_NEAR", 0x4001},
    {"TNG_CMD_WAIT_P_V_I_ARRIVE", 0x4C04},
    {"TNG_CMD_WAIT_MEM_G_ARRIVE", 0x104C01},
    {"TNG_CMD_WAIT_ALL_G_ARRIVE", 0x4C01},
    {"TNG_CMD_WAIT_P_PERSUADE", 0x2},
    {"TNG_CMD_WAIT_MEM_G_PERSUADE", 0x100001},
    {"TNG_CMD_WAIT_ALL_G_PERSUADE", 0x1},
    {"TNG_CMD_WAIT_MISSION_SUCC", 0x10},
    {"TNG_CMD_WAIT_MISSION_FAIL", 0x10},
    {"TNG_CMD_WAIT_MISSION_START", 0x10},
    {"TNG_CMD_WAIT_OBJT_DESTROY", 0x100},
    {"TNG_CMD_WAIT_TIME", 0x208000},
    {"TNG_CMD_UNKN44", 0x0},
    {"TNG_CMD_UNKN45", 0x0},
    {"TNG_CMD_UNKN46", 0x0},
    {"TNG_CMD_WAND_P_V_DEAD", 0x4},
    {"TNG_CMD_WAND_MEM_G_DEAD", 0x100001},
    {"TNG_CMD_WAND_ALL_G_DEAD", 0x1},
    {"TNG_CMD_WAND_P_V_I_NEAR", 0x4004},
    {"TNG_CMD_WAND_MEM_G_NEAR", 0x104001},
    {"TNG_CMD_WAND_ALL_G_NEAR", 0x4001},
    {"TNG_CMD_WAND_P_V_I_ARRIVE", 0x4C04},
    {"TNG_CMD_WAND_MEM_G_ARRIVE", 0x104C01},
    {"TNG_CMD_WAND_ALL_G_ARRIVE", 0x4C01},
    {"TNG_CMD_WAND_P_PERSUADE", 0x2},
    {"TNG_CMD_WAND_MEM_G_PERSUADE", 0x100001},
    {"TNG_CMD_WAND_ALL_G_PERSUADE", 0x1},
    {"TNG_CMD_WAND_MISSION_SUCC", 0x10},
    {"TNG_CMD_WAND_MISSION_FAIL", 0x10},
    {"TNG_CMD_WAND_MISSION_START", 0x10},
    {"TNG_CMD_WAND_OBJT_DESTROY", 0x100},
    {"TNG_CMD_WAND_TIME", 0x208000},
    {"TNG_CMD_UNKN58", 0x0},
    {"TNG_CMD_UNKN59", 0x0},
    {"TNG_CMD_UNKN5A", 0x0},
    {"TNG_CMD_UNKN5B", 0x0},
    {"TNG_CMD_UNKN5C", 0x0},
    {"TNG_CMD_UNKN5D", 0x0},
    {"TNG_CMD_UNKN5E", 0x0},
    {"TNG_CMD_UNKN5F", 0x0},
    {"TNG_CMD_UNKN60", 0x0},
    {"TNG_CMD_UNKN61", 0x0},
    {"TNG_CMD_UNKN62", 0x0},
    {"TNG_CMD_UNKN63", 0x0},
    {"TNG_CMD_UNKN64", 0x0},
    {"TNG_CMD_UNKN65", 0x0},
    {"TNG_CMD_UNKN66", 0x0},
    {"TNG_CMD_UNKN67", 0x0},
    {"TNG_CMD_ADD_STATIC", 0x400},
    {"TNG_CMD_WAIT_TIME2", 0x200000},
    {"TNG_CMD_UNKN6A", 0x0},
    {"TNG_CMD_UNKN6B", 0x0},
    {"TNG_CMD_UNKN6C", 0x0},
    {"TNG_CMD_UNKN6D", 0x0},
    {"TNG_CMD_LOOP_COM", 0x10},
    {"TNG_CMD_UNTIL_P_V_DEAD", 0x4},
    {"TNG_CMD_UNTIL_MEM_G_DEAD", 0x100001},
    {"TNG_CMD_UNTIL_ALL_G_DEAD", 0x1},
    {"TNG_CMD_UNTIL_P_V_I_NEAR", 0x4004},
    {"TNG_CMD_UNTIL_MEM_G_NEAR", 0x104001},
    {"TNG_CMD_UNTIL_ALL_G_NEAR", 0x4001},
    {"TNG_CMD_UNTIL_P_V_I_ARRIVE", 0x4C04},
    {"TNG_CMD_UNTIL_MEM_G_ARRIVE", 0x104C01},
    {"TNG_CMD_UNTIL_ALL_G_ARRIVE", 0x4C01},
    {"TNG_CMD_UNTIL_P_PERSUADE", 0x2},
    {"TNG_CMD_UNTIL_MEM_G_PERSUADE", 0x100001},
    {"TNG_CMD_UNTIL_ALL_G_PERSUADE", 0x1},
    {"TNG_CMD_UNTIL_MISSION_SUCC", 0x10},
    {"TNG_CMD_UNTIL_MISSION_FAIL", 0x10},
    {"TNG_CMD_UNTIL_MISSION_START", 0x10},
    {"TNG_CMD_UNTIL_OBJT_DESTROY", 0x100},
    {"TNG_CMD_UNTIL_TIME", 0x208000},
    {"TNG_CMD_WAIT_OBJV", 0x10},
    {"TNG_CMD_WAND_OBJV", 0x10},
    {"TNG_CMD_UNTIL_OBJV", 0x10},
    {"TNG_CMD_WITHIN_AREA", 0x4C00},
    {"TNG_CMD_WITHIN_OFF", 0x0},
    {"TNG_CMD_LOCK_BUILDN", 0x100},
    {"TNG_CMD_UNLOCK_BUILDN", 0x100},
    {"TNG_CMD_SELECT_WEAPON", 0x10},
    {"TNG_CMD_HARD_AS_AGENT", 0x0},
    {"TNG_CMD_UNTIL_G_NOT_SEEN", 0x1},
    {"TNG_CMD_START_DANGER_MUSIC", 0x0},
    {"TNG_CMD_PING_P_V", 0x4},
    {"TNG_CMD_CAMERA_TRACK", 0x8},
    {"TNG_CMD_UNTRUCE_GROUP", 0x1},
    {"TNG_CMD_PLAY_SAMPLE", 0x10},
    {"TNG_CMD_IGNORE_ENEMIES", 0x0},
    {"TNG_CMD_FIT_AS_AGENT", 0x0},
    {"TNG_CMD_CAMERA_ROTATE", 0x8010},
    {nullptr, 0},
};

// These catch shifted rows, since a missing row would otherwise compile and just leave a zeroed
// entry at the end. Dropping one row above this one, for example, would put 0x4C01 here in place
// of 0x104C01.
static_assert(command_defs[TNG_CMD_WAIT_MEM_G_ARRIVE].Flags == 0x104C01);
static_assert(command_defs[TNG_CMD_UNTIL_TIME].Flags == 0x208000);
static_assert(command_defs[TNG_CMD_CAMERA_ROTATE].Flags == 0x8010);

namespace {

// Persons a list walk visits before it takes the list as broken.
constexpr u32 PERSONS_WALK_GUARD = 1000;
// Bounds of fixed coordinates and ranges.
constexpr s32 CMD_COORD_MIN = 32;
// 32767 - 32, so the upper end keeps the same margin of 32 from the largest s16 as the lower end
// keeps from zero.
constexpr s32 CMD_COORD_MAX = 32735;
// Ranges start at 1, so a stored range of zero counts as out of bounds and is raised.
constexpr s32 CMD_RANGE_MIN = 1;
// Values below this go to the upper bound, not the lower. A coordinate of 40000 forced into 16
// bits reads as -25536, so it ends up at 32735, the nearer end.
constexpr s32 CMD_CLAMP_FLOOR = -16384;

// Slots that exist: 1 to `next_command` - 1, never beyond the array.
u32 commands_end()
{
    // With no pool the end is 0, so loops starting at 1 do nothing and every index tests as out of
    // range.
    if (game_commands == nullptr)
        return 0;
    u32 end = next_command;
    // Callers index the array with anything below the returned value, so a mark larger than the
    // array must be cut here.
    if (end > game_commands_limit)
        end = game_commands_limit;
    return end;
}

// Argument bits of a type; a type without a row has none.
u32 command_type_bits(u8 type)
{
    // With no bits set, the fix-up takes none of its branches and leaves the command as it is.
    if (type >= TNG_CMD_TYPES_COUNT)
        return 0;
    return command_defs[type].Flags;
}

// Appends a field, with the separator when a field precedes it.
struct FieldWriter {
    char *buf;
    u32 buflen;
    // Write offset into `buf`. After each field it is at most `buflen` - 1, the place of the
    // terminator.
    u32 pos;
    // Set once a field has been written; the command name goes in without setting it, so the first
    // field gets no comma.
    TqBool any;

    void field(const char *fmt, ...)
    {
        if (any)
            snprint_append(buf, buflen, &pos, ", ");
        if (pos < buflen) {
            va_list ap;
            va_start(ap, fmt);
            int n = vsnprintf(buf + pos, buflen - pos, fmt, ap);
            va_end(ap);
            // `vsnprintf` returns the length the full text would need, even when it was cut. With
            // `buflen` 16, `pos` 10 and a text of 9, `pos` becomes 19 and is pulled back to 15. A
            // negative return leaves `pos` where it was.
            if (n > 0) {
                pos += (u32)n;
                if (pos >= buflen)
                    pos = buflen - 1;
            }
        }
        any = true;
    }
};

// Brings a value into `lower` to CMD_COORD_MAX. With `lower` 32, 10 and -5 become 32, while 32750
// and -20000 become 32735.
s16 clamp_cmd_value(s16 value, s32 lower)
{
    if (value > CMD_COORD_MAX || value < CMD_CLAMP_FLOOR)
        return CMD_COORD_MAX;
    if (value < lower)
        return (s16)lower;
    return value;
}

// Both ends are inclusive, and the upper bound is the same for coordinates and ranges.
TqBool value_in(s32 value, s32 lower)
{
    return value >= lower && value <= CMD_COORD_MAX;
}

// Index 0 fails the test, so a search result of 0 can be passed straight in and counts as not
// found. Negative indexes, which belong to `sthings`, are turned away before the array is read.
TqBool is_thing_of_type(s16 idx, u8 type)
{
    return idx > 0 && idx < THINGS_LIMIT && things[idx].Type == type;
}

// Simple things are addressed by negative indexes, used directly as the subscript of `sthings`;
// the validity test must come before the read.
TqBool is_sthing_of_type(s16 idx, u8 type)
{
    return idx < 0 && thing_index_is_valid(idx) && sthings[idx].Type == type;
}

}  // namespace

// For a static, `MapwhoPrev` is taken as the index of its parent; any other index comes back
// unchanged. It goes up one step and does not check the parent, so callers test the type of the
// result.
s16 static_parent(s16 idx)
{
    if (idx < 0 && thing_index_is_valid(idx) && sthings[idx].Type == TT_STATIC)
        return sthings[idx].MapwhoPrev;
    return idx;
}

// Only the mark moves back; the slots keep their old contents until `get_new_command` hands them
// out again.
void init_commands(void)
{
    next_command = 1;
}

// Takes the lowest free slot inside the used range, and extends the range only when there is none.
// Returns 0 on failure, which callers can tell apart because slot 0 is never handed out.
u16 get_new_command(void)
{
    u32 end = commands_end();
    u16 cmd = 0;
    for (u32 i = 1; i < end; i++) {
        if (game_commands[i].Type == 0) {
            cmd = (u16)i;
            break;
        }
    }
    if (cmd == 0) {
        // A mark of 0 is refused because it would hand out slot 0, the value for no command. The
        // last slot that can be given is `game_commands_limit` - 1.
        if (game_commands == nullptr || next_command == 0 || next_command >= game_commands_limit) {
            LqErrorLog("KRVN: %s: No free command slot below %u\n", __func__, (unsigned)game_commands_limit);
            return 0;
        }
        cmd = next_command++;
    }
    Command *p_cmd = &game_commands[cmd];
    // The non-zero type claims the slot at once; left at 0, the next call would return the same
    // slot. Apart from `Type` and `Next`, a reused slot still holds its former values, so the
    // caller has to fill in what its type reads.
    p_cmd->Type = TNG_CMD_STAY;
    p_cmd->Next = 0;
    return cmd;
}

// The range test relies on the UNTIL types from P_V_DEAD to TIME being contiguous in the enum. The
// other two lie further on and are tested by name, as any new UNTIL type outside the range would
// have to be.
TqBool is_command_any_until(const Command *p_cmd)
{
    u8 type = p_cmd->Type;
    return (type >= TNG_CMD_UNTIL_P_V_DEAD && type <= TNG_CMD_UNTIL_TIME) || type == TNG_CMD_UNTIL_OBJV
        || type == TNG_CMD_UNTIL_G_NOT_SEEN;
}

// Returns fixed text for a bad index or type instead of null, so log calls can print the result
// for a command that is itself broken.
const char *command_codename(u16 cmd)
{
    if (cmd >= commands_end())
        return "TNG_CMD_INVALID";
    u8 type = game_commands[cmd].Type;
    if (type >= TNG_CMD_TYPES_COUNT)
        return "TNG_CMD_BADTYPE";
    return command_defs[type].CmdName;
}

// Returns the length of the text in `buf` without the terminator. Arguments the type uses are
// printed even when zero, and most others when non-zero, so stray data in a command shows up.
int snprint_command(char *buf, u32 buflen, u16 cmd)
{
    if (buf == nullptr || buflen == 0)
        return 0;
    buf[0] = '\0';
    if (cmd >= commands_end() || game_commands[cmd].Type >= TNG_CMD_TYPES_COUNT) {
        int n = snprintf(buf, buflen, "%s%hu()", "INVALID", cmd);
        // `snprintf` reports the uncut length, so it is capped to what fits: "INVALID12()" needs
        // 11 characters, and a buffer of 8 gives 7.
        return (n < 0) ? 0 : ((u32)n < buflen ? n : (int)buflen - 1);
    }
    const Command *p_cmd = &game_commands[cmd];
    u32 bits = command_defs[p_cmd->Type].Flags;
    FieldWriter w{buf, buflen, 0, false};
    snprint_append(buf, buflen, &w.pos, "%s( ", command_defs[p_cmd->Type].CmdName);

    if ((bits & CMDA_SUBTYPE) || p_cmd->SubType != 0)
        w.field("SubType(%d)", (int)p_cmd->SubType);
    if ((bits & CMDA_POINT) || p_cmd->X != 0 || p_cmd->Y != 0 || p_cmd->Z != 0)
        w.field("Coord(%hd,%hd,%hd)", p_cmd->X, p_cmd->Y, p_cmd->Z);
    // `OtherThing` is one field with several meanings, so the chain prints it under a single
    // label, the first whose bits match.
    if (bits & (CMDA_PERSON | CMDA_PERS_VEH_ITEM | CMDA_THING))
        w.field("Thing(%hd)", p_cmd->OtherThing);
    else if (bits & CMDA_GROUP)
        w.field("Group(%hd)", p_cmd->OtherThing);
    else if ((bits & CMDA_INDEX) || p_cmd->OtherThing != 0)
        w.field("Index(%hd)", p_cmd->OtherThing);

    TqBool area = (bits & CMDA_AREA) != 0;
    // An area is either a rectangle, with its second point in `Arg1`, `Arg2` and `Time`, or a
    // range around the point, held in `Arg1`. If the type also has a count, that count occupies
    // `Arg2`, so the second point prints 0 as its height and the count follows as CountT.
    if (area && (!(bits & CMDA_RANGE) || (p_cmd->Flags & CMDF_RECTANGLE))) {
        if (bits & CMDA_COUNT)
            w.field("Coord2(%hd,0,%hd)", p_cmd->Arg1, p_cmd->Time);
        else
            w.field("Coord2(%hd,%hd,%hd)", p_cmd->Arg1, p_cmd->Arg2, p_cmd->Time);
    } else if (bits & CMDA_RANGE) {
        w.field("Range(%hd)", p_cmd->Arg1);
    } else if ((bits & CMDA_ARG1) || p_cmd->Arg1 != 0) {
        w.field("Arg1(%hd)", p_cmd->Arg1);
    }
    if (!area || (bits & CMDA_COUNT)) {
        if (bits & CMDA_COUNT)
            w.field("CountT(%hd)", p_cmd->Arg2);
        else if (p_cmd->Arg2 != 0)
            w.field("Arg2(%hd)", p_cmd->Arg2);
    }
    if ((bits & CMDA_MYTHING) || p_cmd->MyThing != 0)
        w.field("MyThing(%hd)", p_cmd->MyThing);
    if ((bits & CMDA_PARENT) || p_cmd->Parent != 0)
        w.field("Parent(%hd)", p_cmd->Parent);
    // For area types `Time` can hold the Z of the second point, so it is not printed as a time.
    if (!area && ((bits & CMDA_TIME) || p_cmd->Time != 0))
        w.field("Time(%hd)", p_cmd->Time);
    w.field("Flags(0x%02" PRIX32 ")", p_cmd->Flags);
    if (p_cmd->Padding[0] != 0 || p_cmd->Padding[1] != 0)
        w.field("Padding(%hd,%hd)", p_cmd->Padding[0], p_cmd->Padding[1]);
    snprint_append(buf, buflen, &w.pos, " )");
    return (int)w.pos;
}

// Goes from the coordinates to a station thing, then to a walkable face of that thing's object. A
// result of 0 means no platform was found; the early return also keeps a zero or negative index
// away from `things`.
u16 find_station_platform(s16 x, s16 z)
{
    s16 station = search_for_station(x, z);
    if (station <= 0) {
        LqWarnLog("KRVN: %s: No train station found at Coord(%hd,%hd)\n", __func__, x, z);
        return 0;
    }
    return (u16)search_object_for_qface((u16)things[station].U.UObject.Object, FACE_FLAG_WALKABLE, 2, 0);
}

// Repairs the links within the pool. The `Next` check must run first, because the UNTIL check uses
// `Next` as a subscript.
void check_and_fix_commands(void)
{
    u32 end = commands_end();
    for (u32 i = 1; i < end; i++) {
        Command *p_cmd = &game_commands[i];
        // `end` itself is already outside the pool. With `end` 50, a link to 60 is cut to 0, and a
        // CMDF_HAS_UNTIL flag on that command is then cleared below as well.
        if (p_cmd->Next >= end) {
            LqErrorLog("KRVN: %s: Cmd%hu = %s next command %hu out of range\n", __func__, (u16)i,
                command_codename((u16)i), p_cmd->Next);
            p_cmd->Next = 0;
        }
        if ((p_cmd->Flags & CMDF_HAS_UNTIL)
            && (p_cmd->Next == 0 || !is_command_any_until(&game_commands[p_cmd->Next]))) {
            LqErrorLog("KRVN: %s: Cmd%hu = %s is not followed by an UNTIL condition\n", __func__, (u16)i,
                command_codename((u16)i));
            p_cmd->Flags &= ~CMDF_HAS_UNTIL;
        }
    }
}

// Follows the same-type list of persons and resets heads that point outside the pool, so that such
// a person has no commands.
void check_and_fix_thing_commands(void)
{
    u32 end = commands_end();
    s16 i = get_thing_same_type_head(TT_PERSON, -1);
    // An index of 0, a negative one or one past the array ends the walk. `k` counts visits, so a
    // list that loops back on itself stops after PERSONS_WALK_GUARD persons.
    for (u32 k = 0; i > 0 && i < THINGS_LIMIT; k++) {
        if (k >= PERSONS_WALK_GUARD) {
            LqErrorLog("KRVN: %s: Infinite loop in same type things list\n", __func__);
            break;
        }
        Thing *p_person = &things[i];
        s16 head = p_person->U.UPerson.ComHead;
        if (head < 0 || (u32)head >= end) {
            LqErrorLog("KRVN: %s: Thing %hd command head %hd out of range\n", __func__, i, head);
            p_person->U.UPerson.ComHead = 0;
        }
        i = p_person->SameTypeNext;
    }
}

// Logs one fix-up message with the command's name in front of the text.
#define CMD_FIX_LOG(logfn, cmd, fmt, ...) \
    logfn("KRVN: %s: Cmd%hu = %s " fmt, "fix_thing_command_indexes", (u16)(cmd), command_codename(cmd), \
        ##__VA_ARGS__)

// The first matching bit, in the order tested, decides how `OtherThing` is resolved; a target that
// cannot be found becomes 0 and is logged. The coordinate and range checks then run whichever
// branch was taken. `deep` affects vehicles only, adding a search by position and a try at the
// neighbouring index.
void fix_thing_command_indexes(u16 cmd, TqBool deep)
{
    if (cmd == 0 || cmd >= commands_end())
        return;
    Command *p_cmd = &game_commands[cmd];
    u32 bits = command_type_bits(p_cmd->Type);
    // Kept because `OtherThing` is overwritten below, while the fallbacks and log messages still
    // need the loaded value.
    s16 stored = p_cmd->OtherThing;

    if (bits & CMDA_GROUP) {
        // Groups are plain numbers from 0 to 31 and need no lookup, only this check.
        if (stored < 0 || stored > 31) {
            CMD_FIX_LOG(LqErrorLog, cmd, "Group(%hd) out of range\n", stored);
            p_cmd->OtherThing = 0;
        }
    } else if (bits & CMDA_STATION) {
        // The stored value is ignored here: the platform is found from the coordinates alone, and
        // `OtherThing` then holds a face index, not a thing index.
        u16 face = find_station_platform(p_cmd->X, p_cmd->Z);
        p_cmd->OtherThing = (s16)face;
        if (face == 0)
            CMD_FIX_LOG(LqErrorLog, cmd, "matching platform face on target station not found based on Coord(%hd,%hd)\n",
                p_cmd->X, p_cmd->Z);
    } else if (bits & (CMDA_DOME | CMDA_BUILDING)) {
        TqBool dome = (bits & CMDA_DOME) != 0;
        // Position decides first, so a building found near the point replaces the stored index
        // even if that one is usable. The stored index is tried only when the search gives no
        // building.
        s16 found = find_nearest_object2(p_cmd->X, p_cmd->Z, dome ? 24 : 0);
        if (!is_thing_of_type(found, TT_BUILDING)) {
            found = search_things_for_index(stored);
            if (!is_thing_of_type(found, TT_BUILDING))
                found = 0;
        }
        p_cmd->OtherThing = found;
        if (found == 0) {
            if (dome)
                CMD_FIX_LOG(LqErrorLog, cmd, "target dome %hd not found\n", stored);
            else
                CMD_FIX_LOG(LqErrorLog, cmd, "target building %hd not found\n", stored);
        }
    } else if (bits & CMDA_VEHICLE) {
        // Without `deep` this is 0, which fails the type test and leads on to the lookup by stored
        // index.
        s16 found = deep ? search_for_vehicle(p_cmd->X, p_cmd->Z) : 0;
        if (!is_thing_of_type(found, TT_VEHICLE)) {
            found = search_things_for_index(stored);
            if (is_sthing_of_type(found, TT_STATIC)) {
                CMD_FIX_LOG(LqWarnLog, cmd, "target vehicle %hd is a static; jumping to parent\n", stored);
                found = static_parent(found);
            }
        }
        // Tested again because the index lookup, or the parent of a static, may have given
        // something other than a vehicle.
        if (!is_thing_of_type(found, TT_VEHICLE)) {
            found = 0;
            if (deep) {
                // Last resort: a stored 41 that leads to no vehicle is tried as 40, and accepted
                // only if that lookup yields a vehicle.
                s16 prev = search_things_for_index((s16)(stored - 1));
                if (is_thing_of_type(prev, TT_VEHICLE)) {
                    found = prev;
                    CMD_FIX_LOG(LqWarnLog, cmd, "target vehicle found using vehicle index previous to %hd\n", stored);
                }
            }
        }
        p_cmd->OtherThing = found;
        if (found == 0)
            CMD_FIX_LOG(LqErrorLog, cmd, "target vehicle %hd not found\n", stored);
    } else if (bits & CMDA_ANY_THING) {
        // Any type of thing is accepted here, so only a failed search counts as an error.
        s16 found = search_things_for_index(stored);
        p_cmd->OtherThing = found;
        if (found == 0)
            CMD_FIX_LOG(LqErrorLog, cmd, "target thing %hd not found\n", stored);
    } else if (bits & CMDA_PERSON) {
        s16 found = search_things_for_index(stored);
        if (!is_thing_of_type(found, TT_PERSON))
            found = 0;
        p_cmd->OtherThing = found;
        if (found == 0)
            CMD_FIX_LOG(LqErrorLog, cmd, "target person %hd not found\n", stored);
    } else if (bits & CMDA_PERS_VEH_ITEM) {
        s16 found = search_things_for_index(stored);
        if (is_sthing_of_type(found, TT_STATIC)) {
            CMD_FIX_LOG(LqWarnLog, cmd, "target p/v/i %hd is a static; jumping to parent\n", stored);
            found = static_parent(found);
        }
        // Persons and vehicles sit in `things` under positive indexes, carried and dropped items
        // in `sthings` under negative ones, so a valid target may have either sign.
        TqBool ok = is_thing_of_type(found, TT_PERSON) || is_thing_of_type(found, TT_VEHICLE)
            || is_sthing_of_type(found, TT_CARRIED_ITEM) || is_sthing_of_type(found, TT_DROPPED_ITEM);
        if (!ok)
            found = 0;
        p_cmd->OtherThing = found;
        if (found == 0)
            CMD_FIX_LOG(LqErrorLog, cmd, "target person/vehicle/item %hd not found\n", stored);
    } else if (bits & CMDA_THING) {
        s16 found = search_things_for_index(stored);
        p_cmd->OtherThing = found;
        if (found == 0)
            CMD_FIX_LOG(LqErrorLog, cmd, "target thing %hd not found\n", stored);
    }

    if (bits & CMDA_POINT) {
        // The copies let the Z message show X as loaded, even after X has been clamped. The
        // position searches above have already used the unclamped values.
        s16 x = p_cmd->X, z = p_cmd->Z;
        if (!value_in(x, CMD_COORD_MIN)) {
            CMD_FIX_LOG(LqErrorLog, cmd, "target coord X of (%hd,%hd) out of range\n", x, z);
            p_cmd->X = clamp_cmd_value(x, CMD_COORD_MIN);
        }
        if (!value_in(z, CMD_COORD_MIN)) {
            CMD_FIX_LOG(LqErrorLog, cmd, "target coord Z of (%hd,%hd) out of range\n", x, z);
            p_cmd->Z = clamp_cmd_value(z, CMD_COORD_MIN);
        }
    }
    // Must stay the same rectangle test as in `snprint_command`, as it decides whether `Arg1` and
    // `Time` are the X and Z of a second point or `Arg1` is a range.
    if ((bits & CMDA_AREA) && (!(bits & CMDA_RANGE) || (p_cmd->Flags & CMDF_RECTANGLE))) {
        s16 x = p_cmd->Arg1, z = p_cmd->Time;
        if (!value_in(x, CMD_COORD_MIN)) {
            CMD_FIX_LOG(LqErrorLog, cmd, "target coord X/Arg1 of (%d,%d) out of range\n", (int)x, (int)z);
            p_cmd->Arg1 = clamp_cmd_value(x, CMD_COORD_MIN);
        }
        if (!value_in(z, CMD_COORD_MIN)) {
            CMD_FIX_LOG(LqErrorLog, cmd, "target coord Z/Time of (%d,%d) out of range\n", (int)x, (int)z);
            p_cmd->Time = clamp_cmd_value(z, CMD_COORD_MIN);
        }
    } else if (bits & CMDA_RANGE) {
        // A range of 0 or -5 becomes 1, while one below -16384 becomes 32735.
        if (!value_in(p_cmd->Arg1, CMD_RANGE_MIN)) {
            CMD_FIX_LOG(LqErrorLog, cmd, "target Range/Arg1 of %d out of range\n", (int)p_cmd->Arg1);
            p_cmd->Arg1 = clamp_cmd_value(p_cmd->Arg1, CMD_RANGE_MIN);
        }
    }
}

#undef CMD_FIX_LOG

// Free slots inside the used range are visited too, but type 0 has no argument bits, so they stay
// unchanged.
void fix_thing_commands_indexes(TqBool deep)
{
    u32 end = commands_end();
    for (u32 i = 1; i < end; i++)
        fix_thing_command_indexes((u16)i, deep);
}
