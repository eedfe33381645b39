// Stand-in for the parts of the game host still to be written (movies): each
// function does the least start-up relies on.
#include "game.h"
#include "movies.h"

#include "lqlog.h"

// --- Needed by level start: the camera of the outro.
void ASM_traffic_unkn_func_01(void) {}
void init_outro() {}
// --- Needed by the in-game input's critical action prompt: Y or N within the
// seconds, each turn without one presenting the screen and turning the event
// pump; the key's code, or 0 after the time-out.
#include "display.h"
#include "gameloop.h"
#include "keyboard.h"
#include "lqkeyboard.h"
s32 screen_wait_seconds_or_until_yesno_key(s32 seconds)
{
    static const u16 keys[] = {KC_Y, KC_N};
    for (u16 key : keys)
        clear_key_pressed(key);
    const s32 turns = seconds * game_num_fps;
    for (s32 t = 0; t < turns; t++) {
        for (u16 key : keys) {
            if (is_key_pressed(key, KMod_DONTCARE)) {
                clear_key_pressed(key);
                return key;
            }
        }
        swap_wscreen();
        game_update();
    }
    clear_key_pressed(0);
    return 0;
}
