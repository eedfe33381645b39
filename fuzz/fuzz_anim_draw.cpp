// libFuzzer target for the animation tables: the multicolour ".tab" and
// ".dat", "nsta-0.ani", "nfra-0.ani" and "mele-0.ani" cut from the input
// (a scale byte, a versions word and four u16 lengths first), put where the
// start-up load leaves them and checked as start-up checks them. Frames are
// then drawn unscaled, scaled, with versions and as HUD frames into a small
// screen, and pre-rendered as shadows into a page of 256 x 256; nothing may
// be drawn past either.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "enginshadw.h"
#include "enginsprt.h"
#include "game.h"
#include "game_sprts.h"
#include "lqdraw.h"
#include "lqmemory.h"
#include "lqpalette.h"
#include "lqscreen.h"
#include "lqsprscale.h"
#include "renderer.h"

namespace {

constexpr int GUARD = 256;
constexpr uint8_t BACKGROUND = 0xA5;
constexpr int HEADER = 11;

struct Target {
    int w, h;
    std::vector<uint8_t> mem;
    Target(int w_, int h_) : w(w_), h(h_), mem((size_t)(w_ * h_ + 2 * GUARD), BACKGROUND)
    {
        lqDisplay.WScreen = mem.data() + GUARD;
        lqDisplay.GraphicsScreenWidth = w;
        lqDisplay.GraphicsScreenHeight = h;
        lqDisplay.DrawFlags = 0;
        LqScreenSetGraphicsWindow(0, 0, (u32)w, (u32)h);
    }
    void check() const
    {
        for (int i = 0; i < GUARD; i++)
            if (mem[(size_t)i] != BACKGROUND || mem[mem.size() - 1 - (size_t)i] != BACKGROUND)
                std::abort();
    }
};

const char *const files[] = {"data/mspr-0.tab", "data/mspr-0.dat", "data/nsta-0.ani", "data/nfra-0.ani",
    "data/mele-0.ani"};

TqLoadFile *row_of(const char *name)
{
    int idx = LqDataFindNameIndex(missionspr_load_files, name);
    return (idx < 0) ? nullptr : &missionspr_load_files[idx];
}

// The bytes as the start-up load leaves them: an exactly sized block.
void put_row(const char *name, const uint8_t *bytes, size_t len)
{
    TqLoadFile *row = row_of(name);
    if (row == nullptr)
        std::abort();
    LqDataFree(row);
    row->SLength = 0;
    if (len == 0)
        return;
    u8 *p = (u8 *)LqMemoryAlloc((u32)len);
    if (p == nullptr)
        std::abort();
    std::memcpy(p, bytes, len);
    *row->Start = p;
    if (row->SEnd != nullptr)
        *row->SEnd = p + len;
    row->SLength = (s32)len;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < HEADER)
        return 0;
    const u16 scale_step = data[0];
    const u16 versions_word = (u16)(data[1] | (data[2] << 8));
    size_t lens[5];
    size_t at = HEADER, left = size - HEADER;
    for (int i = 0; i < 4; i++) {
        lens[i] = (size_t)data[3 + 2 * i] | ((size_t)data[4 + 2 * i] << 8);
        if (lens[i] > left)
            lens[i] = left;
        left -= lens[i];
    }
    lens[4] = left;
    for (int i = 0; i < 5; i++) {
        put_row(files[i], data + at, lens[i]);
        at += lens[i];
    }
    check_mission_sprite_files();
    setup_multicolor_sprites();
    // The colour tables as the game sets them up.
    for (u8 &c : pixmap.fade_table)
        c = (u8)(&c - pixmap.fade_table);
    render_ghost = pixmap.ghost_table;

    u8 versions[FRAME_VERSION_SLOTS];
    frame_versions_unpack(versions, versions_word);
    const u32 frames = anim_frames_count();
    {
        Target t(96, 80);
        for (u32 f = 0; f <= frames && f < 24; f++) {
            const u16 frm = (f < 20) ? (u16)f : (u16)(frames + f);
            for (u16 scale : {(u16)256, (u16)(128 + scale_step * 4)}) {
                overall_scale = scale;
                draw_sorted_sprite1a(frm, 40, 60, 32);
                draw_sorted_sprite1b(versions, frm, 40, 60, 32, 3);
                draw_frame_on_screen(40, 60, frm);
                draw_sort_sprite1c_sub(frm, 40, 60, 20, (u16)(scale_step * 8));
                draw_hud_frame_on_screen(40, 60, frm, scale);
                draw_hud_frame_on_screen_unscaled_but_scale_pos(40, 60, frm, scale);
                draw_frame_scaled_alpha(40, 60, frm, (u16)(scale_step * 16), 32);
                t.check();
            }
        }
        overall_scale = 256;
        lqSpriteReMapPtr = nullptr;
        lqDisplay.WScreen = nullptr;
    }
    {
        // The shadow pre-render of animations 0, 4, 8 ... into a page.
        Target t(256, 256);
        u16 anims[MUCOL_SHADOW_ANIMS_COUNT];
        for (u16 k = 0; k < MUCOL_SHADOW_ANIMS_COUNT; k++)
            anims[k] = (u16)(4 * k + (versions_word & 3));
        draw_shadows_for_multicolor_sprites(anims, 1 + scale_step % MUCOL_SHADOW_ANIMS_COUNT);
        std::vector<u8> page(MUCOL_SHADOW_BITMAP_DIM * MUCOL_SHADOW_BITMAP_DIM);
        copy_from_screen_ani(page.data());
        t.check();
        lqDisplay.WScreen = nullptr;
    }
    reset_multicolor_sprites();
    for (const char *name : files) {
        TqLoadFile *row = row_of(name);
        LqDataFree(row);
        row->SLength = 0;
    }
    anim_draw_reset_log();
    shadows_reset_log();
    return 0;
}
