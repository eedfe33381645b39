// Keyboard and game keys: modifiers, controller masks, default bindings and
// their names, the typed-key ring, controller merging, and real key events
// through the event pump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "confini.h"
#include "control.h"
#include "core_test_env.h"
#include "game.h"
#include "keyboard.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "menus.h"
#include "window_test_env.h"

namespace {

// The key, controller and language state is global, so the fixture puts it into a known state
// before each test. Tests then write lqKeyOn and joy directly, as a driver would, and ask the
// game-key functions what they see.
class GameKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
        lqInkey = 0;
        lqInkey_prefixed = 0;
        lqExtendedKeyPress = 0;
        lqShift = 0;
        devinput_clear(&joy);
        joy.InitType = -1;   // no controller driver: the tests fill `joy`
        set_default_game_keys();
        reset_buffered_keys();
        std::snprintf(language_3str, sizeof(language_3str), "eng");
    }
    // These globals outlive the fixture. The naming test changes the language and the merging test
    // changes the double and display modes, so both are put back for whatever runs next.
    void TearDown() override
    {
        std::snprintf(language_3str, sizeof(language_3str), "eng");
        devinput_clear(&joy);
        players[local_player_no].DoubleMode = 0;
        ingame.DisplayMode = 0;
    }
    // Holds the keys of the modifier bits and recomputes lqShift.
    static void hold_modifiers(u8 bits)
    {
        // One key stands for each modifier: left Shift, right Control and left Alt. The opposite
        // keys are covered separately in the first test.
        lqKeyOn[KC_LSHIFT] = (bits & KMod_SHIFT) ? 1 : 0;
        lqKeyOn[KC_RCONTROL] = (bits & KMod_CONTROL) ? 1 : 0;
        lqKeyOn[KC_LALT] = (bits & KMod_ALT) ? 1 : 0;
        // Writing lqKeyOn alone does not change lqShift; input() derives the modifier bits from
        // the key table.
        input();
    }
};

TEST_F(GameKeys, ModifiersAskedForMustAllBeHeld)
{
    // Asking for 0 means no modifier may be held. Otherwise the asked bits must all be held and
    // extra ones are allowed: Control with Shift satisfies Control, but Control alone does not
    // satisfy Control with Alt. KMod_DONTCARE accepts both none and all.
    struct Case { u8 held, asked, want; } cases[] = {
        {0, 0, 1}, {KMod_SHIFT, 0, 0}, {KMod_ALT, 0, 0},
        {KMod_CONTROL, KMod_CONTROL, 1}, {KMod_CONTROL | KMod_SHIFT, KMod_CONTROL, 1}, {KMod_SHIFT, KMod_CONTROL, 0},
        {0, KMod_CONTROL, 0}, {KMod_CONTROL, KMod_CONTROL | KMod_ALT, 0}, {7, KMod_CONTROL | KMod_ALT, 1},
        {0, KMod_DONTCARE, 1}, {7, KMod_DONTCARE, 1},
    };
    lqKeyOn[KC_J] = 1;
    for (const Case &c : cases) {
        hold_modifiers(c.held);
        EXPECT_EQ(is_key_pressed(KC_J, c.asked) != 0, c.want != 0) << "held " << int(c.held) << " asked " << int(c.asked);
    }
    // The modifier bits come from both keys of a kind; other bits stay.
    lqShift = 0x80;
    // The last case left all three modifier keys down. Without this clear, Control would still be
    // set in the result below.
    std::memset(lqKeyOn, 0, sizeof(lqKeyOn));
    lqKeyOn[KC_RSHIFT] = 1;
    lqKeyOn[KC_RALT] = 1;
    input();
    EXPECT_EQ(lqShift, 0x80 | KMod_SHIFT | KMod_ALT);
    lqKeyOn[KC_RSHIFT] = 0;
    lqKeyOn[KC_RALT] = 0;
    // Shift and Alt are up again, so their bits must leave lqShift: they are recomputed on each
    // call, not accumulated.
    lqKeyOn[KC_LCONTROL] = 1;
    input();
    EXPECT_EQ(lqShift, 0x80 | KMod_CONTROL);
}

TEST_F(GameKeys, CodesBeyondTheKeyTableAreNeverPressedNorCleared)
{
    // A stored binding of 256 + A must not read or clear A's state.
    lqKeyOn[KC_A] = 1;
    lqInkey = KC_A;
    // Cutting 256 + KC_A to its low byte would give KC_A, which is down, so a wrongly shortened
    // code would show up here as a press.
    EXPECT_EQ(is_key_pressed(256 + KC_A, KMod_DONTCARE), 0);
    EXPECT_EQ(clear_key_pressed(256 + KC_A), KC_A);
    EXPECT_EQ(lqKeyOn[KC_A], 1);
    EXPECT_EQ(lqInkey, KC_A);
    // The same rule holds when the code comes from a stored binding rather than straight from the
    // caller.
    kbkeys[GAMEKEY_RESTART] = 0xFFFF;
    EXPECT_FALSE(is_gamekey_pressed(GAMEKEY_RESTART));
    clear_gamekey_pressed(GAMEKEY_RESTART);
    EXPECT_EQ(lqKeyOn[KC_A], 1);
    simulate_key_press(0x100 | KC_B);
    EXPECT_EQ(lqKeyOn[KC_B], 0);

    // Clearing the last key pressed clears it and its extended flag; clearing
    // another key leaves them.
    lqExtendedKeyPress = 1;
    lqKeyOn[KC_B] = 1;
    EXPECT_EQ(clear_key_pressed(KC_B), KC_A);
    EXPECT_EQ(lqInkey, KC_A);
    // The return value is the last key as it was before the call: KC_A comes back although lqInkey
    // is 0 afterwards. Clearing KC_B above returned KC_A for the same reason.
    EXPECT_EQ(clear_key_pressed(KC_A), KC_A);
    EXPECT_EQ(lqKeyOn[KC_A], 0);
    EXPECT_EQ(lqInkey, 0);
    EXPECT_EQ(lqExtendedKeyPress, 0);
    simulate_key_press(KC_C);
    EXPECT_EQ(lqKeyOn[KC_C], 1);
    EXPECT_EQ(lqInkey, KC_C);
    // A simulated press fills lqInkey only while it is empty. KC_C has not been cleared yet, so
    // KC_V does not replace it.
    simulate_key_press(KC_V);
    EXPECT_EQ(lqInkey, KC_C);
}

TEST_F(GameKeys, DefaultsAndTheirModifiers)
{
    // The junk fill exposes an entry that the defaults fail to write, including those that must
    // end up as 0, such as GAMEKEY_NONE.
    std::memset(kbkeys, 0xEE, sizeof(kbkeys));
    std::memset(jskeys, 0xEE, sizeof(jskeys));
    ctl_joystick_type = 0;
    set_default_game_keys();
    EXPECT_EQ(ctl_joystick_type, 17);
    struct Case { u16 key; u16 code; u32 mask; } cases[] = {
        {GAMEKEY_NONE, 0, 0}, {GAMEKEY_FIRE, KC_LCONTROL, 0x1}, {GAMEKEY_TURN_LEFT, KC_DELETE, 0x1000000},
        {GAMEKEY_TURN_RIGHT, KC_PGDOWN, 0x800000}, {GAMEKEY_PROTECT, 86, 0x10}, {GAMEKEY_UP, KC_UP, 0},
        {GAMEKEY_SELF_DESTRUCT, KC_D, 0xF}, {GAMEKEY_DROP, KC_Z, 0x2001}, {GAMEKEY_AGENT_1, KC_1, 0xA00},
        {GAMEKEY_AGENT_4, KC_4, 0x4200}, {GAMEKEY_PERSPECTIVE, KC_F, 0}, {GAMEKEY_FRAMESKIP_UP, KC_ADD, 0},
        {GAMEKEY_SCREENSHOT, KC_M, 0}, {GAMEKEY_WEAPON_6, KC_0, 0}, {GAMEKEY_MEDIKIT, 0, 0},
        {GAMEKEY_SHIELD, 0, 0}, {GAMEKEY_THERMAL, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kbkeys[c.key], c.code) << c.key;
        EXPECT_EQ(jskeys[c.key], c.mask) << c.key;
    }
    // Walks the full range of game keys, so a modifier requirement that is added, moved or dropped
    // fails here until this list is changed to match.
    for (u16 key = 0; key < GAMEKEYS_COUNT; key++) {
        u8 want = 255;
        if (key == 14)
            want = 4;
        else if (key == 24)
            want = 0;
        else if (key == 26 || key == 27 || key == 40 || key == 41)
            want = 2;
        EXPECT_EQ(get_gamekey_modifier(key), want) << key;
    }

    // Self-destruct needs Alt; the perspective key needs no modifier at all.
    lqKeyOn[KC_D] = 1;
    EXPECT_FALSE(is_gamekey_pressed(GAMEKEY_SELF_DESTRUCT));
    hold_modifiers(KMod_ALT);
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_SELF_DESTRUCT));
    lqKeyOn[KC_F] = 1;
    // Alt is still held from the self-destruct check, which blocks this key. Its controller mask
    // is 0 and no button is down, and that must not count as a match either.
    EXPECT_FALSE(is_gamekey_pressed(GAMEKEY_PERSPECTIVE));
    hold_modifiers(0);
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_PERSPECTIVE));

    // A binding changed on the controls screen keeps the code's low byte.
    set_gamekey_kbd(GAMEKEY_MEDIKIT, 0x1000 | KC_X);
    EXPECT_EQ(kbkeys[GAMEKEY_MEDIKIT], KC_X);
    // Unlike the keyboard code, the controller mask keeps all 32 bits, so the top button can be
    // bound.
    set_gamekey_joy(GAMEKEY_MEDIKIT, 0x80000000);
    EXPECT_EQ(jskeys[GAMEKEY_MEDIKIT], 0x80000000u);
    set_gamekey_kbd(GAMEKEYS_COUNT, KC_X);   // no such key: nothing written
    EXPECT_EQ(is_gamekey_pressed(GAMEKEYS_COUNT), false);
}

TEST_F(GameKeys, ControllerMasksAreExact)
{
    joy.Buttons[0] = 0x7;   // buttons 0, 1 and 2
    // The pressed buttons must equal the mask: 0x3 fails against 0x7 because button 2 is down as
    // well.
    EXPECT_FALSE(is_joy_pressed(0x3, 0));
    EXPECT_TRUE(is_joy_pressed(0x7, 0));
    EXPECT_FALSE(is_joy_pressed(0, 0));
    EXPECT_FALSE(is_joy_pressed(0x7, 16));
    EXPECT_TRUE(is_joy_pressed_any(0));
    EXPECT_FALSE(is_joy_pressed_any(1));
    EXPECT_FALSE(is_joy_pressed_any(200));

    // The first four pressed buttons, with counts past bit 31 held to 32.
    struct Case { u32 buttons; s32 count; u32 want; } cases[] = {
        {0x7, 27, 0x7}, {0x1F, 27, 0xF}, {0x80000001, 40, 0x80000001}, {0x80000001, 31, 0x1},
        {0xF0000000, 1000, 0xF0000000}, {0xFFFFFFFF, -5, 0}, {0, 32, 0},
    };
    // The count limits which bits are looked at. For 0x80000001, a count of 31 stops at bit 30 and
    // gives 0x1, while 40 is held to 32 and still reaches bit 31. With 0x1F the fifth button is
    // dropped, leaving 0xF, and a negative count looks at none.
    for (const Case &c : cases) {
        joy.Buttons[3] = c.buttons;
        joy.NumberOfButtons[3] = c.count;
        EXPECT_EQ(get_joy_pressed_key(3), c.want) << std::hex << c.buttons << " count " << std::dec << c.count;
    }
    EXPECT_EQ(get_joy_pressed_key(16), 0u);

    joy.Buttons[0] = 0x2005;
    // Only the bits in the mask are cleared: 0x2005 without 0x2001 leaves 0x4.
    clear_joy_pressed(0x2001, 0);
    EXPECT_EQ(joy.Buttons[0], 0x4u);
    clear_joy_pressed(0x4, 16);   // no such controller: nothing changes
    EXPECT_EQ(joy.Buttons[0], 0x4u);

    // A game key on the controller: the exact mask on controller 0.
    joy.Buttons[0] = jskeys[GAMEKEY_DROP];
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_DROP));
    EXPECT_FALSE(is_gamekey_pressed(GAMEKEY_FIRE));   // 0x1 alone is not 0x2001
    clear_gamekey_pressed(GAMEKEY_DROP);
    EXPECT_EQ(joy.Buttons[0], 0u);
    // With the key down too, the key is cleared and the buttons stay.
    joy.Buttons[0] = jskeys[GAMEKEY_DROP];
    lqKeyOn[KC_Z] = 1;
    clear_gamekey_pressed(GAMEKEY_DROP);
    EXPECT_EQ(lqKeyOn[KC_Z], 0);
    EXPECT_EQ(joy.Buttons[0], jskeys[GAMEKEY_DROP]);
}

TEST_F(GameKeys, ButtonLabelsJoinedAndBounded)
{
    // One extra character leaves room for the terminator, and the '#' fill makes text that is not
    // terminated show up in the comparison.
    std::vector<char> buf(GAMEKEY_TEXT_MAX + 1, '#');
    // Expected texts are built from the label function itself, so the test checks joining and
    // limits, not the wording of the labels.
    auto label = [](s32 b) { return std::string(JoyGetButtonLabel(b)); };
    sprint_joy_key(buf.data(), 27, 0x5);
    EXPECT_EQ(std::string(buf.data()), label(0) + "+" + label(2));
    // At most four labels, and never more than 50 characters.
    sprint_joy_key(buf.data(), 40, 0xFFFFFFFF);
    EXPECT_EQ(std::string(buf.data()), label(0) + "+" + label(1) + "+" + label(2) + "+" + label(3));
    sprint_joy_key(buf.data(), 40, 0x80000000);
    EXPECT_EQ(std::string(buf.data()), label(31));
    // A count of 31 covers buttons 0 to 30, so button 31 gets no label and the text is empty.
    sprint_joy_key(buf.data(), 31, 0x80000000);
    EXPECT_EQ(std::string(buf.data()), "");
    sprint_joy_key(buf.data(), 27, 0);
    EXPECT_EQ(std::string(buf.data()), "");

    // The direction keys show interface texts 806 to 809, cut to 50 characters.
    std::string up = "STICK FORWARD", long_text(80, 'L');
    gui_strings[806] = up.data();
    gui_strings[807] = long_text.data();
    sprint_gamekey_combination_joy(buf.data(), GAMEKEY_UP);
    EXPECT_EQ(std::string(buf.data()), up);
    sprint_gamekey_combination_joy(buf.data(), GAMEKEY_DOWN);
    EXPECT_EQ(std::string(buf.data()), std::string(GAMEKEY_TEXT_MAX, 'L'));
    // The table entries point into strings local to this test, so they must be reset before those
    // go out of scope. A null entry also has its own expected result: empty text.
    gui_strings[806] = nullptr;
    gui_strings[807] = nullptr;
    sprint_gamekey_combination_joy(buf.data(), GAMEKEY_UP);
    EXPECT_EQ(std::string(buf.data()), "");
    // The game-key text takes the button count from controller 0. The mask for GAMEKEY_DROP is
    // 0x2001, buttons 0 and 13, and both lie below 27.
    joy.NumberOfButtons[0] = 27;
    sprint_gamekey_combination_joy(buf.data(), GAMEKEY_DROP);
    EXPECT_EQ(std::string(buf.data()), label(0) + "+" + label(13));
}

TEST_F(GameKeys, KeyboardNamesWithModifiersAndNationalSwaps)
{
    struct Case { const char *lang; u16 key; u16 code; const char *want; } cases[] = {
        {"eng", GAMEKEY_FIRE, KC_LCONTROL, "LEFT CTRL"},
        {"eng", GAMEKEY_SELF_DESTRUCT, KC_D, "ALT+D"},
        {"eng", GAMEKEY_ENGINE_A, KC_J, "CTRL+J"},
        {"eng", GAMEKEY_FRAMESKIP_DOWN, KC_SUBTRACT, "CTRL+KP -"},
        {"eng", GAMEKEY_PERSPECTIVE, KC_F, "F"},
        {"eng", GAMEKEY_MEDIKIT, 0, ""},
        {"eng", GAMEKEY_RESTART, 250, "FOO 250"},
        {"eng", GAMEKEY_RESTART, 85, "FOO 85"},
        {"eng", GAMEKEY_RESTART, 300, "FOO 300"},
        {"eng", GAMEKEY_RESTART, KC_Q, "Q"},
        {"fre", GAMEKEY_RESTART, KC_Q, "A"},
        {"fre", GAMEKEY_RESTART, KC_A, "Q"},
        {"fre", GAMEKEY_RESTART, KC_W, "Z"},
        {"fre", GAMEKEY_DROP, KC_Z, "W"},
        {"fre", GAMEKEY_RESTART, KC_SEMICOLON, "M"},
        {"fre", GAMEKEY_RESTART, KC_M, ","},
        {"fre", GAMEKEY_RESTART, KC_COMMA, ";"},
        {"fre", GAMEKEY_SELF_DESTRUCT, KC_D, "ALT+D"},
        {"ger", GAMEKEY_RESTART, KC_Y, "Z"},
        {"ger", GAMEKEY_DROP, KC_Z, "Y"},
        {"ger", GAMEKEY_RESTART, KC_Q, "Q"},
    };
    std::vector<char> buf(GAMEKEY_TEXT_MAX + 1);
    // The modifier prefix comes from the game key, not from the code bound to it, so
    // GAMEKEY_RESTART shows the bare name. Codes without a name print their number, and 300 is
    // printed whole, not cut to a byte. Code 0 gives empty text.
    for (const Case &c : cases) {
        std::snprintf(language_3str, sizeof(language_3str), "%s", c.lang);
        kbkeys[c.key] = c.code;
        sprint_gamekey_combination_kbd(buf.data(), c.key);
        EXPECT_EQ(std::string(buf.data()), c.want) << c.lang << " code " << c.code;
    }
    // Only names are swapped: the binding itself reads the key it names.
    std::snprintf(language_3str, sizeof(language_3str), "fre");
    kbkeys[GAMEKEY_RESTART] = KC_Q;
    lqKeyOn[KC_Q] = 1;
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_RESTART));
}

TEST_F(GameKeys, TypedKeyRingKeepsFifteenAndTheNewestLast)
{
    for (u32 k = 1; k <= 16; k++)
        add_key_to_buffer(0x100 | (k + 10));   // only the low byte is kept
    // The ring has 16 slots but hands out at most 15 keys. The sixteenth key, 26, is written to
    // slot 15, but the write position cannot move on without meeting the read position, so the
    // reads below end at 25.
    EXPECT_EQ(buffered_keys[15], 26u);
    for (u32 k = 1; k <= 15; k++)
        EXPECT_EQ(next_buffered_key(), k + 10) << k;
    EXPECT_EQ(next_buffered_key(), 0u);
    // A full ring overwrites its newest entry; reading makes room again, and
    // the indices wrap.
    reset_buffered_keys();
    // Keys 1 to 15 fill slots 0 to 14, and 16 to 20 each overwrite slot 15.
    for (u32 k = 1; k <= 20; k++)
        add_key_to_buffer(k);
    EXPECT_EQ(buffered_keys[15], 20u);
    EXPECT_EQ(next_buffered_key(), 1u);
    // Reading key 1 freed one place. 99 replaces 20 in slot 15 and the write position wraps to 0.
    // 98 is then stored in slot 0, but the ring is full again, so the reads below end with 99 and
    // never return 98.
    add_key_to_buffer(99);
    add_key_to_buffer(98);
    EXPECT_EQ(buffered_keys[15], 99u);
    EXPECT_EQ(buffered_keys[0], 98u);
    for (u32 k = 2; k <= 15; k++)
        EXPECT_EQ(next_buffered_key(), k);
    EXPECT_EQ(next_buffered_key(), 99u);
    EXPECT_EQ(next_buffered_key(), 0u);

    // The key handler takes key-down events of keys without the prefix.
    reset_buffered_keys();
    // The handler returns 0 whether or not it stores the key, so the ring's content is what tells
    // the cases apart.
    EXPECT_EQ(KEventBufferedKeysUpdate(KActn_KEYDOWN, KC_A), 0);
    EXPECT_EQ(KEventBufferedKeysUpdate(KActn_KEYUP, KC_B), 0);
    lqInkey_prefixed = 1;
    EXPECT_EQ(KEventBufferedKeysUpdate(KActn_KEYDOWN, KC_UP), 0);
    EXPECT_EQ(next_buffered_key(), (u32)KC_A);
    EXPECT_EQ(next_buffered_key(), 0u);
}

TEST_F(GameKeys, ControllersMergeIntoTheFirst)
{
    // The two view-turning masks, 0x1000000 and 0x800000, are kept apart because they still merge
    // in double mode during play, when the other buttons do not.
    const u32 view = jskeys[GAMEKEY_TURN_LEFT] | jskeys[GAMEKEY_TURN_RIGHT];
    // Outside double mode, and in double mode in the menus, buttons and direction both merge. In
    // double mode during play only the view buttons do, and during a transition nothing does.
    struct Case { u8 double_mode; u16 display; u32 want_buttons; s32 want_x; } cases[] = {
        {0, DpM_ENGINEPLY, 0x1 | 0x40 | view, -1},
        {0, DpM_MENUS, 0x1 | 0x40 | view, -1},
        {1, DpM_ENGINEPLY, 0x1 | view, 0},
        {2, DpM_MENUS, 0x1 | 0x40 | view, -1},
        {1, DpM_TRANSITION, 0x1, 0},
    };
    for (const Case &c : cases) {
        devinput_clear(&joy);
        joy.InitType = -1;
        for (int i = 0; i < 4; i++)
            joy.Enabled[i] = 1;
        joy.Enabled[3] = 0;
        joy.Buttons[0] = 0x1;
        joy.Buttons[1] = 0x40 | jskeys[GAMEKEY_TURN_LEFT];
        joy.Buttons[2] = jskeys[GAMEKEY_TURN_RIGHT];
        joy.Buttons[3] = 0x80;   // not enabled: never merged
        joy.DigitalX[2] = -1;
        // Controller 3 is disabled, so its direction must not reach the first controller, just
        // like its button.
        joy.DigitalY[3] = 1;
        players[local_player_no].DoubleMode = c.double_mode;
        ingame.DisplayMode = c.display;
        joy_input();
        EXPECT_EQ(joy.Buttons[0], c.want_buttons) << int(c.double_mode) << " " << c.display;
        EXPECT_EQ(joy.DigitalX[0], c.want_x) << int(c.double_mode) << " " << c.display;
        EXPECT_EQ(joy.DigitalY[0], 0);
        // A second call with the same input must give the same result, although Buttons[0] already
        // holds the bits merged by the first.
        joy_input();
        EXPECT_EQ(joy.Buttons[0], c.want_buttons) << "merged twice";
        // Released on the other controllers, the buttons leave the first too.
        joy.Buttons[1] = joy.Buttons[2] = 0;
        // Merged bits must be told apart from the first controller's own: in the first row
        // 0x1800041 has to fall back to 0x1, the one button really held there.
        joy_input();
        EXPECT_EQ(joy.Buttons[0], 0x1u) << int(c.double_mode) << " " << c.display;
    }
}

// Key events reach the game keys and the typed-key ring through SDL's queue
// and the base library's event pump.
class GameKeysEvents : public GameKeys {
protected:
    CoreTempDir dir;
    // The log is built from the directory, so dir has to stay declared before it. Members are
    // destroyed in reverse order, which ends the log first.
    CoreScopedLog log{dir};
    void SetUp() override
    {
        // The base set-up runs first so that its key and controller reset cannot wipe out what is
        // opened below.
        GameKeys::SetUp();
        window_test_reset();
        u16 mode = LqRegisterVideoModeString("320 x 200 w 8");
        ASSERT_EQ(LqScreenSetup(mode, 320, 200, window_test_palette().data()), 1);
        // Opening a window can queue events of its own. Dropping them leaves only the events that
        // a test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        LqIKeyboardOpen();
        init_buffered_keys();
    }
    void TearDown() override
    {
        // The handler is global, so it is removed here to keep key events in later tests from
        // reaching it.
        LqKeyboardCustomHandler(nullptr);
        LqScreenReset();
        GameKeys::TearDown();
    }
    static void push_key(SDL_Keycode sym, u32 type, u16 mod)
    {
        SDL_Event ev;
        // Fields not set below, such as the scancode and repeat count, stay 0, so the key is
        // identified by its sym alone.
        SDL_zero(ev);
        ev.type = type;
        ev.key.keysym.sym = sym;
        ev.key.keysym.mod = mod;
        ev.key.state = (type == SDL_KEYDOWN) ? SDL_PRESSED : SDL_RELEASED;
        // SDL returns 1 only when the event was queued; 0 means it was filtered out. A failure
        // here leaves push_key but does not stop the calling test.
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
};

TEST_F(GameKeysEvents, KeyEventsThroughThePump)
{
    push_key(SDLK_LALT, SDL_KEYDOWN, KMOD_LALT);
    push_key(SDLK_d, SDL_KEYDOWN, KMOD_LALT);
    push_key(SDLK_UP, SDL_KEYDOWN, KMOD_LALT);
    // Pushed events only wait in the queue. The pump has to run first to update the key table, and
    // input() after it to work out lqShift from that table.
    LqWindowsControl();
    input();
    EXPECT_EQ(lqShift & 7, KMod_ALT);
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_SELF_DESTRUCT));
    // This key works with Alt held, unlike the perspective key, because it asks for no particular
    // modifier.
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_UP));
    // Typed keys: the prefixed arrow key is not text.
    EXPECT_EQ(next_buffered_key(), (u32)KC_LALT);
    EXPECT_EQ(next_buffered_key(), (u32)KC_D);
    EXPECT_EQ(next_buffered_key(), 0u);

    // Only Alt is released. D stays down, so self-destruct stops for lack of its modifier while
    // the plain key still reads as pressed.
    push_key(SDLK_LALT, SDL_KEYUP, KMOD_NONE);
    LqWindowsControl();
    input();
    EXPECT_EQ(lqShift & 7, 0);
    EXPECT_FALSE(is_gamekey_pressed(GAMEKEY_SELF_DESTRUCT));
    EXPECT_TRUE(is_key_pressed(KC_D, KMod_NONE));
    // No key-up was sent for the arrow key, so this clear alone ends the press.
    clear_gamekey_pressed(GAMEKEY_UP);
    EXPECT_FALSE(is_gamekey_pressed(GAMEKEY_UP));

    push_key(SDLK_f, SDL_KEYDOWN, KMOD_NONE);
    LqWindowsControl();
    input();
    EXPECT_TRUE(is_gamekey_pressed(GAMEKEY_PERSPECTIVE));
    // The ring was emptied above and the release of Alt added nothing, so F is the next key out.
    EXPECT_EQ(next_buffered_key(), (u32)KC_F);
}

} // namespace
