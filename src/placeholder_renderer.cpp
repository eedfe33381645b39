// Stand-in for the 3D world and renderer until its modules are written:
// each function does the least its callers rely on.
#include "renderer.h"
#include "engine_records.h"
#include "memory_table.h"

#include "display.h"
#include "lqbitfont.h"
#include "lqdraw.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqpalette.h"
#include "lqscreen.h"

s32 data_1c8428;
u8 engine_render_lights;
const char *primvehobj_fname = "qdata/primveh.obj";

void FIRE_init() {}


void draw_text(s16 x, s16 y, const char *text, u8 colour)
{
    if (x < 0 || y < 0 || x >= lqDisplay.GraphicsScreenWidth || y >= lqDisplay.GraphicsScreenHeight ||
        lqDisplay.WScreen == nullptr || text == nullptr)
        return;
    const s32 pitch = lqDisplay.GraphicsScreenWidth;
    prop_text(text, lqDisplay.WScreen + (ptrdiff_t)y * pitch + x, pitch, colour,
        lqDisplay.GraphicsScreenWidth - x, lqDisplay.GraphicsScreenHeight - y);
}

// --- Needed by the thing world.
void shield_frames_cycle(void) {}

// --- Needed by the collision code.
void draw_line_transformed_at_ground(s32 x1, s32 z1, s32 x2, s32 z2, u8 colour)
{
    (void)x1, (void)z1, (void)x2, (void)z2, (void)colour;
}
void draw_number_transformed_at_ground(s32 x, s32 z, s32 number)
{
    (void)x, (void)z, (void)number;
}
// --- Needed by the people.
void draw_text_transformed(s32 x, s32 y, s32 z, const char *text) { (void)x, (void)y, (void)z, (void)text; }

// --- The draw list's drawers and the post effects between its buckets.
#include "enginbckt.h"
// --- Needed by the thing debug panel.
void draw_text_transformed_at_ground(s32 x, s32 z, const char *text) { (void)x, (void)z, (void)text; }

// --- Needed by level start.
void shield_frames_init(void) {}
// --- Needed by the mission flow.
u32 unkn_flags_01;
// --- Needed by the mission view's frame and the floor: picking does not
// record anything yet, quick lights add no shade, no stars are drawn, things
// draw nothing and only pass on their cell's chain.
#include "enginexpl.h"
#include "thing.h"
// --- Needed by the thing drawing: the shield frames stay at zero, and the
// beams, strands and explosions draw nothing.
#include "tngobjdrw.h"
#include "tngpersdrw.h"
s16 shield_frm[SHIELD_FRAMES_COUNT];
void build_laser11(Thing *p_thing) { (void)p_thing; }
void build_laser_guided_piece(Thing *p_thing) { (void)p_thing; }
void build_laser_elec(Thing *p_thing) { (void)p_thing; }
void build_electricity_strand(SimpleThing *p_sthing, u8 flag) { (void)p_sthing, (void)flag; }
void build_razor_wire(Thing *p_thing) { (void)p_thing; }
void build_laser29(Thing *p_thing) { (void)p_thing; }
void build_time_pod(SimpleThing *p_sthing) { (void)p_sthing; }
void build_stasis_pod(SimpleThing *p_sthing) { (void)p_sthing; }
void build_laser38(Thing *p_thing) { (void)p_thing; }
void draw_bang(SimpleThing *p_sthing) { (void)p_sthing; }
void FIRE_draw_fire(SimpleThing *p_sthing) { (void)p_sthing; }
// --- Needed by the face drawers: the debris pool.
ExFace ex_faces[EX_FACES_COUNT];
// --- Needed by the enlisting: the flame pool.
FireFlame FIRE_flame[FIRE_FLAMES_COUNT];
// --- Needed by the bangs: a temporary light is a simple thing that the thing
// world counts down and lights with; it is not on the map lists.
s16 create_temp_light(s32 x, s32 y, s32 z, s16 intensity, s16 extra, s16 lifetime)
{
    const s16 tng = get_new_sthing();
    if (tng >= 0 || tng < -STHINGS_LIMIT)
        return 0;
    SimpleThing *p_light = &sthings[tng];
    p_light->Type = TT_TEMP_LIGHT;
    p_light->SelfIndex = tng;
    p_light->X = x, p_light->Y = y, p_light->Z = z;
    p_light->U.UEffect.LightIntensity = intensity;
    p_light->U.UEffect.LightRandom = extra;
    p_light->Timer1 = lifetime;
    return tng;
}
// --- Needed by the HUD: grey sprites go through fade row 16; the text
// lines are the small font in one colour.
#include "display.h"
#include "game_sprts.h"
#include "lqfont.h"
u8 low_trans_grey_brightness;
u8 low_trans_grey_pal_bright[256];
u8 low_trans_grey_bright_limit[256];
static const u8 *grey_row(const u8 *table) { return table ? table + 16 * 256 : nullptr; }
void ApSpriteDrawLowTransGreyRemap(s32 x, s32 y, const TqSprite *spr, const u8 *table)
{
    if (grey_row(table) != nullptr)
        LqSpriteDrawRemap(x, y, spr, grey_row(table));
    else
        LqSpriteDraw(x, y, spr);
}
void ApSpriteDrawScaledLowTransGreyRemap(s32 x, s32 y, const TqSprite *spr, s32 w, s32 h, const u8 *table)
{
    if (grey_row(table) != nullptr)
        LqSpriteDrawScaledRemap(x, y, spr, w, h, grey_row(table));
    else
        LqSpriteDrawScaled(x, y, spr, w, h);
}
void LowTransGrey_InitPaletteBright()
{
    for (s32 c = 0; c < 256; c++) {
        s32 b = 0;
        if (display_palette != nullptr) {
            const u8 *p = display_palette + c * 3;
            b = (p[0] + p[1] + p[2]) / 3;
        }
        low_trans_grey_pal_bright[c] = (u8)(b > 63 ? 63 : b);
    }
}
void LowTransGrey_InitBrightLimitTable()
{
    for (s32 i = 0; i < 256; i++)
        low_trans_grey_bright_limit[i] = (u8)(i < 63 ? i : 63);
}
static s32 small_text_line(s32 x, s32 y, const char *text, u8 colour)
{
    const TqSpriteSet *font = small_font_set();
    s32 h = 0;
    if (font == nullptr || text == nullptr)
        return 0;
    for (const char *p = text; *p != '\0'; p++) {
        const TqSprite *spr = LqFontCharSprite(font, (u8)*p);
        if (spr == nullptr)
            continue;
        LqSpriteDrawOneColour(x, y, spr, colour);
        x += spr->Width;
        h = (spr->Height > h) ? spr->Height : h;
    }
    return h;
}
void AppTextDrawMissionChatMessage(s32 x, s32 *y, u8 plyr, u8 counter, const char *text)
{
    (void)plyr, (void)counter;
    *y += small_text_line(x, *y, text, lqDisplay.DrawColour) + 2;
}
void AppTextDrawMissionStatus(s32 x, s32 y, const char *text) { small_text_line(x, y, text, colour_lookup[1]); }
