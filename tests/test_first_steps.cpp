// README's first steps played as a player plays them: the menus open as
// README's command opens them, the campaign's first mission is started and
// won by mouse clicks alone, each where README tells a player to click, and
// then the debriefing, the mail and the world map lead to the next brief's
// mission; left to its clock, that last mission's failure ends the game,
// after which the main page's LOAD GAME opens the storage page. The whole program runs in a child process; the clicks and keys
// are pushed as SDL events between turns. Where to click comes from what the
// game laid out (its widgets and panels, and the road's points as the last
// frame projected them), when to click from its pages and its log, and the
// win and the world map's outlines are read from the frames it drew.
// Nothing moves the agents but the clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>
#include <unistd.h>

#include "control.h"
#include "display.h"
#include "cities.h"
#include "engincam.h"
#include "feapp.h"
#include "febrief.h"
#include "fedebrief.h"
#include "felogin.h"
#include "femain.h"
#include "feworld.h"
#include "guiboxes.h"
#include "fx_conf.h"
#include "fx_install.h"
#include "fx_map.h"
#include "fx_worldmap.h"
#include "game.h"
#include "game_sprts.h"
#include "gameloop.h"
#include "hud_panel.h"
#include "kv_process.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "menus.h"
#include "options.h"
#include "people.h"
#include "scanner.h"
#include "sdl_push.h"
#include "thing.h"
#include "view_watch.h"

namespace {

// Every wait is counted in turns. The mission waits for the player (it has
// no clock), so a run that has not won by the last turn has failed.
constexpr int TURNS_MAX = 2400;
// The view counts as at rest once it has stayed put this many turns.
constexpr int REST_TURNS = 4;
// A click's order shows in the log within this many turns.
constexpr int ORDER_TURNS = 12;
// README's hold on the badge: the button stays down this many turns.
constexpr int HOLD_TURNS = 8;
// The agent counts as stopped once it has stayed put this many turns; then
// the player clicks the road again, at most this many times.
constexpr int STILL_TURNS = 6;
constexpr int ROAD_CLICKS_MAX = 24;
// Frames looked at for the end's banner after the win.
constexpr int BANNER_FRAMES = 12;
// The whole run, menus and mission, is bounded by this many turns.
constexpr int RUN_TURNS_MAX = 9000;
// In the menus a page is clicked once it has stood this many turns (its
// widgets have opened), and clicked again when what the click does has not
// come this many turns later; at most this many tries.
constexpr int SETTLE_TURNS = 60;
constexpr int TAKE_TURNS = 60;
constexpr int TRIES = 3;

std::string trace_path;
std::vector<std::string> trace;

void write_trace() { write_lines(trace_path, trace); }

[[noreturn]] void finish(const std::string &why)
{
    trace.push_back("end " + why);
    write_trace();
    _exit(0);
}

// The log's lines written since the last call.
std::vector<std::string> new_log_lines()
{
    static std::streamoff read_to = 0;
    static std::string partial;
    std::vector<std::string> lines;
    std::ifstream f("error.log", std::ios::binary);
    if (!f)
        return lines;
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    if (size <= read_to)
        return lines;
    f.seekg(read_to);
    std::string chunk((size_t)(size - read_to), '\0');
    f.read(chunk.data(), (std::streamsize)chunk.size());
    read_to = size;
    partial += chunk;
    size_t from = 0, nl;
    while ((nl = partial.find('\n', from)) != std::string::npos) {
        lines.push_back(partial.substr(from, nl - from));
        from = nl + 1;
    }
    partial.erase(0, from);
    return lines;
}

// The first panel of the layout of a type (and agent slot), or nullptr.
const Panel *panel_of_type(u8 type, u8 slot)
{
    if (game_panel == nullptr)
        return nullptr;
    for (int i = 0; i < PANELS_MAX; i++) {
        const Panel &p = game_panel[i];
        if (p.Flags & PanF_ENABLED && p.Type == type && p.ID == slot && p.Width > 0 && p.Height > 0)
            return &p;
    }
    return nullptr;
}

const Thing *steered_agent()
{
    const Player &pl = players[local_player_no % PLAYERS_LIMIT];
    const s32 i = (s16)pl.ControlledThing[0];
    return (i > 0 && i < THINGS_LIMIT) ? &things[i] : nullptr;
}

// Whether a point of the screen lies in the 3D view with no panel over it
// (nor within MARGIN pixels of one or of the screen's edges).
constexpr s32 MARGIN = 8;
bool on_open_view(s32 sx, s32 sy)
{
    if (sx < MARGIN || sy < MARGIN || sx >= vec_window_width - MARGIN || sy >= vec_window_height - MARGIN)
        return false;
    for (int i = 0; game_panel != nullptr && i < PANELS_MAX; i++) {
        const Panel &p = game_panel[i];
        if (!(p.Flags & PanF_ENABLED) || p.Width == 0 || p.Height == 0)
            continue;
        if (sx >= p.X - MARGIN && sx < p.X + p.Width + MARGIN && sy >= p.Y - MARGIN && sy < p.Y + p.Height + MARGIN)
            return false;
    }
    return true;
}

// README's "the road to the left of the agents": the point of the road's
// inner eastbound lane west of the agent that shows farthest west on the
// open view. False when none shows.
bool road_point_west(const Thing *p_agent, s32 *p_sx, s32 *p_sy, s32 *p_mx, s32 *p_mz)
{
    const s32 ax = p_agent->X >> 8;
    const s32 z = FX_MAP_ROAD_EAST_INNER_Z;
    for (s32 west = 40 * 256; west >= 256; west -= 64) {
        const s32 x = ax - west;
        if (x < 256)
            continue;
        s32 sx, sy;
        if (!map_point_on_screen(x, thing_fine_y(p_agent).raw() >> 5, z, &sx, &sy) || !on_open_view(sx, sy))
            continue;
        *p_sx = sx, *p_sy = sy, *p_mx = x, *p_mz = z;
        return true;
    }
    return false;
}

// The pixels of the frame just drawn (the turn's sleep comes between the
// drawing and the swap) that show a colour of the end's banner: the
// scanner's text colour at the brightness levels its colour wave runs
// through.
std::vector<bool> banner_ink_in_frame()
{
    bool ink[256] = {};
    for (int level = 32; level <= 48; level++)
        ink[pixmap.fade_table[(size_t)level * 256 + SCANNER_colour[0]]] = true;
    std::vector<bool> inked;
    if (display_lock() != 1 || lqDisplay.WScreen == nullptr)
        return inked;
    const size_t n = (size_t)lqDisplay.GraphicsScreenWidth * lqDisplay.GraphicsScreenHeight;
    inked.resize(n);
    for (size_t i = 0; i < n; i++)
        inked[i] = ink[lqDisplay.WScreen[i]];
    display_unlock();
    return inked;
}

// Of the pixels the frame `now` shows in the banner's colours and the frame
// `before` did not, how many lie in the band of text-line height that holds
// the most of them, leaving out the objective ticker (its scrolling text).
int newly_inked_line(const std::vector<bool> &now, const std::vector<bool> &before)
{
    const s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    if (now.size() != before.size() || now.size() != (size_t)w * h)
        return -1;
    const Panel *ticker = panel_of_type(PanT_Objective, 0);
    std::vector<int> rows(h, 0);
    for (s32 y = 0; y < h; y++)
        for (s32 x = 0; x < w; x++) {
            const size_t i = (size_t)y * w + x;
            const bool under_ticker = ticker != nullptr && x >= ticker->X && x < ticker->X + ticker->Width
                && y >= ticker->Y && y < ticker->Y + ticker->Height;
            rows[y] += now[i] && !before[i] && !under_ticker;
        }
    const s32 band = 16 * (pop1_sprites_scale > 0 ? pop1_sprites_scale : 1);
    int most = 0;
    for (s32 y = 0; y + band <= h; y++) {
        int n = 0;
        for (s32 k = 0; k < band; k++)
            n += rows[y + k];
        most = std::max(most, n);
    }
    return most;
}

enum Step { WAIT_SCRIPT, WAIT_REST, ROAD, GROUP, BADGE, WALK, WON };
Step step = WAIT_SCRIPT;
int turn, rest, still, road_clicks, step_turn, hold_left, banner_frames, walk_ink_change = -1;
// The banner's colours in the last frame before the win; how many pixels
// took them from the frame before that one.
std::vector<bool> ink_before_win;
s32 last_xc, last_zc, last_ax, last_az;
// A button pushed down the turn before, to be let go now.
int up_button, up_x, up_y;
std::string awaited;  // the log text the last click's order shows as
const std::regex camera_freed(R"(TNG_CMD_CAMERA_TRACK\( Thing\([0-9]+\), Flags\(0x08\) \) [0-9]+ accepted)");

void click(int button, int x, int y)
{
    sdl_push::motion(x, y);
    sdl_push::button(true, button, x, y);
    up_button = button, up_x = x, up_y = y;
}

void note(const std::string &what) { trace.push_back(std::to_string(turn) + " " + what); }

std::string at(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Where the four agents stand, in slot order.
std::string agents_at()
{
    std::string text;
    for (int k = 0; k < 4; k++) {
        const s32 i = (s16)players[local_player_no % PLAYERS_LIMIT].Agents[k];
        if (i > 0 && i < THINGS_LIMIT)
            text += " " + at(things[i].X >> 8, things[i].Z >> 8);
    }
    return text;
}

// A road click west of the agent you steer.
void click_road(const Thing *p_agent)
{
    s32 sx, sy, mx, mz;
    if (!road_point_west(p_agent, &sx, &sy, &mx, &mz))
        finish("no road west of the agent in view; agent at " + at(p_agent->X >> 8, p_agent->Z >> 8));
    click(SDL_BUTTON_LEFT, sx, sy);
    road_clicks++;
    still = 0;
    awaited = "packet AGENT_GOTO_GND_PT_ABS( Data(" + std::to_string(p_agent->SelfIndex) + "), X(";
    note("road click " + at(sx, sy) + " map " + at(mx, mz) + " agent " + at(p_agent->X >> 8, p_agent->Z >> 8));
}

// README's way to bring the view to the agent: the right button held on
// the first badge.
void hold_badge()
{
    const Panel *b = panel_of_type(PanT_AgentBadge, 0);
    if (b == nullptr)
        finish("no first badge in the layout");
    const int x = b->X + b->Width / 2, y = b->Y + b->Height / 2;
    sdl_push::motion(x, y);
    sdl_push::button(true, SDL_BUTTON_RIGHT, x, y);
    up_x = x, up_y = y;
    hold_left = HOLD_TURNS;
    awaited = "packet SELECT_AGENT(";
    note("badge held " + at(x, y));
    step = BADGE, step_turn = turn;
}

void mission_turn()
{
    turn++;
    if (turn >= TURNS_MAX)
        finish("turn bound reached at step " + std::to_string((int)step));
    const std::vector<std::string> log = new_log_lines();
    bool order_seen = awaited.empty();
    for (const std::string &l : log) {
        if (!awaited.empty() && l.find(awaited) != std::string::npos) {
            order_seen = l.find(": action done") != std::string::npos;
            note("order " + l.substr(l.find("packet ")));
        }
        if (step == WAIT_SCRIPT && std::regex_search(l, camera_freed)) {
            note("the script let go of the camera");
            step = WAIT_REST;
        }
    }
    if (!awaited.empty() && order_seen)
        awaited.clear();
    if (!awaited.empty() && turn - step_turn > ORDER_TURNS && step != BADGE)
        finish("no order for the click (" + awaited + ")");
    const Thing *p_agent = steered_agent();
    if (p_agent == nullptr)
        finish("no agent is steered");
    const s32 ax = p_agent->X >> 8, az = p_agent->Z >> 8;
    still = (ax == last_ax && az == last_az) ? still + 1 : 0;
    last_ax = ax, last_az = az;
    rest = (engn_xc == last_xc && engn_zc == last_zc) ? rest + 1 : 0;
    last_xc = engn_xc, last_zc = engn_zc;

    // The view rests while the agents walk; the frame before the win is the
    // one the banner's frames are compared with.
    if (step == WALK && (s16)ingame.CurrentMissionState == 0) {
        std::vector<bool> now = banner_ink_in_frame();
        walk_ink_change = newly_inked_line(now, ink_before_win);
        ink_before_win.swap(now);
    }
    if (step != WON && (s16)ingame.CurrentMissionState == 1) {
        note("banner ink before " + std::to_string(walk_ink_change));
        note("won");
        note("agents at" + agents_at());
        step = WON;
        return;
    }
    if ((s16)ingame.CurrentMissionState < 0)
        finish("the mission failed");
    switch (step) {
    case WAIT_SCRIPT:
        break;
    case WAIT_REST:
        if (rest >= REST_TURNS) {
            note("agents at" + agents_at());
            click_road(p_agent);
            step = ROAD, step_turn = turn;
        }
        break;
    case ROAD:
        // README: right-click the group box, the fifth box along the top.
        if (awaited.empty()) {
            const Panel *g = panel_of_type(PanT_Grouping, 0);
            if (g == nullptr)
                finish("no group box in the layout");
            click(SDL_BUTTON_RIGHT, g->X + g->Width / 2, g->Y + g->Height / 2);
            awaited = "packet PROTECT_TOGGLE(";
            note("group box right click " + at(g->X + g->Width / 2, g->Y + g->Height / 2));
            step = GROUP, step_turn = turn;
        }
        break;
    case GROUP:
        // README: hold the right button on the first badge itself.
        if (awaited.empty())
            hold_badge();
        break;
    case BADGE:
        if (--hold_left == 0) {
            sdl_push::button(false, SDL_BUTTON_RIGHT, up_x, up_y);
            if (!awaited.empty())
                finish("no order for the badge hold (" + awaited + ")");
            note("badge let go; view at " + at(engn_xc, engn_zc));
            // With the view at the agent, the road west of it again.
            click_road(p_agent);
            step = WALK, step_turn = turn;
        }
        break;
    case WALK:
        // The agent walks the road west; once it stops short of the point,
        // the player brings the view to it on its badge and clicks the road
        // west of it again.
        if (awaited.empty() && still >= STILL_TURNS) {
            if (road_clicks >= ROAD_CLICKS_MAX)
                finish("the point was not reached after " + std::to_string(road_clicks) + " road clicks");
            hold_badge();
            still = 0;
        }
        break;
    case WON: {
        if (banner_frames < BANNER_FRAMES) {
            note("banner ink " + std::to_string(newly_inked_line(banner_ink_in_frame(), ink_before_win)));
            banner_frames++;
        }
        break;
    }
    }
}

// --- The menus, before the first mission and after it.

// The middle of a widget.
template <typename B> void click_middle(const B &b)
{
    click(SDL_BUTTON_LEFT, b.X + b.Width / 2, b.Y + b.Height / 2);
}

// A key tapped: pressed and let go before one turn.
void tap(SDL_Keycode key)
{
    sdl_push::key(true, key, KMOD_NONE);
    sdl_push::key(false, key, KMOD_NONE);
}

void click_mail_icon()
{
    TqRect r;
    if (!get_purple_apps_icon_rect(&r, APP_PAGE_ICONS))
        finish("no mail icon in the bar");
    click(SDL_BUTTON_LEFT, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void click_city(u8 city)
{
    if (city >= num_cities)
        finish("no city " + std::to_string(city));
    click(SDL_BUTTON_LEFT, world_landmap_box.X + 1 + cities[city].X, world_landmap_box.Y + 1 + cities[city].Y);
}

u8 city_of_mission(u16 missi)
{
    for (u8 c = 0; c < num_cities; c++)
        if (mission_is_within_city(c, missi))
            return c;
    return CITY_NONE;
}

// The mission of the open brief, or 0 (an e-mail, or none).
u16 open_brief_mission()
{
    return open_brief >= 1 && open_brief <= next_brief ? brief_store[open_brief - 1].Mission : 0;
}

// The world map's coasts in the frame just drawn: of the landmasses' points
// inside the map box, how many show the colour most of them showed on the
// first visit; and how many pixels outside the box show that colour.
int coast_colour = -1;
std::pair<int, int> coasts_in_frame()
{
    std::pair<int, int> seen{0, 0};
    if (display_lock() != 1 || lqDisplay.WScreen == nullptr)
        return seen;
    const s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    const ScreenBox &b = world_landmap_box;
    auto at = [&](s32 x, s32 y) { return lqDisplay.WScreen[(size_t)y * w + x]; };
    int counts[256] = {};
    std::vector<std::pair<s32, s32>> points;
    for (int i = 0; i < FX_LANDMASSES; i++) {
        const FxBytes file = fx_world_landmass(i);
        for (size_t k = 0; k + 4 <= file.size(); k += 4) {
            const s32 x = (s16)(file[k] | file[k + 1] << 8), y = (s16)(file[k + 2] | file[k + 3] << 8);
            if (x < 2 || y < 2 || x >= b.Width - 2 || y >= b.Height - 2 || b.X + x >= w || b.Y + y >= h)
                continue;
            points.emplace_back(b.X + x, b.Y + y);
            counts[at(b.X + x, b.Y + y)]++;
        }
    }
    if (coast_colour < 0)
        coast_colour = (int)(std::max_element(counts, counts + 256) - counts);
    seen.first = counts[coast_colour];
    for (s32 y = 0; y < h; y++)
        for (s32 x = 0; x < w; x++) {
            const bool in_box = x >= b.X && x < b.X + b.Width && y >= b.Y && y < b.Y + b.Height;
            seen.second += !in_box && at(x, y) == coast_colour;
        }
    display_unlock();
    return seen;
}

// The menus' steps in README's order: each acts once its page has stood,
// and again when what it does has not come.
constexpr u8 ANY_PAGE = 0xFF;
struct MenuStep {
    const char *What;
    u8 Page;  // the page it acts on
    void (*Act)();
    bool (*Done)();
    bool (*Ready)() = nullptr;  // besides the page, what it waits for
};

bool world_map_steady() { return screentype == ST_WORLDMAP && world_map_stage == WMS_STEADY; }

void note_coasts(const char *when)
{
    const std::pair<int, int> c = coasts_in_frame();
    note(std::string("coasts ") + when + " " + std::to_string(c.first) + " outside " + std::to_string(c.second));
}

const MenuStep before_mission[] = {
    // README 1: LOG IN, a name, the campaign, CONTINUE.
    {"log in", ST_MAIN, [] { click_middle(main_login_button); }, [] { return screentype == ST_LOGIN; }},
    {"type a name", ST_LOGIN, [] {
         for (SDL_Keycode k : {SDLK_n, SDLK_o, SDLK_v, SDLK_a})
             tap(k);
     }, [] { return std::string(login_name) == "NOVA"; }},
    {"pick the campaign", ST_LOGIN, [] { click_middle(login_campaigns_box); }, [] { return background_type == 0; }},
    {"continue", ST_LOGIN, [] { click_middle(login_continue_button); }, [] { return screentype != ST_LOGIN && new_mail != 0; }},
    // README 2: the blinking mail icon opens the first brief; its ACCEPT,
    // the city, and ACCEPT again.
    {"mail icon", ANY_PAGE, click_mail_icon, [] { return screentype == ST_MISSION && open_brief_mission() == 1; }},
    {"brief accept", ST_MISSION, [] { click_middle(unkn1_ACCEPT_button); }, [] { return screentype == ST_WORLDMAP; }},
    {"city", ST_WORLDMAP, [] {
         note_coasts("before");
         click_city(city_of_mission(1));
     }, [] { return map_hl_city_id == city_of_mission(1); }, world_map_steady},
    {"world map accept", ST_WORLDMAP, [] { click_middle(world_info_ACCEPT_button); }, [] { return false; }},
};

const MenuStep after_mission[] = {
    // README 7: the debriefing; the mail brings the e-mail, then each brief.
    {"debriefing", ST_DEBRIEF, [] {
         note("debrief ref " + std::to_string(curr_report.RefNum) + " status " + std::to_string(curr_report.Status));
     }, [] { return true; }},
    {"mail icon: e-mail", ANY_PAGE, click_mail_icon, [] { return screentype == ST_MISSION && open_brief < 0; }},
    {"mail icon: second brief", ANY_PAGE, click_mail_icon, [] { return screentype == ST_MISSION && open_brief_mission() == 2; }},
    {"mail icon: last brief", ANY_PAGE, click_mail_icon,
        [] { return screentype == ST_MISSION && open_brief_mission() == FX_FINAL_MISSION; }},
    // The last brief accepted from its own page: the world map, its city,
    // ACCEPT.
    {"last brief accept", ST_MISSION, [] {
         note("briefs " + std::to_string(next_brief) + " mail " + std::to_string(new_mail));
         click_middle(unkn1_ACCEPT_button);
     }, [] { return screentype == ST_WORLDMAP; }},
    {"last brief's city", ST_WORLDMAP, [] {
         note_coasts("after");
         note("cities " + std::to_string(city_of_mission(2)) + " " + std::to_string(city_of_mission(FX_FINAL_MISSION)));
         click_city(city_of_mission(FX_FINAL_MISSION));
     }, [] { return map_hl_city_id == city_of_mission(FX_FINAL_MISSION); }, world_map_steady},
    {"world map accept", ST_WORLDMAP, [] { click_middle(world_info_ACCEPT_button); }, [] { return false; }},
};

// After the game's end: the main page's LOAD GAME, clicked once, opens the
// storage page.
const MenuStep after_game_over[] = {
    {"load game", ST_MAIN, [] {
         note("load game click on page " + std::to_string(screentype) + ", game over " +
             std::to_string(ingame.GameOver));
         click_middle(main_load_button);
     }, [] { return screentype == ST_SYSMENU; }},
    {"storage page", ST_SYSMENU, [] { finish("storage page " + std::to_string(game_system_screen)); },
        [] { return false; }},
};

// The last brief's mission is left to fail by its clock when asked; the
// game then ends.
bool fail_last_mission = false;

enum Phase { MENUS_BEFORE, MISSION, MENUS_AFTER, LAST_MISSION, MENUS_END };
Phase phase = MENUS_BEFORE;
int run_turn, menu_step, step_tries, page_turns, acted_turn;
u8 last_screentype = 0xFF;

void menu_turn(const MenuStep *steps, int count)
{
    page_turns = screentype == last_screentype ? page_turns + 1 : 0;
    last_screentype = screentype;
    if (menu_step >= count)
        return;
    const MenuStep &st = steps[menu_step];
    if (step_tries > 0 && st.Done()) {
        note(std::string("menus: ") + st.What);
        menu_step++;
        step_tries = 0;
        page_turns = 0;  // the page the step opened opens its widgets anew
        return;
    }
    if (page_turns < SETTLE_TURNS || (st.Page != ANY_PAGE && screentype != st.Page)
        || (st.Ready != nullptr && !st.Ready()) || (step_tries > 0 && run_turn - acted_turn < TAKE_TURNS))
        return;
    if (step_tries >= TRIES)
        finish(std::string("menus: ") + st.What + " not taken on page " + std::to_string(screentype));
    st.Act();
    step_tries++;
    acted_turn = run_turn;
}

void on_turn(s64)
{
    if (++run_turn >= RUN_TURNS_MAX)
        finish("run bound reached in phase " + std::to_string((int)phase) + " step " + std::to_string(menu_step));
    if (up_button != 0) {
        sdl_push::button(false, up_button, up_x, up_y);
        up_button = 0;
    }
    if (ingame.DisplayMode == DpM_ENGINEPLY) {
        if (phase == MENUS_BEFORE) {
            note("mission " + std::to_string(ingame.CurrentMission));
            phase = MISSION;
        } else if (phase == MENUS_AFTER) {
            note("mission " + std::to_string(ingame.CurrentMission));
            if (!fail_last_mission)
                finish("next mission");
            phase = LAST_MISSION;
        }
        // The player leaves the last mission to its clock.
        if (phase != LAST_MISSION)
            mission_turn();
        return;
    }
    if (ingame.DisplayMode != DpM_MENUS)
        return;
    if (phase == LAST_MISSION) {
        note("back in the menus, mission state " + std::to_string((s16)ingame.CurrentMissionState));
        phase = MENUS_END;
        menu_step = step_tries = 0;
    }
    if (phase == MENUS_END) {
        menu_turn(after_game_over, (int)std::size(after_game_over));
        return;
    }
    if (phase == MISSION) {
        if (step != WON)
            finish("menus after " + std::to_string(turn) + " turns");
        phase = MENUS_AFTER;
        menu_step = step_tries = 0;
    }
    if (phase == MENUS_AFTER && menu_step == 0 && screentype != ST_DEBRIEF)
        return;
    if (phase == MENUS_BEFORE)
        menu_turn(before_mission, (int)std::size(before_mission));
    else
        menu_turn(after_mission, (int)std::size(after_mission));
}

void at_exit() { finish("the program ended"); }

[[noreturn]] void run_game(const std::string &dir, bool fail_last = false)
{
    fail_last_mission = fail_last;
    enter_installation(dir);
    game_sleep_until = on_turn;
    std::atexit(at_exit);
    // README's menus; the packets and the script's commands are logged.
    std::vector<std::string> args = {"korvath", "-W", "-q", "-l", "ps"};
    run_game_main(args);
    finish("main returned");
}

// The trace's lines whose text (after the turn) starts with `what`, each
// as the text after it.
std::vector<std::string> lines_of(const std::vector<std::string> &lines, const std::string &what)
{
    std::vector<std::string> found;
    for (const std::string &l : lines) {
        const size_t sp = l.find(' ');
        if (sp != std::string::npos && l.compare(sp + 1, what.size(), what) == 0)
            found.push_back(l.substr(sp + 1 + what.size()));
    }
    return found;
}

// The map points of an "agents at" line.
std::vector<std::pair<int, int>> points_of(const std::string &text)
{
    std::vector<std::pair<int, int>> points;
    int x, z, n;
    for (const char *p = text.c_str(); std::sscanf(p, " %d,%d%n", &x, &z, &n) == 2; p += n)
        points.push_back({x, z});
    return points;
}

// The steps in README's order; each click's order comes in the log, the
// road's on the clicked road point; the agent you steer reaches the point
// with the other three at its heels; the end's banner shows in the frame.
// Then the debriefing reports the success, the mail holds the e-mail and
// the two briefs, the world map shows the outlines it showed before the
// mission, and the last brief, accepted from its own page with its city,
// starts its own mission.
TEST(FirstSteps, ReadmesClicksWinTheFirstMission)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("first_steps");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    trace_path = dir + "/trace.txt";
    EXPECT_EXIT(run_game(dir), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = read_lines(trace_path);
    std::string all;
    for (const std::string &l : lines)
        all += l + "\n";
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "end next mission") << all;

    // README's order: the road, the group box, the badge; then the badge
    // and the road again until the point is reached.
    std::string order;
    for (const std::string &l : lines) {
        const std::string text = l.substr(l.find(' ') + 1);
        for (const char *what : {"road click", "group box right click", "badge held", "won"})
            if (text.rfind(what, 0) == 0)
                order += std::string(order.empty() ? "" : ", ") + what;
    }
    EXPECT_EQ(order.rfind("road click, group box right click, badge held, road click", 0), 0u) << all;
    // Each road click west of the agent you steer, on open view, and its
    // order to that point of the road (the ground's height + 20).
    const std::vector<std::string> roads = lines_of(lines, "road click ");
    const std::vector<std::string> goes = lines_of(lines, "order packet AGENT_GOTO_GND_PT_ABS( Data(4), ");
    ASSERT_GE(roads.size(), 2u) << all;
    ASSERT_EQ(goes.size(), roads.size()) << all;
    for (size_t k = 0; k < roads.size(); k++) {
        int sx, sy, mx, mz, ax, az, gx, gy, gz;
        ASSERT_EQ(std::sscanf(roads[k].c_str(), "%d,%d map %d,%d agent %d,%d", &sx, &sy, &mx, &mz, &ax, &az), 6)
            << roads[k];
        ASSERT_EQ(std::sscanf(goes[k].c_str(), "X(%d), Y(%d), Z(%d) ): action done", &gx, &gy, &gz), 3) << goes[k];
        EXPECT_LT(mx, ax - 256) << roads[k];
        EXPECT_LE(std::abs(gx - mx), 96) << roads[k] << " / " << goes[k];
        EXPECT_LE(std::abs(gz - mz), 96) << roads[k] << " / " << goes[k];
        EXPECT_EQ(gy, 20) << goes[k];
    }
    // The group box and the badge gave their orders; no other order was sent.
    EXPECT_EQ(lines_of(lines, "order packet PROTECT_TOGGLE( Data(4) ): action done").size(), 1u) << all;
    // (A held badge selects the agent on every turn it is held.)
    EXPECT_GE(lines_of(lines, "order packet SELECT_AGENT( Data(4), X(4) ): action done").size(),
        lines_of(lines, "badge held ").size()) << all;
    const std::string log = read_text_file(dir + "/error.log");
    size_t packets = 0, selects = 0;
    const std::string packet = "process_packet: Player 0 packet ", select = "SELECT_AGENT( Data(4), X(4) ): ";
    for (size_t at = log.find(packet); at != std::string::npos; at = log.find(packet, at + 1)) {
        packets++;
        selects += log.compare(at + packet.size(), select.size(), select) == 0;
    }
    EXPECT_EQ(packets - selects, roads.size() + 1) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;

    // At the win the agent you steer stands within two tiles of the
    // evacuation point, and the other three, which stood by it at the start,
    // have followed it there: each within three tiles of it, at least ten
    // tiles west of where it started.
    const std::vector<std::string> at = lines_of(lines, "agents at");
    ASSERT_EQ(at.size(), 2u) << all;
    const auto start = points_of(at[0]), end = points_of(at[1]);
    ASSERT_EQ(start.size(), 4u) << at[0];
    ASSERT_EQ(end.size(), 4u) << at[1];
    const FxEvacuation e = fx_evacuation_point(1);
    EXPECT_LE(std::hypot(end[0].first - e.X, end[0].second - e.Z), 512.0) << at[1];
    for (int k = 1; k < 4; k++) {
        EXPECT_LE(std::hypot(start[k].first - start[0].first, start[k].second - start[0].second), 1024.0) << at[0];
        EXPECT_LE(std::hypot(end[k].first - end[0].first, end[k].second - end[0].second), 768.0) << at[1];
        EXPECT_LE(end[k].first, start[k].first - 10 * 256) << "agent slot " << k << ": " << at[1];
    }

    // The frame: from the win on, a line of text in the banner's colours
    // that the last frame before it did not show, where the walk changed
    // far fewer pixels from frame to frame.
    const std::vector<std::string> before = lines_of(lines, "banner ink before ");
    ASSERT_EQ(before.size(), 1u) << all;
    EXPECT_LT(std::atoi(before[0].c_str()), 250) << all;
    const std::vector<std::string> inks = lines_of(lines, "banner ink ");
    ASSERT_EQ(inks.size(), 1u + BANNER_FRAMES) << all;
    for (size_t k = 1; k < inks.size(); k++)
        EXPECT_GE(std::atoi(inks[k].c_str()), 500) << all;

    // The menus' steps, each taken in README's order: the first mission
    // from its brief and city, then after it the debriefing of its success
    // (reference 0, status succeeded), the e-mail, the briefs of SECOND
    // STEP and LAST STEP, and LAST STEP's mission from its own page.
    std::vector<std::string> menus;
    for (const std::string &m : lines_of(lines, "menus: "))
        menus.push_back(m);
    EXPECT_EQ(menus, (std::vector<std::string>{"log in", "type a name", "pick the campaign", "continue", "mail icon",
        "brief accept", "city", "debriefing", "mail icon: e-mail", "mail icon: second brief", "mail icon: last brief",
        "last brief accept", "last brief's city"})) << all;
    EXPECT_EQ(lines_of(lines, "mission "), (std::vector<std::string>{"1", std::to_string(FX_FINAL_MISSION)})) << all;
    EXPECT_EQ(lines_of(lines, "debrief "), (std::vector<std::string>{"ref 0 status 1"})) << all;
    // The two briefs lie in two cities.
    const std::vector<std::string> cities_of = lines_of(lines, "cities ");
    ASSERT_EQ(cities_of.size(), 1u) << all;
    int second_city = -1, last_city = -1;
    ASSERT_EQ(std::sscanf(cities_of[0].c_str(), "%d %d", &second_city, &last_city), 2) << all;
    EXPECT_NE(second_city, last_city) << all;
    // The world map after the mission: its coasts where they were on the
    // first visit, and no more of their colour outside the map's box.
    const std::vector<std::string> before_coasts = lines_of(lines, "coasts before "),
                                   after_coasts = lines_of(lines, "coasts after ");
    ASSERT_EQ(before_coasts.size(), 1u) << all;
    ASSERT_EQ(after_coasts.size(), 1u) << all;
    int on_before = 0, out_before = 0, on_after = 0, out_after = 0;
    ASSERT_EQ(std::sscanf(before_coasts[0].c_str(), "%d outside %d", &on_before, &out_before), 2) << all;
    ASSERT_EQ(std::sscanf(after_coasts[0].c_str(), "%d outside %d", &on_after, &out_after), 2) << all;
    EXPECT_GE(on_before, 600) << all;
    EXPECT_GE(on_after * 10, on_before * 9) << all;
    EXPECT_LE(out_after, out_before) << all;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
    else
        std::printf("run kept in %s\n%s", dir.c_str(), all.c_str());
}

// The game ended by the last mission's failure: after its movies the main
// page's LOAD GAME opens the storage page at the first click.
TEST(FirstSteps, AfterTheGamesEndTheFirstClickOnLoadGameOpensTheStoragePage)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string dir = make_temp_dir("game_over");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    trace_path = dir + "/trace.txt";
    EXPECT_EXIT(run_game(dir, true), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = read_lines(trace_path);
    std::string all;
    for (const std::string &l : lines)
        all += l + "\n";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end storage page 2") << all;
    EXPECT_EQ(lines_of(lines, "back in the menus, mission state "), (std::vector<std::string>{"-1"})) << all;
    EXPECT_EQ(lines_of(lines, "load game click on page "),
        (std::vector<std::string>{std::to_string(ST_MAIN) + ", game over 0"})) << all;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
    else
        std::printf("run kept in %s\n%s", dir.c_str(), all.c_str());
}

} // namespace
