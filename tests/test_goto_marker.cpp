// A ground click in the sample mission, the whole program in a child process
// with the click pushed as SDL events between turns: the order goes to the
// steered agent and the go-to marker shows at the clicked point, looked for
// in every drawn frame after the click (it lives for six frames). And the
// go-to orders onto the station's platform and off it, each routed there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "display.h"
#include "engincam.h"
#include "fx_install.h"
#include "game.h"
#include "packet_exec.h"
#include "gameloop.h"
#include "kv_process.h"
#include "kv_xvfb.h"
#include "lqscreen.h"
#include "sdl_push.h"

#include "building.h"
#include "control.h"
#include "engine_records.h"
#include "fx_map.h"
#include "heights.h"
#include "map.h"
#include "memory_table.h"
#include "packet.h"
#include "pathfind.h"
#include "people.h"
#include "player.h"
#include "thing.h"
#include "vehicle.h"

namespace {

// The click lies right of and below the view's centre, on the crossing; the
// region around it is searched for the marker.
constexpr int CLICK_X = 420, CLICK_Y = 300;
constexpr int NEAR_LEFT = 380, NEAR_TOP = 260, NEAR_W = 90, NEAR_H = 60;
// The level's script holds the camera for its first turns; the click waits
// until the view has come back to the agents and stayed put this long.
constexpr int REST_TURNS = 4;
constexpr size_t TURNS_MAX = 600;
// The frames looked at after the click: the marker comes within the first
// few and is gone well before the last.
constexpr int FRAMES_AFTER = 20;

std::string trace_path;
std::vector<std::string> trace;

void write_trace() { write_lines(trace_path, trace); }

// Where a frame of the sample's go-to marker animation shows in a picture:
// its pointing triangle, five pure green pixels over three over one, each
// row closed by black at both ends and black above the widest row.
bool find_marker_triangle(const Picture &p, int *at_x, int *at_y)
{
    auto green = [&](int x, int y) { return p.at(x, y) == 0x00fc00; };
    auto black = [&](int x, int y) { return p.at(x, y) == 0x000000; };
    for (int y = 1; y + 3 < p.h; y++)
        for (int x = 1; x + 6 < p.w; x++) {
            bool ok = black(x - 1, y) && black(x + 5, y) && black(x + 2, y + 3);
            for (int i = 0; ok && i < 5; i++)
                ok = green(x + i, y) && black(x + i, y - 1);
            ok = ok && black(x, y + 1) && black(x + 4, y + 1) && black(x + 1, y + 2) && black(x + 3, y + 2);
            for (int i = 1; ok && i < 4; i++)
                ok = green(x + i, y + 1);
            if (ok && green(x + 2, y + 2)) {
                *at_x = x + 2, *at_y = y + 2;
                return true;
            }
        }
    return false;
}

// The region round the click in the frame just drawn (the turn's sleep
// comes between the drawing and the swap), through the palette.
Picture near_region()
{
    Picture p;
    p.w = NEAR_W, p.h = NEAR_H;
    p.rgb.assign((size_t)3 * NEAR_W * NEAR_H, 0);
    if (display_lock() != 1 || lqDisplay.WScreen == nullptr)
        return p;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    for (int y = 0; y < NEAR_H; y++)
        for (int x = 0; x < NEAR_W; x++) {
            const u8 c = lqDisplay.WScreen[(size_t)(NEAR_TOP + y) * pitch + NEAR_LEFT + x];
            for (int k = 0; k < 3; k++)
                p.rgb[3 * ((size_t)y * NEAR_W + x) + k] = display_palette[3 * c + k] * 4;
        }
    display_unlock();
    return p;
}

std::string marker_in_frame()
{
    int mx = 0, my = 0;
    if (!find_marker_triangle(near_region(), &mx, &my))
        return "none";
    return std::to_string(NEAR_LEFT + mx) + "," + std::to_string(NEAR_TOP + my);
}

int turn = 0, rest = 0, frames_after = -1;
s32 last_xc, last_zc;

void on_turn(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    turn++;
    if (frames_after < 0) {
        rest = (turn > 1 && engn_xc == last_xc && engn_zc == last_zc) ? rest + 1 : 0;
        last_xc = engn_xc, last_zc = engn_zc;
        trace.push_back(std::to_string(turn) + " wait " + std::to_string(engn_xc) + "," + std::to_string(engn_zc));
        // Past the script's hold of the camera (it follows the script's guard
        // while it walks) and at rest.
        if (turn > 16 && rest >= REST_TURNS) {
            trace.push_back(std::to_string(turn) + " before " + marker_in_frame());
            sdl_push::motion(CLICK_X, CLICK_Y);
            sdl_push::button(true, SDL_BUTTON_LEFT, CLICK_X, CLICK_Y);
            frames_after = 0;
        }
    } else {
        if (frames_after == 0)
            sdl_push::button(false, SDL_BUTTON_LEFT, CLICK_X, CLICK_Y);
        trace.push_back(std::to_string(turn) + " after " + marker_in_frame());
        if (++frames_after >= FRAMES_AFTER) {
            write_trace();
            _exit(0);
        }
    }
    if ((size_t)turn >= TURNS_MAX) {
        write_trace();
        _exit(0);
    }
}

void at_exit()
{
    write_trace();
    _exit(0);
}

// The child: the sample mission of the installation in `dir`, the turn's
// hooks given (nullptr leaves the game's own), the trace written as the
// game ends.
[[noreturn]] void run_sample_mission(const std::string &dir, void (*sleep_hook)(s64), void (*packets_hook)())
{
    enter_installation(dir);
    if (sleep_hook != nullptr)
        game_sleep_until = sleep_hook;
    if (packets_hook != nullptr)
        game_turn_packets = packets_hook;
    std::atexit(at_exit);
    std::vector<std::string> args = {"korvath", "-W", "-q", "-l", "p", "-m", "0,1"};
    run_game_main(args);
    _exit(0);
}

TEST(GotoMarker, GroundClickSendsTheAgentAndShowsTheMarkerAtThePoint)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("goto_marker");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    trace_path = dir + "/trace.txt";
    EXPECT_EXIT(run_sample_mission(dir, on_turn, nullptr), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = read_lines(trace_path);
    // The click came once the view rested, with no marker near the point.
    size_t at = 0;
    while (at < lines.size() && lines[at].find(" before ") == std::string::npos)
        at++;
    ASSERT_LT(at, lines.size()) << "the view never came to rest\n" << lines.back();
    EXPECT_NE(lines[at].find(" before none"), std::string::npos) << lines[at];
    ASSERT_EQ(lines.size(), at + 1 + FRAMES_AFTER) << lines.back();
    // The marker's triangle at the clicked point in some of the frames that
    // follow (the animation points in every other frame), all among the
    // first ten; after its six frames it is gone.
    int shown = 0, first = -1, last = -1;
    for (int n = 0; n < FRAMES_AFTER; n++) {
        const std::string &l = lines[at + 1 + n];
        const size_t after = l.find(" after ");
        ASSERT_NE(after, std::string::npos) << l;
        if (l.compare(after + 7, std::string::npos, "none") == 0)
            continue;
        int mx = 0, my = 0;
        ASSERT_EQ(std::sscanf(l.c_str() + after + 7, "%d,%d", &mx, &my), 2) << l;
        EXPECT_LE(std::abs(mx - CLICK_X), 6) << l;
        EXPECT_LE(std::abs(my - CLICK_Y), 6) << l;
        shown++;
        first = (first < 0) ? n : first;
        last = n;
    }
    EXPECT_GE(shown, 2);
    EXPECT_GE(first, 0);
    EXPECT_LT(last, 10) << "the marker outlived its six frames";
    EXPECT_LE(last - first, 5) << "the marker outlived its six frames";
    // The order behind it: the steered agent (thing 4) to the clicked
    // ground at its height + 20, carried out.
    const std::string log = read_text_file(dir + "/error.log");
    const size_t go = log.find("process_packet: Player 0 packet AGENT_GOTO_GND_PT_ABS( Data(4), X(");
    ASSERT_NE(go, std::string::npos) << log;
    EXPECT_NE(log.find("Y(20)", go), std::string::npos) << log;
    EXPECT_NE(log.find("): action done", go), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

// The station's platform in the sample mission: the steered agent is put
// down on the ground south of it (the teleport order), then sent by the
// orders of clicks onto the platform, off it to the ground east of it and
// back onto it. Each order gets a route of the ground mesh (not the single
// straight waypoint a failed search leaves with its flag) and the agent
// arrives, standing on the platform's face at its height when there.
namespace platform {

constexpr s32 MID_X = FX_MAP_STATION_CELL_X * 256 + 128, MID_Z = FX_MAP_STATION_CELL_Z * 256 + 128;
constexpr s32 START_X = MID_X, START_Z = MID_Z + 600;   // the ground south of it
constexpr s32 ON_X = MID_X + 60, ON_Z = MID_Z - 60;      // a point on the platform
constexpr s32 OFF_X = MID_X + 640, OFF_Z = MID_Z;       // the ground east of it
constexpr int LEG_TURNS = 400;                           // each leg's bound
constexpr s32 ARRIVED = 48;                              // map units from the point

struct Leg {
    const char *name;
    s32 x, z;
    bool on_face;
};
const Leg LEGS[3] = {{"onto", ON_X, ON_Z, true}, {"off", OFF_X, OFF_Z, false}, {"back", ON_X, ON_Z, true}};

s16 agent = 0, platform_face = 0;
int turn = 0, leg = -1, leg_turns = 0;

// The first walkable quad face of the station building, as an order names it.
s16 station_platform_face()
{
    s16 found = 0;
    for_each_used_thing([&](s16 i) {
        const Thing &t = things[i];
        if (t.Type != TT_BUILDING || t.SubType != SubTT_BLD_TRAIN_STATION)
            return true;
        const Object &o = game_objects[(u16)t.U.UObject.Object];
        for (s32 f = o.StartFace4; f < o.StartFace4 + o.NumbFaces4 && found == 0; f++)
            if (game_object_faces4[f].Flags & FACE_FLAG_WALKABLE)
                found = (s16)-f;
        return found == 0;
    });
    return found;
}

// "<leg> <turn> x z face above-ground no-route waypoints"
void note(const char *what)
{
    const Thing &a = things[agent];
    const TngUPerson &u = a.U.UPerson;
    const s32 ground = alt_at_point((s16)(a.X >> 8), (s16)(a.Z >> 8)).raw();
    char line[160];
    std::snprintf(line, sizeof(line), "%s %d %d %d %d %d %d %d", what, turn, (int)(a.X >> 8), (int)(a.Z >> 8),
        (int)u.OnFace, (int)(thing_fine_y(&a).raw() - ground), (a.Flag2 & PF2_NO_ROUTE) != 0 ? 1 : 0,
        u.PathIndex != 0 ? (int)my_paths[u.PathIndex].WayPointCount : 0);
    trace.push_back(line);
}

bool at(s32 x, s32 z)
{
    const Thing &a = things[agent];
    return std::abs((a.X >> 8) - x) <= ARRIVED && std::abs((a.Z >> 8) - z) <= ARRIVED;
}

void order(u16 code, s32 x, s16 y, s32 z)
{
    build_packet(&packets[local_player_no % PLAYERS_LIMIT], code, (u16)agent, (s16)x, y, (s16)z);
}

void give_leg_order()
{
    const Leg &l = LEGS[leg];
    if (l.on_face)
        order(PAct_AGENT_GOTO_FACE_PT_ABS, l.x, platform_face, l.z);
    else
        order(PAct_AGENT_GOTO_GND_PT_ABS, l.x, 20, l.z);
    leg_turns = 0;
}

// The orders go into the local player's packet just before the turn's
// packets are carried out; what each turn did is noted at the next.
void orders_then_packets()
{
    if (ingame.DisplayMode == DpM_ENGINEPLY) {
        turn++;
        if (leg < 0 && turn == 16) {
            agent = (s16)players[local_player_no % PLAYERS_LIMIT].Agents[0];
            platform_face = station_platform_face();
            trace.push_back("face " + std::to_string(platform_face));
            order(PAct_CHEAT_AGENT_TELEPORT, START_X, 0, START_Z);
        } else if (leg < 0 && turn == 17) {
            note("put");
            leg = 0;
            give_leg_order();
        } else if (leg >= 0) {
            note(LEGS[leg].name);
            if (at(LEGS[leg].x, LEGS[leg].z) || ++leg_turns >= LEG_TURNS) {
                if (++leg == 3)
                    at_exit();
                give_leg_order();
            }
        }
    }
    process_packets();
}

} // namespace platform

TEST(GotoMarker, AnAgentSentOntoTheStationPlatformAndOffItIsRoutedThere)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("platform_routes");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    trace_path = dir + "/trace.txt";
    EXPECT_EXIT(run_sample_mission(dir, nullptr, platform::orders_then_packets), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = read_lines(trace_path);
    ASSERT_GE(lines.size(), 2u);
    s32 face = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "face %d", &face), 1) << lines[0];
    ASSERT_LT(face, 0);
    struct Row {
        char leg[8];
        int turn, x, z, on_face, above, no_route, waypoints;
    };
    std::vector<Row> rows;
    for (size_t k = 1; k < lines.size(); k++) {
        Row r{};
        ASSERT_EQ(std::sscanf(lines[k].c_str(), "%7s %d %d %d %d %d %d %d", r.leg, &r.turn, &r.x, &r.z, &r.on_face,
                      &r.above, &r.no_route, &r.waypoints), 8)
            << lines[k];
        rows.push_back(r);
    }
    ASSERT_EQ(std::string(rows[0].leg), "put");
    EXPECT_EQ(rows[0].on_face, 0);
    for (const platform::Leg &l : platform::LEGS) {
        SCOPED_TRACE(l.name);
        std::vector<const Row *> walk;
        for (const Row &r : rows)
            if (std::string(r.leg) == l.name)
                walk.push_back(&r);
        ASSERT_FALSE(walk.empty());
        // A route of several waypoints from the first turn of the leg, and
        // never the failed search's straight line.
        EXPECT_GE(walk.front()->waypoints, 2) << walk.front()->turn;
        for (const Row *r : walk) {
            EXPECT_EQ(r->no_route, 0) << "turn " << r->turn;
            // On the platform's face the agent stands above the ground.
            if (r->on_face != 0) {
                EXPECT_GT(r->above, 0) << "turn " << r->turn;
            }
        }
        const Row &last = *walk.back();
        EXPECT_LT((int)walk.size(), platform::LEG_TURNS) << "the agent never arrived";
        EXPECT_LE(std::abs(last.x - l.x), platform::ARRIVED);
        EXPECT_LE(std::abs(last.z - l.z), platform::ARRIVED);
        if (l.on_face) {
            // On the platform: its boarding face, or the exit face beside it.
            EXPECT_NE(last.on_face, 0);
            EXPECT_GT(last.above, 0);
        } else {
            EXPECT_EQ(last.on_face, 0);
        }
    }
    std::filesystem::remove_all(dir);
}

// A rider of the sample's train: the steered agent is taken aboard a
// carriage the way boarding takes a person, rides until the train puts it
// down on the station's exit face, and is then sent by the order of a
// ground click to the ground east of the station, which it reaches, off
// the platform.
namespace rider {

constexpr int RIDE_TURNS = 4000;   // the bound of the ride
constexpr int WALK_TURNS = 400;    // the bound of the walk off

s16 agent = 0;
int turn = 0, walk_turns = -1;

s16 first_carriage()
{
    s16 found = 0;
    for_each_used_thing([&](s16 i) {
        found = (things[i].Type == TT_VEHICLE && things[i].SubType == SubTT_VEH_TRAIN) ? i : 0;
        return found == 0;
    });
    return found;
}

// "<what> <turn> x z face"
void note(const char *what)
{
    const Thing &a = things[agent];
    char line[120];
    std::snprintf(line, sizeof(line), "%s %d %d %d %d", what, turn, (int)(a.X >> 8), (int)(a.Z >> 8),
        (int)a.U.UPerson.OnFace);
    trace.push_back(line);
}

void board_ride_walk_then_packets()
{
    if (ingame.DisplayMode == DpM_ENGINEPLY) {
        turn++;
        if (turn == 16) {
            agent = (s16)players[local_player_no % PLAYERS_LIMIT].Agents[0];
            const s16 carriage = first_carriage();
            if (carriage == 0 || agent == 0)
                at_exit();
            person_clear_route_and_teleport_to_vehicle(&things[carriage], &things[agent]);
            note("aboard");
        } else if (turn > 16 && walk_turns < 0) {
            if (!(things[agent].Flag & PF_IN_VEHICLE)) {
                note("down");
                platform::agent = agent;
                platform::order(PAct_AGENT_GOTO_GND_PT_ABS, platform::OFF_X, 20, platform::OFF_Z);
                walk_turns = 0;
            } else if (turn > 16 + RIDE_TURNS) {
                at_exit();
            }
        } else if (walk_turns >= 0) {
            note("walk");
            if (platform::at(platform::OFF_X, platform::OFF_Z) || ++walk_turns >= WALK_TURNS)
                at_exit();
        }
    }
    process_packets();
}

} // namespace rider

TEST(GotoMarker, ARiderTheTrainPutsDownOnTheExitFaceWalksOffThePlatform)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("train_rider");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    trace_path = dir + "/trace.txt";
    EXPECT_EXIT(run_sample_mission(dir, nullptr, rider::board_ride_walk_then_packets), ::testing::ExitedWithCode(0),
        "");
    const std::vector<std::string> lines = read_lines(trace_path);
    struct Row {
        char what[8];
        int turn, x, z, on_face;
    };
    std::vector<Row> rows;
    for (const std::string &l : lines) {
        Row r{};
        ASSERT_EQ(std::sscanf(l.c_str(), "%7s %d %d %d %d", r.what, &r.turn, &r.x, &r.z, &r.on_face), 5) << l;
        rows.push_back(r);
    }
    ASSERT_GE(rows.size(), 3u) << "the rider was never put down";
    ASSERT_EQ(std::string(rows[0].what), "aboard");
    ASSERT_EQ(std::string(rows[1].what), "down");
    EXPECT_EQ(rows[1].on_face, -(int)(fx_map_station_board_face() + 2)) << "put down on the exit face";
    const Row &last = rows.back();
    EXPECT_LT((int)rows.size() - 2, rider::WALK_TURNS) << "the rider never arrived, last at " << last.x << ","
                                                       << last.z << " on face " << last.on_face;
    EXPECT_LE(std::abs(last.x - platform::OFF_X), platform::ARRIVED);
    EXPECT_LE(std::abs(last.z - platform::OFF_Z), platform::ARRIVED);
    EXPECT_EQ(last.on_face, 0);
    std::filesystem::remove_all(dir);
}

} // namespace
