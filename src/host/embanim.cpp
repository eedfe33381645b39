// Embedded animation slots (see embanim.h).
#include "embanim.h"

#include <cstring>

#include "dirs.h"
#include "game.h"
#include "lqassert.h"
#include "lqlog.h"
#include "lqmaths.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "memory_table.h"
#include "menus.h"
#include "renderer.h"
#include "sound.h"
#include "thing.h"
#include "feblokey.h"

// Plays FLIC animations into the screen or into texture pages through eleven slots that share two
// players. A caller names the file where the slot has no fixed one, embanim_reinit binds the
// slot's player to its buffer and opens it, and embanim_do_next_frame or embanim_do_prev_frame
// then decodes one step per call. The slot table decides buffer, flags, palette use and naming,
// while anim_slots decides which player serves a slot. Because players are shared, opening one
// slot can close the animation of another. The palette permission, the scratch buffer and the
// active player number are globals common to both players.
#define EMBANIM_SOURCE "src/embedanim"

TqAnimation animations[EMBANIM_PLAYERS_COUNT];
// Indexed by slot, giving a player number. Slot 2 has player 1 to itself; the other ten share
// player 0, so opening one of them ends whatever another had open. Values must stay below
// EMBANIM_PLAYERS_COUNT, as slot_player does not check them.
u8 anim_slots[AniSl_SLOTS_COUNT] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
// A player number, not a slot number. The frame-stepping functions set it before decoding, and the
// _NP wrappers read it.
u8 active_anim;
// One permission for both players: a slot whose Palette is -1 inherits what the last slot to set
// it chose.
u8 anim_can_change_palette;
u8 billboard_anim_no;
// Each entry starts a pair of samples, since the broadcast adds 0 or 1: entry 3 gives 222 or 223.
// Entries 1 and 2 share a pair.
u8 byte_154BB4[EMBANIM_BILLBOARDS_COUNT] = {220, 224, 224, 222};

EmbanimSoundHooks embanim_sound = {play_sample_using_heap, play_dist_sample};

namespace {

// The frame chunks are read into the engine's scratch buffer; a full texture
// page copied whole, with its palette and headers, fits.
constexpr u32 EMBANIM_SCRATCH_SIZE = TEXTURE_PAGE_SIZE + 1024;
constexpr u32 TEXTURE_PAGE_WIDTH = 256;
// With pages of 256x256 bytes this is 32768, so a _LOW buffer starts at row 128 and holds 128
// rows.
constexpr u32 TEXTURE_PAGE_HALF = TEXTURE_PAGE_SIZE / 2;

enum SlotBuffer : u8 {
    SlBuf_SCREEN,
    SlBuf_PAGE4,
    SlBuf_PAGE4_LOW,
    SlBuf_PAGE5,
    SlBuf_PAGE5_LOW,
};

// Which texture page the slot buffers name.
constexpr int EMBANIM_PAGE_A = 4;
constexpr int EMBANIM_PAGE_B = 5;

enum SlotName : u8 {
    SlName_KEEP,       // as set before (or left in the player)
    SlName_BILLBOARD,  // "%s/%s-1%d.fli" in qdata
    SlName_INTRO,      // "%s/%s.fli" in data with "intro"
    SlName_MCOMP,      // "%s/%s.fli" in data with "mcomp"
};

struct SlotDef {
    SlotBuffer Buffer;
    u16 Flags;
    s16 X;
    s16 Y;
    s8 Palette;  // 1 to the screen, 0 not, -1 left as it was
    SlotName Name;
};

// Rows are found by position, so their order must follow the AnimSlot numbers. Slots that name the
// same buffer draw over each other's picture.
constexpr SlotDef slot_defs[AniSl_SLOTS_COUNT] = {
    {SlBuf_SCREEN, 0, 0, 0, -1, SlName_KEEP},
    {SlBuf_PAGE4, LQ_ANIM_SLOT_RESTART, 0, 0, 0, SlName_BILLBOARD},
    {SlBuf_PAGE5, 0, 0, 0, 0, SlName_KEEP},
    {SlBuf_PAGE5_LOW, 0, 0, 0, 0, SlName_KEEP},
    {SlBuf_PAGE5, LQ_ANIM_PLACE_EACH_FRAME, 0, 0, 1, SlName_INTRO},
    {SlBuf_PAGE5, LQ_ANIM_PLACE_EACH_FRAME, 30, 10, 0, SlName_MCOMP},
    {SlBuf_PAGE5, LQ_ANIM_PLACE_EACH_FRAME, 30, 10, 0, SlName_MCOMP},
    {SlBuf_PAGE5, LQ_ANIM_PLACE_EACH_FRAME, 30, 10, 0, SlName_MCOMP},
    {SlBuf_PAGE5_LOW, LQ_ANIM_SLOT_RESTART, 0, 0, 0, SlName_KEEP},
    {SlBuf_PAGE5, 0, 0, 0, 0, SlName_KEEP},
    {SlBuf_PAGE4_LOW, 0, 0, 0, -1, SlName_KEEP},
};

void check_slot(u8 anislot)
{
    LQASSERT(anislot < AniSl_SLOTS_COUNT, EMBANIM_SOURCE);
}

// Two lookups: slot 9 gives anim_slots[9] = 0 and so animations[0]. Different slots may get the
// same player, so its Slot field, not the caller's argument, tells whose animation it holds.
TqAnimation *slot_player(u8 anislot)
{
    check_slot(anislot);
    return &animations[anim_slots[anislot]];
}

// A slot out of range counts as the screen, matching the fallback in
// embanim_type_get_output_buffer.
TqBool slot_is_texture_page(u8 anislot)
{
    return anislot < AniSl_SLOTS_COUNT && slot_defs[anislot].Buffer != SlBuf_SCREEN;
}

u32 scratch_capacity()
{
    if (scratch_buf1 == nullptr)
        return 0;
    return scratch_buf1_size < EMBANIM_SCRATCH_SIZE ? scratch_buf1_size : EMBANIM_SCRATCH_SIZE;
}

// Whether the opened animation's picture lies inside its slot's buffer.
TqBool animation_fits_slot(const TqAnimation *p_anim, u8 anislot)
{
    // Needs an opened file, for the header sizes, and a placed frame buffer, for Xpos, Ypos and
    // Scanline.
    const u32 width = p_anim->Header.Width;
    const u32 height = p_anim->Header.Height;
    const u32 room = embanim_type_get_output_buffer_size(anislot);
    if (embanim_type_get_output_buffer(anislot) == nullptr || room == 0) {
        LqErrorLog("KRVN: %s: No output buffer for animation slot %d, `%s` file\n", "embanim_reinit", (int)anislot,
            p_anim->Filename);
        return 0;
    }
    // A wider row would run on into the next page row even when the total byte count fits.
    if (slot_is_texture_page(anislot) && width > TEXTURE_PAGE_WIDTH) {
        LqErrorLog("KRVN: %s: Animation %ux%u wider than a texture page in slot %d, `%s` file\n", "embanim_reinit",
            (unsigned)width, (unsigned)height, (int)anislot, p_anim->Filename);
        return 0;
    }
    // An empty picture writes no pixels, and the unsigned height - 1 below would wrap round for
    // height 0.
    if (width == 0 || height == 0)
        return 1;
    // A Scanline of 0 is taken as rows packed at the picture's width. The sums are done in 64 bits
    // so that large header values cannot overflow them.
    const s64 stride = p_anim->Scanline != 0 ? p_anim->Scanline : (s64)width;
    const s64 offset = p_anim->Xpos + (s64)p_anim->Ypos * p_anim->Scanline;
    // One past the last pixel written. A 196x200 picture at (30,10) with Scanline 256 has offset
    // 30 + 2560 = 2590 and last = 2590 + 199 * 256 + 196 = 53730, inside a page of 65536.
    const s64 last = offset + (s64)(height - 1) * stride + width;
    if (stride < (s64)width || offset < 0 || last > (s64)room || (u64)width * height > room) {
        LqErrorLog("KRVN: %s: Animation %ux%u at (%d,%d) does not fit the %u bytes of slot %d, `%s` file\n",
            "embanim_reinit", (unsigned)width, (unsigned)height, (int)p_anim->Xpos, (int)p_anim->Ypos,
            (unsigned)room, (int)anislot, p_anim->Filename);
        return 0;
    }
    return 1;
}

// Clears Width * Height bytes in one run from the start of the buffer, and does nothing when the
// buffer is absent or smaller than that.
void zero_output(TqAnimation *p_anim, u8 anislot)
{
    u8 *buf = embanim_type_get_output_buffer(anislot);
    u64 bytes = (u64)p_anim->Header.Width * p_anim->Header.Height;
    if (buf != nullptr && bytes <= embanim_type_get_output_buffer_size(anislot))
        std::memset(buf, 0, (size_t)bytes);
}

// The one place where frames are counted, for both stepping directions: FrameNumber is the number
// of frames shown so far, not the index of the visible one.
void embanim_show_draw_next_frame(TqAnimation *p_anim)
{
    TqBool palette_changed = anim_show_frame(p_anim);
    p_anim->FrameNumber++;
    if (palette_changed) {
        // The palette is changed during the vertical blank so that the change does not show
        // halfway down a picture. The wait comes with every palette change, even when the screen
        // palette is then left alone.
        LqScreenWaitVbi();
        if (anim_can_change_palette)
            LqPaletteSet(anim_palette);
    }
}

} // namespace

void ASM_setup_host_sub6()
{
    for (TqAnimation &anim : animations) {
        // Closing must come before the wipe, which would lose the file handle. The handle is then
        // set explicitly, because zeroed bytes would read as handle 0.
        anim_flic_close(&anim);
        std::memset(&anim, 0, sizeof(anim));
        anim.FileHandle = LQ_FILE_INVALID;
    }
}

void setup_host_sub6() { ASM_setup_host_sub6(); }

// Gives both players a valid slot number before any real slot is opened. setup_host runs it after
// setup_host_sub6 and the intro.
void embanim_init()
{
    for (TqAnimation &anim : animations)
        anim_flic_init(&anim, AniSl_UNUSED_PAGE4_LOW, 0);
}

// Looked up afresh on each call, so a changed screen or page pointer is followed. Null means that
// the texture page is not allocated.
u8 *embanim_type_get_output_buffer(u8 anislot)
{
    if (anislot >= AniSl_SLOTS_COUNT)
        return lqDisplay.WScreen;
    switch (slot_defs[anislot].Buffer) {
    case SlBuf_PAGE4:
        return vec_tmap[EMBANIM_PAGE_A];
    case SlBuf_PAGE4_LOW:
        // The base is tested before the half page is added; otherwise a missing page would give a
        // non-null pointer and pass the callers' null checks.
        return vec_tmap[EMBANIM_PAGE_A] ? vec_tmap[EMBANIM_PAGE_A] + TEXTURE_PAGE_HALF : nullptr;
    case SlBuf_PAGE5:
        return vec_tmap[EMBANIM_PAGE_B];
    case SlBuf_PAGE5_LOW:
        return vec_tmap[EMBANIM_PAGE_B] ? vec_tmap[EMBANIM_PAGE_B] + TEXTURE_PAGE_HALF : nullptr;
    case SlBuf_SCREEN:
    default:
        return lqDisplay.WScreen;
    }
}

u32 embanim_type_get_output_buffer_size(u8 anislot)
{
    if (embanim_type_get_output_buffer(anislot) == nullptr)
        return 0;
    SlotBuffer kind = anislot < AniSl_SLOTS_COUNT ? slot_defs[anislot].Buffer : SlBuf_SCREEN;
    switch (kind) {
    case SlBuf_PAGE4:
    case SlBuf_PAGE5:
        return TEXTURE_PAGE_SIZE;
    case SlBuf_PAGE4_LOW:
    case SlBuf_PAGE5_LOW:
        return TEXTURE_PAGE_HALF;
    case SlBuf_SCREEN:
    default:
        // A negative size would turn into a huge one in the unsigned product below.
        if (lqDisplay.GraphicsScreenWidth <= 0 || lqDisplay.GraphicsScreenHeight <= 0)
            return 0;
        return (u32)lqDisplay.GraphicsScreenWidth * (u32)lqDisplay.GraphicsScreenHeight;
    }
}

void embanim_billboard_select_rand()
{
    // Eight equal draws, weighted by the cases: animation 1 gets one, 2 and 3 get two each, and 0
    // gets the remaining three (3, 4 and 5).
    u16 r = LqRandomPosShort() & 7;
    switch (r) {
    case 0:
        billboard_anim_no = 1;
        break;
    case 1:
    case 2:
        billboard_anim_no = 2;
        break;
    case 6:
    case 7:
        billboard_anim_no = 3;
        break;
    default:
        billboard_anim_no = 0;
        break;
    }
}

void embanim_billboard_broadcast_sound()
{
    if (in_network_game)
        return;
    s16 bldng = ingame.BillboardBuilding;
    // Building 0 means none here, and an index outside the pool is never turned into a Thing.
    if (things == nullptr || bldng <= 0 || bldng >= THINGS_LIMIT)
        return;
    u16 variant = LqRandomPosShort() & 1;
    // The remainder keeps the index inside the table whatever the global holds. Animation 0 with
    // variant 1 plays 220 + 1 = 221.
    u16 sample = (u16)(byte_154BB4[billboard_anim_no % EMBANIM_BILLBOARDS_COUNT] + variant);
    embanim_sound.PlayDist(&things[bldng], sample, 127, 64, 100, 0, 1);
}

TqAnimation *embanim_reinit(u8 anislot)
{
    TqAnimation *p_anim = slot_player(anislot);
    // The player may still hold another slot's file, which has to be closed before the set-up
    // below overwrites its state.
    if (anim_is_opened(p_anim))
        anim_flic_close(p_anim);
    // The scratch buffer is global to the decoder, so it is set again on each opening, together
    // with the size that may be used.
    anim_scratch = scratch_buf1;
    anim_scratch_size = scratch_capacity();
    anim_flic_init(p_anim, anislot, 0);

    const SlotDef &def = slot_defs[anislot];
    // Every slot places its output, so that no player is left without one.
    anim_flic_set_frame_buffer(p_anim, embanim_type_get_output_buffer(anislot), def.Y, def.X, 0, def.Flags);
    if (def.Palette >= 0)
        anim_can_change_palette = (u8)def.Palette;
    switch (def.Name) {
    case SlName_BILLBOARD:
        // The choice comes first: both the sound and the file name depend on billboard_anim_no.
        embanim_billboard_select_rand();
        embanim_billboard_broadcast_sound();
        anim_flic_set_fname(p_anim, "%s/%s-1%d.fli", game_dirs[DirPlace_QData].path, "demo", (int)billboard_anim_no);
        break;
    case SlName_INTRO:
        anim_flic_set_fname(p_anim, "%s/%s.fli", game_dirs[DirPlace_Data].path, "intro");
        break;
    case SlName_MCOMP:
        anim_flic_set_fname(p_anim, "%s/%s.fli", game_dirs[DirPlace_Data].path, "mcomp");
        break;
    case SlName_KEEP:
        break;
    }

    // A billboard that fails to open switches billboard movies off in the game flags; other slots
    // only report null.
    if (anim_flic_show_open(p_anim) == -1) {
        if (anislot == AniSl_BILLBOARD)
            ingame.Flags &= ~GamF_BillboardMovies;
        return nullptr;
    }
    // The picture size is known only after opening, so the check comes here, before any frame is
    // decoded. A misfit is closed again, which makes the stepping functions treat the slot as
    // finished.
    if (!animation_fits_slot(p_anim, anislot)) {
        anim_flic_close(p_anim);
        return nullptr;
    }
    p_anim->BytesConsumed += LQ_FLI_FILE_HEADER_SIZE;
    return p_anim;
}

s32 embanim_do_next_frame(u8 anislot)
{
    TqAnimation *p_anim = slot_player(anislot);
    active_anim = anim_slots[anislot];
    // A closed slot shows nothing; it is not reopened, so that a missing or
    // broken file is not opened again every frame.
    if (!anim_is_opened(p_anim))
        return 1;
    // The sounds go by frames already shown: with 20 frames, one plays before the first frame and
    // one before the eleventh. With a single frame, half is 0 and both play together.
    if (anislot == AniSl_EQVIEW || anislot == AniSl_CYBORG_INOUT) {
        if (p_anim->FrameNumber == 0)
            embanim_sound.PlayHeap(0, SMP_EMBANIM_MODEL_START, 127, 64, 100, 0, 3);
        if (p_anim->FrameNumber == p_anim->Header.NumFrames / 2)
            embanim_sound.PlayHeap(0, SMP_EMBANIM_MODEL_HALF, 127, 64, 100, 0, 3);
    }
    if (p_anim->FrameNumber < p_anim->Header.NumFrames) {
        // The buffer comes from the player's own slot, because that is the one the picture was
        // checked against; the caller's slot may merely share the player.
        anim_show_prep_next_frame(p_anim, embanim_type_get_output_buffer((u8)p_anim->Slot));
        embanim_show_draw_next_frame(p_anim);
        return 0;
    }
    // Reached one call after the last frame, so that frame stays up for a full step. Flags and
    // Slot are read after closing and must survive it. A restarting slot still returns 1, and its
    // first frame is drawn by the next call.
    anim_flic_close(p_anim);
    if (p_anim->Flags & LQ_ANIM_SLOT_RESTART)
        embanim_reinit((u8)p_anim->Slot);
    return 1;
}

// FLIC frames mostly store changes to the frame before, so stepping back means decoding again from
// the first frame; the cost grows with the frame number.
s32 embanim_do_prev_frame(u8 anislot)
{
    TqAnimation *p_anim = slot_player(anislot);
    active_anim = anim_slots[anislot];
    if (!anim_is_opened(p_anim))
        return 1;
    const u8 own_slot = (u8)p_anim->Slot;
    // With 5 frames shown, n is 4 and four frames are decoded again. With none shown it wraps to
    // the last frame; with one shown n is 0, and the animation is cleared and closed below.
    s32 n = p_anim->FrameNumber != 0 ? p_anim->FrameNumber - 1 : p_anim->Header.NumFrames;
    if (n >= 1) {
        anim_flic_show_replay(p_anim);
        // Replay has to start from a blank picture, or pixels of the later frame could remain
        // where the early frames write nothing.
        zero_output(p_anim, own_slot);
        anim_show_prep_next_frame(p_anim, embanim_type_get_output_buffer(own_slot));
        embanim_show_draw_next_frame(p_anim);
        // Starts at 2 because the first frame was decoded above, where the output buffer was
        // passed in.
        for (s32 i = 2; i <= n; i++) {
            anim_show_prep_next_frame(p_anim, nullptr);
            embanim_show_draw_next_frame(p_anim);
        }
        return 0;
    }
    zero_output(p_anim, own_slot);
    anim_flic_close(p_anim);
    if (p_anim->Flags & LQ_ANIM_SLOT_RESTART)
        embanim_reinit(own_slot);
    return 1;
}

s16 embanim_current_frame_number(u8 anislot)
{
    return slot_player(anislot)->FrameNumber;
}

void embanim_clear_output_buffer(u8 anislot)
{
    // The area to clear comes from the header of the open file, so a closed slot leaves its buffer
    // as it is.
    TqAnimation *p_anim = slot_player(anislot);
    if (anim_is_opened(p_anim))
        zero_output(p_anim, anislot);
}

// Only stores the name (7 gives net07.fli); embanim_reinit must follow to open it. This suits
// slots marked SlName_KEEP, as the others have their name replaced there.
void embanim_set_netscan_file(u8 anislot, u8 number)
{
    anim_flic_set_fname(slot_player(anislot), "%s/net%02d.fli", game_dirs[DirPlace_DataEquip].path, (int)number);
}

void embanim_set_weapon_model_file(u8 anislot, u8 number)
{
    anim_flic_set_fname(slot_player(anislot), "%s/wep-%02d.fli", game_dirs[DirPlace_DataEquip].path, (int)number);
}

void embanim_set_cybmod_model_file(u8 anislot, u8 number)
{
    // A bad slot is logged and ignored here, before it can index anim_slots.
    if (anislot >= AniSl_SLOTS_COUNT) {
        LqErrorLog("KRVN: %s: No animation slot %d\n", __func__, (int)anislot);
        return;
    }
    anim_flic_set_fname(&animations[anim_slots[anislot]], "%s/mod-%02d.fli", game_dirs[DirPlace_DataEquip].path,
        (int)number);
}

void embanim_set_cyborg_part_file(u8 anislot, u8 part, u8 kind)
{
    TqAnimation *p_anim = slot_player(anislot);
    const char *dir = game_dirs[DirPlace_QDataEquip].path;
    // Kind 1 names files from the old set of mods with the letter 'o'; kind 2 uses the current set
    // with 'i'. For kind 1, part 2, body 1 and arms 3 the file is m1a3o.fli.
    const u8 *mods = (kind == 1) ? old_flic_mods : flic_mods;
    const int body = mods[0];
    const int arms = mods[2];
    const int legs = mods[3];
    // Kind 0 ignores the part: one file, chosen by body and arms together, without a direction
    // letter.
    if (kind == 0) {
        anim_flic_set_fname(p_anim, "%s/m%da%d.fli", dir, (int)flic_mods[0], (int)flic_mods[2]);
        return;
    }
    // Any other kind leaves the player's file name unchanged.
    if (kind != 1 && kind != 2)
        return;
    const char io = (kind == 1) ? 'o' : 'i';
    switch (part) {
    case 0:
        anim_flic_set_fname(p_anim, "%s/m%db%c.fli", dir, body, io);
        break;
    case 1:
        anim_flic_set_fname(p_anim, "%s/m%dbb%c.fli", dir, body, io);
        break;
    case 2:
        anim_flic_set_fname(p_anim, "%s/m%da%d%c.fli", dir, body, arms, io);
        break;
    case 3:
        anim_flic_set_fname(p_anim, "%s/m%dl%d%c.fli", dir, body, legs, io);
        break;
    default:
        LqAssertFail("!\"unreachable\"", EMBANIM_SOURCE, __LINE__);
    }
}

// The _NP wrappers take no player and use the one last stepped, so they depend on active_anim
// being set first. The remainder keeps the index within the two players.
void anim_show_FLI_SS2_NP()
{
    anim_show_FLI_SS2(&animations[active_anim % EMBANIM_PLAYERS_COUNT]);
}

void anim_show_FLI_BRUN_NP()
{
    anim_show_FLI_BRUN(&animations[active_anim % EMBANIM_PLAYERS_COUNT]);
}

void anim_show_FLI_LC_NP()
{
    anim_show_FLI_LC(&animations[active_anim % EMBANIM_PLAYERS_COUNT]);
}
