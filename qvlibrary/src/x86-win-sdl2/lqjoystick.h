// Game controllers through SDL's game controller layer: up to 16 open
// controllers, one input record with their axes, derived directions and
// button words, and button names in the style of the controller's maker.
#pragma once
#include "lqtypes.h"

#define LQ_JOY_SLOTS 16
#define LQ_JOY_BUTTONS 27
#define LQ_JOY_NAME_LEN 52

// Thresholds of the derived values.
#define LQ_JOY_STICK_THRESHOLD 8192
#define LQ_JOY_TRIGGER_THRESHOLD 16384

// Bits of TqDevInput.Buttons beyond SDL's 21 controller buttons.
enum TqJoyButtonBits : u32 {
    LQ_JOY_BTN_SDL_COUNT = 21,
    LQ_JOY_BIT_TRIGGER_LEFT = 21,
    LQ_JOY_BIT_TRIGGER_RIGHT = 22,
    LQ_JOY_BIT_RSTICK_LEFT = 23,
    LQ_JOY_BIT_RSTICK_RIGHT = 24,
    LQ_JOY_BIT_RSTICK_UP = 25,
    LQ_JOY_BIT_RSTICK_DOWN = 26,
};

// Label styles of JoyGetButtonLabel.
enum TqJoyLayout : u8 {
    LQ_JOY_LAYOUT_STANDARD = 0,
    LQ_JOY_LAYOUT_NINTENDO = 1,
    LQ_JOY_LAYOUT_PLAYSTATION = 2,
};

// The input record; every array has one entry per controller slot.
struct TqDevInput {
    s32 AnalogX[LQ_JOY_SLOTS];
    s32 AnalogY[LQ_JOY_SLOTS];
    s32 AnalogZ[LQ_JOY_SLOTS];
    s32 AnalogTriggerLeft[LQ_JOY_SLOTS];
    s32 AnalogTriggerRight[LQ_JOY_SLOTS];
    s32 AnalogR[LQ_JOY_SLOTS];
    s32 DigitalX[LQ_JOY_SLOTS];
    s32 DigitalY[LQ_JOY_SLOTS];
    s32 DigitalZ[LQ_JOY_SLOTS];
    s32 DigitalTriggerLeft[LQ_JOY_SLOTS];
    s32 DigitalTriggerRight[LQ_JOY_SLOTS];
    s32 DigitalR[LQ_JOY_SLOTS];
    s32 MinX[LQ_JOY_SLOTS];
    s32 MinY[LQ_JOY_SLOTS];
    s32 MinZ[LQ_JOY_SLOTS];
    s32 MinU[LQ_JOY_SLOTS];
    s32 MinV[LQ_JOY_SLOTS];
    s32 MinR[LQ_JOY_SLOTS];
    s32 MaxX[LQ_JOY_SLOTS];
    s32 MaxY[LQ_JOY_SLOTS];
    s32 MaxZ[LQ_JOY_SLOTS];
    s32 MaxU[LQ_JOY_SLOTS];
    s32 MaxV[LQ_JOY_SLOTS];
    s32 MaxR[LQ_JOY_SLOTS];
    s32 CentreX[LQ_JOY_SLOTS];
    s32 CentreY[LQ_JOY_SLOTS];
    s32 CentreZ[LQ_JOY_SLOTS];
    s32 CentreU[LQ_JOY_SLOTS];
    s32 CentreV[LQ_JOY_SLOTS];
    s32 CentreR[LQ_JOY_SLOTS];
    s32 HatX[LQ_JOY_SLOTS];
    s32 HatY[LQ_JOY_SLOTS];
    u32 Buttons[LQ_JOY_SLOTS];
    s32 NumberOfButtons[LQ_JOY_SLOTS];
    s32 DeviceType[LQ_JOY_SLOTS];
    s32 InitType;
    s32 NumberOfDevices;
    u8 Enabled[LQ_JOY_SLOTS];
};

extern TqDevInput joy;

// What one poll reads of a controller: the six axes (left x, left y, right x,
// right y, left trigger, right trigger) and the d-pad.
enum TqJoyAxis : u8 {
    LQ_JOY_AXIS_LEFT_X,
    LQ_JOY_AXIS_LEFT_Y,
    LQ_JOY_AXIS_RIGHT_X,
    LQ_JOY_AXIS_RIGHT_Y,
    LQ_JOY_AXIS_TRIGGER_LEFT,
    LQ_JOY_AXIS_TRIGGER_RIGHT,
    LQ_JOY_AXES_COUNT,
};
struct TqJoyReading {
    s32 Axis[LQ_JOY_AXES_COUNT];
    u8 DpadUp, DpadDown, DpadLeft, DpadRight;
};
// Reads the controller of a slot: 1 with its state, 0 when the slot holds no
// controller. The default reads SDL; tests put their own reader here.
typedef int (*TqJoyReader)(s32 slot, TqJoyReading *out);
extern TqJoyReader lqJoyReader;
int LqIJoyReadSDL(s32 slot, TqJoyReading *out);

// Slots in use (the open controllers are numbered 0 to this minus 1).
extern s32 sdl_num_controllers;

int JoyDriverInit();
int JoyDriverShutdown();
int JoySetupDevice(TqDevInput *dinp, s32 device_type);
int JoyUpdateInputs(TqDevInput *dinp);
int JoyRefreshDevices(TqDevInput *dinp);
const char *JoyGetButtonLabel(s32 button);
int JoyGetDeviceName(char *buffer);
int JoySetInterrupt();
void devinput_clear(TqDevInput *dinp);
TqJoyLayout detect_controller_layout();
// The layout of an SDL controller type (SDL_GameControllerType).
TqJoyLayout joy_layout_of_controller_type(int sdl_type);
const char *joy_button_label_in_layout(TqJoyLayout layout, s32 button);
s32 get_JoyId_by_instanceId(s32 instance_id);
s32 joystickbutton_to_gamepadbutton(s32 raw_button, s32 slot);

union SDL_Event;
// Controller events from the event pump; 0.
int JEvent(const SDL_Event *ev);
