// Sprite shadows: the person silhouettes drawn once into the shadow page
// when a mission is prepared, the per-frame person shadow quads laid from
// that page, and the shadow quads of models on texture page 4.
#include "enginshadw.h"
#include "camera_height.h"
#include "enginsprt.h"

#include "display.h"
#include "enginbckt.h"
#include "engincam.h"
#include "engine_records.h"
#include "engintxtr.h"
#include "game.h"
#include "lqdraw.h"
#include "lqscreen.h"
#include "lqlog.h"
#include "lqsintab.h"
#include "lqsprite.h"
#include "memory_table.h"
#include "renderer.h"
#include "trigpoly.h"

// Draws two kinds of shadow. At preparation, generate_shadows_for_multicolor_sprites renders
// person frames into a private buffer, packs them in rows, copies the result to the shadow page
// and fills the rectangle and angle tables. During play, draw_sort_sprite_person_shadow leads to
// draw_multicolor_sprite_shadow, which looks up a rectangle and draws two triangles at once,
// whereas draw_shadow_at_coords only queues a face with its points and texture. Preparation must
// come first, because the person path reads tables that start as zeros.
u8 mucol_shadow_p3_Ua[MUCOL_SHADOW_RECTS];
u8 mucol_shadow_p4_Ua[MUCOL_SHADOW_RECTS];
u8 mucol_shadow_p1_Vb[MUCOL_SHADOW_RECTS];
u8 mucol_shadow_p3_Vb[MUCOL_SHADOW_RECTS];
s8 mucol_shadow_F850[256][2];

// The position in this list, not the value, is the animation index that the drawing code receives,
// so reordering entries changes which silhouette is picked. A value listed twice, as 33 is, gets
// two separate sets of rectangles.
const u16 pers_anims_wth_shadows[MUCOL_SHADOW_ANIMS_COUNT] = {
    1, 33, 113, 241, 273, 161, 193, 721, 753, 321, 401, 433, 33,
};

// The pre-render draws here, not into the work screen: the page is 256
// rows and the smallest work screen has 200.
static u8 shadow_prerender_buf[MUCOL_SHADOW_BITMAP_DIM * MUCOL_SHADOW_BITMAP_DIM];

namespace {

// Each flag silences its message after the first time, since these failures could otherwise repeat
// for every shadow of every frame.
bool logged_no_page, logged_bad_shadow, logged_no_texture;

u8 *shadow_page_or_log(const char *func)
{
    u8 *page = (shadow_tmap_page < TEXTURE_PAGES_MAX) ? vec_tmap[shadow_tmap_page] : nullptr;
    if (page == nullptr && !logged_no_page) {
        logged_no_page = true;
        LqErrorLog("KRVN: %s: Shadow page %u not loaded, person shadows are not drawn\n", func,
            (unsigned)shadow_tmap_page);
    }
    return page;
}

// Texture coordinates are 16.16 fixed point, hence the shift by 16.
inline void set_corner(TqPolyPoint *p, s32 x, s32 y, u8 u, u8 v)
{
    p->X = x;
    p->Y = y;
    p->U = (s32)u << 16;
    p->V = (s32)v << 16;
    p->S = 0;
}

// Six frames lie together for each angle, and eight angles for each animation: animation 1, angle
// 2, frame 3 gives (1 * 8 + 2) * 6 + 3 = 63.
inline s32 rect_index(s32 anim, s32 angle, s32 frm) { return (anim * MUCOL_SHADOW_ANGLES_COUNT + angle) * 6 + frm; }

}  // namespace

void shadows_reset_log()
{
    logged_no_page = logged_bad_shadow = logged_no_texture = false;
}

/******************************************************************************/
// Person shadows

void draw_multicolor_sprite_shadow(s16 x, s16 y, u16 frm, s16 anim, u8 direction, u8 facing, s16 length)
{
    if (anim < 0 || anim >= MUCOL_SHADOW_ANIMS_COUNT || facing >= MUCOL_SHADOW_ANGLES_COUNT ||
        frm >= MUCOL_SHADOW_FRAMES_COUNT) {
        if (!logged_bad_shadow) {
            logged_bad_shadow = true;
            LqErrorLog("KRVN: %s: Shadow of animation %d, facing %u, frame %u out of range, not drawn\n", __func__,
                (int)anim, (unsigned)facing, (unsigned)frm);
        }
        return;
    }
    u8 *page = shadow_page_or_log(__func__);
    if (page == nullptr)
        return;
    // These drawing globals, and vec_colour below, keep their values after the call.
    vec_mode = VEC_MODE_SHADOW_MASK;
    vec_map = page;
    // The silhouette depends on the fall direction relative to the person's facing. The mask wraps
    // negative results: direction 0 with facing 7 gives -7 & 7 = 1.
    const s32 i = rect_index(anim, ((direction >> 5) - facing) & 7, frm);
    const u8 uL = mucol_shadow_p3_Ua[i], uR = mucol_shadow_p4_Ua[i];
    const u8 vT = mucol_shadow_p1_Vb[i], vB = mucol_shadow_p3_Vb[i];
    const s32 a = (direction - (engn_cam_yaw >> 8)) & 255;
    const s32 s = mucol_shadow_F850[a][0], c = mucol_shadow_F850[a][1];
    // Half the width of the feet edge, at most 6 pixels at scale 256; adding 64 before the shift
    // rounds to nearest. With a = 0, c is 127, so (762 + 64) >> 7 = 6 and hx = 6, while hy = 0.
    const s32 hx = ((s32)overall_scale * ((c * 6 + 64) >> 7)) >> 8;
    const s32 hy = ((s32)overall_scale * ((-s * 6 + 64) >> 7)) >> 8;
    s32 len = length;
    if (len > 128)
        len = 128;
    if (len < 0)
        len = 0;
    // The clamped length of 0..128 gives a colour of 16..32.
    vec_colour = (u8)((len >> 3) + 16);
    // The shadow's axis is the feet edge turned by a right angle, which is why hx and hy swap
    // places. With hx = 6 and length 64, ey is 6 and the far edge lies 4 * 6 = 24 pixels from the
    // feet. Length 0 puts the far edge on the feet edge, leaving no area.
    const s32 ex = (len * hy) >> 6, ey = (len * hx) >> 6;
    s32 wx = -hx, wy = hy;
    // Past length 64 the far edge also widens, up to twice the feet edge at 128.
    if (len > 64) {
        wx = (len * -hx) >> 6;
        wy = (len * hy) >> 6;
    }
    TqPolyPoint pa, pb, pc, pd;
    set_corner(&pa, x + hx, y - hy, uL, vB);
    set_corner(&pd, x - hx, y + hy, uR, vB);
    set_corner(&pb, x + 4 * ex + wx, y + 4 * ey + wy, uR, vT);
    set_corner(&pc, x + 4 * ex - wx, y + 4 * ey - wy, uL, vT);
    // The two triangles share the edge from pa to pb and list their corners in the same winding;
    // keep both orders in step.
    draw_trigpoly(&pb, &pd, &pa);
    stat_drawexec_faces++;
    draw_trigpoly(&pc, &pb, &pa);
    stat_drawexec_faces++;
}

void draw_sort_sprite_person_shadow(u16 index)
{
    if (game_sort_sprites == nullptr || index >= sort_sprites_limit)
        return;
    const SortSprite &spr = game_sort_sprites[index];
    // Person shadows reuse the sort sprite's fields: Z carries the animation index, Brightness the
    // fall direction, Angle the facing and Scale the length.
    draw_multicolor_sprite_shadow(spr.X, spr.Y, spr.Frame, spr.Z, spr.Brightness, spr.Angle, (s16)spr.Scale);
}

/******************************************************************************/
// Model shadows

s32 draw_shadow_at_coords(const ShadowPoint *p1, const ShadowPoint *p2, const ShadowPoint *p3,
    const ShadowPoint *p4, const ShadowTexture *p_shtextr, s32 depth)
{
    if (p_shtextr == nullptr || game_screen_point_pool == nullptr || game_special_obj_faces4 == nullptr)
        return 0;
    const ShadowPoint *pts[4] = {p1, p2, p3, p4};
    ShEnginePoint sp[4];
    for (s32 k = 0; k < 4; k++)
        transform_shpoint(&sp[k], pts[k]->X, eighths_from_camera(EighthHeight(pts[k]->Y)), pts[k]->Z);
    if (next_special_obj_face4 >= game_special_obj_faces4_limit || (u32)next_screen_point + 3 >= screen_points_limit)
        return 0;
    // Zero means no entry was taken yet, so counting starts just past the floor textures.
    if (tnext_floor_texture == 0)
        tnext_floor_texture = next_floor_texture;
    // Every model shadow takes a texture entry of its own for the frame.
    if (game_textures == nullptr || tnext_floor_texture >= game_textures_limit) {
        if (!logged_no_texture) {
            logged_no_texture = true;
            LqErrorLog("KRVN: %s: No texture entry left after %u, model shadows are not drawn\n", __func__,
                (unsigned)tnext_floor_texture);
        }
        return 0;
    }
    const u16 face = next_special_obj_face4;
    ObjectFace4 *p_face = draw_item_add_special_obj_face4_no_pts(DrIT_SPECIAL_FACE4, depth + 1);
    // The point and texture counters move only after this test, so a refused face uses up neither.
    if (p_face == nullptr)
        return 0;
    const u16 first = next_screen_point;
    next_screen_point += 4;
    *p_face = ObjectFace4{};
    p_face->DrawMode = VEC_MODE_SHADOW_MASK;
    p_face->Flags = FACE_FLAG_TWO_SIDED;
    p_face->Colour = 16;
    p_face->PointNo[0] = first;
    p_face->PointNo[1] = (u16)(first + 1);
    // The last two points are swapped: p1 to p4 run around the quad, while the face wants its
    // corners row by row, matching the U and V pairs set below.
    p_face->PointNo[2] = (u16)(first + 3);
    p_face->PointNo[3] = (u16)(first + 2);
    p_face->Texture = tnext_floor_texture;
    FloorTexture &tex = game_textures[tnext_floor_texture];
    tex.U0 = p_shtextr->U1;
    tex.V0 = p_shtextr->V1;
    tex.U1 = p_shtextr->U2;
    tex.V1 = p_shtextr->V1;
    tex.U2 = p_shtextr->U1;
    tex.V2 = p_shtextr->V2;
    tex.U3 = p_shtextr->U2;
    tex.V3 = p_shtextr->V2;
    tex.Page = 4;
    tnext_floor_texture++;
    for (s32 k = 0; k < 4; k++) {
        ScreenPoint &p = game_screen_point_pool[first + k];
        p.X = sp[k].X;
        p.Y = sp[k].Y;
        p.Z = (s16)sp[k].Z;
    }
    return face;
}

/******************************************************************************/
// The shadow page

void get_frame_bounds_05(u16 frm, s32 *minx, s32 *maxx, s32 *miny, s32 *maxy)
{
    *minx = *miny = 32000;
    *maxx = *maxy = -32000;
    // On a bad frame the bounds stay inverted (minimum above maximum), which callers test for as
    // empty.
    const Frame *p_frm = anim_frame_checked(frm, __func__);
    if (p_frm == nullptr)
        return;
    u32 steps = 0;
    for (u16 idx = p_frm->FirstElement; idx != 0; idx = anim_element_next(frm, idx, &steps)) {
        const MelementAni *el = anim_element(idx);
        if (el == nullptr)
            break;
        const TqSprite *spr = anim_element_sprite(el, true);
        if (spr == nullptr || (el->Flags & 0xFE00) != 0)
            continue;
        // Element offsets are in half pixels, sprite sizes in whole ones. X = 20 with width 12
        // spans 10 to 22, the maximum being one past the last column.
        const s32 x = el->X >> 1, y = el->Y >> 1;
        if (x < *minx)
            *minx = x;
        if (y < *miny)
            *miny = y;
        if (x + spr->Width > *maxx)
            *maxx = x + spr->Width;
        if (y + spr->Height > *maxy)
            *maxy = y + spr->Height;
    }
}

static void store_shadow_rect(s32 i, u8 left, u8 top, u8 right, u8 bottom)
{
    // Only every second frame is drawn, so frames n and n + 1 share one rectangle.
    for (s32 n = i; n < i + 2; n++) {
        mucol_shadow_p3_Ua[n] = left;
        mucol_shadow_p4_Ua[n] = right;
        mucol_shadow_p1_Vb[n] = top;
        mucol_shadow_p3_Vb[n] = bottom;
    }
}

void draw_shadows_for_multicolor_sprites(const u16 *anims, s32 count)
{
    const char *func = __func__;
    if (count > MUCOL_SHADOW_ANIMS_COUNT) {
        LqErrorLog("KRVN: %s: Asked for shadows of %d animations, only the first %d fit\n", func, (int)count,
            MUCOL_SHADOW_ANIMS_COUNT);
        count = MUCOL_SHADOW_ANIMS_COUNT;
    }
    // Rectangles of frames not drawn stay empty, at the page's corner.
    for (s32 i = 0; i < MUCOL_SHADOW_RECTS; i++)
        mucol_shadow_p3_Ua[i] = mucol_shadow_p4_Ua[i] = mucol_shadow_p1_Vb[i] = mucol_shadow_p3_Vb[i] = 0;
    const u16 scale_was = overall_scale;
    // 256 is full size, matching the unscaled bounds used for packing. Every way out below must
    // restore the old scale.
    overall_scale = 256;
    s32 x = 0, y = 0, row_height = 0;
    for (s32 k = count - 1; k >= 0; k--) {
        for (s32 a = 0; a < 4; a++) {
            u16 frm = anim_start_frame((u32)anims[k] + (u32)a);
            // The frame advances in the loop header, so a skipped frame still moves on by two.
            for (s32 f = 0; f < MUCOL_SHADOW_FRAMES_COUNT; f += 2, frm = anim_frame_next(anim_frame_next(frm))) {
                s32 minx, maxx, miny, maxy;
                get_frame_bounds_05(frm, &minx, &maxx, &miny, &maxy);
                if (minx > maxx)
                    continue;  // nothing drawable: no silhouette
                const s32 w = maxx - minx, h = maxy - miny;
                if (w > MUCOL_SHADOW_BITMAP_DIM - 2 || h > MUCOL_SHADOW_BITMAP_DIM - 1) {
                    LqErrorLog("KRVN: %s: Frame %u is %d by %d pixels, too large for the shadow page, skipped\n",
                        func, (unsigned)frm, (int)w, (int)h);
                    continue;
                }
                // Keeps the right edge at 254 or less, so it fits the u8 tables; the row check
                // below does the same for the bottom edge.
                if (x + w > MUCOL_SHADOW_BITMAP_DIM - 2) {
                    x = 0;
                    y += row_height;
                    row_height = 0;
                    if (y > MUCOL_SHADOW_BITMAP_DIM - 1) {
                        LqErrorLog("KRVN: %s: Shadow page out of rows at animation %u, the rest has no shadows\n",
                            func, (unsigned)anims[k]);
                        overall_scale = scale_was;
                        return;
                    }
                }
                if (y + h + 1 > MUCOL_SHADOW_BITMAP_DIM) {
                    LqErrorLog("KRVN: %s: Frame %u of %d rows does not fit below row %d of the shadow page, "
                               "skipped\n",
                        func, (unsigned)frm, (int)h, (int)y);
                    continue;
                }
                if (row_height <= h)
                    row_height = h + 1;
                // Subtracting the minimums puts the top-left of the frame's bounds exactly at (x,
                // y).
                draw_sorted_sprite1a(frm, (s16)(x - minx), (s16)(y - miny), 10);
                const u8 left = (u8)x, top = (u8)y, right = (u8)(x + w), bottom = (u8)(y + h);
                store_shadow_rect(rect_index(k, a, f), left, top, right, bottom);
                // Four drawn angles serve all eight: 0 is mirrored to 4, 1 to 7, 2 to 6 and 3 to
                // 5. The mirror is the same rectangle with left and right exchanged, so left may
                // exceed right in the tables.
                const s32 m = (a == 0) ? 4 : 8 - a;
                store_shadow_rect(rect_index(k, m, f), right, top, left, bottom);
                x += w + 1;
            }
        }
    }
    overall_scale = scale_was;
}

void copy_from_screen_ani(u8 *page)
{
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    if (page == nullptr || lqDisplay.WScreen == nullptr || pitch < MUCOL_SHADOW_BITMAP_DIM ||
        lqDisplay.GraphicsScreenHeight < MUCOL_SHADOW_BITMAP_DIM) {
        LqErrorLog("KRVN: %s: Screen of %d by %d cannot fill the shadow page, not copied\n", __func__, (int)pitch,
            (int)lqDisplay.GraphicsScreenHeight);
        return;
    }
    const u8 *src = lqDisplay.WScreen;
    for (s32 row = 0; row < MUCOL_SHADOW_BITMAP_DIM; row++, src += pitch, page += MUCOL_SHADOW_BITMAP_DIM)
        for (s32 col = 0; col < MUCOL_SHADOW_BITMAP_DIM; col++)
            page[col] = src[col];
}

void generate_shadows_angle_shifts()
{
    for (s32 a = 0; a < 256; a++) {
        // A turn is 2048 steps, so each of the 256 angles covers 8. The shift can yield 128, which
        // an s8 cannot hold, hence the clamp to 127.
        s32 s = lq_sin(a * 8) >> 9, c = lq_cos(a * 8) >> 9;
        s = (s < -128) ? -128 : (s > 127 ? 127 : s);
        c = (c < -128) ? -128 : (c > 127 ? 127 : c);
        mucol_shadow_F850[a][0] = (s8)s;
        mucol_shadow_F850[a][1] = (s8)c;
    }
}

void generate_shadows_for_multicolor_sprites(void)
{
    u8 *page = shadow_page_or_log(__func__);
    if (page == nullptr)
        return;
    ScreenBufBkp bkp;
    screen_switch_to_custom_buffer(&bkp, shadow_prerender_buf, MUCOL_SHADOW_BITMAP_DIM, MUCOL_SHADOW_BITMAP_DIM);
    // The buffer is static and would otherwise still hold the silhouettes of an earlier run.
    for (u8 &px : shadow_prerender_buf)
        px = 0;
    draw_shadows_for_multicolor_sprites(pers_anims_wth_shadows, MUCOL_SHADOW_ANIMS_COUNT);
    // Must run before the old screen is restored, because it reads whatever WScreen points to at
    // that moment.
    copy_from_screen_ani(page);
    generate_shadows_angle_shifts();
    screen_load_backup_buffer(&bkp);
}
