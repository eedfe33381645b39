// Things from stored records: the older 216-byte record per kind, and map
// statics, smoke generators and buildings made live.
#include "building_world_fixture.h"
#include "thing_clone.h"

#include <array>
#include <cstring>

#include "fx_level.h"

namespace {

using Old = std::array<u8, 216>;

// Writes the low `width` bytes of v at off, lowest byte first, so put(old, 102, 2, 0x0104) leaves
// 4 at 102 and 1 at 103. Nothing checks the range: off + width must not pass 216.
void put(Old &old, int off, int width, u32 v)
{
    for (int k = 0; k < width; k++)
        old[off + k] = (u8)(v >> (8 * k));
}

// Starts from all zeros with only the two kind bytes set, so whatever a test adds with put is the
// sole other input to the conversion.
Old old_record(u8 type, u8 subtype)
{
    Old old{};
    old[8] = subtype;
    old[9] = type;
    return old;
}

struct OldRow {
    const char *What;
    u8 Type, SubType;
    int OldOff, Width;
    u32 Value;
    // A plain function pointer, which the rows' lambdas convert to because they capture nothing.
    // The s64 result lets one column hold both 0x80000001 unsigned and negative values such as
    // -500.
    s64 (*Field)(const Thing &);
    s64 Expect;
};

TEST(OldThingRecords, FieldsLandWhereEachKindKeepsThem)
{
    // Each row sets one old field and reads one new one. Rows expecting 0 check that a value is
    // not picked up: the wrong kind, the wrong offset or too low a version. Signed words are
    // written as raw bits, so 0xFE0C is 65036 - 65536 = -500 and 0xFF9C is -100. The group row
    // packs two fields into one number, 6 * 100 + 6 = 606, and byte 189 must widen without sign,
    // giving 240 rather than -16.
    const OldRow rows[] = {
        {"common Health", TT_PERSON, 1, 78, 2, 321, [](const Thing &t) -> s64 { return t.Health; }, 321},
        {"common SelfIndex", TT_VEHICLE, 1, 50, 2, 77, [](const Thing &t) -> s64 { return t.SelfIndex; }, 77},
        {"common SameGroupNext", TT_BUILDING, 1, 70, 2, 9, [](const Thing &t) -> s64 { return t.SameGroupNext; }, 9},
        {"common old 18 not SameGroupNext", TT_PERSON, 1, 18, 2, 5, [](const Thing &t) -> s64 { return t.SameGroupNext; }, 0},
        {"common VY", TT_PERSON, 1, 56, 4, 0x12345, [](const Thing &t) -> s64 { return t.VY; }, 0x12345},
        {"common SubState", TT_PERSON, 1, 162, 1, 44, [](const Thing &t) -> s64 { return t.SubState; }, 44},
        {"common GotoThingIndex", TT_UNKN4, 0, 194, 2, 12, [](const Thing &t) -> s64 { return t.GotoThingIndex; }, 12},
        {"common X kept", TT_PERSON, 1, 24, 4, 0x400000, [](const Thing &t) -> s64 { return t.X; }, 0x400000},
        {"person ComHead", TT_PERSON, 1, 92, 2, 15, [](const Thing &t) -> s64 { return t.U.UPerson.ComHead; }, 15},
        {"person Vehicle", TT_PERSON, 1, 142, 2, 33, [](const Thing &t) -> s64 { return t.U.UPerson.Vehicle; }, 33},
        {"person Face", TT_PERSON, 1, 158, 2, 66, [](const Thing &t) -> s64 { return t.U.UPerson.Face; }, 66},
        {"person Group", TT_PERSON, 1, 86, 1, 7, [](const Thing &t) -> s64 { return t.U.UPerson.Group; }, 7},
        {"person GotoX", TT_PERSON, 1, 80, 2, 999, [](const Thing &t) -> s64 { return t.U.UPerson.GotoX; }, 999},
        {"person weapons", TT_PERSON, 1, 88, 4, 0x80000001u, [](const Thing &t) -> s64 { return t.U.UPerson.WeaponsCarried; }, 0x80000001u},
        {"person Stamina before 12", TT_PERSON, 1, 64, 2, 50, [](const Thing &t) -> s64 { return t.U.UPerson.Stamina; }, 0},
        {"vehicle MatrixIndex", TT_VEHICLE, 1, 108, 2, 4, [](const Thing &t) -> s64 { return t.U.UVehicle.MatrixIndex; }, 4},
        {"vehicle Object", TT_VEHICLE, 1, 18, 2, 200, [](const Thing &t) -> s64 { return t.U.UVehicle.Object; }, 200},
        {"vehicle groups", TT_VEHICLE, 1, 75, 1, 6, [](const Thing &t) -> s64 { return t.U.UVehicle.Group * 100 + t.U.UVehicle.EffectiveGroup; }, 606},
        {"vehicle word 132 from a byte", TT_VEHICLE, 1, 189, 1, 0xF0, [](const Thing &t) -> s64 { return *reinterpret_cast<const s16 *>(reinterpret_cast<const u8 *>(&t) + 132); }, 0xF0},
        {"building Object", TT_BUILDING, 1, 18, 2, 150, [](const Thing &t) -> s64 { return t.U.UObject.Object; }, 150},
        {"building NumbObjects", TT_BUILDING, 1, 22, 1, 8, [](const Thing &t) -> s64 { return t.U.UObject.NumbObjects; }, 8},
        {"building LeafDelay2", TT_BUILDING, 1, 46, 2, 3, [](const Thing &t) -> s64 { return t.U.UObject.LeafDelay2; }, 3},
        {"building not a gate", TT_BUILDING, 1, 52, 2, 50, [](const Thing &t) -> s64 { return t.U.UObject.LeafSpeed1; }, 0},
        {"gate LeafSpeed1", TT_BUILDING, SubTT_BLD_GATE, 52, 2, 50, [](const Thing &t) -> s64 { return t.U.UObject.LeafSpeed1; }, 50},
        {"gate LeafBase", TT_BUILDING, SubTT_BLD_GATE, 36, 2, 0xFE0C, [](const Thing &t) -> s64 { return t.U.UObject.LeafBase; }, -500},
        {"gate Frame cleared", TT_BUILDING, SubTT_BLD_GATE, 36, 2, 7, [](const Thing &t) -> s64 { return t.Frame; }, 0},
        {"gate LeafPos2", TT_BUILDING, SubTT_BLD_GATE, 38, 2, 0xFF9C, [](const Thing &t) -> s64 { return t.U.UObject.LeafPos2; }, -100},
        {"mgun AngleX", TT_BUILDING, SubTT_BLD_MGUN, 64, 2, 1000, [](const Thing &t) -> s64 { return t.U.UObject.AngleX; }, 1000},
        {"mgun ChainLinkB", TT_BUILDING, SubTT_BLD_MGUN, 128, 2, 17, [](const Thing &t) -> s64 { return t.U.UObject.ChainLinkB; }, 17},
        {"other kinds keep only the common fields", TT_UNKN4, 0, 92, 2, 15, [](const Thing &t) -> s64 { return t.U.UPerson.ComHead; }, 0},
    };
    for (const OldRow &r : rows) {
        Old old = old_record(r.Type, r.SubType);
        put(old, r.OldOff, r.Width, r.Value);
        Thing t;
        // The junk fill makes the rows that expect 0 mean something: a field the conversion failed
        // to write would read back as 0xAB bytes instead.
        std::memset(&t, 0xAB, sizeof(t));
        // Version 11 is the highest that still leaves Stamina out, which the "Stamina before 12"
        // row depends on.
        refresh_old_thing_format(&t, old.data(), 11);
        EXPECT_EQ(r.Field(t), r.Expect) << r.What;
        // Checked for every kind, since the target must come out as 0 whatever the memory held
        // before.
        EXPECT_EQ(t.PTarget, 0u) << r.What;
    }
}

TEST(OldThingRecords, PersonFixesByVersionWeaponAndByte116)
{
    // The version-7 group fix: a group of 0 takes the effective group.
    for (u32 ver : {7u, 8u}) {
        // Byte 86, the person's own group, stays 0 here while byte 75 holds 5. Version 7 must then
        // give Group 5 and version 8 must leave it 0; EffectiveGroup is 5 in both.
        Old old = old_record(TT_PERSON, 1);
        put(old, 75, 1, 5);
        Thing t;
        refresh_old_thing_format(&t, old.data(), ver);
        EXPECT_EQ(t.U.UPerson.Group, ver <= 7 ? 5 : 0) << ver;
        EXPECT_EQ(t.U.UPerson.EffectiveGroup, 5);
    }
    // The current weapon's bit joins the carried set.
    Old old = old_record(TT_PERSON, 1);
    // The high byte is set to 1 on purpose: CurrentWeapon must come out as 4, not 0x104.
    put(old, 102, 2, 0x0104); // low byte 4
    put(old, 88, 4, 0x1);
    Thing t;
    refresh_old_thing_format(&t, old.data(), 12);
    EXPECT_EQ(t.U.UPerson.CurrentWeapon, 4);
    // Weapon 4 owns bit 3, so the carried set becomes 0x1 | 0x8 = 0x9.
    EXPECT_EQ(t.U.UPerson.WeaponsCarried, 0x9u);
    // Stamina words come only above version 11.
    put(old, 64, 2, 70);
    // The same word at offset 64 gave 0 in the table test at version 11, so the two tests together
    // pin the version limit from both sides.
    refresh_old_thing_format(&t, old.data(), 12);
    EXPECT_EQ(t.U.UPerson.Stamina, 70);

    // Person SubType 3: byte 116 from (SelfIndex ^ word 78) & 15.
    struct Row {
        // The samples sit on the edges of the ranges: results 0 and 3 give 1, 4 and 7 give 2, 8
        // and 15 give 0. The last three rows need the xor and the mask: 0x12 ^ 0x10 = 2 gives 1, 5
        // ^ 0x15 = 0x10 masks to 0 and gives 1, and 9 ^ 1 = 8 gives 0.
        u16 Self, W78;
        u8 Byte116;
    } rows[] = {{0, 0, 1}, {3, 0, 1}, {4, 0, 2}, {7, 0, 2}, {8, 0, 0}, {15, 0, 0}, {0x12, 0x10, 1}, {5, 0x15, 1}, {9, 0x1, 0}};
    for (const Row &r : rows) {
        Old o = old_record(TT_PERSON, 3);
        put(o, 50, 2, r.Self);
        put(o, 128, 2, r.W78);
        refresh_old_thing_format(&t, o.data(), 11);
        EXPECT_EQ(t.U.UPerson.FrameId, r.Byte116) << r.Self << " " << r.W78;
    }
    // With both words 0, SubType 3 would get 1, so a 0 here shows that the rule is limited by
    // subtype.
    Old o = old_record(TT_PERSON, 2);
    refresh_old_thing_format(&t, o.data(), 11);
    EXPECT_EQ(t.U.UPerson.FrameId, 0);
}

TEST(OldThingRecords, WriterRecordsConvertBack)
{
    // Round trip: fx_old_thing_record lays a current Thing out in the old form and
    // refresh_old_thing_format reads it back. The two must agree on offsets for each kind, so a
    // change to one needs the matching change in the other.
    Thing gate{};
    gate.Type = TT_BUILDING;
    gate.SubType = SubTT_BLD_GATE;
    gate.SelfIndex = 40;
    gate.U.UObject.Object = 12;
    gate.U.UObject.NumbObjects = 5;
    gate.U.UObject.MorphDX = 7;
    // Negative leaf values check that the sign survives being stored as a 16-bit word.
    gate.U.UObject.LeafSpeed1 = -50;
    gate.U.UObject.LeafBase = -300;
    gate.U.UObject.LeafPos2 = -100;
    gate.U.UObject.LeafDelay1 = 3;
    gate.U.UObject.Group = 4;
    Thing t;
    refresh_old_thing_format(&t, fx_old_thing_record(gate).data(), 11);
    EXPECT_EQ(t.SelfIndex, 40);
    EXPECT_EQ(t.U.UObject.Object, 12);
    EXPECT_EQ(t.U.UObject.NumbObjects, 5);
    EXPECT_EQ(t.U.UObject.MorphDX, 7);
    EXPECT_EQ(t.U.UObject.LeafSpeed1, -50);
    EXPECT_EQ(t.U.UObject.LeafBase, -300);
    EXPECT_EQ(t.U.UObject.LeafPos2, -100);
    EXPECT_EQ(t.U.UObject.LeafDelay1, 3);
    // Only Group was set on the gate, yet EffectiveGroup must come back as 4.
    EXPECT_EQ(t.U.UObject.EffectiveGroup, 4);

    Thing gun{};
    gun.Type = TT_BUILDING;
    gun.SubType = SubTT_BLD_MGUN;
    gun.U.UObject.AngleX = 900;
    gun.U.UObject.AngleY = 100;
    gun.U.UObject.ChainLinkB = 4;
    refresh_old_thing_format(&t, fx_old_thing_record(gun).data(), 11);
    EXPECT_EQ(t.U.UObject.AngleX, 900);
    EXPECT_EQ(t.U.UObject.AngleY, 100);
    EXPECT_EQ(t.U.UObject.ChainLinkB, 4);

    Thing person = fx_level_person(3, 7, 2, 5000, 6000, 1);
    person.U.UPerson.ComHead = 5;
    person.U.UPerson.CurrentWeapon = 4;
    person.U.UPerson.WeaponsCarried = 1;
    refresh_old_thing_format(&t, fx_old_thing_record(person).data(), 11);
    EXPECT_EQ(t.U.UPerson.ComHead, 5);
    EXPECT_EQ(t.U.UPerson.Group, 2);
    // The writer stored a carried set of 1; reading adds the bit of current weapon 4, and 1 | 8 =
    // 9.
    EXPECT_EQ(t.U.UPerson.WeaponsCarried, 9u);
    EXPECT_EQ(t.X, person.X);
}

using MapRecords = BuildingWorld;

TEST_F(MapRecords, StaticsGetTheirKindFromTheFrame)
{
    struct Row {
        u16 StartFrame;
        u8 SubType;
        s16 Radius;
    } rows[] = {{1008, 1, 128}, {1009, 2, 64}, {999, 1, 128}, {1050, 1, 128}, {1003, 2, 64}};
    // The record leaves SubType and Radius at 0, so the expected values can only come from the
    // clone's choice by StartFrame. Frames 1003 and 1009 give the small kind with radius 64; the
    // others, including 999 and 1050, give kind 1 with radius 128.
    for (const Row &r : rows) {
        SimpleThing rec{};
        rec.Type = TT_STATIC;
        // Positions carry 8 fraction bits, hence the shift from whole units.
        rec.X = 1000 << 8;
        rec.Z = 2000 << 8;
        rec.StartFrame = r.StartFrame;
        rec.U.UEffect.W2 = 321;
        s16 s = new_thing_static_clone(&rec);
        // Simple things live at negative indexes of sthings, so a result of 0 or more means no
        // usable slot, and the test stops before indexing with it.
        ASSERT_LT(s, 0);
        EXPECT_EQ(sthings[s].StartFrame, r.StartFrame);
        EXPECT_EQ(sthings[s].SubType, r.SubType) << r.StartFrame;
        EXPECT_EQ(sthings[s].Radius, r.Radius) << r.StartFrame;
        EXPECT_EQ(sthings[s].U.UEffect.W2, 321);
    }
    SimpleThing smoke{};
    smoke.X = 300 << 8;
    smoke.Z = 400 << 8;
    smoke.U.UEffect.W4 = 55;
    s16 g = new_thing_smoke_gen_clone(&smoke);
    ASSERT_LT(g, 0);
    // The record's Type was left at 0, so the clone itself has to set the kind.
    EXPECT_EQ(sthings[g].Type, TT_SMOKE_GENERTR);
    EXPECT_EQ(sthings[g].U.UEffect.W4, 55);
}

class MapBuildings : public BuildingWorld {
protected:
    // Builds a map record at a fixed place with everything else zero. `self` goes into SelfIndex,
    // the slot the record asks for, and the clone is expected to honour it when it can.
    Thing record(u8 subtype, u16 object, s16 self)
    {
        Thing r{};
        r.Type = TT_BUILDING;
        r.SubType = subtype;
        r.SelfIndex = self;
        r.X = 5000 << 8;
        set_thing_fine_y(&r, FineHeight(800));
        r.Z = 6000 << 8;
        r.U.UObject.Object = (s16)object;
        r.U.UObject.NumbObjects = 1;
        return r;
    }
};

TEST_F(MapBuildings, MountedGunAndRotorMatrices)
{
    u16 o = make_object(4, 300);
    Thing gun = record(SubTT_BLD_MGUN, o, 700);
    gun.U.UObject.MGunWeapon = 3;
    gun.U.UObject.ColListStart = 99; // not copied for guns
    // A leftover state in the record must not carry over; the made gun is expected to start in
    // state 0.
    gun.State = 9;
    // Fixes which matrix slot is handed out next and dirties it, so the identity comparison below
    // proves that the clone really wrote slot 7.
    next_local_mat = 7;
    local_mats[7].R[0][0] = 5;
    s16 g = new_thing_building_clone(&gun, nullptr, MAD_BUILDING_FMT_VERSION);
    ASSERT_EQ(g, 700);
    EXPECT_EQ(things[g].Health, 6000);
    EXPECT_EQ(things[g].U.UObject.MaxHealth, 6000);
    EXPECT_EQ(things[g].Radius, 256);
    EXPECT_EQ(things[g].U.UObject.AngleX, 1024);
    EXPECT_EQ(things[g].U.UObject.MGunWeapon, 3);
    EXPECT_EQ(things[g].State, 0);
    EXPECT_EQ(things[g].U.UObject.LeafBase, -200);
    EXPECT_EQ(things[g].U.UObject.ObjectY, 300);
    // The link runs both ways: the building names its object, and the object must name the
    // building's slot.
    EXPECT_EQ(objects[o].ThingIndex, 700);
    ASSERT_EQ(things[g].U.UObject.MatrixIndex, 7);
    LocalMat id;
    matrix_identity_fill(&id);
    EXPECT_EQ(std::memcmp(&local_mats[7], &id, sizeof(id)), 0);

    Thing rotor = record(SubTT_BLD_ROTOR, o, 701);
    // Nine different values, 100 to 108, placed row by row (i = 5 goes to R[1][2] as 105), so a
    // swapped or skipped element would fail the comparison.
    LocalMat m{};
    for (int i = 0; i < 9; i++)
        m.R[i / 3][i % 3] = 100 + i;
    s16 r = new_thing_building_clone(&rotor, &m, MAD_BUILDING_FMT_VERSION);
    ASSERT_EQ(things[r].U.UObject.MatrixIndex, 8);
    EXPECT_EQ(std::memcmp(&local_mats[8], &m, sizeof(m)), 0);
    EXPECT_TRUE(things[r].Flag & BldF_Rotating);
    // The gun took slot 7 and the rotor slot 8, one each.
    EXPECT_EQ(next_local_mat, 9);

    // A full table: the building is made without a matrix.
    next_local_mat = LOCAL_MATS_COUNT;
    // The record still asks for slot 701, which the first rotor holds, so the checks use the
    // returned index rather than a fixed number.
    s16 late = new_thing_building_clone(&rotor, &m, MAD_BUILDING_FMT_VERSION);
    ASSERT_NE(late, 0);
    // Matrix index 0 stands for "no matrix", and the counter must stay at the limit instead of
    // running past it.
    EXPECT_EQ(things[late].U.UObject.MatrixIndex, 0);
    EXPECT_EQ(next_local_mat, LOCAL_MATS_COUNT);
    EXPECT_TRUE(logged("building " + std::to_string(late) + " made without one"));
    // There is no value to check: the call only has to cope with a rotor whose matrix index is 0.
    process_building(&things[late]); // nothing to turn
}

TEST_F(MapBuildings, KindFieldsLoadersGatesAndBadObjects)
{
    u16 o = make_object(4, 200);
    Thing dome = record(SubTT_BLD_DOME, o, 702);
    dome.U.UObject.ColListStart = 3;
    dome.U.UObject.ColListCount = 4;
    dome.U.UObject.TrafficNodes[2] = 9;
    dome.U.UObject.MatrixIndex = 50; // never taken from the file
    dome.SubState = 64;
    s16 d = new_thing_building_clone(&dome, nullptr, MAD_BUILDING_FMT_VERSION);
    EXPECT_EQ(things[d].U.UObject.ColListStart, 3);
    EXPECT_EQ(things[d].U.UObject.ColListCount, 4);
    EXPECT_EQ(things[d].U.UObject.TrafficNodes[2], 9);
    EXPECT_EQ(things[d].U.UObject.MatrixIndex, 0);
    EXPECT_EQ(things[d].SubState, 64);

    Thing loader = record(SubTT_BLD_SHUTTLE_LOADER, o, 703);
    s16 l = new_thing_building_clone(&loader, nullptr, 14);
    // X is 5000 << 8, and the loader keeps its map cell, 5000 >> 8 = 19; Z likewise gives 23. The
    // flag marks the cell as set.
    EXPECT_EQ(things[l].VX, 5000 >> 8);
    EXPECT_EQ(things[l].VZ, 6000 >> 8);
    EXPECT_TRUE(things[l].Flag & BldF_LoaderCellSet);
    // The record's height was built from 800, and this record, read as format 14, must come out at
    // an eighth of that.
    EXPECT_EQ(thing_fine_y(&things[l]).raw(), 100);

    // A gate whose base equals the word at 80 rests at -500.
    Thing gate = record(SubTT_BLD_GATE, o, 704);
    // Group and EffectiveGroup are the two bytes of the word at 80. -300 is 0xFED4, so the low
    // byte 0xD4 goes in Group and the high byte 0xFE in EffectiveGroup. The base it has to match
    // is the object's 200 less 500, just as the mounted gun's 300 gave -200.
    gate.U.UObject.Group = (u8)(-300 & 0xFF);
    gate.U.UObject.EffectiveGroup = (u8)((u16)-300 >> 8);
    s16 g = new_thing_building_clone(&gate, nullptr, MAD_BUILDING_FMT_VERSION);
    EXPECT_EQ(things[g].U.UObject.LeafBase, -500);
    EXPECT_EQ(things[g].U.UObject.ObjectY, 0);

    // An object past those in use: logged, the building still made.
    Thing bad = record(SubTT_BLD_STANDARD, 200, 705);
    s16 b = new_thing_building_clone(&bad, nullptr, MAD_BUILDING_FMT_VERSION);
    ASSERT_NE(b, 0);
    EXPECT_TRUE(logged("object 200 outside the"));
    // With no usable object there is no height to take, so ObjectY stays 0.
    EXPECT_EQ(things[b].U.UObject.ObjectY, 0);
}

} // namespace
