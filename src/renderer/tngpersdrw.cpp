// Person frames and effect graphics: the frame of each person from its
// animation and facing, its shield and shadow, the plain frames of statics
// and items, and the agent numbers.
#include "tngpersdrw.h"

#include "camera_height.h"

#include "tngobjdrw.h"

#include "control.h"
#include "engincam.h"
#include "enginlist.h"
#include "enginsprt.h"
#include "enginwaft.h"
#include "game.h"
#include "hud_panel.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsintab.h"
#include <algorithm>
#include "map.h"
#include "options.h"
#include "people.h"
#include "renderer.h"
#include "thing.h"

// Turns people, statics, grenades, dropped items and Type 18 things into draw-list entries, and
// draws the agent numbers through the HUD hooks. For a person, the frame is chosen first from the
// state, animation mode and facing, then the map place is made camera-relative and projected once,
// and the body, shield and shadow are enlisted from that single screen point with different
// depths. The other things take a shorter path, handing a ready frame and a shade to one common
// enlisting call. Frame numbers looked up by entry come from the animation start table, whose
// bounds are checked at each lookup. The fault marks are shared state that limits logging to one
// line per kind of bad data.
const u8 byte_152EF0[PERS_SUBTYPE_BRIGHTNESS_COUNT] = {0, 10, 5, 10, 7, 7, 8, 10, 10, 10, 5, 7, 5, 7, 7};
// Rows go by SubType. The second column serves animation modes 1, 6 and 14, the first the modes
// without a case of their own in draw_pers_shadow. SubType 3, for example, takes pack 4 in mode 6
// and pack 3 in mode 0.
const u8 pers_subtype_to_shpak[PERS_SUBTYPE_SHPAK_COUNT][2] = {{0, 0}, {0, 1}, {2, 2}, {3, 4}, {9, 9}, {10, 11},
    {5, 6}, {0, 0}, {0, 1}, {5, 6}, {0, 1}, {7, 8}, {2, 2}, {10, 11}, {5, 6}, {10, 11}};
// Each row is a set of five frame versions for the shield; draw_pers_shield steps through the
// eight rows with the game turn, so the row count must stay in step with its mask of 7.
const u8 pers_shield_spr_vers[8][5] = {{0, 1, 2, 0, 0}, {0, 2, 1, 0, 0}, {0, 1, 1, 0, 0}, {1, 2, 0, 0, 0},
    {1, 1, 0, 0, 0}, {2, 0, 1, 0, 0}, {2, 0, 2, 0, 0}, {2, 0, 2, 0, 0}};

namespace {

constexpr s16 STATE_BEING_PERSUADED = 59;
constexpr u8 ANIM_MODE_TWELVE_DIRS = 20;
constexpr u8 ANIM_MODE_PLAIN = 12;
constexpr u32 PERS_FLAG_DESTROYED = 0x2;
constexpr u32 PERS_FLAG_NOT_DRAWN = 0x2000000;
constexpr u32 PERS_FLAG_IN_POD = 0x4000;
constexpr u32 PERS_FLAG_IN_VEHICLE = 0x10000000;
constexpr u32 PERS_FLAG2_NO_NUMBER = 0x2;
constexpr u32 PERS_FLAG2_WIDE = 0x80000;
constexpr u32 PERS_FLAG2_LABEL_E = 0x1000000;
constexpr u32 PERS_FLAG2_HIDDEN = 0x20000000;
constexpr u32 GAMF_SHOW_HIDDEN = 0x8000;
// In a mission this is subtracted from a hidden person's depth, so differences between people
// remain; outside one the depth is replaced by HIDDEN_DEPTH_OUTSIDE, the same for all of them.
constexpr s32 HIDDEN_DEPTH_SHIFT = 240000;
constexpr s32 HIDDEN_DEPTH_OUTSIDE = -24000;
constexpr s32 HIDDEN_BIAS_OUTSIDE = 24000;
constexpr u8 SUBTYPE_NO_SHADOW = 7;
constexpr u8 PLAIN_VERSION = 32;
constexpr u8 SHADOW_PACK_MOVING = 12;

// Person data comes from levels and saves: each kind of bad value is logged
// once, then drawn past quietly.
TqBool logged_subtype_brightness, logged_subtype_shpak, logged_frame_entry;

// Entry idx of the animation start table, or false (logged once) when the
// table does not hold it.
TqBool nstart_lookup(s32 idx, u16 *p_frame, const char *func)
{
    // An entry is two bytes, so the byte length is halved. A table that is not loaded counts as 0
    // entries, which makes every lookup fail instead of reading through a null pointer.
    const s32 count = (nstart_ani != nullptr && nstart_ani_end > nstart_ani) ? (s32)((nstart_ani_end - nstart_ani) / 2)
                                                                           : 0;
    // The entry is put together low byte first: bytes 0x34, 0x12 give frame 0x1234. On failure the
    // output is left unwritten, so a caller must not use its frame after a false result.
    if (idx >= 0 && idx < count) {
        *p_frame = (u16)(nstart_ani[2 * idx] | (nstart_ani[2 * idx + 1] << 8));
        return true;
    }
    if (!logged_frame_entry) {
        logged_frame_entry = true;
        LqErrorLog("KRVN: %s: Animation entry %d outside the start table (%d entries), not drawn\n", func, (int)idx,
            (int)count);
    }
    return false;
}

// The mask wraps the difference into 0 to 7 even when it is negative: Angle 1 with byte_176D49 at
// 3 gives -2, which becomes 6.
inline u8 view_facing(const Thing *p_person) { return (u8)((p_person->U.UPerson.Angle - byte_176D49) & 7); }
inline TqBool in_mission_view() { return ingame.DisplayMode == DpM_ENGINEPLY; }

// The ambient byte of the map cell under a point, 0 off the map.
u8 cell_ambient(s32 x, s32 z)
{
    // Thing positions carry 8 fraction bits below the map unit and a cell is 256 units wide, hence
    // 16 bits: 0x2A8000 lies in cell 42. Callers must pass the full position, not one already
    // shifted down.
    const s32 cx = x >> 16, cz = z >> 16;
    if (game_my_big_map == nullptr || cx < 0 || cz < 0 || cx >= MAP_TILE_WIDTH || cz >= MAP_TILE_HEIGHT)
        return 0;
    return map_element(cx, cz)->Ambient;
}

}  // namespace

void thing_pers_reset_fault_marks()
{
    logged_subtype_brightness = logged_subtype_shpak = logged_frame_entry = false;
}

// Writes five bytes, so the caller's array must hold at least that many. Their order matters, as
// the array goes to the enlisting call as it is.
void person_frame_versions(const Thing *p_person, u8 *versions)
{
    const TngUPerson &u = p_person->U.UPerson;
    versions[0] = u.FrameId;
    versions[1] = u.Unkn118;
    versions[2] = u.ArmsPose;
    versions[3] = u.FireAnim;
    versions[4] = u.Unkn134[0];
}
u8 person_shadow_direction(const Thing *p_person) { return p_person->U.UPerson.Unkn121[0]; }
u8 person_shadow_length(const Thing *p_person) { return p_person->U.UPerson.Unkn121[1]; }
u8 person_debug_number(const Thing *p_person) { return p_person->U.UPerson.Unkn134[1]; }
u8 player_numbers_still(u8 player) { return players[player % PLAYERS_LIMIT].Unkn207; }

// People -----------------------------------------------------------------------------------------

void build_person(Thing *p_person)
{
    const TngUPerson &u = p_person->U.UPerson;
    u16 frame;
    u8 brightness = u.Brightness;
    // A person being persuaded keeps its current frame, without a table lookup or facing, and a
    // fixed brightness replaces its own. The not-drawn flag is tested only in the last branch, so
    // it does not stop this case or the twelve-direction one.
    if (p_person->State == STATE_BEING_PERSUADED) {
        frame = p_person->Frame;
        brightness = 32;
    } else if (u.AnimMode == ANIM_MODE_TWELVE_DIRS) {
        // Stretches the eight facings over twelve directions before taking off the view's turn.
        // Angle 5 gives 15 >> 1 = 7; with byte_176D4A at 2 that is (7 + 12 - 2) % 12 = 5, so entry
        // StartFrame + 6 is read. The second wrap on the next line keeps the direction from going
        // negative.
        const s32 d = (((3 * u.Angle) >> 1) + 12 - byte_176D4A) % 12;
        if (!nstart_lookup((s32)p_person->StartFrame + ((d + 12) % 12) + 1, &frame, __func__))
            return;
        frame = (u16)(frame + get_person_anim_subframe(p_person));
    } else {
        if (p_person->Flag & PERS_FLAG_NOT_DRAWN)
            return;
        // Here StartFrame names the single hidden-person entry, not a base with one entry per
        // facing after it, so adding the facing would read unrelated entries.
        if (p_person->StartFrame == NSTA_HIDDEN_PERSON) {
            frame = p_person->Frame;
        } else {
            if (!nstart_lookup((s32)p_person->StartFrame + view_facing(p_person) + 1, &frame, __func__))
                return;
            frame = (u16)(frame + get_person_anim_subframe(p_person));
        }
    }
    const s32 x = (p_person->X >> 8) - engn_xc, z = (p_person->Z >> 8) - engn_zc;
    const AltHeight y = fine_to_alt(thing_fine_y(p_person));
    draw_pers_e_graphic(p_person, x, y, z, frame, p_person->Radius, brightness);
    if (debug_hud_collision)
        enlist_draw_number(x, y, z, 0, 37, person_debug_number(p_person), p_person->Radius - 1, colour_lookup[2]);
    // Room for three letters and the terminator; at most two letters are put in below.
    char label[4];
    int n = 0;
    if (p_person->Flag2 & PERS_FLAG2_LABEL_E)
        label[n++] = 'E';
    if (!in_mission_view() && (p_person->Flag2 & PERS_FLAG2_HIDDEN))
        label[n++] = 'B';
    label[n] = '\0';
    if (n != 0)
        enlist_draw_text(x, y, z, -8, 37, label, p_person->Radius - 1, colour_lookup[2]);
}

void draw_pers_e_graphic(Thing *p_person, s32 x, AltHeight y, s32 z, u16 frame, s32 radius, u8 brightness)
{
    u8 extra = 0;
    // This table has 15 rows while the shadow pack table has 16, so SubType 15 is outside this one
    // yet has a shadow row. The two bounds must be kept apart.
    if (p_person->SubType < PERS_SUBTYPE_BRIGHTNESS_COUNT) {
        extra = byte_152EF0[p_person->SubType];
    } else if (!logged_subtype_brightness) {
        logged_subtype_brightness = true;
        LqErrorLog("KRVN: %s: Person %d of SubType %d has no brightness row, none added\n", __func__,
            (int)p_person->SelfIndex, (int)p_person->SubType);
    }
    const s32 glow = thing_draw_hooks.person_shield_glow_brightness(p_person);
    // The waft is added before the projection, so body, shield and shadow bob together.
    if (render_floor_flags & 0x2)
        y += AltHeight(waft_between_turns(render_anim_turn) >> 3);
    ShEnginePoint sp;
    transform_shpoint(&sp, x, eighths_from_camera(alt_to_eighths(y)), z);
    // The radius is scaled by the zoom, where 256 is one to one: radius 64 at overall_scale 128
    // shifts the depth by 32.
    s32 depth = sp.Z - ((radius * overall_scale) >> 8);
    const TqBool hidden = (p_person->Flag2 & PERS_FLAG2_HIDDEN) != 0;
    const TqBool mission = in_mission_view();
    if (hidden) {
        if (mission) {
            if (p_person->Flag & PERS_FLAG_DESTROYED)
                return;
            depth -= HIDDEN_DEPTH_SHIFT;
        } else {
            depth = HIDDEN_DEPTH_OUTSIDE;
        }
    }
    // In a mission a hidden person's own frame is not enlisted; the common hidden-person frame
    // stands in for it, and only while the game flag asks for it. Outside a mission the body is
    // drawn as usual at the depth set above.
    if (!(hidden && mission)) {
        draw_pers_frame_versioned(p_person, sp.X, sp.Y, depth, frame, (u8)(brightness + extra + glow));
    } else if (ingame.Flags & GAMF_SHOW_HIDDEN) {
        u16 hidden_frame;
        if (nstart_lookup(NSTA_HIDDEN_PERSON, &hidden_frame, __func__))
            draw_pers_frame_basic(p_person, sp.X, sp.Y, depth, hidden_frame, 32);
    }
    // The shield does not depend on the body having been enlisted: a hidden person with a glow
    // still gets one in a mission, unless the destroyed flag returned earlier. The depth differs
    // by 1 so that the two do not share a place in the order.
    if (glow > 0)
        draw_pers_shield(p_person, sp.X, sp.Y, depth - 1, (u8)glow);
    if (hidden || p_person->U.UPerson.Vehicle != 0 || p_person->SubType == SUBTYPE_NO_SHADOW)
        return;
    draw_pers_shadow(p_person, sp.X, sp.Y, depth - ((overall_scale * 200) >> 8));
}

void draw_pers_frame_versioned(Thing *p_person, s32 sx, s32 sy, s32 depth, u16 frame, u8 brightness)
{
    u8 version = brightness;
    // In these cases the plain version replaces the whole computed brightness, including the
    // sub-type's share and the shield glow.
    if (p_person->U.UPerson.AnimMode == ANIM_MODE_PLAIN || (ingame.Flags & GAMF_SHOW_HIDDEN) ||
        ((p_person->Flag2 & PERS_FLAG2_WIDE) && p_person->SubType == 2))
        version = PLAIN_VERSION;
    u8 versions[FRAME_VERSIONS_COUNT];
    person_frame_versions(p_person, versions);
    enlist_draw_frame_pers_rot_versioned(sx, sy, depth, frame, versions, view_facing(p_person), version,
        p_person->SelfIndex);
}

void draw_pers_frame_basic(Thing *p_person, s32 sx, s32 sy, s32 depth, u16 frame, u8 brightness)
{
    enlist_draw_frame_pers_basic(sx, sy, depth, frame, view_facing(p_person), brightness, p_person->SelfIndex);
}

void draw_pers_shield(Thing *p_person, s32 sx, s32 sy, s32 depth, u8 glow)
{
    const u16 frame = (u16)shield_frm[p_person->SelfIndex & 3];
    // The row changes every 4 game turns, and neighbouring thing indexes are 4 rows apart, so
    // their shields do not flicker alike. Index 3 at turn 10 gives (48 + 10) >> 2 = 14, row 6.
    const u8 *p_vers = pers_shield_spr_vers[((16 * p_person->SelfIndex + gameturn) >> 2) & 7];
    enlist_draw_frame_effect_versioned(sx, sy, depth, frame, p_vers, view_facing(p_person), glow,
        p_person->SelfIndex);
}

void draw_pers_shadow(Thing *p_person, s32 sx, s32 sy, s32 depth)
{
    s32 s = get_person_anim_subframe(p_person);
    // Folds longer animations onto six shadow steps: subframe 8 uses step 2.
    if (s >= 6)
        s %= 6;
    u8 row = p_person->SubType;
    if (row >= PERS_SUBTYPE_SHPAK_COUNT) {
        if (!logged_subtype_shpak) {
            logged_subtype_shpak = true;
            LqErrorLog("KRVN: %s: Person %d of SubType %d has no shadow pack, row 0 taken\n", __func__,
                (int)p_person->SelfIndex, (int)p_person->SubType);
        }
        row = 0;
    }
    u8 pack;
    switch (p_person->U.UPerson.AnimMode) {
    case 1:
    case 6:
    case 14: pack = pers_subtype_to_shpak[row][1]; break;
    case 2:
    case 7:
    // These modes use one pack for everybody, whatever the SubType row says.
    case 15: pack = SHADOW_PACK_MOVING; break;
    default: pack = pers_subtype_to_shpak[row][0]; break;
    }
    enlist_draw_tall_spr_shadow(sx, sy, depth, (u16)s, p_person->U.UPerson.Angle, person_shadow_direction(p_person),
        pack, person_shadow_length(p_person), p_person->SelfIndex);
}

// Plain frames -----------------------------------------------------------------------------------

void draw_thing_e_graphic(s16 thing, u32 flag2, s32 x, AltHeight y, s32 z, u16 frame, s32 radius, u8 shade)
{
    // Statics and dropped items pass 0 for the flags, so they never get this bias.
    const s32 bias = (!in_mission_view() && (flag2 & PERS_FLAG2_HIDDEN)) ? HIDDEN_BIAS_OUTSIDE : 0;
    enlist_draw_frame_graphic(x, y, z, frame, radius, shade, bias, thing);
}

void build_static(SimpleThing *p_sthing)
{
    u16 empty;
    // A static showing the empty frame is skipped. If the entry cannot be read there is nothing to
    // compare with, and the static is drawn.
    if (nstart_lookup(NSTA_EMPTY_STATIC, &empty, __func__) && p_sthing->Frame == empty)
        return;
    draw_thing_e_graphic(p_sthing->SelfIndex, 0, (p_sthing->X >> 8) - engn_xc, fine_to_alt(thing_fine_y(p_sthing)),
        (p_sthing->Z >> 8) - engn_zc, p_sthing->Frame, p_sthing->Radius, cell_ambient(p_sthing->X, p_sthing->Z));
}

void build_grenade(Thing *p_thing)
{
    s16 x, z;
    EighthHeight y;
    // The position comes back in whole map units and eighths, so it is not shifted again here; the
    // ambient lookup still needs the thing's own full X and Z.
    get_thing_position_mapcoords(&x, &y, &z, p_thing->SelfIndex);
    draw_thing_e_graphic(p_thing->SelfIndex, p_thing->Flag2, x - engn_xc, eighths_to_alt(y), z - engn_zc,
        p_thing->Frame, p_thing->Radius, cell_ambient(p_thing->X, p_thing->Z));
}

void build_dropped_item(SimpleThing *p_sthing)
{
    draw_thing_e_graphic(p_sthing->SelfIndex, 0, (p_sthing->X >> 8) - engn_xc, fine_to_alt(thing_fine_y(p_sthing)),
        (p_sthing->Z >> 8) - engn_zc, p_sthing->Frame, p_sthing->Radius, cell_ambient(p_sthing->X, p_sthing->Z));
}

void build_unkn18(Thing *p_thing)
{
    u16 frame;
    if (!nstart_lookup(NSTA_UNKN18, &frame, __func__))
        return;
    draw_thing_e_graphic(p_thing->SelfIndex, p_thing->Flag2, (p_thing->X >> 8) - engn_xc,
        fine_to_alt(thing_fine_y(p_thing)), (p_thing->Z >> 8) - engn_zc, frame, p_thing->Radius, 63);
}

// Agent numbers ----------------------------------------------------------------------------------

u16 number_player_get_frame(Thing *p_person, u16 agent)
{
    if (game_panel_style == nullptr)
        return 0;
    // One size step per 200 screen lines, capped by what the panel style has, then made
    // zero-based: 480 lines with 3 sizes give 2, so index 1. Below 200 lines the 0 is kept, not
    // lowered to -1.
    s32 size = std::min<s32>(game_panel_style->AgentNumberSizes, lqDisplay.GraphicsScreenHeight / 200);
    if (size != 0)
        size--;
    u16 frame;
    // Each size owns four consecutive entries, so an agent number above 3 would run into the next
    // size. Size 1 and agent 2 read entry AgentNumberAnim + 6.
    if (!nstart_lookup(game_panel_style->AgentNumberAnim + 4 * size + agent, &frame, __func__))
        return 0;
    if (player_numbers_still(local_player_no))
        return frame;
    const s16 direct = (s16)(players[local_player_no % PLAYERS_LIMIT].ControlledThing[0] & 0xFFFF);
    s32 links = 1;
    // The directly controlled person's number steps through four frames, 256 counts of
    // render_anim_turn each, then rests on the first for 1024 counts. At 0x250 it follows 3 links.
    // Other agents keep to 1 link.
    if (p_person->SelfIndex == direct && !(render_anim_turn & 0x400))
        links = ((render_anim_turn >> 8) & 3) + 1;
    for (s32 i = 0; i < links; i++)
        frame = anim_frame_next(frame);
    return frame;
}

void number_player(Thing *p_person, u16 agent)
{
    const u16 frame = number_player_get_frame(p_person, agent);
    if (p_person->Flag2 & PERS_FLAG2_NO_NUMBER)
        return;
    s32 x = p_person->X >> 8, z = p_person->Z >> 8;
    AltHeight y = fine_to_alt(thing_fine_y(p_person));
    // Inside a pod the number is placed at the vehicle, not at the person's own position; when the
    // vehicle index names no thing, no number is drawn.
    if (!thing_draw_hooks.person_is_in_a_train(p_person) && (p_person->Flag & PERS_FLAG_IN_POD)) {
        const s16 veh = p_person->U.UPerson.Vehicle;
        const Thing *p_vehicle = thing_in_pool(veh);
        if (p_vehicle == nullptr)
            return;
        x = p_vehicle->X >> 8, y = fine_to_alt(thing_fine_y(p_vehicle)), z = p_vehicle->Z >> 8;
    }
    s32 dx;
    if (p_person->Flag & PERS_FLAG_IN_VEHICLE) {
        // Spreads the numbers of people sharing a vehicle side by side: agents 0 to 3 get -14, -7,
        // 0 and 7.
        dx = 7 * agent - 14;
    } else {
        // The 2 added is a quarter turn in eight facings, so the offset follows the person's
        // sideways direction on screen. A cosine of 65536 gives -4 for a wide person and -2 for
        // others.
        const s32 c = lq_cos((s32)((p_person->U.UPerson.Angle - byte_176D49 + 2) & 7) * 256);
        dx = (p_person->Flag2 & PERS_FLAG2_WIDE) ? (-c >> 14) : (-c >> 14) / 2;
    }
    draw_frame_on_map_coords(x, y, z, dx, 0, frame, lqDisplay.GraphicsScreenHeight < 400);
}

void draw_frame_on_map_coords(s32 x, AltHeight y, s32 z, s32 dx, s32 dy, u16 frame, TqBool unscaled)
{
    // The area test takes absolute map coordinates, so it comes before the camera position is
    // subtracted; the 128 is a margin in the same units.
    if (!area_overlaps_render_area(x, z, 128))
        return;
    ShEnginePoint sp;
    transform_shpoint(&sp, x - engn_xc, eighths_from_camera(alt_to_eighths(y)), z - engn_zc);
    // Offsets are scaled by the zoom after projection, so they stay in proportion to the scene: a
    // dx of 14 at overall_scale 128 moves the frame 7 pixels.
    const s32 sx = sp.X + ((dx * overall_scale) >> 8), sy = sp.Y + ((dy * overall_scale) >> 8);
    if (unscaled)
        thing_draw_hooks.draw_hud_frame_on_screen_unscaled_but_scale_pos((s16)sx, (s16)sy, frame, overall_scale);
    else
        thing_draw_hooks.draw_hud_frame_on_screen((s16)sx, (s16)sy, frame, overall_scale);
}
