// Keyboard: SDL key events into PC key codes and the key state.
#include <SDL.h>

#include <algorithm>
#include <array>

#include "lqkeyboard.h"

// Turns SDL key events into PC key codes and keeps the global key state. KEvent looks up the SDL
// key in a sorted map, reduces the event's modifier state to three bits and passes both to
// keyboardControl, which marks the key, repairs and refreshes the modifiers, then calls the custom
// handler. The map is empty until LqIKeyboardOpen or KeyboardMappingPrepare has run, and until
// then KEvent returns -1 for key presses and releases. The name and character tables are indexed
// by the same key codes.
u8 lqKeyOn[256];
u8 lqKeyHeld[256];
// Code of the latest press. A release leaves it in place, so it does not tell whether the key is
// still down.
u8 lqInkey;
u8 lqInkeyFlags;
s32 lqInkey_prefixed;
u8 lqExtendedKeyPress;
u8 lqShift;
s32 lqKeyboardLang;
TqKeyEventHandler lqKEventCustomHandler;
// Side last used of each modifier, which KEventModsCheck sets when an event reports a modifier but
// not its side. They start at the left keys so that a valid code is there before any modifier
// event arrives.
u8 lqILastShift = KC_LSHIFT;
u8 lqILastCtrl = KC_LCONTROL;
u8 lqILastAlt = KC_LALT;

/******************************************************************************/
// Tables

static constexpr std::array<const char *, LQ_KEY_NAMES_COUNT> make_key_names()
{
    // Value-initialised, so codes not assigned below stay null and LqKeyName returns null for
    // them.
    std::array<const char *, LQ_KEY_NAMES_COUNT> n{};
    n[1] = "ESCAPE";
    // "0" comes last because the digit row runs 1 to 9 and then 0: code 2 is "1" and code 11 is
    // "0".
    const char *digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    for (int i = 0; i < 10; i++)
        n[2 + i] = digits[i];
    n[12] = "-"; n[13] = "="; n[14] = "BACKSPACE"; n[15] = "TAB";
    n[16] = "Q"; n[17] = "W"; n[18] = "E"; n[19] = "R"; n[20] = "T";
    n[21] = "Y"; n[22] = "U"; n[23] = "I"; n[24] = "O"; n[25] = "P";
    n[26] = "["; n[27] = "]"; n[28] = "RETURN"; n[29] = "LEFT CTRL";
    n[30] = "A"; n[31] = "S"; n[32] = "D"; n[33] = "F"; n[34] = "G";
    n[35] = "H"; n[36] = "J"; n[37] = "K"; n[38] = "L";
    n[39] = ";"; n[40] = "'"; n[41] = "`"; n[42] = "LEFT SHIFT"; n[43] = "#";
    n[44] = "Z"; n[45] = "X"; n[46] = "C"; n[47] = "V"; n[48] = "B";
    n[49] = "N"; n[50] = "M"; n[51] = ","; n[52] = "."; n[53] = "/";
    n[54] = "RIGHT SHIFT"; n[55] = "KP *"; n[56] = "LEFT ALT"; n[57] = "SPACE";
    n[58] = "CAPSLOCK";
    const char *fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    for (int i = 0; i < 10; i++)
        n[59 + i] = fkeys[i];
    n[69] = "NUMLOCK"; n[70] = "SCRLOCK";
    n[71] = "KP 7"; n[72] = "KP 8"; n[73] = "KP 9"; n[74] = "KP -";
    n[75] = "KP 4"; n[76] = "KP 5"; n[77] = "KP 6"; n[78] = "KP +";
    n[79] = "KP 1"; n[80] = "KP 2"; n[81] = "KP 3"; n[82] = "KP 0"; n[83] = "KP .";
    n[86] = "\\"; n[87] = "F11"; n[88] = "F12";
    n[156] = "ENTER"; n[157] = "RIGHT CTRL"; n[181] = "KP /"; n[183] = "PRINT SCR";
    n[184] = "RIGHT ALT"; n[199] = "HOME"; n[200] = "UP"; n[201] = "PGUP";
    n[203] = "LEFT"; n[205] = "RIGHT"; n[207] = "END"; n[208] = "DOWN";
    n[209] = "PGDN"; n[210] = "INSERT"; n[211] = "DELETE";
    return n;
}

const std::array<const char *, LQ_KEY_NAMES_COUNT> lqKeyNames = make_key_names();

// Builds both character tables so that they differ only where shift matters here: letters and part
// of the punctuation. Digits, minus and equals are the same in both, so code 2 gives '1' either
// way.
static constexpr std::array<u8, 128> make_inkey_to_ascii(bool shifted)
{
    std::array<u8, 128> t{};
    const char *digits = "1234567890";
    for (int i = 0; i < 10; i++)
        t[2 + i] = (u8)digits[i];
    // 8 and 9 are the ASCII control characters backspace and tab.
    t[12] = '-'; t[13] = '='; t[14] = 8; t[15] = 9;
    const char *row1 = shifted ? "QWERTYUIOP" : "qwertyuiop";
    const char *row2 = shifted ? "ASDFGHJKL" : "asdfghjkl";
    const char *row3 = shifted ? "ZXCVBNM" : "zxcvbnm";
    for (int i = 0; i < 10; i++)
        t[16 + i] = (u8)row1[i];
    for (int i = 0; i < 9; i++)
        t[30 + i] = (u8)row2[i];
    for (int i = 0; i < 7; i++)
        t[44 + i] = (u8)row3[i];
    t[26] = shifted ? '{' : '[';
    t[27] = shifted ? '}' : ']';
    t[39] = shifted ? ':' : ';';
    t[40] = shifted ? '@' : '\'';
    t[41] = shifted ? '~' : '`';
    t[43] = shifted ? '~' : '#';
    t[51] = shifted ? '<' : ',';
    t[52] = shifted ? '>' : '.';
    t[53] = shifted ? '?' : '/';
    t[55] = '*'; t[57] = ' '; t[74] = '-'; t[78] = '+';
    t[86] = shifted ? '|' : '\\';
    t[96] = '/'; t[99] = '('; t[100] = ')'; t[101] = '/'; t[102] = '*'; t[113] = '.';
    return t;
}

const std::array<u8, 128> lqInkeyToAscii = make_inkey_to_ascii(false);
const std::array<u8, 128> lqInkeyToAsciiShift = make_inkey_to_ascii(true);

// Gives the key for a character but not whether shift is needed: 'a' and 'A' both give 30. It is
// no exact inverse of the tables above, where shifted '~' appears at 41 and 43 while this one
// picks 43.
static constexpr std::array<u8, 128> make_ascii_to_inkey()
{
    std::array<u8, 128> t{};
    t[' '] = 57; t['!'] = 2; t['"'] = 3; t['#'] = 43; t['$'] = 5; t['%'] = 6; t['&'] = 8;
    t['\''] = 40; t['('] = 10; t[')'] = 11; t['*'] = 9; t['+'] = 78; t[','] = 51;
    t['-'] = 12; t['.'] = 52; t['/'] = 53;
    t['0'] = 11;
    // '1' to '9' become 2 to 10; '0' does not fit the formula, as its code is 11.
    for (int i = 1; i <= 9; i++)
        t['0' + i] = (u8)(1 + i);
    t[':'] = 39; t[';'] = 39; t['<'] = 51; t['='] = 13; t['>'] = 52; t['?'] = 53; t['@'] = 40;
    const char *letters = "abcdefghijklmnopqrstuvwxyz";
    // In alphabetical order to match the letters string, so the codes jump between keyboard rows:
    // 'a' is 30, 'b' is 48.
    const u8 letter_codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; i++) {
        t[(u8)letters[i]] = letter_codes[i];
        t[(u8)(letters[i] - 'a' + 'A')] = letter_codes[i];
    }
    t['['] = 26; t['{'] = 26; t['\\'] = 86; t['|'] = 86; t[']'] = 27; t['}'] = 27;
    t['^'] = 7; t['_'] = 12; t['`'] = 41; t['~'] = 43;
    return t;
}

const std::array<u8, 128> lqAsciiToInkey = make_ascii_to_inkey();

/******************************************************************************/
// Key map: SDL key code to key code

struct KeyMapEntry {
    // SDL key codes for keys without a character have bit 30 set, which still fits a positive s32
    // and sorts them after the character keys.
    s32 SdlKey;
    u8 Code;
};

// Listed in reading order; KeyboardMappingPrepare does the sorting. A code of 0 acts like a
// missing entry, since KeyboardMapSdlKey returns 0 in both cases and KEvent then ignores the key.
static constexpr KeyMapEntry keymap_entries[] = {
    {SDLK_a, 30}, {SDLK_b, 48}, {SDLK_c, 46}, {SDLK_d, 32}, {SDLK_e, 18}, {SDLK_f, 33},
    {SDLK_g, 34}, {SDLK_h, 35}, {SDLK_i, 23}, {SDLK_j, 36}, {SDLK_k, 37}, {SDLK_l, 38},
    {SDLK_m, 50}, {SDLK_n, 49}, {SDLK_o, 24}, {SDLK_p, 25}, {SDLK_q, 16}, {SDLK_r, 19},
    {SDLK_s, 31}, {SDLK_t, 20}, {SDLK_u, 22}, {SDLK_v, 47}, {SDLK_w, 17}, {SDLK_x, 45},
    {SDLK_y, 21}, {SDLK_z, 44},
    {SDLK_0, 11}, {SDLK_1, 2}, {SDLK_2, 3}, {SDLK_3, 4}, {SDLK_4, 5}, {SDLK_5, 6},
    {SDLK_6, 7}, {SDLK_7, 8}, {SDLK_8, 9}, {SDLK_9, 10},
    {SDLK_F1, 59}, {SDLK_F2, 60}, {SDLK_F3, 61}, {SDLK_F4, 62}, {SDLK_F5, 63},
    {SDLK_F6, 64}, {SDLK_F7, 65}, {SDLK_F8, 66}, {SDLK_F9, 67}, {SDLK_F10, 68},
    {SDLK_F11, 87}, {SDLK_F12, 88}, {SDLK_F13, 100}, {SDLK_F14, 101}, {SDLK_F15, 102},
    {SDLK_BACKSPACE, 14}, {SDLK_TAB, 15}, {SDLK_RETURN, 28}, {SDLK_ESCAPE, 1}, {SDLK_SPACE, 57},
    {SDLK_QUOTE, 40}, {SDLK_COMMA, 51}, {SDLK_MINUS, 12}, {SDLK_PERIOD, 52}, {SDLK_SLASH, 53},
    {SDLK_SEMICOLON, 39}, {SDLK_EQUALS, 13}, {SDLK_LEFTBRACKET, 26}, {SDLK_BACKSLASH, 43},
    {SDLK_RIGHTBRACKET, 27}, {SDLK_BACKQUOTE, 41},
    {178, 41},
    {SDLK_PLUS, 78}, {SDLK_COLON, 146}, {SDLK_AT, 145}, {SDLK_UNDERSCORE, 147},
    {SDLK_DELETE, 211},
    {SDLK_KP_0, 82}, {SDLK_KP_1, 79}, {SDLK_KP_2, 80}, {SDLK_KP_3, 81}, {SDLK_KP_4, 75},
    {SDLK_KP_5, 76}, {SDLK_KP_6, 77}, {SDLK_KP_7, 71}, {SDLK_KP_8, 72}, {SDLK_KP_9, 73},
    {SDLK_KP_PERIOD, 83},
    {SDLK_KP_DIVIDE, 181}, {SDLK_KP_MULTIPLY, 55}, {SDLK_KP_MINUS, 74}, {SDLK_KP_PLUS, 78},
    {SDLK_KP_ENTER, 156}, {SDLK_KP_EQUALS, 141},
    {SDLK_UP, 200}, {SDLK_DOWN, 208}, {SDLK_RIGHT, 205}, {SDLK_LEFT, 203},
    {SDLK_INSERT, 210}, {SDLK_HOME, 199}, {SDLK_END, 207}, {SDLK_PAGEUP, 201}, {SDLK_PAGEDOWN, 209},
    {SDLK_NUMLOCKCLEAR, 69}, {SDLK_CAPSLOCK, 58}, {SDLK_SCROLLLOCK, 70}, {SDLK_PAUSE, 197},
    {SDLK_LSHIFT, 42}, {SDLK_RSHIFT, 54}, {SDLK_LCTRL, 29}, {SDLK_RCTRL, 157},
    {SDLK_LALT, 56}, {SDLK_RALT, 184},
    {SDLK_LGUI, 219}, {SDLK_RGUI, 220}, {SDLK_MENU, 221}, {SDLK_POWER, 222}, {SDLK_SYSREQ, 183},
    {SDLK_EXCLAIM, 0}, {SDLK_QUOTEDBL, 0}, {SDLK_HASH, 0}, {SDLK_DOLLAR, 0}, {SDLK_AMPERSAND, 0},
    {SDLK_LEFTPAREN, 0}, {SDLK_RIGHTPAREN, 0}, {SDLK_ASTERISK, 0}, {SDLK_LESS, 0},
    {SDLK_GREATER, 0}, {SDLK_QUESTION, 0}, {SDLK_CARET, 0}, {SDLK_CLEAR, 0}, {SDLK_HELP, 0},
    {SDLK_PRINTSCREEN, 0}, {SDLK_UNDO, 0}, {SDLK_MODE, 0},
};
constexpr s32 KEYMAP_SIZE = (s32)(sizeof(keymap_entries) / sizeof(keymap_entries[0]));
// Adding or removing an entry needs this number changed too, which catches an accidental edit of
// the table.
static_assert(KEYMAP_SIZE == 131);

// The map, ordered by SDL key code for binary search.
static std::array<KeyMapEntry, KEYMAP_SIZE> keymap_sdl_to_qv;
// Zero until the map is built, which makes the lookup search an empty range rather than unsorted
// data.
static s32 keymap_count;

void KeyboardMappingPrepare(void)
{
    for (s32 i = 0; i < KEYMAP_SIZE; i++)
        keymap_sdl_to_qv[i] = keymap_entries[i];
    // The lookup's binary search needs this order. Being stable, the sort would keep duplicate
    // keys in table order, so the first one listed would win.
    std::stable_sort(keymap_sdl_to_qv.begin(), keymap_sdl_to_qv.end(),
        [](const KeyMapEntry &a, const KeyMapEntry &b) { return a.SdlKey < b.SdlKey; });
    keymap_count = KEYMAP_SIZE;
}

s32 KeyboardMappingCount(void)
{
    return keymap_count;
}

u8 KeyboardMapSdlKey(s32 sdlKey)
{
    const KeyMapEntry *begin = keymap_sdl_to_qv.data();
    const KeyMapEntry *end = begin + keymap_count;
    const KeyMapEntry *it = std::lower_bound(begin, end, sdlKey,
        [](const KeyMapEntry &e, s32 key) { return e.SdlKey < key; });
    // lower_bound gives the first entry not below the key, which may be a different key or the
    // end. Key 200, for instance, lands on the next larger entry and yields 0. The end test must
    // come first, as the end cannot be read.
    if (it == end || it->SdlKey != sdlKey)
        return 0;
    return it->Code;
}

/******************************************************************************/
// Queries

const char *LqKeyName(s32 code)
{
    // The table is shorter than the valid range: codes 224 to 227 pass LqKeyCodeValid but have no
    // slot here.
    if (code < 0 || code >= LQ_KEY_NAMES_COUNT)
        return nullptr;
    return lqKeyNames[code];
}

u8 LqKeyToAscii(s32 code, s32 shifted)
{
    if (code < 0 || code >= 128)
        return 0;
    return shifted ? lqInkeyToAsciiShift[code] : lqInkeyToAscii[code];
}

bool LqKeyCodeValid(s32 code)
{
    return code >= 1 && code <= LQ_KEY_CODE_MAX;
}

bool KeyboardKeyPrefixed(u8 code)
{
    // A list rather than a test for 128 and above: keypad Enter is 28 + 128 = 156 and counts as
    // prefixed, but codes such as 183 or 219 do not.
    switch (code) {
    case KC_NUMPADENTER: case KC_RCONTROL: case KC_DIVIDE: case KC_RALT:
    case KC_HOME: case KC_UP: case KC_PGUP: case KC_LEFT: case KC_RIGHT:
    case KC_END: case KC_DOWN: case KC_PGDOWN: case KC_INSERT: case KC_DELETE:
        return true;
    default:
        return false;
    }
}

/******************************************************************************/
// Opening

s32 LqIKeyboardOpen(void)
{
    // Only lqKeyOn is cleared; lqKeyHeld, lqInkey and the remembered modifier sides keep their
    // values.
    for (u8 &k : lqKeyOn)
        k = 0;
    KeyboardMappingPrepare();
    return 1;
}

s32 LqIKeyboardClose(void) { return 1; }
s32 LqKeyboardOpen(void) { return 1; }
s32 LqKeyboardClose(void) { return 1; }

u8 LqKeyboard(void)
{
    // lqInkey can reach 255 but the table has 128 entries. The plain table is used whatever the
    // shift state, and the key is not consumed, so repeated calls give the same character.
    if (lqInkey >= 128)
        return 0;
    return lqInkeyToAscii[lqInkey];
}

s32 LqKeyboardCustomHandler(TqKeyEventHandler handler)
{
    // Replaces any earlier handler; null switches the callback off, as keyboardControl tests for
    // it.
    lqKEventCustomHandler = handler;
    return 1;
}

s32 LqKeyboardSetLanguage(s32 lang)
{
    lqKeyboardLang = lang;
    return 1;
}

/******************************************************************************/
// State update

// Repairs the modifier keys' entries from the event's modifier state, for a
// modifier pressed or released while the window had no focus.
static void KEventModsCheck(u8 modifiers)
{
    struct { u8 bit, left, right, *last; } kinds[] = {
        {KMod_SHIFT, KC_LSHIFT, KC_RSHIFT, &lqILastShift},
        {KMod_CONTROL, KC_LCONTROL, KC_RCONTROL, &lqILastCtrl},
        {KMod_ALT, KC_LALT, KC_RALT, &lqILastAlt},
    };
    for (auto &k : kinds) {
        if (modifiers & k.bit) {
            // If either side is already marked, it is left alone. Otherwise the last used side is
            // assumed: with both shift entries 0 and lqILastShift at 54, entry 54 becomes 1.
            if (!lqKeyOn[k.left] && !lqKeyOn[k.right])
                lqKeyOn[*k.last] = 1;
        } else {
            // A clear bit means neither side is down, so both entries are dropped. lqKeyHeld is
            // not touched by this repair.
            lqKeyOn[k.left] = 0;
            lqKeyOn[k.right] = 0;
        }
    }
}

// Must run after KEventModsCheck, because the flags are built from the repaired entries.
static void KEventModsUpdate(u8 code)
{
    u8 flags = 0;
    if (lqKeyOn[KC_LSHIFT] || lqKeyOn[KC_RSHIFT])
        flags |= KMod_SHIFT;
    if (lqKeyOn[KC_LCONTROL] || lqKeyOn[KC_RCONTROL])
        flags |= KMod_CONTROL;
    if (lqKeyOn[KC_LALT] || lqKeyOn[KC_RALT])
        flags |= KMod_ALT;
    lqInkeyFlags = flags;
    // Adds the modifiers to a pressed key's entry: with Control down, 1 | 2 gives 3. A released
    // key must stay 0, or it would look pressed whenever a modifier is down. KMod_SHIFT equals the
    // pressed mark 1, so shift shows in lqInkeyFlags and not in the entry.
    if (lqKeyOn[code])
        lqKeyOn[code] |= flags;
    if (code == KC_LSHIFT || code == KC_RSHIFT)
        lqILastShift = code;
    else if (code == KC_LCONTROL || code == KC_RCONTROL)
        lqILastCtrl = code;
    else if (code == KC_LALT || code == KC_RALT)
        lqILastAlt = code;
}

s32 keyboardControl(u32 action, u8 code, u8 modifiers)
{
    switch (action) {
    case KActn_KEYDOWN:
        // Writing plain 1 on a repeated press also drops modifier bits left from the earlier one;
        // KEventModsUpdate adds the current ones.
        lqKeyOn[code] = 1;
        lqKeyHeld[code] = 1;
        lqInkey_prefixed = KeyboardKeyPrefixed(code);
        lqInkey = code;
        break;
    case KActn_KEYUP:
        lqKeyOn[code] = 0;
        lqKeyHeld[code] = 0;
        lqExtendedKeyPress = 0;
        break;
    default:
        return 0;
    }
    // KMod_DONTCARE has every bit set, so without this test it would read as shift, control and
    // alt all down.
    if (modifiers != KMod_DONTCARE)
        KEventModsCheck(modifiers);
    KEventModsUpdate(code);
    // Called last so that the handler sees the updated key state. Its return value is ignored.
    if (lqKEventCustomHandler != nullptr)
        lqKEventCustomHandler(action, code);
    return 1;
}

// Modifier argument of a key event: "don't care" for the modifier keys
// themselves, else the event's shift, control and alt state.
static u8 KeyboardModsMapping(const SDL_KeyboardEvent *key)
{
    SDL_Keycode sym = key->keysym.sym;
    // SDL numbers the left and right control, shift, alt and GUI keys consecutively, so one range
    // covers all eight. Their own events already name the exact side, so no repair is wanted.
    if (sym >= SDLK_LCTRL && sym <= SDLK_RGUI)
        return KMod_DONTCARE;
    u8 mods = 0;
    // Each KMOD mask covers left and right together, so the side is lost here and KEventModsCheck
    // falls back on the last one used.
    if (key->keysym.mod & KMOD_CTRL)
        mods |= KMod_CONTROL;
    if (key->keysym.mod & KMOD_SHIFT)
        mods |= KMod_SHIFT;
    if (key->keysym.mod & KMOD_ALT)
        mods |= KMod_ALT;
    return mods;
}

s32 KEvent(const SDL_Event *ev)
{
    u32 action;
    switch (ev->type) {
    case SDL_KEYDOWN: action = KActn_KEYDOWN; break;
    case SDL_KEYUP: action = KActn_KEYUP; break;
    default: return 0;
    }
    u8 code = KeyboardMapSdlKey(ev->key.keysym.sym);
    // An unmapped key returns -1 and changes no state, while 0 means the event was not a key event
    // at all.
    if (code == 0)
        return -1;
    return keyboardControl(action, code, KeyboardModsMapping(&ev->key));
}
