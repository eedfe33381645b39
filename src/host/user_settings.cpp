// User settings and the mortal-game key file.
#include "user_settings.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "control.h"
#include "dirs.h"
#include "game.h"
#include "lqfile.h"
#include "lqjoystick.h"
#include "lqlog.h"
#include "memory_table.h"
#include "menus.h"
#include "options.h"
#include "save_bytes.h"
#include "savegame.h"
#include "sound.h"
#include "engincam.h"

namespace {

// Keys each format version holds; its length with the version word.
struct SettingsLayout {
    u8 Keys;
    TqBool WideJoystick;  // u32 controller masks (else u16, widened)
    // When false, the file starts straight with the key codes, and only its length tells which
    // version it is.
    TqBool HasVersion;
};

// Versions above 2 all take the current layout, so a file from a newer, unknown version is still
// read as far as the fields known here.
SettingsLayout settings_layout(u32 version)
{
    // Each older format stored fewer keys. The reader fills the rest from the default bindings, so
    // these counts must never change for old versions.
    switch (version) {
    case 0: return {23, false, false};
    case 1: return {29, false, true};
    case 2: return {50, false, true};
    default: return {GAMEKEYS_COUNT, true, true};
    }
}

size_t settings_layout_len(const SettingsLayout &lay)
{
    // A key takes a u16 code plus a u16 or u32 mask, thus 4 or 6 bytes. Version 0 gives 23 * 4 +
    // 34 = 126, version 1 gives 4 + 29 * 4 + 34 = 154, version 2 gives 238, and version 3 with its
    // 52 keys gives 350, the size of the record.
    return (lay.HasVersion ? 4 : 0) + (size_t)lay.Keys * (lay.WideJoystick ? 6 : 4) + USER_SETTINGS_TAIL_LEN;
}

// The stored fields from the joystick type on, alike in every version.
template <typename IO, typename B> void settings_tail_io(IO &io, B *b)
{
    // The order of these lines is the byte order in the file. Reading and writing share this one
    // list, so the two directions cannot drift apart; moving or inserting a line changes the
    // format for every version at once.
    SAVE_FIELD(io, b, UserSettings, JoystickType);
    SAVE_FIELD(io, b, UserSettings, DoubleMode);
    SAVE_FIELD(io, b, UserSettings, ControlModes);
    SAVE_FIELD(io, b, UserSettings, SampleVolume);
    SAVE_FIELD(io, b, UserSettings, MidiVolume);
    SAVE_FIELD(io, b, UserSettings, CDVolume);
    SAVE_FIELD(io, b, UserSettings, AdvancedLights);
    SAVE_FIELD(io, b, UserSettings, BillboardMovies);
    SAVE_FIELD(io, b, UserSettings, DeepRadar);
    SAVE_FIELD(io, b, UserSettings, DetailLevel);
    SAVE_FIELD(io, b, UserSettings, HighResolution);
    SAVE_FIELD(io, b, UserSettings, ProjectorSpeed);
    SAVE_FIELD(io, b, UserSettings, Perspective);
    SAVE_FIELD(io, b, UserSettings, PanelPermutation);
    SAVE_FIELD(io, b, UserSettings, TrenchcoatPreference);
    SAVE_FIELD(io, b, UserSettings, CDTrack);
    SAVE_FIELD(io, b, UserSettings, MusicTrack);
    SAVE_FIELD(io, b, UserSettings, AudioTrackOption);
    SAVE_FIELD(io, b, UserSettings, UserFlags);
    SAVE_FIELD(io, b, UserSettings, MortalSalt);
}

// A stored value brought within its bounds; a change is logged with the file.
int settings_clamp(const char *fname, const char *what, int value, int min, int max)
{
    // Both bounds are inclusive, and a value outside them becomes the nearer one rather than a
    // default: 9 in 0..4 gives 4, -3 gives 0.
    if (value >= min && value <= max)
        return value;
    int fixed = (value < min) ? min : max;
    LqWarnLog("KRVN: %s: \"%s\" holds %s %d outside %d..%d; %d used\n", "read_user_settings", fname, what, value, min,
        max, fixed);
    return fixed;
}

int settings_clamp_option(const char *fname, const char *what, int option, int value)
{
    // The bounds are fetched at the time of the call. An option whose bounds depend on other state
    // has to be clamped after that state is set, which is why the order of the calls in the reader
    // matters.
    return settings_clamp(fname, what, value, game_option_min(option), game_option_max(option));
}

// Reads and applies an open settings file; false (logged) when it is too short
// for its version, and then nothing was changed.
TqBool read_user_settings_file(TqFileHandle fh, const char *fname)
{
    const s32 flen = LqFileLengthHandle(fh);
    std::array<u8, sizeof(UserSettings)> buf{};
    // At most one current record is read. Bytes past it are ignored, and a negative length becomes
    // a read of 0 bytes that is rejected just below.
    const u32 want = (flen < 0) ? 0 : ((u32)flen < buf.size() ? (u32)flen : (u32)buf.size());
    const s32 got = LqFileRead(fh, buf.data(), want);
    if (flen < 0 || got != (s32)want) {
        LqErrorLog("KRVN: %s: Could not read \"%s\"\n", "read_user_settings", fname);
        return false;
    }
    SaveReader rd{std::span<const u8>(buf.data(), want)};
    u32 version = 0;
    // Length alone separates version 0 from the rest: it ends at 126 bytes, while the shortest
    // format with a version word needs 154. For a file of up to 126 bytes the version stays 0 and
    // the reader stays at its first byte.
    if (flen > USER_SETTINGS_V0_MAX_LEN)
        version = rd.u32le();
    if (version > USER_SETTINGS_VERSION) {
        LqWarnLog("KRVN: %s: Settings may be invalid, as \"%s\" has unrecognized format version %d\n",
            "read_user_settings", fname, (int)version);
    }
    const SettingsLayout lay = settings_layout(version);
    // This test comes before any global is touched, so a cut file leaves the running settings as
    // they were and the caller can fall back to the defaults.
    if ((size_t)flen < settings_layout_len(lay)) {
        LqErrorLog("KRVN: %s: \"%s\" of %d bytes is shorter than the %u of its format version %d\n",
            "read_user_settings", fname, (int)flen, (unsigned)settings_layout_len(lay), (int)version);
        return false;
    }
    UserSettings us{};
    // All keyboard codes come first, then all controller masks. The values go into a local record,
    // so nothing is applied until the whole file has been read.
    for (u8 k = 0; k < lay.Keys; k++)
        us.KbKeys[k] = rd.u16le();
    for (u8 k = 0; k < lay.Keys; k++)
        us.JsKeys[k] = lay.WideJoystick ? rd.u32le() : rd.u16le();
    settings_tail_io(rd, reinterpret_cast<u8 *>(&us));
    if (!rd.ok)
        return false;

    // Keys beyond the stored ones, and stored codes outside the key table,
    // keep their default bindings.
    set_default_game_keys();
    int bad_keys = 0;
    for (u8 k = 0; k < lay.Keys; k++) {
        // A rejected code loses only its keyboard binding; the controller mask of the same key is
        // still taken from the file.
        if (us.KbKeys[k] < USER_SETTINGS_KEY_CODES)
            kbkeys[k] = us.KbKeys[k];
        else
            bad_keys++;
        jskeys[k] = us.JsKeys[k];
    }
    if (bad_keys != 0)
        LqWarnLog("KRVN: %s: \"%s\" binds %d game keys to codes outside the key table; their defaults used\n",
            "read_user_settings", fname, bad_keys);
    // Type 0 stands for no joystick, so an out-of-range type turns the device off instead of
    // moving to the nearest type as the clamped values do.
    ctl_joystick_type = (u8)((us.JoystickType < USER_SETTINGS_JOYSTICK_TYPES) ? us.JoystickType : 0);
    if (us.JoystickType >= USER_SETTINGS_JOYSTICK_TYPES)
        LqWarnLog("KRVN: %s: \"%s\" holds joystick type %d; none used\n", "read_user_settings", fname,
            (int)us.JoystickType);

    // The modulo keeps the index inside the player table whatever the local player number is.
    Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    p_player->DoubleMode = (u8)settings_clamp(fname, "local users", us.DoubleMode, 0, LOCAL_USERS_MAX_COUNT - 1);
    for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++) {
        u16 mode = us.ControlModes[user];
        // Only the low 13 bits are checked. 0x8001 masks to 1 and passes, and the whole word with
        // its high bits is handed on; 0x0006 is above 5, so the whole word is replaced by mouse
        // mode.
        if ((mode & USER_SETTINGS_CONTROL_MODE_BITS) > USER_SETTINGS_CONTROL_MODE_MAX) {
            LqWarnLog("KRVN: %s: \"%s\" holds control mode 0x%04X for user %d; mouse used\n", "read_user_settings",
                fname, (unsigned)mode, (int)user);
            mode = 1;
        }
        user_input_control_mode_set(local_player_no % PLAYERS_LIMIT, user, mode);
    }
    startscr_samplevol = (u16)settings_clamp_option(fname, "sample volume", GOpt_SampleVolume, us.SampleVolume);
    startscr_midivol = (u16)settings_clamp_option(fname, "music volume", GOpt_MidiVolume, us.MidiVolume);
    startscr_cdvolume = (u16)settings_clamp_option(fname, "CD volume", GOpt_CDVolume, us.CDVolume);
    game_gfx_advanced_lights = (u8)settings_clamp(fname, "advanced lights", us.AdvancedLights, 0, 1);
    game_billboard_movies = (u8)settings_clamp(fname, "billboard movies", us.BillboardMovies, 0, 1);
    game_gfx_deep_radar = (u8)settings_clamp(fname, "deep radar", us.DeepRadar, 0, 1);
    ingame.DetailLevel = (u8)settings_clamp_option(fname, "detail", GOpt_DetailLevel, us.DetailLevel);
    game_high_resolution = (u8)settings_clamp_option(fname, "resolution", GOpt_HighResolution, us.HighResolution);
    game_projector_speed = (u8)settings_clamp_option(fname, "projector speed", GOpt_ProjectorSpeed, us.ProjectorSpeed);
    // The panel style keeps its sign: the bounds follow it.
    ingame.PanelPermutation = us.PanelPermutation;
    ingame.PanelPermutation =
        (s8)settings_clamp_option(fname, "panel style", GOpt_PanelPermutation, us.PanelPermutation);
    ingame.TrenchcoatPreference =
        (u8)settings_clamp_option(fname, "trenchcoat", GOpt_TrenchcoatPreference, us.TrenchcoatPreference);
    ingame.CDTrack = (u8)settings_clamp_option(fname, "CD track", GOpt_CDTrack, us.CDTrack);
    ingame.MusicTrack = (u8)settings_clamp_option(fname, "music track", GOpt_MusicTrack, us.MusicTrack);
    ingame.AudioTrackOption =
        (u8)settings_clamp_option(fname, "audio track option", GOpt_AudioTrackOption, us.AudioTrackOption);
    // The cheat flag never comes from the file, and stays when it is on.
    ingame.UserFlags |= (u16)(us.UserFlags & ~UsrF_Cheats);
    // The perspective's bounds depend on the cheat flag.
    game_perspective = (u8)settings_clamp_option(fname, "perspective", GOpt_Perspective, us.Perspective);
    // This salt is provisional: the caller replaces it from "keys.dat" when the settings did not
    // come from the login's own file.
    save_mortal_salt = us.MortalSalt;
    apply_user_settings();
    return true;
}

// Appending and reloading the salt both build the path here, so they work on the same file.
void keys_dat_fname(char *fname, size_t size)
{
    std::snprintf(fname, size, "%s/keys.dat", game_dirs[DirPlace_Savegame].path);
}

} // namespace

void apply_user_settings()
{
    // Pushes the values already held in the globals to graphics and sound, so it has to run after
    // they are set.
    apply_user_gfx_settings();
    apply_user_sfx_settings();
}

void set_default_user_settings()
{
    set_default_game_keys();
    set_default_player_control();
    set_default_sfx_settings();
    set_default_gfx_settings();
    set_default_visual_prefernces();
    set_default_audio_tracks();
    // Comes last, because it acts on the values that the calls above have just put in place.
    apply_user_settings();
}

// Tries the file of the current login, then the one of the empty login name, then the built-in
// defaults. The fallback to the second file happens only when the first cannot be opened; a first
// file that opens but is damaged leads straight to the defaults.
void read_user_settings()
{
    char fname[KV_FNAME_SIZE];
    // Without a login name the settings are not personal, so the salt is taken from "keys.dat"
    // rather than from the settings file.
    TqBool reload_salt = (login_name[0] == '\0');
    get_user_settings_fname(fname, sizeof(fname), login_name);
    TqFileHandle fh = LQ_FILE_INVALID;
    if (LqFileExists(fname))
        fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID && login_name[0] != '\0') {
        get_user_settings_fname(fname, sizeof(fname), "");
        if (LqFileExists(fname))
            fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
        // The shared file is not the login's own, so its stored salt must not be relied on for
        // this login.
        reload_salt = true;
    }
    TqBool done = false;
    if (fh != LQ_FILE_INVALID) {
        done = read_user_settings_file(fh, fname);
        LqFileClose(fh);
    }
    // Also reached when a file was opened but rejected, since the reader then reports false
    // without having changed anything.
    if (!done) {
        LqSyncLog("KRVN: %s: Build-in defaults used, as could not open \"%s\" file\n", "read_user_settings", fname);
        set_default_user_settings();
        reload_salt = true;
    }
    // Has to follow the settings read, which sets the salt itself. If "keys.dat" yields nothing,
    // the salt stays as it is at this point.
    if (reload_salt)
        reload_salt_from_keys();
    // Runs after both the file and the defaults had their say about the type. A device that cannot
    // be set up resets the type to 0, and a later save then stores 0.
    if (ctl_joystick_type != 0) {
        if (JoySetupDevice(&joy, ctl_joystick_type) != 1)
            ctl_joystick_type = 0;
    }
}

// Gathers the globals into a record, serialises it into a buffer of the same size and replaces the
// file in one go. It always writes the current version, so an older file is upgraded by its first
// save.
int save_user_settings()
{
    char fname[KV_FNAME_SIZE];
    get_user_settings_fname(fname, sizeof(fname), login_name);
    UserSettings us{};
    us.Version = USER_SETTINGS_VERSION;
    // The sizes are those of the record's arrays, so both global tables must hold at least 52
    // entries of the same element types.
    std::memcpy(us.KbKeys, kbkeys, sizeof(us.KbKeys));
    std::memcpy(us.JsKeys, jskeys, sizeof(us.JsKeys));
    us.JoystickType = ctl_joystick_type;
    const Player *p_player = &players[local_player_no % PLAYERS_LIMIT];
    us.DoubleMode = p_player->DoubleMode;
    for (u8 user = 0; user < LOCAL_USERS_MAX_COUNT; user++)
        us.ControlModes[user] = p_player->UserInputs[user].ControlMode;
    us.SampleVolume = startscr_samplevol;
    us.MidiVolume = startscr_midivol;
    us.CDVolume = startscr_cdvolume;
    us.AdvancedLights = game_gfx_advanced_lights;
    us.BillboardMovies = game_billboard_movies;
    us.DeepRadar = game_gfx_deep_radar;
    us.DetailLevel = ingame.DetailLevel;
    us.HighResolution = game_high_resolution;
    us.ProjectorSpeed = game_projector_speed;
    us.Perspective = game_perspective;
    us.PanelPermutation = ingame.PanelPermutation;
    us.TrenchcoatPreference = ingame.TrenchcoatPreference;
    us.CDTrack = ingame.CDTrack;
    us.MusicTrack = ingame.MusicTrack;
    us.AudioTrackOption = ingame.AudioTrackOption;
    // The flags are stored whole, including the cheat flag when it is on; it is the reader that
    // masks this flag out.
    us.UserFlags = ingame.UserFlags;
    us.MortalSalt = save_mortal_salt;

    std::array<u8, sizeof(UserSettings)> buf{};
    SaveWriter wr{std::span<u8>(buf)};
    u8 *b = reinterpret_cast<u8 *>(&us);
    SAVE_FIELD(wr, b, UserSettings, Version);
    SAVE_FIELD(wr, b, UserSettings, KbKeys);
    SAVE_FIELD(wr, b, UserSettings, JsKeys);
    settings_tail_io(wr, b);
    // The position test demands that every byte of the record was written. A field added to the
    // record but not to the field list would stop the save here, before the old file is replaced.
    if (!wr.ok || wr.pos != buf.size() || save_file_replace(fname, buf.data(), (u32)buf.size()) != 1) {
        LqErrorLog("KRVN: %s: Could not write \"%s\"\n", "save_user_settings", fname);
        return 1;
    }
    return 0;
}

// Adds the current salt as four more bytes at the end of the file. Earlier salts stay, and the
// reload takes the last one.
void resave_salt_to_keys()
{
    char fname[KV_FNAME_SIZE];
    keys_dat_fname(fname, sizeof(fname));
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_OLD);
    if (fh == LQ_FILE_INVALID) {
        LqErrorLog("KRVN: %s: Could not open \"%s\"\n", "resave_salt_to_keys", fname);
        return;
    }
    u8 bytes[4];
    SaveWriter wr{std::span<u8>(bytes)};
    wr.put_u32(save_mortal_salt);
    // The chain stops at the first failure. A failed seek must prevent the write, which would
    // otherwise land on salts already stored.
    if (LqFileSeek(fh, 0, LQ_FILE_SEEK_END) < 0 || save_file_write(fh, bytes, sizeof(bytes)) != (s32)sizeof(bytes)
        || LqFileFlush(fh) != 1)
        LqErrorLog("KRVN: %s: Could not append the salt to \"%s\"\n", "resave_salt_to_keys", fname);
    LqFileClose(fh);
}

int reload_salt_from_keys()
{
    char fname[KV_FNAME_SIZE];
    keys_dat_fname(fname, sizeof(fname));
    if (!LqFileExists(fname))
        return -1;
    TqFileHandle fh = LqFileOpen(fname, LQ_FILE_MODE_READ_ONLY);
    if (fh == LQ_FILE_INVALID)
        return -1;
    u8 bytes[4];
    const s32 len = LqFileLengthHandle(fh);
    // Reads the last four bytes: a file of 12 bytes is read from offset 8. The length test has to
    // come first, since a shorter file would give a negative offset.
    TqBool ok = len >= (s32)sizeof(bytes) && LqFileSeek(fh, len - (s32)sizeof(bytes), LQ_FILE_SEEK_START) >= 0
        && LqFileRead(fh, bytes, sizeof(bytes)) == (s32)sizeof(bytes);
    LqFileClose(fh);
    if (!ok) {
        LqErrorLog("KRVN: %s: \"%s\" of %d bytes holds no salt\n", "reload_salt_from_keys", fname, (int)len);
        return -1;
    }
    SaveReader rd{std::span<const u8>(bytes)};
    // Set only after a complete read, so each return of -1 leaves the previous salt in force.
    save_mortal_salt = rd.u32le();
    return 1;
}
