// Stand-in for the parts of the game host still to be written (movies, user
// settings): each function does the least start-up relies on.
#include "game.h"
#include "keyboard.h"
#include "movies.h"
#include "user_settings.h"

void play_intro() {}

void set_default_user_settings()
{
    // The defaults start-up asserts before the settings file is read.
    ingame.PanelPermutation = -2;
    ingame.TrenchcoatPreference = 0;
    ingame.CDTrack = 2;
    ingame.MusicTrack = 1;
    ingame.DetailLevel = 1;
    set_default_game_keys();
}

void read_user_settings() {}


// --- Needed by the display glue.
s16 user_sel_brightness;
void game_option_inc(int option) { (void)option; }
// --- Needed by the mission view's frame.
u8 deep_radar_surface_col = 216, deep_radar_line_col = 100;
u8 unkn_flags_01;
