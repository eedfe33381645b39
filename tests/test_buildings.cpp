// Buildings: kind names, domes, gates, rotors, shuttle loaders, mounted
// guns, bullet damage and collapse, with bad references from map files.
#include "building_world_fixture.h"

#include <cstring>

#include "lqsintab.h"

namespace {

using Buildings = BuildingWorld;

// Kinds without a name of their own print as BLD_ and the number in capital hex: 15 gives BLD_F,
// 16 gives BLD_10 and 68 (0x44) gives BLD_44. Kind 68 is still in range and 69 is the first that
// is not, so the two rows hold the limit from both sides.
TEST(BuildingNames, NamedHexAndOutOfRange)
{
    struct Row {
        u16 Kind;
        const char *Name;
    } rows[] = {{0, "BLD_NONE"}, {1, "BLD_1"}, {15, "BLD_F"}, {16, "BLD_10"}, {20, "SHUTTL_LDR"}, {27, "STANDRD BLD"},
        {32, "MOUNT_GUN"}, {47, "TRAIN_STATN"}, {61, "BILLBOARD"}, {68, "BLD_44"}, {69, "OUTRNG_BLDNG"},
        {300, "OUTRNG_BLDNG"}};
    for (const Row &r : rows)
        EXPECT_STREQ(building_type_name(r.Kind), r.Name) << r.Kind;
    // The last byte of the name field must be zero in each entry, so that reading the name as a C
    // string stops inside the field.
    for (const BuildingTypeStat &s : bldng_type_stats)
        EXPECT_EQ(s.Name[BLDNG_TYPE_NAME_LEN - 1], '\0');
}

// A dome: the template object and its seven roof segments, four points each.
struct Dome {
    // Index into `things`.
    s16 Thing;
    // Index of the template in `objects`; segment k is at Object + k, so the eight objects must be
    // made one after another.
    u16 Object;
};

class Domes : public BuildingWorld {
protected:
    // Builds a dome ready to be processed in the given state. The building's object is the
    // template alone; the segments are found by their place behind it, so nothing else may call
    // make_object between these calls.
    Dome make_dome(u8 substate, s16 state)
    {
        u16 tpl = make_object(4);
        for (int k = 0; k < DOME_SEGMENTS; k++)
            make_object(4);
        // The three entries land at 1 to 3 of a fresh list, which is what ColListStart and
        // ColListCount below rely on. They raise next_vects_list to 4, the number the bad range
        // test expects in its log line.
        for (int e = 0; e < 3; e++)
            vlist[next_vects_list++] = ColVectList{1, 0, 0};
        s16 b = make_building(SubTT_BLD_DOME, 1000, 1000, tpl, 8);
        things[b].SubState = substate;
        things[b].State = state;
        things[b].U.UObject.ColListStart = 1;
        things[b].U.UObject.ColListCount = 3;
        return {b, tpl};
    }
    // Looks at the first and last of the dome's three entries, so a loop that stops one short
    // would show. It turns false as soon as either of them is on again.
    TqBool roof_off() const { return (vlist[1].Next & COLVL_SWITCHED_OFF) && (vlist[3].Next & COLVL_SWITCHED_OFF); }
};

TEST_F(Domes, RoofEntriesSwitchAsTheRoofPasses111And112)
{
    // The roof angle is kept in SubState and drops by 4 a turn from 127 while the dome opens.
    Dome d = make_dome(127, BldSt_DOME_OPENING);
    int off_turn = 0;
    // The limit of 40 turns makes a dome that never finishes fail the checks below instead of
    // hanging the test.
    for (int turn = 1; turn <= 40 && things[d.Thing].State == BldSt_DOME_OPENING; turn++) {
        process_building(&things[d.Thing]);
        if (roof_off() && off_turn == 0)
            off_turn = turn;
    }
    EXPECT_EQ(off_turn, 4); // 123, 119, 115, 111
    EXPECT_EQ(things[d.Thing].State, BldSt_DOME_OPEN);
    EXPECT_EQ(things[d.Thing].SubState, 0);
    ASSERT_FALSE(building_calls.Samples.empty());
    EXPECT_EQ(building_calls.Samples.back().Sample, SMP_DOME_STOP);

    // A close request: sample 100, then closing; the roof comes back on at 112.
    things[d.Thing].Flag |= BldF_DomeCloseReq;
    // This turn only takes the request and changes the state. The roof does not move yet, which is
    // why the count below starts at angle 0 and reaches 112 on the 28th closing turn.
    process_building(&things[d.Thing]);
    EXPECT_EQ(things[d.Thing].State, BldSt_DOME_CLOSING);
    EXPECT_EQ(building_calls.Samples.back().Sample, SMP_DOME_START);
    EXPECT_EQ(things[d.Thing].Flag & (BldF_DomeOpenReq | BldF_DomeCloseReq), 0u);
    int on_turn = 0;
    for (int turn = 1; turn <= 40 && things[d.Thing].State == BldSt_DOME_CLOSING; turn++) {
        process_building(&things[d.Thing]);
        if (!roof_off() && on_turn == 0)
            on_turn = turn;
    }
    EXPECT_EQ(on_turn, 28); // 4 * 28 = 112
    EXPECT_EQ(things[d.Thing].State, BldSt_DOME_CLOSED);

    // Each segment's points are the template's turned about X: lengths kept.
    const Object &tpl = objects[d.Object];
    // A turn about X leaves Y * Y + Z * Z as it was, so each point is held against the template's
    // point of the same rank. The margin of 3 percent plus 4 allows for the rounding of
    // whole-number coordinates.
    for (int k = 1; k <= DOME_SEGMENTS; k++) {
        const Object &seg = objects[d.Object + k];
        for (int i = 0; i < 4; i++) {
            const ObjectPoint &a = points[tpl.StartPoint + i], &b = points[seg.StartPoint + i];
            s32 la = a.Y * a.Y + a.Z * a.Z, lb = b.Y * b.Y + b.Z * b.Z;
            EXPECT_NEAR(lb, la, la * 3 / 100 + 4) << k << " " << i;
        }
    }
}

TEST_F(Domes, BadCollisionRangeAndShortSegmentsAreSkipped)
{
    // From 115 the first turn reaches 111, so the collision entries are due to be switched at once
    // and the bad count is met in that turn.
    Dome d = make_dome(115, BldSt_DOME_OPENING);
    things[d.Thing].U.UObject.ColListCount = 40; // past the entries in use
    // The last roof segment holds fewer points than the template: its
    // neighbour's points must stay as they are.
    objects[d.Object + DOME_SEGMENTS].EndPoint = (u16)(objects[d.Object + DOME_SEGMENTS].StartPoint + 1);
    // Point 2 of the shortened segment lies past its new end, so it stands for a point that
    // belongs to someone else.
    ObjectPoint after = points[objects[d.Object + DOME_SEGMENTS].StartPoint + 2];
    process_building(&things[d.Thing]);
    process_building(&things[d.Thing]);
    EXPECT_FALSE(roof_off());
    EXPECT_TRUE(logged("collision list 1 count 40 outside the 4 entries in use"));
    EXPECT_TRUE(logged("holds fewer than 4 points"));
    EXPECT_EQ(std::memcmp(&after, &points[objects[d.Object + DOME_SEGMENTS].StartPoint + 2], sizeof(after)), 0);
    // Once per building: the second turn logged nothing new.
    std::string log = log_text();
    // The first and the last place of the text are the same only when it was logged once.
    EXPECT_EQ(log.find("collision list"), log.rfind("collision list"));

    // A dome whose segments lie past the objects in use moves no points.
    Dome e = make_dome(127, BldSt_DOME_OPENING);
    // Cutting next_object to Object + 3 leaves the template and two segments in use and the other
    // five past the end.
    next_object = (u16)(e.Object + 3);
    process_building(&things[e.Thing]);
    // The opening itself goes on from 127 to 123; bad segments stop the moving of points but not
    // the dome's state.
    EXPECT_EQ(things[e.Thing].SubState, 123);
    EXPECT_TRUE(logged("outside the"));
}

class Gates : public BuildingWorld {
protected:
    s16 gate = 0;
    u16 first = 0;
    // Copy of the whole point pool taken before the gate moves, so later checks can tell how far
    // each point has gone.
    std::vector<ObjectPoint> before;

    // Makes the template, the leaf objects right behind it and one more object after them. A write
    // past the end of a short leaf would land in the next leaf or in that last object, and the
    // comparison with `before` would show it.
    void make_gate(u32 leaf_points = GATE_LEAF_POINTS)
    {
        first = make_object(4);
        for (int k = 0; k < GATE_LEAVES; k++)
            make_object(leaf_points);
        make_object(10); // a neighbour after the leaves
        gate = make_building(SubTT_BLD_GATE, 2000, 2000, first, 5);
        things[gate].State = BldSt_GATE_REST;
        // Each step moves a point by 7, so the ten steps of a full opening add up to 70, the
        // distance the tests look for.
        things[gate].U.UObject.MorphDX = 7;
        things[gate].U.UObject.LeafBase = -100;
        before.assign(points.begin(), points.end());
    }
    // A leaf's position word is held in the height base of its object. It comes to LeafBase + 500
    // + the leaf's position: -100 + 500 + 0 = 400 closed and -100 + 500 - 500 = -100 fully open.
    s16 word(int k) const { return (s16)object_height_base(objects[first + k]).raw(); }
    // Distance in X that point `rank` of object first + k has gone since make_gate.
    s32 moved_x(int k, int rank) const
    {
        u32 p = objects[first + k].StartPoint + rank;
        return points[p].X - before[p].X;
    }
};

TEST_F(Gates, LeavesRunWithTheirDelaysAndPositionWords)
{
    make_gate();
    things[gate].Flag = BldF_GateOpenReq;
    // The first turn only takes the request and sets the delay of leaf 1. Objects +1 and +3 form
    // leaf 1, objects +2 and +4 form leaf 2.
    process_building(&things[gate]);
    EXPECT_EQ(things[gate].State, BldSt_GATE_OPENING);
    EXPECT_EQ(things[gate].U.UObject.LeafDelay1, 3);
    process_building(&things[gate]);
    // Leaf 2 starts at once; its words show the position before the step.
    EXPECT_EQ(things[gate].U.UObject.LeafPos2, -50);
    EXPECT_EQ(things[gate].U.UObject.LeafPos1, 0);
    EXPECT_EQ(word(2), 400);
    EXPECT_EQ(word(4), 400);
    EXPECT_EQ(things[gate].U.UObject.LeafDelay1, 2);
    // Two turns have been processed above, so the count goes on from there.
    int turns = 2;
    while (things[gate].State == BldSt_GATE_OPENING && turns < 40) {
        process_building(&things[gate]);
        turns++;
    }
    EXPECT_EQ(turns, 14); // the start, three waits and ten steps of leaf 1
    // The whole flag word is compared: the gate's own request must be gone and the dome's open bit
    // alone left to report the end.
    EXPECT_EQ(things[gate].Flag, (u32)BldF_DomeOpenReq);
    EXPECT_EQ(things[gate].U.UObject.LeafPos1, -500);
    EXPECT_EQ(things[gate].U.UObject.LeafPos2, -500);
    // The word is written before the step is taken, so in leaf 1's last turn it still shows
    // position -450: -100 + 500 - 450 = -50. Leaf 2 got to -500 three turns earlier and its word
    // has caught up since.
    EXPECT_EQ(word(1), -50);  // leaf 1's last step
    EXPECT_EQ(word(2), -100); // leaf 2 has rested at the base
    // Leaf 1: object +1 side 1 against the step, object +3 side 0 with it.
    const int side1[] = {0, 3, 4, 7, 9}, side0[] = {1, 2, 5, 6, 8};
    for (int r : side1) {
        EXPECT_EQ(moved_x(1, r), -70);
        EXPECT_EQ(moved_x(3, r), 0);
        EXPECT_EQ(moved_x(4, r), 70);
    }
    for (int r : side0) {
        EXPECT_EQ(moved_x(1, r), 0);
        EXPECT_EQ(moved_x(3, r), 70);
        EXPECT_EQ(moved_x(2, r), -70);
    }
    // Closing brings every point back and rests at the base plus 500.
    things[gate].Flag = BldF_GateCloseReq;
    // State and flag word have to match together: the gate must be at rest and the close request
    // replaced by the bit that reports it closed.
    for (int t = 0; t < 40 && !(things[gate].State == BldSt_GATE_REST && things[gate].Flag == BldF_DomeCloseReq); t++)
        process_building(&things[gate]);
    EXPECT_EQ(things[gate].State, BldSt_GATE_REST);
    EXPECT_EQ(things[gate].Flag, (u32)BldF_DomeCloseReq);
    for (int k = 1; k <= 4; k++)
        EXPECT_EQ(word(k), 400);
    // The steps are whole numbers, so ten of them out and ten back must cancel exactly, with no
    // drift from one use of the gate to the next.
    for (int k = 1; k <= 4; k++)
        for (int r = 0; r < 10; r++)
            EXPECT_EQ(moved_x(k, r), 0);
}

TEST_F(Gates, ShortLeafObjectsLeaveTheirNeighboursAlone)
{
    // With 6 points a leaf, ranks 6 to 9 would belong to the object behind it.
    make_gate(6);
    things[gate].Flag = BldF_GateOpenReq;
    // 20 turns are more than the 14 a full opening takes, so each step of both leaves has had its
    // chance to write.
    for (int t = 0; t < 20; t++)
        process_building(&things[gate]);
    EXPECT_TRUE(logged("hold fewer than 10 points"));
    // The whole pool is compared, so the short leaves themselves must not be moved in part either.
    EXPECT_EQ(std::memcmp(before.data(), points.data(), points.size() * sizeof(ObjectPoint)), 0);
}

class MountedGuns : public BuildingWorld {
protected:
    s16 gun = 0;
    void SetUp() override
    {
        BuildingWorld::SetUp();
        gun = make_building(SubTT_BLD_MGUN, 4096, 4096);
        things[gun].U.UObject.Group = 1;
        things[gun].Radius = 256;
        things[gun].Health = 6000;
        // Bit n of KillOnSight stands for group n: the gun's group 1 shoots at group 5, the
        // default group of person() below.
        war_flags[1].KillOnSight = 1u << 5;
    }
    // Sets both group fields alike, so a test does not depend on which of them the gun reads.
    s16 person(s32 mx, s32 mz, u8 group = 5)
    {
        s16 p = make_thing(TT_PERSON, 1, mx, mz);
        things[p].U.UPerson.Group = things[p].U.UPerson.EffectiveGroup = group;
        return p;
    }
};

TEST_F(MountedGuns, TurnRateAtTheTwentyUnitEdge)
{
    s16 t = person(4096 + 1000, 4096 + 300);
    things[gun].PTarget = (u32)t;
    // The bearing comes from the same function the gun uses, so the offsets below are exact to the
    // unit.
    s32 bearing = arctan(1000, 300);
    struct Row {
        s32 Off;
        s16 Rate;
    } rows[] = {{20, -256}, {19, 0}, {-20, 256}, {-19, 0}, {0, 77}, {199, -256}};
    for (const Row &r : rows) {
        // Angles run from 0 to 2047, and the mask wraps a sum outside that range back into it.
        things[gun].U.UObject.AngleY = (s16)((bearing + r.Off) & 2047);
        things[gun].U.UObject.AngleDY = 77;
        track_target(&things[gun]);
        EXPECT_EQ(things[gun].U.UObject.AngleDY, r.Rate) << r.Off;
    }
    // 199 units off still sets a rate; from 200 the call returns false.
    things[gun].U.UObject.AngleY = (s16)((bearing + 200) & 2047);
    EXPECT_FALSE(track_target(&things[gun]));
}

// The barrel pitches by the height between the gun and its target alone: the
// same gun and target on raised ground pitch as on flat ground.
TEST_F(MountedGuns, BarrelPitchIsTheSameOnRaisedGround)
{
    s16 t = person(4096 + 1000, 4096);
    things[gun].PTarget = (u32)t;
    // The gun stands 40 above the ground, so a target at 0 is below it and one at 60 above it:
    // both directions of pitch are tried.
    for (const s16 target_up : {0, 60}) {
        // Filled by the pass on flat ground, which has to come first, and compared in the pass on
        // raised ground.
        s16 flat = -1;
        for (const s16 alt : {0, 64}) {
            SCOPED_TRACE(testing::Message() << "target " << target_up << " up, ground " << alt);
            raise_ground(alt);
            set_thing_fine_y(&things[gun], alt_to_fine(AltHeight(alt + 40)));
            set_thing_fine_y(&things[t], alt_to_fine(AltHeight(alt + target_up)));
            // Both angles are set again in each pass, as track_target changes the pitch. Facing
            // the target already, the gun has only its pitch left to correct.
            things[gun].U.UObject.AngleY = (s16)arctan(1000, 0);
            things[gun].U.UObject.AngleX = 1024;
            track_target(&things[gun]);
            const s16 pitch = things[gun].U.UObject.AngleX;
            EXPECT_NE(pitch, 1024) << "the barrel turns toward the target";
            if (alt == 0)
                flat = pitch;
            else
                EXPECT_EQ(pitch, flat);
        }
    }
}

TEST_F(MountedGuns, FirstTargetMetWinsTiesAndOnlyEnemiesCount)
{
    // Distance is the longer side plus half the shorter: 300 + 100 / 2 = 350 for both. This one is
    // made first yet must lose, so the tie goes by the order in which the map cells are searched
    // and not by the age of the thing.
    s16 later_row = person(4096 - 100, 4096 + 300); // distance 350, higher Z row
    s16 first_row = person(4096 + 300, 4096 - 100); // distance 350, lower Z row
    // The friendly and the dead person are by far the nearest, so either would win if it were not
    // passed over.
    s16 friendly = person(4096 + 10, 4096, 2);
    s16 dead = person(4096 + 20, 4096);
    things[dead].Flag |= TngF_Destroyed;
    (void)friendly;
    (void)later_row;
    EXPECT_EQ(aquire_target(&things[gun]), first_row);
    EXPECT_EQ(things[gun].PTarget, (u32)first_row);
    s16 nearer = person(4096 + 200, 4096 + 200); // 300
    EXPECT_EQ(aquire_target(&things[gun]), nearer);
    // With no enemy group left the search must also clear the old target, not just return 0.
    war_flags[1].KillOnSight = 0;
    EXPECT_EQ(aquire_target(&things[gun]), 0);
    EXPECT_EQ(things[gun].PTarget, 0u);
}

TEST_F(MountedGuns, LineOfFireNeedsDistanceAndClearCells)
{
    struct Row {
        s32 Dx;
        // The line is open from 136 to 3276 units, both included; the rows stand on each side of
        // the two limits.
        TqBool Clear;
    } rows[] = {{100, false}, {135, false}, {136, true}, {1000, true}, {3276, true}, {3277, false}};
    for (const Row &r : rows)
        EXPECT_EQ(mounted_los(4096, AltHeight(40), 4096, 4096 + r.Dx, AltHeight(40), 4096), r.Clear) << r.Dx;
    // A solid column half way blocks the line.
    columns[1].QBits[0] = columns[1].QBits[1] = columns[1].QBits[2] = columns[1].QBits[3] = 0xFFFFFFFFu;
    // Makes column 1 count as in use, so the cell below may refer to it.
    next_col_column = 2;
    // x 4596 is in cell 17, between the gun's cell 16 and the target's cell 19.
    map_element((4096 + 500) >> 8, 4096 >> 8)->ColumnHead = 1;
    EXPECT_FALSE(mounted_los(4096, AltHeight(40), 4096, 4096 + 1000, AltHeight(20), 4096));
}

TEST_F(MountedGuns, SearchesTracksAndFires)
{
    things[gun].U.UObject.AngleX = 1024;
    things[gun].U.UObject.MGunWeapon = MGUN_WEAPON_LASER;
    // The gun needs a matrix index below next_local_mat for its turning to be written.
    things[gun].U.UObject.MatrixIndex = next_local_mat++;
    matrix_identity_fill(&local_mats[things[gun].U.UObject.MatrixIndex]);
    s16 t = person(4096 + 1000, 4096);
    // Already facing the target, the gun can fire without first turning through a wide angle.
    things[gun].U.UObject.AngleY = (s16)arctan(1000, 0);
    things[gun].State = BldSt_MGUN_SEARCH;
    // The gun searches in turns where its index plus gameturn is a multiple of 8. For index 3 this
    // gives 5 + 8 = 13, and 3 + 13 = 16, so the first pass below is a search.
    gameturn = (u32)((8 - (gun % 8)) % 8) + 8;
    for (int k = 0; k < 20 && building_calls.Lasers.empty(); k++) {
        process_building(&things[gun]);
        gameturn++;
    }
    EXPECT_EQ(things[gun].State, BldSt_MGUN_TRACK);
    EXPECT_EQ(things[gun].PTarget, (u32)t);
    ASSERT_EQ(building_calls.Lasers.size(), 1u);
    EXPECT_EQ(things[gun].U.UObject.WeaponTimer, 8);
    // 0x4000 is one in these matrices. At least one of the two diagonal values must have left it,
    // which shows that the gun's angles reached its matrix.
    EXPECT_FALSE(local_mats[things[gun].U.UObject.MatrixIndex].R[2][2] == 0x4000
        && local_mats[things[gun].U.UObject.MatrixIndex].R[0][0] == 0x4000);

    // A target reference outside the pool is logged and dropped.
    things[gun].PTarget = 1200;
    // Index plus gameturn is 1, also when the subtraction wraps. A search would replace the bad
    // reference before the gun tried to shoot at it.
    gameturn = 1 - gun; // not a search turn
    process_building(&things[gun]);
    EXPECT_TRUE(logged("Tried to shoot at invalid target"));
    EXPECT_EQ(things[gun].PTarget, 0u);
}

TEST_F(MountedGuns, HitsCostAQuarterAndTheLastOneBlowsItUp)
{
    // 7 / 4 rounds down to 1, so 6000 becomes 5999. The call returns 0 as long as the gun stands.
    EXPECT_EQ(building_hit_by_bullet(&things[gun], 7, 0, 0, 0, 0), 0);
    EXPECT_EQ(things[gun].Health, 5999);
    EXPECT_EQ(things[gun].U.UObject.HitTimer, 5);
    EXPECT_TRUE(things[gun].Flag & BldF_MgunHit);

    u16 used = things_used;
    things[gun].Health = 1;
    // 8 / 4 = 2 against a health of 1: the result is the part of the damage the gun could still
    // take.
    EXPECT_EQ(building_hit_by_bullet(&things[gun], 8, 0, 0, 0, 0), 1); // 2 + (1 - 2)
    EXPECT_TRUE(things[gun].Flag & BldF_Destroyed);
    EXPECT_EQ(things[gun].State, BldSt_MGUN_EXPLODED);
    EXPECT_EQ(things_used, used - 1);
    ASSERT_EQ(building_calls.Bangs.size(), 1u);
    EXPECT_EQ(building_calls.Bangs[0].Type, 15);
    ASSERT_EQ(building_calls.Shocks.size(), 1u);
    EXPECT_EQ(building_calls.Shocks[0].Radius, 1024);
    EXPECT_EQ(building_calls.Shocks[0].Strength, 5000);
    EXPECT_EQ(building_calls.Shocks[0].X, 4096);
    EXPECT_EQ(building_calls.Samples.back().Sample, SMP_MGUN_EXPLODE);
    // Destroyed, it takes nothing more.
    EXPECT_EQ(building_hit_by_bullet(&things[gun], 100, 0, 0, 0, 0), 0);
}

// A raised gun's blast reaches the people standing beside it: the
// shockwave's height is theirs, `Thing.Y` >> 8.
TEST_F(MountedGuns, RaisedGunBlowsUpAtTheHeightOfThoseBesideIt)
{
    set_thing_fine_y(&things[gun], FineHeight(100 << 5));  // map height 100
    s16 p = person(4096 + 200, 4096);
    // The person gets the gun's own height, so the blast must come out at the height read back
    // from the person.
    set_thing_fine_y(&things[p], thing_fine_y(&things[gun]));
    things[gun].Health = 1;
    building_hit_by_bullet(&things[gun], 8, 0, 0, 0, 0);
    ASSERT_EQ(building_calls.Shocks.size(), 1u);
    EXPECT_EQ(building_calls.Shocks[0].Y, thing_fine_y(&things[p]).raw() >> 8);
}

TEST_F(Buildings, BulletDamageHalvesAndCollapsesBelowZero)
{
    struct Row {
        s16 Health, Damage, After;
        TqBool Collapsed;
    } rows[] = {{3, 6, 0, false}, {3, 8, -1, true}, {3, 1, 3, false}};
    for (const Row &r : rows) {
        s16 b = make_building(SubTT_BLD_STANDARD, 3000, 3000);
        things[b].Health = r.Health;
        // Unlike a mounted gun, an ordinary building returns the full damage of the bullet and not
        // the health it lost.
        EXPECT_EQ(building_hit_by_bullet(&things[b], r.Damage, 0, 0, 0, 0), r.Damage);
        EXPECT_EQ(things[b].Health, r.After);
        // A collapsed building keeps its slot and changes its type, so the same index can still be
        // read.
        EXPECT_EQ(things[b].Type == TT_UNKN55, r.Collapsed) << r.Damage;
        EXPECT_EQ((things[b].Flag & BldF_Destroyed) != 0, r.Collapsed);
    }
    // A shooting person is marked.
    s16 shooter = make_thing(TT_PERSON, 1, 100, 100);
    s16 b = make_building(SubTT_BLD_STANDARD, 3000, 3000);
    // The last argument is the index of the shooter; the calls with 0 name nobody.
    building_hit_by_bullet(&things[b], 2, 0, 0, 0, shooter);
    EXPECT_TRUE(things[shooter].U.UPerson.Flag3 & 0x40);
}

// The rumble stands at the building's height, as a sound effect keeps its
// height in fine units, whether it is made or moved to a second collapse.
TEST_F(Buildings, CollapseRumbleStandsAtTheBuildingsHeight)
{
    ingame.CollapsingBuilding = 0;
    s16 b = make_building(SubTT_BLD_STANDARD, 5000, 6000, make_object(4));
    set_building_fine8_y(&things[b], Fine8Height(512 * 256));  // map height 512: ground at altitude 64
    // The height passed here is 0, so the 64 expected below can only come from the building
    // itself.
    collapse_building(5000, AltHeight(0), 6000, &things[b]);
    const s16 sfx = ingame.CollapsingBuilding;
    // Sound effects have negative indices, which lead into `sthings`.
    ASSERT_LT(sfx, 0);
    EXPECT_EQ(thing_fine_y(&sthings[sfx]), alt_to_fine(AltHeight(64)));
    s16 c = make_building(SubTT_BLD_STANDARD, 7000, 6000, make_object(4));
    // A building's raw height is map height times 256, whichever setter wrote it: 256 * 256 is map
    // height 256, and 256 / 8 gives altitude 32.
    set_thing_fine_y(&things[c], FineHeight(256 * 256));
    collapse_building(7000, AltHeight(0), 6000, &things[c]);
    // The same index shows that the running rumble was moved and no second one made.
    ASSERT_EQ(ingame.CollapsingBuilding, sfx);
    EXPECT_EQ(thing_fine_y(&sthings[sfx]), alt_to_fine(AltHeight(32)));
    ingame.CollapsingBuilding = 0;
}

TEST_F(Buildings, CollapseBangsDrawZThenXAndCratersUnlessTheObjectSaysNo)
{
    u16 o = make_object(4);
    s16 b = make_building(SubTT_BLD_STANDARD, 5000, 6000, o);
    u32 seed = lqSeed;
    collapse_building(5000, AltHeight(10), 6000, &things[b]);
    ASSERT_EQ(building_calls.Bangs.size(), 32u);
    ASSERT_EQ(building_calls.Craters.size(), 1u);
    EXPECT_EQ(building_calls.Craters[0], std::make_pair(5000 >> 8, 6000 >> 8));
    // Goes back to the seed from before the collapse and repeats its draws. Z is drawn before X;
    // swapping them would give each bang the other's offset. Offsets run from -127 to 128.
    lqSeed = seed;
    for (int k = 0; k < 32; k++) {
        s32 oz = (LqRandomAnyShort() & 255) - 127;
        s32 ox = (LqRandomAnyShort() & 255) - 127;
        EXPECT_EQ(building_calls.Bangs[k].X, (5000 + ox) << 8);
        EXPECT_EQ(building_calls.Bangs[k].Z, (6000 + oz) << 8);
        // The bangs are at height 0 although altitude 10 was passed in.
        EXPECT_EQ(building_calls.Bangs[k].Y, 0);
        EXPECT_EQ(building_calls.Bangs[k].Type, 65);
    }
    EXPECT_EQ(things[b].Type, TT_UNKN55);
    EXPECT_EQ(building_calls.Explodes, std::vector<s16>{b});
    EXPECT_NE(ingame.CollapsingBuilding, 0);

    // Object flag 0x100 without the floor flag: no crater, no bangs.
    building_calls = BuildingCalls{};
    u16 o2 = make_object(4);
    objects[o2].ObjFlags = 0x100;
    s16 c = make_building(SubTT_BLD_STANDARD, 5000, 6000, o2);
    u32 seed2 = lqSeed;
    collapse_building(5000, AltHeight(0), 6000, &things[c]);
    EXPECT_TRUE(building_calls.Bangs.empty());
    EXPECT_TRUE(building_calls.Craters.empty());
    // Without bangs the generator must not be touched at all, or each later draw of the game would
    // shift.
    EXPECT_EQ(lqSeed, seed2);
    // The floor flag overrides the object's 0x100, so the same object now leaves a crater.
    render_floor_flags = 2;
    s16 d = make_building(SubTT_BLD_STANDARD, 5000, 6000, o2);
    collapse_building(5000, AltHeight(0), 6000, &things[d]);
    EXPECT_EQ(building_calls.Craters.size(), 1u);
}

TEST_F(Buildings, CollapseFollowsChainsAndTakesTheTrackNearAStation)
{
    s16 b3 = make_building(SubTT_BLD_TRAIN_TRACK, 9000, 9000);
    s16 b2 = make_building(SubTT_BLD_TRAIN_TRACK, 8000, 9000);
    s16 loader = make_building(SubTT_BLD_SHUTTLE_LOADER, 7000, 9000);
    things[loader].U.UObject.ChainLinkA = b2;
    things[b2].U.UObject.ChainLinkA = b3;
    things[loader].U.UObject.ChainLinkB = 1500; // names no building
    s16 other = make_building(SubTT_BLD_STANDARD, 9500, 9000);
    things[b3].U.UObject.ChainLinkA = other;
    things[other].Flag |= BldF_Destroyed; // a destroyed link ends the chain
    collapse_building(7000, AltHeight(0), 9000, &things[loader]);
    EXPECT_EQ(things[b2].Type, TT_UNKN55);
    EXPECT_EQ(things[b3].Type, TT_UNKN55);
    EXPECT_EQ(things[loader].Type, TT_UNKN55);
    EXPECT_EQ(things[other].Type, TT_BUILDING);
    // The links fall first, in chain order, and the building that started the collapse comes last.
    EXPECT_EQ(building_calls.Explodes, (std::vector<s16>{b2, b3, loader}));
    EXPECT_TRUE(logged("chain link 1500 names no building"));

    // A station takes down the first live track of each cell within 8 cells.
    building_calls = BuildingCalls{};
    s16 station = make_building(SubTT_BLD_TRAIN_STATION, 40 * 256 + 128, 40 * 256 + 128);
    // Five cells from the station and so within reach; the next one, at nine cells, is just out of
    // it.
    s16 near = make_building(SubTT_BLD_TRAIN_TRACK, 45 * 256 + 100, 40 * 256 + 100);
    s16 far = make_building(SubTT_BLD_TRAIN_TRACK, 49 * 256 + 100, 40 * 256 + 100);
    // Things hold their position in 1/256 of the map units that collapse_building takes.
    collapse_building(things[station].X >> 8, AltHeight(0), things[station].Z >> 8, &things[station]);
    EXPECT_EQ(things[near].Type, TT_UNKN55);
    EXPECT_EQ(things[far].Type, TT_BUILDING);
    EXPECT_EQ(things[station].Type, TT_UNKN55);
}

TEST_F(Buildings, CollapseSetsTheTrafficLinksAndSkipsBadNodes)
{
    // Nodes 1 to 4 are in use. The building's four nodes are counted from T0, so T3 is node 4 and
    // the link -4 set below is the -T3 that the collapse removes.
    next_traffic_node = 5;
    tnodes[1].Link[0] = -4;
    s16 b = make_building(SubTT_BLD_BEZIER_ROAD, 3000, 3000);
    s16 nodes[4] = {1, 2, 3, 4};
    std::memcpy(things[b].U.UObject.TrafficNodes, nodes, sizeof(nodes));
    collapse_building(3000, AltHeight(0), 3000, &things[b]);
    for (int n = 1; n <= 4; n++)
        EXPECT_EQ(tnodes[n].Flags & 0x3000, 0x3000) << n;
    EXPECT_EQ(tnodes[1].Link[0], 0);  // -T3 cleared
    EXPECT_EQ(tnodes[1].Link[1], -2); // -T1 added
    EXPECT_EQ(tnodes[1].LinkFlags[1], 0x40);
    EXPECT_EQ(tnodes[3].Link[0], -4);
    EXPECT_EQ(tnodes[3].LinkFlags[0], 0x40);

    s16 c = make_building(SubTT_BLD_STANDARD, 3000, 3000);
    // Two good nodes, one past the end and one negative: the bad ones are logged and the building
    // still collapses.
    s16 bad[4] = {1, 2, 40, -3};
    std::memcpy(things[c].U.UObject.TrafficNodes, bad, sizeof(bad));
    collapse_building(3000, AltHeight(0), 3000, &things[c]);
    EXPECT_TRUE(logged("traffic node T2 40 outside the 5 in use"));
    EXPECT_TRUE(logged("traffic node T3 -3 outside"));
    EXPECT_EQ(things[c].Type, TT_UNKN55);
}

TEST_F(Buildings, RotorTurnsOnlyAValidMatrix)
{
    s16 r = make_building(SubTT_BLD_ROTOR, 3000, 3000);
    things[r].U.UObject.MatrixIndex = 1;
    next_local_mat = 2;
    matrix_identity_fill(&local_mats[1]);
    process_building(&things[r]);
    EXPECT_NE(local_mats[1].R[0][0], 0x4000);
    // An index at or past the matrices in use is logged, not asserted.
    things[r].U.UObject.MatrixIndex = 5;
    // Matrix 5 is set to identity although it is not in use, so a rotor that turned it anyway
    // would show.
    matrix_identity_fill(&local_mats[5]);
    process_building(&things[r]);
    process_building(&things[r]);
    EXPECT_EQ(local_mats[5].R[0][0], 0x4000);
    EXPECT_TRUE(logged("matrix 5 not below next_local_mat 2"));
}

TEST_F(Buildings, ShuttleLoaderPodsItsCellsPeopleAndPutsThemBackWhenFull)
{
    s16 loader = make_building(SubTT_BLD_SHUTTLE_LOADER, 30 * 256 + 50, 30 * 256 + 50);
    // VX and VZ hold the map cell the loader serves, here its own cell (30, 30).
    things[loader].VX = 30;
    things[loader].VZ = 30;
    s16 agent = make_thing(TT_PERSON, 1, 30 * 256 + 20, 30 * 256 + 200);
    things[agent].Flag |= BldPF_PlayerAgent;
    s16 other = make_thing(TT_PERSON, 1, 30 * 256 + 90, 30 * 256 + 20);
    process_building(&things[loader]);
    for (s16 p : {agent, other}) {
        EXPECT_TRUE(things[p].Flag & BldPF_RidesPod);
        s16 pod = things[p].U.UPerson.Vehicle;
        ASSERT_GT(pod, 0);
        EXPECT_EQ(things[pod].Type, TT_VEHICLE);
        EXPECT_EQ(things[pod].SubType, POD_VEHICLE_KIND);
        EXPECT_EQ(things[pod].U.UVehicle.TNode, loader);
        // Person and pod refer to each other: Vehicle gives the pod and PassengerHead leads back
        // to the person.
        EXPECT_EQ(things[pod].U.UVehicle.PassengerHead, p);
    }
    EXPECT_EQ(things[agent].U.UPerson.GotoX, 30 * 256 + 128);
    // Riders are taken out of the cell's list, and the loader alone is left in it.
    EXPECT_EQ(chain(30, 30), std::vector<s16>{loader});
    // One sample, though two people boarded in this turn.
    ASSERT_EQ(building_calls.Samples.size(), 1u);
    EXPECT_EQ(building_calls.Samples[0].Sample, SMP_POD_BOARD);

    // No slot for a pod: the person stays on its cell.
    s16 walker = make_thing(TT_PERSON, 1, 30 * 256 + 10, 30 * 256 + 10);
    // Takes slots until none is left, so the loader cannot get one for its pod.
    while (get_new_thing() != 0) {
    }
    process_building(&things[loader]);
    EXPECT_FALSE(things[walker].Flag & BldPF_RidesPod);
    std::vector<s16> cell = chain(30, 30);
    // A walker taken off the cell for a pod that cannot be made must be linked in again, or
    // nothing that goes through the map's cells would find it.
    EXPECT_NE(std::find(cell.begin(), cell.end(), walker), cell.end());
}

TEST_F(Buildings, EmptyPodsFollowOneDrawAPerTurn)
{
    s16 loader = make_building(SubTT_BLD_SHUTTLE_LOADER, 3000, 3000);
    things[loader].Flag |= BldF_LoaderEmptyPods;
    u32 seed = lqSeed;
    u16 used = things_used;
    // gameturn itself counts the loop, as the loader reads it to choose its turns.
    for (gameturn = 0; gameturn < 400; gameturn++)
        process_building(&things[loader]);
    int expected = 0;
    lqSeed = seed;
    for (u32 turn = 0; turn < 400; turn++) {
        // The draw comes in every turn, whether or not a pod can follow. A pod needs the low two
        // bits to be 0 in a turn where index plus turn is a multiple of 8, about 400 / 8 / 4 = 12
        // pods. Skipping the draw in the other turns would put the replay out of step.
        u16 r = LqRandomAnyShort();
        expected += ((r & 3) == 0 && ((loader + turn) & 7) == 0) ? 1 : 0;
    }
    // Keeps the comparison below from passing with no pod on either side.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(things_used - used, expected);
    // A loader with a second chain link makes none and draws nothing.
    things[loader].U.UObject.ChainLinkB = 1;
    u32 before = lqSeed;
    process_building(&things[loader]);
    EXPECT_EQ(lqSeed, before);
}

TEST_F(Buildings, CollapseRequestAndStateNine)
{
    s16 a = make_building(SubTT_BLD_STANDARD, 3000, 3000);
    things[a].Flag |= BldF_CollapseReq;
    process_building(&things[a]);
    EXPECT_EQ(things[a].Type, TT_UNKN55);
    things[a].Flag |= BldF_CollapseReq;
    // The request must be cleared without a second collapse, or it would stay set on the remains.
    process_building(&things[a]); // destroyed: the request is dropped
    EXPECT_FALSE(things[a].Flag & BldF_CollapseReq);
    s16 b = make_building(SubTT_BLD_BILLBOARD, 3000, 3000);
    // The state alone brings the building down, with no request flag set.
    things[b].State = BldSt_COLLAPSE;
    process_building(&things[b]);
    EXPECT_EQ(things[b].Type, TT_UNKN55);
}

} // namespace
