// A second start of a mission is a first start: for every sample mission the
// game's whole state (every global of the game's libraries, every row of the
// engine memory table where its array lies, and the walk meshes and mech data
// used where the map was loaded) some turns after a first start is compared
// byte by byte with the same turns after a restart by the restart key, after
// the mission was started again from the menus once abandoned and once
// failed, after the next part of a compound mission took over from another,
// and after the menus started it once another was abandoned. Each run is a
// forked child that starts the real game from a clean process.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign.h"
#include "cities.h"
#include "command.h"
#include "engincolr.h"
#include "engine_records.h"
#include "enginexpl.h"
#include "enginlght.h"
#include "control.h"
#include "felogin.h"
#include "feworld.h"
#include "fecryo.h"
#include "feequip.h"
#include "feresearch.h"
#include "feapp.h"
#include "femail.h"
#include "festorage.h"
#include "guiboxes.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "kv_process.h"
#include "level.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "lqscreen.h"
#include "map.h"
#include "memory_table.h"
#include "menus.h"
#include "mission.h"
#include "mission_end.h"
#include "femain.h"
#include "savegame.h"
#include "options.h"
#include "pathfind.h"
#include "sdl_push.h"
#include "state_dump.h"
#include "thing_process.h"
#include "world_check.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/personality.h>

namespace {

enum class Start {
    First,            // "-m 0,M": the mission's first start
    RestartKey,       // "-m 0,M", then the restart key
    MenusFirst,       // a campaign game: the menus start M
    MenusReplay,      // the menus start M, it is abandoned, the menus start it again
    MenusAfterFailed, // the menus start M, it fails, the menus start it again
    NextPart,         // the menus start another mission whose success hands over to M as its next part
    MenusAfterOther,  // the menus start another mission, it is abandoned, the menus start M
    ProgramStart,     // no mission: the state the program's start leaves, at the menus' first frame
    SaveForLoad,      // the menus: a player logs in, gathers a larger roster and saves in slot 1
    LoadFromMain,     // the menus: the main page's LOAD GAME, then the storage page's LOAD of slot 1
    LoadFromStorage,  // the menus: a player logs in, opens six briefs, sees the cryo page, then loads slot 1
                      // from the storage page
};

const char *start_name(Start s)
{
    switch (s) {
    case Start::First: return "first start";
    case Start::RestartKey: return "restart by the restart key";
    case Start::MenusFirst: return "first start from the menus";
    case Start::MenusReplay: return "start from the menus after it was abandoned";
    case Start::MenusAfterFailed: return "start from the menus after it failed";
    case Start::NextPart: return "start as the next part of another mission";
    case Start::MenusAfterOther: return "start from the menus after another mission";
    case Start::ProgramStart: return "program start";
    case Start::SaveForLoad: return "save";
    case Start::LoadFromMain: return "load from the main page";
    case Start::LoadFromStorage: return "load from the storage page";
    }
    return "?";
}

// The child's script.
Start kind;
u16 mission, other_mission;
u32 turns;            // the turn of the compared state
u32 first_turns;      // the turns the attempt before a second start plays
std::string dump_path;
int phase;            // 0 before the first start, 1 in the first attempt, 2 after the second start
u32 last_turn;
int hook_calls, menu_frames;
SDL_Keycode key_down;  // the key pressed in the last turn, released in this one
bool end_pending;  // the first attempt ends in this turn, before its world step
CryoAgents roster_before;  // the agents' roster as the menus first offered a mission
u16 roster_lines_before;   // and the cryo page's count of its rows
std::string program_start_path;  // the program start's dump, read by the poisoning
bool poisoned_once;
StateDump before_first_start;  // the state as the menus began the first start

[[noreturn]] void child_fail(const char *what)
{
    std::fprintf(stderr, "SECOND START CHILD FAILED: %s (phase %d, turn %u)\n", what, phase, (unsigned)gameturn);
    std::fflush(stderr);
    _exit(3);
}

// The city whose map the mission plays on; the one the world map's ACCEPT
// starts it in.
u8 city_of(u16 missi)
{
    for (u8 c = 0; c < num_cities && c < CITIES_MAX_COUNT; c++)
        if (cities[c].MapNo == mission_list[missi].MapNo)
            return c;
    child_fail("no city has the mission's map");
}

// The menus start a mission as a player's clicks reach them: the mission
// is open (it has a state slot, as the campaign gives an opened mission, or
// a part of a mission the part before it) and on offer in the open brief
// (as a delivered brief offers it), the world map highlights its city and
// its ACCEPT asks for the start, which the menu frame then makes.
void menus_offer_and_accept(u16 missi)
{
    if (login_name[0] == '\0') {
        std::strcpy(login_name, "NOVA");
        do_login_2();
    }
    if (find_mission_state_slot(missi) == 0)
        set_mission_state_using_state_slot(missi, 0);
    brief_store[0].Mission = (u8)missi;
    next_brief = std::max<u16>(next_brief, 1);
    open_brief = 1;
    activate_cities(1);
    screentype = ST_WORLDMAP;
    map_hl_city_id = city_of(missi);
    if (do_unkn2_ACCEPT(0) != 1 || start_into_mission != 1)
        child_fail("the world map's ACCEPT did not ask for the start");
}

// What the end of a mission abandoned from the pause screen runs.
void abandon_mission()
{
    init_level_3d(1);
    ingame.CurrentMissionState = (u16)-1;
    mission_over();
}

// The mission succeeds as a compound mission whose next part is `next`:
// the mission's end starts the next part at once.
void succeed_into_next_part(u16 next)
{
    Mission *p_missi = &mission_list[ingame.CurrentMission];
    p_missi->Flags |= MisF_ImmediateNextOnSuccess;
    p_missi->SuccessTrigger[0] = (u8)next;
    init_level_3d(1);
    ingame.CurrentMissionState = (u16)1;
    mission_over();
}

void dump_and_exit()
{
    if (!world_check_first_fault().empty())
        child_fail(("the thing world broke " + world_check_first_fault()).c_str());
    std::string why;
    if (!write_state_dump(dump_path, &why))
        child_fail(why.c_str());
    std::fprintf(stderr, "SECOND START CHILD DONE\n");
    std::fflush(stderr);
    _exit(0);
}

// The agents the saved game holds, more than the roster a log-on gives.
constexpr u8 SAVED_ROSTER = 20;

void log_on()
{
    std::strcpy(login_name, "NOVA");
    do_login_2();
}

// The steps of the loads' script, a step every eight menu frames.
enum LoadStep {
    LOAD_STEP_MORE_BRIEFS = 2,
    LOAD_STEP_FIRST_ENTER = 3,  // an Enter a step opens the six briefs one by one
    LOAD_STEP_CRYO = 9,
    LOAD_STEP_SYSTEM_MENU = 10,
    LOAD_STEP_STORAGE = 30,     // the system menu's STORAGE, once its buttons are open
    LOAD_STEP_SLOT = 40,        // the storage page's first row
    LOAD_STEP_LOAD = 45,        // LOAD: the main page's LOAD GAME, or the storage page's
    LOAD_STEP_CRYO_AFTER = 46,
    LOAD_STEP_DUMP = 48,
};

// The loads' script, a step every few menu frames: both loads come at the
// same frame and end on the cryo page some frames after it. Before its
// load, the storage page's run plays a game with more briefs, opened from
// the application bar, than the saved game holds.
void load_script()
{
    if (menu_entry_state != 1 || ++menu_frames % 8 != 0)
        return;
    const int step = menu_frames / 8;
    if (kind == Start::SaveForLoad) {
        log_on();
        cryo_agents.NumAgents = SAVED_ROSTER;
        ingame.Credits = 654321;
        char desc[SAVE_DESC_LEN] = "ROSTER";
        if (save_game_write(1, desc) != 0)
            child_fail("the game was not saved");
        dump_and_exit();
    }
    const bool storage = kind == Start::LoadFromStorage;
    if (storage && step == 1) {
        log_on();
    } else if (storage && step == LOAD_STEP_MORE_BRIEFS) {
        for (int i = 0; i < 5; i++)
            if (queue_up_new_mail(1, 1) == 0)
                child_fail("a brief was not queued");
    } else if (storage && step >= LOAD_STEP_FIRST_ENTER && step < LOAD_STEP_FIRST_ENTER + 6) {
        sdl_push::key(true, SDLK_RETURN, KMOD_NONE);
        key_down = SDLK_RETURN;
    } else if (storage && step == LOAD_STEP_CRYO) {
        if (next_brief != 6 || app_icons_first_brief == 0)
            child_fail("the six briefs were not opened from the bar");
        change_screen = 4;
        // What the player picked on the pages before the load.
        selected_weapon = 3;
        selected_mod = 2;
        selected_agent = 1;
        research_on_weapons = 0;
        research_selected_wep = 2;
        research_selected_mod = 4;
    } else if (storage && step == LOAD_STEP_SYSTEM_MENU) {
        change_screen = 1;
    } else if (storage && (step == LOAD_STEP_STORAGE || step == LOAD_STEP_STORAGE + 1)) {
        sdl_push::left_button_in_middle(sysmnu_buttons[SYSSCR_STORAGE - 1], step == LOAD_STEP_STORAGE);
    } else if (storage && (step == LOAD_STEP_SLOT || step == LOAD_STEP_SLOT + 1)) {
        if (screentype != ST_SYSMENU || game_system_screen != SYSSCR_STORAGE)
            child_fail("the system menu's STORAGE did not open the storage page");
        ScreenBox row{};
        row.X = storage_slots_box.X;
        row.Y = (s16)(storage_slots_box.Y + storage_slots_box.ScrollWindowOffset + 3);
        row.Width = 200;
        row.Height = STORAGE_ROW_HEIGHT;
        sdl_push::left_button_in_middle(row, step == LOAD_STEP_SLOT);
    } else if (step == LOAD_STEP_LOAD) {
        if (kind == Start::LoadFromMain) {
            goto_savegame();
            save_slot = 1;
        }
        if (save_slot != 1)
            child_fail("slot 1 was not chosen");
        // LOAD's action, as its button runs it.
        if (storage_LOAD_button.CallBackFn(0) != 1 || cryo_agents.NumAgents != SAVED_ROSTER)
            child_fail("slot 1 was not loaded");
    } else if (step == LOAD_STEP_CRYO_AFTER) {
        change_screen = 4;
    } else if (step == LOAD_STEP_DUMP) {
        dump_and_exit();
    }
}

// Once a turn (menu frames too), in place of the loop's wait.
void turn_hook(s64)
{
    if (++hook_calls > 6000)
        child_fail("the script did not reach its end");
    if (key_down != 0) {
        sdl_push::key(false, key_down, KMOD_NONE);
        key_down = 0;
    }
    if (ingame.DisplayMode == DpM_MENUS) {
        menu_frames++;
        if (kind == Start::ProgramStart)
            dump_and_exit();
        if (kind == Start::SaveForLoad || kind == Start::LoadFromMain || kind == Start::LoadFromStorage) {
            load_script();
            return;
        }
        // The menus are entered (first entry, or the return from a mission)
        // and shown for a few frames before the player's clicks.
        if (menu_entry_state != 1 || menu_frames < 8 || start_into_mission)
            return;
        menu_frames = 0;
        if (phase == 0) {
            menus_offer_and_accept(
                kind == Start::MenusFirst || kind == Start::MenusReplay || kind == Start::MenusAfterFailed ? mission
                                                                                                           : other_mission);
            roster_before = cryo_agents;
            roster_lines_before = cryo_agent_list_box.Lines;
        } else if (phase == 1) {
            // The roster took the agents back as the attempt left them, with
            // what they picked up and without those who died: the campaign
            // keeps that. The mission is started again with the roster it
            // had, so that what is compared is the level's own state.
            cryo_agents = roster_before;
            players_sync_from_cryo();
            cryo_agent_list_box_set_count(roster_lines_before);
            menus_offer_and_accept(mission);
        }
        return;
    }
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    if (phase == 0) {
        phase = (kind == Start::First || kind == Start::MenusFirst) ? 2 : 1;
        last_turn = gameturn;
        return;
    }
    if (phase == 1) {
        if (gameturn < last_turn) {
            phase = 2;
        } else if (gameturn == first_turns) {
            if (kind == Start::RestartKey) {
                sdl_push::key(true, SDLK_r, KMOD_NONE);
                key_down = SDLK_r;
            } else if (kind == Start::MenusAfterFailed) {
                // The level forces a failure: the turn's mission test fails
                // the mission, and the player leaves its end screen with the
                // escape key.
                mission_result = 255;
            } else {
                end_pending = true;
            }
        } else if (kind == Start::MenusAfterFailed && gameturn == first_turns + 2) {
            sdl_push::key(true, SDLK_ESCAPE, KMOD_NONE);
            key_down = SDLK_ESCAPE;
        } else if (gameturn > first_turns + 6) {
            child_fail("the second start did not come");
        }
        last_turn = gameturn;
        if (phase == 1)
            return;
    }
    if (phase == 2 && gameturn >= turns) {
        if (ingame.CurrentMission != mission)
            child_fail("another mission is in play");
        dump_and_exit();
    }
}

// The turn's world step. A mission's end runs in the turn's input step,
// before the world step, which a new mission's first turn then takes.
void world_step()
{
    if (end_pending) {
        end_pending = false;
        if (kind == Start::NextPart)
            succeed_into_next_part(mission);
        else
            abandon_mission();
        if (ingame.DisplayMode != DpM_ENGINEPLY)
            return;
    }
    checked_world_turn();
}

bool poisoned_global(const StateRegion &r, size_t at);

// Just before the second start, every global that the start must set again
// is changed: one the start keeps shows in the compared state whether or
// not the attempt before wrote it.
// What the program's start and the menus set is what the state held as the
// first start began: for a start from the menus, as the menus began it; for
// one from the command line, the program start's (a run that opened the
// menus instead).
void poison_before_the_second_start()
{
    std::string why;
    if (phase == 0 && before_first_start.empty()) {
        if (!take_state_dump(&before_first_start, &why))
            child_fail(why.c_str());
        return;
    }
    if (phase != 1 || poisoned_once)
        return;
    poisoned_once = true;
    const std::vector<StateRegion> regions = game_state_regions(&why);
    if (regions.empty())
        child_fail(why.c_str());
    if (before_first_start.empty() && !read_state_dump(program_start_path, &before_first_start))
        child_fail("no dump of the program start");
    if (poison_state(regions, before_first_start, poisoned_global) == 0)
        child_fail("nothing was poisoned");
}

// A start from the menus takes its seed first of all, and the restart key
// and the next part of a mission come through the restart.
u32 fixed_time_seed()
{
    poison_before_the_second_start();
    return LQ_SEED_INITIAL;
}

void poisoning_restart(u16 missi)
{
    poison_before_the_second_start();
    mission_calls_default.restart_back_into_mission(missi);
}

// A child that crashes (a poisoned global read before its start set it)
// names where: the frames' addresses go to the test's output.
void crash_report(int sig)
{
    void *frames[32];
    const int n = backtrace(frames, 32);
    char line[96];
    const int len = std::snprintf(line, sizeof line, "SECOND START CHILD CRASHED: signal %d (phase %d)\n", sig, phase);
    (void)!write(2, line, (size_t)len);
    backtrace_symbols_fd(frames, n, 2);
    _exit(4);
}

[[noreturn]] void run_child(
    const std::string &dir, Start k, u16 missi, u16 other, u32 t, u32 first_t, const std::string &out)
{
    kind = k;
    mission = missi;
    other_mission = other;
    turns = t;
    first_turns = first_t;
    dump_path = out;
    program_start_path = dir + "/state_program_start.bin";
    signal(SIGSEGV, crash_report);
    signal(SIGBUS, crash_report);
    signal(SIGFPE, crash_report);
    enter_installation(dir);
    game_sleep_until = turn_hook;
    game_turn_world = world_step;
    mission_calls.restart_back_into_mission = poisoning_restart;
    // A start from the menus seeds from the time of day: every run here
    // gets the fixed seed that a restart takes.
    game_time_of_day_seed = fixed_time_seed;
    if (k == Start::First || k == Start::RestartKey)
        run_game_main({"korvath", "-W", "-q", "-m", "0," + std::to_string(missi)});
    else if (k == Start::ProgramStart)
        run_game_main({"korvath", "-W", "-q", "-m", "0,0"});
    else
        run_game_main({"korvath", "-W", "-q"});
    child_fail("the game ended before the compared turn");
}

std::string install_dir;

class SecondStart : public ::testing::Test {
public:
protected:
    static void SetUpTestSuite()
    {
        // A child runs the test program again: it finds the installation
        // its parent wrote.
        if (const char *dir = std::getenv("KV_SECOND_START_INSTALL")) {
            install_dir = dir;
            child = true;
            return;
        }
        install_dir = make_temp_dir("second_start");
        ASSERT_EQ(fx_write_sample_installation(install_dir), (int)fx_sample_installation_files().size());
        setenv("KV_SECOND_START_INSTALL", install_dir.c_str(), 1);
        // Every child is a program started afresh without address
        // randomisation: a pointer the game keeps then has the same value
        // in two runs that made the same allocations.
        personality(personality(0xFFFFFFFF) | ADDR_NO_RANDOMIZE);
    }
    static void TearDownTestSuite()
    {
        if (child)
            return;
        std::filesystem::remove_all(install_dir);
        // A repeat of the suite in this process writes its own installation.
        unsetenv("KV_SECOND_START_INSTALL");
    }
public:
    static bool child;
};

bool SecondStart::child;

StateDump run_and_dump(Start k, u16 missi, u16 other, u32 t, u32 first_t = 0)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StateDump d;
    // The child runs the test again up to this point: the path is the same there.
    const std::string out = k == Start::ProgramStart
        ? install_dir + "/state_program_start.bin"
        : install_dir + "/state_" + std::to_string(missi) + "_" + std::to_string((int)k) + ".bin";
    EXPECT_EXIT(run_child(install_dir, k, missi, other, t, first_t != 0 ? first_t : t, out),
        ::testing::ExitedWithCode(0),
        "SECOND START CHILD DONE")
        << start_name(k) << " of mission " << missi;
    // A child runs the test up to its own run: the runs before it are not its.
    if (SecondStart::child)
        return d;
    EXPECT_TRUE(read_state_dump(out, &d)) << "the dump of the " << start_name(k);
    // The program start's dump stays for the poisoning of the second starts.
    if (k != Start::ProgramStart)
        std::filesystem::remove(out);
    return d;
}

// What differs between two runs by nature, whatever the start: the name
// (as the dump shows it) and why. Two first starts of each mission may
// differ in these only.
struct Masked {
    const char *name;
    const char *why;
};
const Masked differs_by_nature[] = {
    {"ingame.MissionStartClock", "the clock reading at the level start"},
    {"last_loop_time", "the clock reading of the turn's pacing"},
    {"lastapitimerms", "the sound library's clock reading"},
    {"lqtime.cpp:(anonymous namespace)::lqi_clock_start", "the clock reading at program start"},
    {"msssys.cpp:(anonymous namespace)::tmcount_start", "the sound timers' clock reading at their start"},
    {"timer_cb_elapsed_times", "the sound timers' clock readings"},
    {"lqWindow", "a pointer into SDL's heap, which its threads share"},
    {"lqDrawSurface", "a pointer into SDL's heap, which its threads share"},
    {"lqScreenSurface", "a pointer into SDL's heap, which its threads share"},
    {"lqscreen.cpp:lqPresentedSurface", "a pointer into SDL's heap, which its threads share"},
    {"oal_sound_device", "a pointer into OpenAL's heap, which its mixing thread shares"},
    {"pointerHandler", "pointers into SDL's heap, which its threads share"},
    {"sound_free_buffers", "the buffers the audio thread has given back, in the order it played them"},
    {"sound_music_stream", "the music stream as far as the audio thread has read it"},
    {"oggvorbis.cpp:ogg_vorbis_stream_update(OggVorbisStream*)::pcm", "the last block the audio thread decoded"},
    {"sample_id", "the sample slots as the audio thread plays and ends their samples"},
    {"sample_copy_count", "the samples playing as the audio thread ends them"},
    {"sound_free_buffer_count", "the buffers the audio thread has given back"},
    {"AIL_error", "the sound library's last error text, which a call meets as the audio thread left the device"},
    // A movie played on the way (after the mission before, or as the game
    // ended) leaves the movie player's state.
    {"smack_av", "the movie decoder's entry points, opened at the first movie"},
    {"smack_av.cpp:(anonymous namespace)::av_libs", "the movie decoder's libraries, opened at the first movie"},
    {"smack_av.cpp:(anonymous namespace)::av_state", "the movie decoder's libraries, opened at the first movie"},
    {"qvsmack.cpp:(anonymous namespace)::smack_palette", "the last movie's palette"},
    {"SmackMSSDigDriver", "the movie's sound driver"},
    {"SmackTimerSetupAddr", "the movie's timer hooks"},
    {"SmackTimerReadAddr", "the movie's timer hooks"},
    {"SmackTimerDoneAddr", "the movie's timer hooks"},
    {"LowSoundOpenAddr", "the movie's sound hooks"},
    {"LowSoundCloseAddr", "the movie's sound hooks"},
    {"LowSoundPlayedAddr", "the movie's sound hooks"},
    {"LowSoundCheckAddr", "the movie's sound hooks"},
    {"LowSoundPurgeAddr", "the movie's sound hooks"},
    {"LowSoundOffAddr", "the movie's sound hooks"},
    {"LowSoundVolPanAddr", "the movie's sound hooks"},
    {"MSSSpeed", "the sound timers' rate the movie's sound set"},
    {"MSSTimerPeriod", "the sound timers' rate the movie's sound set"},
    {"mss_i_count", "the sound timers' interrupt count while the movie played"},
};

// What differs where a second start comes within a turn. A restart by the
// key keeps the camera where the player had it (only a mission entered
// afresh puts it at its start), and it comes in the turn's input step, after
// that turn's frame, view step and danger count, where a start from the
// command line comes before the first turn: those run once fewer. The next
// part of a mission starts in the turn's mission-end step, after the whole
// input step (view step, danger count and mission test), which a start from
// the menus, made in the turn's drawing, still gets: its camera runs a step
// behind, and what the mission test counts a turn behind. Only these starts
// are allowed these.
const Masked restart_and_next_part_only[] = {
    {"engn_xc", "the camera's place"},
    {"engn_zc", "the camera's place"},
    {"engn_x_vel", "the camera's slide"},
    {"engn_z_vel", "the camera's slide"},
    {"mouse_map_x", "the map point under the pointer"},
    {"mouse_map_z", "the map point under the pointer"},
    {"word_19CC64", "the render origin, taken from the camera's place"},
    {"word_19CC66", "the render origin, taken from the camera's place"},
    {"temp_light_links", "the lights of shots and flames are lit only within the camera's reach"},
    {"temp_light_marks", "the lights of shots and flames are lit only within the camera's reach"},
    {"unkn_full_lights", "the lights of shots and flames are lit only within the camera's reach"},
    {"ingame.Scanner", "the scanner's centre follows the camera, and the next part's blips count a turn behind"},
    {"game.cpp:danger_music_turns", "the danger music counts its turns in the input step"},
};
const Masked restart_only[] = {
    {"scrollinfo_pos", "the ticker moves once a frame"},
};
const Masked next_part_only[] = {
    {"mission.cpp:(anonymous namespace)::beep_counter", "the proximity beep counts in the mission test"},
    {"mem_game:used_objectives", "a timer objective counts in the mission test"},
    {"SCANNER_bbpoint", "the blips' rings grow with their counts, which the mission test moves on"},
    {"SCANNER_arcpoint", "the blips' rings grow with their counts, which the mission test moves on"},
};

// What the last frame drew and nothing in the world reads: it follows the
// camera, and its flicker and sparks come from the view's own generators,
// which no start reseeds (the lists are compared up to their counts, below).
const Masked drawn_by_the_frame[] = {
    {"mem_game:draw_list", "the frame's draw list"},
    {"mem_game:screen_point_pool", "the frame's points"},
    {"mem_game:sort_sprites", "the frame's sprites"},
    {"mem_game:sort_lines", "the frame's lines"},
    {"mem_game:floor_tiles", "the frame's floor tiles"},
    {"mem_game:special_obj_faces3", "the frame's special faces"},
    {"mem_game:special_obj_faces4", "the frame's shadows and beams"},
    {"mem_game:textures", "the frame's shadow textures after the map's floor textures"},
    {"xsteps_array", "the frame's row steps"},
    {"alpha_xsteps_array", "the frame's row steps"},
    {"alpha_ysteps_array", "the frame's row steps"},
    {"dword_176CE0", "the frame's row steps"},
    {"dword_176CE4", "the frame's row steps"},
    {"stat_drawlist_faces", "the count of faces the frame listed"},
    {"stat_drawexec_faces", "the count of faces the frame drew"},
    {"tngobjdrw.cpp:(anonymous namespace)::mech_parts_depth", "the depth of the last mech the frame drew"},
    {"render_alpha", "the fade table of the last face the frame drew"},
    {"lqSpriteReMapPtr", "the colour table of the last sprite the frame drew"},
    {"lqRaster", "the rows of the last polygon the frame drew"},
    {"enginapp.cpp:(anonymous namespace)::styled_text", "the style of the last styled text drawn; each sets its own"},
    {"enginapp.cpp:(anonymous namespace)::styled_any", "the rows of the last styled text drawn; each sets its own"},
    {"enginapp.cpp:(anonymous namespace)::styled_first_y", "the rows of the last styled text drawn; each sets its own"},
    {"enginapp.cpp:(anonymous namespace)::styled_last_y", "the rows of the last styled text drawn; each sets its own"},
    {"enginapp.cpp:(anonymous namespace)::styled_line_height",
        "the rows of the last styled text drawn; each sets its own"},
    {"prevpt1_x", "the end of the last slice the frame drew"},
    {"prevpt1_y", "the end of the last slice the frame drew"},
    {"prevpt2_x", "the end of the last slice the frame drew"},
    {"prevpt2_y", "the end of the last slice the frame drew"},
};

// Work areas: set up by each use before it reads them. Between two uses
// they hold the last use's work, which nothing reads.
const Masked work_areas[] = {
    {"tree_dad", "the route search's tree"},
    {"tree_val", "the route search's tree"},
    {"heap", "the route search's open list"},
    {"heap_end", "the route search's open list"},
    {"tree_Ax8", "the route search's ends"},
    {"tree_Ay8", "the route search's ends"},
    {"tree_Bx8", "the route search's ends"},
    {"tree_By8", "the route search's ends"},
    {"tree_route", "the route search's corridor"},
    {"route_bak", "the route search's corridor"},
    {"fwd_path", "the route search's waypoints"},
    {"g_nav_data", "the route search's waypoints"},
    {"g_fat_data", "the route search's waypoints"},
    {"thing_on_face", "the pointer's pick works out a height on it, which nothing reads"},
    {"hud_target.cpp:target_is_face", "what lies under the pointer: whether the accepted target is a face's number"},
    {"mission_status_text", "the banner of a mission's end, written each time it is shown"},
    {"netgame_agent_pos_x", "the agents' start places: a network level start writes every slot before it reads them, "
                            "a level outside a network game writes its own agents' and reads none"},
    {"netgame_agent_pos_z", "the agents' start places: a network level start writes every slot before it reads them, "
                            "a level outside a network game writes its own agents' and reads none"},
};

// What a second start keeps on purpose, and why.
const Masked kept_on_purpose[] = {
    // Counters that run from program start.
    {"drawturn", "the count of drawn frames runs from program start"},
    {"engindrw.cpp:(anonymous namespace)::things_drawn_turn", "buildings are stamped with the count of drawn frames"},
    {"lqscreen.cpp:lqPresentCount", "the count of frames shown runs from program start"},
    {"unkn_changing_color_counter1", "the changing colours run on the count of frames"},
    {"target_old_frameno", "the target-health animation runs on from its first start"},
    {"routeTags", "route search marks are generations: a search reads only marks of its own"},
    {"tag_current", "the route search generation runs on from program start"},
    {"dword_152E4C", "the explosion flicker generator is never reseeded"},
    {"dword_176CAC", "the flickers pending from the explosion flicker generator"},
    {"dword_176CB0", "the sparks pending on a burning vehicle, drawn from the view's own generator, never reseeded"},
    // The billboards' movie is picked at each start from the view's own
    // generator, which no start reseeds: a start may show another.
    {"billboard_anim_no", "the billboards' movie"},
    {"animations", "the billboards' movie player"},
    {"anim_palette", "the billboards' movie's palette"},
    {"memory_table.cpp:scratch_buf1_mem", "the billboards' movie as read and decoded"},
    {"lqmemory.cpp:(anonymous namespace)::lqi_block_fresh",
        "how far each memory block was ever handed out runs from program start, so that clearing skips untouched "
        "pages"},
    {"error_log", "the error log's place in its file"},
    {"lqini.cpp:(anonymous namespace)::ini_parse_serial", "the count of .ini files read runs from program start"},
    {"lqini.cpp:(anonymous namespace)::ini_notes", "the count of .ini files read runs from program start"},
};

// Kept by the way a second start is reached: the restart key's press, and
// the campaign's records and pages a player goes through between missions.
const Masked kept_on_the_way[] = {
    {"ingame.MissionsEndedCount", "the campaign counts the missions ended"},
    {"players.MissionAgentMask", "the agents the player sends on the mission, chosen in the menus"},
    {"players.DoubleMode", "the count of local users the player chose"},
    {"players.AgentWeapons", "the agents' weapons, which the campaign keeps and the equipment page changes"},
    {"players.AgentMods", "the agents' cyber-mods, which the campaign keeps and the equipment page changes"},
    {"players.AgentFourPacks", "the agents' four-packs, which the campaign keeps and the equipment page changes"},
    {"buffered_keys", "the restart key's press is in the typed keys"},
    {"buffered_keys_write_index", "the restart key's press is in the typed keys"},
    {"mission_list", "the campaign's record of its missions"},
    {"lvobjctv.cpp:(anonymous namespace)::used_objective_refs",
        "the campaign's objectives as read, which every start binds from, and what their last binding left"},
    {"mission_status", "the campaign's record of mission outcomes"},
    {"mission_open", "the campaign's open missions"},
    {"cities", "the campaign's cities and what they offer"},
    {"global_date", "the campaign's date moves on with each mission"},
    {"research", "research moves on with the days a mission took"},
    {"new_mail", "the mail a mission's end brought"},
    {"newmail_store", "the mail a mission's end brought"},
    {"old_mission_brief", "the brief the menus had open"},
    {"map_hl_city_id", "the city the world map highlighted for the mission the player accepted"},
    {"unread_email_icon_frame", "the mail icon's animation"},
    {"lqSeed_ps", "the menus' own generator"},
    {"reload_menu_flags", "the menus' reload after a mission's end"},
    {"menus.cpp:mouse_sprite_animate()::frame", "the menus' pointer animation"},
    {"options_title_text", "the title of the page the player went through"},
    {"heading_box", "the opening of the page the player went through"},
    {"unkn13_SYSTEM_button", "the opening of the page the player went through"},
    {"brief_mission_text_box", "the opening of the page the player went through"},
    {"brief_netscan_box", "the opening of the page the player went through"},
    {"febrief.cpp:brief_NETSCAN_COST_box", "the opening of the page the player went through"},
    {"main_load_button", "the opening of the page the player went through"},
    {"main_login_button", "the opening of the page the player went through"},
    {"main_quit_button", "the opening of the page the player went through"},
    {"net_groups_box", "the opening of the page the player went through"},
    {"net_users_box", "the opening of the page the player went through"},
};

bool masked(const std::string &name, const Masked *list, size_t n)
{
    for (size_t k = 0; k < n; k++)
        if (name == list[k].name)
            return true;
    return false;
}

template <size_t N>
bool in(const std::string &name, const Masked (&list)[N])
{
    return masked(name, list, N);
}

// What the poisoning before a second start leaves alone, besides the lists
// above (what differs by nature, what the frame draws, the work areas and
// what is kept on purpose or on the way, none of which a start sets again)
// and besides the pointers and what the program's start set and no play
// changed (`poison_state`).
//
// The platform, sound and movie libraries: the screen, input, files,
// memory blocks, timers, the sound device and its samples, the movie
// player. The program's start opens them once; no level start touches them.
const char *const libraries_not_poisoned[] = {"qvlibrary_general", "qvlibrary_sdl2", "qvsoundlib", "qvsmacklib"};
// The menus' pages (a start reads what the player chose there; a page sets
// its own state as it is entered, which the comparison of starts from the
// menus checks), and the program's start-up, options, files and movies.
const char *const sources_not_poisoned[] = {"feapp.cpp", "feblokey.cpp", "febrief.cpp", "fechart.cpp",
    "fecontrols.cpp", "fecryo.cpp", "fedebrief.cpp", "feequip.cpp", "felogin.cpp", "femail.cpp", "femain.cpp",
    "fenet.cpp", "fenetlobby.cpp", "feoptions.cpp", "fepause.cpp", "feresearch.cpp", "festorage.cpp", "fetext.cpp",
    "feworld.cpp", "guiboxes.cpp", "menus.cpp", "purpldrw.cpp", "purpldrwlst.cpp", "confini.cpp", "dirs.cpp",
    "display.cpp", "dos.cpp", "game_options.cpp", "options.cpp", "user_settings.cpp", "main.cpp", "linksmk.cpp",
    "movies.cpp", "wadfile.cpp", "memory_table.cpp", "savegame.cpp", "outro.cpp", "outro_text.cpp",
    // The sprite sets the program's start and the pages load.
    "game_sprts.cpp",
    // The sound heap and its bank of samples, set up with the sound device.
    "sound.cpp"};
// Globals of the game that a start takes as they are, and why.
const Masked not_poisoned[] = {
    {"in_network_game", "the kind of game the player chose"},
    {"is_single_game", "the kind of game the command line chose"},
    {"exit_game", "the program's end"},
    {"cmdln_colour_tables", "the command line's"},
    {"cmdln_param_bcg", "the command line's"},
    {"debug_mesh_dump", "the command line's"},
    {"game.cpp:game_startup_failed", "the program's own failure, which ends it"},
    {"game.cpp:game_input_failed", "the program's own failure, which ends it"},
    {"game.cpp:game_failed_at_once", "the program's own failure, which ends it"},
    {"packet_rec_use_levelno", "the recording the command line asked for"},
    {"packet_record.cpp:rec_fname", "the recording the command line asked for"},
    {"packet_record.cpp:read_pos", "the recording the command line asked for"},
    {"packet_record.cpp:read_len", "the recording the command line asked for"},
    {"packet_record.cpp:kept_seed_valid", "the recording the command line asked for"},
    {"packet_record.cpp:kept_seed", "the recording the command line asked for"},
    {"packet_record.cpp:kept_game_mode", "the recording the command line asked for"},
    {"ctl_joystick_type", "the controls found at the program's start"},
    {"ctl_joystick_types_available", "the controls found at the program's start"},
    {"buffered_keys_read_index", "the typed keys"},
    {"render_faces_flags", "follows a held key in the outline view, which sets it each turn; no other view reads it"},
    {"data_1c8428", "a render value the program's start sets"},
    {"unkn_flags_01", "the fly-by switch, set only while the fly-by draws"},
    {"bang.cpp:(anonymous namespace)::bang_detail_set", "the explosion detail the player last chose"},
    // The network session, which lasts through its missions.
    {"local_player_no", "the network session's"},
    {"net_host_player_no", "the network session's"},
    {"net_players_num", "the network session's"},
    {"net_service_started", "the network session's"},
    {"net_player_chat", "the network session's"},
    {"net_player_chat_plyr", "the network session's"},
    {"net_player_names", "the network session's"},
    {"byte_1C6D4A", "the network session's"},
    {"modem_is_configured", "the network session's"},
    {"net_default_context", "the network session's"},
    {"net_cable.cpp:vl", "the network session's"},
    {"net_game_play_flags", "the network game's rules"},
    // The campaign's records and rules, which a start reads as they are.
    {"mission_state", "the campaign's"},
    {"campaigns", "the campaign's"},
    {"next_mission", "the campaign's"},
    {"num_cities", "the campaign's"},
    {"mission_strings_len", "the campaign's"},
    {"cryo_agents", "the campaign's"},
    {"netscan_objectives_count", "the campaign's"},
    {"mission_netscan_objectives", "the campaign's"},
    {"next_mission_netscan_objective", "the campaign's"},
    {"research_curr_wep_date", "the campaign's"},
    {"research_curr_mod_date", "the campaign's"},
    {"scientist_lost_reason", "the campaign's"},
    {"calendar.cpp:calendar_tick", "the campaign's"},
    {"research_progress_rtc_minutes", "the campaign's rules"},
    {"persuaded_person_weapons_sell_cost_permil", "the campaign's rules"},
    {"hud_show_target_health", "the campaign's rules"},
    {"playable_agents", "the agents the player takes into the mission"},
    {"mouser", "the local user the player gave the mouse"},
    // A fault is logged once in the program's life.
    {"enginapp.cpp:(anonymous namespace)::low_trans_table_given(unsigned char const*, char const*)::logged",
        "a fault is logged once"},
    {"engindrw.cpp:(anonymous namespace)::logged_no_page1", "a fault is logged once"},
    {"enginface.cpp:(anonymous namespace)::logged_missing_pages", "a fault is logged once"},
    {"enginface.cpp:(anonymous namespace)::logged_missing_scratch", "a fault is logged once"},
    {"enginobjt.cpp:(anonymous namespace)::bad_object_lines", "a fault is logged once"},
    {"enginshadw.cpp:(anonymous namespace)::logged_bad_shadow", "a fault is logged once"},
    {"enginshadw.cpp:(anonymous namespace)::logged_no_page", "a fault is logged once"},
    {"enginshadw.cpp:(anonymous namespace)::logged_no_texture", "a fault is logged once"},
    {"people.cpp:(anonymous namespace)::person_faults_logged", "a fault is logged once"},
    {"research.cpp:(anonymous namespace)::faults_logged", "a fault is logged once"},
    {"tngobjdrw.cpp:(anonymous namespace)::fault_lines", "a fault is logged once"},
    {"tngpersdrw.cpp:(anonymous namespace)::logged_frame_entry", "a fault is logged once"},
    {"tngpersdrw.cpp:(anonymous namespace)::logged_subtype_brightness", "a fault is logged once"},
    {"tngpersdrw.cpp:(anonymous namespace)::logged_subtype_shpak", "a fault is logged once"},
    {"vehmech.cpp:(anonymous namespace)::mech_logged_block", "a fault is logged once"},
    {"vehmech.cpp:(anonymous namespace)::mech_logged_owner", "a fault is logged once"},
    // Set by each use before it is read (what the work areas above are too).
    {"word_1DC7A0", "the debug panel's scroll, set as the panel opens"},
    {"word_1DC7A2", "the debug panel's line count, set as it draws"},
    {"dword_1DC7A4", "the thing the debug panel shows, picked as it opens"},
    {"my_font_flags", "the text style; each text sets its own"},
    {"byte_197160", "the text line spacing; each text sets its own"},
    {"enginapp.cpp:(anonymous namespace)::styled_flash_timer", "the flash of the styled text drawn; each sets its own"},
    {"word_1AA662", "the end of the last beam slice drawn"},
    {"word_1AA664", "the end of the last beam slice drawn"},
    {"mouse_over_unkn2_tng", "the agent under the pointer, taken and cleared once a frame"},
    {"mouse_over_unkn2_x", "the agent under the pointer, taken and cleared once a frame"},
    {"mouse_over_unkn2_y", "the agent under the pointer, taken and cleared once a frame"},
    {"expl_unkn_cor_x", "the centre of the explosion being worked out"},
    {"expl_unkn_cor_z", "the centre of the explosion being worked out"},
    {"unkn01_pos_x", "the station countdown's place, set as the countdown starts (the level start stops it)"},
    {"unkn01_pos_y", "the station countdown's place, set as the countdown starts (the level start stops it)"},
    {"laser_beam_traces", "the count of the laser's traces, from 0 at each shot"},
    {"find_a_target_dist", "the last target search's distance, which nothing reads"},
    {"dword_1AA3A4", "the out-values of a route test"},
    {"dword_1AA3A8", "the out-values of a route test"},
    {"dword_1AA3AC", "the out-values of a route test"},
    {"dword_1AA3B0", "the out-values of a route test"},
    {"thin_wall_x1", "the wall the walk-mesh test met last"},
    {"thin_wall_y1", "the wall the walk-mesh test met last"},
    {"thin_wall_x2", "the wall the walk-mesh test met last"},
    {"thin_wall_y2", "the wall the walk-mesh test met last"},
    {"ixE", "the walk-mesh clip list's count, set by each clip"},
    {"fringe_x1", "the bounds of the walk-mesh build's fringe, set by each build"},
    {"fringe_x2", "the bounds of the walk-mesh build's fringe, set by each build"},
    {"fringe_y1", "the bounds of the walk-mesh build's fringe, set by each build"},
    {"fringe_y2", "the bounds of the walk-mesh build's fringe, set by each build"},
    {"mapgen.cpp:(anonymous namespace)::vect_cells_held", "held only while a map build runs"},
    {"mapgen.cpp:(anonymous namespace)::building_cells_held", "held only while a map build runs"},
    {"packet_input.cpp:chain_seen", "the marks of a map cell walk, generations of `chain_walk_id`"},
    {"packet_input.cpp:chain_walk_id", "the map cell walk generation runs on from program start"},
    {"packet_input.cpp:station_walks_cut", "a count of cut walks, logged"},
    {"packet_input.cpp:mapwho_unkn01(int, int)::chain", "the cells of a map cell walk, filled by each walk"},
    {"VNAV_route", "the route the vehicle search is building, set by each search"},
    {"traffic_entry_nodes", "filled by the level start up to its count"},
    {"ferry_entry_nodes", "filled by the level start up to its count"},
    {"BAT_score", "set as a game on the billboard begins"},
    {"BAT_num_lives", "set as a game on the billboard begins"},
    {"BAT_levelno", "set as a game on the billboard begins"},
    {"BAT_level_intro_timer", "set as a game on the billboard begins"},
    {"BAT_game_won_timer", "set as the billboard game is won"},
    {"BAT_game_over_timer", "set as the billboard game is lost"},
    {"BAT_bricks_remain", "set as each level of the billboard game begins"},
    {"BAT_ball_lost_timer", "set as the billboard game's ball is lost"},
    {"dword_176CBC", "the billboards' movie pacing, as their movie is kept"},
    {"dword_1AA5D8", "the explosion's turn, worked out before each use"},
    {"dword_1AA5DC", "the explosion's turn, worked out before each use"},
    {"dword_1AA5E0", "the explosion's turn, worked out before each use"},
    {"dword_1AA5E4", "the explosion's turn, worked out before each use"},
    {"byte_1DD8F8", "the launch's laser mode, set or cleared as each weapon is fired"},
    {"word_1A7314", "the rain's droplets, set up as a rainy level starts; no other level reads them"},
    {"word_1A7330", "the rain's droplets, set up as a rainy level starts; no other level reads them"},
    {"byte_1A7B00", "the rain's droplets, set up as a rainy level starts; no other level reads them"},
    {"star_max_size", "the campaign's rules"},
    {"snow_flake_max_size", "the campaign's rules"},
    {"rain_drop_max_width", "the campaign's rules"},
    {"render_floor_flags", "each map load sets or clears its two bits; the others are unused"},
    {"active_flags_general_unkn01",
        "the flags the last turn saw, so that a change the level start makes (the thermal view) takes effect"},
    {"frameskip", "the player's frame skip"},
    {"stored_global3d_inuse", "the marks of the program's own 3D objects, stored once"},
    {"stored_g3d_next_object", "the marks of the program's own 3D objects, stored once"},
    {"stored_g3d_next_object_face3", "the marks of the program's own 3D objects, stored once"},
    {"stored_g3d_next_object_face4", "the marks of the program's own 3D objects, stored once"},
    {"stored_g3d_next_object_point", "the marks of the program's own 3D objects, stored once"},
    {"stored_g3d_next_normal", "the marks of the program's own 3D objects, stored once"},
    {"stored_g3d_next_face_texture", "the marks of the program's own 3D objects, stored once"},
    {"stored_g3d_next_floor_texture", "the marks of the program's own 3D objects, stored once"},
    {"stored_g3d_next_local_mat", "the marks of the program's own 3D objects, stored once"},
    {"colour_lookup", "colours made from the palette at the program's start; two blink"},
    {"BAT_ball_colour", "the billboard game's colours, made from the palette"},
    {"BAT_brick_colours", "the billboard game's colours, made from the palette"},
    {"BAT_lives_colour", "the billboard game's colours, made from the palette"},
    {"SCANNER_people_colours", "the scanner's colours, made from the palette"},
    {"mucol_shadow_F850", "the multicolour sprites' shadows, made from the sprites"},
    {"mucol_shadow_p1_Vb", "the multicolour sprites' shadows, made from the sprites"},
    {"mucol_shadow_p3_Ua", "the multicolour sprites' shadows, made from the sprites"},
    {"mucol_shadow_p3_Vb", "the multicolour sprites' shadows, made from the sprites"},
    {"mucol_shadow_p4_Ua", "the multicolour sprites' shadows, made from the sprites"},
    {"enginshadw.cpp:shadow_prerender_buf", "the multicolour sprites' shadows, made from the sprites"},
    {"render_area_a", "the draw distance the player's keys chose"},
    {"render_area_b", "the draw distance the player's keys chose"},
    {"active_anim", "the billboards' movie player, as their movie is kept"},
    {"anim_can_change_palette", "the billboards' movie player, as their movie is kept"},
    {"mech_dat_loaded", "the mech data, loaded once"},
    {"vehnav.cpp:(anonymous namespace)::heap_count", "the vehicle route search's heap, set by each search"},
    {"vehnav.cpp:(anonymous namespace)::heap_fixed", "the vehicle route search's heap, set by each search"},
    {"vehnav.cpp:(anonymous namespace)::heap_grown", "the vehicle route search's heap, set by each search"},
    {"vehnav.cpp:(anonymous namespace)::heap_limit", "the vehicle route search's heap, set by each search"},
    {"vehnav.cpp:(anonymous namespace)::route_fixed", "the vehicle route search's route, set by each search"},
    {"vehnav.cpp:(anonymous namespace)::route_grown", "the vehicle route search's route, set by each search"},
    {"VNAV_nearnodes", "the vehicle route search's nearest nodes, set by each search"},
    {"VNAV_nodedists", "the vehicle route search's nearest nodes, set by each search"},
    {"get_flat_surface_height_below_point_cb", "the height test of the last car drawn; each car sets its own"},
    {"redo_scanner", "a ring entry of the scanner's redraws, written as it is queued"},
    {"effects.cpp:gas_victims", "the people a gas cloud reaches, listed by each cloud's test"},
    {"next_used_objective", "the campaign's objectives, loaded with its missions"},
    {"vehicle_in_flight_unit", "set and cleared around each flying vehicle's step"},
    {"unkn01_thing_idx", "the pool slot handed to the person being made, set just before"},
    {"super_quick_light", "cleared and filled by each frame's light pass"},
};

// Fields of `ingame` that a start takes as they are.
struct KeptField {
    size_t at, size;
    const char *why;
};
#define KV_INGAME_FIELD(f) offsetof(InGame, f), sizeof(InGame::f)
const KeptField ingame_fields_not_poisoned[] = {
    {KV_INGAME_FIELD(GameMode), "the kind of game the player chose"},
    {KV_INGAME_FIELD(DisplayMode), "the game's mode, which the start sets as it goes"},
    {KV_INGAME_FIELD(CDTrack), "the player's music choice"},
    {KV_INGAME_FIELD(MusicTrack), "the player's music choice"},
    {KV_INGAME_FIELD(AudioTrackOption), "the player's music choice"},
    {KV_INGAME_FIELD(AutoResearch), "the campaign's research choice"},
    {KV_INGAME_FIELD(GameOver), "the campaign's end"},
    {KV_INGAME_FIELD(Credits), "the campaign's money"},
    {KV_INGAME_FIELD(MissionsEndedCount), "the campaign counts the missions ended"},
    {KV_INGAME_FIELD(CurrentMission), "the mission the start is of"},
    {KV_INGAME_FIELD(CurrentMissionState), "the campaign's state of the mission"},
    {KV_INGAME_FIELD(DetailLevel), "the player's detail choice"},
    {KV_INGAME_FIELD(LowerMemoryUse), "the program's memory choice"},
    {KV_INGAME_FIELD(PanelPermutation), "the player's panel choice"},
    {KV_INGAME_FIELD(TrenchcoatPreference), "the player's choice of coats"},
    {KV_INGAME_FIELD(MissionLoadedFromMenu), "how the mission was reached"},
    {KV_INGAME_FIELD(UserFlags), "the player's choices"},
    {KV_INGAME_FIELD(CashAtStart), "the campaign's money"},
    {KV_INGAME_FIELD(Expenditure), "the campaign's money"},
    {KV_INGAME_FIELD(NetMission), "the mission of a network game"},
    {KV_INGAME_FIELD(MissionStartClock), "the clock reading at the level start"},
    {KV_INGAME_FIELD(Flags), "the player's display choices stand among the level's flags"},
    {KV_INGAME_FIELD(spare2), "unused"},
    {KV_INGAME_FIELD(spare3), "unused"},
    {KV_INGAME_FIELD(spare4), "unused"},
    {KV_INGAME_FIELD(spare5), "unused"},
    {KV_INGAME_FIELD(spare6), "unused"},
    {KV_INGAME_FIELD(spare7), "unused"},
    {KV_INGAME_FIELD(spare8), "unused"},
    {KV_INGAME_FIELD(spare9), "unused"},
    {KV_INGAME_FIELD(spare10), "unused"},
    // The padding between fields.
    {offsetof(InGame, MissionLoadedFromMenu) + 1,
        offsetof(InGame, ViewRotating) - offsetof(InGame, MissionLoadedFromMenu) - 1, "padding"},
    {offsetof(InGame, UserFlags) + 2, offsetof(InGame, CashAtStart) - offsetof(InGame, UserFlags) - 2, "padding"},
    {offsetof(InGame, Scanner) + offsetof(ScannerState, SignalGroupCount) + 1,
        sizeof(ScannerState) - offsetof(ScannerState, SignalGroupCount) - 1, "padding"},
};
#undef KV_INGAME_FIELD

// Fields of each player's record that a start takes as they are: the
// agents the player sent and what they carry, chosen in the menus and kept
// by the campaign between missions, and the saved record's reserved bytes.
#define KV_PLAYER_FIELD(f) offsetof(Player, f), sizeof(Player::f)
const KeptField player_fields_not_poisoned[] = {
    {KV_PLAYER_FIELD(MissionAgentMask), "the agents the player sends on the mission"},
    {KV_PLAYER_FIELD(DoubleMode), "the count of local users the player chose"},
    {KV_PLAYER_FIELD(AgentWeapons), "the agents' weapons, the campaign's"},
    {KV_PLAYER_FIELD(AgentMods), "the agents' cyber-mods, the campaign's"},
    {KV_PLAYER_FIELD(AgentFourPacks), "the agents' four-packs, the campaign's"},
#define KV_USER_FIELD(u, f) \
    offsetof(Player, UserInputs) + (u) * sizeof(UserInput) + offsetof(UserInput, f), sizeof(UserInput::f)
    {KV_USER_FIELD(0, ControlMode), "the control mode the player chose for the local user"},
    {KV_USER_FIELD(1, ControlMode), "the control mode the player chose for the local user"},
    {KV_USER_FIELD(2, ControlMode), "the control mode the player chose for the local user"},
    {KV_USER_FIELD(3, ControlMode), "the control mode the player chose for the local user"},
    {KV_USER_FIELD(0, Unkn8), "reserved bytes of the saved record, which carry nothing"},
    {KV_USER_FIELD(1, Unkn8), "reserved bytes of the saved record, which carry nothing"},
    {KV_USER_FIELD(2, Unkn8), "reserved bytes of the saved record, which carry nothing"},
    {KV_USER_FIELD(3, Unkn8), "reserved bytes of the saved record, which carry nothing"},
    {KV_USER_FIELD(0, Unkn32), "reserved bytes of the saved record, which carry nothing"},
    {KV_USER_FIELD(1, Unkn32), "reserved bytes of the saved record, which carry nothing"},
    {KV_USER_FIELD(2, Unkn32), "reserved bytes of the saved record, which carry nothing"},
    {KV_USER_FIELD(3, Unkn32), "reserved bytes of the saved record, which carry nothing"},
#undef KV_USER_FIELD
    {KV_PLAYER_FIELD(Unkn152), "reserved bytes of the saved record, which carry nothing"},
    {KV_PLAYER_FIELD(Unkn184), "reserved bytes of the saved record, which carry nothing"},
    {KV_PLAYER_FIELD(Unkn188), "reserved bytes of the saved record, which carry nothing"},
    {KV_PLAYER_FIELD(Unkn202), "reserved bytes of the saved record, which carry nothing"},
    {KV_PLAYER_FIELD(Unkn207), "reserved bytes of the saved record, which carry nothing"},
    {KV_PLAYER_FIELD(Unkn246), "reserved bytes of the saved record, which carry nothing"},
    {KV_PLAYER_FIELD(Unkn250), "reserved bytes of the saved record, which carry nothing"},
};
#undef KV_PLAYER_FIELD

bool poisoned_global(const StateRegion &r, size_t at)
{
    // Decided once a region; the ingame fields byte by byte.
    static const StateRegion *last;
    static bool last_poisoned, last_ingame, last_players;
    if (&r != last) {
        last = &r;
        const std::string name = demangled(r.name);
        last_ingame = name == "ingame";
        last_players = name == "players";
        last_poisoned = true;
        for (const char *lib : libraries_not_poisoned)
            if (r.library == lib)
                last_poisoned = false;
        for (const char *src : sources_not_poisoned)
            if (r.source == src)
                last_poisoned = false;
        if (in(name, differs_by_nature) || in(name, restart_and_next_part_only) || in(name, restart_only)
            || in(name, next_part_only) || in(name, drawn_by_the_frame) || in(name, work_areas)
            || in(name, kept_on_purpose) || in(name, kept_on_the_way) || in(name, not_poisoned))
            last_poisoned = false;
    }
    if (!last_poisoned)
        return false;
    if (last_ingame)
        for (const KeptField &f : ingame_fields_not_poisoned)
            if (at >= f.at && at < f.at + f.size)
                return false;
    if (last_players)
        for (const KeptField &f : player_fields_not_poisoned)
            if (at % sizeof(Player) >= f.at && at % sizeof(Player) < f.at + f.size)
                return false;
    return true;
}

// The differing bytes of `ingame` and of the players' records named by the
// fields that the lists name ("ingame.Scanner", "players.AgentWeapons"...);
// the rest stays "ingame" or "players".
std::vector<StateDiff> by_field(const std::vector<StateDiff> &diffs)
{
    struct Field {
        const char *name;
        size_t at, size;
    };
    const Field fields[] = {
        {"ingame.MissionStartClock", offsetof(InGame, MissionStartClock), sizeof(ingame.MissionStartClock)},
        {"ingame.Scanner", offsetof(InGame, Scanner), sizeof(ingame.Scanner)},
        {"ingame.MissionsEndedCount", offsetof(InGame, MissionsEndedCount), sizeof(ingame.MissionsEndedCount)},
        {"ingame.TurnChecksum", offsetof(InGame, TurnChecksum), sizeof(ingame.TurnChecksum)},
        {"ingame.DroppedItemsCount", offsetof(InGame, DroppedItemsCount), sizeof(ingame.DroppedItemsCount)},
        {"ingame.Flags", offsetof(InGame, Flags), sizeof(ingame.Flags)},
        {"ingame.LevelSetupFlags", offsetof(InGame, LevelSetupFlags), sizeof(ingame.LevelSetupFlags)},
        {"ingame.TrackAngle", offsetof(InGame, TrackAngle), sizeof(ingame.TrackAngle)},
        {"ingame.TrackAngleSpeed", offsetof(InGame, TrackAngleSpeed), sizeof(ingame.TrackAngleSpeed)},
        {"ingame.BillboardBuilding", offsetof(InGame, BillboardBuilding), sizeof(ingame.BillboardBuilding)},
        {"ingame.UserZoom", offsetof(InGame, UserZoom), sizeof(ingame.UserZoom)},
    };
    // The fields of each player's record that the campaign keeps.
    const Field player_fields[] = {
        {"players.MissionAgentMask", offsetof(Player, MissionAgentMask), sizeof(Player::MissionAgentMask)},
        {"players.DoubleMode", offsetof(Player, DoubleMode), sizeof(Player::DoubleMode)},
        {"players.AgentWeapons", offsetof(Player, AgentWeapons), sizeof(Player::AgentWeapons)},
        {"players.AgentMods", offsetof(Player, AgentMods), sizeof(Player::AgentMods)},
        {"players.AgentFourPacks", offsetof(Player, AgentFourPacks), sizeof(Player::AgentFourPacks)},
    };
    std::vector<StateDiff> out;
    for (const StateDiff &d : diffs) {
        const std::string region = demangled(d.name);
        if (region != "ingame" && region != "players") {
            out.push_back(d);
            continue;
        }
        std::map<std::string, StateDiff> parts;
        for (size_t k = 0; k < d.offsets.size(); k++) {
            std::string name = region;
            if (region == "ingame") {
                for (const Field &f : fields)
                    if (d.offsets[k] >= f.at && d.offsets[k] < f.at + f.size)
                        name = f.name;
            } else {
                const size_t at = d.offsets[k] % sizeof(Player);
                for (const Field &f : player_fields)
                    if (at >= f.at && at < f.at + f.size)
                        name = f.name;
            }
            StateDiff &p = parts[name];
            p.name = name;
            p.size = d.size;
            p.offsets.push_back(d.offsets[k]);
            p.first += d.first[k];
            p.second += d.second[k];
            p.bytes++;
        }
        for (auto &[name, p] : parts)
            out.push_back(p);
    }
    return out;
}

// Arrays used up to a count: the bytes past the count hold what an earlier
// fill left, which nothing reads, and are left out of the comparison.
struct FilledToACount {
    const char *array;
    const char *count;  // a 16-bit global
    size_t item;        // 0: the item size of the engine memory row
};

size_t item_size(const FilledToACount &f)
{
    if (f.item != 0)
        return f.item;
    for (int i = 0; i < MemG_COUNT && mem_game[i].BufferPtr != nullptr; i++)
        if (std::string("mem_game:") + mem_game[i].Name == f.array)
            return mem_game[i].ItemSize;
    return 0;
}
const FilledToACount filled_to_a_count[] = {
    {"mem_game:commands", "next_command", sizeof(Command)},
    {"local_mats", "next_local_mat", sizeof(LocalMat)},
    // The frame's lists, filled afresh by each frame.
    {"mem_game:draw_list", "next_draw_item", 0},
    {"mem_game:screen_point_pool", "next_screen_point", 0},
    {"mem_game:sort_sprites", "next_sort_sprite", 0},
    {"mem_game:sort_lines", "next_sort_line", 0},
    {"mem_game:floor_tiles", "next_floor_tile", 0},
    {"mem_game:special_obj_faces3", "next_special_obj_face3", 0},
    {"mem_game:special_obj_faces4", "next_special_obj_face4", 0},
    // The map's floor textures and the frame's shadow textures after them.
    {"mem_game:textures", "tnext_floor_texture", 0},
    {"temp_light_links", "temp_light_links_count", sizeof(TempLightLink)},
    {"temp_light_marks", "temp_light_marks_count", sizeof(TempLightMark)},
    {"unkn_full_lights", "next_unkn_full_light", sizeof(UnknFullLight)},
};

// Fields left out of the comparison, with why: each is a field of records
// laid out with the given stride from the region's start. The frame writes
// some as it draws the record, and nothing but the drawing reads them: they
// hold what the last frame that drew it made of it, so they follow the
// camera and the view's own flicker and sparks, which no start reseeds.
struct LeftOutField {
    const char *region;
    size_t stride, at, size;
    bool only_where_the_camera_differs;  // a restart by the key and the next part of a mission
    const char *why;
};
const LeftOutField left_out_fields[] = {
    {"mem_game:my_big_map", sizeof(MapElement), offsetof(MapElement, Ambient), sizeof(MapElement::Ambient), false,
        "a floor cell's light as the frame drew it"},
    {"mem_game:object_points", sizeof(ObjectPoint), offsetof(ObjectPoint, PointOffset),
        sizeof(ObjectPoint::PointOffset), false, "a point's screen point in the frame that projected it"},
    {"mem_game:object_points", sizeof(ObjectPoint), offsetof(ObjectPoint, Flags), sizeof(ObjectPoint::Flags), false,
        "a point's clip flags in the frame that projected it"},
    {"mem_game:normals", sizeof(Normal), offsetof(Normal, LightRatio), sizeof(Normal::LightRatio), false,
        "a face's light as the frame drew it"},
    {"shrapnel", sizeof(Shrapnel), offsetof(Shrapnel, PointOffset), sizeof(Shrapnel::PointOffset), false,
        "a fragment's screen points in the frame that drew it"},
    {"lqDisplay", sizeof(TqDisplay), offsetof(TqDisplay, DrawColour), sizeof(TqDisplay::DrawColour), false,
        "the colour the last text was drawn in; each text of the mission view sets its own"},
    {"colour_lookup", sizeof(colour_lookup), COLOUR_BLINK_YELLOW, 2, false,
        "the two blinking colours flip once a turn with a count that runs from program start"},
    {"lqDisplay", sizeof(TqDisplay), offsetof(TqDisplay, MouseSprite), sizeof(TqDisplay::MouseSprite), true,
        "the pointer's shape follows what lies under it"},
    {"players", sizeof(Player), offsetof(Player, PointedThing), sizeof(Player::PointedThing), true,
        "what lies under the pointer"},
    {"players", sizeof(Player), offsetof(Player, Target), sizeof(Player::Target), true,
        "what lies under the pointer"},
    {"players", sizeof(Player), offsetof(Player, TargetKind), sizeof(Player::TargetKind), true,
        "what lies under the pointer"},
};

// The arrays and counts above that the dump lacks: none, or a name is wrong.
std::string unresolved_counts(const StateDump &d)
{
    std::string s;
    for (const FilledToACount &f : filled_to_a_count) {
        auto ic = d.find(f.count);
        if (d.find(f.array) == d.end() || ic == d.end() || ic->second.size() < sizeof(u16) || item_size(f) == 0)
            s += std::string(" ") + f.array;
    }
    for (const char *name : {"my_paths", "mission_name"})
        if (d.find(name) == d.end())
            s += std::string(" ") + name;
    for (const LeftOutField &f : left_out_fields)
        if (d.find(f.region) == d.end() || d.find(f.region)->second.size() < f.stride)
            s += std::string(" ") + f.region;
    return s;
}

// The dump with the unused parts of arrays blanked: past an array's count,
// and the waypoints of a free path record (a count of 0 marks it free); and
// with the fields above left out.
StateDump used_parts(const StateDump &d, bool camera_differs)
{
    StateDump out = d;
    for (const FilledToACount &f : filled_to_a_count) {
        auto ia = out.find(f.array);
        auto ic = d.find(f.count);
        if (ia == out.end() || ic == d.end() || ic->second.size() < sizeof(u16))
            continue;
        u16 count;
        std::memcpy(&count, ic->second.data(), sizeof count);
        const size_t used = std::min(ia->second.size(), (size_t)count * item_size(f));
        std::fill(ia->second.begin() + (std::ptrdiff_t)used, ia->second.end(), '\0');
    }
    for (const LeftOutField &f : left_out_fields) {
        auto ia = out.find(f.region);
        if (ia == out.end() || (f.only_where_the_camera_differs && !camera_differs))
            continue;
        std::string &b = ia->second;
        for (size_t at = 0; at + f.stride <= b.size(); at += f.stride)
            std::fill(b.begin() + (std::ptrdiff_t)(at + f.at), b.begin() + (std::ptrdiff_t)(at + f.at + f.size), '\0');
    }
    // A person's light as the frame drew it, in the thing pools.
    if (auto ih = out.find("mem_game:user_heap"); ih != out.end()) {
        std::string &b = ih->second;
        for (size_t i = 0; i < THINGS_LIMIT; i++) {
            const size_t at = USER_HEAP_THING0_OFFSET + i * sizeof(Thing);
            if (at + sizeof(Thing) > b.size())
                break;
            if ((u8)b[at + offsetof(Thing, Type)] == TT_PERSON)
                b[at + offsetof(Thing, U.UPerson.Brightness)] = 0;
        }
    }
    // Texts: the bytes past the end of the text are what a longer text left.
    for (const char *text : {"mission_name"}) {
        auto it = out.find(text);
        if (it == out.end())
            continue;
        const size_t end = it->second.find('\0');
        if (end != std::string::npos)
            std::fill(it->second.begin() + (std::ptrdiff_t)end, it->second.end(), '\0');
    }
    // A path's last record holds its last (count - 1) mod 4 + 1 waypoints;
    // its slots after them keep what an earlier path left, which nothing reads.
    if (auto ip = out.find("my_paths"); ip != out.end()) {
        std::string &b = ip->second;
        for (size_t at = 0; at + sizeof(MyPath) <= b.size(); at += sizeof(MyPath)) {
            MyPath rec;
            std::memcpy(&rec, b.data() + at, sizeof rec);
            if (rec.WayPointCount == 0) {
                std::fill(b.begin() + (std::ptrdiff_t)(at + offsetof(MyPath, X)),
                    b.begin() + (std::ptrdiff_t)(at + offsetof(MyPath, Next)), '\0');
                continue;
            }
            if (rec.Next != 0)
                continue;
            for (size_t slot = (rec.WayPointCount - 1u) % 4 + 1; slot < 4; slot++) {
                rec.X[slot] = 0;
                rec.Z[slot] = 0;
            }
            std::memcpy(b.data() + at, &rec, sizeof rec);
        }
    }
    return out;
}

// The differences a list does not explain, one line each.
std::string unexplained(const StateDump &a, const StateDump &b, Start k)
{
    const bool second_start = k != Start::First && k != Start::MenusFirst;
    const bool camera_differs = k == Start::RestartKey || k == Start::NextPart;
    std::string s;
    if (SecondStart::child)
        return s;
    for (const StateDiff &d : by_field(compare_state(used_parts(a, camera_differs), used_parts(b, camera_differs), {}))) {
        const std::string name = demangled(d.name);
        if (in(name, differs_by_nature))
            continue;
        if (camera_differs && in(name, restart_and_next_part_only))
            continue;
        if ((k == Start::RestartKey && in(name, restart_only)) || (k == Start::NextPart && in(name, next_part_only)))
            continue;
        if (second_start
            && (in(name, drawn_by_the_frame) || in(name, work_areas) || in(name, kept_on_purpose)
                || in(name, kept_on_the_way) || in(name, not_poisoned)))
            continue;
        s += "  " + describe(d) + "\n";
    }
    return s;
}

struct MissionCase {
    u16 mission;
    u32 turns;
    // Whether the mission can be failed at that turn: the mission test waits
    // while the camera follows a scripted thing, as it does through the
    // first turns of the rain, snow, orders and collapse showcases.
    bool can_fail = true;
};

class SecondStartOf : public SecondStart, public ::testing::WithParamInterface<MissionCase> {};

// The mission another one is played before: the special arms mission, whose
// bombs, gas, lasers and mechs leave the most behind, or the combat mission
// before the special arms mission itself.
u16 other_than(u16 missi) { return missi == FX_ARMS_MISSION ? 3 : FX_ARMS_MISSION; }

TEST_P(SecondStartOf, KeepsNothingOfTheFirst)
{
    const MissionCase c = GetParam();
    const u16 other = other_than(c.mission);
    run_and_dump(Start::ProgramStart, 0, 0, 0);
    const StateDump first = run_and_dump(Start::First, c.mission, 0, c.turns);
    const StateDump again = run_and_dump(Start::First, c.mission, 0, c.turns);
    ASSERT_TRUE(child || !first.empty());
    EXPECT_EQ(child ? "" : unresolved_counts(first), "") << "arrays or counts not in the dump";
    EXPECT_EQ(unexplained(first, again, Start::First), "") << "two first starts differ beyond what differs by nature";
    EXPECT_EQ(unexplained(first, run_and_dump(Start::RestartKey, c.mission, other, c.turns), Start::RestartKey), "")
        << start_name(Start::RestartKey) << " of mission " << c.mission << " at turn " << c.turns
        << " keeps these from the first attempt";
    const StateDump menus = run_and_dump(Start::MenusFirst, c.mission, 0, c.turns);
    ASSERT_TRUE(child || !menus.empty());
    for (Start k : {Start::MenusReplay, Start::MenusAfterFailed, Start::NextPart, Start::MenusAfterOther}) {
        if (k == Start::MenusAfterFailed && !c.can_fail)
            continue;
        EXPECT_EQ(unexplained(menus, run_and_dump(k, c.mission, other, c.turns), k), "")
            << start_name(k) << " of mission " << c.mission << " at turn " << c.turns
            << " keeps these from the mission before";
    }
}

// The showcase missions play 200 turns, whose scripts show the most by then;
// the walks 60; the quick look ends by its own timers a few seconds in.
INSTANTIATE_TEST_SUITE_P(SampleMissions, SecondStartOf,
    ::testing::Values(MissionCase{1, 60}, MissionCase{2, 60}, MissionCase{3, 200},
        MissionCase{FX_MISSION_RAIN, 60, false}, MissionCase{FX_MISSION_SNOW, 60, false},
        MissionCase{FX_CIVS_MISSION, 200}, MissionCase{FX_ORDERS_MISSION, 200, false},
        MissionCase{FX_COLLAPSE_MISSION, 200, false}, MissionCase{FX_QUICK_MISSION, 30}, MissionCase{FX_FINAL_MISSION, 60},
        MissionCase{FX_RANGE_MISSION, 200}, MissionCase{FX_ARMS_MISSION, 200}),
    [](const ::testing::TestParamInfo<MissionCase> &info) { return "Mission" + std::to_string(info.param.mission); });

// A mission after one that moved what its player's view keeps (the range
// mission's agent takes out its gun, and the view zooms), and a restart late
// in that mission, after it had done so.
struct LateCase {
    Start kind;
    u16 mission, other;
    u32 turns, first_turns;
};

class SecondStartLate : public SecondStart, public ::testing::WithParamInterface<LateCase> {};

TEST_P(SecondStartLate, KeepsNothingOfTheFirst)
{
    const LateCase c = GetParam();
    run_and_dump(Start::ProgramStart, 0, 0, 0);
    const Start fresh = c.kind == Start::RestartKey ? Start::First : Start::MenusFirst;
    const StateDump first = run_and_dump(fresh, c.mission, 0, c.turns);
    ASSERT_TRUE(child || !first.empty());
    EXPECT_EQ(unexplained(first, run_and_dump(c.kind, c.mission, c.other, c.turns, c.first_turns), c.kind), "")
        << start_name(c.kind) << " of mission " << c.mission << " at turn " << c.turns << " after "
        << c.first_turns << " turns of mission " << (c.kind == Start::RestartKey ? c.mission : c.other)
        << " keeps these";
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondStartLate,
    ::testing::Values(LateCase{Start::MenusAfterOther, 1, FX_RANGE_MISSION, 60, FX_RANGE_MISSION_TURNS},
        LateCase{Start::RestartKey, FX_RANGE_MISSION, 0, 60, FX_RANGE_MISSION_TURNS - 10}),
    [](const ::testing::TestParamInfo<LateCase> &info) {
        return std::string(info.param.kind == Start::RestartKey ? "RestartLateInMission" : "MissionAfterMission")
            + std::to_string(info.param.kind == Start::RestartKey ? info.param.mission : info.param.other);
    });

// What two loads of one saved game may leave differently: each is what the
// way to the load shows or counts, not what the loaded game or its pages
// hold.
const Masked loads_differ_by_the_way[] = {
    {"last_loop_time", "the clock reading of the turn's pacing"},
    {"unread_email_icon_frame", "the unread-mail icon blinks on the count of frames it was shown"},
    {"hotspot_next", "the count of hotspots the last frame queued"},
    {"byte_197160", "the line spacing of the last text the frame drew"},
    {"buffered_keys", "the typed keys' ring, read only from its read place to its write place: the keys the "
                      "storage page's run typed before its load"},
    // Pages each run showed and the other did not: their widgets' opening
    // (timers, reveals, the hover latches), which a page restarts as it is
    // entered.
    {"main_login_button", "the main page, shown in the main page's run only"},
    {"main_load_button", "the main page, shown in the main page's run only"},
    {"main_quit_button", "the main page, shown in the main page's run only"},
    {"sysmnu_buttons", "the system menu, shown in the storage page's run only"},
    {"unkn13_SYSTEM_button", "the system menu, shown in the storage page's run only"},
    {"system_screen_shared_header_box", "the system menu, shown in the storage page's run only"},
    {"storage_slots_box", "the storage page: the main page's LOAD GAME loads before it is drawn"},
    {"storage_LOAD_button", "the storage page: the main page's LOAD GAME loads before it is drawn"},
    {"storage_SAVE_button", "the storage page: the main page's LOAD GAME loads before it is drawn"},
    {"storage_NEW_MORTAL_button", "the storage page: the main page's LOAD GAME loads before it is drawn"},
    {"storage_row_hover", "the storage page: the main page's LOAD GAME loads before it is drawn"},
    {"cryo_cybmod_list_box", "the cryo page's mod list reveals its rows again as the mod chosen before the load "
                             "is forgotten"},
    // What a page writes each time before it shows it.
    {"mission_briefing_text", "the open brief's text, read as the brief page is entered"},
    {"cybmod_name_text", "the chosen mod's name, written as a mod is chosen and shown only while one is"},
    {"equip_cost_text", "the chosen item's price, written as an item is chosen and shown only while one is"},
    {"animations", "the picture players of the chosen weapon or mod and of the brief page, started anew with each "
                   "choice and page"},
};

// The game's own globals (the front end's pages and all they read of the
// game: the campaign, the mail, research, the roster), as the state dump
// reads them, by name.
StateDump game_globals(const StateDump &d)
{
    std::string why;
    StateDump out;
    for (const StateRegion &r : game_state_regions(&why))
        if (r.library == "korvath_game" && d.count(r.name) != 0)
            out[r.name] = d.at(r.name);
    return out;
}

// A saved game loaded from the storage page in the middle of a campaign
// leaves the whole front end (every global of the game that its pages read)
// as a load from the main page of a program just started does: what the
// saved game holds, and the pages that show it, with nothing chosen or shown
// of the game before (the game before opened more briefs from the bar than
// the saved one holds).
TEST_F(SecondStart, ALoadFromTheStoragePageIsALoadFromTheMainPage)
{
    run_and_dump(Start::SaveForLoad, 0, 0, 0);
    const StateDump main = run_and_dump(Start::LoadFromMain, 0, 0, 0);
    const StateDump storage = run_and_dump(Start::LoadFromStorage, 0, 0, 0);
    if (child)
        return;
    ASSERT_FALSE(main.empty());
    const StateDump a = game_globals(main), b = game_globals(storage);
    ASSERT_GT(a.size(), 1000u) << "the dump lacks the game's globals";
    std::string s;
    for (const StateDiff &d : compare_state(a, b, {}))
        if (!in(demangled(d.name), loads_differ_by_the_way))
            s += "  " + describe(d) + "\n";
    EXPECT_EQ(s, "") << "a load from the storage page leaves the front end otherwise than one from the main page";
    // The roster's rows as the cryo page shows them.
    auto lines = [](const StateDump &d) {
        ScreenTextBox box{};
        const auto it = d.find("cryo_agent_list_box");
        if (it != d.end() && it->second.size() == sizeof box)
            std::memcpy(&box, it->second.data(), sizeof box);
        return box.Lines;
    };
    EXPECT_EQ(lines(main), SAVED_ROSTER);
    EXPECT_EQ(lines(storage), SAVED_ROSTER) << "the cryo page's roster keeps the count of the roster before the load";
}

} // namespace
