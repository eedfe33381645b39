// What the HUD shows is what a click acts on, through whole turns in the
// game's order: the frame (its picking leaves what lies under the pointer,
// the HUD is drawn over the view), then the turn's input. With the HUD
// hidden (Ctrl+F10) no hidden panel takes a click and nothing it kept is
// used; a gesture acts on the agent and the weapon the player pressed; a
// chat line keeps its keys through a click on a panel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hud_world_fixture.h"

#include "control.h"
#include "game.h"
#include "hud.h"
#include "hud_input.h"
#include "hud_message.h"
#include "ingame_input.h"
#include "keyboard.h"
#include "level.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "user_input.h"
#include "view_input.h"
#include "weapon.h"

namespace {

constexpr u16 NO_ORDER = 0x7777;

// The layout: badges of slots 0..3 (panels 0..3), mood bars (4..7), empty
// pieces up to the current-weapon buttons of slots 0..3 (20..23) and the
// origin of the one-agent list (26). Each panel's box on the screen:
constexpr s16 BADGE_X = 10, BADGE_Y = 10, MOOD_Y = 40, WEAPON_Y = 70, STEP = 40, BOX = 30;
constexpr s16 LIST_X = 300, LIST_Y = 400;
// The scanner's box, as the level start sets it from the layout.
constexpr s16 SCANNER_X = 500, SCANNER_Y = 380, SCANNER_SIZE = 90;

class HudClicks : public HudWorld {
protected:
    void SetUp() override
    {
        HudWorld::SetUp();
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        devinput_clear(&joy);
        joy.InitType = -1;
        set_default_game_keys();
        reset_buffered_keys();
        std::memset(packets, 0, sizeof(packets));
        my_build_packet = build_packet;
        debug_log_things = 0;
        in_network_game = 0;
        byte_153198 = 1;
        gameturn = 100;
        game_num_fps = 16;
        ingame.Flags = GamF_PanelsShown;
        ingame.TrackThing = 0;
        ingame_input_reset_stamps();
        player_chat_clear();
        init_game_controls();
        user_input_control_mode_set(0, 0, UInpCtr_MOUSE);
        players[0].ControlledThing[0] = (u32)agents[0];
        players[0].DoubleMode = 0;
        user_input_calls.sample_playing = [](s32, s16, SNDSAMPLE *) -> TqBool { return false; };
        control_calls.play_sample = [](s16, s16, u16, u16, u16, s8, u8) -> SampleInfo * { return nullptr; };
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = 200;
        mouse_map_x = 5000;
        mouse_map_z = 6000;
        for (int a = 0; a < 4; a++) {
            panel(a, 1 + a, BADGE_X + STEP * a, BADGE_Y, PanT_AgentBadge, a);
            panel(4 + a, 30, BADGE_X + STEP * a, MOOD_Y, PanT_AgentMood, a);
            panel(20 + a, 98, BADGE_X + STEP * a, WEAPON_Y, PanT_AgentWeapon, a);
        }
        for (int n = 8; n < 20; n++)
            put_panel(n, 0, 0, 0);
        panel(24, 0, 0, 0, PanT_Default, 0);
        panel(25, 0, 0, 0, PanT_Default, 0);
        panel(26, 0, LIST_X, LIST_Y, PanT_Default, 0).Flags = 0;
        set_shift(PaSh_WepCurrButtonArea, BOX, BOX);
        set_shift(PaSh_WepNextDistance, BOX + 2, 0);
        set_shift(PaSh_WepNextButtonArea, BOX, BOX);
        set_shift(PaSh_AgentWeaponToList, 0, BOX + 2);
        SCANNER_set_screen_box(SCANNER_X, SCANNER_Y, SCANNER_SIZE, SCANNER_SIZE, 0);
        ingame.Scanner.Zoom = 128;
        // The view as the last frame drew it: the scanner's centre there.
        engn_xc = 4000, engn_zc = 4000, engn_cam_yaw = 0;
        SCANNER_set_center_point(engn_xc, engn_zc, 0x7FF);
    }
    void TearDown() override
    {
        user_input_calls = user_input_calls_default;
        control_calls = control_calls_default;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        in_network_game = 0;
        ingame.PanelPermutation = -2;
        buttons_up();
        HudWorld::TearDown();
    }

    Panel &panel(int n, s16 spr, s16 x, s16 y, u8 type, int id)
    {
        Panel &p = put_panel(n, spr, x, y, type, (u8)id);
        p.Width = BOX, p.Height = (type == PanT_AgentMood) ? 6 : BOX;
        p.DynaX = x, p.DynaY = y, p.DynaW = p.Width, p.DynaH = p.Height;
        p.Flags = PanF_ENABLED;
        return p;
    }
    void hold(int slot, u8 weapon)
    {
        things[agents[slot]].U.UPerson.CurrentWeapon = weapon;
        things[agents[slot]].U.UPerson.WeaponsCarried |= 1u << (weapon - 1);
    }
    void point_at(s32 x, s32 y)
    {
        lqDisplay.MouseX = x, lqDisplay.MouseY = y;
        lqDisplay.MouseReleaseX = x, lqDisplay.MouseReleaseY = y;
    }
    void left_press() { lqDisplay.LeftPressed = lqDisplay.LeftHeld = 1, lqDisplay.MousePressX = lqDisplay.MouseX, lqDisplay.MousePressY = lqDisplay.MouseY; }
    void right_press() { lqDisplay.RightPressed = lqDisplay.RightHeld = 1, lqDisplay.MousePressX = lqDisplay.MouseX, lqDisplay.MousePressY = lqDisplay.MouseY; }
    void buttons_up() { lqDisplay.LeftPressed = lqDisplay.RightPressed = lqDisplay.LeftHeld = lqDisplay.RightHeld = 0; }

    // One turn in the game's order: the frame's picking finds `pointed`
    // (of kind `kind`) under the pointer and the HUD is drawn over the view;
    // then the turn's input. The first order of the turn, or NO_ORDER.
    // A turn whose frame is skipped (frame skipping) draws nothing.
    PacketAction turn(s16 pointed = 0, u16 kind = 0, TqBool drawn = true)
    {
        player_target_clear(0);
        players[0].PointedThing = pointed;
        players[0].TargetKind = kind;
        if (drawn)
            draw_hud(agents[0]);
        packets[0].Actions[0] = PacketAction{NO_ORDER, 0, 0, 0, 0};
        input();
        do_user_interface();
        gameturn++;
        return packets[0].Actions[0];
    }
    // Ctrl+F10 in a turn of its own: the HUD is hidden or shown again.
    void toggle_hud()
    {
        lqKeyOn[KC_F10] = lqKeyOn[KC_LCONTROL] = 1;
        turn();
        lqKeyOn[KC_F10] = lqKeyOn[KC_LCONTROL] = 0;
    }
};

// The HUD shown while the pointer lay over one thing, then hidden: a click
// acts on what lies under the pointer now, as it does with the HUD shown.
TEST_F(HudClicks, HiddenHudClickActsOnWhatLiesUnderThePointerNow)
{
    const s16 before = make_thing(TT_PERSON, 1, 60, 70), now = make_thing(TT_PERSON, 1, 80, 90);
    struct Case {
        const char *name;
        s16 pointed_before;
        u16 kind_before;
        char click;        // 'L' left press, 'H' right button held
        s16 pointed_now;
        u16 kind_now;
        u16 code;
        s16 x;
    };
    const Case cases[] = {
        {"another person followed", before, PTK_PERSON, 'L', now, PTK_PERSON, PAct_FOLLOW_PERSON, now},
        {"open ground walked on", before, PTK_PERSON, 'L', 0, 0, PAct_AGENT_GOTO_GND_PT_ABS, 5000},
        {"open ground shot at", before, PTK_PERSON, 'H', 0, 0, PAct_SHOOT_AT_GND_POINT, 5000},
        // A face whose number is a person's index.
        {"after a face, open ground shot at", before, PTK_FACE, 'H', 0, 0, PAct_SHOOT_AT_GND_POINT, 5000},
    };
    hold(0, WEP_UZI);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ingame.Flags |= GamF_PanelsShown;
        gameturn += 20;
        turn(c.pointed_before, c.kind_before);
        ASSERT_EQ(players[0].Target, c.pointed_before);
        toggle_hud();
        ASSERT_FALSE(ingame.Flags & GamF_PanelsShown);
        gameturn += 20;
        if (c.click == 'L')
            left_press();
        else
            lqDisplay.RightHeld = 1;
        const PacketAction order = turn(c.pointed_now, c.kind_now);
        buttons_up();
        EXPECT_EQ(order.Code, c.code);
        EXPECT_EQ(order.Data, (u16)agents[0]);
        EXPECT_EQ(order.X, c.x);
    }
}

// Where a panel lies, a click on the hidden HUD is the view's: the agent walks
// to the point under the pointer. The weapon that lay under the pointer on
// another agent's button and the scanner's last centre are not used.
TEST_F(HudClicks, HiddenPanelsLeaveTheClickToTheView)
{
    hold(1, WEP_LASER);
    hold(2, WEP_UZI);
    struct Case {
        const char *name;
        s32 x, y;
        std::vector<char> presses; // pressed in turn after turn, held until the end
    };
    const s32 button1 = BADGE_X + STEP + 5, button2 = BADGE_X + 2 * STEP + 5;
    const Case cases[] = {
        {"badge", BADGE_X + STEP + 5, BADGE_Y + 5, {'L'}},
        {"mood bar", BADGE_X + STEP + 25, MOOD_Y + 2, {'L'}},
        {"weapon button", button1, WEAPON_Y + 5, {'L'}},
        {"weapon button, right then left", button1, WEAPON_Y + 5, {'R', 'L'}},
        {"scanner", SCANNER_X + 40, SCANNER_Y + 40, {'L'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ingame.Flags |= GamF_PanelsShown;
        // The last frame with the HUD: the pointer over slot 2's weapon.
        point_at(button2, WEAPON_Y + 5);
        turn();
        ASSERT_EQ(players[0].PanelWeapon[0], WEP_UZI);
        toggle_hud();
        point_at(c.x, c.y);
        std::vector<PacketAction> orders;
        for (char p : c.presses) {
            gameturn += 20;
            if (p == 'L')
                left_press();
            else
                right_press();
            orders.push_back(turn());
            lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        }
        buttons_up();
        orders.push_back(turn());
        for (const PacketAction &o : orders) {
            EXPECT_TRUE(o.Code == NO_ORDER || o.Code == PAct_AGENT_GOTO_GND_PT_ABS || o.Code == PAct_SHOOT_AT_GND_POINT)
                << "order " << o.Code;
        }
        const PacketAction &first = orders[0];
        if (c.presses[0] == 'L') {
            EXPECT_EQ(first.Code, PAct_AGENT_GOTO_GND_PT_ABS);
            EXPECT_EQ(first.Data, (u16)agents[0]);
            EXPECT_EQ(first.X, 5000);
            EXPECT_EQ(first.Z, 6000);
        }
        EXPECT_EQ(players[0].PanelMode[0], PaSt_NONE);
    }
}

// A mood bar dragged when the HUD is hidden: the drag ends there, and moving
// the pointer over the hidden bar sets no mood.
TEST_F(HudClicks, HidingTheHudEndsAGestureOnItsPanels)
{
    point_at(BADGE_X + STEP + 15, MOOD_Y + 2);
    left_press();
    turn();
    ASSERT_EQ(players[0].PanelMode[0], PaSt_MOOD_DRAG + 1);
    lqDisplay.LeftPressed = 0;
    lqKeyOn[KC_F10] = lqKeyOn[KC_LCONTROL] = 1;
    turn();
    lqKeyOn[KC_F10] = lqKeyOn[KC_LCONTROL] = 0;
    for (s32 x : {BADGE_X + STEP, BADGE_X + STEP + 29, BADGE_X + STEP + 5}) {
        point_at(x, MOOD_Y + 2);
        EXPECT_EQ(turn().Code, NO_ORDER) << x;
    }
    EXPECT_EQ(players[0].PanelMode[0], PaSt_NONE);
}

// A mood bar dragged while its agent dies: the bar goes with the agent and the
// drag ends; moving the pointer over where it lay sets no mood.
TEST_F(HudClicks, AMoodDragEndsWhenItsAgentDies)
{
    for (char button : {'L', 'R'}) {
        SCOPED_TRACE(button);
        things[agents[1]].Flag &= ~TngF_Destroyed;
        point_at(BADGE_X + STEP + 15, MOOD_Y + 2);
        if (button == 'L')
            left_press();
        else
            right_press();
        turn();
        ASSERT_NE(players[0].PanelMode[0], PaSt_NONE);
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        things[agents[1]].Flag |= TngF_Destroyed;
        for (s32 x : {BADGE_X + STEP, BADGE_X + STEP + 29}) {
            point_at(x, MOOD_Y + 2);
            const PacketAction order = turn();
            EXPECT_NE(order.Code, PAct_AGENT_SET_MOOD) << x;
            EXPECT_NE(order.Code, PAct_GROUP_SET_MOOD) << x;
        }
        EXPECT_EQ(players[0].PanelMode[0], PaSt_NONE);
        buttons_up();
        turn();
    }
    things[agents[1]].Flag &= ~TngF_Destroyed;
}

// In a "panel" style the list under the mouse is the controlled agent's: a
// gesture begun on another agent's weapon button selects or drops none of
// the controlled agent's weapons for that agent; begun on the controlled
// agent's own button it selects from its list. The same when Ctrl+F9 turns
// to a "panel" style while a fold-out list is held open.
TEST_F(HudClicks, AGestureActsOnTheAgentAndWeaponPressed)
{
    hold(0, WEP_LASER);
    hold(1, WEP_UZI);
    const s32 list_x = LIST_X + 5, list_y = LIST_Y + 5;
    struct Case {
        const char *name;
        s16 style;          // the panel style when the button is pressed
        int slot;           // whose button is pressed
        char drop;          // 'R' a right press over the list, else a release there
        TqBool ctrl_f9;     // Ctrl+F9 while the button is held
        u16 code;
    };
    const Case cases[] = {
        {"another agent's button, released over the list", 0, 1, 0, false, NO_ORDER},
        // The right press over no weapon of the gesture's agent is the
        // view's, as over no button.
        {"another agent's button, right press over the list", 0, 1, 'R', false, PAct_SHOOT_AT_GND_POINT},
        {"the controlled agent's button, released over its list", 0, 0, 0, false, PAct_SELECT_SPECIFIC_WEAPON},
        {"a fold-out held open through Ctrl+F9", -2, 1, 0, true, NO_ORDER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ingame.PanelPermutation = c.style;
        buttons_up();
        point_at(BADGE_X + STEP * c.slot + 5, WEAPON_Y + 5);
        gameturn += 20;
        left_press();
        turn();
        ASSERT_EQ(players[0].PanelMode[0], PaSt_WEAPON_SELECT + c.slot);
        lqDisplay.LeftPressed = 0;
        if (c.ctrl_f9) {
            lqKeyOn[KC_F9] = lqKeyOn[KC_LCONTROL] = 1;
            turn();
            lqKeyOn[KC_F9] = lqKeyOn[KC_LCONTROL] = 0;
            ASSERT_GE(ingame.PanelPermutation, 0);
        }
        point_at(list_x, list_y);
        turn();
        ASSERT_EQ(players[0].PanelWeapon[0], WEP_LASER) << "the controlled agent's list lies under the mouse";
        std::vector<PacketAction> orders;
        if (c.drop == 'R') {
            right_press();
            orders.push_back(turn());
        } else {
            buttons_up();
            orders.push_back(turn());
        }
        buttons_up();
        orders.push_back(turn());
        EXPECT_EQ(orders[0].Code, c.code);
        if (c.code == PAct_SELECT_SPECIFIC_WEAPON) {
            EXPECT_EQ(orders[0].Data, (u16)agents[c.slot]);
            EXPECT_EQ(orders[0].X, WEP_LASER);
        }
        for (const PacketAction &o : orders) {
            EXPECT_NE(o.Code, PAct_DROP_HELD_WEAPON_SECR);
            if (c.code != PAct_SELECT_SPECIFIC_WEAPON) {
                EXPECT_NE(o.Code, PAct_SELECT_SPECIFIC_WEAPON);
            }
        }
        EXPECT_EQ(players[0].PanelMode[0], PaSt_NONE);
    }
}

// A weapon button pressed, then released over the view in a turn whose frame
// is skipped: the release is over no weapon, whatever the last frame drew.
TEST_F(HudClicks, AReleaseInASkippedFrameActsOnWhereThePointerIs)
{
    hold(1, WEP_LASER);
    point_at(BADGE_X + STEP + 5, WEAPON_Y + 5);
    left_press();
    turn();
    ASSERT_EQ(players[0].PanelMode[0], PaSt_WEAPON_SELECT + 1);
    lqDisplay.LeftPressed = 0;
    turn();
    ASSERT_EQ(players[0].PanelWeapon[0], WEP_LASER);
    point_at(200, 200);
    buttons_up();
    EXPECT_EQ(turn(0, 0, false).Code, NO_ORDER);
    EXPECT_EQ(players[0].PanelMode[0], PaSt_NONE);
}

// A chat line being typed in a network game keeps its keys through a click
// on a mood bar or a weapon button: the next key goes into the line.
TEST_F(HudClicks, AChatLineKeepsItsKeysThroughAClickOnAPanel)
{
    in_network_game = 1;
    hold(1, WEP_UZI);
    struct Case {
        const char *name;
        s32 x, y;
        char button;
    };
    const Case cases[] = {
        {"mood bar, left", BADGE_X + STEP + 25, MOOD_Y + 2, 'L'},
        {"mood bar, right", BADGE_X + STEP + 25, MOOD_Y + 2, 'R'},
        {"weapon button, left", BADGE_X + STEP + 5, WEAPON_Y + 5, 'L'},
        {"weapon button, right", BADGE_X + STEP + 5, WEAPON_Y + 5, 'R'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        player_chat_clear();
        lqKeyOn[KC_RETURN] = 1;
        turn();
        lqKeyOn[KC_RETURN] = 0;
        ASSERT_EQ(players[0].PanelMode[0], PaSt_CHAT);
        point_at(c.x, c.y);
        if (c.button == 'L')
            left_press();
        else
            right_press();
        turn();
        buttons_up();
        turn();
        EXPECT_EQ(players[0].PanelMode[0], PaSt_CHAT);
        // The next key typed is the line's.
        add_key_to_buffer(KC_A);
        const PacketAction typed = turn();
        EXPECT_EQ(typed.Code, PAct_CHAT_MESSAGE_KEY);
        EXPECT_EQ(typed.Data & 0xFF, KC_A);
        // Enter, when its key is carried out, ends the line.
        add_key_to_buffer(KC_RETURN);
        const PacketAction enter = turn();
        ASSERT_EQ(enter.Data & 0xFF, KC_RETURN);
        player_chat_message_add_key(0, enter.Data);
        EXPECT_EQ(players[0].PanelMode[0], PaSt_NONE);
    }
}

// A level start forgets the target: the right button held through a restart
// aims at no thing of the last attempt.
TEST_F(HudClicks, ALevelStartKeepsNoTargetOfTheLast)
{
    hold(0, WEP_UZI);
    Thing &ctl = things[agents[0]];
    ctl.PTarget = (u32)make_thing(TT_PERSON, 1, 900, 900);
    ctl.U.UPerson.WeaponTimer = 20;
    const s16 person = make_thing(TT_PERSON, 1, 60, 70);
    lqDisplay.RightHeld = 1;
    ASSERT_EQ(turn(person, PTK_PERSON).Code, PAct_SHOOT_AT_THING);
    ASSERT_EQ(players[0].Target, person);
    init_game_controls();
    user_input_control_mode_set(0, 0, UInpCtr_MOUSE);
    EXPECT_EQ(players[0].Target, 0);
    const PacketAction order = turn();
    EXPECT_EQ(order.Code, PAct_SHOOT_AT_GND_POINT);
}

} // namespace
