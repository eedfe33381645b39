// Game options: one table of the nineteen options, and the functions that
// get, set, bound, toggle and step them by number.
#include "game_options.h"

#include "game.h"
#include "lqlog.h"
#include "memory_table.h"
#include "menus.h"
#include "sound.h"
#include "engincam.h"

// Gives one numbered interface to settings that live in separate globals, in `ingame` fields or as
// bits of `ingame.Flags`. A constant table holds the text number, bounds, step kind and flag bit
// of an option, while get and set map its number to the storage. Increase, decrease and shift look
// up the step kind as it applies at that moment, then go through toggle or the linear functions,
// which read and write by get and set. The defaults and apply functions work on the variables
// directly, and the saved choices of the three graphics flags reach `ingame.Flags` only when
// applied.
s16 user_sel_brightness;
u8 game_gfx_advanced_lights = 1;
u8 game_billboard_movies = 1;
u8 game_gfx_deep_radar;
u8 deep_radar_surface_col = 216;
u8 deep_radar_line_col = 100;

namespace {

// How the increase and decrease operations treat an option.
enum GameOptionStep : u8 {
    GOStep_None = 0,
    GOStep_Toggle,
    GOStep_Linear,
    GOStep_Perspective,  // toggles, or steps with the cheat flag
};

// Min and Max are signed because the brightness range runs below zero, from -63 to 63.
struct GameOptionInfo {
    u16 GuiText;
    s16 Min;
    s16 Max;
    u8 Step;
    u32 FlagBit;  // options kept as a bit of `InGame.Flags`; 0 for the others
};

// Indexed directly by option number, so the rows must stay in the order of `GameOptions`; row 0
// only fills the place of `GOpt_NONE`.
constexpr GameOptionInfo game_option_info[GOpt_COUNT] = {
    {0, 0, 0, GOStep_None, 0},
    {464, 0, 1, GOStep_Toggle, 0},
    {469, 0, 1, GOStep_Toggle, 0},
    {470, 0, 1, GOStep_Toggle, 0},
    {471, 0, 5, GOStep_Perspective, 0},
    {481, 0, 1, GOStep_Toggle, GamF_AdvLights},
    {480, 0, 1, GOStep_Toggle, GamF_BillboardMovies},
    {514, 0, 1, GOStep_Toggle, GamF_DeepRadar},
    {522, 0, 2, GOStep_Linear, 0},
    {523, 0, 5, GOStep_Linear, 0},
    {524, -GAME_OPTION_BRIGHTNESS_MAX, GAME_OPTION_BRIGHTNESS_MAX, GOStep_Linear, 0},
    {419, 0, GAME_OPTION_VOLUME_MAX, GOStep_Linear, 0},
    {420, 0, GAME_OPTION_VOLUME_MAX, GOStep_Linear, 0},
    {516, 0, GAME_OPTION_VOLUME_MAX, GOStep_Linear, 0},
    {528, 2, 5, GOStep_Linear, 0},
    {529, 1, 2, GOStep_Linear, 0},
    {530, 0, 1, GOStep_Toggle, 0},
    {823, 0, 1, GOStep_Toggle, GamF_Option200000},
    {824, 0, 255, GOStep_Linear, 0},
    {825, 0, 255, GOStep_Linear, 0},
};

// With the cheat flag the perspective option reaches two more values.
constexpr int GAME_OPTION_PERSPECTIVE_CHEAT_MAX = 7;
// The "on" value of a perspective toggle, equal to the option's table maximum without cheats.
constexpr int GAME_OPTION_PERSPECTIVE_ON = 5;
// A negative panel style (the "pop" panels) stays among -3..-1.
constexpr int GAME_OPTION_PANEL_NEG_MIN = -3;
constexpr int GAME_OPTION_PANEL_NEG_MAX = -1;

TqBool option_valid(int option)
{
    // Guards the table index: 0 and anything from 20 up are refused, negative numbers included.
    return option > GOpt_NONE && option < GOpt_COUNT;
}

TqBool cheats_on()
{
    return (ingame.UserFlags & UsrF_Cheats) != 0;
}

void set_flag(u32 bit, int value)
{
    // Any nonzero value sets the bit, and the other bits of `ingame.Flags` are kept.
    if (value != 0)
        ingame.Flags |= bit;
    else
        ingame.Flags &= ~bit;
}

// The step kind as it applies now (the perspective depends on the cheat flag).
u8 option_step(int option)
{
    u8 step = game_option_info[option].Step;
    if (step == GOStep_Perspective)
        step = cheats_on() ? GOStep_Linear : GOStep_Toggle;
    return step;
}

} // namespace

const char *game_option_desc(int option)
{
    if (!option_valid(option))
        return "";
    // The table holds an index into `gui_strings`; a null entry there is turned into an empty
    // string, so callers never get a null pointer.
    const char *text = gui_strings[game_option_info[option].GuiText];
    return (text != nullptr) ? text : "";
}

u16 game_option_get(int option)
{
    if (!option_valid(option)) {
        LqErrorLog("KRVN: %s: Option %d get not supported\n", "game_option_get", option);
        return 0;
    }
    const u32 bit = game_option_info[option].FlagBit;
    // Flag options end here with 0 or 1, which is why options 5 to 7 and 17 have no case in the
    // switch.
    if (bit != 0)
        return (ingame.Flags & bit) ? 1 : 0;
    switch (option) {
    case GOpt_ProjectorSpeed: return game_projector_speed;
    case GOpt_HighResolution: return game_high_resolution;
    case GOpt_DetailLevel: return ingame.DetailLevel;
    case GOpt_Perspective: return game_perspective;
    // Sign-extended before the cast to u16, so -2 is returned as 0xFFFE; the linear functions cast
    // back to s16 and get -2 again.
    case GOpt_PanelPermutation: return (u16)(s16)ingame.PanelPermutation;
    case GOpt_TrenchcoatPreference: return ingame.TrenchcoatPreference;
    case GOpt_UserBrightness: return (u16)user_sel_brightness;
    case GOpt_SampleVolume: return startscr_samplevol;
    case GOpt_MidiVolume: return startscr_midivol;
    case GOpt_CDVolume: return startscr_cdvolume;
    case GOpt_CDTrack: return ingame.CDTrack;
    case GOpt_MusicTrack: return ingame.MusicTrack;
    case GOpt_AudioTrackOption: return ingame.AudioTrackOption;
    case GOpt_DeepRadarSurfaceCol: return deep_radar_surface_col;
    case GOpt_DeepRadarLineCol: return deep_radar_line_col;
    default: return 0;
    }
}

void game_option_set(int option, int value)
{
    if (!option_valid(option)) {
        LqErrorLog("KRVN: %s: Option %d set not supported\n", "game_option_set", option);
        return;
    }
    const u32 bit = game_option_info[option].FlagBit;
    if (bit != 0) {
        set_flag(bit, value);
        return;
    }
    // No bounds are applied here: byte-sized options keep just the low 8 bits, so 256 would be
    // stored as 0. Keeping within range is up to the caller, as the linear functions do.
    const u8 byte = (u8)value;
    switch (option) {
    case GOpt_ProjectorSpeed: game_projector_speed = byte; break;
    case GOpt_HighResolution: game_high_resolution = byte; break;
    case GOpt_DetailLevel: ingame.DetailLevel = byte; break;
    case GOpt_Perspective: game_perspective = byte; break;
    case GOpt_PanelPermutation: ingame.PanelPermutation = (s8)byte; break;
    case GOpt_TrenchcoatPreference: ingame.TrenchcoatPreference = byte; break;
    case GOpt_UserBrightness: user_sel_brightness = (s16)value; break;
    case GOpt_SampleVolume: startscr_samplevol = (u16)value; break;
    case GOpt_MidiVolume: startscr_midivol = (u16)value; break;
    case GOpt_CDVolume: startscr_cdvolume = (u16)value; break;
    case GOpt_CDTrack: ingame.CDTrack = byte; break;
    case GOpt_MusicTrack: ingame.MusicTrack = byte; break;
    case GOpt_AudioTrackOption: ingame.AudioTrackOption = byte; break;
    case GOpt_DeepRadarSurfaceCol: deep_radar_surface_col = byte; break;
    case GOpt_DeepRadarLineCol: deep_radar_line_col = byte; break;
    default: break;
    }
}

int game_option_min(int option)
{
    if (!option_valid(option))
        return 0;
    // The bounds follow the sign of the current value, so linear steps stay within the negative
    // styles or within 0..5 and never cross between them.
    if (option == GOpt_PanelPermutation && ingame.PanelPermutation < 0)
        return GAME_OPTION_PANEL_NEG_MIN;
    return game_option_info[option].Min;
}

int game_option_max(int option)
{
    if (!option_valid(option))
        return 0;
    if (option == GOpt_PanelPermutation && ingame.PanelPermutation < 0)
        return GAME_OPTION_PANEL_NEG_MAX;
    if (option == GOpt_Perspective && cheats_on())
        return GAME_OPTION_PERSPECTIVE_CHEAT_MAX;
    return game_option_info[option].Max;
}

void game_option_toggle(int option)
{
    // Tests the table's step kind, not `option_step`, so the perspective option can still be
    // toggled here while the cheat flag is on.
    if (!option_valid(option) || game_option_info[option].Step == GOStep_Linear) {
        LqErrorLog("KRVN: %s: Option %d toggle not supported\n", "game_option_toggle", option);
        return;
    }
    if (game_option_info[option].FlagBit != 0) {
        ingame.Flags ^= game_option_info[option].FlagBit;
        return;
    }
    if (option == GOpt_Perspective) {
        // Any value other than 5 goes to 5, so a cheat value such as 7 first becomes 5 and turns
        // to 0 on the next toggle.
        game_option_set(option, (game_option_get(option) == GAME_OPTION_PERSPECTIVE_ON) ? 0 : GAME_OPTION_PERSPECTIVE_ON);
        return;
    }
    game_option_set(option, (game_option_get(option) == 1) ? 0 : 1);
}

void game_option_linear_dec(int option)
{
    // The s16 cast restores negative values that `game_option_get` returned as u16; without it
    // brightness -1 would read as 65535.
    int val = (s16)game_option_get(option) - 1;
    // Wraps around below the minimum: a volume of 0 steps to 322, and panel style -3 steps to -1.
    if (val < game_option_min(option))
        val = game_option_max(option);
    game_option_set(option, val);
}

void game_option_linear_inc(int option)
{
    int val = (s16)game_option_get(option) + 1;
    // Wraps the other way: CD track 5 steps to 6, above its maximum, and becomes 2.
    if (val > game_option_max(option))
        val = game_option_min(option);
    game_option_set(option, val);
}

void game_option_dec(int option)
{
    if (!option_valid(option))
        return;
    if (option_step(option) == GOStep_Toggle)
        game_option_toggle(option);
    else
        game_option_linear_dec(option);
}

void game_option_inc(int option)
{
    if (!option_valid(option))
        return;
    if (option_step(option) == GOStep_Toggle)
        game_option_toggle(option);
    else
        game_option_linear_inc(option);
}

void game_option_linear_shift(int option, int amount)
{
    int val = (s16)game_option_get(option) + amount;
    // Clamps at the bounds where the single steps wrap: volume 310 shifted by 20 gives 330 and is
    // stored as 322.
    if (val < game_option_min(option))
        val = game_option_min(option);
    if (val > game_option_max(option))
        val = game_option_max(option);
    game_option_set(option, val);
}

void game_option_shift(int option, int amount)
{
    if (!option_valid(option))
        return;
    if (option_step(option) == GOStep_Toggle) {
        const u16 val = game_option_get(option);
        // For a toggle only the sign of the amount counts: a negative one switches off, a positive
        // one switches on, and an option already in that state is left alone.
        if ((val != 0 && amount < 0) || (val == 0 && amount > 0))
            game_option_toggle(option);
        return;
    }
    game_option_linear_shift(option, amount);
}

void set_default_gfx_settings()
{
    // These three are saved choices; the flags in use change only once `apply_user_gfx_settings`
    // copies them.
    game_gfx_advanced_lights = 1;
    game_billboard_movies = 1;
    game_gfx_deep_radar = 0;
    game_high_resolution = 1;
    game_projector_speed = 0;
    game_perspective = 5;
    deep_radar_surface_col = 216;
    deep_radar_line_col = 100;
}

void set_default_visual_prefernces()
{
    // A negative start value puts the panel option in the -3..-1 range, where stepping then keeps
    // it.
    ingame.PanelPermutation = -2;
    ingame.TrenchcoatPreference = 0;
    ingame.DetailLevel = 1;
    ingame.AudioTrackOption = 0;
}

void set_default_audio_tracks()
{
    ingame.MusicTrack = 1;
    ingame.CDTrack = 2;
}

void apply_user_gfx_settings()
{
    // Copies one way, from the saved choices to `ingame.Flags`; a toggle changes just the flag, so
    // calling this again puts the saved choice back.
    game_option_set(GOpt_AdvancedLights, game_gfx_advanced_lights);
    game_option_set(GOpt_BillboardMovies, game_billboard_movies);
    game_option_set(GOpt_DeepRadar, game_gfx_deep_radar);
    // The argument is inverted: detail level 0 passes 1, any other level passes 0.
    bang_set_detail(ingame.DetailLevel == 0 ? 1 : 0);
}

void apply_user_sfx_settings()
{
    // `game_option_set` only stores a volume; this hands the three stored values to the sound
    // code.
    sfx_apply_samplevol(startscr_samplevol);
    sfx_apply_midivol(startscr_midivol);
    sfx_apply_cdvolume(startscr_cdvolume);
}
