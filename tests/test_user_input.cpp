// Local users' direct control: the input bit builders from keys and
// controllers, double-tap running, the control mode word, the choice of the
// mouse user, the send request and the one order per user and turn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "thing_world_fixture.h"
#include "control.h"
#include "control_calls.h"
#include "engincam.h"
#include "keyboard.h"
#include "lqjoystick.h"
#include "level.h"
#include "lqkeyboard.h"
#include "people.h"
#include "user_input.h"

namespace {

std::vector<std::string> samples;
TqBool on_vehicle_answer, enter_answer, sample_playing_answer;

class UserInputTest : public ThingWorld {
protected:
    Thing *agents[4] = {};
    s16 vehicle = 0;

    void SetUp() override
    {
        ThingWorld::SetUp();
        reset_peep_type_stats();
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        lqInkey = 0;
        devinput_clear(&joy);
        joy.InitType = -1;  // no controller driver: the tests fill `joy`
        set_default_game_keys();
        std::memset(packets, 0, sizeof(packets));
        local_player_no = 0;
        playable_agents = 4;
        debug_log_things = 0;
        byte_153198 = 1;
        engn_cam_yaw = 0;
        engn_xc = 5000;
        engn_zc = 6000;
        gameturn = 100;
        samples.clear();
        on_vehicle_answer = false;
        enter_answer = false;
        sample_playing_answer = false;
        user_input_calls.standing_on_vehicle = [](Thing *) -> TqBool { return on_vehicle_answer; };
        user_input_calls.can_enter_vehicle = [](Thing *, Thing *) -> TqBool { return enter_answer; };
        user_input_calls.sample_playing = [](s32, s16, SNDSAMPLE *) -> TqBool { return sample_playing_answer; };
        control_calls.play_sample = [](s16 src, s16 smp, u16 vol, u16 pan, u16 pitch, s8 loop, u8) -> SampleInfo * {
            samples.push_back(std::to_string(src) + ":" + std::to_string(smp) + ":" + std::to_string(vol) + ":"
                + std::to_string(pan) + ":" + std::to_string(pitch) + ":" + std::to_string(loop));
            return nullptr;
        };
        for (s32 slot = 0; slot < 4; slot++) {
            agents[slot] = new_sim_person(1000 + slot * 10, AltHeight(0), 1000, 1);
            control_calls_default.reset_default_player_agent(0, slot, agents[slot], -1);
        }
        players[0].ControlledThing[0] = (u16)agents[0]->SelfIndex;
        vehicle = make_thing(TT_VEHICLE, 1, 1100, 1100);
    }

    void TearDown() override
    {
        user_input_calls = user_input_calls_default;
        control_calls = control_calls_default;
        devinput_clear(&joy);
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqShift = 0;
        debug_log_things = 0;
        ThingWorld::TearDown();
    }

    s16 a0() const { return agents[0]->SelfIndex; }
    UserInput &in(u8 user = 0) { return players[0].UserInputs[user]; }
    PacketAction &slot(u8 user = 0) { return packets[0].Actions[user]; }

    // One turn of a keyboard user as the interface reads it: the held keys
    // become bits, the double tap is detected and the order is built.
    s32 keyboard_turn(u8 user = 0)
    {
        std::memset(&packets[0].Actions[user], 0, sizeof(PacketAction));
        slot(user).Code = 0x7777;  // no order built: the slot keeps this
        do_user_input_bits_direction_clear(&in(user));
        do_user_input_bits_control_clear_nonmove(&in(user));
        do_user_input_bits_direction_from_kbd(&in(user));
        do_user_input_bits_actions_from_kbd(&in(user).Bits);
        update_agent_move_direction_deltas(&in(user));
        input();
        const s32 r = input_user_control_agent(0, user);
        gameturn++;
        return r;
    }
};

TEST_F(UserInputTest, ControlModeWordAndLatches)
{
    user_input_control_mode_set(0, 1, 0xC001);
    EXPECT_EQ(user_input_control_mode_get(0, 1), 1);
    EXPECT_TRUE(user_input_control_flags_check(0, 1, UInpCtr_LEFT_LATCH | UInpCtr_RIGHT_LATCH));
    user_input_control_flags_clear(0, 1, UInpCtr_LEFT_LATCH);
    EXPECT_EQ(players[0].UserInputs[1].ControlMode, 0x4001);
    EXPECT_FALSE(user_input_control_flags_check(0, 1, UInpCtr_LEFT_LATCH | UInpCtr_RIGHT_LATCH));
    user_input_control_flags_raise(0, 1, UInpCtr_LEFT_LATCH);
    EXPECT_EQ(players[0].UserInputs[1].ControlMode, 0xC001);

    for (auto &p : players)
        for (auto &u : p.UserInputs)
            u.Bits = 0xFFFFFFFF;
    players[3].SendArmed[2] = 1;
    players[3].SendStep[2] = 2;
    players_init_default_control_mode();
    for (u8 p = 0; p < PLAYERS_LIMIT; p++) {
        EXPECT_EQ(players[p].UserInputs[0].ControlMode, UInpCtr_MOUSE);
        EXPECT_EQ((u32)players[p].UserInputs[3].Bits, 0xFFFFu);  // the direction stays
    }
    EXPECT_EQ(players[3].SendArmed[2], 0);
    EXPECT_EQ(players[3].SendStep[2], 0);

    players[0].DoubleMode = 2;
    set_default_player_control();
    EXPECT_EQ(players[0].DoubleMode, 0);
    for (u8 u = 0; u < LOCAL_USERS_MAX_COUNT; u++)
        EXPECT_EQ(players[0].UserInputs[u].ControlMode, UInpCtr_MOUSE);
}

TEST_F(UserInputTest, MouseUserChoiceAndItsWarning)
{
    players[0].DoubleMode = 0;
    mouser = 3;
    my_build_packet = build_packet4;
    init_user_input_local_controls();
    EXPECT_EQ(mouser, 0);
    EXPECT_EQ(my_build_packet, &build_packet);

    players[0].DoubleMode = 3;
    const u16 modes[4] = {UInpCtr_KEYBOARD, UInpCtr_JOYSTICK0, 0xC001, UInpCtr_MOUSE};
    for (u8 u = 0; u < 4; u++)
        user_input_control_mode_set(0, u, modes[u]);
    init_user_input_local_controls();
    EXPECT_EQ(mouser, 2);  // the latches do not hide the mode
    EXPECT_EQ(my_build_packet, &build_packet3);
    EXPECT_EQ(log_text().find("Unusual"), std::string::npos);

    user_input_control_mode_set(0, 2, UInpCtr_KEYBOARD);
    user_input_control_mode_set(0, 3, UInpCtr_KEYBOARD);
    init_user_input_local_controls();
    EXPECT_EQ(mouser, 2);
    EXPECT_EQ(my_build_packet, &build_packet3);
    EXPECT_NE(log_text().find("Warning: KRVN: init_user_input_local_controls: Unusual control mode - no user with mouse control\n"),
        std::string::npos);
    my_build_packet = build_packet;
    mouser = 0;
}

// Only a user in play takes the mouse: with two users in play and the mouse
// with user 2, the choice is refused with the warning (user 2's slot would
// carry orders that no recording holds); with three users in play user 2
// takes it.
TEST_F(UserInputTest, MouseUserIsAUserInPlay)
{
    const u16 modes[4] = {UInpCtr_KEYBOARD, UInpCtr_JOYSTICK0, UInpCtr_MOUSE, UInpCtr_MOUSE};
    for (u8 u = 0; u < 4; u++)
        user_input_control_mode_set(0, u, modes[u]);
    mouser = 0;
    my_build_packet = build_packet;
    players[0].DoubleMode = 1;
    init_user_input_local_controls();
    EXPECT_EQ(mouser, 0);
    EXPECT_EQ(my_build_packet, &build_packet);
    EXPECT_NE(log_text().find("Unusual control mode - no user with mouse control"), std::string::npos);
    players[0].DoubleMode = 2;
    init_user_input_local_controls();
    EXPECT_EQ(mouser, 2);
    EXPECT_EQ(my_build_packet, &build_packet3);
    players[0].DoubleMode = 0;
    my_build_packet = build_packet;
    mouser = 0;
}

// A level with fewer agents than the users in play cuts the users; a mouse
// user beyond them gives the mouse to user 0 at the level start, with one
// line, and its orders go into slot 0.
TEST_F(UserInputTest, MouseUserBeyondTheUsersInPlayFallsBackToUserZeroAtLevelStart)
{
    const u8 saved_agents = playable_agents;
    const u16 modes[4] = {UInpCtr_KEYBOARD, UInpCtr_KEYBOARD, UInpCtr_KEYBOARD, UInpCtr_MOUSE};
    for (u8 u = 0; u < 4; u++)
        user_input_control_mode_set(0, u, modes[u]);
    players[0].DoubleMode = 3;
    init_user_input_local_controls();
    ASSERT_EQ(mouser, 3);
    ASSERT_EQ(my_build_packet, &build_packet4);
    playable_agents = 2;
    const size_t before = log_text().size();
    validate_player_double_mode();
    init_game_controls();
    const std::string log = log_text().substr(before);
    EXPECT_EQ(players[0].DoubleMode, 1);
    EXPECT_EQ(mouser, 0);
    EXPECT_EQ(my_build_packet, &build_packet);
    EXPECT_NE(log.find("Mouse user 3 is not among the 2 users in play, user 0 takes the mouse"), std::string::npos) << log;
    EXPECT_EQ(log.find("Mouse user", log.find("Mouse user") + 1), std::string::npos) << "one line";
    // With the mouse user in play nothing changes and nothing is said.
    user_input_control_mode_set(0, 1, UInpCtr_MOUSE);
    const size_t again = log_text().size();
    init_game_controls();
    EXPECT_EQ(mouser, 1);
    EXPECT_EQ(my_build_packet, &build_packet2);
    EXPECT_EQ(log_text().substr(again).find("Mouse user"), std::string::npos);
    playable_agents = saved_agents;
    players[0].DoubleMode = 0;
    my_build_packet = build_packet;
    mouser = 0;
}

TEST_F(UserInputTest, SendRequestTakesTwoPressesAndSendsToTheViewCentre)
{
    // Per turn: the send bit; the result; the order built (0x7777 none).
    struct Turn { bool send; s32 result; u16 code; u8 armed, step; };
    const Turn turns[] = {
        {true, 0, 0x7777, 1, 0},   // the first press arms the request
        {false, 0, 0x7777, 1, 1},
        {false, 0, 0x7777, 1, 1},  // while armed, no other order
        {true, 0, 0x7777, 1, 2},   // the second press
        {false, 1, PAct_AGENT_GOTO_GND_PT_ABS, 0, 3},
        {false, 1, PAct_AGENT_GOTO_GND_PT_REL, 0, 3},  // done: the agent walks again
    };
    int n = 0;
    for (const Turn &t : turns) {
        SCOPED_TRACE(n++);
        slot().Code = 0x7777;
        in().Bits = 0x0100 | (t.send ? (u32)UsrInB_SEND_AGENT : 0u);  // Up held throughout
        EXPECT_EQ(input_user_control_agent(0, 0), t.result);
        EXPECT_EQ(slot().Code, t.code);
        EXPECT_EQ(players[0].SendArmed[0], t.armed);
        EXPECT_EQ(players[0].SendStep[0], t.step);
        if (t.code == PAct_AGENT_GOTO_GND_PT_ABS) {
            EXPECT_EQ(slot().Data, a0());
            EXPECT_EQ(slot().X, 5000);
            EXPECT_EQ(slot().Y, 0);
            EXPECT_EQ(slot().Z, 6000);
        }
    }
}

TEST_F(UserInputTest, DirectionDeltasClampAndKeepTheirSign)
{
    UserInput u{};
    set_agent_move_direction_delta_x(&u, 300);
    set_agent_move_direction_delta_z(&u, -300);
    EXPECT_EQ(get_agent_move_direction_delta_x(&u), 127);
    EXPECT_EQ(get_agent_move_direction_delta_z(&u), -127);
    u.Bits |= UsrInB_RUN | UsrInB_FIRE | UsrInB_DROP;
    do_user_input_bits_control_clear_nonmove(&u);
    EXPECT_EQ(u.Bits, 0x8000817Fu);
    do_user_input_bits_control_clear_all(&u);
    EXPECT_EQ(u.Bits, 0x817Fu);
    do_user_input_bits_direction_clear(&u);
    EXPECT_EQ(u.Bits, 0u);

    // A controller: its digital stick, Y up being negative.
    joy.DigitalX[2] = -1;
    joy.DigitalY[2] = -1;
    do_user_input_bits_direction_from_joy(&u, 2);
    EXPECT_EQ(get_agent_move_direction_delta_x(&u), -1);
    EXPECT_EQ(get_agent_move_direction_delta_z(&u), 1);
    // A delta already set stays.
    joy.DigitalX[2] = 1;
    do_user_input_bits_direction_from_joy(&u, 2);
    EXPECT_EQ(get_agent_move_direction_delta_x(&u), -1);
}

TEST_F(UserInputTest, ActionBitsFromKeysAndControllers)
{
    lqKeyOn[kbkeys[GAMEKEY_FIRE]] = 1;
    lqKeyOn[kbkeys[GAMEKEY_CHANGE_MOOD]] = 1;
    lqKeyOn[kbkeys[GAMEKEY_NEXT_AGENT]] = 1;
    lqKeyOn[kbkeys[GAMEKEY_DROP]] = 1;
    u32 bits = 0;
    do_user_input_bits_actions_from_kbd(&bits);
    EXPECT_EQ(bits, (u32)(UsrInB_FIRE | UsrInB_CHANGE_MOOD | UsrInB_NEXT_AGENT | UsrInB_DROP));
    // Drop counts once per press; fire is held.
    bits = 0;
    do_user_input_bits_actions_from_kbd(&bits);
    EXPECT_EQ(bits, (u32)(UsrInB_FIRE | UsrInB_CHANGE_MOOD | UsrInB_NEXT_AGENT));

    // A controller user: its own buttons, no next-agent bit.
    std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
    joy.Buttons[1] = jskeys[GAMEKEY_DROP];
    bits = 0;
    do_user_input_bits_actions_from_joy(&bits, 1);
    EXPECT_EQ(bits, (u32)UsrInB_DROP);
    EXPECT_EQ(joy.Buttons[1], 0u);
    joy.Buttons[1] = jskeys[GAMEKEY_NEXT_AGENT];
    bits = 0;
    do_user_input_bits_actions_from_joy(&bits, 1);
    EXPECT_EQ(bits, 0u);

    // A single user: the send key, and '#' as the protect key; both once.
    joy.Buttons[1] = 0;
    lqKeyOn[kbkeys[GAMEKEY_SEND_AGENT]] = 1;
    lqKeyOn[KEY_PROTECT_FIXED] = 1;
    bits = 0;
    do_user_input_bits_actions_from_joy_and_kbd(&bits);
    EXPECT_TRUE(bits & UsrInB_SEND_AGENT);
    EXPECT_TRUE(bits & UsrInB_PROTECT);
    EXPECT_EQ(lqKeyOn[KEY_PROTECT_FIXED], 0);
    bits = 0;
    do_user_input_bits_actions_from_joy_and_kbd(&bits);
    EXPECT_EQ(bits & (UsrInB_SEND_AGENT | UsrInB_PROTECT), 0u);
}

TEST_F(UserInputTest, DoubleTapRunsWithinSixTurnsOfTheRelease)
{
    for (u32 gap : {2u, 6u, 7u, 12u}) {
        SCOPED_TRACE(gap);
        in() = UserInput{};
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 1;
        keyboard_turn();
        keyboard_turn();
        EXPECT_EQ(slot().Code, PAct_AGENT_GOTO_GND_PT_REL);
        lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 0;
        // Released on this turn; pressed again `gap` turns later.
        for (u32 i = 0; i < gap; i++)
            keyboard_turn();
        lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 1;
        const u16 want = (gap <= 6) ? PAct_AGENT_GOTO_GND_PT_REL_FF : PAct_AGENT_GOTO_GND_PT_REL;
        for (int held = 0; held < 3; held++) {
            EXPECT_EQ(keyboard_turn(), 1);
            EXPECT_EQ(slot().Code, want);
        }
        // Another direction within the gap walks.
        lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 0;
        keyboard_turn();
        lqKeyOn[kbkeys[GAMEKEY_UP]] = 1;
        keyboard_turn();
        EXPECT_EQ(slot().Code, PAct_AGENT_GOTO_GND_PT_REL);
        lqKeyOn[kbkeys[GAMEKEY_UP]] = 0;
    }
}

// A direction held when the mission is restarted, or released just before,
// makes no double press in the new attempt: pressed soon after the start, it
// walks, as in a first start.
TEST_F(UserInputTest, DirectionOfTheLastAttemptMakesNoDoublePressInTheNext)
{
    struct Case {
        const char *what;
        u32 first_turn;
        bool released;
    } const cases[] = {{"held at the restart", 300, false}, {"released at turn 2", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        in() = UserInput{};
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        gameturn = c.first_turn;
        lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 1;
        keyboard_turn();
        keyboard_turn();
        lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = c.released ? 0 : 1;
        keyboard_turn();
        // The level start of the new attempt, at turn 1.
        gameturn = 1;
        init_game_controls();
        lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 0;
        keyboard_turn();
        lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 1;
        EXPECT_EQ(keyboard_turn(), 1);
        EXPECT_EQ(slot().Code, PAct_AGENT_GOTO_GND_PT_REL);
    }
    std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
}

TEST_F(UserInputTest, KeyboardUserWalksFiresChangesMoodAndWeapons)
{
    // Walk right: the view's frame turned into the map's.
    engn_cam_yaw = 512 << 5;  // a quarter turn
    lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 1;
    EXPECT_EQ(keyboard_turn(), 1);
    EXPECT_EQ(slot().Code, PAct_AGENT_GOTO_GND_PT_REL);
    EXPECT_EQ(slot().Data, a0());
    s32 x = 256, y = 0, z = 0;
    local_to_worldr(&x, &y, &z);
    EXPECT_EQ(slot().X, x);
    EXPECT_EQ(slot().Z, z);
    EXPECT_NE(slot().Z, 0);
    engn_cam_yaw = 0;

    // Fire while walking, then fire standing, then released.
    lqKeyOn[kbkeys[GAMEKEY_FIRE]] = 1;
    keyboard_turn();
    EXPECT_EQ(slot().Code, PAct_AGENT_GOTO_GND_PT_REL | PAct_FIRE_MODIFIER);
    EXPECT_EQ(slot().X, 256);
    lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 0;
    keyboard_turn();
    EXPECT_EQ(slot().Code, PAct_NONE | PAct_FIRE_MODIFIER);
    EXPECT_EQ(slot().Data, a0());
    lqKeyOn[kbkeys[GAMEKEY_FIRE]] = 0;
    keyboard_turn();
    EXPECT_EQ(slot().Code, PAct_NONE);
    EXPECT_EQ(slot().Data, a0());

    // Mood key with Right: mood up a step, the mood sound starts once.
    agents[0]->U.UPerson.Mood = 95;
    lqKeyOn[kbkeys[GAMEKEY_CHANGE_MOOD]] = 1;
    lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 1;
    keyboard_turn();
    EXPECT_EQ(slot().Code, PAct_AGENT_SET_MOOD);
    EXPECT_EQ(slot().X, 100);
    EXPECT_TRUE(ingame.Flags & GamF_PanelAgentControl);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0], "0:21:127:64:100:-1");
    sample_playing_answer = true;
    agents[0]->U.UPerson.Mood = -95;
    lqKeyOn[kbkeys[GAMEKEY_RIGHT]] = 0;
    lqKeyOn[kbkeys[GAMEKEY_LEFT]] = 1;
    keyboard_turn();
    EXPECT_EQ(slot().Code, PAct_AGENT_SET_MOOD);
    EXPECT_EQ(slot().X, -100);
    EXPECT_EQ(samples.size(), 1u);
    lqKeyOn[kbkeys[GAMEKEY_LEFT]] = 0;

    // Mood key with Up: the previous weapon once while held, with Down the
    // next; no direction lets the same change come again.
    lqKeyOn[kbkeys[GAMEKEY_UP]] = 1;
    EXPECT_EQ(keyboard_turn(), 1);
    EXPECT_EQ(slot().Code, PAct_SELECT_PREV_WEAPON);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(keyboard_turn(), 0);
        EXPECT_EQ(slot().Code, 0x7777);
    }
    lqKeyOn[kbkeys[GAMEKEY_UP]] = 0;
    EXPECT_EQ(keyboard_turn(), 0);
    EXPECT_EQ(players[0].LastActionCode[0], 0);
    lqKeyOn[kbkeys[GAMEKEY_UP]] = 1;
    keyboard_turn();
    EXPECT_EQ(slot().Code, PAct_SELECT_PREV_WEAPON);
    lqKeyOn[kbkeys[GAMEKEY_UP]] = 0;
    lqKeyOn[kbkeys[GAMEKEY_DOWN]] = 1;
    keyboard_turn();
    EXPECT_EQ(slot().Code, PAct_SELECT_NEXT_WEAPON);
}

TEST_F(UserInputTest, OrderRulesInTheirOrder)
{
    enum Setup { NONE = 0, IN_VEHICLE = 1, ITEM_BELOW = 2, ON_VEHICLE = 4, CAN_ENTER = 8, THREE_PROTECT = 16, SHIFT = 32 };
    struct Row { u32 bits; int setup; s32 result; u16 code; s32 x; u32 bits_after; };
    const u32 F = UsrInB_FIRE, D = UsrInB_DROP, SD = UsrInB_SELF_DESTRUCT, P = UsrInB_PROTECT, NA = UsrInB_NEXT_AGENT;
    const s32 V = 1000;  // stands for the vehicle
    const Row rows[] = {
        {SD | D | 0x01, SHIFT, 1, PAct_NONE, 0, SD | D | 0x01},
        {SD | D, NONE, 1, PAct_AGENT_SELF_DESTRUCT, 0, D},
        {D | P, IN_VEHICLE, 1, PAct_LEAVE_VEHICLE, 0, P},  // the code carries Data alone
        {D | P, NONE, 1, PAct_DROP_SELC_WEAPON_SECR, 0, D | P},
        {P, NONE, 1, PAct_PROTECT_INC, 0, P},
        {P, THREE_PROTECT, 1, PAct_PROTECT_TOGGLE, 0, P},
        {F | NA, ITEM_BELOW, 1, PAct_PICKUP, V, NA},
        {F | NA, ON_VEHICLE | CAN_ENTER, 1, PAct_ENTER_VEHICLE, V, NA},
        {F, ON_VEHICLE | CAN_ENTER | IN_VEHICLE, 1, PAct_NONE | PAct_FIRE_MODIFIER, 0, F},
        {F, ON_VEHICLE, 1, PAct_NONE | PAct_FIRE_MODIFIER, 0, F},
        {F | 0x0100, ON_VEHICLE, 1, PAct_AGENT_GOTO_GND_PT_REL | PAct_FIRE_MODIFIER, 0, F | 0x0100},
        {NA | 0x01, NONE, 1, PAct_SELECT_AGENT, -2, NA | 0x01},
        {0x8000FF00 | 0x01, NONE, 1, PAct_AGENT_GOTO_GND_PT_REL_FF, 256, 0x8000FF01},
    };
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(n++);
        for (Thing *p : agents) {
            p->State = NONE_STATE;
            p->Flag &= ~(u32)(PF_IN_VEHICLE | PF_TOUCHING_ITEM);
        }
        players[0].LastActionCode[0] = 0;
        if (r.setup & IN_VEHICLE)
            agents[0]->Flag |= PF_IN_VEHICLE;
        if (r.setup & ITEM_BELOW)
            agents[0]->Flag |= PF_TOUCHING_ITEM;
        if (r.setup & THREE_PROTECT) {
            agents[1]->State = PROTECT_PERSON;
            agents[2]->State = DEAD;
            agents[3]->State = PROTECT_PERSON;
        }
        agents[0]->U.UPerson.Vehicle = vehicle;
        on_vehicle_answer = (r.setup & ON_VEHICLE) != 0;
        enter_answer = (r.setup & CAN_ENTER) != 0;
        lqShift = (r.setup & SHIFT) ? KMod_SHIFT : 0;
        std::memset(&packets[0], 0, sizeof(Packet));
        in().Bits = r.bits;
        EXPECT_EQ(input_user_control_agent(0, 0), r.result);
        EXPECT_EQ(slot().Code, r.code);
        EXPECT_EQ(slot().Data, a0());
        s32 want_x = r.x == V ? vehicle : r.x == -2 ? agents[1]->SelfIndex : r.x;
        EXPECT_EQ(slot().X, want_x);
        EXPECT_EQ(in().Bits, r.bits_after);
    }
    // A repeated next-agent request while the last order was a selection.
    in().Bits = NA;
    players[0].LastActionCode[0] = PAct_SELECT_AGENT;
    slot().Code = 0x7777;
    EXPECT_EQ(input_user_control_agent(0, 0), 0);
    EXPECT_EQ(slot().Code, 0x7777);
}

TEST_F(UserInputTest, NoAgentOrShiftSendsNone)
{
    // A user with no agent: NONE with Data 0 every turn, whatever is held.
    players[0].ControlledThing[1] = 0;
    for (u32 bits : {0u, (u32)UsrInB_FIRE | 0x0101, (u32)UsrInB_SELF_DESTRUCT}) {
        packets[0].Actions[1] = PacketAction{0x7777, 0x7777, 1, 1, 1};
        in(1).Bits = bits;
        EXPECT_EQ(input_user_control_agent(0, 1), 1);
        EXPECT_EQ(packets[0].Actions[1].Code, PAct_NONE);
        EXPECT_EQ(packets[0].Actions[1].Data, 0);
        EXPECT_EQ(+in(1).Bits, bits);
    }
    // Shift with Ctrl is not Shift alone.
    lqShift = KMod_SHIFT | KMod_CONTROL;
    in().Bits = UsrInB_SELF_DESTRUCT;
    input_user_control_agent(0, 0);
    EXPECT_EQ(slot().Code, PAct_AGENT_SELF_DESTRUCT);
}

TEST_F(UserInputTest, CannotEnterLogsWhenAskedAndGoesOn)
{
    debug_log_things = 1;
    agents[0]->U.UPerson.Vehicle = vehicle;
    on_vehicle_answer = true;
    in().Bits = UsrInB_FIRE;
    EXPECT_EQ(input_user_control_agent(0, 0), 1);
    EXPECT_EQ(slot().Code, PAct_NONE | PAct_FIRE_MODIFIER);
    const std::string want = "KRVN: input_user_control_agent: Person " + std::string(person_type_name(agents[0]->SubType))
        + " " + std::to_string(a0()) + " state 0.0 cannot enter " + thing_type_name(TT_VEHICLE, 1) + " "
        + std::to_string(vehicle) + " state 0.0\n";
    EXPECT_NE(log_text().find(want), std::string::npos) << log_text();
}

TEST_F(UserInputTest, StandingOnVehicleNeedsTheFlagAndAVehicle)
{
    Thing *p = agents[0];
    p->U.UPerson.Vehicle = vehicle;
    EXPECT_FALSE(person_is_standing_on_vehicle(p));
    p->Flag |= PF_ON_VEHICLE;
    EXPECT_TRUE(person_is_standing_on_vehicle(p));
    p->U.UPerson.Vehicle = agents[1]->SelfIndex;
    EXPECT_FALSE(person_is_standing_on_vehicle(p));
    p->U.UPerson.Vehicle = -5;
    EXPECT_FALSE(person_is_standing_on_vehicle(p));
}

// Every player's user takes its order from its own input bits and has them
// cleared: the players' records are packed, so the bits of odd players lie
// off 4 bytes (the sanitizer build refused the access before they were
// worked on in an aligned copy).
TEST_F(UserInputTest, EveryPlayersBitsBecomeItsOrder)
{
    for (u8 plyr = 0; plyr < PLAYERS_LIMIT; plyr++) {
        players[plyr].ControlledThing[0] = (u16)a0();
        players[plyr].UserInputs[0].Bits = UsrInB_SELF_DESTRUCT | UsrInB_FIRE;
        std::memset(&packets[plyr], 0, sizeof(Packet));
        EXPECT_EQ(input_user_control_agent(plyr, 0), 1) << (int)plyr;
        EXPECT_EQ(packets[plyr].Actions[0].Code, PAct_AGENT_SELF_DESTRUCT) << (int)plyr;
        EXPECT_EQ(packets[plyr].Actions[0].Data, (u16)a0()) << (int)plyr;
        const u32 bits = players[plyr].UserInputs[0].Bits;
        EXPECT_EQ(bits, (u32)UsrInB_FIRE) << "only the order's bit is cleared";
    }
}

}  // namespace
