// The sample mission started through the program's own start-up in a child
// process, its things drawn in-process: what a frame enlists for the people,
// the parked car and the tank, and that drawing leaves the game's turns and
// random numbers as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

#include "control.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "fx_install.h"
#include "fx_level.h"
#include "game.h"
#include "gameloop.h"
#include "golden.h"
#include "lqscreen.h"
#include "kv_process.h"
#include "level.h"
#include "lqmaths.h"
#include "memory_table.h"
#include "thing.h"
#include "thing_process.h"
#include "tngobjdrw.h"
#include "vehicle.h"
#include "weapon.h"
#include "weapon_launch.h"
#include "player.h"
#include "explode.h"

namespace {

std::vector<std::string> failures;

void check(bool ok, const std::string &what)
{
    if (!ok)
        failures.push_back(what);
}

[[noreturn]] void finish(const char *name)
{
    for (const std::string &f : failures)
        std::fprintf(stderr, "FAILED: %s\n", f.c_str());
    std::fprintf(stderr, "%s %s\n", name, failures.empty() ? "CHECKS PASSED" : "CHECKS FAILED");
    _exit(failures.empty() ? 0 : 1);
}

// --- What one frame drew, recorded behind the real operations.

struct FrameRecord {
    std::vector<s16> walked;                       // things handed to the drawing
    std::map<s16, s32> rot_depth;                  // rotated objects by thing: their depth
    std::map<s16, s32> rot_low, rot_high;          // and the lowest and highest heights of their points
    std::map<s16, s32> shadow_face;                // model shadows by thing: the face
    std::map<s16, s32> shadow_depth;               // model shadows by thing: the depth
    std::map<s16, s32> glares;                     // glares by thing
    std::map<s16, std::vector<u8>> sprite_kinds;   // sprite kinds enlisted by thing
};
FrameRecord rec;
s16 drawing_thing;

s16 rec_draw_thing(s16 idx)
{
    rec.walked.push_back(idx);
    drawing_thing = idx;
    const s16 next = draw_thing_object(idx);
    drawing_thing = 0;
    return next;
}
s32 rec_rot(s32 x, EighthHeight y_h, s32 z, u16 obj, Thing *p)
{
    const s32 y = y_h.raw();
    const s32 d = thing_draw_hooks_default.draw_rot_object(x, EighthHeight(y), z, obj, p);
    rec.rot_depth[p->SelfIndex] = d;
    // Each point's height as the drawer turns it: doubled, through the
    // thing's matrix, shifted by 15.
    const Object &o = game_objects[obj];
    const LocalMat &m = local_mats[p->U.UVehicle.MatrixIndex];
    s32 low = INT32_MAX, high = INT32_MIN;
    for (u32 i = o.StartPoint; i <= o.EndPoint; i++) {
        const ObjectPoint &pt = game_object_points[i];
        const s32 h = y + (s32)((m.R[1][0] * 2 * (s64)pt.X + m.R[1][1] * 2 * (s64)pt.Y + m.R[1][2] * 2 * (s64)pt.Z) >> 15);
        low = std::min(low, h);
        high = std::max(high, h);
    }
    rec.rot_low[p->SelfIndex] = low;
    rec.rot_high[p->SelfIndex] = high;
    return d;
}
s32 rec_shadow(const ShadowPoint *p1, const ShadowPoint *p2, const ShadowPoint *p3, const ShadowPoint *p4,
    const ShadowTexture *row, s32 depth)
{
    const s32 f = thing_draw_hooks_default.draw_shadow_at_coords(p1, p2, p3, p4, row, depth);
    rec.shadow_face[drawing_thing] = f;
    rec.shadow_depth[drawing_thing] = depth;
    return f;
}
s32 rec_glare(s32 x, EighthHeight y, s32 z, s32 size)
{
    rec.glares[drawing_thing]++;
    return thing_draw_hooks_default.build_glare(x, y, z, size);
}
// The draw list as the frame hands it to the drawers.
void rec_screen()
{
    for (u16 i = 1; i < next_draw_item; i++) {
        const DrawItem &it = game_draw_list[i];
        if (it.Type == DrIT_PERS_FRAME_V || it.Type == DrIT_PERS_SHADOW)
            rec.sprite_kinds[(s16)game_sort_sprites[it.Child].PThing].push_back(it.Type);
    }
    draw_screen();
}

void draw_recorded_frame()
{
    rec = FrameRecord{};
    engine_frame_calls.DrawThingObject = rec_draw_thing;
    engine_frame_calls.DrawScreen = rec_screen;
    thing_draw_hooks.draw_rot_object = rec_rot;
    thing_draw_hooks.draw_shadow_at_coords = rec_shadow;
    thing_draw_hooks.build_glare = rec_glare;
    drawturn++;
    prepare_drawlist();
    engine_draw_whole_screen_top_down();
    engine_frame_calls_reset();
    thing_draw_hooks = thing_draw_hooks_default;
}

size_t count(const std::vector<u8> &v, u8 k)
{
    size_t n = 0;
    for (u8 x : v)
        n += x == k;
    return n;
}

s16 find_vehicle(s32 x, s32 z)
{
    s16 found = 0;
    for_each_used_thing([&](s16 i) {
        if (things[i].Type == TT_VEHICLE && (things[i].X >> 8) == x && (things[i].Z >> 8) == z)
            found = i;
        return found == 0;
    });
    return found;
}

[[noreturn]] void check_first_frames(s64)
{
    const size_t log_before = read_text_file("error.log").size();
    const s16 car = find_vehicle(FX_SAMPLE_PARKED_CAR_X, FX_SAMPLE_PARKED_CAR_Z);
    check(car > 0, "the parked car is in the level");

    // The view at rest over the agents: they, the civilians and the parked
    // car.
    engn_xc = 17164;
    engn_zc = 16394;
    engn_cam_yaw = 0;
    engn_cam_tilt = -172;
    overall_scale = 254;
    draw_recorded_frame();
    size_t people = 0, shadows = 0;
    TqBool car_walked = false;
    for (s16 i : rec.walked) {
        car_walked |= i == car;
        if (i <= 0 || things[i].Type != TT_PERSON)
            continue;
        const Thing &p = things[i];
        if ((p.Flag2 & 0x20000000) || (p.Flag & 0x2000000))
            continue;
        people++;
        const std::vector<u8> &k = rec.sprite_kinds[i];
        check(count(k, DrIT_PERS_FRAME_V) == 1, "one person frame for person " + std::to_string(i));
        const bool casts = p.SubType != 7 && p.U.UPerson.Vehicle == 0;
        check(count(k, DrIT_PERS_SHADOW) == (casts ? 1u : 0u), "the shadow rule for person " + std::to_string(i));
        shadows += count(k, DrIT_PERS_SHADOW);
    }
    check(people >= 4, "the agents are drawn, got " + std::to_string(people) + " people");
    check(shadows >= 4, "their shadows are enlisted");
    check(car_walked, "the parked car lies in the view");
    check(rec.rot_depth[car] > 0, "the car's faces are enlisted");
    check(rec.shadow_face[car] > 0, "the car's shadow quad is enlisted");
    check(rec.glares[car] == master_glare[things[car].StartFrame].Count, "the car's glares");

    // Over the tank: its turret is drawn through the tank's matrix.
    const s16 tank = find_vehicle(FX_SAMPLE_TANK_X, FX_SAMPLE_TANK_Z);
    check(tank > 0 && things[tank].U.UVehicle.Turret > 0, "the armed tank is in the level");
    engn_xc = FX_SAMPLE_TANK_X;
    engn_zc = FX_SAMPLE_TANK_Z - 512;
    draw_recorded_frame();
    if (tank > 0) {
        const s16 turret = things[tank].U.UVehicle.Turret;
        check(rec.rot_depth[tank] > 0, "the tank's faces are enlisted");
        check(turret > 0 && rec.rot_depth[turret] > 0, "the tank's turret is enlisted");
        // The turret sits on the hull: its lowest point where the hull's top
        // is, not hanging over it.
        check(turret > 0 && rec.rot_low[turret] == rec.rot_high[tank] && rec.rot_high[turret] > rec.rot_high[tank],
            "the turret sits on the tank: the hull's top at " + std::to_string(rec.rot_high[tank]) + ", the turret from "
                + std::to_string(rec.rot_low[turret]) + " to " + std::to_string(rec.rot_high[turret]));
        check(rec.shadow_face[tank] > 0, "the tank's shadow quad is enlisted");
    }
    // Over the mech: its parts are drawn and its shadow quad lies behind the
    // deepest of them.
    const s16 mech = find_vehicle(FX_SAMPLE_MECH_X, FX_SAMPLE_MECH_Z);
    check(mech > 0 && things[mech].SubType == SubTT_VEH_MECH, "the mech is in the level");
    engn_xc = FX_SAMPLE_MECH_X;
    engn_zc = FX_SAMPLE_MECH_Z - 512;
    draw_recorded_frame();
    if (mech > 0) {
        s32 parts = 0, deepest = 0;
        for (const auto &[i, d] : rec.rot_depth)
            if (i > 0 && things[i].Type == TT_UNKN35) {
                parts++;
                deepest = d > deepest ? d : deepest;
            }
        check(parts >= 8, "the mech's parts are drawn, got " + std::to_string(parts));
        check(rec.shadow_face[mech] > 0, "the mech's shadow quad is enlisted");
        check(rec.shadow_depth[mech] == deepest && deepest > BUCKET_DEPTH_BIAS / 2,
            "the mech's shadow lies behind its parts: depth " + std::to_string(rec.shadow_depth[mech]) + ", deepest part "
                + std::to_string(deepest));
    }
    const std::string log = read_text_file("error.log").substr(log_before);
    check(log.find("Error") == std::string::npos && log.find("Warning") == std::string::npos,
        "no warnings from the drawing:\n" + log);
    finish("SAMPLE FRAME");
}

// A rocket launched by the first agent, drawn over the agent: the level
// start gave the rockets their bodies, so it enlists faces besides its glow.
[[noreturn]] void check_rocket_body(s64)
{
    std::vector<u16> seen;
    for (int i = 0; i < ROCKET_OBJECTS_PER_FRAME; i++) {
        const u16 obj = ingame.RocketObjects[i];
        const TqBool faced = obj != 0 && obj < next_object
            && (game_objects[obj].NumbFaces > 0 || game_objects[obj].NumbFaces4 > 0);
        check(faced, "rocket object " + std::to_string(i) + " is a made object with faces, got " + std::to_string(obj));
        check(std::find(seen.begin(), seen.end(), obj) == seen.end(), "rocket object " + std::to_string(i) + " is its own");
        seen.push_back(obj);
    }
    Thing *p_agent = get_thing_safe((s16)players[local_player_no].Agents[0], TT_PERSON);
    check(p_agent != nullptr, "the first agent is in the level");
    if (p_agent != nullptr) {
        init_rocket(p_agent);
        s16 rocket = 0;
        for_each_used_thing([&](s16 i) {
            if (things[i].Type == TT_ROCKET)
                rocket = i;
            return rocket == 0;
        });
        check(rocket > 0, "the agent launched a rocket");
        engn_xc = p_agent->X >> 8;
        engn_zc = (p_agent->Z >> 8) - 512;
        engn_cam_yaw = 0;
        engn_cam_tilt = -172;
        overall_scale = 254;
        draw_recorded_frame();
        check(rocket > 0 && rec.glares[rocket] == 1, "the rocket's glow is drawn");
        check(rocket > 0 && rec.rot_depth[rocket] > 0, "the rocket's body enlists faces");
    }
    finish("ROCKET BODY");
}

// One mission start from a seed, then 50 turns, each drawn or not; the turn
// checksums and the generator state at the end.
std::vector<u32> play_from_seed(u32 seed, bool draw)
{
    lqSeed = seed;
    init_game(0);
    preprogress_game_turns();
    std::vector<u32> sums;
    for (int t = 0; t < 50; t++) {
        process_things();
        process_explode();
        sums.push_back(ingame.TurnChecksum);
        gameturn++;
        if (draw) {
            const u32 seed_before = lqSeed;
            drawturn++;
            prepare_drawlist();
            engine_draw_whole_screen_top_down();
            check(lqSeed == seed_before, "turn " + std::to_string(t) + ": a drawn frame moved the generator");
        }
    }
    sums.push_back(lqSeed);
    return sums;
}

[[noreturn]] void check_drawing_keeps_turns(s64)
{
    const std::vector<u32> plain = play_from_seed(0x5EED1234u, false);
    const std::vector<u32> drawn = play_from_seed(0x5EED1234u, true);
    check(plain == drawn, "50 drawn turns give the checksums and generator state of 50 undrawn ones");
    finish("DRAWN TURNS");
}

// The parked car, hurt, from the north at the view's usual tilt: its body, the
// shadow round it, its glare and its health bar, in a picture cut out of
// the frame with the ground round it (and the mech standing behind it).
void no_hud(s32 thing) { (void)thing; }
std::vector<SortSprite> bars;
void screen_with_bars()
{
    for (u16 i = 1; i < next_draw_item; i++)
        if (game_draw_list[i].Type == DrIT_LONG_BAR)
            bars.push_back(game_sort_sprites[game_draw_list[i].Child]);
    draw_screen();
}

[[noreturn]] void check_car_picture(s64)
{
    const s16 car = find_vehicle(FX_SAMPLE_PARKED_CAR_X, FX_SAMPLE_PARKED_CAR_Z);
    check(car > 0, "the parked car is in the level");
    if (car > 0)
        things[car].Health = (s16)(things[car].U.UVehicle.MaxHealth / 3);
    engn_xc = FX_SAMPLE_PARKED_CAR_X;
    engn_zc = FX_SAMPLE_PARKED_CAR_Z + 256;
    engn_yc = 0;
    engn_cam_yaw = 1024 << 5;  // from the north: no house in front of the car
    engn_cam_tilt = -172;
    overall_scale = 400;
    const s32 w = lqDisplay.GraphicsScreenWidth, h = lqDisplay.GraphicsScreenHeight;
    check(w == 640 && h == 480 && lqDisplay.WScreen != nullptr, "a 640 x 480 work screen");
    std::memset(lqDisplay.WScreen, 0, (size_t)w * (size_t)h);
    engine_frame_calls.DrawHud = no_hud;
    engine_frame_calls.DrawScreen = screen_with_bars;
    drawturn++;
    prepare_drawlist();
    engine_draw_whole_screen_top_down();
    engine_frame_calls_reset();
    check(bars.size() == 1, "one health bar");
    // The middle of the view, where the car stands.
    const s32 cw = 240, ch = 160, cx = (w - cw) / 2, cy = (h - ch) / 2 - 20;
    const ::testing::AssertionResult r =
        golden_matches("thing_parked_car", lqDisplay.WScreen + cy * w + cx, cw, ch, w, golden_palette().data());
    check((bool)r, r.message());
    finish("CAR PICTURE");
}

[[noreturn]] void start_sample_mission(const std::string &dir, void (*hook)(s64))
{
    enter_installation(dir);
    game_sleep_until = hook;
    run_game_main({"korvath", "-W", "-q", "-m", "0,1"});
    _exit(46);
}

TEST(ThingDrawSample, FirstViewEnlistsPeopleTheCarAndTheTanksTurret)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("thing_draw_frame");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(start_sample_mission(dir, check_first_frames), ::testing::ExitedWithCode(0),
        "SAMPLE FRAME CHECKS PASSED");
    std::filesystem::remove_all(dir);
}

TEST(ThingDrawSample, ParkedCarPicture)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("thing_draw_car");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(start_sample_mission(dir, check_car_picture), ::testing::ExitedWithCode(0),
        "CAR PICTURE CHECKS PASSED");
    std::filesystem::remove_all(dir);
}

TEST(ThingDrawSample, LaunchedRocketIsDrawnWithItsBody)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("thing_draw_rocket");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(start_sample_mission(dir, check_rocket_body), ::testing::ExitedWithCode(0),
        "ROCKET BODY CHECKS PASSED");
    std::filesystem::remove_all(dir);
}

TEST(ThingDrawSample, DrawingLeavesTurnsAndRandomNumbersAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = make_temp_dir("thing_draw_turns");
    ASSERT_EQ(fx_write_sample_installation(dir), (int)fx_sample_installation_files().size());
    EXPECT_EXIT(start_sample_mission(dir, check_drawing_keeps_turns), ::testing::ExitedWithCode(0),
        "DRAWN TURNS CHECKS PASSED");
    std::filesystem::remove_all(dir);
}

} // namespace
