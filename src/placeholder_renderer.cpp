// Stand-in for the 3D world and renderer until its modules are written:
// each function does the least its callers rely on.
#include "renderer.h"

#include "thing.h"

s32 data_1c8428;
u8 engine_render_lights;
const char *primvehobj_fname = "qdata/primveh.obj";

// --- Needed by the mission flow.
u32 unkn_flags_01;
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
