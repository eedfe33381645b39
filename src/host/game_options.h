// Game options: the nineteen user-adjustable settings of the options screens
// and of a few in-game keys, addressed by number (1 to 19) through one set of
// get, set, bounds, toggle and step functions; their defaults and how they
// are applied to the graphics and sound.
#pragma once
#include "lqtypes.h"

// Numbers of the options.
enum GameOptions {
    GOpt_NONE = 0,
    GOpt_ProjectorSpeed = 1,
    GOpt_HighResolution = 2,
    GOpt_DetailLevel = 3,
    GOpt_Perspective = 4,
    GOpt_AdvancedLights = 5,
    GOpt_BillboardMovies = 6,
    GOpt_DeepRadar = 7,
    GOpt_PanelPermutation = 8,
    GOpt_TrenchcoatPreference = 9,
    GOpt_UserBrightness = 10,
    GOpt_SampleVolume = 11,
    GOpt_MidiVolume = 12,
    GOpt_CDVolume = 13,
    GOpt_CDTrack = 14,
    GOpt_MusicTrack = 15,
    GOpt_AudioTrackOption = 16,
    GOpt_Flag200000 = 17,
    GOpt_DeepRadarSurfaceCol = 18,
    GOpt_DeepRadarLineCol = 19,
    GOpt_COUNT = 20,
};

enum GameOptionLimits {
    // Highest volume of the three volume options.
    GAME_OPTION_VOLUME_MAX = 322,
    GAME_OPTION_BRIGHTNESS_MAX = 63,
};

// The brightness option, -63..63.
extern s16 user_sel_brightness;
// Saved choices of options 5 to 7, which live in `InGame.Flags`.
extern u8 game_gfx_advanced_lights;
extern u8 game_billboard_movies;
extern u8 game_gfx_deep_radar;
// Palette colours of the deep radar.
extern u8 deep_radar_surface_col;
extern u8 deep_radar_line_col;

// The option's interface text; empty for a number that is no option.
const char *game_option_desc(int option);
u16 game_option_get(int option);
void game_option_set(int option, int value);
int game_option_min(int option);
int game_option_max(int option);
void game_option_toggle(int option);
void game_option_linear_dec(int option);
void game_option_linear_inc(int option);
void game_option_dec(int option);
void game_option_inc(int option);
void game_option_linear_shift(int option, int amount);
void game_option_shift(int option, int amount);

void set_default_gfx_settings();
void set_default_visual_prefernces();
void set_default_audio_tracks();
void apply_user_gfx_settings();
void apply_user_sfx_settings();
