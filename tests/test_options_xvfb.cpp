// The storage and controls pages in the real program under Xvfb: after
// logging in, F1 opens the system menu; on STORAGE, slot 1 chosen, "FIRST
// RUN" typed and SAVE write the slot's file with that description; on
// AUDIO, the sample band pressed at its left end sets the volume to 0; on
// GRAPHICS, the right projector-speed button makes it fast; on CONTROLS,
// Enter on FIRE and then X rebind the key, and SAVE writes the login's
// settings file with X's code, the volume and the projector speed. A second
// run buys a weapon, saves slot 1, fits a mod, logs off and loads slot 1
// from the main page: the top bar shows the credits of the save again. The
// widgets' places come from the pages' own layout at 640 x 480, worked out
// in this process.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fe_sample_setup.h"
#include "fx_install.h"
#include "fecontrols.h"
#include "femain.h"
#include "feoptions.h"
#include "festorage.h"
#include "guiboxes.h"
#include "kv_process.h"
#include "kv_xvfb.h"
#include "lqkeyboard.h"
#include "menus.h"
#include "user_settings.h"

namespace {

constexpr int W = 640, H = 480;

std::string centre(const ScreenBoxBase &b)
{
    return std::to_string(b.X + b.Width / 2) + " " + std::to_string(b.Y + b.Height / 2);
}

// The helpers of both runs, and the login as "NOVA ONE" from the main page.
const char *const helpers_and_login = R"SH(
band() { pnmcut -left 94 -top 60 -width 420 -height 60 "$tmp/grab.ppm" | cksum; }
settled() { grab && b=$(band) && sleep 1 && grab && [ "$(band)" = "$b" ]; }
paged() { grep -c "show_menu_screen: Page $1\$" "$sample/error.log"; }
subscreen() { grep -c "show_sysmenu_screen: Sub-screen $1\$" "$sample/error.log"; }
shown_at() { [ "$(pixel $1 $2)" != "$(pixel $(($1 - 160)) $2)" ]; }
main_shown() { shown_at 308 300 && shown_at 332 300 && shown_at 308 358 && shown_at 332 358; }
user_file() { find "$sample/user" -name "$1" | head -n 1; }
saved() { f=$(user_file Korvath0.sav); [ -n "$f" ] && [ "$(head -c 9 "$f")" = "FIRST RUN" ]; }
# A storage row clicked until the game logs the slot chosen (pick_slot X Y
# SLOT); the page may still be opening at the first click.
slot_picks() { grep -c "storage_choose_slot: Slot $1\$" "$sample/error.log" || true; }
pick_slot() {
  n=$(slot_picks $3)
  for try in 1 2 3 4 5; do
    click $1 $2
    wait_until 5 "[ \"\$(slot_picks $3)\" -gt $n ]" && return 0
  done
  return 1
}
wait_until 90 'grab && main_shown'
wait_until 30 settled
for try in 1 2 3; do
  click 320 306
  wait_until 20 '[ "$(paged 10)" -ge 1 ]' && break
done
wait_until 30 settled
for k in n o v a space o n e; do press $k 0.25; sleep 0.1; done
hold_until Return 30 '[ "$(paged 99)" -ge 1 ]'
wait_until 30 settled
)SH";

// The first run's script, with the places filled in.
std::string steps_for(const std::string &storage, const std::string &row1, const std::string &save,
    const std::string &ok, const std::string &controls, const std::string &controls_save, const std::string &audio,
    const std::string &band_left, const std::string &graphics, const std::string &fast)
{
    return helpers_and_login + std::string(R"SH(
hold_until F1 30 '[ "$(paged 7)" -ge 1 ]'
wait_until 30 settled
for try in 1 2 3; do
  click )SH" + storage + R"SH(
  wait_until 20 '[ "$(subscreen 2)" -ge 1 ]' && break
done
wait_until 30 settled
pick_slot )SH" + row1 + R"SH( 1
for k in f i r s t space r u n; do press $k 0.15; sleep 0.1; done
press Return
sleep 0.5
grab; keep typed
click )SH" + save + R"SH(
wait_until 20 saved || { grab; keep after_save; false; }
echo "slot saved"
wait_until 20 '[ "$(paged 12)" -ge 1 ]'
wait_until 30 settled
for try in 1 2 3; do
  click )SH" + ok + R"SH(
  wait_until 10 '[ "$(paged 7)" -ge 2 ]' && break
done
for try in 1 2 3; do
  click )SH" + audio + R"SH(
  wait_until 20 '[ "$(subscreen 4)" -ge 1 ]' && break
done
wait_until 30 settled
sleep 3
xdotool mousemove --window "$win" )SH" + band_left + R"SH(; sleep 0.3
xdotool mousedown --window "$win" 1; sleep 0.5; xdotool mouseup --window "$win" 1; sleep 0.5
for try in 1 2 3; do
  click )SH" + graphics + R"SH(
  wait_until 20 '[ "$(subscreen 5)" -ge 1 ]' && break
done
wait_until 30 settled
sleep 3
click )SH" + fast + R"SH(
sleep 0.5
for try in 1 2 3; do
  click )SH" + controls + R"SH(
  wait_until 20 '[ "$(subscreen 3)" -ge 1 ]' && break
done
wait_until 30 settled
sleep 2
press Return
sleep 0.5
press x
sleep 0.5
click )SH" + controls_save + R"SH(
wait_until 20 '[ "$(paged 12)" -ge 2 ]'
echo "settings saved"
close_window
)SH");
}

// The second run's script. The shop's places (the PERSUADER's row, BUY and
// the cryo chamber's first mod row) are those the shop's own run uses.
std::string round_trip_steps(const std::string &storage, const std::string &row1, const std::string &save,
    const std::string &ok, const std::string &log_off, const std::string &load_game, const std::string &load)
{
    return helpers_and_login + std::string(R"SH(
credits() { pnmcut -left 515 -top 4 -width 121 -height 15 "$tmp/grab.ppm" | cksum; }
credits_settled() { grab && c=$(credits) && sleep 1 && grab && [ "$(credits)" = "$c" ]; }
# grep -c fails when it counts none, and the steps stop at a failure (but
# not at one within a loop: the loops of retries check again after them).
pages() { paged $1 || true; }
more_pages() { [ "$(paged $1)" -gt "$2" ]; }
buy_at() {
  for try in 1 2 3; do
    click $1 $2
    sleep 1
    wait_until 30 settled
    c0=$(credits)
    click 440 411
    wait_until 20 'grab && [ "$(credits)" != "$c0" ]' && return 0
  done
  return 1
}
hold_until F4 30 '[ "$(paged 5)" -ge 1 ]'
wait_until 30 settled
press 1 0.5
sleep 1
wait_until 30 credits_settled
grab; keep at_start
buy_at 227 200
echo "weapon bought"
wait_until 30 credits_settled
grab; keep bought
n=$(pages 7)
hold_until F1 30 "more_pages 7 $n"
wait_until 30 settled
for try in 1 2 3; do
  click )SH" + storage + R"SH(
  wait_until 20 '[ "$(subscreen 2)" -ge 1 ]' && break
done
wait_until 30 settled
pick_slot )SH" + row1 + R"SH( 1
for k in f i r s t space r u n; do press $k 0.15; sleep 0.1; done
press Return
sleep 0.5
click )SH" + save + R"SH(
wait_until 20 saved
echo "slot saved"
wait_until 20 '[ "$(paged 12)" -ge 1 ]'
wait_until 30 settled
n=$(pages 7)
for try in 1 2 3; do
  click )SH" + ok + R"SH(
  wait_until 10 "more_pages 7 $n" && break
done
wait_until 30 settled
hold_until F3 30 '[ "$(paged 4)" -ge 1 ]'
wait_until 30 settled
buy_at 450 163
echo "mod fitted"
wait_until 30 credits_settled
grab; keep fitted
n=$(pages 7)
hold_until F1 30 "more_pages 7 $n"
wait_until 30 settled
n=$(pages 6)
for try in 1 2 3; do
  click )SH" + log_off + R"SH(
  wait_until 20 "more_pages 6 $n" && break
done
more_pages 6 $n
echo "logged off"
wait_until 30 'grab && main_shown'
wait_until 30 settled
n=$(pages 7)
for try in 1 2 3; do
  click )SH" + load_game + R"SH(
  wait_until 20 "more_pages 7 $n" && break
done
more_pages 7 $n
wait_until 30 settled
pick_slot )SH" + row1 + R"SH( 1
press Return
sleep 0.5
n=$(pages 12)
for try in 1 2 3; do
  click )SH" + load + R"SH(
  wait_until 20 "more_pages 12 $n" && break
done
more_pages 12 $n
echo "slot loaded"
wait_until 30 settled
# A loaded game leaves the menus for the page after the login; a refused
# LOAD would lead back to the system menu.
n=$(pages 99)
for try in 1 2 3; do
  click )SH" + ok + R"SH(
  wait_until 10 "more_pages 99 $n" && break
done
more_pages 99 $n
wait_until 30 settled
wait_until 30 credits_settled
grab; keep loaded
close_window
)SH");
}

// The digits of the top bar's credits: the glyphs in the box's brightest
// colour.
std::vector<std::vector<std::string>> credits_glyphs(const Picture &pic)
{
    int ink = 0, best = -1;
    for (int y = 4; y <= 18; y++)
        for (int x = 515; x <= 624; x++) {
            const int c = pic.at(x, y), sum = (c >> 16) + (c >> 8 & 255) + (c & 255);
            if (sum > best)
                best = sum, ink = c;
        }
    return line_glyphs(pic, ink, 515, 624, 4, 18);
}

TEST(OptionsXvfb, SystemMenuPagesWriteTheSlotAndTheSettings)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "pnmcut"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    // The pages' layout at 640 x 480, as the game lays them out.
    const std::string dir = make_temp_dir("optionsx");
    std::vector<u8> wscreen((size_t)W * H), small_font_area, scratch;
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen.data(), W, H, small_font_area, scratch));
    init_screen_boxes();
    const std::string row1 = std::to_string(storage_slots_box.X + 100) + " " +
        std::to_string(storage_slots_box.Y + storage_slots_box.ScrollWindowOffset + 3 + STORAGE_ROW_HEIGHT / 2);
    const ScreenShape &band = audio_volume_sliders[1];
    const std::string band_left = std::to_string(band.PtX[0] + 7) + " " + std::to_string(band.PtY[3] + 4);
    const std::string steps = steps_for(centre(sysmnu_buttons[1]), row1, centre(storage_SAVE_button),
        centre(alert_OK_button), centre(sysmnu_buttons[2]), centre(controls_save_button), centre(sysmnu_buttons[3]),
        band_left, centre(sysmnu_buttons[4]), centre(options_gfx_buttons[1]));
    fe_sample_teardown();
    std::filesystem::current_path(here);

    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W"}, steps,
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 240000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("slot saved"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    // The login's settings file: FIRE's keyboard code is X's.
    std::string settings;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir + "/user"))
        if (e.path().extension() == ".ini" && e.path().filename() != "default.ini")
            settings = e.path().string();
    ASSERT_FALSE(settings.empty()) << r.out;
    std::ifstream in(settings, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), sizeof(UserSettings)) << settings;
    const u16 fire = (u16)((u8)bytes[4 + 2] | (u8)bytes[4 + 3] << 8);
    EXPECT_EQ(fire, KC_X) << settings;
    // The sample band dragged to its left end, and the fast projector.
    EXPECT_EQ((u8)bytes[offsetof(UserSettings, SampleVolume)], 0) << settings;
    EXPECT_EQ((u8)bytes[offsetof(UserSettings, SampleVolume) + 1], 0) << settings;
    EXPECT_EQ(bytes[offsetof(UserSettings, ProjectorSpeed)], 1) << settings;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

TEST(OptionsXvfb, LoadingSlot1AfterLogOffGivesBackTheSavedCredits)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "pnmcut"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("loadx");
    std::vector<u8> wscreen((size_t)W * H), small_font_area, scratch;
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ASSERT_NO_FATAL_FAILURE(fe_sample_setup(wscreen.data(), W, H, small_font_area, scratch));
    init_screen_boxes();
    const std::string row1 = std::to_string(storage_slots_box.X + 100) + " " +
        std::to_string(storage_slots_box.Y + storage_slots_box.ScrollWindowOffset + 3 + STORAGE_ROW_HEIGHT / 2);
    const std::string steps = round_trip_steps(centre(sysmnu_buttons[1]), row1, centre(storage_SAVE_button),
        centre(alert_OK_button), centre(sysmnu_buttons[SYSSCR_LOGOUT - 1]), centre(main_load_button),
        centre(storage_LOAD_button));
    fe_sample_teardown();
    std::filesystem::current_path(here);

    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-W"}, steps,
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 240000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    ASSERT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_NE(r.out.find("exit=0"), std::string::npos) << r.out;
    Picture at_start, bought, fitted, loaded;
    const std::pair<const char *, Picture *> pictures[] = {
        {"at_start", &at_start}, {"bought", &bought}, {"fitted", &fitted}, {"loaded", &loaded}};
    for (const auto &[name, pic] : pictures) {
        ASSERT_TRUE(read_plain_ppm(dir + "/" + name + ".ppm", *pic)) << name << "\n" << r.out;
        ASSERT_EQ(pic->w, W) << name;
        ASSERT_EQ(pic->h, H) << name;
    }
    // 50000 at the start: five digits, the last four alike. The purchase
    // before SAVE changed them, the fitting after SAVE changed them again,
    // and the loaded game shows those of the save.
    const auto start = credits_glyphs(at_start), saved = credits_glyphs(bought), spent = credits_glyphs(fitted),
               back = credits_glyphs(loaded);
    ASSERT_EQ(start.size(), 5u) << "the credits' digits";
    for (size_t i = 2; i < start.size(); i++)
        EXPECT_EQ(start[i], start[1]) << "a zero";
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved, start) << "the purchase";
    EXPECT_NE(spent, saved) << "the fitting";
    EXPECT_EQ(back, saved) << "the loaded credits";
    if (!HasFailure())
        std::filesystem::remove_all(dir);
    else
        std::printf("pictures kept in %s\n", dir.c_str());
}

// Started full screen on a display that cannot change its mode and has no
// window manager to enlarge the window (a kiosk or a virtual machine's
// display; here Xvfb at 1024 x 768), the window keeps its 640 x 480 while SDL
// takes it for the display's size: the main page must still fill the window
// and a click on LOG IN land on it.
TEST(OptionsXvfb, FullScreenTheDisplayCannotGiveFillsTheWindow)
{
    if (!have_programs({"Xvfb", "xdotool", "xwd", "pnmtoplainpnm", "pnmcut"}))
        GTEST_SKIP() << "Xvfb or the X tools are not installed (tools/install-deps.sh installs them)";
    const std::string dir = make_temp_dir("fullscreenx");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    // The main page's three buttons stand out from the tiled background (it
    // repeats every 32 pixels, so a point 160 to the left shows background).
    const std::string steps = R"SH(
paged() { grep -c "show_menu_screen: Page $1\$" "$sample/error.log"; }
shown_at() { [ "$(pixel $1 $2)" != "$(pixel $(($1 - 160)) $2)" ]; }
main_shown() { shown_at 308 300 && shown_at 332 300 && shown_at 308 358 && shown_at 332 358; }
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "window ${WIDTH}x${HEIGHT}"
wait_until 90 'grab && main_shown'
keep menu
for try in 1 2 3; do
  click 320 306
  wait_until 20 '[ "$(paged 10)" -ge 1 ]' && break
done
[ "$(paged 10)" -ge 1 ]
echo "login page"
close_window
)SH";
    XvfbRun r = run_game_under_xvfb_steps(dir, dir, {"-q"}, steps,
        {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/user"}, 240000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string log = read_text_file(dir + "/error.log");
    EXPECT_NE(r.out.find("window 640x480"), std::string::npos) << r.out;
    EXPECT_NE(log.find("the window shows 640x480 where SDL takes it for 1024x768"), std::string::npos) << log;
    EXPECT_NE(r.out.find("login page"), std::string::npos) << r.out << "\n" << log;
    EXPECT_NE(r.out.find("steps done"), std::string::npos) << r.out << "\n" << log;
    Picture menu;
    ASSERT_TRUE(read_plain_ppm(dir + "/menu.ppm", menu)) << r.out;
    ASSERT_EQ(menu.w, W);
    ASSERT_EQ(menu.h, H);
    // Drawn at its own size the page's background repeats every 32 pixels
    // (a picture drawn for a larger window and cut to this one would repeat
    // every 51).
    int alike = 0, compared = 0;
    for (int y = 180; y < 260; y++)
        for (int x = 40; x < 200; x++, compared++)
            alike += menu.at(x, y) == menu.at(x + 32, y);
    EXPECT_GE(alike, compared * 95 / 100) << alike << " of " << compared;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
    else
        std::printf("pictures kept in %s\n", dir.c_str());
}

} // namespace
