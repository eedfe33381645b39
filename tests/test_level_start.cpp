// Map change and level start: the sample mission started as "-m 0,1" does,
// its turns repeated from one seed, a reload keeping the map; and on small
// worlds the floor flags, the scene effect and ambient loops, the camera
// start, the per-thing start, the load-time command marking and the seed.
#include "thing_world_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "building.h"
#include "campaign.h"
#include "cybmods.h"
#include "fecryo.h"
#include "feequip.h"
#include "menus.h"
#include "mission_end.h"
#include "enginbckt.h"
#include "engine_records.h"
#include "enginprim.h"
#include "engintxtr.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "fx_level.h"
#include "lvobjctv.h"
#include "search.h"
#include "fx_primveh.h"
#include "gameloop.h"
#include "ipx_hub.h"
#include "kv_process.h"
#include "level.h"
#include "lvfiles.h"
#include "lvfiles_map.h"
#include "people.h"
#include "renderer.h"
#include "rnc_pack.h"
#include "sound.h"
#include "weapon.h"
#include "mission.h"
#include "object_pools.h"
#include "explode.h"
#include "enginfloor.h"
#include "engincam.h"
#include "people_goto.h"
#include "player.h"
#include "person_move.h"
#include "fx_map.h"
#include "thing_process.h"
#include "vehground.h"
#include "world_check.h"

namespace {

// --- The sample mission, started through the program's own start-up in a
// child process; the checks run at the first wait of the main loop.

std::vector<std::string> failures;

void check(bool ok, const std::string &what)
{
    if (!ok)
        failures.push_back(what);
}

// The child's end: the failed checks, then "<what> CHECKS PASSED" (or
// FAILED) on standard error, the exit status 0 when all passed.
[[noreturn]] void end_checks(const char *what)
{
    for (const std::string &f : failures)
        std::fprintf(stderr, "FAILED: %s\n", f.c_str());
    std::fprintf(stderr, "%s CHECKS %s\n", what, failures.empty() ? "PASSED" : "FAILED");
    _exit(failures.empty() ? 0 : 1);
}

size_t count_of(const std::string &text, const char *what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// One mission start from a seed, then `turns` turns; the turn checksums.
std::vector<u32> play_from_seed(u32 seed, int turns)
{
    lqSeed = seed;
    init_game(0);
    preprogress_game_turns();
    std::vector<u32> sums;
    for (int t = 0; t < turns; t++) {
        checked_world_turn();
        process_explode();
        sums.push_back(ingame.TurnChecksum);
        gameturn++;
    }
    return sums;
}

[[noreturn]] void check_started_sample(s64)
{
    std::string log = read_text_file("error.log");
    check(log.find("Error: ") == std::string::npos, "no error lines at start:\n" + log);
    check(current_map == 1 && current_level == 1, "map 1 and level 1 loaded");
    check(ingame.DisplayMode == DpM_ENGINEPLY, "the mission view is shown");
    check(ingame.GameMode == GamM_SingleMission, "a single mission");
    check(gameturn == 1, "without unseen turns the first turn is turn 1, got " + std::to_string(gameturn));
    check(execute_commands == 1, "commands run");
    check(playable_agents == 4, "four agents, got " + std::to_string(playable_agents));
    u8 group = level_def.PlayableGroups[0];
    for (int slot = 0; slot < 4; slot++) {
        Thing *p_agent = player_agent_person(0, slot);
        check(p_agent != nullptr, "agent " + std::to_string(slot) + " is a person");
        if (p_agent == nullptr)
            continue;
        check((p_agent->Flag & PF_PLAYER_AGENT) != 0, "agent mark of slot " + std::to_string(slot));
        check(p_agent->U.UPerson.ComCur == slot, "ComCur of slot " + std::to_string(slot));
        check(p_agent->U.UPerson.Group == group, "the agent comes from the player's group");
    }
    check(ingame.LocalPlayerGroup == group, "the local player's group");
    // The level's loadout: an agent holds weapon kind 7 (the billboard's
    // game), and the player record, which the weapon keys and orders read,
    // holds what each agent carries.
    int with_kind7 = -1;
    for (int slot = 0; slot < 4; slot++) {
        Thing *p_agent = player_agent_person(0, slot);
        if (with_kind7 < 0 && p_agent != nullptr && weapons_has_weapon(p_agent->U.UPerson.WeaponsCarried, 7))
            with_kind7 = slot;
    }
    check(with_kind7 >= 0, "an agent holds weapon kind 7");
    check(with_kind7 >= 0 && weapons_has_weapon(players[0].AgentWeapons[with_kind7], 7),
        "the player record holds that agent's kind 7");
    for (int slot = 0; slot < 4; slot++) {
        Thing *p_agent = player_agent_person(0, slot);
        const u32 held = p_agent ? p_agent->U.UPerson.WeaponsCarried & ~(1u << (WEP_ALWAYS_HELD - 1)) : 0;
        check(players[0].AgentWeapons[slot] == held, "the record of slot " + std::to_string(slot) + " is its loadout");
    }
    // The agent a player steers at start is armed, so that its weapon
    // buttons and list show from the first turn.
    Thing *p_steered = get_thing_safe((s16)players[0].ControlledThing[0], TT_PERSON);
    check(p_steered != nullptr && p_steered == player_agent_person(0, 0), "agent slot 0 is steered at start");
    check(p_steered != nullptr
            && (p_steered->U.UPerson.WeaponsCarried & ~(1u << (WEP_ALWAYS_HELD - 1))) != 0
            && players[0].AgentWeapons[0] != 0,
        "the agent steered at start carries a weapon");
    check(ingame.TrackX != 0 || ingame.TrackZ != 0, "the camera tracks the first agent");

    // The level's 3D marks: set back by the end of the level, saved again
    // with the reserved objects by the next start.
    s32 saved = stored_l3d_next_object;
    check(stored_level3d_inuse, "the level start saved the marks");
    init_level_3d(1);
    check(!stored_level3d_inuse && next_object == saved, "restore gives back the saved marks");
    init_level_3d(0);
    check(stored_level3d_inuse && stored_l3d_next_object == saved
            && next_object == saved + LEVEL_RESERVED_OBJECTS,
        "a new start saves them and makes the reserved objects");
    bool rockets_made = true;
    for (int i = 0; i < LEVEL_RESERVED_OBJECTS; i++)
        rockets_made = rockets_made && ingame.RocketObjects[i] == saved + i;
    check(rockets_made, "the rockets' bodies are the reserved objects the new start made");
    init_level_3d(1);

    // One seed, the same turns.
    const int turns = 120;
    std::vector<u32> a = play_from_seed(0x5EED1234u, turns);
    std::vector<u32> b = play_from_seed(0x5EED1234u, turns);
    check(a == b, "two plays from one seed give the same checksums");
    check(world_check_first_fault().empty(), "the thing world stays sound: " + world_check_first_fault());
    size_t changes = 0;
    for (int t = 1; t < turns; t++)
        changes += a[t] != a[t - 1];
    check(changes > 0, "the world moves during the turns");

    // The hand-over: a weapon bought for agent 0 and a mod fitted in the
    // front end are that agent's person's in the next mission start.
    Thing *p_before = player_agent_person(0, 0);
    check(p_before != nullptr && !weapons_has_weapon(p_before->U.UPerson.WeaponsCarried, WEP_LASER)
            && cybmod_chest_level(&p_before->U.UPerson.UMod) == 0,
        "agent 0 starts without a laser and a chest");
    // The front end trades for the agents of a campaign's roster, which a
    // "-m" start has none of: give it a new game's.
    init_agents();
    ingame.Credits = 1000000;
    selected_agent = 0;
    screentype = ST_EQUIPMENT;
    selected_weapon = WEP_LASER;
    check(do_equip_offer_buy(1) == 1, "the shop sells agent 0 a laser");
    screentype = ST_CRYO_CHAMBER;
    selected_mod = 7;  // chest version 1
    check(do_equip_offer_buy(1) == 1, "the cryo chamber fits agent 0 a chest");
    screentype = ST_NONE;
    // A campaign start equips the agents from the roster (a "-m" start keeps
    // the level's weapons).
    ingame.GameMode = GamM_Campaign;
    init_game(0);
    ingame.GameMode = GamM_SingleMission;
    Thing *p_after = player_agent_person(0, 0);
    check(p_after != nullptr && weapons_has_weapon(p_after->U.UPerson.WeaponsCarried, WEP_LASER),
        "agent 0's person carries the laser bought for it");
    check(p_after != nullptr && cybmod_chest_level(&p_after->U.UPerson.UMod) == 1,
        "agent 0's person has the chest fitted to it");

    // A restart enters the mission again on a freshly loaded map and seeds
    // with the fixed seed; a mission outside the campaign is refused. Before
    // it, a bomb goes off near the first agent and its flash dies down.
    const Thing *p_near = player_agent_person(0, 0);
    check(p_near != nullptr && init_nuclear_bomb(p_near->X >> 8, fine_to_alt(thing_fine_y(p_near)), p_near->Z >> 8) != nullptr,
        "a bomb is set off");
    for (int t = 0; t < 40; t++) {
        checked_world_turn();
        gameturn++;
    }
    check(world_check_first_fault().empty() && world_check_turns_checked() == 2 * turns + 40,
        "the thing world stays sound under the bomb: " + world_check_first_fault());
    check(engn_nuclear_shade_timer != 0 && engn_nuclear_shade_x != 0, "the bomb's flash was shaded");
    mission_list[1].Complete = 1;
    mission_result = 5;
    ingame.MissionEndCountdown = 9;
    ingame.NapalmFlamesCount = 7;
    ingame.DroppedItemsCount = 33;
    ingame.CollapsingBuilding = -5;
    ingame.FailedObjectiveText = 3;
    ingame.ViewRotating = 2;
    unkn01_downcount = 45;
    nuclear_overexposure = 1;  // a restart in the middle of a flash
    // The view and sounds as the last attempt left them: a script's camera
    // turn still running, the view zoomed in by a weapon and tilted by the
    // keys, a car that just passed the camera, a chase from a flyer, the
    // agent keys at the third user, and lights of the last turn on the grid.
    const s32 first_tilt = engn_cam_tilt;
    ingame.TrackAngle = 1000;
    ingame.TrackAngleSpeed = 256;
    ingame.UserZoom = 251;
    overall_scale = 900;
    engn_cam_tilt = -152;
    last_swoosh_thing = 9;
    last_swoosh_turn = 1;
    goto_vehicle_health_seen[5] = 300;
    byte_153198 = 3;
    super_quick_light[0] = 9;
    super_quick_light[SUPER_QUICK_LIGHT_COUNT - 1] = 9;
    ingame.DisplayMode = DpM_MENUS;
    lqSeed = 77;
    restart_back_into_mission(1);
    check(ingame.TrackAngle == 0 && ingame.TrackAngleSpeed == 0, "the last attempt's camera turn does not run on");
    check(ingame.UserZoom == 0, "the zoom target is none of its own, as at the first mission");
    check(overall_scale == (u16)((get_overall_scale_min() * 295) >> 8), "the view eases in from the first start's scale");
    check(engn_cam_tilt == first_tilt, "the tilt is the first start's");
    check(last_swoosh_thing == 0 && last_swoosh_turn == 0, "no car has passed the camera yet");
    check(goto_vehicle_health_seen[5] == 0, "no chase has seen a vehicle's health yet");
    check(byte_153198 == 1, "the agent keys start from the first user");
    check(super_quick_light[0] == 0 && super_quick_light[SUPER_QUICK_LIGHT_COUNT - 1] == 0,
        "the last turn's lights are off the grid");
    check(engn_nuclear_shade_timer == 0 && engn_nuclear_shade_x == 0 && engn_nuclear_shade_y == 0
            && engn_nuclear_shade_z == 0 && nuclear_overexposure == 0,
        "the last attempt's flash is not shaded in the new one, nor overexposes it");
    check(ingame.CurrentMission == 1 && mission_list[1].Complete == 0 && mission_result == 0
            && ingame.MissionEndCountdown == 0,
        "restart resets the mission's outcome");
    check(ingame.NapalmFlamesCount == 0 && ingame.DroppedItemsCount == 0 && ingame.CollapsingBuilding == 0
            && ingame.FailedObjectiveText == 0 && ingame.ViewRotating == 0,
        "the last mission's flames, dropped items, collapse, failed text and view turn are not carried over");
    check(unkn01_downcount == 0, "a station countdown of the last mission does not run on");
    check(ingame.DisplayMode == DpM_ENGINEPLY && gameturn == 1 && current_map == 1 && current_level == 1,
        "restart enters the mission view at turn 1");
    check(lqSeed == LQ_SEED_INITIAL, "restart seeds with the fixed seed");
    check(playable_agents == 4 && player_agent_person(0, 3) != nullptr, "restart places the agents again");
    restart_back_into_mission(next_mission);
    check(ingame.CurrentMission == 1 && read_text_file("error.log").find("restart skipped") != std::string::npos,
        "a mission outside the campaign is refused");

    // Objectives of the mission naming the level's things by their indices in
    // the level file bind to the things' slots at every start: from the
    // menus twice, and by a restart into the mission's other level. The
    // rendezvous names its second person by index too.
    {
        Mission &m = mission_list[1];
        const u16 saved_head = m.SuccessHead, saved_next = next_used_objective;
        const u16 near = add_used_objective(1, 1), mem = add_used_objective(1, 1), pers = add_used_objective(1, 1);
        Objective &o_near = game_used_objectives[near], &o_mem = game_used_objectives[mem],
                  &o_pers = game_used_objectives[pers];
        o_near.Type = GAME_OBJ_P_NEAR;
        o_near.Thing = FX_SAMPLE_DRIVER_SELF;
        o_near.UniqueID = FX_SAMPLE_DRIVER_UID;
        o_near.Y = FX_SAMPLE_LANE_DRIVER_SELF;
        o_near.Radius = 2;
        o_near.Next = mem;
        o_mem.Type = GAME_OBJ_MEM_G_NEAR;
        o_mem.Thing = FX_SAMPLE_DRIVEN_CAR_SELF;
        o_mem.Arg2 = FX_SAMPLE_DRIVER_GROUP;
        o_mem.Y = 1;
        o_mem.Radius = 2;
        o_mem.Next = pers;
        o_pers.Type = GAME_OBJ_P_PERS_G;
        o_pers.Thing = FX_SAMPLE_DRIVER_GROUP;
        o_pers.Arg2 = (u8)FX_SAMPLE_STANDING_DRIVER_SELF;
        o_pers.Next = saved_head;
        m.SuccessHead = near;
        auto bound = [&](const std::string &start) {
            auto slot_of = [](u16 uid) { return search_things_for_uniqueid((s16)uid, 1); };
            check(slot_of(FX_SAMPLE_DRIVER_UID) != FX_SAMPLE_DRIVER_SELF
                    || slot_of(FX_SAMPLE_DRIVEN_CAR_UID) != FX_SAMPLE_DRIVEN_CAR_SELF,
                start + ": things sit in other slots than their file indices");
            check(o_near.Thing == slot_of(FX_SAMPLE_DRIVER_UID) && o_near.Y == slot_of(FX_SAMPLE_LANE_DRIVER_UID),
                start + ": the rendezvous binds both its people");
            check(o_mem.Thing == slot_of(FX_SAMPLE_DRIVEN_CAR_UID) && o_mem.Arg2 == FX_SAMPLE_DRIVER_GROUP,
                start + ": the group's rendezvous binds its thing");
            check(o_pers.Thing == FX_SAMPLE_DRIVER_GROUP && o_pers.Arg2 == slot_of(FX_SAMPLE_STANDING_DRIVER_UID),
                start + ": the group persuaded by a person binds its person");
        };
        init_game(0);
        bound("a start from the menus");
        init_game(0);
        bound("a second start from the menus");
        char relevel[64];
        level_file_name(relevel, sizeof(relevel), "levels", 1, 16);
        check(fx_write_file(std::filesystem::current_path(), relevel, fx_sample_level()) == 1, "level 16 written");
        m.ReLevelNo = 16;
        restart_back_into_mission(1);
        check(current_level == 16, "the restart loads the mission's other level");
        bound("a restart into the other level");
        m.ReLevelNo = 0;
        m.SuccessHead = saved_head;
        next_used_objective = saved_next;
        init_game(0);
    }

    // A reload of the mission keeps the map: with the map file gone, no load
    // is attempted; a fresh start tries to load it and logs the failure.
    size_t errors = count_of(read_text_file("error.log"), "Error: ");
    std::filesystem::remove("maps/map001.mad");
    init_game(1);
    check(count_of(read_text_file("error.log"), "Error: ") == errors, "reload loads no map");
    check(current_map == 1 && current_level == 1, "reload keeps map and level");
    init_game(0);
    check(count_of(read_text_file("error.log"), "Error: ") > errors, "a fresh start loads the map again");

    end_checks("LEVEL START");
}

[[noreturn]] void start_sample_mission(const std::string &dir)
{
    enter_installation(dir);
    game_sleep_until = check_started_sample;
    // A "-m" start seeds nothing: its turns depend on start-up alone.
    game_time_of_day_seed = []() -> u32 {
        std::fprintf(stderr, "the time of day was read\n");
        _exit(47);
    };
    run_game_main({"korvath", "-W", "-q", "-m", "0,1"});
    _exit(46);
}

// The child of the checks run in mission 1: the game started on the mission
// of the installation in `dir`, `checks` run in place of its first turn's
// sleep.
[[noreturn]] void run_mission_one(const std::string &dir, void (*checks)(s64))
{
    enter_installation(dir);
    game_sleep_until = checks;
    run_game_main({"korvath", "-W", "-q", "-m", "0,1"});
    _exit(46);
}

TEST(LevelStartSample, MissionOneStartsAndRepeatsItsTurns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("level_start");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(start_sample_mission(dir), ::testing::ExitedWithCode(0), "LEVEL START CHECKS PASSED");
    std::filesystem::remove_all(dir);
}

// A walker sent past a static of the level is refused short of it and steps
// aside: the level start gave each kind of static its size from the frame it
// shows. One walk passes the first static against building 1's east wall,
// north to south; another crosses the pavement from the road north past the
// street's static north of where FIRST STEPS' first agent lands.
[[noreturn]] void check_walker_round_static(s64)
{
    struct Case {
        const char *name;
        s32 x, z;      // the static, map units
        s32 from;      // the walk's start, map units north (below 0) or south of the static
        s32 side;      // the side the walker must step to: 1 east, 0 either
        u16 agent;     // the player's agent sent
    };
    const Case cases[] = {
        {"wall", FX_MAP_WALL_STATICS_X, FX_MAP_WALL_STATICS_Z1 * 256 + 128, -700, 1, 0},
        {"street",
            (FX_MAP_STREET_STATICS_X1 + FX_MAP_STREET_STATICS_STEP * (FX_MAP_STREET_STATICS - 1)) * 256,
            FX_MAP_STREET_STATICS_Z, 16384 - FX_MAP_STREET_STATICS_Z, 0, 1},
    };
    s16 blocks[std::size(cases)] = {};
    s32 sized = 0;
    for_each_used_sthing([&](s16 i) {
        const SimpleThing &st = sthings[i];
        if (st.Type != TT_STATIC)
            return true;
        const Frame *p_frm = anim_frame(anim_start_frame((u32)st.StartFrame + 1));
        const bool in_table = st.StartFrame >= STATIC_RADII_FIRST_START
            && st.StartFrame < STATIC_RADII_FIRST_START + STATIC_RADII_COUNT;
        if (in_table && p_frm != nullptr && p_frm->SWidth != 0) {
            sized++;
            check(static_radius(&st) > 0, "static " + std::to_string(i) + " of kind " + std::to_string(st.StartFrame)
                + " has a size");
        }
        for (size_t c = 0; c < std::size(cases); c++)
            if ((st.X >> 8) == cases[c].x && (st.Z >> 8) == cases[c].z)
                blocks[c] = i;
        return true;
    });
    check(sized >= FX_MAP_SAMPLE_STATICS, "the map's statics show frames, got " + std::to_string(sized));
    for (size_t c = 0; c < std::size(cases); c++) {
        const Case &cs = cases[c];
        const std::string name = cs.name;
        check(blocks[c] != 0, "the " + name + " static is in the level");
        Thing *p_agent = player_agent_person(0, cs.agent);
        check(p_agent != nullptr, "agent " + std::to_string(cs.agent) + " is a person");
        if (blocks[c] == 0 || p_agent == nullptr)
            continue;
        // From the start to 120 past the static, on a line 24 east of its
        // middle (building 1's wall is 64 west of the wall static).
        const SimpleThing &st = sthings[blocks[c]];
        const s32 sx = st.X >> 8, sz = st.Z >> 8, line = 24;
        const s32 toward = cs.from < 0 ? 1 : -1; // the walk's Z direction
        const s32 reach = static_radius(&st) / 2 + p_agent->Radius;
        move_mapwho(p_agent, (sx + line) << 8, alt_at_point((s16)(sx + line), (s16)(sz + cs.from)).raw(),
            (sz + cs.from) << 8);
        thing_goto_point(p_agent, sx + line, sz + 120 * toward);
        s32 turns = 0, aside = 0, left_line_at = 0;
        for (; turns < 400 && p_agent->State == GOTO_POINT; turns++) {
            process_things();
            gameturn++;
            const s32 dx = (p_agent->X >> 8) - sx, dz = (p_agent->Z >> 8) - sz;
            if (dx != line && left_line_at == 0)
                left_line_at = -dz * toward; // above 0 while short of the static
            aside = std::max(aside, cs.side == 1 ? dx - line : std::abs(dx - line));
        }
        check(p_agent->State != GOTO_POINT, name + ": the walker arrives, in " + std::to_string(turns) + " turns");
        check(left_line_at >= reach - (p_agent->Speed >> 4),
            name + ": the walker leaves its line before it reaches the static, " + std::to_string(left_line_at)
                + " from it");
        check(aside >= 16, name + ": the walker steps aside, by " + std::to_string(aside));
    }
    end_checks("STATIC WALK");
}

TEST(LevelStartSample, WalkerGoesRoundAStaticOfTheLevel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("level_start_static");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(run_mission_one(dir, check_walker_round_static),
        ::testing::ExitedWithCode(0), "STATIC WALK CHECKS PASSED");
    std::filesystem::remove_all(dir);
}

// Every mission of the sample starts, from the first mission's view, through
// the restart into it: its map and its level load, and the level holds only
// what a level is meant to hold (people and vehicles, items on the ground),
// so its loader warns of no record. A static or smoke generator of one
// mission belongs to that mission's own map; a sentry is put down by a
// person of the level once the mission has begun.
[[noreturn]] void check_every_mission_level_clean(s64)
{
    check(next_mission > 1, "the campaign names missions");
    for (u16 missi = 1; missi < next_mission; missi++) {
        const std::string before = read_text_file("error.log");
        restart_back_into_mission(missi);
        const std::string added = read_text_file("error.log").substr(before.size());
        const std::string name = "mission " + std::to_string(missi) + " (map "
            + std::to_string(mission_list[missi].MapNo) + ", level " + std::to_string(mission_list[missi].LevelNo) + ")";
        check(current_map == mission_list[missi].MapNo && current_level == mission_list[missi].LevelNo,
            name + ": its map and level are loaded");
        for (const char *warned : {"load_level_pc_handle: Thing(", "load_level_pc_handle: SThing(", "Discarded:"})
            check(added.find(warned) == std::string::npos, name + " warns: " + added);
    }
    end_checks("MISSION LEVELS");
}

TEST(LevelStartSample, NoMissionLevelWarnsOfItsRecords)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("level_start_missions");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(run_mission_one(dir, check_every_mission_level_clean),
        ::testing::ExitedWithCode(0), "MISSION LEVELS CHECKS PASSED");
    std::filesystem::remove_all(dir);
}

// --- Small worlds.

class LevelStart : public ThingWorld {
protected:
    std::vector<LevelMisc> miscs = std::vector<LevelMisc>(LEVEL_MISCS_COUNT);
    std::vector<Command> cmds = std::vector<Command>(64);
    u32 old_cmd_limit = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        game_level_miscs = miscs.data();
        game_commands = cmds.data();
        old_cmd_limit = game_commands_limit;
        game_commands_limit = (u32)cmds.size();
        next_command = 1;
        ingame.CurrentMission = 1;
        mission_list[1] = Mission{};
        local_player_no = 0;
    }
    void TearDown() override
    {
        game_level_miscs = nullptr;
        game_commands = nullptr;
        game_commands_limit = old_cmd_limit;
        next_command = 0;
        mission_list[1] = Mission{};
        level_stop_sample = stop_sample_using_heap;
        level_play_sample = play_sample_using_heap;
        ThingWorld::TearDown();
    }
    s16 make_person(s32 mx, s32 mz, u8 group)
    {
        s16 i = make_thing(TT_PERSON, 1, mx, mz);
        things[i].U.UPerson.Group = group;
        return i;
    }
};

TEST_F(LevelStart, FloorFlagsFollowTheMap)
{
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    struct Case {
        s16 map;
        u32 before, after;
    } cases[] = {
        {11, 0x0, 0x1}, {11, 0x2, 0x1}, {9, 0x0, 0x2}, {9, 0x1, 0x2}, {3, 0x3, 0x0}, {3, 0x7, 0x4},
    };
    for (const Case &c : cases) {
        render_floor_flags = c.before;
        change_current_map(c.map);
        EXPECT_EQ(render_floor_flags, c.after) << "map " << c.map << " from " << c.before;
        EXPECT_EQ(current_map, (u16)c.map);
    }
    std::filesystem::current_path(old);
    render_floor_flags = 0;
}

// The templates' page-5 quad textures are drawn from page 4 in a level as in
// the map: the level's load reads the templates anew and moves them again.
TEST_F(LevelStart, TemplatePageFiveTexturesStayOnPageFourThroughTheLevelLoad)
{
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    ObjectPools pools;
    pools.give_prims();
    FxPrimFile f;
    f.floor_textures.resize(3);
    f.floor_textures[1].Page = 5, f.floor_textures[1].U0 = 200, f.floor_textures[1].V0 = 10;
    f.floor_textures[2].Page = 3;
    f.face_textures.resize(2);
    f.face_textures[1].Page = 3;
    fx_prim_add_box(f, 50, 20, 100, 1, 1);
    ASSERT_EQ(fx_write_file(log_dir, "qdata/primveh.obj", fx_primveh_bytes(f)), 1);
    ASSERT_EQ(read_primveh_obj(primvehobj_fname), 1);
    for (int start = 0; start < 2; start++) {
        SCOPED_TRACE(start);
        change_current_map(3);
        load_level_wrap(0, 1, 0);
        EXPECT_EQ(prim4_textures[1].Page, 4);
        EXPECT_EQ(prim4_textures[1].U0, 8);
        EXPECT_EQ(prim4_textures[1].V0, 170);
        EXPECT_EQ(prim4_textures[2].Page, 3);
    }
    std::filesystem::current_path(old);
}

struct SampleCall {
    bool play;
    s16 sample;
    bool operator==(const SampleCall &o) const { return play == o.play && sample == o.sample; }
};
std::vector<SampleCall> sample_calls;

TEST_F(LevelStart, SceneEffectAndAmbientByAtmosphere)
{
    level_stop_sample = [](s16, s16 smp) { sample_calls.push_back({false, smp}); };
    level_play_sample = [](s16 src, s16 smp, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type) -> SampleInfo * {
        EXPECT_EQ(src, 0);
        EXPECT_EQ(vol, 64);
        EXPECT_EQ(pan, 64);
        EXPECT_EQ(pitch, 100);
        EXPECT_EQ(loop, -1);
        EXPECT_EQ(type, 2);
        sample_calls.push_back({true, smp});
        return nullptr;
    };
    const SampleCall S78{false, 78}, S8{false, 8}, S77{false, 77}, P77{true, 77}, P8{true, 8}, P78{true, 78};
    struct Case {
        u8 atmosphere;
        s16 effect;
        std::vector<SampleCall> calls;
    } cases[] = {
        {0x11, 0, {S78, S78, S77, P8}},  // earth, sunny
        {0x21, 1, {S78, S78, S8, P77}},  // earth, rain
        {0x31, 2, {S78, S78, S77, P8}},  // earth, snow
        {0x01, 0, {S78, S78, S77, P8}},  // earth, no weather
        {0x22, 3, {S8, S77, P78}},       // space: rain means nothing there
        {0x13, 0, {S8, S77, P78}},       // moon
        {0x00, 0, {S78, S8, S77}},
        {0x24, 0, {S78, S8, S77}},
    };
    for (const Case &c : cases) {
        mission_list[1].Atmosphere = c.atmosphere;
        sample_calls.clear();
        gamep_scene_effect_type = 99;
        gamep_scene_effect_intensity = 0;
        setup_ingame_scene_effect();
        start_ingame_ambient_sound();
        EXPECT_EQ(gamep_scene_effect_type, c.effect) << "atmosphere " << (int)c.atmosphere;
        EXPECT_EQ(gamep_scene_effect_intensity, 1000);
        EXPECT_TRUE(sample_calls == c.calls) << "atmosphere " << (int)c.atmosphere;
    }
}

// The mission set-up loads texture page 0 again: a packed page file loads
// unpacked; one that unpacks to more than a page (its length on disk that of
// a page) is refused, and the bytes after the page stay as they were.
TEST_F(LevelStart, TexturePageZeroReloadsPackedNeverPastThePage)
{
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(log_dir);
    level_stop_sample = [](s16, s16) {};
    level_play_sample = [](s16, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
    mission_list[1].Atmosphere = 0x11;
    FxBytes page(TEXTURE_PAGE_SIZE);
    for (size_t i = 0; i < page.size(); i++)
        page[i] = (u8)(i * 7 + (i >> 9));
    FxBytes larger = page;
    larger.resize(3 * TEXTURE_PAGE_SIZE, 0x11);
    FxBytes larger_packed = rnc_test::rnc_pack(larger);
    ASSERT_LT(larger_packed.size(), page.size());
    larger_packed.resize(page.size(), 0);
    struct Case {
        FxBytes file;
        bool loads;
    } cases[] = {{rnc_test::rnc_pack(page), true}, {larger_packed, false}};
    // Room for the overrun the refused file would cause, so that it shows as
    // changed bytes after the page.
    std::vector<u8> pages(4 * TEXTURE_PAGE_SIZE);
    u8 *saved_page = vec_tmap[0];
    vec_tmap[0] = pages.data();
    for (const Case &c : cases) {
        std::fill(pages.begin(), pages.end(), 0x5A);
        ASSERT_EQ(fx_write_file(".", "data/tex00.dat", c.file), 1);
        setup_ingame_scene_effect();
        bool loaded = std::equal(page.begin(), page.end(), pages.begin());
        EXPECT_EQ(loaded, c.loads) << c.loads;
        EXPECT_TRUE(std::all_of(pages.begin() + TEXTURE_PAGE_SIZE, pages.end(), [](u8 b) { return b == 0x5A; }))
            << c.loads;
        EXPECT_EQ(log_text().find("Texture page \"data/tex00.dat\" not loaded") != std::string::npos, !c.loads)
            << log_text();
    }
    vec_tmap[0] = saved_page;
    std::filesystem::current_path(old);
}

TEST_F(LevelStart, CameraStartPrefersLevelPointThenGunThenBillboard)
{
    struct Case {
        bool agent, misc, guns, boards;
        s32 x, z;
    } cases[] = {
        {false, false, false, false, 0x8000 - 0x4000, 0x8000 - 0x4000},
        {true, false, false, false, 0x8000 - 2000, 0x8000 - 3000},
        {true, false, false, true, 10000, 9000},  // the farther billboard
        {true, false, true, true, 500, 12000},    // the farther gun wins over billboards
        {true, true, true, true, 777, 888},       // the level's point wins over all
        {false, false, true, false, 3000, 4000},  // farthest from (0x4000, 0x4000)
    };
    for (const Case &c : cases) {
        init_things();
        miscs.assign(LEVEL_MISCS_COUNT, LevelMisc{});
        players[0] = Player{};
        if (c.agent) {
            s16 a = make_person(2000, 3000, 1);
            players[0].Agents[0] = (u16)a;
        }
        if (c.misc) {
            miscs[3].Type = LvMsc_MGUN;
            miscs[3].X = 777;
            miscs[3].Z = 888;
        }
        if (c.guns) {
            make_thing(TT_BUILDING, SubTT_BLD_MGUN, 3000, 4000);
            make_thing(TT_BUILDING, SubTT_BLD_MGUN, 500, 12000);
        }
        if (c.boards) {
            make_thing(TT_BUILDING, SubTT_BLD_BILLBOARD, 10000, 9000);
            make_thing(TT_BUILDING, SubTT_BLD_BILLBOARD, 2500, 3500);
        }
        build_same_type_headers();
        game_set_cam_starting_location_xz();
        EXPECT_EQ(engn_xc, c.x) << c.agent << c.misc << c.guns << c.boards;
        EXPECT_EQ(engn_zc, c.z) << c.agent << c.misc << c.guns << c.boards;
    }
}

TEST_F(LevelStart, CameraTracksAgentAndKnowsAgents)
{
    s16 a = make_person(4000, 5000, 1);
    s16 other = make_person(1000, 1000, 2);
    players[0].Agents[1] = (u16)a;
    game_set_cam_track_player_agent_xz(0, 1);
    EXPECT_EQ(ingame.TrackX, 4000);
    EXPECT_EQ(ingame.TrackZ, 5000);
    game_set_cam_track_player_agent_xz(0, 2); // empty slot: the track stays
    EXPECT_EQ(ingame.TrackX, 4000);
    things[a].Flag |= PF_PLAYER_AGENT;
    for (s16 track : {a, other, (s16)0, (s16)-5, (s16)2000}) {
        ingame.TrackThing = track;
        EXPECT_EQ(game_cam_tracked_thing_is_player_agent(), track == a) << track;
    }
}

// The middle of a tile, in map units.
constexpr s32 T(s32 tile) { return tile * 256 + 128; }

TEST_F(LevelStart, PerThingStart)
{
    s16 walker = make_person(T(10), T(10), 3);
    s16 agent = make_person(T(11), T(10), 3);
    s16 dead = make_person(T(12), T(10), 3);
    s16 away = make_person(T(13), T(10), 4);
    s16 car = make_thing(TT_VEHICLE, 1, T(14), T(10));
    s16 parked = make_thing(TT_VEHICLE, 1, T(15), T(10));
    s16 gun = make_thing(TT_BUILDING, SubTT_BLD_MGUN, T(16), T(10));
    s16 hidden_house = make_thing(TT_BUILDING, 1, T(17), T(10));
    for (s16 p : {walker, agent, dead, away}) {
        Thing &t = things[p];
        t.U.UPerson.ComHead = 7;
        t.U.UPerson.ComCur = 3;
        t.U.UPerson.CurrentWeapon = 5;
        t.U.UPerson.PathIndex = 9;
        t.RelatedThing = 4;
        t.U.UPerson.AreaCommand = 6;
        t.U.UPerson.Target2 = 8;
        t.U.UPerson.EffectiveGroup = 30;
        t.PTarget = 12;
        t.U.UPerson.WeaponsCarried = 0x1;
        t.State = 5;
        t.Flag2 |= TgF2_Unkn20000000;
    }
    things[agent].Flag |= PF_PLAYER_AGENT;
    things[dead].Flag |= PF_DESTROYED;
    things[away].Flag2 |= TgF2_Unkn1000000;
    things[parked].Flag2 |= TgF2_Unkn1000000;
    things[gun].Flag |= TngF_Trigger;
    things[gun].PTarget = 3;
    things[gun].U.UObject.Group = 6;
    things[gun].U.UObject.EffectiveGroup = 9;
    things[hidden_house].Flag |= TngF_Trigger;
    things[hidden_house].Flag2 |= TgF2_Unkn1000000;
    thing_groups_clear_all_actions();

    init_level_unknsub01();

    struct Expect {
        s16 idx;
        s16 state, comcur;
        bool pending, on_map, flag2_20000000;
    } expects[] = {
        {walker, NONE_STATE, 7, true, true, false},
        {agent, NONE_STATE, 0, false, true, false},
        {dead, DEAD, 7, true, true, false},
        {away, NONE_STATE, 7, true, false, true},
    };
    for (const Expect &e : expects) {
        const Thing &t = things[e.idx];
        EXPECT_EQ(t.State, e.state) << e.idx;
        EXPECT_EQ(t.U.UPerson.ComCur, e.comcur) << e.idx;
        EXPECT_EQ((t.Flag & PF_INIT_COMMAND) != 0, e.pending) << e.idx;
        EXPECT_EQ((t.Flag2 & TgF2_Unkn20000000) != 0, e.flag2_20000000) << e.idx;
        std::vector<s16> cell = chain(t.X >> 16, t.Z >> 16);
        EXPECT_EQ(std::find(cell.begin(), cell.end(), e.idx) != cell.end(), e.on_map) << e.idx;
        EXPECT_EQ(t.U.UPerson.CurrentWeapon, 0);
        EXPECT_EQ(t.U.UPerson.PathIndex, 0);
        EXPECT_EQ(t.RelatedThing, 0);
        EXPECT_EQ(t.U.UPerson.AreaCommand, 0);
        EXPECT_EQ(t.U.UPerson.Target2, 0);
        EXPECT_EQ(t.U.UPerson.EffectiveGroup, t.U.UPerson.Group);
        EXPECT_EQ(t.PTarget, 0u);
        EXPECT_EQ(t.U.UPerson.WeaponsCarried, 0x400001u);
    }
    EXPECT_EQ(group_actions[3].Alive, 2) << "the walker and the agent; not the dead";
    EXPECT_EQ(group_actions[4].Alive, 0) << "off the map does not count";
    EXPECT_EQ(chain(14, 10), std::vector<s16>{car});
    EXPECT_TRUE(chain(15, 10).empty());
    EXPECT_EQ(things[gun].Flag & TngF_Trigger, 0u);
    EXPECT_EQ(things[gun].PTarget, 0u);
    EXPECT_EQ(things[gun].U.UObject.EffectiveGroup, 6);
    EXPECT_EQ(chain(16, 10), std::vector<s16>{gun});
    EXPECT_EQ(things[hidden_house].Flag & TngF_Trigger, 0u);
    EXPECT_TRUE(chain(17, 10).empty());
}

TEST_F(LevelStart, CommandMarkingFlagsUntilsAndTheirSteps)
{
    // A list: go, until, until, go, until; the first command is an UNTIL in
    // the second person's list.
    auto add = [](u8 type, u16 next) {
        u16 i = next_command++;
        game_commands[i] = Command{};
        game_commands[i].Type = type;
        game_commands[i].Next = next;
        return i;
    };
    u16 c5 = add(TNG_CMD_UNTIL_TIME, 0);
    u16 c4 = add(TNG_CMD_GO_TO_POINT, c5);
    u16 c3 = add(TNG_CMD_UNTIL_P_V_DEAD, c4);
    u16 c2 = add(TNG_CMD_UNTIL_TIME, c3);
    u16 c1 = add(TNG_CMD_GO_TO_POINT, c2);
    u16 d1 = add(TNG_CMD_UNTIL_TIME, 0);
    // A list that runs in a circle ends too.
    u16 e2 = add(TNG_CMD_UNTIL_TIME, 0);
    u16 e1 = add(TNG_CMD_GO_TO_POINT, e2);
    game_commands[e2].Next = e1;
    things[make_person(10, 10, 1)].U.UPerson.ComHead = (s16)c1;
    things[make_person(11, 10, 1)].U.UPerson.ComHead = (s16)d1;
    things[make_person(12, 10, 1)].U.UPerson.ComHead = (s16)e1;
    build_same_type_headers();

    unkn_f_pressed_func();

    struct Expect {
        u16 cmd;
        u32 flags;
    } expects[] = {
        {c1, CMDF_HAS_UNTIL}, {c2, CMDF_IS_UNTIL | CMDF_HAS_UNTIL}, {c3, CMDF_IS_UNTIL}, {c4, CMDF_HAS_UNTIL},
        {c5, CMDF_IS_UNTIL}, {d1, CMDF_IS_UNTIL}, {e1, CMDF_HAS_UNTIL}, {e2, CMDF_IS_UNTIL},
    };
    for (const Expect &e : expects)
        EXPECT_EQ(game_commands[e.cmd].Flags, e.flags) << "command " << e.cmd;
    EXPECT_EQ(log_text().find("Infinite loop"), std::string::npos);
}

TEST_F(LevelStart, CommandMarkingStopsOnALoopedPersonList)
{
    s16 a = make_person(10, 10, 1);
    s16 b = make_person(11, 10, 1);
    build_same_type_headers();
    things[a].SameTypeNext = b;
    things[b].SameTypeNext = a;
    unkn_f_pressed_func();
    EXPECT_EQ(count_of(log_text(), "KRVN: unkn_f_pressed_func: Infinite loop in same type things list"), 1u);
}

TEST_F(LevelStart, UnseenTurnsRunThePreProcessCount)
{
    struct Case {
        u16 preprocess;
        u32 flags_before;
        u32 turn_after;
    } cases[] = {{0, 0, 1}, {5, 0, 6}, {3, GamF_ExplodeFaces, 4}};
    for (const Case &c : cases) {
        mission_list[1].PreProcess = c.preprocess;
        gameturn = 1;
        ingame.Flags = c.flags_before;
        execute_commands = 0;
        preprogress_game_turns();
        EXPECT_EQ(gameturn, c.turn_after);
        EXPECT_EQ(ingame.Flags & GamF_ExplodeFaces, c.flags_before);
        EXPECT_EQ(execute_commands, 0);
    }
}

u32 fixed_time_of_day() { return 43210; }

TEST_F(LevelStart, SeedFromTheTimeOfDayHook)
{
    u32 (*real_hook)() = game_time_of_day_seed;
    game_time_of_day_seed = fixed_time_of_day;
    mission_open[1] = 7;
    mission_state[1] = 1;
    init_random_seed();
    EXPECT_EQ(lqSeed, 43210u);
    EXPECT_EQ(mission_open[1], 7) << "single player keeps the slots";
    // This machine hosts a session of its own.
    ipx_hub_reset(1, 1);
    net_ctx = ipx_hub_context(0);
    ASSERT_EQ(ipx_hub_start(0x5EED), 1);
    NetworkSession session{};
    std::snprintf(session.Name, sizeof(session.Name), "%s", "SEED");
    char host_name[] = "Host";
    ASSERT_EQ(LqNetworkSessionCreate(&session, host_name), 1);
    in_network_game = 1;
    ingame.CurrentMission = 3;
    mission_open[2] = 9;
    mission_state[2] = -1;
    lqSeed = 1;
    init_random_seed();
    LqNetworkReset();
    net_ctx = &net_default_context;
    EXPECT_EQ(lqSeed, 43210u) << "the host's seed";
    EXPECT_EQ(mission_open[1], 3);
    EXPECT_EQ(mission_state[1], 0);
    EXPECT_EQ(mission_open[2], 0);
    EXPECT_EQ(mission_state[2], 0);
    in_network_game = 0;
    init_random_seed_default();
    EXPECT_EQ(lqSeed, 0xD15C1234u);
    game_time_of_day_seed = real_hook;
    for (int i = 0; i < 50; i++) {
        mission_open[i] = 0;
        mission_state[i] = 0;
    }
}

} // namespace

namespace {

TEST_F(LevelStart, EngineStartValues)
{
    u16 area_a = render_area_a, area_b = render_area_b;
    render_area_a = 10;
    render_area_b = 12;
    ingame.Flags = GamF_MortalGame;
    engn_yc = 500;
    ASM_init_engine();
    EXPECT_EQ(engn_xc, 0x3C80);
    EXPECT_EQ(engn_zc, 0x3780);
    EXPECT_EQ(engn_yc, 0);
    EXPECT_EQ(ingame.TrackX, 0x3C80);
    EXPECT_EQ(ingame.TrackZ, 0x3780);
    EXPECT_EQ(word_19CC64, 0x3C00 - 128 * 10);
    EXPECT_EQ(word_19CC66, 0x3700 - 128 * 12);
    EXPECT_EQ(ingame.Flags, (u32)GamF_MortalGame | 0x20C0u);
    render_area_a = area_a;
    render_area_b = area_b;
}

} // namespace
