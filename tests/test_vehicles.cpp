// Vehicles: state names and the per-turn dispatch, level vehicles and their
// turrets, damage and crashing, movement, collisions and the explosion.
#include "thing_world_fixture.h"
#include "vehpod.h"
#include "vehtank.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_records.h"
#include "enginprim.h"
#include "fx_primveh.h"
#include "matrix.h"
#include "memory_table.h"
#include "object_pools.h"
#include "bang.h"
#include "building.h"
#include "lqmaths.h"
#include "map.h"
#include "people.h"
#include "vehicle.h"

namespace {

// Every call the vehicle code makes to the outside, in order.
std::vector<std::string> calls;

// A free function with a shared list, because the hook lambdas capture nothing and could not reach
// a member of the fixture.
void rec(const std::string &s) { calls.push_back(s); }

// Each hook writes its name and the arguments the tests care about, so a test can compare both
// which calls were made and their order.
VehicleHooks recording_hooks()
{
    VehicleHooks h{};
    h.process_veh_ground = [](Thing *) { rec("veh_ground"); };
    h.process_train = [](Thing *) { rec("train"); };
    h.process_shuttle_pod = [](Thing *) { rec("pod"); };
    h.process_tank = [](Thing *) { rec("tank"); };
    h.process_tank_stationary = [](Thing *) { rec("tank_stationary"); };
    h.process_tank_turret = [](Thing *) { rec("turret"); };
    h.process_ship = [](Thing *) { rec("ship"); };
    h.process_mech = [](Thing *) { rec("mech"); };
    h.process_mech_stationary = [](Thing *) { rec("mech_stationary"); };
    h.process_mech_unknown1 = [](Thing *) { rec("mech_anim"); };
    h.unkn_path_func_001 = [](Thing *, u8 f) { rec("path_overlay " + std::to_string(f)); };
    h.init_mech_explode = [](Thing *) { rec("mech_explode"); };
    h.remove_locks = [](Thing *) { rec("remove_locks"); };
    h.swoosh_veh = [](Thing *) { rec("swoosh"); };
    h.bang_new4 = [](s32, FineHeight, s32, s32 type) { rec("bang " + std::to_string(type)); };
    // The owner is logged by slot number and a null owner as 0, so "shockwave 400 5000 0" is a
    // wave that nobody is blamed for.
    h.do_shockwave = [](s32, AltHeight, s32, s32 radius, s32 strength, Thing *p_owner) {
        rec("shockwave " + std::to_string(radius) + " " + std::to_string(strength) + " "
            + std::to_string(p_owner ? p_owner->SelfIndex : 0));
    };
    h.explode_thing_object = [](s16 t) { rec("explode_object " + std::to_string(t)); };
    h.FIRE_new = [](s32, EighthHeight, s32, u8 kind) { rec("fire " + std::to_string(kind)); };
    h.quick_crater = [](s32, s32, u32 size) { rec("crater " + std::to_string(size)); };
    // The figures after "sample" are the sample number, volume, pan, pitch, loop and type, in that
    // order.
    h.play_dist_sample = [](Thing *, s16 smp, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) -> SampleInfo * {
        rec("sample " + std::to_string(smp) + " " + std::to_string(vol) + " " + std::to_string(pan) + " "
            + std::to_string(pitch) + " " + std::to_string(loop) + " " + std::to_string(type));
        return nullptr;
    };
    h.stop_sample_using_heap = [](s16, s16 smp) { rec("stop_sample " + std::to_string(smp)); };
    // Leaving moves the vehicle's head on to the next passenger, as the explosion empties a
    // vehicle from its head. The result 0 means that the person got out and the next may follow.
    h.person_leave_vehicle = [](Thing *p_person, Thing *p_vehicle) -> s32 {
        rec("leave " + std::to_string(p_person->SelfIndex));
        if (p_vehicle->U.UVehicle.PassengerHead == p_person->SelfIndex)
            p_vehicle->U.UVehicle.PassengerHead = p_person->U.UPerson.LinkPassenger;
        return 0;
    };
    h.ASM_person_hit_by_car = [](Thing *p_person, Thing *) { rec("hit_person " + std::to_string(p_person->SelfIndex)); };
    // Reports that nothing is playing, so a sound that is first checked for is started again each
    // time.
    h.sample_playing = [](s16, s16) -> TqBool { return false; };
    return h;
}

std::vector<std::string> calls_starting(const std::string &prefix)
{
    // `rfind` with position 0 can only match at the start of the line, which makes it a test for
    // the prefix. The order of the calls is kept, and "bang" collects bangs of every type.
    std::vector<std::string> out;
    for (const std::string &c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

} // namespace

// The base for the vehicle tests: each starts with recording hooks, cleared matrices and eight
// traffic nodes of its own, and works on the global pools.
class Vehicles : public ThingWorld {
protected:
    std::vector<TrafficNode> nodes = std::vector<TrafficNode>(8);

    void SetUp() override
    {
        ThingWorld::SetUp();
        calls.clear();
        vehicle_hooks = recording_hooks();
        // A broken matrix is logged once per vehicle. Marks left by an earlier test would keep a
        // later one from seeing its line.
        vehicle_reset_fault_marks();
        std::memset(local_mats, 0, sizeof(local_mats));
        // Numbers are handed out from 1, and `make_vehicle` moves this counter on by one for each
        // vehicle.
        next_local_mat = 1;
        // The global pointer leads into a member of this fixture, so TearDown has to take it back
        // before the vector is gone.
        game_traffic_nodes = nodes.data();
        next_traffic_node = (u16)nodes.size();
    }

    void TearDown() override
    {
        // The recording hooks must not stay in place for tests of other fixtures.
        vehicle_hooks = vehicle_hooks_default;
        game_traffic_nodes = nullptr;
        next_traffic_node = 1;
        ThingWorld::TearDown();
    }

    TqBool logged(const std::string &s) const { return log_text().find(s) != std::string::npos; }

    // Empty pools, map cells and matrices for the next row of a table.
    void reset_world()
    {
        // Does not itself touch the hooks, the seed, the turn counter, the traffic nodes or the
        // map's heights; a test that depends on them sets them on its own.
        init_things();
        clear_mapwho_on_whole_map();
        next_local_mat = 1;
        calls.clear();
    }

    // A vehicle at a map point with its own matrix, facing its heading.
    s16 make_vehicle(u8 subtype, s32 mx, s32 mz, s16 heading = 0, s16 speed = 0, s16 radius = 100)
    {
        s16 i = make_thing(TT_VEHICLE, subtype, mx, mz);
        Thing *p = &things[i];
        // The slot number is stored in the thing itself, since the code under test is handed a
        // pointer and names things by index.
        p->SelfIndex = i;
        p->Radius = radius;
        p->Speed = speed;
        p->U.UVehicle.ReqdSpeed = speed;
        p->U.UVehicle.Heading = heading;
        p->Health = 1000;
        // Every vehicle uses up one matrix number. The table has room for 100, which is one reason
        // for long tables of rows to call `reset_world`.
        const u16 m = next_local_mat++;
        // The matrix is turned by the negated heading, so the two stay in step only if a test that
        // changes the heading lets the movement code rebuild the matrix.
        rotate_obj(0, (s16)-heading, 0, &local_mats[m]);
        p->U.UVehicle.MatrixIndex = m;
        return i;
    }

    // The radius of 20 enters the contact distances worked out in the tests on knocked-down
    // people.
    s16 make_person(s32 mx, s32 mz, s16 radius = 20)
    {
        s16 i = make_thing(TT_PERSON, 1, mx, mz);
        things[i].SelfIndex = i;
        things[i].Radius = radius;
        return i;
    }
};

// Names and queries -------------------------------------------------------------------

TEST_F(Vehicles, StateNamesPrintEveryStateAndNeverReadPastTheTable)
{
    struct Row {
        s16 state;
        const char *text;
    };
    // A state without a name prints its number in hex after UNKN_, so 15 gives F, 69 gives 45, and
    // -1 gives FFFF because it is taken as 16 bits. 82 and 83 lie on either side of the table's
    // end.
    const Row rows[] = {
        {0, "NONE_STATE(  )"}, {15, "UNKN_F(  )"}, {16, "UNKN_10(  )"}, {17, "WANDER(  )"}, {18, "UNKN_12(  )"},
        {69, "UNKN_45(  )"}, {82, "UNKN_52(  )"}, {83, "UNKN_53(  )"}, {-1, "UNKN_FFFF(  )"},
    };
    for (const Row &r : rows) {
        Thing t{};
        t.State = r.state;
        char buf[64];
        // The result is 2 for a named state and an unnamed one alike, so it says nothing about the
        // length of the text.
        EXPECT_EQ(snprint_vehicle_state(buf, sizeof(buf), &t), 2) << r.state;
        EXPECT_STREQ(buf, r.text) << r.state;
    }
    // A short buffer keeps its closing NUL.
    Thing t{};
    t.State = 17;
    char small[6];
    // The fill would show through if the closing NUL were missing: six bytes have room for five
    // letters of WANDER and the NUL.
    std::memset(small, 'x', sizeof(small));
    snprint_vehicle_state(small, sizeof(small), &t);
    EXPECT_STREQ(small, "WANDE");
    EXPECT_STREQ(vehicle_type_name(43), "VEHICLE");
    EXPECT_STREQ(vehicle_type_name(40), "VEH_GROUND");
    // Cut to 8 bits this number would be 51, the tank's, and would get that name.
    EXPECT_STREQ(vehicle_type_name(51 + 0x100), "VEHICLE") << "compared as 16 bits";
}

TEST_F(Vehicles, DestroyedMeansGoneOrNoLongerAVehicle)
{
    s16 car = make_vehicle(40, 1000, 1000);
    s16 person = make_person(1200, 1200);
    // Slot 0 and negative numbers name no vehicle, and the answer for them is false rather than a
    // look into the pool.
    EXPECT_FALSE(vehicle_is_destroyed(0));
    EXPECT_FALSE(vehicle_is_destroyed(-3));
    EXPECT_FALSE(vehicle_is_destroyed(car));
    // An index that now leads to another kind of thing means that the vehicle it stood for is
    // gone.
    EXPECT_TRUE(vehicle_is_destroyed(person));
    things[car].Flag |= TngF_Destroyed;
    EXPECT_TRUE(vehicle_is_destroyed(car));
}

// Dispatch ------------------------------------------------------------------------------

TEST_F(Vehicles, DispatchHandsEachKindToItsHandlers)
{
    struct Row {
        u8 subtype;
        s16 state;
        std::vector<std::string> expect;
    };
    // State 33 sends tanks and mechs to their standing handler and state 50 to the moving one. A
    // tank's turret follows in both cases, and even after the tank blew up in that turn; a mech
    // has its overlay before its handler and its animation after.
    const std::vector<Row> rows = {
        {29, 18, {"train"}},
        {29, 13, {}},
        {41, 0, {"pod"}},
        {50, 58, {"veh_ground"}},
        {40, 17, {"veh_ground"}},
        {43, 17, {"veh_ground"}},
        {51, 33, {"tank_stationary", "turret"}},
        {51, 50, {"tank", "turret"}},
        {51, 69, {"bang 10", "stop_sample 49", "remove_locks", "sample 37 127 100 100 0 3", "explode_object *",
                     "crater 2", "bang 15", "shockwave 400 5000 0", "turret"}},
        {54, 63, {"ship"}},
        {59, 33, {"path_overlay 0", "mech_stationary", "mech_anim"}},
        {59, 50, {"path_overlay 0", "mech", "mech_anim"}},
        {7, 17, {}},
    };
    for (const Row &r : rows) {
        reset_world();
        s16 v = make_vehicle(r.subtype, 1000, 1000);
        // The state is set after `make_vehicle`, which leaves it alone.
        things[v].State = r.state;
        process_vehicle(&things[v]);
        std::vector<std::string> expect = r.expect;
        // The slot number is not known when the table is written, so the star is replaced by the
        // slot the row's vehicle received.
        for (std::string &e : expect)
            if (e == "explode_object *")
                e = "explode_object " + std::to_string(v);
        EXPECT_EQ(calls, expect) << "subtype " << (int)r.subtype << " state " << r.state;
    }
}

TEST_F(Vehicles, TankInCrashStateExplodesIntoAWreck)
{
    s16 v = make_vehicle(51, 1000, 1000);
    things[v].State = 69;
    process_vehicle(&things[v]);
    // A wreck is the same slot with another type and state 13, so an index to the vehicle stays
    // valid but no longer leads to a vehicle.
    EXPECT_EQ(things[v].Type, TT_UNKN1);
    EXPECT_EQ(things[v].State, 13);
    // Map point 1000 lies in cell 3, since a cell is 256 units wide and 1000 / 256 is 3 and a
    // rest.
    EXPECT_TRUE(chain(3, 3).empty()) << "taken off the map cell";
}

TEST_F(Vehicles, BurningDrainsHealthAndCrashesTheSameTurn)
{
    s16 v = make_vehicle(40, 1000, 1000);
    Thing *p = &things[v];
    // Burning takes 16 a turn, so 10 becomes -6 in the first call and -22 in the second.
    p->Health = 10;
    p->Speed = 600;
    // The bit 0x1 has nothing to do with the fire; it is set to show that the burning code leaves
    // its neighbours alone.
    p->U.UVehicle.TrafficFlags = VehTF_BURNING | 0x1;
    gameturn = 3;
    const u32 seed = lqSeed;
    process_vehicle(p);
    EXPECT_EQ(p->Health, -6);
    EXPECT_EQ(p->State, 69);
    EXPECT_TRUE(p->Flag & TngF_Destroyed);
    // The start of a crash halves the wanted speed, here from 600 to 300.
    EXPECT_EQ(p->U.UVehicle.ReqdSpeed, 300);
    EXPECT_EQ(lqSeed, seed) << "no draw off the eighth turns";
    // The bang comes before the handler's entry: the crash has begun by the time the vehicle is
    // handed on in the same turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"bang 95", "veh_ground"}));
    // Crashing already: the next drain changes nothing more.
    calls.clear();
    gameturn = 8;
    process_vehicle(p);
    EXPECT_EQ(p->Health, -22);
    EXPECT_EQ(calls, (std::vector<std::string>{"veh_ground"}));
    // The expression is one step of the random generator, so equality means that exactly one
    // number was drawn.
    EXPECT_EQ(lqSeed, seed * 0xBB40E62Du + 53596u) << "one draw on an eighth turn";
    EXPECT_TRUE(p->U.UVehicle.TrafficFlags & 0x1) << "other bits stay";
}

TEST_F(Vehicles, AttackerIsClearedEachTurnWhileIntact)
{
    s16 v = make_vehicle(40, 1000, 1000);
    // 77 is just a recognisable number, used to see whether the field is cleared or kept.
    things[v].RelatedThing = 77;
    things[v].U.UVehicle.HitTimer = 2;
    process_vehicle(&things[v]);
    EXPECT_EQ(things[v].RelatedThing, 0);
    EXPECT_EQ(things[v].U.UVehicle.HitTimer, 1);
    things[v].RelatedThing = 77;
    things[v].Flag |= TngF_Destroyed;
    process_vehicle(&things[v]);
    // After destruction the field names the destroyer, whom the explosion later needs as the owner
    // of its shock wave, so the clearing has to stop.
    EXPECT_EQ(things[v].RelatedThing, 77);
}

TEST_F(Vehicles, PassengerChainsThatLoopAreCut)
{
    s16 v = make_vehicle(40, 1000, 1000);
    s16 a = make_person(500, 500), b = make_person(600, 600);
    things[v].U.UVehicle.PassengerHead = a;
    things[a].U.UPerson.LinkPassenger = b;
    things[b].U.UPerson.LinkPassenger = a;
    // The chain goes a, b, a and so on without an end. The count gives up at 1000, so a result of
    // 1000 stands for a broken chain, not for a real number of passengers.
    EXPECT_EQ(veh_passenger_count(&things[v]), 1000);
    // The walk that places the passengers is bounded as well, and both people still get the
    // vehicle's position.
    set_passengers_location(&things[v]);
    EXPECT_EQ(things[a].X, things[v].X);
    EXPECT_EQ(things[b].Z, things[v].Z);
    // A chain leading out of the pool stops there.
    things[b].U.UPerson.LinkPassenger = 4000;
    EXPECT_EQ(veh_passenger_count(&things[v]), 2);
    // A negative link ends the chain just as one beyond the pool does: the two people before it
    // are counted, and nothing is read through it.
    things[b].U.UPerson.LinkPassenger = -7;
    set_passengers_location(&things[v]);
    EXPECT_EQ(veh_passenger_count(&things[v]), 2);
}

// Level vehicles and turrets -------------------------------------------------------------

class VehicleTurrets : public Vehicles, protected ObjectPools {
protected:
    // Mounting a gun copies a template object, so these tests need the object pools and a loaded
    // set of templates on top of the vehicle world.
    void SetUp() override
    {
        Vehicles::SetUp();
        give_objects({64, 2000, 1000, 1000, 1000, 500, 500});
        give_prims();
        unkn2_pos_x = unkn2_pos_y = unkn2_pos_z = 64;
        // Template n is a box n + 10 wide: the copy tells its template.
        FxPrimFile f;
        f.unknprop01 = 0;
        f.floor_textures.push_back(FloorTexture{});
        f.face_textures.push_back(FaceTexture{});
        // The 32 boxes differ only in their first size, n + 10, which `object_template` turns back
        // into n. Template 19, for example, is 29 wide.
        for (u16 n = 0; n <= 31; n++)
            fx_prim_add_box(f, (s16)(n + 10), 20, 60, 0, 0);
        // The templates go through the real parser as the bytes of a file rather than being
        // written into the pools by hand.
        FxBytes b = fx_primveh_bytes(f);
        ASSERT_EQ(primveh_parse(b, "qdata/primveh.obj"), 1);
    }

    void TearDown() override
    {
        // The pools and their pointers are cleared before the base class takes down the world, so
        // a later test cannot reach objects made here.
        reset_memory_table();
        game_objects = nullptr;
        game_object_points = nullptr;
        game_object_faces3 = nullptr;
        game_object_faces4 = nullptr;
        game_normals = nullptr;
        game_face_textures = nullptr;
        game_anim_tmaps = nullptr;
        Vehicles::TearDown();
    }

    // The template an object was copied from (its half width - 10).
    s32 object_template(u16 obj) const
    {
        const Object &o = game_objects[obj];
        // The second point of the box lies at its positive half width, so an X of 29 means
        // template 19.
        return game_object_points[o.StartPoint + 1].X - 10;
    }
};

TEST_F(VehicleTurrets, ArmedModelsBecomeTanksWithATurretThing)
{
    struct Row {
        s16 model;
        s32 tpl;
        s32 y;
    };
    // The template's number is the model's plus one: 18 takes 19, 26 takes 27 and 29 takes 30.
    const Row rows[] = {{18, 19, 10240}, {26, 27, 7680}, {29, 30, 7680}};
    for (const Row &r : rows) {
        // A heading other than 0 gives the vehicle a matrix that is not the plain one, so the
        // comparison of the two matrices further down means something.
        s16 v = make_vehicle(40, 3000, 4000, 300);
        Thing *p = &things[v];
        set_thing_fine_y(p, FineHeight(512));
        // Nonzero wobble values, so that it shows when `veh_add` clears them.
        p->U.UVehicle.WobbleAngle = 9;
        p->U.UVehicle.WobbleSpeed = 9;
        const u16 vmat = p->U.UVehicle.MatrixIndex;
        // The number the gun's matrix must get, noted before the call takes it.
        const u16 m = next_local_mat;
        veh_add(p, r.model);
        EXPECT_EQ(p->SubType, SubTT_VEH_TANK) << r.model;
        EXPECT_EQ(p->U.UVehicle.WobbleAngle, 0);
        EXPECT_EQ(p->U.UVehicle.WobbleSpeed, 0);
        const s16 gun = vehicle_turret(p);
        ASSERT_GT(gun, 0) << r.model;
        const Thing &t = things[gun];
        EXPECT_EQ(t.Type, TT_VEH_TURRET);
        EXPECT_EQ(t.SelfIndex, gun);
        // The gun's thing stays at X and Z 0 while its drawn object gets the vehicle's map
        // position, checked below. Code that wants the gun's place must not read it from this
        // thing.
        EXPECT_EQ(t.X, 0);
        EXPECT_EQ(t.Z, 0);
        EXPECT_EQ(thing_fine_y(&t).raw(), r.y) << r.model;
        EXPECT_EQ(t.StartFrame, (u16)r.model);
        EXPECT_EQ(t.U.UVehicle.MatrixIndex, m);
        EXPECT_EQ(next_local_mat, m + 1);
        // The gun starts with a copy of the vehicle's matrix and so points the same way, but from
        // then on it turns on its own.
        EXPECT_EQ(std::memcmp(&local_mats[m], &local_mats[vmat], sizeof(LocalMat)), 0);
        const s16 obj = t.U.UVehicle.ObjectIndex;
        ASSERT_GT(obj, 0);
        EXPECT_EQ(object_template((u16)obj), r.tpl) << r.model;
        // Thing and object refer to each other: the thing by `ObjectIndex`, the object by
        // `ThingIndex`.
        EXPECT_EQ(game_objects[obj].ThingIndex, gun);
        EXPECT_EQ(game_objects[obj].MapX, 3000);
        EXPECT_FALSE(on_mapwho(&t)) << "a turret is not on the map";
    }
    s16 plain = make_vehicle(40, 3000, 4000);
    // A model without a gun takes the same path, keeps its kind and logs nothing, so an unarmed
    // result alone is no error.
    veh_add(&things[plain], 1);
    EXPECT_EQ(things[plain].SubType, 40);
    EXPECT_EQ(vehicle_turret(&things[plain]), 0);
    EXPECT_FALSE(logged("KRVN: veh_add"));
}

TEST_F(VehicleTurrets, TheLastMatrixArmsOneMoreTankThenTheNextStaysUnarmed)
{
    s16 a = make_vehicle(40, 3000, 4000);
    s16 b = make_vehicle(40, 3500, 4000);
    // The table holds the numbers 0 to 99, so one matrix is left for two vehicles that both want a
    // gun.
    next_local_mat = 99;
    veh_add(&things[a], 18);
    EXPECT_EQ(things[a].SubType, SubTT_VEH_TANK);
    EXPECT_EQ(things[vehicle_turret(&things[a])].U.UVehicle.MatrixIndex, 99);
    EXPECT_EQ(next_local_mat, 100);
    // Noted to show that the lack of a matrix is found before a thing is taken from the pool;
    // otherwise a refused gun would leave a used slot behind.
    const u16 used = things_used;
    veh_add(&things[b], 18);
    // The kind changes only when the gun is really mounted. A tank without a turret would
    // otherwise come out of the failure.
    EXPECT_EQ(things[b].SubType, 40) << "keeps its kind";
    EXPECT_EQ(vehicle_turret(&things[b]), 0);
    EXPECT_EQ(next_local_mat, 100);
    EXPECT_EQ(things_used, used) << "no slot taken";
    EXPECT_TRUE(logged("KRVN: veh_add: No room for more than 100 matrices"));
}

TEST_F(VehicleTurrets, BrokenMatrixOrFullPoolLeavesTheVehicleUnarmed)
{
    s16 a = make_vehicle(40, 3000, 4000);
    // The gun's matrix is a copy of the vehicle's own, so an index that is not in use has to stop
    // the mounting before anything is copied.
    things[a].U.UVehicle.MatrixIndex = 77; // beyond the matrices in use
    veh_add(&things[a], 18);
    EXPECT_EQ(things[a].SubType, 40);
    EXPECT_EQ(vehicle_turret(&things[a]), 0);
    EXPECT_TRUE(logged("matrix 77 not below"));

    s16 b = make_vehicle(40, 3200, 4000);
    // Takes slots until the pool answers 0, its sign for having none left.
    while (get_new_thing() != 0) {
    }
    const u16 m = next_local_mat;
    veh_add(&things[b], 26);
    EXPECT_EQ(things[b].SubType, 40);
    // With no slot for the gun, no matrix number is used up either, so a failed attempt costs
    // nothing.
    EXPECT_EQ(next_local_mat, m);
    EXPECT_TRUE(logged("KRVN: veh_add: No thing slots for mounted gun"));
}

TEST_F(VehicleTurrets, ATurretWithoutAnObjectWritesNothingIntoObjectZero)
{
    // Model 18 wants template 19, which now lies past the end of the loaded templates.
    next_prim_object = 10; // the turret template is gone
    game_objects[0].ThingIndex = 0;
    const u16 nrml = next_normal;
    s16 v = make_vehicle(40, 3000, 4000);
    veh_add(&things[v], 18);
    const s16 gun = vehicle_turret(&things[v]);
    // The gun is mounted all the same; it merely has nothing to draw.
    ASSERT_GT(gun, 0);
    // An object index of 0 means none. Linking the gun back through it would write into object 0,
    // and the checks below show that this entry and the normals stay untouched.
    EXPECT_EQ(things[gun].U.UVehicle.ObjectIndex, 0);
    EXPECT_EQ(game_objects[0].ThingIndex, 0);
    EXPECT_EQ(next_normal, nrml);
}

// Damage and crashing ------------------------------------------------------------------------

TEST_F(Vehicles, BulletDamageDependsOnKindAndDamageType)
{
    struct Row {
        u8 subtype;
        s16 health, damage;
        u16 kind;
        s16 result, health_after;
    };
    // Kind 3 takes half of the damage and kinds 1 and 7 a quarter: 60 gives 30 or 15. A tank
    // halves that again, 60 / 8 giving 7 with the fraction dropped, and a mech takes an eighth of
    // kind 3, 100 giving 12.
    const Row rows[] = {
        {40, 100, 60, 3, 30, 70},
        {40, 100, 60, 7, 15, 85},
        {40, 100, 60, 1, 15, 85},
        {51, 100, 60, 1, 7, 93},
        {51, 100, 60, 3, 15, 85},
        {59, 100, 100, 3, 12, 88},
    };
    for (const Row &r : rows) {
        calls.clear();
        s16 v = make_vehicle(r.subtype, 1000, 1000);
        things[v].Health = r.health;
        // The result is the damage that really reached the vehicle, the same amount by which its
        // health fell.
        EXPECT_EQ(vehicle_hit_by_bullet(&things[v], r.damage, 0, 0, 0, 0, r.kind), r.result) << (int)r.subtype;
        EXPECT_EQ(things[v].Health, r.health_after);
        // Every hit restarts the timer at 5, from which `process_vehicle` counts down by one a
        // turn.
        EXPECT_EQ(things[v].U.UVehicle.HitTimer, 5);
        EXPECT_TRUE(things[v].Flag & VehF_HIT);
        EXPECT_EQ(calls, (std::vector<std::string>{"sample 65 127 64 100 0 1"}));
    }
}

TEST_F(Vehicles, AKillingHitCountsOnlyWhatHealthAbsorbed)
{
    s16 shooter = make_person(900, 900);
    s16 mech = make_vehicle(59, 1000, 1000);
    // Kind 3 would take 12 of the 100 from a mech, but only 5 are left, so 5 is what the call
    // returns.
    things[mech].Health = 5;
    EXPECT_EQ(vehicle_hit_by_bullet(&things[mech], 100, 0, 0, 0, shooter, 3), 5);
    EXPECT_EQ(things[mech].RelatedThing, shooter);
    EXPECT_TRUE(things[mech].Flag & TngF_Destroyed);
    // A mech blows up within the hit itself; there is no crash to follow as there is for the car
    // below.
    EXPECT_EQ(calls.back(), "mech_explode");

    calls.clear();
    s16 car = make_vehicle(40, 2000, 2000, 0, 800);
    things[car].Health = 10;
    // Half of 100 would be 50, cut down to the 10 of health the car had.
    EXPECT_EQ(vehicle_hit_by_bullet(&things[car], 100, 0, 0, 0, shooter, 3), 10);
    EXPECT_TRUE(things[car].Flag & TngF_Destroyed);
    EXPECT_EQ(things[car].State, 69);
    // Starting to crash halves the wanted speed, from 800 to 400.
    EXPECT_EQ(things[car].U.UVehicle.ReqdSpeed, 400);
    EXPECT_EQ(things[car].VY, 0);
    // The order is the sound of the hit, then the bang of the starting crash, then the crash's own
    // sample.
    EXPECT_EQ(calls, (std::vector<std::string>{"sample 65 127 64 100 0 1", "bang 95", "sample 95 127 64 100 0 1"}));
    calls.clear();
    // A destroyed vehicle takes no further damage and makes no sound, so further hits cannot start
    // a second crash or name another destroyer.
    EXPECT_EQ(vehicle_hit_by_bullet(&things[car], 100, 0, 0, 0, shooter, 3), 0) << "already destroyed";
    EXPECT_TRUE(calls.empty());
}

TEST_F(Vehicles, CrashingCarriageMarksOnlyAnIntactTrackBuilding)
{
    // For a carriage `TNode` holds the slot of the track building it runs on, and a crash there
    // asks that building to collapse.
    s16 track = make_thing(TT_BUILDING, 28, 600, 600);
    s16 gone = make_thing(TT_BUILDING, 28, 700, 600);
    things[gone].Flag |= TngF_Destroyed;
    s16 person = make_person(800, 600);
    struct Row {
        s16 tnode;
        s16 marked; // the slot that gets the collapse mark, 0 none
    };
    // Only the first row names an intact building. The others are a destroyed building, a person,
    // a negative number, one beyond the pool and 0, and in none of them may a mark be set.
    const Row rows[] = {{track, track}, {gone, 0}, {person, 0}, {-3, 0}, {5000, 0}, {0, 0}};
    for (const Row &r : rows) {
        // The rows share these three things, so a mark from the row before has to be taken off
        // first.
        for (s16 i : {track, gone, person})
            things[i].Flag &= ~BldF_CollapseReq;
        s16 c = make_vehicle(29, 1000, 1000);
        things[c].U.UVehicle.TNode = r.tnode;
        start_crashing(&things[c]);
        EXPECT_EQ(things[c].State, 69);
        // Looks at all three slots, so that a mark set on the wrong thing is noticed too.
        for (s16 i : {track, gone, person})
            EXPECT_EQ((things[i].Flag & BldF_CollapseReq) != 0, i == r.marked) << r.tnode << " " << i;
    }
}

TEST_F(Vehicles, StartCrashingIsIdempotentAndMechsGoStraightToWrecks)
{
    s16 car = make_vehicle(40, 1000, 1000, 0, 500);
    start_crashing(&things[car]);
    // An odd value planted between the two calls: a second start that took effect would halve 17
    // to 8.
    things[car].U.UVehicle.ReqdSpeed = 17;
    start_crashing(&things[car]);
    EXPECT_EQ(things[car].U.UVehicle.ReqdSpeed, 17);
    EXPECT_EQ(calls_starting("bang").size(), 1u);
    s16 mech = make_vehicle(59, 1000, 1000);
    calls.clear();
    start_crashing(&things[mech]);
    // The mech skips state 69 and is a wreck, state 13, as soon as the call returns.
    EXPECT_EQ(things[mech].State, 13);
    EXPECT_TRUE(things[mech].Flag & TngF_Destroyed);
    EXPECT_EQ(calls, (std::vector<std::string>{"mech_explode"}));
}

namespace {

// Sets a seed whose next draw gives no jolt (or a jolt).
void seed_for_jolt(TqBool jolt)
{
    // Tries the seeds from 1 upwards. A jolt needs a draw whose low four bits are 0, one chance in
    // 16, so a fitting seed turns up quickly.
    for (u32 s = 1;; s++) {
        lqSeed = s;
        const TqBool j = (LqRandomAnyShort() & 15) == 0;
        // The trial draw moved the generator on, so the seed is put back: the next draw made by
        // the crash code is then the very one just looked at.
        lqSeed = s;
        if (j == jolt)
            return;
    }
}

} // namespace

TEST_F(Vehicles, CrashingFlyerExplodesBelowItsRadiusAboveGround)
{
    // Flat ground at 0: a flyer of radius 100 hits below (0 + 1206) x 8.
    struct Row {
        s32 y;
        s32 result;
    };
    // 1206 x 8 is 9648. At that height the flyer goes on and the result is 1; one unit lower it
    // explodes and the result is 0. Its height 9647 goes down to 1205 and back up to 9640.
    const Row rows[] = {{9648, 1}, {9647, 0}};
    for (const Row &r : rows) {
        reset_world();
        s16 v = make_vehicle(50, 2000, 2000);
        things[v].State = 69;
        set_thing_fine_y(&things[v], FineHeight(r.y));
        // Without a jolt the step depends on the given height alone and not on chance.
        seed_for_jolt(false);
        gameturn = 2;
        EXPECT_EQ(process_my_crashing_vehicle(&things[v]), r.result) << r.y;
        // On impact the height went to the normal unit and back.
        EXPECT_EQ(thing_fine_y(&things[v]).raw(), r.result ? r.y : (r.y >> 3) << 3) << "height given back in the caller's unit";
        // The result and the type have to agree: a result of 0 tells the caller that the slot now
        // holds a wreck.
        EXPECT_EQ(things[v].Type, r.result ? TT_VEHICLE : TT_UNKN1);
    }
}

TEST_F(Vehicles, CrashAnglesStopAtZeroAndRoadCarsLeaveFire)
{
    s16 v = make_vehicle(40, 2000, 2000);
    Thing *p = &things[v];
    p->State = 69;
    // Far above the ground, so the step is one of flying on and not of impact.
    set_thing_fine_y(p, FineHeight(80000));
    // Three small negative angles. Each is brought back towards level and ends at 0 instead of
    // swinging over to the other side.
    p->U.UVehicle.Pitch = -20;
    p->U.UVehicle.Heading = -3;
    p->U.UVehicle.Bank = -50;
    seed_for_jolt(false);
    gameturn = 1;
    EXPECT_EQ(process_my_crashing_vehicle(p), 1);
    EXPECT_EQ(p->U.UVehicle.Pitch, 0);
    EXPECT_EQ(p->U.UVehicle.Heading, 0);
    EXPECT_EQ(p->U.UVehicle.Bank, 0);
    // One turn of falling from rest takes 128 off the vertical speed.
    EXPECT_EQ(p->VY, -128);
    EXPECT_EQ(calls, (std::vector<std::string>{"bang 53", "fire 5"}));
    calls.clear();
    seed_for_jolt(false);
    gameturn = 2;
    process_my_crashing_vehicle(p);
    EXPECT_TRUE(calls.empty()) << "smoke and fire every second turn";
    // A jolt: five draws after the first; a road car's heading and bank
    // jolts stay within half a flyer's.
    seed_for_jolt(true);
    // Taken after the seed was chosen, so the steps counted below start with the draw that decides
    // on the jolt.
    const u32 s0 = lqSeed;
    p->U.UVehicle.Heading = 1000;
    p->U.UVehicle.Bank = 1000;
    p->VY = 0;
    process_my_crashing_vehicle(p);
    u32 s = s0;
    // Six steps: the deciding draw and five for the jolt itself. An extra or missing draw would
    // shift every later random number in the game.
    for (int i = 0; i < 6; i++)
        s = s * 0xBB40E62Du + 53596u;
    EXPECT_EQ(lqSeed, s);
    // The heading starts at 1000, far from the point where it wraps, so a plain difference
    // measures the jolt.
    EXPECT_LE(std::abs(p->U.UVehicle.Heading - 1000), 31);
    EXPECT_EQ(calls_starting("bang 100").size(), 1u);
}

TEST_F(Vehicles, CrashImpactAtTheBorderOrBesideABuildingReadsNoCellOffTheMap)
{
    struct Row {
        s32 x, z;
        TqBool column_beside;
        s32 result;
    };
    // A tile is 0x10000 wide: the first row stands half a tile from the edge, the second on the
    // last tile, 127, and the last two on tile 64 in the middle.
    const Row rows[] = {
        {0x8000, 0x200000, false, 0},   // within a tile of the edge
        {0x7F8000, 0x7F8000, false, 0}, // the far corner
        {0x400000, 0x400000, true, 0},  // a building next door
        {0x400000, 0x400000, false, 1},
    };
    for (const Row &r : rows) {
        reset_world();
        // Clears the columns of the whole map, so that the one building a row asks for is the only
        // one there is.
        for (auto &c : map)
            c.ColumnHead = 0;
        s16 v = make_vehicle(50, 2000, 2000);
        Thing *p = &things[v];
        p->X = r.x;
        p->Z = r.z;
        p->State = 69;
        // So high that the ground plays no part; an ending can come only from the border or the
        // building.
        set_thing_fine_y(p, FineHeight(1 << 20));
        // Puts the building one tile east of the flyer, not under it, so the crash code must look
        // at neighbouring cells as well.
        if (r.column_beside)
            map_element((r.x >> 16) + 1, r.z >> 16)->ColumnHead = 1;
        seed_for_jolt(false);
        EXPECT_EQ(process_my_crashing_vehicle(p), r.result) << r.x;
    }
}

// Movement -------------------------------------------------------------------------------------

TEST_F(Vehicles, MatrixAndVelocityFollowHeadingBankAndPitch)
{
    struct Row {
        s16 heading, bank, pitch;
        u8 subtype;
        s32 m0, m1, m2, m5, m8;
        s32 vx, vy, vz;
    };
    // Speed 1024; the bank equals the turn rate, which turns the heading by
    // an eighth of it this turn. With a pitch the velocity turns once and
    // the drawn matrix twice.
    const Row rows[] = {
        {0, 0, 0, 40, 16384, 0, 0, 0, 16384, 0, 0, -16384},
        {512, 0, 0, 40, 0, 0, -16384, 0, 0, 16384, 0, 0},
        {1024, 0, 0, 40, -16384, 0, 0, 0, -16384, 0, 0, 16384},
        {0, 256, 0, 40, 15136, 6270, 0, 0, 16384, 0, 0, -16384},
        {512, 0, 64, 29, 0, 4584, -15728, 4585, 0, 16218, -2316, 0},
        {512, 0, 64, 40, 0, 4584, -15728, 4585, 0, 16218, 0, 0},
    };
    for (const Row &r : rows) {
        reset_world();
        // Starts an eighth of the turn rate short of the row's heading. With a rate of 256 that is
        // -32, wrapped to 2016, and the turn made by the call brings it to 2048, which is 0.
        s16 v = make_vehicle(r.subtype, 2000, 2000, (s16)((r.heading - (r.bank >> 3)) & 0x7FF), 1024);
        Thing *p = &things[v];
        p->U.UVehicle.TurnRate = r.bank;
        p->U.UVehicle.Bank = r.bank;
        p->U.UVehicle.Pitch = r.pitch;
        move_vehicle(p);
        // In the matrix 16384 stands for 1. The row with 256 rolls it by 22.5 degrees, 16384 x cos
        // giving 15136 and 16384 x sin giving 6270.
        const LocalMat &m = local_mats[p->U.UVehicle.MatrixIndex];
        EXPECT_EQ(p->U.UVehicle.Heading, r.heading);
        EXPECT_EQ(m.R[0][0], r.m0) << r.heading << "/" << r.bank << "/" << r.pitch;
        EXPECT_EQ(m.R[0][1], r.m1) << r.heading << "/" << r.bank << "/" << r.pitch;
        EXPECT_EQ(m.R[0][2], r.m2) << r.heading << "/" << r.bank << "/" << r.pitch;
        EXPECT_EQ(m.R[1][2], r.m5) << r.heading << "/" << r.bank << "/" << r.pitch;
        EXPECT_EQ(m.R[2][2], r.m8) << r.heading << "/" << r.bank << "/" << r.pitch;
        EXPECT_EQ(p->VX, r.vx);
        // The last two rows have the same angles and the same matrix, but the carriage, 29, gets a
        // vertical speed of -2316 while the road car, 40, keeps 0.
        EXPECT_EQ(p->VY, r.vy);
        EXPECT_EQ(p->VZ, r.vz);
        // The velocity is added to the position as it is: a speed of 1024 gives 16384 a turn,
        // which is 64 map units.
        EXPECT_EQ(p->X, (2000 << 8) + r.vx);
        EXPECT_EQ(p->Z, (2000 << 8) + r.vz);
    }
}

TEST_F(Vehicles, BankFollowsTheTurnRateInSteps)
{
    struct Row {
        s16 bank, turn, expect;
    };
    // Without a turn a bank of up to 50 is left as it is. A larger one moves by at most 100 and
    // stops at its goal: 300 goes to 200, but 60 goes to 0 and not past it.
    const Row rows[] = {{0, 200, 100}, {300, 0, 200}, {60, 0, 0}, {-60, 0, 0}, {40, 0, 40}, {50, 0, 50}};
    for (const Row &r : rows) {
        s16 v = make_vehicle(50, 2000, 2000);
        things[v].State = 58;
        things[v].U.UVehicle.Bank = r.bank;
        things[v].U.UVehicle.TurnRate = r.turn;
        move_flying_vehicle(&things[v]);
        EXPECT_EQ(things[v].U.UVehicle.Bank, r.expect) << r.bank << " " << r.turn;
    }
    // A train does not bank; a crash keeps its bank.
    s16 t = make_vehicle(29, 2000, 2000);
    things[t].U.UVehicle.Bank = 300;
    move_vehicle(&things[t]);
    // The train's bank is set to 0 at once, not in steps.
    EXPECT_EQ(things[t].U.UVehicle.Bank, 0);
    s16 c = make_vehicle(50, 2000, 2000);
    // State 69 is the crash, where the bank belongs to the tumbling and must not be drawn back
    // towards the turn rate.
    things[c].State = 69;
    things[c].U.UVehicle.Bank = 300;
    move_flying_vehicle(&things[c]);
    EXPECT_EQ(things[c].U.UVehicle.Bank, 300);
}

TEST_F(Vehicles, HeadingWrapsAndKerbStepsMoveSideways)
{
    // The turn adds an eighth of 80, so 2040 becomes 2050, and a full circle of 2048 leaves 2.
    s16 v = make_vehicle(40, 2000, 2000, 2040);
    Thing *p = &things[v];
    p->U.UVehicle.TurnRate = 80;
    move_vehicle(p);
    EXPECT_EQ(p->U.UVehicle.Heading, 2);

    struct Row {
        s16 state;
        u16 flags;
        s32 dx;
    };
    // The vehicles stand still, so any VX comes from the kerb step: `SideDX` times 32, here 96,
    // with the sign reversed for state 56. The wait flag or another state leaves it at 0.
    const Row rows[] = {{54, 0, 3 * 32}, {56, 0, -3 * 32}, {56, VehTF_WAIT_PULL_OUT, 0}, {17, 0, 0}};
    for (const Row &r : rows) {
        s16 k = make_vehicle(40, 2000, 2000);
        things[k].State = r.state;
        things[k].U.UVehicle.TrafficFlags = r.flags;
        things[k].U.UVehicle.SideDX = 3;
        move_vehicle(&things[k]);
        EXPECT_EQ(things[k].VX, r.dx) << r.state;
    }
}

TEST_F(Vehicles, WobbleAddsToAFlyersBankAndDies)
{
    s16 v = make_vehicle(50, 2000, 2000);
    Thing *p = &things[v];
    p->State = 58;
    // The wobble angle carries 16 extra bits, so 0x80000 adds 8 to the bank.
    p->U.UVehicle.WobbleAngle = 0x80000;
    p->U.UVehicle.WobbleSpeed = 0;
    move_flying_vehicle(p);
    EXPECT_EQ(p->U.UVehicle.Bank, 8);
    // The speed was still 0 when it was added to the angle, so the angle changes only from the
    // next turn on.
    EXPECT_EQ(p->U.UVehicle.WobbleAngle, 0x80000);
    const s32 sp = -(0x80000 >> 4);
    // The pull back is a sixteenth of the angle, -32768, and a 64th of the speed is then lost
    // again, leaving -32256. That loss is what lets the wobble die out.
    EXPECT_EQ(p->U.UVehicle.WobbleSpeed, sp - (sp >> 6));
}

TEST_F(Vehicles, PassingSoundEveryFourthTurn)
{
    s16 v = make_vehicle(40, 2000, 2000);
    int swooshes = 0;
    for (gameturn = 0; gameturn < 16; gameturn++) {
        calls.clear();
        move_vehicle(&things[v]);
        if (!calls_starting("swoosh").empty()) {
            swooshes++;
            // The slot number enters the sum, so vehicles in neighbouring slots make their sound
            // on different turns.
            EXPECT_EQ((v + gameturn) & 3, 0u);
        }
    }
    // Sixteen turns in a row contain four multiples of 4, whatever slot the vehicle got.
    EXPECT_EQ(swooshes, 4);
}

// Collisions ------------------------------------------------------------------------------------

TEST_F(Vehicles, NoseToNoseTheSmallerIndexStops)
{
    s16 a = make_vehicle(40, 1000, 1100, 0, 0);   // facing -Z
    s16 b = make_vehicle(40, 1000, 900, 1024, 0); // facing +Z
    // The outcome depends on which slot is smaller, so the test makes sure of the order before
    // relying on it.
    ASSERT_LT(a, b);
    things[a].U.UVehicle.ReqdSpeed = things[b].U.UVehicle.ReqdSpeed = 500;
    // The two stand 200 apart, facing each other. Only the smaller index gives way; if both did,
    // neither would clear the road for the other.
    EXPECT_EQ(check_vehicle_col(&things[a]), 1);
    // Substate 3 together with a wanted speed of 0 marks a vehicle held up by another.
    EXPECT_EQ(things[a].SubState, 3);
    EXPECT_EQ(things[a].U.UVehicle.ReqdSpeed, 0);
    EXPECT_EQ(check_vehicle_col(&things[b]), 0);
    EXPECT_EQ(things[b].SubState, 0);
    EXPECT_EQ(things[b].U.UVehicle.ReqdSpeed, 500);
    // Turning hard, nothing stops it.
    things[a].SubState = 0;
    // A turn rate of 21 is just over the limit, as the rows with -20 and 21 in the test on people
    // show.
    things[a].U.UVehicle.TurnRate = 21;
    EXPECT_EQ(check_vehicle_col(&things[a]), 0);
    EXPECT_EQ(things[a].SubState, 0);
    // A parked car is not in the way.
    things[a].U.UVehicle.TurnRate = 0;
    // The flag is set on the vehicle that is met, b, and takes it out of a's test.
    things[b].Flag |= VehF_OFF_TRAFFIC;
    EXPECT_EQ(check_vehicle_col(&things[a]), 0);
}

TEST_F(Vehicles, AVehicleWaitingForTheOneBehindLetsItThrough)
{
    // A drives up behind B (both facing -Z); B waits at its node.
    struct Row {
        s16 lock_thing; // 0: A
        s16 a_tnode;
        u16 b_flags;
        s32 stops;
    };
    // A passes in two cases: B claims its next node while that node is locked for A and A is
    // heading for it too, or B still holds its old node. A lock for another thing, another node
    // for A, or no claim by B leaves A standing.
    const Row rows[] = {
        {0, -2, VehTF_CLAIM_NEXT_NODE, 0},
        {99, -2, VehTF_CLAIM_NEXT_NODE, 1},
        {0, -3, VehTF_CLAIM_NEXT_NODE, 1},
        {0, -3, VehTF_CLAIM_NEXT_NODE | VehTF_OLD_NODE_LOCK, 0},
        {0, -2, 0, 1},
    };
    for (const Row &r : rows) {
        reset_world();
        s16 a = make_vehicle(40, 1000, 1100, 0, 0);
        s16 b = make_vehicle(40, 1064, 880, 0, 0);
        // A must have the smaller index, for only then would it be the one to stop.
        ASSERT_LT(a, b);
        things[a].U.UVehicle.TNode = r.a_tnode;
        // The node is stored negated: -2 means node 2, whose lock is set just below.
        things[b].U.UVehicle.TNode = -2;
        things[b].State = 17;
        things[b].U.UVehicle.TrafficFlags = r.b_flags;
        nodes[2].Flags = TNF_LOCKED;
        nodes[2].LockThing = r.lock_thing ? r.lock_thing : a;
        EXPECT_EQ(check_vehicle_col(&things[a]), r.stops) << r.lock_thing << " " << r.a_tnode << " " << r.b_flags;
    }
    // A node number beyond the nodes in use counts as none.
    next_traffic_node = 2;
    // `reset_world` leaves the nodes alone, so node 2 still carries the lock of the last row; with
    // only numbers below 2 in use it may not be read, and A stops.
    reset_world();
    s16 a = make_vehicle(40, 1000, 1100, 0, 0);
    s16 b = make_vehicle(40, 1064, 880, 0, 0);
    things[b].U.UVehicle.TNode = -2;
    things[b].State = 17;
    things[b].U.UVehicle.TrafficFlags = VehTF_CLAIM_NEXT_NODE;
    EXPECT_EQ(check_vehicle_col(&things[a]), 1);
}

TEST_F(Vehicles, InTheSameCellTheSmallerIndexStops)
{
    // At z 900 and 1000 both lie in cell 3, and neither is in front of the other, so it is the
    // test for a shared cell that has to act.
    s16 a = make_vehicle(40, 1000, 900, 512, 0); // side by side, both facing +X
    s16 b = make_vehicle(40, 1000, 1000, 512, 0);
    ASSERT_LT(a, b);
    ASSERT_EQ(things[a].X >> 16, things[b].X >> 16);
    ASSERT_EQ(things[a].Z >> 16, things[b].Z >> 16);
    things[a].U.UVehicle.ReqdSpeed = things[b].U.UVehicle.ReqdSpeed = 300;
    // A caller cannot rely on the result alone: a is stopped through its substate and wanted speed
    // while the call returns 0.
    EXPECT_EQ(check_vehicle_col(&things[a]), 0) << "the same-cell stop is not reported";
    EXPECT_EQ(things[a].SubState, 3);
    EXPECT_EQ(things[a].U.UVehicle.ReqdSpeed, 0);
    // The larger index keeps its speed, so one of the two can leave the cell.
    check_vehicle_col(&things[b]);
    EXPECT_EQ(things[b].U.UVehicle.ReqdSpeed, 300);
    // High above, or parked: no stop.
    things[a].U.UVehicle.ReqdSpeed = 300;
    // 2048 fine units of height between the two put them out of each other's reach, the same limit
    // as for people.
    set_thing_fine_y(&things[b], FineHeight(2048));
    check_vehicle_col(&things[a]);
    EXPECT_EQ(things[a].U.UVehicle.ReqdSpeed, 300);
}

TEST_F(Vehicles, PeopleInTheWayAreKnockedDownUnlessOutOfReach)
{
    struct Row {
        s32 person_y; // fine units of the person, as the car's
        u32 flag, flag2;
        s16 state;
        s32 dx;
        TqBool hit;
        s16 turn = 0;
    };
    // The rows go from a plain hit to one change at a time. Height counts as in reach below 2048
    // in either direction, and the radii 100 and 20 give 10400 as the squared limit: 101 squared
    // is 10201 and hits.
    const Row rows[] = {
        {0, 0, 0, 0, 50, true},
        {0, 0, 0, 0, 50, true, -20},
        {0, 0, 0, 0, 50, false, 21}, // turning hard: no test at all
        {2047, 0, 0, 0, 50, true},
        {2048, 0, 0, 0, 50, false},
        {-2047, 0, 0, 0, 50, true},
        // Someone on a roof eight reaches above the car: not knocked down
        // (a person's height is not scaled down before the test).
        {2047 * 8, 0, 0, 0, 50, false},
        {0, TngF_Destroyed, 0, 0, 50, false},
        {0, 0, VehPF2_KNOCKED_OUT, 0, 50, false},
        {0, 0, 0, 13, 50, false},
        {0, 0, 0, 36, 50, false},
        {0, 0, 0, 0, 102, false}, // 102² = 10404 is not below 100² + 20²
        {0, 0, 0, 0, 101, true},
    };
    for (const Row &r : rows) {
        reset_world();
        s16 v = make_vehicle(40, 1000, 1000, 0, 0);
        s16 p = make_person(1000 + r.dx, 1000);
        // The height is given in fine units, although a person's own height and the car's are
        // compared without scaling either one down.
        set_thing_fine_y(&things[p], FineHeight(r.person_y));
        things[p].Flag |= r.flag;
        things[p].Flag2 |= r.flag2;
        things[p].State = r.state;
        things[v].U.UVehicle.TurnRate = r.turn;
        // The result stays 0 even for a hit, so only the recorded hook call tells that someone was
        // knocked down.
        EXPECT_EQ(check_vehicle_col(&things[v]), 0);
        EXPECT_EQ(calls_starting("hit_person").size(), r.hit ? 1u : 0u) << r.person_y << " " << r.dx << " " << r.turn;
        EXPECT_EQ(things[v].SubState, 0) << "people never stop a vehicle";
    }
}

TEST_F(Vehicles, MinesAheadAreSetOffWithoutADistanceTest)
{
    struct Row {
        u8 subtype;
        s16 timer, expect;
    };
    // Only subtype 12 with a running timer reacts, its timer going from 5 to 0. The values 999 and
    // -1 and the other subtype are left as they were.
    const Row rows[] = {{12, 5, 0}, {12, 999, 999}, {12, -1, -1}, {11, 5, 5}};
    for (const Row &r : rows) {
        reset_world();
        s16 v = make_vehicle(40, 1000, 1000, 0, 0);
        // Two tiles from the probe point's tile.
        s16 m = make_sthing(TT_MINE, r.subtype, 1064 + 512, 850 - 512);
        // Mines are static things with negative indices, so `sthings` is read here with a number
        // below 0.
        sthings[m].Timer1 = r.timer;
        check_vehicle_col(&things[v]);
        EXPECT_EQ(sthings[m].Timer1, r.expect) << (int)r.subtype << " " << r.timer;
    }
}

TEST_F(Vehicles, BrokenMatrixIndexNeitherMovesNorTestsNorEndsTheProgram)
{
    s16 a = make_vehicle(40, 1000, 1100, 0, 500);
    s16 b = make_vehicle(40, 1000, 900, 1024, 0);
    // An index far beyond the matrices in use, as damaged data might hold.
    things[b].U.UVehicle.MatrixIndex = 500;
    // a is sound and facing b, so without the broken matrix this would be a meeting nose to nose.
    EXPECT_EQ(check_vehicle_col(&things[a]), 0) << "the vehicle met is not tested";
    const s32 bx = things[b].X, bz = things[b].Z;
    move_vehicle(&things[b]);
    // Both ways of moving must leave the vehicle where it is instead of reading a matrix that does
    // not exist.
    move_flying_vehicle(&things[b]);
    EXPECT_EQ(things[b].X, bx);
    EXPECT_EQ(things[b].Z, bz);
    // Logged once per vehicle, where it was first met.
    const std::string log = log_text();
    const std::string line = "KRVN: check_vehicle_col_with_veh: Vehicle Thing(" + std::to_string(b) + ") matrix 500 not below";
    EXPECT_NE(log.find(line), std::string::npos);
    // The first and the last match are the same place, so the text occurs once, although three
    // calls met the same broken index.
    EXPECT_EQ(log.find("matrix 500"), log.rfind("matrix 500"));
}

TEST_F(Vehicles, AVehicleOffTheMapReadsNoCell)
{
    s16 v = make_vehicle(40, 10, 10, 512, 0);
    // Three tiles off the map in both directions; an index built from these tiles would lie before
    // the map's first cell.
    things[v].X = -0x30000;
    things[v].Z = -0x30000;
    // A radius of almost four tiles widens the area to be searched, so cells on several rows and
    // columns would be asked for.
    things[v].Radius = 1000;
    EXPECT_EQ(check_vehicle_col(&things[v]), 0);
    // Tile 130, beyond the last column, 127. Z is still negative, so both kinds of overrun come
    // together.
    things[v].X = 0x7F0000 + 0x30000;
    EXPECT_EQ(check_vehicle_col(&things[v]), 0);
}

// Flying to a point and landing ------------------------------------------------------------------

TEST_F(Vehicles, FlyingToAPointTurnsAndSlowsByDistance)
{
    struct Row {
        s16 off;      // heading minus the direction to the point
        s32 dist;     // map units to the point
        s16 turn;
        s16 speed;
        u8 substate;
    };
    // Below 50 off course the turn is twice the error, so 49 gives 98; from 50 on it is a full
    // 512. Speed falls with the distance, and at 100 units the substate moves on from 6 to 7.
    const Row rows[] = {
        {-50, 3000, 512, 1512, 6}, {-49, 3000, 98, 1512, 6}, {49, 3000, -98, 1512, 6}, {50, 3000, -512, 1512, 6},
        {0, 1500, 7, 1024, 6}, {0, 500, 7, 512, 6}, {0, 100, 7, 512, 7},
    };
    for (const Row &r : rows) {
        s16 v = make_vehicle(50, 4000, 4000);
        Thing *p = &things[v];
        p->State = 39;
        p->SubState = 6;
        set_thing_fine_y(p, FineHeight(200000));
        p->U.UVehicle.DestX = 4000;
        p->U.UVehicle.DestZ = (s16)(4000 + r.dist);
        // The direction is worked out with the game's own function, so the offsets in the rows are
        // exact and carry no rounding of the test's.
        const s16 dir = (s16)arctan(0, r.dist);
        p->U.UVehicle.Heading = (s16)((dir + r.off) & 0x7FF);
        // A planted 7: the rows that are exactly on course show that the turn rate is then left
        // alone instead of being set to 0.
        p->U.UVehicle.TurnRate = 7;
        process_vehicle_goto_point_fly(p);
        EXPECT_EQ(p->U.UVehicle.TurnRate, r.turn) << r.off << " " << r.dist;
        EXPECT_EQ(p->U.UVehicle.ReqdSpeed, r.speed) << r.dist;
        EXPECT_EQ(p->SubState, r.substate) << r.dist;
    }
}

TEST_F(Vehicles, LandingComesDownThenParks)
{
    s16 v = make_vehicle(50, 4000, 4000, 0, 600);
    Thing *p = &things[v];
    set_thing_fine_y(p, FineHeight(4096));
    p->U.UVehicle.Pitch = 30;
    process_vehicle_goto_point_land(p);
    // Landing stops the vehicle at once, whatever speed it came with.
    EXPECT_EQ(p->Speed, 0);
    // One call brings it down by 2048.
    EXPECT_EQ(thing_fine_y(p).raw(), 2048);
    // The pitch goes 20 towards level in a call, from 30 to 10, and then no further.
    EXPECT_EQ(p->U.UVehicle.Pitch, 10);
    process_vehicle_goto_point_land(p);
    process_vehicle_goto_point_land(p);
    EXPECT_EQ(thing_fine_y(p).raw(), 0);
    // State 33 is the parked state, in which tanks and mechs get their standing handlers.
    EXPECT_EQ(p->State, 33);
    EXPECT_EQ(p->U.UVehicle.Pitch, 10) << "within 20 of level it stays";
    // The same step from the other side: -30 becomes -10.
    p->U.UVehicle.Pitch = -30;
    process_vehicle_goto_point_land(p);
    EXPECT_EQ(p->U.UVehicle.Pitch, -10);
}

TEST_F(Vehicles, HeightScanKeepsPitchWhenStillAndClimbsBeforeHighGround)
{
    s16 v = make_vehicle(50, 4000, 4000);
    Thing *p = &things[v];
    p->U.UVehicle.Pitch = 33;
    EXPECT_EQ(scan_max_height_ahead(p), FineHeight(0));
    // Without movement there is no direction to scan in, so the pitch has nothing to follow and
    // keeps its 33.
    EXPECT_EQ(p->U.UVehicle.Pitch, 33);
    // Moving toward +X over flat ground, far below the clearance: the
    // angle clamps at -160 and the pitch turns by half of it per scan, up
    // to its limit.
    p->VX = 1000;
    set_thing_fine_y(p, FineHeight(0));
    // Set back to 0 so that the two scans below show the change on its own.
    p->U.UVehicle.Pitch = 0;
    EXPECT_EQ(scan_max_height_ahead(p), FineHeight(0));
    EXPECT_EQ(p->U.UVehicle.Pitch, -80);
    scan_max_height_ahead(p);
    // A second half of -160 would make it -160, but the pitch ends at its limit of -140.
    EXPECT_EQ(p->U.UVehicle.Pitch, -140);
    // Far above it, the other way.
    set_thing_fine_y(p, FineHeight(10000000));
    p->U.UVehicle.Pitch = 0;
    scan_max_height_ahead(p);
    // The mirror image of the first scan: half of +160. A negative pitch climbs and a positive one
    // descends.
    EXPECT_EQ(p->U.UVehicle.Pitch, 80);
}

// Boarding and explosion -----------------------------------------------------------------------------

TEST_F(Vehicles, BoardingAtOncePutsThePersonAboard)
{
    s16 v = make_vehicle(40, 4000, 4000);
    set_thing_fine_y(&things[v], FineHeight(800));
    s16 p = make_person(3000, 3000);
    s16 q = make_person(3100, 3000);
    // Being on a building's face does not go with being aboard, so boarding has to clear it.
    things[p].U.UPerson.OnFace = -5;
    // Two bits are set to show that only 0x20 is taken off and 0x80 survives.
    things[p].U.UPerson.BoardBits = 0xA0;
    // q goes first, so p ends up at the head with its link to q: a newcomer is put in front of
    // those already aboard.
    person_clear_route_and_teleport_to_vehicle(&things[v], &things[q]);
    person_clear_route_and_teleport_to_vehicle(&things[v], &things[p]);
    EXPECT_EQ(things[v].U.UVehicle.PassengerHead, p);
    EXPECT_EQ(things[p].U.UPerson.LinkPassenger, q);
    EXPECT_EQ(things[p].U.UPerson.OnFace, 0);
    EXPECT_EQ(things[p].U.UPerson.BoardBits, 0x80);
    EXPECT_TRUE(things[p].Flag & TngF_InVehicle);
    EXPECT_TRUE(things[p].Flag & VehPF_QUARTER_TURN);
    EXPECT_EQ(things[p].U.UPerson.Vehicle, v);
    EXPECT_EQ(things[p].X, things[v].X);
    // Aboard a road car or train at its own height, in the unit both keep.
    EXPECT_EQ(thing_fine_y(&things[p]).raw(), 800);
    // Someone aboard is reached through the passenger chain only; staying in a map cell's list too
    // would let others bump into them.
    EXPECT_FALSE(on_mapwho(&things[p]));
    EXPECT_EQ(veh_passenger_count(&things[v]), 2);
    // A watched passenger marks the vehicle as well, and the mark is made when the passengers are
    // placed.
    things[q].Flag |= VehPF_WATCHED;
    set_passengers_location(&things[v]);
    EXPECT_TRUE(things[v].Flag2 & VehF2_PASSENGER_WATCHED);
}

TEST_F(Vehicles, ExplosionCallsInOrderAndEmptiesTheVehicle)
{
    s16 shooter = make_person(100, 100);
    s16 v = make_vehicle(40, 4000, 4000);
    s16 p = make_person(3000, 3000), q = make_person(3100, 3000);
    // q boards before p, which is why p is the first to leave in the expected calls.
    person_clear_route_and_teleport_to_vehicle(&things[v], &things[q]);
    person_clear_route_and_teleport_to_vehicle(&things[v], &things[p]);
    // Destroyed by the shooter's hit: crashing, its destroyer named.
    things[v].State = VehSt_CRASHING;
    things[v].Flag |= TngF_Destroyed;
    things[v].RelatedThing = shooter;
    init_vehicle_explode(&things[v]);
    // The passengers leave before the object is blown apart, and the shock wave comes last. The
    // wave carries the shooter's slot, read from `RelatedThing`.
    const std::vector<std::string> expect = {"remove_locks", "sample 37 127 100 100 0 3", "leave " + std::to_string(p),
        "leave " + std::to_string(q), "explode_object " + std::to_string(v), "crater 2", "bang 15",
        "shockwave 400 5000 " + std::to_string(shooter)};
    EXPECT_EQ(calls, expect);
    EXPECT_EQ(things[v].Type, TT_UNKN1);
    EXPECT_EQ(things[v].State, 13);
    EXPECT_TRUE(things[v].Flag & TngF_Destroyed);
    // The recording hook moves the head on with each departure, so 0 means that both were let out.
    EXPECT_EQ(things[v].U.UVehicle.PassengerHead, 0);
    EXPECT_FALSE(on_mapwho(&things[v]));
}

TEST_F(Vehicles, ExplosionDeparturesStopWhenAPassengerCannotLeave)
{
    vehicle_hooks.person_leave_vehicle = [](Thing *p_person, Thing *) -> s32 {
        rec("leave " + std::to_string(p_person->SelfIndex));
        // A result other than 0 says that the person stayed, and this hook does not move the head
        // on. Going on would ask the same person again without end.
        return 1;
    };
    s16 v = make_vehicle(40, 4000, 4000);
    s16 p = make_person(3000, 3000);
    things[v].U.UVehicle.PassengerHead = p;
    things[p].U.UPerson.LinkPassenger = p; // loops onto itself
    things[v].RelatedThing = 4000;          // no thing: the wave has no owner
    init_vehicle_explode(&things[v]);
    EXPECT_EQ(calls_starting("leave").size(), 1u);
    EXPECT_EQ(calls.back(), "shockwave 400 5000 0");
}

TEST_F(Vehicles, AFlyerLeavesACraterOnlyNearTheGround)
{
    struct Row {
        s32 y;
        TqBool crater;
    };
    // Radius 100 on flat ground: a crater while Y < 1206 + 250.
    const Row rows[] = {{1455, true}, {1456, false}, {50000, false}};
    for (const Row &r : rows) {
        calls.clear();
        s16 v = make_vehicle(50, 4000, 4000);
        set_thing_fine_y(&things[v], FineHeight(r.y));
        // The explosion takes place in every row; the height decides only about the crater.
        init_vehicle_explode(&things[v]);
        EXPECT_EQ(calls_starting("crater").size(), r.crater ? 1u : 0u) << r.y;
    }
}

// Determinism ---------------------------------------------------------------------------------------

namespace {

// Generator steps between two states, or -1 beyond the bound.
s64 draws_between(u32 from, u32 to)
{
    // Repeats the generator's step from the first state until it meets the second, so the result
    // is the number of draws made in between. Equal states give 0.
    u32 s = from;
    // The bound keeps a state that is never met from hanging the test.
    for (s64 n = 0; n <= 2000000; n++) {
        if (s == to)
            return n;
        s = s * 0xBB40E62Du + 53596u;
    }
    return -1;
}

} // namespace

TEST_F(Vehicles, DrivingBurningAndCrashingRunTheSameFromOneSeed)
{
    // With the real hooks the fires, bangs and craters act on the world and draw random numbers,
    // which is what is to be compared.
    vehicle_hooks = vehicle_hooks_default;
    struct Trace {
        std::vector<u32> checksums, seeds;
        s64 draws = 0;
    };
    Trace runs[2];
    // Crashes dig craters: each run starts from the same ground.
    const std::vector<MapElement> ground = map;
    for (Trace &run : runs) {
        map = ground;
        // Empties the pools only; turn counter and seed are set on the lines that follow, as both
        // take part in the outcome.
        reset_world();
        gameturn = 0;
        const u32 seed0 = 0x2468ACEu;
        lqSeed = seed0;
        for (int i = 0; i < 8; i++) {
            // Vehicles 2 and 5 are flyers already crashing from a height of 60000, and the other
            // six are road cars driving about.
            s16 v = make_vehicle(i % 3 == 2 ? 50 : 40, 1500 + 900 * i, 3000 + 300 * (i % 4), (s16)(256 * i), 400);
            Thing *p = &things[v];
            p->State = (i % 3 == 2) ? 69 : 17;
            set_thing_fine_y(p, FineHeight((i % 3 == 2) ? 60000 : 0));
            // Every second vehicle burns, among them the flyer 5.
            if (i % 2)
                p->U.UVehicle.TrafficFlags = VehTF_BURNING;
            // At 16 a turn the burning vehicle with the least health, 300, is below zero after 19
            // turns and the one with 900 after 57, so these crashes start well within the run.
            p->Health = (s16)(200 + 100 * i);
            p->U.UVehicle.TurnRate = (s16)(i * 3 - 10);
        }
        for (int i = 0; i < 6; i++)
            make_person(1600 + 700 * i, 2800);
        for (int turn = 0; turn < 300; turn++) {
            process_things();
            // Kept for each turn and not only at the end, so that a failure shows the turn in
            // which the runs part.
            run.checksums.push_back(ingame.TurnChecksum);
            run.seeds.push_back(lqSeed);
            gameturn++;
        }
        run.draws = draws_between(seed0, lqSeed);
    }
    EXPECT_EQ(runs[0].checksums, runs[1].checksums);
    EXPECT_EQ(runs[0].seeds, runs[1].seeds);
    EXPECT_EQ(runs[0].draws, runs[1].draws);
    // This would also fail on -1, the answer when the end state was not met within the bound.
    EXPECT_GT(runs[0].draws, 0) << "the crashes and fires drew";
    s32 wrecks = 0;
    // Slot 0 is no thing, so the count begins at 1. Burnt-out cars may add to the two flyers,
    // hence at least 2.
    for (s16 i = 1; i < THINGS_LIMIT; i++)
        if (things[i].Type == TT_UNKN1 && things[i].State == 13)
            wrecks++;
    EXPECT_GE(wrecks, 2) << "the crashing flyers came down";
}

// Tanks and mechs ---------------------------------------------------------------------

class Tanks : public Vehicles {
protected:
    // A tank with a turret thing of its own matrix, both facing `heading`.
    s16 make_tank(s32 mx, s32 mz, s16 heading = 0)
    {
        // Two matrices go into each tank: `make_vehicle` takes one for the hull, and the turret
        // gets the next.
        s16 t = make_vehicle(SubTT_VEH_TANK, mx, mz, heading);
        // The turret comes straight from the pool and is not put on a map cell.
        s16 g = get_new_thing();
        things[g].Type = TT_VEH_TURRET;
        things[g].SelfIndex = g;
        things[g].U.UVehicle.Heading = heading;
        const u16 m = next_local_mat++;
        things[g].U.UVehicle.MatrixIndex = m;
        things[t].U.UVehicle.Turret = g;
        // A moving state, so that the tests on driving need no more set-up; those on a standing
        // tank overwrite it.
        things[t].State = VehSt_GOTO_LOC;
        return t;
    }
};

TEST_F(Tanks, SteeringClampsTheTurnAndSlowsOrBacksTheTank)
{
    struct Row {
        s16 off;   // the destination's bearing minus the heading
        s16 turn;
        s16 reqd;
    };
    // The turn is half the error: 100 gives 50 and 600 gives 300. With the goal far off to one
    // side the tank backs up at -400 while it turns, instead of driving on at 350.
    for (const Row r : {Row{600, 300, -400}, Row{100, 50, 350}, Row{-100, -50, 350}, Row{-600, -300, -400}}) {
        reset_world();
        const s16 bearing = (s16)arctan(0, 4000);
        // The heading is made from the bearing, so the error is the row's value whatever way the
        // destination lies.
        s16 t = make_tank(5000, 5000, (s16)((bearing - r.off) & 0x7FF));
        Thing *p = &things[t];
        p->U.UVehicle.DestX = 5000;
        p->U.UVehicle.DestZ = 9000;
        process_tank(p);
        EXPECT_EQ(p->U.UVehicle.TurnRate, r.turn) << r.off;
        EXPECT_EQ(p->U.UVehicle.ReqdSpeed, r.reqd) << r.off;
        // The speed only follows the wanted one in steps: from rest it gains 12 in one turn going
        // forward, or 38 backwards.
        EXPECT_EQ(p->Speed, r.reqd > 0 ? 12 : -38) << r.off;
    }
}

TEST_F(Tanks, BrakingEasesTheTurnBy8AndStandsWhenStopped)
{
    struct Row {
        s16 off;
        s16 speed;
        s16 turn_after;
        s16 state_after;
    };
    // Half the error, eased by 8 towards zero: -40 gives -20 and then -12, and 16 gives 8 and then
    // 0. The third row still rolls at 100, so it stays in its state and does not park yet.
    for (const Row r : {Row{-40, 0, -12, VehSt_PARKED_PARAL}, Row{16, 0, 0, VehSt_PARKED_PARAL},
             Row{0, 100, 0, VehSt_ROUTE_LAST_LINK}}) {
        reset_world();
        const s16 bearing = (s16)arctan(0, 4000);
        s16 t = make_tank(5000, 5000, (s16)((bearing - r.off) & 0x7FF));
        Thing *p = &things[t];
        p->State = VehSt_ROUTE_LAST_LINK;
        p->Speed = r.speed;
        p->U.UVehicle.DestX = 5000;
        p->U.UVehicle.DestZ = 9000;
        process_tank(p);
        EXPECT_EQ(p->U.UVehicle.TurnRate, r.turn_after) << r.off;
        EXPECT_EQ(p->State, r.state_after) << r.off;
        // While braking the wanted speed is 0 in every row, however far the tank still has to
        // turn.
        EXPECT_EQ(p->U.UVehicle.ReqdSpeed, 0);
    }
}

TEST_F(Tanks, TurretStepsTowardItsAimWithTurnAndStopSounds)
{
    struct Row {
        s16 e;          // turret heading minus the aim direction
        TqBool turning; // the turn sound already started
        s16 step;
        const char *sound;
        TqBool turning_after;
    };
    // The step is an eighth of the error, at most 60 and at least 1: 100 gives 12, 200 gives 25,
    // 1024 would give 128, and 5 would give 0. The larger turns start the sound, and an almost
    // finished one stops it.
    const Row rows[] = {
        {100, false, 12, nullptr, false},
        {200, false, 25, "sample 48 127 64 100 0 1", true},
        {1024, false, 60, "sample 48 127 64 100 0 1", true},
        {-15, true, -1, "sample 47 127 64 100 0 1", false},
        {5, false, 1, nullptr, false},
    };
    for (const Row &r : rows) {
        reset_world();
        s16 t = make_tank(5000, 5000);
        Thing *p = &things[t];
        s16 aim = make_person(5000 + 300, 5000 - 2000);
        p->PTarget = (u32)aim;
        Thing *g = &things[p->U.UVehicle.Turret];
        // The first difference is tank minus target and the second target minus tank, the order
        // this angle function has to be given here.
        const s32 toward = LqArcTanAngle(5000 - 5300, 3000 - 5000);
        g->U.UVehicle.Heading = (s16)((toward + r.e) & 0x7FF);
        // The flag 0x200 on the turret remembers that the turn sound runs. Without it the row with
        // -15 would have nothing to stop.
        if (r.turning)
            g->Flag2 |= 0x200;
        process_tank_turret(p);
        // Brings the difference into the range -1024 to 1023, so a turn across heading 0 is not
        // taken for almost a full circle. A positive result means that the heading went down.
        const s32 moved = (((toward + r.e - g->U.UVehicle.Heading) + 1024) & 0x7FF) - 1024;
        if (r.e == 1024)   // exactly opposite: either way round, at full speed
            EXPECT_EQ(moved < 0 ? -moved : moved, r.step);
        else
            EXPECT_EQ(moved, r.step) << r.e;
        // `Attacker` receives the size of the error from before this turn's step, without its
        // sign.
        EXPECT_EQ(p->Attacker, r.e < 0 ? -r.e : r.e) << r.e;
        EXPECT_EQ(calls_starting("sample"), r.sound ? std::vector<std::string>{r.sound} : std::vector<std::string>{})
            << r.e;
        EXPECT_EQ((g->Flag2 & 0x200) != 0, r.turning_after) << r.e;
    }
    // No target, then no turret.
    reset_world();
    s16 t = make_tank(5000, 5000);
    process_tank_turret(&things[t]);
    // The largest angle a turret can be off is 1024, so 20000 for no target and 1025 for no turret
    // cannot be mistaken for one.
    EXPECT_EQ(things[t].Attacker, 20000);
    things[t].U.UVehicle.Turret = 0;
    process_tank_turret(&things[t]);
    EXPECT_EQ(things[t].Attacker, 1025);
}

// While a tank lives, `Attacker` holds the angle its turret still has to turn;
// once destroyed, whoever destroyed it, the owner of its wreck's shock wave.
// Here the turret's remaining angle equals the index of a bystander: only a
// shot names an owner; a blast, a crush or a collision in the tank's own
// turn (its turret turning on after it) names none.
TEST_F(Tanks, OnlyAShotNamesTheOwnerOfTheWrecksShockWave)
{
    // The four ways to die end in the same wreck, but only the first goes through code that has a
    // shooter to name.
    enum Death { SHOT, BLAST, CRUSHED, OWN_COLLISION };
    struct Row {
        const char *what;
        Death death;
    };
    const Row rows[] = {{"shot", SHOT}, {"blast", BLAST}, {"crushed", CRUSHED}, {"its own collision", OWN_COLLISION}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        reset_world();
        // Set for each row, because the row with the tank's own collision replaces `process_tank`.
        vehicle_hooks = recording_hooks();
        // The real turret code is needed, as it is what writes the angle into `Attacker`.
        vehicle_hooks.process_tank_turret = process_tank_turret;
        const s16 shooter = make_person(300, 300), blaster = make_person(400, 300);
        const s16 bystander = make_person(500, 300);
        const s16 t = make_tank(5000, 5000);
        Thing *p = &things[t];
        p->PTarget = (u32)make_person(5000, 5000 - 2000);
        Thing *g = &things[p->U.UVehicle.Turret];
        // The turret is off its aim by the bystander's index: still turning.
        const s32 toward = LqArcTanAngle(0, 3000 - 5000);
        // Heading minus aim is exactly the bystander's slot number, so an angle wrongly read as a
        // slot would blame a real person.
        g->U.UVehicle.Heading = (s16)((toward + bystander) & 0x7FF);
        process_vehicle(p);
        ASSERT_EQ(p->Attacker, bystander) << "the turret's angle left to turn";
        ++gameturn;
        if (r.death == SHOT) {
            vehicle_hit_by_bullet(p, 30000, 0, 0, 0, shooter, 3);
        } else if (r.death == BLAST) {
            // The blast has an owner of its own, the blaster, yet he is not to be named either.
            do_shockwave_vehicle(0, 0, 0, 30000, p, &things[blaster]);
        } else if (r.death == CRUSHED) {
            init_vehicle_explode(p);  // as a heavier tank running over it does
        } else {
            // The turret has moved a step since, so it is put back to make the angle match the
            // bystander again.
            g->U.UVehicle.Heading = (s16)((toward + bystander) & 0x7FF);
            // The crash starts in the tank's own handler, after which the turret code still runs
            // in the same turn and must not overwrite the destroyer's field.
            vehicle_hooks.process_tank = [](Thing *p_tank) { start_crashing(p_tank); };
            process_vehicle(p);
        }
        ASSERT_TRUE(p->Flag & TngF_Destroyed);
        // A crushed tank is a wreck already and skips this loop; the others get up to two turns to
        // go from crashing to wreck.
        for (int turn = 0; turn < 2 && p->Type == TT_VEHICLE; turn++) {
            ++gameturn;
            process_vehicle(p);
        }
        ASSERT_EQ(p->Type, TT_UNKN1) << "a wreck";
        const s16 owner = r.death == SHOT ? shooter : 0;
        // Compares the whole list, so a second shock wave would fail the test as well.
        EXPECT_EQ(calls_starting("shockwave"), std::vector<std::string>{"shockwave 400 5000 " + std::to_string(owner)});
    }
}

TEST_F(Tanks, RunsOverSmallStaticsAndSquashesCarsItTouches)
{
    s16 t = make_tank(5000, 5000);   // heading 0
    Thing *p = &things[t];
    p->State = VehSt_PARKED_PARAL;
    // One static stands 250 in front of the tank and one 250 behind it, so both are equally near
    // and only their kind makes the difference.
    s16 small = make_sthing(1, 0, 5000, 5000 - 250), big = make_sthing(1, 0, 5000, 5000 + 250);
    sthings[small].StartFrame = 1030;   // one that only burns
    sthings[big].StartFrame = 1003;
    s16 weak = make_vehicle(SubTT_VEH_GROUND, 5000 + 150, 5000);
    // Too little for what contact costs a car that is not parked, 5 and 16.
    things[weak].Health = 20;
    s16 parked = make_vehicle(SubTT_VEH_GROUND, 5000 - 150, 5000);
    things[parked].State = VehSt_PARKED_PARAL;
    // A height of its own, so it can be seen that the parked car is pressed down by 100 in the
    // turn, to 1500.
    set_thing_fine_y(&things[parked], FineHeight(1600));
    p->Health = 100;
    process_tank_stationary(p);
    EXPECT_NE(sthings[small].Flag & TngF_Destroyed, 0u);   // set on fire
    EXPECT_EQ(sthings[big].Flag & TngF_Destroyed, 0u);
    EXPECT_TRUE(things[weak].Flag & TngF_Destroyed);   // 20 - 5 - 16 < 0
    // A parked car loses 250 where the other loses 5, and both lose the further 16, which leaves
    // 734.
    EXPECT_EQ(things[parked].Health, 1000 - 250 - 16);
    EXPECT_EQ(things[parked].U.UVehicle.HitTimer, 5);
    EXPECT_EQ(thing_fine_y(&things[parked]).raw(), 1500);
    // Running over others is not free for the tank: it loses 2 of its own health in this turn.
    EXPECT_EQ(p->Health, 98);
}

TEST_F(Tanks, OfTwoTanksInContactTheLowerIndexGivesWay)
{
    // 300 units apart, close enough for the two to be in contact.
    s16 a = make_tank(5000, 5000), b = make_tank(5000, 5300);
    ASSERT_LT(a, b);
    // Both are checked in turn with the same wanted speed, so the difference afterwards comes from
    // the index alone.
    for (s16 t : {a, b}) {
        things[t].U.UVehicle.ReqdSpeed = 500;
        check_tank_collision(&things[t]);
    }
    EXPECT_EQ(things[a].U.UVehicle.ReqdSpeed, 0);
    EXPECT_EQ(things[b].U.UVehicle.ReqdSpeed, 500);
    // A driver with the give-way bit stops the larger index too.
    s16 driver = make_person(5000, 5300);
    // The bit is read from the person at the head of the tank's passenger chain, so it has to be
    // set on the driver and not on the tank.
    things[driver].Flag |= 0x2000;
    things[b].U.UVehicle.PassengerHead = driver;
    check_tank_collision(&things[b]);
    EXPECT_EQ(things[b].U.UVehicle.ReqdSpeed, 0);
}

TEST_F(Tanks, CellsOffTheMapAreOpenUnderTheTankAndBlockedAhead)
{
    // East edge, heading east: the next cell lies past the map's last column.
    const s32 row = 64;
    map_element(0, row + 1)->Flags2 = 0;   // open: the cell a read past the row's end would find
    // Six units from the east edge, in the last column, 127, and facing east.
    s16 t = make_tank(127 * 256 + 250, row * 256 + 128, 512);
    Thing *p = &things[t];
    p->Speed = 400;
    // The last unit of the map, since 128 cells of 256 make 32768. The tank therefore wants to go
    // on eastwards.
    p->U.UVehicle.DestX = 0x7FFF;
    p->U.UVehicle.DestZ = (s16)(row * 256 + 128);
    const s32 x = p->X;
    process_tank(p);
    // The cell read by mistake was made open, so a tank that had looked there would have moved.
    EXPECT_EQ(p->X, x) << "stays at the edge";
    // Standing past the edge: open ground, no explosion.
    p->X = 128 * 65536 + 100;
    // Now the same cell is made blocked, so that a wrong read would show as an explosion instead.
    map_element(0, row + 1)->Flags2 = 0x01;   // blocked, past the row's end
    process_tank_stationary(p);
    EXPECT_TRUE(calls_starting("bang").empty());
    EXPECT_NE(p->State, VehSt_CRASHING);
}

TEST_F(Tanks, MechsTurnAtMost390AndSlowWhileTurning)
{
    s16 m = make_vehicle(SubTT_VEH_MECH, 5000, 5000);
    Thing *p = &things[m];
    const s16 bearing = (s16)arctan(0, 4000);
    // 500 short of the bearing, more than a mech can take up in one turn.
    p->U.UVehicle.Heading = (s16)((bearing - 500) & 0x7FF);
    p->U.UVehicle.DestX = 5000;
    p->U.UVehicle.DestZ = 9000;
    p->State = VehSt_GOTO_LOC;
    process_mech(p);
    EXPECT_EQ(p->U.UVehicle.TurnRate, 390);
    // While turning this hard the mech wants only 120 of speed.
    EXPECT_EQ(p->U.UVehicle.ReqdSpeed, 120);
    // Standing, the same error turns it by a quarter of its rate.
    p->State = VehSt_PARKED_PARAL;
    p->U.UVehicle.Heading = (s16)((bearing - 500) & 0x7FF);
    // Standing, the mech turns to its target and not to its destination, so a person is put in
    // that same direction.
    p->PTarget = (u32)make_person(5000, 9000);
    process_mech_stationary(p);
    EXPECT_EQ(p->U.UVehicle.TurnRate, 390);
    // A quarter of 390 is 97 with the fraction dropped.
    EXPECT_EQ(p->U.UVehicle.Heading, (s16)((bearing - 500 + 97) & 0x7FF));
    // The angle noted is the one from before the turn, 500, and not the 403 left after it.
    EXPECT_EQ(p->Attacker, 500);
}

// Shuttle pods --------------------------------------------------------------------------

class Pods : public Vehicles {
protected:
    // Still on the used list of the pool.
    static TqBool pod_alive(s16 pod)
    {
        // A freed slot may still hold its old type, so being on the used list is what tells
        // whether the pod exists. The walk is bounded by the pool's size in case the list is
        // broken.
        s16 k = things_used_head;
        for (int n = 0; k > 0 && n < THINGS_LIMIT; n++, k = things[k].ListNext)
            if (k == pod)
                return true;
        return false;
    }
    // A chain of buildings eastwards, each linked to the next; the last
    // carries the exit tile (20, 30).
    std::vector<s16> chain_of(int n)
    {
        std::vector<s16> v;
        for (int i = 0; i < n; i++) {
            // The buildings stand 600 apart, which lets a test work out from a pod's x which one
            // it has reached.
            s16 b = make_thing(TT_BUILDING, 0, 2000 + 600 * i, 3000, 400);
            things[b].SelfIndex = b;
            v.push_back(b);
        }
        for (int i = 0; i + 1 < n; i++) {
            // A leads on along the chain and B leads back. The last building keeps no way on, and
            // that ends the trip.
            things[v[i]].U.UObject.ChainLinkA = v[i + 1];
            things[v[i + 1]].U.UObject.ChainLinkB = v[i];
        }
        // For a shuttle building VX and VZ are tile numbers and not speeds.
        things[v.back()].VX = 20;
        things[v.back()].VZ = 30;
        return v;
    }
    // A pod in the first building with passengers off the map, chained
    // through their mapwho links.
    s16 make_pod(s16 first, int passengers, std::vector<s16> *p_people)
    {
        s16 pod = get_new_thing();
        things[pod].Type = TT_VEHICLE;
        things[pod].SubType = SubTT_VEH_SHUTTLE_POD;
        things[pod].SelfIndex = pod;
        // A positive number is the building the pod is travelling to; it is negated once the pod
        // has arrived at the last one.
        things[pod].U.UVehicle.TNode = first;
        for (int i = 0; i < passengers; i++) {
            s16 p = get_new_thing();
            things[p].Type = TT_PERSON;
            things[p].SelfIndex = p;
            // The bit 0x4000 is set on every passenger, so the test can see that unloading takes
            // it off.
            things[p].Flag = 0x4000;
            // Each new passenger goes in front, so the chain runs opposite to the order in
            // `p_people`: the last one added is the head.
            things[p].MapwhoNext = things[pod].U.UVehicle.PassengerHead;
            things[pod].U.UVehicle.PassengerHead = p;
            p_people->push_back(p);
        }
        return pod;
    }
};

// A loader's pod made in the slot of a person freed after its death (as a
// network game frees bodies) runs as one made in a slot never used: the
// person's shield and health are no pod's burning bit and health.
TEST_F(Pods, APodInADeadPersonsSlotRunsAsOneInAFreshSlot)
{
    // Runs the same scene with or without a dead person's slot and returns everything seen as one
    // text, so that a single comparison covers calls and end state.
    auto run = [&](TqBool reused) {
        reset_world();
        std::vector<s16> b = chain_of(3);
        things[b[0]].SubType = SubTT_BLD_SHUTTLE_LOADER;
        // The loader's VX and VZ give its loading tile, on which the walker below stands.
        things[b[0]].VX = 8;
        things[b[0]].VZ = 11;
        const s16 walker = make_person(8 * 256 + 100, 11 * 256 + 100);  // on the loading tile
        if (reused) {
            const s16 dead = make_person(2000, 3000);
            // Person and vehicle fields share the storage in `U`, so these values would turn up in
            // the pod's own fields unless the slot is cleared.
            things[dead].U.UPerson.ShieldEnergy = 200;
            things[dead].U.UPerson.ShieldGlowTimer = 7;
            things[dead].Health = -40;
            things[dead].State = DEAD;
            // Off the map cell first and only then back to the pool, or the cell would still lead
            // to a free slot.
            delete_node(&things[dead]);
            remove_thing(dead);
        }
        // The slot that will be handed out next, read before the loader takes it; in the reused
        // case this is to be the dead person's.
        const s16 slot = things_empty_head;
        process_building(&things[b[0]]);
        EXPECT_EQ(things[walker].U.UPerson.Vehicle, slot);
        EXPECT_EQ(things[slot].Type, TT_VEHICLE);
        EXPECT_EQ(things[slot].SubType, SubTT_VEH_SHUTTLE_POD);
        calls.clear();
        // Uses the global turn counter itself as the loop variable, so both runs pass through the
        // same turns 0 to 39.
        for (gameturn = 0; gameturn < 40; gameturn++)
            process_vehicle(&things[slot]);
        const Thing &pod = things[slot];
        std::string seen;
        for (const std::string &c : calls)
            seen += c + "|";
        return seen + " state " + std::to_string(pod.State) + " health " + std::to_string(pod.Health) + " traffic "
            + std::to_string(pod.U.UVehicle.TrafficFlags) + " flag " + std::to_string(pod.Flag);
    };
    const std::string fresh = run(false);
    EXPECT_EQ(fresh.find("crash"), std::string::npos) << fresh;
    // Calls, state, health, traffic bits and flags must all match, so any leftover of the person
    // that changes the pod shows here.
    EXPECT_EQ(run(true), fresh);
}

TEST_F(Pods, FourBuildingChainCarriesThreePassengersToTheExitTile)
{
    std::vector<s16> b = chain_of(5);   // the loader and four after it
    std::vector<s16> people;
    s16 pod = make_pod(b[0], 3, &people);
    Thing *p = &things[pod];
    std::vector<s16> at;
    for (int turn = 0; turn < 5; turn++) {
        process_shuttle_pod(p);
        // Turns the pod's x back into the number of a building: 2000 + 600 x 3 gives 3.
        at.push_back((s16)((p->X >> 8) - 2000) / 600);
    }
    EXPECT_EQ(at, (std::vector<s16>{0, 1, 2, 3, 4}));
    // The negated number says that the pod has arrived and from now on unloads.
    EXPECT_EQ(p->U.UVehicle.TNode, -b[4]);
    // At the last building's height: a building keeps its height eightfold,
    // the pod as every vehicle in fine units.
    EXPECT_EQ(thing_map_height(p), thing_map_height(&things[b[4]]));
    EXPECT_EQ(thing_map_height(p), EighthHeight(400));
    for (int i = 0; i < 3; i++) {
        // One passenger gets out per turn, and the pod is still there after the third.
        process_shuttle_pod(p);
        ASSERT_TRUE(pod_alive(pod)) << i;
    }
    EXPECT_TRUE(calls_starting("stop_sample").empty());
    // The fourth call finds nobody aboard; only then does the pod stop its sound and free its
    // slot.
    process_shuttle_pod(p);
    EXPECT_FALSE(pod_alive(pod)) << "removed the turn after the last passenger";
    EXPECT_EQ(calls_starting("stop_sample"), std::vector<std::string>{"stop_sample 9"});
    for (s16 q : people) {
        const Thing &t = things[q];
        // The middle of tile 20: 0x8000 is half a tile.
        EXPECT_EQ(t.X, (20 << 16) + 0x8000);
        EXPECT_EQ(t.Z, (30 << 16) + 0x8000);
        EXPECT_EQ(thing_fine_y(&t), alt_at_point((s16)(t.X >> 8), (s16)(t.Z >> 8)));
        // The mask picks three bits: 0x4000 must be gone, while 0x10 and 0x04 must be set.
        EXPECT_EQ(t.Flag & 0x4014u, 0x14u);
        const std::vector<s16> cell = chain(20, 30);
        EXPECT_NE(std::find(cell.begin(), cell.end(), q), cell.end()) << "back on the map";
    }
}

TEST_F(Pods, BrokenChainOrPassengerFromDataEndsTheTripOrUnloadingWithALine)
{
    struct Row {
        const char *what;
        int bad_link;   // which of b[1]'s fields is broken: 1 ChainNext, 2 the pod's TNode, 3 a passenger
        const char *line;
    };
    // Each kind of bad number has its own line in the log, and in each case the pod is removed
    // instead of waiting for ever.
    const Row rows[] = {
        {"chain next past the pool", 1, "not a building; the trip ends here"},
        {"heads for a person", 2, "not a building; set down where it stands"},
        {"passenger not a person", 3, "is not a person; unloading ends"},
    };
    for (const Row &r : rows) {
        reset_world();
        std::vector<s16> b = chain_of(3);
        std::vector<s16> people;
        s16 pod = make_pod(b[0], 2, &people);
        Thing *p = &things[pod];
        if (r.bad_link == 1) {
            things[b[1]].U.UObject.ChainLinkA = 5000;
            // The trip ends at this building because its link is bad, so the exit tile has to be
            // given here and not only at the chain's real end.
            things[b[1]].VX = 11;
        }
        else if (r.bad_link == 2)
            p->U.UVehicle.TNode = people[0];
        else
            things[people[1]].MapwhoNext = 777;   // the second passenger's link names a free slot
        // Twelve turns are more than the short trip and two passengers need; the limit keeps a pod
        // that never finishes from hanging the test.
        for (int turn = 0; turn < 12 && pod_alive(pod); turn++)
            process_shuttle_pod(p);
        EXPECT_FALSE(pod_alive(pod)) << r.what;
        EXPECT_TRUE(logged(r.line)) << r.what;
        if (r.bad_link == 1) {
            EXPECT_EQ(things[people[0]].X, (11 << 16) + 0x8000) << "set down at the last good building";
        }
    }
}

TEST_F(Tanks, TanksCrushingStaticsAndAPodTripRunTheSameTwice)
{
    vehicle_hooks = vehicle_hooks_default;
    struct Trace {
        std::vector<u32> checksums, seeds;
        s64 draws = 0;
        int burning = 0;
        s32 tank_x = 0;
    };
    Trace runs[2];
    // Wrecks dig craters: each run starts from the same ground.
    const std::vector<MapElement> ground = map;
    for (Trace &run : runs) {
        map = ground;
        reset_world();
        gameturn = 0;
        const u32 seed0 = 0x13579BDu;
        lqSeed = seed0;
        std::vector<s16> tanks;
        // Three tanks drive east side by side, 1200 apart in z. The outer two have goals 300
        // further out, so they must steer as well.
        for (int i = 0; i < 3; i++) {
            s16 t = make_tank(2000, 3000 + 1200 * i, 512);
            things[t].U.UVehicle.DestX = 9000;
            things[t].U.UVehicle.DestZ = (s16)(3000 + 1200 * i + 300 * (i - 1));
            tanks.push_back(t);
        }
        // The statics are shared out over the three lanes, four to each, from x 2600 to 8100.
        for (int i = 0; i < 12; i++) {
            s16 s = make_sthing(1, 0, 2600 + 500 * i, 3000 + 1200 * (i % 3));
            sthings[s].StartFrame = (u16)(i % 2 ? 1004 : 1003);
        }
        // Both parked cars stand at z 4200, in the lane of the middle tank.
        for (int i = 0; i < 2; i++) {
            s16 c = make_vehicle(SubTT_VEH_GROUND, 5000 + 1500 * i, 4200, 0);
            things[c].State = VehSt_PARKED_PARAL;
            things[c].Flag |= VehF_OFF_TRAFFIC;
        }
        // A short chain of its own, far from the tanks, so that the pod's trip goes on undisturbed
        // by them.
        s16 b[3];
        for (int i = 0; i < 3; i++) {
            b[i] = make_thing(TT_BUILDING, 0, 12000 + 600 * i, 12000);
            things[b[i]].SelfIndex = b[i];
        }
        things[b[0]].U.UObject.ChainLinkA = b[1];
        things[b[1]].U.UObject.ChainLinkA = b[2];
        // The exit tile, 50 by 48, at the end of the chain; the rider is looked for there after
        // the run.
        things[b[2]].VX = 50;
        things[b[2]].VZ = 48;
        s16 pod = get_new_thing();
        things[pod].Type = TT_VEHICLE;
        things[pod].SubType = SubTT_VEH_SHUTTLE_POD;
        things[pod].SelfIndex = pod;
        things[pod].U.UVehicle.TNode = b[0];
        s16 rider = get_new_thing();
        things[rider].Type = TT_PERSON;
        things[rider].SelfIndex = rider;
        things[pod].U.UVehicle.PassengerHead = rider;
        for (int turn = 0; turn < 300; turn++) {
            // Everything runs through the common turn processing, so the order in which things are
            // handled is part of what is compared.
            process_things();
            run.checksums.push_back(ingame.TurnChecksum);
            run.seeds.push_back(lqSeed);
            gameturn++;
        }
        run.draws = draws_between(seed0, lqSeed);
        // Static things lie at negative indices, from -1 down to the negated limit.
        for (s16 i = -1; i >= -STHINGS_LIMIT; i--)
            if (sthings[i].Type == 1 && (sthings[i].Flag & TngF_Destroyed))
                run.burning++;
        // The middle tank is the one measured, since it has both parked cars in its way.
        run.tank_x = things[tanks[1]].X >> 8;
        EXPECT_EQ(things[rider].X, (50 << 16) + 0x8000) << "the pod set its rider down";
    }
    EXPECT_EQ(runs[0].checksums, runs[1].checksums);
    EXPECT_EQ(runs[0].seeds, runs[1].seeds);
    EXPECT_EQ(runs[0].draws, runs[1].draws);
    EXPECT_GT(runs[0].burning, 0) << "the tanks ran over small statics";
    EXPECT_GT(runs[0].tank_x, 8000) << "the tanks reached their destinations";
    EXPECT_EQ(runs[0].burning, runs[1].burning);
}

TEST_F(Tanks, ACellChainThatLoopsEndsTheContactWalk)
{
    // Both tanks lie in the same cell, 19 in x and z, and a has the lower index, so it is the one
    // that must give way.
    s16 a = make_tank(5000, 5000), b = make_tank(5000, 5100);
    s16 s = make_sthing(1, 0, 5000, 4800);
    sthings[s].StartFrame = 1030;
    // The cell's chain runs tank b, the static, tank b again, ... for ever:
    // an unbounded walk never comes back.
    MapElement *p_cell = map_element(5000 >> 8, 5100 >> 8);
    // The links are written by hand over those made by the helpers. The static really stands one
    // cell further north, but it is now reached through the chain of b.
    p_cell->MapwhoHead = b;
    things[b].MapwhoNext = s;
    sthings[s].MapwhoNext = b;
    things[a].U.UVehicle.ReqdSpeed = 500;
    check_tank_collision(&things[a]);
    // Both contacts were dealt with before the walk ended: the larger tank was given way to, and
    // the static behind it in the chain was run over.
    EXPECT_EQ(things[a].U.UVehicle.ReqdSpeed, 0) << "gave way to the larger index";
    EXPECT_NE(sthings[s].Flag & TngF_Destroyed, 0u);
}
