// The installed sample city in the mission view, drawn in-process: the
// floor and the houses from the camera at rest over the second mission's
// walker, as the window shows them (without people and panel).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "bat.h"
#include "camera_height.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "enginlght.h"
#include "engintxtr.h"
#include "frame_buffers.h"
#include "fx_conf.h"
#include "fx_map.h"
#include "fx_palette.h"
#include "fx_tables.h"
#include "fx_texture.h"
#include "golden.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lvfiles_map.h"
#include "poly.h"
#include "renderer.h"
#include "thing_world_fixture.h"
#include "view_input.h"

namespace {

constexpr s32 W = 640, H = 480;

// The mission's things are drawn as the walk of the map cells finds them;
// this one leaves them all out.
s16 skip_thing(s16 idx) { return (idx > 0) ? things[idx].MapwhoNext : sthings[idx].MapwhoNext; }

// A turn of the view: its yaw and tilt.
struct ViewTurn {
    s32 Yaw, Tilt;
};

class CityView : public ThingWorld, protected FrameBuffers {
protected:
    std::vector<u8> image;

    void SetUp() override
    {
        ThingWorld::SetUp();
        // The pages first: the loader sends faces of missing pages to page 0.
        install();
        const FxBytes mad = fx_map_mad(fx_map_sample_installed());
        image.assign(mad.begin(), mad.end());
        image.resize(mad.size() + MAD_MECH_ROOM);
        ASSERT_EQ(load_mad_pc_buffer(std::span<u8>(image.data(), mad.size()), image.size(), "city.mad"), 1);
        fix_map_outranged_properties();
        update_map_thing_and_traffic_refs();
        unkn_lights_processing();
        ingame.Flags = GamF_Unkn0040;
        // The camera at rest in the second mission.
        engn_xc = 17164;
        engn_yc = 0;
        engn_zc = 16394;
        engn_cam_yaw = 0;
        engn_cam_tilt = -172;
        overall_scale = 254;
        render_area_a = render_area_b = 70;
        game_perspective = 5;   // the game's default: the view's depth shrinks what lies far
        reset_drawlist();
    }
    void TearDown() override
    {
        engine_frame_calls_reset();
        for (int p = 0; p < FX_TEXTURE_PAGES; p++)
            vec_tmap[p] = nullptr;
        lqDisplay.WScreen = nullptr;
        game_draw_list = nullptr;
        game_screen_point_pool = nullptr;
        game_floor_tiles = nullptr;
        u8 *heap_keep = game_user_heap;
        reset_memory_table();
        game_user_heap = heap_keep;
        ThingWorld::TearDown();
    }
    s32 road_without_grass(std::span<const ViewTurn> turns, s32 from_x, s32 to_x, s32 step);
    std::vector<u8> draw(bool with_things)
    {
        std::fill(screen.begin(), screen.end(), 0);
        engine_frame_calls_reset();
        if (!with_things)
            engine_frame_calls.DrawThingObject = skip_thing;
        drawturn++;
        prepare_drawlist();
        engine_draw_whole_screen_top_down();
        return screen;
    }
};

// The houses stand on grass. Every quad of the houses and blocks, walls and
// roofs, that the view shows larger than a sliver covers the grass where it
// stands: at points spread over it (kept off its edges) the picture shows
// no grass. A quad drawn with a hole shows its house's ground through it.
TEST_F(CityView, HousesShowNoGrassThroughTheirWallsAndRoofs)
{
    const FxPalette pal = fx_make_sample_palette();
    auto grass = [&](u8 c) { return pal[c].g > 2 * pal[c].r && pal[c].g > 2 * pal[c].b; };
    const std::vector<u8> floor = draw(false);
    const std::vector<u8> city = draw(true);
    s32 houses = 0, quads = 0, samples = 0, grass_seen = 0, grass_under = 0;
    for_each_used_thing([&](s16 i) {
        const Thing &t = things[i];
        const u16 obj = (u16)t.U.UObject.Object;
        if (t.Type != TT_BUILDING || obj == 0 || obj >= next_object || game_objects[obj].NumbFaces4 < 5)
            return true;
        houses++;
        const Object &o = game_objects[obj];
        for (s32 f = o.StartFace4; f < o.StartFace4 + o.NumbFaces4; f++) {
            const ObjectFace4 &q = game_object_faces4[f];
            // The corners on the screen, put in order round their middle
            // (whatever order the face lists them in).
            ShEnginePoint c[4];
            double mx = 0, my = 0;
            for (int k = 0; k < 4; k++) {
                const ObjectPoint &p = game_object_points[q.PointNo[k]];
                transform_shpoint(&c[k], o.MapX + p.X - engn_xc, eighths_from_camera(object_height_base(o) + EighthHeight(p.Y)),
                    o.MapZ + p.Z - engn_zc);
                mx += c[k].X / 4.0;
                my += c[k].Y / 4.0;
            }
            std::sort(c, c + 4, [&](const ShEnginePoint &a, const ShEnginePoint &b) {
                return std::atan2(a.Y - my, a.X - mx) < std::atan2(b.Y - my, b.X - mx);
            });
            s32 twice_area = 0;
            for (int k = 0; k < 4; k++)
                twice_area += c[k].X * c[(k + 1) % 4].Y - c[(k + 1) % 4].X * c[k].Y;
            if (std::abs(twice_area) < 2 * 400)
                continue;
            quads++;
            for (int a = 1; a < 8; a++)
                for (int b = 1; b < 8; b++) {
                    const double s = 0.1 + 0.8 * a / 8, u = 0.1 + 0.8 * b / 8;
                    const double x = (1 - u) * ((1 - s) * c[0].X + s * c[1].X) + u * ((1 - s) * c[3].X + s * c[2].X);
                    const double y = (1 - u) * ((1 - s) * c[0].Y + s * c[1].Y) + u * ((1 - s) * c[3].Y + s * c[2].Y);
                    const s32 px = (s32)x, py = (s32)y;
                    if (px < 0 || py < 0 || px >= W || py >= H)
                        continue;
                    samples++;
                    grass_seen += grass(city[(size_t)(py * W + px)]);
                    grass_under += grass(floor[(size_t)(py * W + px)]);
                }
        }
        return true;
    });
    EXPECT_EQ(houses, FX_MAP_SAMPLE_BUILDINGS + FX_MAP_CITY_BUILDINGS);
    EXPECT_GT(quads, 100);
    // Most of what the houses stand over is grass.
    EXPECT_GT(grass_under * 2, samples);
    EXPECT_EQ(grass_seen, 0) << "of " << samples << " points on the houses";
}

// Mean luminance (0..63 per channel, weighted) of the picture in the box of
// half size `half` round (cx, cy), clipped to the screen; -1 when none of it
// lies on the screen.
double box_luminance(const std::vector<u8> &pic, const FxPalette &pal, s32 cx, s32 cy, s32 half)
{
    double sum = 0;
    s32 n = 0;
    for (s32 y = std::max(0, cy - half); y < std::min(H, cy + half); y++)
        for (s32 x = std::max(0, cx - half); x < std::min(W, cx + half); x++) {
            const FxColour &c = pal[pic[(size_t)(y * W + x)]];
            sum += 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
            n++;
        }
    return n ? sum / n : -1;
}

// Where a lamp's foot lies on the screen; false when it is off it.
bool lamp_on_screen(const FullLight &l, s32 &sx, s32 &sy)
{
    ShEnginePoint p;
    transform_shpoint(&p, l.X - engn_xc, -8 * engn_yc, l.Z - engn_zc);
    sx = p.X, sy = p.Y;
    return sx >= 0 && sy >= 0 && sx < W && sy < H;
}

// The street lamps light the pavement and street round their feet: in a box
// of 48 x 48 pixels round each lamp the view shows, the picture is brighter
// by at least 8 (of 63) than the same view with every map light's
// intensity at 0.
TEST_F(CityView, LampsBrightenTheStreetAroundThem)
{
    const FxPalette pal = fx_make_sample_palette();
    const std::vector<u8> lit = draw(false);
    std::vector<s16> kept(next_full_light);
    for (u16 i = 1; i < next_full_light; i++) {
        kept[i] = game_full_lights[i].Intensity;
        game_full_lights[i].Intensity = 0;
    }
    const std::vector<u8> dark = draw(false);
    for (u16 i = 1; i < next_full_light; i++)
        game_full_lights[i].Intensity = kept[i];
    ASSERT_EQ(next_full_light, 1 + FX_MAP_LAMPS);
    int seen = 0;
    for (u16 i = 1; i < next_full_light; i++) {
        s32 sx, sy;
        if (!lamp_on_screen(game_full_lights[i], sx, sy))
            continue;
        seen++;
        const double a = box_luminance(lit, pal, sx, sy, 24), b = box_luminance(dark, pal, sx, sy, 24);
        EXPECT_GT(a, b + 8.0) << "lamp " << i << " at (" << sx << ", " << sy << ")";
    }
    EXPECT_GE(seen, 4) << "lamps in the view";
}

// The light commands run turn by turn: the flickering lamp's cells change
// shade between turns (its light goes off for a turn after 3 to 11 turns
// on), and the picture round it follows.
TEST_F(CityView, FlickeringLampChangesShadeBetweenTurns)
{
    const FxPalette pal = fx_make_sample_palette();
    const u16 flicker = 1 + FX_LAMP_FLICKER;
    const FullLight &l = game_full_lights[flicker];
    ASSERT_NE(l.Command, 0);
    const MapElement *p_cell = &game_my_big_map[(l.Z >> 8) * MAP_TILE_WIDTH + (l.X >> 8)];
    s32 sx, sy;
    draw(false);   // the view's transform is set up by a frame
    ASSERT_TRUE(lamp_on_screen(l, sx, sy));
    std::vector<s32> shades;
    std::vector<double> lums;
    for (int turn = 0; turn < 24; turn++) {
        ASM_unkn_update_lights();
        shades.push_back(cummulate_shade_from_quick_lights((u16)p_cell->QLightHead));
        lums.push_back(box_luminance(draw(false), pal, sx, sy, 24));
    }
    const auto [lo, hi] = std::minmax_element(shades.begin(), shades.end());
    EXPECT_GT(*hi, *lo + 1000) << "the cell's light sum over 24 turns";
    const auto [llo, lhi] = std::minmax_element(lums.begin(), lums.end());
    EXPECT_GT(*lhi, *llo + 1.0) << "the picture round the lamp over 24 turns";
}

// The roof billboard shows the bat-and-ball game's area of texture page 4:
// what the game draws there appears in the view, upright, across a block of
// the picture, and nothing else of the page moves the picture.
TEST_F(CityView, BillboardShowsTheGameArea)
{
    u8 *page = vec_tmap[4];
    auto fill_area = [&](u8 top, u8 bottom) {
        for (s32 y = 0; y < BAT_HEIGHT; y++)
            std::fill_n(page + BAT_SCREEN_OFFSET + y * BAT_STRIDE, BAT_WIDTH, (y < BAT_HEIGHT / 2) ? top : bottom);
    };
    fill_area(0, 0);
    const std::vector<u8> plain = draw(true);
    fill_area(200, 0);
    const std::vector<u8> upper = draw(true);
    fill_area(0, 200);
    const std::vector<u8> lower = draw(true);
    auto changed = [&](const std::vector<u8> &a, s32 &y_min, s32 &y_max) {
        int n = 0;
        y_min = H, y_max = -1;
        for (s32 i = 0; i < W * H; i++)
            if (a[(size_t)i] != plain[(size_t)i]) {
                n++;
                y_min = std::min(y_min, i / W);
                y_max = std::max(y_max, i / W);
            }
        return n;
    };
    s32 u0, u1, l0, l1;
    const int n_upper = changed(upper, u0, u1), n_lower = changed(lower, l0, l1);
    EXPECT_GT(n_upper, 200) << "pixels the board's upper half moves";
    EXPECT_GT(n_lower, 200) << "pixels the board's lower half moves";
    EXPECT_LT(u0, l0) << "the area's first rows at the board's top";
    EXPECT_LT(u1, l1);

    // The rest of the page around the area does not show on the board.
    fill_area(0, 0);
    for (s32 y = 0; y < 256; y++)
        for (s32 x = 0; x < 256; x++) {
            const s32 dx = x - BAT_SCREEN_OFFSET % BAT_STRIDE, dy = y - BAT_SCREEN_OFFSET / BAT_STRIDE;
            const bool ring = dx >= -8 && dx < BAT_WIDTH + 8 && dy >= -8 && dy < BAT_HEIGHT + 8;
            if (ring && !(dx >= 0 && dx < BAT_WIDTH && dy >= 0 && dy < BAT_HEIGHT))
                page[y * BAT_STRIDE + x] ^= 0x55;
        }
    s32 r0, r1;
    EXPECT_EQ(changed(draw(true), r0, r1), 0) << "pixels the area's surroundings move";
}

// The view stands over the road at x from `from_x` down to `to_x` (map units,
// every `step`), on both lanes, at the least and the largest zoom, with each
// of the view turns given. Every cell of the road and its pavements (rows 60
// to 67) shows its own tile: at points spread over it (kept off its edges)
// the floor shows no grass; the ground beside the road rises nowhere so high
// that it stands over the street in the view. Returns the frames drawn.
s32 CityView::road_without_grass(std::span<const ViewTurn> turns, s32 from_x, s32 to_x, s32 step)
{
    const FxPalette pal = fx_make_sample_palette();
    auto grass = [&](u8 c) { return pal[c].g > 2 * pal[c].r && pal[c].g > 2 * pal[c].b; };
    const s32 scales[] = {get_overall_scale_min(), get_overall_scale_max()};
    s32 frames = 0, samples = 0;
    for (const ViewTurn &t : turns)
        for (s32 scale : scales)
            for (s32 z : {FX_MAP_ROAD_EAST_Z, FX_MAP_ROAD_WEST_Z})
                for (s32 x = from_x; x >= to_x; x -= step) {
                    engn_xc = x;
                    engn_zc = z;
                    engn_cam_yaw = t.Yaw;
                    engn_cam_tilt = t.Tilt;
                    overall_scale = (u16)scale;
                    const std::vector<u8> floor = draw(false);
                    frames++;
                    s32 grass_seen = 0, first_x = -1, first_y = -1, cell_x = -1, cell_z = -1;
                    for (s32 cz = 60; cz <= 67; cz++)
                        for (s32 cx = 1; cx < MAP_TILE_WIDTH - 1; cx++) {
                            ShEnginePoint c[4];
                            const s32 kx[4] = {cx, cx + 1, cx + 1, cx}, kz[4] = {cz, cz, cz + 1, cz + 1};
                            for (int k = 0; k < 4; k++)
                                transform_shpoint(&c[k], kx[k] * 256 - engn_xc,
                                    8 * map_element(kx[k], kz[k])->Alt - 8 * engn_yc, kz[k] * 256 - engn_zc);
                            for (int a = 1; a < 6; a++)
                                for (int b = 1; b < 6; b++) {
                                    const double s = 0.15 + 0.7 * a / 6, u = 0.15 + 0.7 * b / 6;
                                    const s32 px = (s32)((1 - u) * ((1 - s) * c[0].X + s * c[1].X)
                                        + u * ((1 - s) * c[3].X + s * c[2].X));
                                    const s32 py = (s32)((1 - u) * ((1 - s) * c[0].Y + s * c[1].Y)
                                        + u * ((1 - s) * c[3].Y + s * c[2].Y));
                                    if (px < 0 || py < 0 || px >= W || py >= H)
                                        continue;
                                    samples++;
                                    if (grass(floor[(size_t)(py * W + px)]) && grass_seen++ == 0)
                                        first_x = px, first_y = py, cell_x = cx, cell_z = cz;
                                }
                        }
                    EXPECT_EQ(grass_seen, 0) << "view at (" << x << ", " << z << "), yaw " << t.Yaw << ", tilt "
                                             << t.Tilt << ", scale " << scale << ": grass at (" << first_x << ", "
                                             << first_y << ") over cell (" << cell_x << ", " << cell_z << ")";
                }
    EXPECT_GT(samples, frames * 1000);
    return frames;
}

// The first mission's walk: the view follows the steered agent west along
// the road from its start to the evacuation point and a few cells past it,
// level and at the flattest tilt, turned an eighth either way.
TEST_F(CityView, RoadShowsNoGrassWhileTheViewFollowsTheWalk)
{
    const ViewTurn turns[] = {{0, -172}, {0, VIEW_TILT_MAX}, {8192, -172}, {-8192, -172}};
    EXPECT_EQ(road_without_grass(turns, FX_EVACUATION_X + 16 * 256, FX_EVACUATION_X - 4 * 256, 2 * 256), 4 * 2 * 2 * 11);
}

// The whole road, east end and west end, at the opening view turn.
TEST_F(CityView, RoadShowsNoGrassAlongItsWholeLength)
{
    const ViewTurn turns[] = {{0, -172}, {0, VIEW_TILT_MAX}};
    EXPECT_EQ(road_without_grass(turns, (MAP_TILE_WIDTH - 8) * 256, 8 * 256, 4 * 256), 2 * 2 * 2 * 29);
}

// The train of the sample runs along column FX_MAP_TRACK_CELL_X, past the
// station, where the fourth mission's opening follows it. Seen from over the
// middle of the line, every cell of the line shows its bed: at points spread
// over it no grass, and both rails, light steel, wherever the line is
// crossed.
TEST_F(CityView, TrainLineShowsItsRailsNotGrass)
{
    const FxPalette pal = fx_make_sample_palette();
    auto grass = [&](u8 c) { return pal[c].g > 2 * pal[c].r && pal[c].g > 2 * pal[c].b; };
    auto steel = [&](u8 c) {
        const int lo = std::min({pal[c].r, pal[c].g, pal[c].b}), hi = std::max({pal[c].r, pal[c].g, pal[c].b});
        return lo >= 40 && hi - lo <= 12;
    };
    engn_xc = FX_MAP_TRACK_CELL_X * 256 + 128;
    engn_zc = (FX_MAP_TRACK_Z1 + FX_MAP_TRACK_Z2) * 128;
    const std::vector<u8> floor = draw(false);
    const s32 cx = FX_MAP_TRACK_CELL_X;
    s32 cells = 0;
    for (s32 cz = FX_MAP_TRACK_Z1; cz < FX_MAP_TRACK_Z2; cz++) {
        ShEnginePoint c[4];
        const s32 kx[4] = {cx, cx + 1, cx + 1, cx}, kz[4] = {cz, cz, cz + 1, cz + 1};
        for (int k = 0; k < 4; k++)
            transform_shpoint(&c[k], kx[k] * 256 - engn_xc, 8 * map_element(kx[k], kz[k])->Alt - 8 * engn_yc,
                kz[k] * 256 - engn_zc);
        // Four crossings of the cell, off its ends, each sampled at every
        // half texel, so that no rail is stepped over: a crossing meets the
        // rails as steel in both halves of the cell, and no grass off the
        // cell's sides.
        s32 samples = 0, grass_seen = 0, rails = 0;
        for (int b = 2; b < 15; b += 4) {
            bool left = false, right = false;
            for (int a = 1; a < 64; a++) {
                const double s = a / 64.0, u = b / 16.0;
                const s32 px = (s32)((1 - u) * ((1 - s) * c[0].X + s * c[1].X) + u * ((1 - s) * c[3].X + s * c[2].X));
                const s32 py = (s32)((1 - u) * ((1 - s) * c[0].Y + s * c[1].Y) + u * ((1 - s) * c[3].Y + s * c[2].Y));
                ASSERT_TRUE(px >= 0 && py >= 0 && px < W && py < H) << "cell (" << cx << ", " << cz << ") in the view";
                const u8 colour = floor[(size_t)(py * W + px)];
                if (a >= 6 && a <= 58) {
                    samples++;
                    grass_seen += grass(colour);
                }
                left = left || (a < 32 && steel(colour));
                right = right || (a > 32 && steel(colour));
            }
            rails += left && right;
        }
        cells++;
        EXPECT_EQ(grass_seen, 0) << "of " << samples << " points over cell (" << cx << ", " << cz << ") of the line";
        EXPECT_EQ(rails, 4) << "crossings of cell (" << cx << ", " << cz << ") that meet both rails";
    }
    EXPECT_EQ(cells, FX_MAP_TRACK_Z2 - FX_MAP_TRACK_Z1);
}

// The whole picture, looked at when it was made: brick, concrete and
// windowed walls upright with their marks at the top left, grey and tiled
// roofs, the brick block, streets and pavements on grass.
TEST_F(CityView, RestingViewPicture)
{
    const std::vector<u8> city = draw(true);
    EXPECT_TRUE(golden_matches("engine_sample_city", city.data(), W, H, W, golden_palette().data()));
}

} // namespace
