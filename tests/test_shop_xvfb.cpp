// The shop and the cryo chamber in the real program under Xvfb: after the
// login, F4 opens the equipment page with the sample's weapons; key 1 takes
// agent 0, a click on the PERSUADER offers it and BUY lowers the credits and
// puts its icon in the agent's next free slot (the new game's agents carry
// the SMG already). F3 opens the cryo chamber, where
// CHEST 1 is fitted to agent 0: the credits fall again and the chest's
// put-on pictures appear on the figure.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "fx_cyborg.h"
#include "fx_install.h"
#include "fx_palette.h"
#include "kv_process.h"
#include "kv_xvfb.h"

namespace {

constexpr int W = 640, H = 480;
// Where the pages stand at 640 x 480: the weapon list's first row, the
// offer button, the weapon slots, the mod list's first row and the
// figure's chest.
constexpr int LIST_ROW_X = 227, LIST_ROW_Y = 200;  // the third row: the PERSUADER
constexpr int BUY_X = 440, BUY_Y = 411;
constexpr int SLOTS_X = 7, SLOTS_Y = 155, SLOTS_W = 191, SLOTS_H = 272;
constexpr int MOD_ROW_X = 450, MOD_ROW_Y = 163;
constexpr int CHEST_X = 212 + 63 + 23, CHEST_Y = 124 + 1, CHEST_W = 93, CHEST_H = 197;

const char *const shop_steps = R"SH(
paged() { grep -c "show_menu_screen: Page $1\$" "$sample/error.log"; }
band() { pnmcut -left 94 -top 60 -width 420 -height 60 "$tmp/grab.ppm" | cksum; }
settled() { grab && b=$(band) && sleep 1 && grab && [ "$(band)" = "$b" ]; }
shown_at() { [ "$(pixel $1 $2)" != "$(pixel $(($1 - 160)) $2)" ]; }
main_shown() { shown_at 308 300 && shown_at 332 300 && shown_at 308 358 && shown_at 332 358; }
credits() { pnmcut -left 515 -top 4 -width 121 -height 15 "$tmp/grab.ppm" | cksum; }
credits_settled() { grab && c=$(credits) && sleep 1 && grab && [ "$(credits)" = "$c" ]; }
wait_until 90 'grab && main_shown'
wait_until 30 settled
for try in 1 2 3; do
  click 320 306
  wait_until 20 '[ "$(paged 10)" -ge 1 ]' && break
done
wait_until 30 settled
for k in n o v a; do press $k 0.25; sleep 0.1; done
hold_until Return 30 '[ "$(paged 99)" -ge 1 ]'
wait_until 30 settled
hold_until F4 30 '[ "$(paged 5)" -ge 1 ]'
wait_until 30 settled
press 1 0.5
sleep 1
grab; keep shop
for try in 1 2 3; do
  click LIST_ROW_X LIST_ROW_Y
  sleep 1
  wait_until 30 settled
  grab; keep offered
  c0=$(credits)
  click BUY_X BUY_Y
  wait_until 20 'grab && [ "$(credits)" != "$c0" ]' && { echo "weapon bought"; break; }
done
wait_until 30 credits_settled
wait_until 30 settled
grab; keep bought
hold_until F3 30 '[ "$(paged 4)" -ge 1 ]'
wait_until 30 settled
grab; keep cryo
for try in 1 2 3; do
  click MOD_ROW_X MOD_ROW_Y
  sleep 1
  wait_until 30 settled
  c1=$(credits)
  click BUY_X BUY_Y
  wait_until 20 'grab && [ "$(credits)" != "$c1" ]' && { echo "mod fitted"; break; }
done
wait_until 30 credits_settled
# The chest's put-on pictures on the figure, and the figure at rest.
figure() { pnmcut -left CHEST_X -top CHEST_Y -width CHEST_W -height CHEST_H "$tmp/grab.ppm"; }
chest_on() { grab && figure | ppmhist -noheader | awk 'CHEST_COLOURS { n += $NF } END { exit n < 1 }'; }
figure_settled() { grab && f=$(figure | cksum) && sleep 1 && grab && [ "$(figure | cksum)" = "$f" ]; }
wait_until 30 chest_on
wait_until 30 figure_settled
keep chest
close_window
)SH";

int rgb_of(const FxPalette &pal, int i) { return pal[i].r * 4 << 16 | pal[i].g * 4 << 8 | pal[i].b * 4; }

// The colours of the sample's first chest.
std::set<int> chest_colours()
{
    const FxPicture chest = fx_cyborg_part_picture(BLOKEY_CHEST, 1);
    std::set<int> colours(chest.Pixels.begin(), chest.Pixels.end());
    colours.erase(0);
    return colours;
}

// The chest's colours as an awk test of a ppmhist line.
std::string chest_colours_test()
{
    const FxPalette pal = fx_make_sample_palette();
    std::string test;
    for (int i : chest_colours()) {
        const int c = rgb_of(pal, i);
        test += std::string(test.empty() ? "" : " || ") + "($1 == " + std::to_string(c >> 16) + " && $2 == "
            + std::to_string(c >> 8 & 0xFF) + " && $3 == " + std::to_string(c & 0xFF) + ")";
    }
    return test;
}

std::string steps_with_places()
{
    std::string s = shop_steps;
    const std::pair<const char *, std::string> places[] = {{"LIST_ROW_X", std::to_string(LIST_ROW_X)},
        {"LIST_ROW_Y", std::to_string(LIST_ROW_Y)}, {"BUY_X", std::to_string(BUY_X)}, {"BUY_Y", std::to_string(BUY_Y)},
        {"MOD_ROW_X", std::to_string(MOD_ROW_X)}, {"MOD_ROW_Y", std::to_string(MOD_ROW_Y)},
        {"CHEST_X", std::to_string(CHEST_X)}, {"CHEST_Y", std::to_string(CHEST_Y)},
        {"CHEST_W", std::to_string(CHEST_W)}, {"CHEST_H", std::to_string(CHEST_H)},
        {"CHEST_COLOURS", chest_colours_test()}};
    for (const auto &[name, value] : places)
        for (size_t at = s.find(name); at != std::string::npos; at = s.find(name, at))
            s.replace(at, std::strlen(name), value);
    return s;
}

bool have_window_tools()
{
    return have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "pnmcut", "ppmhist"})
        && std::filesystem::exists(built_program("kv_xclose"));
}

size_t count_colour(const Picture &pic, int colour, int x0, int y0, int w, int h)
{
    size_t n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            n += pic.at(x, y) == colour;
    return n;
}

TEST(ShopXvfb, BuyAWeaponThenFitAChest)
{
    if (!have_window_tools())
        GTEST_SKIP() << "Xvfb, the X tools or kv_xclose are missing (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("shopx");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W"}, steps_with_places(),
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 240000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    ASSERT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    size_t at = 0;
    for (const char *page : {"Page 10\n", "Page 99\n", "Page 5\n", "Page 4\n"}) {
        at = log.find(page, at);
        ASSERT_NE(at, std::string::npos) << page << "\n" << log;
    }
    Picture shop, offered, bought, cryo, chest;
    const std::pair<const char *, Picture *> pictures[] = {
        {"shop", &shop}, {"offered", &offered}, {"bought", &bought}, {"cryo", &cryo}, {"chest", &chest}};
    for (const auto &[name, pic] : pictures) {
        ASSERT_TRUE(read_plain_ppm(dir + "/" + name + ".ppm", *pic)) << name << "\n" << r.out;
        ASSERT_EQ(pic->w, W) << name;
        ASSERT_EQ(pic->h, H) << name;
    }
    const FxPalette pal = fx_make_sample_palette();
    EXPECT_NE(r.out.find("weapon bought"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mod fitted"), std::string::npos) << r.out;
    // A second icon in colour 174 in the slots once bought.
    const int icon = rgb_of(pal, 174);
    const size_t before = count_colour(offered, icon, SLOTS_X, SLOTS_Y, SLOTS_W, SLOTS_H);
    EXPECT_GE(before, 20u) << "the SMG's icon";
    EXPECT_GE(count_colour(bought, icon, SLOTS_X, SLOTS_Y, SLOTS_W, SLOTS_H), before + 20) << before;
    // The chest's pictures (the colours of the sample's first chest) on the
    // figure after the fitting, not before.
    const std::set<int> colours = chest_colours();
    ASSERT_GE(colours.size(), 3u);
    auto chest_pixels = [&](const Picture &pic) {
        size_t n = 0;
        for (int c : colours)
            n += count_colour(pic, rgb_of(pal, c), CHEST_X, CHEST_Y, CHEST_W, CHEST_H);
        return n;
    };
    EXPECT_EQ(chest_pixels(cryo), 0u);
    EXPECT_GE(chest_pixels(chest), 2000u);
    if (!HasFailure())
        std::filesystem::remove_all(dir);
    else
        std::printf("pictures kept in %s\n", dir.c_str());
}

} // namespace
