// Lights of the city: the light commands that animate the map's lamps, the
// quick-light chains that carry each light onto cell corners and face
// corners, the temporary lights of effects, and the lighting of people.
#pragma once
#include "heights.h"
#include "lqtypes.h"
#include "renderer.h"

struct Thing;
struct LightCommand;

enum LightLimits {
    // Hard caps of the pools; a loaded map's arrays may hold fewer.
    QUICK_LIGHTS_MAX = 64000,
    FULL_LIGHTS_MAX = 4000,
    // Links summed for one point, searched for a person, walked on a face
    // corner.
    QUICK_LIGHT_SUM_LINKS = 101,
    PERSON_LIGHT_LINKS = 400,
    // Temporary lights that can be alive at once, and the links they may make.
    TEMP_LIGHTS_MAX = 10,
    TEMP_LIGHT_LINKS_MAX = 8192,
    // Half size of the cell square a temporary light reaches (-7 .. 6).
    TEMP_LIGHT_REACH = 7,
};

// Where a temporary link was put: the chain head it was pushed on.
enum TempLinkChain : u8 {
    TLC_CELL = 0,   // QLightHead of a map cell (Index = z * 128 + x)
    TLC_FACE3 = 1,  // Light[Corner] of a triangle face
    TLC_FACE4 = 2,  // Light[Corner] of a quad face
};
struct TempLightLink {
    u16 Link;
    u16 Index;
    u8 Chain;
    u8 Corner;
};
KV_RECORD_SIZE(TempLightLink, 6);
struct TempLightMark {
    u16 Light;        // the full light made
    u16 FirstLink;    // its first record in temp_light_links
};
KV_RECORD_SIZE(TempLightMark, 4);

extern TempLightLink temp_light_links[TEMP_LIGHT_LINKS_MAX];
extern u16 temp_light_links_count;
extern TempLightMark temp_light_marks[TEMP_LIGHTS_MAX];
extern u16 temp_light_marks_count;

// Capacities of the loaded map's arrays, at most the hard caps.
u32 quick_lights_capacity(void);
u32 full_lights_capacity(void);

// Light commands.
void ASM_unkn_update_lights(void);
void light_cmd_unkn_func_05(s16 light, u16 value);
void light_cmd_unkn_func_06(LightCommand *p_cmd);

// Quick lights.
void quick_light_unkn_func_08(s16 cx, s16 cz, s16 x, EighthHeight y, s16 z, u16 light);
void quick_light_unkn_func_06(u16 object, s16 x, EighthHeight y, s16 z, u16 light);
void ASM_quick_light_unkn_func_04(s16 x, EighthHeight y, s16 z, s16 light);
void unkn_obj_faces4_lights_func_10(s16 face, u8 corner, s32 amount);
// Cuts every chain at a link at or beyond next_quick_light or naming a light
// at or beyond next_full_light; returns the number of chains cut.
u32 quick_light_chains_check(void);
// Forgets the temporary lights (their links are assumed gone with the map).
void temp_lights_reset(void);

// People.
void ASM_calc_lighting(Thing *p_person);
void ASM_process_lighting_unkn1(Thing *p_person);
void unkn_update_thing_to_light(u16 light, Thing *p_thing, u8 slot);
void unkn_update_lights(void);
void quick_light_unkn_func_04(s16 x, EighthHeight y, s16 z, s16 light);

// Makes a temporary full light at a map point with its links; the newest
// light is next_full_light - 1.
void quick_light_unkn_func_05(s16 x, EighthHeight y, s16 z, s16 intensity);
extern u16 next_full_light;
void calc_lighting(Thing *p_thing);
void process_lighting_unkn1(Thing *p_thing);
void ASM_map_lights_update(void);

// Shade of a quick-light chain.
s32 cummulate_shade_from_quick_lights(u16 light);

// A temporary light at fine-unit x, y, z for `lifetime` turns: intensity plus
// a random part below extra; 0 when no simple thing is free.
s16 create_temp_light(s32 x, FineHeight y, s32 z, s16 intensity, s16 extra, s16 lifetime);

// Words of an older map file's light record that carry over, and the last
// format version whose records have no base brightness of their own.
#define FULL_LIGHT_OLD_WORDS 10
#define FULL_LIGHT_OLD_BASELESS_FMT 11
// A light record of an older map file (its first FULL_LIGHT_OLD_WORDS words)
// in the current form; the rest of the new record is cleared.
void refresh_old_full_light_format(FullLight *p_new, const s16 *p_old, u32 fmtver);
// Run by the thing mover on every move; it does nothing.
void nullsub_3(void);
