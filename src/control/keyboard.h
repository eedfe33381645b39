// Keyboard and game keys: modifier tests over the platform key table, the 52
// game keys with one keyboard and one controller binding each, their names
// for the controls screen, the merging of several controllers, and the ring
// of typed keys for text entry.
#pragma once
#include "lqtypes.h"

enum GameKey : u8 {
    GAMEKEY_NONE = 0,
    GAMEKEY_FIRE,
    GAMEKEY_CHANGE_MOOD,
    GAMEKEY_TURN_LEFT,
    GAMEKEY_TURN_RIGHT,
    GAMEKEY_NEXT_AGENT,
    GAMEKEY_SEND_AGENT,
    GAMEKEY_PROTECT,
    GAMEKEY_UP,
    GAMEKEY_DOWN,
    GAMEKEY_LEFT,
    GAMEKEY_RIGHT,
    GAMEKEY_ZOOM_IN,
    GAMEKEY_ZOOM_OUT,
    GAMEKEY_SELF_DESTRUCT,
    GAMEKEY_DROP,
    GAMEKEY_TILT_UP,
    GAMEKEY_TILT_DOWN,
    GAMEKEY_PAUSE,
    GAMEKEY_KEYBOARD_CONTROL,
    GAMEKEY_AGENT_1,
    GAMEKEY_AGENT_2,
    GAMEKEY_AGENT_3,
    GAMEKEY_AGENT_4,
    GAMEKEY_PERSPECTIVE,
    GAMEKEY_OPTION_17,
    GAMEKEY_ENGINE_A,
    GAMEKEY_ENGINE_B,
    GAMEKEY_BUILDING_DEBUG,
    GAMEKEY_BRIGHTNESS_UP,
    GAMEKEY_BRIGHTNESS_DOWN,
    GAMEKEY_MUSIC_TRACK,
    GAMEKEY_CD_TRACK,
    GAMEKEY_SAMPLE_VOL_UP,
    GAMEKEY_SAMPLE_VOL_DOWN,
    GAMEKEY_MIDI_VOL_UP,
    GAMEKEY_MIDI_VOL_DOWN,
    GAMEKEY_CD_VOL_UP,
    GAMEKEY_CD_VOL_DOWN,
    GAMEKEY_RESTART,
    GAMEKEY_FRAMESKIP_UP,
    GAMEKEY_FRAMESKIP_DOWN,
    GAMEKEY_SCREENSHOT,
    GAMEKEY_WEAPON_1,
    GAMEKEY_WEAPON_2,
    GAMEKEY_WEAPON_3,
    GAMEKEY_WEAPON_4,
    GAMEKEY_WEAPON_5,
    GAMEKEY_WEAPON_6,
    GAMEKEY_MEDIKIT,
    GAMEKEY_SHIELD,
    GAMEKEY_THERMAL,
    GAMEKEYS_COUNT,
};

enum GameKeyLimits {
    // Slots of the typed-key ring.
    BUFFERED_KEYS_COUNT = 16,
    // Characters of a key name text (controls screen), without its NUL; the
    // name writers need a buffer of at least GAMEKEY_TEXT_MAX + 1 bytes.
    GAMEKEY_TEXT_MAX = 50,
    // Buttons a controller binding can name (bits of a u32 mask).
    JOY_MASK_BUTTONS = 32,
    // Controllers of the platform record.
    JOY_CONTROLLERS = 16,
    // The controller type of a game controller with a device name.
    CTL_JOYSTICK_TYPE_CONTROLLER = 17,
    // Interface text of the first game-key label; + key for the direction
    // keys' controller axes.
    GUI_STRING_GAMEKEY_LABELS = 798,
};

// Stored in the user settings in this order: 104, 208 and 1 bytes.
extern u16 kbkeys[GAMEKEYS_COUNT];
extern u32 jskeys[GAMEKEYS_COUNT];
extern u8 ctl_joystick_type;
// Bit n set: controller type n can be chosen.
extern u32 ctl_joystick_types_available;

extern u32 buffered_keys[BUFFERED_KEYS_COUNT];
extern u8 buffered_keys_read_index;
extern u8 buffered_keys_write_index;

// Once per turn: the Shift, Ctrl and Alt bits of lqShift from the key states.
void input();
// The key's state byte; 0 when `modifiers` is 0 and a modifier is held, or
// when it is neither 0 nor 255 and not all its bits are held. Codes of 256 or
// more are never pressed.
u8 is_key_pressed(u16 key, u8 modifiers);
// Clears the key's state (and the last key when it is that key); returns the
// last key as it was. Codes of 256 or more are ignored.
u8 clear_key_pressed(u16 key);
void simulate_key_press(u16 key);

TqBool is_joy_pressed(u32 mask, u8 controller);
TqBool is_joy_pressed_any(u8 controller);
u32 get_joy_pressed_key(u8 controller);
void clear_joy_pressed(u32 mask, u8 controller);
// Labels of up to four set buttons among the first `count` (at most 32),
// joined by "+"; at most GAMEKEY_TEXT_MAX characters and the NUL.
void sprint_joy_key(char *buffer, s32 count, u32 mask);

u8 get_gamekey_modifier(u16 gkey);
u8 is_gamekey_kbd_pressed(u16 gkey);
TqBool is_gamekey_joy_pressed(u16 gkey, u8 controller);
TqBool is_gamekey_pressed(u16 gkey);
void clear_gamekey_kbd_pressed(u16 gkey);
void clear_gamekey_joy_pressed(u16 gkey, u8 controller);
void clear_gamekey_pressed(u16 gkey);
void set_gamekey_kbd(u16 gkey, u16 code);
void set_gamekey_joy(u16 gkey, u32 mask);
void reset_hardcoded_kbd_gamekeys();
void set_default_game_keys();

// Names for the controls screen; buffers of GAMEKEY_TEXT_MAX + 1 bytes.
void sprint_gamekey_combination_kbd(char *buffer, u16 gkey);
void sprint_gamekey_combination_joy(char *buffer, u16 gkey);
u16 switch_keycode_to_name_code_on_national_keyboard(u16 code);

void add_key_to_buffer(u32 key);
u32 next_buffered_key();
void reset_buffered_keys();
s32 KEventBufferedKeysUpdate(u32 action, u8 key);
// The key step of a frame (the input step runs it every turn; a loop of
// frames of its own runs it every frame): a key pressed and let go since the
// frame before was kept on for that frame, and is let go now.
void keys_next_frame();
void init_buffered_keys();

// Returns the driver's result; on failure logs it.
s32 joy_ext_driver_irq_init(s32 irq);
// Once per turn: reads the controllers and merges them into controller 0.
void joy_input();
