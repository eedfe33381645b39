// The sample campaign's missions played from the command line to their end
// through the program's own start-up, main loop and shut-down: the outcome
// each leaves in the campaign state, and the same turns from run to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>
#include <string>
#include <vector>
#include <unistd.h>

#include "campaign.h"
#include "control.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "kv_process.h"
#include "world_check.h"
#include "lqmaths.h"
#include "mission.h"
#include "thing.h"
#include "vehicle.h"
#include "fx_level.h"
#include "fx_map.h"
#include "fx_primveh.h"
#include "vehtraffic.h"
#include "memory_table.h"
#include "renderer.h"
#include "enginexpl.h"
#include "people.h"
#include "building.h"
#include "weapon_flight.h"
#include "vehmech.h"
#include "door.h"
#include "mine.h"
#include "weapon.h"
#include "weapon_fire.h"
#include "crater_watch.h"
#include "effects.h"
#include "vehicle_weapon.h"
#include "weapon_launch.h"
#include "tngobjdrw.h"
#include "engincam.h"
#include "engindrw.h"
#include "poly.h"
#include "view_watch.h"
#include "weapon_laser.h"

namespace {

u16 run_mission;
std::string sums_path;
bool started;
s32 credits_at_start;
std::vector<u32> turn_sums;
std::vector<u32> turn_seeds;  // the random seed at the end of each turn
// The flickering, blinking and pulsing lamps' intensities on every turn.
std::vector<std::string> lamp_turns;
s32 car_x;        // map X of the sample car on the last turn
s16 tank_turret;  // the sample tank's turret thing on the last turn
s32 second_car_x; // the furthest map X east the standing car reached
// The tank sent along its path: its place, state and the angle its turret
// still had to turn on the last turn.
bool tank_sent;
s32 tank_x;
s16 tank_state, tank_aim_left;
std::set<s16> tank_statics_burnt;
// The states the sample cars went through, in order: the one sent east
// along its lane (0), the standing one (1), the one parked at the kerb (2).
std::vector<s16> car_states[3];
// The turns each of them drove to its goal with its civilian at the wheel.
int car_driven_turns[3];
// Shuttle pods: the most alive at once, those alive on the last turn, and
// where the two riders stood then.
int pods_most, pods_last;
s32 rider_x[FX_SAMPLE_POD_RIDERS], rider_z[FX_SAMPLE_POD_RIDERS];
s32 flyer_top;    // the flyer's greatest height, and its turns cruising
int flyer_cruising;
// Mission 3: the turn guard A fell (0 standing), and what the shots left.
int guard_fell_turn;
bool agent1_laser, pond_splash;
// Agent 3's supershield took a laser of the mounted gun.
bool gun_laser, agent3_shield_hit;
// Both guards lie dead, A's uzi lies by its body, B's bang was made and its
// puffs and fragments all came back to the pools afterwards.
bool guard_a_dead, guard_b_dead, uzi_by_body, bang_seen, pools_whole_after_bang;
s32 guard_a_x, guard_a_z;
// Agent 2's rocket at the mounted gun and its grenade; agent 3's persuasion
// of civilian C.
s16 gun_health_first = -1, gun_health_least = -1;
bool rocket_smoke, bomb_at_grenade;
// The grenade's bomb blasted with its ring of burning smoke; no agent burned.
bool blast_ring_seen, agent_burned;
bool civilian_persuaded;
s32 civilian_gap = -1;   // cells between C and agent 3 on the last turn
s16 agent3_power_first = -1, agent3_power_last = -1;
// The fight in the middle of the view: turns a guard still fighting was,
// the bangs at guard B's spot, agent 3's glowing supershield, the grenade's
// burning ring, the rocket in flight and civilian C while agent 3 persuades
// it and C follows; the turns the rocket flew, and whether the mounted gun
// was in the middle when the rocket struck it.
int fight_clear, bang_clear, shield_clear, ring_clear, rocket_clear, persuasion_clear;
int rocket_turns;
bool gun_clear_when_struck;
// The turns each of those effects lasted, in or out of the middle.
int fight_turns, bang_turns, shield_turns, ring_turns, persuasion_turns;
// The mounted gun firing its lasers: turns in the middle of the view and in
// all.
int gun_clear, gun_turns;

// The train on the station's short track: turns each carriage spent
// boarding before it departed, its reversals, the waiting civilian's ride,
// the turns a carriage stood off the track's bed (its middle not over
// the bed's column or an end past the bed's rows) and the turns a
// carriage stood turned across the line (more than 64 of 2048 off its
// direction: a carriage turning about where it stands), in all and while
// no carriage of the train was crashing.
std::vector<int> boarding_spans;
int train_reversals, carriages_seen, carriage_turns_off_bed, carriage_turns_across, carriage_turns_across_running;
bool train_crashed;
bool passenger_rode, passenger_left;
s16 passenger_face;
std::vector<s16> train_state;
std::vector<u32> train_dir;
std::vector<int> boarding_since;

void note_train()
{
    int k = 0;
    for_each_used_thing([&k](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_PERSON && thing_unique_id(i) == FX_SAMPLE_PASSENGER_UID) {
            if ((p->Flag & TngF_InVehicle) && p->U.UPerson.Vehicle > 0
                && things[p->U.UPerson.Vehicle].SubType == SubTT_VEH_TRAIN)
                passenger_rode = true;
            passenger_left = passenger_rode && (p->U.UPerson.BoardBits & 0x80) && !(p->Flag & TngF_InVehicle);
            passenger_face = p->U.UPerson.OnFace;
        }
        if (p->Type != TT_VEHICLE || p->SubType != SubTT_VEH_TRAIN)
            return true;
        if ((size_t)k == train_state.size()) {
            train_state.push_back(p->State);
            train_dir.push_back(p->Flag & VehF_CHAIN_BACKWARD);
            boarding_since.push_back(p->State == VehSt_TRAIN_BOARD ? 0 : -1);
        }
        if ((p->Flag & VehF_CHAIN_BACKWARD) != train_dir[k])
            train_reversals++;
        // The carriage's two ends along the line.
        const s32 cell_x = p->X >> 16, end_z0 = ((p->Z >> 8) - FX_PRIM_CARRIAGE_HALF_LENGTH) >> 8,
                  end_z1 = ((p->Z >> 8) + FX_PRIM_CARRIAGE_HALF_LENGTH) >> 8;
        carriage_turns_off_bed += cell_x != FX_MAP_TRACK_CELL_X || end_z0 < FX_MAP_TRACK_Z1 || end_z1 >= FX_MAP_TRACK_Z2;
        // The line runs along Z: headings 0 and 1024 follow it.
        const s32 off_line = p->U.UVehicle.Heading & 1023;
        const bool across = std::min(off_line, 1024 - off_line) > 64;
        train_crashed = train_crashed || p->State == VehSt_CRASHING;
        carriage_turns_across += across;
        carriage_turns_across_running += across && !train_crashed;
        if (p->State == VehSt_TRAIN_BOARD && train_state[k] != VehSt_TRAIN_BOARD)
            boarding_since[k] = (int)turn_sums.size();
        if (p->State == VehSt_TRAIN_RUN && train_state[k] == VehSt_TRAIN_BOARD && boarding_since[k] > 0)
            boarding_spans.push_back((int)turn_sums.size() - boarding_since[k]);
        train_state[k] = p->State;
        train_dir[k] = p->Flag & VehF_CHAIN_BACKWARD;
        k++;
        return true;
    });
    carriages_seen = std::max(carriages_seen, k);
}

// Mission 6, the street level: each civilian's first turn of flight with
// its mood, flight time and distance to the guard then and 30 turns later;
// the avoider's run, the protector's gap, the fetched weapon, the mine.
struct CivFlight {
    int turn = 0;
    s16 mood = 0;
    u8 timer = 0;
    s32 dist_then = -1, dist_later = -1;
};
CivFlight civ_flights[FX_CIVS_CIVILIANS];
bool avoider_ran;
s32 protector_gap_max = -1;   // over the last 100 turns
bool fetched_carried, mine_dormant;
// The wire guard's wire: finished as a wall, a civilian cut by it, one
// killed by it (death kind 11).
bool wire_finished, wire_cut, wire_killed;

s32 map_gap(const Thing *a, const Thing *b)
{
    const s32 dx = std::abs((a->X - b->X) >> 8), dz = std::abs((a->Z - b->Z) >> 8);
    return dx > dz ? dx + dz / 2 : dz + dx / 2;
}

void note_civs()
{
    const int turn = (int)turn_sums.size();
    const Thing *guard = nullptr, *agent0 = nullptr, *agent1 = nullptr;
    for_each_used_thing([&](s16 i) {
        const u16 uid = thing_unique_id(i);
        if (things[i].Type == TT_PERSON && uid == FX_CIVS_GUARD_UID)
            guard = &things[i];
        if (things[i].Type == TT_PERSON && uid == 1)
            agent0 = &things[i];
        if (things[i].Type == TT_PERSON && uid == 2)
            agent1 = &things[i];
        return true;
    });
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        const int k = (int)thing_unique_id(i) - FX_CIVS_CIVILIAN_UID0;
        if (p->Type == TT_PERSON && k >= 0 && k < FX_CIVS_CIVILIANS && guard != nullptr) {
            CivFlight &f = civ_flights[k];
            if ((p->Flag & PF_FLEEING) && f.turn == 0) {
                f.turn = turn;
                f.mood = p->U.UPerson.Mood;
                f.timer = p->U.UPerson.SpecialTimer;
                f.dist_then = map_gap(p, guard);
            }
            if (f.turn != 0 && turn == f.turn + 30)
                f.dist_later = map_gap(p, guard);
            if (k == FX_CIVS_CIVILIANS - 1 && p->State == AVOID_GROUP && (p->Flag2 & PF2_RUNNING))
                avoider_ran = true;
        }
        if (p->Type == TT_RAZOR_WIRE && p->Health == 20 && p->Frame != 0)
            wire_finished = true;
        if (p->Type == TT_PERSON && k >= 0 && k < FX_CIVS_CIVILIANS && (p->Flag & PF_DESTROYED)
            && p->U.UPerson.AnimMode == 11)
            wire_killed = true;
        if (p->Type == TT_RAZOR_WIRE && p->Health < 20 && p->Health > -100)
            wire_cut = true;
        if (p->Type == TT_PERSON && thing_unique_id(i) == 4)
            fetched_carried = (p->U.UPerson.WeaponsCarried & (1u << (FX_CIVS_ITEM_KIND - 1))) != 0;
        return true;
    });
    if (agent0 != nullptr && agent1 != nullptr && turn > FX_MISSION6_TURNS - 100 && agent1->State == PROTECT_PERSON)
        protector_gap_max = std::max(protector_gap_max, map_gap(agent0, agent1));
    for_each_used_sthing([](s16 i) {
        const SimpleThing *p = &sthings[i];
        if (p->Type == TT_DROPPED_ITEM && p->U.UEffect.WeaponType == FX_CIVS_MINE_KIND && p->Radius == 50
            && p->Timer1 == 999)
            mine_dormant = true;
        return true;
    });
}

// Mission 7, the orders level: the car's passengers, the followers, the
// scarer and the besieged building.
bool agent_was_passenger_head, car_empty_after, agent_out_after;
bool follower_followed, scarer_scared, besieged_destroyed;
s16 besieged = 0, besieged_health_least = -1;
int besiegers_besieging;  // on the last turn
s32 follower_gap = -1;   // map units between guard A and agent 1 on the last turn

// The door in box building 0: the states its door thing went through (0
// once it is freed), the samples it played, and the door civilian's side of
// the wall (inside: north of it) with the door's state when it crossed.
std::vector<s16> door_states;
std::vector<s16> door_samples;
bool door_civ_inside, door_civ_back;
std::vector<s16> door_state_at_crossing;
s32 door_civ_last_z = -1;

SampleInfo *record_door_sample(void *p_sthing, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type)
{
    door_samples.push_back(sample);
    return door_hooks_default.play_dist_ssample(p_sthing, sample, vol, pan, pitch, loop, type);
}

void note_door()
{
    s16 state = 0;
    for_each_used_sthing([&state](s16 i) {
        if (sthings[i].Type == TT_INTELLIG_DOOR)
            state = sthings[i].State;
        return true;
    });
    if (door_states.empty() ? state != 0 : door_states.back() != state)
        door_states.push_back(state);
    const s32 wall_z = 56 * 256;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        if (p->Type != TT_PERSON || thing_unique_id(i) != FX_ORDERS_DOOR_CIV_UID)
            return true;
        const s32 z = p->Z >> 8;
        if (door_civ_last_z >= 0 && (door_civ_last_z < wall_z) != (z < wall_z))
            door_state_at_crossing.push_back(state);
        door_civ_inside |= z < wall_z - 128;
        door_civ_back = door_civ_inside && z > wall_z + 128;
        door_civ_last_z = z;
        return true;
    });
}

void note_orders()
{
    const Thing *car = nullptr, *agent0 = nullptr, *agent1 = nullptr, *guard_a = nullptr;
    int besiegers = 0;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        const u16 uid = thing_unique_id(i);
        if (p->Type == TT_VEHICLE && uid == FX_ORDERS_CAR_UID)
            car = p;
        if (p->Type == TT_PERSON && uid == 1)
            agent0 = p;
        if (p->Type == TT_PERSON && uid == 2)
            agent1 = p;
        if (p->Type == TT_PERSON && uid == FX_ORDERS_GUARD_A_UID) {
            guard_a = p;
            follower_followed |= p->State == FOLLOW_PERSON;
        }
        if (p->Type == TT_PERSON && uid == FX_ORDERS_GUARD_B_UID)
            scarer_scared |= p->State == SCARE_PERSON;
        if (besieged == 0 && p->Type == TT_BUILDING && std::abs((p->X >> 8) - FX_ORDERS_BESIEGED_X) < 256
            && std::abs((p->Z >> 8) - FX_ORDERS_BESIEGED_Z) < 256)
            besieged = i;
        if (p->Type == TT_PERSON && uid >= FX_ORDERS_GUARD_C_UID && uid < FX_ORDERS_GUARD_C_UID + FX_ORDERS_BESIEGERS
            && p->State == DESTROY_BUILDING)
            besiegers++;
        return true;
    });
    besiegers_besieging = besiegers;
    // The building is destroyed once its slot holds no standing building.
    if (besieged != 0) {
        const Thing *b = &things[besieged];
        if (b->Type != TT_BUILDING || (b->Flag & TngF_Destroyed))
            besieged_destroyed = true;
        else
            besieged_health_least = besieged_health_least < 0 ? b->Health : std::min(besieged_health_least, b->Health);
    }
    if (car != nullptr && agent0 != nullptr) {
        const bool inside = (agent0->Flag & TngF_InVehicle) != 0;
        if (inside && car->U.UVehicle.PassengerHead == agent0->SelfIndex)
            agent_was_passenger_head = true;
        agent_out_after = agent_was_passenger_head && !inside;
        car_empty_after = agent_out_after && car->U.UVehicle.PassengerHead == 0 && car->U.UVehicle.EffectiveGroup == 99;
    }
    if (guard_a != nullptr && agent1 != nullptr)
        follower_gap = map_gap(guard_a, agent1);
}

// Mission 7's mines and sentry: the turns (counted from 1) the timed mine
// warned and went, whether its bomb lay in its place then, the turn the
// proximity mine was triggered with the civilian beside it, its shocks and
// the turn it went; whether the sentry shot at an agent within its range.
int timed_warned, timed_gone, timed_seen, proximity_triggered, proximity_gone, proximity_seen;
bool timed_left_bomb, civilian_by_mine, sentry_shot_agent;
// The turn (counted from 1) on which the guard's sentry first stood at its place.
int sentry_placed;
std::vector<int> proximity_shocks;
s32 timed_mine_x, timed_mine_z;

int turn_in_play() { return (int)turn_sums.size() + 1; }

// Craters dug where the missions' blasts went off.
CraterWatch craters;

void note_mines()
{
    const int turn = (int)turn_sums.size();
    const SimpleThing *timed = nullptr, *proximity = nullptr;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p = &sthings[i];
        if (p->Type == TT_DROPPED_ITEM && sthing_unique_id(p) == FX_ORDERS_TIMED_MINE_UID && p->SubType == WEP_PLANTED_B)
            timed = p;
        if (p->Type == TT_DROPPED_ITEM && sthing_unique_id(p) == FX_ORDERS_PROXIMITY_MINE_UID
            && p->SubType == WEP_PLANTED_A)
            proximity = p;
        return true;
    });
    if (timed != nullptr) {
        timed_seen = turn;
        timed_mine_x = timed->X >> 8, timed_mine_z = timed->Z >> 8;
    } else if (timed_seen != 0 && timed_gone == 0) {
        timed_gone = turn;
        for_each_used_sthing([](s16 i) {
            const SimpleThing *p = &sthings[i];
            if (p->Type == TT_NUCLEAR_BOMB && (p->X >> 8) == timed_mine_x && (p->Z >> 8) == timed_mine_z && p->Radius == 0)
                timed_left_bomb = true;
            return true;
        });
    }
    if (proximity != nullptr) {
        proximity_seen = turn;
        if (proximity->Timer1 <= 0 && proximity_triggered == 0) {
            proximity_triggered = turn;
            for_each_used_thing([proximity](s16 i) {
                const Thing *p = &things[i];
                if (p->Type == TT_PERSON && thing_unique_id(i) == FX_ORDERS_MINE_CIV_UID
                    && std::abs((p->X - proximity->X) >> 8) < 512 && std::abs((p->Z - proximity->Z) >> 8) < 512)
                    civilian_by_mine = true;
                return true;
            });
        }
    } else if (proximity_seen != 0 && proximity_gone == 0) {
        proximity_gone = turn;
    }
    for_each_used_thing([turn](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_MINE && p->SubType == SubTT_MINE_C_IFF && p->Owner > 0 && p->Owner < THINGS_LIMIT
            && thing_unique_id(p->Owner) == FX_ORDERS_SENTRY_GUARD_UID && (p->X >> 8) == FX_ORDERS_SENTRY_X
            && (p->Z >> 8) == FX_ORDERS_SENTRY_Z && sentry_placed == 0)
            sentry_placed = turn + 1;
        if ((p->Type != TT_LASER11 && p->Type != TT_LASER29 && p->Type != TT_LASER38) || p->Owner <= 0
            || p->Owner >= THINGS_LIMIT)
            return true;
        Thing *s = &things[p->Owner];
        if (s->Type != TT_MINE || s->SubType != SubTT_MINE_C_IFF || s->Owner <= 0 || s->Owner >= THINGS_LIMIT
            || thing_unique_id(s->Owner) != FX_ORDERS_SENTRY_GUARD_UID || s->PTarget == 0 || s->PTarget >= THINGS_LIMIT)
            return true;
        const Thing *t = &things[s->PTarget];
        const u16 uid = thing_unique_id((s16)s->PTarget);
        if (t->Type == TT_PERSON && uid >= 1 && uid <= 4 && map_gap(s, t) < get_weapon_range(s))
            sentry_shot_agent = true;
        return true;
    });
}

// The sample level's moving car and armed tank, by their unique ids.
// The boat on the lake: the nodes it sailed to, in order.
std::vector<s16> boat_nodes;

// Whether the person of unique id `uid` rides in the vehicle.
bool rides_in(const Thing *p_vehicle, u16 uid)
{
    bool found = false;
    for_each_vehicle_passenger(p_vehicle, [&](s16 k) {
        const Thing *q = &things[k];
        found = thing_unique_id(k) == uid && (q->Flag & PF_IN_VEHICLE) && q->U.UPerson.Vehicle == p_vehicle->SelfIndex;
        return !found;
    });
    return found;
}

void note_vehicles()
{
    for (s16 i = things_used_head, n = 0; i > 0 && i < THINGS_LIMIT && n < THINGS_LIMIT; i = things[i].ListNext, n++) {
        const Thing *p = &things[i];
        if (p->Type == TT_VEHICLE && thing_unique_id(i) == 20)
            car_x = p->X >> 8;
        if (p->Type == TT_VEHICLE && thing_unique_id(i) == 22) {
            tank_turret = vehicle_turret(p);
            tank_x = p->X >> 8;
            tank_state = p->State;
            tank_aim_left = p->Attacker;
            // Its guard got in and drives it along a path.
            tank_sent = tank_sent || (p->State == VehSt_GOTO_LOC && rides_in(p, FX_SAMPLE_TANK_DRIVER_UID));
        }
        if (p->Type == TT_VEHICLE && thing_unique_id(i) == 21)
            second_car_x = std::max(second_car_x, p->X >> 8);
        for (int c = 0; c < 3; c++)
            if (p->Type == TT_VEHICLE && thing_unique_id(i) == (c == 0 ? 20 : c == 1 ? 21 : 23)) {
                if (car_states[c].empty() || car_states[c].back() != p->State)
                    car_states[c].push_back(p->State);
                const u16 driver = c == 0 ? FX_SAMPLE_LANE_DRIVER_UID
                    : c == 1             ? FX_SAMPLE_STANDING_DRIVER_UID
                                         : FX_SAMPLE_KERB_DRIVER_UID;
                if (p->State == VehSt_GOTO_LOC && rides_in(p, driver))
                    car_driven_turns[c]++;
            }
        if (p->Type == TT_VEHICLE && thing_unique_id(i) == FX_SAMPLE_BOAT_UID
            && (boat_nodes.empty() || boat_nodes.back() != p->U.UVehicle.TNode))
            boat_nodes.push_back(p->U.UVehicle.TNode);
        if (p->Type == TT_VEHICLE && p->SubType == SubTT_VEH_FLYING) {
            flyer_top = std::max(flyer_top, thing_fine_y(p).raw());
            if (p->State == VehSt_FLY_WANDER_ROUTE || p->State == VehSt_FLY_WANDER_EDGE)
                flyer_cruising++;
        }
    }
    int pods = 0;
    for_each_used_thing([&pods](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_VEHICLE && p->SubType == SubTT_VEH_SHUTTLE_POD)
            pods++;
        const int r = (int)thing_unique_id(i) - FX_SAMPLE_POD_RIDER_UID;
        if (p->Type == TT_PERSON && r >= 0 && r < FX_SAMPLE_POD_RIDERS) {
            rider_x[r] = p->X >> 8;
            rider_z[r] = p->Z >> 8;
        }
        return true;
    });
    pods_most = std::max(pods_most, pods);
    pods_last = pods;
    // The small statics on the tank's way that caught fire under it.
    for_each_used_sthing([](s16 i) {
        const SimpleThing *p = &sthings[i];
        if (p->Type == TT_STATIC && (p->Flag & TngF_Destroyed) && std::abs((p->Z >> 8) - FX_SAMPLE_TANK_Z) < 256)
            tank_statics_burnt.insert(i);
        return true;
    });
}

// The sample mech in the rainy mission: sent to and fro once the view has
// come to the agents; on turn MECH_ANIM_TURN a driver's weapon starts its
// animation 5 on track 0; on turn MECH_BLOW_TURN shots blow it apart. The
// agents walk to the evacuation point from turn RAIN_WALK_TURN.
constexpr int MECH_ANIM_TURN = FX_SAMPLE_TOUR_STREET_WAIT + 20, MECH_BLOW_TURN = FX_SAMPLE_TOUR_STREET_WAIT + 200;
constexpr int RAIN_WALK_TURN = MECH_BLOW_TURN + 100;
// Turns a showcase effect keeps in the clear area of the view, a few seconds.
constexpr int CLEAR_TURNS_LEAST = 48;
// Mission 6's civilians run for a shorter while, into the wire.
constexpr int CIVS_FLIGHT_CLEAR_LEAST = 36;
// The rainy mission's effects in the clear area of the view: turns each was.
int driven_car_clear_driving, driven_car_clear_parked, mech_clear_walking, train_clear, boat_clear;
bool mech_sent, mech_built, mech_blown;
s32 mech_x_first = -1, mech_x_blow = -1;
std::set<s32> mech_poses;            // poses of track 0 once animating
std::set<std::string> mech_leg_offsets; // a leg's place from the body
bool mech_parts_placed = true;        // every drawn part near the mech
int mech_parts_turns;                 // turns the parts were checked
int mech_parts_at_blow = -1, mech_parts_last = -1, mech_parts_turn_gone = -1;

void note_mech()
{
    const int turn = (int)turn_sums.size();
    Thing *p_mech = nullptr;
    for_each_used_thing([&p_mech](s16 i) {
        if (things[i].Type == TT_VEHICLE && thing_unique_id(i) == FX_SAMPLE_MECH_UID)
            p_mech = &things[i];
        return true;
    });
    int parts = 0;
    for_each_used_thing([&parts](s16 i) {
        parts += things[i].Type == TT_UNKN35;
        return true;
    });
    if (mech_blown) {
        mech_parts_last = parts;
        if (parts == 0 && mech_parts_turn_gone < 0)
            mech_parts_turn_gone = turn;
        return;
    }
    if (p_mech == nullptr || unkn_mech_arr3 == nullptr)
        return;
    mech_sent = mech_sent || (p_mech->State == VehSt_GOTO_LOC && rides_in(p_mech, FX_SAMPLE_MECH_DRIVER_UID));
    if (p_mech->State == VehSt_GOTO_LOC && map_point_in_clear_view(p_mech->X >> 8, thing_fine_y(p_mech).raw() >> 5, p_mech->Z >> 8))
        mech_clear_walking++;
    const s32 slot = p_mech->Owner;
    mech_built = mech_built || (slot == 0 && unkn_mech_arr3[0].PartCount == 12);
    if (mech_x_first < 0)
        mech_x_first = p_mech->X >> 8;
    if (!mech_built)
        return;
    const Mech &m = unkn_mech_arr3[0];
    if (turn == MECH_ANIM_TURN)
        ASM_mech_unkn_func_05(0, 0, 5);
    if (turn > MECH_ANIM_TURN) {
        mech_poses.insert(m.Pose[0]);
        // The parts stand where the last frame's skeleton walk put them.
        for (u32 k = 0; k < m.PartCount; k++) {
            const MechPart &part = m.RootPart[k];
            if (!part.Drawn)
                continue;
            const Thing &t = things[part.Thing];
            if (t.Type != TT_UNKN35 || std::abs(t.X - (p_mech->X >> 8)) > 1024 || std::abs(t.Z - (p_mech->Z >> 8)) > 1024)
                mech_parts_placed = false;
        }
        const Thing &leg = things[m.RootPart[3].Thing];
        mech_leg_offsets.insert(std::to_string(leg.X - (p_mech->X >> 8)) + "," + std::to_string(thing_fine_y(&leg).raw()) + ","
            + std::to_string(leg.Z - (p_mech->Z >> 8)));
        mech_parts_turns++;
    }
    mech_x_blow = std::max(mech_x_blow, p_mech->X >> 8);
    if (turn == MECH_BLOW_TURN) {
        mech_parts_at_blow = parts;
        for (int shot = 0; shot < 8 && !(p_mech->Flag & TngF_Destroyed); shot++)
            vehicle_hit_by_bullet(p_mech, 32000, 0, 0, 0, 0, 0);
        mech_blown = (p_mech->Flag & TngF_Destroyed) != 0;
    }
}

// The combat level's guard A, agent 1's shots at the wall, and the pond.
int evacuation_turn();

void note_combat()
{
    for_each_used_thing([](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_PERSON && thing_unique_id(i) == FX_COMBAT_GUARD_A_UID && (p->Flag & TngF_Destroyed)
            && guard_fell_turn == 0)
            guard_fell_turn = (int)turn_sums.size();
        if (p->Type == TT_LASER11 && p->Owner > 0 && thing_unique_id(p->Owner) == 2)
            agent1_laser = true;
        if (p->Type == TT_LASER11 && p->Owner > 0 && things[p->Owner].Type == TT_BUILDING)
            gun_laser = true;
        if (p->Type == TT_PERSON && (p->Flag & PF_PLAYER_AGENT) && p->State == PERSON_BURNING)
            agent_burned = true;
        if (p->Type == TT_PERSON && thing_unique_id(i) == 4 && (p->Flag & PF_SUPERSHIELD)
            && p->U.UPerson.ShieldGlowTimer > 0)
            agent3_shield_hit = true;
        if (p->Type == TT_PERSON && thing_unique_id(i) == FX_COMBAT_GUARD_A_UID) {
            guard_a_dead = p->State == DEAD;
            guard_a_x = p->X >> 8, guard_a_z = p->Z >> 8;
        }
        if (p->Type == TT_PERSON && thing_unique_id(i) == FX_COMBAT_GUARD_B_UID)
            guard_b_dead = p->State == DEAD && p->SubType == FX_COMBAT_GUARD_B_TYPE;
        if (p->Type == TT_BUILDING && p->SubType == SubTT_BLD_MGUN) {
            if (gun_health_first < 0)
                gun_health_first = p->Health;
            gun_health_least = (gun_health_least < 0) ? p->Health : std::min(gun_health_least, p->Health);
        }
        // The persuasion as it stood before the player walks agent 3 off to
        // the evacuation point: that walk leads through the mounted gun's
        // reach, where C, unshielded, may fall.
        const bool before_walk = (int)turn_sums.size() < evacuation_turn();
        if (p->Type == TT_PERSON && thing_unique_id(i) == 4 && before_walk) {
            if (agent3_power_first < 0)
                agent3_power_first = p->U.UPerson.PersuadePower;
            agent3_power_last = p->U.UPerson.PersuadePower;
        }
        if (p->Type == TT_PERSON && thing_unique_id(i) == FX_COMBAT_CIVILIAN_UID && before_walk) {
            const Thing *p_owner = (p->Owner > 0 && p->Owner < THINGS_LIMIT) ? &things[p->Owner] : nullptr;
            civilian_persuaded = (p->Flag & PF_PERSUADED) && p_owner != nullptr && thing_unique_id(p->Owner) == 4
                && p->U.UPerson.EffectiveGroup == 0;
            if (p_owner != nullptr)
                civilian_gap = std::max(std::abs(p->X - p_owner->X), std::abs(p->Z - p_owner->Z)) >> 16;
        }
        return true;
    });
    bool bang_now = false;
    for_each_used_sthing([&bang_now](s16 i) {
        const SimpleThing *p = &sthings[i];
        const s32 x = p->X >> 8, z = p->Z >> 8;
        if (p->Type == TT_SCALE_EFFECT && p->SubType == 60 && (x >> 8) >= FX_MAP_HARBOUR_X1 && (x >> 8) < FX_MAP_HARBOUR_X2
            && (z >> 8) >= FX_MAP_HARBOUR_Z1 && (z >> 8) < FX_MAP_HARBOUR_Z2)
            pond_splash = true;
        if (p->Type == TT_SCALE_EFFECT && p->SubType == 45 && std::abs(x - FX_COMBAT_GRENADE_X) < 1024
            && std::abs(z - FX_COMBAT_GRENADE_Z) < 1024)
            blast_ring_seen = true;
        if (p->Type == TT_BANG) {
            bang_now = true;
            if (std::abs(x - FX_COMBAT_GUARD_B_X) < 64 && std::abs(z - FX_COMBAT_GUARD_B_Z) < 64)
                bang_seen = true;
        }
        if (p->Type == TT_SCALE_EFFECT && p->SubType == ROCKET_SMOKE_SUBTYPE && p->U.UEffect.Owner > 0
            && thing_unique_id(p->U.UEffect.Owner) == 3)
            rocket_smoke = true;
        if (p->Type == TT_NUCLEAR_BOMB && std::abs(x - FX_COMBAT_GRENADE_X) < 256 && std::abs(z - FX_COMBAT_GRENADE_Z) < 256)
            bomb_at_grenade = true;
        if (p->Type == TT_DROPPED_ITEM && p->U.UEffect.WeaponType == 1 && guard_a_dead
            && std::abs(x - guard_a_x) <= 128 && std::abs(z - guard_a_z) <= 128)
            uzi_by_body = true;
        return true;
    });
    if (bang_seen && !bang_now) {
        u32 fragments_free = 0;
        for (u16 f = shrapnel_free; f != 0 && fragments_free < SHRAPNEL_COUNT; f = shrapnel[f].Next)
            fragments_free++;
        pools_whole_after_bang = phwoar_num_free == PHWOARS_COUNT - 1 && fragments_free == SHRAPNEL_COUNT - 1;
    }
}

// The fight's effects this turn in the middle of the view (the frame just
// drawn is the one a player saw of it).
void note_combat_clear()
{
    const int turn = (int)turn_sums.size();
    bool fight = false, bang = false, shield = false, ring = false, rocket = false, rocket_flying = false, persuasion = false;
    bool fight_on = false, bang_on = false, shield_on = false, ring_on = false, persuasion_on = false;
    bool gun_firing = false, gun_middle = false;
    auto clear = [](const auto *p) { return map_point_in_middle_view(p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8); };
    static s16 gun_health_before = -1;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        const u16 uid = thing_unique_id(i);
        if (p->Type == TT_PERSON && (uid == FX_COMBAT_GUARD_A_UID || uid == FX_COMBAT_GUARD_B_UID) && p->State != DEAD)
            fight |= clear(p), fight_on = true;
        if (p->Type == TT_PERSON && uid == 4 && (p->Flag & PF_SUPERSHIELD) && p->U.UPerson.ShieldGlowTimer > 0)
            shield |= clear(p), shield_on = true;
        if (p->Type == TT_ROCKET && p->Owner > 0 && thing_unique_id(p->Owner) == 3) {
            rocket_flying = true;
            rocket |= clear(p);
        }
        if (p->Type == TT_PERSON && uid == FX_COMBAT_CIVILIAN_UID && turn < evacuation_turn()
            && (p->State == BEING_PERSUADED || (p->Flag & PF_PERSUADED)))
            persuasion |= clear(p), persuasion_on = true;
        if (p->Type == TT_LASER11 && p->Owner > 0 && things[p->Owner].Type == TT_BUILDING)
            gun_firing = true;
        if (p->Type == TT_BUILDING && p->SubType == SubTT_BLD_MGUN)
            gun_middle = clear(p);
        if (p->Type == TT_BUILDING && p->SubType == SubTT_BLD_MGUN) {
            if (gun_health_before >= 0 && p->Health < gun_health_before && clear(p))
                gun_clear_when_struck = true;
            gun_health_before = p->Health;
        }
        return true;
    });
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p = &sthings[i];
        const s32 x = p->X >> 8, z = p->Z >> 8;
        if (p->Type == TT_BANG && std::abs(x - FX_COMBAT_GUARD_B_X) < 64 && std::abs(z - FX_COMBAT_GUARD_B_Z) < 64)
            bang |= clear(p), bang_on = true;
        if (p->Type == TT_SCALE_EFFECT && p->SubType == 45 && std::abs(x - FX_COMBAT_GRENADE_X) < 1024
            && std::abs(z - FX_COMBAT_GRENADE_Z) < 1024)
            ring |= clear(p), ring_on = true;
        return true;
    });
    gun_clear += gun_firing && gun_middle, gun_turns += gun_firing;
    fight_clear += fight, bang_clear += bang, shield_clear += shield, ring_clear += ring;
    rocket_clear += rocket, rocket_turns += rocket_flying, persuasion_clear += persuasion;
    fight_turns += fight_on, bang_turns += bang_on, shield_turns += shield_on, ring_turns += ring_on;
    persuasion_turns += persuasion_on;
}

// The 3D view's size on the last turn.
s32 view_width_seen, view_height_seen;

// Mission 6's effects in the clear area of the view, the turns each was
// there: the razor wire being laid and lying finished (both its ends), any
// civilian in flight (and which ones were seen fleeing there), agent 1
// protecting and agent 2 supporting agent 0, agent 3 holding the fetched
// weapon, and the mine it dropped.
int wire_laying_clear, wire_lying_clear, fleeing_clear, protector_clear, supporter_clear, fetched_clear, mine_clear;
std::set<int> civs_fled_clear;

void note_civs_seen()
{
    auto clear = [](const auto *p) { return map_point_in_clear_view(p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8); };
    bool laying = false, lying = false, fleeing = false;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        const u16 uid = thing_unique_id(i);
        const int k = (int)uid - FX_CIVS_CIVILIAN_UID0;
        if (p->Type == TT_RAZOR_WIRE && clear(p) && map_point_in_clear_view(p->VX, p->VY << 3, p->VZ)) {
            laying |= p->Frame == 0;
            lying |= p->Frame != 0;
        }
        if (p->Type != TT_PERSON || !clear(p))
            return true;
        if (k >= 0 && k < FX_CIVS_CIVILIANS && (p->Flag & PF_FLEEING) && !(p->Flag & PF_DESTROYED)) {
            fleeing = true;
            civs_fled_clear.insert(k);
        }
        protector_clear += uid == 2 && p->State == PROTECT_PERSON;
        supporter_clear += uid == 3 && p->State == SUPPORT_PERSON;
        fetched_clear += uid == 4 && (p->U.UPerson.WeaponsCarried & (1u << (FX_CIVS_ITEM_KIND - 1)));
        return true;
    });
    bool mine = false;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p = &sthings[i];
        mine |= p->Type == TT_DROPPED_ITEM && p->U.UEffect.WeaponType == FX_CIVS_MINE_KIND && clear(p);
        return true;
    });
    wire_laying_clear += laying;
    wire_lying_clear += lying;
    fleeing_clear += fleeing;
    mine_clear += mine;
}

// The range mission: agent G's uzi shots (where each ended, whether the
// wall stopped it, whether its end was in the middle of the view), the
// turns sparks flew at the wall and those some were in the middle, and
// agent L's homing rocket after runner R: its turns in flight, those in the
// middle, the turns its heading changed and then pointed at R, any turn
// it headed away, its last place, and R's health before and after.
struct RangeShot {
    s32 x, y, z;
    bool blocked, clear;
};
std::vector<RangeShot> range_shots;
int range_blasts, range_blasts_middle;  // agent L's rockets' bursts, and those in the middle
int range_spark_turns, range_spark_clear;
int range_spark_view_moving;  // turns of the burst's sparks on which the view glided or zoomed
int range_rocket_turns, range_rocket_clear, range_rocket_turned;
bool range_rocket_homing = true, range_rocket_targets_r = true, range_rocket_headed_away;
bool range_rocket_gone;          // a homing rocket flew and is no more
s32 range_rocket_vx, range_rocket_vz, range_rocket_last_x, range_rocket_last_z;
s16 range_runner_health_first = -1, range_runner_health_before = -1, range_runner_health_after = -1;
s32 range_runner_gap_at_end = -1;  // map units between the rocket's last place and R
s16 range_runner_self, range_rocket_self;
std::vector<bool> range_launches;  // agent L's rockets, in order: homing or not

void note_range_shot(s32 x, AltHeight y_alt, s32 z, Thing *p_person)
{
    const s32 y = y_alt.raw();
    if (p_person != nullptr && p_person->Type == TT_PERSON && thing_unique_id(p_person->SelfIndex) == FX_RANGE_GUNNER_UID
        && p_person->U.UPerson.CurrentWeapon == WEP_UZI)
        range_shots.push_back(RangeShot{x, y, z, (p_person->U.UPerson.Flag3 & PF3_SHOT_BLOCKED) != 0,
            map_point_in_middle_view(x, y << 3, z)});
    // Agent L's rockets where they burst (the blast a player sees first).
    if (p_person != nullptr && p_person->Type == TT_PERSON && thing_unique_id(p_person->SelfIndex) == FX_RANGE_LAUNCHER_UID) {
        range_blasts++;
        range_blasts_middle += map_point_in_middle_view(x, y << 3, z);
    }
    weapon_fire_hooks_default.alert_peeps(x, y_alt, z, p_person);
}

// The first rocket has ended: where it left R.
void range_rocket_ended()
{
    range_rocket_gone = true;
    const Thing *p_r = &things[range_runner_self];
    range_runner_health_after = (p_r->Type == TT_PERSON) ? p_r->Health : -1;
    range_runner_gap_at_end = std::max(std::abs((p_r->X >> 8) - range_rocket_last_x),
        std::abs((p_r->Z >> 8) - range_rocket_last_z));
}

bool range_rocket_flying()
{
    const Thing *p = &things[range_rocket_self];
    return thing_slot_in_use(range_rocket_self) && p->Type == TT_ROCKET && p->Owner > 0
        && thing_unique_id(p->Owner) == FX_RANGE_LAUNCHER_UID;
}

// A later launch may take the first rocket's slot in the turn it ended: it is
// seen ended before the launch.
void note_range_launch(Thing *p_person)
{
    if (range_rocket_self != 0 && !range_rocket_gone && !range_rocket_flying())
        range_rocket_ended();
    const u16 before = things_used;
    weapon_fire_hooks_default.init_rocket(p_person);
    // Agent L's launches, each a homing rocket or a plain one.
    if (things_used > before && thing_unique_id(p_person->SelfIndex) == FX_RANGE_LAUNCHER_UID)
        range_launches.push_back(things[things_used_head].SubType == ROCKET_SUBTYPE_HOMING);
}

void note_range()
{
    const Thing *p_runner = nullptr, *p_rocket = nullptr;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_PERSON && thing_unique_id(i) == FX_RANGE_RUNNER_UID)
            p_runner = p;
        if (p->Type == TT_ROCKET && p->Owner > 0 && thing_unique_id(p->Owner) == FX_RANGE_LAUNCHER_UID
            && (range_rocket_self == 0 || i == range_rocket_self))
            p_rocket = p;
        return true;
    });
    if (p_runner != nullptr) {
        range_runner_self = p_runner->SelfIndex;
        if (range_runner_health_first < 0)
            range_runner_health_first = p_runner->Health;
    }
    // The first rocket is followed by its index: one launched later is another.
    if (p_rocket != nullptr && range_rocket_self == 0)
        range_rocket_self = p_rocket->SelfIndex;
    if (p_rocket != nullptr && !range_rocket_gone) {
        // SubType 1 is the homing rocket a charged launch makes.
        range_rocket_homing = range_rocket_homing && p_rocket->SubType == ROCKET_SUBTYPE_HOMING;
        range_rocket_targets_r = range_rocket_targets_r && p_runner != nullptr
            && p_rocket->PTarget == (u32)p_runner->SelfIndex;
        if (range_rocket_turns > 0 && p_runner != nullptr
            && (p_rocket->VX != range_rocket_vx || p_rocket->VZ != range_rocket_vz)) {
            // Turned: now along the line to R (within about six degrees).
            const s32 dx = (p_runner->X - p_rocket->X) >> 8, dz = (p_runner->Z - p_rocket->Z) >> 8;
            const s64 dot = (s64)dx * p_rocket->VX + (s64)dz * p_rocket->VZ;
            const s64 cross = (s64)dx * p_rocket->VZ - (s64)dz * p_rocket->VX;
            if (dot > 0 && std::abs(cross) * 10 <= dot)
                range_rocket_turned++;
        }
        if (p_runner != nullptr
            && (s64)((p_runner->X - p_rocket->X) >> 8) * p_rocket->VX + (s64)((p_runner->Z - p_rocket->Z) >> 8) * p_rocket->VZ < 0)
            range_rocket_headed_away = true;
        range_rocket_vx = p_rocket->VX, range_rocket_vz = p_rocket->VZ;
        range_rocket_last_x = p_rocket->X >> 8, range_rocket_last_z = p_rocket->Z >> 8;
        range_rocket_turns++;
        if (map_point_in_middle_view(p_rocket->X >> 8, thing_fine_y(p_rocket).raw() >> 5, p_rocket->Z >> 8))
            range_rocket_clear++;
        if (p_runner != nullptr)
            range_runner_health_before = p_runner->Health;
    } else if (p_rocket == nullptr && range_rocket_turns > 0 && !range_rocket_gone) {
        range_rocket_ended();
    }
    bool sparks = false, sparks_clear = false;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p = &sthings[i];
        const s32 x = p->X >> 8, z = p->Z >> 8;
        // A spark of the wall's colour at building 1's west wall.
        if (p->Type == TT_SPARK && p->Scale == colour_lookup[4] && std::abs(x - FX_MAP_BOX1_X1 * 256) < 128 && z >> 8 >= FX_MAP_BOX1_Z1 && z >> 8 < FX_MAP_BOX1_Z2) {
            sparks = true;
            sparks_clear = sparks_clear || map_point_in_middle_view(x, thing_fine_y(p).raw() >> 5, z);
        }
        return true;
    });
    range_spark_turns += sparks;
    range_spark_clear += sparks_clear;
    static s32 last_xc, last_zc, last_scale;
    // Until the burst's last shot: then the script ends and the view is the
    // player's, while the last sparks still fly.
    range_spark_view_moving += sparks && range_shots.size() < FX_RANGE_WALL_SHOTS
        && (engn_xc != last_xc || engn_zc != last_zc || overall_scale != last_scale);
    last_xc = engn_xc, last_zc = engn_zc, last_scale = overall_scale;
}

// The arms mission: per effect of the special arms, the turns it was there
// and those it was in the middle of the view. Pods count near the guard they were fired at;
// bombs by the agent whose grenade or air strike made them; mushroom puffs
// by the bomb they rise from; strands by the taser's ring about agent Z.
enum ArmsEffect { ARMS_STASIS_POD, ARMS_TIME_POD, ARMS_AIR_STRIKE, ARMS_STRIKE_BOMB, ARMS_NUKE_BOMB, ARMS_MUSHROOM,
    ARMS_TASER_STRAND, ARMS_EFFECTS };
const char *const arms_effect_names[ARMS_EFFECTS] = {"stasis pod", "time pod", "air strike", "air strike's bomb",
    "grenade's bomb", "grenade bomb's mushroom", "taser strand"};
int arms_turns[ARMS_EFFECTS], arms_clear[ARMS_EFFECTS];
s32 arms_nuke_x = -1, arms_nuke_z = -1;  // where the grenade's bomb went off

void note_arms()
{
    bool seen[ARMS_EFFECTS] = {}, seen_clear[ARMS_EFFECTS] = {};
    // Counts a turn once per effect, and in the middle once any of its
    // things was.
    auto note = [&](ArmsEffect e, s32 x, s32 y, s32 z) {
        if (!seen[e])
            arms_turns[e]++;
        seen[e] = true;
        if (!seen_clear[e] && map_point_in_middle_view(x, y, z)) {
            seen_clear[e] = true;
            arms_clear[e]++;
        }
    };
    auto near_guard = [](s32 x, s32 z, int guard) {
        return std::abs(x - FX_ARMS_GUARD_X[guard]) < 512 && std::abs(z - FX_ARMS_GUARD_Z) < 512;
    };
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        if (p->Type == TT_AIR_STRIKE && p->Owner > 0 && thing_unique_id(p->Owner) == FX_ARMS_Z_UID)
            note(ARMS_AIR_STRIKE, p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8);
        return true;
    });
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p = &sthings[i];
        const s32 x = p->X >> 8, z = p->Z >> 8;
        const s16 owner = p->U.UEffect.Owner;
        const u16 owner_uid = (owner > 0 && owner < THINGS_LIMIT) ? thing_unique_id(owner) : 0;
        if (p->Type == TT_STASIS_POD && near_guard(x, z, 0))
            note(ARMS_STASIS_POD, x, thing_fine_y(p).raw() >> 5, z);
        else if (p->Type == TT_TIME_POD && near_guard(x, z, 1))
            note(ARMS_TIME_POD, x, thing_fine_y(p).raw() >> 5, z);
        else if (p->Type == TT_NUCLEAR_BOMB && owner_uid == FX_ARMS_Z_UID)
            note(ARMS_STRIKE_BOMB, x, thing_fine_y(p).raw() >> 5, z);
        else if (p->Type == TT_NUCLEAR_BOMB && owner_uid == FX_ARMS_NUKE_UID && near_guard(x, z, 2)) {
            arms_nuke_x = x, arms_nuke_z = z;
            note(ARMS_NUKE_BOMB, x, thing_fine_y(p).raw() >> 5, z);
        } else if (p->Type == TT_SCALE_EFFECT && p->SubType == SubTT_SEFF_MUSHROOM && arms_nuke_x >= 0
            && p->U.UEffect.AX == arms_nuke_x && p->U.UEffect.AZ == arms_nuke_z)
            note(ARMS_MUSHROOM, x, thing_fine_y(p).raw() >> 5, z);
        else if (p->Type == TT_ELECTR_STRAND && (p->Flag & TASER_STRAND_FLAG)
            && std::abs(x - FX_ARMS_Z_X) < 1024 && std::abs(z - FX_ARMS_AGENT_Z) < 1024)
            note(ARMS_TASER_STRAND, x, fine8_to_eighths(strand_fine8_y(p)).raw(), z);  // a strand's height is in eighths already
        return true;
    });
}

// Mission 7's blast and strands: the shockwaves made (turn in play, strength,
// centre), the burning puffs alive after each turn, every person's health on
// the turn before, those the blast hurt, and the persons strands froze and
// those seen free again afterwards.
struct ShockSeen {
    int turn;
    s32 strength, x, z, r;
};
std::vector<ShockSeen> shocks_seen;
std::vector<int> burning_puffs;
std::vector<s16> health_before(THINGS_LIMIT, -1);
std::set<s16> blast_hurt, strand_frozen, strand_freed;

void note_blast_and_strands()
{
    int puffs = 0;
    for_each_used_sthing([&puffs](s16 i) {
        puffs += sthings[i].Type == TT_SCALE_EFFECT && sthings[i].SubType == SubTT_SEFF_BURNING_SMOKE;
        return true;
    });
    burning_puffs.push_back(puffs);
    const int turn = (int)turn_sums.size();
    for_each_used_thing([turn](s16 i) {
        const Thing *p = &things[i];
        if (p->Type != TT_PERSON)
            return true;
        for (const ShockSeen &s : shocks_seen)
            if (s.turn == turn && s.strength == 5000 && health_before[i] > p->Health
                && std::abs((p->X >> 8) - s.x) <= s.r && std::abs((p->Z >> 8) - s.z) <= s.r)
                blast_hurt.insert(i);
        health_before[i] = p->Health;
        if (p->Flag2 & PF2_FROZEN)
            strand_frozen.insert(i);
        else if (strand_frozen.count(i))
            strand_freed.insert(i);
        return true;
    });
}

// Mission 7's tank: its gunner seen inside it (in-vehicle flag and on its
// passenger list), and each rocket it fired with the turn in play and the
// barrel it left from.
bool gunner_inside;
struct VolleySeen {
    int turn;
    u8 barrel;
};
std::vector<VolleySeen> tank_volleys;
// Turns after which the tank's turret was off its target, too far to fire.
std::set<int> tank_off_target;

void note_tank_gunner()
{
    const Thing *tank = nullptr, *gunner = nullptr;
    for_each_used_thing([&](s16 i) {
        if (things[i].Type == TT_VEHICLE && thing_unique_id(i) == FX_ORDERS_TANK_UID)
            tank = &things[i];
        if (things[i].Type == TT_PERSON && thing_unique_id(i) == FX_ORDERS_GUNNER_UID)
            gunner = &things[i];
        return true;
    });
    if (tank == nullptr || gunner == nullptr || !(gunner->Flag & PF_IN_VEHICLE)
        || gunner->U.UPerson.Vehicle != tank->SelfIndex)
        return;
    if (vehicle_aim_error(tank) > VEHICLE_AIM_FIRE_MAX)
        tank_off_target.insert(turn_in_play());
    for_each_vehicle_passenger(tank, [&](s16 i) {
        if (i == gunner->SelfIndex)
            gunner_inside = true;
        return !gunner_inside;
    });
}

// Mission 7 in the middle of the view before the agents walk off: turns
// each agent stood there, and turns the tank's volleys flew, the timed
// mines' blasts burned and the proximity mines' strands held somebody
// frozen, in all and in the middle.
int orders_agent_middle[4];
int volley_turns, volley_middle, blast_turns, blast_middle, strand_turns, strand_middle;

bool near_a_timed_mine(const SimpleThing *p)
{
    for (s32 z : FX_ORDERS_TIMED_MINE_ZS)
        if (std::abs((p->X >> 8) - FX_ORDERS_TIMED_MINE_X) < 1024 && std::abs((p->Z >> 8) - z) < 1024)
            return true;
    return false;
}

void note_orders_middle()
{
    if ((int)turn_sums.size() >= FX_ORDERS_TURNS)
        return;
    bool volley = false, volley_seen = false, strand = false, strand_seen = false;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        const u16 uid = thing_unique_id(i);
        const bool middle = map_point_in_middle_view(p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8);
        if (p->Type == TT_PERSON && uid >= 1 && uid <= 4 && middle)
            orders_agent_middle[uid - 1]++;
        if (p->Type == TT_ROCKET && p->Owner > 0 && thing_unique_id(p->Owner) == FX_ORDERS_GUNNER_UID)
            volley = true, volley_seen = volley_seen || middle;
        if (p->Type == TT_PERSON && (p->Flag2 & PF2_FROZEN))
            strand = true, strand_seen = strand_seen || middle;
        return true;
    });
    bool blast = false, blast_seen = false;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing *p = &sthings[i];
        if (p->Type == TT_SCALE_EFFECT && p->SubType == SubTT_SEFF_BURNING_SMOKE && near_a_timed_mine(p))
            blast = true, blast_seen = blast_seen || map_point_in_middle_view(p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8);
        return true;
    });
    volley_turns += volley, volley_middle += volley_seen;
    blast_turns += blast, blast_middle += blast_seen;
    strand_turns += strand, strand_middle += strand_seen;
}

// The missions wait for the player: the agents are sent to the evacuation
// point as a click on the ground there would send them, one order each, in
// the first turns of mission 1 and, in the others, once their scripts have
// shown everything (mission 2 is left to fail); and the turn in play when
// the mission succeeded.
int walk_orders_sent;
int mission_won_at;

// The turn in play from which the agents are sent; -1 never.
int evacuation_turn()
{
    switch (run_mission) {
    case 1: return 0;
    case 3: return FX_MISSION3_TURNS;
    case FX_MISSION_RAIN: return RAIN_WALK_TURN;
    case FX_CIVS_MISSION: return FX_MISSION6_TURNS;
    case FX_ORDERS_MISSION: return FX_ORDERS_TURNS;
    case FX_RANGE_MISSION: return FX_RANGE_MISSION_TURNS;
    case FX_ARMS_MISSION: return FX_ARMS_MISSION_TURNS;
    default: return -1;
    }
}

// Mission 1 sends all four agents; elsewhere the steered one walks alone,
// as a player's click would send it, and the others go on with their scripts.
int evacuation_orders()
{
    return run_mission == 1 ? 4 : 1;
}

void mission_orders()
{
    Packet *k = &packets[local_player_no % PLAYERS_LIMIT];
    const int orders = evacuation_orders();
    if (started && evacuation_turn() >= 0 && (int)turn_sums.size() >= evacuation_turn() && walk_orders_sent < orders) {
        const FxEvacuation e = fx_evacuation_point(run_mission);
        const u32 agent = players[local_player_no % PLAYERS_LIMIT].Agents[walk_orders_sent];
        build_packet(k, PAct_AGENT_GOTO_GND_PT_ABS, (u16)agent, (s16)e.X, 0, (s16)(e.Z + 256 * walk_orders_sent));
        walk_orders_sent++;
    }
    process_packets();
}



// Vehicles a player sees in the rainy mission: every vehicle the renderer
// drew with its centre projected inside the 640x480 view, by unique id and
// SubType, with the states it was seen in; and the civilian's car, its
// states in order and each turn its driver rode in it while it drove.
std::set<u16> uids_on_screen;
std::set<u8> subtypes_on_screen;
std::set<s16> driven_car_states_on_screen;
std::vector<s16> driven_car_states;
int driven_turns_with_driver, driven_turns_off_lane;
s32 driven_car_z_first = -1, driven_car_z_least = -1;

s32 note_drawn_vehicle(s32 x, EighthHeight y_h, s32 z, u16 object, Thing *p_thing)
{
    const s32 y = y_h.raw();
    const s32 depth = thing_draw_hooks_default.draw_rot_object(x, y_h, z, object, p_thing);
    if (p_thing->Type != TT_VEHICLE || vec_window_width != 640 || vec_window_height != 480)
        return depth;
    ShEnginePoint sp;
    transform_shpoint(&sp, x, y - 8 * engn_yc, z);
    if (sp.Flags & (EPF_LEFT | EPF_RIGHT | EPF_ABOVE | EPF_BELOW | EPF_BEHIND))
        return depth;
    const u16 uid = thing_unique_id(p_thing->SelfIndex);
    uids_on_screen.insert(uid);
    subtypes_on_screen.insert(p_thing->SubType);
    if (uid == FX_SAMPLE_DRIVEN_CAR_UID)
        driven_car_states_on_screen.insert(p_thing->State);
    return depth;
}

void note_driven_car()
{
    for_each_used_thing([](s16 i) {
        const Thing *p = &things[i];
        if (p->Type != TT_VEHICLE || thing_unique_id(i) != FX_SAMPLE_DRIVEN_CAR_UID)
            return true;
        if (driven_car_states.empty() || driven_car_states.back() != p->State)
            driven_car_states.push_back(p->State);
        if (driven_car_z_first < 0)
            driven_car_z_first = p->Z >> 8;
        const bool clear = map_point_in_clear_view(p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8);
        if (p->State == VehSt_PARKED_PERPN)
            driven_car_clear_parked += clear;
        else if (p->State != VehSt_PARKED_PARAL)
            driven_car_clear_driving += clear;
        if (p->State != VehSt_GOTO_LOC)
            return true;
        driven_car_z_least = driven_car_z_least < 0 ? p->Z >> 8 : std::min(driven_car_z_least, p->Z >> 8);
        // Up the cross street's northbound lane toward the junction.
        if (std::abs((p->X >> 8) - FX_MAP_ROAD_CROSS_X) > 64 || (p->Z >> 8) < FX_MAP_ROAD_EAST_Z - 256)
            driven_turns_off_lane++;
        for_each_vehicle_passenger(p, [&](s16 k) {
            const Thing *q = &things[k];
            if (thing_unique_id(k) == FX_SAMPLE_DRIVER_UID && (q->Flag & PF_IN_VEHICLE) && !is_agent(q)
                && q->U.UPerson.Vehicle == p->SelfIndex)
                driven_turns_with_driver++;
            return true;
        });
        return true;
    });
}

// The opening track of the sample level: the turns a train carriage and
// the boat were in the clear area of the view.
void note_tour()
{
    bool train = false, boat = false;
    for_each_used_thing([&](s16 i) {
        const Thing *p = &things[i];
        if (p->Type != TT_VEHICLE || !map_point_in_clear_view(p->X >> 8, thing_fine_y(p).raw() >> 5, p->Z >> 8))
            return true;
        train |= p->SubType == SubTT_VEH_TRAIN;
        boat |= thing_unique_id(i) == FX_SAMPLE_BOAT_UID;
        return true;
    });
    train_clear += train;
    boat_clear += boat;
}

// Called once a turn by the main loop instead of its wait: no real time
// passes, and each turn's checksum is kept.
void record_turn(s64)
{
    if (!started && ingame.DisplayMode == DpM_ENGINEPLY) {
        started = true;
        credits_at_start = ingame.Credits;
        door_hooks.play_dist_ssample = record_door_sample;
        thing_draw_hooks.draw_rot_object = note_drawn_vehicle;
        // The level's civilians drive the road's cars and its guards the
        // tank and the mech. In the long rainy mission the tank's turret is
        // aimed at the first agent here: a gunner aims only at what it
        // attacks, and an attack would drive the tank to the agents and fire
        // its rockets at them.
        if (run_mission == FX_MISSION_RAIN)
            for_each_used_thing([](s16 i) {
                if (things[i].Type == TT_VEHICLE && thing_unique_id(i) == 22)
                    things[i].PTarget = (u32)players[local_player_no].Agents[0];
                return true;
            });
    }
    if (started && craters.AltAtStart.empty()) {
        craters.start();
        if (run_mission == FX_ORDERS_MISSION)
            craters.Spots = {{FX_ORDERS_TIMED_MINE_X >> 8, FX_ORDERS_TIMED_MINE_Z >> 8, 3}};
        if (run_mission == 3)
            craters.Spots = {{FX_COMBAT_GUARD_B_X >> 8, FX_COMBAT_GUARD_B_Z >> 8, 2},
                {FX_COMBAT_GRENADE_X >> 8, FX_COMBAT_GRENADE_Z >> 8, 2}};
    }
    if (started) {
        // Every sample mission ends by its objectives or its time limit well
        // before this; one that does not must fail the test, not hang it.
        constexpr size_t TURNS_AT_MOST = FX_FINAL_MISSION_TURNS + 600;
        if (turn_sums.size() >= TURNS_AT_MOST) {
            std::fprintf(stderr, "FAILED: mission %d did not end within %zu turns\nMISSION RUN CHECKS FAILED\n",
                (int)run_mission, TURNS_AT_MOST);
            _exit(1);
        }
        turn_sums.push_back(ingame.TurnChecksum);
        turn_seeds.push_back((u32)lqSeed);
        std::string lamps;
        for (int k : {FX_LAMP_FLICKER, FX_LAMP_BLINK, FX_LAMP_RAMP})
            lamps += " " + std::to_string(game_full_lights[1 + k].Intensity);
        lamp_turns.push_back(lamps);
        note_vehicles();
        note_train();
        if (run_mission == 3) {
            note_combat();
            note_combat_clear();
        }
        view_width_seen = vec_window_width, view_height_seen = vec_window_height;
        if (run_mission == FX_CIVS_MISSION)
            note_civs_seen();
        if (run_mission == FX_RANGE_MISSION)
            note_range();
        if (run_mission == FX_ARMS_MISSION)
            note_arms();
        if (run_mission == FX_MISSION_RAIN) {
            note_mech();
            note_driven_car();
            note_tour();
        }
        if (run_mission == FX_CIVS_MISSION)
            note_civs();
        if (run_mission == FX_ORDERS_MISSION) {
            note_orders();
            note_door();
            note_mines();
            note_blast_and_strands();
        }
        if (run_mission == FX_ORDERS_MISSION) {
            note_tank_gunner();
            note_orders_middle();
        }
        if (mission_won_at == 0 && ingame.CurrentMissionState == 1)
            mission_won_at = turn_in_play();
        craters.note(turn_in_play() - 1);
    }
}

// Runs at the program's exit: the checks on the ended mission, then the
// checksum sequence written beside the installation for the parent.
void check_outcome()
{
    std::vector<std::string> failures;
    auto check = [&](bool ok, const std::string &what) {
        if (!ok)
            failures.push_back(what);
    };
    const Mission &m = mission_list[run_mission];
    check(started, "the mission view was reached");
    check(world_check_first_fault().empty(), "the thing world stayed sound: " + world_check_first_fault());
    check(world_check_turns_checked() > 40, "the thing world was checked after every turn");
    check(ingame.DisplayMode == DpM_MENUS, "the mission end switched to the menus");
    if (run_mission == 1) {
        check(m.Complete == 1, "mission 1 complete, got " + std::to_string(m.Complete));
        // It ended for the walk: not before an agent had walked to within
        // four tiles of the point, twelve tiles (3072 map units) at an
        // agent's 32 units a turn, and well before the turn bound above.
        check(walk_orders_sent == 4, "the agents were sent west");
        check(mission_won_at > 3072 / 32 && mission_won_at < FX_FINAL_MISSION_TURNS,
            "mission 1 succeeded after the walk, at turn " + std::to_string(mission_won_at));
        check(find_mission_state_slot(1) == 0, "the done mission's slot is closed");
        check(find_mission_state_slot(2) != 0 && get_mission_state_using_state_slot(2) == 0,
            "the success trigger opened mission 2");
        check(ingame.Credits - credits_at_start >= FX_MISSION1_CASH,
            "the cash reward was paid, gain " + std::to_string(ingame.Credits - credits_at_start));
        // A command-line start makes no new game, so the roster may be
        // empty; ending any mission with an empty roster ends the game.
        check(ingame.GameOver == (cryo_agents.NumAgents == 0 ? 1 : 0), "the game over rule after a success");
        // The level's traffic ran with it: the car drove east along its
        // lane, the tank carries its turret, and no vehicle fault was logged.
        check(car_x > FX_SAMPLE_CAR_START_X + 256, "the car drove east, at " + std::to_string(car_x));
        check(tank_turret > 0, "the tank has its turret");
        const std::string log = read_text_file("error.log");
        for (const char *fn : {"veh_add", "move_vehicle", "check_vehicle", "process_vehicle", "process_train",
                 "take_station_faces", "track_link_good", "linked_carriage", "train_unkn"})
            check(log.find(std::string("KRVN: ") + fn) == std::string::npos, std::string("no log line of ") + fn);
        // The second car pulled out and drove on toward the junction (it
        // turns back west while the agents walk); the flyer took off and
        // cruised; no car crashed off the network.
        check(second_car_x > FX_SAMPLE_STANDING_CAR_X + 2000,
            "the second car drove to the junction, at " + std::to_string(second_car_x));
        // Both were driven by the civilians who got into them.
        check(car_driven_turns[0] > 10 && car_driven_turns[1] > 10,
            "the civilians drove the cars: " + std::to_string(car_driven_turns[0]) + " and "
                + std::to_string(car_driven_turns[1]) + " turns at the wheel");
        check(flyer_top > 0 && flyer_cruising > 0,
            "the flyer took off and cruised: top " + std::to_string(flyer_top) + ", " + std::to_string(flyer_cruising) + " turns");
        check(log.find("Crashing") == std::string::npos, "no car crashed");
        // The two civilians in the shuttle loader's cell rode pods along the
        // chain, were put down at the centre of the last building's cell,
        // and the pods were removed.
        check(pods_most >= 1 && pods_last == 0,
            "pods ran and were removed: most " + std::to_string(pods_most) + ", last " + std::to_string(pods_last));
        const s32 exit_x = (FX_MAP_LOADER_CELL_X + FX_MAP_LOADER_STEP * (FX_MAP_LOADER_CHAIN - 1)) * 256 + 128;
        for (int r = 0; r < FX_SAMPLE_POD_RIDERS; r++)
            check(rider_x[r] == exit_x && rider_z[r] == FX_MAP_LOADER_CELL_Z * 256 + 128,
                "rider " + std::to_string(r) + " at the exit cell's centre, at " + std::to_string(rider_x[r]) + ","
                    + std::to_string(rider_z[r]));
    } else if (run_mission == 3) {
        check(m.Complete == 1, "mission 3 complete, got " + std::to_string(m.Complete));
        check(guard_fell_turn > 0 && guard_fell_turn < FX_MISSION3_TURNS,
            "guard A fell, on turn " + std::to_string(guard_fell_turn));
        check(agent1_laser, "agent 1 fired its laser");
        check(gun_laser && agent3_shield_hit, "agent 3's supershield took the mounted gun's lasers");
        // The splash lands north of the view's rest, so only that it happened is checked.
        check(pond_splash, "the rifle splashed into the harbour");
        check(guard_a_dead && guard_b_dead, "both guards lie dead");
        // No carriage turned about on the line before the grenades brought
        // the track down (the crashing train's wreck turns as it falls).
        check(carriages_seen == 4, "one train of four carriages, got " + std::to_string(carriages_seen));
        check(carriage_turns_across_running == 0,
            "the running carriages kept along the line, across it " + std::to_string(carriage_turns_across_running)
                + " turns");
        check(uzi_by_body, "guard A's uzi lies by its body");
        check(bang_seen, "guard B exploded");
        // Agent 2's rocket trailed smoke and its shockwave struck the
        // mounted gun; its grenade left the bomb where it landed. Agent 3
        // persuaded civilian C, who follows it, and gained C's worth.
        check(rocket_smoke, "the rocket trailed smoke");
        check(gun_health_least >= 0 && gun_health_least < gun_health_first,
            "the rocket struck the mounted gun: health " + std::to_string(gun_health_first) + " to "
                + std::to_string(gun_health_least));
        check(bomb_at_grenade, "the grenade's bomb lies where it landed");
        check(blast_ring_seen && !agent_burned, "the bomb blasted its burning ring, away from the agents");
        check(civilian_persuaded, "civilian C persuaded by agent 3");
        check(civilian_gap >= 0 && civilian_gap <= 2, "civilian C keeps by agent 3: " + std::to_string(civilian_gap) + " cells");
        check(agent3_power_last - agent3_power_first == fx_person_types()[FX_COMBAT_CIVILIAN_TYPE].PersuadeWorth,
            "agent 3's persuade power rose by C's worth: " + std::to_string(agent3_power_first) + " to "
                + std::to_string(agent3_power_last));
        check(pools_whole_after_bang, "the bang's puffs and fragments all came back; puffs free " + std::to_string(phwoar_num_free) + " turns " + std::to_string(turn_sums.size()));
        // The fight plays in the middle of the view: each effect there for
        // CLEAR_TURNS_LEAST turns (three seconds), the rocket all its flight;
        // the bangs at guard B's spot are guard B's and the second exploding
        // guard's after it.
        const struct {
            const char *what;
            int clear, lasted, least;
        } seen[] = {{"a guard fighting", fight_clear, fight_turns, CLEAR_TURNS_LEAST},
            {"the bangs at guard B's spot", bang_clear, bang_turns, CLEAR_TURNS_LEAST},
            {"agent 3's glowing supershield", shield_clear, shield_turns, CLEAR_TURNS_LEAST},
            {"the mounted gun firing", gun_clear, gun_turns, CLEAR_TURNS_LEAST},
            {"the grenade's ring", ring_clear, ring_turns, CLEAR_TURNS_LEAST},
            {"the rocket", rocket_clear, rocket_turns, rocket_turns},
            {"civilian C's persuasion", persuasion_clear, persuasion_turns, CLEAR_TURNS_LEAST}};
        for (const auto &e : seen)
            check(e.lasted > 0 && e.clear >= e.least,
                std::string(e.what) + " in the middle of the view " + std::to_string(e.clear) + " of "
                    + std::to_string(e.lasted) + " turns, at least " + std::to_string(e.least));
        check(gun_clear_when_struck, "the mounted gun in the middle of the view when the rocket struck it");
        // Guard A fell on the row within the uzi's reach (five cells) of
        // agent 0, which stands west of it.
        check(guard_a_x > FX_COMBAT_AGENT0_START_X && guard_a_x - FX_COMBAT_AGENT0_START_X <= 5 * 256
                && std::abs(guard_a_z - FX_COMBAT_ROW_Z) <= 128,
            "guard A fell within agent 0's reach, at " + std::to_string(guard_a_x) + "," + std::to_string(guard_a_z));
        // The shot lines: agent 0's attack on guard A, guard A's shots back,
        // agents 1 and 2 at their spots.
        const std::string log = read_text_file("error.log");
        check(log.find("Error: ") == std::string::npos, "no error line");
        check(log.find("Person AGENT 1 TNG_CMD_KILL_PERSON( Thing(" + std::to_string(FX_COMBAT_GUARD_A_SELF) + "), Flags(0x00) ) 2 accepted")
                != std::string::npos,
            "agent 0's KILL_PERSON of guard A started");
        const std::string attack = "KRVN: thing_fire_shot_finish_position_toward_target: Attacker AGENT 1 shot SMG ";
        const size_t last_attack = log.rfind(attack);
        check(last_attack != std::string::npos
                && log.substr(last_attack, log.find('\n', last_attack) - last_attack).find(", target PUNK " + std::to_string(FX_COMBAT_GUARD_A_SELF) + " reached") != std::string::npos,
            "agent 0's shots reached guard A");
        check(log.find("Attacker PUNK " + std::to_string(FX_COMBAT_GUARD_A_SELF) + " shot SMG ") != std::string::npos
                && log.find(", target AGENT ") != std::string::npos,
            "guard A fired back at an agent");
        // Agent 1 fires at guard B's place; agent 2 never does. (Agent 1 may
        // be knocked off its spot later, when its shots end at the laser's
        // reach short of that place, so any of its lines will do.)
        const std::string guard_b_at = "to Coord(" + std::to_string(FX_COMBAT_GUARD_B_X) + ",0," + std::to_string(FX_COMBAT_GUARD_B_Z) + "), at marked spot";
        for (int agent = 2; agent <= 3; agent++) {
            const std::string who = "KRVN: thing_fire_shot_finish_position_at_marked_spot: Attacker AGENT "
                + std::to_string(agent) + " shot ";
            check(log.find(who) != std::string::npos, "shot lines of thing " + std::to_string(agent));
            bool at_b = false;
            for (size_t at = log.find(who); at != std::string::npos; at = log.find(who, at + 1))
                at_b |= log.substr(at, log.find('\n', at) - at).find(guard_b_at) != std::string::npos;
            check(at_b == (agent == 2), "only agent 1 fires at guard B's place, thing " + std::to_string(agent));
        }
        // Agent 2's grenade beside the house and its rocket at the gun's cell.
        const std::string by2 = "KRVN: thing_fire_shot_finish_position_at_marked_spot: Attacker AGENT 3 shot ";
        check(log.find(by2 + "GRENADE ") != std::string::npos
                && log.find("to Coord(" + std::to_string(FX_COMBAT_GRENADE_X) + ",0," + std::to_string(FX_COMBAT_GRENADE_Z)
                       + "), at marked spot") != std::string::npos,
            "agent 2's grenade line");
        check(log.find(by2 + "LAUNCHER ") != std::string::npos
                && log.find("to Coord(" + std::to_string(FX_MAP_MGUN_CELL_X * 256 + 128) + ",20,"
                       + std::to_string(FX_MAP_MGUN_CELL_Z * 256 + 128) + "), at marked spot") != std::string::npos,
            "agent 2's rocket line");
        check(log.find("Person AGENT 4 TNG_CMD_PERSUADE_PERSON( Thing(" + std::to_string(FX_COMBAT_CIVILIAN_SELF) + "), Flags(0x00) ) ")
                != std::string::npos,
            "agent 3's PERSUADE_PERSON started");
        check(log.find("Person AGENT 4 TNG_CMD_WAIT_P_PERSUADE( Thing(" + std::to_string(FX_COMBAT_CIVILIAN_SELF) + "), Flags(0x00) ) ")
                != std::string::npos && log.find("condition met", log.find("TNG_CMD_WAIT_P_PERSUADE")) != std::string::npos,
            "agent 3's WAIT_P_PERSUADE met");
    } else if (run_mission == FX_CIVS_MISSION) {
        check(m.Complete == 1, "mission 6 complete, got " + std::to_string(m.Complete));
        int fled = 0, first_flight = 0;
        for (int k = 0; k < FX_CIVS_CIVILIANS - 2; k++)
            if (civ_flights[k].turn != 0 && (first_flight == 0 || civ_flights[k].turn < first_flight))
                first_flight = civ_flights[k].turn;
        for (int k = 0; k < FX_CIVS_CIVILIANS; k++) {
            const CivFlight &f = civ_flights[k];
            if (k == FX_CIVS_CIVILIANS - 2) {
                // A death it sees may still frighten it later.
                check(f.turn == 0 || f.turn > first_flight,
                    "the civilian at truce stays calm at the gunfire: turn " + std::to_string(f.turn));
                continue;
            }
            if (f.turn == 0)
                continue;
            fled++;
            check(f.mood == -64 && f.timer >= 49, "civilian " + std::to_string(k) + " flees with mood "
                    + std::to_string(f.mood) + " for " + std::to_string(f.timer) + " turns");
            check(f.dist_later > f.dist_then, "civilian " + std::to_string(k) + " ends farther from the guard: "
                    + std::to_string(f.dist_then) + " to " + std::to_string(f.dist_later));
        }
        check(fled >= 4, "the civilians by the guard flee: " + std::to_string(fled));
        check(avoider_ran, "the avoider runs from the guard");
        check(protector_gap_max >= 0 && protector_gap_max <= 768,
            "the protector keeps by agent 0: " + std::to_string(protector_gap_max));
        check(fetched_carried, "agent 3 carries the fetched weapon");
        check(mine_dormant, "the dropped mine lies dormant");
        check(wire_finished, "the guard's razor wire is finished as a wall");
        check(wire_cut, "a fleeing civilian runs into the wire");
        check(wire_killed, "a civilian dies on the wire");
        const std::string log = read_text_file("error.log");
        for (const char *cmd : {"TNG_CMD_GET_ITEM(", "TNG_CMD_DROP_WEAPON(", "TNG_CMD_PROTECT_PERSON(",
                 "TNG_CMD_SUPPORT_PERSON("}) {
            const size_t at = log.find(cmd);
            const std::string line = at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
            check(line.find(" accepted") != std::string::npos,
                std::string("the start line of ") + cmd);
        }
        for (const char *line : {"Drop called for unsupported item", "Infinite loop in mapwho things list", "Error: "})
            check(log.find(line) == std::string::npos, std::string("no line \"") + line + "\"");
    } else if (run_mission == FX_ARMS_MISSION) {
        check(m.Complete == 1, "mission 12 complete, got " + std::to_string(m.Complete));
        // Each special arm's effect was made and played in the middle of the
        // view for a few seconds; the grenade's bomb, which is gone
        // before then (it lies some thirty turns), for all its turns.
        for (int e = 0; e < ARMS_EFFECTS; e++) {
            const int least = e == ARMS_NUKE_BOMB ? arms_turns[e] : CLEAR_TURNS_LEAST;
            check(arms_turns[e] > 0 && arms_clear[e] >= least, std::string("the ") + arms_effect_names[e]
                    + " was in the middle of the view " + std::to_string(arms_clear[e]) + " of "
                    + std::to_string(arms_turns[e]) + " turns, wanted " + std::to_string(least));
        }
    } else if (run_mission == FX_RANGE_MISSION) {
        check(m.Complete == 1, "mission 11 complete, got " + std::to_string(m.Complete));
        // Agent G's uzi shots, each of its script's, ended on building 1's
        // west wall in the middle of the view, which threw its sparks there
        // for a few seconds; agent L's rockets burst there too.
        int blocked = 0, on_wall = 0, clear = 0;
        for (const RangeShot &r : range_shots) {
            blocked += r.blocked;
            on_wall += std::abs(r.x - FX_MAP_BOX1_X1 * 256) < 128 && r.z >> 8 >= FX_MAP_BOX1_Z1 && r.z >> 8 < FX_MAP_BOX1_Z2;
            clear += r.clear;
        }
        const int shots = (int)range_shots.size();
        check(shots == FX_RANGE_WALL_SHOTS && blocked == shots && on_wall == shots && clear == shots,
            "agent G's uzi shots ended on the wall in the middle of the view: " + std::to_string(shots) + " shots, "
                + std::to_string(blocked) + " blocked, " + std::to_string(on_wall) + " on the wall, "
                + std::to_string(clear) + " in the middle");
        // Agent L fires its homing rockets at R, as many as the mission's
        // text says.
        {
            std::string l;
            for (bool h : range_launches)
                l += h ? " homing" : " plain";
            check(range_launches == std::vector<bool>(FX_RANGE_LAUNCHER_ROCKETS, true),
                "agent L fired " + std::to_string(FX_RANGE_LAUNCHER_ROCKETS) + " homing rockets:" + l);
        }
        check(range_blasts > 0 && range_blasts_middle == range_blasts, "agent L's rockets burst in the middle of the view: "
                + std::to_string(range_blasts_middle) + " of " + std::to_string(range_blasts));
        check(range_spark_clear >= CLEAR_TURNS_LEAST, "the wall threw sparks in the middle of the view "
                + std::to_string(range_spark_clear) + " of " + std::to_string(range_spark_turns) + " turns");
        // The burst comes once the opening glide and the uzi's zoom are over.
        check(range_spark_view_moving == 0, "the view held still through agent G's burst, but moved on "
                + std::to_string(range_spark_view_moving) + " of its turns");
        // Agent L's first rocket was a homing one at R; it turned after R on
        // several turns, never headed away from it, flew in the middle of the
        // view all its flight (some twenty turns) and struck it.
        check(range_rocket_turns > 0 && range_rocket_homing && range_rocket_targets_r,
            std::string("agent L fired a homing rocket at runner R") + (range_rocket_turns > 0 ? "" : ": none flew")
                + (range_rocket_homing ? "" : ", not homing") + (range_rocket_targets_r ? "" : ", not at R"));
        check(range_rocket_turned >= 2 && !range_rocket_headed_away, "the rocket turned toward R on "
                + std::to_string(range_rocket_turned) + " turns" + (range_rocket_headed_away ? ", once heading away" : ""));
        check(range_rocket_turns >= 16 && range_rocket_clear == range_rocket_turns, "the rocket was in the middle of the view "
                + std::to_string(range_rocket_clear) + " of its " + std::to_string(range_rocket_turns) + " turns");
        check(range_rocket_gone && range_runner_gap_at_end >= 0 && range_runner_gap_at_end < 256
                && range_runner_health_after < range_runner_health_before,
            "the rocket struck R: ended " + std::to_string(range_runner_gap_at_end) + " from it, health "
                + std::to_string(range_runner_health_before) + " to " + std::to_string(range_runner_health_after));
    } else if (run_mission == FX_ORDERS_MISSION) {
        check(m.Complete == 1, "mission 7 complete, got " + std::to_string(m.Complete));
        check(agent_was_passenger_head, "the car's passenger head was agent 0 while it rode");
        check(agent_out_after && car_empty_after, "agent 0 got out and left the car empty, group 99");
        check(follower_followed && follower_gap >= 0 && follower_gap <= 512,
            "guard A followed agent 1, ending " + std::to_string(follower_gap) + " apart");
        check(scarer_scared, "guard B scared the civilian");
        check(besieged_destroyed, "the besieged building was destroyed, least health "
                + std::to_string(besieged_health_least));
        // The door: opened, stood open, closed and was freed, with its two
        // sounds; the civilian went in and came back out, through the open door.
        auto list = [](const std::vector<s16> &v) {
            std::string t;
            for (s16 x : v)
                t += " " + std::to_string(x);
            return t;
        };
        const std::vector<s16> door_cycle = {DOOR_OPENING, DOOR_OPEN, DOOR_CLOSING, 0};
        check(door_states.size() >= door_cycle.size() && std::equal(door_cycle.begin(), door_cycle.end(), door_states.begin()),
            "the door opened, stood open, closed and was freed:" + list(door_states));
        check(std::find(door_samples.begin(), door_samples.end(), SMP_DOOR_OPEN) != door_samples.end()
                && std::find(door_samples.begin(), door_samples.end(), SMP_DOOR_CLOSE) != door_samples.end(),
            "the door's opening and closing sounds:" + list(door_samples));
        check(door_civ_inside && door_civ_back, "the civilian went in through the door and came back out");
        check(door_state_at_crossing.size() >= 2
                && std::all_of(door_state_at_crossing.begin(), door_state_at_crossing.end(), [](s16 st) { return st == DOOR_OPEN; }),
            "the civilian crossed the wall only while the door stood open:" + list(door_state_at_crossing));
        check(besiegers_besieging == 0, "the besiegers stopped once it fell: "
                + std::to_string(besiegers_besieging) + " still at it");
        const std::string log = read_text_file("error.log");
        for (const char *cmd : {"TNG_CMD_USE_VEHICLE(", "TNG_CMD_EXIT_VEHICLE(", "TNG_CMD_FOLLOW_PERSON(",
                 "TNG_CMD_SCARE_PERSON(", "TNG_CMD_DESTROY_BUILDING("}) {
            const size_t at = log.find(cmd);
            const std::string line = at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
            check(line.find(" accepted") != std::string::npos, std::string("the start line of ") + cmd);
        }
        for (const char *line : {"is not desgined for planting", "which does not exist; goal unattainable", "Error: "})
            check(log.find(line) == std::string::npos, std::string("no line \"") + line + "\"");
    } else if (run_mission == FX_MISSION_RAIN) {
        check(m.Complete == 1, "the rainy mission complete, got " + std::to_string(m.Complete));
    } else {
        const std::string which = "mission " + std::to_string(run_mission);
        s16 slot = (s16)find_mission_state_slot(run_mission);
        // Its clock ran out: the mission ended, and as it remains until it
        // succeeds, its slot is open again (whether the game goes on is the
        // campaign's test: a mission played alone has no roster).
        check(ingame.MissionsEndedCount == 1, which + " ended once, got " + std::to_string(ingame.MissionsEndedCount));
        check(slot != 0 && mission_state[slot] == 0, which + "'s slot is open for another try");
        check(m.Complete == 0, which + " stays open, got " + std::to_string(m.Complete));
        check(ingame.Credits == credits_at_start, "a failure pays nothing");
    }
    if (run_mission == FX_MISSION_RAIN) {
        // The civilian got into its car, which pulled out and drove up the
        // cross street's lane with the civilian at the wheel, over the
        // junction into the free bay, and parked there across the road; the
        // player saw it drive and park. The train and the boat came into
        // the view on the camera's opening track.
        std::string states;
        for (s16 st : driven_car_states)
            states += " " + std::to_string(st);
        const std::vector<s16> drive = {VehSt_PARKED_PARAL, VehSt_PULLING_OUT, VehSt_GOTO_LOC, VehSt_ROUTE_LAST_LINK, VehSt_PULLING_IN,
            VehSt_PARKED_PERPN};
        check(driven_car_states == drive, "the civilian's car drove into the bay:" + states);
        check(driven_turns_with_driver > 10 && driven_turns_off_lane == 0,
            "the civilian drove along the lane: " + std::to_string(driven_turns_with_driver) + " turns at the wheel, "
                + std::to_string(driven_turns_off_lane) + " off the lane");
        check(driven_car_z_first - driven_car_z_least > 2048,
            "the car drove up the street, from " + std::to_string(driven_car_z_first) + " to "
                + std::to_string(driven_car_z_least));
        check(driven_car_states_on_screen.count(VehSt_GOTO_LOC) && driven_car_states_on_screen.count(VehSt_PARKED_PERPN),
            "the car was seen driving and parked in the bay");
        check(subtypes_on_screen.count(SubTT_VEH_TRAIN) != 0, "the train was seen");
        check(uids_on_screen.count(FX_SAMPLE_BOAT_UID) != 0, "the boat was seen");
        // The car drove all its way and parked, the opening track showed
        // the boat and the train, in the clear area of the view for a few
        // seconds each (the car's drive, out of the kerb to the bay, takes
        // some 60 turns).
        check(driven_car_clear_driving >= 40 && driven_car_clear_parked >= CLEAR_TURNS_LEAST,
            "the car drove and parked in the clear area of the view: " + std::to_string(driven_car_clear_driving)
                + " and " + std::to_string(driven_car_clear_parked) + " turns");
        check(train_clear >= CLEAR_TURNS_LEAST && boat_clear >= CLEAR_TURNS_LEAST,
            "the train and the boat in the clear area of the view: " + std::to_string(train_clear) + " and "
                + std::to_string(boat_clear) + " turns");
    }
    if (run_mission == FX_MISSION_RAIN) {
        // The rainy mission on the sample level runs long enough for the
        // train on the station's short track to serve both ends: it reversed
        // at the line's ends, departed 100 turns after an unloading where
        // nobody boarded, and the civilian waiting on the boarding face
        // (taken on before the mission's first turn) was put down on the
        // exit face.
        const std::string log = read_text_file("error.log");
        std::string spans;
        for (int n : boarding_spans)
            spans += " " + std::to_string(n);
        check(carriages_seen == 4, "one train of four carriages, got " + std::to_string(carriages_seen));
        check(train_reversals >= 4, "the carriages reversed, " + std::to_string(train_reversals) + " times");
        check(carriage_turns_off_bed == 0,
            "the carriages ran on the track's bed, off it " + std::to_string(carriage_turns_off_bed) + " turns");
        // Each reversal leaves every carriage pointing along the line: none
        // turns about where it stands.
        check(carriage_turns_across == 0,
            "the carriages kept along the line, across it " + std::to_string(carriage_turns_across) + " turns");
        check(std::find(boarding_spans.begin(), boarding_spans.end(), 100) != boarding_spans.end(),
            "a departure 100 turns after arriving, spans" + spans);
        check(passenger_rode && passenger_left, "the waiting civilian rode the train and left it");
        check(passenger_face == -(s16)(fx_map_station_board_face() + 2),
            "put down on the exit face, on " + std::to_string(passenger_face));
        // The boat on the lake sailed past the stop to the terminal node,
        // came back at the entry node and set out for the stop again.
        std::string boat;
        for (s16 n : boat_nodes)
            boat += " " + std::to_string(n);
        const std::vector<s16> boat_round = {FX_MAP_SHIP_STOP_NODE, FX_MAP_SHIP_TERMINAL_NODE, FX_MAP_SHIP_ENTRY_NODE,
            FX_MAP_SHIP_STOP_NODE};
        check(boat_nodes.size() >= boat_round.size()
                && std::equal(boat_round.begin(), boat_round.end(), boat_nodes.begin()),
            "the boat's nodes:" + boat);
        // The tank drove its path to the end, stands there, ran over the
        // small statics on its way and keeps its turret on the agent.
        const int burning = (int)tank_statics_burnt.size();
        // The car sent east along its lane stopped at the kerb after its
        // dip (pulling in, then parked); the car parked at the kerb pulled
        // out and drove on.
        auto states_text = [](const std::vector<s16> &v) {
            std::string t;
            for (s16 st : v)
                t += " " + std::to_string(st);
            return t;
        };
        const std::vector<s16> &kerb = car_states[0], &leaving = car_states[2];
        check(kerb.size() >= 2 && kerb.back() == VehSt_PARKED_PARAL && kerb[kerb.size() - 2] == VehSt_PULLING_IN,
            "the sent car pulled in to the kerb and parked:" + states_text(kerb));
        check(leaving.size() >= 3 && leaving[0] == VehSt_PARKED_PARAL && leaving[1] == VehSt_PULLING_OUT
                && leaving[2] == VehSt_GOTO_LOC,
            "the kerb car pulled out and drove on:" + states_text(leaving));
        check(car_driven_turns[0] > 10 && car_driven_turns[2] > 10,
            "the civilians drove the lane car and the kerb car: " + std::to_string(car_driven_turns[0]) + " and "
                + std::to_string(car_driven_turns[2]) + " turns at the wheel");
        check(tank_sent, "the tank's guard drove it along a path");
        // (It brakes once within reach of its last waypoint.)
        check(std::abs(tank_x - FX_SAMPLE_TANK_PATH_END_X) < 384 && tank_state == VehSt_PARKED_PARAL,
            "the tank stands at its path's end: at " + std::to_string(tank_x) + " state " + std::to_string(tank_state));
        check(tank_aim_left <= 23, "the turret points at the agent, " + std::to_string(tank_aim_left) + " left");
        check(burning == FX_SAMPLE_TANK_STATICS, "the tank ran over its statics, " + std::to_string(burning));
        // The mech built its skeleton, walked east, moved its limbs through
        // the animation's poses with every drawn part placed around it, and
        // once blown apart its twelve parts fell and were gone.
        check(mech_built && mech_sent, "the mech has its skeleton and its guard drove it along a path");
        check(mech_x_blow - mech_x_first > 1024,
            "the mech walked east, from " + std::to_string(mech_x_first) + " to " + std::to_string(mech_x_blow));
        // The player saw it walk: in the clear area of the view, not under
        // the HUD, for a few seconds.
        check(mech_clear_walking >= CLEAR_TURNS_LEAST,
            "the mech walked in the clear area of the view for " + std::to_string(mech_clear_walking) + " turns");
        check(mech_poses.size() >= 3, "the mech's track took " + std::to_string(mech_poses.size()) + " poses");
        check(mech_parts_turns > 100 && mech_parts_placed, "the drawn parts stood around the mech");
        check(mech_leg_offsets.size() >= 3, "a leg took " + std::to_string(mech_leg_offsets.size()) + " places");
        check(mech_blown && mech_parts_at_blow == 12 && mech_parts_turn_gone > MECH_BLOW_TURN && mech_parts_last == 0,
            "the mech blew apart and its parts fell: " + std::to_string(mech_parts_at_blow) + " parts, gone on turn "
                + std::to_string(mech_parts_turn_gone));
        for (const char *fn : {"process_train", "take_station_faces", "track_link_good", "linked_carriage",
                 "train_unkn", "process_tank", "check_tank", "mover_matrix", "mech_unkn_func_09", "init_mech",
                 "load_mech_dat", "mech_dat_parse", "init_unkn1thing", "init_mech_explode"})
            check(log.find(std::string("KRVN: ") + fn) == std::string::npos, std::string("no log line of ") + fn);
    }
    if (run_mission == FX_ORDERS_MISSION) {
        // The first timed mine went off when its fuse ran out, warning for its
        // last 60 turns, and left its bomb; the first proximity mine, set off
        // by the civilian walking over it, shocked twice and was gone 14 turns
        // later; the guard's sentry shot at an agent within its range.
        check(timed_warned == FX_ORDERS_MINE_FUSE - 59 && timed_gone == FX_ORDERS_MINE_FUSE,
            "the timed mine warned on turn " + std::to_string(timed_warned) + " and went on turn "
                + std::to_string(timed_gone));
        check(timed_left_bomb, "the timed mine left its bomb");
        check(proximity_triggered > 0 && civilian_by_mine,
            "the civilian set off the proximity mine, on turn " + std::to_string(proximity_triggered));
        check(proximity_gone == proximity_triggered + 14, "the proximity mine went 14 turns later, on turn "
                + std::to_string(proximity_gone));
        check(proximity_shocks == std::vector<int>{proximity_triggered + 5, proximity_triggered + 10},
            "the proximity mine shocked twice, " + std::to_string(proximity_shocks.size()) + " shocks");
        // The guard put its sentry down at its place as the mission began
        // (its script's first order takes a turn).
        check(sentry_placed > 0 && sentry_placed <= 3, "the guard put its sentry down on turn " + std::to_string(sentry_placed));
        check(sentry_shot_agent, "the sentry shot at an agent in range");
    }
    if (run_mission == FX_ORDERS_MISSION) {
        // The agents and the tank's volleys stand in the middle of the view
        // for three seconds each, before the agents are sent off.
        for (int k = 0; k < 4; k++)
            check(orders_agent_middle[k] >= CLEAR_TURNS_LEAST, "agent " + std::to_string(k) + " in the middle of the view "
                    + std::to_string(orders_agent_middle[k]) + " turns");
        for (const auto &[middle, lasted, what] : {std::tuple{volley_middle, volley_turns, "the tank's volleys"},
                 std::tuple{blast_middle, blast_turns, "the timed mines' blasts"},
                 std::tuple{strand_middle, strand_turns, "the strands' frozen persons"}})
            check(middle >= CLEAR_TURNS_LEAST, std::string(what) + " in the middle of the view " + std::to_string(middle)
                    + " of " + std::to_string(lasted) + " turns");
    }
    if (run_mission == FX_ORDERS_MISSION) {
        // The timed mine's blast dug a crater.
        for (const CraterSpot &spot : craters.Spots) {
            const std::string f = CraterWatch::fault(spot, "the timed mine's crater");
            check(f.empty(), f);
        }
        // The timed mine's bomb blasted on its first turn with a small
        // shockwave and its ring of 103 burning puffs, and hurt those near;
        // the proximity mine's strands froze persons and let them all go.
        const ShockSeen *blast = nullptr;
        for (const ShockSeen &s : shocks_seen)
            if (s.x == timed_mine_x && s.z == timed_mine_z && blast == nullptr)
                blast = &s;
        check(blast != nullptr && blast->turn == timed_gone + 1 && blast->strength == 5000,
            "the timed mine's bomb blasted on its first turn with strength 5000, on turn "
                + std::to_string(blast != nullptr ? blast->turn : 0));
        check(blast != nullptr && blast->turn >= 2 && (size_t)blast->turn <= burning_puffs.size()
                && burning_puffs[blast->turn - 1] - burning_puffs[blast->turn - 2] == 103,
            "the blast's ring holds 103 burning puffs");
        check(!blast_hurt.empty(), "persons within the blast's reach lost health");
        check(!strand_frozen.empty() && strand_freed == strand_frozen,
            "the strands froze " + std::to_string(strand_frozen.size()) + " persons and freed "
                + std::to_string(strand_freed.size()));
    }
    if (run_mission == FX_ORDERS_MISSION) {
        // The guard in the tank fired its rockets at agent 2: volleys 20
        // turns apart, none sooner after another; a later one only when the
        // turret was off its pushed target for the turns of the delay, and
        // fired once it was back on it; from barrels 0, 1, 2, 3 in turn; no
        // launch failed.
        std::string volleys;
        bool spaced = true, cycled = true;
        for (size_t k = 0; k < tank_volleys.size(); k++) {
            volleys += " " + std::to_string(tank_volleys[k].turn) + ":" + std::to_string(tank_volleys[k].barrel);
            cycled = cycled && tank_volleys[k].barrel == k % TANK_BARRELS;
            const int gap = k == 0 ? 20 : tank_volleys[k].turn - tank_volleys[k - 1].turn;
            int off = 0;
            for (int t = tank_volleys[k].turn - gap + 20; t < tank_volleys[k].turn; t++)
                off += (int)tank_off_target.count(t);
            spaced = spaced && gap >= 20 && (gap == 20 || off >= gap - 22);
            if (gap > 20)
                volleys += "(off " + std::to_string(off) + ")";
        }
        check(gunner_inside, "the gunner sits in the tank, on its passenger list");
        check(tank_volleys.size() >= 4 && spaced && cycled, "the tank's volleys (turn:barrel):" + volleys);
        const std::string log = read_text_file("error.log");
        for (const char *fn : {"init_v_rocket", "vehicle_with_person_shoot_at_target", "process_vehicle_weapon",
                 "process_tank_turret"})
            check(log.find(std::string("KRVN: ") + fn) == std::string::npos, std::string("no log line of ") + fn);
    }
    // A mission that waits for the player ended for the walk, not before.
    if (run_mission != 1 && evacuation_turn() > 0)
        check(walk_orders_sent == evacuation_orders() && mission_won_at > evacuation_turn(), "mission " + std::to_string(run_mission)
                + " won after the walk, at turn " + std::to_string(mission_won_at));
    if (run_mission == FX_CIVS_MISSION)
        check(view_width_seen == 640 && view_height_seen == 480, "the view was 640x480, got "
                + std::to_string(view_width_seen) + "x" + std::to_string(view_height_seen));
    if (run_mission == FX_CIVS_MISSION) {
        // Each effect played in the clear area of the view for a few
        // seconds; the flight for as long as the civilians ran, each of the
        // fleeing ones seen there.
        check(wire_laying_clear >= CLEAR_TURNS_LEAST && wire_lying_clear >= CLEAR_TURNS_LEAST,
            "the razor wire was laid and lay in the clear area: " + std::to_string(wire_laying_clear) + " and "
                + std::to_string(wire_lying_clear) + " turns");
        int fled = 0;
        for (const CivFlight &f : civ_flights)
            fled += f.turn != 0;
        check(fleeing_clear >= CIVS_FLIGHT_CLEAR_LEAST && civs_fled_clear.size() >= 4,
            "the civilians fled in the clear area: " + std::to_string(fleeing_clear) + " turns, "
                + std::to_string(civs_fled_clear.size()) + " of " + std::to_string(fled) + " seen fleeing there");
        for (const auto &[turns, what] : {std::pair{protector_clear, "agent 1 protecting"},
                 {supporter_clear, "agent 2 supporting"}, {fetched_clear, "agent 3 holding the fetched weapon"},
                 {mine_clear, "the dropped mine"}})
            check(turns >= CLEAR_TURNS_LEAST,
                std::string(what) + " in the clear area: " + std::to_string(turns) + " turns");
    }
    if (run_mission == 3) {
        // Agent 0 stood after guard A's fall until guard B was dead: its
        // UNTIL_P_V_DEAD was met.
        const std::string log = read_text_file("error.log");
        const std::string until = " ends, met TNG_CMD_UNTIL_P_V_DEAD( Thing(" + std::to_string(FX_COMBAT_GUARD_B_SELF) + ")";
        const size_t met = log.find(until);
        const size_t line_at = met == std::string::npos ? 0 : log.rfind('\n', met) + 1;
        check(met != std::string::npos
                && log.substr(line_at, met - line_at).find("Person AGENT 1 TNG_CMD_WAIT_TIME(") != std::string::npos,
            "agent 0's stand ended when its UNTIL_P_V_DEAD of guard B was met");
    }
    if (run_mission == 3) {
        // Guard B's death blast and the grenade's blast dug craters.
        for (size_t k = 0; k < craters.Spots.size(); k++) {
            const std::string f = CraterWatch::fault(craters.Spots[k], k == 0 ? "guard B's crater" : "the grenade's crater");
            check(f.empty(), f);
        }
    }
    // The map's lamps ran their commands every turn: each of the three took
    // more than one intensity.
    for (int k = 0; k < 3; k++) {
        std::set<std::string> seen;
        for (const std::string &t : lamp_turns) {
            std::string rest = t;
            for (int skip = 0; skip <= k; skip++)
                rest = rest.substr(rest.find(' ') + 1);
            seen.insert(rest.substr(0, rest.find(' ')));
        }
        check(seen.size() > 1, "lamp command " + std::to_string(k) + " changed its light");
    }
    std::ofstream sums(sums_path);
    for (size_t i = 0; i < turn_sums.size(); i++)
        sums << turn_sums[i] << " seed " << turn_seeds[i] << lamp_turns[i] << "\n";
    sums.close();
    for (const std::string &f : failures)
        std::fprintf(stderr, "FAILED: %s\n", f.c_str());
    std::fprintf(stderr, failures.empty() ? "MISSION RUN CHECKS PASSED\n" : "MISSION RUN CHECKS FAILED\n");
    std::fflush(stderr);
    _exit(failures.empty() ? 0 : 1);
}

[[noreturn]] void play_sample_mission(const std::string &dir, u16 missi, const std::string &sums_file)
{
    sums_path = sums_file;
    enter_installation(dir);
    run_mission = missi;
    game_sleep_until = record_turn;
    game_turn_world = checked_world_turn;
    game_turn_packets = mission_orders;
    if (missi == FX_ORDERS_MISSION) {
        // The mines' warning sounds and shocks, by the turn in play.
        mine_hooks.play_dist_ssample = [](void *p, s16 smp, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) {
            if (smp == SMP_MINE_WARNING && loop != 0 && p != nullptr
                && sthing_unique_id(static_cast<SimpleThing *>(p)) == FX_ORDERS_TIMED_MINE_UID && timed_warned == 0)
                timed_warned = turn_in_play();
            return mine_hooks_default.play_dist_ssample(p, smp, vol, pan, pitch, loop, type);
        };
        mine_hooks.init_electricity_bomb = [](s32 x, AltHeight y, s32 z, s16 owner) {
            if (x == FX_ORDERS_PROXIMITY_MINE_X && z == FX_ORDERS_PROXIMITY_MINE_Z)
                proximity_shocks.push_back(turn_in_play());
            mine_hooks_default.init_electricity_bomb(x, y, z, owner);
        };
    }
    if (missi == FX_ORDERS_MISSION) {
        effect_hooks.do_shockwave = [](s32 x, AltHeight y_h, s32 z, s32 r, s32 strength, Thing *p_owner) { const s32 y = y_h.raw();
            shocks_seen.push_back(ShockSeen{turn_in_play(), strength, x, z, r});
            effect_hooks_default.do_shockwave(x, AltHeight(y), z, r, strength, p_owner);
        };
    }
    if (missi == FX_ORDERS_MISSION) {
        vehicle_weapon_hooks.init_v_rocket = [](Thing *p_person) {
            const Thing *p_tank = &things[p_person->U.UPerson.Vehicle];
            tank_volleys.push_back(VolleySeen{turn_in_play(), things[p_tank->U.UVehicle.Turret].U.UObject.ShotTurn});
            vehicle_weapon_hooks_default.init_v_rocket(p_person);
        };
    }
    if (missi == FX_RANGE_MISSION) {
        weapon_fire_hooks.alert_peeps = note_range_shot;
        weapon_fire_hooks.init_rocket = note_range_launch;
    }
    std::atexit(check_outcome);
    std::vector<std::string> args = {"korvath", "-W", "-q", "-m", "0," + std::to_string(missi)};
    // The combat missions write their script and shot lines.
    if (missi == 3 || missi == FX_CIVS_MISSION || missi == FX_ORDERS_MISSION || missi == FX_RANGE_MISSION)
        args.insert(args.end(), {"-l", "sw"});
    run_game_main(args);
    std::exit(0);
}

std::string sums_of_run(u16 missi, int run)
{
    std::string dir = make_temp_dir("mission_run");
    std::string sums_file = dir + "/turn_sums_" + std::to_string(run) + ".txt";
    EXPECT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(play_sample_mission(dir, missi, sums_file), ::testing::ExitedWithCode(0), "MISSION RUN CHECKS PASSED");
    std::string sums = read_text_file(sums_file);
    std::filesystem::remove_all(dir);
    return sums;
}

// Each mission in a test of its own, so that the test program's shards share
// them out. The rainy mission runs 300 turns of the map's flickering,
// blinking and pulsing lamps.
class MissionOutcome : public ::testing::TestWithParam<int> {};

TEST_P(MissionOutcome, SuccessAndFailureLeaveTheirOutcome)
{
    // The child forks from here and shares the installation's path.
    GTEST_FLAG_SET(death_test_style, "fast");
    const int missi = GetParam();
    std::string a = sums_of_run((u16)missi, 0);
    std::string b = sums_of_run((u16)missi, 1);
    EXPECT_GT(std::count(a.begin(), a.end(), '\n'), 40) << "the mission ran its turns";
    EXPECT_EQ(a, b) << "two runs of one mission give the same turns";
    if (missi == FX_MISSION_RAIN) {
        EXPECT_GE(std::count(a.begin(), a.end(), '\n'), 300) << "the lamps' turns compared";
    }
}

INSTANTIATE_TEST_SUITE_P(MissionRun, MissionOutcome,
    ::testing::Values(1, 2, 3, FX_MISSION_RAIN, FX_CIVS_MISSION, FX_ORDERS_MISSION, FX_RANGE_MISSION));

// The special arms mission, in a test of its own: its effects in the clear
// area of the view, and the same turns from run to run.
TEST(MissionRun, SpecialArmsShowTheirEffectsInView)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string a = sums_of_run(FX_ARMS_MISSION, 0);
    std::string b = sums_of_run(FX_ARMS_MISSION, 1);
    EXPECT_GE(std::count(a.begin(), a.end(), '\n'), FX_ARMS_MISSION_TURNS - 16) << "the mission ran its turns";
    EXPECT_EQ(a, b) << "two runs of one mission give the same turns";
}

} // namespace
