// Clicks on the HUD panels become orders of the local player, like every
// other order; gestures that last several turns (choosing a weapon from a
// list, dragging a mood bar, typing a chat line) keep a panel state per mouse
// user.
#pragma once
#include "lqtypes.h"

enum PanelInputStates : u8 {
    PaSt_NONE = 0,
    PaSt_WEAPON_SELECT = 1,       // 1 to 4: agent slot + 1, left button
    PaSt_WEAPON_GROUP = 5,        // 5 to 8: right button
    PaSt_MOOD_DRAG = 9,           // 9 to 12: left button
    PaSt_MOOD_GROUP_DRAG = 13,    // 13 to 16: right button
    PaSt_CHAT = 17,
};

enum PanelInputLimits {
    // Moods the pointer chooses on a mood bar.
    PANEL_MOOD_MAX = 88,
    // The mood bars of agent slots 0 to 3 are these panels and the next three.
    PANEL_FIRST_MOOD_BAR = 4,
    // The sample that loops while a mood bar is dragged.
    SMP_MOOD_DRAG = 21,
    // The most playing copies of it stopped in one turn.
    PANEL_MOOD_SAMPLE_STOPS = 16,
};

TqBool check_panel_button();
TqBool check_panel_input(s16 panel);
TqBool mouse_move_over_panel(s16 panel);
// Width and height of a panel: its own when either is set, else its sprites'.
void panel_get_size(s16 panel, s32 *p_width, s32 *p_height);
TqBool panel_active_based_on_target(s16 panel);
// The mood the pointer chooses on a mood bar, -88..88; false (and no mood)
// for a panel without width.
TqBool panel_mouse_move_mood_value(s16 panel, s16 *p_mood);
TqBool mouse_over_infrared_slant_box(s16 panel);
TqBool process_panel_state();
// Every local user of every player ends its gesture, with no weapon under
// the mouse: a mission starts with no weapon list open, no mood bar dragged
// and no chat line being typed.
void reset_panel_states();

// The scanner's click as an order to the controlled agent.
TqBool check_scanner_input();
