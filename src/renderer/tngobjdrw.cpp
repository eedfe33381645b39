// Thing drawing: the dispatch by Type and the builders of vehicles, rockets,
// buildings and the small effects.
#include "tngobjdrw.h"

#include "tngpersdrw.h"

#include "building.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engindrw.h"
#include "engine_records.h"
#include "enginlist.h"
#include "enginobjt.h"
#include "enginsprt.h"
#include "game.h"
#include "keyboard.h"
#include "lqlog.h"
#include "lvfiles_map.h"
#include "map.h"
#include "people.h"
#include "matrix.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"
#include "vehicle.h"
#include "view_input.h"
#include "enginshadw.h"
#include "enginbeam.h"
#include "effects.h"
#include "vehmech.h"

const ThingDrawHooks thing_draw_hooks_default = {check_mouse_overvehicle, is_gamekey_pressed, mech_unkn_func_03,
    person_shield_glow_brightness, person_is_in_a_train, draw_rot_object, draw_rot_object2, draw_object,
    build_glare, build_polygon_circle, enlist_draw_long_health_bar, draw_shadow_at_coords, draw_hud_frame_on_screen,
    draw_hud_frame_on_screen_unscaled_but_scale_pos};
ThingDrawHooks thing_draw_hooks = thing_draw_hooks_default;

const MasterGlare master_glare[MASTER_GLARE_ROWS] = {{0, 1}, {1, 2}, {3, 1}, {4, 2}, {6, 2}, {0, 0}, {8, 2},
    {10, 2}, {12, 4}, {16, 2}, {18, 1}, {19, 2}, {21, 4}, {25, 2}, {27, 2}, {0, 0}, {0, 0}, {0, 0}, {29, 2},
    {0, 0}, {0, 0}, {31, 1}, {32, 2}, {34, 2}, {36, 2}, {0, 0}, {0, 0}, {0, 0}, {38, 1}, {0, 0}, {0, 0}, {39, 2}};

const CarGlare car_glare[CAR_GLARE_POINTS] = {{0, 16, 336, 0}, {-96, -64, 400, 0}, {128, -64, 400, 0},
    {0, -96, 304, 0}, {-208, -32, -240, 0}, {208, -32, -240, 0}, {128, -144, 240, 0}, {-112, -144, 240, 0},
    {96, -32, 304, 0}, {-80, -32, 304, 0}, {96, -96, 528, 0}, {-80, -96, 528, 0}, {-128, -16, 288, 1},
    {144, -16, 288, 2}, {112, -112, -96, 2}, {-96, -112, -96, 1}, {-80, -368, 48, 1}, {96, -368, 48, 2},
    {-32, -64, 160, 0}, {112, -16, 304, 0}, {-96, -16, 304, 0}, {-96, -224, 224, 1}, {80, -224, 224, 2},
    {-96, -224, -288, 2}, {80, -224, -288, 1}, {-144, 0, 224, 1}, {176, 0, 224, 2}, {-112, -32, 448, 0},
    {144, -32, 448, 0}, {-224, -176, 576, 0}, {224, -176, 576, 0}, {0, 16, 336, 0}, {-96, -64, 400, 0},
    {128, -64, 400, 0}, {-160, -672, -688, 0}, {160, -672, -688, 0}, {-112, -32, 448, 0}, {144, -32, 448, 0},
    {0, -96, 304, 0}, {112, -16, 304, 0}, {-96, -16, 304, 0}};

// Model shadows: Width and Length are the whole rectangle under the model
// in map units (its corners lie at half of each from the middle, turned with
// the vehicle): twice the half sizes of the body it darkens and a margin of
// SHADOW_MARGIN round it, so that the shadow shows beside the body seen from
// above. The four bytes after them are read by the shadow quad's drawer: U1,
// V1 the top-left and U2, V2 the bottom-right texel of the rectangle of
// texture page 4 laid over the quad; the shadow mode darkens wherever a texel
// is not 0, and the glare blob there has none. Rows for the models the
// installed vehicles use: road cars 1 and 2 (half sizes 70 x 140), the flyer 3
// (90 x 200), the train carriages 4 and 5 (100 x 400), the tank 18 (110 x
// 160) and the mech 20 (190 x 190: its four feet stand 160 out from the
// middle on both axes); the others cast no shadow.
constexpr u16 SHADOW_MARGIN = 24;
constexpr ShadowTexture SHADOW_NONE = {0, 0, 0, 0, 0, 0};
constexpr ShadowTexture shadow_row(u16 half_w, u16 half_l)
{
    return {(u16)(2 * (half_w + SHADOW_MARGIN)), (u16)(2 * (half_l + SHADOW_MARGIN)), 96, 96, 127, 127};
}
const ShadowTexture shadowtexture[SHADOW_TEXTURE_ROWS] = {SHADOW_NONE, shadow_row(70, 140), shadow_row(70, 140),
    shadow_row(90, 200), shadow_row(100, 400), shadow_row(100, 400), SHADOW_NONE, SHADOW_NONE, SHADOW_NONE,
    SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE,
    SHADOW_NONE, shadow_row(110, 160), SHADOW_NONE, shadow_row(190, 190), SHADOW_NONE, SHADOW_NONE, SHADOW_NONE,
    SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE,
    SHADOW_NONE, SHADOW_NONE, SHADOW_NONE, SHADOW_NONE};

EighthHeight (*get_flat_surface_height_below_point_cb)(const ShadowPoint *p_point);

namespace {

constexpr s16 DRAW_THING_OUT_OF_POOLS = -9999;
constexpr u32 VEH_FLAG_DESTROYED = 0x2;
constexpr u16 PICK_KIND_VEHICLE = 4;
constexpr u16 PICK_KIND_MGUN = 2;
constexpr u16 GKEY_HIDE_BUILDINGS = 28;
constexpr s32 MECH_DEPTH = 10;
constexpr s32 ROCKET_MATRIX_LAST_FREE = 98;
constexpr u32 SIMPLE_NUKE_FLASH = 0x10000000;

// Thing data comes from levels and saves: a bad matrix is skipped and the
// log gets the first few such lines, not one a frame.
constexpr s32 FAULT_LOG_LINES = 16;
s32 fault_lines;

TqBool matrix_in_use(const Thing *p_thing, const char *func)
{
    const u16 m = p_thing->U.UObject.MatrixIndex;
    if (m < next_local_mat && m < LOCAL_MATS_COUNT)
        return true;
    if (fault_lines < FAULT_LOG_LINES) {
        fault_lines++;
        LqErrorLog("KRVN: %s: %s %d (%u) out of range, not drawn\n", func, "Matrix of thing", (int)p_thing->SelfIndex,
            (unsigned)m);
    }
    return false;
}

// A local vector through a matrix, each component taken >> 15.
MatVec3 turn_half(const LocalMat &m, s32 x, s32 y, s32 z)
{
    const MatVec3 v{x, y, z};
    MatVec3 r;
    matrix_transform(&r, &m, &v);
    return MatVec3{r.X >> 15, r.Y >> 15, r.Z >> 15};
}

inline TqBool below_max_health(const Thing *p_thing)
{
    return (s32)p_thing->Health < (s32)(u16)p_thing->U.UVehicle.MaxHealth;
}

inline Player &local_player() { return players[local_player_no % PLAYERS_LIMIT]; }

}  // namespace

void thing_draw_reset_fault_marks()
{
    fault_lines = 0;
    thing_pers_reset_fault_marks();
}

// The ring countdown is kept in the vehicle's byte 87.
u8 vehicle_ring_countdown(const Thing *p_vehicle) { return p_vehicle->U.UVehicle.Unkn87; }
void vehicle_set_ring_countdown(Thing *p_vehicle, u8 count) { p_vehicle->U.UVehicle.Unkn87 = count; }

// Dispatch ---------------------------------------------------------------------------------------

namespace {

// A Thing of the pool: the builders of full things.
void draw_full_thing(Thing *p_thing)
{
    switch (p_thing->Type) {
    case TT_VEHICLE: build_vehicle(p_thing); break;
    case TT_PERSON:
    case TT_UNKN4: build_person(p_thing); break;
    case TT_ROCKET: build_rocket(p_thing); break;
    case TT_BUILDING: build_building(p_thing); break;
    case TT_LASER11: build_laser11(p_thing); break;
    case TT_LASER_GUIDED: build_laser_guided_piece(p_thing); break;
    case TT_MINE:
    case TT_GRENADE: build_grenade(p_thing); break;
    case TT_UNKN18: build_unkn18(p_thing); break;
    case TT_LASER_ELEC: build_laser_elec(p_thing); break;
    case TT_RAZOR_WIRE: build_razor_wire(p_thing); break;
    case TT_LASER29: build_laser29(p_thing); break;
    case TT_LASER38: build_laser38(p_thing); break;
    default: break;
    }
}

// A SimpleThing of the pool: the builders of simple things.
void draw_simple_thing(SimpleThing *p_sthing)
{
    switch (p_sthing->Type) {
    case TT_STATIC: build_static(p_sthing); break;
    case TT_SPARK: build_spark(p_sthing); break;
    case TT_SCALE_EFFECT: build_scale_effect(p_sthing); break;
    case TT_NUCLEAR_BOMB: build_nuclear_bomb(p_sthing); break;
    case TT_DROPPED_ITEM: build_dropped_item(p_sthing); break;
    case TT_ELECTR_STRAND: build_electricity_strand(p_sthing, 0); break;
    case TT_TIME_POD: build_time_pod(p_sthing); break;
    case TT_STASIS_POD: build_stasis_pod(p_sthing); break;
    case TT_SOUL: build_soul(p_sthing); break;
    case TT_BANG: draw_bang(p_sthing); break;
    case TT_FIRE: FIRE_draw_fire(p_sthing); break;
    default: break;
    }
}

}  // namespace

// A Type is drawn by the builder of the pool its kind lives in; a record of
// the other pool with that Type draws nothing.
s16 draw_thing_object(s16 tng_idx)
{
    if (tng_idx > 0 && tng_idx < THINGS_LIMIT && things != nullptr) {
        Thing *p_thing = thing_at(tng_idx);
        const s16 next = p_thing->MapwhoNext;
        draw_full_thing(p_thing);
        return next;
    }
    if (tng_idx < 0 && tng_idx >= -STHINGS_LIMIT && sthings != nullptr) {
        SimpleThing *p_sthing = sthing_at(tng_idx);
        const s16 next = p_sthing->MapwhoNext;
        draw_simple_thing(p_sthing);
        return next;
    }
    return DRAW_THING_OUT_OF_POOLS;
}

// Vehicles ---------------------------------------------------------------------------------------

namespace {

// The mech's parts are drawn one by one through the rotated-object drawer;
// while they are, the drawer is wrapped so that the deepest part is known.
s32 (*mech_part_drawer)(s32 x, EighthHeight y, s32 z, u16 object, Thing *p_thing);
s32 mech_parts_depth;

s32 draw_mech_part_noting_depth(s32 x, EighthHeight y, s32 z, u16 object, Thing *p_thing)
{
    const s32 depth = mech_part_drawer(x, y, z, object, p_thing);
    if (depth > mech_parts_depth)
        mech_parts_depth = depth;
    return depth;
}

// Draws the mech's parts; returns the depth of its deepest part, 0 when none
// was drawn.
s32 draw_mech_parts(Thing *p_mech)
{
    mech_parts_depth = 0;
    mech_part_drawer = thing_draw_hooks.draw_rot_object;
    thing_draw_hooks.draw_rot_object = draw_mech_part_noting_depth;
    thing_draw_hooks.mech_unkn_func_03(p_mech);
    thing_draw_hooks.draw_rot_object = mech_part_drawer;
    return mech_parts_depth;
}

}  // namespace

void build_vehicle(Thing *p_vehicle)
{
    const ThingDrawHooks &h = thing_draw_hooks;
    if (p_vehicle->SubType == SubTT_VEH_SHUTTLE_POD)
        return;
    if (local_player().TargetKind <= 3)
        h.check_mouse_overvehicle(p_vehicle, PICK_KIND_VEHICLE);
    s32 depth, shadow_depth;
    if (p_vehicle->SubType == SubTT_VEH_MECH) {
        shadow_depth = 0;
        if (!(p_vehicle->Flag & VEH_FLAG_DESTROYED))
            shadow_depth = draw_mech_parts(p_vehicle);
        depth = MECH_DEPTH;
        // The shadow lies behind the deepest part, as a vehicle's lies behind
        // its deepest face: at the mech's own near depth it would darken the
        // mech and whatever stands in front of it.
        if (shadow_depth <= 0)
            shadow_depth = depth;
    } else {
        depth = h.draw_rot_object((p_vehicle->X >> 8) - engn_xc, thing_map_height(p_vehicle), (p_vehicle->Z >> 8) - engn_zc,
            (u16)p_vehicle->U.UVehicle.Object, p_vehicle);
        shadow_depth = depth;
    }
    if (p_vehicle->SubType != SubTT_VEH_TRAIN)
        draw_vehicle_shadow(p_vehicle->SelfIndex, shadow_depth);
    if (below_max_health(p_vehicle))
        draw_vehicle_health(p_vehicle, depth);
    if (p_vehicle->U.UVehicle.Turret != 0 && p_vehicle->SubType == SubTT_VEH_TANK)
        process_child_object(p_vehicle);
    const s32 r = vehicle_ring_countdown(p_vehicle);
    if (r != 0) {
        s16 x, z;
        EighthHeight y;
        get_thing_position_mapcoords(&x, &y, &z, p_vehicle->SelfIndex);
        h.build_polygon_circle(x, eighths_to_alt(y) + AltHeight(10), z, 3 * r + 15, 30, 15, 0, colour_lookup[4], 16,
            (s16)(((6 - r) & 15) << 4));
    }
    do_car_glare(p_vehicle);
}

void do_car_glare(Thing *p_vehicle)
{
    const u16 model = p_vehicle->StartFrame;
    if (model >= MASTER_GLARE_ROWS)
        return;
    const MasterGlare &g = master_glare[model];
    if (g.Count == 0 || !matrix_in_use(p_vehicle, "do_car_glare"))
        return;
    const LocalMat &m = local_mats[p_vehicle->U.UVehicle.MatrixIndex];
    for (s32 i = g.First; i < g.First + g.Count && i < CAR_GLARE_POINTS; i++) {
        const CarGlare &p = car_glare[i];
        const MatVec3 r = turn_half(m, 2 * p.X, -2 * p.Y, -2 * p.Z);
        thing_draw_hooks.build_glare((p_vehicle->X >> 8) + r.X, thing_map_height(p_vehicle) + EighthHeight(r.Y),
            (p_vehicle->Z >> 8) + r.Z,
            48);
    }
}

void process_child_object(Thing *p_vehicle)
{
    const s16 child = p_vehicle->U.UVehicle.Turret;
    Thing *p_child = thing_in_pool(child);
    if (p_child == nullptr)
        return;
    // The turret's offset turns with the vehicle's matrix; the turret is
    // drawn through its own.
    if (!matrix_in_use(p_vehicle, "process_child_object") || !matrix_in_use(p_child, "process_child_object"))
        return;
    const MatVec3 r = turn_half(local_mats[p_vehicle->U.UVehicle.MatrixIndex], p_child->X >> 8, thing_fine_y(p_child).raw() >> 4,
        p_child->Z >> 8);
    s16 x, z;
    EighthHeight y;
    get_thing_position_mapcoords(&x, &y, &z, p_vehicle->SelfIndex);
    thing_draw_hooks.draw_rot_object(x + r.X - engn_xc, y + EighthHeight(r.Y), z + r.Z - engn_zc, (u16)p_child->U.UVehicle.Object,
        p_child);
}

EighthHeight get_flat_surface_height_at_ground_callback(const ShadowPoint *p_point)
{
    return fine_to_eighths(alt_at_point((s16)(p_point->X + engn_xc), (s16)(p_point->Z + engn_zc)));
}

EighthHeight get_flat_surface_height_below_real_pos_callback(const ShadowPoint *p_point)
{
    // The corner still holds the vehicle's height in altitude units; the
    // surface found is given in eighths, as the ground callback gives it.
    return fine8_to_eighths(alt_at_point_under_height((s16)(p_point->X + engn_xc), (s16)(p_point->Z + engn_zc),
        alt_to_fine(AltHeight(p_point->Y))));
}

void get_object_shadow_bound_points_xz(ShadowPoint *p_corners, const ShadowPoint *p_pos,
    const ShadowTexture *p_shtextr, const LocalMat *p_mat)
{
    const s32 w = p_shtextr->Width, l = p_shtextr->Length;
    const s32 local[4][2] = {{-w, -l}, {w, -l}, {w, l}, {-w, l}};
    for (int i = 0; i < 4; i++) {
        const MatVec3 r = turn_half(*p_mat, local[i][0], 0, local[i][1]);
        p_corners[i].X = p_pos->X + r.X - engn_xc;
        p_corners[i].Z = p_pos->Z + r.Z - engn_zc;
    }
}

void get_object_shadow_bound_points_y(ShadowPoint *p_corners, const ShadowPoint *p_pos)
{
    for (int i = 0; i < 4; i++) {
        p_corners[i].Y = p_pos->Y;
        if (get_flat_surface_height_below_point_cb != nullptr)
            p_corners[i].Y = get_flat_surface_height_below_point_cb(&p_corners[i]).raw();
    }
}

s32 draw_object_model_shadow(const ShadowPoint *p_pos, u16 model, u16 matrix, s32 depth, TqBool road_car)
{
    get_flat_surface_height_below_point_cb = road_car ? get_flat_surface_height_below_real_pos_callback
                                                      : get_flat_surface_height_at_ground_callback;
    // Models past the table cast no shadow.
    if (model >= SHADOW_TEXTURE_ROWS)
        return 0;
    const ShadowTexture *p_row = &shadowtexture[model];
    if (p_row->Width == 0)
        return 0;
    // The quad takes a texture entry of this frame: none left, no shadow.
    if (game_textures == nullptr || tnext_floor_texture >= game_textures_limit ||
        (tnext_floor_texture == 0 && next_floor_texture >= game_textures_limit))
        return 0;
    ShadowPoint corners[4];
    get_object_shadow_bound_points_xz(corners, p_pos, p_row, &local_mats[matrix]);
    get_object_shadow_bound_points_y(corners, p_pos);
    return thing_draw_hooks.draw_shadow_at_coords(&corners[0], &corners[1], &corners[2], &corners[3], p_row, depth);
}

s32 draw_vehicle_shadow(s16 tng_idx, s32 depth)
{
    Thing *p_vehicle = thing_in_pool(tng_idx);
    if (p_vehicle == nullptr)
        return 0;
    if (!matrix_in_use(p_vehicle, "draw_vehicle_shadow"))
        return 0;
    const ShadowPoint pos{p_vehicle->X >> 8, thing_fine_y(p_vehicle).raw() >> 8, p_vehicle->Z >> 8};
    return draw_object_model_shadow(&pos, p_vehicle->StartFrame, p_vehicle->U.UVehicle.MatrixIndex, depth,
        p_vehicle->SubType == SubTT_VEH_GROUND);
}

void draw_vehicle_health(Thing *p_thing, s32 depth)
{
    u8 c1 = 15, c2 = 19;
    if (ingame.PanelPermutation == -3)
        c1 = 33, c2 = 42;
    thing_draw_hooks.enlist_draw_long_health_bar(p_thing->X >> 8, fine_to_eighths(thing_fine_y(p_thing)), p_thing->Z >> 8,
        -2 * p_thing->Radius, depth, (u16)p_thing->Health, (u16)p_thing->U.UVehicle.MaxHealth, p_thing->SelfIndex, c1,
        c2);
}

// Rockets ----------------------------------------------------------------------------------------

void build_rocket(Thing *p_rocket)
{
    s16 x, z;
    EighthHeight y;
    get_thing_position_mapcoords(&x, &y, &z, p_rocket->SelfIndex);
    thing_draw_hooks.build_glare(x, y, z, 64);
    // A borrowed matrix past the ones in use; with none free the rocket
    // shows only its glow (taking matrix 0 would turn a live vehicle).
    if (next_local_mat > ROCKET_MATRIX_LAST_FREE) {
        LqWarnLog("KRVN: %s: Rocket cannot get temp matrix, next_local_mat=%d\n", __func__, (int)next_local_mat);
        return;
    }
    const u16 matx = (u16)(next_local_mat + 1);
    p_rocket->U.UObject.MatrixIndex = matx;
    LocalMat &m = local_mats[matx];
    m.R[0][2] = -p_rocket->VX * 64;
    m.R[1][2] = -p_rocket->VY * 512;
    m.R[2][2] = -p_rocket->VZ * 64;
    m.R[0][1] = 0;
    m.R[1][1] = 0x4000;
    m.R[2][1] = 0;
    const MatVec3 up{m.R[0][1], m.R[1][1], m.R[2][1]}, fwd{m.R[0][2], m.R[1][2], m.R[2][2]};
    MatVec3 side;
    vec_cross_prod(&side, &up, &fwd);
    m.R[0][0] = side.X >> 14;
    m.R[1][0] = side.Y >> 14;
    m.R[2][0] = side.Z >> 14;
    object_vec_normalisation(&m, 0);
    if (ingame.RocketObjectsDrawn >= ROCKET_OBJECTS_PER_FRAME) {
        LqWarnLog("KRVN: %s: Rockets limit exceeded, next=%d\n", __func__, (int)ingame.RocketObjectsDrawn);
        return;
    }
    const u16 object = ingame.RocketObjects[ingame.RocketObjectsDrawn];
    ingame.RocketObjectsDrawn++;
    thing_draw_hooks.draw_rot_object(x + (p_rocket->VX >> 1) - engn_xc, y + EighthHeight(30), z + (p_rocket->VZ >> 1) - engn_zc,
        object, p_rocket);
}

// Buildings --------------------------------------------------------------------------------------

void build_building(Thing *p_bldng)
{
    const ThingDrawHooks &h = thing_draw_hooks;
    if (ingame.DisplayMode == DpM_ENGINEPLY && h.is_gamekey_pressed(GKEY_HIDE_BUILDINGS))
        return;
    const s16 idx = p_bldng->SelfIndex;
    if (thing_last_drawn(idx) == drawturn)
        return;
    thing_set_last_drawn(idx, drawturn);
    if (p_bldng->SubType == SubTT_BLD_BILLBOARD) {
        ingame.BillboardBuilding = idx;
        ingame.Flags |= GamF_BillboardsDrawn;
    }
    // A mounted gun keeps its height x8 like every moving thing; a rotor's is
    // kept in plain fine units.
    const s32 x = (p_bldng->X >> 8) - engn_xc, z = (p_bldng->Z >> 8) - engn_zc;
    const EighthHeight y = thing_map_height(p_bldng);
    if (p_bldng->SubType == SubTT_BLD_ROTOR) {
        h.draw_rot_object2(x, y, z, (u16)p_bldng->U.UObject.Object, p_bldng);
        return;
    }
    if (p_bldng->SubType == SubTT_BLD_MGUN) {
        if (local_player().TargetKind <= 1)
            h.check_mouse_overvehicle(p_bldng, PICK_KIND_MGUN);
        if (!matrix_in_use(p_bldng, "build_building"))
            return;
        const s32 depth = h.draw_rot_object2(x, y, z, (u16)p_bldng->U.UObject.Object, p_bldng);
        if ((s32)p_bldng->Health < (s32)(u16)p_bldng->U.UObject.MaxHealth)
            draw_vehicle_health(p_bldng, depth);
        return;
    }
    for (s32 i = 0; i < p_bldng->U.UObject.NumbObjects; i++)
        h.draw_object((u16)(p_bldng->U.UObject.Object + i));
}

// Small builders ---------------------------------------------------------------------------------

// A spark's trail point: the three words after its velocity in the tail.
void build_spark(SimpleThing *p_sthing)
{
    const TngUEffect &e = p_sthing->U.UEffect;
    enlist_draw_mapwho_vect_len((p_sthing->X >> 8) - engn_xc, fine_to_alt(thing_fine_y(p_sthing)),
        (p_sthing->Z >> 8) - engn_zc, e.AX - engn_xc, spark_trail_alt(p_sthing), e.AZ - engn_zc, 8,
        (u8)p_sthing->Scale);
}

void build_scale_effect(SimpleThing *p_sthing)
{
    enlist_draw_frame_graphic_scale((p_sthing->X >> 8) - engn_xc, fine_to_alt(thing_fine_y(p_sthing)),
        (p_sthing->Z >> 8) - engn_zc,
        p_sthing->Frame, p_sthing->Radius, 32, p_sthing->Scale, p_sthing->SelfIndex);
}

void build_nuclear_bomb(SimpleThing *p_sthing)
{
    if (p_sthing->Radius <= 0 || !(p_sthing->Flag & SIMPLE_NUKE_FLASH))
        return;
    thing_draw_hooks.build_polygon_circle(p_sthing->X >> 8, fine_to_alt(thing_fine_y(p_sthing)), p_sthing->Z >> 8,
        p_sthing->Radius, 20,
        15, 0, colour_lookup[1], 32, 96);
}

void build_soul(SimpleThing *p_sthing)
{
    thing_draw_hooks.build_glare(p_sthing->X >> 8, fine_to_eighths(thing_fine_y(p_sthing)), p_sthing->Z >> 8, 32);
}
