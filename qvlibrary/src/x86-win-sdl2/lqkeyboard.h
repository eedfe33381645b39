// Keyboard: PC set-1 key codes (128 added for prefixed keys), key names,
// code/character tables, and the key state filled from SDL key events.
#pragma once
#include <array>
#include "lqtypes.h"

union SDL_Event;

enum KeyCodes : u8 {
    KC_UNASSIGNED = 0,
    KC_ESCAPE = 1,
    KC_1 = 2, KC_2 = 3, KC_3 = 4, KC_4 = 5, KC_5 = 6,
    KC_6 = 7, KC_7 = 8, KC_8 = 9, KC_9 = 10, KC_0 = 11,
    KC_MINUS = 12,
    KC_EQUALS = 13,
    KC_BACK = 14,
    KC_TAB = 15,
    KC_Q = 16, KC_W = 17, KC_E = 18, KC_R = 19, KC_T = 20,
    KC_Y = 21, KC_U = 22, KC_I = 23, KC_O = 24, KC_P = 25,
    KC_LBRACKET = 26,
    KC_RBRACKET = 27,
    KC_RETURN = 28,
    KC_LCONTROL = 29,
    KC_A = 30, KC_S = 31, KC_D = 32, KC_F = 33, KC_G = 34,
    KC_H = 35, KC_J = 36, KC_K = 37, KC_L = 38,
    KC_SEMICOLON = 39,
    KC_APOSTROPHE = 40,
    KC_GRAVE = 41,
    KC_LSHIFT = 42,
    KC_BACKSLASH = 43,   // named "#": the key beside Return on the UK layout
    KC_Z = 44, KC_X = 45, KC_C = 46, KC_V = 47, KC_B = 48,
    KC_N = 49, KC_M = 50,
    KC_COMMA = 51,
    KC_PERIOD = 52,
    KC_SLASH = 53,
    KC_RSHIFT = 54,
    KC_MULTIPLY = 55,
    KC_LALT = 56,
    KC_SPACE = 57,
    KC_CAPITAL = 58,
    KC_F1 = 59, KC_F2 = 60, KC_F3 = 61, KC_F4 = 62, KC_F5 = 63,
    KC_F6 = 64, KC_F7 = 65, KC_F8 = 66, KC_F9 = 67, KC_F10 = 68,
    KC_NUMLOCK = 69,
    KC_SCROLL = 70,
    KC_NUMPAD7 = 71, KC_NUMPAD8 = 72, KC_NUMPAD9 = 73,
    KC_SUBTRACT = 74,
    KC_NUMPAD4 = 75, KC_NUMPAD5 = 76, KC_NUMPAD6 = 77,
    KC_ADD = 78,
    KC_NUMPAD1 = 79, KC_NUMPAD2 = 80, KC_NUMPAD3 = 81,
    KC_NUMPAD0 = 82,
    KC_DECIMAL = 83,
    KC_OEM_102 = 86,     // the extra key beside left shift: backslash
    KC_F11 = 87,
    KC_F12 = 88,
    KC_F13 = 100, KC_F14 = 101, KC_F15 = 102,
    KC_NUMPADEQUALS = 141,
    KC_AT = 145,
    KC_COLON = 146,
    KC_UNDERLINE = 147,
    KC_NUMPADENTER = 156,
    KC_RCONTROL = 157,
    KC_DIVIDE = 181,
    KC_SYSRQ = 183,
    KC_RALT = 184,
    KC_PAUSE = 197,
    KC_HOME = 199,
    KC_UP = 200,
    KC_PGUP = 201,
    KC_LEFT = 203,
    KC_RIGHT = 205,
    KC_END = 207,
    KC_DOWN = 208,
    KC_PGDOWN = 209,
    KC_INSERT = 210,
    KC_DELETE = 211,
    KC_LWIN = 219,
    KC_RWIN = 220,
    KC_APPS = 221,
    KC_POWER = 222,
};

// Modifier bits of lqKeyOn entries, lqInkeyFlags and lqShift.
enum KeyModifiers : u8 {
    KMod_NONE = 0x00,
    KMod_SHIFT = 0x01,
    KMod_CONTROL = 0x02,
    KMod_ALT = 0x04,
    KMod_DONTCARE = 0xFF,
};

// Actions of keyboardControl and the key hook.
enum KeyAction : u32 {
    KActn_NONE = 0,
    KActn_KEYDOWN = 1,
    KActn_KEYUP = 2,
};

constexpr s32 LQ_KEY_CODE_MAX = 227;
constexpr s32 LQ_KEY_NAMES_COUNT = 224;

typedef s32 (*TqKeyEventHandler)(u32 action, u8 code);

// Names of key codes; 224 entries, null where unnamed. Use LqKeyName to read.
extern const std::array<const char *, LQ_KEY_NAMES_COUNT> lqKeyNames;
// Characters of key codes 0..127, plain and shifted; 0 where none.
extern const std::array<u8, 128> lqInkeyToAscii;
extern const std::array<u8, 128> lqInkeyToAsciiShift;
// Key code of each character 0..127 (UK layout); 0 where none.
extern const std::array<u8, 128> lqAsciiToInkey;

extern u8 lqKeyOn[256];
// Whether each key is down as its press and release events tell: 1 from its
// press to its release. Unlike lqKeyOn, the game never clears it, so a key
// still held after the game took its press shows here.
extern u8 lqKeyHeld[256];
extern u8 lqInkey;
extern u8 lqInkeyFlags;
extern s32 lqInkey_prefixed;
extern u8 lqExtendedKeyPress;
extern u8 lqShift;
extern s32 lqKeyboardLang;
extern TqKeyEventHandler lqKEventCustomHandler;
extern u8 lqILastShift;
extern u8 lqILastCtrl;
extern u8 lqILastAlt;

// Name of a key code, or null for a code without a name or out of the table.
const char *LqKeyName(s32 code);
// Character of a key code in the plain or shifted table, 0 outside 0..127.
u8 LqKeyToAscii(s32 code, s32 shifted);

s32 LqIKeyboardOpen(void);
s32 LqIKeyboardClose(void);
s32 LqKeyboardOpen(void);
s32 LqKeyboardClose(void);
u8 LqKeyboard(void);
s32 LqKeyboardCustomHandler(TqKeyEventHandler handler);
s32 LqKeyboardSetLanguage(s32 lang);
bool LqKeyCodeValid(s32 code);
bool KeyboardKeyPrefixed(u8 code);
// Key code of an SDL key code through the key map; 0 when unmapped.
u8 KeyboardMapSdlKey(s32 sdlKey);
// Number of entries in the key map (built by KeyboardMappingPrepare).
s32 KeyboardMappingCount(void);
void KeyboardMappingPrepare(void);
s32 KEvent(const SDL_Event *ev);
s32 keyboardControl(u32 action, u8 code, u8 modifiers);
