// Trains: running along the track and keeping their spacing, reversing at
// the ends of the line, unloading on the station's exit face, boarding from
// its boarding face and the faces around it, and the broken track or station
// data a level may bring.
#include "thing_world_fixture.h"
#include "vehtrain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "building.h"
#include "engine_records.h"
#include "map.h"
#include "matrix.h"
#include "memory_table.h"
#include "object_pools.h"
#include "people.h"
#include "vehicle.h"
#include "vehtraffic.h"

namespace {

std::vector<std::string> samples;

// The game's own handlers, with the sounds noted and the effects kept quiet.
VehicleHooks train_hooks()
{
    VehicleHooks h = vehicle_hooks_default;
    h.play_dist_sample = [](Thing *, s16 smp, u16, u16, u16, s8, u8) -> SampleInfo * {
        samples.push_back(std::to_string(smp));
        return nullptr;
    };
    h.swoosh_veh = [](Thing *) {};
    h.bang_new4 = [](s32, FineHeight, s32, s32) {};
    h.stop_sample_using_heap = [](s16, s16) {};
    return h;
}

// Generator steps between two states, or -1 beyond the bound.
s64 draws_between(u32 from, u32 to)
{
    u32 s = from;
    for (s64 n = 0; n <= 2000000; n++) {
        if (s == to)
            return n;
        s = s * 0xBB40E62Du + 53596u;
    }
    return -1;
}

// The stations' faces: 1 boarding, 2 beside it, 3 beside that, 4 exit; the
// quads are 256 map units square, in a row eastward from the object's place.
enum : s16 { FACE_BOARD = 1, FACE_NEAR = 2, FACE_FAR = 3, FACE_EXIT = 4 };
constexpr s32 LINE_X = 5000, LINE_Z0 = 20000, PIECE = 1024;
constexpr s32 STATION_X = 6000;

} // namespace

class Trains : public ThingWorld, protected ObjectPools {
protected:
    std::vector<WalkHeader> headers = std::vector<WalkHeader>(8);
    std::vector<s16> items = std::vector<s16>(16);
    std::vector<s16> line;

    void SetUp() override
    {
        ThingWorld::SetUp();
        samples.clear();
        vehicle_hooks = train_hooks();
        vehicle_reset_fault_marks();
        std::memset(local_mats, 0, sizeof(local_mats));
        next_local_mat = 1;
        give_objects({4, 32, 4, 8, 4, 4, 4});
        make_station();
        game_walk_headers = headers.data();
        game_walk_items = items.data();
        headers[1] = {1, 1};
        items[1] = -FACE_NEAR;
        headers[2] = {1, 2};
        items[2] = -FACE_FAR;
        next_walk_header = 3;
        next_walk_item = 3;
        faces4[FACE_BOARD].Dim = 1;
        faces4[FACE_NEAR].Dim = 2;
    }

    void TearDown() override
    {
        vehicle_hooks = vehicle_hooks_default;
        game_walk_headers = nullptr;
        game_walk_items = nullptr;
        next_walk_header = next_walk_item = 1;
        ThingWorld::TearDown();
    }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }

    // One object at (STATION_X, LINE_Z0) holding four flat quads in a row.
    void make_station()
    {
        Object &o = objects[1];
        o.MapX = STATION_X;
        o.MapZ = LINE_Z0;
        for (int f = 0; f < 4; f++) {
            for (int c = 0; c < 4; c++) {
                ObjectPoint &p = points[1 + 4 * f + c];
                p.X = (s16)(256 * f + ((c & 1) ? 256 : 0));
                p.Z = (s16)((c & 2) ? 256 : 0);
            }
            ObjectFace4 &q = faces4[1 + f];
            for (int c = 0; c < 4; c++)
                q.PointNo[c] = (u16)(1 + 4 * f + c);
            q.Object = 1;
        }
        next_object = 2;
        next_object_point = 17;
        next_object_face4 = 5;
    }

    // A line of `n` track pieces northward from (LINE_X, LINE_Z0), both
    // ends with the station's faces.
    void make_line(int n)
    {
        line.clear();
        for (int k = 0; k < n; k++) {
            s16 b = make_thing(TT_BUILDING, SubTT_BLD_TRAIN_TRACK, LINE_X, LINE_Z0 - PIECE * k);
            things[b].SelfIndex = b;
            line.push_back(b);
        }
        for (int k = 0; k + 1 < n; k++) {
            things[line[k]].U.UObject.ChainLinkA = line[k + 1];
            things[line[k + 1]].U.UObject.ChainLinkB = line[k];
        }
        for (s16 end : {line.front(), line.back()}) {
            things[end].U.UObject.StationFace1 = FACE_BOARD;
            things[end].U.UObject.StationFace2 = FACE_EXIT;
        }
    }

    s16 make_carriage(s32 mx, s32 mz, s16 tnode)
    {
        s16 c = make_thing(TT_VEHICLE, SubTT_VEH_TRAIN, mx, mz);
        Thing *p = &things[c];
        p->SelfIndex = c;
        p->Radius = 150;
        p->State = VehSt_TRAIN_RUN;
        p->Speed = p->U.UVehicle.ReqdSpeed = 1024;
        p->Health = 30000;
        p->U.UVehicle.TNode = tnode;
        const s16 heading = (s16)arctan(0, -PIECE);   // facing north, up the line
        p->U.UVehicle.Heading = heading;
        const u16 m = next_local_mat++;
        rotate_obj(0, (s16)-heading, 0, &local_mats[m]);
        p->U.UVehicle.MatrixIndex = m;
        return c;
    }

    // An engine at the first piece and three carriages behind it, linked as
    // the level start links them.
    std::vector<s16> make_train()
    {
        std::vector<s16> t;
        for (int k = 0; k < 4; k++) {
            s16 c = make_carriage(LINE_X, LINE_Z0 + 550 * k, line.front());
            if (k > 0) {
                things[c].Owner = t.back();
                things[t.back()].U.UVehicle.NextCarriage = c;
            }
            t.push_back(c);
        }
        return t;
    }

    // A person standing on a quad face.
    s16 make_waiting(s16 face, u32 flags = 0, u8 board_bits = 0)
    {
        const ObjectPoint &p0 = points[faces4[face].PointNo[0]];
        s16 i = make_thing(TT_PERSON, 1, STATION_X + p0.X + 128, LINE_Z0 + p0.Z + 128);
        things[i].SelfIndex = i;
        things[i].Flag |= flags;
        things[i].U.UPerson.OnFace = (s16)-face;
        things[i].U.UPerson.BoardBits = board_bits;
        build_same_type_headers();
        return i;
    }

    std::vector<s16> passengers(const Thing *p_vehicle) const
    {
        std::vector<s16> v;
        for (s16 i = p_vehicle->U.UVehicle.PassengerHead; i > 0 && v.size() < 50; i = things[i].U.UPerson.LinkPassenger)
            v.push_back(i);
        return v;
    }
};

// Running and spacing ----------------------------------------------------------------

TEST_F(Trains, SpacingSpeedsUpWhenFarSlowsWhenCloseWithinADeadBand)
{
    make_line(2);
    const s32 s = ((150 * 386) >> 8) * 2 + 64;   // 516 map units: the band is s squared +-256
    struct Row {
        s32 gap;   // map units between the carriages
        s16 change;
    };
    for (const Row r : {Row{s + 5, 200}, Row{s + 1, 200}, Row{s, 0}, Row{s - 1, -200}, Row{s - 300, -200}}) {
        s16 a = make_carriage(LINE_X, LINE_Z0, line[0]), b = make_carriage(LINE_X, LINE_Z0 + r.gap, line[0]);
        things[b].Speed = 1000;
        thing_unkn_change_speed(&things[b], &things[a], 200);
        EXPECT_EQ(things[b].Speed, 1000 + r.change) << r.gap;
    }
}

TEST_F(Trains, SteeringTurnsGentlyWhenNearlyOnLineAndStopsToTurnHard)
{
    make_line(3);
    struct Row {
        TqBool backward;
        s16 e;   // heading minus the bearing of the target (or of its reverse)
        s16 turn;
        s16 speed;
    };
    const Row rows[] = {
        {false, 30, -60, 1350}, {false, -30, 60, 1350}, {false, 200, -512, 0}, {false, -80, 470, 1350},
        {true, 30, -60, -1350}, {true, -200, 480, 0}, {true, 80, -480, -1350},
    };
    for (const Row &r : rows) {
        s16 c = make_carriage(LINE_X, LINE_Z0 - 3000, line[1]);
        Thing *p = &things[c];
        p->Speed = r.backward ? -1350 : 1350;
        const s32 bearing = arctan(0, 2000) + (r.backward ? 1024 : 0);
        p->U.UVehicle.Heading = (s16)((bearing + r.e) & 0x7FF);
        p->U.UVehicle.TurnRate = 7;
        if (r.backward) {
            p->Flag |= VehF_CHAIN_BACKWARD;
            train_unkn_st18_func_1(p);
        } else {
            train_unkn_st18_func_2(p);
        }
        EXPECT_EQ(p->U.UVehicle.TurnRate, r.turn) << r.backward << " " << r.e;
        EXPECT_EQ(p->Speed, r.speed) << r.backward << " " << r.e;
        EXPECT_EQ(p->U.UVehicle.ReqdSpeed, r.backward ? -1350 : 1350);
    }
}

TEST_F(Trains, NearAPieceTheCarriageTakesTheNextOneAndAtTheEndBrakesThenReverses)
{
    make_line(8);
    s16 c = make_carriage(LINE_X, LINE_Z0 - PIECE * 3 + 100, line[3]);
    Thing *p = &things[c];
    train_unkn_st18_func_2(p);
    EXPECT_EQ(p->U.UVehicle.TNode, line[4]) << "within 512 units of piece 3";
    // At the last piece, moving: brake.
    p->X = LINE_X << 8;
    p->Z = (LINE_Z0 - PIECE * 7 + 200) << 8;
    p->U.UVehicle.TNode = line[7];
    p->Speed = 300;
    train_unkn_st18_func_2(p);
    EXPECT_EQ(p->U.UVehicle.ReqdSpeed, 0);
    EXPECT_EQ(p->State, VehSt_TRAIN_RUN);
    // Stopped: reverse toward the piece five back and serve the station.
    p->Speed = 0;
    train_unkn_st18_func_2(p);
    EXPECT_EQ(p->State, VehSt_TRAIN_ARRIVED);
    EXPECT_TRUE(p->Flag & VehF_CHAIN_BACKWARD);
    EXPECT_EQ(p->U.UVehicle.TNode, line[2]);
    EXPECT_EQ(p->U.UVehicle.TrainBoardFace, FACE_BOARD);
    EXPECT_EQ(p->U.UVehicle.TrainExitFace, FACE_EXIT);
    // Backward, at the first piece: reverse forward again, five pieces on.
    p->State = VehSt_TRAIN_RUN;
    p->Z = (LINE_Z0 - 100) << 8;
    p->U.UVehicle.TNode = line[0];
    train_unkn_st18_func_1(p);
    EXPECT_EQ(p->State, VehSt_TRAIN_ARRIVED);
    EXPECT_FALSE(p->Flag & VehF_CHAIN_BACKWARD);
    EXPECT_EQ(p->U.UVehicle.TNode, line[5]);
}

TEST_F(Trains, FollowersReverseBehindTheirNeighbourAndSound98OnlyOnceTheyKnowAStation)
{
    make_line(8);
    std::vector<s16> t = make_train();
    Thing *eng = &things[t[0]], *car = &things[t[1]];
    car->U.UVehicle.TNode = line[6];
    eng->Flag |= VehF_CHAIN_BACKWARD;
    eng->U.UVehicle.TrainBoardFace = FACE_BOARD;
    eng->U.UVehicle.TrainExitFace = FACE_EXIT;
    train_unkn_st18_func_2(car);
    EXPECT_EQ(car->State, VehSt_TRAIN_WAIT);
    EXPECT_TRUE(car->Flag & VehF_CHAIN_BACKWARD);
    EXPECT_EQ(car->U.UVehicle.TNode, line[1]);
    EXPECT_EQ(car->U.UVehicle.TrainBoardFace, FACE_BOARD);
    EXPECT_EQ(car->U.UVehicle.ReqdSpeed, 0);
    EXPECT_TRUE(samples.empty()) << "no station known before the first reversal";
    // The next reversal, now with a station face known, sounds.
    car->State = VehSt_TRAIN_RUN;
    Thing *next = &things[t[2]];
    next->Flag &= ~VehF_CHAIN_BACKWARD;
    train_unkn_st18_func_1(car);
    EXPECT_EQ(samples, std::vector<std::string>{"98"});
    EXPECT_EQ(car->State, VehSt_TRAIN_WAIT);
    // A waiting carriage runs again once either neighbour runs.
    eng->State = VehSt_TRAIN_BOARD;
    next->State = VehSt_TRAIN_WAIT;
    process_train(car);
    EXPECT_EQ(car->State, VehSt_TRAIN_WAIT);
    eng->State = VehSt_TRAIN_RUN;
    process_train(car);
    EXPECT_EQ(car->State, VehSt_TRAIN_RUN);
}

// Station ends -------------------------------------------------------------------------

TEST_F(Trains, DepartureComes100TurnsAfterUnloadingAndEveryBoardingResetsIt)
{
    make_line(6);
    struct Row {
        int arrive_turn;   // turn a civilian steps onto the far face, -1 none
        int departs;       // turns in state 20 before running again
    };
    for (const Row r : {Row{-1, 100}, Row{40, 140}, Row{99, 199}}) {
        samples.clear();
        s16 c = make_carriage(LINE_X, LINE_Z0, line[0]);
        Thing *p = &things[c];
        p->State = VehSt_TRAIN_ARRIVED;
        p->U.UVehicle.TrainBoardFace = FACE_BOARD;
        p->U.UVehicle.TrainExitFace = FACE_EXIT;
        p->Speed = p->U.UVehicle.ReqdSpeed = 0;
        process_train(p);
        ASSERT_EQ(p->State, VehSt_TRAIN_BOARD);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_GE(std::stoi(samples[0]), 225);
        EXPECT_LE(std::stoi(samples[0]), 228);
        int turns = 0;
        s16 who = 0;
        while (p->State == VehSt_TRAIN_BOARD && turns < 400) {
            if (turns == r.arrive_turn)
                who = make_waiting(FACE_FAR);
            process_train(p);
            turns++;
        }
        EXPECT_EQ(turns, r.departs) << r.arrive_turn;
        EXPECT_EQ(samples.back(), "97");
        if (who != 0) {
            EXPECT_EQ(passengers(p), std::vector<s16>{who});
        }
    }
}

TEST_F(Trains, WhoBoards)
{
    make_line(2);
    s16 train = make_carriage(LINE_X, LINE_Z0, line[0]);
    s16 car = make_carriage(LINE_X + 3000, LINE_Z0, 0);
    things[car].SubType = SubTT_VEH_GROUND;
    struct Row {
        const char *who;
        u32 flags;
        u8 bits;
        s16 state;
        int owner;   // 0 none, 1 a person riding the train, 2 a person riding a car, 3 on foot sent to a vehicle
        TqBool boards;
    };
    const Row rows[] = {
        {"civilian", 0, 0, 0, 0, true},
        {"civilian who left a train", 0, 0x80, 0, 0, false},
        {"agent", 0x2000, 0, 0, 0, false},
        {"agent sent to a vehicle", 0x2000, 0x20, 0, 0, true},
        {"agent who left a train, sent", 0x2000, 0xA0, 0, 0, true},
        {"agent protecting a rider", 0x2000, 0, 43, 1, true},
        {"agent protecting one sent", 0x2000, 0, 43, 3, true},
        {"agent protecting a car rider", 0x2000, 0, 43, 2, false},
        {"agent guarding, not protecting", 0x2000, 0, 42, 1, false},
        {"persuaded, persuader on the train", 0x80000, 0x80, 0, 1, true},
        {"persuaded, persuader in a car", 0x80000, 0, 0, 2, false},
        {"persuaded, persuader on foot", 0x80000, 0, 0, 3, false},
        {"already in a vehicle", 0x10000000, 0, 0, 0, false},
    };
    for (const Row &r : rows) {
        s16 w = make_waiting(FACE_BOARD, r.flags, r.bits);
        things[w].State = r.state;
        if (r.owner != 0) {
            s16 o = make_waiting(FACE_EXIT);
            if (r.owner == 1 || r.owner == 2) {
                things[o].Flag |= TngF_InVehicle;
                things[o].U.UPerson.Vehicle = r.owner == 1 ? train : car;
            } else {
                things[o].U.UPerson.BoardBits = 0x20;
            }
            things[w].Owner = o;
        }
        EXPECT_EQ(train_unkn_func_02(FACE_BOARD), r.boards ? w : 0) << r.who;
        EXPECT_EQ(train_unkn_func_02(FACE_NEAR), 0) << r.who << ": on another face";
        things[w].U.UPerson.OnFace = 0;
    }
}

TEST_F(Trains, BoardersAreTakenFromTheNeighboursFirstThenTheBoardingFace)
{
    make_line(2);
    s16 c = make_carriage(LINE_X, LINE_Z0, line[0]);
    Thing *p = &things[c];
    p->State = VehSt_TRAIN_BOARD;
    p->U.UVehicle.TrainBoardFace = FACE_BOARD;
    p->U.UVehicle.BoardTimer = 30;
    s16 on_board = make_waiting(FACE_BOARD), on_far = make_waiting(FACE_FAR), on_near = make_waiting(FACE_NEAR);
    s16 on_exit = make_waiting(FACE_EXIT);
    train_unkn_st20_func_1(p);
    // Boarded near, far, then the boarding face; the newest is first aboard.
    EXPECT_EQ(passengers(p), (std::vector<s16>{on_board, on_far, on_near}));
    EXPECT_EQ(p->U.UVehicle.BoardTimer, 99);
    EXPECT_EQ(things[on_exit].U.UPerson.OnFace, -FACE_EXIT);
    for (s16 q : passengers(p)) {
        EXPECT_TRUE(things[q].Flag & TngF_InVehicle);
        EXPECT_EQ(things[q].U.UPerson.Vehicle, c);
        EXPECT_EQ(things[q].U.UPerson.OnFace, 0);
    }
}

TEST_F(Trains, UnloadingPutsEachPassengerOnTheExitFaceWithTwoDrawsAndMarksThem)
{
    make_line(2);
    s16 c = make_carriage(LINE_X, LINE_Z0, line[0]);
    Thing *p = &things[c];
    p->U.UVehicle.TrainExitFace = FACE_EXIT;
    std::vector<s16> riders;
    for (int k = 0; k < 3; k++) {
        s16 w = make_waiting(FACE_BOARD);
        person_clear_route_and_teleport_to_vehicle(p, &things[w]);
        riders.push_back(w);
    }
    const u32 seed0 = lqSeed;
    EXPECT_EQ(train_unkn_st21_exit_func_1(p), 0);
    EXPECT_EQ(draws_between(seed0, lqSeed), 6);
    EXPECT_EQ(p->U.UVehicle.PassengerHead, 0);
    for (s16 q : riders) {
        const Thing &t = things[q];
        const s32 x = t.X >> 8, z = t.Z >> 8;
        EXPECT_GE(x, STATION_X + 768);
        EXPECT_LT(x, STATION_X + 1024);
        EXPECT_GE(z, LINE_Z0);
        EXPECT_LT(z, LINE_Z0 + 256);
        EXPECT_EQ(t.U.UPerson.OnFace, -FACE_EXIT);
        EXPECT_EQ(t.Flag & ((u32)TngF_InVehicle | (u32)VehPF_QUARTER_TURN | 0x4u), 0x4u);
        EXPECT_TRUE(t.U.UPerson.BoardBits & 0x80);
        const std::vector<s16> cell = chain(x >> 8, z >> 8);
        EXPECT_NE(std::find(cell.begin(), cell.end(), q), cell.end()) << "back on the map";
    }
    // A person put down never boards a train again.
    EXPECT_EQ(train_unkn_func_02(FACE_EXIT), 0);
}

TEST_F(Trains, RandomPointOfAFaceWrapsItsWeightedSumsAt16Bits)
{
    // The second and third corners lie 3000 east of the first: the x sum is
    // 3000 x 16 = 48000 whatever the draw, -17536 as a 16-bit value.
    for (int c = 1; c < 4; c++)
        points[faces4[FACE_EXIT].PointNo[c]].X = (s16)(points[faces4[FACE_EXIT].PointNo[0]].X + 3000);
    s32 x, z;
    set_xz_for_unkn3(FACE_EXIT, &x, &z);
    EXPECT_EQ(x, STATION_X + 768 + (-17536 >> 4));
}

TEST_F(Trains, UnknownStatesAreLoggedAndADestroyedTrackCrashesTheCarriage)
{
    make_line(3);
    s16 c = make_carriage(LINE_X, LINE_Z0, line[1]);
    Thing *p = &things[c];
    p->State = 22;
    process_train(p);
    EXPECT_TRUE(logged("KRVN: process_train: Shagged TRAIN " + std::to_string(c) + " state 22\n"));
    p->State = VehSt_TRAIN_RUN;
    things[line[1]].Flag |= BldF_Destroyed;
    process_train(p);
    EXPECT_EQ(p->State, VehSt_CRASHING);
    EXPECT_TRUE(p->Flag & TngF_Destroyed);
    EXPECT_EQ(p->U.UVehicle.ReqdSpeed, 0);
}

TEST_F(Trains, LevelStartRunsOnlyTheTrains)
{
    make_line(8);
    std::vector<s16> t = make_train();
    s16 car = make_carriage(LINE_X + 2000, LINE_Z0, 0);
    things[car].SubType = SubTT_VEH_GROUND;
    things[car].State = VehSt_PARKED_PARAL;
    const s32 z0 = things[t[0]].Z, car_x = things[car].X;
    preprogress_trains_turns(50);
    EXPECT_LT(things[t[0]].Z, z0 - (2000 << 8)) << "the engine ran north";
    EXPECT_EQ(things[car].X, car_x);
    EXPECT_EQ(things[car].State, VehSt_PARKED_PARAL);
}

// Broken data ------------------------------------------------------------------------

TEST_F(Trains, OnALineShorterThanSixPiecesTheReversalStopsAtTheFarEnd)
{
    make_line(3);
    s16 c = make_carriage(LINE_X, LINE_Z0 - PIECE * 2 + 100, line[2]);
    Thing *p = &things[c];
    p->Speed = 0;
    train_unkn_st18_func_2(p);
    EXPECT_EQ(p->State, VehSt_TRAIN_ARRIVED);
    EXPECT_EQ(p->U.UVehicle.TNode, line[0]) << "not 0: the carriage can run back";
    // And it does run back: three departures later it has reached the first piece.
    p->State = VehSt_TRAIN_RUN;
    for (int turn = 0; turn < 200 && p->State == VehSt_TRAIN_RUN; turn++)
        process_train(p);
    EXPECT_EQ(p->State, VehSt_TRAIN_ARRIVED);
    EXPECT_LT(std::abs((p->Z >> 8) - LINE_Z0), 512);
}

TEST_F(Trains, ATrackLinkThatIsNoBuildingCrashesTheCarriageWithALine)
{
    struct Row {
        const char *what;
        s16 link;   // piece 1's ChainNext
        int at;     // 0: the carriage advances to it, 1: the reversal walk meets it
    };
    make_line(4);
    s16 person = make_waiting(FACE_EXIT);
    const Row rows[] = {
        {"negative node", -7, 0},
        {"past the pool", 3000, 0},
        {"a person", person, 0},
        {"negative in the reversal walk", -9, 1},
    };
    for (const Row &r : rows) {
        things[line[1]].U.UObject.ChainLinkA = r.link;
        s16 c;
        if (r.at == 0) {
            c = make_carriage(LINE_X, LINE_Z0 - PIECE + 100, line[1]);
            things[c].Speed = 500;
            train_unkn_st18_func_2(&things[c]);
        } else {
            // Backward at the first piece: the reversal walks forward along the line.
            c = make_carriage(LINE_X, LINE_Z0 - 100, line[0]);
            things[c].Flag |= VehF_CHAIN_BACKWARD;
            things[c].Speed = 0;
            train_unkn_st18_func_1(&things[c]);
        }
        EXPECT_EQ(things[c].State, VehSt_CRASHING) << r.what;
        EXPECT_TRUE(things[c].Flag & TngF_Destroyed) << r.what;
        EXPECT_TRUE(things[c].U.UVehicle.TNode > 0 && things[things[c].U.UVehicle.TNode].Type == TT_BUILDING)
            << r.what << ": TNode stays a building";
        EXPECT_TRUE(logged("links to " + std::to_string(r.link) + ", not a building; the carriage crashes"))
            << r.what;
        things[line[1]].U.UObject.ChainLinkA = line[2];
    }
    // A TNode that names no thing at all (a save or level record).
    s16 c = make_carriage(LINE_X, LINE_Z0, -12);
    process_train(&things[c]);
    EXPECT_EQ(things[c].State, VehSt_CRASHING);
    EXPECT_TRUE(logged("runs to -12, not a thing; the carriage crashes"));
}

TEST_F(Trains, StationFacesOutOfRangeGiveNoBoardingOrUnloadingThereAndOneLine)
{
    struct Row {
        const char *what;
        int broken;   // 1 board face, 2 exit face, 3 walk header, 4 walk item, 5 the neighbour's header
    };
    for (const Row r : {Row{"board face", 1}, Row{"exit face", 2}, Row{"walk header", 3}, Row{"walk item", 4},
             Row{"neighbour's walk header", 5}}) {
        const size_t log_from = log_text().size();
        init_things();
        clear_mapwho_on_whole_map();
        next_local_mat = 1;
        make_line(6);
        const s16 end = line.back();
        if (r.broken == 1)
            things[end].U.UObject.StationFace1 = 900;
        if (r.broken == 2)
            things[end].U.UObject.StationFace2 = 5;
        faces4[FACE_BOARD].Dim = r.broken == 3 ? 7 : 1;
        items[1] = r.broken == 4 ? (s16)-3000 : (s16)-FACE_NEAR;
        faces4[FACE_NEAR].Dim = r.broken == 5 ? 300 : 2;
        s16 c = make_carriage(LINE_X, LINE_Z0 - PIECE * 5 + 100, end);
        Thing *p = &things[c];
        p->Speed = p->U.UVehicle.ReqdSpeed = 0;
        s16 rider = make_waiting(FACE_BOARD);
        person_clear_route_and_teleport_to_vehicle(p, &things[rider]);
        s16 waiting = make_waiting(FACE_BOARD);
        for (int turn = 0; turn < 5; turn++)
            process_train(p);
        EXPECT_EQ(p->State, VehSt_TRAIN_BOARD) << r.what;
        EXPECT_EQ(passengers(p), std::vector<s16>{rider}) << r.what << ": nobody unloaded or boarded";
        EXPECT_EQ(things[waiting].U.UPerson.OnFace, -FACE_BOARD) << r.what;
        const std::string log = log_text().substr(log_from);
        const std::string line_text = "KRVN: take_station_faces: Station of track Thing(" + std::to_string(end) + ")";
        EXPECT_NE(log.find(line_text), std::string::npos) << r.what << log;
        EXPECT_EQ(log.find(line_text), log.rfind(line_text)) << r.what << ": one line";
    }
}

// Determinism -----------------------------------------------------------------------------

TEST_F(Trains, ATrainWithBoardingRuns600TurnsTheSameTwice)
{
    struct Trace {
        std::vector<u32> checksums, seeds;
        s64 draws = 0;
        int boarded = 0, put_down = 0, arrivals = 0;
    };
    Trace runs[2];
    for (Trace &run : runs) {
        init_things();
        clear_mapwho_on_whole_map();
        next_local_mat = 1;
        samples.clear();
        gameturn = 0;
        const u32 seed0 = 0x5EED123u;
        lqSeed = seed0;
        make_line(8);
        std::vector<s16> t = make_train();
        std::vector<s16> waiting;
        for (s16 f : {FACE_BOARD, FACE_NEAR, FACE_FAR, FACE_NEAR})
            waiting.push_back(make_waiting(f));
        for (int turn = 0; turn < 600; turn++) {
            process_things();
            run.checksums.push_back(ingame.TurnChecksum);
            run.seeds.push_back(lqSeed);
            gameturn++;
        }
        run.draws = draws_between(seed0, lqSeed);
        for (s16 w : waiting) {
            run.put_down += (things[w].U.UPerson.BoardBits & 0x80) != 0;
            run.boarded += things[w].U.UPerson.OnFace != -FACE_BOARD && things[w].U.UPerson.OnFace != -FACE_NEAR
                && things[w].U.UPerson.OnFace != -FACE_FAR;
        }
        for (const std::string &s : samples)
            run.arrivals += s >= "225" && s <= "228";
    }
    EXPECT_EQ(runs[0].checksums, runs[1].checksums);
    EXPECT_EQ(runs[0].seeds, runs[1].seeds);
    EXPECT_EQ(runs[0].draws, runs[1].draws);
    EXPECT_EQ(runs[0].boarded, 4) << "everybody waiting boarded";
    EXPECT_EQ(runs[0].put_down, 4) << "and was put down at the other end";
    EXPECT_GE(runs[0].arrivals, 3) << "the train reached both ends and came back";
    EXPECT_EQ(runs[0].arrivals, runs[1].arrivals);
}
