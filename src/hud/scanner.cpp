// The scanner's state, its map bitmap, the objective and netscan signals with
// their rings and arcs, and its own input (the arrow-mode keys, the pointer
// over the box, a screen point as a map point). The drawing is scandraw.cpp.
#include "scanner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "building.h"
#include "control.h"
#include "engine_records.h"
#include "engintxtr.h"
#include "explode.h"
#include "game.h"
#include "hud.h"
#include "hud_input.h"
#include "keyboard.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "lvobjctv.h"
#include "map.h"
#include "memory_table.h"
#include "people.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"
#include "vehtraffic.h"
#include "scandraw.h"

u8 SCANNER_data[SCANNER_DATA_SIZE];
u8 SCANNER_colour[5];
u8 SCANNER_people_colours[SCANNER_PEOPLE_COLOURS];
// Points at the same row widths that SCANNER_set_screen_box fills, and mouse_move_over_scanner
// reads them through it. init_scanner aims it there again at each level start.
s32 *SCANNER_width = ingame.Scanner.Width;
s16 SCANNER_base_zoom_factor = 180;
s16 SCANNER_user_zoom_factor = 192;
u8 SCANNER_scale_dots = 1;

// Current ring positions, in the units of Thing X and Z (256 to a map unit). They hold absolute
// positions, so a ring keeps the centre it started from until its next restart, even if its blip
// has moved since.
ScannerRingPoint SCANNER_bbpoint[16][SCANNER_RING_POINTS];
// The step of each ring point per turn, before the shift by the blip's Speed.
// SCANNER_init_bbpoints must fill it before SCANNER_process_bbpoints runs, or the rings do not
// grow.
ScannerRingPoint SCANNER_bbpadds[SCANNER_RING_POINTS];
ScannerArcPoint SCANNER_arcpoint[4][SCANNER_ARC_POINTS];
s32 SCANNER_keep_arcs;
// Recounted by each SCANNER_process_arcpoints call. An arc started by signal_arc is therefore not
// counted until that next runs.
s32 SCANNER_arcs_running;
u16 signal_count;
// The game turn of the last add_signal_to_scanner call. The first call in a different turn empties
// the signal group list, so the groups of one turn gather there side by side.
s32 turn_last = SCANNER_TURN_NONE;
s32 scanner_arrow_mode = 1;
s32 scanner_next_key_no;
// Typed in this order anywhere in a mission, the letters of "VIGILVIGILUX"
// switch what the scanner's arrow shows. The sequence is read while the
// scanner is drawn, before the turn's game keys: it is made of keys that no
// default game key and no mission key reads, and it leaves each key it reads
// to the game (a rebound game key, a chat line). No key follows itself in
// the sequence, so that a key held down advances it once.
const u16 scanner_arrow_mode_code_keys[SCANNER_ARROW_KEYS_COUNT + 1] = {KC_V, KC_I, KC_G, KC_I, KC_L, KC_V, KC_I,
    KC_G, KC_I, KC_L, KC_U, KC_X, SCANNER_ARROW_KEYS_END};

namespace {

constexpr s32 SIDE = SCANNER_DATA_SIDE;
constexpr s32 TEXEL_SHIFT = 7;        // map units per texel: 128
constexpr s32 LIQUID_FADE_LEVEL = 10;
// The fade level of level ground, midway in the 0..63 range, so that slopes can move the shade
// either way.
constexpr s32 FLAT_FADE_LEVEL = 32;
constexpr s32 FADE_LEVEL_MAX = 63;
constexpr s32 BUILDING_CELLS = MAP_TILE_WIDTH - 1;  // the last row and column of cells hold none
// Caps the log lines between two SCANNER_fill_in calls. Without it a map with many bad textures
// could log a line for each cell.
constexpr s32 BAD_RECORD_LOG_LINES = 16;
// Angles run 2048 to the full circle, so 60 is about 10.5 degrees. With the step of 30, point 0
// lies at -60 and point 2 on the goal's direction.
constexpr s32 ARC_FAN_HALF = 60;      // the arc's fan, either side of the goal's direction
constexpr s32 ARC_FAN_STEP = 30;

s32 bad_record_lines;

void log_bad_record(const char *func, const char *what, s32 index, s32 value)
{
    if (bad_record_lines >= BAD_RECORD_LOG_LINES)
        return;
    bad_record_lines++;
    LqErrorLog("KRVN: %s: %s %d (%d) out of range, not drawn on the scanner\n", func, what, (int)index, (int)value);
}

// The display's own fade table wins when there is one; otherwise the pixmap's is used.
const u8 *fade_table() { return (lqDisplay.FadeTable != nullptr) ? lqDisplay.FadeTable : pixmap.fade_table; }
// The table holds 256 colours per level: level 32 and colour 5 read entry 8197. The level is not
// clamped here, so callers must keep it in range.
u8 fade(s32 level, u8 colour) { return fade_table()[level * 256 + colour]; }

inline s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// --- The ground.

// Bits of a cell's walk bits per quarter (bit 1 higher Z, bit 0 higher X):
// class 1 and class 2.
constexpr u16 QUARTER_CLASS1[4] = {0x40, 0x10, 0x01, 0x04};
constexpr u16 QUARTER_CLASS2[4] = {0x80, 0x20, 0x02, 0x08};

u8 class_of_bits(u16 bits, s32 z, s32 x)
{
    // The quarter comes from bit 7 of each coordinate, the half of the 256-unit cell it falls in.
    // For z = 384 and x = 128, (384 >> 6) & 2 is 2 and (128 >> 7) & 1 is 1, so q is 3. Class 1 is
    // tested first and wins when both bits are set.
    const s32 q = ((z >> 6) & 2) | ((x >> 7) & 1);
    if (bits & QUARTER_CLASS1[q])
        return 1;
    if (bits & QUARTER_CLASS2[q])
        return 2;
    return 0;
}

// A cell's walk bits; a texture outside the table is plain ground (logged a
// few times per bitmap, not once per cell).
u16 cell_walk_bits(s32 z, s32 x)
{
    if (game_my_big_map == nullptr || game_textures == nullptr || !map_coords_in_range(x, z))
        return 0;
    // The low 14 bits are the texture number; the upper two must be masked off before the range
    // check and lookup.
    const u16 texture = map_element(x >> 8, z >> 8)->Texture & 0x3FFF;
    if (texture >= game_textures_limit) {
        // The cell is logged as row * 128 + column: z = 768 and x = 512 give cell 3 * 128 + 2 =
        // 386.
        log_bad_record("SCANNER_fill_in_floor", "Floor texture of cell", ((z >> 8) << 7) | (x >> 8), texture);
        return 0;
    }
    return get_my_texture_bits(texture);
}

s32 alt_or_zero(s32 x, s32 z)
{
    if (game_my_big_map == nullptr)
        return 0;
    return alt_at_point((s16)x, (s16)z).raw();
}

// The ground colour with its slope shading for the texel (row, col), given
// the walk bits of its cell.
u8 floor_texel(s32 row, s32 col, u16 bits)
{
    const s16 x = (s16)(col << TEXEL_SHIFT), z = (s16)(row << TEXEL_SHIFT);
    const u8 colour = SCANNER_colour[class_of_bits(bits, z, x)];
    // Height differences across 256 map units, taken along Z and along X, are each scaled down by
    // 512 and added to the flat level. A rise of 1024 along Z and a drop of 512 along X give 2 - 1
    // + 32 = 33.
    s32 level = ((alt_or_zero(x, (s16)(z + 128)) - alt_or_zero(x, (s16)(z - 128))) >> 9) +
        ((alt_or_zero((s16)(x + 128), z) - alt_or_zero((s16)(x - 128), z)) >> 9) + FLAT_FADE_LEVEL;
    // Steep slopes go past the range, and an unclamped level would read outside the shades in use.
    level = clamp(level, 0, FADE_LEVEL_MAX);
    return fade(level, colour);
}

// Both ends of each range are inclusive, and callers must pass texels within 0..SIDE - 1, as
// nothing is clamped here.
void fill_in_floor(s32 row1, s32 col1, s32 row2, s32 col2)
{
    for (s32 row = row1; row <= row2; row++) {
        u16 bits = 0;
        s32 cell = -1;
        for (s32 col = col1; col <= col2; col++) {
            // Two neighbouring texels share a cell, so its walk bits are fetched once for both.
            // The class is still picked for each texel, as the bits differ by quarter.
            if ((col >> 1) != cell) {
                cell = col >> 1;
                bits = cell_walk_bits(row << TEXEL_SHIFT, col << TEXEL_SHIFT);
            }
            SCANNER_data[row * SIDE + col] = floor_texel(row, col, bits);
        }
    }
}

// --- Buildings and roads.

u32 points_in_use() { return std::min<u32>(next_object_point, game_object_points_limit); }
// Taking the smaller of count and limit keeps the range checks below within the table even if the
// count has run past it.
u32 faces3_in_use() { return std::min<u32>(next_object_face3, game_object_faces3_limit); }
u32 faces4_in_use() { return std::min<u32>(next_object_face4, game_object_faces4_limit); }

// The object when it and its point and face ranges lie inside the records in
// use; else null (logged).
const Object *scanner_object(s32 object)
{
    const char *func = "SCANNER_fill_in_object";
    if (game_objects == nullptr || game_object_points == nullptr || object < 0 || (u32)object >= next_object ||
        (u32)object >= game_objects_limit) {
        log_bad_record(func, "Object", object, next_object);
        return nullptr;
    }
    const Object &o = game_objects[object];
    // EndPoint is the last point itself, not one past it, hence >= here.
    if (o.StartPoint > o.EndPoint || o.EndPoint >= points_in_use()) {
        log_bad_record(func, "Object points of", object, o.EndPoint);
        return nullptr;
    }
    // A face table may be null as long as the object has no faces of that kind. Start plus number
    // is one past the last face, so it may equal the count in use.
    if ((o.NumbFaces > 0 && (game_object_faces3 == nullptr || (u32)o.StartFace + o.NumbFaces > faces3_in_use())) ||
        (o.NumbFaces4 > 0 && (game_object_faces4 == nullptr || (u32)o.StartFace4 + o.NumbFaces4 > faces4_in_use()))) {
        log_bad_record(func, "Object faces of", object, o.StartFace);
        return nullptr;
    }
    return &o;
}

// Corner k of a face as (row, col) texels; false (logged) for a point
// outside the records in use.
TqBool face_corner(const Object &o, u16 point, s32 face, s32 *p_row, s32 *p_col)
{
    // The point is checked against all points in use, not against the object's own
    // StartPoint..EndPoint range.
    if (point >= points_in_use()) {
        log_bad_record("SCANNER_fill_in_object", "Face point of face", face, point);
        return false;
    }
    // Point coordinates are relative to the object's map position: Z = -300 with MapZ = 1324 gives
    // 1024 / 128 = row 8. The division truncates towards zero, so a corner less than one texel
    // before the map's edge lands on 0 and is still accepted by SCANNER_scanconvert.
    const ObjectPoint &p = game_object_points[point];
    *p_row = ((s32)p.Z + o.MapZ) / 128;
    *p_col = ((s32)p.X + o.MapX) / 128;
    return true;
}

// False when the object is outside the records in use (logged).
TqBool SCANNER_fill_in_object(s32 object, u8 colour)
{
    const Object *p_obj = scanner_object(object);
    if (p_obj == nullptr)
        return false;
    const Object &o = *p_obj;
    for (s32 f = o.StartFace; f < (s32)o.StartFace + o.NumbFaces; f++) {
        const ObjectFace3 &face = game_object_faces3[f];
        s32 r[3], c[3];
        TqBool ok = true;
        for (s32 k = 0; k < 3 && ok; k++)
            ok = face_corner(o, face.PointNo[k], f, &r[k], &c[k]);
        // One bad corner drops this face alone; the rest of the object is still drawn.
        if (ok)
            SCANNER_scanconvert(r[0], c[0], r[1], c[1], r[2], c[2], colour);
    }
    for (s32 f = o.StartFace4; f < (s32)o.StartFace4 + o.NumbFaces4; f++) {
        const ObjectFace4 &face = game_object_faces4[f];
        s32 r[4], c[4];
        TqBool ok = true;
        // The face number is logged negated, so -7 in the log means face 7 of the four-point
        // table.
        for (s32 k = 0; k < 4 && ok; k++)
            ok = face_corner(o, face.PointNo[k], -f, &r[k], &c[k]);
        if (!ok)
            continue;
        // Corners 1 and 2 are the shared diagonal: the four points are stored in zigzag order, not
        // around the edge. Splitting as 0-1-2 and 0-2-3 would leave part of the face empty and
        // cover another part twice.
        SCANNER_scanconvert(r[0], c[0], r[1], c[1], r[2], c[2], colour);
        SCANNER_scanconvert(r[1], c[1], r[2], c[2], r[3], c[3], colour);
    }
    // True even if faces were skipped for a bad corner. False is kept for a bad object, which
    // makes SCANNER_fill_in_all_buildings stop going through that building's objects.
    return true;
}

void SCANNER_fill_in_road(const Thing *p_road)
{
    const s32 x = p_road->X >> 8, z = p_road->Z >> 8;
    const s32 a = bld_lane_dx(p_road), b = bld_lane_dz(p_road);
    // The road piece is a rectangle reaching 8 lane steps along its direction and 3.5 across it,
    // each way from the centre. With a = 32 and b = 0, ax is 96 + 16 = 112, so it spans x - 256 to
    // x + 256 and z - 112 to z + 112.
    const s32 ax = 3 * a + (a >> 1), bz = 3 * b + (b >> 1);
    const s32 zs[4] = {z - 8 * b + ax, z - 8 * b - ax, z + 8 * b + ax, z + 8 * b - ax};
    const s32 xs[4] = {x - 8 * a - bz, x - 8 * a + bz, x + 8 * a - bz, x + 8 * a + bz};
    const u8 colour = SCANNER_colour[ScCol_ROAD];
    // The corners are in zigzag order as in the four-point faces, so both triangles share the
    // diagonal 1-2.
    SCANNER_scanconvert(zs[0] / 128, xs[0] / 128, zs[1] / 128, xs[1] / 128, zs[2] / 128, xs[2] / 128, colour);
    SCANNER_scanconvert(zs[1] / 128, xs[1] / 128, zs[2] / 128, xs[2] / 128, zs[3] / 128, xs[3] / 128, colour);
}

// Every building on the cells of rows and columns 0..126: roads (SubType 21)
// or the others.
template <typename Visit>
void for_each_scanner_building(TqBool roads, Visit visit)
{
    if (game_my_big_map == nullptr)
        return;
    for (s32 tz = 0; tz < BUILDING_CELLS; tz++) {
        for (s32 tx = 0; tx < BUILDING_CELLS; tx++) {
            const s16 head = map_element(tx, tz)->MapwhoHead;
            if (head == 0)
                continue;
            // Chains on a cell mix things, with positive indices, and simple things, with negative
            // ones. The i > 0 test must come before things[i] is read.
            for_each_thing_on_mapwho(head, THINGS_LIMIT + STHINGS_LIMIT, [&](s16 i) {
                if (i > 0 && things[i].Type == TT_BUILDING &&
                    (things[i].SubType == SubTT_BLD_BEZIER_ROAD) == (roads != 0))
                    visit(&things[i]);
                return true;
            });
        }
    }
}

void SCANNER_fill_in_all_buildings()
{
    const u8 colour = SCANNER_colour[ScCol_BUILDING];
    for_each_scanner_building(false, [colour](const Thing *p_bld) {
        // A building covers NumbObjects consecutive objects starting at this one.
        const s32 first = p_bld->U.UObject.Object;
        // A building whose object count runs past the objects in use stops
        // at the first bad one: one line for it.
        for (s32 k = 0; k < p_bld->U.UObject.NumbObjects; k++)
            if (!SCANNER_fill_in_object(first + k, colour))
                break;
    });
}

void SCANNER_fill_in_roadways()
{
    for_each_scanner_building(true, [](const Thing *p_road) { SCANNER_fill_in_road(p_road); });
}

// --- Signals.

s32 abs32(s32 v) { return v < 0 ? -v : v; }

// The position of a thing or simple thing (the null thing for 0); false for
// an index outside the pools.
TqBool thing_position(s16 tng, s32 *p_x, s32 *p_z)
{
    if (tng == 0) {
        *p_x = things[0].X;
        *p_z = things[0].Z;
        return true;
    }
    if (!thing_index_is_valid(tng))
        return false;
    // sthings is indexed with the negative number itself, not with its absolute value.
    if (tng > 0) {
        *p_x = things[tng].X;
        *p_z = things[tng].Z;
    } else {
        *p_x = sthings[tng].X;
        *p_z = sthings[tng].Z;
    }
    return true;
}

u8 signal_colour(const Objective *p_objectv)
{
    // The ally test comes first, so it decides the colour when the target is also one to be
    // acquired.
    if (objective_target_is_ally(p_objectv))
        return colour_lookup[1];
    if (objective_target_is_to_be_acquired(p_objectv))
        return colour_lookup[3];
    return colour_lookup[2];
}

void signal_group_add(u8 group, u8 colour)
{
    ScannerState &sc = ingame.Scanner;
    // When the list is full, further groups are dropped without a log line.
    if (sc.SignalGroupCount >= SCANNER_GROUPS_COUNT)
        return;
    sc.SignalGroup[sc.SignalGroupCount] = group;
    sc.SignalGroupColour[sc.SignalGroupCount] = colour;
    sc.SignalGroupCount++;
}

// An arc for a signal: arc 0 is moved while arcs run, else a new one starts
// while a HUD panel shows.
void signal_arc(s32 from_x, s32 from_z, s32 to_x, s32 to_z)
{
    // Moving arc 0 changes its ends but not its points, so the new course shows from its next
    // restart. Note the order: the arc functions take Z before X, unlike this one.
    if (SCANNER_arcs_running != 0)
        SCANNER_update_arcpoint(0, from_z, from_x, to_z, to_x);
    else if (panel_any_visible())
        SCANNER_init_arcpoint(from_z, from_x, to_z, to_x);
    SCANNER_keep_arcs = 1;
}

// The thing the local player's first user steers, or the null thing.
Thing *local_controlled_thing()
{
    // The modulo keeps a bad player number within the array, and a value that is not a thing index
    // falls back to the null thing.
    const s16 tng = (s16)players[local_player_no % PLAYERS_LIMIT].ControlledThing[0];
    return (tng > 0 && tng < THINGS_LIMIT) ? &things[tng] : &things[0];
}

s32 blip_at_thing(s32 slot, s16 tng, u8 colour)
{
    s32 x, z;
    // The slot is used up even for a bad index, which leaves a gap without a new blip.
    if (thing_position(tng, &x, &z))
        SCANNER_init_blippoint(slot, x, z, colour);
    return slot + 1;
}

s32 do_group_scanner(const Objective *p_objectv, s32 slot, u8 colour)
{
    const u8 acquire = objective_target_is_to_be_acquired(p_objectv) ? 1 : 0;
    const s16 member = find_nearest_from_group(local_controlled_thing(), (u16)p_objectv->Thing, acquire);
    // With no member found the slot stays free for the next signal, unlike in blip_at_thing.
    if (member <= 0 || member >= THINGS_LIMIT)
        return slot;
    SCANNER_init_blippoint(slot, things[member].X, things[member].Z, colour);
    signal_group_add((u8)p_objectv->Thing, colour);
    return slot + 1;
}

s32 do_group_near_thing_scanner(const Objective *p_objectv, s32 slot, u8 colour)
{
    const s16 tng = p_objectv->Thing;
    s32 x, z;
    if (!thing_position(tng, &x, &z))
        return slot + 1;
    SCANNER_init_blippoint(slot, x, z, colour);
    // Simple things and the null thing get their blip but no arc, since the search below needs a
    // real thing to measure from.
    if (tng <= 0)
        return slot + 1;
    const u8 acquire = objective_target_is_to_be_acquired(p_objectv) ? 1 : 0;
    // The search starts from the target thing, not from the player: the arc runs to it from the
    // nearest member of group Arg2.
    const s16 member = find_nearest_from_group(&things[tng], p_objectv->Arg2, acquire);
    if (member <= 0 || member >= THINGS_LIMIT)
        return slot + 1;
    signal_arc(things[member].X, things[member].Z, x, z);
    signal_group_add(p_objectv->Arg2, colour);
    return slot + 2;
}

s32 do_thing_arrive_area_scanner(const Objective *p_objectv, s32 slot, u8 colour)
{
    // Objective coordinates are whole map units and blips use 256 to a unit: X = 1000 becomes
    // 256000.
    const s32 ax = (s32)p_objectv->X << 8, az = (s32)p_objectv->Z << 8;
    SCANNER_init_blippoint(slot, ax, az, colour);
    s32 x, z;
    // A bad thing index loses only the arc; the area's blip above is already set.
    if (thing_position(p_objectv->Thing, &x, &z))
        signal_arc(x, z, ax, az);
    return slot + 1;
}

s32 do_thing_near_thing_scanner(const Objective *p_objectv, s32 slot, u8 colour)
{
    s32 x, z, fx, fz;
    if (!thing_position(p_objectv->Thing, &x, &z))
        return slot + 1;
    SCANNER_init_blippoint(slot, x, z, colour);
    // Y holds the index of a second thing here, not a height. The arc runs from that thing to the
    // one with the blip.
    if (thing_position(p_objectv->Y, &fx, &fz))
        signal_arc(fx, fz, x, z);
    return slot + 1;
}

s32 do_group_arrive_area_scanner(const Objective *p_objectv, s32 slot, u8 colour)
{
    SCANNER_init_blippoint(slot, (s32)p_objectv->X << 8, (s32)p_objectv->Z << 8, colour);
    return slot + 1;
}

s32 do_target_item_scanner(const Objective *p_objectv, s32 slot, u8 colour)
{
    const s16 tng = p_objectv->Thing;
    // Items are simple things, so only negative indices within the pool pass; anything else uses
    // no slot.
    if (tng >= 0 || tng < -STHINGS_LIMIT)
        return slot;
    const SimpleThing &item = sthings[tng];
    // The blip follows the item through its states: at the item while it lies dropped with the
    // wanted weapon type, at the Carrier while it is carried, and otherwise at whoever
    // find_person_carrying_weapon returns for that weapon.
    if (item.Type == TT_DROPPED_ITEM && item.U.UEffect.WeaponType == p_objectv->Arg2)
        return blip_at_thing(slot, tng, colour);
    if (item.Type == TT_CARRIED_ITEM)
        return blip_at_thing(slot, item.U.UEffect.Carrier, colour);
    return blip_at_thing(slot, find_person_carrying_weapon(p_objectv->Arg2), colour);
}

// A person, vehicle, object or any thing: one blip at the thing.
s32 do_target_thing_scanner(const Objective *p_objectv, s32 slot, u8 colour)
{
    return blip_at_thing(slot, p_objectv->Thing, colour);
}

// The handler of the objective's kind: the next free slot.
s32 objective_signals(const Objective *p_objectv, s32 slot)
{
    const u8 colour = signal_colour(p_objectv);
    // The first test that holds picks the handler, so the combined kinds, such as group to area,
    // must stay ahead of the plain group, person, vehicle and item tests.
    if (objective_target_is_group_to_area(p_objectv))
        return do_group_arrive_area_scanner(p_objectv, slot, colour);
    if (objective_target_is_group_to_vehicle(p_objectv) || objective_target_is_group_to_thing(p_objectv))
        return do_group_near_thing_scanner(p_objectv, slot, colour);
    if (objective_target_is_group(p_objectv))
        return do_group_scanner(p_objectv, slot, colour);
    if (objective_target_is_person_to_area(p_objectv))
        return do_thing_arrive_area_scanner(p_objectv, slot, colour);
    if (objective_target_is_person_to_thing(p_objectv))
        return do_thing_near_thing_scanner(p_objectv, slot, colour);
    if (objective_target_is_person(p_objectv))
        return do_target_thing_scanner(p_objectv, slot, colour);
    if (objective_target_is_vehicle_to_area(p_objectv))
        return do_thing_arrive_area_scanner(p_objectv, slot, colour);
    if (objective_target_is_vehicle(p_objectv))
        return do_target_thing_scanner(p_objectv, slot, colour);
    if (objective_target_is_item_to_area(p_objectv))
        return do_thing_arrive_area_scanner(p_objectv, slot, colour);
    if (objective_target_is_item(p_objectv))
        return do_target_item_scanner(p_objectv, slot, colour);
    if (objective_target_is_object(p_objectv) || objective_target_is_any_thing(p_objectv))
        return do_target_thing_scanner(p_objectv, slot, colour);
    return slot;
}

} // namespace

// --- State and bitmap.

void SCANNER_set_colours(u8 text, u8 roadway, u8 liquid, u8 outline, u8 frame_colour)
{
    SCANNER_colour[ScCol_GROUND] = text;
    SCANNER_colour[ScCol_ROAD] = roadway;
    // The shade is worked out now from the fade table in force, so this must be called again if
    // that table changes.
    SCANNER_colour[ScCol_LIQUID] = fade(LIQUID_FADE_LEVEL, liquid);
    SCANNER_colour[ScCol_BUILDING] = outline;
    SCANNER_colour[ScCol_FRAME] = frame_colour;
}

void SCANNER_clear()
{
    for (u8 &texel : SCANNER_data)
        texel = SCANNER_colour[ScCol_GROUND];
}

// Returns the ground class 0, 1 or 2 of a map point, not a palette colour; floor_texel uses such a
// class as an index into SCANNER_colour.
u8 SCANNER_find_colour(s32 z, s32 x) { return class_of_bits(cell_walk_bits(z, x), z, x); }

// Fills a triangle column by column between its long edge (first to last corner) and the two short
// ones. Rows and columns are half-open, so triangles sharing an edge do not overlap. Corners
// (0,0), (0,4), (4,4) as (row, col) fill nothing in column 0, then 1, 2 and 3 texels in columns 1
// to 3, and leave column 4 alone.
TqBool SCANNER_scanconvert(s32 r0, s32 c0, s32 r1, s32 c1, s32 r2, s32 c2, u8 colour)
{
    const s32 v[6] = {r0, c0, r1, c1, r2, c2};
    for (s32 k : v) {
        // SIDE itself is allowed because the far edge is exclusive: a triangle reaching the map's
        // border needs it. One corner outside refuses the whole triangle.
        if (k < 0 || k > SIDE) {
            LqErrorLog("KRVN: %s: cannot draw scanner triangle outside of map bounds: (%d,%d), (%d,%d), (%d,%d)\n",
                "SCANNER_scanconvert", (int)r0, (int)c0, (int)r1, (int)c1, (int)r2, (int)c2);
            return false;
        }
    }
    // Sorted by column: a first, b middle, c last.
    s32 ar = r0, ac = c0, br = r1, bc = c1, cr = r2, cc = c2;
    // Three compare-and-swap steps sort the corners, each moving row and column together.
    if (bc < ac)
        std::swap(ar, br), std::swap(ac, bc);
    if (cc < bc)
        std::swap(br, cr), std::swap(bc, cc);
    if (bc < ac)
        std::swap(ar, br), std::swap(ac, bc);
    // All corners in one column cover no width, and the slope below would divide by zero.
    if (cc == ac)
        return true;
    // Rows per column in 16.16 fixed point.
    const s32 long_step = ((cr - ar) << 16) / (cc - ac);
    s32 long_edge = ar << 16;
    s32 short_edge, short_step;
    // When the first two corners share a column, the first short edge has no width, so the walk
    // starts on the second one. Here cc > bc is certain, as cc differs from ac.
    if (bc == ac) {
        short_edge = br << 16;
        short_step = ((cr - br) << 16) / (cc - bc);
    } else {
        short_edge = ar << 16;
        short_step = ((br - ar) << 16) / (bc - ac);
    }
    for (s32 col = ac; col < cc; col++) {
        // At the middle corner the short side changes to the edge b to c, starting from b's exact
        // row so that no rounding carries over. If b shares the last column the loop ends before
        // this, so the division is never by zero.
        if (col == bc && bc != ac) {
            short_edge = br << 16;
            short_step = ((cr - br) << 16) / (cc - bc);
        }
        // The short side may lie above or below the long edge, hence the swap.
        s32 lo = long_edge >> 16, hi = short_edge >> 16;
        if (lo > hi)
            std::swap(lo, hi);
        for (s32 row = lo; row < hi; row++)
            if (row >= 0 && row < SIDE && col >= 0 && col < SIDE)
                SCANNER_data[row * SIDE + col] = colour;
        long_edge += long_step;
        short_edge += short_step;
    }
    return true;
}

// Hollows out the solid buildings: a wall texel with walls on its four sides becomes ground, so a
// 5 by 5 block keeps a ring one texel thick. Diagonal neighbours do not count, and the bitmap's
// border texels are left as they are.
void SCANNER_outline()
{
    // Walls are recognised by colour value alone, so any texel that happens to have the building
    // colour counts as one. The inside gets the plain ground colour without slope shading.
    const u8 wall = SCANNER_colour[ScCol_BUILDING], inside = SCANNER_colour[ScCol_GROUND];
    u8 rows[2][SIDE];
    for (s32 row = 1; row < SIDE - 1; row++) {
        // Two buffers used in turn are enough, because testing a row needs the unchanged texels of
        // just the row before and the row after it.
        u8 *out = rows[row & 1];
        const u8 *up = &SCANNER_data[(row - 1) * SIDE], *mid = &SCANNER_data[row * SIDE],
                 *down = &SCANNER_data[(row + 1) * SIDE];
        std::memcpy(out, mid, SIDE);
        for (s32 col = 1; col < SIDE - 1; col++)
            if (mid[col] == wall && up[col] == wall && down[col] == wall && mid[col - 1] == wall &&
                mid[col + 1] == wall)
                out[col] = inside;
        // The row above is written back only now that this row is tested.
        if (row > 1)
            std::memcpy(&SCANNER_data[(row - 1) * SIDE], rows[(row - 1) & 1], SIDE);
    }
    // The loop writes each row back one step late, so the last tested row is still waiting in its
    // buffer.
    std::memcpy(&SCANNER_data[(SIDE - 2) * SIDE], rows[(SIDE - 2) & 1], SIDE);
}

void SCANNER_fill_in()
{
    // Gives each full rebuild its own allowance of log lines.
    bad_record_lines = 0;
    fill_in_floor(0, 0, SIDE - 1, SIDE - 1);
    SCANNER_fill_in_all_buildings();
    // Must come after the buildings, as it needs them solid, and before the roads, so that they
    // are drawn over the finished outlines.
    SCANNER_outline();
    SCANNER_fill_in_roadways();
}

void SCANNER_fill_in_a_little_bit(s32 row1, s32 col1, s32 row2, s32 col2)
{
    if (row2 < row1 || col2 < col1)
        return;
    // Both ends are inclusive and the area becomes bare shaded ground: buildings and roads inside
    // it are not drawn again here. Each bound is clamped on its own, so an area wholly off the map
    // repaints texels along the edge.
    fill_in_floor(clamp(row1, 0, SIDE - 1), clamp(col1, 0, SIDE - 1), clamp(row2, 0, SIDE - 1),
        clamp(col2, 0, SIDE - 1));
}

void SCANNER_set_screen_box(s32 x, s32 y, s32 width, s32 height, s32 cut)
{
    ScannerState &sc = ingame.Scanner;
    // The last row's offset must still index Width, so the height stops at SCANNER_ROWS_MAX - 1,
    // and Y2 follows this reduced value.
    const s32 h = (height >= SCANNER_ROWS_MAX) ? SCANNER_ROWS_MAX - 1 : height;
    sc.X1 = x;
    sc.Y1 = y;
    sc.X2 = x + width;
    sc.Y2 = y + h;
    for (s32 o = 0; o <= h; o++) {
        s32 w = width;
        // Cuts the top right corner diagonally: with width 100 and cut 20, row 0 is 80 wide, row 5
        // is 85, and from row 20 on it is the full 100.
        if (cut != 0 && width - cut + o < w)
            w = width - cut + o;
        sc.Width[o] = w;
    }
    // The rows below the box draw nothing: none keeps a larger box's width.
    for (s32 o = h + 1; o < SCANNER_ROWS_MAX; o++)
        sc.Width[o] = 0;
}

void SCANNER_set_zoom(s32 zoom) { ingame.Scanner.Zoom = clamp(zoom, SCANNER_ZOOM_MIN, SCANNER_ZOOM_MAX); }

void SCANNER_set_center_point(s32 x, s32 z, s32 angle)
{
    // The centre is kept in texels: x = 1000 gives 7. It is not clamped here, unlike in
    // SCANNER_shift_center_point. The mask wraps the angle, so -1 becomes 2047.
    ingame.Scanner.MX = x >> TEXEL_SHIFT;
    ingame.Scanner.MZ = z >> TEXEL_SHIFT;
    ingame.Scanner.Angle = angle & 2047;
}

void SCANNER_shift_center_point(s16 dx, s16 dz)
{
    // The shift rounds down, so a dx of -1 moves the centre a whole texel while +1 moves it none;
    // positive moves need at least 128 to count.
    ingame.Scanner.MX = clamp(ingame.Scanner.MX + (dx >> TEXEL_SHIFT), 0, SIDE);
    ingame.Scanner.MZ = clamp(ingame.Scanner.MZ + (dz >> TEXEL_SHIFT), 0, SIDE);
}

void SCANNER_init()
{
    LowTransGrey_InitPaletteBright();
    LowTransGrey_InitBrightLimitTable();
    SCANNER_init_bbpoints();
    // Person type -> (colour_lookup entry, fade level); entry 0 is not drawn.
    static const u8 people[SCANNER_PEOPLE_COLOURS][2] = {{0, 0}, {2, 24}, {1, 32}, {3, 24}, {9, 32}, {9, 32},
        {7, 10}, {1, 32}, {4, 40}, {3, 24}, {5, 24}, {9, 40}, {1, 32}, {9, 32}, {9, 32}, {0, 0}};
    // A level of 0 marks a type that is not drawn, so it gets colour 0 without going through the
    // fade table. colour_lookup and the fade table must be ready by now.
    for (s32 t = 0; t < SCANNER_PEOPLE_COLOURS; t++)
        SCANNER_people_colours[t] = (people[t][1] == 0) ? 0 : fade(people[t][1], colour_lookup[people[t][0]]);
}

void init_scanner(void)
{
    init_scanner_colour();
    // Redraws queued by the last level's collapsing buildings name its map,
    // not this one's.
    dword_1AA5C4 = 0;
    dword_1AA5C8 = 0;
    ScannerState &sc = ingame.Scanner;
    sc.Brightness = 8;
    sc.Contrast = 5;
    SCANNER_width = sc.Width;
    sc.Zoom = 128;
    sc.Angle = 0;
    srm_scanner_size_update();
    SCANNER_init();
    SCANNER_forget_signals();
    // The ticker in the panel beside it starts as in the first mission.
    panel_objective_info_init();
}

// A full reset for a new level: blips, arcs, ring and arc points, groups and the key sequence.
// clear_all_scanner_signals is the lighter one for use during play.
void SCANNER_forget_signals()
{
    ScannerState &sc = ingame.Scanner;
    for (ScannerBlip &b : sc.BigBlip)
        b = ScannerBlip{};
    for (ScannerArc &a : sc.Arc)
        a = ScannerArc{};
    std::memset(sc.SignalGroup, 0, sizeof(sc.SignalGroup));
    std::memset(sc.SignalGroupColour, 0, sizeof(sc.SignalGroupColour));
    sc.SignalGroupCount = 0;
    std::memset(SCANNER_bbpoint, 0, sizeof(SCANNER_bbpoint));
    std::memset(SCANNER_arcpoint, 0, sizeof(SCANNER_arcpoint));
    SCANNER_keep_arcs = 0;
    SCANNER_arcs_running = 0;
    signal_count = 0;
    turn_last = SCANNER_TURN_NONE;
    scanner_next_key_no = 0;
}

// --- Signals.

void clear_all_scanner_signals()
{
    signal_count = 0;
    // Period 0 marks a blip as off. The other fields stay, so a signal set again in the same slot
    // goes on from its old Counter instead of restarting its ring.
    for (ScannerBlip &b : ingame.Scanner.BigBlip)
        b.Period = 0;
    for (ScannerArc &a : ingame.Scanner.Arc)
        a.Period = 0;
}

void SCANNER_init_bbpoints()
{
    // Each point heads in its own direction, 128 apart on the circle of 2048, so sixteen of them
    // close the ring.
    for (s32 i = 0; i < SCANNER_RING_POINTS; i++)
        SCANNER_bbpadds[i] = ScannerRingPoint{lq_sin(128 * i) >> 2, lq_cos(128 * i) >> 2};
}

void SCANNER_init_blippoint(s32 index, s32 x, s32 z, u8 colour)
{
    if (index < 0 || index >= SCANNER_BLIPS_COUNT)
        return;
    // Counter is left alone on purpose of callers that refresh a blip repeatedly: resetting it
    // here would keep the ring from ever finishing its period.
    ScannerBlip &b = ingame.Scanner.BigBlip[index];
    b.X = x;
    b.Z = z;
    b.Colour = colour;
    b.Speed = SCANNER_BLIP_SPEED;
    b.Period = SCANNER_BLIP_PERIOD;
}

void fill_blippoint_scanner(s32 x, s32 z, u8 colour, s32 index)
{
    if (index < 0 || index >= SCANNER_BLIPS_COUNT)
        return;
    SCANNER_init_blippoint(index, x, z, colour);
    // With Counter already at Period, the next SCANNER_process_bbpoints call starts the ring at
    // the blip at once. It steps to Period + 1 first, so the equality test that ends the last slot
    // does not fire before its one ring.
    ingame.Scanner.BigBlip[index].Counter = ingame.Scanner.BigBlip[index].Period;
}

void add_signal_to_scanner(const Objective *p_objectv, u8 clear)
{
    if (clear)
        clear_all_scanner_signals();
    if ((s32)gameturn != turn_last) {
        turn_last = (s32)gameturn;
        ingame.Scanner.SignalGroupCount = 0;
    }
    // The clearing and the new-turn reset are already done, so a null objective with clear set
    // simply empties the signals.
    if (p_objectv == nullptr || (p_objectv->Flags & GObjF_HIDDEN))
        return;
    // The count can step past SCANNER_BLIPS_COUNT, as do_group_near_thing_scanner returns slot +
    // 2, so a test for equality would not do.
    if (signal_count > SCANNER_BLIPS_COUNT - 1) {
        LqErrorLog("KRVN: %s: Scaner blips limit reached, blip discarded.\n", "add_signal_to_scanner");
        return;
    }
    signal_count = (u16)objective_signals(p_objectv, signal_count);
}

void add_netscan_signal_to_scanner(const NetscanObjective *p_nsobv, u8 clear)
{
    if (clear)
        clear_all_scanner_signals();
    if (p_nsobv == nullptr)
        return;
    if (signal_count >= SCANNER_BLIPS_COUNT) {
        LqErrorLog("KRVN: %s: Scaner blips limit reached, blip discarded.\n", "add_netscan_signal_to_scanner");
        return;
    }
    for (s32 k = 0; k < NETSCAN_OBJECTIVE_POINTS && signal_count < SCANNER_BLIPS_COUNT; k++) {
        // A point at 0, 0 is an unused entry and takes no slot.
        if (p_nsobv->X[k] == 0 && p_nsobv->Z[k] == 0)
            continue;
        // Netscan points are in steps of 128 map units: 10 << 15 is 327680, which is map unit 1280
        // at 256 to the unit.
        fill_blippoint_scanner((s32)p_nsobv->X[k] << 15, (s32)p_nsobv->Z[k] << 15, SCANNER_NETSCAN_COLOUR,
            signal_count);
        signal_count++;
    }
}

void SCANNER_process_bbpoints()
{
    for (s32 b = 0; b < SCANNER_BLIPS_COUNT; b++) {
        ScannerBlip &blip = ingame.Scanner.BigBlip[b];
        if (blip.Period == 0)
            continue;
        blip.Counter++;
        if (b == SCANNER_BLIPS_COUNT - 1 && blip.Counter == blip.Period) {
            // The last slot rings once.
            blip.Period = 0;
        } else if (blip.Counter >= blip.Period) {
            // A finished ring collapses to the blip's present position, and the loop below already
            // moves it one step out in the same turn.
            for (ScannerRingPoint &p : SCANNER_bbpoint[b])
                p = ScannerRingPoint{blip.Z, blip.X};
            // The excess is kept, not dropped: a Counter of Period + 1, as fill_blippoint_scanner
            // causes, leaves 1.
            blip.Counter = (u8)(blip.Counter - blip.Period);
        }
        for (s32 j = 0; j < SCANNER_RING_POINTS; j++) {
            SCANNER_bbpoint[b][j].Z += SCANNER_bbpadds[j].Z << blip.Speed;
            SCANNER_bbpoint[b][j].X += SCANNER_bbpadds[j].X << blip.Speed;
        }
    }
}

void SCANNER_arcpoint_restart(s32 slot)
{
    if (slot < 0 || slot >= SCANNER_ARCS_COUNT)
        return;
    ScannerArc &arc = ingame.Scanner.Arc[slot];
    // Approximates the distance without a square root, as about 0.96 of the longer side plus 0.40
    // of the shorter one.
    s32 p = abs32(arc.ToZ - arc.FromZ), q = abs32(arc.ToX - arc.FromX);
    if (p < q)
        std::swap(p, q);
    const s32 m = p - (p >> 5) - (p >> 7) + (q >> 2) + (q >> 3) + (q >> 6) + (q >> 7);
    const s32 mag = (s32)((u32)m << 7) >> 8;
    // The run lasts about one turn per 512 map units. For 3000 units along Z alone, p is 768000, m
    // is 738000 and mag is 369000, which gives 5 turns. Ends too close together give 0, which
    // stops the arc and frees its slot.
    arc.Period = arc.Countdown = (u8)(mag >> 16);
    arc.Colour = colour_lookup[1];
    const s32 a = (s32)arctan(arc.ToZ - arc.FromZ, arc.ToX - arc.FromX) - ARC_FAN_HALF;
    for (s32 k = 0; k < SCANNER_ARC_POINTS; k++) {
        // The mask wraps directions below zero: a goal direction of 20 gives a = -40, so point 0
        // uses 2008.
        const s32 d = (a + ARC_FAN_STEP * k) & 2047;
        SCANNER_arcpoint[slot][k] = ScannerArcPoint{arc.FromZ, arc.FromX, 2 * lq_sin(d), -2 * lq_cos(d)};
    }
}

s32 SCANNER_init_arcpoint(s32 from_z, s32 from_x, s32 to_z, s32 to_x)
{
    for (s32 slot = 0; slot < SCANNER_ARCS_COUNT; slot++) {
        ScannerArc &arc = ingame.Scanner.Arc[slot];
        // A slot is free once both fields are 0. When none is, the function returns -1 and starts
        // nothing.
        if (arc.Period != 0 || arc.Countdown != 0)
            continue;
        arc.FromZ = from_z;
        arc.FromX = from_x;
        arc.ToZ = to_z;
        arc.ToX = to_x;
        SCANNER_arcpoint_restart(slot);
        return slot;
    }
    return -1;
}

void SCANNER_update_arcpoint(s32 slot, s32 from_z, s32 from_x, s32 to_z, s32 to_x)
{
    if (slot < 0 || slot >= SCANNER_ARCS_COUNT)
        return;
    // The points and Countdown are left alone: the arc finishes its present run and takes the new
    // ends when SCANNER_process_arcpoints restarts it.
    ScannerArc &arc = ingame.Scanner.Arc[slot];
    arc.FromZ = from_z;
    arc.FromX = from_x;
    arc.ToZ = to_z;
    arc.ToX = to_x;
}

void SCANNER_process_arcpoints()
{
    SCANNER_arcs_running = 0;
    for (s32 slot = 0; slot < SCANNER_ARCS_COUNT; slot++) {
        ScannerArc &arc = ingame.Scanner.Arc[slot];
        if (arc.Countdown == 0)
            continue;
        SCANNER_arcs_running++;
        for (ScannerArcPoint &p : SCANNER_arcpoint[slot]) {
            p.Z += p.StepZ;
            p.X += p.StepX;
        }
        arc.Countdown--;
        // The arc repeats from its start with the latest ends. SCANNER_arcpoint_restart sets
        // Countdown anew, so it runs until a restart finds the ends too close.
        if (arc.Countdown == 0)
            SCANNER_arcpoint_restart(slot);
    }
}

// --- Input.

void SCANNER_process_special_input()
{
    if (scanner_next_key_no < 0 || scanner_next_key_no >= SCANNER_ARROW_KEYS_COUNT)
        scanner_next_key_no = 0;
    const u16 key = scanner_arrow_mode_code_keys[scanner_next_key_no];
    if (!is_key_pressed(key, KMod_DONTCARE))
        return;
    scanner_next_key_no++;
    if (scanner_arrow_mode_code_keys[scanner_next_key_no] == SCANNER_ARROW_KEYS_END) {
        scanner_next_key_no = 0;
        scanner_arrow_mode = !scanner_arrow_mode;
    }
}

void SCANNER_process_turn()
{
    SCANNER_process_special_input();
    SCANNER_process_bbpoints();
}

// Moves the rings without reading the arrow-mode keys.
void SCANNER_fe_process_turn() { SCANNER_process_bbpoints(); }

TqBool mouse_move_over_scanner()
{
    const ScannerState &sc = ingame.Scanner;
    const s32 dy = lqDisplay.MouseY - sc.Y1, dx = lqDisplay.MouseX - sc.X1;
    if (dy < 0 || sc.Y1 + dy > sc.Y2 || dy >= SCANNER_ROWS_MAX || dx < 0)
        return false;
    // The row's own width decides, so the cut corner is not part of the scanner: in a box 100 wide
    // with a cut of 20, dx = 90 is outside on row 5 (85) and inside on row 10 (90).
    return dx <= SCANNER_width[dy];
}

TqBool SCANNER_find_position(s32 x, s32 y, s32 *p_map_x, s32 *p_map_z)
{
    const ScannerState &sc = ingame.Scanner;
    s32 s, c;
    SCANNER_update_shifts(&s, &c);
    // Offsets are taken from the middle of the box, which shows the centre texel MX, MZ. The sums
    // use 64 bits, as products of 16.16 shifts and pixels can outgrow 32.
    const s64 dx = x - (sc.X1 + ((sc.X2 - sc.X1) >> 1)), dy = y - (sc.Y1 + ((sc.Y2 - sc.Y1) >> 1));
    const s64 z = ((s64)sc.MZ << 16) + s * dx - c * dy;
    const s64 mx = ((s64)sc.MX << 16) + c * dx + s * dy;
    // From 16.16 texels to map units. With s = 0, c = 65536, MX = 100 and dx = 10, mx is 110
    // texels and map_x is 14080; with MZ = 50 and dy = 4, map_z is 46 * 128 = 5888, as screen y
    // runs against Z.
    const s64 map_z = z * 128 / 65536, map_x = mx * 128 / 65536;
    *p_map_x = (s32)map_x;
    *p_map_z = (s32)map_z;
    // The point is written out even when it is off the map, so callers must check the result
    // before using it as a map position.
    return map_x >= 0 && map_x < MAP_COORD_WIDTH && map_z >= 0 && map_z < MAP_COORD_HEIGHT;
}
