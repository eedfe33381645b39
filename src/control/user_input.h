// Local users' direct control: up to four people share the local player, one
// on the mouse and the others on the keyboard or a game controller. Each turn
// a keyboard or controller user's keys become a word of input bits, and the
// bits become one order for the agent that user steers.
#pragma once
#include "control.h"
#include "lqtypes.h"

struct SNDSAMPLE;

// Bits of `UserInput.Bits`.
enum UserInputBits : u32 {
    UsrInB_DIR_X = 0x000000FF,         // signed X delta, right positive
    UsrInB_DIR_Z = 0x0000FF00,         // signed Z delta, forward positive
    UsrInB_DIRECTION = 0x0000FFFF,
    UsrInB_FIRE = 0x00010000,          // held
    UsrInB_CHANGE_MOOD = 0x00020000,   // held
    UsrInB_NEXT_AGENT = 0x00100000,    // held
    UsrInB_SEND_AGENT = 0x00400000,    // once per press
    UsrInB_PROTECT = 0x00800000,       // once per press
    UsrInB_SELF_DESTRUCT = 0x20000000, // once per press
    UsrInB_DROP = 0x40000000,          // once per press
    UsrInB_RUN = 0x80000000,           // the direction was pressed twice in quick succession
    UsrInB_CONTROLS = 0xFFFF0000,
};

// Control modes (bits 0-12 of `UserInput.ControlMode`) and the button latches.
enum UserControlModes : u16 {
    UInpCtr_KEYBOARD = 0,
    UInpCtr_MOUSE = 1,
    UInpCtr_JOYSTICK0 = 2,             // controllers 0 to 3: modes 2 to 5
    UInpCtr_JOYSTICK3 = 5,
    UInpCtr_MODE_MASK = 0x1FFF,
    UInpCtr_RIGHT_LATCH = 0x4000,
    UInpCtr_LEFT_LATCH = 0x8000,
};

enum UserInputLimits {
    // Direction deltas are kept within -127..127.
    USER_DIR_DELTA_MAX = 127,
    // Turns between a release and the same direction again for a run.
    USER_DOUBLE_TAP_TURNS = 6,
    // `UserInput.Turn` holds the turn counter's low 15 bits.
    USER_TURN_MASK = 0x7FFF,
    // The direction code of "no direction" (X delta + 4 x Z delta + 5).
    USER_DIR_CODE_NONE = 5,
    // Mood steps of the mood key, and the mood limits.
    USER_MOOD_STEP = 10,
    USER_MOOD_MAX = 100,
    // The sample that loops while the mood key changes the mood.
    SMP_MOOD_CHANGE = 21,
    // The fixed protect key: '#' (any modifiers).
    KEY_PROTECT_FIXED = 43,
};

// The local user holding the mouse (0 to 3).
extern u8 mouser;

// What direct control asks of the people and the sound (tests put their own
// doubles here).
struct UserInputCalls {
    TqBool (*standing_on_vehicle)(Thing *p_person);
    TqBool (*can_enter_vehicle)(Thing *p_person, Thing *p_vehicle);
    TqBool (*sample_playing)(s32 source, s16 sample, SNDSAMPLE *handle);
};
extern UserInputCalls user_input_calls;
extern const UserInputCalls user_input_calls_default;

s8 get_agent_move_direction_delta_x(const UserInput *p_usrinp);
s8 get_agent_move_direction_delta_z(const UserInput *p_usrinp);
// Clamp the value to -127..127 and OR its low byte into the field; callers
// clear the field first.
void set_agent_move_direction_delta_x(UserInput *p_usrinp, s32 value);
void set_agent_move_direction_delta_z(UserInput *p_usrinp, s32 value);

void do_user_input_bits_direction_clear(UserInput *p_usrinp);
void do_user_input_bits_control_clear_all(UserInput *p_usrinp);
// Keeps the direction and the run bit.
void do_user_input_bits_control_clear_nonmove(UserInput *p_usrinp);
void do_user_input_bits_direction_from_kbd(UserInput *p_usrinp);
void do_user_input_bits_direction_from_joy(UserInput *p_usrinp, u8 controller);
void do_user_input_bits_actions_from_kbd(u32 *p_bits);
void do_user_input_bits_actions_from_joy(u32 *p_bits, u8 controller);
void do_user_input_bits_actions_from_joy_and_kbd(u32 *p_bits);
// Double-tap detection: the same direction again within 6 turns of its
// release sets the run bit until the direction is released.
void update_agent_move_direction_deltas(UserInput *p_usrinp);

u16 user_input_control_mode_get(u8 plyr, u8 user);
void user_input_control_flags_raise(u8 plyr, u8 user, u16 flags);
void user_input_control_flags_clear(u8 plyr, u8 user, u16 flags);
TqBool user_input_control_flags_check(u8 plyr, u8 user, u16 flags);
void players_init_default_control_mode();

// The two-press send request; 1 the turn after the second press.
s32 process_send_person(u8 plyr, u8 user);
// One order for the user's agent into the user's slot of the player's packet;
// 1 when an order was built, 0 when none.
s32 input_user_control_agent(u8 plyr, u8 user);

// The panel mode byte of the player's mouse user: 17 while a chat line is
// typed, which blocks the view keys in network games.
u16 get_player_control_mode(u8 plyr);

void user_input_control_mode_set(u8 plyr, u8 user, u16 mode);
void reset_user_input(void);
// Level start: every local user's input starts with no bits, direction,
// double-press stamp or held button of the last attempt; the control mode
// the player chose stays.
void user_inputs_level_reset(void);
// Every user's direction, its last and current direction codes, the run bit
// and the double-press stamp go back to none: a direction held or released
// in the last mission makes no double press in the next one.
void reset_user_input_directions(void);
void init_user_input_local_controls(void);

void set_default_player_control();
