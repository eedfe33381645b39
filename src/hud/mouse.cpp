// Mouse pointers of the mission view.
#include "mouse.h"

#include "dirs.h"
#include "game_sprts.h"
#include "lqlog.h"
#include "lqmouse.h"
#include "lqscreen.h"
#include "lqsprite.h"

// Picks the detail level of the pointer sprites from the screen size, the mouse ratio from its
// height, and swaps the shown pointer together with its offset. Sprites are looked up in the
// loaded pointer set, so loading comes before installing or changing a pointer. A missing sprite
// is logged and leaves no pointer shown.
enum PointerRatio : s32 {
    POINTER_RATIO_FULL = 256,
    POINTER_RATIO_HALF = 512,
    POINTER_RATIO_FULL_MIN_HEIGHT = 400,
};

enum PointerDetailStep : s32 {
    POINTER_DETAIL_STEP_WIDTH = 320,
    POINTER_DETAIL_STEP_HEIGHT = 192,
};

const PointerHotspot pointer_hotspot[POINTER_HOTSPOT_ROWS] = {
    {0, 0, 0}, {0, 0, 0}, {-7, -7, 0}, {-7, -7, 0}, {-5, -6, 0}, {-2, -2, 0}, {-7, -13, 0}, {-9, -1, 0},
    {0, 0, 0}, {-7, -7, 0}, {-7, -7, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
};

int load_mouse_pointers_sprites_for_current_mode()
{
    // The smaller of the two quotients less one, but not below 0: 640x480 gives 2 and 2, so detail
    // 1; 320x200 gives 1 and 1, so detail 0.
    s32 detail = lqDisplay.GraphicsScreenWidth / POINTER_DETAIL_STEP_WIDTH;
    const s32 by_height = lqDisplay.GraphicsScreenHeight / POINTER_DETAIL_STEP_HEIGHT;
    if (by_height < detail)
        detail = by_height;
    if (detail > 0)
        detail--;
    s32 ret = load_sprites_mouse_pointers_up_to(game_dirs[DirPlace_Data].path, 0, (s16)detail);
    setup_mouse_pointers();
    pointer_sprite_blank(POINTER_BLANK);
    return ret;
}

// Pointer n of the mission set; null (logged) when the set or the sprite is
// missing.
static const TqSprite *pointer_sprite(const char *func, s32 n)
{
    const TqSprite *spr = (n >= 0) ? sprite_set_entry(pointer_sprites_set(), (u32)n) : nullptr;
    if (spr == nullptr || spr->Data == nullptr) {
        LqErrorLog("KRVN: %s: Pointer sprite not allocated, using none\n", func);
        return nullptr;
    }
    return spr;
}

int mouse_setup(int with_pointer)
{
    const TqSprite *spr = with_pointer ? pointer_sprite(__func__, POINTER_BLANK) : nullptr;
    const s32 ratio = (lqDisplay.GraphicsScreenHeight >= POINTER_RATIO_FULL_MIN_HEIGHT) ? POINTER_RATIO_FULL
        : POINTER_RATIO_HALF;
    return LqMouseSetup(spr, ratio, ratio);
}

void mouse_update_on_screen_mode_change(int with_pointer) { mouse_setup(with_pointer); }

int do_change_mouse(s32 n)
{
    // The number also indexes pointer_hotspot, so it is checked before either lookup.
    if (n < 0 || n >= POINTER_HOTSPOT_ROWS) {
        LqErrorLog("KRVN: %s: Pointer sprite %d beyond the %d pointers, using none\n", __func__, (int)n,
            (int)POINTER_HOTSPOT_ROWS);
        LqMouseChangeSprite(nullptr);
        return 0;
    }
    const TqSprite *spr = pointer_sprite(__func__, n);
    LqMouseChangeSprite(spr);
    // Without a sprite the offset of the previous pointer stays set; the next successful change
    // replaces it.
    if (spr == nullptr)
        return 0;
    LqMouseChangeSpriteOffset(pointer_hotspot[n].X, pointer_hotspot[n].Y);
    return 1;
}
