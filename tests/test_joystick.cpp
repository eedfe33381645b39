// Game controllers: no controller, polls over injected readings (thresholds,
// trigger bits, one right-stick bit per push), the three label layouts, and
// a virtual controller where SDL offers one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "lqjoystick.h"

namespace {

// The one reading all fixture tests share: a test fills it, JoyUpdateInputs calls injected_reader
// through lqJoyReader, and that copies it out. It outlives each test, so SetUp has to reset it.
TqJoyReading injected;
int injected_reader(s32 slot, TqJoyReading *out)
{
    // Slots other than 0 report no reading and leave *out unwritten.
    if (slot != 0)
        return 0;
    *out = injected;
    return 1;
}

// One controller in slot 0 read through the injected reader.
class JoyInjected : public ::testing::Test {
protected:
    TqDevInput dev{};
    // The reader, the neutral reading and the count of one are in place before the first
    // JoyUpdateInputs, so that poll sees a centred controller in slot 0. JoySetupDevice is not
    // called; Enabled and InitType are written by hand, after the clear, so that it cannot replace
    // them.
    void SetUp() override
    {
        lqJoyReader = injected_reader;
        injected = TqJoyReading{};
        sdl_num_controllers = 1;
        devinput_clear(&dev);
        dev.Enabled[0] = 1;
        dev.InitType = 0;
        // dev is new for each test, so remembered directions cannot lie in it; only polling a
        // centred stick resets them.
        JoyUpdateInputs(&dev);  // forget the previous test's stick directions
        dev.Buttons[0] = 0;
    }
    void TearDown() override
    {
        // The reader pointer and the count are globals, and the virtual controller tests in this
        // program need the SDL reader back.
        lqJoyReader = LqIJoyReadSDL;
        sdl_num_controllers = 0;
    }
    // Polls with one axis moved and everything else at rest. Changing to another axis therefore
    // also recentres the previous one. A failed ASSERT here leaves only this helper, and the
    // calling test carries on.
    void poll(TqJoyAxis axis, s32 value)
    {
        injected = TqJoyReading{};
        injected.Axis[axis] = value;
        ASSERT_EQ(JoyUpdateInputs(&dev), 1);
    }
};

} // namespace

TEST(Joy, NoController)
{
    // Init reports 1 even when it finds no controller; it is the set-up and the polls that return
    // -1.
    ASSERT_EQ(JoyDriverInit(), 1);
    if (sdl_num_controllers != 0)
        GTEST_SKIP() << "a controller is plugged into this machine";
    TqDevInput dev{};
    EXPECT_EQ(JoySetupDevice(&dev, 2), -1);
    EXPECT_EQ(dev.InitType, -1);
    // The failed set-up leaves an inverted range, minimum 65536 above maximum 0, where a working
    // controller has -32768 as its minimum.
    EXPECT_EQ(dev.MinX[0], 65536);
    EXPECT_EQ(dev.MaxX[0], 0);
    // 77 is a marker: a poll that fails must return before it writes any axis.
    dev.AnalogX[0] = 77;
    EXPECT_EQ(JoyUpdateInputs(&dev), -1);
    EXPECT_EQ(dev.AnalogX[0], 77);  // untouched
    char name[LQ_JOY_NAME_LEN];
    EXPECT_EQ(JoyGetDeviceName(name), 1);
    EXPECT_STREQ(name, "No Controller");
    EXPECT_STREQ(JoyGetButtonLabel(0), "A");
    EXPECT_STREQ(JoyGetButtonLabel(21), "LT");
    EXPECT_STREQ(JoyGetButtonLabel(27), "UNK");
    EXPECT_EQ(JoySetInterrupt(), -1);
    EXPECT_EQ(JoyDriverShutdown(), 1);
}

TEST_F(JoyInjected, ThresholdsOfSticksAndTriggers)
{
    struct Case {
        TqJoyAxis axis;
        s32 value;
        s32 want;
    };
    // The dead zone includes its limits: -8192 and 8192 still read as centred, and one unit
    // further gives -1 or 1. The Y rows use the two ends of the signed 16-bit range.
    const Case cases[] = {
        {LQ_JOY_AXIS_LEFT_X, -8193, -1}, {LQ_JOY_AXIS_LEFT_X, -8192, 0},
        {LQ_JOY_AXIS_LEFT_X, 8192, 0},   {LQ_JOY_AXIS_LEFT_X, 8193, 1},
        {LQ_JOY_AXIS_LEFT_Y, -32768, -1}, {LQ_JOY_AXIS_LEFT_Y, 32767, 1},
    };
    for (const Case &c : cases) {
        poll(c.axis, c.value);
        // The table holds only the two left axes, so whatever is not LEFT_X is read from DigitalY.
        // A row for another axis would need its own field here.
        s32 got = c.axis == LQ_JOY_AXIS_LEFT_X ? dev.DigitalX[0] : dev.DigitalY[0];
        EXPECT_EQ(got, c.want) << "axis " << (int)c.axis << " at " << c.value;
    }
    struct TriggerCase {
        TqJoyAxis axis;
        s32 value;
        // A bit number, not a mask; the check shifts Buttons right by it.
        u32 bit;
        bool set;
    };
    // A trigger counts as pulled above 16384, not at it. Buttons is not cleared between rows, so
    // the second row also shows that the poll takes away the bit the first one set.
    const TriggerCase triggers[] = {
        {LQ_JOY_AXIS_TRIGGER_LEFT, 16385, LQ_JOY_BIT_TRIGGER_LEFT, true},
        {LQ_JOY_AXIS_TRIGGER_LEFT, 16384, LQ_JOY_BIT_TRIGGER_LEFT, false},
        {LQ_JOY_AXIS_TRIGGER_RIGHT, 32767, LQ_JOY_BIT_TRIGGER_RIGHT, true},
        {LQ_JOY_AXIS_TRIGGER_RIGHT, 0, LQ_JOY_BIT_TRIGGER_RIGHT, false},
    };
    for (const TriggerCase &t : triggers) {
        poll(t.axis, t.value);
        EXPECT_EQ((dev.Buttons[0] >> t.bit) & 1u, t.set ? 1u : 0u) << "trigger at " << t.value;
        EXPECT_EQ(t.axis == LQ_JOY_AXIS_TRIGGER_LEFT ? dev.DigitalTriggerLeft[0] : dev.DigitalTriggerRight[0],
            t.set ? 1 : 0);
    }
    // Two directions held in one reading land in separate fields: left gives HatX -1, and down
    // gives HatY +1.
    injected = TqJoyReading{};
    injected.DpadLeft = injected.DpadDown = 1;
    JoyUpdateInputs(&dev);
    EXPECT_EQ(dev.HatX[0], -1);
    EXPECT_EQ(dev.HatY[0], 1);
}

// The right stick sets its direction bit once per push: a game that clears
// the bit sees one press until the stick returns and is pushed again.
TEST_F(JoyInjected, RightStickBitsOncePerPush)
{
    const u32 left = 1u << LQ_JOY_BIT_RSTICK_LEFT;
    const u32 right = 1u << LQ_JOY_BIT_RSTICK_RIGHT;
    const u32 up = 1u << LQ_JOY_BIT_RSTICK_UP;
    const u32 down = 1u << LQ_JOY_BIT_RSTICK_DOWN;
    struct Step {
        TqJoyAxis axis;
        s32 value;
        // Applied after the check, so want describes Buttons before the game clears it.
        bool clear_after;  // the game takes the press
        u32 want;
    };
    // Steps 0 and 1 hold left and the bit stays until it is cleared. Steps 2 and 3 are still the
    // same push, even at -30000, so nothing returns. Centring in step 4 arms the stick again for
    // step 5. Step 6 goes straight from left to right: the left bit goes although the game never
    // cleared it, and the right bit comes. Steps 8 and 9 do the same on Y, from up to down.
    const Step steps[] = {
        {LQ_JOY_AXIS_RIGHT_X, -20000, false, left}, {LQ_JOY_AXIS_RIGHT_X, -20000, true, left},
        {LQ_JOY_AXIS_RIGHT_X, -20000, false, 0},    {LQ_JOY_AXIS_RIGHT_X, -30000, false, 0},
        {LQ_JOY_AXIS_RIGHT_X, 0, false, 0},         {LQ_JOY_AXIS_RIGHT_X, -9000, false, left},
        {LQ_JOY_AXIS_RIGHT_X, 9000, false, right},  {LQ_JOY_AXIS_RIGHT_X, 0, false, 0},
        {LQ_JOY_AXIS_RIGHT_Y, -9000, true, up},     {LQ_JOY_AXIS_RIGHT_Y, 9000, false, down},
    };
    int n = 0;
    for (const Step &s : steps) {
        poll(s.axis, s.value);
        // Only the four direction bits are compared, so other buttons cannot disturb the result.
        EXPECT_EQ(dev.Buttons[0] & (left | right | up | down), s.want) << "step " << n;
        if (s.clear_after)
            dev.Buttons[0] &= ~(left | right | up | down);
        n++;
    }
}

TEST(Joy, LabelsOfTheThreeLayouts)
{
    struct Case {
        int sdl_type;
        s32 button;
        const char *label;
    };
    // Unknown and virtual types share the Xbox labels. The Switch layout swaps the face buttons,
    // so button 0 is B there and button 3 is X. Numbers 21 and 22 are the triggers, 26 is the
    // right stick pushed down, and a negative number gives UNK instead of indexing a table.
    const Case cases[] = {
        {SDL_CONTROLLER_TYPE_XBOXONE, 0, "A"},
        {SDL_CONTROLLER_TYPE_XBOX360, 9, "LB"},
        {SDL_CONTROLLER_TYPE_UNKNOWN, 22, "RT"},
        {SDL_CONTROLLER_TYPE_VIRTUAL, 2, "X"},
        {SDL_CONTROLLER_TYPE_PS3, 1, "O"},
        {SDL_CONTROLLER_TYPE_PS4, 2, "[]"},
        {SDL_CONTROLLER_TYPE_PS5, 21, "L2"},
        {SDL_CONTROLLER_TYPE_PS4, 10, "R1"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, 0, "B"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, 3, "X"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, 9, "L"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, 22, "ZR"},
        {SDL_CONTROLLER_TYPE_PS4, 4, "SEL"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, 26, "RSD"},
        {SDL_CONTROLLER_TYPE_PS4, -1, "UNK"},
    };
    // Two lookups in a row, type to layout and layout to label. Neither needs a connected
    // controller, so this test starts no SDL subsystem.
    for (const Case &c : cases)
        EXPECT_STREQ(joy_button_label_in_layout(joy_layout_of_controller_type(c.sdl_type), c.button), c.label)
            << "type " << c.sdl_type << " button " << c.button;
}

// A virtual game controller: opened, set up, its axes read through SDL and
// its buttons through the event handler.
TEST(Joy, VirtualController)
{
    // SDL counts these initialisations, so this one is paired with its own SDL_QuitSubSystem on
    // both the skip path and the normal end. It comes first because attaching needs the subsystem
    // running.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    // One bit for each axis: with six axes, (1 << 6) - 1 is 0x3F. The button mask is built the
    // same way.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "no virtual controllers: " << SDL_GetError();
    }
    // Init comes after the attach so that its count includes the virtual pad. Real controllers may
    // be counted too, hence the check for at least one.
    ASSERT_EQ(JoyDriverInit(), 1);
    ASSERT_GE(sdl_num_controllers, 1);
    // The global record is used rather than a local one because JEvent receives only the event and
    // stores button changes in joy.
    std::memset(&joy, 0, sizeof(joy));
    ASSERT_EQ(JoySetupDevice(&joy, 1), 1);
    EXPECT_EQ(joy.InitType, 1);
    EXPECT_EQ(joy.NumberOfButtons[0], LQ_JOY_BUTTONS);
    EXPECT_EQ(joy.MinX[0], -32768);
    char name[LQ_JOY_NAME_LEN];
    JoyGetDeviceName(name);
    EXPECT_STRNE(name, "No Controller");

    SDL_Joystick *js = SDL_JoystickOpen(index);
    ASSERT_NE(js, nullptr);
    // The setters only store values in the virtual device; SDL_JoystickUpdate applies them and
    // queues the events. -8193 is the first value beyond the left stick's dead zone.
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, -8193);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_RIGHTX, 20000);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    SDL_Event ev;
    // Buttons arrive through events and axes through the poll. Draining the queue first lets the
    // checks below show that the poll keeps the B bit the event set.
    while (SDL_PollEvent(&ev))
        JEvent(&ev);
    ASSERT_EQ(JoyUpdateInputs(&joy), 1);
    EXPECT_EQ(joy.AnalogX[0], -8193);
    EXPECT_EQ(joy.DigitalX[0], -1);
    // The right stick's X axis is stored in AnalogZ.
    EXPECT_EQ(joy.AnalogZ[0], 20000);
    EXPECT_NE(joy.Buttons[0] & (1u << LQ_JOY_BIT_RSTICK_RIGHT), 0u);
    EXPECT_NE(joy.Buttons[0] & (1u << SDL_CONTROLLER_BUTTON_B), 0u);

    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_B, 0);
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    // No poll follows the release: the event handler alone must clear the bit.
    while (SDL_PollEvent(&ev))
        JEvent(&ev);
    EXPECT_EQ(joy.Buttons[0] & (1u << SDL_CONTROLLER_BUTTON_B), 0u);

    SDL_JoystickClose(js);
    JoyDriverShutdown();
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Sixteen slots: a seventeenth controller is not opened; removing one
// renumbers the rest and leaves the record set up and polled.
TEST(Joy, SixteenSlotsAndRemoval)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Seventeen pads are attached so that one is left over when the sixteen slots are full.
    int attached = 0;
    for (int i = 0; i < 17; i++)
        if (SDL_JoystickAttachVirtualEx(&desc) >= 0)
            attached++;
    if (attached < 17) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "no virtual controllers: " << SDL_GetError();
    }
    ASSERT_EQ(JoyDriverInit(), 1);
    EXPECT_EQ(sdl_num_controllers, LQ_JOY_SLOTS);
    TqDevInput dev{};
    ASSERT_EQ(JoySetupDevice(&dev, 3), 1);
    EXPECT_EQ(dev.NumberOfDevices, LQ_JOY_SLOTS);
    // Detach the first two; the refresh opens the fifteen left.
    SDL_JoystickDetachVirtual(0);
    // Device indexes close up after a removal, so index 0 now names the next pad.
    SDL_JoystickDetachVirtual(0);
    EXPECT_EQ(JoyRefreshDevices(&dev), 1);
    // 17 attached less 2 gives 15, not 16 - 2 = 14: the pad that found no slot before is opened
    // now.
    EXPECT_EQ(sdl_num_controllers, 15);
    EXPECT_EQ(dev.NumberOfDevices, 15);
    EXPECT_EQ(dev.InitType, 3);
    EXPECT_EQ(dev.Enabled[14], 1);
    // Slot 15 was in use before the refresh, so the refresh must switch off slots it no longer
    // fills.
    EXPECT_EQ(dev.Enabled[15], 0);
    EXPECT_EQ(JoyUpdateInputs(&dev), 1);
    JoyDriverShutdown();
    // Detaching fails for a controller that is not virtual, which ends the loop instead of
    // repeating it forever.
    while (SDL_NumJoysticks() > 0 && SDL_JoystickDetachVirtual(0) == 0) {
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// A controller plugged in while the game runs (its event refreshes the
// record) keeps the set-up the settings made, for it and for the one
// already there: every button can be read, in every slot.
TEST(Joy, AControllerPluggedInKeepsTheSetUp)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    if (SDL_JoystickAttachVirtualEx(&desc) < 0) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "no virtual controllers: " << SDL_GetError();
    }
    ASSERT_EQ(JoyDriverInit(), 1);
    // Kept as a variable because real controllers may be counted beside the virtual one.
    const s32 before = sdl_num_controllers;
    std::memset(&joy, 0, sizeof(joy));
    ASSERT_EQ(JoySetupDevice(&joy, 2), 1);
    SDL_Event ev;
    // Empties the queue so that the first pad's arrival is not counted as the second's below.
    while (SDL_PollEvent(&ev))
        JEvent(&ev);
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0);
    int added = 0;
    // The test never calls JoyRefreshDevices itself; handing the added event to JEvent has to
    // bring joy up to date.
    while (SDL_PollEvent(&ev)) {
        added += ev.type == SDL_CONTROLLERDEVICEADDED;
        JEvent(&ev);
    }
    EXPECT_GE(added, 1) << "the plugging in comes as an event";
    EXPECT_EQ(joy.NumberOfDevices, before + 1);
    EXPECT_EQ(joy.InitType, 2);
    // The new slot must carry the same values as the old one: type 2 from the set-up call, the
    // full button count and the signed axis range.
    for (s32 i = 0; i < joy.NumberOfDevices; i++) {
        EXPECT_EQ(joy.NumberOfButtons[i], LQ_JOY_BUTTONS) << "slot " << i;
        EXPECT_EQ(joy.DeviceType[i], 2) << "slot " << i;
        EXPECT_EQ(joy.Enabled[i], 1) << "slot " << i;
        EXPECT_EQ(joy.MinX[i], -32768) << "slot " << i;
    }
    EXPECT_EQ(JoyUpdateInputs(&joy), 1);
    JoyDriverShutdown();
    while (SDL_NumJoysticks() > 0 && SDL_JoystickDetachVirtual(0) == 0) {
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
