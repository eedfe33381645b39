// Developer overlays of the thing world. They only read the world: the panel
// shows the fields, script and route of the thing under the mouse, and two
// columns of bars count the navigation requests and route searches of a turn.
#include "thing_debug.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "building.h"
#include "command.h"
#include "control.h"
#include "cybmods.h"
#include "engincam.h"
#include "game.h"
#include "game_sprts.h"
#include "hud.h"
#include "lqdraw.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lqmaths.h"
#include "map.h"
#include "menus.h"
#include "memory_table.h"
#include "pathfind.h"
#include "people.h"
#include "renderer.h"
#include "search.h"
#include "thing.h"
#include "vehicle.h"
#include "weapon.h"
#include "guiboxes.h"
#include "scandraw.h"

// things_debug_hud points both at the thing whose panel it is about to draw. They keep their old
// value while the panel is hidden and when a simple thing, one with a negative index, is shown.
Thing *p_track_thing;
Thing *p_track2_thing;
// Index of the locked thing, or 0 when the panel follows the mouse. Just positive indices are
// stored, so a simple thing cannot be locked.
s32 dword_1DC7A4;
// Scroll position of the command list in quarter lines. The upper bits count the commands skipped
// and the low two bits move the list up by 4 units each: 6 skips one command and lifts the rest by
// 8.
s16 word_1DC7A0;
// Length of the command list at the last draw, kept so that the next draw can tell whether the
// scroll position still suits it.
s16 word_1DC7A2;
// Number of marks since the last reset. It may run past DEBUG_FNAV_MARKS, so clamp it before using
// it as a bound for byte_1DC89C.
u16 word_1DC898;
// One entry for each of the first DEBUG_FNAV_MARKS marks. Zero gives the bar colour entry 2 and
// any other value entry 3.
u8 byte_1DC89C[DEBUG_FNAV_MARKS];
u16 word_1DC8CE;

namespace {

s32 screen_b_line(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour) { return draw_b_line(x1, y1, x2, y2, colour); }

}  // namespace

// The entries are matched to the hook fields by position, so a hook added or moved in the struct
// must be added or moved here too.
const ThingDebugDrawHooks thing_debug_draw_default = {
    transform_point,
    LqDrawLine,
    screen_b_line,
    LqDrawBox,
    draw_text,
    draw_text_transformed_at_ground,
    func_6fd1c,
    draw_map_flat_rect,
    draw_map_flat_circle,
    unkn_draw_transformed_point,
    unkn_path_func_001,
    mouse_move_over_box_coords,
};
// The drawing code below calls through this writable copy, so replacing an entry redirects the
// overlay's output. Assigning thing_debug_draw_default puts the usual routines back.
ThingDebugDrawHooks thing_debug_draw = thing_debug_draw_default;

namespace {

// Filter bits of the debug search.
enum : s16 {
    DBGSEL_ANY = 0x1,        // every thing may be chosen
    DBGSEL_KINDS = 0x2,      // only vehicles, people, mounted guns, dropped items
};

// Bit of `Flag` that lets a thing be chosen when DBGSEL_ANY is not set. Mounted guns are accepted
// without it.
constexpr u32 THING_SELECTABLE = 0x4000000;
constexpr s32 SEARCH_RADIUS = 2304;
constexpr s32 LINE_STEP = 15;

// Fields the panel shows by their place in the record; most have a different
// meaning for every kind, so they are read as the bytes they are.
s16 rd_s16(const Thing *p_thing, u32 offset)
{
    s16 v;
    // The copy avoids reading through a pointer of the wrong type or alignment. The offsets passed
    // in are fixed numbers, so a change to the layout of `Thing` makes the panel show other bytes
    // without any compile error.
    std::memcpy(&v, reinterpret_cast<const u8 *>(p_thing) + offset, sizeof(v));
    return v;
}

u16 rd_u16(const Thing *p_thing, u32 offset) { return (u16)rd_s16(p_thing, offset); }

s32 rd_s32(const Thing *p_thing, u32 offset)
{
    s32 v;
    std::memcpy(&v, reinterpret_cast<const u8 *>(p_thing) + offset, sizeof(v));
    return v;
}

u8 rd_u8(const Thing *p_thing, u32 offset) { return reinterpret_cast<const u8 *>(p_thing)[offset]; }

// Below 400 lines the overlay counts as low resolution. Several routines here take high resolution
// coordinates and halve them on their own, so a caller must know which kind it is passing.
TqBool high_resolution() { return lqDisplay.GraphicsScreenHeight >= 400; }

TqBool is_mounted_gun(const Thing *p_thing)
{
    return p_thing->Type == TT_BUILDING && p_thing->SubType == SubTT_BLD_MGUN;
}

// The unique id of whatever a command names; 0 for an index outside the pools.
u16 unique_id_of(s16 tng_idx)
{
    // Index 0 means no thing. Positive indices belong to the thing pool and negative ones to the
    // simple things, so the sign picks the lookup once the range is known to be good.
    if (!thing_index_is_valid(tng_idx) || tng_idx == 0)
        return 0;
    if (tng_idx > 0)
        return thing_unique_id(tng_idx);
    return sthing_unique_id(sthing_at(tng_idx));
}

// A thing's map point: X and Z in map units, Y its map height in eighths, the
// unit of the 3D lines (a building other than a mounted gun does not keep its
// height x8).
TqBool thing_map_point(s16 tng_idx, s32 *x, EighthHeight *y, s32 *z)
{
    // On failure the three outputs are left untouched, so a caller must check the result or set
    // its own values first.
    if (!thing_index_is_valid(tng_idx) || tng_idx == 0)
        return false;
    if (tng_idx > 0) {
        // X and Z carry eight fraction bits, so the shift leaves whole map units: a stored 0x1280
        // becomes 0x12.
        const Thing *p_thing = thing_at(tng_idx);
        *x = p_thing->X >> 8, *y = thing_map_height(p_thing), *z = p_thing->Z >> 8;
    } else {
        const SimpleThing *p_sthing = sthing_at(tng_idx);
        *x = p_sthing->X >> 8, *y = fine_to_eighths(thing_fine_y(p_sthing)), *z = p_sthing->Z >> 8;
    }
    return true;
}

const Command *command_at(u16 cmd)
{
    // Command 0 is never a real entry. It ends a script's chain, so the null returned here also
    // stops for_each_person_command.
    if (game_commands == nullptr || cmd == 0 || cmd >= game_commands_limit)
        return nullptr;
    return &game_commands[cmd];
}

// The commands of a person's script, along `Next`, at most as many as the
// pool holds.
template <typename Visit>
void for_each_person_command(const Thing *p_person, Visit visit)
{
    u16 cmd = (u16)p_person->U.UPerson.ComHead;
    // The step limit ends the walk even if the `Next` links form a loop. A visitor returns false
    // to stop early, and `Next` is read after the visit, so a visitor must leave the command in
    // place.
    for (u32 k = 0; k < game_commands_limit && command_at(cmd) != nullptr; k++) {
        if (!visit(cmd))
            return;
        cmd = game_commands[cmd].Next;
    }
}

const char *cmd_short_name(u8 type)
{
    const char *name = (type <= TNG_CMD_TYPES_COUNT) ? command_defs[type].CmdName : nullptr;
    if (name == nullptr)
        return "";
    // Drops the eight characters of the common prefix to keep the list lines short. A type without
    // a name gives an empty string instead of null, so the result can be passed to %s.
    if (std::strncmp(name, "TNG_CMD_", 8) == 0)
        return name + 8;
    return name;
}

void draw_screen_text(s32 x, s32 y, const char *text, u8 entry)
{
    // The mask keeps the index at or below the last table entry, whatever entry number is passed.
    thing_debug_draw.text((s16)x, (s16)y, text, colour_lookup[entry & (COLOUR_LOOKUP_LEN - 1)]);
}

}  // namespace

// --- Lines and pointers -------------------------------------------------------

void func_6fe80(s32 x1, EighthHeight y1_h, s32 z1, s32 x2, EighthHeight y2_h, s32 z2, u8 colour)
{
    // The arrow's steps in eighths, as the projection takes them.
    const s32 y1 = y1_h.raw(), y2 = y2_h.raw();
    s32 dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    // Only the ground distance counts here, with height left out. The sum is made in 64 bits and
    // capped at the largest u32, because the squares of long distances do not fit in 32 bits.
    const s64 sq = (s64)dx * dx + (s64)dz * dz;
    s32 h = (s32)LqSqrL(sq > 0xFFFFFFFFLL ? 0xFFFFFFFFu : (u32)sq);
    // A line with no ground length would divide by zero below, so a purely vertical one is not
    // drawn at all.
    if (h == 0)
        return;
    auto project = [](s32 x, s32 y, s32 z, s32 *sx, s32 *sy) {
        // The point is made relative to the camera in X and Z, while Y goes in as it is. The
        // transform leaves the screen position in X and Y of the same record.
        EnginePoint p{};
        p.X3d = x - engn_xc;
        p.Y3d = y;
        p.Z3d = z - engn_zc;
        thing_debug_draw.transform(&p);
        *sx = p.X, *sy = p.Y;
    };
    // One step covers about 50 map units of ground. With dx 300 and dz 400, h is 500 and the steps
    // are 30 and 40.
    s32 step_x = dx * 50 / h, step_y = dy * 50 / h, step_z = dz * 50 / h;
    // Marks stand at every eighth step. For h 500 the limit is 10, so i takes 1 and 9; a line
    // shorter than 100 units gets no marks. Each mark has its tip at step i and its two tails one
    // step back, which makes it point towards the second end.
    for (s32 i = 1; i < h / 50; i += 8) {
        s32 px = x1 + step_x * i, py = y1 + step_y * i, pz = z1 + step_z * i;
        s32 bx = x1 + step_x * (i - 1), by = y1 + step_y * (i - 1), bz = z1 + step_z * (i - 1);
        s32 sx, sy, ex, ey;
        project(px, py, pz, &sx, &sy);
        project(bx + step_z, by, bz + step_x, &ex, &ey);
        thing_debug_draw.line(sx, sy, ex, ey, (u8)(colour - 1));
        project(bx - step_z, by, bz - step_x, &ex, &ey);
        thing_debug_draw.line(sx, sy, ex, ey, (u8)(colour - 1));
    }
    s32 sx1, sy1, sx2, sy2;
    project(x1, y1, z1, &sx1, &sy1);
    project(x2, y2, z2, &sx2, &sy2);
    // Drawn after the marks, so the line itself stays on top. The marks use the neighbouring
    // palette value, colour - 1.
    thing_debug_draw.line(sx1, sy1, sx2, sy2, colour);
}

// Draws a pointer from a panel position to a thing. The position is in high resolution coordinates
// and is halved here, so callers must not halve it first. Index 0 or an index outside the pools
// draws nothing.
void unused_func_203(s16 x, s16 y, s16 tng_idx, u8 colour_entry)
{
    s32 mx, mz;
    EighthHeight my;
    if (!thing_map_point(tng_idx, &mx, &my, &mz))
        return;
    if (!high_resolution())
        x /= 2, y /= 2;
    thing_debug_draw.point_line(x, y, mx, eighths_to_alt(my), mz,
        colour_lookup[colour_entry & (COLOUR_LOOKUP_LEN - 1)]);
}

void unused_func_200(s16 x, s16 y, s16 group)
{
    if (group < 0 || group >= PEOPLE_GROUPS_LIMIT)
        return;
    if (lqDisplay.ScreenMode == 1)
        x /= 2, y /= 2;
    // Each group has its own list head in same_type_head, and its members are chained by
    // `SameGroupNext`. One pointer is drawn per member.
    s16 tng = same_type_head[STH_GROUPS_FIRST + group];
    // The walk ends at the first index that is not a positive pool index, and the count stops it
    // if the chain runs in a circle.
    for (u32 k = 0; tng > 0 && tng < THINGS_LIMIT && k < THINGS_LIMIT; k++) {
        s32 mx, mz;
        EighthHeight my;
        thing_map_point(tng, &mx, &my, &mz);
        thing_debug_draw.point_line(x, y, mx, eighths_to_alt(my), mz, colour_lookup[1]);
        tng = thing_at(tng)->SameGroupNext;
    }
}

// A line cut to the graphics window, drawn with the unclipped line.
void func_e7590(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour)
{
    const s32 right = lqDisplay.GraphicsWindowWidth - 1, bottom = lqDisplay.GraphicsWindowHeight - 1;
    if (right < 0 || bottom < 0)
        return;
    auto outcode = [&](s32 x, s32 y) {
        // One bit for each window edge the point lies beyond: 1 left, 2 right, 4 top, 8 bottom.
        // Zero means inside, and a corner region sets two bits.
        return (x < 0 ? 1 : 0) | (x > right ? 2 : 0) | (y < 0 ? 4 : 0) | (y > bottom ? 8 : 0);
    };
    s32 c1 = outcode(x1, y1), c2 = outcode(x2, y2);
    // Each pass either draws, gives up or moves one outside end onto an edge. With a right edge of
    // 319, the line (300,100) to (340,120) has its second end moved to (319,109) and is drawn on
    // the next pass. The pass limit guarantees an end to the loop.
    for (int guard = 0; guard < 8; guard++) {
        if ((c1 | c2) == 0) {
            thing_debug_draw.b_line(x1, y1, x2, y2, colour);
            return;
        }
        // Both ends lie beyond the same edge, so no part can be visible. This test also protects
        // the divisions below: once it has passed, the other end is not beyond the edge being cut,
        // so the two ends differ in that coordinate.
        if ((c1 & c2) != 0)
            return;
        s32 c = c1 ? c1 : c2;
        s64 x, y;
        if (c & 8) {
            x = x1 + (s64)(x2 - x1) * (bottom - y1) / (y2 - y1), y = bottom;
        } else if (c & 4) {
            x = x1 + (s64)(x2 - x1) * (0 - y1) / (y2 - y1), y = 0;
        } else if (c & 2) {
            y = y1 + (s64)(y2 - y1) * (right - x1) / (x2 - x1), x = right;
        } else {
            y = y1 + (s64)(y2 - y1) * (0 - x1) / (x2 - x1), x = 0;
        }
        // c was taken from the first end if that end was outside, so equality tells which end to
        // replace. Its code must be computed again, since a point moved onto one edge may still
        // lie beyond another.
        if (c == c1)
            x1 = (s32)x, y1 = (s32)y, c1 = outcode(x1, y1);
        else
            x2 = (s32)x, y2 = (s32)y, c2 = outcode(x2, y2);
    }
}

void draw_unkn_func_07(s16 x, s16 y, s16 w, s16 h, u8 colour)
{
    // The far corner is worked out before halving, so both corners are rounded from full
    // coordinates. The outline includes x + w and y + h.
    s32 x1 = x, y1 = y, x2 = x + w, y2 = y + h;
    if (lqDisplay.ScreenMode == 1)
        x1 /= 2, y1 /= 2, x2 /= 2, y2 /= 2;
    func_e7590(x1, y1, x2, y1, colour);
    func_e7590(x2, y1, x2, y2, colour);
    func_e7590(x2, y2, x1, y2, colour);
    func_e7590(x1, y2, x1, y1, colour);
}

// --- Choosing the thing ---------------------------------------------------------

namespace {

// Squared map-unit distance of a thing's position from a point, kept below
// the score of a thing that does not qualify.
s32 squared_distance(s32 tng_x, s32 tng_z, s16 x, s16 z)
{
    s64 dx = (tng_x >> 8) - x, dz = (tng_z >> 8) - z;
    s64 d = dx * dx + dz * dz;
    return (d > INT_MAX - 1) ? INT_MAX - 1 : (s32)d;
}

}  // namespace

// Scores a thing for the debug search: its squared distance from the point, or INT_MAX if it must
// not be chosen. `Arg1` holds the DBGSEL bits, set by search_for_thing_for_debug.
s32 mfilter_nearest_debug_selectable(s16 tng_idx, s16 x, s16 z, ThingFilterParams *params)
{
    const s16 filter = params->Arg1;
    if (tng_idx > 0) {
        const Thing *p_thing = thing_at(tng_idx);
        TqBool ok = (filter & DBGSEL_ANY) || (p_thing->Flag & THING_SELECTABLE) || is_mounted_gun(p_thing);
        // DBGSEL_KINDS only narrows what the first test accepted. A selectable building that is no
        // mounted gun fails here, and a vehicle without THING_SELECTABLE has already failed unless
        // DBGSEL_ANY is set.
        if (ok && (filter & DBGSEL_KINDS))
            ok = p_thing->Type == TT_VEHICLE || p_thing->Type == TT_PERSON || is_mounted_gun(p_thing);
        return ok ? squared_distance(p_thing->X, p_thing->Z, x, z) : INT_MAX;
    }
    const SimpleThing *p_sthing = sthing_at(tng_idx);
    TqBool ok = (filter & DBGSEL_ANY) || (p_sthing->Flag & THING_SELECTABLE);
    if (ok && (filter & DBGSEL_KINDS))
        ok = p_sthing->Type == TT_DROPPED_ITEM;
    return ok ? squared_distance(p_sthing->X, p_sthing->Z, x, z) : INT_MAX;
}

// Turns `kind` into a filter. With -2 every thing qualifies, and the search itself is given -1;
// with -1 only the kinds of DBGSEL_KINDS do. Any other value is passed on with no filter bits, so
// just flagged things and mounted guns are accepted.
s16 search_for_thing_for_debug(s16 x, AltHeight y, s16 z, s16 kind)
{
    (void)y;
    ThingFilterParams params{};
    if (kind == -2) {
        params.Arg1 = DBGSEL_ANY;
        kind = -1;
    } else if (kind == -1) {
        params.Arg1 = DBGSEL_KINDS;
    }
    return find_thing_type_within_circle_with_mfilter(x, z, SEARCH_RADIUS, kind, -1,
        mfilter_nearest_debug_selectable, &params);
}

// Searches and also draws: a marked line from the point to the thing found, with its index and
// unique id as a label. Returns 0 if nothing was found.
s16 select_thing_for_debug(s16 x, AltHeight y, s16 z, s16 kind)
{
    s16 tng = search_for_thing_for_debug(x, y, z, kind);
    const EighthHeight ground = fine_to_eighths(alt_at_point(x, z));
    s32 tx, tz;
    EighthHeight ty;
    char label[32];
    if (tng != 0 && thing_map_point(tng, &tx, &ty, &tz)) {
        func_6fe80(x, ground, z, tx, ty, tz, colour_lookup[1]);
        std::snprintf(label, sizeof(label), "TH %d ID %d", (int)tng, (int)unique_id_of(tng));
    } else {
        // With no thing found, the pointer leads to map point (0x4000, 0x4000) instead, in another
        // colour, and the result is 0 even if the search gave an index that has no map point.
        tng = 0;
        tx = 0x4000, tz = 0x4000;
        func_6fe80(x, ground, z, tx, fine_to_eighths(alt_at_point((s16)tx, (s16)tz)), tz, colour_lookup[9]);
        std::snprintf(label, sizeof(label), "MAP CENTER");
    }
    thing_debug_draw.text_at_ground(tx, tz, label);
    return tng;
}

// --- Command texts and pointers -----------------------------------------------------

TqBool person_command_to_text(char *buf, u32 buflen, u16 cmd, u8 reset)
{
    if (buflen == 0)
        return false;
    buf[0] = '\0';
    const Command *p_cmd = command_at(cmd);
    if (reset || p_cmd == nullptr)
        return false;
    const u8 type = p_cmd->Type;
    const char *name = cmd_short_name(type);
    char body[96];
    const int other = p_cmd->OtherThing;
    // The three condition families differ only in their first word.
    const char *form = (type >= 111) ? "UNTIL" : (type >= 71) ? "WAND" : "WAIT";
    switch (type) {
    case 2:
    case 131:
        std::snprintf(body, sizeof(body), "%s X%d Y%d Z%d", name, p_cmd->X, p_cmd->Y, p_cmd->Z);
        break;
    case 5:
        std::snprintf(body, sizeof(body), "KILL %d MEM GROUP %d", p_cmd->Arg2, other);
        break;
    case 8:
        std::snprintf(body, sizeof(body), "PERSUADE %d MEM G %d", p_cmd->Arg2, other);
        break;
    case 3: case 4: case 7: case 10: case 11: case 12: case 13: case 14: case 19:
        // Prints both the raw index and the unique id, while the cases further down print only one
        // of the two.
        std::snprintf(body, sizeof(body), "%s %d idx %d", name, other, (int)unique_id_of((s16)other));
        break;
    case 6: case 9: case 20: case 21: case 25: case 26: case 27: case 34: case 53: case 59: case 62:
    case 63: case 64: case 65: case 73: case 79: case 82: case 83: case 84: case 85: case 110:
    case 113: case 119: case 122: case 123: case 124: case 125: case 133: case 134: case 141: case 142:
        std::snprintf(body, sizeof(body), "%s %d", name, other);
        break;
    case 16: case 18: case 23: case 60: case 80: case 120: case 140:
        std::snprintf(body, sizeof(body), "%s %d", name, (int)unique_id_of((s16)other));
        break;
    case 67: case 87: case 127:
        std::snprintf(body, sizeof(body), "%s %d", name, p_cmd->Time);
        break;
    case 17: case 28: case 135:
        std::snprintf(body, sizeof(body), "%s %s", name, weapon_codename((u8)other));
        break;
    case 15: case 22: case 24: case 31: case 33: case 36: case 37: case 128: case 129: case 130:
    case 132: case 136: case 138: case 143:
        std::snprintf(body, sizeof(body), "%s", name);
        break;
    case 29: case 30: case 35:
        std::snprintf(body, sizeof(body), "%s X%d Z%d", name, p_cmd->X, p_cmd->Z);
        break;
    case 32:
        std::snprintf(body, sizeof(body), "%s %d X%d Z%d", name, other, p_cmd->X, p_cmd->Z);
        break;
    case 38:
        std::snprintf(body, sizeof(body), "%s (plyr)", name);
        break;
    case 66: case 86: case 126:
        std::snprintf(body, sizeof(body), "%s %d X%d Y%d Z%d", name, other, p_cmd->X, p_cmd->Y, p_cmd->Z);
        break;
    case 51: case 71: case 111:
        std::snprintf(body, sizeof(body), "%s P/V %d DEAD", form, (int)unique_id_of((s16)other));
        break;
    case 52: case 72: case 112:
        std::snprintf(body, sizeof(body), "%s %d MEM G %d DEAD", form, p_cmd->Arg2, other);
        break;
    case 54: case 74: case 114:
        std::snprintf(body, sizeof(body), "%s P/V/I %d NEAR", form, (int)unique_id_of((s16)other));
        break;
    case 55: case 75: case 115:
        std::snprintf(body, sizeof(body), "%s %d MEM G %d NEAR", form, p_cmd->Arg2, other);
        break;
    case 56: case 76: case 116:
        std::snprintf(body, sizeof(body), "%s ALL G %d NEAR", form, other);
        break;
    case 57: case 77: case 117:
        std::snprintf(body, sizeof(body), "%s P/V/I %d ARRIVES X%d Y%d Z%d", form,
            (int)unique_id_of((s16)other), p_cmd->X, p_cmd->Y, p_cmd->Z);
        break;
    case 58: case 78: case 118:
        std::snprintf(body, sizeof(body), "%s %d MEM G %d ARRIVE", form, p_cmd->Arg2, other);
        break;
    case 61: case 81: case 121:
        std::snprintf(body, sizeof(body), "%s %d MEM G %d PERSUADED", form, p_cmd->Arg2, other);
        break;
    case 137:
        std::snprintf(body, sizeof(body), "UNTIL G %d NOT SEEN", p_cmd->Time);
        break;
    case 139:
        std::snprintf(body, sizeof(body), "PING P/V %d", (int)unique_id_of((s16)other));
        break;
    default:
        return false;
    }
    // The flag prefixes go in front of the finished body. Command 37 of type 56 with Flags 0x3 and
    // OtherThing 4 reads "37 U WAIT ALL G 4 NEAR".
    u32 pos = 0;
    if (p_cmd->Flags & 0x1)
        snprint_append(buf, buflen, &pos, "%d ", (int)cmd);
    if (p_cmd->Flags & 0x2)
        snprint_append(buf, buflen, &pos, "U ");
    if (p_cmd->Flags & 0x4)
        snprint_append(buf, buflen, &pos, "IU ");
    if (p_cmd->Flags & 0x8)
        snprint_append(buf, buflen, &pos, "!!!");
    snprint_append(buf, buflen, &pos, "%s", body);
    return true;
}

// Shows on the map what a command refers to: a line from its list entry at x, y to a thing, to the
// members of a group or to a point, with a circle or rectangle where the command has a range.
// Types without a case draw nothing.
void person_command_dbg_point_to_target(s16 x, s16 y, u16 cmd, Thing *p_person)
{
    const Command *p_cmd = command_at(cmd);
    if (p_cmd == nullptr)
        return;
    const u8 circle_colour = 2;
    // Passes x and y on unhalved, because unused_func_203 does its own scaling. `to_point` calls
    // the hook directly and therefore has to halve them itself.
    auto to_thing = [&](u8 entry) { unused_func_203(x, y, p_cmd->OtherThing, entry); };
    auto to_group = [&]() {
        // Lines to a whole group are drawn only while Shift is held.
        if (lqShift & KMod_SHIFT)
            unused_func_200(x, y, p_cmd->OtherThing);
    };
    auto to_point = [&]() {
        s16 px = x, py = y;
        if (!high_resolution())
            px /= 2, py /= 2;
        thing_debug_draw.point_line(px, py, p_cmd->X, command_point_alt_y(p_cmd), p_cmd->Z, colour_lookup[2]);
    };
    auto circle_at = [&](s32 cx, AltHeight cy, s32 cz) {
        // `Arg1` holds the radius in steps of 64 map units, so 4 gives a circle of 256.
        thing_debug_draw.flat_circle(cx, cy, cz, p_cmd->Arg1 * 64, circle_colour);
    };
    auto circle_around_person = [&]() {
        circle_at(p_person->X >> 8, eighths_to_alt(thing_map_height(p_person)), p_person->Z >> 8);
    };
    auto area = [&]() {
        // With flag 0x10 the area is a rectangle, and `Arg1` and `Time` hold the X and Z of its
        // opposite corner. X 100, Z 50, Arg1 300 and Time 90 give 200 by 40. Without the flag
        // `Arg1` is a radius.
        if (p_cmd->Flags & 0x10)
            thing_debug_draw.flat_rect(p_cmd->X, command_point_alt_y(p_cmd), p_cmd->Z, p_cmd->Arg1 - p_cmd->X,
                p_cmd->Time - p_cmd->Z, circle_colour);
        else
            circle_at(p_cmd->X, command_point_alt_y(p_cmd), p_cmd->Z);
    };
    switch (p_cmd->Type) {
    case 3: case 12: case 13: case 14: case 23: case 51: case 60: case 66: case 86: case 111: case 126: case 139:
        to_thing(1);
        break;
    case 4: case 140:
        to_thing(2);
        break;
    case 10: case 11:
        to_thing(4);
        break;
    case 7: case 16:
        to_thing(5);
        break;
    case 5: case 6: case 34: case 53: case 73: case 141:
        to_group();
        break;
    case 2: case 32: case 35:
        to_point();
        circle_at(p_cmd->X, command_point_alt_y(p_cmd), p_cmd->Z);
        break;
    case 17:
        to_point();
        break;
    case 29: case 30: case 36: case 131:
        to_point();
        area();
        break;
    // For the NEAR conditions the circle is centred on the person who runs the script, not on the
    // command's point.
    case 54: case 74: case 114:
        to_thing(1);
        circle_around_person();
        break;
    case 55: case 56: case 75: case 76: case 115: case 116:
        to_group();
        circle_around_person();
        break;
    case 57: case 77: case 117:
        to_thing(1);
        to_point();
        area();
        break;
    case 58: case 59: case 78: case 79: case 118: case 119:
        to_group();
        to_point();
        area();
        break;
    default:
        break;
    }
}

// --- The command list -------------------------------------------------------------

void person_commands_debug_hud(s16 x, s16 y, s16 w, s16 h, s16 person, u8 col_hlight, u8 col_text, u8 col_box)
{
    Thing *p_person = thing_in_pool(person);
    if (p_person == nullptr)
        return;
    const TqBool hires = high_resolution();
    const s32 line_h = hires ? 16 : 8, margin = hires ? 4 : 2;
    s32 count = 0;
    for_each_person_command(p_person, [&](u16) {
        count++;
        return true;
    });
    if (count == 0)
        return;
    s32 box_x = x, box_y = y, box_w = w, box_h = h;
    // `h` is the largest height. A short list shrinks the box: three commands in high resolution
    // need 3 * 16 + 8 = 56 units.
    if (count * line_h + 2 * margin < box_h)
        box_h = count * line_h + 2 * margin;
    // Must run before the new count is stored, as it compares against the previous one. Once the
    // scroll position reaches the last three lines of that list, it goes back to the top: with 10
    // commands this happens from 7 skipped lines on.
    if ((word_1DC7A0 >> 2) >= word_1DC7A2 - 3)
        word_1DC7A0 = 0;
    word_1DC7A2 = (s16)count;

    const u16 saved_flags = lqDisplay.DrawFlags;
    // Only the box fill uses this mode. The old flags are put back at once, or the outline and
    // text would be drawn with it as well.
    lqDisplay.DrawFlags = DRAW_TRANS1;
    thing_debug_draw.box(box_x, box_y, box_w, box_h, col_box);
    lqDisplay.DrawFlags = saved_flags;
    draw_unkn_func_07((s16)box_x, (s16)box_y, (s16)box_w, (s16)box_h, col_hlight);
    // From here on the box is kept in doubled coordinates, which the pointer routines and the
    // mouse comparison below expect. Each direct draw halves them again.
    if (!hires)
        box_x *= 2, box_y *= 2, box_w *= 2, box_h *= 2;

    const s32 skip = word_1DC7A0 >> 2;
    s32 line_y = box_y + margin - (word_1DC7A0 & 3) * 4;
    s32 index = 0;
    char text[128];
    for_each_person_command(p_person, [&](u16 cmd) {
        if (index++ < skip)
            return true;
        if (line_y + 27 >= box_y + box_h)
            return false;
        // A command without text takes no line of the box, although it is included in `count` and
        // in the skipped lines.
        if (!person_command_to_text(text, sizeof(text), cmd, 0))
            return true;
        // While the list is scrolled by part of a line, the first line may start at or above the
        // top edge. It is then left out but still takes its step, so the lines below stay in
        // place.
        if (line_y > box_y) {
            const s32 bar_x = box_x + margin, bar_y = line_y - 2;
            const s32 bar_w = box_w - 2 * margin, bar_h = line_h - 1;
            auto bar = [&](u8 colour) {
                if (hires)
                    thing_debug_draw.box(bar_x, bar_y, bar_w, bar_h, colour);
                else
                    thing_debug_draw.box(bar_x / 2, bar_y / 2, bar_w / 2, bar_h / 2, colour);
            };
            if (thing_debug_draw.mouse_over(box_x + 8, line_y, box_x + box_w + 8, line_y + line_h - 1))
                bar(col_hlight);
            // Drawn after the mouse bar and before the text, so the current command keeps its own
            // colour even under the mouse and its text stays readable.
            if (cmd == (u16)person_current_command(p_person))
                bar(colour_lookup[3]);
            person_command_dbg_point_to_target((s16)(box_x + 2 * margin - 20), (s16)(line_y + 5), cmd, p_person);
            s32 tx = box_x + 2 * margin, ty = line_y;
            if (!hires)
                tx /= 2, ty /= 2;
            thing_debug_draw.text((s16)tx, (s16)ty, text, col_text);
        }
        line_y += line_h;
        return true;
    });

    s32 mouse_y = lqDisplay.MouseY;
    if (!hires)
        mouse_y *= 2;
    // The list scrolls by a quarter line per call while the mouse is more than 20 units above the
    // box or more than 10 below it.
    if (mouse_y < box_y - 20) {
        if (word_1DC7A0 > 0)
            word_1DC7A0--;
    } else if (mouse_y > box_y + box_h + 10) {
        // Stops once the rest of the list fills the box. With 20 commands and a height of 150, 150
        // / 16 is 9, so scrolling ends at 11 skipped lines.
        if ((word_1DC7A0 >> 2) < count - box_h / 16)
            word_1DC7A0++;
    }
}

// --- The panel -----------------------------------------------------------------------

namespace {

// A text line under construction and the place where it will appear. Pieces are appended at `pos`;
// `put` draws the line, moves down by LINE_STEP and empties the buffer for the next one.
struct PanelLines {
    s32 x, y;
    char buf[160];
    u32 pos;
    void start() { buf[0] = '\0', pos = 0; }
    void put(u8 entry)
    {
        draw_screen_text(x, y, buf, entry);
        y += LINE_STEP;
        start();
    }
};

void mod_level_line(PanelLines *p_ln, const Thing *p_thing)
{
    // The levels of all five body parts are packed into one 16-bit word. It is copied to a local
    // because the level functions take a pointer to it.
    u16 umod = rd_u16(p_thing, 112);
    snprint_append(p_ln->buf, sizeof(p_ln->buf), &p_ln->pos, "b %d l %d a %d br %d sk %d",
        cybmod_chest_level(&umod), cybmod_legs_level(&umod), cybmod_arms_level(&umod),
        cybmod_brain_level(&umod), cybmod_skin_level(&umod));
}

void panel_thing_lines(PanelLines *ln, Thing *p_thing, s16 tng)
{
    char *b = ln->buf;
    const u32 n = sizeof(ln->buf);
    u32 *pos = &ln->pos;
    const TqBool person = p_thing->Type == TT_PERSON, vehicle = p_thing->Type == TT_VEHICLE;
    const TqBool mgun = is_mounted_gun(p_thing), building = p_thing->Type == TT_BUILDING && !mgun;
    // Read through the person part of the union for every kind of thing, so the values suit
    // another kind only where its own fields share these places.
    const s16 group = p_thing->U.UPerson.Group, egroup = p_thing->U.UPerson.EffectiveGroup;

    ln->start();
    snprint_append(b, n, pos, "State %d.%d ", p_thing->State, p_thing->SubState);
    if (person) {
        char st[64];
        snprint_person_state(st, sizeof(st), p_thing);
        snprint_append(b, n, pos, "%s Mood %d G %d comcur %x EG %d th %d am %d", st, rd_s16(p_thing, 114), group,
            (u16)p_thing->U.UPerson.ComCur, egroup, p_thing->SelfIndex, rd_u8(p_thing, 108));
    } else if (vehicle) {
        char st[64];
        snprint_vehicle_state(st, sizeof(st), p_thing);
        snprint_append(b, n, pos, "%s Pasng %d G %d comcur %x EG %d th %d wb %d", st,
            (int)veh_passenger_count(p_thing), group, rd_u16(p_thing, 128), egroup, p_thing->SelfIndex,
            (int)rd_s32(p_thing, 152));
    } else if (mgun) {
        snprint_append(b, n, pos, " G %d EG %d th %d", group, egroup, p_thing->SelfIndex);
    } else if (building) {
        snprint_append(b, n, pos, " Mood %d G %d comcur %x EG %d th %d", rd_s16(p_thing, 108), group,
            rd_u16(p_thing, 106), egroup, p_thing->SelfIndex);
    } else {
        snprint_append(b, n, pos, " th %d", p_thing->SelfIndex);
    }
    ln->put(1);

    if (person)
        snprint_append(b, n, pos, "F  %08x Spd %d OF %d He %d/%d Se %d/%d SF %d F %d", p_thing->Flag, p_thing->Speed,
            rd_s16(p_thing, 110), p_thing->Health, rd_u16(p_thing, 126), rd_s16(p_thing, 130), rd_s16(p_thing, 144),
            p_thing->StartFrame, p_thing->Frame);
    else if (vehicle)
        snprint_append(b, n, pos, "F  %08x Spd %d OF %d He %d/%d Armr %d SF %d F %d", p_thing->Flag, p_thing->Speed,
            rd_s16(p_thing, 122), p_thing->Health, rd_s16(p_thing, 134), rd_u8(p_thing, 160), p_thing->StartFrame,
            p_thing->Frame);
    else if (mgun)
        snprint_append(b, n, pos, "F  %08x Spd %d Obj %d He %d/%d ObN %d ShTn %d SF %d F %d", p_thing->Flag,
            p_thing->Speed, rd_s16(p_thing, 82), p_thing->Health, rd_s16(p_thing, 134), rd_s16(p_thing, 90),
            rd_u8(p_thing, 87), p_thing->StartFrame, p_thing->Frame);
    else if (building)
        snprint_append(b, n, pos, "F  %08x Spd %d Obj %d He %d ToD %d Off %d,%d SF %d F %d", p_thing->Flag,
            p_thing->Speed, rd_s16(p_thing, 82), p_thing->Health, rd_u8(p_thing, 89), rd_u8(p_thing, 90),
            rd_u8(p_thing, 91), p_thing->StartFrame, p_thing->Frame);
    else
        snprint_append(b, n, pos, "F  %08x Spd %d He %d SF %d F %d", p_thing->Flag, p_thing->Speed, p_thing->Health,
            p_thing->StartFrame, p_thing->Frame);
    ln->put(1);

    snprint_append(b, n, pos, "F2 %08x", p_thing->Flag2);
    if (person || vehicle) {
        s32 path_count = 0;
        const s16 path = p_thing->U.UPerson.PathIndex;
        // Waypoints still ahead in the first route record only: 12 waypoints with an offset of 5
        // show as 7. Without a valid route the count stays 0.
        if (path > 0 && path < MY_PATHS_COUNT)
            path_count = my_paths[path].WayPointCount - p_thing->PathOffset;
        if (person)
            snprint_append(b, n, pos, " F3 %x cw %d wc %x WE %d wti %d wt %d PC %d", rd_u8(p_thing, 128),
                rd_u8(p_thing, 153), (u32)rd_s32(p_thing, 164), rd_s16(p_thing, 150), rd_s16(p_thing, 140),
                rd_s16(p_thing, 88), (int)path_count);
        else
            snprint_append(b, n, pos, " mi %d TN %d poww %x wt %d PC %d", rd_u16(p_thing, 84), rd_s16(p_thing, 96),
                rd_u8(p_thing, 161), rd_s16(p_thing, 88), (int)path_count);
        const s16 turret = rd_s16(p_thing, 148);
        // The word at this offset is taken as a mounted gun's index for tanks only, and is checked
        // against the pool before use.
        if (vehicle && p_thing->SubType == SubTT_VEH_TANK && turret > 0 && turret < THINGS_LIMIT) {
            const Thing *p_turret = thing_at(turret);
            snprint_append(b, n, pos, " MGun %d F %08x SF %d F %d ang %d sht %d", turret, p_turret->Flag,
                p_turret->StartFrame, p_turret->Frame, rd_s16(p_turret, 102), rd_u8(p_turret, 87));
        }
    }
    ln->put(1);

    // The target is shown as the thing index it holds.
    const s32 line4_y = ln->y;
    snprint_append(b, n, pos, "Targ2 %d", rd_s16(p_thing, 142));
    draw_screen_text(ln->x, ln->y, b, 1);
    ln->start();
    snprint_append(b, n, pos, "pTarg %d", (int)p_thing->PTarget);
    // Three texts share one line at fixed offsets. They are drawn directly, since `put` would move
    // down after each, and y is advanced once when all three are done.
    draw_screen_text(ln->x + 45, ln->y, b, 1);
    ln->start();
    snprint_append(b, n, pos, "gotoTI %d", p_thing->GotoThingIndex);
    draw_screen_text(ln->x + 110, ln->y, b, 1);
    ln->start();
    ln->y += LINE_STEP;

    struct FlagMark {
        u32 bit;
        s16 dx;
        const char *text;
        u8 entry;
    };
    // Every mark has its own x offset, so it appears in the same column whichever other flags are
    // set.
    static constexpr FlagMark marks[] = {
        {0x40000, 0, "Da", 1}, {0x10000, 20, "Re", 1}, {0x20000, 40, "Si", 1}, {0x2, 60, "De", 1},
        {0x400, 80, "Ch", 1}, {0x40, 100, "CI", 1}, {0x20000000, 120, "SAP", 1}, {0x200, 160, "Sta", 2},
        {0x800, 230, "TRIG", 1},
    };
    for (const FlagMark &m : marks)
        if (p_thing->Flag & m.bit)
            draw_screen_text(ln->x + m.dx, ln->y, m.text, m.entry);
    ln->y += LINE_STEP;

    mod_level_line(ln, p_thing);
    ln->put(1);
    snprint_append(b, n, pos, "T1 %d T2 %d ct %d RT %d BC %d", p_thing->Timer1, rd_s16(p_thing, 104),
        rd_s16(p_thing, 102), rd_u8(p_thing, 125), rd_u8(p_thing, 93));
    ln->put(1);

    // The route records, half a line lower.
    s32 py = ln->y + LINE_STEP / 2;
    s16 rec = p_thing->U.UPerson.PathIndex;
    // Follows the chain of route records, one line each, showing the first waypoint in whole map
    // units. The count ends the loop if the chain runs in a circle.
    for (u32 k = 0; rec > 0 && rec < MY_PATHS_COUNT && k < MY_PATHS_COUNT; k++) {
        const MyPath *p_path = &my_paths[rec];
        char line[64];
        std::snprintf(line, sizeof(line), " n %d  f %d  x %d z %d", rec, p_path->WayPointCount, p_path->X[0] >> 8,
            p_path->Z[0] >> 8);
        // The same text is drawn twice, first 2 units to the right in entry 0, then in entry 1 on
        // top, which gives it a shadow.
        draw_screen_text(ln->x + 2, py, line, 0);
        draw_screen_text(ln->x, py, line, 1);
        py += LINE_STEP;
        rec = p_path->Next;
    }

    unused_func_203((s16)ln->x, (s16)line4_y, rd_s16(p_thing, 142), 2);
    unused_func_203((s16)(ln->x + 110), (s16)line4_y, p_thing->GotoThingIndex, 3);
    const s32 ptarget = (s32)p_thing->PTarget;
    s32 x, z, tx = 0, tz = 0;
    EighthHeight y, ty;
    thing_map_point(p_thing->SelfIndex, &x, &y, &z);
    if (ptarget > 0 && ptarget < THINGS_LIMIT)
        thing_map_point((s16)ptarget, &tx, &ty, &tz);
    thing_debug_draw.line_3d(x, y, z, tx, ty, tz, colour_lookup[4]);
    thing_debug_draw.route(p_thing, 0);
    (void)tng;
}

void panel_title(s32 x, s32 y, const Thing *p_thing)
{
    char text[128];
    const char *tname = thing_type_name(p_thing->Type, p_thing->SubType);
    if (p_thing->Type == TT_VEHICLE) {
        const s16 pass = p_thing->U.UVehicle.PassengerHead;
        // A positive passenger index names a thing and a negative one a simple thing. The last
        // distance is read from the full record only, so the second form leaves it out.
        if (pass > 0 && pass < THINGS_LIMIT) {
            const Thing *p_pass = thing_at(pass);
            std::snprintf(text, sizeof(text), "%s: passenger %s offs %d lastdist %d", tname,
                thing_type_name(p_pass->Type, p_pass->SubType), pass, rd_s16(p_pass, 100));
        } else if (pass < 0 && pass >= -STHINGS_LIMIT) {
            const SimpleThing *p_pass = sthing_at(pass);
            std::snprintf(text, sizeof(text), "%s: passenger %s offs %d", tname,
                thing_type_name(p_pass->Type, p_pass->SubType), pass);
        } else {
            std::snprintf(text, sizeof(text), "%s: empty", tname);
        }
        draw_screen_text(x, y, text, 2);
    } else if (p_thing->Type == TT_PERSON) {
        std::snprintf(text, sizeof(text), "%s: lastdist %d VX,VZ (%d,%d)", tname, rd_s16(p_thing, 100),
            (int)p_thing->VX, (int)p_thing->VZ);
        draw_screen_text(x, y, text, 3);
    } else {
        draw_screen_text(x, y, tname, 7);
    }
}

}  // namespace

// Runs the thing overlay for one frame: finds the thing nearest the mouse, lets the lock replace
// it, then draws the command list and the panel. The search draws its own pointer, so that appears
// even when a lock is held or the panel is hidden.
void things_debug_hud()
{
    s16 mx, my, mz;
    map_coords_limit(&mx, &my, &mz, mouse_map_x, 0, mouse_map_z);
    s16 tng = select_thing_for_debug(mx, AltHeight(my), mz, -1);
    // W locks the thing under the mouse and Shift with W releases it. Each press is cleared once
    // handled, so it acts only once.
    if (is_key_pressed(KC_W, KMod_SHIFT)) {
        clear_key_pressed(KC_W);
        dword_1DC7A4 = 0;
    }
    if (is_key_pressed(KC_W, KMod_NONE)) {
        clear_key_pressed(KC_W);
        if (tng > 0)
            dword_1DC7A4 = tng;
    }
    if (dword_1DC7A4 != 0) {
        // The lock is checked on every call and dropped when its index is no longer valid; the
        // thing under the mouse is used again from that call on.
        if (thing_index_is_valid((s16)dword_1DC7A4))
            tng = (s16)dword_1DC7A4;
        else
            dword_1DC7A4 = 0;
    }
    // Holding Shift alone hides the panel. The test has to stay below the key handling, or Shift
    // with W could never release the lock.
    if (lqShift == KMod_SHIFT || tng == 0)
        return;

    const TqBool hires = high_resolution();
    const s32 s = pop1_sprites_scale;
    const s32 box_w = hires ? 250 : 125, box_h = hires ? 150 : 75;
    const s32 box_x = lqDisplay.GraphicsScreenWidth - box_w - 32 * s, box_y = 68 * s;
    PanelLines ln{16 * s, 30 * s, {}, 0};
    ln.start();
    if (tng > 0) {
        Thing *p_thing = thing_at(tng);
        p_track_thing = p_track2_thing = p_thing;
        const EighthHeight ground = fine_to_eighths(alt_at_point(mx, mz));
        func_6fe80(mx, ground, mz, p_thing->X >> 8, thing_map_height(p_thing), p_thing->Z >> 8, colour_lookup[1]);
        // For a vehicle the script listed is that of its first passenger, provided the passenger
        // is a full thing. Other kinds have no list.
        s16 listed = 0;
        if (p_thing->Type == TT_PERSON)
            listed = tng;
        else if (p_thing->Type == TT_VEHICLE && p_thing->U.UVehicle.PassengerHead > 0)
            listed = p_thing->U.UVehicle.PassengerHead;
        if (listed > 0)
            person_commands_debug_hud((s16)box_x, (s16)box_y, (s16)box_w, (s16)box_h, listed, colour_lookup[1],
                colour_lookup[2], colour_lookup[4]);
        // The command list above is shown in any case, while the text panel and title need
        // execute_commands.
        if (execute_commands) {
            panel_thing_lines(&ln, p_thing, tng);
            panel_title(box_x + 8 * s, box_y - 15, p_thing);
        }
        return;
    }
    if (!execute_commands)
        return;
    // Only a negative index gets this far, so the thing is a simple one with a smaller record and
    // fewer lines.
    const SimpleThing *p_sthing = sthing_at(tng);
    snprint_append(ln.buf, sizeof(ln.buf), &ln.pos, "State %d  th %d", p_sthing->State, p_sthing->SelfIndex);
    ln.put(1);
    snprint_append(ln.buf, sizeof(ln.buf), &ln.pos, "F  %08x SF %d F %d", p_sthing->Flag, p_sthing->StartFrame,
        p_sthing->Frame);
    ln.put(1);
    draw_screen_text(box_x + 8 * s, box_y - 15, thing_type_name(p_sthing->Type, p_sthing->SubType), 7);
}

// --- Route search bars -----------------------------------------------------------------

void count_fnavs(s32 kind)
{
    if (kind == 0) {
        // Marks beyond the array are counted but not stored. The counter stops at 0xFFFF, because
        // wrapping to 0 would overwrite the first entries.
        if (word_1DC898 < DEBUG_FNAV_MARKS)
            byte_1DC89C[word_1DC898] = 0;
        if (word_1DC898 < 0xFFFF)
            word_1DC898++;
        return;
    }
    if (ingame.Flags & GamF_NavDisplay) {
        // Sizes are in half steps of k, multiplied before the division so that an odd k loses as
        // little as possible. With a scale of 1, k is 2: bars are 23 by 3, the first 29 above the
        // bottom edge and the next 35.
        const s32 k = pop1_sprites_scale + 1;
        const u32 shown = (word_1DC898 < DEBUG_FNAV_MARKS) ? word_1DC898 : (u32)DEBUG_FNAV_MARKS;
        for (u32 i = 0; i < shown; i++)
            thing_debug_draw.box(lqDisplay.GraphicsScreenWidth - 29 * k / 2,
                lqDisplay.GraphicsScreenHeight - (6 * (s32)i + 29) * k / 2, 23 * k / 2, 3 * k / 2,
                colour_lookup[byte_1DC89C[i] ? 3 : 2]);
    }
    // Reset even when the display is off, otherwise the first picture after switching it on would
    // show the marks of many turns.
    word_1DC898 = 0;
}

// Called with false for each request to count, and with true to draw the bars and clear both
// counters.
void navi_onscreen_debug(TqBool a1)
{
    if (!a1) {
        if (word_1DC8CE < 0xFFFF)
            word_1DC8CE++;
        return;
    }
    if (ingame.Flags & GamF_NavDisplay) {
        const s32 k = pop1_sprites_scale + 1;
        // Bars above the top of the screen are not drawn.
        const u32 shown = (u32)(lqDisplay.GraphicsScreenHeight / (3 * k) + 1);
        // With a scale of 1 and 480 lines, k is 2 and at most 81 bars are drawn. The first starts
        // at 450 and the next at 444, each 25 by 5.
        for (u32 i = 0; i < word_1DC8CE && i < shown; i++)
            thing_debug_draw.box(lqDisplay.GraphicsScreenWidth - 15 * k,
                lqDisplay.GraphicsScreenHeight - (3 * (s32)i + 15) * k, 25 * k / 2, 5 * k / 2, colour_lookup[4]);
    }
    word_1DC8CE = 0;
    // Has to come after the loop above. At a scale of 1 these bars have the same spacing but lie
    // one pixel inside the wider ones, which would cover them if drawn later.
    count_fnavs(1);
}
