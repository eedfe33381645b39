// A mission started again begins as its first start did: the sample's first
// mission started from the command line, then again by the restart key, then
// as the menus start a mission after the menus' own turns, then its next part
// as a mission that leads straight into the next starts it (the sample's
// second mission, on the same map and level). The first turns of each start
// are noted alike in the child, and compared here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "campaign.h"
#include "control.h"
#include "fx_install.h"
#include "game.h"
#include "gameloop.h"
#include "keyboard.h"
#include "kv_process.h"
#include "level.h"
#include "lvfiles.h"
#include "lqkeyboard.h"
#include "map.h"
#include "menus.h"
#include "mission.h"
#include "thing.h"
#include "thing_process.h"
#include "vehmech.h"
#include "world_check.h"

namespace {

// The turns each start runs before the next one is made: time for the
// danger music to rise.
constexpr int START_TURNS = 120;
// The mission's unseen turns before the first turn shown.
constexpr int UNSEEN_TURNS = 24;
// The menus' turns between the end of a mission and the start of the next.
constexpr int MENU_TURNS = 300;

enum StartKind { FIRST_START, KEY_RESTART, MENU_START, NEXT_PART, STARTS_COUNT };
const char *const start_names[STARTS_COUNT] = {"first start", "restart by its key", "start from the menus",
    "start of the next part"};

std::string notes_path;
std::vector<std::string> notes;
int start_no;            // the start being noted
int turns_in_start;      // turns shown since it began
bool restart_pressed;    // the restart key went down; the restart runs in the next turn
bool menu_start_pending; // the next world turn starts the mission as the menus do
bool next_part_pending;  // the next world turn starts the next part of the mission
u32 last_turn;
std::vector<u16> fifties;
std::string edge_shades;
int danger_turn;  // the turn in the start the danger music rose, 0 not yet
std::string part_ids;

void note_start()
{
    std::ostringstream s;
    s << "start " << start_no << " fifties";
    for (u16 f : fifties)
        s << " " << f;
    notes.push_back(s.str());
    notes.push_back("start " + std::to_string(start_no) + " edges" + edge_shades);
    notes.push_back("start " + std::to_string(start_no) + " danger " + std::to_string(danger_turn));
    notes.push_back("start " + std::to_string(start_no) + " name " + mission_name);
    notes.push_back("start " + std::to_string(start_no) + " parts" + part_ids);
}

// The map's shades near its west edge, which the edge fade darkens: the
// cells of column 3, north to south.
std::string column_shades(s32 x)
{
    std::string s;
    for (s32 z = 0; z < MAP_TILE_HEIGHT; z++)
        s += " " + std::to_string(map_element(x, z)->Shade);
    return s;
}

void begin_start()
{
    turns_in_start = 0;
    fifties.clear();
    danger_turn = 0;
}

// The world step of the turn in which the menus start the mission: their
// turns ran the turn count and its clock on, then the mission is entered as
// the menus enter it, before the turn's world step.
void world_turn()
{
    if (menu_start_pending) {
        menu_start_pending = false;
        for (int t = 0; t < MENU_TURNS; t++) {
            gameturn++;
            update_tick_time();
        }
        init_game(0);
        preprogress_game_turns();
        start_no = MENU_START;
        begin_start();
    }
    // The next part at once, as the end of a mission that leads straight
    // into it starts it: the brief in play names it.
    if (next_part_pending) {
        next_part_pending = false;
        open_brief = 1;
        brief_store[0].Mission = 2;
        compound_mission_immediate_start_next();
        start_no = NEXT_PART;
        begin_start();
    }
    checked_world_turn();
}

void on_turn(s64)
{
    if (ingame.DisplayMode != DpM_ENGINEPLY)
        return;
    if (restart_pressed && gameturn <= last_turn) {
        restart_pressed = false;
        start_no = KEY_RESTART;
        begin_start();
    }
    last_turn = gameturn;
    turns_in_start++;
    if (turns_in_start == 1) {
        edge_shades = column_shades(3);
        // The unique ids of the level's mech parts, in the order they were made,
        // and the level's next unique id after them.
        part_ids.clear();
        for (u32 p = 0; p < unkn_mech_var10; p++)
            part_ids += " " + std::to_string(thing_unique_id((s16)unkn_mech_arr4[p].Thing));
        part_ids += " next " + std::to_string(game_level_unique_id);
        // Agent 0 is badly hurt from the first turn: the danger music rises
        // when the danger is first looked for.
        Thing *p_agent = player_agent_person(local_player_no, 0);
        if (p_agent == nullptr)
            _exit(4);
        p_agent->Health = (s16)(p_agent->U.UPerson.MaxHealth / 4);
    }
    if (danger_turn == 0 && ingame.DangerMusicPlaying)
        danger_turn = turns_in_start;
    if (turns_in_start <= 4)
        fifties.push_back(fifties_per_gameturn);
    if (turns_in_start > 4 * START_TURNS) {
        std::fprintf(stderr, "start %d: the next start did not come\n", start_no);
        _exit(2);
    }
    if (turns_in_start != START_TURNS)
        return;
    note_start();
    if (start_no == FIRST_START) {
        lqKeyOn[kbkeys[GAMEKEY_RESTART]] = 1;
        restart_pressed = true;
    } else if (start_no == KEY_RESTART) {
        menu_start_pending = true;
    } else if (start_no == MENU_START) {
        next_part_pending = true;
    } else {
        write_lines(notes_path, notes);
        if (!world_check_first_fault().empty()) {
            std::fprintf(stderr, "the thing world broke %s\n", world_check_first_fault().c_str());
            _exit(5);
        }
        _exit(0);
    }
}

[[noreturn]] void run_starts(const std::string &dir)
{
    enter_installation(dir);
    game_sleep_until = on_turn;
    game_turn_world = world_turn;
    run_game_main({"korvath", "-W", "-q", "-m", "0,1"});
    std::fprintf(stderr, "the game ended before its starts were noted\n");
    _exit(3);
}

// The notes of each start, by kind and subject ("fifties" ...).
std::string start_note(const std::vector<std::string> &lines, int start, const char *subject)
{
    const std::string head = "start " + std::to_string(start) + " " + subject;
    for (const std::string &l : lines)
        if (l.compare(0, head.size(), head) == 0)
            return l.substr(head.size());
    return "(none)";
}

// The starts are made once in a child; every test reads their notes.
const std::vector<std::string> &noted_starts()
{
    static std::vector<std::string> lines;
    if (!lines.empty())
        return lines;
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("start_again");
    EXPECT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // Unseen turns before the first one shown, as some missions have.
    std::string conf = read_text_file(dir + "/conf/miss000.ini");
    const size_t at = conf.find("[mission1]\n");
    EXPECT_NE(at, std::string::npos);
    conf.insert(at + 11, "PreProcess = " + std::to_string(UNSEEN_TURNS) + "\n");
    const size_t next = conf.find("[mission2]\n");
    EXPECT_NE(next, std::string::npos);
    conf.insert(next + 11, "PreProcess = " + std::to_string(UNSEEN_TURNS) + "\n");
    write_lines(dir + "/conf/miss000.ini", {conf});
    notes_path = dir + "/notes.txt";
    EXPECT_EXIT(run_starts(dir), ::testing::ExitedWithCode(0), "");
    lines = read_lines(notes_path);
    std::filesystem::remove_all(dir);
    return lines;
}

// What every later start noted of a subject is what the first start noted.
void expect_as_first(const char *subject)
{
    const std::vector<std::string> &lines = noted_starts();
    for (int k = FIRST_START; k < STARTS_COUNT; k++)
        ASSERT_NE(start_note(lines, k, subject), "(none)") << subject << " of the " << start_names[k] << " noted";
    const std::string first = start_note(lines, FIRST_START, subject);
    for (int k = KEY_RESTART; k < STARTS_COUNT; k++)
        EXPECT_EQ(start_note(lines, k, subject), first) << subject << " after the " << start_names[k];
}

// The person timers count down at the same rate in the first turns of every
// start.
TEST(StartAgain, PersonTimersRunAtTheFirstStartsRate)
{
    expect_as_first("fifties");
    // The first turn shown is turn 25: the tick clock counts 25 turns in its
    // first change of tick (800 / 25).
    EXPECT_EQ(start_note(noted_starts(), FIRST_START, "fifties"), " 32 400 400 400");
}

// The map's edges are faded once at every start: a cell three columns from
// the edge keeps the light of the first start.
TEST(StartAgain, TheMapsEdgesAreFadedOnce)
{
    expect_as_first("edges");
}

// The danger music of the last attempt is not raised at the start of the
// next, and its turn count starts again: with an agent hurt from the first
// turn, it rises when the danger is first looked for, after 101 turns of the
// mission's interface. A start made within a turn (the restart key, the
// menus' start here) comes after that turn's interface step: its first turn
// counts none, and the music rises one turn later.
TEST(StartAgain, TheDangerMusicRisesAsAtTheFirstStart)
{
    const std::vector<std::string> &lines = noted_starts();
    EXPECT_EQ(start_note(lines, FIRST_START, "danger"), " 101");
    for (int k = KEY_RESTART; k < STARTS_COUNT; k++)
        EXPECT_EQ(start_note(lines, k, "danger"), " 102") << "after the " << start_names[k];
}

// Each start shows its own mission's name on the pause screen: the next
// part of a mission too.
TEST(StartAgain, ThePauseScreenNamesTheMissionStarted)
{
    const std::vector<std::string> &lines = noted_starts();
    for (int k = FIRST_START; k < NEXT_PART; k++)
        EXPECT_EQ(start_note(lines, k, "name"), " FIRST STEPS") << "after the " << start_names[k];
    EXPECT_EQ(start_note(lines, NEXT_PART, "name"), " SECOND STEP");
}

// A mech's parts take their unique ids from the level's own counter, the
// same at every start.
TEST(StartAgain, MechPartsTakeTheLevelsUniqueIds)
{
    expect_as_first("parts");
    std::istringstream first(start_note(noted_starts(), FIRST_START, "parts"));
    std::vector<int> ids;
    std::string word;
    while (first >> word && word != "next")
        ids.push_back(std::stoi(word));
    int next = -1;
    first >> next;
    ASSERT_EQ(ids.size(), 12u) << "the sample level's mech has twelve parts";
    for (int id : ids) {
        EXPECT_GE(id, 1000) << "above the ids of the level's own things";
        EXPECT_LT(id, next) << "below the next id the level's counter gives";
    }
}

} // namespace
