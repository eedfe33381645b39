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
static TqSpriteSet pointer_set;

void BAT_unknsub_20(s16 x1, s16 z1, s16 x2, s16 z2, u8 *draw_place)
{
    (void)x1;
    (void)z1;
    (void)x2;
    (void)z2;
    (void)draw_place;
}

void BAT_play() {}

// Whether the pointer set record still describes the areas the globals name.
static bool pointer_set_is_current()
{
    return pointer_set.Tab == pointer_sprites && pointer_set.Data == pointer_data &&
        pointer_set.TabLength == (u32)(pointer_sprites_end - pointer_sprites) &&
        pointer_set.DataLength == (u32)(pointer_data_end - pointer_data);
}

void setup_mouse_pointers()
{
    // Areas replaced without a reset: the old set is gone with them.
    if (!pointer_set_is_current())
        pointer_set = TqSpriteSet{};
    if (pointer_sprites == nullptr || pointer_data == nullptr || pointer_sprites_end < pointer_sprites ||
        pointer_data_end < pointer_data) {
        LqErrorLog("KRVN: %s: Pointer sprite memory not allocated, skipping\n", __func__);
        return;
    }
    pointer_set.Tab = pointer_sprites;
    pointer_set.TabLength = (u32)(pointer_sprites_end - pointer_sprites);
    pointer_set.Data = pointer_data;
    pointer_set.DataLength = (u32)(pointer_data_end - pointer_data);
    pointer_set.Sprites = pointer_sprite_set;
    pointer_set.SpritesMax = POINTER_SPRITES_MAX;
    pointer_set.Name = "pointr";
    LqSpriteSetup(&pointer_set);
}

void reset_mouse_pointers()
{
    if (pointer_set_is_current())
        LqSpriteReset(&pointer_set);
    pointer_set = TqSpriteSet{};
}

int mouse_setup(int flag)
{
    const TqSprite *spr = nullptr;
    if (flag) {
        if (pointer_set.Count > 1 && pointer_sprite_set[1].Data != nullptr)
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
#define SMALL_FONT_SPRITES_MAX 224
static TqSprite small_font_sprites[SMALL_FONT_SPRITES_MAX];
static TqSpriteSet small_font_sprite_set;

void setup_sprites_small_font()
{
    small_font_sprite_set = TqSpriteSet{};
    if (small_font == nullptr || small_font_data == nullptr || small_font_end < small_font ||
        small_font_data_end < small_font_data)
        return;
    small_font_sprite_set.Tab = small_font;
    small_font_sprite_set.TabLength = (u32)(small_font_end - small_font);
    small_font_sprite_set.Data = small_font_data;
    small_font_sprite_set.DataLength = (u32)(small_font_data_end - small_font_data);
    small_font_sprite_set.Sprites = small_font_sprites;
    small_font_sprite_set.SpritesMax = SMALL_FONT_SPRITES_MAX;
    small_font_sprite_set.Name = "fontc0-7";
    LqSpriteSetup(&small_font_sprite_set);
}

const TqSpriteSet *small_font_set()
{
    return small_font_sprite_set.SetUp ? &small_font_sprite_set : nullptr;
}

// --- Needed by the display glue.
void mouse_update_on_screen_mode_change(int flag) { mouse_setup(flag); }
int load_multicolor_sprites(const char *dir)
{
    (void)dir;
    return 1;
}
void init_scanner_colour() {}
void srm_scanner_size_update() {}

// --- Needed by the people.
void draw_map_flat_circle(s32 x, s32 y, s32 z, s32 radius, u8 colour) { (void)x, (void)y, (void)z, (void)radius, (void)colour; }

// --- Needed by player control.
void show_goto_point(u16 flag) { (void)flag; }
void player_message_fmt(u8 plyr, const char *text) { (void)plyr, (void)text; }
// --- Needed by the objectives: the scanner shows no objective blips yet.
struct Objective;
void add_signal_to_scanner(const Objective *p_objectv, u8 flag)
{
    (void)p_objectv;
    (void)flag;
}

// --- Needed by the campaign reader and the cities: no markup is converted
// yet, and every text takes one line.
void my_preprocess_text(char *text) { (void)text; }
u16 my_count_lines(const char *text)
{
    (void)text;
    return 1;
}
