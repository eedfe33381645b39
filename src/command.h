// Thing commands: the scripted steps that people execute.
#pragma once
#include <cstddef>
#include "lqtypes.h"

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
extern Command *game_commands;
extern u16 next_command;
// Non-zero while the level's scripted commands run.
extern u8 execute_commands;

void init_commands(void);
