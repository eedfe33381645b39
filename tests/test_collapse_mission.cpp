// The sample campaign's collapse mission played from the command line to its
// end through the program's own start-up, main loop and shut-down: building
// 1 of the map comes down with two civilians on its roof and vehicles beside
// it, and two runs give the same turns.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <set>
#include <tuple>
#include <unistd.h>

#include <algorithm>

#include "bang.h"
#include "building.h"
#include "campaign.h"
#include "collision.h"
#include "engine_records.h"
#include "explode.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "fx_level.h"
#include "fx_map.h"
#include "game.h"
#include "gameloop.h"
#include "kv_process.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "mission.h"
#include "pathfind.h"
#include "pathtrig.h"
#include "people.h"
#include "thing.h"
#include "weapon.h"
#include "crater_watch.h"
#include "effects.h"
#include "statics.h"
#include "fire.h"
#include "thing_process.h"
#include "view_watch.h"

namespace {

std::string sums_path;
bool started;
int turn;
std::vector<u32> turn_sums;
std::vector<u32> turn_seeds;  // the random seed after each turn: the same draws
s16 building;                  // building 1's slot
int collapsed_turn;            // the turn it was found destroyed (0: standing)
// The car's health just before building 1's destruction and just after it.
s16 car_health_before = -1, car_health_after = -1;
s32 roof_y_before[FX_COLLAPSE_ROOF_PEOPLE];
s16 roof_person[FX_COLLAPSE_ROOF_PEOPLE];
int settled_turn;              // the first turn after the collapse with no debris
u32 most_debris;
// The deaths of the fall from the roof (the building's shockwave kills
// through its own path): person slot and death kind.
std::vector<std::pair<s16, u16>> fall_deaths;
bool queue_served;
int besiegers_besieging = -1;  // on the last turn after the collapse
// Craters dug around the building by its slabs' final hits.
CraterWatch craters;

s16 thing_of_uid(u16 uid, u8 type)
{
    s16 found = 0;
    for_each_used_thing([&](s16 i) {
        if (things[i].Type == type && thing_unique_id(i) == uid)
            found = i;
        return found == 0;
    });
    return found;
}

// Turns a showcase effect keeps in the middle of the view: three seconds.
constexpr int SHOW_TURNS_LEAST = 48;

// Turns on which a good part of the flying debris (at least
// DEBRIS_SEEN_LEAST faces, a quarter of those active) was in view.
constexpr u32 DEBRIS_SEEN_LEAST = 8;
int debris_turns_in_view;

u32 debris_in_view()
{
    u32 n = 0;
    for (u16 i = 1; i < EX_FACES_COUNT; i++)
        n += ex_faces[i].Timer != 0 && map_point_in_view(ex_faces[i].X, ex_faces[i].Y, ex_faces[i].Z);
    return n;
}

u32 debris_active()
{
    u32 n = 0;
    for (u16 i = 1; i < EX_FACES_COUNT; i++)
        n += ex_faces[i].Timer != 0;
    return n;
}

// The turns the smoke generator puffed, and the swirling puffs already seen.
std::vector<int> generator_puffs;
std::set<s16> swirl_known;

void note_generator()
{
    for_each_used_sthing([](s16 i) {
        const SimpleThing *p = &sthings[i];
        if (p->Type == TT_SCALE_EFFECT && p->SubType == SubTT_SEFF_SWIRL_SMOKE && swirl_known.insert(i).second
            && (p->X >> 8) == FX_COLLAPSE_GENERATOR_X && (p->Z >> 8) == FX_COLLAPSE_GENERATOR_Z)
            generator_puffs.push_back(turn);
        return true;
    });
    // A freed slot may be taken again by a new puff.
    for (auto it = swirl_known.begin(); it != swirl_known.end();)
        it = (sthings[*it].Type != TT_SCALE_EFFECT) ? swirl_known.erase(it) : std::next(it);
}

// The gas canister south of the collapse and the flamer whose flames set it
// off: what was seen, turn by turn.
struct GasScene {
    s16 canister_static;              // the static of kind 1025
    int first_flame_turn, canister_turn, insane_before_canister;
    std::set<u16> insane;             // persons of the scene driven insane
    s16 agent_start = -1, agent_least = -1, mate_start = -1;
    bool static_burnt, mate_hurt, mate_reached;
} gas;

s32 map_dist_sq(s32 ax, s32 az, s32 bx, s32 bz)
{
    const s32 dx = (ax - bx) >> 8, dz = (az - bz) >> 8;
    return dx * dx + dz * dz;
}

void note_gas_scene()
{
    const s16 flamer = thing_of_uid(FX_COLLAPSE_FLAMER_SELF, TT_PERSON);
    const s16 mate = thing_of_uid(FX_COLLAPSE_FLAMER_MATE_SELF, TT_PERSON);
    const s16 agent = thing_of_uid(FX_COLLAPSE_FLAME_AGENT_SELF, TT_PERSON);
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p = &sthings[i];
        if (turn == 1 && p->Type == TT_STATIC && p->StartFrame == FX_COLLAPSE_CANISTER_KIND
            && p->X >> 16 == FX_COLLAPSE_CANISTER_X >> 8 && p->Z >> 16 == FX_COLLAPSE_CANISTER_Z >> 8)
            gas.canister_static = i;
        if (p->Type == TT_CANISTER && gas.canister_turn == 0 && gas.canister_static != 0
            && p->X >> 8 == sthings[gas.canister_static].X >> 8 && p->Z >> 8 == sthings[gas.canister_static].Z >> 8)
            gas.canister_turn = turn;
        if (p->Type == TT_SCALE_EFFECT && p->SubType == SubTT_SEFF_NAPALM && flamer != 0
            && p->U.UEffect.Owner == flamer) {
            if (gas.first_flame_turn == 0)
                gas.first_flame_turn = turn;
            if (mate != 0 && map_dist_sq(p->X, p->Z, things[mate].X, things[mate].Z) < (s32)p->Scale * p->Scale)
                gas.mate_reached = true;
        }
        return true;
    });
    if (gas.canister_static != 0) {
        // The world's arrays are gone when the checks run.
        const SimpleThing &st = sthings[gas.canister_static];
        gas.static_burnt = st.Type == TT_STATIC && (st.Flag & TngF_Destroyed) && st.U.UEffect.StaticHealth <= 0;
    }
    for (s16 uid = FX_COLLAPSE_FLAMER_SELF; uid < FX_COLLAPSE_GAS_WALKER_SELF0 + FX_COLLAPSE_GAS_WALKERS; uid++) {
        const s16 p = thing_of_uid((u16)uid, TT_PERSON);
        if (p != 0 && (things[p].Flag2 & PF2_INSANE) && gas.insane.insert((u16)uid).second && gas.canister_turn == 0)
            gas.insane_before_canister++;
    }
    if (agent != 0) {
        if (turn == 1)
            gas.agent_start = gas.agent_least = things[agent].Health;
        gas.agent_least = std::min(gas.agent_least, things[agent].Health);
    }
    if (mate != 0) {
        if (turn == 1)
            gas.mate_start = things[mate].Health;
        gas.mate_hurt = gas.mate_hurt || things[mate].Health < gas.mate_start || things[mate].State == PERSON_BURNING;
    }
}

void check_gas_scene(const std::function<void(bool, const std::string &)> &check)
{
    check(gas.canister_static != 0, "the canister static is there");
    check(gas.first_flame_turn != 0, "guard F fired its flamer");
    check(gas.canister_turn > gas.first_flame_turn, "the flames set the canister off: flames from turn "
            + std::to_string(gas.first_flame_turn) + ", canister on turn " + std::to_string(gas.canister_turn));
    check(gas.static_burnt, "the canister static burnt out under the flames");
    // The gas drove a civilian insane, and nobody before it poured out; the
    // chest mods of level 3 kept their wearers sane.
    const bool civilian_mad = gas.insane.count(FX_COLLAPSE_GAS_WALKER_SELF0) || gas.insane.count(FX_COLLAPSE_GAS_WALKER_SELF0 + 1);
    check(civilian_mad, "a civilian went insane in the gas");
    check(gas.insane_before_canister == 0, "nobody went insane before the gas");
    for (u16 uid : {FX_COLLAPSE_FLAMER_SELF, FX_COLLAPSE_FLAMER_MATE_SELF, FX_COLLAPSE_FLAME_AGENT_SELF,
             (s16)(FX_COLLAPSE_GAS_WALKER_SELF0 + FX_COLLAPSE_GAS_WALKERS - 1)})
        check(gas.insane.count(uid) == 0, "person " + std::to_string(uid) + " with chest level 3 stayed sane");
    // The flames burnt the agent and spared guard F's group.
    check(gas.agent_least < gas.agent_start, "the agent was burnt: " + std::to_string(gas.agent_start) + " to "
            + std::to_string(gas.agent_least));
    check(gas.mate_reached, "the flames reached guard M");
    check(!gas.mate_hurt, "the flames spared guard M of the flamer's group");
}

// What the world shows after the collapse, noted every turn (the world's
// arrays are gone by the time the program exits).
std::vector<std::string> world_failures;
bool roof_landed[FX_COLLAPSE_ROOF_PEOPLE];  // stood on the ground once off the roof

void note_world()
{
    std::vector<std::string> &failures = world_failures;
    failures.clear();
    auto check = [&](bool ok, const std::string &what) {
        if (!ok)
            failures.push_back(what);
    };
    if (building != 0 && collapsed_turn != 0) {
        const Thing &b = things[building];
        check(b.Type == TT_UNKN55, "the building's slot changed its type");
        // Its footprint lost its collision columns and vectors.
        bool columns = false, vectors = false;
        for (s32 x = FX_MAP_BOX1_X1; x < FX_MAP_BOX1_X2; x++)
            for (s32 z = FX_MAP_BOX1_Z1; z < FX_MAP_BOX1_Z2; z++) {
                // The top four bits hold a crater edge piece, not a column.
                columns = columns || (map_element(x, z)->ColumnHead & 0x0FFF) != 0;
                for (s16 e = map_element(x, z)->ColHead, k = 0; e > 0 && k < 64; k++) {
                    vectors = vectors || game_col_vects_list[e].Owner == building;
                    e = (s16)(game_col_vects_list[e].Next & COLVL_NEXT_MASK);
                }
            }
        check(!columns, "the footprint has no collision columns");
        check(!vectors, "the footprint has no vectors of the building");
        check(!(game_object_faces4[fx_collapse_roof_face()].Flags & FACE_FLAG_WALKABLE), "the roof is not walkable");
    }
    // The roof civilians stand on the ground; the one above the blocked
    // cell fell to its death and lost its weapons.
    for (int k = 0; k < FX_COLLAPSE_ROOF_PEOPLE; k++) {
        const s16 p = thing_of_uid((u16)(4 + k), TT_PERSON);
        check(p != 0, "roof civilian " + std::to_string(k) + " is there");
        if (p == 0)
            continue;
        const Thing &t = things[p];
        check(roof_y_before[k] > 0, "roof civilian " + std::to_string(k) + " started on the roof");
        check(t.U.UPerson.OnFace == 0, "roof civilian " + std::to_string(k) + " left the roof");
        // Craters dug later may lower the ground under a body.
        if (t.U.UPerson.OnFace == 0 && thing_fine_y(&t) == alt_at_point((s16)(t.X >> 8), (s16)(t.Z >> 8)))
            roof_landed[k] = true;
        check(roof_landed[k], "roof civilian " + std::to_string(k) + " reached the ground, at " + std::to_string(thing_fine_y(&t).raw()));
        if (k == 1)
            check((t.Flag & PF_DESTROYED) && t.U.UPerson.WeaponsCarried == 0,
                "the civilian above the blocked cell is dead and unarmed");
    }
}

// A route from north of building 1 to south of it, before the collapse and
// once the debris has settled.
int route_turn;
s32 route_inside_before = -1, route_inside = -1;  // route points over the footprint
s32 route_points_before, route_points;

// Whether a point (fine units) lies over building 1's footprint.
bool over_footprint(s64 x, s64 z)
{
    return x >= FX_MAP_BOX1_X1 * 65536LL && x < FX_MAP_BOX1_X2 * 65536LL && z >= FX_MAP_BOX1_Z1 * 65536LL
        && z < FX_MAP_BOX1_Z2 * 65536LL;
}

// A route from north of the building to south of it; the points of its
// polyline, 65 to a leg, that lie over the footprint.
s32 route_over_footprint(s32 *p_points)
{
    static NavData nav;
    const s32 x = ((FX_MAP_BOX1_X1 + FX_MAP_BOX1_X2) / 2) * 65536 + 32768;
    const s32 az = (FX_MAP_BOX1_Z1 - 3) * 65536 + 32768, bz = (FX_MAP_BOX1_Z2 + 2) * 65536 + 32768;
    path_init8_thing(&nav, x, az, x, bz);
    *p_points = nav.PathLength;
    s32 inside = 0;
    s64 px = x, pz = az;
    for (s32 w = 0; w < nav.PathLength && w < NAV_WAYPOINTS_COUNT; w++) {
        const s64 qx = nav.WayPoints[w].x8, qz = nav.WayPoints[w].y8;
        for (int t = 0; t <= 64; t++)
            inside += over_footprint(px + (qx - px) * t / 64, pz + (qz - pz) * t / 64);
        px = qx;
        pz = qz;
    }
    return inside;
}

void note_route()
{
    if (turn == 1)
        route_inside_before = route_over_footprint(&route_points_before);
    if (route_turn == 0 && settled_turn != 0 && turn > settled_turn) {
        route_turn = turn;
        route_inside = route_over_footprint(&route_points);
    }
}

void check_route(const std::function<void(bool, const std::string &)> &check)
{
    check(route_points_before > 0 && route_inside_before == 0,
        "a route goes round the standing building: " + std::to_string(route_inside_before) + " points over it");
    check(route_inside > 0, "a route crosses the footprint afterwards: " + std::to_string(route_inside)
            + " points over it of " + std::to_string(route_points) + " waypoints, turn " + std::to_string(route_turn));
}

// What the statics against the wall did when set on fire, by the map point
// it happened at: their samples, bangs, shockwaves and fires in order.
std::map<std::pair<s32, s32>, std::string> static_events;
// The flyer's health just before and just after the flare's blast.
s16 flyer_before_flare = -1, flyer_after_flare = -1;
bool flyer_hovering_at_flare;
// Each wall static's kind, state and timer at the end of the turn it was
// first found destroyed.
std::string wall_static_looks[FX_MAP_WALL_STATICS];

void static_event(s32 map_x, s32 map_z, const std::string &what)
{
    std::string &e = static_events[{map_x, map_z}];
    e += (e.empty() ? "" : "|") + what;
}

void note_wall_statics()
{
    for_each_used_sthing([](s16 i) {
        const SimpleThing *p = &sthings[i];
        if (p->Type != TT_STATIC || (p->X >> 8) != FX_MAP_WALL_STATICS_X || !(p->Flag & TngF_Destroyed))
            return true;
        const s32 k = ((p->Z >> 8) >> 8) - FX_MAP_WALL_STATICS_Z1;
        if (k >= 0 && k < FX_MAP_WALL_STATICS && wall_static_looks[k].empty())
            wall_static_looks[k] = std::to_string(p->StartFrame) + " state " + std::to_string(p->State) + " timer "
                + std::to_string(p->Timer1);
        return true;
    });
}

void check_wall_statics(const std::function<void(bool, const std::string &)> &check)
{
    // Each static's kind, its look after the fire (its timer already counted
    // down once on that turn) and what it did.
    struct Case {
        u16 kind;
        const char *look;
        const char *events;
    };
    const Case cases[FX_MAP_WALL_STATICS] = {
        {1001, "1061 state 12 timer 39", "fire 4|fire 4"},
        {1034, "1064 state 12 timer 39", "fire 2"},
        {999, "1052 state 12 timer 8", "sample 54|bang 115|shock 768,100"},
        {1028, "1058 state 36 timer 99", "sample 37|bang 20|shock 768,200"},
    };
    for (int k = 0; k < FX_MAP_WALL_STATICS; k++) {
        const Case &c = cases[k];
        check(c.kind == FX_MAP_WALL_STATIC_KINDS[k], "the wall's statics are in the table's order");
        const std::string events = static_events[{FX_MAP_WALL_STATICS_X, (FX_MAP_WALL_STATICS_Z1 + k) * 256 + 128}];
        check(wall_static_looks[k] == c.look && events == c.events, "the static of kind " + std::to_string(c.kind)
                + " burnt to " + wall_static_looks[k] + " after " + events);
    }
    check(flyer_hovering_at_flare && flyer_before_flare - flyer_after_flare == FX_COLLAPSE_FLYER_FLARE_DAMAGE,
        "the hovering flyer took the flare's " + std::to_string(FX_COLLAPSE_FLYER_FLARE_DAMAGE) + ": "
            + std::to_string(flyer_before_flare) + " to " + std::to_string(flyer_after_flare));
}

// The fires burning after each turn (slot and place), how many went out
// and how many of those without sample 23; the fires that played sample 23
// on the turn being played.
std::set<std::tuple<s16, s32, s32>> fires_burning;
int fires_out, fires_out_silent;
std::set<s16> fire_out_sounds;

void note_fires()
{
    std::set<std::tuple<s16, s32, s32>> now;
    for_each_used_sthing([&now](s16 i) {
        if (sthings[i].Type == TT_FIRE)
            now.insert({i, sthings[i].X, sthings[i].Z});
        return true;
    });
    for (const auto &f : fires_burning)
        if (now.count(f) == 0) {
            fires_out++;
            fires_out_silent += fire_out_sounds.erase(std::get<0>(f)) == 0;
        }
    // What is left went out on the turn it was lit, or its slot was lit
    // again at the same place.
    fires_out += (int)fire_out_sounds.size();
    fire_out_sounds.clear();
    fires_burning = now;
}

// The showcase in the middle of the view, turn by turn: the house under
// the beams and falling (from the first beam until its debris has settled,
// its base, the footprint's centre on the ground, in the middle), the
// canister's gas, and the beams (lasers and electric strands) fired in the
// mission; the turns each was there, and those it was in the middle.
int house_turns, house_middle, gas_turns, gas_middle, beam_turns, beam_middle;

void note_middle()
{
    if (beam_turns > 0 && (collapsed_turn == 0 || debris_active() > 0)) {
        house_turns++;
        house_middle += map_point_in_middle_view((FX_MAP_BOX1_X1 + FX_MAP_BOX1_X2) * 128, 0,
            (FX_MAP_BOX1_Z1 + FX_MAP_BOX1_Z2) * 128);
    }
    bool gas = false, gas_seen = false, beam = false, beam_seen = false;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p = &sthings[i];
        if (p->Type == TT_CANISTER) {
            gas = true;
            gas_seen = gas_seen || map_point_in_middle_view(p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8);
        }
        if (p->Type == TT_ELECTR_STRAND) {
            beam = true;
            beam_seen = beam_seen || map_point_in_middle_view(p->X >> 8, thing_fine_y(p).raw() >> 8, p->Z >> 8);
        }
        return true;
    });
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_LASER11 || p->Type == TT_LASER_GUIDED || p->Type == TT_LASER_ELEC || p->Type == TT_LASER29
            || p->Type == TT_LASER38) {
            beam = true;
            beam_seen = beam_seen || map_point_in_middle_view(p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8)
                || map_point_in_middle_view(p->VX, p->VY << 3, p->VZ);
        }
        return true;
    });
    gas_turns += gas, gas_middle += gas_seen;
    beam_turns += beam, beam_middle += beam_seen;
}

// The first person seen standing on water (the pond east of the house),
// which a player would take for a fault of the sample.
std::string in_water;

void note_people_in_water()
{
    for_each_used_thing([](s16 i) {
        const Thing &p = things[i];
        if (p.Type == TT_PERSON && p.U.UPerson.OnFace == 0 && p.U.UPerson.Vehicle == 0
            && map_floor_is_water((s16)(p.X >> 8), (s16)(p.Z >> 8)))
            in_water = "person " + std::to_string(thing_unique_id(i)) + " at (" + std::to_string(p.X >> 8) + ", "
                + std::to_string(p.Z >> 8) + ") on turn " + std::to_string(turn);
        return in_water.empty();
    });
}

void record_turn(s64)
{
    if (!started && ingame.DisplayMode == DpM_ENGINEPLY) {
        started = true;
        for_each_used_thing([](s16 i) {
            if (things[i].Type == TT_BUILDING && things[i].U.UObject.Object == 2)
                building = i;
            return true;
        });
        for (int k = 0; k < FX_COLLAPSE_ROOF_PEOPLE; k++) {
            roof_person[k] = thing_of_uid((u16)(4 + k), TT_PERSON);
            roof_y_before[k] = roof_person[k] ? thing_fine_y(&things[roof_person[k]]).raw() : -1;
        }
        craters.start();
        craters.Spots = {{(FX_MAP_BOX1_X1 + FX_MAP_BOX1_X2) / 2, (FX_MAP_BOX1_Z1 + FX_MAP_BOX1_Z2) / 2,
            (FX_MAP_BOX1_X2 - FX_MAP_BOX1_X1) / 2 + 3}};
    }
    if (!started)
        return;
    turn++;
    // The mission is won by its clock; one that runs on must fail the test,
    // not hang it.
    if (turn > 2 * FX_COLLAPSE_MISSION_TURNS) {
        std::fprintf(stderr, "FAILED: the mission did not end within %d turns\nCOLLAPSE CHECKS FAILED\n",
            2 * FX_COLLAPSE_MISSION_TURNS);
        _exit(1);
    }
    turn_sums.push_back(ingame.TurnChecksum);
    turn_seeds.push_back(lqSeed);
    if (building != 0 && collapsed_turn == 0 && (things[building].Flag & BldF_Destroyed))
        collapsed_turn = turn;
    const u32 n = debris_active();
    most_debris = n > most_debris ? n : most_debris;
    const u32 seen = debris_in_view();
    debris_turns_in_view += seen >= DEBRIS_SEEN_LEAST && 4 * seen >= n;
    note_middle();
    if (collapsed_turn != 0 && settled_turn == 0 && dont_bother_with_explode_faces)
        settled_turn = turn;
    note_route();
    note_wall_statics();
    note_fires();
    craters.note(turn);
    note_generator();
    note_gas_scene();
    if (in_water.empty())
        note_people_in_water();
    if (collapsed_turn != 0) {
        besiegers_besieging = 0;
        for (int k = 0; k < FX_COLLAPSE_BESIEGERS; k++) {
            const u16 uid = k == 0 ? (u16)FX_COLLAPSE_DESTROYER_SELF : (u16)(FX_COLLAPSE_BESIEGER_SELF1 + k - 1);
            const s16 p = thing_of_uid(uid, TT_PERSON);
            besiegers_besieging += p != 0 && things[p].State == DESTROY_BUILDING;
        }
        note_world();
        queue_served = dword_1AA5C4 == dword_1AA5C8;
    }
}

std::string read_text_file(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void check_outcome()
{
    std::vector<std::string> failures;
    auto check = [&](bool ok, const std::string &what) {
        if (!ok)
            failures.push_back(what);
    };
    check(started, "the mission view was reached");
    check(building != 0, "building 1 was found");
    check(collapsed_turn != 0, "the besiegers destroyed the building");
    check(besiegers_besieging == 0, "the besiegers stopped once it fell: " + std::to_string(besiegers_besieging)
            + " still at it");
    failures.insert(failures.end(), world_failures.begin(), world_failures.end());
    check(mission_list[FX_COLLAPSE_MISSION].Complete == 1, "the mission is complete");
    const s16 doomed = roof_person[1];
    check(fall_deaths == std::vector<std::pair<s16, u16>>{{doomed, 10}},
        "only the civilian above the blocked cell died of the fall, kind 10: " + std::to_string(fall_deaths.size()));
    check(car_health_before - car_health_after == 3500, "the car lost 3500 health in the collapse: "
            + std::to_string(car_health_before) + " to " + std::to_string(car_health_after));
    check(most_debris > 0, "debris flew");
    check(debris_turns_in_view > 0, "the debris flew in view");
    check(settled_turn != 0, "the debris settled");
    check(in_water.empty(), "nobody stands on water: " + in_water);
    // The house, its gas and its beams each play in the middle of the view
    // for three seconds.
    for (const auto &[middle, lasted, what] : {std::tuple{house_middle, house_turns, "the house under the beams and falling"},
             std::tuple{gas_middle, gas_turns, "the canister's gas"}, std::tuple{beam_middle, beam_turns, "the beams"}})
        check(middle >= SHOW_TURNS_LEAST, std::string(what) + " in the middle of the view " + std::to_string(middle)
                + " of " + std::to_string(lasted) + " turns, at least " + std::to_string(SHOW_TURNS_LEAST));
    check(queue_served, "the scanner queue was served");
    check_route(check);
    check_wall_statics(check);
    check(fires_out > 0 && fires_out_silent == 0, "every fire went out with sample 23: " + std::to_string(fires_out)
            + " out, " + std::to_string(fires_out_silent) + " of them silent");
    const std::string crater_fault = CraterWatch::fault(craters.Spots[0], "the slabs' craters");
    check(crater_fault.empty(), crater_fault);
    // The level's smoke generator puffed every P + 2 to 2P + 1 turns.
    check(generator_puffs.size() >= 3, "the generator puffed " + std::to_string(generator_puffs.size()) + " times");
    check(!generator_puffs.empty() && generator_puffs[0] == FX_COLLAPSE_GENERATOR_FIRST + 2,
        "the generator first puffed on turn " + std::to_string(generator_puffs.empty() ? 0 : generator_puffs[0]));
    for (size_t k = 1; k < generator_puffs.size(); k++) {
        const int gap = generator_puffs[k] - generator_puffs[k - 1];
        check(gap >= FX_COLLAPSE_GENERATOR_PERIOD + 2 && gap <= 2 * FX_COLLAPSE_GENERATOR_PERIOD + 1,
            "the generator's puffs " + std::to_string(gap) + " turns apart");
    }
    check_gas_scene(check);
    const std::string log = read_text_file("error.log");
    for (const char *fn : {"object_explode_faces", "explode_thing_building", "explode_thing_object", "do_explode"})
        check(log.find(std::string("KRVN: ") + fn) == std::string::npos, std::string("no log line of ") + fn);
    // The craters had their textures: no line of the crater code.
    check(log.find("init_crater_textures: ") == std::string::npos, "no log line of init_crater_textures");
    std::ofstream sums(sums_path);
    for (size_t i = 0; i < turn_sums.size(); i++)
        sums << turn_sums[i] << " seed " << turn_seeds[i] << "\n";
    sums << "collapsed " << collapsed_turn << " settled " << settled_turn << " debris " << most_debris << " fires out "
         << fires_out << "\n";
    sums.close();
    for (const std::string &f : failures)
        std::fprintf(stderr, "FAILED: %s\n", f.c_str());
    std::fprintf(stderr, failures.empty() ? "COLLAPSE CHECKS PASSED\n" : "COLLAPSE CHECKS FAILED\n");
    std::fflush(stderr);
    _exit(failures.empty() ? 0 : 1);
}

[[noreturn]] void play_collapse_mission(const std::string &dir, const std::string &sums_file)
{
    sums_path = sums_file;
    enter_installation(dir);
    game_sleep_until = record_turn;
    building_hooks.ExplodeBuilding = [](s16 bldng, s32 x, AltHeight y, s32 z) {
        const s16 car = thing_of_uid(6, TT_VEHICLE);
        if (bldng == building && car != 0)
            car_health_before = things[car].Health;
        building_hooks_default.ExplodeBuilding(bldng, x, y, z);
        if (bldng == building && car != 0)
            car_health_after = things[car].Health;
    };
    statics_hooks.play_dist_ssample = [](void *p, s16 smp, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) {
        const SimpleThing *p_static = (const SimpleThing *)p;
        static_event(p_static->X >> 8, p_static->Z >> 8, "sample " + std::to_string(smp));
        return statics_hooks_default.play_dist_ssample(p, smp, vol, pan, pitch, loop, type);
    };
    statics_hooks.bang_new4 = [](s32 x, FineHeight y_h, s32 z, s32 type) { const s32 y = y_h.raw();
        static_event(x >> 8, z >> 8, "bang " + std::to_string(type));
        statics_hooks_default.bang_new4(x, FineHeight(y), z, type);
        const s16 flyer = thing_of_uid(7, TT_VEHICLE);
        if (type == BANG_FLARE_HIGH && flyer != 0) {
            flyer_before_flare = things[flyer].Health;
            flyer_hovering_at_flare = things[flyer].State == 65;  // hovering
        }
    };
    statics_hooks.do_shockwave = [](s32 x, AltHeight y_h, s32 z, s32 radius, s32 strength, Thing *p_owner) { const s32 y = y_h.raw();
        // The flare's blast on flyers comes between its bang and its shockwave.
        const s16 flyer = thing_of_uid(7, TT_VEHICLE);
        if (flyer_before_flare >= 0 && flyer_after_flare < 0 && flyer != 0)
            flyer_after_flare = things[flyer].Health;
        static_event(x, z, "shock " + std::to_string(radius) + "," + std::to_string(strength));
        statics_hooks_default.do_shockwave(x, AltHeight(y), z, radius, strength, p_owner);
    };
    statics_hooks.FIRE_new = [](s32 x, EighthHeight y_h, s32 z, u8 kind) { const s32 y = y_h.raw();
        static_event(x >> 8, z >> 8, "fire " + std::to_string(kind));
        statics_hooks_default.FIRE_new(x, EighthHeight(y), z, kind);
    };
    fire_hooks.play_dist_ssample = [](void *p, s16 smp, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) {
        const SimpleThing *p_fire = (const SimpleThing *)p;
        if (p_fire->Type == TT_FIRE && smp == SMP_FIRE_OUT)
            fire_out_sounds.insert(p_fire->SelfIndex);
        return fire_hooks_default.play_dist_ssample(p, smp, vol, pan, pitch, loop, type);
    };
    explode_hooks.set_person_dead = [](Thing *p, u16 how) {
        fall_deaths.push_back({p->SelfIndex, how});
        set_person_dead(p, how);
    };
    std::atexit(check_outcome);
    run_game_main({"korvath", "-W", "-q", "-m", "0," + std::to_string(FX_COLLAPSE_MISSION), "-l", "s"});
    std::exit(0);
}

std::string sums_of_run(int run)
{
    std::string dir = make_temp_dir("collapse_run");
    std::string sums_file = dir + "/turn_sums_" + std::to_string(run) + ".txt";
    EXPECT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The mission waits for the player: a copy of the campaign has it won
    // once its scripts have brought the building down and the debris has
    // settled.
    std::ofstream(dir + "/conf/miss000.ini") << fx_campaign_ini_text_timed(FX_COLLAPSE_MISSION, FX_COLLAPSE_MISSION_TURNS);
    EXPECT_EXIT(play_collapse_mission(dir, sums_file), ::testing::ExitedWithCode(0), "COLLAPSE CHECKS PASSED");
    std::string sums = read_text_file(sums_file);
    std::filesystem::remove_all(dir);
    return sums;
}

TEST(CollapseMission, BuildingFallsWithItsRoofPeopleAndTheTurnsRepeat)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string a = sums_of_run(0);
    const std::string b = sums_of_run(1);
    EXPECT_GE(std::count(a.begin(), a.end(), '\n'), FX_COLLAPSE_MISSION_TURNS) << "the mission ran its turns";
    EXPECT_EQ(a, b) << "two runs give the same turns";
}

} // namespace
