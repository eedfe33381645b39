// The draw list: fixed pools refilled every frame, 24000 depth buckets.
#include "enginbckt.h"

#include "engine_records.h"
#include "lqassert.h"
#include "memory_table.h"
#include "enginshadw.h"

// Every record fits its row of the engine memory table.
static_assert(sizeof(DrawItem) == 5);
static_assert(sizeof(ScreenPoint) <= 8);
static_assert(sizeof(SortSprite) == 16);
// A kind 27 text is written over PThing .. Scale, so the bytes from offset 8 to the end of Scale
// (4 + 1 + 1 + 2) must stay exactly eight; moving or resizing a field in that span would make the
// characters run into other data.
static_assert(offsetof(SortSprite, PThing) == 8 && offsetof(SortSprite, Scale) + 2 - offsetof(SortSprite, PThing) ==
    SORT_SPRITE_TEXT_LEN);
static_assert(sizeof(SortLine) == 11);
static_assert(sizeof(FloorTile) <= 39);

// Each entry is the index in game_draw_list of the item added last at that depth, with 0 for an
// empty bucket. reset_drawlist does not touch this array: the two list walks zero each head as
// they take it.
u16 buckets[BUCKETS_COUNT];

// Starts at 1 because index 0 is the end mark of a chain, so slot 0 of the list is never handed
// out.
u16 next_draw_item = 1;
DrawItem *p_current_draw_item;
u16 next_screen_point;
u16 next_sort_sprite;
SortSprite *p_current_sort_sprite;
u16 next_sort_line;
SortLine *p_current_sort_line;
s16 next_floor_tile = 1;
u16 next_special_obj_face3 = 1;
u16 next_special_obj_face4 = 1;
u16 tnext_floor_texture;
u8 nuclear_overexposure;

FaceRenderCallback screen_position_face_render_cb;
SpriteRenderCallback screen_sorted_sprite_statc_render_cb;
SpriteRenderCallback screen_sorted_sprite_persn_render_cb;

// Indexed by DrawItem::Type, so the order must follow DrawItemKinds exactly. Kinds 0, 2 and 8 have
// no drawer and are skipped.
DrawItemDrawer draw_item_drawers_2[DRAW_ITEM_KINDS] = {
    nullptr, draw_object_face3d_textrd, nullptr, draw_sort_sprite1a, draw_floor_tile1a, draw_ex_face,
    draw_floor_tile1b, draw_object_face3g_textrd, nullptr, draw_object_face4d_textrd, draw_object_face3d_textrd,
    draw_sort_line1a, draw_special_object_face4, draw_sort_sprite_frame_pers_v, draw_object_face4_pole,
    draw_sort_sprite1c, draw_object_face4g_textrd, draw_object_face3_reflect, draw_object_face4_reflect,
    draw_sort_sprite_person_shadow, draw_shrapnel, draw_phwoar, draw_sort_sprite_long_prop_bar,
    draw_object_face4_tran_tint, draw_object_face3_tran_tint, draw_fire_flame, draw_sort_sprite_number,
    draw_sort_sprite_short_text, draw_sort_sprite_frame_pers_b, draw_sort_sprite_frame_efct_v,
};

// Same indexing as draw_item_drawers_2, but kinds 1, 9 and 10 go to the _dk drawers and kinds 16
// to 27 are null, so that walk passes over them.
DrawItemDrawer draw_item_drawers_1[DRAW_ITEM_KINDS] = {
    nullptr, draw_object_face3d_textrd_dk, nullptr, draw_sort_sprite1a, draw_floor_tile1a, draw_ex_face,
    draw_floor_tile1b, draw_object_face3g_textrd, nullptr, draw_object_face4d_textrd_dk,
    draw_object_face3d_textrd_dk, draw_sort_line1a, draw_special_object_face4, draw_sort_sprite_frame_pers_v,
    draw_object_face4_pole, draw_sort_sprite1c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, draw_sort_sprite_frame_pers_b, draw_sort_sprite_frame_efct_v,
};

// Pushes the item on the front of its bucket's chain, so within one bucket the item added last is
// drawn first. Returns false and changes nothing when there is no list or it is full.
TqBool draw_item_add(u8 kind, u16 index, s32 depth)
{
    // Depths are pulled into 1 .. 23999 rather than refused: -50 goes to bucket 1 and 30000 to
    // bucket 23999. Without this the index would leave the buckets array.
    if (depth <= 0)
        depth = BUCKET_DEPTH_MIN;
    if (depth > BUCKET_DEPTH_MAX)
        depth = BUCKET_DEPTH_MAX;
    if (game_draw_list == nullptr || next_draw_item >= draw_items_limit)
        return false;
    DrawItem *p_item = &game_draw_list[next_draw_item];
    p_item->Type = kind;
    p_item->Child = index;
    // The old head must be saved as the link before the head is overwritten, or the rest of the
    // chain is lost.
    p_item->Next = buckets[depth];
    buckets[depth] = next_draw_item;
    next_draw_item++;
    p_current_draw_item = p_item + 1;
    return true;
}

// Takes a draw item and a line record together. The pool counter moves only after draw_item_add
// succeeds, so a failure uses up neither. The record is not cleared here; the caller has to fill
// it.
SortLine *draw_item_add_line(u8 kind, s32 depth)
{
    if (next_sort_line >= sort_lines_limit || !draw_item_add(kind, next_sort_line, depth))
        return nullptr;
    SortLine *p_line = &game_sort_lines[next_sort_line++];
    p_current_sort_line = p_line + 1;
    return p_line;
}

SortSprite *draw_item_add_sprite(u8 kind, s32 depth)
{
    if (next_sort_sprite >= sort_sprites_limit || !draw_item_add(kind, next_sort_sprite, depth))
        return nullptr;
    SortSprite *p_spr = &game_sort_sprites[next_sort_sprite++];
    p_current_sort_sprite = p_spr + 1;
    return p_spr;
}

// Reserves count consecutive points and returns the first. The index stored in the draw item is
// the caller's own, not that of the points, and room for the points is tested first so that a
// refusal leaves no item behind.
ScreenPoint *draw_item_add_points(u8 kind, u16 index, s32 depth, u16 count)
{
    if ((u32)next_screen_point + count > screen_points_limit || !draw_item_add(kind, index, depth))
        return nullptr;
    ScreenPoint *p_pt = &game_screen_point_pool[next_screen_point];
    next_screen_point += count;
    return p_pt;
}

FloorTile *draw_item_add_floor_tile(u8 kind, s32 depth)
{
    // The counter is signed, so a negative value is refused before it can be used as an index or
    // cast to the item's u16 child.
    if (next_floor_tile < 0 || (u32)next_floor_tile >= floor_tiles_limit ||
        !draw_item_add(kind, (u16)next_floor_tile, depth))
        return nullptr;
    return &game_floor_tiles[next_floor_tile++];
}

// Leaves PointNo as the slot last held it; the caller must set the four point numbers itself.
ObjectFace4 *draw_item_add_special_obj_face4_no_pts(u8 kind, s32 depth)
{
    if (next_special_obj_face4 >= game_special_obj_faces4_limit ||
        !draw_item_add(kind, next_special_obj_face4, depth))
        return nullptr;
    return &game_special_obj_faces4[next_special_obj_face4++];
}

ObjectFace4 *draw_item_add_special_obj_face4(u8 kind, s32 depth)
{
    // Room for four points is checked before the face is taken, because an enlisted face cannot be
    // withdrawn. With next_screen_point at 20 the face gets points 20 to 23 and the counter ends
    // at 24.
    if ((u32)next_screen_point + 4 > screen_points_limit)
        return nullptr;
    ObjectFace4 *p_face = draw_item_add_special_obj_face4_no_pts(kind, depth);
    if (p_face == nullptr)
        return nullptr;
    for (int k = 0; k < 4; k++)
        p_face->PointNo[k] = next_screen_point++;
    return p_face;
}

// Must run before a frame's items are added. It only rewinds the counters and cursors; the old
// records stay in the pools until they are overwritten.
void reset_drawlist()
{
    next_screen_point = 0;
    next_sort_line = 0;
    p_current_sort_line = game_sort_lines;
    next_draw_item = 1;
    p_current_draw_item = game_draw_list != nullptr ? &game_draw_list[1] : nullptr;
    next_sort_sprite = 0;
    p_current_sort_sprite = game_sort_sprites;
    next_special_obj_face3 = 1;
    next_special_obj_face4 = 1;
    tnext_floor_texture = next_floor_texture;
    next_floor_tile = 1;
}

namespace {

// An item index of a list; a link beyond the items of this frame ends it.
inline bool item_valid(u16 item) { return item != 0 && item < next_draw_item; }

}  // namespace

void draw_drawitem_1(u16 first)
{
    for (u16 item = first; item_valid(item); item = game_draw_list[item].Next) {
        const DrawItem &it = game_draw_list[item];
        if (it.Type < DRAW_ITEM_KINDS && draw_item_drawers_1[it.Type] != nullptr)
            draw_item_drawers_1[it.Type](it.Child);
    }
}

void draw_drawitem_2(u16 first)
{
    LQASSERT(screen_position_face_render_cb != NULL, "../../src/enginbckt");
    LQASSERT(screen_sorted_sprite_statc_render_cb != NULL, "../../src/enginbckt");
    LQASSERT(screen_sorted_sprite_persn_render_cb != NULL, "../../src/enginbckt");
    int drawn = 0;
    // The cap counts items without a drawer too. As chains run from newest to oldest, the items
    // past 2000 that are left out are the ones added earliest.
    for (u16 item = first; item_valid(item) && drawn < BUCKET_ITEMS_DRAWN_MAX; item = game_draw_list[item].Next) {
        const DrawItem &it = game_draw_list[item];
        if (it.Type < DRAW_ITEM_KINDS && draw_item_drawers_2[it.Type] != nullptr)
            draw_item_drawers_2[it.Type](it.Child);
        drawn++;
    }
}

void draw_drawlist_1()
{
    // Far to near, so nearer items paint over farther ones. The head is zeroed before its chain is
    // drawn, which leaves the bucket empty for the next frame.
    for (s32 depth = BUCKET_DEPTH_MAX; depth >= 0; depth--) {
        u16 head = buckets[depth];
        if (head == 0)
            continue;
        buckets[depth] = 0;
        draw_drawitem_1(head);
    }
}

void draw_drawlist_2()
{
    // Only rain and snow draw between the buckets; without them the post
    // effect is not called, and empty buckets (already as the walk leaves
    // them) are passed over without a store.
    if (gamep_scene_effect_type == SEfT_RAIN || gamep_scene_effect_type == SEfT_SNOW) {
        for (s32 depth = BUCKET_DEPTH_MAX; depth >= 0; depth--) {
            const u16 head = buckets[depth];
            if (head != 0)
                buckets[depth] = 0;
            // Called for each depth, empty or not, and before the bucket's own items, so that
            // nearer items cover what it draws.
            scene_post_effect_for_bucket((u16)depth);
            if (head != 0)
                draw_drawitem_2(head);
        }
        return;
    }
    for (s32 depth = BUCKET_DEPTH_MAX; depth >= 0; depth--) {
        const u16 head = buckets[depth];
        if (head != 0) {
            buckets[depth] = 0;
            draw_drawitem_2(head);
        }
    }
}
