// User settings and the mortal-game key file: the binary settings file of a
// login name in the save directory, its older formats, the defaults, and
// "keys.dat", which collects the salts of the mortal saves.
#pragma once
#include "game_options.h"
#include "keyboard.h"
#include "lqtypes.h"

// The settings file, little-endian, format version 3.
#pragma pack(push, 1)
struct UserSettings {
    u32 Version;
    u16 KbKeys[GAMEKEYS_COUNT];
    u32 JsKeys[GAMEKEYS_COUNT];
    u8 JoystickType;
    u8 DoubleMode;
    u16 ControlModes[4];
    u16 SampleVolume;
    u16 MidiVolume;
    u16 CDVolume;
    u8 AdvancedLights;
    u8 BillboardMovies;
    u8 DeepRadar;
    u8 DetailLevel;
    u8 HighResolution;
    u8 ProjectorSpeed;
    u8 Perspective;
    s8 PanelPermutation;
    u8 TrenchcoatPreference;
    u8 CDTrack;
    u8 MusicTrack;
    u8 AudioTrackOption;
    u16 UserFlags;
    u32 MortalSalt;
};
#pragma pack(pop)
KV_RECORD_SIZE(UserSettings, 350);
KV_RECORD_OFFSET(UserSettings, Version, 0);
KV_RECORD_OFFSET(UserSettings, KbKeys, 4);
KV_RECORD_OFFSET(UserSettings, JsKeys, 108);
KV_RECORD_OFFSET(UserSettings, JoystickType, 316);
KV_RECORD_OFFSET(UserSettings, DoubleMode, 317);
KV_RECORD_OFFSET(UserSettings, ControlModes, 318);
KV_RECORD_OFFSET(UserSettings, SampleVolume, 326);
KV_RECORD_OFFSET(UserSettings, MidiVolume, 328);
KV_RECORD_OFFSET(UserSettings, CDVolume, 330);
KV_RECORD_OFFSET(UserSettings, AdvancedLights, 332);
KV_RECORD_OFFSET(UserSettings, BillboardMovies, 333);
KV_RECORD_OFFSET(UserSettings, DeepRadar, 334);
KV_RECORD_OFFSET(UserSettings, DetailLevel, 335);
KV_RECORD_OFFSET(UserSettings, HighResolution, 336);
KV_RECORD_OFFSET(UserSettings, ProjectorSpeed, 337);
KV_RECORD_OFFSET(UserSettings, Perspective, 338);
KV_RECORD_OFFSET(UserSettings, PanelPermutation, 339);
KV_RECORD_OFFSET(UserSettings, TrenchcoatPreference, 340);
KV_RECORD_OFFSET(UserSettings, CDTrack, 341);
KV_RECORD_OFFSET(UserSettings, MusicTrack, 342);
KV_RECORD_OFFSET(UserSettings, AudioTrackOption, 343);
KV_RECORD_OFFSET(UserSettings, UserFlags, 344);
KV_RECORD_OFFSET(UserSettings, MortalSalt, 346);

enum UserSettingsLimits {
    USER_SETTINGS_VERSION = 3,
    // Files up to this long are of version 0, which has no version word.
    USER_SETTINGS_V0_MAX_LEN = 126,
    // Bytes from the joystick type to the end, alike in every version.
    USER_SETTINGS_TAIL_LEN = 34,
    // Key codes index the platform key table.
    USER_SETTINGS_KEY_CODES = 256,
    // Joystick types name bits of a 32-bit mask.
    USER_SETTINGS_JOYSTICK_TYPES = 32,
    // Control modes: 0 keyboard, 1 mouse, 2 to 5 a game controller.
    USER_SETTINGS_CONTROL_MODE_MAX = 5,
    USER_SETTINGS_CONTROL_MODE_BITS = 0x1FFF,
};

void set_default_user_settings();
void read_user_settings();
// Writes the current login's file; 0 on success, 1 when it was not written.
int save_user_settings();
void apply_user_settings();
void resave_salt_to_keys();
// 1 when the salt was taken from "keys.dat", -1 when it was not.
int reload_salt_from_keys();
