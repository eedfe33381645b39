// Sprite sets of the interface: loading the file pairs of a style and a
// detail (falling back to lower details), placing them in their areas and
// setting them up.
#include "game_sprts.h"

#include <cstdio>
#include <cstring>

#include "dirs.h"
#include "game.h"
#include "hud.h"
#include "lqfile.h"
#include "lqfont.h"
#include "lqlog.h"
#include "lqmemory.h"
#include "lqscreen.h"
#include "lqsprite.h"

// Loads the interface's sprite sets from pairs of table and pixel files, and hands out a set only
// while it is set up and its areas have not moved. Each set has a static slot that ties the public
// area globals to a descriptor array, a set record and a snapshot of the globals. A loader fills
// the areas and empties the descriptors, a set-up call then builds the set, and the accessors
// return it or null. A load therefore needs a set-up after it before the set can be drawn again.
// Comparing globals with the snapshot shows when other code has pointed a set at different memory.
u8 *pointer_sprites, *pointer_sprites_end, *pointer_data, *pointer_data_end;
u16 pointer_sprites_scale = 1;
u8 *pop1_sprites, *pop1_sprites_end, *pop1_data, *pop1_data_end;
u16 pop1_sprites_scale = 1;
u8 *small_font, *small_font_end, *small_font_data, *small_font_data_end;
u8 *m_sprites, *m_sprites_end, *m_sprites_data, *m_sprites_data_end;
u8 *fe_icons_sprites, *fe_icons_sprites_end, *fe_icons_sprites_data;
u8 *wepicons_sprites, *wepicons_sprites_end, *wepicons_sprites_data;
u8 *fe_mouseptr_sprites, *fe_mouseptr_sprites_end, *fe_mouseptr_sprites_data;
u8 *fepanel_sprites, *fepanel_sprites_end, *fepanel_sprites_data;
u8 *small2_font, *small2_font_end, *small2_font_data;
u8 *small_med_font, *small_med_font_end, *small_med_font_data;
u8 *med_font, *med_font_end, *med_font_data;
u8 *med2_font, *med2_font_end, *med2_font_data;
u8 *big_font, *big_font_end, *big_font_data;

// Descriptor room of the fixed-area sets; their areas may hold more
// records, which the set-up then ignores with a warning.
enum SpriteSetRoom : u32 {
    // These rooms bound the descriptors and not the table: a pointer entry area of more than 64
    // records (384 bytes at 6 bytes each) still loads in full, but entries from 64 up cannot be
    // drawn.
    POINTER_SPRITES_ROOM = 64,
    POP1_SPRITES_ROOM = 512,
    M_SPRITES_ROOM = 4096,
};

// Screen sizes per detail step.
enum DetailStep : s32 {
    DETAIL_STEP_WIDTH = 320,
    DETAIL_STEP_HEIGHT = 180,
    POINTER_DETAIL_STEP_HEIGHT = 192,
    DETAIL_MAX = 8,
};

namespace {

// One set: the globals naming its areas, its descriptors, and the areas as
// this module last saw or loaded them.
struct SpriteSlot {
    // Addresses of the public globals and not copies of their values, so that a change made
    // outside this module shows up when the slot is compared with its snapshot.
    u8 **Tab, **TabEnd, **Data, **DataEnd; // DataEnd null: buffer-placed
    TqSprite *Descs;
    u32 DescsMax;
    TqSpriteSet Set;
    char Name[48];
    // Values of the four globals at the last load or refresh; the set counts as usable only while
    // they still match.
    u8 *SeenTab, *SeenTabEnd, *SeenData, *SeenDataEnd;
    // The multicolour loader moves the public table end down to the bytes it loaded. This field
    // keeps the full capacity, so a later, longer table can still use the whole area.
    u8 *TabCapEnd;  // end of the entry area (the multicolour ".tab" end moves)
    u32 TabLength;  // table bytes the set-up reads: the records loaded
    u32 DataLength; // pixel data loaded
};

// Table bytes stored by the last attempt that found its ".tab".
u32 last_loaded_tab_length;

// Each slot has its own static descriptor array, so all sets can be set up at the same time, and
// the pointers kept in a set record stay valid for the whole run.
TqSprite pointer_descs[POINTER_SPRITES_ROOM];
TqSprite pop1_descs[POP1_SPRITES_ROOM];
TqSprite m_descs[M_SPRITES_ROOM];
TqSprite fe_icons_descs[SPRSET_MIN_FE_ICONS];
TqSprite wepicons_descs[SPRSET_MIN_WEPICONS];
TqSprite fe_mouse_descs[SPRSET_MIN_FE_MOUSE];
TqSprite fepanel_descs[SPRSET_MIN_FEPANEL];
TqSprite font_descs[6][SPRSET_MIN_FONT];

// Slots are filled by position in the field order of SpriteSlot. The name given here is a label
// for the time before the first load; a load replaces it with directory, stem, style and detail.
SpriteSlot slot_pointers{&pointer_sprites, &pointer_sprites_end, &pointer_data, &pointer_data_end,
    pointer_descs, POINTER_SPRITES_ROOM, {}, "pointr", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_pop1{&pop1_sprites, &pop1_sprites_end, &pop1_data, &pop1_data_end, pop1_descs, POP1_SPRITES_ROOM,
    {}, "pop", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_small_font{&small_font, &small_font_end, &small_font_data, &small_font_data_end, font_descs[0],
    SPRSET_MIN_FONT, {}, "fontc0", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_multicolor{&m_sprites, &m_sprites_end, &m_sprites_data, &m_sprites_data_end, m_descs,
    M_SPRITES_ROOM, {}, "mspr-", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_fe_icons{&fe_icons_sprites, &fe_icons_sprites_end, &fe_icons_sprites_data, nullptr,
    fe_icons_descs, SPRSET_MIN_FE_ICONS, {}, "icons", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_wepicons{&wepicons_sprites, &wepicons_sprites_end, &wepicons_sprites_data, nullptr,
    wepicons_descs, SPRSET_MIN_WEPICONS, {}, "wepicon", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_fe_mouse{&fe_mouseptr_sprites, &fe_mouseptr_sprites_end, &fe_mouseptr_sprites_data, nullptr,
    fe_mouse_descs, SPRSET_MIN_FE_MOUSE, {}, "mouse", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_fepanel{&fepanel_sprites, &fepanel_sprites_end, &fepanel_sprites_data, nullptr, fepanel_descs,
    SPRSET_MIN_FEPANEL, {}, "panel", {}, {}, {}, {}, {}, 0, 0};
// The five buffer-placed fonts share the stem "fontc", so the style passed by the caller selects
// the files, while the slot decides which globals and descriptors receive them.
SpriteSlot slot_small2_font{&small2_font, &small2_font_end, &small2_font_data, nullptr, font_descs[1],
    SPRSET_MIN_FONT, {}, "fontc", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_small_med_font{&small_med_font, &small_med_font_end, &small_med_font_data, nullptr, font_descs[2],
    SPRSET_MIN_FONT, {}, "fontc", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_med_font{&med_font, &med_font_end, &med_font_data, nullptr, font_descs[3], SPRSET_MIN_FONT, {},
    "fontc", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_med2_font{&med2_font, &med2_font_end, &med2_font_data, nullptr, font_descs[4], SPRSET_MIN_FONT,
    {}, "fontc", {}, {}, {}, {}, {}, 0, 0};
SpriteSlot slot_big_font{&big_font, &big_font_end, &big_font_data, nullptr, font_descs[5], SPRSET_MIN_FONT, {},
    "fontc", {}, {}, {}, {}, {}, 0, 0};

// Tells whether the globals still hold what the slot last recorded. A buffer-placed set has no
// global data end, so that comparison is left out for it.
bool slot_seen_current(const SpriteSlot &s)
{
    return *s.Tab == s.SeenTab && *s.TabEnd == s.SeenTabEnd && *s.Data == s.SeenData &&
        (s.DataEnd == nullptr || *s.DataEnd == s.SeenDataEnd);
}

// Empties the descriptors without writing anything back: the areas are
// about to be refilled or are gone.
void slot_forget(SpriteSlot &s)
{
    for (u32 i = 0; i < s.DescsMax; i++)
        s.Descs[i] = TqSprite{nullptr, 0, 0};
    s.Set = TqSpriteSet{};
}

// Takes the snapshot after a load or refresh. The globals must already hold their final values,
// because a later change to any of them makes the slot look moved and drops its set.
void slot_remember(SpriteSlot &s, u32 tab_length, u32 data_length)
{
    s.TabLength = tab_length;
    s.SeenTab = *s.Tab;
    s.SeenTabEnd = *s.TabEnd;
    s.SeenData = *s.Data;
    s.SeenDataEnd = (s.DataEnd != nullptr) ? *s.DataEnd : nullptr;
    s.DataLength = data_length;
}

// Areas the globals name but this module did not load (the start-up load
// table, a test): taken as they stand, a fixed data area as loaded whole.
// A buffer-placed set whose globals were changed elsewhere has no known
// data length: its sprites stay empty.
void slot_refresh(SpriteSlot &s)
{
    // An unchanged slot keeps its lengths, its capacity and its set-up state. Going on here after
    // a multicolour load would shrink the capacity to the size of the last table.
    if (slot_seen_current(s))
        return;
    slot_forget(s);
    u32 len = 0;
    if (s.DataEnd != nullptr && *s.Data != nullptr && *s.DataEnd >= *s.Data)
        len = (u32)(*s.DataEnd - *s.Data);
    // An empty or reversed table area gives length 0, which keeps a negative pointer difference
    // from turning into a huge unsigned length.
    const u32 tab_len = (*s.Tab != nullptr && *s.TabEnd > *s.Tab) ? (u32)(*s.TabEnd - *s.Tab) : 0;
    slot_remember(s, tab_len, len);
    // Once the areas were changed elsewhere, the public table end is the only known bound, so it
    // becomes the new capacity.
    s.TabCapEnd = *s.TabEnd;
}

// Entry-area and data-area capacity of a fixed slot, refreshed first.
size_t slot_tab_room(const SpriteSlot &s)
{
    return (*s.Tab != nullptr && s.TabCapEnd > *s.Tab) ? (size_t)(s.TabCapEnd - *s.Tab) : 0;
}

// Returns 1 when the set is already set up, -1 when its areas are missing or reversed, and
// otherwise the result of LqSpriteSetup. The refresh comes first so that a set built on old areas
// is not taken for a current one.
s32 slot_setup(SpriteSlot &s)
{
    slot_refresh(s);
    if (s.Set.SetUp)
        return 1;
    if (*s.Tab == nullptr || *s.Data == nullptr || *s.TabEnd < *s.Tab)
        return -1;
    TqSpriteSet &set = s.Set;
    set = TqSpriteSet{};
    // The lengths are those recorded by the load, not the sizes of the areas, so the set-up is
    // told how much of each area really holds file content.
    set.Tab = *s.Tab;
    set.TabLength = s.TabLength;
    set.Data = *s.Data;
    set.DataLength = s.DataLength;
    set.Sprites = s.Descs;
    set.SpritesMax = s.DescsMax;
    set.Name = s.Name;
    return LqSpriteSetup(&set);
}

// Hands the set to LqSpriteReset only while its areas are still the recorded ones. If the globals
// have moved, the record is just dropped, because the old memory may have been refilled or
// released.
void slot_reset(SpriteSlot &s)
{
    if (s.Set.SetUp && slot_seen_current(s))
        LqSpriteReset(&s.Set);
    s.Set = TqSpriteSet{};
}

// Repeats the comparison on each call, so a set stops being available as soon as one of its
// globals changes, even without a reset. Callers must expect null.
const TqSpriteSet *slot_set(const SpriteSlot &s)
{
    return (s.Set.SetUp && slot_seen_current(s)) ? &s.Set : nullptr;
}

// Builds the label, for example "data/pop0-2" for directory "data", stem "pop", style 0 and detail
// 2. A label longer than 47 characters is cut. The set record points at this buffer, so a new name
// also shows in a record made earlier.
void slot_name(SpriteSlot &s, const char *dir, const char *stem, s16 style, s16 detail)
{
    std::snprintf(s.Name, sizeof(s.Name), "%s/%s%hd-%hd", dir, stem, style, detail);
}

// The loader of a buffer-placed set; the "mouse" set keeps its entry area
// when it fails.
s32 load_buffer_set(SpriteSlot &s, const char *func, const char *stem, u32 min_count, u8 **pp_buf, u8 *buf_end,
    const char *dir, s16 style, s16 max_detail, bool keep_entries_on_fail)
{
    // The descriptors are emptied before any file is read, since the bytes they describe are about
    // to be overwritten. Whatever the result, the set has to be set up again.
    slot_forget(s);
    const size_t entries_size = (size_t)min_count * LQ_SPRITE_RECORD_SIZE;
    u8 *entries = (pp_buf != nullptr) ? *pp_buf : nullptr;
    // The null and order tests must come before the subtraction, as a reversed buffer would
    // otherwise look enormous once cast to size_t. On failure the globals become null, so set-up
    // returns -1, and *pp_buf stays where it was.
    if (entries == nullptr || buf_end == nullptr || buf_end < entries || (size_t)(buf_end - entries) < entries_size) {
        LqErrorLog("KRVN: %s: No room in the buffer for the %u entries of '%s%hd' sprites\n", func,
            (unsigned)min_count, stem, style);
        *s.Tab = *s.TabEnd = *s.Data = nullptr;
        slot_remember(s, 0, 0);
        return SPRLOAD_FAILED;
    }
    u8 *entries_end = entries + entries_size;
    u8 *data = entries_end;
    // The set's allowance, but never past the buffer's end.
    const s64 detail = (max_detail > 0) ? max_detail : 0;
    // For example, 15 mouse entries at detail 1 may take 15 * 2 * 2 * 4096 = 245760 bytes. A
    // negative detail counts as 0 here, and the 64-bit arithmetic keeps large details from
    // overflowing.
    const u64 allow = (u64)min_count * (u64)(detail + 1) * (u64)(detail + 1) * SPRSET_DATA_PER_ENTRY;
    const u64 room = (u64)(buf_end - data);
    u8 *limit = data + (size_t)((allow < room) ? allow : room);
    // On success limit comes back as the end of the loaded pixels. If the pixel file was larger
    // than its room, limit keeps its old value, so the whole allowance counts as used.
    s32 ret = load_any_sprites_up_to(dir, stem, min_count, entries, entries_end, data, &limit, nullptr, style,
        max_detail);
    *s.Tab = entries;
    *s.TabEnd = entries_end;
    *s.Data = data;
    slot_name(s, dir, stem, style, max_detail);
    // A set that did not load keeps its zeroed entries: empty sprites.
    if (ret != SPRLOAD_FAILED) {
        // The table length left by the last attempt can be used here because the search stops at
        // the first attempt that did not fail, so it belongs to the files now in the buffer.
        slot_remember(s, last_loaded_tab_length, (u32)(limit - data));
        *pp_buf = limit;
    } else {
        slot_remember(s, (u32)entries_size, 0);
        // Moving past the entries keeps the next set in the buffer from being placed over them.
        // For the other sets *pp_buf does not move on failure, so the next set starts at the same
        // address.
        if (keep_entries_on_fail)
            *pp_buf = entries_end;
    }
    s.TabCapEnd = entries_end;
    return ret;
}

// The loader of a fixed-area set; the data area ends at its global end.
s32 load_fixed_set(SpriteSlot &s, const char *func, const char *dir, const char *stem, u32 min_count, u16 *scale_out, s16 style,
    s16 max_detail)
{
    // The refresh picks up areas that were changed elsewhere, including their capacity. The
    // separate forget is still needed, because the refresh leaves the descriptors alone when
    // nothing has moved.
    slot_refresh(s);
    slot_forget(s);
    u8 *entries = *s.Tab, *data = *s.Data;
    u8 *entries_end = (entries != nullptr) ? s.TabCapEnd : nullptr;
    // A local copy of the area's end: the loader moves this copy to the end of the pixels, while
    // the global keeps marking the full area for the next load.
    u8 *limit = (s.DataEnd != nullptr) ? *s.DataEnd : nullptr;
    s32 ret;
    if (entries == nullptr || data == nullptr || entries_end < entries || limit < data) {
        LqErrorLog("KRVN: %s: Preallocated area for '%s%hd' sprites not allocated\n", func, stem, style);
        // The caller's scale must hold a usable value even when nothing was tried; 1 stands for
        // detail 0.
        if (scale_out != nullptr)
            *scale_out = 1;
        ret = SPRLOAD_FAILED;
    } else {
        ret = load_any_sprites_up_to(dir, stem, min_count, entries, entries_end, data, &limit, scale_out, style,
            max_detail);
    }
    // With a scale the label shows the detail really reached, since the scale is that detail plus
    // 1. The small font passes no scale, so its label shows the highest detail tried.
    slot_name(s, dir, stem, style, (scale_out != nullptr) ? (s16)(*scale_out - 1) : max_detail);
    // A set that did not load keeps its zeroed entries: empty sprites.
    if (ret != SPRLOAD_FAILED && data != nullptr)
        slot_remember(s, last_loaded_tab_length, (u32)(limit - data));
    else
        slot_remember(s, (u32)slot_tab_room(s), 0);
    return ret;
}

} // namespace

/******************************************************************************/
// Loading

s32 load_sprites_with_detail(const char *dir, const char *name, u8 *entries, u8 *entries_end, u8 *data,
    u8 **data_limit, s16 style, s16 detail)
{
    const char *func = "load_sprites_with_detail";
    char tab_fname[KV_FNAME_SIZE], dat_fname[KV_FNAME_SIZE];
    std::snprintf(tab_fname, sizeof(tab_fname), "%s/%s%hd-%hd.tab", dir, name, style, detail);
    std::snprintf(dat_fname, sizeof(dat_fname), "%s/%s%hd-%hd.dat", dir, name, style, detail);
    const size_t tab_room = (entries_end > entries) ? (size_t)(entries_end - entries) : 0;
    // The table is looked for before the pixel file is read, so an attempt at a detail without a
    // table leaves the data area untouched and goes straight on to the next lower one.
    if (!LqFileExists(tab_fname)) {
        if (tab_room > 0)
            LqMemorySet(entries, 0, tab_room);
        return SPRLOAD_FAILED;
    }
    s32 ret = SPRLOAD_COMPLETE;
    const size_t data_room = (*data_limit > data) ? (size_t)(*data_limit - data) : 0;
    s32 len = LqFileLoadAtMax(dat_fname, data, (u32)data_room);
    if (len < 0) {
        // A failed pixel load does not return at once: the table is still read below, but the
        // result stays SPRLOAD_FAILED, because the size checks change it only from
        // SPRLOAD_COMPLETE.
        ret = SPRLOAD_FAILED;
    } else if ((size_t)len > data_room) {
        // A length above the room means that the file did not fit. The attempt still counts as
        // loaded, and *data_limit is left at the end of the area.
        ret = SPRLOAD_SIZE_PROBLEM;
        LqErrorLog("KRVN: %s: Load caused overflow by %d bytes, file \"%s\"\n", func, (int)(len - (s32)data_room),
            dat_fname);
    } else {
        *data_limit = data + len;
    }
    len = LqFileLoadAtMax(tab_fname, entries, (u32)tab_room);
    // Clamped to what the area can hold: with 1344 bytes of room, a 2000-byte table counts as 1344
    // and a 600-byte one as 600.
    last_loaded_tab_length = (len < 0) ? 0 : ((size_t)len < tab_room) ? (u32)len : (u32)tab_room;
    if (len < 0) {
        if (tab_room > 0)
            LqMemorySet(entries, 0, tab_room);
        return SPRLOAD_FAILED;
    }
    if ((size_t)len > tab_room) {
        if (ret == SPRLOAD_COMPLETE)
            ret = SPRLOAD_SIZE_PROBLEM;
        LqErrorLog("KRVN: %s: Load caused overflow by %d bytes, file \"%s\"\n", func, (int)(len - (s32)tab_room),
            tab_fname);
    } else if ((size_t)len < tab_room) {
        // A table shorter than its area also gives SPRLOAD_SIZE_PROBLEM. The rest is zeroed so
        // that records of an earlier, longer table do not stay behind: 600 bytes loaded into 1344
        // leave 744 to clear.
        if (ret == SPRLOAD_COMPLETE)
            ret = SPRLOAD_SIZE_PROBLEM;
        LqMemorySet(entries + len, 0, tab_room - (size_t)len);
    }
    return ret;
}

s32 load_any_sprites_up_to(const char *dir, const char *name, u32 min_count, u8 *entries, u8 *entries_end,
    u8 *data, u8 **data_limit, u16 *scale_out, s16 style, s16 max_detail)
{
    const char *func = "load_any_sprites_up_to";
    // Counts whole records that fit. Too small an area is only logged, and loading goes on with
    // the room there is.
    const size_t fit = (entries_end > entries) ? (size_t)(entries_end - entries) / LQ_SPRITE_RECORD_SIZE : 0;
    if (fit < min_count)
        LqErrorLog("KRVN: %s: Preallocated area for %d '%s%hd' sprites is below expected minimum %d\n", func,
            (int)fit, name, style, (int)min_count);
    s32 ret = SPRLOAD_FAILED;
    s16 detail;
    for (detail = max_detail; detail >= 0; detail--) {
        // Every attempt starts from the caller's limit: a failed one does
        // not shrink the room of the next.
        u8 *limit = *data_limit;
        ret = load_sprites_with_detail(dir, name, entries, entries_end, data, &limit, style, detail);
        // A size problem ends the search as well, so a cut or short set at a high detail is
        // preferred to a complete one at a lower detail.
        if (ret != SPRLOAD_FAILED) {
            *data_limit = limit;
            break;
        }
    }
    // The loop ends at -1 only when every detail failed. Detail is then set to 0 so that the scale
    // becomes 1 and not 0. If detail 3 was asked for and detail 1 loaded, the scale is 2.
    if (detail < 0) {
        LqErrorLog("KRVN: %s: Some '%s%hd' sprites not loaded, tried detail %hd..0\n", func, name, style,
            max_detail);
        detail = 0;
    }
    if (scale_out != nullptr)
        *scale_out = (u16)(detail + 1);
    return ret;
}

s16 get_panel_max_detail_for_screen_res(s32 width, s32 height)
{
    // Searches from the top, so the first match is the highest, and both sides must allow it. 1280
    // x 720 gives 3; 640 x 480 gives 1, because detail 2 needs a width of 960 although 480 rows
    // are fewer than its 540 as well.
    for (s32 c = DETAIL_MAX; c >= 0; c--)
        if (width >= DETAIL_STEP_WIDTH * (c + 1) && height >= DETAIL_STEP_HEIGHT * (c + 1))
            return (s16)c;
    return 0;
}

s32 load_sprites_fe_icons(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    return load_buffer_set(slot_fe_icons, __func__, "icons", SPRSET_MIN_FE_ICONS, pp_buf, buf_end, dir, style,
        max_detail, false);
}

s32 load_sprites_wepicons(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    return load_buffer_set(slot_wepicons, __func__, "wepicon", SPRSET_MIN_WEPICONS, pp_buf, buf_end, dir, style,
        max_detail, false);
}

s32 load_sprites_fe_mouse_pointers(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    // The one set that asks to keep its entry area after a failed load.
    return load_buffer_set(slot_fe_mouse, __func__, "mouse", SPRSET_MIN_FE_MOUSE, pp_buf, buf_end, dir, style,
        max_detail, true);
}

s32 load_sprites_fepanel(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    return load_buffer_set(slot_fepanel, __func__, "panel", SPRSET_MIN_FEPANEL, pp_buf, buf_end, dir, style,
        max_detail, false);
}

s32 load_sprites_med_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    return load_buffer_set(slot_med_font, __func__, "fontc", SPRSET_MIN_FONT, pp_buf, buf_end, dir, style,
        max_detail, false);
}

s32 load_sprites_big_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    return load_buffer_set(slot_big_font, __func__, "fontc", SPRSET_MIN_FONT, pp_buf, buf_end, dir, style,
        max_detail, false);
}

s32 load_sprites_small_med_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    return load_buffer_set(slot_small_med_font, __func__, "fontc", SPRSET_MIN_FONT, pp_buf, buf_end, dir, style,
        max_detail, false);
}

s32 load_sprites_med2_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    return load_buffer_set(slot_med2_font, __func__, "fontc", SPRSET_MIN_FONT, pp_buf, buf_end, dir, style,
        max_detail, false);
}

s32 load_sprites_small2_font(u8 **pp_buf, u8 *buf_end, const char *dir, s16 style, s16 max_detail)
{
    return load_buffer_set(slot_small2_font, __func__, "fontc", SPRSET_MIN_FONT, pp_buf, buf_end, dir, style,
        max_detail, false);
}

s32 load_sprites_mouse_pointers_up_to(const char *dir, s16 style, s16 max_detail)
{
    return load_fixed_set(slot_pointers, __func__, dir, "pointr", SPRSET_MIN_POINTERS, &pointer_sprites_scale, style,
        max_detail);
}

s32 load_pop_sprites_up_to(const char *dir, const char *name, s16 style, s16 max_detail)
{
    return load_fixed_set(slot_pop1, __func__, dir, name, SPRSET_MIN_POP, &pop1_sprites_scale, style, max_detail);
}

s32 load_sprites_small_font_up_to(const char *dir, s16 max_detail)
{
    // The style is fixed at 0, and no scale is handed back because this font has no scale global.
    return load_fixed_set(slot_small_font, __func__, dir, "fontc", SPRSET_MIN_FONT, nullptr, 0, max_detail);
}

// Whether the multicolour data area is a file that start-up loaded whole:
// the start-up load allocates M_SPRITES_DATA_SLACK bytes behind each file.
static u32 multicolor_data_slack(size_t area)
{
    // The row is found by the address of the global, not by the memory it points at. The extra
    // room is granted only while the area still has exactly the length of the loaded file;
    // otherwise it is 0.
    int idx = LqDataFindStartIndex(missionspr_load_files, &m_sprites_data);
    if (idx < 0 || m_sprites_data == nullptr)
        return 0;
    const TqLoadFile &row = missionspr_load_files[idx];
    return (row.SLength > 0 && (size_t)row.SLength == area) ? M_SPRITES_DATA_SLACK : 0;
}

int load_multicolor_sprites(const char *dir)
{
    const char *func = "load_multicolor_sprites";
    SpriteSlot &s = slot_multicolor;
    // The refresh must come before the capacity is used further down: it sets the capacity on the
    // first load and after an outside change, and keeps it between loads.
    slot_refresh(s);
    slot_forget(s);
    int ret = SPRLOAD_COMPLETE;
    char fname[KV_FNAME_SIZE];
    std::snprintf(s.Name, sizeof(s.Name), "%s/mspr-%d", dir, (int)ingame.TrenchcoatPreference);
    if (m_sprites == nullptr || m_sprites_data == nullptr || m_sprites_data_end < m_sprites_data) {
        LqErrorLog("KRVN: %s: Multicolour sprite memory not allocated, skipping\n", func);
        return SPRLOAD_FAILED;
    }
    const size_t area = (size_t)(m_sprites_data_end - m_sprites_data);
    const size_t room = area + multicolor_data_slack(area);
    u32 data_len = 0;
    std::snprintf(fname, sizeof(fname), "%s/mspr-%d.dat", dir, (int)ingame.TrenchcoatPreference);
    s32 len = LqFileLoadAtMax(fname, m_sprites_data, (u32)room);
    if (len < 0) {
        ret = SPRLOAD_FAILED;
    } else if ((size_t)len > room) {
        // Cut pixel rows would show as garbage: the file is not used.
        LqErrorLog("KRVN: %s: Load caused overflow by %d bytes, file \"%s\"\n", func, (int)(len - (s32)room),
            fname);
        // Unlike the sets with details, an oversized pixel file fails here and its recorded length
        // stays 0. The table is still loaded afterwards.
        ret = SPRLOAD_FAILED;
    } else {
        data_len = (u32)len;
    }
    const size_t tab_room = slot_tab_room(s);
    std::snprintf(fname, sizeof(fname), "%s/mspr-%d.tab", dir, (int)ingame.TrenchcoatPreference);
    len = LqFileLoadAtMax(fname, m_sprites, (u32)tab_room);
    if (len < 0) {
        // At most 768 bytes, or 128 records of 6 bytes, are cleared and kept as the table, fewer
        // when the area is smaller.
        const size_t zeroed = (tab_room < M_SPRITES_FALLBACK_TAB_SIZE) ? tab_room : M_SPRITES_FALLBACK_TAB_SIZE;
        LqMemorySet(m_sprites, 0, zeroed);
        m_sprites_end = m_sprites + zeroed;
        ret = SPRLOAD_FAILED;
    } else if ((size_t)len > tab_room) {
        LqErrorLog("KRVN: %s: Load caused overflow by %d bytes, file \"%s\"\n", func, (int)(len - (s32)tab_room),
            fname);
        m_sprites_end = m_sprites + tab_room;
        if (ret == SPRLOAD_COMPLETE)
            ret = SPRLOAD_SIZE_PROBLEM;
    } else {
        m_sprites_end = m_sprites + len;
    }
    // Must come after m_sprites_end was moved. Otherwise the next refresh would take the new end
    // for an outside change and lose both the capacity and the data length.
    slot_remember(s, (u32)(m_sprites_end - m_sprites), data_len);
    return ret;
}

int load_pop_sprites_for_current_mode()
{
    const s16 detail = get_panel_max_detail_for_screen_res(lqDisplay.GraphicsScreenWidth,
        lqDisplay.GraphicsScreenHeight);
    const char *stem = "panel";
    s16 style = ingame.PanelPermutation;
    if (style < 0) {
        stem = "pop";
        // Negative values select the "pop" files, and the complement turns them into styles from 0
        // up: -1 gives 0 and -2 gives 1.
        style = (s16)~style;
    }
    s32 ret = load_pop_sprites_up_to(game_dirs[DirPlace_Data].path, stem, style, detail);
    // The order matters: the load sets the scale, the panels are sized from the detail it reached,
    // and the scanner follows the new panel layout. After a failed load the layout is left alone
    // and the set is not set up.
    if (ret != SPRLOAD_FAILED) {
        setup_pop_sprites();
        size_panels_for_detail((s16)(pop1_sprites_scale - 1));
        // The scanner is drawn and clicked where the new layout puts it.
        srm_scanner_size_update();
    }
    return ret;
}

int load_small_font_for_current_ingame_mode()
{
    // Uses the scale left by the panel load, so that load has to run first. The division rounds
    // down: scales 1, 2, 3 and 4 ask for font details 0, 1, 1 and 2.
    s32 ret = load_sprites_small_font_up_to(game_dirs[DirPlace_Data].path, (s16)(pop1_sprites_scale / 2));
    setup_sprites_small_font();
    return ret;
}

/******************************************************************************/
// Set-up, reset and the drawable sets

void setup_mouse_pointers()
{
    // Missing areas are reported here; the other set-up calls drop the result, and their failure
    // shows as a null set from the accessor.
    if (slot_setup(slot_pointers) == -1)
        LqErrorLog("KRVN: %s: Pointer sprite memory not allocated, skipping\n", __func__);
}

void reset_mouse_pointers() { slot_reset(slot_pointers); }
void setup_pop_sprites() { slot_setup(slot_pop1); }
void reset_pop_sprites() { slot_reset(slot_pop1); }
void setup_sprites_fe_icons() { slot_setup(slot_fe_icons); }
void reset_sprites_fe_icons() { slot_reset(slot_fe_icons); }
void setup_sprites_wepicons() { slot_setup(slot_wepicons); }
void reset_sprites_wepicons() { slot_reset(slot_wepicons); }
void setup_sprites_fe_mouse_pointers() { slot_setup(slot_fe_mouse); }
void reset_sprites_fe_mouse_pointers() { slot_reset(slot_fe_mouse); }
void setup_sprites_fepanel() { slot_setup(slot_fepanel); }
void reset_sprites_fepanel() { slot_reset(slot_fepanel); }
void setup_sprites_small_font() { slot_setup(slot_small_font); }
void reset_sprites_small_font() { slot_reset(slot_small_font); }
void setup_sprites_small2_font() { slot_setup(slot_small2_font); }
void reset_sprites_small2_font() { slot_reset(slot_small2_font); }
void setup_sprites_small_med_font() { slot_setup(slot_small_med_font); }
void reset_sprites_small_med_font() { slot_reset(slot_small_med_font); }
void setup_sprites_med_font() { slot_setup(slot_med_font); }
void reset_sprites_med_font() { slot_reset(slot_med_font); }
void setup_sprites_med2_font() { slot_setup(slot_med2_font); }
void reset_sprites_med2_font() { slot_reset(slot_med2_font); }
void setup_sprites_big_font() { slot_setup(slot_big_font); }
void reset_sprites_big_font() { slot_reset(slot_big_font); }
void setup_multicolor_sprites() { slot_setup(slot_multicolor); }
void reset_multicolor_sprites() { slot_reset(slot_multicolor); }

const TqSpriteSet *pointer_sprites_set() { return slot_set(slot_pointers); }
const TqSpriteSet *pop1_sprites_set() { return slot_set(slot_pop1); }
const TqSpriteSet *fe_icons_sprites_set() { return slot_set(slot_fe_icons); }
const TqSpriteSet *wepicons_sprites_set() { return slot_set(slot_wepicons); }
const TqSpriteSet *fe_mouseptr_sprites_set() { return slot_set(slot_fe_mouse); }
const TqSpriteSet *fepanel_sprites_set() { return slot_set(slot_fepanel); }
const TqSpriteSet *small_font_set() { return slot_set(slot_small_font); }
const TqSpriteSet *small2_font_set() { return slot_set(slot_small2_font); }
const TqSpriteSet *small_med_font_set() { return slot_set(slot_small_med_font); }
const TqSpriteSet *med_font_set() { return slot_set(slot_med_font); }
const TqSpriteSet *med2_font_set() { return slot_set(slot_med2_font); }
const TqSpriteSet *big_font_set() { return slot_set(slot_big_font); }
const TqSpriteSet *m_sprites_set() { return slot_set(slot_multicolor); }

const TqSprite *sprite_set_entry(const TqSpriteSet *set, u32 n)
{
    // Both bounds are needed, as a table may hold more records than there are descriptors. The
    // first test lets callers pass an accessor's result without checking it for null.
    if (set == nullptr || !set->SetUp || set->Sprites == nullptr || n >= set->Count || n >= set->SpritesMax)
        return nullptr;
    return &set->Sprites[n];
}

int pointer_sprite_blank(u32 n)
{
    // The check through the accessor also proves that n lies inside pointer_descs, which is then
    // written directly because the public set is read-only. The table bytes are not changed, and a
    // repeated set-up call does not undo the blanking while the set stays set up.
    const TqSpriteSet *set = pointer_sprites_set();
    if (sprite_set_entry(set, n) == nullptr)
        return 0;
    pointer_descs[n].Width = 0;
    pointer_descs[n].Height = 0;
    return 1;
}
