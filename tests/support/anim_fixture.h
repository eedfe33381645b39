// Animation tables and a multicolour sprite set made in a test's own
// buffers and installed where the frame drawers look for them.
#pragma once
#include <vector>

#include "enginsprt.h"
#include "fx_sprite.h"
#include "game_sprts.h"
#include "renderer.h"
#include "enginshadw.h"

struct AnimFixture {
    FxSpriteSet set;
    std::vector<u8> tab, dat;
    std::vector<MelementAni> elements{MelementAni{}};  // element 0 is never drawn
    std::vector<Frame> frames;
    std::vector<u16> starts;

    // Sprite 0 is not drawable: the images given become sprites 1 on.
    explicit AnimFixture(const std::vector<FxImage> &images)
    {
        std::vector<FxImage> all{fx_image_new(1, 1, 1)};
        all.insert(all.end(), images.begin(), images.end());
        set = fx_sprite_set_build(all);
        tab.assign(set.Tab.begin(), set.Tab.end());
        dat.assign(set.Dat.begin(), set.Dat.end());
    }
    ~AnimFixture()
    {
        reset_multicolor_sprites();
        m_sprites = m_sprites_end = m_sprites_data = m_sprites_data_end = nullptr;
        nstart_ani = nstart_ani_end = nullptr;
        ::frame = ::frame_end = nullptr;
        melement_ani = mele_ani_end = nullptr;
        anim_draw_reset_log();
        shadows_reset_log();
    }
    // An element showing sprite spr (1 on) at (x, y) pixels; flags as stored.
    u16 element(u16 spr, s16 x, s16 y, u16 flags = 0, u16 next = 0)
    {
        elements.push_back(MelementAni{(u16)(spr * 6), (s16)(x * 2), (s16)(y * 2), flags, next});
        return (u16)(elements.size() - 1);
    }
    // Flags of an element of version `version` in slot `slot`.
    static u16 versioned(u16 slot, u16 version, u16 draw_flags = 0)
    {
        return (u16)((slot << 4) | (version << 9) | draw_flags);
    }
    // A frame of the elements given (chained in order), w x h pixels.
    u16 frame(const std::vector<u16> &els, u8 w, u8 h, u16 next = 0)
    {
        for (size_t i = 0; i + 1 < els.size(); i++)
            elements[els[i]].Next = els[i + 1];
        frames.push_back(Frame{els.empty() ? (u16)0 : els[0], (u8)(w * 2), (u8)(h * 2), 0, 0, next});
        return (u16)(frames.size() - 1);
    }
    void install()
    {
        m_sprites = tab.data();
        m_sprites_end = tab.data() + tab.size();
        m_sprites_data = dat.data();
        m_sprites_data_end = dat.data() + dat.size();
        setup_multicolor_sprites();
        if (starts.empty())
            starts.push_back(0);
        nstart_ani = reinterpret_cast<u8 *>(starts.data());
        nstart_ani_end = nstart_ani + starts.size() * 2;
        ::frame = reinterpret_cast<u8 *>(frames.data());
        ::frame_end = ::frame + frames.size() * sizeof(Frame);
        melement_ani = reinterpret_cast<u8 *>(elements.data());
        mele_ani_end = melement_ani + elements.size() * sizeof(MelementAni);
    }
};

// A solid w x h sprite image of one colour.
inline FxImage solid_image(int w, int h, s16 colour)
{
    return fx_image_new(w, h, colour);
}
