// The menus in the real program: on a fresh sample installation, started
// without a mission, the game shows the main page in a window under Xvfb.
// F12, pressed as a hand presses it, saves one "korII" picture; LOG IN opens
// the login page, where a typed name shows; Enter logs in and shows the
// bars with the blinking mail icon, Enter again delivers the first brief,
// where NETSCAN buys an objective, whose ACCEPT opens the world map, whose
// ACCEPT plays the campaign's first mission in the mission view. Once it
// ends the menus run again on the debrief page with both bars, which names
// the result (F12 saves the next picture); F2 shows the world map with the
// coasts of the first visit, F5 opens the research page, F1
// the system menu with its six buttons, LOG OFF leads back to the main
// page, and QUIT ends the game with exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fx_conf.h"
#include "fx_install.h"
#include "fx_palette.h"
#include "fx_worldmap.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

constexpr int W = 640, H = 480;
// The world map's box below the heading.
constexpr int MAP_X = 7, MAP_Y = 72, MAP_W = 518, MAP_H = 354;

// The run's script. The main page is open once the buttons' top edges stand
// out from the tiled background (the tile repeats every 32 pixels, so a
// point 160 pixels to the left shows the background there); the log names
// each page as it changes. The mission view covers the corners with the city
// floor.
const char *const menu_steps = R"SH(
pngs() { find "$sample" -name 'korII*.png' | wc -l; }
band() { pnmcut -left 94 -top 60 -width 420 -height 60 "$tmp/grab.ppm" | cksum; }
settled() { grab && b=$(band) && sleep 1 && grab && [ "$(band)" = "$b" ]; }
paged() { grep -c "show_menu_screen: Page $1\$" "$sample/error.log"; }
shown_at() { [ "$(pixel $1 $2)" != "$(pixel $(($1 - 160)) $2)" ]; }
main_shown() { shown_at 308 300 && shown_at 332 300 && shown_at 308 358 && shown_at 332 358; }
wait_until 90 'grab && main_shown'
wait_until 30 settled
keep menu
echo "pngs at the start: $(pngs)"
hold_until F12 30 '[ "$(pngs)" -ge 1 ]'
sleep 1
echo "pngs after F12: $(pngs)"
# On a busy machine the button may still be opening at the first click:
# click again while the page stays.
for try in 1 2 3; do
  click 320 306
  wait_until 20 '[ "$(paged 10)" -ge 1 ]' && break
done
wait_until 30 settled
grab; keep login_empty
# The name field (where the typed name's pixels are counted) as it was
# before the typing; the picture is kept once the typed name shows there.
field() { pnmcut -left 240 -top 124 -width 240 -height 16 "$1"; }
field "$tmp/grab.ppm" > "$tmp/field_empty.ppm"
typed() { grab && field "$tmp/grab.ppm" > "$tmp/field.ppm" && [ "$(cmp -l "$tmp/field_empty.ppm" "$tmp/field.ppm" | wc -l)" -ge 120 ]; }
for k in n o v a space o n e; do press $k 0.25; sleep 0.1; done
wait_until 30 typed
keep login
hold_until Return 30 '[ "$(paged 99)" -ge 1 ]'
wait_until 30 settled
grab; keep bars
hold_until Return 30 '[ "$(paged 1)" -ge 1 ]'
# The brief's city map keeps moving (the scanner's rings): the page counts
# as settled by the mail text beside it.
brief_band() { pnmcut -left 342 -top 60 -width 280 -height 60 "$tmp/grab.ppm" | cksum; }
brief_settled() { grab && b=$(brief_band) && sleep 1 && grab && [ "$(brief_band)" = "$b" ]; }
wait_until 30 brief_settled
grab; keep brief
# NETSCAN buys the next objective: the credits in the top bar change. A
# click that bought nothing is clicked again.
credits() { pnmcut -left 515 -top 4 -width 121 -height 15 "$tmp/grab.ppm" | cksum; }
c0=$(credits)
for try in 1 2 3; do
  click 285 417
  wait_until 20 'grab && [ "$(credits)" != "$c0" ]' && break
done
credits_settled() { grab && c=$(credits) && sleep 1 && grab && [ "$(credits)" = "$c" ]; }
wait_until 30 credits_settled
wait_until 30 brief_settled
grab; keep netscan
# The brief's ACCEPT opens the world map; its ACCEPT plays the mission.
for try in 1 2 3; do
  click 366 411
  wait_until 20 '[ "$(paged 3)" -ge 1 ]' && break
done
# The crosshair moves to NORTHPORT's point (its lines at 128 and 133).
marked() { p=$(pixel $1 $2); [ "$p" != "$(pixel $3 $4)" ] && [ "$p" != "$(pixel $5 $6)" ]; }
crossed() { marked 128 300 125 300 131 300 && marked 300 133 300 130 300 136; }
wait_until 30 'grab && crossed'
wait_until 30 settled
grab; keep worldmap
# The mission view: none of three points shows the world map's picture,
# and the view has the many colours of the city.
b1=$(pixel 4 200); b2=$(pixel 635 200); b3=$(pixel 4 300)
for try in 1 2 3; do
  click 584 387
  wait_until 30 'grab && [ "$(pixel 4 200)" != "$b1" ] && [ "$(pixel 635 200)" != "$b2" ] && [ "$(pixel 4 300)" != "$b3" ] && [ "$(colours)" -ge 30 ]' && break
done
# The loading screen (darker, its opening box has some 35 colours) comes
# between: the kept picture is one of the mission view itself.
# The camera glides from the grass to the agents: the view counts once no
# colour covers more than half of it. The mission is short, and on a busy
# machine it could end between two looks: each look stops the game, so that
# the picture is one of the mission still on (the debrief page not yet
# opened: its opening has as many colours), and the game goes on a few turns
# between looks.
most() { ppmhist -noheader "$tmp/grab.ppm" | awk '$NF > m { m = $NF } END { print int(m * 100 / (640 * 480)) }'; }
in_view='[ "$(paged 9)" -eq 0 ] && [ "$(colours)" -ge 50 ] && [ "$(pixel 4 200)" != "$b1" ] && [ "$(pixel 4 300)" != "$b3" ] && [ "$(most)" -le 50 ]'
look() { kill -STOP $game; grab; eval "$in_view"; seen=$?; kill -CONT $game; return $seen; }
wait_until 60 '[ "$(turns_shown)" -ge 1 ]'
found=""
for _ in $(seq 60); do look && found=1 && break; turns_later 2 || break; done
[ -n "$found" ]
echo "mission view shown"
keep mission
wait_until 180 '[ "$(paged 9)" -ge 1 ]'
echo "menus back"
wait_until 30 settled
echo "debrief shown"
grab; keep back
hold_until F12 30 '[ "$(pngs)" -ge 2 ]'
sleep 1
echo "pngs after the mission: $(pngs)"
# F2 opens the world map once more, its outlines drawn anew after the
# mission; the crosshair stands on NORTHPORT again. The pointer goes back
# where it stood for the first picture, off the buttons' highlight.
xdotool mousemove --window "$win" 366 411
hold_until F2 30 '[ "$(paged 3)" -ge 2 ]'
wait_until 30 'grab && crossed'
wait_until 30 settled
grab; keep worldmap_after
# The mission brought scientists: F5 opens the research page.
hold_until F5 30 '[ "$(paged 8)" -ge 1 ]'
wait_until 30 settled
grab; keep research
hold_until F1 30 '[ "$(paged 7)" -ge 1 ]'
wait_until 30 settled
grab; keep system
for try in 1 2 3; do
  click 100 232
  wait_until 20 '[ "$(paged 6)" -ge 2 ]' && break
done
wait_until 30 'grab && main_shown'
wait_until 30 settled
echo "main page again"
keep again
# QUIT: clicked again while the game runs on.
for try in 1 2 3; do
  click 320 337
  for _ in $(seq 100); do kill -0 $game 2>/dev/null || break 2; sleep 0.2; done
done
)SH";

// The band of the caption box that holds the caption's lines (the script's
// "band"): which of its pixels show the caption's colour, the band's
// brightest.
constexpr int BAND_X = 94, BAND_Y = 60, BAND_W = 420, BAND_H = 60;

int brightness(int colour)
{
    return (colour >> 16 & 0xFF) + (colour >> 8 & 0xFF) + (colour & 0xFF);
}

std::vector<bool> caption_marks(const Picture &pic)
{
    int ink = 0;
    for (int y = BAND_Y; y < BAND_Y + BAND_H; y++)
        for (int x = BAND_X; x < BAND_X + BAND_W; x++)
            if (brightness(pic.at(x, y)) > brightness(ink))
                ink = pic.at(x, y);
    std::vector<bool> marks;
    for (int y = BAND_Y; y < BAND_Y + BAND_H; y++)
        for (int x = BAND_X; x < BAND_X + BAND_W; x++)
            marks.push_back(pic.at(x, y) == ink);
    return marks;
}

// The lines of text in the band: runs of rows with marks.
int caption_lines(const std::vector<bool> &marks)
{
    int lines = 0;
    bool in_line = false;
    for (int y = 0; y < BAND_H; y++) {
        bool any = false;
        for (int x = 0; x < BAND_W; x++)
            any = any || marks[(size_t)y * BAND_W + (size_t)x];
        lines += any && !in_line;
        in_line = any;
    }
    return lines;
}

int count_after(const std::string &out, const std::string &label)
{
    const size_t at = out.find(label);
    if (at == std::string::npos)
        return -1;
    return std::atoi(out.c_str() + at + label.size());
}

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
std::pair<unsigned, unsigned> png_size(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read((char *)head, sizeof(head)) || head[1] != 'P' || head[2] != 'N' || head[3] != 'G')
        return {0, 0};
    auto be32 = [&](int at) {
        return (unsigned)head[at] << 24 | (unsigned)head[at + 1] << 16 | (unsigned)head[at + 2] << 8 | head[at + 3];
    };
    return {be32(16), be32(20)};
}

bool have_window_tools()
{
    return have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "pnmcut", "ppmhist"})
        && std::filesystem::exists(built_program("kv_xclose"));
}

// A failed step ends the script: the steps after it do not run and the run
// does not count as done.
TEST(MenuXvfb, StepsStopAtTheFirstFailure)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb, the X tools or kv_xclose are missing (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("menux_steps");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W"}, "close_window\nfalse\necho \"after the failure\"\n",
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("after the failure"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("steps done"), std::string::npos) << r.out;
    std::filesystem::remove_all(dir);
}


// The X server goes away under the main menu: the game ends by itself with
// a line saying why, instead of waiting on the lost display for ever.
TEST(MenuXvfb, LosingTheDisplayEndsTheGame)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb, the X tools or kv_xclose are missing (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("menux_lost");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    const char *const steps = "wait_until 60 'grep -q \"show_menu_screen: Page 6\" \"$sample/error.log\"'\n"
                              "kill $xvfb\n"
                              "for _ in $(seq 200); do kill -0 $game 2>/dev/null || break; sleep 0.05; done\n"
                              "! kill -0 $game 2>/dev/null\n";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q"}, steps,
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("exit=1"), std::string::npos) << r.out;
    EXPECT_NE(log.find("LqIDisplayLost: the connection to the display is lost; the game ends"), std::string::npos)
        << log;
    std::filesystem::remove_all(dir);
}
TEST(MenuXvfb, LoginBriefMissionBackToMenusAndQuit)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb, the X tools or kv_xclose are missing (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("menux");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The pages around the mission are the subject here, not its objective:
    // the first mission is won by the quick look's timers in place of the
    // walk to the evacuation point.
    {
        const std::string ini = fx_campaign_ini_text_first_mission_timed();
        ASSERT_FALSE(ini.empty());
        std::ofstream f(dir + "/conf/miss000.ini", std::ios::binary | std::ios::trunc);
        f << ini;
        ASSERT_TRUE(f.good());
    }
    // The user files go beside the installation, so that every picture the
    // game saves is found below it. Keys are held until the game has acted
    // on them (a tap shorter than a frame is lost: keys are read as held at
    // the frame); the window's keyboard does not repeat within a minute,
    // longer than any hold, so a press stays one press however slowly the
    // game reacts.
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-l", "t"}, menu_steps,
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 280000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << "QUIT ends the game\n" << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;

    // One picture per press, the menu screen's size.
    EXPECT_EQ(count_after(r.out, "pngs at the start: "), 0) << r.out;
    EXPECT_EQ(count_after(r.out, "pngs after F12: "), 1) << r.out;
    EXPECT_EQ(count_after(r.out, "pngs after the mission: "), 2) << r.out;
    std::vector<std::string> shots;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind("korII", 0) == 0 && e.path().extension() == ".png")
            shots.push_back(e.path().string());
    ASSERT_EQ(shots.size(), 2u) << r.out;
    for (const std::string &shot : shots) {
        const auto [w, h] = png_size(shot);
        EXPECT_EQ(w, (unsigned)W) << shot;
        EXPECT_EQ(h, (unsigned)H) << shot;
    }

    Picture menu, login_empty, login, bars, brief, netscan, worldmap, mission, back, worldmap_after, research, system,
        again;
    const std::pair<const char *, Picture *> pictures[] = {{"menu", &menu}, {"login_empty", &login_empty},
        {"login", &login}, {"bars", &bars}, {"brief", &brief}, {"netscan", &netscan}, {"worldmap", &worldmap},
        {"mission", &mission}, {"back", &back}, {"worldmap_after", &worldmap_after}, {"research", &research},
        {"system", &system}, {"again", &again}};
    for (const auto &[name, pic] : pictures) {
        ASSERT_TRUE(read_plain_ppm(dir + "/" + name + ".ppm", *pic)) << name << "\n" << r.out;
        ASSERT_EQ(pic->w, W) << name;
        ASSERT_EQ(pic->h, H) << name;
    }
    // The pages in the order the run took them.
    size_t at = 0;
    for (const char *page : {"Page 6\n", "Page 10\n", "Page 99\n", "Page 1\n", "Page 3\n", "Page 9\n", "Page 3\n",
             "Page 8\n", "Page 7\n", "Sub-screen 6\n", "Page 6\n"}) {
        at = log.find(page, at);
        ASSERT_NE(at, std::string::npos) << page << "\n" << log;
    }
    // The mission view: the floor's textures and shades give many colours,
    // none over most of the view, and little of it is left black.
    {
        auto counts = colour_counts(mission);
        size_t most = 0;
        for (const auto &[colour, n] : counts)
            most = std::max(most, n);
        const size_t total = (size_t)W * H;
        EXPECT_GE(counts.size(), 12u) << "distinct colours";
        EXPECT_LE(most * 100, total * 60) << "one colour covers " << most * 100 / total << "% of the view";
        EXPECT_LE(counts[0] * 100, total * 25) << "black covers " << counts[0] * 100 / total << "% of the view";
    }
    // The main page before and after: its tiled background (the tile's
    // colours, taken between the status bar and the buttons) over most of
    // the window, where the mission view had its floor.
    std::set<int> tile;
    for (int y = 100; y < 200; y++)
        for (int x = 0; x < W; x++)
            tile.insert(menu.at(x, y));
    EXPECT_LE(tile.size(), 2u) << "the tile's two colours";
    auto on_tile = [&](const Picture &pic) {
        size_t n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                n += tile.count(pic.at(x, y));
        return n;
    };
    for (const Picture *pic : {&menu, &again})
        EXPECT_GE(on_tile(*pic) * 100, (size_t)W * H * 50) << (pic == &menu ? "menu" : "again");
    EXPECT_LE(on_tile(mission) * 100, (size_t)W * H * 25) << "mission";
    // LOG IN, QUIT and LOAD GAME centred at 300, 329 and 358, no application
    // bar below them; the status bar's outlines at the top of every menu
    // page and none in the mission view.
    for (const Picture *pic : {&menu, &again})
        for (int top : {300, 329, 358}) {
            EXPECT_NE(pic->at(308, top), pic->at(308 - 160, top)) << top;
            EXPECT_NE(pic->at(332, top), pic->at(332 - 160, top)) << top;
        }
    for (int y = H - 48; y < H; y++)
        for (int x = 0; x < W; x += 3)
            ASSERT_TRUE(tile.count(menu.at(x, y))) << "no application bar: " << x << "," << y;
    // The bar's outlines along its row 5: their colour, not found below the
    // bar in the same column.
    auto top_bar_marks = [&](const Picture &pic) {
        const int outline = menu.at(9, 5);
        int n = 0;
        for (int x = 0; x < W; x++)
            n += pic.at(x, 5) == outline && pic.at(x, 30) != outline;
        return n;
    };
    EXPECT_FALSE(tile.count(menu.at(9, 5))) << "the status bar's outline";
    for (const auto &[name, pic] : pictures)
        if (pic != &mission) {
            EXPECT_GE(top_bar_marks(*pic), 150) << name;
        }
    // The login page: the name box's top edge at 120, and the typed name in
    // its field.
    EXPECT_FALSE(tile.count(login.at(320, 120)));
    size_t typed = 0;
    for (int y = 124; y < 140; y++)
        for (int x = 240; x < 480; x++)
            typed += login.at(x, y) != login_empty.at(x, y);
    EXPECT_GE(typed, 40u) << "the typed name's pixels";
    // The application bar: the page icons' and the mail icon's colours,
    // which the projector picture above it lacks; the brief's icon at its
    // right end once the brief arrived.
    auto bar_marks = [&](const Picture &pic) {
        std::set<int> above;
        for (int y = 380; y < 430; y++)
            for (int x = 0; x < W; x++)
                above.insert(pic.at(x, y));
        size_t n = 0;
        for (int y = H - 48; y < H; y++)
            for (int x = 0; x < 300; x++)
                n += !above.count(pic.at(x, y));
        return n;
    };
    for (const Picture *pic : {&bars, &brief, &back, &system})
        EXPECT_GE(bar_marks(*pic), 300u) << (pic == &bars ? "bars" : pic == &brief ? "brief" : pic == &back ? "back" : "system");
    size_t brief_icon = 0;
    for (int y = H - 48; y < H; y++)
        for (int x = W - 50; x < W; x++)
            brief_icon += brief.at(x, y) != bars.at(x, y);
    EXPECT_GE(brief_icon, 300u) << "the brief's icon";
    // The system menu: six buttons 30 pixels apart below its title, each top
    // edge standing out from the gap above it (the buttons are translucent
    // over the projector's rings).
    auto edge_columns = [&](int y) {
        int n = 0;
        for (int x = 20; x < 180; x++)
            n += system.at(x, y) != system.at(x, y - 4);
        return n;
    };
    for (int i = 0; i < 6; i++)
        EXPECT_GE(edge_columns(72 + 30 * i), 100) << "button " << i;
    EXPECT_LE(edge_columns(72 + 30 * 6), 20) << "a seventh button";
    // The world map: the coast in its colour (174) at the points of the
    // outline files, which the brief's picture does not have there; the
    // crosshair across the whole map through NORTHPORT's point (120, 60).
    {
        const FxPalette pal = fx_make_sample_palette();
        const int coast = pal[174].r * 4 << 16 | pal[174].g * 4 << 8 | pal[174].b * 4;
        // Every point of the outline files that lies inside the map box.
        auto each_outline_point = [](const auto &fn) {
            for (int i = 0; i < FX_LANDMASSES; i++) {
                const FxBytes file = fx_world_landmass(i);
                for (size_t k = 0; k + 4 <= file.size(); k += 4) {
                    const int x = (s16)(file[k] | file[k + 1] << 8), y = (s16)(file[k + 2] | file[k + 3] << 8);
                    if (x == 0 || x < 2 || x > 514 || y < 2 || y > 350)
                        continue;
                    fn(MAP_X + x, MAP_Y + y);
                }
            }
        };
        int points = 0, on_coast = 0, on_brief = 0;
        each_outline_point([&](int x, int y) {
            points++;
            on_coast += worldmap.at(x, y) == coast;
            on_brief += brief.at(x, y) == coast;
        });
        EXPECT_GE(points, 600);
        EXPECT_GE(on_coast * 10, points * 9) << on_coast << " of " << points << " coast points";
        // After the mission the map is drawn anew from the same outlines, and
        // no line of the coast's colour leaves its box: beside it, the info
        // box holds no more of that colour than on the first visit.
        int after_on_coast = 0;
        each_outline_point([&](int x, int y) { after_on_coast += worldmap_after.at(x, y) == coast; });
        EXPECT_GE(after_on_coast * 10, points * 9)
            << after_on_coast << " of " << points << " coast points after the mission";
        auto coast_outside = [&](const Picture &pic) {
            int n = 0;
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    const bool in_box = x >= MAP_X && x < MAP_X + MAP_W && y >= MAP_Y && y < MAP_Y + MAP_H;
                    n += !in_box && pic.at(x, y) == coast;
                }
            return n;
        };
        EXPECT_LE(coast_outside(worldmap_after), coast_outside(worldmap)) << "coast colour outside the map box";
        EXPECT_LE(on_brief * 10, points) << on_brief << " of " << points << " coast points on the brief";
        // A translucent line: its pixels differ from those three pixels to
        // either side.
        auto row_marks = [&](int y) {
            int n = 0;
            for (int x = MAP_X + 2; x < MAP_X + MAP_W - 2; x++)
                n += worldmap.at(x, y) != worldmap.at(x, y - 3) && worldmap.at(x, y) != worldmap.at(x, y + 3);
            return n;
        };
        auto column_marks = [&](int x) {
            int n = 0;
            for (int y = MAP_Y + 2; y < MAP_Y + MAP_H - 2; y++)
                n += worldmap.at(x, y) != worldmap.at(x - 3, y) && worldmap.at(x, y) != worldmap.at(x + 3, y);
            return n;
        };
        const int cross_x = MAP_X + 1 + 120, cross_y = MAP_Y + 1 + 60;
        EXPECT_GE(row_marks(cross_y) * 10, (MAP_W - 4) * 9);
        EXPECT_GE(column_marks(cross_x) * 10, (MAP_H - 4) * 9);
        for (int d : {-5, -4, -2, -1, 1, 2, 4, 5}) {
            EXPECT_LE(row_marks(cross_y + d) * 4, MAP_W) << "row " << cross_y + d;
            EXPECT_LE(column_marks(cross_x + d) * 4, MAP_H) << "column " << cross_x + d;
        }
    }
    // The debrief's mission box: REF shows the same glyph as the zero
    // counts below it, and the status reads SUCCEEDED: nine letters, the
    // first two as the label STATUS's S and U, then C, C, E, E, D, E, D.
    {
        const int ink = 0xFCFCFC;
        const auto ref = line_glyphs(back, ink, 300, 520, 87, 93);
        const auto zero = line_glyphs(back, ink, 300, 520, 268, 274);
        ASSERT_EQ(zero.size(), 1u) << "the count of civilians persuaded";
        EXPECT_EQ(ref, zero) << "REF";
        const auto status = line_glyphs(back, ink, 300, 520, 98, 104);
        const auto label = line_glyphs(back, ink, 20, 299, 98, 104);
        EXPECT_EQ(succeeded_status_fault(status, label), "");
    }
    // The brief: the mission's name at the top of its box and its text
    // below, and the free objective's line in the netscan box; after NETSCAN the next
    // objective's line below it, and the top bar's credits down from 50000
    // by that objective's 10000: the first digit changes, the four zeros
    // after it stay. Text shows in colours (white and the list's colours)
    // where the boxes and the projector behind them are grey.
    {
        auto inked = [](const Picture &pic, int x0, int x1, int y0, int y1) {
            size_t n = 0;
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    const int c = pic.at(x, y), r = c >> 16, g = c >> 8 & 255, b = c & 255;
                    n += r != g || g != b || r + g + b >= 600;
                }
            return n;
        };
        EXPECT_GE(inked(brief, 342, 600, 74, 86), 100u) << "the brief's first line, the mission's name";
        EXPECT_GE(inked(brief, 342, 600, 96, 108), 300u) << "the brief's text below the name";
        EXPECT_EQ(inked(bars, 342, 600, 74, 108), 0u) << "no text before the brief";
        EXPECT_GE(inked(brief, 11, 300, 282, 294), 300u) << "the free objective";
        EXPECT_LE(inked(brief, 11, 300, 295, 306), 20u) << "nothing bought yet";
        EXPECT_GE(inked(netscan, 11, 300, 282, 294), 300u) << "the free objective";
        EXPECT_GE(inked(netscan, 11, 300, 295, 306), 300u) << "the bought objective";
        int credits_ink = 0, best = -1;
        for (int y = 4; y <= 18; y++)
            for (int x = 515; x <= 624; x++) {
                const int c = brief.at(x, y), sum = (c >> 16) + (c >> 8 & 255) + (c & 255);
                if (sum > best)
                    best = sum, credits_ink = c;
            }
        const auto before = line_glyphs(brief, credits_ink, 515, 624, 4, 18),
                   after = line_glyphs(netscan, credits_ink, 515, 624, 4, 18);
        ASSERT_EQ(before.size(), 5u) << "the credits' digits";
        ASSERT_EQ(after.size(), before.size());
        EXPECT_NE(after[0], before[0]) << "the first digit";
        for (size_t i = 1; i < before.size(); i++) {
            EXPECT_EQ(after[i], before[i]) << "digit " << i;
            EXPECT_EQ(before[i], before[1]) << "a zero";
        }
    }
    // The research page: the chart's axes along its left and bottom edges
    // in the axis colour (247), which the debrief lacks there.
    {
        const FxPalette pal = fx_make_sample_palette();
        const int axis = pal[247].r * 4 << 16 | pal[247].g * 4 << 8 | pal[247].b * 4;
        constexpr int x0 = 60, y0 = 128, w = 327, h = 241;
        auto on_axis = [&](const Picture &pic) {
            int n = 0;
            for (int y = y0; y <= y0 + h; y++)
                n += pic.at(x0 - 1, y) == axis && pic.at(x0, y) == axis;
            for (int x = x0; x <= x0 + w; x++)
                n += pic.at(x, y0 + h) == axis && pic.at(x, y0 + h + 1) == axis;
            return n;
        };
        EXPECT_GE(on_axis(research) * 10, (w + h + 2) * 9) << "the axes";
        EXPECT_LE(on_axis(back) * 10, w + h + 2) << "no axes on the debrief";
    }
    // The debrief page is no blank page: its caption shows the page's title
    // over the result. Its OK button is gone from the main page afterwards,
    // which is as before the mission (nothing of the debrief left).
    const std::vector<bool> menu_marks = caption_marks(menu), back_marks = caption_marks(back),
                            again_marks = caption_marks(again);
    // The band holds the first three rows of the mission box (REF, STATUS,
    // CITY TIME in the menu font, a line + 4 apart).
    EXPECT_EQ(caption_lines(back_marks), 3);
    EXPECT_GE(std::count(back_marks.begin(), back_marks.end(), true), 200) << "the debrief caption's pixels";
    size_t differ = 0;
    for (size_t i = 0; i < menu_marks.size(); i++)
        differ += menu_marks[i] != again_marks[i];
    EXPECT_EQ(differ, 0u) << "the main page differs from the one before the mission";
}

} // namespace
