// Objective display: the table of objective texts, the panel's objective
// line, the failure text and the objectives debug overlay.
#include "lvobjdisp.h"

#include <cstdio>

#include "campaign.h"
#include "control.h"
#include "game.h"
#include "hud.h"
#include "lqlog.h"
#include "lvobjctv.h"
#include "memory_table.h"
#include "options.h"
#include "people.h"
#include "renderer.h"
#include "thing.h"
#include "wadfile.h"
#include "scandraw.h"

// Shows mission objectives in two ways: as a line of text handed to the panel, or, when
// byte_1C844F is set, as a debug list with markers for the things and places concerned. A drawing
// pass starts with a draw_objective call that has reset set; each later call handles one objective
// and moves the shared row position and colour counter on. The texts come from one file, read into
// the head of the engine memory block and cut into lines in place, so objective_text holds
// pointers into that block and owns nothing. They must be loaded before lines are shown, and stay
// valid only while that memory is left alone.
const char *objective_text[OBJECTIVE_TEXT_MAX];
s16 draw_objectv_x;
s16 draw_objectv_y;
s32 dword_1C8460;

const ObjectiveDisplayCalls objdisp_calls_default = {
    draw_text,
    draw_objective_point,
    draw_map_flat_circle,
    unkn_draw_transformed_point,
};
// Drawing goes through this changeable copy, so the calls can be swapped and later restored from
// the constant defaults.
ObjectiveDisplayCalls objdisp_calls = objdisp_calls_default;

namespace {

const char *const OBJ_TEXT_FNAME = "textdata/obj.txt";
constexpr s32 GROUP_MEMBERS_GUARD = 1000;

const Objective *shown_objective(u16 objectv)
{
    return used_objective_at(objectv);
}

// Kinds past the table's named rows show as row 0.
const ObjectiveDef &objective_def_row(u16 type)
{
    // The bound is the count of kinds, 29, not the 32 rows of the table, so types 29 to 31 also
    // fall back to row 0.
    return objectv_defs[type >= GAME_OBJ_TYPES_COUNT ? 0 : type];
}

// The mask wraps the counter over eight colours: the ninth objective of a pass, counter 8, gets
// the colour of the first again.
u8 marker_colour() { return colour_lookup[dword_1C8460 & 7]; }

void mark_thing(s16 thing, u8 colour)
{
    objdisp_calls.draw_objective_point(draw_objectv_x - 10, draw_objectv_y, thing, 0, colour);
}

void mark_point(const Objective *p_objectv, u8 colour)
{
    // The circle has a fixed colour; only the point marker takes the objective's own. Radius is
    // scaled by 64, so a stored 5 is drawn as 320.
    objdisp_calls.draw_map_flat_circle(p_objectv->X, objective_point_alt_y(p_objectv), p_objectv->Z,
        p_objectv->Radius * 64, colour_lookup[2]);
    objdisp_calls.unkn_draw_transformed_point(draw_objectv_x - 10, draw_objectv_y, p_objectv->X,
        objective_point_alt_y(p_objectv), p_objectv->Z, colour);
}

// Marks the members of a group for which `wanted` holds.
template <typename Wanted>
void mark_group_members(u16 group, const char *fn, Wanted wanted)
{
    if (group >= PEOPLE_GROUPS_LIMIT)
        return;
    u8 colour = marker_colour();
    // Follows the group's chain through SameGroupNext. The index test ends the walk at 0 or an
    // index outside the things array, and the guard of 1000 stops a chain that links back on
    // itself, which is then logged.
    TqBool whole = walk_thing_list(
        same_type_head[STH_GROUPS_FIRST + group], GROUP_MEMBERS_GUARD,
        [](s16 i) { return i > 0 && i < THINGS_LIMIT; }, [](s16 i) { return things[i].SameGroupNext; },
        [&](s16 tng) {
            if (wanted(thing_at(tng)))
                mark_thing(tng, colour);
            return true;
        });
    if (!whole)
        LqErrorLog("KRVN: %s: Infinite loop in same group things list\n", fn);
}

TqBool member_is_living(const Thing *p_person) { return (p_person->Flag & TngF_Destroyed) == 0; }
TqBool member_is_persuaded(const Thing *p_person) { return (p_person->Flag & TngF_Persuaded) != 0; }

} // namespace

// --- The overlay's group markers.

void draw_objective_group_whole_on_engine_scene(u16 group)
{
    mark_group_members(group, __func__, [](const Thing *) { return true; });
}

void draw_objective_group_non_flag2_on_engine_scene(u16 group)
{
    mark_group_members(group, __func__, member_is_living);
}

void draw_objective_group_non_pers_on_engine_scene(u16 group)
{
    mark_group_members(group, __func__, [](const Thing *p) { return !member_is_persuaded(p); });
}

void draw_objective_group_not_own_by_plyr_on_engine_scene(u16 group, u16 plyr)
{
    // The player's group is that of the agent its first user steers.
    u8 plgroup = 0;
    // If the player number or the controlled thing is out of range, plgroup stays 0 and the
    // comparison below is made against group 0.
    if (plyr < PLAYERS_LIMIT) {
        s16 ctrl = (s16)(players[plyr].ControlledThing[0] & 0xFFFF);
        if (ctrl > 0 && ctrl < THINGS_LIMIT)
            plgroup = thing_at(ctrl)->U.UPerson.Group;
    }
    mark_group_members(group, __func__, [plgroup](const Thing *p) {
        if (!member_is_living(p))
            return false;
        // A living member still counts as outstanding until persuaded; once persuaded, it drops
        // out only if its owner belongs to the player's group.
        if (!member_is_persuaded(p))
            return true;
        s16 owner = p->Owner;
        return !(owner > 0 && owner < THINGS_LIMIT && thing_at(owner)->U.UPerson.Group == plgroup);
    });
}

void draw_objective_group_not_own_by_pers_on_engine_scene(u16 group, s16 person)
{
    mark_group_members(group, __func__, [person](const Thing *p) {
        return member_is_living(p) && !member_is_persuaded(p) && p->Owner != person;
    });
}

void draw_objective_dirctly_on_engine_scene(u16 objectv)
{
    const Objective *p_objectv = shown_objective(objectv);
    if (p_objectv == nullptr)
        return;
    u8 colour = marker_colour();
    // Thing is one field with two readings: a group number for the group kinds, a thing index for
    // the others.
    u16 group = (u16)p_objectv->Thing;
    switch (p_objectv->Type) {
    case GAME_OBJ_P_DEAD:
    case GAME_OBJ_PERSUADE_P:
    case GAME_OBJ_GET_ITEM:
    case GAME_OBJ_DESTROY_OBJECT:
    case GAME_OBJ_DESTROY_V:
        mark_thing(p_objectv->Thing, colour);
        break;
    case GAME_OBJ_ALL_G_DEAD:
    case GAME_OBJ_MEM_G_DEAD:
    case GAME_OBJ_PROTECT_G:
        draw_objective_group_non_flag2_on_engine_scene(group);
        break;
    case GAME_OBJ_MEM_G_NEAR:
    case GAME_OBJ_MEM_G_ARRIVES:
    case GAME_OBJ_ALL_G_ARRIVES:
        mark_point(p_objectv, colour);
        break;
    case GAME_OBJ_P_ARRIVES:
    case GAME_OBJ_V_ARRIVES:
    case GAME_OBJ_ITEM_ARRIVES:
        mark_thing(p_objectv->Thing, colour);
        mark_point(p_objectv, colour);
        break;
    case GAME_OBJ_PERSUADE_MEM_G:
    case GAME_OBJ_PERSUADE_ALL_G:
        draw_objective_group_non_pers_on_engine_scene(group);
        break;
    case GAME_OBJ_PKILL_MEM_G:
    case GAME_OBJ_PKILL_ALL_G:
        // The player asked about is the local one, not one stored in the objective.
        draw_objective_group_not_own_by_plyr_on_engine_scene(group, local_player_no);
        draw_objectv_y += 8;
        break;
    case GAME_OBJ_P_PERS_G:
        draw_objective_group_not_own_by_pers_on_engine_scene(group, p_objectv->Arg2);
        break;
    case GAME_OBJ_ALL_G_USE_V:
    case GAME_OBJ_MEM_G_USE_V:
        // The roles are swapped for these kinds: Arg2 holds the group and Thing the vehicle. The
        // vehicle marker goes one row lower in the next colour: with the line at 10 it lands at
        // 18, and the next objective starts at 26.
        draw_objective_group_whole_on_engine_scene(p_objectv->Arg2);
        draw_objectv_y += 8;
        mark_thing(p_objectv->Thing, colour_lookup[(dword_1C8460 + 1) & 7]);
        break;
    default:
        break;
    }
}

void draw_objective(u16 objectv, u8 reset)
{
    // The reset call draws nothing and ignores objectv; it only puts the pass back to its first
    // row and colour.
    if (reset != 0) {
        draw_objectv_x = 200;
        draw_objectv_y = 10;
        dword_1C8460 = 0;
        return;
    }
    const Objective *p_objectv = shown_objective(objectv);
    if (p_objectv == nullptr)
        return;
    const ObjectiveDef &def = objective_def_row(p_objectv->Type);
    if (!byte_1C844F) {
        // A line the loaded texts do not have shows the kind's own text.
        const char *text = (p_objectv->TextId != 0) ? objective_text[p_objectv->TextId] : nullptr;
        scrollinfo_text = (text != nullptr) ? text : def.DefText;
    } else {
        s16 tng = p_objectv->Thing;
        // Thing is taken as a group number here whatever the kind; a value outside the group range
        // counts group 0, which keeps the index valid.
        u16 group = (tng >= 0 && tng < PEOPLE_GROUPS_LIMIT) ? (u16)tng : 0;
        char line[80];
        std::snprintf(line, sizeof(line), "[%d] %20s t %d id %d", (int)objv_preds.group_alive_count(group),
            def.Name, (int)tng, (int)p_objectv->UniqueID);
        // The line alternates every four game turns between its own colour and a fixed one, while
        // the markers keep theirs.
        u8 colour = (gameturn & 0x4) ? colour_lookup[dword_1C8460 & 7] : colour_lookup[1];
        objdisp_calls.draw_text(draw_objectv_x, draw_objectv_y, line, colour);
        draw_objective_dirctly_on_engine_scene(objectv);
    }
    draw_objectv_y += 8;
    dword_1C8460++;
}

int screen_objective_text_set_failed()
{
    s16 textid = ingame.FailedObjectiveText;
    // Returns 0 and leaves scrollinfo_text as it was when there is no usable text, so the caller
    // can tell whether the line was set.
    if (textid <= 0 || textid >= OBJECTIVE_TEXT_MAX || objective_text[textid] == nullptr)
        return 0;
    scrollinfo_text = objective_text[textid];
    return 1;
}

// --- The objective texts.

static void clear_objective_text()
{
    for (const char *&p : objective_text)
        p = nullptr;
}

s32 split_objectives_text(u8 *buf, u32 len)
{
    clear_objective_text();
    // Writes one byte past the text, so the buffer must hold at least len + 1 bytes.
    buf[len] = '\0';
    if (len == 0)
        return 0;
    // Lines are numbered from 1; entry 0 stays null, matching the TextId of 0 that means no text.
    s32 n = 1;
    objective_text[n] = (const char *)buf;
    for (u32 i = 0; i < len;) {
        if (buf[i] != '\r' && buf[i] != '\n') {
            i++;
            continue;
        }
        // One line end: a CR or LF, and a CR or LF directly after it.
        buf[i++] = '\0';
        // "a\r\n\r\nb" gives lines "a", "" and "b", but "a\n\nb" gives only "a" and "b", since the
        // second LF is taken as part of the first line end.
        if (i < len && (buf[i] == '\r' || buf[i] == '\n'))
            buf[i++] = '\0';
        // A line end that closes the file starts no further, empty line.
        if (i >= len)
            break;
        if (n + 1 >= OBJECTIVE_TEXT_MAX) {
            LqWarnLog("KRVN: %s: Objective text has more than %d lines, cut after line %d\n", __func__,
                (int)OBJECTIVE_TEXT_MAX - 1, (int)n);
            break;
        }
        objective_text[++n] = (const char *)(buf + i);
    }
    return n;
}

s32 read_objectives_text(u8 *buf)
{
    clear_objective_text();
    // The length first: a text that does not fit is never read over the
    // arrays behind the region.
    u32 full = 0;
    if (load_file_alltext(OBJ_TEXT_FNAME, buf, 0, &full) < 0 || full == 0)
        return 0;
    // Rounds to a multiple of four with room for the terminator: 10 bytes use 12, 11 bytes use 16.
    // The 64-bit sum cannot wrap for a huge length.
    u64 used = ((u64)full + 5) & ~(u64)3;
    // An oversized length is returned with nothing read, for the caller to report; the cap keeps
    // it from turning negative and passing for a failed read.
    if (used > OBJECTIVE_TEXT_BUF_SIZE)
        return (used > 0x7FFFFFFF) ? 0x7FFFFFFF : (s32)used;
    u32 again = 0;
    s32 got = load_file_alltext(OBJ_TEXT_FNAME, buf, full, &again);
    // A short read, or a length that differs from the first call, counts as failure; the table was
    // already cleared, so no stale pointers remain.
    if (got != (s32)full || again != full)
        return 0;
    split_objectives_text(buf, full);
    return (s32)used;
}

int load_objectives_text()
{
    s32 used = (engine_mem_alloc_ptr != nullptr) ? read_objectives_text(engine_mem_alloc_ptr) : 0;
    if (used <= 0) {
        // Needed when there is no engine memory, as the reader, which clears the table itself, is
        // then never called.
        clear_objective_text();
        LqErrorLog("KRVN: %s: Objective text read failed.\n", __func__);
        return -1;
    }
    if (used > OBJECTIVE_TEXT_BUF_SIZE) {
        LqErrorLog("KRVN: %s: Objective text exceeded assigned max size.\n", __func__);
        return -1;
    }
    return 1;
}

// The reader checks against one constant while the block reserves space by the other; if they
// drifted apart, a text could pass the check and overrun its region.
static_assert(OBJECTIVE_TEXT_BUF_SIZE == ENGINE_MEM_OBJ_TEXT_SIZE, "the text region is the engine block's head");
