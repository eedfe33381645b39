// Lights of the city: light commands, quick-light chains, temporary lights
// and the lighting of people.
#include "enginlght.h"

#include <cstdio>
#include <cstring>

#include "engine_records.h"
#include "engintxtr.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lvfiles.h"
#include "map.h"
#include "memory_table.h"
#include "renderer.h"
#include "thing.h"

// Drives light intensities from commands, ties lights to map cells and face corners, fades the map
// border and works out how people are lit. A full light holds a position and an intensity; a quick
// light is a link giving one cell or face corner a ratio of one full light, chained through
// `Next`. Both pools hand out indices by counting up and index 0 means none, hence the start at 1.
// Commands rewrite `Intensity` and leave ratios alone, so chains stay valid while lights flicker.
// Temporary lights push links onto the ends of the pools and are popped off again, which needs the
// undo records below.
u16 next_full_light = 1;
// Undo records, one per pushed link, in the order the links were taken. Each tells which chain
// head the link went on, so a removal can find it without searching the map.
TempLightLink temp_light_links[TEMP_LIGHT_LINKS_MAX];
u16 temp_light_links_count;
// One mark per live temporary light: its full light index and the count of link records before its
// first push. The records from there up belong to it and to newer lights.
TempLightMark temp_light_marks[TEMP_LIGHTS_MAX];
u16 temp_light_marks_count;

// Marks a normal whose `LightRatio` is not yet worked out for the current light. Cached ratios are
// non-negative s32 values, so none can equal it.
enum : u32 { NORMAL_UNSET = 0xFFFFFFFFu };

// The usable size is the smaller of what the memory table allocated and the fixed limit. It is 0
// before the pool exists, so a test of an index against it fails then too.
u32 quick_lights_capacity(void)
{
    if (game_quick_lights == nullptr)
        return 0;
    u32 n = mem_game[MemG_QUICK_LIGHTS].N;
    return n < (u32)QUICK_LIGHTS_MAX ? n : (u32)QUICK_LIGHTS_MAX;
}

u32 full_lights_capacity(void)
{
    if (game_full_lights == nullptr)
        return 0;
    u32 n = mem_game[MemG_FULL_LIGHTS].N;
    return n < (u32)FULL_LIGHTS_MAX ? n : (u32)FULL_LIGHTS_MAX;
}

// Buildings of subtype 32 take no temporary light and are left out of the border fade; both places
// ask here.
static TqBool building_lit(const Thing &t)
{
    return t.Type == TT_BUILDING && t.SubType != 32;
}

// Light commands -------------------------------------------------------------

void light_cmd_unkn_func_05(s16 light, u16 value)
{
    if (light > 0) {
        if ((u16)light >= next_full_light)
            return;
        FullLight &l = game_full_lights[light];
        l.Intensity = (s16)(((s32)value * l.BaseIntensity) >> 8);
        return;
    }
    if (light < -STHINGS_LIMIT || light == 0)
        return;
    s16 i = sthings[light].U.UEffect.LightHead;
    // The step count ends the walk even if the `NextLight` chain loops back on itself.
    for (u32 steps = 0; i > 0 && (u16)i < next_full_light && steps < next_full_light; steps++) {
        FullLight &l = game_full_lights[i];
        l.Intensity = (s16)(((s32)value * l.BaseIntensity) >> 8);
        i = (s16)l.NextLight;
    }
}

// Keeps a light dark while no person is in the command's area. The area is scanned only when the
// timer runs out: after a hit the next scan is 20 updates away, after a miss 4, so an arrival is
// noticed sooner than a departure.
void light_cmd_unkn_func_06(LightCommand *p_cmd)
{
    p_cmd->DetectTimer--;
    // The forced-off state is lifted before the scan, and the scan sets it again if the area is
    // empty. If the area leaves the map the function returns early, with the light not forced off
    // and the timer still run out, so the next update tries again.
    if (p_cmd->DetectTimer <= 0)
        p_cmd->Flags &= ~LCmdF_ForcedOff;
    if (p_cmd->DetectTimer > 0)
        return;
    TqBool found = false;
    // The far edges are exclusive: X0 = 10 and X1 = 12 cover columns 10 and 11, and equal edges
    // make an empty area that counts as having no person.
    for (s32 x = p_cmd->AreaX0; x < p_cmd->AreaX1 && !found; x++) {
        for (s32 z = p_cmd->AreaZ0; z < p_cmd->AreaZ1; z++) {
            if (!map_tile_in_range(x, z))
                return;
            s16 head = map_element(x, z)->MapwhoHead;
            // Only the first thing of a cell counts.
            if (get_thing_safe(head, TT_PERSON) != nullptr) {
                found = true;
                break;
            }
        }
    }
    if (found) {
        p_cmd->DetectTimer = 20;
        p_cmd->Flags &= ~LCmdF_ForcedOff;
    } else {
        p_cmd->DetectTimer = 4;
        p_cmd->Flags |= LCmdF_ForcedOff;
    }
    p_cmd->Unkn9 = 0;
}

// Clears both phase bits before setting one, so on and off can't hold at once; the other flags are
// kept.
static void light_cmd_switch(LightCommand *p_cmd, u8 phase)
{
    p_cmd->Flags = (u8)((p_cmd->Flags & ~(LCmdF_OnPhase | LCmdF_OffPhase)) | phase);
}

// A random time from `ParamD` up to one below `ParamC` when `ParamC` is the larger: with C = 10
// and D = 4 the result is r % 6 + 4, so 4 to 9.
static u8 flicker_time(const LightCommand *p_cmd)
{
    // Equal limits would make the divisor below zero.
    if (p_cmd->ParamC == p_cmd->ParamD)
        return p_cmd->ParamD;
    s32 r = (u16)LqRandomAnyShort();
    return (u8)(r % ((s32)p_cmd->ParamC - (s32)p_cmd->ParamD) + p_cmd->ParamD);
}

// The cell of the light a command drives, for the texture search.
static TqBool light_cmd_cell(const LightCommand *p_cmd, s32 *p_x, s32 *p_z)
{
    // Full lights are placed in map units of 256 to a cell, things in units 256 times finer, hence
    // the shifts by 8 and by 16.
    if (p_cmd->Light > 0) {
        if ((u16)p_cmd->Light >= next_full_light)
            return false;
        *p_x = game_full_lights[p_cmd->Light].X >> 8;
        *p_z = game_full_lights[p_cmd->Light].Z >> 8;
    } else if (p_cmd->Light < 0 && p_cmd->Light >= -STHINGS_LIMIT) {
        *p_x = sthings[p_cmd->Light].X >> 16;
        *p_z = sthings[p_cmd->Light].Z >> 16;
    } else {
        return false;
    }
    return map_tile_in_range(*p_x, *p_z);
}

// Ties a light to an animated texture: it is on while the animation shows one of two frames and
// off otherwise. `AnimTmap` 0 means the animation is not found yet, so the first update only
// searches and following begins with the next one.
static void light_cmd_follow_texture(LightCommand *p_cmd, u16 cmd_no)
{
    if (p_cmd->AnimTmap < 0 || (u16)p_cmd->AnimTmap >= next_anim_tmap)
        p_cmd->AnimTmap = 0;
    if (p_cmd->AnimTmap != 0) {
        // The parameters count frames from 1 while `CurrentFrame` is used one lower:
        // `CurrentFrame` 2 matches a parameter of 3.
        s32 f = game_anim_tmaps[p_cmd->AnimTmap].CurrentFrame + 1;
        TqBool match = (f == p_cmd->ParamD || f == p_cmd->ParamC);
        // The intensity is written only when the match changes, so a light that stays in its phase
        // is left alone.
        if ((p_cmd->Flags & LCmdF_OffPhase) && match) {
            light_cmd_unkn_func_05(p_cmd->Light, p_cmd->OnValue);
            light_cmd_switch(p_cmd, LCmdF_OnPhase);
        } else if ((p_cmd->Flags & LCmdF_OnPhase) && !match) {
            light_cmd_unkn_func_05(p_cmd->Light, p_cmd->OffValue);
            light_cmd_switch(p_cmd, LCmdF_OffPhase);
        }
        return;
    }
    // The animation is looked up by the texture of the cell the light is in; the low 14 bits are
    // the texture number. Without a valid cell the lookup is made with texture 0.
    s32 x, z;
    u16 t = 0;
    if (light_cmd_cell(p_cmd, &x, &z))
        t = map_element(x, z)->Texture & 0x3FFF;
    p_cmd->AnimTmap = (s16)is_animating(t);
    if (p_cmd->AnimTmap != 0)
        return;
    // No animation uses this texture, so the command goes idle and the search is not repeated each
    // update. It gives up a full light only if that light still names this command; another
    // command may have taken it over.
    p_cmd->Kind = LCmdK_IDLE;
    if (p_cmd->Light > 0 && (u16)p_cmd->Light < next_full_light) {
        if (game_full_lights[p_cmd->Light].Command == cmd_no)
            game_full_lights[p_cmd->Light].Command = 0;
    } else if (p_cmd->Light < 0 && p_cmd->Light >= -STHINGS_LIMIT) {
        sthings[p_cmd->Light].U.UEffect.LightHead = 0;
    }
}

// Advances one command by one update. Flicker and blink do nothing unless one of the phase flags
// is set, so a command of these kinds needs a starting phase.
static void light_cmd_run(LightCommand *p_cmd, u16 cmd_no)
{
    switch (p_cmd->Kind) {
    case LCmdK_FLICKER:
        if (p_cmd->Flags & LCmdF_OffPhase) {
            // The counter is lowered before the test, so the phase ends when it drops below zero:
            // a count of 3 goes 2, 1, 0, -1 and switches on the fourth run.
            if (--p_cmd->Counter < 0) {
                u8 r = flicker_time(p_cmd);
                p_cmd->LastOnTime = r;
                p_cmd->Counter = (s8)r;
                light_cmd_unkn_func_05(p_cmd->Light, p_cmd->OnValue);
                light_cmd_switch(p_cmd, LCmdF_OnPhase);
            }
        } else if (p_cmd->Flags & LCmdF_OnPhase) {
            if (--p_cmd->Counter < 0) {
                p_cmd->LastOffTime = flicker_time(p_cmd);
                p_cmd->Counter = 0;
                light_cmd_unkn_func_05(p_cmd->Light, p_cmd->OffValue);
                light_cmd_switch(p_cmd, LCmdF_OffPhase);
            }
        }
        break;
    case LCmdK_RAMP:
        // The level swings between `OffValue` and `OnValue`, up by `ParamD` and down by `ParamC`.
        // Each end is clamped before the direction turns: from 0 with a step of 100 and an
        // `OnValue` of 256 it goes 100, 200, 256, then falls.
        if (p_cmd->Flags & LCmdF_Rising) {
            p_cmd->Level = (s16)(p_cmd->Level + p_cmd->ParamD);
            if (p_cmd->Level >= p_cmd->OnValue) {
                p_cmd->Level = p_cmd->OnValue;
                p_cmd->Flags &= ~LCmdF_Rising;
            }
        } else {
            p_cmd->Level = (s16)(p_cmd->Level - p_cmd->ParamC);
            if (p_cmd->Level <= p_cmd->OffValue) {
                p_cmd->Level = p_cmd->OffValue;
                p_cmd->Flags |= LCmdF_Rising;
            }
        }
        light_cmd_unkn_func_05(p_cmd->Light, (u16)p_cmd->Level);
        break;
    case LCmdK_BLINK:
        if (p_cmd->Flags & LCmdF_OffPhase) {
            if (--p_cmd->Counter < 0) {
                p_cmd->LastOnTime = p_cmd->ParamD;
                p_cmd->Counter = (s8)p_cmd->ParamD;
                // With a time of 0 the phase still flips but the light is not written. A command
                // with `ParamD` 0 therefore doesn't turn its light on, and one with `ParamC` 0
                // doesn't turn it off.
                if (p_cmd->ParamD > 0)
                    light_cmd_unkn_func_05(p_cmd->Light, p_cmd->OnValue);
                light_cmd_switch(p_cmd, LCmdF_OnPhase);
            }
        } else if (p_cmd->Flags & LCmdF_OnPhase) {
            if (--p_cmd->Counter < 0) {
                p_cmd->LastOffTime = p_cmd->ParamC;
                p_cmd->Counter = (s8)p_cmd->ParamC;
                if (p_cmd->ParamC > 0)
                    light_cmd_unkn_func_05(p_cmd->Light, p_cmd->OffValue);
                light_cmd_switch(p_cmd, LCmdF_OffPhase);
            }
        }
        break;
    case LCmdK_ANIM_TEXTURE:
        light_cmd_follow_texture(p_cmd, cmd_no);
        break;
    case LCmdK_IDLE_3:
    case LCmdK_IDLE_4:
    case LCmdK_ON_FIRE:
    case LCmdK_IDLE:
        break;
    default:
        // A kind not listed here holds its light at full base intensity.
        light_cmd_unkn_func_05(p_cmd->Light, 256);
        break;
    }
}

// Runs the commands from 1 up, as index 0 stands for none. The order within a command matters: the
// kind writes its intensity first, then the person scan may change the forced-off flag, and the
// forced-off write comes last so that it wins.
void ASM_unkn_update_lights(void)
{
    if (game_light_commands == nullptr || game_full_lights == nullptr)
        return;
    for (u16 c = 1; c < next_light_command; c++) {
        LightCommand *p_cmd = &game_light_commands[c];
        // A full light obeys only the command it names in `Command`, so two commands on one light
        // don't fight over it. Commands on simple things have no such back reference and count as
        // owners. The person scan and the forced-off write below don't depend on ownership.
        TqBool owned = !(p_cmd->Light > 0 && (u16)p_cmd->Light < next_full_light &&
            game_full_lights[p_cmd->Light].Command != c);
        if (owned)
            light_cmd_run(p_cmd, c);
        if (p_cmd->Flags & LCmdF_PersonArea)
            light_cmd_unkn_func_06(p_cmd);
        if (p_cmd->Flags & LCmdF_ForcedOff)
            light_cmd_unkn_func_05(p_cmd->Light, 0);
    }
}

void unkn_update_lights(void) { ASM_unkn_update_lights(); }

// Quick-light chains ---------------------------------------------------------

s32 cummulate_shade_from_quick_lights(u16 light)
{
    s32 sum = 0;
    u32 cap = quick_lights_capacity();
    for (u32 n = 0; light != 0 && light < cap && n < QUICK_LIGHT_SUM_LINKS; n++) {
        const QuickLight &q = game_quick_lights[light];
        if (q.Light < next_full_light)
            sum += (s32)game_full_lights[q.Light].Intensity * (s32)q.Ratio;
        light = q.Next;
    }
    return sum;
}

// Finds the head slot again from the indices in a record. The cell's head is signed and is read as
// u16 here, so one type serves the cell and face chains.
static u16 *temp_link_head(const TempLightLink &r)
{
    switch (r.Chain) {
    case TLC_CELL:
        return reinterpret_cast<u16 *>(&game_my_big_map[r.Index].QLightHead);
    case TLC_FACE3:
        return &game_object_faces3[r.Index].Light[r.Corner];
    default:
        return &game_object_faces4[r.Index].Light[r.Corner];
    }
}

// Takes the next link for a chain head and records it; 0 when the pool or
// the record is full.
static u16 temp_link_push(u8 chain, u16 index, u8 corner, u16 light, u16 ratio)
{
    // Both limits are tested before anything is written, so a refused push leaves the chain and
    // both counts as they were. A link without a record could not be undone.
    if (next_quick_light >= quick_lights_capacity() || temp_light_links_count >= TEMP_LIGHT_LINKS_MAX)
        return 0;
    TempLightLink &r = temp_light_links[temp_light_links_count];
    r.Link = next_quick_light;
    r.Index = index;
    r.Chain = chain;
    r.Corner = corner;
    u16 *p_head = temp_link_head(r);
    QuickLight &q = game_quick_lights[next_quick_light];
    // The new link goes in front of the old chain. Walks that stop after a set number of links
    // thus meet the temporary lights first.
    q.Next = *p_head;
    q.Light = light;
    q.Ratio = ratio;
    *p_head = next_quick_light;
    next_quick_light++;
    temp_light_links_count++;
    return r.Link;
}

// Lights one floor cell with a temporary light. The ratio is the cosine of the angle to straight
// up, divided by the squared distance, so a low or far light gives little. The link is made only
// if it would add more than 3 to the shade.
void quick_light_unkn_func_08(s16 cx, s16 cz, s16 x, EighthHeight y, s16 z, u16 light)
{
    const MapElement *p_cell = map_element(cx, cz);
    s64 dx = x - 256 * (s32)cx, dz = z - 256 * (s32)cz;
    // The height difference is in eighths and is scaled by 16 for the angle; the falloff below
    // uses an eighth of that, so height weighs less there than in the angle.
    s64 v = 16 * (s64)(y.wrapped16() - alt_to_eighths(cell_alt(p_cell))).raw();
    s64 d2 = v * v + dx * dx + dz * dz;
    // 0x4640000 is the square of about 8582 units, some 33 cells. The test also keeps the value
    // within the u32 that the square root takes.
    if (d2 > 0x4640000)
        return;
    s64 len = LqSqrL((u32)d2);
    if (len == 0)
        len = 1;
    // 256 means the light is straight above. A light below the cell makes this negative, and with
    // a positive intensity the link is then dropped by the threshold below.
    s64 a = (v * 256) / len;
    if (next_quick_light >= quick_lights_capacity())
        return;
    s64 b = (dx * dx + dz * dz + (v >> 3) * (v >> 3)) >> 8;
    if (b == 0)
        b = 1;
    // Straight above by 256 eighths, v is 4096, a is 256 and b is 512 * 512 / 256 = 1024, so the
    // ratio is 64. An intensity of 32 then adds 8 and is linked, while one of 10 adds 2 and is
    // not. Half that height reaches the cap of 256, which is full intensity.
    s64 ratio = (a * 256) / b;
    if (ratio > 256)
        ratio = 256;
    if ((((s64)game_full_lights[light].Intensity * ratio) >> 8) <= 3)
        return;
    temp_link_push(TLC_CELL, (u16)(cz * MAP_TILE_WIDTH + cx), 0, light, (u16)ratio);
}

template <typename Face>
static void light_faces(const Object &obj, const Face *faces, u32 first, s32 count, u32 limit, u8 chain,
    s32 x, s32 y, s32 z, s32 dx, s32 dy, s32 dz, u16 light, int corners)
{
    const s32 intensity = game_full_lights[light].Intensity;
    for (s32 i = 0; i < count && first + i < limit; i++) {
        if (next_quick_light >= quick_lights_capacity())
            return;
        Face &f = const_cast<Face &>(faces[first + i]);
        if (f.FaceNormal == 0 || f.FaceNormal >= next_normal)
            continue;
        Normal &n = game_normals[f.FaceNormal];
        s32 fac;
        // Faces may share a normal, so the first one stores the product for the others. A negative
        // product means the face is turned away; it is not stored, and the next face with that
        // normal works it out again.
        if (n.LightRatio == NORMAL_UNSET) {
            fac = (s32)(((s64)n.X * dx + (s64)n.Y * dy + (s64)n.Z * dz) >> 8);
            if (fac < 0)
                continue;
            n.LightRatio = (u32)fac;
        } else {
            fac = (s32)n.LightRatio;
        }
        for (int k = 0; k < corners; k++) {
            if (f.PointNo[k] >= next_object_point)
                continue;
            const ObjectPoint &p = game_object_points[f.PointNo[k]];
            s64 ex = obj.MapX + p.X - x, ey = object_height_base(obj).raw() + p.Y - y, ez = obj.MapZ + p.Z - z;
            // The squared distance is divided by 256, and 0 becomes 1 for the division below. With
            // a factor of 128 and a corner 256 units away, h is 256 and the ratio 128; an
            // intensity of 64 then gives 32, above the threshold of 3.
            s64 h = (ex * ex + ey * ey + ez * ez) >> 8;
            if (h == 0)
                h = 1;
            s64 ratio = ((s64)fac * 256) / h;
            if (((intensity * ratio) >> 8) > 3)
                temp_link_push(chain, (u16)(first + i), (u8)k, light, (u16)ratio);
        }
    }
}

// Lights one object. A single direction, from the light to the object's origin, serves for its
// faces, and only the falloff is taken per corner.
void quick_light_unkn_func_06(u16 object, s16 x, EighthHeight y_in, s16 z, u16 light)
{
    if (object == 0 || object >= next_object)
        return;
    const s32 y = y_in.wrapped16().raw();
    const Object &obj = game_objects[object];
    s64 rx = x - obj.MapX, ry = y - object_height_base(obj).raw(), rz = z - obj.MapZ;
    s64 r2 = rx * rx + ry * ry + rz * rz;
    // The squared distance can outgrow 32 bits, so it is capped at the largest value the root
    // accepts.
    s64 len = LqSqrL(r2 > 0xFFFFFFFF ? 0xFFFFFFFFu : (u32)r2);
    if (len == 0)
        len = 1;
    // The direction has a length of 256. With the light offset by (0, 300, 400) the length is 500
    // and the result is (0, -153, -204).
    s32 dx = (s32)(-256 * rx / len), dy = (s32)(-256 * ry / len), dz = (s32)(-256 * rz / len);
    // Faces without a usable normal get one now, and the cached ratios are cleared because they
    // belong to the previous light. Triangles and quads are both prepared before either is lit:
    // clearing later could wipe a ratio already stored for this light.
    for (s32 i = 0; i < obj.NumbFaces && obj.StartFace + i < next_object_face3; i++) {
        ObjectFace3 &f = game_object_faces3[obj.StartFace + i];
        if (f.FaceNormal == 0 || f.FaceNormal >= 10000)
            f.FaceNormal = obj_face3_create_normal((u16)(obj.StartFace + i));
        if (f.FaceNormal != 0 && f.FaceNormal < next_normal)
            game_normals[f.FaceNormal].LightRatio = NORMAL_UNSET;
    }
    for (s32 i = 0; i < obj.NumbFaces4 && obj.StartFace4 + i < next_object_face4; i++) {
        ObjectFace4 &f = game_object_faces4[obj.StartFace4 + i];
        if (f.FaceNormal == 0 || f.FaceNormal >= 10000)
            f.FaceNormal = obj_face4_create_normal((u16)(obj.StartFace4 + i));
        if (f.FaceNormal != 0 && f.FaceNormal < next_normal)
            game_normals[f.FaceNormal].LightRatio = NORMAL_UNSET;
    }
    light_faces(obj, game_object_faces3, obj.StartFace, obj.NumbFaces, next_object_face3, TLC_FACE3, x, y, z,
        dx, dy, dz, light, 3);
    light_faces(obj, game_object_faces4, obj.StartFace4, obj.NumbFaces4, next_object_face4, TLC_FACE4, x, y, z,
        dx, dy, dz, light, 4);
}

// Creates a temporary full light and links it to the cells and buildings around it. If the light
// pool or the marks are full nothing is made, and if links run out midway the light stays with
// those it has.
void quick_light_unkn_func_05(s16 x, EighthHeight y_in, s16 z, s16 intensity)
{
    const EighthHeight y = y_in.wrapped16();
    if (next_full_light >= full_lights_capacity() || temp_light_marks_count >= TEMP_LIGHTS_MAX)
        return;
    const u16 light = next_full_light;
    FullLight &l = game_full_lights[light];
    l.Intensity = l.BaseIntensity = intensity;
    l.X = x, l.Y = (s16)y.raw(), l.Z = z;
    l.TempWord[0] = intensity, l.TempWord[1] = 0, l.TempWord[2] = 0;
    // The mark takes the record count before the first push, so an undo down to it removes this
    // light's links.
    temp_light_marks[temp_light_marks_count++] = {light, temp_light_links_count};
    const s32 tx = x >> 8, tz = z >> 8;
    // The reach is half open, from -`TEMP_LIGHT_REACH` to one below +`TEMP_LIGHT_REACH`, and row
    // and column 0 of the map are left out.
    for (s32 i = -TEMP_LIGHT_REACH; i < TEMP_LIGHT_REACH; i++) {
        for (s32 k = -TEMP_LIGHT_REACH; k < TEMP_LIGHT_REACH; k++) {
            const s32 cx = tx + i, cz = tz + k;
            if (cx < 1 || cx > 127 || cz < 1 || cz > 127)
                continue;
            quick_light_unkn_func_08((s16)cx, (s16)cz, x, y, z, light);
            // Negative indices on the list are simple things, which have no objects, so only
            // positive ones are looked up as buildings.
            for_each_thing_on_mapwho(map_element(cx, cz)->MapwhoHead, THINGS_LIMIT + STHINGS_LIMIT, [&](s16 t) {
                if (t <= 0 || !building_lit(things[t]))
                    return true;
                const Thing &b = things[t];
                for (u32 o = 0; o < b.U.UObject.NumbObjects; o++)
                    quick_light_unkn_func_06((u16)(b.U.UObject.Object + o), x, y, z, light);
                return true;
            });
        }
    }
    // The index is claimed last; until then `next_full_light` and `light` are the same number.
    next_full_light++;
}

// Undoes the records from the end down to `first`, newest first.
static void temp_links_undo(u16 first)
{
    u32 missing = 0;
    // Newest first matters: a link is usually still the chain head when its turn comes, and
    // `next_quick_light` steps back one link at a time to where it stood before the first of them.
    while (temp_light_links_count > first) {
        const TempLightLink &r = temp_light_links[--temp_light_links_count];
        u16 *p_head = temp_link_head(r);
        QuickLight &q = game_quick_lights[r.Link];
        if (*p_head == r.Link) {
            *p_head = q.Next;
        } else {
            // Something pushed on the chain since; unlink from the middle.
            u16 prev = *p_head;
            u32 steps = 0;
            // Looks for the link that points to this one. The range and step tests end the search
            // on a broken or looping chain, which is then counted as missing.
            while (prev != 0 && prev < next_quick_light && game_quick_lights[prev].Next != r.Link &&
                steps++ < next_quick_light)
                prev = game_quick_lights[prev].Next;
            if (prev != 0 && prev < next_quick_light && game_quick_lights[prev].Next == r.Link)
                game_quick_lights[prev].Next = q.Next;
            else
                missing++;
        }
        q.Light = 0;
        q.Ratio = 0;
        q.Next = 0;
        next_quick_light = r.Link;
    }
    if (missing != 0)
        LqErrorLog("KRVN: %s: %u temporary light links were no longer on their chains\n", __func__,
            (unsigned)missing);
}

void ASM_quick_light_unkn_func_04(s16 x, EighthHeight y, s16 z, s16 light)
{
    (void)x, (void)y, (void)z;
    // Removing a light removes every newer one with it, so the pool stays
    // last in, first out whatever order the lights are removed in.
    for (u16 m = 0; m < temp_light_marks_count; m++) {
        if (temp_light_marks[m].Light != (u16)light)
            continue;
        temp_links_undo(temp_light_marks[m].FirstLink);
        next_full_light = temp_light_marks[m].Light;
        temp_light_marks_count = m;
        return;
    }
}

void quick_light_unkn_func_04(s16 x, EighthHeight y, s16 z, s16 light) { ASM_quick_light_unkn_func_04(x, y, z, light); }

// Forgets the records without unlinking anything. Links still on a chain stay there and can't be
// undone afterwards, so this belongs where the light pools themselves start afresh.
void temp_lights_reset(void)
{
    temp_light_links_count = 0;
    temp_light_marks_count = 0;
}

// Level start ----------------------------------------------------------------

// Cuts the chain at *p_head where it leaves the valid links; 1 when cut.
static u32 chain_check(u16 *p_head)
{
    u32 steps = 0;
    while (*p_head != 0) {
        // A chain that loops is caught by the step count, as it can't hold more distinct links
        // than the pool. `p_head` moves on to each link's `Next`, so the cut is made in the slot
        // holding the bad index and the links before it are kept.
        if (*p_head >= next_quick_light || game_quick_lights[*p_head].Light >= next_full_light ||
            steps++ >= next_quick_light) {
            *p_head = 0;
            return 1;
        }
        p_head = &game_quick_lights[*p_head].Next;
    }
    return 0;
}

// Goes over the cell and face corner heads and returns how many chains were cut, at most one cut
// per chain.
u32 quick_light_chains_check(void)
{
    if (game_quick_lights == nullptr || game_full_lights == nullptr || game_my_big_map == nullptr)
        return 0;
    u32 cut = 0;
    for (u32 c = 0; c < MAP_TILES_COUNT; c++) {
        MapElement &cell = game_my_big_map[c];
        // A negative head would read as a large u16 index, so it is cleared before the chain walk.
        if (cell.QLightHead < 0) {
            cell.QLightHead = 0;
            cut++;
            continue;
        }
        cut += chain_check(reinterpret_cast<u16 *>(&cell.QLightHead));
    }
    for (u32 f = 1; f < next_object_face3; f++)
        for (u16 &h : game_object_faces3[f].Light) cut += chain_check(&h);
    for (u32 f = 1; f < next_object_face4; f++)
        for (u16 &h : game_object_faces4[f].Light) cut += chain_check(&h);
    if (cut != 0)
        LqErrorLog("KRVN: %s: map%03d.mad: %u light chains cut at a link or light out of range\n", __func__,
            (int)current_map, (unsigned)cut);
    return cut;
}

// Scales by factor/256 with the factor clamped to 0 to 256, so callers can pass a plain ramp that
// runs past both ends.
static s16 scale_by(s32 value, s32 factor)
{
    if (factor < 0)
        factor = 0;
    if (factor > 256)
        factor = 256;
    return (s16)((value * factor) >> 8);
}

// Scales (factor >= 0) or zeroes (factor < 0) every ratio of a cell's chain.
static void cell_chain_ratios(MapElement *p_cell, s32 factor)
{
    u16 l = (u16)p_cell->QLightHead;
    for (u32 steps = 0; l != 0 && l < next_quick_light && steps < next_quick_light; steps++) {
        QuickLight &q = game_quick_lights[l];
        q.Ratio = factor < 0 ? 0 : (u16)(((u32)factor * q.Ratio) >> 8);
        l = q.Next;
    }
}

// Darkens one face corner near the map's edge, both its base shade and its chain's ratios. A
// positive `face` is a triangle, a negative one a quad at -`face`, and 0 is refused. `PointNormal`
// is used here as the corner's base shade.
void unkn_obj_faces4_lights_func_10(s16 face, u8 corner, s32 amount)
{
    if (amount < 0)
        amount = 0;
    if (amount > 256)
        amount = 256;
    // The amount is cut to 140/256 of itself, so even the largest leaves 140 of 256: an amount of
    // 128 gives 70.
    const u32 c = ((u32)amount * 140) >> 8;
    u16 *p_head, *p_shade;
    if (face > 0) {
        if ((u16)face >= next_object_face3 || corner >= 3)
            return;
        p_head = &game_object_faces3[face].Light[corner];
        p_shade = &game_object_faces3[face].PointNormal[corner];
    } else {
        if ((u16)-face >= next_object_face4 || corner >= 4 || face == 0)
            return;
        p_head = &game_object_faces4[-face].Light[corner];
        p_shade = &game_object_faces4[-face].PointNormal[corner];
    }
    u16 *p_link = p_head;
    for (u32 steps = 0; *p_link != 0 && steps < next_quick_light; steps++) {
        if (*p_link >= next_quick_light) {
            *p_link = 0;
            break;
        }
        QuickLight &q = game_quick_lights[*p_link];
        q.Ratio = (u16)((c * q.Ratio) >> 8);
        p_link = &q.Next;
    }
    // The base shade is signed (a dark corner is negative); the ratios above
    // are not.
    *p_shade = (u16)(s16)(((s32)c * (s16)*p_shade) >> 8);
}

template <typename Face>
static void fade_faces(Face *faces, u32 count, int corners, s32 sign)
{
    for (u32 f = 1; f < count; f++) {
        const Face &face = faces[f];
        if (face.Object == 0 || face.Object >= next_object)
            continue;
        const Object &obj = game_objects[face.Object];
        if (obj.ThingIndex < 1 || obj.ThingIndex > 999 || !building_lit(things[obj.ThingIndex]))
            continue;
        for (int k = 0; k < corners; k++) {
            if (face.PointNo[k] >= next_object_point)
                continue;
            const ObjectPoint &p = game_object_points[face.PointNo[k]];
            const s32 px = p.X + obj.MapX, pz = p.Z + obj.MapZ;
            const s16 fno = (s16)(sign * (s32)f);
            // The fade starts 6 cells (1536 units) from the low edges and past cell 122 (0x7A00)
            // at the high ones, reaching dark at cells 1 and 126. A point at 384 gets an amount of
            // 128. A corner near two edges is faded twice, so the factors multiply.
            if (px < 1536)
                unkn_obj_faces4_lights_func_10(fno, (u8)k, px - 256);
            if (px > 0x7A00)
                unkn_obj_faces4_lights_func_10(fno, (u8)k, 0x7E00 - px);
            if (pz < 1536)
                unkn_obj_faces4_lights_func_10(fno, (u8)k, pz - 256);
            if (pz > 0x7A00)
                unkn_obj_faces4_lights_func_10(fno, (u8)k, 0x7E00 - pz);
        }
    }
}

// Prepares a loaded level's lights: drops old temporary records, cuts bad chains, then fades
// shades and lights toward the map border. The results overwrite their inputs, so a second run on
// the same data would darken the border further.
void ASM_map_lights_update(void)
{
    temp_lights_reset();
    if (game_quick_lights == nullptr || game_full_lights == nullptr || game_my_big_map == nullptr)
        return;
    // Must come before the fades, which walk these same chains.
    quick_light_chains_check();
    for (s32 x = 0; x <= 5; x++) {
        // Columns 0 and 1 go dark, 2 to 4 get 70, 140 and 210 of 256, and column 5 reaches 280,
        // which is clamped to no change.
        const s32 factor = 70 * x - 70;
        for (s32 z = 0; z < MAP_TILE_HEIGHT; z++) {
            MapElement *p_cell = map_element(x, z);
            p_cell->Shade = scale_by(p_cell->Shade, factor);
            cell_chain_ratios(p_cell, factor < 0 ? 0 : (factor > 256 ? 256 : factor));
        }
    }
    static const s32 right_factors[5] = {140, 70, 0, 0, 0};
    for (s32 x = 123; x <= 127; x++) {
        for (s32 z = 0; z < MAP_TILE_HEIGHT; z++) {
            MapElement *p_cell = map_element(x, z);
            p_cell->Shade = scale_by(p_cell->Shade, right_factors[x - 123]);
            // A negative factor zeroes the ratios. On this strip and the two row strips below the
            // quick lights go out entirely, while the shade is ramped.
            cell_chain_ratios(p_cell, -1);
        }
    }
    for (s32 z = 122; z <= 127; z++) {
        for (s32 x = 0; x < MAP_TILE_WIDTH; x++) {
            MapElement *p_cell = map_element(x, z);
            // Row 122 keeps its shade (280, clamped to 256) and rows 126 and 127 go dark. Cells in
            // a corner of the map are scaled by the column and the row pass alike: a shade of 100
            // at factor 70 in both becomes 27, then 7.
            p_cell->Shade = scale_by(p_cell->Shade, 70 * (126 - z));
            cell_chain_ratios(p_cell, -1);
        }
    }
    for (s32 z = 0; z <= 5; z++) {
        for (s32 x = 0; x < MAP_TILE_WIDTH; x++) {
            MapElement *p_cell = map_element(x, z);
            p_cell->Shade = scale_by(p_cell->Shade, 70 * (z - 1));
            cell_chain_ratios(p_cell, -1);
        }
    }
    fade_faces(game_object_faces3, next_object_face3, 3, 1);
    fade_faces(game_object_faces4, next_object_face4, 4, -1);
}

// People ---------------------------------------------------------------------

void ASM_calc_lighting(Thing *p_person)
{
    const s32 x = p_person->X >> 16, z = p_person->Z >> 16;
    if (!map_tile_in_range(x, z))
        return;
    // On the last column or row the far corners are the edge cell's own.
    const s32 x1 = x + 1 < MAP_TILE_WIDTH ? x + 1 : x;
    const s32 z1 = z + 1 < MAP_TILE_HEIGHT ? z + 1 : z;
    const s32 a00 = map_element(x, z)->Ambient, a10 = map_element(x1, z)->Ambient;
    const s32 a01 = map_element(x, z1)->Ambient, a11 = map_element(x1, z1)->Ambient;
    // The position within the cell, 0 to 255 each way.
    const s32 fx = (p_person->X >> 8) & 255, fz = (p_person->Z >> 8) & 255;
    s32 light;
    if (fx + fz < 256)
        light = a00 + (((a10 - a00) * fx) >> 8) + (((a01 - a00) * fz) >> 8);
    else
        light = a11 + (((a01 - a11) * (256 - fx)) >> 8) + (((a10 - a11) * (256 - fz)) >> 8);
    p_person->U.UPerson.Brightness = (u8)light;
}

void calc_lighting(Thing *p_thing) { ASM_calc_lighting(p_thing); }

// Stores the direction and distance from a thing to a light as two bytes. Adding 4 before the
// shift rounds the angle to the nearest step of 8; the distance is kept in units of 8, so 600
// becomes 75.
void unkn_update_thing_to_light(u16 light, Thing *p_thing, u8 slot)
{
    if (light == 0 || light >= next_full_light || slot > 1)
        return;
    const FullLight &l = game_full_lights[light];
    const s32 dx = l.X - (p_thing->X >> 8), dz = l.Z - (p_thing->Z >> 8);
    u8 *p_bytes = &p_thing->U.UPerson.Unkn121[slot];
    p_bytes[0] = (u8)((arctan(dx, -dz) + 4) >> 3);
    p_bytes[1] = (u8)(LqSqrL((u32)(dx * dx + dz * dz)) >> 3);
}

// Finds the light that counts most in the person's cell and stores where it lies. The bytes are
// cleared first, so without a light they read 0; a destroyed person keeps the old ones.
void ASM_process_lighting_unkn1(Thing *p_person)
{
    if (p_person->Flag & TngF_Destroyed)
        return;
    for (u8 &b : p_person->U.UPerson.Unkn121) b = 0;
    const s32 x = p_person->X >> 16, z = p_person->Z >> 16;
    if (!map_tile_in_range(x, z) || game_quick_lights == nullptr)
        return;
    s16 head = map_element(x, z)->QLightHead;
    u16 l = head > 0 ? (u16)head : 0;
    s32 best = 0;
    u16 best_light = 0;
    for (u32 n = 0; l != 0 && l < next_quick_light && n < PERSON_LIGHT_LINKS; n++) {
        const QuickLight &q = game_quick_lights[l];
        if (q.Light < next_full_light) {
            s32 v = (s32)q.Ratio * game_full_lights[q.Light].Intensity;
            // Only a larger product replaces the best, so on a tie the link nearer the chain head
            // wins, and a light with no positive product is not chosen.
            if (v > best) {
                best = v;
                best_light = q.Light;
            }
        }
        l = q.Next;
    }
    if (best_light != 0)
        unkn_update_thing_to_light(best_light, p_person, 0);
}

void process_lighting_unkn1(Thing *p_thing) { ASM_process_lighting_unkn1(p_thing); }

// A temporary light is a simple thing that the thing world counts down and
// lights with; it is not on the map lists. 0 when no slot is free.
s16 create_temp_light(s32 x, FineHeight y, s32 z, s16 intensity, s16 extra, s16 lifetime)
{
    const s16 tng = get_new_sthing();
    // Simple things have negative indices, from -1 down to -`STHINGS_LIMIT`; any other result
    // means no slot was given.
    if (tng >= 0 || tng < -STHINGS_LIMIT)
        return 0;
    SimpleThing *p_light = &sthings[tng];
    // The slot may hold values from an earlier use, so it is cleared before the fields are set.
    clear_sthing_record(p_light);
    p_light->Type = TT_TEMP_LIGHT;
    p_light->SelfIndex = tng;
    p_light->X = x, p_light->Z = z;
    set_thing_fine_y(p_light, y);
    p_light->U.UEffect.LightIntensity = intensity;
    p_light->U.UEffect.LightRandom = extra;
    p_light->Timer1 = lifetime;
    return tng;
}

// Older map files kept the level's brightness only in `Intensity`; their
// records start with the same ten words as ours.
void refresh_old_full_light_format(FullLight *p_new, const s16 *p_old, u32 fmtver)
{
    // Clearing first leaves the fields beyond the copied words at zero.
    std::memset(p_new, 0, sizeof(*p_new));
    std::memcpy(p_new, p_old, FULL_LIGHT_OLD_WORDS * sizeof(s16));
    // Light commands scale from `BaseIntensity`, so a record without one would go dark at the
    // first command that writes it.
    if (fmtver <= FULL_LIGHT_OLD_BASELESS_FMT)
        p_new->BaseIntensity = p_new->Intensity;
}

void nullsub_3(void) {}
