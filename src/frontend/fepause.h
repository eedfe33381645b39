// The pause screen: a modal panel over the mission view with the three
// volume bars, the detail switch, CONTINUE and ABORT. It draws straight
// into the work screen and runs its own loop; the mission is frozen while
// it is up.
#pragma once
#include "lqtypes.h"

struct ScreenBoxBase;

// One of the panel's pushed buttons.
struct PauseButton {
    s16 X, Y;
    u16 Width, Height;
    const char *Text;
    u8 Border;
    u8 BGColour;
    u8 Colour;
};

// What input_pause_screen reports changed.
enum PauseChange : u8 {
    PauseCh_NONE = 0,
    PauseCh_SAMPLE_VOL = 1,
    PauseCh_MIDI_VOL = 2,
    PauseCh_CD_VOL = 3,
    PauseCh_DETAIL = 4,
};

enum PauseLimits {
    PAUSE_VOLUMES = 3,
    // The sample played at a new sample volume.
    SMP_PAUSE_VOLUME_TEST = 80,
    // Music fades of the panel, in milliseconds.
    PAUSE_MUSIC_FADE_MS = 100,
    PAUSE_MUSIC_VOLUME = 127,
};

struct PauseLayout {
    s16 MainX, MainY;
    u16 MainWidth, MainHeight;
    // Bars, then their left and right arrows, per volume.
    s16 BarX, BarY[PAUSE_VOLUMES];
    u16 BarWidth, BarHeight;
    s16 LeftArrowX, RightArrowX;
    u16 ArrowWidth;
    PauseButton DetailHi, DetailLo, Continue, Abort;
};

extern PauseLayout pause_layout;
extern u8 ingame_boxes_colr1;
extern u8 ingame_boxes_colr2;
// Set while the panel's static part is drawn (cleared at each opening).
extern u8 pause_static_drawn;
// Set while the pause screen's loops run.
extern u8 pause_screen_active;

// 1 when the mission is abandoned (ABORT, or the game was asked to quit),
// 0 to continue.
s32 pause_screen_handle();
void init_pause_screen_boxes();
void start_pause_screen();
// Runs frames while the game key is held; 0 when it was released, 1 when
// the game was asked to quit meanwhile.
s32 wait_for_keypress_end(u16 game_key, u8 clear);
void show_pause_screen();
u8 input_pause_screen();
void draw_pause_screen_static();
void draw_box_cutedge(s32 x, s32 y, s32 w, s32 h, u8 colour);
void draw_pause_volume_bar(s32 i, u16 value);
void draw_slant_box(s16 x, s16 y, u16 w, u16 h, u8 colour);
void draw_slant_left_arrow(s32 x, s32 y, s32 h, u8 colour);
void draw_slant_right_arrow(s32 x, s32 y, s32 h, u8 colour);
void draw_ingame_button(const PauseButton *button, TqBool highlighted);
TqBool input_slant_left_arrow(s32 i, u16 *value);
TqBool input_slant_right_arrow(s32 i, u16 *value);
TqBool input_slant_box(s32 i, u16 *value);
TqBool input_ingame_button(const PauseButton *button, TqBool highlighted);

// The pause screen's calls into the sound library: the music volume (fade
// in milliseconds first, then the volume), stopping the samples and the CD
// track. Tests put their own recorders in place and the default back.
struct PauseSoundCalls {
    void (*SetMusicVolume)(s32 fade_ms, u8 volume);
    void (*StopAllSamples)();
    void (*StopCD)();
};
extern const PauseSoundCalls pause_sound_calls_default;
extern PauseSoundCalls pause_sound_calls;
