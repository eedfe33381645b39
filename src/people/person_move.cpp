// Person movement: one step along the heading with the tests against other
// things, walk-blocked cells, walls, doors, razor wire, command areas and the
// surface walked on; the shove one person gives another; and the collision
// questions other code asks with the same rules.
#include "person_move.h"

#include "collision.h"
#include "command.h"
#include "engine_records.h"
#include "game.h"
#include "lqmaths.h"
#include "map.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"
#include "thing_face.h"
#include "vehicle.h"
#include "weapon.h"
#include "door.h"
#include "enginfacq.h"
#include "razor.h"

#include <cstdlib>

// Carries a person along its heading by a step in fine units, 256 to the map unit and 65536 to the
// cell. person_move asks check_for_other_people about the target point, runs do_move_colide over
// the cells the step touches, and then sets the person down on a face or on the ground mesh. The
// wall test returns a vector index and leaves the details in the word_1AA globals, so they must be
// read before another wall test runs; vector_in_way overwrites them too. A shove is an ordinary
// person_move with a borrowed heading. The remaining questions take offsets in map units and leave
// the thing where it is.
const s16 angle_direction[8][2] = {
    {0, 256}, {181, 181}, {256, 0}, {181, -181}, {0, -256}, {-181, -181}, {-256, 0}, {-181, 181},
};

s16 static_radii[STATIC_RADII_COUNT];

// Keeps its old value when a wall test crosses nothing, so it means something only together with a
// vector above 0 from the same test.
s16 word_1AA38E;
s16 word_1AA390;
s16 word_1AA392;
s16 word_1AA394;

void person_move_forget_wall_test(void)
{
    word_1AA38E = 0;
    word_1AA390 = 0;
    word_1AA392 = 0;
    word_1AA394 = 0;
}

// The link after `idx` on its cell chain, 0 for an index outside the pools.
static s16 mapwho_next(s16 idx)
{
    // Links above 0 index things and links below 0 index sthings, which is therefore addressed
    // with negative subscripts. A stray link gives 0 and so ends the walk like a normal chain end.
    if (idx > 0 && idx < THINGS_LIMIT)
        return things[idx].MapwhoNext;
    if (idx < 0 && idx >= -STHINGS_LIMIT)
        return sthings[idx].MapwhoNext;
    return 0;
}

static s32 fast_half(s32 dx, s32 dz)
{
    // Approximates the distance without a root as the longer side plus half the shorter: 30 and 40
    // give 55 where the true distance is 50. Apart from rounding it never falls short, so things
    // on a diagonal seem slightly farther away.
    dx = std::abs(dx);
    dz = std::abs(dz);
    return (dx > dz) ? dx + (dz >> 1) : dz + (dx >> 1);
}

static TqBool col_vect_valid(s32 v)
{
    // Index 0 means no vector, so a valid index starts at 1.
    return v > 0 && game_col_vects != nullptr && (u32)v < game_col_vects_limit;
}

static TqBool col_list_valid(s32 e)
{
    return e > 0 && game_col_vects_list != nullptr && (u32)e < game_col_vects_list_limit;
}

void static_radii_fill(void)
{
    // A standing static shows its kind's next animation start (its own start
    // is the wreck's). A sprite pixel spans 8 map units at every zoom.
    for (s32 i = 0; i < STATIC_RADII_COUNT; i++) {
        // Entry i stands for StartFrame 999 + i but is measured from animation start 1000 + i. An
        // SWidth of 20 gives 80 map units.
        const Frame *p_frm = anim_frame(anim_start_frame((u32)(STATIC_RADII_FIRST_START + i + 1)));
        static_radii[i] = (p_frm == nullptr) ? 0 : (s16)(p_frm->SWidth * STATIC_WIDTH_PER_HALF_PIXEL);
    }
}

s16 static_radius(const SimpleThing *p_static)
{
    s32 i = (s32)p_static->StartFrame - STATIC_RADII_FIRST_START;
    if (i < 0 || i >= STATIC_RADII_COUNT)
        return 0;
    return static_radii[i];
}

// Quad face record of a vector's negative Face, or null when out of range.
static ObjectFace4 *col_vect_quad(s32 face)
{
    if (face >= 0 || game_object_faces4 == nullptr || (u32)(-face) >= game_object_faces4_limit)
        return nullptr;
    return &game_object_faces4[-face];
}

// Returns 0 for a free point, otherwise the index of the blocker, negative for a static; 1 also
// stands for a point off the map. The scan goes on after a blocker is found, because it also
// records the item or vehicle touched. A person or static is taken only while r is 0, but a
// blocking vehicle replaces whatever was found before it.
s32 check_for_other_people(s32 x, FineHeight y, s32 z, Thing *p_person)
{
    // Cleared before the range test, so afterwards both flags speak of this target point alone,
    // even one off the map.
    p_person->Flag &= ~(PF_ON_VEHICLE | PF_TOUCHING_ITEM);
    if (x < 0 || x > 0x7FFFFF || z < 0 || z > 0x7FFFFF)
        return 1;
    s32 r = 0;
    // Persuaded and unpersuaded people pass through each other; only two of the same sort can
    // bump.
    const TqBool mover_persuaded = (p_person->Flag & PF_PERSUADED) != 0;
    for (s32 i = -1; i <= 1; i++) {
        for (s32 j = -1; j <= 1; j++) {
            s32 cx = (x >> 16) + i, cz = (z >> 16) + j;
            if (cx <= 0 || cz <= 0 || cx >= MAP_TILE_WIDTH || cz >= MAP_TILE_HEIGHT)
                continue;
            s16 idx = map_element(cx, cz)->MapwhoHead;
            s32 k = 0;
            for (; idx != 0 && k < PERSON_MOVE_CHAIN_LIMIT; k++, idx = mapwho_next(idx)) {
                if (idx < 0) {
                    if (idx < -STHINGS_LIMIT)
                        break;
                    SimpleThing *p_st = &sthings[idx];
                    // A persuaded person is asked about every item, near or not.
                    if (p_st->Type == TT_DROPPED_ITEM && mover_persuaded)
                        should_i_get_item(p_person, idx);
                    // Things more than 24 height units above or below the target are passed over,
                    // so someone on a bridge does not bump into those underneath.
                    s32 dy = fine_to_alt(thing_fine_y(p_st) - y).raw();
                    if (dy < -24 || dy > 24)
                        continue;
                    s32 d = fast_half((p_st->X - x) >> 8, (p_st->Z - z) >> 8);
                    if (p_st->Type == TT_DROPPED_ITEM) {
                        if (d < p_st->Radius + p_person->Radius) {
                            // Vehicle holds a negative item index here and a positive vehicle
                            // index further down. If both are touched, the one met last stays in
                            // the field.
                            p_person->U.UPerson.Vehicle = idx;
                            p_person->Flag |= PF_TOUCHING_ITEM;
                        }
                    } else if (p_st->Type == TT_STATIC && r == 0 && p_st->SubType != 1
                        && p_person->U.UPerson.BumpCount < 2) {
                        // Half the table width acts as the static's radius: a width of 80 stops a
                        // person of radius 20 at distances under 60. A size of 0 blocks nobody,
                        // and a person with two bumps on record is no longer held by statics at
                        // all.
                        s32 size = static_radius(p_st) / 2;
                        if (size != 0 && d < size + p_person->Radius)
                            r = idx;
                    }
                    continue;
                }
                if (idx >= THINGS_LIMIT)
                    break;
                Thing *p_other = &things[idx];
                s32 dy = fine_to_alt(thing_fine_y(p_other) - y).raw();
                if (dy < -24 || dy > 24)
                    continue;
                s32 d = fast_half((p_other->X - x) >> 8, (p_other->Z - z) >> 8);
                if (p_other->Type == TT_PERSON) {
                    if (p_other->Flag & (PF_PLAYER_AGENT | PF_PASS_THROUGH))
                        continue;
                    if (((p_other->Flag & PF_PERSUADED) != 0) != mover_persuaded)
                        continue;
                    // Wanderers and agents are not stopped by other people, though vehicles still
                    // count for them.
                    if (p_person->State == WANDER || is_agent(p_person))
                        continue;
                    if (p_other == p_person || p_other->State == DEAD || r != 0)
                        continue;
                    // Doubling the distance lets people overlap: two of radius 40 bump only when
                    // closer than 40, not 80.
                    if (2 * d < p_other->Radius + p_person->Radius) {
                        // Of two persuaded people only the one with the higher index gives way. If
                        // both did, they could hold each other in place.
                        if (mover_persuaded && idx > p_person->SelfIndex)
                            continue;
                        u8 shove = p_person->U.UPerson.ShoveCount;
                        // The count is a heading plus one, so that 0 can mean no shove. A mover
                        // with Angle 3 hands on 4, which process_im_shoved turns back into heading
                        // 3. A mover that is itself being shoved passes on its own count plus one.
                        p_other->U.UPerson.ShoveCount = (u8)((shove != 0 ? shove : p_person->U.UPerson.Angle) + 1);
                        r = idx;
                    }
                } else if (p_other->Type == TT_VEHICLE && p_other->SubType != VEH_SUBTYPE_TRAIN) {
                    // A quarter is taken off the vehicle's radius, so 200 counts as 150.
                    if (d < p_person->Radius + p_other->Radius - p_other->Radius / 4) {
                        p_person->U.UPerson.Vehicle = idx;
                        p_person->Flag |= PF_ON_VEHICLE;
                        // A vehicle the person may enter does not block; it is only noted in
                        // Vehicle and the flag.
                        if (!can_i_enter_vehicle(p_person, p_other))
                            r = idx;
                    }
                }
            }
            // A chain that loops back on itself never reaches 0, so it runs into the walk limit
            // and ends up here. engn_xc and engn_zc move to the person even when the default hooks
            // draw nothing.
            if (k >= PERSON_MOVE_DAMAGED_CHAIN) {
                for (s32 rad = 256; rad <= 23296; rad += 768)
                    person_move_draw_hooks.flat_circle(p_person->X >> 8, fine_to_alt(thing_fine_y(p_person)),
                        p_person->Z >> 8, rad, colour_lookup[1]);
                engn_xc = p_person->X >> 8;
                engn_zc = p_person->Z >> 8;
            }
        }
    }
    return r;
}

// Returns the first living person found in cell order, not the nearest, or 0. The radius is in map
// units and is added to the other's full radius, without the overlap person_move allows. Nothing
// is changed, so it can be asked at any time.
s32 check_for_people(s32 x, FineHeight y, s32 z, s32 radius)
{
    for (s32 i = -1; i <= 1; i++) {
        for (s32 j = -1; j <= 1; j++) {
            s32 cx = (x >> 16) + i, cz = (z >> 16) + j;
            if (!map_tile_in_range(cx, cz))
                continue;
            s16 idx = map_element(cx, cz)->MapwhoHead;
            for (s32 k = 0; idx != 0 && k < PERSON_MOVE_DAMAGED_CHAIN; k++, idx = mapwho_next(idx)) {
                Thing *p_other = thing_in_pool(idx);
                if (p_other == nullptr)
                    continue;
                if (p_other->Type != TT_PERSON || p_other->State == DEAD)
                    continue;
                s32 dy = fine_to_alt(thing_fine_y(p_other) - y).raw();
                if (dy < -24 || dy > 24)
                    continue;
                if (fast_half((p_other->X - x) >> 8, (p_other->Z - z) >> 8) < radius + p_other->Radius)
                    return idx;
            }
        }
    }
    return 0;
}

static s64 door_side_cross(const ColVect *p_v, s32 qx, s32 qz)
{
    // The sign tells on which side of the wall's line the point lies. For a wall from (0, 0) to
    // (10, 0), the point (5, 3) gives 30 and (5, -3) gives -30.
    return (s64)(qz - p_v->Z2) * (p_v->X2 - p_v->X1) - (s64)(qx - p_v->X2) * (p_v->Z2 - p_v->Z1);
}

// Tests the person's step, in fine units, against the walls listed for one cell. Returns the
// crossed vector, 0 for none, or -1 for a cell off the map. The caller must hand in each cell the
// step touches.
s32 do_move_colide(Thing *p_person, s32 dx, s32 dz, s32 cell)
{
    if (cell < 0 || cell >= MAP_TILES_COUNT)
        return -1;
    // Only the side is reset here. word_1AA390 and word_1AA392 keep what an earlier call left, and
    // person_move clears them itself.
    word_1AA394 = 0;
    const MapElement *p_mapel = &game_my_big_map[cell];
    s32 px = p_person->X >> 8, pz = p_person->Z >> 8;
    if (p_mapel->ColHead != 0 && debug_hud_collision == 1) {
        s32 cx = (cell & 127) << 8, cz = (cell >> 7) << 8;
        auto line = person_move_draw_hooks.line_at_ground;
        line(cx, cz, cx + 256, cz, 99);
        line(cx + 256, cz, cx + 256, cz + 256, 99);
        line(cx + 256, cz + 256, cx, cz + 256, 99);
        line(cx, cz + 256, cx, cz, 99);
        line(px, pz, cx + 128, cz + 128, 79);
        person_move_draw_hooks.number_at_ground(cx + 128, cz + 128, p_mapel->ColHead);
    }
    // Walls are looked for two steps ahead: a dx of 1280 is 5 map units, so q2x lies 10 units on
    // and q1x 5.
    s32 q2x = px + (dx >> 7), q2z = pz + (dz >> 7);
    s32 q1x = px + (dx >> 8), q1z = pz + (dz >> 8);
    s32 v = 0;
    s32 e = (u16)p_mapel->ColHead & COLVL_NEXT_MASK;
    for (s32 n = 0; e != 0 && n < PERSON_MOVE_WALL_ENTRIES; n++) {
        if (!col_list_valid(e))
            break;
        const ColVectList *p_entry = &game_col_vects_list[e];
        // Next holds both the link and the switched-off bit. The link is taken out first because
        // the loop header does not advance e, so each path through the body must do it.
        s32 next = p_entry->Next & COLVL_NEXT_MASK;
        s32 vi = p_entry->Vect;
        if ((p_entry->Next & COLVL_SWITCHED_OFF) || !col_vect_valid(vi)) {
            e = next;
            continue;
        }
        const ColVect *p_v = &game_col_vects[vi];
        // Fine height shifted by 5 is eight times the altitude, so 208 means 26 height units. A
        // wall with an end exactly on the person's position is not counted as crossed.
        if (std::abs(p_v->Y1 - (thing_fine_y(p_person).raw() >> 5)) >= 208
            || (p_v->X1 == px && p_v->Z1 == pz) || (p_v->X2 == px && p_v->Z2 == pz)
            || !two4_line_intersection(px, pz, q2x, q2z, p_v->X1, p_v->Z1, p_v->X2, p_v->Z2)) {
            e = next;
            continue;
        }
        word_1AA38E = (s16)e;
        v = vi;
        const ObjectFace4 *p_quad = col_vect_quad(p_v->Face);
        // An owner of 0 or more with quad flag 0x10 marks a door; a negative owner is razor wire.
        // From outdoors the side is set only when a single step crosses the door. Seen from two
        // steps away it is recorded with side 0, so it can open without changing PF2_INDOORS.
        if (p_entry->Owner >= 0 && p_quad != nullptr && (p_quad->Flags & 0x10)) {
            if (p_person->Flag2 & PF2_INDOORS) {
                if (door_side_cross(p_v, q2x, q2z) < 0)
                    word_1AA394 = 1;
            } else if (two4_line_intersection(px, pz, q1x, q1z, p_v->X1, p_v->Z1, p_v->X2, p_v->Z2)) {
                word_1AA394 = (door_side_cross(p_v, q2x, q2z) < 0) ? 1 : -1;
            }
            word_1AA392 = (s16)v;
            word_1AA390 = (s16)e;
        }
        // A different wall met after the door ends the search and is returned. A wall met before
        // the door is replaced by it.
        if (v != 0 && word_1AA392 != 0 && v != word_1AA392)
            return v;
        e = next;
    }
    return v;
}

s32 move_colide_on_tile(Thing *p_person, s32 tile_x, s32 tile_z, s32 dx, s32 dz)
{
    // Checked per axis, because tile_x 128 in row 0 would otherwise become cell 128, the first
    // cell of row 1.
    if (!map_tile_in_range(tile_x, tile_z))
        return -1;
    return do_move_colide(p_person, dx, dz, tile_z * MAP_TILE_WIDTH + tile_x);
}

// Tells whether the wall just found should turn the step aside. It reads word_1AA38E, so it must
// follow the test that returned v. Razor wire, doors, quads with flag 0x04 and walls without a
// quad give false; person_move deals with them after its passes.
TqBool move_blocked_by_collision_vect(Thing *p_person, s32 v)
{
    if (v <= 0 || (p_person->Flag & PF_PERSUADED) || !col_vect_valid(v))
        return false;
    if (col_list_valid(word_1AA38E) && game_col_vects_list[word_1AA38E].Owner < 0)
        return false;
    s32 face = game_col_vects[v].Face;
    if (face >= 0)
        return false;
    const ObjectFace4 *p_quad = col_vect_quad(face);
    if (p_quad == nullptr)
        return false;
    return (p_quad->Flags & (0x04 | 0x10)) == 0;
}

// Replaces the step by its part along the wall plus a push of about 8 map units towards the side
// the person stands on. For a wall from (0, 0) to (256, 0) and a person at greater Z, the step
// (1000, 500) becomes (1000, 2048). Someone exactly on the line gets no push.
void adjust_speed_for_colvect_collision(s32 *p_dx, s32 *p_dz, Thing *p_person, s32 v)
{
    if (!col_vect_valid(v))
        return;
    const ColVect *p_v = &game_col_vects[v];
    s32 wx = p_v->X2 - p_v->X1, wz = p_v->Z2 - p_v->Z1;
    s64 len = map_distance_deltas_fast(wx * 256, 0, wz * 256);
    // Keeps the divisions below from dividing by zero for a wall without length.
    if (len < 10)
        len = 10;
    s64 ux = ((s64)wx << 24) / len;
    s64 uz = ((s64)wz << 24) / len;
    s64 m = (((s64)*p_dx * ux) >> 16) + (((s64)*p_dz * uz) >> 16);
    // The side test in 64 bits: a person far along a long wall overflows 32.
    s64 side = ((s64)p_person->Z - (s64)p_v->Z1 * 256) * ux - ((s64)p_person->X - (s64)p_v->X1 * 256) * uz;
    s64 nx = 0, nz = 0;
    if (side > 0) {
        nx = (-uz) >> 5;
        nz = ux >> 5;
    } else if (side < 0) {
        nx = uz >> 5;
        nz = (-ux) >> 5;
    }
    *p_dx = (s32)(((ux * m) >> 16) + nx);
    *p_dz = (s32)(((uz * m) >> 16) + nz);
}

void set_thing_height_on_ground_mesh(Thing *p_thing, s32 x, s32 z)
{
    s32 tx = x >> 16, tz = z >> 16;
    if (!map_tile_in_range(tx, tz))
        return;
    // Cells of the last row or column use their own corners past the edge.
    s32 tx1 = (tx + 1 < MAP_TILE_WIDTH) ? tx + 1 : tx;
    s32 tz1 = (tz + 1 < MAP_TILE_HEIGHT) ? tz + 1 : tz;
    s32 a00 = map_element(tx, tz)->Alt, a10 = map_element(tx1, tz)->Alt;
    s32 a01 = map_element(tx, tz1)->Alt, a11 = map_element(tx1, tz1)->Alt;
    s32 fx = (x >> 8) & 255, fz = (z >> 8) & 255;
    s32 h;
    // The cell is two triangles split along the diagonal between a10 and a01. With a00 = 10, a10 =
    // 20, a01 = 30, fx = 128 and fz = 64 the height is 10 + 5 + 5 = 20.
    if (fx + fz <= 255)
        h = a00 + (((a10 - a00) * fx) >> 8) + (((a01 - a00) * fz) >> 8);
    else
        h = a11 + (((a01 - a11) * (256 - fx)) >> 8) + (((a10 - a11) * (256 - fz)) >> 8);
    // This also moves the thing to x and z, so a ground step needs no move_onto. For a point off
    // the map the thing stays where it was.
    move_mapwho(p_thing, x, (s32)(s16)h * 256, z);
}

// A face number of a stored face: triangle (above 0) or quad (below 0).
static TqBool walk_face_stored(s16 face)
{
    if (face > 0)
        return game_object_faces3 != nullptr && (u32)face < next_object_face3
            && (u32)face < game_object_faces3_limit;
    if (face < 0)
        return game_object_faces4 != nullptr && (u32)(-(s32)face) < next_object_face4
            && (u32)(-(s32)face) < game_object_faces4_limit;
    return false;
}

static TqBool cell_blocks_walk(s32 tx, s32 tz)
{
    // A cell off the map does not block here; the wall test that follows returns -1 for it and
    // person_move stops on that.
    if (!map_tile_in_range(tx, tz))
        return false;
    return (map_element(tx, tz)->Flags2 & (MEF2_Unkn01 | MEF2_SlopeBlocksWalk)) != 0;
}

static void move_onto(Thing *p_person, s32 nx, s32 nz)
{
    // Keeps the height the person has at this moment, so a face's height must be set before the
    // call.
    move_mapwho(p_person, nx, thing_fine_y(p_person).raw(), nz);
    p_person->U.UPerson.ShoveCount = 0;
    p_person->Flag2 |= PF2_MOVED;
}

// Returns 0 when the turn's move is settled, which includes a razor wire hit that uses it up, and
// otherwise 1 or the index of the thing bumped into. Up to three passes look for a step that can
// be taken, and only then is the person moved. PF2_MOVED tells whether a step was really made.
s32 person_move(Thing *p_person)
{
    TngUPerson *p_up = &p_person->U.UPerson;
    // The door marks tell of this move only: a move that stops before its
    // wall tests (a bump into a person) reads no door met by whoever moved
    // last.
    word_1AA390 = 0;
    word_1AA392 = 0;
    word_1AA394 = 0;
    // So does the area edge: only this move's area test sets it.
    p_person->Flag2 &= ~PF2_AREA_EDGE;
    // Comes round once in 128 turns for each person, with the turn shifted by index: person 1 is
    // asked when gameturn is 96 modulo 128.
    if (((32 * (u32)p_person->SelfIndex + gameturn) & 127) == 0)
        process_random_speech(p_person, false);
    if (p_person->SubType == 7 && !IsSamplePlaying(p_person->SelfIndex, 79, nullptr))
        play_dist_sample(p_person, 79, 127, 64, 100, -1, 3);
    if (p_up->AnimMode == 21)
        switch_person_anim_mode(p_person, 0);
    if (p_person->Flag & (PF_IN_VEHICLE | PF_SUSPENDED))
        return 1;
    // A face that was never stored (a damaged level) counts as the ground.
    if (p_up->OnFace != 0 && !walk_face_stored(p_up->OnFace))
        p_up->OnFace = 0;
    // Stamina.
    s32 cost = std::abs((s32)(p_up->Mood >> 5)) - person_mod_chest_level(p_person);
    // Chest mods can cancel the cost of mood but never turn it into a gain. A Mood of 100 costs 3,
    // and chest level 2 brings that down to 1.
    if (cost < 0)
        cost = 0;
    p_up->Stamina -= cost;
    if (p_person->Flag2 & PF2_RUNNING) {
        if (is_agent(p_person))
            p_up->Stamina += 2 * person_mod_legs_level(p_person) - 7;
        if (p_up->Stamina < (s16)(p_up->MaxStamina >> 2) && p_person->State != PERSON_BURNING) {
            switch_person_anim_mode(p_person, gun_out_anim(p_person, 0));
            p_person->Timer1 = p_person->StartTimer1 = 48;
            p_person->Flag2 &= ~PF2_RUNNING;
            p_person->Speed = calc_person_speed(p_person);
        }
    }
    // A straight shove sets VX to 16, which makes the step equal to Speed: 512 fine units, or 2
    // map units, for a Speed of 512.
    s32 dx = (p_person->Speed * p_person->VX) >> 4;
    s32 dz = (p_person->Speed * p_person->VZ) >> 4;
    p_person->Flag2 &= ~PF2_MOVED;
    // With no retries a wall never sets blocked, so wanderers and people on a face do not slide.
    // The crossed vector goes straight to the checks after the loop.
    s32 retries = (p_person->State == WANDER || p_up->OnFace != 0) ? 0 : 2;
    s32 v = 0, nx = 0, nz = 0;
    for (s32 pass = 0; pass < 3; pass++) {
        nx = p_person->X + dx;
        nz = p_person->Z + dz;
        if (nx < 0 || nz < 0 || nx > 0x7FFFFF || nz > 0x7FFFFF)
            return 1;
        s32 r = check_for_other_people(nx, thing_fine_y(p_person), nz, p_person);
        // Someone let through others keeps that right until a target point is free; then both
        // flags clear and bumps stop the person again. Until then a vehicle still stops those
        // without PF_FORCE_PASS.
        if (p_person->Flag & (PF_PASS_THROUGH | PF_FORCE_PASS)) {
            if (r != 0) {
                p_up->BumpCount++;
                if (!(p_person->Flag & PF_FORCE_PASS) && (p_person->Flag & PF_ON_VEHICLE))
                    return 1;
            } else {
                p_person->Flag &= ~(PF_PASS_THROUGH | PF_FORCE_PASS);
            }
        } else if (r != 0) {
            p_up->BumpCount++;
            return r;
        }
        // An area command outside the command pool confines nobody. A person
        // with no area (persuaded, or its script moved on) is at no edge.
        if (p_up->AreaCommand != 0 && game_commands != nullptr
            && p_up->AreaCommand < get_memory_ptr_allocated_count((void **)&game_commands)
            && !check_person_within(p_up->AreaCommand, (nx + dx) >> 8, (nz + dz) >> 8)) {
            // The point tested lies one step beyond the target, so the person halts before the
            // border rather than on it.
            p_person->Flag2 |= PF2_AREA_EDGE;
            return 1;
        }
        s32 cx = p_person->X >> 16, cz = p_person->Z >> 16;
        s32 tx = (nx >> 16) - cx, tz = (nz >> 16) - cz;
        // Cleared in each pass so that a door met by an abandoned step is not opened.
        word_1AA394 = word_1AA392 = 0;
        TqBool blocked = false, retry = false;
        auto test = [&](s32 x, s32 z) {
            v = move_colide_on_tile(p_person, x, z, dx, dz);
            if (retries != 0 && move_blocked_by_collision_vect(p_person, v))
                blocked = true;
        };
        // The person's own cell comes first, then the neighbour along Z, the one along X and the
        // diagonal one. The first vector found ends the search, as does the -1 of a cell off the
        // map.
        test(cx, cz);
        if (!blocked && tz != 0 && v == 0) {
            // People on a face stand above the ground, so the cell's walk flags do not concern
            // them.
            if (p_up->OnFace == 0 && cell_blocks_walk(cx, cz + tz)) {
                if (retries == 0 || (p_person->Flag & PF_PERSUADED)) {
                    p_up->BumpCount++;
                    return 1;
                }
                // Only the blocked axis is dropped. The shortened step then starts a new pass,
                // because its target has not been tested against people, the area or walls.
                dz = 0;
                retry = true;
            } else {
                test(cx, cz + tz);
            }
        }
        if (!retry && !blocked && tx != 0 && v == 0) {
            if (p_up->OnFace == 0 && cell_blocks_walk(cx + tx, cz)) {
                if (retries == 0 || (p_person->Flag & PF_PERSUADED)) {
                    p_up->BumpCount++;
                    return 1;
                }
                dx = 0;
                retry = true;
            } else {
                test(cx + tx, cz);
            }
        }
        if (!retry && !blocked && tx != 0 && tz != 0 && v == 0) {
            // Neither axis alone is to blame for a blocked diagonal cell, so the move ends without
            // a retry.
            if (p_up->OnFace == 0 && cell_blocks_walk(cx + tx, cz + tz)) {
                p_up->BumpCount++;
                return 1;
            }
            test(cx + tx, cz + tz);
        }
        if (retry) {
            // Each change of the step spends one of the two retries. The third pass therefore
            // starts with none, and a blocked cell there ends the move.
            retries--;
            continue;
        }
        if (!blocked)
            break;
        adjust_speed_for_colvect_collision(&dx, &dz, p_person, v);
        retries--;
        if (pass == 2) {
            // No pass left to try the slid step.
            return 1;
        }
    }
    if (debug_hud_collision || byte_1C844F)
        person_move_draw_hooks.line_at_ground(p_person->X >> 8, p_person->Z >> 8,
            (p_person->X >> 8) + (dx >> 7), (p_person->Z >> 8) + (dz >> 7), 230);
    if (v < 0)
        return 1;
    // The wire's number is stored negated in Owner. Wire cuts the step to an eighth, 1024 to 128,
    // for the dead as well, but only the living and undestroyed are hit by it. If the hit does not
    // use up the move, clearing v lets the person creep on.
    if (v > 0 && col_list_valid(word_1AA38E) && game_col_vects_list[word_1AA38E].Owner < 0) {
        nx = p_person->X + (dx >> 3);
        nz = p_person->Z + (dz >> 3);
        if (!(p_person->Flag & PF_DESTROYED) && p_person->State != DEAD && p_person->State != DIEING) {
            if (person_hit_razor_wire(p_person, -game_col_vects_list[word_1AA38E].Owner))
                return 0;
        }
        v = 0;
    }
    // The person goes on only when the door answers 1. v is then cleared, or the door's own wall
    // would still stop the step, and the side decides whether the person now counts as indoors.
    if (word_1AA392 != 0) {
        p_person->Flag2 |= PF2_DOOR_USED;
        s32 opened = create_intelligent_door(word_1AA392);
        p_up->LastDist = 32000;
        if (opened != 1)
            return 1;
        v = 0;
        if (word_1AA394 > 0)
            p_person->Flag2 &= ~PF2_INDOORS;
        else if (word_1AA394 < 0)
            p_person->Flag2 |= PF2_INDOORS;
    }
    if (p_up->OnFace != 0) {
        // The present face is tried first and a connected one second. Either sets the height that
        // move_onto then keeps.
        if (set_thing_height_on_face(p_person, nx, nz, p_up->OnFace)
            || find_and_set_connected_face(p_person, nx, nz)) {
            move_onto(p_person, nx, nz);
            return 0;
        }
        // The wall crossed is the edge of the face underfoot, so the person steps off it. The
        // height stays as it is for this step; the next plain ground step takes it from the mesh.
        if (v > 0 && col_vect_valid(v) && game_col_vects[v].Face == p_up->OnFace) {
            p_up->OnFace = 0;
            p_up->Flag3 &= ~PF3_LEFT_TRAIN;
            move_onto(p_person, nx, nz);
            return 0;
        }
        return 1;
    }
    if (v > 0 && col_vect_valid(v) && game_col_vects[v].Face != 0) {
        s16 face = game_col_vects[v].Face;
        // From the ground, a wall whose face can be walked on is a way up. If the face gives no
        // height at the target, the wall is ignored and the step stays on the ground.
        if (!face_is_blocking_walk(face)) {
            if (set_thing_height_on_face(p_person, nx, nz, face)) {
                p_up->OnFace = face;
                move_onto(p_person, nx, nz);
                return 0;
            }
            v = 0;
        }
    }
    if (v == 0) {
        set_thing_height_on_ground_mesh(p_person, nx, nz);
        p_up->ShoveCount = 0;
        p_person->Flag2 |= PF2_MOVED;
        return 0;
    }
    return 1;
}

void process_im_shoved(Thing *p_person)
{
    s32 vx = p_person->VX, vz = p_person->VZ;
    // Count 4 gives (4 + 7) & 7 = 3, heading (181, -181), which the shift by 4 turns into (11,
    // -12). Successful steps then go through headings 2, 1 and 0.
    s32 dir = (p_person->U.UPerson.ShoveCount + 7) & 7;
    p_person->VX = angle_direction[dir][0] >> 4;
    p_person->VZ = angle_direction[dir][1] >> 4;
    // A successful step clears ShoveCount; the shove goes on from the count
    // held before it, turning one eighth each turn until it runs out.
    u8 count = p_person->U.UPerson.ShoveCount;
    s32 r = person_move(p_person);
    // The person's own heading is put back whether or not the step succeeded. A blocked step ends
    // the shove at once.
    p_person->VX = (s16)vx;
    p_person->VZ = (s16)vz;
    if (r == 0)
        p_person->U.UPerson.ShoveCount = (u8)(count - 1);
    else
        p_person->U.UPerson.ShoveCount = 0;
}

void process_random_speech(Thing *p_person, TqBool quiet)
{
    if (ingame.TrackThing != 0 || (p_person->Flag2 & PF2_QUIET) || (p_person->Flag & PF_PERSUADED) || quiet)
        return;
    // Drawn before the subtype is looked at, so people without lines use up a random number too.
    // Subtype 6 picks from 57 to 59, 8 from 50 to 53, and 10 from 60 or 61.
    u16 r = LqRandomAnyShort();
    s32 speech;
    switch (p_person->SubType) {
    case 6:
        speech = 57 + r % 3;
        break;
    case 8:
        speech = 50 + (r & 3);
        break;
    case 10:
        speech = 60 + (r & 1);
        break;
    default:
        return;
    }
    play_dist_speech(p_person, (u16)speech, 127, 64, 100, 0, 3);
}

// Returns 1 when the way is free and 0 when a wall or the map's edge is in it. dx and dz are in
// map units.
s32 vector_in_way(Thing *p_thing, s32 dx, s32 dz)
{
    s32 px = p_thing->X >> 8, pz = p_thing->Z >> 8;
    // Samples lie at most about 64 units apart, a quarter of a cell: a distance of 300 gives 5
    // steps and 6 samples.
    s32 count = map_distance_deltas_fast(dx, 0, dz) / 64 + 1;
    s32 sx = dx / count, sz = dz / count;
    for (s32 i = 0; i <= count; i++) {
        s32 x = px + i * sx, z = pz + i * sz;
        // A way that leaves the map is in the way.
        if (!map_coords_in_range(x, z))
            return 0;
        s32 cell = (z >> 8) * MAP_TILE_WIDTH + (x >> 8);
        // The samples only choose the cells; the whole vector is tested in each one. Since
        // do_move_colide looks two steps ahead, a wall beyond the end but listed in a visited cell
        // counts as well.
        if (do_move_colide(p_thing, dx * 256, dz * 256, cell) != 0)
            return 0;
    }
    return 1;
}

s32 check_col_collision_when_moved_by(Thing *p_thing, s32 dx, s32 dz)
{
    s64 sq = (s64)dx * dx + (s64)dz * dz;
    // The square is capped so that it fits 32 bits. An offset of (200, 0) gives 3 samples, at 0,
    // 66 and 132 units, each taken 3 height units above the ground at its own point.
    s32 n = (s32)(LqSqrL(sq > 0xFFFFFFFFll ? 0xFFFFFFFFu : (u32)sq) / 64);
    if (n < 1)
        n = 1;
    s32 px = p_thing->X >> 8, pz = p_thing->Z >> 8;
    for (s32 i = 0; i < n; i++) {
        s32 x = px + i * (dx / n), z = pz + i * (dz / n);
        s32 r = check_col_collision(x, fine_to_alt(alt_at_point((s16)x, (s16)z)) + AltHeight(3), z);
        if (r != 0)
            return r;
    }
    return 0;
}

s32 thing_collide_with_thing_when_moved_by(Thing *p_thing, s32 dx, s32 dz)
{
    s32 x = (p_thing->X >> 8) + dx, z = (p_thing->Z >> 8) + dz;
    if (!map_coords_in_range(x, z))
        return 0;
    // Only the chain of the target cell is looked at, and heights play no part. Circles that just
    // touch count as a collision.
    s16 idx = map_element(x >> 8, z >> 8)->MapwhoHead;
    for (s32 k = 0; idx != 0 && k < PERSON_MOVE_CHAIN_LIMIT; k++, idx = mapwho_next(idx)) {
        s32 ox, oz, orad;
        if (idx > 0 && idx < THINGS_LIMIT) {
            ox = things[idx].X >> 8, oz = things[idx].Z >> 8, orad = things[idx].Radius;
        } else if (idx < 0 && idx >= -STHINGS_LIMIT) {
            ox = sthings[idx].X >> 8, oz = sthings[idx].Z >> 8, orad = sthings[idx].Radius;
        } else {
            break;
        }
        s64 ddx = ox - x, ddz = oz - z;
        if (orad + p_thing->Radius >= (s32)LqSqrL((u32)(ddx * ddx + ddz * ddz)))
            return idx;
    }
    return 0;
}

TqBool check_ground_unkn01(Thing *p_thing, s32 dx, s32 dz)
{
    s32 x = (p_thing->X >> 8) + dx, z = (p_thing->Z >> 8) + dz;
    // 128 cells of 256 units make 0x8000, so that bit marks a coordinate past the edge or below
    // zero. Such ground is reported as blocked.
    if ((x & 0x8000) || (z & 0x8000) || !map_coords_in_range(x, z))
        return true;
    const MapElement *p_mapel = map_element(x >> 8, z >> 8);
    // MEF2_Unkn02 overrides the computed tile test but not the two blocking flags, which give true
    // in either case.
    if ((!compute_map_tile_is_blocking_walk(x >> 8, z >> 8) || (p_mapel->Flags2 & MEF2_Unkn02))
        && !(p_mapel->Flags2 & (MEF2_Unkn01 | MEF2_SlopeBlocksWalk)))
        return false;
    return true;
}

static void no_line(s32, s32, s32, s32, u8) {}
static void no_number(s32, s32, s32) {}
static void no_circle(s32, AltHeight, s32, s32, u8) {}

// The hooks are called without a null check, so a replacement must fill all three entries.
const PersonMoveDrawHooks person_move_draw_hooks_default = {no_line, no_number, no_circle};
PersonMoveDrawHooks person_move_draw_hooks = person_move_draw_hooks_default;
