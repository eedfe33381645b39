// Stand-in for the in-game interface until its modules are written: the
// pointer sprite set is made usable for the mouse, the rest does nothing.
#include "hud.h"

#include "lqdraw.h"
#include "lqlog.h"
#include "lqmouse.h"
#include "lqscreen.h"

u8 *pop1_data, *pop1_data_end;
u8 *pop1_sprites, *pop1_sprites_end;
u8 *small_font_data, *small_font_data_end;
u8 *small_font, *small_font_end;
u8 *pointer_data, *pointer_data_end;
u8 *pointer_sprites, *pointer_sprites_end;

#define POINTER_SPRITES_MAX 64
static TqSprite pointer_sprite_set[POINTER_SPRITES_MAX];
static int pointer_sprite_count;

// Whether the run-length rows of a sprite (control bytes: n > 0 literal
// pixels follow, n < 0 a skip, 0 the end of the row) all end inside the data.
static bool sprite_rows_fit(const u8 *d, const u8 *data_end, int height)
{
    for (int row = 0; row < height; row++) {
        for (;;) {
            if (d >= data_end)
                return false;
            s8 n = (s8)*d++;
            if (n == 0)
                break;
            if (n > 0) {
                if (data_end - d < n)
                    return false;
                d += n;
            }
        }
    }
    return true;
}

// A sprite table file holds 6-byte headers: u32 offset into the data file,
// u8 width, u8 height. Headers whose data lies outside the data file, or
// whose rows run past its end, are left empty.
static int sprite_set_from_tab(TqSprite *set, int max, const u8 *tab, const u8 *tab_end,
    const u8 *data, const u8 *data_end)
{
    if (tab == nullptr || data == nullptr || tab_end <= tab || data_end <= data)
        return 0;
    int count = (int)((tab_end - tab) / 6);
    if (count > max)
        count = max;
    size_t data_len = (size_t)(data_end - data);
    for (int i = 0; i < count; i++) {
        const u8 *rec = tab + 6 * i;
        u32 offs = (u32)rec[0] | ((u32)rec[1] << 8) | ((u32)rec[2] << 16) | ((u32)rec[3] << 24);
        if (offs >= data_len || !sprite_rows_fit(data + offs, data_end, rec[5])) {
            set[i] = TqSprite{nullptr, 0, 0};
            continue;
        }
        set[i] = TqSprite{data + offs, rec[4], rec[5]};
    }
    return count;
}

void BAT_unknsub_20(s16 x1, s16 z1, s16 x2, s16 z2, u8 *draw_place)
{
    (void)x1;
    (void)z1;
    (void)x2;
    (void)z2;
    (void)draw_place;
}

void BAT_play() {}

void setup_mouse_pointers()
{
    pointer_sprite_count = sprite_set_from_tab(pointer_sprite_set, POINTER_SPRITES_MAX,
        pointer_sprites, pointer_sprites_end, pointer_data, pointer_data_end);
}

void reset_mouse_pointers()
{
    pointer_sprite_count = 0;
}

int mouse_setup(int flag)
{
    const TqSprite *spr = nullptr;
    if (flag) {
        if (pointer_sprite_count > 1 && pointer_sprite_set[1].Data != nullptr)
            spr = &pointer_sprite_set[1];
        else
            LqErrorLog("KRVN: %s: Pointer sprite not allocated, using none\n", __func__);
    }
    s32 ratio = (lqDisplay.GraphicsScreenHeight >= 400) ? 256 : 512;
    return LqMouseSetup(spr, ratio, ratio);
}

void setup_multicolor_sprites() {}
void reset_multicolor_sprites() {}
int load_pop_sprites_for_current_mode() { return 1; }
int load_mouse_pointers_sprites_for_current_mode() { return 1; }
int load_small_font_for_current_ingame_mode() { return 1; }
void setup_sprites_small_font() {}

// --- Appended by the display glue.
void mouse_update_on_screen_mode_change(int flag) { mouse_setup(flag); }
int load_multicolor_sprites(const char *dir)
{
    (void)dir;
    return 1;
}
void init_scanner_colour() {}
void srm_scanner_size_update() {}

// --- Appended by the people.
void draw_map_flat_circle(s32 x, s32 y, s32 z, s32 radius, u8 colour) { (void)x, (void)y, (void)z, (void)radius, (void)colour; }
