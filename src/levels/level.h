// Map change, level start and the engine start camera.
#pragma once
#include "lqtypes.h"
#include "renderer.h"

struct SampleInfo;
struct Thing;

void init_engine();
void ASM_init_engine();
// The start of "-m c,m": a campaign the installation lacks, mission 0 or a
// mission the campaign lacks is told on standard error and the menus open.
void prep_single_mission();
// The nearest building of a SubType (0: any) within 20 cells of the camera.
s16 map_things_unkn_func_04(u16 subtype);

enum LevelStartValues {
    // Persons walked by the load-time command marking.
    LEVEL_MARK_PERSONS_LIMIT = 1000,
    // Objects made at the map origin at every level start.
    LEVEL_RESERVED_OBJECTS = 15,
    LEVEL_RESERVED_OBJECT_TEMPLATE = 20,
    LEVEL_SCENE_EFFECT_INTENSITY = 1000,
    LEVEL_TRAINS_PREPROGRESS_TURNS = 50,
    LEVEL_VIEW_ROTATION_RATE = 120,
};

// Bits of `render_floor_flags`, each set exactly while its map is loaded.
enum RenderFloorFlags : u32 {
    RFF_MAP11_FLOOR = 0x1,
    RFF_MAP9_DRIFT = 0x2,
};

// Scene effects of a mission (`gamep_scene_effect_type`).
enum SceneEffects : s16 {
    ScEff_NONE = 0,
    ScEff_RAIN = 1,
    ScEff_SNOW = 2,
    ScEff_STARS = 3,
};

// Ambient loops.
enum AmbientSamples : u16 {
    SMP_AMBIENT_CITY = 8,
    SMP_AMBIENT_RAIN = 77,
    SMP_AMBIENT_SPACE = 78,
};

// The world's 3D fill marks saved at level start and set back at the end.
extern s32 stored_l3d_next_object;
extern s32 stored_l3d_next_object_face3;
extern s32 stored_l3d_next_object_face4;
extern s32 stored_l3d_next_object_point;
extern s32 stored_l3d_next_normal;
extern s32 stored_l3d_next_face_texture;
extern s32 stored_l3d_next_floor_texture;
extern s32 stored_l3d_next_local_mat;
extern TqBool stored_level3d_inuse;

// Navigation statistics cleared at level start.
extern s32 gamep_unknval_10, gamep_unknval_12, gamep_unknval_16;

// The time of day the seed of a mission started from the menus comes from;
// tests put a fixed one here.
extern u32 (*game_time_of_day_seed)();
// Sample stop and play of the ambient loops; tests watch them through these.
extern void (*level_stop_sample)(s16 source, s16 sample);
extern SampleInfo *(*level_play_sample)(s16 source, s16 sample, u16 vol, u16 pan, u16 pitch, s8 loop, u8 type);

void change_current_map(s16 mapno);
void load_level_wrap(s16 level, s16 missi, u8 keep_used_objectives);
void unkn_f_pressed_func(void);
void init_game(u8 reload);
void init_player(void);
void init_level(void);
void init_level_3d(u8 restore);
void init_level_unknsub01(void);
void init_level_unknsub01_person(Thing *p_person);
void init_level_unknsub01_vehicle(Thing *p_vehicle);
void init_level_unknsub01_building(Thing *p_building);
void setup_ingame_scene_effect(void);
void start_ingame_ambient_sound(void);
void init_local_player_group(void);
void validate_player_double_mode(void);
void init_game_controls(void);
void restart_back_into_mission(u16 missi);
void preprogress_game_turns(void);
void blind_progress_game(u32 turns);
void init_random_seed(void);
void init_random_seed_default(void);
void game_set_cam_starting_location_xz(void);
void game_set_cam_track_thing_xz(s16 tng_idx);
void game_set_cam_track_player_agent_xz(u8 plyr, u16 plagent);
TqBool game_cam_tracked_thing_is_player_agent(void);

// Bit 0x2: every collapsing building leaves a crater (and sprites drift).
extern u32 render_floor_flags;
void map_lights_update(void);

// One step of the outro's fly-by camera (outro.cpp; its entry is level.cpp's).
void traffic_unkn_func_01(void);

// --- Needed by level start: the crater textures of the map and the list of
// tall buildings.
void init_crater_textures(void);
void find_the_tall_buildings(void);
