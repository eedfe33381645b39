// Mouse picking while the mission view draws: the drawers call these
// callbacks for every walkable face and every static or person sprite, and
// the hit of the highest kind (far to near within a kind) is left in the
// local player's record.
#include "enginpick.h"

#include "control.h"
#include "enginbckt.h"
#include "engincam.h"
#include "enginfacq.h"
#include "enginsprt.h"
#include "engine_records.h"
#include "game.h"
#include "guiboxes.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "poly.h"
#include "renderer.h"
#include "thing.h"
#include "thing_face.h"
#include "weapon.h"
#include "hud_target.h"

// Tests the mouse against shapes as they are drawn and keeps the result in the local player's
// `PointedThing` and `TargetKind`. A render callback compares the kind found so far with a
// threshold, then calls a check that does the geometry and overwrites both fields on a hit. A
// found item may still be replaced by a later item, while a found face or target stops further
// tests of its own kind. Faces also leave a map position and a height probe, and in network games
// another player's agent is noted separately from the target.
Thing thing_on_face;

static Player &picker(void) { return players[local_player_no % PLAYERS_LIMIT]; }

// The sign of the index selects the pool: above 0 is `things`, below 0 is `sthings`, which is
// subscripted with the negative number itself. Index 0 or one out of range returns 0 and leaves
// `*p_subtype` untouched, so the caller must preset it.
static u8 sprite_thing_type(s32 idx, u8 *p_subtype)
{
    if (idx > 0 && idx < THINGS_LIMIT) {
        *p_subtype = things[idx].SubType;
        return things[idx].Type;
    }
    if (idx < 0 && idx >= -STHINGS_LIMIT) {
        *p_subtype = sthings[idx].SubType;
        return sthings[idx].Type;
    }
    return 0;
}

// The screen box of the sprite just drawn; false when its frame is unknown.
static TqBool sprite_box(u16 sprite, TqBool minimum, s32 *p_x, s32 *p_y, s32 *p_w, s32 *p_h)
{
    if (game_sort_sprites == nullptr || sprite >= sort_sprites_limit)
        return false;
    const SortSprite &spr = game_sort_sprites[sprite];
    const Frame *p_frame = anim_frame(spr.Frame);
    if (p_frame == nullptr)
        return false;
    const s32 s = overall_scale;
    // The scale has 8 fraction bits, so 256 leaves offsets unchanged. Frame sizes lose one bit
    // more: at scale 256 an `SWidth` of 40 gives a box 20 wide.
    s32 x = spr.X + ((word_1A5834 * s) >> 8), y = spr.Y + ((word_1A5836 * s) >> 8);
    s32 w = (p_frame->SWidth * s) >> 9, h = (p_frame->SHeight * s) >> 9;
    if (minimum) {
        // Small sprites get a box that is easier to hit, grown about its middle. A width of 10
        // moves x left by (17 - 10) >> 1 = 3 and becomes 16.
        if (w <= 15) {
            x -= (17 - w) >> 1;
            w = 16;
        }
        if (h < 20) {
            y -= (21 - h) >> 1;
            h = 20;
        }
    }
    *p_x = x, *p_y = y, *p_w = w, *p_h = h;
    return true;
}

static TqBool mouse_in_sprite(u16 sprite, TqBool minimum)
{
    s32 x, y, w, h;
    return sprite_box(sprite, minimum, &x, &y, &w, &h) && in_box(lqDisplay.MouseX, lqDisplay.MouseY, x, y, w, h);
}

// The box test has to come first, since it also proves that `sprite` is a valid index before
// `PThing` is read.
u8 check_mouse_overlap(u16 sprite)
{
    if (!mouse_in_sprite(sprite, true))
        return 0;
    picker().PointedThing = (s16)game_sort_sprites[sprite].PThing;
    picker().TargetKind = PTgK_TARGET;
    return 1;
}

u8 check_mouse_overlap_corpse(u16 sprite)
{
    if (!mouse_in_sprite(sprite, true))
        return 0;
    picker().PointedThing = (s16)game_sort_sprites[sprite].PThing;
    picker().TargetKind = PTgK_CORPSE;
    return 1;
}

u8 check_mouse_overlap_item(u16 sprite)
{
    s32 x, y, w, h;
    if (!sprite_box(sprite, false, &x, &y, &w, &h))
        return 0;
    const s32 idx = game_sort_sprites[sprite].PThing;
    // Once an item is picked, a static thing with another nonzero weapon type cannot replace it,
    // except types 12 and 13. Those are tested with a box of double size about the same centre: x
    // 100 and width 20 become x 90 and width 40.
    if (picker().TargetKind == PTgK_ITEM) {
        const u16 kind = (idx < 0 && idx >= -STHINGS_LIMIT) ? sthings[idx].U.UEffect.WeaponType : 0;
        if (kind != 0) {
            if (kind != 12 && kind != 13)
                return 0;
            x -= w >> 1, y -= h >> 1;
            w *= 2, h *= 2;
        }
    }
    if (!in_box(lqDisplay.MouseX, lqDisplay.MouseY, x, y, w, h))
        return 0;
    picker().PointedThing = (s16)idx;
    picker().TargetKind = PTgK_ITEM;
    return 1;
}

// Leaves `PointedThing` and `TargetKind` alone, so this mark can exist beside any picked target.
u8 check_mouse_over_unkn2(u16 sprite, Thing *p_agent)
{
    s32 x, y, w, h;
    if (!sprite_box(sprite, true, &x, &y, &w, &h) || !in_box(lqDisplay.MouseX, lqDisplay.MouseY, x, y, w, h))
        return 0;
    mouse_over_unkn2_tng = p_agent->SelfIndex;
    mouse_over_unkn2_y = y - 8;
    mouse_over_unkn2_x = x + h / 2;
    return 1;
}

void check_mouse_over_face(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3, u16 face, u8 type)
{
    if (pktrec_mode == PICK_PKTREC_PLAYBACK)
        return;
    const s32 mx = lqDisplay.MouseX, my = lqDisplay.MouseY;
    if (!check_big_point_triangle(mx, my, p1->X, p1->Y, p2->X, p2->Y, p3->X, p3->Y))
        return;
    // `q`, `r` and `s` choose the corners matching the three screen points, which pair with `r`,
    // `s`, `q` in that order. Type 1 is a triangle, types 2 and 3 are the halves of a quad; type 3
    // pairs p1, p2, p3 with corners 1, 2, 3.
    const u16 *p_no;
    u16 obj;
    int q, r, s;
    s16 target;
    switch (type) {
    case 1:
        if (face == 0 || face >= next_object_face3)
            return;
        p_no = game_object_faces3[face].PointNo, obj = game_object_faces3[face].Object;
        q = 0, r = 2, s = 1, target = (s16)face;
        break;
    case 2:
    case 3:
        if (face == 0 || face >= next_object_face4)
            return;
        p_no = game_object_faces4[face].PointNo, obj = game_object_faces4[face].Object;
        if (type == 2)
            q = 0, r = 2, s = 1;
        else
            q = 3, r = 1, s = 2;
        // The sign tells the two face pools apart: triangle 12 is stored as 12, quad 12 as -12.
        target = (s16)-(s32)face;
        break;
    default:
        LqErrorLog("KRVN: %s: Invalid type=%d\n", "check_mouse_over_face", (int)type);
        return;
    }
    // The pick is recorded before the index checks below, so a face whose map position cannot be
    // found still counts as pointed at, with `mouse_map_x` and `mouse_map_z` left as they were.
    Player &pl = picker();
    pl.PointedThing = target;
    pl.TargetKind = PTgK_FACE;
    if (obj >= next_object || p_no[q] >= next_object_point || p_no[r] >= next_object_point ||
        p_no[s] >= next_object_point)
        return;
    // `x` and `z` go in as the object's map position and are replaced by the position under the
    // mouse.
    s32 x = game_objects[obj].MapX, z = game_objects[obj].MapZ;
    if (!get_mapcoord_on_face_points(&x, &z, p1, p2, p3, &game_object_points[p_no[r]],
            &game_object_points[p_no[s]], &game_object_points[p_no[q]], mx, my))
        return;
    if (type == 1)
        set_thing_height_on_face_tri(&thing_on_face, x << 8, z << 8, face);
    else
        set_thing_height_on_face_quad(&thing_on_face, x << 8, z << 8, face);
    mouse_map_x = x;
    mouse_map_z = z;
}

void screen_position_face_render_callback(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3,
    u16 face, u8 type)
{
    if (picker().TargetKind <= PTgK_FACE_MAX_BELOW)
        check_mouse_over_face(p1, p2, p3, face, type);
}

void screen_sorted_sprite_statc_render_callback(u16 sprite)
{
    if (game_sort_sprites == nullptr || sprite >= sort_sprites_limit)
        return;
    u8 subtype = 0;
    const u8 type = sprite_thing_type(game_sort_sprites[sprite].PThing, &subtype);
    if (picker().TargetKind <= PTgK_ITEM && type == TT_DROPPED_ITEM)
        check_mouse_overlap_item(sprite);
    // The kind is read again here. Subtypes 3 and 7 compete as items, while subtype 48 becomes a
    // full target, which no later item can replace.
    if (picker().TargetKind <= PTgK_ITEM && type == TT_MINE) {
        if (subtype == 3 || subtype == 7)
            check_mouse_overlap_item(sprite);
        else if (subtype == 48)
            check_mouse_overlap(sprite);
    }
}

void screen_sorted_sprite_persn_render_callback(u16 sprite)
{
    if (game_sort_sprites == nullptr || sprite >= sort_sprites_limit)
        return;
    const s32 idx = game_sort_sprites[sprite].PThing;
    Thing *p_person = thing_in_pool(idx);
    if (p_person == nullptr)
        return;
    // People of the local player's own group are not picked, but still reach the network part
    // below.
    if (p_person->U.UPerson.EffectiveGroup != ingame.LocalPlayerGroup) {
        if (p_person->Flag & TngF_Destroyed) {
            if (picker().TargetKind <= PTgK_NONE)
                check_mouse_overlap_corpse(sprite);
        } else if (picker().TargetKind <= PTgK_PERSON_MAX_BELOW) {
            check_mouse_overlap(sprite);
        }
    }
    if (!in_network_game)
        return;
    // A persuaded person leads to its owner, so pointing at a follower marks the agent who
    // controls it.
    Thing *p_agent = nullptr;
    if (person_is_other_players_agent(p_person, local_player_no)) {
        p_agent = p_person;
    } else if (p_person->Flag & TngF_Persuaded) {
        const s16 owner = p_person->Owner;
        if (owner > 0 && owner < THINGS_LIMIT && person_is_other_players_agent(&things[owner], local_player_no))
            p_agent = &things[owner];
    }
    if (p_agent != nullptr && p_agent->U.UPerson.CurrentWeapon != WEP_CLONE_DISGUISE)
        check_mouse_over_unkn2(sprite, p_agent);
}

// Has the signature of the picking callback and changes nothing, so it can take its place where
// faces are drawn without picking.
void screen_position_face_render_null_callback(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3,
    u16 face, u8 type)
{
    (void)p1, (void)p2, (void)p3, (void)face, (void)type;
}

void screen_sorted_sprite_render_null_callback(u16 sprite) { (void)sprite; }
