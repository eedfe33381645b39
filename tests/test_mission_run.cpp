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
#include "lqmaths.h"
#include "mission.h"
#include "thing.h"
#include "vehicle.h"
#include "fx_level.h"
#include "fx_map.h"
#include "vehtraffic.h"
#include "memory_table.h"
#include "renderer.h"
#include "enginexpl.h"
#include "people.h"
#include "building.h"
#include "weapon_flight.h"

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
s32 second_car_x; // map X of the standing car on the last turn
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
bool civilian_persuaded;
s32 civilian_gap = -1;   // cells between C and agent 3 on the last turn
s16 agent3_power_first = -1, agent3_power_last = -1;

// The sample level's moving car and armed tank, by their unique ids.
void note_vehicles()
{
    for (s16 i = things_used_head, n = 0; i > 0 && i < THINGS_LIMIT && n < THINGS_LIMIT; i = things[i].ListNext, n++) {
        const Thing *p = &things[i];
        if (p->Type == TT_VEHICLE && thing_unique_id(i) == 20)
            car_x = p->X >> 8;
        if (p->Type == TT_VEHICLE && thing_unique_id(i) == 22)
            tank_turret = vehicle_turret(p);
        if (p->Type == TT_VEHICLE && thing_unique_id(i) == 21)
            second_car_x = p->X >> 8;
        if (p->Type == TT_VEHICLE && p->SubType == SubTT_VEH_FLYING) {
            flyer_top = std::max(flyer_top, p->Y);
            if (p->State == VehSt_FLY_WANDER_ROUTE || p->State == VehSt_FLY_WANDER_EDGE)
                flyer_cruising++;
        }
    }
}

// The combat level's guard A, agent 1's shots at the wall, and the pond.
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
        if (p->Type == TT_PERSON && thing_unique_id(i) == 4) {
            if (agent3_power_first < 0)
                agent3_power_first = p->U.UPerson.PersuadePower;
            agent3_power_last = p->U.UPerson.PersuadePower;
        }
        if (p->Type == TT_PERSON && thing_unique_id(i) == FX_COMBAT_CIVILIAN_UID) {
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
        if (p->Type == TT_SCALE_EFFECT && p->SubType == 60 && (x >> 8) >= 74 && (x >> 8) <= 77 && (z >> 8) >= 76
            && (z >> 8) <= 79)
            pond_splash = true;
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

// Called once a turn by the main loop instead of its wait: no real time
// passes, and each turn's checksum is kept.
void record_turn(s64)
{
    if (!started && ingame.DisplayMode == DpM_ENGINEPLY) {
        started = true;
        credits_at_start = ingame.Credits;
        // The sample cars have no drivers: send them as a driver's script
        // would, the first east along its lane, the standing one across the
        // junction to the inner westbound lane.
        for_each_used_thing([](s16 i) {
            if (things[i].Type == TT_VEHICLE && thing_unique_id(i) == 20)
                start_goto_vehicle(&things[i], FX_SAMPLE_STANDING_CAR_X + 7000, FX_SAMPLE_CAR_LANE_Z);
            if (things[i].Type == TT_VEHICLE && thing_unique_id(i) == 21)
                start_goto_vehicle(&things[i], 5000, FX_MAP_ROAD_WEST_INNER_Z);
            return true;
        });
    }
    if (started) {
        turn_sums.push_back(ingame.TurnChecksum);
        turn_seeds.push_back((u32)lqSeed);
        std::string lamps;
        for (int k : {FX_LAMP_FLICKER, FX_LAMP_BLINK, FX_LAMP_RAMP})
            lamps += " " + std::to_string(game_full_lights[1 + k].Intensity);
        lamp_turns.push_back(lamps);
        note_vehicles();
        if (run_mission == 3)
            note_combat();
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
    check(ingame.DisplayMode == DpM_MENUS, "the mission end switched to the menus");
    if (run_mission == 1) {
        check(m.Complete == 1, "mission 1 complete, got " + std::to_string(m.Complete));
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
        for (const char *fn : {"veh_add", "move_vehicle", "check_vehicle", "process_vehicle"})
            check(log.find(std::string("KRVN: ") + fn) == std::string::npos, std::string("no log line of ") + fn);
        // The second car pulled out and drove on toward the junction (the
        // mission ends before it turns back west); the flyer took off and
        // cruised; no car crashed off the network.
        check(second_car_x > FX_SAMPLE_STANDING_CAR_X + 2000,
            "the second car drove to the junction, at " + std::to_string(second_car_x));
        check(flyer_top > 0 && flyer_cruising > 0,
            "the flyer took off and cruised: top " + std::to_string(flyer_top) + ", " + std::to_string(flyer_cruising) + " turns");
        check(log.find("Crashing") == std::string::npos, "no car crashed");
    } else if (run_mission == 3) {
        check(m.Complete == 1, "mission 3 complete, got " + std::to_string(m.Complete));
        check(guard_fell_turn > 0 && guard_fell_turn < FX_MISSION3_TURNS,
            "guard A fell, on turn " + std::to_string(guard_fell_turn));
        check(agent1_laser, "agent 1 fired its laser");
        check(gun_laser && agent3_shield_hit, "agent 3's supershield took the mounted gun's lasers");
        check(pond_splash, "the rifle splashed into the pond");
        check(guard_a_dead && guard_b_dead, "both guards lie dead");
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
        check(civilian_persuaded, "civilian C persuaded by agent 3");
        check(civilian_gap >= 0 && civilian_gap <= 2, "civilian C keeps by agent 3: " + std::to_string(civilian_gap) + " cells");
        check(agent3_power_last - agent3_power_first == fx_person_types()[FX_COMBAT_CIVILIAN_TYPE].PersuadeWorth,
            "agent 3's persuade power rose by C's worth: " + std::to_string(agent3_power_first) + " to "
                + std::to_string(agent3_power_last));
        check(pools_whole_after_bang, "the bang's puffs and fragments all came back; puffs free " + std::to_string(phwoar_num_free) + " turns " + std::to_string(turn_sums.size()));
        // Guard A walked west from beyond agent 0's reach before it fell.
        check(FX_COMBAT_GUARD_A_X - FX_COMBAT_AGENT0_START_X > 1280 && guard_a_x < FX_COMBAT_GUARD_A_X - 128,
            "guard A walked into agent 0's reach, fell at " + std::to_string(guard_a_x));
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
        const std::string guard_b_at = "to Coord(" + std::to_string(FX_COMBAT_GUARD_B_X) + ",0," + std::to_string(FX_COMBAT_GUARD_B_Z) + "), at marked spot";
        for (int agent = 2; agent <= 3; agent++) {
            const std::string who = "KRVN: thing_fire_shot_finish_position_at_marked_spot: Attacker AGENT "
                + std::to_string(agent) + " shot ";
            const size_t last = log.rfind(who);
            check(last != std::string::npos, "shot lines of thing " + std::to_string(agent));
            if (last == std::string::npos)
                continue;
            const std::string line = log.substr(last, log.find('\n', last) - last);
            check((line.find(guard_b_at) != std::string::npos) == (agent == 2), "only agent 1 fires at guard B's place: " + line);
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
    } else {
        const std::string which = "mission " + std::to_string(run_mission);
        s16 slot = (s16)find_mission_state_slot(run_mission);
        check(slot != 0 && mission_state[slot] == -1, which + "'s slot holds the failure");
        check(m.Complete == -1, which + " failed, got " + std::to_string(m.Complete));
        check(ingame.Credits == credits_at_start, "a failure pays nothing");
        check(ingame.GameOver == 1, "a failure without fail mail or triggers ends the game");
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
    setenv("KORVATH_INSTALL_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/user").c_str(), 1);
    if (chdir(dir.c_str()) != 0)
        _exit(45);
    run_mission = missi;
    game_sleep_until = record_turn;
    std::atexit(check_outcome);
    std::string which = "0," + std::to_string(missi);
    char arg0[] = "korvath", a1[] = "-W", a2[] = "-q", a3[] = "-m", a5[] = "-l", a6[] = "sw";
    std::vector<char> a4(which.begin(), which.end());
    a4.push_back('\0');
    // The combat mission writes its shot lines.
    char *argv[] = {arg0, a1, a2, a3, a4.data(), a5, a6, nullptr};
    game_main(missi == 3 ? 7 : 5, argv);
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

TEST(MissionRun, SuccessAndFailureLeaveTheirOutcome)
{
    // The child forks from here and shares the installation's path.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The rainy mission runs 300 turns of the map's flickering, blinking and
    // pulsing lamps.
    for (int missi : {1, 2, 3, FX_MISSION_RAIN}) {
        SCOPED_TRACE(missi);
        std::string a = sums_of_run(missi, 0);
        std::string b = sums_of_run(missi, 1);
        EXPECT_GT(std::count(a.begin(), a.end(), '\n'), 40) << "the mission ran its turns";
        EXPECT_EQ(a, b) << "two runs of one mission give the same turns";
        if (missi == FX_MISSION_RAIN)
            EXPECT_GE(std::count(a.begin(), a.end(), '\n'), 300) << "the lamps' turns compared";
    }
}

} // namespace
