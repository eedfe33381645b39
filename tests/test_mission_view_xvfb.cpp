// The mission view in the real program: started into the sample campaign's
// second mission from the command line, the game draws the textured city
// floor and its houses from the game camera in a window under Xvfb, and ends
// the mission by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>
#include <string>
#include <thread>

#include "fx_conf.h"
#include "fx_install.h"
#include "fx_map.h"
#include "fx_palette.h"
#include "fx_primveh.h"
#include "fx_tables.h"
#include "fx_texture.h"
#include "golden.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

// The sample installation without the movies after a mission: a picture
// taken late, once the mission has ended, would catch them or the still black
// screen around them instead of finding the game gone.
void write_installation(const std::string &dir)
{
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    for (const char *movie : {"qdata/kor_mc.smk", "qdata/kor_fail.smk", "qdata/kor_go.smk"})
        ASSERT_TRUE(std::filesystem::remove(dir + "/" + movie)) << movie;
}

TEST(MissionViewXvfb, SampleMissionDrawsTheCityFloor)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("missionviewx");
    ASSERT_NO_FATAL_FAILURE(write_installation(dir));
    // The second mission, its clock shortened, lasts about 80 turns, five
    // seconds: the picture is of its 16th turn or the next, a second into it
    // on an idle machine, taken with the game stopped (a picture taken a
    // fixed time after the level start would catch the loading screen or the
    // mission's end on a busy machine). The mission then ends by itself.
    std::ofstream(dir + "/conf/miss000.ini") << fx_campaign_ini_text_mission2_clock(64);
    const char *const steps = R"SH(
wait_until 60 '[ "$(turns_shown)" -ge 16 ]'
kill -STOP $game
kept=1; grab && kept=0
kill -CONT $game
[ $kept = 0 ] && keep shot
)SH";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "t", "-m", "0,2"}, steps, {}, 90000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;

    Picture pic;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", pic)) << r.out;
    const size_t total = (size_t)pic.w * (size_t)pic.h;
    std::map<int, size_t> counts = colour_counts(pic);
    size_t most = 0;
    for (const auto &[colour, n] : counts)
        most = std::max(most, n);
    // A blank frame is one colour, a garbage one has no floor: the floor's
    // textures and shades give many colours, none over most of the view, and
    // little of the view is left black.
    EXPECT_GE(counts.size(), 12u) << "distinct colours";
    EXPECT_LE(most * 100, total * 60) << "one colour covers " << most * 100 / total << "% of the view";
    EXPECT_LE(counts[0] * 100, total * 25) << "black covers " << counts[0] * 100 / total << "% of the view";
}

// The steps that wait for the view of mission `missi` to come to rest, with
// rest meaning two pictures five turns apart, twice in a row, that differ in
// fewer than `limit` bytes, taken once the level's script has let go of the
// camera ("-l s"): while the opening follows a thing that stands still (a
// passenger waiting by a boarding train) the view holds still too, on a
// place and at a turn that differ from run to run. Where the lamps flicker
// and blink or rain falls the view never holds still byte for byte, but
// those change far less of it than a camera on its way. The turns are
// counted by the game's log ("-l t"): pictures a stretch of time apart would
// show the same frame when the game got no turn of the processor in
// between, and a camera still on its way would pass for one at rest. Each
// difference measured is printed ("moved N"). The views are looked at
// without the HUD over them. The game may replace its first window when it
// sets its screen mode: a picture that cannot be taken looks the window up
// again.
std::string rest_steps(int missi, int limit)
{
    const std::string m = std::to_string(missi), l = std::to_string(limit);
    return "wait_until 60 'grep -q \"Mission " + m + " has no slot\" \"$sample/error.log\"'\n" + R"SH(
shot() {
  grab 2>/dev/null && [ -s "$tmp/grab.ppm" ] && return 0
  win=$(xdotool search --onlyvisible --name Nimbrel 2>/dev/null | tail -n 1)
  return 1
}
wait_until 30 shot
wait_until 60 script_camera_freed
hold_until ctrl+F10 30 'grep -q "display_keys_input: Panels hidden" "$sample/error.log"'
moved() {
  cp "$tmp/grab.ppm" "$tmp/prev.ppm" && turns_later 6 && shot || return 1
  n=$(cmp -l "$tmp/prev.ppm" "$tmp/grab.ppm" | wc -l)
  echo "moved $n"
)SH" + "  [ \"$n\" -lt " + l + " ]\n}\n" + R"SH(
steady() { shot && moved && moved; }
wait_until 60 steady
keep steady
close_window
)SH";
}

// Mission `missi`'s view at rest (see `rest_steps`), taken in `dir` (a sample
// installation), checked for a clean end; `log` is the run's error.log and
// `moved` the differences measured on the way. `at_rest` is false when the
// mission ended before the view came to rest. A picture taken at a fixed
// time after the level start would catch the camera wherever the frames
// drawn by then have taken it, which a busy machine changes; the window is
// closed after the picture.
void shoot_at_rest(const std::string &dir, int missi, int limit, Picture &pic, std::string &log,
    std::string &moved, bool &at_rest)
{
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "st", "-m", "0," + std::to_string(missi)},
        rest_steps(missi, limit), {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    moved.clear();
    for (size_t at = r.out.find("moved "); at != std::string::npos; at = r.out.find("moved ", at + 6))
        moved += " " + std::to_string(std::atol(r.out.c_str() + at + 6));
    at_rest = r.out.find("the game ended while waiting for: steady") == std::string::npos;
    if (!at_rest)
        return;
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    ASSERT_TRUE(read_plain_ppm(dir + "/steady.ppm", pic)) << r.out;
}

// The first mission's view once the camera has come to rest on its tracked
// walker: people, water and the flickering and blinking street lamps change
// 65000 to 185000 bytes between two pictures five turns or more apart at
// rest, a moving camera 200000 or more (measured on a busy machine). The
// view is the same in every run, within the pixels the camera's drift and
// the lamps leave. The mission waits for the player, so the view comes to
// rest before it ends.
constexpr int FIRST_MISSION_REST = 200000;

TEST(MissionViewXvfb, SampleMissionDrawsTheCityHouses)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    // The same mission twice: in the sample city, and in the city with its
    // houses taken away.
    const std::string with_dir = make_temp_dir("missionhousesx");
    const std::string bare_dir = make_temp_dir("missionbarex");
    ASSERT_NO_FATAL_FAILURE(write_installation(with_dir));
    ASSERT_NO_FATAL_FAILURE(write_installation(bare_dir));
    {
        FxMap bare = fx_map_sample_with_meshes();
        fx_map_add_working_buildings(bare);
        const FxBytes mad = fx_map_mad(bare);
        std::ofstream f(bare_dir + "/maps/map001.mad", std::ios::binary | std::ios::trunc);
        f.write((const char *)mad.data(), (std::streamsize)mad.size());
        ASSERT_TRUE(f.good());
    }
    Picture with, bare;
    std::string log, with_moved, bare_moved;
    bool with_at_rest = false, bare_at_rest = false;
    ASSERT_NO_FATAL_FAILURE(shoot_at_rest(with_dir, 1, FIRST_MISSION_REST, with, log, with_moved, with_at_rest));
    ASSERT_NO_FATAL_FAILURE(shoot_at_rest(bare_dir, 1, FIRST_MISSION_REST, bare, log, bare_moved, bare_at_rest));
    printf("bytes moved in five turns: houses%s; no houses%s\n", with_moved.c_str(), bare_moved.c_str());
    // As for the walls below: the view is compared at rest or not at all.
    ASSERT_TRUE(with_at_rest && bare_at_rest) << "the view did not come to rest before the mission ended";
    ASSERT_EQ(with.w, bare.w);
    ASSERT_EQ(with.h, bare.h);
    const size_t total = (size_t)with.w * (size_t)with.h;
    const std::map<int, size_t> with_counts = colour_counts(with), bare_counts = colour_counts(bare);
    // Both are pictures of the textured floor (see the test above).
    for (const auto *counts : {&with_counts, &bare_counts}) {
        size_t most = 0;
        for (const auto &[colour, n] : *counts)
            most = std::max(most, n);
        EXPECT_GE(counts->size(), 12u) << "distinct colours";
        EXPECT_LE(most * 100, total * 60) << "one colour covers " << most * 100 / total << "% of the view";
        const size_t black = counts->count(0) ? counts->find(0)->second : 0;
        EXPECT_LE(black * 100, total * 25) << "black covers " << black * 100 / total << "% of the view";
    }
    // The houses' walls, windows and roofs stand over part of the floor:
    // their colours take a fair share of the view from the floor's (about
    // 47% at rest with the lamps' light; two floor-only runs give the same
    // picture, 0%). A picture of something else altogether moves most of the
    // view.
    size_t added = 0;
    for (const auto &[colour, n] : with_counts) {
        const auto it = bare_counts.find(colour);
        const size_t before = it == bare_counts.end() ? 0 : it->second;
        added += n > before ? n - before : 0;
    }
    EXPECT_GE(added * 100, total * 35) << "the houses' colours cover " << added * 100 / total << "% of the view";
    EXPECT_LE(added * 100, total * 58) << "the houses' colours cover " << added * 100 / total << "% of the view";
    printf("the houses' colours cover %zu.%zu%% of the view\n", added * 100 / total, added * 1000 / total % 10);
}
// The whole first mission in a window stays well within its memory: the
// peak resident size the kernel keeps for the process (about 27 MB: shared
// libraries, OpenAL's mixing buffers and the arenas). Drawing through an
// OpenGL stack or clearing the whole engine block and work screen would take
// it past the limit.
#if defined(__SANITIZE_ADDRESS__)
#define KV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_UNDER_ASAN 1
#endif
#endif
TEST(MissionViewXvfb, FirstMissionPeakMemory)
{
#if defined(KV_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's shadow memory and allocator make the peak meaningless here";
#endif
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("missionpeakx");
    ASSERT_NO_FATAL_FAILURE(write_installation(dir));
    // Without the movies after the mission (see `write_installation`): the
    // first movie opens FFmpeg's libraries, whose dependencies alone take
    // some 25 MB.
    // VmHWM only grows; the last reading before the game ends is its peak.
    // The first mission waits for the player: the window is closed once the
    // mission has started and its view has come to rest.
    const std::string steps = R"SH(
(
  wait_until 60 'grep -q "Mission 1 has no slot" "$sample/error.log"' && wait_until 60 at_rest 200000 &&
    echo "mission at rest"
  close_window
) &
peak=0
for _ in $(seq 600); do
  st=$(cat /proc/$game/status 2>/dev/null) || break
  if printf '%s\n' "$st" | grep -q '^State:.*Z'; then break; fi
  v=$(printf '%s\n' "$st" | awk '/^VmHWM:/ {print $2}')
  if [ -n "$v" ]; then peak=$v; fi
  sleep 0.05
done
echo "peak $peak kB"
)SH";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "t", "-m", "0,1"}, steps, {}, 90000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mission at rest"), std::string::npos) << r.out;
    const size_t at = r.out.find("peak ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const long peak_kb = std::atol(r.out.c_str() + at + 5);
    printf("peak resident size of the first mission: %ld kB\n", peak_kb);
    EXPECT_GT(peak_kb, 0) << r.out;
    EXPECT_LT(peak_kb, 40 * 1024) << r.out;
}

// Grass in the window's picture: its green well above its red.
bool is_grass(const Picture &pic, int x, int y)
{
    const size_t i = 3 * ((size_t)y * (size_t)pic.w + (size_t)x);
    return pic.rgb[i + 1] > 2 * pic.rgb[i];
}

// The houses stand on grass: a wall drawn with a hole shows the grass of its
// house's ground through it. Inside the walls that face the camera at rest
// (areas kept some pixels inside each wall's edges) there is no grass.
TEST(MissionViewXvfb, WallsAtRestShowNoGrassThrough)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("missionwallsx");
    ASSERT_NO_FATAL_FAILURE(write_installation(dir));
    Picture pic;
    std::string log, moved;
    bool at_rest = false;
    ASSERT_NO_FATAL_FAILURE(shoot_at_rest(dir, 1, FIRST_MISSION_REST, pic, log, moved, at_rest));
    // The camera moves by drawn frames; the first mission waits for the
    // player, so the view comes to rest however busy the machine is.
    ASSERT_TRUE(at_rest) << "the view did not come to rest before the mission ended; moved" << moved;
    ASSERT_EQ(pic.w, 640);
    ASSERT_EQ(pic.h, 480);
    // Open grass west of the houses north of the road.
    int open = 0;
    for (int y = 150; y < 176; y++)
        for (int x = 5; x < 36; x++)
            open += is_grass(pic, x, y);
    ASSERT_GE(open * 10, 26 * 31 * 9) << "the view at rest is not the expected one: no grass at its left edge";
    struct Wall {
        const char *Name;
        int X1, Y1, X2, Y2;
    };
    // Walls south of the road (bottom) and north of it (top).
    const Wall walls[] = {
        {"gabled house, bottom left", 70, 356, 125, 436},
        {"flat house with shutters, bottom middle", 180, 362, 266, 436},
        {"house with lit windows, bottom right", 512, 330, 600, 436},
        {"house, top left", 16, 34, 88, 90},
        {"house, top middle", 130, 58, 224, 94},
        {"brick block, top right", 416, 104, 574, 142},
    };
    for (const Wall &w : walls) {
        int grass = 0, total = 0;
        for (int y = w.Y1; y <= w.Y2; y++)
            for (int x = w.X1; x <= w.X2; x++) {
                grass += is_grass(pic, x, y);
                total++;
            }
        EXPECT_LE(grass * 100, total) << w.Name << ": " << grass << " of " << total << " pixels are grass";
    }
}

// The colours (as the window shows them: 6-bit palette components times 4)
// that palette colours take under the given fade rows.
std::set<int> faded_colours(const std::set<int> &colours, int row_first, int row_last)
{
    const FxPalette pal = fx_make_sample_palette();
    const FxBytes fade = fx_fade_table(pal);
    std::set<int> out;
    for (int c : colours)
        for (int row = row_first; row <= row_last; row++) {
            const FxColour &p = pal[fade[(size_t)(row * 256 + c)]];
            out.insert((p.r * 4) << 16 | (p.g * 4) << 8 | p.b * 4);
        }
    return out;
}

// The palette colours of a texture cell's texels.
void cell_colours(std::set<int> &out, const FxBytes &page, int u0, int v0, int u1, int v1)
{
    for (int v = v0; v <= v1; v++)
        for (int u = u0; u <= u1; u++)
            out.insert(page[(size_t)(v * FX_TEXTURE_SIDE + u)]);
}

size_t pixels_in(const std::vector<int> &rgb, const std::set<int> &colours)
{
    size_t n = 0;
    for (int c : rgb)
        n += colours.count(c);
    return n;
}

// The first mission once its script has let go of the camera and the view
// rests over the agents: the agents and the car parked west of them are drawn. Their colours are
// built from the fixtures: the people's coat and skin under the fade rows a
// person frame is drawn through, the parked car's body cells under the rows
// of its faces' shades. Fading takes every colour towards the greys the
// floor and the walls are made of, and the sample palette's blues of the coat
// and the car's panels are also the pond's and the windows': greys and the
// colours the floor and houses alone show (the city's goldens) are left out,
// so that the pictures of floor and houses hold none of them.
TEST(MissionViewXvfb, FirstMissionShowsTheAgentsAndACar)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const FxPalette pal = fx_make_sample_palette();
    std::vector<std::vector<int>> goldens;
    std::set<int> city_colours;
    for (const char *golden : {"engine_sample_city", "engine_sample_floor"}) {
        std::vector<u8> pixels;
        s32 w = 0, h = 0;
        ASSERT_TRUE(golden_read(golden, pixels, &w, &h)) << golden;
        std::vector<int> rgb;
        for (u8 c : pixels)
            rgb.push_back((pal[c].r * 4) << 16 | (pal[c].g * 4) << 8 | pal[c].b * 4);
        city_colours.insert(rgb.begin(), rgb.end());
        goldens.push_back(rgb);
    }
    auto distinct = [&](std::set<int> colours) {
        std::erase_if(colours, [&](int c) {
            const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
            return (r == g && g == b) || city_colours.count(c) != 0;
        });
        return colours;
    };
    const std::set<int> coat = distinct(faded_colours({fx_cube_index(1, 1, 3)}, 10, 60));
    const std::set<int> skin = distinct(faded_colours({FX_PAL_EARTH_FIRST + 26}, 10, 60));
    std::set<int> body_texels;
    {
        const FxPrimFile prim = fx_primveh_sample();
        const u16 tex = (u16)(1 + 2 % 8);  // the parked car, model 2
        const FloorTexture &ft = prim.floor_textures[tex];
        const FaceTexture &fc = prim.face_textures[tex];
        cell_colours(body_texels, fx_texture_page(ft.Page), ft.U0, ft.V0, ft.U2, ft.V2);
        cell_colours(body_texels, fx_texture_page(fc.Page), fc.U0, fc.V0, fc.U1, fc.V2);
    }
    const std::set<int> body = distinct(faded_colours(body_texels, 16, 48));
    // The mech standing south-west of the agents, in its own panels.
    std::set<int> mech_texels;
    {
        const FxPrimFile prim = fx_primveh_sample();
        const FloorTexture &ft = prim.floor_textures[FX_PRIM_MECH_TEXTURE];
        const FaceTexture &fc = prim.face_textures[FX_PRIM_MECH_TEXTURE];
        cell_colours(mech_texels, fx_texture_page(ft.Page), ft.U0, ft.V0, ft.U2, ft.V2);
        cell_colours(mech_texels, fx_texture_page(fc.Page), fc.U0, fc.V0, fc.U1, fc.V2);
    }
    std::set<int> mech = distinct(faded_colours(mech_texels, 16, 48));
    std::erase_if(mech, [&](int c) { return body.count(c) != 0; });
    ASSERT_FALSE(mech.empty());
    ASSERT_FALSE(coat.empty());
    ASSERT_FALSE(skin.empty());
    ASSERT_FALSE(body.empty());
    for (const std::vector<int> &rgb : goldens) {
        EXPECT_EQ(pixels_in(rgb, coat), 0u);
        EXPECT_EQ(pixels_in(rgb, skin), 0u);
        EXPECT_EQ(pixels_in(rgb, body), 0u);
        EXPECT_EQ(pixels_in(rgb, mech), 0u);
    }
    const std::string dir = make_temp_dir("missionthingsx");
    ASSERT_NO_FATAL_FAILURE(write_installation(dir));
    const std::string steps = R"SH(
wait_until 60 'grep -q "Mission 1 has no slot; initing anyway" "$sample/error.log"'
wait_until 60 script_camera_freed
wait_until 30 at_rest 200000
grab && keep shot
close_window
)SH";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-l", "st", "-m", "0,1"}, steps, {}, 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    Picture pic;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", pic)) << r.out;
    std::vector<int> rgb;
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++)
            rgb.push_back(pic.at(x, y));
    const size_t coat_px = pixels_in(rgb, coat), skin_px = pixels_in(rgb, skin), body_px = pixels_in(rgb, body);
    const size_t mech_px = pixels_in(rgb, mech);
    printf("coat %zu, skin %zu, car body %zu, mech %zu pixels\n", coat_px, skin_px, body_px, mech_px);
    EXPECT_GE(coat_px, 100u);
    // 92 measured once people take their brightness from the map's ambient
    // light: darker people had shared the car's faded colours before.
    EXPECT_GE(body_px, 60u);
    EXPECT_GE(mech_px, 60u) << "the mech's parts";
    std::filesystem::remove_all(dir);
}
} // namespace

namespace {

constexpr int REST_BLOCK = 80;  // the view compared in blocks of 80 x 80 pixels

// How many of the blocks of the view have at least `least` pixels that
// differ between the two pictures; `pixels` is the count over the view.
int blocks_differing(const Picture &a, const Picture &b, int least, size_t &pixels)
{
    pixels = 0;
    int blocks = 0;
    for (int by = 0; by + REST_BLOCK <= a.h; by += REST_BLOCK)
        for (int bx = 0; bx + REST_BLOCK <= a.w; bx += REST_BLOCK) {
            int n = 0;
            for (int y = by; y < by + REST_BLOCK; y++)
                for (int x = bx; x < bx + REST_BLOCK; x++)
                    n += a.at(x, y) != b.at(x, y);
            pixels += (size_t)n;
            blocks += n >= least;
        }
    return blocks;
}

} // namespace

// The rainy mission's view at rest, against the same view at rest with the
// rain turned off (the mission's atmosphere without RAINY), differs by the
// drops in pixels spread over the whole view, where two runs without rain
// differ in few places (people and water moving); and the rainy run logs no
// renderer warning. The three runs go side by side.
TEST(MissionViewXvfb, RainyMissionShowsRainOverTheView)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    std::string ini = fx_campaign_ini_text();
    const std::string rainy = "Name = RAINY STREETS\n";
    const size_t at = ini.find("Atmosphere = EARTH RAINY\n", ini.find(rainy));
    ASSERT_NE(at, std::string::npos);
    // The rainy mission waits for the player, so the view comes to rest in
    // every run (the window is closed after the picture).
    const std::string long_ini = fx_campaign_ini_text();
    ini.replace(at, 24, "Atmosphere = EARTH");
    struct Run {
        std::string Dir, Log, Moved;
        Picture Pic;
        bool Rain, AtRest;
    };
    Run runs[3] = {{make_temp_dir("missionrainx"), "", "", {}, true, false},
        {make_temp_dir("missiondryx"), "", "", {}, false, false},
        {make_temp_dir("missiondry2x"), "", "", {}, false, false}};
    for (Run &run : runs) {
        ASSERT_NO_FATAL_FAILURE(write_installation(run.Dir));
        std::ofstream f(run.Dir + "/conf/miss000.ini", std::ios::binary | std::ios::trunc);
        f << (run.Rain ? long_ini : ini);
        ASSERT_TRUE(f.good());
    }
    // Measured five turns or more apart, in bytes of the picture: at rest,
    // the lamps' flicker and the people 30000 to 220000, with rain 90000 to
    // 215000; on the way to rest 340000 or more.
    std::vector<std::thread> threads;
    for (Run &run : runs)
        threads.emplace_back([&run] {
            shoot_at_rest(run.Dir, FX_MISSION_RAIN, 250000, run.Pic, run.Log, run.Moved, run.AtRest);
        });
    for (std::thread &t : threads)
        t.join();
    printf("bytes moved in five turns: rain%s; no rain%s; no rain%s\n", runs[0].Moved.c_str(), runs[1].Moved.c_str(),
        runs[2].Moved.c_str());
    // The rain adds no warning to those every run logs.
    std::set<std::string> dry_warnings;
    auto warnings = [](const std::string &log) {
        std::vector<std::string> out;
        for (size_t at = log.find("Warning: "); at != std::string::npos; at = log.find("Warning: ", at + 1))
            out.push_back(log.substr(at, log.find('\n', at) - at));
        return out;
    };
    for (const Run &run : runs)
        if (!run.Rain)
            for (const std::string &w : warnings(run.Log))
                dry_warnings.insert(w);
    for (const std::string &w : warnings(runs[0].Log))
        EXPECT_EQ(dry_warnings.count(w), 1u) << "the rainy run logs: " << w;
    for (const Run &run : runs)
        ASSERT_TRUE(run.AtRest) << "the view did not come to rest before the mission ended";
    for (const Run &run : runs) {
        ASSERT_EQ(run.Pic.w, 640);
        ASSERT_EQ(run.Pic.h, 480);
    }
    // Per block of the view: the drops differ in a few pixels in nearly
    // every block; the flickering lamps, the people, the cars and the train
    // in many pixels of the blocks they cross, which depend on the turn each
    // picture was taken at (measured: rain in 43 to 48 of the 48 blocks, two
    // runs without rain 0 to 35 since the street got busier).
    size_t rain_px = 0, dry_px = 0;
    const int least = 40;
    const int rain_blocks = blocks_differing(runs[0].Pic, runs[1].Pic, least, rain_px);
    const int dry_blocks = blocks_differing(runs[2].Pic, runs[1].Pic, least, dry_px);
    printf("blocks of %dx%d with %d or more pixels differing: rain %d (%zu pixels), two runs without rain %d (%zu pixels)\n",
        REST_BLOCK, REST_BLOCK, least, rain_blocks, rain_px, dry_blocks, dry_px);
    const int blocks = (640 / REST_BLOCK) * (480 / REST_BLOCK);
    EXPECT_GE(rain_blocks * 8, blocks * 7) << "rain in " << rain_blocks << " of " << blocks << " blocks";
    EXPECT_LT(dry_blocks * 8, blocks * 7) << "two runs without rain differ in " << dry_blocks << " of " << blocks << " blocks";
    EXPECT_GT(rain_blocks, dry_blocks);
    for (const Run &run : runs)
        std::filesystem::remove_all(run.Dir);
}
