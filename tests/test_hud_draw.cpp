// The HUD panels: the panel walk and its styles, the agents' bars, the
// extra-sprite swap, the objective ticker, the scanner box, the weapon
// buttons, lists and four-packs, and drawing that stays inside the screen.
#include <gtest/gtest.h>

#include <vector>

#include "hud_world_fixture.h"

#include "people.h"
#include "weapon.h"

namespace {

using HudPanelWalk = HudWorld;

TEST_F(HudPanelWalk, ListStopsAtTheFirstPanelWithoutSprite)
{
    put_panel(0, 30, 10, 10);
    put_panel(1, 31, 30, 10);
    game_panel_custom[2].Spr[0] = -1;
    put_panel(3, 32, 50, 10);
    EXPECT_FALSE(draw_new_panel());
    EXPECT_EQ(count(30), 8 * 6);
    EXPECT_EQ(count(31), 8 * 6);
    EXPECT_EQ(count(32), 0);
}

TEST_F(HudPanelWalk, GreyStyleDrawsDarkenedAndPrealpPieces)
{
    struct Case {
        s8 style;
        u8 std_colour;
        int prealp_pixels;
    };
    const Case cases[] = {{-1, (u8)(30 | DARK_BIT), 48}, {-2, 30, 0}, {0, 30, 0}, {2, 30, 0}};
    for (const Case &c : cases) {
        canvas.clear(BACKGROUND);
        ingame.PanelPermutation = c.style;
        draw_new_panel_sprite_std(10, 10, 30);
        draw_new_panel_sprite_prealp(100, 10, 33);
        EXPECT_EQ(at(12, 12), c.std_colour) << "style " << (int)c.style;
        EXPECT_EQ(count((u8)(33 | DARK_BIT)) + count(33), c.prealp_pixels) << "style " << (int)c.style;
    }
}

TEST_F(HudPanelWalk, HealthAboveItsMaximumGivesAFullAndAPartBar)
{
    struct Case {
        s16 health;
        int red_rows_width; // pixels per row of the second bar, 0 none
    };
    // A slanted box of width w covers w + 1 pixels a row.
    const Case cases[] = {{150, 21}, {100, 0}, {300, 41}};
    for (const Case &c : cases) {
        canvas.clear(BACKGROUND);
        things[agents[1]].Health = c.health;
        draw_new_panel_health_overlay(100, 100, 40, 6, &things[agents[1]]);
        EXPECT_EQ(count(colour_lookup[2]), 6 * c.red_rows_width) << "health " << c.health;
        EXPECT_EQ(count(colour_lookup[1]) + count(colour_lookup[2]), 6 * 41) << "health " << c.health;
    }
}

TEST_F(HudPanelWalk, ReloadingWeaponButtonBlinksOnOddTurns)
{
    put_panel(0, 40, 10, 10, PanT_AgentWeapon, 0);
    things[agents[0]].U.UPerson.CurrentWeapon = 1;
    struct Case {
        u32 turn;
        u8 delay;
        bool drawn;
    };
    const Case cases[] = {{2, 0, true}, {3, 0, true}, {2, 5, false}, {3, 5, true}};
    for (const Case &c : cases) {
        canvas.clear(BACKGROUND);
        gameturn = c.turn;
        player_agent_set_weapon_delay(0, 0, 1, c.delay);
        draw_new_panel();
        EXPECT_EQ(count(40) > 0, c.drawn) << "turn " << c.turn << " delay " << (int)c.delay;
        EXPECT_EQ(hud_agent_flags[0] & HudAgF_SHOWN, HudAgF_SHOWN);
    }
}

TEST_F(HudPanelWalk, BusyAgentPanelIsDark)
{
    put_panel(0, 40, 10, 10, PanT_AgentBadge, 2);
    things[agents[2]].Flag |= TngF_InVehicle;
    draw_new_panel();
    EXPECT_EQ(at(12, 12), (u8)(40 | DARK_BIT));
}

TEST_F(HudPanelWalk, ExtraSpritesSwapInOnceAndBack)
{
    Panel &p = put_panel(0, 40, 10, 10, PanT_WeaponEnergy);
    p.Spr[1] = 41, p.Spr[2] = 42;
    p.ExtraSpr[0] = 50, p.ExtraSpr[1] = 51, p.ExtraSpr[2] = 52;
    things[agents[0]].Flag |= 0x100;
    update_game_panel();
    EXPECT_EQ(p.Spr[0], 50);
    EXPECT_EQ(p.ExtraSpr[0], 40);
    EXPECT_TRUE(p.Flags & PanF_EXTRA_SPRITES_SHOWN);
    // Swapping in what is swapped in already changes nothing.
    update_game_panel();
    EXPECT_EQ(p.Spr[0], 50);
    EXPECT_EQ(p.Spr[2], 52);
    things[agents[0]].Flag &= ~0x100u;
    update_game_panel();
    EXPECT_EQ(p.Spr[0], 40);
    EXPECT_EQ(p.ExtraSpr[2], 52);
    EXPECT_FALSE(p.Flags & PanF_EXTRA_SPRITES_SHOWN);
    update_game_panel();
    EXPECT_EQ(p.Spr[0], 40);
}

TEST_F(HudPanelWalk, TickerMovesWithAndWithoutAChatLine)
{
    struct Case {
        u8 network;
        u8 panel_state;
        s32 pos, vel, end;
        s32 want_pos, want_vel;
    };
    const Case cases[] = {
        {0, 0, 90, 0, 100, 86, 0},      // left by 2h / 9
        {0, 0, 90, 0, -1, 196, 0},      // restarts at the right edge
        {1, 0, 90, 0, 100, 86, 0},      // a network game without typing
        {1, 17, -10, 0, 100, -8, -19},  // typing, end short: right by h / 9
        {1, 17, -1, 0, 100, 0, -19},    // never past 0
        {1, 17, 50, 0, 630, 48, 9},     // typing, end near the right edge
        {1, 17, 50, 3, 500, 48, 2},     // between: the velocity runs out
    };
    for (const Case &c : cases) {
        in_network_game = c.network;
        players[0].PanelMode[0] = c.panel_state;
        scrollinfo_pos = c.pos;
        scrollinfo_vel = c.vel;
        SCANNER_objective_info_move(200, 18, c.end);
        EXPECT_EQ(scrollinfo_pos, c.want_pos) << "pos " << c.pos << " end " << c.end;
        EXPECT_EQ(scrollinfo_vel, c.want_vel) << "pos " << c.pos << " end " << c.end;
    }
    in_network_game = 0;
}

// A restart or the next mission starts the ticker as the first mission did:
// at its start place, without forced scrolling and without the last
// mission's words.
TEST_F(HudPanelWalk, LevelStartPutsTheTickerBackToItsStart)
{
    // The last mission ended with its banner far along the ticker, while a
    // chat line forced the scrolling.
    static const char banner[] = "MISSION COMPLETE";
    scrollinfo_text = banner;
    scrollinfo_pos = -300;
    scrollinfo_vel = 7;
    init_scanner();
    EXPECT_STREQ(scrollinfo_text, "NO OBJECTIVE");
    EXPECT_EQ(scrollinfo_vel, 0);
    // The first frame moves it on from where a first start has it.
    SCANNER_objective_info_move(200, 18, 100);
    EXPECT_EQ(scrollinfo_pos, 86);
}

TEST_F(HudPanelWalk, ScannerPanelIsCutAtHeight500)
{
    Panel &p = put_panel(5, 1, 10, 10, PanT_Scanner);
    p.Height = 600;
    p.DynaX = 12, p.DynaY = 20, p.DynaW = 100, p.DynaH = 520;
    srm_scanner_size_update();
    EXPECT_EQ(p.Y, 30);
    EXPECT_EQ(p.DynaY, 40);
    EXPECT_EQ(p.Height, 580);
    EXPECT_EQ(p.DynaH, 499);
    EXPECT_EQ(ingame.Scanner.X1, 12);
    EXPECT_EQ(ingame.Scanner.Y1, 40);
    // The box's corners are inclusive: X2 = X1 + width, Y2 = Y1 + height.
    EXPECT_EQ(ingame.Scanner.X2, 12 + 100);
    EXPECT_EQ(ingame.Scanner.Y2, 40 + 499);
    p.Type = PanT_Default;
    srm_scanner_size_update();
    EXPECT_EQ(ingame.Scanner.X2 - ingame.Scanner.X1, 0) << "no scanner panel: an empty box";
    EXPECT_EQ(ingame.Scanner.Y2 - ingame.Scanner.Y1, 0) << "no scanner panel: an empty box";
}

// The translucent line and every bar are cut to the screen: a layout placed
// beyond its edges writes nothing outside it.
TEST_F(HudPanelWalk, TranslucentLineIsCutToTheScreen)
{
    EXPECT_EQ(SCANNER_unkn_func_203(0, 480, 100, 480, 7, 0, 8), -1);
    EXPECT_EQ(SCANNER_unkn_func_203(600, 479, 700, 479, 7, 0, 8), 39);
    EXPECT_EQ(SCANNER_unkn_func_203(639, -20, 639, 500, 7, 0, 8), 479);
    EXPECT_TRUE(canvas.guards_intact());
    EXPECT_EQ(count(7), 40 + 479);
}

TEST_F(HudPanelWalk, OffScreenLayoutDrawsNothingOutsideTheScreen)
{
    const u8 types[] = {PanT_AgentMood, PanT_AgentHealth, PanT_AgentEnergy, PanT_WeaponEnergy, PanT_Objective};
    things[agents[0]].U.UPerson.Mood = -60;
    things[agents[0]].U.UPerson.Stamina = 50;
    things[agents[0]].U.UPerson.MaxStamina = 100;
    things[agents[0]].U.UPerson.WeaponEnergy = 40;
    things[agents[0]].U.UPerson.MaxEnergy = 100;
    things[agents[0]].U.UPerson.ShieldEnergy = 900;
    things[agents[0]].Health = 180;
    const s16 places[][2] = {{-300, 470}, {600, 476}, {630, -50}, {-10, 478}};
    int n = 0;
    for (const auto &pl : places) {
        for (u8 type : types) {
            Panel &p = put_panel(n++, 1, pl[0], pl[1], type, 0);
            p.Width = 400, p.Height = 40;
            p.DynaX = pl[0], p.DynaY = pl[1], p.DynaW = 400, p.DynaH = 30;
        }
    }
    for (u32 turn = 0; turn < 2; turn++) {
        gameturn = turn;
        draw_new_panel();
    }
    EXPECT_TRUE(canvas.guards_intact());
}

// Maxima from level data of 0 (and below) draw no bar instead of dividing.
TEST_F(HudPanelWalk, BarsWithoutAMaximumAreNotDrawn)
{
    Thing &a = things[agents[0]];
    a.Health = 50, a.U.UPerson.MaxHealth = 0;
    a.U.UPerson.Stamina = 50, a.U.UPerson.MaxStamina = 0;
    a.U.UPerson.WeaponEnergy = 50, a.U.UPerson.MaxEnergy = 0;
    a.U.UPerson.Mood = 0;
    const u8 types[] = {PanT_AgentMood, PanT_AgentHealth, PanT_AgentEnergy, PanT_WeaponEnergy};
    int n = 0;
    for (u8 type : types) {
        Panel &p = put_panel(n, 1, 10, (s16)(10 + 20 * n), type, 0);
        p.DynaX = 10, p.DynaY = (s16)(10 + 20 * n), p.DynaW = 40, p.DynaH = 8;
        n++;
    }
    draw_new_panel();
    // Only the mood's centre mark (mood 0: a pixel a row) is left.
    EXPECT_EQ(count(colour_lookup[1]), 0);
    EXPECT_EQ(count(colour_lookup[2]), 8);
    a.U.UPerson.MaxStamina = -5, a.U.UPerson.MaxEnergy = -1;
    draw_new_panel();
    EXPECT_EQ(count(colour_lookup[1]), 0);
}

// --- Weapon buttons and lists.

class HudWeapons : public HudWorld {
protected:
    void SetUp() override
    {
        HudWorld::SetUp();
        set_shift(PaSh_WepNextDistance, 20, 0);
        set_shift(PaSh_WepNextButtonArea, 18, 10);
        set_shift(PaSh_WepCurrButtonArea, 16, 12);
        set_shift(PaSh_WepNextBtnToSymbol, 1, 1);
        set_shift(PaSh_WepCurrBtnToSymbol, 2, 2);
        set_shift(PaSh_AgentWeaponToList, 0, 20);
        set_shift(PaSh_WepFourpackSize, 3, 3);
        for (int i = 0; i < PaSh_FOURPACK_SLOTS; i++)
            game_panel_custom_shifts.Sh[PaSh_FOURPACK_SLOTS_PAIR + i] = PanelShiftPair{i * 5, 0};
        for (int a = 0; a < 4; a++)
            put_panel(20 + a, 1, (s16)(100 + 60 * a), 400);
        put_panel(24, 2, 0, 0);
        put_panel(25, 2, 0, 0);
        put_panel(26, 3, 100, 300);
    }
    u8 under_mouse() const { return players[0].PanelWeapon[0]; }
};

TEST_F(HudWeapons, PanelStyleListSkipsToKeepTheCurrentWeaponInView)
{
    ingame.PanelPermutation = 0;
    Thing &a = things[agents[0]];
    a.U.UPerson.WeaponsCarried = 0x1FF; // weapons 1 to 9
    a.U.UPerson.CurrentWeapon = 6;
    const u8 agent_flags[4] = {1, 1, 1, 1};
    struct Case {
        s32 mouse_x;
        u8 weapon;
    };
    const Case cases[] = {{100, 2}, {120, 3}, {200, 7}, {220, 0}, {98, 0}};
    for (const Case &c : cases) {
        lqDisplay.MouseX = c.mouse_x, lqDisplay.MouseY = 302;
        EXPECT_EQ(draw_weapons_panel(agent_flags), c.weapon != 0) << "x " << c.mouse_x;
        EXPECT_EQ(under_mouse(), c.weapon) << "x " << c.mouse_x;
    }
    // Six list buttons were drawn from the origin; the weapon with index 6
    // in the carried set (the sixth shown) has the other button.
    canvas.clear(BACKGROUND);
    lqDisplay.MouseX = -100;
    draw_weapons_panel(agent_flags);
    const u8 buttons[7] = {12, 12, 12, 12, 12, 13, BACKGROUND};
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(at(100 + 20 * k, 300), buttons[k]) << "entry " << k;
}

TEST_F(HudWeapons, CountsOfWeaponsAroundTheCurrentOne)
{
    s32 before, after;
    EXPECT_EQ(count_weapons_in_flags(&before, &after, 0x1FF, 6), 9);
    EXPECT_EQ(before, 5);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(count_weapons_in_flags(&before, &after, 0x80000000u | 0x5, 0), 2);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 2);
}

TEST_F(HudWeapons, FourPackBoxesStopAtEight)
{
    const u8 kind = weapon_fourpack_index(WEP_GRENADE);
    ASSERT_LT(kind, FOURPACK_KINDS);
    struct Case {
        u8 items;
        s8 style;
        int boxes;
        u8 colour;
    };
    const Case cases[] = {{11, -2, 8, 247}, {3, -2, 3, 247}, {0, -2, 0, 247}, {11, -3, 8, 26}};
    for (const Case &c : cases) {
        canvas.clear(BACKGROUND);
        ingame.PanelPermutation = c.style;
        players[0].AgentFourPacks[kind * AGENTS_PER_PLAYER + 1] = c.items;
        draw_fourpack_items(200, 200, 1, WEP_GRENADE);
        EXPECT_EQ(count(c.colour), 9 * c.boxes) << (int)c.items << " items";
    }
    canvas.clear(BACKGROUND);
    draw_fourpack_items(200, 200, 1, 1);
    EXPECT_EQ(count(BACKGROUND), canvas.sw * canvas.sh) << "not a four-pack kind";
}

TEST_F(HudWeapons, FoldOutListClosesWhenItsAgentIsNoLongerAPerson)
{
    Thing &a = things[agents[1]];
    a.U.UPerson.WeaponsCarried = 0x7;
    a.U.UPerson.CurrentWeapon = 1;
    players[0].PanelMode[0] = 2;
    const u8 agent_flags[4] = {1, 1, 1, 1};
    lqDisplay.MouseX = 160 + 1, lqDisplay.MouseY = 413; // below the current button's box
    EXPECT_TRUE(draw_weapons_panel(agent_flags));
    EXPECT_EQ(under_mouse(), 2) << "the first fold-out entry";
    EXPECT_EQ(agent_with_mouse_over_weapon, 1);
    EXPECT_EQ(players[0].PanelMode[0], 2);
    a.Type = TT_VEHICLE;
    canvas.clear(BACKGROUND);
    draw_weapons_panel(agent_flags);
    EXPECT_EQ(players[0].PanelMode[0], 0);
    EXPECT_EQ(under_mouse(), 0);
}

TEST_F(HudWeapons, GroupChoiceStatesCountTheReleasePosition)
{
    struct Case {
        s32 state;
        u8 right_held;
        bool over;
    };
    lqDisplay.MouseReleaseX = 12, lqDisplay.MouseReleaseY = 12;
    lqDisplay.MouseX = 50, lqDisplay.MouseY = 50;
    const Case cases[] = {{5, 0, true}, {8, 0, true}, {6, 1, false}, {2, 0, false}, {9, 0, false}, {0, 0, false}};
    for (const Case &c : cases) {
        lqDisplay.RightHeld = c.right_held;
        EXPECT_EQ(panel_mouse_over_weapon(10, 10, 5, 5, c.state), c.over) << "state " << c.state;
    }
    lqDisplay.RightHeld = 0;
}

TEST_F(HudWeapons, CurrentButtonHoverNeedsAShownIdleAgent)
{
    things[agents[2]].U.UPerson.WeaponsCarried = 0x3;
    things[agents[2]].U.UPerson.CurrentWeapon = 2;
    lqDisplay.MouseX = 221, lqDisplay.MouseY = 401;
    struct Case {
        u8 flags;
        u8 state;
        u8 weapon;
    };
    const Case cases[] = {{1, 0, 2}, {0, 0, 0}, {3, 0, 0}, {5, 0, 2}, {1, 3, 2}, {1, 2, 0}};
    for (const Case &c : cases) {
        const u8 agent_flags[4] = {0, 0, c.flags, 0};
        players[0].PanelMode[0] = c.state;
        draw_weapons_panel(agent_flags);
        EXPECT_EQ(under_mouse(), c.weapon) << "flags " << (int)c.flags << " state " << (int)c.state;
    }
}

// A layout without the weapon button panels has no buttons and no lists,
// whatever their records hold.
TEST_F(HudWeapons, LayoutWithoutWeaponPanelsHasNoButtons)
{
    for (int a = 0; a < 4; a++) {
        game_panel_custom[20 + a].Spr[0] = -1;
        things[agents[a]].U.UPerson.WeaponsCarried = 0x7;
        things[agents[a]].U.UPerson.CurrentWeapon = 1;
    }
    game_panel_custom[26].Spr[0] = -1;
    const u8 agent_flags[4] = {1, 1, 1, 1};
    lqDisplay.MouseX = 101, lqDisplay.MouseY = 401;
    EXPECT_FALSE(draw_weapons_panel(agent_flags));
    players[0].PanelMode[0] = 1;
    lqDisplay.MouseX = 101, lqDisplay.MouseY = 428;
    EXPECT_FALSE(draw_weapons_panel(agent_flags));
    ingame.PanelPermutation = 0;
    lqDisplay.MouseX = 101, lqDisplay.MouseY = 302;
    EXPECT_FALSE(draw_weapons_panel(agent_flags));
    EXPECT_EQ(count(BACKGROUND), canvas.sw * canvas.sh);
}

// More playable agents than slots: only the four slots and their flag bytes
// are walked.
TEST_F(HudWeapons, AgentSlotsAreWalkedUpToFour)
{
    playable_agents = 7;
    std::vector<u8> agent_flags(4, 1);
    for (int a = 0; a < 4; a++)
        things[agents[a]].U.UPerson.CurrentWeapon = 1;
    draw_weapons_panel(agent_flags.data());
    put_panel(0, 40, 10, 10, PanT_AgentWeapon, 6);
    draw_new_panel();
    EXPECT_EQ(count(40), 0);
    playable_agents = 4;
}

// The item box in the corner: the item the steered agent stands on comes
// first, then the item pointed at; a touching mark whose item is gone, or
// that names something else, shows nothing of its own.
TEST_F(HudWeapons, ItemBoxShowsTheItemUnderfootBeforeTheOnePointedAt)
{
    const s16 under = make_sthing(TT_DROPPED_ITEM, 0, 40, 40);
    sthings[under].U.UEffect.WeaponType = WEP_UZI;
    const s16 pointed = make_sthing(TT_DROPPED_ITEM, 0, 50, 50);
    sthings[pointed].U.UEffect.WeaponType = WEP_MINIGUN;
    const s16 spark = make_sthing(TT_SPARK, 0, 40, 40);
    const u8 icon_under = (u8)weapon_sprite_index(WEP_UZI, false);
    const u8 icon_pointed = (u8)weapon_sprite_index(WEP_MINIGUN, false);
    ASSERT_NE(icon_under, icon_pointed);
    Thing &a = things[agents[0]];
    struct Case {
        const char *what;
        bool touching;
        s16 mark;      // what the touching mark names
        bool pointing; // the player points at the other item
        u8 icon;       // the icon shown, or 0
    };
    const Case cases[] = {
        {"standing on an item", true, under, false, icon_under},
        {"pointing at an item", false, 0, true, icon_pointed},
        {"standing on one, pointing at another", true, under, true, icon_under},
        {"the mark without its flag", false, under, false, 0},
        {"a mark naming a spark", true, spark, true, icon_pointed},
        {"a mark naming the agent's car", true, agents[1], false, 0},
    };
    for (const Case &c : cases) {
        canvas.clear(BACKGROUND);
        a.Flag = (a.Flag & ~(u32)PF_TOUCHING_ITEM) | (c.touching ? (u32)PF_TOUCHING_ITEM : 0u);
        a.U.UPerson.Vehicle = c.mark;
        players[0].TargetKind = c.pointing ? 5 : 0;
        players[0].Target = c.pointing ? pointed : 0;
        draw_panel_pickable_item();
        EXPECT_EQ(count(icon_under), c.icon == icon_under ? 8 * 6 : 0) << c.what;
        EXPECT_EQ(count(icon_pointed), c.icon == icon_pointed ? 8 * 6 : 0) << c.what;
        EXPECT_EQ(count(12) > 0, c.icon != 0) << c.what;
    }
    EXPECT_NE(a.Flag & PF_TOUCHING_ITEM, 0u) << "the drawing leaves the mark alone";
}

} // namespace
