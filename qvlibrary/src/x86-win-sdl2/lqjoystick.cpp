// Game controllers (see lqjoystick.h).
#include "lqjoystick.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "lqlog.h"

// Keeps the state of the connected game controllers, fed from two sides. JEvent turns SDL button
// events into bits of `joy` as they arrive, while JoyUpdateInputs polls the axes and D-pad and
// adds the triggers and the right stick as further bits of the same word. JoyDriverInit opens the
// controllers and has to run before JoySetupDevice, which gives the open slots their ranges and
// device type. When a controller comes or goes, all are reopened and the input state is cleared
// and set up again.
TqDevInput joy;
// JoyUpdateInputs reads through this pointer, so another source can take SDL's place; with null,
// the axes stay centred.
TqJoyReader lqJoyReader = LqIJoyReadSDL;
// Open controllers fill the slots from 0 without gaps, so this is also the first free slot.
s32 sdl_num_controllers;

namespace {

SDL_GameController *sdl_controllers[LQ_JOY_SLOTS];
// Right-stick directions as last written to the button bits; direction_bits compares against them
// to find a change. They must be centred whenever the bits are cleared.
s32 prev_digital_z[LQ_JOY_SLOTS];
s32 prev_digital_r[LQ_JOY_SLOTS];
// The device type of the last set-up (the player's joystick choice), 0
// before any: a refresh sets the controllers it opens up with it.
s32 setup_device_type;

// Empty axis range of slot 0 until set up.
constexpr s32 JOY_EMPTY_MIN = 65536;
// The full range of an SDL stick axis. Triggers use only the part from 0 up.
constexpr s32 JOY_AXIS_MIN = -32768;
constexpr s32 JOY_AXIS_MAX = 32767;

// Labels by layout; the rows of the three layouts differ only in the face
// buttons, the shoulders and the triggers.
constexpr const char *label_table[3][LQ_JOY_BUTTONS] = {
    {"A", "B", "X", "Y", "SEL", "GUIDE", "STRT", "L3", "R3", "LB", "RB", "DPU", "DPD", "DPL", "DPR", "MSC", "P1",
     "P2", "P3", "P4", "TPD", "LT", "RT", "RSL", "RSR", "RSU", "RSD"},
    {"B", "A", "Y", "X", "SEL", "GUIDE", "STRT", "L3", "R3", "L", "R", "DPU", "DPD", "DPL", "DPR", "MSC", "P1",
     "P2", "P3", "P4", "TPD", "ZL", "ZR", "RSL", "RSR", "RSU", "RSD"},
    {"X", "O", "[]", "A", "SEL", "GUIDE", "STRT", "L3", "R3", "L1", "R1", "DPU", "DPD", "DPL", "DPR", "MSC", "P1",
     "P2", "P3", "P4", "TPD", "L2", "R2", "RSL", "RSR", "RSU", "RSD"},
};

// Turns an axis value into -1, 0 or 1. The threshold itself still counts as centre: with 8000, the
// value 8000 gives 0, 8001 gives 1 and -8001 gives -1.
s32 digital_of(s32 value, s32 threshold)
{
    if (value < -threshold)
        return -1;
    if (value > threshold)
        return 1;
    return 0;
}

void set_bit(u32 &word, u32 bit, bool on)
{
    if (on)
        word |= (1u << bit);
    else
        word &= ~(1u << bit);
}

// A change of direction sets the bit of the new direction and clears the
// other; the centre clears both.
void direction_bits(u32 &word, s32 digital, s32 &prev, u32 bit_neg, u32 bit_pos)
{
    // While the direction holds, the word is left untouched.
    if (digital == prev)
        return;
    // Both bits are written on each change, so a jump from -1 straight to 1 clears the old
    // direction and sets the new one in one call.
    set_bit(word, bit_neg, digital == -1);
    set_bit(word, bit_pos, digital == 1);
    prev = digital;
}

// Empties every slot and the count together; afterwards no old handle can be reached through a
// slot.
void close_all_controllers()
{
    for (s32 i = 0; i < LQ_JOY_SLOTS; i++) {
        if (sdl_controllers[i] != nullptr)
            SDL_GameControllerClose(sdl_controllers[i]);
        sdl_controllers[i] = nullptr;
    }
    sdl_num_controllers = 0;
}

// Opens every game controller SDL reports into the slots; the number opened.
s32 open_controllers(bool with_messages)
{
    // Closing first makes the slots fill from 0 again and drops handles of controllers that are
    // gone.
    close_all_controllers();
    // SDL's device index is not the slot: if device 0 is no game controller and device 1 is,
    // device 1 gets slot 0. On an error the count is negative and nothing is opened.
    s32 count = SDL_NumJoysticks();
    for (s32 i = 0; i < count && sdl_num_controllers < LQ_JOY_SLOTS; i++) {
        if (!SDL_IsGameController(i))
            continue;
        SDL_GameController *gc = SDL_GameControllerOpen(i);
        if (gc == nullptr) {
            if (with_messages)
                LqErrorLog("Vuvoz: %s: Failed to open game controller %d: %s\n", "JoyDriverInit", (int)i,
                    SDL_GetError());
            // A controller that fails to open uses no slot, so the next one takes its place.
            continue;
        }
        sdl_controllers[sdl_num_controllers++] = gc;
    }
    return sdl_num_controllers;
}

} // namespace

// Returns 0 and leaves `out` unwritten when the slot is out of range or empty, so the reading may
// be used only after a 1.
int LqIJoyReadSDL(s32 slot, TqJoyReading *out)
{
    if (slot < 0 || slot >= LQ_JOY_SLOTS || sdl_controllers[slot] == nullptr)
        return 0;
    SDL_GameController *gc = sdl_controllers[slot];
    // The order must match the LQ_JOY_AXIS_ indices, by which JoyUpdateInputs picks the values out
    // again.
    static constexpr SDL_GameControllerAxis axes[LQ_JOY_AXES_COUNT] = {
        SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    for (int a = 0; a < LQ_JOY_AXES_COUNT; a++)
        out->Axis[a] = SDL_GameControllerGetAxis(gc, axes[a]);
    out->DpadUp = SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_UP);
    out->DpadDown = SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    out->DpadLeft = SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    out->DpadRight = SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    return 1;
}

// Fails only when the SDL subsystem does not start; having no controller connected still returns
// 1.
int JoyDriverInit()
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0) {
        LqErrorLog("Vuvoz: %s: Failed to initialize SDL game controller subsystem: %s\n", "JoyDriverInit",
            SDL_GetError());
        return 0;
    }
    // Until JoySetupDevice names a type, a refresh only enables the slots and sets no ranges.
    setup_device_type = 0;
    open_controllers(true);
    return 1;
}

// The controllers are closed before the subsystem they belong to is shut down.
int JoyDriverShutdown()
{
    setup_device_type = 0;
    close_all_controllers();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return 1;
}

// Minimum 65536 with maximum 0 gives slot 0 a range that holds no value. The button bits are
// cleared as well, so a button held down reads as released until its next event.
void devinput_clear(TqDevInput *dinp)
{
    std::memset(dinp, 0, sizeof(*dinp));
    dinp->MinX[0] = dinp->MinY[0] = dinp->MinZ[0] = JOY_EMPTY_MIN;
    dinp->MinU[0] = dinp->MinV[0] = dinp->MinR[0] = JOY_EMPTY_MIN;
}

// Sets the open slots up for the device type: 1, or -1 with none open.
static int setup_open_slots(TqDevInput *dinp, s32 device_type)
{
    // InitType -1 makes JoyUpdateInputs return early until a later set-up finds a controller.
    if (sdl_num_controllers <= 0) {
        dinp->InitType = -1;
        return -1;
    }
    for (s32 i = 0; i < sdl_num_controllers && i < LQ_JOY_SLOTS; i++) {
        dinp->NumberOfButtons[i] = LQ_JOY_BUTTONS;
        dinp->Enabled[i] = 1;
        dinp->DeviceType[i] = device_type;
        // The U and V axes get no range here, as no reading fills them.
        dinp->MinX[i] = dinp->MinY[i] = dinp->MinZ[i] = dinp->MinR[i] = JOY_AXIS_MIN;
        dinp->MaxX[i] = dinp->MaxY[i] = dinp->MaxZ[i] = dinp->MaxR[i] = JOY_AXIS_MAX;
        dinp->CentreX[i] = dinp->CentreY[i] = dinp->CentreZ[i] = dinp->CentreR[i] = 0;
    }
    dinp->InitType = device_type;
    dinp->NumberOfDevices = sdl_num_controllers;
    return 1;
}

// The type is remembered even when this returns -1, so a controller plugged in later is set up
// with it by JoyRefreshDevices.
int JoySetupDevice(TqDevInput *dinp, s32 device_type)
{
    devinput_clear(dinp);
    setup_device_type = device_type;
    return setup_open_slots(dinp, device_type);
}

// Polls the open slots and rebuilds the axis, trigger and hat values. Buttons is carried over,
// because JEvent changes its bits only when a button moves.
int JoyUpdateInputs(TqDevInput *dinp)
{
    if (dinp->InitType == -1)
        return -1;
    // Clearing all slots first makes a disabled, empty or unreadable slot show as centred instead
    // of keeping its last position.
    for (s32 i = 0; i < LQ_JOY_SLOTS; i++) {
        dinp->AnalogX[i] = dinp->AnalogY[i] = dinp->AnalogZ[i] = dinp->AnalogR[i] = 0;
        dinp->AnalogTriggerLeft[i] = dinp->AnalogTriggerRight[i] = 0;
        dinp->DigitalX[i] = dinp->DigitalY[i] = dinp->DigitalZ[i] = dinp->DigitalR[i] = 0;
        dinp->DigitalTriggerLeft[i] = dinp->DigitalTriggerRight[i] = 0;
        dinp->HatX[i] = dinp->HatY[i] = 0;
    }
    for (s32 i = 0; i < sdl_num_controllers && i < LQ_JOY_SLOTS; i++) {
        TqJoyReading rd;
        // A slot skipped here also keeps its trigger and stick bits as they were.
        if (!dinp->Enabled[i] || lqJoyReader == nullptr || !lqJoyReader(i, &rd))
            continue;
        dinp->AnalogX[i] = rd.Axis[LQ_JOY_AXIS_LEFT_X];
        dinp->AnalogY[i] = rd.Axis[LQ_JOY_AXIS_LEFT_Y];
        dinp->AnalogZ[i] = rd.Axis[LQ_JOY_AXIS_RIGHT_X];
        dinp->AnalogR[i] = rd.Axis[LQ_JOY_AXIS_RIGHT_Y];
        dinp->AnalogTriggerLeft[i] = rd.Axis[LQ_JOY_AXIS_TRIGGER_LEFT];
        dinp->AnalogTriggerRight[i] = rd.Axis[LQ_JOY_AXIS_TRIGGER_RIGHT];
        dinp->DigitalX[i] = digital_of(dinp->AnalogX[i], LQ_JOY_STICK_THRESHOLD);
        dinp->DigitalY[i] = digital_of(dinp->AnalogY[i], LQ_JOY_STICK_THRESHOLD);
        dinp->DigitalZ[i] = digital_of(dinp->AnalogZ[i], LQ_JOY_STICK_THRESHOLD);
        dinp->DigitalR[i] = digital_of(dinp->AnalogR[i], LQ_JOY_STICK_THRESHOLD);
        // Triggers move one way only, so a single comparison is enough where the sticks need
        // digital_of.
        dinp->DigitalTriggerLeft[i] = dinp->AnalogTriggerLeft[i] > LQ_JOY_TRIGGER_THRESHOLD;
        dinp->DigitalTriggerRight[i] = dinp->AnalogTriggerRight[i] > LQ_JOY_TRIGGER_THRESHOLD;
        // The trigger bits are written on every poll, the right-stick bits below only when the
        // direction changes.
        set_bit(dinp->Buttons[i], LQ_JOY_BIT_TRIGGER_LEFT, dinp->DigitalTriggerLeft[i]);
        set_bit(dinp->Buttons[i], LQ_JOY_BIT_TRIGGER_RIGHT, dinp->DigitalTriggerRight[i]);
        direction_bits(dinp->Buttons[i], dinp->DigitalZ[i], prev_digital_z[i], LQ_JOY_BIT_RSTICK_LEFT,
            LQ_JOY_BIT_RSTICK_RIGHT);
        // The vertical axis grows downwards in SDL, so the negative direction is up.
        direction_bits(dinp->Buttons[i], dinp->DigitalR[i], prev_digital_r[i], LQ_JOY_BIT_RSTICK_UP,
            LQ_JOY_BIT_RSTICK_DOWN);
        // If both opposite directions are reported, left wins here and up wins below. Up is -1, as
        // on the stick axes.
        dinp->HatX[i] = rd.DpadLeft ? -1 : (rd.DpadRight ? 1 : 0);
        dinp->HatY[i] = rd.DpadUp ? -1 : (rd.DpadDown ? 1 : 0);
    }
    return 1;
}

// Reopens the controllers and applies the remembered set-up. It returns 1 even when none is left;
// InitType then tells whether inputs can be read.
int JoyRefreshDevices(TqDevInput *dinp)
{
    devinput_clear(dinp);
    // The clear above wiped the button bits, so the remembered directions go back to centre too.
    // Otherwise a stick still held over would count as unchanged and its bit would stay clear.
    for (s32 i = 0; i < LQ_JOY_SLOTS; i++)
        prev_digital_z[i] = prev_digital_r[i] = 0;
    // A controller that fails to open is passed over without a message here, unlike in
    // JoyDriverInit.
    open_controllers(false);
    // A controller plugged in or taken out while the game runs keeps the
    // set-up the settings made: its buttons stay readable for the controls
    // page and the game keys, not only after the settings are read again.
    if (setup_device_type != 0) {
        setup_open_slots(dinp, setup_device_type);
        return 1;
    }
    // Without a set-up InitType stays 0, not -1, so JoyUpdateInputs does read these slots, though
    // no ranges are given.
    for (s32 i = 0; i < sdl_num_controllers; i++)
        dinp->Enabled[i] = 1;
    dinp->NumberOfDevices = sdl_num_controllers;
    return 1;
}

// Types not listed, unknown ones included, get the standard labels.
TqJoyLayout joy_layout_of_controller_type(int sdl_type)
{
    switch (sdl_type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
        return LQ_JOY_LAYOUT_PLAYSTATION;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
        return LQ_JOY_LAYOUT_NINTENDO;
    default:
        return LQ_JOY_LAYOUT_STANDARD;
    }
}

// Slot 0 alone decides the layout, even when controllers of different kinds are open.
TqJoyLayout detect_controller_layout()
{
    if (sdl_num_controllers <= 0 || sdl_controllers[0] == nullptr)
        return LQ_JOY_LAYOUT_STANDARD;
    return joy_layout_of_controller_type(SDL_GameControllerGetType(sdl_controllers[0]));
}

const char *joy_button_label_in_layout(TqJoyLayout layout, s32 button)
{
    if (button < 0 || button >= LQ_JOY_BUTTONS || layout > LQ_JOY_LAYOUT_PLAYSTATION)
        return "UNK";
    // The layout value is the row number, so the order of TqJoyLayout and of the table must agree.
    // Button 0 reads "A", "B" or "X" depending on the row.
    return label_table[layout][button];
}

const char *JoyGetButtonLabel(s32 button)
{
    return joy_button_label_in_layout(detect_controller_layout(), button);
}

// The buffer must hold LQ_JOY_NAME_LEN bytes; a longer name is cut and still ends in a zero.
int JoyGetDeviceName(char *buffer)
{
    const char *name = nullptr;
    if (sdl_num_controllers > 0 && sdl_controllers[0] != nullptr)
        name = SDL_GameControllerName(sdl_controllers[0]);
    // SDL may have no name even for an open controller, so this covers that case as well as an
    // empty slot 0.
    if (name == nullptr)
        name = "No Controller";
    std::snprintf(buffer, LQ_JOY_NAME_LEN, "%s", name);
    return 1;
}

// Installs nothing and gives -1 on every call.
int JoySetInterrupt()
{
    return -1;
}

// SDL's button events name a controller by its instance id, which is neither the slot nor the
// device index, so the open slots are searched. -1 means that the controller is not open here.
s32 get_JoyId_by_instanceId(s32 instance_id)
{
    for (s32 i = 0; i < sdl_num_controllers && i < LQ_JOY_SLOTS; i++) {
        if (sdl_controllers[i] == nullptr)
            continue;
        SDL_Joystick *js = SDL_GameControllerGetJoystick(sdl_controllers[i]);
        if (js != nullptr && SDL_JoystickInstanceID(js) == instance_id)
            return i;
    }
    return -1;
}

// Raw button numbers differ between devices, so the controller's SDL mapping is searched backwards
// for the button bound to this number. Inputs mapped from an axis or hat never match, and a raw
// button without a binding gives -1.
s32 joystickbutton_to_gamepadbutton(s32 raw_button, s32 slot)
{
    if (slot < 0 || slot >= LQ_JOY_SLOTS || sdl_controllers[slot] == nullptr)
        return -1;
    for (s32 b = 0; b < (s32)LQ_JOY_BTN_SDL_COUNT; b++) {
        SDL_GameControllerButtonBind bind =
            SDL_GameControllerGetBindForButton(sdl_controllers[slot], (SDL_GameControllerButton)b);
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON && bind.value.button == raw_button)
            return b;
    }
    return -1;
}

// One press can arrive both as a controller event and as a raw joystick event. Both paths end at
// the same bit with the same value, so handling it twice changes nothing.
int JEvent(const SDL_Event *ev)
{
    switch (ev->type) {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        s32 slot = get_JoyId_by_instanceId(ev->cbutton.which);
        // Higher button numbers are ignored, as the word also holds the trigger and stick bits
        // that JoyUpdateInputs writes.
        if (slot >= 0 && ev->cbutton.button < LQ_JOY_BTN_SDL_COUNT)
            set_bit(joy.Buttons[slot], ev->cbutton.button, ev->type == SDL_CONTROLLERBUTTONDOWN);
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        s32 slot = get_JoyId_by_instanceId(ev->jbutton.which);
        if (slot < 0)
            break;
        s32 b = joystickbutton_to_gamepadbutton(ev->jbutton.button, slot);
        if (b >= 0)
            set_bit(joy.Buttons[slot], (u32)b, ev->type == SDL_JOYBUTTONDOWN);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        // The refresh reopens everything, so the remaining controllers may change slots; slot
        // numbers should not be kept across this event.
        JoyRefreshDevices(&joy);
        break;
    default:
        break;
    }
    // The result is 0 for every event, handled or not, so it does not tell whether the event was
    // used.
    return 0;
}
