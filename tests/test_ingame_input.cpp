// The mission's user interface in process: scripted turns of mouse latches,
// keys and pointed targets against the orders in the local player's packet;
// the cheat keys; the panel clicks and panel states; the chat line's keys;
// the station blast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "hud_world_fixture.h"
#include "draw_canvas.h"
#include "display.h"
#include "fx_font.h"
#include "fx_hud.h"
#include "fx_images.h"
#include "fx_palette.h"
#include "fx_sprite.h"
#include "game_sprts.h"
#include "hud_panel.h"
#include "lqfont.h"
#include "lqsprite.h"
#include "mydraw.h"
#include "control.h"
#include "control_calls.h"
#include "engincam.h"
#include "explode.h"
#include "pathtrig.h"
#include "game.h"
#include "gameloop.h"
#include "hud.h"
#include "hud_input.h"
#include "hud_message.h"
#include "ingame_input.h"
#include "keyboard.h"
#include "level.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqscreen.h"
#include "lvfiles.h"
#include "lvtrains.h"
#include "mission.h"
#include "packet_input.h"
#include "people.h"
#include "user_input.h"
#include "view_input.h"
#include "weapon.h"
#include "mission_end.h"

namespace {

std::vector<u16> restarts;
std::vector<std::string> samples;

constexpr u16 NO_ORDER = 0x7777;

class IngameInput : public ThingWorld {
protected:
    Thing *agents[4] = {};
    std::vector<Panel> panels = std::vector<Panel>(PANELS_MAX);
    PanelShift shifts{};

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        lqInkey = 0;
        devinput_clear(&joy);
        joy.InitType = -1;
        set_default_game_keys();
        reset_buffered_keys();
        std::memset(packets, 0, sizeof(packets));
        local_player_no = 0;
        mouser = 0;
        my_build_packet = build_packet;
        playable_agents = 4;
        debug_log_things = 0;
        byte_153198 = 1;
        engn_xc = 5000;
        engn_zc = 6000;
        gameturn = 100;
        game_num_fps = 16;
        mission_result = 0;
        ingame.DisplayMode = DpM_ENGINEPLY;
        // The HUD shown, as a mission opens.
        ingame.Flags = GamF_ExplodeFaces | GamF_PanelsShown;
        ingame.PanelPermutation = -2;
        ingame_input_reset_stamps();
        // A chat line another test left showing would refuse a new one.
        player_chat_clear();
        lqDisplay.LeftPressed = lqDisplay.RightPressed = 0;
        lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
        lqDisplay.MouseX = lqDisplay.MouseY = 300;
        restarts.clear();
        samples.clear();
        mission_calls.restart_back_into_mission = [](u16 missi) { restarts.push_back(missi); };
        user_input_calls.sample_playing = [](s32, s16, SNDSAMPLE *) -> TqBool { return false; };
        control_calls.play_sample = [](s16, s16 smp, u16, u16, u16, s8 loop, u8) -> SampleInfo * {
            samples.push_back(std::to_string(smp) + ":" + std::to_string(loop));
            return nullptr;
        };
        for (s32 slot = 0; slot < 4; slot++) {
            agents[slot] = new_sim_person(1000 + slot * 10, AltHeight(0), 1000, 1);
            control_calls_default.reset_default_player_agent(0, slot, agents[slot], -1);
        }
        players[0].ControlledThing[0] = (u16)agents[0]->SelfIndex;
        // The panel as a mission opens it: no chat line, no message shown.
        players[0].PanelMode[0] = 0;
        player_message_clear(0);
        user_input_control_mode_set(0, 0, UInpCtr_MOUSE);
        mouse_map_x = 5000;
        mouse_map_z = 6000;
        for (Panel &p : panels)
            panel_clear(&p);
        game_panel = panels.data();
        game_panel_shifts = &shifts;
        ingame.Scanner.X1 = ingame.Scanner.Y1 = -10;
        ingame.Scanner.X2 = ingame.Scanner.Y2 = -5;
    }

    void TearDown() override
    {
        mission_calls = mission_calls_default;
        user_input_calls = user_input_calls_default;
        control_calls = control_calls_default;
        game_panel = nullptr;
        game_panel_shifts = nullptr;
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        in_network_game = 0;
        lqDisplay.LeftPressed = lqDisplay.RightPressed = lqDisplay.LeftHeld = lqDisplay.RightHeld = 0;
        ThingWorld::TearDown();
    }

    s16 a(int slot) const { return agents[slot]->SelfIndex; }
    PacketAction &slot0() { return packets[0].Actions[0]; }

    // One turn of the interface as the per-turn input runs it; the slot
    // keeps NO_ORDER when nothing was built.
    s32 turn()
    {
        slot0() = PacketAction{NO_ORDER, 0, 0, 0, 0};
        input();
        const s32 r = do_user_interface();
        gameturn++;
        return r;
    }
    void press(u16 key, u8 mods = 0)
    {
        lqKeyOn[key] = 1;
        if (mods & KMod_SHIFT)
            lqKeyOn[KC_LSHIFT] = 1;
        if (mods & KMod_CONTROL)
            lqKeyOn[KC_LCONTROL] = 1;
        if (mods & KMod_ALT)
            lqKeyOn[KC_LALT] = 1;
    }
    void release_all() { std::memset(lqKeyOn, 0, sizeof(lqKeyOn)); }
    void left_click() { lqDisplay.LeftPressed = lqDisplay.LeftHeld = 1; }
    void right_click() { lqDisplay.RightPressed = lqDisplay.RightHeld = 1; }
    void buttons_up() { lqDisplay.LeftPressed = lqDisplay.RightPressed = lqDisplay.LeftHeld = lqDisplay.RightHeld = 0; }
    Panel &panel(int n, u8 type, u8 id, s16 x, s16 y, u16 w, u16 h)
    {
        Panel &p = panels[n];
        p.X = x, p.Y = y, p.Width = w, p.Height = h, p.Type = type, p.ID = id;
        p.Spr[0] = 0;
        p.Flags = PanF_ENABLED;
        return p;
    }
    // Agent slot's current-weapon button (panel 20 + slot) at (x, y), 30 x
    // 30, hovered over that size; the panels before it are empty pieces, so
    // that the panel walk reaches it.
    Panel &weapon_button(int slot, s16 x, s16 y)
    {
        for (int n = 0; n < 20 + slot; n++)
            if (panels[n].Spr[0] < 0)
                panels[n].Spr[0] = 0;
        shifts.Sh[PaSh_WepCurrButtonArea - 1] = PanelShiftPair{30, 30};
        return panel(20 + slot, PanT_AgentWeapon, (u8)slot, x, y, 30, 30);
    }
    // The agent of a slot holds a weapon and carries it.
    void hold(int slot, u8 weapon)
    {
        agents[slot]->U.UPerson.CurrentWeapon = weapon;
        agents[slot]->U.UPerson.WeaponsCarried |= 1u << (weapon - 1);
    }
};

// 11.108's edge cases as scripted turns: what each turn's input leaves in
// slot 0 (code, X, Y, Z).
struct MouseTurn {
    int wait;          // turns without input before this one
    char click;        // 'L' left, 'R' right press, 'H' right held only, 0 none
    s32 map_x;
    u16 kind;          // TargetKind of what lies under the pointer, 0 none
    u16 code;
    s16 x;
};
struct MouseCase {
    const char *name;
    u8 weapon;
    u16 mode;          // user 0's control mode
    std::vector<MouseTurn> turns;
};

TEST_F(IngameInput, MouseOrdersByScriptedTurns)
{
    const std::vector<MouseCase> cases = {
        {"double click then slow again", WEP_NONE, UInpCtr_MOUSE,
            {{0, 'L', 5000, 0, PAct_AGENT_GOTO_GND_PT_ABS, 5000}, {5, 'L', 5000, 0, PAct_AGENT_GOTO_GND_PT_ABS_FF, 5000},
                {2, 'L', 5000, 0, PAct_AGENT_GOTO_GND_PT_ABS, 5000}}},
        {"seven turns apart are two slow clicks", WEP_NONE, UInpCtr_MOUSE,
            {{0, 'L', 5000, 0, PAct_AGENT_GOTO_GND_PT_ABS, 5000}, {6, 'L', 5000, 0, PAct_AGENT_GOTO_GND_PT_ABS, 5000}}},
        {"map X 0 gives no order", WEP_NONE, UInpCtr_MOUSE, {{0, 'L', 0, 0, NO_ORDER, 0}}},
        {"keyboard user only takes the mouse back", WEP_NONE, UInpCtr_KEYBOARD,
            {{0, 'L', 5000, 0, PAct_CONTROL_MODE, 0}}},
        {"person followed", WEP_NONE, UInpCtr_MOUSE, {{0, 'L', 5000, PTK_PERSON, PAct_FOLLOW_PERSON, 900}}},
        {"vehicle entered, fast on the second click", WEP_NONE, UInpCtr_MOUSE,
            {{0, 'L', 5000, PTK_VEHICLE, PAct_GO_ENTER_VEHICLE, 900},
                {1, 'L', 5000, PTK_VEHICLE, PAct_GO_ENTER_VEHICLE_FF, 900}}},
        {"item taken", WEP_NONE, UInpCtr_MOUSE, {{0, 'L', 5000, PTK_ITEM, PAct_GET_ITEM, -900}}},
        {"face walked on", WEP_NONE, UInpCtr_MOUSE, {{0, 'L', 5000, PTK_FACE, PAct_AGENT_GOTO_FACE_PT_ABS, 5000}}},
        {"pistol fires every turn the button is held", WEP_UZI, UInpCtr_MOUSE,
            {{0, 'R', 5000, 0, PAct_SHOOT_AT_GND_POINT, 5000}, {0, 'H', 5000, 0, PAct_SHOOT_AT_GND_POINT, 5000},
                {0, 'H', 5000, 0, PAct_SHOOT_AT_GND_POINT, 5000}}},
        {"held fire at a thing", WEP_UZI, UInpCtr_MOUSE, {{0, 'H', 5000, PTK_PERSON, PAct_SHOOT_AT_THING, 900}}},
        {"mine planted once per click", WEP_PLANTED_A, UInpCtr_MOUSE,
            {{0, 'R', 5000, 0, PAct_PLANT_MINE_AT_GND_PT, 5000}, {0, 'H', 5000, 0, NO_ORDER, 0},
                {1, 'R', 5000, 0, PAct_PLANT_MINE_AT_GND_PT_FF, 5000}}},
        {"razor wire spread on a face", WEP_RAZOR_WIRE, UInpCtr_MOUSE,
            {{0, 'R', 5000, PTK_FACE, PAct_SHOOT_AT_FACE_POINT, 5000}}},
    };
    for (const MouseCase &c : cases) {
        SCOPED_TRACE(c.name);
        user_input_control_mode_set(0, 0, c.mode);
        players[0].UserInputs[0].Turn = 0;
        agents[0]->U.UPerson.CurrentWeapon = c.weapon;
        for (const MouseTurn &t : c.turns) {
            for (int w = 0; w < t.wait; w++) {
                buttons_up();
                turn();
            }
            buttons_up();
            if (t.click == 'L')
                left_click();
            if (t.click == 'R')
                right_click();
            if (t.click == 'H')
                lqDisplay.RightHeld = 1;
            mouse_map_x = t.map_x;
            // What the frame's picking left under the pointer: a face
            // numbered 77, an item (a simple thing) -900, else thing 900.
            players[0].TargetKind = t.kind;
            players[0].PointedThing =
                (t.kind == 0) ? 0 : (t.kind == PTK_FACE) ? 77 : (t.kind == PTK_ITEM) ? -900 : 900;
            const s32 r = turn();
            EXPECT_EQ(slot0().Code, t.code) << "turn " << gameturn - 1;
            if (t.code != NO_ORDER) {
                EXPECT_EQ(r & 1, 1);
                EXPECT_EQ(slot0().X, t.x);
                const u16 data = (t.code == PAct_CONTROL_MODE) ? (u16)UInpCtr_MOUSE : (u16)a(0);
                EXPECT_EQ(slot0().Data, data);
                if (t.kind == PTK_FACE) {
                    EXPECT_EQ(slot0().Y, 77) << "the face takes the height's place";
                } else if (t.code == PAct_AGENT_GOTO_GND_PT_ABS || t.code == PAct_SHOOT_AT_GND_POINT) {
                    EXPECT_EQ(slot0().Y, fine_to_alt(alt_at_point(5000, 6000)).raw() + 20);
                }
            }
        }
        buttons_up();
        turn();
    }
}

TEST_F(IngameInput, WeaponKeyTwiceSelectsForTheGroupThenStartsOver)
{
    agents[0]->U.UPerson.WeaponsCarried = 1u << (WEP_UZI - 1) | 1u << (WEP_LASER - 1);
    const u16 key = kbkeys[GAMEKEY_WEAPON_2];
    std::vector<u16> codes;
    std::vector<s16> ys;
    for (int wait : {0, 5, 2}) {
        for (int w = 0; w < wait; w++)
            turn();
        press(key);
        turn();
        release_all();
        codes.push_back(slot0().Code);
        ys.push_back(slot0().Y);
        EXPECT_EQ(slot0().X, WEP_LASER);
    }
    EXPECT_EQ(codes, (std::vector<u16>{PAct_SELECT_SPECIFIC_WEAPON, PAct_SELECT_GRP_SPEC_WEAPON,
                         PAct_SELECT_SPECIFIC_WEAPON}));
    EXPECT_EQ(ys[1], 1) << "the laser was not in hand";
}

TEST_F(IngameInput, AgentKeySelectsAndTheSecondPressFollowsTheAgent)
{
    agents[2]->X = 3000 << 8;
    set_thing_fine_y(agents[2], FineHeight(40 << 8));
    press(kbkeys[GAMEKEY_AGENT_3]);
    turn();
    release_all();
    EXPECT_EQ(slot0().Code, PAct_SELECT_AGENT);
    EXPECT_EQ(slot0().X, a(2));
    EXPECT_TRUE(user_input_control_flags_check(0, 0, UInpCtr_LEFT_LATCH));
    EXPECT_NE(engn_yc, 40);
    for (int w = 0; w < 5; w++)
        turn();
    press(kbkeys[GAMEKEY_AGENT_3]);
    turn();
    EXPECT_EQ(slot0().Code, PAct_SELECT_AGENT);
    EXPECT_EQ(ingame.TrackX, 3000) << "the camera follows the agent";
    EXPECT_EQ(engn_yc, 40);
    // A key whose agent cannot take control is left pressed.
    release_all();
    agents[3]->Flag |= PF_DESTROYED;
    press(kbkeys[GAMEKEY_AGENT_4]);
    turn();
    EXPECT_NE(slot0().Code, PAct_SELECT_AGENT);
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_AGENT_4));
}

// A key taken by the frame skip is the turn's input outside network games.
TEST_F(IngameInput, SpeedKeysGiveTheTurnsInputResult)
{
    struct Case {
        const char *what;
        u8 network;
        int key;  // a game key, -1 none
        s32 taken;
        s16 frameskip_after;
    } cases[] = {
        {"no key", 0, -1, 0, 0},
        {"faster", 0, GAMEKEY_FRAMESKIP_UP, 1, 1},
        {"slower", 0, GAMEKEY_FRAMESKIP_DOWN, 1, 0},
        {"network game", 1, GAMEKEY_FRAMESKIP_UP, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        in_network_game = c.network;
        frameskip = 0;
        release_all();
        if (c.key >= 0)
            press(kbkeys[c.key], KMod_CONTROL);  // the frame skip wants Ctrl
        EXPECT_EQ(turn() & 1, c.taken);
        EXPECT_EQ(frameskip, c.frameskip_after);
    }
    in_network_game = 0;
    frameskip = 0;
}

// A level start forgets the agent keys' stamps: the first press in a new
// mission is a first press, however near the last mission's turn it falls.
TEST_F(IngameInput, AgentKeyStampsDoNotCarryIntoTheNextMission)
{
    agents[2]->X = 3000 << 8;
    gameturn = 3;
    press(kbkeys[GAMEKEY_AGENT_3]);
    turn();
    release_all();
    ASSERT_EQ(slot0().Code, PAct_SELECT_AGENT);
    init_game_controls();
    user_input_control_mode_set(0, 0, UInpCtr_MOUSE);
    ingame.TrackX = 0;
    gameturn = 5;
    press(kbkeys[GAMEKEY_AGENT_3]);
    turn();
    EXPECT_EQ(slot0().Code, PAct_SELECT_AGENT);
    EXPECT_NE(ingame.TrackX, 3000) << "no double press across missions";
    // Within one mission the second press still follows the agent.
    release_all();
    press(kbkeys[GAMEKEY_AGENT_3]);
    turn();
    EXPECT_EQ(ingame.TrackX, 3000);
}

TEST_F(IngameInput, ChatTypingBlocksKeysButNotTheMouse)
{
    in_network_game = 1;
    agents[0]->U.UPerson.WeaponsCarried = 1u << (WEP_UZI - 1);
    press(KC_RETURN);
    turn();
    EXPECT_EQ(players[0].PanelMode[0], PANEL_STATE_CHAT);
    release_all();
    press(kbkeys[GAMEKEY_WEAPON_1]);
    turn();
    EXPECT_EQ(slot0().Code, NO_ORDER) << "the weapon key is the chat line's";
    left_click();
    turn();
    EXPECT_EQ(slot0().Code, PAct_AGENT_GOTO_GND_PT_ABS);
}

// A mission started while a gesture of the last one was under way starts
// without it: a chat line being typed does not hold the keys, and a weapon
// chosen from a list when the mission ended is not selected in the next.
TEST_F(IngameInput, PanelGesturesDoNotCarryIntoTheNextMission)
{
    in_network_game = 1;
    agents[0]->U.UPerson.WeaponsCarried = 1u << (WEP_UZI - 1);
    press(KC_RETURN);
    turn();
    ASSERT_EQ(players[0].PanelMode[0], PANEL_STATE_CHAT);
    release_all();
    init_game_controls();
    user_input_control_mode_set(0, 0, UInpCtr_MOUSE);
    press(kbkeys[GAMEKEY_WEAPON_1]);
    turn();
    EXPECT_NE(slot0().Code, NO_ORDER) << "the weapon key is the player's again";
    release_all();
    in_network_game = 0;

    panel(20, PanT_AgentWeapon, 1, 0, 0, 30, 30);
    lqDisplay.MouseX = 5;
    lqDisplay.MouseY = 5;
    left_click();
    turn();
    ASSERT_EQ(players[0].PanelMode[0], PaSt_WEAPON_SELECT + 1);
    players[0].PanelWeapon[0] = WEP_LASER;
    init_game_controls();
    user_input_control_mode_set(0, 0, UInpCtr_MOUSE);
    lqDisplay.MouseX = lqDisplay.MouseY = 300;
    buttons_up();
    turn();
    EXPECT_EQ(slot0().Code, NO_ORDER) << "no weapon of the last mission's list is selected";
    EXPECT_EQ(players[0].PanelMode[0], PaSt_NONE);
    EXPECT_EQ(players[0].PanelWeapon[0], 0);
}

TEST_F(IngameInput, RestartKeyRefusedInMortalGames)
{
    ingame.Flags |= GamF_MortalGame;
    press(kbkeys[GAMEKEY_RESTART]);
    turn();
    EXPECT_TRUE(restarts.empty());
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_RESTART)) << "the key is not taken";
    in_network_game = 1;
    ingame.Flags &= ~GamF_MortalGame;
    turn();
    EXPECT_TRUE(restarts.empty()) << "nor in network games";
}

TEST_F(IngameInput, CheatKeysInSingleAndNetworkGames)
{
    struct Case {
        u8 net;
        u16 cheats;
        u16 key;
        u8 mods;
        u16 code;
        u16 data;
    };
    const Case cases[] = {
        {0, UsrF_Cheats, KC_T, KMod_ALT, PAct_CHEAT_AGENT_TELEPORT, 0},
        {1, UsrF_Cheats, KC_T, KMod_ALT, PAct_CHEAT_AGENT_TELEPORT, 0},
        {0, 0, KC_T, KMod_ALT, NO_ORDER, 0},
        {0, UsrF_Cheats, KC_Q, KMod_ALT, PAct_CHEAT_ALL_AGENTS, 1},
        {0, UsrF_Cheats, KC_Q, KMod_SHIFT, PAct_CHEAT_ALL_AGENTS, 0},
        {1, UsrF_Cheats, KC_Q, KMod_ALT, NO_ORDER, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " net " + std::to_string(c.net) + " cheats " + std::to_string(c.cheats));
        in_network_game = c.net;
        ingame.UserFlags = c.cheats;
        release_all();
        press(c.key, c.mods);
        input();
        slot0() = PacketAction{NO_ORDER, 0, 0, 0, 0};
        mouse_map_x = 4321;
        const s32 r = input_agents_cheats();
        EXPECT_EQ(slot0().Code, c.code);
        EXPECT_EQ(r, c.code == NO_ORDER ? 0 : 1);
        if (c.code == PAct_CHEAT_AGENT_TELEPORT) {
            EXPECT_EQ(slot0().Data, (u16)a(0));
            EXPECT_EQ(slot0().X, 4321);
        }
        if (c.code == PAct_CHEAT_ALL_AGENTS) {
            EXPECT_EQ(slot0().Data, c.data);
        }
    }
    // Mission cheats: Alt+C succeeds, Alt+F fails the mission.
    in_network_game = 0;
    ingame.UserFlags = UsrF_Cheats;
    release_all();
    press(KC_C, KMod_ALT);
    input();
    input_mission_cheats();
    EXPECT_EQ(mission_result, 1);
    release_all();
    press(KC_F, KMod_ALT);
    input();
    input_mission_cheats();
    EXPECT_EQ(mission_result, 255);
}

TEST_F(IngameInput, ReplayAgentKeysMoveTheViewToTheAgent)
{
    agents[1]->X = 3000 << 8;
    agents[1]->Z = 4000 << 8;
    agents[3]->X = 7000 << 8;
    agents[3]->Z = 8000 << 8;
    press(KC_2, KMod_SHIFT);  // any modifiers
    input();
    do_agent_track_only();
    EXPECT_EQ(engn_xc, 3000);
    EXPECT_EQ(engn_zc, 4000);
    EXPECT_EQ(ingame.TrackX, 3000);
    press(KC_4);  // with several keys down the last one wins
    do_agent_track_only();
    EXPECT_EQ(engn_xc, 7000);
    EXPECT_EQ(ingame.TrackZ, 8000);
}

// 12.107 --------------------------------------------------------------------------------

TEST_F(IngameInput, MoodClickAtTheCentreStartsTheDragAndSendsOnlyAChange)
{
    panel(4, PanT_AgentMood, 0, 100, 50, 40, 6);
    lqDisplay.MouseX = 120;
    lqDisplay.MouseY = 52;
    for (s16 mood : {0, 50}) {
        SCOPED_TRACE(mood);
        agents[0]->U.UPerson.Mood = mood;
        players[0].PanelMode[0] = 0;
        samples.clear();
        left_click();
        turn();
        EXPECT_EQ(players[0].PanelMode[0], PaSt_MOOD_DRAG + 0);
        EXPECT_EQ(samples, (std::vector<std::string>{"21:-1"}));
        EXPECT_TRUE(ingame.Flags & GamF_PanelAgentControl);
        if (mood == 0) {
            EXPECT_EQ(slot0().Code, NO_ORDER);
        } else {
            EXPECT_EQ(slot0().Code, PAct_AGENT_SET_MOOD);
            EXPECT_EQ(slot0().X, 0);
        }
        // Dragging to the bar's right end sends the top mood; the release
        // ends the state.
        lqDisplay.LeftPressed = 0;
        lqDisplay.MouseX = 140;
        turn();
        EXPECT_EQ(slot0().Code, PAct_AGENT_SET_MOOD);
        EXPECT_EQ(slot0().X, 88);
        buttons_up();
        lqDisplay.MouseX = 120;
        turn();
        EXPECT_EQ(players[0].PanelMode[0], 0);
    }
}

// A layout may leave a mood bar's Width 0 and let its sprites size it: the
// mood then comes from the sprites' width, and a bar without any width
// sends no mood (it divided by 0 before).
TEST_F(IngameInput, MoodBarWithoutWidthUsesItsSpritesOrSendsNothing)
{
    HudBlockSprites sprites{4, 12, 6};
    Panel &p = panel(4, PanT_AgentMood, 0, 100, 50, 0, 0);
    p.Spr[1] = 1;
    p.Flags |= PanF_SPRITES_IN_LINE_HORIZ;
    s32 w, h;
    panel_get_size(4, &w, &h);
    EXPECT_EQ(w, 24) << "two sprites in line";
    EXPECT_EQ(h, 6);
    lqDisplay.MouseX = 100 + w;
    s16 mood = 0;
    EXPECT_TRUE(panel_mouse_move_mood_value(4, &mood));
    EXPECT_EQ(mood, 88);
    p.Spr[0] = -1;
    EXPECT_FALSE(panel_mouse_move_mood_value(4, &mood));
    players[0].PanelMode[0] = PaSt_MOOD_DRAG;
    lqDisplay.LeftHeld = 1;
    turn();
    EXPECT_EQ(slot0().Code, NO_ORDER);
}

TEST_F(IngameInput, BothButtonsScatterAndPanelsAreSearchedFromTheTop)
{
    panel(0, PanT_AgentBadge, 1, 0, 0, 50, 50);
    panel(31, PanT_AgentBadge, 2, 0, 0, 50, 50);
    lqDisplay.MouseX = 10;
    lqDisplay.MouseY = 10;
    left_click();
    right_click();
    mouse_map_x = 1234;
    turn();
    EXPECT_EQ(slot0().Code, PAct_PEEPS_SCATTER);
    EXPECT_EQ(slot0().X, 1234);
    buttons_up();
    left_click();
    turn();
    EXPECT_EQ(slot0().Code, PAct_SELECT_AGENT);
    EXPECT_EQ(slot0().X, a(2)) << "panel 31 covers panel 0";
}

// The group box: a press in its lower left corner, under the 45-degree edge
// from the thermal box's point, toggles the thermal view; elsewhere on the
// box it adds a follower.
TEST_F(IngameInput, GroupBoxCornerTogglesTheThermalViewAndTheRestAddsAFollower)
{
    panel(0, PanT_Grouping, 0, 100, 10, 48, 32);
    shifts.Sh[PaSh_GroupPaneToThermalBox - 1] = PanelShiftPair{4, 12};
    ingame.Flags |= GamF_ThermalView;
    struct Case {
        s16 x, y;
        u16 code;
    };
    const Case cases[] = {
        {103, 40, PAct_THERMAL_TOGGLE},  // the lamp's corner
        {110, 30, PAct_THERMAL_TOGGLE},  // just left of the edge
        {111, 27, PAct_PROTECT_INC},     // just right of it
        {103, 21, PAct_PROTECT_INC},     // above the box's top row
        {140, 15, PAct_PROTECT_INC},     // the figures
    };
    for (const Case &c : cases) {
        buttons_up();
        lqDisplay.MouseX = lqDisplay.MousePressX = c.x;
        lqDisplay.MouseY = lqDisplay.MousePressY = c.y;
        left_click();
        turn();
        EXPECT_EQ(slot0().Code, c.code) << c.x << "," << c.y;
    }
}

TEST_F(IngameInput, WeaponListStatesSelectDropAndGroup)
{
    weapon_button(1, 0, 0);
    hold(1, WEP_LASER);
    lqDisplay.MouseX = lqDisplay.MouseReleaseX = 5;
    lqDisplay.MouseY = lqDisplay.MouseReleaseY = 5;
    // Left press: state 2 (slot 1); release over a weapon selects it.
    left_click();
    turn();
    EXPECT_EQ(players[0].PanelMode[0], PaSt_WEAPON_SELECT + 1);
    lqDisplay.LeftPressed = 0;
    turn();
    EXPECT_EQ(players[0].PanelWeapon[0], WEP_LASER) << "the button's weapon is under the mouse";
    EXPECT_EQ(slot0().Code, NO_ORDER) << "nothing while the button is held";
    buttons_up();
    turn();
    EXPECT_EQ(slot0().Code, PAct_SELECT_SPECIFIC_WEAPON);
    EXPECT_EQ(slot0().Data, (u16)a(1));
    EXPECT_EQ(slot0().X, WEP_LASER);
    EXPECT_EQ(players[0].PanelMode[0], 0);
    // The right button during the choice drops the weapon.
    left_click();
    turn();
    lqDisplay.LeftPressed = 0;
    lqDisplay.RightPressed = 1;
    turn();
    EXPECT_EQ(slot0().Code, PAct_DROP_HELD_WEAPON_SECR);
    EXPECT_EQ(players[0].PanelMode[0], 0);
    // Right press: the group state; release over no weapon ends it quietly.
    buttons_up();
    right_click();
    turn();
    EXPECT_EQ(players[0].PanelMode[0], PaSt_WEAPON_GROUP + 1);
    lqDisplay.RightPressed = 0;
    lqDisplay.MouseReleaseX = lqDisplay.MouseReleaseY = 300;
    buttons_up();
    turn();
    EXPECT_EQ(slot0().Code, NO_ORDER);
    EXPECT_EQ(players[0].PanelMode[0], 0);
    hold(1, WEP_UZI);
    right_click();
    turn();
    lqDisplay.MouseReleaseX = lqDisplay.MouseReleaseY = 5;
    buttons_up();
    turn();
    EXPECT_EQ(slot0().Code, PAct_SELECT_GRP_SPEC_WEAPON);
    EXPECT_EQ(slot0().X, WEP_UZI);
}

TEST_F(IngameInput, GroupMoodDragSendsEveryTurnAndStopsTheSample)
{
    panel(6, PanT_AgentMood, 2, 100, 50, 40, 6);
    lqDisplay.MouseX = 100;
    lqDisplay.MouseY = 52;
    right_click();
    turn();
    EXPECT_EQ(players[0].PanelMode[0], PaSt_MOOD_GROUP_DRAG + 2);
    EXPECT_EQ(slot0().Code, PAct_GROUP_SET_MOOD);
    EXPECT_EQ(slot0().X, -88);
    lqDisplay.RightPressed = 0;
    turn();
    EXPECT_EQ(slot0().Code, PAct_GROUP_SET_MOOD) << "every turn while held";
    buttons_up();
    turn();
    EXPECT_EQ(players[0].PanelMode[0], 0);
    EXPECT_FALSE(user_input_control_flags_check(0, 0, UInpCtr_RIGHT_LATCH));
    turn();
    EXPECT_FALSE(ingame.Flags & GamF_PanelAgentControl) << "the drag's sample bit goes with the state";
}

TEST_F(IngameInput, ChatStateSendsTheNextTypedKeyWithShift)
{
    players[0].PanelMode[0] = PaSt_CHAT;
    add_key_to_buffer(KC_A);
    add_key_to_buffer(KC_B);
    lqShift = KMod_SHIFT;
    EXPECT_TRUE(process_panel_state());
    EXPECT_EQ(slot0().Code, PAct_CHAT_MESSAGE_KEY);
    EXPECT_EQ(slot0().Data, KC_A | 0x100);
    lqShift = 0;
    EXPECT_TRUE(process_panel_state());
    EXPECT_EQ(slot0().Data, KC_B);
    EXPECT_FALSE(process_panel_state()) << "no key typed";
}

// 11.112 --------------------------------------------------------------------------------

TEST_F(IngameInput, ChatKeysEditTheLine)
{
    struct Step {
        u8 plyr;
        u16 key;
        const char *line;
        u8 timer;
    };
    std::memset(net_player_colours, 0, sizeof(net_player_colours));
    net_player_colours[3] = 5;
    player_message_clear(2);
    player_message_clear(3);
    const Step steps[] = {
        {2, KC_BACK, "", 0},             // Backspace on an empty line
        {2, KC_H, "H", 0},               // lower case arrives upper-cased
        {2, KC_SLASH | 0x100, "H?", 0},  // Shift gives the shifted character
        {2, KC_F1, "H?", 0},             // a key without an accepted character
        {2, KC_BACKSLASH, "H?#", 0},
        {2, KC_LBRACKET, "H?#", 0},      // '[' is not taken
        {2, 0x80, "H?#", 0},             // outside the key tables
        {2, 0x80 + KC_H, "H?#", 0},
        {2, 0xFF | 0x100, "H?#", 0},
        {2, KC_BACK, "H?", 0},
        {2, KC_RETURN, "H?", 150},
        {2, KC_X, "X", 0},               // a new message replaces the shown one
        {3, KC_Y, "Y", 0},
        {3, KC_RETURN | 0x100, "", 0},   // to another team: hidden and gone here
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.key);
        player_chat_message_add_key(s.plyr, s.key);
        EXPECT_STREQ(player_message_text[s.plyr], s.line);
        EXPECT_EQ(player_message_timer[s.plyr], s.timer);
    }
    // Codes past the key tables (from a peer or a recording) change nothing.
    for (u16 k = 0x80; k < 0x100; k++) {
        player_chat_message_add_key(2, k);
        player_chat_message_add_key(2, k | 0x100);
    }
    EXPECT_STREQ(player_message_text[2], "X");
    // 127 characters: further keys replace the last one.
    player_message_clear(2);
    for (int i = 0; i < 127; i++)
        player_chat_message_add_key(2, KC_A);
    player_chat_message_add_key(2, KC_B);
    EXPECT_EQ(std::strlen(player_message_text[2]), 127u);
    EXPECT_EQ(player_message_text[2][126], 'B');
    // Enter from the local player ends typing; Shift+Enter to the team too.
    players[0].PanelMode[0] = PaSt_CHAT;
    player_chat_message_add_key(0, KC_RETURN | 0x100);
    EXPECT_EQ(players[0].PanelMode[0], 0);
    EXPECT_EQ(player_message_timer[0], 150);
}

// A message to its own team that another team's player typed never shows
// on this machine, nor the start of that player's next public message: the
// keys arrive as the packets carry them.
TEST_F(IngameInput, AnotherTeamsMessageToItsTeamLeavesNothingBehindTheNextMessage)
{
    std::memset(net_player_colours, 0, sizeof(net_player_colours));
    net_player_colours[3] = 5;
    player_message_clear(3);
    const u8 saved_mask = ingame.PlayersMask;
    ingame.PlayersMask = (u8)((1u << local_player_no) | (1u << 3));
    auto send = [](std::initializer_list<u16> keys) {
        for (u16 k : keys) {
            build_packet(&packets[3], PAct_CHAT_MESSAGE_KEY, k, 0, 0, 0);
            process_packets();
        }
    };
    send({KC_S, KC_E, KC_C, KC_R, KC_E, KC_T, KC_RETURN | 0x100});
    EXPECT_EQ(player_message_timer[3], 0);
    EXPECT_STREQ(player_message_text[3], "");
    send({KC_H, KC_I, KC_RETURN});
    EXPECT_EQ(player_message_timer[3], 150);
    EXPECT_STREQ(player_message_text[3], "HI");
    ingame.PlayersMask = saved_mask;
}

// 11.110: the station blast ----------------------------------------------------------------

TEST_F(IngameInput, StationBlastRemovesEveryThingOfTheMap)
{
    const s16 near = make_thing(TT_PERSON, 1, 64 * 256 + 10, 64 * 256 + 10);
    const s16 far = make_thing(TT_VEHICLE, 1, 2 * 256, 120 * 256);
    const s16 effect = make_sthing(50, 0, 64 * 256, 66 * 256);
    const s16 other = make_sthing(3, 0, 10 * 256, 10 * 256);
    ASSERT_GT(things_used, 4);
    map_element(0, 0)->Flags = 3;  // a region number
    mapwho_unkn01(64, 64);
    EXPECT_EQ(things_used, 0);
    EXPECT_TRUE(things[near].Flag & PF_DESTROYED);
    EXPECT_EQ(things[far].State, DEAD);
    EXPECT_TRUE(chain(2, 120).empty()) << "far from the blast too";
    EXPECT_EQ(chain(64, 66), (std::vector<s16>{effect})) << "the blast's effects stay";
    EXPECT_TRUE(chain(10, 10).empty());
    (void)other;
    EXPECT_TRUE(map_element(0, 0)->FloorFlags & MEFF_FloorBlown) << "the floor is gone";
    EXPECT_EQ(map_element(0, 0)->Flags, 3) << "the region number stays";
    EXPECT_EQ(expl_unkn_cor_x, 64 << 8);
    EXPECT_EQ(log_text().find("Still"), std::string::npos) << log_text();
}

TEST_F(IngameInput, StationBlastLogsALeftoverAndCutsCircularLists)
{
    alarm(20);  // a walk round a circle would never end
    // A thing on a cell chain that the used list does not hold stays: the
    // blast names it.
    const s16 kept = make_thing(TT_PERSON, 1, 20 * 256, 20 * 256);
    const s16 cyc = make_thing(TT_VEHICLE, 1, 30 * 256, 30 * 256);
    const s16 prev = things[kept].ListPrev, next = things[kept].ListNext;
    if (prev != 0)
        things[prev].ListNext = next;
    else
        things_used_head = next;
    if (next != 0)
        things[next].ListPrev = prev;
    things_used--;
    // The used list comes back on itself, and so does a cell's chain.
    things[cyc].ListNext = cyc;
    const s16 s1 = make_sthing(3, 0, 40 * 256, 40 * 256);
    const s16 s2 = make_sthing(3, 0, 40 * 256, 40 * 256);
    sthings[s1].MapwhoNext = s2;
    sthings[s2].MapwhoNext = s1;
    mapwho_unkn01(64, 64);
    const std::string log = log_text();
    EXPECT_NE(log.find("KRVN: mapwho_unkn01: Still thing on mapwho type " + std::to_string(TT_PERSON)), std::string::npos) << log;
    EXPECT_NE(log.find("broken or circular and were cut"), std::string::npos) << log;
    EXPECT_TRUE(chain(40, 40).empty());
    alarm(0);
}

// A blast on the station map counts down to the station's end, which takes
// every thing away: the routes the walkers and vehicles held go back to the
// path pool with them, and the world is left sound.
TEST_F(IngameInput, StationsEndGivesTheRoutesOfTheThingsItTakesBack)
{
    const s16 walker = make_thing(TT_PERSON, 1, 30 * 256, 30 * 256);
    const s16 car = make_thing(TT_VEHICLE, 1, 90 * 256, 20 * 256);
    // A route of six waypoints found for each, stored as a search stores it.
    g_fat_data = NavData{};
    g_fat_data.PathLength = 6;
    for (int k = 0; k < 6; k++)
        g_fat_data.WayPoints[k] = {(40 + k) << 16, 40 << 16};
    use_nav_data(&things[walker], 0);
    use_nav_data(&things[car], 0);
    ASSERT_NE(things[walker].U.UPerson.PathIndex, 0);
    ASSERT_NE(things[car].U.UVehicle.PathIndex, 0);
    ASSERT_EQ(world_check(), "");
    const u16 current_was = current_map;
    current_map = 11;  // the orbital station's map
    unkn01_downcount = 0;
    do_explode(64 * 256, AltHeight(0), 64 * 256);
    ASSERT_EQ(unkn01_downcount, 50);
    for (int turn = 0; turn < 50 && things_used != 0; turn++)
        game_process_orbital_station_explode();
    EXPECT_EQ(things_used, 0);
    EXPECT_EQ(world_check(), "");
    unkn01_downcount = 0;
    current_map = current_was;
}

TEST_F(IngameInput, StationCountdownBlastsAtFortyAndDrawsTwoBangsATurn)
{
    unkn01_downcount = 42;
    unkn01_pos_x = 64;
    unkn01_pos_y = 64;
    const s16 t = make_thing(TT_PERSON, 1, 64 * 256, 64 * 256);
    const u32 seed0 = lqSeed;
    game_process_orbital_station_explode();
    EXPECT_EQ(lqSeed, seed0) << "41: nothing yet";
    EXPECT_EQ(things[t].State, 0);
    game_process_orbital_station_explode();
    EXPECT_EQ(things[t].State, DEAD) << "40: the blast";
    const u32 seed1 = lqSeed;
    game_process_orbital_station_explode();
    EXPECT_NE(lqSeed, seed1) << "39: two random bangs";
    unkn01_downcount = 0;
}

// The confirmation prompt of a critical action is the purple box: filled in
// colour 16 with its top and left edges in 14, the question in the white of
// the colour lookups inside it. No frames pass (game_num_fps 0), so the prompt answers no.
TEST_F(IngameInput, CriticalActionPromptIsThePurpleBox)
{
    const std::vector<FxImage> glyphs = fx_font_images(1, 3);
    FxSpriteSet bytes = fx_sprite_set_build(glyphs);
    std::vector<TqSprite> sprites(glyphs.size());
    TqSpriteSet font{};
    font.Tab = bytes.Tab.data();
    font.TabLength = (u32)bytes.Tab.size();
    font.Data = bytes.Dat.data();
    font.DataLength = (u32)bytes.Dat.size();
    font.Sprites = sprites.data();
    font.SpritesMax = (u32)sprites.size();
    font.Name = "prompt";
    ASSERT_EQ(LqSpriteSetup(&font), 1);
    const TqSpriteSet *font_was = lqFontPtr;
    lqFontPtr = &font;
    DrawCanvas canvas(320, 200, 0, 0, 320, 200);
    canvas.clear(250);
    game_num_fps = 0;
    EXPECT_EQ(critical_action_input(), 0);
    const s32 h = my_char_height('A');
    ASSERT_GT(h, 1);
    const s32 w = my_string_width("Confirm Critical Action Y/N?") + 2 * h;
    const s32 x = (320 - w) / 2, y = (200 - 3 * h) / 2;
    auto px = [&](s32 px_x, s32 px_y) { return canvas.screen[px_y * 320 + px_x]; };
    EXPECT_EQ(px(x + 1, y), 14) << "top edge";
    EXPECT_EQ(px(x, y + 1), 14) << "left edge";
    EXPECT_EQ(px(x + w - 1, y + 3 * h - 1), 16) << "fill";
    EXPECT_EQ(px(x + 1, y + h / 2), 16) << "fill above the text";
    EXPECT_EQ(px(x - 1, y + 1), 250) << "left of the box";
    int text = 0;
    for (s32 i = 0; i < 320 * 200; i++)
        text += canvas.screen[i] == colour_lookup[COLOUR_WHITE];
    EXPECT_GT(text, 0) << "the question";
    EXPECT_TRUE(canvas.guards_intact());
    lqFontPtr = font_was;
}

// In the mission view no sprite font is in use: the prompt's box is measured
// in the built-in font the question is drawn in, so that it is centred and
// holds the question, which is drawn in the palette's white on its dark fill.
TEST_F(IngameInput, CriticalActionPromptWithoutASpriteFontHoldsAWhiteQuestion)
{
    FxBytes pal = fx_palette_bytes(fx_make_sample_palette());
    u8 *palette_was = display_palette;
    display_palette = pal.data();
    setup_color_lookups();
    const u8 white = colour_lookup[COLOUR_WHITE];
    ASSERT_EQ(pal[3 * white], 63) << "the sample palette's white";
    const TqSpriteSet *font_was = lqFontPtr;
    lqFontPtr = nullptr;
    DrawCanvas canvas(320, 200, 0, 0, 320, 200);
    canvas.clear(250);
    game_num_fps = 0;
    EXPECT_EQ(critical_action_input(), 0);
    auto px = [&](s32 px_x, s32 px_y) { return canvas.screen[px_y * 320 + px_x]; };
    // The box: the rows and columns that hold its fill.
    s32 left = 320, right = -1, top = 200, bottom = -1;
    int question = 0, outside = 0;
    for (s32 py = 0; py < 200; py++)
        for (s32 qx = 0; qx < 320; qx++) {
            if (px(qx, py) == 16) {
                left = std::min(left, qx), right = std::max(right, qx);
                top = std::min(top, py), bottom = std::max(bottom, py);
            }
        }
    ASSERT_GE(right, left) << "a box is drawn";
    for (s32 py = 0; py < 200; py++)
        for (s32 qx = 0; qx < 320; qx++)
            if (px(qx, py) == white)
                (qx > left && qx < right && py > top && py < bottom ? question : outside)++;
    EXPECT_GT(question, 20) << "the question inside the box";
    EXPECT_EQ(outside, 0);
    EXPECT_GE(bottom - top + 1, 3 * 6 - 1) << "three rows of the built-in font high";
    EXPECT_GT(right - left, 100) << "as wide as the question";
    EXPECT_LE(std::abs((left + right) - 320), 3) << "centred across";
    EXPECT_LE(std::abs((top + bottom) - 200), 3) << "centred down";
    EXPECT_TRUE(canvas.guards_intact());
    lqFontPtr = font_was;
    display_palette = palette_was;
}

} // namespace

// The sample's HUD at 640 x 480: a left click on the view beside the weapon
// list's rail, which only decorates the screen's left edge, walks the agent
// as a click anywhere else on the view does.
TEST_F(IngameInput, ClickBesideTheSampleRailWalksTheAgent)
{
    char dir[] = "/tmp/ingame_rail_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::filesystem::path old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::create_directories("conf");
    std::ofstream("conf/pop1-1.ini", std::ios::binary) << fx_hud_layout_ini_text(1);
    FxSpriteSet set = fx_sprite_set_build(fx_panel_images(2));
    reset_pop_sprites();
    pop1_sprites = set.Tab.data();
    pop1_sprites_end = set.Tab.data() + set.Tab.size();
    pop1_data = set.Dat.data();
    pop1_data_end = set.Dat.data() + set.Dat.size();
    setup_pop_sprites();
    const s32 old_w = lqDisplay.GraphicsScreenWidth, old_h = lqDisplay.GraphicsScreenHeight;
    const s16 old_permutation = ingame.PanelPermutation;
    lqDisplay.GraphicsScreenWidth = 640;
    lqDisplay.GraphicsScreenHeight = 480;
    ingame.PanelPermutation = -2;
    size_panels_for_detail(1);
    const Panel &fill = game_panel[FX_HUD_FILL];
    const s32 mouse_y = 200;
    ASSERT_TRUE(fill.X <= 10 && 10 <= fill.X + fill.Width && fill.Y <= mouse_y && mouse_y <= fill.Y + fill.Height)
        << "the rail lies under the click: " << fill.X << "," << fill.Y << " " << fill.Width << "x" << fill.Height;
    for (const s32 x : {6, 10, 14}) {
        SCOPED_TRACE("x " + std::to_string(x));
        buttons_up();
        turn();
        lqDisplay.MouseX = x;
        lqDisplay.MouseY = mouse_y;
        left_click();
        gameturn += 20;  // not a double click
        turn();
        EXPECT_EQ(slot0().Code, PAct_AGENT_GOTO_GND_PT_ABS);
        EXPECT_EQ(slot0().Data, (u16)a(0));
    }
    buttons_up();
    ingame.PanelPermutation = old_permutation;
    lqDisplay.GraphicsScreenWidth = old_w;
    lqDisplay.GraphicsScreenHeight = old_h;
    reset_pop_sprites();
    pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}

// Ctrl+F9 turns to the other panel family, whose layout puts the scanner
// elsewhere: the scanner is clicked where the new layout has it, and a click
// where it lay before is the view's.
TEST_F(IngameInput, PanelStyleKeyPutsTheScannerWhereTheNewLayoutHasIt)
{
    char dir[] = "/tmp/ingame_f9_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::filesystem::path old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::create_directories("conf");
    std::filesystem::create_directories("data");
    // The "pop" layout as the sample has it; the "panel" one moves the
    // scanner 200 units to the right.
    const std::string pop = fx_hud_layout_ini_text(1);
    std::string moved = pop;
    const size_t at = moved.find("[panel" + std::to_string(FX_HUD_SCANNER) + "]");
    ASSERT_NE(at, std::string::npos);
    for (const char *key : {"ScreenPos = ", "DynaPos = "}) {
        const size_t k = moved.find(key, at) + std::strlen(key);
        const size_t end = moved.find(' ', k);
        moved.replace(k, end - k, std::to_string(std::stoi(moved.substr(k, end - k)) + 200));
    }
    std::ofstream("conf/pop1-1.ini", std::ios::binary) << pop;
    std::ofstream("conf/panel1-1.ini", std::ios::binary) << moved;
    FxSpriteSet set = fx_sprite_set_build(fx_panel_images(2));
    ASSERT_EQ(fx_sprite_set_write(".", "data/pop1-1", set), 1);
    ASSERT_EQ(fx_sprite_set_write(".", "data/panel1-1", set), 1);
    std::vector<u8> tab(SPRSET_MIN_POP * 6 + 64), dat(set.Dat.size() + 4096);
    reset_pop_sprites();
    pop1_sprites = tab.data();
    pop1_sprites_end = tab.data() + SPRSET_MIN_POP * 6;
    pop1_data = dat.data();
    pop1_data_end = dat.data() + dat.size();
    const s32 old_w = lqDisplay.GraphicsScreenWidth, old_h = lqDisplay.GraphicsScreenHeight;
    lqDisplay.GraphicsScreenWidth = 640;
    lqDisplay.GraphicsScreenHeight = 480;
    ingame.PanelPermutation = -2;
    ASSERT_NE(load_pop_sprites_for_current_mode(), -1);
    srm_scanner_size_update();
    const s32 old_x = ingame.Scanner.X1, y = (ingame.Scanner.Y1 + ingame.Scanner.Y2) / 2;
    press(KC_F9, KMod_CONTROL);
    turn();
    release_all();
    ASSERT_EQ(ingame.PanelPermutation, 1);
    EXPECT_GT(ingame.Scanner.X1, old_x) << "the scanner box moved with the layout";
    EXPECT_EQ(ingame.Scanner.X1, game_panel[FX_HUD_SCANNER].DynaX);
    lqDisplay.MouseX = lqDisplay.MousePressX = old_x + 4;
    lqDisplay.MouseY = lqDisplay.MousePressY = y;
    left_click();
    turn();
    EXPECT_EQ(slot0().Code, PAct_AGENT_GOTO_GND_PT_ABS);
    EXPECT_EQ(slot0().X, 5000) << "the view's point, not the scanner's";
    EXPECT_EQ(slot0().Z, 6000);
    buttons_up();
    ingame.PanelPermutation = -2;
    lqDisplay.GraphicsScreenWidth = old_w;
    lqDisplay.GraphicsScreenHeight = old_h;
    reset_pop_sprites();
    pop1_sprites = pop1_sprites_end = pop1_data = pop1_data_end = nullptr;
    game_panel = panels.data();
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}
