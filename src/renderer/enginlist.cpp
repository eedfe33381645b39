// Enlisting of the 3D view's items into the draw list.
#include "enginlist.h"

#include <cstring>

#include "enginbckt.h"
#include "engincam.h"
#include "engine_records.h"
#include "enginexpl.h"
#include "enginwaft.h"
#include "game.h"
#include "level.h"
#include "lqmaths.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include "memory_table.h"
#include "poly.h"
#include "renderer.h"
#include "enginobjt.h"
#include "camera_height.h"

// End edge of the last strip piece made by build_polygon_slice, one corner on either side of the
// beam. A piece built with `continued` set starts from these corners, so nothing may build another
// strip between two pieces of the same beam.
s16 prevpt1_x, prevpt1_y, prevpt2_x, prevpt2_y;

// Read through zig_zag_offset, which keeps the low three bits of an entry: 256 counts as 0, 253 as
// 5 and 270 as 6. The index is masked with 31, so the table must stay 32 entries long.
const u16 zig_zag[32] = {
    256, 240, 360, 265, 256, 270, 240, 256, 253, 272, 250, 246, 240, 260, 265, 256,
    270, 240, 156, 203, 272, 250, 266, 240, 260, 295, 216, 270, 240, 256, 253, 292,
};

namespace {

// Clip bits of a point off one side of the window.
constexpr u8 CLIP_SIDES = EPF_LEFT | EPF_RIGHT | EPF_ABOVE | EPF_BELOW;
// Flames and puffs land in nearer buckets than other items of equal depth.
constexpr s32 FLAME_DEPTH_BIAS = 11950;
constexpr s32 PUFF_DEPTH_BIAS = 11900;
constexpr s32 SPRITE_SCALE_NATURAL = 256;
constexpr u8 LINE_SHADE_PLAIN = 32;
// Colours of the interface table.
constexpr s32 COLOUR_WHITE = 1;
constexpr s32 COLOUR_BLUE = 4;
// Colour kinds of the wobble lines.
constexpr s32 WOBBLE_KIND_WHITE = 100;
// The kinds are ranges tested in rising order by wobble_line_colour: below 100, 100 to 109, 110 to
// 141, and 142 upward. A new kind placed inside a range takes on that range's look.
constexpr s32 WOBBLE_KIND_FADING = 110;
constexpr s32 WOBBLE_KIND_FLICKER = 142;
constexpr s32 WOBBLE_KIND_SPARKS = 10;
constexpr u8 WOBBLE_LINE_THICK = 1;
constexpr s32 SPARK_DEPTH_LIFT = 1024;
constexpr u8 SLICE_DRAW_MODE = VEC_MODE_GHOST_COLOUR_REV;
constexpr u8 DISC_DRAW_MODE = VEC_MODE_GHOST_SHADED_COLOUR_REV;
constexpr u8 GLARE_DRAW_MODE = VEC_MODE_SHADOW_TEXTURE;
constexpr u8 GLARE_TEXTURE_PAGE = 4;

// The height a sprite at a world height in altitude units is projected at,
// raised with a wafting floor.
s32 sprite_height_y(AltHeight y)
{
    // The waft is counted in eighths, as enlist_draw_fire_flames adds it, so it is divided by
    // eight before it joins a height in altitude units.
    if (render_floor_flags & RFF_MAP9_DRIFT)
        y += AltHeight(waft_between_turns(render_anim_turn) >> 3);
    // The result already has the camera's height taken off and goes straight into
    // transform_shpoint. The sprite functions using it expect x and z relative to the camera too.
    return eighths_from_camera(alt_to_eighths(y));
}

// overall_scale has 8 fraction bits: 256 leaves v as it is and 128 halves it. The product is 32
// bits wide, which limits how large v may be.
inline s32 scaled(s32 v) { return (v * (s32)overall_scale) >> 8; }

inline TqBool on_work_screen(s32 x, s32 y)
{
    return x >= 0 && x < lqDisplay.GraphicsScreenWidth && y >= 0 && y < lqDisplay.GraphicsScreenHeight;
}

// `half` is in screen pixels, already scaled. A square that still covers pixel 0 or the last pixel
// counts as on the window.
inline TqBool box_off_window(s32 x, s32 y, s32 half)
{
    return x + half < 0 || x - half >= vec_window_width || y + half < 0 || y - half >= vec_window_height;
}

inline void set_screen_point(u32 index, s32 x, s32 y, s32 z)
{
    // The index is not checked against the pool, so it must be a point already claimed or tested
    // by the caller. Coordinates are cut to 16 bits.
    ScreenPoint &p = game_screen_point_pool[index];
    p.X = (s16)x;
    p.Y = (s16)y;
    p.Z = (s16)z;
}

inline void store_projected(ScreenPoint *p_pt, const ShEnginePoint &sp)
{
    p_pt->X = sp.X;
    p_pt->Y = sp.Y;
    p_pt->Z = (s16)sp.Z;
}

// The object point and its screen point, or null outside either array.
ObjectPoint *object_point(s32 point)
{
    // The sign is tested before the cast to unsigned, since faces are passed with -1 for an absent
    // point.
    if (point < 0 || game_object_points == nullptr || (u32)point >= game_object_points_limit)
        return nullptr;
    return &game_object_points[point];
}

const ScreenPoint *screen_point_of(const ObjectPoint *p_op)
{
    // Takes null so that the result of object_point can be handed on unchecked. PointOffset holds
    // the place where the point was last projected, so the projection has to come first.
    if (p_op == nullptr || game_screen_point_pool == nullptr || p_op->PointOffset >= screen_points_limit)
        return nullptr;
    return &game_screen_point_pool[p_op->PointOffset];
}

s32 enlist_face(u8 kind, u16 face, s32 visible_depth, s16 bias, s32 *max_depth)
{
    // The caller's maximum is kept in biased depth, the same measure the draw list is given. It is
    // raised even when the item is then refused, and the face counter also counts refused faces.
    const s32 depth = visible_depth + bias + BUCKET_DEPTH_BIAS;
    if (max_depth != nullptr && *max_depth < depth)
        *max_depth = depth;
    stat_drawlist_faces++;
    // Zero means the draw list refused the item. The face functions return 1 for a hidden or out
    // of range face, so a caller can tell "nothing to draw" from "no room".
    return draw_item_add(kind, face, depth) ? 1 : 0;
}

SortSprite *add_sprite(u8 kind, s32 item_depth, s32 x, s32 y, s32 z, u16 frame, s32 pthing, u8 brightness, u8 angle,
    u16 scale)
{
    // The record's fields are general storage whose meaning follows the kind. Numbers put their
    // colour in Frame and their value in PThing; health bars put the maximum in Frame and the
    // value in Scale.
    SortSprite *p_spr = draw_item_add_sprite(kind, item_depth);
    if (p_spr == nullptr)
        return nullptr;
    p_spr->X = (s16)x;
    p_spr->Y = (s16)y;
    p_spr->Z = (s16)z;
    p_spr->Frame = frame;
    p_spr->PThing = pthing;
    p_spr->Brightness = brightness;
    p_spr->Angle = angle;
    p_spr->Scale = scale;
    return p_spr;
}

// Offsets of a wobble line in 1/128 pixel, scaled with the view.
inline s32 zig_zag_offset(s32 coord)
{
    // The low three bits of the entry become steps of 128, shifted to run from -512 to 384, that
    // is -4 to 3 pixels at scale 256. Entry 253 gives 5 * 128 - 512 = 128, one pixel. The mask
    // also brings a negative coordinate into the table.
    const s32 v = ((zig_zag[((render_anim_turn >> 8) + coord) & 31] << 7) & 0x380) - 512;
    return ((s32)overall_scale * v) >> 8;
}

// Four random bits give -1024 to 896, so -8 to 7 pixels at scale 256.
inline s32 wobble_offset(u16 r) { return ((s32)overall_scale * ((r & 15) * 128 - 1024)) >> 8; }

// Three random bits give -512 to 384, the same span as the table offsets of zig_zag_offset.
inline s32 zig_start_offset(u16 r) { return ((s32)overall_scale * ((r & 7) * 128 - 512)) >> 8; }

void wobble_line_colour(SortLine *p_line, s32 colour_kind, s32 segment, s32 start_x, u8 line_flags)
{
    if (colour_kind < WOBBLE_KIND_WHITE) {
        p_line->Col = colour_lookup[COLOUR_BLUE];
        // The low five bits of the sum on top of 32 keep the shade between 32 and 63, whatever the
        // position or kind.
        p_line->Shade = (u8)(((segment + start_x + colour_kind) & 31) | 32);
    } else if (colour_kind < WOBBLE_KIND_FADING) {
        p_line->Col = colour_lookup[COLOUR_WHITE];
        p_line->Shade = LINE_SHADE_PLAIN;
    } else if (colour_kind < WOBBLE_KIND_FLICKER) {
        p_line->Col = colour_lookup[COLOUR_BLUE];
        // Falls as the kind rises: 110 gives 63 and 141 gives 32. Moving either end of this range
        // needs a new constant here.
        p_line->Shade = (u8)(173 - colour_kind);
    } else {
        // Flickers with the animation clock, a step along the line apart.
        p_line->Col = colour_lookup[COLOUR_BLUE];
        p_line->Shade = (u8)((((render_anim_turn >> 8) + segment) & 31) | 32);
    }
    // The caller's line flags take effect for kinds below 100; the other kinds get plain lines.
    p_line->Flags = colour_kind < WOBBLE_KIND_WHITE ? line_flags : 0;
}

// Length of a screen vector; squares too large for 32 bits are taken at a
// coarser step.
u32 vector_length(s64 dx, s64 dy, s64 dz)
{
    // Counts how often the vector was halved, and the root is shifted back by the same amount. For
    // (100000, 0, 0) the square 10^10 is too large; one halving gives 50000, whose square fits,
    // and 50000 << 1 returns 100000. Long vectors lose their lowest bits.
    s32 shift = 0;
    for (;;) {
        const u64 sq = (u64)(dx * dx) + (u64)(dy * dy) + (u64)(dz * dz);
        if (sq <= 0xFFFFFFFFull)
            return LqSqrL((u32)sq) << shift;
        dx >>= 1;
        dy >>= 1;
        dz >>= 1;
        shift++;
    }
}

// A point of an explosion record (fine units) projected.
void project_fine(ShEnginePoint *p_out, s32 x, FineHeight y, s32 z)
{
    // Fine units carry 8 fraction bits, so x and z are shifted down to map units before the camera
    // position is taken off.
    transform_shpoint(p_out, (x >> 8) - engn_xc, eighths_from_camera(fine_to_eighths(y)), (z >> 8) - engn_zc);
}

}  // namespace

TqBool triangle_not_visible(const ScreenPoint *a, const ScreenPoint *b, const ScreenPoint *c)
{
    // Cross product of the edges a-b and b-c. The points (0,0), (10,0), (10,10) give 100 and count
    // as visible; swapping the last two gives -100. A triangle without area gives 0 and is hidden
    // as well.
    const s32 cross = (b->X - a->X) * (c->Y - b->Y) - (b->Y - a->Y) * (c->X - b->X);
    return cross < 1;
}

s32 object_face_get_visible_max_depth(s32 p0, s32 p1, s32 p2, s32 p3, u16 flags)
{
    // p2 and p3 may be negative for faces with fewer points, while p0 and p1 must exist. The clip
    // flags and depths are the ones left by the last projection of these points.
    const s32 points[4] = {p0, p1, p2, p3};
    const ScreenPoint *sp[4] = {};
    s32 depth = -32768;
    // Starts with the four side bits set and is ANDed with the flags of the points, so a bit
    // survives if the whole face lies off that one side. A face with corners off different sides
    // is kept, as it may still cross the window.
    u8 shared = CLIP_SIDES;
    TqBool behind = false;
    for (s32 i = 0; i < 4; i++) {
        // The first two points are not excused here: a negative index there finds no object point
        // and hides the face.
        if (i >= 2 && points[i] < 0)
            continue;
        const ObjectPoint *p_op = object_point(points[i]);
        sp[i] = screen_point_of(p_op);
        if (sp[i] == nullptr)
            return FACE_HIDDEN_DEPTH;
        shared &= p_op->Flags;
        if (p_op->Flags & EPF_BEHIND)
            behind = true;
        if (depth < sp[i]->Z)
            depth = sp[i]->Z;
    }
    if (!(flags & FDF_ACCEPT_BEHIND) && behind)
        return FACE_HIDDEN_DEPTH;
    if (shared & CLIP_SIDES)
        return FACE_HIDDEN_DEPTH;
    // Facing is judged from the first three points alone. Two-point faces have no third screen
    // point and so skip the test.
    if (!(flags & FDF_TWO_SIDED) && sp[2] != nullptr && triangle_not_visible(sp[0], sp[1], sp[2]))
        return FACE_HIDDEN_DEPTH;
    return depth;
}

s32 enlist_draw_face3_prealloc(u16 face, s16 bias, u16 flags, s32 *max_depth)
{
    if (game_object_faces3 == nullptr || face >= game_object_faces3_limit)
        return 1;
    const ObjectFace3 &f = game_object_faces3[face];
    // The points go in as 0, 2, 1 because the facing test depends on their order; passing them as
    // 0, 1, 2 would show the backs and hide the fronts. The face's own flags join the caller's for
    // the visibility tests, but the kind below follows the caller's flags alone.
    const s32 depth = object_face_get_visible_max_depth(f.PointNo[0], f.PointNo[2], f.PointNo[1], -1,
        flags | f.Flags);
    if (depth == FACE_HIDDEN_DEPTH)
        return 1;
    u8 kind = DrIT_FACE3_TEXTRD;
    // With several flags set the first match wins: reflective, then tinted, then gouraud.
    if (flags & FDF_REFLECTIVE)
        kind = DrIT_FACE3_REFLECT;
    else if (flags & FDF_TINTED)
        kind = DrIT_FACE3_TINT;
    else if (flags & FDF_GOURAUD)
        kind = DrIT_FACE3_GOURAUD;
    return enlist_face(kind, face, depth, bias, max_depth);
}

s32 enlist_draw_face4_prealloc(u16 face, s16 bias, u16 flags, s32 *max_depth)
{
    if (game_object_faces4 == nullptr || face >= game_object_faces4_limit)
        return 1;
    const ObjectFace4 &f = game_object_faces4[face];
    // The first three arguments decide the facing, in the same turned order as for triangles. The
    // fourth point counts for clipping and depth.
    const s32 depth = object_face_get_visible_max_depth(f.PointNo[0], f.PointNo[2], f.PointNo[1], f.PointNo[3],
        flags | f.Flags);
    if (depth == FACE_HIDDEN_DEPTH)
        return 1;
    u8 kind = DrIT_FACE4_TEXTRD;
    if (flags & FDF_REFLECTIVE)
        kind = DrIT_FACE4_REFLECT;
    else if (flags & FDF_TINTED)
        kind = DrIT_FACE4_TINT;
    else if (flags & FDF_GOURAUD)
        kind = DrIT_FACE4_GOURAUD;
    return enlist_face(kind, face, depth, bias, max_depth);
}

s32 enlist_draw_face2_2pt_prealloc(u16 face, s16 bias, u16 flags, s32 *max_depth)
{
    if (game_object_faces4 == nullptr || face >= game_object_faces4_limit)
        return 1;
    const ObjectFace4 &f = game_object_faces4[face];
    // A pole is a quad record of which two points are used; the two -1 arguments leave out the
    // rest and with them the facing test.
    const s32 depth = object_face_get_visible_max_depth(f.PointNo[0], f.PointNo[1], -1, -1, flags | f.Flags);
    if (depth == FACE_HIDDEN_DEPTH)
        return 1;
    return enlist_face(DrIT_POLE, face, depth, bias, max_depth);
}

s32 enlist_draw_face4_pole(s32 x, EighthHeight y, s32 z, u16 face, s16 bias, s32 *max_depth)
{
    // Both ends need a free screen point before anything is changed. With a limit of 100,
    // next_screen_point 98 still passes and uses 98 and 99, while 99 is turned away with 0.
    if (game_screen_point_pool == nullptr || (u32)next_screen_point + 1 >= screen_points_limit)
        return 0;
    if (game_object_faces4 == nullptr || face >= game_object_faces4_limit)
        return 1;
    const ObjectFace4 &f = game_object_faces4[face];
    ObjectPoint *p_op[2] = {object_point(f.PointNo[0]), object_point(f.PointNo[1])};
    if (p_op[0] == nullptr || p_op[1] == nullptr)
        return 1;
    for (s32 k = 0; k < 2; k++) {
        ShEnginePoint sp;
        // Here x and z must already be relative to the camera; the camera is taken off the height
        // alone.
        transform_shpoint(&sp, x + p_op[k]->X, eighths_from_camera(y + EighthHeight(p_op[k]->Y)), z + p_op[k]->Z);
        store_projected(&game_screen_point_pool[next_screen_point], sp);
        // The object point is aimed at its new screen point and given the new clip flags, because
        // enlist_draw_face2_2pt_prealloc reads both from the object point. This has to be done for
        // both ends before that call.
        p_op[k]->PointOffset = next_screen_point++;
        p_op[k]->Flags = sp.Flags;
    }
    return enlist_draw_face2_2pt_prealloc(face, bias, 0, max_depth);
}

SortSprite *enlist_draw_frame_graphic(s32 x, AltHeight y, s32 z, u16 frame, s32 radius, u8 brightness, s32 bias,
    s16 thing)
{
    ShEnginePoint sp;
    transform_shpoint(&sp, x, sprite_height_y(y), z);
    // The sprite's size in view scale is taken off its depth, so that it sorts as if it stood
    // forward by its radius. The record's Z keeps this depth without the bucket bias.
    const s32 depth = bias + sp.Z - scaled(radius);
    return add_sprite(DrIT_SPRITE, depth + BUCKET_DEPTH_BIAS, sp.X, sp.Y, depth, frame, thing, brightness, 0,
        SPRITE_SCALE_NATURAL);
}

SortSprite *enlist_draw_frame_graphic_scale(s32 x, AltHeight y, s32 z, u16 frame, s32 radius, u8 brightness,
    u16 scale, s16 thing)
{
    ShEnginePoint sp;
    transform_shpoint(&sp, x, sprite_height_y(y), z);
    // A radius of 100 leaves the depth unchanged. At scale 256 a radius of 150 lowers it by 50,
    // and a smaller radius than 100 raises it.
    const s32 depth = sp.Z - scaled(radius - 100);
    return add_sprite(DrIT_SPRITE_SCALED, depth + BUCKET_DEPTH_BIAS, sp.X, sp.Y, depth, frame, thing, brightness, 0,
        scale);
}

SortSprite *enlist_draw_number(s32 x, AltHeight y, s32 z, s32 dx, s32 dy, s32 number, s32 radius, u8 colour)
{
    ShEnginePoint sp;
    transform_shpoint(&sp, x, sprite_height_y(y), z);
    const s32 depth = sp.Z - scaled(radius);
    // dx and dy are added after projection, so they are screen pixels that do not change with the
    // zoom.
    return add_sprite(DrIT_NUMBER, depth + BUCKET_DEPTH_BIAS, sp.X + dx, sp.Y + dy, depth, colour, number, 0, 0,
        SPRITE_SCALE_NATURAL);
}

SortSprite *enlist_draw_text(s32 x, AltHeight y, s32 z, s32 dx, s32 dy, const char *text, s32 radius, u8 colour)
{
    ShEnginePoint sp;
    transform_shpoint(&sp, x, sprite_height_y(y), z);
    const s32 depth = sp.Z - scaled(radius);
    SortSprite *p_spr = draw_item_add_sprite(DrIT_TEXT, depth + BUCKET_DEPTH_BIAS);
    if (p_spr == nullptr)
        return nullptr;
    p_spr->X = (s16)(sp.X + dx);
    p_spr->Y = (s16)(sp.Y + dy);
    p_spr->Z = (s16)depth;
    p_spr->Frame = colour;
    // Up to seven characters keep their terminator; a longer text keeps its
    // first eight characters, unended.
    char *p_text = sort_sprite_text(p_spr);
    std::memset(p_text, 0, SORT_SPRITE_TEXT_LEN);
    // strnlen bounds the read as well as the copy, so a text without a terminator within the field
    // is not read beyond it. Null leaves the field empty.
    if (text != nullptr)
        std::memcpy(p_text, text, strnlen(text, SORT_SPRITE_TEXT_LEN));
    return p_spr;
}

u16 frame_versions_word(const u8 *versions)
{
    if (versions == nullptr)
        return 0;
    u16 word = 0;
    // Runs from the last version down so that version 0 ends in the lowest three bits. Versions 1,
    // 2 and zeros pack to 1 + (2 << 3) = 17. Values above 7 lose their upper bits, and a u16 has
    // room for five whole versions.
    for (s32 i = FRAME_VERSIONS_COUNT - 1; i >= 0; i--)
        word = (u16)((word << 3) | (versions[i] & 7));
    return word;
}

SortSprite *enlist_draw_frame_pers_basic(s32 sx, s32 sy, s32 depth, u16 frame, u8 angle, u8 brightness, s16 thing)
{
    return add_sprite(DrIT_PERS_FRAME, depth + BUCKET_DEPTH_BIAS, sx, sy, 0, frame, thing, brightness, angle,
        SPRITE_SCALE_NATURAL);
}

SortSprite *enlist_draw_frame_pers_rot_versioned(s32 sx, s32 sy, s32 depth, u16 frame, const u8 *versions, u8 angle,
    u8 brightness, s16 thing)
{
    // The packed versions travel in the Scale field, so a versioned frame has no scale of its own.
    return add_sprite(DrIT_PERS_FRAME_V, depth + BUCKET_DEPTH_BIAS, sx, sy, 0, frame, thing, brightness, angle,
        frame_versions_word(versions));
}

SortSprite *enlist_draw_frame_effect_versioned(s32 sx, s32 sy, s32 depth, u16 frame, const u8 *versions, u8 angle,
    u8 brightness, s16 thing)
{
    return add_sprite(DrIT_EFCT_FRAME_V, depth + BUCKET_DEPTH_BIAS, sx, sy, 0, frame, thing, brightness, angle,
        frame_versions_word(versions));
}

SortSprite *enlist_draw_tall_spr_shadow(s32 sx, s32 sy, s32 depth, u16 frame, u8 angle, u8 brightness, s16 z,
    u16 scale, s16 thing)
{
    return add_sprite(DrIT_PERS_SHADOW, depth + BUCKET_DEPTH_BIAS, sx, sy, z, frame, thing, brightness, angle,
        scale);
}

SortSprite *enlist_draw_long_health_bar(s32 x, EighthHeight y, s32 z, s32 depth_offset, s32 depth_limit, u16 value,
    u16 maximum, s32 data, u8 colour1, u8 colour2)
{
    ShEnginePoint sp;
    // Unlike the frame and number functions, this one takes map positions and takes the camera off
    // itself. The 20 added to Y below is in screen pixels, independent of the zoom.
    transform_shpoint(&sp, x - engn_xc, eighths_from_camera(y), z - engn_zc);
    return enlist_draw_long_health_bar_2d(sp.X, sp.Y + 20, sp.Z + depth_offset, depth_limit, value, maximum, data,
        colour1, colour2);
}

SortSprite *enlist_draw_long_health_bar_2d(s32 sx, s32 sy, s32 depth, s32 depth_limit, u16 value, u16 maximum,
    s32 data, u8 colour1, u8 colour2)
{
    s32 item_depth = depth + BUCKET_DEPTH_BIAS;
    // The limit is compared after the bucket bias is added, so it must be given in biased depth.
    // The record's Z keeps the uncapped depth.
    if (item_depth > depth_limit)
        item_depth = depth_limit;
    return add_sprite(DrIT_LONG_BAR, item_depth, sx, sy, depth, maximum, data, colour1, colour2, value);
}

SortLine *enlist_draw_mapwho_vect(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, u8 colour)
{
    ShEnginePoint a, b;
    transform_shpoint(&a, x1, eighths_from_camera(alt_to_eighths(y1)), z1);
    transform_shpoint(&b, x2, eighths_from_camera(alt_to_eighths(y2)), z2);
    // A line is dropped when both ends lie off the same side. Null therefore means either nothing
    // to see or a refused item, and callers cannot tell which.
    if (a.Flags & b.Flags & CLIP_SIDES)
        return nullptr;
    // The whole line is sorted by the depth of its first end, so swapping the ends can change what
    // it is drawn over.
    SortLine *p_line = draw_item_add_line(DrIT_LINE, a.Z + BUCKET_DEPTH_BIAS);
    if (p_line == nullptr)
        return nullptr;
    p_line->X1 = a.X;
    p_line->Y1 = a.Y;
    p_line->X2 = b.X;
    p_line->Y2 = b.Y;
    p_line->Col = colour;
    p_line->Shade = LINE_SHADE_PLAIN;
    p_line->Flags = 0;
    return p_line;
}

SortLine *enlist_draw_mapwho_vect_len(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 length,
    u8 colour)
{
    // The height difference is taken in raw altitude units and counts like map units in the
    // length. With differences 300, 400, 0 the length is 500, and a wanted length of 100 gives an
    // end 60 and 80 away. The 64-bit values hold the products.
    const s64 dx = (s64)x2 - x1, dy = (s64)(y2 - y1).raw(), dz = (s64)z2 - z1;
    s64 len = vector_length(dx, dy, dz);
    // Coinciding ends would divide by zero. With all differences zero, a length of 1 puts the end
    // on the start.
    if (len == 0)
        len = 1;
    return enlist_draw_mapwho_vect(x1, y1, z1, (s32)(x1 + dx * length / len), y1 + AltHeight((s32)(dy * length / len)),
        (s32)(z1 + dz * length / len), colour);
}

s32 enlist_draw_wobble_line(s32 sx1, s32 sy1, s32 depth1, s32 sx2, s32 sy2, s32 depth2, s32 colour_kind,
    u8 line_flags, TqBool zigzag)
{
    // Positions and depths in 1/128 pixel.
    const s64 dx = (s64)sx2 - sx1, dy = (s64)sy2 - sy1;
    // The root is taken in whole pixels and then brought to 1/128 pixel. A line shorter than one
    // pixel gives zero and draws nothing.
    const s64 len = (s64)vector_length(dx, dy, 0) << 7;
    if (len == 0)
        return 0;
    // One segment for every ten pixels: 100 pixels give 12800 / 10 >> 7 = 10, doubled to 20 for a
    // zigzag. Short lines get one segment.
    s32 n = (s32)((len / 10) >> 7);
    if (zigzag)
        n *= 2;
    if (n < 1)
        n = 1;
    const s32 step_x = (s32)((dx << 7) / n);
    const s32 step_y = (s32)((dy << 7) / n);
    const s32 step_d = (s32)((((s64)depth2 - depth1) << 7) / n);
    s32 px = sx1 << 7, py = sy1 << 7, pd = depth1 << 7;
    // px, py follow the straight line while bx, by hold the displaced end of the previous segment,
    // where the next one starts.
    s32 bx = px, by = py;
    if (zigzag) {
        bx += zig_zag_offset(sx1);
        by += zig_zag_offset(sy1);
    }
    for (s32 i = 1; i <= n; i++) {
        px += step_x;
        py += step_y;
        pd += step_d;
        s32 ex, ey;
        if (!zigzag) {
            // Two separate statements fix which random number goes to x and which to y. They are
            // drawn before the screen test, so off-screen segments use up numbers as well. The
            // last end is displaced too, so a line without zigzag stops near its target.
            const u16 rx = LqRandomPosShort();
            ex = px + wobble_offset(rx);
            const u16 ry = LqRandomPosShort();
            ey = py + wobble_offset(ry);
        } else if (i == n) {
            // Uses the same table offset that a line starting at this point gets in the same
            // animation step, so chained zigzag lines meet up to rounding. This case is tested
            // before i == 1 so that a line of one segment still ends here.
            ex = px + zig_zag_offset(sx2);
            ey = py + zig_zag_offset(sy2);
        } else if (i == 1) {
            const u16 rx = LqRandomPosShort();
            ex = px + zig_start_offset(rx);
            const u16 ry = LqRandomPosShort();
            ey = py + zig_start_offset(ry);
        } else {
            ex = bx;
            ey = by;
        }
        // Tests the undisplaced end of the segment. A skipped segment still moves the start on
        // below, so the next visible one begins at the right place.
        if (on_work_screen(px >> 7, py >> 7)) {
            SortLine *p_line = draw_item_add_line(DrIT_LINE, (pd >> 7) + BUCKET_DEPTH_BIAS);
            if (p_line == nullptr)
                return 0;
            p_line->X1 = (s16)(bx >> 7);
            p_line->Y1 = (s16)(by >> 7);
            p_line->X2 = (s16)(ex >> 7);
            p_line->Y2 = (s16)(ey >> 7);
            wobble_line_colour(p_line, colour_kind, i, bx, line_flags);
        }
        bx = ex;
        by = ey;
    }
    // Counts the segments walked, including those off the screen. Zero stands for a line without
    // length or a refused item.
    return n;
}

u16 shrapnel_get_child_type_not_3(u16 shrap)
{
    if (shrap == 0 || shrap >= SHRAPNEL_COUNT)
        return 0;
    u16 child = shrapnel[shrap].Next;
    // Index 0 ends the chain. The step count ends the walk if the links form a loop, which then
    // counts as having no child.
    for (s32 steps = 0; child != 0; steps++) {
        if (child >= SHRAPNEL_COUNT || steps >= SHRAPNEL_COUNT)
            return 0;
        if (shrapnel[child].Type != SHRAPNEL_FIRE_TRAIL)
            return child;
        child = shrapnel[child].Next;
    }
    return 0;
}

s32 enlist_draw_bang_wobble_line(u16 shrap)
{
    const u16 child = shrapnel_get_child_type_not_3(shrap);
    if (child == 0)
        return 0;
    const Shrapnel &a = shrapnel[shrap], &b = shrapnel[child];
    ShEnginePoint pa, pb;
    project_fine(&pa, a.X, shrapnel_fine_y(a), a.Z);
    project_fine(&pb, b.X, shrapnel_fine_y(b), b.Z);
    // This colour kind is below 100, so the thick flag is passed on and the shade flickers between
    // 32 and 63.
    return enlist_draw_wobble_line(pa.X, pa.Y, pa.Z, pb.X, pb.Y, pb.Z, WOBBLE_KIND_SPARKS, WOBBLE_LINE_THICK, false);
}

s32 enlist_draw_plasma_sparks_on_object(u16 object)
{
    if (game_objects == nullptr || object >= game_objects_limit || game_screen_point_pool == nullptr)
        return 0;
    const Object &o = game_objects[object];
    // The sparks join points among the object's last projected ones; an
    // object of five points or fewer has none to spare.
    const s32 range = (s32)o.EndPoint - (s32)o.StartPoint - 4;
    // The picks below reach from next_screen_point - range to next_screen_point - 1, and this test
    // keeps them above 0. With StartPoint 100 and EndPoint 112 the range is 8, so the last eight
    // points are used. The object's points must be the newest in the pool when this is called.
    if (range <= 0 || range >= (s32)next_screen_point)
        return 0;
    for (s32 i = 0; i < PLASMA_SPARK_LINES; i++) {
        const u32 a = next_screen_point - (LqRandomPosShort() % range) - 1;
        const u32 b = next_screen_point - (LqRandomPosShort() % range) - 1;
        const ScreenPoint &pa = game_screen_point_pool[a], &pb = game_screen_point_pool[b];
        enlist_draw_wobble_line(pa.X, pa.Y, pa.Z - SPARK_DEPTH_LIFT, pb.X, pb.Y, pb.Z - SPARK_DEPTH_LIFT,
            WOBBLE_KIND_SPARKS, WOBBLE_LINE_THICK, false);
    }
    return PLASMA_SPARK_LINES;
}

s32 enlist_draw_laser(s32 x1, AltHeight y1, s32 z1, s32 x2, AltHeight y2, s32 z2, s32 bias, s32 kind, s32 offset_x,
    s32 offset_y, u8 colour)
{
    // transform_point gets the height without the camera taken off, unlike the transform_shpoint
    // calls above.
    EnginePoint a{0, 0, x1 - engn_xc, alt_to_eighths(y1).raw(), z1 - engn_zc, 0};
    EnginePoint b{0, 0, x2 - engn_xc, alt_to_eighths(y2).raw(), z2 - engn_zc, 0};
    transform_point(&a);
    transform_point(&b);
    if (a.Flags & b.Flags & CLIP_SIDES)
        return 1;
    // Positions and depths in 1/256 pixel.
    s32 x = (a.X << 8) + offset_x * (s32)overall_scale / 2;
    s32 y = (a.Y << 8) + offset_y * (s32)overall_scale / 2;
    const s32 dx = (b.X << 8) - x, dy = (b.Y << 8) - y;
    const s32 len = (s32)(vector_length(dx >> 8, dy >> 8, 0) << 8);
    // One segment for every 30 pixels, so a beam of 300 pixels gets 10.
    s32 n = (len / 30) >> 8;
    if (n < 1)
        n = 1;
    const s32 step_x = dx / n, step_y = dy / n;
    const s32 step_d = (s32)((((s64)b.Z3d - a.Z3d) << 8) / n);
    // Share of a step cut from both ends of its centre line for kinds 0 to 3. Kind 0 leaves 2 of
    // 16 parts, a dot; kind 3 leaves 12 of 16, a long dash. Other kinds leave no gap.
    static constexpr s32 inset_sixteenths[4] = {7, 5, 3, 2};
    const s32 inset = (kind >= 0 && kind < 4) ? inset_sixteenths[kind] : 0;
    const s32 inset_x = step_x * inset / 16, inset_y = step_y * inset / 16;
    s32 depth = a.Z3d << 8;
    // Becomes true after the first piece on screen. The on-screen points of a straight beam form
    // one unbroken run, so later pieces can join on to the one before.
    TqBool strip = false;
    for (s32 k = 1; k <= n; k++) {
        const s32 ex = x + step_x, ey = y + step_y;
        if (on_work_screen(x >> 8, y >> 8)) {
            const s32 item_depth = bias + (depth >> 8) + BUCKET_DEPTH_BIAS;
            const s16 lx1 = (s16)((x + inset_x) >> 8), ly1 = (s16)((y + inset_y) >> 8);
            const s16 lx2 = (s16)((ex - inset_x) >> 8), ly2 = (s16)((ey - inset_y) >> 8);
            SortLine *p_line = draw_item_add_line(DrIT_LINE, item_depth);
            if (p_line == nullptr)
                return 0;
            p_line->X1 = lx1;
            p_line->Y1 = ly1;
            p_line->X2 = lx2;
            p_line->Y2 = ly2;
            p_line->Col = colour;
            p_line->Shade = LINE_SHADE_PLAIN;
            p_line->Flags = 0;
            s32 w1 = 2, w2 = 2;
            // Kinds 5 to 10 widen by 1 to 6 per segment and kinds from 11 by 6; a negative kind
            // gives its own fixed width and 0 to 4 use 2. The end width of segment k equals the
            // start width of k + 1, so the edges meet. Off-screen segments count in k as well.
            if (kind >= 11) {
                w1 = 6 * k;
                w2 = 6 * k + 6;
            } else if (kind >= 5) {
                w1 = (kind - 4) * k;
                w2 = (kind - 4) * (k + 1);
            } else if (kind < 0) {
                w1 = w2 = -kind;
            }
            if (!build_polygon_slice(lx1, ly1, lx2, ly2, w1, w2, colour, item_depth, strip))
                return 0;
            strip = true;
        }
        x = ex;
        y = ey;
        depth += step_d;
    }
    return 1;
}

s32 build_polygon_slice(s16 sx1, s16 sy1, s16 sx2, s16 sy2, s32 width1, s32 width2, u8 colour, s32 depth,
    TqBool continued)
{
    // The direction of the piece is (-h, v), so (v, h) stands at a right angle to it and serves as
    // the way out to the edges.
    const s16 h = (s16)(sx1 - sx2), v = (s16)(sy2 - sy1);
    // The factor 16 makes the root four times the length, which keeps two more bits of it. The sum
    // is capped because LqSqrL takes 32 bits.
    u64 sq = ((u64)((s32)h * h) + (u64)((s32)v * v)) << 4;
    if (sq > 0xFFFFFFFFull)
        sq = 0xFFFFFFFFull;
    const s32 l = (s32)LqSqrL((u32)sq);
    // A piece without length has no direction. It is passed over as a success and leaves the
    // stored edge untouched for the next one.
    if (l == 0)
        return 1;
    // 1024 over four times the length gives the side vector in 1/256. For a piece from (0,0) to
    // (30,40) l is 200, m is 204 and t is -153; width 2 at scale 256 then gives a = 2 and b = -1.
    const s32 m = 1024 * (s32)v / l, t = 1024 * (s32)h / l;
    // Sizes are rounded without their sign, which is put back afterwards, so opposite directions
    // round alike.
    const s32 am = m < 0 ? -m : m, at = t < 0 ? -t : t;
    auto offset = [](s32 width, s32 f) { return ((((width * f + 128) >> 8) * (s32)overall_scale) + 128) >> 8; };
    s32 a = offset(width1, am), b = offset(width1, at), c = offset(width2, am), d = offset(width2, at);
    if (v < 0) {
        a = -a;
        c = -c;
    }
    if (h < 0) {
        b = -b;
        d = -d;
    }
    ObjectFace4 *p_face = draw_item_add_special_obj_face4(DrIT_SPECIAL_FACE4, depth);
    if (p_face == nullptr)
        return 0;
    p_face->Colour = colour;
    p_face->DrawMode = SLICE_DRAW_MODE;
    p_face->Flags = 0;
    p_face->Texture = 0;
    std::memset(p_face->PointNormal, 0, sizeof(p_face->PointNormal));
    if (!continued) {
        prevpt1_x = (s16)(sx1 + a);
        prevpt1_y = (s16)(sy1 + b);
        prevpt2_x = (s16)(sx1 - a);
        prevpt2_y = (s16)(sy1 - b);
    }
    // PointNo of these special faces indexes the screen points directly, not the object points as
    // in map faces. Points 0 and 1 are the start edge and 2 and 3 the end edge, which then becomes
    // the stored edge.
    set_screen_point(p_face->PointNo[0], prevpt1_x, prevpt1_y, 0);
    set_screen_point(p_face->PointNo[1], prevpt2_x, prevpt2_y, 0);
    prevpt1_x = (s16)(sx2 + c);
    prevpt1_y = (s16)(sy2 + d);
    prevpt2_x = (s16)(sx2 - c);
    prevpt2_y = (s16)(sy2 - d);
    set_screen_point(p_face->PointNo[2], prevpt1_x, prevpt1_y, 0);
    set_screen_point(p_face->PointNo[3], prevpt2_x, prevpt2_y, 0);
    return 1;
}

s32 build_polygon_circle_2d(s32 sx, s32 sy, s32 radius, s32 unused1, s32 unused2, s32 unused3, u8 colour,
    s16 rim_shade, s16 centre_shade, s32 depth)
{
    (void)unused1, (void)unused2, (void)unused3;
    const s32 r = radius * (s32)overall_scale;
    const s32 e = r >> 8;
    if (box_off_window(sx, sy, e))
        return 0;
    // Half the angle of one segment, with 2048 steps to a full turn: 256 gives 4 segments and 16
    // gives 64. r has 8 fraction bits, so the limits lie at radii of 6, 11, 51 and 151 pixels.
    s32 f = 16;
    if (r < 1536)
        f = 256;
    else if (r < 2816)
        f = 128;
    else if (r < 13056)
        f = 64;
    else if (r < 38656)
        f = 32;
    if (game_screen_point_pool == nullptr || next_screen_point >= screen_points_limit)
        return 0;
    // Shared by all segments. The points are written past next_screen_point here and claimed
    // together after the loop, so nothing else may take points in between.
    const u32 centre = next_screen_point;
    set_screen_point(centre, sx, sy, 0);
    s32 prev_x = sx + e, prev_y = sy;
    u32 last = centre;
    s32 segments = 0;
    for (s32 a = 2 * f; a <= 2048; a += 2 * f) {
        // A segment writes three points, up to last + 3. Running out ends the disc early and keeps
        // the segments made so far.
        if (last + 3 >= screen_points_limit)
            break;
        ObjectFace4 *p_face = draw_item_add_special_obj_face4_no_pts(DrIT_SPECIAL_FACE4, depth);
        if (p_face == nullptr)
            break;
        const s32 rx = sx + (s32)(((s64)e * lq_cos(a)) >> 16), ry = sy + (s32)(((s64)e * lq_sin(a)) >> 16);
        // The rim point at the half angle gives a segment two rim edges, so four segments draw an
        // eight-sided disc. The quad runs new rim, half way, centre, previous rim, with its
        // diagonal from the half-way point to the centre.
        const s32 hx = sx + (s32)(((s64)e * lq_cos(a - f)) >> 16), hy = sy + (s32)(((s64)e * lq_sin(a - f)) >> 16);
        const u32 q = last + 1;
        set_screen_point(q, rx, ry, 0);
        set_screen_point(q + 1, hx, hy, 0);
        set_screen_point(q + 2, prev_x, prev_y, 0);
        p_face->PointNo[0] = (u16)q;
        p_face->PointNo[1] = (u16)(q + 1);
        p_face->PointNo[2] = (u16)centre;
        p_face->PointNo[3] = (u16)(q + 2);
        p_face->PointNormal[0] = (u16)rim_shade;
        p_face->PointNormal[1] = (u16)rim_shade;
        p_face->PointNormal[2] = (u16)centre_shade;
        p_face->PointNormal[3] = (u16)rim_shade;
        p_face->DrawMode = DISC_DRAW_MODE;
        p_face->Flags = 0;
        p_face->Colour = colour;
        p_face->Texture = 0;
        prev_x = rx;
        prev_y = ry;
        last = q + 2;
        segments++;
    }
    // Claims the centre and the points of the finished segments; after a failed first segment the
    // centre alone is claimed.
    next_screen_point = (u16)(last + 1);
    return segments;
}

s32 build_polygon_circle(s32 x, AltHeight y, s32 z, s32 radius, s32 unused1, s32 unused2, s32 unused3, u8 colour,
    s16 rim_shade, s16 centre_shade)
{
    EnginePoint p{0, 0, x - engn_xc, alt_to_eighths(y).raw(), z - engn_zc, 0};
    transform_point(&p);
    // The depth is lowered by 16 per unit of radius, not scaled with the view, so larger discs
    // sort further forward.
    return build_polygon_circle_2d(p.X, p.Y, radius, unused1, unused2, unused3, colour, rim_shade, centre_shade,
        p.Z3d - 16 * radius + BUCKET_DEPTH_BIAS);
}

s32 build_glare(s32 x, EighthHeight y, s32 z, s32 size)
{
    EnginePoint p{0, 0, x - engn_xc, y.raw(), z - engn_zc, 0};
    transform_point(&p);
    const s32 l = scaled(size);
    if (box_off_window(p.X, p.Y, l))
        return 1;
    // The glare's texture is a temporary one of this frame; none left, no
    // glare.
    if (game_textures == nullptr || tnext_floor_texture >= game_textures_limit)
        return 0;
    ObjectFace4 *p_face = draw_item_add_special_obj_face4(DrIT_SPECIAL_FACE4, p.Z3d - 16 * size + BUCKET_DEPTH_BIAS);
    if (p_face == nullptr)
        return 0;
    set_screen_point(p_face->PointNo[0], p.X - l, p.Y - l, 0);
    // Corners run top left, top right, bottom left, bottom right. The texture corners below follow
    // the same order, and changing one without the other would twist the picture.
    set_screen_point(p_face->PointNo[1], p.X + l, p.Y - l, 0);
    set_screen_point(p_face->PointNo[2], p.X - l, p.Y + l, 0);
    set_screen_point(p_face->PointNo[3], p.X + l, p.Y + l, 0);
    p_face->DrawMode = GLARE_DRAW_MODE;
    p_face->Flags = FACE_FLAG_TWO_SIDED;
    p_face->Colour = 0;
    std::memset(p_face->PointNormal, 0, sizeof(p_face->PointNormal));
    // Taken after the face was granted, so a refused face uses up no texture record. The
    // coordinates 96 to 127 pick a patch of 32 by 32 texels.
    FloorTexture &t = game_textures[tnext_floor_texture];
    t = FloorTexture{96, 96, 127, 96, 96, 127, 127, 127, GLARE_TEXTURE_PAGE, {}};
    p_face->Texture = tnext_floor_texture++;
    return 1;
}

s32 enlist_draw_fire_flames(u16 first)
{
    // Worked out once, so the whole chain of flames rises and sinks together.
    const s32 waft = (render_floor_flags & RFF_MAP9_DRIFT) ? waft_between_turns(render_anim_turn) : 0;
    u16 flame = first;
    for (s32 steps = 0; flame != 0 && flame < FIRE_FLAMES_COUNT && steps < FIRE_FLAMES_COUNT; steps++) {
        FireFlame &f = FIRE_flame[flame];
        ShEnginePoint sp;
        transform_shpoint(&sp, f.X - engn_xc, eighths_from_camera(flame_eighths_y(f) + EighthHeight(waft)), f.Z - engn_zc);
        // Must be read before draw_item_add_points claims the point, so that the flame names the
        // screen point written just below.
        f.PointOffset = next_screen_point;
        ScreenPoint *p_pt = draw_item_add_points(DrIT_FIRE_FLAME, flame, sp.Z + FLAME_DEPTH_BIAS, 1);
        if (p_pt == nullptr)
            return 0;
        store_projected(p_pt, sp);
        flame = f.Next;
    }
    return 1;
}

s32 enlist_draw_bang_phwoars(u16 first)
{
    u16 puff = first;
    for (s32 steps = 0; puff != 0 && puff < PHWOARS_COUNT && steps < PHWOARS_COUNT; steps++) {
        Phwoar &p = phwoar[puff];
        ShEnginePoint sp;
        // Puffs are kept in fine units and go through project_fine, while flames hold map units.
        // Puffs also take no waft.
        project_fine(&sp, p.X, phwoar_fine_y(p), p.Z);
        p.PointOffset = next_screen_point;
        ScreenPoint *p_pt = draw_item_add_points(DrIT_PHWOAR, puff, sp.Z + PUFF_DEPTH_BIAS, 1);
        if (p_pt == nullptr)
            return 0;
        store_projected(p_pt, sp);
        puff = p.Next;
    }
    return 1;
}

s32 enlist_draw_bang_shrapnels(u16 first)
{
    u16 shrap = first;
    for (s32 steps = 0; shrap != 0 && shrap < SHRAPNEL_COUNT && steps < SHRAPNEL_COUNT; steps++) {
        Shrapnel &s = shrapnel[shrap];
        const u16 index = shrap;
        // The next link is read before the skips below; otherwise a skipped piece would be visited
        // again until the steps ran out.
        shrap = s.Next;
        if (s.Type < SHRAPNEL_PLAIN || s.Type > SHRAPNEL_FIRE_TRAIL)
            continue;
        // Times 8 turns an angle of 256 steps per turn into the 2048 steps of the table.
        const s32 cp = lq_cos(s.Pitch * 8), sp = lq_sin(s.Pitch * 8);
        const s32 cq = lq_cos(s.Yaw * 8), sq = lq_sin(s.Yaw * 8);
        // Sine and cosine have 16 fraction bits, so the final shift by 10 leaves offsets of at
        // most 64 units.
        const s32 l = (s32)(((s64)cp * cq) >> 16) >> 10;
        const s32 m = (s32)(((s64)cq * sp) >> 16) >> 10;
        const s32 o = (s32)(((s64)cp * sq) >> 16) >> 10;
        const s32 t = (s32)(((s64)sq * sp) >> 16) >> 10;
        const s32 cx = (s.X >> 8) - engn_xc, cy = eighths_from_camera(fine_to_eighths(shrapnel_fine_y(s))),
                  cz = (s.Z >> 8) - engn_zc;
        ShEnginePoint c[3];
        // The three corner offsets add up to zero on every axis, so the triangle turns about the
        // piece's own position.
        transform_shpoint(&c[0], cx + l, cy - o, cz - (sp >> 10));
        transform_shpoint(&c[1], cx + m, cy - t, cz);
        transform_shpoint(&c[2], cx - l - m, cy + t + o, cz + (sp >> 10));
        if (c[0].Flags & c[1].Flags & c[2].Flags & CLIP_SIDES)
            continue;
        // Sorted by the smallest depth of the three corners, whereas object faces use the largest
        // of theirs.
        s32 depth = c[0].Z;
        for (s32 i = 1; i < 3; i++)
            if (depth > c[i].Z)
                depth = c[i].Z;
        s.PointOffset = next_screen_point;
        ScreenPoint *p_pt = draw_item_add_points(DrIT_SHRAPNEL, index, depth + BUCKET_DEPTH_BIAS, 3);
        if (p_pt == nullptr)
            return 0;
        for (s32 i = 0; i < 3; i++)
            store_projected(&p_pt[i], c[i]);
    }
    return 1;
}
