// The running game: the `ingame` record, start-up globals and the turn clock.
#pragma once
#include "lqtypes.h"

struct TqLoadFile;

// Display modes of the main loop.
enum DisplayModes : u16 {
    DpM_NONE = 0,
    DpM_TRANSITION = 1,
    DpM_ENGINEPLY = 50,
    DpM_MENUS = 55,
    DpM_UNKN_3A = 58,
    DpM_UNKN_3B = 59,
};

// Game modes.
enum GameModes : u16 {
    GamM_None = 0,
    GamM_Unkn1 = 1,
    GamM_SingleMission = 2,
    GamM_Campaign = 3,
};

// Bits of `InGame.Flags`.
enum GameFlags : u32 {
    GamF_BillboardMovies = 0x00000001,
    GamF_AdvLights = 0x00000002,
    GamF_Unkn0004 = 0x00000004,
    GamF_CampaignPlay = 0x00000008,
    GamF_MortalGame = 0x00000010,
    GamF_SkipDraw16 = 0x00000020,
    GamF_Unkn0040 = 0x00000040,
    GamF_ExplodeFaces = 0x00000080,
    GamF_Unkn0100 = 0x00000100,
    GamF_NavDisplay = 0x00000200,
    GamF_DeepRadar = 0x00000400,
    GamF_FlyBy = 0x00000800,
    GamF_PanelsShown = 0x00002000,     // the HUD panels and markers are drawn
    GamF_ThermalView = 0x00008000,
    GamF_MapLoaded = 0x00010000,
    GamF_SoundOn = 0x00020000,
    GamF_BillboardsDrawn = 0x00040000,
    GamF_SkipIntro = 0x00080000,
    GamF_PanelAgentControl = 0x00100000,
    GamF_Option200000 = 0x00200000,
    GamF_Unkn400000 = 0x00400000,
    GamF_Unkn2000000 = 0x02000000,
    GamF_Unkn20000000 = 0x20000000,
};

// Bits of `InGame.UserFlags`.
enum UserFlags : u16 {
    UsrF_Cheats = 0x0004,
};

// One signal blip of the scanner: a map point (fine units) sending out a
// ring every Period frames; Period 0 is a free slot.
struct ScannerBlip {
    s32 X;
    s32 Z;
    u8 Colour;
    u8 Period;
    u8 Speed;    // left shift of the ring steps
    u8 Counter;  // frames since the last ring started
};
KV_RECORD_SIZE(ScannerBlip, 12);
KV_RECORD_OFFSET(ScannerBlip, X, 0);
KV_RECORD_OFFSET(ScannerBlip, Z, 4);
KV_RECORD_OFFSET(ScannerBlip, Colour, 8);
KV_RECORD_OFFSET(ScannerBlip, Period, 9);
KV_RECORD_OFFSET(ScannerBlip, Speed, 10);
KV_RECORD_OFFSET(ScannerBlip, Counter, 11);

// One arc of the scanner: a fan of points travelling from a start toward a
// goal (fine units); Period and Countdown both 0 is a free slot.
struct ScannerArc {
    s32 FromZ;
    s32 FromX;
    s32 ToZ;
    s32 ToX;
    u8 Colour;
    u8 Period;
    u8 Countdown;
    u8 spare;
};
KV_RECORD_SIZE(ScannerArc, 20);
KV_RECORD_OFFSET(ScannerArc, FromZ, 0);
KV_RECORD_OFFSET(ScannerArc, FromX, 4);
KV_RECORD_OFFSET(ScannerArc, ToZ, 8);
KV_RECORD_OFFSET(ScannerArc, ToX, 12);
KV_RECORD_OFFSET(ScannerArc, Colour, 16);
KV_RECORD_OFFSET(ScannerArc, Period, 17);
KV_RECORD_OFFSET(ScannerArc, Countdown, 18);

enum ScannerLimits {
    SCANNER_BLIPS_COUNT = 16,
    SCANNER_ARCS_COUNT = 4,
    SCANNER_GROUPS_COUNT = 6,
    SCANNER_ROWS_MAX = 500,
};

// The scanner (mini-map) state; the in-game interface owns its fields.
struct ScannerState {
    s32 X1, Y1, X2, Y2;  // screen box, inclusive corners
    s32 MX, MZ;          // centre of the view in bitmap texels
    s32 Zoom;            // texels per pixel times 256
    s32 Angle;
    s32 Contrast;
    s32 Brightness;
    s32 Width[SCANNER_ROWS_MAX];  // per box row, the pixels drawn minus 1
    ScannerBlip BigBlip[SCANNER_BLIPS_COUNT];
    ScannerArc Arc[SCANNER_ARCS_COUNT];
    u8 SignalGroup[SCANNER_GROUPS_COUNT];
    u8 SignalGroupColour[SCANNER_GROUPS_COUNT];
    u8 SignalGroupCount;
};

// The single record of the running game. Nothing stores it whole: the layout
// in memory is ours, the widths and signedness of the fields are not.
struct InGame {
    u16 GameMode;
    u16 DisplayMode;
    u16 AgentsAttacked;  // set by the people when one of the players' agents is attacked or
                         // targeted; update_danger_music clears it after every call
    u8 DangerMusicPlaying;
    u8 CDTrack;
    u8 MusicTrack;
    u8 AudioTrackOption;
    u8 AutoResearch;
    u8 GameOver;
    ScannerState Scanner;
    s32 Credits;
    u32 TurnChecksum;
    u16 MissionEndCountdown;
    u16 CurrentMissionState;
    u32 Flags;
    u16 MissionsEndedCount;
    s16 TrainsCount;
    u8 spare2[2];
    u16 RocketObjects[15];
    s16 RocketObjectsDrawn;
    u16 LevelSetupFlags;
    s16 LocalPlayerGroup;
    u16 CurrentMission;
    u8 spare3;
    u8 DetailLevel;
    u16 ViewRotationRate;
    u8 spare4[2];
    u16 LowerMemoryUse;
    u8 spare5[6];
    u32 MissionStartClock;
    s16 TrackX;
    s16 TrackZ;
    s16 TrackThing;
    u16 TrackAngle;       // the map view's target angle, 0 no turn
    u16 TrackAngleSpeed;  // the turn step used while TrackAngle is set
    u8 spare6[4];
    s8 PanelPermutation;
    u8 TrenchcoatPreference;
    u8 MissionLoadedFromMenu;
    s16 ViewRotating;
    u16 ViewAngle;
    u8 spare7;
    u8 MissionPalette;
    s16 NapalmFlamesCount;
    u8 spare8;
    s16 CollapsingBuilding;
    u8 spare9[2];
    s16 BillboardBuilding;
    s16 FailedObjectiveText;
    s16 DroppedItemsCount;
    u8 PlayersMask;
    u8 spare10[5];
    u16 UserFlags;
    s32 CashAtStart;
    s32 Expenditure;
    s16 UserZoom;      // the view zoom target
    u16 NetMission;    // the mission of a network game
};

extern InGame ingame;

// Credits plus an amount, kept within the s32 field (saturating): every
// change of Credits and Expenditure goes through it.
s32 credits_add(s32 credits, s64 amount);

// Start-up globals.
extern u8 exit_game;
extern u8 in_network_game;
extern u8 is_single_game;
extern u8 cmdln_param_bcg;
extern u8 cmdln_colour_tables;
extern u8 game_high_resolution;
extern u8 linear_vec_pal[256];
extern u8 *vec_pal;
extern u8 colour_brown2, colour_grey2, colour_grey1;

// The turn clock.
extern u32 gameturn;
extern u16 game_num_fps;
extern s16 frameskip;
extern s64 last_loop_time;
extern u32 curr_tick_time, prev_tick_time;
extern u32 prev_gameturn;
extern u32 turns_delta;
extern u16 fifties_per_gameturn;
extern u32 drawturn;
extern s32 render_anim_turn;
extern u32 active_flags_general_unkn01;
extern s32 navi2_unkn_counter;

// Start-up and shut-down.
extern u16 shadow_tmap_page;
extern const u8 fade_unaffected_colours[];
// The files loaded whole at start-up; ends with an empty row.
extern TqLoadFile missionspr_load_files[];
int game_main(int argc, char **argv);
TqBool setup_log();
void reset_log();
TqBool game_initialise();
TqBool game_setup();
// Called only by game_setup.
TqBool setup_host();
TqBool game_setup_stuff();
// Checks what the loaded start-up files must hold (sizes, offsets, links);
// a file that fails is logged and released. False when any failed.
TqBool check_mission_sprite_files();
// The sound and music start-up of the game (part of init_korvath).
void init_korvath_audio();
void init_korvath();
TqBool load_texturemaps();
int existing_texturemaps();
int reload_texturemaps();
void load_prim_quad();
void create_tables_file_from_palette();
void create_tables_file_from_fade();
// Copies row 63 of the fade table over row 0 of the ghost table.
void colour_tables_ghost_fixup();
void game_startup_fail_screen();
// Ends the game after this turn with exit code 1 (input that cannot be
// played, as a missing or refused recording).
void game_exit_with_failure();
void game_reset();
void host_reset();
void engine_reset();
[[noreturn]] void game_quit();
// Ends the program now with exit code 1, through the shut-down of game_quit
// (the sound device and the screen are closed): for a failure the game cannot
// go on after.
[[noreturn]] void game_quit_with_failure();
// "-t": ends the program with exit code 0 (there are no built-in tests).
[[noreturn]] void tests_execute();
const char *KVResourceMapping(short index);
// Debugging hooks; they do nothing.
void debug_trace_place(int place);
void debug_trace_setup(int step);
void debug_trace_turn_bound(u32 turn);
void player_debug(const char *text);
void setup_debug_obj_trace();
void test_open(int scenario);
void merged_noop_unkn1();
void bang_set_detail(int detail);

// Danger music: 0 every turn of the in-game interface, 1 a scripted command
// forces it on, 2 the game pauses or plays a movie.
void update_danger_music(u8 mode);
// The danger music of a level start: not raised, its turn counter and the
// attack mark as at program start, the song silent.
void danger_music_reset();
// Starts a song of the mission, silent (the danger music brings it in); one
// started while the danger music is up comes in when the danger is next
// looked for.
void start_mission_song(s32 song);
