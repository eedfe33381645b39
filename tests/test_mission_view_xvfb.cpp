// The mission view in the real program: started into the sample campaign's
// second mission from the command line, the game draws the textured city
// floor and its houses from the game camera in a window under Xvfb, and ends
// the mission by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "fx_install.h"
#include "fx_map.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

TEST(MissionViewXvfb, SampleMissionDrawsTheCityFloor)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("missionviewx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The second mission lasts about 80 turns, five seconds: the picture is
    // taken a second after its level start.
    XvfbRun r = run_game_under_xvfb(dir, dir, {"-W", "-q", "-m", "0,2"}, 1.0, -1, -1,
        "Mission 2 has no slot; initing anyway");
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;

    Picture pic;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", pic)) << r.out;
    const size_t total = (size_t)pic.w * (size_t)pic.h;
    // The window's picture comes back with its third channel full on every
    // pixel (the window's alpha); colours are told apart by the other two.
    std::map<long long, size_t> counts;
    for (size_t i = 0; i < total; i++)
        counts[(long long)pic.rgb[3 * i] * 65536 + pic.rgb[3 * i + 1]]++;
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

// The second mission's picture a second after its level start, taken in
// `dir` (a sample installation), checked for a clean end.
void shoot_second_mission(const std::string &dir, Picture &pic)
{
    XvfbRun r = run_game_under_xvfb(dir, dir, {"-W", "-q", "-m", "0,2"}, 1.0, -1, -1,
        "Mission 2 has no slot; initing anyway");
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    ASSERT_TRUE(read_plain_ppm(dir + "/shot.ppm", pic)) << r.out;
}

// A pixel's colour by the two channels the capture keeps.
long long key_at(const Picture &pic, size_t i) { return (long long)pic.rgb[3 * i] * 65536 + pic.rgb[3 * i + 1]; }

TEST(MissionViewXvfb, SampleMissionDrawsTheCityHouses)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    // The same mission twice: in the sample city, and in the city with its
    // houses taken away.
    const std::string with_dir = make_temp_dir("missionhousesx");
    const std::string bare_dir = make_temp_dir("missionbarex");
    ASSERT_EQ(fx_write_sample_installation(with_dir), (int)fx_sample_installation_files().size());
    ASSERT_EQ(fx_write_sample_installation(bare_dir), (int)fx_sample_installation_files().size());
    {
        FxMap bare = fx_map_sample_with_meshes();
        fx_map_add_working_buildings(bare);
        const FxBytes mad = fx_map_mad(bare);
        std::ofstream f(bare_dir + "/maps/map001.mad", std::ios::binary | std::ios::trunc);
        f.write((const char *)mad.data(), (std::streamsize)mad.size());
        ASSERT_TRUE(f.good());
    }
    Picture with, bare;
    ASSERT_NO_FATAL_FAILURE(shoot_second_mission(with_dir, with));
    ASSERT_NO_FATAL_FAILURE(shoot_second_mission(bare_dir, bare));
    ASSERT_EQ(with.w, bare.w);
    ASSERT_EQ(with.h, bare.h);
    const size_t total = (size_t)with.w * (size_t)with.h;
    std::map<long long, size_t> with_counts, bare_counts;
    for (size_t i = 0; i < total; i++) {
        with_counts[key_at(with, i)]++;
        bare_counts[key_at(bare, i)]++;
    }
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
    // 15%; two floor-only runs give the same picture, 0%). The game camera
    // drifts a little with the timing of the start, which moves up to about
    // 6% more or less of the view's colours. A picture of something else
    // altogether moves most of the view.
    size_t added = 0;
    for (const auto &[colour, n] : with_counts) {
        const auto it = bare_counts.find(colour);
        const size_t before = it == bare_counts.end() ? 0 : it->second;
        added += n > before ? n - before : 0;
    }
    EXPECT_GE(added * 100, total * 4) << "the houses' colours cover " << added * 100 / total << "% of the view";
    EXPECT_LE(added * 100, total * 50) << "the houses' colours cover " << added * 100 / total << "% of the view";
    printf("the houses' colours cover %zu.%zu%% of the view\n", added * 100 / total, added * 1000 / total % 10);
}
// The whole first mission in a window stays well within its memory: the
// peak resident size the kernel keeps for the process (about 16 MB, most of
// it shared libraries). Drawing through an OpenGL stack or clearing the
// whole engine block and work screen would take it past the limit.
TEST(MissionViewXvfb, FirstMissionPeakMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory and allocator make the peak (about 60 MB) meaningless here";
#endif
    if (!have_programs({"Xvfb", "xdotool", "xwd", "xwdtopnm", "pnmtoplainpnm"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("missionpeakx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // VmHWM only grows; the last reading before the game ends is its peak.
    const std::string steps = R"SH(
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
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W", "-q", "-m", "0,1"}, steps, {}, 90000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    const size_t at = r.out.find("peak ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const long peak_kb = std::atol(r.out.c_str() + at + 5);
    printf("peak resident size of the first mission: %ld kB\n", peak_kb);
    EXPECT_GT(peak_kb, 0) << r.out;
    EXPECT_LT(peak_kb, 40 * 1024) << r.out;
}
} // namespace
