// A HUD over a small world: the thing world of thing_world_fixture.h, a
// 640 x 480 work screen between guard bands, a HUD sprite set in which
// sprite n is a solid block of colour n (so every drawn pixel names its
// sprite), a fade table that keeps colours except row 16 (the dark row,
// which sets bit 0x80), the HUD colours 201..205, and a panel layout held in
// memory; the local player has four agents.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "draw_canvas.h"
#include "fx_sprite.h"
#include "thing_world_fixture.h"

#include "game_sprts.h"
#include "hud.h"
#include "renderer.h"
#include "user_input.h"

// The HUD sprite set in the HUD set's slot: sprite n is w x h of colour n.
struct HudBlockSprites {
    FxSpriteSet set;
    explicit HudBlockSprites(int count, int w = 8, int h = 6)
    {
        std::vector<FxImage> images;
        for (int n = 0; n < count; n++)
            images.push_back(fx_image_new(w, h, (s16)n));
        reset_pop_sprites();
        pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
        set = fx_sprite_set_build(images);
        pop1_sprites = set.Tab.data();
        pop1_sprites_end = set.Tab.data() + set.Tab.size();
        pop1_data = set.Dat.data();
        pop1_data_end = set.Dat.data() + set.Dat.size();
        setup_pop_sprites();
    }
    ~HudBlockSprites()
    {
        reset_pop_sprites();
        pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
    }
};

class HudWorld : public ThingWorld {
protected:
    static constexpr u8 BACKGROUND = 250;
    static constexpr u8 DARK_BIT = 0x80;
    // The fade row of the grey panels: the panel sprites' colours (30 on)
    // have brightness 16, the background 0, and the grey brightness is 8,
    // so the low-transparency level is 8 + 0 + 8.
    static constexpr int GREY_ROW = 16;
    DrawCanvas canvas{640, 480, 0, 0, 640, 480};
    std::vector<u8> fade = std::vector<u8>(64 * 256);
    HudBlockSprites sprites{100};
    s16 agents[4] = {};

    void SetUp() override
    {
        ThingWorld::SetUp();
        for (int row = 0; row < 64; row++)
            for (int c = 0; c < 256; c++)
                fade[row * 256 + c] = (u8)((row == GREY_ROW) ? (c | DARK_BIT) : c);
        lqDisplay.FadeTable = fade.data();
        canvas.clear(BACKGROUND);
        for (int i = 0; i < COLOUR_LOOKUP_LEN; i++)
            colour_lookup[i] = (u8)(200 + i);
        for (int i = 0; i < 256; i++)
            low_trans_grey_pal_bright[i] = (i >= 30 && i < 60) ? 16 : 0;
        LowTransGrey_InitBrightLimitTable();
        ingame.Scanner.Brightness = 8;
        ingame.Scanner.Contrast = 5;
        ingame.Flags |= GamF_PanelsShown;
        ingame.DisplayMode = DpM_ENGINEPLY;
        ingame.PanelPermutation = -2;
        local_player_no = 0;
        mouser = 0;
        playable_agents = 4;
        gameturn = 2;
        lqDisplay.MouseX = lqDisplay.MouseY = -1000;
        lqDisplay.MouseReleaseX = lqDisplay.MouseReleaseY = -1000;
        lqDisplay.RightHeld = lqDisplay.LeftHeld = 0;
        for (int i = 0; i < PANELS_MAX; i++)
            panel_clear(&game_panel_custom[i]);
        game_panel = game_panel_custom;
        game_panel_custom_shifts = PanelShift{};
        game_panel_shifts = &game_panel_custom_shifts;
        panel_set_default_colours(&game_panel_custom_style);
        game_panel_style = &game_panel_custom_style;
        for (int a = 0; a < 4; a++) {
            agents[a] = make_thing(TT_PERSON, 1, 40 + 4 * a, 40);
            Thing *p = &things[agents[a]];
            p->Flag |= TngF_PlayerAgent;
            p->U.UPerson.ComCur = (s16)a;
            p->Health = p->U.UPerson.MaxHealth = 100;
            players[0].Agents[a] = (u32)agents[a];
        }
        players[0].ControlledThing[0] = (u32)agents[0];
        for (int p = 0; p < PLAYERS_LIMIT; p++)
            players[p].UserInputs[0].ControlMode = UInpCtr_MOUSE;
        agent_with_mouse_over_weapon = 255;
        scrollinfo_pos = 90;
        scrollinfo_vel = 0;
    }
    void TearDown() override
    {
        lqDisplay.FadeTable = nullptr;
        game_panel = nullptr;
        game_panel_shifts = nullptr;
        game_panel_style = nullptr;
        ThingWorld::TearDown();
    }

    // Panel n as a plain sprite panel at (x, y), of a type, for agent slot id.
    Panel &put_panel(int n, s16 spr, s16 x, s16 y, u8 type = PanT_Default, u8 id = 0)
    {
        Panel &p = game_panel_custom[n];
        p.Spr[0] = spr;
        p.X = x, p.Y = y;
        p.Type = type;
        p.ID = id;
        return p;
    }
    void set_shift(int shift_no, s32 x, s32 y) { game_panel_custom_shifts.Sh[shift_no - 1] = PanelShiftPair{x, y}; }
    // Pixels of a colour on the screen.
    int count(u8 colour) const
    {
        int n = 0;
        for (s32 i = 0; i < canvas.sw * canvas.sh; i++)
            n += canvas.screen[i] == colour;
        return n;
    }
    u8 at(s32 x, s32 y) const { return canvas.screen[y * canvas.sw + x]; }
};
