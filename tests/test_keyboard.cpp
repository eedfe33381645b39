// Keyboard: key map, key state, modifiers, tables and names.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "lqkeyboard.h"

namespace {

// Everything not set here is zero, so the tests depend only on the type, the key symbol, the
// modifiers and a state that agrees with the type.
SDL_Event key_event(u32 type, SDL_Keycode sym, u16 mod)
{
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = type;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    ev.key.state = (type == SDL_KEYDOWN) ? SDL_PRESSED : SDL_RELEASED;
    return ev;
}

// Passes on KEvent's result: 1 for a mapped key, -1 for an unmapped one. With the default mod the
// event says that no modifier is down, even for a modifier key.
s32 press(SDL_Keycode sym, u16 mod = KMOD_NONE)
{
    SDL_Event ev = key_event(SDL_KEYDOWN, sym, mod);
    return KEvent(&ev);
}

s32 release(SDL_Keycode sym, u16 mod = KMOD_NONE)
{
    SDL_Event ev = key_event(SDL_KEYUP, sym, mod);
    return KEvent(&ev);
}

class KeyboardTest : public ::testing::Test {
protected:
    // The driver's state is global and would carry over between tests. The last-pressed modifiers
    // start on the left side, which the repair test relies on, and a hook left by another test is
    // removed.
    void SetUp() override
    {
        LqIKeyboardOpen();
        lqInkey = 0;
        lqInkeyFlags = 0;
        lqInkey_prefixed = 0;
        lqILastShift = KC_LSHIFT;
        lqILastCtrl = KC_LCONTROL;
        lqILastAlt = KC_LALT;
        LqKeyboardCustomHandler(nullptr);
    }
};

TEST_F(KeyboardTest, PressWithModifiers)
{
    // want adds 1 for the key being down, 2 for control and 4 for alt, so control with alt gives
    // 7. Shift is not recorded in the key's entry: that row stays at 1 and shows only in
    // lqInkeyFlags.
    struct Case { u16 mod; u8 want; } cases[] = {
        {KMOD_NONE, 1}, {KMOD_LCTRL, 3}, {KMOD_LSHIFT, 1}, {KMOD_RALT, 5}, {KMOD_CTRL | KMOD_ALT, 7},
    };
    for (const Case &c : cases) {
        LqIKeyboardOpen();
        // The modifier keys are down first, as a user would hold them.
        if (c.mod & KMOD_CTRL)
            press(SDLK_LCTRL);
        if (c.mod & KMOD_SHIFT)
            press(SDLK_LSHIFT);
        if (c.mod & KMOD_ALT)
            press(SDLK_RALT);
        EXPECT_EQ(press(SDLK_a, c.mod), 1);
        EXPECT_EQ(lqKeyOn[KC_A], c.want) << "mod " << c.mod;
        EXPECT_EQ(lqInkey, KC_A);
        // Takes control and alt from want and adds shift as 1: control with alt gives 7 & 6 = 6,
        // shift alone gives 1.
        EXPECT_EQ(lqInkeyFlags, (c.want & 6) | ((c.mod & KMOD_SHIFT) ? 1 : 0)) << "mod " << c.mod;
    }
}

TEST_F(KeyboardTest, ReleaseKeepsLastKey)
{
    press(SDLK_a);
    // Set by hand to show that a release resets it, while lqInkey keeps the released key.
    lqExtendedKeyPress = 1;
    EXPECT_EQ(release(SDLK_a), 1);
    EXPECT_EQ(lqKeyOn[KC_A], 0);
    EXPECT_EQ(lqInkey, KC_A);
    EXPECT_EQ(lqExtendedKeyPress, 0);
}

TEST_F(KeyboardTest, ModifierKeysThemselves)
{
    EXPECT_EQ(press(SDLK_RSHIFT, KMOD_RSHIFT), 1);
    EXPECT_EQ(lqKeyOn[KC_RSHIFT], 1);
    EXPECT_EQ(lqILastShift, KC_RSHIFT);
    EXPECT_EQ(lqInkeyFlags, KMod_SHIFT);
    // The modifier check is skipped for modifier keys: a stale control entry stays.
    lqKeyOn[KC_LCONTROL] = 1;
    // The event says no modifier is down, so a check run for this key would have cleared the
    // control entry.
    press(SDLK_LSHIFT, KMOD_NONE);
    EXPECT_EQ(lqKeyOn[KC_LCONTROL], 1);
    EXPECT_EQ(lqILastShift, KC_LSHIFT);
}

TEST_F(KeyboardTest, ModifierStateIsRepairedFromEvents)
{
    // Shift said down by the event while neither shift entry is on: the shift
    // pressed last (left at start) is marked on.
    press(SDLK_b, KMOD_SHIFT);
    EXPECT_EQ(lqKeyOn[KC_LSHIFT], 1);
    EXPECT_EQ(lqKeyOn[KC_B], 1);
    EXPECT_EQ(lqInkeyFlags, KMod_SHIFT);
    // Right shift pressed last, released while unfocused: the next key
    // without shift clears both entries.
    press(SDLK_RSHIFT);
    press(SDLK_c, KMOD_NONE);
    EXPECT_EQ(lqKeyOn[KC_LSHIFT], 0);
    EXPECT_EQ(lqKeyOn[KC_RSHIFT], 0);
    EXPECT_EQ(lqKeyOn[KC_C], 1);
    // The right shift is still remembered as the last one pressed, so this time the repair marks
    // the right entry and not the left.
    press(SDLK_d, KMOD_SHIFT);
    EXPECT_EQ(lqKeyOn[KC_RSHIFT], 1);
    EXPECT_EQ(lqKeyOn[KC_LSHIFT], 0);
}

TEST_F(KeyboardTest, PrefixedAndUnmappedKeys)
{
    // Rows with result -1 expect code 0: an unmapped key must leave lqInkey as it was.
    struct Case { SDL_Keycode sym; s32 result; u8 code; s32 prefixed; } cases[] = {
        {SDLK_KP_ENTER, 1, KC_NUMPADENTER, 1}, {SDLK_SYSREQ, 1, KC_SYSRQ, 0}, {SDLK_UP, 1, KC_UP, 1},
        {SDLK_F8, 1, KC_F8, 0}, {SDLK_PRINTSCREEN, -1, 0, 0}, {SDLK_EXCLAIM, -1, 0, 0},
        {SDLK_KP_DIVIDE, 1, KC_DIVIDE, 1}, {178, 1, KC_GRAVE, 0}, {SDLK_AT, 1, KC_AT, 0},
    };
    for (const Case &c : cases) {
        // Cleared before each row; otherwise an unmapped key would still show the code of the row
        // before.
        lqInkey = 0;
        lqInkey_prefixed = 0;
        EXPECT_EQ(press(c.sym), c.result) << c.sym;
        EXPECT_EQ(lqInkey, c.code) << c.sym;
        EXPECT_EQ(lqInkey_prefixed, c.prefixed) << c.sym;
    }
    // Pins the size of the key map, so adding or removing a mapping means changing this number.
    EXPECT_EQ(KeyboardMappingCount(), 131);
    SDL_Event other;
    SDL_zero(other);
    other.type = SDL_MOUSEMOTION;
    EXPECT_EQ(KEvent(&other), 0);
}

TEST_F(KeyboardTest, CharacterOfLastKey)
{
    press(SDLK_UP);
    EXPECT_EQ(LqKeyboard(), 0);
    press(SDLK_q);
    EXPECT_EQ(LqKeyboard(), 'q');
    press(SDLK_5);
    EXPECT_EQ(LqKeyboard(), '5');
}

TEST_F(KeyboardTest, HookSeesPressesAndReleases)
{
    // The hook is a lambda without captures, so what it records must be static. Statics survive a
    // repeated run, hence the clear.
    static std::vector<std::pair<u32, u8>> seen;
    static s32 prefixed_at_hook;
    seen.clear();
    LqKeyboardCustomHandler([](u32 action, u8 code) -> s32 {
        seen.emplace_back(action, code);
        prefixed_at_hook = lqInkey_prefixed;
        return 1;
    });
    press(SDLK_HOME);
    // The prefix flag must already be set when the hook runs, not after it.
    EXPECT_EQ(prefixed_at_hook, 1);
    release(SDLK_HOME);
    press(SDLK_PRINTSCREEN);
    // Home pressed and released makes two calls; the unmapped print screen key makes none.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair((u32)KActn_KEYDOWN, (u8)KC_HOME));
    EXPECT_EQ(seen[1], std::make_pair((u32)KActn_KEYUP, (u8)KC_HOME));
    EXPECT_EQ(keyboardControl(3, KC_A, 0), 0);
    LqKeyboardCustomHandler(nullptr);
}

TEST(KeyboardTables, NamesAreBounded)
{
    EXPECT_STREQ(LqKeyName(1), "ESCAPE");
    EXPECT_STREQ(LqKeyName(11), "0");
    EXPECT_STREQ(LqKeyName(86), "\\");
    EXPECT_STREQ(LqKeyName(156), "ENTER");
    EXPECT_STREQ(LqKeyName(211), "DELETE");
    EXPECT_EQ(LqKeyName(100), nullptr);   // mapped but unnamed
    // Valid codes beyond the 224-entry table, and codes read from files.
    for (s32 code : {223, 224, 225, 226, 227, 255, 256, -1, 100000})
        EXPECT_EQ(LqKeyName(code), nullptr) << code;
    // Valid codes run from 1 to 227. A valid code may still have no name, so callers must handle a
    // null from LqKeyName.
    EXPECT_TRUE(LqKeyCodeValid(227));
    EXPECT_FALSE(LqKeyCodeValid(228));
    EXPECT_FALSE(LqKeyCodeValid(0));
}

TEST(KeyboardTables, CharacterTables)
{
    EXPECT_EQ(lqInkeyToAscii[KC_A], 'a');
    EXPECT_EQ(lqInkeyToAsciiShift[KC_A], 'A');
    EXPECT_EQ(lqInkeyToAsciiShift[KC_1], '1');   // digits keep their characters
    EXPECT_EQ(lqInkeyToAsciiShift[KC_APOSTROPHE], '@');
    EXPECT_EQ(lqInkeyToAsciiShift[KC_OEM_102], '|');
    EXPECT_EQ(lqInkeyToAscii[KC_BACK], 8);
    EXPECT_EQ(lqInkeyToAscii[113], '.');
    // A code that has no character, or that lies outside the table, gives 0.
    EXPECT_EQ(LqKeyToAscii(200, 0), 0);
    EXPECT_EQ(LqKeyToAscii(-5, 1), 0);
    // UK layout: shifted symbols name the key they sit on.
    struct Case { char c; u8 code; } cases[] = {
        {' ', KC_SPACE}, {'!', KC_1}, {'"', KC_2}, {'0', KC_0}, {'9', KC_9}, {'@', KC_APOSTROPHE},
        {'Z', KC_Z}, {'z', KC_Z}, {'|', KC_OEM_102}, {'~', KC_BACKSLASH}, {'^', KC_6}, {'_', KC_MINUS},
        {'+', KC_ADD}, {':', KC_SEMICOLON},
    };
    // The cast keeps a signed char from becoming a negative index. Both cases of a letter lead to
    // the same key, and '+' leads to the number pad's key.
    for (const Case &c : cases)
        EXPECT_EQ(lqAsciiToInkey[(u8)c.c], c.code) << c.c;
    EXPECT_EQ(lqAsciiToInkey[10], 0);
    EXPECT_EQ(lqAsciiToInkey[127], 0);
}

} // namespace
