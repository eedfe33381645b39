// libFuzzer target for the stored key tables: the first 313 bytes are the
// keyboard bindings, the controller bindings and the controller type as the
// user settings hold them; the bytes after them give the key states, the
// modifiers, the language letter and controller 0's buttons and button
// count. Then every game key is queried, cleared and named; a name never
// passes its 50 characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "confini.h"
#include "keyboard.h"
#include "lqjoystick.h"
#include "lqkeyboard.h"

namespace {

constexpr size_t TABLES_SIZE = sizeof(kbkeys) + sizeof(jskeys) + sizeof(ctl_joystick_type);
static_assert(TABLES_SIZE == 313);

u32 get_u32(const uint8_t *p)
{
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

void check_name(const std::vector<char> &buf)
{
    if (std::memchr(buf.data(), '\0', buf.size()) == nullptr)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> in(data, data + size);
    in.resize(TABLES_SIZE + 256 + 16, 0);
    const uint8_t *p = in.data();
    for (int k = 0; k < GAMEKEYS_COUNT; k++)
        kbkeys[k] = (u16)(p[2 * k] | (p[2 * k + 1] << 8));
    p += sizeof(kbkeys);
    for (int k = 0; k < GAMEKEYS_COUNT; k++)
        jskeys[k] = get_u32(p + 4 * k);
    p += sizeof(jskeys);
    ctl_joystick_type = *p++;
    std::memcpy(lqKeyOn, p, 256);
    p += 256;
    lqShift = p[0];
    static const char *const langs[] = {"eng", "fre", "ger", "ita"};
    std::strcpy(language_3str, langs[p[1] % 4]);
    joy.Buttons[0] = get_u32(p + 2);
    joy.NumberOfButtons[0] = (s32)get_u32(p + 6);
    lqInkey = p[10];

    // Names into buffers of exactly the size the controls screen gives.
    std::vector<char> name(GAMEKEY_TEXT_MAX + 1);
    for (u16 gkey = 0; gkey <= GAMEKEYS_COUNT; gkey++) {
        is_gamekey_pressed(gkey);
        is_gamekey_kbd_pressed(gkey);
        for (u8 c = 0; c <= JOY_CONTROLLERS; c++)
            is_gamekey_joy_pressed(gkey, c);
        get_gamekey_modifier(gkey);
        sprint_gamekey_combination_kbd(name.data(), gkey);
        check_name(name);
        sprint_gamekey_combination_joy(name.data(), gkey);
        check_name(name);
        if (gkey < GAMEKEYS_COUNT) {
            sprint_joy_key(name.data(), joy.NumberOfButtons[0], jskeys[gkey]);
            check_name(name);
        }
    }
    get_joy_pressed_key(0);
    for (u16 gkey = 0; gkey <= GAMEKEYS_COUNT; gkey++)
        clear_gamekey_pressed(gkey);
    for (u16 code : kbkeys) {
        simulate_key_press(code);
        clear_key_pressed(code);
        switch_keycode_to_name_code_on_national_keyboard(code);
    }
    std::strcpy(language_3str, "eng");
    return 0;
}
