// The cryo chamber's body view: part pictures in the reserved block below
// the back buffer, the take-off and put-on animations stepped one part at a
// time, the breathing loop, and the mods list beside the figure.
#include "feblokey.h"

#include <cstdio>
#include <cstring>

#include "control.h"
#include "cybmods.h"
#include "dirs.h"
#include "display.h"
#include "embanim.h"
#include "feequip.h"
#include "fechart.h"
#include "fecryo.h"
#include "fetext.h"
#include "game.h"
#include "game_sprts.h"
#include "guiboxes.h"
#include "keyboard.h"
#include "lqdraw.h"
#include "lqfile.h"
#include "lqflic.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "lqscreen.h"
#include "lqsprite.h"
#include "menus.h"
#include "mydraw.h"
#include "purpldrwlst.h"

// Draws the selected agent's figure and steps its animations one frame per call. show_cryo_blokey
// puts up the background on its first call, and later calls run draw_blokey_body_mods and the
// names list. Levels wanted (flic_mods) are set against levels shown (old_flic_mods), with the
// bits in mod_draw_states telling which parts still have to come off or go on. When nothing is
// left to step, init_next_blokey_flic asks cryo_cyborg_mods_anim_get_stage for the next move and
// opens its animation. Pictures go through one shared block whose buffers overlap, so the order of
// clearing, loading and drawing matters.
u8 flic_mods[BLOKEY_PARTS];
// Levels the figure is showing or moving to: zeroed when a part's take-off starts, set to the
// wanted level when its put-on starts. A mismatch with flic_mods at the end of a put-on means the
// mods changed meanwhile.
u8 old_flic_mods[BLOKEY_PARTS];
// Per part, a change runs CHANGE and PRESENT, then TAKE_OFF until the part is gone, then CHANGE
// alone, then PUT_ON, and ends with PRESENT alone.
u8 mod_draw_states[BLOKEY_PARTS];
u8 current_drawing_mod;
// The state wanted next. It is taken over at the start of the following draw_blokey_body_mods
// call, which first repairs the part buffers the old state had overwritten.
u8 new_current_drawing_mod;
// Counts breathing frames only, to time the two breath samples; it does not choose the picture.
u8 current_frame;
// Set while the completion sample plays before breathing starts, so that the sample is started
// once and not on each call.
u8 blokey_start_latch;

namespace {

// These two bits are kept in the box's own Flags: the first says the background has been put up,
// the second that the animations have been skipped already.
constexpr u16 BLOKEY_STATIC_DRAWN = 0x8000;
constexpr u16 BLOKEY_SKIPPED = 0x0100;
constexpr s32 BLOKEY_ORIGIN_DX = 63;
constexpr s32 BLOKEY_ORIGIN_DY = 1;
constexpr u8 BLOKEY_NAMES_COLOUR = 247;
constexpr u16 BLOKEY_SKIN_ICON_FIRST = 163;
constexpr u16 GSTR_BLOKEY_CAPTION_FIRST = 70;
// Groups of the names list's entries: brain, arms, chest, skin, legs.
constexpr u8 names_entry_group[BLOKEY_NAMES_ENTRIES] = {MODGRP_BRAIN, MODGRP_ARMS, MODGRP_CHEST, MODGRP_SKIN,
    MODGRP_LEGS};
// The skin is listed among the mods but has no part buffer and no animation, so it is handled
// apart from the four body parts.
constexpr u8 BLOKEY_NAMES_SKIN_ENTRY = 3;
// The order in which parts are taken off.
constexpr u8 take_off_order[BLOKEY_PARTS] = {BLOKEY_BRAIN, BLOKEY_ARMS, BLOKEY_LEGS, BLOKEY_CHEST};

// Parts lie one after another: chest at 0, brain at 96 * 197 = 18912, arms at 18912 + 2400 =
// 21312, legs at 21312 + 20720 = 42032. The breathing and background buffers start at 0 and so
// overwrite parts.
constexpr u32 blokey_buf_offset(u32 n)
{
    u32 off = 0;
    if (n >= BLOKEY_PARTS)
        return 0;
    for (u32 i = 0; i < n; i++)
        off += blokey_buf_size(i);
    return off;
}

// Set by show_cryo_blokey on each call and kept here because the queued drawers take no arguments.
s32 origin_x, origin_y;
// The agent of the previous call, compared in show_cryo_blokey to allow a new skip once the
// selection changes.
s8 blokey_last_agent = SELAGENT_NONE;

// --- The real calls: the embedded animation slots and the files.

void real_set_file(u8 anislot, u8 part, u8 kind) { embanim_set_cyborg_part_file(anislot, part, kind); }
TqBool real_open(u8 anislot) { return embanim_reinit(anislot) != nullptr; }

const u8 *real_frame(u8 anislot, s32 *p_w, s32 *p_h, s32 *p_pitch)
{
    // The modulo keeps the player index inside the array whatever the slot table holds.
    const TqAnimation *p_anim = &animations[anim_slots[anislot] % EMBANIM_PLAYERS_COUNT];
    const u8 *buf = embanim_type_get_output_buffer(anislot);
    const u32 room = embanim_type_get_output_buffer_size(anislot);
    const s32 w = p_anim->Header.Width, h = p_anim->Header.Height;
    const s32 pitch = p_anim->Scanline != 0 ? p_anim->Scanline : w;
    // The last row needs only its w pixels, not a full pitch, so the check is pitch * (h - 1) + w
    // against the buffer size. A frame that fails it is reported as none, and the caller then
    // blanks the part.
    if (buf == nullptr || w <= 0 || h <= 0 || pitch < w || (u64)pitch * (u64)(h - 1) + (u64)w > room)
        return nullptr;
    *p_w = w;
    *p_h = h;
    *p_pitch = pitch;
    return buf;
}

// The returned pointer is into the shared animation scratch, so the bytes must be copied out
// before the next picture is loaded. Longer files are cut to the scratch's size.
s32 real_load_picture(const char *fname, const u8 **pp_data)
{
    u8 *buf = embanim_type_get_output_buffer(AniSl_UNUSED_PAGE4_LOW);
    const u32 room = embanim_type_get_output_buffer_size(AniSl_UNUSED_PAGE4_LOW);
    if (buf == nullptr || room == 0)
        return -1;
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID)
        return -1;
    s32 len = LqFileLengthHandle(fh);
    if (len < 0)
        len = 0;
    if ((u32)len > room) {
        LqWarnLog("KRVN: %s: Part picture `%s` of %ld bytes; only %lu read.\n", __func__, fname, (long)len,
            (unsigned long)room);
        len = (s32)room;
    }
    const s32 got = LqFileRead(fh, buf, (u32)len);
    LqFileClose(fh);
    *pp_data = buf;
    return got < 0 ? -1 : got;
}

Player *local_player() { return &players[local_player_no % PLAYERS_LIMIT]; }

TqBool agent_selected() { return selected_agent >= 0 && selected_agent <= SELAGENT_ALL; }

// Turns one agent's packed mods into the array order of BlokeyPart. The skin is left out, as it
// has no entry there.
void levels_of_mods(const u16 *p_umod, u8 *levels)
{
    levels[BLOKEY_CHEST] = cybmod_chest_level(p_umod);
    levels[BLOKEY_BRAIN] = cybmod_brain_level(p_umod);
    levels[BLOKEY_ARMS] = cybmod_arms_level(p_umod);
    levels[BLOKEY_LEGS] = cybmod_legs_level(p_umod);
}

// The screen at the figure's origin plus (x, y): w x h pixels of a buffer
// with rows of `pitch` bytes, through the special blits: colour 0 left out,
// or remapped through the front end's extra ghost table (table[256 * figure
// + screen]). The graphics window is narrowed to the rectangle's part on the
// screen for the blits and put back after; each buffer row is one blit, as
// the rows are padded past the rectangle's width.
void blit_to_screen(const u8 *src, s32 pitch, s32 x, s32 y, s32 w, s32 h, TqBool remap)
{
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    if (lqDisplay.WScreen == nullptr || src == nullptr)
        return;
    x += origin_x + lqDisplay.GraphicsWindowX;
    y += origin_y + lqDisplay.GraphicsWindowY;
    // Clips to the screen. With x = -5 and w = 93 the rectangle becomes columns 0 to 87, and each
    // source row is read from its sixth byte on.
    const s32 x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const s32 x1 = x + w > sw ? sw : x + w, y1 = y + h > sh ? sh : y + h;
    if (x1 <= x0 || y1 <= y0)
        return;
    TqGraphicsWindow saved;
    LqScreenStoreGraphicsWindow(&saved);
    const u16 flags = lqDisplay.DrawFlags;
    // The window has to be set before the loop, because GraphicsWindowPtr is then the address of
    // the first visible pixel and the rows are counted from it.
    LqScreenSetGraphicsWindow((u32)x0, (u32)y0, (u32)(x1 - x0), (u32)(y1 - y0));
    lqDisplay.DrawFlags = remap ? DRAW_TRANS2 : 0;
    for (s32 r = 0; r < y1 - y0; r++) {
        const u8 *s = src + (size_t)(r + y0 - y) * (size_t)pitch + (size_t)(x0 - x);
        u8 *d = lqDisplay.GraphicsWindowPtr + (size_t)r * (size_t)sw;
        if (remap)
            ApScreenCopyRemap(s, d, 1, fe_extra_ghost_table);
        else
            ApScreenCopyColorKey(s, d, 1, 0);
    }
    lqDisplay.DrawFlags = flags;
    LqScreenLoadGraphicsWindow(&saved);
}

void blit_buffer(u8 n, TqBool remap)
{
    const BlokeyRect &r = equip_blokey_rect[n];
    // The row pitch is the width rounded up to four bytes, as the buffers are laid out: the
    // brain's 47 pixels take 48 bytes a row.
    blit_to_screen(cryo_cyborg_part_buf_ptr(n), (s32)raw_file_scanline((u32)r.W), r.X, r.Y, r.W, r.H, remap);
}

// Copies the figure's area from the screen to the back buffer row by row, clipped to the screen.
// No rectangle offset is added, which suits the background since its rectangle starts at 0, 0.
void copy_figure_to_back_buffer(s32 w, s32 h)
{
    const s32 sw = lqDisplay.GraphicsScreenWidth, sh = lqDisplay.GraphicsScreenHeight;
    if (back_buffer == nullptr || lqDisplay.WScreen == nullptr)
        return;
    const s32 x = origin_x + lqDisplay.GraphicsWindowX, y = origin_y + lqDisplay.GraphicsWindowY;
    for (s32 r = 0; r < h; r++) {
        const s32 sy = y + r;
        if (sy < 0 || sy >= sh)
            continue;
        const s32 x0 = x < 0 ? 0 : x, x1 = x + w > sw ? sw : x + w;
        if (x1 > x0)
            std::memcpy(back_buffer + (size_t)sy * sw + x0, lqDisplay.WScreen + (size_t)sy * sw + x0, (size_t)(x1 - x0));
    }
}

void queue_box_copy(ScreenBox *box) { copy_box_purple_list(box->X, box->Y, box->Width, box->Height); }

TqBool part_has_level(u8 part) { return flic_mods[part] != 0; }

} // namespace

const BlokeyAnimApi blokey_anim_default = {real_set_file, real_open, embanim_do_next_frame, embanim_do_prev_frame,
    embanim_clear_output_buffer, real_frame, real_load_picture};
// The working table, which can be replaced; blokey_anim_default stays unchanged so that the real
// calls can be put back.
BlokeyAnimApi blokey_anim = blokey_anim_default;

// --- Levels and states.

void update_flic_mods(u8 *levels)
{
    // Without a selected agent, or with the whole team selected and no agents in it, all levels
    // stay 0 and no part is shown.
    std::memset(levels, 0, BLOKEY_PARTS);
    if (selected_agent >= 0 && selected_agent < SELAGENT_ALL) {
        levels_of_mods(&cryo_agents.Mods[selected_agent], levels);
    } else if (selected_agent == SELAGENT_ALL && equip_team_agents() > 0) {
        // The weakest of the team agents there are.
        std::memset(levels, 3, BLOKEY_PARTS);
        // Each part takes its own minimum: agents with chest 2, legs 1 and chest 1, legs 3 give
        // chest 1, legs 1. Starting from 3 also caps the team's levels at 3.
        for (s32 a = 0; a < equip_team_agents(); a++) {
            u8 l[BLOKEY_PARTS];
            levels_of_mods(&cryo_agents.Mods[a], l);
            for (s32 p = 0; p < BLOKEY_PARTS; p++)
                if (l[p] < levels[p])
                    levels[p] = l[p];
        }
    }
}

// Only adds the change bit, so the present bit and any running animation's bit survive and the
// part is taken off before it is put on again.
void set_mod_draw_states_flag08()
{
    for (s32 p = 0; p < BLOKEY_PARTS; p++)
        if (old_flic_mods[p] != flic_mods[p])
            mod_draw_states[p] |= MDS_CHANGE;
}

// Overwrites the whole state: no part counts as present and no animation as running, so each part
// with a level is put on from nothing.
void reset_mod_draw_states_flag08()
{
    for (s32 p = 0; p < BLOKEY_PARTS; p++)
        mod_draw_states[p] = flic_mods[p] != 0 ? MDS_CHANGE : 0;
}

void reset_mod_draw_states() { reset_mod_draw_states_flag08(); }

void clear_mod_draw_states() { std::memset(mod_draw_states, 0, sizeof(mod_draw_states)); }

// For the whole team the level is given only if all agents have the same one; a mixed team yields
// 0. This differs from the body parts, which show the weakest level, and it reads the player's
// AgentMods rather than cryo_agents.
u8 cryo_blokey_skin_level()
{
    const Player *p_player = local_player();
    if (selected_agent >= 0 && selected_agent < SELAGENT_ALL)
        return cybmod_skin_level(&p_player->AgentMods[selected_agent]);
    if (selected_agent != SELAGENT_ALL || equip_team_agents() == 0)
        return 0;
    const u8 first = cybmod_skin_level(&p_player->AgentMods[0]);
    for (s32 a = 1; a < equip_team_agents(); a++)
        if (cybmod_skin_level(&p_player->AgentMods[a]) != first)
            return 0;
    return first;
}

// Entries follow the names list (brain, arms, chest, skin, legs), not BlokeyPart, and must stay in
// step with names_entry_group.
u8 cryo_blokey_mod_level(u8 entry)
{
    switch (entry) {
    case 0:
        return flic_mods[BLOKEY_BRAIN];
    case 1:
        return flic_mods[BLOKEY_ARMS];
    case 2:
        return flic_mods[BLOKEY_CHEST];
    case 3:
        return cryo_blokey_skin_level();
    case 4:
        return flic_mods[BLOKEY_LEGS];
    default:
        LqErrorLog("KRVN: %s: Requested blokey level for wrong part=%d\n", __func__, (int)entry);
        return 0;
    }
}

u8 cryo_ordpart_to_mod_type(u8 entry, u8 level)
{
    if (entry >= BLOKEY_NAMES_ENTRIES)
        return 0;
    return cybmod_type(names_entry_group[entry], level);
}

// Marks the part a mod belongs to and reads the wanted levels anew. Returns 0 with nothing changed
// for a mod of another group, such as skin. The part is marked even if its level stays the same,
// so it is then animated again.
u8 mod_draw_update_on_change(u8 mod)
{
    u8 part;
    switch (cybmod_group_type(mod)) {
    case MODGRP_LEGS:
        part = BLOKEY_LEGS;
        break;
    case MODGRP_ARMS:
        part = BLOKEY_ARMS;
        break;
    case MODGRP_CHEST:
        part = BLOKEY_CHEST;
        break;
    case MODGRP_BRAIN:
        part = BLOKEY_BRAIN;
        break;
    default:
        return 0;
    }
    mod_draw_states[part] |= MDS_CHANGE;
    update_flic_mods(flic_mods);
    return 1;
}

// --- The part buffers.

u32 cryo_cyborg_part_buf_max_size()
{
    // The parts laid end to end need 60944 bytes and the background 140 * 295 = 41300, so the
    // parts decide.
    const u32 parts = blokey_parts_size(), bk = blokey_buf_size(BLOKEY_BUF_BKGND);
    return parts > bk ? parts : bk;
}

u8 *cryo_cyborg_part_buf_ptr(u8 n)
{
    if (cryo_cyborg_part_buf == nullptr || n >= BLOKEY_BUF_COUNT)
        return nullptr;
    return cryo_cyborg_part_buf + blokey_buf_offset(n);
}

void cryo_cyborg_part_buf_clear(u8 n)
{
    u8 *p = cryo_cyborg_part_buf_ptr(n);
    if (p != nullptr)
        std::memset(p, 0, blokey_buf_size(n));
}

// Fills the whole buffer in every case, so no bytes of an earlier picture stay behind. A
// 10000-byte chest picture is followed by 8912 zeros, and colour 0 is left out when drawn. Missing
// data or a length of 3 or less gives an empty part.
void cryo_cyborg_part_buf_copy_picture(u8 n, const u8 *data, s32 len)
{
    u8 *p = cryo_cyborg_part_buf_ptr(n);
    if (p == nullptr)
        return;
    const u32 size = blokey_buf_size(n);
    u32 take = 0;
    if (data != nullptr && len > BLOKEY_PICTURE_MIN)
        take = (u32)len < size ? (u32)len : size;
    if (take > 0)
        std::memcpy(p, data, take);
    std::memset(p + take, 0, size - take);
}

// Each name starts with the chest level, so a new chest needs new limb pictures too. Chest 2 with
// arms 3 gives "m2a3.raw"; the brain's "m2bb.raw" does not depend on the brain level.
void sprint_cryo_cyborg_mods_static_fname(char *buf, u32 size, const u8 *levels, u8 part)
{
    const char *dir = game_dirs[DirPlace_QDataEquip].path;
    const int chest = levels[BLOKEY_CHEST];
    switch (part) {
    case BLOKEY_CHEST:
        std::snprintf(buf, size, "%s/m%db.raw", dir, chest);
        break;
    case BLOKEY_BRAIN:
        std::snprintf(buf, size, "%s/m%dbb.raw", dir, chest);
        break;
    case BLOKEY_ARMS:
        std::snprintf(buf, size, "%s/m%da%d.raw", dir, chest, (int)levels[BLOKEY_ARMS]);
        break;
    default:
        std::snprintf(buf, size, "%s/m%dl%d.raw", dir, chest, (int)levels[BLOKEY_LEGS]);
        break;
    }
}

void cryo_cyborg_part_buf_blokey_static_load(const u8 *levels, u8 part)
{
    if (part >= BLOKEY_PARTS)
        return;
    char fname[DISKPATH_SIZE];
    sprint_cryo_cyborg_mods_static_fname(fname, sizeof(fname), levels, part);
    const u8 *data = nullptr;
    const s32 len = blokey_anim.LoadPicture(fname, &data);
    const u32 want = blokey_buf_size(part);
    if (len < 0)
        LqWarnLog("KRVN: %s: Could not read part picture `%s`.\n", __func__, fname);
    else if (len > BLOKEY_PICTURE_MIN && (u32)len != want)
        LqWarnLog("KRVN: %s: Part picture `%s` has %ld bytes, not %lu; cut or padded.\n", __func__, fname,
            (long)len, (unsigned long)want);
    // Also called after a failed read: the length of -1 makes the copy blank the part.
    cryo_cyborg_part_buf_copy_picture(part, data, len);
}

// Skips parts at level 0 without clearing them, so the callers here clear all the buffers first.
void cryo_cyborg_part_buf_blokey_static_load_all(const u8 *levels)
{
    for (u8 p = 0; p < BLOKEY_PARTS; p++)
        if (levels[p] != 0)
            cryo_cyborg_part_buf_blokey_static_load(levels, p);
}

void cryo_cyborg_part_buf_blokey_static_clear_all()
{
    for (u8 p = 0; p < BLOKEY_PARTS; p++)
        cryo_cyborg_part_buf_clear(p);
}

// Only adds the present bit. The skip in draw_blokey_body_mods clears the states beforehand, which
// leaves the parts finished with nothing pending.
void cryo_cyborg_part_buf_blokey_static_reload()
{
    cryo_cyborg_part_buf_blokey_static_clear_all();
    cryo_cyborg_part_buf_blokey_static_load_all(flic_mods);
    for (u8 p = 0; p < BLOKEY_PARTS; p++)
        if (flic_mods[p] != 0)
            mod_draw_states[p] |= MDS_PRESENT;
}

// Reads straight into the part block and overwrites the chest, brain and arms buffers, so those
// must be cleared before the parts are drawn again.
void cryo_cyborg_part_buf_blokey_bkgnd_load()
{
    u8 *p = cryo_cyborg_part_buf_ptr(BLOKEY_BUF_BKGND);
    if (p == nullptr)
        return;
    const u32 size = blokey_buf_size(BLOKEY_BUF_BKGND);
    char fname[DISKPATH_SIZE];
    std::snprintf(fname, sizeof(fname), "%s/bgman.raw", game_dirs[DirPlace_QDataEquip].path);
    u32 got = 0;
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID) {
        LqWarnLog("KRVN: %s: Could not read `%s`.\n", __func__, fname);
    } else {
        const s32 len = LqFileLengthHandle(fh);
        if (len < 0 || (u32)len != size)
            LqWarnLog("KRVN: %s: `%s` has %ld bytes, not %lu; cut or padded.\n", __func__, fname, (long)len,
                (unsigned long)size);
        const u32 want = len < 0 ? 0 : ((u32)len < size ? (u32)len : size);
        const s32 n = LqFileRead(fh, p, want);
        got = n > 0 ? (u32)n : 0;
        LqFileClose(fh);
    }
    // Blanks what was not read, up to the whole buffer if the file could not be opened.
    std::memset(p + got, 0, size - got);
}

// Copies the slot's current frame into a part or breathing buffer, changing the row pitch from the
// animation's to the buffer's. Columns and rows the frame lacks are zeroed, and without a frame
// the whole buffer is.
void cryo_cyborg_part_buf_blokey_fli_frame_copy(u8 part, u8 anislot)
{
    if (part > BLOKEY_BUF_BREATH)
        return;
    u8 *dst = cryo_cyborg_part_buf_ptr(part);
    if (dst == nullptr)
        return;
    const BlokeyRect &r = equip_blokey_rect[part];
    const u32 pitch = raw_file_scanline((u32)r.W);
    s32 w = 0, h = 0, sp = 0;
    const u8 *src = blokey_anim.Frame(anislot, &w, &h, &sp);
    if (src == nullptr) {
        std::memset(dst, 0, blokey_buf_size(part));
        return;
    }
    // Only the rows and columns the frame and the part share.
    const u32 cols = (u32)(w < r.W ? w : r.W);
    for (s32 y = 0; y < r.H; y++) {
        u8 *d = dst + (size_t)y * pitch;
        u32 done = 0;
        if (y < h) {
            std::memcpy(d, src + (size_t)y * (size_t)sp, cols);
            done = cols;
        }
        std::memset(d + done, 0, pitch - done);
    }
}

// --- Drawers queued on the purple list.

void blokey_bkgnd_data_to_screen()
{
    blit_buffer(BLOKEY_BUF_BKGND, true);
    // Keeps the remapped background in the back buffer as well, since its own buffer is soon
    // reused for the parts.
    copy_figure_to_back_buffer(equip_blokey_rect[BLOKEY_BUF_BKGND].W, equip_blokey_rect[BLOKEY_BUF_BKGND].H);
}

void blokey_part_buf_static_data_to_screen()
{
    // Draws from the chest up to the legs, so the later parts cover the chest where they overlap.
    // Empty buffers are all colour 0 and leave the screen as it is.
    for (u8 p = 0; p < BLOKEY_PARTS; p++)
        blit_buffer(p, false);
}

void blokey_part_buf_breath_data_to_screen()
{
    blit_buffer(BLOKEY_BUF_BREATH, false);
    // The breathing frame takes 27580 bytes from the start of the block and the legs begin at
    // 42032, so their still picture is intact and can be drawn on top.
    blit_buffer(BLOKEY_LEGS, false);
}

// --- Stepping the figure.

u8 cryo_cyborg_mods_anim_get_stage(u8 *p_part)
{
    // Taking off comes before any putting on, and the chest goes last, after the limbs that lie
    // over it.
    for (u8 p : take_off_order) {
        if ((mod_draw_states[p] & MDS_CHANGE) && (mod_draw_states[p] & MDS_PRESENT)) {
            *p_part = p;
            return 1;
        }
    }
    // Putting on runs in index order, so the chest comes first. A changed part whose wanted level
    // is 0 is passed over and stays off.
    for (u8 p = 0; p < BLOKEY_PARTS; p++) {
        if ((mod_draw_states[p] & MDS_CHANGE) && !(mod_draw_states[p] & MDS_PRESENT) && part_has_level(p)) {
            *p_part = p;
            return 2;
        }
    }
    if (current_drawing_mod == BLOKEY_BREATHING)
        return 3;
    // One part without a mod is enough to keep the figure from breathing.
    for (u8 p = 0; p < BLOKEY_PARTS; p++)
        if (!part_has_level(p))
            return 3;
    return 0;
}

void init_next_blokey_flic(ScreenBox *box)
{
    u8 part = 0;
    switch (cryo_cyborg_mods_anim_get_stage(&part)) {
    case 1:
        blokey_anim.SetFile(AniSl_CYBORG_INOUT, part, 1);
        blokey_anim.Open(AniSl_CYBORG_INOUT);
        // Zeroed now so that, when breathing is left for this take-off, the reload by old levels
        // skips this part; its picture comes from the animation frames instead.
        old_flic_mods[part] = 0;
        mod_draw_states[part] |= MDS_TAKE_OFF;
        new_current_drawing_mod = part;
        gui_play_sample(SMP_BLOKEY_TAKE_OFF, 3);
        break;
    case 2:
        blokey_anim.SetFile(AniSl_CYBORG_INOUT, part, 2);
        blokey_anim.Open(AniSl_CYBORG_INOUT);
        blokey_anim.ClearOutput(AniSl_CYBORG_INOUT);
        // The change bit is dropped at the start, and the level being put on is noted below. If
        // the wanted level changes while the animation runs, the comparison at its end sets the
        // bit again.
        mod_draw_states[part] = (u8)((mod_draw_states[part] | MDS_PUT_ON) & ~MDS_CHANGE);
        old_flic_mods[part] = flic_mods[part];
        new_current_drawing_mod = part;
        break;
    case 0:
        // Breathing starts over several calls: the first plays the completion sample, the next
        // ones return while it sounds, and the one after it ends opens the breathing animation.
        if (!blokey_start_latch) {
            gui_play_sample(SMP_BLOKEY_COMPLETE, 3);
            blokey_start_latch = 1;
            return;
        }
        if (gui_sample_playing(SMP_BLOKEY_COMPLETE))
            return;
        blokey_anim.SetFile(AniSl_CYBORG_BRTH, 0, 0);
        blokey_anim.Open(AniSl_CYBORG_BRTH);
        blokey_anim.ClearOutput(AniSl_CYBORG_BRTH);
        gui_play_sample(SMP_BLOKEY_BREATH_IN, 3);
        current_frame = 0;
        new_current_drawing_mod = BLOKEY_BREATHING;
        blokey_start_latch = 0;
        return;
    default:
        return;
    }
    // Reached only when a part animation was started, so that it can be skipped in its turn.
    box->Flags &= (u16)~BLOKEY_SKIPPED;
    blokey_start_latch = 0;
}

void draw_blokey_body_mods(ScreenBox *box)
{
    if (new_current_drawing_mod != current_drawing_mod) {
        if (current_drawing_mod == BLOKEY_BACKGROUND) {
            // The background's bytes still lie in the part buffers here and would otherwise be
            // drawn as body parts.
            cryo_cyborg_part_buf_blokey_static_clear_all();
        } else if (current_drawing_mod == BLOKEY_BREATHING) {
            // Breathing frames have overwritten the chest, brain and arms, so the still pictures
            // are loaded again at the levels shown so far, not at the new ones.
            cryo_cyborg_part_buf_blokey_static_clear_all();
            cryo_cyborg_part_buf_blokey_static_load_all(old_flic_mods);
        }
        current_drawing_mod = new_current_drawing_mod;
    }
    // Space does not skip while edit_flag is set, so it stays available as typed input.
    const TqBool space = !edit_flag && is_key_pressed(KC_SPACE, KMod_DONTCARE);
    // The skipped bit keeps a lasting game_projector_speed from reloading all pictures on each
    // call. It is cleared by the next part animation or a change of agent.
    if ((game_projector_speed || space) && !(box->Flags & BLOKEY_SKIPPED)) {
        if (space)
            clear_key_pressed(KC_SPACE);
        update_flic_mods(flic_mods);
        update_flic_mods(old_flic_mods);
        // Dropping all bits also abandons a part animation that is half way through.
        clear_mod_draw_states();
        // The final figure; its parts count as present.
        cryo_cyborg_part_buf_blokey_static_reload();
        // 0 is the chest's state, which also ends breathing; the completion sample and the
        // breathing start then follow as after a normal run.
        current_drawing_mod = new_current_drawing_mod = 0;
        current_frame = 0;
        box->Flags |= BLOKEY_SKIPPED;
    }
    // A new chest: the limbs are redone over it.
    if (mod_draw_states[BLOKEY_CHEST] & MDS_CHANGE)
        for (u8 p = 1; p < BLOKEY_PARTS; p++)
            if (mod_draw_states[p] & MDS_PRESENT)
                mod_draw_states[p] |= MDS_CHANGE;
    // True once an animation has used this call, which puts off choosing the next one. Put-on and
    // take-off share one animation slot, so only one of them is stepped per call.
    TqBool stepped = false;
    for (u8 p = 0; p < BLOKEY_PARTS && !stepped; p++) {
        if (!(mod_draw_states[p] & MDS_PUT_ON))
            continue;
        const s32 end = blokey_anim.NextFrame(AniSl_CYBORG_INOUT);
        cryo_cyborg_part_buf_blokey_fli_frame_copy(p, AniSl_CYBORG_INOUT);
        if (end) {
            mod_draw_states[p] = (u8)((mod_draw_states[p] & ~MDS_PUT_ON) | MDS_PRESENT);
            // The mods changed during the animation: the part now counts as present and changed,
            // so it is taken off next.
            if (old_flic_mods[p] != flic_mods[p])
                mod_draw_states[p] |= MDS_CHANGE;
        }
        queue_box_copy(box);
        stepped = true;
    }
    if (!stepped) {
        for (u8 p = 0; p < BLOKEY_PARTS; p++) {
            if (!(mod_draw_states[p] & MDS_TAKE_OFF))
                continue;
            // A take-off steps its animation backwards and is over when there is no earlier frame.
            const s32 start = blokey_anim.PrevFrame(AniSl_CYBORG_INOUT);
            cryo_cyborg_part_buf_blokey_fli_frame_copy(p, AniSl_CYBORG_INOUT);
            if (start) {
                // The frame copied just above would otherwise remain visible as a still part.
                cryo_cyborg_part_buf_clear(p);
                mod_draw_states[p] &= (u8)~(MDS_TAKE_OFF | MDS_PRESENT);
                // With a wanted level the part is queued to be put on again; without one it stays
                // off.
                if (part_has_level(p))
                    mod_draw_states[p] |= MDS_CHANGE;
            }
            queue_box_copy(box);
            stepped = true;
        }
    }
    if (stepped || current_drawing_mod != BLOKEY_BREATHING)
        draw_flic_purple_list(blokey_part_buf_static_data_to_screen);
    if (!stepped && current_drawing_mod == BLOKEY_BREATHING) {
        const s32 end = blokey_anim.NextFrame(AniSl_CYBORG_BRTH);
        cryo_cyborg_part_buf_blokey_fli_frame_copy(BLOKEY_BUF_BREATH, AniSl_CYBORG_BRTH);
        draw_flic_purple_list(blokey_part_buf_breath_data_to_screen);
        current_frame++;
        // Frames 1 to 52 make one breath: the out sample plays at 26, and at 52 the counter
        // returns to 0 and the in sample plays.
        if (current_frame == BLOKEY_BREATH_HALF) {
            gui_play_sample(SMP_BLOKEY_BREATH_OUT, 3);
        } else if (current_frame >= BLOKEY_BREATH_FULL) {
            current_frame = 0;
            gui_play_sample(SMP_BLOKEY_BREATH_IN, 3);
        }
        // Until the breathing animation reports its end the call counts as stepped, so a change of
        // mods waits for the current pass to finish.
        if (!end)
            stepped = true;
    }
    if (!stepped)
        init_next_blokey_flic(box);
}

void draw_blokey_body_mods_names(ScreenBox *box)
{
    lqFontPtr = small_med_font_set();
    const s32 lh = my_char_height('A');
    const s32 x = box->X + 4;
    s32 y = box->Y + 20;
    my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
    for (u8 e = 0; e < BLOKEY_NAMES_ENTRIES; e++) {
        // An entry at level 0 draws nothing but still takes its height, so the other entries keep
        // their places.
        const u8 level = cryo_blokey_mod_level(e);
        if (level != 0) {
            lqDisplay.DrawFlags = TXTDF_ONE_COLOUR;
            lqDisplay.DrawColour = BLOKEY_NAMES_COLOUR;
            draw_text_purple_list2(x, y, gui_string(GSTR_BLOKEY_CAPTION_FIRST + e), 0);
            draw_text_purple_list2(x, y + lh + 3, fe_gtext_cybmod_level(cryo_ordpart_to_mod_type(e, level)), 0);
            lqDisplay.DrawFlags = 0;
            if (e == BLOKEY_NAMES_SKIN_ENTRY) {
                // The skin entry has a 40 by 40 frame under its text, with the icon set one pixel
                // inside it. Level 1 uses sprite 163 + 1 = 164.
                const s32 sy = y + 2 * lh;
                lqDisplay.DrawFlags = DRAW_OUTLINE;
                draw_box_purple_list(x, sy + 6, 40, 40, BLOKEY_NAMES_COLOUR);
                lqDisplay.DrawFlags = 0;
                if (const TqSprite *s = sprite_set_entry(fe_icons_sprites_set(), (u32)(BLOKEY_SKIN_ICON_FIRST + level)))
                    draw_sprite_purple_list(x + 1, sy + 7, s);
            }
        }
        // With a line height of 10 the entries start at 20, 77, 134, 191 and 281 below the box's
        // top; the larger step after the skin makes room for its frame.
        y += 2 * lh + (e == BLOKEY_NAMES_SKIN_ENTRY ? 70 : 37);
    }
}

u8 show_cryo_blokey(ScreenBox *box)
{
    origin_x = box->X + BLOKEY_ORIGIN_DX;
    origin_y = box->Y + BLOKEY_ORIGIN_DY;
    if (!(box->Flags & BLOKEY_STATIC_DRAWN)) {
        // Only queued here, so the background can be loaded further down as long as that is done
        // before the list is drawn.
        draw_flic_purple_list(blokey_bkgnd_data_to_screen);
        box->Flags |= BLOKEY_STATIC_DRAWN;
        // Both arrays get the same levels, and the reset after them marks each fitted part as
        // changed, so the figure is built up from nothing on a new visit.
        update_flic_mods(old_flic_mods);
        update_flic_mods(flic_mods);
        reset_mod_draw_states_flag08();
        // Only the background is up. The next step leaves this state for
        // part 0, as a skip does, and so clears the part buffers, which the
        // background shares; an animation of an earlier visit is not taken
        // up again.
        current_drawing_mod = BLOKEY_BACKGROUND;
        new_current_drawing_mod = BLOKEY_CHEST;
        cryo_cyborg_part_buf_blokey_bkgnd_load();
        blokey_last_agent = selected_agent;
        return 1;
    }
    // Another agent's figure may be skipped again, even if the last one already was.
    if (selected_agent != blokey_last_agent)
        box->Flags &= (u16)~BLOKEY_SKIPPED;
    blokey_last_agent = selected_agent;
    lqFontPtr = small_med_font_set();
    my_set_text_window(0, 0, (u16)lqDisplay.GraphicsScreenWidth, (u16)lqDisplay.GraphicsScreenHeight);
    if (agent_selected()) {
        draw_blokey_body_mods(box);
        draw_blokey_body_mods_names(box);
    }
    return 1;
}

// Sets the remembered agent. A value other than the selected agent makes the next show_cryo_blokey
// call clear the skipped bit, once the background is up.
void blokey_forget_last_agent(s8 agent) { blokey_last_agent = agent; }
