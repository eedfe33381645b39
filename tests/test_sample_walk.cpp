// The sample city and its level run in-process for a few hundred turns: the
// scripted walkers go round the buildings in their ways and arrive.
#include "thing_world_fixture.h"
#include "vehground.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bat.h"
#include "engine_records.h"
#include "fx_install.h"
#include "fx_level.h"
#include "fx_map.h"
#include "fx_mapgen.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "lvobjctv.h"
#include "pathfind.h"
#include "vehtraffic.h"
#include "matrix.h"
#include "people.h"
#include "sound.h"
#include "trstate.h"
#include "vehicle.h"
#include "fx_mech.h"
#include "vehmech.h"

namespace {

class SampleWalk : public ThingWorld {
protected:
    std::vector<u8> page = std::vector<u8>(TEXTURE_PAGE_SIZE);
    std::vector<u8> buf;
    std::vector<Command> cmds = std::vector<Command>(3100);
    std::vector<Objective> lvl_objvs = std::vector<Objective>(LEVEL_OBJECTIVES_COUNT);
    std::vector<Objective> used_objvs = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    std::vector<Objective> objvs = std::vector<Objective>(OBJECTIVES_COUNT);
    std::vector<LevelMisc> miscs = std::vector<LevelMisc>(LEVEL_MISCS_COUNT);
    u32 old_cmd_limit = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        for (int i = 0; i < 6; i++)
            vec_tmap[i] = page.data();
        next_full_light = 0;
        game_commands = cmds.data();
        old_cmd_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        game_used_lvl_objectives = lvl_objvs.data();
        game_used_objectives = used_objvs.data();
        game_objectives = objvs.data();
        game_level_miscs = miscs.data();
        init_commands();
        next_used_objective = 1;
        next_objective = 1;
        next_local_mat = 1;
        current_map = 1;
        current_level = 1;
        level_deep_fix = 0;
        level_def = LevelDef{};
        stored_global3d_inuse = false;
    }

    void TearDown() override
    {
        debug_log_things = 0;
        for (int i = 0; i < 6; i++)
            vec_tmap[i] = nullptr;
        game_commands = nullptr;
        game_commands_limit = old_cmd_limit;
        game_used_lvl_objectives = nullptr;
        game_used_objectives = nullptr;
        game_objectives = nullptr;
        game_level_miscs = nullptr;
        u8 *heap_keep = game_user_heap;
        reset_memory_table();
        game_user_heap = heap_keep;
        triangulation_initialize();
        reset_peep_type_stats();
        ThingWorld::TearDown();
    }

    // The sample map in place with its fix-ups, then the sample level on it,
    // then what the level start resets for walking. By default the sample
    // city alone with its hand-made meshes.
    void load_sample(const FxMap *map = nullptr)
    {
        FxBytes image = fx_map_mad(map != nullptr ? *map : fx_map_sample_with_meshes());
        buf = image;
        buf.resize(image.size() + MAD_MECH_ROOM);
        ASSERT_EQ(load_mad_pc_buffer(std::span<u8>(buf.data(), image.size()), buf.size(), "map001.mad"), 1);
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        unkn_lights_processing();
        FxBytes level = fx_sample_level();
        ASSERT_GT(load_level_pc_fixed(std::span<const u8>(level), "c001l001.dat", 0, 1), 0);
        init_my_paths();
        init_col_vects_linked_list();
        triangulation_select(1);
        // What the level start does for the scripts: no path yet, and every
        // person but the agents starts its first command.
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
            Thing *p = &things[i];
            if (p->Type != TT_PERSON)
                continue;
            p->U.UPerson.PathIndex = 0;
            p->U.UPerson.EffectiveGroup = p->U.UPerson.Group;
            if (p->Flag & PF_PLAYER_AGENT) {
                p->U.UPerson.ComCur = 0;
            } else {
                p->U.UPerson.ComCur = p->U.UPerson.ComHead;
                p->Flag |= PF_INIT_COMMAND;
            }
        }
    }

    // Keeps the drivers of the road's cars, the tank and the mech on foot
    // without their scripts, for tests that send those vehicles themselves.
    void keep_drivers_out()
    {
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
            Thing *p = &things[i];
            const u16 uid = thing_unique_id(i);
            if (p->Type == TT_PERSON
                && (uid == FX_SAMPLE_LANE_DRIVER_UID || uid == FX_SAMPLE_STANDING_DRIVER_UID
                    || uid == FX_SAMPLE_KERB_DRIVER_UID || uid == FX_SAMPLE_TANK_DRIVER_UID
                    || uid == FX_SAMPLE_MECH_DRIVER_UID)) {
                p->U.UPerson.ComHead = 0;
                p->U.UPerson.ComCur = 0;
                p->Flag &= ~PF_INIT_COMMAND;
            }
        }
    }

    Thing *walker_of(const FxSampleWalk &w)
    {
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
            Thing *p = &things[i];
            if (p->Type == TT_PERSON && p->U.UPerson.Group == 7 && (p->X >> 8) == w.FromX && (p->Z >> 8) == w.FromZ)
                return p;
        }
        return nullptr;
    }
};

// Footprints (map units) of a map's box buildings and houses.
struct Footprint {
    s32 x1, z1, x2, z2;
};
std::vector<Footprint> footprints(const FxMap &m)
{
    std::vector<Footprint> out;
    for (const FxBuilding &b : m.Buildings) {
        const Object &o = m.Objects[(u16)b.Rec.U.UObject.Object];
        if (b.Rec.SubType != 1 || o.NumbFaces4 < 5)
            continue;
        Footprint f{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        for (u16 p = o.StartPoint; p <= o.EndPoint; p++) {
            f.x1 = std::min(f.x1, o.MapX + m.Points[p].X);
            f.x2 = std::max(f.x2, o.MapX + m.Points[p].X);
            f.z1 = std::min(f.z1, o.MapZ + m.Points[p].Z);
            f.z2 = std::max(f.z2, o.MapZ + m.Points[p].Z);
        }
        out.push_back(f);
    }
    return out;
}

bool inside_a_building(const Thing *p, const std::vector<Footprint> &feet)
{
    s32 x = p->X >> 8, z = p->Z >> 8;
    for (const Footprint &r : feet)
        if (x > r.x1 && x < r.x2 && z > r.z1 && z < r.z2)
            return true;
    return false;
}

// On the city alone with its hand-made meshes, and on the installed map
// with its houses and the walk meshes generated from them.
TEST_F(SampleWalk, ScriptedWalkersGoRoundTheBuildingAndArrive)
{
    const FxMap bare = fx_map_sample_with_meshes();
    const FxMap *maps[2] = {&bare, &fx_map_sample_generated()};
    for (const FxMap *map : maps) {
        SCOPED_TRACE(map == &bare ? "hand-made meshes" : "generated meshes");
        const std::vector<Footprint> feet = footprints(*map);
        EXPECT_EQ(feet.size(), (size_t)(map == &bare ? FX_MAP_SAMPLE_BUILDINGS : FX_MAP_SAMPLE_BUILDINGS + FX_MAP_CITY_BUILDINGS));
        init_things();
        load_sample(map);
        debug_log_things = 0x1;
        Thing *walkers[FX_SAMPLE_LEVEL_WALKERS];
        for (int i = 0; i < FX_SAMPLE_LEVEL_WALKERS; i++) {
            walkers[i] = walker_of(fx_sample_level_walks[i]);
            ASSERT_NE(walkers[i], nullptr) << i;
        }
        s32 searches = nav_stats__ThisTurn;
        bool inside[FX_SAMPLE_LEVEL_WALKERS] = {};
        s32 arrived_turn[FX_SAMPLE_LEVEL_WALKERS] = {-1, -1, -1};
        for (int turn = 0; turn < 600; turn++) {
            process_things();
            gameturn++;
            for (int i = 0; i < FX_SAMPLE_LEVEL_WALKERS; i++) {
                const FxSampleWalk &w = fx_sample_level_walks[i];
                const Thing *p = walkers[i];
                inside[i] = inside[i] || inside_a_building(p, feet);
                s32 dx = (p->X >> 8) - w.ToX, dz = (p->Z >> 8) - w.ToZ;
                // The walk ends within its GO_TO_POINT radius (2 x 64 map units).
                if (arrived_turn[i] < 0 && dx * dx + dz * dz < 128 * 128)
                    arrived_turn[i] = turn;
            }
        }
        for (int i = 0; i < FX_SAMPLE_LEVEL_WALKERS; i++) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(inside[i]);
            EXPECT_GE(arrived_turn[i], 0);
        }
        EXPECT_GE(nav_stats__ThisTurn - searches, FX_SAMPLE_LEVEL_WALKERS);
        // Every walker's script start is in the log.
        std::string log = log_text();
        for (int i = 0; i < FX_SAMPLE_LEVEL_WALKERS; i++) {
            std::string line = "inits TNG_CMD_GO_TO_POINT";
            EXPECT_NE(log.find("Thing " + std::string(thing_type_name(TT_PERSON, walkers[i]->SubType)) + " "
                          + std::to_string(walkers[i]->SelfIndex) + " " + line),
                std::string::npos)
                << log.substr(0, 2000);
        }
    }
}

TEST_F(SampleWalk, TwoRunsFromOneSeedMatchTurnByTurn)
{
    // Walking, bumping and route searches give the same turns from the same
    // seed: the checksums and the generator agree turn by turn.
    std::vector<u32> checksums[2], seeds[2];
    s32 searches[2] = {};
    for (int run = 0; run < 2; run++) {
        init_things();
        load_sample();
        lqSeed = 0x2468ACEu;
        gameturn = 0;
        s32 before = nav_stats__ThisTurn;
        for (int turn = 0; turn < 300; turn++) {
            process_things();
            checksums[run].push_back(ingame.TurnChecksum);
            seeds[run].push_back(lqSeed);
            gameturn++;
        }
        searches[run] = nav_stats__ThisTurn - before;
    }
    EXPECT_EQ(checksums[0], checksums[1]);
    EXPECT_EQ(seeds[0], seeds[1]);
    EXPECT_NE(seeds[0].front(), seeds[0].back()) << "the scientist's speech draws";
    EXPECT_NE(checksums[0].front(), checksums[0].back()) << "the walkers moved";
    EXPECT_EQ(searches[0], searches[1]);
    EXPECT_GE(searches[0], FX_SAMPLE_LEVEL_WALKERS);
}

TEST_F(SampleWalk, TheGuardsScriptRunsEveryOneOffCommand)
{
    load_sample();
    debug_log_things = 0x1;
    Thing *guard = nullptr, *car = nullptr;
    for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
        Thing *p = &things[i];
        if (p->Type == TT_PERSON && p->U.UPerson.Group == FX_SAMPLE_GUARD_GROUP)
            guard = p;
        if (p->Type == TT_VEHICLE && thing_unique_id(i) == 20)
            car = p;
    }
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(car, nullptr);
    const u16 statics = sthings_used;
    const size_t loaded_log = log_text().size(); // the loading's lines (no template objects here)
    int car_away_turns = 0, tracked_turns = 0;
    for (int turn = 0; turn < 800; turn++) {
        process_things();
        gameturn++;
        if ((car->Flag2 & PF2_QUIET) && !on_mapwho(car))
            car_away_turns++;
        if (ingame.TrackThing == guard->SelfIndex)
            tracked_turns++;
    }
    // The ping pair held the car off the map while the guard waited.
    EXPECT_GE(car_away_turns, FX_SAMPLE_GUARD_CAR_AWAY);
    EXPECT_LE(car_away_turns, FX_SAMPLE_GUARD_CAR_AWAY + 3);
    EXPECT_FALSE(car->Flag2 & PF2_QUIET);
    EXPECT_TRUE(on_mapwho(car));
    // The camera followed the guard meanwhile and was given back.
    EXPECT_GE(tracked_turns, car_away_turns);
    EXPECT_EQ(ingame.TrackThing, 0);
    EXPECT_EQ(sthings_used, statics + 1);
    EXPECT_TRUE(guard->Flag & PF_GUARD_OFF);
    EXPECT_EQ(guard->U.UPerson.CurrentWeapon, 1);
    EXPECT_NE(guard->U.UPerson.AreaCommand, 0);
    // Every start is logged with its result; the script ran to its end.
    const std::string log = log_text().substr(loaded_log);
    for (const char *name : {"TNG_CMD_SELECT_WEAPON", "TNG_CMD_GUARD_OFF", "TNG_CMD_CAMERA_TRACK",
             "TNG_CMD_PLAY_SAMPLE", "TNG_CMD_ADD_STATIC", "TNG_CMD_PING_P_V", "TNG_CMD_RUN_TO_POINT",
             "TNG_CMD_GO_TO_PERSON", "TNG_CMD_WITHIN_AREA", "TNG_CMD_KILL_MEM_GROUP"})
        EXPECT_NE(log.find(std::string("inits ") + name), std::string::npos) << name;
    EXPECT_NE(log.find("TNG_CMD_KILL_MEM_GROUP"), std::string::npos);
    EXPECT_NE(log.find("goal unattainable"), std::string::npos) << "the kill on the empty group";
    EXPECT_EQ(log.find("BADTYPE"), std::string::npos);
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log.substr(0, 3000);
    EXPECT_EQ(guard->U.UPerson.ComCur, 0) << "the script ended";
}

TEST_F(SampleWalk, SampleCarDrivesTheLaneAndStopsBehindTheStandingCar)
{
    load_sample();
    keep_drivers_out();
    Thing *car = nullptr, *standing = nullptr, *tank = nullptr;
    for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
        Thing *p = &things[i];
        if (p->Type != TT_VEHICLE)
            continue;
        if (thing_unique_id(i) == 20)
            car = p;
        else if (thing_unique_id(i) == 21)
            standing = p;
        else if (thing_unique_id(i) == 22)
            tank = p;
    }
    ASSERT_NE(car, nullptr);
    ASSERT_NE(standing, nullptr);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(car->U.UVehicle.Heading, 512);
    EXPECT_EQ(tank->SubType, SubTT_VEH_TANK);
    const s16 gun = vehicle_turret(tank);
    ASSERT_GT(gun, 0);
    EXPECT_EQ(things[gun].Type, TT_VEH_TURRET);
    EXPECT_EQ(thing_fine_y(&things[gun]).raw(), 10240);
    // Every road car starts parked on its lane; the car is sent east past
    // the standing one, which blocks it.
    EXPECT_EQ(car->State, VehSt_PARKED_PARAL);
    EXPECT_EQ(standing->State, VehSt_PARKED_PARAL);
    EXPECT_LT(car->U.UVehicle.TNode, 0);
    EXPECT_TRUE(start_goto_vehicle(car, FX_SAMPLE_STANDING_CAR_X + 7000, FX_SAMPLE_CAR_LANE_Z) == 0);
    EXPECT_EQ(car->State, VehSt_PULLING_OUT);
    const s32 standing_x = standing->X, car_z = car->Z;
    s32 moved_turn = -1, pulled_out_z = -1;
    for (int turn = 0; turn < 300; turn++) {
        process_things();
        gameturn++;
        if (pulled_out_z < 0 && car->State != VehSt_PULLING_OUT)
            pulled_out_z = car->Z;
        if (moved_turn < 0 && (car->X >> 8) > FX_SAMPLE_CAR_START_X + 1000)
            moved_turn = turn;
    }
    EXPECT_GE(moved_turn, 0) << "the car drove east";
    // Banked while pulling out, it drifts a few units off the kerb, then
    // keeps to the lane.
    EXPECT_GT(pulled_out_z, 0);
    EXPECT_LT(std::abs(pulled_out_z - car_z) >> 8, 16);
    EXPECT_EQ(car->Z, pulled_out_z) << "along the lane";
    EXPECT_EQ(car->Speed, 0) << "it stopped";
    EXPECT_EQ(car->SubState, VehSSt_COLLISION_STOP);
    const s32 gap = (standing_x - car->X) >> 8;
    EXPECT_GT(gap, 300) << "behind the standing car";
    EXPECT_LT(gap, 700);
    EXPECT_EQ(standing->X, standing_x);
    EXPECT_EQ(tank->Type, TT_VEHICLE);
    const std::string log = log_text();
    for (const char *fn : {"veh_add", "move_vehicle", "check_vehicle", "process_vehicle", "vehicle_check_collide"})
        EXPECT_EQ(log.find(std::string("KRVN: ") + fn), std::string::npos) << fn;
}

// A car sent to the westbound lane behind it: east to the junction, across
// to the westbound lane by the give-way link, to a drop-off point beyond the
// junction; it pulls in there, and no node
// stays locked without its holder close by.
TEST_F(SampleWalk, SentCarDrivesItsRouteToTheDropOffAndStopsThere)
{
    load_sample();
    keep_drivers_out();
    VNAV_init_new_traffic_system();
    Thing *car = nullptr;
    for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
        if (things[i].Type == TT_VEHICLE && thing_unique_id(i) == 21)
            car = &things[i];
    ASSERT_NE(car, nullptr);
    const s32 goal_x = 12000, goal_z = FX_MAP_ROAD_WEST_Z;
    EXPECT_TRUE(start_goto_vehicle(car, goal_x, goal_z) == 0);   // pulls out first
    int turns = 0, max_locks = 0;
    TqBool crossed = false;
    for (; turns < 1200 && !(car->State == VehSt_PARKED_PARAL && (car->Flag & VehF_OFF_TRAFFIC)); turns++) {
        process_things();
        gameturn++;
        const TrafficNode &prev = game_traffic_nodes[-std::min<s32>(car->U.UVehicle.PrevTNode, 0)];
        if (prev.X == FX_MAP_ROAD_CROSS_X && prev.Z == FX_MAP_ROAD_WEST_Z)
            crossed = true;
        int locks = 0;
        for (u32 n = 1; n < next_traffic_node; n++) {
            const TrafficNode &tn = game_traffic_nodes[n];
            // Ships hold the lake's nodes by the flag alone.
            if (tn.Flags == TNF_DISABLED_WORD || !(tn.Flags & TNF_LOCKED) || (tn.Flags & TNF_SHIP))
                continue;
            locks++;
            ASSERT_EQ(tn.LockThing, car->SelfIndex) << "turn " << turns;
            const s32 dx = tn.X - (car->X >> 8), dz = tn.Z - (car->Z >> 8);
            EXPECT_LT(dx * dx + dz * dz, 2000 * 2000) << "node " << n << " turn " << turns;
        }
        max_locks = std::max(max_locks, locks);
    }
    EXPECT_TRUE(crossed);
    EXPECT_EQ(car->State, VehSt_PARKED_PARAL) << turns;
    EXPECT_GT(max_locks, 0) << "the junctions were locked on the way";
    const s32 dx = (car->X >> 8) - goal_x, dz = (car->Z >> 8) - goal_z;
    EXPECT_LT(dx * dx + dz * dz, 600 * 600) << (car->X >> 8) << "," << (car->Z >> 8);
    for (u32 n = 1; n < next_traffic_node; n++)
        EXPECT_FALSE(game_traffic_nodes[n].Flags != TNF_DISABLED_WORD && !(game_traffic_nodes[n].Flags & TNF_SHIP)
            && (game_traffic_nodes[n].Flags & TNF_LOCKED)) << n;
    EXPECT_EQ(log_text().find("Crashing"), std::string::npos) << log_text();
}

// The sample level on the road network: two cars sent round it at once (as
// a driver's script would send them; the level's drivers stay on foot),
// while the level's flyer wanders. Each sent car ends parked on
// the drop-off link of its go-to point; no two cars ever overlap; no lock
// outlives its holder's passing; the flyer keeps to its cruising height and
// leaves and comes back in over the map's edges; nothing crashes.
TEST_F(SampleWalk, SentCarsDriveTheirRoutesWhileTheFlyerWanders)
{
    load_sample();
    keep_drivers_out();
    VNAV_init_new_traffic_system();
    struct Sent {
        u16 Uid;
        s32 X, Z;
        Thing *Car;
        s16 DropNode, DropLink;
    } sent[] = {
        {21, 5000, FX_MAP_ROAD_WEST_INNER_Z, nullptr, 0, 0},    // across the junction to the inner lane
        {20, 24000, FX_MAP_ROAD_WEST_Z, nullptr, 0, 0},         // round the ring's east end
    };
    Thing *flyer = nullptr;
    std::vector<Thing *> cars;
    for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
        Thing *p = &things[i];
        if (p->Type != TT_VEHICLE)
            continue;
        if (p->SubType == SubTT_VEH_FLYING)
            flyer = p;
        else
            cars.push_back(p);
        for (Sent &s : sent)
            if (thing_unique_id(i) == s.Uid)
                s.Car = p;
    }
    ASSERT_NE(flyer, nullptr);
    EXPECT_EQ(flyer->State, VehSt_FLY_WANDER_START);
    for (Sent &s : sent) {
        ASSERT_NE(s.Car, nullptr);
        EXPECT_TRUE(start_goto_vehicle(s.Car, s.X, s.Z) == 0) << s.Uid;   // pulls out first
    }
    auto parked = [](const Thing *p) { return p->State == VehSt_PARKED_PARAL && (p->Flag & VehF_OFF_TRAFFIC); };
    int cruising = 0, far_off = 0, jumps = 0, max_locks = 0;
    s32 closest = 1 << 30;
    s32 last_x = flyer->X >> 8, last_z = flyer->Z >> 8;
    for (int turn = 0; turn < 1500; turn++) {
        process_things();
        gameturn++;
        for (Sent &s : sent)
            if (s.DropNode == 0 && s.Car->U.UVehicle.DropNode != 0 && !parked(s.Car)) {
                s.DropNode = s.Car->U.UVehicle.DropNode;
                s.DropLink = s.Car->U.UVehicle.DropLink;
            }
        for (size_t a = 0; a < cars.size(); a++)
            for (size_t b = a + 1; b < cars.size(); b++) {
                const s32 dx = (cars[a]->X - cars[b]->X) >> 8, dz = (cars[a]->Z - cars[b]->Z) >> 8;
                closest = std::min(closest, (s32)std::sqrt((double)dx * dx + (double)dz * dz));
            }
        int locks = 0;
        for (u32 n = 1; n < next_traffic_node; n++) {
            const TrafficNode &tn = game_traffic_nodes[n];
            // Ships hold the lake's nodes by the flag alone.
            if (tn.Flags == TNF_DISABLED_WORD || !(tn.Flags & TNF_LOCKED) || (tn.Flags & TNF_SHIP))
                continue;
            locks++;
            ASSERT_TRUE(tn.LockThing > 0 && tn.LockThing < THINGS_LIMIT) << "node " << n << " turn " << turn;
            const Thing &h = things[tn.LockThing];
            const s32 dx = tn.X - (h.X >> 8), dz = tn.Z - (h.Z >> 8);
            EXPECT_LT(dx * dx + dz * dz, 2000 * 2000) << "node " << n << " turn " << turn;
        }
        max_locks = std::max(max_locks, locks);
        const s32 x = flyer->X >> 8, z = flyer->Z >> 8;
        if (std::abs(x - last_x) + std::abs(z - last_z) > 4000)
            jumps++;
        last_x = x, last_z = z;
        if (flyer->State == VehSt_FLY_WANDER_ROUTE || flyer->State == VehSt_FLY_WANDER_EDGE) {
            cruising++;
            if (std::abs((fine_to_fine8(thing_fine_y(flyer)) - flying_alt(flyer)).raw()) > 24576)
                far_off++;
        }
    }
    for (const Sent &s : sent) {
        EXPECT_TRUE(parked(s.Car)) << s.Uid << " state " << s.Car->State;
        ASSERT_LT(s.DropNode, 0) << s.Uid;
        // On the drop-off link: within a lane's half-width of the segment.
        const TrafficNode &a = game_traffic_nodes[-s.DropNode];
        const s16 to = a.Link[s.DropLink & 3];
        ASSERT_LT(to, 0) << s.Uid;
        const TrafficNode &b = game_traffic_nodes[-to];
        const double ax = a.X, az = a.Z, bx = b.X, bz = b.Z, px = s.Car->X >> 8, pz = s.Car->Z >> 8;
        const double len2 = (bx - ax) * (bx - ax) + (bz - az) * (bz - az);
        const double t = std::clamp(((px - ax) * (bx - ax) + (pz - az) * (bz - az)) / len2, 0.0, 1.0);
        const double ex = px - (ax + t * (bx - ax)), ez = pz - (az + t * (bz - az));
        EXPECT_LT(ex * ex + ez * ez, 400.0 * 400.0) << s.Uid << " at " << px << "," << pz;
        const s32 dx = (s.Car->X >> 8) - s.X, dz = (s.Car->Z >> 8) - s.Z;
        EXPECT_LT(dx * dx + dz * dz, 1000 * 1000) << s.Uid << " at " << px << "," << pz;
    }
    // Cars on neighbouring lanes pass 256 apart; bodies overlap below 200.
    EXPECT_GE(closest, 200);
    EXPECT_GT(max_locks, 0) << "the junctions were locked on the way";
    for (u32 n = 1; n < next_traffic_node; n++)
        EXPECT_FALSE(game_traffic_nodes[n].Flags != TNF_DISABLED_WORD && !(game_traffic_nodes[n].Flags & TNF_SHIP)
            && (game_traffic_nodes[n].Flags & TNF_LOCKED)) << n;
    EXPECT_GT(cruising, 500);
    EXPECT_LT(far_off, cruising / 2) << far_off << " of " << cruising;
    EXPECT_GE(jumps, 1) << "left over an edge and came back in";
    EXPECT_EQ(log_text().find("Crashing"), std::string::npos) << log_text();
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

// The sample level's traffic runs the same twice from one seed: the two
// cars sent round the network and the flyer wandering over 600 turns give
// equal checksums, generator states and draw counts turn by turn.
TEST_F(SampleWalk, TrafficRunsTheSameTwiceFromOneSeed)
{
    struct Trace {
        std::vector<u32> checksums, seeds;
        std::vector<s64> draws;
        s32 car_x[2] = {};
        s32 flyer_edges = 0;
    } runs[2];
    for (Trace &run : runs) {
        init_things();
        load_sample();
        keep_drivers_out();
        VNAV_init_new_traffic_system();
        const u32 seed0 = 0x2468ACEu;
        lqSeed = seed0;
        gameturn = 0;
        Thing *cars[2] = {}, *flyer = nullptr;
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
            if (things[i].Type != TT_VEHICLE)
                continue;
            if (thing_unique_id(i) == 21)
                cars[0] = &things[i];
            else if (thing_unique_id(i) == 20)
                cars[1] = &things[i];
            else if (things[i].SubType == SubTT_VEH_FLYING)
                flyer = &things[i];
        }
        ASSERT_TRUE(cars[0] && cars[1] && flyer);
        start_goto_vehicle(cars[0], 5000, FX_MAP_ROAD_WEST_INNER_Z);
        start_goto_vehicle(cars[1], 24000, FX_MAP_ROAD_WEST_Z);
        for (int turn = 0; turn < 600; turn++) {
            const s16 before = flyer->State;
            process_things();
            run.checksums.push_back(ingame.TurnChecksum);
            run.seeds.push_back(lqSeed);
            run.draws.push_back(draws_between(seed0, lqSeed));
            if (before == VehSt_FLY_WANDER_EDGE && flyer->State != before)
                run.flyer_edges++;
            gameturn++;
        }
        run.car_x[0] = cars[0]->X >> 8;
        run.car_x[1] = cars[1]->X >> 8;
    }
    EXPECT_EQ(runs[0].checksums, runs[1].checksums);
    EXPECT_EQ(runs[0].seeds, runs[1].seeds);
    EXPECT_EQ(runs[0].draws, runs[1].draws);
    EXPECT_GT(runs[0].draws.back(), 0);
    EXPECT_EQ(runs[0].car_x[0], runs[1].car_x[0]);
    EXPECT_EQ(runs[0].car_x[1], runs[1].car_x[1]);
    // The cars went their ways: west to the inner lane's end point, and east
    // round the ring's end.
    EXPECT_LT(runs[0].car_x[0], FX_SAMPLE_STANDING_CAR_X - 4000);
    EXPECT_GT(runs[0].car_x[1], FX_SAMPLE_STANDING_CAR_X + 4000);
    EXPECT_GE(runs[0].flyer_edges, 1) << "the flyer came back in over an edge (its draws)";
}

// The boat cruising the lake, waiting at its stop, and the sample mech
// walking east, animated
// from turn 10 and blown apart on turn 300: 600 turns run the same twice
// from one seed, turn by turn, and the falling parts are all gone by the end.
TEST_F(SampleWalk, FerryAndWalkingMechRunTheSameTwiceFromOneSeed)
{
    struct Trace {
        std::vector<u32> checksums, seeds;
        s64 draws = 0;
        std::vector<s16> boat_nodes;
        int boat_still = 0, boat_still_most = 0;  // turns lying still
        s32 mech_from = 0, mech_at_blow = 0;
        bool blown = false;
        int parts_at_blow = 0, parts_end = -1;
    } runs[2];
    const FxBytes dat = fx_mech_dat();
    auto count_parts = [] {
        int n = 0;
        for (s16 i = things_used_head, k = 0; i > 0 && k < THINGS_LIMIT; i = things[i].ListNext, k++)
            n += things[i].Type == TT_UNKN35;
        return n;
    };
    for (Trace &run : runs) {
        init_things();
        load_sample();
        ASSERT_EQ(mech_dat_parse(std::span<const u8>(dat), "data/mech.dat"), 1);
        VNAV_init_new_traffic_system();
        const u32 seed0 = 0x13579BDu;
        lqSeed = seed0;
        gameturn = 0;
        Thing *boat = nullptr, *mech = nullptr;
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext) {
            if (things[i].Type == TT_VEHICLE && thing_unique_id(i) == FX_SAMPLE_BOAT_UID)
                boat = &things[i];
            if (things[i].Type == TT_VEHICLE && thing_unique_id(i) == FX_SAMPLE_MECH_UID)
                mech = &things[i];
        }
        ASSERT_TRUE(boat && mech);
        ASSERT_EQ(mech->Owner, 0);
        ASSERT_EQ(unkn_mech_arr3[0].PartCount, 12u);
        run.mech_from = mech->X >> 8;
        ASSERT_TRUE(start_goto_vehicle(mech, FX_SAMPLE_MECH_PATH_END_X, FX_SAMPLE_MECH_Z));
        for (int turn = 0; turn < 600; turn++) {
            if (turn == 10)
                ASM_mech_unkn_func_05(0, 0, 5);
            if (turn == 300) {
                run.mech_at_blow = mech->X >> 8;
                run.parts_at_blow = count_parts();
                for (int shot = 0; shot < 8 && !(mech->Flag & TngF_Destroyed); shot++)
                    vehicle_hit_by_bullet(mech, 32000, 0, 0, 0, 0, 0);
                run.blown = (mech->Flag & TngF_Destroyed) != 0;
            }
            process_things();
            run.checksums.push_back(ingame.TurnChecksum);
            run.seeds.push_back(lqSeed);
            if (run.boat_nodes.empty() || run.boat_nodes.back() != boat->U.UVehicle.TNode)
                run.boat_nodes.push_back(boat->U.UVehicle.TNode);
            run.boat_still = boat->Speed == 0 ? run.boat_still + 1 : 0;
            run.boat_still_most = std::max(run.boat_still_most, run.boat_still);
            gameturn++;
        }
        run.draws = draws_between(seed0, lqSeed);
        run.parts_end = count_parts();
    }
    EXPECT_EQ(runs[0].checksums, runs[1].checksums);
    EXPECT_EQ(runs[0].seeds, runs[1].seeds);
    EXPECT_EQ(runs[0].draws, runs[1].draws);
    EXPECT_GT(runs[0].draws, 0);
    EXPECT_EQ(runs[0].boat_nodes, runs[1].boat_nodes);
    EXPECT_GE(runs[0].boat_nodes.size(), 3u) << "the boat sailed from node to node";
    EXPECT_GE(runs[0].boat_still_most, 150) << "the boat waited for the stop";
    EXPECT_LE(runs[0].boat_still_most, 200) << "the boat waited for the stop";
    EXPECT_GT(runs[0].mech_at_blow - runs[0].mech_from, 256) << "the mech walked east";
    EXPECT_TRUE(runs[0].blown);
    EXPECT_EQ(runs[0].parts_at_blow, 12);
    EXPECT_EQ(runs[0].parts_end, 0) << "the parts fell and were gone";
}

// A flyer entering the map to wander: it climbs to its cruising height,
// flies across, leaves over an edge and comes back in at another.
TEST_F(SampleWalk, WanderingFlyerCruisesAndReentersTheMap)
{
    load_sample();
    const s16 f = get_new_thing();
    ASSERT_GT(f, 0);
    Thing *p = &things[f];
    p->Type = TT_VEHICLE;
    p->SubType = SubTT_VEH_FLYING;
    p->SelfIndex = f;
    p->State = VehSt_FLY_WANDER_START;
    p->X = (3 * 256 + 128) << 8;
    p->Z = (40 * 256) << 8;
    p->Radius = 150;
    p->Health = 1000;
    p->U.UVehicle.MatrixIndex = next_local_mat++;
    rotate_obj(0, 0, 0, &local_mats[p->U.UVehicle.MatrixIndex]);
    p->MapwhoPrev = p->MapwhoNext = 0;
    add_node_thing(f);
    ASSERT_EQ(start_goto_vehicle(p, 120 * 256, 90 * 256), true);
    p->State = VehSt_FLY_WANDER_START;
    int cruising = 0, jumps = 0, far_off = 0;
    s32 last_x = p->X >> 8, last_z = p->Z >> 8;
    for (int turn = 0; turn < 1500; turn++) {
        process_things();
        gameturn++;
        const s32 x = p->X >> 8, z = p->Z >> 8;
        if (std::abs(x - last_x) + std::abs(z - last_z) > 4000)
            jumps++;
        last_x = x, last_z = z;
        if (p->State == VehSt_FLY_WANDER_ROUTE || p->State == VehSt_FLY_WANDER_EDGE) {
            cruising++;
            if (std::abs((fine_to_fine8(thing_fine_y(p)) - flying_alt(p)).raw()) > 24576)
                far_off++;
        }
    }
    EXPECT_GT(cruising, 500);
    // Over the hill the cruising height jumps with the ground; it is
    // followed at an eighth or a sixteenth a turn.
    EXPECT_LT(far_off, cruising / 2) << far_off << " of " << cruising;
    EXPECT_GE(jumps, 1) << "left over an edge and came back in";
    EXPECT_EQ(log_text().find("KRVN: process_veh_ground"), std::string::npos) << log_text();
}

} // namespace

namespace {

// Scripted patrols on the sample city: two guards loop between two points
// with waits, a civilian walks until an UNTIL run ends its walk and waits for
// the guards to gather, agent 0 runs its own script and hands control back.
class SamplePatrol : public SampleWalk {
protected:
    static constexpr s32 AX = 40 * 256, AZ = 40 * 256, BX = 40 * 256, BZ = 44 * 256;
    s16 guards[2] = {}, civilian = 0, agent = 0;
    u16 guard_wait_b = 0, civ_wait = 0, civ_last = 0, agent_go = 0;

    u16 add(u8 type, u16 prev, s32 x = 0, s32 z = 0, s16 arg1 = 0, s16 time = 0)
    {
        u16 c = get_new_command();
        EXPECT_NE(c, 0);
        game_commands[c] = Command{};
        game_commands[c].Type = type;
        game_commands[c].X = (s16)x;
        game_commands[c].Z = (s16)z;
        game_commands[c].Arg1 = arg1;
        game_commands[c].Time = time;
        if (prev != 0)
            game_commands[prev].Next = c;
        return c;
    }

    void load_patrols()
    {
        load_sample();
        for (int i = 0; i < 2; i++) {
            Thing *p = new_sim_person(AX + 64 * i, AltHeight(0), AZ - 300, 3);
            ASSERT_NE(p, nullptr);
            p->U.UPerson.Group = p->U.UPerson.EffectiveGroup = 8;
            p->Speed = 256;
            guards[i] = p->SelfIndex;
        }
        u16 go_a = 0;
        for (int i = 0; i < 2; i++) {
            u16 a = add(TNG_CMD_GO_TO_POINT, 0, AX + 64 * i, AZ, 1);
            u16 wa = add(TNG_CMD_WAIT_TIME, a, 0, 0, 0, 32);
            u16 b = add(TNG_CMD_GO_TO_POINT, wa, BX + 64 * i, BZ, 1);
            u16 wb = add(TNG_CMD_WAIT_TIME, b, 0, 0, 0, 32);
            u16 loop = add(TNG_CMD_LOOP_COM, wb);
            game_commands[loop].OtherThing = (s16)a;
            things[guards[i]].U.UPerson.ComHead = (s16)a;
            if (i == 0) {
                go_a = a;
                guard_wait_b = wb;
            }
        }
        (void)go_a;
        Thing *c = new_sim_person(AX + 400, AltHeight(0), AZ + 200, 4);
        ASSERT_NE(c, nullptr);
        c->U.UPerson.Group = c->U.UPerson.EffectiveGroup = 9;
        c->Speed = 256;
        civilian = c->SelfIndex;
        u16 go = add(TNG_CMD_GO_TO_POINT, 0, AX + 400, AZ + 2400, 1);
        game_commands[go].Flags = CMDF_HAS_UNTIL;
        u16 u1 = add(TNG_CMD_UNTIL_TIME, go, 0, 0, 0, 3);
        game_commands[u1].Flags = CMDF_IS_UNTIL | CMDF_HAS_UNTIL;
        u16 u2 = add(TNG_CMD_UNTIL_P_V_I_NEAR, u1, 0, 0, 1);
        game_commands[u2].OtherThing = guards[0];
        game_commands[u2].Flags = CMDF_IS_UNTIL;
        civ_wait = add(TNG_CMD_WAIT_ALL_G_ARRIVE, u2, BX, BZ, 4);
        game_commands[civ_wait].OtherThing = 8;
        civ_last = add(TNG_CMD_GO_TO_POINT, civ_wait, AX + 600, AZ, 1);
        c->U.UPerson.ComHead = (s16)go;
        // Agent 0 of the local player runs a script of one walk.
        u16 exec = add(TNG_CMD_EXECUTE_COMS, 0);
        agent_go = add(TNG_CMD_GO_TO_POINT, exec, 16384, 16384 + 600, 1);
        s16 first_agent = 0;
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
            if (things[i].Type == TT_PERSON && things[i].U.UPerson.Group == 0)
                first_agent = i;
        ASSERT_NE(first_agent, 0);
        // The agent met first in the used list becomes slot 0.
        for (s16 i = things_used_head; i > 0; i = things[i].ListNext)
            if (things[i].Type == TT_PERSON && things[i].U.UPerson.Group == 0) {
                things[i].U.UPerson.ComHead = (s16)exec;
                agent = i;
                break;
            }
        ingame.GameMode = 2;
        local_player_no = 0;
        ingame.PlayersMask = 1;  // as the level start sets it for one player
        playable_agents = 4;
        ASSERT_EQ(make_group_into_players(0, 0, 4, -1), 4);
        ASSERT_EQ((s16)players[0].Agents[0], agent);
        for (int i = 0; i < 4; i++)
            things[(s16)players[0].Agents[i]].Speed = 256; // the level's agents stand still until given a speed
        for (s16 i : {guards[0], guards[1], civilian}) {
            things[i].U.UPerson.ComCur = things[i].U.UPerson.ComHead;
            things[i].Flag |= PF_INIT_COMMAND;
        }
        build_same_type_headers();
    }
};

TEST_F(SamplePatrol, GuardsLoopTheCivilianWaitsForThemAndTheAgentRunsItsScript)
{
    load_patrols();
    debug_log_things = 0x1;
    EXPECT_TRUE(ingame.Flags & 0x100);
    int guard_loops[2] = {};
    s16 last_cur[2] = {};
    s32 civ_walk_end_turn = -1, civ_wait_end_turn = -1;
    TqBool guards_gathered_at_wait_end = false;
    s32 agent_done_turn = -1;
    for (int turn = 0; turn < 600; turn++) {
        process_things();
        gameturn++;
        for (int g = 0; g < 2; g++) {
            s16 cur = things[guards[g]].U.UPerson.ComCur;
            if (cur == (s16)(guard_wait_b + 5 * g) && last_cur[g] != cur)
                guard_loops[g]++;
            last_cur[g] = cur;
        }
        const Thing &c = things[civilian];
        if (civ_walk_end_turn < 0 && c.U.UPerson.ComCur == (s16)civ_wait)
            civ_walk_end_turn = turn;
        if (civ_wait_end_turn < 0 && c.U.UPerson.ComCur == (s16)civ_last) {
            civ_wait_end_turn = turn;
            guards_gathered_at_wait_end = all_group_arrived(8, BX, 0, BZ, 4);
        }
        if (agent_done_turn < 0 && !(things[agent].Flag2 & PF2_EXECUTING_COMMANDS))
            agent_done_turn = turn;
    }
    EXPECT_GE(guard_loops[0], 2);
    EXPECT_GE(guard_loops[1], 2);
    // The UNTIL run (three checks, 8 turns apart) ended the long walk early.
    EXPECT_GE(civ_walk_end_turn, 0);
    EXPECT_LT(civ_walk_end_turn, 40);
    EXPECT_GT(civ_wait_end_turn, civ_walk_end_turn);
    EXPECT_TRUE(guards_gathered_at_wait_end);
    // The agent walked its script, then holds its slot again.
    EXPECT_GT(agent_done_turn, 0);
    const Thing &a = things[agent];
    EXPECT_FALSE(ingame.Flags & 0x100);
    EXPECT_EQ(a.U.UPerson.ComCur, 0 * 4 + 0);
    EXPECT_EQ(a.U.UPerson.ComHead, 0);
    s32 dz = (a.Z >> 8) - (16384 + 600);
    EXPECT_LT(dz * dz, 128 * 128);
    std::string log = log_text();
    EXPECT_NE(log.find("inits TNG_CMD_LOOP_COM"), std::string::npos);
    EXPECT_NE(log.find("condition met"), std::string::npos);
    EXPECT_NE(log.find("ends, met TNG_CMD_UNTIL_TIME"), std::string::npos);
}

TEST_F(SamplePatrol, PatrolRunsRepeatTurnByTurnAndOrdersMoveAgents)
{
    std::vector<u32> checksums[2];
    s32 moved[2] = {};
    for (int run = 0; run < 2; run++) {
        init_things();
        init_commands();
        load_patrols();
        lqSeed = 0x13579BDu;
        gameturn = 0;
        Thing *p1 = &things[(s16)players[0].Agents[1]];
        s32 z0 = p1->Z >> 8;
        for (int turn = 0; turn < 300; turn++) {
            if (turn == 5)
                ASM_thing_goto_point(p1, p1->X >> 8, 0, (p1->Z >> 8) - 700);
            process_things();
            checksums[run].push_back(ingame.TurnChecksum);
            gameturn++;
        }
        moved[run] = z0 - (p1->Z >> 8);
    }
    EXPECT_EQ(checksums[0], checksums[1]);
    EXPECT_GT(moved[0], 500);
    EXPECT_EQ(moved[0], moved[1]);
}

// The bat-and-ball game in the sample city: the zone of the installed
// "map001.b&b" lies west of the agents; agent 0, holding weapon kind 7,
// walks into it and the game starts on the billboard's page; walking back
// out leaves it idle again.
TEST_F(SampleWalk, AnAgentHoldingWeaponSevenWalksIntoTheGameZone)
{
    load_sample();
    const FxBytes *bnb = nullptr;
    static const std::vector<FxInstallFile> files = fx_sample_installation_files();
    for (const FxInstallFile &f : files)
        if (f.Path == "maps/map001.b&b")
            bnb = &f.Bytes;
    ASSERT_NE(bnb, nullptr);
    ASSERT_EQ(bnb->size(), 4u);
    const MapBnb zone = map_bnb_ordered(MapBnb{(*bnb)[0], (*bnb)[1], (*bnb)[2], (*bnb)[3]});
    BAT_unknsub_20(zone.X1, zone.Z1, zone.X2, zone.Z2, nullptr);
    bat_play_sample_fn = nullptr;
    Thing *agent = nullptr;
    // The first of the four agents of group 0, made a player's agent as the
    // level start makes it.
    for (s16 i = things_used_head; i > 0 && agent == nullptr; i = things[i].ListNext)
        if (things[i].Type == TT_PERSON && things[i].U.UPerson.Group == 0 && things[i].X >> 8 == 16384
            && things[i].Z >> 8 == 16384)
            agent = &things[i];
    ASSERT_NE(agent, nullptr);
    agent->Flag |= PF_PLAYER_AGENT;
    ASSERT_TRUE(agent->U.UPerson.WeaponsCarried & (1u << (BAT_ZONE_WEAPON - 1))) << "the sample's agent 0 carries it";
    agent->U.UPerson.CurrentWeapon = BAT_ZONE_WEAPON;
    const s32 home_x = agent->X >> 8, home_z = agent->Z >> 8;
    const s32 cell_x = home_x >> 8, cell_z = home_z >> 8;
    ASSERT_FALSE(cell_x >= zone.X1 && cell_x <= zone.X2 && cell_z >= zone.Z1 && cell_z <= zone.Z2)
        << "the agents start outside the zone";
    // A turn of the world and a drawn frame, as the host runs them.
    auto turn = [&] {
        process_things();
        gameturn++;
        BAT_play();
    };
    for (int t = 0; t < 10; t++)
        turn();
    EXPECT_EQ(BAT_state, BAT_IDLE);
    ASSERT_GE(zone.X2, 1);
    ASM_thing_goto_point(agent, zone.X2 * 256 - 512, 0, home_z);
    int started = -1;
    for (int t = 0; t < 400 && started < 0; t++) {
        turn();
        if (BAT_state != BAT_IDLE)
            started = t;
    }
    ASSERT_GE(started, 0) << "the agent reached the zone at " << (agent->X >> 16) << ", " << (agent->Z >> 16);
    EXPECT_TRUE(ingame.Flags & BAT_ZONE_FLAG);
    EXPECT_EQ(BAT_state, BAT_INTRO);
    EXPECT_EQ(agent->X >> 16, zone.X2) << "it started as the agent stepped in";
    for (int t = 0; t < 40; t++)
        turn();
    EXPECT_EQ(BAT_balls_count(), 1) << "the intro's ball";
    ASM_thing_goto_point(agent, home_x, 0, home_z);
    int stopped = -1;
    for (int t = 0; t < 400 && stopped < 0; t++) {
        turn();
        if (BAT_state == BAT_IDLE)
            stopped = t;
    }
    EXPECT_GE(stopped, 0) << "leaving the zone ends the game";
    EXPECT_FALSE(ingame.Flags & BAT_ZONE_FLAG);
    EXPECT_EQ(BAT_balls_count(), 0);
    bat_play_sample_fn = play_sample_using_heap;
}

} // namespace
