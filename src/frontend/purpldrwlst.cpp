// The purple draw list: queueing, rendering, hotspots and the scratch layout.
#include "purpldrwlst.h"

#include <cstdint>
#include <cstdlib>

#include "display.h"
#include "fetext.h"
#include "game.h"
#include "lqbitfont.h"
#include "lqdraw.h"
#include "lqfont.h"
#include "lqjoystick.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "lqtriangle.h"
#include "memory_table.h"
#include "menus.h"
#include "mydraw.h"
#include "poly.h"

// Records a frame's drawing requests as typed items in an array, then replays them in queue order.
// The queueing functions store the drawing state that applies at the call, so it may change before
// the replay. draw_purple_screen replays the items and empties the list, so a frame has to queue
// its picture anew. While replaying, marked items register points that a joystick push then moves
// the mouse pointer to. The array, the points and two text buffers share one scratch block, so
// setup_purple_scratch has to run before anything is queued.
PurpleDrawItem *purple_draw_list;
// Next free item, which is also the count of items queued so far in the frame.
u16 purple_draw_index;
PurpleHotspot *hotspot_buffer;
// Next free slot. Counting starts at 1: slot 0 holds the screen centre, and index 0 means "none
// found" in the search.
u16 hotspot_next;
// This and the next pointer lead into the scratch block and are null when setup fails.
char *memload_netscan_text;
char *memload_city_prop_text;
// Set once a joystick push has been handled; it blocks further moves until the stick is back at
// rest.
u8 purple_joy_move;
// X and Y of the corner shared by the beams. It is read at replay, not stored in the item, so a
// change made after queueing still moves the beam.
s16 proj_origin[2];

// The regions behind the hotspots are placed by PURPLE_HOTSPOT_BUFFER_SIZE, so a larger table
// would run into them.
static_assert(PURPLE_HOTSPOTS_MAX * sizeof(PurpleHotspot) == PURPLE_HOTSPOT_BUFFER_SIZE);
static_assert(PURPLE_NETSCAN_TEXT_SIZE == MEMLOAD_TEXT_BUF_SIZE && PURPLE_CITY_PROP_TEXT_SIZE == MEMLOAD_TEXT_BUF_SIZE);

namespace {

// Shade of the beam triangle's corners, 16.16: full at the origin and the
// first point, nearly dark at the second.
constexpr s32 BEAM_SHADE_FULL = 2097152;
// In 16.16 the full shade is 32.0 and this one 0.5.
constexpr s32 BEAM_SHADE_DIM = 32768;

// Warned once per frame when the list overflows.
bool purple_list_full_warned;

// The text buffers that live in the block; the briefing and the weapon
// descriptions keep their own arrays, so their places stay free.
constexpr size_t PURPLE_NETSCAN_TEXT_OFFSET = PURPLE_HOTSPOT_BUFFER_SIZE + PURPLE_BRIEFING_TEXT_SIZE;
// Skips the netscan text and the unused place of the weapon descriptions.
constexpr size_t PURPLE_CITY_PROP_TEXT_OFFSET =
    PURPLE_NETSCAN_TEXT_OFFSET + PURPLE_NETSCAN_TEXT_SIZE + PURPLE_WEP_MOD_DESC_TEXT_SIZE;
constexpr size_t PURPLE_DRAW_LIST_OFFSET = PURPLE_CITY_PROP_TEXT_OFFSET + PURPLE_CITY_PROP_TEXT_SIZE;
constexpr size_t PURPLE_DRAW_LIST_END = PURPLE_DRAW_LIST_OFFSET + PURPLE_DRAW_ITEMS_MAX * sizeof(PurpleDrawItem);

// Takes the next slot and stamps it with the draw flags in force now, so callers set
// lqDisplay.DrawFlags before queueing. Returns null when there is no list or it is full. The slot
// keeps its old contents otherwise, so the caller has to fill the union fields of its type.
PurpleDrawItem *purple_item_new(u8 type)
{
    if (purple_draw_list == nullptr || purple_draw_index >= PURPLE_DRAW_ITEMS_MAX) {
        if (!purple_list_full_warned) {
            if (purple_draw_list == nullptr)
                LqWarnLog("KRVN: %s: No draw list, items dropped\n", __func__);
            else
                LqWarnLog("KRVN: %s: Draw list full at %d items, further items dropped\n", __func__,
                    (int)PURPLE_DRAW_ITEMS_MAX);
            purple_list_full_warned = true;
        }
        return nullptr;
    }
    PurpleDrawItem *item = &purple_draw_list[purple_draw_index++];
    item->Type = type;
    item->Flags = lqDisplay.DrawFlags;
    return item;
}

// Copies a rectangle of the work screen into the back buffer at the same
// place, cut to the screen: a widget at the screen edge asks for its margin
// outside it.
void purple_copy_box_to_back_buffer(s32 x, s32 y, s32 w, s32 h)
{
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    // Leaves the back buffer untouched when either surface is absent.
    if (back_buffer == nullptr || lqDisplay.WScreen == nullptr)
        return;
    // Cutting the left edge shortens the width by the same amount: x = -3, w = 10 becomes x = 0, w
    // = 7.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > sw)
        w = sw - x;
    if (y + h > sh)
        h = sh - y;
    // A box wholly outside the screen ends up here with a size of zero or less.
    if (w <= 0 || h <= 0)
        return;
    // Rounds down to a multiple of 4: a width of 7 gives 4 columns for the copier and 3 for the
    // loop below.
    const s32 whole = w & ~3;
    if (whole > 0)
        LqScreenCopyBox(lqDisplay.WScreen, back_buffer, x, y, x, y, whole, h);
    // The copier moves whole words; the last columns go byte by byte.
    if (whole < w) {
        for (s32 row = 0; row < h; row++) {
            // Both buffers are addressed with the screen width as their row length, one byte a
            // pixel.
            const size_t at = (size_t)(y + row) * (size_t)sw + (size_t)(x + whole);
            LqMemoryCopy(back_buffer + at, lqDisplay.WScreen + at, (size_t)(w - whole));
        }
    }
}

void purple_draw_beam(const PurpleTrig &it)
{
    TqPolyPoint o{}, p1{}, p2{};
    o.X = proj_origin[0];
    o.Y = proj_origin[1];
    o.S = BEAM_SHADE_FULL;
    p1.X = it.X1;
    p1.Y = it.Y1;
    p1.S = BEAM_SHADE_FULL;
    p2.X = it.X2;
    p2.Y = it.Y2;
    p2.S = BEAM_SHADE_DIM;
    vec_colour = it.Colour;
    // The sign tells on which side of the origin the edge lies. With the origin at (0,0), points
    // (10,0) and (0,10) give -100 and keep their order; exchanged they give 100 and are swapped
    // back. trig thus gets the same winding either way, and the shades travel with their points.
    const s32 cross = (it.X2 - o.X) * (it.Y1 - it.Y2) - (it.Y2 - o.Y) * (it.X1 - it.X2);
    if (cross < 1)
        trig(&o, &p1, &p2);
    else
        trig(&o, &p2, &p1);
}

void purple_draw_text_item(const PurpleText &it, u16 flags)
{
    lqDisplay.DrawColour = it.Colour;
    lqFontPtr = it.Font;
    // Colour, font, spacing and window are globals that the text routines use, so they are put
    // back as they were at queueing before the text is drawn or measured.
    byte_197160 = it.LineSpacing;
    my_set_text_window(it.WindowX, it.WindowY, it.Width, it.Height);
    my_draw_text(it.X, it.Y, it.Text, it.Line);
    if (flags & PDF_HOTSPOT) {
        const s32 tw = my_string_width(it.Text);
        s32 hx;
        // Text that fits and isn't centred gets its hotspot at its own middle: window 100, X 4,
        // text width 60 gives 134. Otherwise the middle of the window is taken, 200 for a window
        // 200 wide. Vertically it is the middle of the first line.
        if (tw < it.Width && !(flags & TXTDF_ALIGN_CENTRE))
            hx = it.WindowX + it.X + tw / 2;
        else
            hx = it.WindowX + it.Width / 2;
        const s32 hy = it.WindowY + it.Y + my_char_height('A') / 2;
        screen_hotspot_add(hx, hy);
    }
}

// Joystick search: distance along the direction and the lateral offset of
// every hotspot from the pointer; the best score d + a/2 with d > 0, a < d.
u16 find_closest_hotspot(s32 dir_x, s32 dir_y)
{
    const s32 mx = lqDisplay.MouseX, my = lqDisplay.MouseY;
    u16 best = 0;
    s32 best_score = 0;
    if (hotspot_buffer == nullptr)
        return 0;
    for (u16 i = 1; i < hotspot_next && i < PURPLE_HOTSPOTS_MAX; i++) {
        const s32 hx = hotspot_buffer[i].X, hy = hotspot_buffer[i].Y;
        s32 d, a;
        if (dir_y != 0) {
            d = (hy - my) * dir_y;
            a = std::abs(hx - mx);
        } else {
            d = (hx - mx) * dir_x;
            a = std::abs(hy - my);
        }
        // Drops what is behind the pointer, level with it or 45 degrees and more off the
        // direction. The hotspot under the pointer has d = 0, so the search moves on from it.
        if (d <= 0 || a >= d)
            continue;
        const s32 score = d + a / 2;
        // Going down from (100,100), a hotspot at (110,140) scores 40 + 10/2 = 45 and beats one at
        // (100,150) with 50. On a tie the one registered first stays.
        if (score != 0 && (best == 0 || score < best_score)) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

} // namespace

// Lays the lists out in the scratch block and returns the first byte behind them, or null if the
// block is absent or too small. It also empties the lists, so items queued earlier are lost.
u8 *setup_purple_scratch(void)
{
    // The block is carved in steps of 4 bytes; the lists start at the draw
    // items' own alignment.
    const size_t pad = (scratch_malloc_mem == nullptr) ? 0
        : (alignof(PurpleDrawItem) - (uintptr_t)scratch_malloc_mem % alignof(PurpleDrawItem)) % alignof(PurpleDrawItem);
    // The padding counts towards the need, since it shifts the whole layout. For an alignment of
    // 8, an address with remainder 4 is padded by 4, and one with remainder 0 by nothing.
    if (scratch_malloc_mem == nullptr || scratch_malloc_size < pad + PURPLE_DRAW_LIST_END) {
        LqErrorLog("KRVN: %s: Scratch block of %lu bytes cannot hold the front end's %lu bytes of lists\n",
            __func__, (unsigned long)(scratch_malloc_mem ? scratch_malloc_size : 0),
            (unsigned long)(pad + PURPLE_DRAW_LIST_END));
        // Null pointers turn queueing and hotspot registration into no-ops, instead of leaving
        // them with an earlier block.
        hotspot_buffer = nullptr;
        purple_draw_list = nullptr;
        memload_netscan_text = nullptr;
        memload_city_prop_text = nullptr;
        return nullptr;
    }
    u8 *p = scratch_malloc_mem + pad;
    hotspot_buffer = (PurpleHotspot *)p;
    memload_netscan_text = (char *)(p + PURPLE_NETSCAN_TEXT_OFFSET);
    memload_city_prop_text = (char *)(p + PURPLE_CITY_PROP_TEXT_OFFSET);
    purple_draw_list = (PurpleDrawItem *)(p + PURPLE_DRAW_LIST_OFFSET);
    purple_draw_index = 0;
    hotspot_next = 1;
    purple_list_full_warned = false;
    return p + PURPLE_DRAW_LIST_END;
}

// Checks that a screen of one byte a pixel plus the text scratch area fits between place and the
// end of the scratch block. A null place, as setup_purple_scratch returns on failure, is refused.
TqBool purple_back_buffer_fits(const u8 *place)
{
    // Multiplied in 64 bits so that a large screen can't wrap the product.
    const u64 need = (u64)lqDisplay.GraphicsScreenWidth * (u64)lqDisplay.GraphicsScreenHeight + TEXT_SCRATCH_SIZE;
    const u8 *end = (scratch_malloc_mem != nullptr) ? scratch_malloc_mem + scratch_malloc_size : nullptr;
    if (place == nullptr || end == nullptr || place < scratch_malloc_mem || place > end ||
        (u64)(end - place) < need) {
        LqErrorLog("KRVN: %s: Scratch block too small for the back buffer of %llu bytes\n", __func__,
            (unsigned long long)need);
        return false;
    }
    return true;
}

// Adds the graphics window's origin now, so the stored position is absolute and a later window
// change doesn't move the box. The other queueing functions that take graphics coordinates do the
// same.
PurpleDrawItem *draw_box_purple_list(s32 x, s32 y, u32 width, u32 height, u8 colour)
{
    PurpleDrawItem *it = purple_item_new(PuDT_BOX);
    if (it == nullptr)
        return nullptr;
    it->U.Box.X = (s16)(x + lqDisplay.GraphicsWindowX);
    it->U.Box.Y = (s16)(y + lqDisplay.GraphicsWindowY);
    it->U.Box.Width = (s16)width;
    it->U.Box.Height = (s16)height;
    it->U.Box.Colour = colour;
    return it;
}

// Unlike the graphics items, X and Y stay relative to the text window, which is stored beside
// them. The text is kept by pointer: it has to stay valid until the replay, and changes made to it
// before then will show.
PurpleDrawItem *draw_text_purple_list2(s32 x, s32 y, const char *text, u16 top_line)
{
    PurpleDrawItem *it = purple_item_new(PuDT_TEXT);
    if (it == nullptr)
        return nullptr;
    it->U.Text.WindowX = text_window_x1;
    it->U.Text.WindowY = text_window_y1;
    // The window's right and bottom edges are inclusive: 10 to 109 is 100 wide.
    it->U.Text.Width = (u16)(text_window_x2 - text_window_x1 + 1);
    it->U.Text.Height = (u16)(text_window_y2 - text_window_y1 + 1);
    it->U.Text.X = (s16)x;
    it->U.Text.Y = (s16)y;
    it->U.Text.Text = text;
    it->U.Text.Font = lqFontPtr;
    it->U.Text.Line = top_line;
    it->U.Text.Colour = lqDisplay.DrawColour;
    it->U.Text.LineSpacing = byte_197160;
    return it;
}

// The copy happens at the item's turn in the replay, so it takes in what earlier items drew on the
// work screen but not what later ones draw.
PurpleDrawItem *copy_box_purple_list(s32 x, s32 y, u32 width, u32 height)
{
    PurpleDrawItem *it = purple_item_new(PuDT_COPYBOX);
    if (it == nullptr)
        return nullptr;
    it->U.CopyBox.X = (s16)(x + lqDisplay.GraphicsWindowX);
    it->U.CopyBox.Y = (s16)(y + lqDisplay.GraphicsWindowY);
    it->U.CopyBox.Width = (s16)width;
    it->U.CopyBox.Height = (s16)height;
    it->U.CopyBox.Zero = 0;
    return it;
}

PurpleDrawItem *draw_sprite_purple_list(s32 x, s32 y, const TqSprite *sprite)
{
    PurpleDrawItem *it = purple_item_new(PuDT_SPRITE);
    if (it == nullptr)
        return nullptr;
    it->U.Sprite.X = (s16)(x + lqDisplay.GraphicsWindowX);
    it->U.Sprite.Y = (s16)(y + lqDisplay.GraphicsWindowY);
    it->U.Sprite.Sprite = sprite;
    it->U.Sprite.Colour = lqDisplay.DrawColour;
    return it;
}

// Queues the two far points of a beam; the colour comes from vec_colour, which the caller sets
// beforehand.
PurpleDrawItem *draw_trig_purple_list(s32 x1, s32 y1, s32 x2, s32 y2)
{
    PurpleDrawItem *it = purple_item_new(PuDT_POTRIG);
    if (it == nullptr)
        return nullptr;
    it->U.Trig.X1 = (s16)(x1 + lqDisplay.GraphicsWindowX);
    it->U.Trig.Y1 = (s16)(y1 + lqDisplay.GraphicsWindowY);
    it->U.Trig.X2 = (s16)(x2 + lqDisplay.GraphicsWindowX);
    it->U.Trig.Y2 = (s16)(y2 + lqDisplay.GraphicsWindowY);
    it->U.Trig.Colour = vec_colour;
    return it;
}

// The function is called at its turn in the replay, so what it draws lies over earlier items and
// under later ones.
PurpleDrawItem *draw_flic_purple_list(PurpleFlicFn fn)
{
    PurpleDrawItem *it = purple_item_new(PuDT_FLIC);
    if (it == nullptr)
        return nullptr;
    it->U.Flic.Function = fn;
    it->U.Flic.Colour = 0;
    return it;
}

PurpleDrawItem *draw_noise_box_purple_list(s32 x, s32 y, u32 width, u32 height)
{
    PurpleDrawItem *it = draw_box_purple_list(x, y, width, height, 0);
    // Changing the type afterwards works because the noise box is replayed from the same Box
    // fields.
    if (it != nullptr)
        it->Type = PuDT_NOISEBOX;
    return it;
}

PurpleDrawItem *draw_line_purple_list(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    // A line with equal X or equal Y goes to the horizontal and vertical line routine; that
    // includes a single point.
    PurpleDrawItem *it = purple_item_new((x1 == x2 || y1 == y2) ? PuDT_HVLINE : PuDT_LINE);
    if (it == nullptr)
        return nullptr;
    it->U.Line.X1 = (s16)(x1 + lqDisplay.GraphicsWindowX);
    it->U.Line.Y1 = (s16)(y1 + lqDisplay.GraphicsWindowY);
    it->U.Line.X2 = (s16)(x2 + lqDisplay.GraphicsWindowX);
    it->U.Line.Y2 = (s16)(y2 + lqDisplay.GraphicsWindowY);
    it->U.Line.Colour = colour;
    return it;
}

PurpleDrawItem *draw_triangle_purple_list(s32 x1, s32 y1, s32 x2, s32 y2, s32 x3, s32 y3, u8 colour)
{
    PurpleDrawItem *it = purple_item_new(PuDT_TRIANGLE);
    if (it == nullptr)
        return nullptr;
    const s32 gx = lqDisplay.GraphicsWindowX, gy = lqDisplay.GraphicsWindowY;
    it->U.Triangle.X1 = (s16)(x1 + gx);
    it->U.Triangle.Y1 = (s16)(y1 + gy);
    it->U.Triangle.X2 = (s16)(x2 + gx);
    it->U.Triangle.Y2 = (s16)(y2 + gy);
    it->U.Triangle.X3 = (s16)(x3 + gx);
    it->U.Triangle.Y3 = (s16)(y3 + gy);
    it->U.Triangle.Colour = colour;
    return it;
}

PurpleDrawItem *draw_hotspot_purple_list(s32 x, s32 y)
{
    PurpleDrawItem *it = purple_item_new(PuDT_HOTSPOT);
    if (it == nullptr)
        return nullptr;
    it->U.Hotspot.X = (s16)(x + lqDisplay.GraphicsWindowX);
    it->U.Hotspot.Y = (s16)(y + lqDisplay.GraphicsWindowY);
    return it;
}

void screen_hotspots_clear(void)
{
    // Reset even without a buffer, so the count is in its starting state on both paths.
    hotspot_next = 1;
    if (hotspot_buffer == nullptr)
        return;
    hotspot_buffer[0].X = (s16)(lqDisplay.GraphicsScreenWidth / 2);
    hotspot_buffer[0].Y = (s16)(lqDisplay.GraphicsScreenHeight / 2);
}

void screen_hotspot_add(s32 x, s32 y)
{
    // Hotspots beyond the table are dropped silently; those already registered stay.
    if (hotspot_buffer == nullptr || hotspot_next >= PURPLE_HOTSPOTS_MAX)
        return;
    hotspot_buffer[hotspot_next].X = (s16)x;
    hotspot_buffer[hotspot_next].Y = (s16)y;
    hotspot_next++;
}

void draw_purple_drawitems(void)
{
    if (purple_draw_list == nullptr)
        return;
    // The count is fixed before the loop. Items that a flic function queues during the replay are
    // therefore not drawn in this pass, and draw_purple_screen discards them afterwards.
    const u16 count = purple_draw_index < PURPLE_DRAW_ITEMS_MAX ? purple_draw_index : (u16)PURPLE_DRAW_ITEMS_MAX;
    for (u16 i = 0; i < count; i++) {
        const PurpleDrawItem &it = purple_draw_list[i];
        const bool hot = (it.Flags & PDF_HOTSPOT) != 0;
        // Restores the flags stored at queueing before the item is drawn. The last item's flags
        // remain set after the loop; draw_purple_screen clears them.
        lqDisplay.DrawFlags = it.Flags;
        switch (it.Type) {
        case PuDT_BOX: {
            const PurpleBox &b = it.U.Box;
            LqDrawBox(b.X, b.Y, b.Width, b.Height, b.Colour);
            if (hot)
                screen_hotspot_add(b.X + b.Width / 2, b.Y + b.Height / 2);
            break;
        }
        case PuDT_TEXT:
            purple_draw_text_item(it.U.Text, it.Flags);
            break;
        case PuDT_COPYBOX:
            purple_copy_box_to_back_buffer(it.U.CopyBox.X, it.U.CopyBox.Y, it.U.CopyBox.Width, it.U.CopyBox.Height);
            break;
        case PuDT_SPRITE: {
            const PurpleSprite &s = it.U.Sprite;
            lqDisplay.DrawColour = s.Colour;
            if (it.Flags & TXTDF_ONE_COLOUR)
                LqSpriteDrawOneColour(s.X, s.Y, s.Sprite, s.Colour);
            else
                LqSpriteDraw(s.X, s.Y, s.Sprite);
            if (hot && s.Sprite != nullptr)
                screen_hotspot_add(s.X + s.Sprite->Width / 2, s.Y + s.Sprite->Height / 2);
            break;
        }
        case PuDT_POTRIG:
            purple_draw_beam(it.U.Trig);
            break;
        case PuDT_FLIC:
            if (it.U.Flic.Function != nullptr)
                it.U.Flic.Function();
            break;
        case PuDT_NOISEBOX:
            // The sizes were narrowed to signed 16 bits; reading them as unsigned brings back
            // values above 32767.
            draw_noise_box(it.U.Box.X, it.U.Box.Y, (u16)it.U.Box.Width, (u16)it.U.Box.Height);
            break;
        case PuDT_LINE:
            LqDrawLine(it.U.Line.X1, it.U.Line.Y1, it.U.Line.X2, it.U.Line.Y2, it.U.Line.Colour);
            break;
        case PuDT_HVLINE:
            LqDrawHVLine(it.U.Line.X1, it.U.Line.Y1, it.U.Line.X2, it.U.Line.Y2, it.U.Line.Colour);
            break;
        case PuDT_TRIANGLE: {
            const PurpleTriangle &t = it.U.Triangle;
            LqDrawTriangle(t.X1, t.Y1, t.X2, t.Y2, t.X3, t.Y3, t.Colour);
            break;
        }
        case PuDT_HOTSPOT:
            screen_hotspot_add(it.U.Hotspot.X, it.U.Hotspot.Y);
            break;
        default:
            break;
        }
    }
}

// Ends a frame: replays the queue, empties it, then handles the joystick.
void draw_purple_screen(void)
{
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    // Item positions are already absolute, so the window has to start at (0,0) or its origin would
    // be added twice.
    LqScreenSetGraphicsWindow(0, 0, (u32)sw, (u32)sh);
    my_set_text_window(0, 0, (u16)sw, (u16)sh);
    // Has to come before the replay, which registers this frame's hotspots.
    screen_hotspots_clear();
    // Beams are drawn through the rasteriser: its target is the whole work
    // screen here, whatever the engine left in it.
    setup_vecs(lqDisplay.WScreen, nullptr, sw, sw, sh);
    vec_mode = VEC_MODE_GHOST_SHADED_COLOUR_REV;
    draw_purple_drawitems();
    purple_draw_index = 0;
    purple_list_full_warned = false;
    lqDisplay.DrawFlags = 0;
    // Runs after the replay, because the search needs the hotspots registered there.
    input_screen_hotspots();
}

u16 find_closest_hotspot_down(void)
{
    return find_closest_hotspot(0, 1);
}
u16 find_closest_hotspot_up(void)
{
    return find_closest_hotspot(0, -1);
}
u16 find_closest_hotspot_right(void)
{
    return find_closest_hotspot(1, 0);
}
u16 find_closest_hotspot_left(void)
{
    return find_closest_hotspot(-1, 0);
}

// Turns a push of the first joystick into one jump of the mouse pointer. Holding the stick doesn't
// repeat it.
void input_screen_hotspots(void)
{
    const s32 jx = joy.DigitalX[0], jy = joy.DigitalY[0];
    if (purple_joy_move) {
        // Both axes have to be at rest to release the block; the next push counts from the
        // following call.
        if (jx == 0 && jy == 0)
            purple_joy_move = 0;
        return;
    }
    u16 found;
    // The vertical axis is tested first, so a diagonal push moves up or down.
    if (jy == 1)
        found = find_closest_hotspot_down();
    else if (jy == -1)
        found = find_closest_hotspot_up();
    else if (jx == 1)
        found = find_closest_hotspot_right();
    else if (jx == -1)
        found = find_closest_hotspot_left();
    else
        return;
    // Set even if no hotspot was found, so a push that leads nowhere also has to be released
    // first.
    purple_joy_move = 1;
    if (found != 0 && hotspot_buffer != nullptr)
        LqMouseSetPosition(hotspot_buffer[found].X, hotspot_buffer[found].Y);
}
