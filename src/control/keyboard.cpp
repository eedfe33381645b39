// Keyboard and game keys.
#include "keyboard.h"

#include <cstdio>
#include <cstring>

#include "confini.h"
#include "control.h"
#include "game.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"
#include "lqlog.h"
#include "menus.h"

// Turns raw key and button states into answers about game keys, and lets those bindings be changed
// and shown as text. The platform's key events reach a handler that fills the ring of typed keys
// and holds back releases that come too soon. Each turn, input() ends those held releases and
// rebuilds the modifier bits, and joy_input() folds the other controllers into controller 0. The
// game key tests then look up kbkeys and jskeys and read that prepared state, so both steps must
// run before the tests of a turn.
u16 kbkeys[GAMEKEYS_COUNT];
u32 jskeys[GAMEKEYS_COUNT];
u8 ctl_joystick_type;
u32 ctl_joystick_types_available;

u32 buffered_keys[BUFFERED_KEYS_COUNT];
u8 buffered_keys_read_index;
u8 buffered_keys_write_index;

// With 52 game keys this is 104 + 208 + 1 bytes. One more game key would make it 319 and stop the
// build, because the stored settings would no longer fit the tables.
static_assert(sizeof(kbkeys) + sizeof(jskeys) + sizeof(ctl_joystick_type) == 313,
    "the user settings store the key tables in 313 bytes");

namespace {

// Size of the platform key state table.
constexpr u16 KEY_CODES_COUNT = 256;

// One row of the defaults. Mask is the full set of buttons that must be down together, with no
// others: 0x2001 needs bits 0 and 13, so holding both drops and does not also fire (0x1). A mask
// of 0 means no controller binding.
struct GameKeyDefault {
    u8 Key;
    u8 Code;
    u32 Mask;
};

// Default bindings; keys not listed are unbound.
constexpr GameKeyDefault game_key_defaults[] = {
    {GAMEKEY_FIRE, KC_LCONTROL, 0x1},
    {GAMEKEY_CHANGE_MOOD, KC_LALT, 0x2},
    {GAMEKEY_TURN_LEFT, KC_DELETE, 0x1000000},
    {GAMEKEY_TURN_RIGHT, KC_PGDOWN, 0x800000},
    {GAMEKEY_NEXT_AGENT, KC_TAB, 0x4},
    {GAMEKEY_SEND_AGENT, KC_RCONTROL, 0x8},
    {GAMEKEY_PROTECT, KC_OEM_102, 0x10},
    {GAMEKEY_UP, KC_UP, 0},
    {GAMEKEY_DOWN, KC_DOWN, 0},
    {GAMEKEY_LEFT, KC_LEFT, 0},
    {GAMEKEY_RIGHT, KC_RIGHT, 0},
    {GAMEKEY_ZOOM_IN, KC_END, 0},
    {GAMEKEY_ZOOM_OUT, KC_HOME, 0},
    {GAMEKEY_SELF_DESTRUCT, KC_D, 0xF},
    {GAMEKEY_DROP, KC_Z, 0x2001},
    {GAMEKEY_TILT_UP, KC_INSERT, 0},
    {GAMEKEY_TILT_DOWN, KC_PGUP, 0},
    {GAMEKEY_PAUSE, KC_P, 0x40},
    {GAMEKEY_KEYBOARD_CONTROL, KC_K, 0},
    {GAMEKEY_AGENT_1, KC_1, 0xA00},
    {GAMEKEY_AGENT_2, KC_2, 0x1200},
    {GAMEKEY_AGENT_3, KC_3, 0x2200},
    {GAMEKEY_AGENT_4, KC_4, 0x4200},
    {GAMEKEY_PERSPECTIVE, KC_F, 0},
    {GAMEKEY_OPTION_17, KC_S, 0},
    {GAMEKEY_ENGINE_A, KC_J, 0},
    {GAMEKEY_ENGINE_B, KC_H, 0},
    {GAMEKEY_BUILDING_DEBUG, KC_B, 0},
    {GAMEKEY_BRIGHTNESS_UP, KC_NUMPAD6, 0},
    {GAMEKEY_BRIGHTNESS_DOWN, KC_NUMPAD4, 0},
    {GAMEKEY_MUSIC_TRACK, KC_NUMPAD0, 0},
    {GAMEKEY_CD_TRACK, KC_NUMPAD5, 0},
    {GAMEKEY_SAMPLE_VOL_UP, KC_NUMPAD7, 0},
    {GAMEKEY_SAMPLE_VOL_DOWN, KC_NUMPAD1, 0},
    {GAMEKEY_MIDI_VOL_UP, KC_NUMPAD8, 0},
    {GAMEKEY_MIDI_VOL_DOWN, KC_NUMPAD2, 0},
    {GAMEKEY_CD_VOL_UP, KC_NUMPAD9, 0},
    {GAMEKEY_CD_VOL_DOWN, KC_NUMPAD3, 0},
    {GAMEKEY_RESTART, KC_R, 0},
    {GAMEKEY_FRAMESKIP_UP, KC_ADD, 0},
    {GAMEKEY_FRAMESKIP_DOWN, KC_SUBTRACT, 0},
    {GAMEKEY_SCREENSHOT, KC_M, 0},
    {GAMEKEY_WEAPON_1, KC_5, 0},
    {GAMEKEY_WEAPON_2, KC_6, 0},
    {GAMEKEY_WEAPON_3, KC_7, 0},
    {GAMEKEY_WEAPON_4, KC_8, 0},
    {GAMEKEY_WEAPON_5, KC_9, 0},
    {GAMEKEY_WEAPON_6, KC_0, 0},
};

// The game keys that turn the shared view; any local user may press them.
constexpr u8 shared_view_keys[] = {
    GAMEKEY_TURN_LEFT, GAMEKEY_TURN_RIGHT, GAMEKEY_ZOOM_IN, GAMEKEY_ZOOM_OUT, GAMEKEY_TILT_UP, GAMEKEY_TILT_DOWN,
};

constexpr u8 MODIFIER_BITS = KMod_SHIFT | KMod_CONTROL | KMod_ALT;

// A key pressed and let go between two frames would never be seen on: its
// release is held back by one frame. The key's state as its press set it,
// for each key pressed since the last frame's key step, and the keys whose
// release waits for the next one.
u8 key_pressed_since_input[KEY_CODES_COUNT];
u8 key_release_held_back[KEY_CODES_COUNT];

// Buttons that the last merge added to controller 0 and that were not its
// own. The controller layer keeps button bits until their release events, so
// they are taken away again before the next merge; otherwise a button of
// another controller would stay down on controller 0 for ever.
u32 joy_merged_buttons;

bool gamekey_valid(u16 gkey)
{
    return gkey < GAMEKEYS_COUNT;
}

bool controller_valid(u8 controller)
{
    return controller < JOY_CONTROLLERS;
}

// Buttons of a controller that a mask can name.
s32 joy_button_count(s32 count)
{
    // The cap of 32 keeps the 1u << b shifts of the callers within a u32, and a negative count
    // gives no buttons.
    if (count < 0)
        return 0;
    return count > JOY_MASK_BUTTONS ? JOY_MASK_BUTTONS : count;
}

// Appends text at *pos within buffer[0..GAMEKEY_TEXT_MAX], keeping it ended.
void text_append(char *buffer, size_t *pos, const char *text)
{
    // Stops at GAMEKEY_TEXT_MAX, which leaves the last byte of a 51-byte buffer for the NUL;
    // longer text is cut off.
    while (*text != '\0' && *pos < GAMEKEY_TEXT_MAX)
        buffer[(*pos)++] = *text++;
    buffer[*pos] = '\0';
}

} // namespace

// A tap between two frames leaves both marks set. The first step finds the press mark, keeps the
// key on and clears that mark; the second finds only the held release and turns the key off. The
// key is thus seen on for exactly one frame.
void keys_next_frame()
{
    for (u16 key = 0; key < KEY_CODES_COUNT; key++) {
        if (key_release_held_back[key] && !key_pressed_since_input[key]) {
            lqKeyOn[key] = 0;
            key_release_held_back[key] = 0;
        }
        // Cleared for each key, so that a release arriving after this step takes effect at once
        // instead of being held back.
        key_pressed_since_input[key] = 0;
    }
}

void input()
{
    // Must come before the modifier bits are built, or a Shift, Ctrl or Alt whose held release
    // ends now would still count as held this turn.
    keys_next_frame();
    u8 bits = 0;
    if (lqKeyOn[KC_LSHIFT] || lqKeyOn[KC_RSHIFT])
        bits |= KMod_SHIFT;
    if (lqKeyOn[KC_LCONTROL] || lqKeyOn[KC_RCONTROL])
        bits |= KMod_CONTROL;
    if (lqKeyOn[KC_LALT] || lqKeyOn[KC_RALT])
        bits |= KMod_ALT;
    // Replaces only the three modifier bits; the other bits of lqShift are kept.
    lqShift = (u8)((lqShift & ~MODIFIER_BITS) | bits);
}

// Modifiers are judged by lqShift as input() last built it, while the key itself is read live.
u8 is_key_pressed(u16 key, u8 modifiers)
{
    if (key >= KEY_CODES_COUNT)
        return 0;
    u8 held = lqShift & MODIFIER_BITS;
    if (modifiers == KMod_NONE) {
        if (held != 0)
            return 0;
    } else if (modifiers != KMod_DONTCARE) {
        // Further modifiers do no harm here: a key that asks for Ctrl is also pressed with
        // Ctrl+Shift held.
        if ((held & modifiers) != modifiers)
            return 0;
    }
    return lqKeyOn[key];
}

u8 clear_key_pressed(u16 key)
{
    u8 prev = lqInkey;
    if (key >= KEY_CODES_COUNT)
        return prev;
    lqKeyOn[key] = 0;
    if (key == lqInkey) {
        lqInkey = 0;
        lqExtendedKeyPress = 0;
    }
    return prev;
}

// The key stays on until something clears it, as no release is marked for keys_next_frame() to
// end. The last key is set only when none is waiting, so a typed key is not overwritten.
void simulate_key_press(u16 key)
{
    if (key == 0 || key >= KEY_CODES_COUNT)
        return;
    lqKeyOn[key] = 1;
    if (lqInkey == 0)
        lqInkey = (u8)key;
}

TqBool is_joy_pressed(u32 mask, u8 controller)
{
    if (mask == 0 || !controller_valid(controller))
        return false;
    // An exact match, not a bit test: one extra button held makes it fail. The zero check above
    // keeps an unbound key from counting as pressed while no button is down.
    return joy.Buttons[controller] == mask;
}

TqBool is_joy_pressed_any(u8 controller)
{
    if (!controller_valid(controller))
        return false;
    return joy.Buttons[controller] != 0;
}

// Builds a mask fit for a binding from at most the four lowest held buttons: with six or more
// buttons on the controller, 0x2F (bits 0 to 3 and 5) gives 0x0F.
u32 get_joy_pressed_key(u8 controller)
{
    if (!controller_valid(controller))
        return 0;
    u32 buttons = joy.Buttons[controller];
    s32 count = joy_button_count(joy.NumberOfButtons[controller]);
    u32 mask = 0;
    int found = 0;
    for (s32 b = 0; b < count && found < 4; b++) {
        u32 bit = 1u << b;
        if (buttons & bit) {
            mask |= bit;
            found++;
        }
    }
    return mask;
}

void clear_joy_pressed(u32 mask, u8 controller)
{
    if (controller_valid(controller))
        joy.Buttons[controller] &= ~mask;
}

void sprint_joy_key(char *buffer, s32 count, u32 mask)
{
    size_t pos = 0;
    buffer[0] = '\0';
    count = joy_button_count(count);
    int found = 0;
    for (s32 b = 0; b < count && found < 4; b++) {
        if ((mask & (1u << b)) == 0)
            continue;
        if (found > 0)
            text_append(buffer, &pos, "+");
        text_append(buffer, &pos, JoyGetButtonLabel(b));
        found++;
    }
}

// The modifier belongs to the game key and not to its binding, so it stays the same when the
// player picks another key. The pressed test and the text on the controls screen both take it from
// here.
u8 get_gamekey_modifier(u16 gkey)
{
    switch (gkey) {
    case GAMEKEY_SELF_DESTRUCT:
        return KMod_ALT;
    case GAMEKEY_PERSPECTIVE:
        return KMod_NONE;
    case GAMEKEY_ENGINE_A:
    case GAMEKEY_ENGINE_B:
    case GAMEKEY_FRAMESKIP_UP:
    case GAMEKEY_FRAMESKIP_DOWN:
        return KMod_CONTROL;
    default:
        return KMod_DONTCARE;
    }
}

u8 is_gamekey_kbd_pressed(u16 gkey)
{
    if (!gamekey_valid(gkey))
        return 0;
    return is_key_pressed(kbkeys[gkey], get_gamekey_modifier(gkey));
}

TqBool is_gamekey_joy_pressed(u16 gkey, u8 controller)
{
    if (!gamekey_valid(gkey))
        return false;
    return is_joy_pressed(jskeys[gkey], controller);
}

// Looks at controller 0 alone; other controllers count only through what joy_input() has merged
// into it.
TqBool is_gamekey_pressed(u16 gkey)
{
    return is_gamekey_kbd_pressed(gkey) != 0 || is_gamekey_joy_pressed(gkey, 0);
}

void clear_gamekey_kbd_pressed(u16 gkey)
{
    if (gamekey_valid(gkey))
        clear_key_pressed(kbkeys[gkey]);
}

void clear_gamekey_joy_pressed(u16 gkey, u8 controller)
{
    if (gamekey_valid(gkey))
        clear_joy_pressed(jskeys[gkey], controller);
}

// Clears one source per call, the keyboard first. When key and buttons are both down, the buttons
// stay set.
void clear_gamekey_pressed(u16 gkey)
{
    if (is_gamekey_kbd_pressed(gkey))
        clear_gamekey_kbd_pressed(gkey);
    else
        clear_gamekey_joy_pressed(gkey, 0);
}

void set_gamekey_kbd(u16 gkey, u16 code)
{
    // The low byte keeps the code within the 256-entry key state table.
    if (gamekey_valid(gkey))
        kbkeys[gkey] = code & 0xFF;
}

void set_gamekey_joy(u16 gkey, u32 mask)
{
    if (gamekey_valid(gkey))
        jskeys[gkey] = mask;
}

void reset_hardcoded_kbd_gamekeys() {}

void set_default_game_keys()
{
    // Both tables are zeroed first, so that keys without a row, such as GAMEKEY_MEDIKIT, lose any
    // earlier binding.
    std::memset(kbkeys, 0, sizeof(kbkeys));
    std::memset(jskeys, 0, sizeof(jskeys));
    for (const GameKeyDefault &d : game_key_defaults) {
        kbkeys[d.Key] = d.Code;
        jskeys[d.Key] = d.Mask;
    }
    ctl_joystick_type = CTL_JOYSTICK_TYPE_CONTROLLER;
}

// Changes only which name is shown; the binding keeps its code. Codes stand for key positions, so
// with a language starting with 'f' the key bound as KC_Q is shown under the name of KC_A, as
// printed on a French keyboard.
u16 switch_keycode_to_name_code_on_national_keyboard(u16 code)
{
    switch (language_3str[0]) {
    case 'f':
        switch (code) {
        case KC_Q: return KC_A;
        case KC_A: return KC_Q;
        case KC_W: return KC_Z;
        case KC_Z: return KC_W;
        case KC_SEMICOLON: return KC_M;
        case KC_M: return KC_COMMA;
        case KC_COMMA: return KC_SEMICOLON;
        default: return code;
        }
    case 'g':
        switch (code) {
        case KC_Y: return KC_Z;
        case KC_Z: return KC_Y;
        default: return code;
        }
    default:
        return code;
    }
}

void sprint_gamekey_combination_kbd(char *buffer, u16 gkey)
{
    buffer[0] = '\0';
    if (!gamekey_valid(gkey) || kbkeys[gkey] == 0)
        return;
    u16 code = kbkeys[gkey];
    const char *name = LqKeyName(switch_keycode_to_name_code_on_national_keyboard(code));
    if (name == nullptr) {
        // A key without a name is shown by its bound code, not by the one switched for the
        // national layout.
        std::snprintf(buffer, GAMEKEY_TEXT_MAX + 1, "FOO %d", (int)code);
        return;
    }
    const char *format;
    switch (get_gamekey_modifier(gkey)) {
    case KMod_SHIFT: format = "SHFT+%s"; break;
    case KMod_CONTROL: format = "CTRL+%s"; break;
    case KMod_ALT: format = "ALT+%s"; break;
    default: format = "%s"; break;
    }
    std::snprintf(buffer, GAMEKEY_TEXT_MAX + 1, format, name);
}

void sprint_gamekey_combination_joy(char *buffer, u16 gkey)
{
    buffer[0] = '\0';
    if (!gamekey_valid(gkey))
        return;
    // The direction keys show a fixed interface text instead of button labels: GAMEKEY_UP is 8, so
    // its text is number 806.
    if (gkey >= GAMEKEY_UP && gkey <= GAMEKEY_RIGHT) {
        const char *text = gui_strings[GUI_STRING_GAMEKEY_LABELS + gkey];
        size_t pos = 0;
        text_append(buffer, &pos, text != nullptr ? text : "");
        return;
    }
    sprint_joy_key(buffer, joy.NumberOfButtons[0], jskeys[gkey]);
}

// Equal indexes mean an empty ring, so one of the 16 slots stays spare and 15 keys fit. With read
// at 0 and write at 15, the next index would be 0: the key lands in the spare slot but the write
// index stays, so the key is dropped and the waiting ones survive.
void add_key_to_buffer(u32 key)
{
    buffered_keys[buffered_keys_write_index % BUFFERED_KEYS_COUNT] = key & 0xFF;
    u8 next = (u8)((buffered_keys_write_index + 1) % BUFFERED_KEYS_COUNT);
    if (next != buffered_keys_read_index)
        buffered_keys_write_index = next;
}

// Returns the oldest waiting key, or 0 when the ring is empty.
u32 next_buffered_key()
{
    if (buffered_keys_read_index == buffered_keys_write_index)
        return 0;
    u32 key = buffered_keys[buffered_keys_read_index % BUFFERED_KEYS_COUNT];
    buffered_keys_read_index = (u8)((buffered_keys_read_index + 1) % BUFFERED_KEYS_COUNT);
    return key;
}

void reset_buffered_keys()
{
    buffered_keys_read_index = 0;
    buffered_keys_write_index = 0;
}

s32 KEventBufferedKeysUpdate(u32 action, u8 key)
{
    if (action == KActn_KEYDOWN) {
        // Copies the state byte instead of storing 1, so that a held release can put back the same
        // value.
        key_pressed_since_input[key] = lqKeyOn[key];
        key_release_held_back[key] = 0;
        // Prefixed keys still get their press mark above, but do not enter the typed text.
        if (lqInkey_prefixed == 0)
            add_key_to_buffer(key);
    } else if (action == KActn_KEYUP && key_pressed_since_input[key] != 0) {
        // The key went down since the last key step, so its state is put back and the release left
        // to keys_next_frame().
        lqKeyOn[key] = key_pressed_since_input[key];
        key_release_held_back[key] = 1;
    }
    return 0;
}

void init_buffered_keys()
{
    LqKeyboardCustomHandler(KEventBufferedKeysUpdate);
}

s32 joy_ext_driver_irq_init(s32 irq)
{
    s32 ret = JoySetInterrupt();
    if (ret == -1) {
        // The IRQ number serves only this log line; it is not passed to the setup call.
        LqErrorLog("KRVN: %s: Joystick with external driver failed setup at IRQ %d\n", __func__, (int)irq);
        return ret;
    }
    ctl_joystick_types_available |= 1u << CTL_JOYSTICK_TYPE_CONTROLLER;
    return ret;
}

void joy_input()
{
    JoyUpdateInputs(&joy);
    // Last turn's borrowed buttons go before `own` is read. If controller 1 lent 0x4 and has since
    // let go, the bit vanishes here instead of passing for controller 0's own.
    joy.Buttons[0] &= ~joy_merged_buttons;
    u32 own = joy.Buttons[0];
    u8 double_mode = players[local_player_no % PLAYERS_LIMIT].DoubleMode;
    // With several users in the mission, each controller keeps its own orders and only view
    // buttons are shared. By default the mask is 0x1000000 | 0x800000 = 0x1800000, as the zoom and
    // tilt keys have no buttons.
    if (double_mode != 0 && ingame.DisplayMode == DpM_ENGINEPLY) {
        u32 view_mask = 0;
        for (u8 gkey : shared_view_keys)
            view_mask |= jskeys[gkey];
        for (int c = 1; c < JOY_CONTROLLERS; c++) {
            if (joy.Enabled[c])
                joy.Buttons[0] |= joy.Buttons[c] & view_mask;
        }
    } else if (double_mode == 0 || ingame.DisplayMode == DpM_MENUS) {
        // With a single user, or in the menus, any enabled controller may steer, so directions are
        // merged along with all buttons.
        for (int c = 1; c < JOY_CONTROLLERS; c++) {
            if (!joy.Enabled[c])
                continue;
            joy.Buttons[0] |= joy.Buttons[c];
            joy.DigitalX[0] |= joy.DigitalX[c];
            joy.DigitalY[0] |= joy.DigitalY[c];
        }
    }
    // Set on every path, also when nothing was merged, so that the next call takes away only what
    // this one added.
    joy_merged_buttons = joy.Buttons[0] & ~own;
}
