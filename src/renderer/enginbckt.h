// The draw list: items of a frame bucketed by depth and walked far to near
// into the drawers of their kinds.
#pragma once
#include "lqtypes.h"

struct TqPolyPoint;
struct ObjectFace3;
struct ObjectFace4;
struct FloorTexture;

#define BUCKETS_COUNT 24000
#define BUCKET_DEPTH_MIN 1
#define BUCKET_DEPTH_MAX (BUCKETS_COUNT - 1)
// Depth bias the enlisting adds to a view depth.
#define BUCKET_DEPTH_BIAS 12000
// The full walk draws at most this many items of one bucket.
#define BUCKET_ITEMS_DRAWN_MAX 2000
#define DRAW_ITEM_KINDS 30

enum DrawItemKinds : u8 {
    DrIT_Unkn0 = 0,
    DrIT_FACE3_TEXTRD = 1,
    DrIT_SPRITE = 3,
    DrIT_FLOOR_TILE = 4,
    DrIT_EX_FACE = 5,
    DrIT_FLOOR_TILE_B = 6,
    DrIT_FACE3_GOURAUD = 7,
    DrIT_FACE4_TEXTRD = 9,
    DrIT_FACE3_TEXTRD_B = 10,
    DrIT_LINE = 11,
    DrIT_SPECIAL_FACE4 = 12,
    DrIT_PERS_FRAME_V = 13,
    DrIT_POLE = 14,
    DrIT_SPRITE_SCALED = 15,
    DrIT_FACE4_GOURAUD = 16,
    DrIT_FACE3_REFLECT = 17,
    DrIT_FACE4_REFLECT = 18,
    DrIT_PERS_SHADOW = 19,
    DrIT_SHRAPNEL = 20,
    DrIT_PHWOAR = 21,
    DrIT_LONG_BAR = 22,
    DrIT_FACE4_TINT = 23,
    DrIT_FACE3_TINT = 24,
    DrIT_FIRE_FLAME = 25,
    DrIT_NUMBER = 26,
    DrIT_TEXT = 27,
    DrIT_PERS_FRAME = 28,
    DrIT_EFCT_FRAME_V = 29,
};

// In memory only. Links are unsigned: the list holds more than 32767 items.
#pragma pack(push, 1)
struct DrawItem {
    u8 Type;
    u16 Child;  // index in the pool of the kind
    u16 Next;   // next item of the bucket, 0 ends
};
#pragma pack(pop)

struct ScreenPoint {
    s16 X;
    s16 Y;
    s16 Z;
};

// A sprite, line-free number, bar or short text of the list.
struct SortSprite {
    s16 X;
    s16 Y;
    s16 Z;
    u16 Frame;   // frame or sprite; the colour of numbers and texts
    s32 PThing;  // thing index; the bar's data (kind 22); the number (kind 26)
    u8 Brightness;
    u8 Angle;
    u16 Scale;
};
// A short text (kind 27) holds eight characters, not always ended, over
// PThing .. Scale.
#define SORT_SPRITE_TEXT_LEN 8
inline char *sort_sprite_text(SortSprite *p_spr) { return reinterpret_cast<char *>(&p_spr->PThing); }

#pragma pack(push, 1)
struct SortLine {
    s16 X1, Y1, X2, Y2;
    u8 Col;
    u8 Shade;
    u8 Flags;  // bit 0 thick, bit 1 ghosted
};

struct FloorTile {
    s16 X[4];
    s16 Y[4];
    u32 Texture;  // index in game_textures of a textured tile
    s16 Shade[4];
    u8 Col;
    u8 Mode;
    u8 Flags;
    u8 Flags2;
    u8 Ext;
    u16 Offset;  // the cell in game_my_big_map
};
#pragma pack(pop)

extern u16 buckets[BUCKETS_COUNT];

extern u16 next_draw_item;
extern DrawItem *p_current_draw_item;
extern u16 next_screen_point;
extern u16 next_sort_sprite;
extern SortSprite *p_current_sort_sprite;
extern u16 next_sort_line;
extern SortLine *p_current_sort_line;
extern s16 next_floor_tile;
extern u16 next_special_obj_face3;
extern u16 next_special_obj_face4;
extern u16 tnext_floor_texture;
extern u8 nuclear_overexposure;

// The drawer of a kind gets the item's Child.
typedef void (*DrawItemDrawer)(u16 child);
// The full walk's and the overexposed walk's drawers by kind (null: skipped).
extern DrawItemDrawer draw_item_drawers_2[DRAW_ITEM_KINDS];
extern DrawItemDrawer draw_item_drawers_1[DRAW_ITEM_KINDS];

// Picking callbacks of the frame (installed by the frame driver).
typedef void (*FaceRenderCallback)(const TqPolyPoint *p1, const TqPolyPoint *p2, const TqPolyPoint *p3, u16 face,
    u8 type);
typedef void (*SpriteRenderCallback)(u16 sprite);
extern FaceRenderCallback screen_position_face_render_cb;
extern SpriteRenderCallback screen_sorted_sprite_statc_render_cb;
extern SpriteRenderCallback screen_sorted_sprite_persn_render_cb;

TqBool draw_item_add(u8 kind, u16 index, s32 depth);
SortLine *draw_item_add_line(u8 kind, s32 depth);
SortSprite *draw_item_add_sprite(u8 kind, s32 depth);
ScreenPoint *draw_item_add_points(u8 kind, u16 index, s32 depth, u16 count);
FloorTile *draw_item_add_floor_tile(u8 kind, s32 depth);
ObjectFace4 *draw_item_add_special_obj_face4_no_pts(u8 kind, s32 depth);
ObjectFace4 *draw_item_add_special_obj_face4(u8 kind, s32 depth);
void reset_drawlist();
void draw_drawitem_1(u16 first);
void draw_drawitem_2(u16 first);
void draw_drawlist_1();
void draw_drawlist_2();

// The mission's scene effect; only rain and snow act between the buckets.
enum SceneEffectType : s16 {
    SEfT_NONE = 0,
    SEfT_RAIN = 1,
    SEfT_SNOW = 2,
    SEfT_STARS = 3,
};
extern s16 gamep_scene_effect_type;

