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
#include "options.h"
#include "pathfind.h"
#include "sdl_push.h"
#include "state_dump.h"
#include "thing_process.h"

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
    std::string why;
    if (!write_state_dump(dump_path, &why))
        child_fail(why.c_str());
    std::fprintf(stderr, "SECOND START CHILD DONE\n");
    std::fflush(stderr);
    _exit(0);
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
    process_things();
}

u32 fixed_time_seed() { return LQ_SEED_INITIAL; }

[[noreturn]] void run_child(const std::string &dir, Start k, u16 missi, u16 other, u32 t, const std::string &out)
{
    kind = k;
    mission = missi;
    other_mission = other;
    turns = t;
    first_turns = t;
    dump_path = out;
    enter_installation(dir);
    game_sleep_until = turn_hook;
    game_turn_world = world_step;
    // A start from the menus seeds from the time of day: every run here
    // gets the fixed seed that a restart takes.
    game_time_of_day_seed = fixed_time_seed;
    if (k == Start::First || k == Start::RestartKey)
        run_game_main({"korvath", "-W", "-q", "-m", "0," + std::to_string(missi)});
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

StateDump run_and_dump(Start k, u16 missi, u16 other, u32 t)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StateDump d;
    // The child runs the test again up to this point: the path is the same there.
    const std::string out = install_dir + "/state_" + std::to_string(missi) + "_" + std::to_string((int)k) + ".bin";
    EXPECT_EXIT(run_child(install_dir, k, missi, other, t, out), ::testing::ExitedWithCode(0),
        "SECOND START CHILD DONE")
        << start_name(k) << " of mission " << missi;
    // A child runs the test up to its own run: the runs before it are not its.
    if (SecondStart::child)
        return d;
    EXPECT_TRUE(read_state_dump(out, &d)) << "the dump of the " << start_name(k);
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
    {"buffered_keys", "the restart key's press is in the typed keys"},
    {"buffered_keys_write_index", "the restart key's press is in the typed keys"},
    {"mission_list", "the campaign's record of its missions"},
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

// The differing bytes of `ingame` named by the fields that the lists name
// ("ingame.Scanner"...); the rest stays "ingame".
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
    };
    std::vector<StateDiff> out;
    for (const StateDiff &d : diffs) {
        if (demangled(d.name) != "ingame") {
            out.push_back(d);
            continue;
        }
        std::map<std::string, StateDiff> parts;
        for (size_t k = 0; k < d.offsets.size(); k++) {
            std::string name = "ingame";
            for (const Field &f : fields)
                if (d.offsets[k] >= f.at && d.offsets[k] < f.at + f.size)
                    name = f.name;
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
    if (auto ip = out.find("my_paths"); ip != out.end()) {
        std::string &b = ip->second;
        for (size_t at = 0; at + sizeof(MyPath) <= b.size(); at += sizeof(MyPath))
            if (b[at + offsetof(MyPath, WayPointCount)] == 0)
                std::fill(b.begin() + (std::ptrdiff_t)(at + offsetof(MyPath, X)),
                    b.begin() + (std::ptrdiff_t)(at + offsetof(MyPath, Next)), '\0');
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
                || in(name, kept_on_the_way)))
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

} // namespace
