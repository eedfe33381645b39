// Heights carry their unit in their type: a height of one unit handed to a
// function that takes another does not compile, nor does a bare integer. The
// static_asserts below fail the build of this test if a typed function loses
// its unit; the runtime cases check the conversions against the stored
// scales.
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "building.h"
#include "bang.h"
#include "collision.h"
#include "command.h"
#include "control.h"
#include "enginlght.h"
#include "camera_height.h"
#include "enginbeam.h"
#include "engine_records.h"
#include "enginface.h"
#include "enginfacq.h"
#include "enginlist.h"
#include "enginobjt.h"
#include "hud_camera.h"
#include "hud_target.h"
#include "scandraw.h"
#include "thing_debug.h"
#include "pathfind.h"
#include "fire.h"
#include "person_move.h"
#include "people_shoot.h"
#include "sound.h"
#include "statics.h"
#include "strand.h"
#include "people.h"
#include "people_danger.h"
#include "people_command.h"
#include "people_sight.h"
#include "explode.h"
#include "weapon_fire.h"
#include "weapon_launch.h"
#include "thing_process.h"
#include "heights.h"
#include "lvtrains.h"
#include "map.h"
#include "mapgen.h"
#include "pods.h"
#include "search.h"
#include "thing.h"
#include "vehground.h"
#include "vehicle.h"
#include "vehmech.h"

namespace {

template <class F, class... A>
constexpr bool takes = std::is_invocable_v<F, A...>;

// No integer becomes a height by itself, and no unit becomes another.
static_assert(!std::is_convertible_v<s32, FineHeight>);
static_assert(!std::is_convertible_v<s16, AltHeight>);
static_assert(!std::is_convertible_v<FineHeight, s32>);
static_assert(!std::is_convertible_v<FineHeight, AltHeight>);
static_assert(!std::is_convertible_v<AltHeight, EighthHeight>);
static_assert(!std::is_convertible_v<EighthHeight, FineHeight>);
static_assert(!std::is_convertible_v<Fine8Height, FineHeight>);
static_assert(!std::is_constructible_v<AltHeight, FineHeight>);
static_assert(!std::is_constructible_v<FineHeight, EighthHeight>);
// Heights of two units neither add nor compare.
template <class A, class B>
concept adds = requires(A a, B b) { a + b; };
template <class A, class B>
concept compares = requires(A a, B b) { a < b; };
static_assert(adds<FineHeight, FineHeight> && !adds<FineHeight, AltHeight> && !adds<FineHeight, s32>);
static_assert(compares<AltHeight, AltHeight> && !compares<AltHeight, EighthHeight> && !compares<AltHeight, s32>);

// A thing's stored height is no integer: its `Y` is neither read, written,
// added to nor compared as one; only the accessors, each in its unit, reach
// it. A record with a plain integer height (`PlainY`) shows the checks can
// hold.
struct PlainY {
    s32 Y;
};
template <class T>
concept y_shifts = requires(T t) { t.Y >> 8; };
template <class T>
concept y_becomes_int = requires(T t) { static_cast<s32>(t.Y); };
template <class T>
concept y_set_from_int = requires(T t) { t.Y = 5; };
template <class T>
concept y_added_to = requires(T t) { t.Y += 256; };
template <class T>
concept y_adds = requires(T t) { t.Y + 1; };
template <class T>
concept y_compares = requires(T a, T b) { a.Y < b.Y; a.Y == b.Y; };
static_assert(y_shifts<PlainY> && y_becomes_int<PlainY> && y_set_from_int<PlainY> && y_added_to<PlainY>
    && y_adds<PlainY> && y_compares<PlainY>);
static_assert(!y_shifts<Thing> && !y_becomes_int<Thing> && !y_set_from_int<Thing> && !y_added_to<Thing>
    && !y_adds<Thing> && !y_compares<Thing>);
static_assert(!y_shifts<SimpleThing> && !y_becomes_int<SimpleThing> && !y_set_from_int<SimpleThing>
    && !y_added_to<SimpleThing> && !y_adds<SimpleThing> && !y_compares<SimpleThing>);
static_assert(!std::is_convertible_v<decltype(Thing::Y), s32> && !std::is_constructible_v<decltype(Thing::Y), s32>);
// An object's height word likewise.
struct PlainOffsetY {
    s16 OffsetY;
};
template <class T>
concept offset_y_shifts = requires(T o) { o.OffsetY >> 5; };
template <class T>
concept offset_y_set_from_int = requires(T o) { o.OffsetY = 5; };
static_assert(offset_y_shifts<PlainOffsetY> && offset_y_set_from_int<PlainOffsetY>);
static_assert(!offset_y_shifts<Object> && !offset_y_set_from_int<Object>
    && !std::is_convertible_v<decltype(Object::OffsetY), s16>);
// The records stay plain data of their stored size.
static_assert(std::is_trivially_copyable_v<Thing> && std::is_standard_layout_v<Thing> && sizeof(Thing) == 168);
static_assert(std::is_trivially_copyable_v<SimpleThing> && sizeof(SimpleThing) == 60);
static_assert(std::is_trivially_copyable_v<Object> && sizeof(Object) == 36);
// Each accessor gives and takes its own unit only.
static_assert(std::is_same_v<decltype(thing_fine_y(std::declval<const Thing *>())), FineHeight>);
static_assert(std::is_same_v<decltype(building_fine8_y(std::declval<const Thing *>())), Fine8Height>);
static_assert(std::is_same_v<decltype(vehicle_fine8_y(std::declval<const Thing *>())), Fine8Height>);
static_assert(std::is_same_v<decltype(thing_height_fine(std::declval<const Thing *>())), FineHeight>);
static_assert(std::is_same_v<decltype(object_height_base(std::declval<const Object &>())), EighthHeight>);
template <class H>
concept sets_fine_y = requires(Thing *p, H h) { set_thing_fine_y(p, h); };
template <class H>
concept sets_building_y = requires(Thing *p, H h) { set_building_fine8_y(p, h); };
template <class H>
concept sets_height_base = requires(Object &o, H h) { set_object_height_base(o, h); };
static_assert(sets_fine_y<FineHeight> && !sets_fine_y<Fine8Height> && !sets_fine_y<EighthHeight> && !sets_fine_y<s32>);
static_assert(sets_building_y<Fine8Height> && !sets_building_y<FineHeight> && !sets_building_y<s32>);
static_assert(sets_height_base<EighthHeight> && !sets_height_base<FineHeight> && !sets_height_base<s16>);

// The solid tests and the tracers take altitude units.
static_assert(takes<decltype(&check_col_collision), s32, AltHeight, s32>);
static_assert(!takes<decltype(&check_col_collision), s32, FineHeight, s32>);
static_assert(!takes<decltype(&check_col_collision), s32, EighthHeight, s32>);
static_assert(!takes<decltype(&check_col_collision), s32, s32, s32>);
static_assert(takes<decltype(&bul_path_end), s32, AltHeight, s32, s32 *, AltHeight *, s32 *, u16, Thing *, u8 *>);
static_assert(!takes<decltype(&bul_path_end), s32, AltHeight, s32, s32 *, s32 *, s32 *, u16, Thing *, u8 *>);
// A thing's fine Y is what the shot search takes; its map height is not.
static_assert(takes<decltype(&check_for_radius_hit_person), s32, FineHeight, s32, s32, Thing *, TqBool, s32>);
static_assert(!takes<decltype(&check_for_radius_hit_person), s32, EighthHeight, s32, s32, Thing *, TqBool, s32>);
static_assert(!takes<decltype(&check_for_radius_hit_person), s32, s32, s32, s32, Thing *, TqBool, s32>);
// The ceiling under which the column is searched is a fine height; a map
// height (eighths) or the column's own eightfold scale is refused.
static_assert(takes<decltype(&alt_at_point_under_height), s16, s16, FineHeight>);
static_assert(!takes<decltype(&alt_at_point_under_height), s16, s16, EighthHeight>);
static_assert(!takes<decltype(&alt_at_point_under_height), s16, s16, Fine8Height>);
// The slope limit is in eighths: a fine Y is refused.
static_assert(takes<decltype(&count_tiles_around_steeper_than), s16, s16, EighthHeight>);
static_assert(!takes<decltype(&count_tiles_around_steeper_than), s16, s16, FineHeight>);
// What the accessors and the ground give.
static_assert(std::is_same_v<decltype(alt_at_point(0, 0)), FineHeight>);
static_assert(std::is_same_v<decltype(thing_map_height(nullptr)), EighthHeight>);
static_assert(std::is_same_v<decltype(thing_fine_y((const Thing *)nullptr)), FineHeight>);
static_assert(std::is_same_v<decltype(building_fine8_y(nullptr)), Fine8Height>);
static_assert(std::is_same_v<decltype(cell_alt(nullptr)), AltHeight>);
// The item and bomb creators place at altitude units, a static at its fine Y.
static_assert(takes<decltype(&create_item), s32, AltHeight, s32, u16, u16>);
static_assert(!takes<decltype(&create_item), s32, FineHeight, s32, u16, u16>);
static_assert(takes<decltype(&add_static), s32, FineHeight, s32, u32, s32>);
static_assert(!takes<decltype(&add_static), s32, AltHeight, s32, u32, s32>);

// Lights stand at heights in eighths, as the level's lamps: a thing's fine Y
// is refused, its map height taken.
static_assert(takes<decltype(&apply_full_light), s16, EighthHeight, s16, s16, s16>);
static_assert(!takes<decltype(&apply_full_light), s16, FineHeight, s16, s16, s16>);
static_assert(!takes<decltype(&apply_full_light), s16, AltHeight, s16, s16, s16>);
static_assert(!takes<decltype(&quick_light_unkn_func_05), s16, FineHeight, s16, s16>);
static_assert(takes<decltype(&create_temp_light), s32, FineHeight, s32, s16, s16, s16>);
static_assert(!takes<decltype(&create_temp_light), s32, EighthHeight, s32, s16, s16, s16>);
// The people-near test of the doors takes fine units: a map height (eighths)
// or the altitude units of a collision vector's end are refused.
static_assert(takes<decltype(&check_for_people), s32, FineHeight, s32, s32>);
static_assert(!takes<decltype(&check_for_people), s32, EighthHeight, s32, s32>);
static_assert(!takes<decltype(&check_for_people), s32, AltHeight, s32, s32>);
// Bangs in fine units, shockwaves, scale and sound effects in altitude units,
// fires in eighths.
static_assert(takes<decltype(&bang_new4), s32, FineHeight, s32, s32>);
static_assert(!takes<decltype(&bang_new4), s32, AltHeight, s32, s32>);
static_assert(takes<decltype(&do_shockwave), s32, AltHeight, s32, s32, s32, Thing *>);
static_assert(!takes<decltype(&do_shockwave), s32, FineHeight, s32, s32, s32, Thing *>);
static_assert(takes<decltype(&create_scale_effect), s32, AltHeight, s32, u16, s32>);
static_assert(!takes<decltype(&create_scale_effect), s32, EighthHeight, s32, u16, s32>);
static_assert(takes<decltype(&create_sound_effect), s32, AltHeight, s32, u16, s32, s32>);
static_assert(!takes<decltype(&create_sound_effect), s32, EighthHeight, s32, u16, s32, s32>);
static_assert(takes<decltype(&FIRE_new), s32, EighthHeight, s32, u8>);
static_assert(takes<decltype(&create_stasis_pod), s32, AltHeight, s32, s32, Thing *>);
static_assert(!takes<decltype(&create_stasis_pod), s32, FineHeight, s32, s32, Thing *>);
static_assert(!takes<decltype(&FIRE_new), s32, FineHeight, s32, u8>);

// Objects are drawn, and the pointer's ground square projected, at a world
// height in eighths.
static_assert(takes<decltype(&draw_rot_object), s32, EighthHeight, s32, u16, Thing *>);
static_assert(!takes<decltype(&draw_rot_object), s32, FineHeight, s32, u16, Thing *>);
static_assert(!takes<decltype(&draw_rot_object), s32, s32, s32, u16, Thing *>);
static_assert(takes<decltype(&func_702c0), s32, EighthHeight, s32, s32, s32, u8>);
static_assert(takes<decltype(&build_glare), s32, EighthHeight, s32, s32>);
static_assert(!takes<decltype(&build_glare), s32, AltHeight, s32, s32>);
static_assert(!takes<decltype(&func_702c0), s32, FineHeight, s32, s32, s32, u8>);

// Vehicles: a flyer's cruising height and its `Y` inside a flying turn are
// eightfold fine units; the collision tests take the vehicle's height in fine
// units, so a flyer's raw eightfold `Y` or a map height is refused.
static_assert(std::is_same_v<decltype(flying_alt(nullptr)), Fine8Height>);
static_assert(std::is_same_v<decltype(vehicle_fine8_y(nullptr)), Fine8Height>);
static_assert(std::is_same_v<decltype(vehicle_fine_y(nullptr)), FineHeight>);
static_assert(std::is_same_v<decltype(scan_max_height_ahead(nullptr)), FineHeight>);
static_assert(takes<decltype(&check_vehicle_col_with_pers), Thing *, Thing *, s32, FineHeight, s32>);
static_assert(!takes<decltype(&check_vehicle_col_with_pers), Thing *, Thing *, s32, Fine8Height, s32>);
static_assert(!takes<decltype(&check_vehicle_col_with_pers), Thing *, Thing *, s32, EighthHeight, s32>);
static_assert(!takes<decltype(&check_vehicle_col_with_veh), Thing *, Thing *, s32, Fine8Height, s32>);
static_assert(!takes<decltype(&vehicle_check_collide_with_area), Thing *, s32, s32, s32, s32, u16>);
static_assert(takes<decltype(&vehicle_check_collide_with_area), Thing *, s32, FineHeight, s32, s32, u16>);
// A traffic node's height is in altitude units; a mech part keeps eighths.
static_assert(std::is_same_v<decltype(tnode_alt_y(nullptr)), AltHeight>);
static_assert(takes<decltype(&init_unkn1thing), const LocalMat *, s32, EighthHeight, s32, u16, u16, u16, u16>);
static_assert(!takes<decltype(&init_unkn1thing), const LocalMat *, s32, FineHeight, s32, u16, u16, u16, u16>);

// A shot at a ground point takes its height in altitude units; a shot at a
// face point takes the face, which is no height. An order's and a command's
// `Y` read as heights are altitude units.
static_assert(takes<decltype(&thing_shoot_at_point), Thing *, s32, AltHeight, s32, u32>);
static_assert(!takes<decltype(&thing_shoot_at_point), Thing *, s32, s32, s32, u32>);
static_assert(!takes<decltype(&thing_shoot_at_point), Thing *, s32, FineHeight, s32, u32>);
static_assert(!takes<decltype(&thing_shoot_at_point), Thing *, s32, EighthHeight, s32, u32>);
static_assert(!takes<decltype(&thing_shoot_at_face_point), Thing *, s32, AltHeight, s32, u32>);
static_assert(std::is_same_v<decltype(packet_action_alt_y(nullptr)), AltHeight>);
static_assert(std::is_same_v<decltype(command_point_alt_y(nullptr)), AltHeight>);

// A building is made at its eightfold fine height.
static_assert(takes<decltype(&create_unkn_building_subtp27), s32, s32, u16, Fine8Height>);
static_assert(!takes<decltype(&create_unkn_building_subtp27), s32, s32, u16, FineHeight>);

// The map's collision data is made at object heights in eighths: a fine Y
// or a cell's altitude is refused.
static_assert(takes<decltype(&new_col_vect), s32, EighthHeight, s32, s32, EighthHeight, s32, s16>);
static_assert(!takes<decltype(&new_col_vect), s32, AltHeight, s32, s32, AltHeight, s32, s16>);
static_assert(!takes<decltype(&update_mapel_collision_columns_around_face), s32, FineHeight, s32, s16, u8>);
static_assert(!takes<decltype(&thin_wall_around_face4), s32, s32, s32, s16, s32, s32>);

// Sprites, plain lines, lasers and beams stand at map heights (altitude
// units); bars, poles and texts at heights in eighths; the nuclear flash at
// the eighths of the object points it lights. The camera's height is taken
// off a height in eighths, once.
static_assert(takes<decltype(&enlist_draw_frame_graphic), s32, AltHeight, s32, u16, s32, u8, s32, s16>);
static_assert(!takes<decltype(&enlist_draw_frame_graphic), s32, EighthHeight, s32, u16, s32, u8, s32, s16>);
static_assert(!takes<decltype(&enlist_draw_mapwho_vect), s32, FineHeight, s32, s32, FineHeight, s32, u8>);
static_assert(takes<decltype(&build_laser), s32, AltHeight, s32, s32, AltHeight, s32, s32, Thing *, u8>);
static_assert(!takes<decltype(&build_laser), s32, FineHeight, s32, s32, AltHeight, s32, s32, Thing *, u8>);
static_assert(!takes<decltype(&build_polygon_circle), s32, EighthHeight, s32, s32, s32, s32, s32, u8, s16, s16>);
static_assert(!takes<decltype(&enlist_draw_long_health_bar), s32, FineHeight, s32, s32, s32, u16, u16, s32, u8,
    u8>);
static_assert(takes<decltype(&set_nuclear_shade_point), s32, EighthHeight, s32>);
static_assert(!takes<decltype(&set_nuclear_shade_point), s32, AltHeight, s32>);
static_assert(!takes<decltype(&draw_text_transformed_col), s32, AltHeight, s32, const char *, u8>);
static_assert(std::is_same_v<decltype(get_height_on_face(0, 0, 0)), FineHeight>);
static_assert(takes<decltype(&eighths_from_camera), EighthHeight>);
static_assert(!takes<decltype(&eighths_from_camera), AltHeight>);
static_assert(std::is_same_v<decltype(camera_alt()), AltHeight>);

// Sparks and gunfire alerts stand at map heights; a strand at heights in
// eighths, which the electricity mine and the electric beam's wall hit hand
// it from map heights; a mech's rocket leaves from a launch point in eighths.
static_assert(takes<decltype(&init_sparks), s32, AltHeight, s32, s32, s32, TqBool>);
static_assert(!takes<decltype(&init_sparks), s32, FineHeight, s32, s32, s32, TqBool>);
static_assert(!takes<decltype(&alert_peeps), s32, FineHeight, s32, Thing *>);
static_assert(takes<decltype(&create_electric_strand), s32, EighthHeight, s32, s32, EighthHeight, s32, s32>);
static_assert(!takes<decltype(&create_electric_strand), s32, AltHeight, s32, s32, AltHeight, s32, s32>);
static_assert(takes<decltype(&init_electricity_bomb), s32, AltHeight, s32, s16>);
static_assert(!takes<decltype(&init_electricity_bomb), s32, EighthHeight, s32, s16>);
static_assert(!takes<decltype(&elec_hit_building), s32, EighthHeight, s32, s16>);
static_assert(takes<decltype(&init_mech_rocket), Thing *, Thing *, s32, EighthHeight, s32>);
static_assert(!takes<decltype(&init_mech_rocket), Thing *, Thing *, s32, AltHeight, s32>);

// A beam's or razor wire's end, a rocket's target and a vehicle's aim point
// are set at map heights only.
static_assert(takes<decltype(&set_beam_end_alt), Thing *, AltHeight>);
static_assert(!takes<decltype(&set_beam_end_alt), Thing *, FineHeight>);
static_assert(!takes<decltype(&set_beam_end_alt), Thing *, s32>);
static_assert(takes<decltype(&set_shot_target_alt), Thing *, AltHeight>);
static_assert(!takes<decltype(&set_shot_target_alt), Thing *, s32>);
static_assert(takes<decltype(&set_vehicle_aim_alt), Thing *, AltHeight>);
static_assert(!takes<decltype(&set_vehicle_aim_alt), Thing *, EighthHeight>);

// A building collapses from a point in map units (its height in altitude
// units): a building's eighths are refused; a person is made at a map point.
static_assert(takes<decltype(&collapse_building), s32, AltHeight, s32, Thing *>);
static_assert(!takes<decltype(&collapse_building), s32, EighthHeight, s32, Thing *>);
static_assert(!takes<decltype(&do_explode), s32, FineHeight, s32>);
static_assert(takes<decltype(&new_sim_person), s32, AltHeight, s32, s32>);
static_assert(!takes<decltype(&new_sim_person), s32, s32, s32, s32>);

// A person moving bumps into things at its fine Y; the sight line crosses a
// collision vector at a map height (the vectors' own eighths are refused); a
// command's point has a map height (asserted with the shot orders above).
static_assert(takes<decltype(&check_for_other_people), s32, FineHeight, s32, Thing *>);
static_assert(!takes<decltype(&check_for_other_people), s32, AltHeight, s32, Thing *>);
static_assert(takes<decltype(&do_vect_colide), s32, s32, AltHeight, s32, s32, AltHeight, s32>);
static_assert(!takes<decltype(&do_vect_colide), s32, s32, EighthHeight, s32, s32, EighthHeight, s32>);
static_assert(!takes<decltype(&person_init_go_to_point), Thing *, s32, FineHeight, s32, s32, TqBool>);

// The camera moves to a map height; lines and brackets of the overlay stand
// at heights in eighths, the ground marks and pointers at map heights; the
// overlay's projection hook takes a world height in eighths.
static_assert(takes<decltype(&move_camera), s32, AltHeight, s32>);
static_assert(!takes<decltype(&move_camera), s32, EighthHeight, s32>);
static_assert(std::is_same_v<decltype(track_y(AltHeight(0))), AltHeight>);
static_assert(!takes<decltype(&track_y), FineHeight>);
static_assert(!takes<decltype(&func_6fd1c), s32, AltHeight, s32, s32, AltHeight, s32, u8>);
static_assert(takes<decltype(&draw_3d_map_corn_square), s32, EighthHeight, s32, s32, s32, u8>);
static_assert(!takes<decltype(&draw_3d_map_corn_square), s32, AltHeight, s32, s32, s32, u8>);
static_assert(takes<decltype(&draw_map_flat_circle), s32, AltHeight, s32, s32, u8>);
static_assert(!takes<decltype(&draw_map_flat_circle), s32, EighthHeight, s32, s32, u8>);
static_assert(!takes<decltype(&unkn_draw_transformed_point), s32, s32, s32, FineHeight, s32, u8>);
static_assert(!takes<decltype(&func_6fe80), s32, AltHeight, s32, s32, AltHeight, s32, u8>);
static_assert(!takes<PathLineFn, s32, AltHeight, s32, s32, AltHeight, s32, u8>);
static_assert(!takes<decltype(HudTargetHooks::project), s32, AltHeight, s32, TqBool, s32 *, s32 *>);
static_assert(!takes<decltype(HudTargetHooks::draw_corner_square), s32, AltHeight, s32, s32, s32, u8>);

}  // namespace

// One height in the four units: a thing standing on ground at altitude 64.
TEST(Heights, OneHeightInEveryUnit)
{
    struct Case {
        s32 alt, fine, eighths, fine8;
    } cases[] = {
        {64, 64 * 256, 512, 512 * 256},
        {0, 0, 0, 0},
        {-3, -768, -24, -24 * 256},
    };
    for (const Case &c : cases) {
        const FineHeight fine = alt_to_fine(AltHeight(c.alt));
        EXPECT_EQ(fine.raw(), c.fine);
        EXPECT_EQ(fine_to_eighths(fine).raw(), c.eighths);
        EXPECT_EQ(alt_to_eighths(AltHeight(c.alt)).raw(), c.eighths);
        EXPECT_EQ(fine_to_fine8(fine).raw(), c.fine8);
        EXPECT_EQ(eighths_to_fine8(EighthHeight(c.eighths)).raw(), c.fine8);
        EXPECT_EQ(fine8_to_eighths(Fine8Height(c.fine8)).raw(), c.eighths);
        EXPECT_EQ(fine8_to_fine(Fine8Height(c.fine8)).raw(), c.fine);
        EXPECT_EQ(eighths_to_alt(EighthHeight(c.eighths)).raw(), c.alt);
        EXPECT_EQ(fine_to_alt(fine).raw(), c.alt);
        EXPECT_EQ(eighths_to_fine(EighthHeight(c.eighths)).raw(), c.fine);
    }
    // Going down rounds towards minus infinity, as the stored heights were
    // always shifted.
    EXPECT_EQ(fine_to_alt(FineHeight(-1)).raw(), -1);
    EXPECT_EQ(fine_to_eighths(FineHeight(31)).raw(), 0);
    EXPECT_EQ(AltHeight(70000).wrapped16().raw(), 70000 - 65536);
}

// A thing's map height is its fine Y in eighths; a building's (not a
// mounted gun's) is its eightfold fine Y in eighths.
TEST(Heights, MapHeightOfAThingAndOfABuilding)
{
    Thing person{};
    person.Type = TT_PERSON;
    set_thing_fine_y(&person, alt_to_fine(AltHeight(64)));
    EXPECT_EQ(thing_map_height(&person), EighthHeight(512));
    Thing building{};
    building.Type = TT_BUILDING;
    set_building_fine8_y(&building, Fine8Height(512 * 256));
    EXPECT_EQ(building_fine8_y(&building), Fine8Height(512 * 256));
    EXPECT_EQ(thing_map_height(&building), EighthHeight(512));
    Thing gun = building;
    gun.SubType = SubTT_BLD_MGUN;
    set_thing_fine_y(&gun, FineHeight(512 * 32));
    EXPECT_EQ(thing_map_height(&gun), EighthHeight(512));
}

// A building and a person standing on the same raised ground have the same
// height through the kind-aware readers, though the building keeps its `Y`
// eightfold; a vehicle there inside its flying turn too.
TEST(Heights, BuildingAndPersonOnRaisedGroundShareTheirHeight)
{
    const AltHeight ground(64);
    Thing person{};
    person.Type = TT_PERSON;
    set_thing_fine_y(&person, alt_to_fine(ground));
    Thing building{};
    building.Type = TT_BUILDING;
    building.SubType = SubTT_BLD_STANDARD;
    set_building_fine8_y(&building, fine_to_fine8(alt_to_fine(ground)));
    Thing vehicle{};
    vehicle.Type = TT_VEHICLE;
    vehicle.SelfIndex = 5;
    set_thing_fine_y(&vehicle, alt_to_fine(ground));
    vehicle_enter_flight_unit(&vehicle);
    EXPECT_EQ(thing_height_fine(&building), alt_to_fine(ground));
    EXPECT_EQ(thing_height_fine(&person), alt_to_fine(ground));
    EXPECT_EQ(thing_height_fine(&vehicle), alt_to_fine(ground));
    EXPECT_EQ(thing_map_height(&building), thing_map_height(&person));
    EXPECT_EQ(thing_map_height(&person), alt_to_eighths(ground));
    // The stored bits differ eightfold: only the named accessors tell them.
    EXPECT_EQ(thing_y_stored(&building), 8 * thing_y_stored(&person));
    EXPECT_EQ(vehicle_fine8_y(&vehicle), building_fine8_y(&building));
    vehicle_leave_flight_unit(&vehicle);
    EXPECT_EQ(thing_fine_y(&vehicle), thing_fine_y(&person));
}
