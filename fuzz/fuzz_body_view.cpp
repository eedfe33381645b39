// libFuzzer target for the cryo chamber's body view: the input is a put-on
// FLIC, read by the game's FLIC player into a buffer the size of its
// animation slot, and a part picture of any length. The figure is stepped
// through its put-on, take-off and breathing animations for 200 frames with
// every part picture and frame taken from the input, into part buffers with
// guard bands on both sides; a touched guard byte aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "control.h"
#include "cybmods.h"
#include "dirs.h"
#include "embanim.h"
#include "feblokey.h"
#include "feequip.h"
#include "femain.h"
#include "guiboxes.h"
#include "lqflic.h"
#include "menus.h"
#include "purpldrwlst.h"

namespace {

constexpr uint32_t SLOT_BYTES = 32768;  // half a texture page, as slots 3 and 8 have
constexpr uint32_t SCRATCH_BYTES = 65536 + 1024;
constexpr size_t GUARD = 256;
constexpr uint8_t GUARD_BYTE = 0xA5;
constexpr int FRAMES = 200;
const char *const FUZZ_FILE = "fuzz_body_view.fli";

std::vector<u8> slot_out(SLOT_BYTES);
std::vector<u8> scratch(SCRATCH_BYTES);
std::vector<u8> block(GUARD + FE_CYBORG_PART_BUF_SIZE + GUARD);
std::vector<PurpleDrawItem> draw_items(PURPLE_DRAW_ITEMS_MAX);
TqAnimation anim;
bool anim_open;
const u8 *picture;
s32 picture_len;

void set_file(u8, u8, u8) {}

TqBool open_anim(u8)
{
    if (anim_open)
        anim_flic_close(&anim);
    anim_open = false;
    anim = TqAnimation{};
    anim_scratch = scratch.data();
    anim_scratch_size = SCRATCH_BYTES;
    anim_flic_set_fname(&anim, "%s", FUZZ_FILE);
    anim_flic_init(&anim, AniSl_CYBORG_INOUT, 0);
    anim_flic_set_frame_buffer(&anim, slot_out.data(), 0, 0, 0, 0);
    if (anim_flic_show_open(&anim) != 1)
        return false;
    // As the slots refuse a picture larger than their buffer.
    if ((uint64_t)anim.Header.Width * anim.Header.Height > SLOT_BYTES) {
        anim_flic_close(&anim);
        return false;
    }
    anim_open = true;
    return true;
}

void show_one()
{
    anim_show_prep_next_frame(&anim, slot_out.data());
    anim_show_frame(&anim);
    anim.FrameNumber++;
}

s32 next_frame(u8)
{
    if (!anim_open || anim.FrameNumber >= anim.Header.NumFrames || anim.FrameNumber >= 64)
        return 1;
    show_one();
    return 0;
}

s32 prev_frame(u8)
{
    if (!anim_open)
        return 1;
    s32 n = anim.FrameNumber != 0 ? anim.FrameNumber - 1 : anim.Header.NumFrames;
    if (n > 64)
        n = 64;
    if (n < 1)
        return 1;
    anim_flic_show_replay(&anim);
    for (s32 i = 1; i <= n; i++)
        show_one();
    anim.FrameNumber = (s16)n;
    return 0;
}

void clear_output(u8) { std::memset(slot_out.data(), 0, slot_out.size()); }

const u8 *frame(u8, s32 *w, s32 *h, s32 *pitch)
{
    if (!anim_open || anim.Header.Width == 0 || anim.Header.Height == 0)
        return nullptr;
    *w = anim.Header.Width;
    *h = anim.Header.Height;
    *pitch = anim.Header.Width;
    return slot_out.data();
}

s32 load_picture(const char *, const u8 **pp)
{
    *pp = picture;
    return picture_len;
}

void check_guards()
{
    for (size_t i = 0; i < GUARD; i++)
        if (block[i] != GUARD_BYTE || block[block.size() - 1 - i] != GUARD_BYTE)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    size_t flic_len = (size_t)data[1] | ((size_t)data[2] << 8);
    data += 3;
    size -= 3;
    if (flic_len > size)
        flic_len = size;
    FILE *f = std::fopen(FUZZ_FILE, "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, flic_len, f);
    std::fclose(f);
    picture = data + flic_len;
    picture_len = (s32)(size - flic_len);

    blokey_anim = BlokeyAnimApi{set_file, open_anim, next_frame, prev_frame, clear_output, frame, load_picture};
    std::memset(block.data(), GUARD_BYTE, block.size());
    cryo_cyborg_part_buf = block.data() + GUARD;
    purple_draw_list = draw_items.data();
    game_dirs[DirPlace_QDataEquip].path = ".";
    gui_play_sample_fn = nullptr;
    gui_sample_playing_fn = nullptr;
    game_projector_speed = 0;

    // Agent 0 with all four parts at level 1 (or the flags' levels).
    cryo_agents = CryoAgents{};
    cryo_agents.NumAgents = 4;
    local_player_no = 0;
    u16 *mods = &cryo_agents.Mods[0];
    set_cybmod_chest_level(mods, (u8)(1 + (flags & 1)));
    set_cybmod_arms_level(mods, (u8)(1 + ((flags >> 1) & 1)));
    set_cybmod_legs_level(mods, (u8)(1 + ((flags >> 2) & 1)));
    if (!(flags & 0x08))
        set_cybmod_brain_level(mods, 1);
    players[0].AgentMods[0] = *mods;
    selected_agent = (flags & 0x10) ? SELAGENT_ALL : 0;

    ScreenBox box{};
    box.X = 212;
    box.Y = 122;
    box.Width = 203;
    box.Height = 303;
    purple_draw_index = 0;
    show_cryo_blokey(&box);
    for (int i = 0; i < FRAMES; i++) {
        purple_draw_index = 0;
        if (i == FRAMES / 2) {
            // A new chest: every part comes off and goes on again.
            set_cybmod_chest_level(mods, 3);
            mod_draw_update_on_change(cybmod_type(MODGRP_CHEST, 3));
        }
        draw_blokey_body_mods(&box);
        check_guards();
    }
    if (anim_open)
        anim_flic_close(&anim);
    anim_open = false;
    purple_draw_list = nullptr;
    purple_draw_index = 0;
    cryo_cyborg_part_buf = nullptr;
    blokey_anim = blokey_anim_default;
    return 0;
}
