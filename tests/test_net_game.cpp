// Two copies of the whole game play one network mission in lock step over
// UDP on 127.0.0.1. Each child process logs in on the main page, opens the
// system menu's NETWORK page and plays: the host creates the session, the
// joiner (started once the host's session line is in its error.log) joins
// it, the host starts, and both play mission 1 with scripted orders. Every
// turn's checksum, seed, the agents' places and skins are traced and
// compared. One run adds a third machine that logs on and falls silent.
// However loaded the machine, the test waits for events: a log line, the
// children's ends, their counted turns and frames. A child ends by itself
// (after its turns, or after its most frames of the menus) and with the test
// program.
#include <gtest/gtest.h>

#include <SDL.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cities.h"
#include "control.h"
#include "femain.h"
#include "fenet.h"
#include "feworld.h"
#include "netplayer.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "guiboxes.h"
#include "hud_message.h"
#include "kv_log_env.h"
#include "kv_process.h"
#include "lqipx.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "lqtime.h"
#include "menus.h"
#include "network.h"
#include "level.h"
#include "campaign.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "lqbase.h"
#include "bat.h"
#include "people.h"
#include "sdl_push.h"
#include "thing.h"

namespace {

constexpr size_t TURNS = 400;
// The most frames a child spends in the menus before its mission: a run
// that never gets there ends by itself.
constexpr u32 MENU_FRAMES_MAX = 200000;
// How often the test looks at its children and their logs, and how many
// looks it takes at most (an hour's worth: the children end long before).
constexpr int LOOK_MS = 50;
constexpr int LOOKS_MAX = 3600 * 1000 / LOOK_MS;
// The turn of the desync run at which the joiner moves its agent.
constexpr size_t DESYNC_AT = 100;

// The turn at which the joiner of a vanishing run kills itself.
constexpr size_t VANISH_AT = 60;
// Window turns within one game turn, while both players are still in the
// session, that show the host waits for its vanished peer with the window
// alive.
constexpr u32 WAIT_PUMPS_SEEN = 20;

// What a child does, set before the fork.
bool is_host;
// The turns a child plays before it writes its trace and ends.
size_t turns_wanted = TURNS;
// The traced turn at which this machine's player clears the billboard
// game's last brick of its last level (0: never).
size_t bat_win_at;
// The host of a run with a third machine that logs on and falls silent:
// it picks the city only once that player has come and been dropped.
bool await_silent_drop;
bool seen_silent_peer;
// A run whose joiner vanishes mid-mission: the host goes on alone, or its
// window is closed while it waits for the joiner.
enum class Vanish { None, Report, Close };
Vanish vanish;
// The file the joiner leaves just before it dies.
std::string vanish_mark;
bool peer_gone;
u32 wait_pumps, most_wait_pumps;
bool close_pushed;
// A lone machine's run on the network page: the frames after it got there.
enum class Lone { None, LeaveLobby, ServiceFails };
Lone lone;
u32 lone_frames;
u32 leave_frame;
size_t desync_at;   // 0: never
// The joiner presses F2 in the lobby, and clicks EASTGATE should the world
// map open; the host then waits longer before it starts.
bool join_tries_world_map;
u32 join_f2_at, join_map_click_at;
std::string trace_path;
std::vector<std::string> trace;
u32 menu_frames;
bool desynced;

void write_trace()
{
    std::ofstream out(trace_path);
    for (const std::string &l : trace)
        out << l << "\n";
    if (vanish != Vanish::None)
        out << "wait pumps " << most_wait_pumps << (close_pushed ? " closed" : "") << "\n";
}

// An idle handler: counts the window's turns of one game turn once the
// joiner is dead while the session still holds both players (the main loop
// gives one a turn); in the closing run it asks the window to close once
// the host is seen waiting.
s32 count_wait_pump()
{
    if (ingame.DisplayMode != DpM_ENGINEPLY || LqNetworkSessionNumberPlayers() < 2)
        return 1;
    if (!peer_gone)
        peer_gone = access(vanish_mark.c_str(), F_OK) == 0;
    if (!peer_gone)
        return 1;
    if (++wait_pumps > most_wait_pumps)
        most_wait_pumps = wait_pumps;
    if (vanish == Vanish::Close && wait_pumps >= WAIT_PUMPS_SEEN && !close_pushed) {
        SDL_Event ev{};
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
        close_pushed = true;
    }
    return 1;
}

// One turn as both machines must compute it: the checksum, the seed, every
// player's agents and player 1's message line while it is shown.
std::string turn_line()
{
    std::ostringstream s;
    s << "turn " << gameturn << " sum " << ingame.TurnChecksum << " seed " << lqSeed << " mask "
      << (int)ingame.PlayersMask << " city " << (int)login_control.City << " mission " << ingame.CurrentMission;
    for (u8 plyr = 0; plyr < 2; plyr++)
        for (int slot = 0; slot < 4; slot++) {
            const u32 t = players[plyr].Agents[slot];
            if (t == 0 || t >= THINGS_LIMIT)
                continue;
            s << " p" << (int)plyr << "a" << slot << " " << things[t].X << "," << thing_fine_y(&things[t]).raw() << "," << things[t].Z;
        }
    // The agents' skin mods, four digits a player (- for an empty slot).
    for (u8 plyr = 0; plyr < 2; plyr++) {
        s << " skins" << (int)plyr << " ";
        for (int slot = 0; slot < 4; slot++) {
            const u32 t = players[plyr].Agents[slot];
            if (t == 0 || t >= THINGS_LIMIT || things[t].Type != TT_PERSON)
                s << "-";
            else
                s << (int)person_mod_skin_level(&things[t]);
        }
    }
    if (player_message_timer[1] != 0)
        s << " chat " << player_message_text[1];
    // The mission's bank under test and its success objectives' statuses and counts.
    const Mission *p_missi = ingame.CurrentMission < next_mission ? &mission_list[ingame.CurrentMission] : nullptr;
    if (p_missi != nullptr && game_used_objectives != nullptr) {
        s << " objv " << (int)p_missi->BankTest;
        u16 objectv = p_missi->SuccessHead;
        for (int n = 0; n < 8 && objectv != 0 && objectv < next_used_objective; n++) {
            const Objective &o = game_used_objectives[objectv];
            s << " " << o.Status << "/" << o.Radius;
            objectv = o.Next;
        }
    }
    return s.str();
}

// A button clicked on the network page: pressed now, released two frames
// later, and again every 60 frames while `done` is not yet true.
struct PageClick {
    u32 PressedAt = 0;
    const ScreenButton *Button = nullptr;
};
PageClick page_click;

void page_click_step(const ScreenButton &b, bool done)
{
    if (done) {
        if (page_click.PressedAt != 0 && menu_frames == page_click.PressedAt + 2)
            sdl_push::left_button_in_middle(*page_click.Button, false);
        return;
    }
    if (page_click.PressedAt == 0 || menu_frames >= page_click.PressedAt + 60) {
        page_click.PressedAt = menu_frames;
        page_click.Button = &b;
        sdl_push::left_button_in_middle(b, true);
    } else if (menu_frames == page_click.PressedAt + 2) {
        sdl_push::left_button_in_middle(*page_click.Button, false);
    }
}

// Frames the host has seen two players in the lobby.
u32 frames_with_peers;

// The network page as each player uses it: the host's INITIATE opens the
// session; the joiner's LOGON joins the first session its list shows; once
// both are in, the host picks NORTHPORT (the world map's choice) and its
// INITIATE starts the game.
void network_page_frame()
{
    if (screentype != ST_SYSMENU || game_system_screen != SYSSCR_NETWORK || !net_service_started)
        return;
    if (login_control.State == LOGIN_STATE_START_NET_GAME)
        return;
    const bool in_lobby = login_control.State == LOGIN_STATE_NETWORK;
    if (!is_host) {
        if (in_lobby || net_sessions_count > 0)
            page_click_step(net_groups_LOGON_button, in_lobby);
        return;
    }
    if (!in_lobby) {
        page_click_step(net_INITIATE_button, false);
        return;
    }
    if (lone != Lone::None)
        return;
    const s32 in_session = LqNetworkSessionNumberPlayers();
    seen_silent_peer = seen_silent_peer || in_session > 2;
    if (in_session < 2 || (await_silent_drop && (!seen_silent_peer || in_session != 2))) {
        frames_with_peers = 0;
        page_click_step(net_INITIATE_button, true);
        return;
    }
    if (++frames_with_peers == 1) {
        login_control.City = 0;
        page_click = PageClick{};
    }
    // Enough exchanges for the joiner to take the host's city first.
    if (frames_with_peers >= (join_tries_world_map ? 60u : 8u))
        page_click_step(net_INITIATE_button, false);
}

// The joiner in the lobby: F2 pressed once; were the world map to open, a
// click on EASTGATE, the city the host does not choose.
void joiner_world_map_frame()
{
    if (is_host || !join_tries_world_map || login_control.State != LOGIN_STATE_NETWORK)
        return;
    if (join_f2_at == 0) {
        join_f2_at = menu_frames;
        sdl_push::key(true, SDLK_F2, KMOD_NONE);
        LqSyncLog("test: the joiner pressed F2 in the lobby\n");
    } else if (menu_frames == join_f2_at + 2) {
        sdl_push::key(false, SDLK_F2, KMOD_NONE);
    }
    if (screentype != ST_WORLDMAP || menu_frames < join_f2_at + 10)
        return;
    const int x = world_landmap_box.X + cities[2].X, y = world_landmap_box.Y + cities[2].Y;
    if (join_map_click_at == 0) {
        join_map_click_at = menu_frames;
        LqSyncLog("test: the joiner's F2 opened the world map\n");
        sdl_push::motion(x, y);
        sdl_push::button(true, SDL_BUTTON_LEFT, x, y);
    } else if (menu_frames == join_map_click_at + 2) {
        sdl_push::button(false, SDL_BUTTON_LEFT, x, y);
    }
}

// The menus: LOG IN on the main page, Enter takes the name "-u" filled in,
// F1 opens the system menu and its NETWORK button the network page.
void menu_frame()
{
    menu_frames++;
    const int x = lqDisplay.GraphicsScreenWidth / 2;
    switch (menu_frames) {
    case 60:
        sdl_push::motion(x, 306);
        sdl_push::button(true, SDL_BUTTON_LEFT, x, 306);
        break;
    case 62:
        sdl_push::button(false, SDL_BUTTON_LEFT, x, 306);
        break;
    case 90:
    case 92:
        sdl_push::key(menu_frames == 90, SDLK_RETURN, KMOD_NONE);
        break;
    case 120:
    case 122:
        sdl_push::key(menu_frames == 120, SDLK_F1, KMOD_NONE);
        break;
    case 180:
    case 182:
        sdl_push::left_button_in_middle(sysmnu_buttons[0], menu_frames == 180);
        break;
    default:
        break;
    }
    if (menu_frames > 240) {
        network_page_frame();
        joiner_world_map_frame();
    }
    // The session search runs on the wall clock: no need to spin. The
    // game's own wait between turns reads the network while it sleeps; this
    // hook stands in for it.
    if (menu_frames > 182) {
        LqIpxPollActive();
        usleep(2000);
    }
}

// The joiner's walk: this far west of where its first agent stands at the
// order's turn.
constexpr s16 JOIN_WALK_WEST = 1200;
constexpr size_t JOIN_WALK_TURN = 40;

// Orders put into the local packet after the turn's input built it and
// before the exchange, as the input would: the host walks its first agent,
// the joiner types "HI" on its message line and walks its own.
void give_orders(size_t t)
{
    Packet *k = &packets[local_player_no % PLAYERS_LIMIT];
    const u16 agent = (u16)players[local_player_no % PLAYERS_LIMIT].Agents[0];
    const Thing *a = &things[agent < THINGS_LIMIT ? agent : 0];
    if (is_host && t == 20)
        build_packet(k, PAct_AGENT_GOTO_GND_PT_ABS, agent, (s16)((a->X >> 8) + 1500), 0, (s16)((a->Z >> 8) + 900));
    if (!is_host) {
        if (t == 30)
            build_packet(k, PAct_CHAT_MESSAGE_KEY, KC_H, 0, 0, 0);
        if (t == 31)
            build_packet(k, PAct_CHAT_MESSAGE_KEY, KC_I, 0, 0, 0);
        if (t == 32)
            build_packet(k, PAct_CHAT_MESSAGE_KEY, KC_RETURN, 0, 0, 0);
        if (t == JOIN_WALK_TURN)
            build_packet(k, PAct_AGENT_GOTO_GND_PT_ABS, agent, (s16)((a->X >> 8) - JOIN_WALK_WEST), 0,
                (s16)(a->Z >> 8));
    }
}

void scripted_packets()
{
    give_orders(trace.size());
    process_packets();
}


// Ends a lone run with what it saw as its only trace line.
[[noreturn]] void lone_result(const std::string &what)
{
    trace.push_back(what);
    write_trace();
    _exit(0);
}

void lone_frame()
{
    if (menu_frames <= 182)
        return;
    lone_frames++;
    if (lone_frames > 3000)
        lone_result("lone run timed out");
    // In the lobby, LOGON (now the way out) leaves the session.
    if (lone == Lone::LeaveLobby && leave_frame == 0 && login_control.State == LOGIN_STATE_NETWORK &&
        net_groups_LOGON_button.Timer == GBX_TIMER_SKIPPED) {
        leave_frame = lone_frames;
        sdl_push::left_button_in_middle(net_groups_LOGON_button, true);
    }
    if (leave_frame != 0 && lone_frames == leave_frame + 2)
        sdl_push::left_button_in_middle(net_groups_LOGON_button, false);
    // Some frames after the page gave up or left, the page stays and the
    // game runs on.
    const u32 settle = lone == Lone::LeaveLobby ? leave_frame + 40 : 200;
    if ((leave_frame != 0 || lone == Lone::ServiceFails) && lone_frames == settle) {
        std::ostringstream r;
        r << "page " << (int)screentype << " state " << (int)login_control.State << " session "
          << (int)LqNetworkSessionActive() << " service " << (int)nsvc.Service.Type << " alert " << (int)show_alert
          << " exit " << (int)exit_game;
        lone_result(r.str());
    }
}

void on_frame(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY) {
        if (menu_frames >= MENU_FRAMES_MAX) {
            trace.push_back("menus did not reach the mission");
            write_trace();
            _exit(5);
        }
        menu_frame();
        if (lone != Lone::None)
            lone_frame();
        return;
    }
    trace.push_back(turn_line());
    const size_t t = trace.size();
    if (vanish != Vanish::None) {
        if (!is_host && t == VANISH_AT) {
            std::ofstream(vanish_mark) << "gone\n";
            raise(SIGKILL);
        }
        if (is_host && t == 1)
            LqRegisterIdleHandler(count_wait_pump);
        wait_pumps = 0;
    }
    if (bat_win_at != 0 && t == bat_win_at) {
        // The tenth level's last brick is gone: the next drawn frame of the
        // billboard game is the win.
        BAT_levelno = BAT_LEVELS;
        BAT_state = BAT_PLAYING;
        BAT_bricks_remain = 0;
    }
    if (desync_at != 0 && t == desync_at && !desynced) {
        // One fine unit off on this machine only.
        const u32 agent = players[local_player_no % PLAYERS_LIMIT].Agents[0];
        if (agent != 0 && agent < THINGS_LIMIT)
            things[agent].X += 1;
        desynced = true;
    }
    if (t >= turns_wanted) {
        write_trace();
        _exit(0);
    }
}

void at_exit()
{
    write_trace();
    _exit(trace.size() >= turns_wanted || close_pushed ? 0 : 3);
}

[[noreturn]] void run_player(const std::string &dir, bool host, s16 offset, size_t desync, Lone alone = Lone::None,
    const char *name = nullptr)
{
    lone = alone;
    // The child goes with the test program, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The test program's own log stays with it.
    LqErrorLogReset();
    is_host = host;
    desync_at = desync;
    trace_path = dir + "/trace.txt";
    unsetenv("KORVATH_NET_PEERS");
    enter_installation(dir);
    game_sleep_until = on_frame;
    game_turn_packets = scripted_packets;
    std::atexit(at_exit);
    const char *user = name != nullptr ? name : host ? "A" : "B";
    std::vector<std::string> args = {"korvath", "-W", "-q", "-l", "p", "-s", "SAMPLE", "-u", user, "-I",
        std::to_string(offset)};
    run_game_main(args);
    _exit(4);
}

pid_t spawn(const std::string &dir, bool host, s16 offset, size_t desync, const char *name = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0)
        run_player(dir, host, offset, desync, Lone::None, name);
    return pid;
}

// Whether the child has ended (it is left to be waited for).
bool child_ended(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits until the error.log of the child `pid` in `dir` holds a text; false
// when the child ended first.
bool wait_for_line(pid_t pid, const std::string &dir, const std::string &text)
{
    for (int look = 0; look < LOOKS_MAX; look++) {
        if (read_text_file(dir + "/error.log").find(text) != std::string::npos)
            return true;
        if (child_ended(pid))
            return false;
        usleep(LOOK_MS * 1000);
    }
    return false;
}

// Waits for the end of the child `pid`, which ends by itself after its
// counted turns or menu frames: its exit code, or 128 + the signal that ended
// it.
int wait_child_end(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct NetRun {
    std::vector<std::string> host_trace, join_trace;
    std::string host_log, join_log;
    int host_ret = -1, join_ret = -1;
    std::vector<std::string> dirs;
    // The installations stay for a look when the test failed.
    ~NetRun()
    {
        std::error_code ec;
        if (!::testing::Test::HasFailure())
            for (const std::string &d : dirs)
                std::filesystem::remove_all(d, ec);
    }
};

// A run of two machines. `join_bat_win`: the traced turn at which the
// joiner wins the billboard game (0: never); `turns`: the turns each plays.
NetRun play_two(size_t desync, Vanish how = Vanish::None, size_t join_bat_win = 0, size_t turns = TURNS)
{
    vanish = how;
    turns_wanted = turns;
    NetRun r;
    const std::string host_dir = make_temp_dir("net_game_host");
    const std::string join_dir = make_temp_dir("net_game_join");
    vanish_mark = join_dir + "/vanished";
    EXPECT_EQ(fx_write_sample_installation(host_dir), (int)fx_sample_installation_files().size());
    EXPECT_EQ(fx_write_sample_installation(join_dir), (int)fx_sample_installation_files().size());
    // A port range of this run's own.
    const s16 offset = own_ipx_offset();
    const pid_t host = spawn(host_dir, true, offset, 0);
    EXPECT_GT(host, 0);
    const bool created = host > 0 && wait_for_line(host, host_dir, "Created session \"A\"");
    EXPECT_TRUE(created) << read_text_file(host_dir + "/error.log");
    pid_t joiner = -1;
    // Only the joiner wins: the host was forked before.
    bat_win_at = join_bat_win;
    if (created)
        joiner = spawn(join_dir, false, offset, desync);
    bat_win_at = 0;
    if (joiner > 0)
        r.join_ret = wait_child_end(joiner);
    if (host > 0)
        r.host_ret = wait_child_end(host);
    r.host_trace = read_lines(host_dir + "/trace.txt");
    r.join_trace = read_lines(join_dir + "/trace.txt");
    r.host_log = read_text_file(host_dir + "/error.log");
    r.join_log = read_text_file(join_dir + "/error.log");
    r.dirs = {host_dir, join_dir};
    vanish = Vanish::None;
    turns_wanted = TURNS;
    return r;
}

// The children of a test: what is left of them when it ends, whatever its
// outcome, is continued and killed. Those waited for are left alone.
struct Children {
    std::vector<pid_t> Pids;
    pid_t add(pid_t pid)
    {
        if (pid > 0)
            Pids.push_back(pid);
        return pid;
    }
    void forget(pid_t pid) { std::erase(Pids, pid); }
    int wait(pid_t pid)
    {
        forget(pid);
        return wait_child_end(pid);
    }
    static void end(pid_t pid)
    {
        kill(pid, SIGCONT);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ~Children()
    {
        for (pid_t pid : Pids)
            end(pid);
    }
};

// An agent's place in a traced turn ("p1a0 x,y,z"); false when not there.
bool agent_place(const std::string &line, const char *agent, long *x, long *z)
{
    const size_t at = line.find(std::string(" ") + agent + " ");
    if (at == std::string::npos)
        return false;
    long y = 0;
    return std::sscanf(line.c_str() + at + std::strlen(agent) + 2, "%ld,%ld,%ld", x, &y, z) == 3;
}

// The whole game twice, meeting through the NETWORK page: the seed comes
// from the host's clock (the shuffled playable groups differ from run to
// run), and every turn of the 400 is the same on both machines, with both
// players' orders and the joiner's chat line. Whichever group the start
// dealt it, player 1 has its team, and its first agent walks to the point
// the joiner sent it to.
TEST(NetGame, TwoProcessesPlayOneMissionInLockStep)
{
    join_tries_world_map = true;
    NetRun r = play_two(0);
    join_tries_world_map = false;
    ASSERT_EQ(r.host_ret, 0) << r.host_log;
    ASSERT_EQ(r.join_ret, 0) << r.join_log;
    EXPECT_NE(r.join_log.find("Joined session \"A\" as player 1"), std::string::npos) << r.join_log;
    EXPECT_NE(r.host_log.find("Player \"B\" logged on"), std::string::npos) << r.host_log;
    ASSERT_EQ(r.host_trace.size(), TURNS);
    ASSERT_EQ(r.join_trace.size(), TURNS);
    for (size_t t = 0; t < TURNS; t++)
        ASSERT_EQ(r.host_trace[t], r.join_trace[t]) << "traced turn " << t + 1 << " differs";
    EXPECT_NE(r.host_trace.front().find(" mask 3"), std::string::npos) << "both players take part";
    // The joiner's F2 in the lobby opened no world map, and both machines
    // play the host's city (the turns above hold it).
    EXPECT_NE(r.join_log.find("test: the joiner pressed F2 in the lobby"), std::string::npos);
    EXPECT_EQ(r.join_log.find("test: the joiner's F2 opened the world map"), std::string::npos);
    EXPECT_NE(r.host_trace.front().find(" city 0 "), std::string::npos) << r.host_trace.front();
    // The chat line reached both message lines; the walks moved the agents.
    bool chat = false;
    for (const std::string &l : r.host_trace)
        chat = chat || l.find(" chat HI") != std::string::npos;
    EXPECT_TRUE(chat);
    const std::string first = r.host_trace.front(), last = r.host_trace.back();
    EXPECT_NE(first.substr(first.find(" p0a0 ")), last.substr(last.find(" p0a0 ")));
    for (const char *agent : {"p0a3", "p1a0", "p1a3"})
        EXPECT_NE(first.find(std::string(" ") + agent + " "), std::string::npos) << agent << " in " << first;
    long x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    ASSERT_TRUE(agent_place(r.host_trace[JOIN_WALK_TURN - 1], "p1a0", &x0, &z0)) << r.host_trace[JOIN_WALK_TURN - 1];
    ASSERT_TRUE(agent_place(last, "p1a0", &x1, &z1)) << last;
    const long to_x = ((x0 >> 8) - JOIN_WALK_WEST) << 8;
    EXPECT_LE(std::labs(x1 - to_x), 256L << 8) << "player 1's agent from x " << x0 << " to " << x1 << ", sent to " << to_x;
    EXPECT_LE(std::labs(z1 - z0), 256L << 8) << "player 1's agent from z " << z0 << " to " << z1;
    EXPECT_EQ(r.host_log.find("Not enough agents"), std::string::npos) << r.host_log;
    for (const std::string *log : {&r.host_log, &r.join_log}) {
        EXPECT_EQ(log->find(" CHECK ERROR "), std::string::npos) << *log;
        EXPECT_NE(log->find("AGENT_GOTO_GND_PT_ABS("), std::string::npos);
    }
}

// The trace index of the first turn after the mission restarted (its turn
// counter went back), 0 when it did not restart.
size_t restart_index(const std::vector<std::string> &trace)
{
    for (size_t i = 1; i < trace.size(); i++)
        if (std::stoul(trace[i].substr(5)) < std::stoul(trace[i - 1].substr(5)))
            return i;
    return 0;
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The joiner moves its first agent by one fine unit after turn 100: both
// machines see the checksums differ on the same turn, say so, restart the
// mission, and agree on every turn after that.
TEST(NetGame, DriftIsCaughtOnBothMachinesAndTheMissionRestarts)
{
    NetRun r = play_two(DESYNC_AT);
    ASSERT_EQ(r.host_ret, 0) << r.host_log;
    ASSERT_EQ(r.join_ret, 0) << r.join_log;
    ASSERT_EQ(r.host_trace.size(), TURNS);
    ASSERT_EQ(r.join_trace.size(), TURNS);
    EXPECT_EQ(count_of(r.host_log, " CHECK ERROR "), 1u) << r.host_log;
    EXPECT_EQ(count_of(r.join_log, " CHECK ERROR "), 1u) << r.join_log;
    const size_t host_restart = restart_index(r.host_trace), join_restart = restart_index(r.join_trace);
    EXPECT_EQ(host_restart, DESYNC_AT) << "the turn after the drift restarted";
    EXPECT_EQ(join_restart, host_restart) << "both machines restarted on the same turn";
    ASSERT_GT(host_restart, 0u);
    // The first line after the restart still holds the drifted turn's sums,
    // which differ; every other turn agrees.
    EXPECT_NE(r.host_trace[host_restart], r.join_trace[host_restart]);
    for (size_t t = 0; t < TURNS; t++) {
        if (t == host_restart)
            continue;
        ASSERT_EQ(r.host_trace[t], r.join_trace[t]) << "traced turn " << t + 1;
    }
    EXPECT_NE(r.host_trace[host_restart + 1].find("turn 2 "), std::string::npos) << r.host_trace[host_restart + 1];
    // The objectives start afresh: at the restart's first turn the bank under
    // test and the statuses are the first start's, though the first attempt
    // met some, and no count goes on from the attempt's.
    struct Objectives {
        std::vector<long> statuses, counts;
    };
    auto objectives_of = [](const std::string &line) {
        Objectives o;
        const size_t at = line.find(" objv ");
        if (at == std::string::npos)
            return o;
        std::istringstream in(line.substr(at + 6));
        long bank = 0;
        in >> bank;
        o.statuses.push_back(bank);
        std::string item;
        while (in >> item) {
            const size_t slash = item.find('/');
            o.statuses.push_back(std::stol(item.substr(0, slash)));
            o.counts.push_back(std::stol(item.substr(slash + 1)));
        }
        return o;
    };
    const Objectives first = objectives_of(r.host_trace[0]), attempt = objectives_of(r.host_trace[host_restart - 1]),
                     again = objectives_of(r.host_trace[host_restart]);
    ASSERT_FALSE(first.statuses.empty()) << r.host_trace[0];
    EXPECT_NE(attempt.statuses, first.statuses) << r.host_trace[host_restart - 1];
    EXPECT_EQ(again.statuses, first.statuses) << r.host_trace[host_restart];
    ASSERT_EQ(again.counts.size(), first.counts.size());
    for (size_t k = 0; k < again.counts.size(); k++)
        EXPECT_LE(again.counts[k], first.counts[k]) << "objective " << k << ": " << r.host_trace[host_restart];
}

// The number of the host's "wait pumps" line, -1 when there is none.
long wait_pumps_of(const std::vector<std::string> &trace)
{
    if (trace.empty() || trace.back().rfind("wait pumps ", 0) != 0)
        return -1;
    return std::stol(trace.back().substr(11));
}

// The joiner dies at turn 60 without a word. The host's exchange waits for
// it with the window alive, reports it timed out as ever and plays on alone.
TEST(NetGame, VanishedPeerIsReportedWhileTheWindowStaysAlive)
{
    NetRun r = play_two(0, Vanish::Report);
    EXPECT_EQ(r.join_ret, 128 + SIGKILL);
    ASSERT_EQ(r.host_ret, 0) << r.host_log;
    ASSERT_EQ(r.host_trace.size(), TURNS + 1) << r.host_log;
    EXPECT_GE(wait_pumps_of(r.host_trace), (long)WAIT_PUMPS_SEEN) << r.host_trace.back();
    EXPECT_EQ(r.host_trace.back().find("closed"), std::string::npos);
    EXPECT_NE(r.host_log.find("KRVN: ipx_exchange_packets: Player 1 timed out, dropped"), std::string::npos)
        << r.host_log;
    EXPECT_NE(r.host_log.find("KRVN: show_message:  Player >B< Has Timed Out"), std::string::npos) << r.host_log;
    EXPECT_NE(r.host_trace[VANISH_AT - 2].find(" mask 3"), std::string::npos) << r.host_trace[VANISH_AT - 2];
    EXPECT_NE(r.host_trace[TURNS - 1].find(" mask 1"), std::string::npos) << r.host_trace[TURNS - 1];
}

// The same vanished joiner, but the host's window is closed while its
// exchange waits: the game ends at once and cleanly, before any time-out.
TEST(NetGame, WindowClosedWhileWaitingForAVanishedPeerEndsTheGame)
{
    NetRun r = play_two(0, Vanish::Close);
    EXPECT_EQ(r.join_ret, 128 + SIGKILL);
    ASSERT_EQ(r.host_ret, 0) << r.host_log;
    ASSERT_FALSE(r.host_trace.empty()) << r.host_log;
    EXPECT_NE(r.host_trace.back().find(" closed"), std::string::npos) << r.host_trace.back();
    EXPECT_GE(wait_pumps_of(r.host_trace), (long)WAIT_PUMPS_SEEN) << r.host_trace.back();
    EXPECT_LT(r.host_trace.size(), TURNS);
    EXPECT_NE(r.host_log.find("KRVN: ipx_exchange_packets: Window closed while waiting for players"),
        std::string::npos) << r.host_log;
    EXPECT_EQ(r.host_log.find("timed out"), std::string::npos) << r.host_log;
    EXPECT_EQ(r.host_log.find(" CHECK ERROR "), std::string::npos) << r.host_log;
}

// The skin digits of a player's agents in a traced turn ("skins1 3124").
std::string skins_of(const std::string &line, int plyr)
{
    const std::string key = " skins" + std::to_string(plyr) + " ";
    const size_t at = line.find(key);
    return at == std::string::npos ? "" : line.substr(at + key.size(), 4);
}

// The turn of the joiner's win on the billboard, and the turns played.
constexpr size_t BAT_WIN_AT = 50;
constexpr size_t BAT_RUN_TURNS = 120;

// The joiner wins the billboard game in a network mission. Its reward goes
// out in the joiner's packet and both machines hand it out at one turn: a
// skin mod for each of player 1's agents, none for the host's, and every
// traced turn (checksum, seed, places and skins) the same on both.
TEST(NetGame, BillboardRewardSkinsTheWinnersAgentsOnBothMachinesAtOneTurn)
{
    NetRun r = play_two(0, Vanish::None, BAT_WIN_AT, BAT_RUN_TURNS);
    ASSERT_EQ(r.host_ret, 0) << r.host_log;
    ASSERT_EQ(r.join_ret, 0) << r.join_log;
    ASSERT_EQ(r.host_trace.size(), BAT_RUN_TURNS);
    ASSERT_EQ(r.join_trace.size(), BAT_RUN_TURNS);
    for (size_t t = 0; t < BAT_RUN_TURNS; t++)
        ASSERT_EQ(r.host_trace[t], r.join_trace[t]) << "traced turn " << t + 1 << " differs";
    const std::string host_skins = skins_of(r.host_trace.front(), 0);
    ASSERT_EQ(skins_of(r.host_trace.front(), 1), "0000") << r.host_trace.front();
    size_t skinned = 0;
    for (size_t t = 0; t < BAT_RUN_TURNS && skinned == 0; t++)
        if (skins_of(r.host_trace[t], 1) != "0000")
            skinned = t;
    ASSERT_GT(skinned, 0u) << "no reward handed out: " << r.host_trace.back();
    EXPECT_GE(skinned, BAT_WIN_AT) << "not before the win";
    EXPECT_LE(skinned, BAT_WIN_AT + 20) << "within some turns of the win";
    const std::string won = skins_of(r.host_trace[skinned], 1);
    EXPECT_EQ(won.find_first_not_of("1234"), std::string::npos) << "every agent of player 1: " << won;
    for (size_t t = 0; t < BAT_RUN_TURNS; t++) {
        EXPECT_EQ(skins_of(r.host_trace[t], 0), host_skins) << "the host's agents, turn " << t + 1;
        if (t > skinned) {
            EXPECT_EQ(skins_of(r.host_trace[t], 1), won) << "turn " << t + 1;
        }
    }
    for (const std::string *log : {&r.host_log, &r.join_log}) {
        EXPECT_EQ(count_of(*log, "process_packet: Player 1 packet BAT_REWARD("), 1u) << *log;
        const size_t order = log->find("process_packet: Player 1 packet BAT_REWARD(");
        const std::string order_line =
            order == std::string::npos ? "" : log->substr(order, log->find('\n', order) - order);
        EXPECT_NE(order_line.find("): action done"), std::string::npos) << order_line;
        EXPECT_EQ(log->find("process_packet: Player 0 packet BAT_REWARD("), std::string::npos) << *log;
        EXPECT_EQ(log->find(" CHECK ERROR "), std::string::npos) << *log;
    }
}

// The turns each machine of the three-machine run plays.
constexpr size_t SILENT_RUN_TURNS = 60;

// Three machines on the NETWORK page: B joins A's session, then C logs on
// and is stopped at once (SIGSTOP), as a machine that crashes right after
// its log-on. A waits for C no longer than its time-out allows, drops it
// with the usual line while B still waits for A, and the lobby goes on:
// A picks the city once C is gone, B's lobby shows it, and A and B play the
// mission in lock step.
TEST(NetGame, PeerSilentAfterItsLogOnIsDroppedAndTheLobbyGoesOn)
{
    NetRun r;
    const std::string host_dir = make_temp_dir("net_game_host"), join_dir = make_temp_dir("net_game_join"),
                      silent_dir = make_temp_dir("net_game_silent");
    r.dirs = {host_dir, join_dir, silent_dir};
    for (const std::string &d : r.dirs)
        ASSERT_EQ(fx_write_sample_installation(d), (int)fx_sample_installation_files().size());
    const s16 offset = own_ipx_offset();
    Children kids;
    turns_wanted = SILENT_RUN_TURNS;
    await_silent_drop = true;
    const pid_t host = kids.add(spawn(host_dir, true, offset, 0));
    await_silent_drop = false;
    const bool created = host > 0 && wait_for_line(host, host_dir, "Created session \"A\"");
    const pid_t joiner = created ? kids.add(spawn(join_dir, false, offset, 0)) : -1;
    const bool joined = joiner > 0 && wait_for_line(host, host_dir, "Player \"B\" logged on");
    const pid_t silent = joined ? kids.add(spawn(silent_dir, false, offset, 0, "C")) : -1;
    const bool silent_joined = silent > 0 && wait_for_line(silent, silent_dir, "Joined session \"A\" as player 2");
    if (silent_joined) {
        EXPECT_EQ(kill(silent, SIGSTOP), 0);
    }
    turns_wanted = TURNS;
    if (silent_joined) {
        r.join_ret = kids.wait(joiner);
        r.host_ret = kids.wait(host);
    }
    r.host_log = read_text_file(host_dir + "/error.log");
    r.join_log = read_text_file(join_dir + "/error.log");
    const std::string silent_log = read_text_file(silent_dir + "/error.log");
    ASSERT_TRUE(created) << r.host_log;
    ASSERT_TRUE(joined) << r.host_log << r.join_log;
    ASSERT_TRUE(silent_joined) << r.host_log << silent_log;
    r.host_trace = read_lines(host_dir + "/trace.txt");
    r.join_trace = read_lines(join_dir + "/trace.txt");
    EXPECT_EQ(r.host_ret, 0) << r.host_log;
    EXPECT_EQ(r.join_ret, 0) << r.join_log;
    EXPECT_NE(r.host_log.find("Player \"C\" logged on, 3 players"), std::string::npos) << r.host_log;
    const size_t dropped = r.host_log.find("KRVN: ipx_exchange_packets: Player 2 timed out, dropped");
    const size_t city = r.host_log.find("Lobby city 0 \"Northport\"");
    ASSERT_NE(dropped, std::string::npos) << r.host_log;
    ASSERT_NE(city, std::string::npos) << r.host_log;
    EXPECT_LT(dropped, city) << "the city was picked once C was gone";
    EXPECT_EQ(count_of(r.host_log, "timed out, dropped"), 1u) << "B was never dropped: " << r.host_log;
    EXPECT_NE(r.host_log.find("Player 2 left the session, the lobby goes on with 2 players"), std::string::npos)
        << r.host_log;
    EXPECT_EQ(r.join_log.find("No answer from host"), std::string::npos) << r.join_log;
    // Neither left its session nor came back to the lobby by a new one.
    EXPECT_EQ(count_of(r.host_log, "Created session"), 1u) << r.host_log;
    EXPECT_EQ(count_of(r.join_log, "Joined session"), 1u) << r.join_log;
    for (const std::string *log : {&r.host_log, &r.join_log}) {
        EXPECT_EQ(count_of(*log, "In the lobby of \"A\""), 1u) << *log;
        EXPECT_EQ(log->find("leaving the session"), std::string::npos) << *log;
    }
    EXPECT_NE(r.join_log.find("Lobby city 0 \"Northport\""), std::string::npos) << r.join_log;
    ASSERT_EQ(r.host_trace.size(), SILENT_RUN_TURNS) << r.host_log;
    ASSERT_EQ(r.join_trace.size(), SILENT_RUN_TURNS) << r.join_log;
    for (size_t t = 0; t < SILENT_RUN_TURNS; t++)
        ASSERT_EQ(r.host_trace[t], r.join_trace[t]) << "traced turn " << t + 1 << " differs";
    EXPECT_NE(r.host_trace.front().find(" mask 3"), std::string::npos) << r.host_trace.front();
}

// One machine alone on the network page: a run and its error.log.
std::pair<std::string, std::string> lone_run(s16 offset, Lone what)
{
    const std::string dir = make_temp_dir("net_game_lone");
    EXPECT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    const pid_t pid = fork();
    if (pid == 0)
        run_player(dir, true, offset, 0, what);
    const int ret = wait_child_end(pid);
    EXPECT_EQ(ret, 0);
    const std::vector<std::string> lines = read_lines(dir + "/trace.txt");
    std::pair<std::string, std::string> r{lines.empty() ? "" : lines[0], read_text_file(dir + "/error.log")};
    std::error_code ec;
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(dir, ec);
    return r;
}

// LOGON in the lobby (its way out) leaves the session: the page stays, the
// state is that before a network game, and the game runs on.
TEST(NetGame, LogonInTheLobbyLeavesTheSession)
{
    const auto [result, log] = lone_run(own_ipx_offset(), Lone::LeaveLobby);
    EXPECT_EQ(result, "page 7 state 6 session 0 service 1 alert 0 exit 0") << log;
    EXPECT_NE(log.find("Created session \"A\" as \"A\""), std::string::npos) << log;
    EXPECT_NE(log.find("do_net_groups_LOGON: Leaving the lobby of \"A\""), std::string::npos) << log;
}

// A service that cannot start (an IPX socket below 1024 has no UDP port)
// says so once, the alert box comes up (page 12) and the page offers the
// first serial port.
TEST(NetGame, ServiceThatCannotStartFallsBackToCom1WithTheAlert)
{
    const auto [result, log] = lone_run(-17000, Lone::ServiceFails);
    EXPECT_EQ(result, "page 12 state 6 session 0 service 2 alert 0 exit 0") << log;
    EXPECT_EQ(count_of(log, "net_service_restart: Failed on LqNetworkServiceStart"), 1u) << log;
}

} // namespace

::testing::Environment *const net_game_env = add_temp_dir_log_env("net_game");
