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
// --- Needed by the face drawers: the debris and shrapnel pools.
ExFace ex_faces[EX_FACES_COUNT];
Shrapnel shrapnel[SHRAPNEL_COUNT];
// --- Needed by the enlisting: the puff and flame pools.
Phwoar phwoar[PHWOARS_COUNT];
FireFlame FIRE_flame[FIRE_FLAMES_COUNT];
