// The HUD overlay and the message lines: the pointer table, target brackets
// and the charge's spread, the vehicle brackets' range, the target health
// bars, the go-to marker, the hidden HUD, the network name under the mouse,
// and the players' lines with their timers, names and limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud_world_fixture.h"

#include "enginsprt.h"
#include "fx_font.h"
#include "fx_palette.h"
#include "lvtrains.h"
#include "weapon.h"

namespace {

// What the overlay drew, one line a call.
std::vector<std::string> calls;

void rec_sprite(s32 x, s32 y, s32 spr) { calls.push_back("sprite " + std::to_string(spr) + " " + std::to_string(x) + "," + std::to_string(y)); }
void rec_project(s32 x, s32 y, s32 z, TqBool sh, s32 *sx, s32 *sy)
{
    (void)z, (void)sh;
    *sx = x, *sy = y;
}
int rec_mouse(s32 n)
{
    calls.push_back("pointer " + std::to_string(n));
    return 1;
}
SampleInfo *rec_sample(s16, s16 sample, u16, u16, u16, s8, u8)
{
    calls.push_back("sample " + std::to_string(sample));
    return nullptr;
}
void rec_box(s32 x, s32 y, s32 w, s32 h, u8 colour)
{
    calls.push_back("box " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                    std::to_string(h) + " c" + std::to_string(colour) +
                    ((lqDisplay.DrawFlags & DRAW_TRANS1) ? " t" : ""));
}
void rec_number(Thing *p, u16 agent) { calls.push_back("number " + std::to_string(agent) + " " + std::to_string(p->SelfIndex)); }
void rec_map_frame(s32, s32, s32, u16 f, u8 colour) { calls.push_back("marker " + std::to_string(f) + " c" + std::to_string(colour)); }
void rec_scaled(s32 x, s32 y, u16 f, u16 scale, u8 alpha)
{
    calls.push_back("scaled " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y) + " s" +
                    std::to_string(scale) + " a" + std::to_string(alpha));
}
void rec_elements(u16 f, s32 x, s32 y) { calls.push_back("elements " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y)); }

int count_prefix(const std::string &prefix)
{
    int n = 0;
    for (const std::string &c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}
bool has(const std::string &call)
{
    for (const std::string &c : calls)
        if (c == call)
            return true;
    return false;
}

class HudOverlay : public HudWorld {
protected:
    std::vector<Frame> frames = std::vector<Frame>(12000);
    void SetUp() override
    {
        HudWorld::SetUp();
        hud_target_hooks = HudTargetHooks{rec_sprite, rec_project, rec_mouse, rec_sample, rec_box, rec_number,
            rec_map_frame, rec_scaled, rec_elements};
        calls.clear();
        // Six frames of the go-to marker (animation 926 starts at frame 10926)
        // in a ring, and the target health ring from 10983.
        for (int k = 0; k < 6; k++)
            frames[10926 + k].Next = (u16)(10926 + (k + 1) % 6);
        for (int k = 0; k < 20; k++)
            frames[10983 + k].Next = (u16)(10983 + (k + 1) % 20);
        ::frame = reinterpret_cast<u8 *>(frames.data());
        ::frame_end = ::frame + frames.size() * sizeof(Frame);
        engn_xc = engn_yc = engn_zc = 0;
        overall_scale = 256;
        word_176CB4 = word_176CB6 = 0;
        target_old_frameno = 0;
        hud_show_target_health = 1;
        mouse_over_unkn2_tng = 0;
    }
    void TearDown() override
    {
        hud_target_hooks = hud_target_hooks_default;
        ::frame = ::frame_end = nullptr;
        HudWorld::TearDown();
    }
    s16 weapon_with_targetting()
    {
        for (u8 w = 1; w < 32; w++)
            if (weapon_has_targetting(w))
                return w;
        return 0;
    }
};

TEST_F(HudOverlay, PointerTable)
{
    Thing &ctl = things[agents[0]];
    ctl.U.UPerson.CurrentWeapon = 1;
    ctl.U.UPerson.WeaponsCarried = 1;
    const s32 r = current_hand_weapon_range(&ctl);
    ASSERT_GT(r, 0);
    const s16 near_person = make_thing(TT_PERSON, 1, 40 + r / 2, 40);
    const s16 far_person = make_thing(TT_PERSON, 1, 40 + r + 10, 40);
    const s16 far_car = make_thing(TT_VEHICLE, 1, 40 + 4 * r, 40);
    const s16 item = make_sthing(TT_DROPPED_ITEM, 0, 41, 41);
    struct Case {
        s16 pointed;
        u16 kind;
        s32 pointer;
        s16 target;
        u16 kind_after;
    };
    const Case cases[] = {
        {0, 1, 8, -77, 1},
        {item, 5, 5, item, 5},
        {item, 3, 7, item, 3},
        {near_person, 1, 3, near_person, 1},
        {near_person, 6, 3, near_person, 6},
        {far_person, 2, 2, far_person, 7},
        {far_person, 3, 7, far_person, 3},
        {far_car, 4, 2, far_car, 4},
        {far_person, 9, -1, -77, 9},
    };
    for (const Case &c : cases) {
        players[0].PointedThing = c.pointed;
        players[0].TargetKind = c.kind;
        players[0].Target = -77;
        EXPECT_EQ(hud_target_pointer_choice(agents[0]), c.pointer) << "pointed " << c.pointed << " kind " << c.kind;
        EXPECT_EQ(players[0].Target, c.target) << "pointed " << c.pointed << " kind " << c.kind;
        EXPECT_EQ(players[0].TargetKind, c.kind_after) << "pointed " << c.pointed << " kind " << c.kind;
    }
}

TEST_F(HudOverlay, ChargingWeaponClosesItsBrackets)
{
    const s16 w = weapon_with_targetting();
    ASSERT_NE(w, 0);
    Thing &ctl = things[agents[0]];
    ctl.U.UPerson.CurrentWeapon = (u8)w;
    ctl.U.UPerson.WeaponsCarried = 1u << (w - 1);
    const s16 target = make_thing(TT_PERSON, 1, 60, 70);
    ctl.PTarget = (u32)target;
    // The point of a person: (X / 256, Y / 32 + 120, Z / 256); sprites are 8 x 6.
    struct Case {
        s16 charge;
        s32 spread;
    };
    const Case cases[] = {{17, 6}, {18, 6}, {16, 8}, {10, 32}};
    for (const Case &c : cases) {
        calls.clear();
        ctl.U.UPerson.WeaponTimer = c.charge;
        draw_hud_target2(agents[0], target);
        const s32 sx = 60, sy = 120, s = c.spread;
        EXPECT_TRUE(has("sprite 78 " + std::to_string(sx - s - 8) + "," + std::to_string(sy - s - 6))) << c.charge;
        EXPECT_TRUE(has("sprite 81 " + std::to_string(sx + s) + "," + std::to_string(sy + s))) << c.charge;
        EXPECT_EQ(count_prefix("sprite "), 4) << c.charge;
    }
}

TEST_F(HudOverlay, VehicleBracketsEndAt5120)
{
    struct Case {
        s32 dx, dz;
        int sprites;
    };
    const Case cases[] = {{5000, 200, 4}, {5000, 300, 0}, {-5120, 0, 4}, {-5121, 0, 0}, {3000, -4300, 0}};
    for (const Case &c : cases) {
        calls.clear();
        Thing v{};
        v.Type = TT_VEHICLE;
        v.X = c.dx * 256, v.Z = c.dz * 256;
        v.Radius = 320;
        draw_target_vehicle(&v);
        EXPECT_EQ(count_prefix("sprite "), c.sprites) << c.dx << "," << c.dz;
        if (c.sprites)
            EXPECT_TRUE(has("sprite 87 " + std::to_string(c.dx + 20) + ",20"));
    }
}

TEST_F(HudOverlay, HealthAboveItsMaximumShowsTheThirdColour)
{
    Thing &t = things[agents[1]];
    struct Case {
        s16 health;
        bool third;
    };
    for (const Case &c : {Case{150, true}, Case{100, false}, Case{40, false}}) {
        calls.clear();
        t.Health = c.health;
        draw_hud_health_bar(100, 100, &t);
        // Scale 1:1: height 10, one count per 10 health, column at x + 9.
        EXPECT_TRUE(has("box 109,85 2x10 c204 t")) << c.health;
        const int solid = std::min<int>(c.health, 100) / 10;
        EXPECT_TRUE(has("box 109," + std::to_string(85 + 10 - solid) + " 2x" + std::to_string(solid) + " c204"))
            << c.health;
        EXPECT_EQ(has("box 109,90 2x5 c205"), c.third) << c.health;
    }
}

// A maximum from level data of 0, or a scale that leaves no bar height,
// draws no bar.
TEST_F(HudOverlay, TargetBarsWithoutHeightOrMaximumAreNotDrawn)
{
    Thing &t = things[agents[1]];
    t.Health = 50;
    t.U.UPerson.ShieldEnergy = 200;
    t.U.UPerson.MaxShield = 400;
    struct Case {
        u16 scale;
        u16 max_health;
        s16 max_shield;
        int boxes;
    };
    const Case cases[] = {{256, 100, 400, 4}, {20, 100, 400, 0}, {256, 0, 400, 2}, {256, 100, 0, 4}, {256, 100, -8, 4}};
    for (const Case &c : cases) {
        calls.clear();
        overall_scale = c.scale;
        t.U.UPerson.MaxHealth = c.max_health;
        t.U.UPerson.MaxShield = c.max_shield;
        draw_hud_health_bar(100, 100, &t);
        draw_hud_shield_bar(100, 100, &t);
        EXPECT_EQ(count_prefix("box "), c.boxes) << "scale " << c.scale << " max " << c.max_health;
    }
}

TEST_F(HudOverlay, HealthFrameScaledWithAlphaOrByElements)
{
    const s16 target = make_thing(TT_PERSON, 1, 60, 70);
    things[target].Health = things[target].U.UPerson.MaxHealth = 100;
    overall_scale = 512;
    init_draw_target();
    draw_hud_target2(agents[0], target);
    EXPECT_TRUE(has("scaled 10983 48,0 s512 a32"));
    EXPECT_TRUE(has("scaled 10993 72,0 s512 a32"));
    EXPECT_EQ(target_old_frameno, 10984);
    calls.clear();
    overall_scale = 256;
    draw_hud_target2(agents[0], target);
    EXPECT_TRUE(has("elements 10984 54,0"));
    EXPECT_EQ(count_prefix("scaled "), 0);
}

TEST_F(HudOverlay, GoToMarkerRunsSixFramesWithOneSample)
{
    things[agents[0]].State = 1;
    show_goto_point(1);
    for (int i = 0; i < 9; i++)
        show_goto_point(0);
    EXPECT_EQ(count_prefix("marker "), 6);
    EXPECT_EQ(count_prefix("sample 92"), 1);
    EXPECT_TRUE(has("marker 10926 c0"));
    EXPECT_TRUE(has("marker 10931 c0"));
    EXPECT_EQ(word_176CB4, 0);
    // Running: one colour.
    calls.clear();
    things[agents[0]].Flag2 |= 0x80000;
    show_goto_point(1);
    show_goto_point(0);
    EXPECT_TRUE(has("marker 10926 c48"));
}

TEST_F(HudOverlay, HiddenHudDrawsNothingAtAll)
{
    things[agents[0]].State = 1;
    const s16 target = make_thing(TT_PERSON, 1, 60, 70);
    players[0].PointedThing = target;
    players[0].TargetKind = 1;
    put_panel(0, 30, 10, 10);
    show_goto_point(1);
    ingame.Flags &= ~GamF_PanelsShown;
    draw_hud(agents[0]);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word_176CB6, 0);
    EXPECT_EQ(count(BACKGROUND), canvas.sw * canvas.sh);
    ingame.Flags |= GamF_PanelsShown;
    draw_hud(agents[0]);
    EXPECT_EQ(count_prefix("marker "), 1);
    EXPECT_EQ(count_prefix("number "), 4);
    EXPECT_EQ(count_prefix("pointer "), 1);
    EXPECT_EQ(count(30), 8 * 6);
}

// --- The network name under the mouse.

class HudNetName : public HudOverlay {
protected:
    FxSpriteSet font = fx_sprite_set_build(fx_font_images(1, FX_PAL_WHITE));
    void SetUp() override
    {
        HudOverlay::SetUp();
        small_font = font.Tab.data();
        small_font_end = small_font + font.Tab.size();
        small_font_data = font.Dat.data();
        small_font_data_end = small_font_data + font.Dat.size();
        setup_sprites_small_font();
        net_player_names_clear();
        for (int p = 0; p < PLAYERS_LIMIT; p++)
            net_player_colours[p] = (u8)(100 + p);
    }
    void TearDown() override
    {
        small_font = small_font_end = small_font_data = small_font_data_end = nullptr;
        setup_sprites_small_font();
        HudOverlay::TearDown();
    }
};

TEST_F(HudNetName, OwnerNameIsDrawnOnceAndBeyondEightNothing)
{
    ASSERT_NE(small_font_set(), nullptr);
    net_player_name_set(1, "bob");
    const s16 person = make_thing(TT_PERSON, 1, 60, 70);
    struct Case {
        s16 com_cur;
        u8 colour;
        bool drawn;
    };
    for (const Case &c : {Case{5, 101, true}, Case{32, 0, false}, Case{40, 0, false}}) {
        canvas.clear(BACKGROUND);
        things[person].U.UPerson.ComCur = c.com_cur;
        mouse_over_unkn2_tng = person;
        mouse_over_unkn2_x = 300, mouse_over_unkn2_y = 200;
        draw_engine_net_text();
        EXPECT_EQ(mouse_over_unkn2_tng, 0) << "the person is forgotten";
        EXPECT_EQ(count(BACKGROUND) != canvas.sw * canvas.sh, c.drawn) << c.com_cur;
        if (c.drawn)
            EXPECT_GT(count(c.colour), 0);
        EXPECT_TRUE(canvas.guards_intact());
    }
}

// --- The players' message lines.

using HudMessages = HudWorld;

TEST_F(HudMessages, FormatsTimersAndReplacing)
{
    player_chat_clear();
    player_message_fmt(2, "%s left after %d turns", "ANN", 12);
    EXPECT_STREQ(player_message_text[2], "ANN left after 12 turns");
    EXPECT_EQ(player_message_timer[2], 150);
    EXPECT_FALSE(player_message_add_allowed(2));
    for (int i = 0; i < 9; i++)
        players_chat_talk_process_turn();
    EXPECT_EQ(player_message_timer[2], 141);
    EXPECT_FALSE(player_message_add_allowed(2));
    players_chat_talk_process_turn();
    EXPECT_TRUE(player_message_add_allowed(2));
    for (int i = 0; i < 139; i++)
        players_chat_talk_process_turn();
    EXPECT_EQ(player_message_timer[2], 1);
    EXPECT_STREQ(player_message_text[2], "ANN left after 12 turns");
    players_chat_talk_process_turn();
    EXPECT_EQ(player_message_timer[2], 0);
    EXPECT_STREQ(player_message_text[2], "");
    EXPECT_EQ(player_message_timer[3], 0) << "other lines keep still";
    // A text with a per cent sign passes as it is.
    player_message_text_set(4, "100% DONE");
    EXPECT_STREQ(player_message_text[4], "100% DONE");
}

TEST_F(HudMessages, LinesOfNamesAndTexts)
{
    player_chat_clear();
    net_player_names_clear();
    net_player_name_set(0, "ann");
    struct Case {
        u8 plyr;
        const char *name;
        const char *text;
        const char *line;
    };
    const Case cases[] = {
        {0, "ann", "", "ANN SAID NOTHING."},
        {1, "bob", "hi there", "BOB: HI THERE"},
        {2, "", "server going down", "SERVER GOING DOWN"},
    };
    for (const Case &c : cases) {
        net_player_name_set(c.plyr, c.name);
        player_message_fmt(c.plyr, "%s", c.text);
        char buf[PLAYER_CHAT_LINE_LEN];
        player_chat_line_text(buf, sizeof(buf), c.plyr);
        EXPECT_STREQ(buf, c.line);
    }
}

// A name of all sixteen characters has no NUL: the line takes the sixteen
// and nothing of the next name.
TEST_F(HudMessages, SixteenCharacterNameIsBounded)
{
    player_chat_clear();
    std::memset(net_player_names[3], 'x', NET_PLAYER_NAME_LEN);
    std::memcpy(net_player_names[4], "NEXT", 5);
    player_message_fmt(3, "hello");
    char buf[PLAYER_CHAT_LINE_LEN];
    player_chat_line_text(buf, sizeof(buf), 3);
    EXPECT_STREQ(buf, "XXXXXXXXXXXXXXXX: HELLO");
    player_message_fmt(3, "%s", "");
    player_chat_line_text(buf, sizeof(buf), 3);
    EXPECT_STREQ(buf, "XXXXXXXXXXXXXXXX SAID NOTHING.");
}

TEST_F(HudMessages, LinesAreCutAt127And163)
{
    player_chat_clear();
    const std::string long_text(300, 'a');
    player_message_fmt(5, "%s", long_text.c_str());
    EXPECT_EQ(std::strlen(player_message_text[5]), 127u);
    // A line without its NUL is read no further than the line.
    std::memset(player_message_text[5], 'b', PLAYER_MESSAGE_LEN);
    std::memset(net_player_names[5], 'n', NET_PLAYER_NAME_LEN);
    char big[400];
    player_chat_line_text(big, sizeof(big), 5);
    EXPECT_EQ(std::strlen(big), 16u + 2u + 127u);
    EXPECT_LE(std::strlen(big), 163u);
    char small[20];
    player_chat_line_text(small, sizeof(small), 5);
    EXPECT_EQ(std::strlen(small), 19u);
}

} // namespace
