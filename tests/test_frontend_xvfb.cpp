// What a new user does, in the real program under Xvfb, by clicks and keys
// only: on a fresh sample installation LOG IN, a typed name and Enter; Enter
// opens the mail, the first brief; NETSCAN buys an objective; ACCEPT opens
// the world map, where the brief's city is clicked; F4 opens the equipment
// page, where agent 1 buys a weapon he does not carry; F3 opens the cryo
// chamber, where he is fitted the first mod; F2 leads back to the world map,
// whose ACCEPT starts the mission. There the steered agent is sent west by
// clicks on the ground, the view following him while the right button is
// held on his badge, until he reaches the evacuation point and the mission
// is won; the debrief reports the success; Return opens the mail the
// mission brought, an e-mail and, each from the world map, the two briefs;
// F1 and STORAGE save slot 1 under a typed name. Then a weapon is bought
// for agent 2, so that the game no longer holds what the slot holds; LOG
// OFF leads to the main page, whose LOAD GAME loads slot 1, and the loaded
// game is saved again into slot 2.
// The log names every page in the order they were taken; both slots are
// read back here through the game's own save reader: slot 1 holds the
// mission won with the briefs it brought, the credits spent, the weapon and
// the mod bought and the date the mission moved on, and slot 2 (the game
// after loading) holds the same; the status bar shows the saved credits and
// date again after loading. The game logs no text missing on the way, and
// each brief the user read, read here by the brief page's own loader, opens
// with its mission's name and states the goal the ticker shows, which is
// the campaign's words. Every place clicked comes from the pages' own
// layout at 640 x 480 and the sample's own data, worked out in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "calendar.h"
#include "campaign.h"
#include "cities.h"
#include "control.h"
#include "cybmods.h"
#include "dirs.h"
#include "fe_sample_setup.h"
#include "fx_conf.h"
#include "febrief.h"
#include "fecryo.h"
#include "feequip.h"
#include "femain.h"
#include "feapp.h"
#include "femail.h"
#include "felogin.h"
#include "festorage.h"
#include "feworld.h"
#include "game.h"
#include "guiboxes.h"
#include "hud.h"
#include "kv_process.h"
#include "kv_xvfb.h"
#include "lvobjctv.h"
#include "lvobjdisp.h"
#include "memory_table.h"
#include "menus.h"
#include "mission.h"
#include "mydraw.h"
#include "options.h"
#include "research.h"
#include "sample_words.h"
#include "savegame.h"
#include "weapon.h"
#include "mission_end.h"

namespace {

constexpr int W = 640, H = 480;
// The status bar's date and credits boxes: their offsets and widths from
// the bar's left end, as the application bar draws them.
constexpr int DATE_OFFSET = 63, DATE_W = 81, CREDITS_OFFSET = 511, CREDITS_W = 121;
// The debrief's mission box at 640 x 480: its labels from x 20, their values
// from x 300 to 520; the STATUS row's text in rows 98..104, the box from the
// REF row down 192 rows.
constexpr int DEBRIEF_LABEL_X0 = 20, DEBRIEF_VALUE_X0 = 300, DEBRIEF_VALUE_X1 = 520;
constexpr int DEBRIEF_REF_Y = 85, DEBRIEF_STATUS_H = 192, DEBRIEF_STATUS_Y0 = 98, DEBRIEF_STATUS_Y1 = 104;
// The weapon every agent of a new game carries.
constexpr u8 NEW_GAME_WEAPON = 1;

std::string point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string centre(const ScreenBoxBase &b) { return point(b.X + b.Width / 2, b.Y + b.Height / 2); }
std::string area(int x, int y, int w, int h)
{
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
}

// Where the run clicks and looks, by the names the script uses, and what it
// buys.
struct Places {
    std::vector<std::pair<std::string, std::string>> at;
    u8 weapon = 0, mod = 0;
    int bar_x = 0, bar_y = 0, bar_h = 0;
};

// The run. Pages are taken when the log names them; a click whose page or
// purchase does not follow within some frames is clicked again. A page's
// opening is skipped with Space, and a region counts as drawn once two
// pictures a few frames apart show it alike: the game's frames are counted,
// as a busy machine can leave it without one for any stretch of time. Keys
// are held over frames, or until the game has acted on them (the game reads
// a key as held at its frame; the keyboard does not repeat within the
// hold).
const char *const frontend_steps = R"SH(
log="$sample/error.log"
t0=$(date +%s)
at() { echo "$1 at $(( $(date +%s) - t0 )) s"; }
paged() { grep -c "show_menu_screen: Page $1\$" "$log" || true; }
more_pages() { [ "$(paged $1)" -gt "$2" ]; }
subscreens() { grep -c "show_sysmenu_screen: Sub-screen $1\$" "$log" || true; }
# A storage row and a city are taken when the game logs the choice.
slot_picks() { grep -c "storage_choose_slot: Slot $1\$" "$log" || true; }
city_picks() { grep -c "input_world_cities: City @CITY_NO@ " "$log" || true; }
pick_slot() { n=$(slot_picks $3); click_until $1 $2 "[ \"\$(slot_picks $3)\" -gt $n ]"; }
pick_city() { n=$(city_picks); click_until @CITY@ "[ \"\$(city_picks)\" -gt $n ]"; }
region() { pnmcut -left $1 -top $2 -width $3 -height $4 "$tmp/grab.ppm" | cksum; }
# The pointer (drawn by the game, and animated) is parked outside every
# region the run looks at.
park() { xdotool mousemove --window "$win" @PARK@; }
settled() { park && grab && r=$(region "$@") && frames_later 10 && grab && [ "$(region "$@")" = "$r" ]; }
# The credits' digits: the solid ones (the leading zeros are translucent
# over the moving background).
credits() { pnmcut -left @CREDITS_X@ -top @CREDITS_Y@ -width @CREDITS_W@ -height @CREDITS_H@ "$tmp/grab.ppm" | ppmtopgm | pgmtopbm -threshold -value 0.8 | cksum; }
credits_changed() { grab && [ "$(credits)" != "$1" ]; }
credits_settled() { park && grab && c=$(credits) && frames_later 10 && grab && [ "$(credits)" = "$c" ]; }
# hold_within KEY FRAMES COMMAND: the key held until the command succeeds,
# for as many frames at most (see hold_until).
hold_within() {
  key=$1; shift
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool keydown "$key"
  within_frames "$@"; held=$?
  xdotool keyup "$key" 2>/dev/null || window_gone
  return $held
}
# A page by its key: held until the log names the page once more.
page_key() { n=$(paged $2); hold_within $1 480 "more_pages $2 $n"; }
# Clicked until the condition holds, three times at most: the game takes a
# click at its next frame, and what the click does follows within a few.
click_until() {
  x=$1; y=$2; shift 2
  for try in 1 2 3; do
    click $x $y
    within_frames 32 "$@" && return 0
    at "clicking $x $y again for: $*"
  done
  return 1
}
skip_opening() { tap space; }
# The steered agent's ground orders in the log, and where the last one sends
# him (map x).
gotos() { grep -c 'packet AGENT_GOTO_GND_PT_ABS( Data(' "$log" || true; }
last_goto_x() { grep 'packet AGENT_GOTO_GND_PT_ABS( Data(' "$log" | tail -n 1 | sed 's/.* X(\([-0-9]*\)).*/\1/'; }
# A click on the ground west of the view's middle sends him there; where
# something else stands under the pointer, a spot above or below is taken.
send_west() {
  for dy in 0 -24 24; do
    n=$(gotos)
    click @WEST_X@ $((@WEST_Y@ + dy))
    within_frames 32 "[ \"\$(gotos)\" -gt $n ]" && return 0
  done
  return 1
}
# The right button held on his badge: the view follows him while he walks,
# until he stops and the view rests.
follow() {
  xdotool mousemove --window "$win" @BADGE@; sleep 0.3
  xdotool mousedown --window "$win" 3; turns_later 16
  within_frames 480 at_rest 200000 || at "the view still moves"
  xdotool mouseup --window "$win" 3 2>/dev/null || window_gone
}
# Sent west and followed until an order reaches the evacuation point (its
# x at most @NEAR_X@); the objective is met on his way there.
walk_west() {
  for round in $(seq 15); do
    send_west
    x=$(last_goto_x)
    at "agent sent to x $x"
    [ "$x" -le @NEAR_X@ ] && return 0
    follow
  done
  return 1
}
# A list row, then the offer button once it has opened: the credits change
# once it is bought.
buy_at() {
  for try in 1 2 3; do
    click $1 $2
    within_frames 320 settled @OFFER_AREA@
    c0=$(credits)
    click @BUY@
    within_frames 32 "credits_changed '$c0'" && return 0
    at "buying at $1 $2 again"
  done
  return 1
}
# A storage row chosen (the game's slot numbers start at 1, the files' at
# 0), its name typed, and SAVE: the slot's file holds it.
slot_file() { find "$sample/user" -name "Korvath$1.sav" | head -n 1; }
saved_as() { f=$(slot_file $1); [ -n "$f" ] && [ "$(head -c ${#2} "$f")" = "$2" ]; }
save_into() {
  rx=$1; ry=$2; slot=$3; name=$4; shift 4
  pick_slot $rx $ry $((slot + 1))
  for k in "$@"; do tap $k; done
  tap Return
  n=$(paged 12)
  click_until @SAVE@ "saved_as $slot '$name' && more_pages 12 $n"
  within_frames 320 settled @ALERT_AREA@
  n=$(paged 7)
  click_until @OK@ "more_pages 7 $n"
}

# The main page; LOG IN; the typed name; Enter.
within_frames 960 'more_pages 6 0'
within_frames 480 settled @MAIN_AREA@
click_until @LOGIN@ 'more_pages 10 0'
within_frames 480 settled @NAME_AREA@
for k in n o v a; do tap $k; done
hold_within Return 480 'more_pages 99 0'
at "logged in"
within_frames 480 settled @BAR_AREA@
grab; keep fresh
# The mail: Enter opens the first brief, where NETSCAN buys an objective.
hold_within Return 480 'more_pages 1 0'
skip_opening
within_frames 480 settled @BRIEF_AREA@
c0=$(credits)
click_until @NETSCAN@ "credits_changed '$c0'"
at "objective bought"
within_frames 480 settled @BRIEF_AREA@
# ACCEPT: the world map, where the brief's city is picked.
click_until @BRIEF_ACCEPT@ 'more_pages 3 0'
skip_opening
within_frames 480 settled @WORLD_AREA@
pick_city
# A weapon for agent 1, then his first mod.
page_key F4 5
skip_opening
within_frames 480 settled @EQUIP_AREA@
tap 1
buy_at @WEAPON_ROW@
grab; keep bought1  # (the pictures stay for a failed run)
at "weapon bought"
page_key F3 4
skip_opening
within_frames 480 settled @CRYO_AREA@
buy_at @MOD_ROW@
at "mod fitted"
# Back to the world map: the city again, and ACCEPT plays the mission.
page_key F2 3
skip_opening
within_frames 480 settled @WORLD_AREA@
pick_city
within_frames 480 settled @WORLD_AREA@
# The heading stands still on the world map; the loading screen and the
# mission view cover it.
grab; heading=$(region @HEAD_AREA@)
click_until @WORLD_ACCEPT@ "grab && [ \"\$(region @HEAD_AREA@)\" != \"$heading\" ]"
at "mission started"
# The mission: once the level's script has let go of the camera and the view
# rests on the agents, the steered agent is walked to the evacuation point.
within_frames 1920 script_camera_freed
within_frames 480 at_rest 200000 || at "the view still moves"
walk_west
at "sent to the evacuation point"
within_frames 1920 'more_pages 9 0'
# The debrief, once its mission box stands still.
skip_opening
within_frames 480 settled @HEAD_AREA@
within_frames 480 settled @DEBRIEF_AREA@
grab; keep debrief
at "debrief shown"
# The mail: the e-mail, then each brief from the world map.
n=$(paged 1)
hold_within Return 480 "more_pages 1 $n"
skip_opening
within_frames 480 settled @BRIEF_AREA@
grab; keep mail
for brief in 2 3; do
  page_key F2 3
  skip_opening
  n=$(paged 1)
  hold_within Return 480 "more_pages 1 $n"
  skip_opening
  within_frames 480 settled @BRIEF_AREA@
  grab; keep brief$brief
done
at "mail read"
# F1, STORAGE, slot 1.
page_key F1 7
within_frames 480 settled @STORAGE_BUTTON@
n=$(subscreens 2)
click_until @STORAGE@ "[ \"\$(subscreens 2)\" -gt $n ]"
skip_opening
within_frames 480 settled @STORAGE_AREA@
save_into @ROW1@ 0 "NOVA" n o v a
within_frames 480 credits_settled
grab; keep saved
at "slot 1 saved"
# The weapon for agent 2: the game now differs from the slot.
page_key F4 5
skip_opening
within_frames 480 settled @EQUIP_AREA@
tap 2
buy_at @WEAPON_ROW@
grab; keep bought2
within_frames 480 credits_settled
grab; keep spent
at "agent 2 armed"
# LOG OFF, LOAD GAME, slot 1, LOAD, OK.
page_key F1 7
within_frames 480 settled @LOG_OFF_BUTTON@
n=$(paged 6)
click_until @LOG_OFF@ "more_pages 6 $n"
within_frames 480 settled @MAIN_AREA@
n=$(paged 7)
click_until @LOAD_GAME@ "more_pages 7 $n"
skip_opening
within_frames 480 settled @STORAGE_AREA@
pick_slot @ROW1@ 1
tap Return
n=$(paged 12)
click_until @LOAD@ "more_pages 12 $n"
within_frames 320 settled @ALERT_AREA@
n=$(paged 99)
click_until @OK@ "more_pages 99 $n"
within_frames 480 credits_settled
grab; keep loaded
at "slot 1 loaded"
# The loaded game saved into slot 2.
page_key F1 7
within_frames 480 settled @STORAGE_BUTTON@
n=$(subscreens 2)
click_until @STORAGE@ "[ \"\$(subscreens 2)\" -gt $n ]"
skip_opening
within_frames 480 settled @STORAGE_AREA@
save_into @ROW2@ 1 "BACK" b a c k
at "slot 2 saved"
close_window
)SH";

std::string with_places(const Places &p)
{
    std::string s = frontend_steps;
    std::vector<std::pair<std::string, std::string>> all = p.at;
    for (const auto &[name, value] : all) {
        const std::string key = "@" + name + "@";
        for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
            s.replace(at, key.size(), value);
    }
    return s;
}

bool have_window_tools()
{
    return have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "pnmcut", "ppmhist"})
        && std::filesystem::exists(built_program("kv_xclose"));
}

// What the game reads of the sample at start-up, in this process: its
// configuration files, campaign, missions and cities, and a new game's
// research (what the shop offers); and the campaign's objective texts.
struct SampleGame {
    // The objective texts at the block's start, the string pool at its end.
    std::vector<u8> engine = std::vector<u8>((size_t)OBJECTIVE_TEXT_BUF_SIZE + CAMPAIGN_STRINGS_POOL_SIZE);
    std::vector<Objective> used = std::vector<Objective>(USED_OBJECTIVES_COUNT);
    std::vector<u8> save_buffer = std::vector<u8>(SAVE_GAME_BUFFER_SIZE);

    void open()
    {
        engine_mem_alloc_ptr = engine.data();
        engine_mem_alloc_size = (u32)engine.size();
        game_used_objectives = used.data();
        save_game_buffer = save_buffer.data();
        game_dirs[DirPlace_Config].path = "conf";
        read_weapons_conf_file();
        read_cybmods_conf_file();
        load_campaigns();
        background_type = 0;
        load_missions(0);
        load_city_data();
        srm_reset_research();
        ASSERT_EQ(load_objectives_text(), 1);
    }
    void close()
    {
        for (const char *&p : objective_text)
            p = nullptr;
        save_game_buffer = nullptr;
        game_used_objectives = nullptr;
        engine_mem_alloc_ptr = nullptr;
        engine_mem_alloc_size = 0;
    }
};

// The places of the run, from the pages' layout and the sample's data; the
// current directory holds the sample installation.
void work_out_places(Places &p)
{
    auto put = [&](const char *name, const std::string &value) { p.at.emplace_back(name, value); };
    auto box_area = [](const ScreenBoxBase &b) { return area(b.X, b.Y, b.Width, b.Height); };
    init_screen_boxes();
    p.bar_x = global_top_bar_box.X;
    p.bar_y = global_top_bar_box.Y;
    p.bar_h = global_top_bar_box.Height;
    put("CREDITS_X", std::to_string(p.bar_x + CREDITS_OFFSET));
    put("CREDITS_Y", std::to_string(p.bar_y));
    put("CREDITS_W", std::to_string(CREDITS_W));
    put("CREDITS_H", std::to_string(p.bar_h));
    put("BAR_AREA", box_area(global_top_bar_box));
    put("HEAD_AREA", box_area(heading_box));
    // The main page and the login.
    put("LOGIN", centre(main_login_button));
    put("LOAD_GAME", centre(main_load_button));
    {
        const int x0 = main_login_button.X, y0 = main_login_button.Y;
        const int y1 = main_load_button.Y + main_load_button.Height;
        put("MAIN_AREA", area(x0, y0, main_login_button.Width, y1 - y0));
    }
    put("NAME_AREA", box_area(login_name_box));
    // The brief: NETSCAN keeps its right end when the campaign names it.
    update_brief_screen_netscan_button(campaigns[background_type].NetscanTextId);
    put("NETSCAN", point(brief_NETSCAN_button.X + brief_NETSCAN_button.Width - 8,
                       brief_NETSCAN_button.Y + brief_NETSCAN_button.Height / 2));
    put("BRIEF_ACCEPT", centre(unkn1_ACCEPT_button));
    put("BRIEF_AREA", area(brief_mission_text_box.X, brief_mission_text_box.Y, brief_mission_text_box.Width, 60));
    // The world map: the city of the campaign's first mission, where the
    // map draws it.
    const u16 first = campaigns[background_type].FirstTrigger;
    u8 city = CITY_NONE;
    for (u8 c = 0; c < num_cities && city == CITY_NONE; c++)
        if (mission_is_within_city(c, first))
            city = c;
    ASSERT_NE(city, CITY_NONE) << "no city has mission " << first;
    put("CITY", point(world_landmap_box.X + 1 + cities[city].X, world_landmap_box.Y + 1 + cities[city].Y));
    put("CITY_NO", std::to_string(city));
    put("WORLD_ACCEPT", centre(world_info_ACCEPT_button));
    put("WORLD_AREA", box_area(world_info_ACCEPT_button));
    // The equipment page: the row of the cheapest weapon a new game offers
    // that its agents do not carry and that is no four-pack (one of those
    // is one weapon slot). Agent 1 buys it before the mission, agent 2
    // after the save.
    int row = -1, listed = 0;
    for (u8 k = 1; k <= EQUIP_WEAPON_LIST_LAST; k++) {
        if (!weapon_available_for_purchase(k))
            continue;
        if (k != NEW_GAME_WEAPON && weapon_fourpack_index(k) == WEAPON_FOURPACK_SLOTS
            && (row < 0 || weapon_defs[k].Cost < weapon_defs[p.weapon].Cost)) {
            row = listed;
            p.weapon = k;
        }
        listed++;
    }
    ASSERT_GE(row, 0) << "the shop offers " << listed << " weapons";
    const int row_h = equip_list_box.LineHeight - 3, list_x = equip_list_box.X + 4 + 40;
    const int list_y = equip_list_box.Y + equip_list_box.ScrollWindowOffset + 4;
    ASSERT_LE((row + 1) * (row_h + 3), equip_list_box.ScrollWindowHeight + 22) << "the weapon's row is hidden";
    put("WEAPON_ROW", point(list_x, list_y + row * (row_h + 3) + row_h / 2));
    put("BUY", centre(equip_offer_buy_button));
    put("OFFER_AREA", box_area(equip_offer_buy_button));
    put("EQUIP_AREA", box_area(equip_list_box));
    // The cryo chamber: the first mod row for agent 1 of a new game (a mod
    // other than a chest needs a chest).
    selected_agent = 0;
    cryo_agents = CryoAgents{};
    for (u8 m = 1; m <= MOD_LAST && p.mod == 0; m++)
        if (cybmod_available_for_purchase(m))
            p.mod = m;
    ASSERT_NE(p.mod, 0) << "no mod on offer";
    lqFontPtr = cryo_cybmod_list_box.Font;
    const int mod_h = my_char_height('A');
    put("MOD_ROW", point(cryo_cybmod_list_box.X + 4 + 40,
                       cryo_cybmod_list_box.Y + cryo_cybmod_list_box.ScrollWindowOffset + 4 + mod_h / 2));
    put("CRYO_AREA", box_area(cryo_agent_list_box));
    // The system menu and the storage page.
    put("STORAGE", centre(sysmnu_buttons[SYSSCR_STORAGE - 1]));
    put("LOG_OFF", centre(sysmnu_buttons[SYSSCR_LOGOUT - 1]));
    put("STORAGE_BUTTON", box_area(sysmnu_buttons[SYSSCR_STORAGE - 1]));
    put("LOG_OFF_BUTTON", box_area(sysmnu_buttons[SYSSCR_LOGOUT - 1]));
    const int rows_y = storage_slots_box.Y + storage_slots_box.ScrollWindowOffset + 3 + STORAGE_ROW_HEIGHT / 2;
    put("ROW1", point(storage_slots_box.X + 100, rows_y));
    put("ROW2", point(storage_slots_box.X + 100, rows_y + STORAGE_ROW_PITCH));
    put("SAVE", centre(storage_SAVE_button));
    put("LOAD", centre(storage_LOAD_button));
    put("STORAGE_AREA", box_area(storage_LOAD_button));
    put("OK", centre(alert_OK_button));
    put("ALERT_AREA", box_area(alert_box));
    put("PARK", point(W - 1, H / 2));
    // The mission: its objective's point, where an order counts as reaching
    // it (half its radius east of it: the agent walks west onto it); the
    // ground click 220 pixels west of the view's middle (the mission's view
    // shows map x growing to the right; the spot is clear of the HUD's
    // badges above and its scanner below); and the steered agent's badge,
    // the first of the sample HUD's row (4 units from the left, 2 from the
    // top, 24 x 16 units, two pixels a unit at 640 x 480).
    ASSERT_LT(first, next_mission);
    const Objective *p_walk = nullptr;
    u16 o = mission_list[first].SuccessHead;
    for (int n = 0; n < USED_OBJECTIVES_COUNT && o > 0 && o < USED_OBJECTIVES_COUNT && p_walk == nullptr;
         n++, o = game_used_objectives[o].Next)
        if (game_used_objectives[o].Type == GAME_OBJ_MEM_G_ARRIVES)
            p_walk = &game_used_objectives[o];
    ASSERT_NE(p_walk, nullptr) << "mission " << first << " is won by a walk";
    const Objective &walk = *p_walk;
    put("DEBRIEF_AREA", area(DEBRIEF_LABEL_X0, DEBRIEF_REF_Y, DEBRIEF_VALUE_X1 - DEBRIEF_LABEL_X0, DEBRIEF_STATUS_H));
    put("NEAR_X", std::to_string(walk.X + (walk.Radius << 6) / 2));
    put("WEST_X", std::to_string(W / 2 - 220));
    put("WEST_Y", std::to_string(H / 2));
    put("BADGE", point(32, 20));
}

// A slot as the game's own reader applies it.
struct SlotState {
    int result = -1;
    s32 credits = 0;
    CryoAgents cryo{};
    GameDate date{};
    s8 first_complete = 0;
    // The missions whose briefs the game holds or has yet to deliver.
    std::vector<int> briefs;
};

SlotState read_slot(const std::string &user_dir, u16 slot)
{
    SlotState st;
    const std::string dir = user_dir;
    const char *kept_dir = game_dirs[DirPlace_Savegame].path;
    game_dirs[DirPlace_Savegame].path = dir.c_str();
    ingame.Credits = -1;
    cryo_agents = CryoAgents{};
    global_date = GameDate{};
    char desc[SAVE_DESC_LEN] = {};
    const u16 first = campaigns[background_type].FirstTrigger;
    mission_list[first].Complete = 0;
    next_brief = 0;
    new_mail = 0;
    st.result = load_game(slot, desc);
    st.credits = ingame.Credits;
    st.cryo = cryo_agents;
    st.date = global_date;
    st.first_complete = mission_list[first].Complete;
    for (u16 i = 0; i < next_brief && i < BRIEFS_MAX_COUNT; i++)
        st.briefs.push_back(brief_store[i].Mission);
    for (u8 i = 0; i < new_mail && i < NEWMAILS_MAX_COUNT; i++)
        if (newmail_store[i].Kind & MAIL_KIND_BRIEF)
            st.briefs.push_back(newmail_store[i].Mission);
    game_dirs[DirPlace_Savegame].path = kept_dir;
    return st;
}

// The glyphs of a status box's text: the pixels of its brightest colour.
std::vector<std::vector<std::string>> box_glyphs(const Picture &pic, int x0, int w, int y0, int h)
{
    int ink = 0, best = -1;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            const int c = pic.at(x, y), sum = (c >> 16) + (c >> 8 & 255) + (c & 255);
            if (sum > best)
                best = sum, ink = c;
        }
    return line_glyphs(pic, ink, x0 + 2, x0 + w - 3, y0 + 2, y0 + h - 3);
}

// The texts the ticker takes from a mission's success objectives, each as
// the objective display sets it.
std::vector<std::string> ticker_texts(u16 missi)
{
    std::vector<std::string> texts;
    const char *const before = scrollinfo_text;
    u16 o = mission_list[missi].SuccessHead;
    for (int n = 0; n < USED_OBJECTIVES_COUNT && o > 0 && o < next_used_objective;
         n++, o = game_used_objectives[o].Next) {
        scrollinfo_text = nullptr;
        draw_objective(o, 0);
        texts.push_back(scrollinfo_text != nullptr ? scrollinfo_text : "");
    }
    scrollinfo_text = before;
    return texts;
}

// What is wrong with the words of mission `missi` of the loaded campaign:
// its ticker, which shows one text for all its objectives, the campaign's
// words for a goal; and its brief, loaded by the brief page's loader, which
// opens with the mission's name and states that goal. Empty when nothing.
std::string mission_words_fault(u16 missi)
{
    const std::vector<std::string> texts = ticker_texts(missi);
    if (texts.empty())
        return "no objective";
    for (const std::string &t : texts) {
        const std::string fault = ticker_text_fault(t.c_str());
        if (!fault.empty())
            return "ticker: " + fault;
        if (t != texts[0])
            return "ticker: \"" + texts[0] + "\" and \"" + t + "\"";
    }
    const std::string brief = load_mission_brief(missi);
    const std::string fault = brief_text_fault(brief.c_str(), mission_list[missi].Name, texts[0].c_str());
    return fault.empty() ? "" : "brief: " + fault;
}

TEST(FrontEndXvfb, NewUserPlaysTheFirstMissionSavesLogsOffAndLoads)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb, the X tools or kv_xclose are missing (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("frontendx");
    ASSERT_FALSE(dir.empty());
    std::vector<u8> wscreen((size_t)W * H), small_font_area, scratch;
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    SampleGame game;
    Places places;
    ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen.data(), W, H, small_font_area, scratch));
    game.open();
    work_out_places(places);
    fe_sample_teardown();
    std::filesystem::current_path(here);
    ASSERT_FALSE(HasFatalFailure());

    // The mission's scripts and orders are logged ("-l ps"): the run waits
    // for the script to let go of the camera and reads where each ground
    // click sent the agent. The turns shown are logged too ("-l t"): the
    // run counts the game's frames in the menus and the mission.
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-l", "pst"}, with_places(places),
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user", "KV_XVFB_ARGS=-ardelay 60000"}, 540000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    ASSERT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    std::printf("%s", r.out.c_str());
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    // The pages in the order the user took them: main, login, the bars,
    // brief, world map, equipment, cryo, world map, debrief, the mail (the
    // e-mail, world map, brief, world map, brief), system menu
    // and its alert, equipment, main, system menu (storage) and its alert,
    // the bars of the loaded game, system menu and its alert.
    size_t at = 0;
    for (const char *page : {"Page 6\n", "Page 10\n", "Page 99\n", "Page 1\n", "Page 3\n", "Page 5\n", "Page 4\n",
             "Page 3\n", "Page 9\n", "Page 1\n", "Page 3\n", "Page 1\n", "Page 3\n", "Page 1\n", "Page 7\n", "Sub-screen 2\n", "Page 12\n", "Page 7\n", "Page 5\n", "Page 7\n",
             "Page 6\n", "Page 7\n", "Page 12\n", "Page 99\n", "Page 7\n", "Sub-screen 2\n", "Page 12\n", "Page 7\n"}) {
        at = log.find(page, at);
        ASSERT_NE(at, std::string::npos) << page << "\n" << log;
        at++;
    }
    // The mission was played by clicks: ground orders for the steered agent,
    // each carried out, between the world map and the debrief.
    {
        const size_t from = log.find("Page 3\n", log.find("Page 4\n")), to = log.find("Page 9\n", from);
        const std::string played = log.substr(from, to - from);
        const std::string order = "packet AGENT_GOTO_GND_PT_ABS( Data(";
        int orders = 0;
        for (size_t o = played.find(order); o != std::string::npos; o = played.find(order, o + 1)) {
            orders++;
            const std::string line = played.substr(o, played.find('\n', o) - o);
            EXPECT_NE(line.find("): action done"), std::string::npos) << line;
        }
        EXPECT_GE(orders, 2) << "the agent was sent west more than once";
    }

    // Both slots through the game's own reader, in this process.
    std::string user_dir;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir + "/user"))
        if (e.path().filename() == "Korvath0.sav")
            user_dir = e.path().parent_path().string();
    ASSERT_FALSE(user_dir.empty()) << r.out;
    std::filesystem::current_path(dir);
    game.open();
    const SlotState saved = read_slot(user_dir, 1), again = read_slot(user_dir, 2);
    // The briefs the player read, the campaign's first at the start (its
    // mission done, the slot no longer holds it) and the two its success
    // brought: each states its mission's goal, which the ticker shows in
    // the campaign's words.
    std::vector<int> briefed = saved.briefs;
    std::sort(briefed.begin(), briefed.end());
    EXPECT_EQ(briefed, (std::vector<int>{2, FX_FINAL_MISSION}));
    briefed.insert(briefed.begin(), campaigns[background_type].FirstTrigger);
    for (int m : briefed)
        EXPECT_EQ(mission_words_fault((u16)m), "") << "mission " << m;
    game.close();
    std::filesystem::current_path(here);
    ASSERT_EQ(saved.result, SvLd_OK);
    ASSERT_EQ(again.result, SvLd_OK);
    // The walk won mission 1, and its success brought the briefs of mission
    // 2 and of the campaign's last mission.
    EXPECT_EQ(saved.first_complete, 1);
    EXPECT_NE(std::count(saved.briefs.begin(), saved.briefs.end(), 2), 0);
    EXPECT_NE(std::count(saved.briefs.begin(), saved.briefs.end(), FX_FINAL_MISSION), 0);
    // Slot 1: a new game's agents with the weapon and the mod bought for
    // agent 1, credits spent, and the date moved on by the mission.
    const GameDate start{0, 0, GAME_DATE_START_DAY, GAME_DATE_START_MONTH, GAME_DATE_START_YEAR};
    EXPECT_TRUE(weapons_has_weapon(saved.cryo.Weapons[0], places.weapon)) << "weapon " << (int)places.weapon;
    EXPECT_FALSE(weapons_has_weapon(saved.cryo.Weapons[1], places.weapon)) << "bought after the save";
    EXPECT_NE(saved.cryo.Mods[0], 0) << "mod " << (int)places.mod;
    for (int a = 1; a < 4; a++)
        EXPECT_EQ(saved.cryo.Mods[a], 0) << "agent " << a;
    EXPECT_GT(saved.credits, 0);
    const auto day_number = [](const GameDate &d) { return (d.Year * 12 + d.Month) * 31 + d.Day; };
    EXPECT_GT(day_number(saved.date), day_number(start)) << (int)saved.date.Day << "." << (int)saved.date.Month;
    // Slot 2, the game after loading slot 1: the same credits, agents and
    // date.
    EXPECT_EQ(again.credits, saved.credits);
    EXPECT_EQ(std::memcmp(again.cryo.Weapons, saved.cryo.Weapons, sizeof(saved.cryo.Weapons)), 0);
    EXPECT_EQ(std::memcmp(again.cryo.Mods, saved.cryo.Mods, sizeof(saved.cryo.Mods)), 0);
    EXPECT_EQ(again.cryo.NumAgents, saved.cryo.NumAgents);
    EXPECT_EQ(day_number(again.date), day_number(saved.date));

    // The status bar: the credits fell with agent 2's weapon and came back
    // with the loaded slot; the date the mission moved on came back too.
    Picture fresh, saved_pic, spent, loaded, debrief;
    const std::pair<const char *, Picture *> pictures[] = {{"fresh", &fresh}, {"saved", &saved_pic},
        {"spent", &spent}, {"loaded", &loaded}, {"debrief", &debrief}};
    for (const auto &[name, pic] : pictures) {
        ASSERT_TRUE(read_plain_ppm(dir + "/" + name + ".ppm", *pic)) << name << "\n" << r.out;
        ASSERT_EQ(pic->w, W) << name;
        ASSERT_EQ(pic->h, H) << name;
    }
    auto credits = [&](const Picture &pic) {
        return box_glyphs(pic, places.bar_x + CREDITS_OFFSET, CREDITS_W, places.bar_y, places.bar_h);
    };
    auto date = [&](const Picture &pic) {
        return box_glyphs(pic, places.bar_x + DATE_OFFSET, DATE_W, places.bar_y, places.bar_h);
    };
    ASSERT_FALSE(credits(saved_pic).empty());
    EXPECT_NE(credits(spent), credits(saved_pic)) << "agent 2's weapon";
    EXPECT_EQ(credits(loaded), credits(saved_pic)) << "the loaded credits";
    EXPECT_NE(date(saved_pic), date(fresh)) << "the mission's days";
    EXPECT_EQ(date(loaded), date(saved_pic)) << "the loaded date";
    // The debrief reports the success: its status reads SUCCEEDED, nine
    // letters, the first two as the label STATUS's S and U, then C, C, E, E,
    // D, E, D.
    {
        const int ink = 0xFCFCFC;
        const auto status = line_glyphs(debrief, ink, DEBRIEF_VALUE_X0, DEBRIEF_VALUE_X1, DEBRIEF_STATUS_Y0,
            DEBRIEF_STATUS_Y1);
        const auto label = line_glyphs(debrief, ink, DEBRIEF_LABEL_X0, DEBRIEF_VALUE_X0 - 1, DEBRIEF_STATUS_Y0,
            DEBRIEF_STATUS_Y1);
        EXPECT_EQ(succeeded_status_fault(status, label), "");
    }
    if (!HasFailure())
        std::filesystem::remove_all(dir);
    else
        std::printf("pictures kept in %s\n", dir.c_str());
}

// Mission 3, FIRST FIGHT, which no mail of the campaign brings, played alone
// in a window: its view comes up, its scripts run and the game logs no text
// missing. Its words, read here by the game's own loaders: the ticker states
// the goal in the campaign's words, and the brief opens with the mission's
// name and states that goal.
TEST(FrontEndXvfb, FirstFightShowsItsGoal)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb, the X tools or kv_xclose are missing (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("fightx");
    ASSERT_FALSE(dir.empty());
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ASSERT_EQ(fx_write_sample_installation("."), (int)fx_sample_installation_files().size());
    std::snprintf(game_dir_language, sizeof(game_dir_language), "%s", "language/eng");
    SampleGame game;
    game.open();
    const std::string fault = mission_words_fault(3);
    game.close();
    std::filesystem::current_path(here);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fault, "");

    const std::string steps = R"SH(
wait_until 60 'grep -q "TNG_CMD_" "$sample/error.log"'
wait_until 30 at_rest 200000 || echo "the view still moves"
grab; keep fight
close_window || window_gone
)SH";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-m", "0,3", "-l", "st"}, steps,
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
    else
        std::printf("pictures kept in %s\n", dir.c_str());
}

} // namespace
