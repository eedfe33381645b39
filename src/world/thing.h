// Things: the two fixed pools of world objects (`Thing` and `SimpleThing`),
// their records, free and used lists, the creators of the simple kinds that
// the thing code makes itself, and the small predicates and lookups shared by
// every subsystem.
//
// A thing is addressed by a signed 16-bit index: positive indices are `Thing`
// slots (1 to 999), negative ones `SimpleThing` slots (-1 to -1500), 0 is the
// null thing. Records hold indices, never addresses, for every reference.
#pragma once
#include <cstddef>
#include <type_traits>
#include "heights.h"
#include "lqtypes.h"
#include "map.h"

// The stored height of a thing or simple thing (`Thing.Y`, `SimpleThing.Y`):
// the 32 bits the record and the level and save files keep, in the unit of
// the thing's kind: fine units for most things, eightfold fine units for a
// building other than a mounted gun and for a vehicle while its turn runs in
// the flying unit. The bits cannot be read or written as an integer: only the
// accessors below the records read or write them, each naming its unit, and
// `thing_y_stored` / `set_thing_y_stored` copy them as stored for the file
// readers and writers. Plain data: records holding it are copied with memcpy,
// zeroed and read from files as they are.
struct Thing;
struct SimpleThing;
class ThingY {
    s32 bits;
    friend s32 thing_y_stored(const Thing *p_thing);
    friend s32 thing_y_stored(const SimpleThing *p_sthing);
    friend void set_thing_y_stored(Thing *p_thing, s32 bits);
    friend void set_thing_y_stored(SimpleThing *p_sthing, s32 bits);
    friend FineHeight thing_fine_y(const Thing *p_thing);
    friend FineHeight thing_fine_y(const SimpleThing *p_sthing);
    friend void set_thing_fine_y(Thing *p_thing, FineHeight y);
    friend void set_thing_fine_y(SimpleThing *p_sthing, FineHeight y);
    friend Fine8Height building_fine8_y(const Thing *p_building);
    friend void set_building_fine8_y(Thing *p_building, Fine8Height y);
    friend Fine8Height vehicle_fine8_y(const Thing *p_vehicle);
    friend void set_vehicle_fine8_y(Thing *p_vehicle, Fine8Height y);
    friend EighthHeight mech_part_eighths_y(const Thing *p_part);
    friend void set_mech_part_eighths_y(Thing *p_part, EighthHeight y);
    friend EighthHeight fire_eighths_y(const SimpleThing *p_fire);
    friend void set_fire_eighths_y(SimpleThing *p_fire, EighthHeight y);
    friend Fine8Height strand_fine8_y(const SimpleThing *p_strand);
    friend void set_strand_fine8_y(SimpleThing *p_strand, Fine8Height y);
};
static_assert(sizeof(ThingY) == 4 && alignof(ThingY) == alignof(s32));

// Values of `Thing.Type`.
enum ThingType : u8 {
    TT_NONE = 0,
    TT_UNKN1 = 1,
    TT_VEHICLE = 2,
    TT_PERSON = 3,
    TT_UNKN4 = 4,
    TT_STATIC = 5,
    TT_ROCKET = 6,
    TT_UNKN7 = 7,
    TT_UNKN8 = 8,
    TT_BUILDING = 9,
    TT_UNKN10 = 10,
    TT_LASER11 = 11,
    TT_LASER_GUIDED = 12,
    TT_UNKN13 = 13,
    TT_UNKN14 = 14,
    TT_MINE = 15,
    TT_GRENADE = 16,
    TT_SPARK = 17,
    TT_UNKN18 = 18,
    TT_LASER_ELEC = 19,
    TT_INTELLIG_DOOR = 20,
    TT_SCALE_EFFECT = 21,
    TT_NUCLEAR_BOMB = 22,
    TT_UNKN23 = 23,
    TT_SMOKE_GENERTR = 24,
    TT_DROPPED_ITEM = 25,
    TT_CARRIED_ITEM = 26,
    TT_ELECTR_STRAND = 27,
    TT_RAZOR_WIRE = 28,
    TT_LASER29 = 29,
    TT_TIME_POD = 30,
    TT_AIR_STRIKE = 31,
    TT_CANISTER = 32,
    TT_VEH_TURRET = 33,
    TT_UNKN34 = 34,
    TT_UNKN35 = 35,
    TT_STASIS_POD = 36,
    TT_SOUL = 37,
    TT_LASER38 = 38,
    TT_UNKN39 = 39,
    TT_UNKN40 = 40,
    TT_UNKN41 = 41,
    TT_UNKN42 = 42,
    TT_UNKN43 = 43,
    TT_UNKN44 = 44,
    TT_UNKN45 = 45,
    TT_UNKN46 = 46,
    TT_UNKN47 = 47,
    TT_UNKN48 = 48,
    TT_UNKN49 = 49,
    TT_BANG = 50,
    TT_UNKN51 = 51,
    TT_FIRE = 52,
    TT_SFX = 53,
    TT_TEMP_LIGHT = 54,
    TT_UNKN55 = 55,
    TT_UNKN56 = 56,
    THING_TYPES_COUNT = 57,
};

// Bits of `Thing.Flag` the thing world sets or tests.
enum ThingFlags : u32 {
    TngF_Unkn0001 = 0x00000001,
    TngF_Destroyed = 0x00000002,
    TngF_Unkn0004 = 0x00000004, // given to every new simple thing
    TngF_QuadHalfB = 0x00000020,
    TngF_Trigger = 0x00000800,
    TngF_Unkn1000 = 0x00001000, // the agent a player controls directly
    TngF_PlayerAgent = 0x00002000,
    TngF_Persuaded = 0x00080000,
    TngF_InVehicle = 0x10000000,
};

// Bits of `Thing.Flag2`.
enum ThingFlags2 : u32 {
    TgF2_Unkn0002 = 0x00000002,    // off the map for a count-down
    TgF2_Unkn0400 = 0x00000400,    // copy of TngF_Trigger after processing
    TgF2_Unkn400000 = 0x00400000,  // keeps a person off the same-type lists
    TgF2_Unkn1000000 = 0x01000000, // same; also no mapwho relink on moves
    TgF2_Unkn2000000 = 0x02000000, // processing deferred to the quarter turn
    TgF2_Unkn20000000 = 0x20000000,
};

// The per-kind tails of `Thing`, at offset 76 of the record. Offsets in the
// comments are those of the whole record. Bytes whose use is not known to the
// thing world are kept as named padding so stored records keep their layout.
struct TngUPerson {
    s16 PathIndex;        // 76
    s16 RazorWire;        // 78 the razor wire being laid
    u8 Group;             // 80
    u8 EffectiveGroup;    // 81
    s16 ComHead;          // 82
    s16 ComCur;           // 84 current command, or a commanded agent's player and slot: read through people.h
    s8 AwayTimer;         // 86 off-map count-down (every kind)
    u8 Angle;             // 87
    s16 WeaponTurn;       // 88
    u8 Brightness;        // 90
    u8 ComRange;          // 91
    u8 ShoveCount;        // 92
    u8 BumpCount;         // 93
    s16 Vehicle;          // 94
    s16 LinkPassenger;    // 96
    u16 AreaCommand;      // 98
    u16 LastDist;         // 100
    s16 ComTimer;         // 102
    s16 Timer2;           // 104
    s16 StartTimer2;      // 106
    u8 AnimMode;          // 108
    u8 OldAnimMode;       // 109
    union {
        s16 Face;         // 110 walk face under the person
        s16 OnFace;
    };
    u16 UMod;             // 112
    s16 Mood;             // 114
    u8 FrameId;           // 116
    u8 BoardBits;         // 117 0x20 sent to enter a vehicle, 0x80 left a train
    u8 Unkn118;           // 118
    u8 ArmsPose;          // 119
    u8 FireAnim;          // 120
    u8 Unkn121[4];        // 121
    u8 SpecialTimer;      // 125
    u16 MaxHealth;        // 126
    u8 Flag3;             // 128
    u8 DisguiseType;      // 129
    s16 ShieldEnergy;     // 130
    u8 ShieldGlowTimer;   // 132
    u8 AimAngle;          // 133
    u8 Unkn134[6];        // 134 (136: the unique id in level files)
    s16 WeaponTimer;      // 140
    s16 Target2;          // 142
    s16 MaxShield;        // 144
    s16 PersuadePower;    // 146
    s16 MaxEnergy;        // 148
    s16 WeaponEnergy;     // 150
    u8 FleeAngle;         // 152
    u8 CurrentWeapon;     // 153
    s16 GotoX;            // 154
    s16 GotoZ;            // 156
    s16 TempWeapon;       // 158
    s16 Stamina;          // 160
    s16 MaxStamina;       // 162
    u32 WeaponsCarried;   // 164
};

struct TngUVehicle {
    s16 PathIndex;        // 76
    s16 Unkn78;           // 78
    u8 Group;             // 80
    u8 EffectiveGroup;    // 81
    union {               // 82 first 3D object in game_objects
        s16 Object;
        s16 ObjectIndex;
    };
    u16 MatrixIndex;      // 84 the vehicle's matrix in local_mats
    s8 AwayTimer;         // 86
    u8 Unkn87;            // 87
    s16 ReqdSpeed;        // 88 the speed the handlers ease Speed toward
    u16 QuiverIndex;      // 90 bob position of a parked or hovering flyer
    u8 Unkn92[2];         // 92
    s16 PassengerHead;    // 94 first passenger, 0 none
    union {               // 96
        s16 TNode;        // node (negative) or building driven to
        s16 ClimbRate;    // flyers taking off: vertical speed
    };
    s16 TurnRate;         // 98 heading change per turn, in eighths
    s16 Pitch;            // 100
    s16 Heading;          // 102 0..2047
    s16 Bank;             // 104
    union {               // 106
        s16 DestX;
        s16 NextCarriage; // trains: the carriage after this one
    };
    s16 DestZ;            // 108
    s16 FloorFace;        // 110 trains: the quad face of the floor people ride on
    s16 LinkHistory;      // 112 give-way history of a wandering car
    union {               // 114
        s16 WaitingAtStop;    // non-zero while waiting at a stop
        s16 WaitTurns;        // ships: turns left to wait at a stop
    };
    s16 AimX;             // 116 point aimed at
    s16 AimY;             // 118
    s16 AimZ;             // 120
    union {               // 122
        s16 Unkn122;
        s16 TrainBoardFace; // trains: the boarding face of the last station end
    };
    s16 TrainExitFace;    // 124 trains: the exit face of that station end
    s16 BoardTimer;       // 126 trains: turns left before departing
    union {               // 128
        u8 Unkn128[2];
        s16 MechFlags;    // mechs: animation event bits (vehmech.h)
    };
    u16 TrafficFlags;     // 130
    s16 HitTimer;         // 132 set to 5 on a hit, counts down
    s16 MaxHealth;        // 134
    u8 StepCount;         // 136 low 6 bits a count-down; high 2 bits TNodeLink
    u8 DropFraction;      // 137 (136: the unique id in level files)
    s16 PrevTNode;        // 138
    union {               // 140
        u32 RouteTurns;   // packed turns of a road route
        struct {
            union {
                u16 StopCount;
                s16 ResumeZ;
            };
            union {
                s16 StopHeading;
                s16 ResumeX;
            };
        };
    };
    union {               // 144
        s16 SideDZ;
        s16 DropLink;
    };
    union {               // 146
        s16 SideDX;
        s16 DropNode;
    };
    s16 Turret;           // 148 a tank's turret thing, 0 none
    s16 OldTNode;         // 150
    s32 WobbleAngle;      // 152
    s32 WobbleSpeed;      // 156
    u8 Armour;            // 160 armour value: Health = Radius x 5 x Armour
    u8 PedWaitTurns;      // 161
    s16 PedWaitHealth;    // 162
    s16 GotoX;            // 164
    s16 GotoZ;            // 166
};

struct TngUObject {
    s16 ChainLinkA;       // 76 next building of one chain
    s16 ChainLinkB;       // 78 next building of the other chain
    u8 Group;             // 80
    u8 EffectiveGroup;    // 81
    s16 Object;           // 82 first 3D object in game_objects
    u16 MatrixIndex;      // 84
    u8 NumbObjects;       // 86 consecutive 3D objects of the building
    u8 ShotTurn;          // 87 mounted gun: which barrel fires
    s16 WeaponTimer;      // 88 mounted gun: turns until the next shot
    s8 LaneDX;            // 90 road and track chains: lane offset direction
    s8 LaneDZ;            // 91
    s16 MorphDX;          // 92 gate: per-turn shift of the leaf points
    u8 Unkn94[2];         // 94
    s16 MorphDZ;          // 96
    union {               // 98
        s16 ColListStart; // first own collision list entry
        s16 AngleDY;      // mounted gun: turn rate
    };
    union {               // 100
        s16 ColListCount;
        s16 AngleX;       // mounted gun: barrel pitch
    };
    s16 AngleY;           // 102 mounted gun: heading
    s16 StationFace1;     // 104 train track: station faces
    s16 StationFace2;     // 106
    u8 Unkn108[2];        // 108
    s16 LeafSpeed1;       // 110 gate leaves
    s16 LeafSpeed2;       // 112
    s16 LeafPos1;         // 114
    s16 LeafPos2;         // 116
    s16 LeafBase;         // 118
    u8 Unkn120[2];        // 120
    s16 LeafDelay1;       // 122
    s16 LeafDelay2;       // 124
    s16 ObjectY;          // 126 height of the first object when made
    s32 Height;           // 128 height of the highest point of the building's object
    s16 HitTimer;         // 132 mounted gun
    s16 MaxHealth;        // 134
    u8 MGunWeapon;        // 136 mounted gun: weapon kind
    u8 Unkn137;           // 137
    s16 BezierExitNode;   // 138 bezier road chain ends: the node at the chain's other end
    s16 BezierLength;     // 140 the chain's length end to end
    u8 Unkn142[16];       // 142
    s16 TrafficNodes[4];  // 158 roads, bridges
    u8 Unkn166[2];        // 166
};

struct TngUWeapon {
    u8 Unkn76[4];         // 76
    u8 Group;             // 80
    u8 EffectiveGroup;    // 81
    u8 Unkn82[4];         // 82
    s8 AwayTimer;         // 86
    u8 Angle;             // 87 laser beams: the shooter's facing, for a mounted gun the low byte of its heading
    s16 TargetX;          // 88 point a rocket or grenade was fired at, map coordinates
    s16 TargetY;          // 90
    s16 TargetZ;          // 92
    s16 Heading;          // 94 guided laser: heading, 0..2047
    u8 Unkn96[72];        // 96 (136: the unique id in level files)
};

// The 16-byte tail of `SimpleThing`, at offset 44; the words mean different
// things for different kinds.
struct TngUEffect {
    union {                // 44
        s16 W0;
        u16 WeaponType;    // DROPPED_ITEM, CARRIED_ITEM
        s16 ShrapnelHead;  // BANG
        s16 FlameHead;     // FIRE
        s16 LightIntensity; // TEMP_LIGHT
        s16 VX;
    };
    union {                // 46
        s16 W1;
        s16 PhwoarHead;    // BANG
        s16 LightRandom;   // TEMP_LIGHT
        s16 VY;
    };
    union {                // 48
        s16 W2;
        u16 Age;           // DROPPED_ITEM
        s16 LightHead;     // STATIC
        s16 VZ;
    };
    union {                // 50
        s16 W3;
        s16 Carrier;       // CARRIED_ITEM
        s16 AX;
    };
    union {                // 52
        s16 W4;
        s16 ItemFace;      // DROPPED_ITEM
        s16 AY;
    };
    union {                // 54
        s16 W5;
        s16 StaticHealth;  // STATIC
        s16 AZ;
    };
    union {                // 56
        s16 W6;
        s16 Owner;         // NUCLEAR_BOMB, CANISTER, BANG
    };
    union {                // 58
        s16 W7;
        u16 UniqueID;      // level unique id
    };
};

// The 168-byte `Thing`; level files store things in exactly this layout.
struct Thing {
    s16 MapwhoPrev;
    s16 MapwhoNext;
    s16 ListPrev;
    s16 ListNext;
    u8 SubType;
    u8 Type;
    s16 State;
    u32 Flag;
    s16 SameTypeNext;
    s16 SameGroupNext;
    s16 Radius;
    s16 SelfIndex;
    s32 X;
    ThingY Y;
    s32 Z;
    u16 Frame;
    u16 StartFrame;
    s16 Timer1;
    s16 StartTimer1;
    s32 VX;
    s32 VY;
    s32 VZ;
    s16 Speed;
    s16 Health;
    s16 Owner;
    u8 PathOffset;
    u8 SubState;
    u32 PTarget;          // index of the target thing, 0 none
    u32 Flag2;
    s16 GotoThingIndex;
    union {
        s16 RelatedThing;
        s16 InterruptTarget; // person: the target held before an attacker interrupted it
        // Vehicle: its destroyer once destroyed; while it lives, a tank's or
        // mech's lock counter: the angle its gun still has to turn toward
        // the aim (1025 no turret, 2000 or 20000 a new or no target). Read
        // and written through `vehicle_aim_error`, `vehicle_set_aim_error`
        // and `vehicle_destroyer`, which keep the two apart.
        s16 Attacker;
    };
    union {
        TngUPerson UPerson;
        TngUVehicle UVehicle;
        TngUObject UObject;
        TngUWeapon UWeapon;
    } U;
};

// The 60-byte `SimpleThing`; level files store simple things in this layout.
struct SimpleThing {
    s16 MapwhoPrev;
    s16 MapwhoNext;
    s16 ListPrev;
    s16 ListNext;
    u8 SubType;
    u8 Type;
    s16 State;
    u32 Flag;
    s16 SameTypeNext;
    u16 Scale;            // size of a scale effect (256 normal), colour of a spark, direction of a strand
    s16 Radius;
    s16 SelfIndex;
    s32 X;
    ThingY Y;
    s32 Z;
    u16 Frame;
    u16 StartFrame;
    s16 Timer1;
    s16 StartTimer1;
    union {
        TngUEffect UEffect;
    } U;
};

KV_RECORD_SIZE(TngUPerson, 92);
KV_RECORD_SIZE(TngUVehicle, 92);
KV_RECORD_SIZE(TngUObject, 92);
KV_RECORD_SIZE(TngUWeapon, 92);
KV_RECORD_SIZE(TngUEffect, 16);
KV_RECORD_SIZE(Thing, 168);
KV_RECORD_SIZE(SimpleThing, 60);
static_assert(std::is_trivially_copyable_v<Thing> && std::is_standard_layout_v<Thing>);
static_assert(std::is_trivially_copyable_v<SimpleThing> && std::is_standard_layout_v<SimpleThing>);
KV_RECORD_OFFSET(Thing, MapwhoPrev, 0);
KV_RECORD_OFFSET(Thing, MapwhoNext, 2);
KV_RECORD_OFFSET(Thing, ListPrev, 4);
KV_RECORD_OFFSET(Thing, ListNext, 6);
KV_RECORD_OFFSET(Thing, SubType, 8);
KV_RECORD_OFFSET(Thing, Type, 9);
KV_RECORD_OFFSET(Thing, State, 10);
KV_RECORD_OFFSET(Thing, Flag, 12);
KV_RECORD_OFFSET(Thing, SameTypeNext, 16);
KV_RECORD_OFFSET(Thing, SameGroupNext, 18);
KV_RECORD_OFFSET(Thing, Radius, 20);
KV_RECORD_OFFSET(Thing, SelfIndex, 22);
KV_RECORD_OFFSET(Thing, X, 24);
KV_RECORD_OFFSET(Thing, Y, 28);
KV_RECORD_OFFSET(Thing, Z, 32);
KV_RECORD_OFFSET(Thing, Frame, 36);
KV_RECORD_OFFSET(Thing, StartFrame, 38);
KV_RECORD_OFFSET(Thing, Timer1, 40);
KV_RECORD_OFFSET(Thing, StartTimer1, 42);
KV_RECORD_OFFSET(Thing, VX, 44);
KV_RECORD_OFFSET(Thing, VY, 48);
KV_RECORD_OFFSET(Thing, VZ, 52);
KV_RECORD_OFFSET(Thing, Speed, 56);
KV_RECORD_OFFSET(Thing, Health, 58);
KV_RECORD_OFFSET(Thing, Owner, 60);
KV_RECORD_OFFSET(Thing, PathOffset, 62);
KV_RECORD_OFFSET(Thing, SubState, 63);
KV_RECORD_OFFSET(Thing, PTarget, 64);
KV_RECORD_OFFSET(Thing, Flag2, 68);
KV_RECORD_OFFSET(Thing, GotoThingIndex, 72);
KV_RECORD_OFFSET(Thing, RelatedThing, 74);
KV_RECORD_OFFSET(Thing, InterruptTarget, 74);
KV_RECORD_OFFSET(Thing, Attacker, 74);
KV_RECORD_OFFSET(Thing, U, 76);
KV_RECORD_OFFSET(Thing, U.UPerson.PathIndex, 76);
KV_RECORD_OFFSET(Thing, U.UPerson.Group, 80);
KV_RECORD_OFFSET(Thing, U.UPerson.EffectiveGroup, 81);
KV_RECORD_OFFSET(Thing, U.UPerson.ComHead, 82);
KV_RECORD_OFFSET(Thing, U.UPerson.ComCur, 84);
KV_RECORD_OFFSET(Thing, U.UPerson.AwayTimer, 86);
KV_RECORD_OFFSET(Thing, U.UPerson.Angle, 87);
KV_RECORD_OFFSET(Thing, U.UPerson.Vehicle, 94);
KV_RECORD_OFFSET(Thing, U.UPerson.LinkPassenger, 96);
KV_RECORD_OFFSET(Thing, U.UPerson.Timer2, 104);
KV_RECORD_OFFSET(Thing, U.UPerson.StartTimer2, 106);
KV_RECORD_OFFSET(Thing, U.UPerson.AnimMode, 108);
KV_RECORD_OFFSET(Thing, U.UPerson.Face, 110);
KV_RECORD_OFFSET(Thing, U.UPerson.UMod, 112);
KV_RECORD_OFFSET(Thing, U.UPerson.MaxHealth, 126);
KV_RECORD_OFFSET(Thing, U.UPerson.Flag3, 128);
KV_RECORD_OFFSET(Thing, U.UPerson.WeaponTurn, 88);
KV_RECORD_OFFSET(Thing, U.UPerson.ShoveCount, 92);
KV_RECORD_OFFSET(Thing, U.UPerson.BumpCount, 93);
KV_RECORD_OFFSET(Thing, U.UPerson.LastDist, 100);
KV_RECORD_OFFSET(Thing, U.UPerson.ComTimer, 102);
KV_RECORD_OFFSET(Thing, U.UPerson.OldAnimMode, 109);
KV_RECORD_OFFSET(Thing, U.UPerson.Mood, 114);
KV_RECORD_OFFSET(Thing, U.UPerson.FrameId, 116);
KV_RECORD_OFFSET(Thing, U.UPerson.ArmsPose, 119);
KV_RECORD_OFFSET(Thing, U.UPerson.FireAnim, 120);
KV_RECORD_OFFSET(Thing, U.UPerson.SpecialTimer, 125);
KV_RECORD_OFFSET(Thing, U.UPerson.DisguiseType, 129);
KV_RECORD_OFFSET(Thing, U.UPerson.ShieldEnergy, 130);
KV_RECORD_OFFSET(Thing, U.UPerson.AimAngle, 133);
KV_RECORD_OFFSET(Thing, U.UPerson.WeaponTimer, 140);
KV_RECORD_OFFSET(Thing, U.UPerson.Target2, 142);
KV_RECORD_OFFSET(Thing, U.UPerson.MaxShield, 144);
KV_RECORD_OFFSET(Thing, U.UPerson.PersuadePower, 146);
KV_RECORD_OFFSET(Thing, U.UPerson.MaxEnergy, 148);
KV_RECORD_OFFSET(Thing, U.UPerson.WeaponEnergy, 150);
KV_RECORD_OFFSET(Thing, U.UPerson.FleeAngle, 152);
KV_RECORD_OFFSET(Thing, U.UPerson.CurrentWeapon, 153);
KV_RECORD_OFFSET(Thing, U.UPerson.TempWeapon, 158);
KV_RECORD_OFFSET(Thing, U.UPerson.Stamina, 160);
KV_RECORD_OFFSET(Thing, U.UPerson.MaxStamina, 162);
KV_RECORD_OFFSET(Thing, U.UPerson.GotoX, 154);
KV_RECORD_OFFSET(Thing, U.UPerson.GotoZ, 156);
KV_RECORD_OFFSET(Thing, U.UPerson.WeaponsCarried, 164);
KV_RECORD_OFFSET(Thing, U.UPerson.Unkn134, 134);
KV_RECORD_OFFSET(Thing, U.UWeapon.Angle, 87);
KV_RECORD_OFFSET(Thing, U.UWeapon.TargetX, 88);
KV_RECORD_OFFSET(Thing, U.UWeapon.TargetY, 90);
KV_RECORD_OFFSET(Thing, U.UWeapon.TargetZ, 92);
KV_RECORD_OFFSET(Thing, U.UWeapon.Heading, 94);
KV_RECORD_OFFSET(Thing, U.UWeapon.Unkn96, 96);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.UniqueID, 58);
KV_RECORD_OFFSET(Thing, U.UVehicle.PathIndex, 76);
KV_RECORD_OFFSET(Thing, U.UVehicle.Group, 80);
KV_RECORD_OFFSET(Thing, U.UVehicle.EffectiveGroup, 81);
KV_RECORD_OFFSET(Thing, U.UVehicle.Object, 82);
KV_RECORD_OFFSET(Thing, U.UVehicle.MatrixIndex, 84);
KV_RECORD_OFFSET(Thing, U.UVehicle.AwayTimer, 86);
KV_RECORD_OFFSET(Thing, U.UVehicle.PassengerHead, 94);
KV_RECORD_OFFSET(Thing, U.UVehicle.TNode, 96);
KV_RECORD_OFFSET(Thing, U.UVehicle.FloorFace, 110);
KV_RECORD_OFFSET(Thing, U.UVehicle.WaitingAtStop, 114);
KV_RECORD_OFFSET(Thing, U.UVehicle.MaxHealth, 134);
KV_RECORD_OFFSET(Thing, U.UVehicle.Armour, 160);
KV_RECORD_OFFSET(Thing, U.UVehicle.ObjectIndex, 82);
KV_RECORD_OFFSET(Thing, U.UVehicle.ReqdSpeed, 88);
KV_RECORD_OFFSET(Thing, U.UVehicle.QuiverIndex, 90);
KV_RECORD_OFFSET(Thing, U.UVehicle.ClimbRate, 96);
KV_RECORD_OFFSET(Thing, U.UVehicle.TurnRate, 98);
KV_RECORD_OFFSET(Thing, U.UVehicle.Pitch, 100);
KV_RECORD_OFFSET(Thing, U.UVehicle.Heading, 102);
KV_RECORD_OFFSET(Thing, U.UVehicle.Bank, 104);
KV_RECORD_OFFSET(Thing, U.UVehicle.DestX, 106);
KV_RECORD_OFFSET(Thing, U.UVehicle.NextCarriage, 106);
KV_RECORD_OFFSET(Thing, U.UVehicle.DestZ, 108);
KV_RECORD_OFFSET(Thing, U.UVehicle.LinkHistory, 112);
KV_RECORD_OFFSET(Thing, U.UVehicle.AimX, 116);
KV_RECORD_OFFSET(Thing, U.UVehicle.AimZ, 120);
KV_RECORD_OFFSET(Thing, U.UVehicle.TrainBoardFace, 122);
KV_RECORD_OFFSET(Thing, U.UVehicle.TrainExitFace, 124);
KV_RECORD_OFFSET(Thing, U.UVehicle.BoardTimer, 126);
KV_RECORD_OFFSET(Thing, U.UVehicle.TrafficFlags, 130);
KV_RECORD_OFFSET(Thing, U.UVehicle.HitTimer, 132);
KV_RECORD_OFFSET(Thing, U.UVehicle.StepCount, 136);
KV_RECORD_OFFSET(Thing, U.UVehicle.DropFraction, 137);
KV_RECORD_OFFSET(Thing, U.UVehicle.PrevTNode, 138);
KV_RECORD_OFFSET(Thing, U.UVehicle.RouteTurns, 140);
KV_RECORD_OFFSET(Thing, U.UVehicle.StopCount, 140);
KV_RECORD_OFFSET(Thing, U.UVehicle.ResumeZ, 140);
KV_RECORD_OFFSET(Thing, U.UVehicle.StopHeading, 142);
KV_RECORD_OFFSET(Thing, U.UVehicle.ResumeX, 142);
KV_RECORD_OFFSET(Thing, U.UVehicle.SideDZ, 144);
KV_RECORD_OFFSET(Thing, U.UVehicle.DropLink, 144);
KV_RECORD_OFFSET(Thing, U.UVehicle.SideDX, 146);
KV_RECORD_OFFSET(Thing, U.UVehicle.DropNode, 146);
KV_RECORD_OFFSET(Thing, U.UVehicle.Turret, 148);
KV_RECORD_OFFSET(Thing, U.UVehicle.OldTNode, 150);
KV_RECORD_OFFSET(Thing, U.UVehicle.WobbleAngle, 152);
KV_RECORD_OFFSET(Thing, U.UVehicle.WobbleSpeed, 156);
KV_RECORD_OFFSET(Thing, U.UVehicle.PedWaitTurns, 161);
KV_RECORD_OFFSET(Thing, U.UVehicle.PedWaitHealth, 162);
KV_RECORD_OFFSET(Thing, U.UVehicle.GotoX, 164);
KV_RECORD_OFFSET(Thing, U.UVehicle.GotoZ, 166);
KV_RECORD_OFFSET(Thing, U.UPerson.BoardBits, 117);
KV_RECORD_OFFSET(Thing, U.UObject.ChainLinkA, 76);
KV_RECORD_OFFSET(Thing, U.UObject.ChainLinkB, 78);
KV_RECORD_OFFSET(Thing, U.UObject.Group, 80);
KV_RECORD_OFFSET(Thing, U.UObject.EffectiveGroup, 81);
KV_RECORD_OFFSET(Thing, U.UObject.Object, 82);
KV_RECORD_OFFSET(Thing, U.UObject.MatrixIndex, 84);
KV_RECORD_OFFSET(Thing, U.UObject.NumbObjects, 86);
KV_RECORD_OFFSET(Thing, U.UObject.ShotTurn, 87);
KV_RECORD_OFFSET(Thing, U.UObject.WeaponTimer, 88);
KV_RECORD_OFFSET(Thing, U.UObject.MorphDX, 92);
KV_RECORD_OFFSET(Thing, U.UObject.MorphDZ, 96);
KV_RECORD_OFFSET(Thing, U.UObject.ColListStart, 98);
KV_RECORD_OFFSET(Thing, U.UObject.AngleX, 100);
KV_RECORD_OFFSET(Thing, U.UObject.AngleY, 102);
KV_RECORD_OFFSET(Thing, U.UObject.StationFace2, 106);
KV_RECORD_OFFSET(Thing, U.UObject.LeafSpeed1, 110);
KV_RECORD_OFFSET(Thing, U.UObject.LeafBase, 118);
KV_RECORD_OFFSET(Thing, U.UObject.LeafDelay1, 122);
KV_RECORD_OFFSET(Thing, U.UObject.Height, 128);
KV_RECORD_OFFSET(Thing, U.UObject.HitTimer, 132);
KV_RECORD_OFFSET(Thing, U.UObject.MGunWeapon, 136);
KV_RECORD_OFFSET(Thing, U.UObject.TrafficNodes, 158);
KV_RECORD_OFFSET(Thing, U.UObject.LaneDX, 90);
KV_RECORD_OFFSET(Thing, U.UObject.LaneDZ, 91);
KV_RECORD_OFFSET(Thing, U.UObject.BezierExitNode, 138);
KV_RECORD_OFFSET(Thing, U.UObject.BezierLength, 140);
KV_RECORD_OFFSET(Thing, U.UObject.MaxHealth, 134);
KV_RECORD_OFFSET(Thing, U.UObject.AngleDY, 98);
KV_RECORD_OFFSET(Thing, U.UObject.ColListCount, 100);
KV_RECORD_OFFSET(Thing, U.UObject.StationFace1, 104);
KV_RECORD_OFFSET(Thing, U.UObject.LeafSpeed2, 112);
KV_RECORD_OFFSET(Thing, U.UObject.LeafPos1, 114);
KV_RECORD_OFFSET(Thing, U.UObject.LeafPos2, 116);
KV_RECORD_OFFSET(Thing, U.UObject.LeafDelay2, 124);
KV_RECORD_OFFSET(Thing, U.UObject.ObjectY, 126);
KV_RECORD_OFFSET(Thing, U.UWeapon.Group, 80);
KV_RECORD_OFFSET(Thing, U.UWeapon.EffectiveGroup, 81);
KV_RECORD_OFFSET(Thing, U.UWeapon.AwayTimer, 86);
KV_RECORD_OFFSET(SimpleThing, MapwhoPrev, 0);
KV_RECORD_OFFSET(SimpleThing, MapwhoNext, 2);
KV_RECORD_OFFSET(SimpleThing, ListPrev, 4);
KV_RECORD_OFFSET(SimpleThing, ListNext, 6);
KV_RECORD_OFFSET(SimpleThing, SubType, 8);
KV_RECORD_OFFSET(SimpleThing, Type, 9);
KV_RECORD_OFFSET(SimpleThing, State, 10);
KV_RECORD_OFFSET(SimpleThing, Flag, 12);
KV_RECORD_OFFSET(SimpleThing, SameTypeNext, 16);
KV_RECORD_OFFSET(SimpleThing, Scale, 18);
KV_RECORD_OFFSET(SimpleThing, Radius, 20);
KV_RECORD_OFFSET(SimpleThing, SelfIndex, 22);
KV_RECORD_OFFSET(SimpleThing, X, 24);
KV_RECORD_OFFSET(SimpleThing, Y, 28);
KV_RECORD_OFFSET(SimpleThing, Z, 32);
KV_RECORD_OFFSET(SimpleThing, Frame, 36);
KV_RECORD_OFFSET(SimpleThing, StartFrame, 38);
KV_RECORD_OFFSET(SimpleThing, Timer1, 40);
KV_RECORD_OFFSET(SimpleThing, StartTimer1, 42);
KV_RECORD_OFFSET(SimpleThing, U, 44);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.WeaponType, 44);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.PhwoarHead, 46);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.Age, 48);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.Carrier, 50);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.ItemFace, 52);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.StaticHealth, 54);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.Owner, 56);
KV_RECORD_OFFSET(SimpleThing, U.UEffect.W7, 58);

// Level files carry a thing's unique id as the u16 at this offset of its
// 168-byte record; the level reader copies it to `things_unique_id` as soon
// as the record is read. For persons and weapon things those bytes are
// otherwise unused.
enum { THING_RECORD_UNIQUE_ID_OFFSET = 136 };
static_assert(THING_RECORD_UNIQUE_ID_OFFSET >= offsetof(Thing, U.UPerson.Unkn134) &&
    THING_RECORD_UNIQUE_ID_OFFSET + 2 <= offsetof(Thing, U.UPerson.Unkn134) + sizeof(TngUPerson::Unkn134));
static_assert(THING_RECORD_UNIQUE_ID_OFFSET >= offsetof(Thing, U.UWeapon.Unkn96) &&
    THING_RECORD_UNIQUE_ID_OFFSET + 2 <= offsetof(Thing, U.UWeapon.Unkn96) + sizeof(TngUWeapon::Unkn96));
static_assert(THING_RECORD_UNIQUE_ID_OFFSET + 2 <= sizeof(Thing));

// Pool sizes and the limits of the slot-taking calls.
enum ThingPoolLimits {
    THINGS_LIMIT = 1000,     // slots 0 (null) to 999
    STHINGS_LIMIT = 1500,    // slots -1 to -1500
    THINGS_TAKE_LIMIT = 996, // get_new_thing refuses once this many are used
    STHINGS_TAKE_LIMIT = 1496,
    THINGS_POOL_BYTES = STHINGS_LIMIT * 60 + THINGS_LIMIT * 168, // 258000
    STHINGS_POOL_BYTES = STHINGS_LIMIT * 60,
};

// Results of a state change request.
enum StateChangeResult {
    StCh_ACCEPTED = 0,
    StCh_ALREADY = 1,
    StCh_DENIED = 2,
    StCh_UNATTAIN = 3,
};

// The pools. Both pointers address `Thing` slot 0; simple things lie below it.
extern Thing *things;
extern SimpleThing *sthings;
extern u16 things_used;
extern s16 things_used_head;
extern s16 things_empty_head;
extern u16 sthings_used;
extern s16 sthings_used_head;
extern s16 sthings_empty_head;
// Level unique ids of `Thing`s, by slot (0 none; a slot taken anew gets 0).
// The record keeps no place for them: no bytes are free in every kind's
// member, and the bytes where level files carry the id (below) hold a
// vehicle's StepCount and DropFraction.
extern u16 things_unique_id[THINGS_LIMIT];
// The `Thing` slot the next agent of a person type above 100 takes.
extern s16 unkn01_thing_idx;

extern const char *thing_type_names[];
extern const char *state_change_result_names[];


// Pool management.
void init_things(void);
void init_just_things(void);
s16 get_new_thing(void);
void remove_thing(s16 tng_idx);
s16 get_new_sthing(void);
void remove_sthing(s16 tng_idx);
TqBool func_75ef8(s16 tng_idx);

// A slot just taken from its pool made as clean as a slot never used: the
// pool hands a slot back with its last user's fields but its flags, so a
// creator clears it here before setting what its kind needs. Only the list
// links and the slot's own index stay.
void clear_thing_record(Thing *p_thing);
void clear_sthing_record(SimpleThing *p_sthing);

// Lookups and predicates.
TqBool thing_type_is_simple(s16 ttype);
TqBool thing_type_is_pickup_item(s16 ttype);
TqBool thing_is_pickup_item(s16 tng_idx);
TqBool thing_is_destroyed(s16 tng_idx);
TqBool thing_index_is_valid(s16 tng_idx);
// Whether a `Thing` slot is on the used list (a walk of at most the pool).
TqBool thing_slot_in_use(s16 tng_idx);
// The typed checked accessor: the thing at that index when it is of that
// type, null otherwise (as `thing_in_pool`). For a simple type the record
// returned is a `SimpleThing`.
Thing *get_thing_safe(s16 tng_idx, u8 ttype);
Thing *effective_owner_of_thing(Thing *p_thing);
TqBool thing_position_uses_y_mul_8(const Thing *p_thing);
// A thing's map height: `Y` >> 5 for what keeps its height x8, `Y` >> 8 for
// a building other than a mounted gun, standing or collapsed.
EighthHeight thing_map_height(const Thing *p_thing);
// A thing's own height in fine units whatever its kind: a building's
// eightfold `Y` (a building other than a mounted gun) taken down to fine, a
// vehicle's while its turn runs in the eightfold flying unit likewise, every
// other thing's `Y` as it is. What aims at, reaches or follows a thing of any
// kind reads its height here.
FineHeight thing_height_fine(const Thing *p_thing);
// The one reading and writing of a thing's height field, each accessor
// naming the unit its caller means:
// - `thing_fine_y` / `set_thing_fine_y`: a thing's or simple thing's `Y` in
//   fine units, for every kind but a building other than a mounted gun
//   (`thing_position_uses_y_mul_8`); what may be handed a thing of any kind
//   reads `thing_height_fine` instead.
// - `building_fine8_y` / `set_building_fine8_y`: a building's own eightfold
//   `Y` (a building other than a mounted gun).
// - `vehicle_fine8_y` / `set_vehicle_fine8_y`: a vehicle's `Y` while its
//   turn runs in the eightfold flying unit (src/vehicles/vehicle.h).
// - `mech_part_eighths_y`: a living mech's part, in eighths as the skeleton
//   walk leaves it (src/vehicles/vehmech.h).
// - `fire_eighths_y`: a fire, in eighths as its flames (src/weapons/fire.h).
// - `strand_fine8_y`: an electric strand, eightfold (src/weapons/strand.h).
// - `thing_y_stored` / `set_thing_y_stored`: the bits as stored, whatever
//   their unit, only for the level, save and packet readers and writers
//   and the state dumps that copy a record's field as it is.
inline s32 thing_y_stored(const Thing *p_thing) { return p_thing->Y.bits; }
inline s32 thing_y_stored(const SimpleThing *p_sthing) { return p_sthing->Y.bits; }
inline void set_thing_y_stored(Thing *p_thing, s32 bits) { p_thing->Y.bits = bits; }
inline void set_thing_y_stored(SimpleThing *p_sthing, s32 bits) { p_sthing->Y.bits = bits; }
inline FineHeight thing_fine_y(const Thing *p_thing) { return FineHeight(p_thing->Y.bits); }
inline FineHeight thing_fine_y(const SimpleThing *p_sthing) { return FineHeight(p_sthing->Y.bits); }
inline void set_thing_fine_y(Thing *p_thing, FineHeight y) { p_thing->Y.bits = y.raw(); }
inline void set_thing_fine_y(SimpleThing *p_sthing, FineHeight y) { p_sthing->Y.bits = y.raw(); }
inline Fine8Height building_fine8_y(const Thing *p_building) { return Fine8Height(p_building->Y.bits); }
inline void set_building_fine8_y(Thing *p_building, Fine8Height y) { p_building->Y.bits = y.raw(); }
inline Fine8Height vehicle_fine8_y(const Thing *p_vehicle) { return Fine8Height(p_vehicle->Y.bits); }
inline void set_vehicle_fine8_y(Thing *p_vehicle, Fine8Height y) { p_vehicle->Y.bits = y.raw(); }
inline EighthHeight mech_part_eighths_y(const Thing *p_part) { return EighthHeight(p_part->Y.bits); }
inline void set_mech_part_eighths_y(Thing *p_part, EighthHeight y) { p_part->Y.bits = y.raw(); }
inline EighthHeight fire_eighths_y(const SimpleThing *p_fire) { return EighthHeight(p_fire->Y.bits); }
inline void set_fire_eighths_y(SimpleThing *p_fire, EighthHeight y) { p_fire->Y.bits = y.raw(); }
inline Fine8Height strand_fine8_y(const SimpleThing *p_strand) { return Fine8Height(p_strand->Y.bits); }
inline void set_strand_fine8_y(SimpleThing *p_strand, Fine8Height y) { p_strand->Y.bits = y.raw(); }

// A beam's or razor wire's end point is kept in its velocity words, in map
// units: the height of that end, in altitude units.
inline AltHeight beam_end_alt(const Thing *p_beam) { return AltHeight(p_beam->VY); }
inline void set_beam_end_alt(Thing *p_beam, AltHeight y) { p_beam->VY = y.raw(); }
// A thing's map position: X >> 8, its map height (as a 16-bit value), Z >> 8.
void get_thing_position_mapcoords(s16 *x, EighthHeight *y, s16 *z, s16 tng_idx);
int get_things_distance_mapcoords_fast(s16 tng1_idx, s16 tng2_idx);
int get_things_distance_mapcoords_precise(s16 tng1_idx, s16 tng2_idx);
const char *thing_type_name(s16 ttype, s16 stype);
const char *state_change_result_name(s16 result);
int snprint_thing(char *buf, u32 buflen, const Thing *p_thing);
// Appends formatted text at *pos, never beyond buflen, keeping the closing
// NUL; the description writers build their texts with it.
void snprint_append(char *buf, u32 buflen, u32 *pos, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
int snprint_sthing(char *buf, u32 buflen, const SimpleThing *p_sthing);

// Animation frames: `nstart_ani` entries through a bound check.
u16 nstart_ani_entry(s32 frame);
void set_thing_frame(Thing *p_thing, u16 frame);
void reset_thing_frame(Thing *p_thing);
void reset_sthing_frame(SimpleThing *p_sthing);


// Creators of simple kinds.
s16 add_static(s32 x, FineHeight y, s32 z, u32 frame, s32 timer);
SimpleThing *create_item(s32 x, AltHeight y, s32 z, u16 frame, u16 weapon);

// Sprite frames (`StartFrame` values) the thing world sets or tests.
enum ThingFrame : u16 {
    FRAME_DROPPED_ITEM = 1004,            // an item lying on the ground (`create_item`); the air strike shows it too
    FRAME_STATIC_FLAMMABLE_FIRST = 1005,  // statics a shot sets on fire instead of stopping at
    FRAME_STATIC_FLAMMABLE_LAST = 1007,
    FRAME_STATIC_SHOT_PASSES = 1008,      // a static that shots pass
    FRAME_MINE_WRECK = 1069,
    FRAME_SPLASH_WATER = 1087,
    FRAME_SPLASH_SLUDGE = 1091,
    FRAME_DRIFT_SMOKE_FADING = 1104,
};

// One item fewer lying about. Items the level placed were never counted, so
// the count stops at 0.
void dropped_items_count_down();
void set_item_frames_for_weapon(SimpleThing *p_sthing, u16 weapon);
SimpleThing *create_time_pod(s32 x, AltHeight y, s32 z, s32 duration);
SimpleThing *init_nuclear_bomb(s32 x, AltHeight y, s32 z);

// Creators of `Thing`s.
void replace_thing_given_thing_idx(s32 x, AltHeight y, s32 z, s16 owner, s16 tng_idx);
void func_756e4(s32 x, s32 z);

// Slot access by index; no checks (callers hold a valid index).
inline Thing *thing_at(s16 tng_idx) { return &things[tng_idx]; }
inline SimpleThing *sthing_at(s16 tng_idx) { return &sthings[tng_idx]; }
// The one checked `Thing` accessor: the thing at a positive slot of the pool,
// null for 0, a simple thing's (negative) index or anything beyond the pool.
inline Thing *thing_in_pool(s32 tng_idx)
{
    return (tng_idx <= 0 || tng_idx >= THINGS_LIMIT) ? nullptr : &things[tng_idx];
}

// The guarded walk over a thing list, written once. From `head`, as long as
// the index is not 0 and `in_list(index)` holds, at most `limit` things:
// `next(index)` is read before `visit(index)` runs, so that visit may remove
// the thing it is given; visit returns false to end the walk. Returns false
// when the limit ended it (a broken or circular list), true otherwise.
template <typename InList, typename Next, typename Visit>
inline TqBool walk_thing_list(s16 head, u32 limit, InList in_list, Next next, Visit visit)
{
    s16 i = head;
    for (u32 k = 0; i != 0; k++) {
        if (k >= limit)
            return false;
        if (!in_list(i))
            break;
        const s16 following = next(i);
        if (!visit(i))
            break;
        i = following;
    }
    return true;
}

// A walk over a list of things under way: a used list (`for_each_used_thing`,
// `for_each_used_sthing`) or a map cell's chain (`for_each_thing_on_mapwho`).
// Walks nest (a visit may walk a list again) and each kind of list keeps its
// open walks chained innermost first: `used_list_walks` and
// `mapwho_walks_open` (src/world/map.cpp). Each walk holds the thing it
// visits next; a thing leaving its list (a slot given back, `delete_node`,
// `delete_snode`, a move to another cell) hands every walk about to visit it
// on to the thing after it (`thing_walks_pass_over`). So a visit may free or
// move any thing of the list, the one it is given, the next one or any other
// (a mech breaking up, a chain of blasts): the walk goes on with the next
// thing still on the list, in the list's order, and never follows a freed
// slot's links. Things linked meanwhile go to the list's head, behind the
// walk, and are not visited.
struct ThingWalk {
    s16 Next;          // the thing the walk visits next, 0 at the list's end
    ThingWalk *Outer;  // the walk opened before this one, null for none
};
// The open walks of each kind of list, the latest first; null between walks.
extern ThingWalk *used_list_walks;
extern ThingWalk *mapwho_walks_open;
// Called as a thing leaves a list, before it is unlinked: every walk of
// `p_open` about to visit it goes on to `next`.
void thing_walks_pass_over(ThingWalk *p_open, s16 tng_idx, s16 next);

// The open walk over a list of things, written once, on the list of open
// walks `*pp_open`. From `head`, as long as the index is not 0 and
// `in_list(index)` holds, at most `limit` things; visit returns false to end
// the walk. Returns false when the limit ended it (a broken or circular
// list), true otherwise.
template <typename InList, typename Next, typename Visit>
inline TqBool walk_open_thing_list(ThingWalk **pp_open, s16 head, u32 limit, InList in_list, Next next, Visit visit)
{
    ThingWalk walk{head, *pp_open};
    *pp_open = &walk;
    TqBool whole = true;
    for (u32 k = 0; walk.Next != 0; k++) {
        if (k >= limit) {
            whole = false;
            break;
        }
        const s16 i = walk.Next;
        if (!in_list(i))
            break;
        walk.Next = next(i);
        if (!visit(i))
            break;
    }
    *pp_open = walk.Outer;
    return whole;
}

// The used lists: every `Thing` (positive slots) or `SimpleThing` (negative
// slots) in play, in list order, no more steps than the list's count when the
// walk starts; open walks of `used_list_walks`.
template <typename Visit>
inline TqBool for_each_used_thing(Visit visit)
{
    return walk_open_thing_list(
        &used_list_walks, things_used_head, things_used, [](s16 i) { return i > 0 && i < THINGS_LIMIT; },
        [](s16 i) { return things[i].ListNext; }, visit);
}

template <typename Visit>
inline TqBool for_each_used_sthing(Visit visit)
{
    return walk_open_thing_list(
        &used_list_walks, sthings_used_head, sthings_used, [](s16 i) { return i < 0 && i >= -STHINGS_LIMIT; },
        [](s16 i) { return sthings[i].ListNext; }, visit);
}

// A map cell's chain of things of both kinds, through `MapwhoNext`, from
// `head` as long as the index is in either pool, at most `limit` things; an
// open walk of `mapwho_walks_open`.
template <typename Visit>
inline TqBool for_each_thing_on_mapwho(s16 head, u32 limit, Visit visit)
{
    return walk_open_thing_list(
        &mapwho_walks_open, head, limit,
        [](s16 i) { return (i > 0 && i < THINGS_LIMIT) || (i < 0 && i >= -STHINGS_LIMIT); },
        [](s16 i) { return i > 0 ? things[i].MapwhoNext : sthings[i].MapwhoNext; }, visit);
}
// The level unique id of a non-building `Thing` (from `things_unique_id`; 0
// for an index outside the pool) and of a simple thing (from its tail).
inline u16 thing_unique_id(s16 tng_idx)
{
    return (tng_idx > 0 && tng_idx < THINGS_LIMIT) ? things_unique_id[tng_idx] : 0;
}
inline void set_thing_unique_id(s16 tng_idx, u16 uniqueid)
{
    if (tng_idx > 0 && tng_idx < THINGS_LIMIT)
        things_unique_id[tng_idx] = uniqueid;
}
// The unique id as a file record carries it (see THING_RECORD_UNIQUE_ID_OFFSET).
inline u16 thing_record_unique_id(const Thing *p_rec)
{
    const u8 *p = (const u8 *)p_rec + THING_RECORD_UNIQUE_ID_OFFSET;
    return (u16)(p[0] | (p[1] << 8));
}
inline void thing_record_set_unique_id(Thing *p_rec, u16 uniqueid)
{
    u8 *p = (u8 *)p_rec + THING_RECORD_UNIQUE_ID_OFFSET;
    p[0] = (u8)uniqueid;
    p[1] = (u8)(uniqueid >> 8);
}
inline u16 sthing_unique_id(const SimpleThing *p_sthing) { return p_sthing->U.UEffect.UniqueID; }

#include "thing_process.h"

// --- Things from map records: each returns the new slot, 0 when none was made.
struct LocalMat;
